/*
 * Builds the Aspec reader by handing the provider and three fixed options to TNFSeRJson.
 */
#include "Aspec.LerJson.hpp"

namespace vexa {

TNFSeR_Aspec::TNFSeR_Aspec(IVexaNFSeXProviderPtr AOwner)
    : TNFSeRJson(std::move(AOwner),
                 TOpcoesLerJson{.QuebraSemCaixa = true, .CopiarTipoXml = false, .PreencherxItemListaServico = true}) {}

}  // namespace vexa
