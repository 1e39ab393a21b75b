// The Tinus family: ABRASF version 1 over the vendor's SOAP 1.1 services, one per
// operation ("WSNFSE.<Service>.cls" on the vendor's host).
//
// Every operation sends its message as XML, unchanged, inside "tin:" + the operation
// (RecepcionarLoteRps, ConsultarLoteRps, ConsultarSituacaoLoteRps, ConsultarNfsePorRps,
// ConsultarNfse, CancelarNfse); "tin" is declared on the envelope and the answer comes
// in operation + "Result", the ABRASF answer in it as XML or escaped. The RPS, the lot
// and the cancellation are signed, in the attribute "id".
//
// Versions 1.00 and 1.01 (TVexaNFSeProviderTinus): the messages and "tin" are in the
// vendor's namespace, NameSpaceTinus in production and its homologation twin
// NameSpaceTinusHomologacao in homologation, chosen by the environment before anything
// is written or signed; the SOAP action is NameSpaceTinus + "/WSNFSE." + operation +
// "." + operation in both environments. In 1.00 the root element of every message is
// "Arg" (named so as the message is built, before it is signed; nothing else in it is
// renamed), and the message is validated with its ABRASF root name. Each operation is
// validated against "nfsetinus.xsd".
//
// Version 1.02 (TVexaNFSeProviderTinus102): the messages and "tin" are in the ABRASF
// schema namespace (NameSpaceABRASFv2, the one ending in "/nfse.xsd"), so are the
// actions, the identifier attribute is "Id" and every operation is validated against
// "nfse.xsd". The factory serves no other version.
#pragma once

#include <string>

#include "Tinus.GravarXml.hpp"
#include "Tinus.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

// The vendor's namespace (production) and its homologation twin.
inline constexpr const char* NameSpaceTinus = "http://www.tinus.com.br";
inline constexpr const char* NameSpaceTinusHomologacao = "http://www2.tinus.com.br";

class TVexaNFSeXWebserviceTinus : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderTinus
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_Tinus, TNFSeR_Tinus, TVexaNFSeXWebserviceTinus> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;

  // The kit's configuration; in 1.00 the lot and the queries that take their root from
  // their descriptor are rooted in "Arg" (the lot is signed in it).
  void Configuracao() override;
  // In 1.00 the message is validated with its ABRASF root name; what is sent keeps "Arg".
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;

  // The messages whose root the ABRASF version 1 base writes by name, rooted in "Arg"
  // in 1.00.
  void GerarMsgDadosConsultaSituacao(TNFSeConsultaSituacaoResponse& Response, TNFSeParamsResponse& Params) override;
  void GerarMsgDadosConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response, TNFSeParamsResponse& Params) override;
  void GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response, TNFSeParamsResponse& Params) override;

  // Whether the messages are rooted in "Arg" (layout version 1.00).
  bool RaizArg() const;
};

class TVexaNFSeProviderTinus102 : public TVexaNFSeProviderTinus {
public:
  using TVexaNFSeProviderTinus::TVexaNFSeProviderTinus;
  const TFamiliaABRASFv1& Familia() const override;
};

}  // namespace vexa
