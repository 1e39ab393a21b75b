/*
 * Registers the PriMax provider and picks the base of its SOAP actions; the rest is inherited from
 * WebFisco.
 */
#include "PriMax.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderPriMax> RegPriMax(proPriMax);
}

std::string TVexaNFSeXWebservicePriMax::GetSoapActionURL() {
  const TContextoWebFisco& c = Contexto();
  // Trimmed first, so a base made of blanks counts as absent.
  std::string base = Trim(c.SoapAction);
  if (base.empty()) base = Trim(c.SoapActionProducao);
  if (base.empty())
    // The production key serves both environments.
    TContextoWebFisco::LevantarAusente(c.ChaveProducaoAusente, "SoapAction");
  return base;
}

}  // namespace vexa
