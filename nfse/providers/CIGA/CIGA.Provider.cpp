/*
 * Describes the CIGA service as data for the shared ABRASF version 1 provider and replaces the few
 * steps where its answers differ. The description is built once and read through Familia(). On the
 * way back the client turns an HTML page into an error list, then weighs the HTTP status against
 * the content of the answer. That last step depends on the exchange having stored its status
 * first, and the provider reads the cancellation answer with a path of its own.
 */
#include "CIGA.Provider.hpp"

#include <exception>

#include "VexaHtmlTexto.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

using abrasf::LerResposta;

// The most characters of a page's text that go into the error list.
constexpr int MaxTextoPagina = 500;

// Starts from the family's defaults and changes what differs, so a default changed in the shared
// code reaches CIGA too, unless it is set again below.
TFamiliaABRASFv1 MontarFamiliaCIGA() {
  TFamiliaABRASFv1 f;
  // The cast assigns the base part alone; the members that the version 1 type adds keep their own
  // defaults.
  static_cast<TFamiliaABRASF&>(f) = FamiliaPadraoABRASFv2();
  // Replaces the operations that came with the defaults above, so it must stand before the removal
  // and the renaming below, which edit this list.
  f.Operacoes = OperacoesPadraoABRASFv1("nfse:", "/");
  // No GerarNfse; the query by RPS has an element name of its own.
  std::erase_if(f.Operacoes, [](const TOperacaoFamilia& o) { return o.Metodo == tmGerar; });
  for (TOperacaoFamilia& o : f.Operacoes)
    if (o.Metodo == tmConsultarNFSePorRps) o.Elementos = {"nfse:ConsultarNfseRpsRequest"};
  f.Corpo.Forma = ftCDATA;
  f.Limpeza = {{lpCorpoSoap}, {lpParseText}};
  f.Config.NameSpace = TTextoFamilia::Fixo(NameSpaceABRASFv2);
  // The setting is a pointer to the writer's member with the value for it, which is why the CIGA
  // writer class needs no code.
  f.Escritor.Ocorrencias = {{&TNFSeW_ABRASFv1::NrOcorrCodigoPaisTomador, -1}};
  return f;
}

// The text is lowered first so that the mark matches in any case, and it may stand anywhere in the
// answer, not just at its start.
bool PaginaHTML(const std::string& aXML) { return LowerCase(aXML).find("<!doctype html") != std::string::npos; }

// Gives the page the shape of an ordinary ABRASF error list, so the later reading of messages
// needs no case for HTML.
std::string ListaErroPaginaHTML(const std::string& APagina) {
  static constexpr std::string_view Divisao = "<div class=\"error\">";
  std::string texto;
  if (const size_t i = APagina.find(Divisao); i != std::string::npos) {
    const size_t inicio = i + Divisao.size();
    const size_t fim = APagina.find("</div>", inicio);
    // When the division is never closed, npos is passed on as the length and the text runs to the
    // end of the page.
    texto = TextoVisivelHTML(std::string_view(APagina).substr(inicio, fim == std::string::npos ? fim : fim - inicio));
  }
  // Reached when the page has no error division, and also when that division shows no visible
  // text.
  if (texto.empty()) texto = Trim(Copy(TextoVisivelHTML(APagina), 1, MaxTextoPagina));
  if (texto.empty()) texto = "Página de erro sem texto.";
  return "<a><ListaMensagemRetorno><MensagemRetorno><Codigo></Codigo><Mensagem>" + EscaparTextoXml(texto) +
         "</Mensagem><Correcao></Correcao></MensagemRetorno></ListaMensagemRetorno></a>";
}

// Whether the answer element carries a message of the service.
bool TemMensagem(const std::string& AResposta) {
  // A cheap text test spares the parse when the word is absent. An answer that cannot be parsed
  // counts as having no message.
  if (AResposta.find("Mensagem") == std::string::npos) return false;
  TVexaXmlDocument d;
  try {
    d.LoadFromXml(AResposta);
  } catch (const std::exception&) {
    return false;
  }
  // Breadth first, without recursion.
  std::vector<const TVexaXmlNode*> fila = {d.Root()};
  // The queue grows while it is walked, so it is read by index: push_back may move the elements
  // and would invalidate an iterator.
  for (size_t i = 0; i < fila.size(); ++i) {
    const TVexaXmlNode* n = fila[i];
    if (n == nullptr) continue;
    const std::string nome = n->LocalName();
    // An element whose Mensagem is empty does not count, so an empty error list under a failure
    // status still ends as an invalid answer.
    if ((nome == "MensagemRetorno" || nome == "tcMensagemRetorno") && !LerStr(n, "Mensagem").empty()) return true;
    for (const TVexaXmlNode* f : n->Childrens()) fila.push_back(f);
  }
  return false;
}

// Returns the IdentificacaoNfse node, or null with AFalta naming the outermost missing level. What
// was found before the gap stays in rc: without IdentificacaoNfse, the Id and the cancellation
// code are already filled.
const TVexaXmlNode* LerPedido(const TVexaXmlNode* ANo, const std::string& AIdAttr, TRetCancelamento& rc,
                              std::string& AFalta) {
  const TVexaXmlNode* Pedido = Filho(ANo, "Pedido");
  const TVexaXmlNode* Inf = Filho(Pedido, "InfPedidoCancelamento");
  const TVexaXmlNode* Ident = Filho(Inf, "IdentificacaoNfse");
  AFalta = Pedido == nullptr ? "Pedido" : Inf == nullptr ? "InfPedidoCancelamento" : Ident == nullptr ? "IdentificacaoNfse" : "";
  if (Inf == nullptr) return nullptr;
  const TVexaXmlAttribute* id = Inf->Attributes().Items(AIdAttr);
  rc.Pedido().InfID.ID = id ? Trim(id->Content()) : std::string();
  rc.Pedido().CodigoCancelamento = LerStr(Inf, "CodigoCancelamento");
  if (Ident == nullptr) return nullptr;
  TIdentificacaoNfse& i = rc.Pedido().IdentificacaoNfse;
  i.Numero = LerStr(Ident, "Numero");
  i.Cnpj = LerStr(Ident, "Cnpj");
  i.InscricaoMunicipal = LerStr(Ident, "InscricaoMunicipal");
  i.CodigoMunicipio = LerStr(Ident, "CodigoMunicipio");
  return Ident;
}

// Nothing in this file calls this object; constructing it ties proCIGA to the provider class.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderCIGA> RegCIGA(proCIGA);

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

std::string TVexaNFSeXWebserviceCIGA::TratarXmlRetornado(const std::string& aXML) {
  // The page test comes before the family's clean-up, so those steps never work on HTML.
  if (PaginaHTML(aXML)) return ListaErroPaginaHTML(aXML);
  return TVexaNFSeXWebserviceFamiliaABRASF::TratarXmlRetornado(aXML);
}

// Left empty on purpose: the status is judged in ExtrairRetorno, where the content of the answer
// is known.
void TVexaNFSeXWebserviceCIGA::LevantarExcecaoHttp() {}

void TVexaNFSeXWebserviceCIGA::EnvioInterno(int& HTTPResultCode, int& InternalErrorCode) {
  // Cleared first so that an exchange that throws leaves 0, not the status of the one before it.
  FStatusHttp = 0;
  TVexaNFSeXWebserviceFamiliaABRASF::EnvioInterno(HTTPResultCode, InternalErrorCode);
  FStatusHttp = HTTPResultCode;
}

std::string TVexaNFSeXWebserviceCIGA::ExtrairRetorno(const std::string& ARetorno,
                                                     const std::vector<std::string>& responseTag) {
  std::string r = TVexaNFSeXWebserviceFamiliaABRASF::ExtrairRetorno(ARetorno, responseTag);
  // A status of 0 means unknown and is not an error. So 0, 200 and 202 pass, while 204 or 500 need
  // a message of the service to be accepted.
  const bool erroHttp = FStatusHttp != 0 && (FStatusHttp < 200 || FStatusHttp > 202);
  // The service answered, with a failure status and nothing of its own to say: an answer
  // that is none, not a failure of the connection.
  if (erroHttp && !TemMensagem(r)) throw EVexaNFSeRespostaPrefeitura("Resposta inválida da prefeitura: " + ResumoRetorno());
  return r;
}

// ---------------------------------------------------------------------------------------
// Provider

const TFamiliaABRASFv1& TVexaNFSeProviderCIGA::Familia() const {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const TFamiliaABRASFv1 f = MontarFamiliaCIGA();
  return f;
}

void TVexaNFSeProviderCIGA::Configuracao() {
  TVexaNFSeProviderFamiliaV1::Configuracao();
  // Set after the base's configuration, which could otherwise overwrite it.
  ConfigWebServices().AtribVerLote = "versao";
}

void TVexaNFSeProviderCIGA::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    ProcessarMensagemErros(Root, Response);
    Response.Sucesso = Response.Erros().Count() == 0;
    const TVexaXmlNode* No = FilhoOu(Root, "Cancelamento", "RetCancelamento");
    if (No == nullptr) {
      AdicionarErro(Response, Cod209, Desc209);
      return;
    }
    // The inner node is optional; without it the fields are read straight from the node found
    // above.
    if (const TVexaXmlNode* NfseCancelamento = Filho(No, "NfseCancelamento")) No = NfseCancelamento;

    TRetCancelamento& rc = Response.RetCancelamento();
    rc.DataHora = LerData(No, "DataHoraCancelamento", FpFormatoDataHora);
    // A date of 0 stands for none found, here and in the X204 test below.
    if (rc.DataHora == 0) rc.DataHora = LerData(No, "DataHora", FpFormatoDataHora);

    std::string falta;
    if (LerPedido(No, IdAttrAssinatura(), rc, falta) == nullptr) {
      AdicionarErro(Response, Cod209, std::string(Desc209) + " (" + falta + ")");
      return;
    }
    const TVexaXmlNode* InfConfirmacao = Filho(No, "InfConfirmacaoCancelamento");
    if (InfConfirmacao != nullptr) {
      rc.Sucesso = LerStr(InfConfirmacao, "Sucesso");
      rc.DataHora = LerData(InfConfirmacao, "DataHora", FpFormatoDataHora);
    } else if (rc.DataHora == 0) {
      AdicionarErro(Response, Cod204, Desc204);
    }
  });
}

}  // namespace vexa
