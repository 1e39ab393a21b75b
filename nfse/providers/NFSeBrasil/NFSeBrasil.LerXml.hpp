// NFS-e reader of the NFSeBrasil family.
//
// The service returns its invoices in a layout of its own: "CompNfse" (optional) /
// "Nfse" / "InfNfse" with flat identification elements ("NumeroRps" directly in
// "InfNfse"), dates as dd/mm/yyyy, the competence as yyyymm, amounts in Brazilian
// notation and value elements named differently from ABRASF ("ValorPIS",
// "AliquotaServicos", "ValorLiquidoNFSe", ...). A document without "InfNfse" is an RPS,
// read as the version 1 reader reads one, plus what this family's writer puts elsewhere
// (Email and Telefone directly under Tomador, Observacoes in Servico), so the RPS written
// by TNFSeW_NFSeBrasil reads back into what was written.
//
// An amount is read in Brazilian notation when its text holds a comma ("1.500,00":
// '.' groups thousands, ',' is the decimal mark) and with '.' as the decimal mark
// otherwise ("1500.00"); a currency sign "R$" and the blanks around it are ignored.
// "Observacoes" of "Servico", when present, is the invoice's OutrasInformacoes, in place
// of the "OutrasInformacoes" of "InfNfse". An absent "Competencia" leaves the competence
// empty; one that is not yyyymm raises (EConvertError).
#pragma once

#include <string_view>

#include "ABRASFv1.LerXml.hpp"

namespace vexa {

class TNFSeR_NFSeBrasil : public TNFSeR_ABRASFv1 {
public:
  using TNFSeR_ABRASFv1::TNFSeR_ABRASFv1;

  // ANode is the root: its "CompNfse" child, else the root itself, is the container;
  // the invoice is read from the container's "Nfse" (nothing without one), then the
  // cancellation and substitution groups of the container, then the link.
  bool LerXmlNfse(const TVexaXmlNode* ANode) override;
  // The "InfNfse" child of ANode.
  void LerInfNfse(const TVexaXmlNode* ANode) override;
  // The version 1 RPS, then Tomador's Email and Telefone and Servico's Observacoes.
  bool LerXmlRps(const TVexaXmlNode* ANode) override;

  // An amount as described above; 0 for an empty or absent element, and for a text that
  // states no number, told as every reader tells one (AlertarValorIlegivel). ADeclarado,
  // when given: whether the element states the amount (not empty, and read).
  double LerValorBR(const TVexaXmlNode* ANode, std::string_view Nome, bool* ADeclarado = nullptr);

private:
  void LerServico(const TVexaXmlNode* ANode);
  void LerValores(const TVexaXmlNode* ANode);
  void LerPrestadorServico(const TVexaXmlNode* ANode);
  void LerTomadorServico(const TVexaXmlNode* ANode);
};

}  // namespace vexa
