// NFS-e reader of the Thema family: the ABRASF version 1 reader; the construction group
// is read from "ContrucaoCivil", as the ABRASF 1.00 schema and the vendor name it (a
// "ConstrucaoCivil" element is not the vendor's and is left alone;
// ABRASFv1.ContrucaoCivil.hpp).
#pragma once

#include "ABRASFv1.ContrucaoCivil.hpp"

namespace vexa {

class TNFSeR_Thema : public TNFSeR_ABRASFv1ContrucaoCivil {
public:
  using TNFSeR_ABRASFv1ContrucaoCivil::TNFSeR_ABRASFv1ContrucaoCivil;
};

}  // namespace vexa
