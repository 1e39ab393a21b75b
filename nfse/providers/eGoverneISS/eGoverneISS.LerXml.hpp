// Reader of the eGoverneISS family's layout. A document whose root is "NotaFiscal"
// (whatever its prefix: the writer's "eis:NotaFiscal", or a copy that declares the
// namespaces) is an RPS in the writer's layout and is read field by field, so that
// writing what was read gives the same document. Any other document is taken as an
// NFS-e, of which only the public link is filled (from the invoice's other information
// or the catalogue's link template): the family's answers carry no invoice document.
//
// The place of service ("...PrestacaoServico") is the taker's address as the writer
// gives it; it is read into the taker's address and, as well, into the provider's. The
// taker's own group then fills the taker's fields; its postal code keeps the form of
// "CEPPrestacaoServico" when both have the same digits. "TomadorEstrangeiro" "false"
// makes the taker's country "BRASIL" only when the document names no country of its own.
#pragma once

#include "VexaNFSeXLerXml.hpp"

namespace vexa {

class TNFSeR_eGoverneISS : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // Reads Arquivo into NFSe; true. Raises vexa::Exception "Arquivo xml não
  // carregado." for an empty text and "Arquivo xml vazio." for a document without root;
  // text that is no XML raises from the XML layer.
  bool LerXml() override;
  // The base configuration, and the invoices of a whole document besides the base's:
  // the RPS "NotaFiscal".
  void Configuracao() override;

private:
  void LerXmlNfse();
  void LerXmlRps(const TVexaXmlNode* ANode);
  void LerTomador(const TVexaXmlNode* ANode);
  void LerEnderecoTomador(const TVexaXmlNode* ANode);
};

}  // namespace vexa
