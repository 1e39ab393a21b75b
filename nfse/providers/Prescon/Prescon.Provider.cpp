/*
 * Turns each Prescon operation into a request message and its answer into response fields or
 * errors. The Preparar and GerarMsg methods check the required values and leave the message in
 * ArquivoEnvio; the matching TratarRetorno methods read the answer. The SOAP answers share
 * LerRespostaSoap, which scans for service errors first and hands on the text only when there is
 * none. The query by RPS stands apart: a GET whose message is the bare verification code and whose
 * answer is the invoice document itself. The client object also keeps the keys found in a token
 * answer, so they must be collected before any masking that has to cover them.
 */
#include "Prescon.Provider.hpp"

#include <functional>
#include <utility>

#include "Prescon.GravarJson.hpp"
#include "Prescon.LerJson.hpp"
#include "VexaDFe.hpp"
#include "VexaHttpClient.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// Nothing refers to this object by name: constructing it at static initialisation is its whole
// effect.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderPrescon> RegPrescon(proPrescon);

constexpr const char* kCodificacaoSoap11 = "http://schemas.xmlsoap.org/soap/encoding/";
constexpr const char* kNameSpaceXsi = "http://www.w3.org/2001/XMLSchema-instance";
constexpr const char* kNameSpaceXsd = "http://www.w3.org/2001/XMLSchema";
constexpr const char* kRetorno = "retorno";
constexpr const char* kSemNumero =
    "Número da NFSe não informado. Utilize o ConsultarNFSePorFaixa para receber o próximo número do provedor.";
// Searched for byte by byte, accents included, so the answer has to be UTF-8 by then;
// TratarXmlRetornado sees to that.
constexpr std::string_view kMarcaNota = "Nota:";
constexpr std::string_view kMarcaCodigo = "cod.Autenticação:";

bool TemBranco(const std::string& ATexto) {
  // Unsigned on purpose: as a signed char, the bytes of an accented UTF-8 letter would be negative
  // and count as blanks. Control characters count as blanks too.
  for (unsigned char c : ATexto)
    if (c <= ' ') return true;
  return false;
}

// A parameter's text escaped as XML text, every line break written "&#10;", so the
// service reads back exactly ATexto (line breaks included).
std::string TextoParametro(const std::string& ATexto) {
  // Escaping comes first. In the other order the "&" of each "&#10;" would itself be escaped and
  // the service would read the reference as plain text.
  const std::string escapado = EscaparTextoXml(ATexto);
  std::string r;
  r.reserve(escapado.size());
  for (size_t i = 0; i < escapado.size(); ++i) {
    const char c = escapado[i];
    if (c == '\r' || c == '\n') {
      r += "&#10;";
      // A CR LF pair is one break: "a", CR, LF, "b" becomes "a&#10;b". Without the skip the
      // service would get an empty line in between.
      if (c == '\r' && i + 1 < escapado.size() && escapado[i + 1] == '\n') ++i;
    } else {
      r += c;
    }
  }
  return r;
}

// The xsi and xsd prefixes are not declared here; Chamar has them put on the envelope. AValor is
// plain text, escaped here and nowhere before.
std::string Parametro(const char* ATag, const std::string& AValor) {
  return std::string("<") + ATag + " xsi:type=\"xsd:string\">" + TextoParametro(AValor) + "</" + ATag + ">";
}

// AParametros goes in as markup, so it must be made of Parametro elements, already escaped. The
// soapenv prefix has to come from the envelope around it.
std::string Operacao(const char* ANome, const std::string& AParametros) {
  return std::string("<") + ANome + " soapenv:encodingStyle=\"" + kCodificacaoSoap11 + "\">" + AParametros + "</" +
         ANome + ">";
}

// The answer elements named ANome: the root itself when so named, else its children.
std::vector<TVexaXmlNode*> Respostas(TVexaXmlNode* ARaiz, const std::string& ANome) {
  // The client hands over the element inside the SOAP body, so the answer element may be the root
  // of the document. Comparing the local name makes its prefix irrelevant.
  if (ARaiz && ARaiz->LocalName() == ANome) return {ARaiz};
  return Filhos(ARaiz, ANome);
}

// The first word of the text after AMarca (trimmed); the whole rest when it has no
// blank; empty without the mark.
std::string PalavraApos(const std::string& ATexto, std::string_view AMarca) {
  const size_t p = ATexto.find(AMarca);
  if (p == std::string::npos) return {};
  // Trimming drops the blank between the mark and its value, which would otherwise end the word at
  // once. With the mark "Nota:", the text "Sucesso Nota: 57 cod.Autenticação: 8F2A" gives "57". A
  // mark at the very end gives an empty text.
  const std::string resto = Trim(std::string_view(ATexto).substr(p + AMarca.size()));
  size_t fim = 0;
  while (fim < resto.size() && static_cast<unsigned char>(resto[fim]) > ' ') ++fim;
  return resto.substr(0, fim);
}

// The common frame of the SOAP answers: X201 for an empty answer, the service messages
// of the AListTag elements, Sucesso by them, the answer element's absence as the error
// (ACodigo, ADescricao); Ler gets the first answer element when there is no error.
void LerRespostaSoap(TVexaNFSeProviderPrescon& P, TNFSeWebserviceResponse& Response, const std::string& AListTag,
                     std::string_view ACodigo, std::string_view ADescricao,
                     const std::function<void(const std::string& Retorno)>& Ler) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    // Has to run before the next line, which judges success by the number of errors now in
    // Response.
    P.ProcessarMensagemErros(Raiz, Response, AListTag, kRetorno);
    Response.Sucesso = Response.Erros().Count() == 0;
    const std::vector<TVexaXmlNode*> respostas = Respostas(Raiz, AListTag);
    if (respostas.empty()) return TVexaNFSeXProvider::AdicionarErro(Response, ACodigo, ADescricao);
    // The error scan covers every answer element, but only the first one is read. An empty
    // "retorno" is no error, so Ler must cope with an empty text.
    if (Response.Sucesso) Ler(LerStr(respostas.front(), kRetorno));
  });
}

// Whether a "retorno" of the token operation is a key: 32 characters, no blank.
bool EhChave(const std::string& ATexto) { return LengthNativeString(ATexto) == 32 && !TemBranco(ATexto); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

TVexaNFSeXWebservicePrescon::TVexaNFSeXWebservicePrescon(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL)
    : TVexaNFSeXWebserviceSoap11(AOwner, AMetodo, AURL, "POST", "text/xml"), FToken(AMetodo == tmGerarToken) {}

std::string TVexaNFSeXWebservicePrescon::Chamar(const std::string& AMSG) {
  // Keeps the operation element as it is before the envelope is put around it.
  FPMsgOrig = AMSG;
  return Executar(
      "", AMSG, {},
      {std::string("xmlns:xsi=\"") + kNameSpaceXsi + "\"", std::string("xmlns:xsd=\"") + kNameSpaceXsd + "\""});
}

std::string TVexaNFSeXWebservicePrescon::Recepcionar(const std::string&, const std::string& AMSG) {
  return Chamar(AMSG);
}

std::string TVexaNFSeXWebservicePrescon::RecepcionarSincrono(const std::string&, const std::string& AMSG) {
  return Chamar(AMSG);
}

std::string TVexaNFSeXWebservicePrescon::ConsultarNFSePorFaixa(const std::string&, const std::string& AMSG) {
  return Chamar(AMSG);
}

std::string TVexaNFSeXWebservicePrescon::Cancelar(const std::string&, const std::string& AMSG) { return Chamar(AMSG); }

std::string TVexaNFSeXWebservicePrescon::GerarToken(const std::string&, const std::string& AMSG) {
  return Chamar(AMSG);
}

std::string TVexaNFSeXWebservicePrescon::ConsultarNFSePorRps(const std::string&, const std::string& AMSG) {
  // The code becomes part of a query string, so a "&" or "=" inside it has to be encoded or it
  // would split the parameter. FPURL is extended in place, hence one client object serves one
  // query; CriarServiceClient makes a new one at each call.
  FPURL += "?codigo=" + platform::PercentEncode(AMSG) + "&nome=xml";
  // Must be set before Executar: DefinirMsgEnvio looks at it to leave out the envelope.
  FPMethod = "GET";
  FPMsgOrig.clear();
  return Executar("", "", {}, {});
}

std::string TVexaNFSeXWebservicePrescon::DefinirMsgEnvio(const std::string& Message, const std::string& SoapAction,
                                                         const std::string& SoapHeader,
                                                         const std::vector<std::string>& Namespaces) {
  if (FPMethod != "GET")
    return TVexaNFSeXWebserviceSoap11::DefinirMsgEnvio(Message, SoapAction, SoapHeader, Namespaces);
  // The base method is not run for a GET, so the HTTP client is prepared here. The empty result is
  // the request body.
  PrepararHttpClient();
  return {};
}

std::string TVexaNFSeXWebservicePrescon::TratarXmlRetornado(const std::string& aXML) {
  // Plain ASCII passes this test and needs no conversion. An "é" in Windows-1252 is the single
  // byte E9, which before an ordinary letter is not valid UTF-8, so such an answer takes the
  // second path.
  if (IsValidUtf8(aXML)) return TVexaNFSeXWebserviceSoap11::TratarXmlRetornado(aXML);
  return TVexaNFSeXWebserviceSoap11::TratarXmlRetornado(ConverteANSItoUTF8(AnsiToNativeString(aXML)));
}

void TVexaNFSeXWebservicePrescon::SalvarRetornoWebService(const std::string& ADadosSoap) {
  // Only the client made for tmGerarToken looks for keys; for the other operations the answer goes
  // straight to the base method.
  if (FToken) {
    FChavesRecebidas.clear();
    try {
      TVexaXmlDocument doc;
      doc.LoadFromXml(ADadosSoap);
      TVexaXmlNode* raiz = doc.Root();
      // The text arrives here with its envelope still on, unlike in the provider's reading, so the
      // search starts inside Body. Without an Envelope or a Body it starts at the root.
      TVexaXmlNode* corpo = raiz && raiz->LocalName() == "Envelope" ? Filho(raiz, "Body") : nullptr;
      for (TVexaXmlNode* r : Respostas(corpo ? corpo : raiz, "getTokenResponse")) {
        const std::string chave = LerStr(r, kRetorno);
        // Error messages come in the same "retorno" element; the key test keeps them out of the
        // list, so they stay legible in the saved files.
        if (EhChave(chave)) FChavesRecebidas.push_back(chave);
      }
    } catch (const std::exception&) {
      // an answer that is not XML carries no key: its reading reports it
    }
  }
  TVexaNFSeXWebserviceSoap11::SalvarRetornoWebService(ADadosSoap);
}

std::string TVexaNFSeXWebservicePrescon::MascararCredenciais(const std::string& ATexto) {
  std::string r = TVexaNFSeXWebserviceSoap11::MascararCredenciais(ATexto);
  // Works on the text the base method has already masked, and covers only the keys
  // SalvarRetornoWebService has noted so far.
  for (const std::string& chave : FChavesRecebidas) r = MascararSegredos(r, {chave});
  return r;
}

// ---------------------------------------------------------------------------------------
// Provider

void TVexaNFSeProviderPrescon::Configuracao() {
  // The base settings come first, so that the values below are the ones that remain.
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  g.ModoEnvio = meLoteSincrono;
  // PrepararCancelaNFSe refuses a cancellation without a reason, in line with this setting.
  g.CancPreencherMotivo = true;
  // The RPS are JSON; the NFS-e comes back as XML and is saved as such (as UTF-8 XML,
  // so that it reads back whatever characters it holds).
  g.FormatoArqRecibo = tfaJson;
  g.FormatoArqNota = tfaXml;
  g.Autenticacao().RequerLogin = true;
  g.Autenticacao().RequerChaveAutorizacao = true;
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  // Offered as an asynchronous send, but GerarMsgDadosEmitir marks the response as synchronous,
  // and no lot query is enabled here.
  s.EnviarLoteAssincrono = true;
  s.ConsultarRps = true;
  s.ConsultarFaixaNfse = true;
  s.CancelarNfse = true;
  s.GerarToken = true;
  // The RPS are JSON, which an XML schema cannot check.
  GetConfigSchemas().Validar = false;
}

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderPrescon::CriarGeradorXml(TNFSe& ANFSe) {
  auto w = TNFSeWClass::Criar<TNFSeW_Prescon>(shared_from_this());
  // The writer keeps the address of the caller's invoice, so ANFSe has to outlive it. The same
  // holds for the reader below.
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderPrescon::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_Prescon>(shared_from_this());
  r->NFSe = &ANFSe;
  return r;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderPrescon::CriarServiceClient(TMetodo AMetodo) {
  return std::make_unique<TVexaNFSeXWebservicePrescon>(Owner(), AMetodo, ExigirURL(AMetodo));
}

const TEmitenteConfNFSe& TVexaNFSeProviderPrescon::Emitente() const {
  return ConfiguracoesNFSeObrigatoria().Geral().Emitente();
}

std::string TVexaNFSeProviderPrescon::PrepararRpsParaLote(const std::string& aXml) { return aXml; }

std::string TVexaNFSeProviderPrescon::AplicarLineBreak(const std::string& AXMLRps, const std::string&) {
  if (Trim(AXMLRps).empty()) return AXMLRps;
  // The test ignores leading blanks, so a declaration after a line break is found as well. JSON
  // with an XML declaration in front would no longer be JSON.
  const std::string texto = StartsStr("<?xml", TrimLeft(AXMLRps)) ? RemoverDeclaracaoXML(AXMLRps) : AXMLRps;
  std::string r;
  r.reserve(texto.size());
  for (size_t i = 0; i < texto.size(); ++i) {
    const char c = texto[i];
    if (c == '\r') {
      r += '\n';
      // Skips the LF of a CR LF pair, so that two invoices stay one line break apart.
      // TextoParametro later writes each remaining LF as "&#10;".
      if (i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
    } else {
      r += c;
    }
  }
  return r;
}

std::string TVexaNFSeProviderPrescon::TextoArquivoLote(const std::string& ALote) {
  return MascararSegredos(TVexaNFSeProviderProprio::TextoArquivoLote(ALote), {Emitente().WSChaveAutoriz});
}

void TVexaNFSeProviderPrescon::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  // One exchange answers the send with the NFS-e number: there is no lot to follow up.
  Response.ModoEnvio = meLoteSincrono;
  TNotasFiscais& notas = abrasf::Componente(FAOwner).NotasFiscais();
  // Blank, "000" and a text that is no number all convert to 0. The first such invoice ends the
  // preparation with a single error, before ArquivoEnvio is built.
  for (int i = 0; i < notas.Count(); ++i)
    if (StrToInt64Def(Trim(notas.Items(i)->NFSe().Numero), 0) == 0) return AdicionarErro(Response, Cod999, kSemNumero);
  const TEmitenteConfNFSe& e = Emitente();
  if (FaltaValor(Response, {{e.WSChaveAutoriz, Cod125, Desc125}})) return;
  // Params.Xml holds the JSON of the lot despite its name. It goes in unescaped, since Parametro
  // does the escaping.
  Response.ArquivoEnvio =
      Operacao("setInvoice", Parametro("strJsonInvoice", Params.Xml) + Parametro("strToken", e.WSChaveAutoriz));
}

void TVexaNFSeProviderPrescon::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  LerRespostaSoap(*this, Response, "setInvoiceResponse", Cod202, Desc202, [&](const std::string& Retorno) {
    // From "Sucesso Nota: 57 cod.Autenticação: 8F2A" come NumeroNota "57", CodigoVerificacao
    // "8F2A" and a link made of both. A success text without the marks, such as a JSON one, leaves
    // NumeroNota untouched, the code empty and the link unset.
    const std::string numero = PalavraApos(Retorno, kMarcaNota);
    if (StrToInt64Def(numero, 0) > 0) Response.NumeroNota = numero;
    Response.CodigoVerificacao = PalavraApos(Retorno, kMarcaCodigo);
    if (!Response.NumeroNota.empty() && !Response.CodigoVerificacao.empty())
      Response.Link = abrasf::Componente(FAOwner).LinkNFSe(Response.NumeroNota, Response.CodigoVerificacao, "", "", "");
  });
}

void TVexaNFSeProviderPrescon::PrepararConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) {
  // Clearing comes before anything is stored, so that it cannot wipe the errors, the method or the
  // message set below.
  Response.Clear();
  if (FaltaValor(Response, {{Emitente().WSChaveAutoriz, Cod125, Desc125}})) return;
  Response.Metodo = tmConsultarNFSePorFaixa;
  Response.ArquivoEnvio = Operacao("getNextInvoice", Parametro("strToken", Emitente().WSChaveAutoriz));
}

void TVexaNFSeProviderPrescon::TratarRetornoConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) {
  LerRespostaSoap(*this, Response, "getNextInvoiceResponse", Cod213, Desc213,
                  [&](const std::string& Retorno) { Response.NumeroNota = Retorno; });
}

void TVexaNFSeProviderPrescon::PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  if (FaltaValor(Response,
                 {{Emitente().WSChaveAutoriz, Cod125, Desc125}, {Response.CodigoVerificacao, Cod117, Desc117}}))
    return;
  // Trimmed because the client percent-encodes every character: a stray blank would become part of
  // the code asked for.
  Response.ArquivoEnvio = Trim(Response.CodigoVerificacao);
}

void TVexaNFSeProviderPrescon::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  // LerRespostaSoap does not fit here: the answer is the invoice itself, with no "retorno" to scan
  // for messages.
  if (Response.ArquivoRetorno.empty()) return AdicionarErro(Response, Cod201, Desc201);
  try {
    TVexaXmlDocument doc;
    doc.LoadFromXml(Response.ArquivoRetorno);
    TVexaXmlNode* raiz = doc.Root();
    if (!raiz) return AdicionarErroSemRegistro(Response, "NFS-e", raiz);
    // The number may stand directly under the root or inside the header element, whose name has
    // two spellings; the root is tried first.
    std::string numero = LerStr(raiz, "numeroNota");
    if (numero.empty()) numero = LerStr(FilhoOu(raiz, "NfeCabecario", "NfeCabecalho"), "numeroNota");
    TIndiceNotas enviadas(abrasf::Componente(FAOwner).NotasFiscais());
    // The invoice went out with its NFS-e number; an older one is known by its RPS.
    TNotaFiscal* nota = enviadas.PorNfse(numero);
    if (!nota) nota = enviadas.PorRps(numero);
    // The node belongs to doc, so loading and saving both have to happen while doc is alive. An
    // exception from either ends in the catch below as a reading error.
    SalvarXmlNfse(CarregarXmlNfse(nota, *raiz));
    // Counted after loading and saving, so that errors they add to Response also deny success.
    Response.Sucesso = Response.Erros().Count() == 0;
  } catch (const std::exception& E) {
    AdicionarErroLeitura(Response, E);
  }
}

void TVexaNFSeProviderPrescon::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  const TInfCancelamento& c = Response.InfCancelamento();
  const TEmitenteConfNFSe& e = Emitente();
  if (FaltaValor(Response, {{c.NumeroNFSe, Cod108, Desc108},
                            {c.MotCancelamento, Cod110, Desc110},
                            {e.WSChaveAutoriz, Cod125, Desc125},
                            {e.InscMun, Cod129, Desc129}}))
    return;
  TVexaJSONObject o;
  o.AddPair("im", e.InscMun);
  o.AddPair("numeroNota", c.NumeroNFSe);
  o.AddPair("motivoCancelamento", c.MotCancelamento);
  // The service gets an array even for one invoice:
  // [{"im":"123","numeroNota":"57","motivoCancelamento":"Erro"}].
  TVexaJSONArray pedido;
  pedido.AddElementJSON(o);
  // Two escapings apply in turn: ToJSON deals with the quotes and line breaks inside the reason,
  // then Parametro makes the whole JSON fit for XML.
  Response.ArquivoEnvio = Operacao(
      "setCancelNfeOnly", Parametro("strJsonCancelInvoice", pedido.ToJSON()) + Parametro("strToken", e.WSChaveAutoriz));
}

void TVexaNFSeProviderPrescon::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  LerRespostaSoap(*this, Response, "setCancelNfeOnlyResponse", Cod209, Desc209,
                  [&](const std::string& Retorno) { Response.RetCancelamento().MsgCanc = Retorno; });
}

void TVexaNFSeProviderPrescon::PrepararGerarToken(TNFSeGerarTokenResponse& Response) {
  Response.Clear();
  const TEmitenteConfNFSe& e = Emitente();
  // The authorisation key is not asked for, since this is the operation that obtains one.
  if (FaltaValor(Response, {{e.InscMun, Cod129, Desc129}, {e.WSSenha, Cod120, Desc120}})) return;
  Response.ArquivoEnvio =
      Operacao("getToken", Parametro("strInscricaoMunicipal", e.InscMun) + Parametro("strSenha", e.WSSenha));
}

void TVexaNFSeProviderPrescon::TratarRetornoGerarToken(TNFSeGerarTokenResponse& Response) {
  LerRespostaSoap(*this, Response, "getTokenResponse", Cod213, Desc213,
                  [&](const std::string& Retorno) { Response.Token = Retorno; });
}

void TVexaNFSeProviderPrescon::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                      const std::string& AListTag, const std::string& AMessageTag) {
  for (TVexaXmlNode* r : Respostas(RootNode, AListTag)) {
    const std::string mensagem = LerStr(r, AMessageTag);
    // An answer element without text is neither success nor error; LerRespostaSoap then passes the
    // empty text on.
    if (mensagem.empty()) continue;
    // The key and number tests count only for their own operation. A bare "58" means success for
    // getNextInvoiceResponse, but answering setInvoice it is recorded as an error.
    const bool sucesso = StartsStr("Sucesso", mensagem) || mensagem == "Notas canceladas com sucesso" ||
                         StartsStr("[{", mensagem) || StartsStr("{\"", mensagem) ||
                         (AListTag == "getTokenResponse" && EhChave(mensagem)) ||
                         (AListTag == "getNextInvoiceResponse" && StrToInt64Def(mensagem, 0) > 0);
    if (sucesso) continue;
    TNFSeEventoCollectionItem& e = Response.Erros().New();
    // The whole message is kept as the code, so nothing is lost when GetDescricaoErro does not
    // know it and the description stays empty.
    e.Codigo = mensagem;
    e.Descricao = GetDescricaoErro(mensagem);
  }
}

// ---------------------------------------------------------------------------------------
// Result codes

namespace {

// Codes that differ only in the field they name; GetDescricaoErro puts the name into one common
// sentence. The numbering has gaps: S024 and S036 are in neither table and get an empty text.
const std::pair<const char*, const char*> kCampos[] = {
    {"S002", "NumeroNota"},
    {"S003", "DataEmissao"},
    {"S004", "NomeTomador"},
    {"S005", "tipoDocTomador"},
    {"S006", "documentoTomador"},
    {"S007", "InscricaoEstadualTomador"},
    {"S008", "logradouroTomador"},
    {"S009", "numeroTomador"},
    {"S010", "complementoTomador"},
    {"S011", "bairroTomador"},
    {"S012", "cidadeTomador"},
    {"S013", "ufTomador"},
    {"S014", "PAISTomador"},
    {"S015", "emailTomador"},
    {"S016", "logradouroServico"},
    {"S017", "CEPTomador"},
    {"S018", "numeroServico"},
    {"S019", "complementoServico"},
    {"S020", "bairroServico"},
    {"S021", "cidadeServico"},
    {"S022", "ufServico"},
    {"S023", "issRetido"},
    {"S025", "observação"},
    {"S026", "INSS"},
    {"S027", "IRPJ"},
    {"S028", "CSLL"},
    {"S029", "COFINS"},
    {"S030", "PISPASEP"},
    {"S031", "CEPServico"},
    {"S032", "PAISServico"},
    {"S033", "descrição"},
    {"S034", "atividade"},
    {"S035", "valor"},
    {"S037", "deducaoMaterial"},
};

// Codes with a sentence of their own, compared whole and with case, and looked up before kCampos.
const std::pair<const char*, const char*> kTextos[] = {
    {"L001",
     "Usuário ou senha inválidos. Verificar com o responsável do uso do sistema se os dados de usuário e "
     "senha estão corretos"},
    // The vendor's support address is in no public source: the text ends here.
    {"L002", "Erro interno. Entrar em contato com o suporte da Prescon Informaática."},
    {"S000", "Erro na estrutura do JSON"},
    {"S001", "Campo im não encontrado no arquivo JSON"},
    {"S9999",
     "Erro no formato do arquivo enviado. Verificar se o JSON enviado está de acordo, com os campos "
     "definidos na documentação."},
    {"S045",
     "Consta numeração no arquivo enviado que já foi gravada no banco de dados. Verificar o arquivo "
     "enviado, se as numerações contidas no JSON enviado encontram-se gravadas no sistema"},
    {"ATV",
     "Consta no arquivo enviado notas onde o código de atividade mencionada não pertence a empresa. "
     "Verificar as atividades que podem ser utilizadas no envio, no menu->Relatórios->Minhas Atividades, do "
     "sistema Web."},
};

bool SoDigitos(const std::string& ATexto) {
  // Without this an empty text would pass the loop and count as a number.
  if (ATexto.empty()) return false;
  for (char c : ATexto)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::string TVexaNFSeProviderPrescon::GetDescricaoErro(const std::string& ACodigo) {
  // Drops what follows the first hyphen: "S001-x" is looked up as "S001". Without a hyphen find
  // gives npos and the whole text is kept.
  std::string codigo = ACodigo.substr(0, ACodigo.find('-'));
  std::string nf;
  // Splits a sequence error into its code and invoice number: "NF00123" gives "NF" and "00123",
  // zeros kept. The prefix test comes first, which guarantees the two characters substr(2) needs.
  // "NFabc" is not split and ends as an unknown code.
  if ((StartsStr("DT", codigo) || StartsStr("NF", codigo)) && SoDigitos(codigo.substr(2))) {
    nf = codigo.substr(2);
    codigo.resize(2);
  }
  if (codigo == "DT")
    return "Erro na sequência das Data onde " + nf + " é o número da NF." +
           " Verificar com o responsável pela geração do arquivo JSON se data de emissão está de forma sequencial.";
  if (codigo == "NF")
    return "Erro na sequência das Notas Fiscais onde " + nf + " é o número da NF." +
           " Verificar com o responsável pela geração do  arquivo JSON se a numeração das notas fiscais estão de "
           "forma sequencial.";
  for (const auto& [c, texto] : kTextos)
    if (codigo == c) return texto;
  for (const auto& [c, campo] : kCampos)
    if (codigo == c) return std::string("Campo ") + campo + " não encontrado no arquivo JSON";
  // Unlike the table lookups this ignores case: "Erro" and "erro-5" match, while "Erro interno"
  // does not, as the whole text before the hyphen is compared.
  if (UpperCase(codigo) == "ERRO")
    return "Ocorreu um erro no provedor, sem retorno do motivo. Entre em contato com o provedor.";
  return {};
}

}  // namespace vexa
