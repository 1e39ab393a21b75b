/*
 * Tunes the ABRASF version 2 writer for the VersaTecnologia layouts. Each Configuracao runs its
 * parent's first, so 2.01 starts from all that 2.00 sets and then changes what differs.
 */
#include "VersaTecnologia.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"

namespace vexa {

void TNFSeW_VersaTecnologia200::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  const TVexaNFSeXConfigParams* params = FPAOwner() ? &FPAOwner()->GetConfigGeral().Params() : nullptr;
  // A writer without an owner has no Params to consult and keeps the division.
  DivAliq100 = params == nullptr || !params->TemParametro("NaoDividir100");
  for (int* n : {&NrOcorrValorPis, &NrOcorrValorCofins, &NrOcorrValorInss, &NrOcorrValorIr, &NrOcorrValorCsll,
                 &NrOcorrValorIss, &NrOcorrOutrasRet, &NrOcorrDescIncond, &NrOcorrDescCond,
                 &NrOcorrCodigoPaisServico, &NrOcorrRazaoSocialInterm, &NrOcorrRespRetencao})
    *n = 1;
}

void TNFSeW_VersaTecnologia201::Configuracao() {
  TNFSeW_VersaTecnologia200::Configuracao();
  NrOcorrRespRetencao = 0;
  NrOcorrValorDeducoes = 1;
  TagTomador = "TomadorServico";
}

std::unique_ptr<TVexaXmlNode> TNFSeW_VersaTecnologia201::GerarValores() {
  if (NFSe != nullptr) {
    auto& v = NFSe->Servico.Valores;
    // Must precede the inherited call, which builds the group: with ValorIss 0 and 25 withheld, 25
    // is written. A ValorIss other than zero is kept.
    if (v.ValorIss == 0 && v.ValorIssRetido > 0) v.ValorIss = v.ValorIssRetido;
  }
  return TNFSeW_VersaTecnologia200::GerarValores();
}

}  // namespace vexa
