// The xmlsec1 command lines the tests and the test municipality run, carried out in this
// process by the library under the xmlsec1 program (Debian's libxmlsec1, its OpenSSL
// engine): the same signing and the same checks, without starting a program each time,
// which is what a test run on this kind of machine paid most for.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Runs the xmlsec1 command line AArgs (without the program's name) as xmlsec1 would, for
// the options the tests use:
//   --sign | --verify                        the command (first)
//   --privkey-pem <key>[,<cert>...]          the signing key (PEM) and its certificates
//   --trusted-pem <file>                     an authority the signer's certificate must
//                                            chain to (repeatable)
//   --insecure                               the signer's certificate is not checked
//   --id-attr[:<attribute>] [<ns>:]<element> the attribute (default "id") of those elements
//                                            is an identifier that references name
//   --node-xpath <expression>                the signature to sign or verify (the one node
//                                            it finds; default: the document's first)
//   --output <file>                          where --sign writes the signed document
//   <file>...                                the documents (each one, in order)
//   --version
// Returns xmlsec1's exit code (0: every document signed, or every signature verified; 1
// otherwise) and appends its messages to *ASaida; 127 for a command line that asks for
// anything else, which the caller leaves to the program itself.
// Safe to call from several threads (one call at a time).
int ExecutarXmlsec1(const std::vector<std::string>& AArgs, std::string* ASaida = nullptr);

// Whether the library started (its version matches the one built against, its engine loads).
bool Xmlsec1Iniciado();

}  // namespace testsupport
