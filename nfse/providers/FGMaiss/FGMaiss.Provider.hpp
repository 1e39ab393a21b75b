// The FGMaiss family: the WebFisco layout, messages and answers (WebFisco.Provider.hpp) on
// the vendor's own host. No municipality of the embedded catalogue names it; an
// installation's catalogue does ("Provedor=FGMaiss"), with the operations' addresses and
// the NameSpace whose part up to "/issqn/wservice/" is the base of the SOAP actions.
#pragma once

#include <string>

#include "FGMaiss.GravarXml.hpp"
#include "FGMaiss.LerXml.hpp"
#include "WebFisco.Provider.hpp"

namespace vexa {

class TVexaNFSeXWebserviceFGMaiss : public TVexaNFSeXWebserviceWebFisco {
public:
  using TVexaNFSeXWebserviceWebFisco::TVexaNFSeXWebserviceWebFisco;
  // The base of the family's actions: its catalogue's NameSpace (no address of the
  // vendor is built in).
  std::string GetSoapActionURL() override;
};

class TVexaNFSeProviderFGMaiss
    : public TVexaNFSeProviderWebFiscoDe<TNFSeW_FGMaiss, TNFSeR_FGMaiss, TVexaNFSeXWebserviceFGMaiss> {
public:
  using TVexaNFSeProviderWebFiscoDe::TVexaNFSeProviderWebFiscoDe;
};

}  // namespace vexa
