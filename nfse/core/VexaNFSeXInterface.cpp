#include "VexaNFSeXInterface.hpp"

#include "VexaIniFile.hpp"
#include "VexaUtil.FilesIO.hpp"

namespace vexa {

bool IVexaNFSeXProvider::LerIniArquivo(const std::string& aArquivo, TNFSe& aNFSe) {
  TMemIniFile ini;
  vexa::LerIniArquivo(aArquivo, ini);
  return LerIni(ini.GetText(), aNFSe);
}

}  // namespace vexa
