// The Equiplano family: the "rps" writer (golden documents from a table, the service-code
// split), the reader (RPS and NFS-e documents, service lists, withholdings,
// cancellation) and the two as inverses; the provider over the recording transport
// (golden messages of every operation in both environments, the checks before sending,
// the canned answers, the escaping of the signed message, signatures that verify with
// xmlsec1); the factory and the embedded catalogue.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Equiplano.GravarXml.hpp"
#include "Equiplano.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Two namespaces are at work: this one belongs to the service's envelope, where Resposta puts the
// "return" element, and the next one to the documents carried as text inside it. Swapping them
// would break both the requests compared and the canned answers.
const std::string kNsServico = "http://services.enfsws.es";
const std::string kNsMensagem = "http://www.equiplano.com.br/esnfs";

// Builds the options each scene starts from. The default Params entry is what later appears as
// idEntidade 23 in the messages; passing an empty Params gives the municipality without entity,
// for which every operation stops with X999.
OpcoesCenario Equiplano(bool Producao = true, const std::string& Params = "CodigoCidade:23") {
  OpcoesCenario o;
  o.Provedor = "Equiplano";
  o.Producao = Producao;
  o.Params = Params;
  o.NameSpace = {kNsServico, kNsServico};
  o.XMLNameSpace = {kNsMensagem, kNsMensagem};
  return o;
}

// An invoice with the taker's every element filled.
TNFSe& Completa(Cenario& s, const std::string& Numero = "10") {
  // The reference is to the invoice held by the scene's component, so a test can go on changing it
  // after this returns. The taker's name and CPF and the service total of 100 are not set here;
  // they come with the invoice NovaNota hands out, and expectations such as "100.00" rest on them.
  TNFSe& n = s.NovaNota(Numero);
  n.IdentificacaoRps.Serie = "1";
  n.DataEmissao = EncodeDateTime(2024, 3, 5, 14, 30, 0);
  n.Servico.ItemListaServico = "14.01";
  // The line break is there on purpose: the writer turns it into ";" ("Corte;Escova") and the
  // reader turns ";" back into a line break.
  n.Servico.Discriminacao = "Corte\r\nEscova";
  auto& v = n.Servico.Valores;
  // The net value agrees with the rest of the invoice: 100 of services less the ISS of 5.
  v.ValorLiquidoNfse = 95;
  v.ValorIss = 5;
  v.ValorPis = 0.65;
  v.ValorCofins = 3;
  v.AliquotaPis = 0.65;
  v.AliquotaCofins = 3;
  v.dsImpostos = "Tributos aproximados";
  auto& t = n.Tomador;
  t.Contato.Email = "cliente@example.com";
  t.Contato.Telefone = "4133334444";
  t.IdentificacaoTomador.InscricaoEstadual = "1234567";
  t.IdentificacaoTomador.InscricaoMunicipal = "7788";
  t.Endereco.Complemento = "Sala 2";
  t.Endereco.CodigoMunicipio = "4106902";
  t.Endereco.UF = "PR";
  t.Endereco.xPais = "Brasil";
  // Punctuated on purpose, since the writer must send digits only: "80.000-000" becomes
  // "80000000".
  t.Endereco.CEP = "80.000-000";
  return n;
}

// Turns the invoice into one with two services that agree with its totals: 60 + 40 gives the 100
// of services. Codes 6.01 and 6.02 differ from the invoice's own 14.01, so the output shows which
// source was used.
void DoisItens(TNFSe& n) {
  auto& v = n.Servico.Valores;
  // The deduction and its reason are set on the totals only; the items below keep their whole
  // value as tax base.
  v.ValorDeducoes = 10;
  v.JustificativaDeducao = "Material";
  auto novo = [&](const char* codigo, double valor, const char* descricao) {
    auto& it = *n.Servico.ItemServico.New();
    it.ItemListaServico = codigo;
    it.ValorUnitario = valor;
    it.Quantidade = 1;
    it.Aliquota = 5;
    it.BaseCalculo = valor;
    // At 5 percent this gives 3 for the item of 60 and 2 for the item of 40, together the ValorIss
    // of 5 that Completa sets.
    it.ValorISS = valor * 0.05;
    it.Descricao = descricao;
  };
  novo("6.01", 60, "Corte");
  novo("6.02", 40, "Escova");
}

// Strips the XML declaration and the outer blanks, so the result begins at the root element and
// two documents can be compared as text. Generating also fills InfID.ID and Alertas of the
// invoice, so tests that look at those must call this first.
std::string Gerar(Cenario& s, int Indice = 0) {
  return RemoverDeclaracaoXML(Trim(s.c.NotasFiscais().Items(Indice)->GerarXML()));
}

// The service's answer: "return" holding the answer document escaped.
std::string Resposta(const std::string& Operacao, const std::string& Documento) {
  // The inner document is escaped together with its own XML declaration, so the provider has to
  // take it out of "return" as text and parse it a second time. Tests that look only at the
  // request pass "x" as the operation and an empty document.
  return "<ns:" + Operacao + "Response xmlns:ns=\"" + kNsServico + "\"><ns:return>" +
         EscaparTextoXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + Documento) + "</ns:return></ns:" + Operacao +
         "Response>";
}

// The namespace is declared as the default on the root, so the elements in Conteudo belong to it
// without a prefix.
std::string Documento(const std::string& Raiz, const std::string& Conteudo) {
  return "<" + Raiz + " xmlns=\"" + kNsMensagem + "\">" + Conteudo + "</" + Raiz + ">";
}

// The texts are inserted as they are, so a caller must escape them itself: "A &amp; B" is given
// here, escaped once more by Resposta, and must come out of the provider as "A & B".
std::string Erros(const std::vector<std::pair<std::string, std::string>>& AErros) {
  std::string r = "<mensagemRetorno><listaErros>";
  for (const auto& [c, d] : AErros) r += "<erro><cdMensagem>" + c + "</cdMensagem><dsMensagem>" + d + "</dsMensagem></erro>";
  return r + "</listaErros></mensagemRetorno>";
}

// An NFS-e of an answer: its own elements, then those of RPS ARps.
std::string NfseResposta(const std::string& ANumero, const std::string& ARps, const std::string& AResto = "") {
  // The verification code is derived from the number, so 321 gives "AUT321"; the expectations of
  // the answer tests rely on that and on the fixed issue date. AResto goes last, inside the "nfse"
  // element, and may hold a cancellation or RPS totals.
  return "<nfse><nrNfse>" + ANumero + "</nrNfse><cdAutenticacao>AUT" + ANumero +
         "</cdAutenticacao><dtEmissaoNfs>2024-03-06T09:00:00</dtEmissaoNfs><nrRps>" + ARps +
         "</nrRps><nrEmissorRps>1</nrEmissorRps>" + AResto + "</nfse>";
}

// Throws instead of asserting because GoogleTest's fatal assertions need a function returning
// void, while this one has to return a reference. The exception still fails the test that called
// it.
TVexaNFSeProviderEquiplano& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderEquiplano*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor Equiplano");
  return *p;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Writer

TEST(Equiplano, GoldenRpsDocuments) {
  // The case name is also part of the golden file's name, so renaming a case means renaming its
  // file.
  struct Caso {
    const char* nome;
    std::function<void(TNFSe&)> mudar;
  };
  const std::vector<Caso> casos = {
      {"one_item_from_totals",
       [](TNFSe& n) {
         // The single item contradicts the invoice in code, value and description, so the golden
         // document shows whether the totals or the item were written. DoisItens covers the
         // opposite case, where the items themselves are listed.
         auto& it = *n.Servico.ItemServico.New();
         it.ItemListaServico = "7.09";
         it.ValorUnitario = 1;
         it.Descricao = "ignorado";
         n.Servico.Valores.DescontoIncondicionado = 5;
       }},
      {"two_items_with_deduction", DoisItens},
      {"no_taker", [](TNFSe& n) { n.Tomador.RazaoSocial.clear(); }},
      {"foreign_document",
       [](TNFSe& n) {
         // Both documents are filled, so the golden file also fixes which one wins; WriterRules
         // expects type 3, the foreign one.
         n.Tomador.IdentificacaoTomador.CpfCnpj = "11222333000181";
         n.Tomador.IdentificacaoTomador.DocEstrangeiro = "P123456";
       }},
      {"discount_zero", [](TNFSe& n) { n.Servico.Valores.DescontoIncondicionado = 0; }},
      {"number_with_letter",
       [](TNFSe& n) {
         n.IdentificacaoRps.Numero = "A-12";
         n.IdentificacaoRps.Serie = "2";
       }},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    // A fresh scene for each case keeps one case's changes out of the next.
    Cenario s(Equiplano());
    TNFSe& n = Completa(s);
    k.mudar(n);
    ConferirGolden(std::string("equiplano_rps_") + k.nome + ".xml", Gerar(s));
  }
}

// Checks one element at a time, so a failure names the rule rather than a whole document. The
// expected text "<ausente>" stands for an element that is not there, while an empty string means
// it is present but empty; for isIssRetido without a withholding kind the difference matters.
TEST(Equiplano, WriterRules) {
  struct Caso {
    const char* nome;
    std::function<void(TNFSe&)> mudar;
    std::vector<std::string> caminho;
    std::string esperado;
  };
  const std::vector<Caso> casos = {
      {"14.01 gives item 14", [](TNFSe&) {}, {"listaServicos", "servico", "nrServicoItem"}, "14"},
      {"14.01 gives sub-item 1", [](TNFSe&) {}, {"listaServicos", "servico", "nrServicoSubItem"}, "1"},
      {"107 gives item 1", [](TNFSe& n) { n.Servico.ItemListaServico = "107"; },
       {"listaServicos", "servico", "nrServicoItem"}, "1"},
      {"107 gives sub-item 7", [](TNFSe& n) { n.Servico.ItemListaServico = "107"; },
       {"listaServicos", "servico", "nrServicoSubItem"}, "7"},
      {"one item: value of the totals",
       [](TNFSe& n) {
         // With a single item the value must come from the invoice's 100, not from the 1 given
         // here.
         auto& it = *n.Servico.ItemServico.New();
         it.ValorUnitario = 1;
         it.ItemListaServico = "7.09";
       },
       {"listaServicos", "servico", "vlServico"}, "100.00"},
      {"foreign document wins over a CNPJ",
       [](TNFSe& n) {
         // Fourteen digits alone would give type 2, as the CNPJ case shows; the foreign document
         // added next must change it to 3.
         n.Tomador.IdentificacaoTomador.CpfCnpj = "11222333000181";
         n.Tomador.IdentificacaoTomador.DocEstrangeiro = "X1";
       },
       {"tomador", "documento", "tpDocumento"}, "3"},
      {"CNPJ", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "11.222.333/0001-81"; },
       {"tomador", "documento", "tpDocumento"}, "2"},
      {"CPF", [](TNFSe&) {}, {"tomador", "documento", "tpDocumento"}, "1"},
      {"no document: no taker", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj.clear(); },
       {"tomador"}, "<ausente>"},
      {"negative discount left out", [](TNFSe& n) { n.Servico.Valores.DescontoIncondicionado = -1; },
       {"vlDesconto"}, "<ausente>"},
      {"empty tax text left out", [](TNFSe& n) { n.Servico.Valores.dsImpostos.clear(); }, {"dsImpostos"},
       "<ausente>"},
      {"empty service municipality left out", [](TNFSe& n) { n.Servico.CodigoMunicipio.clear(); },
       {"nrCidadeIbgeServico"}, "<ausente>"},
      {"withheld", [](TNFSe& n) { n.Servico.Valores.IssRetido = stRetencao; }, {"isIssRetido"}, "1"},
      {"no withholding kind: empty", [](TNFSe& n) { n.Servico.Valores.IssRetido = stNenhum; },
       {"isIssRetido"}, ""},
      {"taxation", [](TNFSe& n) { n.NaturezaOperacao = no2; }, {"tpTributacao"}, "2"},
      {"line breaks of the description", [](TNFSe&) {}, {"listaServicos", "servico", "dsDiscriminacaoServico"},
       "Corte;Escova"},
      {"zip digits", [](TNFSe&) {}, {"tomador", "nrCep"}, "80000000"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Equiplano());
    k.mudar(Completa(s));
    // The path starts below the root, so "rps" itself is not part of it.
    EXPECT_EQ(TextoEm(Gerar(s), k.caminho), k.esperado);
  }
}

TEST(Equiplano, RpsIdentifierAndNamespace) {
  Cenario s(Equiplano());
  TNFSe& n = Completa(s);
  n.IdentificacaoRps.Numero = "A-12";
  n.IdentificacaoRps.Serie = "2";
  const std::string xml = Gerar(s);
  // The identifier is the digits of the number followed by the series: "A-12" leaves "12", and
  // series "2" makes "122".
  EXPECT_EQ(n.InfID.ID, "122");
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // document begins with the root and its namespace.
  EXPECT_EQ(xml.rfind("<rps xmlns=\"" + kNsMensagem + "\">", 0), 0u) << xml;
  // Rates such as "5.00" are within their size: a complete invoice gives no alert.
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->Alertas, "");
}

// Pins how a service code becomes item and sub-item. The dot and leading zeros make no difference:
// "14.01" and "1401" give 14 and 1, "01.07" and "107" give 1 and 7. Two digits split one and one,
// so "12" gives 1 and 2, and a third group is dropped. Codes without digits, or whose digits make
// a number below 10 ("9", "0.09"), are refused.
TEST(Equiplano, ServiceCodeSplit) {
  struct Caso {
    const char* codigo;
    bool ok;
    int item, subItem;
  };
  const std::vector<Caso> casos = {{"14.01", true, 14, 1}, {"7.09", true, 7, 9},   {"107", true, 1, 7},
                                   {"01.07", true, 1, 7},  {"1401", true, 14, 1},  {"12", true, 1, 2},
                                   {"", false, 0, 0},      {"abc", false, 0, 0},   {"9", false, 0, 0},
                                   {"0.09", false, 0, 0},  {"10.10.10", true, 10, 10}};
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.codigo);
    // Starting at -1 proves that the function writes both results even when it refuses the code:
    // the failing rows expect 0, not the old value.
    int item = -1, subItem = -1;
    EXPECT_EQ(TNFSeW_Equiplano::DividirCodigoServico(k.codigo, item, subItem), k.ok);
    EXPECT_EQ(item, k.item);
    EXPECT_EQ(subItem, k.subItem);
  }
}

// A code that cannot be split does not stop the writer: item and sub-item 0, one alert.
TEST(Equiplano, UnsplittableCodeIsWrittenWithAnAlert) {
  Cenario s(Equiplano());
  Completa(s).Servico.ItemListaServico = "";
  const std::string xml = Gerar(s);
  // The writer alone is lenient. When the same invoice is sent, the provider's own check stops it
  // with X123 before any request, as ChecksBeforeSending shows.
  EXPECT_EQ(TextoEm(xml, {"listaServicos", "servico", "nrServicoItem"}), "0");
  EXPECT_NE(s.c.NotasFiscais().Items(0)->Alertas.find("Código do Serviço não informado."), std::string::npos);
}

// ---------------------------------------------------------------------------------------
// Reader

namespace {

// The root name decides how the reader classes the document: "rps" gives txmlRPS, while "compNfse"
// gives txmlNFSe.
std::string RpsLido(const std::string& Conteudo) { return Documento("rps", Conteudo); }

// Two services with figures that differ from each other and from the totals in the RPS, so a test
// can tell a sum from a stated value: services 100 + 50, base 90 + 50, ISS 4.50 + 1.00. The second
// has item and sub-item 0 and carries its code in nrServico instead, which makes the reader fall
// back to that element.
std::string ListaDoisServicos() {
  return "<listaServicos><servico><nrServicoItem>6</nrServicoItem><nrServicoSubItem>1</nrServicoSubItem>"
         "<vlServico>100.00</vlServico><vlAliquota>5.00</vlAliquota><deducao><vlDeducao>10.00</vlDeducao>"
         "<dsJustificativaDeducao>Material</dsJustificativaDeducao></deducao><vlBaseCalculo>90.00</vlBaseCalculo>"
         "<vlIssServico>4.50</vlIssServico><dsDiscriminacaoServico>Corte;curto</dsDiscriminacaoServico></servico>"
         "<servico><nrServicoItem>0</nrServicoItem><nrServicoSubItem>0</nrServicoSubItem><nrServico>107</nrServico>"
         "<vlServico>50.00</vlServico><vlAliquota>2.00</vlAliquota><vlBaseCalculo>50.00</vlBaseCalculo>"
         "<vlIssServico>1.00</vlIssServico><dsDiscriminacaoServico>Escova</dsDiscriminacaoServico></servico>"
         "</listaServicos>";
}

}  // namespace

TEST(Equiplano, ReaderOfAnRps) {
  Cenario s(Equiplano());
  // The reader fills an existing invoice, so an empty one is added to the component first.
  TNotaFiscal& nota = *s.c.NotasFiscais().New();
  nota.LerXML(RpsLido("<nrRps>15</nrRps><nrEmissorRps>1</nrEmissorRps><dtEmissaoRps>2024-03-05T14:30:00"
                      "</dtEmissaoRps><stRps>1</stRps><tpTributacao>2</tpTributacao><isIssRetido></isIssRetido>"
                      "<tomador><documento><nrDocumento>12345678909</nrDocumento><tpDocumento>1</tpDocumento>"
                      "</documento><nmTomador>Cliente</nmTomador><nrCidadeIbge>9999901</nrCidadeIbge><nmUf></nmUf>"
                      "</tomador>" +
                      ListaDoisServicos() +
                      "<vlTotalRps>999.00</vlTotalRps><vlLiquidoRps>0.00</vlLiquidoRps><retencoes><vlCofins>3.00"
                      "</vlCofins><vlPis>1.00</vlPis><vlIss>2.00</vlIss><vlIrrf>1.50</vlIrrf></retencoes>"
                      "<vlDesconto>4.00</vlDesconto>"));
  const TNFSe& f = nota.NFSe();
  const auto& v = f.Servico.Valores;
  EXPECT_EQ(f.tpXML, txmlRPS);
  EXPECT_EQ(f.IdentificacaoRps.Numero, "15");
  EXPECT_EQ(f.DataEmissaoRps, EncodeDateTime(2024, 3, 5, 14, 30, 0));
  EXPECT_EQ(f.NaturezaOperacao, no2);
  // An empty code means no withholding kind. An unknown code such as 7 is treated differently and
  // reads as withheld, as ReaderCases shows.
  EXPECT_EQ(v.IssRetido, stNenhum);
  // The totals the RPS states stand, its net amount of 0 included; the items' sum is
  // not taken in their place.
  EXPECT_DOUBLE_EQ(v.ValorServicos, 999.0);
  // The RPS states no total base, so it is the sum of the services: 90 + 50.
  EXPECT_DOUBLE_EQ(v.BaseCalculo, 140.0);
  // Summed from the services as well, 4.50 + 1.00. The vlIss of 2.00 among the withholdings does
  // not enter.
  EXPECT_DOUBLE_EQ(v.ValorIss, 5.5);
  // Rates are not added up: the result is the 5 of the first service, not 7, nor the 2 of the
  // second.
  EXPECT_DOUBLE_EQ(v.Aliquota, 5.0);
  // COFINS 3.00, PIS 1.00 and IRRF 1.50 make 5.50; the ISS of 2.00 is municipal and stays out.
  // That ValorIss is also 5.5 is a coincidence of the sample figures.
  EXPECT_DOUBLE_EQ(v.RetencoesFederais, 5.5);
  EXPECT_DOUBLE_EQ(v.ValorLiquidoNfse, 0);
  // The stated total less the discount: 999 - 4. The withholdings do not reduce it.
  EXPECT_DOUBLE_EQ(v.ValorTotalNotaFiscal, 995.0);
  // The ";" becomes a line break again, and the descriptions of the services are joined with
  // nothing between them.
  EXPECT_EQ(f.Servico.Discriminacao, "Corte\r\ncurtoEscova");
  ASSERT_EQ(f.Servico.ItemServico.Count(), 2);
  // Item 6 and sub-item 1 are put back together with two digits each and a dot.
  EXPECT_EQ(f.Servico.ItemServico[0]->ItemListaServico, "06.01");
  EXPECT_DOUBLE_EQ(f.Servico.ItemServico[0]->ValorDeducoes, 10.0);
  EXPECT_EQ(f.Servico.ItemServico[0]->xJustDeducao, "Material");
  // This code comes from nrServico: 107 is padded to five digits and gets no dot, unlike a code
  // built from item and sub-item.
  EXPECT_EQ(f.Servico.ItemServico[1]->ItemListaServico, "00107");
  // The invoice's own code is that of its first service.
  EXPECT_EQ(f.Servico.ItemListaServico, "06.01");
  EXPECT_EQ(f.Tomador.IdentificacaoTomador.CpfCnpj, "12345678909");
  // The document gives only the municipality's code and an empty state, so the name here and the
  // state in the next line are looked up from 9999901, the scene's municipality.
  EXPECT_EQ(f.Tomador.Endereco.xMunicipio, "Cidade Teste");
  EXPECT_EQ(f.Tomador.Endereco.UF, "SP");
}

TEST(Equiplano, ReaderCases) {
  // Each row holds a small document and a check of its own, with only the elements the rule under
  // test needs; what the reader does about the absent ones is part of several cases.
  struct Caso {
    const char* nome;
    std::string xml;
    std::function<void(const TNFSe&)> conferir;
  };
  const std::vector<Caso> casos = {
      {"withholding codes",
       RpsLido("<nrRps>1</nrRps><isIssRetido>3</isIssRetido>"),
       [](const TNFSe& f) { EXPECT_EQ(f.Servico.Valores.IssRetido, stSubstituicao); }},
      {"unknown withholding code reads as withheld", RpsLido("<nrRps>1</nrRps><isIssRetido>7</isIssRetido>"),
       [](const TNFSe& f) { EXPECT_EQ(f.Servico.Valores.IssRetido, stRetencao); }},
      {"no service list keeps the total", RpsLido("<nrRps>1</nrRps><vlTotalRps>80.00</vlTotalRps>"),
       [](const TNFSe& f) {
         // With no service list to add up, the stated total stands, and with no net amount the
         // next line expects the total in its place. A net amount that is present, even 0.00, is
         // kept, as ReaderOfAnRps checks.
         EXPECT_DOUBLE_EQ(f.Servico.Valores.ValorServicos, 80.0);
         EXPECT_DOUBLE_EQ(f.Servico.Valores.ValorLiquidoNfse, 80.0);
       }},
      {"net value given", RpsLido("<vlTotalRps>80.00</vlTotalRps><vlLiquidoRps>70.00</vlLiquidoRps>"),
       [](const TNFSe& f) { EXPECT_DOUBLE_EQ(f.Servico.Valores.ValorLiquidoNfse, 70.0); }},
      {"taker without documento, older names",
       RpsLido("<tomadorServico><nrDocumento>99</nrDocumento><nmTomador>T</nmTomador></tomadorServico>"
               "<prestadorServico><nmPrestador>P</nmPrestador><nrDocumento>11222333000181</nrDocumento>"
               "<nrCidadeIbge>9999901</nrCidadeIbge></prestadorServico>"),
       [](const TNFSe& f) {
         // The older layout has the number directly under the taker, without a "documento" element
         // around it, and calls the taker and the provider by other element names.
         EXPECT_EQ(f.Tomador.IdentificacaoTomador.CpfCnpj, "99");
         EXPECT_EQ(f.Prestador.RazaoSocial, "P");
         EXPECT_EQ(f.Prestador.IdentificacaoPrestador.CpfCnpj, "11222333000181");
         EXPECT_EQ(f.Prestador.Endereco.xMunicipio, "Cidade Teste");
       }},
      {"compNfse NFS-e",
       Documento("compNfse", NfseResposta("55", "10", "<vlTotalRps>10.00</vlTotalRps>")),
       [](const TNFSe& f) {
         EXPECT_EQ(f.tpXML, txmlNFSe);
         EXPECT_EQ(f.Numero, "55");
         EXPECT_EQ(f.CodigoVerificacao, "AUT55");
         // The issue date comes from dtEmissaoNfs; the date of the RPS is a separate field,
         // DataEmissaoRps, checked in ReaderOfAnRps.
         EXPECT_EQ(f.DataEmissao, EncodeDateTime(2024, 3, 6, 9, 0, 0));
         EXPECT_EQ(f.IdentificacaoRps.Numero, "10");
         // No "cancelamento" element means a normal invoice; the next case adds one, and that
         // turns the situation to cancelled.
         EXPECT_EQ(f.SituacaoNfse, snNormal);
       }},
      {"cancelled NFS-e",
       Documento("compNfse", NfseResposta("56", "11",
                                          "<cancelamento><dtCancelamento>2024-03-07T08:00:00</dtCancelamento>"
                                          "<dsCancelamento>Erro</dsCancelamento></cancelamento>")),
       [](const TNFSe& f) {
         EXPECT_EQ(f.SituacaoNfse, snCancelado);
         EXPECT_EQ(f.MotivoCancelamento, "Erro");
         EXPECT_EQ(f.NfseCancelamento.DataHora, EncodeDateTime(2024, 3, 7, 8, 0, 0));
       }},
      {"listaNfs document", Documento("listaNfs", "<nfs>" + NfseResposta("57", "12") + "</nfs>"),
       [](const TNFSe& f) {
         // In this layout each invoice is wrapped in "nfs" inside the list, and the reader must go
         // one level deeper to find it.
         EXPECT_EQ(f.Numero, "57");
         EXPECT_EQ(f.IdentificacaoRps.Numero, "12");
       }},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Equiplano());
    TNotaFiscal& nota = *s.c.NotasFiscais().New();
    nota.LerXML(k.xml);
    k.conferir(nota.NFSe());
  }
}

TEST(Equiplano, ReaderRefusesEmptyDocuments) {
  Cenario s(Equiplano());
  TNotaFiscal& nota = *s.c.NotasFiscais().New();
  // ADD_FAILURE marks the path where LerXML returns normally; a refusal jumps over it to the
  // handler, which then checks the message.
  try {
    nota.LerXML("");
    ADD_FAILURE() << "an empty text was read";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Arquivo xml não carregado."), std::string::npos) << e.what();
  }
  try {
    // The root is a known one but holds no invoice, so the refusal has its own message, different
    // from the one for a text that was not loaded.
    nota.LerXML(Documento("listaNfs", "<outro/>"));
    ADD_FAILURE() << "a list without nfs was read";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Arquivo xml vazio."), std::string::npos) << e.what();
  }
}

// Written, read, written again: the same document (XML and INI).
TEST(Equiplano, WriterAndReaderAreInverse) {
  const std::vector<std::pair<const char*, std::function<void(TNFSe&)>>> casos = {
      {"totals", [](TNFSe&) {}},
      {"two items", DoisItens},
      {"foreign taker with discount",
       [](TNFSe& n) {
         n.Tomador.IdentificacaoTomador.DocEstrangeiro = "P1";
         n.Servico.Valores.DescontoIncondicionado = 3;
         n.Servico.Valores.IssRetido = stRetencao;
       }},
      {"no taker", [](TNFSe& n) { n.Tomador.RazaoSocial.clear(); }},
  };
  // The three invoices of a scene are addressed by position: 0 is the one written, 1 is read from
  // its XML, 2 is read from the INI made of number 1. The order of the New calls below must
  // therefore stay as it is.
  for (const auto& [nome, mudar] : casos) {
    SCOPED_TRACE(nome);
    Cenario s(Equiplano());
    mudar(Completa(s));
    const std::string xml = Gerar(s, 0);
    TNotaFiscal& lida = *s.c.NotasFiscais().New();
    lida.LerXML(xml);
    // Comparing text with text catches a field that either side drops or changes, without naming
    // the fields one by one.
    EXPECT_EQ(Gerar(s, 1), xml);
    // The INI is made from the invoice that was read, not from the original, so the last
    // comparison covers XML, INI and XML in a chain.
    const std::string ini = s.c.NotasFiscais().Items(1)->GerarNFSeIni();
    TNotaFiscal& doIni = *s.c.NotasFiscais().New();
    doIni.LerArqIni(ini);
    EXPECT_EQ(Gerar(s, 2), xml);
  }
}

// ---------------------------------------------------------------------------------------
// Provider: requests

namespace {

// Every operation of the family, run on a scene with one invoice (RPS 10).
struct Operacao {
  const char* Nome;
  // Runs the call only. Reading the outcome is a separate function because each operation leaves
  // its result in a response object of its own inside the component.
  std::function<void(Cenario&)> Executar;
  // Returns a reference to the common base of the responses. The lambdas spell out their return
  // type for this reason: without it they would return a copy, and the reference would point to a
  // temporary already gone.
  std::function<const TNFSeWebserviceResponse&(Cenario&)> Resposta;
};

const std::vector<Operacao>& Operacoes() {
  // Built once and shared. The order is part of the contract: SignedElementsOfTheQueries pairs its
  // expected values with these entries by index, so a new operation must be added at the same
  // place in both. The "&" in a protocol below brings escaping into the golden files.
  static const std::vector<Operacao> ops = {
      {"enviar_lote", [](Cenario& s) { s.c.Emitir("7", meAutomatico, false); },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().Emite(); }},
      {"consultar_situacao_protocolo", [](Cenario& s) { s.c.ConsultarSituacao("P-1&2", "7"); },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaSituacao(); }},
      {"consultar_situacao_lote", [](Cenario& s) { s.c.ConsultarSituacao("", "7"); },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaSituacao(); }},
      {"consultar_lote", [](Cenario& s) { s.c.ConsultarLoteRps("P-1", "7"); },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); }},
      {"consultar_rps", [](Cenario& s) { s.c.ConsultarNFSePorRps("10", "A", "1"); },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); }},
      {"consultar_nfse", [](Cenario& s) { s.c.ConsultarNFSePorNumero("321"); },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); }},
      {"cancelar",
       [](Cenario& s) {
         TInfCancelamento inf;
         inf.NumeroNFSe = "321";
         // The angle brackets make the golden cancellation show how a reason with markup
         // characters is escaped.
         inf.MotCancelamento = "Valor <errado>";
         s.c.CancelarNFSe(inf);
       },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); }},
  };
  return ops;
}

}  // namespace

TEST(Equiplano, GoldenRequestsOfEveryOperation) {
  for (const Operacao& op : Operacoes()) {
    SCOPED_TRACE(op.Nome);
    // Declared outside the inner loop because both environments go into one text, and so into one
    // golden file per operation.
    std::string texto;
    for (bool producao : {true, false}) {
      Cenario s(Equiplano(producao));
      Completa(s);
      // The answer only has to let the call finish; its content is not looked at here.
      s.Responder(Resposta("x", Documento("x", "")));
      op.Executar(s);
      // Fatal on purpose: the lines below read the last request, which must exist.
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      texto += DescreverRequisicao(producao ? "producao" : "homologacao", s.Ultima());
      // The message is recorded apart from the request, where it travels escaped, so the golden
      // file keeps it in readable form too.
      texto += "--- message\n" + op.Resposta(s).ArquivoEnvio + "\n\n";
    }
    ConferirGolden(std::string("equiplano_") + op.Nome + ".xml", texto);
  }
}

// With a protocol the situation query sends it and not the lot number, even when one is
// given; the lot query likewise.
TEST(Equiplano, LotQueriesPreferTheProtocol) {
  struct Caso {
    const char* nome;
    std::function<void(Cenario&)> executar;
    std::function<const TNFSeWebserviceResponse&(Cenario&)> resposta;
    std::string protocolo, lote;
  };
  const std::vector<Caso> casos = {
      {"situation with both", [](Cenario& s) { s.c.ConsultarSituacao("P-9", "7"); },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaSituacao(); }, "P-9",
       "<ausente>"},
      {"situation with lot only", [](Cenario& s) { s.c.ConsultarSituacao("", "7"); },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaSituacao(); }, "<ausente>",
       "7"},
      {"lot query with both", [](Cenario& s) { s.c.ConsultarLoteRps("P-9", "7"); },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); }, "P-9",
       "<ausente>"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Equiplano());
    s.Responder(Resposta("x", Documento("x", "")));
    k.executar(s);
    const std::string& envio = k.resposta(s).ArquivoEnvio;
    // Both elements are checked in each case: one must hold its value and the other must be
    // missing altogether, not merely empty.
    EXPECT_EQ(TextoEm(envio, {"nrProtocolo"}), k.protocolo) << envio;
    EXPECT_EQ(TextoEm(envio, {"nrLoteRps"}), k.lote) << envio;
    EXPECT_EQ(s.http->Requisicoes().size(), 1u);
  }
}

// The lot counts the component's notes; the issuer's Simples option is the first note's.
TEST(Equiplano, LotOfTwoNotes) {
  Cenario s(Equiplano());
  // The two notes have opposite options, so the single value in the lot tells whose was taken: "1"
  // is the first note's.
  Completa(s, "10").OptanteSimplesNacional = snSim;
  Completa(s, "11").OptanteSimplesNacional = snNao;
  s.Responder(Resposta("esRecepcionarLoteRps", Documento("esEnviarLoteRpsResposta", "")));
  s.c.Emitir("7", meAutomatico, false);
  const std::string& envio = s.c.WebService().Emite().ArquivoEnvio;
  EXPECT_EQ(TextoEm(envio, {"lote", "qtRps"}), "2");
  EXPECT_EQ(TextoEm(envio, {"lote", "prestador", "isOptanteSimplesNacional"}), "1");
  // This is the number from the CodigoCidade entry in the default Params.
  EXPECT_EQ(TextoEm(envio, {"lote", "prestador", "idEntidade"}), "23");
  // The search text has "rps" without attributes: a document generated alone declares the
  // namespace on its root, but inside the lot that declaration must be gone. It also fixes the
  // order of the notes.
  EXPECT_NE(envio.find("<listaRps><rps><nrRps>10</nrRps>"), std::string::npos) << envio;
  EXPECT_NE(envio.find("</rps><rps><nrRps>11</nrRps>"), std::string::npos) << envio;
}

// The message travels escaped whole: the service reads back exactly the bytes signed,
// a "&" of a value included.
TEST(Equiplano, SignedMessageTravelsEscapedWhole) {
  Cenario s(Equiplano());
  Completa(s).Tomador.RazaoSocial = "Silva & Filhos <Ltda>";
  s.Responder(Resposta("esRecepcionarLoteRps", Documento("esEnviarLoteRpsResposta", "")));
  s.c.Emitir("7", meAutomatico, false);
  const std::string& envio = s.c.WebService().Emite().ArquivoEnvio;
  // Inside the message the value is escaped once.
  EXPECT_NE(envio.find("<nmTomador>Silva &amp; Filhos &lt;Ltda&gt;</nmTomador>"), std::string::npos) << envio;
  // Reading the element undoes one level of escaping, so the result must equal the message with
  // its "&amp;" still in place. If the provider left out the outer escaping or applied it twice,
  // the two texts would differ.
  EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", "esRecepcionarLoteRps", "xml"}), envio);
  EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", "esRecepcionarLoteRps", "nrVersaoXml"}), "1");
  // One signature was asked for, on the "lote" element of the sending message; the invoices inside
  // it are not signed one by one.
  EXPECT_EQ(s.Assinados, (std::vector<std::string>{"es:enviarLoteRpsEnvio|lote"}));
}

TEST(Equiplano, SignedElementsOfTheQueries) {
  // Listed in the order of Operacoes. Most messages sign the "prestador" element; the sending
  // signs "lote" and the query by RPS signs "rps".
  const std::vector<std::string> esperados = {
      "es:enviarLoteRpsEnvio|lote",
      "es:esConsultarSituacaoLoteRpsEnvio|prestador",
      "es:esConsultarSituacaoLoteRpsEnvio|prestador",
      "es:esConsultarLoteRpsEnvio|prestador",
      "es:esConsultarNfsePorRpsEnvio|rps",
      "es:esConsultarNfseEnvio|prestador",
      "es:esCancelarNfseEnvio|prestador",
  };
  // Fatal, because the loop uses one index for both lists.
  ASSERT_EQ(Operacoes().size(), esperados.size());
  for (size_t i = 0; i < esperados.size(); ++i) {
    SCOPED_TRACE(Operacoes()[i].Nome);
    Cenario s(Equiplano());
    Completa(s);
    s.Responder(Resposta("x", Documento("x", "")));
    Operacoes()[i].Executar(s);
    EXPECT_EQ(s.Assinados, std::vector<std::string>{esperados[i]});
  }
}

TEST(Equiplano, ChecksBeforeSending) {
  // Each row expects the exact list of codes, so an additional error fails it as well. When
  // protocol and lot number are both missing, both are reported together, X101 and then X111.
  struct Caso {
    const char* nome;
    std::function<void(Cenario&)> executar;
    std::function<const TNFSeWebserviceResponse&(Cenario&)> resposta;
    std::vector<std::string> erros;
  };
  const std::vector<Caso> casos = {
      {"situation without protocol and lot", [](Cenario& s) { s.c.ConsultarSituacao("", ""); },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaSituacao(); },
       {"X101", "X111"}},
      {"lot query without protocol and lot", [](Cenario& s) { s.c.ConsultarLoteRps("", ""); },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); },
       {"X101", "X111"}},
      {"empty service code",
       [](Cenario& s) {
         // The scene has already been given a complete invoice when this runs, so only the field
         // under test is spoilt.
         s.c.NotasFiscais().Items(0)->NFSe().Servico.ItemListaServico = "";
         s.c.Emitir("7", meAutomatico, false);
       },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().Emite(); }, {"X123"}},
      {"service code below 10 in the second item",
       [](Cenario& s) {
         DoisItens(s.c.NotasFiscais().Items(0)->NFSe());
         // The invoice's own code and the first item stay valid, which proves that the check looks
         // at the items beyond the first. "9" is one of the codes DividirCodigoServico refuses.
         s.c.NotasFiscais().Items(0)->NFSe().Servico.ItemServico[1]->ItemListaServico = "9";
         s.c.Emitir("7", meAutomatico, false);
       },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().Emite(); }, {"X123"}},
      {"lot without number", [](Cenario& s) { s.c.Emitir("", meAutomatico, false); },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().Emite(); }, {"X111"}},
      {"query by RPS without number", [](Cenario& s) { s.c.ConsultarNFSePorRps("", "A", "1"); },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); },
       {"X102"}},
      {"query by number without number", [](Cenario& s) { s.c.ConsultarNFSePorNumero(""); },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); }, {"X108"}},
      {"cancellation without number",
       [](Cenario& s) {
         TInfCancelamento inf;
         // The reason is given so that the missing number is the only thing left to report; the
         // next case does the reverse.
         inf.MotCancelamento = "x";
         s.c.CancelarNFSe(inf);
       },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); }, {"X108"}},
      {"cancellation without reason",
       [](Cenario& s) {
         TInfCancelamento inf;
         inf.NumeroNFSe = "1";
         s.c.CancelarNFSe(inf);
       },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); }, {"X110"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Equiplano());
    Completa(s);
    k.executar(s);
    const TNFSeWebserviceResponse& r = k.resposta(s);
    EXPECT_EQ(CodigosErro(r), k.erros);
    EXPECT_FALSE(r.Sucesso);
    // The point of these checks: an error found here must leave the transport untouched.
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// The error of a municipality whose catalogue section gives no entity: the key, and the
// line the installation adds to the municipality's section.
Item SemEntidade(const std::string& ACodigo, const std::string& ANome) {
  // Holds the whole text of the error, its correction included, so any change of wording in the
  // provider must be repeated here. The code and the name of the municipality fill the section the
  // user is told to edit.
  return {"X999",
          "Não informado o CodigoCidade (idEntidade) do provedor Equiplano no catálogo de "
          "municípios (chave Params), favor entrar em contato com a Prefeitura ou Provedor.",
          "Acrescente a linha \"Params=CodigoCidade:<valor>\" à seção [" + ACodigo + "] (" + ANome +
              ") do catálogo de municípios da instalação (VexaNFSeXServicos.ini). Se a seção já tem Params, junte "
              "CodigoCidade:<valor> a eles com \"|\"."};
}

// Without CodigoCidade no operation builds or sends anything.
TEST(Equiplano, NoEntityStopsEveryOperation) {
  for (const Operacao& op : Operacoes()) {
    SCOPED_TRACE(op.Nome);
    // Empty Params take away CodigoCidade and nothing else, so the missing entity is the one fault
    // in the scene.
    Cenario s(Equiplano(true, ""));
    // Saving is switched on so that the search for ".xml" files below means something: with saving
    // off there would be none in any case.
    s.c.Configuracoes().Arquivos().Salvar = true;
    Completa(s);
    op.Executar(s);
    // The list has a single entry, whatever the operation: the missing entity is reported alone.
    EXPECT_EQ(Itens(op.Resposta(s).Erros()), (std::vector<Item>{SemEntidade("9999901", "Cidade Teste")}));
    EXPECT_TRUE(s.http->Requisicoes().empty());
    EXPECT_TRUE(s.Assinados.empty());
    EXPECT_TRUE(ArquivosTerminadosEm(s.dir.path(), ".xml").empty());
  }
}

// A municipality of the embedded catalogue: the family, both namespaces from the
// provider section, the addresses of the sources; no entity id, so nothing is sent.
TEST(Equiplano, EmbeddedCatalogueMunicipality) {
  // Uses the component directly instead of a scene, because a scene brings its own addresses and
  // namespaces, and here the values must come from the embedded catalogue.
  TVexaNFSeX c;
  testsupport::TempDir dir;
  c.Configuracoes().Arquivos().SetPathSalvar(dir.str());
  c.Configuracoes().Geral().Emitente().CNPJ = "11222333000181";
  c.Configuracoes().Geral().SetCodigoMunicipio(4100806);
  // The provider depends on the municipality chosen just before, so the code has to be set first.
  auto* p = dynamic_cast<TVexaNFSeProviderEquiplano*>(c.Provider().get());
  ASSERT_NE(p, nullptr);
  c.Provider()->ConfigSchemas().Validar = false;
  EXPECT_EQ(p->GetConfigWebServices().Producao().XMLNameSpace, kNsMensagem);
  EXPECT_EQ(p->GetConfigWebServices().Producao().NameSpace, kNsServico);
  EXPECT_EQ(p->GetConfigWebServices().Producao().Recepcionar, "https://www.esnfs.com.br:8444/enfsws/services/Enfs");
  EXPECT_EQ(p->GetConfigMsgDados().XmlRps().xmlns, kNsMensagem);
  // The recording transport goes in before the first operation, so no call can reach the network
  // and the last check can count the requests.
  TDFeHttpTeste& http = TDFeHttpTeste::Instalar(c.SSL());
  TNFSe& n = c.NotasFiscais().New()->NFSe();
  n.IdentificacaoRps.Numero = "1";
  n.Servico.ItemListaServico = "14.01";
  c.Emitir("1", meAutomatico, false);
  // The invoice has a number and a valid service code, so the missing entity is what stops it. The
  // name of the municipality in the error is read from the catalogue.
  EXPECT_EQ(Itens(c.WebService().Emite().Erros()), (std::vector<Item>{SemEntidade("4100806", "Alvorada do Sul")}));
  c.ConsultarSituacao("P-1");
  EXPECT_EQ(CodigosErro(c.WebService().ConsultaSituacao()), std::vector<std::string>{"X999"});
  EXPECT_TRUE(http.Requisicoes().empty());

  // A row of the sources without message namespace has the family's too.
  TVexaNFSeX balsaNova;
  // A second component, since the municipality is a setting of the component and the first is
  // already tied to another one. Its address differs, which shows that addresses come from the
  // municipality's entry.
  balsaNova.Configuracoes().Geral().SetCodigoMunicipio(4102307);
  ASSERT_NE(dynamic_cast<TVexaNFSeProviderEquiplano*>(balsaNova.Provider().get()), nullptr);
  EXPECT_EQ(balsaNova.Provider()->GetConfigWebServices().Homologacao().XMLNameSpace, kNsMensagem);
  EXPECT_EQ(balsaNova.Provider()->GetConfigWebServices().Producao().Recepcionar,
            "https://www.esnfs.com.br:8444/enfsws/services/Enfs.EnfsHttpsSoap11Endpoint/");
}

TEST(Equiplano, FactoryAndServices) {
  // Neither an empty version nor "2.04" may lead the factory to another class or another set of
  // services.
  for (const char* versao : {"", "2.04"}) {
    SCOPED_TRACE(versao);
    OpcoesCenario o = Equiplano();
    o.Versao = versao;
    Cenario s(o);
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderEquiplano*>(s.c.Provider().get()), nullptr);
    // Compares the whole list, so a service offered in excess fails the test just as a missing one
    // does.
    EXPECT_EQ(ServicosOferecidos(*s.c.Provider()),
              (std::vector<std::string>{"EnviarLoteAssincrono", "ConsultarSituacao", "ConsultarLote", "ConsultarRps",
                                        "ConsultarNfse", "CancelarNfse"}));
    // The asynchronous lot is the only way of sending offered, which is why the tests can pass
    // meAutomatico and still expect a lot message.
    EXPECT_EQ(s.c.Provider()->GetConfigGeral().ModoEnvio, meLoteAssincrono);
  }
}

// The address and the namespaces the catalogue lacks are named, and nothing is sent.
TEST(Equiplano, MissingCatalogueValuesAreNamed) {
  OpcoesCenario o = Equiplano();
  // Only the service namespace is emptied; the entity and the message namespace stay, so the error
  // must name this very value.
  o.NameSpace = {};
  Cenario s(o);
  Completa(s);
  s.c.Emitir("7", meAutomatico, false);
  const std::vector<Item> erros = Itens(s.c.WebService().Emite().Erros());
  ASSERT_EQ(erros.size(), 1u);
  EXPECT_EQ(erros[0].Codigo, "X999");
  // The description has to contain the key's name, so the person installing knows which one to
  // fill in.
  EXPECT_NE(erros[0].Descricao.find("ProNameSpace"), std::string::npos) << erros[0].Descricao;
  EXPECT_TRUE(s.http->Requisicoes().empty());

  // Uses the test environment on purpose: the message must name the environment whose address is
  // missing, "Homologação" in this case.
  OpcoesCenario semUrl = Equiplano(false);
  semUrl.ComEnderecos = false;
  Cenario h(semUrl);
  h.c.ConsultarSituacao("P-1");
  const std::vector<Item> e2 = Itens(h.c.WebService().ConsultaSituacao().Erros());
  ASSERT_EQ(e2.size(), 1u);
  EXPECT_NE(e2[0].Descricao.find("URL de Homologação"), std::string::npos) << e2[0].Descricao;
}

// ---------------------------------------------------------------------------------------
// Provider: answers

TEST(Equiplano, LotAnswers) {
  struct Caso {
    const char* nome;
    std::string corpo;
    // Gives code and description in the order of the answer. An empty list doubles as the sign
    // that the operation must succeed.
    std::vector<Item> erros;
    std::string protocolo;
  };
  const std::vector<Caso> casos = {
      {"protocol",
       Resposta("esRecepcionarLoteRps",
                Documento("esEnviarLoteRpsResposta", "<protocolo><nrProtocolo>998</nrProtocolo><dtRecebimento>"
                                                     "2024-03-05T14:31:00</dtRecebimento></protocolo>")),
       {},
       "998"},
      {"errors",
       Resposta("esRecepcionarLoteRps",
                Documento("esEnviarLoteRpsResposta", Erros({{"E12", "Lote duplicado"}, {"E13", "A &amp; B"}}))),
       {{"E12", "Lote duplicado"}, {"E13", "A & B"}},
       ""},
      {"errors without list",
       Resposta("esRecepcionarLoteRps",
                Documento("esEnviarLoteRpsResposta",
                          "<mensagemRetorno><erro><cdMensagem>E1</cdMensagem><dsMensagem>X</dsMensagem></erro>"
                          "</mensagemRetorno>")),
       {{"E1", "X"}},
       ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Equiplano());
    Completa(s);
    s.Responder(k.corpo);
    s.c.Emitir("7", meAutomatico, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    // Success follows from the absence of errors alone.
    EXPECT_EQ(r.Sucesso, k.erros.empty());
    EXPECT_EQ(r.Protocolo, k.protocolo);
    // The receipt date comes with the protocol, so there is none to compare in the error cases.
    if (!k.protocolo.empty()) {
      EXPECT_EQ(r.Data, EncodeDateTime(2024, 3, 5, 14, 31, 0));
    }
  }
  Cenario s(Equiplano());
  // Here the handler of the answer is called directly, with nothing sent. The cleared response
  // holds no answer text, which must give X201 instead of a parsing failure.
  TNFSeEmiteResponse& r = s.c.WebService().Emite();
  r.Clear();
  Provedor(s).TratarRetornoEmitir(r);
  EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"X201", "WebService retornou um XML vazio."}}));
}

TEST(Equiplano, LotSituations) {
  struct Caso {
    std::string stLote, descricao;
  };
  // The last two rows are the fallback: an empty or unknown situation is described as not
  // processed and is not reported as an error.
  const std::vector<Caso> casos = {{"1", "Lote Não Processado"},
                                   {"2", "Lote Processado com Erro"},
                                   {"3", "Lote Processado com Aviso"},
                                   {"4", "Lote Processado com Sucesso"},
                                   {"", "Lote Não Processado"},
                                   {"9", "Lote Não Processado"}};
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.stLote);
    Cenario s(Equiplano());
    s.Responder(Resposta("esConsultarSituacaoLoteRps",
                         Documento("esConsultarSituacaoLoteRpsResposta",
                                   "<nrLoteRps>7</nrLoteRps><stLote>" + k.stLote + "</stLote>")));
    s.c.ConsultarSituacao("P-1");
    const TNFSeConsultaSituacaoResponse& r = s.c.WebService().ConsultaSituacao();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_EQ(r.NumeroLote, "7");
    // The situation is kept as the service sent it, so "9" stays "9" while only the description
    // falls back.
    EXPECT_EQ(r.Situacao, k.stLote);
    EXPECT_EQ(r.DescSituacao, k.descricao);
  }
  Cenario s(Equiplano());
  TVexaNFSeProviderEquiplano& p = Provedor(s);
  EXPECT_EQ(p.SituacaoLoteRpsToStr(sLoteProcessadoAviso), "3");
  EXPECT_EQ(p.SituacaoLoteRpsToStr(sLoteProcessadoSucesso), "4");
  // The flag is what tells a real "not processed" from the fallback: "x" gives the same value as
  // an unknown code would, but with the flag false.
  bool ok = true;
  EXPECT_EQ(p.StrToSituacaoLoteRps(ok, "4"), sLoteProcessadoSucesso);
  EXPECT_TRUE(ok);
  EXPECT_EQ(p.StrToSituacaoLoteRps(ok, "x"), sLoteNaoProcessado);
  EXPECT_FALSE(ok);
}

// A lot answer with one NFS-e completes only the last note, and only when its RPS
// number matches; the stored document is a "compNfse" of the NFS-e and the RPS sent.
TEST(Equiplano, LotAnswerWithOneNfseCompletesTheLastNote) {
  // RPS 11 belongs to the last note. RPS 10 belongs to the first, which this kind of answer does
  // not look at, so in that round neither note may change.
  for (const std::string rps : {"11", "10"}) {
    SCOPED_TRACE(rps);
    Cenario s(Equiplano());
    s.c.Configuracoes().Arquivos().Salvar = true;
    Completa(s, "10");
    Completa(s, "11");
    // The stored document is put together from the RPS as sent, so both notes need their XML
    // before the query.
    for (int i = 0; i < 2; ++i) s.c.NotasFiscais().Items(i)->GerarXML();
    // The total of 1 differs from the note's 100, so the merged document shows which side it was
    // taken from.
    s.Responder(Resposta("esConsultarLoteRps",
                         Documento("esConsultarLoteRpsResposta", NfseResposta("321", rps, "<vlTotalRps>1</vlTotalRps>"))));
    s.c.ConsultarLoteRps("P-1", "7");
    const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    // The response is filled in both rounds, whether or not a note of the component matches.
    EXPECT_EQ(r.NumeroNota, "321");
    EXPECT_EQ(r.CodigoVerificacao, "AUT321");
    EXPECT_EQ(r.NumeroRps, rps);
    const TNotaFiscal& primeira = *s.c.NotasFiscais().Items(0);
    const TNotaFiscal& ultima = *s.c.NotasFiscais().Items(1);
    EXPECT_EQ(primeira.NFSe().Numero, "");
    EXPECT_EQ(ultima.NFSe().Numero, rps == "11" ? "321" : "");
    // The rest concerns the merged document, which exists only where the note was completed.
    if (rps != "11") continue;
    const std::string nfse = ultima.XmlNfseArmazenado();
    EXPECT_EQ(TextoEm(nfse, {"nfse", "nrNfse"}), "321");
    EXPECT_EQ(TextoEm(nfse, {"nfse", "nrRps"}), "11");
    // The answer holds no taker, so this name can only come from the RPS that was sent.
    EXPECT_EQ(TextoEm(nfse, {"nfse", "tomador", "nmTomador"}), "CLIENTE TESTE");
    // Where both sides have the total, the one of the RPS sent is kept and the answer's 1 must be
    // gone.
    EXPECT_EQ(nfse.find("vlTotalRps>1<"), std::string::npos) << nfse;
    EXPECT_NE(nfse.find("<compNfse xmlns=\"" + kNsMensagem + "\">"), std::string::npos) << nfse;
    // Read back into the note that was sent: one service, its value not doubled.
    EXPECT_EQ(ultima.NFSe().Servico.ItemServico.Count(), 1);
    EXPECT_DOUBLE_EQ(ultima.NFSe().Servico.Valores.ValorServicos, 100.0);
    EXPECT_EQ(ultima.NFSe().CodigoVerificacao, "AUT321");
    ASSERT_FALSE(ultima.NomeArq.empty());
    // With saving on, the merged document must also be in the file the note names, not just in
    // memory.
    EXPECT_EQ(TextoEm(testsupport::ReadFile(ultima.NomeArq), {"nfse", "nrNfse"}), "321");
  }
}

TEST(Equiplano, LotAnswerWithAListCompletesEveryNote) {
  Cenario s(Equiplano());
  Completa(s, "10");
  Completa(s, "11");
  for (int i = 0; i < 2; ++i) s.c.NotasFiscais().Items(i)->GerarXML();
  // The answer lists the invoices in the reverse order of the notes and adds one for an unknown
  // RPS, so pairing by position instead of by RPS number would fail.
  s.Responder(Resposta("esConsultarLoteRps",
                       Documento("esConsultarLoteRpsResposta", "<listaNfse>" + NfseResposta("301", "11") +
                                                                   NfseResposta("300", "10") +
                                                                   NfseResposta("302", "99") + "</listaNfse>")));
  s.c.ConsultarLoteRps("P-1", "7");
  const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  ASSERT_EQ(r.Resumos().Count(), 3);
  EXPECT_EQ(r.Resumos().Items(0).NumeroNota, "301");
  EXPECT_EQ(r.Resumos().Items(0).NumeroRps, "11");
  EXPECT_EQ(r.Resumos().Items(0).CodigoVerificacao, "AUT301");
  // The NFS-e of RPS 99 matches no note, yet its summary is kept; the count at the end shows that
  // no note is created for it.
  EXPECT_EQ(r.Resumos().Items(2).NumeroRps, "99");
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "300");
  EXPECT_EQ(s.c.NotasFiscais().Items(1)->NFSe().Numero, "301");
  EXPECT_EQ(s.c.NotasFiscais().Count(), 2);
}

// A list without NFS-e, in the lot query and in the query by number.
TEST(Equiplano, EmptyListsGiveX203) {
  Cenario lote(Equiplano());
  // The list is written as an empty element here and as an opening and closing pair below; both
  // must give the same error.
  lote.Responder(Resposta("esConsultarLoteRps", Documento("esConsultarLoteRpsResposta", "<listaNfse/>")));
  lote.c.ConsultarLoteRps("P-1", "7");
  EXPECT_EQ(CodigosErro(lote.c.WebService().ConsultaLoteRps()), std::vector<std::string>{"X203"});

  Cenario numero(Equiplano());
  numero.Responder(Resposta("esConsultarNfse", Documento("esConsultarNfseResposta", "<listaNfse></listaNfse>")));
  numero.c.ConsultarNFSePorNumero("321");
  EXPECT_EQ(CodigosErro(numero.c.WebService().ConsultaNFSe()), std::vector<std::string>{"X203"});
}

TEST(Equiplano, QueryByRpsAnswer) {
  Cenario s(Equiplano());
  Completa(s, "10");
  s.c.NotasFiscais().Items(0)->GerarXML();
  s.Responder(Resposta(
      "esConsultarNfsePorRps",
      Documento("esConsultarNfsePorRpsResposta",
                NfseResposta("321", "10",
                             "<cancelamento><dtCancelamento>2024-03-07T08:00:00</dtCancelamento><dsCancelamento>"
                             "Erro de valor</dsCancelamento></cancelamento>"))));
  s.c.ConsultarNFSePorRps("10", "1", "1");
  const TNFSeConsultaNFSeporRpsResponse& r = s.c.WebService().ConsultaNFSeporRps();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_EQ(r.NumeroNota, "321");
  // One cancellation is seen in two places: its reason and date in the response, and the changed
  // situation on the note itself at the end.
  EXPECT_EQ(r.Cancelamento().Motivo, "Erro de valor");
  EXPECT_EQ(r.Cancelamento().DataHora, EncodeDateTime(2024, 3, 7, 8, 0, 0));
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "321");
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().SituacaoNfse, snCancelado);
}

TEST(Equiplano, QueryByNumberAnswer) {
  Cenario s(Equiplano());
  Completa(s, "10");
  // In this answer each "nfse" of the list wraps another "nfse" with the data, so the provider
  // must go one level further down than in the lot answer.
  const std::string compNfse = "<nfse>" + NfseResposta("321", "10") + "</nfse>";
  // The middle entry has no invoice inside and must be passed over without an error: the count
  // expected below is the original note plus two.
  s.Responder(Resposta("esConsultarNfse", Documento("esConsultarNfseResposta",
                                                    "<listaNfse>" + compNfse + "<nfse><outro/></nfse>" +
                                                        "<nfse>" + NfseResposta("322", "12") + "</nfse></listaNfse>")));
  s.c.ConsultarNFSePorNumero("321");
  const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  // A page: each NFS-e is an invoice of its own, the invoice of RPS 10 stays as it was.
  ASSERT_EQ(s.c.NotasFiscais().Count(), 3);
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "");
  EXPECT_EQ(s.c.NotasFiscais().Items(1)->NFSe().Numero, "321");
  EXPECT_EQ(s.c.NotasFiscais().Items(2)->NFSe().Numero, "322");
}

TEST(Equiplano, CancellationAnswers) {
  struct Caso {
    const char* nome;
    std::string conteudo;
    std::vector<std::string> erros;
    std::string situacao;
  };
  // Only the text "true" in "sucesso" confirms a cancellation; a date without it is not enough and
  // gives X204. If the service sends errors of its own, those stand alone and X204 is not added.
  const std::vector<Caso> casos = {
      {"confirmed", "<sucesso>true</sucesso><dtCancelamento>2024-03-07T08:00:00</dtCancelamento>", {}, "true"},
      {"without sucesso", "<dtCancelamento>2024-03-07T08:00:00</dtCancelamento>", {"X204"}, ""},
      {"sucesso false", "<sucesso>false</sucesso>", {"X204"}, "false"},
      {"refused", Erros({{"E40", "NFS-e inexistente"}}) + "<sucesso>false</sucesso>", {"E40"}, "false"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Equiplano());
    s.Responder(Resposta("esCancelarNfse", Documento("esCancelarNfseResposta", k.conteudo)));
    TInfCancelamento inf;
    inf.NumeroNFSe = "321";
    inf.MotCancelamento = "Erro";
    s.c.CancelarNFSe(inf);
    const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
    EXPECT_EQ(CodigosErro(r), k.erros);
    EXPECT_EQ(r.Sucesso, k.erros.empty());
    // The text of "sucesso" is passed on as it came, and is empty when the element is missing.
    EXPECT_EQ(r.RetCancelamento().Situacao, k.situacao);
    if (k.erros.empty()) {
      EXPECT_EQ(r.RetCancelamento().DataHora, EncodeDateTime(2024, 3, 7, 8, 0, 0));
    }
  }
}

// The signed lot and a signed query verify with xmlsec1, taken from the request before
// it is escaped into "ser:xml"; the request carries exactly those bytes.
TEST(Equiplano, SignedLotAndQueryVerify) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = Equiplano();
  // Verification with xmlsec1 needs a genuine signature, so this scene gets a real certificate.
  o.CertificadoReal = true;
  Cenario s(o);
  // The "&" puts an escaped character inside the signed content, where a change of escaping after
  // signing would break the digest.
  Completa(s).Tomador.RazaoSocial = "Silva & Filhos";
  s.Responder(Resposta("esRecepcionarLoteRps", Documento("esEnviarLoteRpsResposta", "")));
  s.c.Emitir("7", meAutomatico, false);
  const std::string lote = s.c.WebService().Emite().ArquivoEnvio;
  EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", "esRecepcionarLoteRps", "xml"}), lote);
  const auto arquivoLote = s.dir.path() / "lote.xml";
  // The message is written as it is: any reformatting of the signed part could change what the
  // digest covers.
  testsupport::WriteFile(arquivoLote, lote);
  // The count comes first because a document without a signature would have no failures to list
  // either.
  EXPECT_EQ(testsupport::ContarAssinaturas(arquivoLote), 1);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivoLote), std::vector<std::string>{});

  // Repeats the check for a query, whose signature covers the "rps" element instead of the lot.
  // The scene is the same, so a second answer has to be queued.
  s.Responder(Resposta("esConsultarNfsePorRps", Documento("esConsultarNfsePorRpsResposta", "")));
  s.c.ConsultarNFSePorRps("10", "1", "1");
  const std::string consulta = s.c.WebService().ConsultaNFSeporRps().ArquivoEnvio;
  EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", "esConsultarNfsePorRps", "xml"}), consulta);
  const auto arquivoConsulta = s.dir.path() / "consulta.xml";
  testsupport::WriteFile(arquivoConsulta, consulta);
  EXPECT_EQ(testsupport::ContarAssinaturas(arquivoConsulta), 1);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivoConsulta), std::vector<std::string>{});
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
