/*
 * Adjusts the ABRASF version 2 defaults after loading them and builds the identifier that the Rps
 * element carries.
 */
#include "ISSGoiania.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

void TNFSeW_ISSGoiania200::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoEmissao = tcDatHor;
  FormatoCompetencia = tcDatHor;
  NrOcorrCodTribMun_1 = 1;
  NrOcorrValorIss = -1;
  NrOcorrDescCond = -1;
  NrOcorrIssRetido = -1;
  NrOcorrRespRetencao = -1;
  NrOcorrItemListaServico = -1;
  NrOcorrCodigoCNAE = -1;
  NrOcorrExigibilidadeISS = -1;
  NrOcorrMunIncid = -1;
  NrOcorrCompetencia = -1;
  NrOcorrOptanteSimplesNacional = -1;
  NrOcorrIncentCultural = -1;
  GerarIDDeclaracao = false;
  GerarIDRps = true;
}

void TNFSeW_ISSGoiania200::DefinirIDRps() {
  if (NFSe == nullptr) return;
  // Only the number is reduced to digits; the series is taken as it is: number "12-3" and series
  // "A1" give "rps123A1".
  NFSe->InfID.ID = "rps" + OnlyNumber(NFSe->IdentificacaoRps.Numero) + NFSe->IdentificacaoRps.Serie;
}

}  // namespace vexa
