// SMTP client of the e-mail component, over libcurl.
//
// libcurl opens the connection (CURLOPT_CONNECT_ONLY): greeting, EHLO, TLS from the first
// byte ("smtps://") or by STARTTLS, and authentication. The rest of the dialogue is ours,
// through curl_easy_send/curl_easy_recv: a fresh EHLO to read the extensions (libcurl
// keeps them to itself), MAIL FROM with SIZE and the delivery-status return, RCPT TO with
// the notification request, DATA with dot-stuffing, QUIT.
//
// The server is always verified (system CA bundle plus an optional CA file, TLS 1.2 or
// newer). Credentials never travel without TLS: with a user name set, STARTTLS is
// required when the connection does not start with TLS, and a server without it is left
// before AUTH. The password never appears in the texts the client gives.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

struct TSmtpConfig {
  std::string Host;
  std::string Port = "25";
  std::string Username;
  std::string Password;
  // TLS from the first byte of the connection.
  bool FullSSL = false;
  // Upgrade by STARTTLS when the server offers it (required anyway when a user name is set).
  bool AutoTLS = false;
  // Lowest TLS version 1.3 instead of 1.2.
  bool Tls13 = false;
  // PEM file of further trusted authorities, besides the system's; empty: none.
  std::string CAFile;
  // Time-out of the connection and of each wait for the server, in milliseconds.
  int TimeoutMs = 60000;
  // Longest server reply accepted (all lines of it), in bytes.
  size_t MaxReplySize = 64 * 1024;
};

class TSmtpClient {
public:
  explicit TSmtpClient(TSmtpConfig AConfig);
  ~TSmtpClient();
  TSmtpClient(const TSmtpClient&) = delete;
  TSmtpClient& operator=(const TSmtpClient&) = delete;

  const TSmtpConfig& Config() const { return FConfig; }

  // Connects, sets up TLS as configured, authenticates when a user name is set, then
  // reads the server's extensions with a fresh EHLO. A connection left open by an earlier
  // call is closed first.
  bool Login();
  // The last Login stopped because the connection had no TLS and a user name is set.
  bool TlsRequired() const { return FTlsRequired; }
  // The last Login failed because the server refused the credentials (or offered no
  // way to present them): trying again would only count another failure against the
  // account.
  bool AuthenticationRefused() const;
  // The last Login failed because the server's certificate did not pass verification
  // (untrusted issuer, wrong name, expired, ...); SockErrorDesc names the problem.
  bool CertificateRefused() const;
  // Extension keywords of the last EHLO answer, upper case, with their parameters
  // ("SIZE 10485760", "DSN").
  const std::vector<std::string>& Extensions() const { return FExtensions; }
  bool FindCap(std::string_view AKeyword) const;

  // MAIL FROM; ASize > 0 adds SIZE=ASize, AReturnFull adds RET=FULL.
  bool MailFrom(const std::string& AAddress, int64_t ASize, bool AReturnFull);
  // RCPT TO; ANotify adds NOTIFY=SUCCESS,FAILURE.
  bool MailTo(const std::string& AAddress, bool ANotify);
  // DATA and the message (CR LF lines, dot-stuffed here), then the closing dot.
  bool MailData(std::string_view AMessage);
  bool Logout();
  // Closes the connection (no further command).
  void Close();
  bool Connected() const;

  // The server's last reply: its code and its lines joined by CR LF.
  int ResultCode() const { return FResultCode; }
  const std::string& ResultString() const { return FResultString; }
  // The last transport failure: libcurl's code and its description; 0 and empty when the
  // last step failed only by the server's reply.
  int SockErrorCode() const { return FSockErrorCode; }
  const std::string& SockErrorDesc() const { return FSockErrorDesc; }

private:
  struct Conexao;
  bool Command(const std::string& ALine, std::initializer_list<int> AExpected);
  bool SendBytes(std::string_view ABytes);
  bool ReadReply();
  bool Ehlo();
  void TransportFailure(int ACode, const std::string& ADesc);
  void SetReply(const std::string& AReply);
  std::string Mask(std::string AText) const;

  TSmtpConfig FConfig;
  std::unique_ptr<Conexao> FConexao;
  std::string FEntrada;  // received bytes not yet taken as a reply
  std::vector<std::string> FExtensions;
  bool FTlsRequired = false;
  int FResultCode = 0;
  std::string FResultString;
  int FSockErrorCode = 0;
  std::string FSockErrorDesc;
};

}  // namespace vexa
