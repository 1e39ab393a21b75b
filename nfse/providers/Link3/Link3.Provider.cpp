/*
 * Builds the family's table from the standard ABRASF version 2 operations, then adapts the action
 * and answer names of each row. Familia builds it at its first call and returns that same constant
 * object from then on.
 */
#include "Link3.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaLink3() {
  TFamiliaABRASF f;
  f.Operacoes = OperacoesPadraoABRASFv2("tns:", "", neOperacaoMinuscula);
  for (TOperacaoFamilia& o : f.Operacoes) {
    // Four is the length of "tns:", so "tns:recepcionarLoteRps" gives "recepcionarLoteRps";
    // another prefix would need another offset.
    o.Acao = o.Elementos.front().substr(4);  // the element's local name
    o.Respostas.insert(o.Respostas.begin(), "return");
    if (o.Metodo == tmConsultarNFSePorFaixa) o.Respostas.back() = "ConsultarNfsePorFaixaResposta";
  }
  f.Corpo = {ftEscapado, "", "", crNenhuma};
  f.Namespaces = {{"tns", TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace)}};

  f.Config.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
                      &TConfigAssinar::RpsGerarNFSe};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderLink3200> RegLink3(proLink3);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderLink3200::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaLink3();
  return f;
}

}  // namespace vexa
