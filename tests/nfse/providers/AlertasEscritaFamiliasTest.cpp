// What a family's writer notes about an invoice reaches the emission's response: its
// alert lines, with their place in the document, are items of the response's Alertas,
// and the request goes out all the same. One family of each kind: the national
// standard, an ABRASF version 2 family and a proprietary layout. A size alert names the
// layout's maximum.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../padraonacional/PadraoNacionalCenario.hpp"
#include "FamiliasTesteSupport.hpp"
#include "ISSDSFProviderTestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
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

// A text longer than its layout's maximum, where the maximum is only an alert rule, is
// written whole; its alert names the field, the maximum and the size given, and does
// not repeat the text.
TEST(AlertasEscritaFamilias, SizeAlertsNameTheLayoutsMaximumNotTheText) {
  struct Caso {
    const char* Provedor;
    const char* Versao;
    const char* Tag;
    int Maximo;
    std::string TNFSe::*Texto;  // the invoice's field the element holds
    bool DoServico;             // Servico.Discriminacao rather than a field of TNFSe
  };
  const std::vector<Caso> casos = {
      {"Conam", "", "DiscrSrv", 4000, nullptr, true},
      {"Giap", "1.00", "descricao", 4000, nullptr, true},
      {"Giap", "1.00", "obs", 4000, &TNFSe::OutrasInformacoes, false},
      {"Intertec", "", "descricao", 4000, nullptr, true},
      {"Intertec", "", "obs", 4000, &TNFSe::OutrasInformacoes, false},
      {"IPM", "1.00", "observacao", 1000, &TNFSe::OutrasInformacoes, false},
      {"IPM", "1.01", "observacao", 1000, &TNFSe::OutrasInformacoes, false},
      {"RLZ", "", "texto", 3200, &TNFSe::OutrasInformacoes, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.Provedor) + " " + c.Versao + " " + c.Tag);
    OpcoesCenario o;
    o.Provedor = c.Provedor;
    o.Versao = c.Versao;
    o.NameSpace = o.XMLNameSpace = {"http://servico.cidade.teste/", "http://servico.cidade.teste/"};
    Cenario s(o);
    TNFSe& n = s.NovaNota();
    const std::string texto(static_cast<size_t>(c.Maximo) + 1, 'A');
    (c.DoServico ? n.Servico.Discriminacao : n.*c.Texto) = texto;
    std::string xml, alertas;
    s.c.Provider()->GerarXml(n, xml, alertas);
    EXPECT_NE(xml.find(">" + texto + "<"), std::string::npos) << "written whole";
    const std::string tamanho = "Tamanho maior que o máximo permitido [" + std::to_string(c.Maximo) +
                                " caracteres; informados " + std::to_string(c.Maximo + 1) + "]";
    bool achado = false;
    for (const std::string& a : SplitLines(alertas))
      achado = achado || (a.find("/" + std::string(c.Tag) + "(") != std::string::npos && a.find(tamanho) != std::string::npos);
    EXPECT_TRUE(achado) << alertas;
    EXPECT_EQ(alertas.find(texto), std::string::npos) << "the alert repeats the text";
  }
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
