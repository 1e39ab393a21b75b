/*
 * Configures the Actcon writers in layers, each layout running its base's settings before
 * overriding them.
 */
#include "Actcon.GravarXml.hpp"

#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXParametros.hpp"

namespace vexa {

void TNFSeW_Actcon200::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoEmissao = tcDat;
  FormatoCompetencia = tcDat;
  TagTomador = "TomadorServico";
}

void TNFSeW_Actcon202::Configuracao() {
  // FormatoCompetencia keeps the tcDat set here; the other two settings are replaced below.
  TNFSeW_Actcon200::Configuracao();
  const TVexaNFSeXConfigParams& params = FPAOwner()->GetConfigGeral().Params();
  FormatoEmissao = params.ParamTemValor("DataEmissao", "Date") ? tcDat : tcDatHor;
  DivAliq100 = !params.TemParametro("NaoDividir100");
  TagTomador = "Tomador";
}

}  // namespace vexa
