#include "Betha.LerXml.hpp"

#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXIniSecao.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

bool TNFSeR_Betha::LerXmlRps(const TVexaXmlNode* ANode) {
  const bool r = TNFSeR_ABRASFv1::LerXmlRps(ANode);
  if (const TVexaXmlNode* inf = Filho(ANode, "InfRps")) LerCondicaoPagamento(inf);
  return r;
}

void TNFSeR_Betha::LerCondicaoPagamento(const TVexaXmlNode* AInfRps) {
  const TVexaXmlNode* no = Filho(AInfRps, "CondicaoPagamento");
  if (no == nullptr) return;
  TCondicaoPagamento& c = NFSe->CondicaoPagamento;
  bool ok = false;
  c.Condicao = FPAOwner()->StrToCondicaoPag(ok, LerStr(no, "Condicao"));
  c.QtdParcela = LerInt(no, "QtdParcela");
  for (const TVexaXmlNode* p : Filhos(no, "Parcelas")) {
    TParcelasCollectionItem* item = c.Parcelas.New();
    item->Parcela = LerStr(p, "Parcela");
    item->DataVencimento = LerData(p, "DataVencimento", tcDatVcto);
    item->Valor = LerDec(p, "Valor", tcDe2);
  }
}

void TNFSeR_Betha::LerINISecaoCondicaoPagamento(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "CondicaoPagamento");
  if (!s.Existe()) return;
  TCondicaoPagamento& c = NFSeIni().CondicaoPagamento;
  bool ok = false;
  c.QtdParcela = s.Inteiro("QtdParcela");
  c.Condicao = ProvedorIni().StrToCondicaoPag(ok, s.Texto("Condicao", "A_VISTA"));
}

void TNFSeR_Betha::LerINISecaoParcelas(const TMemIniFile& AINIRec) {
  TParcelasCollection& parcelas = NFSeIni().CondicaoPagamento.Parcelas;
  for (int i = 1; i <= 99; ++i) {
    const std::string secao = "Parcelas" + IntToStrZero(i, 2);
    const TLeitorSecao s(AINIRec, secao);
    const std::string parcela = s.Texto("Parcela", "FIM");
    if (parcela == "FIM") break;
    TParcelasCollectionItem* p = parcelas.New();
    p->Parcela = parcela;
    p->DataVencimento = AINIRec.ReadDate(secao, "DataVencimento", Agora());
    p->Valor = s.Valor("Valor");
  }
}

}  // namespace vexa
