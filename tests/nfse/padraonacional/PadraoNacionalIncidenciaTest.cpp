// Where the ISSQN of a service is due, by the LC 116/2003, art. 3: the generated table and
// the rule of a service code.
#include <gtest/gtest.h>

#include <string>

#include "PadraoNacional.Incidencia.hpp"
#include "TestSupport.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The committed table is what the generator makes of the public table of the article.
TEST(PadraoNacionalIncidencia, CommittedTableMatchesGenerator) {
  QV_REQUIRE_SHARED("data/lc116-art3-incidencia.csv");
  testsupport::TempDir tmp;
  const auto gerado = tmp / "tabela.cpp";
  std::string saida;
  const std::string cmd = testsupport::PythonShell() + " '" +
                          (testsupport::SourceDir() / "tools/gen_incidencia_lc116.py").string() + "' '" +
                          (testsupport::SharedDir() / "data/lc116-art3-incidencia.csv").string() + "' '" +
                          gerado.string() + "'";
  ASSERT_EQ(testsupport::RunCommand(cmd, &saida), 0) << saida;
  EXPECT_EQ(testsupport::ReadFile(gerado),
            testsupport::ReadFile(testsupport::SourceDir() / "nfse/padraonacional/PadraoNacional.IncidenciaTabela.cpp"));
}

// A national service code, or a subitem with or without its point, names its subitem's
// rule; a subitem the article does not list, or one whose special rule no longer holds,
// is due at the provider's establishment, as is a text that names no subitem.
TEST(PadraoNacionalIncidencia, TheRuleOfAServiceCodeIsItsSubitems) {
  const struct {
    const char* codigo;
    TLocalIncidencia local;
    const char* subitem;
    const char* base;
  } casos[] = {
      {"060101", TLocalIncidencia::EstabelecimentoPrestador, "", "LC 116/2003 art. 3, caput"},
      {"071002", TLocalIncidencia::LocalDaPrestacao, "07.10", "LC 116/2003 art. 3 VII"},
      {"07.10", TLocalIncidencia::LocalDaPrestacao, "07.10", "LC 116/2003 art. 3 VII"},
      {"0710", TLocalIncidencia::LocalDaPrestacao, "07.10", "LC 116/2003 art. 3 VII"},
      {"121201", TLocalIncidencia::LocalDaPrestacao, "12.12", "LC 116/2003 art. 3 XVIII"},
      {"121301", TLocalIncidencia::EstabelecimentoPrestador, "", "LC 116/2003 art. 3, caput"},
      {"170501", TLocalIncidencia::EstabelecimentoTomador, "17.05", "LC 116/2003 art. 3 XX"},
      {"220101", TLocalIncidencia::ProporcionalExtensao, "22.01", "LC 116/2003 art. 3 § 2º"},
      {"030401", TLocalIncidencia::ProporcionalExtensao, "03.04", "LC 116/2003 art. 3 § 1º"},
      {"150101", TLocalIncidencia::EstabelecimentoPrestador, "15.01", ""},
      {"", TLocalIncidencia::EstabelecimentoPrestador, "", "LC 116/2003 art. 3, caput"},
      {"07102", TLocalIncidencia::EstabelecimentoPrestador, "", "LC 116/2003 art. 3, caput"},
      {"07x1", TLocalIncidencia::EstabelecimentoPrestador, "", "LC 116/2003 art. 3, caput"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    const TIncidenciaSubitem r = IncidenciaDoServico(c.codigo);
    EXPECT_EQ(r.Local, c.local);
    EXPECT_EQ(r.Subitem, c.subitem);
    if (*c.base)
      EXPECT_EQ(r.BaseLegal, c.base);
    else
      EXPECT_NE(r.BaseLegal.find("ADI 5835"), std::string_view::npos) << r.BaseLegal;
    EXPECT_FALSE(r.Nota.empty());
  }
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
