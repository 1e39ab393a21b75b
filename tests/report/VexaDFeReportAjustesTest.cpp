// Copying the report settings onto the engine: printer, margins, PDF filter, logo
// and the text-fitting helpers.
#include <gtest/gtest.h>

#include "PdfTeste.hpp"
#include "TestSupport.hpp"
#include "VexaDFeReportAjustes.hpp"

namespace vexa {
namespace {

using report::TImpressora;

// Each row starts from a fresh report and printer, so the expected columns show what AjustarReport
// alone changed. The dialog is expected only with setup on and preview off: the first row gives
// true, the last false although its setup is on.
TEST(DFeReportAjustes, PrinterSettings) {
  struct Caso {
    int copias;
    const char* impressora;
    bool preview, setup;
    const char* nomeEsperado;
    int copiasEsperadas;
    // True means Duplex holds a value and that value is false. A Duplex left unset gives false
    // here, as in the row with 0 copies.
    bool duplexDesligado;
    bool dialogo;
  } casos[] = {
      {2, "Sala", false, true, "Sala", 2, true, true},
      {1, "", false, false, "Atual", 1, true, false},    // an empty name keeps the current printer
      {0, "Sala", false, false, "Atual", 0, false, false},  // 0 copies: the printer is left as it is
      {3, "Sala", true, true, "Sala", 3, true, false},   // with preview there is no print dialog
  };
  for (const Caso& c : casos) {
    TVexaDFeReport cfg;
    cfg.SetNumCopias(c.copias);
    cfg.Impressora = c.impressora;
    cfg.MostraPreview = c.preview;
    cfg.MostraSetup = c.setup;
    cfg.MostraStatus = false;
    report::TReport r;
    TImpressora imp;
    // A name that no row asks for, so a kept name can be told from one that was copied.
    imp.Nome = "Atual";
    TDFeReportAjustes::AjustarReport(r, imp, cfg);
    EXPECT_EQ(imp.Nome, c.nomeEsperado) << c.copias;
    EXPECT_EQ(imp.Copias, c.copiasEsperadas) << c.copias;
    // The has_value test comes first because dereferencing an empty optional is undefined.
    EXPECT_EQ(imp.Duplex.has_value() && !*imp.Duplex, c.duplexDesligado) << c.copias;
    EXPECT_EQ(r.ShowPrintDialog, c.dialogo) << c.copias;
    EXPECT_FALSE(r.ShowProgress);
  }
}

TEST(DFeReportAjustes, CupsOptionsOfThePrinterSettings) {
  TImpressora imp;
  // A default printer adds no option, so the entries below come from the fields set here.
  EXPECT_TRUE(report::OpcoesCups(imp).empty());
  imp.Copias = 2;
  imp.Duplex = false;
  using P = std::pair<std::string, std::string>;
  // The vectors compare in order: copies must come before sides.
  EXPECT_EQ(report::OpcoesCups(imp), (std::vector<P>{{"copies", "2"}, {"sides", "one-sided"}}));
  // A count of 0 drops the copies entry altogether instead of sending a zero.
  imp.Copias = 0;
  imp.Duplex = true;
  EXPECT_EQ(report::OpcoesCups(imp), (std::vector<P>{{"sides", "two-sided-long-edge"}}));
}

TEST(DFeReportAjustes, Margins) {
  TVexaDFeReport cfg;
  // Four different values, so two swapped margins would fail.
  cfg.SetMargemSuperior(1);
  cfg.SetMargemInferior(2);
  cfg.SetMargemEsquerda(3);
  cfg.SetMargemDireita(4);
  report::TReport r;
  TDFeReportAjustes::AjustarMargem(r, cfg);
  EXPECT_EQ(r.TopMargin, 1);
  EXPECT_EQ(r.BottomMargin, 2);
  EXPECT_EQ(r.LeftMargin, 3);
  EXPECT_EQ(r.RightMargin, 4);
}

TEST(DFeReportAjustes, PdfFilterFileName) {
  testsupport::TempDir home;
  // A name without a folder resolves against this variable, which keeps the test inside its
  // temporary folder.
  testsupport::ScopedEnv env("QUORVANE_HOME", home.str().c_str());
  TVexaDFeReport cfg;
  cfg.MostraStatus = false;
  report::TPDFFilter f;
  // Starts as true so that the false expected below must come from MostraStatus.
  f.ShowProgress = true;

  TDFeReportAjustes::AjustarFiltroPDF(f, cfg, "  nota.pdf ");  // no folder: the program's folder
  EXPECT_EQ(f.FileName, home.str() + "/nota.pdf");
  EXPECT_FALSE(f.ShowProgress);

  const std::string funda = home.str() + "/a/b/c/nota.pdf";
  TDFeReportAjustes::AjustarFiltroPDF(f, cfg, funda);  // every missing folder is created
  EXPECT_EQ(f.FileName, funda);
  EXPECT_TRUE(std::filesystem::is_directory(home / "a/b/c"));

  // Blanks are trimmed before the check, so a name made only of them counts as not given.
  EXPECT_EQ(testsupport::MessageOf<Exception>([&] { TDFeReportAjustes::AjustarFiltroPDF(f, cfg, "   "); }),
            "Erro ao gerar PDF. Arquivo não informado");
  // The regular file blocks the creation of "arquivo/sub". The message names the folder with its
  // closing slash and without the file name.
  testsupport::WriteFile(home / "arquivo", "x");  // a file where a folder should be
  EXPECT_EQ(testsupport::MessageOf<Exception>(
                [&] { TDFeReportAjustes::AjustarFiltroPDF(f, cfg, home.str() + "/arquivo/sub/nota.pdf"); }),
            "Erro ao gerar PDF. Diretório: " + home.str() + "/arquivo/sub/ não pode ser criado");

  cfg.MostraStatus = true;
  TDFeReportAjustes::AjustarFiltroStream(f, cfg);
  EXPECT_TRUE(f.ShowProgress);
}

TEST(DFeReportAjustes, LogoFromFileOrContent) {
  testsupport::TempDir dir;
  const std::string png = testepdf::PngSolido(3, 2, 0x123456);
  const std::string jpg = testepdf::JpegSolido(2, 5, 0x123456);
  // The one file this test puts in the folder, hence the count of 1 at the end.
  const auto arq = testepdf::Gravar(dir.path(), "logo.png", png);

  report::TImage img;
  // A logo may be a path or the image bytes themselves. The widths differ (3 for the PNG, 2 for
  // the JPEG), which shows which picture was loaded. The 30-byte piece keeps the PNG signature but
  // ends inside the header chunk, so it must fail and leave the image empty.
  struct Caso {
    std::string logo;
    bool ok;
    int largura;
  } casos[] = {
      {arq.string(), true, 3},  {png, true, 3},         {jpg, true, 2}, {"   ", false, 0},
      {"nao-existe.png", false, 0}, {"conteúdo qualquer", false, 0}, {png.substr(0, 30), false, 0},
  };
  for (const Caso& c : casos) {
    img.LoadFromBytes(png);  // a picture left from before is cleared first
    // A failure prints the length, since the logo itself may be binary.
    EXPECT_EQ(TDFeReportAjustes::CarregarLogo(img, c.logo), c.ok) << c.logo.size();
    EXPECT_EQ(img.Empty(), !c.ok);
    if (c.ok) {
      EXPECT_EQ(img.Picture->Width(), c.largura);
    }
  }
  // No temporary file was written for the content forms.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(DFeReportAjustes, ExpandedLogoFrame) {
  report::TImage img;
  img.Left = 1;
  img.Top = 2;
  img.Width = 3;
  img.Height = 4;
  TExpandeLogoMarcaConfig cfg;
  cfg.Dimensionar = true;
  cfg.Esticar = false;
  // Dimensionar and Esticar are copied even when the sizes are not.
  TDFeReportAjustes::AjustarLogo(img, cfg);  // all sizes 0: the frame stays
  EXPECT_TRUE(img.Scaled);
  EXPECT_FALSE(img.Stretch);
  // 1 + 2 + 3 + 4: one sum stands for the four untouched values.
  EXPECT_EQ(img.Left + img.Top + img.Width + img.Height, 10);
  cfg.Largura = 300;  // one size set: all four are taken, zeros included
  TDFeReportAjustes::AjustarLogo(img, cfg);
  EXPECT_EQ(img.Width, 300);
  EXPECT_EQ(img.Left, 0);
  EXPECT_EQ(img.Top, 0);
  EXPECT_EQ(img.Height, 0);
}

TEST(DFeReportAjustes, FontShrinksUntilTheTextFits) {
  report::TMemo m;
  m.Font.Size = 12;
  m.Text = "PREFEITURA MUNICIPAL DE SÃO JOSÉ DOS CAMPOS";
  // 70% of the width at size 12, so the text cannot fit at the start and the font has to shrink.
  m.Width = report::TextWidth(m.Font, m.Text) * 0.7;
  TDFeReportAjustes::DiminuirFonteSeNecessario(m, 4);
  EXPECT_LT(m.Font.Size, 12);
  EXPECT_LE(report::TextWidth(m.Font, m.Text), m.Width);
  report::TFont maior = m.Font;
  maior.Size += 1;
  EXPECT_GT(report::TextWidth(maior, m.Text), m.Width);  // one point more would not fit

  m.Font.Size = 12;
  // Too narrow for this text at any size tried, so the minimum alone decides where shrinking
  // stops.
  m.Width = 5;
  TDFeReportAjustes::DiminuirFonteSeNecessario(m, 8);  // never below the minimum
  EXPECT_EQ(m.Font.Size, 8);
  m.Font.Size = 3;
  // A minimum of 0 works as 1: the size goes from 3 down to 1 and stops there.
  TDFeReportAjustes::DiminuirFonteSeNecessario(m, 0);
  EXPECT_EQ(m.Font.Size, 1);
}

TEST(DFeReportAjustes, TextSpreadToAWidth) {
  report::TFont f;
  // The bars separate the parts, and spaces between them fill the width.
  const std::string t = TDFeReportAjustes::EspacejarTextoGrafico("RECEBI|DATA|ASSINATURA", 400, f);
  EXPECT_LT(report::TextWidth(f, t), 400);
  // Bounds the room left over: with one more space the text comes within a space of 400 or passes
  // it.
  EXPECT_GE(report::TextWidth(f, t + " "), 400 - report::TextWidth(f, " "));
  EXPECT_NE(t.find("RECEBI"), std::string::npos);
  EXPECT_NE(t.find("ASSINATURA"), std::string::npos);
  // With single spaces the text has 22 characters, so a longer result proves that padding was
  // added.
  EXPECT_GT(t.size(), std::string("RECEBI DATA ASSINATURA").size());
  // A single part with no width to fill comes back without padding.
  EXPECT_EQ(TDFeReportAjustes::EspacejarTextoGrafico("X", 0, f).size(), 1u);
}

}  // namespace
}  // namespace vexa
