// JSON wrapper: objects and arrays over nlohmann::ordered_json with the library's
// empty-value rule for writers, null-safe typed readers and its own compact text form.
//
// Ownership: a wrapper made with its constructor or Parse belongs to the caller.
// Wrappers handed out by a getter (GetAsJSONObject, GetAsJSONArray,
// GetItemAsJSONObject, GetItemAsJSONArray) belong to the wrapper that handed them
// out and live until it is destroyed; never delete them. Object views
// (GetAsJSONObject/GetAsJSONArray of an object) show the member itself: a change
// through them is a change of the parent. Array items (GetItemAs...) are copies.
//
// Absent objects: GetAsJSONObject gives nullptr for an absent or null member. The
// free reader functions below (GetAsString(obj, name), ...) accept that nullptr and
// give the empty value, so a chain such as
//   GetAsISODate(json.GetAsJSONObject("Cancelamento"), "Data")
// is 0 when the answer has no "Cancelamento". The member readers need a real object.
//
// Text form (ToJSON): no blanks; strings escape '"', '\\', \b \t \n \f \r and other
// codes below 32 as \u00xx (lower-case hex); '/' and non-ASCII are written as they
// are; integers in decimal; floats with at most 15 significant digits, '.' as decimal
// point, no trailing zeros and no ".0" (1E20 form for very large or small values; NaN
// and infinities, which JSON cannot hold, as null).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "VexaBase.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

// Deepest nesting of objects and arrays a JSON text may have to be parsed: documents
// come from peers, and a deeper one is refused (EJsonParserError) before any of it is
// read, so no recursive step ever goes deeper.
constexpr int MaxJSONDepth = 512;

// The text of an invalid JSON document.
class EJsonParserError : public Exception {
public:
  using Exception::Exception;
};
// An array text where an object is expected, or the reverse.
class EInvalidCast : public Exception {
public:
  using Exception::Exception;
};
// A member read as the wrong container kind, or a container read as a scalar.
class EJsonCastError : public Exception {
public:
  using Exception::Exception;
};

using TVexaJSONNode = nlohmann::ordered_json;
// A value of a member: nullptr when the member is absent or holds JSON null.
using TVexaJSONValueRef = const TVexaJSONNode*;
using TVexaJSONStringList = std::vector<std::string>;

class TVexaJSONObject;
class TVexaJSONArray;

class TVexaJSON {
public:
  virtual ~TVexaJSON();
  // The compact text.
  virtual std::string ToJSON() const = 0;

protected:
  TVexaJSON() = default;
  TVexaJSON(const TVexaJSON&) = delete;
  TVexaJSON& operator=(const TVexaJSON&) = delete;
  // Keeps a wrapper until this one is destroyed (destroyed last-in first-out).
  template <class W>
  W* Keep(std::unique_ptr<W> w) {
    W* raw = w.get();
    FContexts.push_back(std::move(w));
    return raw;
  }
  std::vector<std::unique_ptr<TVexaJSON>> FContexts;
};

class TVexaJSONObject : public TVexaJSON {
public:
  // A new empty object, owned.
  TVexaJSONObject();
  // A wrapper over an existing object, not owned (it must outlive the wrapper).
  explicit TVexaJSONObject(TVexaJSONNode* AJSONObject);
  ~TVexaJSONObject() override;

  // The object of the text; '' or a text of blanks only gives an empty object.
  // Throws EJsonParserError for invalid text (and for a text nested deeper than
  // MaxJSONDepth), EInvalidCast for an array text.
  static std::unique_ptr<TVexaJSONObject> Parse(std::string_view AJSONString);

  std::string ToJSON() const override;
  int Count() const;
  bool OwnerJSON() const { return owned_ != nullptr; }
  // The underlying value.
  TVexaJSONNode& JSON();
  const TVexaJSONNode& JSON() const;

  // ---- Writers. A member of the same name is replaced in place; otherwise appended.
  // With AddEmpty false the "empty" value (0, exactly '', date 0) is not written.
  TVexaJSONObject& AddPair(std::string_view AName, bool AValue);
  TVexaJSONObject& AddPair(std::string_view AName, double AValue, bool AddEmpty = true);
  TVexaJSONObject& AddPair(std::string_view AName, int AValue, bool AddEmpty = true);
  TVexaJSONObject& AddPair(std::string_view AName, int64_t AValue, bool AddEmpty = true);
  TVexaJSONObject& AddPair(std::string_view AName, std::string_view AValue, bool AddEmpty = true);
  TVexaJSONObject& AddPair(std::string_view AName, const std::string& AValue, bool AddEmpty = true);
  TVexaJSONObject& AddPair(std::string_view AName, const char* AValue, bool AddEmpty = true);
  // An array of the strings, in order (an empty list gives []); always written.
  TVexaJSONObject& AddPair(std::string_view AName, const TVexaJSONStringList& AValue);
  // A copy of the array, written when it has elements or AddEmpty; the wrapper passed
  // as unique_ptr is kept by this object.
  TVexaJSONObject& AddPair(std::string_view AName, const TVexaJSONArray& AValue, bool AddEmpty = true);
  TVexaJSONObject& AddPair(std::string_view AName, std::unique_ptr<TVexaJSONArray> AValue, bool AddEmpty = true);
  // A copy of the object, always written.
  TVexaJSONObject& AddPair(std::string_view AName, const TVexaJSONObject& AValue);
  TVexaJSONObject& AddPair(std::string_view AName, std::unique_ptr<TVexaJSONObject> AValue);
  // "yyyy-mm-dd", "hh:nn:ss", DateTimeToIso8601 without zone; '' for a value not above 0.
  TVexaJSONObject& AddPairISODate(std::string_view AName, TDateTime AValue, bool AddEmpty = true);
  TVexaJSONObject& AddPairISOTime(std::string_view AName, TDateTime AValue, bool AddEmpty = true);
  TVexaJSONObject& AddPairISODateTime(std::string_view AName, TDateTime AValue, bool AddEmpty = true);
  // The member AName of the object parsed from the text (absent or null: {}) becomes
  // member AName here; '' gives an empty object member.
  TVexaJSONObject& AddPairJSONObject(std::string_view AName, std::string_view AValue);
  // The array parsed from the text ('' gives []).
  TVexaJSONObject& AddPairJSONArray(std::string_view AName, std::string_view AValue);

  // ---- Readers (empty value for an absent or null member)
  std::string GetAsString(std::string_view AName) const;
  bool GetAsBoolean(std::string_view AName) const;
  double GetAsFloat(std::string_view AName) const;
  // A number outside the result's range (3000000000 read as a 32-bit integer) raises
  // EConvertError, never wraps.
  int GetAsInteger(std::string_view AName) const;
  int64_t GetAsInt64(std::string_view AName) const;
  // The float rounded to four decimals (halves to even).
  double GetAsCurrency(std::string_view AName) const;
  TDateTime GetAsISODate(std::string_view AName) const;
  TDateTime GetAsISODateTime(std::string_view AName) const;
  TDateTime GetAsDateTimeBr(std::string_view AName) const;
  TDateTime GetAsISOTime(std::string_view AName) const;
  // A view over the member object, kept by this object; nullptr when null.
  TVexaJSONObject* GetAsJSONObject(std::string_view AName);
  // A view over the member array, kept by this object; an absent member is added as [].
  TVexaJSONArray* GetAsJSONArray(std::string_view AName);
  TSplitResult GetAsSplitResult(std::string_view AName) const;
  TVexaJSONValueRef GetAsValue(std::string_view AName) const;
  // The value of the member at a 0-based position.
  TVexaJSONValueRef GetItemAsJSONValue(int AIndex) const;

  bool IsNull(std::string_view AName) const;
  static bool IsNull(TVexaJSONValueRef AValue) { return AValue == nullptr; }
  bool ValueExists(std::string_view AName) const { return !IsNull(AName); }
  bool IsJSONArray(std::string_view AName) const;
  bool IsJSONObject(std::string_view AName) const;

  // Fluent readers: store the reader's result and return the object.
  TVexaJSONObject& Value(std::string_view AName, bool& AValue);
  TVexaJSONObject& Value(std::string_view AName, double& AValue);
  TVexaJSONObject& Value(std::string_view AName, int& AValue);
  TVexaJSONObject& Value(std::string_view AName, int64_t& AValue);
  TVexaJSONObject& Value(std::string_view AName, std::string& AValue);
  TVexaJSONObject& Value(std::string_view AName, TSplitResult& AValue);
  TVexaJSONObject& ValueCurrency(std::string_view AName, double& AValue);
  TVexaJSONObject& ValueISODate(std::string_view AName, TDateTime& AValue);
  TVexaJSONObject& ValueISODateTime(std::string_view AName, TDateTime& AValue);
  TVexaJSONObject& ValueISOTime(std::string_view AName, TDateTime& AValue);

private:
  friend class TVexaJSONArray;
  TVexaJSONObject(TVexaJSONObject* AParent, std::string AName);  // view over a member
  TVexaJSONNode& Set(std::string_view AName);

  std::unique_ptr<TVexaJSONNode> owned_;
  TVexaJSONNode* external_ = nullptr;
  TVexaJSONObject* parent_ = nullptr;
  std::string member_;
};

class TVexaJSONArray : public TVexaJSON {
public:
  // A new empty array, owned.
  TVexaJSONArray();
  // A wrapper over an existing array, not owned; nullptr acts as the constructor above.
  explicit TVexaJSONArray(TVexaJSONNode* AJSONArray);
  ~TVexaJSONArray() override;

  // The array of the text; '' or blanks only give []. EJsonParserError for invalid
  // text (and for a text nested deeper than MaxJSONDepth), EInvalidCast for an object
  // text.
  static std::unique_ptr<TVexaJSONArray> Parse(std::string_view AJSONString);

  std::string ToJSON() const override;
  int Count() const;
  void Clear();
  TVexaJSONNode& JSON();
  const TVexaJSONNode& JSON() const;

  TVexaJSONArray& AddElement(std::string_view AValue);
  TVexaJSONArray& AddElement(const char* AValue) { return AddElement(std::string_view(AValue)); }
  TVexaJSONArray& AddElement(const std::string& AValue) { return AddElement(std::string_view(AValue)); }
  TVexaJSONArray& AddElement(int AValue);
  // Appends a copy of the object; the wrapper passed as unique_ptr is kept by the array.
  TVexaJSONArray& AddElementJSON(const TVexaJSONObject& AValue);
  TVexaJSONArray& AddElementJSON(std::unique_ptr<TVexaJSONObject> AValue);
  // Appends the object parsed from the text ('' appends {}).
  TVexaJSONArray& AddElementJSONString(std::string_view AValue);

  // A copy of element AIndex, kept by the array. A null element gives {} to
  // GetItemAsJSONObject. EListError outside 0..Count-1; EJsonCastError for another kind.
  TVexaJSONObject* GetItemAsJSONObject(int AIndex);
  TVexaJSONArray* GetItemAsJSONArray(int AIndex);
  // The element as text ('' for null).
  std::string GetItems(int AIndex) const;

private:
  friend class TVexaJSONObject;
  TVexaJSONArray(TVexaJSONObject* AParent, std::string AName);  // view over a member
  const TVexaJSONNode& At(int AIndex) const;

  std::unique_ptr<TVexaJSONNode> owned_;
  TVexaJSONNode* external_ = nullptr;
  TVexaJSONObject* parent_ = nullptr;
  std::string member_;
};

// Typed reading of one value (nullptr: the empty value).
class TVexaJSONValueAs {
public:
  static bool IsNull(TVexaJSONValueRef AJSonValue) { return AJSonValue == nullptr || IsJsonNull(*AJSonValue); }
  static std::string AsString(TVexaJSONValueRef AJSonValue);
  static double AsFloat(TVexaJSONValueRef AJSonValue);
  static int AsInteger(TVexaJSONValueRef AJSonValue);
  static int64_t AsInt64(TVexaJSONValueRef AJSonValue);
  static bool AsBoolean(TVexaJSONValueRef AJSonValue);
  static double AsCurrency(TVexaJSONValueRef AJSonValue);
  static TDateTime AsISODateTime(TVexaJSONValueRef AJSonValue);
  static TDateTime AsISODate(TVexaJSONValueRef AJSonValue);
  static TDateTime AsDateTimeBr(TVexaJSONValueRef AJSonValue);
  static TDateTime AsISOTime(TVexaJSONValueRef AJSonValue);

private:
  static bool IsJsonNull(const TVexaJSONNode& v);
};

// Compact text of any value in the form described at the top.
std::string VexaJSONToText(const TVexaJSONNode& AValue);

// ---- Readers that accept an absent object (nullptr gives the empty value)
std::string GetAsString(const TVexaJSONObject* AObject, std::string_view AName);
bool GetAsBoolean(const TVexaJSONObject* AObject, std::string_view AName);
double GetAsFloat(const TVexaJSONObject* AObject, std::string_view AName);
int GetAsInteger(const TVexaJSONObject* AObject, std::string_view AName);
int64_t GetAsInt64(const TVexaJSONObject* AObject, std::string_view AName);
double GetAsCurrency(const TVexaJSONObject* AObject, std::string_view AName);
TDateTime GetAsISODate(const TVexaJSONObject* AObject, std::string_view AName);
TDateTime GetAsISODateTime(const TVexaJSONObject* AObject, std::string_view AName);
TDateTime GetAsDateTimeBr(const TVexaJSONObject* AObject, std::string_view AName);
TDateTime GetAsISOTime(const TVexaJSONObject* AObject, std::string_view AName);
TVexaJSONObject* GetAsJSONObject(TVexaJSONObject* AObject, std::string_view AName);
TSplitResult GetAsSplitResult(const TVexaJSONObject* AObject, std::string_view AName);
TVexaJSONValueRef GetAsValue(const TVexaJSONObject* AObject, std::string_view AName);
bool IsNull(const TVexaJSONObject* AObject, std::string_view AName);
bool ValueExists(const TVexaJSONObject* AObject, std::string_view AName);
bool IsJSONArray(const TVexaJSONObject* AObject, std::string_view AName);
bool IsJSONObject(const TVexaJSONObject* AObject, std::string_view AName);

}  // namespace vexa
