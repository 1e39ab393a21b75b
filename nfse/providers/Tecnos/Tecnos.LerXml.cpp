#include "Tecnos.LerXml.hpp"

#include "VexaNFSeXClass.hpp"

namespace vexa {

bool TNFSeR_Tecnos201::LerXmlNfse(const TVexaXmlNode* ANode) {
  const bool Result = TNFSeR_ABRASFv2::LerXmlNfse(ANode);
  NFSe->OptanteSimplesNacional = NFSe->OptanteSimplesNacional == snSim ? snNao : snSim;
  return Result;
}

}  // namespace vexa
