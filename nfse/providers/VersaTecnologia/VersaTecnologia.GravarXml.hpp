// RPS writers of the VersaTecnologia family. Every version: the rate as a fraction
// unless the municipality's Params hold "NaoDividir100", and the service values, the
// country code and the intermediary's name always written. 2.00 and 2.02 always write
// the withholding party; 2.01 writes it when filled, always writes the deductions, names
// the taker "TomadorServico" and, for an invoice whose ValorIss is zero while ISS is
// withheld, takes the withheld value as ValorIss (in the invoice itself, so that it
// matches the request sent).
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_VersaTecnologia200 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

class TNFSeW_VersaTecnologia201 : public TNFSeW_VersaTecnologia200 {
public:
  using TNFSeW_VersaTecnologia200::TNFSeW_VersaTecnologia200;
  void Configuracao() override;

protected:
  std::unique_ptr<TVexaXmlNode> GerarValores() override;
};

class TNFSeW_VersaTecnologia202 : public TNFSeW_VersaTecnologia200 {
public:
  using TNFSeW_VersaTecnologia200::TNFSeW_VersaTecnologia200;
};

}  // namespace vexa
