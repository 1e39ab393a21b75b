// The GeisWeb writer and reader through the family's provider: golden Rps documents
// (day-first date, whole RPS numbers, digits-only service code, letters of the posting
// type, the provider's regime codes), write-read-write round trips, the reader's NFS-e
// form (identification, dates, values computed with what the invoice held, posting type
// and situation, the taker's municipality code, the link) and the choice of form.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "GeisWebTestSupport.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlWriter.Decimal.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// An RPS with every field the layout carries.
void PreencherCompleta(TNFSe& n) {
  // Leading zeros in the number test the whole-number form: the table of value forms below pins
  // "000345" coming out as "345", so this one ends up without its zeros as well.
  n.IdentificacaoRps.Numero = "0012";
  n.DataEmissao = EncodeDateTime(2024, 3, 5, 14, 20, 0);
  n.RegimeEspecialTributacao = retImune;
  // References into the caller's invoice, here and for t and v below, so each assignment through
  // them changes n itself.
  auto& s = n.Servico;
  s.Valores.ValorServicos = 1500.5;
  s.Valores.BaseCalculo = 1500.5;
  s.Valores.Aliquota = 2;
  s.ItemListaServico = "14.01";
  s.TipoLancamento = tlSimplesNacional;
  // A line break, an ampersand and angle brackets in one text, so the document shows both the
  // line-break conversion and the XML escaping.
  s.Discriminacao = "Troca de oleo\r\nFiltro & vela <novo>";
  s.MunicipioPrestacaoServico = "Tiete";
  n.Prestador.IdentificacaoPrestador.CpfCnpj = "11222333000181";
  n.Prestador.IdentificacaoPrestador.InscricaoMunicipal = "4567";
  n.Prestador.Endereco.CodigoMunicipio = "3554508";
  // The provider's state also feeds the issuing body, OrgaoGerador, and not just the provider's
  // own data.
  n.Prestador.Endereco.UF = "SP";
  auto& t = n.Tomador;
  t.IdentificacaoTomador.CpfCnpj = "12345678909";
  t.RazaoSocial = "Ana & Bia Ltda";
  t.Endereco.Endereco = "Rua A";
  t.Endereco.Numero = "10";
  t.Endereco.Bairro = "Centro";
  t.Endereco.CodigoMunicipio = "3554508";
  t.Endereco.UF = "SP";
  t.Endereco.CEP = "18530000";
  auto& v = s.Valores;
  v.ValorPis = 1;
  v.ValorCofins = 2.5;
  v.ValorCsll = 3;
  v.ValorIr = 4;
  v.ValorInss = 5;
}

// An RPS with a number past the 32-bit range (longer than the layout's 8 digits), no
// date, a regime without a code and a cancelled posting.
void PreencherMinima(TNFSe& n) {
  // One more than 2147483647, the largest signed 32-bit value, so a conversion through a 32-bit
  // integer would overflow or change the number.
  n.IdentificacaoRps.Numero = "2147483648";
  n.Servico.TipoLancamento = tlCancelado;
  n.Servico.ItemListaServico = "7.02";
  // This regime has no code in the provider's table, which gives an empty string for it, so the
  // document must cope with a Regime without text.
  n.RegimeEspecialTributacao = retCooperativa;
  n.Tomador.RazaoSocial = "Cliente";
}

// Writes n with the scene's provider and returns the XML. A false result is recorded as a failure
// but does not stop the test, and an exception passes straight through to the caller, which the
// "12A" check relies on. Alertas, when given, is replaced by the alert text cut at line feeds.
std::string Gerar(Cenario& s, TNFSe& n, std::vector<std::string>* Alertas = nullptr) {
  std::string xml, alertas;
  EXPECT_TRUE(ProvedorGeisWeb(s).GerarXml(n, xml, alertas));
  if (Alertas) *Alertas = Split('\n', alertas);
  return xml;
}

// Reads xml into n and returns the form the reader chose. The type starts as txmlEspelho, which no
// test here expects, so a reader that leaves it untouched is noticed. The treated text is dropped.
TtpXML Ler(Cenario& s, TNFSe& n, const std::string& xml) {
  TtpXML tipo = txmlEspelho;
  std::string tratado;
  EXPECT_TRUE(ProvedorGeisWeb(s).LerXML(xml, n, tipo, tratado));
  return tipo;
}

// Counts lines, not occurrences: a line holding the fragment twice adds one.
int Contar(const std::vector<std::string>& Linhas, const std::string& Trecho) {
  int r = 0;
  for (const std::string& l : Linhas)
    if (l.find(Trecho) != std::string::npos) ++r;
  return r;
}

// An NFS-e as the service returns it, with the posting type, the numbers and the INSS
// of OutrosImpostos given.
std::string Nfse(const std::string& TipoLancamento = "N", const std::string& Numero = "",
                 const std::string& NumeroNfse = "77", const std::string& Inss = "30.00",
                 const std::string& IssRetido = "") {
  // With the defaults, Numero is empty and NumeroNfse is 77, which exercises the fallback between
  // them. An empty IssRetido leaves its element out altogether instead of writing it blank. The
  // two cities differ on purpose of form, "São Paulo 2" against "35.545-08", to tell kept text
  // from extracted digits. The link's ampersand is escaped twice, so one XML decoding still leaves
  // "&amp;" for the reader to undo.
  return "<Nfse><IdentificacaoNfse><Numero>" + Numero + "</Numero><NumeroNfse>" + NumeroNfse +
         "</NumeroNfse><CodigoVerificacao>AB12</CodigoVerificacao><NumeroRps>10</NumeroRps></IdentificacaoNfse>"
         "<DataEmissao>05/03/2024</DataEmissao><DataLancamento>06/03/2024</DataLancamento>"
         "<Competencia>01/03/2024</Competencia><Regime>2</Regime>"
         "<Servico><Valores><ValorServicos>100.00</ValorServicos><BaseCalculo>100.00</BaseCalculo>"
         "<Aliquota>2.00</Aliquota><IssDevido>2.00</IssDevido>" +
         (IssRetido.empty() ? std::string() : "<IssRetido>" + IssRetido + "</IssRetido>") +
         "</Valores><CodigoServico>1401</CodigoServico><TipoLancamento>" + TipoLancamento +
         "</TipoLancamento><Discriminacao>Linha 1;Linha 2</Discriminacao>"
         "<MunicipioPrestacaoServico>Tiete</MunicipioPrestacaoServico></Servico>"
         "<PrestadorServico><IdentificacaoPrestador><CnpjCpf>11222333000181</CnpjCpf>"
         "<InscricaoMunicipal>4567</InscricaoMunicipal></IdentificacaoPrestador><RazaoSocial>Oficina</RazaoSocial>"
         "<Endereco><Rua>Rua B</Rua><Numero>5</Numero><Bairro>Vila</Bairro><Cidade>São Paulo 2</Cidade>"
         "<Estado>SP</Estado><Cep>01001000</Cep></Endereco>"
         "<Contato><Telefone>1133334444</Telefone><Email>oficina@geisweb.teste</Email></Contato></PrestadorServico>"
         "<TomadorServico><IdentificacaoTomador><CnpjCpf>12345678909</CnpjCpf></IdentificacaoTomador>"
         "<RazaoSocial>Ana</RazaoSocial><Endereco><Rua>Rua A</Rua><Numero>10</Numero><Bairro>Centro</Bairro>"
         "<Cidade>35.545-08</Cidade><Estado>SP</Estado><Cep>18530000</Cep></Endereco></TomadorServico>"
         "<OrgaoGerador><CodigoMunicipio>3554508</CodigoMunicipio><Uf>SP</Uf></OrgaoGerador>"
         "<OutrosImpostos><Pis>1.00</Pis><Cofins>2.00</Cofins><Csll>3.00</Csll><Irrf>4.00</Irrf><Inss>" +
         Inss + "</Inss></OutrosImpostos>"
         "<LinkConsulta>https://nfse.geisweb.teste/c?n=77&amp;amp;v=AB12</LinkConsulta></Nfse>";
}

}  // namespace

// Compares whole documents with the stored ones, so a change in element order, an empty element or
// a number format shows up here even when no single-field test covers it. One scene writes both
// documents, each from a fresh invoice.
TEST(GeisWebGravarXml, GoldenRpsDocuments) {
  auto s = NovoGeisWeb();
  struct Caso {
    const char* golden;
    void (*preencher)(TNFSe&);
  };
  for (const Caso& k : {Caso{"geisweb_rps_completo.xml", &PreencherCompleta},
                        Caso{"geisweb_rps_minimo.xml", &PreencherMinima}}) {
    SCOPED_TRACE(k.golden);
    TNFSe n;
    k.preencher(n);
    const std::string xml = Gerar(*s, n);
    ConferirGolden(k.golden, xml);
    // In the lot's namespace, as the root's default namespace.
    EXPECT_EQ(xml.rfind(std::string("<Rps xmlns=\"") + kGeisNS + "\">", 0), 0u) << xml;
  }
}

// Each case sets one field on an otherwise empty invoice and checks the text at one path, so a
// failure points at a single conversion.
TEST(GeisWebGravarXml, ValueFormsOfTheLayout) {
  auto s = NovoGeisWeb();
  struct Caso {
    const char* campo;
    std::function<void(TNFSe&)> preencher;
    std::vector<std::string> caminho;
    std::string esperado;
  };
  // The paths start below the root Rps. Among the conversions, 23:59 must not push the date to the
  // next day, "14.01" loses its dot to become "1401", 12.345 is rounded to two decimals as 12.35,
  // and a carriage return plus line feed becomes one semicolon.
  const std::vector<Caso> casos = {
      {"date day first", [](TNFSe& n) { n.DataEmissao = EncodeDateTime(2024, 3, 5, 23, 59, 0); }, {"DataEmissao"},
       "05/03/2024"},
      {"RPS number past the 32-bit range, as stated", [](TNFSe& n) { n.IdentificacaoRps.Numero = "2147483648"; },
       {"IdentificacaoRps", "NumeroRps"}, "2147483648"},
      {"RPS number with leading zeros", [](TNFSe& n) { n.IdentificacaoRps.Numero = "000345"; },
       {"IdentificacaoRps", "NumeroRps"}, "345"},
      {"service code digits", [](TNFSe& n) { n.Servico.ItemListaServico = "14.01"; }, {"Servico", "CodigoServico"},
       "1401"},
      {"posting type T", [](TNFSe& n) { n.Servico.TipoLancamento = tlDevidoNoMunicTomador; },
       {"Servico", "TipoLancamento"}, "T"},
      {"posting type R", [](TNFSe& n) { n.Servico.TipoLancamento = tlIsentoImune; }, {"Servico", "TipoLancamento"},
       "R"},
      {"regime MEI", [](TNFSe& n) { n.RegimeEspecialTributacao = retMicroempresarioIndividual; },
       {"PrestadorServico", "IdentificacaoPrestador", "Regime"}, "2"},
      {"regime Outros", [](TNFSe& n) { n.RegimeEspecialTributacao = retOutros; },
       {"PrestadorServico", "IdentificacaoPrestador", "Regime"}, "6"},
      {"regime without code", [](TNFSe& n) { n.RegimeEspecialTributacao = retEstimativa; },
       {"PrestadorServico", "IdentificacaoPrestador", "Regime"}, ""},
      {"taker's city is the municipality code", [](TNFSe& n) { n.Tomador.Endereco.CodigoMunicipio = "3554508"; },
       {"TomadorServico", "Endereco", "Cidade"}, "3554508"},
      {"issuing body from the provider's address", [](TNFSe& n) { n.Prestador.Endereco.UF = "SP"; },
       {"OrgaoGerador", "Uf"}, "SP"},
      {"IR as Irrf", [](TNFSe& n) { n.Servico.Valores.ValorIr = 12.345; }, {"OutrosImpostos", "Irrf"}, "12.35"},
      {"line break as the provider's text",
       [](TNFSe& n) { n.Servico.Discriminacao = "Um\r\nDois"; }, {"Servico", "Discriminacao"}, "Um;Dois"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.campo);
    TNFSe n;
    k.preencher(n);
    EXPECT_EQ(TextoEm(Gerar(*s, n), k.caminho), k.esperado);
  }
  // A number that is no whole number is refused naming the field, never written as 0.
  TNFSe n;
  // The trailing letter must cause an exception whose message quotes the value as it was given; a
  // lenient conversion would yield 12 or 0 and number the RPS wrongly.
  n.IdentificacaoRps.Numero = "12A";
  EXPECT_EQ(testsupport::MessageOf<EVexaValorForaDoCampo>([&] { Gerar(*s, n); }),
            "Campo NumeroRps: o valor \"12A\" não é um número inteiro");
}

// Missing and oversized values do not stop the writing: they are reported as alerts while the
// document still comes out, with the long text uncut.
TEST(GeisWebGravarXml, EmptyAndLongValuesAreWrittenWithAlerts) {
  auto s = NovoGeisWeb();
  TNFSe n;
  n.Tomador.RazaoSocial = std::string(101, 'x');
  std::vector<std::string> alertas;
  const std::string xml = Gerar(*s, n, &alertas);
  // Every element is there, empty ones too (with a start and an end tag).
  EXPECT_NE(xml.find("<DataEmissao></DataEmissao>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<Rua></Rua>"), std::string::npos) << xml;
  EXPECT_EQ(TextoEm(xml, {"TomadorServico", "RazaoSocial"}), std::string(101, 'x'));
  // The 101-character name is the one oversized value, so a second alert of this kind would mean
  // that a field left empty was also measured as too long.
  EXPECT_EQ(Contar(alertas, "Tamanho maior que o máximo permitido"), 1) << ::testing::PrintToString(alertas);
  // A lower bound, so the exact number of empty fields may change without breaking the test. The
  // next check is exact: the missing issue date is to be reported once, not twice.
  EXPECT_GE(Contar(alertas, "Nenhum valor informado"), 10) << ::testing::PrintToString(alertas);
  EXPECT_EQ(Contar(alertas, "DataEmissao"), 1) << ::testing::PrintToString(alertas);
}

// Compares the two written texts and not the invoices, because writing normalises values: a number
// given as "000345" is written "345", read back as "345" and written the same again. A field the
// reader loses shows up as a difference in the second text.
TEST(GeisWebGravarXml, WrittenReadAndWrittenAgainIsTheSameDocument) {
  auto s = NovoGeisWeb();
  // Starts from the full invoice and changes the values that take another path: a different regime
  // code, the posting letter T, a text without line breaks and a taker's city unlike the
  // provider's, so that mixing up the two cities would show.
  auto mei = [](TNFSe& n) {
    PreencherCompleta(n);
    n.RegimeEspecialTributacao = retMicroempresarioIndividual;
    n.Servico.TipoLancamento = tlDevidoNoMunicTomador;
    n.Servico.Discriminacao = "Uma linha";
    n.Tomador.Endereco.CodigoMunicipio = "3550308";
  };
  struct Caso {
    const char* nome;
    std::function<void(TNFSe&)> preencher;
  };
  for (const Caso& k : {Caso{"completa", &PreencherCompleta}, Caso{"minima", &PreencherMinima}, Caso{"mei", mei}}) {
    SCOPED_TRACE(k.nome);
    TNFSe original;
    k.preencher(original);
    const std::string primeiro = Gerar(*s, original);
    // A new invoice, so whatever the second text contains has to come from the first document and
    // not from values left in the original.
    TNFSe lida;
    EXPECT_EQ(Ler(*s, lida, primeiro), txmlRPS);
    EXPECT_EQ(Gerar(*s, lida), primeiro);
  }
}

// Uses the default answer, so the expected values below are those written in Nfse().
TEST(GeisWebLerXml, NfseForm) {
  auto s = NovoGeisWeb();
  TNFSe n;
  // Stops the test when the form is not recognised, since the field checks after it would then
  // fail without telling anything new.
  ASSERT_EQ(Ler(*s, n, Nfse()), txmlNFSe);
  EXPECT_EQ(n.tpXML, txmlNFSe);
  // The answer's Numero is empty, so the number comes from NumeroNfse.
  EXPECT_EQ(n.Numero, "77");
  EXPECT_EQ(n.CodigoVerificacao, "AB12");
  EXPECT_EQ(n.IdentificacaoRps.Numero, "10");
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy", n.DataEmissao), "05/03/2024");
  // Taken from DataLancamento, a day after the issue date, so a mix-up of the two dates would be
  // seen.
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy", n.dhRecebimento), "06/03/2024");
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy", n.Competencia), "01/03/2024");
  EXPECT_EQ(n.RegimeEspecialTributacao, retMicroempresarioIndividual);
  const auto& sv = n.Servico;
  EXPECT_DOUBLE_EQ(sv.Valores.ValorServicos, 100);
  // Comes from IssDevido. The retained ISS is a separate element, absent in this answer.
  EXPECT_DOUBLE_EQ(sv.Valores.ValorIss, 2);
  EXPECT_EQ(sv.ItemListaServico, "1401");
  // The answer carries no description of the service, so the reader has to supply it from the
  // code. The text itself is not pinned, just that there is one.
  EXPECT_FALSE(sv.xItemListaServico.empty());
  EXPECT_EQ(sv.CodigoTributacaoMunicipio, "1401");
  EXPECT_EQ(sv.xCodigoTributacaoMunicipio, sv.xItemListaServico);
  // The reverse of the writer's conversion: each semicolon in the received text becomes a carriage
  // return plus line feed.
  EXPECT_EQ(sv.Discriminacao, "Linha 1\r\nLinha 2");
  // Despite the field's name, it receives the place of service as the answer states it, here a
  // city name and not a code.
  EXPECT_EQ(sv.CodigoMunicipio, "Tiete");
  EXPECT_EQ(n.Prestador.RazaoSocial, "Oficina");
  // The provider's city as it is; the taker's as its digits.
  EXPECT_EQ(n.Prestador.Endereco.xMunicipio, "São Paulo 2");
  EXPECT_EQ(n.Prestador.Contato.Email, "oficina@geisweb.teste");
  // The dot and the hyphen of "35.545-08" are dropped, leaving the seven digits.
  EXPECT_EQ(n.Tomador.Endereco.xMunicipio, "3554508");
  EXPECT_EQ(n.Tomador.RazaoSocial, "Ana");
  EXPECT_EQ(n.OrgaoGerador.CodigoMunicipio, "3554508");
  EXPECT_EQ(n.OrgaoGerador.Uf, "SP");
  EXPECT_DOUBLE_EQ(sv.Valores.ValorInss, 30);
  // The sum of the five federal amounts in the answer: 1 + 2 + 3 + 4 + 30 = 40.
  EXPECT_DOUBLE_EQ(sv.Valores.RetencoesFederais, 40);
  // The escaped ampersand of the link given back.
  EXPECT_EQ(n.Link, "https://nfse.geisweb.teste/c?n=77&v=AB12");
}

// The letter is accepted in either case, and C alone among these makes the invoice cancelled. An
// unknown letter such as Z is read like N, as due in the provider's municipality with the normal
// situation.
TEST(GeisWebLerXml, PostingTypeGivesTheSituation) {
  auto s = NovoGeisWeb();
  struct Caso {
    const char* codigo;
    TTipoLancamento tipo;
    TStatusNFSe situacao;
  };
  for (const Caso& k : {Caso{"c", tlCancelado, snCancelado}, Caso{"C", tlCancelado, snCancelado},
                        Caso{"N", tlDevidoNoMunicPrestador, snNormal}, Caso{"r", tlIsentoImune, snNormal},
                        Caso{"Z", tlDevidoNoMunicPrestador, snNormal}}) {
    SCOPED_TRACE(k.codigo);
    TNFSe n;
    // Starts from the opposite situation, so the reader must set the field in both directions; a
    // default that happened to match would otherwise pass.
    n.SituacaoNfse = k.situacao == snNormal ? snCancelado : snNormal;
    Ler(*s, n, Nfse(k.codigo));
    EXPECT_EQ(n.Servico.TipoLancamento, k.tipo);
    EXPECT_EQ(n.SituacaoNfse, k.situacao);
  }
}

// The net value is computed with the INSS already in the invoice before reading, not with the one
// in the answer. Held 10 and read 30 gives 100 - 10 = 90; held 0 with 5 of retained ISS gives 100
// - 5 = 95, not 65.
TEST(GeisWebLerXml, NetValueTakesTheInssTheInvoiceHeld) {
  auto s = NovoGeisWeb();
  struct Caso {
    const char* nome;
    double inssAntes;
    std::string inssLido, issRetido;
    double liquido;
  };
  for (const Caso& k : {Caso{"INSS 10 held, no retained ISS", 10, "30.00", "", 90},
                        Caso{"INSS 10 held, the answer's INSS aside", 10, "0.00", "", 90},
                        Caso{"nothing held, ISS retained", 0, "30.00", "5.00", 95}}) {
    SCOPED_TRACE(k.nome);
    TNFSe n;
    n.Servico.Valores.ValorInss = k.inssAntes;
    // The answer has no element for this discount, so it stays as held. It lowers the invoice
    // total, 100 - 4 = 96, but not the net value, which would otherwise be 86 in the first case.
    n.Servico.Valores.DescontoIncondicionado = 4;
    Ler(*s, n, Nfse("N", "", "77", k.inssLido, k.issRetido));
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorLiquidoNfse, k.liquido);
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorTotalNotaFiscal, 96);
    // After the computation the field holds the answer's INSS, replacing the one used for the net
    // value. The default of -1 would expose a text that fails to convert.
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorInss, StringToFloatDef(k.inssLido, -1));
  }
}

// Both elements are filled in the first case, 5 and 77, and Numero wins; NumeroNfse counts when
// Numero is empty.
TEST(GeisWebLerXml, NumberFromNumeroElseNumeroNfse) {
  auto s = NovoGeisWeb();
  for (const auto& [numero, esperado] : std::vector<std::pair<std::string, std::string>>{{"5", "5"}, {"", "77"}}) {
    TNFSe n;
    Ler(*s, n, Nfse("N", numero, "77"));
    EXPECT_EQ(n.Numero, esperado) << numero;
  }
}

// The form follows from the text and not from the root element: an Rps whose description mentions
// "Nfse" is taken as an NFS-e. The plain RPS has "nfse" in small letters in its namespace address
// and is still read as an RPS, so the letter case matters.
TEST(GeisWebLerXml, FormByTheTextAndErrors) {
  auto s = NovoGeisWeb();
  TNFSe base;
  PreencherCompleta(base);
  const std::string rps = Gerar(*s, base);
  TNFSe comNfseNoTexto;
  PreencherCompleta(comNfseNoTexto);
  comNfseNoTexto.Servico.Discriminacao = "Ref. Nfse 10";
  struct Caso {
    const char* nome;
    std::string xml;
    TtpXML tipo;
  };
  for (const Caso& k : {Caso{"RPS", rps, txmlRPS}, Caso{"Nfse only in a value", Gerar(*s, comNfseNoTexto), txmlNFSe},
                        Caso{"NFS-e", Nfse(), txmlNFSe}}) {
    SCOPED_TRACE(k.nome);
    TNFSe n;
    EXPECT_EQ(Ler(*s, n, k.xml), k.tipo);
  }

  // An empty text and one of blanks alone are refused alike. The reader is called directly because
  // an exception is the expected result.
  for (const char* vazio : {"", "   "}) {
    TNFSe n;
    TtpXML tipo;
    std::string tratado;
    try {
      ProvedorGeisWeb(*s).LerXML(vazio, n, tipo, tratado);
      // Records the failure without throwing, so the catch below cannot swallow it.
      ADD_FAILURE() << "no exception for '" << vazio << "'";
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), "Arquivo xml não carregado.");
    }
  }
}

// The code, the description and the way back from the code must agree for the same regime. A
// regime without a code gives two empty strings rather than an error.
TEST(GeisWebLerXml, RegimeCodes) {
  auto s = NovoGeisWeb();
  TVexaNFSeProviderGeisWeb& p = ProvedorGeisWeb(*s);
  struct Caso {
    TnfseRegimeEspecialTributacao regime;
    const char* codigo;
    const char* descricao;
  };
  for (const Caso& k : {Caso{retSimplesNacional, "1", "1 - Simples Nacional"},
                        Caso{retMicroempresarioIndividual, "2", "2 - Microempresário Individual (MEI)"},
                        Caso{retImune, "4", "4 - Imune"}, Caso{retOutros, "6", "6 - Outros/Sem Vinculo"},
                        Caso{retCooperativa, "", ""}, Caso{retNenhum, "", ""}}) {
    SCOPED_TRACE(k.codigo);
    EXPECT_EQ(p.RegimeEspecialTributacaoToStr(k.regime), k.codigo);
    EXPECT_EQ(p.RegimeEspecialTributacaoDescricao(k.regime), k.descricao);
    // The way back is checked for real codes alone: the empty string stands for more than one
    // regime here, so it cannot lead back to a single one.
    if (*k.codigo) {
      bool ok = false;
      EXPECT_EQ(p.StrToRegimeEspecialTributacao(ok, k.codigo), k.regime);
      EXPECT_TRUE(ok);
    }
  }
  // Starts true, so the false expected below can come from the call alone.
  bool ok = true;
  // An unknown code still returns a regime, the same one as code 1, so a caller can tell the two
  // apart just by the ok flag.
  EXPECT_EQ(p.StrToRegimeEspecialTributacao(ok, "3"), retSimplesNacional);
  EXPECT_FALSE(ok);
}

// As with the XML, the written texts are compared. Fields that the INI form fills or derives by
// itself are set beforehand, otherwise the second text could differ from the first without
// anything being lost.
TEST(GeisWebGravarXml, IniWrittenReadAndWrittenAgain) {
  auto s = NovoGeisWeb();
  TVexaNFSeProviderGeisWeb& p = ProvedorGeisWeb(*s);
  TNFSe n;
  PreencherCompleta(n);
  // Dates the INI form would otherwise fill with the current moment.
  n.Competencia = n.Vencimento = n.DataPagamento = n.dhRecebimento = EncodeDate(2024, 3, 5);
  // What the INI reading derives when absent.
  n.DataEmissaoRps = n.DataEmissao;
  // Set to the service value, 1500.5, so that the first text already states the total that reading
  // would derive.
  n.Servico.Valores.ValorTotalNotaFiscal = n.Servico.Valores.ValorServicos;
  const std::string ini = p.GerarIni(n);
  TNFSe lida;
  // Stops here on failure, because an unread invoice would make the comparison meaningless.
  ASSERT_TRUE(p.LerIni(ini, lida));
  EXPECT_EQ(p.GerarIni(lida), ini);
  // Two texts lacking the regime would also be equal, so its presence is checked apart.
  EXPECT_NE(ini.find("Regime"), std::string::npos) << ini;
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
