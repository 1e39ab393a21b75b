/*
 * Reads the arguments in two passes, so that a version or help option wins even when it follows a
 * faulty argument. The second pass takes the switch and the codes from left to right and stops at
 * the first fault, with the position of a code deciding which name its refusal quotes.
 */
#include "QuorvaneArgumentos.hpp"

#include <climits>
#include <cstdlib>

namespace quorvane {

namespace {

constexpr const char* kNomesCodigos[] = {"<filial>", "<nota>", "<profissional>"};

bool SoDigitos(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A whole number of 0 or more that an int holds.
bool CodigoValido(const std::string& s) {
  if (!SoDigitos(s)) return false;
  const size_t inicio = s.find_first_not_of('0');
  if (inicio == std::string::npos) return true;
  // Leading zeros do not count: "0002147483647" has ten digits left and passes, "2147483648" fails
  // the comparison below. Stopping at ten digits keeps strtoll within its range.
  if (s.size() - inicio > 10) return false;
  return std::strtoll(s.c_str(), nullptr, 10) <= INT_MAX;
}

}  // namespace

TLinhaDeComando LerLinhaDeComando(const std::vector<std::string>& AArgs) {
  TLinhaDeComando l;
  for (const std::string& a : AArgs) {
    if (a == "--version" || a == "-V") {
      l.Acao = TLinhaDeComando::TAcao::Versao;
      return l;
    }
    if (a == "--help" || a == "-h") {
      l.Acao = TLinhaDeComando::TAcao::Ajuda;
      return l;
    }
  }
  // Codes already taken are dropped, so a refused line carries only its reason.
  auto recusar = [&l](std::string AErro) {
    l.Acao = TLinhaDeComando::TAcao::Invalida;
    l.Erro = std::move(AErro);
    l.Codigos.clear();
    return l;
  };
  for (const std::string& a : AArgs) {
    if (a == "--console") {
      l.Console = true;
      continue;
    }
    // "-5" is a code that is not 0 or more, not an option.
    const bool negativo = a.size() > 1 && a[0] == '-' && SoDigitos(a.substr(1));
    if (a.size() > 1 && a[0] == '-' && !negativo) return recusar("opção desconhecida: " + a);
    if (l.Codigos.size() == 3) return recusar("argumento a mais: " + a + " (são no máximo três códigos)");
    if (!CodigoValido(a))
      return recusar(std::string(kNomesCodigos[l.Codigos.size()]) + " deve ser um número inteiro de 0 em diante: \"" +
                     a + "\"");
    l.Codigos.push_back(a);
  }
  return l;
}

}  // namespace quorvane
