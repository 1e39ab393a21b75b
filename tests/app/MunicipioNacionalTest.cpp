// The national emission service of the test municipality (tests/municipio/nacional.py),
// driven by the component's national provider over HTTPS, in the program folder that
// scripts/demo_ambiente.py makes for the national standard: its catalogue selects the
// provider and gives the service's address, its schema folder the official schemas.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "TestProcesso.hpp"
#include "TestSupport.hpp"
#include "TestXmllint.hpp"
#include "TestXmlsec.hpp"
#include "VexaHttpClient.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.DateTime.hpp"

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

void Rodar(const std::string& cmd) {
  std::string out;
  if (testsupport::RunCommand(cmd, &out) != 0) throw std::runtime_error(cmd + "\n" + out);
}

std::string DemoAmbiente(const std::string& AArgs) {
  return testsupport::PythonShell() + " " + Q(testsupport::SourceDir() / "scripts/demo_ambiente.py") + " " + AArgs;
}

// Cuiabá, the demo municipality of COPLAN, put on the national standard by the demo folder.
constexpr int kMunicipio = 5103403;
constexpr const char* kCNPJ = "11222333000181";

// The demo folder made for the national standard, once, and the test municipality serving it.
struct TMunicipioNacional {
  TempDir dir;
  fs::path pasta = dir / "programa";
  fs::path controle = dir / "modo";
  fs::path diario = dir / "municipio.log";
  fs::path emitidas = dir / "emitidas.log";
  std::string porta;
  std::unique_ptr<testsupport::TestProcesso> servidor;

  TMunicipioNacional() {
    const fs::path src = testsupport::SourceDir();
    Rodar(DemoAmbiente("preparar --nacional --pasta " + Q(pasta) + " --raiz " + Q(src) + " --provedor COPLAN"));
    const fs::path certs = pasta / "certificados";
    servidor = std::make_unique<testsupport::TestProcesso>(std::vector<std::string>{
        testsupport::Python(), (src / "tests/municipio/municipio_teste.py").string(), "--cert",
        (certs / "servidor.crt").string(), "--key", (certs / "servidor.key").string(), "--ca",
        (certs / "ca.crt").string(), "--controle", controle.string(), "--diario", diario.string(), "--emitidas",
        emitidas.string(), "--parar-com-stdin"});
    const std::string linha = servidor->PrimeiraLinha();
    if (linha.rfind("porta=", 0) != 0) throw std::runtime_error("test municipality: " + linha);
    porta = linha.substr(6);
    Rodar(DemoAmbiente("catalogo --nacional --pasta " + Q(pasta) + " --porta " + porta));
  }
  static TMunicipioNacional& Get() {
    static TMunicipioNacional m;
    return m;
  }
  void Modo(const char* AModo) { testsupport::WriteFile(controle, AModo); }
  std::string Base() const { return "https://127.0.0.1:" + porta + "/SefinNacional"; }
  // The lines a file got since it had ADe bytes.
  static std::vector<std::string> Linhas(const fs::path& AArquivo, size_t ADe) {
    std::vector<std::string> r;
    if (!fs::exists(AArquivo)) return r;
    std::istringstream in(testsupport::ReadFile(AArquivo).substr(ADe));
    for (std::string s; std::getline(in, s);) r.push_back(s);
    return r;
  }
  static size_t Tamanho(const fs::path& AArquivo) { return fs::exists(AArquivo) ? fs::file_size(AArquivo) : 0; }
};

// A DPS number used by no other emission of this process.
std::string NovoNumero() {
  static int n = 0;
  return std::to_string(7000 + ++n);
}

// The DPS Id of a note of the demo branch: municipality, CNPJ, series 1, the number.
std::string IdDps(const std::string& ANumero) {
  return "DPS" + std::to_string(kMunicipio) + "2" + kCNPJ + "00001" + std::string(15 - ANumero.size(), '0') + ANumero;
}

// The component as the program sets it for the demo folder: its catalogue, its schema
// folder, its company certificate, the homologation environment, the demo municipality.
struct TComponente {
  TMunicipioNacional& m = TMunicipioNacional::Get();
  TempDir dir;
  vexa::TVexaNFSeX c;

  TComponente() {
    m.Modo("emitir");
    vexa::TConfiguracoesNFSe& cfg = c.Configuracoes();
    cfg.Arquivos().SetIniServicos((m.pasta / "VexaNFSeXServicos.ini").string());
    cfg.Arquivos().SetPathSchemas((m.pasta / "NFSeSchemas").string());
    cfg.Arquivos().SetPathSalvar(dir.str());
    cfg.Arquivos().PathNFSe = dir.str();
    cfg.Geral().MontarPathSchema = true;
    cfg.Geral().SetSSLLib(vexa::libOpenSSL);
    cfg.Geral().SetSSLXmlSignLib(vexa::xsLibXml2);
    cfg.Certificados().SetArquivoPFX((m.pasta / "certificados/My/empresa.pfx").string());
    cfg.Certificados().SetSenha("demo1234");
    c.SSL().CAFile = (m.pasta / "certificados/ca.crt").string();
    cfg.WebServices().Ambiente = vexa::taHomologacao;
    cfg.Geral().Emitente().CNPJ = kCNPJ;
    cfg.Geral().Emitente().InscMun = "12345";
    c.LerCidades();
    cfg.Geral().SetCodigoMunicipio(kMunicipio);
  }

  // A note of the demo branch (optant ME/EPP, its approximate taxes of the Simples Nacional
  // at 6%): a haircut for a person, ISS at 2%, DPS number ANumero.
  vexa::TNFSe& Nota(const std::string& ANumero) {
    vexa::TNFSe& n = c.NotasFiscais().New()->NFSe();
    n.IdentificacaoRps.Numero = ANumero;
    n.IdentificacaoRps.Serie = "1";
    n.DataEmissao = vexa::EncodeDateTime(2026, 3, 10, 9, 30, 0);
    n.Competencia = vexa::EncodeDate(2026, 3, 10);
    n.verAplic = "Quorvane teste";
    n.OptanteSN = vexa::osnOptanteMEEPP;
    n.Prestador.IdentificacaoPrestador.CpfCnpj = kCNPJ;
    n.Prestador.IdentificacaoPrestador.InscricaoMunicipal = "12345";
    n.Prestador.Endereco.CodigoMunicipio = std::to_string(kMunicipio);
    n.Prestador.Endereco.UF = "MT";
    n.Tomador.IdentificacaoTomador.CpfCnpj = "52998224725";
    n.Tomador.RazaoSocial = "Maria Cliente";
    n.Servico.CodigoMunicipio = std::to_string(kMunicipio);
    n.Servico.ItemListaServico = "060101";
    n.Servico.Discriminacao = "Corte e escova";
    n.Servico.Valores.ValorServicos = 150;
    n.Servico.Valores.tribMun.tribISSQN = vexa::tiOperacaoTributavel;
    n.Servico.Valores.tribMun.tpRetISSQN = vexa::trNaoRetido;
    n.Servico.Valores.tribMun.pAliq = 2;
    n.Servico.Valores.totTrib.indTotTrib = vexa::indSim;
    n.Servico.Valores.totTrib.pTotTribSN = 6;
    return n;
  }
  const vexa::TNFSeEmiteResponse& Emitir() {
    c.Emitir("1", vexa::meAutomatico, false);
    return c.WebService().Emite();
  }
  std::vector<fs::path> NFSeSalvas() const {
    std::vector<fs::path> r;
    for (const auto& f : fs::recursive_directory_iterator(dir.path()))
      if (f.is_regular_file() && f.path().string().size() > 9 &&
          f.path().string().compare(f.path().string().size() - 9, 9, "-nfse.xml") == 0)
        r.push_back(f.path());
    return r;
  }
};

std::vector<std::string> Codigos(const vexa::TNFSeEventoCollection& AErros) {
  std::vector<std::string> r;
  for (int i = 0; i < AErros.Count(); ++i) r.push_back(AErros.Items(i).Codigo);
  return r;
}

bool Registrado() { return vexa::TVexaNFSeXProviderManager::Registrado(vexa::proPadraoNacional, vexa::ve101); }

}  // namespace

// A DPS signed by the component is issued: the answer read by the national provider
// (number, key, the NFS-e loaded and saved, verifying and valid against the official
// schema), the journal and the ledger; the same DPS again is the service's E0014 with the
// key; the DPS and the NFS-e are found by their Id and key.
TEST(MunicipioNacional, IssuesTheSignedDpsAndAnswersAboutIt) {
  if (!Registrado()) GTEST_SKIP() << "the national provider is not in this build";
  TComponente e;
  ASSERT_NE(e.c.Provider(), nullptr);
  EXPECT_EQ(e.c.Provider()->ConfigGeral().Provedor, vexa::proPadraoNacional);
  EXPECT_EQ(e.c.Provider()->ConfigGeral().Versao, vexa::ve101);
  const size_t diario = TMunicipioNacional::Tamanho(e.m.diario);
  const size_t emitidas = TMunicipioNacional::Tamanho(e.m.emitidas);
  const std::string numero = NovoNumero();
  e.Nota(numero);
  const vexa::TNFSeEmiteResponse& r = e.Emitir();
  ASSERT_TRUE(r.Sucesso) << testing::PrintToString(Codigos(r.Erros())) << r.ArquivoRetorno;
  const std::string nfse = r.NumeroNota, chave = r.Link;
  EXPECT_TRUE(std::regex_match(nfse, std::regex("[1-9][0-9]{11}"))) << nfse;
  EXPECT_TRUE(std::regex_match(chave, std::regex(std::to_string(kMunicipio) + "22" + kCNPJ + "0" + nfse +
                                                 "[0-9]{4}[0-9]{10}")))
      << chave;
  EXPECT_EQ(r.idNota, IdDps(numero));
  const vexa::TNFSe& lida = e.c.NotasFiscais().Items(0)->NFSe();
  EXPECT_EQ(lida.Numero, nfse);
  EXPECT_EQ(lida.CodigoVerificacao, chave);
  EXPECT_EQ(lida.Servico.Valores.ValorIss, 3);

  EXPECT_EQ(TMunicipioNacional::Linhas(e.m.emitidas, emitidas), std::vector<std::string>{"rps=" + numero +
                                                                                         " nfse=" + nfse});
  const auto linhas = TMunicipioNacional::Linhas(e.m.diario, diario);
  ASSERT_EQ(linhas.size(), 1u) << testing::PrintToString(linhas);
  EXPECT_EQ(linhas[0], "/SefinNacional NFSe_Post cert=SALAO EXEMPLO LTDA:11222333000181 assinaturas=1 -> emitida " +
                           nfse + " " + chave);

  const auto salvas = e.NFSeSalvas();
  ASSERT_EQ(salvas.size(), 1u);
  EXPECT_EQ(testsupport::ContarAssinaturas(salvas[0]), 2);  // the municipality's and the DPS's
  EXPECT_EQ(testsupport::FalhasDeAssinatura(salvas[0], e.m.pasta / "certificados/ca.crt"),
            std::vector<std::string>{});
  std::string xmllint;
  EXPECT_EQ(
      testsupport::ValidarComoXmllint(
          testsupport::SourceDir() / "resources/NFSeSchemas/PadraoNacional/1.01/NFSe_v1.01.xsd", salvas[0], &xmllint),
      0)
      << xmllint;

  // The same DPS again: the service already issued it, and names its NFS-e.
  TComponente outra;
  outra.Nota(numero);
  const vexa::TNFSeEmiteResponse& de_novo = outra.Emitir();
  EXPECT_FALSE(de_novo.Sucesso);
  ASSERT_FALSE(de_novo.Erros().Count() == 0);
  EXPECT_EQ(de_novo.Erros().Items(0).Codigo, "E0014");
  EXPECT_EQ(de_novo.Link, chave);
  EXPECT_EQ(TMunicipioNacional::Linhas(e.m.emitidas, emitidas).size(), 1u);

  outra.c.ConsultarDPSPorChave(IdDps(numero));
  const auto& dps = outra.c.WebService().ConsultaNFSeporRps();
  EXPECT_TRUE(dps.Sucesso) << dps.ArquivoRetorno;
  EXPECT_EQ(dps.idNota, chave);

  outra.c.ConsultarNFSePorChave(chave);
  const auto& consulta = outra.c.WebService().ConsultaNFSe();
  EXPECT_TRUE(consulta.Sucesso) << consulta.ArquivoRetorno;
  const vexa::TNFSe& consultada = outra.c.NotasFiscais().Items(0)->NFSe();
  EXPECT_EQ(consultada.Numero, nfse);
  EXPECT_EQ(consultada.CodigoVerificacao, chave);
}

// What the service refuses is not issued: a DPS without signature, and one the official
// schema refuses (sent without the component's own validation).
TEST(MunicipioNacional, RefusesAnUnsignedOrInvalidDps) {
  if (!Registrado()) GTEST_SKIP() << "the national provider is not in this build";
  struct Caso {
    const char* Nome;
    std::function<void(TComponente&)> Preparar;
    std::string Journal;  // the journal line's end
  };
  const std::vector<Caso> casos = {
      {"unsigned", [](TComponente& e) { e.c.Provider()->ConfigAssinar().RpsGerarNFSe = false; },
       "assinaturas=0 -> recusada E9003"},
      {"outside the schema",
       [](TComponente& e) {
         e.c.Provider()->ConfigSchemas().Validar = false;
         e.c.NotasFiscais().Items(0)->NFSe().Servico.Valores.DescontoIncondicionado = -5;
       },
       "assinaturas=1 -> recusada E9004"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    TComponente e;
    const size_t emitidas = TMunicipioNacional::Tamanho(e.m.emitidas);
    const size_t diario = TMunicipioNacional::Tamanho(e.m.diario);
    e.Nota(NovoNumero());
    k.Preparar(e);
    const vexa::TNFSeEmiteResponse& r = e.Emitir();
    EXPECT_FALSE(r.Sucesso);
    ASSERT_GT(r.Erros().Count(), 0);
    EXPECT_EQ(r.Erros().Items(0).Codigo, k.Journal.substr(k.Journal.size() - 5))
        << testing::PrintToString(Codigos(r.Erros()));
    EXPECT_EQ(r.NumeroNota, "");
    EXPECT_EQ(TMunicipioNacional::Linhas(e.m.emitidas, emitidas), std::vector<std::string>{});
    const auto linhas = TMunicipioNacional::Linhas(e.m.diario, diario);
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_NE(linhas[0].find("NFSe_Post cert=SALAO EXEMPLO LTDA:11222333000181 " + k.Journal), std::string::npos)
        << linhas[0];
  }
}

// In the control mode "perder" the NFS-e is issued and the connection closed without an
// answer: the send gets none, the ledger has the note, and the DPS query finds its key.
TEST(MunicipioNacional, LostAnswerModeIssuesWithoutAnswering) {
  if (!Registrado()) GTEST_SKIP() << "the national provider is not in this build";
  TComponente e;
  const size_t emitidas = TMunicipioNacional::Tamanho(e.m.emitidas);
  const std::string numero = NovoNumero();
  e.Nota(numero);
  e.m.Modo("perder");
  const vexa::TNFSeEmiteResponse& r = e.Emitir();
  e.m.Modo("emitir");
  EXPECT_FALSE(r.Sucesso);
  EXPECT_EQ(r.NumeroNota, "");
  EXPECT_EQ(r.Link, "");
  const auto ledger = TMunicipioNacional::Linhas(e.m.emitidas, emitidas);
  ASSERT_EQ(ledger.size(), 1u);
  const std::string nfse = ledger[0].substr(ledger[0].find("nfse=") + 5);

  TComponente depois;
  depois.c.ConsultarDPSPorChave(IdDps(numero));
  const auto& dps = depois.c.WebService().ConsultaNFSeporRps();
  ASSERT_TRUE(dps.Sucesso) << dps.ArquivoRetorno;
  depois.c.ConsultarNFSePorChave(dps.idNota);
  ASSERT_TRUE(depois.c.WebService().ConsultaNFSe().Sucesso);
  EXPECT_EQ(depois.c.NotasFiscais().Items(0)->NFSe().Numero, nfse);
}

// What the component never asks: an Id or a key of the wrong form, a DPS or key never
// issued, the HEAD form of the DPS query, a request without the client certificate or
// with a body that is no JSON; each answered with its status and, but for HEAD, the
// service's error object.
TEST(MunicipioNacional, AnswersRequestsTheComponentDoesNotMake) {
  if (!Registrado()) GTEST_SKIP() << "the national provider is not in this build";
  TComponente e;
  const std::string numero = NovoNumero();
  e.Nota(numero);
  ASSERT_TRUE(e.Emitir().Sucesso);
  TMunicipioNacional& m = e.m;
  const fs::path certs = m.pasta / "certificados";
  const auto certificado = vexa::platform::HttpClientCertificate::FromPem(
      testsupport::ReadFile(certs / "empresa.crt"), testsupport::ReadFile(certs / "empresa.key"));
  struct Caso {
    const char* Metodo;
    std::string Caminho;
    bool Certificado;
    long Status;
    std::string Erro;  // the error's member and code (HEAD: none)
  };
  const std::string desconhecida = IdDps("9" + numero);
  const std::vector<Caso> casos = {
      {"HEAD", "/dps/" + IdDps(numero), true, 200, ""},
      {"HEAD", "/dps/" + desconhecida, true, 404, ""},
      {"HEAD", "/dps/DPS123", true, 400, ""},
      {"GET", "/dps/" + desconhecida, true, 404, R"("erro":{"codigo":"E9010")"},
      {"GET", "/dps/DPS123", true, 400, R"("erro":{"codigo":"E9009")"},
      {"GET", "/nfse/" + std::string(50, '1'), true, 404, R"("erro":{"codigo":"E9012")"},
      {"GET", "/nfse/123", true, 400, R"("erro":{"codigo":"E9011")"},
      {"GET", "/dps/" + IdDps(numero), false, 401, R"("erro":{"codigo":"E9000")"},
      {"POST", "/nfse", false, 403, R"("erros":[{"codigo":"E9000")"},
      {"POST", "/nfse", true, 400, R"("erros":[{"codigo":"E9001")"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.Metodo) + " " + k.Caminho + (k.Certificado ? "" : " without certificate"));
    vexa::platform::HttpRequest pedido;
    pedido.Method = k.Metodo;
    pedido.Url = m.Base() + k.Caminho;
    pedido.ExtraCaFile = (certs / "ca.crt").string();
    if (k.Certificado) pedido.ClientCertificate = certificado;
    if (pedido.Method == "POST") {
      pedido.Headers = {"Content-Type: application/json"};
      pedido.Body = "not json";
    }
    vexa::platform::HttpClient http;
    const vexa::platform::HttpResponse r = http.Perform(pedido);
    ASSERT_TRUE(r.Ok()) << r.ErrorText;
    EXPECT_EQ(r.StatusCode, k.Status);
    if (!k.Erro.empty()) {
      EXPECT_NE(r.Body.find(k.Erro), std::string::npos) << r.Body;
    }
  }
}

// The service's own rules that no schema states: a DPS that breaks one is refused with the
// service's code (HTTP 400) and nothing is issued; the DPS each rule asks for is issued,
// with the ISS of the rate it takes (the register's of the municipality of incidence for a
// provider outside the Simples Nacional where that one is active, the DPS's elsewhere, none
// under a special regime); a taxable DPS without special regime that states no rate where
// no register gives one is refused.
TEST(MunicipioNacional, RefusesByTheServicesOwnRules) {
  if (!Registrado()) GTEST_SKIP() << "the national provider is not in this build";
  auto foraDoSimples = [](vexa::TNFSe& n) {
    n.OptanteSN = vexa::osnNaoOptante;
    n.Servico.Valores.totTrib = {};
    n.Servico.Valores.totTrib.pTotTribFed = 13.45;
    n.Servico.Valores.totTrib.pTotTribMun = 2;
  };
  const struct {
    const char* nome;
    std::function<void(vexa::TNFSe&)> preparar;
    const char* codigo;  // empty: issued, with the ISS below
    double iss;
  } casos[] = {
      {"ME/EPP stating no approximate taxes", [](vexa::TNFSe& n) { n.Servico.Valores.totTrib = {}; }, "E0712", 0},
      {"outside the Simples Nacional with its percentage",
       [](vexa::TNFSe& n) {
         n.OptanteSN = vexa::osnNaoOptante;
         n.Servico.Valores.tribMun.pAliq = 0;
       },
       "E0713", 0},
      {"outside the Simples Nacional stating no approximate taxes",
       [](vexa::TNFSe& n) {
         n.OptanteSN = vexa::osnNaoOptante;
         n.Servico.Valores.tribMun.pAliq = 0;
         n.Servico.Valores.totTrib = {};
       },
       "E0713", 0},
      {"outside the Simples Nacional with the rate", foraDoSimples, "E0617", 0},
      // The municipality of incidence by the LC 116/2003, art. 3: the provider's for 06.01
      // wherever it is provided; the place of service for 07.10, here São Paulo, which is
      // not active in the national system (no register, the DPS's rate).
      {"outside the Simples Nacional with the rate, 06.01 provided off the national system",
       [&](vexa::TNFSe& n) {
         foraDoSimples(n);
         n.Servico.CodigoMunicipio = "3550308";
       },
       "E0617", 0},
      {"outside the Simples Nacional with the rate, 07.10 provided off the national system",
       [&](vexa::TNFSe& n) {
         foraDoSimples(n);
         n.Servico.CodigoMunicipio = "3550308";
         n.Servico.ItemListaServico = "071002";
       },
       "", 3},
      // There the DPS states the rate, which the service takes from no register.
      {"outside the Simples Nacional without the rate, 07.10 provided off the national system",
       [&](vexa::TNFSe& n) {
         foraDoSimples(n);
         n.Servico.Valores.tribMun.pAliq = 0;
         n.Servico.CodigoMunicipio = "3550308";
         n.Servico.ItemListaServico = "071002";
       },
       "E9014", 0},
      {"in the Simples Nacional without the rate, 07.10 provided off the national system",
       [&](vexa::TNFSe& n) {
         n.Servico.Valores.tribMun.pAliq = 0;
         n.Servico.CodigoMunicipio = "3550308";
         n.Servico.ItemListaServico = "071002";
       },
       "E9014", 0},
      {"a special regime with the rate", [](vexa::TNFSe& n) { n.RegimeEspecialTributacao = vexa::retEstimativa; },
       "E0604", 0},
      {"a special regime on an immune operation",
       [](vexa::TNFSe& n) {
         n.RegimeEspecialTributacao = vexa::retEstimativa;
         n.Servico.Valores.tribMun.pAliq = 0;
         n.Servico.Valores.tribMun.tribISSQN = vexa::tiImunidade;
       },
       "E0172", 0},
      {"outside the Simples Nacional without the rate",
       [&](vexa::TNFSe& n) {
         foraDoSimples(n);
         n.Servico.Valores.tribMun.pAliq = 0;
       },
       "", 3},
      {"MEI stating no approximate taxes",
       [](vexa::TNFSe& n) {
         n.OptanteSN = vexa::osnOptanteMEI;
         n.Servico.Valores.totTrib = {};
       },
       "", 3},
      {"a special regime without the rate",
       [](vexa::TNFSe& n) {
         n.RegimeEspecialTributacao = vexa::retEstimativa;
         n.Servico.Valores.tribMun.pAliq = 0;
       },
       "", 0},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.nome);
    TComponente e;
    const size_t emitidas = TMunicipioNacional::Tamanho(e.m.emitidas);
    const size_t diario = TMunicipioNacional::Tamanho(e.m.diario);
    k.preparar(e.Nota(NovoNumero()));
    const vexa::TNFSeEmiteResponse& r = e.Emitir();
    const auto linhas = TMunicipioNacional::Linhas(e.m.diario, diario);
    ASSERT_EQ(linhas.size(), 1u);
    if (*k.codigo) {
      EXPECT_FALSE(r.Sucesso);
      ASSERT_GT(r.Erros().Count(), 0);
      EXPECT_EQ(r.Erros().Items(0).Codigo, k.codigo) << testing::PrintToString(Codigos(r.Erros()));
      EXPECT_EQ(TMunicipioNacional::Linhas(e.m.emitidas, emitidas), std::vector<std::string>{});
      EXPECT_NE(linhas[0].find(std::string("assinaturas=1 -> recusada ") + k.codigo + ": "), std::string::npos)
          << linhas[0];
      continue;
    }
    ASSERT_TRUE(r.Sucesso) << testing::PrintToString(Codigos(r.Erros())) << "\n" << linhas[0];
    EXPECT_EQ(TMunicipioNacional::Linhas(e.m.emitidas, emitidas).size(), 1u);
    EXPECT_EQ(e.c.NotasFiscais().Items(0)->NFSe().Servico.Valores.ValorIss, k.iss);
  }
}
