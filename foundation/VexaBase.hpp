// Base classes of the library: exceptions, the base component, the owning object list
// with its sorted binary search, and the list of HTTP header lines.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace vexa {

// Date-time value: days since 30/12/1899 (the fraction is the time of day); 0 means no date.
using TDateTime = double;

// The general run-time exception: one message text. Everything the library raises
// derives from it.
class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& msg) : std::runtime_error(msg) {}
  const std::string Message() const { return what(); }
};

// Conversion error: a text that is not a number, a pair that is not hexadecimal, ...
class EConvertError : public Exception {
public:
  using Exception::Exception;
};

// Index out of range in a list.
class EListError : public Exception {
public:
  using Exception::Exception;
};

// The library's own exception; the fiscal-document stack derives from it.
class EVexaException : public Exception {
public:
  using Exception::Exception;
};

// The single exception class of the fiscal-document framework.
class EVexaDFeException : public EVexaException {
public:
  using EVexaException::EVexaException;
  // The message taken as it is (already complete); Dummy only tells the forms apart.
  EVexaDFeException(const std::string& Msg, int /*Dummy*/) : EVexaException(Msg) {}
  static EVexaDFeException CreateDef(const std::string& Msg) { return EVexaDFeException(Msg, 0); }
};

// The NFS-e component's exception class (also raised by the municipality catalogue).
class EVexaNFSeException : public EVexaDFeException {
public:
  using EVexaDFeException::EVexaDFeException;
};

// The name of a class as its source writes it, without its namespaces
// ("TNFSeRClass" for vexa::TNFSeRClass), for messages that name the class of an object
// (NomeClasse(typeid(*this))).
std::string NomeClasse(const std::type_info& ATipo);

enum class TVexaAboutInfo { VexaAbout };

enum class TOperation { opInsert, opRemove };

// Base of the library's components (document component, validator, mail, report).
//
// Free notification: a component that keeps a link to another asks it with
// FreeNotification; when either of the two is destroyed the other one's Notification
// receives it with opRemove, so a link never outlives the object it points to. The
// object handed to Notification is already being destroyed: compare its address, do
// not use it.
class TVexaComponent {
public:
  TVexaComponent() = default;
  virtual ~TVexaComponent();
  TVexaComponent(const TVexaComponent&) = delete;
  TVexaComponent& operator=(const TVexaComponent&) = delete;

  TVexaAboutInfo AboutVexa = TVexaAboutInfo::VexaAbout;
  std::string Name;

  void FreeNotification(TVexaComponent* AComponent);
  void RemoveFreeNotification(TVexaComponent* AComponent);

protected:
  virtual void Notification(TVexaComponent* /*AComponent*/, TOperation /*Operation*/) {}

private:
  std::vector<TVexaComponent*> FFreeNotifies;
};

// Ordered list of objects. An owning list (the default; every collection of the
// library is created owning) destroys an object when it leaves the list.
//
// Comparers return -1, 0 or 1 (left before, equal to, after right).
template <class T>
class TVexaObjectList {
public:
  using Comparer = std::function<int(const T* left, const T* right)>;

  explicit TVexaObjectList(bool FreeObjects = true) : owns_(FreeObjects) {}
  virtual ~TVexaObjectList() { DoClear(); }
  TVexaObjectList(const TVexaObjectList&) = delete;
  TVexaObjectList& operator=(const TVexaObjectList&) = delete;

  bool OwnsObjects() const { return owns_; }
  bool IsSorted() const { return fIsSorted; }
  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }

  // Appends; marks unsorted. Returns the index.
  int Add(T* obj) {
    items_.push_back(obj);
    fIsSorted = false;
    return Count() - 1;
  }
  int Add(std::unique_ptr<T> obj) { return Add(obj.release()); }

  // Inserts before Index (0..Count); marks unsorted.
  void Insert(int Index, T* obj) {
    if (Index < 0 || Index > Count()) {
      if (owns_) delete obj;
      throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    }
    items_.insert(items_.begin() + Index, obj);
    fIsSorted = false;
  }

  T* GetItem(int Index) const {
    CheckIndex(Index);
    return items_[static_cast<size_t>(Index)];
  }
  T* operator[](int Index) const { return GetItem(Index); }

  // Replaces the object at Index; an owning list destroys the one replaced.
  void SetItem(int Index, T* obj) {
    CheckIndex(Index);
    T*& slot = items_[static_cast<size_t>(Index)];
    if (slot == obj) return;
    if (owns_) delete slot;
    slot = obj;
  }

  void Delete(int Index) {
    CheckIndex(Index);
    T* obj = items_[static_cast<size_t>(Index)];
    items_.erase(items_.begin() + Index);
    if (owns_) delete obj;
  }

  // Removes the object at Index without destroying it; the caller owns it.
  T* Extract(int Index) {
    CheckIndex(Index);
    T* obj = items_[static_cast<size_t>(Index)];
    items_.erase(items_.begin() + Index);
    return obj;
  }

  int IndexOf(const T* obj) const {
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i] == obj) return static_cast<int>(i);
    return -1;
  }

  // Empties the list, destroying owned objects. Leaves the sorted flag as it was.
  virtual void Clear() { DoClear(); }

  // Makes this list hold the same objects as Source (not copies); ends unsorted.
  // Two owning lists must not share objects: that would destroy each one twice.
  void Assign(const TVexaObjectList& Source) {
    if (&Source == this) return;
    if (owns_ && Source.owns_ && !Source.items_.empty())
      throw EListError("Assign between two owning lists would share ownership of the same objects");
    Clear();
    items_.reserve(Source.items_.size());
    for (T* obj : Source.items_) Add(obj);
  }

  void Sort(const Comparer& cmp) {
    std::vector<T*> tmp = items_;
    std::stable_sort(tmp.begin(), tmp.end(), [&](const T* a, const T* b) { return cmp(a, b) < 0; });
    items_ = std::move(tmp);
    fIsSorted = true;
  }

  // Binary search on a sorted list; see the class comment for the comparer contract.
  // Returns the lowest index of a run of equal items, or -1 (or, with Nearest, the
  // index where the item would be inserted).
  int FindObject(const T* item, const Comparer& cmp, bool Nearest = false) const {
    if (!fIsSorted)
      throw Exception("Lista de Objetos não foi ordenada por chamada ao método \"Sort\"");
    int low = 0;
    int high = Count() - 1;
    int result = -1;
    while (result == -1 && low <= high) {
      int middle = (low + high) / 2;
      int c = cmp(item, items_[static_cast<size_t>(middle)]);
      if (c < 0) {
        high = middle - 1;
      } else if (c > 0) {
        low = middle + 1;
      } else {
        result = middle;
        while (result > low && cmp(item, items_[static_cast<size_t>(result - 1)]) == 0) --result;
      }
    }
    if (result == -1 && Nearest) result = low;
    return result;
  }

  typename std::vector<T*>::const_iterator begin() const { return items_.begin(); }
  typename std::vector<T*>::const_iterator end() const { return items_.end(); }

protected:
  bool fIsSorted = false;

private:
  void CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count())
      throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  }
  void DoClear() {
    std::vector<T*> tmp;
    tmp.swap(items_);
    if (owns_)
      for (T* obj : tmp) delete obj;
  }

  bool owns_;
  std::vector<T*> items_;
};

// List of HTTP header lines, each "Name: value", in insertion order.
class THttpHeader {
public:
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& Strings(int Index) const;
  void SetStrings(int Index, const std::string& line);
  int Add(const std::string& line);
  void Insert(int Index, const std::string& line);
  void Delete(int Index);
  // Removes the lines and the credential marks.
  void Clear() {
    lines_.clear();
    credentials_.clear();
  }
  // Appends the other list's lines and its credential marks.
  void AddStrings(const THttpHeader& other);
  // All lines, each ended by CR LF.
  std::string Text() const;
  const std::vector<std::string>& Lines() const { return lines_; }

  // Index of the first line that begins with AHeader (case-sensitive prefix), or -1.
  int GetHeaderIndex(const std::string& AHeader) const;
  // Value of the line found by GetHeaderIndex; empty when none.
  std::string GetHeaderValue(const std::string& AHeader) const;
  // Text after the first colon of line Index, trimmed; empty when out of range or no colon.
  std::string GetHeaderValue(int Index) const;
  // Writes "Name: value", replacing the line GetHeaderIndex(Name) finds; returns its index.
  int AddHeader(const std::string& AName, const std::string& AValue);
  // AddHeader, and the name marked as carrying a credential: whatever logs the header
  // masks its value, whatever the name says.
  int AddCredentialHeader(const std::string& AName, const std::string& AValue);
  // Whether a header of that name (letter case ignored) was marked as a credential.
  bool CarriesCredential(const std::string& AName) const;

private:
  std::vector<std::string> lines_;
  std::vector<std::string> credentials_;  // lower-case names
};

}  // namespace vexa
