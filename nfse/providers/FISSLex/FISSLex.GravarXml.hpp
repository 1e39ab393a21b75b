// RPS writer of the FISSLex family: the ABRASF version 1 writer with "OutrasInformacoes"
// written when filled (the family's writer setting, FISSLex.Provider.cpp).
#pragma once

#include "ABRASFv1.GravarXml.hpp"

namespace vexa {

class TNFSeW_FISSLex : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;
};

}  // namespace vexa
