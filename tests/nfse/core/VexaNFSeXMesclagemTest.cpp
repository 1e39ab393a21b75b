// The merge of two listings of one NFS-e on the invoices themselves, where the readers'
// documents do not show it: the lists of a listing stored for its cancellation, and a
// cancellation or substitution fact of the listing not stored that no element of the
// documents names (documents that are no XML). The invoice holds what the stored listing
// states; the alerts name the fact, its two values and the one kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXMesclagem.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// A listing read no further than the facts the case sets; its items are named by ANome.
void Listagem(TNFSe& n, const std::string& ANome, bool ACancelada, int AItens, const std::string& ASubstituidora) {
  n.Numero = "1";
  n.CodigoVerificacao = "CV1";
  if (ACancelada) {
    n.SituacaoNfse = snCancelado;
    n.NfseCancelamento.DataHora = 46093.5;
  }
  n.NfseSubstituidora = ASubstituidora;
  for (int i = 0; i < AItens; ++i) n.Servico.ItemServico.New()->Descricao = ANome + " " + std::to_string(i + 1);
}

std::vector<std::string> Alertas(const TMesclagemListagens& AMesclagem) {
  // Documents that are no XML: nothing is named by an element, nothing is read again.
  return AlertasDaMesclagem("1", AMesclagem, "sem XML", "sem XML", [](const std::string&, TNFSe&) { return false; });
}

}  // namespace

TEST(Mesclagem, TheStoredListingsItemsAndStateWhereNoElementNamesThem) {
  const std::string prefixo = "A NFS-e 1 vem mais de uma vez na resposta com ";
  const std::string daSegunda = ", a do XML guardado, que traz o cancelamento ou a substituição.";
  struct Caso {
    const char* Nome;
    bool Cancelada[2];
    int Itens[2];
    std::string Substituidora[2];
    // Afterwards: the later listing stored, the invoice's items (their first's text),
    // cancelled, its substitute, and the alerts.
    bool GuardarOutra;
    int ItensFinal;
    std::string PrimeiroItem;
    bool CanceladaFinal;
    std::string SubstituidoraFinal;
    std::vector<std::string> Alertas;
  };
  const std::vector<Caso> casos = {
      {"two items, then one in the listing that cancels", {false, true}, {2, 1}, {"", ""}, true, 1, "segunda 1", true, "",
       {prefixo + "ItemServico de 2 e de 1 itens; ficam os da segunda listagem" + daSegunda}},
      {"two items in the listing that cancels, then one", {true, false}, {2, 1}, {"", ""}, false, 2, "primeira 1", true,
       "", {prefixo + "ItemServico de 2 e de 1 itens; ficam os da primeira listagem."}},
      {"none, then the items of the listing that cancels", {false, true}, {0, 2}, {"", ""}, true, 2, "segunda 1", true,
       "",
       {}},
      {"the items of the listing that cancels, then none", {true, false}, {2, 0}, {"", ""}, false, 2, "primeira 1", true,
       "", {}},
      {"the substitute named, then the listing that cancels", {false, true}, {1, 1}, {"330", ""}, true, 1, "segunda 1",
       true, "", {prefixo + "NfseSubstituidora diferente: \"330\" numa listagem e \"\" noutra; fica o valor da segunda" +
                  daSegunda}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    TNFSe mantida, outra;
    Listagem(mantida, "primeira", k.Cancelada[0], k.Itens[0], k.Substituidora[0]);
    Listagem(outra, "segunda", k.Cancelada[1], k.Itens[1], k.Substituidora[1]);
    const TMesclagemListagens m = MesclarListagens(mantida, outra);
    EXPECT_EQ(m.GuardarOutra, k.GuardarOutra);
    ASSERT_EQ(mantida.Servico.ItemServico.Count(), k.ItensFinal);
    EXPECT_EQ(mantida.Servico.ItemServico.Items(0)->Descricao, k.PrimeiroItem);
    EXPECT_EQ(mantida.SituacaoNfse, k.CanceladaFinal ? snCancelado : snNormal);
    EXPECT_EQ(mantida.NfseSubstituidora, k.SubstituidoraFinal);
    EXPECT_EQ(Alertas(m), k.Alertas);
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
