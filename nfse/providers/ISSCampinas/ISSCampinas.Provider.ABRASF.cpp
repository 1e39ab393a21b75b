// The ISSCampinas family's ABRASF 2.03 layout as a description on the ABRASF version 2
// kit.
#include "ISSCampinas.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

// Both layouts register under proISSCampinas; the version list tells them apart, ve203 here and
// ve100 for the family's own layout, so the two lists must not overlap.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderISSCampinas203> RegISSCampinas203(proISSCampinas,
                                                                                            {ve203});

TFamiliaABRASF MontarFamiliaISSCampinas203() {
  TFamiliaABRASF f = FamiliaMensagemXmlABRASFv2();
  f.Limpeza = {{lpConverteANSItoUTF8}, {lpRemoverDeclaracaoXML}, {lpCorpoSoap}, {lpRemoverPrefixosDesnecessarios}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.03";
  c.NameSpace = TTextoFamilia::Fixo("");
  // The doubled backslashes make this the four characters \s\n as plain text, not a blank and a
  // line break.
  c.QuebradeLinha = "\\s\\n";
  // Each entry is a pointer to a member of TConfigAssinar, so a message left out of this list is
  // not requested for signing here.
  c.Assinar = {&TConfigAssinar::Rps,
               &TConfigAssinar::LoteRps,
               &TConfigAssinar::RpsGerarNFSe,
               &TConfigAssinar::ConsultarLote,
               &TConfigAssinar::ConsultarNFSeRps,
               &TConfigAssinar::ConsultarNFSePorFaixa,
               &TConfigAssinar::ConsultarNFSeServicoPrestado,
               &TConfigAssinar::ConsultarNFSeServicoTomado,
               &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsSubstituirNFSe,
               &TConfigAssinar::SubstituirNFSe};
  return f;
}

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderISSCampinas203::Familia() const {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // for callers.
  static const TFamiliaABRASF f = MontarFamiliaISSCampinas203();
  return f;
}

}  // namespace vexa
