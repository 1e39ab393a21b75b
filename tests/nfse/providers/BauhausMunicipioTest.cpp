// The Bauhaus provider against the test municipality (tests/municipio/municipio_teste.py)
// on 127.0.0.1: an invoice issued, queried by NFS-e and RPS number and cancelled over
// HTTPS, with the authorisation key the service checks on every request.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>

#include "Bauhaus.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
#include "TestHttpsServer.hpp"
#include "TestProcesso.hpp"
#include "TestSupport.hpp"
#include "VexaDFeSSL.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.DateTime.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;

// Runs the Bauhaus provider end to end over HTTPS against a Python service started as a child
// process. MunicipioBauhaus starts the service and learns its port, and Emissor then sets up a
// component whose catalogue points each operation at that address, so the service must exist
// first. The service is given this key, and a test gives Emissor either the same key or another.
// Besides the component's responses, the tests check the service's request log.
constexpr const char* kChave = "chave-do-municipio";

// The order of the members matters: diario is built from dir, and since destruction runs in
// reverse, servidor goes before the directory that holds its log.
struct MunicipioBauhaus {
  testsupport::TempDir dir;
  fs::path diario = dir / "municipio.log";
  std::unique_ptr<testsupport::TestProcesso> servidor;
  std::string base;  // "https://127.0.0.1:<port>/ws/services/"

  MunicipioBauhaus() {
    // The server certificate and the CA file that Emissor trusts come from this same object, which
    // is what lets the client verify the connection.
    const testsupport::TestPki& pki = testsupport::TestPki::Get();
    servidor = std::make_unique<testsupport::TestProcesso>(testsupport::PythonDosScripts(
        {(testsupport::SourceDir() / "tests/municipio/municipio_teste.py").string(), "--cert", pki.ServerCert.string(),
         "--key", pki.ServerKey.string(), "--ca", pki.CaCert.string(), "--chave", kChave, "--diario", diario.string(),
         "--parar-com-stdin"}));
    const std::string linha = servidor->PrimeiraLinha();
    if (linha.rfind("porta=", 0) != 0) throw std::runtime_error("test municipality: " + linha);
    base = "https://127.0.0.1:" + linha.substr(6) + "/ws/services/";
  }
  // Reads the log afresh on each call, one entry per line; a log that does not exist yet gives an
  // empty list.
  std::vector<std::string> Diario() const {
    std::vector<std::string> l;
    std::istringstream in(fs::exists(diario) ? ReadFile(diario) : "");
    for (std::string s; std::getline(in, s);) l.push_back(s);
    return l;
  }
};

// The component of a Bauhaus municipality whose homologation service is the test one.
struct Emissor {
  // Each Emissor saves into a directory of its own, so Arquivos finds only the files of its own
  // component.
  testsupport::TempDir dir;
  TVexaNFSeX c;

  Emissor(const MunicipioBauhaus& m, const std::string& chave) {
    TConfiguracoesNFSe& cfg = c.Configuracoes();
    cfg.Arquivos().SetPathSalvar(dir.str());
    cfg.Arquivos().Salvar = true;
    cfg.Geral().Salvar = false;
    cfg.WebServices().Salvar = false;
    // The issuing test counts the requests in the service's log, and a query made automatically
    // after cancelling would add to them.
    cfg.Geral().ConsultaAposCancelar = false;
    // Goes with the "Hom" prefix that the catalogue keys below are given; addresses for the other
    // environment are not supplied.
    cfg.WebServices().Ambiente = taHomologacao;
    cfg.Geral().SetSSLHttpLib(httpWinHttp);
    c.SSL().CAFile = testsupport::TestPki::Get().CaCert.string();
    TEmitenteConfNFSe& e = cfg.Geral().Emitente();
    e.CNPJ = "11222333000181";
    e.InscMun = "12345";
    e.WSChaveAutoriz = chave;
    // Catalogue lines in INI form. The section name must equal the code passed to
    // SetCodigoMunicipio, and "Provedor" selects the provider class that the first test checks.
    std::vector<std::string> catalogo = {"[4218707]", "Nome=Tubarao", "UF=SC", "Provedor=Bauhaus"};
    // Six operations share four paths; both kinds of query go to "consultar", for example. Each
    // pair becomes a line such as HomCancelarNFSe=<base>cancelar.
    for (const auto& [chaveOp, op] : std::vector<std::pair<std::string, std::string>>{
             {"Recepcionar", "gerar"},        {"GerarNFSe", "gerar"},       {"ConsultarNFSeRps", "consultar"},
             {"ConsultarNFSe", "consultar"}, {"CancelarNFSe", "cancelar"}, {"SubstituirNFSe", "substituir"}})
      catalogo.push_back("Hom" + chaveOp + "=" + m.base + op);
    cfg.WebServices().Params = catalogo;
    cfg.Geral().SetCodigoMunicipio(4218707);
  }

  void Nota(const std::string& numero) {
    TNFSe& n = c.NotasFiscais().New()->NFSe();
    n.IdentificacaoRps.Numero = numero;
    n.IdentificacaoRps.Serie = "1";
    n.DataEmissaoRps = EncodeDate(2024, 3, 15);
    n.Servico.CodigoMunicipio = "4218707";
    n.Servico.CodigoTributacaoMunicipio = "0601";
    n.Servico.ItemListaServico = "06.01";
    n.Prestador.IdentificacaoPrestador.InscricaoMunicipal = "12345";
    n.Tomador.IdentificacaoTomador.Tipo = tpPF;
    n.Tomador.IdentificacaoTomador.CpfCnpj = "52998224725";
    n.Tomador.RazaoSocial = "Maria Cliente";
    TItemServicoCollectionItem& item = *n.Servico.ItemServico.New();
    item.Quantidade = 1;
    item.Descricao = "Corte e escova";
    item.ValorUnitario = 150;
    n.Servico.Valores.ValorServicos = 150;
    n.Servico.Valores.ValorLiquidoNfse = 150;
  }
  std::vector<fs::path> Arquivos(const std::string& Sufixo) const { return teste::ArquivosTerminadosEm(dir.path(), Sufixo); }
};

// Joins the errors into one line for failure messages, such as "401 Chave de acesso invalida; ",
// and gives an empty text when there are none.
std::string Erros(const TNFSeWebserviceResponse& r) {
  std::string s;
  for (int i = 0; i < r.Erros().Count(); ++i)
    s += r.Erros().Items(i).Codigo + " " + r.Erros().Items(i).Descricao + "; ";
  return s;
}

TEST(BauhausMunicipio, IssuesQueriesAndCancelsAtTheTestMunicipality) {
  MunicipioBauhaus m;
  Emissor e(m, kChave);
  // Checks that the catalogue really led to the Bauhaus provider before any request is sent.
  ASSERT_NE(dynamic_cast<TVexaNFSeProviderBauhaus*>(e.c.Provider().get()), nullptr);

  e.Nota("31");
  e.c.Emitir("1", meAutomatico, false);
  const TNFSeEmiteResponse& emissao = e.c.WebService().Emite();
  ASSERT_TRUE(emissao.Sucesso) << Erros(emissao);
  // Kept as a copy because the queries, the cancellation and the log check below all use it.
  const std::string numero = emissao.NumeroNota;
  EXPECT_TRUE(std::regex_match(numero, std::regex("[0-9]{12}"))) << numero;

  e.c.ConsultarNFSePorNumero(numero);
  const TNFSeConsultaNFSeResponse& porNumero = e.c.WebService().ConsultaNFSe();
  ASSERT_TRUE(porNumero.Sucesso) << Erros(porNumero);
  EXPECT_EQ(porNumero.NumeroNota, numero);
  EXPECT_TRUE(std::regex_match(porNumero.Protocolo, std::regex("[0-9A-F]{8}"))) << porNumero.Protocolo;
  EXPECT_EQ(porNumero.DescSituacao, "Normal");
  // The query's answer is an invoice of its own beside the one of RPS 31 (a query by NFS-e
  // number is matched to no invoice sent), and its NFS-e went into the XML file.
  ASSERT_EQ(e.c.NotasFiscais().Count(), 2);
  EXPECT_EQ(e.c.NotasFiscais().Items(0)->NFSe().IdentificacaoRps.Numero, "31");
  EXPECT_EQ(e.c.NotasFiscais().Items(1)->NFSe().Numero, numero);
  EXPECT_EQ(e.c.NotasFiscais().Items(1)->NFSe().CodigoVerificacao, porNumero.Protocolo);
  // The invoice file has to exist exactly once; the assertion also protects the read of xml[0]
  // below.
  const auto xml = e.Arquivos(numero + "1-nfse.xml");
  ASSERT_EQ(xml.size(), 1u);
  const std::string nfse = ReadFile(xml[0]);
  EXPECT_NE(nfse.find("<ComplNfse xmlns=\"http://www.abrasf.org.br/nfse.xsd\">"), std::string::npos) << nfse;
  EXPECT_NE(nfse.find("<Numero>" + numero + "</Numero>"), std::string::npos) << nfse;

  e.c.ConsultarNFSePorRps("31", "1", "1");
  const TNFSeConsultaNFSeporRpsResponse& porRps = e.c.WebService().ConsultaNFSeporRps();
  ASSERT_TRUE(porRps.Sucesso) << Erros(porRps);
  EXPECT_EQ(porRps.NumeroNota, numero);
  // This is the number of the RPS, not the lot "1" that was passed to Emitir.
  EXPECT_EQ(porRps.NumeroLote, "31");

  TInfCancelamento inf;
  inf.NumeroNFSe = numero;
  inf.MotCancelamento = "Erro de digitacao";
  e.c.CancelarNFSe(inf);
  const TNFSeCancelaNFSeResponse& canc = e.c.WebService().CancelaNFSe();
  ASSERT_TRUE(canc.Sucesso) << Erros(canc);
  EXPECT_GT(canc.DataCanc, 0);
  // Asks the service again, so the status comes from what it recorded and not from the
  // cancellation response.
  e.c.ConsultarNFSePorNumero(numero);
  EXPECT_EQ(e.c.WebService().ConsultaNFSe().DescSituacao, "Cancelada");

  const std::vector<std::string> diario = m.Diario();
  // One line per request: the issue, the query by number, the query by RPS, the cancellation and
  // the last query.
  ASSERT_EQ(diario.size(), 5u) << testing::PrintToString(diario);
  EXPECT_EQ(diario[0], "/ws/services/gerar POST chave=ok -> emitida " + numero);
  for (const std::string& l : diario) EXPECT_NE(l.find(" chave=ok -> "), std::string::npos) << l;
}

TEST(BauhausMunicipio, AWrongKeyIsRefusedWithTheServicesErrorObject) {
  MunicipioBauhaus m;
  // Differs from MunicipioBauhaus only in the key, so the refusal can be put down to that alone.
  Emissor e(m, "outra-chave");
  e.Nota("32");
  e.c.Emitir("1", meAutomatico, false);
  const TNFSeEmiteResponse& r = e.c.WebService().Emite();
  EXPECT_FALSE(r.Sucesso);
  ASSERT_EQ(r.Erros().Count(), 1) << Erros(r);
  EXPECT_EQ(r.Erros().Items(0).Codigo, "401");
  EXPECT_EQ(r.Erros().Items(0).Descricao, "Chave de acesso invalida");
  // Comparing the whole list also shows that the refused request was sent once and not repeated.
  EXPECT_EQ(m.Diario(), std::vector<std::string>{"/ws/services/gerar POST chave=recusada -> recusado"});
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
