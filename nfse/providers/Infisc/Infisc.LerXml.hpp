// Reader of the Infisc family's own layout, versions 1.0 and 1.1 (the document the
// Infisc writer produces, and the NFS-e the service returns in the same layout).
//
// The data node is the root's "NFS-e" child, else its "infNFSe" child (an "NFS-e"
// found that way is read from its own "infNFSe"). Elements are found by local name
// among the direct children of their group; an absent element reads as the empty
// value of its kind. The invoice is not cleared first; its service items, expenses
// and instalments are replaced when the document holds such groups, so reading an
// answer into the note that was sent never doubles them.
//
// The family's ABRASF 2.01 and 2.03 servers are read by the ABRASF version 2 reader
// unchanged.
#pragma once

#include <string>

#include "ABRASFv2.LerXml.hpp"
#include "VexaNFSeXLerXml.hpp"

namespace vexa {

struct TEndereco;

class TNFSeR_Infisc : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // Reads Arquivo into NFSe; true. Raises vexa::Exception "Arquivo xml não
  // carregado." for an empty text and "Arquivo xml vazio." for a document without
  // root; text that is no XML raises from the XML layer, and an "hEmi" whose hour or
  // minute is out of range raises EConvertError.
  bool LerXml() override;

private:
  bool LerXmlNfse(const TVexaXmlNode* ANode);
  bool LerXmlRps(const TVexaXmlNode* ANode);
  void LerId(const TVexaXmlNode* ANode);
  void LerEmitente(const TVexaXmlNode* ANode);
  void LerEndereco(const TVexaXmlNode* ANode, TEndereco& Endereco);
  void LerTomador(const TVexaXmlNode* ANode);
  void LerDadosObra(const TVexaXmlNode* ANode);
  void LerServicos(const TVexaXmlNode* ANode);
  // Version 1.0: the place of the tax the taker group names (Praca, "<municipality>-<UF>").
  void LerPraca(const TVexaXmlNode* ANode);
  void LerTotal(const TVexaXmlNode* ANode);
  void LerISS(const TVexaXmlNode* ANode);
  void LerRetencao(const TVexaXmlNode* ANode);
  void LerCobranca(const TVexaXmlNode* ANode);
  void LerObservacoes(const TVexaXmlNode* ANode);
  void LerDespesas(const TVexaXmlNode* ANode);
  void LerTransportadora(const TVexaXmlNode* ANode);
  void LerFaturas(const TVexaXmlNode* ANode);
  void LerInformacoesAdic(const TVexaXmlNode* ANode);
};

class TNFSeR_Infisc201 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;
};

class TNFSeR_Infisc203 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;
};

}  // namespace vexa
