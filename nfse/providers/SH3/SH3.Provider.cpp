/*
 * Describes the family as the standard ABRASF version 2 one with its own cleaning, line break and
 * signing, and lets the municipality's parameters choose the element that holds the answer.
 */
#include "SH3.Provider.hpp"

#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaSH3() {
  TFamiliaABRASF f = FamiliaPadraoABRASFv2();
  f.Limpeza = {{lpCorpoSoap},
               {lpRemoverIdentacao},
               {lpRemoverCDATA},
               {lpRemoverDeclaracaoXML},
               {lpRemoverCaracteresDesnecessarios}};

  TConfigFamiliaABRASF& c = f.Config;
  c.QuebradeLinha = "&lt;br&gt";
  // Replaces the whole signing list, so the lot is its single entry.
  c.Assinar = {&TConfigAssinar::LoteRps};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSH3200> RegSH3(proSH3);

}  // namespace

std::string TVexaNFSeXWebserviceSH3200::GetResponseTag() const {
  const TVexaNFSeXConfigParams* p = Contexto().Params;
  // Without parameters, or with a value of blanks, the result is empty and GetResponseTags keeps
  // the row's own tags.
  return p ? Trim(p->ValorParametro("ResponseTag")) : std::string();
}

std::vector<std::string> TVexaNFSeXWebserviceSH3200::GetResponseTags(const TOperacaoFamilia& AOperacao) {
  std::vector<std::string> r = AOperacao.Respostas;
  const std::string tag = GetResponseTag();
  // Only the first tag is replaced: {"outputXML", "X"} with ResponseTag "return" gives {"return",
  // "X"}. The test for an empty list must stay, since front() on an empty vector is undefined.
  if (!r.empty() && !tag.empty()) r.front() = tag;
  return r;
}

const TFamiliaABRASF& TVexaNFSeProviderSH3200::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaSH3();
  return f;
}

}  // namespace vexa
