// RPS writers of the Actcon family. Both layouts write the dates of issue and
// competence as dates; 2.01 names the taker group "TomadorServico" and divides the rate
// by 100 only when the Params say "Dividir100"; 2.02 names it "Tomador", writes the issue
// date with its time unless the Params say "DataEmissao:Date", and divides the rate by
// 100 unless they say "NaoDividir100".
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_Actcon200 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

class TNFSeW_Actcon201 : public TNFSeW_Actcon200 {
public:
  using TNFSeW_Actcon200::TNFSeW_Actcon200;
};

class TNFSeW_Actcon202 : public TNFSeW_Actcon200 {
public:
  using TNFSeW_Actcon200::TNFSeW_Actcon200;
  void Configuracao() override;
};

}  // namespace vexa
