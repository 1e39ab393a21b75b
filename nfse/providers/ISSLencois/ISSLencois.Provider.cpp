/*
 * Connects the component to a SOAP 1.2 service that issues one invoice per request and cancels it.
 * The provider configures the two services, prepares each message and hands the client the
 * issuer's registration and password; the client wraps message and credentials in the operation's
 * element and decodes the result before the provider parses it. Both answers follow one path:
 * errors, then "Retorno" with its link, then "Nota", which is loaded into the component's first
 * invoice. A cancellation therefore needs an invoice to be loaded beforehand.
 */
#include "ISSLencois.Provider.hpp"

#include "ISSLencois.GravarXml.hpp"
#include "ISSLencois.LerXml.hpp"
#include "VexaDFe.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXFamiliaABRASF.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// Constructing this static object links the class to proISSLencois at program start, so nobody has
// to call a registration.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderISSLencois> RegISSLencois(proISSLencois);

constexpr const char* kGeracao = "NotaFiscal-Geracao.xsd";
constexpr const char* kCancelamento = "NotaFiscal-Cancelamento.xsd";

// Only the value goes through abrasf::Valor; the tag is inserted as it stands and must be a
// literal element name.
std::string Texto(const std::string& ATag, const std::string& AValor) {
  return "<" + ATag + ">" + abrasf::Valor(AValor) + "</" + ATag + ">";
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

TVexaNFSeXWebserviceISSLencois::TVexaNFSeXWebserviceISSLencois(TVexaDFe* AOwner, TMetodo AMetodo,
                                                               const std::string& AURL,
                                                               const std::string& ANameSpace,
                                                               const std::string& AInscricao, const std::string& ASenha)
    : TVexaNFSeXWebserviceSoap12(AOwner, AMetodo, AURL, "POST", "application/soap+xml"),
      FNameSpace(ANameSpace),
      FInscricao(AInscricao),
      FSenha(ASenha) {}

// Builds the body both operations share: registration, password and the message, the latter
// carried as the text of "apl2:xml". The registration's element name is a parameter because the
// two operations spell it differently.
std::string TVexaNFSeXWebserviceISSLencois::Enviar(const std::string& AOperacao, const std::string& ATagInscricao,
                                                   const std::string& AMSG) {
  // Keeps the message as it was before the wrapper and the credentials are added.
  FPMsgOrig = AMSG;
  const std::string corpo = "<apl2:" + AOperacao + ">" + Texto("apl2:" + ATagInscricao, FInscricao) +
                            Texto("apl2:validacao", FSenha) + Texto("apl2:xml", AMSG) + "</apl2:" + AOperacao +
                            ">";
  // Namespace and operation are joined with nothing between them, so the catalogue's namespace has
  // to bring its own separator: "ns/" gives "ns/GerarNotaFiscal". The same text is declared for
  // the apl2 prefix, and the answer is looked for in "GerarNotaFiscalResult".
  return Executar(FNameSpace + AOperacao, corpo, {AOperacao + "Result"},
                  {"xmlns:apl2=\"" + abrasf::Valor(FNameSpace) + "\""});
}

// The first argument is ignored, as the operation's element has no place for a header.
std::string TVexaNFSeXWebserviceISSLencois::GerarNFSe(const std::string&, const std::string& AMSG) {
  return Enviar("GerarNotaFiscal", "inscricaoMunicipal", AMSG);
}

std::string TVexaNFSeXWebserviceISSLencois::Cancelar(const std::string&, const std::string& AMSG) {
  return Enviar("CancelarNotaFiscal", "inscricao", AMSG);
}

std::string TVexaNFSeXWebserviceISSLencois::TratarXmlRetornado(const std::string& aXML) {
  std::string r = TVexaNFSeXWebserviceSoap12::TratarXmlRetornado(aXML);
  // The method is not told which operation the answer belongs to, so both result names are tried.
  // The base treatment comes first, and the decoding works on what it returns.
  for (const char* tag : {"GerarNotaFiscalResult", "CancelarNotaFiscalResult"}) r = DecodificarElementoCarregado(r, tag);
  return r;
}

// "validacao" is the element in which Enviar sends the password, so it is masked on top of what
// the base covers. A change of that element's name has to be made in both places.
std::string TVexaNFSeXWebserviceISSLencois::MascararCredenciais(const std::string& ATexto) {
  return MascararElementos(TVexaNFSeXWebserviceSoap12::MascararCredenciais(ATexto), {"validacao"});
}

// ---------------------------------------------------------------------------------------
// Provider

void TVexaNFSeProviderISSLencois::Configuracao() {
  // The base settings go first so that those below prevail over them.
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  g.Identificador.clear();
  g.UseCertificateHTTP = false;
  // Unitary sending matches the services enabled below, which are issuing and cancelling; with
  // ConsultaNFSe off, no query follows a cancellation.
  g.ModoEnvio = meUnitario;
  g.ConsultaNFSe = false;
  g.Autenticacao().RequerCertificado = false;
  g.Autenticacao().RequerLogin = true;
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  s.EnviarUnitario = true;
  s.CancelarNfse = true;
  SetXmlNameSpace(kGeracao);
  TConfigMsgDados& md = GetConfigMsgDados();
  md.LoteRps().InfElemento = "InfDeclaracaoPrestacaoServico";
  md.LoteRps().DocElemento = "Rps";
  // The cancellation has a namespace of its own, equal to its schema's name, while the invoice
  // uses the general one set above.
  md.CancelarNFSe().xmlns = kCancelamento;
  SetNomeXSD("***");
  TConfigSchemas& sc = GetConfigSchemas();
  sc.CancelarNFSe = kCancelamento;
  sc.GerarNFSe = kGeracao;
}

// The generator keeps a pointer to ANFSe, so the invoice must outlive it, and shared_from_this()
// requires the provider itself to be held by a shared_ptr. The reader below has the same
// conditions.
std::unique_ptr<TNFSeWClass> TVexaNFSeProviderISSLencois::CriarGeradorXml(TNFSe& ANFSe) {
  auto w = TNFSeWClass::Criar<TNFSeW_ISSLencois>(shared_from_this());
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderISSLencois::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_ISSLencois>(shared_from_this());
  r->NFSe = &ANFSe;
  return r;
}

// The credentials are copied from the issuer's configuration when the client is created, so each
// client works with the registration and password in force at that moment.
std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderISSLencois::CriarServiceClient(TMetodo AMetodo) {
  const std::string URL = ExigirURL(AMetodo);
  const std::string ns = ExigirChaveCatalogo(WebServiceDoAmbiente().NameSpace, "NameSpace", "ISSLencois");
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  return std::make_unique<TVexaNFSeXWebserviceISSLencois>(Owner(), AMetodo, URL, ns, e.InscMun, e.WSSenha);
}

// The service takes a lone invoice, so the writer's "Nota" is already complete and gets no RPS
// wrapper; GerarMsgDadosEmitir then sends it as the whole message.
std::string TVexaNFSeProviderISSLencois::PrepararRpsParaLote(const std::string& aXml) { return aXml; }

void TVexaNFSeProviderISSLencois::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  Response.ArquivoEnvio = Params.Xml;
}

// Reads the service's own names, with "AvisoTecnico" as the correction. If the list element is
// missing, messages are sought directly under the root. Unlike an absent list, a null root ends
// the call without recording anything.
void TVexaNFSeProviderISSLencois::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                         const std::string& AListTag,
                                                         const std::string& AMessageTag) {
  if (!RootNode) return;
  TVexaXmlNode* lista = Filho(RootNode, AListTag);
  if (!lista) lista = RootNode;
  for (TVexaXmlNode* m : Filhos(lista, AMessageTag)) {
    TNFSeEventoCollectionItem& e = Response.Erros().New();
    e.Codigo = LerStr(m, "Codigo");
    e.Descricao = LerStr(m, "Descricao");
    e.Correcao = LerStr(m, "AvisoTecnico");
    // An error that is plain text, without a "Descricao" child, still gets a description: the
    // element's whole content.
    if (e.Descricao.empty()) e.Descricao = m->Content();
  }
}

void TVexaNFSeProviderISSLencois::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    ProcessarMensagemErros(Raiz, Response, "Erros", "Erro");
    Response.Sucesso = Response.Erros().Count() == 0;
    // One reported error is enough to stop: link and note are not read, and the caller's invoice
    // stays untouched.
    if (!Response.Sucesso) return;
    TVexaXmlNode* retorno = Filho(Raiz, "Retorno");
    if (!retorno) {
      AdicionarErro(Response, Cod201, Desc201);
      return;
    }
    Response.Link = LerLink(retorno, "url");
    TVexaXmlNode* nota = Filho(retorno, "Nota");
    if (!nota) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    TNotasFiscais& notas = abrasf::Componente(FAOwner).NotasFiscais();
    // Unitary sending has one invoice in play, so the answer goes into the first. With an empty
    // list a null is passed in place of the invoice.
    TNotaFiscal& n = CarregarXmlNfse(notas.Count() > 0 ? notas.Items(0) : nullptr, *nota);
    const TNFSe& f = n.NFSe();
    Response.CodigoVerificacao = f.CodigoVerificacao;
    Response.NumeroNota = f.Numero;
    Response.NumeroLote = f.NumeroLote;
    Response.Data = f.DataEmissao;
    Response.DataCanc = f.NfseCancelamento.DataHora;
    Response.NumeroRps = f.IdentificacaoRps.Numero;
    // The address lies in "Retorno", outside the "Nota" that was loaded, so it is copied to the
    // invoice by hand, before the invoice is saved.
    n.NFSe().Link = Response.Link;
    SalvarXmlNfse(n);
  });
}

// Each check returns at its first failure, so a request lacking several fields reports one error
// at a time and leaves ArquivoEnvio unbuilt. NumeroRps is numeric and counts as missing when 0;
// the service knows it as the PAS number.
void TVexaNFSeProviderISSLencois::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  const TInfCancelamento& c = Response.InfCancelamento();
  if (c.NumeroNFSe.empty()) return AdicionarErro(Response, Cod108, Desc108);
  if (c.NumeroRps == 0) return AdicionarErro(Response, Cod102, std::string(Desc102) + " - PAS");
  if (c.DataEmissaoNFSe == 0) return AdicionarErro(Response, Cod122, Desc122);
  if (c.MotCancelamento.empty()) return AdicionarErro(Response, Cod110, Desc110);
  if (c.CodCancelamento.empty()) return AdicionarErro(Response, Cod109, Desc109);
  if (c.CodVerificacao.empty()) return AdicionarErro(Response, Cod117, Desc117);
  // The answer is read into the invoice the caller holds.
  if (abrasf::Componente(FAOwner).NotasFiscais().Count() < 1) return AdicionarErro(Response, Cod002, Desc002);

  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  // The RPS number goes into "PASNF" and the NFS-e number into "NotaNumero"; the date beside the
  // RPS number is the NFS-e's issue date.
  Response.ArquivoEnvio = std::string("<Nota xmlns=\"") + kCancelamento + "\">" + Texto("Versao", "1.1") +
                          Texto("InscricaoMunicipal", Trim(e.InscMun)) + "<PASNF>" +
                          Texto("Numero", std::to_string(c.NumeroRps)) +
                          Texto("Data", FormatDateTime("yyyy-mm-dd", c.DataEmissaoNFSe)) + "</PASNF>" +
                          Texto("NotaNumero", c.NumeroNFSe) + Texto("CodigoValidacao", c.CodVerificacao) +
                          Texto("DescricaoCancelamento", c.MotCancelamento) +
                          Texto("CodigoCancelamento", c.CodCancelamento) + "</Nota>";
}

// Unlike the issuing answer, reported errors do not end the reading: a "Retorno" that came with
// them is still processed, while Sucesso records whether there were any.
void TVexaNFSeProviderISSLencois::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    ProcessarMensagemErros(Raiz, Response, "Erros", "Erro");
    Response.Sucesso = Response.Erros().Count() == 0;
    TVexaXmlNode* retorno = Filho(Raiz, "Retorno");
    if (!retorno) {
      AdicionarErro(Response, Cod201, Desc201);
      return;
    }
    Response.Link = LerLink(retorno, "url");
    TVexaXmlNode* nota = Filho(retorno, "Nota");
    if (!nota) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    TRetCancelamento& ret = Response.RetCancelamento();
    Response.CodigoVerificacao = LerStr(nota, "CodigoValidacao");
    Response.NumeroNota = LerStr(nota, "Numero");
    ret.NumeroNota = Response.NumeroNota;
    // The cancellation is confirmed by the "PAS" inside "Cancelamento", not by the note's mere
    // return. A "Nota" without it records Cod209.
    const TVexaXmlNode* pas = Filho(Filho(nota, "Cancelamento"), "PAS");
    if (pas) {
      Response.Data = LerData(pas, "DataGeracao", tcDat);
      Response.DataCanc = Response.Data;
      // Two dates are kept apart: the response carries the day the PAS was generated, the
      // cancellation result the day and time it was processed.
      ret.DataHora = LerData(pas, "DataProcessamento", tcDatHor);
      ret.Situacao = "Nota Cancelada";
      ret.Sucesso = "NFS-e Cancelada com Sucesso";
      ret.MsgCanc = "NFS-e Cancelada com Sucesso";
    } else {
      AdicionarErro(Response, Cod209, Desc209);
    }
    TNotasFiscais& notas = abrasf::Componente(FAOwner).NotasFiscais();
    // Done whether or not the PAS was found, so the invoice held by the caller takes the state the
    // service returned, its "Situacao" included.
    CarregarXmlNfse(notas.Count() > 0 ? notas.Items(0) : nullptr, *nota);
  });
}

}  // namespace vexa
