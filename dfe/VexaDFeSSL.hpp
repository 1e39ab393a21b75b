// The security facade of the fiscal-document stack: certificates, digests, RSA
// signatures, XML signature and schema validation, HTTP. The facade owns three
// exchangeable workers (crypt, HTTP, XML signature) and forwards to them.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <openssl/types.h>

#include "VexaBase.hpp"
#include "VexaDFeException.hpp"
#include "VexaHttpClient.hpp"
#include "VexaStreams.hpp"

namespace vexa {

enum TSSLLib : uint8_t { libNone, libOpenSSL, libCapicom, libCapicomSoap, libWinCrypt, libCustom };
enum TSSLCryptLib : uint8_t { cryNone, cryOpenSSL, cryCapicom, cryWinCrypt };
enum TSSLHttpLib : uint8_t { httpNone, httpWinINet, httpWinHttp, httpOpenSSL, httpIndy };
enum TSSLXmlSignLib : uint8_t { xsNone, xsXmlSec, xsMsXml, xsMsXmlCapicom, xsLibXml2 };
enum TSSLDgst : uint8_t { dgstMD2, dgstMD4, dgstMD5, dgstRMD160, dgstSHA, dgstSHA1, dgstSHA256, dgstSHA512 };
enum TSSLHashOutput : uint8_t { outHexa, outBase64, outBinary };
enum TSSLTipoCertificado : uint8_t { tpcDesconhecido, tpcA1, tpcA3 };
// Where certificates are looked for. Here the "system store" is a folder of PFX files;
// slSmartCard stands for hardware tokens, which are not served.
enum TSSLStoreLocation : uint8_t { slMemory, slLocalMachine, slCurrentUser, slActiveDirectory, slSmartCard };
// TLS protocol choice, kept for the HTTP workers.
enum TSSLType : uint8_t { LT_all, LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2, LT_TLSv1_3, LT_SSHv2 };

// Enumerator names, as used in messages ("dgstSHA1", "cryWinCrypt", ...).
std::string SSLDgstToStr(TSSLDgst d);

// A key for scrambling a password in memory (StrCrypt): nine digits of the local time of
// day (hours, minutes, seconds, milliseconds), so each password change has a new key.
std::string GerarChaveSenha();

class TDFeSSL;

// ---------------------------------------------------------------------------------------
// Certificate data

// "CN=" holder name up to ":" (else "," else the end), untrimmed; empty without "CN=".
std::string GetRazaoSocialFromSubjectName(const std::string& SubjectName);
// The 14 characters after the first ":" following "CN=", digits only, kept when they form a
// valid CNPJ or CPF; empty otherwise.
std::string GetCNPJFromSubjectName(const std::string& SubjectName);
// "CN=" name up to "RFB" (else "," else the end), trimmed.
std::string GetCertificadoraFromIssuerName(const std::string& IssuerName);

class TDadosCertificado {
public:
  TDadosCertificado() { Clear(); }
  void Clear();

  std::string ThumbPrint;          // SHA-1 fingerprint, upper-case hexadecimal
  std::string Certificadora;       // certifying authority, derived from the issuer name
  std::string CNPJ;                // CNPJ (14 digits) or CPF (11 digits) of the holder
  TDateTime DataVenc = 0;          // end of validity, local time
  std::string NumeroSerie;         // upper-case hexadecimal, most significant byte first
  std::string RazaoSocial;         // holder name, derived from the subject name
  TSSLTipoCertificado Tipo = tpcDesconhecido;
  std::string DERBase64;           // the certificate in DER, Base64 without line breaks
  TDateTime DataInicioValidade = 0;  // start of validity, local time

  const std::string& SubjectName() const { return FSubjectName; }
  // Only a different value is stored; it derives RazaoSocial and CNPJ.
  void SetSubjectName(const std::string& AValue);
  const std::string& IssuerName() const { return FIssuerName; }
  // Only a different value is stored; it derives Certificadora.
  void SetIssuerName(const std::string& AValue);

private:
  std::string FSubjectName;
  std::string FIssuerName;
};

class TListaCertificados : public TVexaObjectList<TDadosCertificado> {
public:
  TDadosCertificado* New();
  TDadosCertificado* Objects(int Index) const { return GetItem(Index); }
  void SetObjects(int Index, TDadosCertificado* AObject) { SetItem(Index, AObject); }
};

// ---------------------------------------------------------------------------------------
// Crypt worker base. A plain TDFeSSLCryptClass holds certificate data but refuses every
// cryptographic operation. Byte strings carry binary data (PFX, digests, signatures).

class TDFeSSLCryptClass {
public:
  explicit TDFeSSLCryptClass(TDFeSSL& ADFeSSL);
  virtual ~TDFeSSLCryptClass();
  TDFeSSLCryptClass(const TDFeSSLCryptClass&) = delete;
  TDFeSSLCryptClass& operator=(const TDFeSSLCryptClass&) = delete;

  virtual std::string ClassName() const { return "TDFeSSLCryptClass"; }

  // --- virtual operations
  // The loaded certificate as PFX bytes (base: the facade's DadosPFX).
  virtual std::string GetCertPFXData();
  virtual void CarregarCertificadoDeArquivoPFX();
  virtual void CarregarCertificadoDeURLPFX();
  virtual void CarregarCertificadoDeDadosPFX();
  virtual void CarregarCertificadoDeNumeroSerie();
  virtual void LerInfoCertificadoCarregado();
  virtual void Clear();
  virtual std::string Versao();
  // Binary digest of AStream, or (Assina) the RSA PKCS#1 v1.5 signature of that digest with
  // the loaded private key, most significant byte first.
  virtual std::string CalcHash(const std::string& AStream, TSSLDgst Digest, bool Assina);
  virtual bool ValidarHash(const std::string& AStream, TSSLDgst Digest, const std::string& Hash, bool Assinado);
  virtual void DescarregarCertificado();
  virtual std::string SelecionarCertificado();
  virtual void LerCertificadosStore();
  virtual bool CarregarCertificadoPublico(const std::string& DadosX509Base64);

  // --- the loaded certificate and key in memory, for the transport and the XML signer.
  // Each loads the certificate first when needed. The pointers stay owned by the worker
  // and are valid until the certificate is unloaded. The base worker has none (nullptr).
  virtual X509* GetCertificadoX509();
  virtual EVP_PKEY* GetChavePrivada();
  // Intermediate certificates that came with the PFX (may be empty).
  virtual std::vector<X509*> GetCadeiaX509();
  // The certificate in DER (binary); empty when none.
  std::string GetCertificadoDER();

  // --- loading
  void CarregarCertificado();
  void CarregarCertificadoSeNecessario();
  void CarregarCertificadoSeVazio();

  TDadosCertificado& DadosCertificado() { return FpDadosCertificado; }
  TListaCertificados& ListaCertificados() { return FpListaCertificados; }
  bool CertificadoLido() const { return FpCertificadoLido; }

  std::string GetCertPFXDataProp() { return GetCertPFXData(); }
  TDateTime GetCertDataVenc();
  std::string GetCertNumeroSerie();
  std::string GetCertSubjectName();
  TSSLTipoCertificado GetCertTipo();
  std::string GetCertIssuerName();
  std::string GetCertCertificadora();
  std::string GetCertCNPJ();
  std::string GetCertRazaoSocial();

protected:
  // "\"<Operacao>\" não suportado em: <ClassName>"
  [[noreturn]] void NaoSuportado(const std::string& Operacao) const;

  TDadosCertificado FpDadosCertificado;
  TListaCertificados FpListaCertificados;
  TDFeSSL& FpDFeSSL;
  bool FpCertificadoLido = false;
};

// ---------------------------------------------------------------------------------------
// HTTP worker base: one request at a time. The transport workers derive from it.

class TDFeSSLHttpClass {
public:
  explicit TDFeSSLHttpClass(TDFeSSL& ADFeSSL);
  virtual ~TDFeSSLHttpClass();
  TDFeSSLHttpClass(const TDFeSSLHttpClass&) = delete;
  TDFeSSLHttpClass& operator=(const TDFeSSLHttpClass&) = delete;

  virtual std::string ClassName() const { return "TDFeSSLHttpClass"; }

  virtual void ConfigConnection();
  virtual std::string GetLastErrorDesc();
  virtual void Execute();
  virtual void Abortar();

  void Clear();
  void HTTPMethod(const std::string& AMethod, const std::string& AURL);
  // Sends ConteudoXML (POST; GET when empty) and returns the answer's body, taken out of
  // DataResp (which is left empty) so that the answer is held once.
  std::string Enviar(const std::string& ConteudoXML, const std::string& AURL, const std::string& ASoapAction,
                     const std::string& AMimeType, const std::string& AAuthorizationHeader = "",
                     bool AValidateReturnCode = true);

  std::string DataResp;  // response body bytes
  std::string DataReq;   // request body bytes
  THttpHeader HeaderReq;
  THttpHeader HeaderResp;
  std::string URL;
  std::string Method;
  std::string MimeType;
  std::string SoapAction;
  int HTTPResultCode() const { return FpHTTPResultCode; }
  int InternalErrorCode() const { return FpInternalErrorCode; }
  std::string LastErrorDesc() { return GetLastErrorDesc(); }

protected:
  TDFeSSL& FpDFeSSL;
  int FpHTTPResultCode = 0;
  int FpInternalErrorCode = 0;
};

// The URL for messages and logs: a user and password written into it become "***",
// and so does the value of every query parameter whose name speaks of a credential
// (NomeDeCredencial: "?tokenAuth=***").
std::string UrlSemCredenciais(const std::string& AURL);
// Whether a header or parameter name speaks of a token, a key, a secret or a password
// ("postman-token", "X-Api-Key", "tokenAuth", ...), letter case ignored.
bool NomeDeCredencial(std::string_view ANome);
// The message of an exchange of AHttp that failed (AFalha: what the worker or the step
// raised, possibly empty): what failed, with the engine's code and text once (a worker's
// text ends the message it raised; a code without a text is "Erro Interno: <code>"),
// then "Erro HTTP: <status>" when a status came and "URL: " + the address without
// credentials, each on a line of its own. The address as it was given never reaches the
// message: wherever it appears, it appears masked (UrlSemCredenciais).
std::string MensagemFalhaHttp(TDFeSSLHttpClass& AHttp, const std::string& AFalha);

// A new HTTP worker for a selection: TDFeHttpWinHttp for httpWinHttp and httpWinINet,
// TDFeHttpOpenSSL for httpOpenSSL, TDFeHttpIndy for httpIndy, the base for httpNone.
std::unique_ptr<TDFeSSLHttpClass> CriarSSLHttpClass(TDFeSSL& ADFeSSL, TSSLHttpLib ALib);

// One Enviar on a thread of its own, so that the facade can give up after its time-out.
// The thread has its own worker of the facade's selection and takes the facade's send
// critical section for the request.
class TDFeSendThread {
public:
  // Raises "TDFeSendThread, parâmetros inválidos" when the facade is missing or the
  // content or the URL is empty; otherwise starts at once.
  TDFeSendThread(TDFeSSL* ADFeSSL, TSSLHttpLib SSLHttpLib, const std::string& AConteudoXML,
                 const std::string& AURL, const std::string& ASoapAction, const std::string& AMimeType);
  // Cuts off a running request and waits for the thread to end.
  ~TDFeSendThread();
  TDFeSendThread(const TDFeSendThread&) = delete;
  TDFeSendThread& operator=(const TDFeSendThread&) = delete;

  // True when the thread was told to stop or has an answer or an error text.
  bool Done() const;
  std::string Response() const;
  std::string ExceptMessage() const;
  // Cuts off the running request (the thread then ends with what the engine reports).
  void Abort();
  // Waits up to AMs milliseconds for the thread to be Done; true when it is.
  bool WaitDone(int AMs);

private:
  struct State;
  std::shared_ptr<State> FState;
};

// ---------------------------------------------------------------------------------------
// One rule of a schema that a document breaks (ValidarErros).
struct TErroSchema {
  // Where: the local names from the root element down to the element the rule is about
  // ("DPS/infDPS/serv/cServ/cTribNac"), with its position among siblings of the same
  // name when it has such ("…/documentos/docDedRed[1001]") and "@name" for an
  // attribute. Empty when the problem is the document or the schema as a whole.
  std::string Caminho;
  // The rule and how the value breaks it, in Portuguese ("deve ter exatamente 6 dígitos
  // (padrão [0-9]{6}) [01A10]").
  std::string Descricao;
  int Codigo = 0;  // the validator's own code for the rule
  int Linha = 0;   // the line of the document, when known
  // "<Caminho>: <Descricao>", or Descricao alone without a place.
  std::string Texto() const { return Caminho.empty() ? Descricao : Caminho + ": " + Descricao; }
};

// ---------------------------------------------------------------------------------------
// XML-signature worker base: every operation refuses.

class TDFeSSLXmlSignClass {
public:
  explicit TDFeSSLXmlSignClass(TDFeSSL& ADFeSSL);
  virtual ~TDFeSSLXmlSignClass();
  TDFeSSLXmlSignClass(const TDFeSSLXmlSignClass&) = delete;
  TDFeSSLXmlSignClass& operator=(const TDFeSSLXmlSignClass&) = delete;

  virtual std::string ClassName() const { return "TDFeSSLXmlSignClass"; }

  // AssinaturaApos names the child of docElement right after which the signature goes
  // (for schemas that want it inside the sequence); empty: the signature is its last child.
  virtual std::string Assinar(const std::string& ConteudoXML, const std::string& docElement,
                              const std::string& infElement, const std::string& SignatureNode,
                              const std::string& SelectionNamespaces, const std::string& IdSignature,
                              const std::string& IdAttr, const std::string& IdSignatureValue,
                              const std::string& AssinaturaApos);
  virtual bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro);
  // As Validar, but every rule the document breaks (in document order, at most
  // kMaxErrosSchema) goes into Erros, each naming its element and the rule in
  // Portuguese. OrigemSchemas says where a copy of the schema set's files comes from,
  // for the message of a file that is missing or damaged ("do conjunto ..."; empty: the
  // program's schema folder). This base gives Validar's message as the one item without
  // a place.
  virtual bool ValidarErros(const std::string& ConteudoXML, const std::string& ArqSchema,
                            std::vector<TErroSchema>& Erros, const std::string& OrigemSchemas);
  static constexpr size_t kMaxErrosSchema = 50;
  // Readies what Validar needs of the schema ahead of its first use (a worker that keeps
  // nothing between validations does nothing); never raises.
  virtual void PrepararSchema(const std::string& /*ArqSchema*/) {}
  virtual bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                   const std::string& infElement, const std::string& SignatureNode,
                                   const std::string& SelectionNamespaces, const std::string& IdSignature,
                                   const std::string& IdAttr);

  // Who signed the document that the last VerificarAssinatura accepted (the certificate
  // carried in the signature); empty after a rejected or failed verification. A valid
  // signature only proves the document was not changed since that certificate's holder
  // signed it: callers decide whether they trust that holder.
  const TDadosCertificado& DadosAssinante() const { return FpDadosAssinante; }

protected:
  // The digest of the signature method named in the text of a serialised Signature
  // element (rsa-sha1, rsa-sha256, rsa-sha512); anything else raises.
  TSSLDgst GetSignDigestAlgorithm(const std::string& SignatureNode) const;

  TDFeSSL& FpDFeSSL;
  TDadosCertificado FpDadosAssinante;
};

// Hook run before signing: may sign the text itself (it counts as signed when it changes it).
using TDFeSSLAntesDeAssinar =
    std::function<void(std::string& ConteudoXML, const std::string& docElement, const std::string& infElement,
                       const std::string& SignatureNode, const std::string& SelectionNamespaces,
                       const std::string& IdSignature)>;

// ---------------------------------------------------------------------------------------
// The facade.

class TDFeSSL {
public:
  TDFeSSL();
  virtual ~TDFeSSL();
  TDFeSSL(const TDFeSSL&) = delete;
  TDFeSSL& operator=(const TDFeSSL&) = delete;

  // --- library selections (each creates the matching worker; unsupported ones raise and
  // keep the previous worker and selection)
  TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
  void SetSSLCryptLib(TSSLCryptLib AValue);
  TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
  void SetSSLHttpLib(TSSLHttpLib AValue);
  TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
  void SetSSLXmlSignLib(TSSLXmlSignLib AValue);

  TDFeSSLCryptClass& SSLCryptClass() { return *FSSLCryptClass; }
  TDFeSSLHttpClass& SSLHttpClass() { return *FSSLHttpClass; }
  // Puts a worker of the caller's own (a recording stand-in in tests, a host's own
  // transport) in place of the current HTTP worker; SSLHttpLib keeps its value, and a
  // later change of the selection replaces the worker again. nullptr is ignored.
  void SetSSLHttpClass(std::unique_ptr<TDFeSSLHttpClass> AValue);
  TDFeSSLXmlSignClass& SSLXmlSignClass() { return *FSSLXmlSignClass; }

  // --- certificate source (one is active at a time; a change unloads the certificate)
  const std::string& URLPFX() const { return FURLPFX; }
  void SetURLPFX(const std::string& AValue);
  const std::string& ArquivoPFX() const { return FArquivoPFX; }
  void SetArquivoPFX(const std::string& AValue);
  const std::string& DadosPFX() const { return FDadosPFX; }
  void SetDadosPFX(const std::string& AValue);
  const std::string& NumeroSerie() const { return FNumeroSerie; }
  // Stored without blanks, upper-cased, trimmed.
  void SetNumeroSerie(const std::string& AValue);
  // The password (or token PIN) lives in memory only scrambled.
  std::string Senha() const;
  void SetSenha(const std::string& AValue);

  // --- plain settings
  TDFeSSLAntesDeAssinar AntesDeAssinar;
  // Called by the HTTP workers when a request's connection is up (TLS negotiated, the
  // server verified) and the request about to go out, in the thread that sends it; a
  // request that fails before that point never calls it. An exception it throws ends the
  // request with nothing sent and reaches the caller of the worker's Execute.
  std::function<void()> AntesDeEnviar;
  std::string NameSpaceURI;
  std::string ProxyHost, ProxyPass, ProxyPort, ProxyUser;
  TSSLType SSLType = LT_TLSv1_2;
  TSSLDgst SSLDgst = dgstSHA1;
  TSSLStoreLocation StoreLocation = slCurrentUser;
  std::string StoreName = "My";
  // Folder of PFX files that stands for the system certificate store. Empty: the default
  // (DefaultStorePath). The store named StoreName is a sub-folder of it.
  std::string StorePath;
  int TimeOut = 5000;  // milliseconds for the whole exchange of one request
  // Largest answer accepted, in bytes; a larger one ends the request with an error
  // naming this setting. 0 or less: the default, 64 MiB.
  int64_t TamanhoMaximoResposta = platform::DefaultMaxResponseBytes;
  bool TimeOutPorThread = false;
  bool UseCertificateHTTP = true;
  // Optional file of extra trusted CA certificates (PEM) for the HTTPS transport, in
  // addition to the system's.
  std::string CAFile;
  // Console used by SelecionarCertificado (defaults: standard input and output).
  std::istream* ConsoleIn = nullptr;
  std::ostream* ConsoleOut = nullptr;

  // Folder of the certificate store: StorePath (or the default) + "/" + StoreName.
  std::string PastaStore() const;
  // $QUORVANE_CERT_STORE, else $XDG_DATA_HOME/quorvane/certificados, else
  // $HOME/.local/share/quorvane/certificados.
  static std::string DefaultStorePath();

  // --- certificate state (each getter loads the certificate first when still empty)
  bool CertificadoLido() const;
  TDadosCertificado& DadosCertificado() { return FSSLCryptClass->DadosCertificado(); }
  TListaCertificados& ListaCertificados() { return FSSLCryptClass->ListaCertificados(); }
  TDateTime CertDataVenc() { return FSSLCryptClass->GetCertDataVenc(); }
  std::string CertNumeroSerie() { return FSSLCryptClass->GetCertNumeroSerie(); }
  std::string CertSubjectName() { return FSSLCryptClass->GetCertSubjectName(); }
  std::string CertRazaoSocial() { return FSSLCryptClass->GetCertRazaoSocial(); }
  std::string CertCNPJ() { return FSSLCryptClass->GetCertCNPJ(); }
  std::string CertIssuerName() { return FSSLCryptClass->GetCertIssuerName(); }
  std::string CertCertificadora() { return FSSLCryptClass->GetCertCertificadora(); }
  TSSLTipoCertificado CertTipo() { return FSSLCryptClass->GetCertTipo(); }

  // The client certificate and key for the transport, loaded if needed; owned by the
  // crypt worker and valid until the certificate is unloaded (nullptr without one).
  X509* CertificadoX509();
  EVP_PKEY* ChavePrivada();
  std::vector<X509*> CadeiaX509();
  // The loaded certificate as PFX bytes (protected with Senha).
  std::string CertPFXData();

  void CarregarCertificado();
  void CarregarCertificadoSeNecessario();
  // Makes the loaded key's first private-key operation now, once per key in the process
  // (OpenSSL's per-key set-up, one signature of a short text), loading the certificate
  // if needed, so that the first document signed costs what the next ones cost. For a
  // process that signs many documents; one that signs a single document does without
  // (its first signature makes that set-up anyway: warming would cost one signature
  // more). Loading a certificate does not do it.
  void PrepararChave();
  void DescarregarCertificado();
  virtual bool CarregarCertificadoPublico(const std::string& DadosX509Base64);
  std::string SelecionarCertificado();
  void LerCertificadosStore();
  // Raises when the document's CNPJ belongs to another company than the certificate's.
  void ValidarCNPJCertificado(const std::string& CNPJDocumento);

  // --- XML signature and schema validation
  std::string Assinar(const std::string& ConteudoXML, const std::string& docElement, const std::string& infElement,
                      const std::string& SignatureNode = "", const std::string& SelectionNamespaces = "",
                      const std::string& IdSignature = "", const std::string& IdAttr = "",
                      const std::string& IdSignatureValue = "", const std::string& AssinaturaApos = "");
  bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro);
  // Validar with every rule broken named (TDFeSSLXmlSignClass::ValidarErros); raises as
  // Validar for an empty schema path or a schema file that does not exist.
  bool ValidarErros(const std::string& ConteudoXML, const std::string& ArqSchema, std::vector<TErroSchema>& Erros,
                    const std::string& OrigemSchemas = "");
  // Readies the schema file for Validar (see TDFeSSLXmlSignClass::PrepararSchema);
  // nothing for an empty name or a file that does not exist.
  void PrepararSchema(const std::string& ArqSchema);
  bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro, const std::string& infElement = "",
                           const std::string& SignatureNode = "", const std::string& SelectionNamespaces = "",
                           const std::string& IdSignature = "", const std::string& IdAttr = "");
  // The signer of the document that the last VerificarAssinatura accepted.
  const TDadosCertificado& DadosAssinante() const { return FSSLXmlSignClass->DadosAssinante(); }

  // --- digests and signatures. Data are byte strings; the result is hexadecimal
  // (upper-case), Base64 (no line breaks) or binary.
  std::string CalcHash(const std::string& BinaryString, TSSLDgst Digest, TSSLHashOutput ModoSaida = outHexa,
                       bool Assina = false);
  // The stream is read whole from position 0; nullptr raises "Stream inválido".
  std::string CalcHash(TStream* AStream, TSSLDgst Digest, TSSLHashOutput ModoSaida = outHexa, bool Assina = false);
  // A string list is hashed as its lines, each followed by CR LF.
  std::string CalcHash(const std::vector<std::string>& AStringList, TSSLDgst Digest,
                       TSSLHashOutput ModoSaida = outHexa, bool Assina = false);
  std::string CalcHashArquivo(const std::string& NomeArquivo, TSSLDgst Digest, TSSLHashOutput ModoSaida = outHexa,
                              bool Assina = false);
  // Hash is a binary digest (compared exactly) or, with Assinado, a binary RSA signature.
  bool ValidarHash(const std::string& SourceString, TSSLDgst Digest, const std::string& Hash, bool Assinado = false);
  bool ValidarHash(TStream* AStream, TSSLDgst Digest, const std::string& Hash, bool Assinado = false);
  bool ValidarHash(const std::vector<std::string>& AStringList, TSSLDgst Digest, const std::string& Hash,
                   bool Assinado = false);
  // HMAC with a 64-byte block for every digest; binary result.
  std::string CalcHMAC(const std::string& BinaryString, const std::string& AKey, TSSLDgst Digest);

  // --- HTTP (through the current HTTP worker)
  void HTTPMethod(const std::string& AMethod, const std::string& AURL);
  std::string HTTPGet(const std::string& AURL);
  std::string HTTPPost(const std::string& ADataToSend, const std::string& AURL);
  std::string Enviar(std::string& ConteudoXML, const std::string& AURL, const std::string& ASoapAction,
                     const std::string& AMimeType = "", const std::string& AAuthorizationHeader = "",
                     bool AValidateReturnCode = true);
  int HTTPResultCode() const { return FSSLHttpClass->HTTPResultCode(); }
  int InternalErrorCode() const { return FSSLHttpClass->InternalErrorCode(); }
  std::mutex& HttpSendCriticalSection() { return FHttpSendCriticalSection; }

private:
  void Clear();
  void DescarregarSeLido();
  std::string CalcHashBytes(const std::string& Dados, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assina);
  bool ValidarHashBytes(const std::string& Dados, TSSLDgst Digest, const std::string& Hash, bool Assinado);

  std::string FURLPFX;
  std::string FArquivoPFX;
  std::string FDadosPFX;
  std::string FNumeroSerie;
  std::string FSenha;  // scrambled
  std::string FK;      // scrambling key
  std::unique_ptr<TDFeSSLCryptClass> FSSLCryptClass;
  TSSLCryptLib FSSLCryptLib = cryNone;
  std::unique_ptr<TDFeSSLHttpClass> FSSLHttpClass;
  TSSLHttpLib FSSLHttpLib = httpNone;
  std::unique_ptr<TDFeSSLXmlSignClass> FSSLXmlSignClass;
  TSSLXmlSignLib FSSLXmlSignLib = xsNone;
  std::mutex FHttpSendCriticalSection;
};

}  // namespace vexa
