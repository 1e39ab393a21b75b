// The Governa writer and reader through the provider of the test municipality: golden
// tcRps documents of a table of invoices, the decimal comma, the tax-regime and place
// blocks per layout version, the item limit, the round trip (XML and INI) and the
// reading of RPS and NFS-e documents with their derived totals.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CredenciaisTesteSupport.hpp"
#include "GovernaTestSupport.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// XML and alerts are kept apart because an alert does not stop the writing: an invoice over the
// item limit yields both.
struct Escrito {
  std::string Xml;
  std::string Alertas;
};

// EXPECT_TRUE, since the ASSERT macros cannot be used in a function that returns a value: after a
// failure the caller still gets whatever was written.
Escrito Escrever(Cenario& s, TNFSe& n) {
  Escrito e;
  EXPECT_TRUE(s.c.Provider()->GerarXml(n, e.Xml, e.Alertas));
  return e;
}

// The type starts as RPS, so only a result of txmlNFSe shows that the reader set it. The invoice
// is passed on as the caller left it, which lets tests check what a reading replaces and what it
// keeps. An exception of the reader goes through to the caller.
TtpXML Ler(Cenario& s, const std::string& xml, TNFSe& n) {
  TtpXML tipo = txmlRPS;
  std::string tratado;
  EXPECT_TRUE(s.c.Provider()->LerXML(xml, n, tipo, tratado));
  return tipo;
}

// Replaces the items and leaves the invoice's totals alone: after PreencherNotaGoverna,
// ValorServicos remains 150 whatever the items add up to. Item i costs i, so no two items are
// alike.
void ComItens(TNFSe& n, int Quantidade) {
  n.Servico.ItemServico.Clear();
  for (int i = 1; i <= Quantidade; ++i) {
    auto& it = *n.Servico.ItemServico.New();
    it.Descricao = "Servico " + std::to_string(i);
    it.ValorUnitario = i;
    it.Quantidade = 1;
  }
}

// Searched for as an exact piece of the alerts, so accents and spacing must match the provider's
// message.
constexpr const char* kAlertaItens = "Número de ocorrências maior que o máximo permitido - Máximo 20";

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa". The tags and messages searched for here cannot overlap themselves.
int Ocorrencias(const std::string& Texto, const std::string& Trecho) {
  int n = 0;
  for (size_t p = Texto.find(Trecho); p != std::string::npos; p = Texto.find(Trecho, p + 1)) ++n;
  return n;
}

// Nome is also printed as a heading in the golden text, so renaming a case changes the golden
// file. Ajustar runs on an invoice that is already filled.
struct CasoRps {
  const char* Nome;
  const char* Versao;
  std::function<void(TNFSe&)> Ajustar;
};

// Shared by the golden test and the round trip: a new case enters both, and its position fixes its
// place in the golden file.
const std::vector<CasoRps>& CasosRps() {
  static const std::vector<CasoRps> casos = {
      {"sem regime de recolhimento (1.01)", "1.01", [](TNFSe& n) { n.RegRec = regNenhum; }},
      {"sem regime de recolhimento (1.00)", "", [](TNFSe& n) { n.RegRec = regNenhum; }},
      {"regime 00 (1.01)", "1.01", [](TNFSe&) {}},
      {"regime 00 (1.00)", "", [](TNFSe&) {}},
      {"regime 00, outra versao (2.00)", "2.00", [](TNFSe&) {}},
      {"retido na fonte, local do tomador (1.01)", "1.01",
       [](TNFSe& n) {
         n.RegRec = regMEI;
         n.FrmRec = frmRetidoNaFonte;
         // Both parts of the service's place are emptied, which makes the writer fall back to the
         // taker's, MG and 3106200.
         n.Servico.UFPrestacao.clear();
         n.Servico.CodigoMunicipio.clear();
       }},
      {"21 itens (1.00)", "", [](TNFSe& n) { ComItens(n, 21); }},
  };
  return casos;
}

}  // namespace

TEST(GovernaXml, GoldenRpsDocumentsOfATableOfInvoices) {
  std::string tabela;
  for (const CasoRps& k : CasosRps()) {
    SCOPED_TRACE(k.Nome);
    // A new scenario and invoice for each case, so no alert or adjusted field carries over to the
    // next.
    Cenario s(OpcoesGoverna(k.Versao));
    TNFSe n;
    PreencherNotaGoverna(n);
    k.Ajustar(n);
    const Escrito e = Escrever(s, n);
    // The alerts heading is written even when there are none, so an unexpected alert shows up as a
    // difference in the golden file.
    tabela += std::string("=== ") + k.Nome + "\n" + e.Xml + "\n--- alertas\n" + e.Alertas + "\n\n";
  }
  // One comparison after the loop, because the golden file holds the whole table and not a single
  // case.
  ConferirGolden("governa_rps.txt", tabela);
}

// Every amount of the layout (rate, values, withholdings, item unit values) with two
// decimals and the decimal comma.
TEST(GovernaXml, AmountsUseTheDecimalComma) {
  Cenario s(OpcoesGoverna());
  TNFSe n;
  PreencherNotaGoverna(n);
  auto& v = n.Servico.Valores;
  // The pointers reach into the invoice itself, so one loop sets all ten fields. 1234.5 must come
  // out as "1234,50", which checks the comma, the padded second decimal and the lack of a
  // thousands separator together.
  for (double* valor : {&v.Aliquota, &v.ValorRepasse, &v.ValorDeducoes, &v.DescontoIncondicionado, &v.ValorPis,
                        &v.ValorCofins, &v.ValorInss, &v.ValorIr, &v.ValorCsll, &v.valorOutrasRetencoes})
    *valor = 1234.5;
  for (int i = 0; i < n.Servico.ItemServico.Count(); ++i) n.Servico.ItemServico[i]->ValorUnitario = 1234.5;
  const std::string xml = Escrever(s, n).Xml;
  for (const char* campo : {"tsPerAlq", "tsVlrRep", "tsVlrDed", "tsVlrDsc", "tsVlrPIS", "tsVlrCOFINS", "tsVlrINSS",
                            "tsVlrIR", "tsVlrCSLL", "tsVlrOtrRtn"})
    EXPECT_EQ(TextoEm(xml, {"tcInfRps", campo}), "1234,50") << campo;
  // One hit for each of the two items of the prepared invoice.
  EXPECT_EQ(Ocorrencias(xml, "<tsVlrUnt>1234,50</tsVlrUnt>"), 2) << xml;
  // Looks through the whole document, so it also catches an amount with a decimal point in an
  // element the list above does not name.
  EXPECT_EQ(xml.find("1234.5"), std::string::npos) << xml;
}

// The tax-regime block by version, with the competence (February) and the issue date.
TEST(GovernaXml, CompetenceFieldsFollowTheLayoutVersion) {
  struct Caso {
    const char* Versao;
    std::vector<std::string> Bloco;  // from tsRegRec to the element after the block
  };
  const std::vector<Caso> casos = {
      {"1.01", {"tsRegRec", "tsFrmRec", "tsMesCmp", "tsAnoCmp", "tsDatEmsRps", "tsVlrRep"}},
      {"", {"tsRegRec", "tsFrmRec", "tsDatEmsRps", "tsAnoCpt", "tsMesCpt", "tsVlrRep"}},
      {"2.00", {"tsRegRec", "tsFrmRec", "tsVlrRep"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Versao);
    Cenario s(OpcoesGoverna(k.Versao));
    TNFSe n;
    PreencherNotaGoverna(n);
    const std::string xml = Escrever(s, n).Xml;
    // The child names come in document order, so comparing a slice of them checks the order as
    // well as the presence. The closing tsVlrRep makes an extra field visible: under "2.00" it
    // must follow tsFrmRec directly.
    const std::vector<std::string> filhos = NomesFilhos(xml, {"tcInfRps"});
    const auto inicio = std::find(filhos.begin(), filhos.end(), "tsRegRec");
    // ASSERT, because the slice below starts at this iterator.
    ASSERT_NE(inicio, filhos.end()) << xml;
    const std::vector<std::string> bloco(inicio, std::min(filhos.end(), inicio + static_cast<long>(k.Bloco.size())));
    EXPECT_EQ(bloco, k.Bloco);
    // The table covers the element names of both versions (tsMesCmp and tsMesCpt, for example);
    // only those in the case's block are checked, so "2.00" checks none.
    for (const auto& [campo, valor] : {std::pair{"tsMesCmp", "02"}, std::pair{"tsAnoCmp", "2024"},
                                       std::pair{"tsMesCpt", "02"}, std::pair{"tsAnoCpt", "2024"},
                                       std::pair{"tsDatEmsRps", "20240315"}})
      if (std::find(k.Bloco.begin(), k.Bloco.end(), campo) != k.Bloco.end()) {
        EXPECT_EQ(TextoEm(xml, {"tcInfRps", campo}), valor) << campo;
      }
  }
}

// Without a regime code: the taxation form "11" and the kind of collection, no place
// block; with one the place block, the service's place or else the taker's.
TEST(GovernaXml, RegimeAndPlaceBlocks) {
  struct Caso {
    const char* Nome;
    std::function<void(TNFSe&)> Ajustar;
    std::vector<std::pair<std::string, std::string>> Campos;  // "<ausente>" when not written
  };
  // The text TextoEm gives for a missing element, which lets absence and content share one
  // comparison.
  const std::string ausente = "<ausente>";
  const std::vector<Caso> casos = {
      {"regNenhum", [](TNFSe& n) { n.RegRec = regNenhum; },
       {{"tsFrmTrb", "11"}, {"tsTipRec", "A"}, {"tsRegRec", ausente}, {"tsFrmRec", ausente},
        {"tsEstServ", ausente}, {"tsMunSvc", ausente}, {"tsDesOtrRtn", ausente}}},
      {"regime com local do servico", [](TNFSe&) {},
       {{"tsFrmTrb", ausente}, {"tsTipRec", ausente}, {"tsRegRec", "00"}, {"tsFrmRec", "00"},
        {"tsEstServ", "GO"}, {"tsMunSvc", "5208707"}, {"tsDesOtrRtn", "Taxa municipal"}}},
      {"regime sem local do servico",
       [](TNFSe& n) {
         // With this regime and form the codes change from "00" and "00" to "12" and "01", so a
         // fixed "00" in the writer would fail.
         n.RegRec = regMEI;
         n.FrmRec = frmRetidoNaFonte;
         n.Servico.UFPrestacao.clear();
         n.Servico.CodigoMunicipio.clear();
       },
       {{"tsFrmTrb", ausente}, {"tsRegRec", "12"}, {"tsFrmRec", "01"}, {"tsEstServ", "MG"}, {"tsMunSvc", "3106200"}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    Cenario s(OpcoesGoverna());
    TNFSe n;
    PreencherNotaGoverna(n);
    k.Ajustar(n);
    const std::string xml = Escrever(s, n).Xml;
    for (const auto& [campo, valor] : k.Campos) EXPECT_EQ(TextoEm(xml, {"tcInfRps", campo}), valor) << campo;
  }
}

TEST(GovernaXml, MoreThanTwentyItemsAreWrittenWithOneAlert) {
  // Both sides of the limit: 20 items are still allowed and 21 are the first to raise the alert.
  for (const int quantidade : {20, 21}) {
    SCOPED_TRACE(quantidade);
    Cenario s(OpcoesGoverna());
    TNFSe n;
    PreencherNotaGoverna(n);
    ComItens(n, quantidade);
    const Escrito e = Escrever(s, n);
    // A vector with the same name repeated checks the number and the kind of the children at once:
    // the item over the limit is written and not cut off.
    EXPECT_EQ(NomesFilhos(e.Xml, {"tcInfRps", "tcItensRps"}), std::vector<std::string>(quantidade, "tcItemRps"));
    // The last sequence number equals the item count, so numbering starts at 1 and must occur only
    // once at its end.
    EXPECT_EQ(Ocorrencias(e.Xml, "<tsSeqItem>" + std::to_string(quantidade) + "</tsSeqItem>"), 1);
    EXPECT_EQ(Ocorrencias(e.Alertas, kAlertaItens), quantidade > 20 ? 1 : 0) << e.Alertas;
  }
}

// The root in the service namespace of the environment in use; the print version from
// the catalogue.
TEST(GovernaXml, NamespaceAndPrintVersionFromTheCatalogue) {
  for (const bool producao : {true, false}) {
    OpcoesCenario o = OpcoesGoverna("1.01", producao);
    // Other values than those of OpcoesGoverna: a print version of "3" can then only come from
    // these Params, not from the usual 5.
    o.Params = "VersaoArquivo:1|VersaoImpressao:3";
    Cenario s(o);
    TNFSe n;
    PreencherNotaGoverna(n);
    const std::string xml = Escrever(s, n).Xml;
    const std::string ns = producao ? kNSGovernaProducao : kNSGovernaHomologacao;
    // The match includes the closing bracket, so the namespace must be the root's only attribute.
    EXPECT_NE(xml.find("<tcRps xmlns=\"" + ns + "\">"), std::string::npos) << xml;
    EXPECT_EQ(TextoEm(xml, {"tcInfRps", "tsVrsImp"}), "3");
  }
}

// Written, read into a new invoice, written again: the same document; the same for the
// INI form.
TEST(GovernaXml, WriterAndReaderAreInverse) {
  for (const CasoRps& k : CasosRps()) {
    SCOPED_TRACE(k.Nome);
    Cenario s(OpcoesGoverna(k.Versao));
    TNFSe n;
    PreencherNotaGoverna(n);
    k.Ajustar(n);
    const std::string xml = Escrever(s, n).Xml;
    // Starts empty, so what the second writing shows was carried by the XML. The texts are
    // compared, not the invoices: a field the layout leaves out, such as the competence under
    // "2.00", is not covered here.
    TNFSe lida;
    EXPECT_EQ(Ler(s, xml, lida), txmlRPS);
    EXPECT_EQ(Escrever(s, lida).Xml, xml);

    // Made from the original invoice and not from the one read back, so the INI check does not
    // depend on the XML reader.
    const std::string ini = s.c.Provider()->GerarIni(n);
    TNFSe daIni;
    ASSERT_TRUE(s.c.Provider()->LerIni(ini, daIni));
    EXPECT_EQ(s.c.Provider()->GerarIni(daIni), ini);
  }
}

// Two items of 100 and 50, rate 2: the totals derived from the items; the form of
// collection decides the withholding and the net value.
TEST(GovernaXml, ReadingAnRpsDerivesTheTotalsFromItsItems) {
  // Third case: the base is 150 - 10 = 140, the ISS at 2% is 2.8 and, with form "01", all of it is
  // withheld; the net value is 150 - 10 - 15 - 6 - 2.8 = 116.2. With form "00" nothing is withheld
  // and the net value is 129.
  struct Caso {
    const char* FrmRec;
    const char* Desconto;
    double Base, Iss, IssRetido, Liquido;
    TnfseSituacaoTributaria Retido;
  };
  // Withholdings: PIS 1 + COFINS 2 + INSS 3 + IR 4 + CSLL 5 = 15; other withholdings 6.
  const std::vector<Caso> casos = {
      {"00", "0,00", 150, 3, 0, 150 - 15 - 6, stNormal},
      {"01", "0,00", 150, 3, 3, 150 - 15 - 6 - 3, stRetencao},
      {"01", "10,00", 140, 2.8, 2.8, 150 - 10 - 15 - 6 - 2.8, stRetencao},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.FrmRec) + " desconto " + k.Desconto);
    Cenario s(OpcoesGoverna());
    // The document carries neither totals nor item quantities, so the values checked below must be
    // worked out by the reader.
    const std::string xml =
        std::string("<tcRps><tcInfRps><tsNumRps>77</tsNumRps><tsPerAlq>2,00</tsPerAlq><tsRegRec>00</tsRegRec>"
                    "<tsFrmRec>") +
        k.FrmRec + "</tsFrmRec><tsDatEmsRps>20240315</tsDatEmsRps><tsVlrDsc>" + k.Desconto +
        "</tsVlrDsc><tsVlrPIS>1,00</tsVlrPIS><tsVlrCOFINS>2,00</tsVlrCOFINS><tsVlrINSS>3,00</tsVlrINSS>"
        "<tsVlrIR>4,00</tsVlrIR><tsVlrCSLL>5,00</tsVlrCSLL><tsVlrOtrRtn>6,00</tsVlrOtrRtn><tsObs>a;b</tsObs>"
        "<tcItensRps><tcItemRps><tsSeqItem>1</tsSeqItem><tsDesSvc>Corte</tsDesSvc><tsVlrUnt>100,00</tsVlrUnt>"
        "</tcItemRps><tcItemRps><tsSeqItem>2</tsSeqItem><tsDesSvc>Escova</tsDesSvc><tsVlrUnt>50,00</tsVlrUnt>"
        "</tcItemRps></tcItensRps></tcInfRps></tcRps>";
    TNFSe n;
    // Items held before are replaced by the document's.
    ComItens(n, 3);
    EXPECT_EQ(Ler(s, xml, n), txmlRPS);
    const auto& v = n.Servico.Valores;
    EXPECT_EQ(n.IdentificacaoRps.Numero, "77");
    EXPECT_EQ(n.DataEmissao, EncodeDate(2024, 3, 15));
    // The semicolon stands for a line break in the document and is read back as CR LF.
    EXPECT_EQ(n.OutrasInformacoes, "a\r\nb");
    ASSERT_EQ(n.Servico.ItemServico.Count(), 2);
    for (int i = 0; i < 2; ++i) {
      // No quantity in the item is read as 1, which makes its total equal to the unit value.
      EXPECT_DOUBLE_EQ(n.Servico.ItemServico[i]->Quantidade, 1);
      EXPECT_DOUBLE_EQ(n.Servico.ItemServico[i]->ValorTotal, i == 0 ? 100 : 50);
    }
    EXPECT_DOUBLE_EQ(v.ValorServicos, 150);
    EXPECT_DOUBLE_EQ(v.BaseCalculo, k.Base);
    // A tolerance is used where 2.8 takes part, as it has no exact binary form.
    EXPECT_NEAR(v.ValorIss, k.Iss, 1e-9);
    EXPECT_EQ(v.IssRetido, k.Retido);
    EXPECT_NEAR(v.ValorIssRetido, k.IssRetido, 1e-9);
    // The five federal withholdings only; the other withholdings of 6 lower the net value but stay
    // out of this sum.
    EXPECT_DOUBLE_EQ(v.RetencoesFederais, 15);
    EXPECT_NEAR(v.ValorLiquidoNfse, k.Liquido, 1e-9);
    // Only the discount lowers the invoice total, giving 140 in the third case; the withholdings
    // do not touch it.
    EXPECT_DOUBLE_EQ(v.ValorTotalNotaFiscal, 150 - StringToFloatDef(k.Desconto, 0));
  }
}

// The RPS of a lot message, and a document without the RPS group (nothing read).
TEST(GovernaXml, RpsInsideALotAndDocumentsWithoutData) {
  Cenario s(OpcoesGoverna());
  TNFSe n;
  // The RPS group lies one level deeper here, under the lot's root, and must still be found.
  EXPECT_EQ(Ler(s,
                "<tcLoteRps><tsCodCadBic>1</tsCodCadBic><tcRps><tcInfRps><tsNumRps>5</tsNumRps>"
                "<tsNomTmd>Fulano de Tal</tsNomTmd></tcInfRps></tcRps></tcLoteRps>",
                n),
            txmlRPS);
  EXPECT_EQ(n.IdentificacaoRps.Numero, "5");
  EXPECT_EQ(n.Tomador.RazaoSocial, "Fulano de Tal");

  TNFSe vazia;
  // A marker set beforehand: its survival shows that a document without the group leaves the
  // invoice as it was, though the reading still reports success.
  vazia.IdentificacaoRps.Numero = "antes";
  EXPECT_EQ(Ler(s, "<tcRps><outro/></tcRps>", vazia), txmlRPS);
  EXPECT_EQ(vazia.IdentificacaoRps.Numero, "antes");

  TNFSe nenhuma;
  // Empty text throws instead of returning false, so the expectation inside Ler is never reached.
  EXPECT_EQ(testsupport::MessageOf<Exception>([&] { Ler(s, "", nenhuma); }), "Arquivo xml não carregado.");
}

// The NFS-e document: the competence is the issue date, the net value the sum of the
// items' totals only, the line breaks restored.
TEST(GovernaXml, ReadingAnNFSe) {
  Cenario s(OpcoesGoverna());
  // VlrUnt and DesSvc occur both in the Nfse group and in its items, with different values: 999
  // against 10 and 5. This shows from which level each field is read.
  const std::string xml =
      "<Retorno><Nfse><NumNot>321</NumNot><CodVer>AB12</CodVer><DtemiNfse>2024-03-20</DtemiNfse>"
      "<TipRec>A</TipRec><Obs>linha 1;linha 2</Obs><NumRps>10</NumRps><RzSocialPr>Salao Beleza</RzSocialPr>"
      "<CNPJPr>11222333000181</CNPJPr><IEPr>ISENTO</IEPr><CodCadBic>12345</CodCadBic>"
      "<EndLogradouroPr>Av. Central</EndLogradouroPr><EndNumeroPr>100</EndNumeroPr><EndBairroPr>Centro</EndBairroPr>"
      "<EndComplPr>Sala 2</EndComplPr><EndCidadePr>Cidade</EndCidadePr><EndCEPPr>30100000</EndCEPPr>"
      "<EndUFPr>MG</EndUFPr><NomTmd>Cliente &amp; Filhos</NomTmd><NumDocTmd>12345678909</NumDocTmd>"
      "<InscricaoEstadual>ISENTO</InscricaoEstadual><DesEndTmd>Rua A</DesEndTmd><NomBaiTmd>Bairro</NomBaiTmd>"
      "<NomCidTmd>Cidade</NomCidTmd><CEPTmd>30200000</CEPTmd><CodEstTmd>MG</CodEstTmd><CodAti>9602501</CodAti>"
      "<DesSvc>Corte;Escova</DesSvc><DescricaoServ>Servicos de beleza</DescricaoServ><VlrUnt>999,00</VlrUnt>"
      "<VlrPIS>1,00</VlrPIS><VlrCofins>2,00</VlrCofins><VlrINSS>3,00</VlrINSS><VlrIR>4,00</VlrIR>"
      "<ItemNfse><DesSvc>Corte</DesSvc><QdeSvc>2,00</QdeSvc><VlrUnt>10,00</VlrUnt></ItemNfse>"
      "<ItemNfse><DesSvc>Escova</DesSvc><QdeSvc>1,00</QdeSvc><VlrUnt>5,00</VlrUnt></ItemNfse></Nfse></Retorno>";
  TNFSe n;
  // Three items against the document's two, so a reader that appended would end with five.
  ComItens(n, 3);
  EXPECT_EQ(Ler(s, xml, n), txmlNFSe);
  // The type is recorded in the invoice as well as returned through the argument.
  EXPECT_EQ(n.tpXML, txmlNFSe);
  EXPECT_EQ(n.Numero, "321");
  EXPECT_EQ(n.CodigoVerificacao, "AB12");
  EXPECT_EQ(n.DataEmissao, EncodeDate(2024, 3, 20));
  EXPECT_EQ(n.Competencia, n.DataEmissao);
  EXPECT_EQ(n.OutrasInformacoes, "linha 1\r\nlinha 2");
  EXPECT_EQ(n.IdentificacaoRps.Numero, "10");
  EXPECT_EQ(n.Prestador.RazaoSocial, "Salao Beleza");
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.InscricaoMunicipal, "12345");
  EXPECT_EQ(n.Prestador.Endereco.Complemento, "Sala 2");
  EXPECT_EQ(n.Tomador.RazaoSocial, "Cliente & Filhos");
  EXPECT_EQ(n.Tomador.Endereco.UF, "MG");
  EXPECT_EQ(n.Servico.CodigoCnae, "9602501");
  EXPECT_EQ(n.Servico.Discriminacao, "Corte\r\nEscova");
  EXPECT_EQ(n.Servico.Descricao, "Servicos de beleza");
  const auto& v = n.Servico.Valores;
  // Taken from the group's own VlrUnt, not from the items.
  EXPECT_DOUBLE_EQ(v.ValorServicos, 999);
  // 1 + 2 + 3 + 4; the document has no CSLL element, which adds nothing.
  EXPECT_DOUBLE_EQ(v.RetencoesFederais, 10);
  EXPECT_DOUBLE_EQ(v.ValorTotalNotaFiscal, 999);
  ASSERT_EQ(n.Servico.ItemServico.Count(), 2);
  EXPECT_DOUBLE_EQ(n.Servico.ItemServico[0]->ValorTotal, 20);
  EXPECT_DOUBLE_EQ(n.Servico.ItemServico[1]->Quantidade, 1);
  // 2 x 10 + 1 x 5 = 25: neither the 999 of the group nor the withholdings of 10 enter it.
  EXPECT_DOUBLE_EQ(v.ValorLiquidoNfse, 25);
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
