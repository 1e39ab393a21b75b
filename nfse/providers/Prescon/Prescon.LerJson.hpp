// Reader of the Prescon layout. Invoices go out as JSON, but the issued NFS-e comes
// back as XML: a root whose children are the header ("NfeCabecario", or
// "NfeCabecalho" when that is absent) and the groups "DadosPrestador",
// "DadosTomador", "DetalhesServico" and "Totais". The text is always taken as an NFS-e.
// Without a header nothing is read; a missing group is skipped. The provider's
// line-break text (";") becomes CR LF in the description and the observation.
//
// The place of service is read from "DadosPrestador" as well (its "logradouro",
// "cidade", "pais", ...). "aliquota" may carry a "%" and either decimal mark ("2.5%"
// is 2.5; a text without a number is 0, told as an unreadable amount is).
// "Totais/valorLiquidoNota" is the net amount (ValorLiquidoNfse); the amount of the
// services is "DetalhesServico/valorServico"'s. A positive "deducaoMaterial" becomes a
// material deduction.
#pragma once

#include "VexaNFSeXLerXml.hpp"

namespace vexa {

class TNFSeR_Prescon : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // Reads Arquivo into NFSe; true. Raises vexa::Exception "Arquivo xml não carregado."
  // for an empty text and "Arquivo xml vazio." for a document without root.
  bool LerXml() override;

  // The rate of a text such as "2.5%" or "2,5": 0 when it holds no number.
  static double LerAliquota(const std::string& ATexto);

private:
  void LerXmlNfse(const TVexaXmlNode* ARaiz);
  void LerDadosPrestador(const TVexaXmlNode* ANode);
  void LerDadosTomador(const TVexaXmlNode* ANode);
  void LerDadosLocalServico(const TVexaXmlNode* ANode);
  void LerDetalhesServico(const TVexaXmlNode* ANode);
  void LerTotais(const TVexaXmlNode* ANode);
};

}  // namespace vexa
