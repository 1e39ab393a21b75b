// RPS writers of the Tiplan family.
//
// Version 1 (TNFSeW_Tiplan): the ABRASF version 1 writer with the item code as digits,
// whatever the municipality's Params say (a writer setting of the family,
// Tiplan.Provider.cpp).
//
// Version 2.03 (TNFSeW_Tiplan203): the ABRASF version 2 writer with the ABRASF version 2
// namespace declared as the default namespace of InfDeclaracaoPrestacaoServico.
#pragma once

#include <string>

#include "ABRASFv1.GravarXml.hpp"
#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_Tiplan : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;
};

class TNFSeW_Tiplan203 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  std::string DefinirNameSpaceDeclaracao() override;
};

}  // namespace vexa
