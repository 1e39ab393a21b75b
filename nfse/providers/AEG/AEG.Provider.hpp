// The AEG family: ABRASF version 2.02 messages sent to a SOAP 1.1 portal service
// ("urn:uWSPortalInteg-IWSPortalInteg") that authenticates by the issuer's access and
// authorisation keys instead of a client certificate. Each request is re-rooted in the
// ABRASF namespace and ends with a "MetodoInfo" block (the keys in "Seguranca", the
// layout version and the method in "Versao"); nothing is signed. Errors come back as
// "Resultado" elements. Served for every layout version.
#pragma once

#include "AEG.GravarXml.hpp"
#include "AEG.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceAEG202 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderAEG202
    : public TVexaNFSeProviderFamilia<TNFSeW_AEG202, TNFSeR_AEG202, TVexaNFSeXWebserviceAEG202> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration; the lot element repeats the namespace declaration; no
  // certificate is required.
  void Configuracao() override;
  // Every direct child "Resultado" of RootNode, in document order, becomes an error
  // ("ResultadoCodigo", "ResultadoErro"); the list names are not used.
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                              const std::string& AListTag = "ListaMensagemRetorno",
                              const std::string& AMessageTag = "MensagemRetorno") override;

protected:
  // The request's content under the operation's root in the ABRASF namespace, followed
  // by "MetodoInfo"; the situation query and the query by NFS-e number stay as built.
  void CompletarMensagem(TNFSeWebserviceResponse& Response, TMetodo AMetodo) override;
};

}  // namespace vexa
