/*
 * Describes the service as one table, made from the ABRASF version 2 defaults by removing
 * operations and replacing names. The inherited provider code works from that table, so behaviour
 * is changed by editing data, not by overriding methods. Familia() hands out the same instance on
 * each call.
 */
#include "eReceita.Provider.hpp"

#include <algorithm>

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaeReceita() {
  TFamiliaABRASF f = FamiliaPadraoABRASFv2();
  f.Operacoes = OperacoesPadraoABRASFv2("nfs:", "");
  // These two operations are also withdrawn through ServicosRetirados below; keep both lists in
  // step.
  std::erase_if(f.Operacoes, [](const TOperacaoFamilia& o) {
    return o.Metodo == tmConsultarNFSeServicoPrestado || o.Metodo == tmConsultarNFSeServicoTomado;
  });
  for (TOperacaoFamilia& o : f.Operacoes)
    if (o.Metodo == tmConsultarNFSePorFaixa) {
      // Replaces the default names; the prefix is written out because this entry is set by hand.
      o.Elementos = {"nfs:ConsultarNfseFaixaRequest"};
      o.Acao = "ConsultarNfseFaixa";
    }
  f.Corpo = {ftEscapado, "nfs:nfseCabecMsg", "nfs:nfseDadosMsg", crNenhuma};
  f.AcaoBase = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoSoapAction);
  f.Namespaces = {{"nfs", TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace)}};
  f.Limpeza = {{lpCorpoSoap}, {lpParseTextAnsi}, {lpRemoverDeclaracaoXML}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.02";
  c.UseCertificateHTTP = false;
  c.ServicosRetirados = {&TVexaNFSeXServicosDispobilizados::ConsultarServicoPrestado,
                         &TVexaNFSeXServicosDispobilizados::ConsultarServicoTomado};
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProvidereReceita202> RegeReceita(proeReceita);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProvidereReceita202::Familia() const {
  // Built once, on the first call, so the returned reference stays valid afterwards.
  static const TFamiliaABRASF f = MontarFamiliaeReceita();
  return f;
}

}  // namespace vexa
