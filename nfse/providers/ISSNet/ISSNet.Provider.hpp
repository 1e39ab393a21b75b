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
// The vendor's schemas know the special regimes 1 to 4 only: a lot with an invoice of
// another one records X800 and nothing is sent. The lot and the cancellation are signed
// (the RPS is not). The cancellation is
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
//
// Layout 2.04 (TVexaNFSeProviderISSNet204): ABRASF 2.04 over the standard ABRASF service
// (CNameSpaceWebServiceABRASF, declared as "nfse" on the envelope): every operation is an
// element "nfse:<Operation>" holding "nfseCabecMsg" and "nfseDadosMsg", header and
// message as XML; the SOAP action is the service namespace + "/" + the operation. Eleven
// operations: the ten of the version 2 layout and the link query "ConsultarUrlNfse".
// Every message but the lot query is signed, over the whole message (no identifier
// reference); the header is "cabecalho" version "1.00" with "versaoDados" 2.04 and the
// lot names its issuer in a "Prestador" group. The query filters go inside a "Pedido"
// (with the page of the paged queries), which the published schema does not describe:
// those queries are not validated. The cancellation names the configured municipality
// in production and "5002704", the service's test municipality, in homologation.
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

// ---------------------------------------------------------------------------------------
// Layout 2.04

class TVexaNFSeXWebserviceISSNet204 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderISSNet204
    : public TVexaNFSeProviderFamilia<TNFSeW_ISSNet204, TNFSeR_ISSNet204, TVexaNFSeXWebserviceISSNet204> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;

  // The kit's configuration, then the link query's signed elements: the document
  // "ConsultarUrlNfseEnvio", its "Pedido".
  void Configuracao() override;
  // The queries in "Pedido" are not validated (the published schema has no "Pedido").
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;

  // Every signed message goes as XML into the SOAP body, where the envelope's
  // namespaces are in scope: it declares them itself before it is signed, so that its
  // canonical form, and so its signature, is the same in the body as when it was signed.
  // The lot (and the unitary RPS) and the substitution: the base's message, so declared.
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  void GerarMsgDadosSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response, TNFSeParamsResponse& Params) override;

  // "Pedido" holding "IdentificacaoRps" and "Prestador".
  void GerarMsgDadosConsultaporRps(TNFSeConsultaNFSeporRpsResponse& Response, TNFSeParamsResponse& Params) override;
  // "Pedido" holding the issuer ("Prestador", or "Consulente" for the services taken),
  // the filter of the base's preparation and "Pagina".
  void GerarMsgDadosConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  void GerarMsgDadosConsultaNFSeServicoPrestado(TNFSeConsultaNFSeResponse& Response,
                                                TNFSeParamsResponse& Params) override;
  void GerarMsgDadosConsultaNFSeServicoTomado(TNFSeConsultaNFSeResponse& Response,
                                              TNFSeParamsResponse& Params) override;
  // The base's cancellation, so declared, with the municipality of the environment:
  // the configured one in production, "5002704" otherwise (never the request's).
  void GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  std::string CodigoMunicipioCancelamento(const TInfCancelamento& AInf) override;

  // Link query. Checks, in this order, each ending the step: X130 without the issuer's
  // CNPJ, X129 without its registration; without an NFS-e number, X108 when neither an
  // RPS number nor a date is given, and for an RPS number X103 without series, X104
  // without type; X132 for page 0.
  void PrepararConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) override;
  // "ConsultarUrlNfseEnvio" / "Pedido": "Prestador", the first filter that applies
  // (NFS-e number, RPS, issue date, competence month up to today at most) and "Pagina".
  void GerarMsgDadosConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  // Each "ListaLinks"/"Links" entry becomes a summary; the response takes the first
  // entry with a link (the last one when none has). An entry without
  // "IdentificacaoNfse" ends the list; one without "IdentificacaoRps" has no RPS. Without
  // "ListaLinks", the answer's messages, or X203 when it has none.
  void TratarRetornoConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) override;

  std::string NaturezaOperacaoDescricao(TnfseNaturezaOperacao t) override;

private:
  // The envelope's declarations (" xmlns:soapenv=... xmlns:nfse=..."), in its order.
  static std::string DeclaracoesEnvelope();
  // A query in "Pedido": ARaiz, the issuer as AParte, the prepared filter (Params.Xml), the
  // page.
  std::string MensagemPedido(const std::string& ARaiz, const std::string& AParte, const TNFSeParamsResponse& Params,
                             int APagina) const;
};

}  // namespace vexa
