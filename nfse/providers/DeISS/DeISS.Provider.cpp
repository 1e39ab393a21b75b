/*
 * Describes the DeISS family by taking the standard ABRASF version 2 family and replacing what
 * differs, and registers the provider under proDeISS at start-up. Familia() hands out that one
 * description.
 */
#include "DeISS.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaDeISS() {
  TFamiliaABRASF f = FamiliaPadraoABRASFv2();
  f.Operacoes = OperacoesPadraoABRASFv2("tns:", "");
  f.AcaoBase = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoSoapAction).Obrigatorio(false);
  f.Namespaces = {{"tns", TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace)}};
  f.Limpeza = {{lpConverteANSItoUTF8},  {lpRemoverDeclaracaoXML}, {lpCorpoSoap},
               {lpParseTextAnsi},       {lpRemoverDeclaracaoXML}};

  // A reference into f, so what is set through it leaves with the returned family.
  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.03";
  c.Assinar = {&TConfigAssinar::Rps,          &TConfigAssinar::LoteRps,           &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::RpsSubstituirNFSe, &TConfigAssinar::SubstituirNFSe};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderDeISS203> RegDeISS(proDeISS);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderDeISS203::Familia() const {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const TFamiliaABRASF f = MontarFamiliaDeISS();
  return f;
}

}  // namespace vexa
