// The SH3 family: ABRASF version 2.00 over the standard SOAP 1.1 wrapper, whose services
// differ in the element that carries the answer inside the operation's answer: the
// municipality's Params give it ("ResponseTag:outputXML"). Only the lot is signed; a
// line break inside a text is written "&lt;br&gt". Served for every layout version.
#pragma once

#include "SH3.GravarXml.hpp"
#include "SH3.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceSH3200 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;

  // The value of the Params key "ResponseTag"; empty without it.
  std::string GetResponseTag() const;
  // The row's tags with the first one the municipality's ResponseTag, "outputXML" when
  // its Params give none (the standard element, which nearly all its services use).
  std::vector<std::string> GetResponseTags(const TOperacaoFamilia& AOperacao) override;
};

class TVexaNFSeProviderSH3200
    : public TVexaNFSeProviderFamilia<TNFSeW_SH3200, TNFSeR_SH3200, TVexaNFSeXWebserviceSH3200> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
