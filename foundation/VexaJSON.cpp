/*
 * Reads, edits and writes JSON through wrappers around nlohmann nodes. Text comes in through a
 * depth check, the library's parser and a check of the root kind, and goes out through a writer
 * defined here. A wrapper reaches its node in one of three ways: it owns it, it points at a
 * caller's node, or it looks up a named member of a parent wrapper on each use. Scalar getters
 * turn a name into a pointer, null for an absent or null member, and leave the conversion to
 * TVexaJSONValueAs. Wrappers handed out by getters are stored in FContexts, which ties their
 * lifetime to the giver.
 */
#include "VexaJSON.hpp"

#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <cmath>

namespace vexa {

using Node = TVexaJSONNode;

namespace {

const char* KindName(const Node& v) {
  // Signed, unsigned and floating-point numbers are separate types in the library; they share the
  // default so that messages just say "number".
  switch (v.type()) {
    case Node::value_t::object: return "object";
    case Node::value_t::array: return "array";
    case Node::value_t::string: return "string";
    case Node::value_t::boolean: return "boolean";
    case Node::value_t::null: return "null";
    default: return "number";
  }
}

// Being noreturn, it can stand as the last statement of the typed readers, which then need no
// dummy return value.
[[noreturn]] void KindError(const Node& v, const char* wanted) {
  throw EJsonCastError(std::string("JSON value is ") + KindName(v) + ", not " + wanted);
}

// Refuses a text nested deeper than MaxJSONDepth before the pack parses it, so no
// recursive step (serialisation, copies, destruction) ever goes that deep.
void CheckDepth(std::string_view text) {
  // Counts open brackets outside strings, so ["[["] has depth 1. Whether brackets match is not
  // judged here; the parser refuses a surplus or wrong closer.
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      // The character after a backslash is skipped, so \" does not end the string, while in "\\"
      // the second backslash is the skipped one and the quote after it does end it.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      // Depth 512 still passes; the bracket that would open level 513 throws.
      if (++depth > MaxJSONDepth)
        throw EJsonParserError("Documento JSON recusado: aninhado em mais de " + std::to_string(MaxJSONDepth) +
                               " níveis");
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
}

// Parses a text with the pack; only an object or an array is a document.
Node ParseDocument(std::string_view text) {
  CheckDepth(text);
  try {
    Node v = Node::parse(text.begin(), text.end());
    // A bare scalar such as 5 is valid for the parser but is refused here with the same exception
    // type as broken text.
    if (!v.is_object() && !v.is_array()) throw EJsonParserError("JSON text is neither an object nor an array");
    return v;
  } catch (const nlohmann::json::parse_error& e) {
    // Translates the library's parse error, so that callers can catch EJsonParserError without
    // knowing nlohmann.
    throw EJsonParserError(e.what());
  }
}

// True for an empty text too. The unsigned comparison keeps bytes from 0x80 up from counting as
// blanks.
bool OnlyBlanks(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) > 32) return false;
  return true;
}

Node ParseObjectText(std::string_view text) {
  // Has to come before the parser, which rejects an empty text as a syntax error.
  if (OnlyBlanks(text)) return Node::object();
  Node v = ParseDocument(text);
  if (!v.is_object()) throw EInvalidCast("Invalid class typecast: JSON text holds an array, not an object");
  return v;
}

Node ParseArrayText(std::string_view text) {
  if (OnlyBlanks(text)) return Node::array();
  Node v = ParseDocument(text);
  if (!v.is_array()) throw EInvalidCast("Invalid class typecast: JSON text holds an object, not an array");
  return v;
}

// Works byte by byte: the bytes of a multi-byte UTF-8 character are all above 127, so they reach
// the output unchanged.
void AppendEscaped(std::string& out, const std::string& s) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case 8: out += "\\b"; break;
      case 9: out += "\\t"; break;
      case 10: out += "\\n"; break;
      case 12: out += "\\f"; break;
      case 13: out += "\\r"; break;
      default:
        if (c < 32) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

// Calls itself once per nested value, so its stack use follows the depth of the tree. Members come
// out in the order they are stored, which in an ordered_json is the order of insertion.
void Write(std::string& out, const Node& v) {
  switch (v.type()) {
    case Node::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ',';
        first = false;
        AppendEscaped(out, it.key());
        out += ':';
        Write(out, it.value());
      }
      out += '}';
      break;
    }
    case Node::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& e : v) {
        if (!first) out += ',';
        first = false;
        Write(out, e);
      }
      out += ']';
      break;
    }
    case Node::value_t::string: AppendEscaped(out, v.get_ref<const std::string&>()); break;
    case Node::value_t::boolean: out += v.get<bool>() ? "true" : "false"; break;
    case Node::value_t::number_integer: out += std::to_string(v.get<int64_t>()); break;
    // Kept apart from the signed case because values above INT64_MAX, such as
    // 18446744073709551615, would come out wrong through int64_t.
    case Node::value_t::number_unsigned: out += std::to_string(v.get<uint64_t>()); break;
    case Node::value_t::number_float: {
      double d = v.get<double>();
      if (std::isfinite(d))
        out += FloatToStrGeneral(d, '.');
      else
        out += "null";  // JSON has no NaN or infinity
      break;
    }
    default: out += "null"; break;
  }
}

// from_chars ignores the locale, so the decimal point is '.' whatever the system settings are. It
// does not accept a leading '+', which is why one is skipped first.
double TextToFloat(const std::string& s) {
  std::string t = Trim(s);
  const char* b = t.data();
  const char* e = t.data() + t.size();
  if (b != e && *b == '+') ++b;
  double d = 0;
  auto r = std::from_chars(b, e, d);
  // The number must fill the whole trimmed text: "1.5x" and "1,5" throw, since r.ptr stops before
  // the end. A blank text throws as well, unlike an absent value, which the callers turn into 0
  // before coming here.
  if (t.empty() || r.ec != std::errc() || r.ptr != e)
    throw EConvertError("'" + s + "' is not a valid floating point value");
  return d;
}

// The pointer leads into the object's own storage. ordered_json keeps its members in a vector, so
// adding or removing a member can invalidate it; use it before the object changes.
const Node* Member(const Node& obj, std::string_view name) {
  auto it = obj.find(std::string(name));
  if (it == obj.end() || it->is_null()) return nullptr;
  return &*it;
}

}  // namespace

std::string VexaJSONToText(const Node& AValue) {
  std::string out;
  Write(out, AValue);
  return out;
}

// ---------------------------------------------------------------------------
// TVexaJSONValueAs

bool TVexaJSONValueAs::IsJsonNull(const Node& v) { return v.is_null(); }

// Numbers take the same form as in ToJSON, so 1.50 in a document reads as "1.5". Objects and
// arrays are not turned into text but raise EJsonCastError.
std::string TVexaJSONValueAs::AsString(TVexaJSONValueRef v) {
  if (IsNull(v)) return "";
  if (v->is_string()) return v->get<std::string>();
  if (v->is_boolean()) return v->get<bool>() ? "true" : "false";
  if (v->is_number()) return VexaJSONToText(*v);
  KindError(*v, "a string");
}

double TVexaJSONValueAs::AsFloat(TVexaJSONValueRef v) {
  if (IsNull(v)) return 0;
  if (v->is_number()) return v->get<double>();
  if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
  // An empty string throws EConvertError here; the value 0 is for absent and null members.
  if (v->is_string()) return TextToFloat(v->get<std::string>());
  KindError(*v, "a number");
}

int64_t TVexaJSONValueAs::AsInt64(TVexaJSONValueRef v) {
  if (IsNull(v)) return 0;
  // Must precede the next test, because is_number_integer is true for unsigned values too and
  // get<int64_t> would then wrap a large one to a negative number.
  if (v->is_number_unsigned() && v->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
    throw EConvertError("JSON number " + VexaJSONToText(*v) + " out of integer range");
  if (v->is_number_integer()) return v->get<int64_t>();
  if (v->is_number_float()) {
    double d = v->get<double>();
    // The limit lies just under 2^63 (about 9.223e18), so the cast below cannot overflow. The
    // fraction is dropped toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) throw EConvertError("JSON number out of integer range");
    return static_cast<int64_t>(std::trunc(d));
  }
  if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
  if (v->is_string()) return StrToInt64(Trim(v->get<std::string>()));
  KindError(*v, "a number");
}

// Reads through AsInt64 first so that the narrowing can be checked: 2147483648 passes there and is
// refused here.
int TVexaJSONValueAs::AsInteger(TVexaJSONValueRef v) {
  const int64_t n = AsInt64(v);
  if (n < INT32_MIN || n > INT32_MAX)
    throw EConvertError("JSON number " + std::to_string(n) + " out of 32-bit integer range");
  return static_cast<int>(n);
}

bool TVexaJSONValueAs::AsBoolean(TVexaJSONValueRef v) {
  if (IsNull(v)) return false;
  if (v->is_boolean()) return v->get<bool>();
  // Numbers other than zero are true, so 0.5 and -1 are as well.
  if (v->is_number()) return v->get<double>() != 0;
  if (v->is_string()) {
    // Case and outer blanks do not matter: " TRUE " is true. An empty or blank string is false,
    // while a word such as "yes" throws, and the message quotes the text as it was before
    // trimming.
    std::string s = LowerCase(Trim(v->get<std::string>()));
    if (s == "true" || s == "1") return true;
    if (s == "false" || s == "0" || s.empty()) return false;
    throw EConvertError("'" + v->get<std::string>() + "' is not a valid boolean value");
  }
  KindError(*v, "a boolean");
}

// Scales up, rounds to a whole number and scales back: 1.23456 becomes 12345.6, then 12346, then
// 1.2346. Strings and booleans are accepted as in AsFloat.
double TVexaJSONValueAs::AsCurrency(TVexaJSONValueRef v) {
  // nearbyint rounds halves to even under the default rounding mode.
  return std::nearbyint(AsFloat(v) * 10000.0) / 10000.0;
}

// Like the date and time readers below, it takes the text from AsString, so an absent member, null
// and "" all give 0, the value for which the AddPairISO writers produce "".
TDateTime TVexaJSONValueAs::AsISODateTime(TVexaJSONValueRef v) {
  std::string s = AsString(v);
  return s.empty() ? 0 : Iso8601ToDateTime(s);
}

TDateTime TVexaJSONValueAs::AsISODate(TVexaJSONValueRef v) {
  std::string s = AsString(v);
  return s.empty() ? 0 : EncodeDataHora(s, "yyyy-MM-dd");
}

// Expects the day first, unlike AsISODate, which expects the year first.
TDateTime TVexaJSONValueAs::AsDateTimeBr(TVexaJSONValueRef v) {
  std::string s = AsString(v);
  return s.empty() ? 0 : EncodeDataHora(s, "DD-MM-YYYY");
}

TDateTime TVexaJSONValueAs::AsISOTime(TVexaJSONValueRef v) {
  std::string s = AsString(v);
  // Cuts the text to eight characters, the length of hh:mm:ss, so that a fraction or zone after
  // the seconds does not reach the conversion.
  return s.empty() ? 0 : StringToDateTime(Copy(s, 1, 8), "hh:mm:ss");
}

// ---------------------------------------------------------------------------
// TVexaJSON

TVexaJSON::~TVexaJSON() {
  while (!FContexts.empty()) FContexts.pop_back();  // last kept, first freed
}

// ---------------------------------------------------------------------------
// TVexaJSONObject

TVexaJSONObject::TVexaJSONObject() : owned_(std::make_unique<Node>(Node::object())) {}

// The kind is checked once, at construction; a null pointer leads to an owned empty object instead
// of an error.
TVexaJSONObject::TVexaJSONObject(Node* AJSONObject) : external_(AJSONObject) {
  if (!external_) owned_ = std::make_unique<Node>(Node::object());
  else if (!external_->is_object()) KindError(*external_, "an object");
}

// Stores the raw parent pointer and does not look the member up; the getter has checked it. The
// pointer stays good because the parent keeps the view in its FContexts.
TVexaJSONObject::TVexaJSONObject(TVexaJSONObject* AParent, std::string AName)
    : parent_(AParent), member_(std::move(AName)) {}

// Releases the kept wrappers while owned_ and member_ still exist; the base destructor runs after
// these members are gone, and kept views point back to this object.
TVexaJSONObject::~TVexaJSONObject() {
  while (!FContexts.empty()) FContexts.pop_back();
}

std::unique_ptr<TVexaJSONObject> TVexaJSONObject::Parse(std::string_view AJSONString) {
  auto w = std::make_unique<TVexaJSONObject>();
  *w->owned_ = ParseObjectText(AJSONString);
  return w;
}

// Each constructor sets one of the three sources, tested here in turn. For a view the call climbs
// the chain of parents, so a view of a view resolves from the outermost object inward.
Node& TVexaJSONObject::JSON() {
  if (owned_) return *owned_;
  if (external_) return *external_;
  // A view resolves its member on every use, so it stays right when the parent grows.
  Node& p = parent_->JSON();
  auto it = p.find(member_);
  // The member can have been removed, or replaced by another kind, through JSON() or a writer
  // after the view was made; both cases throw rather than give a stale node.
  if (it == p.end()) throw EJsonCastError("JSON member \"" + member_ + "\" no longer exists");
  if (!it->is_object()) KindError(*it, "an object");
  return *it;
}

// Shares the lookup above; that lookup changes nothing, and the result is handed out as const
// again.
const Node& TVexaJSONObject::JSON() const { return const_cast<TVexaJSONObject*>(this)->JSON(); }

std::string TVexaJSONObject::ToJSON() const { return VexaJSONToText(JSON()); }

int TVexaJSONObject::Count() const { return static_cast<int>(JSON().size()); }

// An absent name is first created holding null, and the caller's assignment fills it. Creating it
// may move the other members, so a value that depends on this object has to be ready before the
// call.
Node& TVexaJSONObject::Set(std::string_view AName) { return JSON()[std::string(AName)]; }

TVexaJSONObject& TVexaJSONObject::AddPair(std::string_view AName, bool AValue) {
  Set(AName) = AValue;
  return *this;
}

TVexaJSONObject& TVexaJSONObject::AddPair(std::string_view AName, double AValue, bool AddEmpty) {
  // NaN does not count as empty: it is stored even without AddEmpty, and ToJSON later writes it as
  // null.
  if (AValue != 0 || std::isnan(AValue) || AddEmpty) Set(AName) = AValue;
  return *this;
}

TVexaJSONObject& TVexaJSONObject::AddPair(std::string_view AName, int AValue, bool AddEmpty) {
  if (AValue != 0 || AddEmpty) Set(AName) = AValue;
  return *this;
}

TVexaJSONObject& TVexaJSONObject::AddPair(std::string_view AName, int64_t AValue, bool AddEmpty) {
  if (AValue != 0 || AddEmpty) Set(AName) = AValue;
  return *this;
}

TVexaJSONObject& TVexaJSONObject::AddPair(std::string_view AName, std::string_view AValue, bool AddEmpty) {
  if (!EstaVazio(AValue) || AddEmpty) Set(AName) = std::string(AValue);
  return *this;
}

TVexaJSONObject& TVexaJSONObject::AddPair(std::string_view AName, const std::string& AValue, bool AddEmpty) {
  return AddPair(AName, std::string_view(AValue), AddEmpty);
}

// Without this overload a string literal would convert to bool rather than to string_view and
// store true. A null pointer is treated as "".
TVexaJSONObject& TVexaJSONObject::AddPair(std::string_view AName, const char* AValue, bool AddEmpty) {
  return AddPair(AName, std::string_view(AValue ? AValue : ""), AddEmpty);
}

TVexaJSONObject& TVexaJSONObject::AddPair(std::string_view AName, const TVexaJSONStringList& AValue) {
  Node arr = Node::array();
  for (const auto& s : AValue) arr.push_back(s);
  Set(AName) = std::move(arr);
  return *this;
}

TVexaJSONObject& TVexaJSONObject::AddPair(std::string_view AName, const TVexaJSONArray& AValue, bool AddEmpty) {
  if (AValue.Count() > 0 || AddEmpty) {
    // AValue may be a view of a member of this object. Set can move that storage, and under the
    // same name the assignment replaces it, so the copy is made first.
    Node copy = AValue.JSON();
    Set(AName) = std::move(copy);
  }
  return *this;
}

// The JSON receives a copy, so later changes through the passed wrapper do not show up here. The
// wrapper is kept, even when the empty rule leaves the member out, so that a raw pointer the
// caller still holds stays valid.
TVexaJSONObject& TVexaJSONObject::AddPair(std::string_view AName, std::unique_ptr<TVexaJSONArray> AValue,
                                          bool AddEmpty) {
  if (!AValue) return *this;
  AddPair(AName, *AValue, AddEmpty);
  Keep(std::move(AValue));
  return *this;
}

TVexaJSONObject& TVexaJSONObject::AddPair(std::string_view AName, const TVexaJSONObject& AValue) {
  Node copy = AValue.JSON();  // taken before the write: AValue may be a view into this object
  Set(AName) = std::move(copy);
  return *this;
}

// Copies and keeps in the same way as the array overload; a null pointer adds no member.
TVexaJSONObject& TVexaJSONObject::AddPair(std::string_view AName, std::unique_ptr<TVexaJSONObject> AValue) {
  if (!AValue) return *this;
  AddPair(AName, *AValue);
  Keep(std::move(AValue));
  return *this;
}

// A value not above 0 turns into "", and the string overload then applies AddEmpty: the member is
// written as "" when it is true and left out when it is false.
TVexaJSONObject& TVexaJSONObject::AddPairISODate(std::string_view AName, TDateTime AValue, bool AddEmpty) {
  return AddPair(AName, AValue > 0 ? FormatDateTime("yyyy-mm-dd", AValue) : std::string(), AddEmpty);
}

TVexaJSONObject& TVexaJSONObject::AddPairISOTime(std::string_view AName, TDateTime AValue, bool AddEmpty) {
  return AddPair(AName, AValue > 0 ? FormatDateTime("hh:nn:ss", AValue) : std::string(), AddEmpty);
}

TVexaJSONObject& TVexaJSONObject::AddPairISODateTime(std::string_view AName, TDateTime AValue, bool AddEmpty) {
  return AddPair(AName, AValue > 0 ? DateTimeToIso8601(AValue, "") : std::string(), AddEmpty);
}

// Looks for the same name inside the text: with AName "a", the text {"a":{"x":1}} stores {"x":1}
// under "a", not the outer object.
TVexaJSONObject& TVexaJSONObject::AddPairJSONObject(std::string_view AName, std::string_view AValue) {
  Node parsed = ParseObjectText(AValue);
  Node member = Node::object();
  auto it = parsed.find(std::string(AName));
  if (it != parsed.end() && !it->is_null()) {
    // Parsing and this check come before Set, so a failure leaves the current object unchanged.
    if (!it->is_object()) KindError(*it, "an object");
    member = std::move(*it);
  }
  Set(AName) = std::move(member);
  return *this;
}

// Unlike AddPairJSONObject, the whole text is the value; no member is looked up in it.
TVexaJSONObject& TVexaJSONObject::AddPairJSONArray(std::string_view AName, std::string_view AValue) {
  Node parsed = ParseArrayText(AValue);
  Set(AName) = std::move(parsed);
  return *this;
}

// The result points into this object and should be used before a member is added or removed.
TVexaJSONValueRef TVexaJSONObject::GetAsValue(std::string_view AName) const { return Member(JSON(), AName); }

std::string TVexaJSONObject::GetAsString(std::string_view AName) const {
  return TVexaJSONValueAs::AsString(GetAsValue(AName));
}
bool TVexaJSONObject::GetAsBoolean(std::string_view AName) const {
  return TVexaJSONValueAs::AsBoolean(GetAsValue(AName));
}
double TVexaJSONObject::GetAsFloat(std::string_view AName) const { return TVexaJSONValueAs::AsFloat(GetAsValue(AName)); }
int TVexaJSONObject::GetAsInteger(std::string_view AName) const {
  return TVexaJSONValueAs::AsInteger(GetAsValue(AName));
}
int64_t TVexaJSONObject::GetAsInt64(std::string_view AName) const {
  return TVexaJSONValueAs::AsInt64(GetAsValue(AName));
}
double TVexaJSONObject::GetAsCurrency(std::string_view AName) const {
  return TVexaJSONValueAs::AsCurrency(GetAsValue(AName));
}
TDateTime TVexaJSONObject::GetAsISODate(std::string_view AName) const {
  return TVexaJSONValueAs::AsISODate(GetAsValue(AName));
}
TDateTime TVexaJSONObject::GetAsISODateTime(std::string_view AName) const {
  return TVexaJSONValueAs::AsISODateTime(GetAsValue(AName));
}
TDateTime TVexaJSONObject::GetAsDateTimeBr(std::string_view AName) const {
  return TVexaJSONValueAs::AsDateTimeBr(GetAsValue(AName));
}
TDateTime TVexaJSONObject::GetAsISOTime(std::string_view AName) const {
  return TVexaJSONValueAs::AsISOTime(GetAsValue(AName));
}

TVexaJSONObject* TVexaJSONObject::GetAsJSONObject(std::string_view AName) {
  const Node* v = GetAsValue(AName);
  if (!v) return nullptr;
  if (!v->is_object()) KindError(*v, "an object");
  // Each call creates and keeps a further view, even for the same name. Plain new is used because
  // the view constructor is private and make_unique could not reach it.
  return Keep(std::unique_ptr<TVexaJSONObject>(new TVexaJSONObject(this, std::string(AName))));
}

// Not symmetric with GetAsJSONObject: an absent member is created, so reading can change the
// document, and a member holding null raises EJsonCastError instead of giving nullptr.
TVexaJSONArray* TVexaJSONObject::GetAsJSONArray(std::string_view AName) {
  Node& obj = JSON();
  auto it = obj.find(std::string(AName));
  if (it == obj.end())
    obj[std::string(AName)] = Node::array();
  else if (!it->is_array())
    KindError(*it, "an array");
  return Keep(std::unique_ptr<TVexaJSONArray>(new TVexaJSONArray(this, std::string(AName))));
}

TSplitResult TVexaJSONObject::GetAsSplitResult(std::string_view AName) const {
  TSplitResult r;
  const Node* v = GetAsValue(AName);
  if (!v) return r;
  if (!v->is_array()) KindError(*v, "an array");
  // Null elements become "" and keep their position, so indexes match the JSON array; a nested
  // object or array raises EJsonCastError.
  for (const auto& e : *v) r.push_back(TVexaJSONValueAs::AsString(&e));
  return r;
}

// Counts members in stored order. A null member gives nullptr, while a position outside the object
// throws, so the two can be told apart.
TVexaJSONValueRef TVexaJSONObject::GetItemAsJSONValue(int AIndex) const {
  const Node& obj = JSON();
  if (AIndex < 0 || AIndex >= static_cast<int>(obj.size()))
    throw EListError("List index out of bounds (" + std::to_string(AIndex) + ")");
  auto it = obj.begin();
  std::advance(it, AIndex);
  return it->is_null() ? nullptr : &*it;
}

bool TVexaJSONObject::IsNull(std::string_view AName) const { return GetAsValue(AName) == nullptr; }

// An absent or null member gives false without an exception, so this can be asked before
// GetAsJSONArray, which would create or refuse the member.
bool TVexaJSONObject::IsJSONArray(std::string_view AName) const {
  const Node* v = GetAsValue(AName);
  return v && v->is_array();
}

bool TVexaJSONObject::IsJSONObject(std::string_view AName) const {
  const Node* v = GetAsValue(AName);
  return v && v->is_object();
}

// As in the other Value methods, the target is overwritten even when the member is absent, so a
// default set beforehand is lost. If the conversion throws, the target keeps its old value.
TVexaJSONObject& TVexaJSONObject::Value(std::string_view AName, bool& AValue) {
  AValue = GetAsBoolean(AName);
  return *this;
}
TVexaJSONObject& TVexaJSONObject::Value(std::string_view AName, double& AValue) {
  AValue = GetAsFloat(AName);
  return *this;
}
TVexaJSONObject& TVexaJSONObject::Value(std::string_view AName, int& AValue) {
  AValue = GetAsInteger(AName);
  return *this;
}
TVexaJSONObject& TVexaJSONObject::Value(std::string_view AName, int64_t& AValue) {
  AValue = GetAsInt64(AName);
  return *this;
}
TVexaJSONObject& TVexaJSONObject::Value(std::string_view AName, std::string& AValue) {
  AValue = GetAsString(AName);
  return *this;
}
// Replaces the list rather than appending to it.
TVexaJSONObject& TVexaJSONObject::Value(std::string_view AName, TSplitResult& AValue) {
  AValue = GetAsSplitResult(AName);
  return *this;
}
TVexaJSONObject& TVexaJSONObject::ValueCurrency(std::string_view AName, double& AValue) {
  AValue = GetAsCurrency(AName);
  return *this;
}
TVexaJSONObject& TVexaJSONObject::ValueISODate(std::string_view AName, TDateTime& AValue) {
  AValue = GetAsISODate(AName);
  return *this;
}
TVexaJSONObject& TVexaJSONObject::ValueISODateTime(std::string_view AName, TDateTime& AValue) {
  AValue = GetAsISODateTime(AName);
  return *this;
}
TVexaJSONObject& TVexaJSONObject::ValueISOTime(std::string_view AName, TDateTime& AValue) {
  AValue = GetAsISOTime(AName);
  return *this;
}

// ---------------------------------------------------------------------------
// TVexaJSONArray

TVexaJSONArray::TVexaJSONArray() : owned_(std::make_unique<Node>(Node::array())) {}

// Same rule as for objects: null gives an owned empty array, and another kind of node is refused
// at once.
TVexaJSONArray::TVexaJSONArray(Node* AJSONArray) : external_(AJSONArray) {
  if (!external_) owned_ = std::make_unique<Node>(Node::array());
  else if (!external_->is_array()) KindError(*external_, "an array");
}

// The parent is an object wrapper, since views exist for members by name; items of an array are
// given out as copies.
TVexaJSONArray::TVexaJSONArray(TVexaJSONObject* AParent, std::string AName)
    : parent_(AParent), member_(std::move(AName)) {}

// Done here for the same reason as in TVexaJSONObject: kept wrappers go before this object's own
// members.
TVexaJSONArray::~TVexaJSONArray() {
  while (!FContexts.empty()) FContexts.pop_back();
}

std::unique_ptr<TVexaJSONArray> TVexaJSONArray::Parse(std::string_view AJSONString) {
  auto w = std::make_unique<TVexaJSONArray>();
  *w->owned_ = ParseArrayText(AJSONString);
  return w;
}

// Resolves in the same order as TVexaJSONObject::JSON, but requires the member to be an array.
Node& TVexaJSONArray::JSON() {
  if (owned_) return *owned_;
  if (external_) return *external_;
  Node& p = parent_->JSON();
  auto it = p.find(member_);
  if (it == p.end()) throw EJsonCastError("JSON member \"" + member_ + "\" no longer exists");
  if (!it->is_array()) KindError(*it, "an array");
  return *it;
}

const Node& TVexaJSONArray::JSON() const { return const_cast<TVexaJSONArray*>(this)->JSON(); }

std::string TVexaJSONArray::ToJSON() const { return VexaJSONToText(JSON()); }

int TVexaJSONArray::Count() const { return static_cast<int>(JSON().size()); }

// Empties the array but leaves it an array; through a view, the parent's member stays as [].
void TVexaJSONArray::Clear() { JSON().clear(); }

TVexaJSONArray& TVexaJSONArray::AddElement(std::string_view AValue) {
  JSON().push_back(std::string(AValue));
  return *this;
}

TVexaJSONArray& TVexaJSONArray::AddElement(int AValue) {
  JSON().push_back(AValue);
  return *this;
}

TVexaJSONArray& TVexaJSONArray::AddElementJSON(const TVexaJSONObject& AValue) {
  // AValue may wrap a node lying inside this array, and push_back can move the elements, so the
  // copy is made beforehand.
  Node copy = AValue.JSON();
  JSON().push_back(std::move(copy));
  return *this;
}

// The array holds a copy, and the wrapper is kept so that the caller's raw pointer to it stays
// valid; null appends nothing.
TVexaJSONArray& TVexaJSONArray::AddElementJSON(std::unique_ptr<TVexaJSONObject> AValue) {
  if (!AValue) return *this;
  AddElementJSON(*AValue);
  Keep(std::move(AValue));
  return *this;
}

TVexaJSONArray& TVexaJSONArray::AddElementJSONString(std::string_view AValue) {
  // A text that fails to parse throws before push_back, leaving the array as it was.
  JSON().push_back(ParseObjectText(AValue));
  return *this;
}

// The bounds check for the item readers below; the library's own operator[] does not make one. The
// reference holds until the array changes.
const Node& TVexaJSONArray::At(int AIndex) const {
  const Node& arr = JSON();
  if (AIndex < 0 || AIndex >= static_cast<int>(arr.size()))
    throw EListError("List index out of bounds (" + std::to_string(AIndex) + ")");
  return arr[static_cast<size_t>(AIndex)];
}

// Changes made to the returned object do not reach the array, in contrast to the views given by
// TVexaJSONObject.
TVexaJSONObject* TVexaJSONArray::GetItemAsJSONObject(int AIndex) {
  const Node& e = At(AIndex);
  if (!e.is_null() && !e.is_object()) KindError(e, "an object");
  auto w = std::make_unique<TVexaJSONObject>();
  if (e.is_object()) *w->owned_ = e;
  return Keep(std::move(w));
}

TVexaJSONArray* TVexaJSONArray::GetItemAsJSONArray(int AIndex) {
  const Node& e = At(AIndex);
  // A null element is refused here, whereas GetItemAsJSONObject accepts it as {}.
  if (!e.is_array()) KindError(e, "an array");
  auto w = std::make_unique<TVexaJSONArray>();
  *w->owned_ = e;
  return Keep(std::move(w));
}

std::string TVexaJSONArray::GetItems(int AIndex) const {
  const Node& e = At(AIndex);
  return TVexaJSONValueAs::AsString(&e);
}

// ---------------------------------------------------------------------------
// Readers that accept an absent object

TVexaJSONValueRef GetAsValue(const TVexaJSONObject* AObject, std::string_view AName) {
  // A null object gives the same null reference as an absent member, so the scalar readers below
  // return their empty value without a test of their own.
  return AObject ? AObject->GetAsValue(AName) : nullptr;
}
std::string GetAsString(const TVexaJSONObject* o, std::string_view n) { return TVexaJSONValueAs::AsString(GetAsValue(o, n)); }
bool GetAsBoolean(const TVexaJSONObject* o, std::string_view n) { return TVexaJSONValueAs::AsBoolean(GetAsValue(o, n)); }
double GetAsFloat(const TVexaJSONObject* o, std::string_view n) { return TVexaJSONValueAs::AsFloat(GetAsValue(o, n)); }
int GetAsInteger(const TVexaJSONObject* o, std::string_view n) { return TVexaJSONValueAs::AsInteger(GetAsValue(o, n)); }
int64_t GetAsInt64(const TVexaJSONObject* o, std::string_view n) { return TVexaJSONValueAs::AsInt64(GetAsValue(o, n)); }
double GetAsCurrency(const TVexaJSONObject* o, std::string_view n) {
  return TVexaJSONValueAs::AsCurrency(GetAsValue(o, n));
}
TDateTime GetAsISODate(const TVexaJSONObject* o, std::string_view n) {
  return TVexaJSONValueAs::AsISODate(GetAsValue(o, n));
}
TDateTime GetAsISODateTime(const TVexaJSONObject* o, std::string_view n) {
  return TVexaJSONValueAs::AsISODateTime(GetAsValue(o, n));
}
TDateTime GetAsDateTimeBr(const TVexaJSONObject* o, std::string_view n) {
  return TVexaJSONValueAs::AsDateTimeBr(GetAsValue(o, n));
}
TDateTime GetAsISOTime(const TVexaJSONObject* o, std::string_view n) {
  return TVexaJSONValueAs::AsISOTime(GetAsValue(o, n));
}
// Accepting and returning nullptr lets calls be nested: reading "c" from "b" inside "a" gives the
// empty value when "a" or "b" is absent.
TVexaJSONObject* GetAsJSONObject(TVexaJSONObject* o, std::string_view n) { return o ? o->GetAsJSONObject(n) : nullptr; }
TSplitResult GetAsSplitResult(const TVexaJSONObject* o, std::string_view n) {
  return o ? o->GetAsSplitResult(n) : TSplitResult{};
}
bool IsNull(const TVexaJSONObject* o, std::string_view n) { return GetAsValue(o, n) == nullptr; }
// A null object counts as one without members, so this is false for it.
bool ValueExists(const TVexaJSONObject* o, std::string_view n) { return !IsNull(o, n); }
bool IsJSONArray(const TVexaJSONObject* o, std::string_view n) { return o && o->IsJSONArray(n); }
bool IsJSONObject(const TVexaJSONObject* o, std::string_view n) { return o && o->IsJSONObject(n); }

}  // namespace vexa
