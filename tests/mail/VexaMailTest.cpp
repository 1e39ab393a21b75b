/*
 * Sends mail through TVexaMail to a local SMTP server and compares what the server recorded, with
 * some tests that only build messages or copy settings. The usual path is to start ServidorSmtp,
 * point the component at it with Configurar, fill the message, send, and read the records or the
 * failure text. A direct send empties the message whether it succeeds or fails but keeps the
 * connection settings, so recipients are added again before the next one. Thread sends work on a
 * copy instead and need WaitForMailThreads before their results are read.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <sys/stat.h>
#include <thread>

#include "ServidorSmtpTeste.hpp"
#include "TestHttpsServer.hpp"
#include "VexaDFe.hpp"
#include "VexaMail.hpp"
#include "VexaMailSync.hpp"
#include "VexaNFSeX.hpp"
#include "VexaUtil.Strings.hpp"

using namespace vexa;
using nlohmann::json;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// The port is known only once the server runs, so the server must exist first. The test CA is
// named here because the server's certificate comes from it; login and TLS stay at their defaults
// for each test to choose.
void Configurar(TVexaMail& M, const ServidorSmtp& S) {
  M.Host = S.Host();
  M.Port = S.PortaTexto();
  M.CAFile = testsupport::TestPki::Get().CaCert.string();
  M.TimeOut = 10000;
  M.From = "emissor@empresa.com.br";
  M.FromName = "Empresa Teste";
}

// The message of the exception f raises (vexa::Exception or a descendant).
std::string Falha(const std::function<void()>& f) {
  // The marker returned when nothing is thrown differs from the expected messages, so a missing
  // failure shows up in the comparison. Exceptions of other families pass through and fail the
  // test.
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  return "(no exception)";
}

// The message part is empty (recipients, subject, bodies, attachments, header lines).
void EsperarMensagemVazia(const TVexaMail& M) {
  EXPECT_TRUE(M.Subject.empty());
  EXPECT_TRUE(M.Body.empty());
  EXPECT_TRUE(M.AltBody.empty());
  EXPECT_TRUE(M.MIMEMess.Header.ToList.empty());
  EXPECT_TRUE(M.MIMEMess.Header.CCList.empty());
  EXPECT_TRUE(M.MIMEMess.Header.CustomHeaders.empty());
  EXPECT_TRUE(M.BCC.empty());
  EXPECT_TRUE(M.ReplyTo.empty());
  EXPECT_EQ(M.Attachments.Count(), 0);
}

// The length is given because the data contains zero bytes, at which a plain C string would end.
// It is 8 bytes of signature and 8 of the first chunk's header, not a complete image.
std::string Png() { return std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16); }

// Follows child indexes down the tree: {1, 0} is the first child of the second child. The result
// refers into ANo, so a temporary tree may be used only within the same expression.
const json& Parte(const json& ANo, std::initializer_list<int> ACaminho) {
  const json* p = &ANo;
  for (int i : ACaminho) p = &(*p)["parts"][static_cast<size_t>(i)];
  return *p;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The MIME structure, read back by Python's email package on the server side

TEST(VexaMail, StructureFollowsTheBodies) {
  ServidorSmtp s;
  TVexaMail m;
  Configurar(m, s);
  m.Priority = MP_high;

  // 1. Only an HTML body, but not HTML: nothing of it is sent.
  m.AddAddress("cliente@teste.com.br");
  // IsHTML is still false here, so the body is left out and the container ends up without parts.
  m.Subject = "Só corpo";
  m.Body = {"<p>não vai</p>"};
  m.SendMail();

  // 2. Not HTML, both bodies: only the plain one.
  m.AddAddress("cliente@teste.com.br");
  m.Body = {"<p>não vai</p>"};
  m.AltBody = {"Olá,", "segue a nota."};
  m.SendMail();

  // 3. HTML with a plain alternative and attachments, one of them referenced by the HTML.
  m.IsHTML = true;
  m.AddAddress("cliente@teste.com.br");
  m.MIMEMess.Header.Organization = "Empresa Teste Ltda";
  m.MIMEMess.Header.CustomHeaders = {"X-Lote: 42"};
  // The reference differs in case from the attachment name "logo.png" and must still be matched to
  // it.
  m.Body = {"<p>Olá</p>", "<img src=\"CID:Logo.png\">"};
  m.AltBody = {"Olá"};
  TMemoryStream png(Png());
  m.AddAttachment(&png, "logo.png", TMailAttachmentDisposition::adInline);
  TMemoryStream pdf("%PDF-1.4 nota");
  m.AddAttachment(&pdf, "nota.pdf", TMailAttachmentDisposition::adAttachment);
  m.SendMail();

  // 4. HTML without the plain alternative.
  m.IsHTML = true;
  m.AddAddress("cliente@teste.com.br");
  m.Body = {"<p>Olá</p>"};
  // The same stream can be attached again, because AddAttachment copies its whole content wherever
  // its position stands.
  m.AddAttachment(&pdf, "nota.pdf", TMailAttachmentDisposition::adAttachment);
  m.SendMail();

  const auto msgs = s.Mensagens();
  // The checks below index four messages, so the test stops here if one is missing.
  ASSERT_EQ(msgs.size(), 4u);
  EXPECT_EQ(Arvore(msgs[0]["tree"]), "multipart/mixed");
  EXPECT_EQ(Arvore(msgs[1]["tree"]), "multipart/mixed[text/plain]");
  EXPECT_EQ(Arvore(msgs[2]["tree"]),
            "multipart/alternative[text/plain,multipart/related[text/html,image/png,application/pdf]]");
  EXPECT_EQ(Arvore(msgs[3]["tree"]), "multipart/mixed[text/html,application/pdf]");

  const json& texto = Parte(msgs[2]["tree"], {0});
  // Each body line ends with CRLF, the last one included.
  EXPECT_EQ(texto["text"], "Olá\r\n");
  EXPECT_EQ(texto["encoding"], "base64");
  EXPECT_EQ(texto["charset"], "utf-8");
  EXPECT_EQ(texto["description"], "Message text");
  EXPECT_EQ(texto["disposition"], "inline");
  EXPECT_EQ(Parte(msgs[2]["tree"], {1})["charset"], "utf-8");
  const json& html = Parte(msgs[2]["tree"], {1, 0});
  EXPECT_EQ(html["text"], "<p>Olá</p>\r\n<img src=\"CID:Logo.png\">\r\n");
  EXPECT_EQ(html["encoding"], "base64");
  EXPECT_EQ(html["description"], "HTML text");
  EXPECT_EQ(html["disposition"], "inline");
  const json& logo = Parte(msgs[2]["tree"], {1, 1});
  EXPECT_EQ(logo["filename"], "logo.png");
  EXPECT_EQ(logo["disposition"], "inline");
  EXPECT_EQ(logo["encoding"], "base64");
  EXPECT_EQ(logo["content_id"], "<logo.png>");  // referenced as "cid:" in any case
  EXPECT_EQ(logo["size"], 16);
  const json& nota = Parte(msgs[2]["tree"], {1, 2});
  EXPECT_EQ(nota["filename"], "nota.pdf");
  EXPECT_EQ(nota["disposition"], "attachment");
  EXPECT_EQ(nota["description"], "nota.pdf");
  // Unlike the logo, the document that the HTML does not refer to has no content ID.
  EXPECT_TRUE(nota["content_id"].is_null());
  EXPECT_EQ(nota["bytes_b64"], "JVBERi0xLjQgbm90YQ==");

  EXPECT_EQ(Cabecalho(msgs[2], "X-Mailer"), "VexaMail");
  EXPECT_EQ(Cabecalho(msgs[2], "From"), "Empresa Teste <emissor@empresa.com.br>");
  EXPECT_EQ(Cabecalho(msgs[2], "Organization"), "Empresa Teste Ltda");
  EXPECT_EQ(Cabecalho(msgs[2], "X-Lote"), "42");
  // The priority was set once before the first send and still holds for the third: clearing the
  // message does not reset it.
  EXPECT_EQ(Cabecalho(msgs[2], "X-Priority"), "1 (Highest)");
  EXPECT_FALSE(Cabecalho(msgs[2], "Date").empty());
  EXPECT_FALSE(Cabecalho(msgs[2], "Message-Id").empty());
  EXPECT_EQ(Cabecalho(msgs[0], "Subject"), "Só corpo");
  // The header lines of the caller go with one message only.
  EXPECT_EQ(Cabecalho(msgs[3], "X-Lote"), "");
}

TEST(VexaMail, NonAsciiTextsFollowTheDeclaredCharset) {
  ServidorSmtp s;
  TVexaMail m;
  Configurar(m, s);
  m.FromName = "Ação & Cia";
  // The order matters below: message 0 is the UTF-8 one, message 1 the Latin-1 one. The sender
  // name is set once and serves both sends.
  for (TMimeChar cs : {UTF_8, ISO_8859_1}) {
    m.DefaultCharset = cs;
    m.AddAddress("cliente@teste.com.br", "João da Silva");
    m.Subject = "Nota fiscal nº 12 – São Paulo";
    m.AltBody = {"Olá – até logo"};
    m.SendMail();
  }
  const auto msgs = s.Mensagens();
  ASSERT_EQ(msgs.size(), 2u);
  // The server records header values already decoded, which is why the encoded form is looked for
  // in the raw data further down.
  EXPECT_EQ(Cabecalho(msgs[0], "Subject"), "Nota fiscal nº 12 – São Paulo");
  EXPECT_EQ(Cabecalho(msgs[0], "To"), "João da Silva <cliente@teste.com.br>");
  EXPECT_EQ(Cabecalho(msgs[0], "From"), "Ação & Cia <emissor@empresa.com.br>");
  EXPECT_EQ(Parte(msgs[0]["tree"], {0})["text"], "Olá – até logo\r\n");
  // Latin-1 has no dash: in the text it becomes '?'; a header word that Latin-1 cannot
  // hold is encoded in UTF-8 instead, so the header loses nothing.
  EXPECT_NE(msgs[1]["data"].get<std::string>().find("=?iso-8859-1?"), std::string::npos);
  EXPECT_EQ(Cabecalho(msgs[1], "Subject"), "Nota fiscal nº 12 – São Paulo");
  EXPECT_EQ(Cabecalho(msgs[1], "To"), "João da Silva <cliente@teste.com.br>");
  EXPECT_EQ(Parte(msgs[1]["tree"], {0})["charset"], "iso-8859-1");
  EXPECT_EQ(Parte(msgs[1]["tree"], {0})["text"], "Olá ? até logo\r\n");
  // Header texts never travel as raw 8-bit bytes.
  for (const auto& msg : msgs) {
    const std::string dados = msg["data"];
    // The first empty line ends the headers; the body after it is not part of this check.
    const std::string cabecalho = dados.substr(0, dados.find("\r\n\r\n"));
    // unsigned char matters: where char is signed, bytes from 0x80 up would be negative and pass
    // the comparison.
    for (unsigned char c : cabecalho) EXPECT_LT(c, 128) << cabecalho;
  }
}

// ---------------------------------------------------------------------------------------
// Envelope and recipients

TEST(VexaMail, RecipientsCcBccAndReplyTo) {
  ServidorSmtp s;
  TVexaMail m;
  Configurar(m, s);
  std::vector<TMailStatus> passos;
  // Collects the steps in the order in which they are reported, to be compared as one list at the
  // end.
  m.OnMailProcess = [&](TVexaMail&, TMailStatus st) { passos.push_back(st); };
  // ";" is tried first: the "," inside the quoted name does not split.
  m.AddAddress("\"Souza, Ana\" <ana@cliente.com.br>;bruno@cliente.com.br");
  m.AddAddress("carla@cliente.com.br", "Carla Dias");
  // Each of these two lists uses another separator, a comma here and a bar for the blind copies.
  m.AddCC("c1@cliente.com.br, c2@cliente.com.br");
  m.AddBCC("oculto@cliente.com.br|oculto2@cliente.com.br");
  m.AddReplyTo("resp@empresa.com.br");
  m.Subject = "Destinatários";
  m.AltBody = {"texto"};
  m.SendMail();

  const json msg = s.Mensagem();
  EXPECT_EQ(msg["mail_from"], "emissor@empresa.com.br");
  // The envelope holds To, then Cc, then Bcc, in the order added. The display names stay in the
  // headers.
  EXPECT_EQ(msg["rcpt_tos"], json::array({"ana@cliente.com.br", "bruno@cliente.com.br", "carla@cliente.com.br",
                                          "c1@cliente.com.br", "c2@cliente.com.br", "oculto@cliente.com.br",
                                          "oculto2@cliente.com.br"}));
  EXPECT_EQ(Cabecalho(msg, "To"), "\"Souza, Ana\" <ana@cliente.com.br>, bruno@cliente.com.br, Carla Dias "
                                  "<carla@cliente.com.br>");
  EXPECT_EQ(Cabecalho(msg, "Cc"), "c1@cliente.com.br, c2@cliente.com.br");
  EXPECT_EQ(Cabecalho(msg, "Reply-To"), "resp@empresa.com.br");
  // Blind copies appear in no header.
  EXPECT_EQ(msg["data"].get<std::string>().find("oculto"), std::string::npos);
  EXPECT_EQ(ContarCabecalhos(msg, "Bcc"), 0);
  // A step is reported once, not once per address: three To recipients give a single pmsSendTo.
  EXPECT_EQ(passos, (std::vector<TMailStatus>{pmsStartProcess, pmsConfigHeaders, pmsAddingMimeParts, pmsLoginSMTP,
                                              pmsStartSends, pmsSendTo, pmsSendCC, pmsSendBCC, pmsSendData,
                                              pmsLogoutSMTP, pmsDone}));
  EsperarMensagemVazia(m);
}

TEST(VexaMail, RefusedRecipientStopsTheSend) {
  ServidorSmtp s(OpcoesSmtp().Recusando("nao@cliente.com.br"));
  TVexaMail m;
  Configurar(m, s);
  // Two tries per step, so that the RCPT count below can show the repetition.
  m.SetAttempts(2);
  m.AddAddress("sim@cliente.com.br");
  m.AddCC("nao@cliente.com.br");
  m.Subject = "x";
  const std::string erro = Falha([&] { m.SendMail(); });
  // The component's own text comes first, then the server's reply on a new line.
  EXPECT_EQ(erro, "SMTP Error: Unable to send CC list.\r\n550 5.1.1 Recipient refused");
  EXPECT_EQ(m.GetLastSmtpError(), erro);
  EXPECT_TRUE(s.Mensagens().empty());
  EsperarMensagemVazia(m);
  // Each step is tried Attempts times; nothing of the dialogue goes on after the failure.
  const auto cmds = s.Comandos();
  // One RCPT for the accepted address and two tries for the refused one.
  EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "RCPT"), 3);
  EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "DATA"), 0);
}

TEST(VexaMail, DeliveryConfirmationNeedsDsn) {
  {
    // Started without the DSN option, so asking for delivery confirmation has to fail.
    ServidorSmtp s;
    TVexaMail m;
    Configurar(m, s);
    m.DeliveryConfirmation = true;
    m.AddAddress("cliente@teste.com.br");
    m.Subject = "x";
    const std::string erro = Falha([&] { m.SendMail(); });
    EXPECT_EQ(erro, "SMTP Error: The SMTP Server does not support Delivery Status Notification");
    EXPECT_EQ(m.GetLastSmtpError(), erro);
    EsperarMensagemVazia(m);
    // The send gives up before the envelope is opened.
    for (const std::string& v : s.Comandos()) EXPECT_NE(v, "MAIL");
  }
  ServidorSmtp s(OpcoesSmtp().ComDsn());
  TVexaMail m;
  Configurar(m, s);
  m.DeliveryConfirmation = true;
  m.ReadingConfirmation = true;
  m.AddAddress("cliente@teste.com.br");
  m.AddBCC("copia@teste.com.br");
  m.Subject = "x";
  m.AltBody = {"texto"};
  m.BuildMimeMess();  // building twice adds nothing twice
  m.SendMail();
  const json msg = s.Mensagem();
  EXPECT_EQ(ContarCabecalhos(msg, "Return-Receipt-To"), 1);
  EXPECT_EQ(ContarCabecalhos(msg, "Disposition-Notification-To"), 1);
  // SIZE announces the length of the built message. ArqMIMe still holds that text although the
  // send has emptied the message fields.
  EXPECT_EQ(msg["mail_options"], json::array({"SIZE=" + std::to_string(m.ArqMIMe.Size()), "RET=FULL"}));
  // The request goes with each recipient, the blind copy included.
  EXPECT_EQ(msg["rcpt_options"], json::array({json::array({"NOTIFY=SUCCESS,FAILURE"}),
                                              json::array({"NOTIFY=SUCCESS,FAILURE"})}));
  // Both receipt requests name the sender; the delivery one comes first.
  const std::string remetente = "Empresa Teste <emissor@empresa.com.br>";
  EXPECT_EQ(Cabecalho(msg, "From"), remetente);
  EXPECT_EQ(Cabecalho(msg, "Return-Receipt-To"), remetente);
  EXPECT_EQ(Cabecalho(msg, "Disposition-Notification-To"), remetente);
  const std::string dados = msg["data"];
  EXPECT_LT(dados.find("Return-Receipt-To:"), dados.find("Disposition-Notification-To:"));
}

TEST(VexaMail, NoSizeWhenTheServerDoesNotOfferIt) {
  ServidorSmtp s(OpcoesSmtp().SemSize());
  TVexaMail m;
  Configurar(m, s);
  m.AddAddress("cliente@teste.com.br");
  m.Subject = "x";
  m.SendMail();
  // With neither SIZE nor DSN on offer, MAIL carries no options at all.
  EXPECT_EQ(s.Mensagem()["mail_options"], json::array());
}

// ---------------------------------------------------------------------------------------
// Login and TLS

TEST(VexaMail, WrongPasswordFailsWithoutShowingIt) {
  // The server knows another password than the one set below, so its refusal is what is being
  // tested.
  ServidorSmtp s(OpcoesSmtp().ComStartTls().ComLogin("fiscal:certa"));
  TVexaMail m;
  Configurar(m, s);
  m.SetTLS = true;
  m.Username = "fiscal";
  m.Password = "Err@da-123";
  // However many tries each step has, a refused login is not tried again.
  ASSERT_EQ(m.Attempts(), 3);
  std::vector<TMailStatus> passos;
  m.OnMailProcess = [&](TVexaMail&, TMailStatus st) { passos.push_back(st); };
  int chamadas = 0;
  m.OnMailException = [&](TVexaMail& sender, const std::exception& e, bool& throwIt) {
    ++chamadas;
    EXPECT_EQ(&sender, &m);
    // In a direct send the flag arrives as true: unless the handler changes it, the exception is
    // raised.
    EXPECT_TRUE(throwIt);
  };
  m.AddAddress("cliente@teste.com.br");
  m.Subject = "x";
  TMemoryStream xml("<NFSe/>");
  m.AddAttachment(&xml, "nota.xml");

  const std::string erro = Falha([&] { m.SendMail(); });
  // Only the beginning is fixed, since the server's own reply follows it.
  EXPECT_TRUE(StartsStr("SMTP Error: Unable to Login.\r\n", erro)) << erro;
  EXPECT_NE(erro.find("535"), std::string::npos) << erro;
  EXPECT_EQ(erro.find("Err@da-123"), std::string::npos);
  EXPECT_EQ(m.GetLastSmtpError(), erro);
  EXPECT_EQ(chamadas, 1);
  EXPECT_EQ(passos.back(), pmsError);
  EsperarMensagemVazia(m);
  // Reads the server's record anew on each call, so the count taken after the second send includes
  // both sends.
  auto contar = [&s](const char* AVerbo) {
    const auto cmds = s.Comandos();
    return std::count(cmds.begin(), cmds.end(), AVerbo);
  };
  EXPECT_EQ(contar("AUTH"), 1);
  EXPECT_EQ(contar("STARTTLS"), 1);  // one connection

  // A handler that answers ThrowIt false turns the failure into a silent abort; the
  // next send tries its one login again.
  m.OnMailException = [](TVexaMail&, const std::exception&, bool& throwIt) { throwIt = false; };
  // The failed send has emptied the message, so the recipient is given again. The wrong password
  // is still set.
  m.AddAddress("cliente@teste.com.br");
  EXPECT_THROW(m.SendMail(), EAbort);
  EXPECT_TRUE(StartsStr("SMTP Error: Unable to Login.", m.GetLastSmtpError()));
  // The count covers the whole test: one AUTH from each of the two sends.
  EXPECT_EQ(contar("AUTH"), 2);
}

// A server whose certificate fails verification is asked once, and the failure says
// what failed in the certificate.
TEST(VexaMail, UntrustedServerCertificateNamesTheProblem) {
  using TCertificado = OpcoesSmtp::TCertificado;
  struct Caso {
    const char* nome;
    TCertificado certificado;
    bool comCA;  // the test CA among the trusted authorities
    // Looked for as a fragment, because the error text has more around it.
    const char* causa;
  } casos[] = {
      {"issuer not trusted", TCertificado::Valido, false, "unable to get local issuer certificate"},
      {"not issued by the test CA", TCertificado::AutoAssinado, true, "unable to get local issuer certificate"},
      {"issued for another name", TCertificado::OutroNome, true, "no alternative certificate subject name matches"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    // Each row needs its own server, as the certificate is chosen when the process starts.
    ServidorSmtp s(OpcoesSmtp().ComStartTls().ComLogin("fiscal:s3nh@").ComCertificado(k.certificado));
    TVexaMail m;
    Configurar(m, s);
    // Without the CA file the certificate has no known issuer, although it is otherwise valid for
    // this address.
    if (!k.comCA) m.CAFile.clear();
    m.SetTLS = true;
    m.Username = "fiscal";
    m.Password = "s3nh@";
    m.AddAddress("cliente@teste.com.br");
    m.Subject = "x";
    const std::string erro = Falha([&] { m.SendMail(); });
    EXPECT_TRUE(StartsStr("SMTP Error: Server certificate not accepted: ", erro)) << erro;
    EXPECT_NE(erro.find(k.causa), std::string::npos) << erro;
    EXPECT_EQ(m.GetLastSmtpError(), erro);
    EsperarMensagemVazia(m);
    // One connection, which ended at the TLS handshake: nothing was authenticated.
    const auto cmds = s.Comandos();
    // The handshake is not repeated, even though the default allows three tries per step.
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "STARTTLS"), 1);
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "AUTH"), 0);
  }
}

TEST(VexaMail, UserNameWithoutTlsSendsNoCredentials) {
  // The server offers AUTH on the open connection and no STARTTLS. It would accept a login there,
  // so the refusal has to come from the component.
  ServidorSmtp s(OpcoesSmtp().ComLogin("fiscal:s3nh@").ComAuthSemTls());
  TVexaMail m;
  Configurar(m, s);
  m.SetTLS = true;
  m.Username = "fiscal";
  m.Password = "s3nh@";
  m.AddAddress("cliente@teste.com.br");
  m.Subject = "x";
  EXPECT_EQ(Falha([&] { m.SendMail(); }), "SMTP Error: TLS required for authentication");
  // The dialogue ends after the greeting: no AUTH is sent, and no MAIL either.
  EXPECT_EQ(s.Comandos(), std::vector<std::string>{"EHLO"});
  EsperarMensagemVazia(m);

  // Without a user name the same server takes the message in plain.
  m.Username.clear();
  m.Password.clear();
  m.AddAddress("cliente@teste.com.br");
  // SetTLS is still on, so what lets this message through is that there is no login to protect.
  m.SendMail();
  EXPECT_EQ(s.Mensagens().size(), 1u);
}

TEST(VexaMail, SmtpsWithLogin) {
  ServidorSmtp s(OpcoesSmtp().ComSmtps().ComLogin("fiscal:s3nh@"));
  TVexaMail m;
  Configurar(m, s);
  // SetSSL starts TLS with the connection itself, unlike SetTLS, which upgrades it with STARTTLS.
  m.SetSSL = true;
  m.SSLType = LT_TLSv1_2;
  m.Username = "fiscal";
  m.Password = "s3nh@";
  m.AddAddress("cliente@teste.com.br");
  m.Subject = "x";
  m.SendMail();
  EXPECT_EQ(s.Mensagem()["rcpt_tos"], json::array({"cliente@teste.com.br"}));

  // Without the test CA the server's certificate is refused.
  m.CAFile.clear();
  m.AddAddress("cliente@teste.com.br");
  // Uses the same component and server as the good send above, so the removed CA file is the only
  // setting that differs.
  const std::string erro = Falha([&] { m.SendMail(); });
  EXPECT_TRUE(StartsStr("SMTP Error: Server certificate not accepted: ", erro)) << erro;
  EXPECT_NE(erro.find("certificate problem"), std::string::npos) << erro;
}

TEST(VexaMail, ServerNotInformed) {
  TVexaMail m;
  m.Host = "";
  m.AddAddress("cliente@teste.com.br");
  EXPECT_EQ(Falha([&] { m.SendMail(); }), "SMTP Error: Server not informed");
  // The message is emptied even when the send fails before any connection.
  EsperarMensagemVazia(m);
}

// ---------------------------------------------------------------------------------------
// Message contents

TEST(VexaMail, LinesWithDotsArriveAsWritten) {
  ServidorSmtp s;
  TVexaMail m;
  Configurar(m, s);
  m.AddAddress("cliente@teste.com.br");
  m.Subject = "pontos";
  // In SMTP a line with a single dot ends the message, so the sender doubles leading dots and the
  // receiver removes the extra one. These lines come back unchanged only if both sides do so.
  m.AltBody = {".", "..", ".fim", "meio."};
  m.SendMail();
  EXPECT_EQ(Parte(s.Mensagem()["tree"], {0})["text"], ".\r\n..\r\n.fim\r\nmeio.\r\n");
}

TEST(VexaMail, HeaderValuesWithLineBreaksAreRefused) {
  ServidorSmtp s;
  struct Caso {
    // Also the end of the expected error text, so it must match the name that the component gives
    // the field.
    const char* campo;
    // Puts one line break into a message that is otherwise valid. The rows use both CRLF and a
    // lone LF.
    std::function<void(TVexaMail&)> preparar;
  } casos[] = {
      {"Subject", [](TVexaMail& m) { m.Subject = "Nota\r\nBcc: intruso@x.com"; }},
      {"From", [](TVexaMail& m) { m.FromName = "Empresa\nBcc: intruso@x.com"; }},
      {"To", [](TVexaMail& m) { m.AddAddress("cliente@teste.com.br", "Nome\r\nBcc: intruso@x.com"); }},
      {"Reply-To", [](TVexaMail& m) { m.AddReplyTo("resp@x.com\r\nBcc: intruso@x.com"); }},
      {"custom header", [](TVexaMail& m) { m.MIMEMess.Header.CustomHeaders = {"X-A: 1\r\nBcc: intruso@x.com"}; }},
      {"attachment name",
       [](TVexaMail& m) {
         // The stream is gone when the lambda returns. That works because the attachment keeps its
         // own copy.
         TMemoryStream st("x");
         m.AddAttachment(&st, "a.txt\r\nBcc: intruso@x.com");
       }},
      {"part description",
       [](TVexaMail& m) {
         TMemoryStream st("x");
         m.AddAttachment(&st, "a.txt");
         // Set after adding, because AddAttachment takes the description from the name. The file
         // name stays valid, so the error must name the description.
         m.Attachments[0]->Description = "a\nBcc: intruso@x.com";
       }},
  };
  for (const auto& c : casos) {
    TVexaMail m;
    Configurar(m, s);
    m.AddAddress("cliente@teste.com.br");
    m.Subject = "x";
    // Runs after the defaults above, so the row's value replaces the valid one where both set the
    // same field.
    c.preparar(m);
    EXPECT_EQ(Falha([&] { m.SendMail(); }), std::string("Invalid e-mail header: line break in ") + c.campo);
    EsperarMensagemVazia(m);
  }
  // Nothing reached the server.
  EXPECT_TRUE(s.Comandos().empty());

  TVexaMail m;
  Configurar(m, s);
  m.MIMEMess.Header.CustomHeaders = {"Sem dois pontos"};
  // Building alone already makes this check; no send is needed.
  EXPECT_EQ(Falha([&] { m.BuildMimeMess(); }), "Invalid e-mail header line: Sem dois pontos");
}

TEST(VexaMail, Attachments) {
  TempDir dir;
  TVexaMail m;
  // From a stream with a blank description: "file_" and the time, as name and description.
  TMemoryStream st("conteúdo");
  // Moves the position away from the start to show that the copy does not begin at the current
  // position.
  st.SetPosition(3);
  m.AddAttachment(&st, "  ");
  ASSERT_EQ(m.Attachments.Count(), 1);
  // The digits depend on the time of the run, so only the pattern can be checked.
  EXPECT_TRUE(std::regex_match(m.Attachments[0]->Description, std::regex("file_[0-9]{9}")))
      << m.Attachments[0]->Description;
  EXPECT_EQ(m.Attachments[0]->FileName, m.Attachments[0]->Description);
  // Without a disposition argument an attachment is inline.
  EXPECT_EQ(m.Attachments[0]->Disposition, TMailAttachmentDisposition::adInline);
  // The whole stream is copied: later changes of the caller's stream do not reach it.
  st.SetPosition(0);
  st.WriteString("XX");
  EXPECT_EQ(m.Attachments[0]->Stream().DataString(), "conteúdo");

  // From a file: its content now, its name without folder as description.
  WriteFile(dir / "nota.pdf", "%PDF");
  m.AddAttachment((dir / "nota.pdf").string());
  EXPECT_EQ(m.Attachments[1]->Description, "nota.pdf");
  // The file name keeps the full path, while the description holds only the last part.
  EXPECT_EQ(m.Attachments[1]->FileName, (dir / "nota.pdf").string());
  EXPECT_EQ(m.Attachments[1]->Stream().DataString(), "%PDF");

  // Failures take the exception path.
  EXPECT_EQ(Falha([&] { m.AddAttachment((dir / "falta.pdf").string()); }), "Add Attachment: File not Exists.");
  // The cast picks the stream overload explicitly.
  EXPECT_EQ(Falha([&] { m.AddAttachment(static_cast<TStream*>(nullptr)); }), "Add Attachment: Access Violation.");
  std::string visto;
  m.OnMailException = [&](TVexaMail&, const std::exception& e, bool& throwIt) {
    visto = e.what();
    // Answering false turns the failure into EAbort, while the handler still sees the original
    // message.
    throwIt = false;
  };
  EXPECT_THROW(m.AddAttachment((dir / "falta.pdf").string()), EAbort);
  EXPECT_EQ(visto, "Add Attachment: File not Exists.");
  // None of the three failed calls left an entry in the list.
  EXPECT_EQ(m.Attachments.Count(), 2);

  // Items copy each other whole.
  TMailAttachment copia;
  copia.Assign(*m.Attachments[1]);
  EXPECT_EQ(copia.Stream().DataString(), "%PDF");
  EXPECT_EQ(copia.FileName, m.Attachments[1]->FileName);
  copia.Clear();
  EXPECT_TRUE(copia.FileName.empty() && copia.Description.empty() && copia.Stream().Size() == 0);
}

TEST(VexaMail, Settings) {
  TVexaMail m;
  EXPECT_EQ(m.Host, "127.0.0.1");
  EXPECT_EQ(m.Port, "25");
  EXPECT_EQ(m.Attempts(), 3);
  // Zero is raised to one, so a step is tried at least once.
  m.SetAttempts(0);
  EXPECT_EQ(m.Attempts(), 1);
  m.SetAttempts(5);
  EXPECT_EQ(m.Attempts(), 5);

  TVexaDFe outro;
  // Assign accepts only a source of the mail component's class.
  EXPECT_EQ(Falha([&] { m.Assign(outro); }), "Source must be TVexaMail");
}

TEST(VexaMail, AssignCopiesSettingsAndMessage) {
  TVexaMail a;
  // Uses values other than the defaults, so that a field left out of Assign shows up in the
  // comparisons below.
  a.Host = "smtp.empresa.com.br";
  a.Port = "587";
  a.Username = "u";
  a.Password = "p";
  a.SetSSL = true;
  a.SetTLS = true;
  a.SSLType = LT_TLSv1_3;
  a.CAFile = "/etc/ca.pem";
  a.Priority = MP_low;
  a.ReadingConfirmation = true;
  a.DeliveryConfirmation = true;
  a.IsHTML = true;
  a.UseThread = true;
  a.TimeOut = 1234;
  a.SetAttempts(7);
  a.From = "f@x.com";
  a.FromName = "F";
  a.DefaultCharset = ISO_8859_1;
  a.IDECharset = CP1252;
  int eventos = 0;
  // The handler counts in a local variable. When the copy's handler is called later, the same
  // counter must rise, which shows that the event was taken over.
  a.OnAfterMailProcess = [&](TVexaMail&) { ++eventos; };
  a.AddAddress("t@x.com");
  a.AddCC("c@x.com");
  a.AddBCC("b@x.com");
  a.AddReplyTo("r@x.com");
  a.Subject = "S";
  a.Body = {"<b>B</b>"};
  a.AltBody = {"B"};
  a.MIMEMess.Header.Organization = "O";
  a.MIMEMess.Header.CustomHeaders = {"X-A: 1"};
  // The fraction .5 is exact in binary, so the copied date can be compared without a tolerance.
  a.MIMEMess.Header.Date = 45000.5;
  TMemoryStream st("dados");
  a.AddAttachment(&st, "a.bin", TMailAttachmentDisposition::adAttachment);

  TVexaMail b;
  b.Assign(a);
  EXPECT_EQ(b.Host, a.Host);
  EXPECT_EQ(b.Port, a.Port);
  EXPECT_EQ(b.Username, a.Username);
  EXPECT_EQ(b.Password, a.Password);
  EXPECT_TRUE(b.SetSSL && b.SetTLS && b.ReadingConfirmation && b.DeliveryConfirmation && b.IsHTML && b.UseThread);
  EXPECT_EQ(b.SSLType, LT_TLSv1_3);
  EXPECT_EQ(b.CAFile, a.CAFile);
  EXPECT_EQ(b.Priority, MP_low);
  EXPECT_EQ(b.TimeOut, 1234);
  EXPECT_EQ(b.Attempts(), 7);
  EXPECT_EQ(b.From, a.From);
  EXPECT_EQ(b.FromName, a.FromName);
  EXPECT_EQ(b.DefaultCharset, ISO_8859_1);
  EXPECT_EQ(b.IDECharset, CP1252);
  ASSERT_TRUE(b.OnAfterMailProcess);
  b.OnAfterMailProcess(b);
  EXPECT_EQ(eventos, 1);
  EXPECT_EQ(b.MIMEMess.Header.ToList, a.MIMEMess.Header.ToList);
  EXPECT_EQ(b.MIMEMess.Header.CCList, a.MIMEMess.Header.CCList);
  EXPECT_EQ(b.MIMEMess.Header.Organization, "O");
  EXPECT_EQ(b.MIMEMess.Header.CustomHeaders, a.MIMEMess.Header.CustomHeaders);
  EXPECT_EQ(b.MIMEMess.Header.Date, 45000.5);
  EXPECT_EQ(b.BCC, a.BCC);
  EXPECT_EQ(b.ReplyTo, a.ReplyTo);
  EXPECT_EQ(b.Subject, "S");
  EXPECT_EQ(b.Body, a.Body);
  EXPECT_EQ(b.AltBody, a.AltBody);
  // The attachments are copies: the source can be refilled at once.
  ASSERT_EQ(b.Attachments.Count(), 1);
  // The pointers must differ: each component has attachment items of its own.
  EXPECT_NE(b.Attachments[0], a.Attachments[0]);
  // Emptying the source shows that the copy does not depend on the source's attachment data.
  a.Clear();
  EXPECT_EQ(b.Attachments[0]->Stream().DataString(), "dados");
  EXPECT_EQ(b.Attachments[0]->Disposition, TMailAttachmentDisposition::adAttachment);
}

TEST(VexaMail, SaveToFileAndStream) {
  TempDir dir;
  TVexaMail m;
  m.From = "emissor@empresa.com.br";
  m.Username = "fiscal";
  m.Password = "s3nh@-secreta";
  m.AddAddress("cliente@teste.com.br");
  m.Subject = "Arquivo";
  m.AltBody = {"texto"};
  const std::string arq = (dir / "mensagem.eml").string();
  m.SaveToFile(arq);
  const std::string conteudo = ReadFile(arq);
  // The file must hold the same bytes that the component keeps from building the message.
  EXPECT_EQ(conteudo, m.ArqMIMe.DataString());
  EXPECT_NE(conteudo.find("X-Mailer: VexaMail\r\n"), std::string::npos);
  EXPECT_NE(conteudo.find("Subject: Arquivo\r\n"), std::string::npos);
  // Searches for the start of the password, so a part of it would be found as well.
  EXPECT_EQ(conteudo.find("s3nh@"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat(arq.c_str(), &st), 0);
  // The mask removes the file type bits. What remains must let the owner read and write and give
  // nobody else access.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Building does not clear the message.
  EXPECT_EQ(m.Subject, "Arquivo");

  TMemoryStream destino;
  EXPECT_TRUE(m.SaveToStream(destino));
  // Both outputs must match byte for byte, so nothing in the message may change between the two
  // savings.
  EXPECT_EQ(destino.DataString(), conteudo);
}

// ---------------------------------------------------------------------------------------
// Worker thread

TEST(VexaMail, ThreadSendRunsTheEventsInTheCallersThread) {
  ServidorSmtp s;
  TVexaMail m;
  Configurar(m, s);
  // The events are compared with this thread, the one that starts the sends.
  const auto eu = std::this_thread::get_id();
  std::vector<TMailStatus> passos;
  // Plain variables are enough for the handlers, because the events are expected to run in this
  // thread only.
  bool foraDaThread = false;
  int depois = 0;
  const TVexaMail* remetente = nullptr;
  m.OnMailProcess = [&](TVexaMail&, TMailStatus st) {
    passos.push_back(st);
    // Once set, the flag stays set, so a single event in another thread is not lost.
    foraDaThread |= std::this_thread::get_id() != eu;
  };
  m.OnAfterMailProcess = [&](TVexaMail& sender) {
    ++depois;
    remetente = &sender;
    foraDaThread |= std::this_thread::get_id() != eu;
  };
  m.UseThread = true;
  m.AddAddress("primeiro@teste.com.br");
  m.Subject = "Primeira";
  TMemoryStream st("anexo");
  m.AddAttachment(&st, "a.txt");
  // UseThread makes this call hand a copy to a worker thread and return.
  m.Send();
  // The caller's component is untouched and may be refilled at once.
  EXPECT_EQ(m.Subject, "Primeira");
  EXPECT_EQ(m.Attachments.Count(), 1);
  m.Clear();
  m.AddAddress("segundo@teste.com.br");
  m.Subject = "Segunda";
  SendEmailByThread(&m);
  // The events run in this thread while it waits here. Reading the server's record before this
  // returns true could miss a message.
  ASSERT_TRUE(WaitForMailThreads(30000));

  EXPECT_FALSE(foraDaThread);
  // One call for each send, although the component was cleared between them.
  EXPECT_EQ(depois, 2);
  EXPECT_NE(remetente, &m);  // the events name the copy
  EXPECT_EQ(std::count(passos.begin(), passos.end(), pmsDone), 2);
  auto msgs = s.Mensagens();
  ASSERT_EQ(msgs.size(), 2u);
  // One send at a time; the two threads may take their turns in either order.
  if (msgs[0]["rcpt_tos"] != json::array({"primeiro@teste.com.br"})) std::swap(msgs[0], msgs[1]);
  EXPECT_EQ(msgs[0]["rcpt_tos"], json::array({"primeiro@teste.com.br"}));
  // No plain body was set, so the one text part here is the attached a.txt.
  EXPECT_EQ(Arvore(msgs[0]["tree"]), "multipart/mixed[text/plain]");
  EXPECT_EQ(msgs[1]["rcpt_tos"], json::array({"segundo@teste.com.br"}));
  const auto cmds = s.Comandos();
  // Each send reaches QUIT before the next EHLO. Mixed sequences would mean that two sends ran at
  // once.
  EXPECT_EQ(cmds, (std::vector<std::string>{"EHLO", "EHLO", "MAIL", "RCPT", "DATA", "QUIT", "EHLO", "EHLO", "MAIL",
                                            "RCPT", "DATA", "QUIT"}));
  // Unlike a direct send, a thread send leaves the caller's message filled.
  EXPECT_EQ(m.Subject, "Segunda");
}

TEST(VexaMail, ThreadSendFailureReachesTheCaller) {
  ServidorSmtp s;
  TVexaMail m;
  Configurar(m, s);
  // The copy carries every setting: delivery confirmation makes this server refuse.
  m.DeliveryConfirmation = true;
  const auto eu = std::this_thread::get_id();
  std::string visto;
  bool throwInicial = true;
  bool naThread = false;
  m.OnMailException = [&](TVexaMail&, const std::exception& e, bool& throwIt) {
    visto = e.what();
    // Keeps the value the flag arrived with: false here, while a direct send passes true.
    throwInicial = throwIt;
    naThread = std::this_thread::get_id() == eu;
    throwIt = true;  // whatever it answers, the thread's send ends silently
  };
  m.AddAddress("cliente@teste.com.br");
  m.Subject = "x";
  // The argument asks for the thread although UseThread was not set. The failure must not surface
  // in this call.
  EXPECT_NO_THROW(m.Send(true));
  ASSERT_TRUE(WaitForMailThreads(30000));
  EXPECT_EQ(visto, "SMTP Error: The SMTP Server does not support Delivery Status Notification");
  EXPECT_FALSE(throwInicial);
  EXPECT_TRUE(naThread);
  // The send ran on a copy, so the error text has to be handed back to the caller's component.
  EXPECT_EQ(m.GetLastSmtpError(), visto);
  EXPECT_TRUE(s.Mensagens().empty());
  // The caller's message is left as it was.
  EXPECT_EQ(m.Subject, "x");

  // Without a handler the failure is still kept.
  TVexaMail outro;
  outro.Host = "";
  SendEmailByThread(&outro);
  ASSERT_TRUE(WaitForMailThreads(30000));
  EXPECT_EQ(outro.GetLastSmtpError(), "SMTP Error: Server not informed");

  // A missing component is refused at once in the calling thread.
  EXPECT_EQ(Falha([] { SendEmailByThread(nullptr); }), "MailToClone not specified");
}

TEST(VexaMail, SynchronizeRunsCallsInTheTargetThread) {
  // The target belongs to this thread and is handed to the worker, which has its calls run here.
  auto alvo = CurrentSyncTarget();
  std::thread::id onde;
  // Written by the worker and read in the loop below, hence atomic.
  std::atomic<bool> pronto{false};
  std::thread t([&] {
    Synchronize(alvo, [&] { onde = std::this_thread::get_id(); });
    // An exception of the call reaches the thread that asked for it.
    try {
      Synchronize(alvo, [] { throw Exception("falhou"); });
    } catch (const Exception& e) {
      if (std::string(e.what()) == "falhou") pronto = true;
    }
  });
  // The worker waits until this thread has run its calls, so they are served before the join;
  // joining first would leave both threads waiting for each other. The loop ends as soon as pronto
  // is set, after 3000 rounds at the latest.
  for (int i = 0; i < 3000 && !pronto; ++i) CheckSynchronize(10);
  t.join();
  EXPECT_EQ(onde, std::this_thread::get_id());
  EXPECT_TRUE(pronto);

  // A thread that has ended takes no more calls.
  std::shared_ptr<TSyncTarget> encerrado;
  // The shared pointer keeps the target object beyond the end of its thread. The join makes it
  // readable here.
  std::thread([&] { encerrado = CurrentSyncTarget(); }).join();
  bool rodou = false;
  // The refused call reports false instead of waiting for a thread that no longer exists.
  EXPECT_FALSE(Synchronize(encerrado, [&] { rodou = true; }));
  EXPECT_FALSE(rodou);
}

// ---------------------------------------------------------------------------------------
// The document component sends through a linked mail component

TEST(VexaMail, DocumentComponentSendsForReal) {
  ServidorSmtp s;
  TempDir dir;
  WriteFile(dir / "danfse.pdf", "%PDF-1.4");
  // Declared before nfse and therefore destroyed after it, which keeps the linked pointer valid
  // for as long as nfse exists.
  TVexaMail m;
  Configurar(m, s);
  TVexaNFSeX nfse;
  nfse.SetMAIL(&m);
  // The body is given as HTML, but the component's IsHTML was not set, so the text is expected to
  // arrive plain and without tags.
  const std::vector<std::string> corpo{"<p>Prezado cliente,</p>", "<p>segue a <b>NFS-e</b>.</p>"};
  const std::vector<std::string> cc{"contador@cliente.com.br"}, bcc{"arquivo@empresa.com.br"},
      resp{"fiscal@empresa.com.br"}, anexos{(dir / "danfse.pdf").string()};
  TMemoryStream xml("<CompNfse/>");
  // The lists and the stream go in by pointer, and the later calls leave most of them out.
  nfse.EnviarEmail("cliente@cliente.com.br", "NFS-e 123", &corpo, &cc, &anexos, &xml, "123-nfse.xml", &resp, &bcc);

  const json msg = s.Mensagem();
  EXPECT_EQ(msg["rcpt_tos"],
            json::array({"cliente@cliente.com.br", "contador@cliente.com.br", "arquivo@empresa.com.br"}));
  EXPECT_EQ(Cabecalho(msg, "Subject"), "NFS-e 123");
  EXPECT_EQ(Cabecalho(msg, "Reply-To"), "fiscal@empresa.com.br");
  // The XML from the stream comes before the files of the list; the indexes used below depend on
  // this order.
  EXPECT_EQ(Arvore(msg["tree"]), "multipart/mixed[text/plain,application/xml,application/pdf]");
  EXPECT_EQ(Parte(msg["tree"], {0})["text"], "Prezado cliente,\r\nsegue a NFS-e.\r\n");
  EXPECT_EQ(Parte(msg["tree"], {1})["filename"], "123-nfse.xml");
  EXPECT_EQ(Parte(msg["tree"], {1})["disposition"], "attachment");
  EXPECT_EQ(Parte(msg["tree"], {2})["filename"], "danfse.pdf");
  EsperarMensagemVazia(m);

  // Line breaks of the HTML are line breaks of the plain text.
  const std::vector<std::string> quebras{"Prezado cliente,<br>segue a <b>NFS-e</b>.<BR/>Atenciosamente,<br />Empresa"};
  nfse.EnviarEmail("cliente@cliente.com.br", "NFS-e 123", &quebras);
  EXPECT_EQ(Parte(s.Mensagens().back()["tree"], {0})["text"],
            "Prezado cliente,\r\nsegue a NFS-e.\r\nAtenciosamente,\r\nEmpresa\r\n");

  // With the component's UseThread the send goes to a worker thread.
  m.UseThread = true;
  // A plain bool is enough, because the handler runs in this thread during the wait below.
  bool feito = false;
  m.OnAfterMailProcess = [&](TVexaMail&) { feito = true; };
  nfse.EnviarEmail("cliente@cliente.com.br", "NFS-e 124");
  ASSERT_TRUE(WaitForMailThreads(30000));
  EXPECT_TRUE(feito);
  // One message from each of the three calls, direct or by thread.
  EXPECT_EQ(s.Mensagens().size(), 3u);
}
