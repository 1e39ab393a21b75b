// The INI form of the AssessorPublico writer and reader: RPS, NFS-e and mirror forms
// written and read back to the same values and the same text, the golden text of an RPS,
// the fixed Brazilian value forms, line breaks kept on one line, the reader's defaults,
// its item list and cancellation rules, and the component's INI entry points.
#include <gtest/gtest.h>

#include <functional>

#include "AssessorPublicoTestSupport.hpp"
#include "TestSupport.hpp"
#include "VexaIniFile.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using testsupport::MessageOf;
using testsupport::ReadFile;
using testsupport::SourceDir;

// Returns the section names as a list, which the callers compare with its order, so a section
// written in the wrong place is found too.
std::vector<std::string> Secoes(const std::string& ini) {
  TMemIniFile f;
  f.SetText(ini);
  return f.ReadSections();
}

// A plain substring search. Callers put a line break on both sides of the text when they mean a
// whole line, since "Numero=1" alone would also match inside "Numero=15".
bool Tem(const std::string& texto, const std::string& trecho) { return texto.find(trecho) != std::string::npos; }

// Three items, amounts with cents, issue date with time, due date without.
void RpsTresItens(TNFSe& n) {
  // The shared helper supplies the first two items, and the one added at the end of this function
  // makes three.
  teste::PreencherRpsAssessor(n);
  n.Vencimento = EncodeDate(2024, 4, 5);
  n.Servico.Valores.Aliquota = 2.5;
  n.Servico.Valores.ValorIssRetido = 1.25;
  n.Servico.Valores.ValorPis = 0.65;
  // Above one thousand, so the written 1234,56 shows that the form uses no thousands separator.
  n.Servico.Valores.ValorIr = 1234.56;
  teste::NovoItemAssessor(n, "Hidratacao", 1, 49.99);
}

// An issued NFS-e with the keys only an NFS-e carries.
void NfseEmitida(TNFSe& n) {
  // Fills the RPS part first. ValorIssRetido is set to 1.25 there and replaced by 4.0 below, so
  // this call cannot move further down.
  RpsTresItens(n);
  n.tpXML = txmlNFSe;
  n.Numero = "2024000123";
  n.Link = "https://nfse.example/ver?n=123";
  n.CodigoVerificacao = "AB12CD";
  n.SituacaoNfse = snNormal;
  n.OutrasInformacoes = "Pedido 77";
  n.Competencia = EncodeDate(2024, 3, 1);
  n.Servico.ItemListaServico = "06.01";
  n.Servico.xItemListaServico = "Barbearia, cabeleireiros";
  auto& v = n.Servico.Valores;
  v.IssRetido = stRetencao;
  v.BaseCalculo = 199.99;
  v.ValorServicos = 199.99;
  v.ValorIss = 4.0;
  // The same as ValorIss because the tax is withheld; the NFS-e reader takes the one for the other
  // when the text states ISSRetido=1 and no withheld amount.
  v.ValorIssRetido = 4.0;
  v.OutrasRetencoes = 0.3;
  n.Tomador.IdentificacaoTomador.InscricaoMunicipal = "7788";
  n.Tomador.Endereco.xMunicipio = "Aracatuba";
  n.Tomador.Endereco.UF = "SP";
  n.OptanteSimplesNacional = snSim;
  auto& pr = n.Prestador;
  pr.RazaoSocial = "Salao Exemplo Ltda";
  pr.NomeFantasia = "Salao Exemplo";
  pr.IdentificacaoPrestador.CpfCnpj = "12345678000195";
  pr.IdentificacaoPrestador.InscricaoMunicipal = "4455";
  pr.Endereco.Endereco = "Av. Brasil";
  pr.Endereco.Numero = "1500";
  // Non-ASCII letters, so the round trip also covers the encoding of the text.
  pr.Endereco.Bairro = "São João";
  pr.Endereco.CodigoMunicipio = "3502804";
  pr.Endereco.xMunicipio = "Aracatuba";
  pr.Endereco.UF = "SP";
  pr.Endereco.CEP = "16015000";
  // Gives the items the codes 0601, 0602 and 0603; being different, they reveal items read in the
  // wrong order.
  for (int i = 0; i < n.Servico.ItemServico.Count(); ++i)
    n.Servico.ItemServico.Items(i)->CodServ = "060" + std::to_string(i + 1);
}

void NfseCancelada(TNFSe& n) {
  NfseEmitida(n);
  n.SituacaoNfse = snCancelado;
  // Has seconds other than zero, so a form that cut the time to minutes would fail the comparison.
  n.NfseCancelamento.DataHora = EncodeDateTime(2024, 3, 6, 8, 0, 5);
  n.MotivoCancelamento = "Erro de digitacao";
  n.JustificativaCancelamento = "Valor errado";
}

class IniAssessorPublico : public ::testing::Test {
protected:
  TVexaNFSeX c;
  // The provider exists only once it has been chosen here, so p() must not be called earlier. It
  // asks the component at each call and keeps no reference of its own.
  IniAssessorPublico() { c.SetProvedor(proAssessorPublico, ve100); }
  IVexaNFSeXProvider& p() { return *c.Provider(); }
  std::string Ini(TNFSe& n) { return p().GerarIni(n); }
  void Ler(const std::string& ini, TNFSe& n) { EXPECT_TRUE(p().LerIni(ini, n)); }
};

// Every key of the form read back into the field it was written from.
void MesmosValores(const TNFSe& a, const TNFSe& b, bool Nfse) {
  // a is the note that was written and b the one read back. Nfse tells whether the keys that only
  // the NFS-e form carries are to be compared as well.
  EXPECT_EQ(a.NumeroLote, b.NumeroLote);
  EXPECT_EQ(a.IdentificacaoRps.Numero, b.IdentificacaoRps.Numero);
  EXPECT_DOUBLE_EQ(a.DataEmissao, b.DataEmissao);
  EXPECT_EQ(a.Situacao, b.Situacao);
  EXPECT_DOUBLE_EQ(a.Vencimento, b.Vencimento);
  const auto &sa = a.Servico, &sb = b.Servico;
  EXPECT_EQ(sa.CodigoMunicipio, sb.CodigoMunicipio);
  EXPECT_EQ(sa.MunicipioIncidencia, sb.MunicipioIncidencia);
  EXPECT_EQ(sa.LocalPrestacao, sb.LocalPrestacao);
  EXPECT_EQ(sa.UFPrestacao, sb.UFPrestacao);
  EXPECT_EQ(sa.CodigoCnae, sb.CodigoCnae);
  EXPECT_EQ(sa.Discriminacao, sb.Discriminacao);
  const auto &va = sa.Valores, &vb = sb.Valores;
  EXPECT_EQ(va.IssRetido, vb.IssRetido);
  // Goes through pointers to members, so a further amount needs just one more entry in the list.
  // The message of a failure does not name the field, however.
  for (auto campo : {&TValores::Aliquota, &TValores::ValorDeducoes, &TValores::valorOutrasRetencoes,
                     &TValores::ValorIssRetido, &TValores::ValorPis, &TValores::ValorCofins, &TValores::ValorInss,
                     &TValores::ValorIr, &TValores::ValorCsll})
    EXPECT_DOUBLE_EQ(va.*campo, vb.*campo);
  const auto &ta = a.Tomador, &tb = b.Tomador;
  EXPECT_EQ(ta.IdentificacaoTomador.CpfCnpj, tb.IdentificacaoTomador.CpfCnpj);
  EXPECT_EQ(ta.IdentificacaoTomador.InscricaoEstadual, tb.IdentificacaoTomador.InscricaoEstadual);
  EXPECT_EQ(ta.RazaoSocial, tb.RazaoSocial);
  EXPECT_EQ(ta.NomeFantasia, tb.NomeFantasia);
  for (auto campo : {&TEndereco::CodigoMunicipio, &TEndereco::Bairro, &TEndereco::CEP, &TEndereco::TipoLogradouro,
                     &TEndereco::Endereco, &TEndereco::Complemento, &TEndereco::Numero})
    EXPECT_EQ(ta.Endereco.*campo, tb.Endereco.*campo);
  EXPECT_EQ(ta.Contato.Email, tb.Contato.Email);
  // Protects the indexing in the loop below. An ASSERT leaves only this function, and the calling
  // test carries on with its next statement.
  ASSERT_EQ(sa.ItemServico.Count(), sb.ItemServico.Count());
  for (int i = 0; i < sa.ItemServico.Count(); ++i) {
    const auto &ia = *sa.ItemServico.Items(i), &ib = *sb.ItemServico.Items(i);
    EXPECT_EQ(ia.Descricao, ib.Descricao);
    EXPECT_DOUBLE_EQ(ia.ValorUnitario, ib.ValorUnitario);
    EXPECT_DOUBLE_EQ(ia.Quantidade, ib.Quantidade);
    EXPECT_DOUBLE_EQ(ia.DescontoIncondicionado, ib.DescontoIncondicionado);
    // The RPS form has no CodServ key, so for an RPS a difference here would be no mistake of the
    // reader.
    if (Nfse) {
      EXPECT_EQ(ia.CodServ, ib.CodServ);
    }
  }
  // From here on the fields belong to the NFS-e form. For an RPS they are not written, so b would
  // hold defaults.
  if (!Nfse) return;
  EXPECT_EQ(a.Link, b.Link);
  EXPECT_EQ(a.Numero, b.Numero);
  EXPECT_EQ(a.SituacaoNfse, b.SituacaoNfse);
  EXPECT_EQ(a.CodigoVerificacao, b.CodigoVerificacao);
  EXPECT_EQ(a.OutrasInformacoes, b.OutrasInformacoes);
  EXPECT_DOUBLE_EQ(a.Competencia, b.Competencia);
  EXPECT_EQ(sa.ItemListaServico, sb.ItemListaServico);
  EXPECT_EQ(sa.xItemListaServico, sb.xItemListaServico);
  for (auto campo : {&TValores::BaseCalculo, &TValores::ValorServicos, &TValores::ValorIss, &TValores::OutrasRetencoes})
    EXPECT_DOUBLE_EQ(va.*campo, vb.*campo);
  EXPECT_EQ(ta.IdentificacaoTomador.InscricaoMunicipal, tb.IdentificacaoTomador.InscricaoMunicipal);
  EXPECT_EQ(ta.Endereco.xMunicipio, tb.Endereco.xMunicipio);
  EXPECT_EQ(ta.Endereco.UF, tb.Endereco.UF);
  EXPECT_DOUBLE_EQ(a.NfseCancelamento.DataHora, b.NfseCancelamento.DataHora);
  EXPECT_EQ(a.MotivoCancelamento, b.MotivoCancelamento);
  EXPECT_EQ(a.JustificativaCancelamento, b.JustificativaCancelamento);
  EXPECT_EQ(a.OptanteSimplesNacional, b.OptanteSimplesNacional);
  const auto &pa = a.Prestador, &pb = b.Prestador;
  EXPECT_EQ(pa.RazaoSocial, pb.RazaoSocial);
  EXPECT_EQ(pa.NomeFantasia, pb.NomeFantasia);
  EXPECT_EQ(pa.IdentificacaoPrestador.CpfCnpj, pb.IdentificacaoPrestador.CpfCnpj);
  EXPECT_EQ(pa.IdentificacaoPrestador.InscricaoMunicipal, pb.IdentificacaoPrestador.InscricaoMunicipal);
  for (auto campo : {&TEndereco::Endereco, &TEndereco::Numero, &TEndereco::Bairro, &TEndereco::CodigoMunicipio,
                     &TEndereco::xMunicipio, &TEndereco::UF, &TEndereco::CEP})
    EXPECT_EQ(pa.Endereco.*campo, pb.Endereco.*campo);
}

// Each row states which sections its text must have, and then the text is read into an empty note
// and written again.
TEST_F(IniAssessorPublico, EachFormWrittenReadAndWrittenAgainGivesTheSameValuesAndText) {
  struct Caso {
    const char* Nome;
    std::function<void(TNFSe&)> Preencher;
    std::vector<std::string> Secoes;
  };
  // The expected order, too: the cancellation section comes after the items and before
  // DadosPrestador.
  const std::vector<std::string> rps{"IdentificacaoNFSe", "IdentificacaoRps", "Servico", "Valores", "Tomador",
                                     "Itens001", "Itens002", "Itens003"};
  std::vector<std::string> nfse = rps;
  nfse.push_back("DadosPrestador");
  std::vector<std::string> cancelada = rps;
  cancelada.push_back("NFSeCancelamento");
  cancelada.push_back("DadosPrestador");
  // The row with several lines mixes both kinds of line break, so each has to be folded. In the
  // row without dates zero must come back as zero.
  const Caso casos[] = {
      {"RPS de tres itens", RpsTresItens, rps},
      {"RPS sem datas",
       [](TNFSe& n) {
         RpsTresItens(n);
         n.DataEmissao = 0;
         n.Vencimento = 0;
       },
       rps},
      {"RPS de texto em varias linhas",
       [](TNFSe& n) {
         RpsTresItens(n);
         n.Servico.Discriminacao = "Corte\r\nEscova\nHidratacao";
         n.Servico.ItemServico.Items(0)->Descricao = "Corte\r\nmasculino";
       },
       rps},
      {"NFS-e emitida", NfseEmitida, nfse},
      {"NFS-e cancelada", NfseCancelada, cancelada},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.Nome);
    TNFSe n;
    caso.Preencher(n);
    // Taken before the line breaks of n are replaced below; changing them first would leave the
    // writer nothing to fold.
    const std::string ini = Ini(n);
    EXPECT_EQ(Secoes(ini), caso.Secoes);
    EXPECT_FALSE(Tem(ini, "\r\n\r\n"));
    TNFSe lida;
    Ler(ini, lida);
    EXPECT_EQ(lida.tpXML, n.tpXML);
    // A line break became a blank: the text comes back on one line.
    n.Servico.Discriminacao = ChangeLineBreak(n.Servico.Discriminacao, " ");
    // Item 0 is enough, since it is the one item that a row gives a line break.
    n.Servico.ItemServico.Items(0)->Descricao = ChangeLineBreak(n.Servico.ItemServico.Items(0)->Descricao, " ");
    MesmosValores(n, lida, n.tpXML == txmlNFSe);
    // The text is stable after one pass: the first writing has already folded the breaks, and the
    // second finds nothing left to change.
    EXPECT_EQ(Ini(lida), ini);
  }
}

TEST_F(IniAssessorPublico, GoldenRpsText) {
  TNFSe n;
  RpsTresItens(n);
  n.Servico.Valores.ValorServicos = 199.99;  // no key of the RPS form
  const std::string ini = Ini(n);
  // Compared as a whole, so the order of keys, the line ends and the empty values of the stored
  // text all count.
  EXPECT_EQ(ini, ReadFile(SourceDir() / "tests/nfse/providers/golden/assessorpublico_rps.ini"));
  EXPECT_FALSE(Tem(ini, "ValorServicos"));
  EXPECT_TRUE(Tem(ini, "\r\nValorIr=1234,56\r\n"));
  EXPECT_TRUE(Tem(ini, "\r\nDataEmissao=05/03/2024 14:07:09\r\n"));
  EXPECT_TRUE(Tem(ini, "\r\nVencimento=05/04/2024\r\n"));

  // Reading it into an invoice that holds the services' amount leaves that amount.
  TNFSe lida;
  // Set beforehand because the RPS form has no key for it: reading must leave the amount alone
  // instead of setting it to zero.
  lida.Servico.Valores.ValorServicos = 199.99;
  Ler(ini, lida);
  EXPECT_DOUBLE_EQ(lida.Servico.Valores.ValorServicos, 199.99);
  EXPECT_EQ(lida.Servico.ItemServico.Count(), 3);
}

TEST_F(IniAssessorPublico, MissingDatesAreWrittenEmptyAndReadAsNoDate) {
  TNFSe n;
  RpsTresItens(n);
  n.DataEmissao = 0;
  n.Vencimento = 0;
  const std::string ini = Ini(n);
  // The keys stay, with nothing after the equals sign. The search text spans the whole section
  // start, so the order of its keys is fixed as well.
  EXPECT_TRUE(Tem(ini, "[IdentificacaoRps]\r\nNumero=15\r\nDataEmissao=\r\nSituacao=1\r\nVencimento=\r\n")) << ini;
  TNFSe lida;
  Ler(ini, lida);
  EXPECT_EQ(lida.DataEmissao, 0);
  EXPECT_EQ(lida.Vencimento, 0);
}

TEST_F(IniAssessorPublico, MirrorGetsTheNfseFormWithoutTheNoteRows) {
  TNFSe n;
  NfseEmitida(n);
  // Changing the kind alone is enough, since the values of a full NFS-e remain in the note and the
  // keys missing below are left out by the writer.
  n.tpXML = txmlEspelho;
  const std::string ini = Ini(n);
  // The mirror also announces itself as NFSE, so TipoXML does not tell the two forms apart.
  // Requiring position 0 fixes the opening lines.
  EXPECT_EQ(ini.find("[IdentificacaoNFSe]\r\nTipoXML=NFSE\r\nNumeroLote=77\r\nLink=https://nfse.example/ver?n=123\r\n"
                     "Numero=2024000123\r\nStatusNFSe=1\r\nCodigoVerificacao=AB12CD\r\n[IdentificacaoRps]"),
            0u)
      << ini;
  EXPECT_TRUE(Tem(ini, "[DadosPrestador]\r\nOptanteSN=1\r\n"));
  // The city and state pair is searched together with [Itens001] because it is the taker's pair,
  // right before the items, that must be missing; the provider's may still appear.
  for (const char* chave : {"OutrasInformacoes=", "Competencia=", "ItemListaServico=", "ValorServicos=",
                            "BaseCalculo=", "xMunicipio=Aracatuba\r\nUF=SP\r\n[Itens001]", "CodServico="})
    EXPECT_FALSE(Tem(ini, chave)) << chave;
}

TEST_F(IniAssessorPublico, ThreeLineDiscriminationIsWrittenOnOneLineAndTheNextKeyStillReads) {
  TNFSe n;
  NfseEmitida(n);
  n.Servico.Discriminacao = "Corte\r\nEscova\r\nHidratacao";
  const std::string ini = Ini(n);
  // The search runs on into ItemListaServico, which proves that the discrimination takes one line
  // and that no remainder of it precedes the next key.
  EXPECT_TRUE(Tem(ini, "\r\nDiscriminacao=Corte Escova Hidratacao\r\nItemListaServico=06.01\r\n")) << ini;
  TNFSe lida;
  Ler(ini, lida);
  EXPECT_EQ(lida.Servico.Discriminacao, "Corte Escova Hidratacao");
  EXPECT_EQ(lida.Servico.ItemListaServico, "06.01");
}

TEST_F(IniAssessorPublico, NfseReadingDerivesTheAmounts) {
  TNFSe lida;
  // Mixes notations: 1.234,56 has a thousands dot and a decimal comma, while the 12.5 of the item
  // has a decimal dot.
  Ler("[IdentificacaoNFSe]\r\nTipoXML=NFSE\r\nNumero=55\r\n"
      "[Valores]\r\nISSRetido=1\r\nValorServicos=1.234,56\r\nValorIss=24,69\r\nValorDeducoes=10\r\n"
      "ValorPis=1\r\nValorCofins=2\r\nValorInss=3\r\nValorIr=4\r\nValorCsll=5\r\n"
      "[Itens001]\r\nDescricao=Corte\r\nQuantidade=2\r\nValorUnitario=12.5\r\nCodServico=0601\r\n",
      lida);
  EXPECT_EQ(lida.InfID.ID, "55");
  const TValores& v = lida.Servico.Valores;
  EXPECT_DOUBLE_EQ(v.ValorServicos, 1234.56);
  EXPECT_EQ(v.IssRetido, stRetencao);
  // The text gives only ValorIss. With ISSRetido=1 that amount is taken as the withheld one.
  EXPECT_DOUBLE_EQ(v.ValorIssRetido, 24.69);
  // The five federal amounts add up: 1 + 2 + 3 + 4 + 5 = 15.
  EXPECT_DOUBLE_EQ(v.RetencoesFederais, 15);
  EXPECT_DOUBLE_EQ(v.ValorTotalNotaFiscal, 1234.56);
  // Comes to 1199.87. The deductions and the withheld ISS are subtracted, but the federal 15 is
  // not. The tolerance allows for rounding in the subtraction.
  EXPECT_NEAR(v.ValorLiquidoNfse, 1234.56 - 10 - 24.69, 1e-9);
  ASSERT_EQ(lida.Servico.ItemServico.Count(), 1);
  // A net amount the text states stands, 0 included: only its absence derives one.
  for (const auto& [liquido, esperado] : {std::pair{"ValorLiquidoNfse=1.100,00\r\n", 1100.0}, {"ValorLiquidoNfse=0\r\n", 0.0}}) {
    SCOPED_TRACE(liquido);
    // A derived amount would be 1234.56 - 24.69 = 1209.87, which differs from both stated values,
    // so a reader that ignored the key would be noticed.
    TNFSe declarada;
    Ler(std::string("[IdentificacaoNFSe]\r\nTipoXML=NFSE\r\nNumero=56\r\n"
                    "[Valores]\r\nISSRetido=1\r\nValorServicos=1.234,56\r\nValorIss=24,69\r\n") +
            liquido,
        declarada);
    EXPECT_DOUBLE_EQ(declarada.Servico.Valores.ValorLiquidoNfse, esperado);
  }
  const auto& it = *lida.Servico.ItemServico.Items(0);
  EXPECT_EQ(it.CodServ, "0601");
  // Derived from quantity and unit price, 2 times 12.5, as the text has no total for the item.
  EXPECT_DOUBLE_EQ(it.ValorTotal, 25);
  EXPECT_EQ(it.Tributavel, snSim);
}

TEST_F(IniAssessorPublico, ReadingEdgeCases) {
  // Only "NFSE" in capitals reads the NFS-e form.
  TNFSe a;
  // NumeroLote is read in both forms, but Numero and ValorServicos belong to the NFS-e form and
  // stay untouched here.
  Ler("[IdentificacaoNFSe]\r\nTipoXML=nfse\r\nNumero=99\r\nNumeroLote=3\r\n[Valores]\r\nValorServicos=10\r\n", a);
  EXPECT_EQ(a.tpXML, txmlRPS);
  EXPECT_EQ(a.NumeroLote, "3");
  EXPECT_TRUE(a.Numero.empty());
  EXPECT_DOUBLE_EQ(a.Servico.Valores.ValorServicos, 0);

  // Itens004 missing ends the list at three; "FIM" ends it as well.
  const std::string item = "]\r\nDescricao=x\r\n";
  TNFSe b;
  Ler("[IdentificacaoNFSe]\r\nTipoXML=RPS\r\n[Itens001" + item + "[Itens002" + item + "[Itens003" + item +
          "[Itens005" + item,
      b);
  // Itens005 is present but never reached, because the numbering must have no gap.
  EXPECT_EQ(b.Servico.ItemServico.Count(), 3);
  TNFSe fim;
  // FIM stands in the description of the second item, so that item is not added and the third is
  // not looked at. The missing identification section does not stop the reading.
  Ler("[Itens001" + item + "[Itens002]\r\nDescricao=FIM\r\n[Itens003" + item, fim);
  EXPECT_EQ(fim.Servico.ItemServico.Count(), 1);

  // A missing section leaves its fields; a missing key gives its default.
  TNFSe c2;
  // Each value set here differs from the default it is checked against below, so a field that is
  // kept can be told from one that is reset.
  c2.Tomador.RazaoSocial = "Mantida";
  c2.Servico.LocalPrestacao = lpForaMunicipio;
  c2.Servico.Valores.IssRetido = stRetencao;
  c2.IdentificacaoRps.Numero = "8";
  c2.OptanteSimplesNacional = snNao;
  Ler("[IdentificacaoNFSe]\r\nTipoXML=NFSE\r\n[IdentificacaoRps]\r\nSituacao=2\r\n[Servico]\r\nCodigoCnae=1\r\n"
      "[Valores]\r\nAliquota=2\r\n[DadosPrestador]\r\nCNPJ=1\r\n",
      c2);
  EXPECT_EQ(c2.Tomador.RazaoSocial, "Mantida");
  // [IdentificacaoRps] is there without Numero, so the 8 gives way to "0". [Tomador] is absent
  // altogether, and its name above is kept.
  EXPECT_EQ(c2.IdentificacaoRps.Numero, "0");
  EXPECT_EQ(c2.Servico.LocalPrestacao, lpMunicipio);
  EXPECT_EQ(c2.Servico.Valores.IssRetido, stNormal);
  // The provider section is present without OptanteSN, and that reads as snSim, replacing the
  // snNao set before.
  EXPECT_EQ(c2.OptanteSimplesNacional, snSim);

  // A cancellation with only a reason marks the invoice cancelled.
  TNFSe d;
  Ler("[IdentificacaoNFSe]\r\nTipoXML=NFSE\r\nNumero=7\r\n[NFSeCancelamento]\r\nMotivoCancelamento=Duplicada\r\n", d);
  EXPECT_TRUE(d.NfseCancelamento.Sucesso);
  EXPECT_EQ(d.SituacaoNfse, snCancelado);
  EXPECT_EQ(d.MotivoCancelamento, "Duplicada");
  // Without a DataHora key the date stays zero, and the cancellation counts all the same.
  EXPECT_EQ(d.NfseCancelamento.DataHora, 0);
  // A blank one does not.
  TNFSe e;
  // A reason of one blank and an empty date both count as nothing, so the mere presence of the
  // section does not cancel the invoice.
  Ler("[IdentificacaoNFSe]\r\nTipoXML=NFSE\r\n[NFSeCancelamento]\r\nMotivoCancelamento= \r\nDataHora=\r\n", e);
  EXPECT_FALSE(e.NfseCancelamento.Sucesso);
  EXPECT_EQ(e.SituacaoNfse, snNormal);
}

TEST_F(IniAssessorPublico, MoreItemsThanTheNumberingHoldsAreRefused) {
  TNFSe n;
  RpsTresItens(n);
  while (n.Servico.ItemServico.Count() < 999) teste::NovoItemAssessor(n, "x", 1, 1);
  TNFSe lida;
  // 999 is the last number that fits the three digits of Itens001 to Itens999, and it must still
  // make the round trip.
  Ler(Ini(n), lida);
  EXPECT_EQ(lida.Servico.ItemServico.Count(), 999);
  teste::NovoItemAssessor(n, "x", 1, 1);
  // One item more, and the writer raises an exception instead of cutting the list. The message has
  // to give the count that was found.
  const std::string m = MessageOf<EVexaNFSeException>([&] { Ini(n); });
  EXPECT_TRUE(Tem(m, "Lista Itens com 1000 elementos")) << m;
}

TEST_F(IniAssessorPublico, ComponentUsesTheFamilyFormForTextAndFileSeparately) {
  TNotasFiscais& l = c.NotasFiscais();
  RpsTresItens(l.New()->NFSe());
  // Called on the list with a single note in it, it must give the family's own form, beginning
  // with the identification section.
  const std::string texto = l.GerarIni();
  EXPECT_EQ(texto.rfind("[IdentificacaoNFSe]\r\nTipoXML=RPS\r\nNumeroLote=77\r\n[IdentificacaoRps]", 0), 0u) << texto;

  // Loading adds to the list and does not replace it: the count goes from one to two here and to
  // three after the file is read.
  ASSERT_TRUE(l.LoadFromIni(texto));
  ASSERT_EQ(l.Count(), 2);
  EXPECT_EQ(l.Items(1)->NFSe().Servico.ItemServico.Count(), 3);

  testsupport::TempDir dir;
  const std::string arquivo = (dir / "rps.ini").string();
  // The file gets exactly the text that was loaded above, so both entry points are tested with the
  // same input.
  testsupport::WriteFile(arquivo, texto);
  ASSERT_TRUE(l.LoadFromIniFile(arquivo));
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Items(2)->NFSe().Tomador.RazaoSocial, "Maria Cliente");
  // A file name given as text is not taken for a file.
  EXPECT_THROW(l.LoadFromIni(arquivo), Exception);
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
