// The ISSIntel family: ABRASF version 1 over a SOAP 1.1 service whose namespace and
// SOAP action are the municipality's (the catalogue's NameSpace and SoapAction of the
// environment in use, ProNameSpace / HomNameSpace, ProSoapAction / HomSoapAction).
// Served for every layout version.
//
// Each operation's body is its element in that namespace, "urn:" + the operation
// ("urn:RecepcionarLoteRps", declared on the envelope), holding the message itself as
// XML; no header is sent. The action is the catalogue's SoapAction followed by the
// operation. Without the namespace or the action nothing is sent: the operation records
// X999 naming the catalogue key.
//
// Six operations: the asynchronous lot (the automatic mode; the component then polls the
// lot situation and queries the lot), the lot situation, the lot query, the query by
// RPS, the NFS-e query and the cancellation. The messages are in the ABRASF schema
// namespace ("http://www.abrasf.org.br/nfse.xsd"); the lot carries versao="1.00"; lot and
// cancellation are signed.
//
// The service reports its messages with upper-case or lower-case children ("Mensagem" or
// "mensagem"); both are read, each message once. An HTML page in place of an answer (by
// its markup) becomes an error with the text of its first h1.
#pragma once

#include <string>

#include "ISSIntel.GravarXml.hpp"
#include "ISSIntel.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceISSIntel : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderISSIntel
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_ISSIntel, TNFSeR_ISSIntel, TVexaNFSeXWebserviceISSIntel> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;

  // The kit's configuration, then the lot's version attribute "versao".
  void Configuracao() override;

  // The version 1 gathering (upper-case "Mensagem", "Codigo", "Correcao"), then the
  // service's lower-case form: the AMessageTag children of the AListTag child of the
  // root (of the root itself without one) whose "mensagem" has a text, with "codigo"
  // and "correcao". A message the first pass recorded in this call, with the same code,
  // text and correction, is not recorded again.
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                              const std::string& AListTag = "ListaMensagemRetorno",
                              const std::string& AMessageTag = "MensagemRetorno") override;
};

}  // namespace vexa
