/*
 * Records one message by filling, through a reference, the item that New has just added to the
 * list.
 */
#include "VexaNFSeXItemEvento.hpp"

namespace vexa {

void AdicionarItem(TNFSeEventoCollection& ALista, std::string_view ACodigo, const std::string& ADescricao,
                   const std::string& ACorrecao) {
  TNFSeEventoCollectionItem& item = ALista.New();
  item.Codigo = std::string(ACodigo);
  item.Descricao = ADescricao;
  item.Correcao = ACorrecao;
}

}  // namespace vexa
