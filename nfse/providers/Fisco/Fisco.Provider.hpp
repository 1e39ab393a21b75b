// The Fisco family: ABRASF version 2.03 over SOAP 1.2 (the action in the content type).
// Each operation is a lower-case "nfse:" element holding "nfse:xml" with the message in
// a CDATA section; no header is sent. The "nfse" namespace and the actions are the
// service's address on the host of the environment's catalogue address, production and
// homologation each with its own path. The messages leave without their default ABRASF
// declarations, and the service writes its dates day/month/year. Nothing is signed.
// Served for every layout version.
#pragma once

#include <string>
#include <vector>

#include "Fisco.GravarXml.hpp"
#include "Fisco.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceFisco203 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;

  // "https://" + the host of the client's address + "/wsnfseabrasf/ServicosNFSEAbrasf.asmx"
  // in production, ".../ServicosNFSEAbrasfHomologacao.asmx" otherwise.
  std::string ServicoFisco() const;
  // The service address, "/" and the row's element.
  std::string GetSoapAction(const TOperacaoFamilia& AOperacao) override;
  // xmlns:nfse with the service address.
  std::vector<std::string> GetNamespaces() override;
};

class TVexaNFSeProviderFisco203
    : public TVexaNFSeProviderFamilia<TNFSeW_Fisco203, TNFSeR_Fisco203, TVexaNFSeXWebserviceFisco203> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration; the answers' dates day/month/year.
  void Configuracao() override;
  // The kit's validation of the ABRASF request, then, whether validation is on or not,
  // every default declaration of the ABRASF namespace taken out of its start tags.
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;
};

}  // namespace vexa
