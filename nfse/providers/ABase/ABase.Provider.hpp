// The ABase family: ABRASF version 2.01 messages in the ABase schema namespace (the
// path "/nfse.xsd" on the host of the service namespace), sent as asynchronous lots
// only, over SOAP 1.1 without a client certificate. Each operation is an "nfs:" element
// that declares the service namespace (the catalogue's NameSpace) itself and holds
// nfs:nfseCabecMsg and nfs:nfseDadosMsg with header and message escaped; the action is
// that namespace + "/" + the element's name. Four operations: the lot, the lot query,
// the query by RPS and the cancellation; the answer to the query by RPS is read by the
// family. Served for every layout version.
#pragma once

#include "ABase.GravarXml.hpp"
#include "ABase.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceABase201 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderABase201
    : public TVexaNFSeProviderFamilia<TNFSeW_ABase201, TNFSeR_ABase201, TVexaNFSeXWebserviceABase201> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration; no NFS-e query after a cancellation, OutrasInformacoes allowed.
  void Configuracao() override;

protected:
  // The answer to the query by RPS: the messages; the CompNfse of ListaNfse (or of the
  // root), X203 without one. A CompNfse holding NfseCancelamento is read only with its
  // Confirmacao (or ConfirmacaoCancelamento): DataCanc from its DataHora, and
  // "Nota Cancelada" when that date is set. Then the NFS-e's number, verification code
  // and date into the response (X203 without Nfse; nothing more without InfNfse), and
  // the CompNfse loaded into the note with that NFS-e number, else into the note of the
  // RPS number of the IdentificacaoRps under InfNfse, else into a new note; nothing is
  // loaded when neither is found and InfNfse has no IdentificacaoRps. Saved as received.
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
};

}  // namespace vexa
