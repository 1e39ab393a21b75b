/*
 * Connects the Infisc services to the provider framework in four versions. For versions 1.00 and
 * 1.01, each operation has one method that checks the input and writes the request into
 * Response.ArquivoEnvio, a SOAP client that wraps and sends it, and one method that reads the
 * answer back into the same Response. Version 1.01 builds on 1.00 and changes the signing, the
 * document roots and the XML writer. Versions 2.01 and 2.03 write no messages here: they describe
 * their operations and settings in a TFamiliaABRASF, which the shared ABRASF provider carries out.
 */
#include "Infisc.Provider.hpp"


#include "VexaClock.hpp"
#include "VexaDFe.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

using abrasf::Valor;

// These objects exist for their constructors, which tie each provider class to its version during
// static initialisation. All four share the identifier proInfisc, so the version alone selects the
// class.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderInfisc> RegInfisc(proInfisc, {ve100});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderInfisc101> RegInfisc101(proInfisc, {ve101});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderInfisc201> RegInfisc201(proInfisc, {ve201});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderInfisc203> RegInfisc203(proInfisc, {ve203});

// The situation of an authorised lot, NFS-e or cancellation.
constexpr const char* kAutorizado = "100";


// The NFS-e of an answer: its "NFS-e" children, else its "NFSe" children.
TVexaXmlNodeArray NotasDaResposta(TVexaXmlNode* Raiz) {
  // The second name is tried only when the first finds nothing; the two are never mixed in one
  // result.
  TVexaXmlNodeArray r = Raiz->Childrens().FindAllAnyNs("NFS-e");
  return r.empty() ? Raiz->Childrens().FindAllAnyNs("NFSe") : r;
}

// The content goes in unchanged, because Enviar passes a whole XML message through here. Free text
// from the caller therefore has to go through Valor first, as the request builders do.
std::string Elemento(const char* Tag, const std::string& Conteudo) {
  return std::string("<") + Tag + ">" + Conteudo + "</" + Tag + ">";
}

std::string Data(const char* Tag, TDateTime AData) { return Elemento(Tag, FormatDateTime("yyyy-mm-dd", AData)); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Client of the own layout

TVexaNFSeXWebserviceInfisc::TVexaNFSeXWebserviceInfisc(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                                                       const std::string& ANameSpace)
    : TVexaNFSeXWebserviceSoap11(AOwner, AMetodo, AURL, "POST", "text/xml"), FNameSpace(ANameSpace) {}

// The five operations differ only in the request element and the expected response element, so
// they all pass through here. FPMsgOrig keeps the message as it was before wrapping, and the
// catalogue namespace is declared as the default xmlns.
std::string TVexaNFSeXWebserviceInfisc::Enviar(const char* Requisicao, const char* Resposta, const std::string& AMSG) {
  FPMsgOrig = AMSG;
  return Executar("", Elemento(Requisicao, AMSG), {Resposta}, {"xmlns=\"" + Valor(FNameSpace) + "\""});
}

// The unnamed first parameter is ignored here and in the sibling methods: the request element
// carries the data message alone.
std::string TVexaNFSeXWebserviceInfisc::Recepcionar(const std::string&, const std::string& AMSG) {
  return Enviar("enviarLoteNotasRequest", "confirmaLote", AMSG);
}

std::string TVexaNFSeXWebserviceInfisc::ConsultarLote(const std::string&, const std::string& AMSG) {
  return Enviar("obterCriticaLoteRequest", "resultadoLote", AMSG);
}

std::string TVexaNFSeXWebserviceInfisc::ConsultarNFSePorFaixa(const std::string&, const std::string& AMSG) {
  return Enviar("obterLoteNotaFiscalRequest", "resPedidoLoteNFSe", AMSG);
}

std::string TVexaNFSeXWebserviceInfisc::ConsultarNFSePorChave(const std::string&, const std::string& AMSG) {
  return Enviar("obterNotaFiscalRequest", "resPedidoNFSe", AMSG);
}

std::string TVexaNFSeXWebserviceInfisc::Cancelar(const std::string&, const std::string& AMSG) {
  return Enviar("cancelarNotaFiscalRequest", "resCancelaNFSe", AMSG);
}

std::string TVexaNFSeXWebserviceInfisc::TratarXmlRetornado(const std::string& aXML) {
  const std::string r = TVexaNFSeXWebserviceSoap11::TratarXmlRetornado(aXML);
  // A well-formed answer is read as received: its carried document is decoded once, by
  // the parser, where the response tags meet it. The text steps only mend the others.
  if (XmlBemFormado(r)) return r;
  // What is still not XML once made readable (a lone escaped declaration) is decoded as text.
  std::string t = TextoParaLeitura(r);
  // Decoding depends on the test because a second pass over good XML would damage it: an escaped
  // "&lt;b&gt;" inside a description would turn into a real tag.
  if (!XmlBemFormado(t)) t = ParseText(t);
  return RemoverIdentacao(RemoverDeclaracaoXML(t));
}

// ---------------------------------------------------------------------------------------
// Provider of the own layout

void TVexaNFSeProviderInfisc::Configuracao() {
  // The base sets its defaults first; everything below overrides them, so the call has to stay at
  // the top.
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  g.Identificador.clear();
  g.ModoEnvio = meLoteAssincrono;
  g.ConsultaPorFaixa = true;
  g.DetalharServico = true;
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  s.EnviarLoteAssincrono = true;
  s.ConsultarLote = true;
  s.ConsultarFaixaNfse = true;
  s.ConsultarNfseChave = true;
  s.CancelarNfse = true;
  g.Particularidades().PermiteTagOutrasInformacoes = true;
  g.Particularidades().PermiteMaisDeUmServico = true;

  TConfigWebServices& ws = GetConfigWebServices();
  // AtributoVersao builds its text from VersaoAtrib and AtribVerLote, giving versao="1.0";
  // VersaoDados takes no part in it.
  ws.VersaoDados = "1.00";
  ws.VersaoAtrib = "1.0";
  ws.AtribVerLote = "versao";

  GetConfigMsgDados().UsarNumLoteConsLote = true;
  // The namespace comes from the service catalogue and may differ by environment.
  // CriarServiceClient asks for the same value again when a request is about to be sent.
  SetXmlNameSpace(NameSpaceCatalogo());
}

void TVexaNFSeProviderInfisc101::Configuracao() {
  // Starts from the complete 1.00 setup, so only the differences are listed here and a change in
  // the base reaches this version too.
  TVexaNFSeProviderInfisc::Configuracao();
  TConfigAssinar& a = GetConfigAssinar();
  a.LoteRps = true;
  a.ConsultarLote = true;
  a.ConsultarNFSePorFaixa = true;
  a.ConsultarNFSePorChave = true;
  a.CancelarNFSe = true;
  a.IncluirURI = false;

  // VersaoAtrib keeps the inherited "1.0", so the version attribute on the request roots does not
  // change with this line.
  GetConfigWebServices().VersaoDados = "1.1";

  TConfigMsgDados& m = GetConfigMsgDados();
  // Sets both names to the message's root element. They must match the roots written by
  // GerarMsgDadosEmitir and the Preparar methods, so renaming a root there means changing it here
  // as well.
  auto raiz = [](TDocElement& d, const char* Nome) {
    d.InfElemento = Nome;
    d.DocElemento = Nome;
  };
  raiz(m.LoteRps(), "envioLote");
  raiz(m.ConsultarLote(), "pedidoStatusLote");
  raiz(m.ConsultarNFSePorFaixa(), "pedidoLoteNFSe");
  raiz(m.ConsultarNFSePorChave(), "pedidoNFSe");
  raiz(m.CancelarNFSe(), "pedCancelaNFSe");
}

// The writer gets a plain pointer to the invoice and does not own it, so ANFSe must outlive the
// writer. shared_from_this requires that the provider itself is held by a shared_ptr.
std::unique_ptr<TNFSeWClass> TVexaNFSeProviderInfisc::CriarGeradorXml(TNFSe& ANFSe) {
  auto w = TNFSeWClass::Criar<TNFSeW_Infisc>(shared_from_this());
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderInfisc101::CriarGeradorXml(TNFSe& ANFSe) {
  auto w = TNFSeWClass::Criar<TNFSeW_Infisc101>(shared_from_this());
  w->NFSe = &ANFSe;
  return w;
}

// One reader serves both own-layout versions, because it recognises their differences by the
// elements present.
std::unique_ptr<TNFSeRClass> TVexaNFSeProviderInfisc::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_Infisc>(shared_from_this());
  r->NFSe = &ANFSe;
  return r;
}

std::string TVexaNFSeProviderInfisc::NameSpaceCatalogo() const { return WebServiceDoAmbiente().NameSpace; }

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderInfisc::CriarServiceClient(TMetodo AMetodo) {
  // The address and the namespace are both demanded before the client is built, since Enviar needs
  // the namespace for every request.
  const std::string URL = ExigirURL(AMetodo);
  const std::string ns = ExigirChaveCatalogo(NameSpaceCatalogo(), "NameSpace", "Infisc");
  return std::make_unique<TVexaNFSeXWebserviceInfisc>(Owner(), AMetodo, URL, ns);
}

std::string TVexaNFSeProviderInfisc::AtributoVersao() const {
  const TConfigWebServices& ws = GetConfigWebServices();
  // The leading space lets callers join the result straight to an opening tag: "<pedidoNFSe"
  // becomes <pedidoNFSe versao="1.0">.
  return " " + ws.AtribVerLote + "=\"" + ws.VersaoAtrib + "\"";
}

std::string TVexaNFSeProviderInfisc::CNPJEmitente() const {
  // The number is taken from the configured issuer, not from an invoice, and reduced to digits, so
  // a punctuated CNPJ in the settings is accepted.
  return Elemento("CNPJ", OnlyNumber(ConfiguracoesNFSeObrigatoria().Geral().Emitente().CNPJ));
}

// Yes and no travel as "S" and "N"; the text list and the value list are matched by position and
// must keep the same order.
std::string TVexaNFSeProviderInfisc::SimNaoToStr(TnfseSimNao t) { return EnumeradoToStr(t, {"S", "N"}, {snSim, snNao}); }

TnfseSimNao TVexaNFSeProviderInfisc::StrToSimNao(bool& ok, std::string_view s) {
  // An absent value reads as "no", as in the other layouts.
  return StrToEnumerado(ok, s, {"S", "N", ""}, {snSim, snNao, snNao});
}

void TVexaNFSeProviderInfisc::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                     const std::string& AListTag, const std::string& AMessageTag) {
  if (!RootNode) return;
  TVexaXmlNode* lista = Filho(RootNode, AListTag);
  // Without the list element, the messages are looked for directly under the node.
  if (!lista) lista = RootNode;
  // The node's own situation decides where its messages go. Called once per NFS-e, a note with
  // "100" adds its remarks to the alerts while a refused note in the same lot adds its reasons to
  // the errors.
  const bool alerta = LerStr(RootNode, "sit") == kAutorizado;
  for (TVexaXmlNode* mot : lista->Childrens().FindAllAnyNs(AMessageTag)) {
    // A message may hold its text in an inner element of the same name or directly. The inner one
    // is tried first, then the content, and a message with neither is skipped so that no blank
    // entry is recorded.
    std::string descricao = LerStr(mot, AMessageTag);
    if (descricao.empty()) descricao = Trim(mot->Content());
    if (descricao.empty()) continue;
    TNFSeEventoCollectionItem& item = alerta ? Response.Alertas().New() : Response.Erros().New();
    item.Descricao = descricao;
  }
}

// ---- Emission

std::string TVexaNFSeProviderInfisc::PrepararRpsParaLote(const std::string& aXml) {
  // Takes the content out of the generated NFS-e and wraps it again in a bare tag, so every note
  // enters the lot under the same plain opening tag.
  return "<NFS-e>" + SeparaDados(aXml, "NFS-e", false, true, true) + "</NFS-e>";
}

void TVexaNFSeProviderInfisc::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  Params.Versao = AtributoVersao();
  // A clock supplied from outside takes precedence over the system time, which makes the
  // transmission time controllable.
  const TDateTime agora = Relogio ? Relogio->Now() : Now();
  // Element order is issuer, transmission time, then the notes already joined in Params.Xml. In
  // the format "mm" is the month and "nn" the minutes.
  Response.ArquivoEnvio = "<envioLote" + Params.Versao + ">" + CNPJEmitente() +
                          Elemento("dhTrans", FormatDateTime("yyyy-mm-dd hh:nn:ss", agora)) + Params.Xml +
                          "</envioLote>";
}

void TVexaNFSeProviderInfisc::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  // LerResposta passes the root of the answer to the lambda. The reply to a sent lot holds its
  // receipt data and messages; the notes themselves are read through the lot query.
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    // An answer without its lot number keeps the one sent, so the lot can still be queried.
    if (const std::string lote = LerStr(Raiz, "cLote"); !lote.empty()) Response.NumeroLote = lote;
    Response.Data = LerData(Raiz, "dhRecbto", tcDatHor);
    Response.Situacao = LerStr(Raiz, "sit");
    ProcessarMensagemErros(Raiz, Response, "motivos", "mot");
  });
}

// ---- Lot query

void TVexaNFSeProviderInfisc::PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  // Without a lot number the method records the error and leaves before ArquivoEnvio is written.
  // The other Preparar methods with mandatory input work the same way.
  if (Trim(Response.NumeroLote).empty()) {
    AdicionarErro(Response, Cod111, Desc111);
    return;
  }
  Response.ArquivoEnvio = "<pedidoStatusLote" + AtributoVersao() + ">" + CNPJEmitente() +
                          Elemento("cLote", Valor(Response.NumeroLote)) + "</pedidoStatusLote>";
}

void TVexaNFSeProviderInfisc::TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    if (const std::string lote = LerStr(Raiz, "cLote"); !lote.empty()) Response.NumeroLote = lote;
    Response.Data = LerData(Raiz, "dhRecbto", tcDatHor);
    Response.Situacao = LerStr(Raiz, "sit");
    // The lot's own messages: a refused lot says why without any NFS-e.
    ProcessarMensagemErros(Raiz, Response, "motivos", "mot");
    const TVexaXmlNodeArray notas = NotasDaResposta(Raiz);
    // This error is added to any messages the lot itself brought, so a refused lot shows its
    // reasons and the absence of notes.
    if (notas.empty()) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    for (TVexaXmlNode* nota : notas) {
      Response.idNota = LerStr(nota, "chvAcessoNFSe");
      // Replaces the lot's situation read above. After the loop, idNota and Situacao hold the
      // values of the last note, while Resumos keeps one entry for each, so a lot with several
      // notes must be read from there.
      Response.Situacao = LerStr(nota, "sit");
      TNFSeResumoCollectionItem& resumo = Response.Resumos().New();
      resumo.ChaveDFe = Response.idNota;
      resumo.Situacao = Response.Situacao;
      ProcessarMensagemErros(nota, Response, "motivos", "mot");
    }
  });
}

// ---- NFS-e queries

void TVexaNFSeProviderInfisc::PrepararConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) {
  const TInfConsultaNFSe& inf = Response.InfConsultaNFSe();
  const std::string numeros =
      Elemento("notaInicial", Valor(inf.NumeroIniNFSe)) + Elemento("notaFinal", Valor(inf.NumeroFinNFSe));
  std::string selecao;
  // Version 1.01 always sends the number range and adds each date that is set, where 0 means not
  // given. Version 1.00 sends one or the other: numbers when both ends are filled, otherwise
  // dates. With only the first number given, 1.00 searches by date, while 1.01 sends that number
  // and an empty notaFinal.
  if (GetConfigGeral().Versao == ve101) {
    selecao = numeros;
    if (inf.DataInicial != 0) selecao += Data("emissaoInicial", inf.DataInicial);
    if (inf.DataFinal != 0) selecao += Data("emissaoFinal", inf.DataFinal);
  } else if (!inf.NumeroIniNFSe.empty() && !inf.NumeroFinNFSe.empty()) {
    selecao = numeros;
  } else {
    selecao = Data("emissaoInicial", inf.DataInicial) + Data("emissaoFinal", inf.DataFinal);
  }
  if (!inf.SerieNFSe.empty()) selecao += Elemento("serieNotaFiscal", Valor(inf.SerieNFSe));
  // The general NFS-e query covers several operations; this field states which one the prepared
  // message belongs to.
  Response.Metodo = tmConsultarNFSePorFaixa;
  Response.ArquivoEnvio = "<pedidoLoteNFSe" + AtributoVersao() + ">" + CNPJEmitente() + selecao + "</pedidoLoteNFSe>";
}

void TVexaNFSeProviderInfisc::PrepararConsultaNFSeporChave(TNFSeConsultaNFSeResponse& Response) {
  const std::string& chave = Response.InfConsultaNFSe().ChaveNFSe;
  if (Trim(chave).empty()) {
    AdicionarErro(Response, Cod118, Desc118);
    return;
  }
  // Set only after the key has been checked, together with the message it describes.
  Response.Metodo = tmConsultarNFSePorChave;
  Response.ArquivoEnvio = "<pedidoNFSe" + AtributoVersao() + ">" + CNPJEmitente() +
                          Elemento("chvAcessoNFS-e", Valor(chave)) + "</pedidoNFSe>";
}

// Range and key queries return notes in the same form, so both handlers share LerNotasDaConsulta;
// a key query is simply a page with one note.
void TVexaNFSeProviderInfisc::TratarRetornoConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) {
  LerNotasDaConsulta(Response);
}

void TVexaNFSeProviderInfisc::TratarRetornoConsultaNFSeporChave(TNFSeConsultaNFSeResponse& Response) {
  LerNotasDaConsulta(Response);
}

void TVexaNFSeProviderInfisc::LerNotasDaConsulta(TNFSeConsultaNFSeResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    ProcessarMensagemErros(Raiz, Response, "motivos", "mot");
    const TVexaXmlNodeArray notas = NotasDaResposta(Raiz);
    if (notas.empty()) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    // A page: every NFS-e is an invoice of its own.
    for (TVexaXmlNode* nota : notas) {
      // The nested Filho calls cope with a missing infNFSe. The first entry without an Id ends the
      // page, and the notes saved before it are kept.
      if (!Filho(Filho(nota, "infNFSe"), "Id")) break;
      SalvarXmlNfse(CarregarXmlNfse(nullptr, *nota));
    }
  });
}

// ---- Cancellation

void TVexaNFSeProviderInfisc::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  const TInfCancelamento& inf = Response.InfCancelamento();
  // The checks stop at the first failure: if both the key and the code are missing, only the key
  // is reported.
  if (Trim(inf.ChaveNFSe).empty()) {
    AdicionarErro(Response, Cod118, Desc118);
    return;
  }
  if (Trim(inf.CodCancelamento).empty()) {
    AdicionarErro(Response, Cod109, Desc109);
    return;
  }
  // The "motivo" element carries the cancellation code, not a written reason.
  Response.ArquivoEnvio = "<pedCancelaNFSe" + AtributoVersao() + ">" + CNPJEmitente() +
                          Elemento("chvAcessoNFS-e", Valor(inf.ChaveNFSe)) +
                          Elemento("motivo", Valor(inf.CodCancelamento)) + "</pedCancelaNFSe>";
}

void TVexaNFSeProviderInfisc::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    // Has to run before the error count is tested below, since it is what turns the service's
    // messages into errors.
    ProcessarMensagemErros(Raiz, Response, "motivos", "mot");
    Response.DataCanc = LerData(Raiz, "dhRecbto", tcDatHor);
    Response.Protocolo = LerStr(Raiz, "nProt");
    Response.Situacao = LerStr(Raiz, "sit");
    if (Response.Situacao == kAutorizado) {
      Response.DescSituacao = "NFS-e Cancelada";
      return;
    }
    // Not cancelled: the service's messages are already errors; without any, say so.
    if (Response.Erros().Count() > 0) return;
    // An answer with no situation gets the standard error. One with a situation such as "200" but
    // no messages gets a text naming it, so a cancellation that was not confirmed never ends
    // without an error.
    if (Response.Situacao.empty())
      AdicionarErro(Response, Cod209, Desc209);
    else
      AdicionarErro(Response, "", "Cancelamento não confirmado pelo provedor (situação " + Response.Situacao + ").");
  });
}

// ---------------------------------------------------------------------------------------
// ABRASF variants

namespace {

// Both versions: the operation element holds header and message as XML, the answer is
// its ABRASF response element; the envelope declares the ABRASF service namespace.
TFamiliaABRASF MontarFamiliaInfisc(const char* Versao) {
  struct Linha {
    TMetodo Metodo;
    const char* Operacao;
    const char* Resposta;
  };
  // Each row ties a framework method to its SOAP operation and to the element that holds the
  // answer. Supporting another operation means adding a row; the loop below turns the rows into
  // family entries.
  static const Linha Linhas[] = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta"},
      {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono", "EnviarLoteRpsSincronoResposta"},
      {tmGerar, "GerarNfse", "GerarNfseResposta"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorFaixa, "ConsultarNfseFaixa", "ConsultarNfseFaixaResposta"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta"},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta"},
      {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta"},
      {tmSubstituirNFSe, "SubstituirNfse", "SubstituirNfseResposta"},
  };
  TFamiliaABRASF f;
  for (const Linha& l : Linhas) f.Operacoes.push_back({l.Metodo, {l.Operacao}, "", {l.Resposta}});
  f.Corpo = {ftXml, "nfseCabecMsg", "nfseDadosMsg", crNenhuma};
  f.Namespaces = {{"", TTextoFamilia::Fixo(CNameSpaceWebServiceABRASF)}};
  // A quoted "<Signature>" of a message, and a result element left open before the
  // operation's end tag, would make the answer unreadable.
  f.Limpeza = {{lpCorpoSoap},
               {lpParseText},
               {lpRemoverDeclaracaoXML},
               {lpRemoverCaracteresDesnecessarios},
               {lpTrocar, "<Signature>)", "[Signature])"},
               {lpTrocar, "<ConsultarNfseFaixaResposta></ConsultarNfseFaixaResponse>",
                "</ConsultarNfseFaixaResposta></ConsultarNfseFaixaResponse>"},
               {lpTrocar, "<ConsultarNfseServicoTomadoResposta></ConsultarNfseServicoTomadoResponse>",
                "</ConsultarNfseServicoTomadoResposta></ConsultarNfseServicoTomadoResponse>"}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = Versao;
  // Pointers to the TConfigAssinar flags that name what is signed. The list is common to both
  // versions, and 2.03 adds one more flag to its own copy.
  c.Assinar = {&TConfigAssinar::Rps,
               &TConfigAssinar::LoteRps,
               &TConfigAssinar::ConsultarLote,
               &TConfigAssinar::ConsultarNFSeRps,
               &TConfigAssinar::ConsultarNFSePorFaixa,
               &TConfigAssinar::ConsultarNFSeServicoPrestado,
               &TConfigAssinar::ConsultarNFSeServicoTomado,
               &TConfigAssinar::CancelarNFSe};
  return f;
}

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderInfisc201::Familia() const {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. C++ guarantees that this initialisation happens once, even with several threads.
  static const TFamiliaABRASF f = [] {
    TFamiliaABRASF r = MontarFamiliaInfisc("2.01");
    r.Config.NameSpace = TTextoFamilia::Fixo("");
    return r;
  }();
  return f;
}

void TVexaNFSeProviderInfisc201::Configuracao() {
  // The base must run first, because the header below is assembled from the version values it
  // sets. The text is a copy made at this moment: changing VersaoDados later does not update it.
  TVexaNFSeProviderFamilia::Configuracao();
  const TConfigWebServices& ws = ConfigWebServices();
  ConfigMsgDados().DadosCabecalho = "<cabecalho versao=\"" + ws.VersaoAtrib + "\"><versaoDados>" + ws.VersaoDados +
                                    "</versaoDados></cabecalho>";
}

const TFamiliaABRASF& TVexaNFSeProviderInfisc203::Familia() const {
  static const TFamiliaABRASF f = [] {
    // Starts from the same description as 2.01 and then departs from it: the messages use the
    // ABRASF namespace, the RPS sent through GerarNfse is signed as well, and two options are
    // switched on, for the series in a cancellation and the final number in a range query.
    TFamiliaABRASF r = MontarFamiliaInfisc("2.03");
    r.Config.NameSpace = TTextoFamilia::Fixo(CNameSpaceWebServiceABRASF);
    r.Config.Assinar.push_back(&TConfigAssinar::RpsGerarNFSe);
    r.Config.CancPreencherSerieNfse = true;
    r.Config.ConsultaPorFaixaPreencherNumNfseFinal = true;
    return r;
  }();
  return f;
}

}  // namespace vexa
