// The FISSLex family over the recording transport: the factory and the family's
// settings, golden requests of the six operations in both environments (one address per
// operation, the queries without their ABRASF root), the missing addresses named by
// their catalogue keys, the root cut by structure, the family's readers of the lot, RPS
// and NFS-e query answers under the lower-case elements, and the signed lot as sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FISSLex.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
#include "TestRespostas.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

const std::string kAbrasf1 = "http://www.abrasf.org.br/ABRASF/arquivos/nfse.xsd";

// Each operation of the family: the component's run, the service, the data element,
// the catalogue key of its address, the golden message.
struct LinhaFISSLex {
  const char* Nome;
  std::function<void(Cenario&)> Executar;
  std::function<TNFSeWebserviceResponse&(Cenario&)> Ler;
  std::string Servico, Dados, Chave, Golden;
  bool Escapado;
};

void Cancelar(Cenario& s) {
  TInfCancelamento inf;
  inf.NumeroNFSe = "7";
  inf.CodCancelamento = "1";
  s.c.CancelarNFSe(inf);
}

const std::vector<LinhaFISSLex>& Linhas() {
  static const std::vector<LinhaFISSLex> t = {
      {"lote",
       [](Cenario& s) {
         s.NovaNota("10");
         s.c.Emitir("1", meLoteAssincrono, false);
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().Emite(); }, "RecepcionarLoteRps",
       "Enviarloterpsenvio", "Recepcionar", "fisslex_enviar_lote.xml", true},
      {"situacao do lote", [](Cenario& s) { s.c.ConsultarSituacao("PROT1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaSituacao(); },
       "ConsultarSituacaoLoteRps", "Consultarsituacaoloterpsenvio", "ConsultarSituacao",
       "fisslex_consultar_situacao.xml", false},
      {"consulta lote", [](Cenario& s) { s.c.ConsultarLoteRps("PROT1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); }, "ConsultaLoteRps",
       "Consultarloterpsenvio", "ConsultarLote", "fisslex_consultar_lote.xml", false},
      {"consulta por rps", [](Cenario& s) { s.c.ConsultarNFSePorRps("10", "A", "1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); },
       "ConsultaNfsePorRps", "Consultarnfserpsenvio", "ConsultarNFSeRps", "fisslex_consultar_rps.xml", false},
      {"consulta nfse", [](Cenario& s) { s.c.ConsultarNFSePorNumero("7"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); }, "ConsultaNfse",
       "Consultarnfseenvio", "ConsultarNFSe", "fisslex_consultar_nfse.xml", false},
      {"cancelamento", Cancelar,
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); }, "CancelarNfse",
       "Cancelarnfseenvio", "CancelarNFSe", "fisslex_cancelar.xml", true},
  };
  return t;
}

// The address of an operation in the test catalogue.
std::string Endereco(const std::string& AServico, bool Producao) {
  return std::string(Producao ? kURLProducao : kURLHomologacao) + "/a" + LowerCase(AServico) + ".aspx";
}

// The scene with one address per operation (Sem: the operation left without its key).
OpcoesCenario FISSLex(bool Producao = true, const std::string& Sem = "") {
  OpcoesCenario o;
  o.Provedor = "FISSLex";
  o.Producao = Producao;
  o.ComEnderecos = false;
  for (const LinhaFISSLex& l : Linhas()) {
    if (l.Chave == Sem) continue;
    o.Catalogo.push_back("Pro" + l.Chave + "=" + Endereco(l.Servico, true));
    o.Catalogo.push_back("Hom" + l.Chave + "=" + Endereco(l.Servico, false));
  }
  return o;
}

// The service's answer body: "WS_<service>.ExecuteResponse" in the FISS-LEX namespace.
std::string Resposta(const std::string& AServico, const std::string& AConteudo) {
  return "<WS_" + AServico + ".ExecuteResponse xmlns=\"FISS-LEX\">" + AConteudo + "</WS_" + AServico +
         ".ExecuteResponse>";
}

std::string ListaErro(const std::string& Codigo) {
  return "<ListaMensagemRetorno><MensagemRetorno><Codigo>" + Codigo +
         "</Codigo><Mensagem>Recusado</Mensagem><Correcao>Corrija</Correcao></MensagemRetorno></ListaMensagemRetorno>";
}

// A refusal in the form of each operation's answer.
std::string Recusa(const LinhaFISSLex& l) {
  if (l.Servico == "RecepcionarLoteRps")
    return Resposta(l.Servico, "<Enviarloterpsresposta>" +
                                   EscaparTextoXml("<EnviarLoteRpsResposta xmlns=\"" + kAbrasf1 + "\">" +
                                                   ListaErro("E1") + "</EnviarLoteRpsResposta>") +
                                   "</Enviarloterpsresposta>");
  if (l.Servico == "CancelarNfse")
    return Resposta(l.Servico, "<Cancelarnfseresposta>" +
                                   EscaparTextoXml("<CancelarNfseResposta xmlns=\"" + kAbrasf1 + "\">" +
                                                   ListaErro("E1") + "</CancelarNfseResposta>") +
                                   "</Cancelarnfseresposta>");
  if (l.Servico == "ConsultarSituacaoLoteRps")
    return Resposta(l.Servico, "<Consultarsituacaoloterpsresposta>" + ListaErro("E1") +
                                   "</Consultarsituacaoloterpsresposta>");
  return Resposta(l.Servico, ListaErro("E1"));
}

// The content of the data element as the service's parser reads it: the text of an
// escaped message, the markup of one sent as XML.
std::string ConteudoDados(const std::string& Envelope, const LinhaFISSLex& l) {
  const std::string corpo = CorpoSoap(Envelope);
  const std::string abre = "<fiss:" + l.Dados + ">", fecha = "</fiss:" + l.Dados + ">";
  const size_t i = corpo.find(abre), f = corpo.rfind(fecha);
  if (i == std::string::npos || f == std::string::npos) return "(sem " + l.Dados + ")";
  const std::string bruto = corpo.substr(i + abre.size(), f - i - abre.size());
  if (!l.Escapado) return bruto;
  TVexaXmlDocument d;
  d.LoadFromXml("<a>" + bruto + "</a>");
  return d.Root()->Content();
}

std::filesystem::path Golden(const std::string& AArquivo) {
  return testsupport::SourceDir() / "tests/nfse/providers/golden" / AArquivo;
}

std::vector<std::string> NumerosDasNotas(Cenario& s) {
  std::vector<std::string> r;
  for (int i = 0; i < s.c.NotasFiscais().Count(); ++i) r.push_back(s.c.NotasFiscais().Items(i)->NFSe().Numero);
  return r;
}

}  // namespace

TEST(FISSLex, OneClassForEveryVersionWithTheFamilysSettings) {
  for (const char* versao : {"", "1.00", "2.03"}) {
    SCOPED_TRACE(versao);
    OpcoesCenario o = FISSLex();
    o.Versao = versao;
    Cenario s(o);
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderFISSLex*>(s.c.Provider().get()), nullptr);
  }
  Cenario s(FISSLex());
  auto& p = dynamic_cast<TVexaNFSeProviderFISSLex&>(*s.c.Provider());
  EXPECT_EQ(p.ConfigGeral().Identificador, "id");
  EXPECT_TRUE(p.ConfigGeral().Particularidades().PermiteTagOutrasInformacoes);
  EXPECT_EQ(p.ConfigGeral().ModoEnvio, meLoteAssincrono);
  EXPECT_TRUE(p.ConfigAssinar().LoteRps);
  EXPECT_FALSE(p.ConfigAssinar().Rps);
  EXPECT_FALSE(p.ConfigAssinar().CancelarNFSe);
  EXPECT_FALSE(p.ConfigGeral().ServicosDisponibilizados().EnviarLoteSincrono);

  // "OutrasInformacoes" written when filled.
  TNFSe& n = s.NovaNota();
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->GerarXML().find("OutrasInformacoes"), std::string::npos);
  n.OutrasInformacoes = "Pedido 42";
  EXPECT_NE(s.c.NotasFiscais().Items(0)->GerarXML().find("<OutrasInformacoes>Pedido 42</OutrasInformacoes>"),
            std::string::npos);
}

// Each request as it travels: the operation's own address, the action, "fiss" declared on
// the envelope, the service and data elements around the lot or the cancellation escaped
// whole, or around the children of the query's ABRASF root as XML.
TEST(FISSLex, GoldenRequestsOfTheSixOperationsInBothEnvironments) {
  for (bool producao : {true, false}) {
    for (const LinhaFISSLex& l : Linhas()) {
      SCOPED_TRACE(std::string(l.Nome) + (producao ? " producao" : " homologacao"));
      Cenario s(FISSLex(producao));
      s.Responder(Recusa(l));
      l.Executar(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      TNFSeWebserviceResponse& r = l.Ler(s);
      EXPECT_EQ(req.URL, Endereco(l.Servico, producao));
      EXPECT_EQ(req.MimeType, "text/xml");
      EXPECT_EQ(req.Header("SOAPAction"), "FISS-LEXaction/AWS_" + UpperCase(l.Servico) + ".Execute");
      EXPECT_EQ(InicioEnvelope(req.Body),
                "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:fiss=\"FISS-LEX\">");
      const std::string esperado = l.Escapado ? EscaparTextoXml(r.ArquivoEnvio) : r.ArquivoEnvio;
      EXPECT_EQ(CorpoSoap(req.Body), "<fiss:WS_" + l.Servico + ".Execute><fiss:" + l.Dados + ">" + esperado +
                                         "</fiss:" + l.Dados + "></fiss:WS_" + l.Servico + ".Execute>");
      EXPECT_EQ(ConteudoDados(req.Body, l), r.ArquivoEnvio);
      EXPECT_EQ(r.ArquivoEnvio, Trim(testsupport::ReadFile(Golden(l.Golden))));
      EXPECT_EQ(CodigosErro(r).at(0), "E1");
    }
  }
}

// The situation query: only the Prestador and the Protocolo, as XML in the data element.
TEST(FISSLex, SituationQuerySendsTheChildrenOfItsRoot) {
  Cenario s(FISSLex());
  s.Responder(Recusa(Linhas()[1]));
  s.c.ConsultarSituacao("PROT1");
  EXPECT_EQ(s.c.WebService().ConsultaSituacao().ArquivoEnvio,
            "<Prestador><Cnpj>11222333000181</Cnpj><InscricaoMunicipal>12345</InscricaoMunicipal></Prestador>"
            "<Protocolo>PROT1</Protocolo>");
  EXPECT_NE(CorpoSoap(s.Ultima().Body)
                .find("<fiss:Consultarsituacaoloterpsenvio><Prestador><Cnpj>11222333000181</Cnpj>"),
            std::string::npos);
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), "FISS-LEXaction/AWS_CONSULTARSITUACAOLOTERPS.Execute");
}

// The root is cut by structure: a prefixed root gives its children; a message whose root
// is another records X800 naming the root expected, and nothing is sent. Validation on or
// off, the cut is made.
TEST(FISSLex, QueryRootIsCutByStructure) {
  {
    Cenario s(FISSLex());
    auto& p = dynamic_cast<TVexaNFSeProviderFISSLex&>(*s.c.Provider());
    p.ConfigMsgDados().Prefixo = "ns1";
    s.Responder(Recusa(Linhas()[1]));
    s.c.ConsultarSituacao("PROT1");
    const std::string& enviado = s.c.WebService().ConsultaSituacao().ArquivoEnvio;
    EXPECT_EQ(enviado.rfind("<ns1:Prestador>", 0), 0u) << enviado;
    EXPECT_EQ(enviado.find("ConsultarSituacaoLoteRpsEnvio"), std::string::npos) << enviado;
    EXPECT_EQ(s.http->Requisicoes().size(), 1u);
  }
  {
    Cenario s(FISSLex());
    auto& p = dynamic_cast<TVexaNFSeProviderFISSLex&>(*s.c.Provider());
    p.ConfigMsgDados().ConsultarNFSeRps().DocElemento = "OutraRaiz";
    s.c.ConsultarNFSePorRps("10", "A", "1");
    const TNFSeConsultaNFSeporRpsResponse& r = s.c.WebService().ConsultaNFSeporRps();
    EXPECT_EQ(Itens(r.Erros()),
              (std::vector<Item>{{"X800", "Erro de Validação: elemento ConsultarNfseRpsEnvio não encontrado na mensagem."}}));
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// Every operation but the lot has an address of its own: one the catalogue leaves to the
// reception's stops before anything is sent, naming its key in the environment in use.
TEST(FISSLex, MissingOperationAddressNamesItsCatalogueKey) {
  for (bool producao : {true, false}) {
    for (const LinhaFISSLex& l : Linhas()) {
      if (l.Chave == "Recepcionar") continue;
      SCOPED_TRACE(l.Chave + (producao ? " producao" : " homologacao"));
      Cenario s(FISSLex(producao, l.Chave));
      l.Executar(s);
      const TNFSeWebserviceResponse& r = l.Ler(s);
      ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
      EXPECT_NE(r.Erros().Items(0).Descricao.find(std::string("(chave ") + (producao ? "Pro" : "Hom") + l.Chave + ")"),
                std::string::npos)
          << r.Erros().Items(0).Descricao;
      EXPECT_TRUE(s.http->Requisicoes().empty());
    }
  }
  // Without any address: the lot stops with the missing address.
  OpcoesCenario o = FISSLex();
  o.Catalogo.clear();
  Cenario s(o);
  s.NovaNota("10");
  s.c.Emitir("1", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
  EXPECT_NE(r.Erros().Items(0).Descricao.find("URL de Produção"), std::string::npos);
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

TEST(FISSLex, LotAnswerGivesTheProtocol) {
  Cenario s(FISSLex());
  s.NovaNota("10");
  s.Responder(Resposta("RecepcionarLoteRps",
                       "<Enviarloterpsresposta>" +
                           EscaparTextoXml("<EnviarLoteRpsResposta xmlns=\"" + kAbrasf1 +
                                           "\"><NumeroLote>1</NumeroLote><DataRecebimento>2026-03-10T09:30:00"
                                           "</DataRecebimento><Protocolo>P-77</Protocolo></EnviarLoteRpsResposta>") +
                           "</Enviarloterpsresposta>"));
  s.c.Emitir("1", meAutomatico, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_EQ(r.Protocolo, "P-77");
  EXPECT_GT(r.Data, 0);
}

// The lot query: the situation from SituacaoLoteRps also after errors, the NFS-e of the
// lower-case answer element's list into the invoices of their RPS; the list is kept.
TEST(FISSLex, LotQueryAnswers) {
  const std::string comp10 = testsupport::CompNfseTeste("510", "10", 1, "", false);
  const std::string comp12 = testsupport::CompNfseTeste("512", "12", 1, "", false);
  struct Caso {
    const char* nome;
    std::string conteudo;
    std::vector<std::string> erros;
    std::string situacao;
    std::vector<std::string> numeros;
  };
  const std::vector<Caso> casos = {
      {"duas NFS-e", "<SituacaoLoteRps>4</SituacaoLoteRps><Consultarloterpsresposta><ListaNfse>" + comp10 + comp12 +
                         "</ListaNfse></Consultarloterpsresposta>",
       {}, "4", {"510", "512"}},
      {"tcCompNfse", "<Consultarloterpsresposta><ListaNfse><ComplNfse><tcCompNfse>" +
                         comp10.substr(10, comp10.size() - 21) + "</tcCompNfse></ComplNfse></ListaNfse>"
                         "</Consultarloterpsresposta>",
       {}, "4", {"510"}},
      {"erros com situacao", "<SituacaoLoteRps>3</SituacaoLoteRps>" + ListaErro("E4") +
                                 "<Consultarloterpsresposta><ListaNfse/></Consultarloterpsresposta>",
       {"E4", "X203"}, "3", {""}},
      {"sem situacao nem lista", ListaErro("E4"), {"E4", "X202"}, "", {""}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(FISSLex());
    s.NovaNota("10");
    s.Responder(Resposta("ConsultaLoteRps", k.conteudo));
    s.c.ConsultarLoteRps("PROT1");
    const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
    EXPECT_EQ(CodigosErro(r), k.erros);
    EXPECT_EQ(r.Situacao, k.situacao);
    EXPECT_EQ(NumerosDasNotas(s), k.numeros);
  }
}

// The NFS-e and RPS queries start from an empty invoice list: what they find are new
// invoices, read from the lower-case answer elements.
TEST(FISSLex, NFSeAndRpsQueriesStartFromAnEmptyList) {
  const std::string comp = testsupport::CompNfseTeste("321", "10", 1, "", false);
  {
    Cenario s(FISSLex());
    s.NovaNota("10");
    s.NovaNota("11");
    s.Responder(Resposta("ConsultaNfse", "<Consultarnfseresposta><ListaNfse>" + comp +
                                             testsupport::CompNfseTeste("322", "11", 1, "", false) +
                                             "</ListaNfse></Consultarnfseresposta>"));
    s.c.ConsultarNFSePorNumero("321");
    EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaNFSe()), std::vector<std::string>{});
    EXPECT_EQ(NumerosDasNotas(s), (std::vector<std::string>{"321", "322"}));
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Servico.Discriminacao, testsupport::kDiscriminacaoLida);
  }
  struct Caso {
    const char* nome;
    std::string conteudo;
    std::vector<std::string> erros;
    std::vector<std::string> numeros;
  };
  std::string cancelada = comp;
  cancelada.insert(cancelada.rfind("</CompNfse>"),
                   "<NfseCancelamento><Confirmacao><InfConfirmacaoCancelamento><Sucesso>true</Sucesso><DataHora>"
                   "2026-03-11T10:00:00</DataHora></InfConfirmacaoCancelamento></Confirmacao></NfseCancelamento>");
  const std::vector<Caso> casos = {
      {"CompNfse da resposta", "<Consultarnfserpsresposta>" + comp + "</Consultarnfserpsresposta>", {}, {"321"}},
      {"ComplNfse na raiz", "<ComplNfse>" + comp.substr(10, comp.size() - 21) + "</ComplNfse>", {}, {"321"}},
      {"CompNfse na raiz nao e lido", comp, {"X203"}, {}},
      {"cancelada", "<Consultarnfserpsresposta>" + cancelada + "</Consultarnfserpsresposta>", {}, {"321"}},
      {"sem InfNfse", "<Consultarnfserpsresposta><CompNfse><Nfse/></CompNfse></Consultarnfserpsresposta>", {"X203"},
       {}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(FISSLex());
    s.NovaNota("10");
    s.Responder(Resposta("ConsultaNfsePorRps", k.conteudo));
    s.c.ConsultarNFSePorRps("10", "A", "1");
    const TNFSeConsultaNFSeporRpsResponse& r = s.c.WebService().ConsultaNFSeporRps();
    EXPECT_EQ(CodigosErro(r), k.erros);
    EXPECT_EQ(NumerosDasNotas(s), k.numeros);
    if (k.erros.empty()) {
      EXPECT_EQ(r.NumeroNota, "321");
      EXPECT_EQ(r.CodigoVerificacao, "AB12CD34");
      EXPECT_EQ(r.idNota, "nfse321");
    }
    EXPECT_EQ(r.DescSituacao, std::string(k.nome) == "cancelada" ? "Nota Cancelada" : "");
  }
}

// An NFS-e of the query answers, in the ABRASF namespace inside the vendor's "FISS-LEX"
// elements, is read once and saved byte for byte as received. (The relative namespace
// "FISS-LEX" is in scope of everything the service answers, and canonical XML refuses a
// relative namespace URI, so no signature there can be checked with xmlsec1.)
TEST(FISSLex, QueriedNFSeIsSavedAsReceived) {
  Cenario s(FISSLex());
  s.c.Configuracoes().Arquivos().Salvar = true;
  s.c.Configuracoes().Arquivos().PathNFSe = (s.dir / "nfse").string();
  const std::string comp = FastStringReplace(testsupport::CompNfseTeste("321", "10", 1, "", false), "<CompNfse>",
                                             "<CompNfse xmlns=\"" + kAbrasf1 + "\">", rfReplaceAll);
  s.Responder(Resposta("ConsultaNfse", "<Consultarnfseresposta><ListaNfse>" + comp + "</ListaNfse></Consultarnfseresposta>"));
  s.c.ConsultarNFSePorNumero("321");
  EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaNFSe()), std::vector<std::string>{});
  ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
  const TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
  EXPECT_EQ(nota.NFSe().Servico.Discriminacao, testsupport::kDiscriminacaoLida);
  ASSERT_TRUE(std::filesystem::exists(nota.NomeArq)) << nota.NomeArq;
  const std::string salvo = testsupport::ReadFile(nota.NomeArq);
  EXPECT_NE(salvo.find("<CompNfse xmlns=\"" + kAbrasf1 + "\""), std::string::npos) << salvo;
  const std::string interno = comp.substr(comp.find("<Nfse"));
  EXPECT_NE(salvo.find(interno), std::string::npos) << salvo;
}

// The signed lot, exactly as the service reads it from the escaped data element,
// verifies with xmlsec1.
TEST(FISSLex, SignedLotVerifiesAsSent) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = FISSLex();
  o.CertificadoReal = true;
  Cenario s(o);
  s.NovaNota("10").Servico.Discriminacao = "Corte & escova <promo> id=\"x\"";
  s.Responder(Recusa(Linhas()[0]));
  s.c.Emitir("1", meLoteAssincrono, false);
  const std::string enviado = ConteudoDados(s.Ultima().Body, Linhas()[0]);
  EXPECT_EQ(enviado, s.c.WebService().Emite().ArquivoEnvio);
  const auto arquivo = s.dir / "lote.xml";
  testsupport::WriteFile(arquivo, enviado);
  EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 1);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
