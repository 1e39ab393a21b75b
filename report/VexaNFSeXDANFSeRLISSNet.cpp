#include "VexaNFSeXDANFSeRLISSNet.hpp"

namespace vexa {

using report::TBandType;

TfrlXDANFSeRLISSnet::TfrlXDANFSeRLISSnet() {
  CriarBandas({
      {"rlbCabecalho", TBandType::PageHeader, 78},
      {"rlbPrestador", TBandType::Title, 161},
      {"rlbDadosNota", TBandType::Title, 100},
      {"rlbTomador", TBandType::Title, 145},
      {"rlbHeaderItens", TBandType::ColumnHeader, 27},
      {"rlbHeaderItensDetalhado", TBandType::ColumnHeader, 16},
      {"rlbItens", TBandType::Detail, 26},
      {"rlbItensServico", TBandType::Detail, 16, true},
      {"rbConstrucao", TBandType::Summary, 50},
      {"rlbISSQN", TBandType::Summary, 130},
      {"rbOutrasInformacoes", TBandType::Summary, 50},
      {"RLBand1", TBandType::Summary, 23},
      {"rlbCanhoto", TBandType::Summary, 73},
  });
  CriarIdentificacao("Nota FIscal de Serviço\nEletrônica - NFS-e", "Número do Documento", false);
}

}  // namespace vexa
