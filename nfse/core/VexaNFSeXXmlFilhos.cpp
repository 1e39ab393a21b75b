/*
 * Looks up the children of a parsed XML element and reads their text as typed values. The typed
 * readers all reach the child through Filho, which matches names in any namespace, and hand the
 * possibly null result to ObterConteudoTag or ObterConteudoDecimal, so callers need no test for a
 * missing child.
 */
#include "VexaNFSeXXmlFilhos.hpp"

#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

TVexaXmlNode* Filho(const TVexaXmlNode* ANode, std::string_view Nome) {
  return ANode ? ANode->Childrens().FindAnyNs(Nome) : nullptr;
}

TVexaXmlNode* FilhoOu(const TVexaXmlNode* ANode, std::string_view Nome, std::string_view Alternativo) {
  TVexaXmlNode* n = Filho(ANode, Nome);
  // The fall-back depends on presence, not content: a child Nome that is there but empty still
  // wins over Alternativo.
  return n ? n : Filho(ANode, Alternativo);
}

std::vector<TVexaXmlNode*> Filhos(const TVexaXmlNode* ANode, std::string_view Nome) {
  return ANode ? ANode->Childrens().FindAllAnyNs(Nome) : std::vector<TVexaXmlNode*>{};
}

std::string LerStr(const TVexaXmlNode* ANode, std::string_view Nome) {
  return ObterConteudoTag(Filho(ANode, Nome), tcStr).AsString();
}

std::string TextoDeLink(std::string_view ALink) { return FastStringReplace(ALink, "&amp;", "&", rfReplaceAll); }

std::string LerLink(const TVexaXmlNode* ANode, std::string_view Nome) { return TextoDeLink(LerStr(ANode, Nome)); }

int LerInt(const TVexaXmlNode* ANode, std::string_view Nome) {
  return ObterConteudoTag(Filho(ANode, Nome), tcInt).AsInteger();
}

double LerDec(const TVexaXmlNode* ANode, std::string_view Nome, TVexaTipoCampo Tipo, std::string* Ilegivel) {
  return ObterConteudoDecimal(Filho(ANode, Nome), Tipo, Ilegivel);
}

TDateTime LerData(const TVexaXmlNode* ANode, std::string_view Nome, TVexaTipoCampo Tipo) {
  const TVexaVariant v = ObterConteudoTag(Filho(ANode, Nome), Tipo);
  // A null variant is turned into date 0 before any date conversion is tried.
  return v.IsNull() ? 0 : v.AsDateTime();
}

bool LerBool(const TVexaXmlNode* ANode, std::string_view Nome) {
  return ObterConteudoTag(Filho(ANode, Nome), tcBool).AsBoolean();
}

// The test is on the text, so a stated "0" counts as a value.
bool TemValor(const TVexaXmlNode* ANode, std::string_view Nome) { return !LerStr(ANode, Nome).empty(); }

}  // namespace vexa
