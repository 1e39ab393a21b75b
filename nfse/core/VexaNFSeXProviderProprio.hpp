// Base of the provider families whose messages follow a layout of their own. It marks
// the provider as proprietary and gives: the lot builder of the send operation (limits,
// RPS generation, RPS signatures, namespaces and the parameter bag handed to the
// family's message builder), the substitution builder, the split of the NFS-e query
// into its kinds, and for every operation a family does not serve a step that stops it
// with "Serviço <caption> não implementado para este provedor.".
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "VexaNFSeXProviderBase.hpp"

namespace vexa {

class TVexaXmlNode;

class TVexaNFSeProviderProprio : public TVexaNFSeXProvider {
public:
  using TVexaNFSeXProvider::TVexaNFSeXProvider;

  // The base defaults, then ConfigGeral.Layout := loProprio.
  void Configuracao() override;

  // ---- Send: the lot builder and its hooks
  void PrepararEmitir(TNFSeEmiteResponse& Response) override;
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;

  void PrepararConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) override;
  void GerarMsgDadosConsultaSituacao(TNFSeConsultaSituacaoResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) override;
  void PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  void GerarMsgDadosConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  void PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  void GerarMsgDadosConsultaporRps(TNFSeConsultaNFSeporRpsResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;

  // ---- NFS-e query: dispatch by Response.InfConsultaNFSe().tpConsulta
  void PrepararConsultaNFSe(TNFSeConsultaNFSeResponse& Response) override;
  void GerarMsgDadosConsultaNFSe(TNFSeConsultaNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoConsultaNFSe(TNFSeConsultaNFSeResponse& Response) override;
  // A query by verification code records X001; a query by access key is signed by
  // AssinarConsultaNFSeporChave; the other kinds sign as the base does.
  void AssinarConsultaNFSe(TNFSeConsultaNFSeResponse& Response) override;
  // Signs the query by access key when ConfigAssinar.ConsultarNFSePorChave is on, in
  // the ConsultarNFSePorChave element.
  virtual void AssinarConsultaNFSeporChave(TNFSeConsultaNFSeResponse& Response);

  void PrepararConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) override;
  void GerarMsgDadosConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) override;
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  void GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // The substitution builder.
  void PrepararSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response) override;
  void GerarMsgDadosSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response) override;
  void PrepararGerarToken(TNFSeGerarTokenResponse& Response) override;
  void GerarMsgDadosGerarToken(TNFSeGerarTokenResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoGerarToken(TNFSeGerarTokenResponse& Response) override;
  void PrepararEnviarEvento(TNFSeEnviarEventoResponse& Response) override;
  void GerarMsgDadosEnviarEvento(TNFSeEnviarEventoResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoEnviarEvento(TNFSeEnviarEventoResponse& Response) override;
  void PrepararConsultarEvento(TNFSeConsultarEventoResponse& Response) override;
  void GerarMsgDadosConsultarEvento(TNFSeConsultarEventoResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoConsultarEvento(TNFSeConsultarEventoResponse& Response) override;
  void PrepararConsultarDFe(TNFSeConsultarDFeResponse& Response) override;
  void GerarMsgDadosConsultarDFe(TNFSeConsultarDFeResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoConsultarDFe(TNFSeConsultarDFeResponse& Response) override;
  void PrepararConsultarParam(TNFSeConsultarParamResponse& Response) override;
  void GerarMsgDadosConsultarParam(TNFSeConsultarParamResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoConsultarParam(TNFSeConsultarParamResponse& Response) override;
  void PrepararConsultarSeqRps(TNFSeConsultarSeqRpsResponse& Response) override;
  void GerarMsgDadosConsultarSeqRps(TNFSeConsultarSeqRpsResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoConsultarSeqRps(TNFSeConsultarSeqRpsResponse& Response) override;
  void PrepararObterDANFSE(TNFSeObterDANFSEResponse& Response) override;
  void GerarMsgDadosObterDANFSE(TNFSeObterDANFSEResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoObterDANFSE(TNFSeObterDANFSEResponse& Response) override;

  // ---- The query kinds
  virtual void PrepararConsultaNFSeporChave(TNFSeConsultaNFSeResponse& Response);
  virtual void GerarMsgDadosConsultaNFSeporChave(TNFSeConsultaNFSeResponse& Response, TNFSeParamsResponse& Params);
  virtual void TratarRetornoConsultaNFSeporChave(TNFSeConsultaNFSeResponse& Response);
  virtual void PrepararConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response);
  virtual void GerarMsgDadosConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response, TNFSeParamsResponse& Params);
  virtual void TratarRetornoConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response);
  virtual void PrepararConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response);
  virtual void GerarMsgDadosConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response, TNFSeParamsResponse& Params);
  virtual void TratarRetornoConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response);
  virtual void PrepararConsultaNFSeServicoPrestado(TNFSeConsultaNFSeResponse& Response);
  virtual void GerarMsgDadosConsultaNFSeServicoPrestado(TNFSeConsultaNFSeResponse& Response,
                                                        TNFSeParamsResponse& Params);
  virtual void TratarRetornoConsultaNFSeServicoPrestado(TNFSeConsultaNFSeResponse& Response);
  virtual void PrepararConsultaNFSeServicoTomado(TNFSeConsultaNFSeResponse& Response);
  virtual void GerarMsgDadosConsultaNFSeServicoTomado(TNFSeConsultaNFSeResponse& Response,
                                                      TNFSeParamsResponse& Params);
  virtual void TratarRetornoConsultaNFSeServicoTomado(TNFSeConsultaNFSeResponse& Response);

  // Hook: a family collects the answer's error messages into the response.
  virtual void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                      const std::string& AListTag, const std::string& AMessageTag);

  // A value a request needs, and the error item its absence records.
  struct TValorExigido {
    std::string_view Valor;
    std::string_view Codigo, Descricao;
  };
  // The checks of a request in order: the first value that is blank (after trimming)
  // records its error and the result is true; false when every value is filled.
  static bool FaltaValor(TNFSeWebserviceResponse& Response, std::initializer_list<TValorExigido> AValores);
};

}  // namespace vexa
