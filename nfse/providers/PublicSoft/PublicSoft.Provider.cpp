/*
 * Sends the version 2 messages to a plain HTTP service instead of a SOAP one, with a session token
 * obtained by a call of its own. TratarRetornoGerarToken leaves the token in the response object
 * and later calls read it back in SetHeaders, so a token call has to come before the others.
 * CriarCliente picks the address by operation, and ValidarSchema checks the credentials rather
 * than the message. In a unitary send, PrepararEmitir raises a flag that ConfigurarEscritor reads
 * while the RPS are written.
 */
#include "PublicSoft.Provider.hpp"

#include <algorithm>
#include <cctype>
#include <functional>

#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservices.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaPublicSoft() {
  TFamiliaABRASF f = FamiliaPadraoABRASFv2();
  f.Cliente.Tipo = TClienteFamilia::tcRest;
  // Each message goes bare, without the header; the range query is not offered.
  std::erase_if(f.Operacoes, [](const TOperacaoFamilia& op) { return op.Metodo == tmConsultarNFSePorFaixa; });
  f.Operacoes.push_back({tmGerarToken, {}, {}, {}});
  // Bare messages need neither a wrapping element nor answer names to unwrap; the token operation
  // added above has both empty already.
  for (TOperacaoFamilia& op : f.Operacoes) {
    op.Elementos.clear();
    op.Respostas.clear();
  }
  f.Corpo = TCorpoFamilia{ftXml, "", ""};
  f.Namespaces.clear();
  f.Limpeza = {{lpCorpoSoap},
               {lpParseText},
               {lpRemoverDeclaracaoXML},
               {lpRemoverIdentacao},
               {lpRemoverCaracteresDesnecessarios},
               {lpRemoverPrefixosDesnecessarios}};

  TConfigFamiliaABRASF& c = f.Config;
  c.Assinar = {&TConfigAssinar::Rps,          &TConfigAssinar::LoteRps,           &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::RpsSubstituirNFSe, &TConfigAssinar::SubstituirNFSe};
  c.ServicosRetirados = {&TVexaNFSeXServicosDispobilizados::ConsultarFaixaNfse};
  c.ServicosAcrescentados = {&TVexaNFSeXServicosDispobilizados::GerarToken};
  c.Autenticacao = {&TVexaNFSeXAutenticacao::RequerLogin};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderPublicSoft203> RegPublicSoft(proPublicSoft);

// Palavra must be given in lower case, since the text alone is lowered. The unsigned char
// parameter keeps bytes above 127, as in accented text, valid for tolower.
bool ContemSemCaixa(std::string Texto, std::string_view Palavra) {
  std::transform(Texto.begin(), Texto.end(), Texto.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return Texto.find(Palavra) != std::string::npos;
}

// The first element named Nome (letter case ignored) below ANo, depth first.
const TVexaXmlNode* PrimeiroElemento(const TVexaXmlNode* ANo, std::string_view Nome) {
  for (const TVexaXmlNode* c : ANo->Childrens()) {
    if (c->NodeType() != ntElement) continue;
    // Equal length plus containment amounts to equality without regard to case: Mensagem matches
    // mensagem, while the 15-letter MensagemRetorno is refused by its size.
    if (c->LocalName().size() == Nome.size() && ContemSemCaixa(c->LocalName(), Nome)) return c;
    if (const TVexaXmlNode* r = PrimeiroElemento(c, Nome)) return r;
  }
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

const char* TVexaNFSeXWebservicePublicSoft203::Caminho(TMetodo AMetodo) {
  switch (AMetodo) {
    case tmRecepcionar:
    case tmTeste: return "/api/enviar-lote-rps-envio";
    case tmRecepcionarSincrono: return "/api/enviar-lote-rps-sincrono-envio";
    case tmGerar: return "/api/gerar-nfse-envio";
    case tmConsultarLote: return "/api/consultar-lote-rps-envio";
    case tmConsultarNFSePorRps: return "/api/consultar-nfse-rps-envio";
    case tmConsultarNFSeServicoPrestado: return "/api/consultar-nfse-servico-prestado-envio";
    case tmConsultarNFSeServicoTomado: return "/api/consultar-nfse-servico-tomado-envio";
    case tmCancelarNFSe: return "/api/cancelar-nfse-envio";
    case tmSubstituirNFSe: return "/api/substituir-nfse-envio";
    case tmGerarToken: return "/api/gerar-token";
    // CriarCliente appends the result to the base address, so the empty default leaves that
    // address as it is.
    default: return "";
  }
}

void TVexaNFSeXWebservicePublicSoft203::SetHeaders(THttpHeader& aHeaderReq) {
  const TVexaNFSeXWebserviceDados d = Dados();
  // Both carry credentials (the city's password, the access key or the session token).
  aHeaderReq.AddCredentialHeader("codigoCidade", d.WSSenha);
  // The token call has no session token to show yet, so it identifies itself with the access key
  // instead.
  aHeaderReq.AddCredentialHeader("token", FMetodo == tmGerarToken
                                              ? d.WSChaveAcesso
                                              : abrasf::Componente(FPDFeOwner).WebService().GerarToken().Token);
  if (Contexto().Producao) aHeaderReq.AddHeader("producao", "true");
}

std::string TVexaNFSeXWebservicePublicSoft203::MontarCorpo(const TOperacaoFamilia& AOperacao,
                                                            const std::string& ACabecalho, const std::string& AMSG) {
  std::string corpo = TVexaNFSeXWebserviceFamiliaABRASF::MontarCorpo(AOperacao, ACabecalho, AMSG);
  if (AOperacao.Metodo == tmRecepcionar) corpo = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + corpo;
  return corpo;
}

std::string TVexaNFSeXWebservicePublicSoft203::TratarXmlRetornado(const std::string& aXML) {
  if (aXML.find('<') == std::string::npos || aXML.find('>') == std::string::npos)
    return ListaMensagemRetornoTexto(aXML);
  return TVexaNFSeXWebserviceFamiliaABRASF::TratarXmlRetornado(aXML);
}

std::string TVexaNFSeXWebservicePublicSoft203::MascararCredenciais(const std::string& ATexto) {
  std::string r = TVexaNFSeXWebserviceFamiliaABRASF::MascararCredenciais(ATexto);
  if (FPDFeOwner == nullptr) return r;
  // The answer being masked can hold a new token that is not yet stored, so it has to be taken
  // from the text itself rather than from the component.
  if (FMetodo == tmGerarToken && !ATexto.empty()) {
    // The answer of the token call: plain text is the token, in XML its messages.
    if (r.find('<') == std::string::npos) return "********";
    const std::string token = SeparaDados(r, "Mensagem", false, true);
    return MascararSegredos(r, {token});
  }
  return MascararSegredos(r, {abrasf::Componente(FPDFeOwner).WebService().GerarToken().Token});
}

// ---------------------------------------------------------------------------------------
// Provider

const TFamiliaABRASF& TVexaNFSeProviderPublicSoft203::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaPublicSoft();
  return f;
}

void TVexaNFSeProviderPublicSoft203::Configuracao() {
  TVexaNFSeProviderFamiliaABRASFv2::Configuracao();
  ConfigSchemas().Validar = false;
  ConfigGeral().Autenticacao().RequerChaveAcesso = true;
}

void TVexaNFSeProviderPublicSoft203::PrepararEmitir(TNFSeEmiteResponse& Response) {
  // The destructor drops the flag on every way out, an exception included, so a later lot on the
  // same provider does not inherit the unitary form.
  struct Restaurar {
    bool& Valor;
    ~Restaurar() { Valor = false; }
  } restaurar{FRpsSemNameSpace};
  FRpsSemNameSpace = Response.ModoEnvio == meUnitario;
  TVexaNFSeProviderFamilia::PrepararEmitir(Response);
}

void TVexaNFSeProviderPublicSoft203::ConfigurarEscritor(TNFSeWClass& AEscritor) const {
  TVexaNFSeProviderFamilia::ConfigurarEscritor(AEscritor);
  if (FRpsSemNameSpace) AEscritor.GerarNSRps = false;
}

void TVexaNFSeProviderPublicSoft203::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  // A lot keeps its main namespace; the secondary one and the Id attribute are removed in both
  // modes, before the base call composes the message from Params.
  if (Response.ModoEnvio == meUnitario) Params.NameSpace.clear();
  Params.NameSpace2.clear();
  Params.IdAttr.clear();
  TVexaNFSeProviderFamiliaABRASFv2::GerarMsgDadosEmitir(Response, Params);
}

void TVexaNFSeProviderPublicSoft203::PrepararConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) {
  AdicionarErro(Response, Cod999, MsgServicoNaoImplementado("Consultar NFSe Por Faixa"));
}

void TVexaNFSeProviderPublicSoft203::PrepararGerarToken(TNFSeGerarTokenResponse& Response) {
  // Cleared up front, so a failed call leaves no earlier token that could pass for a new one.
  Response.Token.clear();
  Response.ArquivoEnvio.clear();
}

void TVexaNFSeProviderPublicSoft203::TratarRetornoGerarToken(TNFSeGerarTokenResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Root) {
    // The root is tested apart because PrimeiroElemento looks only below the node it is given. The
    // root's name must match exactly, while deeper ones may differ in case.
    const TVexaXmlNode* m = Root->LocalName() == "Mensagem" ? Root : PrimeiroElemento(Root, "mensagem");
    const std::string texto = m ? Trim(m->Content()) : std::string();
    // A text such as Erro ao autenticar is lowered and contains erro, so it counts as a failure.
    // An empty text does not contain it and enters this branch, where the token stays empty and an
    // error is recorded.
    if (!ContemSemCaixa(texto, "erro")) {
      Response.Token = texto;
      if (texto.empty()) AdicionarErro(Response, Cod213, Desc213);
      return;
    }
    const int antes = Response.Erros().Count();
    ProcessarMensagemErros(Root, Response);
    // A message outside the ABRASF list still tells of the failure.
    if (Response.Erros().Count() == antes) AdicionarErro(Response, "", texto);
  });
}

void TVexaNFSeProviderPublicSoft203::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  const TConfiguracoesNFSe* cfg = ConfiguracoesNFSe();
  const TEmitenteConfNFSe* e = cfg ? &cfg->Geral().Emitente() : nullptr;
  // A missing configuration counts as a missing password, so the null pointer is tested before the
  // field is read.
  if (e == nullptr || Trim(e->WSSenha).empty()) AdicionarErro(Response, Cod120, Desc120);
  if (aMetodo == tmGerarToken && (e == nullptr || Trim(e->WSChaveAcesso).empty()))
    AdicionarErro(Response, Cod124, Desc124);
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderPublicSoft203::CriarCliente(TMetodo AMetodo,
                                                                                    const std::string& AURL) {
  // For tmGerar the base address gets /api/gerar-nfse-envio appended, so it is expected without a
  // trailing slash.
  return TVexaNFSeProviderFamilia::CriarCliente(AMetodo, AURL + TVexaNFSeXWebservicePublicSoft203::Caminho(AMetodo));
}

}  // namespace vexa
