#include "FGMaiss.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderFGMaiss> RegFGMaiss(proFGMaiss);
}

std::string TVexaNFSeXWebserviceFGMaiss::GetSoapActionURL() { return BaseDoNameSpace(); }

}  // namespace vexa
