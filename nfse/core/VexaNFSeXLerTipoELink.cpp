/*
 * Prepares the reading, settles the document kind from the raw text, records it on the invoice and
 * then takes the link.
 */
#include "VexaNFSeXLerTipoELink.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

bool TNFSeRTipoELink::LerXml() {
  PrepararLeitura("TNFSeRTipoELink");
  const TDocumentoLido lido(*this);
  tpXML = Arquivo.find("NOTA") != std::string::npos ? txmlNFSe : txmlRPS;
  NFSe->tpXML = tpXML;
  if (tpXML == txmlNFSe) LerCampoLink();
  return true;
}

}  // namespace vexa
