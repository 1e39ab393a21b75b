// Reader of the CTA family. The NFS-e the service returns are read for their kind and
// link only (TNFSeRTipoELink): a text holding "NOTA" (in capitals) is an NFS-e whose
// Link is filled by LerCampoLink; anything else, the writer's "Rps" included, is an RPS
// of which nothing is read.
#pragma once

#include "VexaNFSeXLerTipoELink.hpp"

namespace vexa {

class TNFSeR_CTA200 : public TNFSeRTipoELink {
public:
  using TNFSeRTipoELink::TNFSeRTipoELink;
};

}  // namespace vexa
