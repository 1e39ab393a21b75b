// The ISSDSF and Siat providers over the recording transport: configuration and factory,
// the lot and the five requests as sent (operation element, SOAP action, namespaces,
// CDATA or escaped body), the request checks, escaping, the schemas and signatures of
// what is sent, the fixed-width signature of each RPS, the canned answers of every
// operation and the catalogue.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "ISSDSF.Provider.hpp"
#include "ISSDSFProviderTestSupport.hpp"
#include "ISSDSFTestSupport.hpp"
#include "Siat.Provider.hpp"
#include "TestSupport.hpp"
#include "TestXmllint.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using namespace dsf;

// ---------------------------------------------------------------------------------------
// Configuration and factory

TEST(ISSDSF, FactoryAndConfiguration) {
  // The three versions must give one and the same configuration: nothing below depends on
  // "versao", so a setting that varied with it would fail in the scope named by the trace.
  for (const char* versao : {"", "1.00", "1.01"}) {
    SCOPED_TRACE(versao);
    OpcoesCenario o;
    o.Provedor = "ISSDSF";
    o.Versao = versao;
    Cenario s(o);
    auto* p = dynamic_cast<TVexaNFSeProviderISSDSF*>(s.c.Provider().get());
    ASSERT_NE(p, nullptr);
    // The cast above also accepts a class derived from the ISSDSF provider, so this second cast is
    // what proves that the factory did not hand out a Siat one.
    EXPECT_EQ(dynamic_cast<TVexaNFSeProviderSiat*>(p), nullptr);
    const TConfigGeral& g = p->ConfigGeral();
    // This is the mode meAutomatico ends in: SendModesAndFamilies sends an automatic ISSDSF lot as
    // "enviarSincrono", and a Siat one, whose mode below is meLoteAssincrono, as "enviar".
    EXPECT_EQ(g.ModoEnvio, meLoteSincrono);
    EXPECT_EQ(g.QuebradeLinha, "<br >");
    EXPECT_EQ(g.NumMaxRpsEnviar, 50);
    EXPECT_TRUE(g.ServicosDisponibilizados().EnviarLoteSincrono);
    EXPECT_TRUE(g.ServicosDisponibilizados().ConsultarSeqRps);
    EXPECT_TRUE(g.ServicosDisponibilizados().TestarEnvio);
    EXPECT_FALSE(g.ServicosDisponibilizados().EnviarUnitario);
    const TConfigAssinar& a = p->ConfigAssinar();
    // Joined by &&, the four flags pass only when each is set; joined by || on the next line, both
    // must be clear. The sequence query has no flag here, and RequestsAsSent expects it unsigned
    // like the lot query.
    EXPECT_TRUE(a.LoteRps && a.ConsultarNFSeRps && a.ConsultarNFSe && a.CancelarNFSe);
    EXPECT_FALSE(a.ConsultarLote || a.Rps);
    // The lot query goes by the lot number, which is why RequestChecks expects X111 when a
    // protocol is given and the number is not.
    EXPECT_TRUE(p->ConfigMsgDados().UsarNumLoteConsLote);
    EXPECT_EQ(p->ConfigSchemas().Recepcionar, "ReqEnvioLoteRPS.xsd");
    EXPECT_EQ(p->ConfigSchemas().ConsultarSeqRps, "ConsultaSeqRps.xsd");
    EXPECT_EQ(p->ConfigSchemas().ConsultarNFSePorFaixa, "***");
  }
  OpcoesCenario o;
  o.Provedor = "Siat";
  Cenario s(o);
  auto* siat = dynamic_cast<TVexaNFSeProviderSiat*>(s.c.Provider().get());
  ASSERT_NE(siat, nullptr);
  EXPECT_EQ(siat->ConfigGeral().ModoEnvio, meLoteAssincrono);
  EXPECT_EQ(siat->ConfigGeral().QuebradeLinha, "<br >");
}

// The embedded catalogue sends Teresina to ISSDSF with its production address; an
// installation's catalogue naming "Siat" selects the Siat provider.
TEST(ISSDSF, Catalogue) {
  TVexaNFSeX c;
  c.Configuracoes().WebServices().Ambiente = taProducao;
  c.Configuracoes().Geral().SetCodigoMunicipio(kTeresina);
  auto* p = dynamic_cast<TVexaNFSeProviderISSDSF*>(c.Provider().get());
  ASSERT_NE(p, nullptr);
  // The same pair of casts as in the factory test: the provider found through the municipality
  // must be the plain ISSDSF one.
  EXPECT_EQ(dynamic_cast<TVexaNFSeProviderSiat*>(p), nullptr);
  EXPECT_EQ(p->GetWebServiceURL(tmRecepcionar), "http://www.issdigitalthe.com.br/WsNFe2/LoteRps.jws");
  // The namespace comes from the catalogue entry, not from the provider.
  // MissingNamespaceNamesTheCatalogueKey shows what happens when an entry lacks it.
  EXPECT_EQ(p->ConfigWebServices().Producao().NameSpace, kNameSpaceServico);

  TVexaNFSeX siat;
  // An entry is a section headed by the municipality code, followed by key=value lines. "Provedor"
  // picks the class and the "Pro" prefix marks a production address.
  siat.Configuracoes().WebServices().Params = {"[2211001]", "Nome=Teresina", "UF=PI", "Provedor=Siat",
                                               "ProRecepcionar=https://siat.teste/ws"};
  siat.Configuracoes().Geral().SetCodigoMunicipio(kTeresina);
  EXPECT_NE(dynamic_cast<TVexaNFSeProviderSiat*>(siat.Provider().get()), nullptr);
}

// ---------------------------------------------------------------------------------------
// The lot

// The header totals what the lot's RPS state, as the layout's own lots do: the services
// less the deductions, and the deductions, whether an invoice states them by deduction
// items or by their value alone (written as the RPS's one deduction), with or without
// service items (an invoice without them is written as one item of its value).
TEST(ISSDSF, LotHeaderTotalsWhatItsRpsState) {
  auto s = Novo();
  TNFSe& a = Nota(*s, "46");  // items 150 + 50, deductions by their value alone: 30
  // Nota() hands out an invoice that already has an item and deductions, so both lists are cleared
  // first; otherwise the totals below would count them too.
  a.Servico.ItemServico.Clear();
  a.Servico.ItemServico.New()->ValorTotal = 150;
  a.Servico.ItemServico.New()->ValorTotal = 50;
  a.Servico.Deducao.Clear();
  // With no deduction items left, this value is the only statement of the deduction, and it must
  // still reach the RPS as an element of its own.
  a.Servico.Valores.ValorDeducoes = 30;
  TNFSe& b = Nota(*s, "47");  // no item: written as one of 100.25; no deduction
  b.Servico.ItemServico.Clear();
  b.Servico.Deducao.Clear();
  b.Servico.Valores.ValorServicos = 100.25;
  // Left above zero, the value would be written as a deduction even without items, as it is for
  // the first invoice, and the header would then state more than 30.
  b.Servico.Valores.ValorDeducoes = 0;
  s->Responder(Resposta("enviar", Ret("RetornoEnvioLoteRPS", "<Cabecalho><NumeroLote>777</NumeroLote></Cabecalho>")));
  s->c.Emitir("5", meLoteAssincrono, false);
  const std::string& lote = s->c.WebService().Emite().ArquivoEnvio;
  // The RPS itself must state the deduction, or the header would total something its lot does not
  // show. It is an ASSERT because the two totals below mean nothing without it.
  ASSERT_NE(lote.find("<ValorDeduzir>30</ValorDeduzir>"), std::string::npos) << lote;
  // The first RPS gives 150 + 50 - 30 = 170 and the second 100.25 - 0, so the header states 170 +
  // 100.25 = 270.25.
  EXPECT_EQ(TextoEm(lote, {"Cabecalho", "ValorTotalServicos"}), "270.25") << lote;
  EXPECT_EQ(TextoEm(lote, {"Cabecalho", "ValorTotalDeducoes"}), "30") << lote;
}

// The asynchronous lot of two invoices as posted: "lot:enviar" with an empty SOAP action,
// the lot in CDATA exactly as signed, its header computed from the invoices.
TEST(ISSDSF, AsynchronousLotAsSent) {
  auto s = Novo();
  // The outer spaces, the accent and the ampersand each exercise one step: the name is trimmed,
  // "ã" becomes "a", and "&" is escaped only in the XML text, so it reads back as a plain "&".
  s->c.Configuracoes().Geral().Emitente().RazSocial = "  Salão & Cia  ";
  TNFSe& a = Nota(*s, "46");
  // The first invoice has the later date. The header must therefore look for the earliest and the
  // latest date, giving 2024-03-01 and 2024-03-03, and cannot take them from the first and last
  // invoices.
  a.DataEmissao = EncodeDateTime(2024, 3, 3, 9, 0, 0);
  // The invoices disagree on purpose: this one says snNao and the next snSim, and the header reads
  // "false", so the value of the last invoice does not decide it.
  a.Transacao = snNao;
  a.Servico.ItemServico.Clear();
  a.Servico.ItemServico.New()->ValorTotal = 150;
  // Both references point at the invoices held by the component. They stay usable while the second
  // is added and after the send, which is how the signatures written by Emitir can be read through
  // them at the end.
  TNFSe& b = Nota(*s, "47");
  b.DataEmissao = EncodeDateTime(2024, 3, 1, 9, 0, 0);
  b.Transacao = snSim;
  b.Servico.ItemServico.Clear();
  b.Servico.ItemServico.New()->ValorTotal = 150.5;
  s->Responder(Resposta("enviar", Ret("RetornoEnvioLoteRPS", "<Cabecalho><NumeroLote>777</NumeroLote></Cabecalho>")));
  s->c.Emitir("5", meLoteAssincrono, false);

  const TNFSeEmiteResponse& r = s->c.WebService().Emite();
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  // The lot number in the answer becomes the protocol of the response; it is the service's number,
  // 777, not the "5" the lot was sent with.
  EXPECT_EQ(r.Protocolo, "777");
  const auto& q = s->Ultima();
  EXPECT_EQ(q.URL, kURLProducao);
  EXPECT_EQ(q.SoapAction, "");
  // An empty value alone could also mean that the header was never sent. The three checks together
  // require the header to be present and to be empty.
  EXPECT_TRUE(q.HasHeader("SOAPAction"));
  EXPECT_EQ(q.Header("SOAPAction"), "");
  // The "lot" prefix is declared on the opening of the envelope, so the operation element in the
  // body can use it without a declaration of its own, as the exact start of the body below
  // requires.
  EXPECT_NE(InicioEnvelope(q.Body).find(std::string(" xmlns:lot=\"") + kNameSpaceServico + "\""), std::string::npos);
  const std::string corpo = CorpoSoap(q.Body);
  // kDeclaracoes stops just where the name of the schema file goes, so each root is built as its
  // name, the declarations and then its own ".xsd" name. RequestsAsSent composes the other roots
  // in the same way.
  EXPECT_TRUE(corpo.starts_with("<lot:enviar><mensagemXml><![CDATA[<ns1:ReqEnvioLoteRPS" + std::string(kDeclaracoes) +
                                "ReqEnvioLoteRPS.xsd\"><Cabecalho><CodCidade>1219</CodCidade>"))
      << corpo;
  EXPECT_TRUE(corpo.ends_with("]]></mensagemXml></lot:enviar>")) << corpo;
  // What is sent is what was signed.
  EXPECT_EQ(Mensagem(q.Body), r.ArquivoEnvio);
  // Assinados records each signing as document element and signed element. The lot is signed once,
  // as a whole; the two RPS get no XML signature, only the fixed-width one checked at the end.
  EXPECT_EQ(s->Assinados, std::vector<std::string>{"ns1:ReqEnvioLoteRPS|Lote"});

  const std::string& lote = r.ArquivoEnvio;
  // Reads one header element as text, with entities already resolved; that is why the company name
  // compares equal to a plain "&" here and to "&amp;" only in the raw lot.
  auto Cab = [&](const char* Nome) { return TextoEm(lote, {"Cabecalho", Nome}); };
  EXPECT_EQ(Cab("CPFCNPJRemetente"), "11222333000181");
  EXPECT_EQ(Cab("RazaoSocialRemetente"), "Salao & Cia");
  EXPECT_NE(lote.find("<RazaoSocialRemetente>Salao &amp; Cia</RazaoSocialRemetente>"), std::string::npos);
  EXPECT_EQ(Cab("transacao"), "false");
  EXPECT_EQ(Cab("dtInicio"), "2024-03-01");
  EXPECT_EQ(Cab("dtFim"), "2024-03-03");
  EXPECT_EQ(Cab("QtdRPS"), "2");
  // Each RPS's items less its deductions, 10.50 and 5 % of the items: 150 − 18.00 and
  // 150.50 − 18.03 (7.525 to the cent), whatever value the deduction by percentage holds.
  EXPECT_EQ(Cab("ValorTotalServicos"), "264.47");
  // 18.00 + 18.03 = 36.03. With the 264.47 above this gives back the 300.50 of the items, so the
  // half cent of 7.525 must be rounded the same way, to 7.53, in both totals.
  EXPECT_EQ(Cab("ValorTotalDeducoes"), "36.03");
  EXPECT_EQ(Cab("Versao"), "1");
  EXPECT_EQ(Cab("MetodoEnvio"), "WS");
  // The Id attributes join a fixed prefix with the lot number and with the number of each RPS, and
  // the RPS follow one another in the order in which the invoices were added.
  EXPECT_NE(lote.find("<Lote Id=\"Lote_5\"><RPS Id=\"Rps_46\">"), std::string::npos);
  EXPECT_NE(lote.find("</RPS><RPS Id=\"Rps_47\">"), std::string::npos);
  // Each invoice kept the company's signature of its fixed-width text.
  EXPECT_FALSE(a.Assinatura.empty());
  // The signed texts differ in the RPS number, the date and the values. Equal signatures would
  // mean that one text had been signed for both invoices.
  EXPECT_NE(a.Assinatura, b.Assinatura);
}

// The golden lot of one invoice, and the other send modes and families: operation
// element, CDATA (ISSDSF) or escaped text (Siat); Siat offers only the asynchronous lot.
TEST(ISSDSF, SendModesAndFamilies) {
  struct Caso {
    const char* Provedor;
    TmodoEnvio Modo;
    const char* Operacao;  // nullptr: not offered
  };
  // The automatic rows state no operation of their own: they show each provider falling back on
  // its configured mode, synchronous for ISSDSF and asynchronous for Siat.
  const std::vector<Caso> casos = {{"ISSDSF", meLoteAssincrono, "enviar"},
                                   {"ISSDSF", meLoteSincrono, "enviarSincrono"},
                                   {"ISSDSF", meTeste, "testeEnviar"},
                                   {"ISSDSF", meAutomatico, "enviarSincrono"},
                                   {"Siat", meAutomatico, "enviar"},
                                   {"Siat", meLoteSincrono, nullptr},
                                   {"Siat", meTeste, nullptr}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.Provedor) + " " + std::to_string(c.Modo));
    auto s = Novo({.Provedor = c.Provedor});
    Nota(*s);
    // A std::string must not be built from a null pointer, so the modes not offered take a
    // stand-by operation name. Their answer stays queued and unused, since no request may leave.
    const std::string op = c.Operacao ? c.Operacao : "enviar";
    s->Responder(Resposta(op, Ret("RetornoEnvioLoteRPS", "<Cabecalho><NumeroLote>777</NumeroLote></Cabecalho>")));
    s->c.Emitir("5", c.Modo, false);
    const TNFSeEmiteResponse& r = s->c.WebService().Emite();
    if (!c.Operacao) {
      // ASSERT and not EXPECT, because the lines below read element 0 of the list.
      ASSERT_EQ(Itens(r.Erros()).size(), 1u);
      // The rows without an operation use two modes only, the test send and the synchronous lot,
      // so one condition is enough to choose the name the message must carry.
      const std::string esperado = c.Modo == meTeste ? "Teste Envio" : "Recepcionar Síncrono";
      EXPECT_EQ(Itens(r.Erros())[0].Codigo, "X999");
      EXPECT_NE(Itens(r.Erros())[0].Descricao.find("Serviço " + esperado + " não implementado para este provedor."),
                std::string::npos);
      EXPECT_TRUE(s->http->Requisicoes().empty());
      continue;
    }
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_EQ(r.Protocolo, "777");
    const std::string corpo = CorpoSoap(s->Ultima().Body);
    // Both forms carry the same signed text and only the wrapping differs: Siat escapes the whole
    // request as element text, ISSDSF puts it unchanged in a CDATA section.
    const std::string conteudo = std::string(c.Provedor) == "Siat" ? EscaparTextoXml(r.ArquivoEnvio)
                                                                    : "<![CDATA[" + r.ArquivoEnvio + "]]>";
    // The body is compared whole, so an extra element or attribute, or white space around the
    // message, fails too.
    EXPECT_EQ(corpo, "<lot:" + op + "><mensagemXml>" + conteudo + "</mensagemXml></lot:" + op + ">");
    EXPECT_EQ(Mensagem(s->Ultima().Body), r.ArquivoEnvio);
    // Only the first ISSDSF row names this mode outright. The Siat row reaches "enviar" through
    // meAutomatico and so is not compared with the golden file, whose message is in CDATA.
    if (c.Modo == meLoteAssincrono) {
      EXPECT_EQ(corpo, Golden("issdsf_enviar.xml"));
    }
  }
}

// No lot number is required: the lot goes with "Lote_"; no invoice or too many stop it.
TEST(ISSDSF, LotChecks) {
  auto s = Novo();
  Nota(*s);
  s->Responder(Resposta("enviar", Ret("RetornoEnvioLoteRPS", "")));
  s->c.Emitir("", meLoteAssincrono, false);
  // An empty lot number is no error here: the Id is simply the prefix with nothing after it.
  EXPECT_NE(s->c.WebService().Emite().ArquivoEnvio.find("<Lote Id=\"Lote_\">"), std::string::npos);

  // A new scenario is needed because the first one already holds an invoice. With none the send
  // stops at X002, before anything reaches the transport.
  auto vazio = Novo();
  vazio->c.Emitir("5", meLoteAssincrono, false);
  EXPECT_EQ(CodigosErro(vazio->c.WebService().Emite()), std::vector<std::string>{"X002"});
  EXPECT_TRUE(vazio->http->Requisicoes().empty());
}

// Without the catalogue's namespace nothing is sent and the error names the key.
TEST(ISSDSF, MissingNamespaceNamesTheCatalogueKey) {
  // The environment decides which key the message must name: "ProNameSpace" in production and
  // "HomNameSpace" in the test environment. An installer can then correct the right line of the
  // catalogue.
  for (bool producao : {true, false}) {
    auto s = Novo({.Producao = producao, .ComNameSpace = false});
    Nota(*s);
    s->c.Emitir("5", meLoteAssincrono, false);
    const auto erros = Itens(s->c.WebService().Emite().Erros());
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0].Codigo, "X999");
    EXPECT_NE(erros[0].Descricao.find(std::string("chave ") + (producao ? "ProNameSpace" : "HomNameSpace")),
              std::string::npos)
        << erros[0].Descricao;
    EXPECT_TRUE(s->http->Requisicoes().empty());
  }
}

// ---------------------------------------------------------------------------------------
// The requests

struct Requisicao {
  const char* Nome;
  // The operation's name without the "lot:" prefix; it also forms the name of the golden file,
  // "issdsf_" + Operacao + ".xml".
  const char* Operacao;
  // The root element without "ns1:". The request must name its schema after it, as Raiz + ".xsd",
  // so the two cannot be chosen apart.
  const char* Raiz;
  const char* Assinado;  // docElement|infElement, or "" when not signed
  // Executar makes the component send the request, and Resposta then fetches the response object
  // of that same operation. The two must belong together, or a test would inspect a response that
  // was never filled.
  std::function<void(Cenario&)> Executar;
  std::function<const TNFSeWebserviceResponse&(Cenario&)> Resposta;
};

// The order of the rows is part of the contract: SignedRequestsValidateAndVerify pairs them with
// its list of schemas by position.
const std::vector<Requisicao>& Requisicoes() {
  // The explicit return types are needed: without them each lambda would return a copy, and the
  // reference given by std::function would point at a dead temporary. ConsultarLote and Cancelar
  // are wrapped because they take a further optional argument, which a plain function pointer
  // cannot leave out.
  static const std::vector<Requisicao> r = {
      {"lot query", "consultarLote", "ReqConsultaLote", "", [](Cenario& s) { ConsultarLote(s); },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); }},
      {"query by RPS", "consultarNFSeRps", "ReqConsultaNFSeRPS", "ns1:ReqConsultaNFSeRPS|Lote", ConsultarPorRps,
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); }},
      {"NFS-e query", "consultarNota", "ReqConsultaNotas", "ns1:ReqConsultaNotas|Lote", ConsultarNotas,
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); }},
      {"cancellation", "cancelar", "ReqCancelamentoNFSe", "ns1:ReqCancelamentoNFSe|Lote",
       [](Cenario& s) { Cancelar(s); },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); }},
      {"sequence query", "consultarSequencialRps", "ConsultaSeqRps", "", [](Cenario& s) { s.c.ConsultarSeqRps(); },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultarSeqRps(); }},
  };
  return r;
}

// Each request as posted and its golden form; Siat posts the same requests escaped, and
// not the query by RPS nor the sequence query.
TEST(ISSDSF, RequestsAsSent) {
  for (const char* provedor : {"ISSDSF", "Siat"}) {
    for (const Requisicao& q : Requisicoes()) {
      SCOPED_TRACE(std::string(provedor) + " " + q.Nome);
      auto s = Novo({.Provedor = provedor});
      // The answer has no element that any of these operations looks for. That does not matter
      // here, since only what was sent is checked and the errors it causes are ignored.
      s->Responder(Resposta(q.Operacao, Ret("Retorno", "")));
      q.Executar(*s);
      const TNFSeWebserviceResponse& r = q.Resposta(*s);
      const bool siat = std::string(provedor) == "Siat";
      const std::string op = q.Operacao;
      // Siat refuses these two operations before sending, with the message used for the send modes
      // it does not offer, so the checks of the envelope below do not apply to them.
      if (siat && (op == "consultarNFSeRps" || op == "consultarSequencialRps")) {
        ASSERT_EQ(Itens(r.Erros()).size(), 1u);
        EXPECT_NE(Itens(r.Erros())[0].Descricao.find("não implementado para este provedor."), std::string::npos);
        EXPECT_TRUE(s->http->Requisicoes().empty());
        continue;
      }
      // Exactly one request must leave: the cancellation, for one, may not be followed by a second
      // call in this setting.
      ASSERT_EQ(s->http->Requisicoes().size(), 1u);
      const auto& env = s->Ultima();
      EXPECT_EQ(env.SoapAction, "");
      EXPECT_NE(InicioEnvelope(env.Body).find(std::string(" xmlns:lot=\"") + kNameSpaceServico + "\""),
                std::string::npos);
      const std::string corpo = CorpoSoap(env.Body);
      EXPECT_TRUE(corpo.starts_with("<lot:" + std::string(q.Operacao) + "><mensagemXml>")) << corpo;
      // Mensagem undoes the wrapping, CDATA or escaping, so this one comparison holds for both
      // families.
      EXPECT_EQ(Mensagem(env.Body), r.ArquivoEnvio);
      EXPECT_TRUE(r.ArquivoEnvio.starts_with("<ns1:" + std::string(q.Raiz) + kDeclaracoes + q.Raiz + ".xsd\">"))
          << r.ArquivoEnvio;
      // A first character of zero means an empty string, that is, a request that is not signed;
      // the list must then be empty, not hold an empty name.
      EXPECT_EQ(s->Assinados, *q.Assinado ? std::vector<std::string>{q.Assinado} : std::vector<std::string>{});
      // The golden files hold the CDATA form. For Siat the checks above already tie the escaped
      // message to the same request text.
      if (!siat) {
        EXPECT_EQ(corpo, Golden((std::string("issdsf_") + q.Operacao + ".xml").c_str()));
      }
    }
  }
}

// Values are escaped as text; a reason holding "]]>" splits the CDATA section, and the
// municipality reads back exactly the request signed.
TEST(ISSDSF, ValuesAreEscapedAndTheCdataSectionNeverEndsEarly) {
  for (const char* provedor : {"ISSDSF", "Siat"}) {
    SCOPED_TRACE(provedor);
    auto s = Novo({.Provedor = provedor});
    s->Responder(Resposta("cancelar", Ret("RetornoCancelamentoNFSe", "")));
    // The reason holds the characters with a meaning in XML as well as the sequence that closes a
    // CDATA section, so one value covers both kinds of wrapping.
    const std::string motivo = "Valor <errado> & item ]]> repetido";
    const std::string pedido = Cancelar(*s, motivo);
    // Read back as text from the request, the reason must be the one given, which proves that it
    // was escaped once and not twice.
    EXPECT_EQ(TextoEm(pedido, {"Lote", "Nota", "MotivoCancelamento"}), motivo);
    // Escaping ">" as well is what matters here: "]]>" becomes "]]&gt;", which a CDATA section can
    // hold.
    EXPECT_NE(pedido.find("Valor &lt;errado&gt; &amp; item ]]&gt; repetido"), std::string::npos) << pedido;
    // For Siat the request is escaped a second time as a whole, so "&lt;" travels as "&amp;lt;".
    // Undoing that one layer must give back the signed request to the byte.
    EXPECT_EQ(Mensagem(s->Ultima().Body), pedido);
    // In the CDATA section the escaped value stands as built: no "]]>" can end it early.
    if (std::string(provedor) == "ISSDSF") {
      EXPECT_NE(s->Ultima().Body.find("Valor &lt;errado&gt; &amp; item ]]&gt; repetido</MotivoCancelamento>"),
                std::string::npos);
    }
  }
}

// Each check records its item and sends nothing.
TEST(ISSDSF, RequestChecks) {
  struct Caso {
    const char* Nome;
    std::function<void(Cenario&)> Executar;
    std::function<const TNFSeWebserviceResponse&(Cenario&)> Resposta;
    Item Esperado;
  };
  auto Lote = [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); };
  auto Rps = [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); };
  auto Nfse = [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); };
  auto Canc = [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); };
  auto Seq = [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultarSeqRps(); };
  // Builds the action of one case from three values, so that a row leaves exactly one of them
  // empty. The capture is by value because the action runs in the loop below, long after these
  // parameters are gone.
  auto Cancelamento = [](const char* Numero, const char* Codigo, const char* Motivo) {
    return [=](Cenario& s) {
      TInfCancelamento inf;
      inf.NumeroNFSe = Numero;
      inf.CodVerificacao = Codigo;
      inf.MotCancelamento = Motivo;
      s.c.CancelarNFSe(inf);
    };
  };
  auto Periodo = [](TDateTime Inicio, TDateTime Fim) {
    return [=](Cenario& s) {
      // The period is written straight into the query's own input object, which ConsultarNFSe()
      // then reads; the call itself takes no arguments here.
      TInfConsultaNFSe& inf = s.c.WebService().ConsultaNFSe().InfConsultaNFSe();
      inf.tpConsulta = tcPorNumero;
      inf.DataInicial = Inicio;
      inf.DataFinal = Fim;
      s.c.ConsultarNFSe();
    };
  };
  // Both fields are always set, so whatever the scenario starts with cannot hide the missing one:
  // the X129 row has a CNPJ and the X130 row has a registration.
  auto Emitente = [](const char* InscMun, const char* CNPJ) {
    return [=](Cenario& s) {
      s.c.Configuracoes().Geral().Emitente().InscMun = InscMun;
      s.c.Configuracoes().Geral().Emitente().CNPJ = CNPJ;
      s.c.ConsultarSeqRps();
    };
  };
  // Any date that is not zero will do. In the period rows a date of 0 means "not given", so
  // Periodo(0, d) lacks only the start and Periodo(d, 0) only the end.
  const TDateTime d = EncodeDate(2024, 3, 1);
  const std::vector<Caso> casos = {
      {"lot query with a protocol but no lot number", [](Cenario& s) { ConsultarLote(s, ""); }, Lote,
       {"X111", "Número do Lote não informado.", ""}},
      {"no RPS number", [](Cenario& s) { s.c.ConsultarNFSePorRps("", "99", "RPS"); }, Rps,
       {"X102", "Número do RPS não informado.", ""}},
      {"no RPS series", [](Cenario& s) { s.c.ConsultarNFSePorRps("46", "", "RPS"); }, Rps,
       {"X103", "Série do Rps não informada.", ""}},
      {"no start", Periodo(0, d), Nfse, {"X115", "Data Inicial não informada.", ""}},
      {"no end", Periodo(d, 0), Nfse, {"X116", "Data Final não informada.", ""}},
      {"no NFS-e number", Cancelamento("", "ab", "m"), Canc, {"X108", "Número da NFSe não informado.", ""}},
      {"no verification code", Cancelamento("1", "", "m"), Canc,
       {"X117", "Código de Verificação/Validação não informado.", ""}},
      {"no reason", Cancelamento("1", "ab", ""), Canc, {"X110", "Motivo do Cancelamento não informado.", ""}},
      {"no registration", Emitente("", "11222333000181"), Seq, {"X129", "Emitente.InscMun não informada.", ""}},
      {"no CNPJ", Emitente("12345", ""), Seq, {"X130", "Emitente.CNPJ não informado.", ""}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    auto s = Novo();
    c.Executar(*s);
    // The whole list is compared, so a check must leave its one item with the exact code and text
    // and no second item after it.
    EXPECT_EQ(Itens(c.Resposta(*s).Erros()), std::vector<Item>{c.Esperado});
    EXPECT_TRUE(s->http->Requisicoes().empty());
  }
}

// A service description longer than the layout's 250 characters is refused before the
// lot is signed or sent, naming the field and the limit; one of 250 goes out whole.
TEST(ISSDSF, DescriptionLongerThanTheLayoutTakesIsRefusedBeforeSending) {
  struct Caso {
    const char* Nome;
    std::function<void(TNFSe&)> Descrever;
  };
  const std::vector<Caso> casos = {
      {"an item's description", [](TNFSe& n) { n.Servico.ItemServico.Items(0)->Descricao = std::string(2000, 'a'); }},
      {"the service's description, without items",
       [](TNFSe& n) {
         // Without items the service is written as one item whose description is Discriminacao.
         // That is why both cases expect the same path, RPS/Itens/Item/DiscriminacaoServico, in
         // the message.
         n.Servico.ItemServico.Clear();
         n.Servico.Discriminacao = std::string(2000, 'a');
       }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    auto s = Novo();
    c.Descrever(Nota(*s));
    s->c.Emitir("5", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s->c.WebService().Emite();
    EXPECT_FALSE(r.Sucesso);
    // The message gives the RPS number, the path, the limit and the actual length, 250 against
    // 2000, so the user can find the invoice in a lot of many.
    EXPECT_EQ(Itens(r.Erros()),
              (std::vector<Item>{{"X800",
                                  "Erro de Validação: RPS 46: RPS/Itens/Item/DiscriminacaoServico: Tamanho maior que "
                                  "o máximo permitido (250 caracteres; informados 2000)",
                                  ""}}));
    EXPECT_TRUE(s->http->Requisicoes().empty());
    // Nothing was signed either: the length is checked while the lot is being built, before the
    // certificate is used.
    EXPECT_TRUE(s->Assinados.empty());
  }

  auto s = Novo();
  // 250 is the last length accepted. The text must arrive complete in the message sent, which also
  // rules out silent shortening.
  Nota(*s).Servico.ItemServico.Items(0)->Descricao = std::string(250, 'a');
  s->Responder(Resposta("enviar", Ret("RetornoEnvioLoteRPS", "<Cabecalho><NumeroLote>777</NumeroLote></Cabecalho>")));
  s->c.Emitir("5", meLoteAssincrono, false);
  EXPECT_EQ(Itens(s->c.WebService().Emite().Erros()), std::vector<Item>{});
  ASSERT_EQ(s->http->Requisicoes().size(), 1u);
  EXPECT_NE(Mensagem(s->Ultima().Body).find("<DiscriminacaoServico>" + std::string(250, 'a') + "</DiscriminacaoServico>"),
            std::string::npos);
}

// ---------------------------------------------------------------------------------------
// Schemas and signatures of what is sent

TEST(ISSDSF, SignedRequestsValidateAndVerify) {
  QV_REQUIRE_SHARED("schemas/providers_uninfe_via_nfselib/DSF/ReqEnvioLoteRPS.xsd");
  // The signatures are verified with the xmlsec1 program, so without it the test is skipped as a
  // whole, the schema checks included.
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  const auto pasta = SharedDir() / "schemas/providers_uninfe_via_nfselib/DSF";
  struct Caso {
    const char* Schema;
    bool Assinado;
    std::function<void(Cenario&)> Executar;
    std::function<const TNFSeWebserviceResponse&(Cenario&)> Resposta;
  };
  // The lot is not in the table of Requisicoes(), so it is put first by hand. The loop that hands
  // out the schemas relies on this and starts at index 1.
  std::vector<Caso> casos = {{"ReqEnvioLoteRPS.xsd", true,
                              [](Cenario& s) {
                                Nota(s, "46");
                                Nota(s, "47");
                                s.c.Emitir("5", meLoteAssincrono, false);
                              },
                              [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().Emite(); }}};
  // The schema stays empty here and is filled in from the list below; what is signed follows from
  // whether the row names a signed element.
  for (const Requisicao& q : Requisicoes())
    casos.push_back({"", *q.Assinado != 0, q.Executar, q.Resposta});
  // One name for each row of Requisicoes(), in the same order. A row added or moved there needs
  // the same change here.
  const char* schemas[] = {"ReqConsultaLote.xsd", "ReqConsultaNFSeRPS.xsd", "ReqConsultaNotas.xsd",
                           "ReqCancelamentoNFSe.xsd", "ConsultaSeqRps.xsd"};
  // casos[1] takes schemas[0], casos[2] takes schemas[1], and so on. The loop runs over all the
  // cases present, so the last case must be added after it, or it would ask for a sixth name.
  for (size_t i = 1; i < casos.size(); ++i) casos[i].Schema = schemas[i - 1];
  // Invoices described as an ABRASF service, without items: each goes with its one item.
  casos.push_back({"ReqEnvioLoteRPS.xsd", true,
                   [](Cenario& s) {
                     for (const char* numero : {"46", "47"}) {
                       TNFSe& n = Nota(s, numero);
                       // Clearing the items leaves the description as the only text for the
                       // service, so the RPS is valid only if the one item made from it is
                       // complete.
                       n.Servico.ItemServico.Clear();
                       n.Servico.Discriminacao = std::string("Corte de cabelo, RPS ") + numero;
                     }
                     s.c.Emitir("5", meLoteAssincrono, false);
                   },
                   [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().Emite(); }});

  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Schema);
    // Here the real signature is needed: the document must hold a Signature element that xmlsec
    // can verify, not just a record that signing was asked for.
    auto s = Novo({.AssinaturaReal = true});
    // The answer fits none of the operations. Only ArquivoEnvio is read afterwards, and it is kept
    // although the answer is an error.
    s->Responder(Resposta("x", Ret("Retorno", "")));
    c.Executar(*s);
    const std::string envio = c.Resposta(*s).ArquivoEnvio;
    ASSERT_FALSE(envio.empty());
    // The external checkers read files, so the request is written to the scenario's own folder
    // first.
    const auto arquivo = s->dir / "envio.xml";
    testsupport::WriteFile(arquivo, envio);
    std::string saida;
    // The validator returns 0 for a valid document. Its messages and the request are printed on
    // failure, since the schema name in the trace does not say which element broke the rule.
    EXPECT_EQ(testsupport::ValidarComoXmllint(pasta / c.Schema, arquivo, &saida), 0) << saida << envio;
    // A signed request has exactly one signature, even the lot with two RPS, and the lot query and
    // the sequence query have none.
    EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), c.Assinado ? 1 : 0);
    // Every RPS of a lot has its items.
    if (c.Schema == std::string("ReqEnvioLoteRPS.xsd")) {
      int itens = 0;
      // "<Itens><Item>" matches only the first item of a list, so the count is the number of RPS
      // that have items, however many each one holds. Two invoices must give 2.
      for (size_t p = envio.find("<Itens><Item>"); p != std::string::npos; p = envio.find("<Itens><Item>", p + 1))
        ++itens;
      EXPECT_EQ(itens, 2) << envio;
    }
    // Returns the signatures that do not verify. The list is empty for the unsigned requests as
    // well, so the count above is what proves that a signature is there.
    EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
  }
}

// The lot checked against the schemas the program ships (resources/NFSeSchemas/ISSDSF,
// validation on): each rule it breaks is an X800 naming the element and the rule in
// Portuguese, as for every layout, and nothing is sent.
TEST(ISSDSF, SchemaRefusalsNameTheElementAndTheRuleInPortuguese) {
  // Each call builds a fresh scenario with real signatures and validation on. The signature is
  // needed because the schema check covers the signed document.
  auto Validando = [] {
    auto s = Novo({.AssinaturaReal = true});
    // The folder set below already ends in the provider's own directory, so the component must not
    // build a path of its own from it.
    s->c.Configuracoes().Geral().MontarPathSchema = false;
    const auto pasta = testsupport::SourceDir() / "resources/NFSeSchemas/ISSDSF";
    s->c.Configuracoes().Arquivos().SetPathSchemas(pasta.string());
    s->c.Provider()->ConfigSchemas().Validar = true;
    return s;
  };
  auto s = Validando();
  // "NF" is the one series the schema lists, as the refusal further down shows. This first lot
  // proves that the set-up accepts a valid document, so the later refusals come from the two
  // changed fields.
  Nota(*s).IdentificacaoRps.Serie = "NF";
  s->Responder(Resposta("enviar", Ret("RetornoEnvioLoteRPS", "<Cabecalho><NumeroLote>777</NumeroLote></Cabecalho>")));
  s->c.Emitir("5", meLoteAssincrono, false);
  EXPECT_EQ(Itens(s->c.WebService().Emite().Erros()), std::vector<Item>{});
  EXPECT_EQ(s->http->Requisicoes().size(), 1u);

  // The new scenario replaces the first one together with its transport, so the empty request list
  // at the end is not disturbed by the lot that was accepted.
  s = Validando();
  TNFSe& n = Nota(*s);
  n.IdentificacaoRps.Serie = "A";
  // Five digits, one less than the pattern [0-9]{6,11} takes. With the series "A" the lot breaks
  // two rules at once.
  n.Prestador.IdentificacaoPrestador.InscricaoMunicipal = "12345";
  s->c.Emitir("5", meLoteAssincrono, false);
  // Both refusals must be listed, not just the first one found, each with the path of the element
  // and the offending value in brackets.
  EXPECT_EQ(Itens(s->c.WebService().Emite().Erros()),
            (std::vector<Item>{
                {"X800",
                 "Erro de Validação: ReqEnvioLoteRPS/Lote/RPS/InscricaoMunicipalPrestador: deve ter de 6 a 11 dígitos "
                 "(padrão [0-9]{6,11}) [12345]",
                 ""},
                {"X800",
                 "Erro de Validação: ReqEnvioLoteRPS/Lote/RPS/SerieRPS: o valor não é um dos códigos que o schema "
                 "aceita (NF) [A]",
                 ""}}));
  EXPECT_TRUE(s->http->Requisicoes().empty());
}

// The fixed-width text of two invoices (CPF and CNPJ takers, no indicator) and the
// company's RSA-SHA1 signature of it, checked with openssl.
TEST(ISSDSF, AdditionalSignatureOfEachRps) {
  auto s = Novo();
  // The cast to a reference throws if the provider is of another class, so the test cannot go on
  // with a null pointer.
  auto& p = dynamic_cast<TVexaNFSeProviderISSDSF&>(*s->c.Provider());
  TNFSe& a = Nota(*s, "46");
  a.IdentificacaoRps.Serie = "NF";
  // The punctuation is dropped and the 11 digits of the CPF are filled with zeros to the 14 places
  // of a CNPJ: 529.982.247-25 ends the text as 00052998224725.
  a.Tomador.IdentificacaoTomador.CpfCnpj = "529.982.247-25";
  TNFSe& b = Nota(*s, "47");
  b.Servico.Valores.IssRetido = stRetencao;
  b.SituacaoNfse = snSubstituido;
  // The fields follow one another without separators: registration in 11 digits, series in 5
  // characters, RPS number in 12 digits, date as yyyymmdd. Amounts are in cents over 15 digits:
  // 23050 is 230.50, and 2203 is 10.50 plus 5 % of 230.50, 11.525 rounded to 11.53.
  EXPECT_EQ(p.TextoAssinaturaAdicional(a),
            "00000370835NF   00000000004620240305T NN000000000023050000000000002203000620150100052998224725");
  // This invoice has no series, so its five places stay blank and the later fields keep their
  // positions. The pair of letters "NN" of the first text becomes "CS" through the replaced status
  // and the withheld ISS.
  EXPECT_EQ(p.TextoAssinaturaAdicional(b),
            "00000370835     00000000004720240305T CS000000000023050000000000002203000620150111222333000181");
  b.SituacaoNfse = snCancelado;
  EXPECT_EQ(p.TextoAssinaturaAdicional(b).size(), p.TextoAssinaturaAdicional(a).size() - 1);
  // Back to a normal invoice before the send. The text is computed again below to check the
  // signature, so the fields must not change between Emitir and that check.
  b.SituacaoNfse = snNormal;

  s->Responder(Resposta("enviar", Ret("RetornoEnvioLoteRPS", "")));
  s->c.Emitir("5", meLoteAssincrono, false);
  testsupport::TempDir dir;
  std::string saida;
  // openssl verifies with a public key, so the key is taken out of the certificate once and used
  // for both invoices.
  ASSERT_EQ(testsupport::RunCommand("openssl x509 -in '" + Certificado().CertFile.string() + "' -pubkey -noout > '" +
                                        (dir / "pub.pem").string() + "'",
                                    &saida),
            0)
      << saida;
  for (TNFSe* n : {&a, &b}) {
    ASSERT_FALSE(n->Assinatura.empty());
    // The signature covers bytes, not characters, so the text is written in the ANSI encoding
    // before openssl hashes it.
    testsupport::WriteFile(dir / "texto.txt", NativeStringToAnsi(p.TextoAssinaturaAdicional(*n)));
    testsupport::WriteFile(dir / "assinatura.b64", n->Assinatura + "\n");
    // The stored signature is Base64, so it is decoded to binary first, with -A reading it as a
    // single line. The && lets the verification run only if that worked, and the command ends with
    // 0 only when the signature matches the text.
    const std::string cmd = "openssl base64 -d -A -in '" + (dir / "assinatura.b64").string() + "' -out '" +
                            (dir / "assinatura.bin").string() + "' && openssl dgst -sha1 -verify '" +
                            (dir / "pub.pem").string() + "' -signature '" + (dir / "assinatura.bin").string() +
                            "' '" + (dir / "texto.txt").string() + "'";
    EXPECT_EQ(testsupport::RunCommand(cmd, &saida), 0) << saida;
  }
}

// Without a certificate the send ends with the security facade's exception.
TEST(ISSDSF, AdditionalSignatureWithoutCertificate) {
  auto s = Novo();
  // The certificate is taken away before the send. The signature of each RPS is made while the lot
  // is built, so the failure comes before anything is posted.
  s->c.Configuracoes().Certificados().SetArquivoPFX("");
  Nota(*s);
  // The failure is an exception and not an item in Erros(), so callers of Emitir must be ready to
  // catch it.
  EXPECT_ANY_THROW(s->c.Emitir("5", meLoteAssincrono, false));
  EXPECT_TRUE(s->http->Requisicoes().empty());
}

// ---------------------------------------------------------------------------------------
// Answers

const char* kChaveRps =
    "<ChaveRPS><InscricaoPrestador>0370835</InscricaoPrestador><SerieRPS>NF</SerieRPS><NumeroRPS>84</NumeroRPS>"
    "</ChaveRPS>";

// Covers how errors, alerts and keys of a send answer reach the response: errors make Sucesso
// false, alerts do not, and the lot number is kept in both cases.
TEST(ISSDSF, SendAnswers) {
  struct Caso {
    const char* Nome;
    std::string Conteudo;
    // An error may have a code and a text, a text alone, or also the key of its RPS, which becomes
    // "RPS 84" in the correction field. An empty Erro adds nothing. Of the alerts only the one
    // with a code and a description is expected.
    std::vector<Item> Erros, Alertas;
    const char* Protocolo;
    // With several keys in the answer the response keeps the first: 321, its code and its RPS,
    // although 322 follows. The lot query does the opposite and ends with the last NFS-e listed.
    const char* NumeroNota;
  };
  const std::vector<Caso> casos = {
      {"accepted, with keys",
       "<Cabecalho><Sucesso>true</Sucesso><NumeroLote>30014</NumeroLote></Cabecalho><Alertas/><Erros/>"
       "<ChavesNFSeRPS><ChaveNFSeRPS><ChaveNFe><NumeroNFe>321</NumeroNFe><CodigoVerificacao>ab12cd34"
       "</CodigoVerificacao></ChaveNFe><ChaveRPS><SerieRPS>NF</SerieRPS><NumeroRPS>46</NumeroRPS></ChaveRPS>"
       "</ChaveNFSeRPS><ChaveNFSeRPS><ChaveNFe><NumeroNFe>322</NumeroNFe></ChaveNFe></ChaveNFSeRPS></ChavesNFSeRPS>",
       {}, {}, "30014", "321"},
      {"errors in three forms",
       "<Cabecalho><NumeroLote>1</NumeroLote></Cabecalho><Erros><Erro><Codigo>1428</Codigo><Descricao>Certificado "
       "invalido</Descricao></Erro><Erro>Lote fora do padrao</Erro><Erro><Codigo>1430</Codigo><Descricao>Nao "
       "credenciado</Descricao>" +
           std::string(kChaveRps) + "</Erro><Erro/></Erros>",
       {{"1428", "Certificado invalido", ""}, {"", "Lote fora do padrao", ""}, {"1430", "Nao credenciado", "RPS 84"}},
       {}, "1", ""},
      {"alerts",
       "<Alertas><Alerta><Codigo>203</Codigo><Descricao>Aliquota divergente</Descricao></Alerta><Alerta>Texto"
       "</Alerta><Alerta/></Alertas><Cabecalho/>",
       {}, {{"203", "Aliquota divergente", ""}}, "", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    auto s = Novo();
    Nota(*s);
    s->Responder(Resposta("enviar", Ret("RetornoEnvioLoteRPS", c.Conteudo)));
    s->c.Emitir("5", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s->c.WebService().Emite();
    EXPECT_EQ(Itens(r.Erros()), c.Erros);
    EXPECT_EQ(Itens(r.Alertas()), c.Alertas);
    EXPECT_EQ(r.Protocolo, c.Protocolo);
    EXPECT_EQ(r.NumeroNota, c.NumeroNota);
    // Success follows from the errors alone, so the case with an alert and an empty header still
    // counts as sent.
    EXPECT_EQ(r.Sucesso, c.Erros.empty());
    // Only the first case has keys; the others have no code, RPS number or series to compare.
    if (std::string(c.NumeroNota) == "321") {
      EXPECT_EQ(r.CodigoVerificacao, "ab12cd34");
      EXPECT_EQ(r.NumeroRps, "46");
      EXPECT_EQ(r.SerieRps, "NF");
    }
  }
  // An answer without the lot's answer is no lot sent.
  for (const std::string retorno : {"", "<Outro/>"}) {
    auto s = Novo();
    Nota(*s);
    // The envelope is written by hand so that the return element can be empty or hold a foreign
    // element. Both must end as X201, not as a success without a protocol.
    s->Responder("<ns1:enviarResponse xmlns:ns1=\"x\"><enviarReturn>" + retorno +
                 "</enviarReturn></ns1:enviarResponse>");
    s->c.Emitir("5", meLoteAssincrono, false);
    EXPECT_EQ(CodigosErro(s->c.WebService().Emite()), std::vector<std::string>{"X201"});
  }
}

TEST(ISSDSF, LotQueryAnswer) {
  for (const char* provedor : {"ISSDSF", "Siat"}) {
    SCOPED_TRACE(provedor);
    auto s = Novo({.Provedor = provedor});
    s->Responder(Resposta(
        "consultarLote",
        Ret("RetornoConsultaLote",
            "<Cabecalho><Sucesso>true</Sucesso><NumeroLote>27025</NumeroLote><DataEnvioLote>2010-02-16T10:20:30"
            "</DataEnvioLote></Cabecalho><Alertas/><Erros/><ListaNFSe><ConsultaNFSe><NumeroNFe>20</NumeroNFe>"
            "<CodigoVerificacao>4029c1dd</CodigoVerificacao><SerieRPS>NF</SerieRPS><NumeroRPS>46</NumeroRPS>"
            "<URLNotaFiscal>https://nfse.teste/ver?a=1&amp;b=2</URLNotaFiscal></ConsultaNFSe><ConsultaNFSe>"
            "<NumeroNFe>21</NumeroNFe><CodigoVerificacao>4492993e</CodigoVerificacao><SerieRPS>NF</SerieRPS>"
            "<NumeroRPS>47</NumeroRPS></ConsultaNFSe></ListaNFSe>")));
    ConsultarLote(*s);
    const TNFSeConsultaLoteRpsResponse& r = s->c.WebService().ConsultaLoteRps();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_TRUE(r.Sucesso);
    // The lot number of the answer's header is taken as the protocol here too.
    EXPECT_EQ(r.Protocolo, "27025");
    EXPECT_EQ(r.Data, EncodeDateTime(2010, 2, 16, 10, 20, 30));
    // Each NFS-e of the list becomes one summary, in the order of the answer. ASSERT, because the
    // lines below read elements 0 and 1.
    ASSERT_EQ(r.Resumos().Count(), 2);
    EXPECT_EQ(r.Resumos().Items(0).NumeroNota, "20");
    // The answer holds "&amp;" in the address; the link must be the decoded text, ready to open.
    EXPECT_EQ(r.Resumos().Items(0).Link, "https://nfse.teste/ver?a=1&b=2");
    EXPECT_EQ(r.Resumos().Items(1).CodigoVerificacao, "4492993e");
    // The single fields of the response are overwritten by each entry, so after two of them they
    // show the last, NFS-e 21 of RPS 47. Callers with several NFS-e must read the summaries.
    EXPECT_EQ(r.NumeroNota, "21");
    EXPECT_EQ(r.NumeroRps, "47");
    EXPECT_EQ(r.CodigoVerificacao, "4492993e");
    // The lot query brings only numbers, codes and links, not complete NFS-e, so it adds no
    // invoice to the caller's list.
    EXPECT_EQ(s->c.NotasFiscais().Count(), 0);
  }
  auto s = Novo();
  // A well-formed answer with an empty list is reported as X203, so "nothing found" is not taken
  // for success.
  s->Responder(Resposta("consultarLote", Ret("RetornoConsultaLote", "<Cabecalho/><ListaNFSe/>")));
  ConsultarLote(*s);
  EXPECT_EQ(CodigosErro(s->c.WebService().ConsultaLoteRps()), std::vector<std::string>{"X203"});
}

// An NFS-e of the service's answers.
std::string NotaDSF(const std::string& NumeroNota, const std::string& NumeroRps) {
  // The verification code is derived from the number, so two calls with one number describe the
  // same NFS-e. Later tests search this text for "cv321", "<SituacaoRPS>N<" and "</Nota>"; if the
  // wording here changes, those searches find nothing and their replace or insert throws.
  return "<Nota><NumeroNota>" + NumeroNota + "</NumeroNota><CodigoVerificacao>cv" + NumeroNota +
         "</CodigoVerificacao><InscricaoMunicipalPrestador>0370835</InscricaoMunicipalPrestador>"
         "<RazaoSocialPrestador>Salao</RazaoSocialPrestador><SerieRPS>NF</SerieRPS><NumeroRPS>" +
         NumeroRps + "</NumeroRPS><SituacaoRPS>N</SituacaoRPS><CPFCNPJTomador>52998224725</CPFCNPJTomador>"
                     "<RazaoSocialTomador>Cliente &amp; Cia</RazaoSocialTomador></Nota>";
}

TEST(ISSDSF, QueryAnswersLoadTheNotes) {
  {
    SCOPED_TRACE("query by RPS: the invoice of the RPS number gets its NFS-e");
    auto s = Novo();
    // Saving is switched on, into the scenario's own folder, so that the file written for the
    // NFS-e can be checked at the end of this block.
    s->c.Configuracoes().Arquivos().Salvar = true;
    s->c.Configuracoes().Arquivos().PathNFSe = (s->dir / "nfse").string();
    Nota(*s, "46");
    // The RPS number as the service writes it ("046") finds the invoice of RPS 46.
    s->Responder(Resposta("consultarNFSeRps",
                          Ret("RetornoConsultaNFSeRPS", "<Cabecalho/><NotasConsultadas>" + NotaDSF("321", "046") +
                                                            "</NotasConsultadas>")));
    ConsultarPorRps(*s);
    const auto& r = s->c.WebService().ConsultaNFSeporRps();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    // Still one invoice: the answer was read into the one the caller held, because "046" and "46"
    // are compared as the same RPS number.
    ASSERT_EQ(s->c.NotasFiscais().Count(), 1);
    const TNotaFiscal& nota = *s->c.NotasFiscais().Items(0);
    EXPECT_EQ(nota.NFSe().Numero, "321");
    EXPECT_EQ(nota.NFSe().CodigoVerificacao, "cv321");
    EXPECT_EQ(nota.NFSe().Tomador.RazaoSocial, "Cliente & Cia");
    ASSERT_TRUE(std::filesystem::exists(nota.NomeArq)) << nota.NomeArq;
    // NotaDSF writes a bare <Nota>. The saved file must declare the namespace on it, since the
    // element now stands alone, outside the answer that surrounded it.
    EXPECT_NE(ReadFile(nota.NomeArq).find("<Nota xmlns:ns1=\"http://localhost:8080/WsNFe2/lote\""), std::string::npos);
  }
  {
    SCOPED_TRACE("NFS-e query, ISSDSF and Siat: new invoices");
    for (const char* provedor : {"ISSDSF", "Siat"}) {
      auto s = Novo({.Provedor = provedor});
      s->Responder(Resposta("consultarNota", Ret("RetornoConsultaNotas", "<Cabecalho/><Notas>" + NotaDSF("1", "10") +
                                                                             NotaDSF("2", "11") + "</Notas>")));
      ConsultarNotas(*s);
      EXPECT_EQ(CodigosErro(s->c.WebService().ConsultaNFSe()), std::vector<std::string>{});
      // The list was empty, so each NFS-e of the answer becomes a new invoice, in the order of the
      // answer.
      ASSERT_EQ(s->c.NotasFiscais().Count(), 2);
      EXPECT_EQ(s->c.NotasFiscais().Items(1)->NFSe().Numero, "2");
    }
  }
  struct Vazio {
    const char* Nome;
    const char* Operacao;
    std::string Documento;
    std::function<void(Cenario&)> Executar;
    std::function<const TNFSeWebserviceResponse&(Cenario&)> Resposta;
  };
  auto Rps = [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); };
  auto Nfse = [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); };
  const std::vector<Vazio> vazios = {
      {"query by RPS without answer element", "consultarNFSeRps", Ret("Outro", ""), ConsultarPorRps, Rps},
      {"query by RPS without notes", "consultarNFSeRps", Ret("RetornoConsultaNFSeRPS", "<NotasConsultadas/>"),
       ConsultarPorRps, Rps},
      {"NFS-e query without answer element", "consultarNota", Ret("Outro", ""), ConsultarNotas, Nfse},
  };
  // A missing answer element and an empty list give the same code, so a caller has one result to
  // test for "nothing came back".
  for (const Vazio& v : vazios) {
    SCOPED_TRACE(v.Nome);
    auto s = Novo();
    s->Responder(Resposta(v.Operacao, v.Documento));
    v.Executar(*s);
    EXPECT_EQ(CodigosErro(v.Resposta(*s)), std::vector<std::string>{"X203"});
  }
}

TEST(ISSDSF, CancellationAnswers) {
  struct Caso {
    const char* Nome;
    std::string Documento;
    // The service's own errors come before the component's: a refusal gives 1103 and then X203,
    // because its list of cancelled notes is empty too. X204 is kept for an answer without the
    // cancellation element.
    std::vector<std::string> Codigos;
  };
  const std::vector<Caso> casos = {
      {"confirmed", Ret("RetornoCancelamentoNFSe", "<Cabecalho><Sucesso>true</Sucesso></Cabecalho><NotasCanceladas>" +
                                                       NotaDSF("321", "46") + "</NotasCanceladas>"),
       {}},
      {"no notes", Ret("RetornoCancelamentoNFSe", "<Cabecalho/><NotasCanceladas/>"), {"X203"}},
      {"refused", Ret("RetornoCancelamentoNFSe", "<Cabecalho/><NotasCanceladas/><Erros><Erro><Codigo>1103</Codigo>"
                                                 "<Descricao>Sem permissao</Descricao></Erro></Erros>"),
       {"1103", "X203"}},
      {"no confirmation", Ret("Outro", ""), {"X204"}},
  };
  for (const char* provedor : {"ISSDSF", "Siat"}) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::string(provedor) + " " + c.Nome);
      auto s = Novo({.Provedor = provedor});
      TNFSe& n = Nota(*s, "46");
      // The caller's invoice carries the number of the NFS-e being cancelled. The answer must be
      // read into it, so the list still has one invoice afterwards.
      n.Numero = "321";
      s->Responder(Resposta("cancelar", c.Documento));
      Cancelar(*s);
      const auto& r = s->c.WebService().CancelaNFSe();
      EXPECT_EQ(CodigosErro(r), c.Codigos);
      EXPECT_EQ(r.Sucesso, c.Codigos.empty());
      if (c.Codigos.empty()) {
        ASSERT_EQ(s->c.NotasFiscais().Count(), 1);
        // The invoice had only its number from the test; the code "cv321" can only have come from
        // the answer.
        EXPECT_EQ(s->c.NotasFiscais().Items(0)->NFSe().CodigoVerificacao, "cv321");
      }
    }
  }
  auto s = Novo();
  s->Responder(Resposta("cancelar", Ret("RetornoCancelamentoNFSe", "")));
  // With the query after the cancellation switched off, no other call could supply the notes, and
  // the empty confirmation must still be reported as X203.
  s->c.Configuracoes().Geral().ConsultaAposCancelar = false;
  Cancelar(*s);
  EXPECT_EQ(CodigosErro(s->c.WebService().CancelaNFSe()), std::vector<std::string>{"X203"});
}

// One NFS-e is one invoice however often an answer lists it: the listings of one NFS-e
// (its number with its verification code) go into one invoice, the one sent from its RPS
// when the caller holds it; two NFS-e of one RPS number, or one number with two codes,
// stay two.
TEST(ISSDSF, AnNFSeListedSeveralTimesIsOneInvoice) {
  struct Caso {
    const char* Nome;
    // NotaDSF gives equal numbers equal codes, so repeating a call repeats the NFS-e, while
    // another number makes a different one even for the same RPS.
    std::vector<std::string> Notas;  // the listings of the answer
    bool ComEnviada;                 // the caller holds the invoice of RPS 46
    std::vector<std::string> Esperadas;  // NFS-e number / code of the invoices afterwards
  };
  const std::vector<Caso> casos = {
      {"one NFS-e listed three times", {NotaDSF("321", "46"), NotaDSF("321", "46"), NotaDSF("321", "46")}, false,
       {"321/cv321"}},
      {"listed twice, into the invoice sent", {NotaDSF("321", "46"), NotaDSF("321", "46")}, true, {"321/cv321"}},
      {"two NFS-e of one RPS number", {NotaDSF("321", "46"), NotaDSF("322", "46"), NotaDSF("321", "46")}, true,
       {"321/cv321", "322/cv322"}},
      {"one number, two codes",
       {NotaDSF("321", "46"), [] {
          // The lambda is called on the spot to change a copy: "cv321" has 5 characters and gives
          // way to "zz999". Its return type is deduced as a string by value, so no reference to
          // the local text gets out.
          std::string n = NotaDSF("321", "46");
          return n.replace(n.find("cv321"), 5, "zz999");
        }()},
       false, {"321/cv321", "321/zz999"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    auto s = Novo();
    if (c.ComEnviada) Nota(*s, "46");
    std::string notas;
    for (const std::string& n : c.Notas) notas += n;
    s->Responder(Resposta("consultarNFSeRps", Ret("RetornoConsultaNFSeRPS",
                                                  "<Cabecalho/><NotasConsultadas>" + notas + "</NotasConsultadas>")));
    ConsultarPorRps(*s);
    EXPECT_EQ(CodigosErro(s->c.WebService().ConsultaNFSeporRps()), std::vector<std::string>{});
    std::vector<std::string> lidas;
    for (int i = 0; i < s->c.NotasFiscais().Count(); ++i) {
      const TNFSe& n = s->c.NotasFiscais().Items(i)->NFSe();
      // Number and code joined are the identity the rule speaks of, so the list shows at once
      // whether listings were merged too much or too little.
      lidas.push_back(n.Numero + "/" + n.CodigoVerificacao);
    }
    // The order counts as well. For 321, 322, 321 the third listing goes back into the first
    // invoice, so the result is 321 then 322, not three entries.
    EXPECT_EQ(lidas, c.Esperadas);
    if (c.ComEnviada) {
      // The caller's invoice must still be the first in the list and keep its RPS: the NFS-e is
      // read into it, not put in its place.
      EXPECT_EQ(s->c.NotasFiscais().Items(0)->NFSe().IdentificacaoRps.Numero, "46");
    }
  }
}

// A later listing of one NFS-e that carries its cancellation ("SituacaoRPS" C) is not
// dropped: the one invoice reads as cancelled, whichever listing said it, and its stored
// XML is the listing that says it, whether the NFS-e went into the caller's invoice of its
// RPS or into one of its own; nothing is alerted.
TEST(ISSDSF, ACancellationInAnyListingOfAnNFSeIsKept) {
  const std::string normal = NotaDSF("321", "46");
  std::string cancelada = normal;
  // "<SituacaoRPS>" has 13 characters, so with "N<" the replaced piece is 15 long. Only the status
  // letter changes; number and code stay equal and the two listings remain one NFS-e.
  cancelada.replace(cancelada.find("<SituacaoRPS>N<"), 15, "<SituacaoRPS>C<");
  const std::vector<std::pair<const char*, std::vector<std::string>>> casos = {
      {"the later listing cancels it", {normal, cancelada}},
      {"the first listing cancels it", {cancelada, normal}},
      {"the last of three cancels it", {normal, normal, cancelada}},
  };
  for (const auto& [nome, listagens] : casos) {
    // Both ways in are tried, because an NFS-e can start as a new invoice or go into one the
    // caller already holds, and the cancellation must survive in either.
    for (bool comEnviada : {false, true}) {
      SCOPED_TRACE(std::string(nome) + (comEnviada ? ", into the caller's invoice" : ""));
      auto s = Novo();
      if (comEnviada) Nota(*s, "46");
      std::string notas;
      for (const std::string& n : listagens) notas += n;
      s->Responder(Resposta("consultarNFSeRps", Ret("RetornoConsultaNFSeRPS",
                                                    "<Cabecalho/><NotasConsultadas>" + notas + "</NotasConsultadas>")));
      ConsultarPorRps(*s);
      const auto& r = s->c.WebService().ConsultaNFSeporRps();
      EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
      EXPECT_EQ(Itens(r.Alertas()), std::vector<Item>{});
      ASSERT_EQ(s->c.NotasFiscais().Count(), 1);
      const TNotaFiscal& nota = *s->c.NotasFiscais().Items(0);
      EXPECT_EQ(nota.NFSe().StatusRps, srCancelado);
      // Taking over the cancellation must not cost the rest of the invoice, so the taker read from
      // the listings is checked too.
      EXPECT_EQ(nota.NFSe().Tomador.RazaoSocial, "Cliente & Cia");
      EXPECT_NE(nota.GetXmlNfse().find("<SituacaoRPS>C</SituacaoRPS>"), std::string::npos) << nota.GetXmlNfse();
    }
  }
}

// An amount the answer states in a text that is no number (a stray byte 0xA0 of the
// service's Windows-1252 inside it, read as the character it is) keeps its NFS-e, as the
// answer states it, with an alert naming the element and the NFS-e; the amount reads as 0.
TEST(ISSDSF, AnAmountThatIsNoNumberKeepsTheNFSeWithAnAlert) {
  auto s = Novo();
  // The literal is split because a hexadecimal escape takes in every hex digit that follows: in
  // one piece the "0" after \xA0 would be read as part of the escape. C2 A0 is the character
  // U+00A0 in UTF-8.
  const std::string valor = "15\xC2\xA0" "0.00";
  std::string nota = NotaDSF("321", "46");
  // The item goes in just before the closing tag. Its unit price is readable and only its total is
  // not, so the checks below can tell the one from the other.
  nota.insert(nota.find("</Nota>"),
              "<Itens><Item><DiscriminacaoServico>Corte</DiscriminacaoServico><Quantidade>1</Quantidade>"
              "<ValorUnitario>150.00</ValorUnitario><ValorTotal>" + valor + "</ValorTotal><Tributavel>S</Tributavel>"
              "</Item></Itens>");
  s->Responder(Resposta("consultarNFSeRps", Ret("RetornoConsultaNFSeRPS",
                                                "<Cabecalho/><NotasConsultadas>" + nota + "</NotasConsultadas>")));
  ConsultarPorRps(*s);
  const auto& r = s->c.WebService().ConsultaNFSeporRps();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  // The alert has no code. Its text names the element, the NFS-e and the raw value, so the reader
  // learns that the 0 in the invoice is not an amount stated by the service.
  EXPECT_EQ(Itens(r.Alertas()),
            (std::vector<Item>{{"", "Valor ilegível em Item/ValorTotal da NFS-e 321: \"" + valor + "\" (lido como 0)", ""}}));
  ASSERT_EQ(s->c.NotasFiscais().Count(), 1);
  const TNotaFiscal& n = *s->c.NotasFiscais().Items(0);
  EXPECT_EQ(n.NFSe().Numero, "321");
  ASSERT_EQ(n.NFSe().Servico.ItemServico.Count(), 1);
  EXPECT_EQ(n.NFSe().Servico.ItemServico.Items(0)->ValorTotal, 0);
  // Only the unreadable amount falls to 0; its neighbour in the same item keeps the 150 of the
  // answer.
  EXPECT_DOUBLE_EQ(n.NFSe().Servico.ItemServico.Items(0)->ValorUnitario, 150);
  // The stored XML keeps the text as the service wrote it, so the original amount can still be
  // looked up there.
  EXPECT_NE(n.GetXmlNfse().find("<ValorTotal>" + valor + "</ValorTotal>"), std::string::npos) << n.GetXmlNfse();
}

// The service's own answers that list one NFS-e several times: a Campo Grande
// cancellation answer (the NFS-e cancelled, five times), and a Sorocaba query asking for
// one NFS-e by its number and by its RPS (the NFS-e of that query's answer to the period
// query, twice). Each gives one invoice.
TEST(ISSDSF, RealAnswersListingOneNFSeSeveralTimes) {
  QV_REQUIRE_SHARED("samples/dsf_issdsf/manual_examples/Campo_Grande/Cancelar/retorno_cancelamento-20100302.xml");
  const auto pasta = SharedDir() / "samples/dsf_issdsf/manual_examples";
  // Cuts off the XML declaration, which may stand only at the start of a document and not inside
  // the answer that wraps this one. The text must have a "?>": without it find() returns npos,
  // npos + 2 wraps round to 1, and the first character would be lost.
  auto SemDeclaracao = [](const std::string& doc) { return doc.substr(doc.find("?>") + 2); };
  {
    SCOPED_TRACE("Campo Grande cancellation");
    auto s = Novo();
    const std::string cancelamento = ReadFile(pasta / "Campo_Grande/Cancelar/retorno_cancelamento-20100302.xml");
    s->Responder(Resposta("cancelar", SemDeclaracao(cancelamento)));
    Cancelar(*s);
    EXPECT_EQ(CodigosErro(s->c.WebService().CancelaNFSe()), std::vector<std::string>{});
    // Five listings of the cancelled NFS-e must end as one invoice, by the same rule as for the
    // made-up answers above.
    ASSERT_EQ(s->c.NotasFiscais().Count(), 1);
    EXPECT_EQ(s->c.NotasFiscais().Items(0)->NFSe().Numero, "5");
    EXPECT_EQ(s->c.NotasFiscais().Items(0)->NFSe().CodigoVerificacao, "ee4a34a2221b4ff9a3bef68eaaea892f390f02c5");
  }
  {
    SCOPED_TRACE("Sorocaba query by RPS");
    // The request: NFS-e 3 by its number and by its RPS (1).
    const std::string pedido = ReadFile(pasta / "Sorocaba/ConsultaNFSeRPS/consultanfserps-20110303.xml");
    // These two checks guard the premise: the sample request asks for one NFS-e twice, by its
    // number and by its RPS, which is why the answer built below lists it twice.
    ASSERT_NE(pedido.find("<NumeroNota>3</NumeroNota>"), std::string::npos);
    ASSERT_NE(pedido.find("<NumeroRPS>1</NumeroRPS>"), std::string::npos);
    const std::string periodo =
        ReadFile(pasta / "Sorocaba/ConsultaNotas/retorno_consultanotas-inicial1-01-01-2010ate30-12-2011-20110303.xml");
    const size_t inicio = periodo.find("<Nota>");
    // Takes the first Nota of the period answer with both its tags. The 7 is the length of
    // "</Nota>", and the search for it starts at "inicio" so that the end belongs to the same
    // element.
    const std::string nota = periodo.substr(inicio, periodo.find("</Nota>", inicio) + 7 - inicio);
    ASSERT_NE(nota.find("<NumeroNota>3</NumeroNota>"), std::string::npos);
    for (bool comEnviada : {false, true}) {
      SCOPED_TRACE(comEnviada ? "the caller holds RPS 1" : "an empty list");
      auto s = Novo();
      // The invoice gets RPS 1, the number the sample request asks for, so that the NFS-e of the
      // answer can find it.
      if (comEnviada) Nota(*s, "1");
      // The same listing twice, inside a query by RPS answer: a header and the list that this
      // operation reads.
      const std::string resposta = "<Cabecalho><CodCidade>7145</CodCidade><Sucesso>true</Sucesso></Cabecalho>"
                                   "<NotasConsultadas>" + nota + nota + "</NotasConsultadas>";
      s->Responder(Resposta("consultarNFSeRps", Ret("RetornoConsultaNFSeRPS", resposta)));
      ConsultarPorRps(*s);
      EXPECT_EQ(CodigosErro(s->c.WebService().ConsultaNFSeporRps()), std::vector<std::string>{});
      ASSERT_EQ(s->c.NotasFiscais().Count(), 1);
      EXPECT_EQ(s->c.NotasFiscais().Items(0)->NFSe().Numero, "3");
      EXPECT_EQ(s->c.NotasFiscais().Items(0)->NFSe().CodigoVerificacao, "c3afc848");
    }
  }
}

TEST(ISSDSF, SequenceQueryAnswer) {
  auto s = Novo();
  s->Responder(Resposta("consultarSequencialRps",
                        Ret("RetornoConsultaSeqRps",
                            "<Cabecalho><CodCid>1219</CodCid><CPFCNPJRemetente>02646676000182</CPFCNPJRemetente>"
                            "<IMPrestador>0370835</IMPrestador><NroUltimoRps>46</NroUltimoRps><Versao>1</Versao>"
                            "</Cabecalho>")));
  s->c.ConsultarSeqRps();
  const TNFSeConsultarSeqRpsResponse& r = s->c.WebService().ConsultarSeqRps();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  // The codes stay text, so the leading zeros of the CNPJ and of the registration survive. Only
  // the last RPS number is turned into an integer.
  EXPECT_EQ(r.CodCid, "1219");
  EXPECT_EQ(r.CPFCNPJRemetente, "02646676000182");
  EXPECT_EQ(r.IMPrestador, "0370835");
  EXPECT_EQ(r.NroUltimoRps, 46);
}

// An answer that is not well-formed (a bare '&' in the answer element) is mended by the
// text steps and read, by both families.
TEST(ISSDSF, AnswerThatIsNotWellFormed) {
  for (const char* provedor : {"ISSDSF", "Siat"}) {
    SCOPED_TRACE(provedor);
    auto s = Novo({.Provedor = provedor});
    Nota(*s);
    // The envelope is put together by hand so that the bare "&" of the description reaches the
    // component as it stands, inside the return element.
    s->Responder("<ns1:enviarResponse xmlns:ns1=\"x\"><enviarReturn>" +
                 Ret("RetornoEnvioLoteRPS", "<Cabecalho><NumeroLote>9</NumeroLote></Cabecalho><Alertas><Alerta>"
                                            "<Codigo>1</Codigo><Descricao>A & B</Descricao></Alerta></Alertas>") +
                 "</enviarReturn></ns1:enviarResponse>");
    s->c.Emitir("5", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s->c.WebService().Emite();
    EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
    EXPECT_EQ(r.Protocolo, "9");
    // The mended "&" must read as the single character the service meant: not lost, not doubled
    // and not left as an entity.
    EXPECT_EQ(Itens(r.Alertas()), (std::vector<Item>{{"1", "A & B", ""}}));
  }
}

// The service's own answers as it sends them: read as received.
TEST(ISSDSF, RealDsfAnswers) {
  QV_REQUIRE_SHARED("samples/dsf_issdsf/manual_examples/Uberlandia/Enviar/RetonroEnvioAssinado01-Sincrono.xml");
  const auto pasta = SharedDir() / "samples/dsf_issdsf/manual_examples";
  auto s = Novo();
  Nota(*s);
  const std::string doc = ReadFile(pasta / "Uberlandia/Enviar/RetonroEnvioAssinado01-Sincrono.xml");
  // The sample is the answer to a synchronous send, so both the operation answered and the mode
  // used below are the synchronous ones. Its XML declaration is removed before it is wrapped.
  s->Responder(Resposta("enviarSincrono", doc.substr(doc.find("?>") + 2)));
  s->c.Emitir("5", meLoteSincrono, false);
  const auto& r = s->c.WebService().Emite();
  // The lot number is taken over even though the answer also lists errors, so the caller can still
  // refer to the lot.
  EXPECT_EQ(r.Protocolo, "29955");
  EXPECT_EQ(CodigosErro(r), (std::vector<std::string>{"1428", "1430"}));
  // The error names its RPS by a key, and this becomes "RPS 84" in the correction field, as in the
  // made-up answer of SendAnswers.
  EXPECT_EQ(Itens(r.Erros())[0].Correcao, "RPS 84");
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
