// The ISSPortoVelho family: ABRASF version 2.00 over the standard SOAP 1.1 wrapper
// ("nfse:<Operation>Request" holding header and message escaped), RPS, lot, cancellation
// and the RPS of a substitution signed, and a special tax regime table of its own (no
// code 5; 1 monthly movement, 7 MEI, 8 and 9 the professionals' ISSQN). Served for every
// layout version.
#pragma once

#include "ISSPortoVelho.GravarXml.hpp"
#include "ISSPortoVelho.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceISSPortoVelho200 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderISSPortoVelho200
    : public TVexaNFSeProviderFamilia<TNFSeW_ISSPortoVelho200, TNFSeR_ISSPortoVelho200,
                                      TVexaNFSeXWebserviceISSPortoVelho200> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;

  // The family's regime codes: "" none, "1" monthly movement, "2" estimate, "3"
  // professionals' society, "4" cooperative, "6" ME/EPP, "7" MEI, "8" autonomous
  // professionals' ISSQN, "9" professionals' society ISSQN; any other value or code is
  // none ("" written; reading fails).
  std::string RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t) override;
  TnfseRegimeEspecialTributacao StrToRegimeEspecialTributacao(bool& ok, std::string_view s) override;
  std::string RegimeEspecialTributacaoDescricao(TnfseRegimeEspecialTributacao t) override;
};

}  // namespace vexa
