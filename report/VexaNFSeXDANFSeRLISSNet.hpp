// The DANFSe of the ISSNet provider.
//
// The bands are in place with their design heights; the header identifies the
// invoice. The contents of the other bands come with the layout's own work.
#pragma once

#include "VexaNFSeXDANFSeRL.hpp"

namespace vexa {

class TfrlXDANFSeRLISSnet : public TfrlXDANFSeRL {
public:
  TfrlXDANFSeRLISSnet();
};

}  // namespace vexa
