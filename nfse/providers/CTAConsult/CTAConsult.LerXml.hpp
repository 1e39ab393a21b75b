// Reader of the CTAConsult family. The service answers with status data, never with an
// invoice document, so the reader takes only the kind of a document and, for an NFS-e,
// its link (TNFSeRTipoELink).
#pragma once

#include "VexaNFSeXLerTipoELink.hpp"

namespace vexa {

class TNFSeR_CTAConsult : public TNFSeRTipoELink {
public:
  using TNFSeRTipoELink::TNFSeRTipoELink;
};

}  // namespace vexa
