/*
 * Compares an embedded resource byte for byte with its file in the source tree, then checks name
 * lookup, misses and the name list.
 */
#include "VexaResources.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "TestSupport.hpp"

using namespace vexa;

TEST(VexaResources, EmbeddedCatalogueHoldsTheBytesOfItsFile) {
  const std::string file =
      testsupport::ReadFile(testsupport::SourceDir() / "resources" / "data" / "VexaNFSeXServicos.ini");
  // Two empty sequences would compare equal below and prove nothing.
  ASSERT_FALSE(file.empty());
  std::string_view res = FindResource("VexaNFSeXServicos");
  // Must stop the test on a mismatch: std::equal takes its length from res and would read past a
  // shorter file.
  ASSERT_EQ(res.size(), file.size());
  EXPECT_TRUE(std::equal(res.begin(), res.end(), file.begin()));
}

TEST(VexaResources, NamesCompareWithoutLetterCaseAndMissesAreEmpty) {
  EXPECT_EQ(FindResource("vexanfsexservicos").size(), FindResource("VexaNFSeXServicos").size());
  EXPECT_TRUE(ResourceExists("VEXANFSEXSERVICOS"));
  // The extension is not part of the name, and near names do not match.
  EXPECT_TRUE(FindResource("VexaNFSeXServicos.ini").empty());
  EXPECT_TRUE(FindResource("VexaNFSeXServico").empty());
  EXPECT_TRUE(FindResource("").empty());
  EXPECT_FALSE(ResourceExists("Inexistente"));
  auto names = ResourceNames();
  // std::find compares exactly, so the list must keep the name's capitals, unlike lookup.
  EXPECT_NE(std::find(names.begin(), names.end(), "VexaNFSeXServicos"), names.end());
}
