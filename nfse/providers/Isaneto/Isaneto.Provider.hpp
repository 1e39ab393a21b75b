// The Isaneto family: ABRASF version 2.03 over SOAP 1.1, each operation the element
// "nfse:<Operation>Request" holding what the message's root holds (the lot request
// holds LoteRps directly), no header, an empty SOAP action. The lot request's element
// declares the ABRASF schema namespace as its default and "ns2" for XML signatures. The
// answer is read as the service sends it, its accented letters kept (UTF-8, or
// Windows-1252 when it is not UTF-8). Lot, cancellation, the substitution and its RPS are
// signed. Served for every layout version.
#pragma once

#include "Isaneto.GravarXml.hpp"
#include "Isaneto.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceIsaneto203 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;

  // The kit's body; the lot request's element carries the two declarations.
  std::string MontarCorpo(const TOperacaoFamilia& AOperacao, const std::string& ACabecalho,
                          const std::string& AMSG) override;
};

class TVexaNFSeProviderIsaneto203
    : public TVexaNFSeProviderFamilia<TNFSeW_Isaneto203, TNFSeR_Isaneto203, TVexaNFSeXWebserviceIsaneto203> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
