// Text utilities.
//
// Text is std::string holding UTF-8. Where these functions count characters
// (lengths, positions, padding, slices) they count code points; positions are
// 1-based and 0 means "not found". "Byte strings" (Windows-1252 text or raw bytes)
// are std::string too; the conversions below say which is which.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

using TSplitResult = std::vector<std::string>;

// ---------------------------------------------------------------------------
// UTF-8 primitives

// Decodes one code point at byte offset `pos`, advancing it. Malformed input gives
// U+FFFD and advances by one byte.
char32_t Utf8Next(std::string_view s, size_t& pos);
void Utf8Append(std::string& out, char32_t cp);
std::string Utf8Encode(char32_t cp);
std::u32string Utf8ToCodePoints(std::string_view s);
std::string CodePointsToUtf8(std::u32string_view s);
// UTF-16 bytes (little or big endian, no byte-order mark) to UTF-8; an unpaired
// surrogate becomes U+FFFD and an odd last byte is ignored.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);
// True when `s` is well-formed UTF-8.
bool IsValidUtf8(std::string_view s);
// Byte offset of the code point with 0-based index `cpIndex` (s.size() when past the end).
size_t Utf8ByteOffset(std::string_view s, size_t cpIndex);
// Number of code points in the first `byteOffset` bytes.
size_t Utf8CharIndex(std::string_view s, size_t byteOffset);

// ---------------------------------------------------------------------------
// Counterparts of the run-time library's text routines

// Removes every leading and trailing character whose code is 32 or lower.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
// ASCII case mapping.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// Case mapping of every letter the library's texts carry (Latin-1 and Latin Extended-A too).
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
char32_t UpCaseChar(char32_t c);
char32_t LowCaseChar(char32_t c);
// Case-insensitive equality (AnsiUpperCase of both).
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);
bool StartsText(std::string_view prefix, std::string_view s);
bool EndsText(std::string_view suffix, std::string_view s);
bool StartsStr(std::string_view prefix, std::string_view s);
bool EndsStr(std::string_view suffix, std::string_view s);
bool ContainsText(std::string_view s, std::string_view sub);
// Slice of `count` characters from the 1-based character `index`; bounds-safe like the
// original: an index below 1 counts from 1, past the end gives what is there.
std::string Copy(std::string_view s, int64_t index, int64_t count = INT32_MAX);
// 1-based character position of `sub` in `s`, searching from character `offset`; 0 when absent.
int Pos(std::string_view sub, std::string_view s, int offset = 1);
inline int PosEx(std::string_view sub, std::string_view s, int offset = 1) { return Pos(sub, s, offset); }
std::string DupeString(std::string_view s, int count);
std::string ReverseString(std::string_view s);
std::string IntToStr(int64_t v);
int64_t StrToInt64Def(std::string_view s, int64_t def);
int StrToIntDef(std::string_view s, int def);
// Parses a whole decimal integer (optional sign, '$'/0x hex like the original's
// conversions); throws EConvertError on anything else.
int64_t StrToInt64(std::string_view s);
int StrToInt(std::string_view s);
bool TryStrToInt64(std::string_view s, int64_t& v);
bool TryStrToInt(std::string_view s, int& v);

enum TReplaceFlag : unsigned { rfReplaceAll = 1u, rfIgnoreCase = 2u };
using TReplaceFlags = unsigned;
// The run-time library's replace routine; same results as FastStringReplace.
std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                          TReplaceFlags flags);

// ---------------------------------------------------------------------------
// Encodings

// Every message text of the library passes through here; returns its argument.
std::string VexaStr(std::string_view AString);
// UTF-8 encoding of the text. Texts are already UTF-8, so this returns its argument.
std::string NativeStringToUTF8(std::string_view AString);
// Lenient UTF-8 decoding: a malformed sequence becomes U+FFFD and decoding goes on.
std::string UTF8ToNativeString(std::string_view AUTF8String);
// The text in Windows-1252; a character outside it becomes a close plain letter when
// there is one, else '?'.
std::string NativeStringToAnsi(std::string_view AString);
// Windows-1252 bytes to text.
std::string AnsiToNativeString(std::string_view AAnsiString);
// Appends AnsiToNativeString(NativeStringToAnsi(AString)) to AOut in one pass, without
// the intermediate text: every character Windows-1252 holds stays as it is, the others
// become their plain letter or '?'.
void AppendNativeViaAnsi(std::string& AOut, std::string_view AString);
// Whether AppendNativeViaAnsi would give AString back unchanged: valid UTF-8 whose every
// character Windows-1252 holds. Read in place.
bool InalteradoViaAnsi(std::string_view AString);
std::string DecodeToString(std::string_view ABinaryString, bool StrIsUTF8);
char AnsiChr(uint8_t b);
// Windows-1252 code of a character, or -1 when the code page lacks it.
int CharToWin1252(char32_t c);
char32_t Win1252ToChar(uint8_t b);

// ---------------------------------------------------------------------------
// Length, slices and padding

int LengthNativeString(std::string_view s);
std::string LeftStrNativeString(std::string_view s, int len);
std::string RightStrNativeString(std::string_view s, int len);
std::string Space(int Tamanho);
std::string PadRight(std::string_view AString, int nLen, char32_t Caracter = U' ');
std::string PadLeft(std::string_view AString, int nLen, char32_t Caracter = U' ');
std::string PadCenter(std::string_view AString, int nLen, char32_t Caracter = U' ');
std::string Poem_Zeros(std::string_view Texto, int Tamanho);
std::string Poem_Zeros(int64_t NumInteiro, int Tamanho);
std::string RemoveZerosEsquerda(std::string_view ANumStr);
std::string PadSpace(std::string_view AString, int nLen, char32_t Separador, char32_t Caracter = U' ',
                     bool RemoverEspacos = true);

// ---------------------------------------------------------------------------
// Searching

int PosAt(std::string_view SubStr, std::string_view S, unsigned Ocorrencia = 1);
int PosLast(std::string_view SubStr, std::string_view S);
int CountStr(std::string_view AString, std::string_view SubStr);
std::string RetornarConteudoEntre(std::string_view Frase, std::string_view Inicio, std::string_view Fim,
                                  bool IncluiInicioFim = false);
// First character of ADelimiters (";,|" when empty) that occurs in AText; ' ' when none.
char FindDelimiterInText(std::string_view AText, std::string_view ADelimiters = "");
bool SubStrEmSubStr(std::string_view SubStr1, std::string_view SubStr2);

// ---------------------------------------------------------------------------
// Character classes (ASCII only; any other character belongs to none)

bool CharIsAlpha(char32_t c);
bool CharIsNum(char32_t c);
bool CharIsAlphaNum(char32_t c);
bool CharIsHexa(char32_t c);
bool CharIsBase64(char32_t c);
bool StrIsAlpha(std::string_view s);
bool StrIsNumber(std::string_view s);
bool StrIsAlphaNum(std::string_view s);
bool StrIsHexa(std::string_view s);
bool StrIsBase64(std::string_view s);
// The bytes of a Base64 text (standard alphabet of RFC 4648). Every character outside the
// alphabet (blanks, line breaks and the closing '=' included) is skipped; a last group of
// three or two characters gives two or one byte and a single last character is dropped.
// Never fails.
std::string DecodeBase64(std::string_view Value);

// ---------------------------------------------------------------------------
// Filters

std::string OnlyNumber(std::string_view AValue);
std::string OnlyAlpha(std::string_view AValue);
std::string OnlyAlphaNum(std::string_view AValue);
std::string TiraPontos(std::string_view Str);
// Accent table for one Windows-1252 byte.
char TiraAcento(char AChar);
// Accents removed, non-printable characters blanked; one output character per input character.
std::string TiraAcentos(std::string_view AString);
std::string ChangeLineBreak(std::string_view AText, std::string_view NewLineBreak = ";");
std::string IfEmptyThen(std::string_view AValue, std::string_view DefaultValue, bool DoTrim = false);

// ---------------------------------------------------------------------------
// Splitting and replacing

// Splits AText at ADelimiter (quote char 0 = no quoting), appends the pieces; returns their number.
int AddDelimitedTextToList(std::string_view AText, char ADelimiter, std::vector<std::string>& AStringList,
                           char AQuoteChar = '"');
TSplitResult Split(char ADelimiter, std::string_view AString);
// The lines of a text; CR LF, LF and CR end a line; a line break at the very end opens
// no further (empty) line.
std::vector<std::string> SplitLines(std::string_view AText);
// Replace for large texts: one search pass, one allocation.
std::string FastStringReplace(std::string_view AString, std::string_view OldPattern, std::string_view NewPattern,
                              TReplaceFlags Flags);

}  // namespace vexa
