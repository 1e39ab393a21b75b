// The Pronim family over the recording transport, in its three layouts (1.00, 2.02 and
// 2.03): the factory and the settings, golden requests of every operation in both
// environments (the fixed header block in the SOAP header, "tem:<Operation>" with the
// message in "tem:xmlEnvio", escaped or in CDATA, the service's actions), the messages
// without namespace declaration, the canned answers under the "...Result" elements,
// the writers' switches, the writers and readers as inverses, the validation copy
// against the official schemas and the signatures exactly as sent (xmlsec1), and the
// embedded catalogue.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "Pronim.Provider.hpp"
#include "TestRespostas.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

const std::string kTempuri = "http://tempuri.org/";
const std::string kAbrasf1 = "http://www.abrasf.org.br/ABRASF/arquivos/nfse.xsd";
const std::string kAbrasf2 = "http://www.abrasf.org.br/nfse.xsd";
const std::string kEnvelope = "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                              "xmlns:tem=\"http://tempuri.org/\">";

bool Versao1(const std::string& AVersao) { return AVersao.empty() || AVersao == "1.00"; }

OpcoesCenario Pronim(const std::string& Versao = "", bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "Pronim";
  o.Versao = Versao;
  o.Producao = Producao;
  o.NameSpace = {kTempuri, kTempuri};
  return o;
}

TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

std::filesystem::path Golden(const std::string& AArquivo) {
  return testsupport::SourceDir() / "tests/nfse/providers/golden" / AArquivo;
}

// What the service calls each operation: its interface, the element (also the end of
// the action), the result element, the ABRASF answer element and the golden message.
struct Linha {
  TMetodo Metodo;
  std::string Interface, Operacao, Resultado, Resposta, Golden;
};

const std::vector<Linha>& LinhasV1() {
  static const std::vector<Linha> t = {
      {tmRecepcionar, "INFSEGeracao", "RecepcionarLoteRps", "RecepcionarLoteRpsResult", "EnviarLoteRpsResposta",
       "pronim_enviar_lote.xml"},
      {tmConsultarSituacao, "INFSEConsultas", "ConsultarSituacaoLoteRps", "ConsultarSituacaoLoteRpsResult",
       "ConsultarSituacaoLoteRpsResposta", "pronim_consultar_situacao.xml"},
      {tmConsultarLote, "INFSEConsultas", "ConsultarLoteRps", "ConsultarLoteRpsResult", "ConsultarLoteRpsResposta",
       "pronim_consultar_lote.xml"},
      {tmConsultarNFSePorRps, "INFSEConsultas", "ConsultarNfsePorRps", "ConsultarNfsePorRpsResult",
       "ConsultarNfseRpsResposta", "pronim_consultar_rps.xml"},
      {tmConsultarNFSe, "INFSEConsultas", "ConsultarNfse", "ConsultarNfseResult", "ConsultarNfseResposta",
       "pronim_consultar_nfse.xml"},
      {tmCancelarNFSe, "INFSEGeracao", "CancelarNfse", "CancelarNfseResult", "CancelarNfseResposta",
       "pronim_cancelar.xml"},
  };
  return t;
}

const std::vector<Linha>& Linhas202() {
  static const std::vector<Linha> t = {
      {tmRecepcionar, "INFSEGeracao", "RecepcionarLoteRps", "RecepcionarLoteRpsResult", "EnviarLoteRpsResposta",
       "pronim202_enviar_lote.xml"},
      {tmRecepcionarSincrono, "INFSEGeracao", "EnviarLoteRpsSincrono", "EnviarLoteRpsSincronoResult",
       "EnviarLoteRpsSincronoResposta", "pronim202_enviar_lote_sincrono.xml"},
      {tmGerar, "INFSEGeracao", "GerarNfse", "GerarNfseResponseResult", "GerarNfseResposta", "pronim202_gerar.xml"},
      {tmConsultarLote, "INFSEConsultas", "ConsultarLoteRps", "ConsultarLoteRpsResult", "ConsultarLoteRpsResposta",
       "pronim202_consultar_lote.xml"},
      {tmConsultarNFSePorFaixa, "INFSEConsultas", "ConsultarNfsePorFaixa", "ConsultarNfseResult",
       "ConsultarNfseFaixaResposta", "pronim202_consultar_faixa.xml"},
      {tmConsultarNFSePorRps, "INFSEConsultas", "ConsultarNfsePorRps", "ConsultarNfsePorRpsResult",
       "ConsultarNfseRpsResposta", "pronim202_consultar_rps.xml"},
      {tmConsultarNFSeServicoPrestado, "INFSEConsultas", "ConsultarNfseServicoPrestado",
       "ConsultarNfseServicoPrestadoResult", "ConsultarNfseServicoPrestadoResposta", "pronim202_servico_prestado.xml"},
      {tmConsultarNFSeServicoTomado, "INFSEConsultas", "ConsultarNfseServicoTomado",
       "ConsultarNfseServicoTomadoResult", "ConsultarNfseServicoTomadoResposta", "pronim202_servico_tomado.xml"},
      {tmCancelarNFSe, "INFSEGeracao", "CancelarNfse", "CancelarNfseResult", "CancelarNfseResposta",
       "pronim202_cancelar.xml"},
      {tmSubstituirNFSe, "INFSEGeracao", "SubstituirNfse", "SubstituirNfseResult", "SubstituirNfseResposta",
       "pronim202_substituir.xml"},
  };
  return t;
}

const Linha& LinhaDe(const std::string& AVersao, TMetodo m) {
  for (const Linha& l : Versao1(AVersao) ? LinhasV1() : Linhas202())
    if (l.Metodo == m) return l;
  throw std::logic_error("operação fora da tabela");
}

// The operations of the component a version offers.
std::vector<OperacaoComponente> Operacoes(const std::string& AVersao) {
  if (!Versao1(AVersao)) return OperacoesABRASFv2();
  std::vector<OperacaoComponente> r;
  for (const OperacaoComponente& op : OperacoesABRASFv1())
    if (op.Metodo != tmGerar) r.push_back(op);
  return r;
}

// The service's answer: the ABRASF answer escaped in the result element of
// "<Operation>Response", in the service namespace (ACDATA: in a CDATA section).
std::string RespostaServico(const Linha& l, const std::string& Abrasf, bool ACDATA = false) {
  const std::string conteudo = ACDATA ? "<![CDATA[" + Abrasf + "]]>" : EscaparTextoXml(Abrasf);
  return "<" + l.Operacao + "Response xmlns=\"" + kTempuri + "\"><" + l.Resultado + ">" + conteudo + "</" +
         l.Resultado + "></" + l.Operacao + "Response>";
}

// An answer element of the version around AConteudo.
std::string Abrasf(const std::string& AVersao, const std::string& Raiz, const std::string& AConteudo) {
  return "<" + Raiz + " xmlns=\"" + (Versao1(AVersao) ? kAbrasf1 : kAbrasf2) + "\">" + AConteudo + "</" + Raiz + ">";
}

std::string Erro(const std::string& AVersao, const std::string& Raiz) {
  return Abrasf(AVersao, Raiz,
                "<ListaMensagemRetorno><MensagemRetorno><Codigo>E160</Codigo><Mensagem>Arquivo em desacordo com o "
                "XML Schema</Mensagem><Correcao>Confira o arquivo</Correcao></MensagemRetorno></ListaMensagemRetorno>");
}

// The text of the body element's child AFilho, as the service's parser reads it.
std::string TextoDoFilho(const std::string& Envelope, const std::string& AFilho) {
  TVexaXmlDocument d;
  d.LoadFromXml(Envelope);
  const TVexaXmlNode* body = d.Root()->Childrens().FindAnyNs("Body");
  const TVexaXmlNode* no = body ? body->Childrens().Item(0)->Childrens().FindAnyNs(AFilho) : nullptr;
  return no ? no->Content() : "(sem " + AFilho + ")";
}

// What the envelope holds in soapenv:Header.
std::string CabecalhoSoap(const std::string& Envelope) {
  const std::string abre = "<soapenv:Header>", fecha = "</soapenv:Header>";
  const size_t i = Envelope.find(abre), f = Envelope.find(fecha);
  if (i == std::string::npos || f == std::string::npos) return "(sem soapenv:Header)";
  return Envelope.substr(i + abre.size(), f - i - abre.size());
}

// The header block each version must carry.
std::string CabecalhoEsperado(const std::string& AVersao) {
  if (AVersao == "2.02") return "<tem:cabecalho versao=\"202\"><tem:versaoDados>2.02</tem:versaoDados></tem:cabecalho>";
  if (AVersao == "2.03") return "<tem:cabecalho versao=\"203\"><tem:versaoDados>2.03</tem:versaoDados></tem:cabecalho>";
  return "<tem:cabecalho versao=\"1.00\"><tem:versaoDados>1.00</tem:versaoDados></tem:cabecalho>";
}

// The default-namespace declaration of the version's ABRASF namespace.
std::string Declaracao(const std::string& AVersao) {
  return " xmlns=\"" + (Versao1(AVersao) ? kAbrasf1 : kAbrasf2) + "\"";
}

// The RPS the writer of the scene's provider writes for the first note.
std::string RpsEscrito(Cenario& s) { return s.c.NotasFiscais().Items(0)->GerarXML(); }

// The "Tomador" group of an RPS.
std::string Tomador(const std::string& ARps) {
  const size_t i = ARps.find("<Tomador>"), f = ARps.find("</Tomador>");
  return i == std::string::npos || f == std::string::npos ? std::string() : ARps.substr(i, f - i);
}

// The official schema of each version, under ../shared/schemas.
std::string PastaSchema(const std::string& AVersao) {
  return Versao1(AVersao) ? "schemas/abrasf_v1.00" : AVersao == "2.02" ? "schemas/abrasf_v2.02" : "schemas/abrasf_v2.03";
}
std::string ArquivoSchema(const std::string& AVersao) {
  return Versao1(AVersao) ? "nfse.xsd" : AVersao == "2.02" ? "nfse_v2-02.xsd" : "nfse_v2-03.xsd";
}

std::string CopiaParaValidacao(Cenario& s, const std::string& AVersao, const std::string& AEnvio) {
  if (Versao1(AVersao)) return dynamic_cast<TVexaNFSeProviderPronim&>(Provedor(s)).CopiaParaValidacao(AEnvio);
  return dynamic_cast<TVexaNFSeProviderPronim202&>(Provedor(s)).CopiaParaValidacao(AEnvio);
}

const std::vector<std::string> kVersoes = {"", "2.02", "2.03"};

}  // namespace

TEST(Pronim, FactoryServesVersions100202And203Only) {
  for (TVersaoNFSe v : {ve100, ve202, ve203}) EXPECT_TRUE(TVexaNFSeXProviderManager::Registrado(proPronim, v)) << v;
  for (TVersaoNFSe v : {ve101, ve102, ve103, ve200, ve201, ve204})
    EXPECT_FALSE(TVexaNFSeXProviderManager::Registrado(proPronim, v)) << v;
  struct Caso {
    const char* versao;
    std::function<bool(IVexaNFSeXProvider*)> classe;
  };
  const Caso casos[] = {
      {"", [](IVexaNFSeXProvider* p) { return dynamic_cast<TVexaNFSeProviderPronim*>(p) != nullptr; }},
      {"1.00", [](IVexaNFSeXProvider* p) { return dynamic_cast<TVexaNFSeProviderPronim*>(p) != nullptr; }},
      {"2.02",
       [](IVexaNFSeXProvider* p) {
         return dynamic_cast<TVexaNFSeProviderPronim202*>(p) != nullptr &&
                dynamic_cast<TVexaNFSeProviderPronim203*>(p) == nullptr;
       }},
      {"2.03", [](IVexaNFSeXProvider* p) { return dynamic_cast<TVexaNFSeProviderPronim203*>(p) != nullptr; }},
  };
  for (const Caso& k : casos) {
    Cenario s(Pronim(k.versao));
    EXPECT_TRUE(k.classe(s.c.Provider().get())) << k.versao;
  }
  for (const char* versao : {"2.00", "2.01", "2.04"}) {
    Cenario s(Pronim(versao));
    EXPECT_EQ(s.c.Provider(), nullptr) << versao;
  }
}

TEST(Pronim, SettingsOfEachVersion) {
  for (const std::string& versao : kVersoes) {
    SCOPED_TRACE(versao);
    Cenario s(Pronim(versao));
    TVexaNFSeXProvider& p = Provedor(s);
    const TConfigAssinar& a = p.ConfigAssinar();
    EXPECT_TRUE(a.LoteRps);
    EXPECT_FALSE(a.Rps);
    EXPECT_FALSE(a.ConsultarLote);
    EXPECT_FALSE(a.SubstituirNFSe);
    EXPECT_EQ(a.RpsGerarNFSe, !Versao1(versao));
    EXPECT_EQ(a.CancelarNFSe, !Versao1(versao));
    EXPECT_EQ(p.ConfigMsgDados().DadosCabecalho, CabecalhoEsperado(versao));
    if (Versao1(versao)) {
      EXPECT_EQ(p.ConfigGeral().Identificador, "id");
      EXPECT_FALSE(p.ConfigGeral().UseCertificateHTTP);
      EXPECT_EQ(p.ConfigGeral().ModoEnvio, meLoteAssincrono);
      EXPECT_EQ(p.ConfigWebServices().VersaoDados, "1.00");
    } else {
      EXPECT_TRUE(p.ConfigGeral().UseCertificateHTTP);
      EXPECT_EQ(p.ConfigWebServices().VersaoDados, versao);
      EXPECT_EQ(p.ConfigWebServices().VersaoAtrib, versao == "2.02" ? "202" : "203");
    }
  }
}

// Each request against its golden message, as it travels: the operation's address and
// action, "tem" declared on the envelope, the version's header block in soapenv:Header,
// "tem:<Operation>" holding "tem:xmlEnvio" with the message (escaped whole in version 1,
// a CDATA section in 2.02 and 2.03), one parse giving back exactly the message built,
// and no ABRASF namespace declaration anywhere in it. Version 2.03 sends the 2.02
// messages with its own version.
TEST(Pronim, GoldenRequestsOfEveryVersionInBothEnvironments) {
  for (const std::string& versao : kVersoes) {
    for (bool producao : {true, false}) {
      for (const OperacaoComponente& op : Operacoes(versao)) {
        SCOPED_TRACE(versao + " " + op.Nome + (producao ? " producao" : " homologacao"));
        const Linha& l = LinhaDe(versao, op.Metodo);
        Cenario s(Pronim(versao, producao));
        s.Responder(RespostaServico(l, Erro(versao, l.Resposta)));
        op.Executar(s);

        ASSERT_EQ(s.http->Requisicoes().size(), 1u);
        const TDFeHttpTeste::Requisicao& req = s.Ultima();
        TNFSeWebserviceResponse& r = op.Resposta(s);
        EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
        EXPECT_EQ(req.Method, "POST");
        EXPECT_EQ(req.MimeType, "text/xml");
        EXPECT_EQ(req.Header("SOAPAction"), kTempuri + l.Interface + "/" + l.Operacao);
        EXPECT_EQ(InicioEnvelope(req.Body), kEnvelope);
        EXPECT_EQ(CabecalhoSoap(req.Body), CabecalhoEsperado(versao));
        const std::string mensagem =
            Versao1(versao) ? EscaparTextoXml(r.ArquivoEnvio) : "<![CDATA[" + r.ArquivoEnvio + "]]>";
        EXPECT_EQ(CorpoSoap(req.Body), "<tem:" + l.Operacao + "><tem:xmlEnvio>" + mensagem + "</tem:xmlEnvio></tem:" +
                                           l.Operacao + ">");
        EXPECT_EQ(TextoDoFilho(req.Body, "xmlEnvio"), r.ArquivoEnvio);

        std::string golden = Trim(testsupport::ReadFile(Golden(l.Golden)));
        if (versao == "2.03") golden = FastStringReplace(golden, "versao=\"2.02\"", "versao=\"2.03\"", rfReplaceAll);
        EXPECT_EQ(r.ArquivoEnvio, golden);
        EXPECT_EQ(r.ArquivoEnvio.find(" xmlns="), std::string::npos) << r.ArquivoEnvio;

        EXPECT_EQ(Itens(r.Erros()).at(0),
                  (Item{"E160", "Arquivo em desacordo com o XML Schema", "Confira o arquivo"}));
        EXPECT_FALSE(r.Sucesso);
      }
    }
  }
}

// Version 1 offers the asynchronous lot only; nothing is sent in the other modes.
TEST(Pronim, Version1SendsTheAsynchronousLotOnly) {
  for (TmodoEnvio modo : {meUnitario, meLoteSincrono, meTeste}) {
    SCOPED_TRACE(modo);
    Cenario s(Pronim());
    s.NovaNota();
    s.c.Emitir("1", modo, false);
    const std::vector<Item> erros = Itens(s.c.WebService().Emite().Erros());
    ASSERT_FALSE(erros.empty());
    EXPECT_EQ(erros.front(), (Item{"X001", "Serviço não implementado pelo Provedor."}));
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// A description with markup characters and "]]>" travels as text in both forms: in
// version 1 escaped whole, in 2.02 in a CDATA section split at "]]>"; the service's
// parser reads back exactly the message built.
TEST(Pronim, MarkupInTheMessageTravelsAsText) {
  for (const std::string& versao : {std::string(), std::string("2.02")}) {
    SCOPED_TRACE(versao);
    Cenario s(Pronim(versao));
    const std::string texto = "Corte & escova <promo> ]]> fim";
    s.NovaNota("10").Servico.Discriminacao = texto;
    s.Responder(RespostaServico(LinhaDe(versao, tmRecepcionar), Erro(versao, "EnviarLoteRpsResposta")));
    s.c.Emitir("1", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    const std::string msg = TextoDoFilho(s.Ultima().Body, "xmlEnvio");
    EXPECT_EQ(msg, r.ArquivoEnvio);
    const std::vector<std::string> caminho =
        Versao1(versao)
            ? std::vector<std::string>{"LoteRps", "ListaRps", "Rps", "InfRps", "Servico", "Discriminacao"}
            : std::vector<std::string>{"LoteRps", "ListaRps", "Rps", "InfDeclaracaoPrestacaoServico", "Servico",
                                       "Discriminacao"};
    EXPECT_EQ(TextoEm(msg, caminho), texto);
  }
}

// A municipality whose catalogue entry lacks the service namespace gets no request: the
// error names the catalogue key of the environment in use.
TEST(Pronim, MissingServiceNamespaceNamesTheCatalogueKey) {
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao);
    OpcoesCenario o = Pronim("2.02", producao);
    o.NameSpace = {};
    Cenario s(o);
    s.c.ConsultarLoteRps("PROT1");
    const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
    ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
    EXPECT_NE(r.Erros().Items(0).Descricao.find(producao ? "(chave ProNameSpace)" : "(chave HomNameSpace)"),
              std::string::npos)
        << r.Erros().Items(0).Descricao;
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// ---- Answers

TEST(Pronim, Version1LotAnswerGivesTheProtocol) {
  Cenario s(Pronim());
  s.NovaNota("10");
  s.Responder(RespostaServico(
      LinhaDe("", tmRecepcionar),
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>" +
          Abrasf("", "EnviarLoteRpsResposta",
                 "<NumeroLote>1</NumeroLote><DataRecebimento>2026-03-10T09:30:00</DataRecebimento>"
                 "<Protocolo>P-77</Protocolo>")));
  s.c.Emitir("1", meAutomatico, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_TRUE(r.Sucesso);
  EXPECT_EQ(r.Protocolo, "P-77");
  EXPECT_GT(r.Data, 0);
}

// An answer whose result holds the ABRASF answer as markup behind a second XML
// declaration (not XML as it stands) is mended by the family's clean-up and read.
TEST(Pronim, AnswerWithAnInnerDeclarationIsMended) {
  for (const std::string& versao : {std::string(), std::string("2.02")}) {
    SCOPED_TRACE(versao);
    Cenario s(Pronim(versao));
    const Linha& l = LinhaDe(versao, tmConsultarLote);
    s.ResponderTexto(EnvelopeResposta("<" + l.Operacao + "Response xmlns=\"" + kTempuri + "\"><" + l.Resultado +
                                      "><?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n" +
                                      Erro(versao, l.Resposta) + "</" + l.Resultado + "></" + l.Operacao +
                                      "Response>"));
    s.c.ConsultarLoteRps("PROT1");
    const std::vector<std::string> erros = CodigosErro(s.c.WebService().ConsultaLoteRps());
    ASSERT_FALSE(erros.empty());
    EXPECT_EQ(erros.front(), "E160");
  }
}

// The lot, RPS and NFS-e queries of version 1 with the NFS-e: read into the note and
// saved as received, the municipality's signature verifying.
TEST(Pronim, Version1QueriesWithTheNFSe) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  for (const OperacaoComponente& op : Operacoes("")) {
    if (op.Metodo != tmConsultarLote && op.Metodo != tmConsultarNFSePorRps && op.Metodo != tmConsultarNFSe) continue;
    SCOPED_TRACE(op.Nome);
    Cenario s(Pronim());
    s.c.Configuracoes().Arquivos().Salvar = true;
    s.c.Configuracoes().Arquivos().PathNFSe = (s.dir / "nfse").string();
    const testsupport::TestCert prefeitura = testsupport::MakeTestCert(s.dir.path(), "prefeitura");
    s.NovaNota("10");
    const Linha& l = LinhaDe("", op.Metodo);
    const std::string comp = testsupport::CompNfseTeste("321", "10", 1);
    const std::string abrasf =
        Abrasf("", l.Resposta, op.Metodo == tmConsultarNFSePorRps ? comp : "<ListaNfse>" + comp + "</ListaNfse>");
    s.Responder(RespostaServico(l, testsupport::AssinarComXmlsec1(abrasf, prefeitura)));
    op.Executar(s);
    ConferirNFSeRecebida(s, op.Resposta(s), {"<CompNfse xmlns=\"" + kAbrasf1 + "\""});
  }
}

// The 2.02 synchronous lot's answer, escaped in "EnviarLoteRpsSincronoResult": the NFS-e
// read once and saved as received, its signature verifying.
TEST(Pronim, Version202SynchronousLotReadsTheIssuedNFSe) {
  ConferirRespostaIntacta(Pronim("2.02"), {[](const std::string& abrasf, const auto& assinar) {
                            return EnvelopeResposta(
                                RespostaServico(LinhaDe("2.02", tmRecepcionarSincrono), assinar(abrasf)));
                          }});
}

// GerarNfse is answered under "GerarNfseResponseResult", escaped or in CDATA, in both
// versions 2.02 and 2.03.
TEST(Pronim, GerarNfseAnswerUnderItsResult) {
  for (const std::string versao : {"2.02", "2.03"}) {
    for (bool cdata : {false, true}) {
      SCOPED_TRACE(versao + (cdata ? " CDATA" : " escapada"));
      Cenario s(Pronim(versao));
      s.NovaNota("10");
      const std::string abrasf =
          Abrasf(versao, "GerarNfseResposta",
                 "<ListaNfse>" + testsupport::CompNfseTeste("321", "10", 2, "", false) + "</ListaNfse>");
      s.Responder(RespostaServico(LinhaDe(versao, tmGerar), abrasf, cdata));
      s.c.Emitir("1", meUnitario, false);
      const TNFSeEmiteResponse& r = s.c.WebService().Emite();
      EXPECT_EQ(CodigosErro(r), std::vector<std::string>{}) << r.ArquivoRetorno;
      EXPECT_TRUE(r.Sucesso);
      EXPECT_EQ(r.NumeroNota, "321");
      EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "321");
      EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Servico.Discriminacao, testsupport::kDiscriminacaoLida);
    }
  }
}

// ---- Writers

// Version 1: the other retentions, the federal taxes, the ISS value and the base always
// written; the rate only when filled; the retained ISS after the net value, when filled.
TEST(Pronim, Version1WriterSwitches) {
  Cenario s(Pronim());
  TNFSe& n = s.NovaNota();
  n.Servico.Valores.Aliquota = 0;
  std::string xml = RpsEscrito(s);
  EXPECT_NE(xml.find("<ValorPis>0.00</ValorPis><ValorCofins>0.00</ValorCofins><ValorInss>0.00</ValorInss>"
                     "<ValorIr>0.00</ValorIr><ValorCsll>0.00</ValorCsll><IssRetido>2</IssRetido>"
                     "<ValorIss>0.00</ValorIss><OutrasRetencoes>0.00</OutrasRetencoes>"
                     "<BaseCalculo>100.00</BaseCalculo></Valores>"),
            std::string::npos)
      << xml;

  n.Servico.Valores.Aliquota = 5;
  n.Servico.Valores.IssRetido = stRetencao;
  n.Servico.Valores.ValorIssRetido = 5;
  n.Servico.Valores.ValorLiquidoNfse = 95;
  xml = RpsEscrito(s);
  EXPECT_NE(xml.find("<BaseCalculo>100.00</BaseCalculo><Aliquota>5.0000</Aliquota>"
                     "<ValorLiquidoNfse>95.00</ValorLiquidoNfse><ValorIssRetido>5.00</ValorIssRetido></Valores>"),
            std::string::npos)
      << xml;
  EXPECT_EQ(xml.find("<ValorIss>0.00</ValorIss><ValorIssRetido>"), std::string::npos) << xml;
}

// Versions 2.02 and 2.03: Aliquota always for an optant or a retained ISS, otherwise
// only when filled; ResponsavelRetencao never without retention.
TEST(Pronim, Version2RateAndRetentionFollowTheInvoice) {
  struct Caso {
    TnfseSimNao optante;
    TnfseSituacaoTributaria retido;
    double aliquota;
    const char* aliquotaEsperada;  // nullptr: no Aliquota
    bool responsavel;
  };
  const Caso casos[] = {
      {snNao, stNormal, 5, "<Aliquota>5</Aliquota>", false},
      {snNao, stNormal, 0, nullptr, false},
      {snSim, stNormal, 0, "<Aliquota>0</Aliquota>", false},
      {snNao, stRetencao, 0, "<Aliquota>0</Aliquota>", true},
      {snSim, stRetencao, 3, "<Aliquota>3</Aliquota>", true},
  };
  for (const std::string versao : {"2.02", "2.03"}) {
    for (const Caso& k : casos) {
      SCOPED_TRACE(versao + " " + std::to_string(k.optante) + " " + std::to_string(k.retido) + " " +
                   std::to_string(k.aliquota));
      Cenario s(Pronim(versao));
      TNFSe& n = s.NovaNota();
      n.OptanteSimplesNacional = k.optante;
      n.Servico.Valores.IssRetido = k.retido;
      n.Servico.Valores.Aliquota = k.aliquota;
      n.Servico.ResponsavelRetencao = rtTomador;
      const std::string xml = RpsEscrito(s);
      if (k.aliquotaEsperada) {
        EXPECT_NE(xml.find(k.aliquotaEsperada), std::string::npos) << xml;
      } else {
        EXPECT_EQ(xml.find("<Aliquota>"), std::string::npos) << xml;
      }
      EXPECT_EQ(xml.find("<ResponsavelRetencao>") != std::string::npos, k.responsavel) << xml;
    }
  }
}

// The taker's country only for the municipality code "9999999" (abroad), whatever the
// country; a taker at home gets none even with a country filled.
TEST(Pronim, Version2TakerCountryOnlyAbroad) {
  struct Caso {
    const char* municipio;
    int pais;
    bool comPais;
  };
  const Caso casos[] = {{"9999999", 249, true}, {"9999901", 1058, false}, {"9999901", 249, false}};
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.municipio) + " " + std::to_string(k.pais));
    Cenario s(Pronim("2.02"));
    TNFSe& n = s.NovaNota();
    n.Tomador.Endereco.CodigoMunicipio = k.municipio;
    n.Tomador.Endereco.CodigoPais = k.pais;
    const std::string tomador = Tomador(RpsEscrito(s));
    ASSERT_FALSE(tomador.empty());
    EXPECT_EQ(tomador.find("<CodigoPais>") != std::string::npos, k.comPais) << tomador;
  }
}

// Whole amounts without decimals unless the municipality's Params say
// "NaoSuprimirDecimais"; other amounts keep theirs.
TEST(Pronim, Version2DecimalsFollowTheParams) {
  struct Caso {
    const char* params;
    double valor;
    const char* esperado;
  };
  const Caso casos[] = {
      {"", 100, "<ValorServicos>100</ValorServicos>"},
      {"", 100.5, "<ValorServicos>100.50</ValorServicos>"},
      {"NaoSuprimirDecimais:", 100, "<ValorServicos>100.00</ValorServicos>"},
      {"NaoSuprimirDecimais:", 100.5, "<ValorServicos>100.50</ValorServicos>"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.params) + " " + std::to_string(k.valor));
    OpcoesCenario o = Pronim("2.02");
    o.Params = k.params;
    Cenario s(o);
    s.NovaNota().Servico.Valores.ValorServicos = k.valor;
    const std::string xml = RpsEscrito(s);
    EXPECT_NE(xml.find(k.esperado), std::string::npos) << xml;
  }
}

// Written, read and written again: the same RPS and the same INI text, in every layout.
TEST(Pronim, WritersAndReadersAreInverse) {
  const std::vector<std::function<void(TNFSe&)>> variantes = {
      [](TNFSe&) {},
      [](TNFSe& n) {
        n.Servico.Valores.ValorPis = 1.5;
        n.Servico.Valores.ValorIss = 5;
        n.Servico.Valores.IssRetido = stRetencao;
        n.Servico.Valores.ValorIssRetido = 5;
        n.Servico.Valores.ValorLiquidoNfse = 93.5;
        n.Servico.Discriminacao = "Manutencao & suporte <urgente>";
        n.Tomador.Contato.Email = "cliente@example.com";
      },
      [](TNFSe& n) {
        n.OptanteSimplesNacional = snSim;
        n.Servico.Valores.Aliquota = 0;
        n.Servico.Valores.ValorServicos = 250.75;
        n.Tomador.IdentificacaoTomador.CpfCnpj = "11222333000181";
        n.Tomador.Endereco.Complemento = "Sala 2";
        n.Servico.CodigoCnae = "9602501";
      },
  };
  for (const std::string& versao : kVersoes) {
    for (size_t i = 0; i < variantes.size(); ++i) {
      SCOPED_TRACE(versao + " " + std::to_string(i));
      Cenario s(Pronim(versao));
      variantes[i](s.NovaNota());
      TNotaFiscal& original = *s.c.NotasFiscais().Items(0);
      const std::string xml = original.GerarXML();
      TNotaFiscal& lida = *s.c.NotasFiscais().New();
      ASSERT_TRUE(lida.LerXML(xml));
      EXPECT_EQ(lida.GerarXML(), xml);
      const std::string ini = original.GerarNFSeIni();
      TNotaFiscal& daIni = *s.c.NotasFiscais().New();
      ASSERT_TRUE(daIni.LerArqIni(ini));
      EXPECT_EQ(daIni.GerarNFSeIni(), ini);
      EXPECT_EQ(daIni.GerarXML(), xml);
    }
  }
}

// ---- Schemas and signatures

// Every request of every version, signed with a real certificate: the component's
// validation (on, against the official schema of the version) passes through the copy
// in the ABRASF namespace and the request goes out; what is sent carries no namespace
// declaration, is exactly the message signed, its signatures verify with xmlsec1 and
// its validation copy is valid for xmllint.
TEST(Pronim, SignedRequestsVerifyAsSentAndTheirCopyValidates) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  for (const std::string& versao : kVersoes) {
    SCOPED_TRACE(versao);
    const std::filesystem::path schema = testsupport::SharedFile(PastaSchema(versao) + "/" + ArquivoSchema(versao));
    const bool comSchema = !schema.empty();
    const std::filesystem::path pasta = schema.parent_path();
    OpcoesCenario o = Pronim(versao);
    o.CertificadoReal = true;
    Cenario s(o);
    if (comSchema) {
      s.c.Configuracoes().Geral().MontarPathSchema = false;
      s.c.Configuracoes().Arquivos().SetPathSchemas(pasta.string() + "/");
      Provedor(s).SetNomeXSD(ArquivoSchema(versao));
    }
    for (const OperacaoComponente& op : Operacoes(versao)) {
      SCOPED_TRACE(op.Nome);
      s.c.NotasFiscais().Clear();
      const Linha& l = LinhaDe(versao, op.Metodo);
      // A fresh transport: the last answer of the previous one would be repeated.
      s.http = &TDFeHttpTeste::Instalar(s.c.SSL());
      s.Responder(RespostaServico(l, Erro(versao, l.Resposta)));
      op.Executar(s);
      TNFSeWebserviceResponse& r = op.Resposta(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u) << (r.Erros().Count() ? r.Erros().Items(0).Descricao : "");
      ASSERT_FALSE(Itens(r.Erros()).empty());
      EXPECT_EQ(Itens(r.Erros()).front().Codigo, "E160");

      const std::string enviado = TextoDoFilho(s.Ultima().Body, "xmlEnvio");
      EXPECT_EQ(enviado, r.ArquivoEnvio);
      EXPECT_EQ(enviado.find(Declaracao(versao)), std::string::npos) << enviado;
      const auto arquivo = s.dir / "enviado.xml";
      testsupport::WriteFile(arquivo, enviado);
      const bool assinado = op.Metodo == tmRecepcionar || op.Metodo == tmRecepcionarSincrono ||
                            (!Versao1(versao) && (op.Metodo == tmGerar || op.Metodo == tmCancelarNFSe ||
                                                  op.Metodo == tmSubstituirNFSe));
      EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), assinado ? 1 : 0) << enviado;
      EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
      if (comSchema) {
        EXPECT_EQ(ErrosSchema(s.dir, schema, CopiaParaValidacao(s, versao, enviado)), "");
      }
    }
  }
}

// The validation copy is what is validated: a lot the schema refuses (an issuer CNPJ
// of three digits) records X800 and nothing is sent.
TEST(Pronim, InvalidRequestIsRefusedByTheValidation) {
  for (const std::string& versao : kVersoes) {
    SCOPED_TRACE(versao);
    QV_REQUIRE_SHARED(PastaSchema(versao) + "/" + ArquivoSchema(versao));
    Cenario s(Pronim(versao));
    s.c.Configuracoes().Geral().MontarPathSchema = false;
    s.c.Configuracoes().Arquivos().SetPathSchemas((testsupport::SharedDir() / PastaSchema(versao)).string() + "/");
    s.c.Configuracoes().Geral().SetSSLXmlSignLib(xsLibXml2);
    Provedor(s).SetNomeXSD(ArquivoSchema(versao));
    // The marking signer's element is no signature the schema knows.
    Provedor(s).ConfigAssinar().LoteRps = false;
    s.c.Configuracoes().Geral().Emitente().CNPJ = "123";
    s.NovaNota("10");
    s.c.Emitir("1", meLoteAssincrono, false);
    EXPECT_EQ(CodigosErro(s.c.WebService().Emite()), std::vector<std::string>{"X800"});
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// The copy declares the version's namespace on the root only, after its name; the
// request itself is left alone.
TEST(Pronim, ValidationCopyDeclaresTheNamespaceOnTheRoot) {
  Cenario v1(Pronim());
  Cenario v2(Pronim("2.02"));
  EXPECT_EQ(CopiaParaValidacao(v1, "", "<EnviarLoteRpsEnvio><LoteRps id=\"Lote_1\"/></EnviarLoteRpsEnvio>"),
            "<EnviarLoteRpsEnvio xmlns=\"" + kAbrasf1 + "\"><LoteRps id=\"Lote_1\"/></EnviarLoteRpsEnvio>");
  EXPECT_EQ(CopiaParaValidacao(v2, "2.02", "<?xml version=\"1.0\"?><CancelarNfseEnvio><Pedido/></CancelarNfseEnvio>"),
            "<?xml version=\"1.0\"?><CancelarNfseEnvio xmlns=\"" + kAbrasf2 + "\"><Pedido/></CancelarNfseEnvio>");
}

// ---- Catalogue

// The embedded catalogue's Pronim rows carry no version: version 1, the service
// namespace of the family's section, both address forms of the service.
TEST(Pronim, EmbeddedCatalogueServesVersion1) {
  struct Caso {
    int codigo;
    std::string producao, homologacao;
  };
  const Caso casos[] = {
      {4300109, "http://agudo-portais.govcloud.com.br/NFSe.Portal.Integracao/Services.svc",
       "http://agudo-portais.govcloud.com.br/NFSe.Portal.Integracao.Teste/Services.svc"},
      {4304507, "http://nfse.cangucu.rs.gov.br:81/NFSEWS/Services.svc",
       "http://nfse.cangucu.rs.gov.br:8181/NFSEWSTESTE/Services.svc"},
      {4122404, "http://nfse.rolandia.pr.gov.br/NFSEWS/Services.svc", ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.codigo);
    TVexaNFSeX c;
    c.Configuracoes().Geral().SetCodigoMunicipio(k.codigo);
    auto* p = dynamic_cast<TVexaNFSeProviderPronim*>(c.Provider().get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ConfigGeral().Versao, ve100);
    const TConfigWebServices& ws = p->ConfigWebServices();
    for (TMetodo m : {tmRecepcionar, tmConsultarSituacao, tmConsultarLote, tmConsultarNFSePorRps, tmConsultarNFSe,
                      tmCancelarNFSe}) {
      EXPECT_EQ(TVexaNFSeXProvider::EnderecoDoMetodo(ws.Producao(), m), k.producao) << m;
      EXPECT_EQ(TVexaNFSeXProvider::EnderecoDoMetodo(ws.Homologacao(), m), k.homologacao) << m;
    }
    EXPECT_EQ(ws.Producao().NameSpace, kTempuri);
    EXPECT_EQ(ws.Homologacao().NameSpace, kTempuri);
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
