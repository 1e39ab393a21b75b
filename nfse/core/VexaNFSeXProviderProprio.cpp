#include "VexaNFSeXProviderProprio.hpp"

#include "VexaDFe.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXWebserviceBase.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa {

void TVexaNFSeProviderProprio::Configuracao() {
  TVexaNFSeXProvider::Configuracao();
  GetConfigGeral().Layout = loProprio;
}

void TVexaNFSeProviderProprio::ProcessarMensagemErros(TVexaXmlNode*, TNFSeWebserviceResponse&, const std::string&,
                                                      const std::string&) {}

// ---------------------------------------------------------------------------
// Lot builder

void TVexaNFSeProviderProprio::PrepararEmitir(TNFSeEmiteResponse& Response) {
  MontarLoteEmissao(Response, true);
}

void TVexaNFSeProviderProprio::GerarMsgDadosEmitir(TNFSeEmiteResponse&, TNFSeParamsResponse&) {}
void TVexaNFSeProviderProprio::TratarRetornoEmitir(TNFSeEmiteResponse&) {}

// ---------------------------------------------------------------------------
// Substitution builder

void TVexaNFSeProviderProprio::PrepararSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response) {
  MontarSubstituicao(Response);
}

void TVexaNFSeProviderProprio::GerarMsgDadosSubstituiNFSe(TNFSeSubstituiNFSeResponse&, TNFSeParamsResponse&) {
  NaoImplementado("Substituir NFSe");
}
void TVexaNFSeProviderProprio::TratarRetornoSubstituiNFSe(TNFSeSubstituiNFSeResponse&) {}

// ---------------------------------------------------------------------------
// NFS-e query by kind

void TVexaNFSeProviderProprio::PrepararConsultaNFSe(TNFSeConsultaNFSeResponse& Response) {
  switch (Response.InfConsultaNFSe().tpConsulta) {
    case tcPorNumero:
      Response.Metodo = tmConsultarNFSe;
      PrepararConsultaNFSeporNumero(Response);
      break;
    case tcPorFaixa:
    case tcPorPeriodo:
      Response.Metodo = tmConsultarNFSePorFaixa;
      PrepararConsultaNFSeporFaixa(Response);
      break;
    case tcServicoPrestado:
      Response.Metodo = tmConsultarNFSeServicoPrestado;
      PrepararConsultaNFSeServicoPrestado(Response);
      break;
    case tcServicoTomado:
      Response.Metodo = tmConsultarNFSeServicoTomado;
      PrepararConsultaNFSeServicoTomado(Response);
      break;
    case tcPorChave:
      Response.Metodo = tmConsultarNFSePorChave;
      PrepararConsultaNFSeporChave(Response);
      break;
    default:
      Response.Metodo = tmConsultarNFSe;
      AdicionarErro(Response, Cod001, Desc001);
      break;
  }
}

void TVexaNFSeProviderProprio::AssinarConsultaNFSe(TNFSeConsultaNFSeResponse& Response) {
  if (Response.InfConsultaNFSe().tpConsulta == tcPorCodigoVerificacao) {
    AdicionarErro(Response, Cod001, Desc001);
    return;
  }
  if (Response.InfConsultaNFSe().tpConsulta == tcPorChave) {
    AssinarConsultaNFSeporChave(Response);
    return;
  }
  TVexaNFSeXProvider::AssinarConsultaNFSe(Response);
}

void TVexaNFSeProviderProprio::AssinarConsultaNFSeporChave(TNFSeConsultaNFSeResponse& Response) {
  AssinarMensagem(Response, ConfigAssinar().ConsultarNFSePorChave, ConfigMsgDados().ConsultarNFSePorChave());
}

void TVexaNFSeProviderProprio::TratarRetornoConsultaNFSe(TNFSeConsultaNFSeResponse& Response) {
  switch (Response.InfConsultaNFSe().tpConsulta) {
    case tcPorNumero:
      TratarRetornoConsultaNFSeporNumero(Response);
      break;
    case tcPorFaixa:
    case tcPorPeriodo:
      TratarRetornoConsultaNFSeporFaixa(Response);
      break;
    case tcServicoPrestado:
      TratarRetornoConsultaNFSeServicoPrestado(Response);
      break;
    case tcServicoTomado:
      TratarRetornoConsultaNFSeServicoTomado(Response);
      break;
    case tcPorChave:
      TratarRetornoConsultaNFSeporChave(Response);
      break;
    default:
      break;
  }
}

void TVexaNFSeProviderProprio::GerarMsgDadosConsultaNFSe(TNFSeConsultaNFSeResponse&, TNFSeParamsResponse&) {}

// ---------------------------------------------------------------------------
// Not offered by this base, and the empty hooks

#define QV_NAO_OFERECIDO(Passo, Tipo, Caption) \
  void TVexaNFSeProviderProprio::Passo(Tipo&) { NaoImplementado(Caption); }
#define QV_NAO_OFERECIDO_MSG(Passo, Tipo, Caption) \
  void TVexaNFSeProviderProprio::Passo(Tipo&, TNFSeParamsResponse&) { NaoImplementado(Caption); }
#define QV_GANCHO(Passo, Tipo) \
  void TVexaNFSeProviderProprio::Passo(Tipo&) {}
#define QV_GANCHO_MSG(Passo, Tipo) \
  void TVexaNFSeProviderProprio::Passo(Tipo&, TNFSeParamsResponse&) {}

QV_NAO_OFERECIDO(PrepararConsultaSituacao, TNFSeConsultaSituacaoResponse, "Consultar Situação")
QV_GANCHO_MSG(GerarMsgDadosConsultaSituacao, TNFSeConsultaSituacaoResponse)
QV_GANCHO(TratarRetornoConsultaSituacao, TNFSeConsultaSituacaoResponse)
QV_NAO_OFERECIDO(PrepararConsultaLoteRps, TNFSeConsultaLoteRpsResponse, "Consultar Lote")
QV_GANCHO_MSG(GerarMsgDadosConsultaLoteRps, TNFSeConsultaLoteRpsResponse)
QV_GANCHO(TratarRetornoConsultaLoteRps, TNFSeConsultaLoteRpsResponse)
QV_NAO_OFERECIDO(PrepararConsultaNFSeporRps, TNFSeConsultaNFSeporRpsResponse, "Consultar NFSe Por RPS")
QV_GANCHO_MSG(GerarMsgDadosConsultaporRps, TNFSeConsultaNFSeporRpsResponse)
QV_GANCHO(TratarRetornoConsultaNFSeporRps, TNFSeConsultaNFSeporRpsResponse)
QV_NAO_OFERECIDO(PrepararConsultaLinkNFSe, TNFSeConsultaLinkNFSeResponse, "Consultar Link NFSe")
QV_GANCHO_MSG(GerarMsgDadosConsultaLinkNFSe, TNFSeConsultaLinkNFSeResponse)
QV_GANCHO(TratarRetornoConsultaLinkNFSe, TNFSeConsultaLinkNFSeResponse)
QV_NAO_OFERECIDO(PrepararCancelaNFSe, TNFSeCancelaNFSeResponse, "Cancelar")
QV_GANCHO_MSG(GerarMsgDadosCancelaNFSe, TNFSeCancelaNFSeResponse)
QV_GANCHO(TratarRetornoCancelaNFSe, TNFSeCancelaNFSeResponse)
QV_NAO_OFERECIDO(PrepararGerarToken, TNFSeGerarTokenResponse, "Gerar Token")
QV_NAO_OFERECIDO_MSG(GerarMsgDadosGerarToken, TNFSeGerarTokenResponse, "Gerar Token")
QV_GANCHO(TratarRetornoGerarToken, TNFSeGerarTokenResponse)
QV_NAO_OFERECIDO(PrepararEnviarEvento, TNFSeEnviarEventoResponse, "Enviar Evento")
QV_NAO_OFERECIDO_MSG(GerarMsgDadosEnviarEvento, TNFSeEnviarEventoResponse, "Enviar Evento")
QV_GANCHO(TratarRetornoEnviarEvento, TNFSeEnviarEventoResponse)
QV_NAO_OFERECIDO(PrepararConsultarEvento, TNFSeConsultarEventoResponse, "Consultar Evento")
QV_NAO_OFERECIDO_MSG(GerarMsgDadosConsultarEvento, TNFSeConsultarEventoResponse, "Consultar Evento")
QV_GANCHO(TratarRetornoConsultarEvento, TNFSeConsultarEventoResponse)
QV_NAO_OFERECIDO(PrepararConsultarDFe, TNFSeConsultarDFeResponse, "Consultar DFe")
QV_NAO_OFERECIDO_MSG(GerarMsgDadosConsultarDFe, TNFSeConsultarDFeResponse, "Consultar DFe")
QV_GANCHO(TratarRetornoConsultarDFe, TNFSeConsultarDFeResponse)
QV_NAO_OFERECIDO(PrepararConsultarParam, TNFSeConsultarParamResponse, "Consultar Parâmetro")
QV_NAO_OFERECIDO_MSG(GerarMsgDadosConsultarParam, TNFSeConsultarParamResponse, "Consultar Parâmetro")
QV_GANCHO(TratarRetornoConsultarParam, TNFSeConsultarParamResponse)
QV_NAO_OFERECIDO(PrepararConsultarSeqRps, TNFSeConsultarSeqRpsResponse, "Consultar Sequencial RPS")
QV_NAO_OFERECIDO_MSG(GerarMsgDadosConsultarSeqRps, TNFSeConsultarSeqRpsResponse, "Consultar Sequencial RPS")
QV_GANCHO(TratarRetornoConsultarSeqRps, TNFSeConsultarSeqRpsResponse)
QV_NAO_OFERECIDO(PrepararObterDANFSE, TNFSeObterDANFSEResponse, "Obter DANFSE")
QV_NAO_OFERECIDO_MSG(GerarMsgDadosObterDANFSE, TNFSeObterDANFSEResponse, "Obter DANFSE")
QV_GANCHO(TratarRetornoObterDANFSE, TNFSeObterDANFSEResponse)

QV_NAO_OFERECIDO(PrepararConsultaNFSeporChave, TNFSeConsultaNFSeResponse, "Consultar NFSe Por Chave")
QV_GANCHO_MSG(GerarMsgDadosConsultaNFSeporChave, TNFSeConsultaNFSeResponse)
QV_GANCHO(TratarRetornoConsultaNFSeporChave, TNFSeConsultaNFSeResponse)
QV_NAO_OFERECIDO(PrepararConsultaNFSeporNumero, TNFSeConsultaNFSeResponse, "Consultar NFSe")
QV_GANCHO_MSG(GerarMsgDadosConsultaNFSeporNumero, TNFSeConsultaNFSeResponse)
QV_GANCHO(TratarRetornoConsultaNFSeporNumero, TNFSeConsultaNFSeResponse)
QV_NAO_OFERECIDO(PrepararConsultaNFSeporFaixa, TNFSeConsultaNFSeResponse, "Consultar NFSe Por Faixa")
QV_GANCHO_MSG(GerarMsgDadosConsultaNFSeporFaixa, TNFSeConsultaNFSeResponse)
QV_GANCHO(TratarRetornoConsultaNFSeporFaixa, TNFSeConsultaNFSeResponse)
QV_NAO_OFERECIDO(PrepararConsultaNFSeServicoPrestado, TNFSeConsultaNFSeResponse, "Consultar Serviço Prestado NFSe")
QV_GANCHO_MSG(GerarMsgDadosConsultaNFSeServicoPrestado, TNFSeConsultaNFSeResponse)
QV_GANCHO(TratarRetornoConsultaNFSeServicoPrestado, TNFSeConsultaNFSeResponse)
QV_NAO_OFERECIDO(PrepararConsultaNFSeServicoTomado, TNFSeConsultaNFSeResponse, "Consultar Serviço Tomado NFSe")
QV_GANCHO_MSG(GerarMsgDadosConsultaNFSeServicoTomado, TNFSeConsultaNFSeResponse)
QV_GANCHO(TratarRetornoConsultaNFSeServicoTomado, TNFSeConsultaNFSeResponse)

#undef QV_NAO_OFERECIDO
#undef QV_NAO_OFERECIDO_MSG
#undef QV_GANCHO
#undef QV_GANCHO_MSG

}  // namespace vexa
