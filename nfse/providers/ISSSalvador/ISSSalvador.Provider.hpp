// The ISSSalvador family (Salvador, BA): ABRASF version 1 over a .NET-style SOAP 1.1
// service, served for every layout version.
//
// Each operation is the element "tem:" + its name holding one parameter element with the
// message in a CDATA section (split at "]]>"); "tem" is declared on the envelope as
// CNameSpaceTempuri, and the SOAP action is that namespace + the interface and the
// operation:
//   lot                 tem:EnviarLoteRPS / tem:loteXML               IEnvioLoteRPS/EnviarLoteRPS
//   lot situation       tem:ConsultarSituacaoLoteRPS / tem:loteXML    IConsultaSituacaoLoteRPS/...
//   lot query           tem:ConsultarLoteRPS / tem:loteXML            IConsultaLoteRPS/ConsultarLoteRPS
//   query by RPS        tem:ConsultarNfseRPS / tem:consultaxml        IConsultaNfseRPS/ConsultarNfseRPS
//   NFS-e query         tem:ConsultarNfse / tem:consultaxml           IConsultaNfse/ConsultarNfse
// The answer is the ABRASF answer in "<operation>Result" (escaped or not). The service
// has no cancellation: it records X001 "Serviço não implementado pelo Provedor." and
// nothing is built or sent. The RPS, the lot and the unitary RPS are signed, in the
// attribute "id"; the lot answer's DataRecebimento is a date written day/month/year.
// The lot is the only send mode; after it the component polls the lot situation and
// queries the lot.
#pragma once

#include "ISSSalvador.GravarXml.hpp"
#include "ISSSalvador.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceISSSalvador : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderISSSalvador
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_ISSSalvador, TNFSeR_ISSSalvador, TVexaNFSeXWebserviceISSSalvador> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;
  // The lot answer: X201 when it is empty (also a result element with nothing in it);
  // the vendor's messages; success when there is none; DataRecebimento as a date
  // day/month/year and Protocolo. An answer that cannot be read is recorded as every
  // reader records it (abrasf::LerResposta).
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // X001: the service has no cancellation.
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
};

}  // namespace vexa
