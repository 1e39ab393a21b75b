/*
 * Gives the 2.03 writer the namespace it declares on the RPS declaration element.
 */
#include "Tiplan.GravarXml.hpp"

#include "VexaNFSeXProviderABRASFv2.hpp"

namespace vexa {

std::string TNFSeW_Tiplan203::DefinirNameSpaceDeclaracao() { return NameSpaceABRASFv2; }

}  // namespace vexa
