/*
 * Adapts ABRASF 2.03 requests to a service that names its message roots differently. The kit
 * builds and validates the request in plain ABRASF form; ValidarSchema then has FormaServicoCitta
 * strip the default namespace, rename the root from a table and, for lots, rename the RPS
 * wrappers. The order matters because the renamed message no longer has the names the ABRASF
 * validation works on. A request whose shape is not recognised becomes an error on the response
 * instead of being rewritten.
 */
#include "Citta.Provider.hpp"

#include <string_view>

#include "VexaDFe.Conversao.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Starts from the standard version 2 operations and changes only what differs for this service.
TFamiliaABRASF MontarFamiliaCitta() {
  TFamiliaABRASF f;
  // The message is the body; the answer is the body's content.
  f.Operacoes = OperacoesPadraoABRASFv2("", "/");
  // The wrapper element names and answer names are emptied for every operation, since the message
  // goes into the body unwrapped.
  for (TOperacaoFamilia& o : f.Operacoes) {
    o.Elementos.clear();
    o.Respostas.clear();
  }
  f.Corpo = {ftXml, "", "", crNenhuma};
  f.AcaoBase = TTextoFamilia::Fixo(CNameSpaceWebServiceABRASF);
  // The prefix declared here must stay the one used in the service names of RaizesCitta; otherwise
  // the renamed root would have an undeclared prefix.
  f.Namespaces = {{"nfse", TTextoFamilia::Fixo(CNameSpaceWebServiceABRASF)}};
  f.Config.VersaoDados = "2.03";
  return f;
}

// One row of the renaming table: the operation, the root it must have and the root it gets.
struct TRaizCitta {
  TMetodo Metodo;
  std::string_view Raiz;     // the ABRASF request's root
  std::string_view Servico;  // its name for the service
};
// Each method stands in one row only, so the search in FormaServicoCitta can stop at its first
// match. Most rows just gain the prefix, but the two lot sends and the range query also change the
// name itself.
constexpr TRaizCitta RaizesCitta[] = {
    {tmRecepcionar, "EnviarLoteRpsEnvio", "nfse:RecepcionarLoteRpsEnvio"},
    {tmRecepcionarSincrono, "EnviarLoteRpsSincronoEnvio", "nfse:RecepcionarLoteRpsSincronoEnvio"},
    {tmGerar, "GerarNfseEnvio", "nfse:GerarNfseEnvio"},
    {tmConsultarLote, "ConsultarLoteRpsEnvio", "nfse:ConsultarLoteRpsEnvio"},
    {tmConsultarNFSePorRps, "ConsultarNfseRpsEnvio", "nfse:ConsultarNfseRpsEnvio"},
    {tmConsultarNFSePorFaixa, "ConsultarNfseFaixaEnvio", "nfse:ConsultarNfsePorFaixaEnvio"},
    {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestadoEnvio", "nfse:ConsultarNfseServicoPrestadoEnvio"},
    {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomadoEnvio", "nfse:ConsultarNfseServicoTomadoEnvio"},
    {tmCancelarNFSe, "CancelarNfseEnvio", "nfse:CancelarNfseEnvio"},
    {tmSubstituirNFSe, "SubstituirNfseEnvio", "nfse:SubstituirNfseEnvio"},
};

// AXml with its root element renamed from ADe to APara (start and end tag); nullopt when
// the root is not ADe. '<' never stands in text, so the first start tag past the prolog
// is the root's and the last end tag its end.
std::optional<std::string> RenomearRaiz(const std::string& AXml, std::string_view ADe, std::string_view APara) {
  // Skips the XML declaration, comments and other "<!" marks to reach the first real start tag.
  size_t inicio = AXml.find('<');
  while (inicio != std::string::npos && (AXml.compare(inicio, 2, "<?") == 0 || AXml.compare(inicio, 2, "<!") == 0)) {
    // A comment may contain '>', so it is skipped up to "-->"; the other marks end at their first
    // '>'.
    const size_t fim = AXml.compare(inicio, 4, "<!--") == 0 ? AXml.find("-->", inicio) : AXml.find('>', inicio);
    inicio = fim == std::string::npos ? fim : AXml.find('<', fim);
  }
  if (inicio == std::string::npos || AXml.compare(inicio + 1, ADe.size(), ADe) != 0) return std::nullopt;
  const size_t aposNome = inicio + 1 + ADe.size();
  // The character after the name must end it, or a longer name that merely begins with ADe would
  // be taken for the root.
  if (aposNome >= AXml.size() || std::string_view(" \t\r\n/>").find(AXml[aposNome]) == std::string_view::npos)
    return std::nullopt;
  const size_t fimInicial = AXml.find('>', aposNome);
  if (fimInicial == std::string::npos) return std::nullopt;
  std::string r = AXml;
  // A root written as an empty element has no end tag to rename.
  if (AXml[fimInicial - 1] != '/') {
    const std::string fechamento = "</" + std::string(ADe) + ">";
    const size_t fim = r.rfind(fechamento);
    if (fim == std::string::npos || fim < fimInicial) return std::nullopt;
    // The end tag is replaced before the start tag: turning "GerarNfseEnvio" into
    // "nfse:GerarNfseEnvio" adds five characters, which would shift the position found for the
    // end.
    r.replace(fim, fechamento.size(), "</" + std::string(APara) + ">");
  }
  r.replace(inicio + 1, ADe.size(), APara);
  return r;
}

}  // namespace

std::optional<std::string> FormaServicoCitta(const std::string& AEnvio, TMetodo AMetodo) {
  // Done first, because the wrapper search below expects "<Rps><InfDecla" with no attribute in
  // between.
  std::string r = TrocarNasMarcas(AEnvio, std::string(" xmlns=\"") + NameSpaceABRASFv2 + "\"", "");
  for (const TRaizCitta& l : RaizesCitta) {
    // A method without a row leaves the loop untouched and gets the text returned at the end.
    if (l.Metodo != AMetodo) continue;
    std::optional<std::string> renomeado = RenomearRaiz(r, l.Raiz, l.Servico);
    if (!renomeado) return std::nullopt;
    r = std::move(*renomeado);
    if (AMetodo != tmRecepcionar && AMetodo != tmRecepcionarSincrono) return r;
    // The wrapper of each RPS (no attribute once the declaration is gone), at its start
    // and at its end; '<' and '>' never stand in text.
    const std::string_view abre = "<Rps><InfDecla", fecha = "Servico></Rps>";
    // Both patterns are checked before either is replaced, so a lot is never returned with only
    // one side of its wrappers renamed.
    if (r.find(abre) == std::string::npos || r.find(fecha) == std::string::npos) return std::nullopt;
    // The inner Rps, which is not directly followed by "<InfDecla", keeps its capital.
    r = FastStringReplace(r, abre, "<rps><InfDecla", rfReplaceAll);
    return FastStringReplace(r, fecha, "Servico></rps>", rfReplaceAll);
  }
  return r;
}

const TFamiliaABRASF& TVexaNFSeProviderCitta203::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaCitta();
  return f;
}

void TVexaNFSeProviderCitta203::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  TVexaNFSeProviderFamilia::ValidarSchema(Response, aMetodo);
  // The validation's own errors stand alone; a request already refused is not converted.
  if (Response.Erros().Count() > 0) return;
  const std::optional<std::string> forma = FormaServicoCitta(Response.ArquivoEnvio, aMetodo);
  if (!forma) {
    AdicionarErro(Response, Cod800,
                  std::string(Desc800) + "a mensagem não tem a forma que o serviço do provedor Citta espera.");
    return;
  }
  // The callback ignores the text it is handed, since the new form was already worked out from
  // ArquivoEnvio above.
  ReescreverEnvio(Response, [&](const std::string&) { return *forma; });
}

// stRetencao comes first because the first value is the result for unrecognised text, unlike in
// the Centi family, where it is stNormal.
TnfseSituacaoTributaria TVexaNFSeProviderCitta203::StrToSituacaoTributaria(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, {"1", "0", "2", ""}, {stRetencao, stNormal, stSubstituicao, stNenhum});
}

namespace {
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderCitta203> RegCitta(proCitta);
}  // namespace

}  // namespace vexa
