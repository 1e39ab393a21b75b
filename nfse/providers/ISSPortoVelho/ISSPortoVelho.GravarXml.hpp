// RPS writer of the ISSPortoVelho family: the ABRASF version 2 writer, the special tax regime always
// written (in the family's own codes, through the provider).
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_ISSPortoVelho200 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

}  // namespace vexa
