/*
 * The occurrence settings decide whether and where a field appears: 1 writes it always, 0 when it
 * is filled, -1 leaves it out. The base call comes first so that these values win.
 */
#include "MegaSoft.GravarXml.hpp"

namespace vexa {

void TNFSeW_MegaSoft200::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoEmissao = tcDatHor;
  FormatoCompetencia = tcDatHor;

  NrOcorrDiscriminacao_2 = 1;
  NrOcorrCodTribMun_2 = 0;
  NrOcorrCepTomador_2 = 0;
  NrOcorrInfAdicional = 0;
  // The description, municipal taxation code and CEP are switched off here at their usual place
  // because the "_2" settings above write them elsewhere.
  for (int* n : {&NrOcorrDiscriminacao_1, &NrOcorrCodTribMun_1, &NrOcorrCepTomador, &NrOcorrSerieRPS, &NrOcorrTipoRPS,
                 &NrOcorrCompetencia, &NrOcorrOptanteSimplesNacional, &NrOcorrIncentCultural,
                 &NrOcorrItemListaServico, &NrOcorrExigibilidadeISS, &NrOcorrUFTomador, &NrOcorrCodigoPaisServico,
                 &NrOcorrCodigoPaisTomador, &NrOcorrValorIss, &NrOcorrRegimeEspecialTributacao, &NrOcorrCodigoCNAE,
                 &NrOcorrMunIncid, &NrOcorrRespRetencao})
    *n = -1;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_MegaSoft200::GerarContatoTomador() { return nullptr; }

std::unique_ptr<TVexaXmlNode> TNFSeW_MegaSoft200::GerarStatus() { return nullptr; }

}  // namespace vexa
