/*
 * Registers the Contass provider with the provider manager under proContass, through a static
 * object's constructor.
 */
#include "Contass.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderContass> RegContass(proContass);

}  // namespace

}  // namespace vexa
