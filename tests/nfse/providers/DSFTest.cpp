// The DSF family over the recording transport, in its three layouts (1.00, 2.00 and
// 2.03): the factory and the settings, golden requests of every operation in both
// environments (version 1: "nfse:<Operation>V3" with the fixed header and the message in
// CDATA, the messages in the single-slash namespace; 2.00 and 2.03: "nfse:<Operation>"
// with the message as XML and no namespace declaration), the canned answers, the
// writers' switches, the writers and readers as inverses, the signatures exactly as sent
// (xmlsec1) and the official schemas, and the embedded catalogue.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "DSF.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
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

const std::string kAbrasf = "http://www.abrasf.org.br/nfse.xsd";
const std::string kAbrasfBarraSimples = "http:/www.abrasf.org.br/nfse.xsd";
const std::string kServicoAbrasf = "http://nfse.abrasf.org.br";
const std::string kCabecalhoV1 =
    "<ns2:cabecalho versao=\"3\" xmlns:ns2=\"http:/www.abrasf.org.br/nfse.xsd\"><versaoDados>3</versaoDados>"
    "</ns2:cabecalho>";

bool Versao1(const std::string& AVersao) { return AVersao.empty() || AVersao == "1.00"; }

OpcoesCenario DSF(const std::string& Versao = "", bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "DSF";
  o.Versao = Versao;
  o.Producao = Producao;
  return o;
}

TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

std::filesystem::path Golden(const std::string& AArquivo) {
  return testsupport::SourceDir() / "tests/nfse/providers/golden" / AArquivo;
}

// Each operation: the body element, the ABRASF answer element and the golden message.
struct Linha {
  TMetodo Metodo;
  std::string Operacao, Resposta, Golden;
};

const std::vector<Linha>& LinhasV1() {
  static const std::vector<Linha> t = {
      {tmRecepcionar, "RecepcionarLoteRpsV3", "EnviarLoteRpsResposta", "dsf_enviar_lote.xml"},
      {tmConsultarSituacao, "ConsultarSituacaoLoteRpsV3", "ConsultarSituacaoLoteRpsResposta",
       "dsf_consultar_situacao.xml"},
      {tmConsultarLote, "ConsultarLoteRpsV3", "ConsultarLoteRpsResposta", "dsf_consultar_lote.xml"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRpsV3", "ConsultarNfseRpsResposta", "dsf_consultar_rps.xml"},
      {tmConsultarNFSe, "ConsultarNfseV3", "ConsultarNfseResposta", "dsf_consultar_nfse.xml"},
      {tmCancelarNFSe, "CancelarNfseV3", "CancelarNfseResposta", "dsf_cancelar.xml"},
  };
  return t;
}

const std::vector<Linha>& Linhas2() {
  static const std::vector<Linha> t = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta", "dsf203_enviar_lote.xml"},
      {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono", "EnviarLoteRpsSincronoResposta",
       "dsf203_enviar_lote_sincrono.xml"},
      {tmGerar, "GerarNfse", "GerarNfseResposta", "dsf203_gerar.xml"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta", "dsf203_consultar_lote.xml"},
      {tmConsultarNFSePorFaixa, "ConsultarNfseFaixa", "ConsultarNfseFaixaResposta", "dsf203_consultar_faixa.xml"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta", "dsf203_consultar_rps.xml"},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta",
       "dsf203_servico_prestado.xml"},
      {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta",
       "dsf203_servico_tomado.xml"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta", "dsf203_cancelar.xml"},
      {tmSubstituirNFSe, "SubstituirNfse", "SubstituirNfseResposta", "dsf203_substituir.xml"},
  };
  return t;
}

const Linha& LinhaDe(const std::string& AVersao, TMetodo m) {
  for (const Linha& l : Versao1(AVersao) ? LinhasV1() : Linhas2())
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

// The service's answer: version 1 the ABRASF answer escaped in "return" of
// "<Operation>Response"; version 2 the answer element itself inside it.
std::string RespostaServico(const std::string& AVersao, const Linha& l, const std::string& Abrasf) {
  if (Versao1(AVersao))
    return "<ns1:" + l.Operacao + "Response xmlns:ns1=\"" + kAbrasf + "\"><return>" + EscaparTextoXml(Abrasf) +
           "</return></ns1:" + l.Operacao + "Response>";
  return "<ns2:" + l.Operacao + "Response xmlns:ns2=\"" + kServicoAbrasf + "\">" + RemoverDeclaracaoXML(Abrasf) +
         "</ns2:" + l.Operacao + "Response>";
}

std::string Erro(const std::string& AVersao, const std::string& Raiz) {
  return "<" + Raiz + " xmlns=\"" + (Versao1(AVersao) ? kAbrasfBarraSimples : kAbrasf) +
         "\"><ListaMensagemRetorno><MensagemRetorno><Codigo>E160</Codigo><Mensagem>Arquivo em desacordo com o "
         "XML Schema</Mensagem><Correcao>Confira o arquivo</Correcao></MensagemRetorno></ListaMensagemRetorno></" +
         Raiz + ">";
}

// The text of the body element's child AFilho, as the service's parser reads it.
std::string TextoDoFilho(const std::string& Envelope, const std::string& AFilho) {
  TVexaXmlDocument d;
  d.LoadFromXml(Envelope);
  const TVexaXmlNode* body = d.Root()->Childrens().FindAnyNs("Body");
  const TVexaXmlNode* no = body ? body->Childrens().Item(0)->Childrens().FindAnyNs(AFilho) : nullptr;
  return no ? no->Content() : "(sem " + AFilho + ")";
}

// The message the service reads: "arg1" in version 1, the body element's child in 2.
std::string MensagemEnviada(const std::string& AVersao, const std::string& Envelope) {
  if (Versao1(AVersao)) return TextoDoFilho(Envelope, "arg1");
  const std::string corpo = CorpoSoap(Envelope);
  const size_t i = corpo.find('>'), f = corpo.rfind("</");
  return corpo.substr(i + 1, f - i - 1);
}

std::string RpsEscrito(Cenario& s) { return s.c.NotasFiscais().Items(0)->GerarXML(); }


const std::vector<std::string> kVersoes = {"", "2.00", "2.03"};

}  // namespace

TEST(DSF, FactoryServesVersions100200And203Only) {
  for (TVersaoNFSe v : {ve100, ve200, ve203}) EXPECT_TRUE(TVexaNFSeXProviderManager::Registrado(proDSF, v)) << v;
  for (TVersaoNFSe v : {ve101, ve102, ve103, ve201, ve202, ve204})
    EXPECT_FALSE(TVexaNFSeXProviderManager::Registrado(proDSF, v)) << v;
  struct Caso {
    const char* versao;
    std::function<bool(IVexaNFSeXProvider*)> classe;
  };
  const Caso casos[] = {
      {"", [](IVexaNFSeXProvider* p) { return dynamic_cast<TVexaNFSeProviderDSF*>(p) != nullptr; }},
      {"2.00",
       [](IVexaNFSeXProvider* p) {
         return dynamic_cast<TVexaNFSeProviderDSF200*>(p) != nullptr &&
                dynamic_cast<TVexaNFSeProviderDSF203*>(p) == nullptr;
       }},
      {"2.03", [](IVexaNFSeXProvider* p) { return dynamic_cast<TVexaNFSeProviderDSF203*>(p) != nullptr; }},
  };
  for (const Caso& k : casos) {
    Cenario s(DSF(k.versao));
    EXPECT_TRUE(k.classe(s.c.Provider().get())) << k.versao;
  }
  for (const char* versao : {"1.01", "2.01", "2.02", "2.04"}) {
    Cenario s(DSF(versao));
    EXPECT_EQ(s.c.Provider(), nullptr) << versao;
  }
}

TEST(DSF, SettingsOfEachVersion) {
  for (const std::string& versao : kVersoes) {
    SCOPED_TRACE(versao);
    Cenario s(DSF(versao));
    TVexaNFSeXProvider& p = Provedor(s);
    const TConfigAssinar& a = p.ConfigAssinar();
    const bool v203 = versao == "2.03";
    EXPECT_TRUE(a.LoteRps);
    EXPECT_EQ(a.Rps, !Versao1(versao));
    EXPECT_EQ(a.CancelarNFSe, Versao1(versao) || v203);
    for (bool TConfigAssinar::*c :
         {&TConfigAssinar::ConsultarLote, &TConfigAssinar::ConsultarNFSeRps, &TConfigAssinar::ConsultarNFSePorFaixa,
          &TConfigAssinar::ConsultarNFSeServicoPrestado, &TConfigAssinar::ConsultarNFSeServicoTomado,
          &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::RpsSubstituirNFSe})
      EXPECT_EQ(a.*c, v203);
    EXPECT_FALSE(a.SubstituirNFSe);
    const TConfigWebServices& ws = p.ConfigWebServices();
    if (Versao1(versao)) {
      EXPECT_EQ(p.ConfigMsgDados().DadosCabecalho, kCabecalhoV1);
      EXPECT_EQ(p.ConfigMsgDados().LoteRps().xmlns, kAbrasfBarraSimples);
      EXPECT_EQ(ws.AtribVerLote, "versao");
      EXPECT_EQ(ws.VersaoDados, "1.00");
      EXPECT_EQ(p.ConfigGeral().QuebradeLinha, ";");
    } else {
      EXPECT_EQ(p.ConfigMsgDados().LoteRps().xmlns, "");
      EXPECT_EQ(p.ConfigMsgDados().XmlRps().xmlns, "");
      EXPECT_EQ(ws.VersaoDados, versao);
      EXPECT_EQ(ws.VersaoAtrib, versao);
      EXPECT_EQ(p.ConfigGeral().QuebradeLinha, v203 ? "\\s\\n" : "&#xD;&#xA;");
    }
  }
}

// Each request against its golden message, as it travels: the operation's address, an
// empty SOAP action, "nfse" declared on the envelope (the ABRASF namespace in version 1,
// the ABRASF web-service namespace in 2), version 1's "nfse:<Operation>V3" with the
// fixed header in "arg0" and the message in "arg1" (CDATA), version 2's
// "nfse:<Operation>" with the message as XML; the messages of version 1 in the
// single-slash namespace, those of version 2 without any declaration. 2.00 sends the
// 2.03 messages with its version and its own signatures.
TEST(DSF, GoldenRequestsOfEveryVersionInBothEnvironments) {
  for (const std::string& versao : kVersoes) {
    for (bool producao : {true, false}) {
      for (const OperacaoComponente& op : Operacoes(versao)) {
        SCOPED_TRACE(versao + " " + op.Nome + (producao ? " producao" : " homologacao"));
        const Linha& l = LinhaDe(versao, op.Metodo);
        Cenario s(DSF(versao, producao));
        s.Responder(RespostaServico(versao, l, Erro(versao, l.Resposta)));
        op.Executar(s);

        ASSERT_EQ(s.http->Requisicoes().size(), 1u);
        const TDFeHttpTeste::Requisicao& req = s.Ultima();
        TNFSeWebserviceResponse& r = op.Resposta(s);
        EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
        EXPECT_EQ(req.MimeType, "text/xml");
        EXPECT_EQ(req.Header("SOAPAction"), "");
        EXPECT_EQ(InicioEnvelope(req.Body),
                  "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:nfse=\"" +
                      (Versao1(versao) ? kAbrasf : kServicoAbrasf) + "\">");
        if (Versao1(versao)) {
          EXPECT_EQ(CorpoSoap(req.Body), "<nfse:" + l.Operacao + "><arg0><![CDATA[" + kCabecalhoV1 +
                                             "]]></arg0><arg1><![CDATA[" + r.ArquivoEnvio + "]]></arg1></nfse:" +
                                             l.Operacao + ">");
          EXPECT_NE(r.ArquivoEnvio.find(" xmlns=\"" + kAbrasfBarraSimples + "\""), std::string::npos);
          EXPECT_EQ(r.ArquivoEnvio.find(kAbrasf), std::string::npos) << r.ArquivoEnvio;
        } else {
          EXPECT_EQ(CorpoSoap(req.Body), "<nfse:" + l.Operacao + ">" + r.ArquivoEnvio + "</nfse:" + l.Operacao + ">");
          EXPECT_EQ(r.ArquivoEnvio.find("xmlns"), std::string::npos) << r.ArquivoEnvio;
        }
        EXPECT_EQ(MensagemEnviada(versao, req.Body), r.ArquivoEnvio);

        std::string golden = Trim(testsupport::ReadFile(Golden(l.Golden)));
        if (versao == "2.00") {
          golden = FastStringReplace(golden, "versao=\"2.03\"", "versao=\"2.00\"", rfReplaceAll);
          // 2.00 signs only the RPS and the lot.
          if (op.Metodo != tmRecepcionar && op.Metodo != tmRecepcionarSincrono)
            golden = FastStringReplace(golden, "<Signature/>", "", rfReplaceAll);
        }
        EXPECT_EQ(r.ArquivoEnvio, golden);

        EXPECT_EQ(Itens(r.Erros()).at(0),
                  (Item{"E160", "Arquivo em desacordo com o XML Schema", "Confira o arquivo"}));
        EXPECT_FALSE(r.Sucesso);
      }
    }
  }
}

// What the marking signer saw: version 1 the lot and the cancellation; 2.00 every RPS
// and the lot; 2.03 also the queries, the cancellation and the RPS of GerarNfse and of
// the substitution.
TEST(DSF, SignedMessagesOfEachVersion) {
  const std::string rps = "Rps|InfDeclaracaoPrestacaoServico";
  struct Caso {
    std::string versao;
    TMetodo metodo;
    std::vector<std::string> assinados;
  };
  const Caso casos[] = {
      {"", tmRecepcionar, {"EnviarLoteRpsEnvio|LoteRps"}},
      {"", tmCancelarNFSe, {"Pedido|InfPedidoCancelamento"}},
      {"", tmConsultarLote, {}},
      {"2.00", tmRecepcionar, {rps, "EnviarLoteRpsEnvio|LoteRps"}},
      {"2.00", tmGerar, {}},
      {"2.00", tmCancelarNFSe, {}},
      {"2.00", tmConsultarLote, {}},
      {"2.03", tmRecepcionar, {rps, "EnviarLoteRpsEnvio|LoteRps"}},
      {"2.03", tmGerar, {rps}},
      {"2.03", tmConsultarLote, {"ConsultarLoteRpsEnvio|"}},
      {"2.03", tmConsultarNFSePorFaixa, {"ConsultarNfseFaixaEnvio|"}},
      {"2.03", tmCancelarNFSe, {"Pedido|InfPedidoCancelamento"}},
      {"2.03", tmSubstituirNFSe, {"Pedido|InfPedidoCancelamento", rps}},
  };
  for (const Caso& k : casos) {
    for (const OperacaoComponente& op : Operacoes(k.versao)) {
      if (op.Metodo != k.metodo) continue;
      SCOPED_TRACE(k.versao + " " + op.Nome);
      Cenario s(DSF(k.versao));
      s.Responder(RespostaServico(k.versao, LinhaDe(k.versao, op.Metodo), "<x/>"));
      op.Executar(s);
      EXPECT_EQ(s.Assinados, k.assinados);
    }
  }
}

// ---- Answers

// Version 1: the lot's answer escaped in "return" (the protocol), an NFS-e query's
// answer read once and saved as received; 2.03: the lot's answer as XML in the body, in
// Windows-1252 with its own declaration.
TEST(DSF, Version1LotAnswerUnderReturn) {
  Cenario s(DSF());
  s.NovaNota("10");
  const Linha& l = LinhaDe("", tmRecepcionar);
  s.Responder(RespostaServico(
      "", l,
      "<EnviarLoteRpsResposta xmlns=\"" + kAbrasfBarraSimples +
          "\"><NumeroLote>1</NumeroLote><DataRecebimento>2026-03-10T10:00:00</DataRecebimento>"
          "<Protocolo>PRT-77</Protocolo></EnviarLoteRpsResposta>"));
  s.c.Emitir("1", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_EQ(r.Protocolo, "PRT-77");
}

TEST(DSF, Version1QueryAnswerKeepsTheNFSeIntact) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  Cenario s(DSF());
  s.c.Configuracoes().Arquivos().Salvar = true;
  s.c.Configuracoes().Arquivos().PathNFSe = (s.dir / "nfse").string();
  const testsupport::TestCert prefeitura = testsupport::MakeTestCert(s.dir.path(), "prefeitura");
  s.NovaNota("10");
  const Linha& l = LinhaDe("", tmConsultarNFSePorRps);
  const std::string abrasf = "<ConsultarNfseRpsResposta xmlns=\"" + kAbrasfBarraSimples + "\">" +
                             testsupport::CompNfseTeste("321", "10", 1) + "</ConsultarNfseRpsResposta>";
  s.Responder(RespostaServico("", l, testsupport::AssinarComXmlsec1(abrasf, prefeitura)));
  s.c.ConsultarNFSePorRps("10", "A", "1");
  ConferirNFSeRecebida(s, s.c.WebService().ConsultaNFSeporRps(),
                       {"<CompNfse xmlns=\"" + kAbrasfBarraSimples + "\""});
}

TEST(DSF, Version203LotAnswerInWindows1252) {
  Cenario s(DSF("2.03"));
  s.NovaNota("10");
  const std::string corpo =
      "<ns2:RecepcionarLoteRpsResponse xmlns:ns2=\"" + kServicoAbrasf + "\"><EnviarLoteRpsResposta>"
      "<NumeroLote>1</NumeroLote><DataRecebimento>2026-03-10T10:00:00</DataRecebimento><Protocolo>PRT-203</Protocolo>"
      "<ListaMensagemAlertaRetorno><MensagemRetorno><Codigo>A1</Codigo><Mensagem>Aten\xE7\xE3o</Mensagem>"
      "</MensagemRetorno></ListaMensagemAlertaRetorno></EnviarLoteRpsResposta></ns2:RecepcionarLoteRpsResponse>";
  s.ResponderTexto("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + EnvelopeResposta(corpo));
  s.c.Emitir("1", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{}) << r.ArquivoRetorno;
  EXPECT_EQ(r.Protocolo, "PRT-203");
  EXPECT_EQ(Itens(r.Alertas()), (std::vector<Item>{{"A1", "Aten\xC3\xA7\xC3\xA3o"}}));
}

// An amount the answer states in a text that is no number - a stray byte of the service's
// Windows-1252 inside it - keeps the NFS-e, as the answer states it, with an alert naming
// the element and the NFS-e; the amount reads as 0.
TEST(DSF, AnAmountThatIsNoNumberKeepsTheNFSeWithAnAlert) {
  Cenario s(DSF("2.03"));
  s.NovaNota("10");
  std::string comp = testsupport::CompNfseTeste("321", "10", 2, "", false, "Corte");
  comp.replace(comp.find("<ValorServicos>80.00<"), 21, "<ValorServicos>8\xA0" "0.00<");
  const std::string abrasf = "<EnviarLoteRpsSincronoResposta xmlns=\"" + kAbrasf +
                             "\"><Protocolo>P-9</Protocolo><ListaNfse>" + comp +
                             "</ListaNfse></EnviarLoteRpsSincronoResposta>";
  s.ResponderTexto("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
                   EnvelopeResposta(RespostaServico("2.03", LinhaDe("2.03", tmRecepcionarSincrono), abrasf)));
  s.c.Emitir("1", meLoteSincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_EQ(Itens(r.Alertas()),
            (std::vector<Item>{{"", "Valor ilegível em Valores/ValorServicos da NFS-e 321: \"8\xC2\xA0" "0.00\" (lido como 0)"},
                               {"", "Valor calculado em ValorLiquidoNfse da NFS-e 321: 0,00 (serviços menos retenções e "
                                    "descontos)"}}));
  const TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
  EXPECT_EQ(nota.NFSe().Numero, "321");
  EXPECT_EQ(nota.NFSe().Servico.Valores.ValorServicos, 0);
  EXPECT_NE(nota.GetXmlNfse().find("<ValorServicos>8\xC2\xA0" "0.00</ValorServicos>"), std::string::npos)
      << nota.GetXmlNfse();
}

// The synchronous lot of 2.00 and 2.03 carries the issued NFS-e as XML in the body, the
// ABRASF answer element prefixed or not: read once into the note.
TEST(DSF, Version2SynchronousLotReadsTheIssuedNFSe) {
  for (const std::string versao : {"2.00", "2.03"}) {
    for (const std::string P : {"", "ns3:"}) {
      SCOPED_TRACE(versao + " " + P);
      Cenario s(DSF(versao));
      s.NovaNota("10");
      const std::string abrasf = "<" + P + "EnviarLoteRpsSincronoResposta xmlns" + (P.empty() ? "" : ":ns3") + "=\"" +
                                 kAbrasf + "\"><" + P + "Protocolo>P-9</" + P + "Protocolo><" + P + "ListaNfse>" +
                                 testsupport::CompNfseTeste("321", "10", 2, P, false) + "</" + P + "ListaNfse></" + P +
                                 "EnviarLoteRpsSincronoResposta>";
      s.Responder(RespostaServico(versao, LinhaDe(versao, tmRecepcionarSincrono), abrasf));
      s.c.Emitir("1", meLoteSincrono, false);
      const TNFSeEmiteResponse& r = s.c.WebService().Emite();
      EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
      EXPECT_TRUE(r.Sucesso);
      EXPECT_EQ(r.NumeroNota, "321");
      EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Servico.Discriminacao, testsupport::kDiscriminacaoLida);
    }
  }
}

// ---- Writers

// Version 1: the rate, PIS, COFINS, INSS, IR, CSLL and ISS values always written, even
// at zero.
TEST(DSF, Version1WriterAlwaysWritesRateAndTaxes) {
  Cenario s(DSF());
  TNFSe& n = s.NovaNota();
  n.Servico.Valores.Aliquota = 0;
  const std::string xml = RpsEscrito(s);
  for (const char* e : {"<ValorPis>0.00</ValorPis>", "<ValorCofins>0.00</ValorCofins>", "<ValorInss>0.00</ValorInss>",
                        "<ValorIr>0.00</ValorIr>", "<ValorCsll>0.00</ValorCsll>", "<ValorIss>0.00</ValorIss>",
                        "<Aliquota>0.0000</Aliquota>"})
    EXPECT_NE(xml.find(e), std::string::npos) << e << "\n" << xml;
}

// 2.00 and 2.03: the rate in two decimals, no namespace on the RPS, and each version's
// line break in the description.
TEST(DSF, Version2WriterRateLineBreakAndNoNamespace) {
  for (const std::string versao : {"2.00", "2.03"}) {
    SCOPED_TRACE(versao);
    Cenario s(DSF(versao));
    s.c.Configuracoes().WebServices().QuebradeLinha = "|";
    TNFSe& n = s.NovaNota();
    n.Servico.Valores.Aliquota = 2.5;
    n.Servico.Discriminacao = "linha 1|linha 2";
    const std::string xml = RpsEscrito(s);
    EXPECT_NE(xml.find("<Aliquota>2.50</Aliquota>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("xmlns"), std::string::npos) << xml;
    const std::string quebra = versao == "2.00" ? "linha 1&#xD;&#xA;linha 2" : "linha 1\\s\\nlinha 2";
    EXPECT_NE(xml.find("<Discriminacao>" + quebra + "</Discriminacao>"), std::string::npos) << xml;
  }
}

// Written, read and written again: the same RPS and the same INI text, in every layout.
TEST(DSF, WritersAndReadersAreInverse) {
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
      },
  };
  for (const std::string& versao : kVersoes) {
    for (size_t i = 0; i < variantes.size(); ++i) {
      SCOPED_TRACE(versao + " " + std::to_string(i));
      Cenario s(DSF(versao));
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

// Every request of every version, signed with a real certificate, exactly as the
// service reads it: the signatures of the version verify with xmlsec1 (version 1: the
// lot and the cancellation in the single-slash namespace; 2.00: the RPS and the lot;
// 2.03: every signed message), and the lots are valid for the official schemas (version
// 1 the ABRASF variant in the single-slash namespace; 2.03 the copy in the ABRASF
// namespace that the validation checks).
TEST(DSF, SignedRequestsVerifyAsSent) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  for (const std::string& versao : kVersoes) {
    SCOPED_TRACE(versao);
    OpcoesCenario o = DSF(versao);
    o.CertificadoReal = true;
    Cenario s(o);
    for (const OperacaoComponente& op : Operacoes(versao)) {
      SCOPED_TRACE(op.Nome);
      s.c.NotasFiscais().Clear();
      const Linha& l = LinhaDe(versao, op.Metodo);
      s.http = &TDFeHttpTeste::Instalar(s.c.SSL());
      s.Responder(RespostaServico(versao, l, Erro(versao, l.Resposta)));
      op.Executar(s);
      TNFSeWebserviceResponse& r = op.Resposta(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u) << (r.Erros().Count() ? r.Erros().Items(0).Descricao : "");

      const std::string enviado = MensagemEnviada(versao, s.Ultima().Body);
      EXPECT_EQ(enviado, r.ArquivoEnvio);
      const auto arquivo = s.dir / "enviado.xml";
      testsupport::WriteFile(arquivo, enviado);
      int assinaturas = 0;
      if (Versao1(versao)) {
        assinaturas = op.Metodo == tmRecepcionar || op.Metodo == tmCancelarNFSe ? 1 : 0;
      } else if (op.Metodo == tmRecepcionar || op.Metodo == tmRecepcionarSincrono) {
        assinaturas = 2;  // the RPS and the lot
      } else if (versao == "2.03") {
        assinaturas = op.Metodo == tmSubstituirNFSe ? 2 : 1;
      }
      EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), assinaturas) << enviado;
      EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});

      if (op.Metodo != tmRecepcionar || versao == "2.00") continue;
      const std::filesystem::path schema =
          testsupport::SharedFile(Versao1(versao) ? "schemas/abrasf_v1.00_variants/belo_horizonte_bhiss_2009/nfse.xsd"
                                                  : "schemas/abrasf_v2.03/nfse_v2-03.xsd");
      if (schema.empty()) continue;
      EXPECT_EQ(ErrosSchema(s.dir, schema, Versao1(versao) ? enviado : ComNameSpaceNaRaiz(enviado, kAbrasf)), "");
    }
  }
}

// The validation of 2.00 and 2.03 checks the copy in the ABRASF namespace: with the
// official schema on, a valid lot goes out without declaration, a lot the schema
// refuses (an issuer CNPJ of three digits) records X800 and nothing is sent.
TEST(DSF, Version2ValidationChecksTheCopyInTheAbrasfNamespace) {
  QV_REQUIRE_SHARED("schemas/abrasf_v2.03/nfse_v2-03.xsd");
  for (const std::string cnpj : {"11222333000181", "123"}) {
    SCOPED_TRACE(cnpj);
    Cenario s(DSF("2.03"));
    s.c.Configuracoes().Geral().SetSSLXmlSignLib(xsLibXml2);
    s.c.Configuracoes().Geral().MontarPathSchema = false;
    s.c.Configuracoes().Arquivos().SetPathSchemas((testsupport::SharedDir() / "schemas/abrasf_v2.03").string() + "/");
    Provedor(s).SetNomeXSD("nfse_v2-03.xsd");
    // The marking signer's element is no signature the schema knows.
    Provedor(s).ConfigAssinar().LoteRps = false;
    Provedor(s).ConfigAssinar().Rps = false;
    s.c.Configuracoes().Geral().Emitente().CNPJ = cnpj;
    s.NovaNota("10");
    s.Responder(RespostaServico("2.03", LinhaDe("2.03", tmRecepcionar), Erro("2.03", "EnviarLoteRpsResposta")));
    s.c.Emitir("1", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    if (cnpj == "123") {
      EXPECT_EQ(CodigosErro(r), std::vector<std::string>{"X800"});
      EXPECT_TRUE(s.http->Requisicoes().empty());
    } else {
      EXPECT_EQ(CodigosErro(r), std::vector<std::string>{"E160"});
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      EXPECT_EQ(r.ArquivoEnvio.find("xmlns"), std::string::npos) << r.ArquivoEnvio;
    }
  }
}

// The vendor's own example messages (../shared/samples): the version 1 ones are in the
// single-slash namespace on their root, the 2.03 ones declare none; ours match, root
// element by root element.
TEST(DSF, MessagesUseTheNamespacesOfTheVendorsExamples) {
  QV_REQUIRE_SHARED("samples/uninfe_examples/DSF");
  struct Caso {
    std::string versao, amostra;
    TMetodo metodo;
  };
  const Caso casos[] = {
      {"", "samples/uninfe_examples/DSF/3.00/CancelarNfseEnvio-ped-cannfse.xml", tmCancelarNFSe},
      {"2.03", "samples/uninfe_examples/DSF/2.03/EnviarLoteRpsEnvio-env-loterps.xml", tmRecepcionar},
      {"2.03", "samples/uninfe_examples/DSF/2.03/CancelarNfseEnvio-ped-cannfse.xml", tmCancelarNFSe},
  };
  // The root's name and its default namespace declaration ("" without one).
  auto Raiz = [](const std::string& AXml) {
    TVexaXmlDocument d;
    d.LoadFromXml(AXml);
    size_t i = AXml.find('<' + d.Root()->Name());
    const std::string inicio = AXml.substr(i, AXml.find('>', i) - i);
    i = inicio.find(" xmlns=\"");
    const std::string ns = i == std::string::npos ? "" : inicio.substr(i + 8, inicio.find('"', i + 8) - i - 8);
    return std::pair<std::string, std::string>(d.Root()->LocalName(), ns);
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.amostra);
    const std::filesystem::path arquivo = testsupport::SharedFile(k.amostra);
    if (arquivo.empty()) continue;
    std::string amostra = testsupport::ReadFile(arquivo);
    if (amostra.rfind("\xEF\xBB\xBF", 0) == 0) amostra.erase(0, 3);
    for (const OperacaoComponente& op : Operacoes(k.versao)) {
      if (op.Metodo != k.metodo) continue;
      Cenario s(DSF(k.versao));
      s.Responder(RespostaServico(k.versao, LinhaDe(k.versao, op.Metodo), "<x/>"));
      op.Executar(s);
      EXPECT_EQ(Raiz(op.Resposta(s).ArquivoEnvio), Raiz(amostra));
    }
  }
}

// ---- Catalogue

// The DSF rows on the ABRASF servers select version 2.03; the legacy "ISS Digital" rows
// keep their families; a row without address has no provider.
TEST(DSF, EmbeddedCatalogue) {
  struct Caso {
    int codigo;
    std::function<bool(IVexaNFSeXProvider*)> classe;
    std::string producao;
  };
  const Caso casos[] = {
      {3552205, [](IVexaNFSeXProvider* p) { return dynamic_cast<TVexaNFSeProviderDSF203*>(p) != nullptr; },
       "https://notafiscal.sorocaba.sp.gov.br/notafiscal-abrasfv203-ws/NotaFiscalSoap"},
      {3549904, [](IVexaNFSeXProvider* p) { return dynamic_cast<TVexaNFSeProviderDSF203*>(p) != nullptr; },
       "https://notajoseense.sjc.sp.gov.br/notafiscal-ws/NotaFiscalSoap"},
      {3509502, [](IVexaNFSeXProvider* p) { return p != nullptr && dynamic_cast<TVexaNFSeXProvider*>(p)->ConfigGeral().Provedor == proISSCampinas; },
       "http://issdigital.campinas.sp.gov.br/WsNFe2/LoteRps.jws"},
      {1501402, [](IVexaNFSeXProvider* p) { return p != nullptr && dynamic_cast<TVexaNFSeXProvider*>(p)->ConfigGeral().Provedor == proISSDSF; },
       "http://www.issdigitalbel.com.br/WsNFe2/LoteRps.jws"},
  };
  // Joao Pessoa's row gives no address.
  {
    TVexaNFSeX c;
    EXPECT_ANY_THROW(c.Configuracoes().Geral().SetCodigoMunicipio(2507507));
  }
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.codigo);
    TVexaNFSeX c;
    c.Configuracoes().Geral().SetCodigoMunicipio(k.codigo);
    ASSERT_TRUE(k.classe(c.Provider().get()));
    if (k.producao.empty()) continue;
    auto* p = dynamic_cast<TVexaNFSeXProvider*>(c.Provider().get());
    EXPECT_EQ(TVexaNFSeXProvider::EnderecoDoMetodo(p->ConfigWebServices().Producao(), tmRecepcionar), k.producao);
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
