// The Contass family: the DBSeller version 1 family (configuration, messages, wrappers,
// the namespace made from the operation's address, the reading of the service-level
// error block) under its own writer, reader and client. Served for every layout version.
#pragma once

#include "Contass.GravarXml.hpp"
#include "Contass.LerXml.hpp"
#include "DBSeller.Provider.hpp"

namespace vexa {

class TVexaNFSeXWebserviceContass : public TVexaNFSeXWebserviceDBSeller {
public:
  using TVexaNFSeXWebserviceDBSeller::TVexaNFSeXWebserviceDBSeller;
};

class TVexaNFSeProviderContass
    : public TVexaNFSeProviderFamiliaDe<TVexaNFSeProviderDBSeller, TNFSeW_Contass, TNFSeR_Contass,
                                        TVexaNFSeXWebserviceContass> {
public:
  using TVexaNFSeProviderFamiliaDe::TVexaNFSeProviderFamiliaDe;
};

}  // namespace vexa
