// The Ginfes family: the version 3 dialect of ABRASF 1.00 over a SOAP 1.1 service, for
// every layout version.
//
// Every message has a namespace of its own under the vendor's schema base
// (CNameSpaceSchemasGinfes + "/servico_enviar_lote_rps_envio_v03.xsd" ..., the kit's
// version 3 dialect, VexaNFSeXFamiliaABRASF.hpp), its root and message-level elements
// under the prefix "ns3", the RPS types under "ns4" (the base + "/tipos_v03.xsd"); the
// header is the fixed "ns2:cabecalho" version "3". The lot, the
// four queries and the cancellation are signed; nothing is validated before sending.
//
// Each operation is the element "ns1:<Operation>V3", which declares the service
// namespace of the environment (production or homologation host), holding the header in
// "arg0" and the message in "arg1", both escaped; the SOAP action is empty. The answer
// comes escaped in "return". The cancellation declares the service namespace on the
// envelope instead. Six operations: the asynchronous lot (the automatic mode; the
// component then polls the lot situation and queries the lot), the lot situation, the lot
// query, the query by RPS, the NFS-e query and the cancellation.
//
// The cancellation is a message of its own: "CancelarNfseEnvio" in the cancellation
// namespace (declaring also the XML Schema namespaces), "Pedido" in no namespace and
// "InfPedidoCancelamento" in the types namespace, without prefixes or identifier; the NFS-e
// is identified by its number, the issuer's CNPJ, its municipal registration (when it has
// one) and the municipality; the cancellation code goes with at least four digits (2 is
// "0002"). A code that is not a number records X109 and nothing is sent: the city would
// otherwise cancel for a reason the caller did not choose.
#pragma once

#include <string>
#include <string_view>

#include "Ginfes.GravarXml.hpp"
#include "Ginfes.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

// The service namespace of each environment.
inline constexpr const char* CNameSpaceServicoGinfesProducao = "http://producao.ginfes.com.br";
inline constexpr const char* CNameSpaceServicoGinfesHomologacao = "http://homologacao.ginfes.com.br";

class TVexaNFSeXWebserviceGinfes : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderGinfes
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_Ginfes, TNFSeR_Ginfes, TVexaNFSeXWebserviceGinfes> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;

  // No identifier attribute on the cancellation.
  std::string DefinirIDCancelamento(std::string_view CNPJ, std::string_view InscMunic,
                                    std::string_view NumNfse) override;
  // X109 for a cancellation code that is not a number; otherwise the base's checks
  // (X108, X109) and its preparation, without prefixes.
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  void GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  // The unprefixed "Pedido" signed over its "InfPedidoCancelamento".
  void AssinarCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
};

}  // namespace vexa
