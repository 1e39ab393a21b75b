/*
 * Checks the XML text that TNFSeW_ABRASFv2 produces for a service invoice, and the alerts it
 * collects on the way. A test fills a TNFSe, makes a writer for one layout version and provider,
 * sets switches on it, calls GerarXml and then compares the text, the child names of an element or
 * ListaDeAlertas. The writer reads the invoice during GerarXml and also changes it, so switches
 * and fields have to be set before that call and the ids looked at after it. Small derived writers
 * and a derived provider show which decisions a family may replace. The 2.04 tests also check the
 * result against the official schema when it is at hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ABRASFv2TestSupport.hpp"
#include "TestSupport.hpp"
#include "TestXmllint.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using testsupport::ReadFile;
using testsupport::SourceDir;

// This is a plain search in the raw text, so a tag written with a prefix or an attribute does not
// match its bare form, and a longer name that contains the fragment does.
bool Tem(const std::string& xml, const std::string& trecho) { return xml.find(trecho) != std::string::npos; }

// Names of the direct children of the first element named Nome, in order.
std::vector<std::string> Filhos(const std::string& xml, const std::string& Caminho) {
  // The path starts below the root, so the outer Rps is not part of it.
  // "InfDeclaracaoPrestacaoServico/Rps" is cut at 0..29 and 30..33, and each piece is looked up
  // among the children of the node found before, whatever its namespace. The nodes belong to d,
  // which is why names are copied into strings before it goes away.
  TVexaXmlDocument d;
  d.LoadFromXml(xml);
  const TVexaXmlNode* no = d.Root();
  size_t ini = 0;
  while (no && ini < Caminho.size()) {
    size_t fim = Caminho.find('/', ini);
    if (fim == std::string::npos) fim = Caminho.size();
    no = no->Childrens().FindAnyNs(Caminho.substr(ini, fim - ini));
    // Skips the slash. After the last piece ini is one past the length of the path, which ends the
    // loop.
    ini = fim + 1;
  }
  std::vector<std::string> r;
  // A piece that was not found leaves no null, and the result is an empty list, so a comparison
  // with expected names fails with a readable message instead of crashing. A found element without
  // children gives the same empty list.
  if (no)
    for (const TVexaXmlNode* f : no->Childrens()) r.push_back(f->LocalName());
  return r;
}

// Keeps only the alerts about missing values, in the order they were raised, so alerts of another
// kind do not disturb the comparisons that use it.
std::vector<std::string> AlertasSemValor(const TNFSeWClass& w) {
  std::vector<std::string> r;
  for (const auto& a : w.ListaDeAlertas)
    if (Tem(a, "Nenhum valor informado")) r.push_back(a);
  return r;
}

// GoogleTest builds a new fixture object for every test, so what a test changes in the fixture's
// own members does not reach the next one.
class GravarABRASFv2 : public ::testing::Test, public teste::ABRASFv2Base {};

TEST_F(GravarABRASFv2, GoldenMinimalAndFullInvoices) {
  TNFSe minima, completa;
  teste::PreencherMinima(minima);
  teste::PreencherCompleta(completa);
  auto w1 = Writer(minima);
  // The return value is asserted before anything is compared, because text from a failed run would
  // only add misleading differences.
  ASSERT_TRUE(w1->GerarXml());
  auto w2 = Writer(completa);
  ASSERT_TRUE(w2->GerarXml());

  const auto pasta = SourceDir() / "tests/nfse/abrasf/golden";
  // Trim on both sides makes a final line break in the golden file irrelevant. Everything between
  // the ends must match byte for byte, so any change in order, format or spacing means the golden
  // file has to change too.
  EXPECT_EQ(Trim(Xml(*w1)), Trim(ReadFile(pasta / "abrasfv2_rps_minima.xml")));
  EXPECT_EQ(Trim(Xml(*w2)), Trim(ReadFile(pasta / "abrasfv2_rps_completa.xml")));
  // The message after << is evaluated only when the check fails, that is when the list has an
  // entry, so front() is never called on an empty list.
  EXPECT_TRUE(w1->ListaDeAlertas.empty()) << w1->ListaDeAlertas.front();
  EXPECT_TRUE(w2->ListaDeAlertas.empty()) << w2->ListaDeAlertas.front();
  // Writing changes the invoice: the RPS id and the RPS issue date.
  EXPECT_EQ(completa.InfID.ID, "Rps_1234NF");
  EXPECT_EQ(completa.DataEmissaoRps, completa.DataEmissao);
}

TEST_F(GravarABRASFv2, EmptyInvoiceGivesRequiredElementsAndDefaultValueAlerts) {
  TNFSe n;
  // The number is the one field filled in, because without it the whole inner Rps group is left
  // out, as GroupsLeftOutOrReduced shows.
  n.IdentificacaoRps.Numero = "7";
  auto w = Writer(n);
  ASSERT_TRUE(w->GerarXml());
  const std::string xml = Xml(*w);

  // The provider group is expected even though it holds no data, while the taker, intermediary and
  // construction groups disappear when empty.
  EXPECT_EQ(Filhos(xml, "InfDeclaracaoPrestacaoServico"),
            (std::vector<std::string>{"Rps", "Competencia", "Servico", "Prestador", "OptanteSimplesNacional",
                                      "IncentivoFiscal"}));
  EXPECT_EQ(Filhos(xml, "InfDeclaracaoPrestacaoServico/Rps"),
            (std::vector<std::string>{"IdentificacaoRps", "DataEmissao", "Status"}));
  EXPECT_EQ(Filhos(xml, "InfDeclaracaoPrestacaoServico/Rps/IdentificacaoRps"),
            (std::vector<std::string>{"Numero", "Serie", "Tipo"}));
  // The base code tables give a text to every coded field (ResponsavelRetencao "1").
  EXPECT_EQ(Filhos(xml, "InfDeclaracaoPrestacaoServico/Servico"),
            (std::vector<std::string>{"Valores", "IssRetido", "ResponsavelRetencao", "ItemListaServico",
                                      "Discriminacao", "CodigoMunicipio", "ExigibilidadeISS"}));
  EXPECT_EQ(Filhos(xml, "InfDeclaracaoPrestacaoServico/Servico/Valores"),
            (std::vector<std::string>{"ValorServicos"}));
  // An amount of zero counts as a value and is written as 0.00. Missing texts and dates, checked
  // next, keep their required element with nothing inside.
  EXPECT_TRUE(Tem(xml, "<ValorServicos>0.00</ValorServicos>"));
  EXPECT_TRUE(Tem(xml, "<Serie></Serie>")) << xml;
  EXPECT_TRUE(Tem(xml, "<Competencia></Competencia>"));
  EXPECT_TRUE(Tem(xml, "<Discriminacao></Discriminacao>"));

  // One "Nenhum valor informado" per empty required element.
  const std::vector<std::string> esperados = {
      "TAG:%TAGNIVEL% ID:#2/Serie(Serie do RPS) - Nenhum valor informado.",
      "TAG:%TAGNIVEL% ID:#4/DataEmissao(Data e Hora de Emissão) - Nenhum valor informado.",
      "TAG:%TAGNIVEL% ID:#4/Competencia(Data e Hora de Emissão) - Nenhum valor informado.",
      "TAG:%TAGNIVEL% ID:#32/Discriminacao(Discriminação do Serviço) - Nenhum valor informado.",
      "TAG:%TAGNIVEL% ID:#33/CodigoMunicipio(Código IBGE do município) - Nenhum valor informado.",
      "TAG:%TAGNIVEL% ID:#34/Cpf(CPF) - Nenhum valor informado.",
  };
  // The whole list is compared, so a further alert, a lost one or a changed order fails.
  // %TAGNIVEL% is expected literally in the text, and ValorServicos is absent from the list
  // because its zero is written out.
  EXPECT_EQ(AlertasSemValor(*w), esperados);
}

TEST_F(GravarABRASFv2, RateFormats) {
  // One rate per row, with the provider parameters that shape it. The fraction 0.05 and the
  // percentage 5 must give the same text: 5.0000 by default and 0.0500 with Dividir100.
  // Aliquota2Casas changes only the decimals, giving 5.00.
  struct Caso {
    const char* params;
    double aliquota;
    const char* esperado;
  };
  const Caso casos[] = {
      {"", 0.05, "<Aliquota>5.0000</Aliquota>"},
      {"Dividir100:1", 0.05, "<Aliquota>0.0500</Aliquota>"},
      {"", 5, "<Aliquota>5.0000</Aliquota>"},
      {"Dividir100:1", 5, "<Aliquota>0.0500</Aliquota>"},
      {"Aliquota2Casas:1", 0.05, "<Aliquota>5.00</Aliquota>"},
      {"", 0, ""},  // optional and empty: left out
  };
  for (const auto& c : casos) {
    TNFSe n;
    teste::PreencherMinima(n);
    n.Servico.Valores.Aliquota = c.aliquota;
    // The parameters do not go to the writer directly. They are set on the provider, and the
    // writer takes them from there.
    auto w = Writer(n, ve202, Provedor(c.params));
    w->GerarXml();
    const std::string xml = Xml(*w);
    // An empty expected text means that the element must be missing. Searching for "" would
    // succeed in any document, so that row needs its own check.
    if (*c.esperado) {
      EXPECT_TRUE(Tem(xml, c.esperado)) << c.params << " " << c.aliquota << "\n" << xml;
    } else {
      EXPECT_FALSE(Tem(xml, "<Aliquota>")) << xml;
    }
  }
}

// Each version's schema decides the rate's decimals: four up to 2.02, two from 2.03.
TEST_F(GravarABRASFv2, RateDecimalsByVersion) {
  // The value 2.345678 tells rounding from cutting in both formats: four decimals give 2.3457 and
  // two give 2.35, where cutting would give 2.3456 and 2.34.
  const std::pair<TVersaoNFSe, const char*> casos[] = {{ve201, "<Aliquota>2.3457</Aliquota>"},
                                                       {ve202, "<Aliquota>2.3457</Aliquota>"},
                                                       {ve203, "<Aliquota>2.35</Aliquota>"},
                                                       {ve204, "<Aliquota>2.35</Aliquota>"}};
  for (const auto& [versao, esperado] : casos) {
    TNFSe n;
    teste::PreencherMinima(n);
    n.Servico.Valores.Aliquota = 2.345678;
    n.Servico.Valores.AliquotaPis = 0.654321;
    auto w = Writer(n, versao);
    // Setting the switch to 1 has the PIS rate written as well, so the test covers a second rate
    // that must follow the same version rule.
    w->NrOcorrAliquotaPis = 1;
    w->GerarXml();
    const std::string xml = Xml(*w);
    EXPECT_TRUE(Tem(xml, esperado)) << int(versao) << "\n" << xml;
    // The comparison relies on the versions being declared in ascending order. 0.654321 becomes
    // 0.65 from 2.03 on and 0.6543 before.
    EXPECT_TRUE(Tem(xml, versao >= ve203 ? "<AliquotaPis>0.65</AliquotaPis>" : "<AliquotaPis>0.6543</AliquotaPis>"))
        << xml;
  }
}

// What a family chose in its Configuracao stands against the version rules, and a
// family overriding ConfiguracaoVersao changes any of them.
class TNFSeW_FamiliaVersao : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  // The test sets this after the writer has been created and it still takes effect, so
  // ConfiguracaoVersao has to run inside GerarXml and not during construction.
  bool QuatroCasas = false;
  void Configuracao() override {
    TNFSeW_ABRASFv2::Configuracao();
    TagTomador = "Tomador";  // set, but the class's default: 2.04 renames it
  }
  // The inherited rules run first and the family's values follow. In the reverse order the
  // inherited call could put the two decimals and the foreign address of 2.04 back.
  void ConfiguracaoVersao() override {
    TNFSeW_ABRASFv2::ConfiguracaoVersao();
    if (QuatroCasas) FormatoAliq = tcDe4;
    GerarEnderecoExterior = false;
  }
};

TEST_F(GravarABRASFv2, FamiliesChangeTheVersionRules) {
  TNFSe n;
  teste::PreencherCompleta(n);
  n.Servico.Valores.Aliquota = 2.345678;
  {
    auto w = Writer(n, ve204);
    // The name differs from the class default, so the 2.04 rename leaves it alone. In the same way
    // tcDe3 survives the version's two decimals: 2.345678 comes out as 2.346, not 2.35.
    w->TagTomador = "Cliente";  // a family's own name
    w->FormatoAliq = tcDe3;
    w->GerarXml();
    const std::string xml = Xml(*w);
    EXPECT_TRUE(Tem(xml, "<Cliente><IdentificacaoTomador>")) << xml;
    EXPECT_TRUE(Tem(xml, "<Aliquota>2.346</Aliquota>")) << xml;
  }
  {
    auto w = Writer<TNFSeW_FamiliaVersao>(n, ve204);
    w->QuatroCasas = true;
    // The state is changed after the writer was made, which works because the invoice is read only
    // in GerarXml. With "EX" version 2.04 would write EnderecoExterior, but the family has turned
    // that off and the ordinary Endereco must appear.
    n.Tomador.Endereco.UF = "EX";
    w->GerarXml();
    const std::string xml = Xml(*w);
    EXPECT_TRUE(Tem(xml, "<TomadorServico><IdentificacaoTomador>")) << xml;
    EXPECT_TRUE(Tem(xml, "<Aliquota>2.3457</Aliquota>")) << xml;
    EXPECT_TRUE(Tem(xml, "<Endereco><Endereco>Rua das Flores</Endereco>")) << xml;
  }
}

TEST_F(GravarABRASFv2, ForeignTakerByVersion) {
  // Fills a taker abroad: the state "EX", a foreign tax number and a country code. The same data
  // go through three versions, so the differences below come from the version rules alone, apart
  // from the municipality code added for 2.03.
  auto preencher = [](TNFSe& n) {
    teste::PreencherMinima(n);
    n.Tomador.RazaoSocial = "John Smith";
    n.Tomador.IdentificacaoTomador.Nif = "NIF-778";
    n.Tomador.Endereco.Endereco = "5th Avenue 100, New York";
    n.Tomador.Endereco.UF = "EX";
    n.Tomador.Endereco.CodigoPais = 249;
  };
  {
    TNFSe n;
    preencher(n);
    auto w = Writer(n, ve204);
    w->GerarXml();
    const std::string xml = Xml(*w);
    // 2.04 names the taker group "TomadorServico".
    EXPECT_EQ(Filhos(xml, "InfDeclaracaoPrestacaoServico/TomadorServico"),
              (std::vector<std::string>{"NifTomador", "RazaoSocial", "EnderecoExterior"}));
    EXPECT_TRUE(Tem(xml, "<EnderecoExterior><CodigoPais>0249</CodigoPais><EnderecoCompletoExterior>5th Avenue 100, "
                         "New York</EnderecoCompletoExterior></EnderecoExterior>"))
        << xml;
    EXPECT_TRUE(Tem(xml, "<NifTomador>NIF-778</NifTomador>"));
  }
  {
    // 2.03 carries the NIF but the ordinary address, without the state "EX" that its
    // schema does not know.
    TNFSe n;
    preencher(n);
    // With the default country switch CodigoPais is written only beside the municipality code
    // 9999999, as the table in TakerCountryCodeSwitch shows. Without this line the last expected
    // child would be missing.
    n.Tomador.Endereco.CodigoMunicipio = "9999999";
    auto w = Writer(n, ve203);
    w->GerarXml();
    const std::string xml = Xml(*w);
    EXPECT_EQ(Filhos(xml, "InfDeclaracaoPrestacaoServico/Tomador"),
              (std::vector<std::string>{"NifTomador", "RazaoSocial", "Endereco"}));
    EXPECT_EQ(Filhos(xml, "InfDeclaracaoPrestacaoServico/Tomador/Endereco"),
              (std::vector<std::string>{"Endereco", "CodigoMunicipio", "CodigoPais"}))
        << xml;
  }
  {
    TNFSe n;
    preencher(n);
    auto w = Writer(n, ve202);
    // The version rules run in GerarXml, after this assignment, so in 2.02 they set the switch
    // back to false. The last check of this block reads the switch itself to prove it.
    w->GerarTagNifTomador = true;  // the version rule overrides it
    w->GerarXml();
    const std::string xml = Xml(*w);
    EXPECT_EQ(Filhos(xml, "InfDeclaracaoPrestacaoServico/Tomador"),
              (std::vector<std::string>{"RazaoSocial", "Endereco"}));
    EXPECT_TRUE(Tem(xml, "<Endereco><Endereco>5th Avenue 100, New York</Endereco><Uf>EX</Uf></Endereco>")) << xml;
    EXPECT_FALSE(w->GerarTagNifTomador);
  }
}

TEST_F(GravarABRASFv2, IntermediaryMunicipalityOnlyFrom203) {
  for (TVersaoNFSe v : {ve202, ve203, ve204}) {
    TNFSe n;
    teste::PreencherCompleta(n);
    auto w = Writer(n, v);
    w->GerarXml();
    // The closing Intermediario tag is part of the searched text, so a municipality code in the
    // service or in the taker's address cannot satisfy the check by accident.
    EXPECT_EQ(Tem(Xml(*w), "<CodigoMunicipio>4205407</CodigoMunicipio></Intermediario>"), v != ve202) << int(v);
    // The version rule acts through the switch: -1 suppresses the element and 1 has it written.
    EXPECT_EQ(w->NrOcorrCodigoMunicInterm, v == ve202 ? -1 : 1);
  }
}

TEST_F(GravarABRASFv2, TakerCountryCodeSwitch) {
  // The rows pin down the three settings of the switch. With 0 the country appears only for
  // municipality 9999999 and a country other than zero. With 1 it appears for a domestic
  // municipality too, and zero is written as 0000. With -1 it is left out even for a foreign
  // address.
  struct Caso {
    const char* municipio;
    int pais;
    int nrOcorr;
    const char* esperado;  // "" = no CodigoPais in the address
  };
  const Caso casos[] = {
      {"9999999", 249, 0, "<CodigoPais>0249</CodigoPais>"},
      {"9999999", 0, 0, ""},
      {"4205407", 249, 0, ""},
      {"4205407", 0, 1, "<CodigoPais>0000</CodigoPais>"},
      {"4205407", 249, 1, "<CodigoPais>0249</CodigoPais>"},
      {"9999999", 249, -1, ""},
  };
  for (const auto& c : casos) {
    TNFSe n;
    teste::PreencherMinima(n);
    n.Tomador.RazaoSocial = "Tomador";
    n.Tomador.Endereco.Endereco = "Rua A";
    n.Tomador.Endereco.CodigoMunicipio = c.municipio;
    n.Tomador.Endereco.CodigoPais = c.pais;
    auto w = Writer(n);
    w->NrOcorrCodigoPaisTomador = c.nrOcorr;
    w->GerarXml();
    const auto filhos = Filhos(Xml(*w), "InfDeclaracaoPrestacaoServico/Tomador/Endereco");
    // Presence is judged from the children of the address, because CodigoPais can also occur in
    // the service group. The text search afterwards checks the padding to four digits, 249 to
    // 0249.
    const bool temPais = std::find(filhos.begin(), filhos.end(), "CodigoPais") != filhos.end();
    EXPECT_EQ(temPais, *c.esperado != 0) << c.municipio << " " << c.pais << " " << c.nrOcorr;
    if (*c.esperado) {
      EXPECT_TRUE(Tem(Xml(*w), c.esperado));
    }
  }
}

TEST_F(GravarABRASFv2, GroupsLeftOutOrReduced) {
  {
    // No RPS number: no inner Rps, and the declaration id keeps "Dec_".
    TNFSe n;
    teste::PreencherMinima(n);
    n.IdentificacaoRps.Numero.clear();
    auto w = Writer(n);
    w->GerarXml();
    EXPECT_EQ(Filhos(Xml(*w), "InfDeclaracaoPrestacaoServico").front(), "Competencia");
    EXPECT_EQ(n.InfID.ID, "Dec_A");
    EXPECT_TRUE(Tem(Xml(*w), "<InfDeclaracaoPrestacaoServico Id=\"Dec_A\">"));
  }
  {
    TNFSe n;
    teste::PreencherCompleta(n);
    auto w = Writer(n);
    // Turning this switch off reduces the service group to its amounts, even though the complete
    // invoice fills the other fields.
    w->GerarTagServicos = false;
    w->GerarXml();
    EXPECT_EQ(Filhos(Xml(*w), "InfDeclaracaoPrestacaoServico/Servico"), (std::vector<std::string>{"Valores"}));
  }
  {
    // A taker with only a municipal registration gives no taker group.
    TNFSe n;
    teste::PreencherMinima(n);
    n.Tomador.IdentificacaoTomador.InscricaoMunicipal = "123";
    auto w = Writer(n);
    w->GerarXml();
    // The search covers both names of the group, Tomador and TomadorServico, since one contains
    // the other.
    EXPECT_FALSE(Tem(Xml(*w), "Tomador"));
  }
  {
    TNFSe n;
    teste::PreencherMinima(n);
    // Either field alone is enough to open the construction group. The one that is missing is left
    // out without an alert, which this block and the next check from both sides.
    n.ConstrucaoCivil.Art = "ART1";
    auto w = Writer(n);
    w->GerarXml();
    EXPECT_TRUE(Tem(Xml(*w), "<ConstrucaoCivil><Art>ART1</Art></ConstrucaoCivil>"));
    EXPECT_TRUE(w->ListaDeAlertas.empty());
  }
  {
    TNFSe n;
    teste::PreencherMinima(n);
    n.ConstrucaoCivil.CodigoObra = "OB1";
    auto w = Writer(n);
    w->GerarXml();
    EXPECT_TRUE(Tem(Xml(*w), "<ConstrucaoCivil><CodigoObra>OB1</CodigoObra></ConstrucaoCivil>"));
    EXPECT_TRUE(w->ListaDeAlertas.empty());
  }
}

TEST_F(GravarABRASFv2, CompetenceFormats) {
  {
    TNFSe n;
    teste::PreencherMinima(n);
    // A date of zero stands for no date. The element is required, so the result is one alert and
    // not an omitted group.
    n.Competencia = 0;
    auto w = Writer(n);
    w->GerarXml();
    // Asserted rather than expected, because the next line reads the first entry.
    ASSERT_EQ(AlertasSemValor(*w).size(), 1u);
    // The alert for the issue date carries the same description, "Data e Hora de Emissão", so only
    // the element name tells the two apart.
    EXPECT_TRUE(Tem(AlertasSemValor(*w)[0], "/Competencia("));
  }
  {
    TNFSe n;
    teste::PreencherMinima(n);
    auto w = Writer(n);
    w->FormatoCompetencia = tcDatHor;
    w->FormatoEmissao = tcDatHor;
    w->GerarXml();
    EXPECT_TRUE(Tem(Xml(*w), "<Competencia>2026-03-01T00:00:00</Competencia>"));
    // A date-time is as long as its format: no alert (it would reach every response).
    EXPECT_EQ(w->ListaDeAlertas, std::vector<std::string>{});
  }
}

TEST_F(GravarABRASFv2, DiscriminationTextIsFiltered) {
  TNFSe n;
  teste::PreencherMinima(n);
  // One text covers three filters: the double space becomes single, the CR LF pair becomes one ";"
  // and the accented letters lose their marks, so "hidratação" ends as "hidratacao".
  n.Servico.Discriminacao = "Corte  masculino\r\nEscova e hidratação";
  auto w = Writer(n);
  w->GerarXml();
  EXPECT_TRUE(Tem(Xml(*w), "<Discriminacao>Corte masculino;Escova e hidratacao</Discriminacao>")) << Xml(*w);

  // The component's marker of a line break (";" here) and a line break are both written
  // as the provider's break text.
  auto p2 = Provedor("");
  // The C++ literal is a backslash followed by the letter n, two characters and not a line break.
  // "A;B\r\nC" therefore becomes A\nB\nC on a single line of the XML.
  p2->GetConfigGeral().QuebradeLinha = "\\n";
  TNFSe n2;
  teste::PreencherMinima(n2);
  n2.Servico.Discriminacao = "A;B\r\nC";
  auto w2 = Writer(n2, ve202, p2);
  w2->MarcaQuebraDeLinha = ";";
  w2->GerarXml();
  EXPECT_TRUE(Tem(Xml(*w2), "<Discriminacao>A\\nB\\nC</Discriminacao>")) << Xml(*w2);
}

TEST_F(GravarABRASFv2, PrefixOnEveryElement) {
  TNFSe n;
  teste::PreencherMinima(n);
  auto w = Writer(n);
  w->PrefixoPadrao = "ns2";
  w->GerarXml();
  const std::string xml = Xml(*w);
  // rfind with position 0 can match only at the very start, so this checks that the document
  // begins with the given text. The prefix is declared once, on the outer Rps.
  EXPECT_EQ(xml.rfind("<ns2:Rps xmlns:ns2=\"http://www.abrasf.org.br/nfse.xsd\"><ns2:InfDeclaracaoPrestacaoServico", 0),
            0u)
      << xml;
  EXPECT_TRUE(Tem(xml, "<ns2:ValorServicos>80.00</ns2:ValorServicos>"));
  // The prefix has to reach the nested elements as well; a single unprefixed amount would be found
  // here.
  EXPECT_FALSE(Tem(xml, "<Valor"));
}

TEST_F(GravarABRASFv2, EmptyRpsNamespaceRaises) {
  TNFSe n;
  teste::PreencherMinima(n);
  // The namespace is cleared in the fixture's provider, which both writers below share, so the
  // second one succeeds only because of its switch.
  p->GetConfigMsgDados().XmlRps().xmlns.clear();
  auto w = Writer(n);
  EXPECT_EQ(testsupport::MessageOf<EVexaXmlException>([&] { w->GerarXml(); }),
            "Erro Namespace não pode ser vazio ou nulo");
  // A failed call must not leave a half-built document behind that a caller could take for a
  // result.
  EXPECT_EQ(w->Document().Root(), nullptr);
  // Without the namespace switch the RPS is written without declaration.
  auto w2 = Writer(n);
  w2->GerarNSRps = false;
  w2->GerarXml();
  EXPECT_EQ(Xml(*w2).rfind("<Rps><InfDeclaracaoPrestacaoServico", 0), 0u);
}

// Every switch at 1: each group holds all its elements, in the layout's order.
TEST_F(GravarABRASFv2, EveryElementInItsPlace) {
  using W = TNFSeW_ABRASFv2;
  TNFSe n;
  teste::PreencherCompleta(n);
  auto w = Writer(n, ve204);
  // Pointers to int members let one loop set all these switches. One that is not listed keeps its
  // configured value, so a new switch needs an entry here and its element in the matching list
  // below, where the children are compared in full.
  for (int W::*m : {
      &W::NrOcorrID,
      &W::NrOcorrCompetencia,
      &W::NrOcorrSerieRPS,
      &W::NrOcorrTipoRPS,
      &W::NrOcorrIssRetido,
      &W::NrOcorrDiscriminacao_1,
      &W::NrOcorrDiscriminacao_2,
      &W::NrOcorrCodigoMunic_1,
      &W::NrOcorrCodigoMunic_2,
      &W::NrOcorrExigibilidadeISS,
      &W::NrOcorrOptanteSimplesNacional,
      &W::NrOcorrIncentCultural,
      &W::NrOcorrRespRetencao,
      &W::NrOcorrCodigoCNAE,
      &W::NrOcorrCodTribMun_1,
      &W::NrOcorrCodTribMun_2,
      &W::NrOcorrCodigoNBS,
      &W::NrOcorrCodigoPaisServico,
      &W::NrOcorrMunIncid,
      &W::NrOcorrNumProcesso,
      &W::NrOcorrInfAdicional,
      &W::NrOcorrOutrasInformacoes_2,
      &W::NrOcorrBaseCalcCRS,
      &W::NrOcorrIrrfInd,
      &W::NrOcorrValorDeducoes,
      &W::NrOcorrAliquotaPis,
      &W::NrOcorrRetidoPis,
      &W::NrOcorrValorPis,
      &W::NrOcorrAliquotaCofins,
      &W::NrOcorrRetidoCofins,
      &W::NrOcorrValorCofins,
      &W::NrOcorrAliquotaInss,
      &W::NrOcorrRetidoInss,
      &W::NrOcorrValorInss,
      &W::NrOcorrAliquotaIr,
      &W::NrOcorrRetidoIr,
      &W::NrOcorrValorIr,
      &W::NrOcorrAliquotaCsll,
      &W::NrOcorrRetidoCsll,
      &W::NrOcorrValorCsll,
      &W::NrOcorrAliquotaCpp,
      &W::NrOcorrRetidoCpp,
      &W::NrOcorrValorCpp,
      &W::NrOcorrOutrasRet,
      &W::NrOcorrValTotTrib,
      &W::NrOcorrValorIss,
      &W::NrOcorrValorTTS,
      &W::NrOcorrQuantDiarias,
      &W::NrOcorrAliquota,
      &W::NrOcorrDescIncond,
      &W::NrOcorrDescCond,
      &W::NrOcorrRazaoSocialPrest,
      &W::NrOcorrToken,
      &W::NrOcorrSenha,
      &W::NrOcorrFraseSecreta,
      &W::NrOcorrInscMunTomador,
      &W::NrOcorrInscEstTomador_1,
      &W::NrOcorrInscEstTomador_2,
      &W::NrOcorrAtualizaTomador,
      &W::NrOcorrTomadorExterior,
      &W::NrOcorrEndereco,
      &W::NrOcorrTipoLogradouro,
      &W::NrOcorrLogradouro,
      &W::NrOcorrComplTomador,
      &W::NrOcorrUFTomador,
      &W::NrOcorrCodigoPaisTomador,
      &W::NrOcorrCepTomador,
      &W::NrOcorrCepTomador_2,
      &W::NrOcorrFoneTomador,
      &W::NrOcorrDDD,
      &W::NrOcorrTipoTelefone,
      &W::NrOcorrEmailTomador,
      &W::NrOcorrInscEstInter,
      &W::NrOcorrRazaoSocialInterm,
      &W::NrOcorrRegimeEspecialTributacao,
      &W::NrOcorrNaturezaOperacao,
      &W::NrOcorrPercCargaTrib,
      &W::NrOcorrValorCargaTrib,
      &W::NrOcorrPercCargaTribMun,
      &W::NrOcorrValorCargaTribMun,
      &W::NrOcorrPercCargaTribEst,
      &W::NrOcorrValorCargaTribEst,
      &W::NrOcorrOutrasInformacoes,
      &W::NrOcorrInformacoesComplemetares,
      &W::NrOcorrTipoNota,
      &W::NrOcorrSiglaUF,
      &W::NrOcorrIdCidade,
      &W::NrOcorrEspDoc,
      &W::NrOcorrSerieTal,
      &W::NrOcorrFormaPag,
      &W::NrOcorrNumParcelas,
      &W::NrOcorrProducao,
      &W::NrOcorrDataPagamento})
    (*w).*m = 1;
  w->GerarXml();
  const std::string xml = Xml(*w);
  using V = std::vector<std::string>;
  EXPECT_EQ(Filhos(xml, "InfDeclaracaoPrestacaoServico"),
            (V{"Id", "Rps", "Competencia", "Servico", "Prestador", "TomadorServico", "Intermediario", "ConstrucaoCivil",
               "RegimeEspecialTributacao", "NaturezaOperacao", "OptanteSimplesNacional", "IncentivoFiscal",
               "PercentualCargaTributaria", "ValorCargaTributaria", "PercentualCargaTributariaMunicipal",
               "ValorCargaTributariaMunicipal", "PercentualCargaTributariaEstadual", "ValorCargaTributariaEstadual",
               "OutrasInformacoes", "InformacoesComplementares", "TipoNota", "SiglaUF", "IdCidade",
               "EspecieDocumento", "SerieTalonario", "FormaPagamento", "NumeroParcelas", "Producao",
               "DataPagamento"}));
  // Discriminacao, CodigoMunicipio and CodigoTributacaoMunicipio occur twice because each has two
  // switches, _1 and _2, one per possible position. A layout picks its position by turning one of
  // the two off; here both are on, so that both places are checked.
  EXPECT_EQ(Filhos(xml, "InfDeclaracaoPrestacaoServico/Servico"),
            (V{"Valores", "IssRetido", "ResponsavelRetencao", "ItemListaServico", "CodigoCnae",
               "CodigoTributacaoMunicipio", "Discriminacao", "CodigoMunicipio", "CodigoTributacaoMunicipio",
               "CodigoNbs", "Discriminacao", "CodigoMunicipio", "CodigoPais", "ExigibilidadeISS", "OutrasInformacoes",
               "MunicipioIncidencia", "NumeroProcesso", "InfAdicional"}));
  EXPECT_EQ(Filhos(xml, "InfDeclaracaoPrestacaoServico/Servico/Valores"),
            (V{"BaseCalculoCRS", "IrrfIndenizacao", "ValorServicos", "ValorDeducoes", "AliquotaPis", "RetidoPis",
               "ValorPis", "AliquotaCofins", "RetidoCofins", "ValorCofins", "AliquotaInss", "RetidoInss", "ValorInss",
               "AliquotaIr", "RetidoIr", "ValorIr", "AliquotaCsll", "RetidoCsll", "ValorCsll", "AliquotaCpp",
               "RetidoCpp", "ValorCpp", "OutrasRetencoes", "ValTotTributos", "ValorIss", "ValorTTS", "QuantDiarias",
               "Aliquota", "DescontoIncondicionado", "DescontoCondicionado"}));
  EXPECT_EQ(Filhos(xml, "InfDeclaracaoPrestacaoServico/Prestador"),
            (V{"CpfCnpj", "RazaoSocial", "InscricaoMunicipal", "Token", "Senha", "FraseSecreta"}));
  EXPECT_EQ(Filhos(xml, "InfDeclaracaoPrestacaoServico/TomadorServico"),
            (V{"IdentificacaoTomador", "RazaoSocial", "Endereco", "Contato", "InscricaoEstadual", "AtualizaTomador",
               "TomadorExterior"}));
  // InscricaoEstadual also has two switches and appears both here and directly in the taker group.
  EXPECT_EQ(Filhos(xml, "InfDeclaracaoPrestacaoServico/TomadorServico/IdentificacaoTomador"),
            (V{"CpfCnpj", "InscricaoMunicipal", "InscricaoEstadual"}));
  // Cep is listed twice for the same reason: CepTomador and CepTomador_2 place it before the
  // municipality or at the end.
  EXPECT_EQ(Filhos(xml, "InfDeclaracaoPrestacaoServico/TomadorServico/Endereco"),
            (V{"Endereco", "TipoLogradouro", "Logradouro", "Numero", "Complemento", "Bairro", "Cep", "CodigoMunicipio",
               "Uf", "CodigoPais", "Cep"}));
  EXPECT_EQ(Filhos(xml, "InfDeclaracaoPrestacaoServico/TomadorServico/Contato"),
            (V{"Telefone", "Ddd", "TipoTelefone", "Email"}));
  EXPECT_EQ(Filhos(xml, "InfDeclaracaoPrestacaoServico/Intermediario"),
            (V{"IdentificacaoIntermediario", "RazaoSocial", "CodigoMunicipio"}));
}

// A family writer as the families write them: switches in Configuracao, one group
// replaced, one hook filled.
class TNFSeW_FamiliaTeste : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  // The base configuration runs first so that the values below replace it. For the municipal tax
  // code, -1 closes the first position and 0 leaves the second open for a filled value, which
  // moves the element behind CodigoMunicipio.
  void Configuracao() override {
    TNFSeW_ABRASFv2::Configuracao();
    NrOcorrCodTribMun_1 = -1;
    NrOcorrCodTribMun_2 = 0;
    NrOcorrRazaoSocialPrest = 1;
    NrOcorrPercCargaTrib = 1;
    NrOcorrValorCargaTrib = 1;
    NrOcorrProducao = 1;
    GerarIDDeclaracao = false;
    TagTomador = "TomadorServico";
  }
  // The text returned here becomes the xmlns of the declaration. As GerarIDDeclaracao is off, it
  // is the only attribute the test expects on that element.
  std::string DefinirNameSpaceDeclaracao() override { return "http://example.com/decl"; }
  // The hook hands its node over to the caller through the unique_ptr, and the writer places it
  // after the last standard element, here right behind Producao.
  std::unique_ptr<TVexaXmlNode> GerarQuartos() override {
    auto r = CreateElement("Quartos");
    r->AppendChild(AddNode(tcInt, "#1", "Qtd", 1, 2, 1, 3, ""));
    return r;
  }
};

TEST_F(GravarABRASFv2, FamilyChangesSwitchesAndGroups) {
  TNFSe n;
  teste::PreencherCompleta(n);
  n.PercentualCargaTributaria = 12.5;
  auto w = Writer<TNFSeW_FamiliaTeste>(n);
  w->GerarXml();
  const std::string xml = Xml(*w);
  EXPECT_TRUE(Tem(xml, "<InfDeclaracaoPrestacaoServico xmlns=\"http://example.com/decl\">")) << xml;
  // The slice checked below skips the first four children, Valores to ItemListaServico, and takes
  // the four at positions 4 to 7. It needs at least eight children to stay in range.
  const auto servico = Filhos(xml, "InfDeclaracaoPrestacaoServico/Servico");
  // CodigoTributacaoMunicipio moved to its second position, after CodigoMunicipio.
  EXPECT_EQ(std::vector<std::string>(servico.begin() + 4, servico.begin() + 8),
            (std::vector<std::string>{"CodigoCnae", "Discriminacao", "CodigoMunicipio", "CodigoTributacaoMunicipio"}));
  EXPECT_TRUE(Tem(xml, "<Prestador><CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj><RazaoSocial>Salao Exemplo "
                       "Ltda</RazaoSocial>"));
  EXPECT_TRUE(Tem(xml, "<TomadorServico><IdentificacaoTomador>"));
  // The tax burden as general number text with the decimal comma; zero is "0".
  EXPECT_TRUE(Tem(xml, "<PercentualCargaTributaria>12,5</PercentualCargaTributaria>"));
  EXPECT_TRUE(Tem(xml, "<ValorCargaTributaria>0</ValorCargaTributaria>"));
  EXPECT_TRUE(Tem(xml, "<Producao>1</Producao><Quartos><Qtd>3</Qtd></Quartos></InfDeclaracaoPrestacaoServico>"))
      << xml;
}

TEST_F(GravarABRASFv2, ItemsFoldedIntoTheServiceWithADiscriminationFormat) {
  TNFSe n;
  teste::PreencherMinima(n);
  // The two items total 10 and 20, so the service value must become 30.00 in place of the 80.00
  // that the minimal invoice carries.
  for (int i = 1; i <= 2; ++i) {
    auto* it = n.Servico.ItemServico.New();
    it->Descricao = "Item " + std::to_string(i);
    it->ItemListaServico = "6.01";
    it->ValorTotal = 10 * i;
  }
  auto w = Writer(n);
  // Choosing a format makes the writer build the discrimination from the item descriptions instead
  // of the invoice's own text. The separator goes before each item, hence the leading ";" in the
  // expected result.
  w->FormatoDiscriminacao = fdConsolidado;
  w->GerarXml();
  EXPECT_TRUE(Tem(Xml(*w), "<ValorServicos>30.00</ValorServicos>"));
  EXPECT_TRUE(Tem(Xml(*w), "<Discriminacao>;Item 1;Item 2</Discriminacao>")) << Xml(*w);
}

// A layout whose codes differ: the writer takes every code from the provider.
class TProvedorCodigos : public teste::TProvedorABRASFv2Teste {
public:
  using TProvedorABRASFv2Teste::TProvedorABRASFv2Teste;
  std::string SimNaoToStr(TnfseSimNao t) override { return t == snSim ? "S" : "N"; }
  // "07" shows that the code passes through an integer, since it is written as 7. Every other
  // value gives "x", which cannot be converted and makes GerarXml throw EConvertError.
  std::string ExigibilidadeISSToStr(TnfseExigibilidadeISS t) override { return t == exiExigivel ? "07" : "x"; }
};

TEST_F(GravarABRASFv2, CodesComeFromTheProvider) {
  auto prov = TVexaNFSeXProvider::Criar<TProvedorCodigos>(&dfe);
  // This provider is not the fixture's, so its RPS namespace must be filled here. Left empty,
  // GerarXml would raise, as in EmptyRpsNamespaceRaises.
  prov->GetConfigMsgDados().XmlRps().xmlns = teste::kNsAbrasf;
  TNFSe n;
  teste::PreencherCompleta(n);
  auto w = TNFSeWClass::Criar<TNFSeW_ABRASFv2>(prov);
  // The writer is created without the fixture's helper, so the invoice has to be attached by hand.
  // It is held by address: n must stay alive until GerarXml is done.
  w->NFSe = &n;
  w->NrMaxExigISS = 2;
  w->GerarXml();
  const std::string xml = Xml(*w);
  EXPECT_TRUE(Tem(xml, "<ExigibilidadeISS>7</ExigibilidadeISS>")) << xml;
  EXPECT_TRUE(Tem(xml, "<OptanteSimplesNacional>S</OptanteSimplesNacional><IncentivoFiscal>N</IncentivoFiscal>"));
  // A code that is no integer cannot go into ExigibilidadeISS.
  n.Servico.ExigibilidadeISS = exiIsencao;
  auto w2 = TNFSeWClass::Criar<TNFSeW_ABRASFv2>(prov);
  w2->NFSe = &n;
  EXPECT_THROW(w2->GerarXml(), EConvertError);
}

// 2.04 has one text for a foreign taker's whole address: street, number, complement,
// district, city and postal code go into it (none dropped), read back as the street and
// written again the same; valid against the official schema.
TEST_F(GravarABRASFv2, ForeignAddressIsWrittenWholeIn204) {
  struct Caso {
    const char* nome;
    void (*preencher)(TEndereco&);
    std::string completo;
  };
  // The parts are joined with ", " in a fixed order. An empty part is skipped together with its
  // separator, and spaces around a part are removed, so the street plus " Lisboa " gives "Fifth
  // Avenue, Lisboa".
  const Caso casos[] = {
      {"every part",
       [](TEndereco& e) {
         e.Numero = "100";
         e.Complemento = "Apt 5";
         e.Bairro = "Manhattan";
         e.xMunicipio = "New York";
         e.CEP = "10001";
       },
       "Fifth Avenue, 100, Apt 5, Manhattan, New York, 10001"},
      {"street and city", [](TEndereco& e) { e.xMunicipio = " Lisboa "; }, "Fifth Avenue, Lisboa"},
      {"no street", [](TEndereco& e) {
         // With no street the text starts at the number and must not begin with a comma.
         e.Endereco.clear();
         e.Numero = "7";
         e.xMunicipio = "Paris";
       },
       "7, Paris"},
      {"only the street", [](TEndereco&) {}, "Fifth Avenue"},
  };
  for (const Caso& c : casos) {
    // Adds the name of the row to each failure message, as all rows share the same checks.
    SCOPED_TRACE(c.nome);
    TNFSe n;
    teste::PreencherMinima(n);
    n.Tomador.RazaoSocial = "John Smith";
    n.Tomador.Endereco.Endereco = "Fifth Avenue";
    n.Tomador.Endereco.UF = "EX";
    n.Tomador.Endereco.CodigoPais = 249;
    // Runs after the common fields are set, so that a row can also clear the street.
    c.preencher(n.Tomador.Endereco);
    auto w = Writer(n, ve204);
    w->GerarXml();
    const std::string xml = Xml(*w);
    EXPECT_TRUE(Tem(xml, "<EnderecoExterior><CodigoPais>0249</CodigoPais><EnderecoCompletoExterior>" + c.completo +
                             "</EnderecoCompletoExterior></EnderecoExterior>"))
        << xml;

    TNFSe lida;
    // Reading puts the combined text into the street field alone. Writing that invoice again must
    // give the same document, which shows that no part is added a second time and that the other
    // fields survive the round trip.
    Reader(lida, xml)->LerXml();
    EXPECT_EQ(lida.Tomador.Endereco.Endereco, c.completo);
    auto w2 = Writer(lida, ve204);
    w2->GerarXml();
    EXPECT_EQ(Xml(*w2), xml);

    const auto xsd = testsupport::SharedFile("schemas/abrasf_v2.04/nfse_v2-04.xsd");
    // Without the schema only the validation is skipped. The text and round-trip checks above have
    // already run for this row.
    if (xsd.empty()) continue;
    testsupport::TempDir tmp;
    // The writer gives just the RPS, so it is wrapped in the message element, declared in the same
    // namespace, before it is validated.
    testsupport::WriteFile(tmp / "envio.xml", std::string("<GerarNfseEnvio xmlns=\"") + teste::kNsAbrasf + "\">" +
                                                  xml + "</GerarNfseEnvio>");
    std::string saida;
    EXPECT_EQ(testsupport::ValidarComoXmllint(xsd, tmp / "envio.xml", &saida), 0) << saida << "\n" << xml;
  }
}

// The full RPS of version 2.04, inside the GerarNfseEnvio message, against the official
// ABRASF schema.
TEST_F(GravarABRASFv2, FullRpsValidatesAgainstOfficialSchema204) {
  QV_REQUIRE_SHARED("schemas/abrasf_v2.04/nfse_v2-04.xsd");
  TNFSe n;
  // The complete invoice is used so that the optional groups are present and their names and order
  // are put to the schema as well.
  teste::PreencherCompleta(n);
  auto w = Writer(n, ve204);
  w->TagTomador = "TomadorServico";  // the 2.04 name of the taker group
  w->GerarXml();
  const std::string rps = Xml(*w);
  testsupport::TempDir tmp;
  testsupport::WriteFile(tmp / "envio.xml", std::string("<GerarNfseEnvio xmlns=\"") + teste::kNsAbrasf + "\">" + rps +
                                                "</GerarNfseEnvio>");
  const auto xsd = testsupport::SharedDir() / "schemas/abrasf_v2.04/nfse_v2-04.xsd";
  std::string saida;
  const int rc = testsupport::ValidarComoXmllint(xsd, tmp / "envio.xml", &saida);
  // Zero means that the document is valid. Otherwise the validator's output and the RPS are
  // printed together, so the rejected element can be found without running the test again.
  EXPECT_EQ(rc, 0) << saida << "\n" << rps;
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
