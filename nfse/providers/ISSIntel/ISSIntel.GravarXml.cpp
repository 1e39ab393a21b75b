/*
 * Settles the fixed formats in Configuracao and the rate's occurrence in GerarXml, because the
 * latter depends on the invoice.
 */
#include "ISSIntel.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"

namespace vexa {

void TNFSeW_ISSIntel::Configuracao() {
  TNFSeW_ABRASFv1::Configuracao();
  const TVexaNFSeXConfigParams* params = FPAOwner() ? &FPAOwner()->GetConfigGeral().Params() : nullptr;
  // Without an owner there are no Params, and the rate is divided.
  DivAliq100 = params == nullptr || !params->TemParametro("NaoDividir100");
  FormatoItemListaServico = filsComFormatacaoSemZeroEsquerda;
}

bool TNFSeW_ISSIntel::GerarXml() {
  const bool sempre = NFSe != nullptr && (NFSe->OptanteSimplesNacional == snSim || NFSe->NaturezaOperacao == no4);
  // Set on every call, so one invoice's choice does not carry over to the next.
  NrOcorrAliquota = sempre ? 1 : 0;
  return TNFSeW_ABRASFv1::GerarXml();
}

}  // namespace vexa
