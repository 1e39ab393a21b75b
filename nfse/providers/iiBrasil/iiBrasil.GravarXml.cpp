/*
 * Adapts the ABRASF version 2 writer to iiBrasil by changing settings, the RPS identifier and the
 * hotel-room group. GerarQuartos builds the group element and fills it with the nodes GerarQuarto
 * makes from the NFSe's room list, while the INI form goes through the inherited GerarIniQuartos.
 */
#include "iiBrasil.GravarXml.hpp"

#include <string>

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

void TNFSeW_iiBrasil204::Configuracao() {
  // The base runs first; the assignments below would otherwise be open to being overwritten by its
  // own defaults.
  TNFSeW_ABRASFv2::Configuracao();
  FormatoAliq = tcDe2;
  TagTomador = "TomadorServico";
  NrOcorrAtualizaTomador = 1;
  NrOcorrTomadorExterior = 1;
  NrOcorrCodigoPaisServico = -1;
  NrOcorrCodigoPaisTomador = -1;
  NrOcorrExigibilidadeISS = -1;
  NrOcorrMunIncid = -1;
  NrOcorrRegimeEspecialTributacao = -1;
  NrOcorrOptanteSimplesNacional = -1;
  NrOcorrIncentCultural = -1;
}

void TNFSeW_iiBrasil204::DefinirIDRps() {
  if (NFSe == nullptr) return;
  // Number "12-3" with series "A" gives "Rps123A": the series is appended as it stands, without
  // the digit filter.
  NFSe->InfID.ID = "Rps" + OnlyNumber(NFSe->IdentificacaoRps.Numero) + NFSe->IdentificacaoRps.Serie;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_iiBrasil204::GerarQuartos() {
  // This test also protects GerarQuarto, which dereferences NFSe without checking it.
  if (NFSe == nullptr || NFSe->Quartos.Count() == 0) return nullptr;
  auto Result = CreateElement("Quartos");
  for (auto& q : GerarQuarto()) Result->AppendChild(std::move(q));
  // The alert starts at 1000 rooms; exactly 999 raises none. It comes after the loop and removes
  // nothing.
  if (NFSe->Quartos.Count() > 999) wAlerta("#54", "Quarto", "", std::string(ERR_MSG_MAIOR_MAXIMO) + "999");
  return Result;
}

// Requires a non-null NFSe. Returns one node per room in list order, and an empty list for no
// rooms; ownership of the nodes passes to the caller.
TVexaXmlNodes TNFSeW_iiBrasil204::GerarQuarto() {
  TVexaXmlNodes Result;
  const TQuartoCollection& l = NFSe->Quartos;
  for (int i = 0; i < l.Count(); ++i) {
    const TQuartoCollectionItem& q = *l.Items(i);
    auto no = CreateElement("Quarto");
    no->AppendChild(AddNode(tcInt, "#1", "CodigoInternoQuarto", 1, 9, 1, q.CodigoInternoQuarto,
                            "Codigo Interno do Quarto"));
    no->AppendChild(AddNode(tcInt, "#2", "QtdHospedes", 1, 9, 1, q.QtdHospedes, "Quantidade de Hospedes"));
    no->AppendChild(AddNode(tcDat, "#3", "CheckIn", 10, 10, 1, TVexaVariant::FromDateTime(q.CheckIn), "Chechin"));
    no->AppendChild(AddNode(tcInt, "#3", "QtdDiaria", 1, 9, 1, q.QtdDiarias, "Quantidade de Diarias"));
    no->AppendChild(AddNode(tcDe2, "#3", "ValorDiaria", 1, 15, 1, q.ValorDiaria, "Valor da Diaria"));
    Result.push_back(std::move(no));
  }
  return Result;
}

void TNFSeW_iiBrasil204::GerarINISecaoQuartos(TMemIniFile& AINIRec) { GerarIniQuartos(AINIRec); }

}  // namespace vexa
