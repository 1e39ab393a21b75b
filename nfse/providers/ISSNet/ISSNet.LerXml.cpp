#include "ISSNet.LerXml.hpp"

#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

std::string TNFSeR_ISSNet::NormatizarXml(const std::string& aXml) {
  std::string r = TNFSeR_ABRASFv1::NormatizarXml(aXml);
  // A well-formed document is read, and kept, as received: the NFS-e's signature must
  // still verify in the file saved from it. The clean-ups only mend a text that is not
  // XML as it stands (a prefix without its declaration, stray characters).
  if (XmlBemFormado(r)) return r;
  return RemoverCaracteresDesnecessarios(RemoverPrefixosDesnecessarios(r));
}

}  // namespace vexa
