// Reader of the SigISSWeb family's "notafiscal" documents. A text holding
// "<numero_nf>" is an NFS-e (the service's answer): the issuer, the taker, the values
// with the derived totals, the status and the public link are read. Any other text is
// an RPS as the family's writer makes it, construction and intermediary blocks
// included. The provider's line-break text ("|") becomes CR LF in the description. A
// taker in Brazil is a person or a company as its CPF or CNPJ states it, else as
// "pessoa_destinatario" says.
#pragma once

#include "VexaNFSeXLerXml.hpp"

namespace vexa {

class TNFSeR_SigISSWeb : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // Reads Arquivo into NFSe; true. Raises vexa::Exception "Arquivo xml não carregado."
  // for an empty text and "Arquivo xml vazio." for a document without root.
  bool LerXml() override;
  // The base configuration, and the invoices of a whole document besides the base's:
  // the RPS and the NFS-e, both "notafiscal".
  void Configuracao() override;

private:
  void LerXmlNfse(const TVexaXmlNode* ANode);
  void LerXmlRps(const TVexaXmlNode* ANode);
  // What both forms read alike: the issuer's document, the taker, the identification,
  // the service and its values.
  void LerComum(const TVexaXmlNode* ANode);
  void LerTomador(const TVexaXmlNode* ANode);
  void LerDadosObra(const TVexaXmlNode* ANode);
  void LerDadosIntermediario(const TVexaXmlNode* ANode);
};

}  // namespace vexa
