/*
 * Talks to the EL family's own web service: it builds requests as text, posts them and reads the
 * answers into response objects and the loaded invoices. Sending a lot is bracketed by a session
 * whose hash lives in FPHash: opening sets it, the lot and the closing request carry it, and
 * closing clears it. Preparar methods either record an error or fill ArquivoEnvio, while Tratar
 * methods read the answer through LerRetorno, which collects messages before any data. Queries and
 * lots bring only note data, so the NFS-e is assembled from the invoice's stored XML plus that
 * data, then loaded into the invoice and saved.
 */
#include "EL.Provider.hpp"

#include <exception>
#include <functional>
#include <string_view>
#include <vector>

#include "EL.GravarXml.hpp"
#include "EL.LerXml.hpp"
#include "VexaDFe.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {


// Constructed during static initialisation, which ties proEL with ve100 to this class; version
// ve204 is registered by the ABRASF variant instead.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderEL> RegEL(proEL, {ve100});

constexpr const char* kNameSpaceXsi = "http://www.w3.org/2001/XMLSchema-instance";
constexpr const char* kNameSpaceXsd = "http://www.w3.org/2001/XMLSchema";
constexpr const char* kSchemaLote = "el-nfse.xsd";
// The same eight asterisks whatever the content, so a masked text does not reveal how long the
// value was.
constexpr const char* kMascara = "********";

// The content of every <Tag>...</Tag> of the text (no prefix, no attributes) masked;
// with SoTexto only a content without markup or entity (a message stays readable).
std::string MascararConteudo(const std::string& ATexto, const std::string& ATag, bool SoTexto = false) {
  const std::string abre = "<" + ATag + ">", fecha = "</" + ATag + ">";
  std::string r;
  r.reserve(ATexto.size());
  size_t i = 0;
  for (;;) {
    const size_t p = ATexto.find(abre, i);
    // npos is carried through when no opening tag is left; searching from npos plus the tag size
    // would wrap round to a small position and could find an unrelated closing tag.
    const size_t f = p == std::string::npos ? p : ATexto.find(fecha, p + abre.size());
    if (f == std::string::npos) {
      r.append(ATexto, i, std::string::npos);
      return r;
    }
    const size_t inicio = p + abre.size();
    r.append(ATexto, i, inicio - i);
    // A view into ATexto, which stays unchanged during the loop; only r grows.
    const std::string_view conteudo(ATexto.data() + inicio, f - inicio);
    // An empty element stays empty, so a masked text still shows that the value was absent.
    if (conteudo.empty() || (SoTexto && conteudo.find_first_of("<&") != std::string_view::npos))
      r.append(conteudo);
    else
      r += kMascara;
    // Continues at the closing tag, not after it, so the next append copies it. With tag h and
    // "<h>ab</h>", inicio is 3 and f is 5: "<h>" and the mask are written, then the next round
    // finds no opening tag and appends "</h>".
    i = f;
  }
}

// Appends to Para without clearing it; a caller that wants a replacement clears the target first,
// as Emite does for its errors.
void CopiarItens(const TNFSeEventoCollection& De, TNFSeEventoCollection& Para) {
  for (int i = 0; i < De.Count(); ++i) {
    TNFSeEventoCollectionItem& e = Para.New();
    e.Codigo = De.Items(i).Codigo;
    e.Descricao = De.Items(i).Descricao;
    e.Correcao = De.Items(i).Correcao;
  }
}

// The note data of an answer element: date, note and RPS identifiers, NFS-e and RPS
// numbers, situation.
void LerDadosNota(TVexaXmlNode* A, TNFSeWebserviceResponse& r, bool ComIdRps) {
  // Each call overwrites these fields, so after a lot with several notes the response holds the
  // data of the last one; AdicionarResumo keeps the others.
  r.Data = LerData(A, "dataProcessamento", tcDatHor);
  r.idNota = LerStr(A, "idNota");
  if (ComIdRps) r.idRps = LerStr(A, "idRps");
  r.NumeroNota = LerStr(A, "numero");
  r.Situacao = LerStr(A, "situacao");
  r.NumeroRps = LerStr(A, "rpsNumero");
}

// Copies the response's current note fields, so it must run right after LerDadosNota has read the
// same element and before the next one is read.
void AdicionarResumo(TNFSeWebserviceResponse& r) {
  TNFSeResumoCollectionItem& s = r.Resumos().New();
  s.idNota = r.idNota;
  s.idRps = r.idRps;
  s.NumeroNota = r.NumeroNota;
  s.Data = r.Data;
  s.Situacao = r.Situacao;
  s.NumeroRps = r.NumeroRps;
}

// The trimmed text of A's first child element of that local name, letter case ignored.
std::string TextoSemCaixa(const TVexaXmlNode& A, std::string_view Nome) {
  for (const TVexaXmlNode* f : A.Childrens())
    if (f->NodeType() == ntElement && SameText(f->LocalName(), Nome)) return Trim(f->Content());
  return {};
}

// The element whose groups make the NFS-e: the RPS (root Rps or a root holding one),
// else an NFS-e of the family (root Nfse or a root holding one).
TVexaXmlNode* OrigemDosGrupos(TVexaXmlNode* Raiz) {
  // An Rps is preferred over an Nfse at either level. A null result means there is nothing to copy
  // groups from.
  if (!Raiz) return nullptr;
  if (Raiz->LocalName() == "Rps") return Raiz;
  if (TVexaXmlNode* rps = Filho(Raiz, "Rps")) return rps;
  if (Raiz->LocalName() == "Nfse") return Raiz;
  return Filho(Raiz, "Nfse");
}

// Returns the group with its own tags, or an empty string, so an absent group simply vanishes from
// the text being built. Origem is null when the invoice has no stored XML.
std::string Grupo(TVexaXmlNode* Origem, std::string_view Nome) {
  const TVexaXmlNode* n = Filho(Origem, Nome);
  return n ? n->OuterXml() : std::string();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

TVexaNFSeXWebserviceEL::TVexaNFSeXWebserviceEL(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL)
    : TVexaNFSeXWebserviceSoap11(AOwner, AMetodo, AURL, "POST", "text/xml"), FMetodo(AMetodo) {}

// Common path of all the operations below. The message arrives as the complete operation element
// made by Requisicao; the first argument of those operations, the header, is not used by this
// service.
std::string TVexaNFSeXWebserviceEL::Enviar(const std::string& AMSG) {
  FPMsgOrig = AMSG;
  return Executar("", AMSG, {}, {});
}

std::string TVexaNFSeXWebserviceEL::Recepcionar(const std::string&, const std::string& AMSG) { return Enviar(AMSG); }
std::string TVexaNFSeXWebserviceEL::ConsultarLote(const std::string&, const std::string& AMSG) { return Enviar(AMSG); }
std::string TVexaNFSeXWebserviceEL::ConsultarSituacao(const std::string&, const std::string& AMSG) {
  return Enviar(AMSG);
}
std::string TVexaNFSeXWebserviceEL::ConsultarNFSePorRps(const std::string&, const std::string& AMSG) {
  return Enviar(AMSG);
}
std::string TVexaNFSeXWebserviceEL::ConsultarNFSe(const std::string&, const std::string& AMSG) { return Enviar(AMSG); }
std::string TVexaNFSeXWebserviceEL::Cancelar(const std::string&, const std::string& AMSG) { return Enviar(AMSG); }
std::string TVexaNFSeXWebserviceEL::AbrirSessao(const std::string&, const std::string& AMSG) { return Enviar(AMSG); }
std::string TVexaNFSeXWebserviceEL::FecharSessao(const std::string&, const std::string& AMSG) { return Enviar(AMSG); }

// The base class treats the answer first, and only its result is handed on for "return", the
// element under which LerRetorno looks for the data.
std::string TVexaNFSeXWebserviceEL::TratarXmlRetornado(const std::string& aXML) {
  return DecodificarElementoCarregado(TVexaNFSeXWebserviceSoap11::TratarXmlRetornado(aXML), "return");
}

// Adds to the base masking the session hash, which lot and closing requests carry in
// hashIdentificador. The opening answer delivers that hash as the plain text of return, hence the
// check on the method; there a return holding markup or entities is left readable because it
// carries messages.
std::string TVexaNFSeXWebserviceEL::MascararCredenciais(const std::string& ATexto) {
  std::string r = MascararConteudo(TVexaNFSeXWebserviceSoap11::MascararCredenciais(ATexto), "hashIdentificador");
  if (FMetodo == tmAbrirSessao) r = MascararConteudo(r, "return", true);
  return r;
}

// ---------------------------------------------------------------------------------------
// Provider: configuration, factories, catalogue values

void TVexaNFSeProviderEL::Configuracao() {
  // The base configuration runs first; the assignments below would otherwise be overwritten by its
  // defaults.
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  g.UseCertificateHTTP = false;
  // Sending is asynchronous: the answer to a lot yields a protocol, and the notes are obtained
  // later through the situation and lot queries that use it.
  g.ModoEnvio = meLoteAssincrono;
  g.NumMaxRpsEnviar = 5;
  g.DetalharServico = true;
  g.Autenticacao().RequerCertificado = false;
  // The login is the issuer's CNPJ and WSSenha, which PrepararAbrirSessao demands before it builds
  // the opening request.
  g.Autenticacao().RequerLogin = true;
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  s.EnviarLoteAssincrono = true;
  s.ConsultarSituacao = true;
  s.ConsultarLote = true;
  s.ConsultarRps = true;
  s.ConsultarNfse = true;
  s.CancelarNfse = true;
  g.Particularidades().PermiteTagOutrasInformacoes = true;
  g.Particularidades().PermiteMaisDeUmServico = true;

  // Both namespaces are the catalogue's (no public source gives the lot's). Every
  // operation needs the service's; only the lot and the NFS-e built from a query need the
  // lot's, and ask for it where they use it.
  GetConfigWebServices().Exigidos = {{TExigenciaCatalogo::ecNameSpace}};
  // The lot namespace may still be empty here without stopping the configuration; Emite and
  // GerarXmlNota check it when they need it.
  SetXmlNameSpace(NameSpaceLote());
  SetNomeXSD(kSchemaLote);
  GetConfigSchemas().Validar = false;
}

// The writer keeps a pointer to ANFSe, so the invoice must outlive it. shared_from_this also
// requires the provider itself to be owned by a shared_ptr.
std::unique_ptr<TNFSeWClass> TVexaNFSeProviderEL::CriarGeradorXml(TNFSe& ANFSe) {
  auto w = TNFSeWClass::Criar<TNFSeW_EL>(shared_from_this());
  w->NFSe = &ANFSe;
  return w;
}

// The reader fills the caller's invoice in place through this pointer; the same lifetime and
// ownership conditions apply as for the writer.
std::unique_ptr<TNFSeRClass> TVexaNFSeProviderEL::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_EL>(shared_from_this());
  r->NFSe = &ANFSe;
  return r;
}

std::string TVexaNFSeProviderEL::NameSpaceServico() const { return WebServiceDoAmbiente().NameSpace; }

std::string TVexaNFSeProviderEL::NameSpaceLote() const { return WebServiceDoAmbiente().XMLNameSpace; }

// The address is demanded before the namespace, so when both are missing the address is the one
// reported.
std::string TVexaNFSeProviderEL::EnderecoServico(TMetodo AMetodo) const {
  const std::string URL = ExigirURL(AMetodo);
  ExigirChaveCatalogo(NameSpaceServico(), "NameSpace", "EL");
  return URL;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderEL::CriarServiceClient(TMetodo AMetodo) {
  return std::make_unique<TVexaNFSeXWebserviceEL>(Owner(), AMetodo, EnderecoServico(AMetodo));
}

// AConteudo is inserted as it is, so callers must escape their values first. Only the outer
// element has the prefix: "finalizarSessao" gives el:finalizarSessao around unprefixed children.
std::string TVexaNFSeProviderEL::Requisicao(const std::string& ARaiz, const std::string& AConteudo) const {
  return "<el:" + ARaiz + " xmlns:el=\"" + abrasf::Valor(NameSpaceServico()) + "\">" + AConteudo + "</el:" + ARaiz +
         ">";
}

std::string TVexaNFSeProviderEL::IdentificacaoPrestador() const {
  return "<identificacaoPrestador>" + OnlyNumber(ConfiguracoesNFSeObrigatoria().Geral().Emitente().CNPJ) +
         "</identificacaoPrestador>";
}

// ---------------------------------------------------------------------------------------
// Emission and session

void TVexaNFSeProviderEL::Emite() {
  TVexaNFSeX& c = abrasf::Componente(FAOwner);
  TNFSeEmiteResponse& r = c.WebService().Emite();
  // A copy, because the lot's answer may replace r.NumeroLote; the session is then still closed
  // under the number it was opened with.
  const std::string lote = r.NumeroLote;

  // Collects what is missing from the catalogue as well as the outcome of the opening, so both
  // kinds of failure leave through the same branch below.
  TNFSeAbreSessaoResponse sessao;
  // What the lot needs is there before a session is opened for it.
  if (!ConferirCatalogo(sessao, tmRecepcionar) && GetWebServiceURL(tmRecepcionar).empty())
    RegistrarFalta(sessao, FaltaEnderecoCatalogo(tmRecepcionar));
  // Checked separately because Configuracao lists only the service namespace among the required
  // keys.
  if (Trim(NameSpaceLote()).empty()) RegistrarFalta(sessao, FaltaChaveCatalogo("XMLNameSpace", AmbienteComponente()));
  // With errors already recorded, the short circuit keeps AbreSessao from being called at all. The
  // base Emite is not reached on this branch, so the results of an earlier sending are cleared
  // from r here.
  if (sessao.Erros().Count() > 0 || !AbreSessao(sessao, lote)) {
    r.Sucesso = false;
    r.Erros().Clear();
    r.Alertas().Clear();
    r.Resumos().Clear();
    CopiarItens(sessao.Erros(), r.Erros());
    c.SetStatus(stNFSeIdle);
    return;
  }

  // Once a session is open it is closed on both paths. If sending raises, the closing outcome is
  // dropped and the original exception goes on to the caller.
  TNFSeFechaSessaoResponse fecha;
  try {
    TVexaNFSeProviderProprio::Emite();
  } catch (...) {
    FechaSessao(fecha, lote);
    throw;
  }
  FechaSessao(fecha, lote);
  // By now the lot's own result is settled, so a failed closing is reported as alerts and does not
  // turn an accepted lot into an error.
  CopiarItens(fecha.Erros(), r.Alertas());
}

bool TVexaNFSeProviderEL::AbreSessao(TNFSeAbreSessaoResponse& ASessao, const std::string& ANumeroLote) {
  TVexaNFSeX& c = abrasf::Componente(FAOwner);
  // Dropped before anything can fail, so an unsuccessful opening never leaves the hash of a
  // previous session behind for the next lot.
  FPHash.clear();
  c.SetStatus(stNFSeAbrirSessao);
  ASessao.NumeroLote = ANumeroLote;
  PrepararAbrirSessao(ASessao);
  if (ASessao.Erros().Count() > 0) {
    c.SetStatus(stNFSeIdle);
    return false;
  }
  ExecutarSessao(ASessao, tmAbrirSessao, ANumeroLote);
  ASessao.HashIdent = FPHash;
  // Both conditions are needed: the lot request cannot be built meaningfully without a hash, even
  // if no message was reported.
  return ASessao.Erros().Count() == 0 && !FPHash.empty();
}

// The closing request is built from FPHash, so the hash may be cleared only at the end. It is
// cleared whether or not the service accepted the closing.
void TVexaNFSeProviderEL::FechaSessao(TNFSeFechaSessaoResponse& ASessao, const std::string& ANumeroLote) {
  abrasf::Componente(FAOwner).SetStatus(stNFSeFecharSessao);
  ASessao.NumeroLote = ANumeroLote;
  ASessao.HashIdent = FPHash;
  PrepararFecharSessao(ASessao);
  ExecutarSessao(ASessao, tmFecharSessao, ANumeroLote);
  FPHash.clear();
}

void TVexaNFSeProviderEL::ExecutarSessao(TNFSeWebserviceResponse& Response, TMetodo AMetodo,
                                         const std::string& APrefixo) {
  TVexaNFSeX& c = abrasf::Componente(FAOwner);
  // Declared outside the try so that the envelopes can be copied even after a failed exchange. It
  // stays null when CriarServiceClient raises, for example over a missing address, hence the test
  // below.
  std::unique_ptr<TVexaNFSeXWebservice> cliente;
  try {
    c.SetStatus(stNFSeEnvioWebService);
    cliente = CriarServiceClient(AMetodo);
    cliente->SetPrefixo(APrefixo);
    const std::string& cabecalho = GetConfigMsgDados().DadosCabecalho;
    Response.ArquivoRetorno = AMetodo == tmAbrirSessao ? cliente->AbrirSessao(cabecalho, Response.ArquivoEnvio)
                                                       : cliente->FecharSessao(cabecalho, Response.ArquivoEnvio);
    // Provisional: it says only that the exchange worked. The final value is set from the error
    // count once the answer has been read.
    Response.Sucesso = true;
  } catch (const std::exception& E) {
    Response.Sucesso = false;
    // As every operation records the failure of its call: a missing address names its
    // key, an answer that is none says so, only a failed exchange is a connection error.
    RegistrarFalhaDaChamada(Response, E);
  }
  if (cliente) {
    Response.EnvelopeEnvio = cliente->Envio();
    Response.EnvelopeRetorno = cliente->Retorno();
  }
  // A failed call has no answer to interpret, so the Tratar step is skipped and the recorded
  // failure stands alone.
  if (!Response.Sucesso) {
    c.SetStatus(stNFSeIdle);
    return;
  }
  c.SetStatus(stNFSeAguardaProcesso);
  if (AMetodo == tmAbrirSessao)
    TratarRetornoAbrirSessao(Response);
  else
    TratarRetornoFecharSessao(Response);
  c.SetStatus(stNFSeIdle);
  Response.Sucesso = Response.Erros().Count() == 0;
}

void TVexaNFSeProviderEL::PrepararAbrirSessao(TNFSeWebserviceResponse& Response) {
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  // The chain reports just the first missing item, in the order lot number, CNPJ, password.
  // ArquivoEnvio is filled only when all three are present, and AbreSessao makes no call if an
  // error was added.
  if (Trim(Response.NumeroLote).empty())
    AdicionarErro(Response, Cod111, Desc111);
  else if (OnlyNumber(e.CNPJ).empty())
    AdicionarErro(Response, Cod130, Desc130);
  else if (Trim(e.WSSenha).empty())
    AdicionarErro(Response, Cod120, Desc120);
  else
    Response.ArquivoEnvio = Requisicao("autenticarContribuinte",
                                       IdentificacaoPrestador() + "<senha>" + EscaparTextoXml(e.WSSenha) + "</senha>");
}

// LerRetorno has gathered the messages before this callback runs. With an error present, the
// content of return is message text and must not be taken as the hash. A missing or blank return
// also ends as an error.
void TVexaNFSeProviderEL::TratarRetornoAbrirSessao(TNFSeWebserviceResponse& Response) {
  LerRetorno(Response, [&](TVexaXmlNode* Retorno) {
    if (Response.Erros().Count() > 0) return;
    FPHash = Retorno ? Trim(Retorno->Content()) : std::string();
    if (FPHash.empty()) AdicionarErro(Response, Cod213, Desc213);
  });
  // Also covers errors recorded outside the callback, so a response with errors and a stored hash
  // never occur together.
  if (Response.Erros().Count() > 0) FPHash.clear();
}

void TVexaNFSeProviderEL::PrepararFecharSessao(TNFSeWebserviceResponse& Response) {
  Response.ArquivoEnvio =
      Requisicao("finalizarSessao", "<hashIdentificador>" + EscaparTextoXml(FPHash) + "</hashIdentificador>");
}

void TVexaNFSeProviderEL::TratarRetornoFecharSessao(TNFSeWebserviceResponse& Response) {
  // There are no data to take from a closing answer; LerRetorno alone collects its messages and
  // sets Sucesso.
  LerRetorno(Response, [](TVexaXmlNode*) {});
}

// The outer tag is written anew without attributes, so inside ListaRps it falls under the default
// namespace declared on LoteRps.
std::string TVexaNFSeProviderEL::PrepararRpsParaLote(const std::string& aXml) {
  return "<Rps>" + SeparaDados(aXml, "Rps", false, true, true) + "</Rps>";
}

void TVexaNFSeProviderEL::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  const std::string ns = abrasf::Valor(ExigirChaveCatalogo(NameSpaceLote(), "XMLNameSpace", "EL"));
  const std::string cnpj = OnlyNumber(e.CNPJ);
  const std::string& numero = Response.NumeroLote;
  // Up to 12 characters are padded with zeros to 13, longer numbers stay as they are: "42" becomes
  // "0000000000042". NumeroLote itself is sent unpadded.
  const std::string id = numero.size() > 12 ? numero : PadLeft(numero, 13, U'0');
  // Counts all loaded invoices, so Params.Xml must hold one Rps for each of them for QuantidadeRps
  // to be right.
  const int quantidade = abrasf::Componente(FAOwner).NotasFiscais().Count();

  // IndicacaoCpfCnpj follows from the number of digits left after punctuation is removed: 14, a
  // CNPJ, gives "2"; any other length, such as the 11 of a CPF, gives "1".
  const std::string lote =
      "<LoteRps xmlns=\"" + ns + "\" xmlns:xsi=\"" + kNameSpaceXsi + "\" xmlns:xsd=\"" + kNameSpaceXsd +
      "\" xsi:schemaLocation=\"" + ns + " " + kSchemaLote + " \">" + "<Id>" + EscaparTextoXml(id) + "</Id>" +
      "<NumeroLote>" + EscaparTextoXml(numero) + "</NumeroLote>" + "<QuantidadeRps>" + std::to_string(quantidade) +
      "</QuantidadeRps>" + "<IdentificacaoPrestador><CpfCnpj>" + cnpj + "</CpfCnpj><IndicacaoCpfCnpj>" +
      (cnpj.size() == 14 ? "2" : "1") + "</IndicacaoCpfCnpj><InscricaoMunicipal>" + OnlyNumber(e.InscMun) +
      "</InscricaoMunicipal></IdentificacaoPrestador>" + "<ListaRps>" + Params.Xml + "</ListaRps></LoteRps>";

  // The lot travels as text in a CDATA section inside arquivo, not as child elements of the
  // request. FPHash must come from the session that Emite has just opened.
  Response.ArquivoEnvio = Requisicao("EnviarLoteRpsEnvio", IdentificacaoPrestador() + "<hashIdentificador>" +
                                                               EscaparTextoXml(FPHash) + "</hashIdentificador>" +
                                                               "<arquivo>" + IncluirCDATASeguro(lote) + "</arquivo>");
}

// ---------------------------------------------------------------------------------------
// Answers

void TVexaNFSeProviderEL::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                 const std::string& AListTag, const std::string& AMessageTag) {
  // If the list element is absent, the messages are looked for directly under the root, so both
  // shapes of answer are read.
  TVexaXmlNode* lista = RootNode;
  if (!AListTag.empty())
    if (TVexaXmlNode* l = Filho(RootNode, AListTag)) lista = l;
  if (!lista) return;
  static const std::string kSeparador = " - ";
  for (TVexaXmlNode* msg : lista->Childrens().FindAllAnyNs(AMessageTag)) {
    // A message may hold its text in a nested mensagens element or directly; the direct content is
    // used only when the nested one is empty.
    std::string texto = LerStr(msg, "mensagens");
    if (texto.empty()) texto = Trim(msg->Content());
    // A blank message adds no error, since a single entry in Erros is enough to make Sucesso
    // false.
    if (texto.empty()) continue;
    std::vector<std::string> partes;
    // Splits at " - ". "E10 - Invalid - Check" is cut at positions 3 and 13, giving "E10",
    // "Invalid" and "Check", which become code, description and correction. A hyphen without
    // spaces on both sides does not split.
    for (size_t i = 0;;) {
      const size_t p = texto.find(kSeparador, i);
      partes.push_back(texto.substr(i, p == std::string::npos ? std::string::npos : p - i));
      if (p == std::string::npos) break;
      i = p + kSeparador.size();
    }
    TNFSeEventoCollectionItem& e = Response.Erros().New();
    // Without a separator there is no code to tell apart, so the whole text becomes the
    // description.
    if (partes.size() == 1) {
      e.Descricao = texto;
      continue;
    }
    e.Codigo = partes[0];
    e.Descricao = partes[1];
    if (partes.size() == 3) e.Correcao = partes[2];
  }
}

void TVexaNFSeProviderEL::LerRetorno(TNFSeWebserviceResponse& Response,
                                     const std::function<void(TVexaXmlNode* Retorno)>& Ler) {
  // The order matters: messages are read first so that Ler can look at Erros, and Sucesso is
  // computed last so that errors added by Ler count too. Ler receives null when the answer has no
  // return element and must handle it.
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    ProcessarMensagemErros(Raiz, Response, "return", "mensagens");
    Ler(Filho(Raiz, "return"));
    Response.Sucesso = Response.Erros().Count() == 0;
  });
}

void TVexaNFSeProviderEL::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  LerRetorno(Response, [&](TVexaXmlNode* Retorno) {
    // Unlike the queries, which ignore a missing return, sending treats it as an error because the
    // protocol would be lost.
    if (!Retorno) {
      AdicionarErro(Response, Cod201, Desc201);
      return;
    }
    Response.Data = LerData(Retorno, "dataRecebimento", tcDatHor);
    const std::string numeroLote = LerStr(Retorno, "numeroLote");
    // The number that was sent is kept when the answer does not repeat it.
    if (!numeroLote.empty()) Response.NumeroLote = numeroLote;
    Response.Protocolo = LerStr(Retorno, "numeroProtocolo");
    // A lot taken without protocol could never be queried.
    if (Response.Erros().Count() == 0 && Response.Protocolo.empty())
      AdicionarErro(Response, "", "Protocolo do lote não retornado pelo provedor.");
  });
}

void TVexaNFSeProviderEL::PrepararPedido(TNFSeWebserviceResponse& Response, const std::string& ARaiz,
                                         const std::string& ATag, const std::string& AValor, std::string_view ACodigo,
                                         std::string_view ADescricao) {
  // Trim serves only the test; the value is sent as given, escaped. With a blank value
  // ArquivoEnvio is left untouched and the error tells the caller why.
  if (Trim(AValor).empty()) {
    AdicionarErro(Response, ACodigo, ADescricao);
    return;
  }
  Response.ArquivoEnvio =
      Requisicao(ARaiz, IdentificacaoPrestador() + "<" + ATag + ">" + EscaparTextoXml(AValor) + "</" + ATag + ">");
}

void TVexaNFSeProviderEL::PrepararConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) {
  PrepararPedido(Response, "ConsultarSituacaoLoteRpsEnvio", "numeroProtocolo", Response.Protocolo, Cod101, Desc101);
}

void TVexaNFSeProviderEL::TratarRetornoConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) {
  LerRetorno(Response, [&](TVexaXmlNode* Retorno) {
    if (!Retorno) return;
    const std::string numeroLote = LerStr(Retorno, "numeroLote");
    if (!numeroLote.empty()) Response.NumeroLote = numeroLote;
    Response.Situacao = LerStr(Retorno, "situacaoLoteRps");
    bool ok = false;
    // The code is turned into the enumeration and then into its text: "2" gives
    // sLoteProcessadoErro and so "Lote Processado com Erro". ok is there for the call's signature
    // and is not consulted; Situacao keeps the code as received.
    Response.DescSituacao = SituacaoLoteRpsToDescr(StrToSituacaoLoteRps(ok, Response.Situacao));
  });
}

void TVexaNFSeProviderEL::PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  PrepararPedido(Response, "ConsultarLoteRpsEnvio", "numeroProtocolo", Response.Protocolo, Cod101, Desc101);
}

void TVexaNFSeProviderEL::TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  LerRetorno(Response, [&](TVexaXmlNode* A) {
    if (!A) return;
    if (TVexaXmlNode* notasFiscais = Filho(A, "notasFiscais")) A = notasFiscais;
    // Read before the invoices are looked at, so the response carries the note data even when none
    // is loaded.
    LerDadosNota(A, Response, true);

    TNotasFiscais& notas = abrasf::Componente(FAOwner).NotasFiscais();
    // With no invoices loaded there is nothing to complete, and the query ends without an error.
    if (notas.Count() == 0) return;

    // Each NFS-e completes the invoice sent from its RPS (the number as the text it is),
    // one NFS-e each (indexed once: a lot costs one pass however many it brings).
    TIndiceNotas enviadas(notas, true);
    const TVexaXmlNodeArray itens = A->Childrens().FindAllAnyNs("nfeRpsNotaFiscal");
    if (!itens.empty()) {
      for (TVexaXmlNode* item : itens) {
        LerDadosNota(item, Response, true);
        AdicionarResumo(Response);
        // Tested after the summary is added: an item lacking either number still appears in
        // Resumos but changes no invoice. The same holds for an item whose RPS matches none.
        if (Response.NumeroRps.empty() || Response.NumeroNota.empty()) continue;
        if (TNotaFiscal* nota = enviadas.PorRps(Response.NumeroRps)) CarregarNotaDaResposta(*nota, *item);
      }
      return;
    }

    // Reached only when the answer has no nfeRpsNotaFiscal items; the single note's data were then
    // read directly from A.
    if (Response.NumeroNota.empty()) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    AdicionarResumo(Response);
    // An invoice that already carries this NFS-e number is preferred; the RPS number is the
    // fallback for one that does not have it yet.
    TNotaFiscal* nota = enviadas.PorNfse(Response.NumeroNota);
    if (!nota) nota = enviadas.PorRps(Response.NumeroRps);
    if (nota) CarregarNotaDaResposta(*nota, *A);
  });
}

void TVexaNFSeProviderEL::PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  if (Trim(Response.NumeroRps).empty()) {
    AdicionarErro(Response, Cod102, Desc102);
    return;
  }
  // Built here and not through PrepararPedido because identificacaoRps comes before
  // identificacaoPrestador in this request, the reverse of the order used there.
  Response.ArquivoEnvio =
      Requisicao("ConsultarNfseRpsEnvio", "<identificacaoRps>" + EscaparTextoXml(Response.NumeroRps) +
                                              "</identificacaoRps>" + IdentificacaoPrestador());
}

void TVexaNFSeProviderEL::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  LerRetorno(Response, [&](TVexaXmlNode* A) {
    if (!A) return;
    if (TVexaXmlNode* item = Filho(A, "nfeRpsNotaFiscal")) A = item;
    // The note data go to the base fields; the RPS number asked is this response's own.
    TNFSeWebserviceResponse& base = Response;
    LerDadosNota(A, base, false);
    // When the answer omits rpsNumero, the number asked for stays: a query for RPS 15 can still
    // find invoice 15 in the next step.
    if (!base.NumeroRps.empty()) Response.NumeroRps = base.NumeroRps;
    CarregarNotaConsultada(Response.NumeroNota, Response.NumeroRps, *A);
  });
}

void TVexaNFSeProviderEL::PrepararConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) {
  Response.Metodo = tmConsultarNFSe;
  PrepararPedido(Response, "ConsultarNfseEnvio", "numeroNfse", Response.InfConsultaNFSe().NumeroIniNFSe, Cod108,
                 Desc108);
}

void TVexaNFSeProviderEL::TratarRetornoConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) {
  LerRetorno(Response, [&](TVexaXmlNode* A) {
    if (!A) return;
    // The note data are read directly from return, without descending into nfeRpsNotaFiscal, and
    // idRps is left as it was.
    LerDadosNota(A, Response, false);
    CarregarNotaConsultada(Response.NumeroNota, Response.NumeroRps, *A);
  });
}

void TVexaNFSeProviderEL::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  PrepararPedido(Response, "CancelarNfseEnvio", "numeroNfse", Response.InfCancelamento().NumeroNFSe, Cod108, Desc108);
}

// Only the response is filled; the loaded invoices and their stored XML are not changed by a
// cancellation answer.
void TVexaNFSeProviderEL::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  LerRetorno(Response, [&](TVexaXmlNode* A) {
    if (!A) {
      AdicionarErro(Response, Cod209, Desc209);
      return;
    }
    if (TVexaXmlNode* item = Filho(A, "nfeRpsNotaFiscal")) A = item;
    Response.Data = LerData(A, "dataProcessamento", tcDatHor);
    Response.idNota = LerStr(A, "idNota");
    Response.NumeroNota = LerStr(A, "numero");
    Response.Situacao = LerStr(A, "situacao");
  });
}

// ---------------------------------------------------------------------------------------
// The NFS-e built from the stored RPS and the answer's note data

TNotaFiscal* TVexaNFSeProviderEL::NotaPorRps(const std::string& ANumeroRps) {
  // Without this guard an empty number would match the first invoice that has no RPS number. The
  // comparison is on exact text, so "015" does not find "15", and of duplicates the first wins.
  if (ANumeroRps.empty()) return nullptr;
  TNotasFiscais& notas = abrasf::Componente(FAOwner).NotasFiscais();
  for (int i = 0; i < notas.Count(); ++i)
    if (notas.Items(i)->NFSe().IdentificacaoRps.Numero == ANumeroRps) return notas.Items(i);
  return nullptr;
}

void TVexaNFSeProviderEL::CarregarNotaConsultada(const std::string& ANumeroNota, const std::string& ANumeroRps,
                                                 TVexaXmlNode& A) {
  // An answer without NFS-e number (messages only) changes no invoice.
  if (ANumeroNota.empty()) return;
  if (TNotaFiscal* nota = NotaPorRps(ANumeroRps)) CarregarNotaDaResposta(*nota, A);
}

std::string TVexaNFSeProviderEL::GerarXmlNota(const std::string& AXmlOrigem, const TVexaXmlNode& A) {
  const std::string ns = ExigirChaveCatalogo(NameSpaceLote(), "XMLNameSpace", "EL");
  TVexaXmlDocument documento;
  TVexaXmlNode* origem = nullptr;
  // With no stored XML, origem stays null and the note is built from the answer's data alone,
  // without any copied groups.
  if (!Trim(AXmlOrigem).empty()) {
    documento.LoadFromXml(AXmlOrigem);
    // Points into documento, which must therefore live until the last group has been copied.
    origem = OrigemDosGrupos(documento.Root());
  }
  // Joins the groups in the order of the names given, whatever their order in the source, so the
  // calls below fix the layout of the result.
  auto grupos = [&](std::initializer_list<std::string_view> nomes) {
    std::string r;
    for (std::string_view nome : nomes) r += Grupo(origem, nome);
    return r;
  };
  // Tipo sits in IdentificacaoRps in an RPS but in IdentificacaoNfse in an assembled note;
  // accepting both lets a note be rebuilt from its own earlier result.
  TVexaXmlNode* identificacao = FilhoOu(origem, "IdentificacaoRps", "IdentificacaoNfse");
  // Note data come from the answer and everything else from the stored XML. Names are matched
  // without regard to case, so "rpsnumero" finds the rpsNumero element that LerDadosNota reads.
  return "<notasFiscais xmlns=\"" + abrasf::Valor(ns) + "\"><Nfse><Id>" + EscaparTextoXml(TextoSemCaixa(A, "idNota")) +
         "</Id>" + grupos({"LocalPrestacao", "IssRetido", "DataEmissao"}) + "<IdentificacaoNfse><Numero>" +
         EscaparTextoXml(TextoSemCaixa(A, "numero")) + "</Numero><NumeroRps>" +
         EscaparTextoXml(TextoSemCaixa(A, "rpsnumero")) + "</NumeroRps><Serie>NFS-e</Serie>" +
         Grupo(identificacao, "Tipo") + "</IdentificacaoNfse>" +
         grupos({"DadosPrestador", "DadosTomador", "Servicos", "Valores", "Status"}) + "</Nfse></notasFiscais>";
}

void TVexaNFSeProviderEL::CarregarNotaDaResposta(TNotaFiscal& ANota, const TVexaXmlNode& A) {
  // The RPS is the preferred source; an invoice without one uses its stored NFS-e, whose Nfse
  // element OrigemDosGrupos also accepts.
  const std::string& origem = ANota.XmlRps.empty() ? ANota.XmlNfseArmazenado() : ANota.XmlRps;
  // The new document is complete before loading starts, so the source text has been fully read by
  // the time the invoice changes. Saving comes last, after the load has succeeded.
  CarregarXmlNfse(&ANota, GerarXmlNota(origem, A));
  SalvarXmlNfse(ANota);
}

// ---------------------------------------------------------------------------------------
// Code tables

std::string TVexaNFSeProviderEL::SituacaoLoteRpsToStr(TSituacaoLoteRps t) {
  // Codes and enumerators are paired by position, so "3" stands for sLoteProcessadoAviso. A new
  // situation must be added at the same place in this table, the reverse one and the descriptions.
  return EnumeradoToStr(t, {"1", "2", "3", "4"},
                        {sLoteNaoProcessado, sLoteProcessadoErro, sLoteProcessadoAviso, sLoteProcessadoSucesso});
}

TSituacaoLoteRps TVexaNFSeProviderEL::StrToSituacaoLoteRps(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, {"1", "2", "3", "4"},
                        {sLoteNaoProcessado, sLoteProcessadoErro, sLoteProcessadoAviso, sLoteProcessadoSucesso});
}

std::string TVexaNFSeProviderEL::SituacaoLoteRpsToDescr(TSituacaoLoteRps t) {
  return EnumeradoToStr(
      t,
      {"Lote Não Processado", "Lote Processado com Erro", "Lote Processado com Aviso", "Lote Processado com Sucesso"},
      {sLoteNaoProcessado, sLoteProcessadoErro, sLoteProcessadoAviso, sLoteProcessadoSucesso});
}

// This and the three conversions that follow only forward to the el functions, so a change to the
// mapping belongs there.
std::string TVexaNFSeProviderEL::RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t) {
  return el::RegimeEspecialTributacaoToStr(t);
}

TnfseRegimeEspecialTributacao TVexaNFSeProviderEL::StrToRegimeEspecialTributacao(bool& ok, std::string_view s) {
  return el::StrToRegimeEspecialTributacao(ok, s);
}

std::string TVexaNFSeProviderEL::SituacaoTributariaToStr(TnfseSituacaoTributaria t) {
  return el::SituacaoTributariaToStr(t);
}

TnfseSituacaoTributaria TVexaNFSeProviderEL::StrToSituacaoTributaria(bool& ok, std::string_view s) {
  return el::StrToSituacaoTributaria(ok, s);
}

std::string TVexaNFSeProviderEL::SituacaoTributariaDescricao(TnfseSituacaoTributaria t) {
  switch (t) {
    case stRetencao:
      return "Retido";
    case stNormal:
      return "Não Retido";
    // Any other value has no description here and yields an empty string.
    default:
      return {};
  }
}

}  // namespace vexa
