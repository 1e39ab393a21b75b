/*
 * Builds the settings that adapt the shared ABRASF version 1 provider to this service: operations,
 * namespace, answer clean-up, signatures and writer options.
 */
#include "ISSNatal.Provider.hpp"

#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderISSNatal> RegISSNatal(proISSNatal);

TFamiliaABRASFv1 MontarFamiliaISSNatal() {
  TFamiliaABRASFv1 f;
  // Keeps the standard operations except tmGerar.
  for (TOperacaoFamilia& o : OperacoesPadraoABRASFv1("wsn:", std::nullopt))
    if (o.Metodo != tmGerar) f.Operacoes.push_back(std::move(o));
  f.Namespaces = {{"wsn", TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace)}};
  f.Limpeza = {TPassoLimpeza(lpCorpoSoap), TPassoLimpeza(lpParseText)};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = std::string("1");
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe};

  // A rate of 5 is written as 0.05.
  f.Escritor.DivAliq100 = true;
  f.Escritor.Ocorrencias = {{&TNFSeW_ABRASFv1::NrOcorrBaseCalc, 1}};
  return f;
}

}  // namespace

const TFamiliaABRASFv1& TVexaNFSeProviderISSNatal::Familia() const {
  // Built on the first call; later calls return the same object.
  static const TFamiliaABRASFv1 f = MontarFamiliaISSNatal();
  return f;
}

}  // namespace vexa
