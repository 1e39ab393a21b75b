/*
 * Supplies the default steps for providers with their own layout, in three phases per operation:
 * Preparar builds the request, GerarMsgDados writes its message and TratarRetorno reads the
 * answer. Sending and substitution hand their preparation to shared builders, while the NFS-e
 * query picks a step by tpConsulta, which both its preparation and its answer handling consult.
 * For operations left to the families, the macros at the end make the preparation raise and the
 * answer step do nothing, so a family overrides the steps it serves.
 */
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

#include "VexaNFSeXProviderNaoOferecido.hpp"

namespace vexa {

void TVexaNFSeProviderProprio::Configuracao() {
  // The base runs first so that its defaults cannot replace the layout set below. A family that
  // overrides this method has to call it, or set loProprio itself.
  TVexaNFSeXProvider::Configuracao();
  GetConfigGeral().Layout = loProprio;
}

// Does nothing by default, so error messages in an answer reach the response only when a family
// overrides this hook.
void TVexaNFSeProviderProprio::ProcessarMensagemErros(TVexaXmlNode*, TNFSeWebserviceResponse&, const std::string&,
                                                      const std::string&) {}

bool TVexaNFSeProviderProprio::FaltaValor(TNFSeWebserviceResponse& Response,
                                          std::initializer_list<TValorExigido> AValores) {
  // Order matters, because only the first blank value is reported: for "123", "  " and "" the
  // second records its error and the third is never looked at. Trim serves the test alone and
  // leaves the caller's value as it was. An empty list returns false.
  for (const TValorExigido& v : AValores)
    if (Trim(v.Valor).empty()) {
      AdicionarErro(Response, v.Codigo, v.Descricao);
      return true;
    }
  return false;
}

// ---------------------------------------------------------------------------
// Lot builder

void TVexaNFSeProviderProprio::PrepararEmitir(TNFSeEmiteResponse& Response) {
  MontarLoteEmissao(Response, true);
}

// Empty rather than raising: a family that leaves this out gets no error from this step, and the
// parameters stay untouched.
void TVexaNFSeProviderProprio::GerarMsgDadosEmitir(TNFSeEmiteResponse&, TNFSeParamsResponse&) {}
void TVexaNFSeProviderProprio::TratarRetornoEmitir(TNFSeEmiteResponse&) {}

// ---------------------------------------------------------------------------
// Substitution builder

void TVexaNFSeProviderProprio::PrepararSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response) {
  MontarSubstituicao(Response);
}

// Raises although the preparation above is in place, so a family that offers substitution must
// override this step even when it keeps the shared builder.
void TVexaNFSeProviderProprio::GerarMsgDadosSubstituiNFSe(TNFSeSubstituiNFSeResponse&, TNFSeParamsResponse&) {
  NaoImplementado("Substituir NFSe");
}
void TVexaNFSeProviderProprio::TratarRetornoSubstituiNFSe(TNFSeSubstituiNFSeResponse&) {}

// ---------------------------------------------------------------------------
// NFS-e query by kind

void TVexaNFSeProviderProprio::PrepararConsultaNFSe(TNFSeConsultaNFSeResponse& Response) {
  // Metodo is set before each kind's step runs, so an override already sees the chosen method and
  // may still replace it. The steps are virtual and raise by default, which stops a query of a
  // kind the family does not serve.
  switch (Response.InfConsultaNFSe().tpConsulta) {
    case tcPorNumero:
      Response.Metodo = tmConsultarNFSe;
      PrepararConsultaNFSeporNumero(Response);
      break;
    case tcPorFaixa:
    // Range and period share one method and one step; an override that treats them differently has
    // to look at tpConsulta again.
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
    // Kinds without a step of their own, tcPorCodigoVerificacao among them, end here with an error
    // item in the response instead of an exception.
    default:
      Response.Metodo = tmConsultarNFSe;
      AdicionarErro(Response, Cod001, Desc001);
      break;
  }
}

void TVexaNFSeProviderProprio::AssinarConsultaNFSe(TNFSeConsultaNFSeResponse& Response) {
  if (Response.InfConsultaNFSe().tpConsulta == tcPorCodigoVerificacao) {
    // Returns before any signing, since this kind has no preparation step either and there is no
    // message to sign.
    AdicionarErro(Response, Cod001, Desc001);
    return;
  }
  if (Response.InfConsultaNFSe().tpConsulta == tcPorChave) {
    AssinarConsultaNFSeporChave(Response);
    return;
  }
  // The qualified name calls the base version directly; an unqualified call would dispatch back to
  // this override and recurse.
  TVexaNFSeXProvider::AssinarConsultaNFSe(Response);
}

void TVexaNFSeProviderProprio::AssinarConsultaNFSeporChave(TNFSeConsultaNFSeResponse& Response) {
  // The signing switch and the element settings belong to the same operation, so an override that
  // changes one should check the other.
  AssinarMensagem(Response, ConfigAssinar().ConsultarNFSePorChave, ConfigMsgDados().ConsultarNFSePorChave());
}

void TVexaNFSeProviderProprio::TratarRetornoConsultaNFSe(TNFSeConsultaNFSeResponse& Response) {
  // Covers the same kinds as the switch in PrepararConsultaNFSe. A kind added there but not here
  // would have its answer silently ignored.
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
    // No error is added here because the preparation has already recorded one for these kinds.
    default:
      break;
  }
}

// Unlike the preparation and the answer handling, this does not dispatch by kind: the
// GerarMsgDados step of each kind is not reached through it.
void TVexaNFSeProviderProprio::GerarMsgDadosConsultaNFSe(TNFSeConsultaNFSeResponse&, TNFSeParamsResponse&) {}

// ---------------------------------------------------------------------------
// Not offered by this base, and the empty hooks


QV_NAO_OFERECIDO(TVexaNFSeProviderProprio, PrepararConsultaSituacao, TNFSeConsultaSituacaoResponse, "Consultar Situação")
QV_GANCHO_MSG(TVexaNFSeProviderProprio, GerarMsgDadosConsultaSituacao, TNFSeConsultaSituacaoResponse)
QV_GANCHO(TVexaNFSeProviderProprio, TratarRetornoConsultaSituacao, TNFSeConsultaSituacaoResponse)
QV_NAO_OFERECIDO(TVexaNFSeProviderProprio, PrepararConsultaLoteRps, TNFSeConsultaLoteRpsResponse, "Consultar Lote")
QV_GANCHO_MSG(TVexaNFSeProviderProprio, GerarMsgDadosConsultaLoteRps, TNFSeConsultaLoteRpsResponse)
QV_GANCHO(TVexaNFSeProviderProprio, TratarRetornoConsultaLoteRps, TNFSeConsultaLoteRpsResponse)
QV_NAO_OFERECIDO(TVexaNFSeProviderProprio, PrepararConsultaNFSeporRps, TNFSeConsultaNFSeporRpsResponse, "Consultar NFSe Por RPS")
QV_GANCHO_MSG(TVexaNFSeProviderProprio, GerarMsgDadosConsultaporRps, TNFSeConsultaNFSeporRpsResponse)
QV_GANCHO(TVexaNFSeProviderProprio, TratarRetornoConsultaNFSeporRps, TNFSeConsultaNFSeporRpsResponse)
QV_NAO_OFERECIDO(TVexaNFSeProviderProprio, PrepararConsultaLinkNFSe, TNFSeConsultaLinkNFSeResponse, "Consultar Link NFSe")
QV_GANCHO_MSG(TVexaNFSeProviderProprio, GerarMsgDadosConsultaLinkNFSe, TNFSeConsultaLinkNFSeResponse)
QV_GANCHO(TVexaNFSeProviderProprio, TratarRetornoConsultaLinkNFSe, TNFSeConsultaLinkNFSeResponse)
QV_NAO_OFERECIDO(TVexaNFSeProviderProprio, PrepararCancelaNFSe, TNFSeCancelaNFSeResponse, "Cancelar")
QV_GANCHO_MSG(TVexaNFSeProviderProprio, GerarMsgDadosCancelaNFSe, TNFSeCancelaNFSeResponse)
QV_GANCHO(TVexaNFSeProviderProprio, TratarRetornoCancelaNFSe, TNFSeCancelaNFSeResponse)
QV_SERVICOS_EXTRAS_NAO_OFERECIDOS(TVexaNFSeProviderProprio)

QV_NAO_OFERECIDO(TVexaNFSeProviderProprio, PrepararConsultaNFSeporChave, TNFSeConsultaNFSeResponse, "Consultar NFSe Por Chave")
QV_GANCHO_MSG(TVexaNFSeProviderProprio, GerarMsgDadosConsultaNFSeporChave, TNFSeConsultaNFSeResponse)
QV_GANCHO(TVexaNFSeProviderProprio, TratarRetornoConsultaNFSeporChave, TNFSeConsultaNFSeResponse)
QV_NAO_OFERECIDO(TVexaNFSeProviderProprio, PrepararConsultaNFSeporNumero, TNFSeConsultaNFSeResponse, "Consultar NFSe")
QV_GANCHO_MSG(TVexaNFSeProviderProprio, GerarMsgDadosConsultaNFSeporNumero, TNFSeConsultaNFSeResponse)
QV_GANCHO(TVexaNFSeProviderProprio, TratarRetornoConsultaNFSeporNumero, TNFSeConsultaNFSeResponse)
QV_NAO_OFERECIDO(TVexaNFSeProviderProprio, PrepararConsultaNFSeporFaixa, TNFSeConsultaNFSeResponse, "Consultar NFSe Por Faixa")
QV_GANCHO_MSG(TVexaNFSeProviderProprio, GerarMsgDadosConsultaNFSeporFaixa, TNFSeConsultaNFSeResponse)
QV_GANCHO(TVexaNFSeProviderProprio, TratarRetornoConsultaNFSeporFaixa, TNFSeConsultaNFSeResponse)
QV_NAO_OFERECIDO(TVexaNFSeProviderProprio, PrepararConsultaNFSeServicoPrestado, TNFSeConsultaNFSeResponse, "Consultar Serviço Prestado NFSe")
QV_GANCHO_MSG(TVexaNFSeProviderProprio, GerarMsgDadosConsultaNFSeServicoPrestado, TNFSeConsultaNFSeResponse)
QV_GANCHO(TVexaNFSeProviderProprio, TratarRetornoConsultaNFSeServicoPrestado, TNFSeConsultaNFSeResponse)
QV_NAO_OFERECIDO(TVexaNFSeProviderProprio, PrepararConsultaNFSeServicoTomado, TNFSeConsultaNFSeResponse, "Consultar Serviço Tomado NFSe")
QV_GANCHO_MSG(TVexaNFSeProviderProprio, GerarMsgDadosConsultaNFSeServicoTomado, TNFSeConsultaNFSeResponse)
QV_GANCHO(TVexaNFSeProviderProprio, TratarRetornoConsultaNFSeServicoTomado, TNFSeConsultaNFSeResponse)


}  // namespace vexa
