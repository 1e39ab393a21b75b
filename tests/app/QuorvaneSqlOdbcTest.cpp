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
  // The send's record: its table made, then every statement on it.
  for (auto c : {TComandoEnvio::CriarTabela, TComandoEnvio::TabelaExiste, TComandoEnvio::Colunas, TComandoEnvio::Apagar,
                 TComandoEnvio::Gravar, TComandoEnvio::Ler, TComandoEnvio::NotasDaDps})
    comandos.push_back(ComandoSqlEnvio(c, db->Dialect()));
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

// "The note has an NFS-e" means the same to every guard of the statements, on the
// embedded SQLite database and through the ODBC driver, as to NotaTemNFSe: NULL, an empty
// text, blanks or only zeros is none; any other number is one.
TEST(SqlOdbc, EveryGuardAndNotaTemNFSeAgreeOnWhatIsNoNfse) {
  const std::vector<TVexaDbValue> valores = {
      TVexaDbValue::Null(),      TVexaDbValue::Text(""),    TVexaDbValue::Text("0"),  TVexaDbValue::Text("   "),
      TVexaDbValue::Text("000"), TVexaDbValue::Integer(0),  TVexaDbValue::Text(" 0 "), TVexaDbValue::Integer(7),
      TVexaDbValue::Text("0070"), TVexaDbValue::Integer(202500000001)};
  for (const bool odbc : {false, true}) {
    SCOPED_TRACE(odbc ? "ODBC" : "SQLite");
    for (const TVexaDbValue& valor : valores) {
      SCOPED_TRACE("NumeroNFSe '" + valor.AsString() + "'");
      testsupport::TempDir dir;
      testsupport::TBaseGestao base(dir / "velmor.db");
      base.Filial(1, 5103403, 2, "", "", "");
      base.Nota(1, 1, {{"NumeroNFSe", valor}, {"SITUACAO_NFSE", TVexaDbValue::Integer(2)}});
      auto db = odbc ? OpenOdbcDatabase(ConexaoOdbc(base.Arquivo())) : OpenSQLiteDatabase(base.Arquivo().string());
      const std::string lido =
          db->Query("SELECT NumeroNFSe FROM NOTA_SERVICO WHERE COD_NOTA_SERVICO = 1").Rows.at(0).at(0).AsString();
      const bool tem = NotaTemNFSe(lido);
      EXPECT_EQ(tem, valor.kind() == TVexaDbValue::Kind::Integer ? valor.AsInteger() != 0
                                                                  : valor.AsString().find_first_not_of("0 ") !=
                                                                        std::string::npos);
      // The protocol of a send is written only on a note without NFS-e.
      EXPECT_EQ(db->Execute(ComandoSqlCiclo(TComandoCiclo::GravarProtocolo, false),
                            {TVexaDbValue::Text("P"), TVexaDbValue::Integer(1), TVexaDbValue::Integer(1)}),
                tem ? 0 : 1);
      // The NFS-e is recorded on a note without one, or holding that one.
      EXPECT_EQ(db->Execute(ComandoSqlCiclo(TComandoCiclo::GravarNFSe, false),
                            {TVexaDbValue::Integer(55), TVexaDbValue::Text("P"), TVexaDbValue::Text("C"),
                             TVexaDbValue::Text("/n.xml"), TVexaDbValue::Integer(1), TVexaDbValue::Integer(55)}),
                tem ? 0 : 1);
      EXPECT_EQ(db->Execute(ComandoSqlBauhaus(TComandoBauhaus::GravarNumero, false, db->Dialect()),
                            {TVexaDbValue::Integer(55), TVexaDbValue::Null(), TVexaDbValue::Integer(1),
                             TVexaDbValue::Integer(1), TVexaDbValue::Integer(55)}),
                tem ? 0 : 1)
          << "the same NFS-e again is taken, another one never";
    }
  }
}
