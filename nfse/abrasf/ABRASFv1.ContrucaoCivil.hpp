// The ABRASF version 1 writer and reader with the construction-work group under the name
// the ABRASF 1.00 schema gives it, "ContrucaoCivil" (the version 1 base writes and reads
// "ConstrucaoCivil"), for the families whose schemas keep that spelling. The group's
// content ("CodigoObra", "Art") is the base's; a "ConstrucaoCivil" element is not the
// layout's and is not read.
#pragma once

#include <memory>

#include "ABRASFv1.GravarXml.hpp"
#include "ABRASFv1.LerXml.hpp"

namespace vexa {

class TNFSeW_ABRASFv1ContrucaoCivil : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;
  // Nothing without a construction code; else "ContrucaoCivil" (with the writer's
  // prefix) holding "CodigoObra" and "Art", both always written.
  std::unique_ptr<TVexaXmlNode> GerarConstrucaoCivil() override;
};

class TNFSeR_ABRASFv1ContrucaoCivil : public TNFSeR_ABRASFv1 {
public:
  using TNFSeR_ABRASFv1::TNFSeR_ABRASFv1;
  // "CodigoObra" and "Art" of the child "ContrucaoCivil" of ANode.
  void LerConstrucaoCivil(const TVexaXmlNode* ANode) override;
};

}  // namespace vexa
