// The Kalana family: ABRASF version 1 over a SOAP 1.1 service that authenticates the
// issuer by its access key (Emitente.WSChaveAcesso) instead of a certificate; served for
// every layout version. The catalogue gives the service namespace ("wsn", NameSpace of
// the environment's address set): without it nothing is sent and the error names the
// catalogue key. Every operation goes with an empty SOAP action.
//
// The lot, the lot query, the lot situation and the query by RPS send the content of the
// ABRASF message's root (EnviarLoteRpsEnvio, ConsultarLoteRpsEnvio,
// ConsultarSituacaoLoteRpsEnvio, ConsultarNfseRpsEnvio) under "wsn:" + the vendor's root
// (wsn:EnviarLoteRpsEnvio, wsn:ConsultarLoteRpsEnvio, wsn:ConsultarSituacaoLoteRpsEnvio,
// wsn:ConsultarNfsePorRpsEnvio) with the key in "Chave": first, or after the content for
// the lot situation. A message without its root is not sent. The NFS-e query and the
// cancellation send wsn:ConsultarNfseRequest / wsn:CancelarNfseRequest holding
// nfseCabecMsg and nfseDadosMsg, header and message escaped whole, and answer in
// "outputXML". Without the key nothing is sent (X124); saved files and the log show it
// masked.
#pragma once

#include <string>

#include "Kalana.GravarXml.hpp"
#include "Kalana.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceKalana : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;

  // "<Chave>" + the issuer's access key, escaped as text + "</Chave>".
  std::string GetChave();
  // The key and the content of the message's ABRASF root for the four operations that
  // send it so; the kit's body otherwise. EVexaNFSeException, before anything is sent,
  // when the message lacks that root.
  std::string MontarCorpo(const TOperacaoFamilia& AOperacao, const std::string& ACabecalho,
                          const std::string& AMSG) override;
};

class TVexaNFSeProviderKalana
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_Kalana, TNFSeR_Kalana, TVexaNFSeXWebserviceKalana> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;
  // The kit's configuration; no certificate is required.
  void Configuracao() override;
};

}  // namespace vexa
