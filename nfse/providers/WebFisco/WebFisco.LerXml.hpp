// Reader of the WebFisco family (and of the families that speak its layout).
//
// The root decides the form: "EnvNfe" is an RPS (the document TNFSeW_WebFisco writes),
// any other root an NFS-e record of the service's answers, whose flat children are
// named "nfe...", "emitente..." and "destinatario...". Elements are found by local
// name among the root's children; a missing one reads as the empty value.
//
// NFS-e record: number, issue date ("nfedata" and "nfehora"), verification code,
// control number (InfID.ID), issuer CNPJ, RPS number, link ("&amp;" turned into "&"),
// cancellation ("nfestatus" "SIM" in any letter case) and its remark, the taker, the
// amounts and federal withholdings (RetencoesFederais their sum, ValorTotalNotaFiscal
// the services less both discounts). The instalments ("nfenumfaturaN" ...) and the
// service items ("nfeitemservN" ...) replace the invoice's, read up to the first empty
// number; the first item takes the service description with its line breaks back.
//
// RPS (EnvNfe): everything the writer writes from the invoice, so that an invoice
// written, read and written again gives the same document: the taker, the issuer's
// CPF/CNPJ, the date, the amounts, "loc" as the service municipality, the service-list
// slot 1 and the issuer's Simples Nacional data (the issuer opts for the Simples
// Nacional when any of them holds a value), the instalment slots and the service-item
// slots up to the last one that holds a value (they replace the invoice's).
#pragma once

#include "VexaNFSeXLerXml.hpp"

namespace vexa {

class TNFSeR_WebFisco : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // Reads Arquivo into NFSe; true. Raises vexa::Exception "Arquivo xml não carregado."
  // for an empty or blank text and "Arquivo xml vazio." for a document without root;
  // a malformed text raises from the XML layer.
  bool LerXml() override;
  // The base configuration, and the invoices of a whole document besides the base's:
  // the RPS lot "EnvNfe"; an NFS-e record of the answers ("item", "registro").
  void Configuracao() override;

protected:
  void LerXmlNfse(const TVexaXmlNode* ARaiz);
  void LerXmlRps(const TVexaXmlNode* ARaiz);
};

}  // namespace vexa
