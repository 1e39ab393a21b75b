// The RLZ family's ABRASF 2.03 layout over the recording transport: the ten operations
// in both environments with their SOAP actions and the header and message escaped
// whole, an issued invoice read from the escaped answer, the writer's rate format by
// the municipality's Params, and a signed lot valid against the family's schema whose
// signatures (lot and each RPS) xmlsec1 verifies.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "TestXmlsec.hpp"
#include "RLZ.Provider.hpp"
#include "TestSupport.hpp"
#include "TestXmllint.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Used both to build the expected header text and to name elements for xmlsec1, so it must match,
// character for character, the xmlns the provider writes.
const std::string kNameSpaceABRASF = "http://www.abrasf.org.br/nfse.xsd";

// With no arguments this gives production and empty Params, so a test names only what it varies.
OpcoesCenario RLZ203(bool Producao = true, const std::string& Params = "") {
  OpcoesCenario o;
  o.Provedor = "RLZ";
  o.Versao = "2.03";
  o.Producao = Producao;
  o.Params = Params;
  return o;
}

// Acao is the stem for the SOAPAction, the request wrapper and the response wrapper, while
// Resposta is the root element of the inner ABRASF answer. They are separate columns because one
// can't be derived from the other: ConsultarNfsePorFaixa answers with ConsultarNfseFaixaResposta,
// and RecepcionarLoteRps with EnviarLoteRpsResposta.
struct LinhaRLZ {
  TMetodo Metodo;
  std::string Acao, Resposta;
};

const LinhaRLZ& Linha(TMetodo m) {
  // Static because the function returns a reference to a row, and callers keep that reference
  // after the call; a local table would leave it dangling.
  static const std::vector<LinhaRLZ> t = {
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
  for (const LinhaRLZ& l : t)
    if (l.Metodo == m) return l;
  // An operation without a row stops the test here instead of running on with a wrong action name.
  throw std::logic_error("operação fora da tabela");
}

// The service answers with the ABRASF document, declaration included, escaped inside
// outputXML.
std::string Resposta(const LinhaRLZ& l, const std::string& abrasf) {
  // The inner document has to be escaped: an XML declaration is legal only at the very start of a
  // document, so left raw inside outputXML it would make the envelope malformed.
  return "<ns2:" + l.Acao + "Response xmlns:ns2=\"http://nfse.abrasf.org.br\"><outputXML>" +
         EscaparTextoXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + abrasf) + "</outputXML></ns2:" + l.Acao +
         "Response>";
}

// The cast is to a reference, so a provider of another class throws std::bad_cast rather than
// yielding null. The result refers to the object held by the scenario and must not outlive it.
TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

}  // namespace

TEST(RLZABRASF, FactoryAndConfiguration) {
  Cenario s(RLZ203());
  // Checks the concrete class the factory picked for this name and version; the settings below are
  // read through the base class and would not reveal a wrong choice.
  ASSERT_NE(dynamic_cast<TVexaNFSeProviderRLZ203*>(s.c.Provider().get()), nullptr);
  TVexaNFSeXProvider& p = Provedor(s);
  EXPECT_EQ(p.ConfigWebServices().VersaoDados, "2.03");
  EXPECT_EQ(p.ConfigWebServices().VersaoAtrib, "2.03");
  EXPECT_FALSE(p.ConfigGeral().UseCertificateHTTP);
  EXPECT_EQ(p.ConfigGeral().ModoEnvio, meLoteSincrono);
  // Each RPS and the lot are signed but cancellations are not; the synchronous lot test sees the
  // same two signatures in s.Assinados.
  EXPECT_TRUE(p.ConfigAssinar().Rps);
  EXPECT_TRUE(p.ConfigAssinar().LoteRps);
  EXPECT_FALSE(p.ConfigAssinar().CancelarNFSe);
  EXPECT_EQ(p.ConfigMsgDados().DadosCabecalho,
            "<cabecalho versao=\"2.03\" xmlns=\"" + kNameSpaceABRASF + "\"><versaoDados>2.03</versaoDados></cabecalho>");
}

TEST(RLZABRASF, EveryOperationInBothEnvironments) {
  const std::string cabecalho = EscaparTextoXml("<cabecalho versao=\"2.03\" xmlns=\"" + kNameSpaceABRASF +
                                                "\"><versaoDados>2.03</versaoDados></cabecalho>");
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      // A fresh scenario for each pass keeps the recorded requests separate, which the count of
      // exactly one below depends on.
      Cenario s(RLZ203(producao));
      const LinhaRLZ& l = Linha(op.Metodo);
      // The answer is queued before the operation runs. Its text is escaped twice, once here as
      // "Teste &amp; erro" and again by Resposta, so reading "Teste & erro" at the end shows that
      // both layers were undone, each once.
      s.Responder(Resposta(l, RespostaComErro(l.Resposta, "E160", "Teste &amp; erro")));
      op.Executar(s);

      const TNFSeWebserviceResponse& r = op.Resposta(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), "http://nfse.abrasf.org.br/" + l.Acao);
      EXPECT_EQ(InicioEnvelope(req.Body), "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                          "xmlns:nfse=\"http://nfse.abrasf.org.br\">");
      EXPECT_NE(req.Body.find("<soapenv:Header/>"), std::string::npos);
      // rfind with position 0 is a prefix test. The tag is left unclosed so that attributes may
      // follow the root name.
      EXPECT_EQ(r.ArquivoEnvio.rfind("<" + std::string(op.Envio), 0), 0u) << r.ArquivoEnvio;
      // Compares the whole body, not fragments, and builds the message from ArquivoEnvio, so the
      // text kept in the response must be exactly what was sent, escaped once.
      EXPECT_EQ(CorpoSoap(req.Body), "<nfse:" + l.Acao + "Request><nfseCabecMsg>" + cabecalho +
                                         "</nfseCabecMsg><nfseDadosMsg>" + EscaparTextoXml(r.ArquivoEnvio) +
                                         "</nfseDadosMsg></nfse:" + l.Acao + "Request>");

      // ASSERT rather than EXPECT, because Items(0) is read next and needs at least one entry.
      ASSERT_GE(r.Erros().Count(), 1);
      EXPECT_EQ(r.Erros().Items(0).Codigo, "E160");
      EXPECT_EQ(r.Erros().Items(0).Descricao, "Teste & erro");
    }
  }
}

TEST(RLZABRASF, SynchronousLotReadsTheIssuedInvoice) {
  Cenario s(RLZ203());
  s.NovaNota("10").Tomador.RazaoSocial = "Cliente & Filhos";
  const LinhaRLZ& l = Linha(tmRecepcionarSincrono);
  // The answer carries RPS number 10, the same as the note added above. The count of one checked
  // later shows that the invoice data ended up in that note and did not create a second.
  s.Responder(Resposta(
      l, "<EnviarLoteRpsSincronoResposta xmlns=\"" + kNameSpaceABRASF + "\"><NumeroLote>1</NumeroLote>"
         "<DataRecebimento>2024-03-15T10:31:00</DataRecebimento><Protocolo>P77</Protocolo><ListaNfse><CompNfse>"
         "<Nfse versao=\"2.03\"><InfNfse Id=\"n1\"><Numero>321</Numero><CodigoVerificacao>ABC9</CodigoVerificacao>"
         "<DataEmissao>2024-03-15T10:31:00</DataEmissao><DeclaracaoPrestacaoServico>"
         "<InfDeclaracaoPrestacaoServico><Rps><IdentificacaoRps><Numero>10</Numero><Serie>A</Serie><Tipo>1</Tipo>"
         "</IdentificacaoRps></Rps></InfDeclaracaoPrestacaoServico></DeclaracaoPrestacaoServico></InfNfse></Nfse>"
         "</CompNfse></ListaNfse></EnviarLoteRpsSincronoResposta>"));
  // Sent with meAutomatico, yet the SOAPAction below must be the synchronous one: the provider's
  // configured ModoEnvio, meLoteSincrono, decides.
  s.c.Emitir("1", meAutomatico, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_TRUE(r.Sucesso) << (r.Erros().Count() ? r.Erros().Items(0).Descricao : "");
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), "http://nfse.abrasf.org.br/RecepcionarLoteRpsSincrono");
  // The signed lot escaped whole: its "&amp;" reaches the service as "&amp;amp;".
  EXPECT_NE(s.Ultima().Body.find("Cliente &amp;amp; Filhos"), std::string::npos);
  EXPECT_EQ(r.Protocolo, "P77");
  ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "321");
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().CodigoVerificacao, "ABC9");
  // The RPS and the lot.
  EXPECT_EQ(s.Assinados,
            (std::vector<std::string>{"Rps|InfDeclaracaoPrestacaoServico", "EnviarLoteRpsSincronoEnvio|LoteRps"}));
}

TEST(RLZABRASF, RateDecimalsByParams) {
  struct Caso {
    std::string params;
    double aliquota;
    std::string esperado;
  };
  // Without Params the rate has two decimals, as with Aliquota2Casas; Aliquota4Casas pads to four,
  // so 2.5 becomes 2.5000 instead of 2.50.
  const std::vector<Caso> casos = {
      {"", 5, "<Aliquota>5.00</Aliquota>"},
      {"", 2.5, "<Aliquota>2.50</Aliquota>"},
      {"Aliquota4Casas:", 2.5, "<Aliquota>2.5000</Aliquota>"},
      {"Aliquota2Casas:", 5, "<Aliquota>5.00</Aliquota>"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.params + " " + k.esperado);
    Cenario s(RLZ203(true, k.params));
    s.NovaNota("10").Servico.Valores.Aliquota = k.aliquota;
    // Only generates the XML and sends nothing, so no answer is queued.
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    EXPECT_NE(xml.find(k.esperado), std::string::npos) << xml;
  }
}

// A lot of two RPS signed with a real certificate: valid against the family's schema,
// the lot's signature and each RPS's verify, and each RPS the note keeps verifies on
// its own.
TEST(RLZABRASF, SignedLotIsValidAndVerifies) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  const std::string esquema = "schemas/providers_uninfe_via_nfselib/RLZ_INFORMATICA_02/XSDRLZ_Informatica_02.xsd";
  QV_REQUIRE_SHARED(esquema);
  OpcoesCenario o = RLZ203();
  // The signatures are checked by an external tool below, so they have to be made with a real key.
  o.CertificadoReal = true;
  Cenario s(o);
  s.NovaNota("1").Tomador.RazaoSocial = "Cliente & Filhos";
  s.NovaNota("2");
  // An error answer is enough, since this test examines the request. Seeing E160 as the first
  // error also proves that the lot reached the transport and did not stop at an earlier local
  // failure.
  s.Responder(Resposta(Linha(tmRecepcionarSincrono),
                       RespostaComErro("EnviarLoteRpsSincronoResposta", "E160", "Teste")));
  s.c.Emitir("7", meLoteSincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  ASSERT_FALSE(CodigosErro(r).empty());
  ASSERT_EQ(CodigosErro(r).front(), "E160") << r.Erros().Items(0).Descricao;
  const std::string& lote = r.ArquivoEnvio;

  const std::string arquivo = (s.dir / "lote.xml").string();
  testsupport::WriteFile(arquivo, lote);
  std::string out;
  EXPECT_EQ(testsupport::ValidarComoXmllint(testsupport::SharedDir() / esquema, arquivo, &out), 0) << out << "\n" << lote;

  size_t assinaturas = 0;
  // The trailing space keeps SignatureValue and SignatureMethod out of the count, as well as
  // closing tags. Two RPS plus the lot give three.
  for (size_t p = lote.find("<Signature "); p != std::string::npos; p = lote.find("<Signature ", p + 1)) ++assinaturas;
  ASSERT_EQ(assinaturas, 3u) << lote;
  // Without a DTD xmlsec1 does not know which attributes are IDs, so Id is declared for both
  // signed elements; otherwise the signatures' references to them would not resolve.
  const std::string ids = " --id-attr:Id '" + kNameSpaceABRASF + ":InfDeclaracaoPrestacaoServico' --id-attr:Id '" +
                          kNameSpaceABRASF + ":LoteRps'";
  for (size_t i = 1; i <= assinaturas; ++i) {
    // XPath positions start at 1, hence the loop bounds. The parentheses make the index count over
    // the whole document; without them it would count among the children of each parent.
    const std::string xpath = "(//*[local-name()='Signature'])[" + std::to_string(i) + "]";
    // --insecure skips checking the certificate chain, so the result depends on the digests and
    // signature values alone. 2>&1 puts the tool's diagnostics in the failure message.
    EXPECT_EQ(testsupport::RunCommand("xmlsec1 --verify --insecure" + ids + " --node-xpath \"" + xpath + "\" '" +
                                          arquivo + "' 2>&1",
                                      &out),
              0)
        << xpath << "\n" << out;
  }
  // A signature valid inside the lot may fail once its RPS is cut out, because namespaces
  // inherited from the surrounding elements can enter the digest. So each stored XmlRps is
  // verified as a document of its own.
  for (int i = 0; i < s.c.NotasFiscais().Count(); ++i) {
    const std::string& rps = s.c.NotasFiscais().Items(i)->XmlRps;
    ASSERT_NE(rps.find("<Signature "), std::string::npos) << rps;
    const std::string arqRps = (s.dir / ("rps" + std::to_string(i) + ".xml")).string();
    testsupport::WriteFile(arqRps, rps);
    // No --node-xpath is needed here: xmlsec1 takes the first signature it finds, which is the
    // RPS's own.
    EXPECT_EQ(testsupport::RunCommand("xmlsec1 --verify --insecure" + ids + " '" + arqRps + "' 2>&1", &out), 0)
        << out;
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
