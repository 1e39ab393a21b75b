/*
 * Each print override hands its own name to one helper that throws before any argument is read, so
 * a null invoice gets the same error and the stream stays unwritten.
 */
#include "uDANFSe.hpp"

#include <string>

namespace quorvane {

const char* const kMsgImpressaoIndisponivel = "Impressão do DANFSe não disponível nesta versão do programa";

namespace {
[[noreturn]] void Indisponivel(const char* AOperacao) {
  throw vexa::EVexaNFSeException(std::string(kMsgImpressaoIndisponivel) + " (" + AOperacao + ")");
}
}  // namespace

void TDANFSeQuorvane::ImprimirDANFSe(vexa::TNFSe*) { Indisponivel("ImprimirDANFSe"); }
void TDANFSeQuorvane::ImprimirDANFSePDF(vexa::TNFSe*) { Indisponivel("ImprimirDANFSePDF"); }
// Gives the same name as the overload without a stream, so the message alone does not tell which
// was called.
void TDANFSeQuorvane::ImprimirDANFSePDF(vexa::TStream&, vexa::TNFSe*) { Indisponivel("ImprimirDANFSePDF"); }

}  // namespace quorvane
