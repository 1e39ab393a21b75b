/*
 * Exercises the SMTP client against a local test server that records the commands it receives and
 * what happened on each connection. Each networked test picks server options, builds a matching
 * client configuration and then checks two sides: what the client reports and what the server
 * recorded. Login has to succeed before the envelope and data commands, which go out on the
 * connection it leaves open. The remaining tests need no server: they cover malformed hosts and
 * ports and the dot-stuffing function.
 */
#include <gtest/gtest.h>

#include "ServidorSmtpTeste.hpp"
#include "TestHttpsServer.hpp"
#include "VexaMailMime.hpp"
#include "VexaSmtpClient.hpp"

using namespace vexa;

namespace {

// Points a client at the given server and makes it trust the test CA, without which the TLS logins
// would fail verification. TLS mode and credentials keep their defaults, so each test sets just
// what it is about.
TSmtpConfig Config(const ServidorSmtp& S) {
  TSmtpConfig c;
  c.Host = S.Host();
  c.Port = S.PortaTexto();
  c.CAFile = testsupport::TestPki::Get().CaCert.string();
  c.TimeoutMs = 10000;
  return c;
}

}  // namespace

// libcurl's connect-only step runs greeting, EHLO, STARTTLS and AUTH: what it leaves is an
// authenticated TLS connection on which our own commands go on.
TEST(SmtpClient, ConnectOnlyLeavesAnAuthenticatedConnection) {
  ServidorSmtp s(OpcoesSmtp().ComStartTls().ComLogin("fiscal:s3nh@"));
  TSmtpConfig c = Config(s);
  c.AutoTLS = true;
  c.Username = "fiscal";
  c.Password = "s3nh@";
  TSmtpClient smtp(c);
  ASSERT_TRUE(smtp.Login()) << smtp.ResultString() << " / " << smtp.SockErrorDesc();
  EXPECT_TRUE(smtp.Connected());
  // The fresh EHLO runs after TLS: it shows what the server offers there.
  EXPECT_TRUE(smtp.FindCap("SIZE"));
  EXPECT_TRUE(smtp.FindCap("AUTH"));
  EXPECT_FALSE(smtp.FindCap("STARTTLS"));
  EXPECT_FALSE(smtp.FindCap("DSN"));
  ASSERT_TRUE(smtp.MailFrom("emissor@empresa.com.br", 0, false)) << smtp.ResultString();
  ASSERT_TRUE(smtp.MailTo("cliente@teste.com.br", false)) << smtp.ResultString();
  ASSERT_TRUE(smtp.MailData("Subject: x\r\n\r\ncorpo\r\n")) << smtp.ResultString();
  // Read before Logout, because QUIT gets a reply of its own.
  EXPECT_EQ(smtp.ResultCode(), 250);
  EXPECT_TRUE(smtp.Logout());

  // The first EHLO is in plain, the second follows STARTTLS because capabilities must be asked
  // again over TLS, and the third is the client's own after the connect-only step.
  EXPECT_EQ(s.Comandos(), (std::vector<std::string>{"EHLO", "STARTTLS", "EHLO", "AUTH", "EHLO", "MAIL", "RCPT",
                                                    "DATA", "QUIT"}));
  // Starts false so that a log without an auth event fails the test; with several, the last one
  // decides.
  bool autenticado = false;
  for (const auto& r : s.Registros()) {
    if (r["event"] == "auth") autenticado = r["ok"] == true && r["login"] == "fiscal";
    // Everything after STARTTLS travels over TLS.
    if (r["event"] == "command" && (r["verb"] == "AUTH" || r["verb"] == "MAIL")) {
      EXPECT_TRUE(r["tls"].get<bool>());
    }
  }
  EXPECT_TRUE(autenticado);
  EXPECT_EQ(s.Mensagem()["rcpt_tos"], nlohmann::json::array({"cliente@teste.com.br"}));
}

TEST(SmtpClient, CredentialsNeverTravelWithoutTls) {
  // The server offers AUTH on a plain connection and no STARTTLS.
  ServidorSmtp s(OpcoesSmtp().ComLogin("fiscal:s3nh@").ComAuthSemTls());
  TSmtpConfig c = Config(s);
  c.Username = "fiscal";
  c.Password = "s3nh@";
  // Neither setting may let the login through: with AutoTLS the client finds no STARTTLS to use,
  // and without it TLS is never requested.
  for (bool autoTls : {false, true}) {
    c.AutoTLS = autoTls;
    TSmtpClient smtp(c);
    EXPECT_FALSE(smtp.Login());
    EXPECT_TRUE(smtp.TlsRequired());
    EXPECT_EQ(smtp.SockErrorDesc().find("s3nh@"), std::string::npos);
  }
  // One server handled both passes, so its log is checked once for the two clients.
  for (const std::string& v : s.Comandos()) EXPECT_NE(v, "AUTH");

  // Without a user name the same server is used in plain, also with AutoTLS.
  c.Username.clear();
  c.Password.clear();
  c.AutoTLS = true;
  TSmtpClient smtp(c);
  EXPECT_TRUE(smtp.Login()) << smtp.SockErrorDesc();
  EXPECT_FALSE(smtp.TlsRequired());
}

TEST(SmtpClient, ServerCertificateIsAlwaysVerified) {
  ServidorSmtp s(OpcoesSmtp().ComSmtps());
  TSmtpConfig c = Config(s);
  c.FullSSL = true;
  {
    TSmtpClient smtp(c);
    EXPECT_TRUE(smtp.Login()) << smtp.SockErrorDesc();
  }
  // Without the test CA the server is not trusted.
  c.CAFile.clear();
  TSmtpClient smtp(c);
  EXPECT_FALSE(smtp.Login());
  EXPECT_NE(smtp.SockErrorCode(), 0);
  EXPECT_TRUE(smtp.CertificateRefused());
  EXPECT_FALSE(smtp.AuthenticationRefused());
  EXPECT_NE(smtp.SockErrorDesc().find("certificate"), std::string::npos) << smtp.SockErrorDesc();
  // A CA file that cannot be read is a failure, not a connection without it.
  c.CAFile = "/nonexistent/ca.pem";
  TSmtpClient outro(c);
  EXPECT_FALSE(outro.Login());
  // Keeps a local CA file problem distinguishable from a server certificate that was rejected.
  EXPECT_FALSE(outro.CertificateRefused());
}

TEST(SmtpClient, WrongPasswordGivesTheServerReplyWithoutThePassword) {
  ServidorSmtp s(OpcoesSmtp().ComStartTls().ComLogin("fiscal:certa"));
  TSmtpConfig c = Config(s);
  c.AutoTLS = true;
  c.Username = "fiscal";
  c.Password = "errada";
  TSmtpClient smtp(c);
  EXPECT_FALSE(smtp.Login());
  EXPECT_FALSE(smtp.TlsRequired());
  EXPECT_TRUE(smtp.AuthenticationRefused());
  EXPECT_FALSE(smtp.CertificateRefused());
  // 535 is the SMTP reply for rejected credentials; it has to reach the caller although the login
  // failed.
  EXPECT_EQ(smtp.ResultCode(), 535);
  EXPECT_NE(smtp.ResultString().find("535"), std::string::npos);
  EXPECT_EQ(smtp.ResultString().find("errada"), std::string::npos);
}

TEST(SmtpClient, BadServerAddressesAreRefusedBeforeConnecting) {
  for (const char* host : {"", "a b", "host/x", "user@host", "h\r\nRCPT"}) {
    TSmtpConfig c;
    c.Host = host;
    TSmtpClient smtp(c);
    EXPECT_FALSE(smtp.Login()) << host;
    EXPECT_EQ(smtp.SockErrorDesc(), "Invalid SMTP server address") << host;
  }
  // The host is valid here, leaving the port as the only fault: empty, zero, above 65535, trailing
  // text, negative.
  for (const char* port : {"", "0", "70000", "25x", "-1"}) {
    TSmtpConfig c;
    c.Host = "127.0.0.1";
    c.Port = port;
    TSmtpClient smtp(c);
    EXPECT_FALSE(smtp.Login()) << port;
  }
}

TEST(SmtpClient, CommandArgumentsCannotCarryNewCommands) {
  ServidorSmtp s;
  TSmtpClient smtp(Config(s));
  ASSERT_TRUE(smtp.Login());
  // Placed between the angle brackets of MAIL FROM, this text would close the address and add a
  // RCPT line.
  EXPECT_FALSE(smtp.MailFrom("a@b.c>\r\nRCPT TO:<x@y.z", 0, false));
  EXPECT_FALSE(smtp.MailFrom("", 0, false));
  ASSERT_TRUE(smtp.MailFrom("a@b.c", 0, false));
  EXPECT_FALSE(smtp.MailTo("x@y.z\r\nDATA", false));
  // The three refused calls left no trace: the single MAIL is the valid one, and no RCPT or DATA
  // arrived.
  EXPECT_EQ(s.Comandos(), (std::vector<std::string>{"EHLO", "EHLO", "MAIL"}));
}

// A line holding just a dot ends the SMTP data, so a dot at the start of a line is doubled. Bare
// LF becomes CRLF and a missing final line break is added, except for empty input. In the third
// case "..y" gains a dot, while "z." keeps its single one because it is not leading.
TEST(SmtpClient, DotStuffing) {
  struct Caso {
    std::string entrada, saida;
  } casos[] = {
      {".", "..\r\n"},
      {"a\r\n.\r\nb\r\n", "a\r\n..\r\nb\r\n"},
      {".x\n..y\nz.", "..x\r\n...y\r\nz.\r\n"},
      {"sem ponto", "sem ponto\r\n"},
      {"", ""},
  };
  for (const auto& c : casos) EXPECT_EQ(SmtpDotStuff(c.entrada), c.saida) << c.entrada;
}
