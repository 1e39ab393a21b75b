/*
 * Connects the component to the SigISS municipal service for three operations: emitting one RPS,
 * querying an NFS-e by number and cancelling one. A provider's preparing method checks its input
 * and leaves the message in Response.ArquivoEnvio, the client made by CriarServiceClient posts it
 * under an action built from the catalogue's SoapAction, and the matching TratarRetorno method
 * reads the answer back into the same Response. Errors and alerts are collected first in each
 * answer, because Sucesso is computed from the error count. Version 1.00 is the base behaviour;
 * 1.01 and 1.03 override just the steps whose layout or operation differs.
 */
#include "SigISS.Provider.hpp"

#include "SigISS.GravarXml.hpp"
#include "SigISS.LerXml.hpp"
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
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// Constructing these namespace-scope objects registers the providers during static initialisation.
// All three share proSigISS, so the version alone selects the class.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSigISS> RegSigISS(proSigISS, {ve100});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSigISS101> RegSigISS101(proSigISS, {ve101});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSigISS103> RegSigISS103(proSigISS, {ve103});

// The namespace of the messages of versions 1.00 and 1.01 and of every RPS.
constexpr const char* kNameSpace = "urn:sigiss_ws";
// List and item element names that the four answer readers below hand to ProcessarMensagemErros.
constexpr const char* kListaMensagens = "DescricaoErros";
constexpr const char* kMensagem = "item";
// Names of the elements whose content is masked in kept RPS texts. Login writes its password under
// the same name, but that message is not masked here.
const std::vector<std::string> kSecretos = {"senha"};

// Only the value goes through abrasf::Valor; the name is written raw, so it must be a valid
// element name. An empty value still produces the opening and closing tags.
std::string Tag(const std::string& ANome, const std::string& AValor) {
  return "<" + ANome + ">" + abrasf::Valor(AValor) + "</" + ANome + ">";
}

// Any one of the three signs is enough. With id "105", error "Nota inexistente" and process
// "Falha" none applies and the item is an error; with error "Sem erros" the same item is a
// warning. The comparisons are case-sensitive.
bool EhAviso(const std::string& AId, const std::string& AErro, const std::string& AProcesso) {
  auto semErro = [](const std::string& t) {
    return t.empty() || t == "Sem erros" || t.find("sucesso") != std::string::npos;
  };
  // rfind with position 0 can match at the start only, so this is a prefix test; an empty id fails
  // it.
  return semErro(AErro) || semErro(AProcesso) || AId.rfind("A", 0) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

TVexaNFSeXWebserviceSigISS::TVexaNFSeXWebserviceSigISS(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                                                       const std::string& ASoapAction)
    : TVexaNFSeXWebserviceSoap11(AOwner, AMetodo, AURL, "POST", "text/xml"), FSoapAction(ASoapAction) {}

// The urn prefix is bound to the configured base, not to a constant, so it follows the
// municipality. The base is escaped because it ends up inside an attribute value.
std::vector<std::string> TVexaNFSeXWebserviceSigISS::Declaracoes() const {
  return {"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"", "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"",
          "xmlns:urn=\"" + abrasf::Valor(FSoapAction) + "\""};
}

// Keeps the bare message in FPMsgOrig before the envelope is built around it. With the base
// "urn:sigiss_ws" and the operation "GerarNota" the action is "urn:sigiss_ws#GerarNota".
std::string TVexaNFSeXWebserviceSigISS::Enviar(const std::string& AOperacao, const std::string& AMSG) {
  FPMsgOrig = AMSG;
  return Executar(FSoapAction + "#" + AOperacao, AMSG, {}, Declaracoes());
}

// Turns an envelope with an empty body into "", so that callers do not take the envelope itself
// for an answer. Every other text passes through as the base class returned it.
std::string TVexaNFSeXWebserviceSigISS::TratarXmlRetornado(const std::string& aXML) {
  std::string r = TVexaNFSeXWebserviceSoap11::TratarXmlRetornado(aXML);
  // The base gives the envelope back when its body holds no element to take.
  if (r.find("Envelope") == std::string::npos) return r;
  // The word was found somewhere in the text, which may be mere content, so only parsing can tell
  // whether it is the root element.
  TVexaXmlDocument d;
  try {
    d.LoadFromXml(r);
  } catch (const std::exception&) {
    // Text that does not parse is passed on unchanged rather than raising from here.
    return r;
  }
  // LocalName ignores the namespace prefix, so "soap:Envelope" and "Envelope" are both recognised.
  if (!d.Root() || d.Root()->LocalName() != "Envelope") return r;
  TVexaXmlNode* body = Filho(d.Root(), "Body");
  if (!body) return r;
  // One element child is enough to keep the whole text; white space and comments in the body do
  // not count as an answer.
  for (const TVexaXmlNode* f : body->Childrens())
    if (f->NodeType() == ntElement) return r;
  return "";
}

// The operation name must equal the one the service publishes, since it becomes part of the SOAP
// action. The unnamed first parameter is the header, which is ignored.
std::string TVexaNFSeXWebserviceSigISS::GerarNFSe(const std::string&, const std::string& AMSG) {
  return Enviar("GerarNota", AMSG);
}

std::string TVexaNFSeXWebserviceSigISS::ConsultarNFSe(const std::string&, const std::string& AMSG) {
  return Enviar("ConsultarNotaPrestador", AMSG);
}

std::string TVexaNFSeXWebserviceSigISS::Cancelar(const std::string&, const std::string& AMSG) {
  return Enviar("CancelarNota", AMSG);
}

// The query is the sole operation renamed in 1.03; emission and cancellation keep the inherited
// names.
std::string TVexaNFSeXWebserviceSigISS103::ConsultarNFSe(const std::string&, const std::string& AMSG) {
  return Enviar("ConsultarNfseServicoPrestado", AMSG);
}

// ---------------------------------------------------------------------------------------
// Provider

void TVexaNFSeProviderSigISS::Configuracao() {
  // The base configuration runs first so that the settings below override its values.
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  g.QuebradeLinha = "|";
  // Unit sending and a limit of one RPS belong together: GerarMsgDadosEmitir uses the RPS text as
  // the complete message, with no batch element around it.
  g.ModoEnvio = meUnitario;
  g.NumMaxRpsEnviar = 1;
  g.UseCertificateHTTP = false;
  g.Autenticacao().RequerLogin = true;
  // Each service switched on here has a preparing method and an answer reader in this provider.
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  s.EnviarUnitario = true;
  s.ConsultarNfse = true;
  s.CancelarNfse = true;
  SetXmlNameSpace(kNameSpace);
  GetConfigSchemas().Validar = false;
}

// shared_from_this requires the provider to be owned by a shared_ptr already. The writer keeps a
// plain pointer to ANFSe, which must therefore outlive it; the reader below is tied to its invoice
// in the same way.
std::unique_ptr<TNFSeWClass> TVexaNFSeProviderSigISS::CriarGeradorXml(TNFSe& ANFSe) {
  auto w = TNFSeWClass::Criar<TNFSeW_SigISS>(shared_from_this());
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderSigISS::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_SigISS>(shared_from_this());
  r->NFSe = &ANFSe;
  return r;
}

// The result may be empty when neither environment has a value, so the callers here pass it
// through ExigirChaveCatalogo before using it.
std::string TVexaNFSeProviderSigISS::SoapActionBase() const {
  const std::string& hom = GetConfigWebServices().Homologacao().SoapAction;
  // A homologation value made of blanks counts as missing and falls back to production.
  if (AmbienteComponente() == taHomologacao && !Trim(hom).empty()) return hom;
  return GetConfigWebServices().Producao().SoapAction;
}

// The address is demanded first and the SOAP action base second, so no client is created with
// either of them missing.
std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderSigISS::CriarServiceClient(TMetodo AMetodo) {
  const std::string URL = ExigirURL(AMetodo);
  const std::string base = ExigirChaveCatalogo(SoapActionBase(), "SoapAction", "SigISS");
  return std::make_unique<TVexaNFSeXWebserviceSigISS>(Owner(), AMetodo, URL, base);
}

// Masks the text built by the base class, not the message to be sent, which needs the real
// password.
std::string TVexaNFSeProviderSigISS::TextoArquivoRps(const TNotaFiscal& aNota) {
  return MascararElementos(TVexaNFSeProviderProprio::TextoArquivoRps(aNota), kSecretos);
}

std::string TVexaNFSeProviderSigISS::PrepararRpsParaLote(const std::string& aXml) { return aXml; }

void TVexaNFSeProviderSigISS::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  // The message is taken with its password intact before the notes are masked below.
  Response.ArquivoEnvio = Params.Xml;
  // The password travels in the request only.
  TNotasFiscais& notas = abrasf::Componente(FAOwner).NotasFiscais();
  // Covers every note of the component, not only the one being sent. Afterwards XmlRps holds the
  // masked text and cannot serve as a request again.
  for (int i = 0; i < notas.Count(); ++i) notas.Items(i)->XmlRps = MascararElementos(notas.Items(i)->XmlRps, kSecretos);
}

// Adds to Erros and Alertas without clearing them and leaves Sucesso to the caller. An item with
// id "0", error "Sem erros" and process "Nota gerada com sucesso" becomes an alert carrying the
// process text.
void TVexaNFSeProviderSigISS::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                     const std::string& AListTag, const std::string& AMessageTag) {
  if (!RootNode) return;
  TVexaXmlNode* lista = FilhoOu(RootNode, AListTag, "Mensagens");
  // Without a list element the items are looked for directly under the root.
  if (!lista) lista = RootNode;
  for (TVexaXmlNode* item : Filhos(lista, AMessageTag)) {
    const std::string id = LerStr(item, "id");
    const std::string erro = LerStr(item, "DescricaoErro");
    const std::string processo = LerStr(item, "DescricaoProcesso");
    if (EhAviso(id, erro, processo)) {
      // A warning with no process text has nothing to show as a description, so it is dropped.
      if (processo.empty()) continue;
      TNFSeEventoCollectionItem& a = Response.Alertas().New();
      a.Codigo = id;
      a.Descricao = processo;
      a.Correcao = erro;
      continue;
    }
    TNFSeEventoCollectionItem& e = Response.Erros().New();
    e.Codigo = id;
    e.Descricao = processo;
    e.Correcao = erro;
  }
}

void TVexaNFSeProviderSigISS::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    ProcessarMensagemErros(Raiz, Response, kListaMensagens, kMensagem);
    // Has to follow the call above, which fills Erros.
    Response.Sucesso = Response.Erros().Count() == 0;
    TVexaXmlNode* ret = Filho(Raiz, "RetornoNota");
    // An answer made of messages alone is valid; success then rests on those messages and the note
    // fields stay untouched.
    if (!ret) return;
    Response.Situacao = LerStr(ret, "Resultado");
    Response.Protocolo = LerStr(ret, "autenticidade");
    Response.NumeroNota = LerStr(ret, "Nota");
    Response.Link = LerLink(ret, "LinkImpressao");
  });
}

// Follows the emission reader, except that no Protocolo is taken from the answer.
void TVexaNFSeProviderSigISS::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    ProcessarMensagemErros(Raiz, Response, kListaMensagens, kMensagem);
    Response.Sucesso = Response.Erros().Count() == 0;
    TVexaXmlNode* ret = Filho(Raiz, "RetornoNota");
    if (!ret) return;
    Response.Situacao = LerStr(ret, "Resultado");
    Response.NumeroNota = LerStr(ret, "Nota");
    Response.Link = LerLink(ret, "LinkImpressao");
  });
}

// The parts form a fixed sequence with the password last. The cpf element is filled from WSUser
// and is requested by the 1.03 messages only.
std::string TVexaNFSeProviderSigISS::Login(bool ComCpf) const {
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  return Tag("ccm", Trim(e.InscMun)) + Tag("cnpj", Trim(e.CNPJ)) + (ComCpf ? Tag("cpf", Trim(e.WSUser)) : "") +
         Tag("senha", Trim(e.WSSenha));
}

// Stops at the first failed check, so at most one error is added per call. ComCodigo chooses
// between two exclusive demands: the cancellation code when true, the written reason when false.
bool TVexaNFSeProviderSigISS::ConferirCancelamento(TNFSeCancelaNFSeResponse& Response, bool ComCodigo) {
  const auto& inf = Response.InfCancelamento();
  if (inf.NumeroNFSe.empty()) {
    AdicionarErro(Response, Cod108, Desc108);
    return false;
  }
  if (ComCodigo && inf.CodCancelamento.empty()) {
    AdicionarErro(Response, Cod109, Desc109);
    return false;
  }
  if (!ComCodigo && inf.MotCancelamento.empty()) {
    AdicionarErro(Response, Cod110, Desc110);
    return false;
  }
  return true;
}

void TVexaNFSeProviderSigISS::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  // On failure ArquivoEnvio is left as it was and the error is already in Response.
  if (!ConferirCancelamento(Response, false)) return;
  const auto& inf = Response.InfCancelamento();
  Response.ArquivoEnvio = "<CancelarNota xmlns=\"" + std::string(kNameSpace) + "\"><DadosCancelaNota>" + Login(false) +
                          Tag("nota", inf.NumeroNFSe) + Tag("motivo", inf.MotCancelamento) + Tag("email", inf.email) +
                          "</DadosCancelaNota></CancelarNota>";
}

// Carries the same data as 1.00, but the login and the cancellation details sit in two sibling
// blocks instead of one.
void TVexaNFSeProviderSigISS101::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  if (!ConferirCancelamento(Response, false)) return;
  const auto& inf = Response.InfCancelamento();
  Response.ArquivoEnvio = "<CancelarNota xmlns=\"" + std::string(kNameSpace) + "\"><DadosPrestador>" + Login(false) +
                          "</DadosPrestador><DescricaoCancelaNota>" + Tag("nota", inf.NumeroNFSe) +
                          Tag("motivo", inf.MotCancelamento) + Tag("email", inf.email) +
                          "</DescricaoCancelaNota></CancelarNota>";
}

void TVexaNFSeProviderSigISS103::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  if (!ConferirCancelamento(Response, true)) return;
  const auto& inf = Response.InfCancelamento();
  // The default namespace is the municipality's own base here, not kNameSpace. A missing key
  // raises an exception instead of adding an error to Response.
  Response.ArquivoEnvio = "<CancelarNota xmlns=\"" + abrasf::Valor(ExigirChaveCatalogo(SoapActionBase(), "SoapAction", "SigISS")) +
                          "\"><DescricaoCancelaNota>" + Login(true) + Tag("nota", inf.NumeroNFSe) +
                          Tag("cod_cancelamento", inf.CodCancelamento) + Tag("email", inf.email) +
                          "</DescricaoCancelaNota></CancelarNota>";
}

void TVexaNFSeProviderSigISS::PrepararConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) {
  // Only the initial number is read; the query covers a single invoice, not a range.
  const std::string& numero = Response.InfConsultaNFSe().NumeroIniNFSe;
  if (numero.empty()) {
    AdicionarErro(Response, Cod108, Desc108);
    return;
  }
  Response.Metodo = tmConsultarNFSe;
  Response.ArquivoEnvio = "<ConsultarNotaPrestador xmlns=\"" + std::string(kNameSpace) + "\"><DadosPrestador>" +
                          Login(false) + "</DadosPrestador>" + Tag("Nota", numero) + "</ConsultarNotaPrestador>";
}

void TVexaNFSeProviderSigISS103::PrepararConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) {
  const std::string& numero = Response.InfConsultaNFSe().NumeroIniNFSe;
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  if (numero.empty()) {
    AdicionarErro(Response, Cod108, Desc108);
    return;
  }
  // User and password are compared after trimming, as Login sends them trimmed: a value of blanks
  // would otherwise travel as an empty element.
  if (Trim(e.WSUser).empty()) {
    AdicionarErro(Response, Cod119, Desc119);
    return;
  }
  if (Trim(e.WSSenha).empty()) {
    AdicionarErro(Response, Cod120, Desc120);
    return;
  }
  Response.Metodo = tmConsultarNFSe;
  Response.ArquivoEnvio =
      "<ConsultarNfseServicoPrestado xmlns=\"" +
      abrasf::Valor(ExigirChaveCatalogo(SoapActionBase(), "SoapAction", "SigISS")) +
      "\"><ConsultarNfseServicoPrestadoEnvio>" + Login(true) + Tag("numero_nfse", numero) +
      "</ConsultarNfseServicoPrestadoEnvio></ConsultarNfseServicoPrestado>";
}

void TVexaNFSeProviderSigISS::TratarRetornoConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    ProcessarMensagemErros(Raiz, Response, kListaMensagens, kMensagem);
    Response.Sucesso = Response.Erros().Count() == 0;
    TVexaXmlNode* dados = Filho(Raiz, "DadosNota");
    if (!dados) {
      // An answer without the note says nothing of it: no empty invoice is made.
      AdicionarErro(Response, Cod203, Desc203);
      // Sucesso was computed before this error was added, so it must be cleared by hand.
      Response.Sucesso = false;
      return;
    }
    Response.NumeroRps = LerStr(dados, "num_rps");
    Response.Situacao = LerStr(dados, "StatusNFe");
    Response.NumeroNota = LerStr(dados, "nota");
    Response.CodigoVerificacao = LerStr(dados, "autenticidade");
    // The answer has one authenticity code, which serves as both verification code and protocol.
    Response.Protocolo = Response.CodigoVerificacao;
    Response.Link = LerLink(dados, "LinkImpressao");
    // The answer to a query by NFS-e number is an invoice of its own.
    SalvarXmlNfse(CarregarXmlNfse(nullptr, *Raiz));
  });
}

// ---- 1.01 and 1.03

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderSigISS101::CriarGeradorXml(TNFSe& ANFSe) {
  // Differs from the base only in the writer class, which decides the layout of the RPS.
  auto w = TNFSeWClass::Criar<TNFSeW_SigISS101>(shared_from_this());
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderSigISS101::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_SigISS101>(shared_from_this());
  r->NFSe = &ANFSe;
  return r;
}

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderSigISS103::CriarGeradorXml(TNFSe& ANFSe) {
  auto w = TNFSeWClass::Criar<TNFSeW_SigISS103>(shared_from_this());
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderSigISS103::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_SigISS103>(shared_from_this());
  r->NFSe = &ANFSe;
  return r;
}

// Repeats the base checks but creates the client that overrides the query operation; the base
// version would send the 1.00 operation name.
std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderSigISS103::CriarServiceClient(TMetodo AMetodo) {
  const std::string URL = ExigirURL(AMetodo);
  const std::string base = ExigirChaveCatalogo(SoapActionBase(), "SoapAction", "SigISS");
  return std::make_unique<TVexaNFSeXWebserviceSigISS103>(Owner(), AMetodo, URL, base);
}

void TVexaNFSeProviderSigISS103::TratarRetornoConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    ProcessarMensagemErros(Raiz, Response, kListaMensagens, kMensagem);
    Response.Sucesso = Response.Erros().Count() == 0;
    // The inner results are passed on unchecked, so this relies on Filho accepting a null parent.
    TVexaXmlNode* espelho = Filho(Filho(Raiz, "RetornoNota"), "EspelhoNfse");
    TVexaXmlNode* nfse = Filho(espelho, "Nfse");
    if (!nfse) return;
    // The identification and the data are read independently, so either may be present without the
    // other.
    if (TVexaXmlNode* id = Filho(nfse, "IdentificacaoNfse")) {
      Response.NumeroNota = LerStr(id, "Numero");
      Response.CodigoVerificacao = LerStr(id, "CodigoVerificacao");
      Response.Protocolo = Response.CodigoVerificacao;
      Response.Link = LerLink(id, "LinkImpressao");
      Response.Situacao = LerStr(id, "StatusNfse");
    }
    TVexaXmlNode* dados = Filho(nfse, "DadosNfse");
    // With no data block the identification stays in the response, but no invoice is loaded or
    // saved.
    if (!dados) return;
    Response.NumeroRps = LerStr(dados, "RpsNumero");
    // The answer to a query by NFS-e number is an invoice of its own.
    SalvarXmlNfse(CarregarXmlNfse(nullptr, *espelho));
  });
}

}  // namespace vexa
