// XML signatures in the tests, made and checked by xmlsec1's command lines, carried out
// in the process by its library (ExecutarXmlsec1, Debian's libxmlsec1): what a
// municipality signs in its answers, and the check that a saved document verifies.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "TestCerts.hpp"

namespace testsupport {

// Whether the xmlsec1 command is there.
bool Xmlsec1Disponivel();

// The template of an enveloped signature (C14N 1.0, RSA-SHA256) over the element whose
// Id attribute is AId, with room for the signer's certificate; placed by the caller
// where the layout wants it (in ABRASF, after the signed element).
std::string ModeloAssinatura(const std::string& AId);

// Signs, one after the other, every signature template of AXml that has no value yet,
// with the key and certificate of ACert. Throws std::runtime_error with xmlsec1's
// output when a signing fails.
std::string AssinarComXmlsec1(const std::string& AXml, const TestCert& ACert);

// Checks every signature of the file with xmlsec1 --verify: every element's "Id"
// attribute is an identifier; the certificate in the signature must be issued by ACA
// (PEM) when given, else it is not checked. Returns one line per signature that does
// not verify (empty when all do, and when there is none).
std::vector<std::string> FalhasDeAssinatura(const std::filesystem::path& AArquivo,
                                            const std::filesystem::path& ACA = {});
// The number of signature elements in the file.
int ContarAssinaturas(const std::filesystem::path& AArquivo);

}  // namespace testsupport
