// The Libre family: ABRASF version 2.04 over SOAP 1.1. Eight operations (no synchronous
// lot, no single RPS), each the element "nfse:" + the operation holding the message
// alone, escaped, in "xml" (no header); "nfse" declared on the envelope with the
// catalogue's NameSpace of the environment in use; an empty SOAP action; the answer
// under "return". Asynchronous lots; nothing signed and no Id attributes; the lot
// without version attribute and with the Prestador group; the messages under the
// service's own schema address on the ABRASF host. The service reports some failures in
// an element of its own, ErroWebServiceResposta, read as the answer's error. Served for
// every layout version.
#pragma once

#include <string>

#include "Libre.GravarXml.hpp"
#include "Libre.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceLibre204 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderLibre204
    : public TVexaNFSeProviderFamilia<TNFSeW_Libre204, TNFSeR_Libre204, TVexaNFSeXWebserviceLibre204> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration; the lot without version attribute and with Prestador.
  void Configuracao() override;
  // The base's reading of the ABRASF messages; then, when they gave nothing, the
  // service's own ErroWebServiceResposta (the answer element or a child of it) with a
  // CodigoErro becomes one error: code, MensagemErro and an empty correction.
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                              const std::string& AListTag = "ListaMensagemRetorno",
                              const std::string& AMessageTag = "MensagemRetorno") override;
};

}  // namespace vexa
