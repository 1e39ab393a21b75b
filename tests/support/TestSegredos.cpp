/*
 * Builds a table of named functions, each turning a UTF-8 secret into one form in which it may be
 * echoed. Most entries go through Referencias, which works on code points, or PorCento, which
 * works on bytes; the others encode or replace text directly.
 */
#include "TestSegredos.hpp"

#include <cstdio>

#include "VexaCertStore.hpp"
#include "VexaUtil.Strings.hpp"

namespace testsupport {

namespace {

// Each character as "<AAmp><AFormato of its code>".
std::string Referencias(const std::string& s, const char* AFormato, const char* AAmp) {
  // For "ç" (code 231), "#%u;" with "&" gives "&#231;", and with "&amp;" it gives "&amp;#231;".
  std::string r;
  for (const char32_t c : vexa::Utf8ToCodePoints(s)) {
    char b[24];
    std::snprintf(b, sizeof b, AFormato, static_cast<unsigned>(c));
    r += AAmp + std::string(b);
  }
  return r;
}

// Each byte as AFormato gives it.
std::string PorCento(const std::string& ABytes, const char* AFormato) {
  // The buffer holds three characters and the terminator, so AFormato may give no more than that
  // per byte. "ç" in UTF-8 becomes "%C3%A7".
  std::string r;
  for (const unsigned char c : ABytes) {
    char b[4];
    std::snprintf(b, sizeof b, AFormato, c);
    r += b;
  }
  return r;
}

}  // namespace

const std::vector<TFormaEcoada>& FormasEcoadas() {
  // The lambdas capture nothing, which lets them convert to the plain function pointer De.
  static const std::vector<TFormaEcoada> formas = {
      {"raw", [](const std::string& s) { return s; }},
      {"decimal references", [](const std::string& s) { return Referencias(s, "#%u;", "&"); }},
      {"hexadecimal references", [](const std::string& s) { return Referencias(s, "#x%X;", "&"); }},
      {"double-escaped", [](const std::string& s) { return Referencias(s, "#%u;", "&amp;"); }},
      {"JSON \\u", [](const std::string& s) { return Referencias(s, "u%04x", "\\"); }},
      {"percent, upper case", [](const std::string& s) { return PorCento(s, "%%%02X"); }},
      {"percent, lower case", [](const std::string& s) { return PorCento(s, "%%%02x"); }},
      {"percent of Windows-1252",
       [](const std::string& s) { return PorCento(vexa::NativeStringToAnsi(s), "%%%02X"); }},
      {"Base64 of UTF-8", [](const std::string& s) { return vexa::platform::Base64Encode(s); }},
      {"Base64 of Windows-1252",
       [](const std::string& s) { return vexa::platform::Base64Encode(vexa::NativeStringToAnsi(s)); }},
      {"HTML named entities",
       [](const std::string& s) {
         // Only "ç" and "€" are replaced; a secret without them comes out unchanged, the same as
         // in the raw form.
         const std::string c = vexa::StringReplace(s, "\xC3\xA7", "&ccedil;", vexa::rfReplaceAll);
         return vexa::StringReplace(c, "\xE2\x82\xAC", "&euro;", vexa::rfReplaceAll);
       }},
  };
  return formas;
}

}  // namespace testsupport
