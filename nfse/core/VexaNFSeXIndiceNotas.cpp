#include "VexaNFSeXIndiceNotas.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

TIndiceNotas::TIndiceNotas(TNotasFiscais& ANotas) {
  for (int i = 0; i < ANotas.Count(); ++i) Incluir(*ANotas.Items(i));
}

TNotaFiscal* TIndiceNotas::PorRps(const std::string& ANumero) const { return Achar(FRps, ANumero); }
TNotaFiscal* TIndiceNotas::PorNfse(const std::string& ANumero) const { return Achar(FNfse, ANumero); }

void TIndiceNotas::Incluir(TNotaFiscal& ANota) {
  const TNFSe& n = ANota.NFSe();
  if (!Trim(n.IdentificacaoRps.Numero).empty()) FRps.emplace(Chave(n.IdentificacaoRps.Numero), &ANota);
  if (!Trim(n.Numero).empty()) FNfse.emplace(Chave(n.Numero), &ANota);
}

std::string TIndiceNotas::Chave(const std::string& ANumero) {
  const std::string t = Trim(ANumero);
  if (t.empty() || OnlyNumber(t) != t) return t;
  const size_t p = t.find_first_not_of('0');
  return p == std::string::npos ? "0" : t.substr(p);
}

TNotaFiscal* TIndiceNotas::Achar(const TMapa& AMapa, const std::string& ANumero) {
  const std::string chave = Chave(ANumero);
  if (chave.empty()) return nullptr;
  const auto i = AMapa.find(chave);
  return i == AMapa.end() ? nullptr : i->second;
}

}  // namespace vexa
