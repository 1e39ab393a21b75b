/*
 * Keeps a table of creation functions indexed by provider and layout version. Registrar fills it,
 * normally through static TRegistro objects before main, and both GetProvider overloads read it,
 * the one-argument form taking its indexes from the configuration.
 */
#include "VexaNFSeXProviderManager.hpp"

#include <array>

#include "VexaDFe.hpp"
#include "VexaNFSeXConfiguracoes.hpp"

namespace vexa {

namespace {

// Takes ve204 as the highest version; a higher one is refused everywhere until this constant is
// raised.
constexpr size_t kNumVersoes = static_cast<size_t>(ve204) + 1;
using TTabela = std::array<std::array<TVexaNFSeXProviderManager::TCriarProvedor, kNumVersoes>, TnfseProvedorCount>;

// Built on first use, so registrations of any translation unit find it ready.
TTabela& Tabela() {
  static TTabela t{};
  return t;
}

bool Valido(TnfseProvedor p, TVersaoNFSe v) {
  return static_cast<int>(p) < TnfseProvedorCount && static_cast<size_t>(v) < kNumVersoes;
}

}  // namespace

bool TVexaNFSeXProviderManager::Registrar(TnfseProvedor Provedor, std::initializer_list<TVersaoNFSe> Versoes,
                                          TCriarProvedor ACriar) {
  if (Provedor == proNenhum || ACriar == nullptr || static_cast<int>(Provedor) >= TnfseProvedorCount) return false;
  auto& linha = Tabela()[Provedor];
  bool todos = true;
  auto registrar = [&](TVersaoNFSe v) {
    // A refused version does not stop the others: with ve202 taken, {ve202, ve204} still registers
    // ve204 and returns false. Repeating a version within one list also gives false.
    if (static_cast<size_t>(v) >= kNumVersoes || linha[v] != nullptr)
      todos = false;
    else
      linha[v] = ACriar;
  };
  if (Versoes.size() == 0)
    for (size_t v = 0; v < kNumVersoes; ++v) registrar(static_cast<TVersaoNFSe>(v));
  else
    for (TVersaoNFSe v : Versoes) registrar(v);
  return todos;
}

bool TVexaNFSeXProviderManager::Registrado(TnfseProvedor Provedor, TVersaoNFSe Versao) {
  return Valido(Provedor, Versao) && Tabela()[Provedor][Versao] != nullptr;
}

IVexaNFSeXProviderPtr TVexaNFSeXProviderManager::GetProvider(TVexaDFe* VexaNFSe, TnfseProvedor Provedor,
                                                            TVersaoNFSe Versao) {
  if (!Valido(Provedor, Versao)) return nullptr;
  TCriarProvedor criar = Tabela()[Provedor][Versao];
  if (criar == nullptr) return nullptr;
  return criar(VexaNFSe);
}

IVexaNFSeXProviderPtr TVexaNFSeXProviderManager::GetProvider(TVexaDFe* VexaNFSe) {
  if (VexaNFSe == nullptr) return nullptr;
  // The pointer form of dynamic_cast gives nullptr, not an exception, for another configuration
  // type.
  const auto* cfg = dynamic_cast<const TConfiguracoesNFSe*>(&VexaNFSe->Configuracoes());
  if (cfg == nullptr) return nullptr;
  return GetProvider(VexaNFSe, cfg->Geral().Provedor, cfg->Geral().Versao);
}

}  // namespace vexa
