/*
 * Turns data-link text into an ordered list of name and value pairs and looks values up in it. A
 * file goes through in stages: its bytes are read, decoded to text and cut into lines, and a line
 * that is not blank, comment or header is parsed as a connection string. Pairs are stored through
 * Set, which keeps names unique.
 */
#include "VexaDataLink.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "VexaIniFile.hpp"
#include "VexaPlatformText.hpp"

namespace vexa::platform {

namespace {

bool SameName(std::string_view a, std::string_view b) { return SameAsciiText(TrimBlanks(a), TrimBlanks(b)); }

// UTF-16LE without byte-order mark: ASCII text gives a zero in every second byte.
bool LooksLikeUtf16Le(std::string_view b) {
  if (b.size() < 4 || b.size() % 2 != 0) return false;
  size_t zerosOdd = 0, zerosEven = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    if (b[i] == '\0') (i % 2 ? zerosOdd : zerosEven)++;
  }
  // "[oledb]" in this encoding is 14 bytes with 7 zeros at odd positions, and 14 >= 7 passes; a
  // single zero at an even position refuses.
  return zerosOdd * 2 >= b.size() / 2 && zerosEven == 0;
}

}  // namespace

void TDataLink::Set(std::string AName, std::string AValue) {
  // A repeated name keeps its first position and spelling; only the value changes.
  for (auto& e : FEntries) {
    if (SameName(e.first, AName)) {
      e.second = std::move(AValue);
      return;
    }
  }
  FEntries.emplace_back(std::move(AName), std::move(AValue));
}

TDataLink TDataLink::FromConnectionString(std::string_view AText) {
  TDataLink link;
  size_t i = 0;
  const size_t n = AText.size();
  while (i < n) {
    // Name: up to '='.
    size_t eq = AText.find('=', i);
    size_t semi = AText.find(';', i);
    if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
      // A piece without '=' names nothing; skip it.
      if (semi == std::string_view::npos) break;
      i = semi + 1;
      continue;
    }
    // The name ends at the first '=', so an unquoted value may hold more: "A=b=c" gives b=c.
    std::string name(TrimBlanks(AText.substr(i, eq - i)));
    i = eq + 1;
    while (i < n && (AText[i] == ' ' || AText[i] == '\t')) ++i;
    std::string value;
    if (i < n && (AText[i] == '"' || AText[i] == '\'')) {
      // Blanks inside the quotes are kept, and 'a;b''c' gives a;b'c. Without a closing quote the
      // value runs to the end of the text.
      const char q = AText[i++];
      while (i < n) {
        if (AText[i] == q) {
          if (i + 1 < n && AText[i + 1] == q) {
            value += q;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += AText[i++];
      }
      size_t next = AText.find(';', i);
      i = next == std::string_view::npos ? n : next + 1;
    } else {
      size_t next = AText.find(';', i);
      size_t end = next == std::string_view::npos ? n : next;
      value = std::string(TrimBlanks(AText.substr(i, end - i)));
      i = next == std::string_view::npos ? n : next + 1;
    }
    if (!name.empty()) link.Set(std::move(name), std::move(value));
  }
  return link;
}

TDataLink TDataLink::FromFileBytes(std::string_view ABytes) {
  std::string text;
  if (LooksLikeUtf16Le(ABytes)) {
    text = DecodeTextFileBytes(std::string("\xFF\xFE", 2) + std::string(ABytes));
  } else {
    text = DecodeTextFileBytes(ABytes);
  }
  TDataLink link;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::string_view s = TrimBlanks(line);
    if (s.empty() || s.front() == ';' || s.front() == '[') continue;
    // Binding the loop to a member keeps the whole temporary alive; a call to Entries() here would
    // not, before C++23.
    for (auto& e : FromConnectionString(s).FEntries) link.Set(std::move(e.first), std::move(e.second));
  }
  return link;
}

TDataLink TDataLink::FromFile(const std::string& AFileName) {
  std::ifstream f(AFileName, std::ios::binary);
  if (!f) throw std::runtime_error("Arquivo de conexão não encontrado: " + AFileName);
  std::ostringstream ss;
  ss << f.rdbuf();
  if (f.bad()) throw std::runtime_error("Arquivo de conexão ilegível: " + AFileName);
  return FromFileBytes(ss.str());
}

// An absent entry and one with an empty value look alike here; Has tells them apart.
std::string TDataLink::Value(std::string_view AName) const {
  for (const auto& e : FEntries)
    if (SameName(e.first, AName)) return e.second;
  return {};
}

bool TDataLink::Has(std::string_view AName) const {
  for (const auto& e : FEntries)
    if (SameName(e.first, AName)) return true;
  return false;
}

}  // namespace vexa::platform
