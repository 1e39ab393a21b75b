// Schema validation in the tests without starting a program: what `xmllint --noout
// --nonet --schema <xsd> <file>` says, done in the process on libxml2 (the library
// xmllint itself runs), each schema parsed once per test program.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// xmllint's verdict: Valido as its exit status 0, Saida what it prints (the messages in
// its words, "<file>:<line>: element X: Schemas validity error : ...", then "<file>
// validates" or "<file> fails to validate"; a schema that does not compile ends with "WXS
// schema <xsd> failed to compile").
struct VeredictoSchema {
  bool Valido = false;
  std::string Saida;
  // xmllint's exit status: 0 valid, 1 document unreadable, 3 invalid, 5 schema does not
  // compile.
  int Status = 0;
};

// Validates the file AXml against the schema file AXsd, without network access (an
// include or import over http/ftp is refused, as with --nonet). The parsed schema is kept
// per process by its real path, time and size; safe from several threads.
VeredictoSchema XmllintSchema(const std::filesystem::path& AXsd, const std::filesystem::path& AXml);
// The same for the document text AXml, named ANome in the messages.
VeredictoSchema XmllintSchemaTexto(const std::filesystem::path& AXsd, const std::string& AXml,
                                   const std::string& ANome);

// In place of RunCommand("xmllint --noout --nonet --schema <AXsd> <AXml>", ASaida):
// xmllint's exit status, its output into ASaida.
int ValidarComoXmllint(const std::filesystem::path& AXsd, const std::filesystem::path& AXml,
                       std::string* ASaida = nullptr);

// "" when the file AXml validates against AXsd, else xmllint's messages.
std::string ValidarContraSchema(const std::filesystem::path& AXsd, const std::filesystem::path& AXml);
// "" when the text AXml validates against AXsd, else xmllint's messages (naming ANome).
std::string ValidarTextoContraSchema(const std::filesystem::path& AXsd, const std::string& AXml,
                                     const std::string& ANome = "mensagem.xml");

}  // namespace testsupport
