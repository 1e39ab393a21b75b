/*
 * Builds the XML messages of the Agili service, posts them and turns the answers into response
 * fields and invoices. A request goes through a Preparar or GerarMsgDados method, which puts the
 * message in ArquivoEnvio or, where a required value is blank, records an error instead. The
 * client sends that text unchanged in one plain POST per operation. The matching TratarRetorno
 * method reads the answer through LerRetorno, which collects the service's errors first, and
 * CarregarNotas stores the notes it holds. The code tables at the top are shared by writing and
 * reading through the provider's methods at the end.
 */
#include "Agili.Provider.hpp"

#include <functional>

#include "Agili.GravarXml.hpp"
#include "Agili.LerXml.hpp"
#include "VexaDFe.Conversao.hpp"
#include "VexaDFe.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::agili {

// In these tables the texts and the enum values pair up by position: "0" with snNao, "1" with
// snSim. A new code has to be added at the same place in both lists, and in both directions, or
// later pairs shift.
std::string SimNaoToStr(TnfseSimNao t) { return EnumeradoToStr(t, {"0", "1"}, {snNao, snSim}); }
TnfseSimNao StrToSimNao(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, {"0", "1"}, {snNao, snSim}); }

std::string RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t) {
  // Having no special regime writes as an empty text, while the reading table below knows it as
  // "-1". The other four codes are the same both ways.
  return EnumeradoToStr(
      t, {"", "-2", "-4", "-5", "-6"},
      {retNenhum, retEstimativa, retCooperativa, retMicroempresarioIndividual, retMicroempresarioEmpresaPP});
}
TnfseRegimeEspecialTributacao StrToRegimeEspecialTributacao(bool& ok, std::string_view s) {
  return StrToEnumerado(
      ok, s, {"-1", "-2", "-4", "-5", "-6"},
      {retNenhum, retEstimativa, retCooperativa, retMicroempresarioIndividual, retMicroempresarioEmpresaPP});
}
std::string RegimeEspecialTributacaoDescricao(TnfseRegimeEspecialTributacao t) {
  // retNenhum has no entry here, so only the four real regimes have a description. The number at
  // the start of each text is the code without its minus sign.
  return EnumeradoToStr(t,
                        {"2 - Estimativa", "4 - Cooperativa", "5 - Microempresário Individual (MEI)",
                         "6 - Microempresário e Empresa de Pequeno Porte (ME EPP)"},
                        {retEstimativa, retCooperativa, retMicroempresarioIndividual, retMicroempresarioEmpresaPP});
}

std::string ResponsavelRetencaoToStr(TnfseResponsavelRetencao t) {
  // The order follows the service's codes, not the parties' usual order: "-1" is the taker, "-2"
  // the intermediary and "-3" the provider of the service.
  return EnumeradoToStr(t, {"-1", "-2", "-3"}, {rtTomador, rtIntermediario, rtPrestador});
}
TnfseResponsavelRetencao StrToResponsavelRetencao(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, {"-1", "-2", "-3"}, {rtTomador, rtIntermediario, rtPrestador});
}

std::string ExigibilidadeISSToStr(TnfseExigibilidadeISS t) {
  return EnumeradoToStr(t, {"-1", "-2", "-3", "-4", "-5", "-6", "-7", "-8"},
                        {exiExigivel, exiNaoIncidencia, exiIsencao, exiExportacao, exiImunidade,
                         exiSuspensaDecisaoJudicial, exiSuspensaProcessoAdministrativo, exiISSFixo});
}
// "-8" reads back as the fixed ISS it was written for, so a note keeps its kind.
TnfseExigibilidadeISS StrToExigibilidadeISS(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, {"-1", "-2", "-3", "-4", "-5", "-6", "-7", "-8"},
                        {exiExigivel, exiNaoIncidencia, exiIsencao, exiExportacao, exiImunidade,
                         exiSuspensaDecisaoJudicial, exiSuspensaProcessoAdministrativo, exiISSFixo});
}

// The codes are not consecutive, so they cannot be worked out from the enum's order and have to be
// listed.
std::string TipoRPSToStr(TTipoRPS t) { return EnumeradoToStr(t, {"-2", "-4", "-5"}, {trRPS, trNFConjugada, trCupom}); }
TTipoRPS StrToTipoRPS(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, {"-2", "-4", "-5"}, {trRPS, trNFConjugada, trCupom});
}

}  // namespace vexa::agili

namespace vexa {

namespace {


// Nothing refers to this object by name: its construction during static initialisation is what
// registers the provider under proAgili. If the object were removed as unused, the provider could
// no longer be found through that registration.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderAgili> RegAgili(proAgili);

constexpr const char* kSchema = "nfse_v_1.00.xsd";
// A finished XML element, not a bare value, so it is appended as it stands. Passing it through
// Valor would escape its angle brackets and turn it into text.
constexpr const char* kVersao = "<Versao>1.00</Versao>";

// <ATag>AConteudo</ATag>, the content as it is.
std::string Grupo(const std::string& ATag, const std::string& AConteudo) {
  // Meant for content that is already XML, such as nested groups. Free text must go through Valor
  // below, or an ampersand in it would break the message.
  return abrasf::Elemento("", ATag, AConteudo);
}

// <ATag>AValor</ATag> with the value escaped as XML text.
std::string Valor(const std::string& ATag, std::string_view AValor) { return Grupo(ATag, EscaparTextoXml(AValor)); }


}  // namespace

// ---------------------------------------------------------------------------------------
// Client

TVexaNFSeXWebserviceAgili::TVexaNFSeXWebserviceAgili(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL)
    : TVexaNFSeXWebserviceNoSoap(AOwner, AMetodo, AURL, "POST", "application/xml") {}

// The operations share this one call, because the message names the operation by its root element
// and the address was chosen when the client was made. The message is kept in FPMsgOrig before
// sending, and no header or extra namespace text is passed on.
std::string TVexaNFSeXWebserviceAgili::Enviar(const std::string& AMSG) {
  FPMsgOrig = AMSG;
  return Executar("", AMSG, {}, {});
}

// The first argument, unnamed in these methods, is the header other layouts send. It is ignored
// here, and the message goes out alone.
std::string TVexaNFSeXWebserviceAgili::Recepcionar(const std::string&, const std::string& AMSG) { return Enviar(AMSG); }
std::string TVexaNFSeXWebserviceAgili::GerarNFSe(const std::string&, const std::string& AMSG) { return Enviar(AMSG); }
std::string TVexaNFSeXWebserviceAgili::ConsultarLote(const std::string&, const std::string& AMSG) {
  return Enviar(AMSG);
}
std::string TVexaNFSeXWebserviceAgili::ConsultarNFSePorRps(const std::string&, const std::string& AMSG) {
  return Enviar(AMSG);
}
std::string TVexaNFSeXWebserviceAgili::ConsultarNFSePorFaixa(const std::string&, const std::string& AMSG) {
  return Enviar(AMSG);
}
std::string TVexaNFSeXWebserviceAgili::Cancelar(const std::string&, const std::string& AMSG) { return Enviar(AMSG); }
std::string TVexaNFSeXWebserviceAgili::SubstituirNFSe(const std::string&, const std::string& AMSG) {
  return Enviar(AMSG);
}

// ---------------------------------------------------------------------------------------
// Provider: configuration, factories, catalogue values

void TVexaNFSeProviderAgili::Configuracao() {
  // The base configuration runs first so that the settings below replace its defaults; called
  // later, it could overwrite them.
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  g.Identificador.clear();
  g.UseCertificateHTTP = false;
  // The lot is the default way of sending. Single sending is offered too, through EnviarUnitario
  // below, and GerarMsgDadosEmitir builds a different message for it.
  g.ModoEnvio = meLoteAssincrono;
  g.DetalharServico = true;
  g.NumMinRpsEnviar = 2;
  // The range is the one NFS-e query the layout has: the component's query after a
  // cancellation asks it for the cancelled number.
  g.ConsultaPorFaixa = true;
  // The issuer is identified by an access key rather than a certificate; the key travels in each
  // IdentificacaoPrestador group as ChaveDigital.
  g.Autenticacao().RequerCertificado = false;
  g.Autenticacao().RequerChaveAcesso = true;
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  s.EnviarLoteAssincrono = true;
  s.EnviarUnitario = true;
  s.ConsultarLote = true;
  s.ConsultarRps = true;
  s.ConsultarFaixaNfse = true;
  s.CancelarNfse = true;
  s.SubstituirNfse = true;
  g.Particularidades().PermiteTagOutrasInformacoes = true;
  // Matches the layout's item list, from which the reader makes one invoice item per DadosServico
  // element.
  g.Particularidades().PermiteMaisDeUmServico = true;

  // The cancellation is signed whole, like every other message of the layout.
  TDocElement& canc = GetConfigMsgDados().CancelarNFSe();
  // The inner element's name is cleared and the document element is set to the root tag that
  // PrepararCancelaNFSe writes. The two names have to stay equal if either changes.
  canc.InfElemento.clear();
  canc.DocElemento = "CancelarNfseEnvio";

  // Every message is in the catalogue's namespace (no public default): without it no
  // operation builds anything.
  GetConfigWebServices().Exigidos = {{TExigenciaCatalogo::ecXMLNameSpace}};
  SetXmlNameSpace(NameSpaceCatalogo());
  SetNomeXSD(kSchema);
}

void TVexaNFSeProviderAgili::IniciarOperacao() {
  // After the base has started the operation, the catalogue's namespace is compared with the one
  // set for the RPS, which stands for the other messages too, as they are set together. They are
  // set again only when the two differ.
  TVexaNFSeProviderProprio::IniciarOperacao();
  // The environment may have changed since the provider was made.
  if (NameSpaceCatalogo() != GetConfigMsgDados().XmlRps().xmlns) SetXmlNameSpace(NameSpaceCatalogo());
}

// The generator receives a plain pointer to the invoice and does not own it, so the invoice must
// outlive the generator. shared_from_this also requires that the provider is already held by a
// shared_ptr.
std::unique_ptr<TNFSeWClass> TVexaNFSeProviderAgili::CriarGeradorXml(TNFSe& ANFSe) {
  auto w = TNFSeWClass::Criar<TNFSeW_Agili>(shared_from_this());
  w->NFSe = &ANFSe;
  return w;
}

// The counterpart of CriarGeradorXml, under the same lifetime rule: the reader writes into the
// given invoice through a plain pointer.
std::unique_ptr<TNFSeRClass> TVexaNFSeProviderAgili::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_Agili>(shared_from_this());
  r->NFSe = &ANFSe;
  return r;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderAgili::CriarServiceClient(TMetodo AMetodo) {
  // The address is settled before the client exists. For the range query, an address equal to the
  // lot's counts as none, so the query is not posted to an address that serves another operation.
  std::string URL = GetWebServiceURL(AMetodo);
  // An operation the catalogue leaves without address takes the lot's; the range query
  // is served at its own address only.
  if (AMetodo == tmConsultarNFSePorFaixa && URL == GetWebServiceURL(tmRecepcionar)) URL.clear();
  // A missing address is reported with the operation it belongs to, instead of building a client
  // with an empty one.
  if (URL.empty()) LevantarFaltaCatalogo(FaltaEnderecoCatalogo(AMetodo));
  return std::make_unique<TVexaNFSeXWebserviceAgili>(Owner(), AMetodo, URL);
}

// Read from the current environment at each call and not stored, which is how IniciarOperacao
// notices a change.
std::string TVexaNFSeProviderAgili::NameSpaceCatalogo() const { return WebServiceDoAmbiente().XMLNameSpace; }

// ---------------------------------------------------------------------------------------
// Requests

std::string TVexaNFSeProviderAgili::Mensagem(const std::string& ATag, const TDocElement& Doc,
                                             const std::string& AConteudo) {
  // The namespace is declared as the default one on the root, so the child elements, written
  // without a prefix, belong to it as well. The blank before xmlns separates the attribute from
  // the tag name.
  return abrasf::Elemento("", ATag, AConteudo, " xmlns=\"" + abrasf::Valor(Doc.xmlns) + "\"");
}

// The managing unit is identified by the city hall's CNPJ from the configuration. It is the first
// element inside the root of the messages built here.
std::string TVexaNFSeProviderAgili::UnidadeGestora() const {
  return Valor("UnidadeGestora", ConfiguracoesNFSeObrigatoria().Geral().CNPJPrefeitura);
}

// Combines the access key, the issuer's document and the municipal registration from the
// configuration, not from an invoice, so the same issuer is named in queries, cancellations and
// lots. The document part is inserted as ready markup and so goes through Grupo, while the two
// texts are escaped.
std::string TVexaNFSeProviderAgili::IdentificacaoPrestador() const {
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  return Grupo("IdentificacaoPrestador", Valor("ChaveDigital", e.WSChaveAcesso) +
                                             Grupo("CpfCnpj", GetCpfCnpj(e.CNPJ)) +
                                             Valor("InscricaoMunicipal", e.InscMun));
}

void TVexaNFSeProviderAgili::PrepararRps(TNotaFiscal& nota, bool, const std::string& PrefixoTS,
                                         const std::string& IdAttr) {
  // The caller's flag is dropped and false is passed whatever it was; the other arguments go on
  // unchanged.
  TVexaNFSeProviderProprio::PrepararRps(nota, false, PrefixoTS, IdAttr);
}

std::string TVexaNFSeProviderAgili::PrepararRpsParaLote(const std::string& aXml) {
  // Takes the InfDeclaracaoPrestacaoServico part out of the RPS text and puts it in a new
  // DeclaracaoPrestacaoServico, so an outer element or prologue of the stored RPS does not end up
  // inside the message.
  return Grupo("DeclaracaoPrestacaoServico", SeparaDados(aXml, "InfDeclaracaoPrestacaoServico", false, true, true));
}

// Params.Xml arrives with the prepared RPS. A single sending puts it directly under the root after
// the managing unit; a lot first wraps it with the lot number, the issuer and the count. The tag
// and namespace chosen here are also left in Params for the caller.
void TVexaNFSeProviderAgili::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  const TConfigMsgDados& m = GetConfigMsgDados();
  const bool unitario = Response.ModoEnvio == meUnitario;
  const TDocElement& doc = unitario ? m.GerarNFSe() : m.LoteRps();
  Params.TagEnvio = unitario ? "GerarNfseEnvio" : "EnviarLoteRpsEnvio";
  // An empty namespace gives no attribute at all rather than an empty xmlns, which would have a
  // meaning of its own in XML.
  Params.NameSpace = doc.xmlns.empty() ? std::string() : " xmlns=\"" + abrasf::Valor(doc.xmlns) + "\"";
  if (!unitario) {
    // The count is of the invoices loaded in the component, so it agrees with ListaRps as long as
    // the list was built from all of them. The version follows the LoteRps group and is not part
    // of it.
    const int quantidade = abrasf::Componente(FAOwner).NotasFiscais().Count();
    Params.Xml = Grupo("LoteRps", Valor("NumeroLote", Response.NumeroLote) + IdentificacaoPrestador() +
                                      Grupo("QuantidadeRps", std::to_string(quantidade)) +
                                      Grupo("ListaRps", Params.Xml)) +
                 kVersao;
  }
  Response.ArquivoEnvio = abrasf::Elemento("", Params.TagEnvio, UnidadeGestora() + Params.Xml, Params.NameSpace);
}

void TVexaNFSeProviderAgili::PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  const TDocElement& doc = GetConfigMsgDados().ConsultarLote();
  // A protocol made of blanks counts as missing. On the error the method leaves before
  // ArquivoEnvio is set, so there is no message to send. A valid protocol is sent as given,
  // without trimming.
  if (Trim(Response.Protocolo).empty()) {
    AdicionarErro(Response, Cod101, Desc101);
    return;
  }
  Response.ArquivoEnvio = Mensagem("ConsultarLoteRpsEnvio", doc,
                                   UnidadeGestora() + IdentificacaoPrestador() +
                                       Valor("Protocolo", Response.Protocolo) + kVersao);
}

void TVexaNFSeProviderAgili::PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  const TDocElement& doc = GetConfigMsgDados().ConsultarNFSeRps();
  // The three parts identify an RPS together, so none may be blank. The checks form a chain: with
  // series and type both missing, just the series is reported, and the message is built only when
  // the chain is passed.
  if (Trim(Response.NumeroRps).empty())
    AdicionarErro(Response, Cod102, Desc102);
  else if (Trim(Response.SerieRps).empty())
    AdicionarErro(Response, Cod103, Desc103);
  else if (Trim(Response.TipoRps).empty())
    AdicionarErro(Response, Cod104, Desc104);
  else
    Response.ArquivoEnvio =
        Mensagem("ConsultarNfseRpsEnvio", doc,
                 UnidadeGestora() +
                     Grupo("IdentificacaoRps", Valor("Numero", Response.NumeroRps) +
                                                   Valor("Serie", Response.SerieRps) +
                                                   Valor("Tipo", Response.TipoRps)) +
                     IdentificacaoPrestador() + kVersao);
}

void TVexaNFSeProviderAgili::PrepararConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) {
  const TDocElement& doc = GetConfigMsgDados().ConsultarNFSePorFaixa();
  // The method is set before the checks, so the response names the range query even when a blank
  // limit stops it.
  Response.Metodo = tmConsultarNFSePorFaixa;
  const TInfConsultaNFSe& inf = Response.InfConsultaNFSe();
  // Both limits are needed, also for one note: to query number 15, both the first and the last are
  // "15". Their order is not compared here.
  if (Trim(inf.NumeroIniNFSe).empty())
    AdicionarErro(Response, Cod105, Desc105);
  else if (Trim(inf.NumeroFinNFSe).empty())
    AdicionarErro(Response, Cod106, Desc106);
  else
    Response.ArquivoEnvio = Mensagem("ConsultarNfseFaixaEnvio", doc,
                                     UnidadeGestora() + IdentificacaoPrestador() +
                                         Valor("NumeroNfseInicial", inf.NumeroIniNFSe) +
                                         Valor("NumeroNfseFinal", inf.NumeroFinNFSe) + kVersao);
}

// Builds the request shared by cancelling and replacing, so both send the same content. The note
// is identified by its number and issuer. Here the version belongs inside the PedidoCancelamento
// group, whereas in the queries it follows the other elements at root level.
std::string TVexaNFSeProviderAgili::PedidoCancelamento(const TInfCancelamento& Inf) const {
  return UnidadeGestora() +
         Grupo("PedidoCancelamento",
               Grupo("IdentificacaoNfse", Valor("Numero", Inf.NumeroNFSe) + IdentificacaoPrestador()) +
                   Valor("CodigoCancelamento", Inf.CodCancelamento) +
                   Valor("JustificativaCancelamento", Inf.MotCancelamento) + kVersao);
}

void TVexaNFSeProviderAgili::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  const TDocElement& doc = GetConfigMsgDados().CancelarNFSe();
  const TInfCancelamento& inf = Response.InfCancelamento();
  // Number, code and reason are all required, and the first blank one is the error reported. The
  // replacement message uses the same request without passing through these checks.
  if (Trim(inf.NumeroNFSe).empty())
    AdicionarErro(Response, Cod108, Desc108);
  else if (Trim(inf.CodCancelamento).empty())
    AdicionarErro(Response, Cod109, Desc109);
  else if (Trim(inf.MotCancelamento).empty())
    AdicionarErro(Response, Cod110, Desc110);
  else
    Response.ArquivoEnvio = Mensagem("CancelarNfseEnvio", doc, PedidoCancelamento(inf));
}

// One message carries both halves of a replacement: first the cancellation of the old note, then
// the new RPS from Params.Xml.
void TVexaNFSeProviderAgili::GerarMsgDadosSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response,
                                                        TNFSeParamsResponse& Params) {
  // The cancellation request as built, not PedCanc: a signature of that request would
  // refer to a document that is never sent.
  Response.ArquivoEnvio = Mensagem("SubstituirNfseEnvio", GetConfigMsgDados().SubstituirNFSe(),
                                   PedidoCancelamento(Response.InfCancelamento()) + Params.Xml);
}

// ---------------------------------------------------------------------------------------
// Answers

void TVexaNFSeProviderAgili::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                    const std::string& AListTag, const std::string& AMessageTag) {
  // Adds to the errors already in the response and clears none. Messages are looked for inside the
  // list element or, when the answer has no list, directly under the root, so both shapes are read
  // by the same loop.
  if (!RootNode) return;
  TVexaXmlNode* lista = Filho(RootNode, AListTag);
  for (TVexaXmlNode* msg : Filhos(lista ? lista : RootNode, AMessageTag)) {
    TNFSeEventoCollectionItem& e = Response.Erros().New();
    e.Codigo = LerStr(msg, "Codigo");
    e.Descricao = LerStr(msg, "Mensagem");
    e.Correcao = LerStr(msg, "Correcao");
  }
}

void TVexaNFSeProviderAgili::LerRetorno(TNFSeWebserviceResponse& Response,
                                        const std::function<void(TVexaXmlNode* Raiz)>& Ler) {
  // Errors are collected before Ler runs, so a handler can check the count and avoid adding a
  // general error on top of the service's own. Ler runs even when the service reported errors,
  // which lets an answer with both notes and messages be read in full.
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    ProcessarMensagemErros(Raiz, Response, "ListaMensagemRetorno", "MensagemRetorno");
    Ler(Raiz);
  });
  // Judged last, because the handlers can add errors of their own, such as 203 when no note could
  // be loaded.
  Response.Sucesso = Response.Erros().Count() == 0;
}

// With ADoRpsEnviado each NFS-e goes into the invoice sent from its RPS (the whole
// identification of Nfse / DeclaracaoPrestacaoServico / Rps / IdentificacaoRps); one
// without RPS number into the invoice of its own number; each invoice takes one NFS-e;
// a new invoice when none matches. Without it (a page) every NFS-e is a new invoice. An
// NFS-e without declaration, or with neither number, is not one that can be read: it is
// skipped.
int TVexaNFSeProviderAgili::CarregarNotas(TNFSeWebserviceResponse& Response, const std::vector<TVexaXmlNode*>& ANfses,
                                          bool ADoRpsEnviado, std::string* ANumeroRps) {
  // The index finds the sent invoice by note number or by RPS identification. It is consulted only
  // when ADoRpsEnviado is set.
  TIndiceNotas enviadas(abrasf::Componente(FAOwner).NotasFiscais());
  int carregadas = 0;
  for (TVexaXmlNode* nfse : ANfses) {
    TVexaXmlNode* declaracao = Filho(nfse, "DeclaracaoPrestacaoServico");
    if (!declaracao) continue;
    TVexaXmlNode* identificacao = Filho(Filho(declaracao, "Rps"), "IdentificacaoRps");
    const std::string numeroRps = LerStr(identificacao, "Numero");
    const std::string numero = LerStr(nfse, "Numero");
    if (numeroRps.empty() && numero.empty()) continue;

    TNotaFiscal* nota = nullptr;
    // The pointer stays null for a page of a range query or when the lookup finds nothing, and a
    // null pointer makes the loading below create an invoice. The whole RPS identification is
    // compared because the same number can occur in another series.
    if (ADoRpsEnviado) nota = numeroRps.empty() ? enviadas.PorNfse(numero) : enviadas.PorRps(RpsDaResposta(identificacao));
    TNotaFiscal& carregada = CarregarXmlNfse(nota, DocumentoRecebido(*nfse));
    SalvarXmlNfse(carregada);
    ++carregadas;

    const TNFSe& n = carregada.NFSe();
    // The response has one place for number and code, so the last note loaded wins: after notes
    // 101 and 102 it holds 102. The full set is in Resumos, one entry per note, which is where a
    // caller should look for a lot.
    Response.NumeroNota = n.Numero;
    Response.CodigoVerificacao = n.CodigoVerificacao;
    // Like the fields above, this ends with the last note loaded, and it is not written when no
    // note was.
    if (ANumeroRps) *ANumeroRps = numeroRps;
    TNFSeResumoCollectionItem& resumo = Response.Resumos().New();
    resumo.NumeroNota = n.Numero;
    resumo.CodigoVerificacao = n.CodigoVerificacao;
    resumo.Data = n.DataEmissao;
    resumo.NumeroRps = numeroRps;
    resumo.SerieRps = LerStr(identificacao, "Serie");
    resumo.Link = n.Link;
    resumo.NomeArq = carregada.NomeArq;
  }
  // Skipped notes are not counted, so 0 covers both an empty list and one without a readable note;
  // the callers turn that into error 203.
  return carregadas;
}

void TVexaNFSeProviderAgili::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  LerRetorno(Response, [&](TVexaXmlNode* Raiz) {
    Response.Data = LerData(Raiz, "DataRecebimento", tcDatHor);
    Response.Protocolo = LerStr(Raiz, "Protocolo");
    // A lot's answer is just a receipt with date and protocol. Its notes arrive through the lot
    // query, so their absence is not an error here.
    if (Response.ModoEnvio != meUnitario) return;
    TVexaXmlNode* nfse = Filho(Raiz, "Nfse");
    // Received, not processed yet: the protocol is the service's receipt of the RPS, whose
    // NFS-e a query brings later.
    if (!nfse && !Trim(Response.Protocolo).empty()) return;
    // Reached in single sending when there is a note to load, or when there is neither note nor
    // protocol. The second case, and a note that could not be loaded, give error 203.
    if (!nfse || CarregarNotas(Response, {nfse}, true) == 0) AdicionarErro(Response, Cod203, Desc203);
  });
}

// The NFS-e of a list element (ListaNfse, NfseSubstituidora): X203 when the list is
// there but none of its NFS-e could be loaded.
void TVexaNFSeProviderAgili::CarregarLista(TNFSeWebserviceResponse& Response, TVexaXmlNode* ALista,
                                           bool ADoRpsEnviado) {
  // A missing list adds no error: the lot may still be waiting, in which case its situation is
  // what the caller has to read. A list that is present but gives no loaded note is an error.
  if (ALista && CarregarNotas(Response, Filhos(ALista, "Nfse"), ADoRpsEnviado) == 0)
    AdicionarErro(Response, Cod203, Desc203);
}

void TVexaNFSeProviderAgili::TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  LerRetorno(Response, [&](TVexaXmlNode* Raiz) {
    // The situation is kept as the service's text, without conversion, and is filled whether or
    // not the list of notes follows.
    Response.Situacao = LerStr(Raiz, "Situacao");
    CarregarLista(Response, Filho(Raiz, "ListaNfse"), true);
  });
}

void TVexaNFSeProviderAgili::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  LerRetorno(Response, [&](TVexaXmlNode* Raiz) {
    std::string numeroRps;
    // In this answer the note stands directly under the root, with no list element around it, so
    // finding none is an error at once. The RPS number is taken over only after a note was loaded.
    if (CarregarNotas(Response, Filhos(Raiz, "Nfse"), true, &numeroRps) == 0) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    Response.NumeroRps = numeroRps;
  });
}

void TVexaNFSeProviderAgili::TratarRetornoConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) {
  // Passes false because a range can return notes that were not sent from the loaded invoices;
  // each becomes a new invoice instead of overwriting one.
  LerRetorno(Response, [&](TVexaXmlNode* Raiz) { CarregarLista(Response, Filho(Raiz, "ListaNfse"), false); });
}

void TVexaNFSeProviderAgili::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  LerRetorno(Response, [&](TVexaXmlNode* Raiz) {
    Response.Data = LerData(Raiz, "DataHora", tcDatHor);
    Response.Protocolo = LerStr(Raiz, "ProtocoloRequerimentoCancelamento");
    // The date is stored both in the response and in the cancellation result, so the two agree for
    // callers reading either.
    Response.RetCancelamento().DataHora = Response.Data;
    // Either a date or a protocol is enough to accept the answer. Error 204 is added when both are
    // missing and the service gave no error to explain it.
    if (Response.Erros().Count() == 0 && Response.Data == 0 && Response.Protocolo.empty())
      AdicionarErro(Response, Cod204, Desc204);
  });
}

void TVexaNFSeProviderAgili::TratarRetornoSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response) {
  LerRetorno(Response, [&](TVexaXmlNode* Raiz) {
    TVexaXmlNode* ret = Filho(Raiz, "RetSubstituicao");
    if (!ret) {
      // When the service already explained the failure, its messages stand alone; 205 is for an
      // answer with neither result nor message.
      if (Response.Erros().Count() == 0) AdicionarErro(Response, Cod205, Desc205);
      return;
    }
    Response.RetCancelamento().DataHora = LerData(Filho(ret, "NfseSubstituida"), "DataHora", tcDatHor);
    // The count is taken before loading so that just the errors of this step matter. With 1
    // message from the service and still 1 after loading, the new note's number is accepted; with
    // 2, it is not.
    const int erros = Response.Erros().Count();
    CarregarLista(Response, Filho(ret, "NfseSubstituidora"), true);
    if (Response.Erros().Count() == erros) Response.NumNotaSubstituidora = Response.NumeroNota;
  });
}

// ---------------------------------------------------------------------------------------
// Code tables

std::string TVexaNFSeProviderAgili::SimNaoToStr(TnfseSimNao t) { return agili::SimNaoToStr(t); }
// These methods forward to the functions in agili, so the reader, which converts through its
// provider, uses the same tables as any code calling those functions directly. A code is changed
// there, not here.
TnfseSimNao TVexaNFSeProviderAgili::StrToSimNao(bool& ok, std::string_view s) { return agili::StrToSimNao(ok, s); }
std::string TVexaNFSeProviderAgili::RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t) {
  return agili::RegimeEspecialTributacaoToStr(t);
}
TnfseRegimeEspecialTributacao TVexaNFSeProviderAgili::StrToRegimeEspecialTributacao(bool& ok, std::string_view s) {
  return agili::StrToRegimeEspecialTributacao(ok, s);
}
std::string TVexaNFSeProviderAgili::RegimeEspecialTributacaoDescricao(TnfseRegimeEspecialTributacao t) {
  return agili::RegimeEspecialTributacaoDescricao(t);
}
std::string TVexaNFSeProviderAgili::ResponsavelRetencaoToStr(TnfseResponsavelRetencao t) {
  return agili::ResponsavelRetencaoToStr(t);
}
TnfseResponsavelRetencao TVexaNFSeProviderAgili::StrToResponsavelRetencao(bool& ok, std::string_view s) {
  return agili::StrToResponsavelRetencao(ok, s);
}
std::string TVexaNFSeProviderAgili::ExigibilidadeISSToStr(TnfseExigibilidadeISS t) {
  return agili::ExigibilidadeISSToStr(t);
}
TnfseExigibilidadeISS TVexaNFSeProviderAgili::StrToExigibilidadeISS(bool& ok, std::string_view s) {
  return agili::StrToExigibilidadeISS(ok, s);
}
std::string TVexaNFSeProviderAgili::TipoRPSToStr(TTipoRPS t) { return agili::TipoRPSToStr(t); }
TTipoRPS TVexaNFSeProviderAgili::StrToTipoRPS(bool& ok, std::string_view s) { return agili::StrToTipoRPS(ok, s); }

}  // namespace vexa
