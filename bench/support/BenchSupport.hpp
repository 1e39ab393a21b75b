// Helpers shared by the benchmark programs: shell commands, the RSA-2048 reference of
// `openssl speed` and a throw-away PFX made with the openssl command-line tool.
#pragma once

#include <filesystem>
#include <string>

namespace benchsupport {

// Runs a shell command and returns its standard output.
std::string Run(const std::string& cmd);

// Seconds per RSA-2048 signature as `openssl speed rsa2048` reports it; 0 when it cannot
// be read.
double ReferenciaOpenSSLRsa2048();

// A self-signed RSA-2048 certificate for "EMPRESA TESTE:11222333000181" as PFX bytes
// (password "1234"), made in a temporary folder that is removed again; empty on failure.
std::string FazerPfxTeste();

}  // namespace benchsupport
