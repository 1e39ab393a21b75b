// Part of the unit VexaNFSeXWebserviceBase: secrets masked in every text that is saved or
// logged (MascararSegredos, TSegredosMascarados).
//
// A request carries a secret where its layout puts it, and that place is masked where the
// request is written (the element, the form field, the header). An answer that repeats a
// secret carries it however the service writes it; there the secret is looked for as a
// whole token, never as a part of one: the whole value of an element or of an attribute,
// a quoted word, a parameter's value, a whole line, a whole Base64 token, and, for a secret
// long enough to be told from any word, a word of its own in a sentence. A number, a date,
// a key or a name that only holds the secret's characters is never touched.
//
// Within a token, the secret is read character by character, each character in any of the
// forms a text can give it - its bytes in UTF-8, in ISO-8859-1 or Windows-1252, in the
// encoding the XML declaration of the text states; a numeric character reference, decimal
// or hexadecimal; an XML or HTML named entity; one of those escaped once more (a message
// carried as text inside another); a JSON escape; percent-encoding of any of its bytes -
// and also as a whole in the layout's transliteration (accents taken off) and in Base64
// (as a header carries it). The text is read once, from the left: the cost grows with
// the text alone.
//
// Most places of a text cannot begin such a token, and on a processor with AVX-512 (VBMI)
// a filter finds the few that may, 64 bytes at a time (TFiltro): a table per offset from
// the place (the byte before it, its first two bytes, the byte right after a short
// secret, and a few more where they tell common places apart: the byte before a blank, the
// sixth byte of an "&a") says which conditions that byte meets, and a place is looked at
// only when every offset of one condition is met. The conditions are drawn from the
// secrets' forms so that a place where a token may begin always meets one; the filter lets
// through more places than that, never fewer.

#include <iconv.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VEXA_FILTRO_AVX512 1
#endif
#include <libxml/HTMLparser.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cctype>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "VexaBase.hpp"
#include "VexaCertStore.hpp"
#include "VexaNFSeXWebserviceBase.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

constexpr std::string_view kMascara = "********";
// How far a token's delimiter may stand from it across blanks (an element's value written
// on its own line).
constexpr size_t kBrancosEmVolta = 64;
// A secret of this many characters or more is masked also as a word of its own among
// blanks (a service's sentence that quotes it): no word of a name or a number of a text
// is such a secret by chance. A shorter one only where a delimited token stands for it.
constexpr size_t kPalavraDistinta = 8;

int ValorHexa(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

bool ComecaCom(std::string_view s, size_t pos, std::string_view prefixo) {
  if (prefixo.empty()) return s.size() >= pos;
  return pos < s.size() && s.size() - pos >= prefixo.size() && s[pos] == prefixo[0] &&
         s.compare(pos, prefixo.size(), prefixo) == 0;
}

bool TerminaEm(std::string_view s, size_t fim, std::string_view sufixo) {
  return fim >= sufixo.size() && fim <= s.size() && (sufixo.empty() || s[fim - 1] == sufixo.back()) &&
         s.compare(fim - sufixo.size(), sufixo.size(), sufixo) == 0;
}

bool Branco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The encoding the XML declaration at the start of ATexto states; empty without one.
std::string CodificacaoDeclarada(std::string_view ATexto) {
  size_t p = ComecaCom(ATexto, 0, "\xEF\xBB\xBF") ? 3 : 0;
  while (p < ATexto.size() && Branco(ATexto[p])) ++p;
  if (!ComecaCom(ATexto, p, "<?xml")) return {};
  const size_t fim = ATexto.find("?>", p);
  if (fim == std::string_view::npos) return {};
  const std::string_view decl = ATexto.substr(p, fim - p);
  size_t e = decl.find("encoding");
  if (e == std::string_view::npos) return {};
  e += 8;
  while (e < decl.size() && (decl[e] == ' ' || decl[e] == '=')) ++e;
  if (e >= decl.size() || (decl[e] != '"' && decl[e] != '\'')) return {};
  const size_t f = decl.find(decl[e], e + 1);
  return f == std::string_view::npos ? std::string() : std::string(decl.substr(e + 1, f - e - 1));
}

// The characters of a text in one encoding (iconv).
class TConversor {
public:
  explicit TConversor(const std::string& ACodificacao)
      : cd_(ACodificacao.empty() ? Nenhum() : iconv_open(ACodificacao.c_str(), "UTF-8")) {}
  ~TConversor() {
    if (cd_ != Nenhum()) iconv_close(cd_);
  }
  TConversor(const TConversor&) = delete;
  TConversor& operator=(const TConversor&) = delete;
  // AChar's bytes; empty when the encoding has none for it (or is unknown).
  std::string Bytes(char32_t AChar) {
    if (cd_ == Nenhum()) return {};
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string entrada = Utf8Encode(AChar);
    char saida[16];
    char* in = entrada.data();
    size_t nIn = entrada.size();
    char* out = saida;
    size_t nOut = sizeof(saida);
    if (iconv(cd_, &in, &nIn, &out, &nOut) == static_cast<size_t>(-1) || nIn != 0) return {};
    // Whatever shift back to the initial state the encoding needs.
    if (iconv(cd_, nullptr, nullptr, &out, &nOut) == static_cast<size_t>(-1)) return {};
    return std::string(saida, static_cast<size_t>(out - saida));
  }

private:
  static iconv_t Nenhum() { return reinterpret_cast<iconv_t>(-1); }
  iconv_t cd_;
};

// The forms of one character of a secret that are plain bytes (its encodings), and its
// HTML named entity (without '&' and ';'), when it has one.
struct TCaractere {
  char32_t Codigo;
  std::vector<std::string> Bytes;
  std::string Html;
};

// A secret character by character, and the bytes a form of it may begin with.
struct TSegredo {
  std::vector<TCaractere> Caracteres;
  bool Inicio[256] = {};
  // Long enough to be told apart from the words of a text (kPalavraDistinta characters).
  bool Distinto = false;
};

TSegredo Segredo(std::string_view ATexto, TConversor& AConversor) {
  TSegredo r;
  for (const char32_t c : Utf8ToCodePoints(ATexto)) {
    TCaractere k{c, {Utf8Encode(c)}, {}};
    auto juntar = [&k](std::string b) {
      if (!b.empty() && std::find(k.Bytes.begin(), k.Bytes.end(), b) == k.Bytes.end()) k.Bytes.push_back(std::move(b));
    };
    if (const int w = CharToWin1252(c); w >= 0) juntar(std::string(1, static_cast<char>(w)));
    if (c < 0x100) juntar(std::string(1, static_cast<char>(c)));
    juntar(AConversor.Bytes(c));
    // libxml2's table of the HTML 4 entities (what an HTML page of a service writes).
    if (const htmlEntityDesc* h = htmlEntityValueLookup(static_cast<unsigned int>(c)); h != nullptr && h->name)
      k.Html = h->name;
    r.Caracteres.push_back(std::move(k));
  }
  r.Distinto = r.Caracteres.size() >= kPalavraDistinta;
  if (!r.Caracteres.empty()) {
    for (const std::string& b : r.Caracteres.front().Bytes) r.Inicio[static_cast<unsigned char>(b.front())] = true;
    for (const char c : {'&', '\\', '%'}) r.Inicio[static_cast<unsigned char>(c)] = true;
    if (r.Caracteres.front().Codigo == ' ') r.Inicio[static_cast<unsigned char>('+')] = true;
  }
  return r;
}

// The XML entity of a character that has one.
std::string_view Entidade(char32_t c) {
  switch (c) {
    case '&': return "amp;";
    case '<': return "lt;";
    case '>': return "gt;";
    case '"': return "quot;";
    case '\'': return "apos;";
    default: return {};
  }
}

// The JSON escape of a character that has a short one.
char EscapeJson(char32_t c) {
  switch (c) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case '\n': return 'n';
    case '\r': return 'r';
    case '\t': return 't';
    case '\b': return 'b';
    case '\f': return 'f';
    default: return 0;
  }
}

// Where each form of AChar that begins at APos of ATexto ends (appended to AFins).
void FinsDoCaractere(std::string_view ATexto, size_t APos, const TCaractere& AChar, std::vector<size_t>& AFins) {
  const char32_t c = AChar.Codigo;
  for (const std::string& b : AChar.Bytes)
    if (ComecaCom(ATexto, APos, b)) AFins.push_back(APos + b.size());
  if (APos >= ATexto.size()) return;
  const char primeiro = ATexto[APos];
  if (primeiro == '&') {
    // A reference, its '&' itself escaped or not.
    for (const std::string_view amp : {std::string_view("&"), std::string_view("&amp;")}) {
      if (!ComecaCom(ATexto, APos, amp)) continue;
      size_t p = APos + amp.size();
      if (const std::string_view e = Entidade(c); !e.empty() && ComecaCom(ATexto, p, e)) AFins.push_back(p + e.size());
      if (!AChar.Html.empty() && ComecaCom(ATexto, p, AChar.Html) && ComecaCom(ATexto, p + AChar.Html.size(), ";"))
        AFins.push_back(p + AChar.Html.size() + 1);
      if (!ComecaCom(ATexto, p, "#")) continue;
      ++p;
      const bool hexa = p < ATexto.size() && (ATexto[p] == 'x' || ATexto[p] == 'X');
      if (hexa) ++p;
      uint64_t valor = 0;
      size_t digitos = 0;
      while (p < ATexto.size() && (hexa ? CharIsHexa(ATexto[p]) : (ATexto[p] >= '0' && ATexto[p] <= '9')) && digitos < 12) {
        valor = valor * (hexa ? 16 : 10) + static_cast<uint64_t>(hexa ? ValorHexa(ATexto[p]) : ATexto[p] - '0');
        ++p;
        ++digitos;
      }
      if (digitos > 0 && p < ATexto.size() && ATexto[p] == ';' && valor == c) AFins.push_back(p + 1);
    }
  } else if (primeiro == '\\') {
    if (const char e = EscapeJson(c); e != 0 && APos + 1 < ATexto.size() && ATexto[APos + 1] == e)
      AFins.push_back(APos + 2);
    auto unidade = [&ATexto](size_t p, uint32_t& u) {
      if (!ComecaCom(ATexto, p, "\\u") || p + 6 > ATexto.size()) return false;
      u = 0;
      for (size_t i = p + 2; i < p + 6; ++i) {
        if (!CharIsHexa(ATexto[i])) return false;
        u = u * 16 + static_cast<uint32_t>(ValorHexa(ATexto[i]));
      }
      return true;
    };
    uint32_t u = 0, baixa = 0;
    if (unidade(APos, u)) {
      if (u == c) AFins.push_back(APos + 6);
      if (u >= 0xD800 && u < 0xDC00 && unidade(APos + 6, baixa) && baixa >= 0xDC00 && baixa < 0xE000 &&
          0x10000 + ((u - 0xD800) << 10) + (baixa - 0xDC00) == c)
        AFins.push_back(APos + 12);
    }
  } else if (primeiro == '%') {
    // The bytes of one of its encodings, each percent-encoded (upper- or lower-case
    // digits) or, when not reserved, as it is.
    for (const std::string& bytes : AChar.Bytes) {
      size_t p = APos;
      bool algum = false, inteiro = true;
      for (const char b : bytes) {
        if (p + 3 <= ATexto.size() && ATexto[p] == '%' && CharIsHexa(ATexto[p + 1]) && CharIsHexa(ATexto[p + 2]) &&
            ValorHexa(ATexto[p + 1]) * 16 + ValorHexa(ATexto[p + 2]) == static_cast<unsigned char>(b)) {
          p += 3;
          algum = true;
        } else if (p < ATexto.size() && ATexto[p] == b && b != '%') {
          ++p;
        } else {
          inteiro = false;
          break;
        }
      }
      if (algum && inteiro) AFins.push_back(p);
    }
  } else if (primeiro == '+' && c == ' ') {
    AFins.push_back(APos + 1);
  }
}

// The ends of every form of ASegredo that begins at APos, left sorted in AAtuais (empty
// when none begins there). AProximos is room the caller lends.
void FinsDoSegredo(std::string_view ATexto, size_t APos, const TSegredo& ASegredo, std::vector<size_t>& AAtuais,
                   std::vector<size_t>& AProximos) {
  AAtuais.assign(1, APos);
  for (const TCaractere& c : ASegredo.Caracteres) {
    AProximos.clear();
    for (const size_t p : AAtuais) FinsDoCaractere(ATexto, p, c, AProximos);
    if (AProximos.empty()) {
      AAtuais.clear();
      return;
    }
    std::sort(AProximos.begin(), AProximos.end());
    AProximos.erase(std::unique(AProximos.begin(), AProximos.end()), AProximos.end());
    std::swap(AAtuais, AProximos);
  }
}

bool CaractereBase64(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
         c == '=' || c == '-' || c == '_';
}

// The Base64 forms of the bytes: standard and URL-safe alphabets, with and without
// padding; a form of fewer than four characters would be a word of any text, not one.
void JuntarFormasBase64(std::string_view ABytes, std::vector<std::string>& AFormas) {
  const std::string padrao = platform::Base64Encode(ABytes);
  std::string url = padrao;
  std::replace(url.begin(), url.end(), '+', '-');
  std::replace(url.begin(), url.end(), '/', '_');
  for (const std::string& f : {padrao, url}) {
    const size_t fim = f.find_last_not_of('=');
    for (std::string forma : {f, f.substr(0, fim + 1)})
      if (forma.size() >= 4 && std::find(AFormas.begin(), AFormas.end(), forma) == AFormas.end())
        AFormas.push_back(std::move(forma));
  }
}

// What stands before a token, and so what must close it.
enum class TLimite : uint8_t {
  Nenhum,
  Linha,         // the start of the text or of a line, or a header's "Name: ": up to the end of the line
  Elemento,      // '>' (blanks between allowed): up to '<'
  CData,         // "<![CDATA[": up to "]]>"
  ElementoEsc,   // "&gt;" (a message carried as text): up to "&lt;"
  ElementoEsc2,  // "&amp;gt;" (escaped twice): up to "&amp;lt;"
  Aspas,         // '"': up to '"'
  Apostrofo,     // '\'': up to '\''
  AspasJson,     // "\"" inside a JSON string: up to "\""
  AspasEsc,      // "&quot;": up to "&quot;"
  AspasEsc2,     // "&amp;quot;": up to "&amp;quot;"
  ApostrofoEsc,  // "&apos;": up to "&apos;"
  Igual,         // '=' (a parameter, a form field): up to '&', ';', a quote, a tag, a blank or the end
};

// What delimits a token that would begin at APos (TLimite::Nenhum: APos is inside a word).
TLimite LimiteAntes(std::string_view t, size_t APos) {
  size_t q = APos;
  while (q > 0 && APos - q < kBrancosEmVolta && Branco(t[q - 1])) --q;
  if (q > 0) {
    // An element's text, blanks around it allowed.
    if (t[q - 1] == '>') return TLimite::Elemento;
    if (t[q - 1] == '[' && TerminaEm(t, q, "<![CDATA[")) return TLimite::CData;
    if (t[q - 1] == ';') {
      if (TerminaEm(t, q, "&amp;gt;")) return TLimite::ElementoEsc2;
      if (TerminaEm(t, q, "&gt;")) return TLimite::ElementoEsc;
    }
  }
  if (APos == 0) return TLimite::Linha;
  switch (t[APos - 1]) {
    case '\n': return TLimite::Linha;
    case '"': return APos >= 2 && t[APos - 2] == '\\' ? TLimite::AspasJson : TLimite::Aspas;
    case '\'': return TLimite::Apostrofo;
    case '=': return TLimite::Igual;
    case ';':
      if (TerminaEm(t, APos, "&amp;quot;")) return TLimite::AspasEsc2;
      if (TerminaEm(t, APos, "&quot;")) return TLimite::AspasEsc;
      if (TerminaEm(t, APos, "&apos;")) return TLimite::ApostrofoEsc;
      return TLimite::Nenhum;
    case ' ': {
      // The value of a header line ("Authorization: <value>"): a name of letters, digits
      // and hyphens from the start of the line to the colon.
      if (APos < 3 || t[APos - 2] != ':') return TLimite::Nenhum;
      size_t q = APos - 2;
      while (q > 0 && APos - q < kBrancosEmVolta && (std::isalnum(static_cast<unsigned char>(t[q - 1])) || t[q - 1] == '-'))
        --q;
      return q < APos - 2 && (q == 0 || t[q - 1] == '\n') ? TLimite::Linha : TLimite::Nenhum;
    }
    default: return TLimite::Nenhum;
  }
}

using TBytes = std::bitset<256>;

TBytes BytesDe(std::string_view ABytes) {
  TBytes r;
  for (const char c : ABytes) r.set(static_cast<unsigned char>(c));
  return r;
}

// The bytes a word may begin right after: ASCII that is neither a letter, a digit nor one
// of "-_./@+#%$*~&\\".
const TBytes& BytesAntesDaPalavra() {
  static const TBytes r = [] {
    TBytes b;
    for (int c = 0; c < 0x80; ++c)
      if (!std::isalnum(c) && std::string_view("-_./@+#%$*~&\\").find(static_cast<char>(c)) == std::string_view::npos)
        b.set(static_cast<size_t>(c));
    return b;
  }();
  return r;
}

// Whether a word begins at APos: at the start, or after a character that joins no word
// (a blank, a tag's '>', a quote, a bracket, a comma...): not after a letter, a digit or
// one of "-_./@+#%$*~&".
bool InicioDePalavra(std::string_view t, size_t APos) {
  return APos == 0 || BytesAntesDaPalavra()[static_cast<unsigned char>(t[APos - 1])];
}

// Whether a word ends at AFim: at the end, before a blank, a tag, a quote, a bracket or a
// punctuation mark ending a phrase (a '.' only when no letter or digit follows it).
bool FimDePalavra(std::string_view t, size_t AFim) {
  if (AFim == t.size() || Branco(t[AFim])) return true;
  if (t[AFim] == '.')
    return AFim + 1 == t.size() || !std::isalnum(static_cast<unsigned char>(t[AFim + 1]));
  return std::string_view(",;:!?)]}<\"'").find(t[AFim]) != std::string_view::npos;
}

// Whether a token that ends at AFim is closed as ALimite asks.
bool FechaEm(std::string_view t, size_t AFim, TLimite ALimite) {
  auto depoisDosBrancos = [&] {
    size_t p = AFim;
    while (p < t.size() && p - AFim < kBrancosEmVolta && Branco(t[p])) ++p;
    return p;
  };
  switch (ALimite) {
    case TLimite::Nenhum: return false;
    case TLimite::Linha: return AFim == t.size() || t[AFim] == '\r' || t[AFim] == '\n';
    case TLimite::Elemento: return ComecaCom(t, depoisDosBrancos(), "<");
    case TLimite::CData: return ComecaCom(t, depoisDosBrancos(), "]]>");
    case TLimite::ElementoEsc: return ComecaCom(t, depoisDosBrancos(), "&lt;");
    case TLimite::ElementoEsc2: return ComecaCom(t, depoisDosBrancos(), "&amp;lt;");
    case TLimite::Aspas: return ComecaCom(t, AFim, "\"");
    case TLimite::Apostrofo: return ComecaCom(t, AFim, "'");
    case TLimite::AspasJson: return ComecaCom(t, AFim, "\\\"");
    case TLimite::AspasEsc: return ComecaCom(t, AFim, "&quot;");
    case TLimite::AspasEsc2: return ComecaCom(t, AFim, "&amp;quot;");
    case TLimite::ApostrofoEsc: return ComecaCom(t, AFim, "&apos;");
    case TLimite::Igual:
      return AFim == t.size() || std::string_view("&;\"'<> \t\r\n#,").find(t[AFim]) != std::string_view::npos;
  }
  return false;
}

TBytes TodosOsBytes() { return TBytes().set(); }

// The bytes a token may stand right after (LimiteAntes, without the blanks' reach back):
// blanks, '>', '[' (of "<![CDATA["), ';' (of "&gt;", "&quot;"...), quotes and '='.
TBytes BytesAntesDoToken() { return BytesDe(std::string_view(" \t\r\n>[;\"'=", 10)); }

// The bytes a short secret's token may stand right before (FechaEm, a blank before the
// closing delimiter included).
TBytes BytesDepoisDoToken() { return BytesDe(std::string_view(" \t\r\n<]&\"'\\;>#,", 14)); }

// The bytes a Base64 token may stand right after: any but its alphabet's, or its '='.
TBytes BytesAntesDoBase64() {
  TBytes r;
  for (int c = 0; c < 256; ++c)
    if (!CaractereBase64(static_cast<char>(c)) || c == '=') r.set(static_cast<size_t>(c));
  return r;
}

// The first bytes of the forms of a character that are escapes (a reference, a JSON
// escape, percent-encoding; '+' for a blank).
TBytes InicioDeEscape(char32_t c) { return BytesDe(c == ' ' ? "&\\%+" : "&\\%"); }

// One way a token may begin at a place: the bytes each offset from it must hold.
struct TCondicao {
  std::vector<std::pair<int, TBytes>> Bytes;  // offsets not listed take any byte
  std::vector<int> ForaDoTexto;               // offsets whose place past the end of the text meets it
  bool PedeEscape = false;                    // also needs an escape within the window that follows

  const TBytes* Em(int AOffset) const {
    for (const auto& [o, b] : Bytes)
      if (o == AOffset) return &b;
    return nullptr;
  }
  bool operator==(const TCondicao& o) const {
    return Bytes == o.Bytes && ForaDoTexto == o.ForaDoTexto && PedeEscape == o.PedeEscape;
  }
};

// The two conditions joined into one that every place meeting either meets.
TCondicao Unir(const TCondicao& a, const TCondicao& b) {
  TCondicao r;
  for (const auto& [o, bytes] : a.Bytes)
    if (const TBytes* outro = b.Em(o)) r.Bytes.emplace_back(o, bytes | *outro);
  for (const std::vector<int>* fora : {&a.ForaDoTexto, &b.ForaDoTexto})
    for (const int o : *fora)
      if (std::find(r.ForaDoTexto.begin(), r.ForaDoTexto.end(), o) == r.ForaDoTexto.end()) r.ForaDoTexto.push_back(o);
  r.PedeEscape = a.PedeEscape && b.PedeEscape;
  return r;
}

// Where a token may begin (see the head of this file): conditions over the bytes at a few
// offsets from a place, a bit each, looked up by table.
struct TFiltro {
  static constexpr int kMaxDeslocamentos = 8;
  std::vector<int> Deslocamentos;                 // -1, 0, 1, then the others the conditions look at
  std::vector<std::array<uint8_t, 128>> Tabelas;  // per offset: the bits a byte meets, by its low seven bits
  std::vector<uint8_t> Fora;                      // per offset: the bits a place past the end meets
  uint8_t Diretos = 0;                            // conditions met by the bytes alone
  uint8_t ComEscape = 0;                          // conditions that also need an escape in the window
  TBytes Escapes;                                 // the bytes an escape begins with
  std::array<uint8_t, 64> TabelaEscape{};         // by the low six bits of a byte: the escape byte with them
  int JanelaEscape = 0;                           // how far after the place that escape may begin
  bool Pronto = false;

  // Whether the conditions fit in the filter (in eight bits, over at most kMaxDeslocamentos
  // offsets); when they do not, it is left as it was.
  bool Montar(std::vector<TCondicao> AConds, const TBytes& AEscapes, int AJanela) {
    // Conditions met the same way once; past eight bits, two joined: two over the same
    // offsets where there are such (the fewest places let through), else the last two.
    std::vector<TCondicao> unicas;
    for (TCondicao& c : AConds)
      if (std::find(unicas.begin(), unicas.end(), c) == unicas.end()) unicas.push_back(std::move(c));
    std::stable_partition(unicas.begin(), unicas.end(), [](const TCondicao& c) { return !c.PedeEscape; });
    auto mesmosDeslocamentos = [](const TCondicao& a, const TCondicao& b) {
      if (a.PedeEscape != b.PedeEscape || a.Bytes.size() != b.Bytes.size()) return false;
      for (const auto& [o, bytes] : a.Bytes)
        if (b.Em(o) == nullptr) return false;
      return true;
    };
    while (unicas.size() > 8) {
      size_t a = unicas.size() - 2, b = unicas.size() - 1;
      for (size_t i = 0, achado = 0; i < unicas.size() && achado == 0; ++i)
        for (size_t j = i + 1; j < unicas.size() && achado == 0; ++j)
          if (mesmosDeslocamentos(unicas[i], unicas[j])) a = i, b = j, achado = 1;
      unicas[a] = Unir(unicas[a], unicas[b]);
      unicas.erase(unicas.begin() + static_cast<ptrdiff_t>(b));
    }
    std::vector<int> deslocamentos = {-1, 0, 1};
    for (const TCondicao& c : unicas)
      for (const auto& [o, b] : c.Bytes)
        if (std::find(deslocamentos.begin(), deslocamentos.end(), o) == deslocamentos.end()) deslocamentos.push_back(o);
    if (deslocamentos.size() > static_cast<size_t>(kMaxDeslocamentos)) return false;
    Deslocamentos = std::move(deslocamentos);
    Diretos = ComEscape = 0;
    Tabelas.assign(Deslocamentos.size(), {});
    Fora.assign(Deslocamentos.size(), 0);
    for (size_t j = 0; j < unicas.size(); ++j) {
      const auto bit = static_cast<uint8_t>(1u << j);
      (unicas[j].PedeEscape ? ComEscape : Diretos) |= bit;
      for (size_t k = 0; k < Deslocamentos.size(); ++k) {
        const TBytes* aceitos = unicas[j].Em(Deslocamentos[k]);
        const auto& fora = unicas[j].ForaDoTexto;
        if (aceitos == nullptr || std::find(fora.begin(), fora.end(), Deslocamentos[k]) != fora.end()) Fora[k] |= bit;
        if (k == 0) {
          // Before the place a byte of 0x80 or more is looked up as 0x7F, which meets
          // what any of them meets.
          bool alto = aceitos == nullptr;
          for (size_t x = 0x7F; x < 256 && !alto; ++x) alto = aceitos->test(x);
          for (size_t x = 0; x < 0x7F; ++x)
            if (aceitos == nullptr || aceitos->test(x)) Tabelas[k][x] |= bit;
          if (alto) Tabelas[k][0x7F] |= bit;
          continue;
        }
        // After it, a byte is looked up by its low seven bits: it meets what either byte
        // with those bits meets; where every byte of 0x80 or more meets a condition, every
        // byte does (a few more places let through).
        bool todosAltos = aceitos != nullptr;
        for (size_t x = 0x80; x < 256 && todosAltos; ++x) todosAltos = aceitos->test(x);
        if (todosAltos) aceitos = nullptr;
        for (size_t x = 0; x < 128; ++x)
          if (aceitos == nullptr || aceitos->test(x) || aceitos->test(x | 0x80)) Tabelas[k][x] |= bit;
      }
    }
    Escapes = AEscapes;
    // A byte no byte with its low six bits equals, where no escape has them.
    for (size_t i = 0; i < 64; ++i) TabelaEscape[i] = static_cast<uint8_t>((i + 1) & 63);
    bool unicos = true;
    for (size_t x = 0; x < 256; ++x)
      if (AEscapes.test(x)) {
        unicos = unicos && TabelaEscape[x & 63] == ((x + 1) & 63);
        TabelaEscape[x & 63] = static_cast<uint8_t>(x);
      }
    JanelaEscape = AJanela;
    Pronto = unicos;
    return Pronto;
  }

  // Whether a token may begin at APos (the same test as the vector one, a place at a time).
  bool PodeComecar(std::string_view t, size_t APos) const {
    uint8_t bits = 0xFF;
    for (size_t k = 0; k < Deslocamentos.size(); ++k) {
      const int o = Deslocamentos[k];
      if (o < 0 && APos < static_cast<size_t>(-o)) continue;  // before the start: any
      const size_t q = APos + static_cast<size_t>(static_cast<ptrdiff_t>(o));
      if (q >= t.size()) {
        bits &= Fora[k];
      } else {
        const auto x = static_cast<unsigned char>(t[q]);
        bits &= Tabelas[k][k == 0 ? std::min<unsigned>(x, 0x7F) : (x & 0x7F)];
      }
    }
    if ((bits & Diretos) != 0) return true;
    if ((bits & ComEscape) == 0) return false;
    for (int k = 1; k <= JanelaEscape && APos + static_cast<size_t>(k) < t.size(); ++k)
      if (Escapes.test(static_cast<unsigned char>(t[APos + static_cast<size_t>(k)]))) return true;
    return false;
  }
};

#if defined(VEXA_FILTRO_AVX512)
bool TemAvx512Vbmi() {
  static const bool tem = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vbmi");
  return tem;
}

// The bits the bytes of ABytes meet by an offset's table (ABaixa, AAlta).
__attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline __m512i Consultar(
    __m512i ABaixa, __m512i AAlta, __m512i ABytes) {
  return _mm512_permutex2var_epi8(ABaixa, ABytes, AAlta);
}

// The bytes of ABytes that begin an escape: those the escape table (TFiltro::TabelaEscape)
// gives back as they are.
__attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline uint64_t EscapesEm(__m512i ATabela,
                                                                                               __m512i ABytes) {
  return _mm512_cmpeq_epi8_mask(_mm512_maskz_permutexvar_epi8(~0ULL, ABytes, ATabela), ABytes);
}

// The places of the blocks of 64 bytes from AInicio that may begin a token, in
// APosicoes (from AInicio, in order); how many. Every offset of every place of the blocks
// lies within the text, and so do the 64 bytes before the first block and after the last;
// APosicoes has room for 64 places a block.
template <int N>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) size_t FiltrarBlocos(const TFiltro& f, const unsigned char* d,
                                                                            size_t n, size_t AInicio, size_t ABlocos,
                                                                            uint16_t* APosicoes) {
  __m512i baixa[N], alta[N];
  int desl[N];
  for (int k = 0; k < N; ++k) {
    baixa[k] = _mm512_loadu_si512(f.Tabelas[static_cast<size_t>(k)].data());
    alta[k] = _mm512_loadu_si512(f.Tabelas[static_cast<size_t>(k)].data() + 64);
    desl[k] = f.Deslocamentos[static_cast<size_t>(k)];
  }
  const __m512i ate7F = _mm512_set1_epi8(0x7F);
  const __m512i diretos = _mm512_set1_epi8(static_cast<char>(f.Diretos));
  const __m512i comEscape = _mm512_set1_epi8(static_cast<char>(f.ComEscape));
  const __m512i escape = _mm512_loadu_si512(f.TabelaEscape.data());
  const int janela = f.JanelaEscape;
  size_t total = 0;
  auto anotar = [APosicoes, &total](uint64_t AMascara, size_t ABase) {
    for (; AMascara != 0; AMascara &= AMascara - 1)
      APosicoes[total++] = static_cast<uint16_t>(ABase + static_cast<size_t>(__builtin_ctzll(AMascara)));
  };
  // The places that need an escape within the window after them are settled with the
  // next block's escapes: a block's places are written one block late.
  auto perto = [janela](uint64_t AEscapes, uint64_t AEscapesDepois) {
    uint64_t r = 0;
    for (int k = 1; k <= janela; ++k) r |= (AEscapes >> k) | (AEscapesDepois << (64 - k));
    return r;
  };
  const bool comEscapes = f.ComEscape != 0;
  // The bytes right before and right after each place are taken from the block and its
  // neighbours (read once each, on their cache lines); those farther off are read.
  alignas(64) uint8_t indices[2][64];
  for (int j = 0; j < 64; ++j) {
    indices[0][j] = static_cast<uint8_t>(63 + j);  // from the block before and this one
    indices[1][j] = static_cast<uint8_t>(j + 1);   // from this block and the next
  }
  const __m512i umAntes = _mm512_load_si512(indices[0]), umDepois = _mm512_load_si512(indices[1]);
  uint64_t anterior = 0, pedemAnterior = 0, escapesAnterior = 0;
  __m512i antes = _mm512_loadu_si512(d + AInicio - 64), bytes = _mm512_loadu_si512(d + AInicio);
  for (size_t i = 0; i < ABlocos; ++i) {
    const size_t b = AInicio + 64 * i;
    const __m512i depois = _mm512_loadu_si512(d + b + 64);
    const __m512i zero = Consultar(baixa[1], alta[1], bytes);
    __m512i acc = _mm512_and_si512(
        zero, Consultar(baixa[0], alta[0], _mm512_min_epu8(_mm512_permutex2var_epi8(antes, umAntes, bytes), ate7F)));
    acc = _mm512_and_si512(acc, Consultar(baixa[2], alta[2], _mm512_permutex2var_epi8(bytes, umDepois, depois)));
#pragma GCC unroll 8
    for (int k = 3; k < N; ++k) acc = _mm512_and_si512(acc, Consultar(baixa[k], alta[k], _mm512_loadu_si512(d + b + desl[k])));
    const uint64_t diretosAqui = _mm512_test_epi8_mask(acc, diretos);
    const uint64_t pedem = _mm512_test_epi8_mask(acc, comEscape);
    const uint64_t escapes = comEscapes ? EscapesEm(escape, bytes) : 0;
    if (pedemAnterior != 0 && (escapesAnterior | escapes) != 0) anterior |= pedemAnterior & perto(escapesAnterior, escapes);
    if (anterior != 0) anotar(anterior, 64 * i - 64);
    anterior = diretosAqui;
    pedemAnterior = pedem;
    escapesAnterior = escapes;
    antes = bytes;
    bytes = depois;
  }
  if (pedemAnterior != 0) {
    // The last block's: the escapes of the bytes after it, as far as the text goes.
    const size_t b = AInicio + 64 * ABlocos;
    const size_t resto = n - b;
    const __mmask64 validos = resto >= 64 ? ~0ULL : ((1ULL << resto) - 1);
    const uint64_t depois = EscapesEm(escape, _mm512_maskz_loadu_epi8(validos, d + b)) & validos;
    anterior |= pedemAnterior & perto(escapesAnterior, depois);
  }
  if (ABlocos > 0) anotar(anterior, 64 * ABlocos - 64);
  return total;
}

using TFiltrarBlocos = size_t (*)(const TFiltro&, const unsigned char*, size_t, size_t, size_t, uint16_t*);

TFiltrarBlocos FiltroDe(size_t ADeslocamentos) {
  switch (ADeslocamentos) {
    case 3: return FiltrarBlocos<3>;
    case 4: return FiltrarBlocos<4>;
    case 5: return FiltrarBlocos<5>;
    case 6: return FiltrarBlocos<6>;
    case 7: return FiltrarBlocos<7>;
    case 8: return FiltrarBlocos<8>;
    default: return nullptr;
  }
}
#endif

}  // namespace

// The secrets read into their forms, once: character by character (in the encodings every
// text may use, plus AOutra) and their Base64 tokens.
struct TSegredosMascarados::TDados {
  std::vector<TSegredo> Segredos;
  std::vector<std::string> Base64;
  unsigned char Inicio[256] = {};
  std::vector<unsigned char> BytesInicio;  // the bytes Inicio marks
  bool InicioBase64[256] = {};
  // The letters and digits: no token begins right after one.
  unsigned char DentroDePalavra[256] = {};
  std::vector<std::string> Valores;  // trimmed, not blank
  std::string Outra;                 // the encoding the forms were also read in

  TDados(std::vector<std::string> AValores, const std::string& AOutra) : Valores(std::move(AValores)), Outra(AOutra) {
    TConversor conversor(AOutra);
    for (const std::string& valor : Valores) {
      Segredos.push_back(Segredo(valor, conversor));
      // As a layout that takes accents off writes it.
      if (const std::string semAcentos = TiraAcentos(valor); semAcentos != valor)
        Segredos.push_back(Segredo(semAcentos, conversor));
      JuntarFormasBase64(valor, Base64);
      if (InalteradoViaAnsi(valor)) JuntarFormasBase64(NativeStringToAnsi(valor), Base64);
    }
    for (const TSegredo& s : Segredos)
      for (size_t b = 0; b < 256; ++b) Inicio[b] = (Inicio[b] != 0 || s.Inicio[b]) ? 1 : 0;
    for (const std::string& f : Base64)
      Inicio[static_cast<unsigned char>(f.front())] = InicioBase64[static_cast<unsigned char>(f.front())] = 1;
    for (int c = 0; c < 256; ++c) {
      DentroDePalavra[c] = std::isalnum(c) != 0 ? 1 : 0;
      if (Inicio[c]) BytesInicio.push_back(static_cast<unsigned char>(c));
    }
    MontarFiltro();
  }

  TFiltro Filtro;
  bool ComecaComEComercial = false;  // a form of a secret's first character begins with '&' as it is
  std::vector<uint32_t> InicioDosBase64;   // the first three bytes of each Base64 token (Tres)

  // The three bytes at APos as one number.
  static uint32_t Tres(std::string_view t, size_t APos) {
    return static_cast<uint32_t>(static_cast<unsigned char>(t[APos])) |
           static_cast<uint32_t>(static_cast<unsigned char>(t[APos + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(t[APos + 2])) << 16;
  }

  // The conditions of the filter, from the forms of the secrets: a place where one of
  // FimMascarado's tokens begins meets at least one of them.
  void MontarFiltro() {
    for (const std::string& f : Base64)
      if (const uint32_t tres = Tres(f, 0);
          std::find(InicioDosBase64.begin(), InicioDosBase64.end(), tres) == InicioDosBase64.end())
        InicioDosBase64.push_back(tres);
    for (const TSegredo& s : Segredos)
      if (!s.Caracteres.empty())
        for (const std::string& b : s.Caracteres.front().Bytes) ComecaComEComercial = ComecaComEComercial || b.front() == '&';
    if (Segredos.empty() && Base64.empty()) return;
    // The closest conditions first; where they do not fit in the filter, the coarser ones
    // (fewer offsets, more places let through).
    TBytes escapes;
    int janela = 0;
    std::vector<TCondicao> conds = Condicoes(true, escapes, janela);
    if (!Filtro.Montar(std::move(conds), escapes, janela)) {
      conds = Condicoes(false, escapes, janela);
      Filtro.Montar(std::move(conds), escapes, janela);
    }
  }

  // The conditions: one for a short secret as it is, one for it with an escape inside,
  // one for each other secret's first bytes, those of an escape of a first character, and
  // one for the Base64 tokens. APreciso: a few more offsets, that leave out the commonest
  // places no token begins at (a short secret's digits as a word of a name, an "&amp;"
  // of a name, a word that only begins as a Base64 token does).
  std::vector<TCondicao> Condicoes(bool APreciso, TBytes& AEscapes, int& AJanela) const {
    std::vector<TCondicao> conds;
    TBytes escapes = BytesDe("&\\%");
    // What may follow the '&', '\\' or '%' of an escape of a first character: a reference's
    // '#', an entity's or a name's first letter, the 'u' or the letter of a JSON escape, the
    // first hex digit of a percent-encoded byte, and the 'a' of an "&amp;" escaped once
    // more (in a condition of its own where it is closest).
    TBytes seguidores = BytesDe("#u");
    // What the sixth byte of an escape that begins with "&a" may be, when 'a' follows '&'
    // in no other escape: that of a name beginning with 'a' (any byte when it is shorter),
    // or what follows an "&amp;" escaped once more.
    TBytes sextoDoAmp = BytesDe("#");
    int janela = 0;
    bool algumDistinto = false, brancoNoInicio = false;
    auto primeiros = [](const TCaractere& c) {
      TBytes r;
      for (const std::string& b : c.Bytes) r.set(static_cast<unsigned char>(b.front()));
      return r;
    };
    for (const TSegredo& s : Segredos) {
      const std::vector<TCaractere>& c = s.Caracteres;
      if (c.empty()) continue;
      const size_t n = c.size();
      algumDistinto = algumDistinto || s.Distinto;
      brancoNoInicio = brancoNoInicio || c.front().Codigo == ' ';
      for (const TCaractere& k : c)
        if (k.Codigo == ' ') escapes.set('+');
      // An escape of the first character begins with '&', '\\' or '%' and goes on with
      // one of these.
      for (const std::string& nome : {std::string(Entidade(c.front().Codigo)), c.front().Html}) {
        if (nome.empty()) continue;
        seguidores.set(static_cast<unsigned char>(nome.front()));
        sextoDoAmp.set(static_cast<unsigned char>(nome.front()));
      }
      if (const char j = EscapeJson(c.front().Codigo); j != 0) seguidores.set(static_cast<unsigned char>(j));
      for (const std::string& b : c.front().Bytes)
        for (const char h : {"0123456789ABCDEF"[static_cast<unsigned char>(b.front()) >> 4],
                             "0123456789abcdef"[static_cast<unsigned char>(b.front()) >> 4]})
          seguidores.set(static_cast<unsigned char>(h));
      const TBytes antes = s.Distinto ? (BytesAntesDoToken() | BytesAntesDaPalavra()) : BytesAntesDoToken();
      const bool ascii = std::all_of(c.begin(), c.end(), [](const TCaractere& k) {
        return k.Bytes.size() == 1 && k.Bytes.front().size() == 1 && static_cast<unsigned char>(k.Bytes.front()[0]) < 0x80;
      });
      if (ascii && !s.Distinto && n < static_cast<size_t>(TFiltro::kMaxDeslocamentos)) {
        // A short secret of single bytes: as it is, closed right after it; or its first
        // bytes as they are, then an escape within its length.
        const TBytes c0 = BytesDe(c[0].Bytes.front());
        const int l = static_cast<int>(n);
        const TBytes c1 = n == 1 ? BytesDepoisDoToken() : BytesDe(c[1].Bytes.front());
        TCondicao comoEsta{{{-1, antes}, {0, c0}, {1, c1}}, {l}, false};
        if (n > 1) comoEsta.Bytes.emplace_back(l, BytesDepoisDoToken());
        if (APreciso) {
          // After a blank only where the blanks follow a tag, a "<![CDATA[" or an
          // "&gt;", or a header's colon: two conditions, the byte before the blank apart.
          const TBytes brancos = BytesDe(" \t\r");
          TCondicao depoisDeBranco = comoEsta;
          depoisDeBranco.Bytes[0].second &= brancos;
          depoisDeBranco.Bytes.emplace_back(-2, BytesDe(" \t\r\n>[;:"));
          comoEsta.Bytes[0].second &= ~brancos;
          conds.push_back(std::move(depoisDeBranco));
        }
        conds.push_back(std::move(comoEsta));
        if (n > 1) {
          conds.push_back({{{-1, antes}, {0, c0}, {1, c1 | InicioDeEscape(c[1].Codigo)}}, {}, true});
          janela = std::max(janela, l - 1);
        }
        continue;
      }
      // Any other: the first byte of a form of its first character, then what may follow
      // that byte (the next byte of the form, or the start of the next character's).
      TBytes segundo;
      std::vector<int> fora;
      for (const std::string& b : c[0].Bytes) {
        if (b.size() >= 2) {
          segundo.set(static_cast<unsigned char>(b[1]));
        } else if (n >= 2) {
          segundo |= primeiros(c[1]) | InicioDeEscape(c[1].Codigo);
        } else if (s.Distinto) {
          segundo = TodosOsBytes();
        } else {
          segundo |= BytesDepoisDoToken();
          fora = {1};
        }
      }
      conds.push_back({{{-1, antes}, {0, primeiros(c[0])}, {1, segundo}}, fora, false});
    }
    if (!Segredos.empty()) {
      const TBytes antes = algumDistinto ? (BytesAntesDoToken() | BytesAntesDaPalavra()) : BytesAntesDoToken();
      TBytes inicio = BytesDe("&\\%");
      if (brancoNoInicio) {
        inicio.set('+');
        seguidores = TodosOsBytes();
      }
      if (!APreciso || seguidores.test('a') || ComecaComEComercial) {
        seguidores.set('a');
        conds.push_back({{{-1, antes}, {0, inicio}, {1, seguidores}}, {}, false});
      } else {
        // 'a' after '&' only for an "&amp;" escaped once more: what its sixth byte may be.
        conds.push_back({{{-1, antes}, {0, inicio}, {1, seguidores}}, {}, false});
        conds.push_back({{{-1, antes}, {0, BytesDe("&")}, {1, BytesDe("a")}, {5, sextoDoAmp}}, {5}, false});
      }
    }
    // The Base64 tokens: their first two bytes after a byte that is not of the alphabet
    // (and, where it is closest, more of them).
    if (!Base64.empty()) {
      TBytes primeiro, segundo;
      for (const std::string& f : Base64) {
        primeiro.set(static_cast<unsigned char>(f[0]));
        segundo.set(static_cast<unsigned char>(f[1]));
      }
      TCondicao base64{{{-1, BytesAntesDoBase64()}, {0, primeiro}, {1, segundo}}, {}, false};
      if (APreciso) {
        // Past the second byte, at the offsets the other conditions look at already (the
        // third byte where they look at none): what each token has there, or, past its
        // end, any byte not of the alphabet.
        std::vector<int> adiante;
        for (const TCondicao& c : conds)
          for (const auto& [o, b] : c.Bytes)
            if (o >= 2 && std::find(adiante.begin(), adiante.end(), o) == adiante.end()) adiante.push_back(o);
        if (adiante.empty()) adiante.push_back(2);
        for (const int o : adiante) {
          TBytes ali;
          bool fora = false;
          for (const std::string& f : Base64) {
            if (static_cast<size_t>(o) < f.size()) {
              ali.set(static_cast<unsigned char>(f[static_cast<size_t>(o)]));
            } else if (static_cast<size_t>(o) == f.size()) {
              ali |= BytesAntesDoBase64();
              fora = true;
            } else {
              ali = TodosOsBytes();
              fora = true;
            }
          }
          base64.Bytes.emplace_back(o, ali);
          if (fora) base64.ForaDoTexto.push_back(o);
        }
      }
      conds.push_back(std::move(base64));
    }
    AEscapes = escapes;
    AJanela = janela;
    return conds;
  }

  // The bits of the 64 bytes at ABytes that are first bytes of a form (Inicio), and in
  // ALetras those that are letters or digits (DentroDePalavra): compared 16 at a time
  // (SSE2) where the first bytes are few, else one by one.
#if defined(__SSE2__)
  // AAlvos: each byte of BytesInicio in every lane.
  uint64_t Candidatos64(const unsigned char* ABytes, uint64_t& ALetras, const __m128i* AAlvos) const {
    if (!BytesInicio.empty() && BytesInicio.size() <= 16) {
      auto entre = [](__m128i v, char lo, char hi) {
        const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8(lo));
        return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(hi - lo))), d);
      };
      uint64_t r = 0, letras = 0;
      for (int parte = 0; parte < 4; ++parte) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ABytes + 16 * parte));
        __m128i iguais = _mm_setzero_si128();
        for (size_t k = 0; k < BytesInicio.size(); ++k) iguais = _mm_or_si128(iguais, _mm_cmpeq_epi8(v, AAlvos[k]));
        const __m128i l = _mm_or_si128(_mm_or_si128(entre(v, '0', '9'), entre(v, 'A', 'Z')), entre(v, 'a', 'z'));
        r |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(iguais))) << (16 * parte);
        letras |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(l))) << (16 * parte);
      }
      ALetras = letras;
      return r;
    }
    return Candidatos64(ABytes, ALetras);
  }
#endif
  uint64_t Candidatos64(const unsigned char* ABytes, uint64_t& ALetras) const {
    uint64_t r = 0, letras = 0;
    for (size_t i = 0; i < 64; ++i) {
      r |= static_cast<uint64_t>(Inicio[ABytes[i]]) << i;
      letras |= static_cast<uint64_t>(DentroDePalavra[ABytes[i]]) << i;
    }
    ALetras = letras;
    return r;
  }

  // Where the masked token that begins at APos ends; 0 when none does.
  size_t FimMascarado(std::string_view t, size_t APos, std::vector<size_t>& AAtuais,
                      std::vector<size_t>& AProximos) const {
    const auto b = static_cast<unsigned char>(t[APos]);
    // A Base64 token stands alone (a parameter's '=' before it too).
    if (InicioBase64[b] && (APos == 0 || !CaractereBase64(t[APos - 1]) || t[APos - 1] == '=') && APos + 2 < t.size() &&
        std::find(InicioDosBase64.begin(), InicioDosBase64.end(), Tres(t, APos)) != InicioDosBase64.end())
      for (const std::string& f : Base64)
        if (ComecaCom(t, APos, f) &&
            (APos + f.size() == t.size() || !CaractereBase64(t[APos + f.size()])))
          return APos + f.size();
    const TLimite limite = LimiteAntes(t, APos);
    const bool palavra = InicioDePalavra(t, APos);
    if (limite == TLimite::Nenhum && !palavra) return 0;
    // An "&amp;" that goes on with neither a reference nor a name begins no character of
    // a secret that does not begin with '&' itself (the ampersand of a name, "Beleza &amp; Cia").
    if (b == '&' && !ComecaComEComercial && ComecaCom(t, APos, "&amp;") &&
        !(APos + 5 < t.size() && (t[APos + 5] == '#' || std::isalpha(static_cast<unsigned char>(t[APos + 5])) != 0)))
      return 0;
    for (const TSegredo& s : Segredos) {
      if (!s.Inicio[b] || (limite == TLimite::Nenhum && !s.Distinto)) continue;
      FinsDoSegredo(t, APos, s, AAtuais, AProximos);
      for (auto fim = AAtuais.rbegin(); fim != AAtuais.rend(); ++fim)
        if (FechaEm(t, *fim, limite) || (palavra && s.Distinto && FimDePalavra(t, *fim))) return *fim;
    }
    return 0;
  }

  // Masks the token that begins at APos, if one does: appended to AResultado, with the text
  // before it (from ACopiado, which moves past it).
  void MascararEm(const std::string& ATexto, size_t APos, std::string& AResultado, size_t& ACopiado,
                  std::vector<size_t>& AAtuais, std::vector<size_t>& AProximos) const {
    if (APos < ACopiado) return;  // inside a token masked already
    const size_t fim = FimMascarado(ATexto, APos, AAtuais, AProximos);
    if (fim == 0) return;
    if (AResultado.empty()) AResultado.reserve(ATexto.size());
    AResultado.append(ATexto, ACopiado, APos - ACopiado);
    AResultado += kMascara;
    ACopiado = fim;
  }

  std::string Mascarar(const std::string& ATexto) const {
#if defined(VEXA_FILTRO_AVX512)
    if (Filtro.Pronto && TemAvx512Vbmi())
      if (const TFiltrarBlocos filtrar = FiltroDe(Filtro.Deslocamentos.size())) return MascararFiltrado(ATexto, filtrar);
#endif
    return MascararPosicaoAPosicao(ATexto);
  }

#if defined(VEXA_FILTRO_AVX512)
  // The places the filter lets through, 64 bytes at a time; the first bytes and the last
  // ones (whose offsets reach past the text) a place at a time.
  std::string MascararFiltrado(const std::string& ATexto, TFiltrarBlocos AFiltrar) const {
    const size_t n = ATexto.size();
    const std::string_view t(ATexto);
    const auto* d = reinterpret_cast<const unsigned char*>(ATexto.data());
    const auto alcance = static_cast<size_t>(*std::max_element(Filtro.Deslocamentos.begin(), Filtro.Deslocamentos.end()));
    // The blocks begin on a cache line, at least 64 bytes in (the offsets before a place).
    const size_t cabeca = 64 + ((64 - (reinterpret_cast<uintptr_t>(d) & 63)) & 63);
    const size_t alem = std::max<size_t>(alcance, 64);  // read past a block: its offsets, the next block
    const size_t blocos = n >= cabeca + 64 + alem ? (n - cabeca - alem) / 64 : 0;
    const size_t inicioVetorial = blocos > 0 ? cabeca : n, fimVetorial = blocos > 0 ? cabeca + 64 * blocos : n;
    std::string r;
    std::vector<size_t> atuais, proximos;
    size_t copiado = 0;
    for (size_t p = 0; p < inicioVetorial; ++p)
      if (Filtro.PodeComecar(t, p)) MascararEm(ATexto, p, r, copiado, atuais, proximos);
    constexpr size_t kLote = 128;  // blocks filtered before their places are looked at
    std::array<uint16_t, 64 * kLote> posicoes;
    for (size_t feito = 0; feito < blocos; feito += kLote) {
      const size_t lote = std::min(kLote, blocos - feito);
      const size_t inicio = cabeca + 64 * feito;
      const size_t total = AFiltrar(Filtro, d, n, inicio, lote, posicoes.data());
      for (size_t i = 0; i < total; ++i) MascararEm(ATexto, inicio + posicoes[i], r, copiado, atuais, proximos);
      // The batch copied while it is still in the cache.
      if (const size_t fimDoLote = inicio + 64 * lote; copiado < fimDoLote) {
        if (r.empty()) r.reserve(n + kMascara.size());
        r.append(ATexto, copiado, fimDoLote - copiado);
        copiado = fimDoLote;
      }
    }
    for (size_t p = fimVetorial; p < n; ++p)
      if (Filtro.PodeComecar(t, p)) MascararEm(ATexto, p, r, copiado, atuais, proximos);
    if (copiado == 0) return ATexto;
    r.append(ATexto, copiado, std::string::npos);
    return r;
  }
#endif

  std::string MascararPosicaoAPosicao(const std::string& ATexto) const {
    std::string r;
    std::vector<size_t> atuais, proximos;
    size_t copiado = 0;
    const auto* d = reinterpret_cast<const unsigned char*>(ATexto.data());
    const size_t n = ATexto.size();
    // The text in blocks of 64 bytes: first, without a branch, where a token that may be a
    // secret's begins (a first byte of one of its forms); then only those places are looked
    // at, and those right after a letter or a digit (which no token begins after) left at once.
#if defined(__SSE2__)
    __m128i alvos[16];
    for (size_t k = 0; k < BytesInicio.size() && k < 16; ++k) alvos[k] = _mm_set1_epi8(static_cast<char>(BytesInicio[k]));
#endif
    uint64_t letraAntes = 0;  // whether the byte before the block is a letter or a digit
    for (size_t bloco = 0; bloco < n; bloco += 64) {
      const size_t tamanho = std::min<size_t>(64, n - bloco);
      uint64_t letras = 0, candidatos = 0;
      if (tamanho == 64) {
#if defined(__SSE2__)
        candidatos = Candidatos64(d + bloco, letras, alvos);
#else
        candidatos = Candidatos64(d + bloco, letras);
#endif
      } else {
        for (size_t i = 0; i < tamanho; ++i) {
          candidatos |= static_cast<uint64_t>(Inicio[d[bloco + i]]) << i;
          letras |= static_cast<uint64_t>(DentroDePalavra[d[bloco + i]]) << i;
        }
      }
      candidatos &= ~((letras << 1) | letraAntes);
      letraAntes = letras >> 63;
      for (; candidatos != 0; candidatos &= candidatos - 1)
        MascararEm(ATexto, bloco + static_cast<size_t>(__builtin_ctzll(candidatos)), r, copiado, atuais, proximos);
    }
    if (copiado == 0) return ATexto;
    r.append(ATexto, copiado, std::string::npos);
    return r;
  }
};

// The secrets' forms read for the last few sets of secrets (and encodings): every saved
// copy of a client's requests and answers is masked with the same ones, and reading them
// costs as much as masking some hundreds of KB.
std::shared_ptr<const TSegredosMascarados::TDados> TSegredosMascarados::DadosDe(std::vector<std::string> AValores,
                                                                             const std::string& AOutra) {
  static std::mutex trava;
  static std::array<std::shared_ptr<const TDados>, 4> lidos;
  static size_t proximo = 0;
  {
    const std::lock_guard<std::mutex> l(trava);
    for (const auto& d : lidos)
      if (d && d->Outra == AOutra && d->Valores == AValores) return d;
  }
  auto d = std::make_shared<const TDados>(std::move(AValores), AOutra);
  const std::lock_guard<std::mutex> l(trava);
  lidos[proximo++ % lidos.size()] = d;
  return d;
}

TSegredosMascarados::TSegredosMascarados(const std::vector<std::string>& ASegredos) {
  std::vector<std::string> valores;
  for (const std::string& s : ASegredos) {
    std::string v = Trim(s);
    if (!v.empty() && std::find(valores.begin(), valores.end(), v) == valores.end()) valores.push_back(std::move(v));
  }
  if (!valores.empty()) FDados = DadosDe(std::move(valores), std::string());
}

TSegredosMascarados::~TSegredosMascarados() = default;

namespace {

// Whether ATexto's XML declaration states an encoding other than those every text is read in.
std::string OutraCodificacao(const std::string& ATexto) {
  const std::string codificacao = CodificacaoDeclarada(ATexto);
  if (codificacao.empty() || SameText(codificacao, "utf-8") || SameText(codificacao, "utf8") ||
      SameText(codificacao, "iso-8859-1") || SameText(codificacao, "windows-1252"))
    return {};
  return codificacao;
}

}  // namespace

std::string TSegredosMascarados::Mascarar(const std::string& ATexto) const {
  if (!FDados || ATexto.empty()) return ATexto;
  // A text that declares another single- or multi-byte encoding: the secrets' forms in it too.
  if (const std::string outra = OutraCodificacao(ATexto); !outra.empty())
    return DadosDe(FDados->Valores, outra)->Mascarar(ATexto);
  return FDados->Mascarar(ATexto);
}

std::string TSegredosMascarados::MascararPosicaoAPosicao(const std::string& ATexto) const {
  if (!FDados || ATexto.empty()) return ATexto;
  if (const std::string outra = OutraCodificacao(ATexto); !outra.empty())
    return DadosDe(FDados->Valores, outra)->MascararPosicaoAPosicao(ATexto);
  return FDados->MascararPosicaoAPosicao(ATexto);
}

std::string MascararSegredos(const std::string& ATexto, std::initializer_list<std::string_view> ASegredos) {
  std::vector<std::string> segredos;
  for (const std::string_view s : ASegredos) segredos.emplace_back(s);
  return TSegredosMascarados(segredos).Mascarar(ATexto);
}

std::string MascararElementos(const std::string& AXml, const std::vector<std::string>& ANomes) {
  if (ANomes.empty()) return AXml;
  std::string r;
  r.reserve(AXml.size());
  size_t i = 0;
  while (i < AXml.size()) {
    const size_t a = AXml.find('<', i);
    if (a == std::string::npos) break;
    const size_t f = AXml.find('>', a);
    if (f == std::string::npos) break;
    r.append(AXml, i, f + 1 - i);
    i = f + 1;
    // A start tag "<[p:]Nome>" of a masked element: its text up to the next tag.
    std::string_view tag(AXml.data() + a + 1, f - a - 1);
    if (tag.empty() || tag[0] == '/' || tag[0] == '?' || tag[0] == '!' || tag.back() == '/') continue;
    tag = tag.substr(0, tag.find_first_of(" \t\r\n"));
    if (const size_t dp = tag.find(':'); dp != std::string_view::npos) tag.remove_prefix(dp + 1);
    if (std::find(ANomes.begin(), ANomes.end(), tag) == ANomes.end()) continue;
    const size_t prox = AXml.find('<', i);
    if (prox == std::string::npos || prox == i) continue;
    r += "********";
    i = prox;
  }
  r.append(AXml, i, std::string::npos);
  return r;
}

std::vector<std::string> SegredosDoEmitente(std::string_view AUser, std::string_view ASenha,
                                            std::string_view AChaveAcesso, std::string_view AChaveAutoriz,
                                            std::string_view AFraseSecr) {
  auto par = [](std::string_view ANome, std::string_view ASegredo) {
    return Trim(ANome).empty() || Trim(ASegredo).empty() ? std::string()
                                                         : std::string(ANome) + ":" + std::string(ASegredo);
  };
  return {std::string(ASenha),        std::string(AChaveAcesso),   std::string(AChaveAutoriz),
          std::string(AFraseSecr),    par(AUser, ASenha),          par(AChaveAcesso, AFraseSecr)};
}

std::string CredencialForaDoAnsi(const std::string& AValor, std::string_view APropriedade) {
  if (InalteradoViaAnsi(AValor)) return {};
  return std::string(APropriedade) +
         " tem um caractere que o provedor não recebe como está (o cabeçalho de autenticação só leva os caracteres "
         "do WINDOWS-1252); nada foi enviado.";
}

std::string CredencialEmAnsi(const std::string& AValor, std::string_view APropriedade) {
  if (std::string erro = CredencialForaDoAnsi(AValor, APropriedade); !erro.empty())
    throw EVexaDFeException(std::move(erro));
  return NativeStringToAnsi(AValor);
}

}  // namespace vexa
