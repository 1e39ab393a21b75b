// The Actcon family: ABRASF versions 2.01 and 2.02 over SOAP 1.1, whose namespaces and
// SOAP action are the municipality's: the message namespace is the catalogue's
// XMLNameSpace of the environment in use, the body element declares "nfse" with its
// NameSpace and the action is its SoapAction followed by the operation (the bare
// operation when the catalogue gives no SoapAction). Asynchronous lots, of which only
// the lot is signed; the schemas of each environment in a folder of their own
// ("Producao" or "Homologacao" below the version's folder). Layouts 2.01 and 2.02 only.
#pragma once

#include <string>

#include "Actcon.GravarXml.hpp"
#include "Actcon.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceActcon200 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

// The providers of both layouts: the schema folder of the environment in use.
template <class TW, class TR>
class TVexaNFSeProviderActcon : public TVexaNFSeProviderFamilia<TW, TR, TVexaNFSeXWebserviceActcon200> {
public:
  using TVexaNFSeProviderFamilia<TW, TR, TVexaNFSeXWebserviceActcon200>::TVexaNFSeProviderFamilia;
  std::string GetSchemaPath() override {
    return TVexaNFSeProviderFamilia<TW, TR, TVexaNFSeXWebserviceActcon200>::GetSchemaPath() +
           (this->AmbienteComponente() == taProducao ? "Producao/" : "Homologacao/");
  }
};

class TVexaNFSeProviderActcon201 : public TVexaNFSeProviderActcon<TNFSeW_Actcon201, TNFSeR_Actcon201> {
public:
  using TVexaNFSeProviderActcon::TVexaNFSeProviderActcon;
  const TFamiliaABRASF& Familia() const override;
};

class TVexaNFSeProviderActcon202 : public TVexaNFSeProviderActcon<TNFSeW_Actcon202, TNFSeR_Actcon202> {
public:
  using TVexaNFSeProviderActcon::TVexaNFSeProviderActcon;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
