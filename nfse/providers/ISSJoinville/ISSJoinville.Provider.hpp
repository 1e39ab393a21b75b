// The ISSJoinville family: ABRASF version 2.04 messages sent as they are, as the SOAP
// 1.1 body. Everything that names the service comes from the host of the environment's
// address in the catalogue: the messages' namespace "http://" + host, the envelope's
// default namespace and the action base "https://" + host + "/" (the action ends in the
// message's root element), all taken for the environment in force when the request is
// built. Asynchronous lot, lot query, query by RPS and cancellation; the lot, its RPS
// and the cancellation are signed. Schema files in a folder per environment
// ("Producao", "Homologacao"); the lot query's answer is read by the family. Served for
// every layout version.
#pragma once

#include "ISSJoinville.GravarXml.hpp"
#include "ISSJoinville.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceISSJoinville204 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderISSJoinville204
    : public TVexaNFSeProviderFamilia<TNFSeW_ISSJoinville204, TNFSeR_ISSJoinville204,
                                      TVexaNFSeXWebserviceISSJoinville204> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration; no NFS-e query after a cancellation, the lot names its
  // issuer in a Prestador group.
  void Configuracao() override;
  // The base's schema folder + "Producao/" or "Homologacao/" by the environment in use.
  std::string GetSchemaPath() override;

protected:
  // Situacao "3" once there is an answer; the messages of the root (the lot's
  // ListaMensagemRetornoLote and a ListaMensagemRetorno); Situacao the root's Situacao; ListaNfse (X202 without)
  // and its messages; each CompNfse (X203 without any) loaded into the note of its
  // Nfse/InfNfse/NumeroRps (a new note when none has it) and saved as received, and
  // Situacao "4". A CompNfse without Nfse or InfNfse records X999.
  void TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
};

}  // namespace vexa
