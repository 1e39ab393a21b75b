// NFS-e reader of the Sistemas4R family: the ABRASF version 2 reader. Its services
// send ampersands that start no reference; the reader's text preparation turns only
// those into "&amp;" (a text that holds "&amp;" already keeps it), so "A & B" and
// "A &amp; B" both read "A & B".
#pragma once

#include "ABRASFv2.LerXml.hpp"

namespace vexa {

class TNFSeR_Sistemas4R200 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;
};

}  // namespace vexa
