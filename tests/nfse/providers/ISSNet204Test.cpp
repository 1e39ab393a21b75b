// The ISSNet family, layout 2.04, over the recording transport: the eleven "nfse:"
// operations with header and message as XML, the settings, the Pedido-wrapped queries,
// the cancellation's municipality, the link query (checks, filters, answers), the
// writer's switches, the requests against the 2.04 schema and the signatures as sent.
#include <gtest/gtest.h>

#include <stdexcept>

#include "FamiliasTesteSupport.hpp"
#include "ISSNet.Provider.hpp"
#include "TestSupport.hpp"
#include "TestXmllint.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Two namespaces that must not be swapped: kNS is the default namespace of the ABRASF messages and
// of the header, while kServico is bound to the nfse prefix, wraps the operation's answer and
// starts the SOAPAction.
const std::string kNS = "http://www.abrasf.org.br/nfse.xsd";
const std::string kServico = "http://nfse.abrasf.org.br";
// Spliced verbatim into the expected messages, so it has to match the writer's output byte for
// byte, with no spaces or line breaks. The CNPJ and registration are those of the scenario's
// issuer, and they come back inside the cancellation's Id.
const std::string kEmitente =
    "<Prestador><CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj><InscricaoMunicipal>12345</InscricaoMunicipal></Prestador>";

// Production is the default because the expected cancellation municipality and the URL depend on
// the environment; the tests that compare both environments pass the flag themselves.
OpcoesCenario ISSNet204(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "ISSNet";
  o.Versao = "2.04";
  o.Producao = Producao;
  return o;
}

// The cast to a reference throws std::bad_cast when the factory builds another class, so a wrong
// registration fails the test at once. The provider belongs to the scenario, so the reference must
// not outlive it.
TVexaNFSeProviderISSNet204& Provedor(Cenario& s) {
  return dynamic_cast<TVexaNFSeProviderISSNet204&>(*s.c.Provider());
}

// Operacao is the name on the wire and Resposta the root of the ABRASF answer. One can't be
// derived from the other: ConsultarNfsePorFaixa is answered by ConsultarNfseFaixaResposta, without
// the "Por".
struct Linha204 {
  TMetodo Metodo;
  std::string Operacao, Resposta;
};

// The table is static, so the reference returned stays valid after the call.
const Linha204& Linha(TMetodo m) {
  static const std::vector<Linha204> t = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta"},
      {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono", "EnviarLoteRpsSincronoResposta"},
      {tmGerar, "GerarNfse", "GerarNfseResposta"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorFaixa, "ConsultarNfsePorFaixa", "ConsultarNfseFaixaResposta"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta"},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta"},
      {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta"},
      {tmConsultarLinkNFSe, "ConsultarUrlNfse", "ConsultarUrlNfseResposta"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta"},
      {tmSubstituirNFSe, "SubstituirNfse", "SubstituirNfseResposta"},
  };
  for (const Linha204& l : t)
    if (l.Metodo == m) return l;
  // An operation added to Operacoes204 without a row here stops the test with this exception
  // instead of being checked against the wrong names.
  throw std::logic_error("operação fora da tabela");
}

// The service's answer: the ABRASF answer escaped in "<Operation>Result".
std::string Resposta(const std::string& Operacao, const std::string& Abrasf) {
  // The ABRASF answer travels as text, not as child elements, so the provider has to unescape it
  // before parsing. An entity already in Abrasf is escaped a second time: "&amp;" goes out as
  // "&amp;amp;" and comes back as "&amp;" for the inner parse.
  return "<" + Operacao + "Response xmlns=\"" + kServico + "\"><" + Operacao + "Result>" + EscaparTextoXml(Abrasf) +
         "</" + Operacao + "Result></" + Operacao + "Response>";
}

// The default code E160 doubles as a marker: the client's own refusals in these tests have codes
// starting with X, so E160 in a response shows that the request went out and its answer was read.
// The texts are inserted unescaped, so callers give them ready for XML.
std::string Erro(const std::string& Raiz, const std::string& Codigo = "E160", const std::string& Mensagem = "Recusado") {
  return "<" + Raiz + " xmlns=\"" + kNS + "\"><ListaMensagemRetorno><MensagemRetorno><Codigo>" + Codigo +
         "</Codigo><Mensagem>" + Mensagem + "</Mensagem><Correcao>Corrija</Correcao></MensagemRetorno>"
         "</ListaMensagemRetorno></" + Raiz + ">";
}

// A query that passes the checks as it stands. The page has to be set, because page 0 is refused
// with X132.
TInfConsultaLinkNFSe LinkPorNumero(const std::string& Numero = "7") {
  TInfConsultaLinkNFSe inf;
  inf.NumeroNFSe = Numero;
  inf.Pagina = 1;
  return inf;
}

// The link query as the eleventh operation.
OperacaoComponente OperacaoLink() {
  // The values follow the order of OperacaoComponente's members: label, method, root element of
  // the message sent, the call, and the accessor of its response. The accessor has to name the
  // response object that the call fills.
  return {"consulta link", tmConsultarLinkNFSe, "ConsultarUrlNfseEnvio",
          [](Cenario& s) { s.c.ConsultarLinkNFSe(LinkPorNumero()); },
          [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLinkNFSe(); }};
}

// The link query is added to a copy of the common ABRASF v2 list. An entry here needs a matching
// row in Linha.
std::vector<OperacaoComponente> Operacoes204() {
  std::vector<OperacaoComponente> r = OperacoesABRASFv2();
  r.push_back(OperacaoLink());
  return r;
}

// The XML of an element of the request's operation element, as the service reads it.
std::string XmlNoCorpo(const std::string& Envelope, const std::string& Elemento) {
  // Walks Body, then its first child (the operation), then the element asked for, and returns that
  // element's first child as a document of its own. Names are matched whatever their prefix, and a
  // missing step carries a null down the chain instead of being dereferenced.
  TVexaXmlDocument d;
  d.LoadFromXml(Envelope);
  const TVexaXmlNode* body = d.Root()->Childrens().FindAnyNs("Body");
  const TVexaXmlNode* op = body ? body->Childrens().Item(0) : nullptr;
  const TVexaXmlNode* e = op ? op->Childrens().FindAnyNs(Elemento) : nullptr;
  const TVexaXmlNode* filho = e ? e->Childrens().Item(0) : nullptr;
  // The marker names the element that was not found, so a failed comparison says what was missing;
  // it can't be taken for a message, which starts with "<".
  return filho ? filho->XmlComoDocumento() : std::string("(sem ") + Elemento + ")";
}

// The municipality given here is not the one the tests look for: they expect kMunicipioTeste in
// production and 5002704 in homologation, so the provider has to put its own value in the message.
void Cancelar(Cenario& s, const std::string& Numero = "7") {
  TInfCancelamento inf;
  inf.NumeroNFSe = Numero;
  inf.CodCancelamento = "1";
  inf.CodMunicipio = 1234567;
  s.c.CancelarNFSe(inf);
}

}  // namespace

TEST(ISSNet204, FactoryAndSettings) {
  EXPECT_TRUE(TVexaNFSeXProviderManager::Registrado(proISSNet, ve204));
  Cenario s(ISSNet204());
  TVexaNFSeProviderISSNet204& p = Provedor(s);
  const TConfigGeral& g = p.ConfigGeral();
  EXPECT_EQ(g.QuebradeLinha, "\\s\\n");
  // The line break is the four characters backslash, s, backslash, n, not a real newline. The size
  // check catches an escape level lost in the provider's source; WriterSwitches shows the effect,
  // "Corte|escova" written as "Corte\s\nescova".
  EXPECT_EQ(g.QuebradeLinha.size(), 4u);
  EXPECT_TRUE(g.ConsultaPorFaixaPreencherNumNfseFinal);
  EXPECT_TRUE(g.ServicosDisponibilizados().ConsultarLinkNfse);
  EXPECT_EQ(g.ModoEnvio, meLoteSincrono);
  // Two versions that are easily confused: 2.04 is the text of versaoDados, and 1.00 is the versao
  // attribute of the header, as the header checked below shows.
  EXPECT_EQ(p.ConfigWebServices().VersaoDados, "2.04");
  EXPECT_EQ(p.ConfigWebServices().VersaoAtrib, "1.00");
  EXPECT_EQ(p.ConfigMsgDados().DadosCabecalho,
            "<cabecalho versao=\"1.00\" xmlns=\"" + kNS + "\"><versaoDados>2.04</versaoDados></cabecalho>");
  EXPECT_TRUE(p.ConfigMsgDados().GerarPrestadorLoteRps);
  // These flags decide which messages get a signature. The lot query is among the unsigned ones,
  // which is why its golden message has no Signature element and no envelope namespaces.
  const TConfigAssinar& a = p.ConfigAssinar();
  EXPECT_TRUE(a.Rps && a.LoteRps && a.ConsultarNFSeRps && a.ConsultarNFSePorFaixa && a.ConsultarNFSeServicoPrestado &&
              a.ConsultarNFSeServicoTomado && a.ConsultarLinkNFSe && a.CancelarNFSe && a.RpsGerarNFSe &&
              a.SubstituirNFSe);
  EXPECT_FALSE(a.ConsultarLote || a.LoteGerarNFSe);
  EXPECT_FALSE(a.IncluirURI);
  // The signer receives these two names, seen as "ConsultarUrlNfseEnvio|Pedido" in the golden
  // test. With both empty the query is refused with X801.
  EXPECT_EQ(p.ConfigMsgDados().ConsultarLinkNFSe().DocElemento, "ConsultarUrlNfseEnvio");
  EXPECT_EQ(p.ConfigMsgDados().ConsultarLinkNFSe().InfElemento, "Pedido");

  // no3 is left out on purpose: this provider has no text of its own for it, and it is compared
  // with the base's further down.
  const std::vector<std::pair<TnfseNaturezaOperacao, std::string>> naturezas = {
      {no1, "1 - Exigível"},
      {no2, "2 - Não Incidência"},
      {no4, "4 - Exportação"},
      {no5, "5 - Imunidade"},
      {no6, "6 - Exigibilidade Suspensa por Decisão Judicial"},
      {no7, "7 - Exigibilidade Suspensa por Processo Administrativo"}};
  for (const auto& [n, texto] : naturezas) EXPECT_EQ(p.NaturezaOperacaoDescricao(n), texto);
  // Any other code is the base's.
  Cenario v1([] {
    // The same family at version 1.00 supplies the expected text for no3, so the wording of the
    // base isn't repeated here. The lambda is called on the spot to build the options.
    OpcoesCenario o;
    o.Provedor = "ISSNet";
    o.Versao = "1.00";
    return o;
  }());
  EXPECT_EQ(p.NaturezaOperacaoDescricao(no3), v1.c.Provider()->NaturezaOperacaoDescricao(no3));
}

// Every operation: "nfse:<Operation>" with the header and the message as XML, the action
// under the service namespace, nfse declared on the envelope, the answer read.
TEST(ISSNet204, EveryOperationInBothEnvironments) {
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : Operacoes204()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      const Linha204& l = Linha(op.Metodo);
      // A new scenario for each pair of operation and environment, so that the request count below
      // is exactly one and no response state carries over.
      Cenario s(ISSNet204(producao));
      // An error answer suits the eleven operations alike: it has the same inner shape under a
      // different root, so the reading can be checked without a full success document for each
      // one.
      s.Responder(Resposta(l.Operacao, Erro(l.Resposta)));
      op.Executar(s);

      // Asserted, not just expected, because the next line takes the last request and needs one to
      // exist.
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      TNFSeWebserviceResponse& r = op.Resposta(s);
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), kServico + "/" + l.Operacao);
      EXPECT_EQ(InicioEnvelope(req.Body), "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\""
                                          " xmlns:nfse=\"" + kServico + "\">");
      const std::string cabecalho = Provedor(s).ConfigMsgDados().DadosCabecalho;
      // Header and message are nested as plain XML, neither escaped nor in CDATA. Comparing with
      // ArquivoEnvio also shows that the text kept in the response is exactly what was sent.
      EXPECT_EQ(CorpoSoap(req.Body), "<nfse:" + l.Operacao + "><nfseCabecMsg>" + cabecalho +
                                         "</nfseCabecMsg><nfseDadosMsg>" + r.ArquivoEnvio +
                                         "</nfseDadosMsg></nfse:" + l.Operacao + ">");
      // rfind with position 0 tests for a prefix. The text stops after the default namespace
      // because signed messages go on with the envelope's namespace declarations there.
      EXPECT_EQ(r.ArquivoEnvio.rfind(std::string("<") + op.Envio + " xmlns=\"" + kNS + "\"", 0), 0u) << r.ArquivoEnvio;

      // At least one, not exactly one: an operation may add an error of its own after the
      // service's, as the synchronous lot does with X202 when the answer has no list of NFS-e.
      ASSERT_GE(r.Erros().Count(), 1);
      EXPECT_EQ(r.Erros().Items(0).Codigo, "E160");
      EXPECT_EQ(r.Erros().Items(0).Descricao, "Recusado");
      EXPECT_FALSE(r.Sucesso);
    }
  }
}

TEST(ISSNet204, TheLotNamesItsIssuerInAPrestadorGroup) {
  Cenario s(ISSNet204());
  s.NovaNota("10");
  s.Responder(Resposta("RecepcionarLoteRps", Erro("EnviarLoteRpsResposta")));
  // The lot number "15" shows up twice in the message, as NumeroLote and inside the Id "Lote_15".
  s.c.Emitir("15", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), "http://nfse.abrasf.org.br/RecepcionarLoteRps");
  EXPECT_NE(CorpoSoap(s.Ultima().Body).find("<nfse:RecepcionarLoteRps><nfseCabecMsg><cabecalho versao=\"1.00\""),
            std::string::npos);
  // The issuer sits between NumeroLote and QuantidadeRps as a whole Prestador group, which goes
  // with the GerarPrestadorLoteRps setting. The lot's versao is 2.04 although the header's is
  // 1.00.
  EXPECT_NE(r.ArquivoEnvio.find("<LoteRps Id=\"Lote_15\" versao=\"2.04\"><NumeroLote>15</NumeroLote>" + kEmitente +
                                "<QuantidadeRps>1</QuantidadeRps>"),
            std::string::npos)
      << r.ArquivoEnvio;
  // The order matters: the RPS is signed before the lot, since the lot's signature covers the
  // signed RPS and a signature put inside afterwards would break its digest.
  EXPECT_EQ(s.Assinados, (std::vector<std::string>{"Rps|InfDeclaracaoPrestacaoServico", "EnviarLoteRpsEnvio|LoteRps"}));
}

// The messages built here, whole (the marking signer puts "<Signature/>" where the
// signature goes).
TEST(ISSNet204, GoldenQueryAndCancellationMessages) {
  const std::string ns = " xmlns=\"" + kNS + "\"";
  // A signed message declares the envelope's namespaces itself.
  const std::string nsEnvelope = ns + " xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:nfse=\"" +
                                 kServico + "\"";
  // assinado is the expected record of the signer, "document element|signed element". An empty
  // string means that the message goes unsigned; the second part is empty where no inner element
  // is named.
  struct Caso {
    const char* nome;
    std::function<void(Cenario&)> executar;
    std::function<TNFSeWebserviceResponse&(Cenario&)> resposta;
    std::string esperado;
    std::string assinado;
  };
  // The range, provided-service and taken-service queries share one response object, so they share
  // this accessor.
  auto consulta = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); };
  // Some inputs carry markup to show that it is escaped once: "P<1>" becomes "P&lt;1&gt;" and
  // "7&8" becomes "7&amp;8". The range 3 to 3 still writes its final number. The cancellation's Id
  // is "Canc_" followed by CNPJ 11222333000181, registration 12345 and NFS-e number 7, which gives
  // "Canc_11222333000181123457".
  const std::vector<Caso> casos = {
      {"lote", [](Cenario& s) { s.c.ConsultarLoteRps("P<1>"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); },
       "<ConsultarLoteRpsEnvio" + ns + ">" + kEmitente + "<Protocolo>P&lt;1&gt;</Protocolo></ConsultarLoteRpsEnvio>",
       ""},
      {"rps", [](Cenario& s) { s.c.ConsultarNFSePorRps("10", "A&B", "1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); },
       "<ConsultarNfseRpsEnvio" + nsEnvelope + "><Pedido><IdentificacaoRps><Numero>10</Numero><Serie>A&amp;B</Serie>"
       "<Tipo>1</Tipo></IdentificacaoRps>" + kEmitente + "</Pedido><Signature/></ConsultarNfseRpsEnvio>",
       "ConsultarNfseRpsEnvio|"},
      {"faixa", [](Cenario& s) { s.c.ConsultarNFSePorFaixa("3", "3"); }, consulta,
       "<ConsultarNfseFaixaEnvio" + nsEnvelope + "><Pedido>" + kEmitente +
           "<Faixa><NumeroNfseInicial>3</NumeroNfseInicial><NumeroNfseFinal>3</NumeroNfseFinal></Faixa>"
           "<Pagina>1</Pagina></Pedido><Signature/></ConsultarNfseFaixaEnvio>",
       "ConsultarNfseFaixaEnvio|"},
      {"prestado", [](Cenario& s) { s.c.ConsultarNFSeServicoPrestadoPorNumero("7"); }, consulta,
       "<ConsultarNfseServicoPrestadoEnvio" + nsEnvelope + "><Pedido>" + kEmitente +
           "<NumeroNfse>7</NumeroNfse><Pagina>1</Pagina></Pedido><Signature/></ConsultarNfseServicoPrestadoEnvio>",
       "ConsultarNfseServicoPrestadoEnvio|"},
      {"tomado", [](Cenario& s) { s.c.ConsultarNFSeServicoTomadoPorNumero("7"); }, consulta,
       "<ConsultarNfseServicoTomadoEnvio" + nsEnvelope + "><Pedido>" +
           StringReplace(kEmitente, "Prestador>", "Consulente>", rfReplaceAll) +
           "<NumeroNfse>7</NumeroNfse><Pagina>1</Pagina></Pedido><Signature/></ConsultarNfseServicoTomadoEnvio>",
       "ConsultarNfseServicoTomadoEnvio|"},
      {"link", [](Cenario& s) { s.c.ConsultarLinkNFSe(LinkPorNumero("7&8")); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLinkNFSe(); },
       "<ConsultarUrlNfseEnvio" + nsEnvelope + "><Pedido>" + kEmitente +
           "<NumeroNfse>7&amp;8</NumeroNfse><Pagina>1</Pagina></Pedido><Signature/></ConsultarUrlNfseEnvio>",
       "ConsultarUrlNfseEnvio|Pedido"},
      {"cancelamento", [](Cenario& s) { Cancelar(s); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); },
       "<CancelarNfseEnvio" + nsEnvelope + "><Pedido><InfPedidoCancelamento Id=\"Canc_11222333000181123457\"" + ns +
           "><IdentificacaoNfse><Numero>7</Numero><CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj>"
           "<InscricaoMunicipal>12345</InscricaoMunicipal><CodigoMunicipio>" + std::to_string(kMunicipioTeste) +
           "</CodigoMunicipio></IdentificacaoNfse><CodigoCancelamento>1</CodigoCancelamento>"
           "</InfPedidoCancelamento></Pedido><Signature/></CancelarNfseEnvio>",
       "Pedido|InfPedidoCancelamento"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(ISSNet204());
    // The names X and Y match no operation: the answer just lets the call finish, and the checks
    // below look at the message sent, not at what was read.
    s.Responder(Resposta("X", Erro("Y")));
    k.executar(s);
    EXPECT_EQ(k.resposta(s).ArquivoEnvio, k.esperado);
    // The whole list is compared, so a second signature or one on an unsigned message fails too.
    EXPECT_EQ(s.Assinados, k.assinado.empty() ? std::vector<std::string>{} : std::vector<std::string>{k.assinado});
  }
}

// In the homologation environment the service expects its own test municipality.
TEST(ISSNet204, CancellationMunicipalityFollowsTheEnvironment) {
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao);
    Cenario s(ISSNet204(producao));
    s.Responder(Resposta("CancelarNfse", Erro("CancelarNfseResposta")));
    Cancelar(s);
    // The path starts below the root element. In homologation the municipality is replaced
    // whatever the scenario is configured with, so 5002704 is written out here.
    EXPECT_EQ(TextoEm(s.c.WebService().CancelaNFSe().ArquivoEnvio,
                      {"Pedido", "InfPedidoCancelamento", "IdentificacaoNfse", "CodigoMunicipio"}),
              producao ? std::to_string(kMunicipioTeste) : "5002704");
  }
}

// Each case spoils one thing in a query that would otherwise pass. Expecting E160 means that the
// query was accepted and sent, and an X code that it was refused before sending.
TEST(ISSNet204, LinkQueryChecks) {
  struct Caso {
    const char* nome;
    std::function<void(TEmitenteConfNFSe&, TInfConsultaLinkNFSe&)> mudar;
    std::vector<std::string> erros;
  };
  const std::vector<Caso> casos = {
      {"sem CNPJ (primeiro, mesmo sem nada mais)",
       [](TEmitenteConfNFSe& e, TInfConsultaLinkNFSe& i) {
         // With the CNPJ, the registration and the whole query emptied, several checks could fail;
         // getting X130 alone shows that the CNPJ is looked at first and that the checks stop at
         // the first failure.
         e.CNPJ.clear();
         e.InscMun.clear();
         i = {};
       },
       {"X130"}},
      {"sem inscrição", [](TEmitenteConfNFSe& e, TInfConsultaLinkNFSe&) { e.InscMun.clear(); }, {"X129"}},
      {"sem filtro", [](TEmitenteConfNFSe&, TInfConsultaLinkNFSe& i) { i.NumeroNFSe.clear(); }, {"X108"}},
      {"rps sem série",
       [](TEmitenteConfNFSe&, TInfConsultaLinkNFSe& i) {
         // The NFS-e number has to go first, because it takes precedence over the RPS as a filter.
         // With number 10 and type "1" set, the series is the one thing missing.
         i.NumeroNFSe.clear();
         i.NumeroRps = 10;
         i.TipoRps = "1";
       },
       {"X103"}},
      {"rps sem tipo",
       [](TEmitenteConfNFSe&, TInfConsultaLinkNFSe& i) {
         // The same as the previous case with the series filled in, which moves the refusal on to
         // the type, X104.
         i.NumeroNFSe.clear();
         i.NumeroRps = 10;
         i.SerieRps = "A";
       },
       {"X104"}},
      {"só a data de emissão basta",
       [](TEmitenteConfNFSe&, TInfConsultaLinkNFSe& i) {
         // With neither an NFS-e nor an RPS number, the issue date is filter enough, so the query
         // is sent and E160 comes back.
         i.NumeroNFSe.clear();
         i.DtEmissao = EncodeDate(2024, 3, 15);
       },
       {"E160"}},
      {"página 0", [](TEmitenteConfNFSe&, TInfConsultaLinkNFSe& i) { i.Pagina = 0; }, {"X132"}},
      {"completa", [](TEmitenteConfNFSe&, TInfConsultaLinkNFSe&) {}, {"E160"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(ISSNet204());
    s.Responder(Resposta("ConsultarUrlNfse", Erro("ConsultarUrlNfseResposta")));
    TInfConsultaLinkNFSe inf = LinkPorNumero();
    // The case may change the issuer in this scenario's settings as well as the query, so it has
    // to run before the call that reads both.
    k.mudar(s.c.Configuracoes().Geral().Emitente(), inf);
    s.c.ConsultarLinkNFSe(inf);
    const TNFSeConsultaLinkNFSeResponse& r = s.c.WebService().ConsultaLinkNFSe();
    EXPECT_EQ(CodigosErro(r), k.erros);
    // Relies on each case listing at least one code, since front() on an empty vector is undefined
    // behaviour.
    const bool enviado = k.erros.front() == "E160";
    EXPECT_EQ(s.http->Requisicoes().size(), enviado ? 1u : 0u);
    if (!enviado) {
      // The last branch stands for X132. A case with a new refusal code needs a branch of its own
      // here, or it will be compared with the page message.
      EXPECT_EQ(r.Erros().Items(0).Descricao,
                std::string(k.erros.front() == "X130"   ? "Emitente.CNPJ não informado."
                            : k.erros.front() == "X129" ? "Emitente.InscMun não informada."
                            : k.erros.front() == "X108" ? "Número da NFSe não informado."
                            : k.erros.front() == "X103" ? "Série do Rps não informada."
                            : k.erros.front() == "X104" ? "Tipo do Rps não informado."
                                                        : "Página de retorno da consulta não informada."));
    }
  }
}

// The first filter that applies; the competence month ends today at most.
TEST(ISSNet204, LinkQueryFilters) {
  // Read once and used for both the query and the expected text, so that the two agree on the day.
  const TDateTime hoje = Date();
  int ano = 0, mes = 0, dia = 0;
  DecodeDate(hoje, ano, mes, dia);
  // The order inside Pedido is issuer, filter, page. Page 2 differs from the 1 used elsewhere,
  // which shows that the query's page is what gets written.
  auto Pedido = [](const std::string& Filtro) { return kEmitente + Filtro + "<Pagina>2</Pagina>"; };
  struct Caso {
    const char* nome;
    std::function<void(TInfConsultaLinkNFSe&)> preencher;
    std::string pedido;
  };
  // The precedence is NFS-e number, RPS, issue date, competence, and just the winner is written.
  // The issue date fills both ends of its period. The competence is widened to its month:
  // 2024-02-10 gives 2024-02-01 to 2024-02-29, a leap year, while the current month runs from day
  // 1 to today.
  const std::vector<Caso> casos = {
      {"número da NFS-e e RPS",
       [](TInfConsultaLinkNFSe& i) {
         // The lower filters are filled too, to show that they are left out of the message when
         // the NFS-e number is present.
         i.NumeroNFSe = "55";
         i.NumeroRps = 10;
         i.SerieRps = "A";
         i.TipoRps = "1";
         i.DtEmissao = EncodeDate(2024, 3, 15);
       },
       Pedido("<NumeroNfse>55</NumeroNfse>")},
      {"RPS e data",
       [](TInfConsultaLinkNFSe& i) {
         i.NumeroRps = 10;
         i.SerieRps = "A";
         i.TipoRps = "1";
         i.DtEmissao = EncodeDate(2024, 3, 15);
       },
       Pedido("<IdentificacaoRps><Numero>10</Numero><Serie>A</Serie><Tipo>1</Tipo></IdentificacaoRps>")},
      {"emissão antes da competência",
       [](TInfConsultaLinkNFSe& i) {
         i.DtEmissao = EncodeDate(2024, 3, 15);
         i.Competencia = EncodeDate(2024, 1, 10);
       },
       Pedido("<PeriodoEmissao><DataInicial>2024-03-15</DataInicial><DataFinal>2024-03-15</DataFinal></PeriodoEmissao>")},
      {"competência passada: o mês inteiro",
       [](TInfConsultaLinkNFSe& i) { i.Competencia = EncodeDate(2024, 2, 10); },
       Pedido("<PeriodoCompetencia><DataInicial>2024-02-01</DataInicial><DataFinal>2024-02-29</DataFinal>"
              "</PeriodoCompetencia>")},
      {"competência do mês corrente: até hoje",
       [hoje](TInfConsultaLinkNFSe& i) { i.Competencia = hoje; },
       Pedido("<PeriodoCompetencia><DataInicial>" + FormatDateTime("yyyy-mm-dd", EncodeDate(ano, mes, 1)) +
              "</DataInicial><DataFinal>" + FormatDateTime("yyyy-mm-dd", hoje) + "</DataFinal></PeriodoCompetencia>")},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(ISSNet204());
    s.Responder(Resposta("ConsultarUrlNfse", Erro("ConsultarUrlNfseResposta")));
    // Built empty instead of with LinkPorNumero, whose NFS-e number would win over the filter
    // under test.
    TInfConsultaLinkNFSe inf;
    inf.Pagina = 2;
    k.preencher(inf);
    s.c.ConsultarLinkNFSe(inf);
    EXPECT_EQ(s.c.WebService().ConsultaLinkNFSe().ArquivoEnvio,
              "<ConsultarUrlNfseEnvio xmlns=\"" + kNS + "\" xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\""
              " xmlns:nfse=\"" + kServico + "\"><Pedido>" + k.pedido +
                  "</Pedido><Signature/></ConsultarUrlNfseEnvio>");
  }
}

namespace {

// An empty argument leaves its element out altogether, which is how the cases make entries without
// an NFS-e, an RPS or a link. The values go in unescaped, so a URL has to come with "&amp;"
// already written.
std::string Link(const std::string& Nfse, const std::string& Rps, const std::string& Url) {
  std::string r = "<Links>";
  if (!Nfse.empty()) r += "<IdentificacaoNfse><Numero>" + Nfse + "</Numero></IdentificacaoNfse>";
  if (!Rps.empty()) r += "<IdentificacaoRps><Numero>" + Rps + "</Numero><Serie>A</Serie><Tipo>1</Tipo></IdentificacaoRps>";
  if (!Url.empty()) r += "<UrlVisualizacaoNfse>" + Url + "</UrlVisualizacaoNfse>";
  return r + "</Links>";
}

std::string RespostaLink(const std::string& Conteudo) {
  return Resposta("ConsultarUrlNfse", "<ConsultarUrlNfseResposta xmlns=\"" + kNS + "\">" + Conteudo +
                                          "</ConsultarUrlNfseResposta>");
}

}  // namespace

TEST(ISSNet204, LinkAnswers) {
  // The defaulted comparison covers the four strings, so EXPECT_EQ can compare one summary or a
  // whole vector of them.
  struct Resumo {
    std::string Nota, Rps, Serie, Link;
    bool operator==(const Resumo&) const = default;
  };
  struct Caso {
    const char* nome;
    std::string resposta;  // the whole HTTP answer
    std::vector<std::string> erros;
    Resumo resposta_;      // the response's number, RPS, series and link
    std::vector<Resumo> resumos;
  };
  // The ampersand is escaped here for the ABRASF document and again by Resposta, so it takes two
  // unescapings to get back to the "&c=X" expected below.
  const std::string url1 = "https://nfse.cidade.teste/ver?n=7&amp;c=X";
  // The response's own fields come from the first entry with a link: 8 wins over 7, which has
  // none, and over 9, which comes later. When no entry has a link they come from the last one. An
  // entry without an NFS-e number ends the reading, so the 9 after it is not kept. A missing or
  // empty list gives X203, unless the service sent messages, whose codes are then reported
  // instead.
  const std::vector<Caso> casos = {
      {"segunda com link", EnvelopeResposta(RespostaLink("<ListaLinks>" + Link("7", "10", "") +
                                                         Link("8", "11", url1) + Link("9", "12", "u9") + "</ListaLinks>")),
       {},
       {"8", "11", "A", "https://nfse.cidade.teste/ver?n=7&c=X"},
       {{"7", "10", "A", ""}, {"8", "11", "A", "https://nfse.cidade.teste/ver?n=7&c=X"}, {"9", "12", "A", "u9"}}},
      {"nenhuma com link: a última",
       EnvelopeResposta(RespostaLink("<ListaLinks>" + Link("7", "10", "") + Link("8", "", "") + "</ListaLinks>")),
       {},
       {"8", "", "", ""},
       {{"7", "10", "A", ""}, {"8", "", "", ""}}},
      {"entrada sem NFS-e encerra",
       EnvelopeResposta(RespostaLink("<ListaLinks>" + Link("7", "10", "") + Link("", "11", "u") + Link("9", "", "u9") +
                                     "</ListaLinks>")),
       {},
       {"7", "10", "A", ""},
       {{"7", "10", "A", ""}}},
      {"lista vazia", EnvelopeResposta(RespostaLink("<ListaLinks/>")), {"X203"}, {}, {}},
      {"sem lista, com mensagens",
       EnvelopeResposta(Resposta("ConsultarUrlNfse", Erro("ConsultarUrlNfseResposta", "E10", "Nota inexistente"))),
       {"E10"}, {}, {}},
      {"sem lista nem mensagens", EnvelopeResposta(RespostaLink("")), {"X203"}, {}, {}},
      {"resultado vazio", EnvelopeResposta(Resposta("ConsultarUrlNfse", "")), {"X203"}, {}, {}},
      {"resposta vazia", "", {"X201"}, {}, {}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(ISSNet204());
    // This takes the HTTP body as it is, so the cases add the envelope themselves; that makes the
    // completely empty body of the last case possible.
    s.ResponderTexto(k.resposta);
    s.c.ConsultarLinkNFSe(LinkPorNumero());
    const TNFSeConsultaLinkNFSeResponse& r = s.c.WebService().ConsultaLinkNFSe();
    EXPECT_EQ(CodigosErro(r), k.erros);
    if (k.erros == std::vector<std::string>{"X201"}) {
      // Just the start is compared, leaving room for further text in the description.
      EXPECT_EQ(r.Erros().Items(0).Descricao.rfind("WebService retornou um XML vazio.", 0), 0u);
    }
    // Success follows from the absence of errors, not from having a link: the case in which no
    // entry has one still succeeds.
    EXPECT_EQ(r.Sucesso, k.erros.empty());
    // The outer parentheses keep the macro from splitting its argument at the commas between the
    // braces.
    EXPECT_EQ((Resumo{r.NumeroNota, r.NumeroRps, r.SerieRps, r.Link}), k.resposta_);
    std::vector<Resumo> resumos;
    for (int i = 0; i < r.Resumos().Count(); ++i) {
      const TNFSeResumoCollectionItem& x = r.Resumos().Items(i);
      resumos.push_back({x.NumeroNota, x.NumeroRps, x.SerieRps, x.Link});
    }
    EXPECT_EQ(resumos, k.resumos);
  }
}

TEST(ISSNet204, AnswerMessagesAreErrorsAndAlerts) {
  Cenario s(ISSNet204());
  s.NovaNota("10");
  // One answer with two kinds of message: E4 is filed as an error and L000 as an alert. The
  // character reference and the entity must come back as "á" and "&" after both parses.
  s.Responder(Resposta("RecepcionarLoteRpsSincrono",
                       "<EnviarLoteRpsSincronoResposta xmlns=\"" + kNS + "\"><ListaMensagemRetorno>"
                       "<MensagemRetorno><Codigo>E4</Codigo><Mensagem>RPS j&#225; informado</Mensagem></MensagemRetorno>"
                       "<MensagemRetorno><Codigo>L000</Codigo><Mensagem>Aviso &amp; nota</Mensagem></MensagemRetorno>"
                       "</ListaMensagemRetorno></EnviarLoteRpsSincronoResposta>"));
  s.c.Emitir("1", meLoteSincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  // X202 is added after the service's own error because the answer has no ListaNfse.
  EXPECT_EQ(Itens(r.Erros()),
            (std::vector<Item>{{"E4", "RPS já informado"}, {"X202", "Lista de NFSe não encontrada! (ListaNfse)"}}));
  EXPECT_EQ(Itens(r.Alertas()), (std::vector<Item>{{"L000", "Aviso & nota"}}));
  EXPECT_FALSE(r.Sucesso);
}

// The synchronous lot gives the issued NFS-e, kept as received.
TEST(ISSNet204, SynchronousLotReadsTheIssuedNFSe) {
  TRespostaFamilia resposta;
  // The plain ABRASF XML is signed first and escaped afterwards. The other way round there would
  // be text instead of elements to sign; in this order the provider has to unescape back to the
  // signed text unchanged.
  resposta.RespostaHttp = [](const std::string& Abrasf, const std::function<std::string(const std::string&)>& Assinar) {
    return EnvelopeResposta(Resposta("RecepcionarLoteRpsSincrono", Assinar(Abrasf)));
  };
  ConferirRespostaIntacta(ISSNet204(), resposta);
}

TEST(ISSNet204, WriterSwitches) {
  // paisServico tells whether the Servico group should carry CodigoPais. In these cases that takes
  // a foreign taker, by municipality 9999999 or by UF EX alone, together with export or plain
  // liability; immunity abroad and export to a national taker leave it out.
  struct Caso {
    const char* nome;
    std::string municipio, uf;
    TnfseExigibilidadeISS exigibilidade;
    bool paisServico;
  };
  const std::vector<Caso> casos = {
      {"exterior, imunidade", "9999999", "EX", exiImunidade, false},
      {"exterior, exportação", "9999999", "EX", exiExportacao, true},
      {"UF EX, exigível", "", "EX", exiExigivel, true},
      {"nacional, exportação", "3550308", "SP", exiExportacao, false},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(ISSNet204());
    TNFSe& n = s.NovaNota("10");
    n.Tomador.Endereco.CodigoMunicipio = k.municipio;
    n.Tomador.Endereco.UF = k.uf;
    // The country is filled for the taker and for the service in every case, so a missing element
    // is the writer's choice and not the result of missing data.
    n.Tomador.Endereco.CodigoPais = 1600;
    n.Servico.CodigoPais = 1600;
    n.Servico.ExigibilidadeISS = k.exigibilidade;
    n.Servico.CodigoTributacaoMunicipio = "0101";
    n.Servico.CodigoNBS = "123456789";
    n.Servico.CodigoCnae = "9602501";
    n.Servico.Discriminacao = "Corte|escova";
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    const size_t servico = xml.find("<Servico>");
    const size_t tomador = xml.find("<TomadorServico>");
    ASSERT_NE(servico, std::string::npos) << xml;
    ASSERT_NE(tomador, std::string::npos) << xml;
    // The service group is cut out so that the taker's CodigoPais, which comes later in the
    // document, isn't mistaken for the service's.
    const std::string s_ = xml.substr(servico, xml.find("</Servico>") - servico);
    EXPECT_EQ(s_.find("<CodigoPais>1600</CodigoPais>") != std::string::npos, k.paisServico) << xml;
    // The taker's country only in a foreign address, where the layout requires it.
    const size_t endereco = xml.find("<Endereco>", tomador);
    // The closing bracket in the search text matters: "<Endereco>" doesn't match
    // "<EnderecoExterior>", so finding it means a national address.
    if (endereco != std::string::npos) {
      EXPECT_EQ(xml.find("<CodigoPais>", endereco), std::string::npos) << xml;
    } else {
      EXPECT_NE(xml.find("<EnderecoExterior><CodigoPais>1600</CodigoPais>", tomador), std::string::npos) << xml;
    }
    // The stretch of the service group, in its order.
    EXPECT_NE(s_.find("<ItemListaServico>01.01</ItemListaServico><CodigoCnae>9602501</CodigoCnae>"
                      "<CodigoTributacaoMunicipio>0101</CodigoTributacaoMunicipio><CodigoNbs>123456789</CodigoNbs>"
                      "<Discriminacao>Corte\\s\\nescova</Discriminacao><CodigoMunicipio>" +
                      std::to_string(kMunicipioTeste) + "</CodigoMunicipio>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<Aliquota>5.00</Aliquota>"), std::string::npos) << xml;
  }
}

// aliquota and iss tell whether each element is expected when its value is zero.
TEST(ISSNet204, RateAndIssOfASimplesNacionalOptant) {
  struct Caso {
    const char* nome;
    std::string params;
    TnfseSimNao optante;
    TnfseRegimeEspecialTributacao regime;
    bool aliquota, iss;
  };
  // Params holds switches separated by "|". They take effect for a Simples optant and also for an
  // individual micro-entrepreneur who isn't marked as one. Neither condition is enough alone: a
  // non-optant with both switches and an optant with none get neither element.
  const std::vector<Caso> casos = {
      {"optante, ambas", "TagAliquotaObrigSN:|TagValorISSObrigSN:", snSim, retNenhum, true, true},
      {"MEI, só alíquota", "TagAliquotaObrigSN:", snNao, retMicroempresarioIndividual, true, false},
      {"não optante", "TagAliquotaObrigSN:|TagValorISSObrigSN:", snNao, retNenhum, false, false},
      {"optante sem Params", "", snSim, retNenhum, false, false},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    OpcoesCenario o = ISSNet204();
    o.Params = k.params;
    Cenario s(o);
    TNFSe& n = s.NovaNota("10");
    n.OptanteSimplesNacional = k.optante;
    n.RegimeEspecialTributacao = k.regime;
    // Zero is what makes the switches visible, since a rate above zero is written without them, as
    // the 5.00 in WriterSwitches shows.
    n.Servico.Valores.Aliquota = 0;
    n.Servico.Valores.ValorIss = 0;
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    EXPECT_EQ(xml.find("<Aliquota>") != std::string::npos, k.aliquota) << xml;
    EXPECT_EQ(xml.find("<ValorIss>") != std::string::npos, k.iss) << xml;
  }
}

namespace {

// The message the service received, as a document of its own.
std::string Enviado(const Cenario& s, size_t i) { return XmlNoCorpo(s.http->Requisicoes()[i].Body, "nfseDadosMsg"); }

std::string Xmllint(const std::filesystem::path& Xsd, const std::filesystem::path& Arquivo) {
  // Returns an empty string for a valid document and the validator's output otherwise, so
  // comparing with "" prints the reasons when a test fails.
  std::string saida;
  const int rc = testsupport::ValidarComoXmllint(Xsd, Arquivo, &saida);
  return rc == 0 ? std::string() : saida;
}

}  // namespace

// Every signed request, exactly as the service received it, verifies with xmlsec1; the
// RPS file saved verifies too.
TEST(ISSNet204, SignedRequestsVerifyAsSent) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = ISSNet204();
  // Replaces the marking signer, whose bare "<Signature/>" holds nothing to verify, with real
  // signatures.
  o.CertificadoReal = true;
  Cenario s(o);
  // Markup characters, quotes and text that looks like an Id attribute: if the text were escaped
  // differently between signing and sending, the digest would no longer match.
  s.NovaNota("10").Servico.Discriminacao = "Corte & escova <promo> Id=\"x\"";
  // The lot has to stay first: the loop treats index 0 as the message with two signatures, and the
  // note it needs is gone from the list after the queries. The lambdas hold the scenario by
  // reference and run later, one at a time.
  const std::vector<std::pair<std::string, std::function<void()>>> pedidos = {
      {"EnviarLoteRpsEnvio", [&] { s.c.Emitir("1", meLoteAssincrono, false); }},
      {"ConsultarNfseRpsEnvio", [&] { s.c.ConsultarNFSePorRps("10", "A", "1"); }},
      {"ConsultarNfseFaixaEnvio", [&] { s.c.ConsultarNFSePorFaixa("1", "5"); }},
      {"ConsultarUrlNfseEnvio", [&] { s.c.ConsultarLinkNFSe(LinkPorNumero()); }},
      {"CancelarNfseEnvio", [&] { Cancelar(s); }},
  };
  std::string xmlRps;
  for (size_t i = 0; i < pedidos.size(); ++i) {
    SCOPED_TRACE(pedidos[i].first);
    s.Responder(Resposta("X", Erro("Y")));
    pedidos[i].second();
    // The RPS file as saved by the send (the NFS-e queries clear the list).
    if (i == 0) xmlRps = s.c.NotasFiscais().Items(0)->XmlRps;
    // The scenario is shared by the five requests, so request i must be the one just sent; a call
    // that sent none or two would make the later indexes point at the wrong message.
    ASSERT_EQ(s.http->Requisicoes().size(), i + 1);
    const std::string enviado = Enviado(s, i);
    EXPECT_EQ(enviado.rfind("<" + pedidos[i].first, 0), 0u) << enviado;
    const auto arquivo = s.dir / ("enviado" + std::to_string(i) + ".xml");
    testsupport::WriteFile(arquivo, enviado);
    // The lot carries the signature of its one RPS plus its own; the other messages carry one.
    EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), i == 0 ? 2 : 1);
    const std::vector<std::string> falhas = testsupport::FalhasDeAssinatura(arquivo);
    if (i == 0) {
      // The RPS's signature references its whole document (no identifier), so it is
      // verified in the RPS saved (below), not inside the lot; the lot's own does here.
      ASSERT_LE(falhas.size(), 1u) << enviado;
      // The single failure allowed is the first signature, the RPS's. A failure of the second, the
      // lot's own, is still caught.
      if (!falhas.empty()) {
        EXPECT_NE(falhas[0].find("signature 1 of 2"), std::string::npos) << falhas[0];
      }
    } else {
      EXPECT_EQ(falhas, std::vector<std::string>{}) << enviado;
    }
  }
  // Taken out of the lot and written as a file of its own, the RPS is the whole document that its
  // signature refers to, so here it must verify with no exception.
  const auto rps = s.dir / "rps.xml";
  testsupport::WriteFile(rps, xmlRps);
  EXPECT_EQ(testsupport::ContarAssinaturas(rps), 1);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(rps), std::vector<std::string>{});
}

// The lot and the cancellation, signed, are what the 2.04 schema describes; the query by
// RPS is too once the service's "Pedido" (which the schema lacks) is taken away.
TEST(ISSNet204, RequestsAgainstThe204Schema) {
  QV_REQUIRE_SHARED("schemas/abrasf_v2.04/nfse_v2-04.xsd");
  const auto xsd = testsupport::SharedDir() / "schemas/abrasf_v2.04/nfse_v2-04.xsd";
  OpcoesCenario o = ISSNet204();
  o.CertificadoReal = true;
  Cenario s(o);
  s.NovaNota("10");
  // The sending order fixes the indexes used below: 0 is the lot, 1 the cancellation and 2 the
  // query by RPS. An answer is queued before each call.
  s.Responder(Resposta("X", Erro("Y")));
  s.c.Emitir("1", meLoteAssincrono, false);
  s.Responder(Resposta("X", Erro("Y")));
  Cancelar(s);
  s.Responder(Resposta("X", Erro("Y")));
  s.c.ConsultarNFSePorRps("10", "A", "1");
  ASSERT_EQ(s.http->Requisicoes().size(), 3u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const auto arquivo = s.dir / ("validar" + std::to_string(i) + ".xml");
    testsupport::WriteFile(arquivo, Enviado(s, i));
    EXPECT_EQ(Xmllint(xsd, arquivo), "") << Enviado(s, i);
  }
  std::string rps = Enviado(s, 2);
  // Checked before the removal, because replacing a tag that isn't there changes nothing and the
  // test would no longer show that the service's Pedido is sent.
  ASSERT_NE(rps.find("<Pedido>"), std::string::npos) << rps;
  rps = StringReplace(StringReplace(rps, "<Pedido>", "", rfReplaceAll), "</Pedido>", "", rfReplaceAll);
  // Without the signature, which covered the Pedido.
  rps = rps.substr(0, rps.find("<Signature")) + "</ConsultarNfseRpsEnvio>";
  const auto arquivo = s.dir / "rps.xml";
  testsupport::WriteFile(arquivo, rps);
  EXPECT_EQ(Xmllint(xsd, arquivo), "") << rps;
}

// The link query's document and signed elements must be named: without them nothing is
// signed over the wrong element, and nothing is sent.
TEST(ISSNet204, SigningWithoutNamesIsRefused) {
  Cenario s(ISSNet204());
  // A reference into this scenario's own provider, so clearing the names changes the settings that
  // the query below will use.
  TDocElement& link = Provedor(s).ConfigMsgDados().ConsultarLinkNFSe();
  link.DocElemento.clear();
  link.InfElemento.clear();
  // No answer is queued, as the call must stop before the transport. The query itself is complete,
  // so the refusal comes from the signing step and not from the filter checks.
  s.c.ConsultarLinkNFSe(LinkPorNumero());
  EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaLinkNFSe()), std::vector<std::string>{"X801"});
  // Both records are empty: the signer wasn't called with empty names, and the unsigned message
  // wasn't sent in place of the signed one.
  EXPECT_TRUE(s.Assinados.empty());
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
