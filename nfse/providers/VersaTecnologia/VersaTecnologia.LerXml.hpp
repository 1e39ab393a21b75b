// NFS-e readers of the VersaTecnologia family: the ABRASF version 2 reader unchanged.
#pragma once

#include "ABRASFv2.LerXml.hpp"

namespace vexa {

class TNFSeR_VersaTecnologia200 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;
};

class TNFSeR_VersaTecnologia201 : public TNFSeR_VersaTecnologia200 {
public:
  using TNFSeR_VersaTecnologia200::TNFSeR_VersaTecnologia200;
};

class TNFSeR_VersaTecnologia202 : public TNFSeR_VersaTecnologia200 {
public:
  using TNFSeR_VersaTecnologia200::TNFSeR_VersaTecnologia200;
};

}  // namespace vexa
