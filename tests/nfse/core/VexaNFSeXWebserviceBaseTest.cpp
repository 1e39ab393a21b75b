/*
 * Checks how the query, cancellation, event and link parameter types fill their fields from INI
 * input. Each test builds an object, passes LerFromIni either the INI text itself or a file path,
 * and compares the fields afterwards. Several tests read twice into one object or preset a field
 * first, because a read also overwrites fields whose keys are absent. Unusable numbers and unknown
 * codes fall back to a default, while an unreadable date raises.
 */
#include "VexaNFSeXWebserviceBase.hpp"

#include <gtest/gtest.h>

#include "TestSupport.hpp"
#include "VexaUtil.DateTime.hpp"

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;

TEST(InfConsultaNFSe, DefaultsAndReadingASection) {
  TInfConsultaNFSe c;
  EXPECT_EQ(c.Pagina, 1);
  EXPECT_EQ(c.tpRetorno, trXml);
  EXPECT_EQ(c.tpConsulta, tcPorNumero);

  // Codes are given as numbers or words (7 gives tcPorChave, lowercase pdf gives trPDF), and dates
  // are accepted with slashes or dashes.
  ASSERT_TRUE(c.LerFromIni(
      "[ConsultarNFSe]\ntpConsulta=7\ntpPeriodo=2\ntpRetorno=pdf\nNumeroIniNFSe=10\nNumeroFinNFSe=20\n"
      "DataInicial=01/02/2024\nDataFinal=29-02-2024\nCNPJPrestador=123\nChaveNFSe=K\nPagina=3\n"
      "NumeroRps=77\nDataRecibo=05/02/2024 10:30:00\n"));
  EXPECT_EQ(c.tpConsulta, tcPorChave);
  EXPECT_EQ(c.tpPeriodo, tpCompetencia);
  EXPECT_EQ(c.tpRetorno, trPDF);
  EXPECT_EQ(c.NumeroIniNFSe, "10");
  EXPECT_EQ(c.NumeroFinNFSe, "20");
  EXPECT_DOUBLE_EQ(c.DataInicial, EncodeDate(2024, 2, 1));
  EXPECT_DOUBLE_EQ(c.DataFinal, EncodeDate(2024, 2, 29));
  EXPECT_EQ(c.CNPJPrestador, "123");
  EXPECT_EQ(c.ChaveNFSe, "K");
  EXPECT_EQ(c.Pagina, 3);
  EXPECT_EQ(c.NumeroRps, "77");
  // Dates count in days, so 10:30 is 10.5 / 24 of a day; the tolerance of 1e-6 day is just under
  // 0.1 second.
  EXPECT_NEAR(c.DataRecibo, EncodeDate(2024, 2, 5) + 10.5 / 24, 1e-6);

  // A section with only some keys resets the others to the readers' defaults.
  ASSERT_TRUE(c.LerFromIni("[ConsultarNFSe]\ntpConsulta=99\nCNPJTomador=9\n"));
  // The unknown code 99 gives the default instead of leaving the tcPorChave of the first read.
  EXPECT_EQ(c.tpConsulta, tcPorNumero);
  EXPECT_EQ(c.tpRetorno, trXml);
  EXPECT_EQ(c.Pagina, 1);
  EXPECT_EQ(c.NumeroIniNFSe, "");
  EXPECT_EQ(c.DataInicial, 0);
  EXPECT_EQ(c.CNPJTomador, "9");
}

TEST(InfConsultaNFSe, ABadDateRaisesAndKeepsWhatWasRead) {
  TInfConsultaNFSe c;
  c.CNPJPrestador = "antigo";
  // The exception leaves the object half filled: NumeroLote is assigned before the date is
  // converted, CNPJPrestador after it. Changing the order in which the reader assigns these fields
  // would break the two checks below.
  EXPECT_THROW(c.LerFromIni("[ConsultarNFSe]\nNumeroLote=5\nDataInicial=ontem\nCNPJPrestador=novo\n"),
               EConvertError);
  EXPECT_EQ(c.NumeroLote, "5");
  EXPECT_EQ(c.CNPJPrestador, "antigo");
}

TEST(InfConsultaNFSe, NeitherIniTextNorFile) {
  TInfConsultaNFSe c;
  EXPECT_THROW(c.LerFromIni("sem secao nenhuma"), Exception);
  EXPECT_THROW(c.LerFromIni("/nao/existe/consulta.ini"), Exception);
}

TEST(InfConsultaNFSe, ReadsFromAFile) {
  testsupport::TempDir dir;
  const auto arq = dir / "consulta.ini";
  // The CRLF line ends must not leave a carriage return in the value read.
  testsupport::WriteFile(arq, "[ConsultarNFSe]\r\nCodVerificacao=ABC\r\n");
  TInfConsultaNFSe c;
  ASSERT_TRUE(c.LerFromIni(arq.string()));
  EXPECT_EQ(c.CodVerificacao, "ABC");
}

TEST(InfCancelamento, ReadingASection) {
  TInfCancelamento c;
  ASSERT_TRUE(c.LerFromIni(
      "[CancelarNFSe]\nNumeroNFSe=123\nDataEmissaoNFSe=10/03/2024\nCodCancelamento=2\nMotCancelamento=Erro\n"
      "NumeroRps=45\nValorNFSe=1.234,56\nemail=a@b.c\nCodMunicipio=4106902\nCNPJCPFTomador=111\n"));
  EXPECT_EQ(c.NumeroNFSe, "123");
  EXPECT_DOUBLE_EQ(c.DataEmissaoNFSe, EncodeDate(2024, 3, 10));
  EXPECT_EQ(c.CodCancelamento, "2");
  EXPECT_EQ(c.MotCancelamento, "Erro");
  EXPECT_EQ(c.NumeroRps, 45);
  // With both marks present, the dot groups thousands and the comma is the decimal mark: 1.234,56
  // gives 1234.56.
  EXPECT_DOUBLE_EQ(c.ValorNFSe, 1234.56);
  EXPECT_EQ(c.email, "a@b.c");
  EXPECT_EQ(c.CodMunicipio, 4106902);
  EXPECT_EQ(c.CNPJCPFTomador, "111");
}

TEST(InfCancelamento, ValueReadsTheSameWithEitherDecimalMark) {
  const struct {
    const char* texto;
    double valor;
  } casos[] = {{"10.5", 10.5}, {"10,5", 10.5}, {"", 0}, {"abc", 0}};
  for (const auto& k : casos) {
    SCOPED_TRACE(k.texto);
    TInfCancelamento c;
    // The preset 99 proves that empty or non-numeric text writes 0 and does not merely leave the
    // field alone.
    c.ValorNFSe = 99;
    c.LerFromIni(std::string("[CancelarNFSe]\nValorNFSe=") + k.texto + "\n");
    EXPECT_DOUBLE_EQ(c.ValorNFSe, k.valor);
  }
  TInfCancelamento c;
  c.NumeroRps = 5;
  c.LerFromIni("[CancelarNFSe]\nNumeroRps=cinco\n");
  EXPECT_EQ(c.NumeroRps, 0);
}

// The layouts' RPS numbers have up to 15 digits: read whole, beyond 2,147,483,647.
TEST(InfCancelamento, RpsNumbersOfFifteenDigitsAreReadWhole) {
  TInfCancelamento c;
  ASSERT_TRUE(c.LerFromIni("[CancelarNFSe]\nNumeroRps=123456789012345\n"));
  EXPECT_EQ(c.NumeroRps, 123456789012345);
  TInfConsultaLinkNFSe l;
  // This is one more than a signed 32-bit integer can hold.
  ASSERT_TRUE(l.LerFromIni("[ConsultarLinkNFSe]\nNumeroRps=2147483648\n"));
  EXPECT_EQ(l.NumeroRps, 2147483648);
}

TEST(InfEvento, ReadsIntoTheRequestOnly) {
  TInfEvento e;
  // The event object and its request each have a verAplic; reading must change only the request's.
  e.verAplic = "app";
  ASSERT_TRUE(e.LerFromIni(
      "[Evento]\ntpAmb=2\nverAplic=1.0\ndhEvento=01/04/2024 08:00:00\nchNFSe=CH\nnPedRegEvento=1\n"
      "tpEvento=e105102\ncMotivo=1\nxMotivo=Motivo\nchSubstituta=SUB\n"));
  const TpedRegEvento& p = e.pedRegEvento();
  EXPECT_EQ(p.tpAmb, 2);
  EXPECT_EQ(p.verAplic, "1.0");
  EXPECT_EQ(e.verAplic, "app");
  EXPECT_NEAR(p.dhEvento, EncodeDate(2024, 4, 1) + 8.0 / 24, 1e-6);
  EXPECT_EQ(p.chNFSe, "CH");
  EXPECT_EQ(p.tpEvento, teCancelamentoSubstituicao);
  EXPECT_EQ(p.cMotivo, 1);
  EXPECT_EQ(p.xMotivo, "Motivo");
  EXPECT_EQ(p.chSubstituta, "SUB");

  ASSERT_TRUE(e.LerFromIni("[Evento]\nchNFSe=X\n"));
  // A missing tpEvento and an unknown one, as in the last read, both give teCancelamento.
  EXPECT_EQ(e.pedRegEvento().tpEvento, teCancelamento);
  EXPECT_EQ(e.pedRegEvento().tpAmb, 0);
  ASSERT_TRUE(e.LerFromIni("[Evento]\ntpEvento=e999999\n"));
  EXPECT_EQ(e.pedRegEvento().tpEvento, teCancelamento);
}

TEST(InfConsultaLinkNFSe, DefaultsAndMissingSection) {
  TInfConsultaLinkNFSe l;
  EXPECT_EQ(l.Pagina, 0);
  l.NumeroNFSe = "1";
  l.Pagina = 4;
  // A missing section still returns true: the fields are reset, and the same key under another
  // section is ignored.
  ASSERT_TRUE(l.LerFromIni("[Outra]\nNumeroNFSe=2\n"));
  EXPECT_EQ(l.NumeroNFSe, "");
  EXPECT_EQ(l.Pagina, 0);
  ASSERT_TRUE(l.LerFromIni("[ConsultarLinkNFSe]\nCompetencia=01/05/2024\nNumeroRps=8\nTipoRps=1\nPagina=2\n"));
  EXPECT_DOUBLE_EQ(l.Competencia, EncodeDate(2024, 5, 1));
  EXPECT_EQ(l.NumeroRps, 8);
  EXPECT_EQ(l.TipoRps, "1");
  EXPECT_EQ(l.Pagina, 2);
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
