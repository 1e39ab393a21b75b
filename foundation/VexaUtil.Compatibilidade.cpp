/*
 * Builds the format profile on first use and copies it on request.
 */
#include "VexaUtil.Compatibilidade.hpp"

namespace vexa {

const TFormatSettings& DefaultFormatSettings() {
  static const TFormatSettings fs{};
  return fs;
}

TFormatSettings CreateFormatSettings() { return DefaultFormatSettings(); }

}  // namespace vexa
