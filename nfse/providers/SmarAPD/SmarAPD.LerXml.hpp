// Reader of the SmarAPD family's own layout: the RPS "nfd" that the SmarAPD writer
// produces, and the NFS-e the service returns in a lot answer ("tbnfd" holding the
// data set nfdok / NewDataSet / NOTA_FISCAL with its ITENS).
//
// A text containing "nfdok" anywhere is an NFS-e, anything else an RPS. Elements are
// found by local name among the direct children of their group; an absent element
// reads as the empty value of its kind. The invoice is not cleared first; its service
// items and instalments are replaced when the document holds such groups. From the
// NFS-e the provider's letterhead lines ("TimbreContribuinteLinha1" to "...4") are
// split into the provider's name, address and registrations, and the totals are
// derived from the items.
#pragma once

#include <string>

#include "VexaNFSeXLerXml.hpp"

namespace vexa {

class TNFSeR_SmarAPD : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // Reads Arquivo into NFSe; true. Raises vexa::Exception "Arquivo xml não
  // carregado." for an empty text and "Arquivo xml vazio." for a document without
  // root; text that is no XML raises from the XML layer.
  bool LerXml() override;

private:
  bool LerXmlRps(const TVexaXmlNode* ANode);
  bool LerXmlNfse(const TVexaXmlNode* ANode);
  void LerFaturas(const TVexaXmlNode* ANode);
  void LerFatura(const TVexaXmlNode* ANode);
  void LerServicos(const TVexaXmlNode* ANode);
  void LerServico(const TVexaXmlNode* ANode);
  void LerItens(const TVexaXmlNode* ANode);
  // The letterhead lines of the provider (line 1 is its name).
  void LerTimbre(const TVexaXmlNode* ANode);

  std::string Texto(const TVexaXmlNode* ANode, const char* Nome) const;
  double Numero(const TVexaXmlNode* ANode, const char* Nome, TVexaTipoCampo Tipo = tcDe2) const;
  // A "DD/MM/YYYY" date.
  TDateTime Data(const TVexaXmlNode* ANode, const char* Nome) const;
  // The provider's line-break text replaced by CR LF.
  std::string ComQuebrasDeLinha(const std::string& ATexto) const;

  std::string FQuebraDeLinha;
};

}  // namespace vexa
