/*
 * Prepares a printout for each layout test and turns an invoice into a PDF file whose text can be
 * searched. SetUp must run before Pdf, because it links the printout to the component and fixes
 * its clock.
 */
#include "NotaTeste.hpp"

#include <cstdlib>
#include <regex>

#include "PdfTeste.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaStreams.hpp"

namespace testenota {

using namespace vexa;

std::string Junto(const std::string& ATexto) { return std::regex_replace(ATexto, std::regex("[ \t]+"), " "); }

bool Tem(const std::string& ATexto, const std::string& AParte) { return ATexto.find(AParte) != std::string::npos; }

// The search resumes one byte after each match, so overlapping matches count: "aa" occurs twice in
// "aaa".
int Ocorrencias(const std::string& ATexto, const std::string& AParte) {
  int n = 0;
  for (size_t p = ATexto.find(AParte); p != std::string::npos; p = ATexto.find(AParte, p + 1)) ++n;
  return n;
}

void TLayoutTeste::SetUp() {
  // A provider object with general settings; the configured provider picks the layout.
  c.SetProvedor(proAgili, ve100);
  c.Configuracoes().Geral().Provedor = FLayout;
  cg = c.ConfigGeralProvedor();
  // A null here ends SetUp, leaving the printout unlinked.
  ASSERT_NE(cg, nullptr);
  d.SetVexaNFSe(&c);
  d.MostraStatus = false;
  d.Relogio = &relogio;
}

std::filesystem::path TLayoutTeste::Pdf(TNFSe& n) {
  TMemoryStream m;
  d.ImprimirDANFSePDF(m, &n);
  // The counter gives each printout of one test its own file.
  const std::string nome = "nota" + std::to_string(++FPdfs) + ".pdf";
  // QUORVANE_TESTE_PDFS names a folder that keeps a copy of each page printed, to be
  // looked at.
  if (const char* pasta = std::getenv("QUORVANE_TESTE_PDFS"); pasta && *pasta) {
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string teste = std::string(t->test_suite_name()) + "." + t->name();
    // Parameterised tests have '/' in their names, which would be read as a folder.
    for (char& ch : teste)
      if (ch == '/') ch = '_';
    testepdf::Gravar(pasta, teste + "." + nome, m.DataString());
  }
  return testepdf::Gravar(home.path(), nome, m.DataString());
}

std::string TLayoutTeste::TextoLayout(TNFSe& n) { return testepdf::TextoLayout(Pdf(n)); }

}  // namespace testenota
