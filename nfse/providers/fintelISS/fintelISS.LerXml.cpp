/*
 * Fills service items that already exist in the invoice from the INI sections "Itens001",
 * "Itens002" and so on. It adds no items, so the collection must be populated before it runs.
 */
#include "fintelISS.LerXml.hpp"

#include <cstdio>

#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

void TNFSeR_fintelISS202::LerINISecaoItemValores(const TMemIniFile& AINIRec) {
  TItemServicoCollection& itens = NFSe->Servico.ItemServico;
  for (int k = 1; k <= itens.Count(); ++k) {
    char secao[16];
    std::snprintf(secao, sizeof secao, "Itens%03d", k);
    const std::string descricao = AINIRec.ReadString(secao, "Descricao", "FIM");
    // The first gap ends the loop: with only "Itens001" and "Itens003" present, the third item
    // keeps its earlier values.
    if (descricao == "FIM") break;
    auto numero = [&](const char* AChave) { return StringToFloatDef(AINIRec.ReadString(secao, AChave, ""), 0); };
    // Sections count from 1, the collection from 0.
    TItemServicoCollectionItem& item = *itens.Items(k - 1);
    item.Descricao = ChangeLineBreak(descricao, QuebraDeLinha());
    item.ValorTotal = numero("ValorTotal");
    item.ValorDeducoes = numero("ValorDeducoes");
    item.ValorISS = numero("ValorISS");
    item.Aliquota = numero("Aliquota");
    item.BaseCalculo = numero("BaseCalculo");
  }
}

}  // namespace vexa
