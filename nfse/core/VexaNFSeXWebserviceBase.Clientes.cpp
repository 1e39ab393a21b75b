#include "VexaNFSeXWebserviceBase.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <random>

#include "VexaBase.hpp"
#include "VexaDFe.hpp"
#include "VexaDFeConfiguracoes.hpp"
#include "VexaDFeSSL.hpp"
#include "VexaHttpClient.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaWinReqRespClass.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

struct TPartesNome {
  const char* Env;
  const char* Resp;
};

TPartesNome PartesNomeDoMetodo(TMetodo AMetodo) {
  switch (AMetodo) {
    case tmRecepcionar: return {"env-lot", "rec"};
    case tmConsultarSituacao: return {"con-sit", "sit"};
    case tmConsultarLote: return {"con-lot", "lista-nfse-con-lot"};
    case tmConsultarNFSePorRps: return {"con-nfse-rps", "comp-nfse"};
    case tmConsultarNFSe: return {"con-nfse", "lista-nfse-con"};
    case tmConsultarNFSePorFaixa: return {"con-nfse-fai", "lista-nfse-fai"};
    case tmConsultarNFSeServicoPrestado: return {"con-nfse-ser-pres", "lista-nfse-ser-pres"};
    case tmConsultarNFSeServicoTomado: return {"con-nfse-ser-tom", "lista-nfse-ser-tom"};
    case tmCancelarNFSe: return {"ped-can", "can"};
    case tmGerar: return {"ger-nfse", "lista-nfse-ger"};
    case tmRecepcionarSincrono: return {"env-lot-sinc", "lista-nfse-sinc"};
    case tmSubstituirNFSe: return {"ped-sub", "sub"};
    case tmAbrirSessao: return {"abr-ses", "ret-abr"};
    case tmFecharSessao: return {"fec-ses", "ret-fec"};
    case tmTeste: return {"env-lot-teste", "rec-teste"};
    case tmGerarToken: return {"ped-token", "ret-token"};
    case tmEnviarEvento: return {"env-eve", "eve"};
    case tmConsultarEvento: return {"con-eve", "eve"};
    case tmConsultarDFe: return {"con-dfe", "dfe"};
    case tmConsultarParam: return {"con-param", "param"};
    case tmConsultarSeqRps: return {"con-seqrps", "seqrps"};
    case tmConsultarLinkNFSe: return {"con-link", "link"};
    case tmConsultarNFSePorChave:
    case tmObterDANFSE: return {"con-nfse-chv", "lista-nfse-chv"};
    default: return {"request", "response"};
  }
}

std::string ExtensaoDoFormato(TFormatoArq AFormato) {
  switch (AFormato) {
    case tfaJson: return ".json";
    case tfaTxt: return ".txt";
    default: return ".xml";
  }
}

// The text of one JSON string literal, quotes included, as the JSON library writes it.
std::string LiteralJSON(const std::string& AValor) {
  TVexaJSONArray a;
  a.AddElement(AValor);
  const std::string s = a.ToJSON();  // ["..."]
  return s.substr(1, s.size() - 2);
}

}  // namespace

std::string GerarHexaAleatorio8() {
  static std::mutex trava;
  static std::mt19937 gerador(static_cast<std::mt19937::result_type>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count()));
  unsigned valor;
  {
    std::lock_guard<std::mutex> g(trava);
    valor = std::uniform_int_distribution<unsigned>(0, 2147483646u)(gerador);
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.8X", valor);
  return buf;
}

// ---------------------------------------------------------------------------------------
// TVexaNFSeXWebservice

TVexaNFSeXWebservice::TVexaNFSeXWebservice(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                                           const std::string& AMethod)
    : FPDFeOwner(AOwner), FMetodoChamada(AMetodo) {
  FPConfiguracoes = AOwner ? &AOwner->Configuracoes() : nullptr;
  FUseOuterXml = true;
  FPFaultNode = "Fault";
  FPFaultCodeNode = "faultcode";
  FPFaultMsgNode = "faultstring";
  FPath.clear();
  const TPartesNome partes = PartesNomeDoMetodo(AMetodo);
  FPArqEnv = partes.Env;
  FPArqResp = partes.Resp;
  FPURL = AURL;
  FPMethod = AMethod;
}

TVexaNFSeXWebservice::~TVexaNFSeXWebservice() = default;

TVexaNFSeXWebserviceDados TVexaNFSeXWebservice::Dados() const {
  TVexaNFSeXWebserviceDados d;
  if (auto* cfg = dynamic_cast<TConfiguracoesNFSe*>(FPConfiguracoes)) {
    const TEmitenteConfNFSe& e = cfg->Geral().Emitente();
    d.xProvedor = cfg->Geral().xProvedor();
    d.WSUser = e.WSUser;
    d.WSSenha = e.WSSenha;
    d.WSChaveAcesso = e.WSChaveAcesso;
    d.WSChaveAutoriz = e.WSChaveAutoriz;
    d.WSFraseSecr = e.WSFraseSecr;
  }
  if (auto* dono = dynamic_cast<INFSeConfigOwner*>(FPDFeOwner)) {
    if (const TConfigGeral* g = dono->ConfigGeralProvedor()) {
      d.FormatoArqEnvio = g->FormatoArqEnvio;
      d.FormatoArqEnvioSoap = g->FormatoArqEnvioSoap;
      d.FormatoArqRetorno = g->FormatoArqRetorno;
      d.FormatoArqRetornoSoap = g->FormatoArqRetornoSoap;
      d.UseCertificateHTTP = g->UseCertificateHTTP;
      d.UseAuthorizationHeader = g->UseAuthorizationHeader;
    }
  }
  if (auto* dono = dynamic_cast<IVexaNFSeXWebserviceOwner*>(FPDFeOwner))
    d.ConsultaNFSeTpRetorno = dono->ConsultaNFSeTpRetorno();
  return d;
}

TDFeSSLHttpClass& TVexaNFSeXWebservice::HttpClientDoComponente() {
  if (!FPDFeOwner) throw EVexaDFeException("Componente VexaNFSeX não informado");
  return FPDFeOwner->SSL().SSLHttpClass();
}

void TVexaNFSeXWebservice::PrepararHttpClient() {
  FPHttpClient = &HttpClientDoComponente();
  FPHttpClient->Clear();
}

std::string ResumoResposta(int AStatus, std::string_view AContentType, size_t ATamanho) {
  std::string tipo = Trim(AContentType.substr(0, AContentType.find(';')));
  if (tipo.empty()) tipo = "sem tipo";
  char tamanho[32];
  if (ATamanho < 1024)
    std::snprintf(tamanho, sizeof tamanho, "%zu bytes", ATamanho);
  else if (ATamanho < 1024 * 1024)
    std::snprintf(tamanho, sizeof tamanho, "%.1f KB", static_cast<double>(ATamanho) / 1024.0);
  else
    std::snprintf(tamanho, sizeof tamanho, "%.1f MB", static_cast<double>(ATamanho) / (1024.0 * 1024.0));
  return "HTTP " + std::to_string(AStatus) + ", " + tipo + ", " + tamanho;
}

namespace {

// What an answer's text is, by its first bytes (after a byte-order mark and blanks).
enum class TFormaResposta { Xml, XmlComDtd, Html, Json, Outra };

bool ComecaSemCaixa(std::string_view s, std::string_view inicio) {
  if (s.size() < inicio.size()) return false;
  for (size_t i = 0; i < inicio.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(inicio[i])))
      return false;
  return true;
}

TFormaResposta FormaResposta(std::string_view s) {
  if (s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
  auto pularBrancos = [&s] {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
      s.remove_prefix(1);
  };
  pularBrancos();
  if (s.empty()) return TFormaResposta::Outra;
  if (s.front() == '{' || s.front() == '[') return TFormaResposta::Json;
  if (s.front() != '<') return TFormaResposta::Outra;
  // The prolog: declarations, processing instructions and comments before the root.
  for (;;) {
    if (ComecaSemCaixa(s, "<?")) {
      const size_t fim = s.find("?>");
      if (fim == std::string_view::npos) return TFormaResposta::Outra;
      s.remove_prefix(fim + 2);
    } else if (ComecaSemCaixa(s, "<!--")) {
      const size_t fim = s.find("-->");
      if (fim == std::string_view::npos) return TFormaResposta::Outra;
      s.remove_prefix(fim + 3);
    } else if (ComecaSemCaixa(s, "<!DOCTYPE")) {
      s.remove_prefix(9);
      pularBrancos();
      return ComecaSemCaixa(s, "html") ? TFormaResposta::Html : TFormaResposta::XmlComDtd;
    } else {
      break;
    }
    pularBrancos();
  }
  if (s.empty() || s.front() != '<') return TFormaResposta::Outra;
  // The root's name, its prefix dropped.
  size_t fim = 1;
  while (fim < s.size() && s[fim] != '>' && s[fim] != '/' && s[fim] != ' ' && s[fim] != '\t' && s[fim] != '\r' &&
         s[fim] != '\n')
    ++fim;
  std::string_view nome = s.substr(1, fim - 1);
  if (const size_t doisPontos = nome.find(':'); doisPontos != std::string_view::npos) nome.remove_prefix(doisPontos + 1);
  return nome.size() == 4 && ComecaSemCaixa(nome, "html") ? TFormaResposta::Html : TFormaResposta::Xml;
}

// Bytes no text of a service holds: control characters other than tab and line breaks.
bool Binaria(std::string_view s) {
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t' && b != '\r' && b != '\n') || b == 0x7F) return true;
  }
  return false;
}

}  // namespace

std::string TVexaNFSeXWebservice::MascararCredenciais(const std::string& ATexto) {
  const TVexaNFSeXWebserviceDados d = Dados();
  return TSegredosMascarados(SegredosDoEmitente(d.WSUser, d.WSSenha, d.WSChaveAcesso, d.WSChaveAutoriz, d.WSFraseSecr))
      .Mascarar(ATexto);
}

void TVexaNFSeXWebservice::FazerLog(const std::string& Msg, bool Exibir) {
  if (Msg.empty()) return;
  const std::string linha = MascararCredenciais(Msg);
  bool Tratado = false;
  if (FPDFeOwner) FPDFeOwner->FazerLog(linha, Tratado);
  // The notice a desktop host would show becomes a line on the error stream.
  if (!Tratado && Exibir && FPConfiguracoes && FPConfiguracoes->WebServices().Visualizar)
    std::clog << linha << '\n';
}

void TVexaNFSeXWebservice::GerarException(const std::string& Msg, const std::exception* E) {
  if (FPDFeOwner) {
    FPDFeOwner->GerarException(Msg, E);  // returns only when a log handler took the error
    return;
  }
  throw EVexaDFeException::CreateDef(E ? (Msg.empty() ? std::string(E->what()) : Msg + "\r\n" + E->what()) : Msg);
}

std::string TVexaNFSeXWebservice::GetSoapBody(const std::string& Response) {
  // The one element of the Body as received, with the envelope's namespaces in scope.
  // The answer is parsed once: the elements below the depth the answer's walk needs are
  // kept closed (their text is what is taken out), and the parse is kept for
  // ExtrairRetorno.
  FCorpoAnalisado.reset();
  FCorpoNo = nullptr;
  FCorpoFechadoPorNomes = false;
  if (StringIsXML(Response)) {
    auto doc = std::make_unique<TVexaXmlDocument>();
    // A small answer whose parse is kept for the provider is built whole; one whose
    // elements the provider reads one at a time keeps those closed (and only those),
    // whatever its size, so that this parse serves the provider too.
    const bool manter = FManterAnalise && FProfundidadeCorpo > 0;
    FCorpoFechadoPorNomes = manter && !FFechadosNaAnalise.empty();
    const bool inteira = manter && !FCorpoFechadoPorNomes && Response.size() <= kRespostaLidaInteira;
    const TVexaXmlPoda poda = FCorpoFechadoPorNomes ? TVexaXmlPoda{0, FFechadosNaAnalise}
                                                    : TVexaXmlPoda{inteira ? 0 : std::max(FProfundidadeCorpo, 3), {}};
    try {
      // Within ExtrairRetorno the answer received is parsed where it is held, not
      // copied: ExtrairRetorno lets the parse go before the answer can change.
      if (FProfundidadeCorpo > 0 && &Response == FPRetorno.get())
        doc->LoadFromXml(std::shared_ptr<const std::string>(FPRetorno), poda);
      else if (FProfundidadeCorpo > 0 && FTextoEntregue && &Response == FTextoEntregue.get())
        doc->LoadFromXml(FTextoEntregue, poda);
      else
        doc->LoadFromXml(Response, poda);
    } catch (const EVexaXmlException&) {
      doc->Clear();  // not XML as it stands: the Body's text is cut out below
    }
    const TVexaXmlNode* raiz = doc->Root();
    const TVexaXmlNode* body = raiz == nullptr             ? nullptr
                               : raiz->LocalName() == "Body" ? raiz
                                                             : raiz->Childrens().FindAnyNs("Body");
    if (body != nullptr) {
      const TVexaXmlNode* unico = nullptr;
      int elementos = 0;
      for (const TVexaXmlNode* c : body->Childrens())
        if (c->NodeType() == ntElement && ++elementos == 1) unico = c;
      if (elementos == 1) {
        std::string r = DocumentoRecebido(*unico);
        FCorpoAnalisado = std::move(doc);
        FCorpoNo = unico;
        return r;
      }
    }
  }
  const std::string corpo = SeparaDados(Response, "Body", false, true, true);
  return corpo.empty() ? Response : corpo;
}

bool TVexaNFSeXWebservice::EhCorpoAnalisado(const std::string& ATexto) const {
  return FCorpoNo != nullptr && FCorpoNo->EhXmlComoDocumento(ATexto);
}

std::string TVexaNFSeXWebservice::GerarPrefixoArquivo() {
  if (!FPrefixo.empty()) return TiraPontos(FPrefixo);
  return DTtoS(Now());
}

std::string TVexaNFSeXWebservice::GetBaseUrl() const {
  if (FPURL.empty()) return {};
  size_t inicio = FPURL.find("//");
  inicio = inicio == std::string::npos ? 0 : inicio + 2;
  const size_t barra = FPURL.find('/', inicio);
  return barra == std::string::npos ? FPURL : FPURL.substr(0, barra + 1);
}

bool TVexaNFSeXWebservice::GravarJSON(const std::string& NomeArquivo, const std::string& ConteudoXML,
                                      const std::string& aPath, std::string* AGravado) {
  return GravarComoEsta(NomeArquivo, MascararCredenciais(StringReplace(ConteudoXML, "<-><->", "", rfReplaceAll)),
                        aPath, AGravado);
}

bool TVexaNFSeXWebservice::GravarComoEsta(const std::string& NomeArquivo, const std::string& ABytes,
                                          const std::string& aPath, std::string* AGravado) {
  if (AGravado) AGravado->clear();
  try {
    const size_t barra = NomeArquivo.rfind('/');
    const std::string SoNome = barra == std::string::npos ? NomeArquivo : NomeArquivo.substr(barra + 1);
    if (SoNome.empty()) throw EVexaDFeException("Nome de arquivo não informado");
    std::string SoPath = barra == std::string::npos ? std::string() : NomeArquivo.substr(0, barra + 1);
    if (SoPath.empty()) SoPath = aPath;
    if (SoPath.empty() && FPConfiguracoes) SoPath = FPConfiguracoes->Arquivos().PathSalvar();
    SoPath = PathWithDelim(SoPath);
    if (!SoPath.empty()) ForceDirectories(SoPath);
    // The text already holds the bytes to keep; written as they are, mode 0600.
    WriteToTXT(SoPath + SoNome, ABytes, false, false, false);
    if (AGravado) *AGravado = SoPath + SoNome;
    return true;
  } catch (const std::exception& E) {
    if (!FPDFeOwner) throw;
    FPDFeOwner->GerarException("Erro ao salvar.", &E);
  }
  return false;
}

std::string TVexaNFSeXWebservice::GravarXml(const std::string& NomeArquivo, const std::string& AConteudo) {
  std::string conteudo = AConteudo;
  if (!XmlEhUTF8(conteudo)) conteudo = RemoverDeclaracaoXML(conteudo);
  std::string gravado;
  if (FPDFeOwner) FPDFeOwner->Gravar(NomeArquivo, conteudo, FPath, true, &gravado);
  return gravado;
}

std::string TVexaNFSeXWebservice::GravarArquivo(const std::string& NomeArquivo, const std::string& AConteudo,
                                                bool ComoXml) {
  const std::string conteudo = MascararCredenciais(AConteudo);
  if (ComoXml) return GravarXml(NomeArquivo, conteudo);
  std::string gravado;
  GravarJSON(NomeArquivo, conteudo, FPath, &gravado);
  return gravado;
}

void TVexaNFSeXWebservice::SalvarEnvio(const std::string& ADadosSoap, const std::string& ADadosMsg) {
  if (FPArqEnv.empty() || !FPConfiguracoes) return;
  const TVexaNFSeXWebserviceDados d = Dados();
  const std::string extensao = ExtensaoDoFormato(d.FormatoArqEnvio);
  const std::string extensaoSoap = ExtensaoDoFormato(d.FormatoArqEnvioSoap);
  const bool comoXml = d.FormatoArqEnvio == tfaXml;
  const std::string msg = comoXml ? ADadosMsg : RemoverDeclaracaoXML(ADadosMsg);
  // The request body is saved as it was sent: as XML only when it is an XML envelope; a
  // body of another form (a multipart upload of the XML message, say) as its own bytes,
  // never with an XML declaration put in front of it or taken out of its parts.
  const bool soapComoXml = comoXml && d.FormatoArqEnvioSoap == tfaXml;
  const std::string soap = soapComoXml || comoXml ? ADadosSoap : RemoverDeclaracaoXML(ADadosSoap);

  if (FPConfiguracoes->Geral().Salvar) {
    FPrefixo = GerarPrefixoArquivo();
    GravarArquivo(FPrefixo + "-" + FPArqEnv + extensao, msg, comoXml);
  }
  if (FPConfiguracoes->WebServices().Salvar) {
    FPrefixo = GerarPrefixoArquivo();
    GravarArquivo(FPrefixo + "-" + FPArqEnv + "-soap" + extensaoSoap, soap, soapComoXml);
  }
}

// The answer is saved as it came, byte for byte (credentials masked): no declaration put
// in front of it or taken out, whatever it holds and whatever encoding it declares, so
// that the line and column a message gives are those of the file. The file written is
// kept for the messages that name the answer (ResumoRetorno).
void TVexaNFSeXWebservice::SalvarRetornoWebService(const std::string& ADadosSoap) {
  FArquivoRetorno.clear();
  if (FPArqResp.empty() || !FPConfiguracoes || !FPConfiguracoes->WebServices().Salvar) return;
  const TVexaNFSeXWebserviceDados d = Dados();
  FPrefixo = GerarPrefixoArquivo();
  const std::string nome = FPrefixo + "-" + FPArqResp + "-soap" + ExtensaoDoFormato(d.FormatoArqRetornoSoap);
  GravarComoEsta(nome, MascararCredenciais(ADadosSoap), FPath, &FArquivoRetorno);
}

void TVexaNFSeXWebservice::SalvarRetornoDadosMsg(const std::string& ADadosMsg) {
  if (FPArqResp.empty() || !FPConfiguracoes || !FPConfiguracoes->Geral().Salvar) return;
  const TVexaNFSeXWebserviceDados d = Dados();
  const bool comoXml = d.FormatoArqRetorno == tfaXml;
  FPrefixo = GerarPrefixoArquivo();
  const std::string nome = FPrefixo + "-" + FPArqResp + ExtensaoDoFormato(d.FormatoArqRetorno);
  if (!comoXml && !StringIsPDF(ADadosMsg))
    GravarArquivo(nome, RemoverDeclaracaoXML(ADadosMsg), comoXml);
  else
    GravarArquivo(nome, ADadosMsg, comoXml);
}

void TVexaNFSeXWebservice::SetHeaders(THttpHeader& aHeaderReq) {
  const TVexaNFSeXWebserviceDados d = Dados();
  if (d.UseAuthorizationHeader) aHeaderReq.AddHeader("Authorization", d.WSChaveAutoriz);
}

void TVexaNFSeXWebservice::UsarCertificado() {
  if (!FPDFeOwner) return;
  TDFeSSL& ssl = FPDFeOwner->SSL();
  ssl.UseCertificateHTTP = Dados().UseCertificateHTTP;
  if (!ssl.UseCertificateHTTP || !FPConfiguracoes) return;
  const TCertificadosConf& cert = FPConfiguracoes->Certificados();
  const bool configurado = !cert.NumeroSerie().empty() || !cert.DadosPFX().empty() || !cert.ArquivoPFX().empty();
  if (!configurado || !cert.VerificarValidade) return;
  const TDateTime venc = ssl.CertDataVenc();
  if (venc < Now()) throw EVexaDFeException("Data de Validade do Certificado já expirou: " + FormatDateBr(venc));
}

void TVexaNFSeXWebservice::ConfigurarHttpClient() {
  TDFeSSLHttpClass& http = *FPHttpClient;
  http.URL = FPURL;
  http.Method = FPMethod;
  http.MimeType = FPMimeType;
  SetHeaders(http.HeaderReq);
  // The body's characters are already its UTF-8 bytes: they go out unchanged.
  http.DataReq = FPMethod == "POST" ? FPEnvio : std::string();
}

void TVexaNFSeXWebservice::LevantarExcecaoHttp() {
  const int status = FPHttpClient->HTTPResultCode();
  if (!XmlEhUTF8(*FPRetorno) || (status >= 200 && status <= 202)) return;
  TVexaXmlDocument doc;
  doc.LoadFromXml(*FPRetorno);
  VerificarErroNoRetorno(doc);
}

std::string TVexaNFSeXWebservice::ResumoRetorno(std::string_view ANota) const {
  std::string tipo;
  if (FPHttpClient)
    for (const std::string& linha : FPHttpClient->HeaderResp.Lines())
      if (ComecaSemCaixa(linha, "Content-Type:")) tipo = linha.substr(13);
  std::string r = ResumoResposta(FStatusHttp, tipo, FPRetorno->size());
  std::string nota(ANota);
  if (!FArquivoRetorno.empty()) nota += (nota.empty() ? "guardada em " : "; guardada em ") + FArquivoRetorno;
  return nota.empty() ? r : r + " (" + nota + ")";
}

bool TVexaNFSeXWebservice::LePaginaHtml() const { return false; }

bool TVexaNFSeXWebservice::LeJson() const { return true; }

bool TVexaNFSeXWebservice::SoRespondeDocumentos() const { return false; }

bool TVexaNFSeXWebservice::NaoEncontradoDoServico() const { return false; }

void TVexaNFSeXWebservice::ConferirEndereco() const {
  if (FStatusHttp != 404 || NaoEncontradoDoServico()) return;
  throw EVexaNFSeEnderecoSemServico("O endereço " + FPURL + " não é de um serviço da prefeitura: ela respondeu " +
                                    ResumoRetorno() + ".");
}

void TVexaNFSeXWebservice::ConferirResposta() const {
  const std::string& r = *FPRetorno;
  if (r.empty()) return;  // nothing came back: said by the send, or a transmit hook took the failure
  // What no reader can take stops here: a document with a DTD is never parsed, and bytes
  // that are no text (other than a PDF) are no answer. A client whose service answers
  // only with documents also takes an HTML page its clean-up does not read, or a text
  // with a failure status, for no answer; other clients leave pages and texts to the
  // family's reader, which gives them in the municipality's own words. A JSON document is
  // no answer of a service that answers in XML only (LeJson), whatever its status: a
  // gateway's or another service's "404 Not Found" at a wrong address.
  const TFormaResposta forma = FormaResposta(r);
  const bool sucesso = FStatusHttp >= 200 && FStatusHttp <= 299;
  bool invalida = forma == TFormaResposta::XmlComDtd || (forma == TFormaResposta::Outra && Binaria(r) && !StringIsPDF(r)) ||
                  (forma == TFormaResposta::Json && !LeJson());
  if (!invalida && SoRespondeDocumentos())
    invalida = (forma == TFormaResposta::Html && !LePaginaHtml()) || (forma == TFormaResposta::Outra && !sucesso);
  if (!invalida) return;
  throw EVexaNFSeRespostaPrefeitura("Resposta inválida da prefeitura: " +
                                    ResumoRetorno(forma == TFormaResposta::XmlComDtd ? "documento com DTD" : ""));
}

void TVexaNFSeXWebservice::EnvioInterno(int& HTTPResultCode, int& InternalErrorCode) {
  if (!FPHttpClient) FPHttpClient = &HttpClientDoComponente();
  TDFeSSLHttpClass& http = *FPHttpClient;
  ConfigurarHttpClient();
  try {
    try {
      http.Execute();
    } catch (...) {
      HTTPResultCode = http.HTTPResultCode();
      InternalErrorCode = http.InternalErrorCode();
      throw;
    }
    HTTPResultCode = http.HTTPResultCode();
    InternalErrorCode = http.InternalErrorCode();
    *FPRetorno = std::move(http.DataResp);  // the answer is held once
    FStatusHttp = HTTPResultCode;
    if (LoginRecusado()) return;  // the template reports it, whatever the answer holds
    // Nothing came back: the exchange took place, so this is no failure of the connection.
    if (FPRetorno->empty())
      throw EVexaNFSeRespostaVazia(std::string(Desc201) + " A prefeitura respondeu sem conteúdo (" + ResumoRetorno() +
                                   ").");
    if (StringIsXML(*FPRetorno)) LevantarExcecaoHttp();
  } catch (const EVexaNFSeRespostaPrefeitura&) {
    throw;  // the municipality answered with a fault: nothing failed on the way
  } catch (const EVexaNFSeRespostaVazia&) {
    throw;
  } catch (const std::exception& E) {
    // Something came back that is not HTTP: the municipality's server is at fault.
    if (http.InternalErrorCode() == static_cast<int>(WinReqRespError::InvalidServerResponse))
      throw EVexaNFSeRespostaPrefeitura("Resposta inválida da prefeitura (HTTP " + std::to_string(http.HTTPResultCode()) +
                                        "): " + E.what());
    throw EVexaDFeException::CreateDef(MensagemFalhaHttp(http, E.what()));
  }
}

bool TVexaNFSeXWebservice::LoginRecusado() const {
  return FMetodoChamada == tmGerarToken && FStatusHttp != 0 && (FStatusHttp < 200 || FStatusHttp > 299);
}

void TVexaNFSeXWebservice::EnviarDados(const std::string& SoapAction) {
  for (;;) {
    FPRetorno->clear();
    FStatusHttp = 0;
    FArquivoRetorno.clear();
    int32_t HTTPResultCode = 0;
    int32_t InternalErrorCode = 0;
    bool Tentar = false;
    bool Tratado = false;
    try {
      if (FPDFeOwner && FPDFeOwner->OnTransmit) {
        // The host's own transport cannot say when the request goes out: it is about to.
        if (FPDFeOwner->OnAntesDeEnviar()) FPDFeOwner->OnAntesDeEnviar()();
        FPDFeOwner->OnTransmit(FPEnvio, FPURL, SoapAction, FPMimeType, *FPRetorno, HTTPResultCode, InternalErrorCode);
        FStatusHttp = HTTPResultCode;
        if (InternalErrorCode != 0) throw EVexaDFeException("Erro ao Transmitir");
      } else {
        EnvioInterno(HTTPResultCode, InternalErrorCode);
      }
    } catch (const std::exception&) {
      FStatusHttp = HTTPResultCode;  // what the failure came with, for the messages that name it
      if (FPDFeOwner && FPDFeOwner->OnTransmitError)
        FPDFeOwner->OnTransmitError(HTTPResultCode, InternalErrorCode, FPURL, FPEnvio, SoapAction, Tentar, Tratado);
      if (!Tentar && !Tratado) throw;
      if (Tentar) continue;
    }
    return;
  }
}

void TVexaNFSeXWebservice::VerificarErroNoRetorno(const TVexaXmlDocument& ADocument) {
  if (const TVexaXmlNode* raiz = ADocument.Root()) VerificarErroNoRetorno(*raiz);
}

void TVexaNFSeXWebservice::VerificarErroNoRetorno(const TVexaXmlNode& ARaiz) {
  const TVexaXmlNode* raiz = &ARaiz;
  const TVexaXmlNode* fault = raiz->LocalName() == FPFaultNode ? raiz : Filho(raiz, FPFaultNode);
  if (!fault) return;
  const std::string codigo = LerStr(fault, FPFaultCodeNode);
  const std::string mensagem = LerStr(fault, FPFaultMsgNode);
  std::string erro;
  if (!codigo.empty() || !mensagem.empty())
    erro = (codigo.empty() ? "999" : codigo) + " - " + (mensagem.empty() ? "Erro Desconhecido." : mensagem);
  else
    erro = LerStr(fault, "Code") + " - " + LerStr(fault, "Reason") + " - " + LerStr(fault, "Detail");
  throw EVexaNFSeFalhaSoap("Falha informada pela prefeitura" +
                                    (FStatusHttp != 0 ? " (HTTP " + std::to_string(FStatusHttp) + ")" : std::string()) +
                                    ": " + VexaStr(erro));
}

std::string TVexaNFSeXWebservice::TratarXmlRetornado(const std::string& aXML) { return GetSoapBody(aXML); }

std::string TVexaNFSeXWebservice::CorpoSoapDoTexto(std::string&& ATexto) {
  struct TEntrega {
    std::shared_ptr<const std::string>& Texto;
    ~TEntrega() { Texto.reset(); }  // the parse, when kept, still holds it
  } entrega{FTextoEntregue};
  FTextoEntregue = std::make_shared<const std::string>(std::move(ATexto));
  return TVexaNFSeXWebservice::TratarXmlRetornado(*FTextoEntregue);
}

std::string TVexaNFSeXWebservice::ExtrairRetorno(const std::string& ARetorno,
                                                 const std::vector<std::string>& responseTag) {
  // The walk goes down the response tags from the answer element: below that depth the
  // parse keeps the elements closed. The parse is let go once the answer element is
  // taken out (it holds a copy of the whole answer).
  struct TProfundidade {
    TVexaNFSeXWebservice& W;
    ~TProfundidade() {
      W.FProfundidadeCorpo = 0;
      W.FCorpoNo = nullptr;
      W.FCorpoAnalisado.reset();
    }
  } profundidade{*this};
  FRespostaAnalisada.reset();
  FProfundidadeCorpo = 4 + static_cast<int>(responseTag.size());
  std::string xRetorno = TratarXmlRetornado(ARetorno);
  FProfundidadeCorpo = 0;
  if (xRetorno.empty()) return {};
  if (!StringIsXML(xRetorno)) return xRetorno;
  if (responseTag.empty()) {
    // The whole answer is the result; a SOAP fault sent with a success status still
    // raises. Text that is not XML is left to the reading, which reports it.
    if (xRetorno.find(FPFaultNode) != std::string::npos) {
      TVexaXmlDocument doc;
      try {
        doc.LoadFromXml(xRetorno);
      } catch (const EVexaXmlException&) {
        return xRetorno;
      }
      VerificarErroNoRetorno(doc);
    }
    return xRetorno;
  }

  // The answer element the clean-up left is the body element parsed before: its parse
  // is used; otherwise (a clean-up rewrote the text) the text is parsed here.
  TVexaXmlDocument doc;
  const TVexaXmlNode* raiz = nullptr;
  if (EhCorpoAnalisado(xRetorno)) {
    raiz = FCorpoNo;
    std::string().swap(xRetorno);  // the parse holds the answer: no second copy of it is kept
  } else {
    doc.LoadFromXml(xRetorno, TVexaXmlPoda{2 + static_cast<int>(responseTag.size()), {}});
    raiz = doc.Root();
  }
  VerificarErroNoRetorno(*raiz);
  // Only an escaped or CDATA text can carry a document that needs mending.
  const std::string& texto = xRetorno.empty() ? ARetorno : xRetorno;
  const bool podeCarregar = texto.find("&lt;") != std::string::npos || texto.find("<![CDATA[") != std::string::npos;
  return RetornoDoElemento(*raiz, responseTag, podeCarregar);
}

std::string TVexaNFSeXWebservice::RetornoDoElemento(const TVexaXmlNode& ARaiz,
                                                    const std::vector<std::string>& responseTag, bool AReparar) {
  const TVexaXmlNode* raiz = &ARaiz;
  // A document the answer carries as text inside an element (escaped or in CDATA) is
  // decoded one level, by the parser, where the walk down the response tags meets it. It
  // is parsed once: where it stands in the answer (CDATA) or from the one text its
  // decoding gives, with the elements the provider reads one at a time kept closed when
  // the provider reads this parse.
  const TVexaXmlPoda podaInterna =
      FManterAnalise && !FFechadosNaAnalise.empty() ? TVexaXmlPoda{0, FFechadosNaAnalise} : TVexaXmlPoda{};
  std::vector<std::unique_ptr<TVexaXmlDocument>> internos;
  auto Interno = [&](const TVexaXmlNode* no) -> const TVexaXmlNode* {
    auto d = std::make_unique<TVexaXmlDocument>();
    if (!CarregarDocumentoInterno(*no, *d, podaInterna) && !CarregarSemDeclaracao(*no, *d, podaInterna))
      return nullptr;
    internos.push_back(std::move(d));
    return internos.back()->Root();
  };

  const TVexaXmlNode* node = raiz;
  // The first element in which the walk looked for the next answer element in the document
  // it carries, and read none.
  const TVexaXmlNode* portador = nullptr;
  if (raiz->Name() != "a") {
    for (const std::string& nome : responseTag) {
      if (!node) break;
      const TVexaXmlNode* proximo = node->Childrens().FindAnyNs(nome);
      if (!proximo) {
        const TVexaXmlNode* interno = Interno(node);
        if (interno && interno->LocalName() == nome) proximo = interno;
        if (!interno && !portador) portador = node;
      }
      node = proximo;
    }
    if (!node) node = raiz->Childrens().FindAnyNs(responseTag.front());
    if (!node) node = raiz;
  }
  const TVexaXmlNode* interno = Interno(node);
  if (internos.empty() && AReparar) {
    // No carried document could be read: one the parser cannot read, mended by the
    // family's clean-up, replaces the answer when it is the operation's answer element.
    if (const std::string reparado = DocumentoInternoReparado(*raiz); !reparado.empty()) {
      TVexaXmlDocument mendado;
      mendado.LoadFromXml(reparado, TVexaXmlPoda{2 + static_cast<int>(responseTag.size()), {}});
      VerificarErroNoRetorno(*mendado.Root());
      return RetornoDoElemento(*mendado.Root(), responseTag, false);
    }
  }
  if (internos.empty() && portador) {
    // The walk looked for the answer element in a carried document the parser cannot read,
    // and nothing mended it: the answer is unreadable, as a parse of that document says,
    // the same whether it came in a CDATA section or escaped. (A text the answer element
    // itself holds is left to the provider, as received.)
    if (const std::string erro = ErroDocumentoInterno(*portador); !erro.empty()) throw EVexaXmlException(erro);
  }
  // The answer element as received (namespaces in scope kept), never rebuilt as text.
  if (interno) node = interno;
  else if (!FUseOuterXml) return node->Content();
  std::string resultado = DocumentoRecebido(*node);
  // The parse is kept for the provider when asked: a small answer's, built whole, or a
  // larger one's that keeps closed only the elements the provider reads one at a time;
  // likewise the parse of a carried document.
  if (!FManterAnalise) return resultado;
  std::unique_ptr<TVexaXmlDocument> mantido;
  bool fechadoPorNomes = false;
  if (FCorpoAnalisado && node->Document() == FCorpoAnalisado.get()) {
    mantido = std::move(FCorpoAnalisado);
    fechadoPorNomes = FCorpoFechadoPorNomes;
  } else if (!internos.empty() && node->Document() == internos.back().get()) {
    mantido = std::move(internos.back());
    fechadoPorNomes = !podaInterna.Nomes.empty();
  }
  if (mantido && (fechadoPorNomes || !node->TemPodado())) {
    auto mantida = std::make_shared<TRespostaAnalisada>();
    mantida->Documento = std::move(mantido);
    mantida->Elemento = node;
    if (fechadoPorNomes && node->TemPodado()) mantida->Fechados = FFechadosNaAnalise;
    FRespostaAnalisada = std::move(mantida);
  }
  return resultado;
}

std::string TVexaNFSeXWebservice::DocumentoInternoReparado(const TVexaXmlNode& /*ARaiz*/) const { return {}; }

bool TVexaNFSeXWebservice::RetiraPrimeiraDeclaracao() const { return false; }

bool TVexaNFSeXWebservice::CarregarSemDeclaracao(const TVexaXmlNode& ANo, TVexaXmlDocument& ADocumento,
                                                 const TVexaXmlPoda& APoda) const {
  if (!RetiraPrimeiraDeclaracao() || ANo.NodeType() != ntElement) return false;
  for (const TVexaXmlNode* c : ANo.Childrens())
    if (c->NodeType() == ntElement) return false;
  const std::string texto = Trim(ANo.Content());
  // Only a declaration is taken out: a text in its place that is no well-formed one makes
  // the document unreadable, as a parse of it says.
  if (!StartsStr("<?", texto) || !DeclaracaoBemFormada(ObtemDeclaracaoXML(texto))) return false;
  auto semDeclaracao = std::make_shared<const std::string>(Trim(RemoverDeclaracaoXML(texto)));
  try {
    // What the parser decoded is UTF-8, whatever another declaration says.
    ADocumento.LoadFromXml(semDeclaracao, 0, semDeclaracao->size(), APoda, true);
  } catch (const EVexaXmlEntidades&) {
    throw;
  } catch (const std::exception&) {
    return false;
  }
  return ADocumento.Root() != nullptr;
}

TRespostaAnalisada::~TRespostaAnalisada() = default;

void TVexaNFSeXWebservice::TomarRetorno(TTextoRecebido& ADestino) {
  const long leitores = FPRetorno.use_count();
  const bool lidoPelaAnalise = leitores == 2 && FRespostaAnalisada && FRespostaAnalisada->Documento;
  if (leitores > 1 && !lidoPelaAnalise) {
    ADestino = *FPRetorno;  // held by someone else as well: it stays where it is
    return;
  }
  ADestino = std::move(*FPRetorno);
  FPRetorno->clear();
  // The kept parse read the answer where the client held it: it shares ADestino's now.
  if (lidoPelaAnalise) FRespostaAnalisada->Documento->TrocarTexto(ADestino.Compartilhado());
}

std::string TVexaNFSeXWebservice::RetornaHTMLNota(const std::string& Retorno) {
  const size_t ini = Retorno.find("<codigo_html>");
  if (ini == std::string::npos) return {};
  const size_t fim = Retorno.find("</codigo_html>", ini);
  std::string r = (fim == std::string::npos ? Retorno.substr(ini) : Retorno.substr(ini, fim - ini)) + "</codigo_html>";
  r = StringReplace(r, "&lt;", "<", rfReplaceAll);
  r = StringReplace(r, "&gt;", ">", rfReplaceAll);
  return StringReplace(r, "&quot;", "\"", rfReplaceAll);
}

std::string TVexaNFSeXWebservice::RetornoIlegivel(const EVexaXmlException& AFalha) const {
  // The reading may have parsed a part of the answer (the Body's text, cut out of an
  // envelope that does not parse): where the answer itself breaks, as received and saved,
  // is what its reader looks for. An answer that parses as a whole broke in a document it
  // carries, or in what a clean-up made of it: the reading's own fault is told, as that
  // document's.
  try {
    TVexaXmlDocument doc;
    doc.LoadFromXml(std::shared_ptr<const std::string>(FPRetorno), TVexaXmlPoda{2, {}});
  } catch (const EVexaXmlException& E) {
    // Blanks before the declaration (some services answer so) the reading passes over:
    // where the answer breaks is told from the declaration on, at its line and column in
    // the answer as received.
    const std::string& r = *FPRetorno;
    const size_t inicio = r.find_first_not_of(" \t\r\n");
    if (inicio == 0 || inicio == std::string::npos || r.compare(inicio, 5, "<?xml") != 0)
      return MensagemRespostaIlegivel(ResumoRetorno(), E.what());
    try {
      TVexaXmlDocument doc;
      doc.LoadFromXml(std::shared_ptr<const std::string>(FPRetorno), inicio, r.size(), TVexaXmlPoda{2, {}}, false,
                      true);
    } catch (const EVexaXmlException& F) {
      return MensagemRespostaIlegivel(ResumoRetorno(), F.what());
    }
  }
  return MensagemRespostaIlegivel(ResumoRetorno(), AFalha.what(), true);
}

std::string TVexaNFSeXWebservice::Executar(const std::string& SoapAction, const std::string& Message,
                                           const std::string& SoapHeader, const std::vector<std::string>& responseTag,
                                           const std::vector<std::string>& Namespaces) {
  FPEnvio = DefinirMsgEnvio(Message, SoapAction, SoapHeader, Namespaces);
  SalvarEnvio(FPEnvio, FPMsgOrig);
  UsarCertificado();
  try {
    EnviarDados(SoapAction);
  } catch (const EVexaNFSeRespostaPrefeitura&) {
    SalvarRetornoWebService(*FPRetorno);  // the fault, kept like any answer
    ConferirEndereco();  // a fault that came from no service says so
    throw;
  } catch (const EVexaNFSeRespostaVazia&) {
    ConferirEndereco();
    throw;
  }
  SalvarRetornoWebService(*FPRetorno);
  // An XML document without a fault (checked as it is taken out, below) is the service's
  // own answer, whatever its status: the family reads it. Anything else that came with a
  // 404 came from no service, a web server's page that parses as XML ("<html><body>Not
  // Found</body></html>") included.
  if (!StringIsXML(*FPRetorno) || FormaResposta(*FPRetorno) == TFormaResposta::Html) ConferirEndereco();
  if (LoginRecusado()) {
    FHtmlRetorno.clear();
    return *FPRetorno;
  }
  ConferirResposta();
  FHtmlRetorno = RetornaHTMLNota(*FPRetorno);
  std::string resultado;
  try {
    resultado = ExtrairRetorno(*FPRetorno, responseTag);
  } catch (const EVexaXmlException& E) {
    ConferirEndereco();
    throw EVexaNFSeRespostaPrefeitura(RetornoIlegivel(E));
  } catch (const EVexaNFSeFalhaSoap&) {
    ConferirEndereco();  // a fault is no answer of the service
    throw;
  }
  SalvarRetornoDadosMsg(resultado);
  return resultado;
}

std::string TVexaNFSeXWebservice::Executar(const std::string& SoapAction, const std::string& Message,
                                           const std::vector<std::string>& responseTag,
                                           const std::vector<std::string>& Namespaces) {
  return Executar(SoapAction, Message, "", responseTag, Namespaces);
}

void TVexaNFSeXWebservice::ObterCredenciais(std::string& AUser, std::string& ASenha) {
  const TVexaNFSeXWebserviceDados d = Dados();
  // A log handler that takes the error lets the body go out with the empty value; else
  // the error says what the issuer lacks, which is no failure of the connection.
  auto faltando = [&](const char* APropriedade) {
    const std::string msg = "O provedor " + d.xProvedor + " necessita que a propriedade: " + APropriedade +
                            " seja informada.";
    try {
      GerarException(msg);
    } catch (const std::exception&) {
      throw EVexaNFSeFaltaEmitente(msg);
    }
  };
  AUser = Trim(d.WSUser);
  if (AUser.empty()) faltando("Configuracoes.Geral.Emitente.WSUser");
  ASenha = Trim(d.WSSenha);
  if (ASenha.empty()) faltando("Configuracoes.Geral.Emitente.WSSenha");
}

void TVexaNFSeXWebservice::NaoImplementado(const std::string& ACaption) {
  throw EVexaNFSeServicoNaoOferecido(MsgServicoNaoImplementado(ACaption));
}

#define QV_NAO_IMPLEMENTADO(Metodo, Caption)                                                      \
  std::string TVexaNFSeXWebservice::Metodo(const std::string& /*ACabecalho*/, const std::string& /*AMSG*/) { \
    NaoImplementado(Caption);                                                                     \
  }
QV_NAO_IMPLEMENTADO(Recepcionar, "Recepcionar")
QV_NAO_IMPLEMENTADO(ConsultarLote, "Consultar Lote")
QV_NAO_IMPLEMENTADO(ConsultarSituacao, "Consultar Situação")
QV_NAO_IMPLEMENTADO(ConsultarNFSePorRps, "Consultar NFSe Por RPS")
QV_NAO_IMPLEMENTADO(ConsultarNFSe, "Consultar NFSe")
QV_NAO_IMPLEMENTADO(ConsultarNFSePorChave, "Consultar NFSe Por Chave")
QV_NAO_IMPLEMENTADO(ConsultarNFSePorFaixa, "Consultar NFSe Por Faixa")
QV_NAO_IMPLEMENTADO(ConsultarNFSeServicoPrestado, "Consultar Serviço Prestado NFSe")
QV_NAO_IMPLEMENTADO(ConsultarNFSeServicoTomado, "Consultar Serviço Tomado NFSe")
QV_NAO_IMPLEMENTADO(ConsultarLinkNFSe, "Consultar Link NFSe")
QV_NAO_IMPLEMENTADO(Cancelar, "Cancelar")
QV_NAO_IMPLEMENTADO(GerarNFSe, "Gerar NFSe")
QV_NAO_IMPLEMENTADO(RecepcionarSincrono, "Recepcionar Síncrono")
QV_NAO_IMPLEMENTADO(SubstituirNFSe, "Substituir NFSe")
QV_NAO_IMPLEMENTADO(GerarToken, "Gerar Token")
QV_NAO_IMPLEMENTADO(AbrirSessao, "Abrir Sessão")
QV_NAO_IMPLEMENTADO(FecharSessao, "Fechar Sessão")
QV_NAO_IMPLEMENTADO(TesteEnvio, "Teste Envio")
QV_NAO_IMPLEMENTADO(EnviarEvento, "Enviar Evento")
QV_NAO_IMPLEMENTADO(ConsultarEvento, "Consultar Evento")
QV_NAO_IMPLEMENTADO(ConsultarDFe, "Consultar DFe")
QV_NAO_IMPLEMENTADO(ConsultarParam, "Consultar Parâmetro")
QV_NAO_IMPLEMENTADO(ConsultarSeqRps, "Consultar Sequencial RPS")
QV_NAO_IMPLEMENTADO(ObterDANFSE, "Obter DANFSE")
#undef QV_NAO_IMPLEMENTADO

// ---------------------------------------------------------------------------------------
// Kinds

std::string EnvelopeSoap(const char* ANamespace, const std::string& Message, const std::string& SoapHeader,
                         const std::vector<std::string>& Namespaces) {
  std::string r = std::string("<soapenv:Envelope xmlns:soapenv=\"") + ANamespace + "\"";
  for (const std::string& ns : Namespaces) r += " " + ns;
  r += ">";
  r += SoapHeader.empty() ? "<soapenv:Header/>" : "<soapenv:Header>" + SoapHeader + "</soapenv:Header>";
  return r + "<soapenv:Body>" + Message + "</soapenv:Body></soapenv:Envelope>";
}

TVexaNFSeXWebserviceSoap11::TVexaNFSeXWebserviceSoap11(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                                                       const std::string& AMethod, const std::string& AMimeType)
    : TVexaNFSeXWebservice(AOwner, AMetodo, AURL, AMethod) {
  FPMimeType = AMimeType;
}

std::string TVexaNFSeXWebserviceSoap11::DefinirMsgEnvio(const std::string& Message, const std::string& SoapAction,
                                                        const std::string& SoapHeader,
                                                        const std::vector<std::string>& Namespaces) {
  std::string r = EnvelopeSoap(CSoap11EnvelopeNS, Message, SoapHeader, Namespaces);
  PrepararHttpClient();
  FPHttpClient->HeaderReq.AddHeader("SOAPAction", SoapAction);
  return r;
}

TVexaNFSeXWebserviceSoap12::TVexaNFSeXWebserviceSoap12(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                                                       const std::string& AMethod, const std::string& AMimeType)
    : TVexaNFSeXWebservice(AOwner, AMetodo, AURL, AMethod) {
  FPMimeType = AMimeType;
}

std::string TVexaNFSeXWebserviceSoap12::DefinirMsgEnvio(const std::string& Message, const std::string& SoapAction,
                                                        const std::string& SoapHeader,
                                                        const std::vector<std::string>& Namespaces) {
  std::string r = EnvelopeSoap(CSoap12EnvelopeNS, Message, SoapHeader, Namespaces);
  PrepararHttpClient();
  FPMimeType += ";action=\"" + SoapAction + "\"";
  return r;
}

TVexaNFSeXWebserviceNoSoap::TVexaNFSeXWebserviceNoSoap(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                                                       const std::string& AMethod, const std::string& AMimeType)
    : TVexaNFSeXWebservice(AOwner, AMetodo, AURL, AMethod) {
  FPMimeType = AMimeType;
}

std::string TVexaNFSeXWebserviceNoSoap::DefinirMsgEnvio(const std::string& Message, const std::string& SoapAction,
                                                        const std::string& /*SoapHeader*/,
                                                        const std::vector<std::string>& /*Namespaces*/) {
  PrepararHttpClient();
  FPHttpClient->HeaderReq.AddHeader("SOAPAction", SoapAction);
  return Message;
}

std::string TVexaNFSeXWebserviceNoSoap::GetSoapBody(const std::string& Response) { return Response; }

TVexaNFSeXWebserviceRest::TVexaNFSeXWebserviceRest(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                                                   const std::string& AMethod, const std::string& AMimeType)
    : TVexaNFSeXWebserviceNoSoap(AOwner, AMetodo, AURL, AMethod, "application/xml") {
  FPMimeType = AMimeType;
}

std::string TVexaNFSeXWebserviceRest::DefinirMsgEnvio(const std::string& Message, const std::string& /*SoapAction*/,
                                                      const std::string& /*SoapHeader*/,
                                                      const std::vector<std::string>& /*Namespaces*/) {
  PrepararHttpClient();
  return Message;
}

TVexaNFSeXWebserviceRest2::TVexaNFSeXWebserviceRest2(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                                                     const std::string& AMethod, const std::string& AMimeType)
    : TVexaNFSeXWebserviceNoSoap(AOwner, AMetodo, AURL, AMethod, "application/xml") {
  FPMimeType = AMimeType;
}

std::string TVexaNFSeXWebserviceRest2::DefinirMsgEnvio(const std::string& Message, const std::string& /*SoapAction*/,
                                                       const std::string& /*SoapHeader*/,
                                                       const std::vector<std::string>& /*Namespaces*/) {
  std::string usuario, senha;
  ObterCredenciais(usuario, senha);
  std::string xml = StringReplace(Message, "\n", "", rfReplaceAll);
  xml = StringReplace(xml, "\r", "", rfReplaceAll);
  // Each value is a JSON string as the JSON library writes it (quotes, backslashes and
  // control characters escaped); the members keep the service's own layout.
  std::string r = "{\"xml\": " + LiteralJSON(xml) + ", \"usuario\": " + LiteralJSON(usuario) +
                  ", \"senha\": " + LiteralJSON(senha) + "}";
  PrepararHttpClient();
  return r;
}

TVexaNFSeXWebserviceMulti1::TVexaNFSeXWebserviceMulti1(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                                                       const std::string& AMethod, const std::string& /*AMimeType*/)
    : TVexaNFSeXWebserviceNoSoap(AOwner, AMetodo, AURL, AMethod, "application/xml") {
  FPBound = GerarHexaAleatorio8() + "_Synapse_boundary";
  FPMimeType = "multipart/form-data; boundary=\"" + FPBound + "\"";
}

std::string TVexaNFSeXWebserviceMulti1::DefinirMsgEnvio(const std::string& Message,
                                                        const std::string& /*SoapAction*/,
                                                        const std::string& /*SoapHeader*/,
                                                        const std::vector<std::string>& /*Namespaces*/) {
  std::string usuario, senha;
  ObterCredenciais(usuario, senha);
  const std::string arquivo = GerarPrefixoArquivo() + "-" + FPArqEnv + ".xml";
  const std::string B = FPBound;
  std::string r;
  r += "--" + B + "\r\nContent-Disposition: form-data; name=\"login\"\r\n\r\n" + usuario + "\r\n";
  r += "--" + B + "\r\nContent-Disposition: form-data; name=\"senha\"\r\n\r\n" + senha + "\r\n";
  r += "--" + B + "\r\nContent-Disposition: form-data; name=\"f1\"; filename=\"" + arquivo +
       "\"\r\nContent-Type: text/xml\r\n\r\n" + Message + "\r\n";
  r += "--" + B + "--\r\n";
  PrepararHttpClient();
  return r;
}

TVexaNFSeXWebserviceMulti2::TVexaNFSeXWebserviceMulti2(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                                                       const std::string& AMethod, const std::string& /*AMimeType*/)
    : TVexaNFSeXWebserviceNoSoap(AOwner, AMetodo, AURL, AMethod, "application/xml") {
  FPBound = "----=_Part_3_" + GerarHexaAleatorio8();
  FPMimeType = "multipart/form-data; boundary=\"" + FPBound + "\"";
}

std::string TVexaNFSeXWebserviceMulti2::DefinirMsgEnvio(const std::string& Message,
                                                        const std::string& /*SoapAction*/,
                                                        const std::string& /*SoapHeader*/,
                                                        const std::vector<std::string>& /*Namespaces*/) {
  const std::string arquivo = GerarPrefixoArquivo() + "-" + FPArqEnv + ".xml";
  const std::string B = FPBound;
  std::string r = "--" + B + "\r\n";
  r += "Content-Type: text/xml; charset=UTF-8; name=" + arquivo + "\r\n";
  r += "Content-Transfer-Encoding: binary\r\n";
  r += "Content-Disposition: form-data; name=\"" + arquivo + "\"; filename=\"" + arquivo + "\"\r\n\r\n";
  r += Message + "\r\n--" + B + "--\r\n";
  PrepararHttpClient();
  return r;
}

}  // namespace vexa
