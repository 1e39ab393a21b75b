// The tests' schema validation in the process says what xmllint --schema says: the same
// verdict and the same messages, for valid and invalid documents, schemas that do not
// read or do not compile, and schemas made of files they include and import.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.hpp"
#include "TestXmllint.hpp"

namespace {
namespace QUORVANE_UNIDADE {

namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

const std::string kXs = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"";

TEST(TestXmllint, SaysWhatXmllintSays) {
  TempDir dir;
  std::filesystem::create_directory(dir / "tipos");
  // A schema in the official packages' shape: its types in an included file and an
  // imported namespace, both found beside it.
  WriteFile(dir / "tipos" / "tipos.xsd", kXs +
                                             " targetNamespace=\"urn:nota\" xmlns=\"urn:nota\" "
                                             "elementFormDefault=\"qualified\">\n"
                                             "  <xs:simpleType name=\"tsValor\"><xs:restriction "
                                             "base=\"xs:decimal\">\n"
                                             "    <xs:fractionDigits "
                                             "value=\"2\"/></xs:restriction></xs:simpleType>\n"
                                             "</xs:schema>\n");
  WriteFile(dir / "tipos" / "extra.xsd", kXs +
                                             " targetNamespace=\"urn:extra\" elementFormDefault=\"qualified\">\n"
                                             "  <xs:element name=\"Obs\" type=\"xs:string\"/>\n"
                                             "</xs:schema>\n");
  WriteFile(dir / "nota.xsd", kXs +
                                  " targetNamespace=\"urn:nota\" xmlns=\"urn:nota\" "
                                  "xmlns:e=\"urn:extra\"\n"
                                  "  elementFormDefault=\"qualified\">\n"
                                  "  <xs:include schemaLocation=\"tipos/tipos.xsd\"/>\n"
                                  "  <xs:import namespace=\"urn:extra\" "
                                  "schemaLocation=\"tipos/extra.xsd\"/>\n"
                                  "  <xs:element name=\"Nota\"><xs:complexType><xs:sequence>\n"
                                  "    <xs:element name=\"Valor\" type=\"tsValor\"/>\n"
                                  "    <xs:element ref=\"e:Obs\" minOccurs=\"0\"/>\n"
                                  "  </xs:sequence><xs:attribute name=\"Id\" "
                                  "type=\"xs:ID\"/></xs:complexType></xs:element>\n"
                                  "</xs:schema>\n");
  // Not well-formed, and well-formed but naming a type nobody defines.
  WriteFile(dir / "quebrado.xsd", kXs + ">\n  <xs:element name=\"Nota\" type=\"xs:string\">\n</xs:schema>\n");
  WriteFile(dir / "sem-tipo.xsd", kXs + ">\n  <xs:element name=\"Nota\" type=\"tsNada\"/>\n</xs:schema>\n");
  // An import from the network (never fetched: refused as with --nonet) and an include of
  // a file that is not there.
  WriteFile(dir / "rede.xsd", kXs +
                                  ">\n  <xs:import namespace=\"urn:x\" "
                                  "schemaLocation=\"http://127.0.0.1:9/x.xsd\"/>\n"
                                  "  <xs:include schemaLocation=\"falta.xsd\"/>\n</xs:schema>\n");
  WriteFile(dir / "valida.xml",
            "<Nota xmlns=\"urn:nota\" Id=\"n1\">\n  <Valor>10.50</Valor>\n  "
            "<Obs xmlns=\"urn:extra\">x</Obs>\n</Nota>\n");
  WriteFile(dir / "invalida.xml",
            "<Nota xmlns=\"urn:nota\" id=\"n1\">\n  <Valor>10.505</Valor>\n  "
            "<Outro/>\n</Nota>\n");
  WriteFile(dir / "malformada.xml", "<Nota xmlns=\"urn:nota\">\n  <Valor>1</Valor>\n");

  struct Caso {
    std::string xsd, xml;
    bool valido;
    std::vector<std::string> trechos;  // in the output, whatever else it says
  };
  const Caso casos[] = {
      {"nota.xsd", "valida.xml", true, {"valida.xml validates"}},
      {"nota.xsd",
       "invalida.xml",
       false,
       {"invalida.xml:1: element Nota: Schemas validity error : Element "
        "'{urn:nota}Nota', attribute 'id'",
        "invalida.xml:2: element Valor: Schemas validity error : Element "
        "'{urn:nota}Valor': [facet 'fractionDigits'] "
        "The value '10.505'",
        "invalida.xml:3: element Outro: Schemas validity error : Element "
        "'{urn:nota}Outro'",
        "invalida.xml fails to validate"}},
      {"nota.xsd", "malformada.xml", false, {"malformada.xml:3: parser error : Premature end of data"}},
      {"quebrado.xsd",
       "valida.xml",
       false,
       {"quebrado.xsd:3: parser error", "WXS schema ", "quebrado.xsd failed to compile"}},
      {"sem-tipo.xsd",
       "valida.xml",
       false,
       {"sem-tipo.xsd:2: element element: Schemas parser error : ", "'tsNada'", "sem-tipo.xsd failed to compile"}},
      {"rede.xsd",
       "valida.xml",
       false,
       {"Attempt to load network entity http://127.0.0.1:9/x.xsd", "Skipping the import.", "falta.xsd' for inclusion.",
        "rede.xsd failed to compile"}},
      {"nao-existe.xsd", "valida.xml", false, {"Failed to locate the main schema resource", "failed to compile"}},
      {"nota.xsd", "nao-existe.xml", false, {"warning: failed to load external entity"}},
  };
  for (const Caso& c : casos) {
    const auto xsd = dir / c.xsd;
    const auto xml = dir / c.xml;
    std::string xmllint;
    const int rc = testsupport::RunCommand(
        "xmllint --noout --nonet --schema '" + xsd.string() + "' '" + xml.string() + "'", &xmllint);
    SCOPED_TRACE(c.xsd + " " + c.xml);
    ASSERT_NE(rc, 127) << xmllint;
    EXPECT_EQ(rc == 0, c.valido) << xmllint;
    // Twice: the second run takes the schema from the cache and says the same.
    for (int vez = 0; vez < 2; ++vez) {
      const testsupport::VeredictoSchema v = testsupport::XmllintSchema(xsd, xml);
      EXPECT_EQ(v.Valido, c.valido);
      EXPECT_EQ(v.Status, rc);
      EXPECT_EQ(v.Saida, xmllint);
      for (const std::string& t : c.trechos) EXPECT_NE(v.Saida.find(t), std::string::npos) << t << "\n" << v.Saida;
      EXPECT_EQ(testsupport::ValidarContraSchema(xsd, xml), c.valido ? "" : xmllint);
      std::string saida;
      EXPECT_EQ(testsupport::ValidarComoXmllint(xsd, xml, &saida), rc);
      EXPECT_EQ(saida, xmllint);
    }
    // The text variant says the same of the file's content, in the name it is given.
    if (std::filesystem::exists(xml)) {
      EXPECT_EQ(testsupport::ValidarTextoContraSchema(xsd, testsupport::ReadFile(xml), xml.string()),
                c.valido ? "" : xmllint);
    }
  }
}

// A schema file that changes is read again.
TEST(TestXmllint, ASchemaThatChangesIsReadAgain) {
  TempDir dir;
  const auto xsd = dir / "a.xsd";
  const std::string xml = "<a>texto</a>";
  WriteFile(xsd, kXs + "><xs:element name=\"a\" type=\"xs:int\"/></xs:schema>");
  EXPECT_NE(testsupport::ValidarTextoContraSchema(xsd, xml).find("'texto' is not a valid value"), std::string::npos);
  WriteFile(xsd, kXs + "><xs:element name=\"a\" type=\"xs:string\"/></xs:schema>");
  EXPECT_EQ(testsupport::ValidarTextoContraSchema(xsd, xml), "");
}

}  // namespace

}  // namespace QUORVANE_UNIDADE
}  // namespace
