// The IPM family: a layout of its own (versions 1.00 and 1.01), one "nfse" document per
// invoice, with lower-case elements, amounts with a decimal comma and dates as
// dd/mm/yyyy (IPM.GravarXml, IPM.LerXml).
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

namespace vexa::ipm {

// snSim "1", snNao "0". Reading also takes "S" and "N"; any other text reads as snNao.
std::string SimNaoToStr(TnfseSimNao t);
TnfseSimNao StrToSimNao(bool& ok, std::string_view s);

// snoSim "1", snoNao "0", snoNenhum "". Reading also takes "S" and "N"; any other text
// reads as snoNao.
std::string SimNaoOpcToStr(TnfseSimNaoOpc t);
TnfseSimNaoOpc StrToSimNaoOpc(bool& ok, std::string_view s);

// cpAVista "1", cpAPrazo "2", cpDeposito "3", cpNaApresentacao "4", cpCartaoDebito "5",
// cpCartaoCredito "6", cpCheque "7", cpPIX "8", both ways; any other text reads as
// cpAVista.
std::string CondicaoPagToStr(TnfseCondicaoPagamento t);
TnfseCondicaoPagamento StrToCondicaoPag(bool& ok, std::string_view s);

}  // namespace vexa::ipm
