// Writer of the SoftPlan family: one invoice as a flat document without namespace,
// "xmlProcessamentoNfpse" for an emission and "xmlProcessamentoNfpseSubstituta" for an
// invoice that replaces an earlier one (TNFSe::NfseSubstituida filled), children in
// alphabetical order, the service items in "itensServico" (written even when empty).
// The AEDF number (the issuer's WSChaveAutoriz) goes into every document. Line breaks
// of the texts become the provider's line-break text, the one its reader gives back.
#pragma once

#include <memory>

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

struct TItemServicoCollectionItem;

class TNFSeW_SoftPlan : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  // Sets InfID.ID to the RPS number and builds the document of the invoice's kind into
  // Document(); always true. Raises EVexaNFSeException without an invoice.
  bool GerarXml() override;

private:
  std::unique_ptr<TVexaXmlNode> GerarXmlEnvio();
  std::unique_ptr<TVexaXmlNode> GerarXmlSubstituicao();
  // "itensServico" with one "itemServico" per item, in the emission or substitution form.
  std::unique_ptr<TVexaXmlNode> GerarItensServico(bool Substituicao);
  std::unique_ptr<TVexaXmlNode> GerarItemServico(const TItemServicoCollectionItem& AItem, bool Substituicao);
};

}  // namespace vexa
