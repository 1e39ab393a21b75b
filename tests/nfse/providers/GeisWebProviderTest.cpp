// The GeisWeb provider over the recording transport: the configuration, golden requests
// of the five operations in both environments (service URN and SOAP action from the
// address's host, the alias and the environment), the alias and namespace the catalogue
// must give, the checks of each request, the NFS-e query's selection, the canned answers
// of each operation ("Msg" items, NFS-e loaded into their invoices, a lot answer whose
// RPS names no number, the link, the cancellation, answers in Windows-1252 or not XML),
// the schema validation, and each signed RPS checked by xmlsec1 as the service reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "GeisWebTestSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Compared whole in ProductionWithoutAliasSendsNothing, where the error comes with an empty code,
// so this wording is all that identifies it.
constexpr const char* kSemAlias = "Params AliasCidade não informado para o município.";

// A row couples running an operation with reading its result, so a single loop can drive all of
// them. Resposta hands back a reference to the response held by the component, so it must be read
// after Executar. Nome serves twice: as the end of the SOAP action and as the element name
// Parametro looks for.
struct OperacaoGeis {
  const char* Nome;  // the service's operation
  std::function<void(Cenario&)> Executar;
  std::function<TNFSeWebserviceResponse&(Cenario&)> Resposta;
};

// The defaults make a complete query. RequestChecks passes empty strings to take the fields away
// one at a time.
void ConsultarLink(Cenario& s, const std::string& Numero = "15", const std::string& Tomador = "12345678909") {
  TInfConsultaLinkNFSe inf;
  inf.NumeroNFSe = Numero;
  inf.CnpjCpfToma = Tomador;
  s.c.ConsultarLinkNFSe(inf);
}

// Motive and code are filled in on purpose, so that the message test can show that neither of them
// reaches the request.
void Cancelar(Cenario& s, const std::string& Numero = "15") {
  TInfCancelamento inf;
  inf.NumeroNFSe = Numero;
  inf.MotCancelamento = "Erro de digitacao";
  inf.CodCancelamento = "2";
  s.c.CancelarNFSe(inf);
}

// Built on the first call and shared afterwards. The lambdas capture nothing, so no scene outlives
// its test. The order of the rows matters: the golden files hold the requests joined in this
// order.
const std::vector<OperacaoGeis>& Operacoes() {
  static const std::vector<OperacaoGeis> ops = {
      {"EnviaLoteRps",
       [](Cenario& s) {
         // An emission needs an invoice. One is added only to an empty scene, so a scene that
         // already holds invoices is sent as the test prepared it.
         if (s.c.NotasFiscais().Count() == 0) s.NovaNota("10");
         // A send form fixed to meLoteAssincrono would stop at X001, as SchemaValidation shows,
         // and the row would never reach the transport.
         s.c.Emitir("1", meAutomatico, false);
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().Emite(); }},
      {"ConsultaLoteRps", [](Cenario& s) { s.c.ConsultarLoteRps("", "7"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); }},
      {"ConsultaNfse", [](Cenario& s) { s.c.ConsultarNFSePorNumero("15"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); }},
      {"GeraPDFNFSe", [](Cenario& s) { ConsultarLink(s); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLinkNFSe(); }},
      {"CancelaNfse", [](Cenario& s) { Cancelar(s); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); }},
  };
  return ops;
}

// An NFS-e of the service's answers.
std::string NfseResposta(const std::string& Numero, const std::string& Rps, const std::string& Codigo,
                         const std::string& Data = "06/03/2024", const std::string& Tipo = "N",
                         const std::string& Tomador = "Ana") {
  // The arguments are pasted in unescaped, so they must already be valid XML text. DataEmissao is
  // fixed at 05/03/2024 while Data fills DataLancamento; keeping the two different lets a test
  // tell which one the response's date comes from. The link joins its parameters with an escaped
  // ampersand, which has to come back as a plain one.
  return "<Nfse><IdentificacaoNfse><NumeroNfse>" + Numero + "</NumeroNfse><CodigoVerificacao>" + Codigo +
         "</CodigoVerificacao><NumeroRps>" + Rps + "</NumeroRps></IdentificacaoNfse><DataEmissao>05/03/2024</DataEmissao>"
         "<DataLancamento>" + Data + "</DataLancamento><Servico><Valores><ValorServicos>100.00</ValorServicos>"
         "</Valores><CodigoServico>101</CodigoServico><TipoLancamento>" + Tipo + "</TipoLancamento></Servico>"
         "<TomadorServico><RazaoSocial>" + Tomador + "</RazaoSocial></TomadorServico>"
         "<LinkConsulta>https://nfse.geisweb.teste/c?n=" + Numero + "&amp;v=" + Codigo + "</LinkConsulta></Nfse>";
}

// Erro comes back as the item's code and Status as its description. Neither is escaped here, so a
// caller that wants an ampersand writes the entity itself.
std::string Msg(const std::string& Erro, const std::string& Status) {
  return "<Msg><Erro>" + Erro + "</Erro><Status>" + Status + "</Status></Msg>";
}

// Scans in collection order and returns the first match, so when two invoices share an RPS number
// the later one is never found. The pointer belongs to the scene's collection; nullptr means that
// no invoice has the number.
TNotaFiscal* NotaDoRps(Cenario& s, const std::string& Rps) {
  for (int i = 0; i < s.c.NotasFiscais().Count(); ++i)
    if (s.c.NotasFiscais().Items(i)->NFSe().IdentificacaoRps.Numero == Rps) return s.c.NotasFiscais().Items(i);
  return nullptr;
}

// Every saved NFS-e goes under the scene's folder.
void SalvarNFSe(Cenario& s) {
  // Without saving there would be no file behind NomeArq, which the emission and lot query tests
  // look for on disk.
  s.c.Configuracoes().Arquivos().Salvar = true;
  s.c.Configuracoes().Arquivos().PathNFSe = (s.dir / "nfse").string();
}

// The message the service reads: the text of the operation's parameter.
std::string Parametro(const std::string& Envelope, const std::string& Operacao) {
  // The operation element and its parameter share one name, hence the repeated step: Body,
  // EnviaLoteRps, EnviaLoteRps. Reading the text undoes the wire escaping, so the result can be
  // compared directly with ArquivoEnvio.
  return TextoEm(Envelope, {"Body", Operacao, Operacao});
}

}  // namespace

// Fixes the family's settings that the other tests lean on: what is signed, which number the lot
// query uses, the namespace and the schema names.
TEST(GeisWebProvider, FactoryAndConfiguration) {
  // The catalogue's version, even an empty one, has no part in choosing the provider class.
  for (const char* versao : {"", "1.00", "2.04"}) {
    OpcoesCenario o = OpcoesGeisWeb();
    o.Versao = versao;
    auto s = NovoGeisWeb(o);
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderGeisWeb*>(s->c.Provider().get()), nullptr) << versao;
  }
  auto s = NovoGeisWeb();
  TVexaNFSeProviderGeisWeb& p = ProvedorGeisWeb(*s);
  // The scene turns the validation off; the family's own configuration turns it on.
  p.Configuracao();
  const TConfigGeral& g = p.GetConfigGeral();
  EXPECT_EQ(g.Layout, loProprio);
  EXPECT_EQ(g.Identificador, "");
  EXPECT_EQ(g.ModoEnvio, meLoteSincrono);
  // Compared as a whole list, so a service added, dropped or moved fails here.
  EXPECT_EQ(ServicosOferecidos(p), (std::vector<std::string>{"EnviarLoteAssincrono", "ConsultarLote", "ConsultarNfse",
                                                             "CancelarNfse", "ConsultarLinkNfse"}));
  EXPECT_EQ(p.AliasCidade(), "tiete");
  // Only the RPS is signed. The lot carries no signature, which is why the last test verifies each
  // RPS by itself.
  const TConfigAssinar& a = p.GetConfigAssinar();
  EXPECT_TRUE(a.Rps);
  EXPECT_FALSE(a.LoteRps);
  const TConfigMsgDados& m = p.GetConfigMsgDados();
  // The lot query goes by lot number, so a protocol alone is not enough: RequestChecks gets X111
  // for it.
  EXPECT_TRUE(m.UsarNumLoteConsLote);
  // The document element is also the element that holds the data, which agrees with the empty
  // Reference URI found in each signed RPS.
  EXPECT_EQ(m.XmlRps().DocElemento, "Rps");
  EXPECT_EQ(m.XmlRps().InfElemento, "Rps");
  // The namespace is set on the queries and the cancellation as well, although their messages are
  // written without any xmlns.
  for (const TDocElement* d : {&m.XmlRps(), &m.LoteRps(), &m.LoteRpsSincrono(), &m.ConsultarLote(),
                               &m.ConsultarNFSe(), &m.CancelarNFSe()})
    EXPECT_EQ(d->xmlns, kGeisNS);
  const TConfigSchemas& sc = p.GetConfigSchemas();
  EXPECT_TRUE(sc.Validar);
  EXPECT_EQ(sc.RecepcionarSincrono, "envio_lote_rps.xsd");
  EXPECT_EQ(sc.ConsultarLote, "consulta_lote_rps.xsd");
  EXPECT_EQ(sc.ConsultarNFSe, "consulta_nfse.xsd");
  EXPECT_EQ(sc.CancelarNFSe, "cancela_nfse.xsd");
  EXPECT_EQ(sc.ConsultarLinkNFSe, "baixa_nfse_pdf.xsd");
  EXPECT_EQ(sc.Recepcionar, "***");
  EXPECT_EQ(sc.ConsultarNFSeRps, "***");
}

// Each environment has one golden text made of all the requests, while the checks inside the loop
// point to the operation that went wrong.
TEST(GeisWebProvider, GoldenRequestsOfTheFiveOperationsInBothEnvironments) {
  struct Ambiente {
    bool producao;
    const char* golden;
    std::string urn;
  };
  // Production puts the host and the alias in the URN. Homologation has a fixed path with "modelo"
  // where the alias would be.
  for (const Ambiente& amb :
       {Ambiente{true, "geisweb_producao.txt",
                 std::string("urn:") + kGeisHostProducao + "/producao/tiete/webservice/GeisWebServiceImpl.php"},
        Ambiente{false, "geisweb_homologacao.txt",
                 "urn:https://homologa.geisweb.teste/homologacao/modelo/webservice/GeisWebServiceImpl.php"}}) {
    SCOPED_TRACE(amb.golden);
    auto s = NovoGeisWeb(OpcoesGeisWeb(amb.producao));
    // A single neutral answer is queued for the whole run, because this test looks at what goes
    // out and not at how each operation ends.
    s->Responder(RespostaGeisWeb("X", "<Resposta>" + Msg("1", "teste") + "</Resposta>"));
    std::string tabela;
    size_t enviadas = 0;
    for (const OperacaoGeis& op : Operacoes()) {
      op.Executar(*s);
      // Counts 1, 2, 3 and so on as the operations run in the same scene. An operation refused
      // before sending, or one that sends twice, stops the test before Ultima could describe the
      // wrong request.
      ASSERT_EQ(s->http->Requisicoes().size(), ++enviadas) << op.Nome;
      const TDFeHttpTeste::Requisicao& req = s->Ultima();
      // The address called is the catalogue's own. Only the SOAP action and the envelope's
      // namespace use the URN derived from it.
      EXPECT_EQ(req.URL, amb.producao ? kGeisURLProducao : kGeisURLHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), amb.urn + "#" + op.Nome);
      // The action and the geis prefix must carry the same URN, so a change to how it is built has
      // to reach both.
      EXPECT_NE(InicioEnvelope(req.Body).find("xmlns:geis=\"" + amb.urn + "\""), std::string::npos) << req.Body;
      // The service reads back exactly the message built.
      EXPECT_EQ(Parametro(req.Body, op.Nome), op.Resposta(*s).ArquivoEnvio);
      tabela += DescreverRequisicao(op.Nome, req);
    }
    ConferirGolden(amb.golden, tabela);
  }
}

TEST(GeisWebProvider, HomologationPathWhateverTheAlias) {
  // The empty alias is a valid case here, whereas in production it stops every operation.
  for (const char* alias : {"tiete", "outra", ""}) {
    SCOPED_TRACE(alias);
    auto s = NovoGeisWeb(OpcoesGeisWeb(false, alias));
    s->Responder(RespostaGeisWeb("ConsultaLoteRps", "<ConsultaLoteRpsResposta/>"));
    s->c.ConsultarLoteRps("", "7");
    ASSERT_EQ(s->http->Requisicoes().size(), 1u);
    EXPECT_EQ(s->Ultima().Header("SOAPAction"),
              "urn:https://homologa.geisweb.teste/homologacao/modelo/webservice/GeisWebServiceImpl.php#ConsultaLoteRps");
  }
}

// Blanks around the alias are trimmed, so " tiete " gives tiete, but those inside are encoded: a,
// blank, b, quote, hash becomes a%20b%22%23. A raw quote would end the xmlns attribute early, and
// a raw hash would be confused with the one that separates the URN from the operation.
TEST(GeisWebProvider, AliasInTheProductionUrnAndAction) {
  struct Caso {
    std::string alias, caminho;
  };
  // The alias is one path segment: anything else in it is percent-encoded.
  for (const Caso& k : {Caso{"anhembi", "anhembi"}, Caso{" tiete ", "tiete"}, Caso{"a b\"#", "a%20b%22%23"}}) {
    SCOPED_TRACE(k.alias);
    auto s = NovoGeisWeb(OpcoesGeisWeb(true, k.alias));
    s->Responder(RespostaGeisWeb("CancelaNfse", "<CancelaNfseResposta/>"));
    Cancelar(*s);
    ASSERT_EQ(s->http->Requisicoes().size(), 1u);
    const std::string urn =
        std::string("urn:") + kGeisHostProducao + "/producao/" + k.caminho + "/webservice/GeisWebServiceImpl.php";
    EXPECT_EQ(s->Ultima().Header("SOAPAction"), urn + "#CancelaNfse");
    EXPECT_NE(InicioEnvelope(s->Ultima().Body).find("xmlns:geis=\"" + urn + "\""), std::string::npos);
  }
}

TEST(GeisWebProvider, ProductionWithoutAliasSendsNothing) {
  // The requests are otherwise complete, so the missing alias is the only reason for the refusal.
  // A new scene for each operation keeps the transport's record empty at the start.
  for (const OperacaoGeis& op : Operacoes()) {
    SCOPED_TRACE(op.Nome);
    auto s = NovoGeisWeb(OpcoesGeisWeb(true, ""));
    op.Executar(*s);
    const TNFSeWebserviceResponse& r = op.Resposta(*s);
    EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"", kSemAlias}}));
    EXPECT_FALSE(r.Sucesso);
    EXPECT_TRUE(s->http->Requisicoes().empty());
  }
}

TEST(GeisWebProvider, LotNeedsTheCatalogueNamespace) {
  OpcoesCenario o = OpcoesGeisWeb();
  // The pair holds the production namespace and then the homologation one. Both are emptied so
  // that neither can serve.
  o.XMLNameSpace = {"", ""};
  auto s = NovoGeisWeb(o);
  s->NovaNota("10");
  s->c.Emitir("1", meAutomatico, false);
  const TNFSeEmiteResponse& r = s->c.WebService().Emite();
  // An assertion and not an expectation, since the next check reads item 0. Of the description,
  // only the catalogue key to fill in is pinned.
  ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
  EXPECT_NE(r.Erros().Items(0).Descricao.find("(chave ProXMLNameSpace)"), std::string::npos)
      << r.Erros().Items(0).Descricao;
  EXPECT_TRUE(s->http->Requisicoes().empty());
  // The queries carry no namespace.
  s->Responder(RespostaGeisWeb("ConsultaLoteRps", "<ConsultaLoteRpsResposta/>"));
  s->c.ConsultarLoteRps("", "7");
  // The count covers the whole scene, so this single request is the lot query and the refused lot
  // added none.
  EXPECT_EQ(s->http->Requisicoes().size(), 1u);
}

// The two namespaces differ, so a lot written with the wrong one is noticed.
TEST(GeisWebProvider, LotNamespaceOfTheEnvironmentInUse) {
  const std::string hom = "https://homologa.geisweb.teste/xsd/envio_lote_rps.xsd";
  OpcoesCenario o = OpcoesGeisWeb(true);
  o.XMLNameSpace = {kGeisNS, hom};
  auto s = NovoGeisWeb(o);
  // The environment changes after the scene was created for production. The namespace and the
  // address must therefore follow the setting in force when the lot is sent, not the one in force
  // at creation.
  s->c.Configuracoes().WebServices().Ambiente = taHomologacao;
  s->Responder(RespostaGeisWeb("EnviaLoteRps", "<EnviaLoteRpsResposta/>"));
  s->NovaNota("10");
  s->c.Emitir("1", meAutomatico, false);
  const std::string& lote = s->c.WebService().Emite().ArquivoEnvio;
  // Searching backwards from position 0 and expecting 0 means "starts with". The namespace has to
  // be on the lot and again on the RPS inside it, because the RPS is a document of its own.
  EXPECT_EQ(lote.rfind("<EnviaLoteRps xmlns=\"" + hom + "\">", 0), 0u) << lote;
  EXPECT_NE(lote.find("<Rps xmlns=\"" + hom + "\">"), std::string::npos) << lote;
  EXPECT_EQ(s->Ultima().URL, kGeisURLHomologacao);
}

// Requests that are incomplete or too long must be refused with exactly the listed errors, and
// before anything reaches the transport.
TEST(GeisWebProvider, RequestChecks) {
  struct Caso {
    std::string nome;
    std::function<void(Cenario&)> preparar;
    std::function<TNFSeWebserviceResponse&(Cenario&)> resposta;
    std::vector<Item> erros;
  };
  // The explicit return type matters: a deduced one would return a copy, while the table needs a
  // reference to the component's own response through its base class.
  auto lote = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); };
  auto nfse = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); };
  auto link = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLinkNFSe(); };
  auto cancela = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); };
  std::vector<Caso> casos = {
      {"lot query without lot number", [](Cenario& s) { s.c.ConsultarLoteRps("P-1", ""); }, lote,
       {{"X111", "Número do Lote não informado."}}},
      {"NFS-e query without number",
       [](Cenario& s) {
         // The two dates form a valid period, yet a query with no start number is refused.
         // NfseQuerySelection gets the period through by giving a start that is not empty but has
         // no digits.
         TInfConsultaNFSe inf;
         inf.DataInicial = EncodeDate(2024, 3, 1);
         inf.DataFinal = EncodeDate(2024, 3, 31);
         s.c.ConsultarNFSeGenerico(inf);
       },
       nfse, {{"X108", "Número da NFSe não informado."}}},
      {"link without issuer CNPJ",
       [](Cenario& s) {
         // The number and the taker are missing too, so a lone X130 shows that the issuer is
         // checked first and that checking stops there. The next two cases fill one more field
         // each and get X108, then X127.
         s.c.Configuracoes().Geral().Emitente().CNPJ.clear();
         ConsultarLink(s, "", "");
       },
       link, {{"X130", "Emitente.CNPJ não informado."}}},
      {"link without number", [](Cenario& s) { ConsultarLink(s, "", ""); }, link,
       {{"X108", "Número da NFSe não informado."}}},
      {"link without taker document", [](Cenario& s) { ConsultarLink(s, "15", ""); }, link,
       {{"X127", "CNPJ do Tomador não informado."}}},
      {"cancellation without number", [](Cenario& s) { Cancelar(s, ""); }, cancela,
       {{"X108", "Número da NFSe não informado."}}},
  };
  // The service keeps the RPS number in 8 digits: a longer one is refused naming the field.
  auto emite = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().Emite(); };
  // Both numbers pass the limit of 8, with 10 and 15 digits, and the first is also one above the
  // largest signed 32-bit integer. The message must show the number whole, not cut or wrapped. The
  // lambda captures it by value because it runs after this loop has ended.
  for (const std::string numero : {"2147483648", "123456789012345"})
    casos.push_back({"RPS number of " + std::to_string(numero.size()) + " digits",
                     [numero](Cenario& s) {
                       s.NovaNota(numero);
                       s.c.Emitir("1", meAutomatico, false);
                     },
                     emite,
                     {{"X800", "Erro de Validação: RPS " + numero +
                                   ": Rps/IdentificacaoRps/NumeroRps: Tamanho maior que o máximo permitido (8 "
                                   "caracteres; informados " + std::to_string(numero.size()) + ")"}}});
  // No answer is queued for these scenes, since none of the cases should get as far as the
  // transport.
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    auto s = NovoGeisWeb();
    k.preparar(*s);
    EXPECT_EQ(Itens(k.resposta(*s).Erros()), k.erros);
    EXPECT_TRUE(s->http->Requisicoes().empty());
  }
}

TEST(GeisWebProvider, MessagesOfTheQueriesAndTheCancellation) {
  auto s = NovoGeisWeb();
  s->Responder(RespostaGeisWeb("X", "<Resposta/>"));
  // A lot number with an ampersand shows that the value is sent as text and escaped inside the
  // message, not reduced to its digits.
  s->c.ConsultarLoteRps("", "7&8");
  EXPECT_EQ(s->c.WebService().ConsultaLoteRps().ArquivoEnvio,
            "<ConsultaLoteRps><CnpjCpf>11222333000181</CnpjCpf><Consulta><CnpjCpfPrestador>11222333000181"
            "</CnpjCpfPrestador><NumeroLote>7&amp;8</NumeroLote></Consulta></ConsultaLoteRps>");
  // The message is escaped whole on the wire: the service reads back exactly that text.
  EXPECT_EQ(Parametro(s->Ultima().Body, "ConsultaLoteRps"), s->c.WebService().ConsultaLoteRps().ArquivoEnvio);
  // No motive nor any other field of the request goes.
  Cancelar(*s, "15");
  EXPECT_EQ(s->c.WebService().CancelaNFSe().ArquivoEnvio,
            "<CancelaNfse><CnpjCpf>11222333000181</CnpjCpf><Cancela><CnpjCpfPrestador>11222333000181"
            "</CnpjCpfPrestador><NumeroNfse>15</NumeroNfse></Cancela></CancelaNfse>");
  // The link query: the issuer's CNPJ as configured, punctuation included.
  s->c.Configuracoes().Geral().Emitente().CNPJ = "11.222.333/0001-81";
  // This query comes last because the two messages above are compared with the issuer's bare
  // digits. The taker's document keeps its punctuation as well.
  ConsultarLink(*s, "15", "123.456.789-09");
  EXPECT_EQ(s->c.WebService().ConsultaLinkNFSe().ArquivoEnvio,
            "<GeraPDFNFSe><CnpjCpf>11.222.333/0001-81</CnpjCpf><Baixa><NumeroNfse>15</NumeroNfse>"
            "<Tomador>123.456.789-09</Tomador></Baixa></GeraPDFNFSe>");
  // The lot query, the cancellation and the link query, one request each.
  EXPECT_EQ(s->http->Requisicoes().size(), 3u);
}

// Shows how the numbers and dates given decide which filter goes in the message, and what is left
// in the request's data afterwards.
TEST(GeisWebProvider, NfseQuerySelection) {
  const TDateTime d1 = EncodeDate(2024, 3, 1), d2 = EncodeDate(2024, 3, 31);
  // Whenever there is a filter, its five elements all go, in this order, with the unused ones
  // empty.
  const std::string unico = "<NumeroNfse>15</NumeroNfse><DtInicial/><DtFinal/><NumeroInicial/><NumeroFinal/>";
  const std::string faixa =
      "<NumeroNfse/><DtInicial/><DtFinal/><NumeroInicial>15</NumeroInicial><NumeroFinal>20</NumeroFinal>";
  // Dates go out year first with hyphens, unlike the day/month/year of the answers.
  const std::string periodo =
      "<NumeroNfse/><DtInicial>2024-03-01</DtInicial><DtFinal>2024-03-31</DtFinal><NumeroInicial/><NumeroFinal/>";
  // selecao is the filter expected in the message, empty when none is written. finDepois is the
  // final number that the response's query data holds after the call.
  struct Caso {
    const char* nome;
    std::string ini, fin;
    TDateTime di, df;
    std::string selecao, finDepois;
  };
  // Numbers are reduced to their digits first: "N-15" and "nº 20" give the range 15 to 20, while
  // "A" gives nothing and leaves room for the dates. An equal start and end count as one number,
  // and the final one is cleared. Numbers together with dates, or one date alone, write no filter
  // at all.
  const std::vector<Caso> casos = {
      {"same start and end", "15", "15", 0, 0, unico, ""},
      {"start only", "15", "", 0, 0, unico, ""},
      {"range", "15", "20", 0, 0, faixa, "20"},
      {"digits of the numbers", "N-15", "nº 20", 0, 0, faixa, "nº 20"},
      {"start without digits and both dates", "A", "", d1, d2, periodo, ""},
      {"number and dates", "15", "", d1, d2, "", ""},
      {"range and dates", "15", "20", d1, d2, "", "20"},
      {"one date only", "A", "", d1, 0, "", ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    auto s = NovoGeisWeb();
    s->Responder(RespostaGeisWeb("ConsultaNfse", "<ConsultaNfseResposta/>"));
    TInfConsultaNFSe inf;
    inf.tpConsulta = tcPorNumero;
    inf.NumeroIniNFSe = k.ini;
    inf.NumeroFinNFSe = k.fin;
    inf.DataInicial = k.di;
    inf.DataFinal = k.df;
    // A page other than the first shows that the value is passed on. It is written after the
    // filter, and also when there is no filter.
    inf.Pagina = 2;
    s->c.ConsultarNFSeGenerico(inf);
    const TNFSeConsultaNFSeResponse& r = s->c.WebService().ConsultaNFSe();
    EXPECT_EQ(r.ArquivoEnvio, "<ConsultaNfse><CnpjCpf>11222333000181</CnpjCpf><Consulta><CnpjCpfPrestador>"
                              "11222333000181</CnpjCpfPrestador>" +
                                  k.selecao + "<Pagina>2</Pagina></Consulta></ConsultaNfse>");
    EXPECT_EQ(r.Metodo, tmConsultarNFSe);
    // The final number is kept as it was typed: "nº 20" remains in the data although the message
    // carries 20.
    EXPECT_EQ(r.InfConsultaNFSe().NumeroFinNFSe, k.finDepois);
    // Cases without a filter are sent too; the provider does not refuse them.
    EXPECT_EQ(s->http->Requisicoes().size(), 1u);
  }
}

// A query kind that is not offered raises an exception instead of recording an error in the
// response, so the caller has to catch it.
TEST(GeisWebProvider, OtherQueryKindsAreNotOffered) {
  auto s = NovoGeisWeb();
  try {
    s->c.ConsultarNFSePorFaixa("1", "5");
    // Reached only if the call returns normally. The try block is used so that the exact message
    // can be compared as well as the exception's type.
    ADD_FAILURE() << "no exception";
  } catch (const EVexaDFeException& e) {
    EXPECT_STREQ(e.what(), "Serviço Consultar NFSe Por Faixa não implementado para este provedor.");
  }
  EXPECT_TRUE(s->http->Requisicoes().empty());
}

TEST(GeisWebProvider, EmissionAnswers) {
  // Errors of the service and no NFS-e.
  {
    auto s = NovoGeisWeb();
    s->NovaNota("10");
    s->Responder(RespostaGeisWeb("EnviaLoteRps", "<EnviaLoteRpsResposta>" + Msg("E10", "CNPJ inválido") +
                                                     Msg("E22", "Lote &amp; RPS duplicados") + "</EnviaLoteRpsResposta>"));
    s->c.Emitir("1", meAutomatico, false);
    const TNFSeEmiteResponse& r = s->c.WebService().Emite();
    // The service's messages come first, in their order, with entities resolved. X203 is added
    // after them because no NFS-e came.
    EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"E10", "CNPJ inválido"},
                                                   {"E22", "Lote & RPS duplicados"},
                                                   {"X203", "Não foi retornado nenhuma NFSe."}}));
    EXPECT_FALSE(r.Sucesso);
  }
  // Two NFS-e, each into the invoice of its RPS; the response keeps the last one's data.
  {
    auto s = NovoGeisWeb();
    SalvarNFSe(*s);
    s->NovaNota("10");
    s->NovaNota("11");
    s->Responder(RespostaGeisWeb("EnviaLoteRps", "<EnviaLoteRpsResposta><NumeroLote>1</NumeroLote>" +
                                                     NfseResposta("501", "10", "A1", "06/03/2024") +
                                                     NfseResposta("502", "11", "B2", "07/03/2024", "N", "Bia") +
                                                     "</EnviaLoteRpsResposta>"));
    s->c.Emitir("1", meAutomatico, false);
    const TNFSeEmiteResponse& r = s->c.WebService().Emite();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_TRUE(r.Sucesso);
    // NFS-e 502 is the last in the answer. Its number, code, date and link replace those of 501 in
    // the response, while the invoices keep both.
    EXPECT_EQ(r.NumeroNota, "502");
    EXPECT_EQ(r.CodigoVerificacao, "B2");
    // The date is the DataLancamento given to the second NFS-e; the DataEmissao of both is
    // 05/03/2024.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", r.Data), "07/03/2024");
    EXPECT_EQ(r.Link, "https://nfse.geisweb.teste/c?n=502&v=B2");
    // Still two: the NFS-e were loaded into the invoices that were sent, and none was added.
    ASSERT_EQ(s->c.NotasFiscais().Count(), 2);
    struct Esperada {
      const char* rps;
      const char* numero;
      const char* codigo;
      const char* tomador;
    };
    for (const Esperada& e : {Esperada{"10", "501", "A1", "Ana"}, Esperada{"11", "502", "B2", "Bia"}}) {
      SCOPED_TRACE(e.rps);
      TNotaFiscal* nota = NotaDoRps(*s, e.rps);
      ASSERT_NE(nota, nullptr);
      EXPECT_EQ(nota->NFSe().Numero, e.numero);
      EXPECT_EQ(nota->NFSe().CodigoVerificacao, e.codigo);
      EXPECT_EQ(nota->NFSe().Tomador.RazaoSocial, e.tomador);
      // Asserted before the file is read. The check after it makes sure that each file holds its
      // own invoice's number and not the other one's.
      ASSERT_TRUE(std::filesystem::exists(nota->NomeArq)) << nota->NomeArq;
      EXPECT_NE(testsupport::ReadFile(nota->NomeArq).find(std::string("<NumeroNfse>") + e.numero), std::string::npos);
    }
  }
}

TEST(GeisWebProvider, LotQueryAnswers) {
  // No RPS at all.
  {
    auto s = NovoGeisWeb();
    s->Responder(RespostaGeisWeb("ConsultaLoteRps", "<ConsultaLoteRpsResposta>" + Msg("E5", "Lote em processamento") +
                                                        "</ConsultaLoteRpsResposta>"));
    s->c.ConsultarLoteRps("", "7");
    const TNFSeConsultaLoteRpsResponse& r = s->c.WebService().ConsultaLoteRps();
    // An answer without any RPS gets X208 here, where the emission, the NFS-e query and the
    // cancellation use X203.
    EXPECT_EQ(Itens(r.Erros()),
              (std::vector<Item>{{"E5", "Lote em processamento"}, {"X208", "Não foi retornado nenhum Rps."}}));
    EXPECT_FALSE(r.Sucesso);
  }
  // Each RPS by its own identification: the NFS-e's RPS number, else its own, else none
  // (a new invoice, never the one before).
  auto s = NovoGeisWeb();
  SalvarNFSe(*s);
  s->NovaNota("10");
  s->NovaNota("11");
  const std::string rps1 = "<Rps><IdentificacaoNfse><NumeroNfse>501</NumeroNfse><NumeroRps>10</NumeroRps>"
                           "</IdentificacaoNfse><TomadorServico><RazaoSocial>Primeiro</RazaoSocial></TomadorServico></Rps>";
  // NumeroRps is present but empty in the NFS-e's identification, so the number must come from
  // IdentificacaoRps, here 11. An empty element counts as no number.
  const std::string rps2 = "<Rps><IdentificacaoNfse><NumeroNfse>502</NumeroNfse><NumeroRps></NumeroRps>"
                           "</IdentificacaoNfse><IdentificacaoRps><NumeroRps>11</NumeroRps></IdentificacaoRps>"
                           "<TomadorServico><RazaoSocial>Segundo</RazaoSocial></TomadorServico></Rps>";
  const std::string rps3 = "<Rps><DataEmissao>05/03/2024</DataEmissao>"
                           "<TomadorServico><RazaoSocial>Terceiro</RazaoSocial></TomadorServico></Rps>";
  s->Responder(RespostaGeisWeb("ConsultaLoteRps", "<ConsultaLoteRpsResposta>" + rps1 + rps2 + rps3 +
                                                      "</ConsultaLoteRpsResposta>"));
  s->c.ConsultarLoteRps("", "7");
  const TNFSeConsultaLoteRpsResponse& r = s->c.WebService().ConsultaLoteRps();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_TRUE(r.Sucesso);
  // The two invoices that were sent plus one for the RPS that names no number.
  ASSERT_EQ(s->c.NotasFiscais().Count(), 3);
  EXPECT_EQ(NotaDoRps(*s, "10")->NFSe().Tomador.RazaoSocial, "Primeiro");
  EXPECT_EQ(NotaDoRps(*s, "10")->NFSe().Numero, "501");
  EXPECT_EQ(NotaDoRps(*s, "11")->NFSe().Tomador.RazaoSocial, "Segundo");
  // The new invoice is at the end of the collection. Had the third RPS fallen into the invoice
  // before it, RPS 11 would now show "Terceiro" as its taker.
  TNotaFiscal& nova = *s->c.NotasFiscais().Items(2);
  EXPECT_EQ(nova.NFSe().Tomador.RazaoSocial, "Terceiro");
  EXPECT_EQ(nova.NFSe().IdentificacaoRps.Numero, "");
  // All three are saved, including the one with no RPS number.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::filesystem::exists(s->c.NotasFiscais().Items(i)->NomeArq)) << i;
}

TEST(GeisWebProvider, NfseQueryAndCancellationAnswers) {
  {
    auto s = NovoGeisWeb();
    s->NovaNota("10");
    // The transport gives its answers in order.
    s->Responder(RespostaGeisWeb("ConsultaNfse", "<ConsultaNfseResposta>" + NfseResposta("501", "10", "A1") +
                                                     NfseResposta("777", "99", "Z9", "06/03/2024", "N", "Outro") +
                                                     "</ConsultaNfseResposta>"));
    s->Responder(RespostaGeisWeb("ConsultaNfse", "<ConsultaNfseResposta>" + Msg("E1", "Nada") +
                                                     "</ConsultaNfseResposta>"));
    s->c.ConsultarNFSePorNumero("501");
    const TNFSeConsultaNFSeResponse& r = s->c.WebService().ConsultaNFSe();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    // A page: each NFS-e is an invoice of its own, the invoice of RPS 10 stays as it was.
    ASSERT_EQ(s->c.NotasFiscais().Count(), 3);
    EXPECT_EQ(s->c.NotasFiscais().Items(0)->NFSe().Numero, "");
    // Read by position because RPS 10 is now in two invoices, and NotaDoRps would return the
    // first, the one that has no NFS-e number.
    EXPECT_EQ(s->c.NotasFiscais().Items(1)->NFSe().Numero, "501");
    EXPECT_EQ(s->c.NotasFiscais().Items(1)->NFSe().IdentificacaoRps.Numero, "10");
    // NFS-e 777 was not the one asked for and its RPS is not in the scene, yet it is loaded like
    // the other.
    ASSERT_NE(NotaDoRps(*s, "99"), nullptr);
    EXPECT_EQ(NotaDoRps(*s, "99")->NFSe().Tomador.RazaoSocial, "Outro");

    s->c.ConsultarNFSePorNumero("501");
    EXPECT_EQ(CodigosErro(s->c.WebService().ConsultaNFSe()), (std::vector<std::string>{"E1", "X203"}));
  }
  {
    auto s = NovoGeisWeb();
    s->NovaNota("10");
    s->Responder(RespostaGeisWeb("CancelaNfse", "<CancelaNfseResposta><NumeroLote>33</NumeroLote>" +
                                                    NfseResposta("501", "10", "A1", "06/03/2024", "C") +
                                                    "</CancelaNfseResposta>"));
    s->Responder(RespostaGeisWeb("CancelaNfse", "<CancelaNfseResposta><NumeroLote>34</NumeroLote>" +
                                                    Msg("E7", "NFS-e já cancelada") + "</CancelaNfseResposta>"));
    Cancelar(*s, "501");
    const TNFSeCancelaNFSeResponse& r = s->c.WebService().CancelaNFSe();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.NumeroLote, "33");
    // The "C" passed as TipoLancamento is what marks the NFS-e as cancelled. Unlike the query
    // above, the cancellation updates the invoice that already holds RPS 10.
    EXPECT_EQ(NotaDoRps(*s, "10")->NFSe().SituacaoNfse, snCancelado);

    Cancelar(*s, "501");
    EXPECT_EQ(Itens(s->c.WebService().CancelaNFSe().Erros()),
              (std::vector<Item>{{"E7", "NFS-e já cancelada"}, {"X203", "Não foi retornado nenhuma NFSe."}}));
    // The lot number is read even when the answer brings only errors.
    EXPECT_EQ(s->c.WebService().CancelaNFSe().NumeroLote, "34");
  }
}

// The answer has no NFS-e, only a number and a link, and that is enough for success: no X203 is
// recorded. The link comes back with its entity resolved.
TEST(GeisWebProvider, LinkAnswer) {
  auto s = NovoGeisWeb();
  s->Responder(RespostaGeisWeb("GeraPDFNFSe", "<GeraPDFNFSeResposta><NumeroNfse>15</NumeroNfse>"
                                              "<Link>https://nfse.geisweb.teste/pdf?n=15&amp;t=1</Link>"
                                              "</GeraPDFNFSeResposta>"));
  ConsultarLink(*s);
  const TNFSeConsultaLinkNFSeResponse& r = s->c.WebService().ConsultaLinkNFSe();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_TRUE(r.Sucesso);
  EXPECT_EQ(r.NumeroNota, "15");
  EXPECT_EQ(r.Link, "https://nfse.geisweb.teste/pdf?n=15&t=1");
}

TEST(GeisWebProvider, AnswersInWindows1252OrNotXml) {
  // The accented letters are the point of the test: each is one byte in Windows-1252 and two in
  // UTF-8, so a wrong reading changes the description.
  const std::string documento = "<EnviaLoteRpsResposta>" + Msg("E1", "Município inválido") + "</EnviaLoteRpsResposta>";
  // The inner document travels as escaped text in an element typed through xsi. This piece also
  // closes the envelope, which is opened in the string after it.
  const std::string corpo = "<soapenv:Body><ns1:EnviaLoteRpsResponse xmlns:ns1=\"urn:geisweb\"><EnviaLoteRpsResposta "
                            "xsi:type=\"xsd:string\">" +
                            EscaparTextoXml(documento) +
                            "</EnviaLoteRpsResposta></ns1:EnviaLoteRpsResponse></soapenv:Body></soapenv:Envelope>";
  // xsi declared on the envelope only: it must stay in scope of the answer.
  const std::string envelope = std::string("<soapenv:Envelope xmlns:soapenv=\"") + CSoap11EnvelopeNS +
                               "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">" + corpo;
  struct Caso {
    const char* nome;
    std::string resposta;
    std::vector<Item> erros;
  };
  // One expected result for the three encodings: the answer must read the same however its bytes
  // arrive.
  const std::vector<Item> lidos = {{"E1", "Município inválido"}, {"X203", "Não foi retornado nenhuma NFSe."}};
  for (const Caso& k :
       {Caso{"Windows-1252 without declaration", NativeStringToAnsi(envelope), lidos},
        Caso{"Windows-1252 declared", NativeStringToAnsi("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + envelope),
             lidos},
        Caso{"UTF-8", envelope, lidos}}) {
    SCOPED_TRACE(k.nome);
    auto s = NovoGeisWeb();
    s->NovaNota("10");
    s->ResponderTexto(k.resposta);
    s->c.Emitir("1", meAutomatico, false);
    EXPECT_EQ(Itens(s->c.WebService().Emite().Erros()), k.erros);
  }
  // Answers from which no document can be read. Plain text ends in X999 and a body made only of
  // blanks in X201.
  struct Falha {
    const char* resposta;
    const char* codigo;
  };
  for (const Falha& k : {Falha{"Servico indisponivel", "X999"}, Falha{" \r\n\t ", "X201"}}) {
    SCOPED_TRACE(k.codigo);
    auto s = NovoGeisWeb();
    s->NovaNota("10");
    s->ResponderTexto(k.resposta);
    s->c.Emitir("1", meAutomatico, false);
    // Exactly one code: when the answer cannot be read, X203 is not added on top.
    EXPECT_EQ(CodigosErro(s->c.WebService().Emite()), std::vector<std::string>{k.codigo});
    EXPECT_FALSE(s->c.WebService().Emite().Sucesso);
  }
}

TEST(GeisWebProvider, SchemaValidation) {
  // The schema files are not shipped: with the validation on, the missing file stops the
  // operation with an X800 before anything is sent.
  {
    auto s = NovoGeisWeb();
    // The scene is created with validation off, so it has to be turned on for this check.
    s->c.Provider()->ConfigSchemas().Validar = true;
    s->NovaNota("10");
    s->c.Emitir("1", meAutomatico, false);
    const TNFSeEventoCollection& erros = s->c.WebService().Emite().Erros();
    ASSERT_EQ(erros.Count(), 1);
    EXPECT_EQ(erros.Items(0).Codigo, "X800");
    // The description must name a schema file, so that the user can tell what is missing.
    EXPECT_NE(erros.Items(0).Descricao.find(".xsd"), std::string::npos) << erros.Items(0).Descricao;
    EXPECT_TRUE(s->http->Requisicoes().empty());
  }
  // A send form the family does not offer.
  {
    auto s = NovoGeisWeb();
    s->c.Provider()->ConfigSchemas().Validar = true;
    s->NovaNota("10");
    // Validation is on here too, but the result is X001 and not the X800 of a missing schema: the
    // send form is refused before any file is looked for.
    s->c.Emitir("1", meLoteAssincrono, false);
    EXPECT_EQ(Itens(s->c.WebService().Emite().Erros()),
              (std::vector<Item>{{"X001", "Serviço não implementado pelo Provedor."}}));
    EXPECT_TRUE(s->http->Requisicoes().empty());
  }
}

TEST(GeisWebProvider, LotCarriesTheSignedRpsEscapedAndEachVerifies) {
  // The signatures are judged by an external tool, so the test is skipped, not failed, on a
  // machine without it.
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = OpcoesGeisWeb();
  o.CertificadoReal = true;
  auto s = NovoGeisWeb(o);
  s->c.Configuracoes().Arquivos().Salvar = true;
  s->c.Configuracoes().Arquivos().PathRPS = (s->dir / "rps").string();
  s->Responder(RespostaGeisWeb("EnviaLoteRps", "<EnviaLoteRpsResposta>" + Msg("E1", "teste") + "</EnviaLoteRpsResposta>"));
  TNFSe& a = s->NovaNota("10");
  a.Tomador.RazaoSocial = "Ana & Bia";
  // Angle brackets and an ampersand inside signed content: an escape undone or repeated on the way
  // would change the text that was signed.
  a.Servico.Discriminacao = "Oleo <5W30> & filtro";
  s->NovaNota("11");
  s->c.Emitir("1", meAutomatico, false);

  const TDFeHttpTeste::Requisicao& req = s->Ultima();
  // Escaped twice on the wire: in the RPS, then as the parameter's text.
  EXPECT_NE(req.Body.find("Ana &amp;amp; Bia"), std::string::npos);
  // Traced for the first bracket: it is written as &lt; in the RPS, and the ampersand of that
  // entity is escaped again when the lot becomes the parameter's text, giving &amp;lt;.
  EXPECT_NE(req.Body.find("&amp;lt;5W30&amp;gt; &amp;amp; filtro"), std::string::npos);
  const std::string lote = Parametro(req.Body, "EnviaLoteRps");
  EXPECT_EQ(lote, s->c.WebService().Emite().ArquivoEnvio);

  // Each RPS the service takes out of the lot is its own signed document.
  std::vector<std::string> rps;
  // The blank after the name limits the match to opening tags with attributes, which each RPS has
  // because of its own xmlns.
  for (size_t i = lote.find("<Rps "); i != std::string::npos; i = lote.find("<Rps ", i + 1)) {
    const size_t fim = lote.find("</Rps>", i);
    ASSERT_NE(fim, std::string::npos);
    // The 6 is the length of the closing tag, so the piece includes it. The RPS is cut out as
    // plain text, with no parsing or rewriting that might alter what was signed.
    rps.push_back(lote.substr(i, fim + 6 - i));
  }
  ASSERT_EQ(rps.size(), 2u) << lote;
  for (size_t i = 0; i < rps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rps[i].rfind(std::string("<Rps xmlns=\"") + kGeisNS + "\">", 0), 0u) << rps[i];
    // An empty URI refers to the whole document that contains the signature. The RPS therefore
    // verifies only as the root of a document, which is why each one is written to its own file
    // below.
    EXPECT_NE(rps[i].find("<Reference URI=\"\">"), std::string::npos) << rps[i];
    // The signed document itself, not a rewrite of it.
    EXPECT_EQ(rps[i], RemoverDeclaracaoXML(s->c.NotasFiscais().Items(static_cast<int>(i))->XmlRps)) << rps[i];
    const auto arquivo = s->dir / ("rps" + std::to_string(i) + "-lido.xml");
    testsupport::WriteFile(arquivo, rps[i]);
    // Counted first, because a file without a signature should not be able to pass as one without
    // failures.
    EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 1);
    EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
  }
  // The RPS files saved verify as well.
  const auto salvos = ArquivosTerminadosEm(s->dir / "rps", ".xml");
  // Without this count the loop below would pass with an empty folder, having verified nothing.
  ASSERT_EQ(salvos.size(), 2u);
  for (const auto& f : salvos) EXPECT_EQ(testsupport::FalhasDeAssinatura(f), std::vector<std::string>{}) << f;
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
