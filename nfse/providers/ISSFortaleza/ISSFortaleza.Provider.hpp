// The ISSFortaleza family (Fortaleza's own host of the Ginfes layout): the version 3
// dialect of ABRASF 1.00 over a SOAP 1.1 service, for every layout version.
//
// The messages are the Ginfes ones (namespaces under CNameSpaceSchemasGinfes, prefixes
// "ns3" and "ns4", the header "ns2:cabecalho" version "3"), each validated against its
// schema before it is sent; the lot, the four queries and the cancellation are signed.
// Each operation is the element "ns1:<Operation>V3" ("ns1:CancelarNfse" for the
// cancellation), which declares the service namespace: CNameSpaceServicoISSFortaleza in
// production, the catalogue's HomNameSpace in homologation (nothing is sent without it).
// It holds the header escaped in "Cabecalho" (not for the cancellation) and the message
// escaped in an element named after the message's root; the SOAP action is empty. The
// answer is the ABRASF answer element under the operation's answer.
//
// The cancellation is the older form of the vendor: "ns3:CancelarNfseEnvio" in the
// namespace base + "/servico_cancelar_nfse_envio" with the types in base + "/tipos",
// holding "ns3:Prestador" (the issuer's CNPJ and registration) and "ns3:NumeroNfse",
// signed and validated against "servico_cancelar_nfse_envio_v02.xsd". Its answer holds
// "Sucesso" and "DataHora": a cancellation succeeds only when "Sucesso" is true (any
// letter case); otherwise X204 is recorded.
#pragma once

#include "ISSFortaleza.GravarXml.hpp"
#include "ISSFortaleza.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

// The service namespace in production.
inline constexpr const char* CNameSpaceServicoISSFortaleza = "http://producao.issfortaleza.com.br";

class TVexaNFSeXWebserviceISSFortaleza : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderISSFortaleza
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_ISSFortaleza, TNFSeR_ISSFortaleza, TVexaNFSeXWebserviceISSFortaleza> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;

  // The kit's configuration, then the cancellation's signed elements: the document
  // "CancelarNfseEnvio", its "Prestador".
  void Configuracao() override;
  // X108 without the NFS-e number (the only check); then the request.
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // The vendor's messages; RetCancelamento.Sucesso "True" or "False" and DataHora; X204
  // when "Sucesso" is not true. X201 for an empty answer, X999 for one that cannot be read.
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
};

}  // namespace vexa
