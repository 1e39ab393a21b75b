// The NotaInteligente family: ABRASF version 2.00 over SOAP 1.1 with five operations
// (asynchronous lot, single RPS, lot query, cancellation, substitution), each an element
// named after the operation, in the default namespace the envelope declares (the
// catalogue's NameSpace of the environment, required), holding "<Body>" with the message
// escaped; no header; the action is the element's name. The whole answer, cleaned, is
// read. RPS, lot, single RPS, cancellation and the substitution's RPS signed; no NFS-e
// query after a cancellation. Served for every layout version.
#pragma once

#include "NotaInteligente.GravarXml.hpp"
#include "NotaInteligente.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceNotaInteligente200 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderNotaInteligente200
    : public TVexaNFSeProviderFamilia<TNFSeW_NotaInteligente200, TNFSeR_NotaInteligente200,
                                      TVexaNFSeXWebserviceNotaInteligente200> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration, and no NFS-e query after a cancellation.
  void Configuracao() override;
};

}  // namespace vexa
