// The EL family's ABRASF 2.04 layout over the recording transport: the ten operations
// in both environments with their SOAP actions and header and message in CDATA
// sections, the writer's settings, an issued invoice read from the answer, the
// catalogue's version choosing the classes, and a signed lot valid against the ABRASF
// 2.04 schema whose signatures (lot and each RPS) xmlsec1 verifies.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "EL.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
#include "TestXmlsec.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Sends operations through the EL provider in its 2.04 version and compares the recorded request
// with text built here from the same operation names. Linha() ties a method to its operation and
// answer root, and Resposta() turns that row and an ABRASF document into the service's answer.
// That answer is queued before the operation runs; afterwards the request is read from Ultima()
// and the outcome from the response object. The signing test writes the lot and the RPS to files
// in the scenario's directory, so that external tools check the same text that was sent or stored.
const std::string kNameSpaceABRASF = "http://www.abrasf.org.br/nfse.xsd";
// Has to stay below kNameSpaceABRASF: both are built at start-up in the order of their
// definitions, and this one reads the other.
const std::string kCabecalho =
    "<cabecalho versao=\"2.04\" xmlns=\"" + kNameSpaceABRASF + "\"><versaoDados>2.04</versaoDados></cabecalho>";

// Sets no namespace and no SOAP action, so the values the tests expect for them have to come from
// the provider.
OpcoesCenario EL204(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "EL";
  o.Versao = "2.04";
  o.Producao = Producao;
  return o;
}

// Operacao gives the wrapper elements, the SOAP action and the response element; Resposta is the
// root of the ABRASF document inside. They are kept as two fields because one can't be derived
// from the other: ConsultarNfsePorFaixa is answered by ConsultarNfseFaixaResposta.
struct LinhaEL {
  TMetodo Metodo;
  std::string Operacao, Resposta;
};

const LinhaEL& Linha(TMetodo m) {
  // The table is static because the function returns a reference into it, which must outlive the
  // call.
  static const std::vector<LinhaEL> t = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta"},
      {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono", "EnviarLoteRpsSincronoResposta"},
      {tmGerar, "GerarNfse", "GerarNfseResposta"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorFaixa, "ConsultarNfsePorFaixa", "ConsultarNfseFaixaResposta"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta"},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta"},
      {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta"},
      {tmSubstituirNFSe, "SubstituirNfse", "SubstituirNfseResposta"},
  };
  for (const LinhaEL& l : t)
    if (l.Metodo == m) return l;
  // An operation that is run without a row here makes its test fail with this exception instead of
  // using another operation's names.
  throw std::logic_error("operação fora da tabela");
}

// The service answers with the ABRASF document escaped inside outputXML of the
// operation's response element.
std::string Resposta(const LinhaEL& l, const std::string& abrasf) {
  // The ABRASF document has its own declaration, escaped together with it. For GerarNfse the
  // result is ns2:GerarNfseResponse around an outputXML.
  return "<ns2:" + l.Operacao + "Response xmlns:ns2=\"http://nfse.abrasf.org.br\"><outputXML>" +
         EscaparTextoXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + abrasf) + "</outputXML></ns2:" + l.Operacao +
         "Response>";
}

// A provider of another type ends the test with std::bad_cast.
TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

}  // namespace

TEST(ELABRASF, CatalogueVersionChoosesTheClasses) {
  {
    // With no version the component must choose the family's other class. The second cast matters
    // because the first alone would also accept a class derived from TVexaNFSeProviderEL. The
    // inner block destroys this scenario before the next one is built.
    OpcoesCenario o = EL204();
    o.Versao = "";
    Cenario s(o);
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderEL*>(s.c.Provider().get()), nullptr);
    EXPECT_EQ(dynamic_cast<TVexaNFSeProviderEL204*>(s.c.Provider().get()), nullptr);
  }
  Cenario s(EL204());
  ASSERT_NE(dynamic_cast<TVexaNFSeProviderEL204*>(s.c.Provider().get()), nullptr);
  TVexaNFSeXProvider& p = Provedor(s);
  EXPECT_EQ(p.ConfigWebServices().VersaoDados, "2.04");
  EXPECT_EQ(p.ConfigWebServices().VersaoAtrib, "2.04");
  EXPECT_TRUE(p.ConfigGeral().ConsultaPorFaixaPreencherNumNfseFinal);
  EXPECT_EQ(p.ConfigGeral().ModoEnvio, meLoteSincrono);
  EXPECT_TRUE(p.ConfigAssinar().Rps);
  EXPECT_TRUE(p.ConfigAssinar().LoteRps);
  EXPECT_TRUE(p.ConfigMsgDados().GerarPrestadorLoteRps);
  EXPECT_EQ(p.ConfigMsgDados().DadosCabecalho, kCabecalho);
}

TEST(ELABRASF, EveryOperationInBothEnvironments) {
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      Cenario s(EL204(producao));
      const LinhaEL& l = Linha(op.Metodo);
      // The error text is unescaped twice. "Teste &amp; erro" becomes "Teste &amp;amp; erro"
      // inside outputXML; reading outputXML gives back "&amp;", and parsing the ABRASF document
      // gives the "&" expected below.
      s.Responder(Resposta(l, RespostaComErro(l.Resposta, "E160", "Teste &amp; erro")));
      op.Executar(s);

      const TNFSeWebserviceResponse& r = op.Resposta(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      // The address is what changes with the environment; the SOAP action and the namespaces
      // checked next are the same in both.
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), "http://nfse.abrasf.org.br/" + l.Operacao);
      EXPECT_EQ(InicioEnvelope(req.Body), "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                          "xmlns:nfse=\"http://nfse.abrasf.org.br\">");
      // rfind with position 0 tries only the start of the text, so this is a test of the prefix.
      EXPECT_EQ(r.ArquivoEnvio.rfind("<" + std::string(op.Envio), 0), 0u) << r.ArquivoEnvio;
      // The whole body is compared, so an extra blank or element fails too. The message stands
      // unescaped inside its CDATA section and must be, byte for byte, the text kept in
      // ArquivoEnvio.
      EXPECT_EQ(CorpoSoap(req.Body), "<nfse:" + l.Operacao + "><nfse:" + l.Operacao +
                                         "Request><nfseCabecMsg><![CDATA[" + kCabecalho +
                                         "]]></nfseCabecMsg><nfseDadosMsg><![CDATA[" + r.ArquivoEnvio +
                                         "]]></nfseDadosMsg></nfse:" + l.Operacao + "Request></nfse:" + l.Operacao +
                                         ">");

      // Makes sure there is an error before Items(0) is read.
      ASSERT_GE(r.Erros().Count(), 1);
      EXPECT_EQ(r.Erros().Items(0).Codigo, "E160");
      EXPECT_EQ(r.Erros().Items(0).Descricao, "Teste & erro");
    }
  }
}

// The synchronous lot's request: the wrapper, the action, and the RPS as the writer's
// settings make it (rates in two decimals, "TomadorServico", an empty "Cep" with its
// alert, no taker country); the issued invoice of the answer is read into the note.
TEST(ELABRASF, SynchronousLotAndIssuedInvoice) {
  Cenario s(EL204());
  TNFSe& n = s.NovaNota("10");
  // The invoice has to be changed before Emitir, which writes and signs it. The rate 2.5 must
  // appear as "2.50", and the country is filled so that its absence shows the writer leaving it
  // out.
  n.Servico.Valores.Aliquota = 2.5;
  n.Tomador.Endereco.CEP = "";
  n.Tomador.Endereco.CodigoPais = 1058;
  n.InformacoesComplementares = "";
  const LinhaEL& l = Linha(tmRecepcionarSincrono);
  // The invoice in the answer names RPS 10 of series A, the number given to the note above, and
  // brings the number 321 and the code ABC9 that must end up in that note.
  s.Responder(Resposta(
      l, "<EnviarLoteRpsSincronoResposta xmlns=\"" + kNameSpaceABRASF + "\"><NumeroLote>1</NumeroLote>"
         "<DataRecebimento>2024-03-15T10:31:00</DataRecebimento><Protocolo>P77</Protocolo><ListaNfse><CompNfse>"
         "<Nfse versao=\"2.04\"><InfNfse Id=\"n1\"><Numero>321</Numero><CodigoVerificacao>ABC9</CodigoVerificacao>"
         "<DataEmissao>2024-03-15T10:31:00</DataEmissao><DeclaracaoPrestacaoServico>"
         "<InfDeclaracaoPrestacaoServico><Rps><IdentificacaoRps><Numero>10</Numero><Serie>A</Serie><Tipo>1</Tipo>"
         "</IdentificacaoRps></Rps></InfDeclaracaoPrestacaoServico></DeclaracaoPrestacaoServico></InfNfse></Nfse>"
         "</CompNfse></ListaNfse></EnviarLoteRpsSincronoResposta>"));
  s.c.Emitir("1", meLoteSincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_TRUE(r.Sucesso) << (r.Erros().Count() ? r.Erros().Items(0).Descricao : "");
  const std::string corpo = CorpoSoap(s.Ultima().Body);
  EXPECT_EQ(corpo.rfind("<nfse:RecepcionarLoteRpsSincrono><nfse:RecepcionarLoteRpsSincronoRequest>", 0), 0u);
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), "http://nfse.abrasf.org.br/RecepcionarLoteRpsSincrono");
  const std::string& lote = r.ArquivoEnvio;
  EXPECT_NE(lote.find("<Aliquota>2.50</Aliquota>"), std::string::npos) << lote;
  EXPECT_NE(lote.find("<TomadorServico>"), std::string::npos) << lote;
  EXPECT_NE(lote.find("<Cep></Cep>"), std::string::npos) << lote;
  // The path starts below the root of the message, so EnviarLoteRpsSincronoEnvio is not part of
  // it.
  const std::vector<std::string> endereco = {"LoteRps", "ListaRps", "Rps", "InfDeclaracaoPrestacaoServico",
                                             "TomadorServico", "Endereco"};
  auto em = [&](const std::string& e) {
    std::vector<std::string> c = endereco;
    c.push_back(e);
    return TextoEm(lote, c);
  };
  // An empty text means the element is there without content; an element that was not written
  // would give "<ausente>", as the country does on the next line.
  EXPECT_EQ(em("Cep"), "");
  EXPECT_EQ(em("CodigoPais"), "<ausente>");
  EXPECT_EQ(em("CodigoMunicipio"), "9999901");
  EXPECT_EQ(lote.find("InformacoesComplementares"), std::string::npos);
  EXPECT_EQ(r.Protocolo, "P77");
  // The count stays at one: the answer fills the note that was sent and adds no second one.
  ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "321");
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().CodigoVerificacao, "ABC9");
  // The order is part of the check. The RPS is signed first because the lot contains it, and a
  // signature put inside the lot afterwards would change what the lot's signature covers.
  EXPECT_EQ(s.Assinados,
            (std::vector<std::string>{"Rps|InfDeclaracaoPrestacaoServico", "EnviarLoteRpsSincronoEnvio|LoteRps"}));

  // The empty CEP's alert.
  const std::string rps = s.c.NotasFiscais().Items(0)->GerarXML();
  EXPECT_NE(rps.find("<Cep></Cep>"), std::string::npos);
  EXPECT_NE(s.c.NotasFiscais().Items(0)->Alertas.find("Cep"), std::string::npos) << s.c.NotasFiscais().Items(0)->Alertas;
}

// A message holding "]]>" reaches the service whole: the CDATA section is split there.
TEST(ELABRASF, MessageWithCdataEndIsCarriedIntact) {
  Cenario s(EL204());
  TNFSe& n = s.NovaNota("10");
  // The text would end a CDATA section early if it reached the envelope as typed.
  n.Servico.Discriminacao = "fim ]]> de secao";
  s.Responder(Resposta(Linha(tmRecepcionarSincrono), RespostaComErro("EnviarLoteRpsSincronoResposta", "E1", "x")));
  s.c.Emitir("1", meLoteSincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  const std::string corpo = CorpoSoap(s.Ultima().Body);
  // The body has been taken out of its envelope, where the nfse prefix is declared, so a temporary
  // root declares it again. Reading the text of nfseDadosMsg must then give back the whole
  // message.
  EXPECT_EQ(TextoEm("<a xmlns:nfse=\"http://nfse.abrasf.org.br\">" + corpo + "</a>", {"RecepcionarLoteRpsSincrono", "RecepcionarLoteRpsSincronoRequest",
                                             "nfseDadosMsg"}),
            r.ArquivoEnvio);
  // In the message itself the ">" is written as "&gt;". A CDATA section isn't unescaped when read,
  // so that reference must still be there after the round trip.
  EXPECT_NE(r.ArquivoEnvio.find("]]&gt;"), std::string::npos);
}

// A lot of two RPS signed with a real certificate: the lot and the RPS (before they are
// wrapped) valid against the ABRASF 2.04 schema, every signature verifying as sent.
TEST(ELABRASF, SignedLotIsValidAndVerifies) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  const std::string esquema = "schemas/abrasf_v2.04/nfse_v2-04.xsd";
  QV_REQUIRE_SHARED(esquema);
  OpcoesCenario o = EL204();
  o.CertificadoReal = true;
  Cenario s(o);
  // The "&" puts an escaped character inside content that is signed, validated and verified.
  s.NovaNota("1").Tomador.RazaoSocial = "Cliente & Filhos";
  s.NovaNota("2");
  s.Responder(Resposta(Linha(tmRecepcionarSincrono), RespostaComErro("EnviarLoteRpsSincronoResposta", "E160", "Teste")));
  s.c.Emitir("7", meLoteSincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  // Keeps front() from being called on an empty list. E160 as the first code shows that the queued
  // answer was read, and that no earlier error came before it.
  ASSERT_FALSE(CodigosErro(r).empty());
  ASSERT_EQ(CodigosErro(r).front(), "E160") << r.Erros().Items(0).Descricao;
  // What was sent is the lot that was signed.
  EXPECT_NE(s.Ultima().Body.find("<![CDATA[" + r.ArquivoEnvio + "]]>"), std::string::npos);
  const std::string& lote = r.ArquivoEnvio;
  const auto xsd = testsupport::SharedDir() / esquema;
  EXPECT_EQ(ValidarComSchema(s.dir.path(), xsd, lote), "") << lote;

  const std::string arquivo = (s.dir / "lote.xml").string();
  testsupport::WriteFile(arquivo, lote);
  std::string out;
  size_t assinaturas = 0;
  // The blank after the name keeps SignatureValue and SignatureMethod out of the count, which must
  // be three: two RPS and the lot.
  for (size_t p = lote.find("<Signature "); p != std::string::npos; p = lote.find("<Signature ", p + 1)) ++assinaturas;
  ASSERT_EQ(assinaturas, 3u) << lote;
  // Without a DTD, xmlsec1 doesn't know which attributes are identifiers, so the two elements that
  // carry a signed Id are named with their namespace.
  const std::string ids = " --id-attr:Id '" + kNameSpaceABRASF + ":InfDeclaracaoPrestacaoServico' --id-attr:Id '" +
                          kNameSpaceABRASF + ":LoteRps'";
  for (size_t i = 1; i <= assinaturas; ++i) {
    // The parentheses number the signatures over the whole document, counting from 1. Without them
    // the index would apply among the children of each parent, and [1] would match all three.
    const std::string xpath = "(//*[local-name()='Signature'])[" + std::to_string(i) + "]";
    // The --insecure option leaves the signer's certificate chain out of the check, so the result
    // depends on the digests and the signature value. The error output is joined to the normal one
    // so that a failure shows it.
    EXPECT_EQ(testsupport::RunCommand("xmlsec1 --verify --insecure" + ids + " --node-xpath \"" + xpath + "\" '" +
                                          arquivo + "' 2>&1",
                                      &out),
              0)
        << xpath << "\n" << out;
  }
  // Each stored RPS must also verify alone, outside the lot. It is checked without a node path,
  // and the index in the file name keeps rps0.xml and rps1.xml apart.
  for (int i = 0; i < s.c.NotasFiscais().Count(); ++i) {
    const std::string& rps = s.c.NotasFiscais().Items(i)->XmlRps;
    ASSERT_NE(rps.find("<Signature "), std::string::npos) << rps;
    const std::string arqRps = (s.dir / ("rps" + std::to_string(i) + ".xml")).string();
    testsupport::WriteFile(arqRps, rps);
    EXPECT_EQ(testsupport::RunCommand("xmlsec1 --verify --insecure" + ids + " '" + arqRps + "' 2>&1", &out), 0)
        << out;
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
