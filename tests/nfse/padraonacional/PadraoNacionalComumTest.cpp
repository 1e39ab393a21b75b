// The national standard's namespace and its special-regime code table.
#include <gtest/gtest.h>

#include "PadraoNacionalTestSupport.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The namespace is the target namespace of the official DPS, NFS-e and event schemas.
TEST(PadraoNacionalComum, NamespaceIsTheTargetOfTheOfficialSchemas) {
  // SchemaDPS yields an empty path when the schema is unavailable, and the test then ends with no
  // check made; otherwise the three schemas are read from that file's folder.
  const auto xsd = teste::SchemaDPS("1.00");
  if (xsd.empty()) return;
  for (const char* arquivo : {"DPS_v1.00.xsd", "NFSe_v1.00.xsd", "pedRegEvento_v1.00.xsd"}) {
    TVexaXmlDocument d;
    d.LoadFromXml(testsupport::ReadFile(xsd.parent_path() / arquivo));
    // These two checks are ASSERTs because the lines after them dereference the root and the
    // attribute: a null must end the test here.
    ASSERT_NE(d.Root(), nullptr) << arquivo;
    ASSERT_NE(d.Root()->Attributes()["targetNamespace"], nullptr) << arquivo;
    EXPECT_EQ(d.Root()->Attributes()["targetNamespace"]->Content(), NameSpacePadraoNacional) << arquivo;
  }
}

// Each row is checked both ways: retCooperativa must give "1" and "1 - Cooperativa", and "1" must
// give retCooperativa back.
TEST(PadraoNacionalComum, SpecialRegimeTable) {
  struct Linha {
    TnfseRegimeEspecialTributacao Valor;
    const char *Codigo, *Descricao;
  } tabela[] = {
      {retNenhum, "0", "0 - Nenhum"},
      {retCooperativa, "1", "1 - Cooperativa"},
      {retEstimativa, "2", "2 - Estimativa"},
      {retMicroempresaMunicipal, "3", "3 - Microempresa Municipal"},
      {retNotarioRegistrador, "4", "4 - Notário ou Registrador"},
      {retISSQNAutonomos, "5", "5 - Profissional Autônomo"},
      {retSociedadeProfissionais, "6", "6 - Sociedade de Profissionais"},
  };
  for (const auto& l : tabela) {
    SCOPED_TRACE(l.Codigo);
    EXPECT_EQ(RegimeEspecialTributacaoPadraoNacionalToStr(l.Valor), l.Codigo);
    EXPECT_EQ(RegimeEspecialTributacaoPadraoNacionalDescricao(l.Valor), l.Descricao);
    // Starts false, so the check below passes only if the conversion sets it.
    bool ok = false;
    EXPECT_EQ(StrToRegimeEspecialTributacaoPadraoNacional(ok, l.Codigo), l.Valor);
    EXPECT_TRUE(ok);
  }
  // Values of other layouts have no national code.
  EXPECT_EQ(RegimeEspecialTributacaoPadraoNacionalToStr(retLucroReal), "");
  EXPECT_EQ(RegimeEspecialTributacaoPadraoNacionalDescricao(retSimplesNacional), "");
  // "7" is one past the last code, and " 1" shows that blanks are not trimmed.
  for (const char* codigo : {"7", "", " 1", "99"}) {
    bool ok = true;
    // A refused code gives retNenhum, the same value as the valid "0", so only ok tells them
    // apart.
    EXPECT_EQ(StrToRegimeEspecialTributacaoPadraoNacional(ok, codigo), retNenhum) << codigo;
    EXPECT_FALSE(ok) << codigo;
  }
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
