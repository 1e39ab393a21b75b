// What a family's writer notes about an invoice reaches the emission's response: its
// alert lines, with their place in the document, are items of the response's Alertas,
// and the request goes out all the same. One family of each kind: the national
// standard, an ABRASF version 2 family and a proprietary layout.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../padraonacional/PadraoNacionalCenario.hpp"
#include "FamiliasTesteSupport.hpp"
#include "ISSDSFProviderTestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"

namespace vexa::teste {
namespace {

struct CasoFamilia {
  const char* Nome;
  // The family's scene with one invoice that gives its writer something to note.
  std::function<std::unique_ptr<Cenario>()> Preparar;
  std::vector<std::string> Alertas;
};

std::vector<std::string> Descricoes(const TNFSeEventoCollection& AItens) {
  std::vector<std::string> r;
  for (int i = 0; i < AItens.Count(); ++i) r.push_back(AItens.Items(i).Descricao);
  return r;
}

TEST(AlertasEscritaFamilias, WriterAlertsReachTheResponseWithTheirPlace) {
  const std::vector<CasoFamilia> casos = {
      {"national standard",
       [] {
         auto s = std::make_unique<CenarioNacional>();
         // Check digits that do not match.
         s->Nota().Tomador.IdentificacaoTomador.CpfCnpj = "11222333000180";
         return std::unique_ptr<Cenario>(std::move(s));
       },
       {"TAG:<DPS><infDPS><toma> ID:#1/CNPJ(CNPJ) - Conteúdo inválido."}},
      {"ABRASF version 2 (Coplan)",
       [] {
         OpcoesCenario o;
         o.Provedor = "Coplan";
         auto s = std::make_unique<Cenario>(o);
         s->NovaNota().Servico.Discriminacao.clear();
         return s;
       },
       {"TAG:<Rps><InfDeclaracaoPrestacaoServico><Servico> ID:#32/Discriminacao(Discriminação do Serviço) - Nenhum "
        "valor informado."}},
      {"proprietary layout (ISSDSF)",
       [] {
         auto s = dsf::Novo();
         dsf::Nota(*s).Tomador.Endereco.Bairro.clear();
         return s;
       },
       {"TAG:<RPS> ID:#1/BairroTomador() - Nenhum valor informado."}},
  };
  for (const CasoFamilia& c : casos) {
    SCOPED_TRACE(c.Nome);
    std::unique_ptr<Cenario> s = c.Preparar();
    s->c.Emitir("5", meAutomatico, false);
    const TNFSeEmiteResponse& r = s->c.WebService().Emite();
    EXPECT_EQ(Descricoes(r.Alertas()), c.Alertas);
    // An alert does not stop the request.
    EXPECT_EQ(s->http->Requisicoes().size(), 1u);
    // The invoice keeps its writer's lines too.
    const std::string& daNota = s->c.NotasFiscais().Items(0)->Alertas;
    for (const std::string& a : c.Alertas) EXPECT_NE(daNota.find(a), std::string::npos) << daNota;
  }
}

}  // namespace
}  // namespace vexa::teste
