// The ISSNet family (ISSNet Online), version 1 layout: the vendor's dialect of ABRASF
// 1.00 over a SOAP 1.1 service.
//
// Every message has a namespace of its own under the vendor's schema base
// (CNameSpaceSchemasISSNet + the schema file name, "servico_enviar_lote_rps_envio.xsd"
// ...), declared as the default namespace of its root, with the complex types under the
// prefix "tc" (the base + "tipos_complexos.xsd"). No element carries an identifier
// attribute. The issuer of the lot and of the queries is identified by a "tc:CpfCnpj"
// group ("tc:Cnpj" or "tc:Cpf") followed by "tc:InscricaoMunicipal" when it has one; the
// cancellation identifies the NFS-e with a bare "tc:Cnpj" as the schema asks.
//
// The lot and the cancellation are signed (the RPS is not). The cancellation is
// "<p1:CancelarNfseEnvio" with the declarations of "ts", "tc" and "p1", in this order,
// holding a "Pedido" without declarations; it gets that final form before it is signed,
// so the signature (over the whole request, as nothing carries an identifier) verifies
// in the request as it is sent and saved. It is not validated; every other message is
// validated against its own schema file, and an operation without one ("***") records
// X001.
//
// The service (CNameSpaceServicoISSNet, also the stem of every SOAP action, joined
// with "/") takes each message, preceded by its UTF-8 declaration, escaped in the element
// "xml" of a wrapper element named after the operation, and answers with the ABRASF
// answer escaped in "<operation>Result". Six operations: the asynchronous lot (the
// automatic mode; the component then polls the lot situation and queries the lot), the
// lot situation, the lot query, the query by RPS, the NFS-e query and the cancellation.
//
// Selected for the layout version 1.00 only.
#pragma once

#include <string>

#include "ISSNet.GravarXml.hpp"
#include "ISSNet.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

// The vendor's schema base: each message namespace is this followed by its schema
// file name.
inline constexpr const char* CNameSpaceSchemasISSNet = "http://www.issnetonline.com.br/webserviceabrasf/vsd/";
// The namespace of the web service; SOAP actions are this + "/" + the operation.
inline constexpr const char* CNameSpaceServicoISSNet = "http://www.issnetonline.com.br/webservice/nfd";

class TVexaNFSeXWebserviceISSNet : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;

  // The kit's body with the message preceded by its UTF-8 declaration, both escaped
  // whole in "xml".
  std::string MontarCorpo(const TOperacaoFamilia& AOperacao, const std::string& ACabecalho,
                          const std::string& AMSG) override;
};

class TVexaNFSeProviderISSNet
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_ISSNet, TNFSeR_ISSNet, TVexaNFSeXWebserviceISSNet> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;

  // The kit's configuration, then no identifier attribute, the type prefix "tc", the
  // namespace and schema file of each message, and the cancellation's declarations.
  void Configuracao() override;
  // The base validation, except for the cancellation, which is not validated.
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;
  // "<p1:CancelarNfseEnvio" + FpNameSpaceCanc + "><Pedido>" with "tc:InfPedidoCancelamento"
  // (the NFS-e number, the issuer's "tc:Cnpj" and registration, the municipality, the
  // cancellation code) and the end tags.
  void GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response, TNFSeParamsResponse& Params) override;

  // The declarations of the cancellation: a blank, then xmlns:ts, xmlns:tc and xmlns:p1.
  const std::string& NameSpaceCanc() const { return FpNameSpaceCanc; }

protected:
  // "tc:CpfCnpj" with "tc:Cnpj" (14 digits) or "tc:Cpf", then "tc:InscricaoMunicipal"
  // when the issuer has one.
  std::string IdentificacaoPrestador(const std::string& PrefixoTS) const override;

private:
  std::string FpNameSpaceCanc;
};

}  // namespace vexa
