#include "Etherium.GravarXml.hpp"

namespace vexa {

void TNFSeW_Etherium203::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoItemListaServico = filsComFormatacao;
  FormatoAliq = tcDe2;
}

void TNFSeW_Etherium204::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoAliq = tcDe2;
  FormatoEmissao = tcDat;
  FormatoCompetencia = tcDat;
  NrOcorrInformacoesComplemetares = 0;
  NrOcorrCepTomador = 1;
  NrOcorrAliquota = 1;
  NrOcorrCodigoPaisTomador = -1;
  TagTomador = "TomadorServico";
}

}  // namespace vexa
