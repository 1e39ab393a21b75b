/*
 * Describes the Prodata family on top of the standard version 2 operations and registers its
 * provider; the description is built on the first call to Familia and shared afterwards.
 */
#include "Prodata.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaProdata() {
  const TTextoFamilia servico = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace);
  TFamiliaABRASF f;
  f.Operacoes = OperacoesPadraoABRASFv2("ser:", "/");
  // For the range query the last answer name alone changes; the names before it stay as the
  // standard list gives them, and back() needs that list to be non-empty.
  for (TOperacaoFamilia& o : f.Operacoes)
    if (o.Metodo == tmConsultarNFSePorFaixa) o.Respostas.back() = "ConsultarNfsePorFaixaResposta";
  f.AcaoBase = servico;
  f.Namespaces = {{"ser", servico}};
  f.Limpeza = {{lpCorpoSoap}, {lpParseTextAnsi}, {lpRemoverIdentacao}, {lpRemoverDeclaracaoXML}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.01";
  c.ModoEnvio = meLoteAssincrono;
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::RpsSubstituirNFSe};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderProdata201> RegProdata(proProdata);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderProdata201::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaProdata();
  return f;
}

}  // namespace vexa
