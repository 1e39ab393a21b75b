// The header that every answer of the fiscal integrator carries:
//   <Integrador><Identificador><Valor>session</Valor></Identificador>
//   <IntegradorResposta><Codigo>..</Codigo><Valor>..</Valor></IntegradorResposta>...
// A Codigo of "EE" marks an error answer.
#pragma once

#include <cstdint>
#include <string>

#include "qvdLeitor.hpp"

namespace vexa {

class TIntegradorResposta {
public:
  int32_t Identificador = 0;  // session number of the command answered
  std::string Codigo;
  std::string Valor;

  // Fills the fields found in the answer; fields not found keep their values.
  void LerResposta(const std::string& XML);
  void Clear();

private:
  TLeitor FLeitor;
};

}  // namespace vexa
