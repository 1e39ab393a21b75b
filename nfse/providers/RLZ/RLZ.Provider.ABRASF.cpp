// The RLZ family's ABRASF 2.03 layout as a description on the ABRASF version 2 kit.
#include "RLZ.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

// Registered under the same proRLZ as the own layout, which takes ve100; the version decides which
// provider serves the municipality.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderRLZ203> RegRLZ203(proRLZ, {ve203});

// Starts from a blank description, not the standard one, so operations, action, body, namespaces
// and cleaning all have to be filled here.
TFamiliaABRASF MontarFamiliaRLZ203() {
  TFamiliaABRASF f;
  f.Operacoes = OperacoesPadraoABRASFv2("nfse:", "/");
  f.AcaoBase = TTextoFamilia::Fixo(CNameSpaceWebServiceABRASF);
  f.Corpo = {ftEscapado, "nfseCabecMsg", "nfseDadosMsg", crNenhuma};
  // This prefix must match the "nfse:" given to the operations above, or the envelope would use an
  // unbound prefix.
  f.Namespaces = {{"nfse", TTextoFamilia::Fixo(CNameSpaceWebServiceABRASF)}};
  f.Limpeza = {{lpCorpoSoap}, {lpParseText}, {lpRemoverDeclaracaoXML}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.03";
  c.UseCertificateHTTP = false;
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps};
  return f;
}

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderRLZ203::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaRLZ203();
  return f;
}

}  // namespace vexa
