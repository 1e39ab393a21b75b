/*
 * Changes the ABRASF version 2 writer only in its occurrence settings and in the Id of the
 * declaration; the elements themselves still come from the base class.
 */
#include "Virtual.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"

namespace vexa {

namespace {

// The Id the service expects on every declaration; the writer escapes it as any
// attribute value ("&quot;&quot;").
constexpr const char* IdVirtual = "\"\"";

}  // namespace

void TNFSeW_Virtual202::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  // Runs after the base configuration, so the 1 replaces what the base set for each listed field;
  // a further field is forced by adding its member pointer here.
  for (int TNFSeW_ABRASFv2::*n :
       {&TNFSeW_ABRASFv2::NrOcorrValorPis, &TNFSeW_ABRASFv2::NrOcorrValorCofins, &TNFSeW_ABRASFv2::NrOcorrValorInss,
        &TNFSeW_ABRASFv2::NrOcorrValorIr, &TNFSeW_ABRASFv2::NrOcorrValorCsll, &TNFSeW_ABRASFv2::NrOcorrValorIss,
        &TNFSeW_ABRASFv2::NrOcorrOutrasRet, &TNFSeW_ABRASFv2::NrOcorrAliquota, &TNFSeW_ABRASFv2::NrOcorrDescIncond,
        &TNFSeW_ABRASFv2::NrOcorrDescCond, &TNFSeW_ABRASFv2::NrOcorrInscEstInter,
        &TNFSeW_ABRASFv2::NrOcorrRespRetencao, &TNFSeW_ABRASFv2::NrOcorrCodigoPaisServico,
        &TNFSeW_ABRASFv2::NrOcorrMunIncid, &TNFSeW_ABRASFv2::NrOcorrRazaoSocialInterm})
    this->*n = 1;
}

void TNFSeW_Virtual202::DefinirIDRps() {
  if (NFSe) NFSe->InfID.ID = IdVirtual;
}

void TNFSeW_Virtual202::DefinirIDDeclaracao() {
  if (NFSe) NFSe->InfID.ID = IdVirtual;
}

}  // namespace vexa
