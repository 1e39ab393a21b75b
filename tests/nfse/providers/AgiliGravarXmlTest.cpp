// The Agili RPS writer: golden documents for a national and a foreign taker, an MEI
// and a Simples Nacional note, the conditions of the optional groups, the activity
// elements by layout version and catalogue Params, the code formats, the alerts (the
// access key never in them) and the element order of a real request of the family.
#include <gtest/gtest.h>

#include <algorithm>

#include "AgiliTestSupport.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using teste::Filhos;
using teste::Texto;
using testsupport::ReadFile;
using testsupport::SharedDir;
using testsupport::SourceDir;

constexpr const char* kDecl = "InfDeclaracaoPrestacaoServico";

// Builds a path below the declaration: Caminho("Versao") gives
// "InfDeclaracaoPrestacaoServico/Versao".
std::string Caminho(std::string_view resto) { return std::string(kDecl) + "/" + std::string(resto); }

// The comparison is exact, letter case included, so names that differ only in case count as
// different elements.
bool Contem(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// AgiliBase brings the helpers the tests call unqualified, such as Writer, Rps and Provedor, and
// the members dfe and p.
class GravarAgili : public ::testing::Test, public teste::AgiliBase {};

// Pairs a golden file with the function that fills its note. Each case starts from a new TNFSe, so
// no field carries over from the case before.
struct Golden {
  const char* Arquivo;
  void (*Preencher)(TNFSe&);
};

TEST_F(GravarAgili, GoldenDocuments) {
  const Golden casos[] = {{"agili_rps_nacional.xml", teste::PreencherNacional},
                          {"agili_rps_exterior.xml", teste::PreencherExterior},
                          {"agili_rps_mei.xml", teste::PreencherMEI},
                          {"agili_rps_simples.xml", teste::PreencherSimples}};
  const auto pasta = SourceDir() / "tests/nfse/providers/golden";
  for (const Golden& c : casos) {
    SCOPED_TRACE(c.Arquivo);
    TNFSe n;
    c.Preencher(n);
    auto w = Writer(n);
    ASSERT_TRUE(w->GerarXml());
    const std::string xml = w->Document().GetXml();
    // Trimming both sides forgives only blank space at the two ends, such as a final line break in
    // the file. Everything between must match character by character.
    EXPECT_EQ(Trim(xml), Trim(ReadFile(pasta / c.Arquivo)));
    // The RPS digits and its series name the document; no element carries an Id.
    EXPECT_EQ(n.InfID.ID, "42A1");
    EXPECT_EQ(xml.find(" Id="), std::string::npos);
    EXPECT_EQ(xml.find(" id="), std::string::npos);
    // The version closes the declaration; the construction deduction is always zero.
    EXPECT_EQ(Filhos(xml, kDecl).back(), "Versao");
    EXPECT_EQ(Texto(xml, Caminho("Versao")), "1.00");
    EXPECT_EQ(Texto(xml, Caminho("ValorDeducaoConstCivil")), "0.00");
  }
}

TEST_F(GravarAgili, TakerAbroadHasNoIdentificationAndAnAddressAbroad) {
  TNFSe n;
  teste::PreencherExterior(n);
  const std::string xml = Rps(n);
  EXPECT_EQ(Filhos(xml, Caminho("DadosTomador")),
            (std::vector<std::string>{"RazaoSocial", "LocalEndereco", "EnderecoExterior", "Contato"}));
  // LocalEndereco and the address group go together: "2" with EnderecoExterior and "1" with
  // Endereco. Clearing the UF alone, as done below, must switch both.
  EXPECT_EQ(Texto(xml, Caminho("DadosTomador/LocalEndereco")), "2");
  EXPECT_EQ(Texto(xml, Caminho("DadosTomador/EnderecoExterior/Pais/CodigoPaisBacen")), "6289");

  // Any other UF, an empty one too, is a national address.
  n.Tomador.Endereco.UF = "";
  const std::string nacional = Rps(n);
  EXPECT_EQ(Texto(nacional, Caminho("DadosTomador/LocalEndereco")), "1");
  EXPECT_EQ(Filhos(nacional, Caminho("DadosTomador/Endereco")),
            (std::vector<std::string>{"TipoLogradouro", "Logradouro", "Numero", "Municipio", "Pais"}));
}

TEST_F(GravarAgili, TakerWithoutDataGivesAnEmptyGroup) {
  TNFSe n;
  teste::PreencherNacional(n);
  n.Tomador = TDadosTomador{};
  const std::string xml = Rps(n);
  // The group's presence is asserted on its own, because an empty list of children could also
  // stand for a group that was not written.
  EXPECT_TRUE(Contem(Filhos(xml, kDecl), "DadosTomador"));
  EXPECT_TRUE(Filhos(xml, Caminho("DadosTomador")).empty());
}

TEST_F(GravarAgili, MeiAndSimplesNacionalLeaveOutWhatTheyDoNotOwe) {
  struct Caso {
    TnfseSimNao Simples, MEI;
    TnfseExigibilidadeISS Exigibilidade;
    bool Recolher, Incidencia;
  };
  // The two elements depend on different conditions. Simples Nacional removes only the amount to
  // collect, MEI removes the amount and the municipality of incidence, and an exemption removes
  // only the municipality.
  const Caso casos[] = {{snNao, snNao, exiExigivel, true, true},
                        {snSim, snNao, exiExigivel, false, true},
                        {snNao, snSim, exiExigivel, false, false},
                        {snNao, snNao, exiIsencao, true, false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.Simples << c.MEI << c.Exigibilidade);
    TNFSe n;
    teste::PreencherNacional(n);
    n.OptanteSimplesNacional = c.Simples;
    n.OptanteMEISimei = c.MEI;
    n.Servico.ExigibilidadeISS = c.Exigibilidade;
    const auto filhos = Filhos(Rps(n), kDecl);
    EXPECT_EQ(Contem(filhos, "ValorISSQNRecolher"), c.Recolher);
    EXPECT_EQ(Contem(filhos, "MunicipioIncidencia"), c.Incidencia);
  }
}

TEST_F(GravarAgili, RetainedIssAndItsParty) {
  struct Caso {
    TnfseSituacaoTributaria Iss;
    const char* Retido;
    bool Responsavel;
  };
  // Substitution is the case to watch: the tax is not marked as retained ("0"), yet the
  // responsible party is written. The flag and the group therefore cannot share one condition.
  const Caso casos[] = {{stRetencao, "1", true}, {stNormal, "0", false}, {stSubstituicao, "0", true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Retido);
    TNFSe n;
    teste::PreencherNacional(n);
    n.Servico.Valores.IssRetido = c.Iss;
    // Set in every case, so a missing group in the normal situation comes from the tax situation
    // and not from an empty field. "-2" is the layout's code for the intermediary.
    n.Servico.ResponsavelRetencao = rtIntermediario;
    const std::string xml = Rps(n);
    EXPECT_EQ(Texto(xml, Caminho("ISSQNRetido")), c.Retido);
    EXPECT_EQ(Texto(xml, Caminho("ResponsavelISSQN/Codigo")), c.Responsavel ? "-2" : "(ausente)");
  }
}

// The yes/no codes are the provider's, whatever they are.
class TProvedorSimNaoLetras : public teste::TProvedorAgiliTeste {
public:
  using TProvedorAgiliTeste::TProvedorAgiliTeste;
  // Letters cannot come from the layout's own table, which gives "1" and "0", so an "S" in the
  // document proves that the writer asked the provider.
  std::string SimNaoToStr(TnfseSimNao t) override { return t == snSim ? "S" : "N"; }
};

TEST_F(GravarAgili, YesNoFieldsGoThroughTheProvidersConversion) {
  // The provider and the writer are created by hand here, because the test needs its own provider
  // class in place of the fixture's.
  auto prov = TVexaNFSeXProvider::Criar<TProvedorSimNaoLetras>(&dfe);
  TNFSe n;
  teste::PreencherNacional(n);
  // ISSQNRetido is a yes/no field derived from the tax situation, so it must pass through the same
  // conversion as the two taxpayer flags.
  n.Servico.Valores.IssRetido = stRetencao;
  n.OptanteSimplesNacional = snSim;
  auto w = TNFSeWClass::Criar<TNFSeW_Agili>(prov);
  // The writer keeps a pointer to the note, which must therefore outlive it.
  w->NFSe = &n;
  w->GerarXml();
  const std::string xml = w->Document().GetXml();
  EXPECT_EQ(Texto(xml, Caminho("ISSQNRetido")), "S");
  EXPECT_EQ(Texto(xml, Caminho("OptanteSimplesNacional")), "S");
  EXPECT_EQ(Texto(xml, Caminho("OptanteMEISimei")), "N");
}

TEST_F(GravarAgili, ActivityElementsByVersionAndCatalogueName) {
  struct Caso {
    TVersaoNFSe Versao;
    const char* Params;
    std::vector<std::pair<std::string, std::string>> Elementos;
  };
  // The catalogue's name counts only in version 1.00. Without one, the formatted CNAE element is
  // written; a known name selects its own element, and blanks around it are ignored. Version 1.01
  // writes two fixed elements even when the Params name another, and in the 1.02 and 2.00 rows
  // none of the four is written.
  const Caso casos[] = {
      {ve100, "", {{"CodigoCnaeAtividadeEconomica", "62.0.1-5.01"}}},
      {ve100, "NomeTagAtividadeEconomica:CodigoAtividadeEconomica", {{"CodigoAtividadeEconomica", "620150101"}}},
      {ve100,
       "NomeTagAtividadeEconomica: CodigoCnaeAtividadeEconomica ",
       {{"CodigoCnaeAtividadeEconomica", "62.0.1-5.01"}}},
      {ve100, "NomeTagAtividadeEconomica:ItemLei116AtividadeEconomica", {{"ItemLei116AtividadeEconomica", "01.07"}}},
      // The names compare exactly: any other text (a letter case too) means the item code.
      {ve100, "NomeTagAtividadeEconomica:codigoatividadeeconomica", {{"ItemLei116AtividadeEconomica", "01.07"}}},
      {ve101,
       "NomeTagAtividadeEconomica:ItemLei116AtividadeEconomica",
       {{"CodigoAtividadeEconomica", "620150101"}, {"CodigoCnae", "62.0.1-5.01"}}},
      {ve102, "", {}},
      {ve200, "NomeTagAtividadeEconomica:CodigoAtividadeEconomica", {}},
  };
  const std::vector<std::string> nomes = {"CodigoAtividadeEconomica", "CodigoCnaeAtividadeEconomica",
                                          "ItemLei116AtividadeEconomica", "CodigoCnae"};
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << "versao " << c.Versao << " params " << c.Params);
    TNFSe n;
    teste::PreencherNacional(n);
    const std::string xml = Rps(n, c.Versao, Provedor(c.Params));
    std::vector<std::pair<std::string, std::string>> achados;
    // The elements are collected in document order, so the comparison also fixes the order of the
    // two that version 1.01 writes.
    for (const std::string& f : Filhos(xml, kDecl))
      if (Contem(nomes, f)) achados.emplace_back(f, Texto(xml, Caminho(f)));
    EXPECT_EQ(achados, c.Elementos);
  }
}

TEST_F(GravarAgili, ItemElementsLeftOutByTheCatalogue) {
  struct Caso {
    const char* Params;
    bool Cnae, Item;
  };
  // Here names are compared without regard to case, unlike the activity element's name:
  // "codigocnae" removes CodigoCnae. A comma separates names within one parameter and "|"
  // separates parameters. The last row shows that naming the activity element does not bring
  // ItemLei116 back into the items.
  const Caso casos[] = {
      {"", true, true},
      {"NaoGerarTag:ItemLei116,CodigoCnae", false, false},
      {"NaoGerarTag:codigocnae", false, true},
      {"NAOGERARTAG:ITEMLEI116", true, false},
      {"NomeTagAtividadeEconomica:ItemLei116AtividadeEconomica|NaoGerarTag:ItemLei116,CodigoCnae", false, false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Params);
    TNFSe n;
    teste::PreencherNacional(n);
    const auto filhos = Filhos(Rps(n, ve100, Provedor(c.Params)), Caminho("ListaServico/DadosServico"));
    EXPECT_EQ(Contem(filhos, "CodigoCnae"), c.Cnae);
    EXPECT_EQ(Contem(filhos, "ItemLei116"), c.Item);
  }
}

TEST_F(GravarAgili, CatalogueParamsChangedAfterCreationTakeEffect) {
  TNFSe n;
  teste::PreencherNacional(n);
  auto prov = Provedor("");
  auto w = Writer(n, ve100, prov);
  // The change comes after the writer exists and before it generates. The element can only
  // disappear if the writer reads the Params during GerarXml, so a copy taken at creation would
  // fail here.
  prov->GetConfigGeral().Params().SetAsString("NaoGerarTag:CodigoCnae");
  w->GerarXml();
  EXPECT_FALSE(Contem(Filhos(w->Document().GetXml(), Caminho("ListaServico/DadosServico")), "CodigoCnae"));
}

TEST(AgiliFormatos, CnaeAndServiceCode) {
  // Punctuation is dropped before the format is applied: "6201-5/01" becomes 6201501 and then
  // "62.0.1-5.01". Text without seven digits, such as "62015", comes back as it was. An already
  // formatted code is unchanged, so formatting twice does no harm.
  const std::pair<const char*, const char*> cnaes[] = {{"6201-5/01", "62.0.1-5.01"},
                                                       {"1234567", "12.3.4-5.67"},
                                                       {"62015", "62015"},
                                                       {"", ""},
                                                       {"62.0.1-5.01", "62.0.1-5.01"}};
  for (const auto& [de, para] : cnaes) EXPECT_EQ(TNFSeW_Agili::FormatarCnae(de), para) << de;

  // The last two digits go after the point and leading zeros are lost: "0107" is read as 107 and
  // gives "1.07". One or two digits stay whole, as with "7" and "14". Text with no digits, the
  // empty one included, gives "0".
  const std::pair<const char*, const char*> itens[] = {{"0107", "1.07"},   {"7", "7"},        {"", "0"},
                                                       {"14.01", "14.01"}, {"1401", "14.01"}, {"101", "1.01"},
                                                       {"14", "14"},       {"abc", "0"}};
  for (const auto& [de, para] : itens) EXPECT_EQ(TNFSeW_Agili::FormatarItemLei116(de), para) << de;
}

TEST(AgiliCodigos, TablesOfTheLayout) {
  // The same flag serves every conversion, and each call sets it again. The checks on it must
  // therefore stay right after the call they concern: "2" leaves it false and the following "1"
  // makes it true.
  bool ok = true;
  EXPECT_EQ(agili::SimNaoToStr(snSim), "1");
  EXPECT_EQ(agili::SimNaoToStr(snNao), "0");
  EXPECT_EQ(agili::StrToSimNao(ok, "2"), snNao);
  EXPECT_FALSE(ok);
  EXPECT_EQ(agili::StrToSimNao(ok, "1"), snSim);
  EXPECT_TRUE(ok);

  EXPECT_EQ(agili::RegimeEspecialTributacaoToStr(retNenhum), "");
  EXPECT_EQ(agili::RegimeEspecialTributacaoToStr(retMicroempresarioEmpresaPP), "-6");
  // A regime that the layout has no code for is written as empty text, just like no regime at all.
  EXPECT_EQ(agili::RegimeEspecialTributacaoToStr(retLucroReal), "");
  EXPECT_EQ(agili::StrToRegimeEspecialTributacao(ok, "-4"), retCooperativa);
  // Both "-1" and "-3" read as no regime, but only "-1" is an accepted code. The flag is the one
  // way to tell them apart.
  EXPECT_EQ(agili::StrToRegimeEspecialTributacao(ok, "-1"), retNenhum);
  EXPECT_TRUE(ok);
  EXPECT_EQ(agili::StrToRegimeEspecialTributacao(ok, "-3"), retNenhum);
  EXPECT_FALSE(ok);
  EXPECT_EQ(agili::RegimeEspecialTributacaoDescricao(retMicroempresarioIndividual),
            "5 - Microempresário Individual (MEI)");
  EXPECT_EQ(agili::RegimeEspecialTributacaoDescricao(retNenhum), "");

  EXPECT_EQ(agili::ResponsavelRetencaoToStr(rtPrestador), "-3");
  EXPECT_EQ(agili::ResponsavelRetencaoToStr(rtNenhum), "");
  EXPECT_EQ(agili::StrToResponsavelRetencao(ok, "-2"), rtIntermediario);
  // This pair does not survive a round trip: rtNenhum is written as empty text, while empty text
  // is read as the taker.
  EXPECT_EQ(agili::StrToResponsavelRetencao(ok, ""), rtTomador);

  // A fixed ISS is written as "-8" and read back as fixed; an unknown text reads as due.
  EXPECT_EQ(agili::ExigibilidadeISSToStr(exiISSFixo), "-8");
  EXPECT_EQ(agili::ExigibilidadeISSToStr(exiSuspensaProcessoAdministrativo), "-7");
  EXPECT_EQ(agili::StrToExigibilidadeISS(ok, "-7"), exiSuspensaProcessoAdministrativo);
  EXPECT_EQ(agili::StrToExigibilidadeISS(ok, "-8"), exiISSFixo);
  EXPECT_TRUE(ok);
  EXPECT_EQ(agili::StrToExigibilidadeISS(ok, "-9"), exiExigivel);
  EXPECT_FALSE(ok);

  EXPECT_EQ(agili::TipoRPSToStr(trCupom), "-5");
  EXPECT_EQ(agili::TipoRPSToStr(trNone), "");
  EXPECT_EQ(agili::StrToTipoRPS(ok, "-4"), trNFConjugada);
  // A positive "1" is not a code of this table. It falls back to the plain RPS and clears the
  // flag, so a caller that ignores the flag would take it for a valid type.
  EXPECT_EQ(agili::StrToTipoRPS(ok, "1"), trRPS);
  EXPECT_FALSE(ok);
}

TEST_F(GravarAgili, ItemsPartnersAndTheItemCountAlert) {
  TNFSe n;
  teste::PreencherNacional(n);
  // The semicolon is the writer's line-break text; below it must turn into whatever the provider's
  // QuebradeLinha holds, here "|".
  n.Servico.ItemServico.Items(0)->Descricao = "Linha um;Linha dois";
  const std::string xml = Rps(n);
  EXPECT_EQ(Filhos(xml, Caminho("ListaServico")), (std::vector<std::string>{"DadosServico", "DadosServico"}));
  EXPECT_EQ(Texto(xml, Caminho("ListaServico/DadosServico/DadosProfissionalParceiro/"
                               "IdentificacaoProfissionalParceiro/CpfCnpj/Cpf")),
            "98765432100");
  // The writer's line-break text becomes the provider's in the description.
  auto prov = Provedor("");
  prov->GetConfigGeral().QuebradeLinha = "|";
  EXPECT_EQ(Texto(Rps(n, ve100, prov), Caminho("ListaServico/DadosServico/Discriminacao")), "Linha um|Linha dois");

  // A partner without a document is no partner.
  n.Servico.ItemServico.Items(0)->DadosProfissionalParceiro.IdentificacaoParceiro.CpfCnpj = "  ";
  EXPECT_FALSE(Contem(Filhos(Rps(n), Caminho("ListaServico/DadosServico")), "DadosProfissionalParceiro"));

  // Eleven items: every one written, one alert.
  for (int i = 0; i < 9; ++i) n.Servico.ItemServico.New()->Descricao = "Item extra";
  auto w = Writer(n);
  w->GerarXml();
  EXPECT_EQ(Filhos(w->Document().GetXml(), Caminho("ListaServico")).size(), 11u);
  // Counts the alerts that contain the text, so one raised again for each extra item would be
  // noticed.
  const auto alertas = std::count_if(w->ListaDeAlertas.begin(), w->ListaDeAlertas.end(), [](const std::string& a) {
    return a.find("Número de ocorrências maior que o máximo permitido - Máximo 10") != std::string::npos;
  });
  EXPECT_EQ(alertas, 1);
}

// Every code of the layout's tables is negative ("-2"), and the CNAE goes in the layout's
// form ("62.0.1-5.01"): none of them is too long for its field, so a note the service
// accepts raises no size alert; a CNAE the form cannot take (not seven digits) still does.
TEST_F(GravarAgili, CodesOfTheTablesAndTheFormattedCnaeRaiseNoSizeAlert) {
  // Keeps only the alerts about size, both too short and too long, as both texts contain
  // "Tamanho". Other alerts on these notes do not affect the test.
  auto tamanho = [](const std::vector<std::string>& AAlertas) {
    std::vector<std::string> r;
    for (const std::string& a : AAlertas)
      if (a.find("Tamanho") != std::string::npos) r.push_back(a);
    return r;
  };
  const TTipoRPS tipos[] = {trRPS, trNFConjugada, trCupom};
  const TnfseExigibilidadeISS exigibilidades[] = {exiExigivel,   exiNaoIncidencia,           exiIsencao,
                                                  exiExportacao, exiImunidade,               exiSuspensaDecisaoJudicial,
                                                  exiSuspensaProcessoAdministrativo, exiISSFixo};
  const TnfseRegimeEspecialTributacao regimes[] = {retEstimativa, retCooperativa, retMicroempresarioIndividual,
                                                   retMicroempresarioEmpresaPP};
  const TnfseResponsavelRetencao responsaveis[] = {rtTomador, rtIntermediario, rtPrestador};
  // Eight notes cover every code at least once, but not every combination, by wrapping the shorter
  // tables with the remainder. At i = 5 the note takes type 5 % 3 = 2 (trCupom), regime 5 % 4 = 1
  // (retCooperativa) and party 5 % 3 = 2 (rtPrestador). A longer table added here would need the
  // loop bound to follow it.
  for (size_t i = 0; i < std::size(exigibilidades); ++i) {
    TNFSe n;
    teste::PreencherNacional(n);
    n.IdentificacaoRps.Tipo = tipos[i % std::size(tipos)];
    n.Servico.ExigibilidadeISS = exigibilidades[i];
    n.RegimeEspecialTributacao = regimes[i % std::size(regimes)];
    // The party's code is written only when the tax is retained or substituted; in the normal
    // situation its size would never be tested.
    n.Servico.Valores.IssRetido = stRetencao;
    n.Servico.ResponsavelRetencao = responsaveis[i % std::size(responsaveis)];
    SCOPED_TRACE(agili::TipoRPSToStr(n.IdentificacaoRps.Tipo) + " " + agili::ExigibilidadeISSToStr(exigibilidades[i]));
    auto w = Writer(n);
    ASSERT_TRUE(w->GerarXml());
    const std::string xml = w->Document().GetXml();
    // These checks show that the codes really reached the document, so the absence of alerts does
    // not come from elements left out.
    EXPECT_EQ(Texto(xml, Caminho("Rps/IdentificacaoRps/Tipo")), agili::TipoRPSToStr(n.IdentificacaoRps.Tipo));
    EXPECT_EQ(Texto(xml, Caminho("ExigibilidadeISSQN/Codigo")), agili::ExigibilidadeISSToStr(exigibilidades[i]));
    EXPECT_EQ(Texto(xml, Caminho("ListaServico/DadosServico/CodigoCnae")), "62.0.1-5.01");
    EXPECT_EQ(tamanho(w->ListaDeAlertas), std::vector<std::string>{});
  }
  TNFSe n;
  teste::PreencherNacional(n);
  // Sixteen digits are not the seven the format needs, so the value is written unformatted and is
  // too long for the field.
  n.Servico.ItemServico.Items(0)->CodigoCnae = "6201501000000000";
  auto w = Writer(n);
  w->GerarXml();
  const auto alertas = tamanho(w->ListaDeAlertas);
  ASSERT_EQ(alertas.size(), 1u) << testing::PrintToString(w->ListaDeAlertas);
  EXPECT_NE(alertas[0].find("CodigoCnae"), std::string::npos) << alertas[0];
}

TEST_F(GravarAgili, AccessKeyIsWrittenButNeverRepeatedInAnAlert) {
  struct Caso {
    const char* Chave;
    const char* Alerta;  // "" for none
  };
  // Covers a key of accepted size, one of 13 characters that is too short, one of 41 that is too
  // long, and none.
  const Caso casos[] = {{teste::kChaveDigital, ""},
                        {"segredo-curto", "Tamanho menor que o mínimo permitido"},
                        {"segredo-longo-segredo-longo-segredo-longo", "Tamanho maior que o máximo permitido"},
                        {"", "Nenhum valor informado"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Chave);
    TNFSe n;
    teste::PreencherNacional(n);
    auto w = Writer(n);
    w->ChaveAcesso = c.Chave;
    w->GerarXml();
    // The key is written as given even when an alert is raised. For the empty key the element must
    // still be there with no text, since a missing one would read as "(ausente)".
    EXPECT_EQ(Texto(w->Document().GetXml(), Caminho("IdentificacaoPrestador/ChaveDigital")), c.Chave);
    std::vector<std::string> daChave;
    for (const std::string& a : w->ListaDeAlertas) {
      // The empty key must skip this check: searching for an empty string succeeds at position 0
      // of any text, so the expectation would fail for every alert.
      if (*c.Chave) {
        EXPECT_EQ(a.find(c.Chave), std::string::npos) << a;
      }
      if (a.find("ChaveDigital") != std::string::npos) daChave.push_back(a);
    }
    if (*c.Alerta) {
      // Exactly one alert may name the field, so the size and the missing-value checks must not
      // both fire for one key.
      ASSERT_EQ(daChave.size(), 1u);
      EXPECT_NE(daChave[0].find(c.Alerta), std::string::npos) << daChave[0];
    } else {
      EXPECT_TRUE(daChave.empty());
    }
  }
}

TEST_F(GravarAgili, MissingNamespaceOrInvoiceRaises) {
  TNFSe n;
  teste::PreencherNacional(n);
  auto prov = Provedor("");
  // An empty namespace is a configuration error and raises the XML exception. The case after it, a
  // writer that never received a note, raises the component's own exception type.
  prov->GetConfigMsgDados().XmlRps().xmlns.clear();
  EXPECT_THROW(Rps(n, ve100, prov), EVexaXmlException);
  auto w = TNFSeWClass::Criar<TNFSeW_Agili>(p);
  EXPECT_THROW(w->GerarXml(), EVexaNFSeException);
}

// The declaration follows the element order of a real request of the family (which
// names the intermediary and the construction groups differently and carries groups
// this layout leaves out).
TEST_F(GravarAgili, ElementOrderFollowsARealRequest) {
  const std::string rel = "samples/uninfe_examples/AGILI/1.00/GerarNfseEnvio-env-loterps.xml";
  QV_REQUIRE_SHARED(rel);
  TVexaXmlDocument real;
  real.LoadFromXml(ReadFile(SharedDir() / rel));

  TNFSe n;
  teste::PreencherNacional(n);
  // These optional fields are filled so that the elements depending on them appear and have their
  // place compared too.
  n.NfseSubstituida = "77";
  n.Servico.Valores.IssRetido = stRetencao;
  n.Servico.NumeroProcesso = "P1";
  // The Params choose the activity element that the real request uses; with another name the
  // search below would not find it and the test would fail.
  const std::string nosso = Rps(n, ve100, Provedor("NomeTagAtividadeEconomica:CodigoAtividadeEconomica"));

  const std::pair<const char*, const char*> grupos[] = {
      {kDecl, "DeclaracaoPrestacaoServico"},
      {"InfDeclaracaoPrestacaoServico/IdentificacaoPrestador", "DeclaracaoPrestacaoServico/IdentificacaoPrestador"},
      {"InfDeclaracaoPrestacaoServico/Rps", "DeclaracaoPrestacaoServico/Rps"},
      {"InfDeclaracaoPrestacaoServico/DadosTomador", "DeclaracaoPrestacaoServico/DadosTomador"},
      {"InfDeclaracaoPrestacaoServico/DadosTomador/Endereco", "DeclaracaoPrestacaoServico/DadosTomador/Endereco"},
      {"InfDeclaracaoPrestacaoServico/ListaServico/DadosServico",
       "DeclaracaoPrestacaoServico/ListaServico/DadosServico"}};
  for (const auto& [nossoCaminho, realCaminho] : grupos) {
    SCOPED_TRACE(nossoCaminho);
    std::vector<std::string> ordemReal;
    // A path that does not exist leaves the list empty and the assertion after the loop fails, so
    // a mistyped path cannot pass unnoticed. Local names are compared, which leaves namespace
    // prefixes out of it.
    if (const TVexaXmlNode* no = teste::NoEm(real, realCaminho))
      for (const TVexaXmlNode* f : no->Childrens()) ordemReal.push_back(f->LocalName());
    ASSERT_FALSE(ordemReal.empty());
    // Each of our elements the real request knows comes after the one before it.
    size_t desde = 0;
    // Each search begins just after the previous match. With a real order of A, B, C, D, our A and
    // C match at 0 and 2 and leave the start at 3, and the unused B is simply passed over. If ours
    // were C and then A, the search for A would start at 3 and fail.
    for (const std::string& e : Filhos(nosso, nossoCaminho)) {
      // These three have no counterpart under the same name in the real request, so their position
      // cannot be compared.
      if (e == "Intermediario" || e == "ConstrucaoCivil" || e == "DadosProfissionalParceiro") continue;
      const auto it = std::find(ordemReal.begin() + static_cast<long>(desde), ordemReal.end(), e);
      ASSERT_NE(it, ordemReal.end()) << e << " fora da ordem da requisição real";
      desde = static_cast<size_t>(it - ordemReal.begin()) + 1;
    }
  }
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
