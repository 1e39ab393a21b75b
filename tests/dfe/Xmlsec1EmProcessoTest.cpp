// The tests' signatures are made and checked in the process by xmlsec1's library
// (testsupport::ExecutarXmlsec1, and the test municipality's helper program that runs it
// for the municipality): what they make and what they accept must be what the xmlsec1
// program makes and accepts, or a check of ours would pass where the program fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "TestCerts.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "Xmlsec1.hpp"

namespace {
namespace QUORVANE_UNIDADE {

namespace fs = std::filesystem;

namespace {

// The xmlsec1 program itself (RunCommand carries out "xmlsec1 ..." in the process).
std::string Programa() {
  std::string out;
  if (testsupport::RunCommand("command -v xmlsec1", &out) != 0) return {};
  return out.substr(0, out.find('\n'));
}

// A word for the shell.
std::string Q(const std::string& s) {
  std::string r = "'";
  for (char ch : s) r += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return r + "'";
}
std::string Q(const fs::path& p) { return Q(p.string()); }

struct TCena {
  testsupport::TempDir dir;
  testsupport::TestCert ca = testsupport::MakeTestCA(dir.path(), "ca");
  testsupport::TestCert outraCa = testsupport::MakeTestCA(dir.path(), "outra-ca", "/CN=Outra CA de teste");
  testsupport::TestCert assinante;
  fs::path modelo = dir / "modelo.xml";
  TCena() {
    testsupport::TestCertOptions o;
    o.CAKeyFile = ca.KeyFile.string();
    o.CACertFile = ca.CertFile.string();
    assinante = testsupport::MakeTestCert(dir.path(), "assinante", o);
    // A namespaced document, its signed element identified by "Id", a text outside ASCII.
    testsupport::WriteFile(modelo, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Lote xmlns=\"urn:teste\"><Dados Id=\"d1\">"
                                   "Serviço de manutenção</Dados>" +
                                       testsupport::ModeloAssinatura("d1") + "</Lote>");
  }
  std::vector<std::string> Assinar(const fs::path& ASaida) const {
    return {"--sign", "--privkey-pem", assinante.KeyFile.string() + "," + assinante.CertFile.string(),
            "--id-attr:Id", "Dados", "--output", ASaida.string(), modelo.string()};
  }
};

TEST(Xmlsec1EmProcesso, SignsAsTheProgramDoesAndAcceptsWhatTheProgramAccepts) {
  const std::string programa = Programa();
  if (programa.empty()) GTEST_SKIP() << "xmlsec1 is not installed";
  TCena c;
  const fs::path nosso = c.dir / "nosso.xml", deles = c.dir / "deles.xml";
  std::string out;
  ASSERT_EQ(testsupport::ExecutarXmlsec1(c.Assinar(nosso), &out), 0) << out;
  std::string cmd = Q(programa);
  for (const std::string& a : c.Assinar(deles)) cmd += " " + Q(a);
  ASSERT_EQ(testsupport::RunCommand(cmd, &out), 0) << out;
  // RSA PKCS #1 v1.5 is deterministic: the same key over the same text gives the same bytes.
  EXPECT_EQ(testsupport::ReadFile(nosso), testsupport::ReadFile(deles));

  // Tampered text, a signer of another authority, no identifier: both refuse; --insecure
  // leaves out only the authority.
  const std::string assinado = testsupport::ReadFile(nosso);
  const fs::path adulterado = c.dir / "adulterado.xml";
  testsupport::WriteFile(adulterado, std::regex_replace(assinado, std::regex("manutenção"), "manutencao"));
  const struct {
    const char* caso;
    std::vector<std::string> args;
    int rc;
  } casos[] = {
      {"signed", {"--verify", "--trusted-pem", c.ca.CertFile.string(), "--id-attr:Id", "Dados", nosso.string()}, 0},
      {"namespace named", {"--verify", "--trusted-pem", c.ca.CertFile.string(), "--id-attr:Id", "urn:teste:Dados",
                           nosso.string()}, 0},
      {"tampered", {"--verify", "--trusted-pem", c.ca.CertFile.string(), "--id-attr:Id", "Dados", adulterado.string()}, 1},
      {"other authority", {"--verify", "--trusted-pem", c.outraCa.CertFile.string(), "--id-attr:Id", "Dados",
                           nosso.string()}, 1},
      {"insecure", {"--verify", "--insecure", "--id-attr:Id", "Dados", nosso.string()}, 0},
      {"no identifier", {"--verify", "--insecure", nosso.string()}, 1},
      {"two files, one tampered", {"--verify", "--insecure", "--id-attr:Id", "Dados", nosso.string(),
                                   adulterado.string()}, 1},
      {"xpath to the signature", {"--verify", "--insecure", "--id-attr:Id", "Dados", "--node-xpath",
                                  "(//*[local-name()='Signature'])[1]", nosso.string()}, 0},
      {"xpath to nothing", {"--verify", "--insecure", "--id-attr:Id", "Dados", "--node-xpath",
                            "(//*[local-name()='Signature'])[2]", nosso.string()}, 1},
      {"xpath to two nodes", {"--verify", "--insecure", "--id-attr:Id", "Dados", "--node-xpath", "//*", nosso.string()},
       1},
  };
  for (const auto& k : casos) {
    std::string nossa, deles;
    EXPECT_EQ(testsupport::ExecutarXmlsec1(k.args, &nossa), k.rc) << k.caso << "\n" << nossa;
    std::string linha = Q(programa);
    for (const std::string& a : k.args) linha += " " + Q(a);
    EXPECT_EQ(testsupport::RunCommand(linha, &deles) == 0 ? 0 : 1, k.rc) << k.caso << " (the program)\n" << deles;
  }
  // The checks the tests make go the same way.
  EXPECT_EQ(testsupport::FalhasDeAssinatura(nosso, c.ca.CertFile), std::vector<std::string>{});
  EXPECT_EQ(testsupport::FalhasDeAssinatura(adulterado, c.ca.CertFile).size(), 1u);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(nosso, c.outraCa.CertFile).size(), 1u);
}

// What it does not do is left to the program (exit code 127), never taken for a verdict.
TEST(Xmlsec1EmProcesso, OptionsItDoesNotKnowAreLeftToTheProgram) {
  TCena c;
  std::string out;
  EXPECT_EQ(testsupport::ExecutarXmlsec1({"--verify", "--pubkey-pem", c.assinante.CertFile.string(), c.modelo.string()},
                                         &out),
            127)
      << out;
  EXPECT_EQ(testsupport::ExecutarXmlsec1({"--encrypt", c.modelo.string()}, &out), 127) << out;
  if (Programa().empty()) return;
  // RunCommand hands such a line to the program: its own verdict (here a failure).
  EXPECT_NE(testsupport::RunCommand("xmlsec1 --verify --pubkey-pem " + Q(c.assinante.CertFile) + " " + Q(c.modelo), &out),
            0);
  EXPECT_NE(out.find("rror"), std::string::npos) << out;
}

// The test municipality's helper: one line per command line, the programs it stands in
// for named first (signatures, and documents against a schema); a command of another
// program run by the program itself.
TEST(Xmlsec1EmProcesso, TheMunicipalitysHelperAnswersOneLinePerCommand) {
  const char* conferidor = std::getenv("QUORVANE_TEST_CONFERIDOR");
  if (conferidor == nullptr || !*conferidor) GTEST_SKIP() << "the helper is not built";
  TCena c;
  const fs::path assinado = c.dir / "assinado.xml";
  std::string linhas = "[\"xmlsec1\"";
  for (const std::string& a : c.Assinar(assinado)) linhas += ",\"" + a + "\"";
  linhas += "]\n[\"xmlsec1\",\"--verify\",\"--trusted-pem\",\"" + c.ca.CertFile.string() +
            "\",\"--id-attr:Id\",\"Dados\",\"" + assinado.string() + "\"]\n"
            "[\"xmlsec1\",\"--verify\",\"--trusted-pem\",\"" + c.outraCa.CertFile.string() +
            "\",\"--id-attr:Id\",\"Dados\",\"" + assinado.string() + "\"]\n"
            "[\"true\"]\nnot json\n"
            "[\"xmllint\",\"--noout\",\"--nonet\",\"--schema\",\"" + (c.dir / "a.xsd").string() + "\",\"" +
            (c.dir / "a.xml").string() + "\"]\n"
            "[\"xmllint\",\"--noout\",\"--nonet\",\"--schema\",\"" + (c.dir / "a.xsd").string() + "\",\"" +
            (c.dir / "b.xml").string() + "\"]\n";
  testsupport::WriteFile(c.dir / "a.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                          "<xs:element name=\"a\" type=\"xs:int\"/></xs:schema>");
  testsupport::WriteFile(c.dir / "a.xml", "<a>1</a>");
  testsupport::WriteFile(c.dir / "b.xml", "<a>um</a>");
  testsupport::WriteFile(c.dir / "pedidos", linhas);
  std::string out;
  ASSERT_EQ(testsupport::RunCommand("'" + std::string(conferidor) + "' < " + Q(c.dir / "pedidos"), &out), 0) << out;
  std::vector<std::string> r;
  for (size_t i = 0, f; (f = out.find('\n', i)) != std::string::npos; i = f + 1) r.push_back(out.substr(i, f - i));
  ASSERT_EQ(r.size(), 8u) << out;
  EXPECT_EQ(r[0], "{\"programas\":[\"xmlsec1\",\"xmllint\"]}");
  EXPECT_EQ(r[1].rfind("{\"rc\":0,", 0), 0u) << r[1];
  EXPECT_EQ(r[2].rfind("{\"rc\":0,", 0), 0u) << r[2];
  EXPECT_EQ(r[3].rfind("{\"rc\":1,", 0), 0u) << r[3];
  EXPECT_EQ(r[4].rfind("{\"rc\":0,", 0), 0u) << r[4];  // "true", run as a program
  EXPECT_EQ(r[5].rfind("{\"rc\":2,", 0), 0u) << r[5];
  EXPECT_EQ(r[6], "{\"rc\":0,\"saida\":\"" + (c.dir / "a.xml").string() + " validates\\n\"}");
  EXPECT_EQ(r[7].rfind("{\"rc\":3,", 0), 0u) << r[7];
  EXPECT_NE(r[7].find("fails to validate"), std::string::npos) << r[7];
  EXPECT_EQ(testsupport::FalhasDeAssinatura(assinado, c.ca.CertFile), std::vector<std::string>{});
}

}  // namespace

}  // namespace QUORVANE_UNIDADE
}  // namespace
