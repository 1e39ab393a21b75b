// The Sistemas4R family: ABRASF version 2.00 over SOAP 1.1 with four operations:
// the synchronous lot, the lot query, the query by RPS and the cancellation. Each body
// is the operation's procedure element ("CancelarNfse.Execute" in production,
// "hCancelarNfse.Execute" in homologation) declaring its namespace as the default one
// and holding "Entrada" with the message escaped; no header. The answer is in
// "Resposta". RPS (signature on "Rps"), lot and cancellation are signed. Served for
// layout 2.00.
#pragma once

#include <string>

#include "Sistemas4R.GravarXml.hpp"
#include "Sistemas4R.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebservice4R200 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;

  // The row's action in production, its homologation action otherwise.
  std::string GetSoapAction(const TOperacaoFamilia& AOperacao) override;
  // The procedure of the environment with the row's default namespace, holding
  // "Entrada" with the message escaped.
  std::string MontarCorpo(const TOperacaoFamilia& AOperacao, const std::string& ACabecalho,
                          const std::string& AMSG) override;
};

class TVexaNFSeProvider4R200
    : public TVexaNFSeProviderFamilia<TNFSeW_Sistemas4R200, TNFSeR_Sistemas4R200, TVexaNFSeXWebservice4R200> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration; the RPS signature refers to "Rps".
  void Configuracao() override;
};

}  // namespace vexa
