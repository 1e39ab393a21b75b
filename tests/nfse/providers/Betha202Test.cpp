// The Betha family, layout 2.02, over the recording transport: the ten "tns:" operations
// with the header and the message escaped, the settings, the lot and declaration Ids,
// the writer's switches that depend on the invoice, the signed RPS and lot against
// Betha's schema, and the answers under "return".
#include <gtest/gtest.h>

#include <stdexcept>

#include "Betha.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
#include "TestSupport.hpp"
#include "TestXmllint.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// One namespace serves the tns prefix of the envelope, the header, the messages sent and the
// answers built below.
const std::string kBetha = "http://www.betha.com.br/e-nota-contribuinte-ws";

// No catalogue lines are given here, so the requests go to the scenario's own addresses,
// kURLProducao or kURLHomologacao according to Producao.
OpcoesCenario Betha202(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "Betha";
  o.Versao = "2.02";
  o.Producao = Producao;
  return o;
}

// The cast is to a reference, so a provider of another class throws std::bad_cast at once instead
// of giving a null pointer.
TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

// One row for each operation: the element in the SOAP body without its prefix, the SOAPAction
// value, and the root element of the answer.
struct LinhaBetha202 {
  TMetodo Metodo;
  std::string Elemento, Acao, Resposta;
};

// The names are listed because they do not follow from one another: ConsultarNfsePorRps has the
// action ConsultarNfseRpsEnvio, and RecepcionarLoteRps is answered by EnviarLoteRpsResposta.
const LinhaBetha202& Linha(TMetodo m) {
  // Being static, the table outlives the call, so the reference returned stays valid.
  static const std::vector<LinhaBetha202> t = {
      {tmRecepcionar, "RecepcionarLoteRps", "RecepcionarLoteRpsEnvio", "EnviarLoteRpsResposta"},
      {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono", "RecepcionarLoteRpsSincronoEnvio",
       "EnviarLoteRpsSincronoResposta"},
      {tmGerar, "GerarNfse", "GerarNfseEnvio", "GerarNfseResposta"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsEnvio", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorFaixa, "ConsultarNfseFaixa", "ConsultarNfseFaixaEnvio", "ConsultarNfseFaixaResposta"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsEnvio", "ConsultarNfseRpsResposta"},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoEnvio",
       "ConsultarNfseServicoPrestadoResposta"},
      {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoEnvio",
       "ConsultarNfseServicoTomadoResposta"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseEnvio", "CancelarNfseResposta"},
      {tmSubstituirNFSe, "SubstituirNfse", "SubstituirNfseEnvio", "SubstutuirNfseResposta"},
  };
  for (const LinhaBetha202& l : t)
    if (l.Metodo == m) return l;
  // An operation without a row stops its test with an exception, so a new one cannot pass
  // unnoticed.
  throw std::logic_error("operação fora da tabela");
}

// Betha's answer: the ABRASF answer escaped in "return" of the operation's response.
std::string Resposta(const std::string& Operacao, const std::string& Abrasf) {
  // The inner document is escaped and so travels as plain text; the provider has to read "return"
  // and parse its content a second time.
  return "<ns2:" + Operacao + "Response xmlns:ns2=\"" + kBetha + "\"><return>" + EscaparTextoXml(Abrasf) +
         "</return></ns2:" + Operacao + "Response>";
}

// Mensagem is pasted in as it is, so the caller passes it already escaped for XML, as "Silva &amp;
// Filhos" is below.
std::string Erro(const std::string& Raiz, const std::string& Mensagem = "Recusado") {
  return "<" + Raiz + " xmlns=\"" + kBetha + "\"><ListaMensagemRetorno><MensagemRetorno><Codigo>E160</Codigo>"
         "<Mensagem>" + Mensagem + "</Mensagem><Correcao>Corrija</Correcao></MensagemRetorno></ListaMensagemRetorno></" +
         Raiz + ">";
}

// The text of an element of the request's body, as the service's parser reads it.
std::string TextoNoCorpo(const std::string& Envelope, const std::string& Elemento) {
  TVexaXmlDocument d;
  d.LoadFromXml(Envelope);
  const TVexaXmlNode* body = d.Root()->Childrens().FindAnyNs("Body");
  // The operation is taken as the first child of Body, whatever its name, and Elemento is then
  // sought directly below it.
  const TVexaXmlNode* op = body ? body->Childrens().Item(0) : nullptr;
  const TVexaXmlNode* e = op ? op->Childrens().FindAnyNs(Elemento) : nullptr;
  // Parsing has undone one level of escaping, so this is the message as a document again. A
  // missing element gives a text such as "(sem nfseDadosMsg)", which fails the comparison
  // readably.
  return e ? e->Content() : std::string("(sem ") + Elemento + ")";
}

}  // namespace

TEST(Betha202, Settings) {
  Cenario s(Betha202());
  TVexaNFSeXProvider& p = Provedor(s);
  EXPECT_FALSE(p.ConfigGeral().UseCertificateHTTP);
  EXPECT_EQ(p.ConfigGeral().ModoEnvio, meLoteSincrono);
  EXPECT_EQ(p.ConfigWebServices().VersaoDados, "2.02");
  EXPECT_EQ(p.ConfigWebServices().VersaoAtrib, "2.02");
  EXPECT_EQ(p.ConfigMsgDados().LoteRps().xmlns, kBetha);
  EXPECT_EQ(p.ConfigMsgDados().XmlRps().xmlns, kBetha);
  // The version appears twice, as the attribute and as versaoDados, and both must follow the
  // layout.
  EXPECT_EQ(p.ConfigMsgDados().DadosCabecalho,
            "<cabecalho versao=\"2.02\" xmlns=\"" + kBetha + "\"><versaoDados>2.02</versaoDados></cabecalho>");
  EXPECT_EQ(p.ConfigSchemas().Recepcionar, "nfse_v202.xsd");
  EXPECT_EQ(p.ConfigSchemas().CancelarNFSe, "nfse_v202.xsd");
  const TConfigAssinar& a = p.ConfigAssinar();
  EXPECT_TRUE(a.Rps && a.LoteRps && a.CancelarNFSe && a.RpsGerarNFSe);
  // The operations that must stay unsigned; one flag switched on is enough to fail the line.
  EXPECT_FALSE(a.LoteGerarNFSe || a.SubstituirNFSe || a.ConsultarLote);
}

// Every operation: "tns:<Operation>" with the header and the message escaped whole, the
// bare action, tns declared on the envelope only, the answer read under "return".
TEST(Betha202, EveryOperationInBothEnvironments) {
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      const LinhaBetha202& l = Linha(op.Metodo);
      // A new scenario for each operation and environment keeps the count of requests at one and
      // the recorded request unambiguous.
      Cenario s(Betha202(producao));
      // An error answer suits every operation alike: reading E160 back proves that the answer was
      // found under "return" and unescaped, without a success document for each one.
      s.Responder(Resposta(l.Elemento, Erro(l.Resposta)));
      op.Executar(s);

      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      TNFSeWebserviceResponse& r = op.Resposta(s);
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), l.Acao);
      EXPECT_EQ(InicioEnvelope(req.Body), "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\""
                                          " xmlns:tns=\"" + kBetha + "\">");
      const std::string cabecalho = Provedor(s).ConfigMsgDados().DadosCabecalho;
      EXPECT_EQ(CorpoSoap(req.Body), "<tns:" + l.Elemento + "><nfseCabecMsg>" + EscaparTextoXml(cabecalho) +
                                         "</nfseCabecMsg><nfseDadosMsg>" + EscaparTextoXml(r.ArquivoEnvio) +
                                         "</nfseDadosMsg></tns:" + l.Elemento + ">");
      // Parsing the envelope must give back exactly what the response recorded. A message escaped
      // twice would come out here with its entities still in place.
      EXPECT_EQ(TextoNoCorpo(req.Body, "nfseDadosMsg"), r.ArquivoEnvio);
      EXPECT_EQ(r.ArquivoEnvio.rfind(std::string("<") + op.Envio, 0), 0u) << r.ArquivoEnvio;

      ASSERT_GE(r.Erros().Count(), 1);
      EXPECT_EQ(r.Erros().Items(0).Codigo, "E160");
      EXPECT_EQ(r.Erros().Items(0).Descricao, "Recusado");
      EXPECT_FALSE(r.Sucesso);
    }
  }
}

TEST(Betha202, LotAndDeclarationIds) {
  Cenario s(Betha202());
  // The letter and the dash show how the declaration's Id is built: only the digits are kept, so
  // "A-77" becomes "rps77". The lot's Id takes the number 15 passed to Emitir.
  s.NovaNota("A-77");
  s.Responder(Resposta("RecepcionarLoteRps", Erro("EnviarLoteRpsResposta")));
  s.c.Emitir("15", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), "RecepcionarLoteRpsEnvio");
  EXPECT_NE(r.ArquivoEnvio.find("<LoteRps Id=\"lote15\" versao=\"2.02\">"), std::string::npos) << r.ArquivoEnvio;
  EXPECT_NE(r.ArquivoEnvio.find("<InfDeclaracaoPrestacaoServico Id=\"rps77\">"), std::string::npos) << r.ArquivoEnvio;
  // The order matters: the lot's signature covers the RPS inside it, so signing an RPS after the
  // lot would change the signed content and break the lot's digest.
  EXPECT_EQ(s.Assinados, (std::vector<std::string>{"Rps|InfDeclaracaoPrestacaoServico", "EnviarLoteRpsEnvio|LoteRps"}));
}

TEST(Betha202, WriterSwitchesFollowTheInvoice) {
  struct Caso {
    const char* nome;
    std::string municipio;
    TnfseSituacaoTributaria iss;
    bool pais, responsavel;
  };
  const std::vector<Caso> casos = {
      {"tomador no exterior, ISS retido", "9999999", stRetencao, true, true},
      {"tomador nacional, ISS normal", "4205407", stNormal, false, false},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Betha202());
    TNFSe& n = s.NovaNota("10");
    n.Tomador.Endereco.CodigoMunicipio = k.municipio;
    // Country 1058 is set on the taker and on the service in both cases, so whether it is written
    // depends on the municipality code and not on an empty value.
    n.Tomador.Endereco.CodigoPais = 1058;
    n.Servico.CodigoPais = 1058;
    n.Servico.Valores.IssRetido = k.iss;
    n.Servico.ItemListaServico = "1.07";
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    // Cutting the text from the Tomador element on keeps a country written earlier, within the
    // service, from being taken for the taker's.
    const std::string tomador = xml.substr(xml.find("<Tomador>"));
    EXPECT_EQ(tomador.find("<CodigoPais>1058</CodigoPais>") != std::string::npos, k.pais) << xml;
    EXPECT_EQ(xml.find("<ResponsavelRetencao>") != std::string::npos, k.responsavel) << xml;
    // No country of the service; the item code as digits.
    EXPECT_EQ(xml.find("<CodigoPais>"), k.pais ? xml.find("<CodigoPais>1058</CodigoPais>", xml.find("<Tomador>"))
                                               : std::string::npos);
    // "1.07" loses its dot and is padded with a zero on the left to four digits.
    EXPECT_NE(xml.find("<ItemListaServico>0107</ItemListaServico>"), std::string::npos) << xml;
  }
}

// The RPS and the lot, signed, verify as sent, and the lot is what Betha's 2.02 schema
// describes.
TEST(Betha202, SignedRpsAndLotVerifyAndPassBethasSchema) {
  QV_REQUIRE_SHARED("schemas/providers_uninfe_via_nfselib/BETHA/nfse_v202.xsd");
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = Betha202();
  // The signatures are verified by xmlsec1 below, so the scenario has to sign with a real
  // certificate.
  o.CertificadoReal = true;
  Cenario s(o);
  s.NovaNota("10");
  s.Responder(Resposta("RecepcionarLoteRps", Erro("EnviarLoteRpsResposta")));
  s.c.Emitir("15", meLoteAssincrono, false);
  // The lot is taken from the body that was sent, not from the recorded copy, so damage done by
  // the escaping would show in the signatures. The next line then ties the two together.
  const std::string lote = TextoNoCorpo(s.Ultima().Body, "nfseDadosMsg");
  EXPECT_EQ(lote, s.c.WebService().Emite().ArquivoEnvio);
  const auto arquivo = s.dir / "lote.xml";
  testsupport::WriteFile(arquivo, lote);
  // One signature for the RPS and one for the lot. The count comes first because an unsigned
  // document would also give an empty list of failures.
  EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 2);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
  const auto xsd = testsupport::SharedDir() / "schemas/providers_uninfe_via_nfselib/BETHA/nfse_v202.xsd";
  std::string saida;
  EXPECT_EQ(testsupport::ValidarComoXmllint(xsd, arquivo, &saida), 0) << saida << "\n" << lote;
  // The RPS file saved is the RPS signed.
  const std::string rps = s.c.NotasFiscais().Items(0)->XmlRps;
  // The same RPS is verified on its own, outside the lot, since that is how its file is kept.
  testsupport::WriteFile(s.dir / "rps.xml", rps);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(s.dir / "rps.xml"), std::vector<std::string>{});
}

// The synchronous lot gives the issued NFS-e, kept as received.
TEST(Betha202, SynchronousLotReadsTheIssuedNFSe) {
  TRespostaFamilia resposta;
  // The answer is signed first and only then escaped and wrapped, as a service would do it, so the
  // provider must recover the signed text unchanged from "return".
  resposta.RespostaHttp = [](const std::string& Abrasf, const std::function<std::string(const std::string&)>& Assinar) {
    return EnvelopeResposta(Resposta("RecepcionarLoteRpsSincrono", Assinar(Abrasf)));
  };
  ConferirRespostaIntacta(Betha202(), resposta);
}

// A value with an ampersand comes back as it was, whether the service escaped the
// carried answer whole or only its '<' and '>'.
TEST(Betha202, AmpersandInAnAnswerValue) {
  const std::string abrasf = Erro("EnviarLoteRpsSincronoResposta", "Silva &amp; Filhos");
  // The two forms differ in the ampersand alone. Full escaping turns "&amp;" into "&amp;amp;",
  // which unescapes to good XML. Here "&amp;" stays, so one unescaping leaves a bare "&" inside
  // the inner document, and it must still be read as "Silva & Filhos".
  const std::string soLtGt =
      StringReplace(StringReplace(abrasf, "<", "&lt;", rfReplaceAll), ">", "&gt;", rfReplaceAll);
  for (const std::string& retorno : {EscaparTextoXml(abrasf), soLtGt}) {
    Cenario s(Betha202());
    s.NovaNota("10");
    // The wrapper is called R, not after the operation, so the answer has to be found through
    // "return" whatever surrounds it.
    s.Responder("<ns2:R xmlns:ns2=\"" + kBetha + "\"><return>" + retorno + "</return></ns2:R>");
    s.c.Emitir("1", meLoteSincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    ASSERT_GE(r.Erros().Count(), 1);
    EXPECT_EQ(r.Erros().Items(0).Descricao, "Silva & Filhos");
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
