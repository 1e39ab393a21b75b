// The DBSeller family, in two layouts, over SOAP 1.1 services whose operation elements
// carry the prefix "e", with an empty SOAP action. Besides the ABRASF messages, an
// answer may carry a service-level error block, "ErroWebServiceResposta" with
// "CodigoErro" and "MensagemErro", which becomes one error (nothing when its message is
// empty).
//
// Version 1 (TVexaNFSeProviderDBSeller): ABRASF 1.00 without identifier attributes; the
// lot is signed over the whole message. Each operation is an element "e:<Operation>"
// (RecepcionarLoteRps, ConsultarSituacaoLoteRps, ConsultarLoteRps, ConsultarNfsePorRps,
// ConsultarNfse, CancelarNfse) holding "xml" with the message in a CDATA section; "e" is
// declared on the envelope with a namespace made from the operation's own address: its
// scheme and host, "/webservice/index/" and "producao" in production or "homologacao"
// otherwise (the catalogue's namespaces play no part). The answer comes in "return".
// The asynchronous lot is the only send mode (the component then polls the lot
// situation and queries the lot).
//
// Version 2.04 (TVexaNFSeProviderDBSeller204): the ABRASF 2.04 messages in the ABRASF
// version 1 namespace, without identifier attributes, the lot without a version
// attribute and naming its issuer in a "Prestador" group; the lot is signed. Each
// operation is an element "e:<Operation>" (the ten of the version 2 layout) holding
// "xml" with the message escaped whole; "e" is declared on the envelope with the
// catalogue's namespace of the environment (ProNameSpace / HomNameSpace: without it
// nothing is sent and the error names the key). The services-rendered query has an
// extra unprefixed "ConsultarNfseEnvio" level and no page, as the service wants.
//
// The factory creates the version 1 classes for 1.00, the 2.04 classes for 2.04 and no
// provider for any other version. The Contass family is version 1 under its own names.
#pragma once

#include <string>
#include <vector>

#include "DBSeller.GravarXml.hpp"
#include "DBSeller.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

// ---------------------------------------------------------------------------------------
// Version 1

class TVexaNFSeXWebserviceDBSeller : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;

  // The declaration of "e" with GetNamespace.
  std::vector<std::string> GetNamespaces() override;
  // The scheme and host of the operation's address (no '/' after the host), then
  // "/webservice/index/producao" in production, "/webservice/index/homologacao"
  // otherwise.
  std::string GetNamespace() const;
};

class TVexaNFSeProviderDBSeller
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_DBSeller, TNFSeR_DBSeller, TVexaNFSeXWebserviceDBSeller> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;

  // The kit's configuration, then no identifier attributes.
  void Configuracao() override;
  // The version 1 reading when the root holds the list AListTag; otherwise the
  // service-level error block when there is one (the root itself or its child); the
  // version 1 reading, with its fallbacks, when there is neither.
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                              const std::string& AListTag = "ListaMensagemRetorno",
                              const std::string& AMessageTag = "MensagemRetorno") override;
};

// ---------------------------------------------------------------------------------------
// Version 2.04

class TVexaNFSeXWebserviceDBSeller204 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderDBSeller204
    : public TVexaNFSeProviderFamilia<TNFSeW_DBSeller204, TNFSeR_DBSeller204, TVexaNFSeXWebserviceDBSeller204> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;

  // The kit's configuration, then no identifier attributes, no version attribute on the
  // lot, and the issuer of the lot in a "Prestador" group.
  void Configuracao() override;
  // "<P:ConsultarNfseServicoPrestadoEnvio NS><ConsultarNfseEnvio>" + the issuer's
  // "Prestador" + the filter of the base's preparation + "</ConsultarNfseEnvio>...";
  // no "Pagina".
  void GerarMsgDadosConsultaNFSeServicoPrestado(TNFSeConsultaNFSeResponse& Response,
                                                TNFSeParamsResponse& Params) override;
  // As version 1, over the version 2 reading.
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                              const std::string& AListTag = "ListaMensagemRetorno",
                              const std::string& AMessageTag = "MensagemRetorno") override;
};

}  // namespace vexa
