// The SysISS family: ABRASF version 2.02 over SOAP 1.1 in the style of a generated
// service: each operation the element "ws:ws." + the operation in capitals holding its
// input element ("ws:Enviarloterpsin") with the message escaped, no header; the action
// "wsaction/AWS." + the capitals; "ws" bound to the URI "ws". Answers under the
// operation's output element ("Enviarloterpsout") and the ABRASF answer element. Only
// the lot is signed. Served for every layout version.
#pragma once

#include "SysISS.GravarXml.hpp"
#include "SysISS.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceSysISS202 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderSysISS202
    : public TVexaNFSeProviderFamilia<TNFSeW_SysISS202, TNFSeR_SysISS202, TVexaNFSeXWebserviceSysISS202> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
