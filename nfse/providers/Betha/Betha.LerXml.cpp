/*
 * Reads Betha's payment condition and instalments back into the note, from the XML of an RPS or
 * from INI sections. For XML the inherited reader runs first, and the condition is then taken from
 * the InfRps child.
 */
#include "Betha.LerXml.hpp"

#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXIniSecao.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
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
    // Each Parcelas element is appended to what the note already holds; QtdParcela comes from its
    // own element, not from the number of items read.
    TParcelasCollectionItem* item = c.Parcelas.New();
    item->Parcela = LerStr(p, "Parcela");
    item->DataVencimento = LerData(p, "DataVencimento", tcDatVcto);
    item->Valor = LerDec(p, "Valor", tcDe2);
  }
}

void TNFSeR_Betha::LerINISecaoCondicaoPagamento(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "CondicaoPagamento");
  // Without the section the note's condition stays as it is; the writer omits the section for a
  // plain A_VISTA.
  if (!s.Existe()) return;
  TCondicaoPagamento& c = NFSeIni().CondicaoPagamento;
  bool ok = false;
  c.QtdParcela = s.Inteiro("QtdParcela");
  c.Condicao = ProvedorIni().StrToCondicaoPag(ok, s.Texto("Condicao", "A_VISTA"));
}

// The instalment sections of the RPS INI form (Parcela, DataVencimento, Valor), as the
// core reads them.
void TNFSeR_Betha::LerINISecaoParcelas(const TMemIniFile& AINIRec) { LerIniParcelas(AINIRec); }

}  // namespace vexa
