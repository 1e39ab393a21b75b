// The forms an echoing service gives a secret in, for the tests of the masking of saved
// copies and logs.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// One form: its name and the text of a secret (UTF-8) in it.
struct TFormaEcoada {
  const char* Nome;
  std::string (*De)(const std::string&);
};

// The secret's bytes as they are, decimal and hexadecimal character references,
// references escaped once more, JSON \u escapes, percent-encoding both ways (upper- and
// lower-case digits; UTF-8 and Windows-1252 bytes), Base64 of its UTF-8 and of its
// Windows-1252 bytes, HTML named entities (of its "ç" and "€").
const std::vector<TFormaEcoada>& FormasEcoadas();

}  // namespace testsupport
