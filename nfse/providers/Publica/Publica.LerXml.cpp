/*
 * Lets the base reader handle an issued NFS-e or an RPS, then adds the instalments found under its
 * information element to the same NFSe object. Both paths end in LerCondicaoPagamento.
 */
#include "Publica.LerXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXXmlFilhos.hpp"

namespace vexa {

void TNFSeR_Publica::LerInfNfse(const TVexaXmlNode* ANode) {
  TNFSeR_ABRASFv1::LerInfNfse(ANode);
  LerCondicaoPagamento(Filho(ANode, "InfNfse"));
}

bool TNFSeR_Publica::LerXmlRps(const TVexaXmlNode* ANode) {
  // The result is held back so that the instalments are read before returning; the base reading
  // alone decides what the caller gets.
  const bool r = TNFSeR_ABRASFv1::LerXmlRps(ANode);
  LerCondicaoPagamento(Filho(ANode, "InfRps"));
  return r;
}

void TNFSeR_Publica::LerCondicaoPagamento(const TVexaXmlNode* AInf) {
  const TVexaXmlNode* condicao = Filho(AInf, "CondicaoPagamento");
  if (condicao == nullptr) return;
  auto& p = *FPAOwner();
  for (const TVexaXmlNode* no : Filhos(condicao, "Parcelas")) {
    TParcelasCollectionItem& parcela = *NFSe->CondicaoPagamento.Parcelas.New();
    bool ok = false;
    parcela.Condicao = p.StrToCondicaoPag(ok, LerStr(no, "Condicao"));
    parcela.Parcela = LerStr(no, "Parcela");
    parcela.Valor = LerDec(no, "Valor", tcDe2);
    parcela.DataVencimento = LerData(no, "DataVencimento", tcDat);
  }
}

void TNFSeR_Publica::LerINISecaoParcelas(const TMemIniFile& AINIRec) { LerIniParcelas(AINIRec); }

}  // namespace vexa
