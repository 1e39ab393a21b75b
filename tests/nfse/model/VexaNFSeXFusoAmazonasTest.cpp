// The legal time of every municipality of Amazonas. The law that sets Acre's time
// (-05:00) for the west of the state (Decreto 2.784/1913, art. 2, as Lei 12.876/2013
// restored it) draws a line from Tabatinga to Porto Acre and names no municipality: the
// part of Amazonas west of the line keeps Acre's time, the rest the state's (-04:00).
// A municipality is on one side or the other by its seat, whose position (IBGE's
// public coordinates, in degrees) the table below gives for the south-west of the state;
// every other seat of Amazonas lies east of 67.5 degrees west, beyond the line's
// easternmost point (Porto Acre), and keeps the state's time.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "VexaNFSeXConversao.TOMTabela.hpp"
#include "VexaUtil.DateTime.hpp"

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;

namespace {

struct Sede {
  const char* Nome;
  double Latitude, Longitude;  // degrees; south and west negative
};

// The seats of the south-west of Amazonas, by IBGE code.
const std::map<int, Sede>& SedesDoSudoeste() {
  static const std::map<int, Sede> m = {
      {1300060, {"Amaturá", -3.3739, -68.2003}},
      {1300201, {"Atalaia do Norte", -4.3717, -70.1917}},
      {1300607, {"Benjamin Constant", -4.3831, -70.0311}},
      {1300706, {"Boca do Acre", -8.7523, -67.3977}},
      {1300904, {"Canutama", -6.5342, -64.3953}},
      {1301001, {"Carauari", -4.8828, -66.8958}},
      {1301407, {"Eirunepé", -6.6603, -69.8739}},
      {1301506, {"Envira", -7.4378, -70.0281}},
      {1301605, {"Fonte Boa", -2.5139, -66.0917}},
      {1301654, {"Guajará", -7.5372, -72.5906}},
      {1301803, {"Ipixuna", -7.0508, -71.6950}},
      {1301951, {"Itamarati", -6.4386, -68.2845}},
      {1302207, {"Juruá", -3.4844, -66.0717}},
      {1302306, {"Jutaí", -2.7464, -66.7669}},
      {1302405, {"Lábrea", -7.2592, -64.7981}},
      {1303502, {"Pauini", -7.7136, -66.9764}},
      {1303700, {"Santo Antônio do Içá", -3.1022, -67.9397}},
      {1303908, {"São Paulo de Olivença", -3.3783, -68.8725}},
      {1304062, {"Tabatinga", -4.2525, -69.9381}},
      {1304104, {"Tapauá", -5.6278, -63.1831}},
      {1304237, {"Tonantins", -2.8731, -67.8022}},
  };
  return m;
}

struct Vetor {
  double x, y, z;
};

Vetor Ponto(double Latitude, double Longitude) {
  const double rad = 3.14159265358979323846 / 180;
  const double la = Latitude * rad, lo = Longitude * rad;
  return {std::cos(la) * std::cos(lo), std::cos(la) * std::sin(lo), std::sin(la)};
}

Vetor Vetorial(const Vetor& a, const Vetor& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Escalar(const Vetor& a, const Vetor& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The side of the great circle from Tabatinga to Porto Acre a point is on: positive on
// the west (the side of Cruzeiro do Sul, in Acre), negative on the east, about 0 on it.
double LadoOeste(double Latitude, double Longitude) {
  const Vetor normal = Vetorial(Ponto(-4.2525, -69.9381), Ponto(-9.5880, -67.5336));
  const double oeste = Escalar(normal, Ponto(-7.6311, -72.6700));  // Cruzeiro do Sul (AC)
  return Escalar(normal, Ponto(Latitude, Longitude)) * (oeste > 0 ? 1 : -1);
}

TEST(FusoAmazonas, EveryMunicipalityOfAmazonasKeepsTheTimeOfItsSideOfTheLine) {
  const TDateTime quando = EncodeDateTime(2026, 3, 10, 10, 0, 0);
  const TTimeZoneConf conf;  // the legal time, no offset set by hand
  const std::map<int, Sede>& sedes = SedesDoSudoeste();
  int municipios = 0, encontrados = 0;
  std::map<std::string, int> porFuso;
  for (const detail::TParIBGETOM& par : detail::ParesIBGETOM()) {
    if (par.CodIBGE / 100000 != 13) continue;
    ++municipios;
    std::string esperado = "-04:00";
    const auto s = sedes.find(par.CodIBGE);
    if (s != sedes.end()) {
      ++encontrados;
      // Tabatinga, where the line starts, is on it and keeps the state's time.
      if (LadoOeste(s->second.Latitude, s->second.Longitude) > 1e-6) esperado = "-05:00";
    }
    SCOPED_TRACE(std::to_string(par.CodIBGE) + (s != sedes.end() ? std::string(" ") + s->second.Nome : ""));
    const std::string fuso = GetUTCMunicipio(conf, par.CodIBGE, "AM", quando);
    EXPECT_EQ(fuso, esperado);
    ++porFuso[fuso];
  }
  EXPECT_EQ(municipios, 62);
  EXPECT_EQ(encontrados, static_cast<int>(sedes.size()));
  // Atalaia do Norte, Benjamin Constant, Eirunepé, Envira, Guajará and Ipixuna.
  EXPECT_EQ(porFuso["-05:00"], 6);
}

// The line's sides, checked on places whose time is not in doubt.
TEST(FusoAmazonas, TheLineSeparatesAcreFromManaus) {
  EXPECT_GT(LadoOeste(-7.6311, -72.6700), 0);  // Cruzeiro do Sul (AC)
  EXPECT_LT(LadoOeste(-3.1190, -60.0217), 0);  // Manaus
  EXPECT_LT(LadoOeste(-8.7619, -63.9039), 0);  // Porto Velho (RO)
  EXPECT_NEAR(LadoOeste(-4.2525, -69.9381), 0, 1e-9);  // Tabatinga
  EXPECT_NEAR(LadoOeste(-9.5880, -67.5336), 0, 1e-9);  // Porto Acre
}

}  // namespace

}  // namespace QUORVANE_UNIDADE
}  // namespace
