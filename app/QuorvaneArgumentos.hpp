// The command line of the emitter: quorvane [--console] <filial> <nota> <profissional>.
//
// The management system calls the program with up to three codes; a code that is
// absent counts as 0. Anything else is refused before the run starts (nothing is
// opened or written): an option the program does not know, a code that is not a whole
// number of 0 or more, or a fourth code.
#pragma once

#include <string>
#include <vector>

namespace quorvane {

struct TLinhaDeComando {
  enum class TAcao { Executar, Versao, Ajuda, Invalida };
  TAcao Acao = TAcao::Executar;
  bool Console = false;
  // The codes as given (each all digits and within an int), at most three.
  std::vector<std::string> Codigos;
  // Why the line was refused (TAcao::Invalida), one line.
  std::string Erro;
};

// "--version"/"-V" or "--help"/"-h" anywhere win over everything else; then the first
// fault found refuses the line.
TLinhaDeComando LerLinhaDeComando(const std::vector<std::string>& AArgs);

// The first line of the help text.
inline constexpr const char* kLinhaDeUso = "Uso: quorvane [--console] <filial> <nota> <profissional>";

// Exit code of a command line the program refuses.
inline constexpr int kSaidaLinhaDeComandoInvalida = 2;

}  // namespace quorvane
