// An error or alert item of an answer with its code, description and correction, as the
// families that read their services' messages themselves record it. Apart from
// VexaNFSeXWebservicesResponse.hpp so that few units depend on it.
#pragma once

#include <string>
#include <string_view>

#include "VexaNFSeXWebservicesResponse.hpp"

namespace vexa {

// Appends to ALista an item with ACodigo, ADescricao and ACorrecao, all as given.
void AdicionarItem(TNFSeEventoCollection& ALista, std::string_view ACodigo, const std::string& ADescricao,
                   const std::string& ACorrecao = "");

}  // namespace vexa
