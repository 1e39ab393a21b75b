// The Thema family over the recording transport: the factory and the family's settings,
// golden requests of every operation in both environments, the limited reception chosen
// by the number of invoices in either lot mode, the family's own synchronous lot and its
// answers, the cancellation confirmation, the nature-of-operation descriptions, the
// writer's switches and construction group, signatures as sent (xmlsec1), the ABRASF
// schema of the lot and the vendor's real answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "TestRespostas.hpp"
#include "TestSupport.hpp"
#include "TestXmllint.hpp"
#include "TestXmlsec.hpp"
#include "Thema.Provider.hpp"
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

// The vendor's namespace belongs to the service element in the envelope, and kAbrasf1 below to the
// message escaped inside it. The tests check them in different places, so exchanging one for the
// other fails both the request and the answer checks.
const std::string kServico = "http://server.nfse.thema.inf.br";
const std::string kAbrasf1 = "http://www.abrasf.org.br/ABRASF/arquivos/nfse.xsd";

// The same namespace fills both catalogue entries, so expected requests use one literal in
// production and in homologation. A test that needs another setting changes the returned options
// before building its Cenario from them.
OpcoesCenario Thema(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "Thema";
  o.Producao = Producao;
  o.NameSpace = {kServico, kServico};
  return o;
}

// A cast to a reference throws std::bad_cast when the component holds a provider of another class,
// so the test fails there instead of going on with a null pointer.
TVexaNFSeProviderThema& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeProviderThema&>(*s.c.Provider()); }

// The service's answer: the ABRASF answer, with the vendor's declaration, escaped in
// "ns:return" of "<element>Response".
std::string Resposta(const std::string& Elemento, const std::string& Abrasf) {
  // XML allows one declaration, at the very start, so one that the ABRASF text already carries is
  // removed before the vendor's is put in front. The result is escaped as a whole: "<A/>" travels
  // as "&lt;A/&gt;", which makes it text of ns:return and not child elements.
  return "<ns:" + Elemento + "Response xmlns:ns=\"" + kServico + "\"><ns:return>" +
         EscaparTextoXml("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n" +
                         RemoverDeclaracaoXML(Abrasf)) +
         "</ns:return></ns:" + Elemento + "Response>";
}

// An ABRASF answer root around AConteudo.
std::string Abrasf(const std::string& Raiz, const std::string& AConteudo) {
  // The namespace is declared as default on the root, so unprefixed content inherits it. AConteudo
  // is inserted as it stands and must already be well-formed XML.
  return "<" + Raiz + " xmlns=\"" + kAbrasf1 + "\">" + AConteudo + "</" + Raiz + ">";
}

// The list element around the message is left to the caller, because the family reads messages
// from both ListaMensagemRetorno and ListaMensagemRetornoLote. Texto is not escaped here, so a
// literal with "&" or "<" would spoil the answer.
std::string Mensagem(const std::string& Codigo, const std::string& Texto) {
  return "<MensagemRetorno><Codigo>" + Codigo + "</Codigo><Mensagem>" + Texto + "</Mensagem></MensagemRetorno>";
}

// The message as the service reads it from "xml".
std::string TextoXml(const std::string& Envelope) {
  // The document owns its nodes and ends with this function, so the text is returned as a string
  // and not as a pointer to a node.
  TVexaXmlDocument d;
  d.LoadFromXml(Envelope);
  const TVexaXmlNode* body = d.Root()->Childrens().FindAnyNs("Body");
  // The first child of Body is the service element, whatever its name, and "xml" is looked up
  // under it. When Body or "xml" is absent the result is "(sem xml)", which fails a later
  // comparison with readable text.
  const TVexaXmlNode* xml = body ? body->Childrens().Item(0)->Childrens().FindAnyNs("xml") : nullptr;
  return xml ? xml->Content() : std::string("(sem xml)");
}

// Number 7 and code 1 are part of what thema_cancelar.xml is compared with, and CancellationAnswer
// uses an answer for the same number. Changing them here means changing that golden file too.
void Cancelar(Cenario& s) {
  TInfCancelamento inf;
  inf.NumeroNFSe = "7";
  inf.CodCancelamento = "1";
  s.c.CancelarNFSe(inf);
}

// The path starts at the source directory, so the golden files are found whatever directory the
// test program runs in.
std::filesystem::path Golden(const std::string& AArquivo) {
  return testsupport::SourceDir() / "tests/nfse/providers/golden" / AArquivo;
}

// Each operation of the family: how the component runs it, the service element, the
// ABRASF answer root and the golden message.
struct LinhaThema {
  const char* Nome;
  std::function<void(Cenario&)> Executar;
  // The answer is a reference to an object inside the component: call Ler after Executar and keep
  // the Cenario alive while using it. The lambdas spell out their reference return type because a
  // deduced one would be a copy of the object.
  std::function<TNFSeWebserviceResponse&(Cenario&)> Ler;
  // Elemento builds the simulated answer and also the expected SOAPAction and service element,
  // while Resposta is the root of the ABRASF text inside that answer.
  std::string Elemento, Resposta, Golden;
};

// Both lot modes leave their result in the same Emite answer, so this reader serves their rows
// here and the reception cases of the real answers.
TNFSeWebserviceResponse& Emite(Cenario& s) { return s.c.WebService().Emite(); }

const std::vector<LinhaThema>& Linhas() {
  // The table is built on the first call and lives until the program ends, so callers may hold
  // references to its rows across the whole loop.
  static const std::vector<LinhaThema> t = {
      {"lote assincrono",
       [](Cenario& s) {
         // One invoice keeps the lot within the limit of three, hence the limited reception as
         // element. The synchronous row below names the same element, answer root and golden file,
         // so the two modes must give identical messages.
         s.NovaNota("10");
         s.c.Emitir("1", meLoteAssincrono, false);
       },
       Emite, "recepcionarLoteRpsLimitado", "EnviarLoteRpsResposta", "thema_enviar_lote.xml"},
      {"lote sincrono",
       [](Cenario& s) {
         s.NovaNota("10");
         s.c.Emitir("1", meLoteSincrono, false);
       },
       Emite, "recepcionarLoteRpsLimitado", "EnviarLoteRpsResposta", "thema_enviar_lote.xml"},
      {"situacao do lote", [](Cenario& s) { s.c.ConsultarSituacao("PROT1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaSituacao(); },
       "consultarSituacaoLoteRps", "ConsultarSituacaoLoteRpsResposta", "thema_consultar_situacao.xml"},
      {"consulta lote", [](Cenario& s) { s.c.ConsultarLoteRps("PROT1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); }, "consultarLoteRps",
       "ConsultarLoteRpsResposta", "thema_consultar_lote.xml"},
      {"consulta por rps", [](Cenario& s) { s.c.ConsultarNFSePorRps("10", "A", "1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); },
       "consultarNfsePorRps", "ConsultarNfseRpsResposta", "thema_consultar_rps.xml"},
      {"consulta nfse", [](Cenario& s) { s.c.ConsultarNFSePorNumero("7"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); }, "consultarNfse",
       "ConsultarNfseResposta", "thema_consultar_nfse.xml"},
      {"cancelamento", Cancelar,
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); }, "cancelarNfse",
       "CancelarNfseResposta", "thema_cancelar.xml"},
  };
  return t;
}

}  // namespace

// Each version string, the empty one included, must lead to the same class. The assertion sits
// inside the loop and ends the test at the first version that fails, with SCOPED_TRACE naming it.
TEST(Thema, OneClassForEveryVersionWithTheFamilysSettings) {
  for (const char* versao : {"", "1.00", "2.02", "2.04"}) {
    SCOPED_TRACE(versao);
    OpcoesCenario o = Thema();
    o.Versao = versao;
    Cenario s(o);
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderThema*>(s.c.Provider().get()), nullptr);
  }
  Cenario s(Thema());
  TVexaNFSeProviderThema& p = Provedor(s);
  EXPECT_EQ(p.ConfigGeral().Identificador, "id");
  // Asynchronous is the default mode although both lot services are offered. The unitary service
  // is off, which is why a unitary send later in these tests ends with X999.
  EXPECT_EQ(p.ConfigGeral().ModoEnvio, meLoteAssincrono);
  EXPECT_TRUE(p.ConfigGeral().ServicosDisponibilizados().EnviarLoteAssincrono);
  EXPECT_TRUE(p.ConfigGeral().ServicosDisponibilizados().EnviarLoteSincrono);
  EXPECT_FALSE(p.ConfigGeral().ServicosDisponibilizados().EnviarUnitario);
  // These switches explain the signature counts further down: a lot of two RPS carries 2 + 1 = 3
  // signatures, and a cancellation carries one.
  EXPECT_TRUE(p.ConfigAssinar().Rps);
  EXPECT_TRUE(p.ConfigAssinar().LoteRps);
  EXPECT_TRUE(p.ConfigAssinar().CancelarNFSe);
  EXPECT_FALSE(p.ConfigAssinar().ConsultarLote);
  // The synchronous lot has the same root element as the message of the asynchronous one, which
  // lets both modes share a golden file.
  EXPECT_EQ(p.ConfigMsgDados().LoteRpsSincrono().DocElemento, "EnviarLoteRpsEnvio");
  EXPECT_EQ(p.ConfigMsgDados().LoteRps().xmlns, kAbrasf1);
  EXPECT_EQ(p.ConfigWebServices().VersaoDados, "1.00");
}

// Each request as it travels: the operation's address, the action "urn:" + the service
// element, that element declaring the Thema namespace as its default and holding "xml"
// with the message escaped whole, nothing on the envelope; the message against its
// golden file. A lot of one RPS goes to the limited reception.
TEST(Thema, GoldenRequestsOfEveryOperationInBothEnvironments) {
  // Seven operations in two environments give fourteen runs, each with its own Cenario, so the
  // count of one request below can't include requests of an earlier run.
  for (bool producao : {true, false}) {
    for (const LinhaThema& l : Linhas()) {
      SCOPED_TRACE(std::string(l.Nome) + (producao ? " producao" : " homologacao"));
      Cenario s(Thema(producao));
      // The answer must be in place before the operation runs. A refusal suits every operation,
      // since ListaMensagemRetorno is read the same way under each answer root and no content
      // special to one operation is needed.
      s.Responder(Resposta(l.Elemento, Abrasf(l.Resposta, "<ListaMensagemRetorno>" +
                                                              Mensagem("E160", "Recusado") + "</ListaMensagemRetorno>")));
      l.Executar(s);
      // This stops the test when nothing was sent, because the lines below read the last request.
      // It also proves that neither lot mode makes a second call of its own.
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      TNFSeWebserviceResponse& r = l.Ler(s);
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Method, "POST");
      EXPECT_EQ(req.MimeType, "text/xml");
      EXPECT_EQ(req.Header("SOAPAction"), "urn:" + l.Elemento);
      EXPECT_EQ(InicioEnvelope(req.Body),
                "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">");
      // The expected body is built from the message the component reports as sent, so this checks
      // the wrapping and the escaping but not the message itself. The golden file two checks below
      // covers the content.
      EXPECT_EQ(CorpoSoap(req.Body), "<" + l.Elemento + " xmlns=\"" + kServico + "\"><xml>" +
                                         EscaparTextoXml(r.ArquivoEnvio) + "</xml></" + l.Elemento + ">");
      // The same text is reached the other way, through an XML parser, as the service would read
      // it. Escaping once too often or too little would show here.
      EXPECT_EQ(TextoXml(req.Body), r.ArquivoEnvio);
      // Trim drops the line break that an editor leaves at the end of the golden file; blanks
      // inside the message still count.
      EXPECT_EQ(r.ArquivoEnvio, Trim(testsupport::ReadFile(Golden(l.Golden))));
      // Only the first error is compared, because an operation may add its own after the vendor's:
      // a synchronous answer without ListaNfse also gets X202. On an empty list at(0) throws,
      // which the test reports as a failure.
      EXPECT_EQ(Itens(r.Erros()).at(0), (Item{"E160", "Recusado"}));
      EXPECT_FALSE(r.Sucesso);
    }
  }
}

// Three invoices go to "recepcionarLoteRpsLimitado", four to "recepcionarLoteRps", in the
// asynchronous and the synchronous send alike; the message is the same lot either way.
TEST(Thema, LimitedReceptionByTheNumberOfInvoices) {
  for (TmodoEnvio modo : {meLoteAssincrono, meLoteSincrono}) {
    // Three and four are the two sides of the limit, so moving it by one in either direction fails
    // one of the runs.
    for (int n : {3, 4}) {
      SCOPED_TRACE(std::to_string(modo) + "/" + std::to_string(n));
      const std::string elemento = n <= 3 ? "recepcionarLoteRpsLimitado" : "recepcionarLoteRps";
      Cenario s(Thema());
      for (int i = 0; i < n; ++i) s.NovaNota(std::to_string(10 + i));
      s.Responder(Resposta(elemento, Abrasf("EnviarLoteRpsResposta", "<Protocolo>P-1</Protocolo>")));
      s.c.Emitir("5", modo, false);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      EXPECT_EQ(s.Ultima().Header("SOAPAction"), "urn:" + elemento);
      // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
      // The blank after the element name matters: without it "recepcionarLoteRps" would also match
      // the longer "recepcionarLoteRpsLimitado".
      EXPECT_EQ(CorpoSoap(s.Ultima().Body).rfind("<" + elemento + " xmlns=\"" + kServico + "\"><xml>", 0), 0u);
      const TNFSeEmiteResponse& r = s.c.WebService().Emite();
      EXPECT_EQ(r.ArquivoEnvio.rfind("<EnviarLoteRpsEnvio xmlns=\"" + kAbrasf1 + "\"><LoteRps id=\"Lote_5\">", 0), 0u)
          << r.ArquivoEnvio;
      EXPECT_NE(r.ArquivoEnvio.find("<QuantidadeRps>" + std::to_string(n) + "</QuantidadeRps>"), std::string::npos);
    }
  }
}

// The family's own lot: X002 without invoices and X003 above the maximum, each alone and
// nothing built; no lot-number check; the unitary and test sends build the lot (its RPS
// signed) and stop at the service, which offers neither.
TEST(Thema, SynchronousLotChecksAndForm) {
  {
    Cenario s(Thema());
    // No invoice was added, so the check for an empty lot must come before any XML is built. The
    // empty ArquivoEnvio and the empty request list below show that it stopped there.
    s.c.Emitir("1", meLoteSincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"X002", "Nenhum RPS adicionado ao componente."}}));
    EXPECT_EQ(r.ArquivoEnvio, "");
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
  {
    Cenario s(Thema());
    Provedor(s).ConfigGeral().NumMaxRpsEnviar = 2;
    for (const char* n : {"10", "11", "12"}) s.NovaNota(n);
    // Three invoices against a maximum of 2 give X003 with both figures in the text. The lot
    // number is empty as well, yet X003 stands alone, so the empty number adds no error of its
    // own.
    s.c.Emitir("", meLoteSincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(Itens(r.Erros()),
              (std::vector<Item>{{"X003", "Conjunto de RPS transmitidos (máximo de 2 RPS) excedido. Quantidade atual: 3"}}));
    EXPECT_EQ(r.ArquivoEnvio, "");
    // Signing is costly and may need the certificate's key, so the limit is checked before it: not
    // one RPS was signed.
    EXPECT_TRUE(s.Assinados.empty());
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
  {
    // An empty lot number is no error: the lot carries it empty.
    Cenario s(Thema());
    s.NovaNota("10");
    s.Responder(Resposta("recepcionarLoteRpsLimitado", Abrasf("EnviarLoteRpsResposta", "<ListaNfse/>")));
    s.c.Emitir("", meLoteSincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_NE(r.ArquivoEnvio.find("<LoteRps id=\"Lote_\"><NumeroLote></NumeroLote>"), std::string::npos)
        << r.ArquivoEnvio;
    // The request did go out, and X203 comes from the answer, whose ListaNfse is empty. It says
    // nothing about the empty lot number.
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{"X203"});
    // The order is essential: the lot's signature covers the RPS inside it together with their
    // signatures, so signing an RPS after the lot would break the lot's digest.
    EXPECT_EQ(s.Assinados, (std::vector<std::string>{"Rps|InfRps", "EnviarLoteRpsEnvio|LoteRps"}));
  }
  for (TmodoEnvio modo : {meUnitario, meTeste}) {
    SCOPED_TRACE(modo);
    Cenario s(Thema());
    s.NovaNota("10");
    s.c.Emitir("1", modo, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(r.ArquivoEnvio.rfind("<EnviarLoteRpsEnvio xmlns=\"" + kAbrasf1 + "\"><LoteRps id=\"Lote_1\">", 0), 0u)
        << r.ArquivoEnvio;
    ASSERT_FALSE(s.Assinados.empty());
    EXPECT_EQ(s.Assinados.front(), "Rps|InfRps");
    // The list is asserted to hold exactly one error before Items(0) is read on the next line.
    ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
    EXPECT_NE(r.Erros().Items(0).Descricao.find("não implementado para este provedor"), std::string::npos);
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// The synchronous answer: the vendor's messages once each, the reception data, and each
// NFS-e of ListaNfse into the invoice of its RPS or a new one.
TEST(Thema, SynchronousAnswers) {
  // NFS-e 510 belongs to RPS 10, which the component holds, and 512 to RPS 12, which it does not,
  // since the invoices loaded are 10 and 11. The answer lists 512 first, so the pairing must go by
  // RPS number and not by position.
  const std::string comp10 = testsupport::CompNfseTeste("510", "10", 1, "", false);
  const std::string comp12 = testsupport::CompNfseTeste("512", "12", 1, "", false);
  const std::string erro = Mensagem("E515", "Erro ao validar assinatura.");
  struct Caso {
    const char* nome;
    std::string conteudo;
    std::vector<Item> erros;
    // For the first case the list reads 510, empty, 512: RPS 10 received its NFS-e, RPS 11 got
    // none, and the NFS-e of RPS 12 was added as a third invoice. The other cases keep the two
    // invoices without numbers.
    std::vector<std::string> numeros;  // NFS-e numbers of the invoices afterwards
  };
  const std::vector<Caso> casos = {
      {"duas NFS-e, uma de outro RPS",
       "<DataRecebimento>2026-03-10T09:30:00</DataRecebimento><Protocolo>P-9</Protocolo><ListaNfse>" + comp12 + comp10 +
           "</ListaNfse>",
       {},
       {"510", "", "512"}},
      {"sem ListaNfse, com mensagens do lote",
       "<ListaMensagemRetornoLote>" + erro + "</ListaMensagemRetornoLote>",
       {{"E515", "Erro ao validar assinatura."}, {"X202", "Lista de NFSe não encontrada! (ListaNfse)"}},
       {"", ""}},
      {"ListaNfse sem CompNfse", "<ListaNfse/>", {{"X203", "Não foi retornado nenhuma NFSe."}}, {"", ""}},
      {"as duas listas", "<ListaMensagemRetorno>" + erro + "</ListaMensagemRetorno><ListaMensagemRetornoLote>" +
                             Mensagem("E516", "Lote") + "</ListaMensagemRetornoLote><ListaNfse/>",
       {{"E515", "Erro ao validar assinatura."}, {"E516", "Lote"}, {"X203", "Não foi retornado nenhuma NFSe."}},
       {"", ""}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Thema());
    s.NovaNota("10");
    s.NovaNota("11");
    s.Responder(Resposta("recepcionarLoteRpsLimitado", Abrasf("EnviarLoteRpsResposta", k.conteudo)));
    s.c.Emitir("1", meLoteSincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    // The whole list is compared, order included: first the messages of ListaMensagemRetorno, then
    // those of ListaMensagemRetornoLote, and last the component's own X202 or X203. A message read
    // twice would fail here.
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_EQ(r.Sucesso, k.erros.empty());
    std::vector<std::string> numeros;
    for (int i = 0; i < s.c.NotasFiscais().Count(); ++i) numeros.push_back(s.c.NotasFiscais().Items(i)->NFSe().Numero);
    EXPECT_EQ(numeros, k.numeros);
    if (k.erros.empty()) {
      EXPECT_EQ(r.Protocolo, "P-9");
      EXPECT_GT(r.Data, 0);
    }
  }
  {
    // Nothing readable: X999 with the reason.
    Cenario s(Thema());
    s.NovaNota("10");
    // The closing tag is cut short on purpose, so the text is not well-formed XML and there is no
    // envelope to take an answer from.
    s.ResponderTexto("<html>erro interno</html");
    s.c.Emitir("1", meLoteSincrono, false);
    EXPECT_EQ(CodigosErro(s.c.WebService().Emite()), std::vector<std::string>{"X999"});
  }
}

// The NFS-e of a synchronous answer is kept as received, with the ABRASF namespace as
// default on the answer's root or with a prefix: read once, and its signature verifies in
// the saved file.
TEST(Thema, SynchronousAnswerKeepsTheNFSeIntact) {
  // The answer is signed and later verified with the external xmlsec1 tool, so without it the test
  // is skipped and not failed.
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  // P holds the colon as well, so it can stand directly before an element name. The declaration
  // needs the other form, which is why it is written as "xmlns" for the empty prefix and
  // "xmlns:ns2" otherwise.
  for (const std::string P : {"", "ns2:"}) {
    SCOPED_TRACE(P);
    Cenario s(Thema());
    // With saving switched on the NFS-e is written to disk, and the checks below work on that
    // file.
    s.c.Configuracoes().Arquivos().Salvar = true;
    s.c.Configuracoes().Arquivos().PathNFSe = (s.dir / "nfse").string();
    const testsupport::TestCert prefeitura = testsupport::MakeTestCert(s.dir.path(), "prefeitura");
    s.NovaNota("10");
    const std::string abrasf = "<" + P + "EnviarLoteRpsResposta xmlns" + (P.empty() ? "" : ":ns2") + "=\"" +
                               kAbrasf1 + "\"><" + P + "Protocolo>P-9</" + P + "Protocolo><" + P + "ListaNfse>" +
                               testsupport::CompNfseTeste("321", "10", 1, P) + "</" + P + "ListaNfse></" + P +
                               "EnviarLoteRpsResposta>";
    // The signature is made on the plain ABRASF text, before Resposta escapes it. Unescaping,
    // cutting out the NFS-e and saving it must therefore keep the signed content unchanged, or the
    // digest no longer matches.
    s.Responder(Resposta("recepcionarLoteRpsLimitado", testsupport::AssinarComXmlsec1(abrasf, prefeitura)));
    s.c.Emitir("1", meLoteSincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    // The NFS-e names RPS 10, so it fills the invoice already loaded; a count of 2 would mean that
    // it was added as a new one.
    ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
    const TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
    EXPECT_EQ(nota.NFSe().Numero, "321");
    EXPECT_EQ(nota.NFSe().Servico.Discriminacao, testsupport::kDiscriminacaoLida);
    ASSERT_TRUE(std::filesystem::exists(nota.NomeArq)) << nota.NomeArq;
    const std::string salvo = testsupport::ReadFile(nota.NomeArq);
    // In the answer the namespace is declared on the root, outside CompNfse. Once cut out, the
    // element must carry that declaration itself: without it the prefix would be unbound, or the
    // default namespace lost, and the signature would not verify.
    EXPECT_NE(salvo.find("<" + P + "CompNfse xmlns" + (P.empty() ? "" : ":ns2") + "=\"" + kAbrasf1 + "\""),
              std::string::npos)
        << salvo;
    EXPECT_EQ(testsupport::ContarAssinaturas(nota.NomeArq), 1);
    EXPECT_EQ(testsupport::FalhasDeAssinatura(nota.NomeArq), std::vector<std::string>{});
  }
}

// A confirmed cancellation inside a returned NFS-e: the simpler form of the vendor.
TEST(Thema, CancellationConfirmationInsideTheNFSe) {
  struct Caso {
    std::string confirmacao;
    const char* situacao;
  };
  // The date decides: filled in directly under Confirmacao it marks the note as cancelled, while
  // an empty date, or a missing confirmation, leaves the description empty and SucessoCanc false.
  const std::vector<Caso> casos = {
      {"<NfseCancelamento><Confirmacao><DataHoraCancelamento>2026-03-11T10:00:00</DataHoraCancelamento>"
       "</Confirmacao></NfseCancelamento>",
       "Nota Cancelada"},
      {"<NfseCancelamento><Confirmacao><DataHoraCancelamento></DataHoraCancelamento></Confirmacao></NfseCancelamento>",
       ""},
      // The base's form is not the vendor's.
      {"<NfseCancelamento><Confirmacao><InfConfirmacaoCancelamento><Sucesso>true</Sucesso><DataHora>"
       "2026-03-11T10:00:00</DataHora></InfConfirmacaoCancelamento></Confirmacao></NfseCancelamento>",
       ""},
      {"", ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.confirmacao);
    Cenario s(Thema());
    std::string comp = testsupport::CompNfseTeste("321", "10", 1, "", false);
    // Searching from the end finds the closing tag of the whole CompNfse, so the confirmation
    // becomes its last child, after the note itself.
    comp.insert(comp.rfind("</CompNfse>"), k.confirmacao);
    s.Responder(Resposta("consultarNfsePorRps", Abrasf("ConsultarNfseRpsResposta", comp)));
    s.c.ConsultarNFSePorRps("10", "A", "1");
    const TNFSeConsultaNFSeporRpsResponse& r = s.c.WebService().ConsultaNFSeporRps();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_EQ(r.NumeroNota, "321");
    EXPECT_EQ(r.DescSituacao, k.situacao);
    EXPECT_EQ(r.SucessoCanc, std::string(k.situacao) == "Nota Cancelada");
  }
}

// The cancellation answer the vendor gives: the confirmation's date under
// Cancelamento/Confirmacao.
TEST(Thema, CancellationAnswer) {
  Cenario s(Thema());
  s.Responder(Resposta(
      "cancelarNfse",
      Abrasf("CancelarNfseResposta",
             "<Cancelamento><Confirmacao><Pedido><InfPedidoCancelamento id=\"Canc_7\"><IdentificacaoNfse>"
             "<Numero>7</Numero><Cnpj>11222333000181</Cnpj><InscricaoMunicipal>12345</InscricaoMunicipal>"
             "<CodigoMunicipio>9999901</CodigoMunicipio></IdentificacaoNfse><CodigoCancelamento>1"
             "</CodigoCancelamento></InfPedidoCancelamento></Pedido><DataHoraCancelamento>2026-03-11T10:00:00"
             "</DataHoraCancelamento></Confirmacao></Cancelamento>")));
  Cancelar(s);
  const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  // The answer has no status field; the situation is reported as "Cancelado" for an answer that
  // brings the confirmation's date.
  EXPECT_EQ(r.RetCancelamento().Situacao, "Cancelado");
  EXPECT_GT(r.RetCancelamento().DataHora, 0);
  // The request is repeated inside the confirmation, and its number is read back from there; it is
  // the number that Cancelar asked for.
  EXPECT_EQ(r.RetCancelamento().Pedido().IdentificacaoNfse.Numero, "7");
}

TEST(Thema, NatureOfOperationDescriptions) {
  Cenario s(Thema());
  TVexaNFSeProviderThema& p = Provedor(s);
  // The two digits of the constant give the code in the text: no50 becomes "5.0" and no54 becomes
  // "5.4". The texts are compared letter by letter, accents included.
  EXPECT_EQ(p.NaturezaOperacaoDescricao(no50), "5.0 - Prestação de Serviços no Município");
  EXPECT_EQ(p.NaturezaOperacaoDescricao(no54),
            "5.4 - Imposto devido ao municipio, com obrigação de retenção na fonte, tributado de acordo com o Regime "
            "único Arrec.");
  EXPECT_EQ(p.NaturezaOperacaoDescricao(no66), "6.6 - Imune");
  EXPECT_EQ(p.NaturezaOperacaoDescricao(no72), "7.2 - Não tributável");
  // The code and " - " only, the blank kept.
  EXPECT_EQ(p.NaturezaOperacaoDescricao(no59), "5.9 - ");
  EXPECT_EQ(p.NaturezaOperacaoDescricao(no78), "7.8 - ");
  EXPECT_EQ(p.NaturezaOperacaoDescricao(no79), "7.9 - ");
  // Outside the vendor's table: the base's text.
  auto base = TVexaNFSeXProviderManager::GetProvider(&s.c, proISSRio, ve100);
  ASSERT_NE(base, nullptr);
  // Another family's provider supplies the base's text for comparison, which avoids repeating the
  // literal here. The check after it rules out that both are merely empty.
  EXPECT_EQ(p.NaturezaOperacaoDescricao(no1), base->NaturezaOperacaoDescricao(no1));
  EXPECT_FALSE(p.NaturezaOperacaoDescricao(no1).empty());
}

// The rate as a fraction unless "NaoDividir100"; the rate and the federal and ISS
// amounts always written; the construction group under the vendor's name.
TEST(Thema, WriterSwitchesAndConstructionGroup) {
  // The test invoice has a rate of 5: by default it is written divided by 100, as 0.0500, and with
  // the parameter as it stands, 5.0000. The parameter goes in before the Cenario is built.
  for (const auto& [params, aliquota] :
       std::vector<std::pair<std::string, std::string>>{{"", "0.0500"}, {"NaoDividir100:", "5.0000"}}) {
    SCOPED_TRACE(params);
    OpcoesCenario o = Thema();
    o.Params = params;
    Cenario s(o);
    s.NovaNota();
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    EXPECT_NE(xml.find("<Aliquota>" + aliquota + "</Aliquota>"), std::string::npos) << xml;
  }
  Cenario s(Thema());
  TNFSe& n = s.NovaNota();
  // A rate of zero shows that the tag is written even without a value, where an optional field
  // would be left out.
  n.Servico.Valores.Aliquota = 0;
  std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
  // The search text ends after two decimals, so it accepts "0.00" for the amounts and "0.0000" for
  // the rate alike.
  for (const char* tag : {"Aliquota", "ValorPis", "ValorCofins", "ValorInss", "ValorIr", "ValorCsll", "ValorIss"})
    EXPECT_NE(xml.find(std::string("<") + tag + ">0.00"), std::string::npos) << tag << xml;
  EXPECT_EQ(xml.find("ContrucaoCivil"), std::string::npos);
  EXPECT_EQ(xml.find("ConstrucaoCivil"), std::string::npos);
  EXPECT_NE(xml.find("<InfRps id=\""), std::string::npos) << xml;

  // The work's code alone brings the group in, with Art written as an empty element. n still
  // refers to the invoice inside the component, so the next GerarXML sees the change.
  n.ConstrucaoCivil.CodigoObra = "OBRA-1";
  xml = s.c.NotasFiscais().Items(0)->GerarXML();
  EXPECT_NE(xml.find("<ContrucaoCivil><CodigoObra>OBRA-1</CodigoObra><Art></Art></ContrucaoCivil></InfRps>"),
            std::string::npos)
      << xml;
  EXPECT_EQ(xml.find("ConstrucaoCivil"), std::string::npos);
}

// Written, read and written again: the same RPS, the construction group included; the
// reader takes the vendor's group and leaves the standard's name alone.
TEST(Thema, WriterAndReaderAreInverse) {
  // The first variant leaves the group out, the second adds characters that must be escaped in
  // XML, and the third fills the group without Art plus optional fields of the customer and the
  // service.
  const std::vector<std::function<void(TNFSe&)>> variantes = {
      [](TNFSe&) {},
      [](TNFSe& n) {
        n.ConstrucaoCivil.CodigoObra = "OBRA-1";
        n.ConstrucaoCivil.Art = "ART-9";
        n.Servico.Valores.ValorPis = 1.5;
        n.Servico.Discriminacao = "Manutencao & suporte <urgente>";
      },
      [](TNFSe& n) {
        n.ConstrucaoCivil.CodigoObra = "OBRA-2";
        n.Tomador.IdentificacaoTomador.CpfCnpj = "11222333000181";
        n.Servico.CodigoCnae = "9602501";
      },
  };
  for (size_t i = 0; i < variantes.size(); ++i) {
    SCOPED_TRACE(i);
    Cenario s(Thema());
    variantes[i](s.NovaNota());
    const std::string primeiro = s.c.NotasFiscais().Items(0)->GerarXML();
    // Reading happens in a second component, so nothing left over in the first one can hide a
    // field that the reader misses.
    Cenario t(Thema());
    ASSERT_TRUE(t.c.NotasFiscais().LoadFromString(primeiro, false));
    EXPECT_EQ(t.c.NotasFiscais().Items(0)->NFSe().ConstrucaoCivil.CodigoObra,
              s.c.NotasFiscais().Items(0)->NFSe().ConstrucaoCivil.CodigoObra);
    // Comparing the two texts covers every field the writer puts out at once. A field that the
    // writer leaves out would go unnoticed, so the work's code is also compared on its own above.
    EXPECT_EQ(t.c.NotasFiscais().Items(0)->GerarXML(), primeiro);
  }
  Cenario s(Thema());
  const std::string comp = testsupport::CompNfseTeste("321", "10", 1, "", false);
  // The same group is offered under both spellings: "ContrucaoCivil" gives the code OB-7, while
  // "ConstrucaoCivil" is passed over and the code stays empty. The text still loads in both cases.
  for (const auto& [grupo, obra] : std::vector<std::pair<std::string, std::string>>{
           {"<ContrucaoCivil><CodigoObra>OB-7</CodigoObra><Art>A-1</Art></ContrucaoCivil>", "OB-7"},
           {"<ConstrucaoCivil><CodigoObra>OB-8</CodigoObra><Art>A-1</Art></ConstrucaoCivil>", ""}}) {
    std::string texto = comp;
    texto.insert(texto.find("</InfNfse>"), grupo);
    Cenario t(Thema());
    ASSERT_TRUE(t.c.NotasFiscais().LoadFromString(texto, false));
    EXPECT_EQ(t.c.NotasFiscais().Items(0)->NFSe().ConstrucaoCivil.CodigoObra, obra);
  }
}

// The signed RPS (as saved), the lot of both modes and the cancellation, exactly as
// sent, verify with xmlsec1; the signed lot validates against the ABRASF 1.00 schema.
TEST(Thema, SignedDocumentsVerifyAsSent) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = Thema();
  o.CertificadoReal = true;
  Cenario s(o);
  // Saving must be on, because the signed RPS are later looked up as files in the scenario's
  // directory.
  s.c.Configuracoes().Arquivos().Salvar = true;
  // Characters with a meaning in XML are escaped once inside the signed message and again when the
  // message is placed in the envelope. If either step changed the text, the signature would fail.
  s.NovaNota("10").Servico.Discriminacao = "Corte & escova <promo> id=\"x\"";
  s.NovaNota("11").ConstrucaoCivil.CodigoObra = "OBRA-1";
  const std::string resposta = Resposta("recepcionarLoteRpsLimitado", Abrasf("EnviarLoteRpsResposta", "<ListaNfse/>"));
  s.Responder(resposta);
  s.c.Emitir("1", meLoteAssincrono, false);
  // The answer is supplied again before the second send, so that each send has its own.
  s.Responder(resposta);
  s.c.Emitir("2", meLoteSincrono, false);
  // The cancellation is refused on purpose: what is verified is the document sent, and its
  // signature does not depend on the answer.
  s.Responder(Resposta("cancelarNfse", Abrasf("CancelarNfseResposta", "<ListaMensagemRetorno>" +
                                                                          Mensagem("E1", "x") + "</ListaMensagemRetorno>")));
  Cancelar(s);
  ASSERT_EQ(s.http->Requisicoes().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // This undoes the envelope's escaping once and yields the message as the service would verify
    // it. It is written to a file because xmlsec1 works on files.
    const std::string enviado = TextoXml(s.http->Requisicoes()[i].Body);
    const auto arquivo = s.dir / ("enviado" + std::to_string(i) + ".xml");
    testsupport::WriteFile(arquivo, enviado);
    // The lot holds the two signed RPS and its own signature.
    EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), i < 2 ? 3 : 1);
    EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
  }
  const auto rps = ArquivosTerminadosEm(s.dir.path(), "-rps.xml");
  // Without this check an empty directory would let the loop below pass with nothing verified.
  ASSERT_FALSE(rps.empty());
  for (const auto& arquivo : rps) {
    SCOPED_TRACE(arquivo.string());
    EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 1);
    EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
  }
}

// The signed lot of both modes, as sent, validates against the ABRASF 1.00 schema (the
// lot is in the ABRASF namespace; only the service element carries the vendor's), whose
// construction group is the "ContrucaoCivil" the family writes.
TEST(Thema, SignedLotMatchesTheABRASFSchema) {
  QV_REQUIRE_SHARED("schemas/abrasf_v1.00/nfse.xsd");
  const auto xsd = testsupport::SharedDir() / "schemas/abrasf_v1.00/nfse.xsd";
  for (TmodoEnvio modo : {meLoteAssincrono, meLoteSincrono}) {
    SCOPED_TRACE(modo);
    OpcoesCenario o = Thema();
    o.CertificadoReal = true;
    Cenario s(o);
    // The first invoice has a customer document and the construction group, the second has neither
    // set here, so the schema is tried on both forms in one lot.
    TNFSe& n = s.NovaNota("10");
    n.Tomador.IdentificacaoTomador.CpfCnpj = "11144477735";
    n.ConstrucaoCivil.CodigoObra = "OBRA-1";
    n.ConstrucaoCivil.Art = "ART-1";
    s.NovaNota("11");
    s.Responder(Resposta("recepcionarLoteRpsLimitado", Abrasf("EnviarLoteRpsResposta", "<ListaNfse/>")));
    s.c.Emitir("1", modo, false);
    const std::string enviado = TextoXml(s.Ultima().Body);
    const auto arquivo = s.dir / "lote.xml";
    testsupport::WriteFile(arquivo, enviado);
    std::string saida;
    // The validator returns 0 for a valid document and puts its messages in saida, which are shown
    // with the XML when the check fails.
    const int rc = testsupport::ValidarComoXmllint(xsd, arquivo, &saida);
    EXPECT_EQ(rc, 0) << saida << "\n" << enviado;
  }
}

// Without the service namespace in the catalogue nothing is sent, and the error names
// the catalogue key.
TEST(Thema, MissingServiceNamespaceStopsBeforeSending) {
  OpcoesCenario o = Thema(false);
  // Emptying the options removes the entries that Thema() filled in. The scenario runs in
  // homologation, so the error must name that environment's key, HomNameSpace.
  o.NameSpace = {};
  Cenario s(o);
  s.c.ConsultarSituacao("PROT1");
  const TNFSeConsultaSituacaoResponse& r = s.c.WebService().ConsultaSituacao();
  ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
  EXPECT_NE(r.Erros().Items(0).Descricao.find("(chave HomNameSpace)"), std::string::npos)
      << r.Erros().Items(0).Descricao;
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

// The vendor's real answers, read by the family as they came.
TEST(Thema, RealAnswersOfTheVendor) {
  QV_REQUIRE_SHARED("samples/thema_v1/br_nfe_responses/consulta_nfse/nfse_complete.xml");
  const auto pasta = testsupport::SharedDir() / "samples/thema_v1/br_nfe_responses";
  auto ler = [&](const std::string& AArquivo) { return testsupport::ReadFile(pasta / AArquivo); };
  {
    Cenario s(Thema());
    // The stored file is handed over as it is, envelope included, whereas the other tests wrap a
    // built answer with Resposta.
    s.ResponderTexto(ler("consulta_nfse/nfse_complete.xml"));
    s.c.ConsultarNFSePorNumero("201600000000003");
    const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
    const TNFSe& n = s.c.NotasFiscais().Items(0)->NFSe();
    EXPECT_EQ(n.Numero, "201600000000003");
    EXPECT_EQ(n.CodigoVerificacao, "1004156850");
    EXPECT_EQ(n.IdentificacaoRps.Numero, "15");
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorServicos, 1700);
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorIss, 33.72);
    // The net amount the municipality issued (the other values give 1663.04).
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorLiquidoNfse, 1663.02);
    EXPECT_EQ(n.Servico.Discriminacao, "1 TESTE WEBSERVICE: R$ 5,00");
    EXPECT_EQ(n.Prestador.RazaoSocial, "EMPRESA EMITENTE LTDA");
    EXPECT_EQ(n.Tomador.RazaoSocial, "BRUNO MUCELINI MERGEN");
    EXPECT_EQ(n.Tomador.IdentificacaoTomador.CpfCnpj, "08670364000");
    // This answer's NFS-e leaves the work's code empty, so the reader must not fill it from
    // elsewhere.
    EXPECT_EQ(n.ConstrucaoCivil.CodigoObra, "");
  }
  struct Caso {
    const char* arquivo;
    std::function<void(Cenario&)> executar;
    std::function<TNFSeWebserviceResponse&(Cenario&)> resposta;
    std::vector<std::string> erros;
  };
  // Each row runs the operation that its stored answer belongs to. The codes are compared as full
  // lists: E89 is expected twice for the RPS query, and the NFS-e query adds the component's X203
  // to the vendor's E46 because no note came back.
  const std::vector<Caso> casos = {
      {"consulta_nfse_por_rps/fault.xml", [](Cenario& s) { s.c.ConsultarNFSePorRps("15", "SN", "1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); }, {"E89", "E89"}},
      {"consulta_lote_rps/fault.xml", [](Cenario& s) { s.c.ConsultarLoteRps("1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); }, {"E86"}},
      {"recepcao_lote_rps/error.xml",
       [](Cenario& s) {
         // Four invoices exceed the limit of three and lead to the plain reception, the service
         // this answer is for. The row after it sends one invoice and so uses the limited one.
         for (int i = 0; i < 4; ++i) s.NovaNota(std::to_string(10 + i));
         s.c.Emitir("1", meLoteAssincrono, false);
       },
       Emite, {"E515"}},
      {"recepcao_lote_rps_limitado/error.xml",
       [](Cenario& s) {
         s.NovaNota("10");
         s.c.Emitir("14", meLoteAssincrono, false);
       },
       Emite, {"E500"}},
      {"cancela_nfse/fault.xml", Cancelar,
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); }, {"E505"}},
      {"consulta_situacao_lote_rps/unreceived.xml", [](Cenario& s) { s.c.ConsultarSituacao("1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaSituacao(); }, {"E86"}},
      {"consulta_nfse/fault.xml", [](Cenario& s) { s.c.ConsultarNFSePorNumero("1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); }, {"E46", "X203"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.arquivo);
    Cenario s(Thema());
    s.ResponderTexto(ler(k.arquivo));
    k.executar(s);
    EXPECT_EQ(CodigosErro(k.resposta(s)), k.erros);
  }
  {
    // The RPS query's answer carries its NFS-e inside ListaNfse, as the vendor's NFS-e
    // query does: the vendor's NFS-e under the RPS query's answer elements.
    Cenario s(Thema());
    std::string resposta = ler("consulta_nfse/nfse_complete.xml");
    // The two names differ in their endings as well as in their first letter, so neither
    // replacement touches the other's text. Both the outer service element and the ABRASF root
    // inside it must change, or the answer would not fit the RPS query.
    resposta = StringReplace(resposta, "consultarNfseResponse", "consultarNfsePorRpsResponse", rfReplaceAll);
    resposta = StringReplace(resposta, "ConsultarNfseResposta", "ConsultarNfseRpsResposta", rfReplaceAll);
    s.ResponderTexto(resposta);
    s.c.ConsultarNFSePorRps("15", "SN", "1");
    const TNFSeConsultaNFSeporRpsResponse& r = s.c.WebService().ConsultaNFSeporRps();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.NumeroNota, "201600000000003");
    EXPECT_EQ(r.CodigoVerificacao, "1004156850");
    // No invoice was loaded beforehand, so the single one found here was created from the answer.
    ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "201600000000003");
    EXPECT_DOUBLE_EQ(s.c.NotasFiscais().Items(0)->NFSe().Servico.Valores.ValorLiquidoNfse, 1663.02);
  }
  for (const auto& [arquivo, situacao] :
       std::vector<std::pair<std::string, std::string>>{{"consulta_situacao_lote_rps/success.xml", "4"},
                                                        {"consulta_situacao_lote_rps/error.xml", "3"}}) {
    SCOPED_TRACE(arquivo);
    Cenario s(Thema());
    s.ResponderTexto(ler(arquivo));
    s.c.ConsultarSituacao("1");
    const TNFSeConsultaSituacaoResponse& r = s.c.WebService().ConsultaSituacao();
    // Even the file named as an error gives no error codes: the query itself succeeded, and the
    // lot's outcome is told by Situacao, "3" there and "4" in the other.
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_EQ(r.Situacao, situacao);
    // The lot number comes from the answer; the query above passed just the protocol "1".
    EXPECT_EQ(r.NumeroLote, "11");
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
