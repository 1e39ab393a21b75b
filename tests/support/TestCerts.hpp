// Test certificates made with the openssl command-line tool (never real ones).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace testsupport {

struct TestCertOptions {
  // Subject in openssl's "/A=b/C=d" form.
  std::string Subject = "/CN=EMPRESA TESTE:11222333000181";
  // Extra subjectAltName entries, e.g. "otherName:2.16.76.1.3.3;OCTETSTRING:11222333000181";
  // empty for none.
  std::string SubjectAltName;
  // Serial number for -set_serial (e.g. "0x8A0102"); empty: random.
  std::string Serial;
  std::string Password = "1234";
  // Export the PFX with the old RC2/3DES algorithms (needs OpenSSL's legacy provider).
  bool Legacy = false;
  int Days = 365;
  // When both are given the certificate is issued by this CA (PEM files); else self-signed.
  std::string CAKeyFile;
  std::string CACertFile;
  // Put the CA certificate into the PFX as chain.
  bool ChainInPfx = false;
  int Bits = 2048;
};

struct TestCert {
  std::filesystem::path KeyFile;   // PEM private key, unencrypted
  std::filesystem::path CertFile;  // PEM certificate
  std::filesystem::path PfxFile;   // PKCS #12 with key and certificate
  std::string PfxBytes;
};

// Creates <dir>/<name>.key, .crt and .pfx. Throws std::runtime_error (with openssl's
// output) when a command fails. The same name with the same options and issuer gives the
// same certificate and key (made once, then copied): within one process, and across the
// test programs of a build tree on the same (UTC) day when the build keeps a store of
// them (TestCertsDir); another name or other options give a new one, and two different
// certificates never share a key.
TestCert MakeTestCert(const std::filesystem::path& dir, const std::string& name, const TestCertOptions& options = {});

// A self-signed CA (<dir>/<name>.key, .crt) for issuing server and client certificates;
// made once for the same name and subject, as above.
TestCert MakeTestCA(const std::filesystem::path& dir, const std::string& name,
                    const std::string& subject = "/CN=Quorvane Test CA");

// The folder of the build's certificate store (TestCertsDir) kept under `request` for
// today (UTC) and the build's key pool: made once, by the first process that asks, with
// `make` filling an empty folder, then shared as it is by every process that asks the
// same (never changed after). A folder is complete once it holds the mark "pronto"; one
// without it (its maker was killed) is made again. Empty when the build keeps no store.
// Throws what make throws.
std::filesystem::path SharedCertFolder(const std::string& request,
                                       const std::function<void(const std::filesystem::path&)>& make);

}  // namespace testsupport
