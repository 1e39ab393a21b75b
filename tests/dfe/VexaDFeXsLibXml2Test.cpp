#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TestCerts.hpp"
#include "TestSupport.hpp"
#include "VexaConsts.hpp"
#include "VexaDFeSSL.hpp"
#include "VexaDFeUtil.hpp"
#include "VexaDFeXsLibXml2.hpp"
#include "VexaDFeXsLibXml2.Schemas.hpp"

namespace {
namespace QUORVANE_UNIDADE {

namespace fs = std::filesystem;
using namespace vexa;
using testsupport::MakeTestCert;
using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::TestCert;
using testsupport::TestCertOptions;
using testsupport::WriteFile;

namespace {

constexpr const char* kNsAbrasf = "http://www.abrasf.org.br/nfse.xsd";

struct Certs {
  testsupport::TempDir dir;
  TestCert empresa;  // CN "EMPRESA TESTE:11222333000181"
  TestCert outra;    // another company

  Certs() {
    empresa = MakeTestCert(dir.path(), "empresa");
    TestCertOptions o;
    o.Subject = "/CN=OUTRA EMPRESA:11444777000161";
    outra = MakeTestCert(dir.path(), "outra", o);
  }
};

Certs& C() {
  static Certs c;
  return c;
}

// An ABRASF 2.04 lot with one RPS, valid against the official schema.
std::string Rps(const std::string& id, const std::string& discriminacao = "Serviço de análise") {
  return "<Rps><InfDeclaracaoPrestacaoServico Id=\"" + id +
         "\"><Rps><IdentificacaoRps><Numero>1</Numero><Serie>A</Serie><Tipo>1</Tipo></IdentificacaoRps>"
         "<DataEmissao>2026-12-13</DataEmissao><Status>1</Status></Rps><Competencia>2026-12-01</Competencia>"
         "<Servico><Valores><ValorServicos>100.00</ValorServicos></Valores><IssRetido>2</IssRetido>"
         "<ItemListaServico>01.01</ItemListaServico><Discriminacao>" +
         discriminacao +
         "</Discriminacao><CodigoMunicipio>3550308</CodigoMunicipio><ExigibilidadeISS>1</ExigibilidadeISS>"
         "</Servico><Prestador><CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj></Prestador>"
         "<OptanteSimplesNacional>2</OptanteSimplesNacional><IncentivoFiscal>2</IncentivoFiscal>"
         "</InfDeclaracaoPrestacaoServico></Rps>";
}

std::string Lote(const std::string& rps, const std::string& declaracao = CUTF8DeclaracaoXML) {
  return declaracao + "<EnviarLoteRpsEnvio xmlns=\"" + kNsAbrasf +
         "\"><LoteRps Id=\"L1\" versao=\"2.04\"><NumeroLote>1</NumeroLote><Prestador><CpfCnpj><Cnpj>"
         "11222333000181</Cnpj></CpfCnpj><InscricaoMunicipal>12345</InscricaoMunicipal></Prestador>"
         "<QuantidadeRps>1</QuantidadeRps><ListaRps>" +
         rps + "</ListaRps></LoteRps></EnviarLoteRpsEnvio>";
}

// A facade with the OpenSSL crypt worker, the libxml2 signer and the company's PFX.
struct Assinador {
  TDFeSSL ssl;
  explicit Assinador(const TestCert& cert = C().empresa, TSSLDgst dgst = dgstSHA1) {
    ssl.SetSSLCryptLib(cryOpenSSL);
    ssl.SetSSLXmlSignLib(xsLibXml2);
    ssl.SetArquivoPFX(cert.PfxFile.string());
    ssl.SetSenha("1234");
    ssl.SSLDgst = dgst;
  }
  std::string Lote(const std::string& xml) { return ssl.Assinar(xml, "EnviarLoteRpsEnvio", "LoteRps"); }
  // The certificate in DER, Base64.
  std::string Der() {
    ssl.CarregarCertificadoSeNecessario();
    return ssl.DadosCertificado().DERBase64;
  }
};

size_t Conta(const std::string& s, const std::string& sub) {
  size_t n = 0;
  for (size_t p = s.find(sub); p != std::string::npos; p = s.find(sub, p + 1)) ++n;
  return n;
}

// xmlsec1's verdict on a signed document. elementoId registers the attribute Id of that
// element (in namespace ns) as identifier; empty for a whole-document reference. xpath
// picks the signature to check (default: the first in the document).
bool XmlSecVerifica(const std::string& xml, const std::string& elementoId, std::string* saida = nullptr,
                    const std::string& ns = kNsAbrasf, const std::string& xpath = "") {
  testsupport::TempDir dir;
  WriteFile(dir / "doc.xml", xml);
  std::string cmd = "xmlsec1 --verify --insecure ";
  if (!elementoId.empty()) cmd += "--id-attr:Id '" + (ns.empty() ? elementoId : ns + ":" + elementoId) + "' ";
  if (!xpath.empty()) cmd += "--node-xpath \"" + xpath + "\" ";
  cmd += "'" + (dir / "doc.xml").string() + "' 2>&1";
  std::string out;
  const int rc = RunCommand(cmd, &out);
  if (saida) *saida = out;
  return rc == 0;
}

constexpr auto Msg = &testsupport::MessageOf<EVexaDFeException>;

}  // namespace

// ---------------------------------------------------------------------------------------
// Template and reference search

TEST(SignatureElement, TemplateHasNoBlanksBetweenElementsAndNamesTheAlgorithms) {
  const std::string t = SignatureElement("L1", true, " Id=\"S1\"", dgstSHA1, " Id=\"V1\"");
  EXPECT_EQ(t,
            "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"S1\"><SignedInfo>"
            "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
            "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\" />"
            "<Reference URI=\"#L1\"><Transforms>"
            "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />"
            "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" /></Transforms>"
            "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\" />"
            "<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue Id=\"V1\"></SignatureValue>"
            "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>");

  const std::string s = SignatureElement("", false, "", dgstSHA256);
  EXPECT_NE(s.find("<Reference URI=\"\">"), std::string::npos);
  EXPECT_NE(s.find("xmldsig-more#rsa-sha256"), std::string::npos);
  EXPECT_NE(s.find("xmlenc#sha256"), std::string::npos);
  EXPECT_NE(s.find("<KeyInfo></KeyInfo>"), std::string::npos);
  EXPECT_NE(SignatureElement("", true, "", dgstSHA512).find("xmldsig-more#rsa-sha512"), std::string::npos);
  // Digests without an identifier of their own are signed as SHA-1.
  EXPECT_NE(SignatureElement("", true, "", dgstMD5).find("xmldsig#rsa-sha1"), std::string::npos);
}

TEST(EncontrarURI, FindsTheFirstIdentifierAfterTheDocumentElement) {
  struct Caso {
    const char* xml;
    const char* docElement;
    const char* idAttr;
    const char* esperado;
  } casos[] = {
      {"<a Id=\"A\"><b Id=\"B\"/></a>", "b", "", "B"},
      {"<a Id=\"A\"><b Id=\"B\"/></a>", "", "", "A"},
      {"<a><b NumeroId=\"N\" Id=\"B\"/></a>", "b", "", "N"},  // the end of a longer name matches
      {"<a><b id=\"x\"/></a>", "b", "", ""},                  // case-sensitive
      {"<a Id=\"A\"/>", "c", "", ""},                         // no such element
      {"<a><b Ident=\"I\" Id=\"B\"/></a>", "b", "Ident", "I"},
      {"<a><b Id=\"\"/></a>", "b", "", ""},
      // Text and attribute values are not markup: a description reading Id="x" names
      // no identifier.
      {"<a><b>Corte Id=\"T\"</b><c Id=\"C\"/></a>", "b", "", "C"},
      {"<a><b>Corte Id=\"T\"</b></a>", "a", "", ""},
      {"<a><b x='Id=\"V\"' Id=\"B\"/></a>", "b", "", "B"},
  };
  for (const auto& c : casos) EXPECT_EQ(EncontrarURI(c.xml, c.docElement, c.idAttr), c.esperado) << c.xml;

  EXPECT_EQ(Msg([] { EncontrarURI("<a Id=x>", "a", ""); }), "Não encontrei inicio do URI: aspas inicial");
  EXPECT_EQ(Msg([] { EncontrarURI("<a Id=\"x>", "a", ""); }), "Não encontrei inicio do URI: aspas final");
  // Single quotes are not recognised: the search runs on to the next double quotes.
  EXPECT_EQ(EncontrarURI("<a Id='x'><b c=\"y\"/></a>", "a", ""), "y");
}

TEST(XmlSignLibXml2, SelectionCreatesTheWorkerAndTheBaseWorkerRefuses) {
  TDFeSSL ssl;
  std::string msg = "x";
  EXPECT_EQ(Msg([&] { ssl.Assinar("<a/>", "a", ""); }), "TDFeSSLXmlSignClass.Assinar, não implementado");
  EXPECT_EQ(Msg([&] { ssl.VerificarAssinatura("<a/>", msg); }), "\"ValidarAssinatura\" não suportado em: TDFeSSLXmlSignClass");
  EXPECT_TRUE(msg.empty());
  ssl.SetSSLXmlSignLib(xsLibXml2);
  EXPECT_EQ(ssl.SSLXmlSignClass().ClassName(), "TDFeSSLXmlSignLibXml2");
  EXPECT_EQ(ssl.SSLXmlSignLib(), xsLibXml2);
}

// ---------------------------------------------------------------------------------------
// Signing, checked by xmlsec1 and by our own verifier

TEST(XmlSignLibXml2, SignedLotIsAcceptedByXmlSec) {
  Assinador a;
  const std::string assinado = a.Lote(Lote(Rps("R1")));

  EXPECT_EQ(Conta(assinado, "<Signature "), 1u);
  EXPECT_NE(assinado.find("<Reference URI=\"#L1\">"), std::string::npos);
  // Appended as the last child of the document element.
  EXPECT_NE(assinado.find("</Signature></EnviarLoteRpsEnvio>"), std::string::npos);
  EXPECT_EQ(assinado.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(assinado.rfind(CUTF8DeclaracaoXML, 0), 0u);
  // Empty elements of the template come out with start and end tags.
  EXPECT_EQ(assinado.find("/>"), std::string::npos);
  EXPECT_NE(assinado.find("Serviço de análise"), std::string::npos);  // UTF-8 kept as it is
  EXPECT_NE(assinado.find("<X509Certificate>" + a.Der() + "</X509Certificate>"),
            std::string::npos);

  std::string saida;
  EXPECT_TRUE(XmlSecVerifica(assinado, "LoteRps", &saida)) << saida;

  std::string msg;
  EXPECT_TRUE(a.ssl.VerificarAssinatura(assinado, msg, "LoteRps")) << msg;
  EXPECT_EQ(a.ssl.DadosAssinante().CNPJ, "11222333000181");
  EXPECT_FALSE(a.ssl.CertificadoLido());  // the document's certificate does not stay loaded
}

TEST(XmlSignLibXml2, SignedRpsIsAcceptedByXmlSec) {
  Assinador a;
  const std::string rps = a.ssl.Assinar(Rps("R7"), "Rps", "InfDeclaracaoPrestacaoServico");
  EXPECT_NE(rps.find("<Reference URI=\"#R7\">"), std::string::npos);
  EXPECT_NE(rps.find("</Signature></Rps>"), std::string::npos);
  EXPECT_EQ(rps.find("<?xml"), std::string::npos);  // no declaration in, none out
  std::string saida;
  EXPECT_TRUE(XmlSecVerifica(rps, "InfDeclaracaoPrestacaoServico", &saida, "")) << saida;

  // RPS signed inside the lot, then the lot: both signatures hold.
  const std::string lote = a.Lote(a.ssl.Assinar(Lote(Rps("R8")), "Rps", "InfDeclaracaoPrestacaoServico"));
  EXPECT_EQ(Conta(lote, "<Signature "), 2u);
  EXPECT_TRUE(XmlSecVerifica(lote, "InfDeclaracaoPrestacaoServico", &saida)) << saida;  // first: the RPS's
  EXPECT_TRUE(XmlSecVerifica(lote, "LoteRps", &saida, kNsAbrasf, "/*/*[local-name()='Signature']")) << saida;
  std::string msg;
  EXPECT_TRUE(a.ssl.VerificarAssinatura(lote, msg, "LoteRps")) << msg;
  EXPECT_TRUE(a.ssl.VerificarAssinatura(lote, msg, "InfDeclaracaoPrestacaoServico")) << msg;
}

// The signature's Id and its value's Id are attributes set on the signature's nodes: a
// value is written escaped and the document verifies; a text that is not exactly one
// attribute (a value breaking out of its quotes) is refused and nothing is signed. The
// reference names an identifier holding '&' as the document does.
TEST(XmlSignLibXml2, SignatureIdsAreAttributesOfTheSignature) {
  Assinador a;
  const std::string rps = Rps("R&amp;1");
  const std::string assinado = a.ssl.Assinar(rps, "Rps", "InfDeclaracaoPrestacaoServico", "", "", " Id=\"S&amp;1\"",
                                             "", " Id=\"ID_ASSINATURA_R&amp;1\"");
  EXPECT_NE(assinado.find("<Reference URI=\"#R&amp;1\">"), std::string::npos) << assinado;
  EXPECT_NE(assinado.find("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"S&amp;1\">"),
            std::string::npos)
      << assinado;
  EXPECT_NE(assinado.find("<SignatureValue Id=\"ID_ASSINATURA_R&amp;1\">"), std::string::npos) << assinado;
  std::string saida;
  EXPECT_TRUE(XmlSecVerifica(assinado, "InfDeclaracaoPrestacaoServico", &saida, "")) << saida;

  for (const char* atributo : {" Id=\"V1\" Outro=\"x\"", " Id=\"V1\"><Injetado/", " Id=V1", " xmlns:p=\"urn:x\""}) {
    SCOPED_TRACE(atributo);
    EXPECT_EQ(Msg([&] { a.ssl.Assinar(Rps("R2"), "Rps", "InfDeclaracaoPrestacaoServico", "", "", "", "", atributo); }),
              std::string("Erro: atributo inválido para SignatureValue: ") + atributo);
  }
}

TEST(XmlSignLibXml2, EveryDigestVerifies) {
  for (TSSLDgst d : {dgstSHA1, dgstSHA256, dgstSHA512}) {
    Assinador a(C().empresa, d);
    const std::string assinado = a.Lote(Lote(Rps("R1")));
    std::string saida;
    EXPECT_TRUE(XmlSecVerifica(assinado, "LoteRps", &saida)) << SSLDgstToStr(d) << ": " << saida;
    std::string msg;
    EXPECT_TRUE(a.ssl.VerificarAssinatura(assinado, msg, "LoteRps")) << SSLDgstToStr(d) << ": " << msg;
  }
}

TEST(XmlSignLibXml2, LineBreaksAreRemovedBeforeSigning) {
  Assinador a;
  // Line breaks between elements, inside text (CR LF and LF), and one as a character
  // reference, which must survive as a reference.
  std::string xml = Lote(Rps("R1", "Linha 1\r\nLinha 2\nLinha&#10;3"));
  for (const char* tag : {"<LoteRps", "<NumeroLote>", "<ListaRps>", "</EnviarLoteRpsEnvio>"}) {
    const size_t p = xml.find(tag);
    xml.insert(p, "\r\n  ");
  }
  const std::string assinado = a.Lote(xml);
  EXPECT_EQ(assinado.find_first_of("\r\n"), std::string::npos);
  EXPECT_NE(assinado.find("Linha 1Linha 2Linha&#10;3"), std::string::npos);
  std::string saida;
  EXPECT_TRUE(XmlSecVerifica(assinado, "LoteRps", &saida)) << saida;
  std::string msg;
  EXPECT_TRUE(a.ssl.VerificarAssinatura(assinado, msg, "LoteRps")) << msg;
}

TEST(XmlSignLibXml2, SigningTwiceLeavesOneSignature) {
  Assinador a;
  const std::string uma = a.Lote(Lote(Rps("R1")));
  const std::string duas = a.Lote(uma);
  EXPECT_EQ(Conta(duas, "<Signature "), 1u);
  std::string saida;
  EXPECT_TRUE(XmlSecVerifica(duas, "LoteRps", &saida)) << saida;

  // The same for a signature inside the element that receives it.
  const std::string rps = a.ssl.Assinar(a.ssl.Assinar(Rps("R2"), "Rps", "InfDeclaracaoPrestacaoServico"), "Rps",
                                        "InfDeclaracaoPrestacaoServico");
  EXPECT_EQ(Conta(rps, "<Signature "), 1u);
}

TEST(XmlSignLibXml2, WithoutIdentifierTheWholeDocumentIsSigned) {
  Assinador a;
  const std::string xml = "<Pedido xmlns=\"urn:teste\"><Numero>5</Numero><!-- nota --><Texto>a&amp;b</Texto></Pedido>";
  const std::string assinado = a.ssl.Assinar(xml, "", "");
  EXPECT_NE(assinado.find("<Reference URI=\"\">"), std::string::npos);
  EXPECT_NE(assinado.find("</Signature></Pedido>"), std::string::npos);
  testsupport::TempDir dir;
  WriteFile(dir / "p.xml", assinado);
  std::string out;
  EXPECT_EQ(RunCommand("xmlsec1 --verify --insecure '" + (dir / "p.xml").string() + "' 2>&1", &out), 0) << out;
  std::string msg;
  EXPECT_TRUE(a.ssl.VerificarAssinatura(assinado, msg)) << msg;
}

// An element signed without an identifier of its own (a lot without Id around signed RPS
// that carry one): the reference is the whole document, never an identifier found inside.
TEST(XmlSignLibXml2, ElementWithoutIdentifierOfItsOwnSignsTheWholeDocument) {
  Assinador a;
  std::string lote = a.ssl.Assinar(Lote(Rps("R9")), "Rps", "InfDeclaracaoPrestacaoServico");
  const std::string idLote = " Id=\"L1\"";
  lote.erase(lote.find(idLote), idLote.size());
  const std::string assinado = a.Lote(lote);
  EXPECT_EQ(Conta(assinado, "<Signature "), 2u);
  EXPECT_NE(assinado.find("</LoteRps><Signature xmlns="), std::string::npos) << assinado;
  EXPECT_NE(assinado.find("<Reference URI=\"\">"), std::string::npos) << assinado;
  std::string saida;
  EXPECT_TRUE(XmlSecVerifica(assinado, "InfDeclaracaoPrestacaoServico", &saida)) << saida;
  EXPECT_TRUE(XmlSecVerifica(assinado, "", &saida, kNsAbrasf, "/*/*[local-name()='Signature']")) << saida;
}

// Schemas that want the signature inside the sequence: it follows the named child of the
// element that receives it, verifies there, and signing again replaces it in place.
TEST(XmlSignLibXml2, SignatureAfterANamedChild) {
  Assinador a;
  struct Caso {
    const char* nome;
    std::string xml, docElement, infElement, apos, antes, depois, id, ns;
  };
  const std::vector<Caso> casos = {
      {"whole document", "<Consulta xmlns=\"urn:teste\"><Prestador><Cnpj>1</Cnpj></Prestador><Protocolo>P1</Protocolo></Consulta>",
       "", "", "Prestador", "</Prestador><Signature xmlns=", "</Signature><Protocolo>", "", ""},
      {"prefixed, by identifier",
       "<t:Doc xmlns:t=\"urn:teste\"><t:Dados Id=\"D1\">x</t:Dados><t:Fim/></t:Doc>", "t:Doc", "t:Dados", "t:Dados",
       "</t:Dados><Signature xmlns=", "</Signature><t:Fim></t:Fim></t:Doc>", "Dados", "urn:teste"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    const auto assinar = [&](const std::string& xml) {
      return a.ssl.Assinar(xml, k.docElement, k.infElement, "", "", "", "", "", k.apos);
    };
    const std::string assinado = assinar(k.xml);
    EXPECT_NE(assinado.find(k.antes), std::string::npos) << assinado;
    EXPECT_NE(assinado.find(k.depois), std::string::npos) << assinado;
    std::string saida, msg;
    EXPECT_TRUE(XmlSecVerifica(assinado, k.id, &saida, k.ns)) << saida;
    EXPECT_TRUE(a.ssl.VerificarAssinatura(assinado, msg, k.infElement)) << msg;

    const std::string deNovo = assinar(assinado);
    EXPECT_EQ(Conta(deNovo, "<Signature "), 1u);
    EXPECT_NE(deNovo.find(k.antes), std::string::npos) << deNovo;
    EXPECT_TRUE(XmlSecVerifica(deNovo, k.id, &saida, k.ns)) << saida;
  }
  // Only a child of the element that receives the signature will do.
  const std::string xml = casos.front().xml;
  EXPECT_EQ(Msg([&] { a.ssl.Assinar(xml, "", "", "", "", "", "", "", "Faixa"); }),
            "Elemento Faixa não encontrado em Consulta");
  EXPECT_EQ(Msg([&] { a.ssl.Assinar(xml, "", "", "", "", "", "", "", "Cnpj"); }),
            "Elemento Cnpj não encontrado em Consulta");
}

TEST(XmlSignLibXml2, ElementNamedSignatureWithoutNamespaceIsNotASignature) {
  Assinador a;
  const std::string xml = "<Doc><Dados Id=\"D1\">x</Dados><Signature>nota do usuário</Signature></Doc>";
  const std::string assinado = a.ssl.Assinar(xml, "Doc", "Dados");
  EXPECT_NE(assinado.find("<Signature>nota do usuário</Signature><Signature xmlns="), std::string::npos);
  std::string msg;
  EXPECT_TRUE(a.ssl.VerificarAssinatura(assinado, msg, "Dados")) << msg;
}

TEST(XmlSignLibXml2, CallerDeclarationIsKept) {
  Assinador a;
  const std::string minusc = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
  EXPECT_EQ(a.Lote(Lote(Rps("R1"), minusc)).rfind(minusc + "<EnviarLoteRpsEnvio", 0), 0u);
  EXPECT_EQ(a.Lote(Lote(Rps("R1"), "")).rfind("<EnviarLoteRpsEnvio", 0), 0u);
}

TEST(XmlSignLibXml2, SigningFailuresRaise) {
  Assinador a;
  EXPECT_EQ(Msg([&] { a.ssl.Assinar("<a><b>", "a", "b"); }).rfind("Erro: Falha ao interpretar o XML \"xmlParseDoc\" --> ", 0),
            0u);
  EXPECT_EQ(Msg([&] { a.ssl.Assinar("<a><b Id=\"1\"/></a>", "c", "b"); }), "Nenhum elemento encontrado");
  EXPECT_EQ(Msg([&] { a.ssl.Assinar("<a><b Id=\"1\"/></a>", "a", "x"); }), "Erro: Falha ao localizar o nó de Assinatura");
}

TEST(XmlSignLibXml2, EntitiesAreNotSubstitutedNorFetched) {
  Assinador a;
  testsupport::TempDir dir;
  WriteFile(dir / "segredo.txt", "SEGREDO-LOCAL");
  const std::string xml = "<!DOCTYPE a [<!ENTITY x SYSTEM \"file://" + (dir / "segredo.txt").string() +
                          "\">]><a><b Id=\"B\">&x;</b></a>";
  std::string resultado;
  try {
    resultado = a.ssl.Assinar(xml, "a", "b");
  } catch (const EVexaDFeException&) {
  }
  EXPECT_EQ(resultado.find("SEGREDO-LOCAL"), std::string::npos);
  std::string msg;
  a.ssl.Validar(xml, (dir / "segredo.txt").string(), msg);
  EXPECT_EQ(msg.find("SEGREDO-LOCAL"), std::string::npos);
}

// ---------------------------------------------------------------------------------------
// Verification

TEST(XmlSignLibXml2, ChangedDocumentsFailVerification) {
  Assinador a;
  const std::string assinado = a.Lote(Lote(Rps("R1")));
  std::string msg;

  std::string alterado = assinado;
  alterado.replace(alterado.find("100.00"), 6, "900.00");
  EXPECT_FALSE(a.ssl.VerificarAssinatura(alterado, msg, "LoteRps"));
  EXPECT_EQ(msg, "DigestValue não confere. Conteúdo de \"LoteRps\" foi alterado");
  EXPECT_TRUE(a.ssl.DadosAssinante().CNPJ.empty());
  EXPECT_FALSE(XmlSecVerifica(alterado, "LoteRps"));

  // SignedInfo changed (another digest method name would be caught too): signature value fails.
  std::string valor = assinado;
  const size_t p = valor.find("<SignatureValue>") + 16;
  valor[p] = valor[p] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(a.ssl.VerificarAssinatura(valor, msg, "LoteRps"));
  EXPECT_FALSE(msg.empty());

  // The certificate swapped for another company's: the signature no longer matches it.
  Assinador outra(C().outra);
  const std::string certEmpresa = a.Der();
  std::string trocado = assinado;
  trocado.replace(trocado.find(certEmpresa), certEmpresa.size(), outra.Der());
  EXPECT_FALSE(a.ssl.VerificarAssinatura(trocado, msg, "LoteRps"));
  EXPECT_EQ(msg, "SignatureValue não confere com o certificado da assinatura");

  // A second element with the referenced identifier (signature wrapping) is refused.
  std::string duplicado = assinado;
  duplicado.insert(duplicado.find("<LoteRps"), "<LoteRps Id=\"L1\" versao=\"2.04\"/>");
  EXPECT_FALSE(a.ssl.VerificarAssinatura(duplicado, msg, "LoteRps"));
  EXPECT_NE(msg.find("ambígua"), std::string::npos) << msg;

  // A second reference would go unchecked: refused.
  std::string duasRef = assinado;
  const size_t ref = duasRef.find("<Reference ");
  const size_t fimRef = duasRef.find("</Reference>") + 12;
  duasRef.insert(fimRef, duasRef.substr(ref, fimRef - ref));
  EXPECT_FALSE(a.ssl.VerificarAssinatura(duasRef, msg, "LoteRps"));
  EXPECT_EQ(msg, "Assinatura com mais de uma referência não suportada");

  // The reference must name the element that is checked.
  EXPECT_FALSE(a.ssl.VerificarAssinatura(assinado, msg, "InfDeclaracaoPrestacaoServico"));
  EXPECT_EQ(msg, "Referência \"#L1\" não corresponde ao elemento InfDeclaracaoPrestacaoServico");
  EXPECT_EQ(Msg([&] { a.ssl.VerificarAssinatura(assinado, msg, "NaoExiste"); }),
            "Erro: Falha ao localizar o nó de Assinatura");

  // The document as signed still verifies, also without naming the element.
  EXPECT_TRUE(a.ssl.VerificarAssinatura(assinado, msg)) << msg;
  EXPECT_TRUE(a.ssl.VerificarAssinatura(assinado, msg, "LoteRps")) << msg;
}

TEST(XmlSignLibXml2, VerificationReportsMissingPieces) {
  Assinador a;
  std::string msg;
  EXPECT_FALSE(a.ssl.VerificarAssinatura("<a>", msg));
  EXPECT_EQ(msg.rfind("Erro: Falha ao interpretar o XML \"xmlParseDoc\" --> ", 0), 0u) << msg;
  EXPECT_FALSE(a.ssl.VerificarAssinatura("<a><Signature/></a>", msg));
  EXPECT_EQ(msg, "Erro: Falha ao localizar o nó de Assinatura");

  const std::string md5 =
      "<a><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><SignatureMethod "
      "Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-md5\"/></SignedInfo></Signature></a>";
  EXPECT_EQ(Msg([&] { a.ssl.VerificarAssinatura(md5, msg); }), "Digest Algorithm, \"rsa-md5\" não suportado");
  const std::string semMetodo =
      "<a><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo/></Signature></a>";
  EXPECT_EQ(Msg([&] { a.ssl.VerificarAssinatura(semMetodo, msg); }),
            "Não foi possivel recuperar o \"Digest Algorithm\" do XML");
}

// ---------------------------------------------------------------------------------------
// Schema validation

namespace {
const char* kSchema =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:t\" xmlns=\"urn:t\" "
    "elementFormDefault=\"qualified\"><xs:element name=\"Pedido\"><xs:complexType><xs:sequence>"
    "<xs:element name=\"Numero\" type=\"xs:positiveInteger\"/></xs:sequence></xs:complexType></xs:element>"
    "</xs:schema>";
}

TEST(XmlSignLibXml2, ValidarReportsTheLastSchemaError) {
  Assinador a;
  testsupport::TempDir dir;
  const std::string xsd = (dir / "t.xsd").string();
  WriteFile(xsd, kSchema);
  std::string msg;
  EXPECT_TRUE(a.ssl.Validar("<Pedido xmlns=\"urn:t\"><Numero>5</Numero></Pedido>", xsd, msg)) << msg;
  EXPECT_TRUE(msg.empty());

  EXPECT_FALSE(a.ssl.Validar("<Pedido xmlns=\"urn:t\"><Numero>zero</Numero></Pedido>", xsd, msg));
  // " --> " code " - " libxml2's message
  EXPECT_EQ(msg.rfind(" --> 1824 - ", 0), 0u) << msg;
  EXPECT_NE(msg.find("Numero"), std::string::npos) << msg;

  EXPECT_FALSE(a.ssl.Validar("<Pedido xmlns=\"urn:t\"><Numero>5</Pedido>", xsd, msg));
  EXPECT_EQ(msg.rfind("Erro: Falha ao interpretar o XML \"xmlParseDoc\" --> ", 0), 0u) << msg;

  WriteFile(dir / "ruim.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element/></xs:schema>");
  EXPECT_FALSE(a.ssl.Validar("<Pedido/>", (dir / "ruim.xsd").string(), msg));
  EXPECT_EQ(msg.rfind("Erro: Schema inválido --> ", 0), 0u) << msg;

  EXPECT_EQ(Msg([&] { a.ssl.Validar("<a/>", "", msg); }), "Arquivo de Schema não especificado");
  const std::string falta = (dir / "falta.xsd").string();
  EXPECT_EQ(Msg([&] { a.ssl.Validar("<a/>", falta, msg); }), "Arquivo \r\n" + falta + "\r\nNão encontrado");
}

// Every rule a document breaks, each naming its element and the rule in Portuguese: one
// case per kind of rule of a small schema that has them all.
TEST(XmlSignLibXml2, ValidarErrosNamesEachElementAndItsRuleInPortuguese) {
  Assinador a;
  testsupport::TempDir dir;
  const std::string xsd = (dir / "regras.xsd").string();
  WriteFile(xsd,
            "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:t\" xmlns=\"urn:t\" "
            "elementFormDefault=\"qualified\">"
            "<xs:simpleType name=\"TCodigo\"><xs:restriction base=\"xs:string\"><xs:pattern value=\"[0-9]{6}\"/>"
            "</xs:restriction></xs:simpleType>"
            "<xs:simpleType name=\"TFone\"><xs:restriction base=\"xs:string\"><xs:pattern value=\"[0-9]{6,20}\"/>"
            "</xs:restriction></xs:simpleType>"
            "<xs:simpleType name=\"TVerif\"><xs:restriction base=\"xs:string\"><xs:pattern value=\"[a-zA-Z0-9]{1,9}\"/>"
            "</xs:restriction></xs:simpleType>"
            "<xs:simpleType name=\"TTipo\"><xs:restriction base=\"xs:string\"><xs:enumeration value=\"1\"/>"
            "<xs:enumeration value=\"2\"/></xs:restriction></xs:simpleType>"
            "<xs:simpleType name=\"TMotivo\"><xs:restriction base=\"xs:string\"><xs:minLength value=\"15\"/>"
            "<xs:maxLength value=\"20\"/></xs:restriction></xs:simpleType>"
            "<xs:simpleType name=\"TUF\"><xs:restriction base=\"xs:string\"><xs:length value=\"2\"/>"
            "</xs:restriction></xs:simpleType>"
            "<xs:simpleType name=\"TQtd\"><xs:restriction base=\"xs:integer\"><xs:minInclusive value=\"1\"/>"
            "<xs:maxInclusive value=\"99\"/></xs:restriction></xs:simpleType>"
            "<xs:element name=\"Pedido\"><xs:complexType><xs:sequence>"
            "<xs:element name=\"Codigo\" type=\"TCodigo\"/><xs:element name=\"Fone\" type=\"TFone\" minOccurs=\"0\"/>"
            "<xs:element name=\"Verif\" type=\"TVerif\" minOccurs=\"0\"/>"
            "<xs:element name=\"Tipo\" type=\"TTipo\" minOccurs=\"0\"/>"
            "<xs:element name=\"Motivo\" type=\"TMotivo\" minOccurs=\"0\"/>"
            "<xs:element name=\"UF\" type=\"TUF\" minOccurs=\"0\"/>"
            "<xs:element name=\"Qtd\" type=\"TQtd\" minOccurs=\"0\"/>"
            "<xs:element name=\"Ref\" type=\"TCodigo\" minOccurs=\"0\" maxOccurs=\"3\"/>"
            "<xs:element name=\"End\" minOccurs=\"0\"><xs:complexType><xs:sequence><xs:choice>"
            "<xs:element name=\"Nac\" type=\"xs:string\"/><xs:element name=\"Ext\" type=\"xs:string\"/></xs:choice>"
            "<xs:element name=\"Rua\" type=\"xs:string\"/></xs:sequence></xs:complexType></xs:element>"
            "</xs:sequence><xs:attribute name=\"versao\" type=\"xs:string\" use=\"required\"/>"
            "<xs:attribute name=\"uf\" type=\"TUF\"/>"
            "</xs:complexType></xs:element></xs:schema>");
  auto Pedido = [](const std::string& Corpo, const std::string& Atributos = " versao=\"1\"") {
    return "<Pedido xmlns=\"urn:t\"" + Atributos + ">" +
           (Corpo.rfind("<Codigo>", 0) == 0 ? "" : "<Codigo>010101</Codigo>") + Corpo + "</Pedido>";
  };
  struct Caso {
    const char* Nome;
    std::string Xml;
    std::vector<std::string> Erros;  // TErroSchema::Texto()
  };
  const std::vector<Caso> casos = {
      {"valid", Pedido("<Ref>010101</Ref><Ref>020202</Ref>"), {}},
      {"five digits", Pedido("<Codigo>01010</Codigo>"),
       {"Pedido/Codigo: deve ter exatamente 6 dígitos (padrão [0-9]{6}) [01010]"}},
      {"a letter", Pedido("<Codigo>01A101</Codigo>"),
       {"Pedido/Codigo: deve ter exatamente 6 dígitos (padrão [0-9]{6}) [01A101]"}},
      {"a phone with punctuation", Pedido("<Fone>(11) 3333-4444</Fone>"),
       {"Pedido/Fone: deve ter de 6 a 20 dígitos (padrão [0-9]{6,20}) [(11) 3333-4444]"}},
      {"a hyphen", Pedido("<Verif>AB-12</Verif>"),
       {"Pedido/Verif: o valor não segue o padrão do schema (padrão [a-zA-Z0-9]{1,9}) [AB-12]"}},
      {"a code outside the set", Pedido("<Tipo>7</Tipo>"),
       {"Pedido/Tipo: o valor não é um dos códigos que o schema aceita (1, 2) [7]"}},
      {"too short", Pedido("<Motivo>Erro no valor</Motivo>"),
       {"Pedido/Motivo: deve ter ao menos 15 caracteres; tem 13 [Erro no valor]"}},
      {"too long", Pedido("<Motivo>Motivo longo demais para o campo</Motivo>"),
       {"Pedido/Motivo: deve ter no máximo 20 caracteres; tem 32"}},
      {"a fixed length", Pedido("<UF>SPA</UF>"), {"Pedido/UF: deve ter exatamente 2 caracteres; tem 3 [SPA]"}},
      {"above the maximum", Pedido("<Qtd>100</Qtd>"),
       {"Pedido/Qtd: o valor 100 é maior que o máximo permitido 99 (maxInclusive)"}},
      {"not a number", Pedido("<Qtd>dez</Qtd>"), {"Pedido/Qtd: o valor não é válido para o tipo TQtd [dez]"}},
      {"too many occurrences", Pedido("<Ref>010101</Ref><Ref>020202</Ref><Ref>030303</Ref><Ref>040404</Ref>"),
       {"Pedido/Ref[4]: o elemento Ref ocorre mais vezes do que o schema permite: no máximo 3 (informados 4)"}},
      {"a missing element of a choice", Pedido("<End><Rua>A</Rua></End>"),
       {"Pedido/End/Rua: o elemento Rua não é esperado aqui; esperado: Nac, Ext"}},
      {"a missing last element", Pedido("<End><Nac>1</Nac></End>"), {"Pedido/End: falta o elemento Rua"}},
      {"a missing required element", "<Pedido xmlns=\"urn:t\" versao=\"1\"/>", {"Pedido: falta o elemento Codigo"}},
      {"a missing attribute", Pedido("", ""), {"Pedido: falta o atributo versao"}},
      {"an attribute's length", Pedido("", " versao=\"1\" uf=\"SPA\""),
       {"Pedido/@uf: deve ter exatamente 2 caracteres; tem 3 [SPA]"}},
      {"an attribute's and the element's own rules", Pedido("<Ref>1</Ref>", " versao=\"1\" uf=\"SPA\""),
       {"Pedido/@uf: deve ter exatamente 2 caracteres; tem 3 [SPA]",
        "Pedido/Ref: deve ter exatamente 6 dígitos (padrão [0-9]{6}) [1]"}},
      {"another root", "<Outro xmlns=\"urn:t\"/>",
       {"Outro: o elemento raiz Outro não é o documento que o schema descreve"}},
      {"several rules, each once", Pedido("<Fone>12</Fone><Tipo>3</Tipo>"),
       {"Pedido/Fone: deve ter de 6 a 20 dígitos (padrão [0-9]{6,20}) [12]",
        "Pedido/Tipo: o valor não é um dos códigos que o schema aceita (1, 2) [3]"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    std::vector<TErroSchema> erros;
    EXPECT_EQ(a.ssl.ValidarErros(k.Xml, xsd, erros), k.Erros.empty());
    std::vector<std::string> textos;
    for (const TErroSchema& e : erros) textos.push_back(e.Texto());
    EXPECT_EQ(textos, k.Erros);
  }
  // A document that is no XML, and the same checks of the schema file as Validar.
  std::vector<TErroSchema> erros;
  EXPECT_FALSE(a.ssl.ValidarErros("<Pedido", xsd, erros));
  ASSERT_EQ(erros.size(), 1u);
  EXPECT_EQ(erros[0].Caminho, "");
  EXPECT_EQ(erros[0].Descricao.rfind("Erro: Falha ao interpretar o XML", 0), 0u) << erros[0].Descricao;
  const std::string falta = (dir / "falta.xsd").string();
  EXPECT_EQ(Msg([&] { a.ssl.ValidarErros("<a/>", falta, erros); }), "Arquivo \r\n" + falta + "\r\nNão encontrado");
}

// A schema is compiled once per process and compiled again when its file, or a schema
// file beside it that it includes, changed.
TEST(XmlSignLibXml2, ValidarCompilesTheSchemaAgainWhenItsFilesChange) {
  Assinador a;
  testsupport::TempDir dir;
  const std::string xsd = (dir / "t.xsd").string();
  auto Avancar = [](const fs::path& f) { fs::last_write_time(f, fs::last_write_time(f) + std::chrono::seconds(2)); };
  const std::string pedido = "<Pedido xmlns=\"urn:t\"><Numero>5</Numero></Pedido>";
  std::string msg;
  WriteFile(xsd, kSchema);
  EXPECT_TRUE(a.ssl.Validar(pedido, xsd, msg)) << msg;

  // The number must now be above 10: the changed file is compiled again.
  std::string maior = kSchema;
  const std::string tipo = "type=\"xs:positiveInteger\"/>";
  maior.replace(maior.find(tipo), tipo.size(),
                "><xs:simpleType><xs:restriction base=\"xs:int\"><xs:minInclusive value=\"10\"/>"
                "</xs:restriction></xs:simpleType></xs:element>");
  WriteFile(xsd, maior);
  Avancar(xsd);
  EXPECT_FALSE(a.ssl.Validar(pedido, xsd, msg));
  EXPECT_EQ(msg.rfind(" --> ", 0), 0u) << msg;

  // A schema that takes its type from a file beside it: a change there counts too.
  const char* principal =
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:t\" xmlns=\"urn:t\" "
      "elementFormDefault=\"qualified\"><xs:include schemaLocation=\"tipos.xsd\"/><xs:element name=\"Pedido\">"
      "<xs:complexType><xs:sequence><xs:element name=\"Numero\" type=\"TNumero\"/></xs:sequence>"
      "</xs:complexType></xs:element></xs:schema>";
  auto Tipos = [](const char* base) {
    return std::string("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:t\" "
                       "xmlns=\"urn:t\"><xs:simpleType name=\"TNumero\"><xs:restriction base=\"") +
           base + "\"/></xs:simpleType></xs:schema>";
  };
  const std::string composto = (dir / "composto.xsd").string();
  WriteFile(composto, principal);
  WriteFile(dir / "tipos.xsd", Tipos("xs:positiveInteger"));
  EXPECT_TRUE(a.ssl.Validar(pedido, composto, msg)) << msg;
  WriteFile(dir / "tipos.xsd", Tipos("xs:date"));
  Avancar(dir / "tipos.xsd");
  EXPECT_FALSE(a.ssl.Validar(pedido, composto, msg));
}

// A schema prepared ahead of its first use is the one the validation then uses: the
// compiled set the preparation made serves the validations that follow, until a file of
// it changes.
TEST(XmlSignLibXml2, PrepararSchemaCompilesForTheValidationsThatFollow) {
  Assinador a;
  testsupport::TempDir dir;
  const std::string xsd = (dir / "preparado.xsd").string();
  WriteFile(xsd, kSchema);
  const std::size_t antes = CompilacoesDeSchema();
  a.ssl.PrepararSchema(xsd);
  EXPECT_EQ(CompilacoesDeSchema(), antes + 1);
  std::string msg;
  EXPECT_TRUE(a.ssl.Validar("<Pedido xmlns=\"urn:t\"><Numero>5</Numero></Pedido>", xsd, msg)) << msg;
  EXPECT_TRUE(a.ssl.Validar("<Pedido xmlns=\"urn:t\"><Numero>7</Numero></Pedido>", xsd, msg)) << msg;
  EXPECT_EQ(CompilacoesDeSchema(), antes + 1);

  // Once the file changes, it is compiled again.
  std::string negativo = kSchema;
  const std::string tipo = "xs:positiveInteger";
  negativo.replace(negativo.find(tipo), tipo.size(), "xs:negativeInteger");
  WriteFile(xsd, negativo);
  EXPECT_FALSE(a.ssl.Validar("<Pedido xmlns=\"urn:t\"><Numero>5</Numero></Pedido>", xsd, msg));
}

// Preparing never raises: a schema that cannot be compiled, a missing file or no name
// are left for the validation, which reports them as it always did.
TEST(XmlSignLibXml2, PrepararSchemaLeavesFailuresToTheValidation) {
  Assinador a;
  testsupport::TempDir dir;
  const std::string ruim = (dir / "ruim.xsd").string();
  WriteFile(ruim, "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element/></xs:schema>");
  const std::string falta = (dir / "falta.xsd").string();
  EXPECT_NO_THROW(a.ssl.PrepararSchema(ruim));
  EXPECT_NO_THROW(a.ssl.PrepararSchema(falta));
  EXPECT_NO_THROW(a.ssl.PrepararSchema(""));
  EXPECT_NO_THROW(a.ssl.PrepararSchema(dir.path().string()));  // a folder

  std::string msg;
  EXPECT_FALSE(a.ssl.Validar("<Pedido/>", ruim, msg));
  EXPECT_EQ(msg.rfind("Erro: Schema inválido --> ", 0), 0u) << msg;
  EXPECT_EQ(Msg([&] { a.ssl.Validar("<a/>", falta, msg); }), "Arquivo \r\n" + falta + "\r\nNão encontrado");
}

// A schema set is compiled again when a file of it changes, wherever it lies (here a file
// that an imported file imports, in a folder of its own), however it changes (written in
// place, touched, replaced by another file moved over it, removed and put back), and only
// then: files beside the schema that the set does not name are no reason.
TEST(XmlSignLibXml2, CompiledSchemaFollowsTheFilesOfItsSetOnly) {
  Assinador a;
  testsupport::TempDir dir;
  auto Avancar = [](const fs::path& f) { fs::last_write_time(f, fs::last_write_time(f) + std::chrono::seconds(2)); };
  const std::string pedido =
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:b=\"urn:b\" targetNamespace=\"urn:t\" "
      "elementFormDefault=\"qualified\"><xs:import namespace=\"urn:b\" schemaLocation=\"sub/b.xsd\"/>"
      "<xs:element name=\"Pedido\"><xs:complexType><xs:sequence><xs:element name=\"Numero\" type=\"b:TNumero\"/>"
      "</xs:sequence></xs:complexType></xs:element></xs:schema>";
  const std::string b =
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:c=\"urn:c\" targetNamespace=\"urn:b\">"
      "<xs:import namespace=\"urn:c\" schemaLocation=\"c.xsd\"/><xs:simpleType name=\"TNumero\">"
      "<xs:restriction base=\"c:TBase\"/></xs:simpleType></xs:schema>";
  auto C = [](const char* base) {
    return std::string("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:c\">"
                       "<xs:simpleType name=\"TBase\"><xs:restriction base=\"") +
           base + "\"/></xs:simpleType></xs:schema>";
  };
  fs::create_directories(dir / "sub");
  const std::string xsd = (dir / "pedido.xsd").string();
  WriteFile(xsd, pedido);
  WriteFile(dir / "sub/b.xsd", b);
  WriteFile(dir / "sub/c.xsd", C("xs:positiveInteger"));
  const std::string cinco = "<Pedido xmlns=\"urn:t\"><Numero>5</Numero></Pedido>";
  std::string msg;
  EXPECT_TRUE(a.ssl.Validar(cinco, xsd, msg)) << msg;
  WriteFile(dir / "sub/c.xsd", C("xs:date"));
  Avancar(dir / "sub/c.xsd");
  EXPECT_FALSE(a.ssl.Validar(cinco, xsd, msg));
  WriteFile(dir / "sub/c.xsd", C("xs:positiveInteger"));
  Avancar(dir / "sub/c.xsd");
  EXPECT_TRUE(a.ssl.Validar(cinco, xsd, msg)) << msg;

  // Schema files put beside it and changed there: the same compiled set serves.
  const auto compilado = SchemaCompilado(xsd, msg);
  ASSERT_TRUE(compilado) << msg;
  const std::size_t compilacoes = CompilacoesDeSchema();
  WriteFile(dir / "vizinho.xsd", C("xs:date"));
  WriteFile(dir / "sub/vizinho.xsd", C("xs:date"));
  fs::rename(dir / "sub/vizinho.xsd", dir / "sub/outro.xsd");
  fs::remove(dir / "vizinho.xsd");
  EXPECT_EQ(SchemaCompilado(xsd, msg), compilado) << msg;
  EXPECT_TRUE(a.ssl.Validar(cinco, xsd, msg)) << msg;
  EXPECT_EQ(CompilacoesDeSchema(), compilacoes);

  // Its own changes are seen, each of them, and only after each the set is compiled again.
  std::string outro = pedido;
  const std::string numero = "name=\"Numero\"";
  outro.replace(outro.find(numero), numero.size(), "name=\"Numerx\"");
  const std::function<void()> mudancas[] = {
      // Rewritten in place, with the same size and time.
      [&] {
        const auto hora = fs::last_write_time(xsd);
        WriteFile(xsd, outro);
        fs::last_write_time(xsd, hora);
      },
      // Only touched.
      [&] { Avancar(xsd); },
      // Replaced by a file moved over it, as editors save.
      [&] {
        WriteFile(dir / "novo.tmp", pedido);
        fs::rename(dir / "novo.tmp", xsd);
      },
      // Removed, then put back.
      [&] {
        fs::remove(dir / "sub/c.xsd");
        EXPECT_FALSE(a.ssl.Validar(cinco, xsd, msg));
        WriteFile(dir / "sub/c.xsd", C("xs:positiveInteger"));
      },
  };
  const bool valido[] = {false, false, true, true};
  std::shared_ptr<const TSchemaCompilado> antes = SchemaCompilado(xsd, msg);
  for (size_t i = 0; i < std::size(mudancas); ++i) {
    SCOPED_TRACE("mudança " + std::to_string(i));
    mudancas[i]();
    const auto depois = SchemaCompilado(xsd, msg);
    ASSERT_TRUE(depois) << msg;
    EXPECT_NE(depois, antes);
    EXPECT_EQ(SchemaCompilado(xsd, msg), depois);
    EXPECT_EQ(a.ssl.Validar(cinco, xsd, msg), valido[i]) << msg;
    antes = depois;
  }
}

// A schema folder reached through a symbolic link, as an installation points a link at the
// release it uses: once the link points at another folder, the next validation uses that
// folder's schema, though nothing happened in the folder it pointed at before.
TEST(XmlSignLibXml2, CompiledSchemaFollowsALinkOnItsPath) {
  Assinador a;
  testsupport::TempDir dir;
  std::string negativo = kSchema;
  const std::string tipo = "xs:positiveInteger";
  negativo.replace(negativo.find(tipo), tipo.size(), "xs:negativeInteger");
  fs::create_directories(dir / "r1");
  fs::create_directories(dir / "r2");
  WriteFile(dir / "r1/pedido.xsd", kSchema);
  WriteFile(dir / "r2/pedido.xsd", negativo);
  fs::create_directory_symlink("r1", dir / "atual");
  const std::string xsd = (dir / "atual/pedido.xsd").string();
  const std::string cinco = "<Pedido xmlns=\"urn:t\"><Numero>5</Numero></Pedido>";
  std::string msg;
  EXPECT_TRUE(a.ssl.Validar(cinco, xsd, msg)) << msg;
  // A new link moved over the old one, pointing at the other folder, and back.
  for (const char* pasta : {"r2", "r1"}) {
    SCOPED_TRACE(pasta);
    fs::create_directory_symlink(pasta, dir / "novo");
    fs::rename(dir / "novo", dir / "atual");
    EXPECT_EQ(a.ssl.Validar(cinco, xsd, msg), std::string(pasta) == "r1") << msg;
  }
}

// A file of a schema set that is missing, cannot be read or is not a schema, and a schema
// that does not compile, are told in Portuguese: which file (and the file that names it),
// what is wrong with it and what to do; ValidarErros gives the same as its one item.
TEST(XmlSignLibXml2, SchemaFileProblemsSayWhichFileWhatIsWrongAndWhatToDo) {
  Assinador a;
  const std::string cabeca =
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns=\"urn:t\" xmlns:ds=\"urn:ds\" "
      "targetNamespace=\"urn:t\" elementFormDefault=\"qualified\">";
  const std::string corpo =
      "<xs:element name=\"Pedido\"><xs:complexType><xs:sequence><xs:element name=\"Numero\" type=\"TNumero\"/>"
      "</xs:sequence></xs:complexType></xs:element></xs:schema>";
  const std::string tipos = cabeca + "<xs:simpleType name=\"TNumero\"><xs:restriction base=\"xs:int\"/>"
                                     "</xs:simpleType></xs:schema>";
  const std::string incluiTipos = cabeca + "<xs:include schemaLocation=\"tipos.xsd\"/>" + corpo;
  const std::string copia = ". Substitua-o pela cópia da pasta de schemas que acompanha o programa (NFSeSchemas).";
  struct Caso {
    const char* Nome;
    std::vector<std::pair<std::string, std::string>> Arquivos;  // name, text ("/" makes a folder, "@" a link to itself)
    std::vector<std::string> Texto;  // what the message says, in order (the folder's path before each)
    // A schema that does not compile: libxml2's own words of the error, in parentheses,
    // are the detail of the message.
    bool ComDetalheDaLibXml2 = false;
  };
  const std::vector<Caso> casos = {
      {"an included file missing",
       {{"pedido.xsd", incluiTipos}},
       {"Erro: Schema inválido --> 1524 - o arquivo de schema \"", "tipos.xsd\", que \"pedido.xsd\" inclui, não "
        "existe. A pasta de schemas \"", "\" está incompleta: copie para ela o arquivo \"tipos.xsd\" da pasta de "
        "schemas que acompanha o programa (NFSeSchemas), com os demais arquivos do provedor."}},
      {"a file an included file includes, missing",
       {{"pedido.xsd", cabeca + "<xs:include schemaLocation=\"sub/meio.xsd\"/>" + corpo},
        {"sub/meio.xsd", cabeca + "<xs:include schemaLocation=\"tipos.xsd\"/></xs:schema>"}},
       {"Erro: Schema inválido --> 1524 - o arquivo de schema \"", "sub/tipos.xsd\", que \"meio.xsd\" inclui, não "
        "existe. A pasta de schemas \"", "sub/\" está incompleta"}},
      {"an imported file missing",
       {{"pedido.xsd",
         cabeca + "<xs:import namespace=\"urn:ds\" schemaLocation=\"ds.xsd\"/><xs:element name=\"Pedido\">"
                  "<xs:complexType><xs:sequence><xs:element ref=\"ds:Assinatura\"/></xs:sequence></xs:complexType>"
                  "</xs:element></xs:schema>"}},
       {"Erro: Schema inválido --> 1524 - o arquivo de schema \"", "ds.xsd\", que \"pedido.xsd\" importa, não "
        "existe. A pasta de schemas \"", "\" está incompleta: copie para ela o arquivo \"ds.xsd\""}},
      {"a file an imported file imports, missing",
       {{"pedido.xsd",
         cabeca + "<xs:import namespace=\"urn:ds\" schemaLocation=\"sub/ds.xsd\"/><xs:element name=\"Pedido\">"
                  "<xs:complexType><xs:sequence><xs:element ref=\"ds:Assinatura\"/></xs:sequence></xs:complexType>"
                  "</xs:element></xs:schema>"},
        {"sub/ds.xsd",
         "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:c=\"urn:c\" targetNamespace=\"urn:ds\">"
         "<xs:import namespace=\"urn:c\" schemaLocation=\"c.xsd\"/><xs:element name=\"Assinatura\" "
         "type=\"c:TBase\"/></xs:schema>"}},
       {"Erro: Schema inválido --> 1524 - o arquivo de schema \"", "sub/c.xsd\", que \"ds.xsd\" importa, não "
        "existe. A pasta de schemas \"", "sub/\" está incompleta: copie para ela o arquivo \"c.xsd\""}},
      {"a file an imported file includes, missing",
       {{"pedido.xsd",
         cabeca + "<xs:import namespace=\"urn:ds\" schemaLocation=\"sub/ds.xsd\"/><xs:element name=\"Pedido\">"
                  "<xs:complexType><xs:sequence><xs:element ref=\"ds:Assinatura\"/></xs:sequence></xs:complexType>"
                  "</xs:element></xs:schema>"},
        {"sub/ds.xsd",
         "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:ds\">"
         "<xs:include schemaLocation=\"tipos.xsd\"/><xs:element name=\"Assinatura\" type=\"xs:string\"/>"
         "</xs:schema>"}},
       {"Erro: Schema inválido --> 1524 - o arquivo de schema \"", "sub/tipos.xsd\", que \"ds.xsd\" inclui, não "
        "existe. A pasta de schemas \"", "sub/\" está incompleta: copie para ela o arquivo \"tipos.xsd\""}},
      {"an included file that is not well-formed",
       {{"pedido.xsd", incluiTipos}, {"tipos.xsd", cabeca + "<xs:simpleType name=\"TNumero\">"}},
       {"Erro: Schema inválido --> ", " - o arquivo de schema \"", "tipos.xsd\", que \"pedido.xsd\" inclui, não é "
        "um XML bem formado (linha 1: ", "): o arquivo está danificado ou incompleto" + copia}},
      {"an included file that is empty",
       {{"pedido.xsd", incluiTipos}, {"tipos.xsd", ""}},
       {"Erro: Schema inválido --> 4 - o arquivo de schema \"", "tipos.xsd\", que \"pedido.xsd\" inclui, está "
        "vazio: a cópia do arquivo não se completou" + copia}},
      {"an included file that is a folder",
       {{"pedido.xsd", incluiTipos}, {"tipos.xsd", "/"}},
       {"Erro: Schema inválido --> 1517 - o arquivo de schema \"", "tipos.xsd\", que \"pedido.xsd\" inclui, é uma "
        "pasta, não um arquivo. Ponha no lugar dela o arquivo de schema da pasta de schemas que acompanha o "
        "programa (NFSeSchemas)."}},
      {"an included file that cannot be opened for another reason (a link to itself)",
       {{"pedido.xsd", incluiTipos}, {"tipos.xsd", "@"}},
       {"Erro: Schema inválido --> 1500 - o arquivo de schema \"", "tipos.xsd\", que \"pedido.xsd\" inclui, não pode "
        "ser lido (o caminho passa por um link simbólico que não pode ser seguido). Verifique o disco e copie o "
        "arquivo de novo da pasta de schemas que acompanha o programa (NFSeSchemas)."}},
      {"an included file that is no schema",
       {{"pedido.xsd", incluiTipos}, {"tipos.xsd", "<Pedido xmlns=\"urn:t\"/>"}},
       {"Erro: Schema inválido --> 1772 - o arquivo de schema \"", "tipos.xsd\", que \"pedido.xsd\" inclui, não "
        "é um schema XML (o elemento raiz é Pedido, não xs:schema)" + copia}},
      {"the schema itself not well-formed",
       {{"pedido.xsd", cabeca + "<xs:element name=\"Pedido\">"}},
       {"Erro: Schema inválido --> ", " - o arquivo de schema \"", "pedido.xsd\" não é um XML bem formado (linha 1: ",
        "): o arquivo está danificado ou incompleto" + copia}},
      {"an included file that does not compile",
       {{"pedido.xsd", incluiTipos},
        {"tipos.xsd", cabeca + "\n<xs:simpleType name=\"TNumero\">\n<xs:restriction base=\"TInexistente\"/>"
                               "</xs:simpleType></xs:schema>"}},
       {"Erro: Schema inválido --> ", " - o arquivo de schema \"", "tipos.xsd\" tem um erro na linha 2 que impede "
        "compilar o schema (", "TInexistente", ")" + copia},
       true},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    testsupport::TempDir dir;
    for (const auto& [nome, texto] : k.Arquivos) {
      fs::create_directories((dir / nome).parent_path());
      if (texto == "/")
        fs::create_directories(dir / nome);
      else if (texto == "@")
        fs::create_symlink(fs::path(nome).filename(), dir / nome);
      else
        WriteFile(dir / nome, texto);
    }
    const std::string xsd = (dir / "pedido.xsd").string();
    const std::string pasta = dir.path().string() + "/";
    std::string msg;
    EXPECT_FALSE(a.ssl.Validar("<Pedido xmlns=\"urn:t\"><Numero>5</Numero></Pedido>", xsd, msg));
    // Each piece in order, the folder's path between them where the message names a file.
    size_t p = 0;
    for (size_t i = 0; i < k.Texto.size(); ++i) {
      const size_t achado = msg.find(k.Texto[i], p);
      ASSERT_NE(achado, std::string::npos) << "\"" << k.Texto[i] << "\" in " << msg;
      if (i == 0) {
        EXPECT_EQ(achado, 0u) << msg;
      }
      p = achado + k.Texto[i].size();
      if (k.Texto[i].back() == '"' && msg.compare(p, pasta.size(), pasta) == 0) p += pasta.size();
    }
    if (!k.ComDetalheDaLibXml2) {
      for (const char* ingles : {"failed to load", "Failed to", "Skipping", "does not resolve"})
        EXPECT_EQ(msg.find(ingles), std::string::npos) << msg;
    }
    std::vector<TErroSchema> erros;
    EXPECT_FALSE(a.ssl.ValidarErros("<Pedido xmlns=\"urn:t\"><Numero>5</Numero></Pedido>", xsd, erros));
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0].Texto(), msg);
  }
}

TEST(XmlSignLibXml2, SignedLotIsValidAgainstTheOfficialSchema) {
  QV_REQUIRE_SHARED("schemas/abrasf_v2.04/nfse_v2-04.xsd");
  const std::string xsd = (testsupport::SharedDir() / "schemas/abrasf_v2.04/nfse_v2-04.xsd").string();
  Assinador a;
  std::string msg;
  const std::string lote = a.Lote(a.ssl.Assinar(Lote(Rps("R1")), "Rps", "InfDeclaracaoPrestacaoServico"));
  EXPECT_TRUE(a.ssl.Validar(lote, xsd, msg)) << msg;

  std::string semNumero = lote;
  semNumero.replace(semNumero.find("<NumeroLote>1</NumeroLote>"), 26, "");
  EXPECT_FALSE(a.ssl.Validar(semNumero, xsd, msg));
  EXPECT_EQ(msg.rfind(" --> ", 0), 0u) << msg;
}

// A pattern published with "^" and "$" around it (as the national 1.01 series type is)
// would refuse every value: the loader mends it in memory when it compiles the set, in
// the schema itself and in the files it includes at any depth; the files stay as they
// are, and a value the mended pattern refuses is still refused.
TEST(XmlSignLibXml2, AnchoredPatternsOfPublishedSchemasAreMendedInMemory) {
  Assinador a;
  testsupport::TempDir dir;
  const std::string cabeca =
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:t=\"urn:t\" targetNamespace=\"urn:t\" "
      "elementFormDefault=\"qualified\">";
  const std::string principal =
      cabeca +
      "<xs:include schemaLocation=\"sub/complexos.xsd\"/><xs:element name=\"Pedido\" type=\"t:TPedido\"/>"
      "<xs:simpleType name=\"TNumero\"><xs:restriction base=\"xs:string\"><xs:pattern value=\"^[1-9][0-9]*$\"/>"
      "</xs:restriction></xs:simpleType></xs:schema>";
  // Included: another prefix for the same namespace, a file of its own included, an
  // import beside it (named relative to it) and a documentation in a language.
  const std::string complexos =
      "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns=\"urn:t\" xmlns:ds=\"urn:ds\" "
      "targetNamespace=\"urn:t\" elementFormDefault=\"qualified\"><xsd:include schemaLocation=\"simples.xsd\"/>"
      "<xsd:import namespace=\"urn:ds\" schemaLocation=\"ds.xsd\"/>"
      "<xsd:complexType name=\"TPedido\"><xsd:annotation><xsd:documentation xml:lang=\"pt\">Pedido"
      "</xsd:documentation></xsd:annotation><xsd:sequence><xsd:element name=\"Serie\" type=\"TSerie\"/>"
      "<xsd:element name=\"Numero\" type=\"TNumero\"/><xsd:element ref=\"ds:Assinatura\" minOccurs=\"0\"/>"
      "</xsd:sequence></xsd:complexType></xsd:schema>";
  const std::string ds =
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:ds\" "
      "elementFormDefault=\"qualified\"><xs:element name=\"Assinatura\" type=\"xs:string\"/></xs:schema>";
  const std::string simples =
      cabeca + "<xs:simpleType name=\"TSerie\"><xs:restriction base=\"xs:string\"><xs:maxLength value=\"5\"/>"
               "<xs:pattern value=\"^0{0,4}\\d{1,5}$\"/></xs:restriction></xs:simpleType></xs:schema>";
  fs::create_directories(dir / "sub");
  WriteFile(dir / "pedido.xsd", principal);
  WriteFile(dir / "sub/complexos.xsd", complexos);
  WriteFile(dir / "sub/simples.xsd", simples);
  WriteFile(dir / "sub/ds.xsd", ds);
  const std::string xsd = (dir / "pedido.xsd").string();
  auto Pedido = [](const std::string& serie, const std::string& numero) {
    return "<Pedido xmlns=\"urn:t\"><Serie>" + serie + "</Serie><Numero>" + numero + "</Numero></Pedido>";
  };
  std::string msg;
  for (const char* serie : {"900", "1", "00001"}) EXPECT_TRUE(a.ssl.Validar(Pedido(serie, "12"), xsd, msg)) << msg;
  std::string assinado = Pedido("900", "12");
  assinado.insert(assinado.find("</Pedido>"), "<ds:Assinatura xmlns:ds=\"urn:ds\">x</ds:Assinatura>");
  EXPECT_TRUE(a.ssl.Validar(assinado, xsd, msg)) << msg;
  for (const auto& [serie, numero] : std::vector<std::pair<std::string, std::string>>{
           {"^900$", "12"}, {"9A", "12"}, {"123456", "12"}, {"900", "012"}, {"900", "^12$"}}) {
    SCOPED_TRACE(serie + " " + numero);
    EXPECT_FALSE(a.ssl.Validar(Pedido(serie, numero), xsd, msg));
    EXPECT_EQ(msg.rfind(" --> ", 0), 0u) << msg;
  }
  EXPECT_EQ(ReadFile(dir / "pedido.xsd"), principal);
  EXPECT_EQ(ReadFile(dir / "sub/simples.xsd"), simples);
  EXPECT_EQ(ReadFile(dir / "sub/complexos.xsd"), complexos);
}

// The official national schemas of 1.01 as published (the series type with its anchors):
// a valid DPS is accepted.
TEST(XmlSignLibXml2, UnpatchedOfficialNational101SchemasAcceptAValidDps) {
  const std::string oficial = "schemas/nacional_official_zip_v1.01_20260209";
  QV_REQUIRE_SHARED(oficial + "/1.01_unpatched_tiposSimples/tiposSimples_v1.01.xsd");
  QV_REQUIRE_SHARED("samples/nacional/nfelib/dps-simples.xml");
  const fs::path origem = testsupport::SharedDir() / oficial;
  // The folder as a user unzips it: the 1.01 files with the published tiposSimples.
  testsupport::TempDir dir;
  for (const auto& f : fs::directory_iterator(origem / "1.01"))
    if (f.path().filename() != "tiposSimples_v1.01.xsd") fs::create_symlink(f.path(), dir / f.path().filename());
  fs::create_symlink(origem / "1.01_unpatched_tiposSimples/tiposSimples_v1.01.xsd", dir / "tiposSimples_v1.01.xsd");
  ASSERT_NE(ReadFile(dir / "tiposSimples_v1.01.xsd").find("value=\"^0{0,4}\\d{1,5}$\""), std::string::npos);

  Assinador a;
  std::string dps = ReadFile(testsupport::SharedDir() / "samples/nacional/nfelib/dps-simples.xml");
  dps.replace(dps.find("versao=\"1.00\""), 13, "versao=\"1.01\"");
  const std::string xsd = (dir / "DPS_v1.01.xsd").string();
  std::string msg;
  EXPECT_TRUE(a.ssl.Validar(dps, xsd, msg)) << msg;
  std::string serieRuim = dps;
  serieRuim.replace(serieRuim.find("<serie>900</serie>"), 18, "<serie>9A</serie>");
  EXPECT_FALSE(a.ssl.Validar(serieRuim, xsd, msg));
  EXPECT_NE(msg.find("serie"), std::string::npos) << msg;
}

// The national schemas of 1.00 named by a relative path, as under a relative program
// folder: the signature schema that an included file imports beside it is found there,
// and a valid DPS is accepted.
TEST(XmlSignLibXml2, SchemaNamedByARelativePathFindsWhatItsIncludedFilesImport) {
  QV_REQUIRE_SHARED("samples/nacional/nfelib/dps-simples.xml");
  const std::string dps = ReadFile(testsupport::SharedDir() / "samples/nacional/nfelib/dps-simples.xml");
  testsupport::TempDir dir;
  fs::create_directories(dir / "programa/1.00");
  fs::copy(testsupport::SourceDir() / "resources/NFSeSchemas/PadraoNacional/1.00", dir / "programa/1.00");
  Assinador a;
  std::string msg;
  const fs::path antes = fs::current_path();
  fs::current_path(dir.path());
  const bool valido = a.ssl.Validar(dps, "programa/1.00/DPS_v1.00.xsd", msg);
  fs::current_path(antes);
  EXPECT_TRUE(valido) << msg;
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
