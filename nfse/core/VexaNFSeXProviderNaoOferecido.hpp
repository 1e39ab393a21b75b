#pragma once
// Bodies of the per-operation steps that a provider base does not offer, written once
// for every base. Include only in a provider's .cpp; use the macros inside namespace
// vexa.
//
//   QV_NAO_OFERECIDO(Classe, Passo, Tipo, Caption)      step raises "not offered"
//   QV_NAO_OFERECIDO_MSG(Classe, Passo, Tipo, Caption)  the same for a message step
//   QV_GANCHO / QV_GANCHO_MSG(Classe, Passo, Tipo)      empty hook
//   QV_SERVICO_NAO_OFERECIDO(Classe, Op, Tipo, Caption) preparation and message raise,
//                                                      the answer step is an empty hook
//   QV_SERVICOS_EXTRAS_NAO_OFERECIDOS(Classe)           token, events, DF-e, parameters,
//                                                      RPS sequence and DANFSE download

#define QV_NAO_OFERECIDO(Classe, Passo, Tipo, Caption) \
  void Classe::Passo(Tipo&) { NaoImplementado(Caption); }
#define QV_NAO_OFERECIDO_MSG(Classe, Passo, Tipo, Caption) \
  void Classe::Passo(Tipo&, TNFSeParamsResponse&) { NaoImplementado(Caption); }
#define QV_GANCHO(Classe, Passo, Tipo) \
  void Classe::Passo(Tipo&) {}
#define QV_GANCHO_MSG(Classe, Passo, Tipo) \
  void Classe::Passo(Tipo&, TNFSeParamsResponse&) {}
#define QV_SERVICO_NAO_OFERECIDO(Classe, Op, Tipo, Caption)       \
  QV_NAO_OFERECIDO(Classe, Preparar##Op, Tipo, Caption)           \
  QV_NAO_OFERECIDO_MSG(Classe, GerarMsgDados##Op, Tipo, Caption)  \
  QV_GANCHO(Classe, TratarRetorno##Op, Tipo)
#define QV_SERVICOS_EXTRAS_NAO_OFERECIDOS(Classe)                                                   \
  QV_SERVICO_NAO_OFERECIDO(Classe, GerarToken, TNFSeGerarTokenResponse, "Gerar Token")              \
  QV_SERVICO_NAO_OFERECIDO(Classe, EnviarEvento, TNFSeEnviarEventoResponse, "Enviar Evento")        \
  QV_SERVICO_NAO_OFERECIDO(Classe, ConsultarEvento, TNFSeConsultarEventoResponse, "Consultar Evento") \
  QV_SERVICO_NAO_OFERECIDO(Classe, ConsultarDFe, TNFSeConsultarDFeResponse, "Consultar DFe")        \
  QV_SERVICO_NAO_OFERECIDO(Classe, ConsultarParam, TNFSeConsultarParamResponse, "Consultar Parâmetro") \
  QV_SERVICO_NAO_OFERECIDO(Classe, ConsultarSeqRps, TNFSeConsultarSeqRpsResponse, "Consultar Sequencial RPS") \
  QV_SERVICO_NAO_OFERECIDO(Classe, ObterDANFSE, TNFSeObterDANFSEResponse, "Obter DANFSE")
