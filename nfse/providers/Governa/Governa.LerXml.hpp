// Reader of the Governa family's layout: the RPS "tcRps" / "tcInfRps" the Governa writer
// produces (also inside a lot "tcLoteRps"), and the NFS-e document, an element "Nfse"
// below the document root (or the root itself) with its "ItemNfse" items.
//
// A text containing "tcRps" is an RPS, anything else an NFS-e. Elements are found by
// local name among the direct children of their group; an absent element reads as the
// empty value of its kind. The invoice is not cleared first; its service items are
// replaced when the document holds "tcItensRps" or "ItemNfse".
//
// From the RPS the totals are derived: the items' sum is ValorServicos, less the
// unconditional discount the BaseCalculo, and the rate of it the ValorIss; a form of
// collection "01" (withheld at source) withholds that ISS, any other form states it is
// not withheld. The competence month and year, and the taker's telephone, are read back
// as well, so that an RPS written again is the same document.
#pragma once

#include "VexaNFSeXLerXml.hpp"

namespace vexa {

class TNFSeR_Governa : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // Reads Arquivo into NFSe; true. Raises vexa::Exception "Arquivo xml não carregado."
  // for an empty text and "Arquivo xml vazio." for a document without root; text that
  // is no XML raises from the XML layer.
  bool LerXml() override;
  // The base configuration, and the invoices of a whole document besides the base's:
  // the RPS "tcRps".
  void Configuracao() override;

private:
  bool LerXmlNfse(const TVexaXmlNode* ANode);
  bool LerXmlRps(const TVexaXmlNode* ANode);
  // The items of "tcItensRps" of ANode and the totals derived from them; nothing
  // changes without that group.
  void LerItensRps(const TVexaXmlNode* ANode);
  // The competence of either version's fields (day 1 of the month); unchanged when the
  // document has no valid month and year.
  void LerCompetencia(const TVexaXmlNode* ANode);
};

}  // namespace vexa
