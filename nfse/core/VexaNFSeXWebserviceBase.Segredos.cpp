// Part of the unit VexaNFSeXWebserviceBase: secrets masked in every text that is saved or
// logged (MascararSegredos).
//
// A secret reaches a text in many forms: the request carries it as the layout writes it,
// and an answer that repeats it carries it however the service writes it. So a secret is
// looked for character by character, each character in any of the forms a text can give
// it - its bytes in UTF-8, in ISO-8859-1 or Windows-1252, in the encoding the XML
// declaration of the text states; a numeric character reference, decimal or hexadecimal;
// an XML entity; one of those escaped once more (a message carried as text inside
// another); a JSON escape; percent-encoding - and also as a whole in the layout's
// transliteration (accents taken off) and in Base64 (as a header carries it).

#include <iconv.h>

#include <algorithm>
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

int ValorHexa(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

bool ComecaCom(std::string_view s, size_t pos, std::string_view prefixo) {
  return s.size() >= pos && s.substr(pos, prefixo.size()) == prefixo;
}

// The encoding the XML declaration at the start of ATexto states; empty without one.
std::string CodificacaoDeclarada(std::string_view ATexto) {
  size_t p = ComecaCom(ATexto, 0, "\xEF\xBB\xBF") ? 3 : 0;
  while (p < ATexto.size() && (ATexto[p] == ' ' || ATexto[p] == '\t' || ATexto[p] == '\r' || ATexto[p] == '\n')) ++p;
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

// The forms of one character of a secret that are plain bytes (its encodings).
struct TCaractere {
  char32_t Codigo;
  std::vector<std::string> Bytes;
};

// A secret character by character, and the bytes a form of it may begin with.
struct TSegredo {
  std::vector<TCaractere> Caracteres;
  bool Inicio[256] = {};
};

TSegredo Segredo(std::string_view ATexto, const std::string& ACodificacao) {
  TSegredo r;
  TConversor conversor(ACodificacao);
  for (const char32_t c : Utf8ToCodePoints(ATexto)) {
    TCaractere k{c, {Utf8Encode(c)}};
    auto juntar = [&k](std::string b) {
      if (!b.empty() && std::find(k.Bytes.begin(), k.Bytes.end(), b) == k.Bytes.end()) k.Bytes.push_back(std::move(b));
    };
    if (const int w = CharToWin1252(c); w >= 0) juntar(std::string(1, static_cast<char>(w)));
    if (c < 0x100) juntar(std::string(1, static_cast<char>(c)));
    juntar(conversor.Bytes(c));
    r.Caracteres.push_back(std::move(k));
  }
  if (!r.Caracteres.empty()) {
    for (const std::string& b : r.Caracteres.front().Bytes) r.Inicio[static_cast<unsigned char>(b.front())] = true;
    for (const char c : {'&', '\\', '%', '+'}) r.Inicio[static_cast<unsigned char>(c)] = true;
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
    // The UTF-8 bytes, each percent-encoded or, when not reserved, as it is.
    size_t p = APos;
    bool algum = false;
    for (const char b : Utf8Encode(c)) {
      if (p + 3 <= ATexto.size() && ATexto[p] == '%' && CharIsHexa(ATexto[p + 1]) && CharIsHexa(ATexto[p + 2]) &&
          ValorHexa(ATexto[p + 1]) * 16 + ValorHexa(ATexto[p + 2]) == static_cast<unsigned char>(b)) {
        p += 3;
        algum = true;
      } else if (p < ATexto.size() && ATexto[p] == b) {
        ++p;
      } else {
        return;
      }
    }
    if (algum) AFins.push_back(p);
  } else if (primeiro == '+' && c == ' ') {
    AFins.push_back(APos + 1);
  }
}

// Where the longest form of ASegredo that begins at APos ends; 0 when none begins there.
// AAtuais and AProximos are room the caller lends.
size_t FimDoSegredo(std::string_view ATexto, size_t APos, const TSegredo& ASegredo, std::vector<size_t>& AAtuais,
                    std::vector<size_t>& AProximos) {
  AAtuais.assign(1, APos);
  for (const TCaractere& c : ASegredo.Caracteres) {
    AProximos.clear();
    for (const size_t p : AAtuais) FinsDoCaractere(ATexto, p, c, AProximos);
    if (AProximos.empty()) return 0;
    std::sort(AProximos.begin(), AProximos.end());
    AProximos.erase(std::unique(AProximos.begin(), AProximos.end()), AProximos.end());
    std::swap(AAtuais, AProximos);
  }
  return AAtuais.back();
}

// Every form of ASegredo in ATexto masked, from the left.
std::string MascararCaractereACaractere(const std::string& ATexto, const TSegredo& ASegredo) {
  if (ASegredo.Caracteres.empty()) return ATexto;
  std::string r;
  std::vector<size_t> atuais, proximos;
  size_t copiado = 0;
  bool mascarou = false;
  for (size_t p = 0; p < ATexto.size();) {
    const size_t fim = ASegredo.Inicio[static_cast<unsigned char>(ATexto[p])]
                           ? FimDoSegredo(ATexto, p, ASegredo, atuais, proximos)
                           : 0;
    if (fim == 0) {
      ++p;
      continue;
    }
    r.append(ATexto, copiado, p - copiado);
    r += kMascara;
    copiado = p = fim;
    mascarou = true;
  }
  if (!mascarou) return ATexto;
  r.append(ATexto, copiado, std::string::npos);
  return r;
}

bool CaractereBase64(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
         c == '=' || c == '-' || c == '_';
}

// The Base64 forms of the bytes: standard and URL-safe alphabets, with and without padding.
std::vector<std::string> FormasBase64(std::string_view ABytes) {
  std::vector<std::string> r;
  const std::string padrao = platform::Base64Encode(ABytes);
  std::string url = padrao;
  std::replace(url.begin(), url.end(), '+', '-');
  std::replace(url.begin(), url.end(), '/', '_');
  for (const std::string& f : {padrao, url}) {
    r.push_back(f);
    const size_t fim = f.find_last_not_of('=');
    if (fim + 1 < f.size()) r.push_back(f.substr(0, fim + 1));
  }
  return r;
}

// AForma masked where it stands as a token of its own (a header's value, a text, a JSON
// string): not inside a longer run of Base64 (a signature, a document), where it would be
// a chance.
std::string MascararToken(const std::string& ATexto, const std::string& AForma) {
  if (AForma.empty()) return ATexto;
  std::string r;
  size_t copiado = 0;
  bool mascarou = false;
  for (size_t p = ATexto.find(AForma); p != std::string::npos; p = ATexto.find(AForma, p + 1)) {
    const size_t fim = p + AForma.size();
    if ((p > 0 && CaractereBase64(ATexto[p - 1])) || (fim < ATexto.size() && CaractereBase64(ATexto[fim])) ||
        p < copiado)
      continue;
    r.append(ATexto, copiado, p - copiado);
    r += kMascara;
    copiado = fim;
    mascarou = true;
  }
  if (!mascarou) return ATexto;
  r.append(ATexto, copiado, std::string::npos);
  return r;
}

}  // namespace

std::string MascararSegredos(const std::string& ATexto, std::initializer_list<std::string_view> ASegredos) {
  std::string r = ATexto;
  const std::string codificacao = [&ATexto] {
    const std::string c = CodificacaoDeclarada(ATexto);
    return SameText(c, "utf-8") ? std::string() : c;
  }();
  for (const std::string_view segredo : ASegredos) {
    const std::string valor = Trim(segredo);
    if (valor.empty()) continue;
    // As given, with the blanks around it.
    if (segredo != valor) r = StringReplace(r, std::string(segredo), std::string(kMascara), rfReplaceAll);
    // Character by character, as it is and as a layout that takes accents off writes it.
    r = MascararCaractereACaractere(r, Segredo(valor, codificacao));
    if (const std::string semAcentos = TiraAcentos(valor); semAcentos != valor)
      r = MascararCaractereACaractere(r, Segredo(semAcentos, codificacao));
    // In Base64, of its UTF-8 bytes and of its Windows-1252 ones.
    std::vector<std::string> bytes = {valor};
    if (InalteradoViaAnsi(valor)) bytes.push_back(NativeStringToAnsi(valor));
    for (const std::string& b : bytes)
      for (const std::string& f : FormasBase64(b)) r = MascararToken(r, f);
  }
  return r;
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
