#include "VexaNFSeXDANFSeRLSimplISS.hpp"

#include "VexaNFSeXDANFSeRLClass.hpp"

namespace vexa {

using report::TBandType;

TfrlXDANFSeRLSimplISS::TfrlXDANFSeRLSimplISS() {
  CriarBandas({
      {"rlbCabecalho", TBandType::PageHeader, 97},
      {"rlbPrestador", TBandType::Title, 81},
      {"rlbTomador", TBandType::Title, 84},
      {"rlbHeaderItens", TBandType::ColumnHeader, 206},
      {"rlbHeaderItensDetalhado", TBandType::ColumnHeader, 18},
      {"rlbItens", TBandType::Detail, 21},
      {"rlbItensServico", TBandType::Detail, 18, true},
      {"rlbISSQN", TBandType::Summary, 274},
      {"rbOutrasInformacoes", TBandType::Summary, 19},
      {"rlbCanhoto", TBandType::Summary, 73},
  });
  RLNFSe.FindBand("rbOutrasInformacoes")->AutoExpand = true;
  CriarIdentificacao("NOTA FISCAL DE SERVIÇOS ELETRÔNICA - NFS-E", "Número da Nota Fiscal", true);
}

bool TfrlXDANFSeRLSimplISS::DetalharItens() const { return fpDANFSe && fpDANFSe->DetalharServico; }

}  // namespace vexa
