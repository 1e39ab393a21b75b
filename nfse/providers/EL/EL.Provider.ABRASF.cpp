// The EL family's ABRASF 2.04 layout as a description on the ABRASF version 2 kit.
#include "EL.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderEL204> RegEL204(proEL, {ve204});

TFamiliaABRASF MontarFamiliaEL204() {
  TFamiliaABRASF f = FamiliaPadraoABRASFv2();
  // "nfse:RecepcionarLoteRps" around the standard "nfse:RecepcionarLoteRpsRequest"; the
  // answer's body element ("RecepcionarLoteRpsResponse") holds "outputXML".
  for (TOperacaoFamilia& o : f.Operacoes) o.Elementos.insert(o.Elementos.begin(), "nfse:" + o.Acao.substr(1));
  f.Corpo.Forma = ftCDATA;
  f.Limpeza = {{lpCorpoSoap}, {lpParseText}, {lpRemoverDeclaracaoXML}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.04";
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps};
  c.ConsultaPorFaixaPreencherNumNfseFinal = true;
  return f;
}

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderEL204::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaEL204();
  return f;
}

}  // namespace vexa
