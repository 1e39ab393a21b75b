// The direct JSON client of the Bauhaus service against a local scripted REST server.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "BaseGestaoTeste.hpp"
#include "EmissaoPontaAPontaTeste.hpp"
#include "QuorvaneConfig.hpp"
#include "QuorvaneSql.hpp"
#include "TestRestServer.hpp"
#include "TestSupport.hpp"
#include "VexaDatabase.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "uPrincipal.hpp"
#include "uRESTClient.hpp"

using namespace vexa::platform;
using quorvane::TfrmPrincipal;
using testsupport::TestRestServer;

namespace {

constexpr double kFixo = 45723.0 + (9 * 3600 + 5 * 60 + 3) / 86400.0;
constexpr const char* kChave = "chave-secreta-123";

struct TFixedClock : IVexaClock {
  double agora = kFixo;
  double Now() override { return agora; }
};
struct TRecordingSleeper : IVexaSleeper {
  std::vector<int64_t> waits;
  std::vector<std::string> banners;  // the banner at each wait, when a window is given
  const IVexaWindow* janela = nullptr;
  void Sleep(int64_t ms) override {
    waits.push_back(ms);
    if (janela) banners.push_back(janela->Banner());
  }
};

using TCampos = testsupport::TCamposNota;

constexpr int kIbge = 4218707;

// The program's folder: database with the note tables, settings pointing the service
// at the local server (trusted through the test CA).
struct TBauhaus {
  testsupport::TempDir dir;
  TestRestServer& servidor = TestRestServer::Shared();
  testsupport::TBaseGestao base{dir / "velmor.db"};
  std::ostringstream out, err;
  TFixedClock clock;
  TRecordingSleeper sleeper;
  TConsoleWindow janela{out, err, sleeper};
  std::unique_ptr<TfrmPrincipal> frm;

  TBauhaus() {
    sleeper.janela = &janela;
    servidor.Reset();
    base.Filial(1, kIbge, 2, "", "", "");
    Configuracao("[Bauhaus]\nHostHomologacao=" + servidor.Host() + "\n[HTTPS]\nArquivoCA=" +
                 testsupport::TestPki::Get().CaCert.string() + "\n");

    frm = std::make_unique<TfrmPrincipal>(janela, clock, sleeper, dir.str());
    frm->DataBase = OpenSQLiteDatabase(base.Arquivo().string());
    frm->vTipoNFSE = "BAUHAUS";
    frm->vCodFilial = 1;
    frm->vNotaServico = 42;
    frm->vAmbienteNFSE = 2;
    frm->vNFSE_CHAVE_ACESSO = kChave;
    frm->vInscricaoMunicipal = "4567";
    frm->vNFSE_LISTA_SERVICO_NFSE = "0601";
    frm->vNFSE_CODIGO_CNAE = "9602501";
    frm->vPrestadorCidade = "tubarao";
    frm->vPrestadorUF = "sc";
  }

  void Configuracao(const std::string& texto) {
    testsupport::WriteFile(dir / quorvane::kArquivoConfig, texto);
    ::chmod((dir / quorvane::kArquivoConfig).c_str(), 0600);
  }

  // A note of branch 1 with the values the expected request body holds.
  void Nota(int codigo, const TCampos& campos = {}, const char* tabela = "NOTA_SERVICO") {
    TCampos c{{"SerieRPS", TVexaDbValue::Text("1")},
              {"NumeroRPS", TVexaDbValue::Integer(123)},
              {"DataEmissaoRPS", TVexaDbValue::Text("2025-03-07 10:20:00")},
              {"ValorServicos", TVexaDbValue::Float(1234.5)},
              {"BaseCalculo", TVexaDbValue::Float(1234.5)},
              {"ValorISS", TVexaDbValue::Float(24.69)},
              {"ValorISSRetido", TVexaDbValue::Float(5)},
              {"ValorLiquidoNFSe", TVexaDbValue::Float(1234.5)},
              {"Discriminacao", TVexaDbValue::Text("Corte \"degradê\"\nbarba")},
              {"CnpjTomador", TVexaDbValue::Text("123.456.789-09")},
              {"RazaoSocialTomador", TVexaDbValue::Text("Maria")},
              {"EnderecoTomador", TVexaDbValue::Text(" Rua A ")},
              {"NumeroTomador", TVexaDbValue::Text("12")},
              {"ComplementoTomador", TVexaDbValue::Text("")},
              {"CepTomador", TVexaDbValue::Text("88700-000")},
              {"TelefoneTomador", TVexaDbValue::Text("48999")},
              {"EmailTomador", TVexaDbValue::Text("m@x.br")}};
    for (const auto& [k, v] : campos) c[k] = v;
    base.Nota(1, codigo, c, tabela);
  }

  // The record of note 42's send (RPS 123, series 1), as the run that marked it wrote it.
  void RegistroDoEnvio() {
    auto& db = base.Db();
    db.Execute(quorvane::ComandoSqlEnvio(quorvane::TComandoEnvio::CriarTabela, db.Dialect()), {});
    db.Execute(quorvane::ComandoSqlEnvio(quorvane::TComandoEnvio::Gravar, db.Dialect()),
               {TVexaDbValue::Integer(1), TVexaDbValue::Integer(42), TVexaDbValue::Integer(0),
                TVexaDbValue::Text("municipal"), TVexaDbValue::Text("BAUHAUS"), TVexaDbValue::Text("123"),
                TVexaDbValue::Text("1"), TVexaDbValue::Text("123"), TVexaDbValue::Null(),
                TVexaDbValue::Text("07/03/2025 11:00:00 -03:00"), TVexaDbValue::Text("12345678909"),
                TVexaDbValue::Text("1234.50"), TVexaDbValue::Null(), TVexaDbValue::Null()});
  }

  TVexaDbValue Coluna(const char* coluna, int nota = 42, const char* tabela = "NOTA_SERVICO") {
    auto r = base.Db().Query(std::string("SELECT ") + coluna + " FROM " + tabela + " WHERE COD_NOTA_SERVICO = ?",
                             {TVexaDbValue::Integer(nota)});
    return r.Rows.at(0).at(0);
  }

  std::string Documento() const {
    std::string s;
    for (const auto& l : *frm->DadosNota) s += l + "\n";
    return s;
  }
};

// Another run writes ASet (the columns of an UPDATE) on the note while this run's request
// is out (when the send mark lands).
void OutraExecucaoGrava(TBauhaus& b, const std::string& ASet) {
  b.base.Db().Execute(
      "CREATE TRIGGER outra AFTER UPDATE OF SITUACAO_NFSE ON NOTA_SERVICO WHEN NEW.SITUACAO_NFSE = 2 "
      "BEGIN UPDATE NOTA_SERVICO SET " + ASet + " WHERE COD_NOTA_SERVICO = NEW.COD_NOTA_SERVICO; END");
}

TestRestServer::Route Rota(const char* metodo, const std::string& caminho, int status, const std::string& corpo) {
  TestRestServer::Route r;
  r.Method = metodo;
  r.Path = caminho;
  r.Status = status;
  r.Body = corpo;
  return r;
}

const char* const kCorpoEsperado =
    R"({"DadosNota":{"MunicipioPrestacao":4218707,"NaturezaOperacao":1,)"
    R"("Atividade":{"Codigo":601,"CodigoCnae":"9602501"},"Prestador":{"InscricaoMunicipal":4567},)"
    R"("IssRetido":"N","Observacoes":"",)"
    R"("Tomador":{"TipoPessoa":"F","NrDocumento":"12345678909","RazaoSocial":"Maria",)"
    R"("Endereco":{"Logradouro":"Rua A","Numero":"12","Complemento":"","Bairro":"Centro","Municipio":4218707,)"
    R"("Cep":"88700-000"},"Contato":{"Telefone":"48999","Email":"m@x.br"}},)"
    R"("Rps":{"Numero":123,"Serie":1,"Tipo":1,"DataEmissao":"2025-03-07"},)"
    R"("Servicos":[{"Unidade":"UN","Quantidade":1,"Descricao":"Corte \"degradê\"\nbarba","ValorUnitario":1234.50}],)"
    R"("Valores":{"ValorServicos":1234.50,"ValorDeducoes":0.00,"ValorOutrasDeducoes":0,"ValorPis":0,)"
    R"("ValorCofins":0,"ValorInss":0,"ValorIr":0,"ValorCsll":0,"OutrasRetencoes":0.00,)"
    R"("DescontoIncondicionado":0,"DescontoCondicionado":0,"Aliquota":2.00,"ValorIss":24.69,)"
    R"("BaseCalculo":1234.50,"ValorLiquidoNota":1234.50,"ValorTotalTributos":0,"ValorCredito":0,)"
    R"("ValorTotalNota":1234.50}}})";

const char* const kAcceptEnvio = "application/json, text/plain; q=0.9, text/html;q=0.8,";

}  // namespace

TEST(Bauhaus, TextHelpers) {
  const struct {
    double v;
    const char* esperado;
  } moeda[] = {{1234.5, "1.234,50"}, {0, "0,00"}, {-0.5, "-0,50"}, {1234567.891, "1.234.567,89"}, {1.005, "1,01"}};
  for (const auto& c : moeda) EXPECT_EQ(TfrmPrincipal::FormatCurrOkj(c.v), c.esperado) << c.v;
  EXPECT_EQ(TfrmPrincipal::StrZero(42, 6, 0), "000042");
  EXPECT_EQ(TfrmPrincipal::StrZero(1234567, 6, 0), "1234567");
  EXPECT_EQ(TfrmPrincipal::StrZero(3.5, 8, 2), "00003.50");
}

TEST(Bauhaus, ServiceAddressByEnvironment) {
  testsupport::TempDir dir;
  std::ostringstream out, err;
  TFixedClock clock;
  TRecordingSleeper sleeper;
  TConsoleWindow janela{out, err, sleeper};
  TfrmPrincipal frm(janela, clock, sleeper, dir.str());
  const quorvane::TQuorvaneConfig padrao;
  frm.vPrestadorCidade = "tubarao";
  frm.vPrestadorUF = "sc";
  frm.vAmbienteNFSE = 2;
  EXPECT_EQ(frm.EnderecoBauhaus(padrao), "https://api-nfse-homologacao.prefeituramoderna.com.br");
  frm.vAmbienteNFSE = 1;
  EXPECT_EQ(frm.EnderecoBauhaus(padrao), "https://api-nfse-tubarao-sc.prefeituramoderna.com.br");
  frm.vAmbienteNFSE = 0;
  EXPECT_EQ(frm.EnderecoBauhaus(padrao), "https://api-nfse-tubarao-sc.prefeituramoderna.com.br");
  // City names that are no host name part never leave the program.
  for (const char* cidade : {"são josé", "evil.example/x", "a@evil.example", "x:y"}) {
    frm.vPrestadorCidade = cidade;
    EXPECT_THROW(frm.EnderecoBauhaus(padrao), vexa::Exception) << cidade;
  }
}

TEST(Bauhaus, RedirectionsStayOnTheSameHttpsHost) {
  using quorvane::RedirecionamentoPermitido;
  using quorvane::ResolverEndereco;
  const std::string de = "https://api.example:8443/ws/services/gerar";
  EXPECT_TRUE(RedirecionamentoPermitido(de, "https://API.example:8443/outro"));
  EXPECT_FALSE(RedirecionamentoPermitido(de, "https://api.example/outro"));  // port 443
  EXPECT_FALSE(RedirecionamentoPermitido(de, "http://api.example:8443/outro"));
  EXPECT_FALSE(RedirecionamentoPermitido(de, "https://other.example:8443/outro"));
  EXPECT_FALSE(RedirecionamentoPermitido(de, "https://api.example:8443@other.example:8443/x"));
  EXPECT_TRUE(RedirecionamentoPermitido("https://h.example/a", "https://h.example:443/b"));
  EXPECT_EQ(ResolverEndereco(de, "/x?y=1"), "https://api.example:8443/x?y=1");
  EXPECT_EQ(ResolverEndereco(de, "gerar2"), "https://api.example:8443/ws/services/gerar2");
  EXPECT_EQ(ResolverEndereco(de, "//other.example/z"), "https://other.example/z");
}

TEST(Bauhaus, NoteDocumentAndRequestCopy) {
  TBauhaus b;
  b.Nota(42);
  b.frm->DadosNota = std::make_unique<std::vector<std::string>>();
  b.frm->pNotaBAUHAUS();
  ASSERT_FALSE(b.frm->DadosNota->empty());
  const std::string doc = b.Documento();
  // Compact form of the lines is exactly the request body (checked in the send test);
  // here the line layout: one entry per line.
  EXPECT_NE(doc.find("\"ValorServicos\": 1234.50,\n"), std::string::npos) << doc;
  EXPECT_NE(doc.find("\"Descricao\": \"Corte \\\"degradê\\\"\\nbarba\",\n"), std::string::npos) << doc;
  const auto copia = b.dir / "LogNotaFiscalEletronica/RPS/RPS000042.json";
  ASSERT_TRUE(std::filesystem::exists(copia));
  std::string esperado;
  for (const auto& l : *b.frm->DadosNota) esperado += vexa::NativeStringToAnsi(l) + "\r\n";
  EXPECT_EQ(testsupport::ReadFile(copia), esperado);
  struct stat st {};
  ASSERT_EQ(::stat(copia.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST(Bauhaus, NoteDocumentCases) {
  const struct {
    const char* nome;
    int nota;
    TCampos campos;
    std::vector<std::string> contem;
  } casos[] = {
      {"withheld ISS", 42, {{"ISSRetido", TVexaDbValue::Integer(1)}},
       {"\"IssRetido\": \"S\",", "\"ValorIss\": 5.00,"}},
      {"ISS not withheld", 42, {{"ISSRetido", TVexaDbValue::Text("2")}},
       {"\"IssRetido\": \"N\",", "\"ValorIss\": 24.69,"}},
      {"taker without locality", 42, {{"CodigoMunicipioTomador", TVexaDbValue::Null()}}, {"\"Municipio\": 0,"}},
      {"note code of seven digits", 1234567, {}, {"\"Numero\": 123,"}},
      {"rounded amounts", 42, {{"OutrasRetencoes", TVexaDbValue::Float(1.005)}}, {"\"OutrasRetencoes\": 1.01,"}},
  };
  for (const auto& c : casos) {
    TBauhaus b;
    b.Nota(c.nota, c.campos);
    b.frm->vNotaServico = c.nota;
    b.frm->DadosNota = std::make_unique<std::vector<std::string>>();
    b.frm->pNotaBAUHAUS();
    const std::string doc = b.Documento();
    for (const auto& s : c.contem) EXPECT_NE(doc.find(s), std::string::npos) << c.nome << ": " << s << "\n" << doc;
  }
  {
    // A negative amount, no value or an invalid taker document: refused before the
    // document or its copy exist.
    const struct {
      TCampos campos;
      const char* mensagem;
    } recusas[] = {
        {{{"OutrasRetencoes", TVexaDbValue::Float(-1.005)}},
         "O valor da coluna NOTA_SERVICO.OutrasRetencoes da nota 42 é negativo: -1,01"},
        // The document carries the deductions and the net value as the note holds them.
        {{{"ValorDeducoes", TVexaDbValue::Float(1500)}},
         "O valor da coluna NOTA_SERVICO.ValorDeducoes da nota 42 é maior que o valor dos serviços: 1.500,00 "
       "(NOTA_SERVICO.ValorServicos: 1.234,50)"},
        {{{"ValorDescontoIncondicionado", TVexaDbValue::Float(1234.51)}},
         "O valor da coluna NOTA_SERVICO.ValorDescontoIncondicionado da nota 42 é maior que o valor dos serviços: "
         "1.234,51 (NOTA_SERVICO.ValorServicos: 1.234,50)"},
        {{{"ValorLiquidoNFSe", TVexaDbValue::Float(-5)}},
         "O valor da coluna NOTA_SERVICO.ValorLiquidoNFSe da nota 42 é negativo: -5,00"},
        {{{"ValorServicos", TVexaDbValue::Null()}},
         "A coluna NOTA_SERVICO.ValorServicos da nota 42 está vazia (NULL): a nota precisa do valor dos serviços."},
        {{{"CnpjTomador", TVexaDbValue::Text("12345678901")}},
         "CPF/CNPJ do tomador inválido: 12345678901 (nota 42). CPF inválido."},
    };
    for (const auto& r : recusas) {
      TBauhaus b;
      b.Nota(42, r.campos);
      b.frm->DadosNota = std::make_unique<std::vector<std::string>>();
      try {
        b.frm->pNotaBAUHAUS();
        ADD_FAILURE() << r.mensagem;
      } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), r.mensagem);
      }
      EXPECT_TRUE(b.frm->DadosNota->empty());
      EXPECT_FALSE(std::filesystem::exists(b.dir / "LogNotaFiscalEletronica/RPS/RPS000042.json"));
    }
  }
  {
    TBauhaus b;
    b.Nota(1234567);
    b.frm->vNotaServico = 1234567;
    b.frm->DadosNota = std::make_unique<std::vector<std::string>>();
    b.frm->pNotaBAUHAUS();
    EXPECT_TRUE(std::filesystem::exists(b.dir / "LogNotaFiscalEletronica/RPS/RPS1234567.json"));
  }
  {
    // A blank municipal registration goes as 0 and the field keeps it.
    TBauhaus b;
    b.Nota(42);
    b.frm->vInscricaoMunicipal = "  ";
    b.frm->DadosNota = std::make_unique<std::vector<std::string>>();
    b.frm->pNotaBAUHAUS();
    EXPECT_EQ(b.frm->vInscricaoMunicipal, "0");
    EXPECT_NE(b.Documento().find("\"InscricaoMunicipal\": 0\n"), std::string::npos) << b.Documento();
  }
  {
    // The taker's kind is the one its document states, whatever its person row says.
    for (const auto& [tipo, documento, esperado] :
         {std::tuple{"J", "123.456.789-09", "F"}, std::tuple{"F", "11.222.333/0001-81", "J"}}) {
      TBauhaus b;
      b.Nota(42, {{"CnpjTomador", TVexaDbValue::Text(documento)}});
      b.base.Db().Execute(std::string("UPDATE PESSOA SET TIPO = '") + tipo + "'");
      b.frm->DadosNota = std::make_unique<std::vector<std::string>>();
      b.frm->pNotaBAUHAUS();
      EXPECT_NE(b.Documento().find(std::string("\"TipoPessoa\": \"") + esperado + "\",\n"), std::string::npos)
          << documento << "\n" << b.Documento();
    }
  }
  {
    // The professional's note table.
    TBauhaus b;
    b.Nota(42, {{"COD_PROFISSIONAL", TVexaDbValue::Integer(7)}, {"RazaoSocialTomador", TVexaDbValue::Text("Prof")}},
           "NOTA_SERVICO_PROFISSIONAL");
    b.frm->vCodProfissional = 7;
    b.frm->DadosNota = std::make_unique<std::vector<std::string>>();
    b.frm->pNotaBAUHAUS();
    EXPECT_NE(b.Documento().find("\"RazaoSocial\": \"Prof\","), std::string::npos);
  }
}

// The RPS goes dated with the note's RPS date; a note without one (NULL, blank) is dated
// as every other provider name dates its RPS: the run's date in the issuer's zone. At
// 00:30 UTC on 1 April a Santa Catarina issuer (UTC-3) is still on 31 March.
TEST(Bauhaus, RpsWithoutDateIsDatedWithTheIssuersDateOfTheRun) {
  testsupport::TFusoDaMaquina fuso("UTC");
  const struct {
    TVexaDbValue data;
    const char* esperado;
  } casos[] = {
      {TVexaDbValue::Text("2025-03-07 10:20:00"), "2025-03-07"},
      {TVexaDbValue::Text("07/03/2025"), "2025-03-07"},
      {TVexaDbValue::Null(), "2026-03-31"},
      {TVexaDbValue::Text("  "), "2026-03-31"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.data.IsNull() ? std::string("NULL") : c.data.AsString());
    TBauhaus b;
    b.Nota(42, {{"DataEmissaoRPS", c.data}});
    b.clock.agora = vexa::EncodeDateTime(2026, 4, 1, 0, 30, 0);
    b.frm->vMunicipioIBGE = kIbge;
    b.frm->DefinirFusoDoEmissor(quorvane::TQuorvaneConfig{});
    b.frm->DadosNota = std::make_unique<std::vector<std::string>>();
    b.frm->pNotaBAUHAUS();
    const std::string doc = b.Documento();
    EXPECT_NE(doc.find(std::string("\"DataEmissao\": \"") + c.esperado + "\"\n"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("1899"), std::string::npos) << doc;
  }
}

TEST(Bauhaus, NumbersMustBeNumbers) {
  // A registration with punctuation or a series with letters would make the document
  // invalid JSON: the note is refused before anything is sent, naming the field.
  const struct {
    const char* campo;
    std::function<void(TBauhaus&)> prepara;
  } casos[] = {
      {"INSC_MUNICIPAL", [](TBauhaus& b) { b.frm->vInscricaoMunicipal = "12.345-6"; }},
      {"SerieRPS", [](TBauhaus& b) { b.base.Db().Execute("UPDATE NOTA_SERVICO SET SerieRPS = 'A1'"); }},
      {"NFSE_LISTA_SERVICO_NFSE", [](TBauhaus& b) { b.frm->vNFSE_LISTA_SERVICO_NFSE = "6.01, 1"; }},
      {"MunicipioPrestacaoServico", [](TBauhaus& b) { b.base.Db().Execute("UPDATE NOTA_SERVICO SET MunicipioPrestacaoServico = '1}'"); }},
  };
  for (const auto& c : casos) {
    TBauhaus b;
    b.Nota(42);
    c.prepara(b);
    b.frm->DadosNota = std::make_unique<std::vector<std::string>>();
    const std::string msg = testsupport::MessageOf<vexa::Exception>([&] { b.frm->pNotaBAUHAUS(); });
    EXPECT_NE(msg.find(c.campo), std::string::npos) << msg;
  }
}

TEST(Bauhaus, IssuedNoteIsRecordedQueriedAndTheRunEnds) {
  TBauhaus b;
  b.Nota(42);
  const std::string consulta = R"({"DadosNfse":{"NumeroNfse":1001,"CodigoValidacao":"AB'12"}})";
  b.servidor.SetRoutes({Rota("POST", "/ws/services/gerar", 200,
                             R"({"DadosNfse":{"Numero":"1001","DataEmissao":"2025-03-07","Mensagem":"Nota gerada"}})"),
                        Rota("GET", "/ws/services/consultar?NumeroNfse=1001", 200, consulta)});
  b.frm->pEnviaNotaBAUHAUS();

  const auto req = b.servidor.Requests();
  ASSERT_EQ(req.size(), 2u);
  EXPECT_EQ(req[0].Method, "POST");
  EXPECT_EQ(req[0].Path, "/ws/services/gerar");
  EXPECT_EQ(req[0].Body, kCorpoEsperado);
  EXPECT_EQ(req[0].Header("Authorization"), kChave);
  EXPECT_EQ(req[0].Header("Content-Type"), "application/json");
  EXPECT_EQ(req[0].Header("Accept"), kAcceptEnvio);
  EXPECT_EQ(req[1].Method, "GET");
  EXPECT_EQ(req[1].Path, "/ws/services/consultar?NumeroNfse=1001");
  EXPECT_EQ(req[1].Header("Authorization"), kChave);
  EXPECT_EQ(req[1].Header("Accept"), "application/json");
  // The query goes over the connection of the send: one TLS connection for the run.
  EXPECT_EQ(req[1].Connection, req[0].Connection);

  EXPECT_EQ(b.Coluna("NumeroNFSe").AsString(), "1001");
  EXPECT_EQ(b.Coluna("SITUACAO_NFSE").AsInteger(), 4);
  EXPECT_EQ(b.Coluna("DataEmissaoNFSe").AsString(), "2025-03-07 10:20:00");
  EXPECT_EQ(b.Coluna("Assinatura").AsString(), "AB'12");
  EXPECT_EQ(b.Coluna("CodigoVerificacao").AsString(), "AB'12");
  EXPECT_EQ(b.Coluna("XML").AsString(), consulta);
  const std::string retorno = b.Coluna("XML_RETORNO").AsString();
  EXPECT_EQ(retorno.rfind("{\r\n  \"DadosNota\": {\r\n", 0), 0u) << retorno;
  EXPECT_NE(retorno.find("\"ValorTotalNota\": 1234.50\r\n"), std::string::npos);

  EXPECT_EQ(b.janela.LogText(),
            "Retorno:\nNúmero da Nota Fiscal: 1001\nData Emissão: 07/03/2025\nMensagem: Nota gerada\n\n"
            "Nota Fiscal gerada com sucesso\n \nProtocolo/Lote..: AB'12" + std::string(quorvane::kProtocoloECodigo) +
                "\nNFS-e Número....: 1001\n"
            "Cod. Verificação: AB'12\nData de Emissão.: 07/03/2025\n ");
  EXPECT_EQ(b.janela.Banner(), quorvane::kBannerEmitida);
  EXPECT_EQ(b.sleeper.waits, (std::vector<int64_t>{2000, 2000}));
  // The banner says the NFS-e was issued as soon as its number is recorded, before the
  // pause; the query that completes the record is no re-run and has no banner of its own.
  EXPECT_EQ(b.sleeper.banners, (std::vector<std::string>{quorvane::kBannerEmitida, quorvane::kBannerEmitida}));
  EXPECT_EQ(b.out.str().find("Consultado"), std::string::npos) << b.out.str();
  EXPECT_TRUE(b.janela.Terminated());
  EXPECT_TRUE(b.frm->ExecucaoComSucesso);
  EXPECT_TRUE(b.frm->LogGravado);
  const std::string arquivo = testsupport::ReadFile(b.frm->ArquivoLog());
  EXPECT_EQ(arquivo.rfind("=== ", 0), 0u) << arquivo;
  EXPECT_EQ(arquivo.substr(arquivo.find('\n') + 1), b.janela.LogText() + "\n");
  EXPECT_EQ(b.frm->DadosNota, nullptr);
}

TEST(Bauhaus, ServiceErrorIsShownAndTheNoteStaysEligible) {
  TBauhaus b;
  b.Nota(42);
  b.servidor.SetRoutes({Rota("POST", "/ws/services/gerar", 400,
                             R"({"Message":{"Message":"Erro de validação","Detail":"CNPJ inválido",)"
                             R"("MessageDev":"chave chave-secreta-123 recusada","DetailError":["Campo X","Campo Y"]}})")});
  b.frm->pEnviaNotaBAUHAUS();
  EXPECT_EQ(b.servidor.Requests().size(), 1u);
  EXPECT_EQ(b.janela.LogText(), "Retorno:\nErro de validação\nCNPJ inválido\nchave ******** recusada\nCampo X");
  EXPECT_TRUE(b.Coluna("NumeroNFSe").IsNull());
  EXPECT_TRUE(b.Coluna("SITUACAO_NFSE").IsNull());
  EXPECT_TRUE(b.Coluna("Assinatura").IsNull());
  EXPECT_FALSE(b.Coluna("XML_RETORNO").IsNull());  // the note document is kept
  EXPECT_FALSE(b.janela.Terminated());
  EXPECT_FALSE(b.frm->ExecucaoComSucesso);
  EXPECT_TRUE(b.frm->LogGravado);
  EXPECT_TRUE(b.sleeper.waits.empty());
}

// Answers that leave it open whether the service holds the note: nothing is recorded
// and the note waits (marked as sent when the request went out), to be asked for by the
// next run instead of posted again.
TEST(Bauhaus, AnswersThatRecordNothing) {
  const std::string aguardando = "A nota 42" + std::string(quorvane::kMsgAguardandoPrefeitura);
  const struct {
    const char* nome;
    int status;
    std::string corpo;
    std::string memo;
  } casos[] = {
      {"number missing", 200, R"({"DadosNfse":{"Numero":"","DataEmissao":"","Mensagem":"Em processamento"}})",
       "Retorno:\nNúmero da Nota Fiscal: \nData Emissão: \nMensagem: Em processamento\n"
       "A prefeitura não informou o número da NFS-e; a nota não foi registrada como emitida."},
      // A JSON object of neither kind the service answers with (its NFS-e, its message) is
      // no answer of the service: a server's or a gateway's own, whatever its status.
      {"neither member", 200, R"({"Outro":1})",
       "Resposta inválida da prefeitura: HTTP 200, application/json, 11 bytes (guardada em "
       "LogNotaFiscalEletronica/RPS/RPS000042-resposta.txt)"},
      {"a server's JSON 404", 404,
       R"({"timestamp":"2026-03-07T10:20:00.000+00:00","status":404,"error":"Not Found",)"
       R"("path":"/ws/services/gerar"})",
       "Resposta inválida da prefeitura: HTTP 404, application/json, 106 bytes (guardada em "
       "LogNotaFiscalEletronica/RPS/RPS000042-resposta.txt)"},
      // One line about what came back; the answer itself is in the saved copy.
      {"not JSON", 502, "<html>Bad gateway</html>",
       "Resposta inválida da prefeitura: HTTP 502, application/json, 24 bytes (guardada em "
       "LogNotaFiscalEletronica/RPS/RPS000042-resposta.txt)"},
      {"JSON array", 200, "[1,2]",
       "Resposta inválida da prefeitura: HTTP 200, application/json, 5 bytes (guardada em "
       "LogNotaFiscalEletronica/RPS/RPS000042-resposta.txt)"},
      {"empty body", 500, "",
       "Resposta inválida da prefeitura: HTTP 500, application/json, 0 bytes (guardada em "
       "LogNotaFiscalEletronica/RPS/RPS000042-resposta.txt)"},
  };
  for (const auto& c : casos) {
    TBauhaus b;
    b.Nota(42);
    b.servidor.SetRoutes({Rota("POST", "/ws/services/gerar", c.status, c.corpo)});
    b.frm->pEnviaNotaBAUHAUS();
    EXPECT_EQ(b.janela.LogText(), c.memo + "\n" + aguardando) << c.nome;
    EXPECT_EQ(b.servidor.Requests().size(), 1u) << c.nome;  // no query
    EXPECT_TRUE(b.Coluna("NumeroNFSe").IsNull()) << c.nome;
    EXPECT_EQ(b.Coluna("SITUACAO_NFSE").AsInteger(), 2) << c.nome;
    EXPECT_TRUE(b.Coluna("Assinatura").IsNull()) << c.nome;
    EXPECT_FALSE(b.janela.Terminated()) << c.nome;
    EXPECT_FALSE(b.frm->ExecucaoComSucesso) << c.nome;
    EXPECT_TRUE(b.frm->LogGravado) << c.nome;
    const std::filesystem::path copia = b.dir / "LogNotaFiscalEletronica/RPS/RPS000042-resposta.txt";
    if (c.memo.rfind("Resposta inválida", 0) == 0)
      EXPECT_EQ(testsupport::ReadFile(copia), c.corpo) << c.nome;
    else
      EXPECT_FALSE(std::filesystem::exists(copia)) << c.nome;
  }
}

// An answer that repeats the Authorization header the request sent, in Base64 (a
// gateway that lists the headers it got): the saved answer is the answer as it came with
// the key masked in that form too, and neither the screen nor the log shows it.
TEST(Bauhaus, AnswerRepeatingTheHeaderInBase64IsSavedMasked) {
  const std::string base64 = "Y2hhdmUtc2VjcmV0YS0xMjM=";  // Base64 of kChave
  const struct {
    const char* nome;
    std::string corpo;
  } casos[] = {
      {"a JSON list of the headers", R"({"headers":{"Authorization":")" + base64 + R"(","Accept":"*/*"}})"},
      {"a page", "<html><body>401 - Authorization: " + base64 + "</body></html>"},
      {"without padding", "<html><body>Authorization: Y2hhdmUtc2VjcmV0YS0xMjM</body></html>"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TBauhaus b;
    b.Nota(42);
    b.servidor.SetRoutes({Rota("POST", "/ws/services/gerar", 401, c.corpo)});
    b.frm->pEnviaNotaBAUHAUS();
    ASSERT_EQ(b.servidor.Requests().size(), 1u);
    EXPECT_EQ(b.servidor.Requests()[0].Header("Authorization"), kChave);
    const std::string salvo =
        testsupport::ReadFile(b.dir / "LogNotaFiscalEletronica/RPS/RPS000042-resposta.txt");
    std::string esperado = c.corpo;
    for (const std::string& forma : {base64, std::string("Y2hhdmUtc2VjcmV0YS0xMjM")})
      esperado = vexa::StringReplace(esperado, forma, "********", vexa::rfReplaceAll);
    EXPECT_EQ(salvo, esperado);
    EXPECT_EQ(b.janela.LogText().find("Y2hhdmUt"), std::string::npos);
    EXPECT_EQ(testsupport::ReadFile(b.frm->ArquivoLog()).find("Y2hhdmUt"), std::string::npos);
  }
}

// A megabyte of binary with terminal commands as the answer: one line on the screen,
// the bytes in the saved copy.
TEST(Bauhaus, BinaryAnswerIsOneLineAndTheBytesAreSaved) {
  TBauhaus b;
  b.Nota(42);
  std::string bytes = "\x1b[2J\x07";
  bytes += '\0';
  for (size_t i = 0; bytes.size() < 1024 * 1024; ++i) bytes += static_cast<char>((i * 131) % 256);
  TestRestServer::Route r = Rota("POST", "/ws/services/gerar", 200, "");
  r.SetBytes(bytes);
  b.servidor.SetRoutes({r});
  b.frm->pEnviaNotaBAUHAUS();
  EXPECT_EQ(b.janela.LogText(),
            "Resposta inválida da prefeitura: HTTP 200, application/json, 1.0 MB (guardada em "
            "LogNotaFiscalEletronica/RPS/RPS000042-resposta.txt)\nA nota 42" +
                std::string(quorvane::kMsgAguardandoPrefeitura));
  EXPECT_EQ(b.out.str().find('\x1b'), std::string::npos);
  EXPECT_EQ(testsupport::ReadFile(b.dir / "LogNotaFiscalEletronica/RPS/RPS000042-resposta.txt"), bytes);
  EXPECT_TRUE(b.Coluna("NumeroNFSe").IsNull());
}

TEST(Bauhaus, NumberThatIsNotAllDigitsIsAnError) {
  TBauhaus b;
  b.Nota(42);
  b.servidor.SetRoutes({Rota("POST", "/ws/services/gerar", 200,
                             R"({"DadosNfse":{"Numero":"1001; DROP TABLE NOTA_SERVICO","Mensagem":"x"}})")});
  const std::string msg = testsupport::MessageOf<vexa::Exception>([&] { b.frm->pEnviaNotaBAUHAUS(); });
  EXPECT_NE(msg.find("Número da NFS-e inválido"), std::string::npos) << msg;
  EXPECT_TRUE(b.Coluna("NumeroNFSe").IsNull());
  EXPECT_FALSE(b.frm->ExecucaoComSucesso);
  // The cycle's handler shows the answer that caused it.
  EXPECT_NE(b.frm->RESTResponse1.Content.find("DROP TABLE"), std::string::npos);
}

TEST(Bauhaus, AnswerInTheOldCodePageIsReadAsSuch) {
  TBauhaus b;
  b.Nota(42);
  TestRestServer::Route r = Rota("POST", "/ws/services/gerar", 400,
                                 R"({"Message":{"Message":"Inscrição não encontrada"}})");
  r.Charset = "latin-1";
  b.servidor.SetRoutes({r});
  b.frm->pEnviaNotaBAUHAUS();
  EXPECT_EQ(b.janela.LogText(), "Retorno:\nInscrição não encontrada");
}

TEST(Bauhaus, NoteAlreadySentIsNotFound) {
  TBauhaus b;
  b.Nota(42, {{"Assinatura", TVexaDbValue::Text("XYZ")}});
  b.frm->pEnviaNotaBAUHAUS();
  EXPECT_EQ(b.janela.Banner(), quorvane::kBannerNenhumRps);
  EXPECT_TRUE(b.servidor.Requests().empty());
  EXPECT_FALSE(b.frm->LogGravado);
  EXPECT_EQ(b.frm->DadosNota, nullptr);
  EXPECT_FALSE(std::filesystem::exists(b.dir / "LogNotaFiscalEletronica/RPS/RPS000042.json"));
}

// A note issued before (its NFS-e number and validation code recorded) run again: nothing
// to send, which is the run's outcome, not an error; the log names its NFS-e.
TEST(Bauhaus, NoteIssuedBeforeIsAnOutcome) {
  TBauhaus b;
  b.Nota(42, {{"Assinatura", TVexaDbValue::Text("C1")},
              {"CodigoVerificacao", TVexaDbValue::Text("C1")},
              {"NumeroNFSe", TVexaDbValue::Integer(1001)},
              {"SITUACAO_NFSE", TVexaDbValue::Integer(4)}});
  const std::string antes = b.base.Estado();
  b.frm->pEnviaNotaPrefeitura(1, 42, 0);
  EXPECT_TRUE(b.servidor.Requests().empty());
  EXPECT_EQ(b.base.Estado(), antes);
  EXPECT_EQ(b.janela.LogText(), "07/03/2025 09:05:03 - Nota 42 já emitida: NFS-e 1001.");
  EXPECT_EQ(b.janela.Banner(), quorvane::kBannerNenhumRps);
  EXPECT_TRUE(b.frm->ExecucaoComSucesso);
  EXPECT_TRUE(b.janela.Terminated());
  EXPECT_TRUE(b.frm->LogGravado);
  EXPECT_EQ(b.out.str().find("ERRO"), std::string::npos) << b.out.str();
}

TEST(Bauhaus, ProfessionalNoteWriteBack) {
  TBauhaus b;
  b.Nota(42, {{"COD_PROFISSIONAL", TVexaDbValue::Integer(7)}}, "NOTA_SERVICO_PROFISSIONAL");
  b.Nota(42);  // the branch's own note of the same code stays untouched
  b.frm->vCodProfissional = 7;
  b.servidor.SetRoutes({Rota("POST", "/ws/services/gerar", 200, R"({"DadosNfse":{"Numero":77}})"),
                        Rota("GET", "/ws/services/consultar?NumeroNfse=77", 200,
                             R"({"DadosNfse":{"NumeroNfse":"77","CodigoValidacao":"C0D"}})")});
  b.frm->pEnviaNotaBAUHAUS();
  EXPECT_EQ(b.Coluna("NumeroNFSe", 42, "NOTA_SERVICO_PROFISSIONAL").AsString(), "77");
  EXPECT_EQ(b.Coluna("Assinatura", 42, "NOTA_SERVICO_PROFISSIONAL").AsString(), "C0D");
  EXPECT_FALSE(b.Coluna("XML", 42, "NOTA_SERVICO_PROFISSIONAL").IsNull());
  EXPECT_TRUE(b.Coluna("NumeroNFSe").IsNull());
  EXPECT_TRUE(b.Coluna("XML_RETORNO").IsNull());
}

TEST(Bauhaus, QueryErrorAnswerIsShown) {
  TBauhaus b;
  b.Nota(42, {{"NumeroNFSe", TVexaDbValue::Text("55")}});
  b.servidor.SetRoutes({Rota("GET", "/ws/services/consultar?NumeroNfse=55", 404,
                             R"({"Message":{"Message":"Nota não encontrada","DetailDev":"sem registro"}})")});
  b.frm->pConsultarNotaFiscal();
  EXPECT_EQ(b.janela.LogText(), "Nota não encontrada\nsem registro");
  EXPECT_TRUE(b.Coluna("Assinatura").IsNull());
}

TEST(Bauhaus, RedirectionOnTheSameHostKeepsKeyAndBody) {
  TBauhaus b;
  b.Nota(42);
  TestRestServer::Route r = Rota("POST", "/ws/services/gerar", 307, "");
  r.Headers.push_back({"Location", "/ws/services/gerar2"});
  b.servidor.SetRoutes({r, Rota("POST", "/ws/services/gerar2", 200, R"({"Message":{"Message":"ok"}})")});
  b.frm->pEnviaNotaBAUHAUS();
  const auto req = b.servidor.Requests();
  ASSERT_EQ(req.size(), 2u);
  EXPECT_EQ(req[1].Path, "/ws/services/gerar2");
  EXPECT_EQ(req[1].Body, kCorpoEsperado);
  EXPECT_EQ(req[1].Header("Authorization"), kChave);
  // An answer without NFS-e that is no refusal: the note waits.
  EXPECT_EQ(b.janela.LogText(), "Retorno:\nok\nA nota 42" + std::string(quorvane::kMsgAguardandoPrefeitura));
}

TEST(Bauhaus, RedirectionToAnotherHostIsNotFollowed) {
  TBauhaus b;
  b.Nota(42);
  // "localhost" is the same machine but another host name: the key must not go there.
  TestRestServer::Route r = Rota("POST", "/ws/services/gerar", 302, "Movido");
  r.Headers = {{"Location", "https://localhost:" + std::to_string(b.servidor.Port()) + "/ws/services/gerar2"}};
  b.servidor.SetRoutes({r, Rota("*", "/ws/services/gerar2", 200, R"({"Message":{"Message":"ok"}})")});
  b.frm->pEnviaNotaBAUHAUS();
  EXPECT_EQ(b.servidor.Requests().size(), 1u);
  EXPECT_EQ(b.frm->RESTResponse1.StatusCode, 302);
  EXPECT_EQ(b.janela.LogText(),
            "Resposta inválida da prefeitura: HTTP 302, sem tipo, 6 bytes (guardada em "
            "LogNotaFiscalEletronica/RPS/RPS000042-resposta.txt)\nA nota 42" +
                std::string(quorvane::kMsgAguardandoPrefeitura));
}

TEST(Bauhaus, UntrustedServerIsAnError) {
  TBauhaus b;
  b.Nota(42);
  b.Configuracao("[Bauhaus]\nHostHomologacao=" + b.servidor.Host() + "\n");  // test CA not trusted
  b.servidor.SetRoutes({Rota("POST", "/ws/services/gerar", 200, R"({"Message":{"Message":"ok"}})")});
  const std::string antes = b.base.Estado();
  EXPECT_THROW(b.frm->pEnviaNotaBAUHAUS(), vexa::Exception);
  EXPECT_TRUE(b.servidor.Requests().empty());
  // Nothing went out: the note is as it was (no send mark).
  EXPECT_EQ(b.base.Estado(), antes);
}

// A note marked as sent whose answer was never recorded is first asked for by its RPS.
TEST(Bauhaus, MarkedNoteIsAskedForByItsRpsBeforeAnyPost) {
  const std::string porRps = "/ws/services/consultar?NumeroRps=123";
  const std::string achada = R"({"DadosNfse":{"NumeroNfse":1001,"CodigoValidacao":"C1"}})";
  {
    SCOPED_TRACE("the service issued it: recorded, nothing posted");
    TBauhaus b;
    b.Nota(42, {{"SITUACAO_NFSE", TVexaDbValue::Integer(2)}});
    b.servidor.SetRoutes({Rota("GET", porRps, 200, achada)});
    b.frm->pEnviaNotaBAUHAUS();
    const auto req = b.servidor.Requests();
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0].Path, porRps);
    EXPECT_EQ(req[0].Header("Authorization"), kChave);
    EXPECT_EQ(b.Coluna("NumeroNFSe").AsString(), "1001");
    EXPECT_EQ(b.Coluna("SITUACAO_NFSE").AsInteger(), 4);
    EXPECT_EQ(b.Coluna("Assinatura").AsString(), "C1");
    EXPECT_EQ(b.Coluna("XML").AsString(), achada);
    EXPECT_TRUE(b.janela.Terminated());
    EXPECT_TRUE(b.frm->ExecucaoComSucesso);
  }
  {
    SCOPED_TRACE("the service answers with the NFS-e of another RPS: nothing recorded, nothing posted");
    TBauhaus b;
    b.Nota(42, {{"SITUACAO_NFSE", TVexaDbValue::Integer(2)}});
    b.RegistroDoEnvio();
    b.servidor.SetRoutes(
        {Rota("GET", porRps, 200, R"({"DadosNfse":{"NumeroNfse":1001,"CodigoValidacao":"C1","Rps":{"Numero":124}}})")});
    EXPECT_THROW(b.frm->pEnviaNotaBAUHAUS(), std::exception);
    EXPECT_EQ(b.servidor.Requests().size(), 1u);
    EXPECT_TRUE(b.Coluna("NumeroNFSe").IsNull());
    EXPECT_EQ(b.Coluna("SITUACAO_NFSE").AsInteger(), 2);
  }
  {
    SCOPED_TRACE("the service does not know it: posted again");
    TBauhaus b;
    b.Nota(42, {{"SITUACAO_NFSE", TVexaDbValue::Integer(2)}});
    b.RegistroDoEnvio();
    b.servidor.SetRoutes({Rota("GET", porRps, 404, R"({"Message":{"Code":"ERRO-404","Message":"NFS-e nao encontrada"}})"),
                          Rota("POST", "/ws/services/gerar", 200, R"({"DadosNfse":{"Numero":"1002"}})"),
                          Rota("GET", "/ws/services/consultar?NumeroNfse=1002", 200,
                               R"({"DadosNfse":{"NumeroNfse":"1002","CodigoValidacao":"C2"}})")});
    b.frm->pEnviaNotaBAUHAUS();
    const auto req = b.servidor.Requests();
    ASSERT_EQ(req.size(), 3u);
    EXPECT_EQ(req[1].Path, "/ws/services/gerar");
    // The question and the query over one TLS connection; the send, which may not be
    // repeated, on a connection of its own (never one the server may have closed).
    EXPECT_NE(req[1].Connection, req[0].Connection);
    EXPECT_EQ(req[2].Connection, req[0].Connection);
    EXPECT_EQ(b.Coluna("NumeroNFSe").AsString(), "1002");
    EXPECT_EQ(b.Coluna("Assinatura").AsString(), "C2");
    EXPECT_NE(b.janela.LogText().find("A prefeitura não tem NFS-e para o RPS 123: ele será enviado de novo."),
              std::string::npos)
        << b.janela.LogText();
  }
  // The service's own message is shown; any other answer (not JSON, or JSON of neither
  // kind the service answers with) is told by its status, type and size, and saved as it came.
  for (const auto& [status, corpo] : std::vector<std::pair<int, std::string>>{
           {500, R"({"Message":{"Message":"Falha interna"}})"},
           {404, "<html>nao encontrado</html>"},
           {200, "{}"},
           {404, R"({"status":404,"error":"Not Found","path":"/ws/services/consultar"})"}}) {
    SCOPED_TRACE("an answer that does not say: the note waits, nothing posted: " + corpo);
    TBauhaus b;
    b.Nota(42, {{"SITUACAO_NFSE", TVexaDbValue::Integer(2)}});
    b.servidor.SetRoutes({Rota("GET", porRps, status, corpo)});
    const std::string antes = b.base.Estado();
    b.frm->pEnviaNotaBAUHAUS();
    EXPECT_EQ(b.servidor.Requests().size(), 1u);
    EXPECT_EQ(b.base.Estado(), antes);
    const std::filesystem::path copia = b.dir / "LogNotaFiscalEletronica/RPS/RPS000042-resposta.txt";
    if (corpo.find("Message") == std::string::npos) {
      EXPECT_NE(b.janela.LogText().find("Resposta inválida da prefeitura: HTTP " + std::to_string(status) +
                                        ", application/json, " + std::to_string(corpo.size()) +
                                        " bytes (guardada em LogNotaFiscalEletronica/RPS/RPS000042-resposta.txt)\n"),
                std::string::npos)
          << b.janela.LogText();
      EXPECT_EQ(testsupport::ReadFile(copia), corpo);
    } else {
      EXPECT_NE(b.janela.LogText().find("Falha interna\n"), std::string::npos) << b.janela.LogText();
    }
    EXPECT_NE(b.janela.LogText().find("Não foi possível confirmar se a prefeitura já gerou a NFS-e do RPS 123: a nota "
                                      "continua aguardando; execute o envio de novo mais tarde."),
              std::string::npos)
        << b.janela.LogText();
    EXPECT_FALSE(b.janela.Terminated());
    EXPECT_FALSE(b.frm->ExecucaoComSucesso);
    EXPECT_TRUE(b.frm->LogGravado);
  }
}

// The NFS-e number was recorded, the validation code not: the note is asked for by its
// number, never posted again, and its number is never replaced.
TEST(Bauhaus, RecordedNumberIsCompletedByItsNumberAndNeverReplaced) {
  {
    TBauhaus b;
    b.Nota(42, {{"SITUACAO_NFSE", TVexaDbValue::Integer(4)}, {"NumeroNFSe", TVexaDbValue::Integer(1001)}});
    b.servidor.SetRoutes({Rota("GET", "/ws/services/consultar?NumeroNfse=1001", 200,
                               R"({"DadosNfse":{"NumeroNfse":"1001","CodigoValidacao":"C1"}})")});
    b.frm->pEnviaNotaBAUHAUS();
    ASSERT_EQ(b.servidor.Requests().size(), 1u);
    EXPECT_EQ(b.Coluna("Assinatura").AsString(), "C1");
    EXPECT_EQ(b.Coluna("NumeroNFSe").AsString(), "1001");
    EXPECT_TRUE(b.janela.Terminated());
    EXPECT_TRUE(b.frm->ExecucaoComSucesso);
    // A run that queries a note issued before says so on the banner as every name's query
    // of a note sent before does, then the outcome's banner; never a caption of its own.
    const std::string out = b.out.str();
    const size_t consulta = out.find(std::string("== ") + quorvane::kBannerVerificandoRps + "\n");
    ASSERT_NE(consulta, std::string::npos) << out;
    EXPECT_NE(out.find(std::string("== ") + quorvane::kBannerEmitida + "\n", consulta), std::string::npos) << out;
    EXPECT_EQ(out.find("Consultado"), std::string::npos) << out;
    EXPECT_EQ(b.janela.Banner(), quorvane::kBannerEmitida);
  }
  {
    // The service does not give the code now: the run says to run again later, and the
    // banner says that the note waits, not that it failed.
    TBauhaus b;
    b.Nota(42, {{"SITUACAO_NFSE", TVexaDbValue::Integer(4)}, {"NumeroNFSe", TVexaDbValue::Integer(1001)}});
    b.servidor.SetRoutes({Rota("GET", "/ws/services/consultar?NumeroNfse=1001", 503, "indisponível")});
    b.frm->pEnviaNotaPrefeitura(1, 42, 0);
    EXPECT_NE(b.janela.LogText().find("não foi obtido: execute de novo mais tarde"), std::string::npos)
        << b.janela.LogText();
    EXPECT_EQ(b.janela.Banner(), quorvane::kBannerAguardando) << b.janela.LogText();
    EXPECT_EQ(b.Coluna("NumeroNFSe").AsString(), "1001");
  }
  {
    // A number written while the request was out (another run) stays; the one the
    // service answered now is named, not written.
    TBauhaus b;
    b.Nota(42);
    OutraExecucaoGrava(b, "NumeroNFSe = 999");
    b.servidor.SetRoutes({Rota("POST", "/ws/services/gerar", 200, R"({"DadosNfse":{"Numero":"1001"}})")});
    const std::string msg = testsupport::MessageOf<vexa::Exception>([&] { b.frm->pEnviaNotaBAUHAUS(); });
    EXPECT_NE(msg.find("A nota 42 já tem a NFS-e 999; a NFS-e 1001 informada agora pela prefeitura não foi gravada"),
              std::string::npos)
        << msg;
    EXPECT_EQ(b.Coluna("NumeroNFSe").AsString(), "999");
  }
}

// A note that holds its NFS-e (recorded by the management system) while the record of a
// send whose answer was lost is open: that NFS-e, asked for by its number, resolves the send
// when it is of the RPS the send went out as (the record goes with the write of its
// code); of another RPS, nothing is written and the run says so, naming both.
TEST(Bauhaus, NoteHoldingItsNfseResolvesAnOpenSendOnlyWhenItIsTheSendsRps) {
  const struct {
    const char* rps;  // of the NFS-e, as the service states it
    bool resolvido;
  } casos[] = {{"123", true}, {"999", false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.rps);
    TBauhaus b;
    b.Nota(42, {{"SITUACAO_NFSE", TVexaDbValue::Integer(4)}, {"NumeroNFSe", TVexaDbValue::Integer(1001)}});
    b.RegistroDoEnvio();
    b.servidor.SetRoutes({Rota("GET", "/ws/services/consultar?NumeroNfse=1001", 200,
                               std::string(R"({"DadosNfse":{"NumeroNfse":"1001","CodigoValidacao":"C1","Rps":{"Numero":)") +
                                   c.rps + R"(,"Serie":"1"}}})")});
    b.frm->pEnviaNotaPrefeitura(1, 42, 0);
    const auto registros = b.base.Db().Query("SELECT COUNT(*) FROM QUORVANE_ENVIO").Rows.at(0).at(0).AsInteger();
    EXPECT_EQ(registros, c.resolvido ? 0 : 1);
    EXPECT_EQ(b.Coluna("NumeroNFSe").AsString(), "1001");
    EXPECT_EQ(b.Coluna("Assinatura").IsNull(), !c.resolvido);
    EXPECT_EQ(b.janela.Banner(), c.resolvido ? quorvane::kBannerEmitida : quorvane::kBannerErro) << b.janela.LogText();
    if (!c.resolvido) {
      EXPECT_NE(b.janela.LogText().find("A nota 42 tem a NFS-e 1001, e o envio dela que ficou sem resposta (RPS 123, "
                                        "em 07/03/2025 11:00:00 -03:00) não é o dessa NFS-e: ela tem o RPS 999 onde a "
                                        "nota foi enviada com 123"),
                std::string::npos)
          << b.janela.LogText();
      pontaaponta::ConferirLinhaDoGuia("A nota 42 tem a NFS-e", b.janela.LogText());
    }
  }
}

// Another run recorded the same NFS-e while this run's request was out: as the other
// provider names do, the number is accepted (the note keeps its date) and the run ends
// with the NFS-e issued; no error names one number twice.
TEST(Bauhaus, SameNumberRecordedByAnotherRunIsAccepted) {
  TBauhaus b;
  b.Nota(42);
  OutraExecucaoGrava(b, "NumeroNFSe = 1001, DataEmissaoNFSe = '2025-03-06 08:00:00'");
  b.servidor.SetRoutes({Rota("POST", "/ws/services/gerar", 200, R"({"DadosNfse":{"Numero":"1001"}})"),
                        Rota("GET", "/ws/services/consultar?NumeroNfse=1001", 200,
                             R"({"DadosNfse":{"NumeroNfse":"1001","CodigoValidacao":"C1"}})")});
  b.frm->pEnviaNotaPrefeitura(1, 42, 0);
  EXPECT_EQ(b.janela.LogText().find("ERRO"), std::string::npos) << b.janela.LogText();
  EXPECT_EQ(b.Coluna("NumeroNFSe").AsString(), "1001");
  EXPECT_EQ(b.Coluna("SITUACAO_NFSE").AsString(), "4");
  EXPECT_EQ(b.Coluna("Assinatura").AsString(), "C1");
  EXPECT_EQ(b.Coluna("DataEmissaoNFSe").AsString(), "2025-03-06 08:00:00");
  EXPECT_EQ(b.janela.Banner(), quorvane::kBannerEmitida);
  EXPECT_TRUE(b.frm->ExecucaoComSucesso);
}

// What the run says is what the note holds: another NFS-e recorded meanwhile ends the run
// in error, with no line that says the note waits; a database that refuses the record
// never leaves the banner saying the NFS-e was issued, and the message begins as the
// guide's table has it.
TEST(Bauhaus, RecordThatDoesNotHappenEndsInError) {
  {
    TBauhaus b;
    b.Nota(42);
    OutraExecucaoGrava(b, "NumeroNFSe = 999, SITUACAO_NFSE = 4");
    b.servidor.SetRoutes({Rota("POST", "/ws/services/gerar", 200, R"({"DadosNfse":{"Numero":"1001"}})")});
    b.frm->pEnviaNotaPrefeitura(1, 42, 0);
    const std::string log = b.janela.LogText();
    EXPECT_NE(log.find("ERRO\nA nota 42 já tem a NFS-e 999; a NFS-e 1001"), std::string::npos) << log;
    EXPECT_EQ(log.find("aguardando"), std::string::npos) << log;
    EXPECT_EQ(b.janela.Banner(), quorvane::kBannerErro);
  }
  {
    TBauhaus b;
    b.Nota(42);
    b.base.Db().Execute(
        "CREATE TRIGGER falha BEFORE UPDATE OF NumeroNFSe ON NOTA_SERVICO BEGIN SELECT RAISE(ABORT, 'disco cheio'); "
        "END");
    b.servidor.SetRoutes({Rota("POST", "/ws/services/gerar", 200, R"({"DadosNfse":{"Numero":"1001"}})")});
    b.frm->pEnviaNotaPrefeitura(1, 42, 0);
    const std::string log = b.janela.LogText();
    EXPECT_NE(log.find("ERRO\nNão foi possível gravar a NFS-e 1001 na nota 42: SQLite: erro ao executar o comando: "
                       "disco cheio\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(b.out.str().find(quorvane::kBannerEmitida), std::string::npos) << b.out.str();
    EXPECT_EQ(b.janela.Banner(), quorvane::kBannerAguardando);
    EXPECT_EQ(b.Coluna("SITUACAO_NFSE").AsString(), "2");
  }
}

// An NFS-e number column that holds what management systems keep for "none" (an empty
// text, blanks, zeros) is no NFS-e: the note is posted, never asked for by that number,
// and the NFS-e issued is recorded.
TEST(Bauhaus, EmptyBlankOrZeroNumberIsNoNfse) {
  for (const TVexaDbValue& nenhuma :
       {TVexaDbValue::Text(""), TVexaDbValue::Text("0"), TVexaDbValue::Text("  "), TVexaDbValue::Text("000")}) {
    SCOPED_TRACE("NumeroNFSe '" + nenhuma.AsString() + "'");
    TBauhaus b;
    b.Nota(42, {{"NumeroNFSe", nenhuma}});
    b.servidor.SetRoutes({Rota("POST", "/ws/services/gerar", 200, R"({"DadosNfse":{"Numero":"1001"}})"),
                          Rota("GET", "/ws/services/consultar?NumeroNfse=1001", 200,
                               R"({"DadosNfse":{"NumeroNfse":"1001","CodigoValidacao":"C1"}})")});
    b.frm->pEnviaNotaPrefeitura(1, 42, 0);
    const auto req = b.servidor.Requests();
    ASSERT_FALSE(req.empty());
    EXPECT_EQ(req.front().Method, "POST");
    EXPECT_EQ(b.Coluna("NumeroNFSe").AsString(), "1001") << b.janela.LogText();
    EXPECT_EQ(b.Coluna("SITUACAO_NFSE").AsString(), "4");
    EXPECT_EQ(b.janela.Banner(), quorvane::kBannerEmitida);
  }
}

// The NFS-e's issue date recorded with its number: the note's RPS date as always; for a
// note without one, the date the service states, else the date the RPS was sent with (the
// run's date in the issuer's zone, 21:30 in Santa Catarina at 00:30 UTC). A later run that
// completes the note by a query records the date the answer states, and nothing when the
// answer states none.
TEST(Bauhaus, IssueDateOfANoteWithoutRpsDate) {
  testsupport::TFusoDaMaquina fuso("UTC");
  const std::string porRps = "/ws/services/consultar?NumeroRps=123";
  const std::string porNumero = "/ws/services/consultar?NumeroNfse=1001";
  const auto envio = [](const std::string& data) {
    return Rota("POST", "/ws/services/gerar", 200,
                R"({"DadosNfse":{"Numero":"1001")" + (data.empty() ? "" : R"(,"DataEmissao":")" + data + "\"") + "}}");
  };
  const auto consulta = [](const std::string& caminho, const std::string& data) {
    return Rota("GET", caminho, 200,
                R"({"DadosNfse":{"NumeroNfse":"1001","CodigoValidacao":"C1")" +
                    (data.empty() ? "" : R"(,"DataEmissao":")" + data + "\"") + "}}");
  };
  const struct {
    const char* nome;
    TCampos campos;
    std::vector<TestRestServer::Route> rotas;
    const char* esperado;  // nullptr: NULL
  } casos[] = {
      {"the note's RPS date, whatever the service says",
       {},
       {envio("2026-03-29T08:00:00"), consulta(porNumero, "2026-03-29T08:00:00")},
       "2025-03-07 10:20:00"},
      {"no RPS date: the date the send's answer states",
       {{"DataEmissaoRPS", TVexaDbValue::Null()}},
       {envio("2026-03-31T21:33:47"), consulta(porNumero, "")},
       "2026-03-31 21:33:47"},
      {"no RPS date, none in the answer: the date the RPS went with",
       {{"DataEmissaoRPS", TVexaDbValue::Null()}},
       {envio(""), consulta(porNumero, "")},
       "2026-03-31 21:30:00"},
      {"a blank RPS date is none",
       {{"DataEmissaoRPS", TVexaDbValue::Text("  ")}},
       {envio(""), consulta(porNumero, "")},
       "2026-03-31 21:30:00"},
      {"sent by an earlier run, found by its RPS: the date the query states",
       {{"DataEmissaoRPS", TVexaDbValue::Null()}, {"SITUACAO_NFSE", TVexaDbValue::Integer(2)}},
       {consulta(porRps, "2026-03-30T15:00:00")},
       "2026-03-30 15:00:00"},
      {"sent by an earlier run, the query states no date: nothing is recorded",
       {{"DataEmissaoRPS", TVexaDbValue::Null()}, {"SITUACAO_NFSE", TVexaDbValue::Integer(2)}},
       {consulta(porRps, "")},
       nullptr},
      {"recorded without its date by an earlier run: completed by its number",
       {{"DataEmissaoRPS", TVexaDbValue::Null()},
        {"SITUACAO_NFSE", TVexaDbValue::Integer(4)},
        {"NumeroNFSe", TVexaDbValue::Integer(1001)}},
       {consulta(porNumero, "2026-03-30")},
       "2026-03-30 00:00:00"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TBauhaus b;
    b.Nota(42, c.campos);
    b.clock.agora = vexa::EncodeDateTime(2026, 4, 1, 0, 30, 0);
    b.frm->vMunicipioIBGE = kIbge;
    b.frm->DefinirFusoDoEmissor(quorvane::TQuorvaneConfig{});
    b.servidor.SetRoutes(c.rotas);
    b.frm->pEnviaNotaBAUHAUS();
    EXPECT_EQ(b.Coluna("NumeroNFSe").AsString(), "1001") << b.janela.LogText();
    EXPECT_EQ(b.Coluna("Assinatura").AsString(), "C1") << b.janela.LogText();
    const TVexaDbValue data = b.Coluna("DataEmissaoNFSe");
    if (c.esperado) {
      EXPECT_EQ(data.AsString(), c.esperado);
    } else {
      EXPECT_TRUE(data.IsNull()) << data.AsString();
    }
    // The date the RPS went with is the one recorded.
    const auto req = b.servidor.Requests();
    if (!req.empty() && req[0].Method == "POST" && c.campos.count("DataEmissaoRPS")) {
      EXPECT_NE(req[0].Body.find(R"("DataEmissao":"2026-03-31")"), std::string::npos) << req[0].Body;
    }
  }
}

// The statement's date parameter: the database's own date text (SQLite), ISO 8601 with
// its "T" for SQL Server, read the same whatever the server's language.
TEST(Bauhaus, DateParameterOfEachDatabase) {
  const vexa::TDateTime d = vexa::EncodeDateTime(2026, 3, 31, 21, 30, 5);
  EXPECT_EQ(quorvane::DataHoraSql(d, TVexaDbDialect::SQLite).AsString(), "2026-03-31 21:30:05");
  EXPECT_EQ(quorvane::DataHoraSql(d, TVexaDbDialect::TSql).AsString(), "2026-03-31T21:30:05");
  EXPECT_TRUE(quorvane::DataHoraSql(0, TVexaDbDialect::TSql).IsNull());
}

// ---------------------------------------------------------------------------
// End to end: the program's folder (data-link file, management database, settings),
// the service on 127.0.0.1 and whole runs of the emitter, start-up included.

namespace {

struct TProgramaBauhaus : TBauhaus {
  std::string memo;

  TProgramaBauhaus() {
    testsupport::WriteFile(dir / "VELMOR.udl", "[oledb]\r\nProvider=SQLite;Data Source=velmor.db\r\n");
    // The CA file beside the program, named by a relative path.
    std::filesystem::copy_file(testsupport::TestPki::Get().CaCert, dir / "ca-teste.crt");
    Configuracao("[Bauhaus]\nHostHomologacao=" + servidor.Host() + "\n[HTTPS]\nArquivoCA=ca-teste.crt\n");
    base.Parametro("TIPO_NFSE", "BAUHAUS");
    base.Db().Execute(
        "UPDATE FILIAL SET NFSE_CHAVE_ACESSO = ?, NFSE_CODIGO_CNAE = '9602501', NFSE_LISTA_SERVICO_NFSE = '0601', "
        "INSC_MUNICIPAL = '4567'",
        {TVexaDbValue::Text(std::string("  ") + kChave + " ")});
    Nota(42);
  }

  // One headless run of `quorvane 1 42 0`; returns its exit code.
  int Executar() {
    std::ostringstream o, e;
    TRecordingSleeper s;
    TConsoleWindow j(o, e, s);
    TfrmPrincipal programa(j, clock, s, dir.str());
    const int rc = programa.Executar({"1", "42", "0"});
    memo = j.LogText();
    return rc;
  }
};

}  // namespace

TEST(PontaAPontaBauhaus, InvoiceIssuedAndTheRerunFindsNothingToSend) {
  TProgramaBauhaus p;
  p.servidor.SetRoutes(
      {Rota("POST", "/ws/services/gerar", 200,
            R"({"DadosNfse":{"Numero":2025000123,"DataEmissao":"2025-03-07T10:21:00","Mensagem":"NFS-e gerada"}})"),
       Rota("GET", "/ws/services/consultar?NumeroNfse=2025000123", 200,
            R"({"DadosNfse":{"NumeroNfse":2025000123,"CodigoValidacao":"9F3A-77C1"}})")});
  EXPECT_EQ(p.Executar(), 0) << p.memo;

  const auto req = p.servidor.Requests();
  ASSERT_EQ(req.size(), 2u) << p.memo;
  EXPECT_EQ(req[0].Body, kCorpoEsperado);
  EXPECT_EQ(req[0].Header("Authorization"), kChave);  // the branch's key, blanks trimmed
  EXPECT_EQ(req[1].Path, "/ws/services/consultar?NumeroNfse=2025000123");
  EXPECT_EQ(req[1].Connection, req[0].Connection);  // the run opens one TLS connection
  EXPECT_EQ(p.Coluna("SITUACAO_NFSE").AsInteger(), 4);
  EXPECT_EQ(p.Coluna("NumeroNFSe").AsString(), "2025000123");
  EXPECT_EQ(p.Coluna("CodigoVerificacao").AsString(), "9F3A-77C1");
  EXPECT_EQ(p.Coluna("Assinatura").AsString(), "9F3A-77C1");
  EXPECT_EQ(p.Coluna("DataEmissaoNFSe").AsString(), "2025-03-07 10:20:00");
  EXPECT_NE(p.Coluna("XML").AsString().find("9F3A-77C1"), std::string::npos);
  EXPECT_NE(p.Coluna("XML_RETORNO").AsString().find("\"DadosNota\""), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(p.dir / "LogNotaFiscalEletronica/RPS/RPS000042.json"));
  EXPECT_NE(p.memo.find("Número da Nota Fiscal: 2025000123\n"), std::string::npos) << p.memo;
  // The closing summary of every provider name, its date as dd/mm/yyyy.
  EXPECT_NE(p.memo.find("Nota Fiscal gerada com sucesso\n \n"), std::string::npos) << p.memo;
  EXPECT_NE(p.memo.find("NFS-e Número....: 2025000123\nCod. Verificação: 9F3A-77C1\nData de Emissão.: "),
            std::string::npos)
      << p.memo;
  EXPECT_EQ(p.memo.find(kChave), std::string::npos);
  const std::string arquivo = testsupport::ReadFile(p.dir / "LogNotaFiscalEletronica/LogNotaServico.log");
  EXPECT_NE(arquivo.find("| nota 42 | profissional 0 | provedor BAUHAUS ===\n" + p.memo + "\n"), std::string::npos)
      << arquivo;

  // The note is issued (Assinatura set): a second run has nothing to send, and says so
  // as its outcome.
  p.servidor.Reset();
  EXPECT_EQ(p.Executar(), 0) << p.memo;
  EXPECT_TRUE(p.servidor.Requests().empty());
  EXPECT_EQ(p.Coluna("NumeroNFSe").AsString(), "2025000123");
  EXPECT_NE(p.memo.find("Nota 42 já emitida: NFS-e 2025000123."), std::string::npos) << p.memo;
  EXPECT_EQ(p.memo.find("ERRO"), std::string::npos) << p.memo;
}

TEST(PontaAPontaBauhaus, RejectedNoteIsSentAgainByTheNextRun) {
  TProgramaBauhaus p;
  p.servidor.SetRoutes({Rota("POST", "/ws/services/gerar", 422,
                             R"({"Message":{"Message":"Tomador inválido","DetailError":["CPF não confere"]}})")});
  const std::string antes = p.base.Estado();
  EXPECT_NE(p.Executar(), 0);
  EXPECT_NE(p.memo.find("Retorno:\nTomador inválido\nCPF não confere"), std::string::npos) << p.memo;
  EXPECT_TRUE(p.Coluna("NumeroNFSe").IsNull());
  EXPECT_TRUE(p.Coluna("Assinatura").IsNull());
  EXPECT_TRUE(std::filesystem::exists(p.dir / "LogNotaFiscalEletronica/LogNotaServico.log"));

  // Corrected at the municipality: the next run sends the same note and records it.
  p.servidor.Reset();
  p.servidor.SetRoutes({Rota("POST", "/ws/services/gerar", 200, R"({"DadosNfse":{"Numero":"88"}})"),
                        Rota("GET", "/ws/services/consultar?NumeroNfse=88", 200,
                             R"({"DadosNfse":{"NumeroNfse":"88","CodigoValidacao":"OK1"}})")});
  EXPECT_EQ(p.Executar(), 0) << p.memo;
  EXPECT_EQ(p.servidor.Requests().size(), 2u);
  EXPECT_EQ(p.Coluna("NumeroNFSe").AsString(), "88");
  EXPECT_EQ(p.Coluna("SITUACAO_NFSE").AsInteger(), 4);
}

TEST(PontaAPontaBauhaus, TransportFailureShowsTheErrorAndTheAnswerReceived) {
  TProgramaBauhaus p;
  p.Configuracao("[Bauhaus]\nHostHomologacao=127.0.0.1:1\n");  // nothing listens there
  EXPECT_NE(p.Executar(), 0);
  EXPECT_NE(p.memo.find("ERRO\nFalha na comunicação com https://127.0.0.1:1/ws/services/gerar"), std::string::npos)
      << p.memo;
  EXPECT_TRUE(p.Coluna("NumeroNFSe").IsNull());
  EXPECT_TRUE(std::filesystem::exists(p.dir / "LogNotaFiscalEletronica/LogNotaServico.log"));
}

// A note whose NFS-e number the service does not know (the management system wrote
// another note's number, or a number of another service): asked for by that number once,
// the run ends in error saying that the service does not know that NFS-e and what to
// check, on every run and whatever the note's status; nothing is recorded or posted.
TEST(Bauhaus, NfseNumberTheServiceDoesNotKnowEndsInErrorSayingWhatToCheck) {
  for (const bool marcada : {false, true}) {
    SCOPED_TRACE(marcada ? "the note marked as sent" : "the note not marked");
    TBauhaus b;
    TCampos campos{{"NumeroNFSe", TVexaDbValue::Integer(55)}};
    if (marcada) campos["SITUACAO_NFSE"] = TVexaDbValue::Integer(2);
    b.Nota(42, campos);
    const std::string antes = b.base.Estado();
    for (int execucao = 1; execucao <= 2; ++execucao) {
      SCOPED_TRACE(execucao);
      b.servidor.Reset();
      b.servidor.SetRoutes({Rota("GET", "/ws/services/consultar?NumeroNfse=55", 404,
                                 R"({"Message":{"Code":"ERRO-404","Message":"NFS-e nao encontrada"}})")});
      b.frm->pEnviaNotaPrefeitura(1, 42, 0);
      EXPECT_EQ(b.servidor.Requests().size(), 1u);
      const std::string log = b.janela.LogText();
      EXPECT_NE(log.find("NFS-e nao encontrada\nERRO\nA prefeitura não conhece a NFS-e 55 que a nota 42 tem em "
                         "NumeroNFSe: o registro dela não pode ser completado. Confira no portal da prefeitura a "
                         "NFS-e desta nota: se o número é outro, corrija NumeroNFSe no sistema de gestão; se a "
                         "nota não tem NFS-e, apague NumeroNFSe; e execute de novo.\n"),
                std::string::npos)
          << log;
      EXPECT_EQ(log.find("mais tarde"), std::string::npos) << log;
      EXPECT_EQ(b.janela.Banner(), quorvane::kBannerErro);
      EXPECT_EQ(b.base.Estado(), antes);
      EXPECT_FALSE(b.frm->ExecucaoComSucesso);
    }
  }
}

// The query that completes a recorded NFS-e answered by something other than the service
// (a server's own JSON 404): told by its status, type and size, saved as it came, and
// nothing recorded; the next run asks again.
TEST(Bauhaus, QueryAnsweredByAnotherThanTheServiceIsToldAndSaved) {
  TBauhaus b;
  b.Nota(42, {{"NumeroNFSe", TVexaDbValue::Integer(55)}});
  const std::string corpo = R"({"status":404,"error":"Not Found","path":"/ws/services/consultar"})";
  b.servidor.SetRoutes({Rota("GET", "/ws/services/consultar?NumeroNfse=55", 404, corpo)});
  const std::string antes = b.base.Estado();
  b.frm->pEnviaNotaBAUHAUS();
  EXPECT_EQ(b.servidor.Requests().size(), 1u);
  EXPECT_NE(b.janela.LogText().find("Resposta inválida da prefeitura: HTTP 404, application/json, " +
                                    std::to_string(corpo.size()) +
                                    " bytes (guardada em LogNotaFiscalEletronica/RPS/RPS000042-resposta.txt)\n"
                                    "O código de verificação da NFS-e 55 não foi obtido"),
            std::string::npos)
      << b.janela.LogText();
  EXPECT_EQ(testsupport::ReadFile(b.dir / "LogNotaFiscalEletronica/RPS/RPS000042-resposta.txt"), corpo);
  EXPECT_EQ(b.base.Estado(), antes);
  EXPECT_FALSE(b.frm->ExecucaoComSucesso);
}
