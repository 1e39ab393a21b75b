// The kit on which the ABRASF provider families of both layout versions are built.
//
// Such a family is mostly data: how each web-service operation is wrapped (the body
// elements, the SOAP action, the answer elements), how header and message go into
// the body, which namespace declarations the envelope or the body carries and where
// their values come from, which credentials travel and where, the steps that clean
// an answer before it is read, and the provider settings that differ from the ABRASF
// base of its version. A family describes itself in one TFamiliaABRASF (a version 1
// family in a TFamiliaABRASFv1, VexaNFSeXProviderFamiliaABRASF.hpp) and derives its
// classes from the kit's client and provider, overriding only the steps that really
// differ (a writer setting that depends on the invoice, an Id rule, a preparation).
//
// The kit rules, which hold for every family built on it:
// - A message carried as text is escaped whole ('&' first, then '<' and '>'): one XML
//   parse of the sent body gives back exactly the message that was built and saved. A
//   message put into a CDATA section is split at "]]>". Values inserted into a request
//   by string building (numbers, codes, reasons, user names, keys) are escaped as XML
//   text.
// - A line-break text made of character references ("&#xD;&#xA;") stands for the
//   characters: the message carries the references, never "&amp;#xD;".
// - A request gets its final form before it is signed; no step after signing rewrites
//   it, and what is saved is what is sent.
// - A namespace or action the family takes from the municipality's catalogue, a text
//   it marks required (a Params value, ...) and the URI of a prefixed namespace
//   declaration must be there: without it nothing is sent and the error names the
//   missing catalogue key.
// - The issuer's keys the family sends (access key, authorisation key, the
//   Authorization header) must be configured: without them nothing is sent (X124 /
//   X125, as X119 / X120 for user and password).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VexaNFSeXConversao.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

class TEmitenteConfNFSe;

// ---- Namespaces shared by many families
// The ABRASF web-service namespace (SOAP actions of the standard wrapper append "/"
// and the operation name).
inline constexpr const char* CNameSpaceWebServiceABRASF = "http://nfse.abrasf.org.br";
// The default namespace of generated SOAP services (actions on it append the operation
// directly). The ABRASF schema namespace is NameSpaceABRASFv2
// (VexaNFSeXProviderABRASFv2.hpp); the XML-signature namespace is CXmlDSigNamespace
// (VexaDFeUtil.hpp).
inline constexpr const char* CNameSpaceTempuri = "http://tempuri.org/";
// OASIS WS-Security 1.0: extension, utility and the plain-text password type of the
// user name token profile.
inline constexpr const char* CNameSpaceWSSecurityExt =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
inline constexpr const char* CNameSpaceWSSecurityUtil =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
inline constexpr const char* CTipoSenhaWSSecurityTexto =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordText";
// The encoding of a Base64 nonce (SOAP Message Security 1.0).
inline constexpr const char* CTipoNonceWSSecurityBase64 =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-soap-message-security-1.0#Base64Binary";

// A text of the family that may depend on where the request goes: a constant, one
// constant per environment, a value of the municipality's catalogue entry for the
// environment in use, or the value of a municipality Params key (in production only,
// with a constant in homologation, when the service's test environment is one for
// every municipality).
//
// A required text (Exigido) that resolves blank stops the operation before anything is
// sent, with the error naming its catalogue key. Texts of the catalogue's address set
// are required unless the family says otherwise; Params values only when marked.
struct TTextoFamilia {
  enum TOrigem : std::uint8_t {
    toFixo,                  // Producao
    toPorAmbiente,           // Producao in production (code 1), Homologacao otherwise
    toCatalogoNameSpace,     // NameSpace of the environment's address set
    toCatalogoSoapAction,    // SoapAction of the environment's address set
    toCatalogoXMLNameSpace,  // XMLNameSpace of the environment's address set
    toParametro,             // ValorParametro(Producao) of the municipality's Params
    toFixoCatalogoHom,       // Producao in production; NameSpace of the address set otherwise
    toParametroEmProducao,   // ValorParametro(Producao) in production, Homologacao otherwise
    // -- on the host of a catalogue value of the environment's address set
    toNameSpaceNoHost,       // NameSpaceNoHost(NameSpace, Producao): the scheme and host of NameSpace + a path
    toHostDoEndereco,        // Producao (a scheme, "http://") + the host (with its port) of the
                             // Recepcionar address + Homologacao (a suffix, "/")
    toCatalogoXMLNameSpaceProducao,  // XMLNameSpace of the production address set, in both environments
  };
  TOrigem Origem = toFixo;
  std::string Producao;
  std::string Homologacao;
  bool Exigido = false;

  static TTextoFamilia Fixo(std::string AValor) { return {toFixo, std::move(AValor), {}}; }
  static TTextoFamilia PorAmbiente(std::string AProducao, std::string AHomologacao) {
    return {toPorAmbiente, std::move(AProducao), std::move(AHomologacao)};
  }
  static TTextoFamilia Catalogo(TOrigem AOrigem) { return {AOrigem, {}, {}, true}; }
  static TTextoFamilia Parametro(std::string AChave) { return {toParametro, std::move(AChave), {}}; }
  // A value known for production only: in homologation the catalogue's NameSpace, required.
  static TTextoFamilia FixoProducao(std::string AProducao) {
    return {toFixoCatalogoHom, std::move(AProducao), {}, true};
  }
  static TTextoFamilia ParametroEmProducao(std::string AChave, std::string AHomologacao) {
    return {toParametroEmProducao, std::move(AChave), std::move(AHomologacao)};
  }
  // A path on the host of the catalogue's NameSpace (a schema namespace beside the
  // service's), required.
  static TTextoFamilia NameSpaceNoHostCatalogo(std::string ACaminho) {
    return {toNameSpaceNoHost, std::move(ACaminho), {}, true};
  }
  // AEsquema + the host of the environment's address + ASufixo, required.
  static TTextoFamilia HostDoEndereco(std::string AEsquema, std::string ASufixo) {
    return {toHostDoEndereco, std::move(AEsquema), std::move(ASufixo), true};
  }
  // This text, required or not.
  TTextoFamilia Obrigatorio(bool AExigido = true) const {
    TTextoFamilia t = *this;
    t.Exigido = AExigido;
    return t;
  }
};

// What a family text is resolved against, taken when the request is built.
struct TContextoFamilia {
  bool Producao = true;                              // the component's environment code is 1
  const TWebserviceInfo* Enderecos = nullptr;        // the address set of that environment
  const TVexaNFSeXConfigParams* Params = nullptr;    // the municipality's Params
  int CodigoMunicipio = 0;                           // the component's IBGE municipality code
  const TWebserviceInfo* EnderecosProducao = nullptr;  // the production address set
  std::string Resolver(const TTextoFamilia& ATexto) const;
  // The name of the catalogue value a text comes from ("NameSpace", "SoapAction",
  // "XMLNameSpace"; the key of a Params value); empty for a text of the family's own.
  std::string NomeCatalogo(const TTextoFamilia& ATexto) const;
};

// One namespace declaration: "xmlns:" + Prefixo + "=\"" + URI + "\"" (an empty prefix
// declares the default namespace).
struct TDeclaracaoNS {
  std::string Prefixo;
  TTextoFamilia URI;
};

// How header and message are written inside their elements.
enum TFormaTexto : std::uint8_t {
  ftEscapado,  // as text: the document escaped whole
  ftCDATA,     // in a CDATA section
  ftXml,       // as XML, unchanged
  ftConteudoDaRaiz,  // as XML, only what its root element holds (ConteudoDaRaiz)
};

// Credentials the family sends and where.
enum TCredenciaisFamilia : std::uint8_t {
  crNenhuma,
  crUsuarioSenhaNoCorpo,  // "<username>" user "</username><password>" password "</password>" after the message
  crWSSecurity,           // WS-Security user name token (plain-text password) in the SOAP header
};

// The body of every operation: the row's elements, outermost first, around
//   [<TagCabecalho> header </TagCabecalho>] <TagDados> message </TagDados> [credentials]
// An empty TagCabecalho leaves the header out; an empty TagDados puts the message
// directly inside the innermost element.
struct TCorpoFamilia {
  TFormaTexto Forma = ftEscapado;
  std::string TagCabecalho = "nfseCabecMsg";
  std::string TagDados = "nfseDadosMsg";
  TCredenciaisFamilia Credenciais = crNenhuma;
};

// The kind of client a family speaks through (the content type defaults to the kind's:
// "text/xml", "application/soap+xml", "application/xml", "application/json").
struct TClienteFamilia {
  enum TTipo : std::uint8_t {
    tcSoap11,  // SOAP 1.1 envelope, action in the SOAPAction header
    tcSoap12,  // SOAP 1.2 envelope, action in the content type
    tcRest,    // the body as built, no envelope; the answer is used whole
    tcRestJson,  // CorpoJsonUsuarioSenha of the body as built; the answer is used whole
  };
  TTipo Tipo = tcSoap11;
  std::string MimeType;
};

// One row of the operation table.
struct TOperacaoFamilia {
  TMetodo Metodo = tmRecepcionar;
  std::vector<std::string> Elementos;  // qualified names of the body elements, outermost first
  std::string Acao;                    // appended to the family's action base
  std::vector<std::string> Respostas;  // response tags, from a child of the cleaned answer's root
  // What this operation does otherwise than the family's other ones (unset: the family's):
  // its body form (the credentials stay the family's), and where its namespaces go.
  std::optional<TCorpoFamilia> Corpo = {};
  std::optional<bool> NamespacesNoElemento = {};
  // This operation's namespace declarations instead of the family's (unset: the family's).
  std::optional<std::vector<TDeclaracaoNS>> Namespaces = {};
};

// One step of the answer clean-up.
//
// What the municipality sent is kept intact (VexaNFSeXDocumentoRecebido.hpp): an answer
// that is well-formed XML goes through the first four kinds only, which take it out of
// its envelope or deal with its declaration and code page; the XML parser does the rest
// (entities, CDATA sections, and a document carried as escaped text, decoded one level
// where the response tags meet it). The steps that rewrite text run, in their order,
// only on an answer that is not XML as it stands, to mend it, and on a carried document
// that is not well-formed once the parser has decoded it (then on that decoded text).
enum TTipoLimpeza : std::uint8_t {
  lpCorpoSoap,                      // the base clean-up: the element of the SOAP body
  lpRemoverDeclaracaoXML,           // first XML declaration removed
  lpInserirDeclaracaoXML,           // UTF-8 declaration in front when there is none
  lpConverteANSItoUTF8,             // through the code page, with the UTF-8 declaration (an
                                    // answer that is not UTF-8 is read as Windows-1252 first)
  // -- rewrite text: only on an answer that is not XML as it stands
  lpRemoverCDATA,                   // CDATA markers removed
  lpParseText,                      // references mended; a whole escaped document decoded one level
  lpParseTextAnsi,                  // the same for an answer in UTF-8 or in Windows-1252: bytes
                                    // that are not UTF-8 are read as Windows-1252
  lpRemoverPrefixosDesnecessarios,  // "ns1:" ... "m:" removed from tags
  lpRemoverCaracteresDesnecessarios,  // line breaks and tabs out, "<br>" made ";"; escaped
                                      // characters kept
  lpRemoverIdentacao,
  lpTrocar,                         // every De replaced by Para (only in a text holding
                                    // Quando, when that is given)
  // -- on any answer (first in the list, it sees the answer as received)
  lpPaginaHtml,  // an answer that is an HTML page (EhPaginaHtml) becomes the error list
                 // ListaMensagemRetornoTexto of the text of its first element De ("h1"),
                 // else of its title; no further step runs on it
};
struct TPassoLimpeza {
  TPassoLimpeza(TTipoLimpeza ATipo = lpCorpoSoap, std::string ADe = {}, std::string APara = {},
                std::string AQuando = {})
      : Tipo(ATipo), De(std::move(ADe)), Para(std::move(APara)), Quando(std::move(AQuando)) {}
  TTipoLimpeza Tipo;
  std::string De;
  std::string Para;
  std::string Quando;
};

// Messages that each have a namespace of their own under a vendor's schema base (the
// base followed by a path), the RPS types another one, with a fixed header that names
// its own version, and one schema file per operation.
struct TMensagemEsquema {
  TDocElement& (TConfigMsgDados::*Descritor)() const = nullptr;
  std::string Caminho;                            // the namespace is the base + Caminho
  std::string TConfigSchemas::*Schema = nullptr;  // the operation validated against ...
  std::string Arquivo = {};                       // ... this file (empty: Caminho without its "/")
};
struct TEsquemaMensagens {
  TTextoFamilia Base;
  std::string Prefixo;    // ConfigMsgDados.Prefixo (messages)
  std::string PrefixoTS;  // ConfigMsgDados.PrefixoTS (RPS types)
  std::vector<TMensagemEsquema> Mensagens;
  // The header: "<P:cabecalho versao=\"V\" xmlns:P=\"" + the base + CaminhoCabecalho +
  // "\"><versaoDados>V</versaoDados></P:cabecalho>"; without P the namespace is the
  // header's default one ("<cabecalho versao=\"V\" xmlns=\"...\">").
  std::string PrefixoCabecalho;
  std::string VersaoCabecalho;
  std::string CaminhoCabecalho;
  // Every operation's schema is "***" (not offered) but the messages'; validation on or off.
  bool Validar = true;
};
// The schema base of the version 3 dialect's vendor (Ginfes), which Ginfes and the
// municipalities that run its layout on their own hosts share.
inline constexpr const char* CNameSpaceSchemasGinfes = "http://www.ginfes.com.br";
// The version 3 dialect of ABRASF 1.00 under the schema base ABase: prefixes "ns3"
// (messages) and "ns4" (types), the "_v03.xsd" namespaces and schema files of the types,
// the lot, the lot situation, the lot query, the query by RPS and the NFS-e query, and
// the header "ns2:cabecalho" version "3" ("/cabecalho_v03.xsd"). A family adds what it
// has besides (range query, cancellation).
TEsquemaMensagens EsquemaMensagensV3(TTextoFamilia ABase);
// The header of AEsquema under the base ABase.
std::string CabecalhoEsquema(const TEsquemaMensagens& AEsquema, const std::string& ABase);

// Provider settings a family changes after the ABRASF base configuration of its
// version. Unset members leave the base's values.
struct TConfigFamiliaABRASF {
  enum TRegraAssinatura : std::uint8_t {
    raSempre,          // the switches of Assinar are set
    raConfigProvedor,  // only when the component leaves signing to the provider and the
                       // municipality's Params do not say "Assinar:NaoAssinar"
  };
  std::string VersaoDados;  // also VersaoAtrib unless that is given
  std::string VersaoAtrib;
  std::optional<TTextoFamilia> NameSpace;  // SetXmlNameSpace
  std::string Schema;                      // SetNomeXSD
  std::vector<bool TConfigAssinar::*> Assinar;
  TRegraAssinatura RegraAssinatura = raSempre;
  std::vector<bool TVexaNFSeXServicosDispobilizados::*> ServicosRetirados;
  std::vector<bool TVexaNFSeXServicosDispobilizados::*> ServicosAcrescentados;
  std::vector<bool TVexaNFSeXAutenticacao::*> Autenticacao;
  std::optional<TmodoEnvio> ModoEnvio;
  std::optional<bool> UseCertificateHTTP;
  std::optional<bool> UseAuthorizationHeader;
  std::optional<bool> ConsultaPorFaixaPreencherNumNfseFinal;
  std::optional<bool> CancPreencherSerieNfse;
  std::optional<std::string> QuebradeLinha;
  // ConfigGeral.Identificador: the name of the identifier attribute of InfRps, LoteRps
  // and InfPedidoCancelamento, to which signatures refer (base "Id"; empty: none).
  std::optional<std::string> Identificador;
  // ConfigAssinar.IncluirURI: whether a signature references the signed element by its
  // identifier attribute (ConfigGeral.Identificador).
  std::optional<bool> IncluirURI;
  // Prefixes, namespaces, header and schema files of messages under a vendor's schema
  // base; its base is required when the family says so.
  std::optional<TEsquemaMensagens> Mensagens;
  // ConfigGeral.ConsultaNFSe: whether the component queries the NFS-e after a
  // cancellation when configured to.
  std::optional<bool> ConsultaNFSe;
};

// A credential of the issuer that a family writes into its messages, and the error
// recorded when it is blank.
struct TCredencialMensagem {
  std::string TEmitenteConfNFSe::*Campo = nullptr;
  std::string Codigo;     // "X119", ...
  std::string Descricao;  // "Emitente.WSUser não informado.", ...
};

// The whole description of a family (one per layout version when they differ).
struct TFamiliaABRASF {
  std::vector<TOperacaoFamilia> Operacoes;
  TCorpoFamilia Corpo;
  TTextoFamilia AcaoBase;                 // the SOAP action is AcaoBase + the row's Acao
  std::vector<TDeclaracaoNS> Namespaces;  // in this order
  bool NamespacesNoElemento = false;      // on the outermost body element, not the envelope
  std::vector<TPassoLimpeza> Limpeza = {TPassoLimpeza(lpCorpoSoap)};
  TConfigFamiliaABRASF Config;
  TClienteFamilia Cliente;
  // Further texts the family's own hooks build requests from (a host label, a
  // domain, ...): each is checked as a required text before anything is sent.
  std::vector<TTextoFamilia> Exigidos;
  // The issuer's credentials the family writes into its messages, checked in this
  // order when a message is built (version 2): a blank one records its error and the
  // message is neither built nor signed nor sent; only the first blank one when
  // UmaCredencialPorVez.
  std::vector<TCredencialMensagem> CredenciaisMensagem;
  bool UmaCredencialPorVez = false;
  // Local names of the elements that carry a credential inside the RPS and the lot:
  // their text is masked ("********") in the RPS and lot files the provider saves.
  std::vector<std::string> ElementosSecretos;
  // The issuer's data the family's requests carry besides what Corpo.Credenciais and
  // the Autenticacao switches already ask for (a login or token in a header of its own,
  // a key in the address, the CNPJ a password is made of): each must be filled, or
  // nothing is sent (X119 WSUser, X120 WSSenha, X124 WSChaveAcesso, X125
  // WSChaveAutoriz, X130 CNPJ).
  std::vector<std::string TEmitenteConfNFSe::*> EmitenteExigido;

  // The row of AMetodo; nullptr when the family does not offer it.
  const TOperacaoFamilia* Operacao(TMetodo AMetodo) const;
  // Whether the clean-up has a step of one of ATipos.
  bool TemLimpeza(std::initializer_list<TTipoLimpeza> ATipos) const;
};

// How the standard table names the body element of an operation.
enum TNomeElementoPadrao : std::uint8_t {
  neRequisicao,         // the operation + "Request" ("RecepcionarLoteRpsRequest")
  neOperacao,           // the operation ("RecepcionarLoteRps")
  neOperacaoMinuscula,  // the operation in lower camel case ("recepcionarLoteRps")
};

// The ten operations of the standard ABRASF version 2 wrapper: body elements
// PrefixoElemento + the name of ANome ("RecepcionarLoteRpsRequest" ...), actions
// PrefixoAcao + "RecepcionarLoteRps" ... (no action at all without PrefixoAcao), and
// the response tags RespostaExterna ("outputXML"; left out when empty) and the ABRASF
// answer element.
std::vector<TOperacaoFamilia> OperacoesPadraoABRASFv2(std::string_view PrefixoElemento,
                                                      std::optional<std::string_view> PrefixoAcao,
                                                      TNomeElementoPadrao ANome = neRequisicao,
                                                      std::string_view RespostaExterna = "outputXML");
// The seven operations of the ABRASF version 1 layout in the same form: asynchronous
// lot, GerarNfse, lot situation, lot query, query by RPS, NFS-e query and cancellation
// ("ConsultarSituacaoLoteRpsRequest" / "ConsultarSituacaoLoteRps" /
// "ConsultarSituacaoLoteRpsResposta" ...).
std::vector<TOperacaoFamilia> OperacoesPadraoABRASFv1(std::string_view PrefixoElemento,
                                                      std::optional<std::string_view> PrefixoAcao,
                                                      TNomeElementoPadrao ANome = neRequisicao,
                                                      std::string_view RespostaExterna = "outputXML");

// The standard ABRASF version 2 SOAP 1.1 wrapper: the ten operations, each body the
// element "nfse:" + operation + "Request" holding nfseCabecMsg and nfseDadosMsg with
// header and message escaped; "nfse" declared on the envelope with the ABRASF
// web-service namespace; the action that namespace + "/" + the operation; the response
// tags "outputXML" and the ABRASF answer element. A family changes what differs.
TFamiliaABRASF FamiliaPadraoABRASFv2();

// The services that take the message itself as XML in the body: each of the ten
// version 2 operations is the element "nfse:" + the operation ("nfse:RecepcionarLoteRps",
// ..., the range query "nfse:ConsultarNfseFaixa") holding the message unchanged, no
// header; "nfse" declared on the envelope with the ABRASF web-service namespace; an
// empty SOAP action; the answer is the operation's ABRASF answer element.
TFamiliaABRASF FamiliaMensagemXmlABRASFv2();

// The "def" services: each of the ten version 2 operations is the element "def:" + the
// operation ("def:RecepcionarLoteRps", ..., "def:ConsultarNfsePorFaixa") holding
// "Nfsecabecmsg" and "Nfsedadosmsg" with header and message escaped; "def" declared on
// the envelope with the catalogue's NameSpace (required); an empty SOAP action; the
// response tags the operation + "Return" and the ABRASF answer element.
TFamiliaABRASF FamiliaDefABRASFv2();
// The services a family takes away when its service offers only the asynchronous lot,
// the lot query, the query by RPS and the cancellation (for ServicosRetirados).
std::vector<bool TVexaNFSeXServicosDispobilizados::*> ServicosForaDoLoteAssincrono();

// The "request element + inputXML" body form: the body of each operation is its
// request element, which declares the service namespace as its default namespace and
// holds one "inputXML" with the message escaped whole; no header, nothing declared on
// the envelope; the SOAP action is the service namespace (a URI ending in "/") followed
// by the row's Acao; the answer comes escaped in "outputXML", where the answer walk
// decodes it one level. The operations stay the family's (OperacoesPadraoABRASFv1 with
// an empty element prefix and action prefix gives "RecepcionarLoteRpsRequest" and
// "<namespace>RecepcionarLoteRps").
void UsarCorpoInputXML(TFamiliaABRASF& AFamilia, const TTextoFamilia& ANameSpaceServico);

// The scheme and host (with its port) of AURI followed by ACaminho
// ("http://nfse.cidade.gov.br/" and "/XSD/nfse.xsd" give
// "http://nfse.cidade.gov.br/XSD/nfse.xsd"); empty when AURI is blank. A municipal
// schema namespace on the host of the service namespace.
std::string NameSpaceNoHost(std::string_view AURI, std::string_view ACaminho);
// AXml with every ADe inside a start tag replaced by APara; text, where '<' and '>' are
// always escaped, is left alone.
std::string TrocarNasMarcas(const std::string& AXml, std::string_view ADe, std::string_view APara);

// ---- Texts the clients build
// What the root element of the document AXml holds, without the root's own tags (past
// an XML declaration or comments in front of it); empty for an empty root or a text
// without one.
std::string ConteudoDaRaiz(const std::string& AXml);
// The credentials block of crUsuarioSenhaNoCorpo, values escaped.
std::string BlocoUsuarioSenha(std::string_view AUsuario, std::string_view ASenha);
// The JSON document {"xml": AMensagem, "usuario": AUsuario, "senha": ASenha}, written
// by the JSON writer: each value a JSON string, the message byte for byte as given.
std::string CorpoJsonUsuarioSenha(std::string_view AMensagem, std::string_view AUsuario, std::string_view ASenha);
// The WS-Security header content of crWSSecurity, values escaped.
std::string BlocoWSSecurity(std::string_view AUsuario, std::string_view ASenha);
// The body of one operation (without credentials when ACredenciais is empty).
std::string MontarCorpoFamilia(const TFamiliaABRASF& AFamilia, const TOperacaoFamilia& AOperacao,
                               const std::string& ADeclaracoes, const std::string& ACabecalho,
                               const std::string& AMSG, const std::string& ACredenciais);
// Applies one text step of the clean-up (lpCorpoSoap is the caller's), whatever the text.
std::string AplicarLimpeza(const TPassoLimpeza& APasso, const std::string& aXML);
// The ABRASF error list a service's own words become when its answer is none of the
// layout's (a plain text, an HTML page): root "a" (which the answer extraction returns
// whole), "ListaMensagemRetorno" holding one "MensagemRetorno" with an empty "Codigo",
// AMensagem escaped as "Mensagem" and an empty "Correcao"; no blanks between elements.
std::string ListaMensagemRetornoTexto(std::string_view AMensagem);

// The client of a family (SOAP 1.1 unless its TClienteFamilia says otherwise): every
// operation of the table builds its body and calls Executar; an operation without a
// row fails as the base's does ("Serviço %s não implementado para este provedor.").
class TVexaNFSeXWebserviceFamiliaABRASF : public TVexaNFSeXWebserviceSoap11 {
public:
  TVexaNFSeXWebserviceFamiliaABRASF(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                                      const TFamiliaABRASF& AFamilia, TContextoFamilia AContexto);

  const TFamiliaABRASF& Familia() const { return FFamilia; }
  const TContextoFamilia& Contexto() const { return FContexto; }

  std::string Recepcionar(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarLote(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarSituacao(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSePorRps(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSePorChave(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSePorFaixa(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSeServicoPrestado(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSeServicoTomado(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarLinkNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string GerarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string RecepcionarSincrono(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string SubstituirNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string GerarToken(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string AbrirSessao(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string FecharSessao(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string TesteEnvio(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string EnviarEvento(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarEvento(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarDFe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarParam(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarSeqRps(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ObterDANFSE(const std::string& ACabecalho, const std::string& AMSG) override;

  // The family's clean-up steps in order (the text-rewriting ones only on an answer that
  // is not well-formed XML).
  std::string TratarXmlRetornado(const std::string& aXML) override;
  // A carried document under ARaiz the parser cannot read once decoded, mended by the
  // text steps, in their order, when that makes it the operation's answer element (its
  // declaration taken off); otherwise empty, and the answer stays as received.
  std::string DocumentoInternoReparado(const TVexaXmlNode& ARaiz) const override;
  // True when the clean-up has the step that takes the first declaration out.
  bool RetiraPrimeiraDeclaracao() const override;
  // The envelope (or none) of the family's client kind.
  std::string DefinirMsgEnvio(const std::string& Message, const std::string& SoapAction,
                              const std::string& SoapHeader, const std::vector<std::string>& Namespaces) override;
  std::string GetSoapBody(const std::string& Response) override;
  // True when the family's clean-up steps read the message of an HTML page.
  bool LePaginaHtml() const override;
  // The SOAP services of the kit answer with documents only, XML ones: a family whose
  // reader takes the service's JSON answers overrides LeJson.
  bool SoRespondeDocumentos() const override;
  bool LeJson() const override;

  // Hooks a family may replace.
  // The namespace declarations as attributes ("xmlns:p=\"uri\""), values escaped.
  virtual std::vector<std::string> GetNamespaces();
  virtual std::string GetSoapAction(const TOperacaoFamilia& AOperacao);
  // The response tags of the operation; by default its row's.
  virtual std::vector<std::string> GetResponseTags(const TOperacaoFamilia& AOperacao);
  // The credentials block of the body or of the SOAP header; empty without credentials.
  virtual std::string GetDadosUsuario();
  virtual std::string MontarCorpo(const TOperacaoFamilia& AOperacao, const std::string& ACabecalho,
                                  const std::string& AMSG);
  // The content of the SOAP header; by default the WS-Security block of crWSSecurity,
  // else nothing ("<soapenv:Header/>").
  virtual std::string GetCabecalhoSoap();
  // The header the request carries; by default the provider's (ACabecalho). A family
  // whose header holds the environment or the issuer's login builds it here, for each
  // request, from the configuration in force.
  virtual std::string CabecalhoDaRequisicao(const std::string& ACabecalho);

protected:
  // The operation being called (set before its body is built); nullptr before.
  const TOperacaoFamilia* OperacaoAtual() const { return FOperacao; }
  // Builds and sends the operation of AMetodo, or fails with ACaption when the
  // family has no row for it.
  std::string Chamar(TMetodo AMetodo, const char* ACaption, const std::string& ACabecalho, const std::string& AMSG);

private:
  const TFamiliaABRASF& FFamilia;
  TContextoFamilia FContexto;
  const TOperacaoFamilia* FOperacao = nullptr;  // the operation being called
};

}  // namespace vexa
