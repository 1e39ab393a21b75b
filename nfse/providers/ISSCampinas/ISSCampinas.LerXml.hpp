// NFS-e readers of the ISSCampinas family.
//
// Own layout (TNFSeR_ISSCampinas): the DSF reader of the ISSDSF family, except that an
// RPS's "SituacaoRPS" is read by the NFS-e rule: "C" cancelled, any other text (none
// included) normal.
//
// ABRASF 2.03 (TNFSeR_ISSCampinas203): the ABRASF version 2 reader unchanged.
#pragma once

#include "ABRASFv2.LerXml.hpp"
#include "ISSDSF.LerXml.hpp"

namespace vexa {

class TNFSeR_ISSCampinas : public TNFSeR_ISSDSF {
public:
  using TNFSeR_ISSDSF::TNFSeR_ISSDSF;

protected:
  TStatusRPS SituacaoDoRps(std::string_view s) const override;
};

class TNFSeR_ISSCampinas203 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;
};

}  // namespace vexa
