// The band engine, read back from its PDF: band order, page breaks, page fields,
// chains, growing memos, pictures and the document information.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <regex>
#include <set>

#include "PdfTeste.hpp"
#include "TestSupport.hpp"
#include "VexaBase.hpp"
#include "VexaReportEngine.hpp"
#include "VexaStreams.hpp"

namespace vexa::report {
namespace {

int Ocorrencias(const std::string& ATexto, const std::string& AParte) {
  int n = 0;
  for (size_t p = ATexto.find(AParte); p != std::string::npos; p = ATexto.find(AParte, p + 1)) ++n;
  return n;
}

std::string Dois(int n) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", n);
  return b;
}

// A report with a page header, a title, column headers, ALinhas detail records of
// 40 pixels each, a summary and a page footer with the page field.
struct RelatorioLinhas {
  TReport R;
  int Registro = 0;

  RelatorioLinhas(int ALinhas, const std::string& APrefixo = "Linha ") {
    TBand& cab = R.AddBand("cab", TBandType::PageHeader, 40);
    Rotulo(cab, "CABECALHO");
    Rotulo(R.AddBand("tit", TBandType::Title, 30), "TITULO DO RELATORIO");
    Rotulo(R.AddBand("col", TBandType::ColumnHeader, 20), "COLUNAS");
    TBand& det = R.AddBand("det", TBandType::Detail, 40);
    TLabel& l = Rotulo(det, "");
    det.BeforePrint = [this, &l, APrefixo](TBand&, bool&) { l.Text = APrefixo + Dois(Registro); };
    TBand& oculta = R.AddBand("oculta", TBandType::Detail, 40);
    Rotulo(oculta, "NUNCA IMPRESSA");
    oculta.BeforePrint = [](TBand&, bool& imprimir) { imprimir = false; };
    Rotulo(R.AddBand("sum", TBandType::Summary, 30), "FIM DO RELATORIO");
    TBand& rod = R.AddBand("rod", TBandType::PageFooter, 20);
    auto& f = rod.Add<TSystemInfo>("folha");
    f.Width = 200;
    f.Height = 16;
    f.Text = "Folha ";
    f.Info = TSystemInfo::TInfo::PageOfPages;
    R.NeedData = [this, ALinhas] { return ++Registro <= ALinhas; };
  }

  static TLabel& Rotulo(TBand& b, const std::string& texto) {
    auto& l = b.Add<TLabel>();
    l.Left = 10;
    l.Width = 500;
    l.Height = 16;
    l.Text = texto;
    return l;
  }
};

TEST(ReportEngine, BandsPrintInOrderAcrossPagesWithPageFields) {
  testsupport::TempDir dir;
  RelatorioLinhas rel(50);
  const std::string pdf = RenderPDF({&rel.R}, {});
  ASSERT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
  const auto arq = testepdf::Gravar(dir.path(), "linhas.pdf", pdf);

  const int paginas = testepdf::Paginas(arq);
  EXPECT_EQ(paginas, 3);
  rel.Registro = 0;
  EXPECT_EQ(CountPages({&rel.R}), std::vector<int>{paginas});

  for (int p = 1; p <= paginas; ++p) {
    const std::string t = testepdf::Texto(arq, p, p);
    EXPECT_NE(t.find("CABECALHO"), std::string::npos) << p;
    EXPECT_NE(t.find("COLUNAS"), std::string::npos) << p;  // repeated while records print
    EXPECT_NE(t.find("Folha " + std::to_string(p) + "/" + std::to_string(paginas)), std::string::npos) << t;
    EXPECT_EQ(t.find("TITULO") != std::string::npos, p == 1) << p;
  }
  const std::string tudo = testepdf::Texto(arq);
  size_t antes = tudo.find("TITULO DO RELATORIO");
  ASSERT_NE(antes, std::string::npos);
  for (int i = 1; i <= 50; ++i) {
    const size_t pos = tudo.find("Linha " + Dois(i));
    ASSERT_NE(pos, std::string::npos) << i;
    EXPECT_GT(pos, antes) << i;
    EXPECT_EQ(tudo.find("Linha " + Dois(i), pos + 1), std::string::npos) << i;
    antes = pos;
  }
  EXPECT_GT(tudo.find("FIM DO RELATORIO"), antes);
  EXPECT_EQ(tudo.find("NUNCA IMPRESSA"), std::string::npos);

  // At twice the scale every band takes twice the room: 10 records on the first page,
  // 11 on the next ones.
  rel.Registro = 0;
  rel.R.Scale = 2;
  EXPECT_EQ(CountPages({&rel.R}), std::vector<int>{5});
}

TEST(ReportEngine, ChainedReportsRestartPageNumbersOnlyWhenAsked) {
  testsupport::TempDir dir;
  for (bool reinicia : {true, false}) {
    RelatorioLinhas a(30, "A-"), b(1, "B-");
    b.R.PageNumberRestart = reinicia;
    const auto arq = testepdf::Gravar(dir.path(), "cadeia.pdf", RenderPDF({&a.R, &b.R}, {}));
    ASSERT_EQ(testepdf::Paginas(arq), 3);
    const char* esperado[2][3] = {{"Folha 1/2", "Folha 2/2", "Folha 1/1"}, {"Folha 1/3", "Folha 2/3", "Folha 3/3"}};
    for (int p = 1; p <= 3; ++p)
      EXPECT_NE(testepdf::Texto(arq, p, p).find(esperado[reinicia ? 0 : 1][p - 1]), std::string::npos)
          << reinicia << " page " << p;
    EXPECT_NE(testepdf::Texto(arq, 3, 3).find("B-01"), std::string::npos);
  }
}

TEST(ReportEngine, GrowingMemoPushesTheNextBandDown) {
  testsupport::TempDir dir;
  for (bool cresce : {true, false}) {
    TReport r;
    TBand& b = r.AddBand("memo", TBandType::Detail, 20);
    b.AutoExpand = cresce;
    auto& m = b.Add<TMemo>("m");
    m.Width = 300;
    m.Height = 20;
    m.AutoSize = true;
    for (int i = 1; i <= 90; ++i) m.Add("linha de texto " + std::to_string(i));
    auto& depois = r.AddBand("depois", TBandType::Summary, 20).Add<TLabel>();
    depois.Width = 200;
    depois.Height = 16;
    depois.Text = "DEPOIS DO MEMO";
    const auto arq = testepdf::Gravar(dir.path(), "memo.pdf", RenderPDF({&r}, {}));
    if (cresce) {
      EXPECT_EQ(testepdf::Paginas(arq), 2);
      EXPECT_NE(testepdf::Texto(arq, 2, 2).find("DEPOIS DO MEMO"), std::string::npos);
      EXPECT_NE(testepdf::Texto(arq, 1, 1).find("linha de texto 60"), std::string::npos);
    } else {
      EXPECT_EQ(testepdf::Paginas(arq), 1);
      const std::string t = testepdf::Texto(arq);
      EXPECT_TRUE(std::regex_search(t, std::regex("DEPOIS\\s+DO MEMO"))) << t;
      EXPECT_EQ(t.find("linha de texto 3"), std::string::npos) << t;  // clipped to the band
    }
  }
}

TEST(ReportEngine, BandTallerThanAPageGoesOnInSlicesBetweenLines) {
  testsupport::TempDir dir;
  TReport r;
  RelatorioLinhas::Rotulo(r.AddBand("cab", TBandType::PageHeader, 40), "CABECALHO");
  RelatorioLinhas::Rotulo(r.AddBand("antes", TBandType::Detail, 300), "ANTES DO MEMO");
  TBand& b = r.AddBand("memo", TBandType::Detail, 20);
  b.AutoExpand = true;
  b.Borders.All(true);
  auto& m = b.Add<TMemo>("m");
  m.SetBounds(10, 4, 500, 16);
  m.AutoSize = true;
  for (int i = 1; i <= 200; ++i) m.Add("linha de texto " + std::to_string(i));
  RelatorioLinhas::Rotulo(r.AddBand("depois", TBandType::Summary, 20), "DEPOIS DO MEMO");
  const auto arq = testepdf::Gravar(dir.path(), "fatias.pdf", RenderPDF({&r}, {}));

  // Every line once, in order, whole: the slices are cut between lines, and the
  // first one starts right under the band before it.
  const int paginas = testepdf::Paginas(arq);
  EXPECT_EQ(paginas, 4);
  std::string tudo;
  for (int p = 1; p <= paginas; ++p) {
    const std::string t = testepdf::Texto(arq, p, p);
    EXPECT_NE(t.find("CABECALHO"), std::string::npos) << p;
    tudo += t;
  }
  EXPECT_TRUE(std::regex_search(testepdf::Texto(arq, 1, 1), std::regex("ANTES DO MEMO\\s+linha de texto 1\n")));
  size_t antes = 0;
  for (int i = 1; i <= 200; ++i) {
    const std::string linha = "linha de texto " + std::to_string(i) + "\n";
    const size_t pos = tudo.find(linha);
    ASSERT_NE(pos, std::string::npos) << i;
    EXPECT_GE(pos, antes) << i;
    EXPECT_EQ(tudo.find(linha, pos + 1), std::string::npos) << i;
    antes = pos;
  }
  EXPECT_GT(tudo.find("DEPOIS DO MEMO"), antes);

  // A band that fits on a page of its own moves there whole instead.
  m.Clear();
  for (int i = 1; i <= 60; ++i) m.Add("linha de texto " + std::to_string(i));
  const auto inteira = testepdf::Gravar(dir.path(), "inteira.pdf", RenderPDF({&r}, {}));
  EXPECT_EQ(testepdf::Texto(inteira, 1, 1).find("linha de texto"), std::string::npos);
  EXPECT_NE(testepdf::Texto(inteira, 2, 2).find("linha de texto 1\n"), std::string::npos);
  EXPECT_NE(testepdf::Texto(inteira, 2, 2).find("linha de texto 60\n"), std::string::npos);
}

// A frame that goes on into the next band is closed at the bottom of its page when
// that band is on the next one: the slices of a band cut between pages, and a band
// framed at its sides only whose follower moves to the next page.
TEST(ReportEngine, FramesAreClosedAtTheBottomOfEveryPage) {
  testsupport::TempDir dir;
  TReport r;
  r.LeftMargin = 6;
  auto lados = [](TBand& b) { b.Borders.Left = b.Borders.Right = true; };
  TBand& cab = r.AddBand("cab", TBandType::PageHeader, 40);
  cab.Borders.All(true);
  RelatorioLinhas::Rotulo(cab, "CABECALHO");
  TBand& titulo = r.AddBand("titulo", TBandType::ColumnHeader, 20);
  lados(titulo);
  titulo.Borders.Top = true;
  RelatorioLinhas::Rotulo(titulo, "DISCRIMINACAO");
  TBand& texto = r.AddBand("texto", TBandType::Detail, 20);
  lados(texto);
  texto.AutoExpand = true;
  auto& m = texto.Add<TMemo>("m");
  m.SetBounds(10, 2, 500, 16);
  m.AutoSize = true;
  for (int i = 1; i <= 130; ++i) m.Add("linha de texto " + std::to_string(i));
  // Framed at the sides only, and followed by a band that does not fit after it.
  TBand& aberta = r.AddBand("aberta", TBandType::Summary, 60);
  lados(aberta);
  RelatorioLinhas::Rotulo(aberta, "ABERTA");
  // Taller than what is left of any page after the open band.
  TBand& fechada = r.AddBand("fechada", TBandType::Summary, r.ContentHeight() - 70);
  fechada.Borders.All(true);
  RelatorioLinhas::Rotulo(fechada, "FECHADA");
  const auto arq = testepdf::Gravar(dir.path(), "molduras.pdf", RenderPDF({&r}, {}));

  const int paginas = testepdf::Paginas(arq);
  ASSERT_GE(paginas, 3);
  for (int p = 1; p <= paginas; ++p) EXPECT_EQ(testepdf::MolduraAberta(arq, p, 6, r.ContentWidth()), "") << p;
  // Every line once, whole, each under its page's headers.
  const std::string tudo = testepdf::Texto(arq);
  for (int i = 1; i <= 130; ++i)
    EXPECT_EQ(Ocorrencias(tudo, "linha de texto " + std::to_string(i) + "\n"), 1) << i;
  EXPECT_NE(testepdf::Texto(arq, paginas, paginas).find("FECHADA"), std::string::npos);
  EXPECT_NE(testepdf::Texto(arq, paginas - 1, paginas - 1).find("ABERTA"), std::string::npos);
}

// The column headers of a sub-detail open every page its rows go on to.
TEST(ReportEngine, SubDetailColumnHeadersOpenEachPageOfItsRows) {
  testsupport::TempDir dir;
  TReport r;
  RelatorioLinhas::Rotulo(r.AddBand("cab", TBandType::PageHeader, 40), "CABECALHO");
  RelatorioLinhas::Rotulo(r.AddBand("det", TBandType::Detail, 20), "REGISTRO");
  TSubDetail& s = r.AddSubDetail("itens");
  RelatorioLinhas::Rotulo(s.AddBand("cabItens", TBandType::ColumnHeader, 20), "COLUNAS DOS ITENS");
  TLabel& l = RelatorioLinhas::Rotulo(s.AddBand("item", TBandType::Detail, 20), "");
  int atual = 0;
  s.DataRecord = [&](int n) {
    atual = n;
    l.Text = "Item " + Dois(n);
    return n <= 80;
  };
  RelatorioLinhas::Rotulo(r.AddBand("sum", TBandType::Summary, 20), "RESUMO");
  const auto arq = testepdf::Gravar(dir.path(), "subcab.pdf", RenderPDF({&r}, {}));
  const int paginas = testepdf::Paginas(arq);
  ASSERT_GE(paginas, 2);
  for (int p = 1; p <= paginas; ++p) {
    const std::string t = testepdf::Texto(arq, p, p);
    EXPECT_TRUE(std::regex_search(t, std::regex("CABECALHO\\s+(REGISTRO\\s+)?COLUNAS DOS ITENS\\s+Item"))) << p << t;
  }
  EXPECT_EQ(Ocorrencias(testepdf::Texto(arq), "COLUNAS DOS ITENS"), paginas);
}

// A text with a smallest size that does not fit its box prints smaller, whole inside
// it; without one it is cut at the box.
TEST(ReportEngine, TextsShrinkToFitTheirBox) {
  testsupport::TempDir dir;
  const std::string longo = "Salão de Beleza e Estética Avançada Nossa Senhora Glória EPP";
  for (bool encolhe : {true, false}) {
    TReport r;
    r.LeftMargin = r.TopMargin = 0;
    TBand& b = r.AddBand("b", TBandType::Detail, 100);
    auto& rotulo = b.Add<TLabel>("rotulo");
    rotulo.SetBounds(100, 10, 200, 14);
    rotulo.Font.Size = 8;
    rotulo.Font.Bold = true;
    rotulo.Text = longo;
    auto& memo = b.Add<TMemo>("memo");
    memo.SetBounds(400, 10, 150, 26);
    memo.Font.Size = 8;
    memo.Text = longo + " " + longo;
    if (encolhe) rotulo.MinFontSize = memo.MinFontSize = 4;
    ASSERT_GT(TextWidth(rotulo.Font, longo), 200);
    const auto arq = testepdf::Gravar(dir.path(), "encolhe.pdf", RenderPDF({&r}, {}));
    double direitaRotulo = 0, direitaMemo = 0, fundoMemo = 0;
    int epp = 0;
    for (const auto& p : testepdf::Palavras(arq)) {
      if (p.Texto == "EPP") ++epp;
      // The label starts at 75 points, the memo at 300.
      if (p.XMin < 290) direitaRotulo = std::max(direitaRotulo, p.XMax);
      if (p.XMin >= 290) {
        direitaMemo = std::max(direitaMemo, p.XMax);
        fundoMemo = std::max(fundoMemo, p.YMax);
      }
    }
    if (encolhe) {
      EXPECT_EQ(epp, 3);  // every word of both texts
      EXPECT_LE(direitaRotulo, 300 * 0.75 + 0.5);
      EXPECT_LE(direitaMemo, 550 * 0.75 + 0.5);
      EXPECT_LE(fundoMemo, 36 * 0.75 + 1);
    } else {
      EXPECT_LT(epp, 3);  // cut at their boxes
    }
  }
}

TEST(ReportEngine, PartsFitToWidthBreakOnlyBetweenParts) {
  TFont f;
  f.Size = 8;
  const std::string rua = "Avenida Presidente Juscelino Kubitschek de Oliveira, 12345";
  const std::string compl_ = "Bloco B, Sala 1203, Edifício Centro Empresarial Paulista";
  const double largura = TextWidth(f, rua + " " + compl_);
  EXPECT_EQ(FitPartsToWidth({rua, compl_}, " ", f, largura + 1), rua + " " + compl_);
  EXPECT_EQ(FitPartsToWidth({rua, compl_}, " ", f, largura - 1), rua + "\n" + compl_);
  // A part wider than the width keeps a line of its own; empty parts are left out.
  EXPECT_EQ(FitPartsToWidth({"A", rua, "", "B"}, " - ", f, 50), "A\n" + rua + "\nB");
  EXPECT_EQ(FitPartsToWidth({"", ""}, " ", f, 50), "");
}

TEST(ReportEngine, GrowingBandHoldsItsLowestControl) {
  testsupport::TempDir dir;
  for (bool cresce : {true, false}) {
    TReport r;
    r.TopMargin = 0;
    TBand& b = r.AddBand("b", TBandType::Detail, 40);
    b.AutoExpand = cresce;
    b.Add<TFrame>().SetBounds(600, 3, 90, 90);
    RelatorioLinhas::Rotulo(r.AddBand("depois", TBandType::Summary, 20), "DEPOIS");
    const auto arq = testepdf::Gravar(dir.path(), "fundo.pdf", RenderPDF({&r}, {}));
    double topo = -1;
    for (const auto& p : testepdf::Palavras(arq))
      if (p.Texto == "DEPOIS") topo = p.YMin / 0.75;  // points to pixels
    EXPECT_NEAR(topo, cresce ? 93 : 40, 4) << cresce;
  }
}

TEST(ReportEngine, QRCodePictureOfOnePixelPerModule) {
  // Version 1 (21 modules) with the quiet zone of four modules on each side.
  const auto qr = TPicture::FromQRCode("VEXA 123");
  ASSERT_TRUE(qr);
  EXPECT_EQ(qr->Width(), 29);
  EXPECT_EQ(qr->Height(), 29);
  EXPECT_EQ(TPicture::FromQRCode("VEXA 123", 1)->Width(), 23);
  EXPECT_FALSE(TPicture::FromQRCode(""));
  EXPECT_FALSE(TPicture::FromQRCode(std::string(8000, 'x')));  // more than a QR code holds

  // Drawn stretched with sharp modules, it reads back as its text.
  testsupport::TempDir dir;
  TReport r;
  r.LeftMargin = r.TopMargin = 0;
  auto& img = r.AddBand("b", TBandType::Detail, 400).Add<TImage>();
  img.SetBounds(100, 100, 230, 230);
  img.Stretch = true;
  img.Smooth = false;
  const std::string texto = "https://nfse.exemplo.gov.br/consulta?n=1&c=Ação";
  img.Picture = TPicture::FromQRCode(texto);
  const auto arq = testepdf::Gravar(dir.path(), "qr.pdf", RenderPDF({&r}, {}));
  EXPECT_EQ(testepdf::QRCodes(arq), std::vector<std::string>{texto});
  // The light quiet zone, four modules wide, then the dark finder pattern.
  const int modulo = 230 / img.Picture->Width();
  EXPECT_EQ(testepdf::Pixel(arq, 100 + modulo * 7 / 2, 100 + modulo * 7 / 2), 0xFFFFFFu);
  EXPECT_EQ(testepdf::Pixel(arq, 100 + modulo * 9 / 2 + 1, 100 + modulo * 9 / 2 + 1), 0x000000u);
}

// One text in several boxes of a page (a memo wrapped narrow, one wide and centred, a
// label, an underlined label) is laid out for each box as it is, and again the same on
// the next run of pages, which draws the texts the first one laid out.
TEST(ReportEngine, SameTextInOtherBoxesIsLaidOutForEach) {
  testsupport::TempDir dir;
  const std::string texto = "Corte feminino escova progressiva e hidratação capilar completa";
  std::vector<std::unique_ptr<TReport>> cadeia;
  for (int i = 0; i < 2; ++i) {
    auto r = std::make_unique<TReport>();
    r->LeftMargin = r->TopMargin = 0;
    r->PageNumberRestart = true;  // each report a run of its own
    TBand& b = r->AddBand("b", TBandType::Detail, 300);
    auto& estreito = b.Add<TMemo>();
    estreito.SetBounds(0, 0, 120, 100);
    estreito.Text = texto;
    auto& largo = b.Add<TMemo>();
    largo.SetBounds(300, 0, 440, 40);
    largo.Alignment = TAlign::Center;
    largo.Text = texto;
    auto& rotulo = b.Add<TLabel>();
    rotulo.SetBounds(0, 150, 740, 16);
    rotulo.Text = texto;
    auto& sublinhado = b.Add<TLabel>();
    sublinhado.SetBounds(0, 200, 740, 16);
    sublinhado.Font.Underline = true;
    sublinhado.Text = texto;
    cadeia.push_back(std::move(r));
  }
  const auto arq = testepdf::Gravar(dir.path(), "mesmo.pdf", RenderPDF({cadeia[0].get(), cadeia[1].get()}, {}));
  const auto paginas = testepdf::PalavrasPorPagina(arq);
  ASSERT_EQ(paginas.size(), 2u);
  // Lines of each box (points: the narrow memo left of 100, the wide one right of 200,
  // the labels at 112 and 150 from the top).
  std::set<int> linhasEstreito, linhasLargo;
  double inicioLargo = 1e9;
  int palavrasRotulos = 0;
  for (const auto& p : paginas[0]) {
    if (p.YMin > 100) {
      ++palavrasRotulos;
    } else if (p.XMin < 100) {
      linhasEstreito.insert(static_cast<int>(p.YMin));
    } else {
      linhasLargo.insert(static_cast<int>(p.YMin));
      inicioLargo = std::min(inicioLargo, p.XMin);
    }
  }
  EXPECT_GE(linhasEstreito.size(), 4u);
  EXPECT_EQ(linhasLargo.size(), 1u);
  EXPECT_GT(inicioLargo, 300 * 0.75 + 20);  // centred in its box
  EXPECT_EQ(palavrasRotulos, 2 * 8);        // each label on one line, whole
  // The second run's page shows the same words in the same places.
  ASSERT_EQ(paginas[1].size(), paginas[0].size());
  for (size_t i = 0; i < paginas[0].size(); ++i) {
    EXPECT_EQ(paginas[1][i].Texto, paginas[0][i].Texto);
    EXPECT_NEAR(paginas[1][i].XMin, paginas[0][i].XMin, 0.01);
    EXPECT_NEAR(paginas[1][i].YMin, paginas[0][i].YMin, 0.01);
  }
}

TEST(ReportEngine, LongWordsWrapInsideTheMemo) {
  testsupport::TempDir dir;
  TReport r;
  TBand& b = r.AddBand("memo", TBandType::Detail, 20);
  b.AutoExpand = true;
  auto& m = b.Add<TMemo>();
  m.Width = 120;
  m.AutoSize = true;
  m.Text = "Prestação de serviços de cabeleireiro e manicure conforme a ordem de serviço 123";
  const auto arq = testepdf::Gravar(dir.path(), "quebra.pdf", RenderPDF({&r}, {}));
  const std::string t = testepdf::Texto(arq);
  EXPECT_NE(t.find("Prestação"), std::string::npos);
  EXPECT_NE(t.find("123"), std::string::npos);
  EXPECT_GE(std::count(t.begin(), t.end(), '\n'), 4) << t;  // wrapped over several lines
}

TEST(ReportEngine, SubDetailRowsFollowTheirRecord) {
  testsupport::TempDir dir;
  TReport r;
  RelatorioLinhas::Rotulo(r.AddBand("det", TBandType::Detail, 20), "REGISTRO");
  TSubDetail& s = r.AddSubDetail("itens");
  RelatorioLinhas::Rotulo(s.AddBand("cabItens", TBandType::ColumnHeader, 20), "ITENS");
  TBand& linha = s.AddBand("item", TBandType::Detail, 20);
  TLabel& l = RelatorioLinhas::Rotulo(linha, "");
  RelatorioLinhas::Rotulo(s.AddBand("totItens", TBandType::Summary, 20), "TOTAL DOS ITENS");
  int atual = 0;
  s.DataRecord = [&](int n) {
    atual = n;
    return n <= 3;
  };
  linha.BeforePrint = [&](TBand&, bool&) { l.Text = "Item " + std::to_string(atual); };
  RelatorioLinhas::Rotulo(r.AddBand("sum", TBandType::Summary, 20), "RESUMO");

  const std::string t = testepdf::Texto(testepdf::Gravar(dir.path(), "sub.pdf", RenderPDF({&r}, {})));
  const std::regex ordem("REGISTRO\\s+ITENS\\s+Item 1\\s+Item 2\\s+Item 3\\s+TOTAL DOS ITENS\\s+RESUMO");
  EXPECT_TRUE(std::regex_search(t, ordem)) << t;

  s.Visible = false;
  const std::string sem = testepdf::Texto(testepdf::Gravar(dir.path(), "sem.pdf", RenderPDF({&r}, {})));
  EXPECT_EQ(sem.find("ITENS"), std::string::npos);
  EXPECT_NE(sem.find("RESUMO"), std::string::npos);
}

TEST(ReportEngine, DocumentInformationAndText) {
  testsupport::TempDir dir;
  TReport r;
  auto& l = r.AddBand("b", TBandType::Detail, 20).Add<TLabel>();
  l.Width = 400;
  l.Height = 16;
  l.Text = "Ação \xff\xfe válida";  // broken UTF-8 is replaced, not fatal
  TPDFInfo info;
  info.Title = "Relatório – teste";
  info.Keywords = "Número:1; Tomador: José";
  const auto arq = testepdf::Gravar(dir.path(), "info.pdf", RenderPDF({&r}, info));
  EXPECT_EQ(testepdf::CampoInfo(arq, "Title"), "Relatório – teste");
  EXPECT_EQ(testepdf::CampoInfo(arq, "Keywords"), "Número:1; Tomador: José");
  const std::string t = testepdf::Texto(arq);
  EXPECT_NE(t.find("Ação"), std::string::npos);
  EXPECT_NE(t.find("válida"), std::string::npos);

  EXPECT_THROW(RenderPDF({}, info), Exception);
  bool nada = false;
  r.BeforePrint = [&](TReport&, bool& imprimir) { imprimir = nada; };
  EXPECT_THROW(RenderPDF({&r}, info), Exception);  // no page at all
}

TEST(ReportEngine, FileAndStreamHoldTheSameDocument) {
  testsupport::TempDir dir;
  RelatorioLinhas a(3);
  TPDFFilter f;
  f.FileName = (dir / "filtro.pdf").string();
  f.DocumentInfo.Title = "Filtro";
  f.Save({&a.R});
  a.Registro = 0;
  TMemoryStream m("x");
  m.SetPosition(1);
  f.Save({&a.R}, m);
  const std::string arquivo = testsupport::ReadFile(f.FileName);
  EXPECT_EQ(testepdf::SemDataCriacao(m.DataString().substr(1)), testepdf::SemDataCriacao(arquivo));
  EXPECT_EQ(std::filesystem::status(f.FileName).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  f.FileName.clear();
  EXPECT_THROW(f.Save({&a.R}), Exception);
}

TEST(ReportEngine, ArialIsDrawnWithLiberationSans) {
  TFont arial, liberation, dejavu;
  liberation.Name = "Liberation Sans";
  dejavu.Name = "DejaVu Sans";
  const std::string t = "Nota Fiscal de Serviço";
  EXPECT_DOUBLE_EQ(TextWidth(arial, t), TextWidth(liberation, t));
  EXPECT_NE(TextWidth(arial, t), TextWidth(dejavu, t));
  arial.Size = 20;
  EXPECT_NEAR(TextWidth(arial, t), 2 * TextWidth(liberation, t), 1.0);
  EXPECT_GT(TextWidth(liberation, "WWWW"), TextWidth(liberation, "iiii"));
}

TEST(ReportEngine, PicturesDecodeFromMemory) {
  const std::string png = testepdf::PngSolido(4, 3, 0xFF0000);
  const std::string jpg = testepdf::JpegSolido(5, 6, 0x00FF00);
  auto p = TPicture::FromBytes(png);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Width(), 4);
  EXPECT_EQ(p->Height(), 3);
  auto j = TPicture::FromBytes(jpg);
  ASSERT_TRUE(j);
  EXPECT_EQ(j->Width(), 5);
  EXPECT_EQ(j->Height(), 6);

  std::string gigante = png;  // a header claiming 40000 x 40000 pixels
  gigante.replace(16, 8, std::string("\x00\x00\x9c\x40\x00\x00\x9c\x40", 8));
  for (const std::string& ruim : {std::string(), std::string("logo.png"), png.substr(0, 40), jpg.substr(0, 60),
                                  gigante, std::string("\xFF\xD8\xFF\xE0 not a jpeg")})
    EXPECT_FALSE(TPicture::FromBytes(ruim)) << ruim.size();
  EXPECT_FALSE(TPicture::FromPixels(2, 2, {0, 0, 0}));
  EXPECT_TRUE(TPicture::FromPixels(2, 2, {0, 0xFFFFFF, 0xFFFFFF, 0}));
}

TEST(ReportEngine, PicturesArePlacedAndStretchedToTheirFrame) {
  testsupport::TempDir dir;
  for (const std::string& dados : {testepdf::PngSolido(10, 10, 0x000000), testepdf::JpegSolido(10, 10, 0x000000)}) {
    TReport r;
    r.LeftMargin = r.TopMargin = 0;
    auto& img = r.AddBand("b", TBandType::Detail, 300).Add<TImage>();
    img.Left = 100;
    img.Top = 100;
    img.Width = 200;
    img.Height = 100;
    img.Stretch = true;
    ASSERT_TRUE(img.LoadFromBytes(dados));
    const std::string pdf = RenderPDF({&r}, {});
    const auto arq = testepdf::Gravar(dir.path(), "img.pdf", pdf);
    EXPECT_LT(testepdf::Pixel(arq, 290, 190) & 0xFF, 0x40u);   // inside the stretched picture: dark
    EXPECT_GT(testepdf::Pixel(arq, 90, 150) & 0xFF, 0xC0u);    // left of it: paper
    EXPECT_GT(testepdf::Pixel(arq, 200, 210) & 0xFF, 0xC0u);   // below it: paper
    if (dados[0] == '\xFF') {
      EXPECT_NE(pdf.find("/DCTDecode"), std::string::npos);  // the JPEG as it came
    }
  }
}

}  // namespace
}  // namespace vexa::report
