// Every family writes the RPS number an invoice states, however many its digits: one just
// past the 32-bit range (2,147,483,648, ten digits) and one of fifteen are written whole
// and read back whole by the family's reader, or refused before anything is sent with a
// message that names the field; no family writes such a number as 0 or any other number.
// The families are every provider class registered with the factory (the ABRASF kits
// through the families built on them, and the national standard), each once, at the
// first layout version registered for it.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConversao.Provedor.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlWriter.Decimal.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

const std::vector<std::string> kNumeros = {"2147483648", "123456789012345"};
// A number every layout takes, to compare the documents with.
constexpr const char* kNumeroCurto = "7531";

// The families whose reader reads no RPS of their own (it reads the service's NFS-e, or
// the shared JSON form of the REST families), and those whose layout carries no RPS
// number (the NFS-e's number, handed out before, or none): their document is compared
// with the one written for a short number instead, and must differ only in the number.
const std::set<std::string> kSemLeituraDoRps = {"Aspec",  "CTA",     "CTAConsult", "eISS",
                                                "ISSCambe", "Prescon", "Siappa",     "XTRTecnologia"};
const std::set<std::string> kSemNumeroDeRps = {"CTAConsult", "Infisc", "ISSLencois", "Prescon", "RLZ", "Siappa"};
// ISSMap writes every value ciphered: its number is seen only when read back.
const std::set<std::string> kCifrado = {"ISSMap"};
// Catalogue parameters under which a family writes the RPS's identification at all.
const std::map<std::string, std::string> kParametros = {{"SystemPro", "GerarGrupoRps:"}};

// The number without the zeros a layout fills it with.
std::string SemZerosAEsquerda(const std::string& s) {
  const size_t i = s.find_first_not_of('0');
  return i == std::string::npos ? std::string() : s.substr(i);
}

// Every value of the text that is ANumero (a run of digits, zero-filled or not) as
// ANovo: the document of one number turned into the document of another.
std::string TrocarNumero(const std::string& ATexto, const std::string& ANumero, const std::string& ANovo) {
  return std::regex_replace(ATexto, std::regex("(^|[^0-9])0*" + ANumero + "(?![0-9])"), "$1" + ANovo);
}

bool TemONumero(const std::string& ATexto, const std::string& ANumero) {
  return std::regex_search(ATexto, std::regex("(^|[^0-9])0*" + ANumero + "([^0-9]|$)"));
}

OpcoesCenario Opcoes(TnfseProvedor AProvedor, TVersaoNFSe AVersao) {
  OpcoesCenario o;
  o.Provedor = ProvedorToStr(AProvedor);
  o.Versao = VersaoNFSeToStr(AVersao);
  // The namespaces some families take from the catalogue.
  o.NameSpace = o.XMLNameSpace = {"http://servico.cidade.teste/", "http://servico.cidade.teste/"};
  const auto p = kParametros.find(o.Provedor);
  if (p != kParametros.end()) o.Params = p->second;
  return o;
}

// The document the family writes for an invoice numbered ANumero; false when the writer
// refused it: it raised naming the field, or recorded an error of its own that names
// the RPS (the lines of the invoice's Alertas that are not alerts: written outside an
// operation, the writer's errors come with its alerts; inside one they stop it).
bool Escrever(TnfseProvedor AProvedor, TVersaoNFSe AVersao, const std::string& ANumero, std::string& AXml) {
  Cenario s(Opcoes(AProvedor, AVersao));
  s.NovaNota(ANumero);
  TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
  try {
    AXml = nota.GerarXML();
  } catch (const EVexaValorForaDoCampo& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Campo ", 0), 0u) << e.what();
    return false;
  }
  std::istringstream linhas(nota.Alertas);
  for (std::string linha; std::getline(linhas, linha);) {
    if (linha.rfind("TAG:", 0) == 0 || Trim(linha).empty()) continue;
    EXPECT_NE(UpperCase(linha).find("RPS"), std::string::npos) << "an error that does not name the RPS: " << linha;
    return false;
  }
  return true;
}

void ConferirNumero(TnfseProvedor AProvedor, TVersaoNFSe AVersao, const std::string& ANumero) {
  std::string xml;
  if (!Escrever(AProvedor, AVersao, ANumero, xml)) return;
  const std::string nome = ProvedorToStr(AProvedor);
  if (kSemLeituraDoRps.count(nome) || kSemNumeroDeRps.count(nome)) {
    if (!kSemNumeroDeRps.count(nome)) {
      EXPECT_TRUE(TemONumero(xml, ANumero)) << xml;
    }
    // Nothing but the number differs from the document of a short number.
    std::string curto;
    ASSERT_TRUE(Escrever(AProvedor, AVersao, kNumeroCurto, curto));
    EXPECT_EQ(TrocarNumero(xml, ANumero, kNumeroCurto), TrocarNumero(curto, kNumeroCurto, kNumeroCurto))
        << "the documents of RPS " << ANumero << " and " << kNumeroCurto << " differ elsewhere than in the number";
    return;
  }
  if (!kCifrado.count(nome)) {
    EXPECT_TRUE(TemONumero(xml, ANumero)) << xml;
  }
  Cenario s(Opcoes(AProvedor, AVersao));
  TNotasFiscais& notas = s.c.NotasFiscais();
  ASSERT_TRUE(notas.LoadFromString(xml)) << notas.ErroCarga << "\n" << xml;
  ASSERT_GE(notas.Count(), 1) << xml;
  EXPECT_EQ(SemZerosAEsquerda(notas.Items(0)->NFSe().IdentificacaoRps.Numero), ANumero) << xml;
}

// One test for each provider (the versions that share a class are one family).
class NumeroRpsDaFamilia : public testing::TestWithParam<int> {};

TEST_P(NumeroRpsDaFamilia, LongRpsNumbersAreWrittenAndReadBackWholeOrRefusedNamingTheField) {
  const auto p = static_cast<TnfseProvedor>(GetParam());
  std::set<std::string> classes;
  for (int v = ve100; v <= ve204; ++v) {
    const auto versao = static_cast<TVersaoNFSe>(v);
    if (!TVexaNFSeXProviderManager::Registrado(p, versao)) continue;
    {
      Cenario s(Opcoes(p, versao));
      ASSERT_TRUE(s.c.Provider()) << VersaoNFSeToStr(versao);
      const IVexaNFSeXProvider& provedor = *s.c.Provider();
      if (!classes.insert(typeid(provedor).name()).second) continue;
    }
    for (const std::string& numero : kNumeros) {
      SCOPED_TRACE(VersaoNFSeToStr(versao) + " RPS " + numero);
      try {
        ConferirNumero(p, versao, numero);
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
      }
    }
  }
  EXPECT_FALSE(classes.empty()) << "no class registered";
}

std::vector<int> Provedores() {
  std::vector<int> r;
  for (int p = proNenhum + 1; p < TnfseProvedorCount; ++p) r.push_back(p);
  return r;
}

INSTANTIATE_TEST_SUITE_P(Familias, NumeroRpsDaFamilia, testing::ValuesIn(Provedores()),
                         [](const testing::TestParamInfo<int>& i) { return ProvedorToStr(static_cast<TnfseProvedor>(i.param)); });

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
