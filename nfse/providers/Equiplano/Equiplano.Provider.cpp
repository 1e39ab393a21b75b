/*
 * Talks to the municipal service for six operations: sending a lot, asking for its situation or
 * its content, finding an NFS-e by RPS or by number, and cancelling. Configuracao sets names,
 * schemas and signing, and IniciarOperacao refreshes the message namespace. A Preparar method then
 * puts the request in ArquivoEnvio, the client escapes it into a SOAP body, and the matching
 * TratarRetorno method reads the answer through LerRetorno, errors first. The city parameter kept
 * in FpCodigoCidade goes into each request. An NFS-e found for a loaded invoice is merged with
 * that invoice's RPS text, so one document holds both.
 */
#include "Equiplano.Provider.hpp"

#include <array>
#include <vector>

#include "Equiplano.GravarXml.hpp"
#include "Equiplano.LerXml.hpp"
#include "VexaDFe.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXIndiceNotas.hpp"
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

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderEquiplano> RegEquiplano(proEquiplano);

constexpr const char* kProvedor = "Equiplano";

// <ATag>AValor</ATag> with the value escaped as XML text.
std::string Valor(const std::string& ATag, std::string_view AValor) {
  return abrasf::Elemento("", ATag, abrasf::Valor(AValor));
}

struct TSituacaoLote {
  TSituacaoLoteRps Situacao;
  const char* Codigo;
  const char* Descricao;
};
// One table serves both directions, enum to code or description and code to enum, so a new
// situation needs just a row here and a larger array size.
constexpr std::array<TSituacaoLote, 4> kSituacoes{{
    {sLoteNaoProcessado, "1", "Lote Não Processado"},
    {sLoteProcessadoErro, "2", "Lote Processado com Erro"},
    {sLoteProcessadoAviso, "3", "Lote Processado com Aviso"},
    {sLoteProcessadoSucesso, "4", "Lote Processado com Sucesso"},
}};

const TSituacaoLote* Situacao(TSituacaoLoteRps t) {
  for (const TSituacaoLote& s : kSituacoes)
    if (s.Situacao == t) return &s;
  return nullptr;
}

// The first element named ANome: ANo itself or one of its descendants, in document order.
const TVexaXmlNode* Primeiro(const TVexaXmlNode* ANo, std::string_view ANome) {
  if (!ANo) return nullptr;
  if (ANo->LocalName() == ANome) return ANo;
  for (const TVexaXmlNode* f : ANo->Childrens()) {
    if (f->NodeType() != ntElement) continue;
    if (const TVexaXmlNode* achado = Primeiro(f, ANome)) return achado;
  }
  return nullptr;
}

bool EhNumeroRps(const TVexaXmlNode* ANo) {
  const std::string nome = ANo->LocalName();
  return nome == "nrRps" || nome == "nrEmissorRps";
}

// The element children of ADe from AInicio on (or before AFim, when it is set; only
// those named ANome, when it is given) copied under APara by local name, with their text.
void Copiar(const TVexaXmlNode& ADe, TVexaXmlNode& APara, size_t AInicio = 0, size_t AFim = std::string::npos,
            std::string_view ANome = {}) {
  // i counts every element child, the ones the name filter rejects too, so AInicio and AFim mean
  // the same positions as those InicioDoRps returns.
  size_t i = 0;
  for (const TVexaXmlNode* f : ADe.Childrens()) {
    if (f->NodeType() != ntElement) continue;
    if (i >= AInicio && i < AFim && (ANome.empty() || f->LocalName() == ANome)) {
      TVexaXmlNode* novo = APara.AddChild(f->LocalName());
      bool temElementos = false;
      // An element with element children is copied by recursion with the default range and no name
      // filter: these limit the top level alone. A leaf takes its text; attributes and prefixes
      // are not carried over.
      for (const TVexaXmlNode* g : f->Childrens()) temElementos = temElementos || g->NodeType() == ntElement;
      if (temElementos)
        Copiar(*f, *novo);
      else
        novo->SetContent(f->Content());
    }
    ++i;
  }
}

// The position, among ANfse's element children, of its first RPS number (the end when
// it has none).
size_t InicioDoRps(const TVexaXmlNode& ANfse) {
  // With children nrNfse, cdAutenticacao, dtEmissaoNfs and nrRps the result is 3: positions 0 to 2
  // are the NFS-e's own data. This relies on those elements coming before the RPS ones.
  size_t i = 0;
  for (const TVexaXmlNode* f : ANfse.Childrens()) {
    if (f->NodeType() != ntElement) continue;
    if (EhNumeroRps(f)) return i;
    ++i;
  }
  return i;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

TVexaNFSeXWebserviceEquiplano::TVexaNFSeXWebserviceEquiplano(TVexaDFe* AOwner, TMetodo AMetodo,
                                                             const std::string& AURL, const std::string& ANameSpace)
    : TVexaNFSeXWebserviceSoap11(AOwner, AMetodo, AURL, "POST", "text/xml"), FNameSpace(ANameSpace) {}

std::string TVexaNFSeXWebserviceEquiplano::Enviar(const std::string& AOperacao, const std::string& ACabecalho,
                                                  const std::string& AMSG, const std::string& AResposta) {
  FPMsgOrig = AMSG;
  // The message escaped whole: the service reads back exactly the bytes signed.
  const std::string corpo = "<ser:" + AOperacao + "><ser:nrVersaoXml>" + abrasf::Valor(ACabecalho) +
                            "</ser:nrVersaoXml><ser:xml>" + EscaparTextoXml(AMSG) + "</ser:xml></ser:" + AOperacao +
                            ">";
  // The operation name serves twice, as body element and, after "urn:", as SOAP action:
  // "esCancelarNfse" goes with "urn:esCancelarNfse". The last argument declares the ser prefix the
  // body uses.
  return Executar("urn:" + AOperacao, corpo, {"return", AResposta},
                  {"xmlns:ser=\"" + abrasf::Valor(FNameSpace) + "\""});
}

// The answer element cannot be derived from the operation name: "esRecepcionarLoteRps" is answered
// by "esEnviarLoteRpsResposta", while the five calls below do follow the name. Hence both are
// spelled out.
std::string TVexaNFSeXWebserviceEquiplano::Recepcionar(const std::string& ACabecalho, const std::string& AMSG) {
  return Enviar("esRecepcionarLoteRps", ACabecalho, AMSG, "esEnviarLoteRpsResposta");
}
std::string TVexaNFSeXWebserviceEquiplano::ConsultarSituacao(const std::string& ACabecalho, const std::string& AMSG) {
  return Enviar("esConsultarSituacaoLoteRps", ACabecalho, AMSG, "esConsultarSituacaoLoteRpsResposta");
}
std::string TVexaNFSeXWebserviceEquiplano::ConsultarLote(const std::string& ACabecalho, const std::string& AMSG) {
  return Enviar("esConsultarLoteRps", ACabecalho, AMSG, "esConsultarLoteRpsResposta");
}
std::string TVexaNFSeXWebserviceEquiplano::ConsultarNFSePorRps(const std::string& ACabecalho,
                                                               const std::string& AMSG) {
  return Enviar("esConsultarNfsePorRps", ACabecalho, AMSG, "esConsultarNfsePorRpsResposta");
}
std::string TVexaNFSeXWebserviceEquiplano::ConsultarNFSe(const std::string& ACabecalho, const std::string& AMSG) {
  return Enviar("esConsultarNfse", ACabecalho, AMSG, "esConsultarNfseResposta");
}
std::string TVexaNFSeXWebserviceEquiplano::Cancelar(const std::string& ACabecalho, const std::string& AMSG) {
  return Enviar("esCancelarNfse", ACabecalho, AMSG, "esCancelarNfseResposta");
}

std::string TVexaNFSeXWebserviceEquiplano::TratarXmlRetornado(const std::string& aXML) {
  return DecodificarElementoCarregado(TVexaNFSeXWebserviceSoap11::TratarXmlRetornado(aXML), "return");
}

// ---------------------------------------------------------------------------------------
// Provider: configuration

void TVexaNFSeProviderEquiplano::Configuracao() {
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  g.ModoEnvio = meLoteAssincrono;
  g.DetalharServico = true;
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  s.EnviarLoteAssincrono = true;
  s.ConsultarSituacao = true;
  s.ConsultarLote = true;
  s.ConsultarRps = true;
  s.ConsultarNfse = true;
  s.CancelarNfse = true;
  g.Particularidades().PermiteMaisDeUmServico = true;

  TConfigAssinar& a = GetConfigAssinar();
  // The flags set here cover the lot and the five other requests; none is set here for the single
  // RPS.
  a.LoteRps = true;
  a.ConsultarSituacao = true;
  a.ConsultarLote = true;
  a.ConsultarNFSeRps = true;
  a.ConsultarNFSe = true;
  a.CancelarNFSe = true;

  SetXmlNameSpace(WebServiceDoAmbiente().XMLNameSpace);
  TConfigMsgDados& m = GetConfigMsgDados();
  // Must stay equal to the "es:" that Mensagem writes literally around each message.
  m.Prefixo = "es";
  m.UsarNumLoteConsLote = true;
  m.DadosCabecalho = "1";
  auto Doc = [](TDocElement& d, const char* Info, const char* Documento) {
    d.InfElemento = Info;
    d.DocElemento = Documento;
  };
  // DocElemento becomes the message root after "es:", so the lot's root is "es:enviarLoteRpsEnvio"
  // and the situation query's "es:esConsultarSituacaoLoteRpsEnvio": the lot's name, unlike the
  // queries', has no "es" of its own.
  Doc(m.XmlRps(), "", "rps");
  Doc(m.LoteRps(), "lote", "enviarLoteRpsEnvio");
  Doc(m.ConsultarSituacao(), "prestador", "esConsultarSituacaoLoteRpsEnvio");
  Doc(m.ConsultarLote(), "prestador", "esConsultarLoteRpsEnvio");
  Doc(m.ConsultarNFSeRps(), "rps", "esConsultarNfsePorRpsEnvio");
  Doc(m.ConsultarNFSe(), "prestador", "esConsultarNfseEnvio");
  Doc(m.CancelarNFSe(), "prestador", "esCancelarNfseEnvio");

  SetNomeXSD("***");
  TConfigSchemas& sc = GetConfigSchemas();
  sc.Recepcionar = "esRecepcionarLoteRpsEnvio_v01.xsd";
  sc.ConsultarSituacao = "esConsultarSituacaoLoteRpsEnvio_v01.xsd";
  sc.ConsultarLote = "esConsultarLoteRpsEnvio_v01.xsd";
  sc.ConsultarNFSeRps = "esConsultarNfsePorRpsEnvio_v01.xsd";
  sc.ConsultarNFSe = "esConsultarNfseEnvio_v01.xsd";
  sc.CancelarNFSe = "esCancelarNfseEnvio_v01.xsd";

  // Read once here and sent as "idEntidade"; unlike the namespace, IniciarOperacao does not read
  // it again.
  FpCodigoCidade = g.Params().ValorParametro("CodigoCidade");
  // Every message names the municipality by its entity (idEntidade), which no public
  // source gives: an installation's catalogue does, else nothing is built. The service
  // and message namespaces are the family's section's.
  GetConfigWebServices().Exigidos = {{TExigenciaCatalogo::ecParametro, "CodigoCidade", "idEntidade"},
                                     {TExigenciaCatalogo::ecNameSpace},
                                     {TExigenciaCatalogo::ecXMLNameSpace}};
}

void TVexaNFSeProviderEquiplano::IniciarOperacao() {
  TVexaNFSeProviderProprio::IniciarOperacao();
  // The environment may have changed since the provider was made.
  const std::string ns = WebServiceDoAmbiente().XMLNameSpace;
  // The RPS namespace stands for the whole set: SetXmlNameSpace runs only if it differs from the
  // current environment's.
  if (ns != GetConfigMsgDados().XmlRps().xmlns) SetXmlNameSpace(ns);
}

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderEquiplano::CriarGeradorXml(TNFSe& ANFSe) {
  // The writer is built from shared_from_this, so the provider must already be owned by a
  // shared_ptr. It keeps a plain pointer to ANFSe, which has to outlive it; the reader below works
  // on the same terms.
  auto w = TNFSeWClass::Criar<TNFSeW_Equiplano>(shared_from_this());
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderEquiplano::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_Equiplano>(shared_from_this());
  r->NFSe = &ANFSe;
  return r;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderEquiplano::CriarServiceClient(TMetodo AMetodo) {
  // Two namespaces are in play: NameSpace qualifies the SOAP operation and is demanded here with
  // the URL, while XMLNameSpace qualifies the message inside it and is demanded by
  // NameSpaceMensagem.
  const std::string URL = ExigirURL(AMetodo);
  const std::string ns = ExigirChaveCatalogo(WebServiceDoAmbiente().NameSpace, "NameSpace", kProvedor);
  return std::make_unique<TVexaNFSeXWebserviceEquiplano>(Owner(), AMetodo, URL, ns);
}

// ---------------------------------------------------------------------------------------
// Messages

std::string TVexaNFSeProviderEquiplano::NameSpaceMensagem() const {
  return ExigirChaveCatalogo(WebServiceDoAmbiente().XMLNameSpace, "XMLNameSpace", kProvedor);
}

std::string TVexaNFSeProviderEquiplano::Mensagem(const std::string& ATag, const std::string& AConteudo) const {
  // AConteudo goes in as it is, so it must be finished XML with its values escaped. Only the es
  // prefix is bound on the root, with no default namespace, so the unprefixed elements inside
  // belong to none.
  return "<es:" + ATag + " xmlns:es=\"" + abrasf::Valor(NameSpaceMensagem()) + "\">" + AConteudo + "</es:" + ATag +
         ">";
}

std::string TVexaNFSeProviderEquiplano::Prestador() const {
  // The issuer block of the queries and the cancellation; the lot has its own, with other names
  // and another order. Punctuation is dropped, so a registration "12.345-6" goes as "123456".
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  return "<prestador>" + Valor("nrInscricaoMunicipal", OnlyNumber(e.InscMun)) + Valor("cnpj", OnlyNumber(e.CNPJ)) +
         Valor("idEntidade", FpCodigoCidade) + "</prestador>";
}

void TVexaNFSeProviderEquiplano::PrepararEmitir(TNFSeEmiteResponse& Response) {
  TNotasFiscais& notas = abrasf::Componente(FAOwner).NotasFiscais();
  for (int i = 0; i < notas.Count(); ++i) {
    int item = 0, subItem = 0;
    bool valido = true;
    // Takes the same list of codes the writer will write, so what is checked here is what gets
    // split there. One code below 10, such as "5", refuses the whole lot: a single Cod123 is added
    // and the base preparation is not reached. Item and sub-item are discarded, since just the
    // result counts.
    for (const std::string& codigo : TNFSeW_Equiplano::CodigosServico(notas.Items(i)->NFSe()))
      valido = valido && TNFSeW_Equiplano::DividirCodigoServico(codigo, item, subItem);
    if (!valido) {
      AdicionarErro(Response, Cod123, Desc123);
      return;
    }
  }
  TVexaNFSeProviderProprio::PrepararEmitir(Response);
}

std::string TVexaNFSeProviderEquiplano::PrepararRpsParaLote(const std::string& aXml) {
  // The RPS was built with a default namespace. Its content is put between fresh tags without one,
  // so that inside the "es:" envelope its elements are unqualified like those of the lot around
  // them.
  return "<rps>" + SeparaDados(aXml, "rps", false, false) + "</rps>";
}

void TVexaNFSeProviderEquiplano::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  TNotasFiscais& notas = abrasf::Componente(FAOwner).NotasFiscais();
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  // The lot carries one flag for all its RPS, taken from the first invoice; the list must
  // therefore hold at least one.
  const std::string optante = SimNaoToStr(notas.Items(0)->NFSe().OptanteSimplesNacional);
  const std::string prestador = "<prestador>" + Valor("nrCnpj", OnlyNumber(e.CNPJ)) +
                                Valor("nrInscricaoMunicipal", OnlyNumber(e.InscMun)) +
                                Valor("isOptanteSimplesNacional", optante) + Valor("idEntidade", FpCodigoCidade) +
                                "</prestador>";
  // Params.Xml is already XML and goes in unescaped, unlike the values around it. "qtRps" counts
  // the component's invoices, so the list has to carry one RPS for each.
  const std::string lote = Valor("nrLote", Response.NumeroLote) + Valor("qtRps", std::to_string(notas.Count())) +
                           Valor("nrVersaoXml", GetConfigMsgDados().DadosCabecalho) + prestador + "<listaRps>" +
                           Params.Xml + "</listaRps>";
  Response.ArquivoEnvio = Mensagem(GetConfigMsgDados().LoteRps().DocElemento, "<lote>" + lote + "</lote>");
}

std::string TVexaNFSeProviderEquiplano::ConsultaDoLote(TNFSeWebserviceResponse& Response, const std::string& ATag) {
  // The protocol takes precedence: a blank one with lot "15" sends "nrLoteRps" 15, and with both
  // present the lot number is left out. With neither, both errors are reported together and the
  // callers put the empty result in ArquivoEnvio.
  const bool comProtocolo = !Trim(Response.Protocolo).empty();
  if (!comProtocolo && Trim(Response.NumeroLote).empty()) {
    AdicionarErro(Response, Cod101, Desc101);
    AdicionarErro(Response, Cod111, Desc111);
    return {};
  }
  return Mensagem(ATag, Prestador() + (comProtocolo ? Valor("nrProtocolo", Response.Protocolo)
                                                    : Valor("nrLoteRps", Response.NumeroLote)));
}

void TVexaNFSeProviderEquiplano::PrepararConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) {
  Response.ArquivoEnvio = ConsultaDoLote(Response, GetConfigMsgDados().ConsultarSituacao().DocElemento);
}

void TVexaNFSeProviderEquiplano::PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  Response.ArquivoEnvio = ConsultaDoLote(Response, GetConfigMsgDados().ConsultarLote().DocElemento);
}

void TVexaNFSeProviderEquiplano::PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  if (Trim(Response.NumeroRps).empty()) {
    AdicionarErro(Response, Cod102, Desc102);
    return;
  }
  Response.ArquivoEnvio =
      Mensagem(GetConfigMsgDados().ConsultarNFSeRps().DocElemento,
               "<rps>" + Valor("nrRps", Response.NumeroRps) + Valor("nrEmissorRps", "1") + "</rps>" + Prestador());
}

void TVexaNFSeProviderEquiplano::PrepararConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) {
  Response.Metodo = tmConsultarNFSe;
  const std::string& numero = Response.InfConsultaNFSe().NumeroIniNFSe;
  if (Trim(numero).empty()) {
    AdicionarErro(Response, Cod108, Desc108);
    return;
  }
  Response.ArquivoEnvio =
      Mensagem(GetConfigMsgDados().ConsultarNFSe().DocElemento, Prestador() + Valor("nrNfse", numero));
}

void TVexaNFSeProviderEquiplano::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  const TInfCancelamento& inf = Response.InfCancelamento();
  // The checks stop at the first failure, so a request lacking both number and reason reports the
  // number's error alone.
  if (Trim(inf.NumeroNFSe).empty()) {
    AdicionarErro(Response, Cod108, Desc108);
    return;
  }
  if (Trim(inf.MotCancelamento).empty()) {
    AdicionarErro(Response, Cod110, Desc110);
    return;
  }
  Response.ArquivoEnvio =
      Mensagem(GetConfigMsgDados().CancelarNFSe().DocElemento,
               Prestador() + Valor("nrNfse", inf.NumeroNFSe) + Valor("dsMotivoCancelamento", inf.MotCancelamento));
}

// ---------------------------------------------------------------------------------------
// Lot situations

std::string TVexaNFSeProviderEquiplano::SituacaoLoteRpsToStr(TSituacaoLoteRps t) {
  const TSituacaoLote* s = Situacao(t);
  return s ? s->Codigo : "";
}

TSituacaoLoteRps TVexaNFSeProviderEquiplano::StrToSituacaoLoteRps(bool& ok, std::string_view s) {
  for (const TSituacaoLote& l : kSituacoes)
    if (s == l.Codigo) {
      ok = true;
      return l.Situacao;
    }
  // An unknown code is reported through ok. The sLoteNaoProcessado returned with it is also a real
  // situation, so a caller that must tell the two apart has to look at ok.
  ok = false;
  return sLoteNaoProcessado;
}

std::string TVexaNFSeProviderEquiplano::SituacaoLoteRpsToDescr(TSituacaoLoteRps t) {
  const TSituacaoLote* s = Situacao(t);
  return s ? s->Descricao : "";
}

// ---------------------------------------------------------------------------------------
// Answers

void TVexaNFSeProviderEquiplano::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                        const std::string& AListTag, const std::string& AMessageTag) {
  if (!RootNode) return;
  TVexaXmlNode* lista = Filho(RootNode, AListTag);
  // Without the list element the node itself is searched, so errors placed straight under it are
  // found too. Items are appended to those the response already has.
  if (!lista) lista = RootNode;
  for (TVexaXmlNode* erro : Filhos(lista, AMessageTag)) {
    TNFSeEventoCollectionItem& item = Response.Erros().New();
    item.Codigo = LerStr(erro, "cdMensagem");
    item.Descricao = LerStr(erro, "dsMensagem");
  }
}

namespace {

// The frame every answer shares: X201 for an empty answer, the errors of
// "mensagemRetorno", then ALer over the answer's root; any exception becomes X999.
template <class TLer>
void LerRetorno(TVexaNFSeProviderEquiplano& AProvedor, TNFSeWebserviceResponse& Response, TLer ALer) {
  // Errors are collected before ALer and do not stop it: a handler still reads what the answer
  // brings, and TratarRetornoCancelaNFSe relies on the error count being ready.
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    if (TVexaXmlNode* m = Filho(Raiz, "mensagemRetorno"))
      AProvedor.ProcessarMensagemErros(m, Response, "listaErros", "erro");
    ALer(Raiz);
  });
}

}  // namespace

void TVexaNFSeProviderEquiplano::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  LerRetorno(*this, Response, [&](TVexaXmlNode* Raiz) {
    TVexaXmlNode* protocolo = Filho(Raiz, "protocolo");
    Response.Data = LerData(protocolo, "dtRecebimento", tcDatHor);
    Response.Protocolo = LerStr(protocolo, "nrProtocolo");
  });
}

void TVexaNFSeProviderEquiplano::TratarRetornoConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) {
  LerRetorno(*this, Response, [&](TVexaXmlNode* Raiz) {
    Response.NumeroLote = LerStr(Raiz, "nrLoteRps");
    Response.Situacao = LerStr(Raiz, "stLote");
    bool ok = false;
    Response.DescSituacao = SituacaoLoteRpsToDescr(StrToSituacaoLoteRps(ok, Response.Situacao));
  });
}

std::string TVexaNFSeProviderEquiplano::GerarXmlNota(const std::string& ADocumento, const TVexaXmlNode& ANfse) const {
  // The result has the shape TNFSeR_Equiplano reads: a root holding one "nfse", with the NFS-e
  // data and the RPS elements side by side in it. A blank ADocumento leaves only what the answer
  // supplies.
  TVexaXmlDocument nota("compNfse", NameSpaceMensagem());
  nota.SaveOptions = {xmlAsXml, xmlNoDecl};
  TVexaXmlNode* nfse = nota.Root()->AddChild("nfse");
  // Splits the answer's "nfse": what precedes its RPS number is copied in full, and from there on
  // just "cancelamento", so a cancellation on either side is copied once. For nrNfse,
  // cdAutenticacao, nrRps, cancelamento the split is 2: the first two are copied, nrRps is skipped
  // and cancelamento is added at the end.
  const size_t rpsDaResposta = InicioDoRps(ANfse);
  Copiar(ANfse, *nfse, 0, rpsDaResposta);
  if (!Trim(ADocumento).empty()) {
    TVexaXmlDocument documento;
    documento.LoadFromXml(TextoParaLeitura(ADocumento));
    // A sent RPS is copied whole. A document with no "rps" element is taken as an earlier NFS-e
    // and used from its RPS number on; its old number, code and date stay out because the answer
    // has just supplied them.
    if (const TVexaXmlNode* rps = Primeiro(documento.Root(), "rps"))
      Copiar(*rps, *nfse);
    else if (const TVexaXmlNode* anterior = Primeiro(documento.Root(), "nfse"))
      Copiar(*anterior, *nfse, InicioDoRps(*anterior));
  }
  // A cancellation the answer gives after the RPS elements is the NFS-e's too.
  Copiar(ANfse, *nfse, rpsDaResposta, std::string::npos, "cancelamento");
  return nota.GetXml();
}

void TVexaNFSeProviderEquiplano::CompletarNota(TNotaFiscal& ANota, const TVexaXmlNode& ANfse) {
  // The RPS text is preferred, and the stored NFS-e serves an invoice that has none. The merged
  // text is then read back into the same invoice and saved.
  const std::string documento = ANota.XmlRps.empty() ? ANota.XmlNfseArmazenado() : ANota.XmlRps;
  SalvarXmlNfse(CarregarXmlNfse(&ANota, GerarXmlNota(documento, ANfse)));
}

void TVexaNFSeProviderEquiplano::LerNfseUnica(TNFSeWebserviceResponse& Response, const TVexaXmlNode& ANfse) {
  Response.NumeroNota = LerStr(&ANfse, "nrNfse");
  Response.CodigoVerificacao = LerStr(&ANfse, "cdAutenticacao");
  Response.Data = LerData(&ANfse, "dtEmissaoNfs", tcDatHor);
  Response.NumeroRps = LerStr(&ANfse, "nrRps");
  TNotasFiscais& notas = abrasf::Componente(FAOwner).NotasFiscais();
  if (notas.Count() == 0) return;
  // Only the last invoice of the component is a candidate, and it is completed just when its RPS
  // number equals the answer's; otherwise the response fields above are the whole result.
  TNotaFiscal& ultima = *notas.Items(notas.Count() - 1);
  if (ultima.NFSe().IdentificacaoRps.Numero == Response.NumeroRps) CompletarNota(ultima, ANfse);
}

void TVexaNFSeProviderEquiplano::TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  LerRetorno(*this, Response, [&](TVexaXmlNode* Raiz) {
    if (TVexaXmlNode* nfse = Filho(Raiz, "nfse")) {
      LerNfseUnica(Response, *nfse);
      // LerNfseUnica writes through the base type, whose CodigoVerificacao is hidden by the member
      // of the same name in this response. Without the copy, a caller reading the derived member
      // would not see the code.
      Response.CodigoVerificacao = static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao;
      return;
    }
    TVexaXmlNode* lista = Filho(Raiz, "listaNfse");
    // No list means nothing to add beyond the errors already read; a list with no "nfse" in it is
    // reported as Cod203.
    if (!lista) return;
    const std::vector<TVexaXmlNode*> elementos = Filhos(lista, "nfse");
    if (elementos.empty()) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    // Each NFS-e completes the invoice sent from its RPS (number and issuer series),
    // one NFS-e each.
    TIndiceNotas enviadas(abrasf::Componente(FAOwner).NotasFiscais());
    for (TVexaXmlNode* e : elementos) {
      TNFSeResumoCollectionItem& resumo = Response.Resumos().New();
      resumo.NumeroRps = LerStr(e, "nrRps");
      resumo.SerieRps = LerStr(e, "nrEmissorRps");
      resumo.CodigoVerificacao = LerStr(e, "cdAutenticacao");
      resumo.NumeroNota = LerStr(e, "nrNfse");
      resumo.Data = LerData(e, "dtEmissaoNfs", tcDatHor);
      if (TNotaFiscal* nota = enviadas.PorRps(TRpsDaResposta(resumo.NumeroRps, resumo.SerieRps)))
        CompletarNota(*nota, *e);
    }
  });
}

void TVexaNFSeProviderEquiplano::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  LerRetorno(*this, Response, [&](TVexaXmlNode* Raiz) {
    TVexaXmlNode* nfse = Filho(Raiz, "nfse");
    if (!nfse) return;
    TVexaXmlNode* cancelamento = Filho(nfse, "cancelamento");
    Response.Cancelamento().DataHora = LerData(cancelamento, "dtCancelamento", tcDatHor);
    Response.Cancelamento().Motivo = LerStr(cancelamento, "dsCancelamento");
    LerNfseUnica(Response, *nfse);
    Response.CodigoVerificacao = static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao;
  });
}

void TVexaNFSeProviderEquiplano::TratarRetornoConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) {
  LerRetorno(*this, Response, [&](TVexaXmlNode* Raiz) {
    TVexaXmlNode* lista = Filho(Raiz, "listaNfse");
    if (!lista) return;
    const std::vector<TVexaXmlNode*> elementos = Filhos(lista, "nfse");
    if (elementos.empty()) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    // A page: every NFS-e is an invoice of its own (an element that names neither an
    // NFS-e nor an RPS holds none).
    for (TVexaXmlNode* e : elementos) {
      // The page nests the element: each "nfse" of the list wraps another that holds the data. The
      // outer one is what gets loaded, since LerXmlNfse looks for "nfse" under its start element.
      const TVexaXmlNode* nfse = Filho(e, "nfse");
      if (LerStr(nfse, "nrNfse").empty() && LerStr(nfse, "nrRps").empty()) continue;
      SalvarXmlNfse(CarregarXmlNfse(nullptr, *e));
    }
  });
}

void TVexaNFSeProviderEquiplano::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  LerRetorno(*this, Response, [&](TVexaXmlNode* Raiz) {
    TRetCancelamento& ret = Response.RetCancelamento();
    // The text is kept as received and compared without regard to case, so "True" confirms too. If
    // "mensagemRetorno" already gave an error, Cod204 is not added on top of it.
    ret.Situacao = LerStr(Raiz, "sucesso");
    ret.DataHora = LerData(Raiz, "dtCancelamento", tcDatHor);
    // Only "sucesso" true confirms the cancellation.
    if (Response.Erros().Count() == 0 && LowerCase(ret.Situacao) != "true") AdicionarErro(Response, Cod204, Desc204);
  });
}

}  // namespace vexa
