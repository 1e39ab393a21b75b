/*
 * Produces and checks numeric document codes, completes municipality codes with their check digit,
 * and builds or searches XML text for signing. The generator draws random numbers and keeps the
 * first one that the validator accepts, so both apply the same rules. The municipality routine
 * relies on the state-code check before it computes anything. The two XML routines work on plain
 * strings without a parser: one finds an identifier, the other puts a "#" before such a value in
 * its Reference.
 */
#include "VexaDFeUtil.hpp"

#include <chrono>
#include <random>

#include "VexaBase.hpp"
#include "VexaDFeSSL.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Entries are compared as numbers, so leading zeros vanish: the last one, 123456, stands for the
// seven-digit 0123456.
constexpr int64_t kProibidos7[20] = {0,       1111111, 2222222, 3333333, 4444444, 5555555, 6666666,
                                     7777777, 8888888, 9999999, 1234567, 2345678, 3456789, 4567890,
                                     5678901, 6789012, 7890123, 8901234, 9012345, 123456};
constexpr int64_t kProibidos8[20] = {0,        11111111, 22222222, 33333333, 44444444,
                                     55555555, 66666666, 77777777, 88888888, 99999999,
                                     12345678, 23456789, 34567890, 45678901, 56789012,
                                     67890123, 78901234, 89012345, 90123456, 1234567};

// Municipality codes whose check digit does not follow the rule.
constexpr const char* kMunicipiosExcecao = "|2201919|2202251|2201988|2611533|3117836|3152131|4305871|5203939|5203962|";
// The dots on both sides of every code let ValidarCodigoUF match whole codes only; keep the first
// and the last one when editing.
constexpr const char* kCodigosUF = ".12.27.16.13.29.23.53.32.52.21.51.50.31.15.25.41.26.22.33.24.43.11.14.42.35.28.17.90.91.";

// Process-wide generator, seeded from the clock once.
std::mt19937_64& Gerador() {
  static std::mt19937_64 gen(static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
                             static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  return gen;
}

// Builds the largest number of ADigitos digits, so 8 gives 99999999. The stop at 18 keeps the
// result within int64_t; zero or a negative count gives 0, which GerarCodigoDFe rejects.
int64_t Noves(int ADigitos) {
  int64_t r = 0;
  for (int i = 0; i < ADigitos && i < 18; ++i) r = r * 10 + 9;
  return r;
}

}  // namespace

bool ValidarCodigoDFe(int64_t AcDF, int64_t AnDF, int ADigitos) {
  if (AcDF == AnDF) return false;
  // Only 7 and 8 digits have a table; with other counts just the comparison with AnDF applies.
  const int64_t* tabela = ADigitos == 7 ? kProibidos7 : ADigitos == 8 ? kProibidos8 : nullptr;
  if (tabela)
    for (int i = 0; i < 20; ++i)
      if (tabela[i] == AcDF) return false;
  return true;
}

int64_t GerarCodigoDFe(int64_t AnDF, int ADigitos) {
  const int64_t limite = Noves(ADigitos);  // drawn below this value
  if (limite <= 1) throw EConvertError("Número de dígitos inválido: " + std::to_string(ADigitos));
  // The upper bound is inclusive, so with 8 digits the largest draw is 99999998. Small draws are
  // returned as plain numbers, without padding to ADigitos.
  std::uniform_int_distribution<int64_t> dist(0, limite - 1);
  int64_t codigo;
  do {
    codigo = dist(Gerador());
  } while (!ValidarCodigoDFe(codigo, AnDF, ADigitos));
  return codigo;
}

std::string GerarDigitoMunicipio(const std::string& Municipio) {
  static const std::string kInvalido = "Codigo Invalido";
  // Must come before the state check, because 99 is not a listed state code and the value would be
  // refused there.
  if (Municipio == "9999999") return Municipio;
  if (LengthNativeString(Municipio) < 6) return kInvalido;

  // A seventh character in the input is ignored and computed again: "3550300" gives "3550308".
  const std::string seis = Copy(Municipio, 1, 6);
  const std::string excecoes = kMunicipiosExcecao;
  // Each entry takes 8 characters, seven digits and a bar, so p always lands on a first digit.
  // "220191" returns "2201919" without any calculation.
  for (size_t p = 1; p + 7 <= excecoes.size(); p += 8)
    if (excecoes.compare(p, 6, seis) == 0) return excecoes.substr(p, 7);

  if (!ValidarCodigoUF(StrToInt(Copy(seis, 1, 2))) || Copy(seis, 3, 4) == "0000") return kInvalido;

  static const char* kPesos = "1212120";
  int soma = 0;
  // Weights 1 and 2 alternate, and a two-digit product adds its digits. For 355030 the terms are
  // 3, 1 (from 10), 5, 0, 3, 0; the sum 12 gives check digit 8.
  for (int i = 0; i < 6; ++i) {
    const char c = seis[static_cast<size_t>(i)];
    if (c < '0' || c > '9') throw EConvertError("'" + std::string(1, c) + "' is not a valid integer value");
    const int produto = (c - '0') * (kPesos[i] - '0');
    soma += produto < 10 ? produto : (produto / 10 + produto % 10);
  }
  // A sum ending in 0 needs its own case, since 10 - 0 would not fit in one digit.
  const int digito = soma % 10 == 0 ? 0 : 10 - soma % 10;
  return seis + static_cast<char>('0' + digito);
}

bool ValidarCodigoUF(int Codigo) {
  return std::string(kCodigosUF).find("." + std::to_string(Codigo) + ".") != std::string::npos;
}

// --- XML signature template and reference search

std::string SignatureElement(const std::string& URI, bool AddX509Data, const std::string& IdSignature,
                             TSSLDgst Digest, const std::string& IdSignatureValue) {
  std::string metodo, digest;
  switch (Digest) {
    case dgstSHA256:
      metodo = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
      digest = "http://www.w3.org/2001/04/xmlenc#sha256";
      break;
    case dgstSHA512:
      metodo = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512";
      digest = "http://www.w3.org/2001/04/xmlenc#sha512";
      break;
    default:
      metodo = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
      digest = "http://www.w3.org/2000/09/xmldsig#sha1";
      break;
  }
  const std::string c14n = CXmlDSigC14N;
  std::string r;
  r.reserve(1024);
  r += "<Signature xmlns=\"";
  r += CXmlDSigNamespace;
  // IdSignature follows the closing quote directly, so a non-empty value must bring its own
  // leading space, as in ' Id="x"'. The same holds for IdSignatureValue after the tag name.
  r += "\"" + IdSignature + "><SignedInfo>";
  r += "<CanonicalizationMethod Algorithm=\"" + c14n + "\" />";
  r += "<SignatureMethod Algorithm=\"" + metodo + "\" />";
  r += "<Reference URI=\"" + (URI.empty() ? std::string() : "#" + URI) + "\">";
  // Transforms apply in the order written: the signature element is taken out first, then the rest
  // is canonicalized.
  r += "<Transforms><Transform Algorithm=\"";
  r += CXmlDSigEnveloped;
  r += "\" /><Transform Algorithm=\"" + c14n + "\" /></Transforms>";
  r += "<DigestMethod Algorithm=\"" + digest + "\" />";
  r += "<DigestValue></DigestValue></Reference></SignedInfo>";
  r += "<SignatureValue" + IdSignatureValue + "></SignatureValue>";
  r += "<KeyInfo>";
  if (AddX509Data) r += "<X509Data><X509Certificate></X509Certificate></X509Data>";
  r += "</KeyInfo></Signature>";
  return r;
}

std::string EncontrarURI(const std::string& aXML, const std::string& docElement, const std::string& IdAttr) {
  const std::string atributo = (IdAttr.empty() ? std::string("Id") : IdAttr) + "=";
  size_t inicio = 0;
  if (!docElement.empty()) {
    // This is a prefix match: "<infNFe" also stops at a longer element name that begins the same
    // way.
    inicio = aXML.find("<" + docElement);
    if (inicio == std::string::npos) return "";
  }
  // Only markup is searched: inside a tag and outside its attribute values. A text (a
  // description reading Id="x") names no identifier.
  size_t pos = std::string::npos;
  // tag is true between "<" and ">", and aspa holds the quote character that opened the current
  // value, or 0. A ">" inside a quoted value therefore does not end the tag.
  bool tag = false;
  char aspa = 0;
  for (size_t i = inicio; i < aXML.size() && pos == std::string::npos; ++i) {
    const char ch = aXML[i];
    if (!tag) {
      tag = ch == '<';
    } else if (aspa != 0) {
      if (ch == aspa) aspa = 0;
    } else if (ch == '"' || ch == '\'') {
      aspa = ch;
    } else if (ch == '>') {
      tag = false;
    } else if (aXML.compare(i, atributo.size(), atributo) == 0) {
      pos = i;
    }
  }
  if (pos == std::string::npos) return "";
  // The quote is looked for from two characters after the start of the attribute name.
  const size_t abre = aXML.find('"', pos + 2);
  if (abre == std::string::npos) throw EVexaDFeException("Não encontrei inicio do URI: aspas inicial");
  const size_t fecha = aXML.find('"', abre + 1);
  if (fecha == std::string::npos) throw EVexaDFeException("Não encontrei inicio do URI: aspas final");
  return aXML.substr(abre + 1, fecha - abre - 1);
}

}  // namespace vexa
