// The DPS writer of the national standard: golden documents checked against the
// official schemas, the DPS key, the precedences and conditions of the groups, the
// alerts and the differences between the layout versions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <string>
#include <tuple>
#include <vector>

#include "PadraoNacionalTestSupport.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"
#include "VexaXmlWriter.Decimal.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using testsupport::ReadFile;
using testsupport::SourceDir;

bool Tem(const std::string& xml, const std::string& trecho) { return xml.find(trecho) != std::string::npos; }

// The element at Caminho ("infDPS/serv/obra") below the root, or nullptr.
const TVexaXmlNode* No(const TVexaXmlDocument& d, const std::string& Caminho) {
  const TVexaXmlNode* no = d.Root();
  size_t ini = 0;
  while (no && ini < Caminho.size()) {
    size_t fim = Caminho.find('/', ini);
    if (fim == std::string::npos) fim = Caminho.size();
    no = no->Childrens().FindAnyNs(Caminho.substr(ini, fim - ini));
    ini = fim + 1;
  }
  return no;
}

// Names of the children of the element at Caminho; {"(none)"} when it is absent.
std::vector<std::string> Filhos(const std::string& xml, const std::string& Caminho) {
  TVexaXmlDocument d;
  d.LoadFromXml(xml);
  const TVexaXmlNode* no = No(d, Caminho);
  if (!no) return {"(none)"};
  std::vector<std::string> r;
  for (const TVexaXmlNode* f : no->Childrens()) r.push_back(f->LocalName());
  return r;
}

// Text of the element at Caminho; "(none)" when it is absent.
std::string Texto(const std::string& xml, const std::string& Caminho) {
  TVexaXmlDocument d;
  d.LoadFromXml(xml);
  const TVexaXmlNode* no = No(d, Caminho);
  return no ? no->Content() : "(none)";
}

using Strings = std::vector<std::string>;
const Strings kAusente{"(none)"};

// The IBS/CBS classification of an operation.
void ClassificacaoIBSCBS(TNFSe& n) {
  n.IBSCBS.cIndOp = "100301";
  n.IBSCBS.valores.trib.gIBSCBS.CST = cst000;
  n.IBSCBS.valores.trib.gIBSCBS.cClassTrib = "000001";
}

// The part of each line of ConteudoForaDoLeiaute before ": " (the element).
Strings ElementosFora(const std::vector<std::string>& Linhas) {
  Strings r;
  for (const auto& l : Linhas) r.push_back(l.substr(0, l.find(": ")));
  return r;
}

class GravarPadraoNacional : public ::testing::Test, public teste::PadraoNacionalBase {
protected:
  // A minimal invoice every test starts from: provider by CNPJ, series 1, number 1.
  static void Minima(TNFSe& n) {
    n.IdentificacaoRps.Serie = "1";
    n.IdentificacaoRps.Numero = "1";
    n.DataEmissao = EncodeDateTime(2026, 3, 10, 9, 30, 15);
    n.Competencia = EncodeDate(2026, 3, 10);
    n.verAplic = "Quorvane";
    n.Prestador.IdentificacaoPrestador.CpfCnpj = "11222333000181";
    n.Prestador.Endereco.CodigoMunicipio = "3550308";
    n.Prestador.Endereco.UF = "SP";
    n.Servico.CodigoMunicipio = "3550308";
    n.Servico.ItemListaServico = "010101";
    n.Servico.Discriminacao = "Servico";
    n.Servico.Valores.ValorServicos = 100;
    // The codes the layout requires, which the model starts not stated.
    n.OptanteSN = osnNaoOptante;
    n.Servico.Valores.tribMun.tribISSQN = tiOperacaoTributavel;
    n.Servico.Valores.tribMun.tpRetISSQN = trNaoRetido;
  }
};

struct Golden {
  const char* Arquivo;
  void (*Preencher)(TNFSe&);
  std::vector<std::string> Alertas;
};

const std::vector<Golden>& Goldens() {
  static const std::vector<Golden> g{
      {"dps_prestador_cnpj.xml", teste::PreencherPrestadorCNPJ, {}},
      {"dps_prestador_cpf_exterior.xml", teste::PreencherPrestadorCPF, {}},
      {"dps_deducoes_tributos.xml", teste::PreencherDeducoes, {}},
  };
  return g;
}

TEST_F(GravarPadraoNacional, GoldenDocuments) {
  const auto pasta = SourceDir() / "tests/nfse/padraonacional/golden";
  for (const auto& g : Goldens()) {
    SCOPED_TRACE(g.Arquivo);
    TNFSe n;
    g.Preencher(n);
    auto w = Writer(n);
    ASSERT_TRUE(w->GerarXml());
    EXPECT_EQ(Trim(w->Document().GetXml()), RemoverIdentacao(Trim(ReadFile(pasta / g.Arquivo))));
    EXPECT_EQ(w->ListaDeAlertas, g.Alertas);
  }
}

// The golden files and the documents of every later layout version against the
// official schemas of their version.
TEST_F(GravarPadraoNacional, GoldenDocumentsValidateAgainstTheOfficialSchemas) {
  const auto xsd100 = teste::SchemaDPS("1.00");
  const auto xsd101 = teste::SchemaDPS("1.01");
  if (xsd100.empty() || xsd101.empty()) return;
  const auto pasta = SourceDir() / "tests/nfse/padraonacional/golden";
  for (const auto& g : Goldens()) {
    SCOPED_TRACE(g.Arquivo);
    EXPECT_EQ(teste::ErrosSchema(ReadFile(pasta / g.Arquivo), xsd100), "");
    TNFSe n;
    g.Preencher(n);
    const std::string xml = Gerar(n, ve101);
    EXPECT_TRUE(Tem(xml, "versao=\"1.01\""));
    EXPECT_EQ(teste::ErrosSchema(xml, xsd101), "") << xml;
  }
  // The branches the golden files leave out: federal taxes without PIS/COFINS, the
  // Simples rate of the total taxes.
  {
    TNFSe n;
    teste::PreencherDeducoes(n);
    auto& v = n.Servico.Valores;
    v.tribFed = TtribFed{};
    v.tribFed.vRetIRRF = 150;
    v.totTrib = TtotTrib{};
    v.totTrib.indTotTrib = indSim;
    v.totTrib.pTotTribSN = 6;
    const std::string xml = Gerar(n);
    EXPECT_EQ(Filhos(xml, "infDPS/valores/trib/tribFed"), Strings{"vRetIRRF"});
    EXPECT_EQ(Filhos(xml, "infDPS/valores/trib/totTrib"), Strings{"pTotTribSN"});
    EXPECT_EQ(teste::ErrosSchema(xml, xsd100), "") << xml;
  }
  // Only the 1.01 layout has the IBS/CBS group.
  TNFSe n;
  teste::PreencherPrestadorCNPJ(n);
  n.IBSCBS.cIndOp = "100301";
  n.IBSCBS.dest.CNPJCPF = "11222333000181";
  n.IBSCBS.dest.xNome = "Destinatario SA";
  n.IBSCBS.valores.trib.gIBSCBS.CST = cst000;
  n.IBSCBS.valores.trib.gIBSCBS.cClassTrib = "000001";
  const std::string xml = Gerar(n, ve101);
  EXPECT_EQ(Texto(xml, "infDPS/IBSCBS/dest/xNome"), "Destinatario SA");
  EXPECT_EQ(teste::ErrosSchema(xml, xsd101), "") << xml;
}

TEST_F(GravarPadraoNacional, KeyOfAPunctuatedCnpjSeries1Number123) {
  TNFSe n;
  Minima(n);
  n.Prestador.IdentificacaoPrestador.CpfCnpj = "11.222.333/0001-81";
  n.IdentificacaoRps.Numero = "123";
  const std::string xml = Gerar(n);
  const std::string id = "DPS" "3550308" "2" "11222333000181" "00001" "000000000000123";
  TVexaXmlDocument d;
  d.LoadFromXml(xml);
  const TVexaXmlNode* inf = No(d, "infDPS");
  ASSERT_NE(inf, nullptr);
  ASSERT_NE(inf->Attributes()["Id"], nullptr);
  EXPECT_EQ(inf->Attributes()["Id"]->Content(), id);
  EXPECT_EQ(n.InfID.ID, id);
  EXPECT_EQ(id.size(), 45u);
  EXPECT_TRUE(id.ends_with("00001000000000000123"));
  // The elements keep the values as given: no zero filling.
  EXPECT_EQ(Texto(xml, "infDPS/serie"), "1");
  EXPECT_EQ(Texto(xml, "infDPS/nDPS"), "123");
}

TEST_F(GravarPadraoNacional, GerarChaveDPSTable) {
  struct Caso {
    const char *Mun, *Doc, *Serie, *Numero, *Chave;
  } casos[] = {
      {"3550308", "11.222.333/0001-81", "1", "123", "3550308" "2" "11222333000181" "00001" "000000000000123"},
      // Exactly 11 digits: a CPF, inscription kind 1, filled with three zeros.
      {"3550308", "123.456.789-09", "1", "1", "3550308" "1" "00012345678909" "00001" "000000000000001"},
      // Ten digits are no CPF: kind 2.
      {"3550308", "1234567890", "1", "1", "3550308" "2" "00001234567890" "00001" "000000000000001"},
      // Short texts filled, long texts cut to their leftmost characters.
      {"123", "", "", "", "0000123" "2" "00000000000000" "00000" "000000000000000"},
      {"355030899", "112223330001819999", "1234567", "12345678901234567", "3550308" "2" "11222333000181"
                                                                          "12345" "123456789012345"},
      // Texts are trimmed; a series with letters stays in the key.
      {" 3550308 ", "11222333000181", " A1 ", " 42 ", "3550308" "2" "11222333000181" "000A1" "000000000000042"},
      // A CNPJ with letters stays whole: its digits alone would name another CNPJ.
      {"3550308", "12.ABC.345/01DE-35", "1", "1", "3550308" "2" "12ABC34501DE35" "00001" "000000000000001"},
      // Eleven characters with a letter are no CPF.
      {"3550308", "1234567890A", "1", "1", "3550308" "2" "0001234567890A" "00001" "000000000000001"},
      // The number as nDPS carries it: its leading zeros do not count.
      {"3550308", "11222333000181", "1", "0000000000000000123", "3550308" "2" "11222333000181" "00001"
                                                              "000000000000123"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.Doc) + " / " + c.Serie + " / " + c.Numero);
    EXPECT_EQ(TNFSeW_PadraoNacional::GerarChaveDPS(c.Mun, c.Doc, c.Serie, c.Numero), c.Chave);
  }
}

// A series that is no number is refused naming the field (never written as another
// number); a number that holds other than digits is written as stated, with an alert.
TEST_F(GravarPadraoNacional, SeriesAndNumberThatAreNotDigitsRaiseAlerts) {
  TNFSe n;
  Minima(n);
  n.IdentificacaoRps.Serie = "A1";
  n.IdentificacaoRps.Numero = "12B";
  EXPECT_EQ(testsupport::MessageOf<EVexaValorForaDoCampo>([&] { Writer(n)->GerarXml(); }),
            "Campo serie: o valor \"A1\" não é um número inteiro");
  n.IdentificacaoRps.Serie = "1";
  auto w = Writer(n);
  w->GerarXml();
  const std::string xml = w->Document().GetXml();
  EXPECT_EQ(Texto(xml, "infDPS/serie"), "1");
  EXPECT_TRUE(n.InfID.ID.ends_with("00001" "00000000000012B")) << n.InfID.ID;
  const auto& a = w->ListaDeAlertas;
  EXPECT_NE(std::find(a.begin(), a.end(), "TAG:%TAGNIVEL% ID:#1/nDPS() - Conteúdo inválido [12B]."), a.end());
}

// A number of fewer than 15 digits is what the schema takes ([1-9][0-9]{0,14}): no
// alert; a wrong CPF has one, and its place in the document once the alerts are completed.
TEST_F(GravarPadraoNacional, AlertLinesOfAShortNumberAndAWrongCpf) {
  TNFSe n;
  Minima(n);
  n.IdentificacaoRps.Numero = "123";
  n.Prestador.IdentificacaoPrestador.CpfCnpj = "123.456.789-00";
  auto w = Writer(n);
  w->GerarXml();
  EXPECT_EQ(w->ListaDeAlertas, (Strings{"TAG:%TAGNIVEL% ID:#1/CPF(CPF) - Conteúdo inválido."}));
  EXPECT_TRUE(w->ListaDeErros.empty());
  // The document is written all the same.
  EXPECT_EQ(Texto(w->Document().GetXml(), "infDPS/prest/CPF"), "12345678900");
  w->CompletarAlertas();
  EXPECT_EQ(w->ListaDeAlertas, (Strings{"TAG:<DPS><infDPS><prest> ID:#1/CPF(CPF) - Conteúdo inválido."}));
}

// nDPS carries the number as the schema's pattern takes it: no leading zeros; the key
// is the same as for the number without them.
TEST_F(GravarPadraoNacional, NumberWithLeadingZerosIsWrittenWithoutThem) {
  for (const char* numero : {"000123", "123", " 0123 "}) {
    SCOPED_TRACE(numero);
    TNFSe n;
    Minima(n);
    n.IdentificacaoRps.Numero = numero;
    auto w = Writer(n);
    w->GerarXml();
    EXPECT_EQ(Texto(w->Document().GetXml(), "infDPS/nDPS"), "123");
    EXPECT_TRUE(n.InfID.ID.ends_with("00001" "000000000000123")) << n.InfID.ID;
    EXPECT_TRUE(w->ListaDeAlertas.empty()) << w->ListaDeAlertas.front();
  }
  EXPECT_EQ(TNFSeW_PadraoNacional::NumeroDPS("00012B"), "00012B");
  EXPECT_EQ(TNFSeW_PadraoNacional::NumeroDPS("0000"), "");
}

// A taker or intermediary the invoice states anything of (document, NIF, the reason
// for no NIF, CAEPF, municipal registration, phone, e-mail) is written even without a
// name, whose absence the provider refuses before building: it is listed with what the
// DPS cannot carry, naming what the party was given by. One stated by nothing of these
// is not written.
TEST_F(GravarPadraoNacional, IdentifiedPartiesWithoutNameAreWrittenAndListed) {
  struct Caso {
    const char* Nome;
    std::function<void(TNFSe&)> Preencher;
    const char* Grupo;
    Strings Esperados;
    const char* Fora;
  };
  const std::vector<Caso> casos = {
      {"taker by CNPJ", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "11222333000181"; }, "toma",
       Strings{"CNPJ", "xNome"}, "toma/xNome: o tomador informado (CNPJ/CPF) não tem nome"},
      {"taker by CPF", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "123.456.789-09"; }, "toma",
       Strings{"CPF", "xNome"}, "toma/xNome: o tomador informado (CNPJ/CPF) não tem nome"},
      {"taker by NIF", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.Nif = "NIF-1"; }, "toma", Strings{"NIF", "xNome"},
       "toma/xNome: o tomador informado (NIF) não tem nome"},
      {"intermediary by CNPJ", [](TNFSe& n) { n.Intermediario.Identificacao.CpfCnpj = "11222333000181"; }, "interm",
       Strings{"CNPJ", "xNome"}, "interm/xNome: o intermediário informado (CNPJ/CPF) não tem nome"},
      // A foreign taker whose NIF is waived, given by nothing else.
      {"taker by cNaoNIF alone", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.cNaoNIF = tnnDispensado; }, "toma",
       Strings{"cNaoNIF", "xNome"}, "toma/xNome: o tomador informado (cNaoNIF) não tem nome"},
      {"intermediary by its municipal registration alone",
       [](TNFSe& n) { n.Intermediario.Identificacao.InscricaoMunicipal = "998877"; }, "interm",
       Strings{"cNaoNIF", "IM", "xNome"}, "interm/xNome: o intermediário informado (IM) não tem nome"},
      {"taker by e-mail alone", [](TNFSe& n) { n.Tomador.Contato.Email = "t@example.com"; }, "toma",
       Strings{"cNaoNIF", "xNome", "email"}, "toma/xNome: o tomador informado (email) não tem nome"},
      {"taker by phone alone", [](TNFSe& n) { n.Tomador.Contato.Telefone = "11 3333-4444"; }, "toma",
       Strings{"cNaoNIF", "xNome", "fone"}, "toma/xNome: o tomador informado (fone) não tem nome"},
      {"taker by CAEPF and phone", [](TNFSe& n) {
         n.Tomador.IdentificacaoTomador.CAEPF = "12345678901234";
         n.Tomador.Contato.Telefone = "1133334444";
       },
       "toma", Strings{"cNaoNIF", "CAEPF", "xNome", "fone"},
       "toma/xNome: o tomador informado (CAEPF, fone) não tem nome"},
      // A party given by its address alone is a party: it is never left out unnamed.
      {"taker by its address alone",
       [](TNFSe& n) {
         auto& e = n.Tomador.Endereco;
         e.CodigoMunicipio = "3304557";
         e.CEP = "20040020";
         e.Endereco = "Avenida Rio Branco";
         e.Numero = "1";
         e.Bairro = "Centro";
       },
       "toma", Strings{"cNaoNIF", "xNome", "end"}, "toma/xNome: o tomador informado (end) não tem nome"},
      {"intermediary by its district alone", [](TNFSe& n) { n.Intermediario.Endereco.Bairro = "Centro"; }, "interm",
       Strings{"cNaoNIF", "xNome"}, "interm/xNome: o intermediário informado (end) não tem nome"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    TNFSe n;
    Minima(n);
    c.Preencher(n);
    auto w = Writer(n, ve101);
    w->GerarXml();
    EXPECT_EQ(Filhos(w->Document().GetXml(), std::string("infDPS/") + c.Grupo), c.Esperados);
    const auto fora = w->ConteudoForaDoLeiaute();
    ASSERT_EQ(fora.size(), 1u);
    EXPECT_TRUE(fora[0].starts_with(c.Fora)) << fora[0];
  }
}

// The CNPJ and CPF elements that hold letters, by their place in the DPS.
TEST_F(GravarPadraoNacional, DocumentsWithLettersAreListedByPlace) {
  TNFSe n;
  teste::PreencherPrestadorCNPJ(n);
  EXPECT_EQ(TNFSeW_PadraoNacional::DocumentosComLetras(Gerar(n, ve101), ve101), Strings{});
  n.Tomador.IdentificacaoTomador.CpfCnpj = "12.ABC.345/01DE-35";
  n.Intermediario.Identificacao.CpfCnpj = "1234567890A";
  EXPECT_EQ(TNFSeW_PadraoNacional::DocumentosComLetras(Gerar(n, ve101), ve101),
            (Strings{"infDPS/toma/CNPJ: CNPJ com letras, que a versão 1.01 do leiaute nacional não aceita (só dígitos) "
                     "[12ABC34501DE35]",
                     "infDPS/interm/CPF: CPF com letras, que a versão 1.01 do leiaute nacional não aceita (só dígitos) "
                     "[1234567890A]"}));
}

TEST_F(GravarPadraoNacional, UnsetDatesAreEmptyValues) {
  TNFSe n;
  Minima(n);
  n.DataEmissao = 0;
  n.Competencia = 0;
  auto w = Writer(n);
  w->GerarXml();
  const std::string xml = w->Document().GetXml();
  EXPECT_EQ(Texto(xml, "infDPS/dhEmi"), "");
  EXPECT_EQ(Texto(xml, "infDPS/dCompet"), "");
  EXPECT_EQ(w->ListaDeAlertas, (Strings{"TAG:%TAGNIVEL% ID:#1/dhEmi(Data de emissão) - Nenhum valor informado.",
                                        "TAG:%TAGNIVEL% ID:#1/dCompet() - Nenhum valor informado."}));
}

TEST_F(GravarPadraoNacional, IdentificationElements) {
  TNFSe n;
  Minima(n);
  n.cMotivoEmisTI = meEmitidoPorRecusa;
  n.subst.chSubstda = std::string(50, '1');
  n.subst.cMotivo = cmOutros;
  n.subst.xMotivo = "Erro no valor do servico";
  std::string xml = Gerar(n, ve101);
  EXPECT_EQ(Filhos(xml, "infDPS"), (Strings{"tpAmb", "dhEmi", "verAplic", "serie", "nDPS", "dCompet", "tpEmit",
                                            "cMotivoEmisTI", "cLocEmi", "subst", "prest", "serv", "valores"}));
  EXPECT_EQ(Texto(xml, "infDPS/tpAmb"), "2");
  EXPECT_EQ(Texto(xml, "infDPS/dCompet"), "2026-03-10");
  EXPECT_EQ(Texto(xml, "infDPS/cMotivoEmisTI"), "3");
  EXPECT_EQ(Filhos(xml, "infDPS/subst"), (Strings{"chSubstda", "cMotivo", "xMotivo"}));
  EXPECT_EQ(Texto(xml, "infDPS/subst/cMotivo"), "99");
  EXPECT_TRUE(Tem(xml, "<DPS xmlns=\"http://www.sped.fazenda.gov.br/nfse\" versao=\"1.01\">")) << xml;
  // Version 1.00 has no cMotivoEmisTI.
  xml = Gerar(n, ve100);
  EXPECT_EQ(Filhos(xml, "infDPS"), (Strings{"tpAmb", "dhEmi", "verAplic", "serie", "nDPS", "dCompet", "tpEmit",
                                            "cLocEmi", "subst", "prest", "serv", "valores"}));
  EXPECT_TRUE(Tem(xml, "<DPS xmlns=\"http://www.sped.fazenda.gov.br/nfse\" versao=\"1.00\">")) << xml;
}

// dhEmi carries the legal offset of the issuer's municipality at that date (the
// component's municipality, else the provider's; daylight saving included), whatever
// the machine's zone; an offset set by hand wins.
TEST_F(GravarPadraoNacional, IssueTimeTakesTheLegalOffsetOfTheIssuersMunicipality) {
  const TTimeZoneConf antes = [] {
    TTimeZoneConf c;
    c.Assign(TimeZoneConf());
    return c;
  }();
  struct Caso {
    const char* Municipio;
    const char* UF;
    TDateTime Quando;
    const char* dhEmi;
  } casos[] = {
      {"3550308", "SP", EncodeDateTime(2026, 3, 10, 9, 30, 15), "2026-03-10T09:30:15-03:00"},
      {"1302603", "AM", EncodeDateTime(2026, 3, 10, 9, 30, 15), "2026-03-10T09:30:15-04:00"},
      // Eirunepé keeps Acre's time; Fernando de Noronha the islands'.
      {"1301407", "AM", EncodeDateTime(2026, 3, 10, 9, 30, 15), "2026-03-10T09:30:15-05:00"},
      {"2605459", "PE", EncodeDateTime(2026, 3, 10, 9, 30, 15), "2026-03-10T09:30:15-02:00"},
      {"3550308", "SP", EncodeDateTime(2018, 12, 1, 8, 0, 0), "2018-12-01T08:00:00-02:00"},
      {"2927408", "BA", EncodeDateTime(2018, 12, 1, 8, 0, 0), "2018-12-01T08:00:00-03:00"},
  };
  for (const char* zona : {"UTC0", "<+09>-9"}) {
    testsupport::ScopedTZ tz(zona);
    for (const auto modo : {TTimeZoneModoDeteccao::tzSistema, TTimeZoneModoDeteccao::tzQVD}) {
      TimeZoneConf().SetModoDeteccao(modo);
      for (const auto& c : casos) {
        SCOPED_TRACE(std::string(zona) + " " + c.dhEmi);
        TNFSe n;
        Minima(n);
        n.Prestador.Endereco.CodigoMunicipio = c.Municipio;
        n.Prestador.Endereco.UF = c.UF;
        n.DataEmissao = c.Quando;
        EXPECT_EQ(Texto(Gerar(n), "infDPS/dhEmi"), c.dhEmi);
        // The component's municipality stands over the provider's.
        auto w = Writer(n);
        w->CodMunEmit = 2605459;
        w->GerarXml();
        EXPECT_EQ(Texto(w->Document().GetXml(), "infDPS/dhEmi"), DateTimeTodh(c.Quando) + "-02:00");
      }
    }
  }
  TimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
  TimeZoneConf().SetTimeZoneStr("+05:00");
  TNFSe n;
  Minima(n);
  n.Prestador.Endereco.CodigoMunicipio = "2605459";
  n.Prestador.Endereco.UF = "PE";
  EXPECT_EQ(Texto(Gerar(n), "infDPS/dhEmi"), "2026-03-10T09:30:15+05:00");
  TimeZoneConf().Assign(antes);
}

TEST_F(GravarPadraoNacional, PlaceOfIssueFollowsTheIssuer) {
  struct Caso {
    TtpEmit tpEmit;
    const char* cLocEmi;
  } casos[] = {{tePrestador, "3550308"}, {teTomador, "3304557"}, {teIntermediario, "4106902"}};
  for (const auto& c : casos) {
    TNFSe n;
    Minima(n);
    n.tpEmit = c.tpEmit;
    n.Tomador.Endereco.CodigoMunicipio = "3304557";
    n.Intermediario.Endereco.CodigoMunicipio = "4106902";
    EXPECT_EQ(Texto(Gerar(n), "infDPS/cLocEmi"), c.cLocEmi);
  }
}

// Exactly one of CNPJ/CPF, NIF and cNaoNIF, in that order, for every party.
TEST_F(GravarPadraoNacional, PartyIdentificationPrecedence) {
  struct Caso {
    const char *CpfCnpj, *Nif;
    TNaoNIF cNaoNIF;
    Strings Inicio;
    const char* Valor;
  } casos[] = {
      {"11.222.333/0001-81", "X1", tnnDispensado, {"CNPJ", "xNome"}, "11222333000181"},
      {"52998224725", "X1", tnnDispensado, {"CPF", "xNome"}, "52998224725"},
      {"", "X1", tnnDispensado, {"NIF", "xNome"}, "X1"},
      {"", "", tnnNaoExigencia, {"cNaoNIF", "xNome"}, "2"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Inicio.front());
    TNFSe n;
    Minima(n);
    for (TIdentificacao* id : {&n.Prestador.IdentificacaoPrestador, &n.Tomador.IdentificacaoTomador,
                               &n.Intermediario.Identificacao}) {
      id->CpfCnpj = c.CpfCnpj;
      id->Nif = c.Nif;
      id->cNaoNIF = c.cNaoNIF;
    }
    n.Prestador.RazaoSocial = "P";
    n.Tomador.RazaoSocial = "T";
    n.Intermediario.RazaoSocial = "I";
    const std::string xml = Gerar(n);
    for (const char* parte : {"infDPS/prest", "infDPS/toma", "infDPS/interm"}) {
      const Strings f = Filhos(xml, parte);
      EXPECT_EQ(Strings(f.begin(), f.begin() + 2), c.Inicio) << parte;
      EXPECT_EQ(Texto(xml, std::string(parte) + "/" + c.Inicio.front()), c.Valor) << parte;
    }
  }
}

TEST_F(GravarPadraoNacional, PartyBlockOrderAndProviderTaxRegime) {
  TNFSe n;
  Minima(n);
  auto& id = n.Prestador.IdentificacaoPrestador;
  id.CAEPF = "12345678901234";
  id.InscricaoMunicipal = "998877";
  n.Prestador.RazaoSocial = "Prestadora";
  n.Prestador.Contato.Telefone = "11 3333-4444";
  n.Prestador.Contato.Email = "p@example.com";
  n.tpEmit = teTomador;
  n.Prestador.Endereco.Endereco = "Rua A";
  n.Prestador.Endereco.CEP = "01310-100";
  n.OptanteSN = osnOptanteMEEPP;
  n.RegimeApuracaoSN = raFederaisMunicipalforaSN;
  n.RegimeEspecialTributacao = retSociedadeProfissionais;
  std::string xml = Gerar(n);
  EXPECT_EQ(Filhos(xml, "infDPS/prest"),
            (Strings{"CNPJ", "CAEPF", "IM", "xNome", "end", "fone", "email", "regTrib"}));
  EXPECT_EQ(Texto(xml, "infDPS/prest/fone"), "1133334444");
  EXPECT_EQ(Texto(xml, "infDPS/prest/end/endNac/CEP"), "01310100");
  EXPECT_EQ(Filhos(xml, "infDPS/prest/regTrib"), (Strings{"opSimpNac", "regApTribSN", "regEspTrib"}));
  EXPECT_EQ(Texto(xml, "infDPS/prest/regTrib/opSimpNac"), "3");
  EXPECT_EQ(Texto(xml, "infDPS/prest/regTrib/regApTribSN"), "3");
  EXPECT_EQ(Texto(xml, "infDPS/prest/regTrib/regEspTrib"), "6");

  // regApTribSN belongs to ME/EPP only.
  for (TOptanteSN o : {osnNaoOptante, osnOptanteMEI}) {
    n.OptanteSN = o;
    EXPECT_EQ(Filhos(Gerar(n), "infDPS/prest/regTrib"), (Strings{"opSimpNac", "regEspTrib"}));
  }
}

// The optional codes of the DPS are written only when the caller states them: an invoice
// that states PIS/COFINS amounts but no withholding declares none, and an ME/EPP optant
// that never stated its regime declares none; in XML and in INI, and the document stays
// valid against the official schema of each version.
TEST_F(GravarPadraoNacional, OptionalCodesAreWrittenOnlyWhenStated) {
  struct Caso {
    const char* Nome;
    std::function<void(TNFSe&)> Declarar;
    const char* Caminho;  // the element, below infDPS
    const char* Valor;    // its text; "(none)" when left out
    const char* ChaveIni;
    const char* ValorIni;
  };
  const std::vector<Caso> casos = {
      {"withholding not stated", [](TNFSe&) {}, "infDPS/valores/trib/tribFed/piscofins/tpRetPisCofins", "(none)",
       "tpRetPisCofins", ""},
      {"withholding stated: none withheld",
       [](TNFSe& n) { n.Servico.Valores.tribFed.tpRetPisCofins = trpcNenhumRetido; },
       "infDPS/valores/trib/tribFed/piscofins/tpRetPisCofins", "0", "tpRetPisCofins", "0"},
      {"withholding stated: withheld", [](TNFSe& n) { n.Servico.Valores.tribFed.tpRetPisCofins = trpcRetido; },
       "infDPS/valores/trib/tribFed/piscofins/tpRetPisCofins", "1", "tpRetPisCofins", "1"},
      {"ME/EPP regime not stated", [](TNFSe&) {}, "infDPS/prest/regTrib/regApTribSN", "(none)", "RegimeApuracaoSN",
       ""},
      {"ME/EPP regime stated", [](TNFSe& n) { n.RegimeApuracaoSN = raFederaisMunicipalpeloSN; },
       "infDPS/prest/regTrib/regApTribSN", "1", "RegimeApuracaoSN", "1"},
  };
  const auto xsd100 = teste::SchemaDPS("1.00");
  const auto xsd101 = teste::SchemaDPS("1.01");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    TNFSe n;
    Minima(n);
    n.OptanteSN = osnOptanteMEEPP;
    n.Servico.Valores.tribFed = {
        .CST = cst01, .vBCPisCofins = 100, .pAliqPis = 0.65, .pAliqCofins = 3, .vPis = 0.65, .vCofins = 3};
    c.Declarar(n);
    for (TVersaoNFSe versao : {ve100, ve101}) {
      SCOPED_TRACE(VersaoNFSeToStr(versao));
      const std::string xml = Gerar(n, versao);
      EXPECT_EQ(Texto(xml, c.Caminho), c.Valor);
      EXPECT_EQ(Texto(xml, "infDPS/prest/regTrib/opSimpNac"), "3");
      const auto& xsd = versao == ve100 ? xsd100 : xsd101;
      if (!xsd.empty()) {
        EXPECT_EQ(teste::ErrosSchema(xml, xsd), "") << xml;
      }

      // Read back, the DPS declares what it declared, and so does the INI form.
      TNFSe lida;
      Ler(lida, xml);
      EXPECT_EQ(Gerar(lida, versao), xml);
      const std::string ini = Writer(n, versao)->GerarIni();
      EXPECT_NE(ini.find(std::string("\r\n") + c.ChaveIni + "=" + c.ValorIni + "\r\n"), std::string::npos) << ini;
      TNFSe daIni;
      auto r = Reader(daIni, ini);
      r->LerIni();
      EXPECT_EQ(daIni.Servico.Valores.tribFed.tpRetPisCofins, n.Servico.Valores.tribFed.tpRetPisCofins);
      EXPECT_EQ(daIni.RegimeApuracaoSN, n.RegimeApuracaoSN);
      EXPECT_EQ(Gerar(daIni, versao), xml);
    }
  }
}

// Values the service refuses that no rule of the official schema states are listed with
// their place and rule, and the provider refuses the invoice before building it; the
// values it takes are not listed. (What the schema states, the provider checks against
// the schema itself.)
TEST_F(GravarPadraoNacional, ValuesTheServiceRefusesAreListed) {
  struct Caso {
    const char* Nome;
    std::function<void(TNFSe&)> Preencher;
    Strings Fora;
  };
  const std::vector<Caso> casos = {
      {"discount equal to the service value", [](TNFSe& n) { n.Servico.Valores.DescontoIncondicionado = 100; }, {}},
      {"discount above the service value", [](TNFSe& n) { n.Servico.Valores.DescontoIncondicionado = 100.01; },
       {"vDescCondIncond/vDescIncond: o desconto incondicionado (100.01) é maior que o valor do serviço (vServ "
        "100.00)"}},
      {"recipient other than the taker, described",
       [](TNFSe& n) {
         ClassificacaoIBSCBS(n);
         n.IBSCBS.indDest = idTomadorAdquirenteIguais;
         n.IBSCBS.dest.CNPJCPF = "52998224725";
         n.IBSCBS.dest.xNome = "Destinatario";
       },
       {}},
      {"recipient other than the taker, not described",
       [](TNFSe& n) {
         ClassificacaoIBSCBS(n);
         n.IBSCBS.indDest = idTomadorAdquirenteIguais;
       },
       {"IBSCBS/dest: indDest 1 (o destinatário não é o tomador) pede o grupo do destinatário (dest), que não foi "
        "informado (dest.xNome)"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    TNFSe n;
    Minima(n);
    c.Preencher(n);
    EXPECT_EQ(Writer(n, ve101)->ConteudoForaDoLeiaute(), c.Fora);
  }
}

// In 1.01 an address must name its municipality or its country: one written with its
// street alone is listed, for every party; 1.00 takes it.
TEST_F(GravarPadraoNacional, AddressesWithoutAPlaceAreListedWhereTheVersionNeedsOne) {
  TNFSe n;
  Minima(n);
  n.tpEmit = teTomador;
  n.Tomador.RazaoSocial = "Tomador";
  n.Intermediario.RazaoSocial = "Intermediario";
  for (TEndereco* e : {&n.Prestador.Endereco, &n.Tomador.Endereco, &n.Intermediario.Endereco}) {
    e->CodigoMunicipio.clear();
    e->UF = "SP";
    e->Endereco = "Rua A";
    e->Numero = "1";
    e->Bairro = "Centro";
  }
  n.Tomador.Endereco.CodigoMunicipio = "3304557";  // where the taker issues
  n.Tomador.Endereco.CEP = "20040020";
  TDocDeducaoCollectionItem& d = *n.Servico.Valores.DocDeducao.New();
  d.nDoc = "REC-1";
  d.tpDedRed = drMateriais;
  d.dtEmiDoc = EncodeDate(2026, 2, 20);
  d.fornec.RazaoSocial = "Fornecedor";
  d.fornec.Endereco.Endereco = "Rua B";
  d.fornec.Endereco.Numero = "2";
  d.fornec.Endereco.Bairro = "Centro";
  EXPECT_EQ(ElementosFora(Writer(n, ve100)->ConteudoForaDoLeiaute()), Strings{});
  const std::string xml100 = Gerar(n, ve100);
  for (const char* parte : {"infDPS/prest/end", "infDPS/interm/end",
                            "infDPS/valores/vDedRed/documentos/docDedRed/fornec/end"})
    EXPECT_EQ(Filhos(xml100, parte), (Strings{"xLgr", "nro", "xBairro"})) << parte;
  EXPECT_EQ(ElementosFora(Writer(n, ve101)->ConteudoForaDoLeiaute()),
            (Strings{"interm/end/endNac/cMun", "prest/end/endNac/cMun",
                     "vDedRed/documentos/docDedRed[1]/fornec/end/endNac/cMun"}));
  n.Intermediario.Endereco.CodigoPais = 2496;
  EXPECT_EQ(ElementosFora(Writer(n, ve101)->ConteudoForaDoLeiaute()),
            (Strings{"prest/end/endNac/cMun", "vDedRed/documentos/docDedRed[1]/fornec/end/endNac/cMun"}));
}

// Both checks of a written DPS on one reading give what each gives alone.
TEST_F(GravarPadraoNacional, OneReadingGivesTheElementsWithoutValueAndTheDocumentsWithLetters) {
  TNFSe n;
  teste::PreencherPrestadorCNPJ(n);
  n.Tomador.IdentificacaoTomador.CpfCnpj = "12.ABC.345/01DE-35";
  n.Tomador.Endereco.CEP.clear();
  const std::string xml = Gerar(n, ve101);
  Strings vazios, letras;
  TNFSeW_PadraoNacional::ConferirDPS(xml, ve101, &vazios, &letras);
  EXPECT_EQ(vazios, Strings{"infDPS/toma/end/endNac/CEP"});
  EXPECT_EQ(vazios, TNFSeW_PadraoNacional::ElementosSemValor(xml));
  EXPECT_EQ(letras, TNFSeW_PadraoNacional::DocumentosComLetras(xml, ve101));
  ASSERT_EQ(letras.size(), 1u);
  EXPECT_TRUE(letras[0].starts_with("infDPS/toma/CNPJ: ")) << letras[0];
  // Either list may be left out.
  Strings so;
  TNFSeW_PadraoNacional::ConferirDPS(xml, ve101, nullptr, &so);
  EXPECT_EQ(so, letras);
  EXPECT_THROW(TNFSeW_PadraoNacional::ConferirDPS("not xml", ve101, &so, nullptr), std::exception);
}

// When the provider's address is written and which form it takes.
TEST_F(GravarPadraoNacional, ProviderAddressConditions) {
  struct Caso {
    TVersaoNFSe Versao;
    TtpEmit tpEmit;
    const char *Rua, *Municipio, *CEP;
    Strings End;
  } casos[] = {
      {ve100, tePrestador, "Rua A", "3550308", "01310100", kAusente},
      {ve100, teTomador, "", "3550308", "01310100", kAusente},
      {ve100, teTomador, "Rua A", "3550308", "01310100", {"endNac", "xLgr", "nro", "xBairro"}},
      // A municipality without CEP gives neither endNac nor endExt in 1.00; 1.01 needs
      // one of them, so its endNac goes with the CEP it lacks (an empty element).
      {ve100, teTomador, "Rua A", "3550308", "", {"xLgr", "nro", "xBairro"}},
      {ve101, teTomador, "Rua A", "3550308", "", {"endNac", "xLgr", "nro", "xBairro"}},
      // An address that names no place keeps its street, with neither part (1.00).
      {ve100, teIntermediario, "Rua A", "", "", {"xLgr", "nro", "xBairro"}},
      {ve101, teIntermediario, "Rua A", "9999999", "", {"endExt", "xLgr", "nro", "xBairro"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(VersaoNFSeToStr(c.Versao) + "/" + c.Rua + "/" + c.Municipio + "/" + c.CEP);
    TNFSe n;
    Minima(n);
    n.tpEmit = c.tpEmit;
    n.Prestador.Endereco.Endereco = c.Rua;
    n.Prestador.Endereco.CodigoMunicipio = c.Municipio;
    n.Prestador.Endereco.CEP = c.CEP;
    n.Prestador.Endereco.Numero = "1";
    n.Prestador.Endereco.Bairro = "Centro";
    EXPECT_EQ(Filhos(Gerar(n, c.Versao), "infDPS/prest/end"), c.End);
  }
}

// toma and interm identified by a CPF are written, with their name or without it (which
// the provider refuses); their address is written with its municipality or country, or,
// naming neither, with its street alone (as version 1.00 takes it).
TEST_F(GravarPadraoNacional, TakerAndIntermediaryConditions) {
  struct Caso {
    const char *Nome, *Municipio;
    int Pais;
    Strings Grupo, End;
  } casos[] = {
      {"", "3304557", 1058, {"CPF", "xNome", "end"}, {"endNac", "xLgr", "nro", "xBairro"}},
      {"Nome", "", 0, {"CPF", "xNome", "end"}, {"xLgr", "nro", "xBairro"}},
      {"Nome", "3304557", 0, {"CPF", "xNome", "end"}, {"endNac", "xLgr", "nro", "xBairro"}},
      {"Nome", "", 2496, {"CPF", "xNome", "end"}, {"endExt", "xLgr", "nro", "xBairro"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.Nome) + "/" + c.Municipio + "/" + std::to_string(c.Pais));
    TNFSe n;
    Minima(n);
    for (auto [ident, nome, end] :
         {std::tuple{&n.Tomador.IdentificacaoTomador, &n.Tomador.RazaoSocial, &n.Tomador.Endereco},
          std::tuple{&n.Intermediario.Identificacao, &n.Intermediario.RazaoSocial, &n.Intermediario.Endereco}}) {
      ident->CpfCnpj = "52998224725";
      *nome = c.Nome;
      end->CodigoMunicipio = c.Municipio;
      end->CodigoPais = c.Pais;
      end->CEP = "20040020";
      end->Endereco = "Rua B";
      end->Numero = "2";
      end->Bairro = "Centro";
    }
    const std::string xml = Gerar(n);
    for (const std::string parte : {"infDPS/toma", "infDPS/interm"}) {
      EXPECT_EQ(Filhos(xml, parte), c.Grupo) << parte;
      EXPECT_EQ(Filhos(xml, parte + "/end"), c.End) << parte;
    }
  }
}

// A party abroad is written "endExt" whatever form its invoice took: the municipality
// code for abroad (9999999), the UF "EX" or the taker's TomadorExterior; an address with a
// Brazilian municipality code stays "endNac" whatever its country says.
TEST_F(GravarPadraoNacional, PartyAbroadIsWrittenEndExt) {
  struct Caso {
    const char* Nome;
    const char *Municipio, *UF;
    int Pais;
    TnfseSimNao Exterior;
    const char* Forma;
    const char* cPais;
  } casos[] = {
      {"abroad code, country, TomadorExterior", "9999999", "NY", 2496, snSim, "endExt", "US"},
      {"abroad code and country", "9999999", "NY", 2496, snNao, "endExt", "US"},
      {"UF EX", "9999999", "EX", 6289, snNao, "endExt", "GB"},
      {"a municipality code and another country", "3304557", "RJ", 2496, snNao, "endNac", ""},
      {"TomadorExterior alone", "3304557", "RJ", 2496, snSim, "endExt", "US"},
      {"Brazilian address", "3304557", "RJ", 1058, snNao, "endNac", ""},
      {"Brazilian address without country", "3304557", "RJ", 0, snNao, "endNac", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Nome);
    TNFSe n;
    Minima(n);
    auto& t = n.Tomador;
    t.IdentificacaoTomador.Nif = "N1";
    t.RazaoSocial = "Buyer";
    t.TomadorExterior = c.Exterior;
    t.Endereco.CodigoMunicipio = c.Municipio;
    t.Endereco.UF = c.UF;
    t.Endereco.CodigoPais = c.Pais;
    t.Endereco.CEP = "20040020";
    t.Endereco.xMunicipio = "Cidade";
    t.Endereco.Endereco = "Rua";
    t.Endereco.Numero = "1";
    t.Endereco.Bairro = "Bairro";
    for (TVersaoNFSe v : {ve100, ve101}) {
      const std::string xml = Gerar(n, v);
      EXPECT_EQ(Filhos(xml, "infDPS/toma/end").front(), c.Forma);
      if (std::string(c.Forma) == "endExt") {
        EXPECT_EQ(Texto(xml, "infDPS/toma/end/endExt/cPais"), c.cPais);
        EXPECT_EQ(Texto(xml, "infDPS/toma/end/endExt/cEndPost"), "20040020");
        EXPECT_EQ(Texto(xml, "infDPS/toma/end/endExt/xEstProvReg"), c.UF);
      } else {
        EXPECT_EQ(Texto(xml, "infDPS/toma/end/endNac/cMun"), c.Municipio);
      }
    }
    // The same rules for the intermediary, which has no TomadorExterior.
    if (c.Exterior == snSim) continue;
    n.Intermediario.RazaoSocial = "Broker";
    n.Intermediario.Identificacao.Nif = "N2";
    n.Intermediario.Endereco = t.Endereco;
    EXPECT_EQ(Filhos(Gerar(n, ve101), "infDPS/interm/end").front(), c.Forma);
  }
}

TEST_F(GravarPadraoNacional, ForeignAddressOfAPartyCarriesItsCountry) {
  struct Caso {
    int Pais;
    const char* cPais;
  } casos[] = {{1058, "BR"}, {2496, "US"}, {9999, "ZZ"}};
  for (const auto& c : casos) {
    TNFSe n;
    Minima(n);
    n.Tomador.IdentificacaoTomador.Nif = "N1";
    n.Tomador.RazaoSocial = "Buyer";
    n.Tomador.Endereco.CodigoPais = c.Pais;
    n.Tomador.Endereco.CEP = "10001";
    n.Tomador.Endereco.xMunicipio = "Cidade";
    n.Tomador.Endereco.UF = "Estado";
    const std::string xml = Gerar(n);
    EXPECT_EQ(Filhos(xml, "infDPS/toma/end/endExt"), (Strings{"cPais", "cEndPost", "xCidade", "xEstProvReg"}));
    EXPECT_EQ(Texto(xml, "infDPS/toma/end/endExt/cPais"), c.cPais);
    EXPECT_EQ(Texto(xml, "infDPS/toma/end/endExt/cEndPost"), "10001");
  }
}

TEST_F(GravarPadraoNacional, ServiceCodesAndDescriptionLineBreaks) {
  TNFSe n;
  Minima(n);
  n.Servico.Discriminacao = "linha 1;linha 2";
  n.Servico.CodigoInterContr = "INT-1";
  std::string xml = Gerar(n);
  EXPECT_EQ(Texto(xml, "infDPS/serv/cServ/xDescServ"), "linha 1|linha 2");
  EXPECT_EQ(Filhos(xml, "infDPS/serv/cServ"), (Strings{"cTribNac", "xDescServ", "cIntContrib"}));
  EXPECT_EQ(Filhos(xml, "infDPS/serv"), (Strings{"locPrest", "cServ"}));
  EXPECT_EQ(Filhos(xml, "infDPS/serv/locPrest"), (Strings{"cLocPrestacao"}));
  // Real line breaks (CR LF, CR, LF) are line breaks too: the provider's "|", never the
  // component's marker ";" that the text filter would put in their place.
  n.Servico.Discriminacao = "linha 1\r\nlinha 2\rlinha 3\nlinha 4;linha 5";
  EXPECT_EQ(Texto(Gerar(n), "infDPS/serv/cServ/xDescServ"), "linha 1|linha 2|linha 3|linha 4|linha 5");
  n.Servico.Discriminacao = "linha 1;linha 2";

  // A service abroad names its country instead of a municipality.
  n.Servico.CodigoMunicipio = "";
  n.Servico.CodigoPais = 1058;
  xml = Gerar(n);
  EXPECT_EQ(Filhos(xml, "infDPS/serv/locPrest"), (Strings{"cPaisPrestacao"}));
  EXPECT_EQ(Texto(xml, "infDPS/serv/locPrest/cPaisPrestacao"), "BR");
}

TEST_F(GravarPadraoNacional, ForeignTradeLeaseTollRoadAndComplementaryInformation) {
  TNFSe n;
  Minima(n);
  auto& s = n.Servico;
  s.comExt.tpMoeda = 32;
  s.comExt.mdPrestacao = mpConsumoBrasil;
  s.comExt.nDI = "DI1";
  s.Locacao.extensao = "120";
  s.Locacao.nPostes = 4;
  s.ExplRod.categVeic = cvCaminhao;
  s.ExplRod.placa = "ABC1234";
  s.infoCompl.docRef = "Contrato 9";
  // Without a foreign-currency value, extension or axles the groups are left out.
  std::string xml = Gerar(n);
  EXPECT_EQ(Filhos(xml, "infDPS/serv"), (Strings{"locPrest", "cServ", "lsadppu", "infoCompl"}));
  EXPECT_EQ(Filhos(xml, "infDPS/serv/lsadppu"), (Strings{"categ", "objeto", "extensao", "nPostes"}));
  EXPECT_EQ(Filhos(xml, "infDPS/serv/infoCompl"), (Strings{"docRef"}));

  s.comExt.vServMoeda = 99.9;
  s.ExplRod.nEixos = 3;
  xml = Gerar(n);
  EXPECT_EQ(Filhos(xml, "infDPS/serv"),
            (Strings{"locPrest", "cServ", "comExt", "lsadppu", "explRod", "infoCompl"}));
  EXPECT_EQ(Filhos(xml, "infDPS/serv/comExt"), (Strings{"mdPrestacao", "vincPrest", "tpMoeda", "vServMoeda",
                                                        "mecAFComexP", "mecAFComexT", "movTempBens", "nDI", "mdic"}));
  EXPECT_EQ(Texto(xml, "infDPS/serv/comExt/tpMoeda"), "032");
  EXPECT_EQ(Texto(xml, "infDPS/serv/comExt/vServMoeda"), "99.90");
  EXPECT_EQ(Texto(xml, "infDPS/serv/comExt/mdPrestacao"), "2");
  EXPECT_EQ(Filhos(xml, "infDPS/serv/explRod"),
            (Strings{"categVeic", "nEixos", "rodagem", "sentido", "placa", "codAcessoPed", "codContrato"}));
  EXPECT_EQ(Texto(xml, "infDPS/serv/explRod/categVeic"), "02");
  // Version 1.01 has neither the lease of public ways nor the toll road.
  EXPECT_EQ(Filhos(Gerar(n, ve101), "infDPS/serv"), (Strings{"locPrest", "cServ", "comExt", "infoCompl"}));
}

// 1.00: one child of obra, the first that applies; 1.01: the fiscal registration
// beside the code or, without it, the address.
TEST_F(GravarPadraoNacional, ConstructionWorkPrecedence) {
  struct Caso {
    const char *Insc, *Codigo, *CEP, *Rua;
    Strings Obra100, Obra101;
  } casos[] = {
      {"INSC1", "OBRA1", "01310100", "Rua", {"inscImobFisc"}, {"inscImobFisc", "cObra"}},
      {"INSC1", "", "01310100", "Rua", {"inscImobFisc"}, {"inscImobFisc", "end"}},
      // Alone it is not a DPS of 1.01 (ConteudoForaDoLeiaute says so).
      {"INSC1", "", "", "", {"inscImobFisc"}, {"inscImobFisc"}},
      {"", "OBRA1", "01310100", "Rua", {"cObra"}, {"cObra"}},
      {"", "", "01310100", "", {"end"}, {"end"}},
      {"", "", "", "Rua", {"end"}, {"end"}},
      {"", "", "", "", kAusente, kAusente},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.Insc) + "/" + c.Codigo + "/" + c.CEP + "/" + c.Rua);
    TNFSe n;
    Minima(n);
    auto& o = n.ConstrucaoCivil;
    o.inscImobFisc = c.Insc;
    o.CodigoObra = c.Codigo;
    o.Endereco.CEP = c.CEP;
    o.Endereco.Endereco = c.Rua;
    EXPECT_EQ(Filhos(Gerar(n, ve100), "infDPS/serv/obra"), c.Obra100);
    EXPECT_EQ(Filhos(Gerar(n, ve101), "infDPS/serv/obra"), c.Obra101);
  }
}

// The address of a place of service: national (CEP) unless the place is abroad.
TEST_F(GravarPadraoNacional, PlaceAddressIsForeignOnlyAbroad) {
  struct Caso {
    int Pais;
    const char* UF;
    Strings End;
  } casos[] = {
      {0, "SP", {"CEP", "xLgr", "nro", "xBairro"}},
      {0, " rj ", {"CEP", "xLgr", "nro", "xBairro"}},
      {0, "", {"CEP", "xLgr", "nro", "xBairro"}},
      {1058, "Lisboa", {"CEP", "xLgr", "nro", "xBairro"}},
      {0, "EX", {"endExt", "xLgr", "nro", "xBairro"}},
      {0, "Ontario", {"endExt", "xLgr", "nro", "xBairro"}},
      {2496, "SP", {"endExt", "xLgr", "nro", "xBairro"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.Pais) + "/" + c.UF);
    TNFSe n;
    Minima(n);
    for (TEndereco* e : {&n.ConstrucaoCivil.Endereco, &n.Servico.Evento.Endereco}) {
      e->CodigoPais = c.Pais;
      e->UF = c.UF;
      e->CEP = "01310-100";
      e->xMunicipio = "Cidade";
      e->Endereco = "Rua";
      e->Numero = "1";
      e->Bairro = "Bairro";
    }
    n.Servico.Evento.xNome = "Evento";
    const std::string xml = Gerar(n);
    EXPECT_EQ(Filhos(xml, "infDPS/serv/obra/end"), c.End);
    EXPECT_EQ(Filhos(xml, "infDPS/serv/atvEvento/end"), c.End);
    if (c.End.front() == "CEP") {
      EXPECT_EQ(Texto(xml, "infDPS/serv/obra/end/CEP"), "01310100");
    } else {
      EXPECT_EQ(Filhos(xml, "infDPS/serv/obra/end/endExt"), (Strings{"cEndPost", "xCidade", "xEstProvReg"}));
      EXPECT_EQ(Texto(xml, "infDPS/serv/obra/end/endExt/cEndPost"), "01310-100");
    }
  }
}

// Version 1.00 names the event's elements "desc" / "id", later versions "xNome" /
// "idAtvEvt"; without an identifier the place's address is written.
TEST_F(GravarPadraoNacional, EventByLayoutVersion) {
  TNFSe n;
  Minima(n);
  auto& e = n.Servico.Evento;
  e.xNome = "Congresso";
  e.dtIni = EncodeDate(2026, 4, 1);
  e.dtFim = EncodeDate(2026, 4, 3);
  e.idAtvEvt = "EVT1";
  std::string xml = Gerar(n, ve100);
  EXPECT_EQ(Filhos(xml, "infDPS/serv/atvEvento"), (Strings{"desc", "dtIni", "dtFim", "id"}));
  EXPECT_EQ(Texto(xml, "infDPS/serv/atvEvento/dtFim"), "2026-04-03");
  xml = Gerar(n, ve101);
  EXPECT_EQ(Filhos(xml, "infDPS/serv/atvEvento"), (Strings{"xNome", "dtIni", "dtFim", "idAtvEvt"}));
  e.idAtvEvt.clear();
  e.Endereco.CEP = "70000000";
  EXPECT_EQ(Filhos(Gerar(n, ve101), "infDPS/serv/atvEvento"), (Strings{"xNome", "dtIni", "dtFim", "end"}));
  e.xNome.clear();
  EXPECT_EQ(Filhos(Gerar(n), "infDPS/serv/atvEvento"), kAusente);
}

TEST_F(GravarPadraoNacional, ServiceValueAndDiscounts) {
  TNFSe n;
  Minima(n);
  n.Servico.Valores.ValorServicos = 0;
  // Both schema versions require vServ: a zero is written.
  std::string xml = Gerar(n);
  EXPECT_EQ(Filhos(xml, "infDPS/valores"), (Strings{"vServPrest", "trib"}));
  EXPECT_EQ(Filhos(xml, "infDPS/valores/vServPrest"), (Strings{"vServ"}));
  EXPECT_EQ(Texto(xml, "infDPS/valores/vServPrest/vServ"), "0.00");
  // A negative discount is written as stated (the schema refuses it), never left out.
  n.Servico.Valores.DescontoCondicionado = -5;
  xml = Gerar(n);
  EXPECT_EQ(Filhos(xml, "infDPS/valores"), (Strings{"vServPrest", "vDescCondIncond", "trib"}));
  EXPECT_EQ(Texto(xml, "infDPS/valores/vDescCondIncond/vDescCond"), "-5.00");
  n.Servico.Valores.ValorRecebido = 90;
  n.Servico.Valores.DescontoCondicionado = 0;
  n.Servico.Valores.DescontoIncondicionado = 1.5;
  xml = Gerar(n);
  EXPECT_EQ(Filhos(xml, "infDPS/valores/vServPrest"), (Strings{"vReceb", "vServ"}));
  EXPECT_EQ(Filhos(xml, "infDPS/valores/vDescCondIncond"), (Strings{"vDescIncond"}));
}

// One child of vDedRed: pDR, else vDR, else the documents.
TEST_F(GravarPadraoNacional, DeductionPrecedence) {
  struct Caso {
    double Aliquota, Valor;
    int Documentos;
    Strings DedRed;
    const char* Valor1;
  } casos[] = {
      {5, 100, 2, {"pDR"}, "5.00"},
      {0, 100, 2, {"vDR"}, "100.00"},
      {-1, -1, 2, {"documentos"}, ""},
      {0, 0, 0, kAusente, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.DedRed.front());
    TNFSe n;
    Minima(n);
    auto& v = n.Servico.Valores;
    v.AliquotaDeducoes = c.Aliquota;
    v.ValorDeducoes = c.Valor;
    for (int i = 0; i < c.Documentos; ++i) v.DocDeducao.New()->nDoc = "D" + std::to_string(i);
    const std::string xml = Gerar(n);
    EXPECT_EQ(Filhos(xml, "infDPS/valores/vDedRed"), c.DedRed);
    if (*c.Valor1) {
      EXPECT_EQ(Texto(xml, "infDPS/valores/vDedRed/" + c.DedRed.front()), c.Valor1);
    }
  }
}

// The reference of a deduction document: the first that is filled; without any, an
// empty nDoc (the schema needs a reference, so no such DPS is sent).
TEST_F(GravarPadraoNacional, DeductionDocumentReferencePrecedence) {
  TNFSe n;
  Minima(n);
  auto& lista = n.Servico.Valores.DocDeducao;
  auto* d = lista.New();  // every reference
  d->chNFSe = std::string(50, '1');
  d->chNFe = std::string(44, '2');
  d->NFSeMun.cMunNFSeMun = "3550308";
  d->NFNFS.nNFS = "1234567";
  d->nDocFisc = "F1";
  d->nDoc = "D1";
  d = lista.New();
  d->chNFe = std::string(44, '2');
  d->NFSeMun.cMunNFSeMun = "3550308";
  d->nDoc = "D1";
  d = lista.New();
  d->NFSeMun.cMunNFSeMun = "3550308";
  d->NFSeMun.nNFSeMun = "000000000000001";
  d->NFSeMun.cVerifNFSeMun = "AB12";
  d->NFNFS.nNFS = "1234567";
  d = lista.New();
  d->NFNFS.nNFS = "1234567";
  d->nDocFisc = "F1";
  d = lista.New();
  d->nDocFisc = "F1";
  d->nDoc = "D1";
  d = lista.New();
  d->nDoc = "D1";
  d->xDescOutDed = "Outra";
  // A supplier without a name is not written (the provider refuses such a DPS first).
  d->fornec.Identificacao.CpfCnpj = "52998224725";
  lista.New();                                       // no reference at all
  d = lista.New();
  d->nDoc = "D2";
  d->fornec.RazaoSocial = "Fornecedor";
  d->fornec.Identificacao.CpfCnpj = "52998224725";
  d->fornec.Endereco.CodigoMunicipio = "3550308";
  d->fornec.Endereco.CEP = "01001000";

  TVexaXmlDocument doc;
  doc.LoadFromXml(Gerar(n));
  const TVexaXmlNode* docs = No(doc, "infDPS/valores/vDedRed/documentos");
  ASSERT_NE(docs, nullptr);
  const Strings resto{"tpDedRed", "dtEmiDoc", "vDedutivelRedutivel", "vDeducaoReducao"};
  auto com = [&](std::initializer_list<std::string> inicio, Strings fim = {}) {
    Strings r(inicio);
    r.insert(r.end(), resto.begin(), resto.end());
    r.insert(r.end(), fim.begin(), fim.end());
    return r;
  };
  const std::vector<Strings> esperado{
      com({"chNFSe"}),   com({"chNFe"}),
      com({"NFSeMun"}),  com({"NFNFS"}),
      com({"nDocFisc"}), Strings{"nDoc", "tpDedRed", "xDescOutDed", "dtEmiDoc", "vDedutivelRedutivel",
                                 "vDeducaoReducao"},
      com({"nDoc"}),     com({"nDoc"}, {"fornec"}),
  };
  ASSERT_EQ(docs->Childrens().Count(), static_cast<int>(esperado.size()));
  for (int i = 0; i < docs->Childrens().Count(); ++i) {
    Strings f;
    for (const TVexaXmlNode* c : docs->Childrens()[i]->Childrens()) f.push_back(c->LocalName());
    EXPECT_EQ(f, esperado[static_cast<size_t>(i)]) << "document " << i;
  }
  EXPECT_EQ(docs->Childrens()[6]->Childrens()[0]->Content(), "");
  const TVexaXmlNode* mun = docs->Childrens()[2]->Childrens().FindAnyNs("NFSeMun");
  ASSERT_NE(mun, nullptr);
  EXPECT_EQ(mun->Childrens().Count(), 3);
  const TVexaXmlNode* fornec = docs->Childrens()[7]->Childrens().FindAnyNs("fornec");
  ASSERT_NE(fornec, nullptr);
  EXPECT_EQ(fornec->Childrens()[2]->LocalName(), "end");
}

TEST_F(GravarPadraoNacional, MoreThanAThousandDeductionDocumentsAreWrittenWithAnAlert) {
  TNFSe n;
  Minima(n);
  auto documentos = [](TNFSe& nota, int Quantos) {
    for (int i = 0; i < Quantos; ++i) {
      auto* d = nota.Servico.Valores.DocDeducao.New();
      d->nDoc = "D" + std::to_string(i);
      d->tpDedRed = drOutrasDeducoes;
      d->dtEmiDoc = EncodeDate(2026, 1, 5);
    }
  };
  documentos(n, 1001);
  auto w = Writer(n);
  w->GerarXml();
  TVexaXmlDocument d;
  d.LoadFromXml(w->Document().GetXml());
  EXPECT_EQ(No(d, "infDPS/valores/vDedRed/documentos")->Childrens().Count(), 1001);
  EXPECT_EQ(w->ListaDeAlertas,
            (Strings{"TAG:%TAGNIVEL% ID:#1/docDedRed() - Número de ocorrências maior que o máximo permitido - "
                     "Máximo 1000."}));

  TNFSe mil;
  Minima(mil);
  documentos(mil, 1000);
  auto w2 = Writer(mil);
  w2->GerarXml();
  EXPECT_TRUE(w2->ListaDeAlertas.empty());
}

// The municipal taxation: its order and the benefit's kind depend on the version.
TEST_F(GravarPadraoNacional, MunicipalTaxationByLayoutVersion) {
  TNFSe n;
  Minima(n);
  auto& m = n.Servico.Valores.tribMun;
  m.tribISSQN = tiImunidade;
  m.tpImunidade = timTemplos;
  m.cPaisResult = 2496;
  m.nBM = "12345678901234";
  m.tpBM = tbIsencao;
  m.nProcesso = std::string(30, '7');
  m.tpSusp = tsProcessoAdm;
  m.pAliq = 3;
  m.tpRetISSQN = trRetidoPeloIntermediario;
  std::string xml = Gerar(n, ve100);
  EXPECT_EQ(Filhos(xml, "infDPS/valores/trib/tribMun"), (Strings{"tribISSQN", "cPaisResult", "BM", "exigSusp",
                                                                 "tpImunidade", "pAliq", "tpRetISSQN"}));
  EXPECT_EQ(Filhos(xml, "infDPS/valores/trib/tribMun/BM"), (Strings{"tpBM", "nBM", "pRedBCBM"}));
  EXPECT_EQ(Texto(xml, "infDPS/valores/trib/tribMun/BM/pRedBCBM"), "0.00");
  EXPECT_EQ(Texto(xml, "infDPS/valores/trib/tribMun/cPaisResult"), "US");
  EXPECT_EQ(Texto(xml, "infDPS/valores/trib/tribMun/tpImunidade"), "2");
  EXPECT_EQ(Texto(xml, "infDPS/valores/trib/tribMun/tpRetISSQN"), "3");
  EXPECT_EQ(Filhos(xml, "infDPS/valores/trib/tribMun/exigSusp"), (Strings{"tpSusp", "nProcesso"}));

  m.vRedBCBM = 25;
  xml = Gerar(n, ve101);
  EXPECT_EQ(Filhos(xml, "infDPS/valores/trib/tribMun"), (Strings{"tribISSQN", "cPaisResult", "tpImunidade",
                                                                 "exigSusp", "BM", "tpRetISSQN", "pAliq"}));
  EXPECT_EQ(Filhos(xml, "infDPS/valores/trib/tribMun/BM"), (Strings{"nBM", "vRedBCBM"}));

  // No immunity kind unless the operation is immune; no country of result at 0.
  m.tribISSQN = tiExportacao;
  m.cPaisResult = 0;
  m.nBM.clear();
  m.nProcesso.clear();
  m.pAliq = 0;
  EXPECT_EQ(Filhos(Gerar(n), "infDPS/valores/trib/tribMun"), (Strings{"tribISSQN", "tpRetISSQN"}));
}

TEST_F(GravarPadraoNacional, FederalTaxationConditions) {
  struct Caso {
    const char* Nome;
    void (*Preencher)(TtribFed&);
    Strings TribFed;
  } casos[] = {
      {"nothing", [](TtribFed&) {}, kAusente},
      {"negative only", [](TtribFed& f) { f.vRetCP = -1; }, kAusente},
      {"IRRF only", [](TtribFed& f) { f.vRetIRRF = 15; }, {"vRetIRRF"}},
      {"PIS only", [](TtribFed& f) { f.vPis = 6.5; }, {"piscofins"}},
      {"all", [](TtribFed& f) {
         f.pAliqCofins = 3;
         f.vRetCP = 1;
         f.vRetIRRF = 2;
         f.vRetCSLL = 3;
       },
       {"piscofins", "vRetCP", "vRetIRRF", "vRetCSLL"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Nome);
    TNFSe n;
    Minima(n);
    c.Preencher(n.Servico.Valores.tribFed);
    EXPECT_EQ(Filhos(Gerar(n), "infDPS/valores/trib/tribFed"), c.TribFed);
  }
  TNFSe n;
  Minima(n);
  n.Servico.Valores.tribFed.vPis = 6.5;
  n.Servico.Valores.tribFed.CST = cst06;
  n.Servico.Valores.tribFed.tpRetPisCofins = trpcNenhum;
  const std::string xml = Gerar(n);
  EXPECT_EQ(Filhos(xml, "infDPS/valores/trib/tribFed/piscofins"), (Strings{"CST", "vPis"}));
  EXPECT_EQ(Texto(xml, "infDPS/valores/trib/tribFed/piscofins/CST"), "06");
}

// One child of totTrib: the amounts, else the rates, else the Simples rate, else the
// indicator.
TEST_F(GravarPadraoNacional, TotalTaxesPrecedence) {
  struct Caso {
    double vFed, pFed, pSN;
    TindTotTrib ind;
    Strings TotTrib;
    const char *Caminho, *Valor;
  } casos[] = {
      {10, 5, 2, indSim, {"vTotTrib"}, "vTotTrib/vTotTribFed", "10.00"},
      {0, 5, 2, indSim, {"pTotTrib"}, "pTotTrib/pTotTribEst", "0.00"},
      {0, 0, 2, indSim, {"pTotTribSN"}, "pTotTribSN", "2.00"},
      {0, 0, 2, indNao, {"indTotTrib"}, "indTotTrib", "0"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.TotTrib.front());
    TNFSe n;
    Minima(n);
    auto& t = n.Servico.Valores.totTrib;
    t.vTotTribFed = c.vFed;
    t.pTotTribFed = c.pFed;
    t.pTotTribSN = c.pSN;
    t.indTotTrib = c.ind;
    const std::string xml = Gerar(n);
    EXPECT_EQ(Filhos(xml, "infDPS/valores/trib/totTrib"), c.TotTrib);
    EXPECT_EQ(Texto(xml, std::string("infDPS/valores/trib/totTrib/") + c.Caminho), c.Valor);
  }
}

// The IBS/CBS group goes whenever its classification, its operation indicator, a
// recipient or a property is filled (recipient and property stay optional); version
// 1.00 never has it.
TEST_F(GravarPadraoNacional, IbsCbsGroupCondition) {
  struct Caso {
    const char* Nome;
    void (*Preencher)(TIBSCBSDPS&);
    bool Escrito;
  } casos[] = {
      {"nothing", [](TIBSCBSDPS&) {}, false},
      {"other fields only",
       [](TIBSCBSDPS& g) {
         g.tpEnteGov = tcgUniao;
         g.dest.CNPJCPF = "11222333000181";
         g.imovel.ender.xLgr = "Rua";
       },
       false},
      {"cIndOp only", [](TIBSCBSDPS& g) { g.cIndOp = "100301"; }, true},
      {"CST only", [](TIBSCBSDPS& g) { g.valores.trib.gIBSCBS.CST = cst000; }, true},
      {"cClassTrib only", [](TIBSCBSDPS& g) { g.valores.trib.gIBSCBS.cClassTrib = "000001"; }, true},
      {"recipient", [](TIBSCBSDPS& g) { g.dest.xNome = "Destinatario"; }, true},
      {"property CIB", [](TIBSCBSDPS& g) { g.imovel.cCIB = "12345678"; }, true},
      {"property CEP", [](TIBSCBSDPS& g) { g.imovel.ender.CEP = "01310100"; }, true},
      {"property abroad", [](TIBSCBSDPS& g) { g.imovel.ender.endExt.cEndPost = "10001"; }, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Nome);
    TNFSe n;
    Minima(n);
    c.Preencher(n.IBSCBS);
    EXPECT_EQ(TNFSeW_PadraoNacional::TemIBSCBS(n.IBSCBS), c.Escrito);
    EXPECT_EQ(Filhos(Gerar(n, ve101), "infDPS").back() == "IBSCBS", c.Escrito);
    EXPECT_EQ(Filhos(Gerar(n, ve100), "infDPS").back(), "valores");
  }
}

TEST_F(GravarPadraoNacional, IdentifierAttributeComesFromTheProvider) {
  TNFSe n;
  Minima(n);
  p->GetConfigGeral().Identificador = "";
  std::string xml = Gerar(n);
  EXPECT_TRUE(Tem(xml, "<infDPS>")) << xml;
  p->GetConfigGeral().Identificador = "ID";
  xml = Gerar(n);
  EXPECT_TRUE(Tem(xml, "<infDPS ID=\"DPS3550308")) << xml;
}

TEST_F(GravarPadraoNacional, WriterNeedsAnInvoiceAndAProvider) {
  auto w = TNFSeWClass::Criar<TNFSeW_PadraoNacional>(nullptr);
  TNFSe n;
  w->NFSe = &n;
  EXPECT_THROW(w->GerarXml(), EVexaNFSeException);
  auto w2 = TNFSeWClass::Criar<TNFSeW_PadraoNacional>(p);
  EXPECT_THROW(w2->GerarXml(), EVexaNFSeException);
}

// A second run of the same writer starts from a clean document and alert list.
TEST_F(GravarPadraoNacional, WritingTwiceGivesTheSameDocument) {
  TNFSe n;
  teste::PreencherPrestadorCNPJ(n);
  auto w = Writer(n);
  w->GerarXml();
  const std::string primeiro = w->Document().GetXml();
  const auto alertas = w->ListaDeAlertas;
  w->GerarXml();
  EXPECT_EQ(w->Document().GetXml(), primeiro);
  EXPECT_EQ(w->ListaDeAlertas, alertas);
}

// ---------------------------------------------------------------------------
// What each version can carry

// What an invoice states that its version cannot carry is listed (and given as alerts),
// and the element is never written; everything else fits.
TEST_F(GravarPadraoNacional, ContentsTheLayoutVersionCannotCarry) {
  struct Caso {
    const char* Nome;
    TVersaoNFSe Versao;
    void (*Preencher)(TNFSe&);
    Strings Fora;
    const char* Ausente;  // an element the document must not hold ("" for none)
  } casos[] = {
      {"plain invoice, 1.00", ve100, [](TNFSe&) {}, {}, ""},
      {"plain invoice, 1.01", ve101, [](TNFSe&) {}, {}, ""},
      {"IBS/CBS, 1.00", ve100, ClassificacaoIBSCBS, {"IBSCBS"}, "<IBSCBS>"},
      {"IBS/CBS, 1.01", ve101, ClassificacaoIBSCBS, {}, ""},
      {"issue reason, 1.00", ve100, [](TNFSe& n) { n.cMotivoEmisTI = meImportacao; }, {"cMotivoEmisTI"},
       "<cMotivoEmisTI>"},
      {"issue reason, 1.01", ve101, [](TNFSe& n) { n.cMotivoEmisTI = meImportacao; }, {}, ""},
      {"lease of public ways, 1.01", ve101, [](TNFSe& n) { n.Servico.Locacao.extensao = "120"; }, {"lsadppu"},
       "<lsadppu>"},
      {"lease of public ways, 1.00", ve100,
       [](TNFSe& n) {
         n.Servico.Locacao.extensao = "120";
         n.Servico.Locacao.categ = cLocacao;
         n.Servico.Locacao.objeto = oPostes;
       },
       {}, ""},
      {"toll road, 1.01", ve101, [](TNFSe& n) { n.Servico.ExplRod.nEixos = 2; }, {"explRod"}, "<explRod>"},
      {"toll road, 1.00", ve100,
       [](TNFSe& n) {
         n.Servico.ExplRod.nEixos = 2;
         n.Servico.ExplRod.rodagem = trDupla;
       },
       {}, ""},
      {"fiscal registration alone, 1.01", ve101, [](TNFSe& n) { n.ConstrucaoCivil.inscImobFisc = "IMOB1"; },
       {"obra"}, ""},
      {"fiscal registration and code, 1.01", ve101,
       [](TNFSe& n) {
         n.ConstrucaoCivil.inscImobFisc = "IMOB1";
         n.ConstrucaoCivil.CodigoObra = "OBRA1";
       },
       {}, ""},
      {"fiscal registration alone, 1.00", ve100, [](TNFSe& n) { n.ConstrucaoCivil.inscImobFisc = "IMOB1"; }, {}, ""},
      {"regime without a national code, 1.00", ve100,
       [](TNFSe& n) { n.RegimeEspecialTributacao = retMicroempresarioEmpresaPP; }, {"regEspTrib"}, ""},
      {"regime without a national code, 1.01", ve101,
       [](TNFSe& n) { n.RegimeEspecialTributacao = retMicroempresarioEmpresaPP; }, {"regEspTrib"}, ""},
      {"IBS/CBS in a version that is not the standard's", ve202, ClassificacaoIBSCBS, {"versao"}, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Nome);
    TNFSe n;
    Minima(n);
    c.Preencher(n);
    auto w = Writer(n, c.Versao);
    const auto fora = w->ConteudoForaDoLeiaute();
    EXPECT_EQ(ElementosFora(fora), c.Fora);
    ASSERT_TRUE(w->GerarXml());
    const std::string xml = w->Document().GetXml();
    // Each line is an alert of the writer, on its element.
    for (const std::string& l : fora) {
      const std::string elemento = l.substr(0, l.find(": "));
      const std::string motivo = l.substr(l.find(": ") + 2);
      EXPECT_TRUE(std::any_of(w->ListaDeAlertas.begin(), w->ListaDeAlertas.end(), [&](const std::string& a) {
        return Tem(a, "/" + elemento + "(") && Tem(a, motivo);
      })) << l;
    }
    if (*c.Ausente) {
      EXPECT_FALSE(Tem(xml, c.Ausente)) << xml;
    }
  }

  // The lines name the version and what to do.
  TNFSe n;
  Minima(n);
  ClassificacaoIBSCBS(n);
  n.RegimeEspecialTributacao = retMicroempresarioEmpresaPP;
  EXPECT_EQ(Writer(n, ve100)->ConteudoForaDoLeiaute(),
            (Strings{"IBSCBS: o grupo do IBS e da CBS não existe na versão 1.00 do leiaute nacional (só a partir da "
                     "versão 1.01)",
                     "regEspTrib: o Regime Especial de Tributação do ISSQN informado não tem código na versão 1.00 do "
                     "leiaute nacional (o Simples Nacional e o MEI vão em opSimpNac)"}));
  // A regime without a code is an empty element: the provider sends no such DPS.
  const std::string xml = Gerar(n, ve101);
  EXPECT_EQ(Texto(xml, "infDPS/prest/regTrib/regEspTrib"), "");
  EXPECT_EQ(TNFSeW_PadraoNacional::ElementosSemValor(xml), Strings{"infDPS/prest/regTrib/regEspTrib"});
}

TEST_F(GravarPadraoNacional, ElementsWithoutValueAreFoundAtAnyDepth) {
  EXPECT_EQ(TNFSeW_PadraoNacional::ElementosSemValor(
                "<DPS xmlns=\"http://www.sped.fazenda.gov.br/nfse\"><infDPS Id=\"x\"><a>1</a><b/>"
                "<c><d> </d><e>0</e></c><f><g><h>x</h></g></f><i></i></infDPS></DPS>"),
            (Strings{"infDPS/b", "infDPS/c/d", "infDPS/i"}));
  EXPECT_EQ(TNFSeW_PadraoNacional::ElementosSemValor("<DPS><infDPS><a>1</a></infDPS></DPS>"), Strings{});
  EXPECT_THROW(TNFSeW_PadraoNacional::ElementosSemValor("not xml"), std::exception);
}

// ---------------------------------------------------------------------------
// A varied set of invoices, each valid against the official schema of its version

void RegimeNormal(TNFSe& n) {
  teste::PreencherPrestadorCNPJ(n);
  n.OptanteSN = osnNaoOptante;
  n.RegimeEspecialTributacao = retNenhum;
  auto& t = n.Servico.Valores.totTrib;
  t = TtotTrib{};
  t.vTotTribFed = 150;
  t.vTotTribMun = 37.5;
}

void SimplesMEEPP(TNFSe& n) {
  teste::PreencherPrestadorCNPJ(n);
  n.OptanteSN = osnOptanteMEEPP;
  n.RegimeApuracaoSN = raFederaisMunicipalpeloSN;
  n.RegimeEspecialTributacao = retNenhum;
  auto& t = n.Servico.Valores.totTrib;
  t = TtotTrib{};
  t.indTotTrib = indSim;
  t.pTotTribSN = 6;
}

void SimplesMEI(TNFSe& n) {
  SimplesMEEPP(n);
  n.OptanteSN = osnOptanteMEI;
}

// A taker abroad in the form the ABRASF layouts give it (municipality 9999999, a
// country and TomadorExterior) and an exported service.
void TomadorEstrangeiro(TNFSe& n) {
  RegimeNormal(n);
  auto& t = n.Tomador;
  t.IdentificacaoTomador.CpfCnpj.clear();
  t.IdentificacaoTomador.Nif = "987654321";
  t.RazaoSocial = "Foreign Buyer Inc";
  t.TomadorExterior = snSim;
  t.Endereco.CodigoMunicipio = "9999999";
  t.Endereco.CodigoPais = 2496;
  t.Endereco.CEP = "10001";
  t.Endereco.xMunicipio = "New York";
  t.Endereco.UF = "NY";
  t.Endereco.Endereco = "Fifth Avenue";
  t.Endereco.Numero = "350";
  t.Endereco.Complemento.clear();
  t.Endereco.Bairro = "Manhattan";
  auto& v = n.Servico.Valores;
  v.tribMun.tribISSQN = tiExportacao;
  v.tribMun.cPaisResult = 2496;
  v.tribMun.pAliq = 0;
  auto& c = n.Servico.comExt;
  c.mdPrestacao = mpTransfronteirico;
  c.vincPrest = vpSemVinculo;
  c.tpMoeda = 220;
  c.vServMoeda = 300;
}

void ObraComCodigo(TNFSe& n) {
  RegimeNormal(n);
  n.Servico.ItemListaServico = "070201";
  n.ConstrucaoCivil.CodigoObra = "CNO123456789";
  n.ConstrucaoCivil.inscImobFisc = "IMOB-778899";
}

void ObraComEndereco(TNFSe& n) {
  RegimeNormal(n);
  n.Servico.ItemListaServico = "070201";
  auto& e = n.ConstrucaoCivil.Endereco;
  e.CEP = "04538-133";
  e.UF = "SP";
  e.Endereco = "Avenida Brigadeiro Faria Lima";
  e.Numero = "3000";
  e.Bairro = "Itaim Bibi";
}

void DeducaoEmValor(TNFSe& n) {
  RegimeNormal(n);
  n.Servico.Valores.ValorDeducoes = 200;
}

void DeducaoEmPercentual(TNFSe& n) {
  RegimeNormal(n);
  n.Servico.Valores.AliquotaDeducoes = 12.5;
}

void RetencoesFederais(TNFSe& n) {
  RegimeNormal(n);
  auto& f = n.Servico.Valores.tribFed;
  f.CST = cst01;
  f.vBCPisCofins = 1490.5;
  f.pAliqPis = 0.65;
  f.pAliqCofins = 3;
  f.vPis = 9.69;
  f.vCofins = 44.72;
  f.tpRetPisCofins = trpcRetido;
  f.vRetCP = 163.96;
  f.vRetIRRF = 22.36;
  f.vRetCSLL = 14.91;
  n.Servico.Valores.tribMun.tpRetISSQN = trRetidoPeloTomador;
}

void Substituicao(TNFSe& n) {
  RegimeNormal(n);
  n.subst.chSubstda = "35503082211222333000181000000000000126030000000001";
  n.subst.cMotivo = cmOutros;
  n.subst.xMotivo = "Correcao do valor do servico";
}

void IBSCBSSemDestinatarioNemImovel(TNFSe& n) {
  RegimeNormal(n);
  ClassificacaoIBSCBS(n);
}

void IBSCBSComDestinatario(TNFSe& n) {
  IBSCBSSemDestinatarioNemImovel(n);
  auto& d = n.IBSCBS.dest;
  n.IBSCBS.indDest = idTomadorAdquirenteIguais;
  d.CNPJCPF = "11444777000161";
  d.xNome = "Destinataria Exemplo SA";
  d.ender.endNac.cMun = 3304557;
  d.ender.endNac.CEP = "20040020";
  d.ender.xLgr = "Avenida Rio Branco";
  d.ender.nro = "1";
  d.ender.xBairro = "Centro";
}

void IBSCBSComImovel(TNFSe& n) {
  IBSCBSSemDestinatarioNemImovel(n);
  auto& i = n.IBSCBS.imovel;
  i.inscImobFisc = "IMOB-1";
  i.ender.CEP = "01310100";
  i.ender.xLgr = "Avenida Paulista";
  i.ender.nro = "900";
  i.ender.xBairro = "Bela Vista";
}

void IBSCBSComCodigoDoImovel(TNFSe& n) {
  IBSCBSSemDestinatarioNemImovel(n);
  n.IBSCBS.imovel.cCIB = "12345678";
}

struct Variada {
  const char* Nome;
  void (*Preencher)(TNFSe&);
  bool Em100;  // whether version 1.00 can carry it
};

const std::vector<Variada>& Variadas() {
  static const std::vector<Variada> v{
      {"regime normal", RegimeNormal, true},
      {"Simples Nacional ME/EPP", SimplesMEEPP, true},
      {"Simples Nacional MEI", SimplesMEI, true},
      {"foreign taker", TomadorEstrangeiro, true},
      {"construction work by code", ObraComCodigo, true},
      {"construction work by address", ObraComEndereco, true},
      {"deduction documents", teste::PreencherDeducoes, true},
      {"deduction amount", DeducaoEmValor, true},
      {"deduction rate", DeducaoEmPercentual, true},
      {"federal withholdings", RetencoesFederais, true},
      {"substitution", Substituicao, true},
      {"IBS/CBS without recipient or property", IBSCBSSemDestinatarioNemImovel, false},
      {"IBS/CBS with a recipient", IBSCBSComDestinatario, false},
      {"IBS/CBS with a property address", IBSCBSComImovel, false},
      {"IBS/CBS with a property code", IBSCBSComCodigoDoImovel, false},
  };
  return v;
}

// Every invoice of the set that its version can carry gives a DPS with no element
// left empty, valid against the official schema of the version, and read and written
// again it is the same document.
TEST_F(GravarPadraoNacional, VariedInvoicesAreValidAgainstTheSchemaOfTheirVersion) {
  const auto xsd100 = teste::SchemaDPS("1.00");
  const auto xsd101 = teste::SchemaDPS("1.01");
  for (const Variada& k : Variadas()) {
    for (TVersaoNFSe versao : {ve100, ve101}) {
      SCOPED_TRACE(std::string(k.Nome) + ", " + VersaoNFSeToStr(versao));
      TNFSe n;
      k.Preencher(n);
      auto w = Writer(n, versao);
      if (versao == ve100 && !k.Em100) {
        EXPECT_EQ(ElementosFora(w->ConteudoForaDoLeiaute()), Strings{"IBSCBS"});
        continue;
      }
      EXPECT_EQ(w->ConteudoForaDoLeiaute(), Strings{});
      w->GerarXml();
      const std::string xml = w->Document().GetXml();
      EXPECT_EQ(TNFSeW_PadraoNacional::ElementosSemValor(xml), Strings{}) << xml;
      if (!xsd100.empty() && !xsd101.empty()) {
        EXPECT_EQ(teste::ErrosSchema(xml, versao == ve100 ? xsd100 : xsd101), "") << xml;
      }
      TNFSe lida;
      Ler(lida, xml);
      EXPECT_EQ(Gerar(lida, versao), xml);
    }
  }
  // The set covers what it is named after.
  TNFSe n;
  TomadorEstrangeiro(n);
  EXPECT_EQ(Filhos(Gerar(n, ve101), "infDPS/toma/end"), (Strings{"endExt", "xLgr", "nro", "xBairro"}));
  TNFSe ibs;
  IBSCBSSemDestinatarioNemImovel(ibs);
  // indFinal only when stated.
  EXPECT_EQ(Filhos(Gerar(ibs, ve101), "infDPS/IBSCBS"), (Strings{"finNFSe", "cIndOp", "indDest", "valores"}));
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
