// Response objects: what each operation of the NFS-e component reports (success, the
// identifiers the municipality returned, the messages sent and received, the coded
// errors and alerts, per-note summaries). The operation clears its response at its
// start, fills its request record, records errors as items and fills the rest from
// the answer. Also the parameter bag a provider passes to its message builder and the
// cancellation records.
//
// A descendant member with a base member's name is a separate field that hides the
// base one (the base Clear does not touch the descendant's copy and vice versa).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "VexaBase.hpp"
#include "VexaNFSeXConversao.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

struct TPedidoCancelamento;  // document model (VexaNFSeXClass)

// ---- Item lists (owning: clearing or freeing a list frees its items)

template <class T>
class TNFSeItemCollection : public TVexaObjectList<T> {
public:
  // Creates an item, appends it and returns it.
  T& New() {
    T* item = new T();
    this->Add(item);
    return *item;
  }
  T& Items(int Index) const { return *this->GetItem(Index); }
  void SetItems(int Index, T* Value) { this->SetItem(Index, Value); }
};

// One error or alert: Codigo is a core code (X101) or the municipality's own code.
struct TNFSeEventoCollectionItem {
  std::string Codigo;
  std::string Descricao;
  std::string Correcao;
  // An alert of the writer about the message this side built (a field left empty or cut
  // to its size), not something the answer said.
  bool DaEscrita = false;
};
using TNFSeEventoCollection = TNFSeItemCollection<TNFSeEventoCollectionItem>;

// Whether AErros holds an error the service itself stated: a code that is none of the
// component's own, which begin with "X".
bool ErroDoServico(const TNFSeEventoCollection& AErros);

// The message of an answer the parser cannot read: "Resposta ilegível da prefeitura: " with
// what came (AResumo: status, type, size and the file it was saved in; none when empty)
// and where and how the text breaks (AFalha). ANoDocumentoTrazido: the text that breaks is
// a document the reading took out of the answer (carried inside its envelope, or as a
// clean-up left it): its line and column are that document's, not the saved answer's,
// which the message then says.
std::string MensagemRespostaIlegivel(const std::string& AResumo, const std::string& AFalha,
                                     bool ANoDocumentoTrazido = false);

// Summary of one note in an answer.
struct TNFSeResumoCollectionItem {
  std::string NumeroNota;
  std::string CodigoVerificacao;
  std::string NumeroRps;
  std::string SerieRps;
  std::string Situacao;
  std::string DescSituacao;
  std::string Link;
  std::string Protocolo;
  std::string SerieNota;
  TDateTime Data = 0;
  int64_t NSU = 0;  // 64 bits: the national distribution numbers past 2^31-1
  std::string ChaveDFe;
  std::string TipoDoc;
  std::string TipoEvento;
  std::string idNota;
  std::string idRps;
  std::string NomeArq;
  int32_t nSeqEvento = 0;
  std::string idEvento;
  TtpEvento tpEvento = teCancelamento;
};
using TNFSeResumoCollection = TNFSeItemCollection<TNFSeResumoCollectionItem>;

struct TNotasCanceladasCollectionItem {
  std::string NumeroNota;
  std::string CodigoVerficacao;
  std::string InscricaoMunicipalPrestador;
};
using TNotasCanceladasCollection = TNFSeItemCollection<TNotasCanceladasCollectionItem>;

// Cancellation data of a queried note.
struct TNFSeCancelamento {
  TDateTime DataHora = 0;
  std::string Motivo;
  // A positive DataHora with a motive that is not only blanks.
  bool Cancelada() const;
};

// The answer to a cancellation.
class TRetCancelamento {
public:
  TRetCancelamento();
  ~TRetCancelamento();
  TRetCancelamento(const TRetCancelamento&) = delete;
  TRetCancelamento& operator=(const TRetCancelamento&) = delete;

  std::string NumeroLote;
  std::string Situacao;
  TDateTime DataHora = 0;
  std::string MsgCanc;
  std::string Sucesso;  // a text here
  std::string Link;
  std::string NumeroNota;
  TPedidoCancelamento& Pedido() const { return *FPedido; }
  TNotasCanceladasCollection& NotasCanceladas() const { return *FNotasCanceladas; }

private:
  std::unique_ptr<TPedidoCancelamento> FPedido;
  std::unique_ptr<TNotasCanceladasCollection> FNotasCanceladas;
};

// Parameters a provider's preparation step hands to its message builder.
struct TNFSeParamsResponse {
  std::string Xml;
  std::string TagEnvio;
  std::string Prefixo;
  std::string Prefixo2;
  std::string NameSpace;
  std::string NameSpace2;
  std::string IdAttr;
  std::string Versao;
  std::string Serie;
  std::string Motivo;
  std::string CodigoVerificacao;
  void Clear();
};

// ---- Responses

class TNFSeWebserviceResponse {
public:
  TNFSeWebserviceResponse();
  virtual ~TNFSeWebserviceResponse();
  TNFSeWebserviceResponse(const TNFSeWebserviceResponse&) = delete;
  TNFSeWebserviceResponse& operator=(const TNFSeWebserviceResponse&) = delete;

  // Empties the result fields, the item lists and the messages; DataCanc,
  // CodigoVerificacao, NumNotaSubstituidora and PathNome keep their values.
  virtual void Clear();

  std::string Situacao;
  std::string DescSituacao;
  std::string NumeroLote;
  bool Sucesso = false;
  std::string NumeroNota;
  std::string SerieNota;
  TDateTime Data = 0;
  TDateTime DataCanc = 0;
  bool SucessoCanc = false;
  std::string idNota;
  std::string idRps;
  std::string Link;
  std::string Protocolo;
  std::string NumeroRps;
  std::string SerieRps;
  std::string CodigoVerificacao;
  std::string idEvento;
  TtpEvento tpEvento = teCancelamento;
  int32_t nSeqEvento = 0;
  std::string NumNotaSubstituidora;
  std::string PathNome;
  TNFSeEventoCollection& Alertas() const { return *FAlertas; }
  TNFSeEventoCollection& Erros() const { return *FErros; }
  TNFSeResumoCollection& Resumos() const { return *FResumos; }
  std::string EnvelopeEnvio;
  // The answer as received, shared with the documents taken out of it (an NFS-e of a
  // list keeps its part of it as its XmlNfse until that is read as a text).
  TTextoRecebido EnvelopeRetorno;
  std::string ArquivoEnvio;
  // The answer element (or what the family reads as its answer). Where the client's kept
  // parse stands on it, it is held as that part of EnvelopeRetorno (or of the decoded
  // document) until read as a text.
  TTextoOuTrecho ArquivoRetorno;
  std::string HtmlRetorno;
  // The HTTP status of the answer (0 when no exchange took place or its transport gives
  // none), for the answer step to say what came back.
  int StatusHttp = 0;
  // The address of the operation answered HTTP 404 where its service never does: the
  // request reached no service (the catalogue's address is wrong; the error item names it).
  bool EnderecoSemServico = false;
  // What came back, as the client names it ("HTTP 200, text/xml, 90 bytes (guardada em
  // <file>)"); empty when no exchange took place. An answer step that cannot read the
  // answer says it with its message.
  std::string ResumoRetorno;
  // While the answer is read: the client's parse of it, when the provider asked for it
  // and the client kept it (its element is ArquivoRetorno as received).
  std::shared_ptr<const TRespostaAnalisada> RespostaAnalisada;

  // The same storage as ArquivoEnvio / ArquivoRetorno.
  const std::string& XmlEnvio() const { return ArquivoEnvio; }
  void SetXmlEnvio(const std::string& AValue) { ArquivoEnvio = AValue; }
  const std::string& XmlRetorno() const { return ArquivoRetorno; }
  void SetXmlRetorno(const std::string& AValue) { ArquivoRetorno = AValue; }

private:
  std::unique_ptr<TNFSeEventoCollection> FAlertas;
  std::unique_ptr<TNFSeEventoCollection> FErros;
  std::unique_ptr<TNFSeResumoCollection> FResumos;
};

// Sending a lot, and generating one.
class TNFSeEmiteResponse : public TNFSeWebserviceResponse {
public:
  void Clear() override;
  int32_t MaxRps = 0;
  int32_t MinRps = 0;
  TmodoEnvio ModoEnvio = meAutomatico;
  std::string CodigoVerificacao;
  std::string NomeArq;  // file name of the lot
};

class TNFSeConsultaSituacaoResponse : public TNFSeWebserviceResponse {
public:
  void Clear() override;
};

class TNFSeConsultaLoteRpsResponse : public TNFSeWebserviceResponse {
public:
  TNFSeConsultaLoteRpsResponse();
  void Clear() override;
  std::string CodigoVerificacao;
};

class TNFSeConsultaNFSeporRpsResponse : public TNFSeWebserviceResponse {
public:
  TNFSeConsultaNFSeporRpsResponse();
  ~TNFSeConsultaNFSeporRpsResponse() override;
  void Clear() override;
  std::string NumeroRps;
  std::string SerieRps;
  std::string TipoRps;
  std::string CodigoVerificacao;
  TNFSeCancelamento& Cancelamento() const { return *FCancelamento; }
  std::string CNPJCPFTomador;
  TInfConsultaNFSe& InfConsultaNFSe() const { return *FInfConsultaNFSe; }

private:
  std::unique_ptr<TNFSeCancelamento> FCancelamento;
  std::unique_ptr<TInfConsultaNFSe> FInfConsultaNFSe;
};

class TNFSeConsultaNFSeResponse : public TNFSeWebserviceResponse {
public:
  TNFSeConsultaNFSeResponse();
  ~TNFSeConsultaNFSeResponse() override;
  void Clear() override;
  TMetodo Metodo = tmRecepcionar;
  TInfConsultaNFSe& InfConsultaNFSe() const { return *FInfConsultaNFSe; }

private:
  std::unique_ptr<TInfConsultaNFSe> FInfConsultaNFSe;
};

class TNFSeConsultaLinkNFSeResponse : public TNFSeWebserviceResponse {
public:
  TNFSeConsultaLinkNFSeResponse();
  ~TNFSeConsultaLinkNFSeResponse() override;
  void Clear() override;
  TMetodo Metodo = tmRecepcionar;
  TInfConsultaLinkNFSe& InfConsultaLinkNFSe() const { return *FInfConsultaLinkNFSe; }

private:
  std::unique_ptr<TInfConsultaLinkNFSe> FInfConsultaLinkNFSe;
};

class TNFSeCancelaNFSeResponse : public TNFSeWebserviceResponse {
public:
  TNFSeCancelaNFSeResponse();
  ~TNFSeCancelaNFSeResponse() override;
  void Clear() override;
  std::string CodigoVerificacao;
  TInfCancelamento& InfCancelamento() const { return *FInfCancelamento; }
  TRetCancelamento& RetCancelamento() const { return *FRetCancelamento; }

private:
  std::unique_ptr<TInfCancelamento> FInfCancelamento;
  std::unique_ptr<TRetCancelamento> FRetCancelamento;
};

// Substitution: a cancellation whose own texts survive Clear.
class TNFSeSubstituiNFSeResponse : public TNFSeCancelaNFSeResponse {
public:
  std::string NumeroRps;
  std::string SerieRps;
  std::string TipoRps;
  std::string CodigoVerificacao;
  std::string PedCanc;
  std::string NumNotaSubstituida;
  std::string NumNotaSubstituidora;
};

class TNFSeGerarTokenResponse : public TNFSeWebserviceResponse {
public:
  void Clear() override;
  std::string Token;
  TDateTime DataExpiracao = 0;
};

class TNFSeAbreSessaoResponse : public TNFSeWebserviceResponse {
public:
  std::string HashIdent;
};

class TNFSeFechaSessaoResponse : public TNFSeWebserviceResponse {
public:
  std::string HashIdent;
};

class TNFSeEnviarEventoResponse : public TNFSeWebserviceResponse {
public:
  TNFSeEnviarEventoResponse();
  ~TNFSeEnviarEventoResponse() override;
  void Clear() override;
  std::string Token;
  TDateTime DataExpiracao = 0;
  TInfEvento& InfEvento() const { return *FInfEvento; }

private:
  std::unique_ptr<TInfEvento> FInfEvento;
};

class TNFSeConsultarEventoResponse : public TNFSeWebserviceResponse {
public:
  void Clear() override;
  std::string ChaveNFSe;
};

class TNFSeConsultarDFeResponse : public TNFSeWebserviceResponse {
public:
  void Clear() override;
  int64_t NSU = 0;  // 64 bits: the national distribution numbers past 2^31-1
  std::string ChaveNFSe;
  // Answer: the NSU the next request asks for so that no document of the lot that was
  // not read is skipped (the lot is given from the NSU asked, that one included): the
  // first document not read (without its file, or unreadable), else one past the
  // greatest NSU read; the NSU asked when nothing was read. -1 after Clear.
  int64_t ProximoNSU = -1;
};

class TNFSeConsultarParamResponse : public TNFSeWebserviceResponse {
public:
  void Clear() override;
  TParamMunic tpParamMunic = pmAliquota;
  int32_t CodigoMunicipio = 0;
  std::string CodigoServico;
  TDateTime Competencia = 0;
  std::string NumeroBeneficio;
  std::vector<std::string> Parametros;
};

class TNFSeConsultarSeqRpsResponse : public TNFSeWebserviceResponse {
public:
  void Clear() override;
  std::string CodCid;
  std::string IMPrestador;
  std::string CPFCNPJRemetente;
  int32_t NroUltimoRps = 0;
};

class TNFSeObterDANFSEResponse : public TNFSeWebserviceResponse {
public:
  TNFSeObterDANFSEResponse();
  void Clear() override;
  TMetodo Metodo = tmRecepcionar;
  std::string ChaveNFSe;
};

}  // namespace vexa
