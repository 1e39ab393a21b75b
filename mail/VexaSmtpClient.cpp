/*
 * Speaks SMTP over a connection that libcurl opens. Login lets libcurl connect, negotiate TLS and
 * authenticate, then asks the server for its extensions; after it come MailFrom, MailTo for each
 * recipient, MailData and Logout, which send their lines through Command. The outcome is left in
 * two pairs of fields, the server's reply and the transport failure, both with the password
 * masked. Command resets both pairs, so they must be read before the next one.
 */
#include "VexaSmtpClient.hpp"

#include <cctype>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include <curl/curl.h>

#include "VexaCertStore.hpp"
#include "VexaHttpClient.hpp"
#include "VexaMailMime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

using Relogio = std::chrono::steady_clock;

void IniciarCurl() {
  static const bool iniciado = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)iniciado;
}

// The name this machine gives in EHLO: its host name when it is a plain name.
std::string NomeEhlo() {
  char nome[256] = {0};
  if (gethostname(nome, sizeof nome - 1) != 0) return "localhost";
  std::string r;
  for (const char* p = nome; *p; ++p) {
    const char c = *p;
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.')) return "localhost";
    r += c;
  }
  return r.empty() ? "localhost" : r;
}

// The host as it goes into the URL; empty when it is not a host name or an IP address.
std::string HostDaUrl(const std::string& AHost) {
  if (AHost.empty()) return "";
  bool ipv6 = false;
  for (char c : AHost) {
    if (c == ':') {
      ipv6 = true;
      continue;
    }
    // Characters such as a slash or an at sign would change how the URL is split, so they empty
    // the result.
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_')) return "";
  }
  return ipv6 ? "[" + AHost + "]" : AHost;
}

bool PortaValida(const std::string& APorta) {
  // At most five digits keep std::stoi from overflowing: 99999 is the largest value it sees, and
  // the range check below refuses it.
  if (APorta.empty() || APorta.size() > 5) return false;
  for (char c : APorta)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  const int p = std::stoi(APorta);
  return p > 0 && p < 65536;
}

// A reply line ends its reply when it is "ddd" or "ddd text" (not "ddd-text").
bool UltimaLinha(const std::string& ALinha) {
  return ALinha.size() >= 3 && std::isdigit(static_cast<unsigned char>(ALinha[0])) &&
         std::isdigit(static_cast<unsigned char>(ALinha[1])) && std::isdigit(static_cast<unsigned char>(ALinha[2])) &&
         (ALinha.size() == 3 || ALinha[3] == ' ');
}

// Texts given to the server as command arguments: no control character, no angle bracket.
bool ArgumentoSeguro(std::string_view s) {
  if (s.empty()) return false;
  // A line break would end the command, and an angle bracket would close the address early.
  for (unsigned char c : s)
    if (c < 32 || c == 127 || c == '<' || c == '>') return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------

struct TSmtpClient::Conexao {
  CURL* easy = nullptr;
  curl_socket_t sock = CURL_SOCKET_BAD;
  char erro[CURL_ERROR_SIZE] = {0};
  // The server's lines as libcurl received them while connecting: bytes not yet a whole
  // line, lines of the reply being received, the last whole reply.
  std::string pendente;
  std::string linhas;
  std::string ultimaResposta;
  const TSmtpConfig* config = nullptr;

  ~Conexao() {
    if (easy) curl_easy_cleanup(easy);
  }

  // Collects what the server says while libcurl runs the dialogue, so that Login can report the
  // server's own words. Lines are gathered until UltimaLinha accepts one: 250-A followed by 250 B
  // becomes one reply of two lines.
  static int OnDebug(CURL*, curl_infotype tipo, char* dados, size_t n, void* user) {
    if (tipo != CURLINFO_HEADER_IN) return 0;
    auto* c = static_cast<Conexao*>(user);
    if (c->pendente.size() + n > c->config->MaxReplySize) return 0;
    c->pendente.append(dados, n);
    size_t fim;
    while ((fim = c->pendente.find('\n')) != std::string::npos) {
      std::string linha = TrimRight(c->pendente.substr(0, fim));
      c->pendente.erase(0, fim + 1);
      c->linhas += (c->linhas.empty() ? "" : "\r\n") + linha;
      if (UltimaLinha(linha)) {
        c->ultimaResposta = c->linhas;
        c->linhas.clear();
      }
    }
    return 0;
  }

  static CURLcode OnSslContext(CURL*, void* sslctx, void* user) {
    const auto* c = static_cast<Conexao*>(user);
    return platform::AddCaFileToTlsContext(sslctx, c->config->CAFile) ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
  }
};

// A time-out of zero or less becomes 60000 ms, so that each wait has an end.
TSmtpClient::TSmtpClient(TSmtpConfig AConfig) : FConfig(std::move(AConfig)) {
  if (FConfig.TimeoutMs <= 0) FConfig.TimeoutMs = 60000;
}

TSmtpClient::~TSmtpClient() { Close(); }

// Unread bytes go with the connection, else the next one would take them for its first reply. The
// result fields stay, so a caller can still read them after Logout or a failed Login.
void TSmtpClient::Close() {
  FConexao.reset();
  FEntrada.clear();
}

bool TSmtpClient::Connected() const { return FConexao && FConexao->sock != CURL_SOCKET_BAD; }

bool TSmtpClient::FindCap(std::string_view AKeyword) const {
  const std::string chave = UpperCase(AKeyword);
  // Ehlo stored the entries in upper case. The keyword SIZE matches "SIZE" and "SIZE 1000" but not
  // "SIZEX".
  for (const std::string& e : FExtensions)
    if (e == chave || StartsStr(chave + " ", e)) return true;
  return false;
}

// Looks at the last transport code, so the answer holds only until the next command or Login
// resets it.
bool TSmtpClient::AuthenticationRefused() const { return FSockErrorCode == CURLE_LOGIN_DENIED; }

bool TSmtpClient::CertificateRefused() const {
  return FSockErrorCode == CURLE_PEER_FAILED_VERIFICATION || FSockErrorCode == CURLE_SSL_INVALIDCERTSTATUS ||
         FSockErrorCode == CURLE_SSL_PINNEDPUBKEYNOTMATCH;
}

std::string TSmtpClient::Mask(std::string AText) const {
  if (FConfig.Password.empty()) return AText;
  // The password may appear as it is, in Base64 as AUTH LOGIN sends it, or inside the Base64 block
  // of AUTH PLAIN, with or without a leading identity.
  const std::string segredos[] = {
      FConfig.Password,
      platform::Base64Encode(FConfig.Password),
      platform::Base64Encode(std::string(1, '\0') + FConfig.Username + std::string(1, '\0') + FConfig.Password),
      platform::Base64Encode(FConfig.Username + std::string(1, '\0') + FConfig.Username + std::string(1, '\0') +
                             FConfig.Password)};
  for (const std::string& s : segredos) {
    if (s.empty()) continue;
    size_t p;
    while ((p = AText.find(s)) != std::string::npos) AText.replace(p, s.size(), "****");
  }
  return AText;
}

void TSmtpClient::TransportFailure(int ACode, const std::string& ADesc) {
  FSockErrorCode = ACode;
  FSockErrorDesc = Mask(ADesc);
}

void TSmtpClient::SetReply(const std::string& AReply) {
  FResultString = Mask(AReply);
  // Every line of a reply carries its code; the last one counts.
  const size_t nl = AReply.rfind('\n');
  const std::string ultima = nl == std::string::npos ? AReply : AReply.substr(nl + 1);
  // Taken from the unmasked text, since masking could alter digits. An empty reply, or a last line
  // that does not end a reply, gives 0.
  FResultCode = UltimaLinha(ultima) ? std::atoi(ultima.substr(0, 3).c_str()) : 0;
}

bool TSmtpClient::Login() {
  Close();
  FTlsRequired = false;
  FExtensions.clear();
  FResultCode = 0;
  FResultString.clear();
  TransportFailure(0, "");

  const std::string host = HostDaUrl(FConfig.Host);
  if (host.empty() || !PortaValida(FConfig.Port)) {
    TransportFailure(CURLE_URL_MALFORMAT, "Invalid SMTP server address");
    return false;
  }
  IniciarCurl();
  auto c = std::make_unique<Conexao>();
  c->config = &FConfig;
  c->easy = curl_easy_init();
  if (!c->easy) {
    TransportFailure(CURLE_FAILED_INIT, "curl_easy_init failed");
    return false;
  }
  CURL* e = c->easy;
  // libcurl takes the name it gives in EHLO from the path of an SMTP URL.
  const std::string url = std::string(FConfig.FullSSL ? "smtps://" : "smtp://") + host + ":" + FConfig.Port + "/" + NomeEhlo();
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // Stops after connection, TLS and login; from there the commands go through curl_easy_send and
  // curl_easy_recv.
  curl_easy_setopt(e, CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, c->erro);
  curl_easy_setopt(e, CURLOPT_PROXY, "");  // mail never goes through a proxy of the environment
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(FConfig.TimeoutMs));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(FConfig.TimeoutMs));
  // Without verbose mode libcurl does not call the debug function, and the server's reply would
  // stay empty.
  curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, &Conexao::OnDebug);
  curl_easy_setopt(e, CURLOPT_DEBUGDATA, c.get());

  // TLS: always verified, never below 1.2.
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  const long tls = FConfig.Tls13 ? CURL_SSLVERSION_TLSv1_3 : CURL_SSLVERSION_TLSv1_2;
  curl_easy_setopt(e, CURLOPT_SSLVERSION, tls | CURL_SSLVERSION_MAX_DEFAULT);
  curl_easy_setopt(e, CURLOPT_CA_CACHE_TIMEOUT, 0L);  // the store may get this connection's extra CAs
  curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &Conexao::OnSslContext);
  curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, c.get());

  const bool comLogin = !FConfig.Username.empty();
  if (!FConfig.FullSSL) {
    // With a login, TLS is demanded. Without one, AutoTLS upgrades when the server offers STARTTLS
    // and otherwise goes on in plain text. FullSSL needs none of this, being encrypted from the
    // first byte.
    long uso = CURLUSESSL_NONE;
    if (comLogin)
      uso = CURLUSESSL_ALL;  // no credential over a connection without TLS
    else if (FConfig.AutoTLS)
      uso = CURLUSESSL_TRY;
    curl_easy_setopt(e, CURLOPT_USE_SSL, uso);
  }
  if (comLogin) {
    curl_easy_setopt(e, CURLOPT_USERNAME, FConfig.Username.c_str());
    curl_easy_setopt(e, CURLOPT_PASSWORD, FConfig.Password.c_str());
  }

  const CURLcode rc = curl_easy_perform(e);
  // Set before the result is checked, so a failed connection still shows the server's last reply.
  SetReply(c->ultimaResposta);
  if (rc != CURLE_OK) {
    if (rc == CURLE_USE_SSL_FAILED && comLogin) FTlsRequired = true;
    TransportFailure(rc, c->erro[0] ? c->erro : curl_easy_strerror(rc));
    return false;
  }
  curl_easy_getinfo(e, CURLINFO_ACTIVESOCKET, &c->sock);
  if (c->sock == CURL_SOCKET_BAD) {
    TransportFailure(CURLE_COULDNT_CONNECT, "No connection");
    return false;
  }
  FConexao = std::move(c);
  // libcurl has already greeted the server but does not hand out the extension list; this second
  // EHLO gets it, over TLS if that was negotiated.
  if (!Ehlo()) {
    Close();
    return false;
  }
  return true;
}

bool TSmtpClient::Ehlo() {
  if (!Command("EHLO " + NomeEhlo(), {250})) return false;
  // The first line names the server; each further one is an extension.
  const std::vector<std::string> linhas = SplitLines(FResultString);
  // The first four characters are the code and its separator: "250-SIZE 1000" is stored as "SIZE
  // 1000". Lines with nothing after them are skipped.
  for (size_t i = 1; i < linhas.size(); ++i)
    if (linhas[i].size() > 4) FExtensions.push_back(UpperCase(Trim(linhas[i].substr(4))));
  return true;
}

bool TSmtpClient::SendBytes(std::string_view ABytes) {
  if (!Connected()) {
    TransportFailure(CURLE_SEND_ERROR, "Not connected");
    return false;
  }
  // One deadline for the whole text, not for each piece: when 20000 of 60000 ms are used up, a
  // blocked send waits at most 40000 more.
  const auto fim = Relogio::now() + std::chrono::milliseconds(FConfig.TimeoutMs);
  size_t enviado = 0;
  while (enviado < ABytes.size()) {
    size_t n = 0;
    const CURLcode rc = curl_easy_send(FConexao->easy, ABytes.data() + enviado, ABytes.size() - enviado, &n);
    if (rc == CURLE_OK) {
      enviado += n;
      continue;
    }
    if (rc != CURLE_AGAIN) {
      TransportFailure(rc, curl_easy_strerror(rc));
      return false;
    }
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(fim - Relogio::now()).count();
    pollfd p{FConexao->sock, POLLOUT, 0};
    if (resta <= 0 || poll(&p, 1, static_cast<int>(resta)) == 0) {
      TransportFailure(CURLE_OPERATION_TIMEDOUT, "Timeout");
      return false;
    }
  }
  return true;
}

// Needs an open connection, which SendBytes has checked for Command. Complete lines in FEntrada
// are used up before more is received, and bytes after the reply's last line stay there for the
// next call.
bool TSmtpClient::ReadReply() {
  const auto fim = Relogio::now() + std::chrono::milliseconds(FConfig.TimeoutMs);
  std::string linhas;
  size_t tamanho = 0;
  while (true) {
    size_t nl;
    while ((nl = FEntrada.find('\n')) != std::string::npos) {
      std::string linha = TrimRight(FEntrada.substr(0, nl));
      FEntrada.erase(0, nl + 1);
      linhas += (linhas.empty() ? "" : "\r\n") + linha;
      if (UltimaLinha(linha)) {
        SetReply(linhas);
        return true;
      }
    }
    if (tamanho > FConfig.MaxReplySize) {
      TransportFailure(CURLE_RECV_ERROR, "Server reply too long");
      return false;
    }
    char buf[4096];
    size_t n = 0;
    // Tried before poll, as bytes that TLS has already decrypted no longer show on the socket.
    const CURLcode rc = curl_easy_recv(FConexao->easy, buf, sizeof buf, &n);
    if (rc == CURLE_OK) {
      if (n == 0) {
        TransportFailure(CURLE_RECV_ERROR, "Connection closed by the server");
        return false;
      }
      FEntrada.append(buf, n);
      tamanho += n;
      continue;
    }
    if (rc != CURLE_AGAIN) {
      TransportFailure(rc, curl_easy_strerror(rc));
      return false;
    }
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(fim - Relogio::now()).count();
    pollfd p{FConexao->sock, POLLIN, 0};
    if (resta <= 0 || poll(&p, 1, static_cast<int>(resta)) == 0) {
      TransportFailure(CURLE_OPERATION_TIMEDOUT, "Timeout");
      return false;
    }
  }
}

// False has two causes: with a transport code set, no whole reply came; without one, the server
// answered with a code that is not in AExpected.
bool TSmtpClient::Command(const std::string& ALine, std::initializer_list<int> AExpected) {
  FResultCode = 0;
  FResultString.clear();
  TransportFailure(0, "");
  if (!SendBytes(ALine + "\r\n") || !ReadReply()) return false;
  for (int esperado : AExpected)
    if (FResultCode == esperado) return true;
  return false;
}

// An unusable address gets a local 501 reply and nothing is sent. The caller has to know that the
// server offers SIZE and DSN before asking for them; nothing here checks it.
bool TSmtpClient::MailFrom(const std::string& AAddress, int64_t ASize, bool AReturnFull) {
  if (!ArgumentoSeguro(AAddress)) {
    SetReply("501 Invalid sender address");
    return false;
  }
  std::string cmd = "MAIL FROM:<" + AAddress + ">";
  if (ASize > 0) cmd += " SIZE=" + std::to_string(ASize);
  if (AReturnFull) cmd += " RET=FULL";
  return Command(cmd, {250});
}

bool TSmtpClient::MailTo(const std::string& AAddress, bool ANotify) {
  if (!ArgumentoSeguro(AAddress)) {
    SetReply("501 Invalid recipient address");
    return false;
  }
  std::string cmd = "RCPT TO:<" + AAddress + ">";
  if (ANotify) cmd += " NOTIFY=SUCCESS,FAILURE";
  // 251 also accepts the recipient: the server will forward the mail.
  return Command(cmd, {250, 251});
}

bool TSmtpClient::MailData(std::string_view AMessage) {
  if (!Command("DATA", {354})) return false;
  // If this fails, the server is still collecting message text and would take a further command as
  // part of it.
  if (!SendBytes(SmtpDotStuff(AMessage))) return false;
  // The stuffed text ends with CR LF, so this dot stands alone on its line and ends the message.
  return Command(".", {250});
}

bool TSmtpClient::Logout() {
  const bool ok = Command("QUIT", {221});
  Close();
  return ok;
}

// ---------------------------------------------------------------------------------------

}  // namespace vexa
