/*
 * Registers the test provider classes with the provider manager through namespace-scope objects,
 * each tying a class to a provider and, for some, to particular versions.
 */
#include "FamiliaTeste.hpp"

#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"

namespace vexa::teste {

void TVexaNFSeProviderBetha202Teste::Configuracao() {
  // The base setup runs first so that the assignments below have the last word.
  TVexaNFSeXProvider::Configuracao();
  ConfigGeral().Identificador = "id";
  ConfigWebServices().VersaoDados = "2.02";
}

namespace {
using M = TVexaNFSeXProviderManager;
const M::TRegistro<TVexaNFSeProviderBethaTeste> RegBetha(proBetha, {ve100});
const M::TRegistro<TVexaNFSeProviderBetha202Teste> RegBetha202(proBetha, {ve202});
const M::TRegistro<TVexaNFSeProviderTinusTeste> RegTinus(proTinus, {ve100, ve101});
const M::TRegistro<TVexaNFSeProviderAgiliTeste> RegAgili(proAgili);
}  // namespace

}  // namespace vexa::teste
