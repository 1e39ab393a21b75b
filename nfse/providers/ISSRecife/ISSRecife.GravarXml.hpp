// RPS writer of the ISSRecife family: the ABRASF version 1 writer; the rate as a
// fraction, the item code as digits and the federal amounts, ValorIss and
// ValorTotalRecebido always written (zero included) are the family's writer settings
// (ISSRecife.Provider.cpp).
#pragma once

#include "ABRASFv1.GravarXml.hpp"

namespace vexa {

class TNFSeW_ISSRecife : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;
};

}  // namespace vexa
