// The WebISS family over the recording transport, in both layouts: the factory and the
// settings, golden requests of every operation in both environments (the .NET-style
// wrappers of version 1, the standard ABRASF version 2 wrapper of 2.02), the send modes
// version 1 refuses, the writers' rate and item switches, the canned answers, the
// vendor's and the ABRASF 2.02 schemas, and the signatures as sent (xmlsec1).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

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
#include "WebISS.Provider.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The trailing slash is part of the namespace. The version 1 tests use this string both as the
// default namespace of the operation's element and as the start of the SOAPAction, where
// "INfseServices/" and the element name are appended directly.
const std::string kTempuri = "http://tempuri.org/";
const std::string kMensagens = "http://www.abrasf.org.br/nfse";
// Unlike kTempuri this one has no trailing slash, so the 2.02 action is built by adding "/" before
// the operation name.
const std::string kServico202 = "http://nfse.abrasf.org.br";
// The complete start tag expected in version 1. It is compared as a whole, so an extra namespace
// declaration on the envelope would fail the test; the 2.02 test spells out its own tag because
// that layout also declares "nfse".
const std::string kEnvelope = "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">";

// An empty AVersao leaves the choice to the component, which FactoryServesVersions100And202Only
// expects to be the version 1 provider, the same as for "1.00". Version 2.02 therefore has to be
// asked for by name.
OpcoesCenario WebISS(bool Producao = true, const std::string& Versao = "") {
  OpcoesCenario o;
  o.Provedor = "WebISS";
  o.Versao = Versao;
  o.Producao = Producao;
  return o;
}
OpcoesCenario WebISS202(bool Producao = true) { return WebISS(Producao, "2.02"); }

// Casting to a reference throws std::bad_cast if the provider is of an unrelated type, so a test
// can't go on with the wrong object. The pointer is dereferenced first, so this is only for
// scenarios whose version is registered: for "2.01" or "2.03" Provider() is null. The reference is
// for use only while the scenario exists.
TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

std::filesystem::path Golden(const std::string& AArquivo) {
  return testsupport::SourceDir() / "tests/nfse/providers/golden" / AArquivo;
}

// The child AFilho of the body's element, as the service's parser reads it.
std::string TextoDoFilho(const std::string& Envelope, const std::string& AFilho) {
  TVexaXmlDocument d;
  d.LoadFromXml(Envelope);
  // The search ignores the namespace, so the same helper reads the version 1 and the 2.02
  // envelopes. Item(0) then takes the operation's element, which both layouts put first in the
  // body.
  const TVexaXmlNode* body = d.Root()->Childrens().FindAnyNs("Body");
  const TVexaXmlNode* no = body ? body->Childrens().Item(0)->Childrens().FindAnyNs(AFilho) : nullptr;
  // A missing child gives a readable text such as "(sem msg)", so the comparison in the test fails
  // showing which element was absent. Content() returns the text with the outer level of escaping
  // already removed by the parser.
  return no ? no->Content() : "(sem " + AFilho + ")";
}

// Scenarios without a real certificate leave an empty Signature element where a signature would
// go. The schemas don't accept that marker, so the schema tests take it out before validating and
// leave the rest of the message untouched.
std::string SemMarca(const std::string& AXml) { return FastStringReplace(AXml, "<Signature/>", "", rfReplaceAll); }

// Shared by both versions. The number "7" is also the one confirmed by the canned answer in
// Version1CancellationAnswer, so the two have to change together.
void Cancelar(Cenario& s) {
  TInfCancelamento inf;
  inf.NumeroNFSe = "7";
  inf.CodCancelamento = "1";
  s.c.CancelarNFSe(inf);
}

// ---- Version 1

// What the service calls each operation: the element (also the action's end), the
// answer element under "<element>Result", the golden message and the vendor's schema.
struct LinhaV1 {
  TMetodo Metodo;
  // The answer's name can't be derived from the operation's: RecepcionarLoteRps is answered by
  // EnviarLoteRpsResposta, and ConsultarNfsePorRps by ConsultarNfseRpsResposta. That is why each
  // row states both.
  std::string Elemento, Resposta, Golden, Schema;
};

// The table is built on the first call and lives until the program ends, so the references that
// Linha hands out stay valid across tests.
const std::vector<LinhaV1>& LinhasV1() {
  static const std::vector<LinhaV1> t = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta", "webiss_enviar_lote.xml",
       "servico_enviar_lote_rps_envio.xsd"},
      {tmConsultarSituacao, "ConsultarSituacaoLoteRps", "ConsultarSituacaoLoteRpsResposta",
       "webiss_consultar_situacao.xml", "servico_consultar_situacao_lote_rps_envio.xsd"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta", "webiss_consultar_lote.xml",
       "servico_consultar_lote_rps_envio.xsd"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta", "webiss_consultar_rps.xml",
       "servico_consultar_nfse_rps_envio.xsd"},
      {tmConsultarNFSe, "ConsultarNfse", "ConsultarNfseResposta", "webiss_consultar_nfse.xml",
       "servico_consultar_nfse_envio.xsd"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta", "webiss_cancelar.xml",
       "servico_cancelar_nfse_envio.xsd"},
  };
  return t;
}

const LinhaV1& Linha(TMetodo m) {
  for (const LinhaV1& l : LinhasV1())
    if (l.Metodo == m) return l;
  // An operation without a row stops the test here, rather than letting it run against another
  // operation's names and golden message. Adding an operation to the version 1 list therefore
  // means adding its row too.
  throw std::logic_error("operação fora da tabela");
}

// The six operations of the component that version 1 offers.
std::vector<OperacaoComponente> OperacoesV1() {
  std::vector<OperacaoComponente> r;
  // The common ABRASF list also holds the single generation, which has no row in LinhasV1; without
  // this filter Linha would throw for it.
  for (const OperacaoComponente& op : OperacoesABRASFv1())
    if (op.Metodo != tmGerar) r.push_back(op);
  return r;
}

// The service's answer: the ABRASF answer escaped in "<element>Result" of
// "<element>Response", in the service's namespace.
std::string RespostaV1(const std::string& AElemento, const std::string& Abrasf) {
  // The ABRASF answer is escaped, so to the SOAP parser it is plain text inside the Result element
  // and needs a second parse. For CancelarNfse the text sits in CancelarNfseResult inside
  // CancelarNfseResponse, and both are in the service's namespace because the inner element
  // inherits the default one.
  return "<" + AElemento + "Response xmlns=\"" + kTempuri + "\"><" + AElemento + "Result>" +
         EscaparTextoXml(Abrasf) + "</" + AElemento + "Result></" + AElemento + "Response>";
}

// An answer element of the vendor around AConteudo.
std::string Abrasf(const std::string& Raiz, const std::string& AConteudo) {
  // AConteudo is inserted as it is, so it must already be well-formed XML. Elements in it without
  // a declaration of their own inherit the messages' namespace from the root.
  return "<" + Raiz + " xmlns=\"" + kMensagens + "\">" + AConteudo + "</" + Raiz + ">";
}

// The usual canned answer for tests that mainly look at the request. Seeing E45 in the response
// proves that the request was sent and its answer was unwrapped and read.
// Version1GoldenRequestsInBothEnvironments compares the code, message and correction word for
// word, so a change to this text must be repeated there.
std::string ErroV1(const std::string& Raiz) {
  return Abrasf(Raiz, "<ListaMensagemRetorno><MensagemRetorno><Codigo>E45</Codigo><Mensagem>CNPJ do prestador "
                      "não informado</Mensagem><Correcao>Informe o CNPJ</Correcao></MensagemRetorno>"
                      "</ListaMensagemRetorno>");
}

// Relative to the shared directory, not to the source tree where the golden messages are.
const std::string kSchemasWebISS = "schemas/providers_uninfe_via_nfselib/WEBISS";

// ---- Version 2.02

struct Linha202 {
  // There is no schema column as in LinhaV1, since the 2.02 tests validate only the lot, against a
  // single ABRASF schema file. Operacao gives the action's end as well as the names of the
  // wrappers, by adding "Request" and "Response".
  TMetodo Metodo;
  std::string Operacao, Resposta, Golden;
};

// Works as Linha does for version 1: a static table that outlives the references returned, and an
// exception for a method without a row.
const Linha202& Linha2(TMetodo m) {
  static const std::vector<Linha202> t = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta", "webiss202_enviar_lote.xml"},
      {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono", "EnviarLoteRpsSincronoResposta",
       "webiss202_enviar_lote_sincrono.xml"},
      {tmGerar, "GerarNfse", "GerarNfseResposta", "webiss202_gerar.xml"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta", "webiss202_consultar_lote.xml"},
      {tmConsultarNFSePorFaixa, "ConsultarNfsePorFaixa", "ConsultarNfseFaixaResposta",
       "webiss202_consultar_faixa.xml"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta", "webiss202_consultar_rps.xml"},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta",
       "webiss202_servico_prestado.xml"},
      {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta",
       "webiss202_servico_tomado.xml"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta", "webiss202_cancelar.xml"},
      {tmSubstituirNFSe, "SubstituirNfse", "SubstituirNfseResposta", "webiss202_substituir.xml"},
  };
  for (const Linha202& l : t)
    if (l.Metodo == m) return l;
  throw std::logic_error("operação fora da tabela");
}

// The 2.02 answer: the ABRASF answer escaped in "outputXML".
std::string Resposta202(const std::string& AOperacao, const std::string& Abrasf) {
  // The wrapper element is always "outputXML", whatever the operation, while version 1 names it
  // after the operation. The content is escaped here once, so callers pass the plain ABRASF
  // answer, already signed if it has to be.
  return "<" + AOperacao + "Response xmlns=\"" + kServico202 + "\"><outputXML>" + EscaparTextoXml(Abrasf) +
         "</outputXML></" + AOperacao + "Response>";
}

}  // namespace

TEST(WebISS, FactoryServesVersions100And202Only) {
  EXPECT_TRUE(TVexaNFSeXProviderManager::Registrado(proWebISS, ve100));
  EXPECT_TRUE(TVexaNFSeXProviderManager::Registrado(proWebISS, ve202));
  // The versions on either side of 2.02 are listed too, so that registering a neighbouring version
  // by mistake is noticed.
  for (TVersaoNFSe v : {ve101, ve102, ve103, ve200, ve201, ve203, ve204})
    EXPECT_FALSE(TVexaNFSeXProviderManager::Registrado(proWebISS, v)) << v;
  // An empty version and "1.00" must both lead to the version 1 class.
  for (const char* versao : {"", "1.00"}) {
    SCOPED_TRACE(versao);
    Cenario s(WebISS(true, versao));
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderWebISS*>(s.c.Provider().get()), nullptr);
  }
  {
    Cenario s(WebISS202());
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderWebISS202*>(s.c.Provider().get()), nullptr);
  }
  // An unregistered version is no exception: the component simply has no provider. The pointer is
  // compared directly because the Provedor helper would dereference it.
  for (const char* versao : {"2.01", "2.03"}) {
    Cenario s(WebISS(true, versao));
    EXPECT_EQ(s.c.Provider(), nullptr) << versao;
  }
}

TEST(WebISS, Version1Settings) {
  Cenario s(WebISS());
  TVexaNFSeXProvider& p = Provedor(s);
  EXPECT_EQ(p.ConfigGeral().ModoEnvio, meLoteAssincrono);
  EXPECT_EQ(p.ConfigGeral().NumMaxRpsGerar, 3);
  EXPECT_FALSE(p.ConfigGeral().ServicosDisponibilizados().EnviarUnitario);
  EXPECT_FALSE(p.ConfigGeral().ServicosDisponibilizados().EnviarLoteSincrono);
  // Of the operations version 1 offers, only the lot is signed. Two later tests rest on these
  // flags: the lot test expects exactly one signature entry, and the cancellation test expects
  // none.
  EXPECT_TRUE(p.ConfigAssinar().LoteRps);
  EXPECT_TRUE(p.ConfigAssinar().RpsGerarNFSe);
  EXPECT_FALSE(p.ConfigAssinar().Rps);
  EXPECT_FALSE(p.ConfigAssinar().CancelarNFSe);
  EXPECT_FALSE(p.ConfigAssinar().ConsultarLote);
  EXPECT_EQ(p.ConfigWebServices().VersaoDados, "1.00");
  const TConfigMsgDados& md = p.ConfigMsgDados();
  // The settings are taken by pointer so that one loop can check that all these documents share
  // one namespace, the one the golden messages are written with.
  for (const TDocElement* d : {&md.XmlRps(), &md.LoteRps(), &md.ConsultarSituacao(), &md.ConsultarLote(),
                               &md.ConsultarNFSeRps(), &md.ConsultarNFSe(), &md.CancelarNFSe(), &md.GerarNFSe()})
    EXPECT_EQ(d->xmlns, kMensagens);
  EXPECT_EQ(md.DadosCabecalho,
            "<cabecalho versao=\"1.00\" xmlns=\"" + kMensagens + "\"><versaoDados>1.00</versaoDados></cabecalho>");
  const TConfigSchemas& sc = p.ConfigSchemas();
  EXPECT_EQ(sc.Recepcionar, "servico_enviar_lote_rps_envio.xsd");
  EXPECT_EQ(sc.ConsultarSituacao, "servico_consultar_situacao_lote_rps_envio.xsd");
  EXPECT_EQ(sc.ConsultarLote, "servico_consultar_lote_rps_envio.xsd");
  EXPECT_EQ(sc.ConsultarNFSeRps, "servico_consultar_nfse_rps_envio.xsd");
  EXPECT_EQ(sc.ConsultarNFSe, "servico_consultar_nfse_envio.xsd");
  EXPECT_EQ(sc.CancelarNFSe, "servico_cancelar_nfse_envio.xsd");
  // The provider carries a schema name for the single generation although OperacoesV1 leaves that
  // operation out and the unit send mode is refused. The name alone doesn't make the operation
  // available.
  EXPECT_EQ(sc.GerarNFSe, "servico_gerar_nfse_envio.xsd");
  // "***" stands in the schema name of operations that this layout doesn't have.
  // Version1OperationsNotOffered exercises one of them, the query by range.
  for (const std::string* x : {&sc.RecepcionarSincrono, &sc.SubstituirNFSe, &sc.ConsultarNFSePorFaixa,
                               &sc.ConsultarNFSeServicoPrestado, &sc.ConsultarNFSeServicoTomado})
    EXPECT_EQ(*x, "***");
}

// Each request against its golden message, as it travels: the operation's address and
// action, nothing declared on the envelope, the operation's element in the .NET default
// namespace holding the header and the message escaped whole, one parse giving back
// exactly the header and the message built.
TEST(WebISS, Version1GoldenRequestsInBothEnvironments) {
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesV1()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      const LinhaV1& l = Linha(op.Metodo);
      // A new scenario for each pair of environment and operation keeps the recorded requests
      // apart, which is what lets the test demand exactly one.
      Cenario s(WebISS(producao));
      // The answer has to be given before the operation runs, since the call sends the request and
      // reads the reply in one go.
      s.Responder(RespostaV1(l.Elemento, ErroV1(l.Resposta)));
      op.Executar(s);

      // A fatal check, because the lines below read the last recorded request and would have
      // nothing to read if the operation had stopped before sending.
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      TNFSeWebserviceResponse& r = op.Resposta(s);
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.MimeType, "text/xml");
      EXPECT_EQ(req.Header("SOAPAction"), kTempuri + "INfseServices/" + l.Elemento);
      EXPECT_EQ(InicioEnvelope(req.Body), kEnvelope);
      // The header is taken from the provider's settings here; its literal text is pinned down in
      // Version1Settings.
      const std::string cabecalho = Provedor(s).ConfigMsgDados().DadosCabecalho;
      // Compared as raw text, so that element order, the namespace declaration and the escaping
      // are all fixed. A parsed comparison would accept a different but equivalent form.
      EXPECT_EQ(CorpoSoap(req.Body), "<" + l.Elemento + " xmlns=\"" + kTempuri + "\"><cabec>" +
                                         EscaparTextoXml(cabecalho) + "</cabec><msg>" +
                                         EscaparTextoXml(r.ArquivoEnvio) + "</msg></" + l.Elemento + ">");
      EXPECT_EQ(TextoDoFilho(req.Body, "cabec"), cabecalho);
      // This ties the stored message to what really travelled: one parse of the envelope must give
      // back ArquivoEnvio unchanged. With that established, the golden comparison that follows
      // speaks for the request on the wire too.
      EXPECT_EQ(TextoDoFilho(req.Body, "msg"), r.ArquivoEnvio);
      // Trim drops the line break that a text file may have at its end; everything inside the
      // message must match exactly.
      EXPECT_EQ(r.ArquivoEnvio, Trim(testsupport::ReadFile(Golden(l.Golden))));

      EXPECT_EQ(Itens(r.Erros()).at(0), (Item{"E45", "CNPJ do prestador não informado", "Informe o CNPJ"}));
      EXPECT_FALSE(r.Sucesso);
    }
  }
}

// The lot: its root declares the messages' namespace, the lot is signed and its RPS are
// not; a description with markup characters travels escaped ('<' as "&lt;" in the
// message, which is itself escaped whole in "msg") and is read back unchanged.
TEST(WebISS, Version1LotIsSignedAndCarriesMarkupAsText) {
  Cenario s(WebISS());
  // The ampersand and the angle brackets are escaped twice on the way out, once when the message
  // is written and once when the message is put into "msg". Escaping one time too few or too many
  // would show up in the checks below.
  s.NovaNota("10").Servico.Discriminacao = "Corte & escova <promo>";
  s.Responder(RespostaV1("RecepcionarLoteRps", ErroV1("EnviarLoteRpsResposta")));
  s.c.Emitir("1", meAutomatico, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(r.ModoEnvio, meLoteAssincrono);
  // Searching backwards from position 0 can only match at the very start, so this is a "starts
  // with" check. It makes sure that the namespace is declared on the root, ahead of the lot.
  EXPECT_EQ(r.ArquivoEnvio.rfind("<EnviarLoteRpsEnvio xmlns=\"" + kMensagens + "\"><LoteRps", 0), 0u)
      << r.ArquivoEnvio;
  // Each entry names the document and the element signed. A single entry shows that the lot was
  // signed once and that the RPS inside it was not signed separately.
  EXPECT_EQ(s.Assinados, std::vector<std::string>{"EnviarLoteRpsEnvio|LoteRps"});
  EXPECT_NE(r.ArquivoEnvio.find("<Discriminacao>Corte &amp; escova &lt;promo&gt;</Discriminacao>"),
            std::string::npos)
      << r.ArquivoEnvio;
  const std::string msg = TextoDoFilho(s.Ultima().Body, "msg");
  EXPECT_EQ(msg, r.ArquivoEnvio);
  EXPECT_EQ(TextoEm(msg, {"LoteRps", "ListaRps", "Rps", "InfRps", "Servico", "Discriminacao"}),
            "Corte & escova <promo>");
}

// Version 1 offers the asynchronous lot only, and an operation the layout lacks (the
// NFS-e query by range, whose schema is "***") records X001; nothing is sent.
TEST(WebISS, Version1OperationsNotOffered) {
  for (TmodoEnvio modo : {meUnitario, meLoteSincrono, meTeste}) {
    SCOPED_TRACE(modo);
    Cenario s(WebISS());
    s.NovaNota();
    s.c.Emitir("1", modo, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    // Fatal, since front() on an empty list in the next check would be undefined.
    ASSERT_FALSE(Itens(r.Erros()).empty());
    EXPECT_EQ(Itens(r.Erros()).front(), (Item{"X001", "Serviço não implementado pelo Provedor."}));
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
  Cenario s(WebISS());
  Provedor(s).ConfigSchemas().Validar = true;
  s.c.ConsultarNFSePorFaixa("1", "5");
  EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaNFSe()), std::vector<std::string>{"X001"});
  // The error alone wouldn't be enough: it must be recorded without any request having gone out.
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

// The rate as a fraction unless "NaoDividir100", always written; the item code as digits
// whatever the Params say.
TEST(WebISS, Version1WriterSwitches) {
  struct Caso {
    const char* params;
    const char* item;
    double aliquota;
    const char* esperadoItem;
    const char* esperadoAliquota;
  };
  // The rate 2.0 is divided by 100 and written as 0.0200, while 0.02 is taken as a fraction
  // already and gives the same text. With "NaoDividir100:" the 2.0 stays 2.0000. A zero rate is
  // still written, as 0.0000. The last row joins two switches with "|" and shows that neither
  // changes the item code: 01.05 remains 0105 with its leading zero, and 5.0 becomes 0.0500.
  const Caso casos[] = {
      {"", "14.01", 2.0, "1401", "0.0200"},
      {"", "01.05", 0.02, "0105", "0.0200"},
      {"", "01.05", 0, "0105", "0.0000"},
      {"NaoDividir100:", "01.05", 2.0, "0105", "2.0000"},
      {"NaoDividir100:", "01.05", 0, "0105", "0.0000"},
      {"NaoFormatarItemServico:|FormatarItemServicoSemZeroEsquerda:", "01.05", 5.0, "0105", "0.0500"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.params) + " " + k.item + " " + std::to_string(k.aliquota));
    OpcoesCenario o = WebISS();
    o.Params = k.params;
    Cenario s(o);
    TNFSe& n = s.NovaNota();
    n.Servico.ItemListaServico = k.item;
    n.Servico.Valores.Aliquota = k.aliquota;
    // The XML is generated without sending, so these cases need no canned answer.
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    EXPECT_NE(xml.find(std::string("<ItemListaServico>") + k.esperadoItem + "</ItemListaServico>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find(std::string("<Aliquota>") + k.esperadoAliquota + "</Aliquota>"), std::string::npos) << xml;
  }
}

// Written, read and written again: the same RPS, in both layouts.
TEST(WebISS, WritersAndReadersAreInverse) {
  // Each variant changes a fresh note: the first leaves it as created, the second adds withheld
  // ISS, markup characters and contact data, the third uses a Simples Nacional optant with a zero
  // rate plus several optional fields. When a field is added to the writer, setting it in one of
  // these makes the round trip cover it.
  const std::vector<std::function<void(TNFSe&)>> variantes = {
      [](TNFSe&) {},
      [](TNFSe& n) {
        n.Servico.Valores.ValorPis = 1.5;
        n.Servico.Valores.ValorIss = 5;
        n.Servico.Valores.IssRetido = stRetencao;
        n.Servico.Discriminacao = "Manutencao & suporte <urgente>";
        n.Tomador.Contato.Email = "cliente@example.com";
        n.Tomador.Contato.Telefone = "6533334444";
      },
      [](TNFSe& n) {
        n.OptanteSimplesNacional = snSim;
        n.Servico.Valores.Aliquota = 0;
        n.Tomador.IdentificacaoTomador.CpfCnpj = "11222333000181";
        n.Tomador.Endereco.Complemento = "Sala 2";
        n.Servico.CodigoCnae = "9602501";
        n.Servico.CodigoTributacaoMunicipio = "060101";
      },
  };
  for (const std::string versao : {"", "2.02"}) {
    for (size_t i = 0; i < variantes.size(); ++i) {
      SCOPED_TRACE(versao + " " + std::to_string(i));
      Cenario s(WebISS(true, versao));
      variantes[i](s.NovaNota());
      const std::string primeiro = s.c.NotasFiscais().Items(0)->GerarXML();
      // The XML is loaded into a second scenario so that nothing left in the first note can hide a
      // field the reader misses. A value lost or altered in reading makes the second text differ
      // from the first. A field that the writer never writes is not detected by this test.
      Cenario t(WebISS(true, versao));
      ASSERT_TRUE(t.c.NotasFiscais().LoadFromString(primeiro, false));
      EXPECT_EQ(t.c.NotasFiscais().Items(0)->GerarXML(), primeiro);
    }
  }
}

TEST(WebISS, Version1LotAnswerGivesTheProtocol) {
  Cenario s(WebISS());
  s.NovaNota("10");
  // The inner answer begins with its own XML declaration. Once unescaped it is a complete
  // document, so the reader must accept the declaration there.
  s.Responder(RespostaV1("RecepcionarLoteRps",
                         "<?xml version=\"1.0\" encoding=\"utf-8\"?>" +
                             Abrasf("EnviarLoteRpsResposta", "<NumeroLote>1</NumeroLote><DataRecebimento>"
                                                             "2026-03-10T09:30:00</DataRecebimento><Protocolo>P-77"
                                                             "</Protocolo>")));
  s.c.Emitir("1", meAutomatico, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_TRUE(r.Sucesso);
  EXPECT_EQ(r.Protocolo, "P-77");
  // Checks only that the reception date was read as some date, not its exact value.
  EXPECT_GT(r.Data, 0);
}

TEST(WebISS, Version1SituationAnswers) {
  struct Caso {
    std::string conteudo, situacao;
    std::vector<std::string> erros;
  };
  // The first two answers carry the situation and it is taken as received. The third has only a
  // message and no Situacao element, so the expected "3" is not read from the answer but set by
  // the component along with the error E92.
  const std::vector<Caso> casos = {
      {"<NumeroLote>1</NumeroLote><Situacao>2</Situacao>", "2", {}},
      {"<NumeroLote>1</NumeroLote><Situacao>4</Situacao>", "4", {}},
      {"<ListaMensagemRetorno><MensagemRetorno><Codigo>E92</Codigo><Mensagem>Lote inexistente</Mensagem>"
       "</MensagemRetorno></ListaMensagemRetorno>",
       "3", {"E92"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.situacao);
    Cenario s(WebISS());
    s.Responder(RespostaV1("ConsultarSituacaoLoteRps", Abrasf("ConsultarSituacaoLoteRpsResposta", k.conteudo)));
    s.c.ConsultarSituacao("PROT1");
    const TNFSeConsultaSituacaoResponse& r = s.c.WebService().ConsultaSituacao();
    EXPECT_EQ(CodigosErro(r), k.erros);
    EXPECT_EQ(r.Situacao, k.situacao);
  }
}

// The lot, RPS and NFS-e queries with the NFS-e: read into the note and saved as
// received, the municipality's signature verifying.
TEST(WebISS, Version1QueriesWithTheNFSe) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  struct Caso {
    const char* nome;
    TMetodo metodo;
    std::function<void(Cenario&)> executar;
    std::function<TNFSeWebserviceResponse&(Cenario&)> ler;
    // Tells the two answer shapes apart: the lot and NFS-e queries bring the invoice inside
    // ListaNfse, the query by RPS brings CompNfse directly under the root.
    bool lista;
  };
  const std::vector<Caso> casos = {
      {"lote", tmConsultarLote, [](Cenario& s) { s.c.ConsultarLoteRps("PROT1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); }, true},
      {"rps", tmConsultarNFSePorRps, [](Cenario& s) { s.c.ConsultarNFSePorRps("10", "A", "1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); }, false},
      {"nfse", tmConsultarNFSe, [](Cenario& s) { s.c.ConsultarNFSePorNumero("321"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); }, true},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(WebISS());
    s.c.Configuracoes().Arquivos().Salvar = true;
    s.c.Configuracoes().Arquivos().PathNFSe = (s.dir / "nfse").string();
    // The municipality gets a certificate of its own, created in the scenario's temporary
    // directory, to sign the answer as the service would.
    const testsupport::TestCert prefeitura = testsupport::MakeTestCert(s.dir.path(), "prefeitura");
    s.NovaNota("10");
    const LinhaV1& l = Linha(k.metodo);
    // The second argument is the RPS number and has to match the note "10" created above, so that
    // the invoice received belongs to a note already in the component.
    const std::string comp = testsupport::CompNfseTeste("321", "10", 1);
    const std::string abrasf =
        Abrasf(l.Resposta, k.lista ? "<ListaNfse>" + comp + "</ListaNfse>" : comp);
    // The order matters: the ABRASF answer is signed first and escaped into the SOAP answer
    // afterwards. The signature covers the inner document, which is what the component gets back
    // after unescaping.
    s.Responder(RespostaV1(l.Elemento, testsupport::AssinarComXmlsec1(abrasf, prefeitura)));
    k.executar(s);
    // The root of the answer declares the messages' namespace, and the invoice is expected with
    // that declaration on CompNfse itself, as it must have when it stands outside the answer.
    ConferirNFSeRecebida(s, k.ler(s), {"<CompNfse xmlns=\"" + kMensagens + "\""});
  }
}

TEST(WebISS, Version1CancellationAnswer) {
  Cenario s(WebISS());
  s.Responder(RespostaV1(
      "CancelarNfse",
      Abrasf("CancelarNfseResposta",
             "<Cancelamento><Confirmacao><Pedido><InfPedidoCancelamento><IdentificacaoNfse><Numero>7</Numero>"
             "<Cnpj>11222333000181</Cnpj><InscricaoMunicipal>12345</InscricaoMunicipal><CodigoMunicipio>9999901"
             "</CodigoMunicipio></IdentificacaoNfse><CodigoCancelamento>1</CodigoCancelamento>"
             "</InfPedidoCancelamento></Pedido><InfConfirmacaoCancelamento><Sucesso>true</Sucesso>"
             "<DataHora>2026-03-11T10:00:00</DataHora></InfConfirmacaoCancelamento></Confirmacao>"
             "</Cancelamento>")));
  Cancelar(s);
  const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_TRUE(r.Sucesso);
  // This is the text of the Sucesso element in the confirmation, kept as received. The boolean
  // checked just before is the component's own verdict on the whole operation.
  EXPECT_EQ(r.RetCancelamento().Sucesso, "true");
  EXPECT_EQ(r.RetCancelamento().Pedido().IdentificacaoNfse.Numero, "7");
  // Follows from CancelarNFSe being off in the version 1 signing settings. In 2.02 the
  // cancellation is signed.
  EXPECT_TRUE(s.Assinados.empty());
}

TEST(WebISS, UnreadableAnswers) {
  for (const std::string versao : {"", "2.02"}) {
    SCOPED_TRACE(versao);
    Cenario s(WebISS(true, versao));
    // The closing tag lacks its last character, so the text is not well-formed XML and no SOAP
    // body can be found. Both layouts must record X999 and report failure rather than let an
    // exception out.
    s.ResponderTexto("<html>erro interno</html");
    s.c.ConsultarLoteRps("PROT1");
    const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
    EXPECT_FALSE(r.Sucesso);
  }
}

// The requests validate against the vendor's schemas as they are sent.
TEST(WebISS, Version1RequestsValidateAgainstTheVendorSchemas) {
  QV_REQUIRE_SHARED(kSchemasWebISS + "/servico_enviar_lote_rps_envio.xsd");
  testsupport::TempDir dir;
  for (const OperacaoComponente& op : OperacoesV1()) {
    SCOPED_TRACE(op.Nome);
    const LinhaV1& l = Linha(op.Metodo);
    Cenario s(WebISS());
    s.Responder(RespostaV1(l.Elemento, ErroV1(l.Resposta)));
    op.Executar(s);
    // The message is taken from the envelope that was sent, so what is validated has been through
    // the escaping and back.
    const std::string enviado = SemMarca(TextoDoFilho(s.Ultima().Body, "msg"));
    // ErrosSchema returns the errors as text, and an empty text means the message is valid. The
    // schema differs by operation, hence the column in the table.
    EXPECT_EQ(ErrosSchema(dir, testsupport::SharedDir() / kSchemasWebISS / l.Schema, enviado), "") << enviado;
  }
}

// The vendor's schemas know the special regimes 1 to 4: a lot with one of them is valid
// as sent (with the construction group, "ConstrucaoCivil" in these schemas); a lot with
// any other invoice's regime records X800 for each such invoice and nothing is sent.
TEST(WebISS, Version1SpecialRegimesTheSchemaKnows) {
  struct Caso {
    // The position in the list decides the RPS number, 10 plus the index, and with it the number
    // expected in the error text.
    std::vector<TnfseRegimeEspecialTributacao> regimes;  // of RPS 10, 11, ...
    std::vector<Item> erros;
  };
  // Builds the complete X800 item, with an empty correction. The comparison is exact, so the
  // wording and the list of accepted codes are fixed here.
  auto erro = [](const char* rps, const char* codigo) {
    return Item{"X800",
                std::string("Erro de Validação: RPS ") + rps + ": Regime Especial de Tributação " + codigo +
                    " não aceito pelo provedor (aceitos: 1, 2, 3, 4).",
                ""};
  };
  // In the third case only the second note is refused, so one error is expected and it names RPS
  // 11 with code 6. In the fourth both are refused, with code 5 for RPS 10 and code 7 for RPS 11,
  // and the errors come in the order of the notes. One refused note is enough to hold back the
  // whole lot.
  const std::vector<Caso> casos = {
      {{retNenhum, retEstimativa}, {}},
      {{retSociedadeProfissionais, retCooperativa}, {}},
      {{retMicroempresaMunicipal, retMicroempresarioEmpresaPP}, {erro("11", "6")}},
      {{retMicroempresarioIndividual, retLucroReal}, {erro("10", "5"), erro("11", "7")}},
  };
  // The path may be empty when the schema is not available. The test then still checks the
  // refusals and the sending and leaves out only the validation.
  const std::filesystem::path schema = testsupport::SharedFile(kSchemasWebISS + "/servico_enviar_lote_rps_envio.xsd");
  for (const Caso& k : casos) {
    SCOPED_TRACE(testing::PrintToString(k.erros));
    Cenario s(WebISS());
    for (size_t i = 0; i < k.regimes.size(); ++i) {
      TNFSe& n = s.NovaNota(std::to_string(10 + i));
      n.RegimeEspecialTributacao = k.regimes[i];
      n.ConstrucaoCivil.CodigoObra = "OB-77";
      n.ConstrucaoCivil.Art = "ART-9";
    }
    s.Responder(RespostaV1("RecepcionarLoteRps", ErroV1("EnviarLoteRpsResposta")));
    s.c.Emitir("1", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    if (!k.erros.empty()) {
      EXPECT_EQ(Itens(r.Erros()), k.erros);
      EXPECT_TRUE(s.http->Requisicoes().empty());
      continue;
    }
    // E45 comes from the canned answer, so it shows that the lot passed the regime check and
    // reached the transport without an error of its own.
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{"E45"});
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    if (schema.empty()) continue;
    const std::string enviado = SemMarca(TextoDoFilho(s.Ultima().Body, "msg"));
    EXPECT_EQ(ErrosSchema(s.dir, schema, enviado), "") << enviado;
  }
}

// The provider's own validation step runs on the lot as it is sent.
TEST(WebISS, Version1ProviderValidatesTheLotAsSent) {
  QV_REQUIRE_SHARED(kSchemasWebISS + "/servico_enviar_lote_rps_envio.xsd");
  Cenario s(WebISS());
  // Keeps the component from composing the schema folder itself, so that the vendor's directory
  // set below is used as given.
  s.c.Configuracoes().Geral().MontarPathSchema = false;
  s.c.Configuracoes().Geral().SetSSLXmlSignLib(xsLibXml2);
  s.c.Configuracoes().Arquivos().SetPathSchemas((testsupport::SharedDir() / kSchemasWebISS).string() + "/");
  // Turns on the validation that the provider performs before sending. The other schema tests
  // check the message from outside, after it was sent.
  Provedor(s).ConfigSchemas().Validar = true;
  // The marking signer's element is no signature the schema knows.
  Provedor(s).ConfigAssinar().LoteRps = false;
  s.NovaNota("10");
  s.Responder(RespostaV1("RecepcionarLoteRps", ErroV1("EnviarLoteRpsResposta")));
  s.c.Emitir("1", meLoteAssincrono, false);
  // The only error is the one in the canned answer. A lot rejected by the validation would have
  // recorded a different error and, as checked next, sent no request.
  EXPECT_EQ(CodigosErro(s.c.WebService().Emite()), std::vector<std::string>{"E45"});
  EXPECT_EQ(s.http->Requisicoes().size(), 1u);
}

// The signed lot, exactly as sent, verifies with xmlsec1 and still validates.
TEST(WebISS, Version1SignedLotVerifiesAsSent) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = WebISS();
  // Real signatures replace the marker element, so the message can be verified and validated
  // without passing through SemMarca.
  o.CertificadoReal = true;
  Cenario s(o);
  // The description holds text that looks like a tag and like an Id attribute. It must stay plain
  // text and not disturb the signature's reference to the lot.
  s.NovaNota("10").Servico.Discriminacao = "Corte & escova <promo> Id=\"x\"";
  s.NovaNota("11");
  s.Responder(RespostaV1("RecepcionarLoteRps", ErroV1("EnviarLoteRpsResposta")));
  s.c.Emitir("1", meLoteAssincrono, false);
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  const std::string enviado = TextoDoFilho(s.Ultima().Body, "msg");
  const auto arquivo = s.dir / "lote.xml";
  testsupport::WriteFile(arquivo, enviado);
  // One signature for two RPS, because version 1 signs the lot and not the RPS in it.
  EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 1);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
  // Required only at this point, so the signature checks above have already run when the schema is
  // not available.
  QV_REQUIRE_SHARED(kSchemasWebISS + "/servico_enviar_lote_rps_envio.xsd");
  EXPECT_EQ(ErrosSchema(s.dir, testsupport::SharedDir() / kSchemasWebISS / "servico_enviar_lote_rps_envio.xsd",
                        enviado),
            "");
}

// ---- Version 2.02

TEST(WebISS, Version202Settings) {
  Cenario s(WebISS202());
  TVexaNFSeXProvider& p = Provedor(s);
  EXPECT_EQ(p.ConfigWebServices().VersaoDados, "2.02");
  EXPECT_EQ(p.ConfigWebServices().VersaoAtrib, "2.02");
  // Pointers to members let one loop read each flag from the same settings object. Rps and
  // CancelarNFSe, both off in version 1, are on here.
  for (bool TConfigAssinar::*a : {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
                                  &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::RpsSubstituirNFSe,
                                  &TConfigAssinar::SubstituirNFSe})
    EXPECT_TRUE(p.ConfigAssinar().*a);
  EXPECT_EQ(p.ConfigMsgDados().DadosCabecalho, "<cabecalho versao=\"2.02\" xmlns=\"http://www.abrasf.org.br/nfse.xsd\">"
                                               "<versaoDados>2.02</versaoDados></cabecalho>");
  EXPECT_EQ(p.ConfigMsgDados().LoteRps().xmlns, "http://www.abrasf.org.br/nfse.xsd");
}

// Each request of the ten operations as it travels: "nfse" declared on the envelope,
// "nfse:<Operation>Request" with header and message escaped whole, the action the
// service namespace + "/" + the operation, the answer read from "outputXML".
TEST(WebISS, Version202GoldenRequestsInBothEnvironments) {
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      const Linha202& l = Linha2(op.Metodo);
      Cenario s(WebISS202(producao));
      s.Responder(Resposta202(l.Operacao, RespostaComErro(l.Resposta, "E160", "Teste")));
      op.Executar(s);

      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      TNFSeWebserviceResponse& r = op.Resposta(s);
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      // The slash is added here because the service namespace has none, and there is no interface
      // name between it and the operation as in version 1.
      EXPECT_EQ(req.Header("SOAPAction"), kServico202 + "/" + l.Operacao);
      EXPECT_EQ(InicioEnvelope(req.Body),
                "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:nfse=\"" +
                    kServico202 + "\">");
      const std::string cabecalho = Provedor(s).ConfigMsgDados().DadosCabecalho;
      // Only the Request element has the "nfse" prefix. Its two children are written without one,
      // and since the envelope declares no default namespace they belong to none.
      EXPECT_EQ(CorpoSoap(req.Body), "<nfse:" + l.Operacao + "Request><nfseCabecMsg>" + EscaparTextoXml(cabecalho) +
                                         "</nfseCabecMsg><nfseDadosMsg>" + EscaparTextoXml(r.ArquivoEnvio) +
                                         "</nfseDadosMsg></nfse:" + l.Operacao + "Request>");
      EXPECT_EQ(TextoDoFilho(req.Body, "nfseDadosMsg"), r.ArquivoEnvio);
      EXPECT_EQ(r.ArquivoEnvio, Trim(testsupport::ReadFile(Golden(l.Golden))));
      const std::vector<std::string> erros = CodigosErro(r);
      ASSERT_FALSE(erros.empty());
      // Only the first code is compared, so the answer may lead to further errors after it. The
      // fatal check before it keeps front() from being called on an empty list.
      EXPECT_EQ(erros.front(), "E160");
    }
  }
}

// Item code as digits; Aliquota always written for a Simples Nacional optant, by the
// version 2 writer's rule otherwise.
TEST(WebISS, Version202WriterSwitches) {
  struct Caso {
    TnfseSimNao optante;
    double aliquota;
    const char* esperado;  // nullptr: no Aliquota
  };
  // A rate of 2 is written as 2.0000 in this layout, where version 1 would divide it and write
  // 0.0200. A zero rate makes the difference between the two kinds of provider: the optant gets
  // 0.0000, the other gets no Aliquota element at all.
  const Caso casos[] = {
      {snSim, 0, "<Aliquota>0.0000</Aliquota>"},
      {snSim, 2, "<Aliquota>2.0000</Aliquota>"},
      {snNao, 0, nullptr},
      {snNao, 2, "<Aliquota>2.0000</Aliquota>"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::to_string(k.optante) + " " + std::to_string(k.aliquota));
    Cenario s(WebISS202());
    TNFSe& n = s.NovaNota();
    n.OptanteSimplesNacional = k.optante;
    n.Servico.Valores.Aliquota = k.aliquota;
    n.Servico.ItemListaServico = "14.01";
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    EXPECT_NE(xml.find("<ItemListaServico>1401</ItemListaServico>"), std::string::npos) << xml;
    if (k.esperado) {
      EXPECT_NE(xml.find(k.esperado), std::string::npos) << xml;
    } else {
      EXPECT_EQ(xml.find("<Aliquota>"), std::string::npos) << xml;
    }
  }
}

// The answer document comes escaped in "outputXML": decoded one level, read once, the
// NFS-e saved as received.
TEST(WebISS, Version202AnswerIsReadAndTheNFSeSavedAsReceived) {
  // The function passed in wraps an answer the way this provider's service does. It receives the
  // plain ABRASF text and a signing function, and must sign before Resposta202 escapes the text,
  // or the signature would not match the document read back.
  ConferirRespostaIntacta(WebISS202(), {[](const std::string& abrasf, const auto& assinar) {
                            return EnvelopeResposta(Resposta202("RecepcionarLoteRpsSincrono", assinar(abrasf)));
                          }});
}

// The 2.02 lot validates against the ABRASF 2.02 schema as it is sent.
TEST(WebISS, Version202LotValidatesAgainstTheAbrasfSchema) {
  QV_REQUIRE_SHARED("schemas/abrasf_v2.02/nfse_v2-02.xsd");
  testsupport::TempDir dir;
  // Both values are tried because the writer decides on Aliquota differently for an optant, and
  // either form must satisfy the schema.
  for (bool optante : {false, true}) {
    SCOPED_TRACE(optante);
    Cenario s(WebISS202());
    s.NovaNota("10").OptanteSimplesNacional = optante ? snSim : snNao;
    s.Responder(Resposta202("RecepcionarLoteRps", RespostaComErro("EnviarLoteRpsResposta", "E160", "Teste")));
    s.c.Emitir("1", meLoteAssincrono, false);
    // The marker is removed because this scenario has no real certificate.
    // Version202SignaturesVerifyAsSent validates the lot with its real signatures in place.
    const std::string enviado = SemMarca(TextoDoFilho(s.Ultima().Body, "nfseDadosMsg"));
    EXPECT_EQ(ErrosSchema(dir, testsupport::SharedDir() / "schemas/abrasf_v2.02/nfse_v2-02.xsd", enviado), "")
        << enviado;
  }
}

// The signed RPS, lot and cancellation, exactly as sent, verify with xmlsec1.
TEST(WebISS, Version202SignaturesVerifyAsSent) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = WebISS202();
  o.CertificadoReal = true;
  Cenario s(o);
  s.NovaNota("10").Servico.Discriminacao = "Corte & escova <promo>";
  s.Responder(Resposta202("RecepcionarLoteRps", RespostaComErro("EnviarLoteRpsResposta", "E160", "Teste")));
  s.c.Emitir("1", meLoteAssincrono, false);
  // The second answer is given only after the lot was sent, so each call finds its own answer. The
  // requests are recorded in the same order: index 0 is the lot, index 1 the cancellation.
  s.Responder(Resposta202("CancelarNfse", RespostaComErro("CancelarNfseResposta", "E160", "Teste")));
  Cancelar(s);
  ASSERT_EQ(s.http->Requisicoes().size(), 2u);
  const int esperadas[] = {2, 1};  // the RPS and the lot; the cancellation
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const std::string enviado = TextoDoFilho(s.http->Requisicoes()[i].Body, "nfseDadosMsg");
    const auto arquivo = s.dir / ("enviado" + std::to_string(i) + ".xml");
    // The message goes to disk exactly as it came out of the envelope. Any change to its text,
    // even to white space inside signed content, could make the verification fail.
    testsupport::WriteFile(arquivo, enviado);
    EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), esperadas[i]);
    EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
  }
  QV_REQUIRE_SHARED("schemas/abrasf_v2.02/nfse_v2-02.xsd");
  // Only the lot, at index 0, is validated here, with its signatures included.
  EXPECT_EQ(ErrosSchema(s.dir, testsupport::SharedDir() / "schemas/abrasf_v2.02/nfse_v2-02.xsd",
                        TextoDoFilho(s.http->Requisicoes()[0].Body, "nfseDadosMsg")),
            "");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {

// The embedded catalogue tells the layouts apart by the service's address: the
// "/ws/nfse.asmx" municipalities are 2.02, the "NfseServices.svc" ones version 1.
TEST(WebISS, EmbeddedCatalogueSelectsTheLayoutByAddress) {
  struct Caso {
    int codigo;
    TVersaoNFSe versao;
    // Selects the class expected for the row, since the two layouts are served by different
    // provider classes.
    bool v202;
    std::string producao;
  };
  const Caso casos[] = {
      {1721000, ve202, true, "https://palmasto.webiss.com.br/ws/nfse.asmx"},
      {1100304, ve202, true, "https://vilhenaro.webiss.com.br/ws/nfse.asmx"},
      {2800308, ve202, true, "https://aracajuse.webiss.com.br/ws/nfse.asmx"},
      {3170107, ve100, false, "https://www1.webiss.com.br/uberaba_wsnfse/NfseServices.svc"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.codigo);
    // A bare component is enough here, because only the configuration is examined and no operation
    // is called.
    TVexaNFSeX c;
    // Setting the municipality code is the only input. The provider, the version and the addresses
    // checked below must all follow from it.
    c.Configuracoes().Geral().SetCodigoMunicipio(k.codigo);
    EXPECT_EQ(c.Configuracoes().Geral().Provedor, proWebISS);
    EXPECT_EQ(c.Configuracoes().Geral().Versao, k.versao);
    if (k.v202) {
      auto* p = dynamic_cast<TVexaNFSeProviderWebISS202*>(c.Provider().get());
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->ConfigWebServices().Producao().Recepcionar, k.producao);
      // The production address differs by municipality, but one test address is expected for all
      // the 2.02 rows. For the version 1 row only the production address is checked.
      EXPECT_EQ(p->ConfigWebServices().Homologacao().Recepcionar, "https://homologacao.webiss.com.br/ws/nfse.asmx");
    } else {
      auto* p = dynamic_cast<TVexaNFSeProviderWebISS*>(c.Provider().get());
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->ConfigWebServices().Producao().Recepcionar, k.producao);
    }
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
