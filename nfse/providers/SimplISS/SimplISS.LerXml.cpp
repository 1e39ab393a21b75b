/*
 * Reads the item sections of the version 1 INI, and for version 2.03 completes the base's service
 * reading with the OutrasInformacoes found inside it.
 */
#include "SimplISS.LerXml.hpp"

#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXIniABRASF.hpp"
#include "VexaNFSeXIniSecao.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

void TNFSeR_SimplISS::LerINISecaoItens(const TMemIniFile& AINIRec) {
  TItemServicoCollection& itens = NFSeIni().Servico.ItemServico;
  // Stops at the first missing number, so sections must be consecutive: with 001 and 003 only the
  // first is read.
  for (int n = 1; n <= 999; ++n) {
    const TLeitorSecao s(AINIRec, NomeSecaoItensABRASF(n));
    if (!s.Existe()) break;
    TItemServicoCollectionItem* item = itens.New();
    item->Descricao = s.Texto("Descricao");
    item->Quantidade = s.Valor("Quantidade");
    item->ValorUnitario = s.Valor("ValorUnitario");
  }
}

void TNFSeR_SimplISS203::LerServico(const TVexaXmlNode* ANode) {
  TNFSeR_ABRASFv2::LerServico(ANode);
  const TVexaXmlNode* servico = Filho(ANode, "Servico");
  // Text the base reading already found is kept; the service's own element only fills an empty
  // field.
  if (servico == nullptr || !NFSe->OutrasInformacoes.empty()) return;
  NFSe->OutrasInformacoes =
      RestaurarQuebras(FastStringReplace(LerStr(servico, "OutrasInformacoes"), "&lt;br&gt;", QuebraDeLinha(),
                                         rfReplaceAll));
}

}  // namespace vexa
