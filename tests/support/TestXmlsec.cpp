#include "TestXmlsec.hpp"

#include <regex>
#include <set>
#include <utility>
#include <stdexcept>

#include "TestSupport.hpp"
#include "VexaXmlDocument.hpp"

namespace testsupport {

namespace {

std::string Q(const std::string& s) { return "'" + s + "'"; }

// "--id-attr:Id <name>" for every element name that carries an Id attribute, and
// "--id-attr:id <name>" for those whose identifier is spelt "id".
std::string AtributosId(const std::string& xml) {
  static const std::regex re(R"(<(?:[A-Za-z_][\w.\-]*:)?([A-Za-z_][\w.\-]*)\s[^>]*?\b(Id|id)\s*=)");
  std::set<std::pair<std::string, std::string>> nomes;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), re); it != std::sregex_iterator(); ++it)
    nomes.insert({(*it)[2], (*it)[1]});
  std::string r;
  for (const auto& [atributo, n] : nomes) r += " --id-attr:" + atributo + " " + Q(n);
  return r;
}

const char* kAssinaturaSemValor =
    "(//*[local-name()='Signature'][*[local-name()='SignatureValue' and normalize-space(.)='']])[1]";

}  // namespace

bool Xmlsec1Disponivel() {
  // Asked once per program: the tests ask before each of their checks.
  static const bool disponivel = RunCommand("xmlsec1 --version >/dev/null 2>&1") == 0;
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
  for (int i = 0; i < 1000; ++i) {
    // A template is one without a value; our own templates are the only empty ones.
    if (xml.find("<SignatureValue></SignatureValue>") == std::string::npos &&
        xml.find("<SignatureValue/>") == std::string::npos)
      return xml;
    WriteFile(dir / "in.xml", xml);
    std::string out;
    const std::string cmd = "xmlsec1 --sign --privkey-pem " + Q(ACert.KeyFile.string() + "," + ACert.CertFile.string()) +
                            AtributosId(xml) + " --node-xpath \"" + kAssinaturaSemValor + "\" --output " +
                            Q((dir / "out.xml").string()) + " " + Q((dir / "in.xml").string()) + " 2>&1";
    if (RunCommand(cmd, &out) != 0) throw std::runtime_error("xmlsec1 --sign: " + out + "\n" + xml);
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

namespace {

// Whether one xmlsec1 run verifies every signature of the document: xmlsec1 takes many
// files, so each signature gets a copy of the document in which its own element alone
// carries a mark that --node-xpath finds (an attribute of the Signature element, which
// neither its signed info nor any reference of that signature covers).
bool TodasVerificadas(const std::string& AXml, int ATotal, const std::string& AOpcoes) {
  static const std::regex inicio(R"(<(?:[A-Za-z_][\w.\-]*:)?Signature(?=[\s>/]))");
  std::vector<size_t> fins;
  for (auto it = std::sregex_iterator(AXml.begin(), AXml.end(), inicio); it != std::sregex_iterator(); ++it)
    fins.push_back(static_cast<size_t>(it->position() + it->length()));
  if (static_cast<int>(fins.size()) != ATotal) return false;
  TempDir dir;
  std::string copias;
  for (size_t i = 0; i < fins.size(); ++i) {
    const std::filesystem::path copia = dir / ("assinatura-" + std::to_string(i + 1) + ".xml");
    WriteFile(copia, AXml.substr(0, fins[i]) + " quorvane-verificar=\"1\"" + AXml.substr(fins[i]));
    copias += " " + Q(copia.string());
  }
  return RunCommand("xmlsec1 --verify" + AOpcoes + " --node-xpath \"//*[@quorvane-verificar]\"" + copias + " 2>&1") == 0;
}

}  // namespace

std::vector<std::string> FalhasDeAssinatura(const std::filesystem::path& AArquivo, const std::filesystem::path& ACA) {
  std::vector<std::string> falhas;
  const std::string xml = ReadFile(AArquivo);
  const int total = ContarAssinaturas(AArquivo);
  const std::string confianca = ACA.empty() ? " --insecure" : " --trusted-pem " + Q(ACA.string());
  // All of them in one run; when that fails, each in a run of its own, to name the ones
  // that do not verify.
  if (total > 1 && TodasVerificadas(xml, total, confianca + AtributosId(xml))) return falhas;
  for (int i = 1; i <= total; ++i) {
    std::string out;
    const std::string cmd = "xmlsec1 --verify" + confianca + AtributosId(xml) +
                            " --node-xpath \"(//*[local-name()='Signature'])[" + std::to_string(i) + "]\" " +
                            Q(AArquivo.string()) + " 2>&1";
    if (RunCommand(cmd, &out) != 0)
      falhas.push_back(AArquivo.string() + ": signature " + std::to_string(i) + " of " + std::to_string(total) +
                       ": " + out);
  }
  return falhas;
}

}  // namespace testsupport
