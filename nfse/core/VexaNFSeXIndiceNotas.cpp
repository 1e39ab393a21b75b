#include "VexaNFSeXIndiceNotas.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Two stated values agree; a blank one agrees with any.
bool Concordam(const std::string& A, const std::string& B) { return A.empty() || B.empty() || A == B; }

// A CPF/CNPJ by its digits, without leading zeros: the request carries it zero-filled,
// the invoice may hold it without them.
std::string Documento(const std::string& ACpfCnpj) { return TIndiceNotas::Chave(OnlyNumber(ACpfCnpj)); }

std::string Prestador(const TNFSe& ANFSe) { return Documento(ANFSe.Prestador.IdentificacaoPrestador.CpfCnpj); }

// A series as the services compare it: blanks around it and the case of its letters do
// not count ("a" sent is the "A" answered).
std::string Serie(const std::string& ASerie) { return TIndiceNotas::Chave(AnsiUpperCase(ASerie)); }

// The type where it is stated: a blank or "none" (trNone) on either side matches any.
bool TiposConcordam(const std::optional<TTipoRPS>& AResposta, TTipoRPS ANota) {
  return !AResposta || *AResposta == trNone || ANota == trNone || *AResposta == ANota;
}

}  // namespace

TIndiceNotas::TIndiceNotas(TNotasFiscais& ANotas, bool ATextoExato) : FTextoExato(ATextoExato) {
  for (int i = 0; i < ANotas.Count(); ++i) {
    TNotaFiscal* nota = ANotas.Items(i);
    const TNFSe& n = nota->NFSe();
    if (std::string k = ChaveNumero(n.IdentificacaoRps.Numero); !k.empty()) FRps[k].push_back(nota);
    if (std::string k = ChaveNumero(n.Numero); !k.empty()) FNfse[k].push_back(nota);
  }
}

template <class TConfere>
TNotaFiscal* TIndiceNotas::Achar(TMapa& AMapa, const std::string& ANumero, const TConfere& AConfere) {
  const std::string chave = ChaveNumero(ANumero);
  if (chave.empty()) return nullptr;
  const auto i = AMapa.find(chave);
  if (i == AMapa.end()) return nullptr;
  std::vector<TNotaFiscal*>& candidatas = i->second;
  for (auto c = candidatas.begin(); c != candidatas.end();) {
    TNotaFiscal* nota = *c;
    // An invoice matched already (by this key or the other) is not looked at again.
    if (FTomadas.count(nota) != 0) {
      c = candidatas.erase(c);
      continue;
    }
    if (AConfere(nota->NFSe())) {
      candidatas.erase(c);
      FTomadas.insert(nota);
      return nota;
    }
    ++c;
  }
  return nullptr;
}

TNotaFiscal* TIndiceNotas::PorRps(const TRpsDaResposta& ARps) {
  const std::string serie = Serie(ARps.Serie);
  const std::string prestador = Documento(ARps.CnpjPrestador);
  const std::string nfse = Chave(ARps.NumeroNfse);
  return Achar(FRps, ARps.Numero, [&](const TNFSe& n) {
    return Concordam(serie, Serie(n.IdentificacaoRps.Serie)) && TiposConcordam(ARps.Tipo, n.IdentificacaoRps.Tipo) &&
           Concordam(prestador, Prestador(n)) && Concordam(nfse, Chave(n.Numero));
  });
}

TNotaFiscal* TIndiceNotas::PorNfse(const std::string& ANumero, const std::string& ACnpjPrestador) {
  const std::string prestador = Documento(ACnpjPrestador);
  return Achar(FNfse, ANumero, [&](const TNFSe& n) { return Concordam(prestador, Prestador(n)); });
}

void TIndiceNotas::Tomar(const TNotaFiscal* ANota) {
  if (ANota) FTomadas.insert(ANota);
}

std::string TIndiceNotas::ChaveNumero(const std::string& ANumero) const {
  return FTextoExato ? Trim(ANumero) : Chave(ANumero);
}

std::string TIndiceNotas::Chave(const std::string& ANumero) {
  const std::string t = Trim(ANumero);
  if (t.empty() || OnlyNumber(t) != t) return t;
  const size_t p = t.find_first_not_of('0');
  return p == std::string::npos ? "0" : t.substr(p);
}

TNfseDaResposta::TNfse TNfseDaResposta::Identificacao(const TNFSe& ANFSe) {
  const TIdentificacao& p = ANFSe.Prestador.IdentificacaoPrestador;
  return {Trim(ANFSe.CodigoVerificacao), Documento(p.CpfCnpj), TIndiceNotas::Chave(p.InscricaoMunicipal)};
}

TNotaFiscal* TNfseDaResposta::Achar(const TNFSe& ANFSe) const {
  const auto i = FPorNumero.find(TIndiceNotas::Chave(ANFSe.Numero));
  if (i == FPorNumero.end()) return nullptr;
  const TNfse n = Identificacao(ANFSe);
  for (const TNfse& r : i->second) {
    const bool codigo = !n.Codigo.empty() && !r.Codigo.empty();
    const bool documento = !n.Documento.empty() && !r.Documento.empty();
    const bool inscricao = !n.Inscricao.empty() && !r.Inscricao.empty();
    if (!codigo && !documento && !inscricao) continue;
    if ((codigo && n.Codigo != r.Codigo) || (documento && n.Documento != r.Documento) ||
        (inscricao && n.Inscricao != r.Inscricao))
      continue;
    return r.Nota;
  }
  return nullptr;
}

void TNfseDaResposta::Registrar(TNotaFiscal& ANota) {
  const TNFSe& n = ANota.NFSe();
  const std::string numero = TIndiceNotas::Chave(n.Numero);
  if (numero.empty()) return;
  TNfse r = Identificacao(n);
  r.Nota = &ANota;
  std::vector<TNfse>& registradas = FPorNumero[numero];
  // Registered again: by all it states now (what it stated before is part of that), so
  // that a listing differing from what it has come to state is never taken for it.
  for (TNfse& e : registradas)
    if (e.Nota == r.Nota) {
      e = std::move(r);
      return;
    }
  registradas.push_back(std::move(r));
}

void TNfseDaResposta::GuardarLidosComoZero(const TNotaFiscal& ANota, std::vector<TValorLidoComoZero>&& AValores) {
  if (AValores.empty()) return;
  std::vector<TValorLidoComoZero>& v = FLidosComoZero[&ANota];
  for (TValorLidoComoZero& a : AValores) v.push_back(std::move(a));
}

std::vector<TValorLidoComoZero> TNfseDaResposta::TirarLidosComoZero(const TNotaFiscal& ANota) {
  std::vector<TValorLidoComoZero> r;
  if (FLidosComoZero.empty()) return r;
  const auto i = FLidosComoZero.find(&ANota);
  if (i == FLidosComoZero.end()) return r;
  r = std::move(i->second);
  FLidosComoZero.erase(i);
  return r;
}

}  // namespace vexa
