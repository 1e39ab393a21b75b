// NFS-e reader of the iiBrasil family: the ABRASF version 2 reader, with the hotel
// rooms of the INI form (sections "Quartos001", ... up to the first without a room code
// or with "FIM").
#pragma once

#include "ABRASFv2.LerXml.hpp"

namespace vexa {

class TNFSeR_iiBrasil204 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;

protected:
  void LerINISecaoQuartos(const TMemIniFile& AINIRec) override { LerIniQuartos(AINIRec); }
};

}  // namespace vexa
