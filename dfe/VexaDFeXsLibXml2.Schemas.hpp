// The schemas the libxml2 worker validates with: a schema set read once (the schema file
// and the files it includes, each parsed once and handed to libxml2 as one document, with
// the published patterns libxml2 cannot take as written mended in memory), compiled, and
// kept compiled in the process while the files it was made of stay as they were.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

struct _xmlSchema;

namespace vexa {

// A compiled schema; validation contexts only read it, so one serves every validation.
struct TSchemaCompilado {
  explicit TSchemaCompilado(_xmlSchema* S) : Schema(S) {}
  ~TSchemaCompilado();
  TSchemaCompilado(const TSchemaCompilado&) = delete;
  TSchemaCompilado& operator=(const TSchemaCompilado&) = delete;
  _xmlSchema* Schema;
};

// The schema ArqSchema compiled: the one compiled before in this process unless a file
// it was made of (the schema, what it includes, imports or redefines, at any depth)
// changed, appeared or went since, else compiled now (and kept when the schema file can
// be seen). nullptr with MsgErro ("Erro: Schema inválido --> code - ...") when it cannot
// be read or compiled: the message says in Portuguese which file, what is wrong with it
// and what to do: where a copy of it comes from is AOrigem, as the message says it ("do
// conjunto ..."), for a set the program does not ship; empty, the program's schema folder.
std::shared_ptr<const TSchemaCompilado> SchemaCompilado(const std::string& ArqSchema, std::string& MsgErro,
                                                        const std::string& AOrigem = "");

// How many schema sets this process has compiled so far (each compile SchemaCompilado ran).
std::size_t CompilacoesDeSchema();

}  // namespace vexa
