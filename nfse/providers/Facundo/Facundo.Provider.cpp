/*
 * Registers the provider for proFacundo and answers the SOAP action URL with the namespace base.
 */
#include "Facundo.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderFacundo> RegFacundo(proFacundo);
}

std::string TVexaNFSeXWebserviceFacundo::GetSoapActionURL() { return BaseDoNameSpace(); }

}  // namespace vexa
