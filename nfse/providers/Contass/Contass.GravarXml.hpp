// RPS writer of the Contass family: the DBSeller version 1 writer.
#pragma once

#include "DBSeller.GravarXml.hpp"

namespace vexa {

class TNFSeW_Contass : public TNFSeW_DBSeller {
public:
  using TNFSeW_DBSeller::TNFSeW_DBSeller;
};

}  // namespace vexa
