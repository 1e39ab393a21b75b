/*
 * Turns run-time type information into short class names, keeps the mutual links between
 * components, and stores header lines with the names marked as credentials. A component link is
 * held by both ends, so whichever is destroyed first can unhook itself and tell the other. Header
 * reads and writes by name go through one prefix search, while credential marks live in a separate
 * list keyed by name, not by line.
 */
#include "VexaBase.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "VexaUtil.Strings.hpp"

namespace vexa {

std::string NomeClasse(const std::type_info& ATipo) {
  int estado = 0;
  // The demangler allocates its result with malloc, hence free as the deleter; if it fails, the
  // raw type name is used.
  std::unique_ptr<char, decltype(&std::free)> nome(abi::__cxa_demangle(ATipo.name(), nullptr, nullptr, &estado),
                                                   &std::free);
  std::string r = estado == 0 && nome ? nome.get() : ATipo.name();
  // The last name of a qualified one (templates keep their arguments as written).
  int nivel = 0;
  size_t inicio = 0;
  for (size_t i = 0; i < r.size(); ++i) {
    if (r[i] == '<') ++nivel;
    if (r[i] == '>') --nivel;
    // Only a "::" outside angle brackets moves the start: "vexa::TLista<std::string>" has one at
    // index 4, so the result begins at 6, "TLista<std::string>".
    if (nivel == 0 && r.compare(i, 2, "::") == 0) inicio = i + 2;
  }
  return r.substr(inicio);
}

TVexaComponent::~TVexaComponent() {
  std::vector<TVexaComponent*> avisar;
  // Emptying the member first lets a Notification that calls RemoveFreeNotification on this object
  // edit the empty member, not the vector being walked.
  avisar.swap(FFreeNotifies);
  for (TVexaComponent* c : avisar) {
    // The back link goes before the call, so the survivor no longer holds this address when its
    // own destructor runs.
    std::erase(c->FFreeNotifies, this);
    c->Notification(this, TOperation::opRemove);
  }
}

void TVexaComponent::FreeNotification(TVexaComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  // Each direction is checked for duplicates, so repeated requests still give a single
  // notification.
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
    FFreeNotifies.push_back(AComponent);
  if (std::find(AComponent->FFreeNotifies.begin(), AComponent->FFreeNotifies.end(), this) ==
      AComponent->FFreeNotifies.end())
    AComponent->FFreeNotifies.push_back(this);
}

void TVexaComponent::RemoveFreeNotification(TVexaComponent* AComponent) {
  if (!AComponent) return;
  std::erase(FFreeNotifies, AComponent);
  std::erase(AComponent->FFreeNotifies, this);
}

const std::string& THttpHeader::Strings(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return lines_[static_cast<size_t>(Index)];
}

void THttpHeader::SetStrings(int Index, const std::string& line) {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  lines_[static_cast<size_t>(Index)] = line;
}

int THttpHeader::Add(const std::string& line) {
  lines_.push_back(line);
  return Count() - 1;
}

void THttpHeader::Insert(int Index, const std::string& line) {
  // Index equal to Count() is accepted here and appends.
  if (Index < 0 || Index > Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  lines_.insert(lines_.begin() + Index, line);
}

void THttpHeader::Delete(int Index) {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  lines_.erase(lines_.begin() + Index);
}

void THttpHeader::AddStrings(const THttpHeader& other) {
  lines_.insert(lines_.end(), other.lines_.begin(), other.lines_.end());
  for (const std::string& n : other.credentials_)
    if (!CarriesCredential(n)) credentials_.push_back(n);
}

std::string THttpHeader::Text() const {
  std::string r;
  for (const auto& l : lines_) {
    r += l;
    r += "\r\n";
  }
  return r;
}

int THttpHeader::GetHeaderIndex(const std::string& AHeader) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].compare(0, AHeader.size(), AHeader) == 0) return static_cast<int>(i);
  return -1;
}

std::string THttpHeader::GetHeaderValue(const std::string& AHeader) const {
  return GetHeaderValue(GetHeaderIndex(AHeader));
}

std::string THttpHeader::GetHeaderValue(int Index) const {
  // A failed search passes -1 to this overload, so a missing header gives empty text instead of
  // EListError.
  if (Index < 0 || Index >= Count()) return {};
  const std::string& line = lines_[static_cast<size_t>(Index)];
  // Later colons stay in the value: "Host: a:80" gives "a:80".
  size_t colon = line.find(':');
  if (colon == std::string::npos) return {};
  return Trim(std::string_view(line).substr(colon + 1));
}

int THttpHeader::AddHeader(const std::string& AName, const std::string& AValue) {
  std::string line = AName + ": " + AValue;
  int idx = GetHeaderIndex(AName);
  if (idx >= 0) {
    lines_[static_cast<size_t>(idx)] = line;
    return idx;
  }
  return Add(line);
}

int THttpHeader::AddCredentialHeader(const std::string& AName, const std::string& AValue) {
  // Marks are kept in lower case and once per name; deleting or replacing a line leaves them, and
  // only Clear drops them.
  if (!CarriesCredential(AName)) credentials_.push_back(LowerCase(AName));
  return AddHeader(AName, AValue);
}

bool THttpHeader::CarriesCredential(const std::string& AName) const {
  const std::string nome = LowerCase(AName);
  return std::find(credentials_.begin(), credentials_.end(), nome) != credentials_.end();
}

}  // namespace vexa
