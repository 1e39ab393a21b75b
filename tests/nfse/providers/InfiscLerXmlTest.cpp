/*
 * Checks the reader of the Infisc invoice layout, both against the writer's own output and against
 * small documents made by hand. The round trip writes an invoice, reads the text into an empty one
 * and writes it again, so a field lost on the way shows as a difference between two texts.
 * Matching mistakes in writer and reader would cancel out there, so two further cases compare the
 * read fields with literal values. The remaining cases mostly wrap a fragment with Doc and read it
 * with Ler. Several of them preset a field first, which shows what reading replaces and what it
 * leaves alone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "InfiscTestSupport.hpp"
#include "TestSupport.hpp"
#include "VexaBase.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using testsupport::MessageOf;

class LerInfisc : public ::testing::Test, public teste::InfiscBase {
protected:
  // A version 1.1 document whose infNFSe holds Corpo.
  static std::string Doc(const std::string& Corpo) {
    // Corpo goes in as it stands, without escaping, so its tags become elements and the caller
    // must pass a well-formed fragment. The root carries the text "NFS-e", which is what makes the
    // reader count the document as an NFS-e and not as an RPS.
    return "<NFS-e><infNFSe versao=\"1.1\">" + Corpo + "</infNFSe></NFS-e>";
  }
};

// ---------------------------------------------------------------------------
// Written, read, written again

TEST_F(LerInfisc, WrittenReadAndWrittenAgainIsIdentical) {
  // Every tenth character a blank: the cuts at 250 and 500 fall on blanks.
  std::string seiscentos;
  // Sixty times ten characters give 600, so the text crosses both cuts and leaves a piece of 100.
  // A reader that trimmed the pieces before joining them would run two words together at each cut,
  // and the second writing would differ.
  for (int i = 0; i < 60; ++i) seiscentos += "abcdefghi ";
  // One row is one kind of invoice. preencher changes a new, empty invoice in place, v101 picks
  // the version for writing and for reading alike, and nome identifies the row when a comparison
  // fails.
  struct Caso {
    const char* nome;
    bool v101;
    std::function<void(TNFSe&)> preencher;
  };
  const Caso casos[] = {
      {"completa 1.1", true, teste::PreencherCompleta},
      {"completa 1.0", false,
       [](TNFSe& n) {
         // This has to run before the two clearing lines: they undo values it sets, and
         // ItemServico[1] exists only once it has added its second item.
         teste::PreencherCompleta(n);
         // The place of the service (Praca) is written as a name, and a substitute-ISS
         // item has no base in version 1.0: neither is read back.
         n.Servico.MunicipioIncidencia = 0;
         n.Servico.ItemServico[1]->ValorISSST = 0;
       }},
      {"basica 1.0", false, teste::PreencherBasica},
      {"retencao", true,
       [](TNFSe& n) {
         teste::PreencherBasica(n);
         // Flag and amount are set together because the reader takes the retention from a retained
         // amount in the totals. RetainedIssAndWithholdingTotals shows that rule by itself.
         n.Servico.Valores.IssRetido = stRetencao;
         n.Servico.Valores.ValorIssRetido = 6;
       }},
      {"simples nacional sem ISS", true,
       [](TNFSe& n) {
         teste::PreencherBasica(n);
         n.RegimeEspecialTributacao = retSimplesNacional;
         auto& it = *n.Servico.ItemServico[0];
         // Base, rate and amount all go to zero, so this row covers an item that carries no ISS at
         // all.
         it.BaseCalculo = it.Aliquota = it.ValorISS = 0;
       }},
      {"tomador CPF, RPS cancelado", true,
       [](TNFSe& n) {
         teste::PreencherBasica(n);
         // The same field holds a CPF of 11 digits or a CNPJ of 14; this row covers the shorter
         // one.
         n.Tomador.IdentificacaoTomador.CpfCnpj = "12345678909";
         n.StatusRps = srCancelado;
         n.Producao = snSim;
         n.RegimeEspecialTributacao = retMicroempresarioEmpresaPP;
       }},
      {"texto longo", true,
       [&](TNFSe& n) {
         teste::PreencherBasica(n);
         // seiscentos is captured by reference. It is declared before the table, so it is still
         // alive when the loop calls this function.
         n.OutrasInformacoes = seiscentos;
       }},
  };
  for (const auto& c : casos) {
    TNFSe original;
    c.preencher(original);
    const std::string primeiro = Gerar(original, c.v101);

    // A new invoice, so whatever the second writing contains must have come out of primeiro.
    // Comparing texts has a limit to keep in mind: a field the writer leaves out can be lost
    // without any difference showing here.
    TNFSe lida;
    Ler(lida, primeiro, c.v101);
    EXPECT_EQ(Gerar(lida, c.v101), primeiro) << c.nome;

    // Read back into the invoice that was written: nothing is doubled.
    Ler(original, primeiro, c.v101);
    EXPECT_EQ(Gerar(original, c.v101), primeiro) << c.nome;
  }
}

// Names the field each value must land in, which the round trip cannot do: two elements swapped by
// both writer and reader would still give identical texts. The literals follow from what
// PreencherCompleta fills in, so a change to that helper has to be carried over to this case and
// to the one for version 1.0.
TEST_F(LerInfisc, ReadsWhatTheVersion101WriterWrites) {
  TNFSe o;
  teste::PreencherCompleta(o);
  TNFSe n;
  Ler(n, Gerar(o, true));

  EXPECT_EQ(n.tpXML, txmlNFSe);
  // The same number is expected in three fields, as an integer in cNFSe and as text in
  // CodigoVerificacao and infNFSe.ID.
  EXPECT_EQ(n.cNFSe, 345);
  EXPECT_EQ(n.CodigoVerificacao, "345");
  EXPECT_EQ(n.infNFSe.ID, "345");
  EXPECT_EQ(n.SeriePrestacao, "a");
  EXPECT_EQ(n.Numero, "12");
  EXPECT_EQ(n.ModeloNFSe, "55");
  EXPECT_EQ(n.refNF, "43112223330001815500A000000012000000345");
  // Competencia keeps the day alone, while DataEmissao adds hour and minute. The seconds are zero
  // because the reader drops them, as IssueDateAndTime shows.
  EXPECT_EQ(n.Competencia, EncodeDate(2024, 5, 10));
  EXPECT_EQ(n.DataEmissao, EncodeDateTime(2024, 5, 10, 14, 35, 0));
  EXPECT_EQ(n.Producao, snNao);
  EXPECT_EQ(n.EmpreitadaGlobal, EgConstrucaoCivil);
  EXPECT_EQ(n.SituacaoNfse, snNormal);
  EXPECT_EQ(n.TipoEmissao, teContigenciaNFSe);
  EXPECT_EQ(n.Canhoto, tcRodape);
  // Version 1.1 has no nature of operation.
  EXPECT_EQ(n.NaturezaOperacao, no0);

  const auto& p = n.Prestador;
  EXPECT_EQ(p.IdentificacaoPrestador.CpfCnpj, "11222333000181");
  EXPECT_EQ(p.IdentificacaoPrestador.InscricaoMunicipal, "12345");
  EXPECT_EQ(p.IdentificacaoPrestador.InscricaoEstadual, "0960001234");
  EXPECT_EQ(p.RazaoSocial, "Oficina Exemplo Ltda");
  EXPECT_EQ(p.NomeFantasia, "Oficina");
  EXPECT_EQ(p.Endereco.Endereco, "Rua Sinimbu");
  EXPECT_EQ(p.Endereco.Complemento, "Loja 2");
  EXPECT_EQ(p.Endereco.CodigoMunicipio, "4305108");
  EXPECT_EQ(p.Endereco.xMunicipio, "Caxias do Sul");
  EXPECT_EQ(p.Endereco.CodigoPais, 1058);
  EXPECT_EQ(p.Contato.Email, "contato@oficina.com.br");
  EXPECT_EQ(p.Contato.xSite, "www.oficina.com.br");
  EXPECT_EQ(p.Contato.Telefone, "5432221000");
  // The regime is a field of the invoice but is read from inside the prest element, so it is
  // checked along with the provider's data.
  EXPECT_EQ(n.RegimeEspecialTributacao, retLucroReal);

  const auto& t = n.Tomador;
  EXPECT_EQ(t.IdentificacaoTomador.CpfCnpj, "44555666000199");
  EXPECT_EQ(t.IdentificacaoTomador.InscricaoMunicipal, "778899");
  EXPECT_EQ(t.RazaoSocial, "Cliente SA");
  EXPECT_EQ(t.Endereco.Bairro, "Lourdes");
  EXPECT_EQ(t.Endereco.CEP, "93700000");
  EXPECT_EQ(t.Contato.Email, "compras@cliente.com.br");
  EXPECT_EQ(t.Contato.Telefone, "5135971000");

  EXPECT_EQ(n.ConstrucaoCivil.Endereco.Numero, "77");
  EXPECT_EQ(n.ConstrucaoCivil.Art, "ART123");
  EXPECT_EQ(n.ConstrucaoCivil.nMatri, "MAT7");

  // ASSERT and not EXPECT, because the lines below index the list; with fewer items they would
  // reach past its end.
  ASSERT_EQ(n.Servico.ItemServico.Count(), 2);
  const auto& i1 = *n.Servico.ItemServico[0];
  EXPECT_EQ(i1.CodServ, "01");
  EXPECT_EQ(i1.CodLCServ, "14");
  // The description is put together from the item's code and its text, joined by " - ", while
  // CodServ still holds the code by itself. PlaceOfIncidenceFromTheFirstItemThatHasIt shows that
  // an item without a code gets no prefix.
  EXPECT_EQ(i1.Descricao, "01 - Revisao");
  EXPECT_EQ(i1.ItemListaServico, "14.01");
  EXPECT_DOUBLE_EQ(i1.ValorTotal, 200);
  EXPECT_DOUBLE_EQ(i1.DescontoIncondicionado, 10);
  EXPECT_DOUBLE_EQ(i1.BaseCalculo, 200);
  EXPECT_DOUBLE_EQ(i1.ValorISS, 6);
  EXPECT_DOUBLE_EQ(i1.ValorReducao, 4);
  // The amounts fit their rates on the base of 200: 11 percent gives 22 for INSS and 0.65 percent
  // gives 1.3 for PIS.
  EXPECT_DOUBLE_EQ(i1.ValorINSS, 22);
  EXPECT_DOUBLE_EQ(i1.AliqRetINSS, 11);
  EXPECT_DOUBLE_EQ(i1.ValorIRRF, 3);
  EXPECT_DOUBLE_EQ(i1.ValorBCRetIRRF, 200);
  EXPECT_DOUBLE_EQ(i1.ValorCOFINS, 6);
  EXPECT_DOUBLE_EQ(i1.ValorCSLL, 2);
  EXPECT_DOUBLE_EQ(i1.ValorPIS, 1.3);
  EXPECT_DOUBLE_EQ(i1.AliqRetPIS, 0.65);
  EXPECT_DOUBLE_EQ(i1.totalAproxTribServ, 27.5);
  const auto& i2 = *n.Servico.ItemServico[1];
  EXPECT_EQ(i2.Descricao, "02 - Pintura");
  EXPECT_DOUBLE_EQ(i2.ValorUnitario, 8.1234);
  // The item with substitute ISS: 4 percent of 101.54 is 4.0616, rounded to 4.06. Its base is the
  // one given for the substitute tax, a rule that SubstituteIssBaseReplacesTheItemBase isolates.
  EXPECT_DOUBLE_EQ(i2.ValorISSST, 4.06);
  EXPECT_DOUBLE_EQ(i2.AliqISSST, 4);
  EXPECT_DOUBLE_EQ(i2.BaseCalculo, 101.54);
  EXPECT_EQ(n.Servico.MunicipioIncidencia, 4305108);

  const auto& v = n.Servico.Valores;
  // The totals can be traced from the items. Services are 200 + 101.54 = 301.54, and less the
  // discount of 10 that makes 291.54. ISS is 6 + 4.06 = 10.06. The federal withholdings are 22 + 3
  // + 6 + 2 + 1.3 = 34.3, and 291.54 - 34.3 leaves the net 257.24.
  EXPECT_DOUBLE_EQ(v.ValorServicos, 301.54);
  EXPECT_DOUBLE_EQ(v.DescontoIncondicionado, 10);
  EXPECT_DOUBLE_EQ(v.ValorLiquidoNfse, 257.24);
  EXPECT_DOUBLE_EQ(v.ValorTotalNotaFiscal, 291.54);
  EXPECT_DOUBLE_EQ(v.totalAproxTrib, 40.1);
  EXPECT_DOUBLE_EQ(v.BaseCalculo, 301.54);
  EXPECT_DOUBLE_EQ(v.ValorIss, 10.06);
  EXPECT_EQ(v.IssRetido, stNormal);
  EXPECT_DOUBLE_EQ(v.ValorIr, 3);
  EXPECT_DOUBLE_EQ(v.ValorInss, 22);
  EXPECT_DOUBLE_EQ(v.RetencoesFederais, 34.3);

  EXPECT_EQ(n.Transportadora.xNomeTrans, "Transportes Serra");
  EXPECT_EQ(n.Transportadora.cMunTrans, 4305108);
  EXPECT_EQ(n.Transportadora.xUFTrans, "RS");
  EXPECT_EQ(n.Transportadora.vTipoFreteTrans, tfTomador);

  ASSERT_EQ(n.CondicaoPagamento.Parcelas.Count(), 2);
  EXPECT_EQ(n.CondicaoPagamento.Parcelas[1]->Parcela, "2");
  EXPECT_EQ(n.CondicaoPagamento.Parcelas[1]->DataVencimento, EncodeDate(2024, 7, 10));
  // Half of the net amount: two instalments of 128.62 make 257.24.
  EXPECT_DOUBLE_EQ(n.CondicaoPagamento.Parcelas[1]->Valor, 128.62);

  ASSERT_EQ(n.Despesa.Count(), 2);
  EXPECT_EQ(n.Despesa[0]->nItemDesp, "1");
  EXPECT_EQ(n.Despesa[0]->xDesp, "Deslocamento");
  EXPECT_EQ(n.Despesa[0]->dDesp, EncodeDate(2024, 5, 9));
  EXPECT_DOUBLE_EQ(n.Despesa[0]->vDesp, 35);
  EXPECT_EQ(n.Despesa[1]->xDesp, "Pedagio");
  EXPECT_EQ(n.Despesa[1]->dDesp, EncodeDate(2024, 5, 10));
  EXPECT_DOUBLE_EQ(n.Despesa[1]->vDesp, 12.4);

  // The line-break marker becomes a line break again.
  EXPECT_EQ(n.OutrasInformacoes, "Pedido 4471\r\nEntrega na obra");
  EXPECT_EQ(n.infAdicAT, snSim);
}

TEST_F(LerInfisc, ReadsWhatTheVersion100WriterWrites) {
  TNFSe o;
  teste::PreencherCompleta(o);
  // Differs from the no0 expected after reading version 1.1, so the check below passes only if the
  // value was really written and read.
  o.NaturezaOperacao = no2;
  TNFSe n;
  // Writing and reading must name the same version; false selects 1.0 in both calls.
  Ler(n, Gerar(o, false), false);
  EXPECT_EQ(n.NaturezaOperacao, no2);
  EXPECT_EQ(n.Servico.CodigoMunicipio, "4305108");
  // The items carry no place of incidence in 1.0: the taker's Praca names it (name and
  // UF, found in the catalogue).
  EXPECT_EQ(n.Servico.MunicipioIncidencia, 4305108);
  EXPECT_EQ(n.Prestador.RazaoSocial, "Oficina Exemplo Ltda");
  ASSERT_EQ(n.Servico.ItemServico.Count(), 2);
  const auto& i1 = *n.Servico.ItemServico[0];
  // Income tax is vRetIRF in 1.0.
  EXPECT_DOUBLE_EQ(i1.ValorIRRF, 3);
  EXPECT_DOUBLE_EQ(i1.ValorPIS, 1.3);
  EXPECT_DOUBLE_EQ(i1.ValorCOFINS, 6);
  EXPECT_DOUBLE_EQ(i1.ValorCSLL, 2);
  EXPECT_DOUBLE_EQ(i1.ValorINSS, 22);
  EXPECT_DOUBLE_EQ(n.Servico.Valores.OutrosDescontos, 1.5);
  // The observation stays: the document has no infAdic.
  EXPECT_EQ(n.OutrasInformacoes, "Pedido 4471\r\nEntrega na obra");
  EXPECT_EQ(n.infAdicAT, snNao);
  // The instalments of cobr.
  ASSERT_EQ(n.CondicaoPagamento.Parcelas.Count(), 2);
  EXPECT_EQ(n.CondicaoPagamento.Parcelas[0]->DataVencimento, EncodeDate(2024, 6, 10));
  EXPECT_DOUBLE_EQ(n.CondicaoPagamento.Parcelas[0]->Valor, 128.62);
}

// ---------------------------------------------------------------------------
// Single rules

TEST_F(LerInfisc, IssueDateAndTime) {
  // The time is optional and counts to the minute: "14:35:59" reads as 14:35:00. An empty text, or
  // one without digits such as "xx:yy", leaves the issue date at midnight with no error, unlike
  // the numbers out of range further down.
  struct Caso {
    const char* hEmi;
    TDateTime esperado;
  };
  const Caso casos[] = {
      {"14:35", EncodeDateTime(2024, 5, 10, 14, 35, 0)},
      {"14:35:59", EncodeDateTime(2024, 5, 10, 14, 35, 0)},
      {"", EncodeDate(2024, 5, 10)},
      {"xx:yy", EncodeDate(2024, 5, 10)},
  };
  for (const auto& c : casos) {
    TNFSe n;
    Ler(n, Doc(std::string("<Id><dEmi>2024-05-10</dEmi><hEmi>") + c.hEmi + "</hEmi></Id>"));
    EXPECT_EQ(n.Competencia, EncodeDate(2024, 5, 10)) << c.hEmi;
    EXPECT_EQ(n.DataEmissao, c.esperado) << c.hEmi;
  }
  // An hour or a minute out of range is a conversion error, never a crash.
  for (const char* h : {"24:00", "12:60", "99:99"}) {
    TNFSe n;
    // The reader is built by hand so that EXPECT_THROW covers LerXml alone. NFSe and Arquivo have
    // to be set before that call, and n is declared first so that it outlives the reader pointing
    // to it.
    auto r = TNFSeRClass::Criar<TNFSeR_Infisc>(p101);
    r->NFSe = &n;
    r->Arquivo = Doc(std::string("<Id><dEmi>2024-05-10</dEmi><hEmi>") + h + "</hEmi></Id>");
    EXPECT_THROW(r->LerXml(), EConvertError) << h;
  }
}

TEST_F(LerInfisc, TaxRegime) {
  struct Caso {
    const char* elemento;
    TnfseRegimeEspecialTributacao regime;
  };
  // A missing element and a text that is no number both read like 1, while the unlisted number 7
  // ends up with the same regime as 3.
  const Caso casos[] = {
      {"", retSimplesNacional},
      {"<regimeTrib>1</regimeTrib>", retSimplesNacional},
      {"<regimeTrib>2</regimeTrib>", retMicroempresarioEmpresaPP},
      {"<regimeTrib>3</regimeTrib>", retLucroReal},
      {"<regimeTrib>7</regimeTrib>", retLucroReal},
      {"<regimeTrib>x</regimeTrib>", retSimplesNacional},
  };
  for (const auto& c : casos) {
    TNFSe n;
    // None of the rows expects this value, so a reader that left the field alone in the row
    // without the element would be noticed.
    n.RegimeEspecialTributacao = retEstimativa;
    Ler(n, Doc(std::string("<prest><xNome>P</xNome>") + c.elemento + "</prest>"));
    EXPECT_EQ(n.RegimeEspecialTributacao, c.regime) << c.elemento;
  }
}

TEST_F(LerInfisc, CancelledFlag) {
  struct Caso {
    const char* elemento;
    TStatusNFSe situacao;
  };
  // Only a capital "S" cancels; a small "s", an empty element and a missing one all give the
  // normal status.
  const Caso casos[] = {
      {"<cancelada>S</cancelada>", snCancelado}, {"<cancelada>N</cancelada>", snNormal},
      {"<cancelada>s</cancelada>", snNormal},    {"<cancelada></cancelada>", snNormal},
      {"", snNormal},
  };
  for (const auto& c : casos) {
    TNFSe n;
    // Preset to a third status to show that reading assigns the field even when the document has
    // no cancelada element. The reason is read whatever the flag says.
    n.SituacaoNfse = snSubstituido;
    Ler(n, Doc(std::string("<Id><dEmi>2024-05-10</dEmi>") + c.elemento + "<motCanc>Erro</motCanc></Id>"));
    EXPECT_EQ(n.SituacaoNfse, c.situacao) << c.elemento;
    EXPECT_EQ(n.MotivoCancelamento, "Erro");
  }
}

TEST_F(LerInfisc, PlaceOfIncidenceFromTheFirstItemThatHasIt) {
  TNFSe n;
  // The first item has no place, the second gives 4305108 and the third 4303905, so the expected
  // 4305108 rules out both "first item only" and "last one wins". The municipality in Id is a
  // separate field and must not fill in for it.
  Ler(n, Doc("<Id><cMunFG>4303905</cMunFG></Id>"
             "<det><nItem>1</nItem><serv><cServ>1</cServ><xServ>A</xServ></serv></det>"
             "<det><nItem>2</nItem><serv><cServ>2</cServ><xServ>B</xServ>"
             "<localTributacao>4305108</localTributacao></serv></det>"
             "<det><nItem>3</nItem><serv><xServ>C</xServ><localTributacao>4303905</localTributacao></serv></det>"
             "<det><nItem>4</nItem></det>"));
  EXPECT_EQ(n.Servico.MunicipioIncidencia, 4305108);
  EXPECT_EQ(n.Servico.CodigoMunicipio, "4303905");
  // A det without serv adds no item; an item without cServ keeps its description.
  ASSERT_EQ(n.Servico.ItemServico.Count(), 3);
  EXPECT_EQ(n.Servico.ItemServico[0]->Descricao, "1 - A");
  EXPECT_EQ(n.Servico.ItemServico[2]->Descricao, "C");
}

// The classification the writer puts at the end of an item's description goes back to
// the item's service-list code; the municipality's own text stays as it came; the
// family's break text is a line break again.
TEST_F(LerInfisc, ItemDescriptionAsTheInvoiceHoldsIt) {
  struct Caso {
    const char* xServ;
    const char* descricao;
    const char* itemLista;
  };
  // The mark comes off only when it ends the text, holds a code of digits and points, and leaves
  // some description before it. "06.01" and "1401" qualify, while "A", "ver contrato" and an empty
  // mark stay in the text. With two marks, only the last is taken.
  const Caso casos[] = {
      {"Corte;escova (Class.: 06.01)", "Corte\r\nescova", "06.01"},
      {"Corte (Class.: 1401)", "Corte", "1401"},
      {"Corte (Class.: A) (Class.: 06.01)", "Corte (Class.: A)", "06.01"},
      {"Corte (Class.: ver contrato)", "Corte (Class.: ver contrato)", ""},
      {"Corte (Class.: )", "Corte (Class.: )", ""},
      {"Corte (Class.: 06.01) extra", "Corte (Class.: 06.01) extra", ""},
      {"(Class.: 06.01)", "(Class.: 06.01)", ""},
  };
  for (const auto& c : casos) {
    TNFSe n;
    // The item has no cServ, so the description carries no code prefix and can be compared with
    // the table directly.
    Ler(n, Doc(std::string("<det><nItem>1</nItem><serv><xServ>") + c.xServ + "</xServ></serv></det>"));
    ASSERT_EQ(n.Servico.ItemServico.Count(), 1);
    EXPECT_EQ(n.Servico.ItemServico[0]->Descricao, c.descricao) << c.xServ;
    EXPECT_EQ(n.Servico.ItemServico[0]->ItemListaServico, c.itemLista) << c.xServ;
  }
}

// A withholding under either name; one whose first name states a text that is no number
// is taken from the other without an alert, and reads as 0 with one where the other
// states none.
TEST_F(LerInfisc, ItemWithholdingsUnderEitherName) {
  struct Caso {
    const char* serv;
    double pis, cofins, csll, irrf;
    std::vector<std::string> alertas;
  };
  // The first name wins unless it states zero: 0 with 12.5 gives 12.5, but 3 with 12.5 gives 3.
  // The same order holds for income tax, where vRetIR with 1 goes before vRetIRF with 4.5.
  const Caso casos[] = {
      {"<vRetLei10833-PIS-PASEP>0</vRetLei10833-PIS-PASEP><vRetPISPASEP>12.5</vRetPISPASEP>", 12.5, 0, 0, 0, {}},
      {"<vRetLei10833-PIS-PASEP>3</vRetLei10833-PIS-PASEP><vRetPISPASEP>12.5</vRetPISPASEP>", 3, 0, 0, 0, {}},
      {"<vRetLei10833-COFINS>0</vRetLei10833-COFINS><vRetCOFINS>7</vRetCOFINS>"
       "<vRetLei10833-CSLL>0</vRetLei10833-CSLL><vRetCSLL>2</vRetCSLL>",
       0, 7, 2, 0, {}},
      {"<vRetIRF>4.5</vRetIRF>", 0, 0, 0, 4.5, {}},
      {"<vRetIR>1</vRetIR><vRetIRF>4.5</vRetIRF>", 0, 0, 0, 1, {}},
      {"<vRetLei10833-PIS-PASEP>1,2x</vRetLei10833-PIS-PASEP><vRetPISPASEP>12.5</vRetPISPASEP>"
       "<vRetLei10833-CSLL>2,O</vRetLei10833-CSLL><vRetCSLL>2</vRetCSLL>",
       12.5, 0, 2, 0, {}},
      {"<vRetLei10833-COFINS>7,O</vRetLei10833-COFINS>",
       0, 0, 0, 0, {"Valor ilegível em serv/vRetLei10833-COFINS: \"7,O\" (lido como 0)"}},
  };
  for (const auto& c : casos) {
    TNFSe n;
    std::vector<std::string> alertas;
    Ler(n, Doc(std::string("<det><nItem>1</nItem><serv><cServ>1</cServ>") + c.serv + "</serv></det>"), true, &alertas);
    // The whole list is compared, so an alert too many fails the case just as a missing one does.
    // The expected text names the element by its path and quotes what it held.
    EXPECT_EQ(alertas, c.alertas) << c.serv;
    ASSERT_EQ(n.Servico.ItemServico.Count(), 1);
    const auto& it = *n.Servico.ItemServico[0];
    EXPECT_DOUBLE_EQ(it.ValorPIS, c.pis) << c.serv;
    EXPECT_DOUBLE_EQ(it.ValorCOFINS, c.cofins) << c.serv;
    EXPECT_DOUBLE_EQ(it.ValorCSLL, c.csll) << c.serv;
    EXPECT_DOUBLE_EQ(it.ValorIRRF, c.irrf) << c.serv;
  }
}

TEST_F(LerInfisc, SubstituteIssBaseReplacesTheItemBase) {
  TNFSe n;
  // The first item states 100 in serv and 80 in ISSST, which stands beside serv; 80 must win, and
  // 2 percent of it is the 1.6 stated. The second item has no ISSST and keeps 50, which shows that
  // nothing is carried over from one item to the next.
  Ler(n, Doc("<det><nItem>1</nItem><serv><cServ>1</cServ><vBCISS>100</vBCISS></serv>"
             "<ISSST><vBCST>80</vBCST><pISSST>2</pISSST><vISSST>1.6</vISSST></ISSST></det>"
             "<det><nItem>2</nItem><serv><cServ>2</cServ><vBCISS>50</vBCISS></serv></det>"));
  ASSERT_EQ(n.Servico.ItemServico.Count(), 2);
  EXPECT_DOUBLE_EQ(n.Servico.ItemServico[0]->BaseCalculo, 80);
  EXPECT_DOUBLE_EQ(n.Servico.ItemServico[0]->AliqISSST, 2);
  EXPECT_DOUBLE_EQ(n.Servico.ItemServico[0]->ValorISSST, 1.6);
  EXPECT_DOUBLE_EQ(n.Servico.ItemServico[1]->BaseCalculo, 50);
}

TEST_F(LerInfisc, RetainedIssAndWithholdingTotals) {
  TNFSe n;
  n.Servico.Valores.IssRetido = stNormal;
  // Two expected values have no element of their own and are worked out by the reader: the invoice
  // total is 100 - 5 = 95, and the federal withholdings are 1 + 2 + 3 + 4 + 5 = 15. The retained
  // amount of 2.5 also turns the preset stNormal into stRetencao.
  Ler(n, Doc("<total><vServ>100</vServ><vDesc>5</vDesc><vtLiq>80</vtLiq><vtDespesas>3</vtDespesas>"
             "<Ret><vRetIR>1</vRetIR><vRetPISPASEP>2</vRetPISPASEP><vRetCOFINS>3</vRetCOFINS>"
             "<vRetCSLL>4</vRetCSLL><vRetINSS>5</vRetINSS></Ret>"
             "<ISS><vBCSTISS>100</vBCSTISS><vSTISS>2.5</vSTISS></ISS></total>"));
  const auto& v = n.Servico.Valores;
  EXPECT_EQ(v.IssRetido, stRetencao);
  EXPECT_DOUBLE_EQ(v.ValorIssRetido, 2.5);
  EXPECT_DOUBLE_EQ(v.ValorTotalNotaFiscal, 95);
  EXPECT_DOUBLE_EQ(v.ValorDespesasNaoTributaveis, 3);
  EXPECT_DOUBLE_EQ(v.RetencoesFederais, 15);

  // Without a retained amount the retention flag keeps its value.
  TNFSe m;
  m.Servico.Valores.IssRetido = stSubstituicao;
  Ler(m, Doc("<total><ISS><vBCISS>10</vBCISS><vISS>0.5</vISS></ISS></total>"));
  EXPECT_EQ(m.Servico.Valores.IssRetido, stSubstituicao);
  EXPECT_DOUBLE_EQ(m.Servico.Valores.BaseCalculo, 10);
  EXPECT_DOUBLE_EQ(m.Servico.Valores.ValorIss, 0.5);
}

TEST_F(LerInfisc, ExpensesInEitherShape) {
  TNFSe n;
  // A leftover expense: the count of two below, not three, proves that the list is emptied before
  // it is filled.
  n.Despesa.New()->xDesp = "antiga";
  Ler(n, Doc("<despesas><despesa><nItemDesp>1</nItemDesp><xDesp>Frete</xDesp><dDesp>2024-05-01</dDesp>"
             "<vDesp>10.5</vDesp></despesa><despesa><nItemDesp>2</nItemDesp><xDesp>Hotel</xDesp>"
             "<dDesp>2024-05-02</dDesp><vDesp>99</vDesp></despesa></despesas>"));
  ASSERT_EQ(n.Despesa.Count(), 2);
  EXPECT_EQ(n.Despesa[0]->xDesp, "Frete");
  EXPECT_EQ(n.Despesa[1]->dDesp, EncodeDate(2024, 5, 2));
  EXPECT_DOUBLE_EQ(n.Despesa[1]->vDesp, 99);

  // The fields directly under despesas: one expense per group.
  TNFSe m;
  Ler(m, Doc("<despesas><nItemDesp>7</nItemDesp><xDesp>Taxi</xDesp><dDesp>2024-05-03</dDesp><vDesp>20</vDesp>"
             "</despesas><despesas><xDesp>Onibus</xDesp></despesas>"));
  ASSERT_EQ(m.Despesa.Count(), 2);
  EXPECT_EQ(m.Despesa[0]->nItemDesp, "7");
  EXPECT_EQ(m.Despesa[0]->dDesp, EncodeDate(2024, 5, 3));
  EXPECT_EQ(m.Despesa[1]->xDesp, "Onibus");
}

TEST_F(LerInfisc, AdditionalTextAndObservation) {
  struct Caso {
    const char* corpo;
    const char* texto;
    TnfseSimNao at;
  };
  // Repeated infAdic pieces are joined with nothing between them, so "linha" and " 2" make "linha
  // 2" only because the leading blank survives. A semicolon becomes a line break, the observation
  // is found under xInf or xinf, and a missing infAdicAT reads as no.
  const Caso casos[] = {
      {"<infAdic>linha 1;linha</infAdic><infAdic> 2</infAdic><infAdicAT>1</infAdicAT>", "linha 1\r\nlinha 2", snSim},
      {"<Observacoes><xInf>Obs;ok</xInf></Observacoes>", "Obs\r\nok", snNao},
      {"<Observacoes><xinf>Minuscula</xinf></Observacoes><infAdicAT>0</infAdicAT>", "Minuscula", snNao},
      // infAdic wins over the observation.
      {"<Observacoes><xInf>Obs</xInf></Observacoes><infAdic>Adic</infAdic>", "Adic", snNao},
      // Neither: the text is emptied.
      {"<infAdicAT>1</infAdicAT>", "", snSim},
  };
  for (const auto& c : casos) {
    TNFSe n;
    // Without an earlier text, the last row would pass even if the reader never touched the field.
    n.OutrasInformacoes = "anterior";
    Ler(n, Doc(c.corpo));
    EXPECT_EQ(n.OutrasInformacoes, c.texto) << c.corpo;
    EXPECT_EQ(n.infAdicAT, c.at) << c.corpo;
  }
}

TEST_F(LerInfisc, LinkFromTheAdditionalText) {
  TNFSe n;
  // The link stands in the middle of a sentence: it must end at the blank and keep its query part,
  // without the word that follows.
  Ler(n, Doc("<infAdic>Veja https://nfse.cidade.teste/consulta?c=9 agora</infAdic>"));
  EXPECT_EQ(n.Link, "https://nfse.cidade.teste/consulta?c=9");
}

TEST_F(LerInfisc, DataNodeAndDocumentKinds) {
  const std::string interno = "<infNFSe versao=\"1.1\"><Id><nNFS-e>77</nNFS-e></Id></infNFSe>";
  struct Caso {
    std::string xml;
    const char* numero;
  };
  // These documents are passed whole because the outer element is what varies. When no invoice is
  // found, as in the last row, reading does not fail and the number simply stays empty.
  const Caso casos[] = {
      {"<NFS-e>" + interno + "</NFS-e>", "77"},
      // A wrapper holding the document, with namespace prefixes.
      {"<ns2:Retorno xmlns:ns2=\"urn:x\"><ns2:NFS-e>" + interno + "</ns2:NFS-e></ns2:Retorno>", "77"},
      {"<Retorno><outro>1</outro></Retorno>", ""},
  };
  for (const auto& c : casos) {
    TNFSe n;
    Ler(n, c.xml);
    EXPECT_EQ(n.Numero, c.numero) << c.xml;
  }
  // Without the text "NFS-e" anywhere the document counts as an RPS, read the same way.
  TNFSe r;
  Ler(r, "<RPS><infNFSe><Id><serie>B</serie></Id></infNFSe></RPS>");
  EXPECT_EQ(r.tpXML, txmlRPS);
  EXPECT_EQ(r.SeriePrestacao, "B");
}

TEST_F(LerInfisc, ReadErrors) {
  auto ler = [&](const std::string& xml) {
    TNFSe n;
    auto r = TNFSeRClass::Criar<TNFSeR_Infisc>(p101);
    r->NFSe = &n;
    r->Arquivo = xml;
    r->LerXml();
  };
  // An empty text has a message of its own, which is compared in full. For the document cut off in
  // the middle it is enough that an exception is raised.
  EXPECT_EQ(MessageOf<Exception>([&] { ler(""); }), "Arquivo xml não carregado.");
  EXPECT_THROW(ler("<NFS-e><infNFSe>"), Exception);
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
