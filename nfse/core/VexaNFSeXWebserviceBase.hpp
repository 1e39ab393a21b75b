// What a caller asks of the NFS-e queries, cancellations, events and link queries.
// Each record belongs to one response object, which creates and frees it; the
// component's entry points fill it and the providers read it while building their
// messages. Every record can also fill itself from an INI text or file (LerFromIni).
//
// Client of one call to a municipality's web service, and its seven kinds (SOAP 1.1,
// SOAP 1.2, plain, REST, REST with a JSON wrapper, two multipart forms).
//
// A provider creates one client per operation, the operation template calls one
// per-operation method, reads Envio, Retorno and HtmlRetorno and frees the client. The
// base names and saves the request and answer files, checks the certificate, sends
// through the component's transmit hook or the security facade's current HTTP worker,
// turns SOAP faults into exceptions and cuts the answer element out. The kinds build
// the body (DefinirMsgEnvio); the families add the per-operation methods.
//
// Texts hold UTF-8 bytes; a body goes out as exactly its bytes. Saved files and log
// lines show the issuer's credentials masked; the wire carries the real values.
#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VexaBase.hpp"
#include "VexaNFSeXConversao.hpp"
#include "VexaTextoRecebido.hpp"

namespace vexa {

// NFS-e query (section "ConsultarNFSe").
class TInfConsultaNFSe {
public:
  TtpConsulta tpConsulta = tcPorNumero;
  TtpPeriodo tpPeriodo = tpEmissao;
  TtpRetorno tpRetorno = trXml;
  std::string NumeroIniNFSe;
  std::string NumeroFinNFSe;
  std::string SerieNFSe;
  std::string NumeroLote;
  TDateTime DataInicial = 0;
  TDateTime DataFinal = 0;
  std::string CNPJPrestador;
  std::string IMPrestador;
  std::string CNPJTomador;
  std::string IMTomador;
  std::string CNPJInter;
  std::string IMInter;
  std::string RazaoInter;
  std::string CadEconomico;
  std::string CodServ;
  std::string CodVerificacao;
  std::string ChaveNFSe;
  int32_t Pagina = 1;
  std::string NumeroRps;
  TDateTime DataRecibo = 0;

  // Reads section "ConsultarNFSe" of AIniStr (INI text or the name of an INI file);
  // a missing key sets its field to the key's default. Returns true; raises on a text
  // that is neither INI nor an existing file, and on an unreadable date (the fields
  // read before it keep their new values).
  bool LerFromIni(std::string_view AIniStr);
};

// Cancellation and substitution (section "CancelarNFSe").
class TInfCancelamento {
public:
  std::string NumeroNFSe;
  std::string SerieNFSe;
  std::string ChaveNFSe;
  TDateTime DataEmissaoNFSe = 0;
  std::string CodCancelamento;
  std::string MotCancelamento;
  std::string NumeroLote;
  int64_t NumeroRps = 0;  // the layouts allow 15 digits
  std::string SerieRps;
  double ValorNFSe = 0;
  std::string CodVerificacao;
  std::string email;
  std::string NumeroNFSeSubst;
  std::string SerieNFSeSubst;
  std::string CodServ;
  int32_t CodMunicipio = 0;
  std::string CNPJCPFTomador;

  bool LerFromIni(std::string_view AIniStr);
};

// Event registration request of the national standard.
struct TpedRegEvento {
  // Identifier of the request; filled by the provider that builds the event message
  // and used as the file prefix of the event call.
  std::string ID;
  int32_t tpAmb = 0;
  std::string verAplic;
  TDateTime dhEvento = 0;
  std::string chNFSe;
  int32_t nPedRegEvento = 0;
  TtpEvento tpEvento = teCancelamento;
  int32_t cMotivo = 0;
  std::string xMotivo;
  std::string chSubstituta;
};

// Event (section "Evento", read into pedRegEvento).
class TInfEvento {
public:
  TInfEvento();
  ~TInfEvento();
  TInfEvento(const TInfEvento&) = delete;
  TInfEvento& operator=(const TInfEvento&) = delete;

  std::string verAplic;
  int32_t ambGer = 0;
  int32_t nSeqEvento = 0;
  std::string nDFe;
  TpedRegEvento& pedRegEvento() const { return *FpedRegEvento; }

  // Reads section "Evento" into pedRegEvento; the event's own fields are not read.
  bool LerFromIni(std::string_view AIniStr);

private:
  std::unique_ptr<TpedRegEvento> FpedRegEvento;
};

// Link query (section "ConsultarLinkNFSe").
class TInfConsultaLinkNFSe {
public:
  TDateTime Competencia = 0;
  TDateTime DtEmissao = 0;
  std::string NumeroNFSe;
  std::string SerieNFSe;
  int64_t NumeroRps = 0;  // the layouts allow 15 digits
  std::string SerieRps;
  std::string TipoRps;
  int32_t Pagina = 0;
  std::string CnpjCpfToma;

  bool LerFromIni(std::string_view AIniStr);
};

// ---------------------------------------------------------------------------------------
// Web-service clients


class TVexaDFe;
class TConfiguracoes;
class TDFeSSLHttpClass;
class THttpHeader;
class TVexaXmlDocument;
class TVexaXmlNode;
class EVexaXmlException;
struct TVexaXmlPoda;

// Answers up to this size are built whole when they are read: one parse costs less than
// one that keeps elements closed and a second one for each element opened. Closing them
// pays only where their number would make the whole tree large. A list the provider reads
// one element at a time (a page of NFS-e) is never built whole: what a read holds grows
// with the list as the list itself does, and a page costs no more for each of its
// elements than a smaller one.
inline constexpr size_t kRespostaLidaInteira = 512 * 1024;

// A client's parse of the answer, kept for the provider: the answer element as parsed,
// with the document (and the text) it was parsed from.
struct TRespostaAnalisada {
  std::unique_ptr<TVexaXmlDocument> Documento;
  const TVexaXmlNode* Elemento = nullptr;
  // The local names of the elements the parse kept closed (TVexaXmlPoda); empty when
  // the answer element is built whole.
  std::vector<std::string> Fechados;
  ~TRespostaAnalisada();
};

// What a client reads at each step of the NFS-e component and its provider: the
// provider's file formats and transport switches (ConfigGeral, through the
// configuration owner's ConfigGeralProvedor), the provider name and the issuer's
// credentials (Geral and Geral.Emitente of TConfiguracoesNFSe) and the answer kind of
// the NFS-e query. Missing parts keep the defaults.
struct TVexaNFSeXWebserviceDados {
  TFormatoArq FormatoArqEnvio = tfaXml;
  TFormatoArq FormatoArqEnvioSoap = tfaXml;
  TFormatoArq FormatoArqRetorno = tfaXml;
  TFormatoArq FormatoArqRetornoSoap = tfaXml;
  bool UseCertificateHTTP = false;
  bool UseAuthorizationHeader = false;
  std::string xProvedor;
  std::string WSUser;
  std::string WSSenha;
  std::string WSChaveAcesso;
  std::string WSChaveAutoriz;
  std::string WSFraseSecr;
  TtpRetorno ConsultaNFSeTpRetorno = trXml;
};

// Implemented by the NFS-e component: the answer kind asked by its NFS-e query
// (ConsultaNFSe.InfConsultaNFSe.tpRetorno); an owner without it counts as trXml.
class IVexaNFSeXWebserviceOwner {
public:
  virtual ~IVexaNFSeXWebserviceOwner() = default;
  virtual TtpRetorno ConsultaNFSeTpRetorno() = 0;
};

class TVexaNFSeXWebservice {
public:
  // AOwner: the component (may be nullptr: no configuration, nothing can be sent).
  TVexaNFSeXWebservice(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL, const std::string& AMethod);
  virtual ~TVexaNFSeXWebservice();
  TVexaNFSeXWebservice(const TVexaNFSeXWebservice&) = delete;
  TVexaNFSeXWebservice& operator=(const TVexaNFSeXWebservice&) = delete;

  // ---- properties
  const std::string& Prefixo() const { return FPrefixo; }
  void SetPrefixo(const std::string& AValue) { FPrefixo = AValue; }
  const std::string& Path() const { return FPath; }
  void SetPath(const std::string& AValue) { FPath = AValue; }
  const std::string& HtmlRetorno() const { return FHtmlRetorno; }
  const std::string& URL() const { return FPURL; }
  const std::string& Envio() const { return FPEnvio; }
  const std::string& Retorno() const { return *FPRetorno; }
  // Hands the raw answer over to the caller (the operation template, which keeps it in
  // the response) instead of a copy; Retorno is empty afterwards. While a kept parse of
  // the answer reads from it (ManterAnalise), the caller gets a copy.
  std::string TomarRetorno() { return FPRetorno.use_count() > 1 ? *FPRetorno : std::move(*FPRetorno); }
  // The same into ADestino, never copied: a parse kept for the provider (below) shares
  // the answer with ADestino from now on, and so do the documents taken out of it
  // (TTrechoRecebido). Call it before TomarRespostaAnalisada.
  void TomarRetorno(TTextoRecebido& ADestino);
  // Whether the next call keeps its parse of a small answer (up to kRespostaLidaInteira
  // bytes), built whole, for the provider to read the answer element from it
  // (TomarRespostaAnalisada) instead of parsing its text again; a larger one too when
  // the provider names the elements it reads one at a time (SetFechadosNaAnalise).
  void SetManterAnalise(bool AValue) { FManterAnalise = AValue; }
  // The local names of the elements the provider reads one at a time from the next
  // call's answer (opened from their text as it reads them). With ManterAnalise, the
  // answer is then parsed once with these elements kept closed, whatever its size, and
  // that parse is kept for the provider too: the answer element is not parsed a second
  // time. Empty (the default): an answer larger than kRespostaLidaInteira is not kept.
  void SetFechadosNaAnalise(std::vector<std::string> ANomes) { FFechadosNaAnalise = std::move(ANomes); }
  // The parse kept by the last call, when its answer element is given as received from
  // it; null otherwise. The caller takes it over.
  std::shared_ptr<const TRespostaAnalisada> TomarRespostaAnalisada() { return std::move(FRespostaAnalisada); }
  const std::string& MimeType() const { return FPMimeType; }
  const std::string& ArqEnv() const { return FPArqEnv; }
  const std::string& ArqResp() const { return FPArqResp; }
  bool UseOuterXml() const { return FUseOuterXml; }
  void SetUseOuterXml(bool AValue) { FUseOuterXml = AValue; }
  // The HTTP status of the last call (0 before one, or when the transport gave none).
  int StatusHttp() const { return FStatusHttp; }
  // The full name of the file the last call's answer was saved in (SalvarRetornoWebService);
  // empty when it was not saved.
  const std::string& ArquivoRetornoGravado() const { return FArquivoRetorno; }
  // Whether the last call was a token call the service refused with a status outside
  // 2xx: its answer is then given back as received, not read for a token.
  bool LoginRecusado() const;

  // ---- the call
  // responseTag: local names leading from the answer's root to the answer element;
  // Namespaces: complete declaration attributes for the envelope element.
  std::string Executar(const std::string& SoapAction, const std::string& Message, const std::string& SoapHeader,
                       const std::vector<std::string>& responseTag, const std::vector<std::string>& Namespaces);
  std::string Executar(const std::string& SoapAction, const std::string& Message,
                       const std::vector<std::string>& responseTag, const std::vector<std::string>& Namespaces);

  // The URL up to and including the first '/' after "//" (or after the start without
  // "//"); the whole URL without such '/'.
  std::string GetBaseUrl() const;
  // Saves a non-XML text (masked, mode 0600) under NomeArquivo (folder part, else aPath,
  // else Arquivos.PathSalvar); false when a log handler took a failure. AGravado, when
  // given, receives the full name of the file written (empty when none was).
  bool GravarJSON(const std::string& NomeArquivo, const std::string& ConteudoXML, const std::string& aPath = "",
                  std::string* AGravado = nullptr);
  // The "<codigo_html>" element of the answer with its text unescaped; empty without.
  static std::string RetornaHTMLNota(const std::string& Retorno);

  // ---- virtual steps
  virtual void FazerLog(const std::string& Msg, bool Exibir = false);
  // Raises through the component (logged first); returns only when a log handler took
  // the error. Without an owner it always raises.
  virtual void GerarException(const std::string& Msg, const std::exception* E = nullptr);
  // The one element of the SOAP Body as received, the envelope's namespaces declared on
  // it (DocumentoRecebido); the Body's text when it holds several or the answer is not
  // well-formed XML.
  virtual std::string GetSoapBody(const std::string& Response);
  virtual std::string GerarPrefixoArquivo();
  virtual void SalvarEnvio(const std::string& ADadosSoap, const std::string& ADadosMsg);
  virtual void SalvarRetornoWebService(const std::string& ADadosSoap);
  virtual void SalvarRetornoDadosMsg(const std::string& ADadosMsg);
  virtual void SetHeaders(THttpHeader& aHeaderReq);
  virtual std::string DefinirMsgEnvio(const std::string& Message, const std::string& SoapAction,
                                      const std::string& SoapHeader, const std::vector<std::string>& Namespaces) = 0;
  // The answer element: the response tags followed down from the cleaned answer's root,
  // a document carried as escaped text or CDATA decoded one level by the parser where
  // the walk meets it; given as received (DocumentoRecebido), or its text when
  // UseOuterXml is off.
  virtual std::string ExtrairRetorno(const std::string& ARetorno, const std::vector<std::string>& responseTag);
  virtual std::string TratarXmlRetornado(const std::string& aXML);
  // A SOAP fault at the root or among its children raises. The document form checks its
  // root element; a client that checks answers its own way overrides the element form,
  // which both forms end in (ExtrairRetorno checks the answer element with it).
  virtual void VerificarErroNoRetorno(const TVexaXmlDocument& ADocument);
  virtual void VerificarErroNoRetorno(const TVexaXmlNode& ARaiz);
  virtual void UsarCertificado();
  virtual void EnviarDados(const std::string& SoapAction);
  virtual void EnvioInterno(int& HTTPResultCode, int& InternalErrorCode);
  virtual void ConfigurarHttpClient();
  virtual void LevantarExcecaoHttp();
  // After the answer was saved, before anything reads it: an answer no reader can take
  // raises EVexaNFSeRespostaPrefeitura "Resposta inválida da prefeitura: HTTP 500,
  // text/html, 3.2 KB": an XML document with a DTD (whatever the status), bytes that are
  // no text (other than a PDF), or a JSON document where the service answers in XML only
  // (LeJson false; a gateway's or another service's "404 Not Found"); where the service
  // answers only with documents (SoRespondeDocumentos), also an HTML page its clean-up
  // does not read (LePaginaHtml) and any other text with a failure status.
  void ConferirResposta() const;
  // Whether the client reads the message of an HTML page itself (a family's clean-up
  // step). False here.
  virtual bool LePaginaHtml() const;
  // Whether the client's reader takes a JSON document among the service's answers. True
  // here; false for a service that answers in XML only.
  virtual bool LeJson() const;
  // Whether the service answers only with XML or JSON documents, so that a page or a
  // text is no answer of it. False here: the family's reader takes them.
  virtual bool SoRespondeDocumentos() const;
  // Whether HTTP 404 can be an answer of the service itself (a REST resource it does not
  // have). False here: an address answered with 404 names no service
  // (EVexaNFSeEnderecoSemServico), whatever came with it.
  virtual bool NaoEncontradoDoServico() const;
  // Raises EVexaNFSeEnderecoSemServico when the last answer was HTTP 404 and the service
  // never answers so (called where the answer is no document of the service).
  void ConferirEndereco() const;
  // The message of an answer the reading could not parse (AFalha; MensagemRespostaIlegivel):
  // where the answer as received breaks, when it does not parse as a whole; AFalha's own
  // fault otherwise, as that of a document the answer carries.
  std::string RetornoIlegivel(const EVexaXmlException& AFalha) const;
  // ResumoResposta of the last answer (its status, content type and size), followed by
  // ANota and the file it was saved in, when it was, in one parenthesis: "HTTP 200,
  // text/xml, 90 bytes (guardada em <full name>)", "HTTP 200, text/xml, 812 bytes
  // (documento com DTD; guardada em <full name>)".
  std::string ResumoRetorno(std::string_view ANota = {}) const;

  // ---- per-operation methods: the base raises "Serviço %s não implementado para este
  // provedor." with the operation's caption.
  virtual std::string Recepcionar(const std::string& ACabecalho, const std::string& AMSG);
  virtual std::string ConsultarLote(const std::string& ACabecalho, const std::string& AMSG);
  virtual std::string ConsultarSituacao(const std::string& ACabecalho, const std::string& AMSG);
  virtual std::string ConsultarNFSePorRps(const std::string& ACabecalho, const std::string& AMSG);
  virtual std::string ConsultarNFSe(const std::string& ACabecalho, const std::string& AMSG);
  virtual std::string ConsultarNFSePorChave(const std::string& ACabecalho, const std::string& AMSG);
  virtual std::string ConsultarNFSePorFaixa(const std::string& ACabecalho, const std::string& AMSG);
  virtual std::string ConsultarNFSeServicoPrestado(const std::string& ACabecalho, const std::string& AMSG);
  virtual std::string ConsultarNFSeServicoTomado(const std::string& ACabecalho, const std::string& AMSG);
  virtual std::string ConsultarLinkNFSe(const std::string& ACabecalho, const std::string& AMSG);
  virtual std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG);
  virtual std::string GerarNFSe(const std::string& ACabecalho, const std::string& AMSG);
  virtual std::string RecepcionarSincrono(const std::string& ACabecalho, const std::string& AMSG);
  virtual std::string SubstituirNFSe(const std::string& ACabecalho, const std::string& AMSG);
  virtual std::string GerarToken(const std::string& ACabecalho, const std::string& AMSG);
  virtual std::string AbrirSessao(const std::string& ACabecalho, const std::string& AMSG);
  virtual std::string FecharSessao(const std::string& ACabecalho, const std::string& AMSG);
  virtual std::string TesteEnvio(const std::string& ACabecalho, const std::string& AMSG);
  virtual std::string EnviarEvento(const std::string& ACabecalho, const std::string& AMSG);
  virtual std::string ConsultarEvento(const std::string& ACabecalho, const std::string& AMSG);
  virtual std::string ConsultarDFe(const std::string& ACabecalho, const std::string& AMSG);
  virtual std::string ConsultarParam(const std::string& ACabecalho, const std::string& AMSG);
  virtual std::string ConsultarSeqRps(const std::string& ACabecalho, const std::string& AMSG);
  virtual std::string ObterDANFSE(const std::string& ACabecalho, const std::string& AMSG);

  // The text with every configured credential (password, access and authorisation
  // keys, secret phrase, and the pairs a basic authentication header joins: user and
  // password, access key and secret phrase) replaced by "********" in every form
  // MascararSegredos knows. Used for every saved file and log line.
  virtual std::string MascararCredenciais(const std::string& ATexto);

protected:
  // The component's data for clients (defaults when the owner gives none).
  TVexaNFSeXWebserviceDados Dados() const;
  // The security facade's current HTTP worker; raises without an owner.
  TDFeSSLHttpClass& HttpClientDoComponente();
  // The common end of every DefinirMsgEnvio: FPHttpClient := the facade's current
  // worker, cleared.
  void PrepararHttpClient();
  // User (WSUser) and password (WSSenha) trimmed; a missing one goes through
  // GerarException with the provider's message, raised as EVexaNFSeFaltaEmitente.
  void ObterCredenciais(std::string& AUser, std::string& ASenha);
  [[noreturn]] void NaoImplementado(const std::string& ACaption);
  // Whether ATexto is the body element GetSoapBody gave last, as it parsed it (then
  // known to be well-formed XML, and its parse is used again).
  bool EhCorpoAnalisado(const std::string& ATexto) const;
  // Writes AConteudo (already masked) as an XML file. Both give the full name of the file
  // written (empty when a log handler took a failure, or without an owner).
  std::string GravarXml(const std::string& NomeArquivo, const std::string& AConteudo);
  std::string GravarArquivo(const std::string& NomeArquivo, const std::string& AConteudo, bool ComoXml);
  // Writes ABytes as they are (mode 0600), as GravarJSON places and reports the file.
  bool GravarComoEsta(const std::string& NomeArquivo, const std::string& ABytes, const std::string& aPath,
                      std::string* AGravado);

  std::string FPrefixo;
  std::string FPath;
  std::string FHtmlRetorno;
  TDFeSSLHttpClass* FPHttpClient = nullptr;
  std::string FPMethod;
  std::string FPFaultNode = "Fault";
  std::string FPFaultCodeNode = "faultcode";
  std::string FPFaultMsgNode = "faultstring";
  TConfiguracoes* FPConfiguracoes = nullptr;
  TVexaDFe* FPDFeOwner = nullptr;
  std::string FPURL;
  std::string FPMimeType;
  std::string FPEnvio;
  // The raw answer, held with the parse of its body while the answer element is taken out.
  std::shared_ptr<std::string> FPRetorno = std::make_shared<std::string>();
  bool FUseOuterXml = true;
  std::string FPArqEnv;
  std::string FPArqResp;
  std::string FPMsgOrig;

  // The SOAP body of a text a clean-up step made (TratarXmlRetornado), taken over instead
  // of copied: within ExtrairRetorno the parse of the body keeps the text as its source.
  std::string CorpoSoapDoTexto(std::string&& ATexto);
  // A document the answer (its root ARaiz) carries that the parser cannot read once it
  // decoded it one level (DocumentoInternoIlegivel): the text that replaces the answer (the
  // family's clean-up of it, when that makes it the operation's answer element), or empty
  // for none. Asked by ExtrairRetorno only when no carried document could be read. Empty
  // here, without looking for one: only a family that mends looks.
  virtual std::string DocumentoInternoReparado(const TVexaXmlNode& ARaiz) const;
  // Whether the family's clean-up takes the first declaration out of the text it reads
  // (a carried document's, when the answer's body has none before it): a carried
  // document that cannot be read as it stands is then read without its leading
  // declaration, as that step leaves it. False here.
  virtual bool RetiraPrimeiraDeclaracao() const;

private:
  // ExtrairRetorno from the answer's parsed root on: the walk down the response tags,
  // carried documents read on the way, the parse kept for the provider when asked.
  // AReparar: the answer may carry a document to mend (DocumentoInternoReparado).
  std::string RetornoDoElemento(const TVexaXmlNode& ARaiz, const std::vector<std::string>& responseTag,
                                bool AReparar);
  // The document ANo carries read without its leading declaration, when the family's
  // clean-up takes it out (RetiraPrimeiraDeclaracao) and it cannot be read with it.
  bool CarregarSemDeclaracao(const TVexaXmlNode& ANo, TVexaXmlDocument& ADocumento, const TVexaXmlPoda& APoda) const;

  TMetodo FMetodoChamada;
  int FStatusHttp = 0;
  // Where the last call's answer was saved (ArquivoRetornoGravado).
  std::string FArquivoRetorno;
  // A text handed over by CorpoSoapDoTexto while GetSoapBody runs on it.
  std::shared_ptr<const std::string> FTextoEntregue;
  // The answer as GetSoapBody parsed it last, and its body element.
  std::unique_ptr<TVexaXmlDocument> FCorpoAnalisado;
  const TVexaXmlNode* FCorpoNo = nullptr;
  // While ExtrairRetorno runs: the depth below which GetSoapBody keeps elements closed.
  int FProfundidadeCorpo = 0;
  bool FManterAnalise = false;
  std::vector<std::string> FFechadosNaAnalise;
  // Whether GetSoapBody's last parse kept the elements FFechadosNaAnalise names closed.
  bool FCorpoFechadoPorNomes = false;
  std::shared_ptr<TRespostaAnalisada> FRespostaAnalisada;
};

// The SOAP 1.1 and 1.2 envelope namespaces.
inline constexpr const char* CSoap11EnvelopeNS = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char* CSoap12EnvelopeNS = "http://www.w3.org/2003/05/soap-envelope";
// The SOAP envelope of that namespace around Message, with the declarations
// Namespaces on its element and SoapHeader in its header ("<soapenv:Header/>" when
// empty).
std::string EnvelopeSoap(const char* ANamespace, const std::string& Message, const std::string& SoapHeader,
                         const std::vector<std::string>& Namespaces);

class TVexaNFSeXWebserviceSoap11 : public TVexaNFSeXWebservice {
public:
  TVexaNFSeXWebserviceSoap11(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                             const std::string& AMethod = "POST", const std::string& AMimeType = "text/xml");
  std::string DefinirMsgEnvio(const std::string& Message, const std::string& SoapAction,
                              const std::string& SoapHeader, const std::vector<std::string>& Namespaces) override;
};

class TVexaNFSeXWebserviceSoap12 : public TVexaNFSeXWebservice {
public:
  TVexaNFSeXWebserviceSoap12(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                             const std::string& AMethod = "POST",
                             const std::string& AMimeType = "application/soap+xml");
  std::string DefinirMsgEnvio(const std::string& Message, const std::string& SoapAction,
                              const std::string& SoapHeader, const std::vector<std::string>& Namespaces) override;
};

class TVexaNFSeXWebserviceNoSoap : public TVexaNFSeXWebservice {
public:
  TVexaNFSeXWebserviceNoSoap(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                             const std::string& AMethod, const std::string& AMimeType);
  std::string DefinirMsgEnvio(const std::string& Message, const std::string& SoapAction,
                              const std::string& SoapHeader, const std::vector<std::string>& Namespaces) override;
  // The answer is used whole: there is no envelope to strip.
  std::string GetSoapBody(const std::string& Response) override;
};

class TVexaNFSeXWebserviceRest : public TVexaNFSeXWebserviceNoSoap {
public:
  TVexaNFSeXWebserviceRest(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL, const std::string& AMethod,
                           const std::string& AMimeType);
  std::string DefinirMsgEnvio(const std::string& Message, const std::string& SoapAction,
                              const std::string& SoapHeader, const std::vector<std::string>& Namespaces) override;
  // A REST service says "not found" of a resource with HTTP 404.
  bool NaoEncontradoDoServico() const override { return true; }
};

// {"xml": "<message>", "usuario": "<WSUser>", "senha": "<WSSenha>"}; the message loses
// its line breaks and every value is escaped as JSON.
class TVexaNFSeXWebserviceRest2 : public TVexaNFSeXWebserviceNoSoap {
public:
  TVexaNFSeXWebserviceRest2(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL, const std::string& AMethod,
                            const std::string& AMimeType);
  std::string DefinirMsgEnvio(const std::string& Message, const std::string& SoapAction,
                              const std::string& SoapHeader, const std::vector<std::string>& Namespaces) override;
  bool NaoEncontradoDoServico() const override { return true; }
};

// Multipart form with the parts login, senha and f1 (the XML file).
class TVexaNFSeXWebserviceMulti1 : public TVexaNFSeXWebserviceNoSoap {
public:
  TVexaNFSeXWebserviceMulti1(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                             const std::string& AMethod = "POST", const std::string& AMimeType = "");
  const std::string& Bound() const { return FPBound; }
  std::string DefinirMsgEnvio(const std::string& Message, const std::string& SoapAction,
                              const std::string& SoapHeader, const std::vector<std::string>& Namespaces) override;

protected:
  std::string FPBound;
};

// Multipart form with one file part.
class TVexaNFSeXWebserviceMulti2 : public TVexaNFSeXWebserviceNoSoap {
public:
  TVexaNFSeXWebserviceMulti2(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                             const std::string& AMethod = "POST", const std::string& AMimeType = "");
  const std::string& Bound() const { return FPBound; }
  std::string DefinirMsgEnvio(const std::string& Message, const std::string& SoapAction,
                              const std::string& SoapHeader, const std::vector<std::string>& Namespaces) override;

protected:
  std::string FPBound;
};

// The municipality answered, but with a fault of its own, or with something that is no
// answer of its service (an error page, a binary file, a document with a DTD, text that
// does not parse). The operation records the message as it stands: it names what came
// back, never a failure of the connection. The answer itself is in the saved files.
class EVexaNFSeRespostaPrefeitura : public EVexaNFSeException {
public:
  using EVexaNFSeException::EVexaNFSeException;
};

// A SOAP fault in place of the answer ("Falha informada pela prefeitura ..."): the web
// server's or the service's word about the request, no answer of the operation.
class EVexaNFSeFalhaSoap : public EVexaNFSeRespostaPrefeitura {
public:
  using EVexaNFSeRespostaPrefeitura::EVexaNFSeRespostaPrefeitura;
};

// The address answered HTTP 404 where its client's service never does (SOAP and XML
// services answer at one address, whatever the request), with no answer of the service (a
// SOAP fault, a page, a text, JSON, nothing): the address names no service, and the request
// reached none. "O endereço <URL> não é de um serviço da prefeitura: ela
// respondeu HTTP 404, text/xml, 205 bytes (guardada em <file>)." The operation records it
// with the catalogue key the address came from.
class EVexaNFSeEnderecoSemServico : public EVexaNFSeException {
public:
  using EVexaNFSeException::EVexaNFSeException;
};

// The municipality answered with nothing at all (an empty body, whatever its status):
// "WebService retornou um XML vazio. A prefeitura respondeu sem conteúdo (HTTP 200,
// text/xml, 0 bytes).". The exchange took place, so it is no failure of the connection;
// the operation records it as X201, an answer it could not read.
class EVexaNFSeRespostaVazia : public EVexaNFSeException {
public:
  using EVexaNFSeException::EVexaNFSeException;
};

// An operation the provider or its client does not offer ("Serviço <name> não
// implementado para este provedor."): nothing was built or sent. Where the operation
// records it, its message stands alone, never as a failure of the connection.
class EVexaNFSeServicoNaoOferecido : public EVexaDFeException {
public:
  using EVexaDFeException::EVexaDFeException;
};

// The issuer lacks a value its provider's client needs (the portal's user or password):
// nothing was sent. Where the operation records it, its message stands alone, never as a
// failure of the connection.
class EVexaNFSeFaltaEmitente : public EVexaDFeException {
public:
  using EVexaDFeException::EVexaDFeException;
};

// What came back, for a one-line message: "HTTP 500, text/html, 3.2 KB" (the content
// type without its parameters, "sem tipo" when there is none; sizes below 1 KB in
// bytes, "812 bytes"; above in KB or MB with one decimal).
std::string ResumoResposta(int AStatus, std::string_view AContentType, size_t ATamanho);

// Secrets (each trimmed; blank ones ignored) read once into the forms a text can carry
// them in, to be masked in any number of texts (the step log of a run, every saved copy).
// Mascarar gives ATexto with each token that stands for a secret replaced by one
// "********": only a whole token is - the whole text of an element (blanks around it
// allowed), of an attribute or of any quoted word (also with the quotes escaped as XML or
// JSON), a parameter's value after '=', a header line's value, a whole line, a whole
// Base64 token, and, for a secret of 8 characters or more, a word of its own among blanks
// (a sentence that quotes it) - never a part of a number, a date, a key or a name. Within a token the secret may stand in any
// form: each of its characters in UTF-8, ISO-8859-1, Windows-1252 or the encoding the
// text's XML declaration states, as a decimal or hexadecimal character reference, an XML
// or HTML named entity (either escaped once more, as inside a message carried as text), a
// JSON escape, or percent-encoded (any of its bytes, upper- or lower-case digits); the
// whole of it with its accents taken off (a layout's transliteration); and its bytes
// (UTF-8 or Windows-1252) in Base64, standard or URL-safe, padded or not. One pass from
// the left: the cost grows with the text alone.
class TSegredosMascarados {
public:
  TSegredosMascarados() = default;
  explicit TSegredosMascarados(const std::vector<std::string>& ASegredos);
  ~TSegredosMascarados();
  bool Vazio() const { return !FDados; }
  std::string Mascarar(const std::string& ATexto) const;
  // The same masking with every place a token may begin looked at one by one, without the
  // filter Mascarar first runs over the text 64 bytes at a time: what the filter is held
  // to (it may let through more places than a token begins at, never fewer).
  std::string MascararPosicaoAPosicao(const std::string& ATexto) const;

private:
  struct TDados;
  static std::shared_ptr<const TDados> DadosDe(std::vector<std::string> AValores, const std::string& AOutra);
  std::shared_ptr<const TDados> FDados;
};

// The secrets of an issuer that no saved copy or log line shows: the password, the access
// and authorisation keys, the secret phrase, and the pairs a basic authentication header
// joins ("user:password", "access key:secret phrase"; a pair only when both are given).
std::vector<std::string> SegredosDoEmitente(std::string_view AUser, std::string_view ASenha,
                                            std::string_view AChaveAcesso, std::string_view AChaveAutoriz,
                                            std::string_view AFraseSecr);

// AXml with the text of every element whose local name is one of ANomes (with or
// without a prefix) replaced by "********"; empty elements stay empty. The place-based
// masking of a document whose layout carries a credential in those elements.
std::string MascararElementos(const std::string& AXml, const std::vector<std::string>& ANomes);

// ATexto with the secrets of ASegredos masked (TSegredosMascarados).
std::string MascararSegredos(const std::string& ATexto, std::initializer_list<std::string_view> ASegredos);

// Why a credential cannot go in Windows-1252, as a layout carries it (the basic
// authentication header of some families): "<APropriedade> tem um caractere que o provedor
// não recebe como está (...)" when it holds a character that code page lacks, naming the
// property ("Emitente.WSSenha"), never the text; empty when it can.
std::string CredencialForaDoAnsi(const std::string& AValor, std::string_view APropriedade);
// The credential's bytes in Windows-1252; one that cannot go so raises EVexaDFeException
// with that text: a credential is never sent altered.
std::string CredencialEmAnsi(const std::string& AValor, std::string_view APropriedade);

// 8 upper-case hexadecimal digits of a pseudo-random number in 0..2147483646, from a
// generator seeded once per process from the clock.
std::string GerarHexaAleatorio8();

}  // namespace vexa
