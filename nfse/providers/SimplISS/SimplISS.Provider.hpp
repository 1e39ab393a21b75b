// The SimplISS family, in two layouts.
//
// Version 1 (catalogue without version, 1.00): ABRASF 1.00 in the vendor's schema
// namespace (NameSpaceSchemaSimplISS, prefix "nfse" on every element of every message),
// over a SOAP 1.1 .NET-style service that authenticates by the issuer's user name and
// password inside every request, with no client certificate. The envelope declares
// "sis" (the service namespace), "sis1" (its data-contract namespace) and "nfse" (the
// schema namespace); each operation's body is
//   <sis:Operation><sis:Root> the message's content </sis:Root>
//     <sis:pParam><sis1:P1>user</sis1:P1><sis1:P2>password</sis1:P2></sis:pParam>
//   </sis:Operation>
// the message's root moved into "sis:" after the validation, its content as built (the
// inner elements keep "nfse:"). User and password are escaped as XML text; the password
// is masked in the saved files and in the log. The SOAP action is the service namespace
// + "/INfseService/" + the operation, and the answer is the element "<Operation>Result".
// Six operations: the asynchronous lot, the lot situation, the lot query, the query by
// RPS, the NFS-e query and the cancellation; nothing is signed. The RPS carries the
// service items ("ItensServico").
//
// Version 2.03: ABRASF 2.03 over the standard ABRASF version 2 wrapper, header and
// message escaped whole in nfseCabecMsg / nfseDadosMsg, the SOAP action the ABRASF
// web-service namespace + "/INfseService/" + the operation. Asynchronous lot (no
// synchronous one), RPS, lot and the RPS of GerarNfse signed; the lot declares the
// namespace; line breaks are "&#xD;&#xA;". Nine operations: the lot, GerarNfse, the lot
// query, the queries by range, by RPS, as provider and as taker, the cancellation and
// the substitution.
//
// Both layouts code the special tax regimes 1 to 12 of the vendor (RegimeSimplISS).
// The factory creates the version 1 classes for 1.00, the 2.03 classes for 2.03 and no
// provider for any other version.
#pragma once

#include <string>
#include <string_view>

#include "SimplISS.GravarXml.hpp"
#include "SimplISS.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

// The vendor's namespaces of the version 1 service.
inline constexpr const char* NameSpaceServicoSimplISS = "http://www.sistema.com.br/Sistema.Ws.Nfse";
inline constexpr const char* NameSpaceContratoSimplISS = "http://www.sistema.com.br/Sistema.Ws.Nfse.Cn";
inline constexpr const char* NameSpaceSchemaSimplISS = "http://www.sistema.com.br/Nfse/arquivos/nfse_3.xsd";

// The vendor's special tax regimes, the same in both layouts: codes "1" to "12" and
// their descriptions ("10 - Imune"); every other value has an empty code and
// description, and a code outside the table reads as retNenhum with ok false.
namespace simpliss {
std::string RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t);
TnfseRegimeEspecialTributacao StrToRegimeEspecialTributacao(bool& ok, std::string_view s);
std::string RegimeEspecialTributacaoDescricao(TnfseRegimeEspecialTributacao t);
}  // namespace simpliss

// ---------------------------------------------------------------------------------------
// Version 1

class TVexaNFSeXWebserviceSimplISS : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
  // "<sis:pParam><sis1:P1>" user "</sis1:P1><sis1:P2>" password "</sis1:P2></sis:pParam>",
  // both values escaped as XML text.
  std::string GetDadosUsuario() override;
};

class TVexaNFSeProviderSimplISS
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_SimplISS, TNFSeR_SimplISS, TVexaNFSeXWebserviceSimplISS> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;
  // The kit's configuration (schema namespace, "nfse_3.xsd", login, no client
  // certificate), then the identifier "id", the item detail of the printout, several
  // services and OutrasInformacoes allowed, and the prefix "nfse" on messages and types.
  void Configuracao() override;
  // The kit's validation of the message as built; then, whatever it found, the root of
  // each operation's message moved into "sis:" with its content as built. A message
  // whose root is not the operation's records X800 naming the root expected, and
  // nothing is sent.
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;
  // The version 1 base's cancellation mark; without a date there, the vendor's own form
  // as the 2.03 provider reads it (the service's answers carry
  // "Confirmacao"/"DataHoraCancelamento" in version 1 too).
  void LerCancelamento(TVexaXmlNode* ANode, TNFSeWebserviceResponse& Response) override;

  std::string RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t) override;
  TnfseRegimeEspecialTributacao StrToRegimeEspecialTributacao(bool& ok, std::string_view s) override;
  std::string RegimeEspecialTributacaoDescricao(TnfseRegimeEspecialTributacao t) override;
};

// ---------------------------------------------------------------------------------------
// Version 2.03

class TVexaNFSeXWebserviceSimplISS203 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderSimplISS203
    : public TVexaNFSeProviderFamilia<TNFSeW_SimplISS203, TNFSeR_SimplISS203, TVexaNFSeXWebserviceSimplISS203> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration, then OutrasInformacoes allowed and the namespace on the lot.
  void Configuracao() override;
  // The signed RPS goes into the lot as it was signed.
  std::string PrepararRpsParaLote(const std::string& aXml) override;
  // "NfseCancelamento"/"Confirmacao"/"DataHoraCancelamento": DataCanc, SucessoCanc (the
  // date is set) and DescSituacao "Nota Cancelada" (cleared otherwise); nothing without
  // "NfseCancelamento".
  void LerCancelamento(TVexaXmlNode* ANode, TNFSeWebserviceResponse& Response) override;

  std::string RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t) override;
  TnfseRegimeEspecialTributacao StrToRegimeEspecialTributacao(bool& ok, std::string_view s) override;
  std::string RegimeEspecialTributacaoDescricao(TnfseRegimeEspecialTributacao t) override;
};

}  // namespace vexa
