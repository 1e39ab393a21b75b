/*
 * The int overload stores the message unchanged, while the other constructor first passes it
 * through VexaStr.
 */
#include "VexaDFeException.hpp"

#include "VexaUtil.Strings.hpp"

namespace vexa {

EVexaDFeException::EVexaDFeException(const std::string& Msg) : EVexaException(VexaStr(Msg)) {}

EVexaDFeException::EVexaDFeException(const std::string& Msg, int /*Dummy*/) : EVexaException(Msg) {}

}  // namespace vexa
