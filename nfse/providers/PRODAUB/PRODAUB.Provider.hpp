// The PRODAUB family: ABRASF 2.04 over the standard SOAP 1.1 wrapper, synchronous lots
// naming the issuer in "Prestador", for every layout version. RPS, lot, single RPS and
// cancellation are signed; queries and substitution are not.
//
// Its identifiers begin with "ID_": the declaration "ID_" + RPS number digits + series +
// type code, the cancellation request "ID_PEDIDO_CANCELAMENTO_" + the NFS-e number, and
// each signature's SignatureValue "ID_ASSINATURA_" + the signed element's Id after its
// first "_" ("Lote_45" gives "ID_ASSINATURA_45").
#pragma once

#include "PRODAUB.GravarXml.hpp"
#include "PRODAUB.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebservicePRODAUB204 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderPRODAUB204
    : public TVexaNFSeProviderFamilia<TNFSeW_PRODAUB204, TNFSeR_PRODAUB204, TVexaNFSeXWebservicePRODAUB204> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;

  // The kit's configuration; the lot's "Prestador" and the signature value's Id prefix.
  void Configuracao() override;
  // " Id=\"ID_ASSINATURA_" + the signed element's Id after its first "_" + "\"".
  std::string SetIdSignatureValue(const std::string& ConteudoXml, const std::string& docElement,
                                  const std::string& IdAttr) override;
  // " <Identificador>=\"ID_PEDIDO_CANCELAMENTO_" + the NFS-e number + "\"".
  std::string DefinirIDCancelamento(std::string_view CNPJ, std::string_view InscMunic,
                                    std::string_view NumNfse) override;
};

}  // namespace vexa
