// The management system's database for the emitter's tests: an SQLite file made from
// tests/municipio/base_gestao.sql, with helpers to add the rows a run needs.
#pragma once

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "VexaDatabase.hpp"

namespace testsupport {

using TCamposNota = std::map<std::string, vexa::platform::TVexaDbValue>;

class TBaseGestao {
public:
  // Creates AArquivo (must not exist) with every table of the schema.
  explicit TBaseGestao(const std::filesystem::path& AArquivo);

  vexa::platform::TVexaDbConnection& Db() { return *FDb; }
  const std::filesystem::path& Arquivo() const { return FArquivo; }

  void Parametro(const std::string& AChave, const std::string& AValor);
  // Branch 1 of the municipality AIbge (state MT), with the given certificate data.
  void Filial(int ACodFilial, int AIbge, int AAmbiente, const std::string& ACertificadoPfx,
              const std::string& ASenha, const std::string& ASerie, const std::string& AUsuario = "",
              const std::string& ASenhaPortal = "");
  // A note of the branch with complete service and taker data; ACampos override the
  // defaults. ATabela: "NOTA_SERVICO" or "NOTA_SERVICO_PROFISSIONAL".
  void Nota(int ACodFilial, int ACodNota, const TCamposNota& ACampos = {},
            const std::string& ATabela = "NOTA_SERVICO");

  // The first row of a query, as texts by column name (empty map without a row).
  std::map<std::string, std::string> Linha(const std::string& ASql, const vexa::platform::TVexaDbParams& AParams = {});
  int64_t Contar(const std::string& ASql, const vexa::platform::TVexaDbParams& AParams = {});
  // A text digest of the note and COMANDA_RPS tables (to show nothing changed).
  std::string Estado();

private:
  std::filesystem::path FArquivo;
  std::unique_ptr<vexa::platform::TVexaDbConnection> FDb;
};

// The machine's zone (TZ) for as long as it lives.
class TFusoDaMaquina {
public:
  explicit TFusoDaMaquina(const char* ATz) {
    if (const char* tz = std::getenv("TZ")) FAnterior = tz;
    FTinha = std::getenv("TZ") != nullptr;
    setenv("TZ", ATz, 1);
    tzset();
  }
  ~TFusoDaMaquina() {
    if (FTinha)
      setenv("TZ", FAnterior.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  TFusoDaMaquina(const TFusoDaMaquina&) = delete;
  TFusoDaMaquina& operator=(const TFusoDaMaquina&) = delete;

private:
  std::string FAnterior;
  bool FTinha = false;
};

}  // namespace testsupport
