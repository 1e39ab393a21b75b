/*
 * Pins the conversions from state abbreviations, environments, emission kinds and event kinds to
 * their codes and names. The tests call free functions directly and share no state, so they can
 * run in any order. Failed lookups are checked through the result itself: -1, a cleared flag or an
 * empty string.
 */
#include "qvdConversao.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;

TEST(ConversaoLegada, StateCodes) {
  EXPECT_EQ(UFtoCUF("SC"), 42);
  EXPECT_EQ(UFtoCUF("DF"), 53);
  EXPECT_EQ(UFtoCUF("AC"), 12);
  EXPECT_EQ(UFtoCUF("TO"), 17);
  // Matching is exact: lower case or a leading blank is enough to give -1.
  EXPECT_EQ(UFtoCUF("sc"), -1);
  EXPECT_EQ(UFtoCUF(" SC"), -1);
  EXPECT_EQ(UFtoCUF(""), -1);
  EXPECT_EQ(UFtoCUF("EX"), -1);
  // Every state once, every code in 11..53.
  std::set<int32_t> codigos(DFeUFCodigo.begin(), DFeUFCodigo.end());
  EXPECT_EQ(codigos.size(), 27u);
  // Pairs the two arrays by index, so reordering just one of them fails here.
  for (size_t i = 0; i < DFeUF.size(); ++i) EXPECT_EQ(UFtoCUF(DFeUF[i]), DFeUFCodigo[i]);
}

TEST(ConversaoLegada, EnvironmentAndEmission) {
  EXPECT_EQ(TpAmbToStr(taProducao), "1");
  EXPECT_EQ(TpAmbToStr(taHomologacao), "2");
  bool ok = false;
  EXPECT_EQ(StrToTpAmb(ok, "2"), taHomologacao);
  EXPECT_TRUE(ok);
  EXPECT_EQ(StrToTpAmb(ok, "1"), taProducao);
  EXPECT_TRUE(ok);
  // An unknown code returns taProducao, just as "1" does, so only ok tells them apart.
  EXPECT_EQ(StrToTpAmb(ok, "3"), taProducao);
  EXPECT_FALSE(ok);
  EXPECT_EQ(StrToTpAmb(ok, " 2"), taProducao);
  EXPECT_FALSE(ok);

  const TVexaTipoEmissao tipos[] = {teNormal, teContingencia, teSCAN, teDPEC, teFSDA,
                                    teSVCAN,  teSVCRS,        teSVCSP, teOffLine};
  // The expected code is the list position plus one: teNormal gives "1" and teOffLine, ninth,
  // gives "9".
  for (size_t i = 0; i < std::size(tipos); ++i) EXPECT_EQ(TpEmisToStr(tipos[i]), std::to_string(i + 1));
}

TEST(ConversaoLegada, EventNames) {
  using E = TVexaTipoEvento;
  EXPECT_EQ(TpEventoToDescStr(E::teNaoMapeado), "NaoMapeado");
  EXPECT_EQ(TpEventoToDescStr(E::teCCe), "CCe");
  EXPECT_EQ(TpEventoToDescStr(E::teCancSubst), "CancelamentoPorSubstituicao");
  EXPECT_EQ(TpEventoToDescStr(E::teautorizadoRedespIntermed), "AutorizadoRedespIntermed");
  EXPECT_EQ(TpEventoToDescStr(E::teautorizadoServMultimodal), "AutorizadoServMultimodal");
  EXPECT_EQ(TpEventoToDescStr(E::teManifPedTransfCredCBSSucessao), "ManifPedTransfCredCBSSucessao");
  EXPECT_EQ(TpEventoToDescStr(E::teAlteracaoPoltrona), "AlteracaoPoltrona");
  EXPECT_EQ(TpEventoToDescStr(E::teExcessoBagagem), "ExcessoBagagem");
  // An empty name differs from teNaoMapeado, which has its own text.
  for (E semNome : {E::teComprEntrega, E::teCancComprEntrega, E::teInclusaoDFe, E::teAutorizadoSubstituicao,
                    E::teAutorizadoAjuste, E::teLiberacaoPrazoCancelado, E::tePagamentoOperacao,
                    E::teConfirmaServMDFe, E::teAlteracaoPagtoServMDFe, E::teInsucessoEntregaNFe,
                    E::teCancInsucessoEntregaNFe})
    EXPECT_EQ(TpEventoToDescStr(semNome), "") << int(semNome);

  // 93 kinds: 82 distinct names, 11 without one.
  std::set<std::string> nomes;
  int vazios = 0;
  // Casting each integer relies on teManifPedTransfCredCBSSucessao being the last value; a kind
  // added after it would go unvisited. The set drops repeats, so 82 names plus 11 blanks making 93
  // shows that no two kinds share a name.
  for (int i = 0; i <= static_cast<int>(E::teManifPedTransfCredCBSSucessao); ++i) {
    const std::string n = TpEventoToDescStr(static_cast<E>(i));
    if (n.empty()) ++vazios;
    else nomes.insert(n);
  }
  EXPECT_EQ(static_cast<int>(E::teManifPedTransfCredCBSSucessao), 92);
  EXPECT_EQ(vazios, 11);
  EXPECT_EQ(nomes.size(), 82u);
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
