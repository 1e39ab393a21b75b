/*
 * Configures the shared JSON reader for this family through three options, adding no parsing
 * itself.
 */
#include "XTRTecnologia.LerJson.hpp"

namespace vexa {

TNFSeR_XTRTecnologia::TNFSeR_XTRTecnologia(IVexaNFSeXProviderPtr AOwner)
    : TNFSeRJson(std::move(AOwner),
                 TOpcoesLerJson{.QuebraSemCaixa = false, .CopiarTipoXml = true, .PreencherxItemListaServico = false}) {}

}  // namespace vexa
