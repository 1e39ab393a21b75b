// Base of every NFS-e provider: owns the five parameter objects, sets their defaults,
// loads the municipality's addresses from the catalogue, builds the small XML
// fragments the layouts share, saves documents as files and holds the default code
// conversions of the layout-dependent fields.
//
// Providers are created only through Criar<T> (the factory uses it): the object is
// constructed first and its most derived Configuracao runs right afterwards, before
// anyone sees the provider.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <unordered_set>
#include <vector>

#include "VexaBase.hpp"
#include "VexaClock.hpp"
#include "VexaNFSeXIndiceNotas.hpp"
#include "VexaNFSeXInterface.hpp"

namespace vexa {

class TVexaDFe;
class TVexaXmlNode;
class TConfiguracoesNFSe;
class TCatalogoIni;
using TCatalogoNFSe = TCatalogoIni;
struct TNFSeParamsResponse;
class TVexaNFSeXWebservice;
class TNFSeEmiteResponse;
class TNFSeConsultaSituacaoResponse;
class TNFSeConsultaLoteRpsResponse;
class TNFSeConsultaNFSeporRpsResponse;
class TNFSeConsultaNFSeResponse;
class TNFSeConsultaLinkNFSeResponse;
class TNFSeCancelaNFSeResponse;
class TNFSeSubstituiNFSeResponse;
class TNFSeGerarTokenResponse;
class TNFSeEnviarEventoResponse;
class TNFSeConsultarEventoResponse;
class TNFSeConsultarDFeResponse;
class TNFSeConsultarParamResponse;
class TNFSeConsultarSeqRpsResponse;
class TNFSeObterDANFSEResponse;
struct TWebserviceInfo;
struct TDocElement;
class TNFSeWebserviceResponse;
class TNotaFiscal;
class TNFSeWClass;
class TNFSeRClass;

// A value the provider takes from the municipality catalogue and the catalogue lacks:
// the message naming the key (Descricao) and what an installation's catalogue must
// add, in which section (Correcao).
struct TFaltaCatalogo {
  std::string Descricao;
  std::string Correcao;
  // The value missing is a service address (FaltaEnderecoCatalogo).
  bool Endereco = false;
};

// A catalogue value found missing while an operation runs (its message is the fault's):
// wherever it is caught, it is that value to add, never a fault of the answer.
class EVexaNFSeFaltaCatalogo : public EVexaDFeException {
public:
  explicit EVexaNFSeFaltaCatalogo(TFaltaCatalogo AFalta)
      : EVexaDFeException(AFalta.Descricao), Falta(std::move(AFalta)) {}
  TFaltaCatalogo Falta;
};

// The writer of an invoice found values its layout does not take (ListaDeErros of the
// writer) while a request was being built: one line each, led by the invoice's RPS. The
// operation records each as an error item; nothing is signed, saved or sent.
class EVexaNFSeCamposRecusados : public EVexaDFeException {
public:
  explicit EVexaNFSeCamposRecusados(std::vector<std::string> AErros);
  std::vector<std::string> Erros;
};

class TVexaNFSeXProvider : public IVexaNFSeXProvider, public std::enable_shared_from_this<TVexaNFSeXProvider> {
public:
  // Raises EVexaDFeException "Componente VexaNFSeX não informado" without an owner.
  explicit TVexaNFSeXProvider(TVexaDFe* AOwner);
  ~TVexaNFSeXProvider() override;
  TVexaNFSeXProvider(const TVexaNFSeXProvider&) = delete;
  TVexaNFSeXProvider& operator=(const TVexaNFSeXProvider&) = delete;

  // Constructs a T for AOwner and runs its Configuracao.
  template <class T>
  static std::shared_ptr<T> Criar(TVexaDFe* AOwner) {
    auto p = std::make_shared<T>(AOwner);
    p->Configuracao();
    return p;
  }

  TConfigGeral& GetConfigGeral() const override { return *FConfigGeral; }
  TConfigWebServices& GetConfigWebServices() const override { return *FConfigWebServices; }
  TConfigMsgDados& GetConfigMsgDados() const override { return *FConfigMsgDados; }
  TConfigAssinar& GetConfigAssinar() const override { return *FConfigAssinar; }
  TConfigSchemas& GetConfigSchemas() const override { return *FConfigSchemas; }

  TVexaDFe* Owner() const { return FAOwner; }
  // The owner's NFS-e configuration; nullptr when the owner is no NFS-e component.
  TConfiguracoesNFSe* ConfiguracoesNFSe() const;

  // ---- Configuration
  // Base defaults of every parameter object, then CarregarURL. Families call it
  // first and then change what their layout needs.
  virtual void Configuracao();
  // Addresses, link templates, namespaces, SOAP actions and Params of the
  // municipality, with fall-back to the provider's own catalogue section.
  virtual void CarregarURL();
  // The same from a parsed catalogue, for the municipality section CodIBGE and the
  // provider section xProvedor.
  void CarregarURL(const TCatalogoNFSe& Catalogo, std::string_view CodIBGE, std::string_view xProvedor,
                   TnfseProvedor Provedor);

  // ---- What the catalogue must give
  // The values of ConfigWebServices.Exigidos the catalogue lacks for the environment in
  // use, in that order (each text blank counts as missing). A family that takes more
  // from the catalogue adds its own after these.
  virtual std::vector<TFaltaCatalogo> FaltasNoCatalogo() const;
  // The missing catalogue value AValor ("NameSpace", "XMLNameSpace", "SoapAction") of the
  // environment AAmbiente: "Não informado o <AValor> do provedor <P> no catálogo de
  // municípios (chave <Pro|Hom><AValor>), favor entrar em contato com a Prefeitura ou
  // Provedor.", to be added in the municipality's section or the provider's.
  TFaltaCatalogo FaltaChaveCatalogo(std::string_view AValor, TVexaTipoAmbiente AAmbiente) const;
  // The missing Params key AParametro (ADescricao, when given, says what it holds, as
  // in "CodigoCidade (idEntidade)"): the message names the key Params; the value belongs
  // to the municipality's section.
  TFaltaCatalogo FaltaParametroCatalogo(std::string_view AParametro, std::string_view ADescricao = "") const;
  // The missing address of AMetodo in the environment in use: "Não informado a URL de
  // <Produção|Homologação> do provedor <P> no catálogo de municípios (chave
  // <Pro|Hom>Recepcionar[ ou <Pro|Hom><operation's own key>]), favor entrar em contato
  // com a Prefeitura ou Provedor.", to be added in the municipality's section or the
  // provider's.
  TFaltaCatalogo FaltaEnderecoCatalogo(TMetodo AMetodo) const;
  // An address of AMetodo that answered as no service does (EVexaNFSeEnderecoSemServico,
  // AMensagem): X999 with the message and the catalogue key, section and line the address
  // came from, and the correction naming them; EnderecoSemServico set.
  void RegistrarEnderecoSemServico(TNFSeWebserviceResponse& Response, TMetodo AMetodo,
                                   const std::string& AMensagem) const;

  // ---- Addresses, namespaces and schemas
  // The address of the operation in the environment of the component's
  // configuration (homologation when its environment code is 2); empty for
  // operations without an address.
  std::string GetWebServiceURL(TMetodo AMetodo) const;
  // The address of the operation in one address set; empty for tmGerarLote and tmTodos.
  static std::string EnderecoDoMetodo(const TWebserviceInfo& w, TMetodo AMetodo);
  // Schema folder + provider name + "/" + layout version + "/".
  std::string GetSchemaPath() override;
  // PathSchemas/xProvedor/version/ ("Schemas/Betha/2.02/").
  static std::string MontarSchemaPath(std::string_view PathSchemas, std::string_view xProvedor, TVersaoNFSe Versao);
  // PathSchemas/xProvedor/APasta/: a folder of the provider's named otherwise than by a
  // version.
  static std::string MontarSchemaPath(std::string_view PathSchemas, std::string_view xProvedor,
                                      std::string_view APasta);
  void SetNomeXSD(std::string_view aNome);
  void SetXmlNameSpace(std::string_view aNameSpace);
  // The namespace of the operation's message (the default one for operations
  // without a message descriptor).
  std::string NameSpaceURI(TMetodo aMetodo) const;
  // Gives the security facade of the component the namespace of the operation's
  // message (used before schema validation).
  void SetNameSpaceURI(TMetodo aMetodo);
  const std::string& DefaultNameSpaceURI() const { return FDefaultNameSpaceURI; }

  // ---- XML fragments
  // The Cnpj (14 digits) or Cpf element of the digits of CpfCnpj; empty without digits.
  static std::string GetCpfCnpj(std::string_view CpfCnpj, std::string_view Prefixo = "");
  static std::string GetInscMunic(std::string_view InscMunic, std::string_view Prefixo = "");
  std::string GetCabecalho(std::string_view Xmlns = "") const;
  // " Id=\"" + IdSignatureValue + the Id of docElement in ConteudoXml + "\"", or
  // empty when the family sets no IdSignatureValue.
  virtual std::string SetIdSignatureValue(const std::string& ConteudoXml, const std::string& docElement,
                                          const std::string& IdAttr);
  virtual std::string DefinirIDLote(std::string_view ID);
  virtual std::string DefinirIDCancelamento(std::string_view CNPJ, std::string_view InscMunic,
                                            std::string_view NumNfse);

  // ---- Files
  // NFS-e folder + the number + "-nfse.xml" (extension by FormatoArqNota); the XML
  // is saved without its declaration when Arquivos.Salvar is set. Gives the name.
  std::string SalvarXmlNfse(std::string_view NumeroNFSe, std::string_view aXml);
  // The note's NFS-e file: NomeArq = the NFS-e folder (by issue date when
  // EmissaoPathNFSe, else today) + the note's file id + "-nfse.xml" and Confirmada
  // set, whether or not files are saved; when Arquivos.Salvar, the NFS-e text (else
  // the mirror, else the RPS) is written there. Extension by FormatoArqNota.
  void SalvarXmlNfse(TNotaFiscal& aNota);
  // Saves the note's RPS text under its NomeArqRps (set, when empty, to the note's
  // complete RPS file name) when Arquivos.Salvar is set; extension by FormatoArqRecibo.
  // The file holds TextoArquivoRps.
  void SalvarXmlRps(TNotaFiscal& aNota);
  // The text of the note's RPS file (and of the RPS a host stores): its RPS text, with the
  // whole text of each element a writer of this provider wrote a credential in
  // (AddNodeCredencial) masked when the RPS is not signed (a signed one is saved whole, as
  // signed), and nothing else changed. A family whose RPS carries a credential elsewhere
  // gives it masked too (only an RPS that is not signed may differ from it).
  virtual std::string TextoArquivoRps(const TNotaFiscal& aNota);
  // The text of the lot file GeraLote saves: the lot as built, the elements of the
  // writers' credentials masked as in TextoArquivoRps. A family whose lot carries a
  // credential elsewhere gives it masked.
  virtual std::string TextoArquivoLote(const std::string& ALote);
  // The text of the cancellation proof SalvarXmlCancelamento saves: the proof as built. A
  // family whose cancellation request carries a credential gives it masked.
  virtual std::string TextoArquivoCancelamento(std::string_view ACancelamento);
  // A returned NFS-e into the invoice list: with ANota, its NFS-e document becomes aXml
  // (read through the family's reader); without, aXml is loaded as a new invoice at the
  // end of the list (whose NFS-e text falls back to its RPS text when empty), unless the
  // answer being read loaded the same NFS-e already (TNfseDaResposta): a listing of it
  // again gives the invoice that holds it, stored as one listing's document and holding
  // what that document states, with what the other listing adds (MesclarListagens; its
  // alerts join the answer's). Gives the invoice. Reading errors propagate,
  // and a new invoice whose reading raised is not left in the list. The reader's alerts
  // join the alerts of the operation's answer.
  TNotaFiscal& CarregarXmlNfse(TNotaFiscal* ANota, const std::string& aXml);
  // The same for an element of a parsed answer: its text as received
  // (DocumentoRecebido) is kept, and the invoice is read from the element itself. An
  // element held as its part of the answer (an NFS-e of a page) keeps that part: its text
  // is not made (TNotaFiscal::SetXmlNfse).
  TNotaFiscal& CarregarXmlNfse(TNotaFiscal* ANota, const TVexaXmlNode& ANo);
  // What an answer's RPS identification group states: its "Numero", "Serie" and "Tipo"
  // (read with the family's codes; a type they do not know is not stated), for matching
  // the NFS-e to the invoice sent (TIndiceNotas::PorRps).
  TRpsDaResposta RpsDaResposta(const TVexaXmlNode* AIdentificacaoRps);
  // NFS-e folder + aNome + "-nfse.pdf", written whatever Arquivos.Salvar says.
  std::string SalvarPDFNfse(std::string_view aNome, std::string_view aPDF);
  // Event folder + aNome + ".xml" (extension by FormatoArqEvento): the bytes as they
  // are (XML) or without the declaration. PathNome is set also when nothing is saved.
  void SalvarXmlEvento(std::string_view aNome, std::string_view aEvento, std::string& PathNome);
  // The same in the cancellation folder (BytesFormato).
  void SalvarXmlCancelamento(std::string_view aNome, std::string_view aCancelamento, std::string& PathNome);
  // ".xml", ".json" or ".txt".
  static std::string ExtensaoFormato(TFormatoArq Formato);
  // Pasta + the safe form of Nome (a value that may come from a peer: it can never
  // leave the folder) + Sufixo ("-nfse.xml"), with ".xml" turned into the format's
  // extension.
  static std::string NomeArquivoDocumento(std::string_view Pasta, std::string_view Nome, std::string_view Sufixo,
                                          TFormatoArq Formato);
  // The content as saved in the format: without the XML declaration unless XML.
  static std::string ConteudoFormato(std::string_view Conteudo, TFormatoArq Formato);
  // The bytes saved for a document in the format, as such documents travel: XML and JSON
  // in UTF-8, the text layouts in Windows-1252; the declaration off unless XML.
  static std::string BytesFormato(std::string_view Conteudo, TFormatoArq Formato);

  // ---- Documents through the family's writer and reader
  // A new writer / reader of the family for ANFSe (the family's TNFSeW_... and
  // TNFSeR_... classes). The base raises EVexaNFSeException: a family that generates
  // or reads documents through the provider supplies them.
  virtual std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe);
  virtual std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe);
  // The invoice's RPS text through the family's writer, filled with the component's
  // configuration; aXml is the writer's text content, else its XML document; aAlerts
  // its alert lines, their place in the document filled in. Gives the writer's result.
  // While an operation builds its request (MontarSemFaltas) the alerts go to the
  // operation's response as well, and values the layout does not take (the writer's
  // errors) raise EVexaNFSeCamposRecusados; at other times those errors are alert lines.
  bool GerarXml(TNFSe& aNFSe, std::string& aXml, std::string& aAlerts) override;
  // How the errors about an invoice's document name it ("RPS 123"), so that a lot's
  // errors say which of its documents each is about. A family whose documents have a name
  // of their own gives it (the national DPS: DPS "DPS<key>").
  virtual std::string RotuloDocumento(const TNFSe& aNFSe);
  // Reads aXML into aNFSe through the family's reader; ATipo is the kind it found and
  // aXmlTratado its (possibly normalised) text. A taker without name becomes
  // "Tomador Não Identificado"; a document without taker is left without one.
  bool LerXML(const std::string& aXML, TNFSe& aNFSe, TtpXML& ATipo, std::string& aXmlTratado) override;
  // The same from the element itself (the reader's LerXmlDoNo), unless the parse kept
  // part of it closed: then from aXML (made from ANo when empty).
  bool LerXMLDoNo(const std::string& aXML, const TVexaXmlNode& ANo, TNFSe& aNFSe, TtpXML& ATipo,
                  std::string& aXmlTratado) override;
  // The invoices of a parsed document as the family's reader knows them
  // (TNFSeRClass::NotasDoDocumento).
  std::vector<const TVexaXmlNode*> NotasDoDocumento(const TVexaXmlNode& ARaiz) override;
  // (TNFSeRClass::NotasDoTexto).
  std::vector<std::string> NotasDoTexto(const std::string& ATexto) override;
  // The invoice's INI text through the family's writer (its GerarIni); no
  // configuration is copied into the writer.
  std::string GerarIni(TNFSe& aNFSe) override;
  // The INI text (LerIni) or the INI file (LerIniArquivo) through the family's reader.
  bool LerIni(const std::string& aINI, TNFSe& aNFSe) override;
  bool LerIniArquivo(const std::string& aArquivo, TNFSe& aNFSe) override;
  // The alerts of the last read above (the reader's ListaDeAlertas: codes the document
  // states that its tables do not hold, amounts in a text that is no number, these
  // naming the NFS-e read), one line each.
  const std::vector<std::string>& AlertasLeitura() const override { return FAlertasLeitura; }

  // A new web-service client of the family for one call of the operation
  // (VexaNFSeXWebserviceBase.hpp).
  virtual std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) = 0;

  // ---- Steps of the operations, one group per operation, that every provider class
  // supplies: preparation of the request data, the data message, and the reading of
  // the answer into the response. Each works on the component's response object of
  // its operation.
  virtual void PrepararEmitir(TNFSeEmiteResponse& Response) = 0;
  virtual void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) = 0;
  virtual void TratarRetornoEmitir(TNFSeEmiteResponse& Response) = 0;
  virtual void PrepararConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) = 0;
  virtual void GerarMsgDadosConsultaSituacao(TNFSeConsultaSituacaoResponse& Response, TNFSeParamsResponse& Params) = 0;
  virtual void TratarRetornoConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) = 0;
  virtual void PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) = 0;
  virtual void GerarMsgDadosConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response, TNFSeParamsResponse& Params) = 0;
  virtual void TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) = 0;
  virtual void PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) = 0;
  virtual void GerarMsgDadosConsultaporRps(TNFSeConsultaNFSeporRpsResponse& Response, TNFSeParamsResponse& Params) = 0;
  virtual void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) = 0;
  virtual void PrepararConsultaNFSe(TNFSeConsultaNFSeResponse& Response) = 0;
  virtual void GerarMsgDadosConsultaNFSe(TNFSeConsultaNFSeResponse& Response, TNFSeParamsResponse& Params) = 0;
  virtual void TratarRetornoConsultaNFSe(TNFSeConsultaNFSeResponse& Response) = 0;
  virtual void PrepararConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) = 0;
  virtual void GerarMsgDadosConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response, TNFSeParamsResponse& Params) = 0;
  virtual void TratarRetornoConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) = 0;
  virtual void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) = 0;
  virtual void GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response, TNFSeParamsResponse& Params) = 0;
  virtual void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) = 0;
  virtual void PrepararSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response) = 0;
  virtual void GerarMsgDadosSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response, TNFSeParamsResponse& Params) = 0;
  virtual void TratarRetornoSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response) = 0;
  virtual void PrepararGerarToken(TNFSeGerarTokenResponse& Response) = 0;
  virtual void GerarMsgDadosGerarToken(TNFSeGerarTokenResponse& Response, TNFSeParamsResponse& Params) = 0;
  virtual void TratarRetornoGerarToken(TNFSeGerarTokenResponse& Response) = 0;
  virtual void PrepararEnviarEvento(TNFSeEnviarEventoResponse& Response) = 0;
  virtual void GerarMsgDadosEnviarEvento(TNFSeEnviarEventoResponse& Response, TNFSeParamsResponse& Params) = 0;
  virtual void TratarRetornoEnviarEvento(TNFSeEnviarEventoResponse& Response) = 0;
  virtual void PrepararConsultarEvento(TNFSeConsultarEventoResponse& Response) = 0;
  virtual void GerarMsgDadosConsultarEvento(TNFSeConsultarEventoResponse& Response, TNFSeParamsResponse& Params) = 0;
  virtual void TratarRetornoConsultarEvento(TNFSeConsultarEventoResponse& Response) = 0;
  virtual void PrepararConsultarDFe(TNFSeConsultarDFeResponse& Response) = 0;
  virtual void GerarMsgDadosConsultarDFe(TNFSeConsultarDFeResponse& Response, TNFSeParamsResponse& Params) = 0;
  virtual void TratarRetornoConsultarDFe(TNFSeConsultarDFeResponse& Response) = 0;
  virtual void PrepararConsultarParam(TNFSeConsultarParamResponse& Response) = 0;
  virtual void GerarMsgDadosConsultarParam(TNFSeConsultarParamResponse& Response, TNFSeParamsResponse& Params) = 0;
  virtual void TratarRetornoConsultarParam(TNFSeConsultarParamResponse& Response) = 0;
  virtual void PrepararConsultarSeqRps(TNFSeConsultarSeqRpsResponse& Response) = 0;
  virtual void GerarMsgDadosConsultarSeqRps(TNFSeConsultarSeqRpsResponse& Response, TNFSeParamsResponse& Params) = 0;
  virtual void TratarRetornoConsultarSeqRps(TNFSeConsultarSeqRpsResponse& Response) = 0;
  virtual void PrepararObterDANFSE(TNFSeObterDANFSEResponse& Response) = 0;
  virtual void GerarMsgDadosObterDANFSE(TNFSeObterDANFSEResponse& Response, TNFSeParamsResponse& Params) = 0;
  virtual void TratarRetornoObterDANFSE(TNFSeObterDANFSEResponse& Response) = 0;

  // ---- Operations: each runs the template over its steps (prepare, sign, validate,
  // call, read), every step only while no error is recorded in the component's
  // response object of the operation. An exception while reading the answer leaves
  // Sucesso false and goes on to the caller; an exception of the web-service call
  // becomes X999 "Erro de Conexão: " + its message, except a missing catalogue value
  // (its message and correction, RegistrarFalta), an operation the client does not
  // offer, a value the issuer lacks and an answer that is none (their messages alone),
  // and an answer that came empty (X201 with its message).
  void GeraLote() override;
  void Emite() override;
  void ConsultaSituacao() override;
  void ConsultaLoteRps() override;
  void ConsultaNFSeporRps() override;
  void ConsultaNFSe() override;
  void ConsultaLinkNFSe() override;
  void CancelaNFSe() override;
  void SubstituiNFSe() override;
  void GerarToken() override;
  void EnviarEvento() override;
  void ConsultarEvento() override;
  void ConsultarDFe() override;
  void ConsultarParam() override;
  void ConsultarSeqRps() override;
  void ObterDANFSE() override;

  // ---- Shared steps of the operations
  // Run by every operation (and GeraLote) before its preparation; nothing here. A
  // provider whose settings follow the environment in use brings them up to date.
  virtual void IniciarOperacao();
  // Whether the provider reads an answer from the client's own parse of it
  // (TNFSeWebserviceResponse::RespostaAnalisada) when there is one: the client then keeps
  // it. False here.
  virtual bool LeRespostaAnalisada() const;
  // The local names of the elements the provider's reading of AMetodo's answer opens one
  // at a time (each read from its own text): a large answer's parse keeps them closed
  // and serves the reading as it is (TVexaNFSeXWebservice::SetFechadosNaAnalise). None
  // here.
  virtual std::vector<std::string> ElementosLidosUmAUm(TMetodo AMetodo) const;
  // Appends the error item Codigo / Descricao (through VexaStr) to the response.
  static void AdicionarErro(TNFSeWebserviceResponse& Response, std::string_view Codigo, std::string_view Descricao);
  // X215 "Erro ao Ler o Retorno: " + the cause's text: an answer (or a document it
  // carries) that came but cannot be read, never a connection error. A catalogue value
  // found missing while reading is recorded as such (RegistrarFalta).
  static void AdicionarErroLeitura(TNFSeWebserviceResponse& Response, const std::exception& E);
  // X215 for an answer that was read but holds no ARegistro, the element the operation
  // reads: "Erro ao Ler o Retorno: a resposta não traz <ARegistro>" and what it holds
  // instead (the elements under ARaiz, or ARaiz itself when it has none; nullptr: no
  // element at all). The exchange took place: never a connection error.
  static void AdicionarErroSemRegistro(TNFSeWebserviceResponse& Response, std::string_view ARegistro,
                                       const TVexaXmlNode* ARaiz);
  // Validates Response.ArquivoEnvio against the provider's schema of aMetodo when
  // ConfigSchemas.Validar is on: a schema named "***" records X001, validator
  // messages record X800 (ValidarContraSchema).
  virtual void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo);
  // The folder ValidarSchema takes the schema files from, ending in '/'.
  std::string PastaSchemas();
  // AXml against the schema file ASchema (the validator's ValidarErros); true when it is
  // valid. Every rule it breaks is one X800 "Erro de Validação: " + (AQual + ": " when
  // given) + the element's place and the rule in Portuguese, as the validator words them
  // for every layout; a schema that cannot be had or read is one X800 that names the file
  // (and what to do: a copy from AOrigem, where a set the program does not ship comes
  // from, as TDFeSSL::ValidarErros takes it; empty, the program's schema folder).
  bool ValidarContraSchema(TNFSeWebserviceResponse& Response, const std::string& AXml, const std::string& ASchema,
                           const std::string& AQual = "", const std::string& AOrigem = "");
  // The schema of the send operation of ConfigGeral.ModoEnvio compiled into the process's
  // cache when validation is on and its file exists.
  void PrepararEmissao() override;
  // The schema file name of aMetodo in ConfigSchemas (Teste for tmTeste, tmGerarLote
  // and tmTodos).
  std::string NomeSchemaDoMetodo(TMetodo aMetodo) const;
  // One RPS document re-tagged for a lot: its first start tag (attributes and
  // namespace declarations included) becomes a bare "Rps" start tag with the
  // PrefixoTS prefix; the rest, end tag included, stays as it is.
  virtual std::string PrepararRpsParaLote(const std::string& aXml);

  // ---- Signing steps
  // Each signs the operation's message in Response.ArquivoEnvio in place (enveloped
  // signature in the operation's document element) when the provider's switch for
  // that message is on. A failure leaves the message unsigned and records X801
  // "Erro ao Assinar: " + the reason.
  // The send message, by Response.ModoEnvio; a send mode the provider does not
  // offer leaves the message unsigned without an error.
  virtual void AssinarEmitir(TNFSeEmiteResponse& Response);
  virtual void AssinarConsultaSituacao(TNFSeConsultaSituacaoResponse& Response);
  virtual void AssinarConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response);
  virtual void AssinarConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response);
  // Switch and element by the query kind (range and period share the range ones).
  virtual void AssinarConsultaNFSe(TNFSeConsultaNFSeResponse& Response);
  virtual void AssinarConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response);
  virtual void AssinarCancelaNFSe(TNFSeCancelaNFSeResponse& Response);
  virtual void AssinarSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response);
  virtual void AssinarGerarToken(TNFSeGerarTokenResponse& Response);
  virtual void AssinarEnviarEvento(TNFSeEnviarEventoResponse& Response);
  virtual void AssinarConsultarEvento(TNFSeConsultarEventoResponse& Response);
  virtual void AssinarConsultarDFe(TNFSeConsultarDFeResponse& Response);
  virtual void AssinarConsultarParam(TNFSeConsultarParamResponse& Response);
  virtual void AssinarConsultarSeqRps(TNFSeConsultarSeqRpsResponse& Response);
  virtual void AssinarObterDANFSE(TNFSeObterDANFSEResponse& Response);

  // ChangeLineBreak(AXMLRps, ABreak): the lot and substitution builders pass '' (line
  // breaks removed).
  virtual std::string AplicarLineBreak(const std::string& AXMLRps, const std::string& ABreak);

  // ---- Default code conversions
  std::string SituacaoLoteRpsToStr(TSituacaoLoteRps t) override;
  TSituacaoLoteRps StrToSituacaoLoteRps(bool& ok, std::string_view s) override;
  std::string SituacaoLoteRpsToDescr(TSituacaoLoteRps t) override;
  std::string SimNaoToStr(TnfseSimNao t) override;
  TnfseSimNao StrToSimNao(bool& ok, std::string_view s) override;
  std::string SimNaoDescricao(TnfseSimNao t) override;
  std::string SimNaoOpcToStr(TnfseSimNaoOpc t) override;
  TnfseSimNaoOpc StrToSimNaoOpc(bool& ok, std::string_view s) override;
  std::string RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t) override;
  TnfseRegimeEspecialTributacao StrToRegimeEspecialTributacao(bool& ok, std::string_view s) override;
  std::string RegimeEspecialTributacaoDescricao(TnfseRegimeEspecialTributacao t) override;
  std::string SituacaoTributariaToStr(TnfseSituacaoTributaria t) override;
  TnfseSituacaoTributaria StrToSituacaoTributaria(bool& ok, std::string_view s) override;
  std::string SituacaoTributariaDescricao(TnfseSituacaoTributaria t) override;
  std::string ResponsavelRetencaoToStr(TnfseResponsavelRetencao t) override;
  TnfseResponsavelRetencao StrToResponsavelRetencao(bool& ok, std::string_view s) override;
  std::string ResponsavelRetencaoDescricao(TnfseResponsavelRetencao t) override;
  std::string NaturezaOperacaoDescricao(TnfseNaturezaOperacao t) override;
  std::string TipoPessoaToStr(TTipoPessoa t) override;
  TTipoPessoa StrToTipoPessoa(bool& ok, std::string_view s) override;
  std::string ExigibilidadeISSToStr(TnfseExigibilidadeISS t) override;
  TnfseExigibilidadeISS StrToExigibilidadeISS(bool& ok, std::string_view s) override;
  std::string ExigibilidadeISSDescricao(TnfseExigibilidadeISS t) override;
  std::string TipoRPSToStr(TTipoRPS t) override;
  TTipoRPS StrToTipoRPS(bool& ok, std::string_view s) override;
  std::string SituacaoTribToStr(TSituacaoTrib t) override;
  TSituacaoTrib StrToSituacaoTrib(bool& ok, std::string_view s) override;
  std::string TributacaoToStr(TTributacao t) override;
  TTributacao StrToTributacao(bool& ok, std::string_view s) override;
  std::string TributacaoDescricao(TTributacao t) override;
  std::string TipoDeducaoToStr(TTipoDeducao t) override;
  TTipoDeducao StrToTipoDeducao(bool& ok, std::string_view s) override;
  std::string DeducaoPorToStr(TDeducaoPor t) override;
  TDeducaoPor StrToDeducaoPor(bool& ok, std::string_view s) override;
  std::string TipoTributacaoRPSToStr(TTipoTributacaoRPS t) override;
  TTipoTributacaoRPS StrToTipoTributacaoRPS(bool& ok, std::string_view s) override;
  std::string CondicaoPagToStr(TnfseCondicaoPagamento t) override;
  TnfseCondicaoPagamento StrToCondicaoPag(bool& ok, std::string_view s) override;
  std::string StatusRPSToStr(TStatusRPS t) override;
  TStatusRPS StrToStatusRPS(bool& ok, std::string_view s) override;

protected:
  // The environment of the component's configuration (homologation for code 2).
  TVexaTipoAmbiente AmbienteComponente() const;
  // The catalogue's address set (addresses, namespaces, actions) of that environment.
  const TWebserviceInfo& WebServiceDoAmbiente() const;
  // AValor when it is not blank; else EVexaDFeException "Não informado o <AChave> do
  // provedor <AProvedor> no catálogo de municípios (chave <Pro|Hom><AChave>), favor
  // entrar em contato com a Prefeitura ou Provedor." for the component's environment.
  // The operation template records it as an error item with what the installation's
  // catalogue must add, wherever in the operation it is raised.
  std::string ExigirChaveCatalogo(const std::string& AValor, std::string_view AChave,
                                  std::string_view AProvedor) const;
  // That message, for a family that reports it as a response item.
  std::string MensagemChaveCatalogo(std::string_view AChave, std::string_view AProvedor) const;
  // The same message for the key of environment AAmbiente.
  std::string MensagemChaveCatalogo(std::string_view AChave, std::string_view AProvedor,
                                    TVexaTipoAmbiente AAmbiente) const;
  // GetWebServiceURL, or the EVexaNFSeFaltaCatalogo of FaltaEnderecoCatalogo when the
  // catalogue gives the operation no address in that environment (recorded by the
  // template with the keys to add, as ExigirChaveCatalogo's).
  std::string ExigirURL(TMetodo AMetodo) const;
  // Raises EVexaNFSeFaltaCatalogo carrying AFalta, which the operation template records
  // with its correction.
  [[noreturn]] void LevantarFaltaCatalogo(TFaltaCatalogo AFalta) const;
  // Before anything of the operation AMetodo is built: every value FaltasNoCatalogo
  // gives becomes an error item X999 with its message and its correction, preceded by
  // the missing address of AMetodo when that is missing too.
  // True when anything was recorded.
  bool ConferirCatalogo(TNFSeWebserviceResponse& Response, TMetodo AMetodo);
  // The error item of AFalta in Response (X999, the message naming the key, the
  // correction in Correcao).
  static void RegistrarFalta(TNFSeWebserviceResponse& Response, const TFaltaCatalogo& AFalta);
  // The error item of an exception of a web-service call (the client's creation, the
  // exchange, the extraction of the answer): a missing catalogue value as RegistrarFalta
  // records it; an answer that came empty (EVexaNFSeRespostaVazia), X201 with its message;
  // an answer that is none, an operation the client does not offer or a value the issuer
  // lacks, X999 with its message alone; any other failure X999 "Erro de Conexão: " + its
  // message.
  static void RegistrarFalhaDaChamada(TNFSeWebserviceResponse& Response, const std::exception& E);
  const TDocElement* DocElementDoMetodo(TMetodo aMetodo) const;
  // The NFS-e configuration; EVexaNFSeException when the owner has none.
  TConfiguracoesNFSe& ConfiguracoesNFSeObrigatoria() const;

  // The identifier attribute of signed messages: ConfigGeral.Identificador when
  // ConfigAssinar.IncluirURI is on, else "ID".
  std::string IdAttrAssinatura() const;
  // ConfigMsgDados.Prefixo with ":" (empty when there is no prefix).
  std::string PrefixoMensagem() const;
  // The common signing step: nothing when Assinar is false; otherwise signs in the
  // element Prefixo + Doc.DocElemento over Doc.InfElemento, after Doc.AssinaturaApos.
  void AssinarMensagem(TNFSeWebserviceResponse& Response, bool Assinar, const TDocElement& Doc);
  // Signs Response.ArquivoEnvio in docElement over infElement, the signature right after
  // docElement's child AssinaturaApos (empty: last); ElementoId is the bare document
  // element name given to SetIdSignatureValue. Failures become X801.
  void AssinarArquivoEnvio(TNFSeWebserviceResponse& Response, const std::string& ElementoId,
                           const std::string& docElement, const std::string& infElement,
                           const std::string& AssinaturaApos = "");

  // Sets the component idle and raises EVexaDFeException "Serviço <ACaption> não
  // implementado para este provedor.".
  [[noreturn]] void NaoImplementado(const std::string& ACaption);
  // The namespace declarations and prefixes of a message in Doc: Doc's namespace
  // (with ConfigMsgDados.Prefixo), plus the RPS namespace when it differs from
  // DocComparado's and a prefix is configured. Prefixo and PrefixoTS come back with
  // their ":" (or empty); NameSpace holds each declaration with its leading blank.
  void Namespaces(const TConfigMsgDados& md, const TDocElement& Doc, const TDocElement& DocComparado,
                  std::string& NameSpace, std::string& Prefixo, std::string& PrefixoTS) const;
  // One note's RPS for a message: generated, converted to UTF-8 without line breaks,
  // signed when Assinar (in PrefixoTS + the RPS element, Id attribute IdAttr), saved.
  // Writer, signing and file failures propagate. A family whose RPS cannot take a
  // signature into its messages overrides it.
  virtual void PrepararRps(TNotaFiscal& nota, bool Assinar, const std::string& PrefixoTS, const std::string& IdAttr);
  // PrepararRps after the generation: the note's RPS text as generated converted,
  // signed and saved alike (for a family that looks at the RPS before it goes on).
  void FinalizarRps(TNotaFiscal& nota, bool Assinar, const std::string& PrefixoTS, const std::string& IdAttr);
  // The lot builder of the send operation: the four checks (X111, X002, X003, X005,
  // all evaluated), then every RPS prepared for the lot and the parameter bag handed
  // to GerarMsgDadosEmitir. With PreencherNumeroLote the invoices without a lot number
  // receive the response's.
  void MontarLoteEmissao(TNFSeEmiteResponse& Response, bool PreencherNumeroLote);
  // The part of the lot builder after its checks: every RPS of the list prepared for the
  // message of Response.ModoEnvio (signed with ConfigAssinar.Rps in the lot modes,
  // RpsGerarNFSe in meUnitario), line breaks removed from the list, and the parameter
  // bag (namespaces and prefixes of the mode's message, lot Id and version attribute)
  // handed to GerarMsgDadosEmitir. For send forms with checks of their own.
  void MontarMensagemEmissao(TNFSeEmiteResponse& Response);
  // The same with the lot descriptor ALote and its RPS signed when AAssinarRps, whatever
  // the mode (a family whose send modes share one lot form).
  void MontarMensagemEmissao(TNFSeEmiteResponse& Response, const TDocElement& ALote, bool AAssinarRps);
  // The substitution builder: X107 without PedCanc (ends), X002 / X003 (at most one
  // invoice), then the one RPS prepared (signed with ConfigAssinar.RpsSubstituirNFSe),
  // IdAttr "Sub_" + RPS number digits, and the bag handed to GerarMsgDadosSubstituiNFSe.
  void MontarSubstituicao(TNFSeSubstituiNFSeResponse& Response);

  struct TPassosOperacao;
  // Sets the operation's start status and runs its steps.
  void ExecutarOperacao(TNFSeWebserviceResponse& r, TStatusVexaNFSe Inicio, const TPassosOperacao& p);
  // Prepare, sign, validate, call and read, each only while no error is recorded.
  void ExecutarPassos(TNFSeWebserviceResponse& r, const TPassosOperacao& p);
  // Send mode defaulted from the provider's own, and the lot's maximum by mode.
  void AjustarEnvio(TNFSeEmiteResponse& r);

  TVexaDFe* FAOwner = nullptr;
  // Prefix text available to families; the base never uses it.
  std::string FPrefixoTS;

private:
  // LerXML, from ANo (not null) or from aXML.
  bool Ler(const std::string& aXML, const TVexaXmlNode* ANo, TNFSe& aNFSe, TtpXML& ATipo, std::string& aXmlTratado);
  // Adds the last read's alerts to the answer's (CarregarXmlNfse); gives ANota.
  TNotaFiscal& ReunirAlertasLeitura(TNotaFiscal& ANota);
  // ANova, a new entry CarregarXmlNfse has just read an NFS-e of the answer being read
  // into: when the answer loaded that NFS-e already, the entry is let go and the invoice
  // that holds it given (one NFS-e is one invoice); else ANova, registered.
  TNotaFiscal& NfseUnicaDaResposta(TNotaFiscal& ANova);

  std::vector<std::string> FAlertasLeitura;
  // The amounts of those alerts that say they read as 0 (TNFSeRClass::ConcluirAlertasDeValores).
  std::vector<TValorLidoComoZero> FLidosComoZero;
  // The alerts of the documents read from the answer being read; the operation
  // template hands them to the response's Alertas.
  std::vector<std::string> FAlertasResposta;
  // The alerts of amounts computed (AlertaDeValorCalculado) among them: one for an NFS-e
  // the answer lists again.
  std::unordered_set<std::string> FCalculadosResposta;
  // The NFS-e loaded from the answer being read (while FLendoResposta: the operation
  // template reads one).
  TNfseDaResposta FNfseDaResposta;
  bool FLendoResposta = false;
  // The clock the readers get while an answer is read: the moment of the answer, asked of
  // the component's clock (Relogio, nullptr: the machine's) the first time a reader asks
  // and given to every later one, so that two listings of one NFS-e that a reader dates
  // by the moment of reading are dated alike.
  class TMomentoDaResposta : public platform::IVexaClock {
  public:
    platform::IVexaClock* Relogio = nullptr;
    TDateTime Momento = 0;
    TDateTime Now() override;
  };
  TMomentoDaResposta FMomentoResposta;

  std::unique_ptr<TConfigGeral> FConfigGeral;
  std::unique_ptr<TConfigWebServices> FConfigWebServices;
  std::unique_ptr<TConfigMsgDados> FConfigMsgDados;
  std::unique_ptr<TConfigAssinar> FConfigAssinar;
  std::unique_ptr<TConfigSchemas> FConfigSchemas;
  std::string FDefaultNameSpaceURI;
  // APasso (a building step of an operation) run; a missing catalogue value it raises
  // becomes its error item in Response instead of leaving the operation, and so does
  // each value a writer refused (EVexaNFSeCamposRecusados, X800). The alerts of the
  // writers it ran go to Response's Alertas.
  void MontarSemFaltas(TNFSeWebserviceResponse& Response, const std::function<void()>& APasso);
  // A building step is running (MontarSemFaltas), and the writers' alerts it gathers.
  bool FMontando = false;
  std::vector<std::string> FAlertasEscrita;
  // The elements the writers of this provider wrote a credential in (AddNodeCredencial).
  std::vector<std::string> FElementosCredenciais;
};

}  // namespace vexa
