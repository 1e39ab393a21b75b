// Reader of the families whose services answer with status data and never with an
// invoice document of their own layout: it takes only the kind of a document and, for
// an NFS-e, its link. A text holding "NOTA" (in capitals) is an NFS-e, whose Link is
// filled by LerCampoLink; anything else is an RPS, of which nothing is read.
#pragma once

#include "VexaNFSeXLerXml.hpp"

namespace vexa {

class TNFSeRTipoELink : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // True. Raises vexa::Exception "Arquivo xml não carregado." for an empty text and
  // "Arquivo xml vazio." for a document without root; a malformed text raises from the
  // XML layer. The invoice is left unchanged when it raises.
  bool LerXml() override;
};

}  // namespace vexa
