// The DANFSe of the SimplISS provider.
//
// The bands are in place with their design heights; the header identifies the
// invoice. The contents of the other bands come with the layout's own work.
#pragma once

#include "VexaNFSeXDANFSeRL.hpp"

namespace vexa {

class TfrlXDANFSeRLSimplISS : public TfrlXDANFSeRL {
public:
  TfrlXDANFSeRLSimplISS();

protected:
  // Item mode follows the printout's own DetalharServico, not the provider's.
  bool DetalharItens() const override;
};

}  // namespace vexa
