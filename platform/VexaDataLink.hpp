// Data-link files (".udl"): a "[oledb]" header, comment lines beginning with ';' and
// one initialisation string of "Name=Value" entries separated by ';'.
//
// The file may be UTF-16LE (the usual form, with or without byte-order mark) or UTF-8
// (with or without byte-order mark). Entry names compare without regard to letter case
// and surrounding blanks; a value may be quoted with '"' or '\'' (the quote doubled
// inside) so that it can hold ';'. Later entries of the same name replace earlier ones.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexa::platform {

class TDataLink {
public:
  // Parses an initialisation string ("Provider=...;Data Source=...").
  static TDataLink FromConnectionString(std::string_view AText);
  // Parses the content of a data-link file (raw bytes, any of the encodings above).
  static TDataLink FromFileBytes(std::string_view ABytes);
  // Reads and parses a data-link file; throws std::runtime_error when it cannot be read.
  static TDataLink FromFile(const std::string& AFileName);

  // The entry's value; empty when absent.
  std::string Value(std::string_view AName) const;
  bool Has(std::string_view AName) const;
  // Entries in the order of the text.
  const std::vector<std::pair<std::string, std::string>>& Entries() const { return FEntries; }

private:
  void Set(std::string AName, std::string AValue);
  std::vector<std::pair<std::string, std::string>> FEntries;
};

}  // namespace vexa::platform
