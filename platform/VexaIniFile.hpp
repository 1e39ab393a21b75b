// In-memory INI object: sections of "key=value" lines, kept in memory, loaded from
// and saved to a text or a file.
//
// - Sections keep the order in which they were first created; keys keep, within their
//   section, the order in which they were first written. Writing a key the section
//   already holds replaces its value in place.
// - Section and key names compare without regard to letter case (ASCII and the
//   Latin-1 letters).
// - Loading: lines are trimmed; empty lines and lines beginning with ';' are skipped;
//   "[name]" opens a section (name trimmed); any other line is a key of the open
//   section: the name is the text before the first '=' without trailing blanks, the
//   value the text after it without leading blanks. A line without '=' is kept as it
//   is but is no readable key. Lines before the first section are ignored, and a
//   section name that occurs a second time opens nothing: its keys are ignored.
// - Saving: each section gives its "[name]" line, its key lines ("key=value", no blank,
//   no quoting) and an empty line; lines end with CR LF.
// - Numbers, dates and times are read and written in the library's fixed Brazilian
//   profile (decimal ',', dates dd/mm/yyyy, times hh:nn:ss); the machine's locale is
//   never consulted. A missing key, or a value that does not convert, gives the default.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// Days since 30/12/1899; the fraction is the time of day (same type as the library's).
using TDateTime = double;

class TMemIniFile {
public:
  // An empty object bound to no file.
  TMemIniFile();
  // An object bound to FileName, loaded from it when the file exists (empty otherwise).
  explicit TMemIniFile(const std::string& FileName);
  ~TMemIniFile();
  TMemIniFile(const TMemIniFile&);
  TMemIniFile& operator=(const TMemIniFile&);
  TMemIniFile(TMemIniFile&&) noexcept;
  TMemIniFile& operator=(TMemIniFile&&) noexcept;

  const std::string& FileName() const { return fileName_; }
  // Binds the object to another file; with Reload the content is replaced by that
  // file's (emptied when the file does not exist).
  void Rename(const std::string& FileName, bool Reload);

  // ---- Whole content
  void Clear();
  // Replaces the content with the given lines / text (CR, LF or CR LF end lines).
  void SetStrings(const std::vector<std::string>& Lines);
  void SetText(std::string_view Text);
  // The content as lines: "[section]", key lines, "" per section.
  std::vector<std::string> GetStrings() const;
  // GetStrings joined, each line followed by LineBreak.
  std::string GetText(std::string_view LineBreak = "\r\n") const;

  // Replaces the content with a file's. A byte-order mark selects UTF-8 or UTF-16;
  // without one the file is read as UTF-8 when it is valid UTF-8, else as
  // Windows-1252. Throws std::runtime_error when the file cannot be read.
  void LoadFromFile(const std::string& FileName);
  // Writes GetText() as UTF-8 (no byte-order mark). Throws std::runtime_error on failure.
  void SaveToFile(const std::string& FileName) const;
  // Saves to the bound file; does nothing when bound to none.
  void UpdateFile() const;

  // ---- Sections and keys
  bool SectionExists(std::string_view Section) const;
  bool ValueExists(std::string_view Section, std::string_view Ident) const;
  // Names of every section, in order.
  std::vector<std::string> ReadSections() const;
  // Key names of a section, in order (empty when the section does not exist).
  std::vector<std::string> ReadSection(std::string_view Section) const;
  // Every line of a section as it would be saved ("key=value").
  std::vector<std::string> ReadSectionValues(std::string_view Section) const;
  void EraseSection(std::string_view Section);
  void DeleteKey(std::string_view Section, std::string_view Ident);

  // ---- Values
  // The key's value; Default when the section or the key is missing (a key with an
  // empty value gives the empty text).
  std::string ReadString(std::string_view Section, std::string_view Ident, std::string_view Default) const;
  void WriteString(std::string_view Section, std::string_view Ident, std::string_view Value);

  // Decimal, or hexadecimal with a "0x" or "$" prefix; Default when not an integer
  // in range.
  int ReadInteger(std::string_view Section, std::string_view Ident, int Default) const;
  void WriteInteger(std::string_view Section, std::string_view Ident, int Value);
  int64_t ReadInt64(std::string_view Section, std::string_view Ident, int64_t Default) const;
  void WriteInt64(std::string_view Section, std::string_view Ident, int64_t Value);
  // An integer other than 0 is true; Booleans are written as "1" and "0".
  bool ReadBool(std::string_view Section, std::string_view Ident, bool Default) const;
  void WriteBool(std::string_view Section, std::string_view Ident, bool Value);
  // Decimal ',' (no thousands separator), optional exponent; written in the general
  // form with up to 15 significant digits (1500.5 -> "1500,5").
  double ReadFloat(std::string_view Section, std::string_view Ident, double Default) const;
  void WriteFloat(std::string_view Section, std::string_view Ident, double Value);
  // dd/mm/yyyy; dd/mm/yyyy hh:nn:ss (time left out at midnight); hh:nn:ss.
  TDateTime ReadDate(std::string_view Section, std::string_view Ident, TDateTime Default) const;
  TDateTime ReadDateTime(std::string_view Section, std::string_view Ident, TDateTime Default) const;
  TDateTime ReadTime(std::string_view Section, std::string_view Ident, TDateTime Default) const;
  void WriteDate(std::string_view Section, std::string_view Ident, TDateTime Value);
  void WriteDateTime(std::string_view Section, std::string_view Ident, TDateTime Value);
  void WriteTime(std::string_view Section, std::string_view Ident, TDateTime Value);

  // The conversions the typed readers and writers use (fixed Brazilian profile).
  static std::string FloatToIniText(double Value);
  static bool IniTextToFloat(std::string_view Text, double& Value);
  static std::string DateToIniText(TDateTime Value);
  static std::string TimeToIniText(TDateTime Value);
  static std::string DateTimeToIniText(TDateTime Value);
  static bool IniTextToDate(std::string_view Text, TDateTime& Value);
  static bool IniTextToTime(std::string_view Text, TDateTime& Value);
  static bool IniTextToDateTime(std::string_view Text, TDateTime& Value);

private:
  struct Data;
  std::string fileName_;
  std::unique_ptr<Data> d_;
};

// The name the rest of the library uses for any INI object.
using TCustomIniFile = TMemIniFile;

// The bytes of a text file as UTF-8: a byte-order mark selects UTF-8 or UTF-16 (either
// order); without one, valid UTF-8 is kept and anything else is read as Windows-1252.
std::string DecodeTextFileBytes(std::string_view Bytes);

// Where a comment written after a value begins in Value: its first ';' that follows a blank.
// An INI line has no such comment (a comment is a line that begins with ';'), so the text
// is part of the value; a reader refuses it where the value can only be a code or an
// address. npos when there is none.
size_t InicioDeComentarioNoValor(std::string_view Value);

}  // namespace vexa
