#include "PriMax.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderPriMax> RegPriMax(proPriMax);
}

std::string TVexaNFSeXWebservicePriMax::GetSoapActionURL() {
  const TContextoWebFisco& c = Contexto();
  std::string base = Trim(c.SoapAction);
  if (base.empty()) base = Trim(c.SoapActionProducao);
  if (base.empty())
    // The production key serves both environments.
    throw EVexaDFeException(c.ChaveProducaoAusente ? c.ChaveProducaoAusente("SoapAction")
                                                   : std::string("SoapAction"));
  return base;
}

}  // namespace vexa
