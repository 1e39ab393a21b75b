// The national standard end to end under the national service's own rules (those no
// schema states, which the test municipality's national service applies: E0712, E0713,
// E0617, E0604, E0172): for every Simples Nacional status of the branch and every special
// regime of the note, for withheld ISS, the PIS/COFINS/CSLL withholding code, the natures
// of the operation and long descriptions, the DPS states what the note states in the form
// the service takes, or the note stops before anything is built, naming the column or the
// setting. Every DPS sent is valid against the official 1.01 schema and verifies.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "EmissaoPontaAPontaTeste.hpp"
#include "TestSupport.hpp"
#include "VexaDatabase.hpp"
#include "VexaUtil.Strings.hpp"
#include "uPrincipal.hpp"

using namespace pontaaponta;

namespace {

// The [PadraoNacional] settings of quorvane.conf the notes go with: the approximate taxes
// of every Simples Nacional status, and the PIS/COFINS.
constexpr const char* kTributos =
    "PercentualTributosSN=6,00\nPercentualTributosFederais=13,45\nPercentualTributosEstaduais=0\n"
    "PercentualTributosMunicipais=2,00\n";
constexpr const char* kPisCofins = "CSTPisCofins=01\nBasePisCofins=ValorServicos\n";

// The folder's quorvane.conf with AChaves as its [PadraoNacional] section (the demo's
// national settings replaced).
void Configurar(TEmissor& e, const std::string& AChaves) {
  std::string conf = testsupport::ReadFile(e.pasta / "quorvane.conf");
  conf = conf.substr(0, conf.find("[PadraoNacional]"));
  testsupport::WriteFile(e.pasta / "quorvane.conf", conf + "[PadraoNacional]\n" + AChaves);
}

// The note as the folder was made, changed by ASql (a SET list of NOTA_SERVICO, or a full
// statement), the branch's CODIGO_REGIME_TRIBUTARIO ARegime, quorvane.conf's national
// settings AChaves; then one run.
int Rodar(TEmissor& e, const std::string& ASql, const std::string& ARegime, const std::string& AChaves) {
  e.Renovar();
  if (!ASql.empty()) e.Db()->Execute("UPDATE NOTA_SERVICO SET " + ASql + " WHERE COD_NOTA_SERVICO = " + e.nota);
  e.Db()->Execute("UPDATE FILIAL SET CODIGO_REGIME_TRIBUTARIO = '" + ARegime + "'");
  Configurar(e, AChaves);
  return e.Executar();
}

// The run issued the note, with one send: the DPS the service received, by element.
std::map<std::string, std::string> Emitida(TEmissor& e) {
  const auto diario = e.m.Diario(e.inicioDiario);
  EXPECT_EQ(Nacionais(diario, "NFSe_Post"), 1) << testing::PrintToString(diario);
  const auto n = e.NotaDb();
  EXPECT_EQ(n.at("SITUACAO_NFSE"), "4") << e.memo << testing::PrintToString(diario);
  EXPECT_EQ(e.banner, quorvane::kBannerEmitida) << e.memo;
  return ElementosDaDps(n.at("XML"));
}

// The run stopped before anything was built: nothing sent, the note as it was, the
// message (with every text of ACitados) the guide's row of such a stop.
void Parada(TEmissor& e, int ARc, const std::vector<std::string>& ACitados) {
  EXPECT_NE(ARc, 0) << e.memo;
  EXPECT_TRUE(e.m.Diario(e.inicioDiario).empty()) << testing::PrintToString(e.m.Diario(e.inicioDiario));
  EXPECT_EQ(e.NotaDb().at("SITUACAO_NFSE"), "<NULL>");
  EXPECT_EQ(e.banner, quorvane::kBannerErro);
  for (const std::string& citado : ACitados) EXPECT_NE(e.memo.find(citado), std::string::npos) << citado << "\n" << e.memo;
  ConferirLinhaDoGuia("A nota 42 não pode ir pelo padrão nacional", e.memo);
  ConferirLinhaDoGuia("Nada foi enviado ao serviço nacional", e.memo);
}

// One case of a table: the run with ASql, ARegime and AChaves stopped before anything was
// built, naming ACitados (ADps empty), or issued the note once with a DPS stating ADps.
// True when it issued.
bool Caso(TEmissor& e, const std::string& ASql, const std::string& ARegime, const std::string& AChaves,
          const std::vector<std::pair<std::string, std::string>>& ADps, const std::vector<std::string>& ACitados) {
  const int rc = Rodar(e, ASql, ARegime, AChaves);
  if (ADps.empty()) {
    Parada(e, rc, ACitados);
    return false;
  }
  EXPECT_EQ(rc, 0) << e.memo;
  if (rc != 0) return false;
  ConferirDps(Emitida(e), ADps);
  return true;
}

// An element of the NFS-e the service issued (outside the DPS it carries), as it states
// it; empty when it has none.
std::string DaNFSe(TEmissor& e, const std::string& AElemento) {
  const std::string xml = e.NotaDb().at("XML");
  const std::string nfse = xml.substr(0, xml.find("<DPS"));
  std::smatch m;
  return std::regex_search(nfse, m, std::regex("<(?:[A-Za-z0-9_]+:)?" + AElemento + ">([^<]*)<")) ? m[1].str()
                                                                                                   : std::string();
}

// The branch's tax-regime codes (FILIAL.CODIGO_REGIME_TRIBUTARIO) and what the DPS states
// for each: opSimpNac with the form of apportionment of an ME/EPP over the sublimit
// (regApTribSN 2: its ISSQN outside the Simples Nacional), and the approximate taxes in
// the form the service takes.
struct TSituacao {
  const char* regime;
  std::vector<std::pair<std::string, std::string>> regTrib;
  std::vector<std::pair<std::string, std::string>> totTrib;
  bool aliquotaDoCadastro;  // the municipality's register gives the rate (no pAliq)
};

const TSituacao kSituacoes[] = {
    {"1",
     {{"prest/regTrib/opSimpNac", "3"}, {"-prest/regTrib/regApTribSN", ""}},
     {{"valores/trib/totTrib/pTotTribSN", "6.00"}},
     false},
    {"2",
     {{"prest/regTrib/opSimpNac", "3"}, {"prest/regTrib/regApTribSN", "2"}},
     {{"valores/trib/totTrib/pTotTribSN", "6.00"}},
     false},
    {"3",
     {{"prest/regTrib/opSimpNac", "1"}, {"-prest/regTrib/regApTribSN", ""}},
     {{"valores/trib/totTrib/pTotTrib/pTotTribFed", "13.45"},
      {"valores/trib/totTrib/pTotTrib/pTotTribEst", "0.00"},
      {"valores/trib/totTrib/pTotTrib/pTotTribMun", "2.00"}},
     true},
    {"4",
     {{"prest/regTrib/opSimpNac", "2"}, {"-prest/regTrib/regApTribSN", ""}},
     {{"valores/trib/totTrib/indTotTrib", "0"}},
     false},
};

// The note's special regimes (RegimeEspecialTributacao) and their national code: MEI (5)
// and ME/EPP (6) are the Simples Nacional, which opSimpNac states.
constexpr const char* kRegimesNacionais[] = {"0", "3", "2", "6", "1", "0", "0"};

}  // namespace

// For each name, the branch in each Simples Nacional status with a special regime of the
// note (the names taking the seven regimes in turn, so that every status meets every
// regime): the note is issued under the service's rules, its DPS stating the Simples
// Nacional (and the form of apportionment over the sublimit), the approximate taxes in the form of that status, the rate only where the
// service takes it (no special regime; the municipality's register for a branch outside
// the Simples Nacional, whose ISS the NFS-e still computes) and the special regime; the
// NFS-e's net value is the note's. Without the installation's approximate taxes, a branch
// optant ME/EPP or outside the Simples Nacional stops naming the settings; a MEI needs none.
class PontaAPontaNacionalRegras : public testing::TestWithParam<const char*> {};

TEST_P(PontaAPontaNacionalRegras, EverySimplesStatusAndSpecialRegimeIssuesUnderTheServicesRules) {
  QV_REQUIRE_FAMILIAS();
  const std::string provedor = GetParam();
  const int indice = static_cast<int>(std::find_if(std::begin(kNomesNacionais), std::end(kNomesNacionais),
                                                   [&](const char* n) { return provedor == n; }) -
                                      std::begin(kNomesNacionais));
  TEmissor e(provedor);
  ParaOPadraoNacional(e, provedor);
  int emitidas = 0;
  for (int s = 0; s < 4; ++s) {
    const TSituacao& situacao = kSituacoes[s];
    const int regime = (indice + s) % 7;
    SCOPED_TRACE(std::string("CODIGO_REGIME_TRIBUTARIO ") + situacao.regime + ", RegimeEspecialTributacao " +
                 std::to_string(regime));
    ASSERT_EQ(Rodar(e, "RegimeEspecialTributacao = " + std::to_string(regime), situacao.regime, kTributos), 0)
        << e.memo;
    const auto dps = Emitida(e);
    ++emitidas;
    const std::string nacional = kRegimesNacionais[regime];
    ConferirDps(dps, {{"prest/regTrib/regEspTrib", nacional}});
    ConferirDps(dps, situacao.regTrib);
    ConferirDps(dps, situacao.totTrib);
    const bool especial = nacional != "0";
    if (especial || situacao.aliquotaDoCadastro)
      ConferirDps(dps, {{"-valores/trib/tribMun/pAliq", ""}});
    else
      ConferirDps(dps, {{"valores/trib/tribMun/pAliq", "2.00"}});
    // The ISS of a special regime is not computed note by note; the others' is, from the
    // DPS's rate or the register's.
    EXPECT_EQ(DaNFSe(e, "vISSQN"), especial ? "" : "3.00");
    EXPECT_EQ(ValorLiquido(e.NotaDb().at("XML")), "150.00");
  }
  EXPECT_GE(ConferirDPSSalvas(e.pasta), emitidas);

  // Without the approximate taxes: stopped, naming the branch's field and the settings.
  for (const char* regime : {indice % 2 ? "1" : "2", "3"}) {
    SCOPED_TRACE(std::string("without the settings, CODIGO_REGIME_TRIBUTARIO ") + regime);
    const bool simples = std::string(regime) != "3";
    Parada(e, Rodar(e, "", regime, kPisCofins),
           {std::string("FILIAL.CODIGO_REGIME_TRIBUTARIO \"") + regime + "\"",
            simples ? "PercentualTributosSN" : "PercentualTributosFederais, PercentualTributosEstaduais e",
            "quorvane.conf, seção [PadraoNacional]"});
  }
  SCOPED_TRACE("MEI without the settings");
  ASSERT_EQ(Rodar(e, "", "4", ""), 0) << e.memo;
  ConferirDps(Emitida(e), {{"valores/trib/totTrib/indTotTrib", "0"}});
}

INSTANTIATE_TEST_SUITE_P(Nomes, PontaAPontaNacionalRegras, testing::ValuesIn(kNomesNacionais),
                         [](const testing::TestParamInfo<const char*>& i) { return NomeDeTeste(i.param); });

// Settings of the approximate taxes that are no percentage of the DPS stop the note naming
// the key and what it holds.
TEST(PontaAPontaNacionalRegras, ApproximateTaxesThatAreNoPercentageStopTheNote) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("IPM");
  ParaOPadraoNacional(e, "IPM");
  const struct {
    const char* regime;
    std::string chaves;
    std::vector<std::string> citados;
  } casos[] = {
      {"1", "PercentualTributosSN=abc\n", {"PercentualTributosSN", "tem \"abc\""}},
      {"2", "PercentualTributosSN=0\n", {"PercentualTributosSN", "tem \"0\"", "de 0,01 a 99,99"}},
      {"1", "PercentualTributosSN=6,001\n", {"tem \"6,001\""}},
      {"3", "PercentualTributosFederais=13,45\nPercentualTributosMunicipais=2\n",
       {"Falta PercentualTributosEstaduais."}},
      {"3", "PercentualTributosFederais=101\nPercentualTributosEstaduais=0\nPercentualTributosMunicipais=2\n",
       {"PercentualTributosFederais", "tem \"101\"", "de 0 a 100,00"}},
      {"3", "PercentualTributosFederais=0\nPercentualTributosEstaduais=0,00\nPercentualTributosMunicipais=0\n",
       {"são todos 0", "FILIAL.CODIGO_REGIME_TRIBUTARIO \"3\""}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.chaves);
    Parada(e, Rodar(e, "", c.regime, c.chaves), c.citados);
  }
}

// Withheld ISS goes as the note states it, or the note stops naming both columns: the
// service withholds the base times the rate, and only with ISSRetido 1; with a special
// regime it computes no ISS to withhold. The rate goes with the two decimals the DPS and the
// municipality's register take: one stated with more stops the note naming the column
// wherever it counts (as pAliq, or as the rate the withholding is checked by), before any
// withheld value is compared with it. The withholding code of the PIS and the COFINS is the
// version's code for exactly what the note withholds of the PIS, the COFINS and the CSLL;
// the NFS-e's net value is the note's.
TEST(PontaAPontaNacionalRegras, WithheldIssAndWithholdingCodesAsTheNoteStatesThemOrStopped) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("WEBISS");
  ParaOPadraoNacional(e, "WEBISS");
  const std::string chaves = std::string(kTributos) + kPisCofins;
  const std::vector<std::string> tresCasas = {"NOTA_SERVICO.AliquotaServicos tem 2,755", "2 casas decimais"};
  const struct {
    const char* nome;
    const char* sql;
    const char* regime;
    std::vector<std::pair<std::string, std::string>> dps;  // empty: the note stops
    const char* liquido;
    std::vector<std::string> citados = {};
  } casos[] = {
      {"withheld as the rate gives", "ISSRetido = 1, ValorISSRetido = 3", "1",
       {{"valores/trib/tribMun/tpRetISSQN", "2"}, {"valores/trib/tribMun/pAliq", "2.00"}},
       "147.00"},
      {"withheld outside the Simples Nacional: the register's rate", "ISSRetido = 1, ValorISSRetido = 3", "3",
       {{"valores/trib/tribMun/tpRetISSQN", "2"}, {"-valores/trib/tribMun/pAliq", ""}},
       "147.00"},
      {"withheld without its value", "ISSRetido = 1, ValorISSRetido = 0", "1", {}, "",
       {"NOTA_SERVICO.ValorISSRetido tem 0,00 (NOTA_SERVICO.ISSRetido 1)", "3,00"}},
      {"withheld other than the rate gives", "ISSRetido = 1, ValorISSRetido = 3.5", "1", {}, "",
       {"NOTA_SERVICO.ValorISSRetido tem 3,50 (NOTA_SERVICO.ISSRetido 1)", "NOTA_SERVICO.AliquotaServicos 2,00%",
        "3,00"}},
      {"a withheld value not withheld", "ISSRetido = 2, ValorISSRetido = 3", "1", {}, "",
       {"NOTA_SERVICO.ValorISSRetido tem 3,00 e NOTA_SERVICO.ISSRetido tem 2"}},
      {"withheld with a special regime", "ISSRetido = 1, ValorISSRetido = 3, RegimeEspecialTributacao = 3", "1", {},
       "", {"NOTA_SERVICO.ISSRetido 1", "NOTA_SERVICO.RegimeEspecialTributacao 3"}},
      {"a rate of three decimals", "AliquotaServicos = 2.755", "1", {}, "", tresCasas},
      {"a rate of three decimals, withheld as it gives", "AliquotaServicos = 2.755, ISSRetido = 1, ValorISSRetido = 4.13",
       "1", {}, "", tresCasas},
      {"a rate of three decimals, withheld as the DPS's rate gives",
       "AliquotaServicos = 2.755, ISSRetido = 1, ValorISSRetido = 4.14", "1", {}, "", tresCasas},
      {"a rate of three decimals outside the Simples Nacional, withheld",
       "AliquotaServicos = 2.755, ISSRetido = 1, ValorISSRetido = 4.13", "3", {}, "", tresCasas},
      {"a rate of three decimals outside the Simples Nacional, not withheld: it counts nowhere",
       "AliquotaServicos = 2.755", "3", {{"-valores/trib/tribMun/pAliq", ""}, {"valores/trib/tribMun/tpRetISSQN", "1"}},
       "150.00"},
      {"a rate of two decimals, withheld", "AliquotaServicos = 2.76, ISSRetido = 1, ValorISSRetido = 4.14", "1",
       {{"valores/trib/tribMun/pAliq", "2.76"}, {"valores/trib/tribMun/tpRetISSQN", "2"}}, "145.86"},
      {"PIS", "ValorPIS = 0.98", "1", {{"valores/trib/tribFed/piscofins/tpRetPisCofins", "5"}}, "149.02"},
      {"COFINS", "ValorCOFINS = 4.5", "1", {{"valores/trib/tribFed/piscofins/tpRetPisCofins", "6"}}, "145.50"},
      {"PIS and COFINS", "ValorPIS = 0.98, ValorCOFINS = 4.5", "1",
       {{"valores/trib/tribFed/piscofins/tpRetPisCofins", "4"}}, "144.52"},
      {"PIS, COFINS and CSLL", "ValorPIS = 0.98, ValorCOFINS = 4.5, ValorCSLL = 1.5", "1",
       {{"valores/trib/tribFed/piscofins/tpRetPisCofins", "3"}, {"valores/trib/tribFed/vRetCSLL", "1.50"}},
       "143.02"},
      {"COFINS and CSLL", "ValorCOFINS = 4.5, ValorCSLL = 1.5", "3",
       {{"valores/trib/tribFed/piscofins/tpRetPisCofins", "7"}}, "144.00"},
      {"PIS and CSLL", "ValorPIS = 0.98, ValorCSLL = 1.5", "4", {{"valores/trib/tribFed/piscofins/tpRetPisCofins", "9"}},
       "147.52"},
      {"CSLL alone", "ValorCSLL = 1.5", "1",
       {{"valores/trib/tribFed/piscofins/tpRetPisCofins", "8"},
        {"valores/trib/tribFed/piscofins/vBCPisCofins", "150.00"},
        {"valores/trib/tribFed/vRetCSLL", "1.50"}},
       "148.50"},
  };
  int emitidas = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    if (!Caso(e, c.sql, c.regime, chaves, c.dps, c.citados)) continue;
    ++emitidas;
    EXPECT_EQ(ValorLiquido(e.NotaDb().at("XML")), c.liquido);
  }
  EXPECT_GE(ConferirDPSSalvas(e.pasta), emitidas);

  // The CSLL withheld alone goes by its code of the PIS/COFINS group, which needs the
  // settings of the group.
  {
    SCOPED_TRACE("CSLL alone without the PIS/COFINS settings");
    Parada(e, Rodar(e, "ValorCSLL = 1.5", "1", kTributos),
           {"a nota tem NOTA_SERVICO.ValorCSLL 1,50", "CSTPisCofins", "BasePisCofins"});
  }
  SCOPED_TRACE("CSLL alone on a base of 0");
  Parada(e, Rodar(e, "ValorCSLL = 1.5, BaseCalculo = 0", "1",
                  std::string(kTributos) + "CSTPisCofins=01\nBasePisCofins=BaseCalculo\n"),
         {"a nota tem NOTA_SERVICO.ValorCSLL 1,50", "a coluna NOTA_SERVICO.BaseCalculo (BasePisCofins", "tem 0,00"});
}

// The municipality where the ISSQN is due is the one the law names for the service's
// subitem (LC 116/2003, art. 3): the provider's establishment for most, the place of
// service or the taker's establishment for the subitems the law sends there. A branch
// outside the Simples Nacional states the rate only when that municipality is not on the
// national system (its register gives the rate otherwise); an optant states it wherever
// the ISSQN is due. A subitem whose ISSQN no one municipality of the note takes stops the
// note of a branch outside the Simples Nacional. The NFS-e names the municipality of
// incidence the service decided by the same rule.
TEST(PontaAPontaNacionalRegras, TheRateGoesByTheMunicipalityWhereTheLawSaysTheIssIsDue) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("COPLAN");
  ParaOPadraoNacional(e, "COPLAN");
  const std::string filial = "5103403";    // Cuiabá, on the national standard (this route)
  const std::string outro = "5108402";     // Várzea Grande, on it in the installation's catalogue
  const std::string foraDele = "3550308";  // São Paulo, not in it
  const std::string semEndereco =
      ", EnderecoTomador = NULL, NumeroTomador = NULL, ComplementoTomador = NULL, BairroTomador = NULL, "
      "CodigoMunicipioTomador = NULL, CepTomador = NULL";
  // A taker's locality in São Paulo (the demo's taker is in the branch's city, locality 2).
  e.Db()->Execute("INSERT INTO LOCALIDADE VALUES (3, 1, 'Sao Paulo', NULL, " + foraDele + ")");
  fs::copy_file(e.pasta / "velmor.db", e.dir / "velmor.modelo.db", fs::copy_options::overwrite_existing);
  const struct {
    const char* nome;
    std::string sql;
    const char* regime;
    std::string incidencia;               // empty: the note stops
    bool aliquota;                        // pAliq 2.00 in the DPS
    std::vector<std::string> citados = {};
  } casos[] = {
      {"06.01 provided off the national system: due at the branch's", "MunicipioPrestacaoServico = '" + foraDele + "'",
       "3", filial, false},
      {"06.01 provided in another municipality on it: due at the branch's",
       "MunicipioPrestacaoServico = '" + outro + "'", "3", filial, false},
      {"07.10 provided off the national system: due there",
       "ItemListaServico = '071002', MunicipioPrestacaoServico = '" + foraDele + "'", "3", foraDele, true},
      {"07.10 provided in another municipality on it: due there",
       "ItemListaServico = '071002', MunicipioPrestacaoServico = '" + outro + "'", "3", outro, false},
      {"17.05 for a taker in the branch's city: due there", "ItemListaServico = '170501', MunicipioPrestacaoServico = '" +
                                                                 foraDele + "'",
       "3", filial, false},
      {"17.05 for a taker off the national system: due there", "ItemListaServico = '170501', CodigoMunicipioTomador = 3",
       "3", foraDele, true},
      {"17.05 without the taker's municipality", "ItemListaServico = '170501'" + semEndereco, "3", "", false,
       {"o ISS do subitem 17.05 (NOTA_SERVICO.ItemListaServico 170501)", "LC 116/2003 art. 3 XX",
        "NOTA_SERVICO.CodigoMunicipioTomador"}},
      {"22.01 provided in the branch's municipality: due there", "ItemListaServico = '220101'", "3", filial, false},
      {"an optant's rate goes wherever the ISSQN is due", "MunicipioPrestacaoServico = '" + outro + "'", "1", filial,
       true},
  };
  int emitidas = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const int rc = Rodar(e, c.sql, c.regime, kTributos);
    if (c.incidencia.empty()) {
      Parada(e, rc, c.citados);
      continue;
    }
    ASSERT_EQ(rc, 0) << e.memo;
    const auto dps = Emitida(e);
    ++emitidas;
    ConferirDps(dps, {c.aliquota ? std::pair<std::string, std::string>{"valores/trib/tribMun/pAliq", "2.00"}
                                 : std::pair<std::string, std::string>{"-valores/trib/tribMun/pAliq", ""}});
    EXPECT_EQ(DaNFSe(e, "cLocIncid"), c.incidencia);
    EXPECT_EQ(DaNFSe(e, "vISSQN"), "3.00");
    EXPECT_EQ(ValorLiquido(e.NotaDb().at("XML")), "150.00");
  }
  EXPECT_GE(ConferirDPSSalvas(e.pasta), emitidas);
}

// Where the law puts the ISSQN outside the branch's municipality, a branch outside the
// Simples Nacional states the rate as the municipality of incidence is on the national
// system or not by the installation's catalogue, else by the one embedded in the program.
// Where neither says, the note stops before anything is sent, naming the municipality
// (code and name), what each catalogue has of it and the line that would say it; that line
// written, the note goes. A code that is no municipality's stops the note naming its
// column. A service due along an extension (03.04, 22.01) goes where the note says it was
// provided, which the service takes as its municipality of incidence, and the log says so.
TEST(PontaAPontaNacionalRegras, TheMunicipalityOfIncidenceIsOnTheNationalSystemAsTheCataloguesSayOrTheNoteStops) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("FIORILLI");
  ParaOPadraoNacional(e, "FIORILLI");
  const std::string semCatalogo = "1100015";  // Alta Floresta D'Oeste: no provider in the embedded catalogue
  const std::string foraDele = "4218707";     // Tubarão: off it in the installation's catalogue
  const std::string nele = "5108402";         // Várzea Grande: on it in the installation's catalogue
  const std::string saoPaulo = "3550308";     // off it in the embedded catalogue only
  const fs::path catalogo = e.pasta / "VexaNFSeXServicos.ini";
  e.Db()->Execute("INSERT INTO LOCALIDADE VALUES (3, 1, 'Alta Floresta D Oeste', NULL, " + semCatalogo + ")");
  e.Db()->Execute("INSERT INTO LOCALIDADE VALUES (4, 1, 'Nenhures', NULL, 9999998)");
  fs::copy_file(e.pasta / "velmor.db", e.dir / "velmor.modelo.db", fs::copy_options::overwrite_existing);
  const std::vector<std::string> semDizer = {
      "é devido no município " + semCatalogo + " (Alta Floresta D'Oeste/RO), o de ",
      "leva a alíquota (pAliq) só se esse município não está no padrão nacional, o que nenhum catálogo de municípios "
      "diz: o da instalação (" + catalogo.string() + ") não tem a seção [" + semCatalogo +
          "] e o embutido no programa tem Provedor vazio na seção [" + semCatalogo + "], linha ",
      "Escreva na seção [" + semCatalogo + "] do catálogo da instalação a linha Provedor=PadraoNacional, se o "
      "município emite pelo padrão nacional, ou Provedor= e o nome do provedor dele, se não."};
  auto mais = [](std::vector<std::string> v, const std::string& s) {
    v.push_back(s);
    return v;
  };
  const struct {
    const char* nome;
    std::string sql;
    std::string incidencia;  // empty: the note stops
    bool aliquota;           // pAliq 2.00 in the DPS
    std::vector<std::string> citados = {};
  } casos[] = {
      {"07.10 provided where no catalogue says", "ItemListaServico = '071002', MunicipioPrestacaoServico = '" +
                                                     semCatalogo + "'",
       "", false,
       mais(semDizer, "(Alta Floresta D'Oeste/RO), o de NOTA_SERVICO.MunicipioPrestacaoServico, conforme a LC "
                      "116/2003 art. 3 VII")},
      {"17.05 for a taker where no catalogue says", "ItemListaServico = '170501', CodigoMunicipioTomador = 3", "",
       false,
       mais(semDizer, "o de NOTA_SERVICO.CodigoMunicipioTomador (LOCALIDADE.COD_IBGE_CIDADE), conforme")},
      {"22.01 provided where no catalogue says", "ItemListaServico = '220101', MunicipioPrestacaoServico = '" +
                                                     semCatalogo + "'",
       "", false, semDizer},
      {"07.10 provided where the installation's catalogue puts it off",
       "ItemListaServico = '071002', MunicipioPrestacaoServico = '" + foraDele + "'", foraDele, true},
      {"22.01 provided in another municipality on it", "ItemListaServico = '220101', MunicipioPrestacaoServico = '" +
                                                          nele + "'",
       nele, false},
      {"03.04 provided off it", "ItemListaServico = '030401', MunicipioPrestacaoServico = '" + saoPaulo + "'",
       saoPaulo, true},
      {"a place of service that is no municipality", "MunicipioPrestacaoServico = '9999998'", "", false,
       {"a coluna NOTA_SERVICO.MunicipioPrestacaoServico tem 9999998, que não é o código IBGE de um município",
        "cLocPrestacao"}},
      {"a taker's municipality that is no municipality", "CodigoMunicipioTomador = 4", "", false,
       {"NOTA_SERVICO.CodigoMunicipioTomador (LOCALIDADE.COD_IBGE_CIDADE) tem 9999998, que não é o código IBGE de "
        "um município",
        "cMun"}},
  };
  int emitidas = 0;
  auto rodar = [&](const char* nome, const std::string& sql, const std::string& incidencia, bool aliquota,
                   const std::vector<std::string>& citados) {
    SCOPED_TRACE(nome);
    const int rc = Rodar(e, sql, "3", kTributos);
    if (incidencia.empty()) {
      Parada(e, rc, citados);
      return;
    }
    ASSERT_EQ(rc, 0) << e.memo;
    const auto dps = Emitida(e);
    ++emitidas;
    ConferirDps(dps, {aliquota ? std::pair<std::string, std::string>{"valores/trib/tribMun/pAliq", "2.00"}
                               : std::pair<std::string, std::string>{"-valores/trib/tribMun/pAliq", ""}});
    EXPECT_EQ(DaNFSe(e, "cLocIncid"), incidencia);
    EXPECT_EQ(DaNFSe(e, "vISSQN"), "3.00");
    const bool extensao = dps.at("serv/cServ/cTribNac") == "220101" || dps.at("serv/cServ/cTribNac") == "030401";
    EXPECT_EQ(e.memo.find("é todo devido em " + incidencia) != std::string::npos, extensao) << e.memo;
    if (extensao) ConferirLinhaDoGuia("ATENÇÃO: o ISS do subitem", e.memo);
  };
  for (const auto& c : casos) rodar(c.nome, c.sql, c.incidencia, c.aliquota, c.citados);

  // The line the message names, in the installation's catalogue: the note goes as it says.
  const std::string texto = testsupport::ReadFile(catalogo);
  const std::string sql = "ItemListaServico = '071002', MunicipioPrestacaoServico = '" + semCatalogo + "'";
  testsupport::WriteFile(catalogo, texto + "\n[" + semCatalogo + "]\nNome=Alta Floresta D'Oeste\nUF=RO\nProvedor=Betha\n");
  rodar("the installation's catalogue puts it off", sql, semCatalogo, true, {});
  // A provider name that is none says nothing, and the embedded catalogue does not speak for it.
  testsupport::WriteFile(catalogo, texto + "\n[" + semCatalogo + "]\nProvedor=Nenhures\n");
  rodar("a provider name that is none", sql, "", false,
        {"é devido no município " + semCatalogo + " (Alta Floresta D'Oeste/RO), o de",
         "o que nenhum catálogo de municípios diz: o da instalação (" + catalogo.string() +
         ") diz Provedor=Nenhures na seção [" + semCatalogo + "], linha ", ", que não é o nome de um provedor. Escreva"});
  EXPECT_GE(ConferirDPSSalvas(e.pasta), emitidas);
}

// A rate of 0 where the DPS states the rate stops the note naming the column and why the
// DPS states it. A service provided abroad (9999999) is stated by its country, which the
// note has no column for: it stops. A nature of the operation that says the ISSQN is due
// where the law does not put it goes (the DPS has no nature; the service follows the law),
// and the log says both. Item 17.05 of a branch outside the Simples Nacional for a taker
// abroad stops once, saying all the DPS needs of it, with an address or without.
TEST(PontaAPontaNacionalRegras, RateOfZeroPlaceAbroadNatureAgainstTheLawAndTakerAbroadOf1705) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("ISS.NET");
  ParaOPadraoNacional(e, "ISS.NET");
  const std::string filial = "5100250";  // Alta Floresta, on the national standard (this route)
  const std::string saoPaulo = "3550308";
  const std::string noExterior =
      "CnpjTomador = NULL, InscricaoMunicipalTomador = NULL, EnderecoTomador = NULL, NumeroTomador = NULL, "
      "ComplementoTomador = NULL, BairroTomador = NULL, CodigoMunicipioTomador = NULL, CepTomador = NULL, "
      "TelefoneTomador = NULL, EmailTomador = NULL, UfTomador = 'EX', ItemListaServico = '170501'";
  const std::vector<std::string> tomadorNoExterior = {
      "o ISS do subitem 17.05 (NOTA_SERVICO.ItemListaServico 170501) é devido conforme a LC 116/2003 art. 3 XX",
      "e o tomador está no exterior (NOTA_SERVICO.UfTomador \"EX\")", "toma/end/endExt, cPais", "toma/NIF",
      "O emissor não emite essa nota, com endereço ou sem ele", "portal nacional"};
  const std::string natureza = "ATENÇÃO: NOTA_SERVICO.NaturezadaOperacao da nota " + e.nota + " tem ";
  const struct {
    const char* nome;
    std::string sql;
    const char* regime;
    std::vector<std::pair<std::string, std::string>> dps;  // empty: the note stops
    std::vector<std::string> citados;                       // said by the stop, or by the log of the note issued
    std::string naoDito = {};
  } casos[] = {
      {"an optant's rate of 0", "AliquotaServicos = 0", "1", {},
       {"a coluna NOTA_SERVICO.AliquotaServicos tem 0,00, e a DPS nacional desta nota leva a alíquota do ISS (pAliq)",
        "é optante do Simples Nacional (FILIAL.CODIGO_REGIME_TRIBUTARIO \"1\")"}},
      {"a rate of 0 where the ISSQN is due off the national system",
       "AliquotaServicos = 0, ItemListaServico = '071002', MunicipioPrestacaoServico = '" + saoPaulo + "'", "3", {},
       {"a coluna NOTA_SERVICO.AliquotaServicos tem 0,00",
        "o município de incidência, " + saoPaulo + " (Sao Paulo/SP) (NOTA_SERVICO.MunicipioPrestacaoServico), não "
        "está no padrão nacional: o catálogo embutido no programa, seção [" + saoPaulo + "], linha ",
        "Provedor=ISSSaoPaulo"}},
      {"a rate of 0 where the register gives it", "AliquotaServicos = 0", "3",
       {{"-valores/trib/tribMun/pAliq", ""}}, {}},
      {"a rate of 0 under a special regime", "AliquotaServicos = 0, RegimeEspecialTributacao = 2", "1",
       {{"-valores/trib/tribMun/pAliq", ""}}, {}},
      {"a service provided abroad", "MunicipioPrestacaoServico = '9999999'", "1", {},
       {"a coluna NOTA_SERVICO.MunicipioPrestacaoServico tem 9999999 (serviço prestado no exterior)",
        "pelo país (cPaisPrestacao", "não tem coluna para o país da prestação", "portal nacional"}},
      {"taxed outside the municipality, due at the branch's", "NaturezadaOperacao = 2", "1",
       {{"valores/trib/tribMun/tribISSQN", "1"}},
       {natureza + "2 (tributação fora do município), e o ISS do subitem 06.01 (NOTA_SERVICO.ItemListaServico "
                   "060101) é devido conforme a LC 116/2003 art. 3, caput",
        ": no município da filial, " + filial + " (Alta Floresta/MT). A DPS nacional não leva a natureza da "
                                                 "operação"}},
      {"taxed outside the municipality, due there",
       "NaturezadaOperacao = 2, ItemListaServico = '071002', MunicipioPrestacaoServico = '" + saoPaulo + "'", "1",
       {{"valores/trib/tribMun/pAliq", "2.00"}}, {}, natureza},
      {"taxed in the municipality, due elsewhere",
       "NaturezadaOperacao = 1, ItemListaServico = '071002', MunicipioPrestacaoServico = '" + saoPaulo + "'", "1",
       {{"valores/trib/tribMun/pAliq", "2.00"}},
       {natureza + "1 (tributação no município)",
        ": em " + saoPaulo + " (Sao Paulo/SP), o de NOTA_SERVICO.MunicipioPrestacaoServico, não no da filial (" +
            filial + ")"}},
      {"taxed in the municipality, due there", "NaturezadaOperacao = 1", "1", {{"valores/trib/tribMun/tribISSQN", "1"}},
       {}, natureza},
      {"17.05 of a branch outside the Simples Nacional for a taker abroad, by its name", noExterior, "3", {},
       tomadorNoExterior, "Informe o endereço do tomador"},
      {"17.05 of a branch outside the Simples Nacional for a taker abroad, with an address",
       noExterior + ", EnderecoTomador = '5th Avenue', NumeroTomador = '10', BairroTomador = 'Midtown'", "3", {},
       tomadorNoExterior},
      {"17.05 of an optant for a taker abroad: by its name", noExterior, "1", {{"toma/cNaoNIF", "0"}}, {}},
  };
  int emitidas = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    if (Caso(e, c.sql, c.regime, kTributos, c.dps, c.citados)) {
      ++emitidas;
      // What the log said of the note issued.
      for (const std::string& citado : c.citados) {
        EXPECT_NE(e.memo.find(citado), std::string::npos) << citado << "\n" << e.memo;
      }
      if (!c.citados.empty()) ConferirLinhaDoGuia("ATENÇÃO: NOTA_SERVICO.NaturezadaOperacao", e.memo);
    }
    if (!c.naoDito.empty()) {
      EXPECT_EQ(e.memo.find(c.naoDito), std::string::npos) << e.memo;
    }
  }
  EXPECT_GE(ConferirDPSSalvas(e.pasta), emitidas);
}

// The DPS carries no base of calculation: the service computes it from the services amount
// less the deductions and the unconditioned discount. A note whose own base is another goes,
// and the log says both; the NFS-e states the service's. The description goes as the note
// has it, its accents folded as in every layout unless the installation keeps them for the
// national DPS ([PadraoNacional] ManterAcentos=S), which then carries every text with them
// and is still valid and signed; a value of the key other than S or N stops the start-up.
TEST(PontaAPontaNacionalRegras, TheNotesOwnBaseIsToldAndAccentsGoWhereTheInstallationKeepsThem) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("PUBLICA");
  ParaOPadraoNacional(e, "PUBLICA");
  const std::string base = "ATENÇÃO: NOTA_SERVICO.BaseCalculo da nota " + e.nota + " tem ";
  const struct {
    const char* sql;
    const char* vBC;
    std::string dito;  // empty: nothing said of the base
  } bases[] = {
      {"BaseCalculo = 140", "150.00",
       base + "140,00, e a DPS nacional não leva a base de cálculo: o serviço nacional a calcula do valor dos serviços "
              "(NOTA_SERVICO.ValorServicos 150,00) menos as deduções (NOTA_SERVICO.ValorDeducoes 0,00) e o desconto "
              "incondicionado (NOTA_SERVICO.ValorDescontoIncondicionado 0,00): 150,00. A NFS-e sai com a base 150,00"},
      {"ValorDeducoes = 10", "140.00",
       base + "150,00, e a DPS nacional não leva a base de cálculo: o serviço nacional a calcula do valor dos serviços "
              "(NOTA_SERVICO.ValorServicos 150,00) menos as deduções (NOTA_SERVICO.ValorDeducoes 10,00) e o desconto "
              "incondicionado (NOTA_SERVICO.ValorDescontoIncondicionado 0,00): 140,00"},
      {"ValorDeducoes = 10, ValorDescontoIncondicionado = 5, BaseCalculo = 135", "135.00", ""},
      {"BaseCalculo = NULL", "150.00", ""},
  };
  int emitidas = 0;
  for (const auto& b : bases) {
    SCOPED_TRACE(b.sql);
    ASSERT_EQ(Rodar(e, b.sql, "1", kTributos), 0) << e.memo;
    Emitida(e);
    ++emitidas;
    EXPECT_EQ(DaNFSe(e, "vBC"), b.vBC);
    if (b.dito.empty()) {
      EXPECT_EQ(e.memo.find(base), std::string::npos) << e.memo;
      continue;
    }
    EXPECT_NE(e.memo.find(b.dito), std::string::npos) << e.memo;
    ConferirLinhaDoGuia("ATENÇÃO: NOTA_SERVICO.BaseCalculo", e.memo);
  }

  const std::string acentos = "Discriminacao = 'Corte e coloração', RazaoSocialTomador = 'João Conceição'";
  ASSERT_EQ(Rodar(e, acentos, "1", kTributos), 0) << e.memo;
  ConferirDps(Emitida(e), {{"serv/cServ/xDescServ", "Corte e coloracao"}, {"toma/xNome", "Joao Conceicao"}});
  ASSERT_EQ(Rodar(e, acentos, "1", std::string(kTributos) + "ManterAcentos=S\n"), 0) << e.memo;
  ConferirDps(Emitida(e), {{"serv/cServ/xDescServ", "Corte e coloração"}, {"toma/xNome", "João Conceição"}});
  emitidas += 2;
  EXPECT_GE(ConferirDPSSalvas(e.pasta), emitidas);

  EXPECT_NE(Rodar(e, acentos, "1", std::string(kTributos) + "ManterAcentos=talvez\n"), 0);
  EXPECT_TRUE(e.m.Diario(e.inicioDiario).empty());
  EXPECT_EQ(e.NotaDb().at("SITUACAO_NFSE"), "<NULL>");
  EXPECT_NE(e.memo.find("(\"ManterAcentos=talvez\"): a chave ManterAcentos da seção [PadraoNacional] leva S"),
            std::string::npos)
      << e.memo;
}

// The note's nature: taxable in the municipality or outside it (or none stated) goes as a
// taxable operation; immune in the DPS's own form, without rate, ISS or special regime; an
// exemption or a suspended exigibility, which the DPS states with numbers the note does
// not hold, and what is no nature stop the note naming the column.
TEST(PontaAPontaNacionalRegras, NaturesTheDpsStatesGoAndTheOthersStopTheNote) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("AGILI");
  ParaOPadraoNacional(e, "AGILI");
  const struct {
    const char* sql;
    const char* tribISSQN;  // empty: the note stops
    std::vector<std::string> citados;
  } casos[] = {
      {"NaturezadaOperacao = 1", "1", {}},
      {"NaturezadaOperacao = 2", "1", {}},
      {"NaturezadaOperacao = NULL", "1", {}},
      {"NaturezadaOperacao = 4", "2", {}},
      {"NaturezadaOperacao = 3", "", {"NOTA_SERVICO.NaturezadaOperacao tem 3 (isenção)", "nBM"}},
      {"NaturezadaOperacao = 5", "", {"NOTA_SERVICO.NaturezadaOperacao tem 5 (exigibilidade suspensa", "nProcesso"}},
      {"NaturezadaOperacao = 6", "", {"NOTA_SERVICO.NaturezadaOperacao tem 6 (exigibilidade suspensa", "nProcesso"}},
      {"NaturezadaOperacao = 9", "", {"NOTA_SERVICO.NaturezadaOperacao tem 9, que não é uma natureza"}},
      {"NaturezadaOperacao = 4, RegimeEspecialTributacao = 2", "",
       {"NOTA_SERVICO.RegimeEspecialTributacao tem 2", "NOTA_SERVICO.NaturezadaOperacao tem 4 (imune)"}},
      {"NaturezadaOperacao = 4, ISSRetido = 1, ValorISSRetido = 3", "",
       {"NOTA_SERVICO.ISSRetido 1", "numa operação imune (NOTA_SERVICO.NaturezadaOperacao 4)"}},
  };
  int emitidas = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.sql);
    const int rc = Rodar(e, c.sql, "1", kTributos);
    if (!*c.tribISSQN) {
      Parada(e, rc, c.citados);
      continue;
    }
    ASSERT_EQ(rc, 0) << e.memo;
    const auto dps = Emitida(e);
    ++emitidas;
    ConferirDps(dps, {{"valores/trib/tribMun/tribISSQN", c.tribISSQN}});
    const bool imune = std::string(c.tribISSQN) == "2";
    if (imune) ConferirDps(dps, {{"-valores/trib/tribMun/pAliq", ""}, {"-valores/trib/tribMun/tpImunidade", ""}});
    EXPECT_EQ(DaNFSe(e, "vISSQN"), imune ? "" : "3.00");
    EXPECT_EQ(ValorLiquido(e.NotaDb().at("XML")), "150.00");
  }
  EXPECT_GE(ConferirDPSSalvas(e.pasta), emitidas);
}

// A description goes whole, up to the 2,000 characters of the DPS's xDescServ (counted as
// characters, not bytes); a longer one stops the note as every other text does, nothing
// cut.
TEST(PontaAPontaNacionalRegras, DescriptionGoesWholeOrStopsTheNote) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("RLZ");
  ParaOPadraoNacional(e, "RLZ");
  // Half of its characters of two bytes; the DPS's text loses its accents.
  std::string longa, semAcentos;
  for (int i = 0; i < 2000; ++i) {
    longa += i % 2 ? "ã" : "b";
    semAcentos += i % 2 ? "a" : "b";
  }
  ASSERT_EQ(Rodar(e, "Discriminacao = '" + longa + "'", "1", kTributos), 0) << e.memo;
  ConferirDps(Emitida(e), {{"serv/cServ/xDescServ", semAcentos}});
  EXPECT_EQ(e.memo.find("ATENÇÃO: o campo Discriminacao"), std::string::npos) << e.memo;
  Parada(e, Rodar(e, "Discriminacao = '" + longa + "x'", "1", kTributos),
         {"NOTA_SERVICO.Discriminacao tem 2001 caracteres", "xDescServ", "até 2000"});
  EXPECT_EQ(e.memo.find("ATENÇÃO: o campo Discriminacao"), std::string::npos) << e.memo;

  // Two lines: the CR LF between them is one "|" in the DPS, so 2,001 characters of the
  // note are 2,000 there.
  const std::string linha1 = longa.substr(0, vexa::Utf8ByteOffset(longa, 1000));
  const std::string linha2 = longa.substr(vexa::Utf8ByteOffset(longa, 1001));
  const std::string duasLinhas = "Discriminacao = '" + linha1 + "' || char(13) || char(10) || '" + linha2;
  ASSERT_EQ(Rodar(e, duasLinhas + "'", "1", kTributos), 0) << e.memo;
  ConferirDps(Emitida(e), {{"serv/cServ/xDescServ", semAcentos.substr(0, 1000) + "|" + semAcentos.substr(1001)}});
  Parada(e, Rodar(e, duasLinhas + "x'", "1", kTributos),
         {"NOTA_SERVICO.Discriminacao tem 2002 caracteres (2001 na DPS, com cada quebra de linha como um \"|\")",
          "até 2000"});
}

// A taker the note marks abroad (UfTomador EX) with nothing of an address goes as the DPS
// takes a taker without document or address: by its name, its NIF not informed (cNaoNIF
// 0), and the log says that the note has no address for it; with an address, which the
// DPS would carry with its country, the note stops.
TEST(PontaAPontaNacionalRegras, ATakerAbroadGoesByItsNameWhenTheNoteHasNoAddressForIt) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("BETHA");
  ParaOPadraoNacional(e, "BETHA");
  const std::string soONome =
      "CnpjTomador = NULL, InscricaoMunicipalTomador = NULL, EnderecoTomador = NULL, NumeroTomador = NULL, "
      "ComplementoTomador = NULL, BairroTomador = NULL, CodigoMunicipioTomador = NULL, CepTomador = NULL, "
      "TelefoneTomador = NULL, EmailTomador = NULL, UfTomador = 'EX'";
  ASSERT_EQ(Rodar(e, soONome, "1", kTributos), 0) << e.memo;
  const auto dps = Emitida(e);
  ConferirDps(dps, {{"toma/cNaoNIF", "0"}, {"toma/xNome", "Maria Cliente"}, {"-toma/end", ""}, {"-toma/CPF", ""}});
  EXPECT_NE(e.memo.find("ATENÇÃO: o tomador da nota " + e.nota +
                        " está no exterior (NOTA_SERVICO.UfTomador \"EX\") e a nota não tem o endereço dele: a DPS "
                        "nacional o leva pelo nome, sem endereço e sem NIF (cNaoNIF 0, não informado)"),
            std::string::npos)
      << e.memo;
  ConferirLinhaDoGuia("ATENÇÃO: o tomador da nota 42 está no exterior", e.memo);
  EXPECT_GE(ConferirDPSSalvas(e.pasta), 1);

  Parada(e, Rodar(e, soONome + ", EnderecoTomador = '5th Avenue', NumeroTomador = '10', BairroTomador = 'Midtown'", "1",
                  kTributos),
         {"o tomador tem endereço no exterior (NOTA_SERVICO.UfTomador \"EX\")"});
}

// A note of no value is no invoice of a service provided: it stops naming the column.
TEST(PontaAPontaNacionalRegras, ANoteOfNoValueStopsNamingTheColumn) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("ISSDSF");
  ParaOPadraoNacional(e, "ISSDSF");
  Parada(e, Rodar(e, "ValorServicos = 0, BaseCalculo = 0", "1", kTributos),
         {"a coluna NOTA_SERVICO.ValorServicos tem 0,00", "vServ", "NFS-e de valor zero"});
}

// The lines and banners of a run on the national standard speak of the national service:
// a refusal before sending says nothing was sent to it; a send answered with HTTP 500 and
// the service's JSON says the status beside the service's message and leaves the note
// waiting for its answer (banner and line), and the next run asks for the DPS and sends it
// once.
TEST(PontaAPontaNacionalRegras, LinesAndBannersSpeakOfTheNationalService) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("SAATRI");
  ParaOPadraoNacional(e, "SAATRI");
  Parada(e, Rodar(e, "NaturezadaOperacao = 3", "1", kTributos), {});
  EXPECT_EQ(e.memo.find("prefeitura"), std::string::npos) << e.memo;
  EXPECT_EQ(BannersMostrados(e.tela),
            (std::vector<std::string>{quorvane::kBannerInicial, quorvane::kBannerInicialNacional,
                                      quorvane::kBannerErro}));

  e.m.Modo("falhar");
  EXPECT_NE(Rodar(e, "", "1", kTributos), 0) << e.memo;
  auto diario = e.m.Diario(e.inicioDiario);
  EXPECT_EQ(Nacionais(diario, "NFSe_Post"), 1) << testing::PrintToString(diario);
  EXPECT_TRUE(e.m.NFSeDoRps(e.rps).empty());
  EXPECT_EQ(e.NotaDb().at("SITUACAO_NFSE"), "2");
  EXPECT_EQ(e.banner, quorvane::kBannerAguardandoNacional) << e.memo;
  EXPECT_EQ(BannersMostrados(e.tela),
            (std::vector<std::string>{quorvane::kBannerInicial, quorvane::kBannerInicialNacional,
                                      quorvane::kBannerEnviandoDps, quorvane::kBannerAguardandoNacional}));
  ConferirLinhaDoGuia("A nota 42 ficou aguardando a resposta do serviço nacional", e.memo);
  EXPECT_EQ(e.memo.find("prefeitura"), std::string::npos) << e.memo;
  // The service's JSON under HTTP 500: its message, and the status, as a gateway's page
  // gives it; no NFS-e was looked for in it.
  EXPECT_NE(e.memo.find("E9999"), std::string::npos) << e.memo;
  EXPECT_NE(e.memo.find("Erro de Conexão: erro no servidor (HTTP 500)"), std::string::npos) << e.memo;
  EXPECT_EQ(e.memo.find("X203"), std::string::npos) << e.memo;

  e.m.Modo("emitir");
  const size_t antes = e.m.TamanhoDiario();
  ASSERT_EQ(e.Executar(), 0) << e.memo;
  diario = e.m.Diario(antes);
  EXPECT_EQ(Nacionais(diario, "Dps_Get"), 1) << testing::PrintToString(diario);
  EXPECT_EQ(Nacionais(diario, "NFSe_Post"), 1) << testing::PrintToString(diario);
  EXPECT_EQ(e.m.NFSeDoRps(e.rps).size(), 1u);
  EXPECT_EQ(e.NotaDb().at("SITUACAO_NFSE"), "4");
}

// An installation whose catalogue keeps the national standard's version 1.00, run from a
// relative program folder: the 1.00 schemas compile there, and the DPS of that version is
// issued.
TEST(PontaAPontaNacionalRegras, Version100IssuesUnderARelativeProgramFolder) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("ISS.NET");
  ParaOPadraoNacional(e, "ISS.NET");
  const fs::path catalogo = e.pasta / "VexaNFSeXServicos.ini";
  std::string texto = testsupport::ReadFile(catalogo);
  for (size_t p = texto.find("Versao=1.01"); p != std::string::npos; p = texto.find("Versao=1.01", p))
    texto.replace(p, 11, "Versao=1.00");
  testsupport::WriteFile(catalogo, texto);
  fs::copy(testsupport::SourceDir() / "resources/NFSeSchemas/PadraoNacional/1.00",
           e.pasta / "NFSeSchemas/PadraoNacional/1.00", fs::copy_options::recursive);
  Configurar(e, kTributos);
  const fs::path antes = fs::current_path();
  fs::current_path(e.dir.path());
  const int rc = e.Executar<quorvane::TfrmPrincipal>(nullptr, nullptr, "programa");
  fs::current_path(antes);
  ASSERT_EQ(rc, 0) << e.memo;
  EXPECT_NE(e.memo.find("(versão 1.00)"), std::string::npos) << e.memo;
  EXPECT_EQ(e.memo.find("X800"), std::string::npos) << e.memo;
  const auto n = e.NotaDb();
  EXPECT_EQ(n.at("SITUACAO_NFSE"), "4") << e.memo;
  EXPECT_TRUE(std::regex_search(n.at("XML"), std::regex("<DPS [^>]*versao=\"1.00\""))) << n.at("XML");
}
