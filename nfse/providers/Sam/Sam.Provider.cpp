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
    throw EVexaDFeException(c.ChaveProducaoAusente ? c.ChaveProducaoAusente("SoapAction")
                                                   : std::string("SoapAction"));
  return base;
}

}  // namespace vexa
