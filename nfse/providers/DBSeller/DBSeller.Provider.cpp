/*
 * Holds both DBSeller versions: their registrations, their service descriptions and the places
 * where they depart from the ABRASF families. Each Familia returns a description built once, which
 * the inherited code uses for envelopes and answers. Version 1 makes its namespace from the
 * service address, while version 2.04 takes it from the catalogue. Both look for a service-level
 * error block before falling back to the inherited reading of messages.
 */
#include "DBSeller.Provider.hpp"

#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"

namespace vexa {

using abrasf::Elemento;

namespace {

// Both versions register under the same proDBSeller, so the layout version alone tells them apart:
// ve100 gives the first provider and ve204 the second.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderDBSeller> RegDBSeller(proDBSeller, {ve100});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderDBSeller204> RegDBSeller204(proDBSeller, {ve204});

// The path of the service under the host of its address, followed by the environment.
constexpr const char* CaminhoServicoDBSeller = "/webservice/index/";

// Both services: a well-formed answer is read as received (the walk decodes the answer
// carried in "return" one level); the text steps mend one that is not.
const std::vector<TPassoLimpeza> LimpezaDBSeller = {TPassoLimpeza(lpCorpoSoap), TPassoLimpeza(lpParseText),
                                                    TPassoLimpeza(lpRemoverDeclaracaoXML),
                                                    TPassoLimpeza(lpRemoverPrefixosDesnecessarios)};

// Starts from the standard version 1 operations and leaves out tmGerar. The loop moves entries out
// of a temporary list, so nothing shared is changed.
TFamiliaABRASFv1 MontarFamiliaDBSeller() {
  TFamiliaABRASFv1 f;
  // "e:<Operation>", no action, the answer under "return".
  for (TOperacaoFamilia& o : OperacoesPadraoABRASFv1("e:", std::nullopt, neOperacao, "return"))
    if (o.Metodo != tmGerar) f.Operacoes.push_back(std::move(o));
  f.Corpo = {ftCDATA, "", "xml", crNenhuma};
  // "e" is declared by the client, from the operation's address.
  f.Limpeza = LimpezaDBSeller;

  TConfigFamiliaABRASF& c = f.Config;
  c.Assinar = {&TConfigAssinar::LoteRps};
  c.IncluirURI = false;

  // -1 keeps RegimeEspecialTributacao out of the RPS; it is set through a pointer to member, so
  // the writer class needs no override.
  f.Escritor.Ocorrencias = {{&TNFSeW_ABRASFv1::NrOcorrRegimeEspecialTributacao, -1}};
  return f;
}

// Unlike version 1, this keeps tmGerar, sends the message escaped instead of as CDATA and declares
// "e" here. The four operations excluded in the loop keep their standard answer names.
TFamiliaABRASF MontarFamiliaDBSeller204() {
  TFamiliaABRASF f;
  f.Operacoes = OperacoesPadraoABRASFv2("e:", std::nullopt, neOperacao, "return");
  // Several operations answer in "return" alone.
  for (TOperacaoFamilia& o : f.Operacoes)
    if (o.Metodo != tmRecepcionar && o.Metodo != tmConsultarLote && o.Metodo != tmConsultarNFSeServicoPrestado &&
        o.Metodo != tmCancelarNFSe)
      o.Respostas = {"return"};
  f.Corpo = {ftEscapado, "", "xml", crNenhuma};
  f.Namespaces = {{"e", TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace)}};
  f.Limpeza = LimpezaDBSeller;

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.04";
  c.NameSpace = TTextoFamilia::Fixo(NameSpaceABRASFv1);
  c.ConsultaPorFaixaPreencherNumNfseFinal = true;
  c.Assinar = {&TConfigAssinar::LoteRps};
  return f;
}

// The service-level error block, the root itself or its child: one error with its code
// and message, when the message is not empty. False when the answer has no such block.
bool LerErroWebService(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response) {
  // Looks at the root and its direct children only; a block nested deeper is not found.
  TVexaXmlNode* Erro =
      RootNode->LocalName() == "ErroWebServiceResposta" ? RootNode : Filho(RootNode, "ErroWebServiceResposta");
  if (Erro == nullptr) return false;
  const std::string Mensagem = LerStr(Erro, "MensagemErro");
  // With an empty message no error is added, yet the result is still true, so the callers skip the
  // ABRASF reading as well.
  if (!Mensagem.empty()) {
    TNFSeEventoCollectionItem& item = Response.Erros().New();
    item.Codigo = LerStr(Erro, "CodigoErro");
    item.Descricao = Mensagem;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Version 1

std::string TVexaNFSeXWebserviceDBSeller::GetNamespace() const {
  // One trailing slash is dropped because the path begins with its own: a base of "host/" in
  // production gives "host/webservice/index/producao". The empty test must come first, since
  // back() on an empty string is undefined.
  std::string base = GetBaseUrl();
  if (!base.empty() && base.back() == '/') base.pop_back();
  return base + CaminhoServicoDBSeller + (Contexto().Producao ? "producao" : "homologacao");
}

// Declares the prefix "e" that the version 1 operation names carry. The address goes through
// ParseText because it ends up inside a quoted XML attribute.
std::vector<std::string> TVexaNFSeXWebserviceDBSeller::GetNamespaces() {
  return {"xmlns:e=\"" + ParseText(GetNamespace(), false) + "\""};
}

const TFamiliaABRASFv1& TVexaNFSeProviderDBSeller::Familia() const {
  static const TFamiliaABRASFv1 f = MontarFamiliaDBSeller();
  return f;
}

void TVexaNFSeProviderDBSeller::Configuracao() {
  TVexaNFSeProviderFamiliaV1::Configuracao();
  ConfigGeral().Identificador.clear();
}

// A child named AListTag takes precedence: when it exists, the error block is not even looked for.
// Without it, a block that is found ends the reading, and otherwise the inherited method handles
// the answer.
void TVexaNFSeProviderDBSeller::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                       const std::string& AListTag, const std::string& AMessageTag) {
  if (RootNode == nullptr) return;
  if (Filho(RootNode, AListTag) == nullptr && LerErroWebService(RootNode, Response)) return;
  TVexaNFSeProviderFamiliaV1::ProcessarMensagemErros(RootNode, Response, AListTag, AMessageTag);
}

// ---------------------------------------------------------------------------------------
// Version 2.04

const TFamiliaABRASF& TVexaNFSeProviderDBSeller204::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaDBSeller204();
  return f;
}

// The inherited configuration runs first, so the cleared attributes and GerarPrestadorLoteRps are
// not overwritten by it.
void TVexaNFSeProviderDBSeller204::Configuracao() {
  TVexaNFSeProviderFamilia::Configuracao();
  ConfigGeral().Identificador.clear();
  ConfigWebServices().AtribVerLote.clear();
  ConfigMsgDados().GerarPrestadorLoteRps = true;
}

// Nests two request elements: the outer one carries the prefix and the namespace, the inner
// ConsultarNfseEnvio has no prefix. Inside it the provider's identification comes before the
// filters in Params.Xml.
void TVexaNFSeProviderDBSeller204::GerarMsgDadosConsultaNFSeServicoPrestado(TNFSeConsultaNFSeResponse& Response,
                                                                            TNFSeParamsResponse& Params) {
  const std::string& P = Params.Prefixo;
  const std::string Prestador = Elemento(P, "Prestador", IdentificacaoEmitente(Params.Prefixo2));
  Response.ArquivoEnvio = Elemento(P, "ConsultarNfseServicoPrestadoEnvio",
                                   Elemento("", "ConsultarNfseEnvio", Prestador + Params.Xml), Params.NameSpace);
}

// Follows the same order as version 1 but falls back to the version 2 family, so a change to the
// precedence belongs in both methods.
void TVexaNFSeProviderDBSeller204::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                          const std::string& AListTag,
                                                          const std::string& AMessageTag) {
  if (RootNode == nullptr) return;
  if (Filho(RootNode, AListTag) == nullptr && LerErroWebService(RootNode, Response)) return;
  TVexaNFSeProviderFamilia::ProcessarMensagemErros(RootNode, Response, AListTag, AMessageTag);
}

}  // namespace vexa
