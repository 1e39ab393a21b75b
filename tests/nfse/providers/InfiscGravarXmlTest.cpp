/*
 * Checks the XML that the Infisc writers of versions 1.0 and 1.1 make from an invoice, together
 * with the alerts raised on the way. The tests start from a basic or complete sample, change the
 * fields of interest and call Gerar, whose flag selects 1.1 when true and 1.0 when false. Trecho
 * then yields the text of one element by its path, or an empty string when it is absent, and
 * Filhos the names of its children in order. Writing also changes the invoice, filling in its key
 * and identifier, so those fields are read only after Gerar.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "InfiscTestSupport.hpp"
#include "TestSupport.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using teste::Filhos;
using teste::Trecho;
using testsupport::ReadFile;
using testsupport::SourceDir;

bool Tem(const std::string& xml, const std::string& trecho) { return xml.find(trecho) != std::string::npos; }

// Keeps the alerts that contain the text, in their order and with repeats, so a test can compare a
// whole list without being disturbed by alerts about other elements.
std::vector<std::string> Com(const std::vector<std::string>& alertas, const std::string& trecho) {
  std::vector<std::string> r;
  for (const auto& a : alertas)
    if (Tem(a, trecho)) r.push_back(a);
  return r;
}

// Joins the gtest fixture with the shared Infisc base, from which the tests take Gerar, Writer and
// the two providers p100 and p101.
class GravarInfisc : public ::testing::Test, public teste::InfiscBase {};

// Compares the complete sample with a stored document for each version, so a change in element
// order or number format shows up here even if no narrower test covers it.
TEST_F(GravarInfisc, GoldenDocumentsOfBothVersions) {
  const auto pasta = SourceDir() / "tests/nfse/providers/golden";
  struct Caso {
    bool v101;
    const char* arquivo;
    std::vector<std::string> alertas;
  };
  // The complete sample has two items. The limit of localTributacao is exceeded in both, so its
  // alert appears twice, while only one description passes 12 characters. Version 1.0 does not
  // write localTributacao and so has no alert for it.
  const Caso casos[] = {
      {false,
       "infisc_v100_completa.xml",
       {"TAG:%TAGNIVEL% ID:#1/xServ() - Tamanho maior que o máximo permitido [12 caracteres; informados 23]."}},
      {true,
       "infisc_v101_completa.xml",
       {"TAG:%TAGNIVEL% ID:#1/xServ() - Tamanho maior que o máximo permitido [12 caracteres; informados 23].",
        "TAG:%TAGNIVEL% ID:#1/localTributacao() - Tamanho maior que o máximo permitido [4 caracteres; informados 7].",
        "TAG:%TAGNIVEL% ID:#1/localTributacao() - Tamanho maior que o máximo permitido [4 caracteres; informados 7]."}},
  };
  for (const auto& c : casos) {
    TNFSe n;
    teste::PreencherCompleta(n);
    std::vector<std::string> alertas;
    // Both sides are trimmed, so a line break at the end of the stored file makes no difference.
    EXPECT_EQ(Trim(Gerar(n, c.v101, &alertas)), Trim(ReadFile(pasta / c.arquivo))) << c.arquivo;
    // The full list is compared, so an extra alert, a missing one or a change of order fails too.
    EXPECT_EQ(alertas, c.alertas) << c.arquivo;
    // Writing keeps the key in the invoice and names it by its number.
    EXPECT_EQ(n.refNF, "43112223330001815500A000000012000000345");
    EXPECT_EQ(n.InfID.ID, "12");
  }
}

// Compares the names of the children in order, which catches an element that is missing, added or
// moved, whatever its value.
TEST_F(GravarInfisc, ElementsOfEachVersion) {
  // One invoice for each version, because writing stores the key and the identifier in the invoice
  // it is given.
  TNFSe a, b;
  teste::PreencherCompleta(a);
  teste::PreencherCompleta(b);
  const std::string v100 = Gerar(a, false);
  const std::string v101 = Gerar(b, true);

  EXPECT_EQ(Filhos(v100, "infNFSe"),
            (std::vector<std::string>{"Id", "emit", "TomS", "dadosDaObra", "transportadora", "det", "det", "total",
                                      "cobr", "Observacoes"}));
  // Compared with 1.0, emit becomes prest, cobr becomes faturas, the expenses get a group of their
  // own, and the single Observacoes gives way to the three infAdic elements.
  EXPECT_EQ(Filhos(v101, "infNFSe"),
            (std::vector<std::string>{"Id", "prest", "TomS", "dadosDaObra", "transportadora", "det", "det",
                                      "despesas", "total", "faturas", "infAdicLT", "infAdic", "infAdicAT"}));
  EXPECT_EQ(Filhos(v100, "infNFSe/Id"),
            (std::vector<std::string>{"cNFS-e", "natOp", "mod", "serie", "nNFS-e", "dEmi", "hEmi", "tpNF", "cMunFG",
                                      "refNF", "tpImp", "tpEmis", "anulada"}));
  // natOp and cMunFG are gone and anulada is now cancelada; the stub, environment, form of
  // emission and contract elements come only in 1.1.
  EXPECT_EQ(Filhos(v101, "infNFSe/Id"),
            (std::vector<std::string>{"cNFS-e", "mod", "serie", "nNFS-e", "dEmi", "hEmi", "tpNF", "refNF", "tpImp",
                                      "tpEmis", "cancelada", "canhoto", "ambienteEmi", "formaEmi",
                                      "empreitadaGlobal"}));
  EXPECT_EQ(Trecho(v100, "infNFSe/Id/anulada"), "<anulada>N</anulada>");
  EXPECT_EQ(Trecho(v100, "infNFSe/Id/cMunFG"), "<cMunFG>4305108</cMunFG>");
  EXPECT_EQ(Trecho(v100, "infNFSe/total/vReemb"), "<vReemb>0.00</vReemb>");
  // The same instalment is written as dup in 1.0, with bBol, and as fat in 1.1, with nItem in
  // front and without bBol.
  EXPECT_EQ(Trecho(v100, "infNFSe/cobr/dup"),
            "<dup><nDup>1</nDup><dVenc>2024-06-10</dVenc><vDup>128.62</vDup><bBol>2</bBol></dup>");
  EXPECT_EQ(Trecho(v101, "infNFSe/Id/formaEmi"), "<formaEmi>2</formaEmi>");
  EXPECT_EQ(Trecho(v101, "infNFSe/faturas/fat"),
            "<fat><nItem>1</nItem><nFat>1</nFat><dVenc>2024-06-10</dVenc><vFat>128.62</vFat></fat>");

  // The status, the environment and the stub of version 1.1.
  b.StatusRps = srCancelado;
  b.Producao = snSim;
  b.Canhoto = tcCabecalho;
  b.EmpreitadaGlobal = EgOutros;
  // The invoice has already been written once. Writing it again must show the new values and not
  // those of the first pass.
  const std::string outra = Gerar(b, true);
  EXPECT_EQ(Trecho(outra, "infNFSe/Id/cancelada"), "<cancelada>S</cancelada>");
  EXPECT_EQ(Trecho(outra, "infNFSe/Id/ambienteEmi"), "<ambienteEmi>1</ambienteEmi>");
  EXPECT_EQ(Trecho(outra, "infNFSe/Id/canhoto"), "<canhoto>1</canhoto>");
  EXPECT_EQ(Trecho(outra, "infNFSe/Id/empreitadaGlobal"), "<empreitadaGlobal>2</empreitadaGlobal>");

  // Version 1.0 writes no expenses even when the invoice has some.
  EXPECT_FALSE(Tem(v100, "despesa"));
}

// The key has 39 characters: state (2), CNPJ (14), "55", series (3), number (9) and a last block
// of 9 digits. Each case changes the state, the document or the series, and the rest must stay the
// same.
TEST_F(GravarInfisc, InvoiceKey) {
  struct Caso {
    const char* uf;
    const char* cnpj;
    const char* serie;
    const char* chave;
  };
  // An unknown state, including a lowercase "rs" and an empty one, gives "-1", which still fills
  // two places. The CNPJ loses its mask, is cut to 14 digits or is padded with zeros, so "123"
  // gives 00000000000123. The series is put in capitals and padded: "b1" gives 0B1 and an empty
  // one 000.
  const Caso casos[] = {
      {"RS", "11.222.333/0001-81", "a", "4311222333000181" "55" "00A" "000000012" "000000345"},
      {"rs", "11222333000181", "a", "-111222333000181" "55" "00A" "000000012" "000000345"},
      {"XX", "11222333000181", "b1", "-111222333000181" "55" "0B1" "000000012" "000000345"},
      {"", "1122233300018199", "a", "-111222333000181" "55" "00A" "000000012" "000000345"},
      {"SP", "123", "", "35" "00000000000123" "55" "000" "000000012" "000000345"},
  };
  for (const auto& c : casos) {
    TNFSe n;
    teste::PreencherBasica(n);
    n.Prestador.Endereco.UF = c.uf;
    n.Prestador.IdentificacaoPrestador.CpfCnpj = c.cnpj;
    n.SeriePrestacao = c.serie;
    const std::string xml = Gerar(n, true);
    // The key is produced while writing and stored in the invoice, so this check has to come after
    // Gerar.
    EXPECT_EQ(n.refNF, c.chave) << c.uf << " " << c.cnpj;
    EXPECT_EQ(Trecho(xml, "infNFSe/Id/refNF"), std::string("<refNF>") + c.chave + "</refNF>");
    // The series goes into its element as given.
    EXPECT_EQ(Trecho(xml, "infNFSe/Id/serie"), *c.serie ? std::string("<serie>") + c.serie + "</serie>" : "<serie/>");
  }
  TNFSe n;
  teste::PreencherBasica(n);
  Gerar(n, false);
  // Checks the length in version 1.0, while the cases above run in 1.1.
  EXPECT_EQ(LengthNativeString(n.refNF), 39);
}

// The service code is appended to the description as " (Class.: code)", and the 12-character limit
// is measured on the result, not on the description given.
TEST_F(GravarInfisc, ItemDescriptionWithServiceCode) {
  struct Caso {
    const char* descricao;
    const char* codigo;
    const char* xServ;
  };
  // An empty code adds nothing. The leading "01 - " is dropped in the third case but "02 - " stays
  // in the fourth, so not every number before a dash is taken for the display form.
  const Caso casos[] = {
      {"Corte", "06.01", "Corte (Class.: 06.01)"},
      {"Corte", "", "Corte"},
      // The reader's display form "<cServ> - <text>" is written as the text alone.
      {"01 - Corte (Class.: 06.01)", "", "Corte (Class.: 06.01)"},
      {"02 - Corte", "06.01", "02 - Corte (Class.: 06.01)"},
  };
  for (const auto& c : casos) {
    TNFSe n;
    teste::PreencherBasica(n);
    n.Servico.ItemServico[0]->Descricao = c.descricao;
    n.Servico.ItemServico[0]->ItemListaServico = c.codigo;
    std::vector<std::string> alertas;
    const std::string xml = Gerar(n, false, &alertas);
    EXPECT_EQ(Trecho(xml, "infNFSe/det/serv/xServ"), std::string("<xServ>") + c.xServ + "</xServ>");
    // "Corte" has 5 characters and raises no alert. "Corte (Class.: 06.01)" has 21 and raises one,
    // yet is written in full.
    const bool longo = LengthNativeString(c.xServ) > 12;
    EXPECT_EQ(Com(alertas, "xServ").size(), longo ? 1u : 0u) << c.descricao;
  }
  TNFSe n;
  teste::PreencherBasica(n);
  n.Servico.ItemServico[0]->Descricao = "Corte";
  n.Servico.ItemServico[0]->ItemListaServico = "06.01";
  std::vector<std::string> alertas;
  Gerar(n, true, &alertas);
  // Version 1.1 has the same limit and the same alert text.
  EXPECT_EQ(Com(alertas, "xServ"),
            std::vector<std::string>{
                "TAG:%TAGNIVEL% ID:#1/xServ() - Tamanho maior que o máximo permitido [12 caracteres; informados 21]."});
}

TEST_F(GravarInfisc, LongLists) {
  TNFSe n;
  teste::PreencherBasica(n);
  // The basic sample already has one item, so these 99 make 100.
  for (int i = 1; i < 100; ++i) n.Servico.ItemServico.New()->Descricao = "Item";
  std::vector<std::string> alertas;
  const std::string xml = Gerar(n, true, &alertas);
  EXPECT_TRUE(Tem(xml, "<det><nItem>100</nItem>"));
  // Only item 100 needs three digits, so there is a single alert about nItem, and the number is
  // still written whole.
  EXPECT_EQ(Com(alertas, "nItem"),
            std::vector<std::string>{"TAG:%TAGNIVEL% ID:#1/nItem() - Tamanho maior que o máximo permitido [2 caracteres; informados 3]."});

  // From 1000 items on, an occurrence alert; every item is written all the same.
  for (int i = 100; i < 1000; ++i) n.Servico.ItemServico.New()->Descricao = "Item";
  // The alert list is passed in again. The exact comparisons that follow need Gerar to start it
  // afresh, or the det alert would turn up among those of the next invoice.
  const std::string mil = Gerar(n, false, &alertas);
  EXPECT_TRUE(Tem(mil, "<det><nItem>1000</nItem>"));
  // 1000 items against a limit of 999 give one alert for the whole list, not one for each item too
  // many.
  EXPECT_EQ(Com(alertas, "#54"),
            std::vector<std::string>{
                "TAG:%TAGNIVEL% ID:#54/det() - Número de ocorrências maior que o máximo permitido - Máximo 999."});

  // The same for expenses and instalments.
  TNFSe m;
  teste::PreencherBasica(m);
  // Fills both lists to 1000, one past the limit. Each instalment number is i + 1, so the last one
  // is "1000" and can be recognised in the XML.
  for (int i = 0; i < 1000; ++i) {
    m.Despesa.New()->xDesp = "D";
    m.CondicaoPagamento.Parcelas.New()->Parcela = std::to_string(i + 1);
  }
  const std::string v101 = Gerar(m, true, &alertas);
  EXPECT_TRUE(Tem(v101, "<fat><nItem>1000</nItem><nFat>1000</nFat>"));
  // The alerts come in document order: the expenses are written before the instalments.
  EXPECT_EQ(Com(alertas, "#54"),
            (std::vector<std::string>{
                "TAG:%TAGNIVEL% ID:#54/despesa() - Número de ocorrências maior que o máximo permitido - Máximo 999.",
                "TAG:%TAGNIVEL% ID:#54/fat() - Número de ocorrências maior que o máximo permitido - Máximo 999."}));
  // Version 1.0 writes no expenses and so raises no alert for them. The instalment alert says fat
  // here too, although the element is called dup in this version.
  Gerar(m, false, &alertas);
  EXPECT_EQ(Com(alertas, "#54"),
            std::vector<std::string>{
                "TAG:%TAGNIVEL% ID:#54/fat() - Número de ocorrências maior que o máximo permitido - Máximo 999."});
}

// Shows when zero ISS amounts are written out and when they are omitted, and which code each tax
// regime receives.
TEST_F(GravarInfisc, SimplesNacionalWritesTheIssElementsAlways) {
  struct Caso {
    TnfseRegimeEspecialTributacao regime;
    TnfseSimNao optante;
    bool sempre;
    const char* regimeTrib;
  };
  // Either the regime or the Simples option is enough to force the zeros. The regimeTrib code does
  // not decide it: retEstimativa also gives "1", like retSimplesNacional, but its zeros are left
  // out.
  const Caso casos[] = {
      {retSimplesNacional, snNao, true, "1"},
      {retNenhum, snSim, true, "3"},
      {retLucroReal, snNao, false, "3"},
      {retMicroempresarioEmpresaPP, snNao, false, "2"},
      {retEstimativa, snNao, false, "1"},
  };
  for (const bool v101 : {false, true}) {
    for (const auto& c : casos) {
      TNFSe n;
      teste::PreencherBasica(n);
      n.RegimeEspecialTributacao = c.regime;
      n.OptanteSimplesNacional = c.optante;
      auto& it = *n.Servico.ItemServico[0];
      // All three amounts are zero, because with other values the elements would be written for
      // any regime and the cases could not be told apart.
      it.BaseCalculo = 0;
      it.Aliquota = 0;
      it.ValorISS = 0;
      const std::string xml = Gerar(n, v101);
      // For the regimes that omit them, the expected text is empty, which is what Trecho gives for
      // an element that isn't there.
      for (const char* tag : {"vBCISS", "pISS", "vISS"})
        EXPECT_EQ(Trecho(xml, std::string("infNFSe/det/serv/") + tag),
                  c.sempre ? std::string("<") + tag + ">0.00</" + tag + ">" : "")
            << tag << " " << c.regime;
      // The provider's group is emit in 1.0 and prest in 1.1, while the code is the same in both.
      EXPECT_EQ(Trecho(xml, std::string("infNFSe/") + (v101 ? "prest" : "emit") + "/regimeTrib"),
                std::string("<regimeTrib>") + c.regimeTrib + "</regimeTrib>");
    }
  }
}

// An item with ISS by substitution moves its tax from the usual elements to an ISSST group, which
// is short in 1.0 and complete in 1.1.
TEST_F(GravarInfisc, SubstituteIssItem) {
  for (const bool v101 : {false, true}) {
    TNFSe n;
    teste::PreencherBasica(n);
    auto& it = *n.Servico.ItemServico[0];
    // The amounts agree with the sample's base: 3% of 200.00 is 6.00.
    it.AliqISSST = 3;
    it.ValorISSST = 6;
    const std::string xml = Gerar(n, v101);
    EXPECT_EQ(Trecho(xml, "infNFSe/det/serv/vBCISS"), "");
    // Version 1.0 writes only the amount. Version 1.1 adds the base, its reduction and the rate,
    // and writes the reduction even when it is zero.
    EXPECT_EQ(Trecho(xml, "infNFSe/det/ISSST"),
              v101 ? "<ISSST><vRedBCST>0.00</vRedBCST><vBCST>200.00</vBCST><pISSST>3.00</pISSST>"
                     "<vISSST>6.00</vISSST></ISSST>"
                   : "<ISSST><vISSST>6.00</vISSST></ISSST>");
    // Its base and ISS still count in the totals.
    EXPECT_EQ(Trecho(xml, "infNFSe/total/ISS"), "<ISS><vBCISS>200.00</vBCISS><vISS>6.00</vISS></ISS>");
  }
}

// Compares the full order of the elements inside serv, where the two versions differ most in how
// withholdings are described.
TEST_F(GravarInfisc, ItemWithholdingsPerVersion) {
  TNFSe a, b;
  teste::PreencherCompleta(a);
  teste::PreencherCompleta(b);
  const std::vector<std::string> comuns = {"cServ", "xServ", "uTrib", "qTrib", "vUnit", "vServ", "vDesc",
                                           "vBCISS", "pISS", "vISS", "pRed", "vRed"};
  // Version 1.0 describes most withholdings with a text (x...) followed by an amount (v...); INSS
  // has only the amount.
  std::vector<std::string> v100 = comuns;
  for (const char* t : {"vRetINSS", "xRetIRF", "vRetIRF", "xRetLei10833-PIS-PASEP", "vRetLei10833-PIS-PASEP",
                        "xRetLei10833-COFINS", "vRetLei10833-COFINS", "xRetLei10833-CSLL", "vRetLei10833-CSLL",
                        "totalAproxTribServ"})
    v100.push_back(t);
  EXPECT_EQ(Filhos(Gerar(a, false), "infNFSe/det/serv"), v100);

  // Written out in full rather than built on the common list, because cLCServ, the two places and
  // vDed stand between the common elements.
  std::vector<std::string> v101 = {"cServ", "cLCServ", "xServ", "localTributacao", "localVerifResServ", "uTrib",
                                   "qTrib", "vUnit", "vServ", "vDesc", "vDed", "vBCISS", "pISS", "vISS", "pRed",
                                   "vRed"};
  // In 1.1 each tax has three elements: base, rate and amount.
  for (const char* t : {"vBCINSS", "pRetINSS", "vRetINSS", "vBCRetIR", "pRetIR", "vRetIR", "vBCCOFINS", "pRetCOFINS",
                        "vRetCOFINS", "vBCCSLL", "pRetCSLL", "vRetCSLL", "vBCPISPASEP", "pRetPISPASEP",
                        "vRetPISPASEP", "totalAproxTribServ"})
    v101.push_back(t);
  EXPECT_EQ(Filhos(Gerar(b, true), "infNFSe/det/serv"), v101);
}

// The Ret group appears only when something was withheld; a group of zeros is never expected.
TEST_F(GravarInfisc, WithholdingTotals) {
  TNFSe n;
  teste::PreencherBasica(n);
  EXPECT_EQ(Trecho(Gerar(n, false), "infNFSe/total/Ret"), "");
  EXPECT_EQ(Trecho(Gerar(n, true), "infNFSe/total/Ret"), "");

  // A single amount brings the group back with that tax alone. Version 1.0 puts a descriptive text
  // before the amount, and 1.1 leaves it out.
  n.Servico.Valores.ValorInss = 22;
  EXPECT_EQ(Trecho(Gerar(n, true), "infNFSe/total/Ret"), "<Ret><vRetINSS>22.00</vRetINSS></Ret>");
  EXPECT_EQ(Trecho(Gerar(n, false), "infNFSe/total/Ret"),
            "<Ret><xRetINSS>Retencao INSS</xRetINSS><vRetINSS>22.00</vRetINSS></Ret>");
}

// The retention status selects the names in the ISS total: the normal pair, the pair with ST for
// tax withheld, or nothing.
TEST_F(GravarInfisc, IssGroupByRetention) {
  struct Caso {
    TnfseSituacaoTributaria retido;
    const char* iss;
  };
  // With substitution or no status the group is still written, but empty, so the element itself is
  // always present in total.
  const Caso casos[] = {
      {stNormal, "<ISS><vBCISS>200.00</vBCISS><vISS>6.00</vISS></ISS>"},
      {stRetencao, "<ISS><vBCSTISS>200.00</vBCSTISS><vSTISS>6.00</vSTISS></ISS>"},
      {stSubstituicao, "<ISS/>"},
      {stNenhum, "<ISS/>"},
  };
  for (const bool v101 : {false, true}) {
    for (const auto& c : casos) {
      TNFSe n;
      teste::PreencherBasica(n);
      n.Servico.Valores.IssRetido = c.retido;
      // Set in every case, so only the status decides which elements come out.
      n.Servico.Valores.ValorIssRetido = 6;
      EXPECT_EQ(Trecho(Gerar(n, v101), "infNFSe/total/ISS"), c.iss) << c.retido;
    }
  }
}

// Version 1.1 spreads the free text over as many infAdic elements as it needs, and nothing may be
// lost at the cuts.
TEST_F(GravarInfisc, AdditionalTextInPiecesOf250) {
  const std::string bloco = "0123456789";
  std::string seiscentos;
  for (int i = 0; i < 60; ++i) seiscentos += bloco;
  struct Caso {
    std::string texto;
    std::vector<size_t> tamanhos;
  };
  // 600 characters give 250, 250 and 100. Exactly 500 must not leave an empty third piece, and an
  // empty text gives no element at all.
  const Caso casos[] = {
      {seiscentos, {250, 250, 100}},
      {seiscentos.substr(0, 500), {250, 250}},
      {"", {}},
  };
  for (const auto& c : casos) {
    TNFSe n;
    teste::PreencherBasica(n);
    n.OutrasInformacoes = c.texto;
    std::vector<std::string> alertas;
    const std::string xml = Gerar(n, true, &alertas);
    TVexaXmlDocument d;
    d.LoadFromXml(xml);
    // This node belongs to the document d, which therefore has to stay alive while the pieces are
    // read.
    const TVexaXmlNode* inf = d.Root()->Childrens().FindAnyNs("infNFSe");
    std::vector<size_t> tamanhos;
    std::string junto;
    for (const TVexaXmlNode* p : inf->Childrens().FindAllAnyNs("infAdic")) {
      tamanhos.push_back(p->Content().size());
      junto += p->Content();
    }
    EXPECT_EQ(tamanhos, c.tamanhos);
    // Joining the pieces must give back the original text, which the sizes alone would not prove.
    EXPECT_EQ(junto, c.texto);
    // Each piece is longer than the layout's maximum of 100: written, with an alert.
    EXPECT_EQ(Com(alertas, "infAdic()").size(), static_cast<size_t>(std::count_if(
                                                     c.tamanhos.begin(), c.tamanhos.end(),
                                                     [](size_t t) { return t > 100; })));
    // Always present in version 1.1.
    EXPECT_EQ(Trecho(xml, "infNFSe/infAdicLT"), "<infAdicLT>0</infAdicLT>");
    EXPECT_EQ(Trecho(xml, "infNFSe/infAdicAT"), "<infAdicAT>1</infAdicAT>");
  }
}

TEST_F(GravarInfisc, BlankOrLineBreakAtACutIsKept) {
  // Word 25 ends at character 249: the blank after it is the last character of the
  // first piece, and the line break of the second case falls on the cut.
  std::string texto;
  // 25 words of 9 letters and 24 blanks make 225 + 24 = 249 characters, so the next character is
  // the last one of the first piece.
  for (int i = 0; i < 25; ++i) texto += (i ? " " : "") + std::string(9, static_cast<char>('a' + i % 26));
  ASSERT_EQ(texto.size(), 249u);
  // Here the blank is character 250 and "fim" starts the second piece.
  const std::string comEspaco = texto + " fim";
  // The line break is two characters here but one ";" in the XML, so it fits in place 250 only if
  // it is replaced before the text is cut.
  const std::string comQuebra = texto + "\r\nfim";
  TNFSe n;
  teste::PreencherBasica(n);
  n.OutrasInformacoes = comEspaco;
  const std::string xml = Gerar(n, true);
  EXPECT_TRUE(Tem(xml, "<infAdic>fim</infAdic>")) << xml;
  // If the blank at the end of the piece were trimmed, the two words would run together once the
  // pieces are joined.
  EXPECT_TRUE(Tem(xml, "<infAdic>" + texto + " </infAdic>")) << xml;

  n.OutrasInformacoes = comQuebra;
  const std::string xml2 = Gerar(n, true);
  EXPECT_TRUE(Tem(xml2, "<infAdic>" + texto + ";</infAdic><infAdic>fim</infAdic>")) << xml2;
}

// Version 1.0 has one xinf of at most 100 characters. Unlike the pieces of 1.1, the rest of a
// longer text is not written.
TEST_F(GravarInfisc, ObservationOfVersion100) {
  TNFSe n;
  teste::PreencherBasica(n);
  // A text of blanks counts as empty: the whole Observacoes group is left out.
  n.OutrasInformacoes = "  ";
  EXPECT_EQ(Trecho(Gerar(n, false), "infNFSe/Observacoes"), "");
  std::string longo;
  // 15 times 10 letters make 150 characters: 100 are written, and the alert reports the 150 given.
  for (int i = 0; i < 15; ++i) longo += "abcdefghij";
  n.OutrasInformacoes = longo;
  std::vector<std::string> alertas;
  EXPECT_EQ(Trecho(Gerar(n, false, &alertas), "infNFSe/Observacoes"),
            "<Observacoes><xinf>" + longo.substr(0, 100) + "</xinf></Observacoes>");
  // The layout takes the first 100 characters: the cut is told.
  EXPECT_EQ(Com(alertas, "xinf"),
            std::vector<std::string>{"TAG:%TAGNIVEL% ID:#1/xinf() - Tamanho maior que o máximo permitido: cortado em "
                                     "100 caracteres (informados 150)."});
}

// Checks how the customer's document picks its element, and when the place of the service is
// written.
TEST_F(GravarInfisc, CustomerDocumentAndPlace) {
  struct Caso {
    const char* doc;
    const char* elemento;
  };
  // The text is taken as given, mask included: 11 digits go to CPF, while the masked number, 14
  // characters long, goes to CNPJ with its punctuation. An empty document gives an empty CNPJ with
  // separate opening and closing tags.
  const Caso casos[] = {
      {"12345678909", "<CPF>12345678909</CPF>"},
      {"44555666000199", "<CNPJ>44555666000199</CNPJ>"},
      {"123.456.789-09", "<CNPJ>123.456.789-09</CNPJ>"},
      {"", "<CNPJ></CNPJ>"},
  };
  for (const auto& c : casos) {
    TNFSe n;
    teste::PreencherBasica(n);
    n.Tomador.IdentificacaoTomador.CpfCnpj = c.doc;
    const std::string xml = Gerar(n, true);
    EXPECT_TRUE(Tem(xml, std::string("<TomS>") + c.elemento)) << xml;
  }
  // The place of the service (version 1.0) from the catalogue, only with a municipality.
  TNFSe n;
  teste::PreencherBasica(n);
  EXPECT_EQ(Trecho(Gerar(n, false), "infNFSe/TomS/Praca"), "");
  // The IBGE code is turned into "name-state", so 4303905 becomes Campo Bom-RS.
  n.Servico.MunicipioIncidencia = 4303905;
  EXPECT_EQ(Trecho(Gerar(n, false), "infNFSe/TomS/Praca"), "<Praca>Campo Bom-RS</Praca>");
  // Version 1.1 has no Praca, even when the municipality is given.
  EXPECT_EQ(Trecho(Gerar(n, true), "infNFSe/TomS/Praca"), "");
}

// The versao attribute comes from the provider's configuration and not from the writer, so it has
// to be set before Gerar.
TEST_F(GravarInfisc, VersionAttributeFromTheProvider) {
  TNFSe n;
  teste::PreencherBasica(n);
  p101->GetConfigWebServices().VersaoDados = "1.1";
  EXPECT_TRUE(Tem(Gerar(n, true), "<NFS-e><infNFSe versao=\"1.1\"><Id>"));
  p100->GetConfigWebServices().VersaoDados = "1.00";
  EXPECT_TRUE(Tem(Gerar(n, false), "<NFS-e><infNFSe versao=\"1.00\"><Id>"));
}

// A writer left without an invoice must report it with the library's own exception instead of
// following a null pointer.
TEST_F(GravarInfisc, RefusesToRunWithoutInvoice) {
  TNFSe n;
  auto w = Writer(n, true);
  // The writer starts out bound to n; clearing the pointer leaves it complete except for the
  // invoice, so nothing else can be the cause of the exception.
  w->NFSe = nullptr;
  EXPECT_THROW(w->GerarXml(), EVexaNFSeException);
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
