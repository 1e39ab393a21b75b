/*
 * Carries the SigISSWeb operations from request to answer: login, emission, query by RPS and
 * cancellation. For each operation a Preparar method checks the input and sets the path, verb and
 * content type. CriarServiceClient then builds a client from those three fields, so it must run
 * after the preparation. The client sends the body, adds the token and turns the answer into XML
 * text, which a Tratar method reads into the response and, for a note, into the invoices. The
 * login comes before the other three, because the token it stores is what they send.
 */
#include "SigISSWeb.Provider.hpp"

#include <array>

#include "SigISSWeb.GravarXml.hpp"
#include "SigISSWeb.LerXml.hpp"
#include "VexaBase.hpp"
#include "VexaHttpClient.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservices.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// Nothing refers to this object by name: its construction alone ties proSigISSWeb to the provider
// class, so it must not be dropped as unused.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSigISSWeb> RegSigISSWeb(proSigISSWeb);

// The encoding named here must match the bytes ParaLatin1 produces for the emission; change both
// together.
constexpr const char* kDeclaracao = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
// Compared whole and exactly in ProcessarMensagemErros: a text that differs by one character is
// recorded as an error.
constexpr const char* kSucesso = "Operação concluída com sucesso";
// Recognises a token both when the login's answer is read and when it is masked for logs, so the
// two agree on what a token is.
constexpr const char* kBearer = "Bearer";

// The plain letter of a Windows-1252 character that ISO-8859-1 lacks; '?' for the
// signs.
std::string_view LetraSimples(unsigned char ACodigo) {
  // ParaLatin1 passes only bytes from 0x80 up. One character may give two letters (0x8C gives
  // "OE"), hence a text and not a char; the euro sign, 0x80, falls to the default and gives "?".
  switch (ACodigo) {
    case 0x83: return "f";
    case 0x8A: return "S";
    case 0x8C: return "OE";
    case 0x8E: return "Z";
    case 0x9A: return "s";
    case 0x9C: return "oe";
    case 0x9E: return "z";
    case 0x9F: return "Y";
    default: return "?";
  }
}

// The first element named ANome at or below ANo, depth first.
const TVexaXmlNode* PrimeiroElemento(const TVexaXmlNode* ANo, std::string_view ANome) {
  // A null node is accepted and finds nothing. The node itself is tested before its children, so
  // the match that comes first in document order wins, at whatever depth.
  if (ANo == nullptr) return nullptr;
  if (ANo->NodeType() == ntElement && ANo->LocalName() == ANome) return ANo;
  for (const TVexaXmlNode* c : ANo->Childrens())
    if (const TVexaXmlNode* r = PrimeiroElemento(c, ANome)) return r;
  return nullptr;
}

bool TemControle(std::string_view ATexto) {
  // The unsigned type matters: with a signed char the UTF-8 bytes from 0x80 up would be negative,
  // pass as below 0x20, and accented text would be refused. Tab, CR and LF all count as control
  // characters.
  for (unsigned char c : ATexto)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

TVexaNFSeXWebserviceSigISSWeb::TVexaNFSeXWebserviceSigISSWeb(TVexaDFe* AOwner, TMetodo AMetodo,
                                                             const std::string& AURL, const std::string& AMethod,
                                                             const std::string& AMimeType, std::string AToken)
    : TVexaNFSeXWebserviceRest(AOwner, AMetodo, AURL, AMethod, AMimeType), FMetodo(AMetodo), FToken(std::move(AToken)) {}

std::string TVexaNFSeXWebserviceSigISSWeb::Enviar(bool AComToken, const std::string& AMSG) {
  // Set before Executar, so that SetHeaders finds the choice already made when the request is
  // built.
  FAjustaSetHeader = AComToken;
  FPMsgOrig = AMSG;
  return Executar("", AMSG, {}, {});
}

std::string TVexaNFSeXWebserviceSigISSWeb::GerarToken(const std::string&, const std::string& AMSG) {
  // The login goes without the header: CriarServiceClient gives this operation an empty token.
  return Enviar(false, AMSG);
}

std::string TVexaNFSeXWebserviceSigISSWeb::GerarNFSe(const std::string&, const std::string& AMSG) {
  // Must precede Enviar, because ConfigurarHttpClient reads the flag while the request is set up.
  // The login's JSON body never sets it and stays UTF-8.
  FCorpoLatin1 = true;
  return Enviar(true, AMSG);
}

std::string TVexaNFSeXWebserviceSigISSWeb::ConsultarNFSePorRps(const std::string&, const std::string& AMSG) {
  return Enviar(true, AMSG);
}

std::string TVexaNFSeXWebserviceSigISSWeb::Cancelar(const std::string&, const std::string& AMSG) {
  return Enviar(true, AMSG);
}

void TVexaNFSeXWebserviceSigISSWeb::SetHeaders(THttpHeader& aHeaderReq) {
  TVexaNFSeXWebserviceRest::SetHeaders(aHeaderReq);
  // The token already holds the word "Bearer" as the login gave it, so no scheme is put before it
  // here.
  if (FAjustaSetHeader && !FToken.empty()) aHeaderReq.AddCredentialHeader("Authorization", FToken);
}

void TVexaNFSeXWebserviceSigISSWeb::ConfigurarHttpClient() {
  TVexaNFSeXWebserviceRest::ConfigurarHttpClient();
  // The message, its files and the response keep the UTF-8 text; only the wire carries
  // the code page the declaration names.
  if (FCorpoLatin1 && FPHttpClient != nullptr) FPHttpClient->DataReq = ParaLatin1(FPHttpClient->DataReq);
}

// Each character takes one of three ways. ASCII is copied; a code point up to 0xFF becomes the
// byte of the same value (ç, the two bytes C3 A7, becomes E7); a higher one goes through
// Windows-1252 to a plain letter. The input must be UTF-8: converting a text twice would misread
// the Latin-1 bytes of the first pass.
std::string TVexaNFSeXWebserviceSigISSWeb::ParaLatin1(std::string_view ATexto) {
  std::string r;
  r.reserve(ATexto.size());
  size_t pos = 0;
  while (pos < ATexto.size()) {
    const auto c = static_cast<unsigned char>(ATexto[pos]);
    if (c < 0x80) {
      r.push_back(static_cast<char>(c));
      ++pos;
      continue;
    }
    const char32_t cp = Utf8Next(ATexto, pos);
    if (cp <= 0xFF) {
      r.push_back(static_cast<char>(cp));
      continue;
    }
    std::string um;
    Utf8Append(um, cp);
    // Windows-1252 serves only as a lookup. Š (U+0160) gives 0x8A, which LetraSimples turns into
    // "S"; a result below 0x80, such as "L" for Ł, is already plain and is used directly. An empty
    // result counts as "?".
    const std::string ansi = NativeStringToAnsi(um);
    const auto b = ansi.empty() ? static_cast<unsigned char>('?') : static_cast<unsigned char>(ansi[0]);
    if (b < 0x80)
      r.push_back(static_cast<char>(b));
    else
      r += LetraSimples(b);
  }
  return r;
}

std::string TVexaNFSeXWebserviceSigISSWeb::RespostaTexto(std::string_view ATexto) {
  // The text is escaped so that a '&' in it cannot break the XML. The shape is the one the Tratar
  // methods read: a plain-text token is found as the first "descricao", and a plain-text message
  // as an "erro" under "erros".
  return "<a><erros><erro><codigo></codigo><descricao>" + EscaparTextoXml(ATexto) +
         "</descricao><correcao></correcao></erro></erros></a>";
}

std::string TVexaNFSeXWebserviceSigISSWeb::TratarXmlRetornado(const std::string& aXML) {
  std::string r = TVexaNFSeXWebserviceRest::TratarXmlRetornado(aXML);
  // The encoding is settled before the declaration is removed and the markup is searched, since
  // the later steps work on UTF-8 text.
  if (!IsValidUtf8(r)) r = AnsiToNativeString(r);
  // What the parser reads is UTF-8 now, whatever the declaration said.
  r = RemoverDeclaracaoXML(r);
  // A text that is empty by now also takes this way and ends as one error with an empty
  // description, not as a parse failure.
  if (r.find('<') == std::string::npos || r.find('>') == std::string::npos) return RespostaTexto(r);
  // Well-formed XML leaves untouched, so the mending below cannot alter the content of a good
  // answer.
  if (XmlBemFormado(r)) return r;
  // Text that is not XML as it stands: references, indentation and prefixes mended.
  r = TextoParaLeitura(r);
  if (XmlBemFormado(r)) return r;
  return RemoverPrefixosDesnecessarios(RemoverCaracteresDesnecessarios(RemoverIdentacao(r)));
}

std::string TVexaNFSeXWebserviceSigISSWeb::MascararCredenciais(const std::string& ATexto) {
  // FToken covers the operations that send a token. The login's client has none, so the token in
  // its answer has to be found in the text itself, below.
  std::string r = MascararSegredos(TVexaNFSeXWebserviceRest::MascararCredenciais(ATexto), {FToken});
  if (FMetodo != tmGerarToken || r.find(kBearer) == std::string::npos) return r;
  // The login's answer carries the token: plain text whole, in XML the first "descricao".
  const std::string bruto = r.find('<') == std::string::npos ? r : SeparaDados(r, "descricao");
  // A login answer whose first "descricao" is an ordinary message stays readable in the logs; only
  // one holding the token is masked.
  if (bruto.find(kBearer) == std::string::npos) return r;
  // Both spellings are masked, the text as it stands in the XML and the text ParseText makes of
  // it, since they can differ where characters are escaped.
  return MascararSegredos(r, {bruto, ParseText(bruto)});
}

// ---------------------------------------------------------------------------------------
// Provider

void TVexaNFSeProviderSigISSWeb::Configuracao() {
  // The base sets its defaults first; the values below then replace them, so the order must stay.
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  // The writer puts this text in place of line breaks and the reader turns it back into them.
  g.QuebradeLinha = "|";
  g.UseCertificateHTTP = false;
  g.ModoEnvio = meUnitario;
  g.ConsultaLote = false;
  g.ConsultaNFSe = false;
  g.CancPreencherMotivo = true;
  // Access rests on login and password, which PrepararGerarToken demands, and not on a
  // certificate.
  g.Autenticacao().RequerCertificado = false;
  g.Autenticacao().RequerLogin = true;
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  s.EnviarUnitario = true;
  s.GerarToken = true;
  s.ConsultarRps = true;
  s.CancelarNfse = true;
  SetXmlNameSpace("");
  GetConfigSchemas().Validar = false;
}

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderSigISSWeb::CriarGeradorXml(TNFSe& ANFSe) {
  // shared_from_this needs the provider to be held by a shared_ptr already. The writer only points
  // at the caller's invoice, which must outlive it; the same holds for the reader below.
  auto w = TNFSeWClass::Criar<TNFSeW_SigISSWeb>(shared_from_this());
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderSigISSWeb::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_SigISSWeb>(shared_from_this());
  r->NFSe = &ANFSe;
  return r;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderSigISSWeb::CriarServiceClient(TMetodo AMetodo) {
  std::string URL = ExigirURL(AMetodo);
  // The paths start without a slash, so a base ending in "/api" needs one to give
  // "/api/rest/login". Calling back() relies on ExigirURL raising for a missing address.
  if (URL.back() != '/') URL += '/';
  std::string token;
  // Read when the client is created, so each request uses the token stored at that moment.
  if (AMetodo != tmGerarToken) token = abrasf::Componente(FAOwner).WebService().GerarToken().Token;
  return std::make_unique<TVexaNFSeXWebserviceSigISSWeb>(Owner(), AMetodo, URL + FpPath, FpMethod, FpMimeType,
                                                        std::move(token));
}

std::string TVexaNFSeProviderSigISSWeb::PrepararRpsParaLote(const std::string& aXml) {
  return SeparaDados(aXml, "notafiscal");
}

bool TVexaNFSeProviderSigISSWeb::SemToken(TNFSeWebserviceResponse& Response) {
  // A token of blanks only counts as none.
  if (!Trim(abrasf::Componente(FAOwner).WebService().GerarToken().Token).empty()) return false;
  AdicionarErro(Response, Cod213, Desc213);
  return true;
}

void TVexaNFSeProviderSigISSWeb::PrepararEmitir(TNFSeEmiteResponse& Response) {
  TNotasFiscais& notas = abrasf::Componente(FAOwner).NotasFiscais();
  const int n = notas.Count();
  // One invoice per request, whatever send mode the caller asked for.
  const int maximo = GetConfigGeral().NumMaxRpsGerar;
  // With a limit of 1, no invoice records Cod002 and two record Cod003.
  if (n < 1) AdicionarErro(Response, Cod002, Desc002);
  if (n > maximo) AdicionarErro(Response, Cod003, Desc003(maximo, n));
  // SemToken is evaluated only when the count is right, so a missing token is not reported on top
  // of a count error. Nothing is written or saved before this point.
  if (Response.Erros().Count() > 0 || SemToken(Response)) return;
  std::string lista;
  for (int i = 0; i < n; ++i) {
    TNotaFiscal& nota = *notas.Items(i);
    nota.GerarXML();
    // Each invoice loses its own declaration because one is put before the whole body below; a
    // second one inside the document would make it ill-formed.
    nota.XmlRps = AplicarLineBreak(RemoverDeclaracaoXML(nota.XmlRps), "");
    SalvarXmlRps(nota);
    lista += nota.XmlRps;
  }
  // Still UTF-8 at this point despite the declaration; ConfigurarHttpClient converts the bytes
  // when sending.
  Response.ArquivoEnvio = kDeclaracao + lista;
  FpPath = "rest/nfes";
  FpMethod = "POST";
  FpMimeType = "text/xml";
}

void TVexaNFSeProviderSigISSWeb::PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  // The token is checked only when both fields are present. On a return here the path fields keep
  // their earlier values, so the recorded errors must stop the request.
  if (FaltaValor(Response, {{Response.NumeroRps, Cod102, Desc102}, {Response.SerieRps, Cod103, Desc103}}) ||
      SemToken(Response))
    return;
  Response.ArquivoEnvio.clear();
  // Encoding keeps a separator inside a value from splitting the path: series "A/1" is sent as
  // "A%2F1".
  FpPath = "rest/nfes/pegaxml/" + platform::PercentEncode(Response.NumeroRps) + "/serierps/" +
           platform::PercentEncode(Response.SerieRps);
  FpMethod = "GET";
  FpMimeType = "application/json";
}

void TVexaNFSeProviderSigISSWeb::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  const TInfCancelamento& c = Response.InfCancelamento();
  // All three values are path segments, the reason included, so an empty one would leave a hole in
  // the path.
  if (FaltaValor(Response, {{c.NumeroNFSe, Cod108, Desc108},
                            {c.SerieNFSe, Cod112, Desc112},
                            {c.MotCancelamento, Cod110, Desc110}}) ||
      SemToken(Response))
    return;
  Response.ArquivoEnvio.clear();
  FpPath = "rest/nfes/cancela/" + platform::PercentEncode(c.NumeroNFSe) + "/serie/" +
           platform::PercentEncode(c.SerieNFSe) + "/motivo/" + platform::PercentEncode(c.MotCancelamento);
  FpMethod = "GET";
  FpMimeType = "application/json";
}

void TVexaNFSeProviderSigISSWeb::PrepararGerarToken(TNFSeGerarTokenResponse& Response) {
  // Clearing first drops the earlier token, so a login that fails leaves none behind to be used by
  // mistake.
  Response.Clear();
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  // "12.345/0001" becomes "123450001". A user without digits becomes empty and is reported as
  // missing.
  const std::string login = OnlyNumber(e.WSUser);
  if (FaltaValor(Response, {{login, Cod119, Desc119}, {e.WSSenha, Cod120, Desc120}})) return;
  // The JSON library escapes quotes and backslashes in the password, which joined text would not.
  TVexaJSONObject corpo;
  corpo.AddPair("login", login);
  corpo.AddPair("senha", e.WSSenha);
  Response.ArquivoEnvio = corpo.ToJSON();
  FpPath = "rest/login";
  FpMethod = "POST";
  FpMimeType = "application/json";
}

void TVexaNFSeProviderSigISSWeb::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                        const std::string& AListTag, const std::string& AMessageTag) {
  const TVexaXmlNode* lista = Filho(RootNode, AListTag);
  // Without the list element, the messages are looked for directly under the root.
  if (lista == nullptr) lista = RootNode;
  for (const TVexaXmlNode* m : Filhos(lista, AMessageTag)) {
    const std::string descricao = LerStr(m, "descricao");
    if (descricao == kSucesso) continue;
    TNFSeEventoCollectionItem& e = Response.Erros().New();
    e.Codigo = LerStr(m, "codigo");
    e.Descricao = descricao;
  }
}

void TVexaNFSeProviderSigISSWeb::TratarRetornoGerarToken(TNFSeGerarTokenResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    // Searched at any depth, so it serves both the service's XML and the list RespostaTexto builds
    // from a plain-text token.
    const TVexaXmlNode* d = PrimeiroElemento(Raiz, "descricao");
    const std::string texto = d ? Trim(d->Content()) : std::string();
    if (texto.find(kBearer) != std::string::npos) {
      // The token goes into a header line as it is: a line break in it would end the line.
      if (TemControle(texto)) return AdicionarErro(Response, Cod213, Desc213);
      Response.Token = texto;
      return;
    }
    ProcessarMensagemErros(Raiz, Response, "erros", "erro");
    // Reached with no error when the answer holds only the success message or nothing readable;
    // the login must still end with a token or an error.
    if (Response.Erros().Count() == 0) AdicionarErro(Response, Cod213, Desc213);
  });
}

void TVexaNFSeProviderSigISSWeb::TratarRetornoNota(TNFSeWebserviceResponse& Response, std::string& ACodigo) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    // These fields are filled before the errors are looked at, so a refused answer still reports
    // the numbers it carries.
    ACodigo = LerStr(Raiz, "codigo");
    Response.NumeroNota = LerStr(Raiz, "numero_nf");
    Response.SerieNota = LerStr(Raiz, "serie");
    Response.NumeroRps = LerStr(Raiz, "rps");
    Response.SerieRps = LerStr(Raiz, "serie_rps");
    Response.Data = LerData(Raiz, "data_emissao", tcDatVcto);
    ProcessarMensagemErros(Raiz, Response, "erros", "erro");
    // Only an answer that carries an NFS-e fills an invoice: the success message alone
    // adds none.
    if (Response.Erros().Count() > 0 || Filho(Raiz, "numero_nf") == nullptr) return;
    // The invoice sent from that RPS (number and series), else a new one.
    TNotaFiscal* nota = TIndiceNotas(abrasf::Componente(FAOwner).NotasFiscais())
                            .PorRps(TRpsDaResposta(Response.NumeroRps, Response.SerieRps));
    // When no invoice matches, nota is null and CarregarXmlNfse adds a new one.
    SalvarXmlNfse(CarregarXmlNfse(nota, *Raiz));
  });
}

void TVexaNFSeProviderSigISSWeb::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  // The code is handed over by reference because the shared handler sees only the base response
  // type.
  TratarRetornoNota(Response, Response.CodigoVerificacao);
}

void TVexaNFSeProviderSigISSWeb::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  TratarRetornoNota(Response, Response.CodigoVerificacao);
}

void TVexaNFSeProviderSigISSWeb::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  // Only the response is filled here; the stored invoices are not changed by a cancellation.
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    Response.Protocolo = LerStr(Raiz, "protocolo");
    Response.Situacao = LerStr(Raiz, "codigoStatus");
    ProcessarMensagemErros(Raiz, Response, "erros", "erro");
  });
}

// ---------------------------------------------------------------------------------------
// Code table

namespace {

// The three tables are parallel: position i in each describes the same value, so code "4", "4 -
// Tributável" and ttTributavel all stand at index 3. An entry added, removed or moved in one must
// be changed in the others too, sizes included.
constexpr std::array<std::string_view, 9> kTributacaoCodigos = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
constexpr std::array<std::string_view, 9> kTributacaoDescricoes = {"1 - Isenta de ISS",
                                                                   "2 - Imune",
                                                                   "3 - Exigibilidade Susp.Dec.J/Proc.A",
                                                                   "4 - Tributável",
                                                                   "5 - Não Incidência no Município",
                                                                   "6 - Tributável S.N.",
                                                                   "7 - Tributável Fixo",
                                                                   "8 - Não Tributável",
                                                                   "9 - Micro Empreendedor Individual(MEI)"};
constexpr std::array<TTributacao, 9> kTributacaoValores = {
    ttIsentaISS,    ttImune,          ttExigibilidadeSusp, ttTributavel, ttNaoIncidencianoMunic,
    ttTributavelSN, ttTributavelFixo, ttNaoTributavel,     ttMEI};

}  // namespace

std::string TVexaNFSeProviderSigISSWeb::TributacaoToStr(TTributacao t) {
  return EnumeradoToStr<TTributacao>(t, kTributacaoCodigos, kTributacaoValores);
}

TTributacao TVexaNFSeProviderSigISSWeb::StrToTributacao(bool& ok, std::string_view s) {
  // The lookup goes by the bare code, not by the description; ok tells the caller whether it was
  // found.
  return StrToEnumerado<TTributacao>(ok, s, kTributacaoCodigos, kTributacaoValores);
}

std::string TVexaNFSeProviderSigISSWeb::TributacaoDescricao(TTributacao t) {
  return EnumeradoToStr<TTributacao>(t, kTributacaoDescricoes, kTributacaoValores);
}

}  // namespace vexa
