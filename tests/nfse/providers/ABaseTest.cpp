// The ABase family over the recording transport: the four operations in both
// environments, the send modes it does not offer, its own reading of the query by RPS,
// the embedded catalogue and a signed lot checked by xmlsec1.
#include <gtest/gtest.h>

#include "ABase.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
#include "TestRespostas.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Stands both as the namespace of the service's elements and as the stem of the SOAPAction, which
// is this text, a slash and the operation name.
const std::string kServico = "http://nfse.abase.com.br/NFSeWS";
// Must stay above kCabecalho, which is built from it: strings at namespace scope in one source
// file are initialised from top to bottom.
const std::string kSchema = "http://nfse.abase.com.br/nfse.xsd";

// The starting options of the scenarios here. A test that needs another version, namespace or
// certificate changes its copy before building the Cenario from it. Both NameSpace entries hold
// the same text, so the expected SOAPAction does not vary with the environment.
OpcoesCenario ABase(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "ABase";
  o.Versao = "2.01";
  o.Producao = Producao;
  o.NameSpace = {kServico, kServico};
  return o;
}

// Operacao is the bare name, to which RespostaABase adds "Response" and "Result"; Resposta is the
// root element of the answer escaped inside.
struct LinhaABase {
  TMetodo Metodo;
  std::string Operacao, Resposta;
};
// The two names of a row cannot be derived from each other: the service says "ConsultaLoteRps"
// where the answer's root is "ConsultarLoteRpsResposta", and "RecepcionarLoteRps" is answered by
// "EnviarLoteRpsResposta".
const std::vector<LinhaABase> kTabela = {
    {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta"},
    {tmConsultarLote, "ConsultaLoteRps", "ConsultarLoteRpsResposta"},
    {tmConsultarNFSePorRps, "ConsultaNfseRps", "ConsultarNfseRpsResposta"},
    {tmCancelarNFSe, "CancelaNfse", "CancelarNfseResposta"},
};

// The service's answer: the operation's Response/Result with the ABRASF answer escaped.
std::string RespostaABase(const std::string& Operacao, const std::string& Abrasf) {
  // Abrasf comes in as plain markup and is escaped here, once. The inner XML declaration can
  // travel only because it becomes text; as markup it would be illegal in the middle of a
  // document.
  return "<" + Operacao + "Response xmlns=\"" + kServico + "\"><" + Operacao + "Result>" +
         EscaparTextoXml("<?xml version=\"1.0\" encoding=\"utf-8\"?>" + Abrasf) + "</" + Operacao + "Result></" +
         Operacao + "Response>";
}

// Compared as exact text inside the SOAP body, so the order of the attributes and the absence of
// blanks matter.
const std::string kCabecalho = "<cabecalho versao=\"2.01\" xmlns=\"" + kSchema +
                               "\"><versaoDados>2.01</versaoDados></cabecalho>";

// Conteudo goes under the root unescaped, since RespostaABase escapes the whole answer afterwards.
// Empty content leaves a root without children, the "no CompNfse" case.
std::string RespostaRps(const std::string& Conteudo) {
  return RespostaABase("ConsultaNfseRps", "<ConsultarNfseRpsResposta xmlns=\"" + kSchema + "\">" + Conteudo +
                                              "</ConsultarNfseRpsResposta>");
}

}  // namespace

TEST(ABase, FactoryServesEveryVersionWithTheFamilyClass) {
  // "1.00" and an empty version must give the same class as the 2.x ones.
  for (const char* versao : {"2.01", "2.02", "1.00", ""}) {
    OpcoesCenario o = ABase();
    o.Versao = versao;
    Cenario s(o);
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderABase201*>(s.c.Provider().get()), nullptr) << versao;
    // The asynchronous lot, the lot query, the query by RPS and the cancellation only.
    EXPECT_EQ(ServicosOferecidos(*s.c.Provider()),
              (std::vector<std::string>{"EnviarLoteAssincrono", "ConsultarLote", "ConsultarRps", "CancelarNfse"}));
    EXPECT_FALSE(s.c.Provider()->ConfigGeral().ConsultaNFSe);
  }
}

TEST(ABase, EveryOperationInBothEnvironments) {
  for (bool producao : {true, false}) {
    // A fresh scenario for each pair, eight in all, keeps the request count at one and the
    // responses apart.
    for (const LinhaABase& l : kTabela) {
      const OperacaoComponente& op = OperacaoABRASFv2(l.Metodo);
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      Cenario s(ABase(producao));
      // The message is written already escaped for the inner document, and RespostaABase escapes
      // it once more. The reader undoes one level with the envelope and the other with the inner
      // document, ending at "Teste & <erro>".
      s.Responder(RespostaABase(l.Operacao, RespostaComErro(l.Resposta, "E160", "Teste &amp; &lt;erro&gt;")));
      op.Executar(s);
      // Fatal, because the checks below look at the last request, which must exist.
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      const TNFSeWebserviceResponse& r = op.Resposta(s);
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.MimeType, "text/xml");
      EXPECT_EQ(req.Header("SOAPAction"), kServico + "/" + l.Operacao);
      EXPECT_EQ(InicioEnvelope(req.Body),
                "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">");
      // Header and data are both escaped text, not child elements. Comparing with ArquivoEnvio
      // also proves that the message kept in the response is the one that was sent.
      EXPECT_EQ(CorpoSoap(req.Body), "<nfs:" + l.Operacao + " xmlns:nfs=\"" + kServico + "\"><nfs:nfseCabecMsg>" +
                                         EscaparTextoXml(kCabecalho) + "</nfs:nfseCabecMsg><nfs:nfseDadosMsg>" +
                                         EscaparTextoXml(r.ArquivoEnvio) +
                                         "</nfs:nfseDadosMsg></nfs:" + l.Operacao + ">");
      // The message is in the ABase schema namespace.
      EXPECT_NE(r.ArquivoEnvio.find("<" + std::string(op.Envio) + " xmlns=\"" + kSchema + "\""), std::string::npos)
          << r.ArquivoEnvio;
      // The escaped answer in the Result element reached the reading, decoded once.
      ASSERT_FALSE(Itens(r.Erros()).empty());
      EXPECT_EQ(Itens(r.Erros()).front(), (Item{"E160", "Teste & <erro>"}));
      EXPECT_FALSE(r.Sucesso);
    }
  }
}

TEST(ABase, SendModesOtherThanTheLotAreNotImplemented) {
  for (TmodoEnvio modo : {meLoteSincrono, meUnitario}) {
    SCOPED_TRACE(modo);
    Cenario s(ABase());
    s.NovaNota();
    s.c.Emitir("1", modo, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    // The refusal comes before the transport is reached: the only trace is the error in the
    // response.
    EXPECT_TRUE(s.http->Requisicoes().empty());
    ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
    // The description names the operation that is not offered, so each mode has its own text.
    EXPECT_NE(r.Erros().Items(0).Descricao.find(modo == meLoteSincrono ? "Recepcionar Síncrono" : "Gerar NFSe"),
              std::string::npos)
        << r.Erros().Items(0).Descricao;
  }
}

TEST(ABase, TheLotIsAsynchronousAndSigned) {
  Cenario s(ABase());
  s.NovaNota("10");
  s.Responder(RespostaABase("RecepcionarLoteRps", "<EnviarLoteRpsResposta xmlns=\"" + kSchema +
                                                      "\"><NumeroLote>1</NumeroLote><DataRecebimento>2026-03-10T10:00:00"
                                                      "</DataRecebimento><Protocolo>P-77</Protocolo>"
                                                      "</EnviarLoteRpsResposta>"));
  s.c.Emitir("1", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_EQ(r.Protocolo, "P-77");
  // The order matters: the lot's signature covers the RPS inside it, so signing an RPS after the
  // lot would change the signed content and invalidate the outer signature.
  EXPECT_EQ(s.Assinados, (std::vector<std::string>{"Rps|InfDeclaracaoPrestacaoServico", "EnviarLoteRpsEnvio|LoteRps"}));
  // No client certificate on the connection.
  EXPECT_FALSE(s.c.Provider()->ConfigGeral().UseCertificateHTTP);
}

TEST(ABase, WriterWritesOtherInformationWhenFilled) {
  for (const std::string texto : {"", "Obs"}) {
    Cenario s(ABase());
    s.NovaNota().OutrasInformacoes = texto;
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    // Comparing two booleans covers both directions: the element is absent for the empty text and
    // present for "Obs".
    EXPECT_EQ(xml.find("<OutrasInformacoes>") != std::string::npos, !texto.empty()) << xml;
  }
}

// The family's reading of the query by RPS, case by case.
TEST(ABase, QueryByRpsAnswers) {
  const std::string cancelamento =
      "<NfseCancelamento><Confirmacao><Pedido><InfPedidoCancelamento><IdentificacaoNfse><Numero>321</Numero>"
      "</IdentificacaoNfse><CodigoCancelamento>1</CodigoCancelamento></InfPedidoCancelamento></Pedido>"
      "<DataHora>2026-03-12T08:00:00</DataHora></Confirmacao></NfseCancelamento>";
  // A CompNfse with the cancellation mark inside, after the Nfse.
  auto ComCancelamento = [](const std::string& Comp, const std::string& Marca) {
    // Cuts the closing tag, puts the mark in and closes again, so Comp must end exactly in that
    // tag, with no blank or line break after it.
    return Comp.substr(0, Comp.size() - std::string("</CompNfse>").size()) + Marca + "</CompNfse>";
  };
  // numero and situacao are expected in the response, numeroNota in the list. They can differ: an
  // NFS-e that matches no note still gives its number to the response.
  struct Caso {
    const char* nome;
    std::string resposta;
    bool notaDaLista;  // the note of the list has NFS-e number 321 already
    std::vector<std::string> erros;
    std::string numero, situacao;
    int notas;             // notes in the list afterwards
    std::string numeroNota;  // NFS-e number of the last note
  };
  // The list starts with one note, RPS 10. An answer for RPS 55 matches nothing and adds a second
  // note; without IdentificacaoRps nothing is added, and the existing note is updated only if it
  // already has number 321. An unconfirmed cancellation gives neither an error nor a number.
  const std::vector<Caso> casos = {
      {"plain, matched by the RPS under InfNfse", RespostaRps("<ListaNfse>" + testsupport::CompNfseTeste("321", "10", 1) + "</ListaNfse>"),
       false, {}, "321", "", 1, "321"},
      {"CompNfse under the root", RespostaRps(testsupport::CompNfseTeste("321", "10", 1)), false, {}, "321", "", 1,
       "321"},
      {"cancelled with DataHora", RespostaRps("<ListaNfse>" + ComCancelamento(testsupport::CompNfseTeste("321", "10", 1), cancelamento) +
                                              "</ListaNfse>"),
       false, {}, "321", "Nota Cancelada", 1, "321"},
      {"cancellation without confirmation", RespostaRps("<ListaNfse>" +
                                                        ComCancelamento(testsupport::CompNfseTeste("321", "10", 1),
                                                                        "<NfseCancelamento/>") +
                                                        "</ListaNfse>"),
       false, {}, "", "", 1, ""},
      {"outside the list with IdentificacaoRps", RespostaRps(testsupport::CompNfseTeste("321", "55", 1)), false, {},
       "321", "", 2, "321"},
      {"outside the list without IdentificacaoRps", RespostaRps(testsupport::CompNfseTeste("321", "55", 2)), false,
       {}, "321", "", 1, ""},
      {"found by NFS-e number", RespostaRps(testsupport::CompNfseTeste("321", "55", 2)), true, {}, "321", "", 1, "321"},
      {"no CompNfse", RespostaRps(""), false, {"X203"}, "", "", 1, ""},
      {"CompNfse without Nfse", RespostaRps("<ListaNfse><CompNfse/></ListaNfse>"), false, {"X203"}, "", "", 1, ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(ABase());
    s.NovaNota("10");
    if (k.notaDaLista) s.c.NotasFiscais().Items(0)->NFSe().Numero = "321";
    s.Responder(k.resposta);
    // The question is the same in every case; only the answer and the note's earlier number vary.
    s.c.ConsultarNFSePorRps("10", "A", "1");
    const TNFSeConsultaNFSeporRpsResponse& r = s.c.WebService().ConsultaNFSeporRps();
    EXPECT_EQ(CodigosErro(r), k.erros);
    EXPECT_EQ(r.NumeroNota, k.numero);
    EXPECT_EQ(r.DescSituacao, k.situacao);
    // Fatal, since the next line uses the expected count as an index.
    ASSERT_EQ(s.c.NotasFiscais().Count(), k.notas);
    EXPECT_EQ(s.c.NotasFiscais().Items(k.notas - 1)->NFSe().Numero, k.numeroNota);
    if (k.situacao == "Nota Cancelada") {
      EXPECT_GT(r.DataCanc, 0);
      EXPECT_EQ(r.CodigoVerificacao, "AB12CD34");
    }
  }
}

// The NFS-e read by the query by RPS is kept as received, its signature verifying.
TEST(ABase, QueryByRpsKeepsTheNFSeAsReceived) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  Cenario s(ABase());
  s.c.Configuracoes().Arquivos().Salvar = true;
  s.c.Configuracoes().Arquivos().PathNFSe = (s.dir / "nfse").string();
  const testsupport::TestCert prefeitura = testsupport::MakeTestCert(s.dir.path(), "prefeitura");
  s.NovaNota("10");
  const std::string abrasf = "<ConsultarNfseRpsResposta xmlns=\"" + kSchema + "\"><ListaNfse>" +
                             testsupport::CompNfseTeste("321", "10", 1) + "</ListaNfse></ConsultarNfseRpsResposta>";
  // The signature is made over the plain document, before the escaping, so it verifies only if the
  // reader restores the text unchanged.
  s.Responder(RespostaABase("ConsultaNfseRps", testsupport::AssinarComXmlsec1(abrasf, prefeitura)));
  s.c.ConsultarNFSePorRps("10", "A", "1");
  // The namespace is declared on the answer's root, so a CompNfse taken out on its own has to
  // carry it itself; without it the signed elements would change namespace and the signature would
  // fail.
  ConferirNFSeRecebida(s, s.c.WebService().ConsultaNFSeporRps(), {"<CompNfse xmlns=\"" + kSchema + "\">"});
}

TEST(ABase, SignedLotVerifiesWithXmlsec1) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = ABase();
  // Set before the scenario is built, so that the lot gets signatures xmlsec1 can verify.
  o.CertificadoReal = true;
  Cenario s(o);
  s.NovaNota("10");
  // An error answer is enough here, as only the message sent is examined.
  s.Responder(RespostaABase("RecepcionarLoteRps", RespostaComErro("EnviarLoteRpsResposta", "E1", "x")));
  s.c.Emitir("1", meLoteAssincrono, false);
  const std::string enviado = s.c.WebService().Emite().ArquivoEnvio;
  // What went out is the signed lot.
  EXPECT_NE(CorpoSoap(s.Ultima().Body).find(EscaparTextoXml(enviado)), std::string::npos);
  const auto arquivo = s.dir / "lote.xml";
  testsupport::WriteFile(arquivo, enviado);
  // One signature for the single RPS and one for the lot.
  EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 2);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
}

TEST(ABase, MissingServiceNamespaceSendsNothing) {
  OpcoesCenario o = ABase();
  // With no service namespace the query ends in an error naming the missing setting, before any
  // request.
  o.NameSpace = {};
  Cenario s(o);
  s.c.ConsultarLoteRps("P1");
  const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
  EXPECT_TRUE(s.http->Requisicoes().empty());
  ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
  EXPECT_NE(r.Erros().Items(0).Descricao.find("NameSpace"), std::string::npos) << r.Erros().Items(0).Descricao;
}

// Santo Angelo: the embedded catalogue's ABase section gives the address and the service
// namespace, from which the action and the schema namespace come.
TEST(ABase, EmbeddedCatalogue) {
  TVexaNFSeX c;
  // Choosing the municipality is what selects the provider, so it comes before Provider() is asked
  // for.
  c.Configuracoes().Geral().SetCodigoMunicipio(4317509);
  auto* p = dynamic_cast<TVexaNFSeProviderABase201*>(c.Provider().get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->ConfigGeral().Versao, ve201);
  EXPECT_EQ(p->ConfigWebServices().Producao().Recepcionar, "http://nfse.abase.com.br/webservice_v2/nfsews.asmx");
  EXPECT_EQ(p->ConfigMsgDados().LoteRps().xmlns, kSchema);
  EXPECT_NE(p->ConfigMsgDados().DadosCabecalho.find("xmlns=\"" + kSchema + "\""), std::string::npos);
  auto cliente = p->CriarServiceClient(tmRecepcionar);
  // A view into cliente, which must outlive it.
  auto* w = dynamic_cast<TVexaNFSeXWebserviceABase201*>(cliente.get());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GetSoapAction(*p->Familia().Operacao(tmRecepcionar)), kServico + "/RecepcionarLoteRps");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
