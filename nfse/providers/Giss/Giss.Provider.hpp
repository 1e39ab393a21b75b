// The Giss family: ABRASF 2.04 over the standard SOAP 1.1 wrapper, for every layout
// version. Every message has a namespace of its own under the Giss schema base (the
// catalogue's XMLNameSpace of the environment, required) followed by a fixed path
// ("/enviar-lote-rps-envio-v2_04.xsd", ...), the RPS types "/tipos-v2_04.xsd" and the
// header "/cabecalho-v2_04.xsd"; each operation is validated against the schema file of
// that name. Lots are asynchronous; the RPS, the lot, the five queries, the cancellation
// and the substitution are signed.
//
// Emission and substitution carry no prefixes: the lot's envelope declares its message
// namespace as the default one and NumeroLote, Prestador, QuantidadeRps and ListaRps each
// declare the types namespace as theirs. The queries and the cancellation carry "ns3"
// (message) and "ns4" (types), declared on the root in that order. Each operation chooses
// its prefixes when its request is built, so a request never depends on what ran before.
#pragma once

#include "Giss.GravarXml.hpp"
#include "Giss.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceGiss204 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderGiss204
    : public TVexaNFSeProviderFamilia<TNFSeW_Giss204, TNFSeR_Giss204, TVexaNFSeXWebserviceGiss204> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;

  // The kit's configuration; the lot names its issuer in "Prestador" whatever the version.
  void Configuracao() override;
  // The message namespaces taken again for the environment in use.
  void IniciarOperacao() override;

  // Each sets the prefixes of its request, then runs the base's preparation.
  void PrepararEmitir(TNFSeEmiteResponse& Response) override;
  void PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  void PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  void PrepararConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) override;
  void PrepararConsultaNFSeServicoPrestado(TNFSeConsultaNFSeResponse& Response) override;
  void PrepararConsultaNFSeServicoTomado(TNFSeConsultaNFSeResponse& Response) override;
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  void PrepararSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response) override;

  // "Faixa" and both numbers with the message prefix.
  void GerarMsgDadosConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  // "Pedido" with the message prefix (the element signed), no namespace repeated on
  // InfPedidoCancelamento, and the configured municipality's code.
  void GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response, TNFSeParamsResponse& Params) override;

protected:
  std::string AtributosFilhosLote() const override;

private:
  void DefinirPrefixos(const char* AMensagem, const char* ATipos);
};

}  // namespace vexa
