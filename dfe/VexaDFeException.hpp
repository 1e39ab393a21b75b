// The exception of the fiscal-document stack (framework, NFS-e component, providers).
#pragma once

#include <string>

#include "VexaBase.hpp"

namespace vexa {

// Raised for misuse, configuration faults and failures of signing, transport and parsing.
// Carries only the message text.
class EVexaDFeException : public EVexaException {
public:
  // The message passes through VexaStr (which keeps it as it is).
  explicit EVexaDFeException(const std::string& Msg);
  // The message is taken as it is; Dummy only tells the two forms apart.
  EVexaDFeException(const std::string& Msg, int Dummy);

  static EVexaDFeException CreateDef(const std::string& Msg) { return EVexaDFeException(Msg, 0); }
};

// The certificate's private key cannot be exported.
class EVexaDFeExceptionNoPrivateKey : public EVexaDFeException {
public:
  using EVexaDFeException::EVexaDFeException;
};

}  // namespace vexa
