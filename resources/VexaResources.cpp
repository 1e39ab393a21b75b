/*
 * Finds embedded byte blocks by name in a static table. Each search walks the rows from the first
 * to the one with a null name, so if two names differed just in letter case, the earlier row would
 * win.
 */
#include "VexaResources.hpp"

namespace vexa {

namespace {

// Folds a to z by subtracting 32, so 'n' (110) matches 'N' (78); other bytes, accented UTF-8
// letters included, must be identical.
bool SameAsciiText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

const detail::TResourceEntry* Lookup(std::string_view Name) {
  for (const detail::TResourceEntry* e = detail::kResourceTable; e->Name != nullptr; ++e)
    if (SameAsciiText(e->Name, Name)) return e;
  return nullptr;
}

}  // namespace

std::string_view FindResource(std::string_view Name) {
  const detail::TResourceEntry* e = Lookup(Name);
  if (e == nullptr) return {};
  // The length comes from the table, not from a terminator, so data containing zero bytes is
  // returned whole.
  return std::string_view(e->Data, *e->Size);
}

bool ResourceExists(std::string_view Name) { return Lookup(Name) != nullptr; }

std::vector<std::string> ResourceNames() {
  std::vector<std::string> names;
  for (const detail::TResourceEntry* e = detail::kResourceTable; e->Name != nullptr; ++e)
    names.emplace_back(e->Name);
  return names;
}

}  // namespace vexa
