/*
 * Builds the request messages of the ABRASF v2 NFS-e layout and reads the answers into the same
 * response objects. For a query or a cancellation, a Preparar method checks the input and fills a
 * parameter bag, the matching GerarMsgDados method turns the bag into Response.ArquivoEnvio, and
 * after transmission a TratarRetorno method parses the answer. Failures on the way are recorded in
 * the response with AdicionarErro, and reading stops at the point of failure, keeping what was
 * already read. NFS-e found in an answer are loaded into the component's shared NotasFiscais list,
 * matched to the invoices sent where that applies, and then saved.
 */
#include "VexaNFSeXProviderABRASFv2.hpp"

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

using abrasf::Aberto;
using abrasf::Componente;
using abrasf::Elemento;
using abrasf::InfDeclaracao;
using abrasf::LerResposta;
using abrasf::Valor;

namespace {

// "CpfCnpj" holding the Cnpj or Cpf of the digits (nothing without digits), then
// "InscricaoMunicipal" when set, all with the type prefix.
std::string GrupoCpfCnpj(const std::string& CpfCnpj, const std::string& InscMun, const std::string& T) {
  return Elemento(T, "CpfCnpj", TVexaNFSeXProvider::GetCpfCnpj(CpfCnpj, T)) +
         TVexaNFSeXProvider::GetInscMunic(InscMun, T);
}

// Matches the text anywhere in the code, so "L000" and "XL0001" both count while "E10" does not.
// VerificarAlerta and VerificarErro both rely on this one test, which keeps a message from being
// an alert and an error at once.
bool ContemL000(const std::string& Codigo) { return Codigo.find("L000") != std::string::npos; }

}  // namespace

// ---------------------------------------------------------------------------
// Configuration

void TVexaNFSeProviderABRASFv2::Configuracao() {
  // The inherited configuration runs first because the assignments below replace some of its
  // values; called last, it could undo them.
  TVexaNFSeXProvider::Configuracao();
  FpFormatoDataRecebimento = tcDatHor;
  FpFormatoDataEmissao = tcDatHor;
  FpFormatoDataHora = tcDatHor;

  TConfigGeral& g = ConfigGeral();
  g.Layout = loABRASF;
  g.ModoEnvio = meLoteSincrono;
  g.ConsultaPorFaixa = true;
  // While this is false, a range query whose two ends are equal goes out without
  // "NumeroNfseFinal"; see PrepararConsultaNFSeporFaixa.
  g.ConsultaPorFaixaPreencherNumNfseFinal = false;
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  s.EnviarLoteAssincrono = true;
  s.EnviarLoteSincrono = true;
  s.EnviarUnitario = true;
  s.ConsultarLote = true;
  s.ConsultarRps = true;
  s.ConsultarFaixaNfse = true;
  s.ConsultarServicoPrestado = true;
  s.ConsultarServicoTomado = true;
  s.CancelarNfse = true;
  s.SubstituirNfse = true;

  SetXmlNameSpace(NameSpaceABRASFv2);

  TConfigWebServices& ws = ConfigWebServices();
  ws.VersaoDados = "2.00";
  ws.VersaoAtrib = "2.00";
  ws.AtribVerLote = "versao";

  TConfigMsgDados& md = ConfigMsgDados();
  md.XmlRps().InfElemento = "InfDeclaracaoPrestacaoServico";
  md.XmlRps().DocElemento = "Rps";
  md.DadosCabecalho = GetCabecalho();
  md.GerarNSLoteRps = false;
  // The 2.04 lot names its issuer in a "Prestador" group.
  md.GerarPrestadorLoteRps = g.Versao == ve204;
}

// Identifies the issuer from the component's configuration, not from an invoice. The result has no
// enclosing group: the callers wrap it as "Prestador" or "Consulente", or put it straight among
// other elements, as the cancellation does.
std::string TVexaNFSeProviderABRASFv2::IdentificacaoEmitente(const std::string& PrefixoTS) const {
  const TEmitenteConfNFSe& e = Componente(FAOwner).Configuracoes().Geral().Emitente();
  return GrupoCpfCnpj(e.CNPJ, e.InscMun, PrefixoTS);
}

// ---------------------------------------------------------------------------
// Sending

void TVexaNFSeProviderABRASFv2::PrepararEmitir(TNFSeEmiteResponse& Response) { MontarLoteEmissao(Response, false); }

// Produces two shapes of message. The two lot modes and meTeste wrap the RPS list in "LoteRps"
// with lot number, issuer and count; the other modes place Params.Xml directly under the root
// element.
void TVexaNFSeProviderABRASFv2::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  const std::string& M = Params.Prefixo;
  const std::string& T = Params.Prefixo2;
  const TmodoEnvio modo = Response.ModoEnvio;
  if (modo != meLoteAssincrono && modo != meLoteSincrono && modo != meTeste) {
    Response.ArquivoEnvio = Elemento(M, Params.TagEnvio, Params.Xml, Params.NameSpace);
    return;
  }

  const std::string A = AtributosFilhosLote();
  std::string Prestador = IdentificacaoEmitente(T);
  // The issuer is either a bare "CpfCnpj" plus "InscricaoMunicipal" or the same pair inside
  // "Prestador". The flag is set by Configuracao according to the layout version, so the version
  // is not tested again here.
  if (ConfigMsgDados().GerarPrestadorLoteRps) Prestador = Elemento(T, "Prestador", Prestador, A);
  // The count comes from the component's list and not from Params.Xml. The two agree only if the
  // XML was built from that same list and the list has not changed since.
  const int Quantidade = Componente(FAOwner).NotasFiscais().Count();
  // Metodo serves only to tell TextoNaMensagem which message is being built. The early return
  // above leaves meTeste as the one remaining case for the last branch.
  const TMetodo Metodo = modo == meLoteAssincrono ? tmRecepcionar
                         : modo == meLoteSincrono ? tmRecepcionarSincrono
                                                  : tmTeste;
  // The pieces are joined in the order in which they go out: lot number, issuer, count, list. The
  // two TextoNaMensagem calls mark the places where extra text can enter, so moving a piece also
  // moves what would be inserted next to it.
  const std::string Lote = Elemento(T, "NumeroLote", Valor(Response.NumeroLote), A) + Prestador +
                           TextoNaMensagem(Metodo, pmLoteAposPrestador, T) +
                           Elemento(T, "QuantidadeRps", std::to_string(Quantidade), A) +
                           TextoNaMensagem(Metodo, pmLoteAntesListaRps, T) + Elemento(T, "ListaRps", Params.Xml, A);
  // Namespace, Id and version are joined without a separator, so IdAttr and Versao must bring
  // their own leading blank. They belong to "LoteRps", while the root carries only
  // Params.NameSpace.
  Response.ArquivoEnvio =
      Elemento(M, Params.TagEnvio, Elemento(M, "LoteRps", Lote, Params.NameSpace2 + Params.IdAttr + Params.Versao),
               Params.NameSpace);
}

// No attributes here, so the children of "LoteRps" are written plain. GerarMsgDadosEmitir applies
// the result to the lot number, the "Prestador" group, the count and the list alike.
std::string TVexaNFSeProviderABRASFv2::AtributosFilhosLote() const { return {}; }

// A null result means the CompNfse has no "Nfse". The callers decide what follows: the lot query
// and the RPS query record Cod203, while the reading of a sent lot just leaves its loop.
TVexaXmlNode* TVexaNFSeProviderABRASFv2::NfseDoCompNfse(TVexaXmlNode* AComp) { return Filho(AComp, "Nfse"); }

// Collects the CompNfse nodes for the send and lot query answers. An empty result always comes
// with an error already recorded, Cod202 without the list and Cod203 for a list without CompNfse,
// so the callers can loop over it without a further check.
TVexaXmlNodeArray TVexaNFSeProviderABRASFv2::CompNfseDaListaNfse(TVexaXmlNode* Root,
                                                                TNFSeWebserviceResponse& Response) {
  TVexaXmlNode* ListaNfse = Filho(Root, "ListaNfse");
  if (ListaNfse == nullptr) {
    AdicionarErro(Response, Cod202, Desc202);
    return {};
  }
  // Messages can also sit inside the list. The callers have already read those directly under the
  // root, so only the list's own are added here.
  ProcessarMensagemErros(ListaNfse, Response);
  TVexaXmlNodeArray Comps = ListaNfse->Childrens().FindAllAnyNs("CompNfse");
  if (Comps.empty()) AdicionarErro(Response, Cod203, Desc203);
  return Comps;
}

// Adds nothing at whichever point it is asked. The callers pass method, point and type prefix, so
// the text for one message can be chosen without touching the code that joins the pieces.
std::string TVexaNFSeProviderABRASFv2::TextoNaMensagem(TMetodo, TPontoMensagem, const std::string&) { return {}; }

// Date of receipt and protocol are read in every mode; the NFS-e themselves are read only for a
// synchronous lot or a single invoice.
void TVexaNFSeProviderABRASFv2::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    ProcessarMensagemErros(Root, Response);
    Response.Data = LerData(Root, "DataRecebimento", FpFormatoDataRecebimento);
    Response.Protocolo = LerStr(Root, "Protocolo");
    // In the remaining modes the reading ends with the protocol. For an asynchronous lot that
    // protocol is what PrepararConsultaLoteRps later demands, and it refuses to build a query
    // without it.
    if (Response.ModoEnvio != meLoteSincrono && Response.ModoEnvio != meUnitario) return;

    const TVexaXmlNodeArray Comps = CompNfseDaListaNfse(Root, Response);

    // One index serves the whole loop because it remembers which invoices were already matched.
    // Creating it inside the loop would let two NFS-e of the answer go into the same invoice.
    TIndiceNotas enviadas(Componente(FAOwner).NotasFiscais());
    for (TVexaXmlNode* Comp : Comps) {
      TVexaXmlNode* Nfse = NfseDoCompNfse(Comp);
      // Breaking leaves the loop but not the results: summaries and invoices from earlier passes
      // stay in place.
      if (Nfse == nullptr) break;
      TVexaXmlNode* InfNfse = Filho(Nfse, "InfNfse");
      if (InfNfse == nullptr) {
        // An NFS-e without its data cannot be matched nor read.
        AdicionarErro(Response, Cod203, Desc203);
        break;
      }
      // These single fields are overwritten on each pass, so after an answer with three NFS-e they
      // describe the third. Response.Data likewise loses the date of receipt read above. The
      // summaries keep the values per NFS-e.
      Response.NumeroNota = LerStr(InfNfse, "Numero");
      Response.CodigoVerificacao = LerStr(InfNfse, "CodigoVerificacao");
      // Also stored through the base class, so code that holds the response only as
      // TNFSeWebserviceResponse finds the same value.
      static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao = Response.CodigoVerificacao;
      Response.Data = LerData(InfNfse, "DataEmissao", FpFormatoDataEmissao);

      TVexaXmlNode* InfDecl = InfDeclaracao(InfNfse);
      if (InfDecl == nullptr) break;
      TRpsDaResposta Rps;
      // A declaration without "Rps" is accepted: Rps.Numero stays empty and the invoice is then
      // looked up by NFS-e number. An "Rps" without its identification ends the loop.
      if (TVexaXmlNode* RpsNo = Filho(InfDecl, "Rps")) {
        TVexaXmlNode* Ident = Filho(RpsNo, "IdentificacaoRps");
        if (Ident == nullptr) break;
        Rps = RpsDaResposta(Ident);
      }
      // Set after the assignment from RpsDaResposta, which replaces the whole structure and would
      // wipe a provider stored earlier. Both lookups below use it along with the number.
      Rps.CnpjPrestador = abrasf::PrestadorDaNfse(InfNfse);

      // The invoice sent from that RPS (the whole identification), else the one of
      // that NFS-e number; each takes one NFS-e of the answer.
      TNotaFiscal* nota = !Rps.Numero.empty() ? enviadas.PorRps(Rps)
                                              : enviadas.PorNfse(Response.NumeroNota, Rps.CnpjPrestador);
      // The summary is added before the invoice is loaded, and its file name is completed at the
      // end of the pass, once saving is done.
      TNFSeResumoCollectionItem& resumo = Response.Resumos().New();
      resumo.NumeroNota = Response.NumeroNota;
      resumo.CodigoVerificacao = Response.CodigoVerificacao;
      resumo.NumeroRps = Rps.Numero;
      resumo.SerieRps = Rps.Serie;

      // The whole CompNfse is handed over, not just its "Nfse". With a null nota the data goes
      // into a new invoice in the list; otherwise it goes into the matched one.
      TNotaFiscal& carregada = CarregarXmlNfse(nota, *Comp);
      SalvarXmlNfse(carregada);
      resumo.NomeArq = carregada.NomeArq;
    }
  });
}

// ANotasEnviadas: the invoices the NFS-e may go into (nullptr: a page, a new invoice).
template <class TResposta>
static bool PreencherNotaResposta(TVexaNFSeProviderABRASFv2& p, TVexaXmlNode* Node, TVexaXmlNode* parentNode,
                                  TResposta& Response, TVexaTipoCampo FormatoDataEmissao,
                                  TIndiceNotas* ANotasEnviadas) {
  // Reads one NFS-e for both the lot query and the paged queries. The two checks that return false
  // come before the first write to Response, so a false result leaves no half-filled summary
  // behind and the caller can simply record its error.
  TVexaXmlNode* InfNfse = Filho(Node, "InfNfse");
  if (InfNfse == nullptr) return false;
  const std::string NumNfse = LerStr(InfNfse, "Numero");
  const std::string CodVerif = LerStr(InfNfse, "CodigoVerificacao");
  const TDateTime DataEmissao = LerData(InfNfse, "DataEmissao", FormatoDataEmissao);

  TVexaXmlNode* InfDecl = InfDeclaracao(InfNfse);
  if (InfDecl == nullptr) return false;
  TRpsDaResposta Rps;
  // The nested calls let a missing "Rps" or a missing identification pass as null. Neither is a
  // failure here: the RPS fields stay empty, the summary shows no RPS, and a lookup falls back to
  // the NFS-e number.
  if (TVexaXmlNode* Ident = Filho(Filho(InfDecl, "Rps"), "IdentificacaoRps")) Rps = p.RpsDaResposta(Ident);
  // Stored after the assignment above for the same reason as in TratarRetornoEmitir: copying the
  // identification would overwrite it.
  Rps.CnpjPrestador = abrasf::PrestadorDaNfse(InfNfse);
  const std::string& NumRps = Rps.Numero;
  const std::string& SerieRps = Rps.Serie;

  TNFSeResumoCollectionItem& resumo = Response.Resumos().New();
  resumo.NumeroNota = NumNfse;
  resumo.Data = DataEmissao;
  resumo.CodigoVerificacao = CodVerif;
  resumo.NumeroRps = NumRps;
  resumo.SerieRps = SerieRps;
  // Besides the summary, the single fields of the response are filled, so after several NFS-e they
  // hold the last one read.
  Response.NumeroNota = NumNfse;
  Response.CodigoVerificacao = CodVerif;
  static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao = CodVerif;
  Response.NumeroRps = NumRps;
  Response.SerieRps = SerieRps;

  // The layout's RPS numbers have up to 15 digits: read as 64-bit.
  TNotaFiscal* nota = nullptr;
  // An RPS number that is empty, not numeric or zero gives 0 and sends the lookup to the NFS-e
  // number; "123" goes to the RPS lookup. A number such as 123456789012345 exceeds the 32-bit
  // limit of 2147483647, and a narrower conversion could not hold it.
  if (ANotasEnviadas != nullptr)
    nota = StrToInt64Def(NumRps, 0) <= 0 ? ANotasEnviadas->PorNfse(NumNfse, Rps.CnpjPrestador)
                                       : ANotasEnviadas->PorRps(Rps);
  TNotaFiscal& carregada = p.CarregarXmlNfse(nota, *parentNode);
  p.SalvarXmlNfse(carregada);
  resumo.NomeArq = carregada.NomeArq;
  // The link is taken from the loaded invoice, not from the answer's nodes, so this has to follow
  // CarregarXmlNfse.
  resumo.Link = carregada.NFSe().Link;
  Response.Link = carregada.NFSe().Link;
  return true;
}

// Builds an index for this one call, so matches are not remembered from one call to the next. A
// loop over several NFS-e should use the overload that takes a shared index, as
// LerRespostaConsultaLoteRps does.
bool TVexaNFSeProviderABRASFv2::PreencherNotaRespostaConsultaLoteRps(TVexaXmlNode* Node, TVexaXmlNode* parentNode,
                                                                     TNFSeConsultaLoteRpsResponse& Response) {
  TIndiceNotas enviadas(Componente(FAOwner).NotasFiscais());
  return PreencherNotaRespostaConsultaLoteRps(Node, parentNode, Response, enviadas);
}

bool TVexaNFSeProviderABRASFv2::PreencherNotaRespostaConsultaLoteRps(TVexaXmlNode* Node, TVexaXmlNode* parentNode,
                                                                     TNFSeConsultaLoteRpsResponse& Response,
                                                                     TIndiceNotas& ANotasEnviadas) {
  return PreencherNotaResposta(*this, Node, parentNode, Response, FpFormatoDataEmissao, &ANotasEnviadas);
}

// Passes no index because the paged reading empties the invoice list first: there is nothing left
// to match, and each NFS-e becomes a new invoice.
bool TVexaNFSeProviderABRASFv2::PreencherNotaRespostaConsultaNFSe(TVexaXmlNode* Node, TVexaXmlNode* parentNode,
                                                                  TNFSeConsultaNFSeResponse& Response) {
  return PreencherNotaResposta(*this, Node, parentNode, Response, FpFormatoDataEmissao, nullptr);
}

// ---------------------------------------------------------------------------
// Messages of the answers

bool TVexaNFSeProviderABRASFv2::VerificarAlerta(const std::string& ACodigo, const std::string& AMensagem,
                                                const std::string& ACorrecao) {
  // An alert needs the L000 code and some text, either message or correction. ("L000", "ok", "")
  // is an alert, while ("L000", "", "") is neither alert nor error.
  return (!AMensagem.empty() || !ACorrecao.empty()) && ContemL000(ACodigo);
}

bool TVexaNFSeProviderABRASFv2::VerificarErro(const std::string& ACodigo, const std::string& AMensagem,
                                              const std::string& ACorrecao) {
  // Asks for the same text as VerificarAlerta but for a code without L000. ("E10", "text", "") is
  // an error, while ("E10", "", "") satisfies neither test, so a bare code is dropped by
  // ProcessarMensagemErros.
  return !((AMensagem.empty() && ACorrecao.empty()) || ContemL000(ACodigo));
}

// Sorts the messages under one node into the alerts and errors of the response. It looks at the
// requested list, then the lot list, then the alert list, and adds to what the response already
// holds, so calling it twice on the same node would duplicate the entries.
void TVexaNFSeProviderABRASFv2::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                       const std::string& AListTag, const std::string& AMessageTag) {
  if (RootNode == nullptr) return;
  auto Mensagens = [&](TVexaXmlNode* Lista) {
    TVexaXmlNodeArray m = Lista->Childrens().FindAllAnyNs(AMessageTag);
    // The lot list holds the layout's MensagemRetornoLote.
    if (m.empty() && Lista->LocalName() == "ListaMensagemRetornoLote")
      m = Lista->Childrens().FindAllAnyNs("MensagemRetornoLote");
    // Without message children the node itself is taken as the message. This covers the fallback
    // tag "MensagemRetorno", which may hold "Codigo" and "Mensagem" directly. For a truly empty
    // list the node yields empty texts and is skipped by Classificar.
    if (m.empty()) m.push_back(Lista);
    return m;
  };
  auto Novo = [](TNFSeEventoCollection& Lista, const std::string& Codigo, const std::string& Mensagem,
                 const std::string& Correcao) {
    TNFSeEventoCollectionItem& item = Lista.New();
    item.Codigo = Codigo;
    item.Descricao = Mensagem;
    item.Correcao = Correcao;
  };
  // Decides by code and text where a message goes; one that passes neither test is left out.
  auto Classificar = [&](TVexaXmlNode* Lista) {
    for (TVexaXmlNode* msg : Mensagens(Lista)) {
      const std::string Codigo = LerStr(msg, "Codigo");
      const std::string Mensagem = LerStr(msg, "Mensagem");
      const std::string Correcao = LerStr(msg, "Correcao");
      // Drops entries with neither code nor message, including an empty list standing in for its
      // own message. A correction alone is not enough to get past this point.
      if (Codigo.empty() && Mensagem.empty()) continue;
      if (VerificarAlerta(Codigo, Mensagem, Correcao))
        Novo(Response.Alertas(), Codigo, Mensagem, Correcao);
      else if (VerificarErro(Codigo, Mensagem, Correcao))
        Novo(Response.Erros(), Codigo, Mensagem, Correcao);
    }
  };

  // The single "MensagemRetorno" is considered only when the requested list is absent.
  TVexaXmlNode* Lista = FilhoOu(RootNode, AListTag, "MensagemRetorno");
  if (Lista != nullptr) Classificar(Lista);
  // The lot list once, also when it was the list asked for.
  if (TVexaXmlNode* Lote = Filho(RootNode, "ListaMensagemRetornoLote"); Lote != nullptr && Lote != Lista)
    Classificar(Lote);
  // Entries of this list are alerts by their position, so the L000 test is not applied and only
  // the message text is required.
  if (TVexaXmlNode* Alertas = Filho(RootNode, "ListaMensagemAlertaRetorno")) {
    for (TVexaXmlNode* msg : Mensagens(Alertas)) {
      const std::string Mensagem = LerStr(msg, "Mensagem");
      if (!Mensagem.empty()) Novo(Response.Alertas(), LerStr(msg, "Codigo"), Mensagem, LerStr(msg, "Correcao"));
    }
  }
}

// ---------------------------------------------------------------------------
// Lot query

void TVexaNFSeProviderABRASFv2::PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  // Without a protocol there is nothing to ask about: the error is recorded and no message is
  // built.
  if (Response.Protocolo.empty()) {
    AdicionarErro(Response, Cod101, Desc101);
    return;
  }
  const TConfigMsgDados& md = ConfigMsgDados();
  TNFSeParamsResponse bag;
  std::string Prefixo, PrefixoTS;
  // Fills the root's namespace declaration and the two prefixes used from here on: Prefixo for the
  // elements of the message and Prefixo2 for the elements of the layout's types.
  Namespaces(md, md.ConsultarLote(), md.ConsultarLote(), bag.NameSpace, Prefixo, PrefixoTS);
  bag.Prefixo = Prefixo;
  bag.Prefixo2 = PrefixoTS;
  bag.TagEnvio = md.ConsultarLote().DocElemento;
  GerarMsgDadosConsultaLoteRps(Response, bag);
}

void TVexaNFSeProviderABRASFv2::GerarMsgDadosConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response,
                                                             TNFSeParamsResponse& Params) {
  const std::string& M = Params.Prefixo;
  std::string Corpo = Elemento(M, "Prestador",
                               IdentificacaoEmitente(Params.Prefixo2) +
                                   TextoNaMensagem(tmConsultarLote, pmFimPrestador, Params.Prefixo2)) +
                      Elemento(M, "Protocolo", Valor(Response.Protocolo));
  // The lot number goes last and only when the configuration asks for it; otherwise the protocol
  // alone identifies the lot.
  if (ConfigMsgDados().UsarNumLoteConsLote) Corpo += Elemento(M, "NumeroLote", Valor(Response.NumeroLote));
  Response.ArquivoEnvio = Elemento(M, Params.TagEnvio, Corpo, Params.NameSpace);
}

void TVexaNFSeProviderABRASFv2::TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  LerRespostaConsultaLoteRps(Response, true);
}

// Reads the lot's status and its NFS-e. LerMarcas tells whether the cancellation and substitution
// marks of each CompNfse are read too.
void TVexaNFSeProviderABRASFv2::LerRespostaConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response, bool LerMarcas) {
  // A provisional status for an answer that has text. It lasts only if the callback below does not
  // run, because the callback overwrites it with the answer's own value, even an empty one.
  if (!Response.ArquivoRetorno.empty()) Response.Situacao = "3";
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    ProcessarMensagemErros(Root, Response);
    Response.Situacao = LerStr(Root, "Situacao");
    // The status may come under either of two names; the second is tried only when the first gives
    // nothing.
    if (Response.Situacao.empty()) Response.Situacao = LerStr(Root, "SituacaoLoteRps");

    const TVexaXmlNodeArray Comps = CompNfseDaListaNfse(Root, Response);
    // Shared by the whole loop, so an invoice already matched to one NFS-e is not offered to the
    // next.
    TIndiceNotas enviadas(Componente(FAOwner).NotasFiscais());
    for (TVexaXmlNode* Comp : Comps) {
      // The marks are read before the NFS-e itself, so they are kept even if the NFS-e then turns
      // out to be unreadable.
      if (LerMarcas) {
        LerCancelamento(Comp, Response);
        LerSubstituicao(Comp, Response);
      }
      TVexaXmlNode* Nfse = NfseDoCompNfse(Comp);
      // The first unreadable NFS-e ends the reading. If the second of three fails, the first stays
      // loaded with the status "4", Cod203 is recorded and the third is not looked at.
      if (Nfse == nullptr || !PreencherNotaRespostaConsultaLoteRps(Nfse, Comp, Response, enviadas)) {
        AdicionarErro(Response, Cod203, Desc203);
        return;
      }
      // Set once an NFS-e has really been loaded, and then it outranks the status text of the
      // answer.
      Response.Situacao = "4";
    }
  });
}

// ---------------------------------------------------------------------------
// Query by RPS

void TVexaNFSeProviderABRASFv2::PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  // The RPS number is the one field that must be present; series and type go into the message as
  // they are.
  if (Response.NumeroRps.empty()) {
    AdicionarErro(Response, Cod102, Desc102);
    return;
  }
  const TConfigMsgDados& md = ConfigMsgDados();
  TNFSeParamsResponse bag;
  Namespaces(md, md.ConsultarNFSeRps(), md.ConsultarNFSeRps(), bag.NameSpace, bag.Prefixo, bag.Prefixo2);
  bag.TagEnvio = md.ConsultarNFSeRps().DocElemento;
  GerarMsgDadosConsultaporRps(Response, bag);
}

void TVexaNFSeProviderABRASFv2::GerarMsgDadosConsultaporRps(TNFSeConsultaNFSeporRpsResponse& Response,
                                                            TNFSeParamsResponse& Params) {
  const std::string& M = Params.Prefixo;
  const std::string& T = Params.Prefixo2;
  // Number, series and type together identify the RPS; they take the type prefix, while the group
  // around them takes the message prefix.
  const std::string Ident = Elemento(T, "Numero", Valor(Response.NumeroRps)) +
                            Elemento(T, "Serie", Valor(Response.SerieRps)) + Elemento(T, "Tipo", Valor(Response.TipoRps));
  Response.ArquivoEnvio = Elemento(
      M, Params.TagEnvio,
      Elemento(M, "IdentificacaoRps", Ident) +
          Elemento(M, "Prestador", IdentificacaoEmitente(T) + TextoNaMensagem(tmConsultarNFSePorRps, pmFimPrestador, T)),
      Params.NameSpace);
}

void TVexaNFSeProviderABRASFv2::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    ProcessarMensagemErros(Root, Response);
    TVexaXmlNode* ListaNfse = Filho(Root, "ListaNfse");
    // The CompNfse is accepted inside "ListaNfse" or directly under the root. Only the first one
    // matters, since the query asks for a single RPS.
    TVexaXmlNode* Comp = Filho(ListaNfse ? ListaNfse : Root, "CompNfse");
    if (Comp == nullptr) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    LerCancelamento(Comp, Response);
    LerSubstituicao(Comp, Response);
    TVexaXmlNode* Nfse = NfseDoCompNfse(Comp);
    if (Nfse == nullptr) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    TVexaXmlNode* InfNfse = Filho(Nfse, "InfNfse");
    if (InfNfse == nullptr) return;
    Response.NumeroNota = LerStr(InfNfse, "Numero");
    Response.CodigoVerificacao = LerStr(InfNfse, "CodigoVerificacao");
    static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao = Response.CodigoVerificacao;
    Response.Data = LerData(InfNfse, "DataEmissao", FpFormatoDataEmissao);

    // The invoice of that NFS-e, else the one sent from its RPS (the whole
    // identification), else a new one.
    TIndiceNotas enviadas(Componente(FAOwner).NotasFiscais());
    const std::string Prestador = abrasf::PrestadorDaNfse(InfNfse);
    // The NFS-e number is tried before the RPS, the reverse of the send answer, because here the
    // invoice may already carry its NFS-e number from an earlier reading.
    TNotaFiscal* nota = enviadas.PorNfse(Response.NumeroNota, Prestador);
    if (nota == nullptr) {
      TVexaXmlNode* InfDecl = InfDeclaracao(InfNfse);
      if (InfDecl == nullptr) return;
      // Without an "Rps" group nota stays null and the NFS-e is loaded as a new invoice. A group
      // without its identification ends the reading before anything is loaded.
      if (TVexaXmlNode* Rps = Filho(InfDecl, "Rps")) {
        TVexaXmlNode* Ident = Filho(Rps, "IdentificacaoRps");
        if (Ident == nullptr) return;
        TRpsDaResposta Identificacao = RpsDaResposta(Ident);
        // Added after the copy from RpsDaResposta, so that the lookup compares the provider along
        // with the RPS.
        Identificacao.CnpjPrestador = Prestador;
        nota = enviadas.PorRps(Identificacao);
      }
    }
    SalvarXmlNfse(CarregarXmlNfse(nota, *Comp));
  });
}

// ---------------------------------------------------------------------------
// NFS-e queries

void TVexaNFSeProviderABRASFv2::PrepararConsultaNFSe(TNFSeConsultaNFSeResponse& Response) {
  // Stores in Metodo the service to call and hands over to its Preparar method. Number, range and
  // period share the range service. The kinds this layout does not serve still get their Metodo,
  // but also Cod001, and no message is built.
  switch (Response.InfConsultaNFSe().tpConsulta) {
    case tcPorNumero:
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
      AdicionarErro(Response, Cod001, Desc001);
      break;
    default:
      Response.Metodo = tmConsultarNFSe;
      AdicionarErro(Response, Cod001, Desc001);
      break;
  }
}

void TVexaNFSeProviderABRASFv2::GerarMsgDadosConsultaNFSe(TNFSeConsultaNFSeResponse& Response,
                                                          TNFSeParamsResponse& Params) {
  switch (Response.InfConsultaNFSe().tpConsulta) {
    case tcPorFaixa:
    case tcPorPeriodo: GerarMsgDadosConsultaNFSeporFaixa(Response, Params); break;
    case tcServicoPrestado: GerarMsgDadosConsultaNFSeServicoPrestado(Response, Params); break;
    case tcServicoTomado: GerarMsgDadosConsultaNFSeServicoTomado(Response, Params); break;
    default: AdicionarErro(Response, Cod001, Desc001); break;
  }
}

// Signing follows the same grouping as the preparation: number, range and period use the settings
// of the range query.
void TVexaNFSeProviderABRASFv2::AssinarConsultaNFSe(TNFSeConsultaNFSeResponse& Response) {
  switch (Response.InfConsultaNFSe().tpConsulta) {
    case tcPorNumero:
    case tcPorFaixa:
    case tcPorPeriodo: AssinarConsultaNFSeporFaixa(Response); break;
    case tcServicoPrestado: AssinarConsultaNFSeServicoPrestado(Response); break;
    case tcServicoTomado: AssinarConsultaNFSeServicoTomado(Response); break;
    default: AdicionarErro(Response, Cod001, Desc001); break;
  }
}

// The three branches end in TratarRetornoConsultaPaginada; they differ in whether an answer
// without "ListaNfse" is accepted.
void TVexaNFSeProviderABRASFv2::TratarRetornoConsultaNFSe(TNFSeConsultaNFSeResponse& Response) {
  switch (Response.InfConsultaNFSe().tpConsulta) {
    case tcPorNumero:
    case tcPorFaixa:
    case tcPorPeriodo: TratarRetornoConsultaNFSeporFaixa(Response); break;
    case tcServicoPrestado: TratarRetornoConsultaNFSeServicoPrestado(Response); break;
    case tcServicoTomado: TratarRetornoConsultaNFSeServicoTomado(Response); break;
    default: AdicionarErro(Response, Cod001, Desc001); break;
  }
}

// Fills only the namespace and the prefixes. TagEnvio stays unset because the paged messages pass
// their root name to MensagemPaginada themselves.
void TVexaNFSeProviderABRASFv2::PrepararBagConsulta(const TDocElement& Doc, TNFSeParamsResponse& Params) const {
  Namespaces(ConfigMsgDados(), Doc, Doc, Params.NameSpace, Params.Prefixo, Params.Prefixo2);
}

namespace {

// The parts shared by the services rendered and taken bodies: the NFS-e number and the
// period.
std::string NumeroEPeriodo(const TInfConsultaNFSe& inf, const std::string& M) {
  // Either part may be missing, so the result can be empty and the query then goes out without
  // these filters.
  std::string Corpo;
  const std::string Numero = OnlyNumber(inf.NumeroIniNFSe);
  if (!Numero.empty()) Corpo += Elemento(M, "NumeroNfse", Numero);
  // A date counts as set when it is above zero, and both ends are needed: with only an initial
  // date the whole period is left out. The group's name tells whether the dates are of competence
  // or of issue.
  if (inf.DataInicial > 0 && inf.DataFinal > 0)
    Corpo += Elemento(M, inf.tpPeriodo == tpCompetencia ? "PeriodoCompetencia" : "PeriodoEmissao",
                      Elemento(M, "DataInicial", FormatDateTime("yyyy-mm-dd", inf.DataInicial)) +
                          Elemento(M, "DataFinal", FormatDateTime("yyyy-mm-dd", inf.DataFinal)));
  return Corpo;
}

// A paged query message: the root Raiz, the issuer in Parte, the prepared body and the
// page.
std::string MensagemPaginada(const std::string& Raiz, const std::string& Parte, const std::string& Emitente,
                             const TNFSeParamsResponse& Params, int Pagina) {
  // Params.Xml is inserted unchanged between the issuer and the page, so the caller must have
  // completed it, with the elements already in their final order.
  const std::string& M = Params.Prefixo;
  return Elemento(M, Raiz,
                  Elemento(M, Parte, Emitente) + Params.Xml + Elemento(M, "Pagina", std::to_string(Pagina)),
                  Params.NameSpace);
}

// A party group ("Tomador", "Intermediario", "Prestador") when its document is set.
std::string Parte(const std::string& Tag, const std::string& CpfCnpj, const std::string& InscMun,
                  const std::string& M, const std::string& T) {
  // The document decides: a municipal registration without a CNPJ or CPF produces no group.
  return CpfCnpj.empty() ? std::string() : Elemento(M, Tag, GrupoCpfCnpj(CpfCnpj, InscMun, T));
}

}  // namespace

void TVexaNFSeProviderABRASFv2::PrepararConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) {
  // Set here as well as in PrepararConsultaNFSe, so the method does not depend on having been
  // reached through it.
  Response.Metodo = tmConsultarNFSePorFaixa;
  TNFSeParamsResponse bag;
  PrepararBagConsulta(ConfigMsgDados().ConsultarNFSePorFaixa(), bag);
  const TInfConsultaNFSe& inf = Response.InfConsultaNFSe();
  const std::string Inicial = OnlyNumber(inf.NumeroIniNFSe);
  const std::string Final = OnlyNumber(inf.NumeroFinNFSe);
  std::string Faixa = Elemento(bag.Prefixo2, "NumeroNfseInicial", Inicial);
  // The ends are compared as text. A query from 10 to 10 sends only the initial number unless the
  // configuration wants both; from 10 to 12 sends both.
  if (Inicial != Final || ConfigGeral().ConsultaPorFaixaPreencherNumNfseFinal)
    Faixa += Elemento(bag.Prefixo2, "NumeroNfseFinal", Final);
  // The finished range travels in bag.Xml, from where MensagemPaginada places it after the issuer.
  bag.Xml = Elemento(bag.Prefixo, "Faixa", Faixa);
  GerarMsgDadosConsultaNFSeporFaixa(Response, bag);
}

void TVexaNFSeProviderABRASFv2::GerarMsgDadosConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response,
                                                                  TNFSeParamsResponse& Params) {
  const std::string& T = Params.Prefixo2;
  Response.ArquivoEnvio = MensagemPaginada(
      "ConsultarNfseFaixaEnvio", "Prestador",
      IdentificacaoEmitente(T) + TextoNaMensagem(tmConsultarNFSePorFaixa, pmFimPrestador, T), Params,
      Response.InfConsultaNFSe().Pagina);
}

// The configuration supplies both the switch for signing this message and the description of its
// elements, so the two must refer to the same service.
void TVexaNFSeProviderABRASFv2::AssinarConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) {
  AssinarMensagem(Response, ConfigAssinar().ConsultarNFSePorFaixa, ConfigMsgDados().ConsultarNFSePorFaixa());
}

// False makes "ListaNfse" mandatory: an answer without it is recorded as Cod202.
void TVexaNFSeProviderABRASFv2::TratarRetornoConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) {
  TratarRetornoConsultaPaginada(Response, false);
}

void TVexaNFSeProviderABRASFv2::PrepararConsultaNFSeServicoPrestado(TNFSeConsultaNFSeResponse& Response) {
  Response.Metodo = tmConsultarNFSeServicoPrestado;
  TNFSeParamsResponse bag;
  PrepararBagConsulta(ConfigMsgDados().ConsultarNFSeServicoPrestado(), bag);
  const TInfConsultaNFSe& inf = Response.InfConsultaNFSe();
  const std::string& M = bag.Prefixo;
  const std::string& T = bag.Prefixo2;
  // The issuer is the provider in this query and is added later as "Prestador", so the filters
  // prepared here name only the other parties.
  bag.Xml = NumeroEPeriodo(inf, M) + Parte("Tomador", inf.CNPJTomador, inf.IMTomador, M, T) +
            Parte("Intermediario", inf.CNPJInter, inf.IMInter, M, T);
  GerarMsgDadosConsultaNFSeServicoPrestado(Response, bag);
}

void TVexaNFSeProviderABRASFv2::GerarMsgDadosConsultaNFSeServicoPrestado(TNFSeConsultaNFSeResponse& Response,
                                                                         TNFSeParamsResponse& Params) {
  const std::string& T = Params.Prefixo2;
  Response.ArquivoEnvio = MensagemPaginada(
      "ConsultarNfseServicoPrestadoEnvio", "Prestador",
      IdentificacaoEmitente(T) + TextoNaMensagem(tmConsultarNFSeServicoPrestado, pmFimPrestador, T), Params,
      Response.InfConsultaNFSe().Pagina);
}

void TVexaNFSeProviderABRASFv2::AssinarConsultaNFSeServicoPrestado(TNFSeConsultaNFSeResponse& Response) {
  AssinarMensagem(Response, ConfigAssinar().ConsultarNFSeServicoPrestado,
                  ConfigMsgDados().ConsultarNFSeServicoPrestado());
}

void TVexaNFSeProviderABRASFv2::TratarRetornoConsultaNFSeServicoPrestado(TNFSeConsultaNFSeResponse& Response) {
  TratarRetornoConsultaPaginada(Response, false);
}

void TVexaNFSeProviderABRASFv2::PrepararConsultaNFSeServicoTomado(TNFSeConsultaNFSeResponse& Response) {
  Response.Metodo = tmConsultarNFSeServicoTomado;
  TNFSeParamsResponse bag;
  PrepararBagConsulta(ConfigMsgDados().ConsultarNFSeServicoTomado(), bag);
  const TInfConsultaNFSe& inf = Response.InfConsultaNFSe();
  const std::string& M = bag.Prefixo;
  const std::string& T = bag.Prefixo2;
  // Here the provider is an optional filter, since the issuer is the one asking. The group is not
  // built with Parte because the text of TextoNaMensagem has to fall inside it, at its end.
  const std::string Prestador =
      inf.CNPJPrestador.empty()
          ? std::string()
          : Elemento(M, "Prestador",
                     GrupoCpfCnpj(inf.CNPJPrestador, inf.IMPrestador, T) +
                         TextoNaMensagem(tmConsultarNFSeServicoTomado, pmFimPrestador, T));
  // The order of the filters is the order in the message: number and period, provider, taker,
  // intermediary.
  bag.Xml = NumeroEPeriodo(inf, M) + Prestador +
            Parte("Tomador", inf.CNPJTomador, inf.IMTomador, M, T) +
            Parte("Intermediario", inf.CNPJInter, inf.IMInter, M, T);
  GerarMsgDadosConsultaNFSeServicoTomado(Response, bag);
}

void TVexaNFSeProviderABRASFv2::GerarMsgDadosConsultaNFSeServicoTomado(TNFSeConsultaNFSeResponse& Response,
                                                                       TNFSeParamsResponse& Params) {
  // The issuer goes out as "Consulente". It gets no text from TextoNaMensagem, which for this
  // service was already asked for inside the "Prestador" filter.
  Response.ArquivoEnvio = MensagemPaginada("ConsultarNfseServicoTomadoEnvio", "Consulente", IdentificacaoEmitente(Params.Prefixo2), Params,
                                           Response.InfConsultaNFSe().Pagina);
}

void TVexaNFSeProviderABRASFv2::AssinarConsultaNFSeServicoTomado(TNFSeConsultaNFSeResponse& Response) {
  AssinarMensagem(Response, ConfigAssinar().ConsultarNFSeServicoTomado, ConfigMsgDados().ConsultarNFSeServicoTomado());
}

// True lets an answer without "ListaNfse" pass, with the CompNfse nodes then sought directly under
// the root.
void TVexaNFSeProviderABRASFv2::TratarRetornoConsultaNFSeServicoTomado(TNFSeConsultaNFSeResponse& Response) {
  TratarRetornoConsultaPaginada(Response, true);
}

// Names the elements that are opened one at a time for the paged queries.
// TratarRetornoConsultaPaginada passes the same name to LerResposta, so a change here has to be
// made there too.
std::vector<std::string> TVexaNFSeProviderABRASFv2::ElementosLidosUmAUm(TMetodo AMetodo) const {
  switch (AMetodo) {
    case tmConsultarNFSePorFaixa:
    case tmConsultarNFSeServicoPrestado:
    case tmConsultarNFSeServicoTomado: return {"CompNfse"};
    default: return {};
  }
}

// Reads one page for the range, rendered and taken queries. The invoice list is emptied before the
// answer is parsed, so an answer with errors or without NFS-e also leaves it empty, and a caller
// that needs the earlier invoices must keep them beforehand.
void TVexaNFSeProviderABRASFv2::TratarRetornoConsultaPaginada(TNFSeConsultaNFSeResponse& Response,
                                                              bool SemListaLeRaiz) {
  // The list holds exactly this answer page afterwards.
  Componente(FAOwner).NotasFiscais().Clear();
  // A page may carry many NFS-e: each is built from the answer's text when it is read.
  LerResposta(Response, {"CompNfse"}, [&](TVexaXmlNode* Root) {
    ProcessarMensagemErros(Root, Response);
    TVexaXmlNode* ListaNfse = Filho(Root, "ListaNfse");
    // A missing list is an error only when the root may not take its place.
    if (ListaNfse == nullptr && !SemListaLeRaiz) {
      AdicionarErro(Response, Cod202, Desc202);
      return;
    }
    if (ListaNfse != nullptr) ProcessarMensagemErros(ListaNfse, Response);
    // With no list, the root is searched instead; this is reached only when SemListaLeRaiz is
    // true.
    const TVexaXmlNodeArray Comps = (ListaNfse ? ListaNfse : Root)->Childrens().FindAllAnyNs("CompNfse");
    if (Comps.empty()) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    for (TVexaXmlNode* Fechado : Comps) {
      // Parte lives for one pass of the loop and receives the opened content, so pointers into
      // Comp must not be kept beyond it. This also means that only one NFS-e of the page is held
      // open at a time.
      TVexaXmlDocument Parte;
      TVexaXmlNode* Comp = Aberto(Fechado, Parte);
      LerCancelamento(Comp, Response);
      LerSubstituicao(Comp, Response);
      TVexaXmlNode* Nfse = NfseDoCompNfse(Comp);
      if (Nfse == nullptr) return;
      // One unreadable NFS-e ends the page: those before it stay in the list and those after it
      // are not read.
      if (!PreencherNotaRespostaConsultaNFSe(Nfse, Comp, Response)) {
        AdicionarErro(Response, Cod203, Desc203);
        return;
      }
    }
  });
}

// ---------------------------------------------------------------------------
// Cancellation and substitution marks

void TVexaNFSeProviderABRASFv2::LerCancelamento(TVexaXmlNode* ANode, TNFSeWebserviceResponse& Response) {
  // Without the mark nothing is changed, not even cleared. In an answer with several CompNfse the
  // fields therefore keep the values of the last one that had the mark.
  TVexaXmlNode* NfseCancelamento = Filho(ANode, "NfseCancelamento");
  if (NfseCancelamento == nullptr) return;
  TVexaXmlNode* Confirmacao = FilhoOu(NfseCancelamento, "Confirmacao", "ConfirmacaoCancelamento");
  Response.DataCanc = LerData(Confirmacao, "DataHora", FpFormatoDataHora);
  // The date decides: a mark without a usable date does not count as a cancellation, and the
  // description stays empty.
  Response.SucessoCanc = Response.DataCanc > 0;
  Response.DescSituacao.clear();
  if (Response.DataCanc > 0 && Response.SucessoCanc) Response.DescSituacao = "Nota Cancelada";
}

void TVexaNFSeProviderABRASFv2::LerSubstituicao(TVexaXmlNode* ANode, TNFSeWebserviceResponse& Response) {
  abrasf::LerMarcaSubstituicao(ANode, Response);
}

// ---------------------------------------------------------------------------
// Cancellation

void TVexaNFSeProviderABRASFv2::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  // The checks stop at the first missing field, so one call reports one error. They run before the
  // bag is built, and ArquivoEnvio is not written when one of them fails.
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
  // The cancellation's own namespace again, on the signed element.
  if (!Doc.xmlns.empty())
    bag.NameSpace2 = (md.Prefixo.empty() ? " xmlns=\"" : " xmlns:" + md.Prefixo + "=\"") + Doc.xmlns + "\"";

  const TEmitenteConfNFSe& e = Componente(FAOwner).Configuracoes().Geral().Emitente();
  // Built from the issuer's registrations and the NFS-e number. GerarMsgDadosCancelaNFSe puts it
  // on "InfPedidoCancelamento", together with the repeated namespace.
  bag.IdAttr = DefinirIDCancelamento(OnlyNumber(e.CNPJ), OnlyNumber(e.InscMun), Valor(inf.NumeroNFSe));

  const TConfigGeral& g = ConfigGeral();
  // The series is demanded only when the configuration says so. With the flag off, bag.Serie stays
  // empty and adds nothing to the message; the reason and the verification code below work the
  // same way.
  if (g.CancPreencherSerieNfse) {
    if (inf.SerieNFSe.empty()) {
      AdicionarErro(Response, Cod112, Desc112);
      return;
    }
    bag.Serie = Elemento(bag.Prefixo2, "Serie", Valor(Trim(inf.SerieNFSe)));
  }
  // The reason is written with the message prefix, unlike the series, which takes the type prefix.
  if (g.CancPreencherMotivo) {
    if (inf.MotCancelamento.empty()) {
      AdicionarErro(Response, Cod110, Desc110);
      return;
    }
    bag.Motivo = Elemento(bag.Prefixo, "MotivoCancelamento", Valor(Trim(inf.MotCancelamento)));
  }
  if (g.CancPreencherCodVerificacao) {
    if (inf.CodVerificacao.empty()) {
      AdicionarErro(Response, Cod117, Desc117);
      return;
    }
    bag.CodigoVerificacao = Elemento(bag.Prefixo, "CodigoVerificacao", Valor(Trim(inf.CodVerificacao)));
  }
  // Reached only when the fields the configuration demands are present, so the builder does no
  // checks of its own.
  GerarMsgDadosCancelaNFSe(Response, bag);
}

void TVexaNFSeProviderABRASFv2::GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response,
                                                         TNFSeParamsResponse& Params) {
  const std::string& M = Params.Prefixo;
  const std::string& T = Params.Prefixo2;
  const TInfCancelamento& inf = Response.InfCancelamento();
  // The optional pieces arrive as finished elements, or empty, and have fixed places: the series
  // right after the number, the verification code last, and the reason after the cancellation code
  // in the group below.
  const std::string Identificacao = Elemento(T, "Numero", Valor(inf.NumeroNFSe)) + Params.Serie +
                                    IdentificacaoEmitente(T) +
                                    TextoNaMensagem(tmCancelarNFSe, pmCancelamentoAntesMunicipio, T) +
                                    Elemento(T, "CodigoMunicipio", CodigoMunicipioCancelamento(inf)) +
                                    Params.CodigoVerificacao;
  const std::string InfPedido = Elemento(T, "IdentificacaoNfse", Identificacao) +
                                Elemento(T, "CodigoCancelamento", Valor(inf.CodCancelamento)) + Params.Motivo;
  // The Id and the second namespace go on "InfPedidoCancelamento", while the root gets the
  // ordinary namespace. Shifting them to another level would change which element the Id names.
  Response.ArquivoEnvio =
      Elemento(M, "CancelarNfseEnvio",
               Elemento(T, "Pedido", Elemento(T, "InfPedidoCancelamento", InfPedido, Params.IdAttr + Params.NameSpace2)),
               Params.NameSpace);
}

// The municipality comes from the cancellation request, not from the issuer's configuration.
std::string TVexaNFSeProviderABRASFv2::CodigoMunicipioCancelamento(const TInfCancelamento& AInf) {
  return std::to_string(AInf.CodMunicipio);
}

// Walks down the groups of the answer, collecting messages on the root and on the return group.
// Cod209 means the return group is missing and Cod210 that it has no "NfseCancelamento"; only past
// both is the confirmation date examined.
void TVexaNFSeProviderABRASFv2::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    ProcessarMensagemErros(Root, Response);
    TVexaXmlNode* Ret = FilhoOu(Root, "RetCancelamento", "RetornoCancelamento");
    if (Ret == nullptr) {
      AdicionarErro(Response, Cod209, Desc209);
      return;
    }
    ProcessarMensagemErros(Ret, Response);
    TVexaXmlNode* NfseCancelamento = Filho(Ret, "NfseCancelamento");
    if (NfseCancelamento == nullptr) {
      AdicionarErro(Response, Cod210, Desc210);
      return;
    }

    TRetCancelamento& rc = Response.RetCancelamento();
    TVexaXmlNode* Confirmacao = FilhoOu(NfseCancelamento, "Confirmacao", "ConfirmacaoCancelamento");
    // Some answers may put the date directly in "NfseCancelamento", so that node stands in when
    // there is no confirmation group.
    if (Confirmacao == nullptr) Confirmacao = NfseCancelamento;
    rc.DataHora = LerData(Confirmacao, "DataHora", FpFormatoDataHora);

    // The echoed request: read when present, the reading stops where it is incomplete.
    [&] {
      // A return inside this inner lambda leaves only the lambda. The confirmation below is still
      // judged by its date, even if the echoed request is missing or cut short.
      TVexaXmlNode* Pedido = FilhoOu(Confirmacao, "Pedido", "PedidoCancelamento");
      if (Pedido == nullptr) Pedido = Confirmacao;
      TVexaXmlNode* InfPedido = Filho(Pedido, "InfPedidoCancelamento");
      if (InfPedido == nullptr) return;
      rc.Pedido().InfID.ID = ObterConteudoTag(InfPedido->Attributes().Items(IdAttrAssinatura()));
      rc.Pedido().CodigoCancelamento = LerStr(InfPedido, "CodigoCancelamento");
      TVexaXmlNode* Ident = Filho(InfPedido, "IdentificacaoNfse");
      if (Ident == nullptr) return;
      TIdentificacaoNfse& id = rc.Pedido().IdentificacaoNfse;
      id.Numero = LerStr(Ident, "Numero");
      // The document comes either in a "CpfCnpj" group or as a bare "Cnpj". A CPF is stored in the
      // same Cnpj field, so that field may hold either kind.
      if (TVexaXmlNode* CpfCnpj = Filho(Ident, "CpfCnpj")) {
        id.Cnpj = LerStr(CpfCnpj, "Cnpj");
        if (id.Cnpj.empty()) id.Cnpj = LerStr(CpfCnpj, "Cpf");
      } else {
        id.Cnpj = LerStr(Ident, "Cnpj");
      }
      id.InscricaoMunicipal = LerStr(Ident, "InscricaoMunicipal");
      id.CodigoMunicipio = LerStr(Ident, "CodigoMunicipio");
    }();

    // Only a date above zero confirms the cancellation; the success texts and the saved proof
    // depend on it and not on the absence of error messages.
    if (rc.DataHora > 0) {
      rc.Sucesso = "Sim";
      rc.Situacao = "Cancelado";
      // The request as sent and the confirmation as received, with both signatures.
      const abrasf::TComprovanteCancelamento prova =
          abrasf::ComprovanteCancelamento(Response.ArquivoEnvio, IdAttrAssinatura(), *NfseCancelamento,
                                          rc.Pedido().InfID.ID, Response.InfCancelamento().NumeroNFSe);
      // Saved under the name that came with the proof. The echoed Id handed to it can be empty
      // when the answer did not repeat the request, so the NFS-e number is passed as well.
      SalvarXmlCancelamento(prova.Nome, prova.Xml, Response.PathNome);
    } else {
      // An answer without the date of the cancellation does not confirm it.
      rc.Sucesso.clear();
      rc.Situacao.clear();
      AdicionarErro(Response, Cod204, Desc204);
    }
  });
}

// ---------------------------------------------------------------------------
// Substitution

void TVexaNFSeProviderABRASFv2::PrepararSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response) {
  MontarSubstituicao(Response);
}

void TVexaNFSeProviderABRASFv2::GerarMsgDadosSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response,
                                                           TNFSeParamsResponse& Params) {
  // The cancellation request comes first and the replacing RPS after it, both inside
  // "SubstituicaoNfse". Response.PedCanc must therefore be complete before this call.
  const std::string& M = Params.Prefixo;
  Response.ArquivoEnvio = Elemento(
      M, Params.TagEnvio, Elemento(M, "SubstituicaoNfse", Response.PedCanc + Params.Xml, Params.IdAttr),
      Params.NameSpace);
}

// Reads the replaced NFS-e first and the replacing one second. If the second is missing, the first
// stays loaded and its fields stay filled, with an error recorded next to them.
void TVexaNFSeProviderABRASFv2::TratarRetornoSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response) {
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    ProcessarMensagemErros(Root, Response);
    TVexaXmlNode* Ret = Filho(Root, "RetSubstituicao");
    if (Ret == nullptr) {
      AdicionarErro(Response, Cod205, Desc205);
      return;
    }
    ProcessarMensagemErros(Ret, Response);
    TVexaXmlNode* Substituida = Filho(Ret, "NfseSubstituida");
    if (Substituida == nullptr) {
      AdicionarErro(Response, Cod206, Desc206);
      return;
    }

    // The NFS-e of a node loaded into the list (the invoice of that NFS-e number and
    // provider, else a new one); false (with X203) without "CompNfse".
    TIndiceNotas enviadas(Componente(FAOwner).NotasFiscais());
    // One lambda serves both nodes and shares the index above, so the two NFS-e of the answer are
    // matched against the same record of invoices already taken.
    auto Localizar = [&](TVexaXmlNode* No, std::string& Numero) {
      TVexaXmlNode* Comp = Filho(No, "CompNfse");
      if (Comp == nullptr) {
        AdicionarErro(Response, Cod203, Desc203);
        return false;
      }
      // Cleared first so that an old number cannot survive. If the NFS-e has no "Numero", the
      // result is still true, but Numero stays empty and nothing is loaded.
      Numero.clear();
      TVexaXmlNode* InfNfse = Filho(Filho(Comp, "Nfse"), "InfNfse");
      if (TVexaXmlNode* N = Filho(InfNfse, "Numero")) {
        Numero = ObterConteudoTag(N, tcStr).AsString();
        SalvarXmlNfse(CarregarXmlNfse(enviadas.PorNfse(Numero, abrasf::PrestadorDaNfse(InfNfse)), *Comp));
      }
      return true;
    };

    if (!Localizar(Substituida, Response.NumNotaSubstituida)) return;
    TVexaXmlNode* Nfse = Filho(Filho(Substituida, "CompNfse"), "Nfse");
    if (Nfse == nullptr) return;
    // Verification code and issue date are those of the replaced NFS-e; the replacing one
    // contributes only its number to the response and is otherwise found in the invoice list.
    Response.CodigoVerificacao = LerStr(Filho(Nfse, "InfNfse"), "CodigoVerificacao");
    static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao = Response.CodigoVerificacao;
    Response.Data = LerData(Filho(Nfse, "InfNfse"), "DataEmissao", FpFormatoDataEmissao);

    TVexaXmlNode* Substituidora = Filho(Ret, "NfseSubstituidora");
    if (Substituidora == nullptr) {
      AdicionarErro(Response, Cod207, Desc207);
      return;
    }
    if (!Localizar(Substituidora, Response.NumNotaSubstituidora)) return;
    // Copied to the base class too, for code that sees the response only through
    // TNFSeWebserviceResponse.
    static_cast<TNFSeWebserviceResponse&>(Response).NumNotaSubstituidora = Response.NumNotaSubstituidora;
  });
}

// ---------------------------------------------------------------------------
// Operations the layout does not offer


QV_NAO_OFERECIDO(TVexaNFSeProviderABRASFv2, PrepararConsultaSituacao, TNFSeConsultaSituacaoResponse, "Consultar Situação")
QV_NAO_OFERECIDO_MSG(TVexaNFSeProviderABRASFv2, GerarMsgDadosConsultaSituacao, TNFSeConsultaSituacaoResponse, "Consultar Situação")
QV_NAO_OFERECIDO(TVexaNFSeProviderABRASFv2, TratarRetornoConsultaSituacao, TNFSeConsultaSituacaoResponse, "Consultar Situação")
QV_NAO_OFERECIDO(TVexaNFSeProviderABRASFv2, PrepararConsultaLinkNFSe, TNFSeConsultaLinkNFSeResponse, "Consultar Link NFSe")
QV_GANCHO_MSG(TVexaNFSeProviderABRASFv2, GerarMsgDadosConsultaLinkNFSe, TNFSeConsultaLinkNFSeResponse)
QV_GANCHO(TVexaNFSeProviderABRASFv2, TratarRetornoConsultaLinkNFSe, TNFSeConsultaLinkNFSeResponse)
QV_SERVICOS_EXTRAS_NAO_OFERECIDOS(TVexaNFSeProviderABRASFv2)


}  // namespace vexa
