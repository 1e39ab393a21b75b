/*
 * Describes the Horus services as data for the shared ABRASF version 1 kit and adds the one thing
 * that varies by municipality, the service URI. MontarFamiliaHorus fills the operation table, the
 * body form and the answer clean-up once, and Familia hands that description to the kit. At
 * sending time the client resolves the alias and the domain, checks both as host names and derives
 * the "ser" declaration and the SOAP action from the same URI.
 */
#include "Horus.Provider.hpp"

#include <cctype>

#include "VexaBase.hpp"
#include "VexaNFSeXConversao.Provedor.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderBase.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderHorus> RegHorus(proHorus);

// Alias and domain are descriptions of where a text comes from, not the texts. The client's
// context resolves them per request, which is why one shared family can serve different
// municipalities and environments.
TTextoFamilia AliasCidade() { return TTextoFamilia::ParametroEmProducao("AliasCidade", "teste"); }
TTextoFamilia Dominio() { return TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace); }

TFamiliaABRASFv1 MontarFamiliaHorus() {
  struct Linha {
    TMetodo Metodo;
    const char* Envio;
    const char* Resposta;
  };
  static const Linha Linhas[] = {
      {tmRecepcionar, "EnviarLoteRpsEnvio", "EnviarLoteRpsResposta"},
      {tmConsultarLote, "ConsultarLoteRpsEnvio", "ConsultarLoteRpsResposta"},
      {tmConsultarSituacao, "ConsultarSituacaoLoteRpsEnvio", "ConsultarSituacaoLoteRpsResposta"},
      {tmConsultarNFSePorRps, "ConsultarNfseRpsEnvio", "ConsultarNfseRpsResposta"},
      {tmConsultarNFSe, "ConsultarNfseEnvio", "ConsultarNfseResposta"},
      {tmCancelarNFSe, "CancelarNfseEnvio", "CancelarNfseResposta"},
  };
  TFamiliaABRASFv1 f;
  // Each row yields the body element, the action and the answer path. The cancellation row gives
  // "ser:CancelarNfseEnvio", the action name "CancelarNfseEnvio" and the path "return" then
  // "CancelarNfseResposta".
  for (const Linha& l : Linhas)
    f.Operacoes.push_back({l.Metodo, {std::string("ser:") + l.Envio}, l.Envio, {"return", l.Resposta}});
  f.Corpo = {ftEscapado, "", "xml", crNenhuma};
  // The "ser" declaration and the action base are the client's (the service URI).
  f.Exigidos = {AliasCidade(), Dominio()};
  f.Limpeza = {TPassoLimpeza(lpCorpoSoap), TPassoLimpeza(lpParseText), TPassoLimpeza(lpRemoverIdentacao),
               TPassoLimpeza(lpRemoverDeclaracaoXML)};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "1.00";
  c.NameSpace = TTextoFamilia::Fixo(NameSpaceABRASFv2);
  return f;
}

// Letters, digits and hyphens, 1 to 63 of them, neither first nor last a hyphen.
bool RotuloHost(std::string_view r) {
  if (r.empty() || r.size() > 63 || r.front() == '-' || r.back() == '-') return false;
  // The cast matters for accented letters: their bytes may be negative as char, and std::isalnum
  // is undefined for negative values other than EOF.
  for (char ch : r)
    if (std::isalnum(static_cast<unsigned char>(ch)) == 0 && ch != '-') return false;
  return true;
}

// Checks the text label by label between dots. In "a..b" the second label is empty and fails, as
// does the one after a trailing dot; a single label without any dot passes.
bool NomeHost(std::string_view h) {
  if (h.empty() || h.size() > 253) return false;
  for (size_t p = 0;;) {
    const size_t ponto = h.find('.', p);
    if (!RotuloHost(h.substr(p, ponto == std::string_view::npos ? std::string_view::npos : ponto - p))) return false;
    if (ponto == std::string_view::npos) return true;
    p = ponto + 1;
  }
}

}  // namespace

std::string TVexaNFSeXWebserviceHorus::GetAliasCidade() const { return Trim(Contexto().Resolver(AliasCidade())); }

// The alias is tested before the domain, so with both invalid only the alias is reported. The
// namespace declaration and the SOAP action both come through here, so neither can be built from
// an unchecked name.
std::string TVexaNFSeXWebserviceHorus::ServicoHorus() const {
  const std::string alias = GetAliasCidade();
  const std::string dominio = Trim(Contexto().Resolver(Dominio()));
  const std::string provedor = ProvedorToStr(proHorus);
  // A catalogue value to mend, named with its key (nothing to add, so no correction): no
  // connection error, and nothing is sent.
  if (!RotuloHost(alias))
    throw EVexaNFSeFaltaCatalogo({"O AliasCidade do provedor " + provedor +
                                      " no catálogo de municípios (chave Params) não é um nome de host válido: \"" +
                                      alias + "\".",
                                  ""});
  if (!NomeHost(dominio))
    throw EVexaNFSeFaltaCatalogo({"O NameSpace do provedor " + provedor + " no catálogo de municípios (chave " +
                                      (Contexto().Producao ? "Pro" : "Hom") + "NameSpace) não é um domínio válido: \"" +
                                      dominio + "\".",
                                  ""});
  return "http://" + alias + "." + dominio + "/service?wsdl";
}

std::vector<std::string> TVexaNFSeXWebserviceHorus::GetNamespaces() {
  return {"xmlns:ser=\"" + ServicoHorus() + "\""};
}

std::string TVexaNFSeXWebserviceHorus::GetSoapAction(const TOperacaoFamilia& AOperacao) {
  return ServicoHorus() + "#" + AOperacao.Acao;
}

// Built on the first call and shared by all instances afterwards, so it must hold nothing that
// belongs to one municipality.
const TFamiliaABRASFv1& TVexaNFSeProviderHorus::Familia() const {
  static const TFamiliaABRASFv1 f = MontarFamiliaHorus();
  return f;
}

void TVexaNFSeProviderHorus::Configuracao() {
  TVexaNFSeProviderFamiliaV1::Configuracao();
  ConfigWebServices().AtribVerLote = "versao";
}

}  // namespace vexa
