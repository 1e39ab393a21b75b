/*
 * Makes test certificates with openssl, starts a Python server program that uses them, and parses
 * the text of echo answers. TestServers::Get first obtains the certificates from TestPki::Get,
 * passes their folder to the program and reads name=port pairs from the first output it prints;
 * Port and Url then look names up in that table. Both Get methods fill their static result in the
 * last step, so after a failed attempt the next call starts over. EchoedRequest works on text
 * alone and needs no running server.
 */
#include "TestHttpsServer.hpp"

#include "TestCerts.hpp"
#include "TestProcesso.hpp"
#include "TestSupport.hpp"

#include <cctype>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

void Run(const std::string& cmd) {
  std::string out;
  if (RunCommand(cmd, &out) != 0) throw std::runtime_error("command failed: " + cmd + "\n" + out);
}

// Single quotes keep a path with spaces as one word of the command line; the path itself must hold
// no single quote.
std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

// Key and certificate signing request, then a certificate issued by the CA with the
// given subject alternative names and usage.
void Issue(const fs::path& dir, const std::string& name, const std::string& subject, const std::string& ext,
           const fs::path& caCert, const fs::path& caKey) {
  fs::path key = dir / (name + ".key"), csr = dir / (name + ".csr"), crt = dir / (name + ".crt"),
           extFile = dir / (name + ".ext");
  WriteFile(extFile, ext);
  Run("openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + Q(key) + " -out " +
      Q(csr) + " -subj '" + subject + "'");
  Run("openssl x509 -req -in " + Q(csr) + " -CA " + Q(caCert) + " -CAkey " + Q(caKey) +
      " -CAcreateserial -days 2 -out " + Q(crt) + " -extfile " + Q(extFile));
}

// CA:TRUE and keyCertSign are what let a verifier accept this certificate as the issuer of others.
void MakeCa(const fs::path& dir, const std::string& name, const std::string& subject) {
  Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -keyout " +
      Q(dir / (name + ".key")) + " -out " + Q(dir / (name + ".crt")) + " -subj '" + subject +
      "' -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
}

// The CAs and the certificates they issue, made in d.
void MakePki(const fs::path& d) {
  // Both CAs come first, since the Issue calls below sign with their keys.
  MakeCa(d, "ca", "/CN=Quorvane Test CA");
  MakeCa(d, "otherca", "/CN=Other Test CA");
  const std::string serverExt =
      "subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n";
  Issue(d, "server", "/CN=127.0.0.1", serverExt, d / "ca.crt", d / "ca.key");
  Issue(d, "client", "/CN=Cliente Teste", "extendedKeyUsage=clientAuth\nbasicConstraints=CA:FALSE\n", d / "ca.crt",
        d / "ca.key");
  Issue(d, "wrongname", "/CN=wrong.example",
        "subjectAltName=DNS:wrong.example\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n", d / "ca.crt",
        d / "ca.key");
  // Has the names of the server certificate but is signed by the other CA, so the name matches and
  // the chain fails for a client that trusts ca.crt alone.
  Issue(d, "selfsigned", "/CN=127.0.0.1", serverExt, d / "otherca.crt", d / "otherca.key");
  Run("openssl pkcs12 -export -in " + Q(d / "client.crt") + " -inkey " + Q(d / "client.key") + " -out " +
      Q(d / "client.pfx") + " -passout pass:1234");
}

}  // namespace

const TestPki& TestPki::Get() {
  static std::unique_ptr<TempDir> dir;
  static std::unique_ptr<TestPki> pki;
  if (pki) return *pki;
  // Made once per build tree and day in the build's certificate store and copied into a
  // folder of the process (tests put files of their own beside them); made there without
  // a store.
  dir = std::make_unique<TempDir>();
  const fs::path d = dir->path();
  const fs::path shared = SharedCertFolder("TestPki\n", MakePki);
  if (shared.empty())
    MakePki(d);
  else
    fs::copy(shared, d, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  auto p = std::make_unique<TestPki>();
  p->Dir = d;
  p->CaCert = d / "ca.crt";
  p->OtherCaCert = d / "otherca.crt";
  p->ServerCert = d / "server.crt";
  p->ServerKey = d / "server.key";
  p->ClientCert = d / "client.crt";
  p->ClientKey = d / "client.key";
  p->ClientPfx = d / "client.pfx";
  p->WrongNameCert = d / "wrongname.crt";
  p->WrongNameKey = d / "wrongname.key";
  p->SelfSignedCert = d / "selfsigned.crt";
  p->SelfSignedKey = d / "selfsigned.key";
  pki = std::move(p);
  return *pki;
}

const TestServers& TestServers::Get() {
  static std::unique_ptr<TestServers> servers;
  if (servers) return *servers;
  const TestPki& pki = TestPki::Get();
  std::vector<std::string> args = PythonDosScripts({(SourceDir() / "tests/support/https_test_server.py").string(),
                                                    "--pki", pki.Dir.string(), "--proxy-auth",
                                                    std::string(ProxyUser) + ":" + ProxyPassword});
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::unique_ptr<TestServers> s(new TestServers());
  s->pid_ = fork();
  if (s->pid_ < 0) throw std::runtime_error("fork failed");
  if (s->pid_ == 0) {
    // The copies made by dup2 do not inherit close-on-exec: the program keeps descriptors 0 and 1,
    // while the original pipe ends close at execvp.
    dup2(in[0], 0);
    dup2(out[1], 1);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails; _exit skips the exit handlers and static destructors copied
    // from the test program.
    _exit(127);
  }
  close(in[0]);
  // With the parent's write end closed, read reports the end of output once the program exits,
  // instead of poll waiting out its time.
  close(out[1]);
  s->stdinFd_ = in[1];
  std::string line;
  pollfd pfd{out[0], POLLIN, 0};
  while (line.find('\n') == std::string::npos) {
    // The 20 seconds apply to each wait, not to the whole line; a timeout or error leaves the loop
    // with the text read so far.
    if (poll(&pfd, 1, 20000) <= 0) break;
    char buf[256];
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  size_t pos = 0;
  // Splits at spaces and line ends: "main=4001 plain=4002\n" gives {main, 4001} and {plain, 4002}.
  // Items without '=' are passed over.
  while (pos < line.size()) {
    size_t end = line.find_first_of(" \n", pos);
    if (end == std::string::npos) end = line.size();
    std::string item = line.substr(pos, end - pos);
    size_t eq = item.find('=');
    if (eq != std::string::npos) s->ports_.emplace_back(item.substr(0, eq), std::atoi(item.c_str() + eq + 1));
    pos = end + 1;
  }
  // This throw destroys s, whose destructor stops the program and waits for it.
  if (s->ports_.empty()) throw std::runtime_error("test servers did not start: " + line);
  servers = std::move(s);
  return *servers;
}

TestServers::~TestServers() {
  if (stdinFd_ >= 0) close(stdinFd_);
  // The check matters: kill with -1, the value held before a fork, would signal every process the
  // user may signal.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

int TestServers::Port(const std::string& name) const {
  for (const auto& [n, p] : ports_)
    if (n == name) return p;
  throw std::runtime_error("no test server named " + name);
}

std::string TestServers::Url(const std::string& name, const std::string& path) const {
  return std::string(name == "plain" ? "http" : "https") + "://127.0.0.1:" + std::to_string(Port(name)) + path;
}

EchoedRequest EchoedRequest::Parse(const std::string& echo) {
  EchoedRequest r;
  size_t end = echo.find("\r\n\r\n");
  if (end == std::string::npos) return r;
  // Keeps the last header's line end, so the search for "\r\n" below finds one for each line. With
  // "A: 1\r\n\r\nxy", end is 4, head is "A: 1\r\n" and Body is "xy".
  std::string head = echo.substr(0, end + 2);
  r.Body = echo.substr(end + 4);
  size_t pos = 0;
  int index = 0;
  while (pos < head.size()) {
    size_t eol = head.find("\r\n", pos);
    std::string line = head.substr(pos, eol - pos);
    pos = eol + 2;
    // The three prefixes count only at their own positions, so a client header that happens to be
    // named REQUEST further down still lands in Headers.
    if (index == 0 && line.rfind("CLIENT-CERT: ", 0) == 0)
      r.ClientCert = line.substr(13);
    else if (index == 1 && line.rfind("REQUEST: ", 0) == 0)
      r.RequestLine = line.substr(9);
    else if (index == 2 && line.rfind("CONNECTION: ", 0) == 0)
      r.Connection = line.substr(12);
    else
      r.Headers.push_back(line);
    ++index;
  }
  return r;
}

static bool SameName(const std::string& line, const std::string& name) {
  // Requiring the colon right after the name keeps "Content" from matching "Content-Type: x".
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(name[i])))
      return false;
  return true;
}

std::string EchoedRequest::Header(const std::string& name) const {
  for (const auto& l : Headers)
    if (SameName(l, name)) {
      size_t v = name.size() + 1;
      while (v < l.size() && l[v] == ' ') ++v;
      return l.substr(v);
    }
  return {};
}

bool EchoedRequest::HasHeader(const std::string& name) const {
  for (const auto& l : Headers)
    if (SameName(l, name)) return true;
  return false;
}

}  // namespace testsupport
