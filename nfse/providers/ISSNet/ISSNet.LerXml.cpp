#include "ISSNet.LerXml.hpp"

#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// A well-formed document is read, and kept, as received: the NFS-e's signature must
// still verify in the file saved from it. The clean-ups only mend a text that is not
// XML as it stands (a prefix without its declaration, stray characters).
std::string MendarTexto(std::string aXml) {
  if (XmlBemFormado(aXml)) return aXml;
  return RemoverCaracteresDesnecessarios(RemoverPrefixosDesnecessarios(aXml));
}

}  // namespace

std::string TNFSeR_ISSNet::NormatizarXml(const std::string& aXml) {
  return MendarTexto(TNFSeR_ABRASFv1ContrucaoCivil::NormatizarXml(aXml));
}

std::string TNFSeR_ISSNet204::NormatizarXml(const std::string& aXml) {
  return MendarTexto(TNFSeR_ABRASFv2::NormatizarXml(aXml));
}

}  // namespace vexa
