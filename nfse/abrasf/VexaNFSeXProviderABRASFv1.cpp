/*
 * Builds the requests of an ABRASF version 1 web service and turns its answers into response
 * fields and invoices. For the queries and the cancellation, a Preparar step checks the input,
 * fills a parameter bag with namespace and prefixes, and hands it to a GerarMsgDados step that
 * writes ArquivoEnvio; a TratarRetorno step later reads the answer inside LerResposta. Problems
 * are collected in the response's Erros, and several steps derive Sucesso from that count.
 * Configuracao has to run first, because the other steps read the descriptors and date formats it
 * sets. The component's invoice list is shared state: the lot query matches against it, while the
 * query by RPS and the NFS-e query empty it.
 */
#include "VexaNFSeXProviderABRASFv1.hpp"

#include <exception>
#include <functional>

#include "VexaDFe.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXConversao.Servicos.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXWebserviceBase.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

#include "VexaNFSeXProviderNaoOferecido.hpp"

namespace vexa {

using abrasf::Componente;
using abrasf::Elemento;
using abrasf::LerResposta;
using abrasf::Valor;


// ---------------------------------------------------------------------------
// Configuration

void TVexaNFSeProviderABRASFv1::Configuracao() {
  // The base defaults come first because the assignments below overwrite part of them; calling the
  // base last would undo this layout's settings. A family that overrides Configuracao has the same
  // order to keep towards this method.
  TVexaNFSeXProvider::Configuracao();
  FpFormatoDataRecebimento = tcDatHor;
  FpFormatoDataEmissao = tcDatHor;
  FpFormatoDataHora = tcDatHor;

  // g, s, ws and md are references into the provider's own configuration, so these assignments
  // take effect at once and there is nothing to store back at the end.
  TConfigGeral& g = ConfigGeral();
  g.Layout = loABRASF;
  g.ModoEnvio = meLoteAssincrono;
  g.ConsultaSitLote = true;
  g.ConsultaPorFaixa = false;
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  s.EnviarLoteAssincrono = true;
  s.ConsultarSituacao = true;
  s.ConsultarLote = true;
  s.ConsultarRps = true;
  s.ConsultarNfse = true;
  s.CancelarNfse = true;

  SetXmlNameSpace(NameSpaceABRASFv1);

  TConfigWebServices& ws = ConfigWebServices();
  ws.VersaoDados = "1.00";
  ws.VersaoAtrib = "1.00";

  TConfigMsgDados& md = ConfigMsgDados();
  // Filled although ConsultaPorFaixa is off above: the descriptor is ready for a family that
  // switches the range query on, while this class refuses that query in PrepararConsultaNFSe.
  md.ConsultarNFSePorFaixa().InfElemento.clear();
  md.ConsultarNFSePorFaixa().DocElemento = "ConsultarNfseEnvio";
  md.DadosCabecalho = GetCabecalho();
}

// The CNPJ is cut down to its digits, so a configured "12.345.678/0001-95" goes out as
// "12345678000195". The municipal registration is not reduced this way and keeps its configured
// characters, because some of them may matter to the city's service.
std::string TVexaNFSeProviderABRASFv1::IdentificacaoEmitente(const std::string& PrefixoTS) const {
  const TEmitenteConfNFSe& e = Componente(FAOwner).Configuracoes().Geral().Emitente();
  return Elemento(PrefixoTS, "Cnpj", OnlyNumber(e.CNPJ)) + GetInscMunic(Valor(e.InscMun), PrefixoTS);
}

// The hook a family overrides to change the issuer's form in the lot and in the queries. The
// cancellation calls IdentificacaoEmitente directly, so an override here leaves that message as it
// is.
std::string TVexaNFSeProviderABRASFv1::IdentificacaoPrestador(const std::string& PrefixoTS) const {
  return IdentificacaoEmitente(PrefixoTS);
}

// ---------------------------------------------------------------------------
// Sending

void TVexaNFSeProviderABRASFv1::PrepararEmitir(TNFSeEmiteResponse& Response) {
  // Recording the mode error does not return: the lot builder still runs, so whatever errors it
  // finds join this one in the same response.
  const TmodoEnvio modo = Response.ModoEnvio;
  if (modo == meLoteSincrono || modo == meUnitario || modo == meTeste) AdicionarErro(Response, Cod001, Desc001);
  MontarLoteEmissao(Response, false);
  // The minimum counts in every mode here (the lot builder leaves it out for meUnitario).
  const int n = Componente(FAOwner).NotasFiscais().Count();
  // Checked after the builder, on the number of invoices in the list. With MinRps 2 and one
  // invoice in meUnitario, 1 < 2 adds the error with both numbers in its text. Other modes are
  // left out here so that the same shortfall is not recorded twice.
  if (modo == meUnitario && n < Response.MinRps) AdicionarErro(Response, Cod005, Desc005(Response.MinRps, n));
}

void TVexaNFSeProviderABRASFv1::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  // Outside the asynchronous lot the RPS list goes straight under the root, with no LoteRps, lot
  // number, issuer or count around it.
  if (Response.ModoEnvio != meLoteAssincrono) {
    Response.ArquivoEnvio = Elemento(Params.Prefixo, Params.TagEnvio, Params.Xml, Params.NameSpace);
    return;
  }
  Response.ArquivoEnvio = MensagemLote(Response, Params);
}

// Const and without side effects on the response, so a family can call it from its own
// GerarMsgDadosEmitir and still wrap or change the text before storing it.
std::string TVexaNFSeProviderABRASFv1::MensagemLote(const TNFSeEmiteResponse& Response,
                                                    const TNFSeParamsResponse& Params) const {
  const std::string& M = Params.Prefixo;
  const std::string& T = Params.Prefixo2;
  // The count comes from the invoice list, not from Params.Xml. The two agree as long as the list
  // is not changed between building the RPS text and this call.
  const int Quantidade = Componente(FAOwner).NotasFiscais().Count();
  // The children are joined in the order they are sent. The layout's schema defines them as a
  // sequence, so moving one makes the lot invalid even though the same data is present.
  const std::string Lote = Elemento(T, "NumeroLote", Valor(Response.NumeroLote)) + IdentificacaoPrestador(T) +
                           Elemento(T, "QuantidadeRps", std::to_string(Quantidade)) +
                           Elemento(T, "ListaRps", Params.Xml);
  // The message prefix goes on the two outer elements and the type prefix on the lot's contents.
  // The three attribute texts are joined with nothing between them, so each has to bring its own
  // spacing.
  return Elemento(M, Params.TagEnvio, Elemento(M, "LoteRps", Lote, Params.NameSpace2 + Params.IdAttr + Params.Versao),
                  Params.NameSpace);
}

void TVexaNFSeProviderABRASFv1::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  // The callback captures by reference and uses Response, so it depends on running before this
  // method returns. The same holds for the other LerResposta callbacks below.
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    ProcessarMensagemErros(Root, Response);
    Response.Data = LerData(Root, "DataRecebimento", FpFormatoDataRecebimento);
    // This value is what ties the send to the later steps: both queries by protocol refuse to
    // build a message while Response.Protocolo is empty.
    Response.Protocolo = LerStr(Root, "Protocolo");
  });
}

// ---------------------------------------------------------------------------
// Lot situation

bool TVexaNFSeProviderABRASFv1::PrepararPorProtocolo(TNFSeWebserviceResponse& Response, const TDocElement& Doc,
                                                     TNFSeParamsResponse& Params) const {
  // On false the callers skip the message step, so ArquivoEnvio is not written and the recorded
  // error is the sole result of the preparation.
  if (Response.Protocolo.empty()) {
    AdicionarErro(Response, Cod101, Desc101);
    return false;
  }
  // TagEnvio is not filled here, unlike in the query by RPS and the NFS-e query. Both users of
  // this helper pass the root name as a literal, so a family overriding their GerarMsgDados step
  // cannot count on Params.TagEnvio.
  Namespaces(ConfigMsgDados(), Doc, Doc, Params.NameSpace, Params.Prefixo, Params.Prefixo2);
  return true;
}

// Serves both queries by protocol, which differ in the root name alone. Prestador and Protocolo
// take the message prefix, and the fields inside Prestador take the type prefix.
std::string TVexaNFSeProviderABRASFv1::MensagemPorProtocolo(const std::string& Raiz, const std::string& Protocolo,
                                                            const TNFSeParamsResponse& Params) const {
  const std::string& M = Params.Prefixo;
  return Elemento(M, Raiz,
                  Elemento(M, "Prestador", IdentificacaoPrestador(Params.Prefixo2)) +
                      Elemento(M, "Protocolo", Valor(Protocolo)),
                  Params.NameSpace);
}

void TVexaNFSeProviderABRASFv1::PrepararConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) {
  TNFSeParamsResponse bag;
  if (PrepararPorProtocolo(Response, ConfigMsgDados().ConsultarSituacao(), bag))
    GerarMsgDadosConsultaSituacao(Response, bag);
}

void TVexaNFSeProviderABRASFv1::GerarMsgDadosConsultaSituacao(TNFSeConsultaSituacaoResponse& Response,
                                                              TNFSeParamsResponse& Params) {
  Response.ArquivoEnvio = MensagemPorProtocolo("ConsultarSituacaoLoteRpsEnvio", Response.Protocolo, Params);
}

void TVexaNFSeProviderABRASFv1::TratarRetornoConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) {
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    ProcessarMensagemErros(Root, Response);
    // The messages must be read first, since success is judged by the error count. That count also
    // includes errors already on the response before this answer was read.
    Response.Sucesso = Response.Erros().Count() == 0;
    Response.NumeroLote = LerStr(Root, "NumeroLote");
    // An answer with messages is reported as "3" whatever its Situacao tag says; otherwise the
    // tag's value is kept. The description below is derived from this final value, so it has to
    // follow this line.
    Response.Situacao = Response.Sucesso ? LerStr(Root, "Situacao") : "3";
    bool ok = false;
    Response.DescSituacao = SituacaoLoteRpsToDescr(StrToSituacaoLoteRps(ok, Response.Situacao));
  });
}

// ---------------------------------------------------------------------------
// Lot query

void TVexaNFSeProviderABRASFv1::PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  TNFSeParamsResponse bag;
  if (PrepararPorProtocolo(Response, ConfigMsgDados().ConsultarLote(), bag)) GerarMsgDadosConsultaLoteRps(Response, bag);
}

void TVexaNFSeProviderABRASFv1::GerarMsgDadosConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response,
                                                             TNFSeParamsResponse& Params) {
  Response.ArquivoEnvio = MensagemPorProtocolo("ConsultarLoteRpsEnvio", Response.Protocolo, Params);
}

// Shared by the lot query and the NFS-e query; Preencher is the part that differs. It receives the
// Nfse node, which may be null, and the node around it, and returns false when the NFS-e cannot be
// read. The body stands in this source file, so it can be instantiated from here but not from a
// family's own file.
template <class TResposta, class TPreencher>
void TVexaNFSeProviderABRASFv1::LerListaNfse(TVexaXmlNode* ListaNfse, TResposta& Response, TPreencher Preencher) {
  TVexaXmlNodeArray Nos = ListaNfse->Childrens().FindAllAnyNs("CompNfse");
  // An alternative spelling, tried when the first finds nothing. A list that mixed both names
  // would yield its CompNfse nodes and leave the others unread.
  if (Nos.empty()) Nos = ListaNfse->Childrens().FindAllAnyNs("ComplNfse");
  if (Nos.empty()) {
    AdicionarErro(Response, Cod203, Desc203);
    return;
  }
  for (TVexaXmlNode* No : Nos) {
    TVexaXmlNodeArray Itens = No->Childrens().FindAllAnyNs("tcCompNfse");
    // Without the inner wrapper the node stands for itself, so the loop below handles both shapes
    // with one body.
    if (Itens.empty()) Itens.push_back(No);
    for (TVexaXmlNode* Item : Itens) {
      // These marks are written to the response, not to an invoice. In a list with several NFS-e,
      // a later one that carries marks overwrites what an earlier one left there.
      LerCancelamento(Item, Response);
      LerSubstituicao(Item, Response);
      // A failure ends the whole list, not just this item. With three nodes and the second lacking
      // InfNfse, the first stays loaded, one error is added and the third is not looked at.
      if (!Preencher(Filho(Item, "Nfse"), Item)) {
        AdicionarErro(Response, Cod203, Desc203);
        return;
      }
      Response.Situacao = "4";
    }
  }
}

void TVexaNFSeProviderABRASFv1::TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    // Set before anything is read, so an answer with messages leaves the callback below with "3"
    // in place. A clean answer replaces it with the root's SituacaoLoteRps, and LerListaNfse then
    // puts "4" after each NFS-e it loads.
    Response.Situacao = "3";
    ProcessarMensagemErros(Root, Response);
    Response.Sucesso = Response.Erros().Count() == 0;
    if (!Response.Sucesso) return;
    Response.Situacao = LerStr(Root, "SituacaoLoteRps");
    TVexaXmlNode* ListaNfse = Filho(Root, "ListaNfse");
    if (ListaNfse == nullptr) {
      AdicionarErro(Response, Cod202, Desc202);
      return;
    }
    // Built once, before the first NFS-e is loaded, and shared by the whole list, so the matching
    // works from the invoices present when the answer arrived.
    TIndiceNotas enviadas(Componente(FAOwner).NotasFiscais());
    LerListaNfse(ListaNfse, Response, [&](TVexaXmlNode* Nfse, TVexaXmlNode* No) {
      return PreencherNotaRespostaConsultaLoteRps(Nfse, No, Response, enviadas);
    });
  });
}

// ANotasEnviadas: the invoices the NFS-e may go into (nullptr: a page, a new invoice).
template <class TResposta>
static bool PreencherNotaRespostaV1(TVexaNFSeProviderABRASFv1& p, TVexaXmlNode* Node, TVexaXmlNode* parentNode,
                                    TResposta& Response, TIndiceNotas* ANotasEnviadas) {
  // Checked before anything is written: on false there is no summary, no response field and no
  // invoice to take back. parentNode is dereferenced further down, so the caller must pass a real
  // node.
  TVexaXmlNode* InfNfse = Filho(Node, "InfNfse");
  if (InfNfse == nullptr) return false;
  const std::string NumNfse = LerStr(InfNfse, "Numero");
  const std::string CodVerif = LerStr(InfNfse, "CodigoVerificacao");
  TRpsDaResposta Rps = p.RpsDaResposta(Filho(InfNfse, "IdentificacaoRps"));
  // The issuer's CNPJ is added by hand because it is taken from the NFS-e itself and not from
  // IdentificacaoRps. Both lookups below use it, so it has to be set before them.
  Rps.CnpjPrestador = abrasf::PrestadorDaNfse(InfNfse);
  const std::string& NumRps = Rps.Numero;
  const std::string& SerieRps = Rps.Serie;

  // One summary per NFS-e, while the plain response fields set below hold a single value and end
  // up describing the last NFS-e of the list.
  TNFSeResumoCollectionItem& resumo = Response.Resumos().New();
  resumo.NumeroNota = NumNfse;
  resumo.CodigoVerificacao = CodVerif;
  resumo.NumeroRps = NumRps;
  resumo.SerieRps = SerieRps;
  Response.NumeroNota = NumNfse;
  Response.CodigoVerificacao = CodVerif;
  // The cast reaches the field as the base class declares it, so code that holds the response as a
  // TNFSeWebserviceResponse finds the code too, even where the derived type has a field of the
  // same name.
  static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao = CodVerif;
  Response.NumeroRps = NumRps;
  Response.SerieRps = SerieRps;

  // The layout's RPS numbers have up to 15 digits: read as 64-bit.
  TNotaFiscal* nota = nullptr;
  // An RPS number that is empty, not numeric or "0" reads as 0 and selects the lookup by NFS-e
  // number; "15" selects the lookup by RPS. A number such as 202400000000015 is beyond the 32-bit
  // limit of 2147483647, hence the 64-bit read. When nota stays null, the load below starts a new
  // invoice.
  if (ANotasEnviadas != nullptr)
    nota = StrToInt64Def(NumRps, 0) <= 0 ? ANotasEnviadas->PorNfse(NumNfse, Rps.CnpjPrestador)
                                       : ANotasEnviadas->PorRps(Rps);
  // The surrounding node is loaded, not the Nfse inside it, so cancellation and substitution marks
  // that stand beside the Nfse stay part of the invoice's XML.
  TNotaFiscal& carregada = p.CarregarXmlNfse(nota, *parentNode);
  p.SalvarXmlNfse(carregada);
  // Copied after the save, so the summary shows the file name the invoice carries once its file
  // has been written.
  resumo.NomeArq = carregada.NomeArq;
  return true;
}

// Builds an index from the whole invoice list and drops it on return. Code that walks several
// NFS-e should build one index itself and use the overload below, as TratarRetornoConsultaLoteRps
// does.
bool TVexaNFSeProviderABRASFv1::PreencherNotaRespostaConsultaLoteRps(TVexaXmlNode* Node, TVexaXmlNode* parentNode,
                                                                     TNFSeConsultaLoteRpsResponse& Response) {
  TIndiceNotas enviadas(Componente(FAOwner).NotasFiscais());
  return PreencherNotaRespostaConsultaLoteRps(Node, parentNode, Response, enviadas);
}

bool TVexaNFSeProviderABRASFv1::PreencherNotaRespostaConsultaLoteRps(TVexaXmlNode* Node, TVexaXmlNode* parentNode,
                                                                     TNFSeConsultaLoteRpsResponse& Response,
                                                                     TIndiceNotas& ANotasEnviadas) {
  return PreencherNotaRespostaV1(*this, Node, parentNode, Response, &ANotasEnviadas);
}

// Passes no index because TratarRetornoConsultaNFSe has already emptied the list: there are no
// sent invoices to match, and each result becomes an invoice of its own.
bool TVexaNFSeProviderABRASFv1::PreencherNotaRespostaConsultaNFSe(TVexaXmlNode* Node, TVexaXmlNode* parentNode,
                                                                  TNFSeConsultaNFSeResponse& Response) {
  return PreencherNotaRespostaV1(*this, Node, parentNode, Response, nullptr);
}

// ---------------------------------------------------------------------------
// Query by RPS

void TVexaNFSeProviderABRASFv1::PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  // The number is the one field checked here. Series and type go into the message as the caller
  // left them.
  if (Response.NumeroRps.empty()) {
    AdicionarErro(Response, Cod102, Desc102);
    return;
  }
  const TConfigMsgDados& md = ConfigMsgDados();
  TNFSeParamsResponse bag;
  Namespaces(md, md.ConsultarNFSeRps(), md.ConsultarNFSeRps(), bag.NameSpace, bag.Prefixo, bag.Prefixo2);
  // The root name comes from the descriptor, so a family can rename this request in Configuracao
  // without overriding the message step.
  bag.TagEnvio = md.ConsultarNFSeRps().DocElemento;
  GerarMsgDadosConsultaporRps(Response, bag);
}

void TVexaNFSeProviderABRASFv1::GerarMsgDadosConsultaporRps(TNFSeConsultaNFSeporRpsResponse& Response,
                                                            TNFSeParamsResponse& Params) {
  const std::string& M = Params.Prefixo;
  const std::string& T = Params.Prefixo2;
  const std::string Ident = Elemento(T, "Numero", Valor(Response.NumeroRps)) +
                            Elemento(T, "Serie", Valor(Response.SerieRps)) + Elemento(T, "Tipo", Valor(Response.TipoRps));
  Response.ArquivoEnvio = Elemento(
      M, Params.TagEnvio,
      Elemento(M, "IdentificacaoRps", Ident) + Elemento(M, "Prestador", IdentificacaoPrestador(T)), Params.NameSpace);
}

void TVexaNFSeProviderABRASFv1::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  TNotasFiscais& notas = Componente(FAOwner).NotasFiscais();
  // Emptied before the answer is parsed, so after a failed query the list is empty and does not
  // still show invoices of an earlier operation.
  notas.Clear();
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    ProcessarMensagemErros(Root, Response);
    Response.Sucesso = Response.Erros().Count() == 0;
    if (!Response.Sucesso) return;
    // The NFS-e stands under the root, or (Thema, among others) inside a ListaNfse.
    TVexaXmlNode* Comp = FilhoOu(Root, "CompNfse", "ComplNfse");
    if (Comp == nullptr) Comp = FilhoOu(Filho(Root, "ListaNfse"), "CompNfse", "ComplNfse");
    if (Comp == nullptr) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    // The marks and the InfNfse are read from the inner node when there is one, but Comp, the
    // outer one, is what gets loaded. The stored XML therefore keeps its wrapper, unlike in
    // LerListaNfse, which loads the inner node.
    TVexaXmlNode* No = Filho(Comp, "tcCompNfse");
    if (No == nullptr) No = Comp;
    LerCancelamento(No, Response);
    LerSubstituicao(No, Response);
    TVexaXmlNode* InfNfse = Filho(Filho(No, "Nfse"), "InfNfse");
    if (InfNfse != nullptr) CarregarNfseConsultaRps(InfNfse, *Comp, Response);
  });
}

// InfNfse supplies the response fields and ANo the XML to store. InfNfse is used without a check,
// so the caller tests it for null first.
void TVexaNFSeProviderABRASFv1::CarregarNfseConsultaRps(TVexaXmlNode* InfNfse, const TVexaXmlNode& ANo,
                                                        TNFSeConsultaNFSeporRpsResponse& Response) {
  Response.idNota = ObterConteudoTag(InfNfse->Attributes().Items("Id"));
  Response.NumeroNota = LerStr(InfNfse, "Numero");
  Response.CodigoVerificacao = LerStr(InfNfse, "CodigoVerificacao");
  static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao = Response.CodigoVerificacao;
  Response.Data = LerData(InfNfse, "DataEmissao", FpFormatoDataEmissao);
  // The list was emptied for this answer: its NFS-e is an invoice of its own.
  SalvarXmlNfse(CarregarXmlNfse(nullptr, ANo));
}

// ---------------------------------------------------------------------------
// NFS-e query

void TVexaNFSeProviderABRASFv1::PrepararConsultaNFSe(TNFSeConsultaNFSeResponse& Response) {
  // Metodo is set before the kind is checked, so a refused query still tells which service was
  // asked for. The two kinds accepted below both fall into the default case and use
  // tmConsultarNFSe.
  const TtpConsulta tipo = Response.InfConsultaNFSe().tpConsulta;
  switch (tipo) {
    case tcPorFaixa: Response.Metodo = tmConsultarNFSePorFaixa; break;
    case tcServicoPrestado: Response.Metodo = tmConsultarNFSeServicoPrestado; break;
    case tcServicoTomado: Response.Metodo = tmConsultarNFSeServicoTomado; break;
    case tcPorChave: Response.Metodo = tmConsultarNFSePorChave; break;
    default: Response.Metodo = tmConsultarNFSe; break;
  }
  if (tipo != tcPorNumero && tipo != tcPorPeriodo) {
    AdicionarErro(Response, Cod001, Desc001);
    return;
  }

  const TInfConsultaNFSe& inf = Response.InfConsultaNFSe();
  const TConfigMsgDados& md = ConfigMsgDados();
  TNFSeParamsResponse bag;
  Namespaces(md, md.ConsultarNFSe(), md.ConsultarNFSe(), bag.NameSpace, bag.Prefixo, bag.Prefixo2);
  bag.TagEnvio = md.ConsultarNFSe().DocElemento;
  const std::string& M = bag.Prefixo;
  const std::string& T = bag.Prefixo2;

  std::string Corpo;
  // From here on the filters follow the fields that are filled, not the kind: a query by number
  // with both dates set sends NumeroNfse and PeriodoEmissao together. With one date missing, the
  // period is left out entirely. The order of these blocks is the order of the elements in the
  // message.
  const std::string Numero = OnlyNumber(inf.NumeroIniNFSe);
  if (!Numero.empty()) Corpo += Elemento(M, "NumeroNfse", Numero);
  // The issue period, whatever the period kind says (version 1 has no other).
  if (inf.DataInicial > 0 && inf.DataFinal > 0)
    Corpo += Elemento(M, "PeriodoEmissao",
                      Elemento(M, "DataInicial", FormatDateTime("yyyy-mm-dd", inf.DataInicial)) +
                          Elemento(M, "DataFinal", FormatDateTime("yyyy-mm-dd", inf.DataFinal)));
  if (!inf.CNPJTomador.empty())
    Corpo += Elemento(M, "Tomador",
                      Elemento(T, "CpfCnpj", GetCpfCnpj(inf.CNPJTomador, T)) + GetInscMunic(Valor(inf.IMTomador), T));
  // The intermediary's CNPJ decides whether the group is written at all; a name or registration
  // given without it is not sent. Inside the group the name comes before the document.
  if (!inf.CNPJInter.empty()) {
    std::string Inter;
    if (!inf.RazaoInter.empty()) Inter += Elemento(T, "RazaoSocial", Valor(inf.RazaoInter));
    Inter += Elemento(T, "CpfCnpj", GetCpfCnpj(inf.CNPJInter, T)) + GetInscMunic(Valor(inf.IMInter), T);
    Corpo += Elemento(M, "IntermediarioServico", Inter);
  }
  // Xml carries the finished filters, and the message step puts Prestador in front of them. With
  // no filter filled the request holds the issuer alone.
  bag.Xml = Corpo;
  GerarMsgDadosConsultaNFSe(Response, bag);
}

void TVexaNFSeProviderABRASFv1::GerarMsgDadosConsultaNFSe(TNFSeConsultaNFSeResponse& Response,
                                                          TNFSeParamsResponse& Params) {
  const std::string& M = Params.Prefixo;
  Response.ArquivoEnvio = Elemento(
      M, Params.TagEnvio, Elemento(M, "Prestador", IdentificacaoPrestador(Params.Prefixo2)) + Params.Xml,
      Params.NameSpace);
}

void TVexaNFSeProviderABRASFv1::TratarRetornoConsultaNFSe(TNFSeConsultaNFSeResponse& Response) {
  Componente(FAOwner).NotasFiscais().Clear();
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    // Messages do not end the reading here, unlike in the lot query. An answer that brings a
    // message and no ListaNfse ends with two errors: the service's own and the one for the missing
    // list.
    ProcessarMensagemErros(Root, Response);
    TVexaXmlNode* ListaNfse = Filho(Root, "ListaNfse");
    if (ListaNfse == nullptr) {
      AdicionarErro(Response, Cod202, Desc202);
      return;
    }
    LerListaNfse(ListaNfse, Response, [&](TVexaXmlNode* Nfse, TVexaXmlNode* No) {
      return PreencherNotaRespostaConsultaNFSe(Nfse, No, Response);
    });
  });
}

// ---------------------------------------------------------------------------
// Marks inside a returned NFS-e

void TVexaNFSeProviderABRASFv1::LerCancelamento(TVexaXmlNode* ANode, TNFSeWebserviceResponse& Response) {
  // Without this node the response is left untouched, so DescSituacao may still hold the text from
  // an earlier NFS-e of the same list.
  TVexaXmlNode* NfseCancelamento = Filho(ANode, "NfseCancelamento");
  if (NfseCancelamento == nullptr) return;
  TVexaXmlNode* Confirmacao = FilhoOu(NfseCancelamento, "Confirmacao", "ConfirmacaoCancelamento");
  if (TVexaXmlNode* Inf = Filho(Confirmacao, "InfConfirmacaoCancelamento")) {
    Response.DataCanc = LerData(Inf, "DataHora", FpFormatoDataHora);
    // A date of 0 means the first tag gave no usable value, and the second name is tried. The same
    // test for 0 is used in the cancellation answer.
    if (Response.DataCanc == 0) Response.DataCanc = LerData(Inf, "DataHoraCancelamento", FpFormatoDataHora);
    Response.SucessoCanc = ObterConteudoTag(Filho(Inf, "Sucesso"), tcBool).AsBoolean();
  }
  Response.DescSituacao.clear();
  // Both conditions are needed: a confirmation that has a date but a false Sucesso leaves the
  // description empty.
  if (Response.DataCanc > 0 && Response.SucessoCanc) Response.DescSituacao = "Nota Cancelada";
}

// Its callers in this class run it right after LerCancelamento, so for an NFS-e with both marks a
// description written here replaces the cancellation's. Swapping the calls would change which one
// is shown.
void TVexaNFSeProviderABRASFv1::LerSubstituicao(TVexaXmlNode* ANode, TNFSeWebserviceResponse& Response) {
  abrasf::LerMarcaSubstituicao(ANode, Response);
}

// ---------------------------------------------------------------------------
// Messages of the answers

void TVexaNFSeProviderABRASFv1::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                       const std::string& AListTag, const std::string& AMessageTag) {
  if (RootNode == nullptr) return;
  // The first list found is used alone, even when it holds no message; lists under the other names
  // are not merged in. Falling back to the root covers services that put the messages directly
  // under it.
  TVexaXmlNode* Lista = Filho(RootNode, AListTag);
  if (Lista == nullptr) Lista = Filho(RootNode, "ListaMensagemRetornoLote");
  if (Lista == nullptr) Lista = Filho(RootNode, "Listamensagemretorno");
  if (Lista == nullptr) Lista = RootNode;

  TVexaXmlNodeArray Mensagens = Lista->Childrens().FindAllAnyNs(AMessageTag);
  if (Mensagens.empty()) Mensagens = Lista->Childrens().FindAllAnyNs("tcMensagemRetorno");
  for (TVexaXmlNode* msg : Mensagens) {
    const std::string Mensagem = LerStr(msg, "Mensagem");
    // An entry with a code but no text is skipped and does not count as an error, so the methods
    // that derive Sucesso from the error count still report success for it.
    if (Mensagem.empty()) continue;
    TNFSeEventoCollectionItem& item = Response.Erros().New();
    item.Codigo = LerStr(msg, "Codigo");
    item.Descricao = Mensagem;
    item.Correcao = LerStr(msg, "Correcao");
  }
}

// ---------------------------------------------------------------------------
// Cancellation

void TVexaNFSeProviderABRASFv1::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  // Each check returns at its first failure, so the caller sees one missing field at a time and
  // ArquivoEnvio is not written.
  const TInfCancelamento& inf = Response.InfCancelamento();
  if (inf.NumeroNFSe.empty()) {
    AdicionarErro(Response, Cod108, Desc108);
    return;
  }
  if (inf.CodCancelamento.empty()) {
    AdicionarErro(Response, Cod109, Desc109);
    return;
  }
  const TConfigMsgDados& md = ConfigMsgDados();
  const TDocElement& Doc = md.CancelarNFSe();
  TNFSeParamsResponse bag;
  Namespaces(md, Doc, Doc, bag.NameSpace, bag.Prefixo, bag.Prefixo2);
  const TEmitenteConfNFSe& e = Componente(FAOwner).Configuracoes().Geral().Emitente();
  // For the Id the registration is reduced to digits, while the message body sends it as
  // configured. The two can therefore differ when the registration has punctuation or letters.
  bag.IdAttr = DefinirIDCancelamento(OnlyNumber(e.CNPJ), OnlyNumber(e.InscMun), Valor(inf.NumeroNFSe));
  if (ConfigGeral().CancPreencherMotivo) {
    if (inf.MotCancelamento.empty()) {
      AdicionarErro(Response, Cod110, Desc110);
      return;
    }
    // Stored as a finished element, so the message step can append it without a test: when the
    // reason is not required, Motivo adds nothing to the request.
    bag.Motivo = Elemento(bag.Prefixo2, "MotivoCancelamento", Valor(Trim(inf.MotCancelamento)));
  }
  GerarMsgDadosCancelaNFSe(Response, bag);
}

void TVexaNFSeProviderABRASFv1::GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response,
                                                         TNFSeParamsResponse& Params) {
  const std::string& M = Params.Prefixo;
  const std::string& T = Params.Prefixo2;
  const TInfCancelamento& inf = Response.InfCancelamento();
  // Identifies the NFS-e to cancel by number, issuer and city. The city is the configured CodIBGE,
  // not a value taken from the invoice.
  const std::string Identificacao = Elemento(T, "Numero", Valor(inf.NumeroNFSe)) + IdentificacaoEmitente(T) +
                                    Elemento(T, "CodigoMunicipio", Valor(ConfigGeral().CodIBGE));
  const std::string InfPedido = Elemento(T, "IdentificacaoNfse", Identificacao) +
                                Elemento(T, "CodigoCancelamento", Valor(inf.CodCancelamento)) + Params.Motivo;
  // The Id attribute goes on InfPedidoCancelamento, inside Pedido. The answer's copy of that
  // element is where TratarRetornoCancelaNFSe reads the Id back for the proof.
  Response.ArquivoEnvio = Elemento(
      M, "CancelarNfseEnvio", Elemento(M, "Pedido", Elemento(T, "InfPedidoCancelamento", InfPedido, Params.IdAttr)),
      Params.NameSpace);
}

void TVexaNFSeProviderABRASFv1::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    ProcessarMensagemErros(Root, Response);
    TVexaXmlNode* Ret = FilhoOu(Root, "Cancelamento", "RetCancelamento");
    if (Ret == nullptr) {
      AdicionarErro(Response, Cod209, Desc209);
      return;
    }
    // Some answers wrap the confirmation in one more node. Ret is moved down to it, so the search
    // below and the proof file both work from the node that directly holds Confirmacao.
    if (TVexaXmlNode* NfseCancelamento = Filho(Ret, "NfseCancelamento")) Ret = NfseCancelamento;
    TVexaXmlNode* Confirmacao = Filho(Ret, "Confirmacao");
    if (Confirmacao == nullptr) {
      AdicionarErro(Response, Cod204, Desc204);
      return;
    }

    TRetCancelamento& rc = Response.RetCancelamento();
    // A first result, for answers that give the date directly under Confirmacao. It stands if one
    // of the returns below is taken, and is replaced when InfConfirmacaoCancelamento is present.
    rc.DataHora = LerData(Confirmacao, "DataHoraCancelamento", FpFormatoDataHora);
    if (rc.DataHora == 0) rc.DataHora = LerData(Confirmacao, "DataHora", FpFormatoDataHora);
    rc.Situacao = rc.DataHora > 0 ? "Cancelado" : "";

    TVexaXmlNode* InfPedido = Filho(Filho(Confirmacao, "Pedido"), "InfPedidoCancelamento");
    if (InfPedido == nullptr) return;
    // The Id is kept because the proof further down is built with it. It is read under the
    // provider's configured attribute name, so a family that spells it differently is covered.
    rc.Pedido().InfID.ID = ObterConteudoTag(InfPedido->Attributes().Items(IdAttrAssinatura()));
    rc.Pedido().CodigoCancelamento = LerStr(InfPedido, "CodigoCancelamento");
    TVexaXmlNode* Ident = Filho(InfPedido, "IdentificacaoNfse");
    if (Ident == nullptr) return;
    TIdentificacaoNfse& id = rc.Pedido().IdentificacaoNfse;
    id.Numero = LerStr(Ident, "Numero");
    id.Cnpj = LerStr(Ident, "Cnpj");
    id.InscricaoMunicipal = LerStr(Ident, "InscricaoMunicipal");
    id.CodigoMunicipio = LerStr(Ident, "CodigoMunicipio");

    TVexaXmlNode* InfConfirmacao = Filho(Confirmacao, "InfConfirmacaoCancelamento");
    if (InfConfirmacao == nullptr) return;
    rc.Sucesso = LerStr(InfConfirmacao, "Sucesso");
    // Overwrites the earlier date even when it reads as 0. In that case the else branch also
    // clears the "Cancelado" set above, and no proof file is saved.
    rc.DataHora = LerData(InfConfirmacao, "DataHora", FpFormatoDataHora);
    if (rc.DataHora > 0) {
      rc.Situacao = "Cancelado";
      // The request as sent and the confirmation as received, with both signatures.
      const abrasf::TComprovanteCancelamento prova =
          abrasf::ComprovanteCancelamento(Response.ArquivoEnvio, IdAttrAssinatura(), *Ret, rc.Pedido().InfID.ID,
                                          Response.InfCancelamento().NumeroNFSe);
      // Reached when the answer echoes the request with its NFS-e identification and has a dated
      // confirmation. Answers in a shorter form can still set Situacao above, but they leave no
      // proof file.
      SalvarXmlCancelamento(prova.Nome, prova.Xml, Response.PathNome);
    } else {
      rc.Situacao.clear();
    }
  });
}

// ---------------------------------------------------------------------------
// Operations the layout does not offer

void TVexaNFSeProviderABRASFv1::PrepararSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response) {
  // The error is recorded first because the next call stops the operation; in the other order the
  // response would carry no error item.
  AdicionarErro(Response, Cod001, Desc001);
  NaoImplementado("Substituir NFSe");
}


// These macros supply bodies for overrides the header declares. Removing one without its
// declaration leaves a virtual method undefined, and the program no longer links.
QV_NAO_OFERECIDO_MSG(TVexaNFSeProviderABRASFv1, GerarMsgDadosSubstituiNFSe, TNFSeSubstituiNFSeResponse, "Substituir NFSe")
QV_NAO_OFERECIDO(TVexaNFSeProviderABRASFv1, TratarRetornoSubstituiNFSe, TNFSeSubstituiNFSeResponse, "Substituir NFSe")
QV_NAO_OFERECIDO(TVexaNFSeProviderABRASFv1, PrepararConsultaLinkNFSe, TNFSeConsultaLinkNFSeResponse, "Consultar Link NFSe")
QV_GANCHO_MSG(TVexaNFSeProviderABRASFv1, GerarMsgDadosConsultaLinkNFSe, TNFSeConsultaLinkNFSeResponse)
QV_GANCHO(TVexaNFSeProviderABRASFv1, TratarRetornoConsultaLinkNFSe, TNFSeConsultaLinkNFSeResponse)
QV_SERVICOS_EXTRAS_NAO_OFERECIDOS(TVexaNFSeProviderABRASFv1)


}  // namespace vexa
