// The Prodata family: ABRASF version 2.01 over the standard SOAP 1.1 wrapper with the
// prefix "ser" bound to Prodata's web-service namespace (the catalogue's NameSpace of the
// environment, required), the actions that namespace + "/" + the operation; answers
// under "outputXML". Asynchronous lots by default; RPS, lot, single RPS, cancellation and
// the substitution's RPS signed. Served for every layout version.
#pragma once

#include "Prodata.GravarXml.hpp"
#include "Prodata.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceProdata201 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderProdata201
    : public TVexaNFSeProviderFamilia<TNFSeW_Prodata201, TNFSeR_Prodata201, TVexaNFSeXWebserviceProdata201> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
