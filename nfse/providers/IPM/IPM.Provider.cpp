/*
 * Talks to the IPM municipal invoice service: builds small XML requests, posts them through
 * multipart clients and turns the answers into errors, alerts, summaries and stored invoices. For
 * a request, a preparing method picks the URL parameter and fills ArquivoEnvio, then
 * CriarServiceClient builds the client on the address with that parameter. An answer is first
 * normalised to XML by ipm::TratarRetorno and then read by the provider's TratarRetorno, one
 * routine for emission, queries and cancellation. When the answer holds a whole invoice it is
 * loaded as received; when it holds just the invoice data, those are merged into the RPS XML of
 * the matching note. The 1.01 classes reuse nearly all of this and add Basic authentication, their
 * own XML reader and writer, and the FpVersao101 switch.
 */
#include "IPM.Provider.hpp"

#include <array>
#include <exception>
#include <utility>

#include "IPM.GravarXml.hpp"
#include "IPM.LerXml.hpp"
#include "VexaBase.hpp"
#include "VexaCertStore.hpp"
#include "VexaDFe.Conversao.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXConversao.TOM.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// Both providers register under the same identifier, proIPM, and are told apart by the version
// alone, so a further version needs its own line here.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderIPM> RegIPM(proIPM, {ve100});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderIPM101> RegIPM101(proIPM, {ve101});

// The service's code of a message that is an alert ("Nota gerada", "Sucesso").
constexpr const char* kCodigoAlerta = "00001";
// The NFS-e data of an answer, in the order GerarXMLNota appends them.
constexpr std::array<const char*, 6> kDadosNota = {"cod_verificador_autenticidade", "link_nfse", "numero_nfse",
                                                   "serie_nfse",                    "data_nfse", "hora_nfse"};

// Conteudo goes in as it stands, which is what allows nesting: it must be markup already built,
// digits, or text already escaped. Elemento("a", Elemento("b", "1")) gives <a><b>1</b></a>.
// Outside text goes through Valor instead.
std::string Elemento(const char* Tag, const std::string& Conteudo) {
  return std::string("<") + Tag + ">" + Conteudo + "</" + Tag + ">";
}
// An element whose text is a value of the outside world: escaped.
std::string Valor(const char* Tag, const std::string& Texto) { return Elemento(Tag, EscaparTextoXml(Texto)); }

// The element names, upper and lower case included, are those ProcessarMensagemErros looks up:
// "mensagem" for the group, "codigo" and "Mensagem" inside it. That way a plain text or JSON
// answer travels the same path as a real XML one.
std::string Mensagem(const std::string& Codigo, const std::string& Texto) {
  return "<retorno><mensagem><codigo>" + EscaparTextoXml(Codigo) + "</codigo><Mensagem>" + EscaparTextoXml(Texto) +
         "</Mensagem><Correcao></Correcao></mensagem></retorno>";
}

// A JSON answer: an object (an opening brace directly followed by a quote) with
// somewhere a quoted name followed by a colon and a quoted value. An XML answer whose
// text quotes such an object is no JSON answer.
bool EhJson(const std::string& Texto) {
  // rfind with position 0 can match only at the start, so it is a prefix test that does not scan
  // the rest of the text.
  return Texto.rfind("{\"", 0) == 0 && Texto.find("\":\"") != std::string::npos;
}

// The "retorno" object as a message; empty without one. Text that only looks like JSON
// is read as the plain text it is.
std::string RetornoJson(const std::string& Texto) {
  std::unique_ptr<TVexaJSONObject> json;
  try {
    // Passing EhJson does not prove the text is valid JSON, so a parse failure is expected here
    // and becomes message 999 carrying the raw text, instead of an exception reaching the caller.
    json = TVexaJSONObject::Parse(Texto);
  } catch (const std::exception&) {
    return Mensagem("999", Texto);
  }
  if (!json->IsJSONObject("retorno")) return {};
  TVexaJSONObject* retorno = json->GetAsJSONObject("retorno");
  // The code is brought to five digits because it is later compared as text with kCodigoAlerta: a
  // "1" from the service has to read "00001" to count as an alert and not as an error.
  return Mensagem(Poem_Zeros(Trim(retorno->GetAsString("code")), 5), retorno->GetAsString("msg"));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Addresses and answers

namespace ipm {

// Adds one query parameter to an address that may already have some. With suffix "?eletron=1",
// "host/x" becomes "host/x?eletron=1" and "host/x?a=2" becomes "host/x?a=2&eletron=1". An empty
// suffix leaves the address alone.
std::string EnderecoComSufixo(const std::string& AURL, const std::string& ASufixo) {
  const std::string parametro = ASufixo.size() > 1 && ASufixo[0] == '?' ? ASufixo.substr(1) : ASufixo;
  if (parametro.empty()) return AURL;
  const size_t inicio = AURL.find('?');
  if (inicio == std::string::npos) return AURL + "?" + parametro;
  const std::string nome = parametro.substr(0, parametro.find('='));
  // Names are compared without their values, so a parameter configured in the address wins:
  // "host/x?eletron=0" stays as it is when the suffix is "?eletron=1".
  for (const auto& par : Split('&', AURL.substr(inicio + 1)))
    if (par.substr(0, par.find('=')) == nome) return AURL;
  return AURL + (AURL.back() == '?' || AURL.back() == '&' ? "" : "&") + parametro;
}

// Brings whatever the service sent to XML that the provider can read. The order of the tests
// matters: JSON is recognised before the searches for angle brackets, because its text may or may
// not contain them, and the mending steps come last because they alter the content.
std::string TratarRetorno(const std::string& ARetorno) {
  // Bytes that are not valid UTF-8 are taken as ANSI and converted. This comes first because every
  // later test and the XML parser work on the converted text.
  std::string r = Trim(RemoverDeclaracaoXML(IsValidUtf8(ARetorno) ? ARetorno : AnsiToNativeString(ARetorno)));
  if (r.empty()) return {};
  if (EhJson(r)) return RetornoJson(r);
  // Text without any markup becomes message 999, which is not the alert code, so the provider
  // reports it as an error and the operation does not count as a success.
  if (r.find('<') == std::string::npos) return Mensagem("999", r);
  if (r.find('>') == std::string::npos) return Mensagem("", r);
  // What the service sent is kept when it is XML; the text steps only mend an answer
  // that is not (the HTML copy of the invoice, stray ampersands, line breaks).
  if (XmlBemFormado(r)) return r;
  // The HTML copy is dropped first and the result tested again, so an answer broken only by that
  // copy keeps the rest of its text untouched by the repairs below.
  r = RemoverGrupoCodigoHtml(r);
  if (XmlBemFormado(r)) return r;
  return Trim(RepararReferenciasXml(RemoverCaracteresDesnecessarios(RemoverIdentacao(r))));
}

}  // namespace ipm

// ---------------------------------------------------------------------------------------
// Clients

template <class TMultipart>
std::string TVexaNFSeXWebserviceIPMBase<TMultipart>::TratarXmlRetornado(const std::string& aXML) {
  // The body is taken out of its envelope, if the transport has one, before the normalising, since
  // the tests there look at the start of the text.
  return ipm::TratarRetorno(this->GetSoapBody(aXML));
}

template <class TMultipart>
std::string TVexaNFSeXWebserviceIPMBase<TMultipart>::GerarPrefixoArquivo() {
  return SafeFileName(TMultipart::GerarPrefixoArquivo());
}

template <class TMultipart>
std::string TVexaNFSeXWebserviceIPMBase<TMultipart>::Enviar(const std::string& AMSG) {
  // FPMsgOrig is set before the call so that the message is already in place while Executar runs.
  // The operation is named neither here nor in a header: the document itself and the URL parameter
  // tell the service what is asked, so the methods below all end in this one.
  this->FPMsgOrig = AMSG;
  return this->Executar("", AMSG, {}, {});
}

template <class TMultipart>
std::string TVexaNFSeXWebserviceIPMBase<TMultipart>::ConsultarLote(const std::string&, const std::string& AMSG) {
  return Enviar(AMSG);
}
template <class TMultipart>
std::string TVexaNFSeXWebserviceIPMBase<TMultipart>::ConsultarNFSe(const std::string&, const std::string& AMSG) {
  return Enviar(AMSG);
}
template <class TMultipart>
std::string TVexaNFSeXWebserviceIPMBase<TMultipart>::Cancelar(const std::string&, const std::string& AMSG) {
  return Enviar(AMSG);
}
template <class TMultipart>
std::string TVexaNFSeXWebserviceIPMBase<TMultipart>::GerarNFSe(const std::string&, const std::string& AMSG) {
  return Enviar(AMSG);
}

// The member templates are defined in this source file, so other translation units can link only
// to the instances named here. A client on another multipart base needs a line of its own.
template class TVexaNFSeXWebserviceIPMBase<TVexaNFSeXWebserviceMulti1>;
template class TVexaNFSeXWebserviceIPMBase<TVexaNFSeXWebserviceMulti2>;

std::string TVexaNFSeXWebserviceIPM::ConsultarNFSePorRps(const std::string&, const std::string& AMSG) {
  return Enviar(AMSG);
}

// Builds the Basic header value: user, colon and password joined, then Base64. For user "u" and
// password "p" the text "u:p" gives "Basic dTpw". Both parts are converted to ANSI before the
// encoding, because Base64 fixes the bytes; the property names tell the conversion which setting
// it is handling.
std::string TVexaNFSeXWebserviceIPM101::Autorizacao(const std::string& AUsuario, const std::string& ASenha) {
  return "Basic " + platform::Base64Encode(CredencialEmAnsi(AUsuario, "Emitente.WSUser") + ":" +
                                          CredencialEmAnsi(ASenha, "Emitente.WSSenha"));
}

// Blank credentials stop the request with an exception before the header is added. ValidarSchema
// reports the same conditions as response errors; this check covers a client used without that
// step. Trim serves the test only: the values go out with their blanks.
void TVexaNFSeXWebserviceIPM101::SetHeaders(THttpHeader& aHeaderReq) {
  const TVexaNFSeXWebserviceDados d = Dados();
  if (Trim(d.WSUser).empty()) throw EVexaDFeException(std::string(Desc119));
  if (Trim(d.WSSenha).empty()) throw EVexaDFeException(std::string(Desc120));
  aHeaderReq.AddHeader("Authorization", Autorizacao(d.WSUser, d.WSSenha));
}

// ---------------------------------------------------------------------------------------
// Provider: configuration and factories

void TVexaNFSeProviderIPM::Configuracao() {
  // The base settings come first because the assignments below override them.
  TVexaNFSeProviderProprio::Configuracao();
  const TVexaNFSeXConfigParams& p = GetConfigGeral().Params();
  TConfigAssinar& a = GetConfigAssinar();
  // Signing is decided per municipality by the "Assinar" parameter. These two flags must be set
  // before UseCertificateHTTP, which is computed from them: a certificate is asked for as soon as
  // either document is to be signed.
  a.RpsGerarNFSe = p.ParamTemValor("Assinar", "AssRpsGerarNfse");
  a.CancelarNFSe = p.ParamTemValor("Assinar", "AssCancelarNfse");

  TConfigGeral& g = GetConfigGeral();
  g.ModoEnvio = meUnitario;
  g.ConsultaNFSe = false;
  g.DetalharServico = true;
  g.FormatoArqEnvioSoap = tfaTxt;
  g.ImprimirOptanteSN = false;
  g.UseCertificateHTTP = a.RpsGerarNFSe || a.CancelarNFSe;
  g.Autenticacao().RequerCertificado = g.UseCertificateHTTP;
  g.Autenticacao().RequerLogin = true;
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  s.EnviarUnitario = true;
  s.ConsultarLote = true;
  s.ConsultarRps = true;
  s.ConsultarNfse = true;
  s.CancelarNfse = true;
  g.Particularidades().PermiteTagOutrasInformacoes = true;
  g.Particularidades().PermiteMaisDeUmServico = true;

  SetXmlNameSpace("");
  TConfigMsgDados& m = GetConfigMsgDados();
  // Emission and cancellation share the root element "nfse", so the same names serve both
  // messages.
  m.XmlRps().InfElemento = "nfse";
  m.XmlRps().DocElemento = "nfse";
  m.CancelarNFSe().InfElemento = "nfse";
  m.CancelarNFSe().DocElemento = "nfse";
  GetConfigSchemas().Validar = false;
  // Selects the element names of the older layout in the request builders. The derived class sets
  // it to true after calling this method.
  FpVersao101 = false;
}

void TVexaNFSeProviderIPM101::Configuracao() {
  // Must run before the assignments below: the base method sets FpVersao101 to false and computes
  // UseCertificateHTTP from the signing flags, and would undo both settings if called later.
  TVexaNFSeProviderIPM::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  // This version identifies itself by user and password, so the connection takes no certificate.
  // RequerCertificado is not touched and keeps the value the base computed, so it can still be
  // true when documents are signed.
  g.UseCertificateHTTP = false;
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  s.EnviarUnitario = true;
  s.ConsultarLote = true;
  s.ConsultarNfse = true;
  s.CancelarNfse = true;
  FpVersao101 = true;
}

// shared_from_this needs the provider to be owned by a shared_ptr; on a plain stack object it
// throws. The writer keeps a bare pointer to ANFSe, which therefore has to outlive it. The other
// three factories follow the same rules.
std::unique_ptr<TNFSeWClass> TVexaNFSeProviderIPM::CriarGeradorXml(TNFSe& ANFSe) {
  auto w = TNFSeWClass::Criar<TNFSeW_IPM>(shared_from_this());
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderIPM::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_IPM>(shared_from_this());
  r->NFSe = &ANFSe;
  return r;
}

// Overrides the factory so that shared code such as MontarXMLNFSe, which calls GerarXml, gets the
// writer of this version without testing for it.
std::unique_ptr<TNFSeWClass> TVexaNFSeProviderIPM101::CriarGeradorXml(TNFSe& ANFSe) {
  auto w = TNFSeWClass::Criar<TNFSeW_IPM101>(shared_from_this());
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderIPM101::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_IPM101>(shared_from_this());
  r->NFSe = &ANFSe;
  return r;
}

namespace {

// An address whose query begins with pg=rest is used exactly as configured; the other ones receive
// the parameter chosen by DefinirParametro.
std::string EnderecoIPM(const std::string& AURL, const std::string& ASufixo) {
  return AURL.find("?pg=rest") != std::string::npos ? AURL : ipm::EnderecoComSufixo(AURL, ASufixo);
}

}  // namespace

// FpParametro holds what the last DefinirParametro call left in it, so the request has to be
// prepared before its client is created. Otherwise the address would carry the parameter of the
// previous operation.
std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderIPM::CriarServiceClient(TMetodo AMetodo) {
  return std::make_unique<TVexaNFSeXWebserviceIPM>(Owner(), AMetodo, EnderecoIPM(ExigirURL(AMetodo), FpParametro));
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderIPM101::CriarServiceClient(TMetodo AMetodo) {
  return std::make_unique<TVexaNFSeXWebserviceIPM101>(Owner(), AMetodo,
                                                      EnderecoIPM(ExigirURL(AMetodo), FpParametro));
}

void TVexaNFSeProviderIPM101::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  TVexaNFSeProviderIPM::ValidarSchema(Response, aMetodo);
  // Credentials are checked only on a message that has no errors so far, so the first cause is not
  // buried under later ones.
  if (Response.Erros().Count() > 0) return;
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  // Both checks run, so a configuration lacking user and password reports both at once.
  if (Trim(e.WSUser).empty()) AdicionarErro(Response, Cod119, Desc119);
  if (Trim(e.WSSenha).empty()) AdicionarErro(Response, Cod120, Desc120);
  // The Basic header carries them in Windows-1252: one that cannot go so is refused.
  for (const auto& [valor, propriedade] :
       {std::pair{&e.WSUser, "Emitente.WSUser"}, std::pair{&e.WSSenha, "Emitente.WSSenha"}})
    if (const std::string erro = CredencialForaDoAnsi(*valor, propriedade); !erro.empty())
      AdicionarErro(Response, Cod800, std::string(Desc800) + erro);
}

// Sets the URL parameter that CriarServiceClient appends. The tests go from weakest to strongest:
// the default depends on the operation, "eletron=1" in ParametroExtra replaces it for queries too,
// and "nenhum" is tested last, so it wins and leaves the address without a parameter.
void TVexaNFSeProviderIPM::DefinirParametro(bool AConsulta) {
  const TVexaNFSeXConfigParams& p = GetConfigGeral().Params();
  FpParametro = AConsulta ? "?formato_saida=2" : "?eletron=1";
  if (p.ParamTemValor("ParametroExtra", "eletron=1")) FpParametro = "?eletron=1";
  if (p.ParamTemValor("ParametroExtra", "nenhum")) FpParametro.clear();
}

// The "cidade" elements of the requests carry the TOM code, while the configuration holds the IBGE
// one, hence the conversion.
std::string TVexaNFSeProviderIPM::CodigoTOM() const {
  return CodIBGEToCodTOM(ConfiguracoesNFSeObrigatoria().Geral().CodigoMunicipio());
}

// Both values are reduced to digits or come from a code table, so they are placed without
// escaping. A CNPJ typed as "12.345/0001" goes out as "123450001".
std::string TVexaNFSeProviderIPM::Prestador() const {
  return Elemento("prestador", Elemento("cpfcnpj", OnlyNumber(ConfiguracoesNFSeObrigatoria().Geral().Emitente().CNPJ)) +
                                   Elemento("cidade", CodigoTOM()));
}

// ---------------------------------------------------------------------------------------
// Requests

std::string TVexaNFSeProviderIPM::PrepararRpsParaLote(const std::string& aXml) { return aXml; }

// The generated RPS XML is already the complete message: no batch envelope is put around it.
void TVexaNFSeProviderIPM::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  DefinirParametro(false);
  Response.ArquivoEnvio = Params.Xml;
}

void TVexaNFSeProviderIPM::PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  DefinirParametro(true);
  // Cleared before the checks, so that a refused request leaves an empty document and not one from
  // an earlier use of the response object. The other preparing methods do the same.
  Response.ArquivoEnvio.clear();
  if (Trim(Response.Protocolo).empty()) {
    AdicionarErro(Response, Cod101, Desc101);
    return;
  }
  // LerDadosNota stores the verification code as Protocolo, so the value returned by an emission
  // can be passed straight to this query.
  Response.ArquivoEnvio = Elemento("nfse", Elemento("pesquisa", Valor("codigo_autenticidade", Response.Protocolo)));
}

void TVexaNFSeProviderIPM::PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  DefinirParametro(true);
  Response.ArquivoEnvio.clear();
  if (Trim(Response.NumeroRps).empty()) {
    AdicionarErro(Response, Cod102, Desc102);
    return;
  }
  if (Trim(Response.SerieRps).empty()) {
    AdicionarErro(Response, Cod103, Desc103);
    return;
  }
  // Series and number are cut down to their digits: series "A1" is asked for as "1". The blank
  // checks above look at the raw text, before this reduction.
  Response.ArquivoEnvio =
      Elemento("consulta_rps", Elemento("cidade", CodigoTOM()) + Elemento("serie_rps", OnlyNumber(Response.SerieRps)) +
                                   Elemento("numero_rps", OnlyNumber(Response.NumeroRps)));
}

void TVexaNFSeProviderIPM::PrepararConsultaNFSe(TNFSeConsultaNFSeResponse& Response) {
  DefinirParametro(true);
  Response.Metodo = tmConsultarNFSe;
  Response.ArquivoEnvio.clear();
  const TInfConsultaNFSe& inf = Response.InfConsultaNFSe();
  switch (inf.tpConsulta) {
    case tcPorNumero:
      // The checks are chained, so only the first missing field is reported, unlike the
      // cancellation, which collects all of them.
      if (Trim(inf.NumeroIniNFSe).empty()) {
        AdicionarErro(Response, Cod108, Desc108);
      } else if (Trim(inf.SerieNFSe).empty()) {
        AdicionarErro(Response, Cod112, Desc112);
      } else if (Trim(inf.CadEconomico).empty()) {
        AdicionarErro(Response, Cod121, Desc121);
      } else {
        // The two layouts differ in the name of the series element: "serie_nfse" when FpVersao101
        // is set, "serie" otherwise.
        Response.ArquivoEnvio = Elemento(
            "nfse", Elemento("pesquisa", Elemento("numero", OnlyNumber(inf.NumeroIniNFSe)) +
                                             Elemento(FpVersao101 ? "serie_nfse" : "serie", OnlyNumber(inf.SerieNFSe)) +
                                             Elemento("cadastro", OnlyNumber(inf.CadEconomico))));
      }
      break;
    case tcPorCodigoVerificacao:
      if (Trim(inf.CodVerificacao).empty())
        AdicionarErro(Response, Cod117, Desc117);
      else
        Response.ArquivoEnvio =
            Elemento("nfse", Elemento("pesquisa", Valor("codigo_autenticidade", inf.CodVerificacao)));
      break;
    default:
      break;  // the service is asked with an empty document
  }
}

void TVexaNFSeProviderIPM::AssinarConsultaNFSe(TNFSeConsultaNFSeResponse& Response) {
  TVexaNFSeXProvider::AssinarConsultaNFSe(Response);
}

void TVexaNFSeProviderIPM::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  DefinirParametro(false);
  Response.ArquivoEnvio.clear();
  const TInfCancelamento& inf = Response.InfCancelamento();
  // The three required fields are tested independently, so a single call reports all that is
  // missing. The document is built only when the error list is empty, which includes errors added
  // before this method.
  if (Trim(inf.NumeroNFSe).empty()) AdicionarErro(Response, Cod108, Desc108);
  if (Trim(inf.SerieNFSe).empty()) AdicionarErro(Response, Cod112, Desc112);
  if (Trim(inf.MotCancelamento).empty()) AdicionarErro(Response, Cod110, Desc110);
  if (Response.Erros().Count() > 0) return;

  // Where this parameter exists the municipality takes a request for cancellation, with its own
  // root and the provider before the documents, in place of the direct cancellation below.
  if (GetConfigGeral().Params().TemParametro("SolicitarCancelamento")) {
    std::string nota = Valor("numero", inf.NumeroNFSe) + Valor("serie", inf.SerieNFSe) +
                       Valor("observacao", inf.MotCancelamento);
    // The substitute is optional, and its group is written only when a number is given.
    if (!Trim(inf.NumeroNFSeSubst).empty())
      nota += Elemento("substituta", Valor("numero", inf.NumeroNFSeSubst) + Valor("serie", inf.SerieNFSeSubst));
    Response.ArquivoEnvio =
        Elemento("solicitacao_cancelamento", Prestador() + Elemento("documentos", Elemento("nfse", nota)));
    return;
  }
  // Direct cancellation sends the note with situation "C". The series is required above in both
  // versions but is written here only in the 1.01 layout.
  std::string nf = Valor("numero", inf.NumeroNFSe);
  if (FpVersao101) nf += Valor("serie_nfse", inf.SerieNFSe);
  nf += Elemento("situacao", "C") + Valor("observacao", inf.MotCancelamento);
  const std::string conteudo = Elemento("nf", nf) + Prestador();
  // The Id attribute is written only when the cancellation is to be signed; unsigned documents
  // keep the bare element.
  Response.ArquivoEnvio = GetConfigAssinar().CancelarNFSe ? "<nfse Id=\"nota\">" + conteudo + "</nfse>"
                                                          : Elemento("nfse", conteudo);
}

// ---------------------------------------------------------------------------------------
// Answers

void TVexaNFSeProviderIPM::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                  const std::string& AListTag, const std::string& AMessageTag) {
  // An empty list tag, or a list that is absent, means the messages lie directly under RootNode,
  // so one routine reads both layouts.
  TVexaXmlNode* lista = AListTag.empty() ? nullptr : Filho(RootNode, AListTag);
  if (!lista) lista = RootNode;
  for (const TVexaXmlNode* msg : Filhos(lista, AMessageTag)) {
    std::string mensagem = LerStr(msg, "Mensagem");
    std::string codigo = LerStr(msg, "codigo");
    if (codigo.empty()) codigo = LerStr(msg, "Codigo");
    if (mensagem.empty()) {
      mensagem = codigo;
      // "00001 - Nota gerada": the code, a blank, a hyphen, a blank and the text.
      if (LengthNativeString(mensagem) > 5) {
        codigo = Copy(mensagem, 1, 5);
        mensagem = Copy(mensagem, 9);
      }
    }
    // Only the exact code "00001" goes to the alerts. This decides the outcome of the operation,
    // because Sucesso is computed from the error count alone.
    TNFSeEventoCollectionItem& item = codigo == kCodigoAlerta ? Response.Alertas().New() : Response.Erros().New();
    item.Codigo = codigo;
    item.Descricao = mensagem;
    item.Correcao.clear();
  }
}

namespace {

// The NFS-e data of ANode (an "nf" group, or the answer's root) into the response.
void LerDadosNota(const TVexaXmlNode* ANode, TNFSeWebserviceResponse& r) {
  // Overwrites the response fields, even with empty values, so after several notes the response
  // shows the last one read.
  r.NumeroNota = LerStr(ANode, "numero_nfse");
  r.SerieNota = LerStr(ANode, "serie_nfse");
  const std::string data = LerStr(ANode, "data_nfse");
  // A missing date gives 0, which the later code reads as "no date". The time is optional: Trim
  // removes the trailing blank left when only the date came.
  r.Data = data.empty() ? 0 : EncodeDataHora(Trim(data + " " + LerStr(ANode, "hora_nfse")), "DD/MM/YYYY");
  r.Link = LerLink(ANode, "link_nfse");
  r.Protocolo = LerStr(ANode, "cod_verificador_autenticidade");
  // The service has one code for both purposes, so the two fields are kept equal.
  r.CodigoVerificacao = r.Protocolo;
  r.Situacao = LerStr(ANode, "situacao_codigo_nfse");
  r.DescSituacao = LerStr(ANode, "situacao_descricao_nfse");
}

// Copies what the response holds at this moment, so it must be called after LerDadosNota and after
// any fallback value has been filled in. The returned reference lets the caller complete the
// entry.
TNFSeResumoCollectionItem& NovoResumo(TNFSeWebserviceResponse& r) {
  TNFSeResumoCollectionItem& s = r.Resumos().New();
  s.NumeroNota = r.NumeroNota;
  s.SerieNota = r.SerieNota;
  s.Data = r.Data;
  s.Link = r.Link;
  s.Protocolo = r.Protocolo;
  s.CodigoVerificacao = r.CodigoVerificacao;
  s.Situacao = r.Situacao;
  s.DescSituacao = r.DescSituacao;
  return s;
}

// The RPS identification ANode's "rps" states: number and series.
TRpsDaResposta RpsDe(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* rps = Filho(ANode, "rps");
  return TRpsDaResposta(LerStr(rps, "nro_recibo_provisorio"), LerStr(rps, "serie_recibo_provisorio"));
}

// The NFS-e document of a complete answer: the root when it is one, else its "nfse".
const TVexaXmlNode* DocumentoNota(const TVexaXmlNode* Raiz) {
  if (Raiz->LocalName() == "nfse") return Raiz;
  const TVexaXmlNode* n = Filho(Raiz, "nfse");
  return n ? n : Raiz;
}

}  // namespace

// Reads one answer in up to three steps: messages first, which set Sucesso; then complete NFS-e
// documents if there are any; otherwise the loose NFS-e data, which MontarXMLNFSe merges into the
// stored RPS. AOperacao selects where each part is looked for.
void TVexaNFSeProviderIPM::TratarRetorno(TNFSeWebserviceResponse& Response, TOperacao AOperacao) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    // The note sent from the RPS ADoc states (number and series), else (APorNumero) with
    // the NFS-e number; each note takes one NFS-e of the answer; nullptr for none. The
    // NFS-e of a query by number or period are notes of their own.
    TIndiceNotas enviadas(abrasf::Componente(FAOwner).NotasFiscais());
    auto Nota = [&](const TVexaXmlNode* ADoc, bool APorNumero) -> TNotaFiscal* {
      if (AOperacao == TOperacao::NFSe) return nullptr;
      TNotaFiscal* n = enviadas.PorRps(RpsDe(ADoc));
      // Uses the number already read into the response, so LerDadosNota has to run for the
      // document before this lookup.
      if (!n && APorNumero) n = enviadas.PorNfse(Response.NumeroNota);
      return n;
    };
    auto Carregar = [&](TNotaFiscal* ANota, const TVexaXmlNode& ADoc) {
      SalvarXmlNfse(CarregarXmlNfse(ANota, DocumentoRecebido(ADoc)));
    };

    // Emission and cancellation may return several "nfse" documents side by side; for the queries
    // a single document is read.
    const bool lista = AOperacao == TOperacao::Emitir || AOperacao == TOperacao::Cancelar;
    // The node holding the messages and the NFS-e documents or data.
    TVexaXmlNode* no = Raiz;
    // The cancellation's documents may come in "documentos" (that name exactly: a
    // prefixed one is not the layout's).
    if (AOperacao == TOperacao::Cancelar)
      if (TVexaXmlNode* c = Filho(Raiz, "documentos"); c && c->OuterXml().rfind("<documentos", 0) == 0) no = c;
    ProcessarMensagemErros(no, Response, "", "mensagem");
    if (AOperacao == TOperacao::Lote) ProcessarMensagemErros(Raiz, Response, "ListaMensagemRetorno", "MensagemRetorno");
    Response.Sucesso = Response.Erros().Count() == 0;

    // DocumentoNota returns the root in two cases, when it is the invoice and when there is none,
    // so the root's name is tested as well. A query answer <retorno><nfse/></retorno> is complete;
    // <retorno><numero_nfse/></retorno> is not.
    const bool completo = lista ? Filho(no, "nfse") != nullptr || Raiz->LocalName() == "nfse"
                                : DocumentoNota(Raiz) != Raiz || Raiz->LocalName() == "nfse";
    if (completo && lista) {
      const std::vector<TVexaXmlNode*> docs = Raiz->LocalName() == "nfse" ? std::vector<TVexaXmlNode*>{Raiz}
                                                                          : Filhos(no, "nfse");
      // A cancellation may also put its messages inside the first "nfse", which is why Sucesso is
      // computed again after the loop. front() is valid here: completo guarantees at least one
      // document.
      if (AOperacao == TOperacao::Cancelar) ProcessarMensagemErros(docs.front(), Response, "", "mensagem");
      for (TVexaXmlNode* doc : docs) {
        const TVexaXmlNode* nf = Filho(doc, "nf");
        // A cancelled document without "nf" carries no invoice to load, so it yields neither a
        // summary nor a note.
        if (AOperacao == TOperacao::Cancelar && !nf) continue;
        LerDadosNota(nf, Response);
        NovoResumo(Response);
        Carregar(Nota(doc, true), *doc);
      }
      Response.Sucesso = Response.Erros().Count() == 0;
      return;
    }
    if (completo) {
      const TVexaXmlNode* doc = DocumentoNota(Raiz);
      LerDadosNota(Filho(doc, "nf"), Response);
      NovoResumo(Response);
      // The whole answer is handed over here, where the list branch passes each document by
      // itself. The match by NFS-e number is allowed only for the batch query; a query by RPS is
      // matched by the RPS alone.
      Carregar(Nota(doc, AOperacao == TOperacao::Lote), *Raiz);
      return;
    }

    // Only the NFS-e data: they complete the note's stored RPS.
    const TVexaXmlNode* dados = no;
    if (AOperacao == TOperacao::Rps) {
      if (const TVexaXmlNode* rps = Filho(Raiz, "rps")) dados = rps;
    }
    LerDadosNota(dados, Response);
    if (AOperacao == TOperacao::Rps) {
      // The RPS query may use other element names for the same data. Each fallback fills a field
      // only when the usual name gave nothing, so values already read are kept.
      if (Response.NumeroNota.empty()) Response.NumeroNota = LerStr(dados, "numero_nfe");
      if (Response.SerieNota.empty()) Response.SerieNota = LerStr(dados, "serie_nfe");
      if (Response.Data == 0) {
        const std::string conversao = LerStr(dados, "data_hora_conversao");
        // Only the first ten characters are used: "05/03/2024 10:20:30" is read as 05/03/2024,
        // without the time.
        if (!conversao.empty()) Response.Data = EncodeDataHora(Copy(conversao, 1, 10), "DD/MM/YYYY");
      }
      if (Response.DescSituacao.empty()) Response.DescSituacao = LerStr(dados, "situacao");
      if (Response.Protocolo.empty()) {
        Response.Protocolo = LerStr(dados, "codigo_autenticidade");
        Response.CodigoVerificacao = Response.Protocolo;
      }
    }
    if (Response.NumeroNota.empty() && Response.Protocolo.empty()) {
      // Neither the document nor its data: a success with no NFS-e is none.
      if (AOperacao == TOperacao::Emitir && Response.Sucesso) AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    // The summary is created here, after the fallbacks, so that it holds the final values. It is
    // passed on by reference to receive the file name later.
    MontarXMLNFSe(dados, Response, NovoResumo(Response));
  });
}

void TVexaNFSeProviderIPM::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  TratarRetorno(Response, TOperacao::Emitir);
  // The specific response type has a CodigoVerificacao of its own that hides the general one.
  // TratarRetorno fills the general field, so without this copy the caller would see the specific
  // one unchanged. The batch, RPS and cancellation versions below need it for the same reason.
  Response.CodigoVerificacao = static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao;
}

void TVexaNFSeProviderIPM::TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  TratarRetorno(Response, TOperacao::Lote);
  Response.CodigoVerificacao = static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao;
}

void TVexaNFSeProviderIPM::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  TratarRetorno(Response, TOperacao::Rps);
  Response.CodigoVerificacao = static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao;
}

void TVexaNFSeProviderIPM::TratarRetornoConsultaNFSe(TNFSeConsultaNFSeResponse& Response) {
  TratarRetorno(Response, TOperacao::NFSe);
}

void TVexaNFSeProviderIPM::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  TratarRetorno(Response, TOperacao::Cancelar);
  Response.CodigoVerificacao = static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao;
}

void TVexaNFSeProviderIPM::MontarXMLNFSe(const TVexaXmlNode* ANode, TNFSeWebserviceResponse& Response,
                                         TNFSeResumoCollectionItem& AResumo) {
  TNotasFiscais& notas = abrasf::Componente(FAOwner).NotasFiscais();
  TIndiceNotas enviadas(notas);
  const TRpsDaResposta rps = RpsDe(ANode);
  // When the answer states an RPS number, only that is used; the NFS-e number is tried when there
  // is none. Without a note the method ends quietly and the response keeps just its summary.
  TNotaFiscal* nota = !rps.Numero.empty() ? enviadas.PorRps(rps) : enviadas.PorNfse(Response.NumeroNota);
  // Without a match only a list of one note says whose NFS-e this is.
  if (!nota && notas.Count() == 1) nota = notas.Items(0);
  if (!nota) return;
  // The source XML is chosen in order: the stored RPS, then the note's NFS-e XML, and only if both
  // are empty is it generated again from the note's data.
  std::string base = nota->XmlRps.empty() ? nota->GetXmlNfse() : nota->XmlRps;
  if (base.empty()) {
    std::string alertas;
    GerarXml(nota->NFSe(), base, alertas);
  }
  const std::string completo = GerarXMLNota(base, Response);
  // Empty means that the XML had no "nf" group to complete; the note is then left as it was.
  if (completo.empty()) return;
  CarregarXmlNfse(nota, completo);
  // Marks that the stored XML was assembled here from the RPS and is not a document sent by the
  // service.
  nota->NFSeMontadaDoRps = true;
  SalvarXmlNfse(*nota);
  AResumo.NomeArq = nota->NomeArq;
}

// Returns the RPS XML with the service's data appended to its "nf" group, or an empty string when
// the text is blank or has no such group. AXml itself is not changed.
std::string TVexaNFSeProviderIPM::GerarXMLNota(const std::string& AXml, const TNFSeWebserviceResponse& Response) {
  if (Trim(AXml).empty()) return {};
  TVexaXmlDocument doc;
  doc.LoadFromXml(AXml);
  doc.SaveOptions = TSaveOptions{xmlAsXml};  // no indentation added to the stored text
  TVexaXmlNode* raiz = doc.Root();
  TVexaXmlNode* nf = Filho(raiz, "nf");
  if (!nf) return {};
  // Signatures are removed because the content changes below and they would no longer match it.
  // The search starts afresh after each removal, since the node just removed must not be used to
  // find the next.
  for (const TVexaXmlNode* sig = Filho(raiz, "Signature"); sig; sig = Filho(raiz, "Signature"))
    raiz->Childrens().Remove(const_cast<TVexaXmlNode*>(sig));
  for (const char* tag : kDadosNota) nf->AddChild(tag);
  // Written as one text and then cut: in "05/03/2024 14:30:00" positions 1 to 10 are the date and
  // position 12 starts the time. Without a date both elements are written empty.
  const std::string dataHora = Response.Data == 0 ? std::string() : FormatDateTimeBr(Response.Data, "DD/MM/YYYY hh:nn:ss");
  // The order must match kDadosNota entry by entry, because the loop below pairs the two arrays by
  // index.
  const std::array<std::string, 6> valores = {Response.Protocolo, Response.Link,           Response.NumeroNota,
                                              Response.SerieNota, Copy(dataHora, 1, 10), Copy(dataHora, 12)};
  for (size_t i = 0; i < kDadosNota.size(); ++i) Filho(nf, kDadosNota[i])->SetContent(valores[i]);
  return doc.GetXml();
}

// ---------------------------------------------------------------------------------------
// Code tables

std::string TVexaNFSeProviderIPM::SimNaoToStr(TnfseSimNao t) { return EnumeradoToStr(t, {"1", "0"}, {snSim, snNao}); }
// Reading accepts digits and the letters N and S, while writing uses digits only, so a value read
// as "S" is written back as "1".
TnfseSimNao TVexaNFSeProviderIPM::StrToSimNao(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, {"0", "1", "N", "S"}, {snNao, snSim, snNao, snSim});
}

std::string TVexaNFSeProviderIPM::SimNaoOpcToStr(TnfseSimNaoOpc t) {
  return EnumeradoToStr(t, {"1", "0", ""}, {snoSim, snoNao, snoNenhum});
}
// The empty text is a valid value here and means snoNenhum, which lets an absent element be told
// apart from an explicit "0".
TnfseSimNaoOpc TVexaNFSeProviderIPM::StrToSimNaoOpc(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, {"0", "1", "", "N", "S"}, {snoNao, snoSim, snoNenhum, snoNao, snoSim});
}

namespace {
// The two arrays are paired by position and serve both directions of the conversion: "1" is
// cpAVista and "8" is cpPIX. A new condition needs an entry at the same index in both, and both
// sizes raised.
constexpr std::array<std::string_view, 8> kCondicaoCodigos = {"1", "2", "3", "4", "5", "6", "7", "8"};
constexpr std::array<TnfseCondicaoPagamento, 8> kCondicaoValores = {
    cpAVista, cpAPrazo, cpDeposito, cpNaApresentacao, cpCartaoDebito, cpCartaoCredito, cpCheque, cpPIX};
}  // namespace

std::string TVexaNFSeProviderIPM::CondicaoPagToStr(TnfseCondicaoPagamento t) {
  return EnumeradoToStr<TnfseCondicaoPagamento>(t, kCondicaoCodigos, kCondicaoValores);
}
TnfseCondicaoPagamento TVexaNFSeProviderIPM::StrToCondicaoPag(bool& ok, std::string_view s) {
  return StrToEnumerado<TnfseCondicaoPagamento>(ok, s, kCondicaoCodigos, kCondicaoValores);
}

}  // namespace vexa
