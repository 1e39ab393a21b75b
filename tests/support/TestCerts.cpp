#include "TestCerts.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>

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

// Puts a key for a new certificate at the path it is given; false when there is none to
// take and the caller makes a new one.
using KeyTaker = std::function<bool(const fs::path&)>;

std::string Sha256Hex(const std::string& data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(data.data(), data.size(), md, &n, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < n; ++i) {
    out += hex[md[i] >> 4];
    out += hex[md[i] & 15];
  }
  return out;
}

// The UTC date of t, "YYYY-MM-DD".
std::string UtcDay(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  return std::string(buf, std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm));
}

// What the numbered keys of the pool hold (a digest of them): stored certificates were
// made with them, so a pool made again makes them again.
std::string PoolPrint(const fs::path& pool) {
  static std::mutex mutex;
  static std::map<fs::path, std::string> prints;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = prints.find(pool);
  if (it != prints.end()) return it->second;
  std::string keys;
  for (int n = 0;; ++n) {
    const fs::path key = pool / (std::to_string(n) + ".pem");
    if (!fs::exists(key)) break;
    keys += ReadFile(key);
  }
  return prints[pool] = keys.empty() ? "sem-chaves" : Sha256Hex(keys).substr(0, 16);
}

// An exclusive lock on a file of the store, held for the life of the object (and given up
// by the system when its process ends, however it ends).
class FileLock {
public:
  explicit FileLock(const fs::path& file) : fd_(open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ < 0) throw std::runtime_error("cannot open " + file.string());
    while (flock(fd_, LOCK_EX) != 0)
      if (errno != EINTR) throw std::runtime_error("cannot lock " + file.string());
  }
  ~FileLock() { close(fd_); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  int fd() const { return fd_; }

private:
  int fd_;
};

// The store's folder of the day, "<UTC date>-<pool's print>", taken on the process's first
// use of the store and kept for the rest of it (the keys of a day's folder are handed out
// by that folder alone, so a process that went past midnight still gets keys apart from
// those of the certificates it has); empty when the build keeps no store. The first
// process of a day removes the folders of days before yesterday (a process started
// yesterday may still be reading yesterday's).
fs::path StoreDay() {
  const fs::path store = TestCertsDir();
  if (store.empty()) return {};
  static std::mutex mutex;
  static std::map<fs::path, fs::path> days;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = days.find(store);
  if (it != days.end()) return it->second;
  const fs::path pool = TestKeysDir();
  const std::time_t now = std::time(nullptr);
  const std::string today = UtcDay(now), yesterday = UtcDay(now - 24 * 60 * 60);
  const fs::path day = store / (today + "-" + (pool.empty() ? "sem-chaves" : PoolPrint(pool)));
  if (fs::create_directories(day)) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(store, ec)) {
      const std::string folder = e.path().filename().string();
      if (e.is_directory(ec) && folder.rfind(today, 0) != 0 && folder.rfind(yesterday, 0) != 0)
        fs::remove_all(e.path(), ec);
    }
  }
  return days[store] = day;
}

// The next key of the build's pool not yet handed out for the store's day: the store's
// certificates, made by any process, each get a key of their own.
bool KeyFromSharedPool(const fs::path& day, const fs::path& AKey) {
  const fs::path pool = TestKeysDir();
  if (pool.empty()) return false;
  FileLock lock(day / "chaves-dadas");
  char buf[32] = {};
  const ssize_t n = pread(lock.fd(), buf, sizeof buf - 1, 0);
  const int next = n > 0 ? std::atoi(buf) : 0;
  const std::string after = std::to_string(next + 1);
  if (pwrite(lock.fd(), after.data(), after.size(), 0) != static_cast<ssize_t>(after.size()) ||
      ftruncate(lock.fd(), static_cast<off_t>(after.size())) != 0)
    throw std::runtime_error("cannot write " + (day / "chaves-dadas").string());
  std::error_code ec;
  return fs::copy_file(pool / (std::to_string(next) + ".pem"), AKey, fs::copy_options::overwrite_existing, ec) && !ec;
}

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

// The store's folder for request (see SharedCertFolder); make fills a new one, taking its
// keys through the KeyTaker it is given. Made in a folder of its own and renamed into
// place with its mark, under the request's lock: a process that waits for the lock finds
// it made, and no process ever sees it half made.
fs::path SharedFolder(const std::string& request, const std::function<void(const fs::path&, const KeyTaker&)>& make) {
  const fs::path day = StoreDay();
  if (day.empty()) return {};
  const std::string id = Sha256Hex(request);
  const fs::path folder = day / id;
  if (fs::exists(folder / "pronto")) return folder;
  FileLock lock(day / (id + ".trava"));
  if (fs::exists(folder / "pronto")) return folder;
  fs::remove_all(folder);
  std::string tmpl = (day / (id + ".novo-XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed in " + day.string());
  const fs::path fresh = tmpl;
  try {
    make(fresh, [&day](const fs::path& AKey) { return KeyFromSharedPool(day, AKey); });
    WriteFile(fresh / "pedido", request);
    WriteFile(fresh / "pronto", "");
    fs::rename(fresh, folder);
  } catch (...) {
    std::error_code ec;
    fs::remove_all(fresh, ec);
    throw;
  }
  return folder;
}

// The files of the certificate <name> in folder.
TestCert FilesOf(const fs::path& folder, const std::string& name) {
  TestCert c;
  c.KeyFile = folder / (name + ".key");
  c.CertFile = folder / (name + ".crt");
  if (fs::exists(folder / (name + ".pfx"))) {
    c.PfxFile = folder / (name + ".pfx");
    c.PfxBytes = ReadFile(c.PfxFile);
  }
  return c;
}

// The certificates made so far in this process, by what they were made of: a second
// request for the same certificate (same name, options and issuing authority) gets copies
// of the first one's files instead of new keys, which is what makes test set-up costly
// (several openssl runs and a 2048-bit key each). The originals are in the build's store,
// shared by every test program (made there by the first that asks), or, when the build
// keeps none, in a folder of the process, removed when it ends.
class MadeCerts {
public:
  static MadeCerts& Get() {
    static MadeCerts made;
    return made;
  }

  // The certificate made under key, copied into dir as <name>.*; make creates it in the
  // folder it is given, with keys from the KeyTaker, when it was not made before.
  template <class Make>
  TestCert Obtain(const std::string& key, const fs::path& dir, const std::string& name, Make make) {
    TestCert original;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = made_.find(key);
      if (it == made_.end()) {
        const fs::path shared = SharedFolder(key, [&](const fs::path& f, const KeyTaker& take) { make(f, take); });
        if (!shared.empty()) {
          it = made_.emplace(key, FilesOf(shared, name)).first;
        } else {
          if (!folder_) folder_ = std::make_unique<TempDir>();
          const fs::path own = folder_->path() / std::to_string(made_.size());
          fs::create_directories(own);
          it = made_.emplace(key, make(own, KeyTaker(KeyFromPool))).first;
        }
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
  std::unique_ptr<TempDir> folder_;
  std::map<std::string, TestCert> made_;
};

TestCert NewTestCA(const fs::path& dir, const std::string& name, const std::string& subject, const KeyTaker& take);
TestCert NewTestCert(const fs::path& dir, const std::string& name, const TestCertOptions& o, const KeyTaker& take);

}  // namespace

fs::path SharedCertFolder(const std::string& request, const std::function<void(const fs::path&)>& make) {
  return SharedFolder(request, [&](const fs::path& folder, const KeyTaker&) { make(folder); });
}

TestCert MakeTestCA(const fs::path& dir, const std::string& name, const std::string& subject) {
  return MadeCerts::Get().Obtain("CA\n" + name + "\n" + subject, dir, name,
                                 [&](const fs::path& own, const KeyTaker& take) { return NewTestCA(own, name, subject, take); });
}

TestCert MakeTestCert(const fs::path& dir, const std::string& name, const TestCertOptions& o) {
  // The issuer counts by what its files hold: the same authority made again in another
  // folder issues the same certificate.
  const std::string issuer =
      o.CAKeyFile.empty() || o.CACertFile.empty() ? "" : ReadFile(o.CAKeyFile) + ReadFile(o.CACertFile);
  const std::string key = "CERT\n" + name + "\n" + o.Subject + "\n" + o.SubjectAltName + "\n" + o.Serial + "\n" +
                          o.Password + "\n" + std::to_string(o.Legacy) + std::to_string(o.ChainInPfx) + "\n" +
                          std::to_string(o.Days) + "\n" + std::to_string(o.Bits) + "\n" + issuer;
  return MadeCerts::Get().Obtain(key, dir, name, [&](const fs::path& own, const KeyTaker& take) { return NewTestCert(own, name, o, take); });
}

namespace {

TestCert NewTestCA(const fs::path& dir, const std::string& name, const std::string& subject, const KeyTaker& take) {
  TestCert c;
  c.KeyFile = dir / (name + ".key");
  c.CertFile = dir / (name + ".crt");
  const std::string key =
      take(c.KeyFile) ? " -key " + Q(c.KeyFile) : " -newkey rsa:2048 -nodes -keyout " + Q(c.KeyFile);
  Run("openssl req -x509" + key + " -out " + Q(c.CertFile) + " -days 365 -subj " + Q(subject) + " -addext basicConstraints=critical,CA:TRUE" +
      " -addext keyUsage=critical,keyCertSign,cRLSign");
  return c;
}

TestCert NewTestCert(const fs::path& dir, const std::string& name, const TestCertOptions& o, const KeyTaker& take) {
  TestCert c;
  c.KeyFile = dir / (name + ".key");
  c.CertFile = dir / (name + ".crt");
  c.PfxFile = dir / (name + ".pfx");
  const fs::path ext = dir / (name + ".ext");
  std::string extText = "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n";
  if (!o.SubjectAltName.empty()) extText += "subjectAltName=" + o.SubjectAltName + "\n";
  WriteFile(ext, extText);

  if (o.Bits != 2048 || !take(c.KeyFile))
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
