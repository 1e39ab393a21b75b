// RPS writer of the Centi family: the ABRASF version 2 writer with date and time of
// emission, a two-decimal rate, the item code without formatting or leading zero (four
// digits with the Params key NaoFormatarItemServico), CodigoTributacaoMunicipio always,
// IssRetido only when the provider's code for it is not empty, and never ValorIss,
// DescontoCondicionado, ResponsavelRetencao, ExigibilidadeISS, CodigoCnae, Competencia,
// OptanteSimplesNacional nor IncentivoFiscal.
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_Centi202 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

}  // namespace vexa
