// Test certificates made with the openssl command-line tool (never real ones).
#pragma once

#include <filesystem>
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
// output) when a command fails. Within one process the same name with the same options
// and issuer gives the same certificate and key (made once, then copied); another name
// or other options give a new one.
TestCert MakeTestCert(const std::filesystem::path& dir, const std::string& name, const TestCertOptions& options = {});

// A self-signed CA (<dir>/<name>.key, .crt) for issuing server and client certificates;
// made once per process for the same name and subject, as above.
TestCert MakeTestCA(const std::filesystem::path& dir, const std::string& name,
                    const std::string& subject = "/CN=Quorvane Test CA");

}  // namespace testsupport
