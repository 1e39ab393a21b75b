// The amount of services of an NFS-e read by the ABRASF version 2 reader in every form a
// family's service sends it (the document as the body's element, in a CDATA section,
// escaped): a stated amount is kept, 0 included; an element that states no number - left
// empty, or holding a text that is no number - takes the net amount of ValoresNfse, a
// different fact, and an alert says so and how much the invoice holds.
#include <gtest/gtest.h>

#include "FamiliasTesteSupport.hpp"
#include "TestRespostas.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {

TEST(ValorDosServicos, EmptyIsToldWhereTheNetAmountStandsInAndZeroIsKept) {
  const std::string ns = "http://www.abrasf.org.br/nfse.xsd";
  const std::string valoresNfse = "<ValoresNfse><BaseCalculo>80.00</BaseCalculo><Aliquota>2.00</Aliquota>"
                                  "<ValorIss>1.60</ValorIss><ValorLiquidoNfse>78.40</ValorLiquidoNfse></ValoresNfse>";
  const std::string tomado = " (tomado de ValoresNfse/ValorLiquidoNfse: 78,40)";
  struct Caso {
    const char* Nome;
    std::string ValorServicos;
    double Lido;
    std::vector<std::string> Alertas;
  };
  const Caso casos[] = {
      {"stated", "<ValorServicos>80.00</ValorServicos>", 80, {}},
      {"empty", "<ValorServicos></ValorServicos>", 78.4,
       {"Valor ilegível em Valores/ValorServicos da NFS-e 501: \"\"" + tomado}},
      {"blanks only", "<ValorServicos>  </ValorServicos>", 78.4,
       {"Valor ilegível em Valores/ValorServicos da NFS-e 501: \"\"" + tomado}},
      {"empty element tag", "<ValorServicos/>", 78.4,
       {"Valor ilegível em Valores/ValorServicos da NFS-e 501: \"\"" + tomado}},
      {"stated as 0.00", "<ValorServicos>0.00</ValorServicos>", 0, {}},
      {"stated as 0", "<ValorServicos>0</ValorServicos>", 0, {}},
      {"not a number", "<ValorServicos>8O.00</ValorServicos>", 78.4,
       {"Valor ilegível em Valores/ValorServicos da NFS-e 501: \"8O.00\"" + tomado}},
  };
  for (const TPaginaPorFaixa& f : PaginasPorFaixa()) {
    SCOPED_TRACE(f.Nome);
    for (const Caso& k : casos) {
      SCOPED_TRACE(k.Nome);
      std::string comp = testsupport::CompNfseTeste("501", "1", 2, "", false);
      comp = FastStringReplace(comp, "<ValorServicos>80.00</ValorServicos>", k.ValorServicos, rfReplaceAll);
      comp.insert(comp.find("<DeclaracaoPrestacaoServico>"), valoresNfse);
      Cenario s(f.Opcoes);
      s.Responder(f.Corpo("<" + f.Raiz + " xmlns=\"" + ns + "\"><ListaNfse>" + comp + "</ListaNfse></" + f.Raiz + ">"));
      s.c.ConsultarNFSePorFaixa("501", "501");
      const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
      EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
      ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
      const TNFSe& n = s.c.NotasFiscais().Items(0)->NFSe();
      EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorServicos, k.Lido);
      EXPECT_DOUBLE_EQ(n.ValoresNfse.ValorLiquidoNfse, 78.4);
      std::vector<std::string> alertas;
      for (int i = 0; i < r.Alertas().Count(); ++i) alertas.push_back(r.Alertas().Items(i).Descricao);
      EXPECT_EQ(alertas, k.Alertas);
    }
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
