// Reading the requests of the families that carry the issuer's credentials inside the
// message: the decoded text of an element anywhere in a document and the order of an
// element's children.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "VexaXmlDocument.hpp"

namespace vexa::teste {

// The text of the first element named ANome (local name, depth first) of AXml, decoded
// once by the parser; "<ausente>" without one.
inline std::string ConteudoDe(const std::string& AXml, const std::string& ANome) {
  TVexaXmlDocument d;
  d.LoadFromXml(AXml);
  std::function<const TVexaXmlNode*(const TVexaXmlNode*)> achar = [&](const TVexaXmlNode* n) -> const TVexaXmlNode* {
    if (n == nullptr) return nullptr;
    if (n->LocalName() == ANome) return n;
    for (const TVexaXmlNode* f : n->Childrens())
      if (const TVexaXmlNode* r = achar(f)) return r;
    return nullptr;
  };
  const TVexaXmlNode* no = achar(d.Root());
  return no ? no->Content() : std::string("<ausente>");
}

// The local names of the children of the element at ACaminho (local names below the
// root) of AXml, in order.
inline std::vector<std::string> NomesFilhos(const std::string& AXml, const std::vector<std::string>& ACaminho) {
  TVexaXmlDocument d;
  d.LoadFromXml(AXml);
  const TVexaXmlNode* no = d.Root();
  for (const std::string& nome : ACaminho) no = no ? no->Childrens().FindAnyNs(nome) : nullptr;
  std::vector<std::string> r;
  if (no)
    for (const TVexaXmlNode* f : no->Childrens()) r.push_back(f->LocalName());
  return r;
}

// AXml without the marks the test signer leaves ("<Signature/>").
inline std::string SemMarcaAssinatura(std::string AXml) {
  for (size_t p; (p = AXml.find("<Signature/>")) != std::string::npos;) AXml.erase(p, 12);
  return AXml;
}

}  // namespace vexa::teste
