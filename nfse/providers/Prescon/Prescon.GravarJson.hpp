// Invoice writer of the Prescon layout: the invoice as a JSON array holding one flat
// object, every member always written in the layout's order (empty texts and zeros
// included). The invoice must already carry its final NFS-e number ("NumeroNota"),
// which the service hands out beforehand through its next-number query.
//
// Derived members: "tipoDocTomador" ("E" foreign, else the kind the taker's document
// states: "F" for a CPF, "J" for a CNPJ, by its Tipo without either),
// "issRetido"/"devidoNoLocal" (retention, and whether the tax is due where the issuer
// is), "tipoEnquadramento" ("N" Simples Nacional, "E" MEI only, else empty), "tipoIss"
// ("M" fixed monthly, else "F") and "deducaoMaterial" (the first material deduction,
// when material deductions apply). The service-list code goes as digits without a
// leading zero ("01.07" is "107").
//
// The text is left as the only line of ConteudoTxt (so the RPS text is the JSON
// followed by CR LF) and the XML document stays empty. No alert is recorded.
#pragma once

#include <memory>

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

class TVexaJSONObject;

class TNFSeW_Prescon : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  // The base defaults with the service-list codes as digits without a leading zero.
  void Configuracao() override;
  // "[" + the object of GerarDadosNota + "]" in ConteudoTxt; true. EVexaNFSeException
  // without an invoice.
  bool GerarXml() override;

private:
  std::unique_ptr<TVexaJSONObject> GerarDadosNota();
};

}  // namespace vexa
