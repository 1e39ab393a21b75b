#include "VexaNFSeXDocumentoRecebido.hpp"

#include <cctype>
#include <memory>
#include <string_view>
#include <vector>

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

// Text that holds markup: it begins as markup (PareceXml), or an end tag stands in it
// (a document cut at its start).
bool TrazMarcacao(std::string_view ATexto) {
  if (PareceXml(ATexto)) return true;
  for (size_t p = ATexto.find("</"); p != std::string_view::npos; p = ATexto.find("</", p + 2)) {
    const unsigned char c = p + 2 < ATexto.size() ? static_cast<unsigned char>(ATexto[p + 2]) : 0;
    if (std::isalpha(c) || c == '_' || c >= 0x80) return true;
  }
  return false;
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

bool CarregarDocumentoInterno(const TVexaXmlNode& ANo, TVexaXmlDocument& ADocumento, const TVexaXmlPoda& APoda) {
  if (ANo.NodeType() != ntElement) return false;
  for (const TVexaXmlNode* c : ANo.Childrens())
    if (c->NodeType() == ntElement) return false;
  try {
    if (ADocumento.CarregarSecaoCData(ANo, APoda)) return ADocumento.Root() != nullptr;
  } catch (const EVexaXmlEntidades&) {
    throw;
  } catch (const std::exception&) {
    // Not a document as it stands: read below as the parser decodes it, mended if it can be.
  }
  // The text decoded once; the document is read from it without blanks at its ends.
  const auto decodificado = std::make_shared<const std::string>(ANo.Content());
  const std::string_view t(*decodificado);
  size_t inicio = 0, fim = t.size();
  while (inicio < fim && static_cast<unsigned char>(t[inicio]) <= 32) ++inicio;
  while (fim > inicio && static_cast<unsigned char>(t[fim - 1]) <= 32) --fim;
  if (inicio == fim || t[inicio] != '<') return false;
  try {
    // What the parser decoded is UTF-8, whatever the inner declaration says.
    ADocumento.LoadFromXml(decodificado, inicio, fim, APoda, true);
  } catch (const EVexaXmlEntidades&) {
    throw;
  } catch (const std::exception&) {
    // A service that escapes only '<' and '>' leaves the document's "&amp;" as "&":
    // decoded, it holds a bare '&', which is mended so the value reads as it was sent.
    const std::string texto(t.substr(inicio, fim - inicio));
    const std::string reparado = RepararReferenciasXml(texto);
    if (reparado == texto) return false;  // not a document: the element's text is just text
    try {
      ADocumento.LoadFromXml(reparado, true);
    } catch (const std::exception&) {
      return false;
    }
  }
  return ADocumento.Root() != nullptr;
}

bool CarregarDocumentoInterno(const TVexaXmlNode& ANo, TVexaXmlDocument& ADocumento) {
  return CarregarDocumentoInterno(ANo, ADocumento, TVexaXmlPoda{});
}

std::string ErroDocumentoInterno(const TVexaXmlNode& ANo) {
  if (ANo.NodeType() != ntElement) return {};
  for (const TVexaXmlNode* c : ANo.Childrens())
    if (c->NodeType() == ntElement) return {};
  const std::string texto = Trim(ANo.Content());
  if (!TrazMarcacao(texto)) return {};
  try {
    TVexaXmlDocument d;
    d.LoadFromXml(texto, true);  // as the carried document is read: decoded text, UTF-8
  } catch (const EVexaXmlException& E) {
    return E.what();
  }
  return {};
}

bool DeclaracaoBemFormada(std::string_view ADeclaracao) {
  return XmlBemFormado(std::string(ADeclaracao) + "<a/>", true);
}

std::string RemoverDeclaracaoBemFormada(const std::string& ATexto) {
  const std::string declaracao = ObtemDeclaracaoXML(ATexto);
  return declaracao.empty() || !DeclaracaoBemFormada(declaracao) ? ATexto : RemoverDeclaracaoXML(ATexto);
}

std::string DocumentoInternoIlegivel(const TVexaXmlNode& ARaiz) {
  std::vector<const TVexaXmlNode*> pendentes{&ARaiz};
  while (!pendentes.empty()) {
    const TVexaXmlNode* no = pendentes.back();
    pendentes.pop_back();
    if (no->Podado()) continue;  // kept closed for its reader, which reads it as elements
    bool folha = true;
    const auto& filhos = no->Childrens();
    for (int i = filhos.Count(); i-- > 0;)  // taken back in document order
      if (filhos[i]->NodeType() == ntElement) {
        folha = false;
        pendentes.push_back(filhos[i]);
      }
    if (!folha) continue;
    std::string texto = Trim(no->Content());
    if (PareceXml(texto) && !XmlBemFormado(texto)) return texto;
  }
  return {};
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

namespace {

// The end of the markup that starts at ATexto[p] ('<'): past "-->", "]]>", "?>" or the
// closing '>' of a tag (quoted attribute values skipped); npos when it never ends.
size_t FimDaMarcacao(std::string_view ATexto, size_t p) {
  auto Apos = [&](std::string_view fim) {
    const size_t f = ATexto.find(fim, p);
    return f == std::string_view::npos ? f : f + fim.size();
  };
  if (ATexto.compare(p, 4, "<!--") == 0) return Apos("-->");
  if (ATexto.compare(p, 9, "<![CDATA[") == 0) return Apos("]]>");
  if (ATexto.compare(p, 2, "<?") == 0) return Apos("?>");
  char aspas = 0;
  for (size_t i = p + 1; i < ATexto.size(); ++i) {
    const char c = ATexto[i];
    if (aspas) {
      if (c == aspas) aspas = 0;
    } else if (c == '"' || c == '\'') {
      aspas = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::string DecodificarElementoCarregado(const std::string& AXml, std::string_view ATag, TRepararTexto AReparar) {
  if (!XmlBemFormado(AXml)) return TextoParaLeitura(AXml);
  // One pass over the well-formed text: each start tag of that local name, then its
  // content up to the first markup that is neither CDATA, comment nor instruction (its end
  // tag when it holds no element).
  const std::string_view t(AXml);
  std::string r;
  size_t copiado = 0;  // t[0, copiado) is already in r
  size_t p = t.find('<');
  while (p != std::string_view::npos) {
    const size_t fim = FimDaMarcacao(t, p);
    if (fim == std::string_view::npos) return AXml;
    size_t seguinte = fim;
    const char c = p + 1 < t.size() ? t[p + 1] : 0;
    if (c != '/' && c != '!' && c != '?' && t[fim - 2] != '/') {
      size_t n = p + 1;
      while (n < fim && !std::isspace(static_cast<unsigned char>(t[n])) && t[n] != '>' && t[n] != '/') ++n;
      std::string_view nome = t.substr(p + 1, n - p - 1);
      if (const size_t dp = nome.find(':'); dp != std::string_view::npos) nome.remove_prefix(dp + 1);
      if (nome == ATag) {
        size_t q = t.find('<', fim);
        while (q != std::string_view::npos && (t.compare(q, 9, "<![CDATA[") == 0 || t.compare(q, 4, "<!--") == 0 ||
                                                t.compare(q, 2, "<?") == 0)) {
          const size_t f = FimDaMarcacao(t, q);
          if (f == std::string_view::npos) return AXml;
          q = t.find('<', f);
        }
        if (q != std::string_view::npos && t.compare(q, 2, "</") == 0) {  // it holds no element
          // The carried text, decoded one level by the parser.
          TVexaXmlDocument d;
          d.LoadFromXml("<a>" + std::string(t.substr(fim, q - fim)) + "</a>");
          std::string texto = Trim(d.Root()->Content());
          if (StartsStr("<?xml", texto)) texto = Trim(RemoverDeclaracaoXML(texto));
          // Text that does not start as markup (a token, a message) stays as it is.
          if (PareceXml(texto)) {
            if (AReparar && !XmlBemFormado("<a>" + texto + "</a>")) texto = AReparar(texto);
            r.append(t, copiado, fim - copiado);
            r += texto;
            copiado = q;
          }
          seguinte = q;
        }
      }
    }
    p = t.find('<', seguinte);
  }
  if (copiado == 0) return AXml;
  r.append(t, copiado, std::string_view::npos);
  return r;
}

}  // namespace vexa
