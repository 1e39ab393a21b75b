/*
 * Turns invoices, lot queries and cancellations into SOAP request messages and reads the answers
 * back into numbers, links, alerts and errors. The provider class builds each message in
 * ArquivoEnvio and interprets the answer; the client class adds the operation's wrapper, the SOAP
 * action and the namespace declarations on which the prefixes in those messages depend. The two
 * sides meet in the operation name, since an operation's answer is looked up under that name plus
 * "Result". FCodigoLote is the state kept between calls: reading an emission answer sets it and
 * preparing a lot query uses it up, so both must run on the same provider object.
 */
#include "eGoverneISS.Provider.hpp"

#include "VexaDFe.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXFamiliaABRASF.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"
#include "eGoverneISS.GravarXml.hpp"
#include "eGoverneISS.LerXml.hpp"

namespace vexa {

namespace {

// Nothing uses this object by name: its construction at static initialisation is its whole use. In
// a static library the linker keeps this object file only if something else refers to it.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProvidereGoverneISS> RegeGoverneISS(proeGoverneISS);

// It ends with a slash but has none in front, so the contract namespace must bring its own: "N/"
// gives "N/INotaFiscalEletronicaServico/Emitir".
constexpr const char* kContrato = "INotaFiscalEletronicaServico/";
constexpr const char* kSemRetorno = "Ocorreu um erro, sem retorno do provedor";
// The name stands without a prefix because the messages write the key both as
// "eis:ChaveAutenticacao" and, in a lot, as "eis1:ChaveAutenticacao".
const std::vector<std::string> kSecretos = {"ChaveAutenticacao"};

// The paths of the data-contract namespaces of the prefixes eis, eis1 and eis2.
constexpr std::pair<const char*, const char*> kDataContracts[] = {
    {"eis", "Eissnfe.Negocio.WebServices.Mensagem"},
    {"eis1", "Eissnfe.Dominio.DataTransferObject.Prestador"},
    {"eis2", "Eissnfe.Dominio.DataTransferObject.Contribuinte"},
};

// The result element: the root's child of that name, or the root itself.
TVexaXmlNode* Resultado(TVexaXmlNode* Raiz, const std::string& ATag) {
  // Comparing the local name makes the prefix irrelevant. The root is tried first, so an answer
  // already reduced to its result element is accepted like one that still has a wrapper around it.
  if (Raiz && Raiz->LocalName() == ATag) return Raiz;
  return Filho(Raiz, ATag);
}

// The items of a result: its children of that name, and those of its direct children
// (a list element around them).
std::vector<TVexaXmlNode*> Itens(TVexaXmlNode* AResultado, const std::string& AItem) {
  std::vector<TVexaXmlNode*> r;
  if (!AResultado) return r;
  for (TVexaXmlNode* filho : AResultado->Childrens()) {
    if (filho->NodeType() != ntElement) continue;
    // An item found here is not searched any further, so the branch below looks only inside
    // elements that are not items themselves. Two notes directly under the result and two inside a
    // list element both give two entries, in document order.
    if (filho->LocalName() == AItem) {
      r.push_back(filho);
      continue;
    }
    for (TVexaXmlNode* neto : filho->Childrens().FindAllAnyNs(AItem)) r.push_back(neto);
  }
  return r;
}

// One note of an answer into the response and its summaries.
template <class R>
void LerNota(R& Response, TVexaXmlNode* ANota, const char* ACodigo, const char* ALink) {
  // The response's own fields are overwritten by each note while the summaries accumulate: after
  // notes 101 and 102, NumeroNota is "102" and Resumos has gained two entries.
  Response.NumeroNota = LerStr(ANota, "Numero");
  Response.CodigoVerificacao = LerStr(ANota, ACodigo);
  // The cast reaches the base class's member, which a response type may hide behind one of the
  // same name; code holding just a base reference reads this one.
  static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao = Response.CodigoVerificacao;
  Response.Link = LerLink(ANota, ALink);
  TNFSeResumoCollectionItem& resumo = Response.Resumos().New();
  resumo.NumeroNota = Response.NumeroNota;
  resumo.CodigoVerificacao = Response.CodigoVerificacao;
  resumo.Link = Response.Link;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

TVexaNFSeXWebserviceeGoverneISS::TVexaNFSeXWebserviceeGoverneISS(TVexaDFe* AOwner, TMetodo AMetodo,
                                                                 const std::string& AURL, const std::string& AContrato,
                                                                 const std::string& ADataContract)
    : TVexaNFSeXWebserviceSoap11(AOwner, AMetodo, AURL, "POST", "text/xml"),
      FContrato(AContrato),
      FDataContract(ADataContract) {}

// The paths are appended to FDataContract without a separator, so the common part must already end
// with a slash. The prefixes have to match those written literally in the provider's messages, or
// the envelope would contain unbound prefixes.
std::vector<std::string> TVexaNFSeXWebserviceeGoverneISS::Declaracoes() const {
  std::vector<std::string> r = {"xmlns:tem=\"" + abrasf::Valor(FContrato) + "\""};
  for (const auto& [prefixo, caminho] : kDataContracts)
    r.push_back("xmlns:" + std::string(prefixo) + "=\"" + abrasf::Valor(FDataContract + caminho) + "\"");
  return r;
}

// AMSG goes in as markup, not as text, so its values must be escaped beforehand. FPMsgOrig keeps
// the message without the operation's wrapper. AOperacao names both the body element and the end
// of the SOAP action, which keeps the two in step.
std::string TVexaNFSeXWebserviceeGoverneISS::Enviar(const std::string& AOperacao, const std::string& AMSG) {
  FPMsgOrig = AMSG;
  const std::string corpo =
      "<tem:" + AOperacao + "><tem:request>" + AMSG + "</tem:request></tem:" + AOperacao + ">";
  return Executar(FContrato + kContrato + AOperacao, corpo, {}, Declaracoes());
}

// The operation chosen here decides the result tag to expect: "EmitirEmLote" is answered by
// "EmitirEmLoteResult", which TratarRetornoEmitir looks for in the asynchronous lot mode. A change
// of name has to be made on both sides.
std::string TVexaNFSeXWebserviceeGoverneISS::Recepcionar(const std::string&, const std::string& AMSG) {
  return Enviar("EmitirEmLote", AMSG);
}

std::string TVexaNFSeXWebserviceeGoverneISS::GerarNFSe(const std::string&, const std::string& AMSG) {
  return Enviar("Emitir", AMSG);
}

std::string TVexaNFSeXWebserviceeGoverneISS::ConsultarLote(const std::string&, const std::string& AMSG) {
  return Enviar("ConsultarLote", AMSG);
}

// The service calls this query plain "Consultar", hence the "ConsultarResult" read by
// TratarRetornoConsultaNFSeporRps.
std::string TVexaNFSeXWebserviceeGoverneISS::ConsultarNFSePorRps(const std::string&, const std::string& AMSG) {
  return Enviar("Consultar", AMSG);
}

std::string TVexaNFSeXWebserviceeGoverneISS::Cancelar(const std::string&, const std::string& AMSG) {
  return Enviar("Cancelar", AMSG);
}

std::string TVexaNFSeXWebserviceeGoverneISS::TratarXmlRetornado(const std::string& aXML) {
  return RemoverPrefixosDesnecessarios(TVexaNFSeXWebserviceSoap11::TratarXmlRetornado(aXML));
}

std::string TVexaNFSeXWebserviceeGoverneISS::MascararCredenciais(const std::string& ATexto) {
  return MascararElementos(TVexaNFSeXWebserviceSoap11::MascararCredenciais(ATexto), kSecretos);
}

// ---------------------------------------------------------------------------------------
// Provider

void TVexaNFSeProvidereGoverneISS::Configuracao() {
  // The base goes first because the assignments below replace its defaults.
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  g.UseCertificateHTTP = false;
  g.Identificador.clear();
  g.ModoEnvio = meLoteAssincrono;
  g.ConsultaNFSe = false;
  g.Autenticacao().RequerCertificado = false;
  // ValidarSchema enforces this requirement for the five operations enabled below.
  g.Autenticacao().RequerChaveAcesso = true;
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  s.EnviarLoteAssincrono = true;
  s.EnviarUnitario = true;
  s.ConsultarLote = true;
  s.ConsultarRps = true;
  s.CancelarNfse = true;
  g.Particularidades().PermiteTagOutrasInformacoes = true;
  SetXmlNameSpace("");
  GetConfigMsgDados().UsarNumLoteConsLote = true;
  GetConfigSchemas().Validar = false;
}

// shared_from_this needs the provider to be owned by a shared_ptr, otherwise it throws
// std::bad_weak_ptr. The writer stores just the address of ANFSe, so the invoice must outlive it.
std::unique_ptr<TNFSeWClass> TVexaNFSeProvidereGoverneISS::CriarGeradorXml(TNFSe& ANFSe) {
  auto w = TNFSeWClass::Criar<TNFSeW_eGoverneISS>(shared_from_this());
  w->NFSe = &ANFSe;
  return w;
}

// The same conditions hold as for the writer: a provider owned by a shared_ptr, and an invoice
// that outlives the reader, which fills it through the pointer.
std::unique_ptr<TNFSeRClass> TVexaNFSeProvidereGoverneISS::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_eGoverneISS>(shared_from_this());
  r->NFSe = &ANFSe;
  return r;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProvidereGoverneISS::CriarServiceClient(TMetodo AMetodo) {
  // The address is demanded before the namespace, so when both are absent the error is about the
  // address.
  const std::string URL = ExigirURL(AMetodo);
  const TWebserviceInfo& ws = WebServiceDoAmbiente();
  const std::string contrato = ExigirChaveCatalogo(ws.NameSpace, "NameSpace", "eGoverneISS");
  // An XMLNameSpace made of blanks alone counts as not given and falls back to the common part.
  const std::string dataContract = Trim(ws.XMLNameSpace).empty() ? CNameSpaceDataContract : ws.XMLNameSpace;
  return std::make_unique<TVexaNFSeXWebserviceeGoverneISS>(Owner(), AMetodo, URL, contrato, dataContract);
}

void TVexaNFSeProvidereGoverneISS::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  TVexaNFSeProviderProprio::ValidarSchema(Response, aMetodo);
  // Errors of the base validation end the check here, so a missing key is reported only when
  // nothing else was wrong.
  if (Response.Erros().Count() > 0) return;
  switch (aMetodo) {
    case tmRecepcionar:
    case tmGerar:
    case tmConsultarLote:
    case tmConsultarNFSePorRps:
    case tmCancelarNFSe:
      // Trim makes a key of spaces count as empty.
      if (Trim(ConfiguracoesNFSeObrigatoria().Geral().Emitente().WSChaveAcesso).empty())
        AdicionarErro(Response, Cod124, Desc124);
      break;
    default:
      break;
  }
}

std::string TVexaNFSeProvidereGoverneISS::TextoArquivoRps(const TNotaFiscal& aNota) {
  return MascararElementos(TVexaNFSeProviderProprio::TextoArquivoRps(aNota), kSecretos);
}

std::string TVexaNFSeProvidereGoverneISS::TextoArquivoLote(const std::string& ALote) {
  return MascararElementos(TVexaNFSeProviderProprio::TextoArquivoLote(ALote), kSecretos);
}

// The root is rebuilt as a bare tag without attributes because GerarMsgDadosEmitir replaces
// exactly that text. An opening tag with a namespace declaration would be missed there while its
// closing tag was renamed, leaving the lot malformed.
std::string TVexaNFSeProvidereGoverneISS::PrepararRpsParaLote(const std::string& aXml) {
  return "<eis:NotaFiscal>" + SeparaDados(aXml, "eis:NotaFiscal", false, true, true) + "</eis:NotaFiscal>";
}

void TVexaNFSeProvidereGoverneISS::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  if (Response.ModoEnvio == meLoteAssincrono) {
    // '<' is always escaped in text: these are the tags of the RPS elements only.
    std::string lista = FastStringReplace(Params.Xml, "<eis:NotaFiscal>", "<eis1:NotaFiscalLoteDTO>", rfReplaceAll);
    // The closing tag needs its own pass, since "<eis:NotaFiscal>" does not occur inside
    // "</eis:NotaFiscal>". Together they turn each "<eis:NotaFiscal>A</eis:NotaFiscal>" into
    // "<eis1:NotaFiscalLoteDTO>A</eis1:NotaFiscalLoteDTO>".
    lista = FastStringReplace(lista, "</eis:NotaFiscal>", "</eis1:NotaFiscalLoteDTO>", rfReplaceAll);
    const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
    Response.ArquivoEnvio = "<eis:Notas><eis1:ChaveAutenticacao>" + abrasf::Valor(e.WSChaveAcesso) +
                            "</eis1:ChaveAutenticacao><eis1:EmailContato>" +
                            abrasf::Valor(e.DadosEmitente().Email) + "</eis1:EmailContato><eis1:Notas>" + lista +
                            "</eis1:Notas></eis:Notas>";
  } else {
    Response.ArquivoEnvio = Params.Xml;
  }
  // The key travels in the request only.
  TNotasFiscais& notas = abrasf::Componente(FAOwner).NotasFiscais();
  // ArquivoEnvio is complete by now, so masking the notes does not touch the key in the message.
  // The loop covers the component's whole list in either mode.
  for (int i = 0; i < notas.Count(); ++i) notas.Items(i)->XmlRps = MascararElementos(notas.Items(i)->XmlRps, kSecretos);
}

void TVexaNFSeProvidereGoverneISS::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                         const std::string& AListTag,
                                                         const std::string& AMessageTag) {
  if (!RootNode) return;
  TVexaXmlNode* lista = RootNode;
  // A list tag that is not found leaves the search at the root instead of ending it. The callers
  // in this provider pass an empty one.
  if (!AListTag.empty())
    if (TVexaXmlNode* l = Filho(RootNode, AListTag)) lista = l;
  std::vector<TVexaXmlNode*> mensagens = lista->Childrens().FindAllAnyNs(AMessageTag);
  // This covers an answer whose root is the result element itself, the same case Resultado
  // accepts.
  if (mensagens.empty() && lista->LocalName() == AMessageTag) mensagens.push_back(lista);
  for (TVexaXmlNode* m : mensagens) {
    const std::string mensagem = LerStr(m, "Mensagem");
    // Only the exact text "false" means no error; "False", "0" or an absent element fall through
    // to the error branch.
    if (LerStr(m, "Erro") == "false") {
      if (mensagem.empty()) continue;
      TNFSeEventoCollectionItem& a = Response.Alertas().New();
      a.Descricao = mensagem;
      continue;
    }
    // The texts are tried in turn so that a failure is never recorded without a description: with
    // "Erro" "true", an empty "MensagemErro" and "Mensagem" "X", the error reads "X". Callers
    // derive Sucesso from the error count, so each failure must add one.
    std::string descricao = LerStr(m, "MensagemErro");
    if (descricao.empty()) descricao = mensagem;
    if (descricao.empty()) descricao = kSemRetorno;
    AdicionarErro(Response, "", descricao);
  }
}

void TVexaNFSeProvidereGoverneISS::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  // Clearing first keeps a failed emission from leaving the previous lot's code for the next
  // query.
  FCodigoLote.clear();
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    // The tag follows the same mode test as GerarMsgDadosEmitir, so message and answer belong to
    // the same operation.
    const std::string tag = Response.ModoEnvio == meLoteAssincrono ? "EmitirEmLoteResult" : "EmitirResult";
    TVexaXmlNode* resultado = Resultado(Raiz, tag);
    // An answer without its result says nothing of the lot: no success.
    if (!resultado) {
      AdicionarErro(Response, "", kSemRetorno);
      return;
    }
    // The lot's code is in the answer's first message, after the writer's alerts.
    const int alertas = Response.Alertas().Count();
    // The root is passed, not the result, because the method searches the children of the node it
    // receives for the tag.
    ProcessarMensagemErros(Raiz, Response, "", tag);
    Response.Sucesso = Response.Erros().Count() == 0;
    if (Response.Alertas().Count() > alertas) {
      // Index "alertas" is the first alert added by this answer, as the count was taken before.
      // Only the last 20 characters are searched for digits: "2 notas recebidas no lote 12345" is
      // cut to "ebidas no lote 12345" and gives "12345", without the leading 2. Any other digit
      // within those 20 characters would become part of the code.
      Response.NumeroLote = OnlyNumber(RightStrNativeString(Response.Alertas().Items(alertas).Descricao, 20));
      FCodigoLote = Response.NumeroLote;
    }
    for (TVexaXmlNode* nota : Itens(resultado, "NotaFiscalGerada")) LerNota(Response, nota, "Autenticador", "Link");
  });
}

// AResto is inserted as markup, so callers escape their values. WCF data contracts expect members
// in a set order, alphabetical unless declared otherwise; the key followed by CodigoLote,
// NumeroReciboUnico, or Homologacao and NumeroNota keeps to it.
std::string TVexaNFSeProvidereGoverneISS::MensagemComChave(const std::string& AResto) const {
  return "<eis:ChaveAutenticacao>" + abrasf::Valor(ConfiguracoesNFSeObrigatoria().Geral().Emitente().WSChaveAcesso) +
         "</eis:ChaveAutenticacao>" + AResto;
}

void TVexaNFSeProvidereGoverneISS::PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  // This is a copy, so clearing FCodigoLote below does not empty it.
  const std::string lote = Response.NumeroLote.empty() ? FCodigoLote : Response.NumeroLote;
  if (lote.empty()) {
    AdicionarErro(Response, Cod111, Desc111);
    return;
  }
  // The code is dropped even when the caller gave a number. With "12345" remembered, a query
  // without a number sends it, and a second such query ends in Cod111 unless another emission
  // answer came between.
  FCodigoLote.clear();
  Response.ArquivoEnvio = MensagemComChave("<eis:CodigoLote>" + abrasf::Valor(lote) + "</eis:CodigoLote>");
}

namespace {

// The answer of a query: the messages of the result, then each item of "NotasGeradas".
template <class R>
void LerConsulta(TVexaNFSeProvidereGoverneISS& P, R& Response, const char* ATag, const char* AItem,
                 const char* ACodigo, const char* ALink) {
  // A template serves both queries because LerNota writes to fields of the concrete response type.
  // The tag names are parameters since the two answers name their items, codes and links
  // differently.
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    TVexaXmlNode* resultado = Resultado(Raiz, ATag);
    if (!resultado) {
      TVexaNFSeXProvider::AdicionarErro(Response, "", kSemRetorno);
      return;
    }
    P.ProcessarMensagemErros(Raiz, Response, "", ATag);
    Response.Sucesso = Response.Erros().Count() == 0;
    for (TVexaXmlNode* nota : Filhos(Filho(resultado, "NotasGeradas"), AItem)) {
      // A note that carries an error is still read, so it gets a summary besides the entry in
      // Erros.
      const std::string erro = LerStr(nota, "MensagemErro");
      if (!erro.empty()) TVexaNFSeXProvider::AdicionarErro(Response, "", erro);
      LerNota(Response, nota, ACodigo, ALink);
    }
  });
}

}  // namespace

void TVexaNFSeProvidereGoverneISS::TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  LerConsulta(*this, Response, "ConsultarLoteResult", "NotaFiscalLoteGeradaDTO", "Autenticador", "Link");
}

void TVexaNFSeProvidereGoverneISS::PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  if (Response.NumeroRps.empty()) {
    AdicionarErro(Response, Cod102, Desc102);
    return;
  }
  Response.ArquivoEnvio =
      MensagemComChave("<eis:NumeroReciboUnico>" + abrasf::Valor(Response.NumeroRps) + "</eis:NumeroReciboUnico>");
}

// Here the verification code is "CodigoAutenticidade" and the link "LinkNFE", where the lot
// answers use "Autenticador" and "Link".
void TVexaNFSeProvidereGoverneISS::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  LerConsulta(*this, Response, "ConsultarResult", "NotaFiscalConsultaDTO", "CodigoAutenticidade", "LinkNFE");
}

void TVexaNFSeProvidereGoverneISS::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  const std::string& numero = Response.InfCancelamento().NumeroNFSe;
  if (numero.empty()) {
    AdicionarErro(Response, Cod108, Desc108);
    return;
  }
  // The flag comes from the component's environment and is written as the literal text "true" or
  // "false".
  const bool homologacao = AmbienteComponente() == taHomologacao;
  Response.ArquivoEnvio = MensagemComChave(std::string("<eis:Homologacao>") + (homologacao ? "true" : "false") +
                                           "</eis:Homologacao><eis:NumeroNota>" + abrasf::Valor(numero) +
                                           "</eis:NumeroNota>");
}

void TVexaNFSeProvidereGoverneISS::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    // Only the presence of the result matters here: a cancellation answer is read for its
    // messages, and no note is taken from it.
    if (!Resultado(Raiz, "CancelarResult")) {
      AdicionarErro(Response, "", kSemRetorno);
      return;
    }
    ProcessarMensagemErros(Raiz, Response, "", "CancelarResult");
    Response.Sucesso = Response.Erros().Count() == 0;
  });
}

}  // namespace vexa
