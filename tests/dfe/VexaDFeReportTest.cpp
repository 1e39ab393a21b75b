/*
 * Checks the defaults, output path rules, setter limits and number formatting of TVexaDFeReport
 * and its CasasDecimais settings. The tests work on report objects directly and compare what
 * getters and formatters return. PathPDF() gives back the stored folder, while GetPathPDF() works
 * out the one to use, falling back to the program folder and adding a separator folder when that
 * is switched on. The formatters read the report's current CasasDecimais, so a setting changed
 * midway through a test affects the calls after it.
 */
#include <gtest/gtest.h>

#include "TestSupport.hpp"
#include "VexaDFeReport.hpp"

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;

namespace {

// A report that records the paths its per-document separator is asked for.
class TReportSeparado : public TVexaDFeReport {
public:
  // Adds no delimiter of its own, so it relies on a path that already ends in one: "/srv/pdf/"
  // becomes "/srv/pdf/12345678000199", and GetPathPDF() supplies the closing slash.
  std::string GetSeparadorPathPDF(const std::string& APathInicial) override { return APathInicial + "12345678000199"; }
};

}  // namespace

TEST(DFeReport, Defaults) {
  TVexaDFeReport r;
  EXPECT_EQ(r.Impressora, "");
  EXPECT_EQ(r.NomeDocumento(), "");
  EXPECT_EQ(r.NumCopias(), 1);
  EXPECT_TRUE(r.MostraPreview);
  EXPECT_FALSE(r.MostraSetup);
  EXPECT_TRUE(r.MostraStatus);
  EXPECT_FALSE(r.UsaSeparadorPathPDF);
  EXPECT_FALSE(r.Sistema.empty());
  EXPECT_EQ(r.MargemInferior(), 8.0);
  EXPECT_EQ(r.MargemSuperior(), 8.0);
  EXPECT_EQ(r.MargemEsquerda(), 6.0);
  // EXPECT_EQ compares doubles exactly, so this margin must be held as a double: 5.1 kept as a
  // float would fail here.
  EXPECT_EQ(r.MargemDireita(), 5.1);
  EXPECT_FALSE(r.ExpandeLogoMarca);
  EXPECT_TRUE(r.ExpandeLogoMarcaConfig.Esticar);
  EXPECT_FALSE(r.ExpandeLogoMarcaConfig.Dimensionar);
  EXPECT_EQ(r.CasasDecimais.Formato, tdetInteger);
  EXPECT_EQ(r.CasasDecimais.qCom(), 2);
  EXPECT_EQ(r.CasasDecimais.vUnCom(), 2);
  EXPECT_EQ(r.CasasDecimais.Aliquota(), 2);
  EXPECT_EQ(r.CasasDecimais.MaskqCom, ",0.00");
  EXPECT_FALSE(r.AlterarEscalaPadrao);
  EXPECT_EQ(r.NovaEscala, 96);
}

TEST(DFeReport, PathAndDocumentName) {
  // The rows run in order on one report, so each expectation includes what earlier rows left
  // behind: "outra.pdf" keeps the folder "saida/" set by the first row.
  struct Passo {
    const char* campo;  // "path" or "nome"
    const char* valor;
    const char* pasta;
    const char* nome;
  } passos[] = {
      {"path", "saida/nota.pdf", "saida/", "nota.pdf"},    // folder and name
      {"path", "outra.pdf", "saida/", "outra.pdf"},        // a name without folder only sets the name
      {"path", "  /srv/pdf  ", "/srv/pdf/", "outra.pdf"},  // a folder: trimmed, with the delimiter
      {"path", "", "/srv/pdf/", "outra.pdf"},              // empty keeps the folder
      {"nome", "nota", "/srv/pdf/", "nota.pdf"},           // no extension: ".pdf"
      {"nome", "", "/srv/pdf/", "nota.pdf"},               // empty keeps the name
      {"nome", "   ", "/srv/pdf/", "nota.pdf"},
      {"nome", "arq/lote.PDF", "arq/", "lote.PDF"},        // a folder part goes to the path
  };
  TVexaDFeReport r;
  for (const Passo& p : passos) {
    if (std::string(p.campo) == "path")
      r.SetPathPDF(p.valor);
    else
      r.SetNomeDocumento(p.valor);
    EXPECT_EQ(r.PathPDF(), p.pasta) << p.campo << "=" << p.valor;
    EXPECT_EQ(r.NomeDocumento(), p.nome) << p.campo << "=" << p.valor;
  }
}

TEST(DFeReport, PdfFolderDefaultsToTheProgramFolder) {
  testsupport::TempDir home;
  // Declared after home, so the variable is restored before the temporary folder goes away.
  testsupport::ScopedEnv env("QUORVANE_HOME", home.str().c_str());
  TVexaDFeReport r;
  EXPECT_EQ(r.GetPathPDF(), home.str() + "/pdf/");
  r.SetPathPDF("/srv/pdf");
  EXPECT_EQ(r.GetPathPDF(), "/srv/pdf/");
  EXPECT_FALSE(std::filesystem::exists(home / "pdf"));  // nothing is created here

  // The override alone changes nothing: the separator folder appears only once UsaSeparadorPathPDF
  // is set.
  TReportSeparado s;
  s.SetPathPDF("/srv/pdf");
  EXPECT_EQ(s.GetPathPDF(), "/srv/pdf/");
  s.UsaSeparadorPathPDF = true;
  EXPECT_EQ(s.GetPathPDF(), "/srv/pdf/12345678000199/");
}

TEST(DFeReport, SettersClampAndIgnore) {
  // Pairs a setter with its getter through member pointers. The limits shown are 0 to 10 for
  // vUnCom and 0 to 4 for qCom and Aliquota.
  struct Caso {
    void (TCasasDecimais::*set)(int);
    int (TCasasDecimais::*get)() const;
    int valor;
    int esperado;
  } casos[] = {
      {&TCasasDecimais::SetvUnCom, &TCasasDecimais::vUnCom, 12, 10},
      {&TCasasDecimais::SetvUnCom, &TCasasDecimais::vUnCom, 10, 10},
      {&TCasasDecimais::SetvUnCom, &TCasasDecimais::vUnCom, -3, 0},
      {&TCasasDecimais::SetqCom, &TCasasDecimais::qCom, -1, 0},
      {&TCasasDecimais::SetqCom, &TCasasDecimais::qCom, 5, 4},
      {&TCasasDecimais::SetqCom, &TCasasDecimais::qCom, 3, 3},
      {&TCasasDecimais::SetAliquota, &TCasasDecimais::Aliquota, 9, 4},
      {&TCasasDecimais::SetAliquota, &TCasasDecimais::Aliquota, -1, 0},
  };
  for (const Caso& c : casos) {
    TCasasDecimais cd;
    (cd.*c.set)(c.valor);
    EXPECT_EQ((cd.*c.get)(), c.esperado) << c.valor;
  }

  TVexaDFeReport r;
  r.SetNumCopias(3);
  // A negative count is ignored, not clamped: 3 stays, where clamping would give 0. Zero itself is
  // accepted.
  r.SetNumCopias(-2);
  EXPECT_EQ(r.NumCopias(), 3);
  r.SetNumCopias(0);
  EXPECT_EQ(r.NumCopias(), 0);
}

TEST(DFeReport, NumberFormatsUseTheBrazilianProfile) {
  TVexaDFeReport r;
  // A whole quantity drops its decimals unless the second argument is true.
  EXPECT_EQ(r.FormatarQuantidade(3.0), "3");
  EXPECT_EQ(r.FormatarQuantidade(3.5), "3,50");
  EXPECT_EQ(r.FormatarQuantidade(3.0, true), "3,00");
  EXPECT_EQ(r.FormatarQuantidade(1234.5), "1.234,50");
  EXPECT_EQ(r.FormatarQuantidade(-2.5), "-2,5");  // a negative fraction takes the plain text
  EXPECT_EQ(r.FormatarQuantidade(12000), "12000");
  EXPECT_EQ(r.FormatarValorUnitario(1234.5), "1.234,50");
  EXPECT_EQ(r.FormatarAliquota(5), "5,00");

  r.CasasDecimais.SetqCom(3);
  r.CasasDecimais.SetvUnCom(4);
  r.CasasDecimais.SetAliquota(0);
  EXPECT_EQ(r.FormatarQuantidade(3.5), "3,500");
  EXPECT_EQ(r.FormatarValorUnitario(0.12345), "0,1235");
  // The half rounds up to 3; rounding to the nearest even digit would give 2.
  EXPECT_EQ(r.FormatarAliquota(2.5), "3");

  // Mask mode overrides the decimal counts set above: qCom is 3, yet "0.0" prints one decimal. In
  // a mask the comma turns on thousands grouping and the point marks the decimals, whatever
  // characters are printed. The quoted percent sign is plain text and does not multiply the value
  // by 100.
  r.CasasDecimais.Formato = tdetMascara;
  r.CasasDecimais.MaskqCom = "0.0";
  r.CasasDecimais.MaskvUnCom = ",0.000";
  r.CasasDecimais.MaskAliquota = "0.00'%'";
  EXPECT_EQ(r.FormatarQuantidade(1234.56), "1234,6");
  EXPECT_EQ(r.FormatarValorUnitario(1234.5), "1.234,500");
  EXPECT_EQ(r.FormatarAliquota(5), "5,00%");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
