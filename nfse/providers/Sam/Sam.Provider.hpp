// The Sam family: the WebFisco layout, messages and answers (WebFisco.Provider.hpp) on
// the vendor's own host. The base of the SOAP actions is the same in both environments:
// the catalogue's production SoapAction of the entry. No base of the vendor is built in:
// without it, nothing is sent and the error names the production key.
#pragma once

#include <string>

#include "Sam.GravarXml.hpp"
#include "Sam.LerXml.hpp"
#include "WebFisco.Provider.hpp"

namespace vexa {

class TVexaNFSeXWebserviceSam : public TVexaNFSeXWebserviceWebFisco {
public:
  using TVexaNFSeXWebserviceWebFisco::TVexaNFSeXWebserviceWebFisco;
  // The catalogue's production SoapAction, in either environment; EVexaDFeException
  // naming ProSoapAction when it is blank.
  std::string GetSoapActionURL() override;
};

class TVexaNFSeProviderSam
    : public TVexaNFSeProviderWebFiscoDe<TNFSeW_Sam, TNFSeR_Sam, TVexaNFSeXWebserviceSam> {
public:
  using TVexaNFSeProviderWebFiscoDe::TVexaNFSeProviderWebFiscoDe;
};

}  // namespace vexa
