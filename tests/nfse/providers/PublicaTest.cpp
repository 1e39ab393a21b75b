// The Publica family over the recording transport: its settings, the golden requests
// of the seven operations and the unitary send in their CDATA wrappers, the answers
// under "return", the range query with its padded numbers and its signing rule, the
// padded cancellation, the unitary answers, the RPS query of a cancelled NFS-e, the
// writer's switches, the payment instalments in RPS, NFS-e and INI, and the signed and
// schema-checked documents.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <tuple>

#include "FamiliasTesteSupport.hpp"
#include "Publica.Provider.hpp"
#include "TestRespostas.hpp"
#include "TestSupport.hpp"
#include "TestXmllint.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The namespace of the SOAP side: it goes into the catalogue, is expected as xmlns:ns2 on the
// request envelope and is declared on the answers built here. The message inside the CDATA section
// uses kPublica instead, so the two must not be swapped.
const std::string kServico = "http://service.nfse.integracao.ws.publica/";
const std::string kPublica = "http://www.publica.inf.br";
// Expected in front of the cancellation's text inside the CDATA section; the texts of the other
// operations are compared without it.
const std::string kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Both environments get the same two namespaces, so a test that passes false should see another
// URL and otherwise the same request. The entries are "key=value" lines;
// MissingCatalogueNamespacesStopBeforeSending replaces the list to drop one key at a time.
OpcoesCenario Publica(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "Publica";
  o.Producao = Producao;
  o.Catalogo = {"ProNameSpace=" + kServico, "HomNameSpace=" + kServico, "ProXMLNameSpace=" + kPublica,
                "HomXMLNameSpace=" + kPublica};
  return o;
}

// A cast to a reference, so a scenario whose factory gave another class throws std::bad_cast here
// instead of handing back null. The provider belongs to the scenario's component: use the
// reference only while that scenario lives.
TVexaNFSeProviderPublica& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeProviderPublica&>(*s.c.Provider()); }

// The service's answer: the ABRASF answer escaped in "return" of the operation's response.
std::string Resposta(const std::string& Operacao, const std::string& Abrasf) {
  // Abrasf must be escaped: "<ListaNfse/>" has to arrive as text of "return", not as child
  // elements. An entity already in the document gains one more level, "&amp;" becoming
  // "&amp;amp;", which reading "return" takes off again.
  return "<ns2:" + Operacao + "Response xmlns:ns2=\"" + kServico + "\"><return>" + EscaparTextoXml(Abrasf) +
         "</return></ns2:" + Operacao + "Response>";
}

// One refusal with code, message and correction under the root the caller names, so a single text
// can answer any operation. It has no ListaNfse: readers that look for an NFS-e add an error of
// their own after E160, as the unitary send (X202) and the RPS query (X203) show.
std::string ErroPublica(const std::string& Raiz) {
  return "<" + Raiz + " xmlns=\"" + kPublica + "\"><ListaMensagemRetorno><MensagemRetorno><Codigo>E160</Codigo>"
         "<Mensagem>Recusado</Mensagem><Correcao>Corrija</Correcao></MensagemRetorno></ListaMensagemRetorno></" +
         Raiz + ">";
}

// The text of the request's XML element as the service's parser reads it, and whether
// it came as one CDATA section.
struct TextoXML {
  // The content after parsing, with the CDATA section resolved, so it can be compared directly
  // with the message that was to be sent.
  std::string Texto;
  // True when the XML element has exactly one child and that child is a CDATA section; escaped
  // text, or a second node beside the section, gives false.
  bool SoCDATA = false;
};
// Parses the envelope instead of searching its text: the first child of Body is taken as the
// operation element, whatever its name, and XML is looked up inside it ignoring the prefix. With
// no Body or no XML element the text is "(sem XML)", which makes the caller's comparison fail with
// a readable value.
TextoXML LerTextoXML(const std::string& Envelope) {
  TVexaXmlDocument d;
  d.LoadFromXml(Envelope);
  const TVexaXmlNode* body = d.Root()->Childrens().FindAnyNs("Body");
  const TVexaXmlNode* xml = body ? body->Childrens().Item(0)->Childrens().FindAnyNs("XML") : nullptr;
  if (xml == nullptr) return {"(sem XML)", false};
  const bool cdata = xml->Childrens().Count() == 1 && xml->Childrens().Item(0)->NodeType() == ntCData;
  return {xml->Content(), cdata};
}

// One operation of the component as the Publica service names it.
struct OperacaoPublica {
  // Also a key: the golden test compares it with "cancelamento" to expect the XML declaration, and
  // the signature test looks it up in its table of references. Renaming a row without those two
  // places changes what is expected of it.
  const char* Nome;
  const char* Golden;      // file under tests/nfse/providers/golden
  const char* Elemento;    // the ns2: element of the body
  const char* Resposta;    // the ABRASF answer's root
  // The part after the bar is empty when the signature covers the whole document, as in the four
  // queries; otherwise it names the element that the signature refers to by its id.
  const char* Assinado;    // docElement|infElement signed
  // Makes the call on a fresh scenario. The answer has to be queued with Responder beforehand,
  // because the request is sent and its answer read inside this call.
  std::function<void(Cenario&)> Executar;
  // Gives the response object that Executar filled. The lambdas spell out the reference as return
  // type; without it a lambda would deduce a plain value and the std::function would be left with
  // a copy.
  std::function<TNFSeWebserviceResponse&(Cenario&)> Resultado;
};

// The defaults describe a cancellation that is accepted, so a refusal test spoils just one field:
// an empty or malformed number with a good motive, or number 77 with an empty motive.
TInfCancelamento Cancelamento(const std::string& Numero, const std::string& Motivo = "Emitida por engano") {
  TInfCancelamento inf;
  inf.NumeroNFSe = Numero;
  inf.CodCancelamento = "1";
  inf.MotCancelamento = Motivo;
  return inf;
}

// One row for each operation, shared by the golden, answer and signature tests, so a new row is at
// once checked by all three and needs its golden file. The list is built on the first call and
// handed out by const reference.
const std::vector<OperacaoPublica>& Operacoes() {
  static const std::vector<OperacaoPublica> ops = {
      {"lote", "publica_recepcionar_lote.xml", "RecepcionarLoteRps", "EnviarLoteRpsResposta",
       "EnviarLoteRpsEnvio|LoteRps",
       [](Cenario& s) {
         // Number 10 with the scenario's series A gives the id Rps_10A, and lot number 1 gives
         // Lote_1. The golden text and the signature references depend on these values.
         s.NovaNota("10");
         s.c.Emitir("1", meLoteAssincrono, false);
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().Emite(); }},
      {"unitario", "publica_gerar_nfse.xml", "GerarNfse", "GerarNfseResposta", "Rps|InfRps",
       [](Cenario& s) {
         // The same note as in the lot, but sent by itself: here the signed element is Rps and the
         // reference points to InfRps, where the lot signs EnviarLoteRpsEnvio and points to
         // LoteRps.
         s.NovaNota("10");
         s.c.Emitir("1", meUnitario, false);
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().Emite(); }},
      {"situacao do lote", "publica_consultar_situacao.xml", "ConsultarSituacaoLoteRps",
       "ConsultarSituacaoLoteRpsResposta", "ConsultarSituacaoLoteRpsEnvio|",
       [](Cenario& s) { s.c.ConsultarSituacao("PROT1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaSituacao(); }},
      {"consulta lote", "publica_consultar_lote.xml", "ConsultarLoteRps", "ConsultarLoteRpsResposta",
       "ConsultarLoteRpsEnvio|", [](Cenario& s) { s.c.ConsultarLoteRps("PROT1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); }},
      {"consulta por rps", "publica_consultar_rps.xml", "ConsultarNfsePorRps", "ConsultarNfseResposta",
       "ConsultarNfseRpsEnvio|", [](Cenario& s) { s.c.ConsultarNFSePorRps("10", "A", "1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); }},
      {"consulta nfse", "publica_consultar_faixa.xml", "ConsultarNfseFaixa", "ConsultarNfseFaixaResposta",
       "ConsultarNfseFaixaEnvio|", [](Cenario& s) { s.c.ConsultarNFSePorNumero("123"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); }},
      {"cancelamento", "publica_cancelar.xml", "CancelarNfse", "CancelarNfseResposta",
       "Pedido|InfPedidoCancelamento",
       [](Cenario& s) {
         // Given short on purpose: the provider pads 77 to 15 digits, and both the number in the
         // message and the id that the signature refers to come from the padded form.
         TInfCancelamento inf = Cancelamento("77");
         s.c.CancelarNFSe(inf);
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); }},
  };
  return ops;
}

std::string Golden(const std::string& Nome) {
  // Trim keeps a line break at the end of the stored file out of the comparison. Apart from that
  // the request body has to match the file character by character.
  return Trim(testsupport::ReadFile(testsupport::SourceDir() / "tests/nfse/providers/golden" / Nome));
}

// A note with instalments: (condition, value, due day of April 2024) each.
void Parcelas(TNFSe& n, const std::vector<std::tuple<TnfseCondicaoPagamento, double, int>>& AParcelas) {
  // Counted up before use, so the first instalment is numbered "1", as the service numbers them,
  // although the collection is read from index 0.
  int numero = 0;
  for (const auto& [condicao, valor, dia] : AParcelas) {
    TParcelasCollectionItem& p = *n.CondicaoPagamento.Parcelas.New();
    p.Condicao = condicao;
    p.Parcela = std::to_string(++numero);
    p.Valor = valor;
    p.DataVencimento = EncodeDate(2024, 4, dia);
  }
}

// An instalment reduced to what the tests compare. The condition is held as the code written in
// the XML, not as the enum. Equality is exact for the amount too, which works because amounts such
// as 12.5 and 50.25 have an exact binary form.
struct ParcelaLida {
  std::string Condicao, Parcela;
  double Valor;
  TDateTime Vencimento;
  bool operator==(const ParcelaLida&) const = default;
};
// The provider translates the condition, so the comparison goes through the family's own table:
// cpAVista reads as "1" and cpCartaoCredito as "5". The order of the collection is kept, and a
// note without instalments gives an empty list.
std::vector<ParcelaLida> LerParcelas(TVexaNFSeXProvider& p, const TNFSe& n) {
  std::vector<ParcelaLida> r;
  for (int i = 0; i < n.CondicaoPagamento.Parcelas.Count(); ++i) {
    const TParcelasCollectionItem& x = *n.CondicaoPagamento.Parcelas.Items(i);
    r.push_back({p.CondicaoPagToStr(x.Condicao), x.Parcela, x.Valor, x.DataVencimento});
  }
  return r;
}

}  // namespace

TEST(Publica, OneClassForEveryVersionWithTheFamilysSettings) {
  for (const char* versao : {"", "1.00", "2.02"}) {
    SCOPED_TRACE(versao);
    OpcoesCenario o = Publica();
    o.Versao = versao;
    Cenario s(o);
    // Has to come before Provedor(s), which would throw for another class; this way a wrong
    // factory result is reported as a failed assertion naming the version.
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderPublica*>(s.c.Provider().get()), nullptr);
    TVexaNFSeProviderPublica& p = Provedor(s);
    const TConfigGeral& g = p.ConfigGeral();
    EXPECT_EQ(g.Identificador, "id");
    EXPECT_FALSE(g.UseCertificateHTTP);
    EXPECT_TRUE(g.CancPreencherMotivo);
    // This is the mode a send with meAutomatico falls back on, as LotCarriesVersionAndIdOnLoteRps
    // shows.
    EXPECT_EQ(g.ModoEnvio, meLoteAssincrono);
    EXPECT_EQ(g.NumMaxRpsGerar, 1);
    EXPECT_EQ(g.NumMaxRpsEnviar, 50);
    EXPECT_TRUE(g.ServicosDisponibilizados().EnviarUnitario);
    EXPECT_TRUE(g.ServicosDisponibilizados().EnviarLoteAssincrono);
    const TConfigAssinar& a = p.ConfigAssinar();
    // The messages are signed while the RPS inside a lot are not, hence the two flags expected
    // false next. LoteGerarNFSe covers the unitary send, whose signed element is the Rps itself.
    EXPECT_TRUE(a.LoteRps && a.ConsultarSituacao && a.ConsultarLote && a.ConsultarNFSeRps && a.ConsultarNFSe &&
                a.CancelarNFSe && a.LoteGerarNFSe);
    EXPECT_FALSE(a.Rps || a.RpsGerarNFSe);
    // The range query however it is asked: its schema requires the signature.
    EXPECT_TRUE(a.ConsultarNFSePorFaixa);
    const TConfigMsgDados& md = p.ConfigMsgDados();
    EXPECT_EQ(md.ConsultarNFSePorFaixa().DocElemento, "ConsultarNfseFaixaEnvio");
    // The signature is inserted after Prestador rather than at the end of the message, because the
    // schema fixes its place in the sequence; appended at the end, the query would be invalid.
    EXPECT_EQ(md.ConsultarNFSePorFaixa().AssinaturaApos, "Prestador");
    EXPECT_EQ(md.LoteRps().xmlns, kPublica);
    EXPECT_EQ(md.XmlRps().xmlns, kPublica);
    // A query by number uses the same document element as the range query: the service receives a
    // single NFS-e as a range whose two ends are equal.
    EXPECT_EQ(md.ConsultarNFSe().DocElemento, "ConsultarNfseFaixaEnvio");
    EXPECT_EQ(md.GerarNFSe().DocElemento, "Rps");
    EXPECT_EQ(md.GerarNFSe().InfElemento, "InfRps");
    EXPECT_EQ(p.ConfigWebServices().AtribVerLote, "versao");
    EXPECT_EQ(p.ConfigWebServices().VersaoDados, "1.00");
    EXPECT_EQ(p.ConfigSchemas().Recepcionar, "nfse.xsd");
    EXPECT_EQ(p.NaturezaOperacaoDescricao(no511), "511 - ISS devido para outro município (Simples Nacional)");
    // The qualified call skips the override and asks the ABRASF v1 class itself. It proves that a
    // code the family does not describe falls back to the inherited text, without copying that
    // text here.
    EXPECT_EQ(p.NaturezaOperacaoDescricao(no512), p.TVexaNFSeProviderABRASFv1::NaturezaOperacaoDescricao(no512));
  }
}

// Every request against its golden text: "<ns2:Operation><XML><![CDATA[message]]></XML>",
// ns2 declared on the envelope, an empty SOAPAction, the message signed as the family
// says; the cancellation alone carries its XML declaration inside the CDATA section.
TEST(Publica, GoldenRequestsOfTheSevenOperations) {
  for (const OperacaoPublica& op : Operacoes()) {
    SCOPED_TRACE(op.Nome);
    Cenario s(Publica());
    // A refusal is enough as an answer: it ends the operation normally, and what is checked here
    // is the request and what was signed.
    s.Responder(Resposta(op.Elemento, ErroPublica(op.Resposta)));
    op.Executar(s);
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    const TDFeHttpTeste::Requisicao& req = s.Ultima();
    const TNFSeWebserviceResponse& r = op.Resultado(s);
    EXPECT_EQ(req.Body, Golden(op.Golden));
    EXPECT_EQ(req.URL, kURLProducao);
    // Presence and emptiness are checked separately: the header has to be on the wire even though
    // it carries no value.
    EXPECT_TRUE(req.HasHeader("SOAPAction"));
    EXPECT_EQ(req.Header("SOAPAction"), "");
    EXPECT_FALSE(req.HasHeader("Authorization"));
    // The list holds one entry per signature made, so comparing the whole list also proves that
    // nothing else was signed, for instance the single RPS inside the lot.
    EXPECT_EQ(s.Assinados, std::vector<std::string>{op.Assinado});
    EXPECT_EQ(InicioEnvelope(req.Body), "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                        "xmlns:ns2=\"" + kServico + "\">");
    const bool cancelamento = std::string(op.Nome) == "cancelamento";
    const TextoXML t = LerTextoXML(req.Body);
    EXPECT_TRUE(t.SoCDATA);
    // ArquivoEnvio holds the message without an XML declaration. For the cancellation the text on
    // the wire is therefore the declaration followed by ArquivoEnvio; for the rest the two are
    // equal.
    EXPECT_EQ(t.Texto, (cancelamento ? kDeclaracao : std::string()) + r.ArquivoEnvio);
  }
}

// Every answer is read from "return", in both environments.
TEST(Publica, EveryAnswerIsReadUnderReturn) {
  for (bool producao : {true, false}) {
    for (const OperacaoPublica& op : Operacoes()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      Cenario s(Publica(producao));
      s.Responder(Resposta(op.Elemento, ErroPublica(op.Resposta)));
      op.Executar(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      EXPECT_EQ(s.Ultima().URL, producao ? kURLProducao : kURLHomologacao);
      const TNFSeWebserviceResponse& r = op.Resultado(s);
      // At least one, not exactly one: some operations add their own error about the missing NFS-e
      // after the service's. The assertion also protects the access to the first element below.
      ASSERT_GE(r.Erros().Count(), 1);
      EXPECT_EQ(Itens(r.Erros())[0], (Item{"E160", "Recusado", "Corrija"}));
      EXPECT_FALSE(r.Sucesso);
    }
  }
}

// The two namespaces come from the municipality's catalogue. Without one of them the message
// cannot be built, so the query must end with X999 naming the absent key, and no request may go
// out.
TEST(Publica, MissingCatalogueNamespacesStopBeforeSending) {
  struct Caso {
    std::vector<std::string> Catalogo;
    std::string Chave;
  };
  // Each list holds one of the two production keys, and the expected text names the other. The
  // scenario runs in production, so the homologation keys, absent from both lists, must not be
  // what is reported.
  const std::vector<Caso> casos = {
      {{"ProNameSpace=" + kServico}, "(chave ProXMLNameSpace)"},
      {{"ProXMLNameSpace=" + kPublica}, "(chave ProNameSpace)"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Chave);
    OpcoesCenario o = Publica();
    o.Catalogo = k.Catalogo;
    Cenario s(o);
    // Found before the schema step (whose files are not there) would fail the message.
    Provedor(s).ConfigSchemas().Validar = true;
    s.c.ConsultarLoteRps("PROT1");
    const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
    ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
    // The code X999 is shared with other failures, so the description is searched for the key to
    // prove that this check stopped the query and not the schema step.
    EXPECT_NE(r.Erros().Items(0).Descricao.find(k.Chave), std::string::npos) << r.Erros().Items(0).Descricao;
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// The lot carries versao="1.00" and id="Lote_<n>" on LoteRps; InfRps carries its id.
TEST(Publica, LotCarriesVersionAndIdOnLoteRps) {
  Cenario s(Publica());
  s.NovaNota("10");
  s.Responder(Resposta("RecepcionarLoteRps", "<EnviarLoteRpsResposta xmlns=\"" + kPublica +
                                                 "\"><NumeroLote>7</NumeroLote><DataRecebimento>2026-03-10T09:30:00"
                                                 "</DataRecebimento><Protocolo>P-77</Protocolo></EnviarLoteRpsResposta>"));
  // Sent with meAutomatico, so the test also covers the choice of mode: the response must report
  // meLoteAssincrono. The lot number 7 reappears in the id Lote_7.
  s.c.Emitir("7", meAutomatico, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(r.ModoEnvio, meLoteAssincrono);
  EXPECT_TRUE(r.Sucesso) << testing::PrintToString(CodigosErro(r));
  EXPECT_EQ(r.Protocolo, "P-77");
  // Matched as one piece of text, so the order of the attributes, id before versao, and the
  // namespace standing on the root alone are part of the expectation.
  EXPECT_NE(r.ArquivoEnvio.find("<EnviarLoteRpsEnvio xmlns=\"" + kPublica + "\"><LoteRps id=\"Lote_7\" versao=\"1.00\">"),
            std::string::npos)
      << r.ArquivoEnvio;
  EXPECT_NE(r.ArquivoEnvio.find("<InfRps id=\"Rps_10A\">"), std::string::npos) << r.ArquivoEnvio;
}

// A range query from 123 to 130 goes padded to 15 digits and leaves the padded values in
// the query. It is signed however it is asked (by number, range or period), as the
// Publica schema requires; the municipality's Params "ConsultaFaixaSemAssinatura" send
// the range and the period unsigned, as the service took them before.
TEST(Publica, RangeQueryPaddedAndSignedByKind) {
  // The expected ends apply twice, to the query object after the call and to the Faixa element of
  // the message, because the provider writes the padded numbers back into the query it was given.
  struct Caso {
    const char* nome;
    std::function<void(Cenario&)> consultar;
    std::string inicial, final;
    bool assinada;
    const char* params = "";
  };
  // Padding also fills what is missing: "123" becomes twelve zeros and 123, while an empty final
  // number, or both ends of a query by period, become fifteen zeros. The catalogue key takes the
  // signature off the range and the period; the last row shows that a query by number stays signed
  // with the key set. The key is written with its colon and no value after it.
  const std::vector<Caso> casos = {
      {"por numero", [](Cenario& s) { s.c.ConsultarNFSePorNumero("123"); }, "000000000000123", "000000000000123", true},
      {"por faixa", [](Cenario& s) { s.c.ConsultarNFSePorFaixa("123", "130"); }, "000000000000123", "000000000000130",
       true},
      {"faixa sem final", [](Cenario& s) { s.c.ConsultarNFSePorFaixa("123", ""); }, "000000000000123",
       "000000000000000", true},
      {"por periodo",
       [](Cenario& s) { s.c.ConsultarNFSePorPeriodo(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31)); },
       "000000000000000", "000000000000000", true},
      {"por faixa, sem assinatura pelo catalogo", [](Cenario& s) { s.c.ConsultarNFSePorFaixa("123", "130"); },
       "000000000000123", "000000000000130", false, "ConsultaFaixaSemAssinatura:"},
      {"por periodo, sem assinatura pelo catalogo",
       [](Cenario& s) { s.c.ConsultarNFSePorPeriodo(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31)); },
       "000000000000000", "000000000000000", false, "ConsultaFaixaSemAssinatura:"},
      {"por numero, com a chave do catalogo", [](Cenario& s) { s.c.ConsultarNFSePorNumero("123"); },
       "000000000000123", "000000000000123", true, "ConsultaFaixaSemAssinatura:"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    OpcoesCenario o = Publica();
    o.Params = k.params;
    Cenario s(o);
    s.Responder(Resposta("ConsultarNfseFaixa", ErroPublica("ConsultarNfseFaixaResposta")));
    k.consultar(s);
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
    EXPECT_EQ(r.InfConsultaNFSe().NumeroIniNFSe, k.inicial);
    EXPECT_EQ(r.InfConsultaNFSe().NumeroFinNFSe, k.final);
    EXPECT_EQ(TextoEm(r.ArquivoEnvio, {"Faixa", "NumeroNfseInicial"}), k.inicial);
    EXPECT_EQ(TextoEm(r.ArquivoEnvio, {"Faixa", "NumeroNfseFinal"}), k.final);
    // With the catalogue key the expected list is empty, meaning the signer was not called at all,
    // not merely that the signature was left out of the text.
    EXPECT_EQ(s.Assinados, k.assinada ? std::vector<std::string>{"ConsultarNfseFaixaEnvio|"} : std::vector<std::string>{});
    EXPECT_NE(s.Ultima().Body.find("<ns2:ConsultarNfseFaixa>"), std::string::npos);
  }
}

// The issuer's CNPJ goes as digits, however it is typed.
TEST(Publica, RangeQuerySendsTheIssuersCnpjAsDigits) {
  Cenario s(Publica());
  // Typed with its punctuation. The message must hold the 14 digits alone, while the municipal
  // registration goes as the scenario configured it.
  s.c.Configuracoes().Geral().Emitente().CNPJ = "11.222.333/0001-81";
  s.Responder(Resposta("ConsultarNfseFaixa", ErroPublica("ConsultarNfseFaixaResposta")));
  s.c.ConsultarNFSePorFaixa("1", "2");
  const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
  EXPECT_EQ(TextoEm(r.ArquivoEnvio, {"Prestador", "Cnpj"}), "11222333000181");
  EXPECT_EQ(TextoEm(r.ArquivoEnvio, {"Prestador", "InscricaoMunicipal"}), "12345");
}

// These three ways of asking exist in the component but not in this service. The refusal happens
// in the provider before anything is sent, so no answer is queued, and the error lands in the same
// response object as an ordinary NFS-e query.
TEST(Publica, QueriesTheServiceDoesNotOfferRecordX001) {
  const std::vector<std::pair<const char*, std::function<void(Cenario&)>>> casos = {
      {"servico prestado", [](Cenario& s) { s.c.ConsultarNFSeServicoPrestadoPorNumero("7"); }},
      {"servico tomado", [](Cenario& s) { s.c.ConsultarNFSeServicoTomadoPorNumero("7"); }},
      {"chave", [](Cenario& s) { s.c.ConsultarNFSePorChave("12345678901234567890"); }},
  };
  for (const auto& [nome, consultar] : casos) {
    SCOPED_TRACE(nome);
    Cenario s(Publica());
    consultar(s);
    const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
    ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X001"});
    EXPECT_EQ(r.Erros().Items(0).Descricao, "Serviço não implementado pelo Provedor.");
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// The number is padded before the id is formed: 77 becomes thirteen zeros and 77, and the id is
// CANC followed by that padded number. The signature refers to this id, so forming it from the
// unpadded number would leave number and reference telling different things.
TEST(Publica, CancellationPaddedWithItsOwnId) {
  Cenario s(Publica());
  s.Responder(Resposta("CancelarNfse", ErroPublica("CancelarNfseResposta")));
  TInfCancelamento inf = Cancelamento("77");
  s.c.CancelarNFSe(inf);
  const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
  EXPECT_EQ(r.InfCancelamento().NumeroNFSe, "000000000000077");
  EXPECT_NE(r.ArquivoEnvio.find("<InfPedidoCancelamento id=\"CANC000000000000077\">"), std::string::npos)
      << r.ArquivoEnvio;
  EXPECT_EQ(TextoEm(r.ArquivoEnvio, {"Pedido", "InfPedidoCancelamento", "IdentificacaoNfse", "Numero"}),
            "000000000000077");
  EXPECT_EQ(TextoEm(r.ArquivoEnvio, {"Pedido", "InfPedidoCancelamento", "MotivoCancelamento"}), "Emitida por engano");
}

// No motive, no number or a number that is not one: nothing is sent.
TEST(Publica, CancellationRefusals) {
  struct Caso {
    TInfCancelamento inf;
    Item erro;
  };
  // "12A" and "-5" get the same error as an empty number: what is not made of digits alone counts
  // as not informed, instead of being padded into a number that looks valid.
  const std::vector<Caso> casos = {
      {Cancelamento("77", ""), {"X110", "Motivo do Cancelamento não informado.", ""}},
      {Cancelamento(""), {"X108", "Número da NFSe não informado.", ""}},
      {Cancelamento("12A"), {"X108", "Número da NFSe não informado.", ""}},
      {Cancelamento("-5"), {"X108", "Número da NFSe não informado.", ""}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.inf.NumeroNFSe + "/" + k.inf.MotCancelamento);
    Cenario s(Publica());
    TInfCancelamento inf = k.inf;
    s.c.CancelarNFSe(inf);
    const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
    // The whole list is compared, so one refusal gives one error and no second check adds to it.
    EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{k.erro});
    EXPECT_FALSE(r.Sucesso);
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// Walks the ways a unitary send can come back. A list that is absent (X202) is told apart from one
// that is present but empty (X203), and a refusal keeps the service's own error first, with X202
// after it because the answer has no list either.
TEST(Publica, UnitaryAnswers) {
  const std::string ns = " xmlns=\"" + kPublica + "\"";
  const std::string cabecalho = "<DataRecebimento>2026-03-10T09:30:00</DataRecebimento><Protocolo>P-55</Protocolo>";
  struct Caso {
    const char* nome;
    std::string abrasf;
    std::vector<Item> erros;
    std::string numero;
  };
  const std::vector<Caso> casos = {
      {"com ListaNfse",
       "<GerarNfseResposta" + ns + ">" + cabecalho + "<ListaNfse>" + testsupport::CompNfseTeste("321", "10", 1) +
           "</ListaNfse></GerarNfseResposta>",
       {}, "321"},
      {"ListaNfse vazia", "<GerarNfseResposta" + ns + ">" + cabecalho + "<ListaNfse/></GerarNfseResposta>",
       {{"X203", "Não foi retornado nenhuma NFSe.", ""}}, ""},
      {"sem ListaNfse", "<GerarNfseResposta" + ns + ">" + cabecalho + "</GerarNfseResposta>",
       {{"X202", "Lista de NFSe não encontrada! (ListaNfse)", ""}}, ""},
      {"erros do provedor", ErroPublica("GerarNfseResposta"),
       {{"E160", "Recusado", "Corrija"}, {"X202", "Lista de NFSe não encontrada! (ListaNfse)", ""}}, ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Publica());
    // Saving is switched on, inside the scenario's own folder, so that the row with an NFS-e can
    // check that the file named in the note exists.
    s.c.Configuracoes().Arquivos().Salvar = true;
    s.c.Configuracoes().Arquivos().PathNFSe = (s.dir / "nfse").string();
    s.NovaNota("10");
    s.Responder(Resposta("GerarNfse", k.abrasf));
    s.c.Emitir("1", meUnitario, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_EQ(r.Sucesso, k.erros.empty());
    // The returned NFS-e goes into the note that was sent and must not appear as a second one.
    // After a failure that note is still there, with its NFS-e number empty.
    ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
    const TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
    EXPECT_EQ(nota.NFSe().Numero, k.numero);
    // The protocol, the date and the saved file are checked just for the answer that brings an
    // NFS-e.
    if (k.numero.empty()) continue;
    EXPECT_EQ(r.Protocolo, "P-55");
    EXPECT_EQ(r.Data, EncodeDateTime(2026, 3, 10, 9, 30, 0));
    EXPECT_TRUE(std::filesystem::exists(nota.NomeArq)) << nota.NomeArq;
  }
}

// An answer naming two RPS of the list loads each NFS-e into its note.
TEST(Publica, UnitaryAnswerWithTwoCompNfseLoadsBothNotes) {
  Cenario s(Publica());
  s.NovaNota("10");
  s.NovaNota("11");
  // No request is made: the response object is filled by hand and given straight to the reader.
  // Clear comes first because it would wipe the fields set after it, and ModoEnvio has to be set
  // for the text to be read as the answer of a unitary send. The text is the bare ABRASF answer,
  // without the SOAP wrapper.
  TNFSeEmiteResponse& r = s.c.WebService().Emite();
  r.Clear();
  r.ModoEnvio = meUnitario;
  r.ArquivoRetorno = "<GerarNfseResposta xmlns=\"" + kPublica + "\"><ListaNfse>" +
                     testsupport::CompNfseTeste("321", "10", 1, "", false) +
                     testsupport::CompNfseTeste("322", "11", 1, "", false) + "</ListaNfse></GerarNfseResposta>";
  Provedor(s).TratarRetornoEmitir(r);
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  ASSERT_EQ(s.c.NotasFiscais().Count(), 2);
  // Matched by RPS number and not by position: RPS 10 receives NFS-e 321 and RPS 11 receives 322.
  EXPECT_EQ(s.c.NotasFiscais().FindByRps("10")->NFSe().Numero, "321");
  EXPECT_EQ(s.c.NotasFiscais().FindByRps("11")->NFSe().Numero, "322");
}

// A cancelled NFS-e: "Nota Cancelada", Data the emission date (not the cancellation's),
// the link with plain "&" whether the service escaped it once or twice.
TEST(Publica, RpsQueryOfACancelledNFSe) {
  // "Once" and "twice" refer to the ABRASF document. Resposta adds one more level around it, which
  // is gone once "return" is read; the provider must then bring both forms to the same link.
  for (const std::string link : {"https://nfse.cidade/ver?n=1&amp;c=ABC", "https://nfse.cidade/ver?n=1&amp;amp;c=ABC"}) {
    SCOPED_TRACE(link);
    Cenario s(Publica());
    s.c.Configuracoes().Arquivos().Salvar = true;
    s.c.Configuracoes().Arquivos().PathNFSe = (s.dir / "nfse").string();
    // A note already in the list before the query: it must be gone afterwards, so the final count
    // of one proves replacement and not addition.
    s.NovaNota("10");
    const std::string abrasf =
        "<ConsultarNfseRpsResposta xmlns=\"" + kPublica + "\"><ListaNfse><CompNfse><Nfse><InfNfse id=\"nfse77\">"
        "<Numero>000000000000077</Numero><CodigoVerificacao>AB-12</CodigoVerificacao>"
        "<DataEmissao>2024-03-15T10:31:00</DataEmissao><IdentificacaoRps><Numero>10</Numero><Serie>A</Serie>"
        "<Tipo>1</Tipo></IdentificacaoRps><LinkVisualizacaoNfse>" + link + "</LinkVisualizacaoNfse></InfNfse></Nfse>"
        "<NfseCancelamento><Confirmacao><DataHora>2024-04-02T08:00:00</DataHora></Confirmacao></NfseCancelamento>"
        "</CompNfse></ListaNfse></ConsultarNfseRpsResposta>";
    s.Responder(Resposta("ConsultarNfsePorRps", abrasf));
    s.c.ConsultarNFSePorRps("10", "A", "1");
    const TNFSeConsultaNFSeporRpsResponse& r = s.c.WebService().ConsultaNFSeporRps();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.DescSituacao, "Nota Cancelada");
    // Taken from DataEmissao, 15 March; the answer also holds the cancellation's 2 April, which
    // would show up here if the wrong element were read.
    EXPECT_EQ(r.Data, EncodeDateTime(2024, 3, 15, 10, 31, 0));
    EXPECT_EQ(r.idNota, "nfse77");
    EXPECT_EQ(r.NumeroNota, "000000000000077");
    EXPECT_EQ(r.CodigoVerificacao, "AB-12");
    EXPECT_EQ(r.Link, "https://nfse.cidade/ver?n=1&c=ABC");
    // The list was emptied: the NFS-e is a note of its own, saved as received.
    ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
    const TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
    EXPECT_EQ(nota.NFSe().Numero, "000000000000077");
    ASSERT_TRUE(std::filesystem::exists(nota.NomeArq)) << nota.NomeArq;
    // In the answer the namespace is declared on the root alone. The saved CompNfse has to carry
    // the declaration itself, or the file would hold elements outside the Publica namespace.
    EXPECT_NE(testsupport::ReadFile(nota.NomeArq).find("<CompNfse xmlns=\"" + kPublica + "\""), std::string::npos);
  }
}

// Covers an NFS-e that stands directly under the root as ComplNfse with no ListaNfse around it, an
// answer without an NFS-e, and a refusal, which yields the service's E160 followed by X203. None
// of them is cancelled, so the situation text stays empty.
TEST(Publica, RpsQueryAnswers) {
  struct Caso {
    const char* nome;
    std::string abrasf;
    std::vector<std::string> erros;
    std::string numero;
  };
  const std::string ns = " xmlns=\"" + kPublica + "\"";
  const std::vector<Caso> casos = {
      {"ComplNfse na raiz",
       "<ConsultarNfseRpsResposta" + ns + "><ComplNfse><Nfse><InfNfse><Numero>5</Numero>"
       "<DataEmissao>2024-03-15T10:31:00</DataEmissao></InfNfse></Nfse></ComplNfse></ConsultarNfseRpsResposta>",
       {}, "5"},
      {"sem NFS-e", "<ConsultarNfseRpsResposta" + ns + "><ListaNfse/></ConsultarNfseRpsResposta>", {"X203"}, ""},
      {"erros do provedor", ErroPublica("ConsultarNfseRpsResposta"), {"E160", "X203"}, ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Publica());
    s.Responder(Resposta("ConsultarNfsePorRps", k.abrasf));
    s.c.ConsultarNFSePorRps("10", "A", "1");
    const TNFSeConsultaNFSeporRpsResponse& r = s.c.WebService().ConsultaNFSeporRps();
    EXPECT_EQ(CodigosErro(r), k.erros);
    EXPECT_EQ(r.NumeroNota, k.numero);
    EXPECT_TRUE(r.DescSituacao.empty());
  }
  {
    SCOPED_TRACE("resposta vazia");
    Cenario s(Publica());
    s.NovaNota("10");
    TNFSeConsultaNFSeporRpsResponse& r = s.c.WebService().ConsultaNFSeporRps();
    // The cleared response has an empty return text, which is the case wanted here. The reader
    // reports X201 and still empties the list of notes: note 10, added just before, is no longer
    // there.
    r.Clear();
    Provedor(s).TratarRetornoConsultaNFSeporRps(r);
    EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{Item{"X201", "WebService retornou um XML vazio.", ""}}));
    EXPECT_EQ(s.c.NotasFiscais().Count(), 0);
  }
}

// The family's writer switches: no activity or municipal tax code, no special regime,
// the complementary information when it has any, the rate as a fraction unless the
// municipality's Params say "NaoDividir100".
TEST(Publica, WriterSwitches) {
  struct Caso {
    const char* params;
    std::string aliquota;
  };
  // The note's rate is 5 percent: divided by 100 it is written 0.0500, and with the key set it
  // goes as 5.0000, with four decimals in both forms.
  for (const Caso& k : {Caso{"", "0.0500"}, Caso{"NaoDividir100:", "5.0000"}}) {
    SCOPED_TRACE(k.params);
    OpcoesCenario o = Publica();
    o.Params = k.params;
    Cenario s(o);
    TNFSe& n = s.NovaNota();
    // These fields are filled so that their absence from the XML proves the switch. Left empty,
    // they would be missing whatever the setting.
    n.Servico.CodigoCnae = "9602501";
    n.Servico.CodigoTributacaoMunicipio = "060101";
    n.RegimeEspecialTributacao = retMicroempresaMunicipal;
    n.InformacoesComplementares = "Obra 12";
    n.ConstrucaoCivil.CodigoObra = "12";
    n.ConstrucaoCivil.Art = "ART-1";
    TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
    const std::string xml = nota.GerarXML();
    // The Publica schema has no construction group: not written, and said so.
    EXPECT_EQ(xml.find("ConstrucaoCivil"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("CodigoObra"), std::string::npos) << xml;
    // Data that cannot be written must not vanish silently: the alert has to name the group and
    // show the value left out, here the work's code 12.
    EXPECT_NE(nota.Alertas.find("ConstrucaoCivil"), std::string::npos) << nota.Alertas;
    EXPECT_NE(nota.Alertas.find("[12]"), std::string::npos) << nota.Alertas;
    EXPECT_NE(xml.find("<Aliquota>" + k.aliquota + "</Aliquota>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("CodigoCnae"), std::string::npos);
    EXPECT_EQ(xml.find("CodigoTributacaoMunicipio"), std::string::npos);
    EXPECT_EQ(xml.find("RegimeEspecialTributacao"), std::string::npos);
    EXPECT_NE(xml.find("<InformacoesComplementares>Obra 12</InformacoesComplementares>"), std::string::npos);
    // This note has no instalments, so the group must be absent altogether and not written empty.
    EXPECT_EQ(xml.find("CondicaoPagamento"), std::string::npos);
  }
}

// Instalments: one Parcelas each, in order, with its own condition code; read back from
// the RPS, from an issued NFS-e and from the INI form.
TEST(Publica, InstalmentsInRpsNFSeAndIni) {
  using P = std::vector<std::tuple<TnfseCondicaoPagamento, double, int>>;
  struct Caso {
    const char* nome;
    // What goes into the note, with the condition as an enum, beside what must come out, with the
    // condition as the written code and the instalment number filled in.
    P parcelas;
    std::vector<ParcelaLida> esperadas;
  };
  const std::vector<Caso> casos = {
      {"duas", P{{cpAVista, 50, 15}, {cpCartaoCredito, 50.25, 30}},
       {{"1", "1", 50, EncodeDate(2024, 4, 15)}, {"5", "2", 50.25, EncodeDate(2024, 4, 30)}}},
      {"cinco condicoes",
       P{{cpAVista, 1, 1}, {cpNaApresentacao, 2, 2}, {cpAPrazo, 3, 3}, {cpCartaoDebito, 4, 4}, {cpCartaoCredito, 5, 5}},
       {{"1", "1", 1, EncodeDate(2024, 4, 1)},
        {"2", "2", 2, EncodeDate(2024, 4, 2)},
        {"3", "3", 3, EncodeDate(2024, 4, 3)},
        {"4", "4", 4, EncodeDate(2024, 4, 4)},
        {"5", "5", 5, EncodeDate(2024, 4, 5)}}},
      {"nenhuma", P{}, {}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Publica());
    TVexaNFSeProviderPublica& p = Provedor(s);
    Parcelas(s.NovaNota("10"), k.parcelas);
    TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
    const std::string xml = nota.GerarXML();
    EXPECT_TRUE(nota.Alertas.empty()) << nota.Alertas;

    // RPS: CondicaoPagamento last in InfRps, one Parcelas each.
    TVexaXmlDocument d;
    d.LoadFromXml(xml);
    const TVexaXmlNode* inf = d.Root()->Childrens().FindAnyNs("InfRps");
    ASSERT_NE(inf, nullptr);
    const TVexaXmlNode* ultimo = inf->Childrens().Item(inf->Childrens().Count() - 1);
    const TVexaXmlNode* condicao = inf->Childrens().FindAnyNs("CondicaoPagamento");
    if (k.esperadas.empty()) {
      EXPECT_EQ(condicao, nullptr) << xml;
    } else {
      // Compares node pointers: the group found by name has to be the very last child of InfRps.
      // It is an assertion because the lines after it use the node.
      ASSERT_EQ(condicao, ultimo) << xml;
      EXPECT_EQ(static_cast<int>(condicao->Childrens().FindAllAnyNs("Parcelas").size()),
                static_cast<int>(k.esperadas.size()));
      // The total of children equals the number of Parcelas found before, so nothing else stands
      // in the group.
      EXPECT_EQ(condicao->Childrens().Count(), static_cast<int>(k.esperadas.size()));
      const TVexaXmlNode* primeira = condicao->Childrens().Item(0);
      std::vector<std::string> filhos;
      for (const TVexaXmlNode* f : primeira->Childrens()) filhos.push_back(f->LocalName());
      // The order matters as much as the names, since the schema defines the instalment's fields
      // as a sequence.
      EXPECT_EQ(filhos, (std::vector<std::string>{"Condicao", "Parcela", "Valor", "DataVencimento"}));
      for (size_t i = 0; i < k.esperadas.size(); ++i)
        EXPECT_EQ(condicao->Childrens().Item(static_cast<int>(i))->Childrens().FindAnyNs("Condicao")->Content(),
                  k.esperadas[i].Condicao);
    }

    // The RPS read back, and written again the same.
    TNotaFiscal& lida = *s.c.NotasFiscais().New();
    // Read into a new note, so the result cannot come from data already held. Writing it again
    // must give the same text, which also catches a field that is read but not written back.
    ASSERT_TRUE(lida.LerXML(xml));
    EXPECT_EQ(LerParcelas(p, lida.NFSe()), k.esperadas);
    EXPECT_EQ(lida.GerarXML(), xml);

    // An issued NFS-e carrying them in InfNfse.
    TNotaFiscal& nfse = *s.c.NotasFiscais().New();
    std::string comp = testsupport::CompNfseTeste("321", "10", 1, "", false);
    // Reuses the group just checked in the RPS. The node belongs to the parsed document d, which
    // therefore has to outlive this line; with no instalments the text is empty and the insertion
    // changes nothing.
    const std::string grupo = condicao ? condicao->OuterXml() : std::string();
    // Placed as the last thing inside InfNfse. An XML declaration is allowed only at the very
    // start of a document, so it is removed before the group goes into the middle of one.
    comp.insert(comp.find("</InfNfse>"), RemoverDeclaracaoXML(grupo));
    ASSERT_TRUE(nfse.LerXML(comp));
    EXPECT_EQ(nfse.NFSe().Numero, "321");
    EXPECT_EQ(LerParcelas(p, nfse.NFSe()), k.esperadas);

    // The INI form: Parcelas01, ... without a CondicaoPagamento section; read back,
    // written again the same.
    const std::string ini = nota.GerarNFSeIni();
    EXPECT_EQ(ini.find("[CondicaoPagamento]"), std::string::npos);
    EXPECT_EQ(ini.find("[Parcelas01]") != std::string::npos, !k.esperadas.empty()) << ini;
    // The section after the last must not exist: with two instalments [Parcelas03] is looked for,
    // with none [Parcelas01]. The fixed "0" in front gives the right name for up to eight
    // instalments.
    EXPECT_EQ(ini.find("[Parcelas0" + std::to_string(k.esperadas.size() + 1) + "]"), std::string::npos);
    TNotaFiscal& deIni = *s.c.NotasFiscais().New();
    ASSERT_TRUE(deIni.LerArqIni(ini));
    EXPECT_EQ(LerParcelas(p, deIni.NFSe()), k.esperadas);
    EXPECT_EQ(deIni.GerarNFSeIni(), ini);
  }
}

// Exceeding the maximum of ten is reported but does not drop data: all eleven groups are written
// and the alert names the limit and the element. The service, not the writer, is left to refuse
// the message.
TEST(Publica, MoreThanTenInstalmentsAreAllWrittenWithOneAlert) {
  Cenario s(Publica());
  std::vector<std::tuple<TnfseCondicaoPagamento, double, int>> onze;
  for (int i = 1; i <= 11; ++i) onze.emplace_back(cpAPrazo, 10, i);
  Parcelas(s.NovaNota(), onze);
  TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
  const std::string xml = nota.GerarXML();
  TVexaXmlDocument d;
  d.LoadFromXml(xml);
  const TVexaXmlNode* condicao =
      d.Root()->Childrens().FindAnyNs("InfRps")->Childrens().FindAnyNs("CondicaoPagamento");
  ASSERT_NE(condicao, nullptr);
  EXPECT_EQ(condicao->Childrens().Count(), 11);
  EXPECT_NE(nota.Alertas.find("Número de ocorrências maior que o máximo permitido - Máximo 10"), std::string::npos)
      << nota.Alertas;
  EXPECT_NE(nota.Alertas.find("Parcelas"), std::string::npos) << nota.Alertas;
}

// An INI instalment whose condition is not in the table reads as cash; the list ends at
// the first missing section.
TEST(Publica, IniInstalmentWithAnUnknownCondition) {
  Cenario s(Publica());
  TNotaFiscal& nota = *s.c.NotasFiscais().New();
  // Instalment 3 has its section but 2 does not, so reading stops after the first. The amount uses
  // a decimal comma and the date is day first; condition 99 comes back as code "1".
  ASSERT_TRUE(nota.LerArqIni("[IdentificacaoRps]\r\nNumero=10\r\nSerie=A\r\n[Parcelas01]\r\nParcela=1\r\n"
                             "DataVencimento=15/04/2024\r\nValor=12,5\r\nCondicao=99\r\n[Parcelas03]\r\nParcela=3\r\n"));
  EXPECT_EQ(LerParcelas(Provedor(s), nota.NFSe()),
            (std::vector<ParcelaLida>{{"1", "1", 12.5, EncodeDate(2024, 4, 15)}}));
}

// Every signed message, exactly as it travels in the CDATA section, verifies and is valid
// against the Publica schema, which wants each query's signature right after its
// Prestador: the lot (also with instalments and a construction work, which the schema
// lacks), GerarNfse (on Rps, referencing InfRps), the situation, lot and RPS queries, the
// range query asked by number, range or period, and the cancellation.
TEST(Publica, SignedMessagesVerifyAndAreValidAgainstTheSchema) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  // The schema may be absent: its path is then empty and just the validation is skipped, while the
  // signatures are still verified. Without xmlsec1 the whole test is skipped.
  const std::filesystem::path esquema =
      testsupport::SharedFile("schemas/providers_uninfe_via_nfselib/PUBLICA/schema_nfse_v03.xsd");
  const bool comEsquema = !esquema.empty();
  struct Caso {
    std::string nome;
    std::function<void(Cenario&)> executar;
    std::function<TNFSeWebserviceResponse&(Cenario&)> resposta;
  };
  std::vector<Caso> casos = {
      {"lote com parcelas e obra",
       [](Cenario& s) {
         // Note 10 brings the instalments and note 11 the construction work. The schema does not
         // know the work, so the lot is valid only if the writer leaves it out.
         Parcelas(s.NovaNota("10"), {{cpAVista, 50, 15}, {cpCartaoDebito, 50, 30}});
         s.NovaNota("11").ConstrucaoCivil.CodigoObra = "12";
         s.c.Emitir("1", meLoteAssincrono, false);
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().Emite(); }},
      {"consulta por faixa", [](Cenario& s) { s.c.ConsultarNFSePorFaixa("123", "130"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); }},
      {"consulta por periodo",
       [](Cenario& s) { s.c.ConsultarNFSePorPeriodo(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31)); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); }}};
  // The common operations follow the three special cases; their query by number completes the ways
  // of asking for a range.
  for (const OperacaoPublica& op : Operacoes()) casos.push_back({op.Nome, op.Executar, op.Resultado});
  // What the signature must refer to, by case name. A case missing from this table is expected to
  // have URI="", a signature over the whole document, so a new signed send needs a row here.
  const std::map<std::string, std::string> referencias = {
      {"lote com parcelas e obra", "URI=\"#Lote_1\""}, {"lote", "URI=\"#Lote_1\""},
      {"unitario", "URI=\"#Rps_10A\""},        {"cancelamento", "URI=\"#CANC000000000000077\""}};
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    OpcoesCenario o = Publica();
    o.CertificadoReal = true;
    Cenario s(o);
    // The element names are arbitrary. The answer just lets the call finish; whatever the reader
    // makes of it is not checked.
    s.Responder(Resposta("X", ErroPublica("Resposta")));
    k.executar(s);
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    const std::string enviado = LerTextoXML(s.Ultima().Body).Texto;
    // The sent text has to end with ArquivoEnvio rather than equal it, because the cancellation
    // travels with its XML declaration in front.
    EXPECT_TRUE(EndsStr(k.resposta(s).ArquivoEnvio, enviado)) << enviado;
    const auto r = referencias.find(k.nome);
    EXPECT_NE(enviado.find(r == referencias.end() ? "URI=\"\"" : r->second), std::string::npos) << enviado;
    const auto arquivo = s.dir / "assinado.xml";
    // Written exactly as read from the envelope. Reformatting it would change the digest and make
    // a good signature fail.
    testsupport::WriteFile(arquivo, enviado);
    // Counted before verifying: a message without any signature would otherwise show no failures
    // and pass.
    EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 1);
    EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
    if (!comEsquema) continue;
    std::string saida;
    EXPECT_EQ(testsupport::ValidarComoXmllint(esquema, arquivo, &saida), 0) << saida << "\n" << enviado;
  }
}

// The real answers of the Publica service documentation are read by the family.
TEST(Publica, RealAnswersOfTheService) {
  QV_REQUIRE_SHARED("samples/publica/provider_doc_examples/Web_Service/ConsultarNfseFaixaResposta.xml");
  const auto pasta = testsupport::SharedDir() / "samples/publica/provider_doc_examples/Web_Service";
  struct Caso {
    const char* arquivo;
    const char* operacao;
    std::function<void(Cenario&)> executar;
    std::function<TNFSeWebserviceResponse&(Cenario&)> resposta;
  };
  const std::vector<Caso> casos = {
      {"ConsultarNfseFaixaResposta.xml", "ConsultarNfseFaixa",
       [](Cenario& s) { s.c.ConsultarNFSePorFaixa("201100000000093", "201100000000093"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); }},
      {"ConsultarLoteRpsResposta.xml", "ConsultarLoteRps", [](Cenario& s) { s.c.ConsultarLoteRps("PROT1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); }},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.arquivo);
    Cenario s(Publica());
    // The document the file holds, without the byte-order mark of the file's encoding.
    std::string documento = testsupport::ReadFile(pasta / k.arquivo);
    // The mark is allowed at the start of a file, but here the document becomes text inside
    // "return", where the three bytes would stand before its first "<".
    if (documento.rfind("\xEF\xBB\xBF", 0) == 0) documento.erase(0, 3);
    s.Responder(Resposta(k.operacao, documento));
    k.executar(s);
    const TNFSeWebserviceResponse& r = k.resposta(s);
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{}) << r.ArquivoRetorno.Texto().substr(0, 300);
    // The number already has 15 digits, so what is asked for and what comes back are the same
    // text.
    EXPECT_EQ(r.NumeroNota, "201100000000093");
    ASSERT_GE(s.c.NotasFiscais().Count(), 1);
    const TNFSe& n = s.c.NotasFiscais().Items(0)->NFSe();
    EXPECT_EQ(n.Numero, "201100000000093");
    EXPECT_EQ(n.CodigoVerificacao, "MDE5-MTUW");
    EXPECT_EQ(n.Servico.Discriminacao, "Desenvolvimento de Sistemas");
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorLiquidoNfse, 871);
  }
}

// An RPS of the service's documentation with instalments at the edges of their types
// (conditions outside the table read as cash, extreme dates and amounts) is read whole.
TEST(Publica, RealRpsWithInstalments) {
  QV_REQUIRE_SHARED("samples/uninfe_examples/PUBLICA/3.00/GerarNfseEnvio-env-loterps.xml");
  const std::string envio =
      testsupport::ReadFile(testsupport::SharedDir() / "samples/uninfe_examples/PUBLICA/3.00/GerarNfseEnvio-env-loterps.xml");
  // The search for "<Rps" takes the first match in the request, and "</Rps>" is six characters
  // long, hence fim + 6 to include the closing tag in the piece cut out.
  const size_t inicio = envio.find("<Rps"), fim = envio.find("</Rps>");
  ASSERT_TRUE(inicio != std::string::npos && fim != std::string::npos);
  Cenario s(Publica());
  TNotaFiscal& nota = *s.c.NotasFiscais().New();
  ASSERT_TRUE(nota.LerXML(envio.substr(inicio, fim + 6 - inicio)));
  EXPECT_EQ(nota.NFSe().IdentificacaoRps.Numero, "8");
  const std::vector<ParcelaLida> lidas = LerParcelas(Provedor(s), nota.NFSe());
  ASSERT_EQ(lidas.size(), 3u);
  EXPECT_EQ(lidas[0], (ParcelaLida{"1", "1", 0, EncodeDate(1900, 1, 1)}));
  EXPECT_EQ(lidas[1].Condicao, "1");
  // The instalment number is kept as text, so the limits of a 32-bit integer, negative ones too,
  // come through unchanged.
  EXPECT_EQ(lidas[1].Parcela, "-2147483647");
  EXPECT_EQ(lidas[2].Parcela, "2147483647");
  EXPECT_EQ(lidas[2].Valor, 10000000000000.0);
  EXPECT_EQ(lidas[2].Vencimento, EncodeDate(9999, 12, 31));
  // The net amount the RPS states, 0, is kept.
  EXPECT_DOUBLE_EQ(nota.NFSe().Servico.Valores.ValorLiquidoNfse, 0);

  // The whole request loads as its one RPS, read the same way.
  Cenario todo(Publica());
  // The same file by the other way in: the list finds the RPS inside the request by itself. On
  // failure ErroCarga is printed to tell why.
  ASSERT_TRUE(todo.c.NotasFiscais().LoadFromString(envio)) << todo.c.NotasFiscais().ErroCarga;
  ASSERT_EQ(todo.c.NotasFiscais().Count(), 1);
  EXPECT_EQ(todo.c.NotasFiscais().Items(0)->NFSe().IdentificacaoRps.Numero, "8");
  EXPECT_DOUBLE_EQ(todo.c.NotasFiscais().Items(0)->NFSe().Servico.Valores.ValorLiquidoNfse, 0);
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
