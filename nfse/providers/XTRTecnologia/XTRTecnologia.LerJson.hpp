// Reader of the XTRTecnologia family: the shared JSON invoice form of the REST families
// (TNFSeRJson), the line-break text found with its case, the kind found copied into the
// invoice's tpXML, and the RPS form leaving Servico.xItemListaServico as it was.
#pragma once

#include "VexaNFSeXLerJson.hpp"

namespace vexa {

class TNFSeR_XTRTecnologia : public TNFSeRJson {
public:
  explicit TNFSeR_XTRTecnologia(IVexaNFSeXProviderPtr AOwner);
};

}  // namespace vexa
