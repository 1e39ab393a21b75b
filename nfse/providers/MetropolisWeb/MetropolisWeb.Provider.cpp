/*
 * Derives the family's table from the standard ABRASF version 1 operations, widening each row with
 * the inner request element and two more answer names. The table is built once, at the first
 * Familia call.
 */
#include "MetropolisWeb.Provider.hpp"

#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderMetropolisWeb> RegMetropolisWeb(proMetropolisWeb);

TFamiliaABRASFv1 MontarFamiliaMetropolisWeb() {
  TFamiliaABRASFv1 f;
  // "end:<Operation>" / "<Operation>Request"; "<Operation>Response" / "outputXML" / the
  // ABRASF answer element.
  for (TOperacaoFamilia& o : OperacoesPadraoABRASFv1("end:", std::nullopt, neOperacao, "")) {
    // The single RPS is not offered, so its row never reaches the table.
    if (o.Metodo == tmGerar) continue;
    // Drops the four characters of "end:", so "end:CancelarNfse" would give "CancelarNfse" and
    // from it "CancelarNfseRequest" and "CancelarNfseResponse".
    const std::string operacao = o.Elementos.front().substr(4);
    o.Elementos.push_back(operacao + "Request");
    o.Respostas.insert(o.Respostas.begin(), {operacao + "Response", "outputXML"});
    f.Operacoes.push_back(std::move(o));
  }
  f.Namespaces = {{"end", TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace)}};
  f.Limpeza = {TPassoLimpeza(lpCorpoSoap), TPassoLimpeza(lpParseText), TPassoLimpeza(lpRemoverDeclaracaoXML)};

  TConfigFamiliaABRASF& c = f.Config;
  c.QuebradeLinha = "&#xd;";
  c.UseCertificateHTTP = false;
  c.Identificador = "id";
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe};

  f.Escritor.Ocorrencias = {{&TNFSeW_ABRASFv1::NrOcorrAliquota, 1}};
  return f;
}

}  // namespace

const TFamiliaABRASFv1& TVexaNFSeProviderMetropolisWeb::Familia() const {
  static const TFamiliaABRASFv1 f = MontarFamiliaMetropolisWeb();
  return f;
}

}  // namespace vexa
