// Children of an element of a received document, found by local name (whatever prefix
// the municipality gives them), and their typed values. The readers, the providers and
// the web-service clients of every family use these; a family writes no lookup of its own.
//
// A null element has no children, so a chain such as LerStr(Filho(Filho(Raiz, "Nfse"),
// "InfNfse"), "Numero") reads the empty value when any step is missing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "VexaBase.hpp"
#include "VexaDFe.Conversao.hpp"

namespace vexa {

class TVexaXmlNode;

// The first child of ANode with that local name; nullptr when ANode is nullptr or has none.
TVexaXmlNode* Filho(const TVexaXmlNode* ANode, std::string_view Nome);
// The child named Nome, else the one named Alternativo (a layout's older or other name).
TVexaXmlNode* FilhoOu(const TVexaXmlNode* ANode, std::string_view Nome, std::string_view Alternativo);
// Every child with that local name, in document order; empty for a null ANode.
std::vector<TVexaXmlNode*> Filhos(const TVexaXmlNode* ANode, std::string_view Nome);

// Typed values of the child Nome of ANode (ObterConteudoTag: the trimmed text read as the
// field type); an absent child reads as the empty value of its kind ("", 0, false, date 0).
std::string LerStr(const TVexaXmlNode* ANode, std::string_view Nome);
int LerInt(const TVexaXmlNode* ANode, std::string_view Nome);
// (ObterConteudoDecimal: a text that states no number reads as 0 and, when Ilegivel is
// given, is put there.)
double LerDec(const TVexaXmlNode* ANode, std::string_view Nome, TVexaTipoCampo Tipo = tcDe2,
              std::string* Ilegivel = nullptr);
TDateTime LerData(const TVexaXmlNode* ANode, std::string_view Nome, TVexaTipoCampo Tipo);
bool LerBool(const TVexaXmlNode* ANode, std::string_view Nome);
// Whether the document states the value of the child Nome: the child is there and its
// trimmed text is not empty. A reader computes a value only when the document lacks it.
bool TemValor(const TVexaXmlNode* ANode, std::string_view Nome);
// A link as a service states it, with every "&amp;" turned into "&". Services escape
// the separators of their links once more than the document needs, so after parsing
// (XML or JSON) they still read "&amp;"; every reader and answer step takes a link
// through here (LerLink for a child element, the JSON readers' LerLink for a member), so
// one rule holds for all of them.
std::string TextoDeLink(std::string_view ALink);
// The link the document states in the child Nome: TextoDeLink of its text (LerStr).
std::string LerLink(const TVexaXmlNode* ANode, std::string_view Nome);

}  // namespace vexa
