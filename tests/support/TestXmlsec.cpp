/*
 * Signs and verifies XML by building xmlsec1 argument lists and handing them to ExecutarXmlsec1,
 * one signature per call. Signing goes through files in a TempDir, each pass's output becoming the
 * next pass's input until no empty value remains. Verification counts the Signature elements
 * first, then addresses each by its position in the document. Both scan the text for identifier
 * attributes beforehand, since without a DTD xmlsec1 must be told which attributes a "#..."
 * reference can resolve to.
 */
#include "TestXmlsec.hpp"

#include <regex>
#include <set>
#include <utility>
#include <stdexcept>

#include "TestSupport.hpp"
#include "Xmlsec1.hpp"
#include "VexaXmlDocument.hpp"

namespace testsupport {

namespace {

// "--id-attr:Id <name>" for every element name that carries an Id attribute, and
// "--id-attr:id <name>" for those whose identifier is spelt "id".
std::vector<std::string> AtributosId(const std::string& xml) {
  // The prefix is matched but not captured, and [^>]*? keeps the search inside one start tag:
  // <a:Item n="1" Id="x"> gives the pair (Id, Item). The set then drops repeats, so a name used
  // many times yields one option.
  static const std::regex re(R"(<(?:[A-Za-z_][\w.\-]*:)?([A-Za-z_][\w.\-]*)\s[^>]*?\b(Id|id)\s*=)");
  std::set<std::pair<std::string, std::string>> nomes;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), re); it != std::sregex_iterator(); ++it)
    nomes.insert({(*it)[2], (*it)[1]});
  std::vector<std::string> r;
  for (const auto& [atributo, n] : nomes) {
    r.push_back("--id-attr:" + atributo);
    r.push_back(n);
  }
  return r;
}

// The parentheses make [1] pick the first empty signature of the whole document; without them it
// would pick the first under each parent. Once that one is filled, the same expression finds the
// next.
const char* kAssinaturaSemValor =
    "(//*[local-name()='Signature'][*[local-name()='SignatureValue' and normalize-space(.)='']])[1]";

}  // namespace

bool Xmlsec1Disponivel() {
  // Asked once per program: the tests ask before each of their checks. The command lines
  // run in the process (ExecutarXmlsec1): available when the library starts.
  static const bool disponivel = Xmlsec1Iniciado();
  return disponivel;
}

std::string ModeloAssinatura(const std::string& AId) {
  return "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
         "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
         "<SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/>"
         "<Reference URI=\"#" + AId + "\"><Transforms>"
         "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
         "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
         "<DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><DigestValue></DigestValue>"
         "</Reference></SignedInfo><SignatureValue></SignatureValue>"
         "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>";
}

std::string AssinarComXmlsec1(const std::string& AXml, const TestCert& ACert) {
  TempDir dir;
  std::string xml = AXml;
  // Each pass fills one template, and the test for leftovers comes at the start of the next pass,
  // so 999 templates succeed while a 1000th is signed but still ends in the throw below.
  for (int i = 0; i < 1000; ++i) {
    // A template is one without a value; our own templates are the only empty ones.
    if (xml.find("<SignatureValue></SignatureValue>") == std::string::npos &&
        xml.find("<SignatureValue/>") == std::string::npos)
      return xml;
    WriteFile(dir / "in.xml", xml);
    std::vector<std::string> args = {"--sign", "--privkey-pem", ACert.KeyFile.string() + "," + ACert.CertFile.string()};
    for (std::string& a : AtributosId(xml)) args.push_back(std::move(a));
    args.insert(args.end(), {"--node-xpath", kAssinaturaSemValor, "--output", (dir / "out.xml").string(),
                             (dir / "in.xml").string()});
    std::string out;
    if (ExecutarXmlsec1(args, &out) != 0) throw std::runtime_error("xmlsec1 --sign: " + out + "\n" + xml);
    xml = ReadFile(dir / "out.xml");
  }
  throw std::runtime_error("xmlsec1 --sign: too many templates");
}

namespace {
int ContarElementos(const vexa::TVexaXmlNode& ANo, const std::string& ANome) {
  int n = ANo.NodeType() == vexa::ntElement && ANo.LocalName() == ANome ? 1 : 0;
  for (const vexa::TVexaXmlNode* c : ANo.Childrens()) n += ContarElementos(*c, ANome);
  return n;
}
}  // namespace

int ContarAssinaturas(const std::filesystem::path& AArquivo) {
  vexa::TVexaXmlDocument doc;
  doc.LoadFromFile(AArquivo.string());
  return doc.Root() ? ContarElementos(*doc.Root(), "Signature") : 0;
}

std::vector<std::string> FalhasDeAssinatura(const std::filesystem::path& AArquivo, const std::filesystem::path& ACA) {
  std::vector<std::string> falhas;
  const std::string xml = ReadFile(AArquivo);
  const int total = ContarAssinaturas(AArquivo);
  std::vector<std::string> base = {"--verify"};
  if (ACA.empty()) {
    base.push_back("--insecure");
  } else {
    base.push_back("--trusted-pem");
    base.push_back(ACA.string());
  }
  for (std::string& a : AtributosId(xml)) base.push_back(std::move(a));
  // XPath positions start at 1. The count and the expression both go by local name, nested
  // signatures included, so 1 to total reaches each one, and a failure does not stop the rest.
  for (int i = 1; i <= total; ++i) {
    std::vector<std::string> args = base;
    args.push_back("--node-xpath");
    args.push_back("(//*[local-name()='Signature'])[" + std::to_string(i) + "]");
    args.push_back(AArquivo.string());
    std::string out;
    if (ExecutarXmlsec1(args, &out) != 0)
      falhas.push_back(AArquivo.string() + ": signature " + std::to_string(i) + " of " + std::to_string(total) +
                       ": " + out);
  }
  return falhas;
}

}  // namespace testsupport
