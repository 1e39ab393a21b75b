/*
 * Derives the family from the standard ABRASF version 2 one, changing the answer names, the
 * cleaning and the settings that differ, and registers the provider.
 */
#include "Futurize.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaFuturize() {
  TFamiliaABRASF f = FamiliaPadraoABRASFv2();
  // Only the synchronous lot has its answer names replaced; the other operations keep the standard
  // ones.
  for (TOperacaoFamilia& o : f.Operacoes)
    if (o.Metodo == tmRecepcionarSincrono) o.Respostas = {"outputXML", "EnviarLoteRpsResposta"};
  f.Limpeza = {{lpCorpoSoap}, {lpRemoverCDATA}, {lpRemoverCaracteresDesnecessarios}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.02";
  c.ModoEnvio = meUnitario;
  c.UseCertificateHTTP = false;
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::CancelarNFSe, &TConfigAssinar::RpsGerarNFSe};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderFuturize202> RegFuturize(proFuturize);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderFuturize202::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaFuturize();
  return f;
}

void TVexaNFSeProviderFuturize202::Configuracao() {
  TVexaNFSeProviderFamilia::Configuracao();
  // Follows the base configuration, which would otherwise have the last word on this element.
  ConfigMsgDados().LoteRpsSincrono().DocElemento = "EnviarLoteRpsEnvio";
}

}  // namespace vexa
