/*
 * Sends one HTTP request built from the client's settings and the request's own method, headers
 * and body, then keeps the reply for reading as text or JSON. Execute drives it: it splits the
 * base address, assembles the headers, calls the client's shared transport, and either follows a
 * redirect or stores the response. The address helpers support that loop by turning a Location
 * value into an absolute URL and deciding whether it stays on the starting host and port.
 */
#include "uRESTClient.hpp"

#include "VexaBase.hpp"
#include "VexaHttpClient.hpp"
#include "VexaUtil.Strings.hpp"

namespace quorvane {

namespace {

// Ten hops are followed at most, so one Execute sends up to eleven requests.
constexpr int kMaxRedirecionamentos = 10;

struct TEndereco {
  std::string Esquema;     // lower-case
  std::string Autoridade;  // as written
  std::string Caminho;     // path with its query ("/" when empty)
  bool Valido = false;
};

TEndereco Dividir(const std::string& AUrl) {
  TEndereco e;
  const std::string s = vexa::Trim(AUrl);
  const size_t sep = s.find("://");
  if (sep == std::string::npos || sep == 0) return e;
  e.Esquema = vexa::LowerCase(s.substr(0, sep));
  const size_t ini = sep + 3;
  size_t fim = s.find_first_of("/?#", ini);
  if (fim == std::string::npos) fim = s.size();
  e.Autoridade = s.substr(ini, fim - ini);
  std::string resto = s.substr(fim);
  const size_t frag = resto.find('#');
  if (frag != std::string::npos) resto.erase(frag);
  if (resto.empty() || resto[0] == '?') resto = "/" + resto;
  e.Caminho = resto;
  e.Valido = !e.Autoridade.empty();
  return e;
}

// "host:port" in lower case, with the scheme's default port; empty when the authority
// carries a user part or is malformed.
std::string HostPorta(const TEndereco& e) {
  if (!e.Valido || e.Autoridade.find('@') != std::string::npos) return {};
  std::string a = vexa::LowerCase(e.Autoridade);
  std::string host = a, porta;
  // A bracketed IPv6 host contains colons itself, so the port is looked for only after "]":
  // "[::1]:8443" gives host "[::1]" and port "8443".
  if (!a.empty() && a[0] == '[') {
    const size_t f = a.find(']');
    if (f == std::string::npos) return {};
    host = a.substr(0, f + 1);
    if (f + 1 < a.size()) {
      if (a[f + 1] != ':') return {};
      porta = a.substr(f + 2);
    }
  } else {
    const size_t c = a.find(':');
    if (c != std::string::npos) {
      host = a.substr(0, c);
      porta = a.substr(c + 1);
    }
  }
  if (host.empty()) return {};
  if (porta.empty()) porta = e.Esquema == "https" ? "443" : e.Esquema == "http" ? "80" : "";
  if (porta.empty() || !vexa::StrIsNumber(porta)) return {};
  // Going through a number makes different spellings of a port compare equal, such as "0443" and
  // "443".
  return host + ":" + vexa::IntToStr(vexa::StrToInt64Def(porta, 0));
}

// The first matching name wins, compared without regard to case. A missing header and an empty one
// both give an empty string.
std::string ValorCabecalho(const std::vector<std::string>& AHeaders, const std::string& ANome) {
  for (const std::string& l : AHeaders) {
    const size_t c = l.find(':');
    if (c != std::string::npos && vexa::SameText(vexa::Trim(l.substr(0, c)), ANome)) return vexa::Trim(l.substr(c + 1));
  }
  return {};
}

}  // namespace

// ---------------------------------------------------------------------------

std::string TRESTResponse::ContentText() const {
  return vexa::IsValidUtf8(Content) ? Content : vexa::AnsiToNativeString(Content);
}

// Only the first character after trimming is tested, so a non-empty result is not proof of
// well-formed JSON.
std::string TRESTResponse::JSONText() const {
  const std::string t = vexa::Trim(ContentText());
  if (t.empty() || (t.front() != '{' && t.front() != '[')) return {};
  return t;
}

void TRESTResponse::Clear() { *this = TRESTResponse(); }

TRESTClient::TRESTClient() : FTransporte(std::make_unique<vexa::platform::HttpClient>()) { ResetToDefaults(); }

TRESTClient::~TRESTClient() = default;

void TRESTClient::ResetToDefaults() {
  BaseURL.clear();
  Accept = "application/json";
  ContentType.clear();
  HandleRedirects = false;
  TimeoutMs = 30000;
}

void TRESTRequest::ResetToDefaults() {
  Method = "GET";
  Params.clear();
  Body.clear();
  AntesDeEnviar = nullptr;
}

// Names match regardless of case; a repeated name replaces the value but keeps its position and
// first spelling.
void TRESTRequest::AddHeader(const std::string& AName, const std::string& AValue) {
  for (auto& p : Params)
    if (vexa::SameText(p.first, AName)) {
      p.second = AValue;
      return;
    }
  Params.emplace_back(AName, AValue);
}

bool RedirecionamentoPermitido(const std::string& AFrom, const std::string& ATo) {
  const TEndereco de = Dividir(AFrom), para = Dividir(ATo);
  if (para.Esquema != "https") return false;
  const std::string a = HostPorta(de), b = HostPorta(para);
  return !a.empty() && a == b;
}

std::string ResolverEndereco(const std::string& ABase, const std::string& ALocation) {
  const std::string loc = vexa::Trim(ALocation);
  if (loc.empty()) return {};
  if (loc.find("://") != std::string::npos) return loc;
  const TEndereco b = Dividir(ABase);
  if (!b.Valido) return {};
  if (loc.compare(0, 2, "//") == 0) return b.Esquema + ":" + loc;
  const std::string origem = b.Esquema + "://" + b.Autoridade;
  if (loc[0] == '/') return origem + loc;
  std::string caminho = b.Caminho.substr(0, b.Caminho.find('?'));
  if (loc[0] == '?') return origem + caminho + loc;
  return origem + caminho.substr(0, caminho.rfind('/') + 1) + loc;
}

void TRESTRequest::Execute() {
  // Cleared before anything can throw, so a failed call never leaves the previous reply in place.
  FResponse.Clear();
  const std::string original = vexa::Trim(FClient.BaseURL);
  const TEndereco e = Dividir(original);
  if (!e.Valido || (e.Esquema != "https" && e.Esquema != "http"))
    throw vexa::Exception("Endereço inválido para o serviço: " + original);

  vexa::platform::HttpRequest req;
  req.Url = original;
  req.Method = vexa::UpperCase(Method);
  req.Body = Body;
  req.TimeoutMs = FClient.TimeoutMs;
  req.ExtraCaFile = FClient.ArquivoCA;
  req.UserAgent = "Quorvane";
  req.BeforeSend = AntesDeEnviar;
  // A local copy, because a redirect may drop the content type for the remaining hops without
  // altering the client's setting.
  std::string contentType = FClient.ContentType;
  auto montarCabecalhos = [&] {
    req.Headers.clear();
    if (!FClient.Accept.empty()) req.Headers.push_back("Accept: " + FClient.Accept);
    if (!contentType.empty()) req.Headers.push_back("Content-Type: " + contentType);
    for (const auto& [nome, valor] : Params) req.Headers.push_back(nome + ": " + valor);
  };
  montarCabecalhos();

  vexa::platform::HttpClient& http = FClient.Transporte();
  for (int redir = 0;; ++redir) {
    vexa::platform::HttpResponse resp = http.Perform(req);
    if (!resp.Ok())
      throw vexa::Exception("Falha na comunicação com " + req.Url + ": " +
                            (resp.ErrorText.empty() ? vexa::platform::HttpFailureName(resp.Failure) : resp.ErrorText));
    const int status = static_cast<int>(resp.StatusCode);
    const bool redirecao = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    if (redirecao && FClient.HandleRedirects && redir < kMaxRedirecionamentos) {
      // A relative Location is resolved against the current hop, while permission is measured from
      // the original address, so a chain cannot drift to another host step by step.
      const std::string destino = ResolverEndereco(req.Url, ValorCabecalho(resp.Headers, "Location"));
      // Only https on the same host and port: the header parameters go along.
      if (!destino.empty() && RedirecionamentoPermitido(original, destino)) {
        req.Url = destino;
        // 303 drops the body and switches to GET, except that HEAD stays HEAD; 301 and 302 do so
        // only for POST. 307 and 308 repeat the same method and body.
        if (status == 303 || ((status == 301 || status == 302) && req.Method == "POST")) {
          if (req.Method != "HEAD") req.Method = "GET";
          req.Body.clear();
          contentType.clear();
          // The header list was built with the old Content-Type, so it must be rebuilt now that
          // the body is gone.
          montarCabecalhos();
        }
        continue;
      }
    }
    // A redirect that is refused, disabled or over the limit also ends here, so the caller sees
    // the 3xx reply instead of an exception.
    FResponse.StatusCode = status;
    if (!resp.Headers.empty()) FResponse.StatusText = resp.Headers.front();
    // The first entry has already gone to StatusText and is skipped; the test avoids stepping past
    // the end of an empty list.
    FResponse.Headers.assign(resp.Headers.begin() + (resp.Headers.empty() ? 0 : 1), resp.Headers.end());
    FResponse.ContentType = ValorCabecalho(FResponse.Headers, "Content-Type");
    FResponse.Content = std::move(resp.Body);
    return;
  }
}

}  // namespace quorvane
