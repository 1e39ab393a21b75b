// The INI form of the Bauhaus writer and reader: RPS and NFS-e forms written and read
// back to the same values and the same text, the golden text of an NFS-e, the fixed
// Brazilian value forms, line breaks kept on one line and given back, the keys read but
// not written, the reader's defaults and derived amounts, and the component's entry
// points for INI text and INI files.
#include <gtest/gtest.h>

#include <functional>

#include "TestSupport.hpp"
#include "VexaIniFile.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaUtil.DateTime.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using testsupport::ReadFile;
using testsupport::SourceDir;

// Gives the section names in the order of the text. The tests compare the whole list, so a section
// that is missing, added or moved makes them fail.
std::vector<std::string> Secoes(const std::string& ini) {
  TMemIniFile f;
  f.SetText(ini);
  return f.ReadSections();
}

// Callers usually include the line breaks around a key in the fragment, which ties the match to a
// whole line and not to the end of a longer key or value.
bool Tem(const std::string& texto, const std::string& trecho) { return texto.find(trecho) != std::string::npos; }

// An RPS with amounts in cents whose net amount is the one reading derives.
void Rps(TNFSe& n) {
  n.IdentificacaoRps.Numero = "15";
  n.IdentificacaoRps.Serie = "1";
  n.DataEmissaoRps = EncodeDateTime(2024, 3, 15, 9, 30, 5);
  n.NaturezaOperacao = no2;
  // Three lines on purpose: the INI form keeps one line per key, so this field goes through the
  // joining and splitting of lines in every round trip.
  n.OutrasInformacoes = "Pedido 77\r\nEntrega no local\r\nSem troco";
  n.ValorCredito = 0.75;
  n.Prestador.IdentificacaoPrestador.InscricaoMunicipal = "12.345";
  auto& t = n.Tomador;
  t.IdentificacaoTomador.Tipo = tpPF;
  t.IdentificacaoTomador.CpfCnpj = "12345678909";
  t.RazaoSocial = "Maria";
  t.Endereco.Endereco = "Rua A";
  t.Endereco.Numero = "10";
  t.Endereco.Complemento = "Sala 2";
  t.Endereco.Bairro = "Centro";
  t.Endereco.CodigoMunicipio = "9999901";
  t.Endereco.CEP = "01310-100";
  t.Contato.Telefone = "4833334444";
  t.Contato.Email = "m@x.com";
  n.Servico.CodigoMunicipio = "9999901";
  n.Servico.CodigoCnae = "9602501";
  n.Servico.CodigoTributacaoMunicipio = "0601";
  auto& v = n.Servico.Valores;
  v.IssRetido = stNormal;
  v.ValorServicos = 1234.56;
  v.ValorDeducoes = 10.1;
  v.ValorPis = 1.05;
  v.ValorCofins = 2;
  v.ValorInss = 3;
  v.ValorIr = 4;
  v.ValorCsll = 5;
  v.OutrasRetencoes = 0.3;
  v.DescontoCondicionado = 1.5;
  v.DescontoIncondicionado = 2.25;
  v.Aliquota = 2.5;
  // The base is the service amount less deductions, 1234.56 - 10.10 = 1224.46, and the tax is 2.5%
  // of it, 30.61 after rounding.
  v.BaseCalculo = 1224.46;
  v.ValorIss = 30.61;
  v.ValorTotalTributos = 45.99;
  // 1.05 + 2 + 3 + 4 + 5 = 15.05. OutrasRetencoes is left out of this sum and of the net amount,
  // as in the reader's derivation.
  v.RetencoesFederais = v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll;
  // 1234.56 - (15.05 + 10.10 + 1.50 + 2.25) = 1205.66. These formulas have to stay in step with
  // the reader, or the values read back will differ from those written.
  v.ValorLiquidoNfse =
      v.ValorServicos - (v.RetencoesFederais + v.ValorDeducoes + v.DescontoCondicionado + v.DescontoIncondicionado);
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
}

// The same data as the RPS plus what an issued note has. tpXML is what makes the writer choose the
// NFS-e form; the provider's registration stays set in the object, though that form does not write
// it.
void Nfse(TNFSe& n) {
  Rps(n);
  n.tpXML = txmlNFSe;
  n.Numero = "2024000123";
  n.CodigoVerificacao = "AB12CD";
  n.Link = "https://nfse.example/ver?n=123";
  n.SituacaoNfse = snCancelado;
}

class IniBauhaus : public ::testing::Test {
protected:
  TVexaNFSeX c;
  // The provider has to be set before p() is used, since the writer and the reader are both
  // reached through it.
  IniBauhaus() { c.SetProvedor(proBauhaus, ve100); }
  IVexaNFSeXProvider& p() { return *c.Provider(); }
  std::string Ini(TNFSe& n) { return p().GerarIni(n); }
  // A refused reading is recorded as a failure without ending the test, so the comparisons after
  // it still run and show what was left unread.
  void Ler(const std::string& ini, TNFSe& n) { EXPECT_TRUE(p().LerIni(ini, n)); }
};

// Every key of the form read back into the field it was written from.
void MesmosValores(const TNFSe& a, const TNFSe& b, bool Nfse) {
  EXPECT_DOUBLE_EQ(a.ValorCredito, b.ValorCredito);
  // The two forms carry different keys: the NFS-e has number, verification code, link and
  // situation, and the RPS has the provider's registration. Comparing the registration for an
  // NFS-e would fail, because that form has no [Prestador] section.
  if (Nfse) {
    EXPECT_EQ(a.Numero, b.Numero);
    EXPECT_EQ(a.CodigoVerificacao, b.CodigoVerificacao);
    EXPECT_EQ(a.Link, b.Link);
    EXPECT_EQ(a.SituacaoNfse, b.SituacaoNfse);
  } else {
    EXPECT_EQ(a.Prestador.IdentificacaoPrestador.InscricaoMunicipal,
              b.Prestador.IdentificacaoPrestador.InscricaoMunicipal);
  }
  const auto &ta = a.Tomador, &tb = b.Tomador;
  EXPECT_EQ(ta.IdentificacaoTomador.Tipo, tb.IdentificacaoTomador.Tipo);
  EXPECT_EQ(ta.IdentificacaoTomador.CpfCnpj, tb.IdentificacaoTomador.CpfCnpj);
  EXPECT_EQ(ta.RazaoSocial, tb.RazaoSocial);
  // Pointers to members compare the same field on both sides, so a new address field needs just
  // one more entry in the list.
  for (auto campo : {&TEndereco::Endereco, &TEndereco::Numero, &TEndereco::Complemento, &TEndereco::Bairro,
                     &TEndereco::CodigoMunicipio, &TEndereco::CEP})
    EXPECT_EQ(ta.Endereco.*campo, tb.Endereco.*campo);
  EXPECT_EQ(ta.Contato.Telefone, tb.Contato.Telefone);
  EXPECT_EQ(ta.Contato.Email, tb.Contato.Email);
  EXPECT_EQ(a.NaturezaOperacao, b.NaturezaOperacao);
  EXPECT_EQ(a.OutrasInformacoes, b.OutrasInformacoes);
  EXPECT_EQ(a.IdentificacaoRps.Numero, b.IdentificacaoRps.Numero);
  EXPECT_EQ(a.IdentificacaoRps.Serie, b.IdentificacaoRps.Serie);
  EXPECT_DOUBLE_EQ(a.DataEmissaoRps, b.DataEmissaoRps);
  EXPECT_EQ(a.Servico.CodigoMunicipio, b.Servico.CodigoMunicipio);
  EXPECT_EQ(a.Servico.CodigoCnae, b.Servico.CodigoCnae);
  EXPECT_EQ(a.Servico.CodigoTributacaoMunicipio, b.Servico.CodigoTributacaoMunicipio);
  const auto &va = a.Servico.Valores, &vb = b.Servico.Valores;
  EXPECT_EQ(va.IssRetido, vb.IssRetido);
  // A small tolerance is used because some of these amounts are sums the reader works out again,
  // and sums of doubles can differ in their last digits from the value first stored.
  for (auto campo : {&TValores::ValorServicos, &TValores::ValorDeducoes, &TValores::ValorPis, &TValores::ValorCofins,
                     &TValores::ValorInss, &TValores::ValorIr, &TValores::ValorCsll, &TValores::OutrasRetencoes,
                     &TValores::DescontoCondicionado, &TValores::DescontoIncondicionado, &TValores::Aliquota,
                     &TValores::BaseCalculo, &TValores::ValorIss, &TValores::ValorTotalTributos,
                     &TValores::ValorLiquidoNfse, &TValores::RetencoesFederais, &TValores::ValorTotalNotaFiscal})
    EXPECT_NEAR(va.*campo, vb.*campo, 1e-9);
}

// Checks two things at once: the values survive the reading, and writing the object that was read
// gives the same text. The second also covers a written key that MesmosValores does not compare.
TEST_F(IniBauhaus, EachFormWrittenReadAndWrittenAgainGivesTheSameValuesAndText) {
  struct Caso {
    const char* Nome;
    std::function<void(TNFSe&)> Preencher;
    std::vector<std::string> Secoes;
  };
  const std::vector<std::string> rps{"IdentificacaoNFSe", "Prestador", "Tomador", "IdentificacaoRps", "Servico",
                                     "Valores"};
  const std::vector<std::string> nfse{"IdentificacaoNFSe", "Tomador", "IdentificacaoRps", "Servico", "Valores"};
  // The variations start from the full RPS and change what has a special form: no issue date,
  // another taker type with ISS withheld, and a date without a time, which must come back as
  // midnight.
  const Caso casos[] = {
      {"RPS", Rps, rps},
      {"RPS sem data, tomador juridico, ISS retido",
       [](TNFSe& n) {
         Rps(n);
         n.DataEmissaoRps = 0;
         n.Tomador.IdentificacaoTomador.Tipo = tpPJforaMunicipio;
         n.Servico.Valores.IssRetido = stRetencao;
       },
       rps},
      {"RPS de data sem hora",
       [](TNFSe& n) {
         Rps(n);
         n.DataEmissaoRps = EncodeDate(2024, 12, 31);
       },
       rps},
      {"NFS-e cancelada", Nfse, nfse},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.Nome);
    TNFSe n;
    caso.Preencher(n);
    const std::string ini = Ini(n);
    EXPECT_EQ(Secoes(ini), caso.Secoes);
    // Two line breaks in a row would mean an empty line, and the form has none between its
    // sections.
    EXPECT_FALSE(Tem(ini, "\r\n\r\n"));
    // A fresh object, so a key that was not read shows up as a default value and cannot be hidden
    // by the original.
    TNFSe lida;
    Ler(ini, lida);
    EXPECT_EQ(lida.tpXML, n.tpXML);
    MesmosValores(n, lida, n.tpXML == txmlNFSe);
    EXPECT_EQ(Ini(lida), ini);
  }
}

TEST_F(IniBauhaus, GoldenNfseText) {
  TNFSe n;
  Nfse(n);
  const std::string ini = Ini(n);
  // Compared without trimming, so the last line break of the golden file counts as well.
  EXPECT_EQ(ini, ReadFile(SourceDir() / "tests/nfse/providers/golden/bauhaus_nfse.ini"));
  // Amounts are written with a decimal comma and no thousands mark, whatever the machine's
  // settings; the next check pins the day/month/year order of dates.
  EXPECT_TRUE(Tem(ini, "\r\nValorServicos=1234,56\r\n"));
  EXPECT_TRUE(Tem(ini, "\r\nDataEmissaoRps=15/03/2024 09:30:05\r\n"));
  EXPECT_FALSE(Tem(ini, "[Prestador]"));
}

TEST_F(IniBauhaus, ThreeLineTextIsJoinedBySemicolonsAndComesBackWithItsLineBreaks) {
  TNFSe n;
  Rps(n);
  const std::string ini = Ini(n);
  // The search includes the key that follows, to show that the whole text stayed on one line. Real
  // line breaks would split the value, and its later lines would no longer belong to the key.
  EXPECT_TRUE(Tem(ini, "\r\nOutrasInformacoes=Pedido 77;Entrega no local;Sem troco\r\nNumero=15\r\n")) << ini;
  TNFSe lida;
  Ler(ini, lida);
  EXPECT_EQ(lida.OutrasInformacoes, "Pedido 77\r\nEntrega no local\r\nSem troco");
  EXPECT_EQ(lida.IdentificacaoRps.Numero, "15");
}

TEST_F(IniBauhaus, RpsKeepsItsMunicipalRegistrationAndItsCredit) {
  TNFSe n;
  Rps(n);
  const std::string ini = Ini(n);
  // The section holds this one key and is followed directly by [Tomador], so nothing else about
  // the provider is written for an RPS.
  EXPECT_TRUE(Tem(ini, "[Prestador]\r\nInscricaoMunicipal=12.345\r\n[Tomador]")) << ini;
  EXPECT_TRUE(Tem(ini, "[IdentificacaoNFSe]\r\nTipoXML=RPS\r\nValorCredito=0,75\r\n")) << ini;
  TNFSe lida;
  Ler(ini, lida);
  EXPECT_EQ(lida.Prestador.IdentificacaoPrestador.InscricaoMunicipal, "12.345");
  EXPECT_DOUBLE_EQ(lida.ValorCredito, 0.75);
  // The key of the same section that an older text carries is read as well.
  TNFSe antigo;
  // The writer does not produce this CNPJ key for an RPS, but the reader still has to accept it.
  Ler("[IdentificacaoNFSe]\r\nTipoXML=RPS\r\n[Prestador]\r\nCNPJ=12345678000195\r\n", antigo);
  EXPECT_EQ(antigo.Prestador.IdentificacaoPrestador.CpfCnpj, "12345678000195");
}

TEST_F(IniBauhaus, AmountsReadWithEitherDecimalMarkAndWithThousands) {
  // The comma is the decimal mark where there is one, and the dot before it separates thousands; a
  // dot alone is taken as the decimal mark. All three texts mean 1234.56.
  for (const char* texto : {"1.234,56", "1234.56", "1234,56"}) {
    SCOPED_TRACE(texto);
    TNFSe lida;
    // The same text goes into two sections, because the credit and the service amount are read
    // from different places.
    Ler(std::string("[IdentificacaoNFSe]\r\nTipoXML=NFSE\r\nValorCredito=") + texto + "\r\n[Valores]\r\nValorServicos=" +
            texto + "\r\n",
        lida);
    EXPECT_DOUBLE_EQ(lida.Servico.Valores.ValorServicos, 1234.56);
    EXPECT_DOUBLE_EQ(lida.ValorCredito, 1234.56);
  }
}

TEST_F(IniBauhaus, NfseFormReadsTheKeysItDoesNotWrite) {
  TNFSe lida;
  // Numero appears twice with different meanings: 9 is the note's number, and 1500 under
  // [DadosPrestador] is that of the street address. The section decides which field receives it.
  Ler("[IdentificacaoNFSe]\r\nTipoXML=NFSE\r\nNumero=9\r\nSeriePrestacao=99\r\n"
      "[NFSeCancelamento]\r\nMotivoCancelamento=Duplicada\r\n"
      "[DadosPrestador]\r\nRazaoSocial=Salao\r\nNomeFantasia=Salao F\r\nCNPJ=12345678000195\r\n"
      "InscricaoMunicipal=4455\r\nLogradouro=Av. Brasil\r\nNumero=1500\r\nComplemento=Loja 1\r\nBairro=São João\r\n"
      "CodigoMunicipio=9999901\r\nxMunicipio=Teste\r\nUF=SC\r\nCEP=88000000\r\nTelefone=4830000000\r\n"
      "Email=s@x.com\r\n"
      "[Tomador]\r\nCNPJCPF=1\r\nInscricaoMunicipal=7788\r\nNomeFantasia=Tom\r\nCodigoPais=1058\r\n"
      "[IdentificacaoRps]\r\nDataEmissao=16/03/2024 10:00:00\r\nCompetencia=01/03/2024\r\n"
      "[Servico]\r\nItemListaServico=06.01\r\nxItemListaServico=Barbearia\r\n",
      lida);
  EXPECT_EQ(lida.SeriePrestacao, "99");
  EXPECT_EQ(lida.MotivoCancelamento, "Duplicada");
  const auto& pr = lida.Prestador;
  EXPECT_EQ(pr.RazaoSocial, "Salao");
  EXPECT_EQ(pr.NomeFantasia, "Salao F");
  EXPECT_EQ(pr.IdentificacaoPrestador.CpfCnpj, "12345678000195");
  EXPECT_EQ(pr.IdentificacaoPrestador.InscricaoMunicipal, "4455");
  EXPECT_EQ(pr.Endereco.Endereco, "Av. Brasil");
  EXPECT_EQ(pr.Endereco.Numero, "1500");
  EXPECT_EQ(pr.Endereco.Complemento, "Loja 1");
  EXPECT_EQ(pr.Endereco.Bairro, "São João");
  EXPECT_EQ(pr.Endereco.CodigoMunicipio, "9999901");
  EXPECT_EQ(pr.Endereco.xMunicipio, "Teste");
  EXPECT_EQ(pr.Endereco.UF, "SC");
  EXPECT_EQ(pr.Endereco.CEP, "88000000");
  EXPECT_EQ(pr.Contato.Telefone, "4830000000");
  EXPECT_EQ(pr.Contato.Email, "s@x.com");
  EXPECT_EQ(lida.Tomador.IdentificacaoTomador.InscricaoMunicipal, "7788");
  EXPECT_EQ(lida.Tomador.NomeFantasia, "Tom");
  EXPECT_EQ(lida.Tomador.Endereco.CodigoPais, 1058);
  // DataEmissao is a field of its own, apart from DataEmissaoRps, although it is read from the
  // [IdentificacaoRps] section.
  EXPECT_DOUBLE_EQ(lida.DataEmissao, EncodeDateTime(2024, 3, 16, 10, 0, 0));
  EXPECT_DOUBLE_EQ(lida.Competencia, EncodeDate(2024, 3, 1));
  EXPECT_EQ(lida.Servico.ItemListaServico, "06.01");
  EXPECT_EQ(lida.Servico.xItemListaServico, "Barbearia");
  // These sections belong to the NFS-e form only.
  TNFSe rps;
  // The form's name is matched with its case: "nfse" in small letters is not taken as NFSE, so the
  // text is read as an RPS and the number, the provider's data and the cancellation reason are
  // passed over.
  Ler("[IdentificacaoNFSe]\r\nTipoXML=nfse\r\nNumero=9\r\n[DadosPrestador]\r\nRazaoSocial=Salao\r\n"
      "[NFSeCancelamento]\r\nMotivoCancelamento=Duplicada\r\n",
      rps);
  EXPECT_EQ(rps.tpXML, txmlRPS);
  EXPECT_TRUE(rps.Numero.empty());
  EXPECT_TRUE(rps.Prestador.RazaoSocial.empty());
  EXPECT_TRUE(rps.MotivoCancelamento.empty());
}

TEST_F(IniBauhaus, DefaultsMissingSectionsAndDerivedAmounts) {
  TNFSe lida;
  // The object is filled beforehand to tell two cases apart: what a missing section leaves alone
  // and what a missing key resets.
  lida.Tomador.RazaoSocial = "Mantida";
  lida.Servico.Valores.ValorServicos = 50;
  lida.IdentificacaoRps.Serie = "7";
  lida.DataEmissaoRps = EncodeDate(2024, 1, 2);
  // [Tomador] and [Valores] are absent, so their fields keep what they had. [IdentificacaoRps] is
  // present without Numero and Serie, so both become "0" and the earlier series 7 is lost. The
  // empty DataEmissaoRps leaves the date as it was.
  Ler("[IdentificacaoNFSe]\r\nTipoXML=RPS\r\n[IdentificacaoRps]\r\nDataEmissaoRps=\r\n", lida);
  EXPECT_EQ(lida.Tomador.RazaoSocial, "Mantida");
  EXPECT_DOUBLE_EQ(lida.Servico.Valores.ValorServicos, 50);
  EXPECT_EQ(lida.IdentificacaoRps.Numero, "0");
  EXPECT_EQ(lida.IdentificacaoRps.Serie, "0");
  EXPECT_EQ(lida.NaturezaOperacao, no0);
  EXPECT_DOUBLE_EQ(lida.DataEmissaoRps, EncodeDate(2024, 1, 2));

  // A stated net amount stands; without one it is derived from the other amounts.
  for (const auto& [liquido, esperado] : {std::pair{"ValorLiquidoNfse=999\r\n", 999.0}, {"", 85.0}}) {
    SCOPED_TRACE(liquido);
    TNFSe t;
    Ler(std::string("[Tomador]\r\nCNPJCPF=1\r\n[Valores]\r\nValorServicos=100\r\nValorPis=1\r\nValorIr=2\r\n"
                    "ValorDeducoes=3\r\nDescontoCondicionado=4\r\nDescontoIncondicionado=5\r\n") +
            liquido,
        t);
    EXPECT_EQ(t.Tomador.IdentificacaoTomador.Tipo, tpPFNaoIdentificada);  // code "1"
    const TValores& v = t.Servico.Valores;
    EXPECT_DOUBLE_EQ(v.RetencoesFederais, 3);
    EXPECT_DOUBLE_EQ(v.ValorLiquidoNfse, esperado);
    EXPECT_DOUBLE_EQ(v.ValorTotalNotaFiscal, 91);
  }
}

TEST_F(IniBauhaus, ComponentReadsTextAndFilesThroughSeparateEntryPoints) {
  TNotasFiscais& l = c.NotasFiscais();
  Rps(l.New()->NFSe());
  const std::string texto = l.GerarIni();
  // Begins-with test on the list's text: for a single note it has to start just as the provider's
  // own RPS text does.
  EXPECT_EQ(texto.rfind("[IdentificacaoNFSe]\r\nTipoXML=RPS\r\nValorCredito=0,75\r\n[Prestador]", 0), 0u) << texto;
  ASSERT_TRUE(l.LoadFromIni(texto));
  // Loading adds to the list and does not replace it: the note created above stays at index 0 and
  // the one read goes to index 1. The file loaded next becomes the third.
  ASSERT_EQ(l.Count(), 2);
  EXPECT_EQ(l.Items(1)->NFSe().Prestador.IdentificacaoPrestador.InscricaoMunicipal, "12.345");

  testsupport::TempDir dir;
  const std::string arquivo = (dir / "rps.ini").string();
  testsupport::WriteFile(arquivo, texto);
  ASSERT_TRUE(l.LoadFromIniFile(arquivo));
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Items(2)->NFSe().OutrasInformacoes, "Pedido 77\r\nEntrega no local\r\nSem troco");
  // A path given to the text entry point raises an exception instead of being opened as a file,
  // and the file entry point does the same for a file that does not exist.
  EXPECT_THROW(l.LoadFromIni(arquivo), Exception);
  EXPECT_THROW(l.LoadFromIniFile((dir / "nenhum.ini").string()), Exception);
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
