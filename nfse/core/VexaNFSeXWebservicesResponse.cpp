/*
 * Gives the response objects their starting state and brings them back to it between operations.
 * Each derived Clear first runs the base's Clear and then sets its own fields, so values that
 * differ from the base's win. Several constructors call their own Clear, so a new object and a
 * cleared one match. The message lists are emptied in place, while the query and cancellation
 * records are replaced by new objects. Two free functions judge the error list and word the
 * message for an unreadable answer.
 */
#include "VexaNFSeXWebservicesResponse.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

// True when at least one error has a code that does not begin with a capital X. For example,
// "X999" alone gives false, while "X999" with "E10" gives true. An empty code counts as the
// service's, and an empty list gives false.
bool ErroDoServico(const TNFSeEventoCollection& AErros) {
  // The start position 0 makes rfind test the first character only, so an X further along does not
  // match.
  for (int i = 0; i < AErros.Count(); ++i)
    if (AErros.Items(i).Codigo.rfind('X', 0) != 0) return true;
  return false;
}

std::string MensagemRespostaIlegivel(const std::string& AResumo, const std::string& AFalha,
                                     bool ANoDocumentoTrazido) {
  // The summary brings its own separator, so an empty one leaves no stray colon: "HTTP 500" and
  // "falha" end as "HTTP 500: falha", and no summary ends as "falha". The parentheses are needed
  // because + binds tighter than the conditional operator.
  return "Resposta ilegível da prefeitura: " + (AResumo.empty() ? std::string() : AResumo + ": ") + AFalha +
         (ANoDocumentoTrazido ? " (a linha e a coluna são as do documento que a resposta traz, não as da resposta como "
                                "veio)"
                              : "");
}

// Both parts are required: a date with a reason made only of spaces does not count as cancelled.
bool TNFSeCancelamento::Cancelada() const { return DataHora > 0 && !Trim(Motivo).empty(); }

TRetCancelamento::TRetCancelamento()
    : FPedido(std::make_unique<TPedidoCancelamento>()),
      FNotasCanceladas(std::make_unique<TNotasCanceladasCollection>()) {}

TRetCancelamento::~TRetCancelamento() = default;

// Assigns a freshly built object, so a field added later is reset without a change here, unlike
// the Clear methods below, which name each field.
void TNFSeParamsResponse::Clear() { *this = TNFSeParamsResponse(); }

namespace {

// Deletes every item, from the last to the first.
template <class L>
void EsvaziarDoFim(L& lista) {
  // Going backwards keeps the remaining indexes valid: with three items it deletes 2, 1, 0, while
  // going forwards would skip some as the list shrinks. An empty list starts at -1 and does
  // nothing.
  for (int i = lista.Count() - 1; i >= 0; --i) lista.Delete(i);
}

}  // namespace

// ---------------------------------------------------------------------------------------

TNFSeWebserviceResponse::TNFSeWebserviceResponse()
    : FAlertas(std::make_unique<TNFSeEventoCollection>()),
      FErros(std::make_unique<TNFSeEventoCollection>()),
      FResumos(std::make_unique<TNFSeResumoCollection>()) {}

TNFSeWebserviceResponse::~TNFSeWebserviceResponse() = default;

// Resets field by field, so a new field of the base must be added here or it carries its value
// into the next operation. The three lists keep their identity, and references to them survive.
void TNFSeWebserviceResponse::Clear() {
  Situacao.clear();
  DescSituacao.clear();
  NumeroLote.clear();
  Sucesso = false;
  SucessoCanc = false;
  NumeroNota.clear();
  SerieNota.clear();
  Data = 0;
  idNota.clear();
  idRps.clear();
  Link.clear();
  Protocolo.clear();
  NumeroRps.clear();
  SerieRps.clear();
  idEvento.clear();
  // The reset value is a real event type, not a "none" value, so it does not show that an event
  // was set.
  tpEvento = teCancelamento;
  nSeqEvento = 0;
  HtmlRetorno.clear();
  StatusHttp = 0;
  EnderecoSemServico = false;
  ResumoRetorno.clear();
  EsvaziarDoFim(*FErros);
  EsvaziarDoFim(*FAlertas);
  EsvaziarDoFim(*FResumos);
  ArquivoEnvio.clear();
  ArquivoRetorno.clear();
  EnvelopeEnvio.clear();
  RespostaAnalisada.reset();  // it may read the answer in EnvelopeRetorno
  EnvelopeRetorno.clear();
}

void TNFSeEmiteResponse::Clear() {
  TNFSeWebserviceResponse::Clear();
  MaxRps = 0;
  MinRps = 0;
  // A caller wanting another sending mode must set it after Clear, which puts this one back.
  ModoEnvio = meLoteAssincrono;
  CodigoVerificacao.clear();
  NomeArq.clear();
}

void TNFSeConsultaSituacaoResponse::Clear() {
  TNFSeWebserviceResponse::Clear();
  NumeroLote.clear();
  Situacao.clear();
  Protocolo.clear();
}

// The qualified call runs this class's own Clear without virtual dispatch, since no further
// derived part exists yet during construction.
TNFSeConsultaLoteRpsResponse::TNFSeConsultaLoteRpsResponse() { TNFSeConsultaLoteRpsResponse::Clear(); }

void TNFSeConsultaLoteRpsResponse::Clear() {
  TNFSeWebserviceResponse::Clear();
  NumeroLote.clear();
  Protocolo.clear();
  Situacao.clear();
  CodigoVerificacao.clear();
}

// The query record is made here as well as in Clear, so it is there before the
// first Clear.
TNFSeConsultaNFSeporRpsResponse::TNFSeConsultaNFSeporRpsResponse()
    : FCancelamento(std::make_unique<TNFSeCancelamento>()), FInfConsultaNFSe(std::make_unique<TInfConsultaNFSe>()) {}

TNFSeConsultaNFSeporRpsResponse::~TNFSeConsultaNFSeporRpsResponse() = default;

void TNFSeConsultaNFSeporRpsResponse::Clear() {
  TNFSeWebserviceResponse::Clear();
  NumeroRps.clear();
  SerieRps.clear();
  TipoRps.clear();
  CodigoVerificacao.clear();
  // Cleared here because the base's Clear leaves it alone; the qualified name selects the base's
  // member.
  TNFSeWebserviceResponse::NumNotaSubstituidora.clear();
  CNPJCPFTomador.clear();
  // The old records are destroyed, so references to them must not be kept across Clear.
  FCancelamento = std::make_unique<TNFSeCancelamento>();
  FInfConsultaNFSe = std::make_unique<TInfConsultaNFSe>();
}

TNFSeConsultaNFSeResponse::TNFSeConsultaNFSeResponse() { TNFSeConsultaNFSeResponse::Clear(); }

TNFSeConsultaNFSeResponse::~TNFSeConsultaNFSeResponse() = default;

void TNFSeConsultaNFSeResponse::Clear() {
  TNFSeWebserviceResponse::Clear();
  Metodo = tmConsultarNFSe;
  // Also the first creation of the record, because the constructor only calls Clear; without this
  // line the pointer would stay null.
  FInfConsultaNFSe = std::make_unique<TInfConsultaNFSe>();
}

TNFSeConsultaLinkNFSeResponse::TNFSeConsultaLinkNFSeResponse() { TNFSeConsultaLinkNFSeResponse::Clear(); }

TNFSeConsultaLinkNFSeResponse::~TNFSeConsultaLinkNFSeResponse() = default;

void TNFSeConsultaLinkNFSeResponse::Clear() {
  TNFSeWebserviceResponse::Clear();
  Metodo = tmConsultarLinkNFSe;
  FInfConsultaLinkNFSe = std::make_unique<TInfConsultaLinkNFSe>();
}

TNFSeCancelaNFSeResponse::TNFSeCancelaNFSeResponse() { TNFSeCancelaNFSeResponse::Clear(); }

TNFSeCancelaNFSeResponse::~TNFSeCancelaNFSeResponse() = default;

void TNFSeCancelaNFSeResponse::Clear() {
  TNFSeWebserviceResponse::Clear();
  // Both records are renewed together, so no data from an earlier cancellation remains in either.
  FInfCancelamento = std::make_unique<TInfCancelamento>();
  FRetCancelamento = std::make_unique<TRetCancelamento>();
}

void TNFSeGerarTokenResponse::Clear() {
  TNFSeWebserviceResponse::Clear();
  Token.clear();
  DataExpiracao = 0;
}

TNFSeEnviarEventoResponse::TNFSeEnviarEventoResponse() : FInfEvento(std::make_unique<TInfEvento>()) {}

TNFSeEnviarEventoResponse::~TNFSeEnviarEventoResponse() = default;

void TNFSeEnviarEventoResponse::Clear() {
  TNFSeWebserviceResponse::Clear();
  Token.clear();
  DataExpiracao = 0;
}

void TNFSeConsultarEventoResponse::Clear() {
  TNFSeWebserviceResponse::Clear();
  ChaveNFSe.clear();
  // Differs from the base's Clear, which sets teCancelamento: here no event type is chosen until
  // one is assigned.
  tpEvento = teNenhum;
  nSeqEvento = 0;
}

void TNFSeConsultarDFeResponse::Clear() {
  TNFSeWebserviceResponse::Clear();
  // Starting at -1 lets 0 be told apart from a number not yet set; ProximoNSU follows the same
  // rule.
  NSU = -1;
  ChaveNFSe.clear();
  ProximoNSU = -1;
}

void TNFSeConsultarParamResponse::Clear() {
  TNFSeWebserviceResponse::Clear();
  // Clear falls back to pmConvenio, so any other parameter type has to be assigned afterwards.
  tpParamMunic = pmConvenio;
  CodigoMunicipio = 0;
  CodigoServico.clear();
  Competencia = 0;
  NumeroBeneficio.clear();
  Parametros.clear();
}

void TNFSeConsultarSeqRpsResponse::Clear() {
  TNFSeWebserviceResponse::Clear();
  CodCid.clear();
  IMPrestador.clear();
  CPFCNPJRemetente.clear();
  NroUltimoRps = 0;
}

TNFSeObterDANFSEResponse::TNFSeObterDANFSEResponse() { TNFSeObterDANFSEResponse::Clear(); }

void TNFSeObterDANFSEResponse::Clear() {
  TNFSeWebserviceResponse::Clear();
  // The base's Clear does not touch Metodo, so each class tied to one method sets it itself.
  Metodo = tmObterDANFSE;
  ChaveNFSe.clear();
}

}  // namespace vexa
