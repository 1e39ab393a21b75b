#include "VexaNFSeXDANFSeRLRetrato.hpp"

namespace vexa {

using report::TBandType;

TfrlXDANFSeRLRetrato::TfrlXDANFSeRLRetrato() {
  CriarBandas({
      {"rlbCabecalho", TBandType::PageHeader, 219},
      {"rlbPrestador", TBandType::Title, 104},
      {"rlbTomador", TBandType::Title, 102},
      {"rlbHeaderItens", TBandType::ColumnHeader, 23},
      {"rlbHeaderItensDetalhado", TBandType::ColumnHeader, 20},
      {"rlbItens", TBandType::Detail, 18},
      {"rlbItensServico", TBandType::Detail, 16, true},
      {"rbCodServico", TBandType::Summary, 58},
      {"rlbISSQN", TBandType::Summary, 259},
      {"rbOutrasInformacoes", TBandType::Summary, 40},
      {"RLBand1", TBandType::Summary, 18},
      {"rlbCanhoto", TBandType::Summary, 73},
  });
  RLNFSe.FindBand("rbOutrasInformacoes")->AutoExpand = true;
  CriarIdentificacao("Nota Fiscal de Serviço Eletrônica - NFS-e", "Número da Nota", true);
}

}  // namespace vexa
