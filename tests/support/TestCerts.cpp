#include "TestCerts.hpp"

#include <stdexcept>

#include "TestSupport.hpp"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }
std::string Q(const std::string& s) { return "'" + s + "'"; }

void Run(const std::string& cmd) {
  std::string out;
  if (RunCommand(cmd + " 2>&1", &out) != 0) throw std::runtime_error("command failed: " + cmd + "\n" + out);
}

}  // namespace

TestCert MakeTestCA(const fs::path& dir, const std::string& name, const std::string& subject) {
  TestCert c;
  c.KeyFile = dir / (name + ".key");
  c.CertFile = dir / (name + ".crt");
  Run("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + Q(c.KeyFile) + " -out " + Q(c.CertFile) +
      " -days 365 -subj " + Q(subject) + " -addext basicConstraints=critical,CA:TRUE" +
      " -addext keyUsage=critical,keyCertSign,cRLSign");
  return c;
}

TestCert MakeTestCert(const fs::path& dir, const std::string& name, const TestCertOptions& o) {
  TestCert c;
  c.KeyFile = dir / (name + ".key");
  c.CertFile = dir / (name + ".crt");
  c.PfxFile = dir / (name + ".pfx");
  const fs::path ext = dir / (name + ".ext");
  std::string extText = "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n";
  if (!o.SubjectAltName.empty()) extText += "subjectAltName=" + o.SubjectAltName + "\n";
  WriteFile(ext, extText);

  Run("openssl genrsa -out " + Q(c.KeyFile) + " " + std::to_string(o.Bits));
  const std::string serial = o.Serial.empty() ? "" : " -set_serial " + o.Serial;
  const fs::path csr = dir / (name + ".csr");
  Run("openssl req -new -key " + Q(c.KeyFile) + " -out " + Q(csr) + " -subj " + Q(o.Subject));
  if (!o.CAKeyFile.empty() && !o.CACertFile.empty()) {
    Run("openssl x509 -req -in " + Q(csr) + " -CA " + Q(o.CACertFile) + " -CAkey " + Q(o.CAKeyFile) +
        (serial.empty() ? " -CAcreateserial -CAserial " + Q(dir / (name + ".srl")) : serial) + " -days " +
        std::to_string(o.Days) + " -extfile " + Q(ext) + " -out " + Q(c.CertFile));
  } else {
    Run("openssl x509 -req -in " + Q(csr) + " -signkey " + Q(c.KeyFile) + serial + " -days " +
        std::to_string(o.Days) + " -extfile " + Q(ext) + " -out " + Q(c.CertFile));
  }
  std::string pfx = "openssl pkcs12 -export -inkey " + Q(c.KeyFile) + " -in " + Q(c.CertFile) + " -out " +
                    Q(c.PfxFile) + " -passout " + Q("pass:" + o.Password) + " -name " + Q(name);
  if (o.ChainInPfx && !o.CACertFile.empty()) pfx += " -certfile " + Q(o.CACertFile);
  if (o.Legacy) pfx += " -legacy";
  Run(pfx);
  c.PfxBytes = ReadFile(c.PfxFile);
  return c;
}

}  // namespace testsupport
