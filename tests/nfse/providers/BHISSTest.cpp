// The BHISS family over the recording transport: its settings, the golden requests of
// every operation in the standard wrapper with CDATA (the unitary GerarNfse with one and
// three RPS), the service namespace the catalogue must give, the unitary send's limits
// and answers, the NFS-e query sent as a range, the writer's switches, the signed
// messages against xmlsec1 and the BHISS schema, and the real messages of the service.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "BHISS.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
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
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The service namespaces of the test catalogue (the real one has none: it comes from
// an installation's catalogue).
const std::string kServico = "http://ws.bhiss.teste";
// The production address is not contained in this one, so a request built with the wrong
// environment's namespace cannot match, and replacing kServico inside a golden text gives exactly
// this address.
const std::string kServicoHom = "http://ws.bhisshomologa.teste";
// The namespace of the messages inside the CDATA sections. It is separate from the service
// namespace, which is bound to ws: on the envelope and begins the SOAPAction.
const std::string kAbrasf = "http://www.abrasf.org.br/nfse.xsd";

// Scenario options with both service namespaces filled in. The order counts: production first,
// homologation second. A test that needs something else changes the returned copy before building
// its Cenario from it.
OpcoesCenario BHISS(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "BHISS";
  o.Producao = Producao;
  o.NameSpace = {kServico, kServicoHom};
  return o;
}

// The cast is to a reference, so a provider of another class throws std::bad_cast and stops the
// test at once instead of letting it read the settings of the wrong family.
TVexaNFSeProviderBHISS& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeProviderBHISS&>(*s.c.Provider()); }

// The service's answer: the ABRASF answer escaped in outputXML of the operation's response.
std::string Resposta(const std::string& Operacao, const std::string& Abrasf) {
  // Escaping makes the inner XML plain text of outputXML, so the provider has to take the text out
  // and parse it a second time. Operacao shapes just the wrapper's name; several tests pass "X"
  // and still expect the errors inside to be read.
  return "<ns2:" + Operacao + "Response xmlns:ns2=\"" + kServico + "\"><outputXML>" + EscaparTextoXml(Abrasf) +
         "</outputXML></ns2:" + Operacao + "Response>";
}

// A refusal with one message under the given root. Where a test compares it, it reads back as the
// item E10, Recusado, Corrija.
std::string Erro(const std::string& Raiz, const std::string& Lista = "ListaMensagemRetorno") {
  return "<" + Raiz + " xmlns=\"" + kAbrasf + "\"><" + Lista + "><MensagemRetorno><Codigo>E10</Codigo>"
         "<Mensagem>Recusado</Mensagem><Correcao>Corrija</Correcao></MensagemRetorno></" + Lista + "></" + Raiz + ">";
}

// The texts of nfseCabecMsg and nfseDadosMsg, and whether each came as CDATA only.
struct Textos {
  // Each text stays empty when its element is not found, so comparing it with the expected text
  // also catches a missing element.
  std::string Elemento, Cabecalho, Dados;
  // Starts true and is cleared by the first child that is not a CDATA section. An element with no
  // children leaves it true, which is why callers compare the texts as well.
  bool CDATA = true;
};
// Parses the envelope and takes the first element under Body as the operation. The nodes belong to
// the local document and go away with it, so what leaves the function is copied into the strings
// of Textos.
Textos LerTextos(const std::string& Envelope) {
  TVexaXmlDocument d;
  d.LoadFromXml(Envelope);
  Textos t;
  const TVexaXmlNode* body = d.Root()->Childrens().FindAnyNs("Body");
  const TVexaXmlNode* op = body ? body->Childrens().Item(0) : nullptr;
  // Without a Body or an operation the result is returned with empty texts, and the comparisons in
  // the calling test report it.
  if (op == nullptr) return t;
  // The name comes without its prefix: the golden test puts "ws:" back in front before comparing.
  t.Elemento = op->Name();
  // Pairs each element name with the member that receives its text, so header and message go
  // through the same steps.
  for (auto [nome, destino] : {std::pair{"nfseCabecMsg", &t.Cabecalho}, std::pair{"nfseDadosMsg", &t.Dados}}) {
    const TVexaXmlNode* n = op->Childrens().FindAnyNs(nome);
    if (n == nullptr) continue;
    *destino = n->Content();
    // The flag is accumulated over both elements, so one ordinary text node beside a CDATA
    // section, in the header or in the message, is enough to clear it.
    for (const TVexaXmlNode* f : n->Childrens()) t.CDATA = t.CDATA && f->NodeType() == ntCData;
  }
  return t;
}

// One row per operation: how to run it, what the request must look like and where its result is
// found. The golden test walks all the rows; the signature test picks some of them by name.
struct OperacaoBHISS {
  // Serves as trace label and also as the key by which the signature test looks a row up, so a
  // name changed here has to change there too.
  const char* Nome;
  // File name in the golden directory. The text is the production form; the homologation form is
  // derived from it.
  const char* Golden;
  const char* Elemento;  // the ws: element of the body
  // Kept apart from the element because it cannot be derived from it: the range query sends
  // ConsultarNfsePorFaixaRequest but its action ends in /ConsultarNfse.
  const char* Acao;      // after the service namespace
  // This does not follow the element's name either: ConsultarNfsePorRps is answered with
  // ConsultarNfseRpsResposta.
  const char* Resposta;  // the ABRASF answer's root
  // Has to lead to exactly one HTTP request, because the tests that run it assert that count. The
  // answer must be queued before it is called.
  std::function<void(Cenario&)> Executar;
  // Gives the response object the component filled, as its base type and without copying it. The
  // lambdas in the table spell out the reference as return type, since a deduced one would drop it
  // and return a copy.
  std::function<TNFSeWebserviceResponse&(Cenario&)> Resultado;
};

// Shared by the asynchronous lot and both unitary rows, because all the sending modes leave their
// result in the same response object.
TNFSeWebserviceResponse& Emite(Cenario& s) { return s.c.WebService().Emite(); }

// Cancellation data with just the note's number and the cancellation code set; the other fields
// keep their defaults.
TInfCancelamento Cancelamento(const std::string& Numero) {
  TInfCancelamento inf;
  inf.NumeroNFSe = Numero;
  inf.CodCancelamento = "1";
  return inf;
}

// The table is built on the first call and lives until the program ends, so pointers to its rows
// stay valid. The rows hold no scenario of their own: each test passes its Cenario in, and nothing
// carries over from one run to the next.
const std::vector<OperacaoBHISS>& Operacoes() {
  static const std::vector<OperacaoBHISS> ops = {
      {"lote", "bhiss_recepcionar_lote.xml", "ws:RecepcionarLoteRpsRequest", "/RecepcionarLoteRps",
       "EnviarLoteRpsResposta",
       [](Cenario& s) {
         s.NovaNota("10");
         s.c.Emitir("1", meAutomatico, false);
       },
       Emite},
      {"unitario", "bhiss_gerar_nfse.xml", "ws:GerarNfseRequest", "/GerarNfse", "GerarNfseResposta",
       [](Cenario& s) {
         s.NovaNota("10");
         s.c.Emitir("1", meUnitario, false);
       },
       Emite},
      {"unitario com tres", "bhiss_gerar_nfse_tres.xml", "ws:GerarNfseRequest", "/GerarNfse", "GerarNfseResposta",
       [](Cenario& s) {
         // Three is the largest number of RPS a unitary send accepts, so this row is the upper
         // edge; four are refused in UnitarySendLimitsAndLotNumber.
         for (const char* n : {"10", "11", "12"}) s.NovaNota(n);
         s.c.Emitir("2", meUnitario, false);
       },
       Emite},
      {"situacao do lote", "bhiss_consultar_situacao.xml", "ws:ConsultarSituacaoLoteRpsRequest",
       "/ConsultarSituacaoLoteRps", "ConsultarSituacaoLoteRpsResposta",
       [](Cenario& s) { s.c.ConsultarSituacao("PROT1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaSituacao(); }},
      {"consulta lote", "bhiss_consultar_lote.xml", "ws:ConsultarLoteRpsRequest", "/ConsultarLoteRps",
       "ConsultarLoteRpsResposta", [](Cenario& s) { s.c.ConsultarLoteRps("PROT1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); }},
      {"consulta por rps", "bhiss_consultar_rps.xml", "ws:ConsultarNfsePorRpsRequest", "/ConsultarNfsePorRps",
       "ConsultarNfseRpsResposta", [](Cenario& s) { s.c.ConsultarNFSePorRps("10", "A", "1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); }},
      {"consulta nfse", "bhiss_consultar_faixa.xml", "ws:ConsultarNfsePorFaixaRequest", "/ConsultarNfse",
       "ConsultarNfseFaixaResposta", [](Cenario& s) { s.c.ConsultarNFSePorFaixa("123", "130", 2); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); }},
      {"cancelamento", "bhiss_cancelar.xml", "ws:CancelarNfseRequest", "/CancelarNfse", "CancelarNfseResposta",
       [](Cenario& s) {
         TInfCancelamento inf = Cancelamento("77");
         s.c.CancelarNFSe(inf);
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); }},
  };
  return ops;
}

// The golden text (empty when the file is missing, which fails the comparison).
std::string Golden(const std::string& Nome) {
  // The stored text is trimmed so that a final line break in the file does not make it differ from
  // the body sent.
  const auto arquivo = testsupport::SourceDir() / "tests/nfse/providers/golden" / Nome;
  return std::filesystem::exists(arquivo) ? Trim(testsupport::ReadFile(arquivo)) : std::string();
}

}  // namespace

TEST(BHISS, OneClassForEveryVersionWithTheFamilysSettings) {
  for (const char* versao : {"", "1.00", "2.02"}) {
    SCOPED_TRACE(versao);
    OpcoesCenario o = BHISS();
    o.Versao = versao;
    Cenario s(o);
    // Asserted before Provedor is called, so that a wrong class is reported as a test failure and
    // not as an exception from the reference cast.
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderBHISS*>(s.c.Provider().get()), nullptr);
    TVexaNFSeProviderBHISS& p = Provedor(s);
    const TConfigGeral& g = p.ConfigGeral();
    EXPECT_EQ(g.QuebradeLinha, "|");
    // This is the limit that the four-RPS case runs into with X003.
    EXPECT_EQ(g.NumMaxRpsGerar, 3);
    // The automatic mode resolves to this, which is why an automatic send goes to
    // RecepcionarLoteRps even with a single RPS.
    EXPECT_EQ(g.ModoEnvio, meLoteAssincrono);
    EXPECT_TRUE(g.ServicosDisponibilizados().EnviarUnitario);
    EXPECT_TRUE(g.ServicosDisponibilizados().EnviarLoteAssincrono && g.ServicosDisponibilizados().ConsultarSituacao &&
                g.ServicosDisponibilizados().ConsultarLote && g.ServicosDisponibilizados().ConsultarRps &&
                g.ServicosDisponibilizados().ConsultarNfse && g.ServicosDisponibilizados().CancelarNfse);
    const TConfigAssinar& a = p.ConfigAssinar();
    // The unitary send has signing switches of its own, RpsGerarNFSe and LoteGerarNFSe, beside
    // those of the lot. With both on, a GerarNfse message with one RPS carries two signatures.
    EXPECT_TRUE(a.Rps && a.LoteRps && a.CancelarNFSe && a.RpsGerarNFSe && a.LoteGerarNFSe);
    // The queries travel unsigned, and the signature test accordingly counts zero signatures in
    // the range query.
    EXPECT_FALSE(a.ConsultarSituacao || a.ConsultarLote || a.ConsultarNFSeRps || a.ConsultarNFSe);
    const TConfigMsgDados& md = p.ConfigMsgDados();
    for (const TDocElement* d : {&md.XmlRps(), &md.LoteRps(), &md.GerarNFSe(), &md.ConsultarNFSe(), &md.CancelarNFSe()})
      EXPECT_EQ(d->xmlns, kAbrasf);
    EXPECT_EQ(md.ConsultarNFSe().DocElemento, "ConsultarNfseFaixaEnvio");
    EXPECT_EQ(md.GerarNFSe().DocElemento, "GerarNfseEnvio");
    // The element inside GerarNfseEnvio that gets signed; it shows up as "GerarNfseEnvio|LoteRps"
    // in the list of signed elements.
    EXPECT_EQ(md.GerarNFSe().InfElemento, "LoteRps");
    EXPECT_EQ(md.DadosCabecalho,
              "<cabecalho versao=\"1.00\" xmlns=\"" + kAbrasf + "\"><versaoDados>1.00</versaoDados></cabecalho>");
    // The name of the attribute that gives LoteRps its versao="1.00" in the sent messages.
    EXPECT_EQ(p.ConfigWebServices().AtribVerLote, "versao");
    EXPECT_EQ(p.ConfigSchemas().GerarNFSe, "nfse.xsd");
  }
}

// Every request against its golden text in production; in homologation the same body
// goes to the homologation address with that environment's service namespace. The
// header and the message travel as CDATA and come back exactly as built.
TEST(BHISS, GoldenRequestsOfEveryOperationInBothEnvironments) {
  for (bool producao : {true, false}) {
    for (const OperacaoBHISS& op : Operacoes()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      Cenario s(BHISS(producao));
      // A refusal is enough here, since the request is what matters, and its error shows at the
      // end that outputXML was opened. It has to be queued before the operation runs.
      s.Responder(Resposta("X", Erro(op.Resposta)));
      op.Executar(s);
      // Asserted, because the checks below read the last request and would have nothing to read if
      // none had been sent.
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      const TNFSeWebserviceResponse& r = op.Resultado(s);
      const std::string servico = producao ? kServico : kServicoHom;
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.MimeType, "text/xml");
      EXPECT_EQ(req.Header("SOAPAction"), servico + op.Acao);
      EXPECT_EQ(InicioEnvelope(req.Body), "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                          "xmlns:ws=\"" + servico + "\">");
      const std::string golden = Golden(op.Golden);
      // One golden file serves both environments: for homologation the service namespace is
      // replaced throughout the text. This holds as long as nothing else in the body depends on
      // the environment.
      EXPECT_EQ(req.Body, producao ? golden : FastStringReplace(golden, kServico, kServicoHom, rfReplaceAll));
      const Textos t = LerTextos(req.Body);
      EXPECT_EQ("ws:" + t.Elemento, op.Elemento);
      EXPECT_TRUE(t.CDATA);
      EXPECT_EQ(t.Cabecalho, Provedor(s).ConfigMsgDados().DadosCabecalho);
      // What was read out of the CDATA section must equal the message the component kept, so
      // wrapping it changed no character.
      EXPECT_EQ(t.Dados, r.ArquivoEnvio);
      // The answer under outputXML was read.
      ASSERT_GE(r.Erros().Count(), 1);
      // The first error is compared and more are allowed, because some answers add one of the
      // reader's own: the range query reports X202 after E10.
      EXPECT_EQ(Itens(r.Erros())[0], (Item{"E10", "Recusado", "Corrija"}));
    }
  }
}

// Without the service namespace in the catalogue nothing is sent.
TEST(BHISS, MissingServiceNamespaceStopsBeforeSending) {
  for (bool producao : {true, false}) {
    OpcoesCenario o = BHISS(producao);
    // Clears the namespaces of both environments, so the current one cannot be covered by the
    // other.
    o.NameSpace = {};
    Cenario s(o);
    s.c.ConsultarLoteRps("PROT1");
    const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
    ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
    const std::string chave = producao ? "(chave ProNameSpace)" : "(chave HomNameSpace)";
    // The message must name the catalogue key of the environment in use, so that whoever reads it
    // knows which entry to fill: ProNameSpace in production, HomNameSpace in homologation.
    EXPECT_NE(r.Erros().Items(0).Descricao.find(chave), std::string::npos) << r.Erros().Items(0).Descricao;
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// Three edges of the unitary send: one RPS too many, none at all, and a lot without a number. The
// first two stop before the transport and need no queued answer; the third is sent.
TEST(BHISS, UnitarySendLimitsAndLotNumber) {
  {
    SCOPED_TRACE("quatro RPS");
    Cenario s(BHISS());
    for (const char* n : {"10", "11", "12", "13"}) s.NovaNota(n);
    s.c.Emitir("1", meUnitario, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    // The text carries both figures, the limit of 3 and the 4 RPS actually loaded.
    EXPECT_EQ(Itens(r.Erros()),
              (std::vector<Item>{{"X003", "Conjunto de RPS transmitidos (máximo de 3 RPS) excedido. Quantidade atual: 4"}}));
    EXPECT_TRUE(s.http->Requisicoes().empty());
    // The count is checked before the message is built and before anything is signed, so a refused
    // send leaves neither a message nor a signed RPS behind.
    EXPECT_TRUE(r.ArquivoEnvio.empty());
    EXPECT_TRUE(s.Assinados.empty());
  }
  {
    SCOPED_TRACE("sem RPS");
    Cenario s(BHISS());
    s.c.Emitir("1", meUnitario, false);
    EXPECT_EQ(CodigosErro(s.c.WebService().Emite()), std::vector<std::string>{"X002"});
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
  {
    SCOPED_TRACE("numero de lote vazio");
    Cenario s(BHISS());
    s.NovaNota("10");
    s.Responder(Resposta("GerarNfse", Erro("GerarNfseResposta")));
    // An empty lot number is not refused: the Id becomes "Lote_" and NumeroLote is written empty.
    // The single error is then E10, the service's own answer.
    s.c.Emitir("", meUnitario, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{"E10"});
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    EXPECT_NE(r.ArquivoEnvio.find("<GerarNfseEnvio xmlns=\"" + kAbrasf +
                                  "\"><LoteRps Id=\"Lote_\" versao=\"1.00\"><NumeroLote></NumeroLote>"),
              std::string::npos)
        << r.ArquivoEnvio;
  }
}

// The automatic mode is the asynchronous lot through Recepcionar; the unitary mode is
// GerarNfse with the lot inside, signed on LoteRps; each RPS is signed in both.
TEST(BHISS, AutomaticModeSendsTheLotAndUnitaryModeGerarNfse) {
  struct Caso {
    TmodoEnvio modo;
    std::string acao, raiz;
    // Each entry is the document element and the signed element, in the order of signing. The RPS
    // comes first because the lot's signature covers the RPS inside it; signing an RPS afterwards
    // would change content already digested.
    std::vector<std::string> assinados;
  };
  for (const Caso& k : {Caso{meAutomatico, "/RecepcionarLoteRps", "EnviarLoteRpsEnvio",
                             {"Rps|InfRps", "EnviarLoteRpsEnvio|LoteRps"}},
                        Caso{meUnitario, "/GerarNfse", "GerarNfseEnvio", {"Rps|InfRps", "GerarNfseEnvio|LoteRps"}}}) {
    SCOPED_TRACE(k.raiz);
    Cenario s(BHISS());
    s.NovaNota("10");
    s.Responder(Resposta("X", Erro("Resposta")));
    s.c.Emitir("7", k.modo, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(s.Ultima().Header("SOAPAction"), kServico + k.acao);
    // Searching backwards from position 0 can match just at the start, so this is a "begins with"
    // test. The lot number 7 has to show both in the Id and in NumeroLote.
    EXPECT_EQ(r.ArquivoEnvio.rfind("<" + k.raiz + " xmlns=\"" + kAbrasf +
                                   "\"><LoteRps Id=\"Lote_7\" versao=\"1.00\"><NumeroLote>7</NumeroLote>"
                                   "<Cnpj>11222333000181</Cnpj><InscricaoMunicipal>12345</InscricaoMunicipal>"
                                   "<QuantidadeRps>1</QuantidadeRps><ListaRps><Rps>",
                                   0),
              0u)
        << r.ArquivoEnvio;
    EXPECT_EQ(s.Assinados, k.assinados);
  }
}

// Reads GerarNfse answers of every shape the reader tells apart: one or several notes, messages in
// either list, an empty list of notes and no list at all.
TEST(BHISS, UnitaryAnswers) {
  const std::string ns = " xmlns=\"" + kAbrasf + "\"";
  // The protocol and the time of receipt; the cases that succeed expect them back as P-55 and
  // 2026-03-10 09:30:00.
  const std::string cabecalho = "<DataRecebimento>2026-03-10T09:30:00</DataRecebimento><Protocolo>P-55</Protocolo>";
  // The messages come under ListaMensagemRetornoLote and carry no Correcao, so the expected items
  // have two parts instead of three.
  const std::string duasMensagens =
      "<ListaMensagemRetornoLote><MensagemRetorno><Codigo>E1</Codigo><Mensagem>Primeira</Mensagem></MensagemRetorno>"
      "<MensagemRetorno><Codigo>E2</Codigo><Mensagem>Segunda</Mensagem></MensagemRetorno></ListaMensagemRetornoLote>";
  struct Caso {
    const char* nome;
    int notas;
    std::string abrasf;
    // Empty means the answer counts as a success.
    std::vector<Item> erros;
    // The NFS-e number each loaded note holds after the answer, in the order the notes were added;
    // an empty string stands for a note that received none.
    std::vector<std::string> numeros;
  };
  // The three notes come back as 322, 321, 323 for RPS 11, 10, 12 and are expected as 321, 322,
  // 323, so they are matched by RPS number and not by position. An empty ListaNfse gives X203 and
  // an absent one X202, but X202 is not added when the answer brings messages.
  const std::vector<Caso> casos = {
      {"uma NFS-e", 1,
       "<GerarNfseResposta" + ns + ">" + cabecalho + "<ListaNfse>" + testsupport::CompNfseTeste("321", "10", 1) +
           "</ListaNfse></GerarNfseResposta>",
       {}, {"321"}},
      {"tres NFS-e", 3,
       "<GerarNfseResposta" + ns + ">" + cabecalho + "<ListaNfse>" +
           testsupport::CompNfseTeste("322", "11", 1, "", false) +
           testsupport::CompNfseTeste("321", "10", 1, "", false) +
           testsupport::CompNfseTeste("323", "12", 1, "", false) + "</ListaNfse></GerarNfseResposta>",
       {}, {"321", "322", "323"}},
      // Each message once, and no list missing: the answer is the messages.
      {"so ListaMensagemRetornoLote", 1, "<GerarNfseResposta" + ns + ">" + duasMensagens + "</GerarNfseResposta>",
       {{"E1", "Primeira"}, {"E2", "Segunda"}}, {""}},
      {"so ListaMensagemRetorno", 1, Erro("GerarNfseResposta"), {{"E10", "Recusado", "Corrija"}}, {""}},
      {"ListaNfse vazia", 1, "<GerarNfseResposta" + ns + ">" + cabecalho + "<ListaNfse/></GerarNfseResposta>",
       {{"X203", "Não foi retornado nenhuma NFSe."}}, {""}},
      {"nada", 1, "<GerarNfseResposta" + ns + ">" + cabecalho + "</GerarNfseResposta>",
       {{"X202", "Lista de NFSe não encontrada! (ListaNfse)"}}, {""}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(BHISS());
    // Saving is switched on with a folder inside the scenario's own directory, because the
    // successful cases check at the end that the note's file exists.
    s.c.Configuracoes().Arquivos().Salvar = true;
    s.c.Configuracoes().Arquivos().PathNFSe = (s.dir / "nfse").string();
    // Numbers the RPS 10, 11 and 12, the numbers the answers refer to; with others no note would
    // be matched.
    for (int i = 0; i < k.notas; ++i) s.NovaNota(std::to_string(10 + i));
    s.Responder(Resposta("GerarNfse", k.abrasf));
    s.c.Emitir("1", meUnitario, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_EQ(r.Sucesso, k.erros.empty());
    std::vector<std::string> numeros;
    // The notes stay in the list after a refusal too, which is why the failing cases expect one
    // empty number and not an empty list.
    for (int i = 0; i < s.c.NotasFiscais().Count(); ++i) numeros.push_back(s.c.NotasFiscais().Items(i)->NFSe().Numero);
    EXPECT_EQ(numeros, k.numeros);
    if (!k.erros.empty()) continue;
    EXPECT_EQ(r.Protocolo, "P-55");
    EXPECT_EQ(r.Data, EncodeDateTime(2026, 3, 10, 9, 30, 0));
    for (int i = 0; i < s.c.NotasFiscais().Count(); ++i)
      EXPECT_TRUE(std::filesystem::exists(s.c.NotasFiscais().Items(i)->NomeArq));
  }
}

// A query by number and one by range both become ConsultarNfseFaixaEnvio; the other query types
// tried here are refused before sending.
TEST(BHISS, NFSeQueryIsAlwaysARange) {
  struct Caso {
    const char* nome;
    TtpConsulta tipo;
    std::string inicial, final;
    int pagina;
    std::string faixa;  // the Faixa element sent; empty when nothing is sent
    // X105 and X001 come from the checks made before sending. After a sent query E10 is the
    // service's refusal and X202 is added because the answer has no list of notes, unlike the
    // unitary send, where messages alone suppress it.
    std::vector<std::string> erros;
  };
  // The rows show how the numbers are cleaned: "12-3" goes out as 123, and an absent final number
  // leaves NumeroNfseFinal out. A single blank passes the check for an empty initial number but is
  // written as an empty element. A query by period gives X001 even with both numbers filled.
  const std::vector<Caso> casos = {
      {"por numero so com o inicial", tcPorNumero, "123", "", 3,
       "<Faixa><NumeroNfseInicial>123</NumeroNfseInicial></Faixa><Pagina>3</Pagina>", {"E10", "X202"}},
      {"por faixa", tcPorFaixa, "12-3", "130", 1,
       "<Faixa><NumeroNfseInicial>123</NumeroNfseInicial><NumeroNfseFinal>130</NumeroNfseFinal></Faixa>"
       "<Pagina>1</Pagina>",
       {"E10", "X202"}},
      {"inicial em branco nao e vazio", tcPorNumero, " ", "", 1,
       "<Faixa><NumeroNfseInicial></NumeroNfseInicial></Faixa><Pagina>1</Pagina>", {"E10", "X202"}},
      {"sem inicial", tcPorFaixa, "", "130", 1, "", {"X105"}},
      {"por periodo", tcPorPeriodo, "1", "2", 1, "", {"X001"}},
      {"servico prestado", tcServicoPrestado, "1", "2", 1, "", {"X001"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(BHISS());
    s.Responder(Resposta("ConsultarNfsePorFaixa", Erro("ConsultarNfseFaixaResposta")));
    TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
    // ConsultarNFSe() takes no arguments: the query is described in the response object itself. It
    // is cleared first and filled afterwards, so nothing from before mixes with the case.
    r.Clear();
    TInfConsultaNFSe& inf = r.InfConsultaNFSe();
    inf.tpConsulta = k.tipo;
    inf.NumeroIniNFSe = k.inicial;
    inf.NumeroFinNFSe = k.final;
    inf.Pagina = k.pagina;
    s.c.ConsultarNFSe();
    EXPECT_EQ(CodigosErro(r), k.erros);
    if (k.faixa.empty()) {
      EXPECT_TRUE(s.http->Requisicoes().empty());
      continue;
    }
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    EXPECT_EQ(r.ArquivoEnvio, "<ConsultarNfseFaixaEnvio xmlns=\"" + kAbrasf + "\"><Prestador><Cnpj>11222333000181</Cnpj>"
                              "<InscricaoMunicipal>12345</InscricaoMunicipal></Prestador>" + k.faixa +
                              "</ConsultarNfseFaixaEnvio>");
  }
}

// The taker's country code is never written; the item code keeps its dot without a
// leading zero, whatever the Params say; the rate is a fraction unless "NaoDividir100".
TEST(BHISS, WriterSwitches) {
  // The rate shows the one switch that works here: 5 is written as 0.0500, a hundredth of it, by
  // default and as 5.0000 with NaoDividir100. NaoFormatarItemServico is given too and must change
  // nothing.
  struct Caso {
    const char* params;
    std::string aliquota;
  };
  for (const Caso& k : {Caso{"", "0.0500"}, Caso{"NaoDividir100:|NaoFormatarItemServico:", "5.0000"}}) {
    SCOPED_TRACE(k.params);
    OpcoesCenario o = BHISS();
    o.Params = k.params;
    Cenario s(o);
    TNFSe& n = s.NovaNota();
    // Given without a dot and with a leading zero, so that both changes show: 0101 has to come out
    // as 1.01.
    n.Servico.ItemListaServico = "0101";
    n.Tomador.Endereco.CodigoMunicipio = "9999999";
    // A country code is filled in on purpose; without one its absence from the XML would prove
    // nothing.
    n.Tomador.Endereco.CodigoPais = 1058;
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    EXPECT_NE(xml.find("<Aliquota>" + k.aliquota + "</Aliquota>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<ItemListaServico>1.01</ItemListaServico>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("CodigoPais"), std::string::npos) << xml;
  }
}

// Every signed message, exactly as it travels in the CDATA section, verifies with
// xmlsec1 (the RPS inside the lot and GerarNfse too); the lot, GerarNfse and the range
// query are valid against the BHISS schema.
TEST(BHISS, SignedMessagesVerifyAndAreValidAgainstTheSchema) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  const std::filesystem::path esquema = testsupport::SharedFile("schemas/providers_uninfe_via_nfselib/BHISS/nfse.xsd");
  // Without the schema file the signatures are still checked and just the validation step is left
  // out.
  const bool comEsquema = !esquema.empty();
  struct Caso {
    std::string nome;
    int assinaturas;
    bool validar;
  };
  // One signature per RPS plus one for the lot: 1 + 1 = 2 for the lot and the single unitary send,
  // 3 + 1 = 4 with three RPS. The query has none, and the cancellation has one of its own.
  const std::vector<Caso> casos = {{"lote", 2, true},         {"unitario", 2, true},       {"unitario com tres", 4, true},
                                   {"consulta nfse", 0, true}, {"cancelamento", 1, false}};
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    // Looks the row up by its name in the operations table; a name that no longer exists there
    // stops the test at the assertion below.
    const OperacaoBHISS* op = nullptr;
    for (const OperacaoBHISS& o : Operacoes())
      if (k.nome == o.Nome) op = &o;
    ASSERT_NE(op, nullptr);
    OpcoesCenario o = BHISS();
    // xmlsec1 checks the signature values themselves, so this test signs with a real certificate
    // and key.
    o.CertificadoReal = true;
    Cenario s(o);
    // Saving must be on, because each RPS is checked again further down from the file written for
    // it.
    s.c.Configuracoes().Arquivos().Salvar = true;
    s.Responder(Resposta("X", Erro("Resposta")));
    op->Executar(s);
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    // Taken from the envelope that was sent and not from the component's copy, so damage done to
    // the message by the CDATA wrapping would show in the digests.
    const std::string enviado = LerTextos(s.Ultima().Body).Dados;
    EXPECT_EQ(op->Resultado(s).ArquivoEnvio, enviado);
    const auto arquivo = s.dir / "enviado.xml";
    testsupport::WriteFile(arquivo, enviado);
    // The count is needed beside the list of failures, since a message without any signature has
    // no failures either; the range query passes that way.
    EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), k.assinaturas);
    EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
    // Each RPS as saved verifies on its own.
    for (int i = 0; i < s.c.NotasFiscais().Count(); ++i) {
      const std::filesystem::path rps = s.c.NotasFiscais().Items(i)->NomeArqRps;
      ASSERT_TRUE(std::filesystem::exists(rps)) << rps;
      EXPECT_EQ(testsupport::ContarAssinaturas(rps), 1) << rps;
      EXPECT_EQ(testsupport::FalhasDeAssinatura(rps), std::vector<std::string>{}) << rps;
    }
    if (!comEsquema || !k.validar) continue;
    std::string saida;
    EXPECT_EQ(testsupport::ValidarComoXmllint(esquema, arquivo, &saida), 0) << saida << "\n" << enviado;
  }
}

// The real messages of the service: an empty range answer and an RPS of its manual.
TEST(BHISS, RealMessagesOfTheService) {
  QV_REQUIRE_SHARED("samples/bhiss_belo_horizonte/sped_nfse_ginfes_fixtures/ConsultarNfseResposta_empty.xml");
  const auto pasta = testsupport::SharedDir() / "samples/bhiss_belo_horizonte/sped_nfse_ginfes_fixtures";
  {
    SCOPED_TRACE("consulta sem NFS-e");
    Cenario s(BHISS());
    // The stored answer is handed over as it is, without the wrapper that Resposta builds, so the
    // reader meets the service's own form.
    s.ResponderTexto(testsupport::ReadFile(pasta / "ConsultarNfseResposta_empty.xml"));
    s.c.ConsultarNFSePorNumero("5");
    const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
    ASSERT_GE(r.Erros().Count(), 1);
    // Finding no note is reported by the service as a message, so the query ends with code 31 and
    // without success.
    EXPECT_EQ(Itens(r.Erros())[0], (Item{"31", "Pesquisa sem retorno de NFS-e"}));
    EXPECT_FALSE(r.Sucesso);
  }
  {
    SCOPED_TRACE("RPS");
    Cenario s(BHISS());
    TNotaFiscal& nota = *s.c.NotasFiscais().New();
    // Reads an RPS that this component did not write into a new, empty note, so the values below
    // can come from nowhere but the XML.
    ASSERT_TRUE(nota.LerXML(testsupport::ReadFile(pasta / "rps_1_00.xml")));
    const TNFSe& n = nota.NFSe();
    EXPECT_EQ(n.IdentificacaoRps.Numero, "11");
    EXPECT_EQ(n.Servico.Valores.ValorServicos, 100);
    EXPECT_EQ(n.Servico.ItemListaServico, "11.01");
    EXPECT_EQ(n.Servico.Discriminacao, "Teste de RPS");
    EXPECT_EQ(n.Tomador.RazaoSocial, "Fulano de Tal");
    EXPECT_EQ(n.Tomador.Endereco.CEP, "30160010");
    EXPECT_EQ(n.Intermediario.Identificacao.CpfCnpj, "99999999000191");
    EXPECT_EQ(n.ConstrucaoCivil.CodigoObra, "1234");
  }
}

// The embedded catalogue names the family for two municipalities with their addresses,
// the message namespace and the service namespace (that of the service's real answers):
// a query goes to the municipality's address in that namespace.
TEST(BHISS, EmbeddedCatalogueMunicipalities) {
  struct Caso {
    int codigo;
    const char* producao;
    const char* homologacao;
  };
  for (const Caso& k : {Caso{3106200, "https://bhissdigital.pbh.gov.br/bhiss-ws/nfse",
                             "https://bhisshomologa.pbh.gov.br/bhiss-ws/nfse"},
                        Caso{4314902, "https://nfe.portoalegre.rs.gov.br/bhiss-ws/nfse",
                             "https://nfse-hom.procempa.com.br/bhiss-ws/nfse"}}) {
    SCOPED_TRACE(k.codigo);
    testsupport::TempDir dir;
    TVexaNFSeX c;
    // Built without Cenario, whose options would supply provider and namespaces; here both have to
    // come from the embedded catalogue.
    c.Configuracoes().Arquivos().SetPathSalvar(dir.str());
    c.Configuracoes().Geral().Salvar = false;
    c.Configuracoes().WebServices().Ambiente = taProducao;
    // Setting the municipality is what selects the provider and its addresses, so it comes before
    // the provider is asked for.
    c.Configuracoes().Geral().SetCodigoMunicipio(k.codigo);
    auto* p = dynamic_cast<TVexaNFSeProviderBHISS*>(c.Provider().get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ConfigGeral().Versao, ve100);
    EXPECT_EQ(p->ConfigWebServices().Producao().Recepcionar, k.producao);
    EXPECT_EQ(p->ConfigWebServices().Homologacao().Recepcionar, k.homologacao);
    // Two different namespaces: XMLNameSpace belongs to the messages, NameSpace to the service.
    // Here the service namespace is the same in both environments, unlike in the test options
    // above.
    EXPECT_EQ(p->ConfigWebServices().Producao().XMLNameSpace, kAbrasf);
    EXPECT_EQ(p->ConfigWebServices().Producao().NameSpace, "http://ws.bhiss.pbh.gov.br");
    EXPECT_EQ(p->ConfigWebServices().Homologacao().NameSpace, "http://ws.bhiss.pbh.gov.br");
    // The recording transport has to be in place before the query, or the request would go to the
    // real address.
    TDFeHttpTeste& http = TDFeHttpTeste::Instalar(c.SSL());
    p->ConfigSchemas().Validar = false;
    // No answer is queued, because just the request is examined. It must go to the same address
    // that was compared for Recepcionar.
    c.ConsultarSituacao("PROT1");
    ASSERT_EQ(http.Requisicoes().size(), 1u);
    EXPECT_EQ(http.Requisicoes()[0].URL, k.producao);
    // The quotes are part of the search, so the whole attribute value has to match and not merely
    // the beginning of a longer address.
    EXPECT_NE(http.Requisicoes()[0].Body.find("\"http://ws.bhiss.pbh.gov.br\""), std::string::npos)
        << http.Requisicoes()[0].Body;
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
