/*
 * Turns the ABRASF version 1 writer into Publica's by overriding its steps. The configuration
 * settles how the rate is scaled, and the construction step gives an alert in place of a group.
 * The instalments are built as separate Parcelas nodes, which the CondicaoPagamento element then
 * takes over.
 */
#include "Publica.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXParametros.hpp"

namespace vexa {

void TNFSeW_Publica::Configuracao() {
  TNFSeW_ABRASFv1::Configuracao();
  // Set after the base configuration, so this value is the one that stays. Without an owner the
  // inner test is false and the division stays on.
  DivAliq100 = !(FPAOwner() && FPAOwner()->GetConfigGeral().Params().TemParametro("NaoDividir100"));
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Publica::GerarConstrucaoCivil() {
  if (!NFSe->ConstrucaoCivil.CodigoObra.empty())
    wAlerta("#51", "ConstrucaoCivil", "Código da Obra",
            "Não enviado: o leiaute do provedor não tem o grupo da construção civil [" +
                NFSe->ConstrucaoCivil.CodigoObra + "]");
  return nullptr;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Publica::GerarCondicaoPagamento() {
  if (NFSe->CondicaoPagamento.Parcelas.Count() == 0) return nullptr;
  auto n = CreateElement("CondicaoPagamento");
  for (auto& parcela : GerarParcelas()) n->AppendChild(std::move(parcela));
  return n;
}

TNFSeW_ABRASFv1::TListaNos TNFSeW_Publica::GerarParcelas() {
  const TParcelasCollection& parcelas = NFSe->CondicaoPagamento.Parcelas;
  TListaNos r;
  r.reserve(parcelas.Count());
  for (int i = 0; i < parcelas.Count(); ++i) {
    const TParcelasCollectionItem& p = *parcelas.Items(i);
    auto n = CreateElement("Parcelas");
    n->AppendChild(AddNode(tcStr, "#53", "Condicao", 1, 15, 1, FPAOwner()->CondicaoPagToStr(p.Condicao), ""));
    n->AppendChild(AddNode(tcStr, "#54", "Parcela", 1, 3, 1, p.Parcela, ""));
    n->AppendChild(AddNode(tcDe2, "#55", "Valor", 1, 18, 1, p.Valor, ""));
    n->AppendChild(AddNode(tcDat, "#56", "DataVencimento", 10, 10, 1, TVexaVariant::FromDateTime(p.DataVencimento), ""));
    r.push_back(std::move(n));
  }
  // Tested after the loop, so ten instalments pass silently and eleven are written with one alert,
  // not one per extra item.
  if (parcelas.Count() > MaxParcelas)
    wAlerta("#54", "Parcelas", "", std::string(ERR_MSG_MAIOR_MAXIMO) + std::to_string(MaxParcelas));
  return r;
}

void TNFSeW_Publica::GerarINISecaoParcelas(TMemIniFile& AINIRec) {
  FpSecao = "Parcelas";
  GerarIniParcelas(AINIRec);
}

}  // namespace vexa
