// Municipalities and addresses as every DANFSe layout prints them: an NFS-e that names
// its municipalities by their IBGE codes only prints their names and UF from the
// catalogue, and an address prints no separator of a part it lacks.
#include <gtest/gtest.h>

#include <string>

#include "NotaTeste.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXDANFSeRL.hpp"
#include "VexaNFSeXDANFSeRLClass.hpp"
#include "VexaNFSeXParametros.hpp"

namespace vexa {
namespace {

using testenota::Tem;

// The three layouts: the portrait (any provider but these two), SimplISS and ISSNet.
class MunicipiosPorCodigo : public testenota::TLayoutTeste, public ::testing::WithParamInterface<TnfseProvedor> {
protected:
  MunicipiosPorCodigo() : TLayoutTeste(GetParam()) {}

  // The invoice with its municipalities given by code only and the taker's address
  // empty, as a reader leaves an NFS-e whose municipalities it could not name.
  TNFSe& SoCodigos() {
    TNFSe& n = Nota();
    n.Prestador.Endereco.xMunicipio = "";
    n.Prestador.Endereco.UF = "";
    n.Prestador.Endereco.CodigoMunicipio = "3509502";
    n.Servico.CodigoMunicipio = "3509502";
    n.Servico.MunicipioPrestacaoServico = "/";
    n.Servico.MunicipioIncidencia = 3550308;
    n.Servico.xMunicipioIncidencia = "";
    TEndereco& e = n.Tomador.Endereco;
    e.Endereco = e.Numero = e.Bairro = e.CEP = e.Complemento = e.xMunicipio = e.UF = "";
    e.CodigoMunicipio = "3550308";
    return n;
  }

  // Whether the text shows the place of service AValor whole, beside its caption (the
  // ISSNet prints it under its caption, at the end of the line of values).
  bool MostraLocal(const std::string& ATexto, const std::string& AValor) const {
    std::string campo = AValor;
    if (GetParam() == proSimplISS) campo = "Local Recolhimento: " + AValor;
    if (GetParam() != proSimplISS && GetParam() != proISSNet) campo = "Município de Prestação do Serviço: " + AValor;
    return Tem(ATexto, campo + "\n") || Tem(ATexto, campo + " Página");
  }
};

TEST_P(MunicipiosPorCodigo, NamesAndUfComeFromTheCodesAndEmptyPartsLeaveNoSeparator) {
  cg->ImprimirLocalPrestServ = true;  // the portrait prints the place of service only then
  TNFSe& n = SoCodigos();
  const std::string t = Texto(n);
  SCOPED_TRACE(t);

  // The place of service, the taker's and the provider's municipality and UF.
  EXPECT_TRUE(MostraLocal(t, "Campinas/SP"));
  EXPECT_TRUE(Tem(t, "Município: Sao Paulo"));
  EXPECT_TRUE(Tem(t, "UF: SP"));
  EXPECT_TRUE(Tem(t, "Campinas"));
  // No separator of a part that is not there.
  for (const char* separador : {": /\n", " /\n", "Endereço: ,", "Endereço: -", "- CEP:\n", ", -"})
    EXPECT_FALSE(Tem(t, separador)) << separador;
  // The municipality of incidence by its code, where the layout prints it.
  if (GetParam() == proISSNet) {
    EXPECT_TRUE(Tem(t, "Município Incidência\n"));
    EXPECT_TRUE(Tem(t, "Sao Paulo/SP\n"));
  } else if (GetParam() != proSimplISS) {
    EXPECT_TRUE(Tem(t, "Cod/Municipio da incidencia do ISSQN: 3550308 / Sao Paulo/SP\n"));
  }
}

// The place of service as the invoice states it, whichever form a reader left.
TEST_P(MunicipiosPorCodigo, PlaceOfServiceInEveryFormAReaderLeavesIt) {
  cg->ImprimirLocalPrestServ = true;
  const struct {
    const char* texto;   // MunicipioPrestacaoServico
    const char* codigo;  // Servico.CodigoMunicipio
    const char* impresso;
  } casos[] = {
      {"/", "3509502", "Campinas/SP"},          // the name and UF the catalogue did not give
      {"", "3509502", "Campinas/SP"},           // no text at all
      {"3509502", "", "Campinas/SP"},           // the code written in the place's text
      {"Campinas/", "", "Campinas"},            // a name without UF
      {"Vinhedo - SP", "3509502", "Vinhedo - SP"},  // the invoice's own words win
      {"/", "9999999", "9999999"},              // a code no catalogue lists is printed as it is
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(std::string(caso.texto) + " | " + caso.codigo);
    TNFSe& n = SoCodigos();
    n.Servico.MunicipioPrestacaoServico = caso.texto;
    n.Servico.CodigoMunicipio = caso.codigo;
    const std::string t = Texto(n);
    EXPECT_TRUE(MostraLocal(t, caso.impresso)) << t;
    EXPECT_FALSE(Tem(t, ": /\n")) << t;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, MunicipiosPorCodigo, ::testing::Values(proAgili, proSimplISS, proISSNet),
                         [](const ::testing::TestParamInfo<TnfseProvedor>& AInfo) {
                           switch (AInfo.param) {
                             case proSimplISS: return std::string("SimplISS");
                             case proISSNet: return std::string("ISSNet");
                             default: return std::string("Retrato");
                           }
                         });

// The taker's address: each separator only between parts that are there.
TEST(EnderecoTomador, SeparatorsOnlyBetweenThePartsThatAreThere) {
  TNFSe n;
  TTomadorConfig impressao;
  const struct {
    const char* rua;
    const char* numero;
    const char* bairro;
    const char* cep;
    const char* uf;
    const char* pais;
    const char* doImpresso;  // the printout's own taker address
    const char* esperado;
  } casos[] = {
      {"Rua A", "10", "Centro", "13020200", "SP", "", "", "Rua A, 10 - Centro - CEP: 13020-200"},
      {"Rua A", "", "Centro", "13020200", "SP", "", "", "Rua A - Centro - CEP: 13020-200"},
      {"Rua A", "10", "", "", "SP", "", "", "Rua A, 10"},
      {"Rua A", "", "", "13020200", "", "", "", "Rua A - CEP: 13020-200"},
      {"", "", "", "", "", "", "", ""},
      {"", "10", "Centro", "", "", "", "", ""},  // without a street the printout's own address counts
      {"", "", "", "13020200", "", "", "", "CEP: 13020-200"},
      {"", "", "", "", "", "", " Rua Guardada, 9 ", "Rua Guardada, 9"},
      {"", "", "", "13020200", "", "", "Rua Guardada, 9", "Rua Guardada, 9 - CEP: 13020-200"},
      {"Av. Brasil", "1", "Centro", "", "EX", "Portugal", "", "Av. Brasil, Pais: Portugal"},
      {"Av. Brasil", "1", "Centro", "", "EX", "", "", "Av. Brasil"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.esperado);
    TEndereco& e = n.Tomador.Endereco;
    e.Endereco = c.rua;
    e.Numero = c.numero;
    e.Bairro = c.bairro;
    e.CEP = c.cep;
    e.UF = c.uf;
    e.xPais = c.pais;
    impressao.Endereco = c.doImpresso;
    EXPECT_EQ(TfrlXDANFSeRL::EnderecoTomador(n, impressao), c.esperado);
  }
}

// The provider's municipality and UF from its code when neither the invoice nor the
// issuer's configuration names them; what either gives stays.
TEST(DadosPrestador, MunicipalityAndUfFromTheCodeOnlyWhereNothingNamesThem) {
  testsupport::TempDir home;  // no catalogue file of an installation: the embedded one
  testsupport::ScopedEnv env{"QUORVANE_HOME", home.str().c_str()};
  TVexaNFSeX c;
  TVexaNFSeXDANFSeRL d;
  d.SetVexaNFSe(&c);
  TNFSe n;
  n.Prestador.Endereco.CodigoMunicipio = "3509502";
  d.SetDadosPrestador(n);
  EXPECT_EQ(d.Prestador().Municipio, "Campinas");
  EXPECT_EQ(d.Prestador().UF, "SP");

  n.Prestador.Endereco.xMunicipio = "Sousas";
  d.SetDadosPrestador(n);
  EXPECT_EQ(d.Prestador().Municipio, "Sousas");
  EXPECT_EQ(d.Prestador().UF, "SP");

  c.Configuracoes().Geral().Emitente().DadosEmitente().UF = "MG";
  d.SetDadosPrestador(n);
  EXPECT_EQ(d.Prestador().UF, "MG");

  // A code the catalogue does not list names nothing.
  TNFSe semNome;
  semNome.Prestador.Endereco.CodigoMunicipio = "9999999";
  c.Configuracoes().Geral().Emitente().DadosEmitente().UF = "";
  d.SetDadosPrestador(semNome);
  EXPECT_EQ(d.Prestador().Municipio, "");
  EXPECT_EQ(d.Prestador().UF, "");
  std::string uf = "?";
  EXPECT_EQ(d.NomeMunicipio("35095", uf), "");  // not an IBGE code
  EXPECT_EQ(uf, "");
  EXPECT_EQ(d.NomeMunicipio(" 3550308 ", uf), "Sao Paulo");
  EXPECT_EQ(uf, "SP");
}

}  // namespace
}  // namespace vexa
