// Reader of the CTAConsult family. The service answers with status data, never with an
// invoice document, so the reader takes only the kind of a document and, for an NFS-e,
// its link: a text holding "NOTA" (in capitals) is an NFS-e, whose Link is filled by
// LerCampoLink; anything else is an RPS, of which nothing is read.
#pragma once

#include "VexaNFSeXLerXml.hpp"

namespace vexa {

class TNFSeR_CTAConsult : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // True. Raises vexa::Exception "Arquivo xml não carregado." for an empty text and
  // "Arquivo xml vazio." for a document without root; a malformed text raises from the
  // XML layer.
  bool LerXml() override;
};

}  // namespace vexa
