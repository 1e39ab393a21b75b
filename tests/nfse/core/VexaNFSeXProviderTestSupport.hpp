// A provider family for the tests of the provider base: every operation the base
// leaves to the families does nothing.
#pragma once

#include "VexaNFSeXProviderBase.hpp"
#include "VexaNFSeXWebserviceBase.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"

namespace vexa::teste {

// Gives the provider base a concrete class that tests can create, with empty bodies for the
// operations and their steps. Used as it is, it leaves only the base's own behaviour to observe; a
// test that needs an operation to do something derives from it and overrides just that one.
// Configuracao is not overridden here, so a derived class calling it through this one gets the
// base's settings. The inherited constructors let it be created in the same way as the base's
// other descendants.
class TProvedorTeste : public TVexaNFSeXProvider {
public:
  using TVexaNFSeXProvider::TVexaNFSeXProvider;

  // Both XML conversions report false and leave their reference arguments untouched, so a caller
  // never receives text or an invoice from this class.
  bool GerarXml(TNFSe&, std::string&, std::string&) override { return false; }
  bool LerXML(const std::string&, TNFSe&, TtpXML&, std::string&) override { return false; }
  // The operations as a whole. Overriding one of these replaces the complete operation, so none of
  // the finer steps further down runs unless the override calls it.
  void GeraLote() override {}
  void Emite() override {}
  void ConsultaSituacao() override {}
  void ConsultaLoteRps() override {}
  void ConsultaNFSeporRps() override {}
  void ConsultaNFSe() override {}
  void ConsultaLinkNFSe() override {}
  void CancelaNFSe() override {}
  void SubstituiNFSe() override {}
  void GerarToken() override {}
  void EnviarEvento() override {}
  void ConsultarEvento() override {}
  void ConsultarDFe() override {}
  void ConsultarParam() override {}
  void ConsultarSeqRps() override {}
  void ObterDANFSE() override {}
  // There is no client to send with. A test that reaches a real transmission must override this,
  // or it works with a null pointer.
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo) override { return nullptr; }

  // From here on each operation has three steps: Preparar for the request, GerarMsgDados for the
  // message and TratarRetorno for the answer. Being empty, they add no error and leave the
  // response as the caller filled it.
  void PrepararEmitir(TNFSeEmiteResponse&) override {}
  void GerarMsgDadosEmitir(TNFSeEmiteResponse&, TNFSeParamsResponse&) override {}
  void TratarRetornoEmitir(TNFSeEmiteResponse&) override {}
  // The response type differs from one operation to the next, and override makes the compiler
  // reject a signature that no longer matches the base, so a change there shows up here at build
  // time.
  void PrepararConsultaSituacao(TNFSeConsultaSituacaoResponse&) override {}
  void GerarMsgDadosConsultaSituacao(TNFSeConsultaSituacaoResponse&, TNFSeParamsResponse&) override {}
  void TratarRetornoConsultaSituacao(TNFSeConsultaSituacaoResponse&) override {}
  void PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse&) override {}
  void GerarMsgDadosConsultaLoteRps(TNFSeConsultaLoteRpsResponse&, TNFSeParamsResponse&) override {}
  void TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse&) override {}
  void PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse&) override {}
  void GerarMsgDadosConsultaporRps(TNFSeConsultaNFSeporRpsResponse&, TNFSeParamsResponse&) override {}
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse&) override {}
  void PrepararConsultaNFSe(TNFSeConsultaNFSeResponse&) override {}
  void GerarMsgDadosConsultaNFSe(TNFSeConsultaNFSeResponse&, TNFSeParamsResponse&) override {}
  void TratarRetornoConsultaNFSe(TNFSeConsultaNFSeResponse&) override {}
  void PrepararConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse&) override {}
  void GerarMsgDadosConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse&, TNFSeParamsResponse&) override {}
  void TratarRetornoConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse&) override {}
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse&) override {}
  void GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse&, TNFSeParamsResponse&) override {}
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse&) override {}
  void PrepararSubstituiNFSe(TNFSeSubstituiNFSeResponse&) override {}
  void GerarMsgDadosSubstituiNFSe(TNFSeSubstituiNFSeResponse&, TNFSeParamsResponse&) override {}
  void TratarRetornoSubstituiNFSe(TNFSeSubstituiNFSeResponse&) override {}
  // The token steps follow the same pattern, so an operation that asks for a token gets no value
  // from them.
  void PrepararGerarToken(TNFSeGerarTokenResponse&) override {}
  void GerarMsgDadosGerarToken(TNFSeGerarTokenResponse&, TNFSeParamsResponse&) override {}
  void TratarRetornoGerarToken(TNFSeGerarTokenResponse&) override {}
  void PrepararEnviarEvento(TNFSeEnviarEventoResponse&) override {}
  void GerarMsgDadosEnviarEvento(TNFSeEnviarEventoResponse&, TNFSeParamsResponse&) override {}
  void TratarRetornoEnviarEvento(TNFSeEnviarEventoResponse&) override {}
  void PrepararConsultarEvento(TNFSeConsultarEventoResponse&) override {}
  void GerarMsgDadosConsultarEvento(TNFSeConsultarEventoResponse&, TNFSeParamsResponse&) override {}
  void TratarRetornoConsultarEvento(TNFSeConsultarEventoResponse&) override {}
  void PrepararConsultarDFe(TNFSeConsultarDFeResponse&) override {}
  void GerarMsgDadosConsultarDFe(TNFSeConsultarDFeResponse&, TNFSeParamsResponse&) override {}
  void TratarRetornoConsultarDFe(TNFSeConsultarDFeResponse&) override {}
  void PrepararConsultarParam(TNFSeConsultarParamResponse&) override {}
  void GerarMsgDadosConsultarParam(TNFSeConsultarParamResponse&, TNFSeParamsResponse&) override {}
  void TratarRetornoConsultarParam(TNFSeConsultarParamResponse&) override {}
  void PrepararConsultarSeqRps(TNFSeConsultarSeqRpsResponse&) override {}
  void GerarMsgDadosConsultarSeqRps(TNFSeConsultarSeqRpsResponse&, TNFSeParamsResponse&) override {}
  void TratarRetornoConsultarSeqRps(TNFSeConsultarSeqRpsResponse&) override {}
  // Last of the triples. An operation added to the base as pure virtual needs its empty bodies
  // here too, otherwise this class becomes abstract and no test can create it.
  void PrepararObterDANFSE(TNFSeObterDANFSEResponse&) override {}
  void GerarMsgDadosObterDANFSE(TNFSeObterDANFSEResponse&, TNFSeParamsResponse&) override {}
  void TratarRetornoObterDANFSE(TNFSeObterDANFSEResponse&) override {}
};

}  // namespace vexa::teste
