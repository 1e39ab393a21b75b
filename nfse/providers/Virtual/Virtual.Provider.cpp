/*
 * Derives the family's table from the standard ABRASF version 2 one, changing the actions, the
 * answer names and a few settings, and registers the provider under proVirtual while the program's
 * static objects are built.
 */
#include "Virtual.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaVirtual() {
  struct Linha {
    TMetodo Metodo;
    const char* Acao;
  };
  static const Linha Acoes[] = {
      {tmRecepcionar, "RECEPCIONARLOTERPS"},
      {tmRecepcionarSincrono, "RECEPCIONARLOTERPSSINCRONO"},
      {tmGerar, "GERARNFSE"},
      {tmConsultarLote, "CONSULTARLOTERPS"},
      {tmConsultarNFSePorFaixa, "CONSULTARNFSEFAIXA"},
      {tmConsultarNFSePorRps, "CONSULTARNFSEPORRPS"},
      {tmConsultarNFSeServicoPrestado, "CONSULTARNFSESERVICOPRESTADO"},
      {tmConsultarNFSeServicoTomado, "CONSULTARNFSESERVICOTOMADO"},
      {tmCancelarNFSe, "CANCELARNFSE"},
      {tmSubstituirNFSe, "SUBSTITUIRNFSE"},
  };
  TFamiliaABRASF f = FamiliaPadraoABRASFv2();
  f.AcaoBase = TTextoFamilia::Fixo(std::string(CNameSpaceWebServiceABRASF) + "action/awsnfsebarradogarcas.");
  for (TOperacaoFamilia& o : f.Operacoes) {
    // An operation without a row in Acoes keeps the action of the standard table.
    for (const Linha& l : Acoes)
      if (l.Metodo == o.Metodo) o.Acao = l.Acao;
    // Going in first, "return" heads the list, and back() below has an element to replace.
    o.Respostas.insert(o.Respostas.begin(), "return");
    if (o.Metodo == tmConsultarNFSePorFaixa) o.Respostas.back() = "ConsultarNfsePorFaixaResposta";
  }

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.02";
  c.UseCertificateHTTP = false;
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderVirtual202> RegVirtual(proVirtual);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderVirtual202::Familia() const {
  // Built on the first call and shared by all providers of this class.
  static const TFamiliaABRASF f = MontarFamiliaVirtual();
  return f;
}

}  // namespace vexa
