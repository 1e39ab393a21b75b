// The direct JSON path of the provider name "BAUHAUS": the program talks to that
// service itself instead of through the NFS-e component.
#include "VexaBase.hpp"
#include "uPrincipal.hpp"

namespace quorvane {

void TfrmPrincipal::pEnviaNotaBAUHAUS() {
  throw vexa::EVexaException("O envio direto ao serviço BAUHAUS ainda não está disponível nesta versão do emissor.");
}

std::string TfrmPrincipal::RespostaJsonBAUHAUS() const { return ""; }

}  // namespace quorvane
