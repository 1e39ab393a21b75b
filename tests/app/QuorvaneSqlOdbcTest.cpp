// The program's statement catalogue through ODBC: Debian's driver manager (unixODBC)
// and SQLite driver (libsqliteodbc) over the management system's test database, with
// a DSN-less connection string, as the emitter opens it from a data-link file that names
// the OLE DB provider for ODBC.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BaseGestaoTeste.hpp"
#include "QuorvaneSql.hpp"
#include "TestSupport.hpp"
#include "VexaDatabase.hpp"

using namespace vexa::platform;
using namespace quorvane;

namespace {

std::string ConexaoOdbc(const std::filesystem::path& ABanco) {
  return "Driver=SQLite3;Database=" + ABanco.string();
}

// Values for the statement's '?' markers: whole numbers, so that every comparison and
// every column takes them.
TVexaDbParams Parametros(const std::string& ASql) {
  TVexaDbParams p;
  for (char c : ASql)
    if (c == '?') p.push_back(TVexaDbValue::Integer(1));
  return p;
}

}  // namespace

TEST(SqlOdbc, EveryStatementOfTheCatalogueRunsThroughTheDriver) {
  testsupport::TempDir dir;
  testsupport::TBaseGestao base(dir / "velmor.db");
  base.Filial(1, 5103403, 2, "", "", "");
  base.Nota(1, 1);
  auto db = OpenOdbcDatabase(ConexaoOdbc(base.Arquivo()));
  ASSERT_EQ(db->Dialect(), TVexaDbDialect::SQLite);

  std::vector<std::string> comandos;
  for (auto c : {TComandoSql::LerParametro, TComandoSql::LerFilial, TComandoSql::ItensComandaAgili,
                 TComandoSql::ParceiroItemAgili})
    comandos.push_back(ComandoSql(c, db->Dialect()));
  for (bool prof : {false, true}) {
    for (bool fechada : {false, true}) {
      TOpcoesSqlNota o;
      o.Profissional = prof;
      o.ComandaFechada = fechada;
      o.NumeroLote = fechada;
      o.LocalidadeDaPessoa = !fechada;
      o.TipoPessoa = fechada;
      comandos.push_back(ComandoSqlNota(o, db->Dialect()));
    }
    for (int c = static_cast<int>(TComandoCiclo::SituacaoRps); c <= static_cast<int>(TComandoCiclo::DesfazerMarcaEnvio);
         ++c)
      for (auto k : {TChaveNota::Nota, TChaveNota::FilialENota, TChaveNota::NotaEFilial})
        comandos.push_back(ComandoSqlCiclo(static_cast<TComandoCiclo>(c), prof, k));
    for (auto c : {TComandoBauhaus::GravarNumero, TComandoBauhaus::LerNumero, TComandoBauhaus::GravarCodigo,
                   TComandoBauhaus::GravarXml, TComandoBauhaus::GravarXmlRetorno})
      comandos.push_back(ComandoSqlBauhaus(c, prof, db->Dialect()));
  }
  for (const std::string& sql : comandos) {
    SCOPED_TRACE(sql);
    const bool consulta = sql.rfind("SELECT", 0) == 0 || sql.rfind("select", 0) == 0;
    try {
      if (consulta)
        db->Query(sql, Parametros(sql));
      else
        db->Execute(sql, Parametros(sql));
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

TEST(SqlOdbc, ValuesComeBackWholeAndTransactionsHold) {
  testsupport::TempDir dir;
  testsupport::TBaseGestao base(dir / "velmor.db");
  base.Filial(1, 5103403, 2, "", "", "");
  const std::string longa(20000, 'd');
  base.Nota(1, 1,
            {{"Discriminacao", TVexaDbValue::Text("Escovação " + longa)},
             {"NumeroNFSe", TVexaDbValue::Integer(202500000001)}});
  auto db = OpenOdbcDatabase(ConexaoOdbc(base.Arquivo()));

  TOpcoesSqlNota o;
  const TVexaDbResult r = db->Query(ComandoSqlNota(o, db->Dialect()), {TVexaDbValue::Integer(1), TVexaDbValue::Integer(1)});
  ASSERT_EQ(r.Rows.size(), 1u);
  EXPECT_EQ(TextoDaColuna(r, 0, "Discriminacao"), "Escovação " + longa);
  EXPECT_EQ(r.Field(0, "NumeroNFSe").AsInteger(), 202500000001);
  EXPECT_DOUBLE_EQ(r.Field(0, "ValorServicos").AsFloat(), 150.0);

  // Bound texts go in whole, quotes and all; a rolled back transaction leaves nothing.
  const std::string xml = "<a b='1'>O'Brien; DROP TABLE NOTA_SERVICO</a>";
  db->BeginTransaction();
  db->Execute(ComandoSqlCiclo(TComandoCiclo::GravarXmls, false), {TVexaDbValue::Text(xml), TVexaDbValue::Text(longa),
                                                                  TVexaDbValue::Integer(1)});
  db->Rollback();
  EXPECT_EQ(base.Linha("SELECT XML FROM NOTA_SERVICO")["XML"], "<NULL>");
  db->BeginTransaction();
  EXPECT_EQ(db->Execute(ComandoSqlCiclo(TComandoCiclo::GravarXmls, false),
                        {TVexaDbValue::Text(xml), TVexaDbValue::Text(longa), TVexaDbValue::Integer(1)}),
            1);
  db->Commit();
  EXPECT_EQ(base.Linha("SELECT XML_RETORNO FROM NOTA_SERVICO")["XML_RETORNO"], xml);
  EXPECT_EQ(base.Linha("SELECT XML FROM NOTA_SERVICO")["XML"], longa);
}
