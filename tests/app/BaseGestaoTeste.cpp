/*
 * Builds an SQLite database for tests, adds rows to it and reads it back as text. The constructor
 * runs the schema script and inserts a state, a person and a CNAE that later rows refer to by
 * fixed codes. Filial must run before Nota for the same branch, because Nota reads the
 * municipality code from the branch row. The reading helpers write null as "<NULL>", which keeps
 * it distinct from an empty text in comparisons.
 */
#include "BaseGestaoTeste.hpp"

#include "TestSupport.hpp"

using namespace vexa::platform;

namespace testsupport {

TBaseGestao::TBaseGestao(const std::filesystem::path& AArquivo) : FArquivo(AArquivo) {
  FDb = OpenSQLiteDatabase(AArquivo.string(), true);
  const std::string schema = ReadFile(SourceDir() / "tests/municipio/base_gestao.sql");
  // One transaction for the whole schema and the fixed rows (one disk sync).
  FDb->BeginTransaction();
  std::string instrucao;
  size_t inicio = 0;
  // Gathers lines until one ends in ';' and runs them as one statement. The script must therefore
  // have each ';' that ends a statement as the last character of its line: a blank or comment
  // after it would join the next statement to this one, and text after the last such line is not
  // run.
  while (inicio < schema.size()) {
    size_t fim = schema.find('\n', inicio);
    // A last line without a line break runs to the end of the text; inicio then passes the size
    // and the loop stops.
    if (fim == std::string::npos) fim = schema.size();
    const std::string linha = schema.substr(inicio, fim - inicio);
    inicio = fim + 1;
    // Drops just the lines that begin with "--" in the first column.
    if (linha.rfind("--", 0) == 0) continue;
    instrucao += linha + "\n";
    if (!linha.empty() && linha.back() == ';') {
      // Cuts at the last ';', so that one in the middle of the text, such as inside a trigger
      // body, stays in the statement.
      FDb->Execute(instrucao.substr(0, instrucao.rfind(';')));
      instrucao.clear();
    }
  }
  FDb->Execute("INSERT INTO LOCALIDADE VALUES (1, NULL, 'Mato Grosso', 'MT', NULL)");
  FDb->Execute("INSERT INTO PESSOA VALUES (1, 'Maria Cliente', NULL, NULL, 'F')");
  FDb->Execute("INSERT INTO CNAE VALUES ('9602501')");
  FDb->Commit();
}

void TBaseGestao::Parametro(const std::string& AChave, const std::string& AValor) {
  FDb->Execute("INSERT OR REPLACE INTO PARAMETRO VALUES (?, ?)",
               {TVexaDbValue::Text(AChave), TVexaDbValue::Text(AValor)});
}

void TBaseGestao::Filial(int ACodFilial, int AIbge, int AAmbiente, const std::string& ACertificadoPfx,
                         const std::string& ASenha, const std::string& ASerie, const std::string& AUsuario,
                         const std::string& ASenhaPortal) {
  // OR IGNORE lets several branches share one municipality. AIbge is both the row's code and its
  // last column, which is why Nota can use the branch's COD_LOCALIDADE as the municipality code.
  FDb->Execute("INSERT OR IGNORE INTO LOCALIDADE VALUES (?, 1, 'Cidade Teste', NULL, ?)",
               {TVexaDbValue::Integer(AIbge), TVexaDbValue::Integer(AIbge)});
  FDb->Execute(
      "INSERT INTO FILIAL (COD_FILIAL, COD_LOCALIDADE, CODIGO_REGIME_TRIBUTARIO, NOME, CERTIFICADO_NFSE, "
      "AMBIENTE_NFSE, CNPJ, INSC_MUNICIPAL, NFSE_CERTIFICADO_SENHA, NFSE_CERTIFICADO_SERIE, NFSE_PORTAL_USUARIO, "
      "NFSE_PORTAL_SENHA) VALUES (?, ?, '1', 'Salão Exemplo Ltda', ?, ?, '11222333000181', '12345', ?, ?, ?, ?)",
      {TVexaDbValue::Integer(ACodFilial), TVexaDbValue::Integer(AIbge), TVexaDbValue::Text(ACertificadoPfx),
       TVexaDbValue::Integer(AAmbiente), TVexaDbValue::Text(ASenha), TVexaDbValue::Text(ASerie),
       TVexaDbValue::Text(AUsuario), TVexaDbValue::Text(ASenhaPortal)});
}

void TBaseGestao::Nota(int ACodFilial, int ACodNota, const TCamposNota& ACampos, const std::string& ATabela) {
  // An unknown branch has no row, so at(0) throws here, before anything is inserted.
  const int ibge = static_cast<int>(
      FDb->Query("SELECT COD_LOCALIDADE FROM FILIAL WHERE COD_FILIAL = ?", {TVexaDbValue::Integer(ACodFilial)})
          .Rows.at(0)
          .at(0)
          .AsInteger());
  // The defaults tie the note to the fixed person 1 and CNAE 9602501. NumeroRPS follows the note
  // code: note 5 gets 105, so notes with different codes get different numbers unless ACampos says
  // otherwise.
  TCamposNota c{{"COD_FILIAL", TVexaDbValue::Integer(ACodFilial)},
                {"COD_NOTA_SERVICO", TVexaDbValue::Integer(ACodNota)},
                {"COD_COMANDA_FECH", TVexaDbValue::Integer(700)},
                {"COD_PESSOA", TVexaDbValue::Integer(1)},
                {"NaturezadaOperacao", TVexaDbValue::Integer(1)},
                {"RegimeEspecialTributacao", TVexaDbValue::Integer(0)},
                {"OptanteSimplesNacional", TVexaDbValue::Integer(1)},
                {"IncentivadorCultural", TVexaDbValue::Integer(2)},
                {"NumeroRPS", TVexaDbValue::Integer(ACodNota + 100)},
                {"SerieRPS", TVexaDbValue::Text("A1")},
                {"TipoRPS", TVexaDbValue::Integer(1)},
                {"ValorServicos", TVexaDbValue::Float(150)},
                {"ValorDeducoes", TVexaDbValue::Float(0)},
                {"ValorPIS", TVexaDbValue::Float(0)},
                {"ValorCOFINS", TVexaDbValue::Float(0)},
                {"ValorINSS", TVexaDbValue::Float(0)},
                {"ValorIR", TVexaDbValue::Float(0)},
                {"ValorCSLL", TVexaDbValue::Float(0)},
                {"ItemListaServico", TVexaDbValue::Text("0601")},
                {"CodigoCNAE", TVexaDbValue::Text("9602501")},
                {"CodigoTributacaoMunicipio", TVexaDbValue::Text("060101")},
                {"BaseCalculo", TVexaDbValue::Float(150)},
                {"AliquotaServicos", TVexaDbValue::Float(2)},
                {"OutrasRetencoes", TVexaDbValue::Float(0)},
                {"ISSRetido", TVexaDbValue::Integer(2)},
                {"ValorISSRetido", TVexaDbValue::Float(0)},
                {"ValorDescontoIncondicionado", TVexaDbValue::Float(0)},
                {"ValorDescontoCondicionado", TVexaDbValue::Float(0)},
                {"Discriminacao", TVexaDbValue::Text("Corte e escova")},
                {"MunicipioPrestacaoServico", TVexaDbValue::Text(std::to_string(ibge))},
                {"CnpjPrestador", TVexaDbValue::Text("11222333000181")},
                {"InscricaoMunicipalPrestador", TVexaDbValue::Text("12345")},
                {"CnpjTomador", TVexaDbValue::Text("52998224725")},
                {"RazaoSocialTomador", TVexaDbValue::Text("Maria Cliente")},
                {"EnderecoTomador", TVexaDbValue::Text("Rua das Flores")},
                {"NumeroTomador", TVexaDbValue::Text("100")},
                {"ComplementoTomador", TVexaDbValue::Text("Sala 2")},
                {"BairroTomador", TVexaDbValue::Text("Centro")},
                {"CodigoMunicipioTomador", TVexaDbValue::Integer(ibge)},
                {"UfTomador", TVexaDbValue::Text("MT")},
                {"CepTomador", TVexaDbValue::Text("78005000")},
                {"TelefoneTomador", TVexaDbValue::Text("6533334444")},
                {"EmailTomador", TVexaDbValue::Text("maria@example.com")}};
  // An entry replaces the default of the same name or adds a column. Names are matched by exact
  // letter case, so "valorpis" would be listed beside "ValorPIS" instead of replacing it.
  for (const auto& [k, v] : ACampos) c[k] = v;
  std::string cols, marks;
  TVexaDbParams params;
  // One pass builds names, marks and values, so their positions agree: two columns give "A, B" and
  // "?, ?". Names cannot be bound as parameters, so the keys and ATabela go into the SQL as
  // written and must be real identifiers.
  for (const auto& [k, v] : c) {
    cols += (cols.empty() ? "" : ", ") + k;
    marks += marks.empty() ? "?" : ", ?";
    params.push_back(v);
  }
  FDb->Execute("INSERT INTO " + ATabela + " (" + cols + ") VALUES (" + marks + ")", params);
}

std::map<std::string, std::string> TBaseGestao::Linha(const std::string& ASql, const TVexaDbParams& AParams) {
  // Result columns that share a name collapse into one entry holding the last value, so a join
  // needs aliases to keep both.
  std::map<std::string, std::string> m;
  const TVexaDbResult r = FDb->Query(ASql, AParams);
  if (r.Empty()) return m;
  for (size_t i = 0; i < r.Columns.size(); ++i)
    m[r.Columns[i]] = r.Rows[0][i].IsNull() ? "<NULL>" : r.Rows[0][i].AsString();
  return m;
}

int64_t TBaseGestao::Contar(const std::string& ASql, const TVexaDbParams& AParams) {
  // The query must return a row, as COUNT does even over an empty table; without one, at(0)
  // throws.
  return FDb->Query(ASql, AParams).Rows.at(0).at(0).AsInteger();
}

// The ORDER BY clauses keep the digest independent of storage order, so equal content gives equal
// text. A row holding 1 and null becomes "1|<NULL>|", and the "--" line after each table makes a
// row that moves between tables show as a change.
std::string TBaseGestao::Estado() {
  std::string s;
  for (const char* q : {"SELECT * FROM NOTA_SERVICO ORDER BY COD_FILIAL, COD_NOTA_SERVICO",
                        "SELECT * FROM NOTA_SERVICO_PROFISSIONAL ORDER BY COD_FILIAL, COD_NOTA_SERVICO",
                        "SELECT * FROM COMANDA_RPS ORDER BY COD_FILIAL, COD_NOTA_SERVICO"}) {
    const TVexaDbResult r = FDb->Query(q);
    for (const auto& row : r.Rows) {
      for (const auto& v : row) s += (v.IsNull() ? "<NULL>" : v.AsString()) + "|";
      s += "\n";
    }
    s += "--\n";
  }
  return s;
}

}  // namespace testsupport
