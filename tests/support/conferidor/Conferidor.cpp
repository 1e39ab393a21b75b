// The test build's stand-in for the xmlsec1 and xmllint programs, for the test municipality
// (a Python script): one process for the municipality's whole life, started by it when the
// environment names this program in QUORVANE_TEST_CONFERIDOR. It first writes the
// programs it stands in for ({"programas": [...]}), then reads one command line per line
// (a JSON array of strings, the program's name first) and answers each with one line
// ({"rc": exit code, "saida": messages}), carrying it out in this process with the
// library under the program (a command line of another form is run by the program).
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Programa.hpp"
#include "TestXmllint.hpp"
#include "Xmlsec1.hpp"

int main() {
  std::ios::sync_with_stdio(false);
  std::cout << nlohmann::json{{"programas", {"xmlsec1", "xmllint"}}}.dump() << std::endl;
  for (std::string linha; std::getline(std::cin, linha);) {
    nlohmann::json resposta;
    try {
      const auto args = nlohmann::json::parse(linha).get<std::vector<std::string>>();
      std::string saida;
      int rc = 127;
      if (!args.empty() && args[0] == "xmlsec1")
        rc = testsupport::ExecutarXmlsec1(std::vector<std::string>(args.begin() + 1, args.end()), &saida);
      // xmllint as the municipality runs it: a document against a schema.
      if (args.size() == 6 && args[0] == "xmllint" && args[1] == "--noout" && args[2] == "--nonet" &&
          args[3] == "--schema")
        rc = testsupport::ValidarComoXmllint(args[4], args[5], &saida);
      // What it does not do is done by the program itself.
      if (rc == 127) {
        saida.clear();
        if (!testsupport::RodarPrograma(args, rc, saida)) {
          rc = 127;
          saida = (args.empty() ? std::string() : args[0]) + ": not found\n";
        }
      }
      resposta = {{"rc", rc}, {"saida", saida}};
    } catch (const std::exception& e) {
      resposta = {{"rc", 2}, {"saida", std::string("unreadable command line: ") + e.what() + "\n"}};
    }
    std::cout << resposta.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
  }
  return 0;
}
