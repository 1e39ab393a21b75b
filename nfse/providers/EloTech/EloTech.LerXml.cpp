/*
 * Reads itemised services back into the invoice, from the XML or from the INI form, as the
 * counterpart of the EloTech writer. In XML, LerListaServicos finds the list, LerServicos appends
 * one item per ItemServico, and LerDadosDeducao fills that item's deduction by position. In INI,
 * LerINISecaoItens walks numbered sections until one has no description and hands each new item to
 * LerINISecaoDadosDeducao. An item has to be in the collection before its XML deduction is read.
 */
#include "EloTech.LerXml.hpp"

#include <string>

#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXIniABRASF.hpp"
#include "VexaNFSeXIniSecao.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

void TNFSeR_EloTech203::LerListaServicos(const TVexaXmlNode* ANode) {
  // An invoice without the list leaves the item collection as it was.
  if (const TVexaXmlNode* Lista = Filho(Filho(ANode, "Servico"), "ListaItensServico")) LerServicos(Lista);
}

void TNFSeR_EloTech203::LerServicos(const TVexaXmlNode* ANode) {
  if (ANode == nullptr) return;
  auto& prov = *FPAOwner();
  int i = 0;
  for (const TVexaXmlNode* no : Filhos(ANode, "ItemServico")) {
    TItemServicoCollectionItem& it = *NFSe->Servico.ItemServico.New();
    // The code is normalised before the description lookup on the next line, which relies on that
    // form; the description itself is not read from the XML.
    it.ItemListaServico = NormatizarItemListaServico(LerStr(no, "ItemListaServico"));
    it.xItemListaServico = ItemListaServicoDescricao(it.ItemListaServico);
    it.CodigoCnae = LerStr(no, "CodigoCnae");
    it.Descricao = RestaurarQuebras(LerStr(no, "Descricao"), QuebraDeLinha());
    bool ok = false;
    it.Tributavel = prov.StrToSimNao(ok, LerStr(no, "Tributavel"));
    it.Quantidade = LerDec(no, "Quantidade", tcDe5);
    it.ValorUnitario = LerDec(no, "ValorUnitario", tcDe5);
    // Names differ between XML and model: ValorDesconto fills DescontoIncondicionado and
    // ValorLiquido fills ValorTotal, mirroring the writer.
    it.DescontoIncondicionado = LerDec(no, "ValorDesconto", tcDe2);
    it.ValorTotal = LerDec(no, "ValorLiquido", tcDe2);
    // The index is the position among the ItemServico elements, 0 for the first, and must match
    // the place of the item just appended.
    LerDadosDeducao(no, i++);
  }
}

void TNFSeR_EloTech203::LerDadosDeducao(const TVexaXmlNode* ANode, int AIndice) {
  const TVexaXmlNode* no = Filho(ANode, "DadosDeducao");
  if (no == nullptr) return;
  TDadosDeducao& d = NFSe->Servico.ItemServico.Items(AIndice)->DadosDeducao;
  bool ok = false;
  d.TipoDeducao = FPAOwner()->StrToTipoDeducao(ok, LerStr(no, "TipoDeducao"));
  d.CpfCnpj = LerStr(no, "Cnpj");
  // Cpf is tried only when Cnpj yields nothing, as the writer emits one or the other.
  if (d.CpfCnpj.empty()) d.CpfCnpj = LerStr(no, "Cpf");
  d.NumeroNotaFiscalReferencia = LerStr(no, "NumeroNotaFiscalReferencia");
  d.ValorTotalNotaFiscal = LerDec(no, "ValorTotalNotaFiscal", tcDe2);
  d.PercentualADeduzir = LerDec(no, "PercentualADeduzir", tcDe2);
  d.ValorADeduzir = LerDec(no, "ValorADeduzir", tcDe2);
}

void TNFSeR_EloTech203::LerINISecaoItens(const TMemIniFile& AINIRec) {
  auto& prov = *FPAOwner();
  // 999 is the highest number that fits the three-digit section suffix.
  for (int n = 1; n <= 999; ++n) {
    const TLeitorSecao s(AINIRec, NomeSecaoItensABRASF(n));
    const std::string Descricao = s.Texto("Descricao", "FIM");
    // "FIM" is the default returned when the description is absent, so the first gap ends the
    // reading: with sections 1, 2 and 4, two items are read. A description that is literally "FIM"
    // ends it as well.
    if (Descricao == "FIM") break;
    TItemServicoCollectionItem& it = *NFSe->Servico.ItemServico.New();
    it.ItemListaServico = s.Texto("ItemListaServico");
    it.xItemListaServico = s.Texto("xItemListaServico");
    it.CodigoCnae = s.Texto("CodigoCnae");
    it.Descricao = RestaurarQuebras(Descricao, QuebraDeLinha());
    bool ok = false;
    // A section without this key is read as if it held "1".
    it.Tributavel = prov.StrToSimNao(ok, s.Texto("Tributavel", "1"));
    it.Quantidade = s.Valor("Quantidade");
    it.ValorUnitario = s.Valor("ValorUnitario");
    it.DescontoIncondicionado = s.Valor("DescontoIncondicionado");
    it.ValorTotal = s.Valor("ValorTotal");
    // The amounts the base's item section adds.
    it.ValorISS = s.Valor("ValorIss");
    it.Aliquota = s.Valor("Aliquota");
    it.BaseCalculo = s.Valor("BaseCalculo");
    // Indice counts from 0 and the callee adds 1 again, so "Itens003" is paired with
    // "DadosDeducao003".
    LerINISecaoDadosDeducao(AINIRec, n - 1, it);
  }
}

void TNFSeR_EloTech203::LerINISecaoDadosDeducao(const TMemIniFile& AINIRec, int Indice,
                                                TItemServicoCollectionItem& Item) {
  const TLeitorSecao s(AINIRec, NomeSecaoIni("DadosDeducao", Indice + 1, 3));
  // A missing section leaves the item's deduction untouched, whereas a section with an empty type
  // resets it below.
  if (!s.Existe()) return;
  TDadosDeducao& d = Item.DadosDeducao;
  const std::string Tipo = Trim(s.Texto("TipoDeducao"));
  // An empty type is the section an item without deduction is written with.
  if (Tipo.empty()) {
    d = TDadosDeducao{};
    return;
  }
  bool ok = false;
  d.TipoDeducao = FPAOwner()->StrToTipoDeducao(ok, Tipo);
  d.CpfCnpj = s.Texto("CpfCnpj");
  d.NumeroNotaFiscalReferencia = s.Texto("NumeroNotaFiscalReferencia");
  d.ValorTotalNotaFiscal = s.Valor("ValorTotalNotaFiscal");
  d.PercentualADeduzir = s.Valor("PercentualADeduzir");
  d.ValorADeduzir = s.Valor("ValorADeduzir");
}

}  // namespace vexa
