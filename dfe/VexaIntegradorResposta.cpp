/*
 * Reads the header of an integrator answer into plain fields, narrowing to one group at a time
 * because both groups contain a Valor.
 */
#include "VexaIntegradorResposta.hpp"

namespace vexa {

void TIntegradorResposta::LerResposta(const std::string& XML) {
  FLeitor.Arquivo = XML;
  FLeitor.Grupo = XML;
  // Text without an Integrador group changes nothing.
  if (FLeitor.rExtrai(1, "Integrador").empty()) return;
  if (!FLeitor.rExtrai(2, "Identificador").empty()) Identificador = FLeitor.rCampo(tcInt, "Valor").AsInteger();
  if (!FLeitor.rExtrai(2, "IntegradorResposta").empty()) {
    Codigo = FLeitor.rCampo(tcStr, "Codigo").AsString();
    Valor = FLeitor.rCampo(tcStr, "Valor").AsString();
  }
}

void TIntegradorResposta::Clear() {
  Identificador = 0;
  Codigo.clear();
  Valor.clear();
}

}  // namespace vexa
