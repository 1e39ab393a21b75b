// The ISSSJP family (São José dos Pinhais' own host of the Ginfes layout): the version 3
// dialect of ABRASF 1.00 over a SOAP 1.1 service, for every layout version.
//
// Every message has a namespace of its own under the municipal schema base
// (CNameSpaceISSSJP + "/servico_enviar_lote_rps_envio_v03.xsd" ...), declared as the
// default namespace of its root, with the RPS types under the prefix "tipos" (the base +
// "/tipos_v03.xsd"); the header is the fixed "ns2:cabecalho" version "3". The lot query
// carries the lot number in an "Id" on its root, the NFS-e query the issuer's CNPJ. The
// lot and the four queries are signed, the cancellation is not; every message is
// validated against its schema before it is sent (the range query is not offered).
//
// Each operation is the element "nfse:nfse_<Operation>V3" holding the header in "arg0"
// and the message in "arg1": in CDATA sections for the lot and the NFS-e query, escaped
// for the others. "nfse" is declared on the envelope with CNameSpaceISSSJP, which is also
// the schema base; the SOAP action is the bare operation name. The answer comes in
// "return".
#pragma once

#include "ISSSJP.GravarXml.hpp"
#include "ISSSJP.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

// The municipal schema base, also the service namespace.
inline constexpr const char* CNameSpaceISSSJP = "http://nfe.sjp.pr.gov.br";

class TVexaNFSeXWebserviceISSSJP : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderISSSJP
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_ISSSJP, TNFSeR_ISSSJP, TVexaNFSeXWebserviceISSSJP> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;

  // The base's message with " Id=\"<lot number>\" " before its declarations.
  void GerarMsgDadosConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response, TNFSeParamsResponse& Params) override;
  // The base's message with " Id=\"<the issuer's CNPJ digits>\" " before its declarations.
  void GerarMsgDadosConsultaNFSe(TNFSeConsultaNFSeResponse& Response, TNFSeParamsResponse& Params) override;
};

}  // namespace vexa
