/*
 * Runs the Python SMTP server as a child process and reads back what it recorded. The constructor
 * turns the options into arguments and learns the port from the server's first output line. From
 * then on the record file is the source: Registros parses it anew, Comandos and Mensagens filter
 * it by event, and Mensagem adds the check for a single message. The free functions below search
 * the headers and the part tree of one such message.
 */
#include "ServidorSmtpTeste.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <tuple>

#include "TestHttpsServer.hpp"
#include "VexaUtil.Strings.hpp"

ServidorSmtp::ServidorSmtp(const OpcoesSmtp& AOpcoes) {
  const auto& pki = testsupport::TestPki::Get();
  // FDir is declared before FProcesso, so the folder is removed only after the process object is
  // gone.
  FArquivo = (FDir / "registro.jsonl").string();
  using TCertificado = OpcoesSmtp::TCertificado;
  // std::tie holds references to the members of pki, so the chosen pair of paths is not copied.
  const auto& [cert, chave] =
      AOpcoes.Certificado == TCertificado::OutroNome      ? std::tie(pki.WrongNameCert, pki.WrongNameKey)
      : AOpcoes.Certificado == TCertificado::AutoAssinado ? std::tie(pki.SelfSignedCert, pki.SelfSignedKey)
                                                          : std::tie(pki.ServerCert, pki.ServerKey);
  // Debian's interpreter, where python3-aiosmtpd is installed.
  std::vector<std::string> args{"/usr/bin/python3",
                                (testsupport::SourceDir() / "tests/mail/smtp_test_server.py").string(),
                                "--record",
                                FArquivo,
                                "--cert",
                                cert.string(),
                                "--key",
                                chave.string(),
                                "--size",
                                std::to_string(AOpcoes.Size)};
  if (AOpcoes.StartTls) args.push_back("--starttls");
  if (AOpcoes.Smtps) args.push_back("--smtps");
  if (!AOpcoes.Login.empty()) {
    args.push_back("--auth");
    args.push_back(AOpcoes.Login);
  }
  if (AOpcoes.AuthSemTls) args.push_back("--auth-plain");
  if (AOpcoes.Dsn) args.push_back("--dsn");
  if (!AOpcoes.RecusarDestinatario.empty()) {
    args.push_back("--reject-rcpt");
    args.push_back(AOpcoes.RecusarDestinatario);
  }
  FProcesso = std::make_unique<testsupport::TestProcesso>(args);
  const std::string linha = FProcesso->PrimeiraLinha();
  // Any other first line means that the server did not start; it goes into the exception so that
  // the test shows the cause.
  if (linha.rfind("port=", 0) != 0) throw std::runtime_error("SMTP test server: " + linha);
  // Skips the five characters of "port=": "port=2525" gives 2525.
  FPorta = std::stoi(linha.substr(5));
}

// Opens the file on each call, so a later call also sees what has arrived since. A file that does
// not exist yet gives an empty list.
std::vector<nlohmann::json> ServidorSmtp::Registros() const {
  std::vector<nlohmann::json> r;
  std::ifstream in(FArquivo);
  std::string linha;
  while (std::getline(in, linha))
    if (!linha.empty()) r.push_back(nlohmann::json::parse(linha));
  return r;
}

std::vector<std::string> ServidorSmtp::Comandos() const {
  std::vector<std::string> r;
  for (const auto& j : Registros())
    if (j["event"] == "command") r.push_back(j["verb"]);
  return r;
}

std::vector<nlohmann::json> ServidorSmtp::Mensagens() const {
  std::vector<nlohmann::json> r;
  for (const auto& j : Registros())
    if (j["event"] == "message") r.push_back(j);
  return r;
}

nlohmann::json ServidorSmtp::Mensagem() const {
  auto m = Mensagens();
  // The check does not end the test. With no message the caller gets an empty object, with several
  // the first one.
  EXPECT_EQ(m.size(), 1u);
  return m.empty() ? nlohmann::json::object() : m.front();
}

// Headers are recorded as name and value pairs. An empty result may also mean a header without a
// value; ContarCabecalhos tells the two apart.
std::string Cabecalho(const nlohmann::json& AMensagem, const std::string& ANome) {
  for (const auto& h : AMensagem["headers"])
    if (vexa::SameText(h[0].get<std::string>(), ANome)) return h[1];
  return "";
}

int ContarCabecalhos(const nlohmann::json& AMensagem, const std::string& ANome) {
  int n = 0;
  for (const auto& h : AMensagem["headers"])
    if (vexa::SameText(h[0].get<std::string>(), ANome)) ++n;
  return n;
}

// Calls itself for each child. A container without children yields its type alone, without
// brackets.
std::string Arvore(const nlohmann::json& ANo) {
  std::string r = ANo["type"];
  if (!ANo["parts"].empty()) {
    r += "[";
    bool primeiro = true;
    for (const auto& p : ANo["parts"]) {
      r += (primeiro ? "" : ",") + Arvore(p);
      primeiro = false;
    }
    r += "]";
  }
  return r;
}
