// The exceptions of the fiscal-document stack. EVexaDFeException itself lives with the
// library's base classes (the document model's catalogue raises it too); this unit adds
// its descendant for certificates whose key cannot be exported.
#pragma once

#include <string>

#include "VexaBase.hpp"

namespace vexa {

// The certificate's private key cannot be exported.
class EVexaDFeExceptionNoPrivateKey : public EVexaDFeException {
public:
  using EVexaDFeException::EVexaDFeException;
};

}  // namespace vexa
