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

#include <iconv.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <libxml/HTMLparser.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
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
  return s.size() >= pos && s.substr(pos, prefixo.size()) == prefixo;
}

bool TerminaEm(std::string_view s, size_t fim, std::string_view sufixo) {
  return fim >= sufixo.size() && s.substr(fim - sufixo.size(), sufixo.size()) == sufixo;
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

// Whether a word begins at APos: at the start, or after a character that joins no word
// (a blank, a tag's '>', a quote, a bracket, a comma...): not after a letter, a digit or
// one of "-_./@+#%$*~&".
bool InicioDePalavra(std::string_view t, size_t APos) {
  if (APos == 0) return true;
  const auto c = static_cast<unsigned char>(t[APos - 1]);
  return !std::isalnum(c) && c < 0x80 && std::string_view("-_./@+#%$*~&\\").find(static_cast<char>(c)) == std::string_view::npos;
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

  TDados(std::vector<std::string> AValores, const std::string& AOutra) : Valores(std::move(AValores)) {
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
    if (InicioBase64[b] && (APos == 0 || !CaractereBase64(t[APos - 1]) || t[APos - 1] == '='))
      for (const std::string& f : Base64)
        if (f.front() == t[APos] && ComecaCom(t, APos, f) &&
            (APos + f.size() == t.size() || !CaractereBase64(t[APos + f.size()])))
          return APos + f.size();
    const TLimite limite = LimiteAntes(t, APos);
    const bool palavra = InicioDePalavra(t, APos);
    if (limite == TLimite::Nenhum && !palavra) return 0;
    for (const TSegredo& s : Segredos) {
      if (!s.Inicio[b] || (limite == TLimite::Nenhum && !s.Distinto)) continue;
      FinsDoSegredo(t, APos, s, AAtuais, AProximos);
      for (auto fim = AAtuais.rbegin(); fim != AAtuais.rend(); ++fim)
        if (FechaEm(t, *fim, limite) || (palavra && s.Distinto && FimDePalavra(t, *fim))) return *fim;
    }
    return 0;
  }

  std::string Mascarar(const std::string& ATexto) const {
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
      while (candidatos != 0) {
        const size_t p = bloco + static_cast<size_t>(__builtin_ctzll(candidatos));
        candidatos &= candidatos - 1;
        if (p < copiado) continue;  // inside a token masked already
        const size_t fim = FimMascarado(ATexto, p, atuais, proximos);
        if (fim == 0) continue;
        if (r.empty()) r.reserve(n);
        r.append(ATexto, copiado, p - copiado);
        r += kMascara;
        copiado = fim;
      }
    }
    if (copiado == 0) return ATexto;
    r.append(ATexto, copiado, std::string::npos);
    return r;
  }
};

TSegredosMascarados::TSegredosMascarados(const std::vector<std::string>& ASegredos) {
  std::vector<std::string> valores;
  for (const std::string& s : ASegredos) {
    std::string v = Trim(s);
    if (!v.empty() && std::find(valores.begin(), valores.end(), v) == valores.end()) valores.push_back(std::move(v));
  }
  if (!valores.empty()) FDados = std::make_shared<const TDados>(std::move(valores), std::string());
}

TSegredosMascarados::~TSegredosMascarados() = default;

std::string TSegredosMascarados::Mascarar(const std::string& ATexto) const {
  if (!FDados || ATexto.empty()) return ATexto;
  // A text that declares another single- or multi-byte encoding: the secrets' forms in it too.
  const std::string codificacao = CodificacaoDeclarada(ATexto);
  if (!codificacao.empty() && !SameText(codificacao, "utf-8") && !SameText(codificacao, "utf8") &&
      !SameText(codificacao, "iso-8859-1") && !SameText(codificacao, "windows-1252"))
    return TDados(FDados->Valores, codificacao).Mascarar(ATexto);
  return FDados->Mascarar(ATexto);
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
