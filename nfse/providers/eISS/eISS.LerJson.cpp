/*
 * Builds the shared JSON invoice reader with three fixed options and adds nothing else.
 */
#include "eISS.LerJson.hpp"

namespace vexa {

TNFSeR_eISS::TNFSeR_eISS(IVexaNFSeXProviderPtr AOwner)
    : TNFSeRJson(std::move(AOwner),
                 TOpcoesLerJson{.QuebraSemCaixa = false, .CopiarTipoXml = true, .PreencherxItemListaServico = true}) {}

}  // namespace vexa
