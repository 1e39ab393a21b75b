// The three DANFSe layouts with every datum as long as it gets: 60-character names,
// addresses whose street line takes two lines, amounts in the millions, RPS series
// "A1" and a 140-line discrimination. Read back from the pages: each datum whole on
// one line (pdftotext -layout), every line of the discrimination once, no word printed
// over another, the frame closed at the bottom of every page, and the QR code of the
// invoice's link read by zbarimg from the pages rendered as an ordinary scan gives
// them.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "NotaTeste.hpp"
#include "PdfTeste.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXDANFSeRL.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {
namespace {

namespace fs = std::filesystem;
using testenota::Junto;
using testenota::Ocorrencias;
using testenota::Tem;

class DadosLongos : public testenota::TLayoutTeste, public ::testing::WithParamInterface<TnfseProvedor> {
protected:
  DadosLongos() : TLayoutTeste(GetParam()) {}

  void SetUp() override {
    TLayoutTeste::SetUp();
    d.Prefeitura = "PREFEITURA MUNICIPAL DE SÃO JOSÉ DOS CAMPOS";
    d.Usuario = "joana";
    d.ImprimeCanhoto = true;
  }
};

std::string NomeLayout(const ::testing::TestParamInfo<TnfseProvedor>& AInfo) {
  return AInfo.param == proSimplISS ? "SimplISS" : AInfo.param == proISSNet ? "ISSNet" : "Retrato";
}

TEST_P(DadosLongos, EveryDatumWholeNothingOverprintedFramesClosed) {
  TNFSe& n = testenota::Longa(c);
  ASSERT_EQ(LengthNativeString(n.Prestador.RazaoSocial), 60);
  ASSERT_EQ(LengthNativeString(n.Tomador.RazaoSocial), 60);
  const fs::path pdf = Pdf(n);
  const std::string t = Junto(testepdf::TextoLayout(pdf));

  const TEndereco &ep = n.Prestador.Endereco, &et = n.Tomador.Endereco;
  const std::string dados[] = {
      // provider
      n.Prestador.RazaoSocial, "11.222.333/0001-81", n.Prestador.IdentificacaoPrestador.InscricaoMunicipal,
      n.Prestador.IdentificacaoPrestador.InscricaoEstadual, ep.Endereco, ep.Numero, ep.Complemento, ep.Bairro,
      ep.xMunicipio, "12246-870", "(12)98765-4321", n.Prestador.Contato.Email,
      // taker
      n.Tomador.RazaoSocial, "123.456.789-09", n.Tomador.IdentificacaoTomador.InscricaoMunicipal, et.Endereco,
      et.Numero, et.Complemento, et.Bairro, et.xMunicipio, "12220-000", "(12)91234-5678", n.Tomador.Contato.Email,
      // invoice and amounts
      n.CodigoVerificacao, n.IdentificacaoRps.Numero, "1.234.567,89", "24.691,36"};
  for (const std::string& dado : dados) EXPECT_TRUE(Tem(t, dado)) << dado << "\n" << t;

  // Where each layout prints the RPS series, and the trade name where it has one.
  const std::map<TnfseProvedor, std::vector<std::string>> proprios = {
      {proAgili, {"Num. RPS/Ser.: 987654/A1", "02024000123"}},
      {proSimplISS, {"Nº RPS: 987654 Série RPS: A1", n.Prestador.NomeFantasia}},
      {proISSNet, {"\n987654 A1 04/03/2024", n.Prestador.NomeFantasia}},
  };
  for (const std::string& e : proprios.at(GetParam())) EXPECT_TRUE(Tem(t, e)) << e << "\n" << t;

  // The discrimination goes on over the pages it needs, every line once.
  for (int i = 1; i <= testenota::kLinhasDiscriminacao; ++i) {
    char linha[96];
    std::snprintf(linha, sizeof linha, "Linha %03d: corte, escova, hidratação e tratamento capilar completo", i);
    EXPECT_EQ(Ocorrencias(t, linha), 1) << linha;
  }

  const int paginas = testepdf::Paginas(pdf);
  EXPECT_GE(paginas, 3);
  const auto palavras = testepdf::PalavrasPorPagina(pdf);
  ASSERT_EQ(static_cast<int>(palavras.size()), paginas);
  for (int p = 1; p <= paginas; ++p) {
    EXPECT_EQ(testepdf::Sobrepostas(palavras[p - 1]), std::vector<std::string>{}) << "page " << p;
    // The printable area starts at the left margin (6 mm) and is 752 pixels wide.
    EXPECT_EQ(testepdf::MolduraAberta(pdf, p, 6, 752), "");
  }
}

// The code of a link of about a hundred characters (45 modules with the quiet zone)
// reads from the pages rendered at 80, 100 and 150 dpi. zbarimg needs about four
// pixels a module, so it reads the pages at 150 dpi; zxing-cpp's reader reads them
// at every resolution.
TEST_P(DadosLongos, QRCodeReadsFromAnOrdinaryScan) {
  TNFSe& n = testenota::Longa(c);
  const fs::path pdf = Pdf(n);
  const int ultima = testepdf::Paginas(pdf);
  EXPECT_EQ(testepdf::QRCodesZbar(pdf, 150), std::vector<std::string>{n.Link});
  for (int dpi : {80, 100, 150}) {
    std::vector<std::string> lidos;
    for (int p = 1; p <= ultima; ++p)
      for (const std::string& q : testepdf::QRCodes(pdf, dpi, p)) lidos.push_back(q);
    EXPECT_EQ(lidos, std::vector<std::string>{n.Link}) << dpi;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, DadosLongos, ::testing::Values(proAgili, proSimplISS, proISSNet), NomeLayout);

}  // namespace
}  // namespace vexa
