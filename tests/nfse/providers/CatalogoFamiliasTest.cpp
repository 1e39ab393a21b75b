// The embedded municipality catalogue reaches the three families through the factory.
#include <gtest/gtest.h>

#include <functional>

#include "Coplan.Provider.hpp"
#include "Fiorilli.Provider.hpp"
#include "Saatri.Provider.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXParametros.hpp"

namespace vexa {

TEST(CatalogoFamilias, EmbeddedMunicipalitiesSelectTheFamilyClasses) {
  struct Caso {
    int codigo;
    std::function<bool(IVexaNFSeXProvider*)> classe;
    const char* producao;
  };
  const std::vector<Caso> casos = {
      {5100201, [](IVexaNFSeXProvider* p) { return dynamic_cast<TVexaNFSeProviderCoplan201*>(p) != nullptr; },
       "https://www.gp.srv.br/tributario/aguaboa/anfse_web_service"},
      {1100023, [](IVexaNFSeXProvider* p) { return dynamic_cast<TVexaNFSeProviderFiorilli200*>(p) != nullptr; },
       "http://170.82.43.84:5660/IssWeb-ejb/IssWebWS/IssWebWS"},
      {1400100, [](IVexaNFSeXProvider* p) { return dynamic_cast<TVexaNFSeProviderSaatri203*>(p) != nullptr; },
       "https://boavista.saatri.com.br/servicos/nfse.svc"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.codigo);
    TVexaNFSeX c;
    c.Configuracoes().Geral().SetCodigoMunicipio(k.codigo);
    ASSERT_NE(c.Provider(), nullptr);
    EXPECT_TRUE(k.classe(c.Provider().get()));
    EXPECT_EQ(c.Provider()->ConfigWebServices().Producao().RecepcionarSincrono, k.producao);
  }
}

}  // namespace vexa
