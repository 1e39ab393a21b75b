/*
 * Describes the Rio de Janeiro service to the version 1 kit and splits the unitary request between
 * two namespaces after its validation. ValidarSchema lets the base check the message first and
 * then rewrites the stored request, so the text sent is not the text that was validated. The
 * municipal namespace comes from the catalogue's service namespace, resolved for the environment
 * in use.
 */
#include "ISSRio.Provider.hpp"

#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// The path of the municipal schema's namespace on the service's host.
constexpr const char* CaminhoSchemaISSRio = "/WSNacional/XSD/1/nfse_pcrj_v01.xsd";

TTextoFamilia NameSpaceServico() { return TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace); }

TFamiliaABRASFv1 MontarFamiliaISSRio() {
  TFamiliaABRASFv1 f;
  f.Operacoes = OperacoesPadraoABRASFv1("", "");
  UsarCorpoInputXML(f, NameSpaceServico());
  f.GerarNfse = rgCompNfse;

  TConfigFamiliaABRASF& c = f.Config;
  c.QuebradeLinha = "\r\n";
  // The GerarNfse text is rewritten after it is built, which would invalidate a signature made
  // over it earlier; only the cancellation is listed.
  c.Assinar = {&TConfigAssinar::CancelarNFSe};

  f.Escritor.DivAliq100 = true;
  f.Escritor.FormItemLServico = filsSemFormatacao;
  return f;
}

// " xmlns=\"" + the namespace + "\"".
std::string Declaracao(const std::string& ANameSpace) { return " xmlns=\"" + abrasf::Valor(ANameSpace) + "\""; }

// The message with the ABRASF declaration of its GerarNfseEnvio start tag replaced by
// the municipal one, and the ABRASF declaration put first on every InfRps start tag.
// Only markup is touched: a '<' in text is always escaped.
std::string TrocarNameSpace(const std::string& AXml, const std::string& ANameSpaceAbrasf,
                            const std::string& ANameSpaceMunicipal) {
  std::string r = AXml;
  const size_t raiz = r.find("<GerarNfseEnvio");
  if (raiz != std::string::npos) {
    const size_t fim = r.find('>', raiz);
    const std::string de = Declaracao(ANameSpaceAbrasf), para = Declaracao(ANameSpaceMunicipal);
    // The search may run past the start tag, so the position is compared with the tag's closing
    // '>': a declaration found on a later element is left alone.
    const size_t p = r.find(de, raiz);
    if (p != std::string::npos && p < fim) r.replace(p, de.size(), para);
  }
  const std::string tag = "<InfRps";
  std::string saida;
  saida.reserve(r.size() + 64);
  size_t ultimo = 0;
  for (size_t p = r.find(tag); p != std::string::npos; p = r.find(tag, p + tag.size())) {
    const size_t depois = p + tag.size();
    // A longer name that merely begins with InfRps is skipped. "ultimo" does not move then, so the
    // skipped text is copied along with the next piece or the tail.
    if (depois >= r.size() || (r[depois] != ' ' && r[depois] != '>' && r[depois] != '/')) continue;
    // Copying stops right after the tag name, which puts the declaration ahead of existing
    // attributes: <InfRps Id="1"> becomes <InfRps xmlns="..." Id="1">.
    saida.append(r, ultimo, depois - ultimo);
    saida += Declaracao(ANameSpaceAbrasf);
    ultimo = depois;
  }
  saida.append(r, ultimo, std::string::npos);
  return saida;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderISSRio> RegISSRio(proISSRio);

}  // namespace

const TFamiliaABRASFv1& TVexaNFSeProviderISSRio::Familia() const {
  static const TFamiliaABRASFv1 f = MontarFamiliaISSRio();
  return f;
}

std::string TVexaNFSeProviderISSRio::NameSpaceSchema() const {
  return NameSpaceNoHost(ContextoFamilia().Resolver(NameSpaceServico()), CaminhoSchemaISSRio);
}

void TVexaNFSeProviderISSRio::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  TVexaNFSeProviderFamiliaV1::ValidarSchema(Response, aMetodo);
  if (aMetodo != tmGerar) return;
  const std::string municipal = NameSpaceSchema();
  // Without a municipal namespace the request stays as the base left it.
  if (municipal.empty()) return;
  // Taken from the message's own settings, because the replacement on the root works only where
  // the declaration matches this text exactly.
  const std::string abrasf = ConfigMsgDados().GerarNFSe().xmlns;
  ReescreverEnvio(Response, [&](const std::string& x) { return TrocarNameSpace(x, abrasf, municipal); });
}

}  // namespace vexa
