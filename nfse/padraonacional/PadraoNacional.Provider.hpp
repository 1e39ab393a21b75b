// The provider of the national NFS-e standard and its REST client.
//
// The national API takes one signed DPS a call: the DPS is written by TNFSeW_PadraoNacional,
// signed ("DPS" over "infDPS", by its "Id"), saved as the invoice's RPS file, and sent as
// {"dpsXmlGZipB64":"<Base64 of the gzip of the signed document>"} with POST to the
// emission address + "/nfse". The bytes compressed are exactly the signed document as
// saved: line breaks are removed before signing, and nothing touches it afterwards.
// The answer is JSON: the service's errors and alerts (ProcessarMensagemDeErros), the
// processing time, the DPS identifier, the access key and the issued NFS-e in the same
// compressed form, read by TNFSeR_PadraoNacional into the invoice of the same DPS number
// and saved as its NFS-e file.
//
// Addresses: the catalogue's "[PadraoNacional]" section gives, per environment, one
// address for emission, queries and events and others for distribution, parameters and
// the DANFSe; the provider always takes its addresses from that section. The factory
// gives this provider for a municipality the catalogue assigns to "PadraoNacional" and
// for any municipality when the configuration selects the national layout
// (lnfsPadraoNacionalv1), in every layout version.
//
// Every operation of the provider sets FpPath (appended to the operation's address) and
// FpMethod before its client is created; the other operations of the standard (queries
// by key and by DPS, events, distribution, parameters, DANFSe) build on the same client,
// answer frame (TratarRetornoJson) and payload helpers.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

class TVexaJSONObject;
class TVexaXmlDocument;
namespace platform {
class IVexaClock;
}

// REST client of the national API: the prepared request is the body of a POST as it is
// and only recorded for a GET; no SOAP action, no header text.
class TVexaNFSeXWebservicePadraoNacional : public TVexaNFSeXWebserviceRest {
public:
  using TVexaNFSeXWebserviceRest::TVexaNFSeXWebserviceRest;

  // The answer as text: its UTF-8 decoded (a malformed sequence becomes U+FFFD), unless
  // it is a PDF ("%PDF-"), which is left as the bytes received.
  std::string TratarXmlRetornado(const std::string& aXML) override;

  // Each sends AMSG (the body of a POST; for a GET only the request file holds it) and
  // gives the answer; ACabecalho is not sent.
  std::string ConsultarNFSePorRps(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSePorChave(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string GerarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string EnviarEvento(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarEvento(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarDFe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarParam(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ObterDANFSE(const std::string& ACabecalho, const std::string& AMSG) override;

  // A query's 404 is the service's "not found" of what it names; a 404 to the emission (the
  // POST of a DPS, which names nothing that could be missing) comes from no service of
  // that address, whatever came with it (the service's JSON message of a path it does not
  // serve): the address error, naming the catalogue's key (EVexaNFSeEnderecoSemServico).
  bool NaoEncontradoDoServico() const override { return !FEmissao; }

protected:
  // An HTTP answer without a body is an answer: it reaches the provider's answer step
  // (RespostaSemConteudo), instead of a transport failure. A failure of the transport
  // itself still raises.
  void EnvioInterno(int& HTTPResultCode, int& InternalErrorCode) override;

private:
  std::string Chamar(const std::string& AMSG);
  bool FEmissao = false;
};

class TVexaNFSeProviderPadraoNacional : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  // The service's code for a DPS whose series and number it issued already in an NFS-e
  // (of this DPS sent before, or of another DPS with the same series and number).
  static constexpr std::string_view kCodigoDPSJaExiste = "E0014";

  // Line break "|", unitary send, JSON request and answer files, the standard's services
  // and namespace, version attributes = the layout version text, "DPS"/"infDPS" and
  // "pedRegEvento"/"infPedReg" signed, schemas "DPS_v<V>.xsd" and "pedRegEvento_v<E>.xsd"
  // with E the event version (VersaoEvento; every other operation "***").
  void Configuracao() override;
  // The layout version is the component's (Geral.Versao, which the catalogue's "Versao"
  // gives, 1.01 when it names none): an operation that finds it changed since the
  // provider was made takes it up (version attributes and schema names) first.
  void IniciarOperacao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // An invoice's DPS as every error about it names it: DPS "DPS<key>".
  std::string RotuloDocumento(const TNFSe& aNFSe) override;
  // A client for the operation's address of the environment (for the event query of a
  // key's events, all or of one type, the distribution's) followed by FpPath, content
  // type "application/json", method FpMethod. Without an address raises
  // EVexaDFeException "Não informado a URL de Produção|Homologação, favor entrar em
  // contato com a Prefeitura ou Provedor.".
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;
  // Only for tmGerar and tmEnviarEvento (nothing at all for the others): ArquivoEnvio
  // becomes the JSON payload of the signed document ({"dpsXmlGZipB64":…} to "/nfse",
  // {"pedidoRegistroEventoXmlGZipB64":…} to "/nfse/<FpChave>/eventos") and FpMethod
  // "POST". The document is not changed; it was validated before it was signed
  // (ValidarAntesDeAssinar).
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;
  // A DPS or an event request against the official schema of its version (the schema
  // of AMetodo in ConfigSchemas, under PastaSchemas: "<folder>/PadraoNacional/<version>/
  // DPS_v<version>.xsd" with the component's MontarPathSchema; an event request in the
  // folder of the event's version, one of the older form (NumerarPedRegEvento) in
  // "<folder>/PadraoNacional/NumerarPedRegEvento/", where the installation puts the older
  // 1.00 set, which the program does not ship: without its file X800 says where it goes,
  // and a file of it that is missing or damaged is to be copied from that set again)
  // when ConfigSchemas.Validar is on, as it is unless the caller turns it off: every rule
  // the document breaks is one
  // X800 "Erro de Validação: " + AQual + ": " + the element's place and the rule in
  // Portuguese ("DPS/infDPS/serv/cServ/cTribNac: deve ter exatamente 6 dígitos (padrão
  // [0-9]{6}) [01A10]"); a schema file that is not there is X800 naming it. True when
  // the document is valid (or not validated: then an alert of the response says that
  // AQual was not checked against the schema).
  bool ValidarAntesDeAssinar(TNFSeWebserviceResponse& Response, TMetodo AMetodo, const std::string& AXml,
                             const std::string& AQual);

  // ---- Emission: one signed DPS
  // X002 without invoices; X003 "Conjunto de DPS transmitidos (máximo de N DPS) excedido.
  // Quantidade atual: M" above the response's maximum; X800 naming the DPS for an invoice
  // whose DPS key is not 42 digits (series and number must be digits), then for what the
  // layout version cannot carry (the writer's ConteudoForaDoLeiaute: an IBS/CBS group in
  // 1.00, a version that is not the standard's, a regime without a code...), then for the
  // elements its DPS would carry empty, then for each rule of the official schema its DPS
  // breaks (ValidarAntesDeAssinar). Nothing is signed, saved or sent then. Otherwise
  // each DPS written, signed when the mode is unitary (RpsGerarNFSe; Rps for the lot
  // modes, off), saved as the RPS file and appended to ArquivoEnvio.
  void PrepararEmitir(TNFSeEmiteResponse& Response) override;
  // X201 for an empty answer; the service's messages; Data, idNota ("idDPS", else
  // "idDps"), Link ("chaveAcesso"; for a DPS that already exists, E0014, the key its
  // complement names, so that the NFS-e can be queried); the NFS-e of "nfseXmlGZipB64" (X203 when absent or
  // empty) read into the invoice of its DPS number (a new invoice when none has it) and
  // saved; NumeroNota and Data from it. An answer about another DPS (its idDps/idDPS, its
  // NFS-e's DPS) or whose chaveAcesso is not its NFS-e's is X216 naming both, and nothing
  // of it is taken (RespostaDoPedido). An answer that cannot be read is X215
  // (TratarRetornoJson); the reader's alerts (codes outside their tables) become the
  // response's alerts.
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;

  // ---- Queries, events, distribution, parameters and DANFSe: each preparation checks
  // what goes into the address and sets FpPath, FpMethod "GET" and ArquivoEnvio (the
  // path); a value that fails its check records the error and nothing is sent. Keys in
  // an address must be 50 digits and DPS identifiers "DPS" + 42 digits; other caller
  // values in a path are percent-encoded.

  // GET "/dps/<NumeroRps>" (X126 unless a DPS identifier). Answer: idNota = "chaveAcesso";
  // an "idDps" or "idDPS" of another DPS is X216 (DPSDoPedido).
  void PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  // GET "/nfse/<ChaveNFSe>" (X118 unless a key). Answer in the PDF form: a PDF saved as
  // "<key>-nfse.pdf", anything else the service's errors or X214, no file; in the XML
  // form: the NFS-e of "nfseXmlGZipB64" (X203 without it) read into the invoice of its
  // DPS number (a new one when none has it) and saved; a "chaveAcesso" or NFS-e of
  // another key is X216 and nothing is loaded (RespostaDoPedido).
  void PrepararConsultaNFSeporChave(TNFSeConsultaNFSeResponse& Response) override;
  void TratarRetornoConsultaNFSeporChave(TNFSeConsultaNFSeResponse& Response) override;
  // The event request "pedRegEvento" of InfEvento.pedRegEvento in the form of the official
  // schemas of the event version (VersaoEvento): Id "PRE" + key + event code, author
  // "CNPJAutor" or "CPFAutor" by the digits of the issuer's configured CNPJ/CPF, the
  // description and fields the version's schema fixes, every value escaped; with the
  // catalogue's Params key "NumerarPedRegEvento" the older form (version 1.00 with
  // "nPedRegEvento" and Id "PRE" + key + code + three-digit sequence). tpAmb 0 takes the
  // component's environment; dhEvento is the issuer's time (FusoDoEmissor), 0 the current
  // time at the issuer (AgoraNoEmissor). Refused, nothing sent: X004
  // without chNFSe or event type, X118 for a key that is not 50 digits, X001 for the events
  // the municipal administration registers (they carry its agent's CPF), X130/X800 for an
  // author that is no CNPJ or CPF, X800 for verAplic outside 1 to 20 characters, X109 for a
  // reason code outside the event's table, X110 without the reason's text where required,
  // X800 for a text outside 15 to 255 characters, X135/X800 for a substitution without a
  // valid chSubstituta. It is validated against the schema of its version (each rule it
  // breaks an X800, ValidarAntesDeAssinar), signed, saved as "<identifier>-pedRegEvento"
  // and posted to "/nfse/<key>/eventos".
  void PrepararEnviarEvento(TNFSeEnviarEventoResponse& Response) override;
  // The inherited signing step, then the request saved as it goes out.
  void AssinarEnviarEvento(TNFSeEnviarEventoResponse& Response) override;
  // The processed event of "eventoXmlGZipB64" (see EventoDaResposta), when it is of the
  // key and type asked (else X216, nothing taken); it becomes ArquivoRetorno, and a
  // cancellation gives SucessoCanc and "Nota Cancelada".
  void TratarRetornoEnviarEvento(TNFSeEnviarEventoResponse& Response) override;
  // One event by type and sequence: GET "/nfse/<key>/eventos/<code>/<three-digit
  // sequence>" of the national service, answered with one "eventoXmlGZipB64" (see
  // EventoDaResposta: an event of another key, type or sequence is X216). Every event of the key (no type; a sequence without a type too), or
  // those of one type: the distribution service's list of the key's events, GET
  // "/NFSe/<key>/Eventos" on the catalogue's ConsultarDFe address (X999 naming the
  // missing key and nothing sent when the catalogue gives none of its own), read as in
  // the distribution and, for one type, only its events. Each event read is saved, gives a
  // summary ("Evento de <description>", the event's data) and its data to the response;
  // a list with none of them (or of the type) and no service error is X211.
  void PrepararConsultarEvento(TNFSeConsultarEventoResponse& Response) override;
  void TratarRetornoConsultarEvento(TNFSeConsultarEventoResponse& Response) override;
  // GET "/NFSe/<key>/Eventos" with a key, else "/DFe/<NSU>" (ConferirEnderecoDistribuicao
  // first: X999 and nothing sent without the catalogue's address). Answer: LerLoteDFe;
  // every document is read (one that cannot be read is X215, and no new invoice is left
  // for it), ProximoNSU never passes a document that was not read, and never goes back
  // before the NSU asked (a lot below it is X216 and not read).
  void PrepararConsultarDFe(TNFSeConsultarDFeResponse& Response) override;
  void TratarRetornoConsultarDFe(TNFSeConsultarDFeResponse& Response) override;
  // GET "/parametrizacao/<municipality>" + the tail of the kind (service code regrouped
  // "01.02.03.456", competence "MM-DD-YYYY", today's date at the issuer when not given)
  // on the catalogue's ConsultarParam address (X999 naming the missing key and nothing
  // sent when the catalogue gives none of its own). The kinds that name a service take
  // its national code of 6 digits or 9 (with its subdivision), dots allowed: none is
  // X123 "Código do Serviço não informado.", any other X123 naming the code, and nothing
  // is sent. Answer: the lines of Parametros.
  void PrepararConsultarParam(TNFSeConsultarParamResponse& Response) override;
  void TratarRetornoConsultarParam(TNFSeConsultarParamResponse& Response) override;
  // GET "/danfse/<key>" (X118 unless a key). Answer: a PDF saved as "<key>-nfse.pdf";
  // anything else the service's errors or X214, and no file.
  void PrepararObterDANFSE(TNFSeObterDANFSEResponse& Response) override;
  void TratarRetornoObterDANFSE(TNFSeObterDANFSEResponse& Response) override;

  // ---- Regime codes of the national table ("0" Nenhum … "6" Sociedade de Profissionais)
  std::string RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t) override;
  TnfseRegimeEspecialTributacao StrToRegimeEspecialTributacao(bool& ok, std::string_view s) override;
  std::string RegimeEspecialTributacaoDescricao(TnfseRegimeEspecialTributacao t) override;

  // The service's errors and alerts of an answer object. Members AListTag, "erros" and
  // "erro" go to Erros, "Alertas" and "alertas" to Alertas, each on its own: an array
  // gives one item per element, an object one item. An item takes "Codigo", "Descricao"
  // and "Complemento" (Correcao) when "Codigo" is filled, or when neither code is and
  // "Descricao" is; else "codigo", "descricao" and "complemento". An object with neither
  // code nor description is ignored; one with a description alone is kept with an empty
  // code. A text where an object is expected is an item with that description alone.
  void ProcessarMensagemDeErros(TVexaJSONObject& LJson, TNFSeWebserviceResponse& Response,
                                const std::string& AListTag = "Erros");

  // The payload form of a document: the Base64 (standard alphabet, "=" fill, no line
  // breaks) of its gzip stream; and back (gzip, zlib or zip; bounded by the library's
  // decompression limit; a corrupt stream raises).
  static std::string CompactarBase64(std::string_view ADocumento);
  static std::string DescompactarBase64(std::string_view ABase64);

  // Path appended to the operation's address, and HTTP method, of the next client.
  std::string FpPath;
  std::string FpMethod;
  // Key of the NFS-e whose event is being sent.
  std::string FpChave;
  // Kind of event query: 1 every event of an NFS-e, 2 those of one type, 3 one event.
  int FpTipoConsultaEvento = 0;

  // The version of the event requests: "1.00" with NumerarPedRegEvento, else "1.01" when
  // the layout version is 1.01, else "1.00".
  std::string VersaoEvento();
  // The catalogue's Params key "NumerarPedRegEvento": event requests in the older form.
  bool PedRegEventoNumerado();

  // One identifier of the document an answer is about, as one of its parts states it:
  // which part (for the message, "a NFS-e retornada (infNFSe Id)") and its value (empty:
  // that part states none).
  struct TIdentificador {
    std::string Onde;
    std::string Valor;
  };
  // Whether an answer is about the document of the request: every identifier it states
  // (ADeclarados) equal to APedido's, the one sent or asked. AQual says what the
  // identifiers are ("da DPS", "da NFS-e de chave", "do tipo de evento"). A difference is
  // X216 "Retorno de outro documento: " naming both ("o pedido é da DPS \"DPS…123\", e a
  // NFS-e retornada (infNFSe/DPS/infDPS Id) é da DPS \"DPS…124\"") and false: nothing of
  // the answer is to be taken (no invoice loaded, no file saved, no success). An empty
  // APedido asks nothing. Every answer of the provider is compared here.
  static bool RespostaDoPedido(TNFSeWebserviceResponse& Response, std::string_view AQual,
                               const TIdentificador& APedido, std::initializer_list<TIdentificador> ADeclarados);

  // Whether an answer is about the DPS APedido by the identifier it states, whichever
  // way the service spells the member: AIdDps is "idDPS" when filled, else "idDps", and
  // it is compared with APedido (RespostaDoPedido: X216 naming the member it came from).
  // Every operation reads an answer's DPS here.
  static bool DPSDoPedido(const TVexaJSONObject& AJson, TNFSeWebserviceResponse& Response,
                          const TIdentificador& APedido, std::string& AIdDps);

  // The offset the provider writes beside a time of its issuer: the component's offset
  // set by hand, else the legal time of the component's municipality (its state when the
  // municipality is not set) at that moment (GetUTCMunicipio); never the machine's zone.
  std::string FusoDoEmissor(TDateTime ADataHora);
  // The current date-time at the issuer: the clock's instant on the issuer's offset.
  TDateTime AgoraNoEmissor();
  // Clock of AgoraNoEmissor; nullptr: the machine's. Not owned.
  platform::IVexaClock* Relogio = nullptr;

protected:
  // The version attributes, the schema names and the header text of the provider's
  // layout version.
  void AplicarVersao();
  // The request of a GET: FpPath and ArquivoEnvio the path, FpMethod "GET".
  void PrepararGet(TNFSeWebserviceResponse& Response, const std::string& APath);
  // The distribution service's paths ("/DFe/", "/NFSe/<key>/Eventos") exist only on its
  // own host: false with X999 naming the catalogue key when the catalogue gives no
  // ConsultarDFe address of its own (the emission service's would be used), nothing sent.
  bool ConferirEnderecoDistribuicao(TNFSeWebserviceResponse& Response);
  // False, with the error naming the catalogue key, where the method's address is not one
  // of its own (the national data environment's paths are not the emission service's).
  bool ConferirEnderecoADN(TNFSeWebserviceResponse& Response, TMetodo AMetodo, std::string_view AChave);
  // What a processed event carries.
  struct TEventoLido {
    std::string idEvento;  // the digits of infEvento's Id
    // The parts of that Id: the NFS-e key (its first 50 digits; "" when shorter) and the
    // event code (the 6 digits after it, as they stand).
    std::string ChaveNoId;
    std::string CodigoNoId;
    int nSeqEvento = 0;
    TDateTime Data = 0;  // dhProc
    TtpEvento tpEvento = teNenhum;
    std::string idNota;  // the key of pedRegEvento
    std::string PathNome;
  };
  // An event document ("evento"/"infEvento"): its type from the six digits after the key
  // in its Id (teNenhum for a code outside the table); an empty idEvento when the
  // document has no "infEvento" with an Id. Raises when it is not XML.
  static TEventoLido LerEvento(const std::string& AXml);
  // The event document saved, as received, as "<idEvento>-procEveNFSe"; PathNome its path.
  void GuardarEvento(TEventoLido& AEvento, const std::string& AXml);
  // Whether an event read is one of the key asked (AChave: its "chNFSe" and the key in
  // its Id), unless ATipo is teNenhum of the type asked, and unless ASeq is 0 of the
  // sequence asked (its "nSeqEvento"): a key and a type may have several events
  // (RespostaDoPedido: X216 and false otherwise).
  static bool EventoDoPedido(TNFSeWebserviceResponse& Response, const TEventoLido& AEvento,
                             const std::string& AChave, TtpEvento ATipo, int ASeq = 0);
  // The event of the answer's "eventoXmlGZipB64" read, saved and put into the response,
  // when it is the event asked: of the key AChave, of the type ATipo and, unless ASeq is 0,
  // of that sequence (EventoDoPedido). False with X211 when the member is absent (unless
  // the service gave errors) or holds no event, with X216 when the event is another's
  // (nothing saved or put then).
  bool EventoDaResposta(TVexaJSONObject& AJson, TNFSeWebserviceResponse& Response, TEventoLido& AEvento,
                        std::string& AXml, const std::string& AChave, TtpEvento ATipo, int ASeq = 0);
  // The event's data into the response.
  static void AplicarEvento(const TEventoLido& AEvento, TNFSeWebserviceResponse& Response);
  // What a distribution answer's lot gave: the events read and where the distribution
  // goes on (ProximoNSU of TNFSeConsultarDFeResponse; -1 when the lot says nothing of it:
  // no document read, or one not read whose NSU is unknown).
  struct TLoteDFeLido {
    int Eventos = 0;
    int64_t ProximoNSU = -1;
  };
  // A distribution answer: Data ("DataHoraProcessamento"), Situacao
  // ("StatusProcessamento") and, only for "DOCUMENTOS_LOCALIZADOS", every document of
  // "LoteDFe" (each decoded once): an NFS-e into the invoice of its provider, series and
  // number (a new one when none has them) and saved, an event read, saved and its data
  // copied into its summary and the response, a document of another kind of the service's
  // list (a CNC, a DPS, an event request) read.
  // Every document gets a summary (NSU, 64 bits: one that is no integer gives 0 and an
  // alert, "ChaveAcesso", "TipoDocumento", "TipoEvento", "DataHoraGeracao"; tpEvento
  // teNenhum unless it is an event read; an NFS-e also its number, key and file); with
  // AApenasEventos only the events do (TipoDoc "Evento de <description>") and NFS-e are
  // left, and with ATipo only the events of that type. A document without its file is
  // summarised with what the lot states and an alert; one that cannot be read is X215 (a
  // reading error, no new invoice left for it); the documents after either are read.
  // Where the distribution stays at such a document, an alert names its NSU and, in its
  // Correcao, the NSU to ask from to go past it. A document of the kind "NENHUM" (none
  // stated) or of a kind outside the service's list is summarised, passed over (it counts
  // as read) and alerted ("sem tipo", "de tipo desconhecido"). With AChave (a lot asked for one key) a document of another key
  // (its "ChaveAcesso", the NFS-e's Id, the event's "chNFSe") is X216 and not loaded.
  // With ANSU (a lot asked from that NSU; 0: from the start, or for a key) a lot that
  // holds a document below it does not continue from what was asked: X216 naming the
  // NSU asked and those below it, and nothing of the lot is read.
  TLoteDFeLido LerLoteDFe(TVexaJSONObject& AJson, TNFSeWebserviceResponse& Response, bool AApenasEventos,
                          TtpEvento ATipo, const std::string& AChave, int64_t ANSU = 0);
  // The access key of an NFS-e document (the digits of its "infNFSe" Id) and the Id of
  // the DPS it carries ("infNFSe"/"DPS"/"infDPS"); empty where the document states none.
  static std::string ChaveDaNFSe(const TVexaXmlNode& ARaiz);
  static std::string IdDPSDaNFSe(const TVexaXmlNode& ARaiz);
  // The NFS-e an emission's answer carries (AJson), checked against the DPS sent
  // (AEnviada) and the key the answer gives (AChave), into the invoice and the response.
  void LerNFSeEmitida(TNFSeEmiteResponse& Response, TVexaJSONObject& AJson, const TIdentificador& AEnviada,
                      const std::string& AChave);
  // The NFS-e of the answer's "nfseXmlGZipB64", loaded into ADoc: its root element; nullptr
  // and X203 when the member is absent or decodes to nothing. Raises when it is not XML.
  const TVexaXmlNode* NFSeDaResposta(TVexaJSONObject& AJson, TNFSeWebserviceResponse& Response,
                                     TVexaXmlDocument& ADoc);
  // The NFS-e document (its root element) of an answer into the invoice list, as
  // received, and its file: the invoice of its DPS (number, series and provider's
  // CPF/CNPJ) that took no other NFS-e of the answer (ANotas: the answer's invoices; one
  // is built for this NFS-e without it), else a new one. Gives the invoice. A document
  // that is no NFS-e ("NFSe" with its "infNFSe") raises: nothing is loaded.
  TNotaFiscal& ReceberNFSe(const TVexaXmlNode& ARaiz);
  TNotaFiscal& ReceberNFSe(const TVexaXmlNode& ARaiz, TIndiceNotas& ANotas);
  // A PDF answer (one that starts with "%PDF-") saved as "<AChave>-nfse.pdf"; an answer
  // that says nothing (RespostaSemConteudo) recorded as such; anything else read for the
  // service's errors, and X214 when it holds none.
  void SalvarPDFRetornado(TNFSeWebserviceResponse& Response, const std::string& AChave);

  // An answer that says nothing of the request, recorded (Sucesso false, true returned):
  // a gateway's answer in the service's place (HTTP 429, 502, 503 or 504 with a page, an
  // empty body or a JSON object without the service's messages or document) is X999
  // "Erro de Conexão: serviço indisponível (HTTP <status>)"; any other error status (400
  // and above) with a body that is no JSON (an HTML page, a text), and any other status
  // with a body that does not even start as JSON, is X999 naming the status: "acesso
  // recusado pelo servidor (HTTP 403)" (401, 403), "erro no servidor (HTTP 500)" (500
  // and above), "pedido recusado pelo servidor (HTTP 404)" (other 4xx), "redirecionamento
  // do servidor (HTTP 302)" (3xx), "resposta do servidor que não é do serviço (HTTP 200)"
  // (2xx); all leave the outcome open; a body with nothing in it (nothing at all or
  // blanks) is X215 "Erro ao Ler o Retorno: resposta sem conteúdo (HTTP <status>)" (the
  // exchange took place: its outcome is open); X201 only without a status. False for any
  // other answer.
  bool RespostaSemConteudo(TNFSeWebserviceResponse& Response);
  // The frame of every answer: RespostaSemConteudo first; the answer parsed as a JSON
  // object, its service messages collected and Sucesso set; then ALer with it. An error
  // status (400 and above) whose object states no error of the service and gives none of
  // its results (a framework's "title"/"status" object, the service's frame alone) is
  // X999 naming the status, as for a page ("pedido recusado pelo servidor (HTTP 400)"),
  // and ALer is not run. An
  // exception on the way (an answer that is no JSON object included) is X215 "Erro ao
  // Ler o Retorno: " + its message and Sucesso false: the exchange took place, so it is
  // never reported as a connection error.
  void TratarRetornoJson(TNFSeWebserviceResponse& Response, const std::function<void(TVexaJSONObject&)>& ALer);
};

}  // namespace vexa
