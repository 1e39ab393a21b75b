/*
 * Checks which provider class the manager hands back for a pair of provider and version. The
 * registrations come from a separately linked test family, so these tests mostly look up what
 * static registration already put in place, and compare the dynamic type of the result. The last
 * cases cover the limits of that table: unregistered pairs, values outside the usual range, a
 * second registration of a taken pair, and a missing component.
 */
#include <gtest/gtest.h>

#include "VexaDFe.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "familia/FamiliaTeste.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using M = TVexaNFSeXProviderManager;

// Looks through the shared pointer without taking ownership. A class derived from T also passes,
// so this proves "is a T", not "is exactly T".
template <class T>
bool Eh(const IVexaNFSeXProviderPtr& p) {
  return p != nullptr && dynamic_cast<T*>(p.get()) != nullptr;
}

// The test family (a static library of its own) registered Betha 1.00 and 2.02,
// Tinus 1.00 and 1.01 with one class, and Agili for every version.
TEST(ProviderManager, RegisteredFamiliesBuildByProviderAndVersion) {
  TVexaDFe dfe;
  EXPECT_TRUE(Eh<teste::TVexaNFSeProviderBethaTeste>(M::GetProvider(&dfe, proBetha, ve100)));
  EXPECT_TRUE(Eh<teste::TVexaNFSeProviderBetha202Teste>(M::GetProvider(&dfe, proBetha, ve202)));
  // Version 2.01 lies between two registered Betha versions, and the lookup does not fall back to
  // either neighbour.
  EXPECT_EQ(M::GetProvider(&dfe, proBetha, ve201), nullptr);
  EXPECT_FALSE(M::Registrado(proBetha, ve201));

  EXPECT_TRUE(Eh<teste::TVexaNFSeProviderTinusTeste>(M::GetProvider(&dfe, proTinus, ve100)));
  EXPECT_TRUE(Eh<teste::TVexaNFSeProviderTinusTeste>(M::GetProvider(&dfe, proTinus, ve101)));
  EXPECT_EQ(M::GetProvider(&dfe, proTinus, ve103), nullptr);

  for (int v = ve100; v <= ve204; ++v)
    EXPECT_TRUE(Eh<teste::TVexaNFSeProviderAgiliTeste>(M::GetProvider(&dfe, proAgili, static_cast<TVersaoNFSe>(v))))
        << v;
}

TEST(ProviderManager, NoClassGivesNoProvider) {
  TVexaDFe dfe;
  for (int v = ve100; v <= ve204; ++v) EXPECT_EQ(M::GetProvider(&dfe, proNenhum, static_cast<TVersaoNFSe>(v)), nullptr);
  EXPECT_EQ(M::GetProvider(&dfe, proXTRTecnologia, ve100), nullptr);
  // These casts make provider values that no registration uses. The manager must answer null for
  // them, as for a known provider without a class, and not index past a table.
  EXPECT_EQ(M::GetProvider(&dfe, static_cast<TnfseProvedor>(TnfseProvedorCount), ve100), nullptr);
  EXPECT_EQ(M::GetProvider(&dfe, static_cast<TnfseProvedor>(255), ve100), nullptr);
  EXPECT_EQ(M::GetProvider(&dfe, proBetha, static_cast<TVersaoNFSe>(9)), nullptr);
}

TEST(ProviderManager, TheMostDerivedConfigurationHasRun) {
  TVexaDFe dfe;
  auto p = M::GetProvider(&dfe, proBetha, ve202);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->ConfigGeral().Identificador, "id");
  EXPECT_EQ(p->ConfigWebServices().VersaoDados, "2.02");
  EXPECT_EQ(p->ConfigGeral().NumMaxRpsEnviar, 50);  // base defaults ran first
  auto b = M::GetProvider(&dfe, proBetha, ve100);
  EXPECT_EQ(b->ConfigGeral().Identificador, "Id");
}

TEST(ProviderManager, EachCallBuildsANewProvider) {
  TVexaDFe dfe;
  auto a = M::GetProvider(&dfe, proBetha, ve100);
  auto b = M::GetProvider(&dfe, proBetha, ve100);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a.get(), b.get());
  a->ConfigGeral().Identificador = "outro";
  EXPECT_EQ(b->ConfigGeral().Identificador, "Id");
  // A count of one shows that the manager keeps no shared copy, so the caller alone decides how
  // long the provider lives.
  EXPECT_EQ(a.use_count(), 1);
}

TEST(ProviderManager, ARegisteredSelectionKeepsItsClass) {
  TVexaDFe dfe;
  auto outro = [](TVexaDFe* o) -> IVexaNFSeXProviderPtr {
    return TVexaNFSeXProvider::Criar<teste::TVexaNFSeProviderAgiliTeste>(o);
  };
  // Registering a taken pair returns false and leaves the first class in place, which the next
  // lookup confirms by type. If the last one won, the result would depend on link order.
  EXPECT_FALSE(M::Registrar(proBetha, {ve100}, outro));
  EXPECT_TRUE(Eh<teste::TVexaNFSeProviderBethaTeste>(M::GetProvider(&dfe, proBetha, ve100)));
  // proNenhum is refused even though nothing holds that pair.
  EXPECT_FALSE(M::Registrar(proNenhum, {ve100}, outro));
  EXPECT_EQ(M::GetProvider(&dfe, proNenhum, ve100), nullptr);
}

TEST(ProviderManager, WithoutComponentNothingIsBuilt) {
  try {
    // The pair is registered, so the null component is the sole reason for the exception.
    M::GetProvider(nullptr, proBetha, ve100);
    FAIL() << "no exception";
  } catch (const EVexaDFeException& e) {
    EXPECT_STREQ(e.what(), "Componente VexaNFSeX não informado");
  }
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
