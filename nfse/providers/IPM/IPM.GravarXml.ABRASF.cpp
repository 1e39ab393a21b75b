// The writer of the IPM family's ABRASF 2.04 layout.
#include "IPM.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

void TNFSeW_IPM204::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoAliq = tcDe2;
  NrOcorrInformacoesComplemetares = 0;
  NrOcorrCodigoPaisTomador = -1;
  TagTomador = "TomadorServico";
  NrOcorrtpOper = -1;
  NrOcorrindDest = -1;
  GerarDest = false;
  GerargReeRepRes = false;
}

bool TNFSeW_IPM204::GerarXml() {
  TNFSeW_ABRASFv2::GerarXml();
  // The inherited GerarXml must run first, because the group is appended to the root it creates
  // and so becomes the last child. TemIBSCBS receives the same flags that Configuracao switched
  // off.
  if (TemIBSCBS(NFSe->IBSCBS, GerarDest, GerargReeRepRes)) Document().Root()->AppendChild(GerarXMLIBSCBS(NFSe->IBSCBS));
  return true;
}

}  // namespace vexa
