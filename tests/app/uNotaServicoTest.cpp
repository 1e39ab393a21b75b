#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "BaseGestaoTeste.hpp"
#include "TestSupport.hpp"
#include "VexaDatabase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "uNotaServico.hpp"
#include "uPrincipal.hpp"

using namespace vexa::platform;
using namespace quorvane;

namespace {

constexpr double kAgora = 45723.5;

// The emitter's names whose invoice is built from the note (BAUHAUS has no builder).
constexpr const char* kNomesComConstrutor[] = {"ISS.NET", "COPLAN",  "FIORILLI", "WEBISS", "AssessorPublico",
                                               "BETHA",   "ISSDSF",  "AGILI",    "PUBLICA", "IPM",
                                               "RLZ",     "ISSRio",  "SAATRI"};

// The message of an amount that is no number: its column with the table, where it is
// ("nota 5", "item 2, nota 1") on the branch of the tests, and its value.
std::string NaoNumero(const std::string& AColuna, const std::string& AOnde, const std::string& AValor) {
  return "A coluna " + AColuna + " (" + AOnde + ", filial 1) tem o valor \"" + AValor +
         "\", que não é um número. Corrija esse valor no cadastro do sistema de gestão e emita a nota de novo.";
}

// How a check of an amount of note 5 begins: its column with the table.
std::string Da(const std::string& AColuna) { return "O valor da coluna NOTA_SERVICO." + AColuna + " da nota 5 "; }

// The partner's commission of an AGILI item, as the statement reads it.
const std::string kComissao = "COMISSAO.VLR_TOTAL_COMISSAO ou COMISSAO.VLR_TOTAL_CARTAO_SPLIT";

struct TFixedClock : IVexaClock {
  double Now() override { return kAgora; }
};
struct TNoSleep : IVexaSleeper {
  void Sleep(int64_t) override {}
};

const char* const kColunasNota =
    "COD_FILIAL INTEGER, COD_NOTA_SERVICO INTEGER, COD_PROFISSIONAL INTEGER, COD_COMANDA INTEGER, "
    "COD_COMANDA_FECH INTEGER, COD_PESSOA INTEGER, Assinatura TEXT, NumeroNFSe TEXT, CodigoVerificacao TEXT, "
    "DataEmissaoNFSe TEXT, Competencia TEXT, NumeroNFSeSubstituida TEXT, NaturezadaOperacao INTEGER, "
    "RegimeEspecialTributacao INTEGER, OptanteSimplesNacional INTEGER, IncentivadorCultural INTEGER, "
    "NumeroRPS INTEGER, SerieRPS TEXT, TipoRPS INTEGER, DataEmissaoRPS TEXT, ValorServicos REAL, "
    "ValorDeducoes REAL, ValorPIS REAL, ValorCOFINS REAL, ValorINSS REAL, ValorIR REAL, ValorCSLL REAL, "
    "ItemListaServico TEXT, CodigoCNAE TEXT, CodigoTributacaoMunicipio TEXT, BaseCalculo REAL, "
    "AliquotaServicos REAL, ValorISS REAL, ValorLiquidoNFSe REAL, OutrasRetencoes REAL, ValorCredito REAL, "
    "ISSRetido INTEGER, ValorISSRetido REAL, ValorDescontoIncondicionado REAL, ValorDescontoCondicionado REAL, "
    "Discriminacao TEXT, MunicipioPrestacaoServico TEXT, CnpjPrestador TEXT, InscricaoMunicipalPrestador TEXT, "
    "CnpjTomador TEXT, InscricaoMunicipalTomador TEXT, RazaoSocialTomador TEXT, EnderecoTomador TEXT, "
    "NumeroTomador TEXT, ComplementoTomador TEXT, BairroTomador TEXT, CodigoMunicipioTomador INTEGER, "
    "UfTomador TEXT, CepTomador TEXT, TelefoneTomador TEXT, EmailTomador TEXT, IMPRIMIU INTEGER, NUMERO_LOTE INTEGER";

using TCampos = std::map<std::string, TVexaDbValue>;

// An SQLite database with the note, person, CNAE, locality and service-order tables.
struct TBase {
  testsupport::TempDir dir;
  std::unique_ptr<TVexaDbConnection> db;
  TBase() {
    db = OpenSQLiteDatabase((dir / "velmor.db").string(), true);
    // One transaction for the tables and the fixed rows (one disk sync instead of twenty).
    db->BeginTransaction();
    db->Execute(std::string("CREATE TABLE NOTA_SERVICO (") + kColunasNota + ")");
    db->Execute(std::string("CREATE TABLE NOTA_SERVICO_PROFISSIONAL (") + kColunasNota + ")");
    db->Execute("CREATE TABLE PESSOA (COD_PESSOA INTEGER PRIMARY KEY, NOME TEXT, COD_LOCALIDADE INTEGER, "
                "INSC_MUNICIPAL TEXT)");
    db->Execute("CREATE TABLE CNAE (CODIGO TEXT PRIMARY KEY)");
    db->Execute("CREATE TABLE LOCALIDADE (COD_LOCALIDADE INTEGER PRIMARY KEY, COD_IBGE_CIDADE INTEGER)");
    db->Execute("CREATE TABLE PARAMETRO (ID_PARAMETRO TEXT PRIMARY KEY, VLR_CARACTER TEXT)");
    db->Execute("CREATE TABLE COMANDA (COD_COMANDA INTEGER PRIMARY KEY, COD_COMANDA_FECH INTEGER, "
                "COD_FILIAL INTEGER, COD_PESSOA INTEGER)");
    db->Execute("CREATE TABLE COMANDA_ITEM (COD_COMANDA INTEGER, COD_ITEM INTEGER, COD_PRODSERV INTEGER, "
                "VLR_UNITARIO REAL, QTD_ITEM REAL, VLR_TOTAL REAL)");
    db->Execute("CREATE TABLE PRODSERV (COD_PRODSERV INTEGER PRIMARY KEY, TIPO TEXT, DESCRICAO TEXT, "
                "INSTRUCOES TEXT)");
    db->Execute("CREATE TABLE COMANDA_ITEM_PACOTE (COD_COMANDA INTEGER, COD_ITEM INTEGER, COD_PACOTE INTEGER)");
    db->Execute("CREATE TABLE PACOTE (COD_PACOTE INTEGER PRIMARY KEY, COD_PESSOA INTEGER)");
    db->Execute("CREATE TABLE COMISSAO_COMANDA_ITEM_PROFISSIONAL (COD_COMANDA INTEGER, COD_ITEM INTEGER, "
                "COD_PROFISSIONAL INTEGER)");
    db->Execute("CREATE TABLE PROFISSIONAL (COD_PROFISSIONAL INTEGER PRIMARY KEY, COD_PESSOA INTEGER, "
                "APELIDO TEXT, TEF_CNPJ_CPF TEXT)");
    db->Execute("CREATE TABLE COMISSAO (COD_COMANDA INTEGER, COD_PRODSERV INTEGER, COD_PROFISSIONAL INTEGER, "
                "VLR_TOTAL_COMISSAO REAL, VLR_TOTAL_CARTAO_SPLIT REAL)");
    db->Execute("INSERT INTO PESSOA VALUES (1, 'Cliente', 20, NULL)");
    db->Execute("INSERT INTO PESSOA VALUES (2, 'Sem cidade', NULL, NULL)");
    db->Execute("INSERT INTO CNAE VALUES ('9602501')");
    db->Execute("INSERT INTO LOCALIDADE VALUES (10, 5103403)");
    db->Execute("INSERT INTO LOCALIDADE VALUES (20, 5105259)");
    db->Commit();
  }

  // A note of branch 1 with the given code; the fields override the defaults.
  void Nota(int codigo, const TCampos& campos = {}, const char* tabela = "NOTA_SERVICO") {
    TCampos c{{"COD_FILIAL", TVexaDbValue::Integer(1)},
              {"COD_NOTA_SERVICO", TVexaDbValue::Integer(codigo)},
              {"COD_COMANDA_FECH", TVexaDbValue::Integer(700)},
              {"COD_PESSOA", TVexaDbValue::Integer(1)},
              {"RegimeEspecialTributacao", TVexaDbValue::Integer(3)},
              {"NumeroRPS", TVexaDbValue::Integer(123)},
              {"SerieRPS", TVexaDbValue::Text("A1")},
              {"ValorServicos", TVexaDbValue::Float(100)},
              {"ValorDeducoes", TVexaDbValue::Float(40)},
              {"ValorPIS", TVexaDbValue::Float(1)},
              {"ValorCOFINS", TVexaDbValue::Float(2)},
              {"ValorINSS", TVexaDbValue::Float(0)},
              {"ValorIR", TVexaDbValue::Float(0)},
              {"ValorCSLL", TVexaDbValue::Float(0)},
              {"ItemListaServico", TVexaDbValue::Text("1401")},
              {"CodigoCNAE", TVexaDbValue::Text("9602501")},
              {"CodigoTributacaoMunicipio", TVexaDbValue::Text("140101")},
              {"BaseCalculo", TVexaDbValue::Float(60)},
              {"AliquotaServicos", TVexaDbValue::Float(2.5)},
              {"OutrasRetencoes", TVexaDbValue::Float(0)},
              {"ISSRetido", TVexaDbValue::Integer(2)},
              {"ValorISSRetido", TVexaDbValue::Float(5)},
              {"ValorDescontoIncondicionado", TVexaDbValue::Float(0)},
              {"ValorDescontoCondicionado", TVexaDbValue::Float(0)},
              {"Discriminacao", TVexaDbValue::Text("  Corte de cabelo  ")},
              {"MunicipioPrestacaoServico", TVexaDbValue::Text("5103403")},
              {"CnpjPrestador", TVexaDbValue::Text("12345678000199")},
              {"InscricaoMunicipalPrestador", TVexaDbValue::Text("12.345-6/7")},
              {"CnpjTomador", TVexaDbValue::Text("12345678909")},
              {"InscricaoMunicipalTomador", TVexaDbValue::Text("99")},
              {"RazaoSocialTomador", TVexaDbValue::Text("Maria")},
              {"EnderecoTomador", TVexaDbValue::Text("Rua A")},
              {"NumeroTomador", TVexaDbValue::Text("12")},
              {"ComplementoTomador", TVexaDbValue::Text("Casa")},
              {"BairroTomador", TVexaDbValue::Text("Centro")},
              {"CodigoMunicipioTomador", TVexaDbValue::Integer(10)},
              {"UfTomador", TVexaDbValue::Text("MT")},
              {"CepTomador", TVexaDbValue::Text("78005-000")},
              {"TelefoneTomador", TVexaDbValue::Text("65999")},
              {"EmailTomador", TVexaDbValue::Text("m@x.br")}};
    for (const auto& [k, v] : campos) c[k] = v;
    std::string cols, marks;
    TVexaDbParams params;
    for (const auto& [k, v] : c) {
      cols += (cols.empty() ? "" : ", ") + k;
      marks += marks.empty() ? "?" : ", ?";
      params.push_back(v);
    }
    db->Execute(std::string("INSERT INTO ") + tabela + " (" + cols + ") VALUES (" + marks + ")", params);
  }
};

// The main window over the fixture database, with one builder run at a time.
struct TExecucao {
  std::ostringstream out, err;
  TFixedClock clock;
  TNoSleep sleeper;
  TConsoleWindow janela{out, err, sleeper};
  TfrmPrincipal frm;
  vexa::TVexaTipoAmbiente ambiente = vexa::taProducao;
  std::unique_ptr<vexa::TNFSe> nfse;

  explicit TExecucao(TBase& base, const char* provedor = "ISS.NET", const std::string& APasta = "/tmp/")
      : frm(janela, clock, sleeper, APasta) {
    frm.DataBase = OpenSQLiteDatabase((base.dir / "velmor.db").string());
    frm.vTipoNFSE = provedor;
    frm.vCodFilial = 1;
    frm.vNotaServico = 1;
    frm.vMunicipioIBGE = 5103403;
    frm.vRazaoSocial = "Salão";
    frm.vRegime = "1";
    frm.vSALAO_PARCEIRO_NAO_DEDUZIR = "N";
    frm.vVALIDAR_CPF_COMANDA_NFSE = "S";
    frm.vAmbienteNFSE = 2;  // as the start-up takes it: 1 or 2
  }
  // Runs the builder for a municipality of the provider AProvedor; the invoice is created
  // only when asked for.
  bool Montar(vexa::TnfseProvedor AProvedor = vexa::proNenhum) {
    nfse.reset();
    return MontarNotaServico(
        frm,
        [&]() -> vexa::TNFSe& {
          EXPECT_FALSE(nfse) << "only one invoice per note";
          nfse = std::make_unique<vexa::TNFSe>();
          return *nfse;
        },
        ambiente, AProvedor);
  }
  // The same for a municipality the catalogue puts on the national standard.
  bool MontarNacional() { return Montar(vexa::proPadraoNacional); }
  vexa::TNFSe& N() {
    EXPECT_TRUE(nfse);
    return *nfse;
  }
};

}  // namespace

TEST(NotaServico, RoundTo5RoundsHalfUpOnTheDecimalText) {
  struct {
    double in, out;
  } casos[] = {{10.005, 10.01}, {10.0049, 10.00}, {2.5, 2.5}, {7, 7}, {1.005, 1.01}, {1.0049, 1.0},
               {2.0001, 2.0},   {0.285, 0.29},    {1.10, 1.1}};
  for (const auto& c : casos) EXPECT_DOUBLE_EQ(RoundTo5(c.in, -2), c.out) << c.in;
}

TEST(NotaServico, FormatarPadsFoldsAndCuts) {
  EXPECT_EQ(Formatar("12", 10, false, U' '), "        12");
  EXPECT_EQ(Formatar("s/n", 10, false, U' '), "       S/N");
  EXPECT_EQ(Formatar("nº 5", 6, false, U' '), "  N  5");
  EXPECT_EQ(Formatar("ação", 6, true, U'*'), "ACAO  ");
  EXPECT_EQ(Formatar("ação", 6, true, U'0'), "ACAO00");
  EXPECT_EQ(Formatar("123456789012", 10, false, U' '), "3456789012");
  EXPECT_EQ(Formatar("123456789012", 10, true, U' '), "1234567890");
  EXPECT_TRUE(IsNumeric(""));
  EXPECT_TRUE(IsNumeric("0123"));
  EXPECT_FALSE(IsNumeric(" 12"));
  EXPECT_FALSE(IsNumeric("1a"));
}

TEST(NotaServico, ReferenceBuilderFillsTheInvoice) {
  TBase b;
  b.Nota(1);
  TExecucao e(b);
  ASSERT_TRUE(e.Montar());
  vexa::TNFSe& n = e.N();
  EXPECT_EQ(n.IdentificacaoRps.Numero, "123");
  EXPECT_EQ(n.IdentificacaoRps.Serie, "A1");
  EXPECT_DOUBLE_EQ(n.DataEmissao, kAgora);
  EXPECT_EQ(n.RegimeEspecialTributacao, vexa::retSociedadeProfissionais);
  EXPECT_EQ(n.OptanteSimplesNacional, vexa::snSim);
  EXPECT_EQ(n.Producao, vexa::snSim);
  const auto& v = n.Servico.Valores;
  EXPECT_DOUBLE_EQ(v.BaseCalculo, 60);
  EXPECT_DOUBLE_EQ(v.ValorIss, 1.5);
  EXPECT_DOUBLE_EQ(v.ValorLiquidoNfse, 100 - 1 - 2 - 5 - 40);
  EXPECT_EQ(v.IssRetido, vexa::stNormal);
  EXPECT_EQ(n.Servico.ResponsavelRetencao, vexa::rtNenhum);
  EXPECT_EQ(n.Servico.ItemListaServico, "1401");
  EXPECT_EQ(n.Servico.CodigoCnae, "9602501");
  EXPECT_EQ(n.Servico.CodigoTributacaoMunicipio, "140101");
  EXPECT_EQ(n.Servico.Discriminacao, "Corte de cabelo");
  EXPECT_EQ(n.Servico.CodigoMunicipio, "5103403");
  EXPECT_EQ(n.Servico.MunicipioIncidencia, 5103403);
  EXPECT_EQ(n.Servico.ItemServico.Count(), 0);
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.Cnpj(), "12345678000199");
  EXPECT_EQ(n.Prestador.RazaoSocial, "Salão");
  EXPECT_EQ(n.Tomador.IdentificacaoTomador.CpfCnpj, "12345678909");
  EXPECT_EQ(n.Tomador.Endereco.Numero, "        12");
  EXPECT_EQ(n.Tomador.Endereco.CodigoMunicipio, "5103403");
  EXPECT_EQ(n.Tomador.Endereco.CodigoPais, 1058);
  EXPECT_EQ(n.Tomador.Endereco.xPais, "BRASIL");
  EXPECT_EQ(n.Tomador.Contato.Email, "m@x.br");
}

TEST(NotaServico, PartnerDeductionParameterDecidesBaseAndIss) {
  TBase b;
  b.Nota(1);
  TExecucao e(b);
  e.frm.vSALAO_PARCEIRO_NAO_DEDUZIR = "S";
  ASSERT_TRUE(e.Montar());
  EXPECT_DOUBLE_EQ(e.N().Servico.Valores.BaseCalculo, 100);
  EXPECT_DOUBLE_EQ(e.N().Servico.Valores.ValorIss, 2.5);
  EXPECT_DOUBLE_EQ(e.N().Servico.Valores.ValorLiquidoNfse, 100 - 1 - 2 - 5);
}

TEST(NotaServico, WithheldIssAndRoundingOfTheIss) {
  TBase b;
  b.Nota(1, {{"ISSRetido", TVexaDbValue::Integer(1)}});
  b.Nota(2, {{"ValorDeducoes", TVexaDbValue::Float(0)}, {"AliquotaServicos", TVexaDbValue::Float(1.005)}});
  TExecucao e(b);
  ASSERT_TRUE(e.Montar());
  EXPECT_DOUBLE_EQ(e.N().Servico.Valores.ValorIss, 0);
  EXPECT_EQ(e.N().Servico.Valores.IssRetido, vexa::stRetencao);
  EXPECT_EQ(e.N().Servico.ResponsavelRetencao, vexa::rtTomador);
  e.frm.vNotaServico = 2;
  ASSERT_TRUE(e.Montar());
  EXPECT_DOUBLE_EQ(e.N().Servico.Valores.ValorIss, 1.01);
}

TEST(NotaServico, TakerDefaultsAndHouseNumber) {
  TBase b;
  b.Nota(1, {{"NumeroTomador", TVexaDbValue::Null()},
             {"EnderecoTomador", TVexaDbValue::Text("   ")},
             {"ComplementoTomador", TVexaDbValue::Null()},
             {"BairroTomador", TVexaDbValue::Text("")},
             {"CepTomador", TVexaDbValue::Null()},
             {"CodigoMunicipioTomador", TVexaDbValue::Integer(999)},
             {"NumeroRPS", TVexaDbValue::Null()},
             {"RegimeEspecialTributacao", TVexaDbValue::Integer(7)}});
  TExecucao e(b);
  e.frm.vRegime = "3";
  e.frm.vVALIDAR_CPF_COMANDA_NFSE = "N";
  e.ambiente = vexa::taHomologacao;
  ASSERT_TRUE(e.Montar());
  vexa::TNFSe& n = e.N();
  EXPECT_EQ(n.Tomador.Endereco.Numero, "       S/N");
  EXPECT_EQ(n.Tomador.Endereco.Endereco, "NÃO INFORMADO");
  EXPECT_EQ(n.Tomador.Endereco.Complemento, "NÃO INFORMADO");
  EXPECT_EQ(n.Tomador.Endereco.Bairro, "NÃO INFORMADO");
  EXPECT_EQ(n.Tomador.Endereco.CEP, "78000-000");
  EXPECT_EQ(n.Tomador.Endereco.CodigoMunicipio, "5103403");  // no locality row: the branch's city
  EXPECT_EQ(n.Tomador.IdentificacaoTomador.CpfCnpj, "");
  EXPECT_EQ(n.IdentificacaoRps.Numero, "1");
  EXPECT_EQ(n.RegimeEspecialTributacao, vexa::retMicroempresaMunicipal);
  EXPECT_EQ(n.OptanteSimplesNacional, vexa::snNao);
  EXPECT_EQ(n.Producao, vexa::snNao);

  // Ten characters is the width the number is aligned to, never a cut: a longer number goes
  // whole (the layout's own limit judges it), not as its last ten characters.
  for (const char* nome : {"ISS.NET", "COPLAN", "IPM"}) {
    SCOPED_TRACE(nome);
    b.Nota(2, {{"NumeroTomador", TVexaDbValue::Text("12345678901")}});
    TExecucao longo(b, nome);
    longo.frm.vNotaServico = 2;
    ASSERT_TRUE(longo.Montar());
    EXPECT_EQ(longo.N().Tomador.Endereco.Numero, "12345678901");
  }
}

// A character the XML layouts cannot carry (outside Windows-1252, with no plain letter of
// its own) goes out as "?": every builder says so in the log, naming the column by its
// table and each character once; accented letters and the code page's signs, which the
// layouts carry or fold, give no line.
TEST(NotaServico, CharactersTheLayoutsCannotCarryAreNamedInTheLog) {
  for (const char* nome : kNomesComConstrutor) {
    SCOPED_TRACE(nome);
    TBase b;
    b.Nota(1, {{"RazaoSocialTomador", TVexaDbValue::Text("Ana \xCE\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 \xCE\xA9")},
               {"EnderecoTomador", TVexaDbValue::Text("Rua Jos\xC3\xA9 \xE2\x80\x93 n\xC2\xBA 5")},
               {"Discriminacao", TVexaDbValue::Text("Corte \xE2\x84\xA2 e escova")}});
    TExecucao e(b, nome);
    e.frm.vRazaoSocial = "Sal\xC3\xA3o \xE2\x98\x85";
    ASSERT_TRUE(e.Montar());
    const std::string log = e.janela.LogText();
    EXPECT_NE(log.find("ATENÇÃO: a coluna NOTA_SERVICO.RazaoSocialTomador da nota 1 tem caracteres que o leiaute XML "
                       "da NFS-e não comporta: \xCE\xA9 (U+03A9), \xE6\x97\xA5 (U+65E5), \xE6\x9C\xAC (U+672C), "
                       "\xF0\x9F\x98\x80 (U+1F600); na NFS-e vai \"?\" no lugar de cada um."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("ATENÇÃO: a coluna FILIAL.NOME da nota 1 tem caracteres que o leiaute XML da NFS-e não "
                       "comporta: \xE2\x98\x85 (U+2605);"),
              std::string::npos)
        << log;
    // The trade mark sign is a sign of the code page; the description has nothing lost.
    EXPECT_EQ(log.find("EnderecoTomador"), std::string::npos) << log;
    EXPECT_EQ(log.find("Discriminacao"), std::string::npos) << log;
  }
}

TEST(NotaServico, OnlyUnsentNotesWithPersonAndCnaeAreFound) {
  TBase b;
  b.Nota(1, {{"Assinatura", TVexaDbValue::Text("PROT")}});
  b.Nota(2, {{"CodigoCNAE", TVexaDbValue::Text("0000000")}});
  b.Nota(3, {{"COD_PROFISSIONAL", TVexaDbValue::Integer(4)}, {"NumeroRPS", TVexaDbValue::Integer(900)}},
         "NOTA_SERVICO_PROFISSIONAL");
  TExecucao e(b);
  for (int nota : {1, 2, 3}) {
    e.frm.vNotaServico = nota;
    EXPECT_FALSE(e.Montar()) << nota;
    EXPECT_FALSE(e.nfse);
  }
  e.frm.vCodProfissional = 5;
  EXPECT_FALSE(e.Montar());
  e.frm.vCodProfissional = 4;
  ASSERT_TRUE(e.Montar());
  EXPECT_EQ(e.N().IdentificacaoRps.Numero, "900");
}

TEST(NotaServico, UnknownProviderNameHasNoBuilder) {
  TBase b;
  TExecucao e(b, "BAUHAUS");
  EXPECT_THROW(e.Montar(), vexa::EVexaException);
  EXPECT_EQ(RegrasNota("iss.net"), nullptr);
}

TEST(NotaServico, RlzAndIssRioDifferences) {
  TBase b;
  b.Nota(1);
  b.Nota(2, {{"ItemListaServico", TVexaDbValue::Null()},
             {"NumeroRPS", TVexaDbValue::Integer(57)},
             {"NumeroTomador", TVexaDbValue::Text(" 12 ")},
             {"RegimeEspecialTributacao", TVexaDbValue::Integer(0)},
             {"COD_COMANDA_FECH", TVexaDbValue::Integer(812)}});
  TExecucao rlz(b, "RLZ");
  ASSERT_TRUE(rlz.Montar());
  EXPECT_EQ(rlz.N().Servico.ItemListaServico, "01401");
  EXPECT_EQ(rlz.N().Servico.ResponsavelRetencao, vexa::rtNenhum);
  rlz.frm.vNotaServico = 2;
  ASSERT_TRUE(rlz.Montar());
  EXPECT_EQ(rlz.N().Servico.ItemListaServico, "0");

  for (const char* nome : {"ISSRio", "SAATRI"}) {
    TExecucao rio(b, nome);
    rio.frm.vNotaServico = 2;
    rio.frm.vNumeroLote = 123;
    rio.frm.vAmbienteNFSE = 2;
    ASSERT_TRUE(rio.Montar());
    vexa::TNFSe& n = rio.N();
    EXPECT_EQ(n.IdentificacaoRps.Numero, "0000000057") << nome;
    EXPECT_EQ(n.Numero, "0000000123");
    EXPECT_EQ(rio.ambiente, vexa::taHomologacao);
    EXPECT_EQ(n.Producao, vexa::snSim);  // left as a new invoice has it
    EXPECT_EQ(n.RegimeEspecialTributacao, vexa::retNenhum);
    EXPECT_EQ(n.Tomador.Endereco.Numero, " 12 ");
    EXPECT_EQ(n.Tomador.Endereco.TipoLogradouro, "RUA");
    EXPECT_EQ(n.Servico.ResponsavelRetencao, vexa::rtPrestador);
    EXPECT_EQ(rio.frm.vCod_comanda_fechado, 812);
    rio.frm.vAmbienteNFSE = 1;
    ASSERT_TRUE(rio.Montar());
    EXPECT_EQ(rio.ambiente, vexa::taProducao);
    // Any other value is neither: never homologation taken for it.
    rio.frm.vAmbienteNFSE = 0;
    EXPECT_THROW(rio.Montar(), vexa::EVexaException);
  }
}

// The ten digits of ISSRio and SAATRI are a minimum: a longer RPS or lot number goes out
// whole (their layouts take 15 digits), so that two notes never go out, and are never
// recorded, under one number.
TEST(NotaServico, RpsAndLotNumbersWiderThanTenDigitsGoOutWhole) {
  TBase b;
  b.Nota(11, {{"NumeroRPS", TVexaDbValue::Integer(12345678901)}});
  b.Nota(12, {{"NumeroRPS", TVexaDbValue::Integer(12345678902)}});
  b.Nota(15, {{"NumeroRPS", TVexaDbValue::Integer(123456789012345)}});
  for (const char* nome : {"ISSRio", "SAATRI"}) {
    SCOPED_TRACE(nome);
    for (const auto& [nota, numero] : {std::pair{11, "12345678901"}, std::pair{12, "12345678902"},
                                       std::pair{15, "123456789012345"}}) {
      TExecucao rio(b, nome);
      rio.frm.vNotaServico = nota;
      rio.frm.vNumeroLote = std::stoll(numero);
      ASSERT_TRUE(rio.Montar());
      EXPECT_EQ(rio.N().IdentificacaoRps.Numero, numero);
      EXPECT_EQ(rio.N().Numero, numero);
      EXPECT_EQ(quorvane::NumeroRpsDoEnvio(nome, std::stoll(numero), nota), numero);
    }
  }
}

TEST(NotaServico, CoplanFiorilliAndWebissDifferences) {
  TBase b;
  b.Nota(1, {{"CnpjTomador", TVexaDbValue::Text("")}, {"CepTomador", TVexaDbValue::Null()}});
  // Taker person without a registered city, note without a taker city.
  b.Nota(2, {{"COD_PESSOA", TVexaDbValue::Integer(2)},
             {"CodigoMunicipioTomador", TVexaDbValue::Null()},
             {"Discriminacao", TVexaDbValue::Text("0123456789")}});
  b.Nota(3, {{"Discriminacao", TVexaDbValue::Text("01234567890")}});

  TExecucao coplan(b, "COPLAN");
  coplan.frm.vMunicipioIBGE = 5106752;
  ASSERT_TRUE(coplan.Montar());
  EXPECT_DOUBLE_EQ(coplan.N().Servico.Valores.ValorIss, 0);
  EXPECT_DOUBLE_EQ(coplan.N().Servico.Valores.BaseCalculo, 60);
  EXPECT_EQ(coplan.N().NaturezaOperacao, vexa::no51);
  EXPECT_EQ(coplan.N().Tomador.IdentificacaoTomador.CpfCnpj, "");  // a taker without document
  EXPECT_EQ(coplan.N().Tomador.Endereco.CEP, "");                  // stored address
  coplan.frm.vMunicipioIBGE = 5103403;
  ASSERT_TRUE(coplan.Montar());
  EXPECT_DOUBLE_EQ(coplan.N().Servico.Valores.ValorIss, 1.5);

  TExecucao fio(b, "FIORILLI");
  fio.frm.vNotaServico = 2;
  ASSERT_TRUE(fio.Montar());
  EXPECT_EQ(fio.N().Tomador.Endereco.CodigoMunicipio, "5103403");  // MunicipioPrestacaoServico
  EXPECT_EQ(fio.N().Servico.CodigoCnae, "");
  EXPECT_EQ(fio.N().Servico.CodigoPais, 1058);
  EXPECT_EQ(fio.N().Servico.MunicipioIncidencia, 0);
  fio.frm.vNotaServico = 3;  // person 1 lives in locality 20
  ASSERT_TRUE(fio.Montar());
  EXPECT_EQ(fio.N().Tomador.Endereco.CodigoMunicipio, "5105259");

  TExecucao web(b, "WEBISS");
  web.frm.vNotaServico = 2;
  ASSERT_TRUE(web.Montar());
  EXPECT_EQ(web.N().Servico.Discriminacao, "SERVIÇO REALIZADO: 0123456789");
  EXPECT_EQ(web.N().Servico.CodigoTributacaoMunicipio, "1401");
  EXPECT_EQ(web.N().Tomador.RazaoSocial, "Maria");
  web.frm.vNotaServico = 3;
  ASSERT_TRUE(web.Montar());
  EXPECT_EQ(web.N().Servico.Discriminacao, "01234567890");
  web.frm.vNotaServico = 1;  // no valid document: no taker data at all
  ASSERT_TRUE(web.Montar());
  EXPECT_EQ(web.N().Tomador.RazaoSocial, "");
  EXPECT_EQ(web.N().Tomador.Endereco.Endereco, "");
  EXPECT_EQ(web.N().Tomador.Endereco.CodigoPais, 0);
}

TEST(NotaServico, SingleItemBuildersWithFixedDeductions) {
  TBase b;
  b.Nota(1, {{"NumeroRPS", TVexaDbValue::Null()},
             {"ISSRetido", TVexaDbValue::Integer(1)},
             {"NumeroTomador", TVexaDbValue::Text("s/n")},
             {"CodigoMunicipioTomador", TVexaDbValue::Integer(20)},
             {"NUMERO_LOTE", TVexaDbValue::Null()},
             {"OptanteSimplesNacional", TVexaDbValue::Null()}});
  b.Nota(2, {{"OptanteSimplesNacional", TVexaDbValue::Integer(2)}, {"NUMERO_LOTE", TVexaDbValue::Integer(44)}});

  TExecucao ap(b, "AssessorPublico");
  ASSERT_TRUE(ap.Montar());
  vexa::TNFSe& a = ap.N();
  // Without RPS number the note's code numbers the RPS and its lot: never 0.
  EXPECT_EQ(a.NumeroLote, "1");
  EXPECT_EQ(a.IdentificacaoRps.Numero, "1");
  EXPECT_EQ(a.Situacao, 1);
  EXPECT_EQ(a.Servico.CodigoCnae, "1401");
  EXPECT_EQ(a.Servico.Discriminacao, "");
  ASSERT_EQ(a.Servico.ItemServico.Count(), 1);
  EXPECT_EQ(a.Servico.ItemServico.Items(0)->Descricao, "Corte de cabelo");
  EXPECT_DOUBLE_EQ(a.Servico.ItemServico.Items(0)->ValorUnitario, 100);
  // Fixed deductions: the ISS is computed although withheld; deductions stay in the net value.
  EXPECT_DOUBLE_EQ(a.Servico.Valores.ValorIss, 1.5);
  EXPECT_DOUBLE_EQ(a.Servico.Valores.ValorLiquidoNfse, 100 - 1 - 2 - 5);
  EXPECT_EQ(a.Tomador.Endereco.TipoLogradouro, "Rua");

  TExecucao betha(b, "BETHA");
  betha.frm.vNumeroLote = 99;
  ASSERT_TRUE(betha.Montar());
  // A note without lot number of its own keeps the one the cycle took (its RPS number).
  EXPECT_EQ(betha.frm.vNumeroLote, 99);
  EXPECT_EQ(betha.N().OptanteSimplesNacional, vexa::snSim);
  EXPECT_EQ(betha.N().Servico.CodigoCnae, "9602501");  // taker city 5105259
  EXPECT_EQ(betha.N().Tomador.Endereco.Numero, "1");
  EXPECT_EQ(betha.N().Tomador.Endereco.CodigoPais, 0);
  EXPECT_EQ(betha.N().Servico.ItemServico.Items(0)->CodLCServ, "1401");
  betha.frm.vNotaServico = 2;
  ASSERT_TRUE(betha.Montar());
  EXPECT_EQ(betha.frm.vNumeroLote, 44);
  EXPECT_EQ(betha.N().OptanteSimplesNacional, vexa::snNao);
  EXPECT_EQ(betha.N().Servico.CodigoCnae, "");

  TExecucao dsf(b, "ISSDSF");
  dsf.frm.vNotaServico = 2;
  dsf.frm.vNumeroLote = 99;
  ASSERT_TRUE(dsf.Montar());
  vexa::TNFSe& d = dsf.N();
  EXPECT_EQ(dsf.frm.vNumeroLote, 99);
  EXPECT_EQ(d.Servico.CodigoCnae, "960250100");
  EXPECT_EQ(d.Servico.ItemListaServico, "");
  EXPECT_EQ(d.Prestador.IdentificacaoPrestador.InscricaoMunicipal, "1234567");
  EXPECT_EQ(d.SeriePrestacao, "99");
  EXPECT_DOUBLE_EQ(d.DataEmissaoRps, kAgora);
  EXPECT_EQ(d.Servico.Tributacao, vexa::ttTributavelSN);
  EXPECT_DOUBLE_EQ(d.Servico.ItemServico.Items(0)->ValorTotal, 100);
}

namespace {

// Closed order 700 of branch 1 for client 1: three services and one product; item 3 was
// paid by the client's package. Item 1 has a partner with a CNPJ (commission 20 + 10 of
// card split on a total of 120); item 2 only a partner with a CPF.
void ComandaAgili(TBase& b) {
  auto& db = *b.db;
  db.Execute("INSERT INTO COMANDA VALUES (50, 700, 1, 1)");
  db.Execute("INSERT INTO PRODSERV VALUES (1, 'S', 'Corte', NULL)");
  db.Execute("INSERT INTO PRODSERV VALUES (2, 'T', 'Escova', 'longa')");
  db.Execute("INSERT INTO PRODSERV VALUES (3, 'S', 'Manicure', '')");
  db.Execute("INSERT INTO PRODSERV VALUES (4, 'P', 'Xampu', NULL)");
  db.Execute("INSERT INTO COMANDA_ITEM VALUES (50, 1, 1, 120, 1, 120)");
  db.Execute("INSERT INTO COMANDA_ITEM VALUES (50, 2, 2, 80, 1, 80)");
  db.Execute("INSERT INTO COMANDA_ITEM VALUES (50, 3, 3, 30, 1, 30)");
  db.Execute("INSERT INTO COMANDA_ITEM VALUES (50, 4, 4, 15, 1, 15)");
  db.Execute("INSERT INTO PACOTE VALUES (9, 1)");
  db.Execute("INSERT INTO COMANDA_ITEM_PACOTE VALUES (50, 3, 9)");
  db.Execute("INSERT INTO PESSOA VALUES (30, ' Ana Parceira ', NULL, '778')");
  db.Execute("INSERT INTO PESSOA VALUES (31, 'Bia', NULL, '779')");
  db.Execute("INSERT INTO PROFISSIONAL VALUES (1, 30, 'Ana', '11222333000144')");
  db.Execute("INSERT INTO PROFISSIONAL VALUES (2, 31, 'Bia', '12345678901')");
  db.Execute("INSERT INTO COMISSAO_COMANDA_ITEM_PROFISSIONAL VALUES (50, 1, 1)");
  db.Execute("INSERT INTO COMISSAO_COMANDA_ITEM_PROFISSIONAL VALUES (50, 2, 2)");
  db.Execute("INSERT INTO COMISSAO VALUES (50, 1, 1, 20, 10)");
  db.Execute("INSERT INTO COMISSAO VALUES (50, 2, 2, 16, NULL)");
}

}  // namespace

TEST(NotaServico, AgiliPerItemPartnerEmission) {
  TBase b;
  ComandaAgili(b);
  b.Nota(1);
  TExecucao e(b, "AGILI");
  e.frm.vMunicipioIBGE = 5107925;
  e.frm.vTIPO_EMISSAO_NFSE = "P";
  ASSERT_TRUE(e.Montar());
  vexa::TNFSe& n = e.N();
  EXPECT_EQ(e.frm.vCod_comanda_fechado, 700);
  EXPECT_EQ(n.Servico.Discriminacao, "");
  ASSERT_EQ(n.Servico.ItemServico.Count(), 2);
  const auto* i1 = n.Servico.ItemServico.Items(0);
  const auto* i2 = n.Servico.ItemServico.Items(1);
  if (i1->Descricao != "Corte") std::swap(i1, i2);  // the server's order
  EXPECT_EQ(i1->Descricao, "Corte");
  EXPECT_DOUBLE_EQ(i1->ValorUnitario, 120);
  EXPECT_EQ(i1->CodigoCnae, "9602501");
  EXPECT_EQ(i1->DadosProfissionalParceiro.IdentificacaoParceiro.CpfCnpj, "11222333000144");
  EXPECT_EQ(i1->DadosProfissionalParceiro.IdentificacaoParceiro.InscricaoMunicipal, "778");
  EXPECT_EQ(i1->DadosProfissionalParceiro.RazaoSocial, "Ana Parceira");
  EXPECT_DOUBLE_EQ(i1->DadosProfissionalParceiro.PercentualProfissionalParceiro, 25);
  EXPECT_EQ(i2->Descricao, "Escova (longa)");
  EXPECT_EQ(i2->DadosProfissionalParceiro.IdentificacaoParceiro.CpfCnpj, "");
  EXPECT_DOUBLE_EQ(i2->DadosProfissionalParceiro.PercentualProfissionalParceiro, 0);

  // A zero item total shares nothing.
  b.db->Execute("UPDATE COMANDA_ITEM SET VLR_TOTAL = 0 WHERE COD_ITEM = 1");
  ASSERT_TRUE(e.Montar());
  for (int i = 0; i < e.N().Servico.ItemServico.Count(); ++i)
    EXPECT_DOUBLE_EQ(e.N().Servico.ItemServico.Items(i)->DadosProfissionalParceiro.PercentualProfissionalParceiro,
                     0);
}

TEST(NotaServico, AgiliSingleItemAndAmounts) {
  TBase b;
  ComandaAgili(b);
  b.Nota(1, {{"ValorDeducoes", TVexaDbValue::Float(0)},
             {"BaseCalculo", TVexaDbValue::Float(100.005)},
             {"AliquotaServicos", TVexaDbValue::Float(2)},
             {"NumeroTomador", TVexaDbValue::Text(" 12")}});
  b.Nota(2, {{"ISSRetido", TVexaDbValue::Integer(1)}});
  TExecucao e(b, "AGILI");
  e.frm.vMunicipioIBGE = 5107925;
  e.frm.vTIPO_EMISSAO_NFSE = "P";
  ASSERT_TRUE(e.Montar());  // no deductions: one item from the note
  vexa::TNFSe& n = e.N();
  EXPECT_EQ(n.Servico.Discriminacao, "");
  ASSERT_EQ(n.Servico.ItemServico.Count(), 1);
  EXPECT_EQ(n.Servico.ItemServico.Items(0)->Descricao, "Corte de cabelo");
  EXPECT_EQ(n.Servico.ItemServico.Items(0)->CodigoCnae, "9602501");
  EXPECT_DOUBLE_EQ(n.Servico.Valores.BaseCalculo, 100.01);
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorIss, 2.0);
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorIssRetido, 0);  // the column is ignored when not withheld
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorLiquidoNfse, 100 - 1 - 2);
  EXPECT_EQ(n.Servico.CodigoTributacaoMunicipio, "1401");
  EXPECT_EQ(n.Tomador.Endereco.Numero, "0");
  EXPECT_EQ(n.Tomador.Endereco.TipoLogradouro, "RUA");
  EXPECT_EQ(n.NaturezaOperacao, vexa::no51);

  e.frm.vMunicipioIBGE = 5103403;
  e.frm.vNotaServico = 2;
  ASSERT_TRUE(e.Montar());
  EXPECT_EQ(e.N().Servico.Discriminacao, "Corte de cabelo");
  EXPECT_EQ(e.N().Servico.ItemServico.Count(), 1);
  EXPECT_DOUBLE_EQ(e.N().Servico.Valores.ValorIss, 0);
  EXPECT_DOUBLE_EQ(e.N().Servico.Valores.ValorIssRetido, 5);
  EXPECT_DOUBLE_EQ(e.N().Servico.Valores.ValorLiquidoNfse, 100 - 1 - 2 - 5);
}

TEST(NotaServico, PublicaDifferences) {
  TBase b;
  b.Nota(1, {{"NumeroTomador", TVexaDbValue::Text(" 12")}, {"CnpjTomador", TVexaDbValue::Text("123.456.789-09")}});
  b.Nota(2, {{"ISSRetido", TVexaDbValue::Integer(1)}});
  TExecucao e(b, "PUBLICA");
  e.frm.vRegime = "3";
  ASSERT_TRUE(e.Montar());
  vexa::TNFSe& n = e.N();
  EXPECT_EQ(n.verAplic, "VexaNFSeX-1.00");
  EXPECT_EQ(n.NaturezaOperacao, vexa::no101);
  // Not withheld: the row's withheld ISS (5) is ignored, also in the net value.
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorIssRetido, 0);
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorLiquidoNfse, 100 - 1 - 2 - 40);
  EXPECT_EQ(n.Servico.CodigoTributacaoMunicipio, "1401");
  ASSERT_EQ(n.Servico.ItemServico.Count(), 1);
  EXPECT_EQ(n.Servico.ItemServico.Items(0)->CodigoCnae, "9602501");
  EXPECT_EQ(n.Tomador.IdentificacaoTomador.CpfCnpj, "12345678909");  // always the document, unprinted
  EXPECT_EQ(n.Tomador.Endereco.Numero, "0");
  EXPECT_EQ(n.Prestador.RazaoSocial, "Salão");

  // The ME/EPP establishment.
  e.frm.vRegime = "1";
  e.frm.vCnpjEstabelecimentoMEEPP = "12345678000199";
  ASSERT_TRUE(e.Montar());
  EXPECT_EQ(e.N().NaturezaOperacao, vexa::no107);
  EXPECT_EQ(e.N().Servico.Valores.totTrib.indTotTrib, vexa::indSim);
  EXPECT_DOUBLE_EQ(e.N().Servico.Valores.totTrib.pTotTribSN, 2.5);
  EXPECT_EQ(e.N().Servico.CodigoTributacaoMunicipio, "");
  e.frm.vMunicipioIBGE = 4202008;
  ASSERT_TRUE(e.Montar());
  EXPECT_EQ(e.N().NaturezaOperacao, vexa::no1);
}

// ---- The national standard

namespace {

// What the national DPS of an invoice states, element by element, as the national writer
// takes it from the invoice: the same text for every name means the same DPS.
std::string Dps(const vexa::TNFSe& n) {
  std::ostringstream o;
  const auto& t = n.Tomador;
  const auto& e = t.Endereco;
  const auto& v = n.Servico.Valores;
  o << "verAplic=" << n.verAplic << " serie=" << n.IdentificacaoRps.Serie << " nDPS=" << n.IdentificacaoRps.Numero
    << " dhEmi=" << n.DataEmissao << " dCompet=" << n.Competencia << " tpEmit=" << int(n.tpEmit)
    << " cLocEmi=" << n.Prestador.Endereco.CodigoMunicipio << " ufEmit=" << n.Prestador.Endereco.UF << "\n"
    << "prest: doc=" << n.Prestador.IdentificacaoPrestador.CpfCnpj
    << " IM=" << n.Prestador.IdentificacaoPrestador.InscricaoMunicipal << " xNome=" << n.Prestador.RazaoSocial
    << " end=" << n.Prestador.Endereco.Endereco << " opSimpNac=" << int(n.OptanteSN)
    << " regApTribSN=" << int(n.RegimeApuracaoSN) << " regEspTrib=" << int(n.RegimeEspecialTributacao) << "\n"
    << "toma: doc=" << t.IdentificacaoTomador.CpfCnpj << " NIF=" << t.IdentificacaoTomador.Nif
    << " cNaoNIF=" << int(t.IdentificacaoTomador.cNaoNIF) << " IM=" << t.IdentificacaoTomador.InscricaoMunicipal
    << " xNome=" << t.RazaoSocial << " exterior=" << int(t.TomadorExterior) << " xLgr=" << e.Endereco
    << " nro=" << e.Numero << " xCpl=" << e.Complemento << " xBairro=" << e.Bairro << " cMun=" << e.CodigoMunicipio
    << " CEP=" << e.CEP << " pais=" << e.CodigoPais << " fone=" << t.Contato.Telefone << " email=" << t.Contato.Email
    << "\n"
    << "serv: cLocPrestacao=" << n.Servico.CodigoMunicipio << " cPais=" << n.Servico.CodigoPais
    << " cTribNac=" << n.Servico.ItemListaServico << " cTribMun=" << n.Servico.CodigoTributacaoMunicipio
    << " xDescServ=" << n.Servico.Discriminacao << " cNBS=" << n.Servico.CodigoNBS << "\n"
    << "valores: vServ=" << v.ValorServicos << " vReceb=" << v.ValorRecebido
    << " vDescIncond=" << v.DescontoIncondicionado << " vDescCond=" << v.DescontoCondicionado
    << " vDR=" << v.ValorDeducoes << " pDR=" << v.AliquotaDeducoes << " docs=" << v.DocDeducao.Count()
    << " tribISSQN=" << int(v.tribMun.tribISSQN) << " tpRetISSQN=" << int(v.tribMun.tpRetISSQN)
    << " pAliq=" << v.tribMun.pAliq << " CST=" << int(v.tribFed.CST) << " vBCPisCofins=" << v.tribFed.vBCPisCofins
    << " vPis=" << v.tribFed.vPis << " vCofins=" << v.tribFed.vCofins
    << " tpRetPisCofins=" << int(v.tribFed.tpRetPisCofins) << " vRetCP=" << v.tribFed.vRetCP
    << " vRetIRRF=" << v.tribFed.vRetIRRF << " vRetCSLL=" << v.tribFed.vRetCSLL
    << " indTotTrib=" << int(v.totTrib.indTotTrib) << " pTotTribSN=" << v.totTrib.pTotTribSN << "\n";
  return o.str();
}

// A program folder whose quorvane.conf states in [PadraoNacional] the approximate taxes of
// every Simples Nacional status, and APisCofins.
struct TPastaPrograma {
  testsupport::TempDir dir;
  explicit TPastaPrograma(const std::string& APisCofins = "") {
    testsupport::WriteFile(dir / "quorvane.conf", "[PadraoNacional]\nPercentualTributosSN=6,00\n"
                                                  "PercentualTributosFederais=13,45\nPercentualTributosEstaduais=0\n"
                                                  "PercentualTributosMunicipais=2,00\n" + APisCofins);
    std::filesystem::permissions(dir / "quorvane.conf", std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_write);
  }
  std::string Pasta() const { return (dir / "").string(); }
};

// The main window of a national run of AProvedor, in a program folder.
struct TExecucaoNacional : TExecucao {
  TExecucaoNacional(TBase& base, const char* provedor, const TPastaPrograma& APasta) : TExecucao(base, provedor, APasta.Pasta()) {
    frm.vAmbienteNFSE = 2;
    frm.vPrestadorUF = "mt";
  }
};

}  // namespace

// A municipality on the national standard: whatever the name, the DPS states what the
// note, the branch and the installation's settings state, and nothing else: one note
// gives one DPS for every name. No builder's fill-in reaches it (a default CEP, "NAO
// INFORMADO", "S/N", the branch's municipality for the taker's, a country).
TEST(NotaServico, NationalDpsStatesWhatTheNoteStatesTheSameForEveryName) {
  TBase b;
  const TCampos base{{"ItemListaServico", TVexaDbValue::Text(" 060101 ")},
                     {"SerieRPS", TVexaDbValue::Text("7")},
                     {"NumeroRPS", TVexaDbValue::Integer(45)},
                     {"RegimeEspecialTributacao", TVexaDbValue::Integer(0)},
                     {"ValorISSRetido", TVexaDbValue::Float(0)},
                     {"CodigoTributacaoMunicipio", TVexaDbValue::Text("123")},
                     {"ValorDeducoes", TVexaDbValue::Float(0)},
                     {"ValorPIS", TVexaDbValue::Float(0)},
                     {"ValorCOFINS", TVexaDbValue::Float(0)},
                     {"TelefoneTomador", TVexaDbValue::Text("(65) 9999-0000")}};
  const TCampos semEndereco{{"EnderecoTomador", TVexaDbValue::Null()},     {"NumeroTomador", TVexaDbValue::Text("")},
                            {"ComplementoTomador", TVexaDbValue::Null()},  {"BairroTomador", TVexaDbValue::Text(" ")},
                            {"CodigoMunicipioTomador", TVexaDbValue::Null()}, {"CepTomador", TVexaDbValue::Null()}};
  struct TCaso {
    const char* nome;
    TCampos campos;
    const char* pisCofins;  // [PadraoNacional] of quorvane.conf
    // What the DPS states: each text must be in the dump (one line of it, or a part).
    std::vector<std::string> estados;
  };
  std::vector<TCaso> casos = {
      {"CPF, no address", semEndereco, "",
       {"toma: doc=12345678909 NIF= cNaoNIF=0 IM=99 xNome=Maria exterior=1 xLgr= nro= xCpl= xBairro= cMun= CEP= pais=0 "
        "fone=6599990000 email=m@x.br",
        "regEspTrib=0"}},
      {"full address", {}, "",
       {"xLgr=Rua A nro=12 xCpl=Casa xBairro=Centro cMun=5103403 CEP=78005000 pais=0",
        "cLocEmi=5103403 ufEmit=MT", "cLocPrestacao=5103403 cPais=0 cTribNac=060101 cTribMun=123"}},
      {"CNPJ", {{"CnpjTomador", TVexaDbValue::Text("12.345.678/0001-95")}}, "", {"toma: doc=12345678000195 "}},
      {"no document", {{"CnpjTomador", TVexaDbValue::Null()}}, "", {"toma: doc= NIF= cNaoNIF=0 IM=99 xNome=Maria"}},
      {"federal withholdings",
       {{"ValorIR", TVexaDbValue::Float(1.5)},
        {"ValorINSS", TVexaDbValue::Float(11)},
        {"ValorCSLL", TVexaDbValue::Float(1)},
        {"ValorPIS", TVexaDbValue::Float(0.65)},
        {"ValorCOFINS", TVexaDbValue::Float(3)},
        {"BaseCalculo", TVexaDbValue::Float(90)}},
       "CSTPisCofins=01\nBasePisCofins=BaseCalculo\n",
       {"CST=1 vBCPisCofins=90 vPis=0.65 vCofins=3 tpRetPisCofins=4 vRetCP=11 vRetIRRF=1.5 vRetCSLL=1"}},
      {"withheld ISS, deductions, discounts",
       {{"ISSRetido", TVexaDbValue::Integer(1)},
        {"ValorISSRetido", TVexaDbValue::Float(2.13)},
        {"ValorDeducoes", TVexaDbValue::Float(10)},
        {"ValorDescontoIncondicionado", TVexaDbValue::Float(5)},
        {"ValorDescontoCondicionado", TVexaDbValue::Float(2)}},
       "",
       {"vServ=100 vReceb=0 vDescIncond=5 vDescCond=2 vDR=10 pDR=0 docs=0 tribISSQN=0 tpRetISSQN=1 pAliq=2.5"}},
  };
  // The ABRASF special regimes: those with a national code take it; MEI and ME/EPP are the
  // Simples Nacional, which opSimpNac states from the branch.
  const struct {
    int abrasf;
    vexa::TnfseRegimeEspecialTributacao nacional;
  } regimes[] = {{1, vexa::retMicroempresaMunicipal}, {2, vexa::retEstimativa}, {3, vexa::retSociedadeProfissionais},
                 {4, vexa::retCooperativa},           {5, vexa::retNenhum},     {6, vexa::retNenhum}};
  for (const auto& r : regimes)
    casos.push_back({"special regime", {{"RegimeEspecialTributacao", TVexaDbValue::Integer(r.abrasf)}}, "",
                     {"regEspTrib=" + std::to_string(int(r.nacional)) + "\n"}});
  int codigo = 0;
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TCampos campos = base;
    for (const auto& [k, v] : caso.campos) campos[k] = v;
    b.Nota(++codigo, campos);
    const TPastaPrograma pasta(caso.pisCofins);
    std::string primeira;
    for (const char* nome : kNomesComConstrutor) {
      SCOPED_TRACE(nome);
      TExecucaoNacional e(b, nome, pasta);
      e.frm.vNotaServico = codigo;
      e.ambiente = vexa::taProducao;
      ASSERT_TRUE(e.MontarNacional());
      EXPECT_EQ(e.ambiente, vexa::taHomologacao) << "the branch's environment";
      const std::string dps = Dps(e.N());
      for (const std::string& estado : caso.estados) EXPECT_NE(dps.find(estado), std::string::npos) << dps;
      // Nothing of a builder: no fixed text, default CEP, ten-character number or items.
      for (const char* nunca : {"NAO INFORMADO", "NÃO INFORMADO", "CEP=78000", "s/n", "S/N", "SERVIÇO REALIZADO", "        12"})
        EXPECT_EQ(dps.find(nunca), std::string::npos) << nunca << "\n" << dps;
      EXPECT_EQ(e.N().Servico.ItemServico.Count(), 0);
      if (primeira.empty())
        primeira = dps;
      else
        EXPECT_EQ(dps, primeira) << "the same DPS for every name";
    }
  }

  // The common statements, once: the program, the note's series and number, the branch's
  // Simples Nacional and the provider's registration.
  const TPastaPrograma semConfiguracao;
  TExecucaoNacional e(b, "IPM", semConfiguracao);
  e.frm.vNotaServico = 2;
  for (const auto& [regime, optante] : {std::pair{"1", vexa::osnOptanteMEEPP}, std::pair{"2", vexa::osnOptanteMEEPP},
                                        std::pair{"3", vexa::osnNaoOptante}, std::pair{"4", vexa::osnOptanteMEI}}) {
    e.frm.vRegime = regime;
    ASSERT_TRUE(e.MontarNacional());
    EXPECT_EQ(e.N().OptanteSN, optante) << regime;
  }
  const vexa::TNFSe& n = e.N();
  EXPECT_EQ(n.verAplic, VersaoAplicativoNacional());
  EXPECT_EQ(n.IdentificacaoRps.Numero, "45");
  EXPECT_EQ(n.IdentificacaoRps.Serie, "7");
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.CpfCnpj, "12345678000199");
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.InscricaoMunicipal, "12.345-6/7");
  EXPECT_EQ(n.Prestador.RazaoSocial, "");
  EXPECT_EQ(n.Servico.Discriminacao, "Corte de cabelo");
  EXPECT_NE(VersaoAplicativoNacional().find("Quorvane"), std::string::npos);
  EXPECT_LE(VersaoAplicativoNacional().size(), 20u);
  // The net value the service computes from the DPS is the note's.
  TBase b2;
  b2.Nota(1, {{"ItemListaServico", TVexaDbValue::Text("060101")}, {"SerieRPS", TVexaDbValue::Text("1")},
              {"TelefoneTomador", TVexaDbValue::Text("6599990000")},
              {"ValorServicos", TVexaDbValue::Float(135)}, {"ValorDeducoes", TVexaDbValue::Float(0)},
              {"ValorIR", TVexaDbValue::Float(10)}, {"ValorINSS", TVexaDbValue::Float(20)},
              {"ValorCSLL", TVexaDbValue::Float(4)}, {"ValorPIS", TVexaDbValue::Float(6)},
              {"ValorCOFINS", TVexaDbValue::Float(14)}, {"ISSRetido", TVexaDbValue::Integer(2)},
              {"ValorISSRetido", TVexaDbValue::Float(0)}});
  const TPastaPrograma comPisCofins("CSTPisCofins=01\nBasePisCofins=ValorServicos\n");
  TExecucaoNacional l(b2, "ISS.NET", comPisCofins);
  ASSERT_TRUE(l.MontarNacional());
  EXPECT_DOUBLE_EQ(l.N().Servico.Valores.ValorLiquidoNfse, 81);
  EXPECT_DOUBLE_EQ(l.N().Servico.Valores.tribFed.vBCPisCofins, 135);
}

// What the DPS cannot carry as the note states it stops the note before any invoice is
// built, naming the note's column, the branch's field or the setting.
TEST(NotaServico, NationalDpsRefusesWhatItCannotCarryNamingWhereItIsStated) {
  TBase b;
  const TCampos base{{"ItemListaServico", TVexaDbValue::Text("060101")}, {"SerieRPS", TVexaDbValue::Text("1")},
                     {"ValorPIS", TVexaDbValue::Float(0)}, {"ValorCOFINS", TVexaDbValue::Float(0)},
                     {"RegimeEspecialTributacao", TVexaDbValue::Integer(0)}, {"ValorISSRetido", TVexaDbValue::Float(0)},
                     {"TelefoneTomador", TVexaDbValue::Text("6599990000")}};
  const struct {
    const char* nome;
    TCampos campos;
    const char* regime;
    int ambiente;
    const char* pisCofins;
    std::vector<std::string> citados;
  } casos[] = {
      {"national code", {{"ItemListaServico", TVexaDbValue::Text("0601")}}, "1", 2, "",
       {"NOTA_SERVICO.ItemListaServico tem \"0601\""}},
      {"series", {{"SerieRPS", TVexaDbValue::Text("A1")}}, "1", 2, "", {"NOTA_SERVICO.SerieRPS tem \"A1\""}},
      {"number", {{"NumeroRPS", TVexaDbValue::Integer(1234567890123456)}}, "1", 2, "",
       {"NOTA_SERVICO.NumeroRPS tem 1234567890123456"}},
      {"branch's regime", {}, "", 2, "", {"FILIAL.CODIGO_REGIME_TRIBUTARIO da filial 1 tem \"\""}},
      {"branch's environment", {}, "1", 0, "", {"FILIAL.AMBIENTE_NFSE da filial 1 tem 0"}},
      {"special regime", {{"RegimeEspecialTributacao", TVexaDbValue::Integer(7)}}, "1", 2, "",
       {"NOTA_SERVICO.RegimeEspecialTributacao tem 7"}},
      {"partial address",
       {{"NumeroTomador", TVexaDbValue::Null()}, {"CepTomador", TVexaDbValue::Text("")}, {"BairroTomador", TVexaDbValue::Null()}},
       "1", 2, "",
       {"faltam NOTA_SERVICO.NumeroTomador, NOTA_SERVICO.BairroTomador e NOTA_SERVICO.CepTomador"}},
      {"address without municipality", {{"CodigoMunicipioTomador", TVexaDbValue::Null()}}, "1", 2, "",
       {"falta NOTA_SERVICO.CodigoMunicipioTomador (LOCALIDADE.COD_IBGE_CIDADE)"}},
      {"taker abroad", {{"UfTomador", TVexaDbValue::Text("EX")}}, "1", 2, "", {"NOTA_SERVICO.UfTomador \"EX\""}},
      {"CEP", {{"CepTomador", TVexaDbValue::Text("7800")}}, "1", 2, "", {"NOTA_SERVICO.CepTomador tem \"7800\""}},
      {"telephone", {{"TelefoneTomador", TVexaDbValue::Text("123")}}, "1", 2, "",
       {"NOTA_SERVICO.TelefoneTomador tem \"123\""}},
      {"taker without name", {{"RazaoSocialTomador", TVexaDbValue::Null()}}, "1", 2, "",
       {"NOTA_SERVICO.RazaoSocialTomador"}},
      {"place of service", {{"MunicipioPrestacaoServico", TVexaDbValue::Null()}}, "1", 2, "",
       {"NOTA_SERVICO.MunicipioPrestacaoServico"}},
      {"other withholdings", {{"OutrasRetencoes", TVexaDbValue::Float(3)}}, "1", 2, "",
       {"NOTA_SERVICO.OutrasRetencoes tem 3,00"}},
      {"withheld ISS without rate",
       {{"ISSRetido", TVexaDbValue::Integer(1)}, {"AliquotaServicos", TVexaDbValue::Float(0)}}, "1", 2, "",
       {"NOTA_SERVICO.AliquotaServicos"}},
      {"PIS and COFINS without the setting", {{"ValorPIS", TVexaDbValue::Float(1)}, {"ValorCOFINS", TVexaDbValue::Float(2)}},
       "1", 2, "",
       {"NOTA_SERVICO.ValorPIS 1,00", "NOTA_SERVICO.ValorCOFINS 2,00", "CSTPisCofins", "BasePisCofins",
        "[PadraoNacional]"}},
      {"a CST that is none", {{"ValorCOFINS", TVexaDbValue::Float(2)}}, "1", 2, "CSTPisCofins=1\nBasePisCofins=ValorServicos\n",
       {"CSTPisCofins", "tem \"1\""}},
      {"a base that is no column", {{"ValorPIS", TVexaDbValue::Float(2)}}, "1", 2, "CSTPisCofins=01\nBasePisCofins=Valor\n",
       {"BasePisCofins", "tem \"Valor\""}},
  };
  int codigo = 0;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TCampos campos = base;
    for (const auto& [k, v] : caso.campos) campos[k] = v;
    b.Nota(++codigo, campos);
    const TPastaPrograma pasta(caso.pisCofins);
    for (const char* nome : {"COPLAN", "IPM", "ISSRio"}) {
      TExecucaoNacional e(b, nome, pasta);
      e.frm.vNotaServico = codigo;
      e.frm.vRegime = caso.regime;
      e.frm.vAmbienteNFSE = caso.ambiente;
      try {
        e.MontarNacional();
        ADD_FAILURE() << nome << ": built\n" << Dps(e.N());
      } catch (const vexa::EVexaException& x) {
        const std::string texto = x.what();
        for (const std::string& citado : caso.citados) EXPECT_NE(texto.find(citado), std::string::npos) << texto;
        EXPECT_NE(texto.find("A nota " + std::to_string(codigo) + " não pode ir pelo padrão nacional"),
                  std::string::npos)
            << texto;
      }
      EXPECT_FALSE(e.nfse) << "no invoice is built";
    }
  }
}

// An error of the component about the DPS says where the installer finds what it names.
TEST(NotaServico, NationalDpsErrorsNameTheNotesColumns) {
  const struct {
    const char* mensagem;
    bool profissional;
    const char* dito;
  } casos[] = {
      {"infDPS/toma/end/endNac/CEP: vazio", false, "infDPS/toma/end/endNac/CEP: vazio [na nota: NOTA_SERVICO.CepTomador]"},
      {"Element '{http://www.sped.fazenda.gov.br/nfse}xLgr': [facet 'maxLength'] too long", true,
       "[na nota: NOTA_SERVICO_PROFISSIONAL.EnderecoTomador]"},
      {"infDPS/prest/IM: x; infDPS/toma/IM: y", false,
       "[na nota: NOTA_SERVICO.InscricaoMunicipalPrestador, NOTA_SERVICO.InscricaoMunicipalTomador]"},
      {"Element '{ns}IM': bad", false, "[na nota: NOTA_SERVICO.InscricaoMunicipalTomador, NOTA_SERVICO.InscricaoMunicipalPrestador]"},
      {"Element '{ns}opSimpNac': bad", false, "[na nota: FILIAL.CODIGO_REGIME_TRIBUTARIO]"},
      {"Element '{ns}CST': bad", false, "[na nota: CSTPisCofins em [PadraoNacional] do quorvane.conf]"},
  };
  for (const auto& c : casos) EXPECT_NE(ComColunaDaNotaNacional(c.mensagem, c.profissional).find(c.dito), std::string::npos) << ComColunaDaNotaNacional(c.mensagem, c.profissional);
  // A message that names no element of the DPS (a CNPJ/CPF in words) is as it was.
  for (const char* nada : {"Falha de conexão", "o tomador informado (CNPJ/CPF) não tem nome", "data 01/02/2026"})
    EXPECT_EQ(ComColunaDaNotaNacional(nada, false), nada);
}

TEST(NotaServico, IpmInvoice) {
  TBase b;
  b.Nota(1, {{"CnpjTomador", TVexaDbValue::Text("12345678000195")}, {"ISSRetido", TVexaDbValue::Integer(1)}});
  TExecucao e(b, "IPM");
  ASSERT_TRUE(e.Montar());
  vexa::TNFSe& n = e.N();
  EXPECT_EQ(n.IdentificacaoRps.Serie, "85");
  EXPECT_EQ(n.SeriePrestacao, "1");
  EXPECT_EQ(n.Tomador.IdentificacaoTomador.CpfCnpj, "");
  EXPECT_EQ(n.Tomador.IdentificacaoTomador.Tipo, vexa::tpPF);
  EXPECT_EQ(n.Tomador.Endereco.Bairro, "Centro");
  EXPECT_EQ(n.Tomador.Endereco.TipoBairro, "Centro");
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.InscricaoMunicipal, "1234567");
  EXPECT_EQ(n.Prestador.cUF, 42);
  EXPECT_EQ(n.Servico.UFPrestacao, "SC");
  EXPECT_EQ(n.Servico.ItemListaServico, "");
  EXPECT_EQ(n.Servico.Valores.RetidoPis, vexa::snNao);
  ASSERT_EQ(n.Servico.ItemServico.Count(), 1);
  const auto* i = n.Servico.ItemServico.Items(0);
  EXPECT_DOUBLE_EQ(i->BaseCalculo, 60);
  EXPECT_DOUBLE_EQ(i->ValorISS, 1.5);
  EXPECT_EQ(i->TipoUnidade, vexa::tuQtde);
  EXPECT_EQ(i->ItemListaServico, "1401");
  EXPECT_EQ(i->CodMunPrestacao, "5103403");
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorIss, 1.5);  // fixed deductions: also when withheld
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorLiquidoNfse, 100 - 1 - 2 - 5);
  EXPECT_EQ(n.Servico.ResponsavelRetencao, vexa::rtPrestador);
  EXPECT_EQ(n.Tomador.Endereco.Numero, "        12");
}

// The description is sent with at most 1000 characters; a longer one is cut and the
// step log names the field. A column holding NUL is refused with the field's name.
TEST(NotaServico, LongDescriptionIsCutWithAnAlertAndNulIsRefused) {
  // 1,200 characters, accents counted as one each, blanks around them.
  std::string longa = "  ";
  for (int i = 0; i < 120; ++i) longa += "Escovação ";
  longa += "   ";
  struct {
    const char* provedor;
    std::string discriminacao;
    bool cortada;
  } casos[] = {
      {"ISS.NET", longa, true},
      {"IPM", longa, true},
      // Blanks beyond the limit are not a loss.
      {"COPLAN", "  " + std::string(998, 'x') + std::string(500, ' '), false},
      {"RLZ", std::string(1000, 'y'), false},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.provedor);
    TBase b;
    b.Nota(1, {{"Discriminacao", TVexaDbValue::Text(caso.discriminacao)}});
    TExecucao e(b, caso.provedor);
    ASSERT_TRUE(e.Montar());
    const std::string& d = e.N().Servico.Discriminacao;
    const std::u32string cp = vexa::Utf8ToCodePoints(d);
    EXPECT_LE(cp.size(), 1000u);
    EXPECT_EQ(d.find_first_of(' '), caso.cortada ? 11u : std::string::npos) << d.substr(0, 20);
    const std::string log = e.janela.LogText();
    if (caso.cortada) {
      EXPECT_EQ(cp.size(), 998u);  // the first 1000 characters, the blanks around them trimmed
      EXPECT_EQ(d.rfind("Escovação", 0), 0u);
      EXPECT_NE(log.find("ATENÇÃO: o campo Discriminacao da nota 1 tem 1199 caracteres; só os primeiros 1000 vão "
                         "na NFS-e, o restante foi cortado."),
                std::string::npos)
          << log;
    } else {
      EXPECT_EQ(log.find("Discriminacao"), std::string::npos) << log;
    }
  }

  for (const char* campo : {"Discriminacao", "RazaoSocialTomador"}) {
    TBase b;
    b.Nota(1, {{campo, TVexaDbValue::Text(std::string("Corte\0 e escova", 15))}});
    TExecucao e(b);
    try {
      e.Montar();
      ADD_FAILURE() << campo << ": a value holding NUL was accepted";
    } catch (const vexa::EVexaException& x) {
      EXPECT_EQ(std::string(x.what()), std::string("O campo ") + campo +
                                           " contém o caractere NUL (código 0), que não pode ser enviado: "
                                           "corrija o cadastro.");
    }
  }
}

// A note no invoice may carry is refused before the invoice exists, whatever the
// provider name, with a message naming the field and the note.
TEST(NotaServico, NoteThatNoInvoiceMayCarryIsRefusedBeforeTheInvoiceExists) {
  const struct {
    const char* campo;
    TVexaDbValue valor;
    std::string mensagem;
  } casos[] = {
      {"ValorServicos", TVexaDbValue::Null(),
       "A coluna NOTA_SERVICO.ValorServicos da nota 5 está vazia (NULL): a nota precisa do valor dos serviços."},
      {"ValorServicos", TVexaDbValue::Float(-150), Da("ValorServicos") + "é negativo: -150,00"},
      {"ValorServicos", TVexaDbValue::Text("cem"), NaoNumero("NOTA_SERVICO.ValorServicos", "nota 5", "cem")},
      {"ValorDeducoes", TVexaDbValue::Float(-0.01), Da("ValorDeducoes") + "é negativo: -0,01"},
      {"AliquotaServicos", TVexaDbValue::Float(-2), Da("AliquotaServicos") + "é negativo: -2,00"},
      {"ValorDescontoIncondicionado", TVexaDbValue::Float(-1),
       Da("ValorDescontoIncondicionado") + "é negativo: -1,00"},
      // Deductions or an unconditional discount above the services' value (100).
      {"ValorDeducoes", TVexaDbValue::Float(150),
       Da("ValorDeducoes") + "é maior que o valor dos serviços: 150,00 (NOTA_SERVICO.ValorServicos: 100,00)"},
      {"ValorDescontoIncondicionado", TVexaDbValue::Float(100.01),
       Da("ValorDescontoIncondicionado") +
           "é maior que o valor dos serviços: 100,01 (NOTA_SERVICO.ValorServicos: 100,00)"},
      {"CnpjTomador", TVexaDbValue::Text("123"),
       "CPF/CNPJ do tomador inválido: 123 (nota 5). CPF deve ter 11 dígitos. (Apenas números)"},
      {"CnpjTomador", TVexaDbValue::Text("123456789012"),
       "CPF/CNPJ do tomador inválido: 123456789012 (nota 5). CNPJ deve ter 14 dígitos. (Apenas números)"},
      {"CnpjTomador", TVexaDbValue::Text("123.456.789-01"),
       "CPF/CNPJ do tomador inválido: 123.456.789-01 (nota 5). CPF inválido."},
      {"CnpjTomador", TVexaDbValue::Text("12345678000199"),
       "CPF/CNPJ do tomador inválido: 12345678000199 (nota 5). CNPJ inválido."},
      {"CnpjTomador", TVexaDbValue::Text("111.111.111-11"),
       "CPF/CNPJ do tomador inválido: 111.111.111-11 (nota 5). CPF inválido !"},
  };
  for (const char* provedor : kNomesComConstrutor) {
    for (const auto& c : casos) {
      SCOPED_TRACE(std::string(provedor) + " " + c.campo + " " + c.mensagem);
      TBase b;
      b.Nota(5, {{c.campo, c.valor}});
      TExecucao e(b, provedor);
      e.frm.vNotaServico = 5;
      try {
        e.Montar();
        ADD_FAILURE() << "accepted";
      } catch (const vexa::EVexaException& x) {
        EXPECT_EQ(std::string(x.what()), c.mensagem);
      }
      EXPECT_FALSE(e.nfse) << "an invoice was built";
    }
  }
}

// Amounts are compared as the invoice writes them, in cents: what lies below the cent
// (float noise such as 0.1 + 0.2 against 0.3, or the fourth decimal a column keeps) never
// makes the deductions or the discount more than the services' value, nor an amount
// negative; the note is built with what it states.
TEST(NotaServico, AmountsAreComparedAsTheInvoiceWritesThem) {
  const TCampos zeros{{"ValorDeducoes", TVexaDbValue::Float(0)},  {"ValorPIS", TVexaDbValue::Float(0)},
                      {"ValorCOFINS", TVexaDbValue::Float(0)},    {"ValorISSRetido", TVexaDbValue::Float(0)},
                      {"ValorDescontoIncondicionado", TVexaDbValue::Float(0)}};
  const struct {
    const char* nome;
    TCampos campos;
  } casos[] = {
      {"a discount summed in floating point equal to the value",
       {{"ValorServicos", TVexaDbValue::Float(0.3)}, {"ValorDescontoIncondicionado", TVexaDbValue::Float(0.1 + 0.2)}}},
      {"deductions a fraction of a cent above the value",
       {{"ValorServicos", TVexaDbValue::Float(100)}, {"ValorDeducoes", TVexaDbValue::Float(100.004)}}},
      {"a discount a fraction of a cent above the value",
       {{"ValorServicos", TVexaDbValue::Float(100)}, {"ValorDescontoIncondicionado", TVexaDbValue::Float(100.004)}}},
      {"deductions a fraction of a cent below zero", {{"ValorDeducoes", TVexaDbValue::Float(-0.004)}}},
  };
  for (const char* provedor : kNomesComConstrutor) {
    for (const auto& c : casos) {
      SCOPED_TRACE(std::string(provedor) + ": " + c.nome);
      TCampos campos = zeros;
      for (const auto& [coluna, valor] : c.campos) campos[coluna] = valor;
      TBase b;
      b.Nota(5, campos);
      TExecucao e(b, provedor);
      e.frm.vNotaServico = 5;
      try {
        EXPECT_TRUE(e.Montar());
      } catch (const vexa::EVexaException& x) {
        ADD_FAILURE() << "refused: " << x.what();
      }
    }
  }
}

// An amount that no field of the provider name's layouts holds (not a finite number,
// or wider than the field once written with its decimals) stops the note before the
// invoice exists, naming the field and the note; the largest value that fits is built.
// Amounts have 15 digits with 2 decimals, IPM's services' value too (its unit value
// keeps the decimals its whole part leaves room for); the rate has the narrowest field
// the name's layouts give it.
TEST(NotaServico, AmountsThatNoFieldHoldsAreRefusedBeforeTheInvoiceExists) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::string valor = "não cabe no campo da NFS-e (máximo 9.999.999.999.999,99): ";
  const struct {
    const char* provedor;
    const char* aliquotaMaxima;  // the largest rate that fits, then the smallest that does not
    const char* aliquotaAcima;
    const char* maximoAliquota;  // as the message gives it
  } nomes[] = {
      {"ISS.NET", "9.9999", "10", "9,9999"},    {"RLZ", "9.9999", "10", "9,9999"},
      {"ISSRio", "9.9999", "10", "9,9999"},     {"SAATRI", "9.9999", "10", "9,9999"},
      {"COPLAN", "99.99", "100", "99,99"},       {"FIORILLI", "9.9999", "10", "9,9999"},
      {"WEBISS", "9.9999", "10", "9,9999"},     {"AssessorPublico", "999.99", "1000", "999,99"},
      {"BETHA", "9.9999", "10", "9,9999"},      {"ISSDSF", "99.9999", "100", "99,9999"},
      {"AGILI", "999.99", "1000", "999,99"},    {"PUBLICA", "9.99", "10", "9,99"},
      {"IPM", "99.99", "100", "99,99"},
  };
  for (const auto& nome : nomes) {
    struct TCaso {
      const char* coluna;
      TVexaDbValue valor;
      std::string mensagem;  // empty: built
    };
    std::vector<TCaso> casos = {
        {"ValorServicos", TVexaDbValue::Float(inf), NaoNumero("NOTA_SERVICO.ValorServicos", "nota 5", "inf")},
        {"ValorServicos", TVexaDbValue::Text("NaN"), NaoNumero("NOTA_SERVICO.ValorServicos", "nota 5", "NaN")},
        {"ValorServicos", TVexaDbValue::Float(1e20), Da("ValorServicos") + valor + "1e+20"},
        {"ValorServicos", TVexaDbValue::Float(1e308), Da("ValorServicos") + valor + "1e+308"},
        {"ValorServicos", TVexaDbValue::Float(100000), ""},
        {"ValorServicos", TVexaDbValue::Float(9999999999999.99), ""},
        {"ValorServicos", TVexaDbValue::Float(10000000000000), Da("ValorServicos") + valor + "10000000000000"},
        {"ValorDeducoes", TVexaDbValue::Float(-inf), NaoNumero("NOTA_SERVICO.ValorDeducoes", "nota 5", "-inf")},
        {"ValorDeducoes", TVexaDbValue::Text("nan"), NaoNumero("NOTA_SERVICO.ValorDeducoes", "nota 5", "nan")},
        {"ValorDeducoes", TVexaDbValue::Text("1e20"), Da("ValorDeducoes") + valor + "1e+20"},
        {"ValorDeducoes", TVexaDbValue::Float(9999999999999.99), ""},
        {"ValorDeducoes", TVexaDbValue::Float(10000000000000), Da("ValorDeducoes") + valor + "10000000000000"},
        {"AliquotaServicos", TVexaDbValue::Float(inf), NaoNumero("NOTA_SERVICO.AliquotaServicos", "nota 5", "inf")},
        {"AliquotaServicos", TVexaDbValue::Text("NaN"), NaoNumero("NOTA_SERVICO.AliquotaServicos", "nota 5", "NaN")},
        {"AliquotaServicos", TVexaDbValue::Float(1e20), Da("AliquotaServicos") + valor + "1e+20"},
        {"AliquotaServicos", TVexaDbValue::Float(std::stod(nome.aliquotaMaxima)), ""},
        {"AliquotaServicos", TVexaDbValue::Float(std::stod(nome.aliquotaAcima)),
         Da("AliquotaServicos") + "não cabe no campo da NFS-e (máximo " + nome.maximoAliquota +
             "): " + nome.aliquotaAcima},
    };
    // Every other amount the note query reads has the amounts' field whatever the name.
    const TCaso outros[] = {
        {"ValorPIS", TVexaDbValue::Float(1e20), Da("ValorPIS") + valor + "1e+20"},
        {"ValorCOFINS", TVexaDbValue::Float(inf), NaoNumero("NOTA_SERVICO.ValorCOFINS", "nota 5", "inf")},
        {"ValorINSS", TVexaDbValue::Float(1e16), Da("ValorINSS") + valor + "1e+16"},
        {"ValorIR", TVexaDbValue::Float(1e20), Da("ValorIR") + valor + "1e+20"},
        {"ValorCSLL", TVexaDbValue::Float(1e20), Da("ValorCSLL") + valor + "1e+20"},
        {"OutrasRetencoes", TVexaDbValue::Float(1e20), Da("OutrasRetencoes") + valor + "1e+20"},
        {"BaseCalculo", TVexaDbValue::Float(1e20), Da("BaseCalculo") + valor + "1e+20"},
        {"ValorISS", TVexaDbValue::Float(1e20), Da("ValorISS") + valor + "1e+20"},
        {"ValorISSRetido", TVexaDbValue::Float(1e20), Da("ValorISSRetido") + valor + "1e+20"},
        {"ValorDescontoIncondicionado", TVexaDbValue::Float(1e20),
         Da("ValorDescontoIncondicionado") + valor + "1e+20"},
        {"ValorDescontoCondicionado", TVexaDbValue::Float(1e20), Da("ValorDescontoCondicionado") + valor + "1e+20"},
        {"ValorLiquidoNFSe", TVexaDbValue::Float(1e20), Da("ValorLiquidoNFSe") + valor + "1e+20"},
        {"ValorLiquidoNFSe", TVexaDbValue::Float(-1e20), Da("ValorLiquidoNFSe") + valor + "-1e+20"},
        // The net value may be below zero.
        {"ValorLiquidoNFSe", TVexaDbValue::Float(-5), ""},
    };
    if (&nome == &nomes[0]) casos.insert(casos.end(), std::begin(outros), std::end(outros));
    TBase b;
    for (const auto& c : casos) {
      SCOPED_TRACE(std::string(nome.provedor) + " " + c.coluna + " " + c.valor.AsString());
      b.db->Execute("DELETE FROM NOTA_SERVICO");
      TCampos campos{{c.coluna, c.valor}};
      // The deductions come off the services' value: as large as they are, for the largest
      // (without retentions, the net value is then zero).
      if (std::string(c.coluna) == "ValorDeducoes" && c.mensagem.empty()) {
        campos["ValorServicos"] = c.valor;
        for (const char* retencao : {"ValorPIS", "ValorCOFINS", "ValorISSRetido"}) campos[retencao] = TVexaDbValue::Float(0);
      }
      b.Nota(5, campos);
      TExecucao e(b, nome.provedor);
      e.frm.vNotaServico = 5;
      if (c.mensagem.empty()) {
        ASSERT_TRUE(e.Montar());
        const vexa::TValores& v = e.N().Servico.Valores;
        const std::string coluna = c.coluna;
        if (coluna == "ValorServicos") {
          EXPECT_EQ(v.ValorServicos, c.valor.AsFloat());
        } else if (coluna == "AliquotaServicos") {
          EXPECT_EQ(v.Aliquota, c.valor.AsFloat());
        }
        continue;
      }
      EXPECT_EQ(testsupport::MessageOf<vexa::EVexaException>([&] { e.Montar(); }), c.mensagem);
      EXPECT_FALSE(e.nfse) << "an invoice was built";
    }
  }
}

// AGILI's per-item partner emission reads the service order's items and the partners'
// commissions: an item amount that no field holds stops the note before the invoice exists.
TEST(NotaServico, AgiliPartnerItemAmountsThatNoFieldHolds) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::string valor = "não cabe no campo da NFS-e (máximo 9.999.999.999.999,99): ";
  const struct {
    const char* sql;
    TVexaDbValue valor;
    std::string mensagem;  // empty: built
  } casos[] = {
      {"UPDATE COMANDA_ITEM SET VLR_TOTAL = ? WHERE COD_ITEM = 1", TVexaDbValue::Float(1e20),
       "O valor da coluna COMANDA_ITEM.VLR_TOTAL do item 1 da nota 1 " + valor + "1e+20"},
      {"UPDATE COMANDA_ITEM SET VLR_TOTAL = ? WHERE COD_ITEM = 2", TVexaDbValue::Float(inf),
       NaoNumero("COMANDA_ITEM.VLR_TOTAL", "item 2, nota 1", "inf")},
      {"UPDATE COMANDA_ITEM SET VLR_TOTAL = ? WHERE COD_ITEM = 1", TVexaDbValue::Float(9999999999999.99), ""},
      {"UPDATE COMISSAO SET VLR_TOTAL_COMISSAO = ?, VLR_TOTAL_CARTAO_SPLIT = 0 WHERE COD_PROFISSIONAL = 1",
       TVexaDbValue::Float(1e20), "O valor da coluna " + kComissao + " do item 1 da nota 1 " + valor + "1e+20"},
      {"UPDATE COMISSAO SET VLR_TOTAL_COMISSAO = ? WHERE COD_PROFISSIONAL = 1", TVexaDbValue::Float(inf),
       NaoNumero(kComissao, "item 1, nota 1", "inf")},
      // A share of 2500 % (5 digits with 2 decimals at most): found once computed.
      {"UPDATE COMISSAO SET VLR_TOTAL_COMISSAO = ?, VLR_TOTAL_CARTAO_SPLIT = 0 WHERE COD_PROFISSIONAL = 1",
       TVexaDbValue::Float(3000),
       "Percentual do parceiro do item 1 da nota 1 não cabe no campo da NFS-e (máximo 999,99): 2500"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.sql) + " " + c.valor.AsString());
    TBase b;
    ComandaAgili(b);
    b.Nota(1);
    b.db->Execute(c.sql, {c.valor});
    TExecucao e(b, "AGILI");
    e.frm.vMunicipioIBGE = 5107925;
    e.frm.vTIPO_EMISSAO_NFSE = "P";
    if (c.mensagem.empty()) {
      ASSERT_TRUE(e.Montar());
      EXPECT_EQ(e.N().Servico.ItemServico.Count(), 2);
      continue;
    }
    EXPECT_EQ(testsupport::MessageOf<vexa::EVexaException>([&] { e.Montar(); }), c.mensagem);
  }
}

// An amount the builder computes from amounts that each fit (the net value of a note
// whose retentions are each the largest amount) stops the note when it does not fit.
TEST(NotaServico, ComputedAmountsThatNoFieldHoldsStopTheNote) {
  TBase b;
  TCampos campos;
  for (const char* c : {"ValorPIS", "ValorCOFINS", "ValorINSS", "ValorIR", "ValorCSLL"})
    campos[c] = TVexaDbValue::Float(9999999999999.99);
  b.Nota(5, campos);
  for (const char* provedor : {"ISS.NET", "IPM"}) {
    SCOPED_TRACE(provedor);
    TExecucao e(b, provedor);
    e.frm.vNotaServico = 5;
    const std::string msg = testsupport::MessageOf<vexa::EVexaException>([&] { e.Montar(); });
    EXPECT_EQ(msg.rfind("Valor líquido calculado da nota 5 não cabe no campo da NFS-e (máximo 9.999.999.999.999,99): -4", 0),
              0u)
        << msg;
  }
}

// An amount the builder computes below zero is no amount of an invoice: the base (the
// deductions and the unconditional discount together above the services' value, where
// the deductions count), its ISS and the net value (retentions and discounts above the
// value) stop the note, naming the amount, the note and what it comes from. Where the
// deductions do not count (the partner rule with "S", AGILI's own base), the same note
// is built.
TEST(NotaServico, ComputedAmountsBelowZeroStopTheNote) {
  const std::string base =
      "Base de cálculo calculada da nota 5 negativa: -10,00 (valor dos serviços menos deduções e desconto "
      "incondicionado)";
  const std::string liquido = " (valor dos serviços menos retenções, ISS retido, deduções e descontos)";
  // Where the deductions do not count, the message does not name them.
  const std::string liquidoSemDeducoes = " (valor dos serviços menos retenções, ISS retido e descontos)";
  // Services 100, PIS 1, COFINS 2, the ISS withheld column 5, deductions 40 by default.
  const TCampos deducoesEDesconto{{"ValorDeducoes", TVexaDbValue::Float(60)},
                                  {"ValorDescontoIncondicionado", TVexaDbValue::Float(50)}};
  const TCampos descontoCondicionado{{"ValorDescontoCondicionado", TVexaDbValue::Float(100)}};
  const struct {
    const char* provedor;
    const char* naoDeduzir;  // SALAO_PARCEIRO_NAO_DEDUZIR
    TCampos campos;
    std::string mensagem;  // empty: built
  } casos[] = {
      {"ISS.NET", "N", deducoesEDesconto, base},
      {"COPLAN", "N", deducoesEDesconto, base},
      {"ISSRio", "N", deducoesEDesconto, base},
      {"BETHA", "S", deducoesEDesconto, base},  // fixed deductions: whatever the parameter
      {"ISSDSF", "N", deducoesEDesconto, base},
      {"IPM", "N", deducoesEDesconto, base},
      {"ISS.NET", "S", deducoesEDesconto, ""},  // the deductions count in neither
      {"AGILI", "N", deducoesEDesconto, ""},    // the base is the note's own (60)
      {"ISS.NET", "N", descontoCondicionado, "Valor líquido calculado da nota 5 negativo: -48,00" + liquido},
      {"PUBLICA", "N", descontoCondicionado, "Valor líquido calculado da nota 5 negativo: -43,00" + liquido},
      {"WEBISS", "S", descontoCondicionado, "Valor líquido calculado da nota 5 negativo: -8,00" + liquidoSemDeducoes},
      {"IPM", "N", descontoCondicionado, "Valor líquido calculado da nota 5 negativo: -8,00" + liquidoSemDeducoes},
      // Exactly zero is an amount.
      {"ISS.NET",
       "N",
       {{"ValorDeducoes", TVexaDbValue::Float(100)},
        {"ValorPIS", TVexaDbValue::Float(0)},
        {"ValorCOFINS", TVexaDbValue::Float(0)},
        {"ValorISSRetido", TVexaDbValue::Float(0)}},
       ""},
      {"IPM", "N", {{"ValorDeducoes", TVexaDbValue::Float(60)}, {"ValorDescontoIncondicionado", TVexaDbValue::Float(40)}},
       ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.provedor) + " " + c.naoDeduzir + " " + c.mensagem);
    TBase b;
    b.Nota(5, c.campos);
    TExecucao e(b, c.provedor);
    e.frm.vNotaServico = 5;
    e.frm.vSALAO_PARCEIRO_NAO_DEDUZIR = c.naoDeduzir;
    if (c.mensagem.empty()) {
      ASSERT_TRUE(e.Montar());
      const vexa::TValores& v = e.N().Servico.Valores;
      EXPECT_GE(v.BaseCalculo, 0);
      EXPECT_GE(v.ValorIss, 0);
      EXPECT_GE(v.ValorLiquidoNfse, 0);
      continue;
    }
    EXPECT_EQ(testsupport::MessageOf<vexa::EVexaException>([&] { e.Montar(); }), c.mensagem);
  }
}

// What the document rule leaves out is not checked; a document in its printed form is
// sent as its digits; a blank one is a taker without document.
TEST(NotaServico, TakerDocumentsThatPass) {
  TBase b;
  b.Nota(1, {{"CnpjTomador", TVexaDbValue::Text("123")}});
  b.Nota(2, {{"CnpjTomador", TVexaDbValue::Text(" 12.345.678/0001-95 ")}});
  // A note of no value: nothing deducted or withheld from it.
  TCampos semValor{{"CnpjTomador", TVexaDbValue::Text("   ")}};
  for (const char* c : {"ValorServicos", "ValorDeducoes", "ValorPIS", "ValorCOFINS", "ValorISSRetido"})
    semValor[c] = TVexaDbValue::Float(0);
  b.Nota(3, semValor);
  TExecucao e(b, "ISS.NET");
  e.frm.vVALIDAR_CPF_COMANDA_NFSE = "N";
  ASSERT_TRUE(e.Montar());
  EXPECT_EQ(e.N().Tomador.IdentificacaoTomador.CpfCnpj, "");
  e.frm.vVALIDAR_CPF_COMANDA_NFSE = "S";
  for (const char* provedor : {"ISS.NET", "COPLAN", "PUBLICA"}) {
    SCOPED_TRACE(provedor);
    e.frm.vTipoNFSE = provedor;
    e.frm.vNotaServico = 2;
    ASSERT_TRUE(e.Montar());
    EXPECT_EQ(e.N().Tomador.IdentificacaoTomador.CpfCnpj, "12345678000195");
    e.frm.vNotaServico = 3;
    ASSERT_TRUE(e.Montar());
    EXPECT_EQ(e.N().Tomador.IdentificacaoTomador.CpfCnpj, "");
    EXPECT_DOUBLE_EQ(e.N().Servico.Valores.ValorServicos, 0);
  }
  // IPM sends a CPF only: a valid CNPJ is left out, as before.
  e.frm.vTipoNFSE = "IPM";
  e.frm.vNotaServico = 2;
  ASSERT_TRUE(e.Montar());
  EXPECT_EQ(e.N().Tomador.IdentificacaoTomador.CpfCnpj, "");
}

namespace {

using testsupport::TFusoDaMaquina;

struct TRelogioFixo : IVexaClock {
  double Agora = 0;
  double Now() override { return Agora; }
};

}  // namespace

// The issuer's dates are its state's, whatever zone the machine keeps: at 00:30 UTC on
// 1 April a Mato Grosso issuer (UTC-4) is still on 31 March, competence included.
TEST(NotaServico, DatesAreTheIssuersStateWhateverTheMachinesZone) {
  const struct {
    const char* tz;
    int hora;  // the machine's local time at 00:30 UTC
    int dia;
  } maquinas[] = {{"UTC", 0, 1}, {"Asia/Tokyo", 9, 1}, {"America/Sao_Paulo", 21, 31}};
  for (const auto& m : maquinas) {
    SCOPED_TRACE(m.tz);
    TFusoDaMaquina fuso(m.tz);
    TBase b;
    b.Nota(1);
    std::ostringstream out, err;
    TRelogioFixo relogio;
    TNoSleep sem;
    TConsoleWindow janela(out, err, sem);
    TfrmPrincipal frm(janela, relogio, sem, "/tmp/");
    relogio.Agora = vexa::EncodeDateTime(2026, m.dia == 1 ? 4 : 3, m.dia, m.hora, 30, 0);
    frm.DataBase = OpenSQLiteDatabase((b.dir / "velmor.db").string());
    frm.vTipoNFSE = "COPLAN";
    frm.vCodFilial = 1;
    frm.vNotaServico = 1;
    frm.vMunicipioIBGE = 5103403;  // Cuiabá, MT
    frm.vPrestadorUF = "mt";

    // Before the branch is known: the machine's time.
    EXPECT_DOUBLE_EQ(frm.Agora(), relogio.Agora);
    frm.DefinirFusoDoEmissor(TQuorvaneConfig{});
    const double esperado = vexa::EncodeDateTime(2026, 3, 31, 20, 30, 0);
    EXPECT_NEAR(frm.Agora(), esperado, 1e-7) << vexa::FormatDateTimeBr(frm.Agora());

    std::unique_ptr<vexa::TNFSe> n;
    vexa::TVexaTipoAmbiente ambiente = vexa::taHomologacao;
    ASSERT_TRUE(MontarNotaServico(frm, [&]() -> vexa::TNFSe& { return *(n = std::make_unique<vexa::TNFSe>()); },
                                  ambiente));
    EXPECT_EQ(vexa::FormatDateTimeBr(n->DataEmissao), "31/03/2026 20:30:00");
    EXPECT_EQ(vexa::FormatDateBr(n->Competencia), "31/03/2026");
    frm.AdicionarLog("x");
    EXPECT_EQ(janela.LogText(), "31/03/2026 20:30:00 - x");

    // An offset the settings fix wins over the state's.
    TQuorvaneConfig manual;
    manual.DeslocamentoFusoHorario = "-03:00";
    frm.DefinirFusoDoEmissor(manual);
    EXPECT_EQ(vexa::FormatDateTimeBr(frm.Agora()), "31/03/2026 21:30:00");
    manual.DeslocamentoFusoHorario = "+01:00";
    frm.DefinirFusoDoEmissor(manual);
    EXPECT_EQ(vexa::FormatDateTimeBr(frm.Agora()), "01/04/2026 01:30:00");

    // Municipalities whose legal time is not their state's: Fernando de Noronha (-02:00),
    // Eirunepé on Acre time (-05:00).
    frm.vMunicipioIBGE = 2605459;
    frm.DefinirFusoDoEmissor(TQuorvaneConfig{});
    EXPECT_EQ(vexa::FormatDateTimeBr(frm.Agora()), "31/03/2026 22:30:00");
    frm.vMunicipioIBGE = 1301407;
    frm.DefinirFusoDoEmissor(TQuorvaneConfig{});
    EXPECT_EQ(vexa::FormatDateTimeBr(frm.Agora()), "31/03/2026 19:30:00");
  }
}
