#include "VexaNFSeXInterface.hpp"

#include "VexaIniFile.hpp"
#include "VexaUtil.FilesIO.hpp"

namespace vexa {

bool IVexaNFSeXProvider::LerIniArquivo(const std::string& aArquivo, TNFSe& aNFSe) {
  TMemIniFile ini;
  vexa::LerIniArquivo(aArquivo, ini);
  return LerIni(ini.GetText(), aNFSe);
}

bool IVexaNFSeXProvider::LerXMLDoNo(const std::string& aXML, const TVexaXmlNode& /*ANo*/, TNFSe& aNFSe,
                                    TtpXML& ATipo, std::string& aXmlTratado) {
  return LerXML(aXML, aNFSe, ATipo, aXmlTratado);
}

}  // namespace vexa
