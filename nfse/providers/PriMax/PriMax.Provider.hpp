// The PriMax family: the WebFisco layout, messages and answers (WebFisco.Provider.hpp) on
// the vendor's own host. The base of the SOAP actions is the catalogue's SoapAction of
// the environment in use; homologation without one takes the production SoapAction
// (the vendor's base is the same in both; only the emission's path differs). No base of
// the vendor is built in: without any, nothing is sent and the error names the
// production key.
#pragma once

#include <string>

#include "PriMax.GravarXml.hpp"
#include "PriMax.LerXml.hpp"
#include "WebFisco.Provider.hpp"

namespace vexa {

class TVexaNFSeXWebservicePriMax : public TVexaNFSeXWebserviceWebFisco {
public:
  using TVexaNFSeXWebserviceWebFisco::TVexaNFSeXWebserviceWebFisco;
  // The catalogue's SoapAction of the environment in use, else the production one;
  // EVexaDFeException naming ProSoapAction when both are blank.
  std::string GetSoapActionURL() override;
};

class TVexaNFSeProviderPriMax
    : public TVexaNFSeProviderWebFiscoDe<TNFSeW_PriMax, TNFSeR_PriMax, TVexaNFSeXWebservicePriMax> {
public:
  using TVexaNFSeProviderWebFiscoDe::TVexaNFSeProviderWebFiscoDe;
};

}  // namespace vexa
