#include "VexaNFSeXDocumentoRecebido.hpp"

#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// Text that may be an XML document: after leading blanks, a '<'.
bool PareceXml(std::string_view ATexto) {
  const size_t p = ATexto.find_first_not_of(" \t\r\n");
  return p != std::string_view::npos && ATexto[p] == '<';
}

// The document that ATexto holds as character data (escaped one level), decoded by the
// parser; empty when it holds none.
std::string DocumentoEscapado(const std::string& ATexto) {
  // A leading XML declaration may stand unescaped in front of the escaped document.
  const std::string corpo = StartsStr("<?xml", TrimLeft(ATexto)) ? RemoverDeclaracaoXML(ATexto) : ATexto;
  if (corpo.find('<') != std::string::npos) return {};
  TVexaXmlDocument d;
  try {
    d.LoadFromXml("<a>" + corpo + "</a>");
  } catch (const std::exception&) {
    return {};
  }
  std::string interno = Trim(d.Root()->Content());
  return PareceXml(interno) && XmlBemFormado(interno) ? interno : std::string();
}

}  // namespace

std::string DocumentoRecebido(const TVexaXmlNode& ANo) { return ANo.XmlComoDocumento(); }

bool CarregarDocumentoInterno(const TVexaXmlNode& ANo, TVexaXmlDocument& ADocumento) {
  if (ANo.NodeType() != ntElement) return false;
  for (const TVexaXmlNode* c : ANo.Childrens())
    if (c->NodeType() == ntElement) return false;
  const std::string texto = Trim(ANo.Content());
  if (!PareceXml(texto)) return false;
  try {
    // What the parser decoded is UTF-8, whatever the inner declaration says.
    ADocumento.LoadFromXml(texto, true);
  } catch (const std::exception&) {
    return false;  // not a document: the element's text is just text
  }
  return ADocumento.Root() != nullptr;
}

std::string TextoParaLeitura(const std::string& ATexto) {
  if (XmlBemFormado(ATexto)) return ATexto;
  std::string r = DocumentoEscapado(ATexto);
  if (!r.empty()) return r;
  const std::string reparado = RepararReferenciasXml(ATexto);
  if (XmlBemFormado(reparado)) return reparado;
  r = DocumentoEscapado(reparado);
  return r.empty() ? ATexto : r;
}

}  // namespace vexa
