// The VersaTecnologia family, layouts 2.00, 2.01 and 2.02 (no other version is served),
// over the standard ABRASF version 2 body with the prefix "ns1": each operation's
// "ns1:" + operation + "Request" holds nfseCabecMsg and nfseDadosMsg escaped.
//
// The service's address text is the host the municipality's Params give for the
// environment ("URLProducao" in production, "URLHomologacao" otherwise; required)
// followed by "/webservice" in 2.01 and "/webservices/2.02" otherwise: "ns1" is
// "http://" + that + "/nfse.wsdl" and the action "http://" + that + "/servicos#" + the
// operation. Requests go to the catalogue's address of the operation. No client
// certificate; RPS, lot and cancellation signed.
//
// Messages are sent in the namespace the service declares for the environment (the
// catalogue's NameSpace of the environment, required; in 2.01 without its first
// "/webservice"): the request's root declares it, what the root holds inherits it, and
// each RPS keeps its own declaration of the messages' namespace (2.01 and 2.02: the
// catalogue's production XMLNameSpace, required; 2.00: the ABRASF one). The request gets
// that form before it is signed, so that what is signed is what is sent; the schema step
// validates a copy whose root declares the messages' namespace. 2.01 and 2.02 validate
// against "nfse_v201.xsd" / "nfse_v202.xsd" in a folder per municipality (IBGE code) and
// carry the header in the environment's namespace.
#pragma once

#include <optional>

#include "VersaTecnologia.GravarXml.hpp"
#include "VersaTecnologia.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceVersaTecnologia200 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
  // "xmlns:ns1=\"http://" + the service's address text + "/nfse.wsdl\"".
  std::vector<std::string> GetNamespaces() override;
  // "http://" + the service's address text + "/servicos#" + the operation.
  std::string GetSoapAction(const TOperacaoFamilia& AOperacao) override;

private:
  // The environment's host + "/webservice" (layout 2.01) or "/webservices/2.02".
  std::string EnderecoServico() const;
};

class TVexaNFSeProviderVersaTecnologia200
    : public TVexaNFSeProviderFamilia<TNFSeW_VersaTecnologia200, TNFSeR_VersaTecnologia200,
                                      TVexaNFSeXWebserviceVersaTecnologia200> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;

  // The kit's configuration, then the messages' namespaces and header of the environment.
  void Configuracao() override;
  // The same taken again for the environment in use.
  void IniciarOperacao() override;
  // Without the environment's host in Params: X999 naming its key, nothing sent. Then the
  // kit's validation of a copy whose root declares the messages' namespace; the request
  // stays as built and signed.
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;
  // The kit's client; EVexaDFeException naming the Params key without the host.
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;
  // The base's request; the cancellation a substitution carries gets its root in the
  // environment's namespace too, so that it is signed as it will stand in the substitution.
  void GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  // The RPS in a lot keeps its start tag, with its own namespace declaration.
  std::string PrepararRpsParaLote(const std::string& aXml) override;

  // "1" taker, "2" provider; empty for the others. "" reads as none; any other text
  // fails and gives the taker.
  std::string ResponsavelRetencaoToStr(TnfseResponsavelRetencao t) override;
  TnfseResponsavelRetencao StrToResponsavelRetencao(bool& ok, std::string_view s) override;
  std::string ResponsavelRetencaoDescricao(TnfseResponsavelRetencao t) override;

  // The namespace the request's root declares: the environment's NameSpace (2.01:
  // without its first "/webservice").
  std::string NameSpaceDoAmbiente() const;

protected:
  // The root's declaration of the messages' namespace replaced by the environment's,
  // before the request is signed.
  void CompletarMensagem(TNFSeWebserviceResponse& Response, TMetodo AMetodo) override;

private:
  void AplicarNameSpaces();
  // The Params key of the environment's host, missing (what to add) when it is blank;
  // nullopt when the host is there.
  std::optional<TFaltaCatalogo> FaltaHost() const;
  // The namespace of the messages as written (the RPS's).
  std::string FNameSpaceMensagens;
};

// 2.01 and 2.02: the 2.00 provider with the version's writer TW and reader TR, and the
// schemas in a folder per municipality (its IBGE code).
template <class TW, class TR>
class TVexaNFSeProviderVersaTecnologia20x : public TVexaNFSeProviderVersaTecnologia200 {
public:
  using TVexaNFSeProviderVersaTecnologia200::TVexaNFSeProviderVersaTecnologia200;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override {
    auto w = TNFSeWClass::Criar<TW>(shared_from_this());
    ConfigurarEscritor(*w);
    w->NFSe = &ANFSe;
    return w;
  }
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override {
    auto r = TNFSeRClass::Criar<TR>(shared_from_this());
    r->NFSe = &ANFSe;
    return r;
  }
  std::string GetSchemaPath() override { return TVexaNFSeXProvider::GetSchemaPath() + ConfigGeral().CodIBGE + "/"; }
};

class TVexaNFSeProviderVersaTecnologia201
    : public TVexaNFSeProviderVersaTecnologia20x<TNFSeW_VersaTecnologia201, TNFSeR_VersaTecnologia201> {
public:
  using TVexaNFSeProviderVersaTecnologia20x::TVexaNFSeProviderVersaTecnologia20x;
  const TFamiliaABRASF& Familia() const override;
  // The base's request without a second namespace on "InfPedidoCancelamento".
  void GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  // The component's configured municipality.
  std::string CodigoMunicipioCancelamento(const TInfCancelamento& AInf) override;
};

class TVexaNFSeProviderVersaTecnologia202
    : public TVexaNFSeProviderVersaTecnologia20x<TNFSeW_VersaTecnologia202, TNFSeR_VersaTecnologia202> {
public:
  using TVexaNFSeProviderVersaTecnologia20x::TVexaNFSeProviderVersaTecnologia20x;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
