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
//
// The family's ABRASF layouts (2.03 and 2.04) are read by the ABRASF version 2 reader
// unchanged (TNFSeR_SmarAPD203, TNFSeR_SmarAPD204).
#pragma once

#include <string>

#include "ABRASFv2.LerXml.hpp"
#include "VexaNFSeXLerXml.hpp"

namespace vexa {

class TNFSeR_SmarAPD : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // Reads Arquivo into NFSe; true. Raises vexa::Exception "Arquivo xml não
  // carregado." for an empty text and "Arquivo xml vazio." for a document without
  // root; text that is no XML raises from the XML layer.
  bool LerXml() override;
  // The base configuration, and the invoices of a whole document besides the base's:
  // the RPS "nfd".
  void Configuracao() override;

private:
  bool LerXmlRps(TVexaXmlNode* ANode);
  bool LerXmlNfse(TVexaXmlNode* ANode);
  void LerFaturas(TVexaXmlNode* ANode);
  void LerFatura(TVexaXmlNode* ANode);
  void LerServicos(TVexaXmlNode* ANode);
  void LerServico(TVexaXmlNode* ANode);
  void LerItens(TVexaXmlNode* ANode);
  // The letterhead lines of the provider (line 1 is its name).
  void LerTimbre(TVexaXmlNode* ANode);
};

class TNFSeR_SmarAPD203 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;
};

class TNFSeR_SmarAPD204 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;
};

}  // namespace vexa
