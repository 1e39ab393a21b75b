// The local SMTP server of the mail tests (tests/mail/smtp_test_server.py, Debian's
// python3-aiosmtpd) on 127.0.0.1 with a free port, with the test CA's server certificate,
// and what it recorded.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "TestProcesso.hpp"
#include "TestSupport.hpp"

struct OpcoesSmtp {
  bool StartTls = false;
  bool Smtps = false;
  // "user:password"; empty: no AUTH offered.
  std::string Login;
  // AUTH offered also without TLS.
  bool AuthSemTls = false;
  bool Dsn = false;
  // SIZE offered (0: not offered).
  long Size = 10485760;
  std::string RecusarDestinatario;
  // The server's certificate: issued by the test CA for 127.0.0.1, issued by it for
  // another name, or self-signed.
  enum class TCertificado { Valido, OutroNome, AutoAssinado } Certificado = TCertificado::Valido;

  OpcoesSmtp& ComStartTls() { StartTls = true; return *this; }
  OpcoesSmtp& ComSmtps() { Smtps = true; return *this; }
  OpcoesSmtp& ComLogin(const std::string& A) { Login = A; return *this; }
  OpcoesSmtp& ComAuthSemTls() { AuthSemTls = true; return *this; }
  OpcoesSmtp& ComDsn() { Dsn = true; return *this; }
  OpcoesSmtp& SemSize() { Size = 0; return *this; }
  OpcoesSmtp& Recusando(const std::string& A) { RecusarDestinatario = A; return *this; }
  OpcoesSmtp& ComCertificado(TCertificado A) { Certificado = A; return *this; }
};

class ServidorSmtp {
public:
  explicit ServidorSmtp(const OpcoesSmtp& AOpcoes = {});
  int Porta() const { return FPorta; }
  std::string Host() const { return "127.0.0.1"; }
  std::string PortaTexto() const { return std::to_string(FPorta); }

  // Every record so far.
  std::vector<nlohmann::json> Registros() const;
  // The verbs of the commands received, in order ("EHLO", "STARTTLS", "AUTH", ...).
  std::vector<std::string> Comandos() const;
  // The messages received.
  std::vector<nlohmann::json> Mensagens() const;
  // The only message received (fails the test when there is not exactly one).
  nlohmann::json Mensagem() const;

private:
  testsupport::TempDir FDir;
  std::string FArquivo;
  std::unique_ptr<testsupport::TestProcesso> FProcesso;
  int FPorta = 0;
};

// The value of the first header of that name (case-insensitive) of a received message;
// empty when absent.
std::string Cabecalho(const nlohmann::json& AMensagem, const std::string& ANome);
// The number of headers of that name.
int ContarCabecalhos(const nlohmann::json& AMensagem, const std::string& ANome);
// The MIME tree as "type[child,child]" text, e.g. "multipart/mixed[text/html,application/pdf]".
std::string Arvore(const nlohmann::json& ANo);
