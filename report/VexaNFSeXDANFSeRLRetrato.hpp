// The general DANFSe: one NFS-e on an A4 portrait page, used for every provider
// without a layout of its own.
//
// The bands are in place with their design heights; the header identifies the
// invoice. The contents of the other bands come with the layout's own work.
#pragma once

#include "VexaNFSeXDANFSeRL.hpp"

namespace vexa {

class TfrlXDANFSeRLRetrato : public TfrlXDANFSeRL {
public:
  TfrlXDANFSeRLRetrato();
};

}  // namespace vexa
