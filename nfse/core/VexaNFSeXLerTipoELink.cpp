#include "VexaNFSeXLerTipoELink.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

bool TNFSeRTipoELink::LerXml() {
  if (!NFSe || !FPAOwner()) throw Exception("TNFSeRTipoELink.LerXml: NFSe ou provedor não informado");
  if (Arquivo.empty()) throw Exception("Arquivo xml não carregado.");
  LerParamsTabIni(true);
  Arquivo = NormatizarXml(Arquivo);
  const TDocumentoLido lido(*this);
  tpXML = Arquivo.find("NOTA") != std::string::npos ? txmlNFSe : txmlRPS;
  NFSe->tpXML = tpXML;
  if (tpXML == txmlNFSe) LerCampoLink();
  return true;
}

}  // namespace vexa
