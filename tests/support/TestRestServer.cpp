/*
 * Drives a scripted REST server through two files in a temporary folder. SetRoutes writes the
 * answers as JSON to routes.json, and Requests parses requests.log, which holds one JSON object
 * per line. The constructor creates both files, starts the server with their paths and takes the
 * port from its first output line. Reset rewrites both files while the server keeps running, so
 * tests can share one instance.
 */
#include "TestRestServer.hpp"

#include <cctype>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "VexaJSON.hpp"

namespace testsupport {

namespace {

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

std::string TestRestServer::Received::Header(const std::string& name) const {
  for (const auto& [n, v] : Headers)
    if (SameName(n, name)) return v;
  return {};
}

bool TestRestServer::Received::HasHeader(const std::string& name) const {
  for (const auto& h : Headers)
    if (SameName(h.first, name)) return true;
  return false;
}

TestRestServer::TestRestServer() {
  const TestPki& pki = TestPki::Get();
  SetRoutes({});
  // The empty log lets Requests return an empty list before the first request, since ReadFile
  // throws when it cannot open a file.
  WriteFile(dir_ / "requests.log", "");
  process_ = std::make_unique<TestProcesso>(
      PythonDosScripts({(SourceDir() / "tests/support/fake_rest_server.py").string(), "--cert",
                               pki.ServerCert.string(), "--key", pki.ServerKey.string(), "--script",
                               (dir_ / "routes.json").string(), "--log", (dir_ / "requests.log").string()}));
  const std::string& line = process_->PrimeiraLinha();
  if (line.rfind("port=", 0) != 0) throw std::runtime_error("REST test server did not start: " + line);
  port_ = std::stoi(line.substr(5));
}

// Members go in reverse order of declaration, so process_ stops the server before dir_ removes the
// folder it uses.
TestRestServer::~TestRestServer() = default;

TestRestServer& TestRestServer::Shared() {
  static TestRestServer server;
  return server;
}

void TestRestServer::Reset() {
  SetRoutes({});
  WriteFile(dir_ / "requests.log", "");
}

// Turns each byte into the UTF-8 form of the character with the same number, because the body
// travels as JSON text; sending it as latin-1 restores the bytes. Byte 0xE7 becomes 0xC3 0xA7:
// 0xC0 | 3, then 0x80 | 0x27.
void TestRestServer::Route::SetBytes(const std::string& ABytes) {
  Charset = "latin-1";
  Body.clear();
  for (unsigned char b : ABytes) {
    if (b < 0x80) {
      Body += static_cast<char>(b);
    } else {
      Body += static_cast<char>(0xC0 | (b >> 6));
      Body += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
}

void TestRestServer::SetRoutes(const std::vector<Route>& routes) {
  vexa::TVexaJSONNode doc = vexa::TVexaJSONNode::object();
  doc["routes"] = vexa::TVexaJSONNode::array();
  for (const Route& r : routes) {
    vexa::TVexaJSONNode n = vexa::TVexaJSONNode::object();
    n["method"] = r.Method;
    n["path"] = r.Path;
    n["status"] = r.Status;
    n["body"] = r.Body;
    n["charset"] = r.Charset;
    if (r.EndlessHeaders) n["endless_headers"] = true;
    n["headers"] = vexa::TVexaJSONNode::object();
    // Names are object keys here, so a header given twice keeps its last value.
    for (const auto& [k, v] : r.Headers) n["headers"][k] = v;
    doc["routes"].push_back(n);
  }
  WriteFile(dir_ / "routes.json", vexa::VexaJSONToText(doc));
}

std::vector<TestRestServer::Received> TestRestServer::Requests() const {
  std::vector<Received> out;
  std::istringstream in(ReadFile(dir_ / "requests.log"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    auto o = vexa::TVexaJSONObject::Parse(line);
    const vexa::TVexaJSONNode& j = o->JSON();
    Received r;
    r.Method = j.at("method").get<std::string>();
    r.Path = j.at("path").get<std::string>();
    r.Body = j.at("body").get<std::string>();
    r.Connection = j.at("connection").get<int>();
    // Received headers come as name and value pairs, which keeps repeated names and their order.
    for (const auto& h : j.at("headers")) r.Headers.emplace_back(h.at(0).get<std::string>(), h.at(1).get<std::string>());
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace testsupport
