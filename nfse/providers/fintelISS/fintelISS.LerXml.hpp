// NFS-e readers of the fintelISS family: the ABRASF version 2 reader, and for 2.02 the
// item values of the INI text.
#pragma once

#include "ABRASFv2.LerXml.hpp"

namespace vexa {

class TNFSeR_fintelISS200 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;
};

// Reads, for k = 1, 2, ..., the section "Itens" + k (three digits) into the k-th service
// item: Descricao, ValorTotal, ValorDeducoes, ValorISS, Aliquota and BaseCalculo
// (unreadable numbers 0); a missing Descricao, or one that is "FIM", ends the reading.
class TNFSeR_fintelISS202 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;

protected:
  void LerINISecaoItemValores(const TMemIniFile& AINIRec) override;
};

class TNFSeR_fintelISS204 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;
};

}  // namespace vexa
