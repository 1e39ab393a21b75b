// The Agili family: a layout of its own (RPS and messages of "nfse_v_1.00.xsd", message
// version "1.00") posted as plain XML. Its coded fields travel as negative numbers
// ("-2" for an RPS, "-1" for an ISS that is due) and its yes/no fields as "1"/"0".
//
// The code tables below are the family's answers to the provider's code conversions;
// the RPS writer and the NFS-e reader reach them through the provider. Value to code
// gives "" for a value the table lacks; code to value compares letter case
// insensitively, lets the last matching row win and gives the table's first value (ok
// false) for any other text.
#pragma once

#include <string>
#include <string_view>

#include "VexaNFSeXConversao.hpp"

namespace vexa::agili {

// snSim "1", snNao "0"; any other text reads as snNao.
std::string SimNaoToStr(TnfseSimNao t);
TnfseSimNao StrToSimNao(bool& ok, std::string_view s);

// retEstimativa "-2", retCooperativa "-4", retMicroempresarioIndividual "-5",
// retMicroempresarioEmpresaPP "-6"; retNenhum (and any other regime) "". Reading also
// takes "-1" as retNenhum; any other text reads as retNenhum.
std::string RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t);
TnfseRegimeEspecialTributacao StrToRegimeEspecialTributacao(bool& ok, std::string_view s);
// "2 - Estimativa", "4 - Cooperativa", "5 - ...", "6 - ..."; "" for any other regime.
std::string RegimeEspecialTributacaoDescricao(TnfseRegimeEspecialTributacao t);

// rtTomador "-1", rtIntermediario "-2", rtPrestador "-3"; any other text reads as rtTomador.
std::string ResponsavelRetencaoToStr(TnfseResponsavelRetencao t);
TnfseResponsavelRetencao StrToResponsavelRetencao(bool& ok, std::string_view s);

// exiExigivel "-1" to exiISSFixo "-8" in the enumeration's order. Reading knows "-1" to
// "-7" only: "-8", like any other text, reads as exiExigivel.
std::string ExigibilidadeISSToStr(TnfseExigibilidadeISS t);
TnfseExigibilidadeISS StrToExigibilidadeISS(bool& ok, std::string_view s);

// trRPS "-2", trNFConjugada "-4", trCupom "-5"; any other text reads as trRPS.
std::string TipoRPSToStr(TTipoRPS t);
TTipoRPS StrToTipoRPS(bool& ok, std::string_view s);

}  // namespace vexa::agili
