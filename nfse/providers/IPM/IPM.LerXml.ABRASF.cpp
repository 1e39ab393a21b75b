// The reader of the IPM family's ABRASF 2.04 layout.
#include "IPM.LerXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"

namespace vexa {

std::string TNFSeR_IPM204::NormatizarXml(const std::string& aXml) {
  // The base normalises first, so the search runs on its result. Trim comes last, so a break
  // produced at either end of the text is dropped as well.
  return Trim(StringReplace(TNFSeR_ABRASFv2::NormatizarXml(aXml), "&amp;#13;", "\r\n", rfReplaceAll));
}

bool TNFSeR_IPM204::LerXml() {
  TNFSeR_ABRASFv2::LerXml();
  // The base reader has set tpXML by now; the group is looked up only for an RPS, under the root
  // of the read document.
  if (tpXML == txmlRPS) {
    const TDocumentoLido lido(*this);
    LerIBSCBSRps(lido.Raiz());
  }
  return true;
}

bool TNFSeR_IPM204::LerXmlDoNo(const TVexaXmlNode& ANo) {
  TNFSeR_ABRASFv2::LerXmlDoNo(ANo);
  if (tpXML == txmlRPS) LerIBSCBSRps(&ANo);
  return true;
}

void TNFSeR_IPM204::LerIBSCBSRps(const TVexaXmlNode* ARps) {
  ipm::LerIBSCBS(*this, Filho(ARps, "IBSCBS"), NFSe->IBSCBS);
}

bool TNFSeR_IPM204::LerXmlNfse(const TVexaXmlNode* ANode) {
  if (!ANode) return true;
  const TVexaXmlNode* item = Filho(ANode, "item");
  const TVexaXmlNode* nfse = Filho(item ? item : ANode, "Nfse");
  // The lookup runs from "item" to the direct "Nfse" child and ends at ANode itself.
  if (!nfse && item) nfse = Filho(ANode, "Nfse");
  LerInfNfse(nfse ? nfse : ANode);
  LerNfseCancelamento(ANode);
  LerNfseSubstituicao(ANode);
  LerCampoLink();
  return true;
}

}  // namespace vexa
