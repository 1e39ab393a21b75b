// NFS-e reader of the Contass family: the DBSeller version 1 reader.
#pragma once

#include "DBSeller.LerXml.hpp"

namespace vexa {

class TNFSeR_Contass : public TNFSeR_DBSeller {
public:
  using TNFSeR_DBSeller::TNFSeR_DBSeller;
};

}  // namespace vexa
