#include "TestCerts.hpp"

#include <atomic>
#include <map>
#include <mutex>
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

// The certificates made so far in this process, by what they were made of: a second
// request for the same certificate (same name, options and issuing authority) gets copies
// of the first one's files instead of new keys, which is what makes test set-up costly
// (several openssl runs and a 2048-bit key each). The originals stay in a folder of the
// process, removed when it ends.
class MadeCerts {
public:
  static MadeCerts& Get() {
    static MadeCerts made;
    return made;
  }

  // The certificate made under key, copied into dir as <name>.*; make creates it (in the
  // process's folder) when it was not made before.
  template <class Make>
  TestCert Obtain(const std::string& key, const fs::path& dir, const std::string& name, Make make) {
    TestCert original;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = made_.find(key);
      if (it == made_.end()) {
        const fs::path own = store_ / std::to_string(made_.size());
        fs::create_directories(own);
        it = made_.emplace(key, make(own)).first;
      }
      original = it->second;
    }
    TestCert c;
    auto copy = [&](const fs::path& from, fs::path& to, const char* extension) {
      if (from.empty()) return;
      to = dir / (name + extension);
      fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    };
    copy(original.KeyFile, c.KeyFile, ".key");
    copy(original.CertFile, c.CertFile, ".crt");
    copy(original.PfxFile, c.PfxFile, ".pfx");
    c.PfxBytes = original.PfxBytes;
    return c;
  }

private:
  std::mutex mutex_;
  TempDir folder_;
  fs::path store_ = folder_.path();
  std::map<std::string, TestCert> made_;
};

// Puts the next unused key of the build's pool (TestKeysDir) at AKey; false when there is
// no pool or it is used up, and the caller makes a new key. Within a process every key is
// handed out once, so two certificates made never share a key.
bool KeyFromPool(const fs::path& AKey) {
  static std::atomic<int> next{0};
  const fs::path pool = TestKeysDir();
  if (pool.empty()) return false;
  const fs::path key = pool / (std::to_string(next++) + ".pem");
  std::error_code ec;
  return fs::copy_file(key, AKey, fs::copy_options::overwrite_existing, ec) && !ec;
}

TestCert NewTestCA(const fs::path& dir, const std::string& name, const std::string& subject);
TestCert NewTestCert(const fs::path& dir, const std::string& name, const TestCertOptions& o);

}  // namespace

TestCert MakeTestCA(const fs::path& dir, const std::string& name, const std::string& subject) {
  return MadeCerts::Get().Obtain("CA\n" + name + "\n" + subject, dir, name,
                                 [&](const fs::path& own) { return NewTestCA(own, name, subject); });
}

TestCert MakeTestCert(const fs::path& dir, const std::string& name, const TestCertOptions& o) {
  // The issuer counts by what its files hold: the same authority made again in another
  // folder issues the same certificate.
  const std::string issuer =
      o.CAKeyFile.empty() || o.CACertFile.empty() ? "" : ReadFile(o.CAKeyFile) + ReadFile(o.CACertFile);
  const std::string key = "CERT\n" + name + "\n" + o.Subject + "\n" + o.SubjectAltName + "\n" + o.Serial + "\n" +
                          o.Password + "\n" + std::to_string(o.Legacy) + std::to_string(o.ChainInPfx) + "\n" +
                          std::to_string(o.Days) + "\n" + std::to_string(o.Bits) + "\n" + issuer;
  return MadeCerts::Get().Obtain(key, dir, name, [&](const fs::path& own) { return NewTestCert(own, name, o); });
}

namespace {

TestCert NewTestCA(const fs::path& dir, const std::string& name, const std::string& subject) {
  TestCert c;
  c.KeyFile = dir / (name + ".key");
  c.CertFile = dir / (name + ".crt");
  const std::string key =
      KeyFromPool(c.KeyFile) ? " -key " + Q(c.KeyFile) : " -newkey rsa:2048 -nodes -keyout " + Q(c.KeyFile);
  Run("openssl req -x509" + key + " -out " + Q(c.CertFile) + " -days 365 -subj " + Q(subject) + " -addext basicConstraints=critical,CA:TRUE" +
      " -addext keyUsage=critical,keyCertSign,cRLSign");
  return c;
}

TestCert NewTestCert(const fs::path& dir, const std::string& name, const TestCertOptions& o) {
  TestCert c;
  c.KeyFile = dir / (name + ".key");
  c.CertFile = dir / (name + ".crt");
  c.PfxFile = dir / (name + ".pfx");
  const fs::path ext = dir / (name + ".ext");
  std::string extText = "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n";
  if (!o.SubjectAltName.empty()) extText += "subjectAltName=" + o.SubjectAltName + "\n";
  WriteFile(ext, extText);

  if (o.Bits != 2048 || !KeyFromPool(c.KeyFile))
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

}  // namespace

}  // namespace testsupport
