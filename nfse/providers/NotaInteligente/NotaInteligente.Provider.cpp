/*
 * Describes the family as data and lets the shared ABRASF provider act on it: the kit's standard
 * operation table is cut down to five entries, then the body, namespace, cleaning and signing
 * settings are filled in. Familia hands that description out, Configuracao adjusts the general
 * settings, and a namespace-scope object registers the class under proNotaInteligente.
 */
#include "NotaInteligente.Provider.hpp"

#include <algorithm>

#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaNotaInteligente() {
  TFamiliaABRASF f;
  f.Operacoes = OperacoesPadraoABRASFv2("", "", neOperacao, "");
  // Erases by exclusion: an operation added to the standard table stays out until it is named
  // here.
  std::erase_if(f.Operacoes, [](const TOperacaoFamilia& o) {
    return o.Metodo != tmRecepcionar && o.Metodo != tmGerar && o.Metodo != tmConsultarLote &&
           o.Metodo != tmCancelarNFSe && o.Metodo != tmSubstituirNFSe;
  });
  // No response tags: the whole answer, cleaned, is read.
  for (TOperacaoFamilia& o : f.Operacoes) o.Respostas.clear();
  f.Corpo = {ftEscapado, "", "Body", crNenhuma};
  f.Namespaces = {{"", TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace)}};
  f.Limpeza = {{lpCorpoSoap}, {lpRemoverIdentacao}, {lpRemoverCaracteresDesnecessarios}};

  TConfigFamiliaABRASF& c = f.Config;
  c.ModoEnvio = meLoteAssincrono;
  using S = TVexaNFSeXServicosDispobilizados;
  c.ServicosRetirados = {&S::EnviarLoteSincrono, &S::ConsultarRps, &S::ConsultarFaixaNfse,
                         &S::ConsultarServicoPrestado, &S::ConsultarServicoTomado};
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::RpsSubstituirNFSe};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderNotaInteligente200> RegNotaInteligente(
    proNotaInteligente);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderNotaInteligente200::Familia() const {
  // Built on the first call and kept, so the returned reference stays valid.
  static const TFamiliaABRASF f = MontarFamiliaNotaInteligente();
  return f;
}

void TVexaNFSeProviderNotaInteligente200::Configuracao() {
  TVexaNFSeProviderFamilia::Configuracao();
  ConfigGeral().ConsultaNFSe = false;
}

}  // namespace vexa
