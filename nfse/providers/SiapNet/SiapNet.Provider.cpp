/*
 * Starts from the standard ABRASF version 2 description, replaces the asynchronous lot's answer
 * names, the cleaning steps and the list of signed elements, and registers the provider for one
 * layout version.
 */
#include "SiapNet.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaSiapNet() {
  TFamiliaABRASF f = FamiliaPadraoABRASFv2();
  // f is an object of its own, so these changes do not reach the standard family.
  for (TOperacaoFamilia& o : f.Operacoes)
    if (o.Metodo == tmRecepcionar) o.Respostas = {"outputXML", "RecepcionarLoteRpsResposta"};
  f.Limpeza = {{lpCorpoSoap},
               {lpParseText},
               {lpRemoverDeclaracaoXML},
               {lpRemoverCaracteresDesnecessarios},
               {lpRemoverIdentacao}};
  f.Config.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::RpsGerarNFSe};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSiapNet200> RegSiapNet200(proSiapNet, {ve200});

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderSiapNet200::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaSiapNet();
  return f;
}

}  // namespace vexa
