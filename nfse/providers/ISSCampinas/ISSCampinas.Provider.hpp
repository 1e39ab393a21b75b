// Providers of the ISSCampinas family.
//
// ABRASF 2.03 (TVexaNFSeProviderISSCampinas203), a family of the ABRASF version 2 kit:
// every operation sends its message unchanged (neither escaped nor in CDATA) inside
// "nfse:<operation>" ("nfse:RecepcionarLoteRps", ..., "nfse:ConsultarNfseFaixa"),
// the prefix bound to the ABRASF web-service namespace on the envelope; no header and
// an empty SOAP action. The messages carry no namespace declaration at all. Every
// RPS, the lot, every query, the cancellation and both parts of the substitution are
// signed. Free texts break lines with "\s\n". The answer is taken through the
// Windows-1252 code page, without its XML declaration and the usual prefixes, from
// the operation's ABRASF answer element.
#pragma once

#include "ISSCampinas.GravarXml.hpp"
#include "ISSCampinas.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceISSCampinas203 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderISSCampinas203
    : public TVexaNFSeProviderFamilia<TNFSeW_ISSCampinas203, TNFSeR_ISSCampinas203,
                                      TVexaNFSeXWebserviceISSCampinas203> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
