/*
 * Takes the standard ABRASF version 2 operations and adjusts only the names their answers are
 * looked up under. One catalogue value serves both as the "ns2" binding and as the message
 * namespace, so the two cannot drift apart.
 */
#include "Mitra.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaMitra() {
  const TTextoFamilia esquema = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoXMLNameSpace);
  TFamiliaABRASF f;
  f.Operacoes = OperacoesPadraoABRASFv2("ns2:", std::nullopt);
  for (TOperacaoFamilia& o : f.Operacoes) {
    o.Respostas.insert(o.Respostas.begin(), "return");
    // The last name is the ABRASF answer element, replaced for this query; "return" went in at the
    // front and is untouched.
    if (o.Metodo == tmConsultarNFSePorFaixa) o.Respostas.back() = "ConsultarNfsePorFaixaResposta";
  }
  f.Namespaces = {{"ns2", esquema}};

  TConfigFamiliaABRASF& c = f.Config;
  c.UseCertificateHTTP = false;
  c.NameSpace = esquema;
  // The installation's schema file; validation on for every operation.
  c.Schema = "rps_importacao_manual.xsd";
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderMitra200> RegMitra(proMitra);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderMitra200::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaMitra();
  return f;
}

}  // namespace vexa
