// The RLZ family's ABRASF 2.03 layout as a description on the ABRASF version 2 kit.
#include "RLZ.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderRLZ203> RegRLZ203(proRLZ, {ve203});

TFamiliaABRASFv2 MontarFamiliaRLZ203() {
  TFamiliaABRASFv2 f;
  f.Operacoes = OperacoesPadraoABRASFv2("nfse:", "/");
  f.AcaoBase = TTextoFamilia::Fixo(CNameSpaceWebServiceABRASF);
  f.Corpo = {ftEscapado, "nfseCabecMsg", "nfseDadosMsg", crNenhuma};
  f.Namespaces = {{"nfse", TTextoFamilia::Fixo(CNameSpaceWebServiceABRASF)}};
  f.Limpeza = {{lpCorpoSoap}, {lpParseText}, {lpRemoverDeclaracaoXML}};

  TConfigFamiliaABRASFv2& c = f.Config;
  c.VersaoDados = "2.03";
  c.UseCertificateHTTP = false;
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps};
  return f;
}

}  // namespace

const TFamiliaABRASFv2& TVexaNFSeProviderRLZ203::Familia() const {
  static const TFamiliaABRASFv2 f = MontarFamiliaRLZ203();
  return f;
}

}  // namespace vexa
