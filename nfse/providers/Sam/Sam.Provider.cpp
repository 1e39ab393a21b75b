/*
 * Registers the Sam provider and takes the base of its SOAP actions from the production entry
 * whatever the environment, trimmed, so a value of spaces counts as absent.
 */
#include "Sam.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSam> RegSam(proSam);
}

std::string TVexaNFSeXWebserviceSam::GetSoapActionURL() {
  const TContextoWebFisco& c = Contexto();
  const std::string base = Trim(c.SoapActionProducao);
  if (base.empty())
    TContextoWebFisco::LevantarAusente(c.ChaveProducaoAusente, "SoapAction");
  return base;
}

}  // namespace vexa
