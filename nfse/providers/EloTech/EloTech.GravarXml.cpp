/*
 * Writes the services of an RPS as a list of items, in XML and in INI form, on top of the ABRASF
 * version 2 writer. Configuracao first switches off the single-service fields of the base and
 * fixes which amounts are mandatory. For XML, GerarListaItensServico wraps the nodes of
 * GerarItemServico, which asks GerarDadosDeducao for each item's deduction. For INI,
 * GerarINISecaoServicos writes an item section and then its deduction section under the same
 * number, which is how a reader pairs them again. Both forms take their data from the same item
 * collection of the invoice.
 */
#include "EloTech.GravarXml.hpp"

#include <string>

#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXIniABRASF.hpp"
#include "VexaNFSeXIniSecao.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Threshold of the alert only; items beyond it are still written.
constexpr int MaximoItensServico = 10;

}  // namespace

void TNFSeW_Elotech203::Configuracao() {
  // The base runs first because the assignments below override the values it sets.
  TNFSeW_ABRASFv2::Configuracao();
  FormatoAliq = tcDe4;
  // The items carry the codes as digits, whatever the municipality's Params say.
  FormatoItemListaServico = filsSemFormatacao;

  // An occurrence of -1 suppresses the field. The item list code and CNAE travel inside each
  // ItemServico instead.
  NrOcorrItemListaServico = -1;
  NrOcorrCodigoCNAE = -1;
  NrOcorrCodTribMun_1 = -1;
  NrOcorrCodigoMunic_1 = -1;
  NrOcorrOptanteSimplesNacional = -1;
  NrOcorrRespRetencao = -1;
  NrOcorrCodigoMunic_2 = 1;

  // Occurrence 1 makes a field mandatory, so a zero amount is written as well; the 0 used further
  // down makes a field optional.
  NrOcorrValorDeducoes = 1;
  NrOcorrDescIncond = 1;
  NrOcorrDescCond = 1;
  NrOcorrOutrasRet = 1;
  for (int* o : {&NrOcorrAliquotaPis, &NrOcorrRetidoPis, &NrOcorrAliquotaCofins, &NrOcorrRetidoCofins,
                 &NrOcorrAliquotaInss, &NrOcorrRetidoInss, &NrOcorrAliquotaIr, &NrOcorrRetidoIr,
                 &NrOcorrAliquotaCsll, &NrOcorrRetidoCsll})
    *o = 1;
  NrOcorrInscEstTomador_2 = 0;
  NrOcorrValorCpp = 0;
  NrOcorrAliquotaCpp = 0;
  NrOcorrRetidoCpp = 0;

  GerarIDDeclaracao = false;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Elotech203::GerarListaItensServico() {
  auto Result = CreateElement("ListaItensServico");
  // The nodes are moved because the list element takes over their ownership.
  for (auto& no : GerarItemServico()) Result->AppendChild(std::move(no));
  return Result;
}

TVexaXmlNodes TNFSeW_Elotech203::GerarItemServico() {
  TVexaXmlNodes Result;
  auto& prov = *FPAOwner();
  const TItemServicoCollection& itens = NFSe->Servico.ItemServico;
  for (int i = 0; i < itens.Count(); ++i) {
    const TItemServicoCollectionItem& it = *itens.Items(i);
    auto item = CreateElement("ItemServico");
    // The order of the AppendChild calls is the order of the elements in the XML, so a new field
    // must be inserted at its place in the layout.
    item->AppendChild(AddNode(tcStr, "#", "ItemListaServico", 1, 6, 1,
                              FormatarItemServico(it.ItemListaServico, FormatoItemListaServico),
                              "Código do Item da Lista Prestação de Serviços"));
    item->AppendChild(AddNode(tcStr, "#", "CodigoCnae", 1, 7, 0, it.CodigoCnae, ""));
    item->AppendChild(AddNode(tcStr, "#", "Descricao", 1, 4000, 0, it.Descricao, ""));
    item->AppendChild(AddNode(tcStr, "#", "Tributavel", 1, 1, 0, prov.SimNaoToStr(it.Tributavel), ""));
    item->AppendChild(AddNode(tcDe5, "#", "Quantidade", 1, 17, 1, it.Quantidade, ""));
    item->AppendChild(AddNode(tcDe5, "#", "ValorUnitario", 1, 17, 1, it.ValorUnitario, ""));
    item->AppendChild(AddNode(tcDe2, "#", "ValorDesconto", 1, 17, 1, it.DescontoIncondicionado, ""));
    // Nothing is calculated here: ValorLiquido is the stored ValorTotal. For 2 units at 50.00 with
    // a discount of 10.00, the caller must already have put the intended net value there.
    item->AppendChild(AddNode(tcDe2, "#", "ValorLiquido", 1, 17, 1, it.ValorTotal, ""));
    if (auto deducao = GerarDadosDeducao(i)) item->AppendChild(std::move(deducao));
    Result.push_back(std::move(item));
  }
  // Checked once after the loop, so 10 items give no alert and 11 or more give a single one.
  if (itens.Count() > MaximoItensServico)
    wAlerta("#54", "ItemServico", "",
            "Número de ocorrências maior que o máximo permitido - Máximo " + std::to_string(MaximoItensServico));
  return Result;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Elotech203::GerarDadosDeducao(int AIndice) {
  const TDadosDeducao& d = NFSe->Servico.ItemServico.Items(AIndice)->DadosDeducao;
  // A null result tells GerarItemServico to leave the element out.
  if (d.TipoDeducao == tdNenhum) return nullptr;
  auto Result = CreateElement("DadosDeducao");
  Result->AppendChild(AddNode(tcStr, "#", "TipoDeducao", 1, 1, 1, FPAOwner()->TipoDeducaoToStr(d.TipoDeducao), ""));
  const std::string documento = OnlyNumber(d.CpfCnpj);
  // The length is measured after punctuation is removed: 14 digits go to Cnpj, 11 to Cpf. An empty
  // document also takes the Cpf branch, where the field is mandatory.
  if (documento.size() > 11)
    Result->AppendChild(AddNode(tcStr, "#", "Cnpj", 14, 14, 1, documento, "CNPJ(MF)"));
  else
    Result->AppendChild(AddNode(tcStr, "#", "Cpf", 11, 11, 1, documento, "CPF"));
  Result->AppendChild(AddNode(tcStr, "#", "NumeroNotaFiscalReferencia", 1, 15, 0, d.NumeroNotaFiscalReferencia, ""));
  Result->AppendChild(AddNode(tcDe2, "#", "ValorTotalNotaFiscal", 1, 15, 1, d.ValorTotalNotaFiscal, ""));
  Result->AppendChild(AddNode(tcDe2, "#", "PercentualADeduzir", 1, 15, 0, d.PercentualADeduzir, ""));
  Result->AppendChild(AddNode(tcDe2, "#", "ValorADeduzir", 1, 15, 0, d.ValorADeduzir, ""));
  return Result;
}

void TNFSeW_Elotech203::GerarINISecaoServicos(TMemIniFile& AINIRec) {
  TItemServicoCollection& itens = NFSe->Servico.ItemServico;
  auto& prov = *FPAOwner();
  for (int i = 0; i < itens.Count(); ++i) {
    TItemServicoCollectionItem& it = *itens.Items(i);
    // Sections are numbered from 1 while the collection counts from 0, so item 0 goes to
    // "Itens001". Values are stored raw, without the code formatting used in the XML.
    TSecaoIni(*this, AINIRec, NomeSecaoItensABRASF(i + 1))
        .Texto("ItemListaServico", it.ItemListaServico)
        .Texto("CodigoCnae", it.CodigoCnae)
        .Texto("Descricao", it.Descricao)
        .Texto("Tributavel", prov.SimNaoToStr(it.Tributavel))
        .Valor("Quantidade", it.Quantidade)
        .Valor("ValorUnitario", it.ValorUnitario)
        .Valor("DescontoIncondicionado", it.DescontoIncondicionado)
        .Valor("ValorTotal", it.ValorTotal);
    // Called for items without a deduction too; their section then carries an empty type, which
    // the INI reader takes as no deduction.
    GerarINISecaoDadosDeducao(AINIRec, i, it);
  }
}

void TNFSeW_Elotech203::GerarINISecaoDadosDeducao(TMemIniFile& AINIRec, int Indice, TItemServicoCollectionItem& Item) {
  const TDadosDeducao& d = Item.DadosDeducao;
  // The number is padded to three digits: Indice 0 gives "DadosDeducao001". CpfCnpj keeps its
  // punctuation here, since one key serves both document kinds.
  TSecaoIni(*this, AINIRec, NomeSecaoIni("DadosDeducao", Indice + 1, 3))
      .Texto("TipoDeducao", FPAOwner()->TipoDeducaoToStr(d.TipoDeducao))
      .Texto("CpfCnpj", d.CpfCnpj)
      .Texto("NumeroNotaFiscalReferencia", d.NumeroNotaFiscalReferencia)
      .Valor("ValorTotalNotaFiscal", d.ValorTotalNotaFiscal)
      .Valor("PercentualADeduzir", d.PercentualADeduzir)
      .Valor("ValorADeduzir", d.ValorADeduzir);
}

}  // namespace vexa
