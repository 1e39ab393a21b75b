/*
 * Configures the RPS writers of three layouts and, for 2.02, replaces the service part of the
 * document. Each Configuracao runs the ABRASF version 2 one first and then overrides it. In 2.02
 * GerarServico yields nothing; GerarListaServicos wraps the elements built by GerarItemServicos,
 * which takes the amounts of each item from GerarItemValores, while GerarValoresServico writes the
 * invoice totals. The same items also go to the INI text, in the numbered sections that the
 * family's 2.02 reader looks up.
 */
#include "fintelISS.GravarXml.hpp"

#include <cstdio>

#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXIniSecao.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

void TNFSeW_fintelISS200::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  // In these occurrence settings 1 writes the element even when it has no value, and 0 writes it
  // only when filled.
  NrOcorrAliquota = 1;
  NrOcorrCodigoPaisServico = 1;
  NrOcorrDataPagamento = 0;
}

void TNFSeW_fintelISS204::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoEmissao = tcDat;
  FormatoCompetencia = tcDat;
  TagTomador = "TomadorServico";
  // The two Id switches are the reverse of those in 2.02: the declaration carries the Id here, the
  // Rps there.
  GerarIDDeclaracao = true;
  GerarIDRps = false;
}

// ---- 2.02

void TNFSeW_fintelISS202::Configuracao() {
  // Has to come first, or the inherited defaults would overwrite the settings below.
  TNFSeW_ABRASFv2::Configuracao();
  FormatoEmissao = tcDatHor;
  FormatoCompetencia = tcDatHor;
  TagTomador = "TomadorServico";
  GerarIDDeclaracao = false;
  GerarIDRps = true;
  NrOcorrAliquota = 1;
  NrOcorrCodigoPaisServico = 1;
  // With 1 in these six fields, GerarValoresServico writes a tax of zero as an element instead of
  // leaving it out.
  NrOcorrValorPis = 1;
  NrOcorrValorCofins = 1;
  NrOcorrValorInss = 1;
  NrOcorrValorIr = 1;
  NrOcorrValorCsll = 1;
  NrOcorrValorIss = 1;
  NrOcorrOutrasInformacoes = 0;
}

void TNFSeW_fintelISS202::DefinirIDRps() {
  // Number "15" and series "A" give "rps15A". Without an invoice loaded nothing is set.
  if (NFSe) NFSe->InfID.ID = "rps" + NFSe->IdentificacaoRps.Numero + NFSe->IdentificacaoRps.Serie;
}

// The service data go into ListaServicos.
std::unique_ptr<TVexaXmlNode> TNFSeW_fintelISS202::GerarServico() { return nullptr; }

// Ownership of each Servico moves into the list. An invoice without items still yields the
// element, with nothing inside.
std::unique_ptr<TVexaXmlNode> TNFSeW_fintelISS202::GerarListaServicos() {
  auto Result = CreateElement("ListaServicos");
  for (auto& no : GerarItemServicos()) Result->AppendChild(std::move(no));
  return Result;
}

// Two items give two Servico elements that differ only in Valores and Discriminacao; everything
// else is read from the invoice's single service record. The order of the AppendChild calls is the
// order of the elements in the document, so a new field must be inserted at its place in the
// layout.
TVexaXmlNodes TNFSeW_fintelISS202::GerarItemServicos() {
  TVexaXmlNodes Result;
  auto& prov = *FPAOwner();
  const auto& s = NFSe->Servico;
  for (int i = 0; i < s.ItemServico.Count(); ++i) {
    auto servico = CreateElement("Servico");
    for (auto& no : GerarItemValores(i)) servico->AppendChild(std::move(no));
    // The withholding flag comes from the invoice's totals, so it is the same for every item.
    servico->AppendChild(AddNode(tcStr, "#20", "IssRetido", 1, 1, NrOcorrIssRetido,
                                 prov.SituacaoTributariaToStr(s.Valores.IssRetido), "Indicador de ISS Retido"));
    // The code is passed on as held, without applying any item code format here.
    servico->AppendChild(AddNode(tcStr, "#29", "ItemListaServico", 1, 5, NrOcorrItemListaServico, s.ItemListaServico,
                                 "Código do Item da Lista Prestação de Serviços"));
    servico->AppendChild(AddNode(tcStr, "#30", "CodigoCnae", 1, 7, NrOcorrCodigoCNAE, OnlyNumber(s.CodigoCnae),
                                 "Classificação Nacional de Atividades Econômicas"));
    servico->AppendChild(AddNode(tcStr, "#31", "CodigoTributacaoMunicipio", 1, 20, NrOcorrCodTribMun_1,
                                 s.CodigoTributacaoMunicipio, "Codigo de tributação pelo ISSQN do municipio"));
    servico->AppendChild(AddNode(tcStr, "#32", "Discriminacao", 1, 2000, NrOcorrDiscriminacao_1,
                                 TrocarQuebraDeLinha(s.ItemServico.Items(i)->Descricao),
                                 "Discriminação do Serviço"));
    servico->AppendChild(AddNode(tcStr, "#33", "CodigoMunicipio", 1, 7, 1, OnlyNumber(s.CodigoMunicipio),
                                 "Código IBGE do município"));
    servico->AppendChild(
        AddNode(tcInt, "#34", "CodigoPais", 4, 4, NrOcorrCodigoPaisServico, s.CodigoPais, "Código do País"));
    // The provider's code for the enum is text, so it is converted to a number for this integer
    // element; the size limits come from the writer's settings.
    servico->AppendChild(AddNode(tcInt, "#35", "ExigibilidadeISS", static_cast<int16_t>(NrMinExigISS),
                                 static_cast<int16_t>(NrMaxExigISS), NrOcorrExigibilidadeISS,
                                 StrToInt(prov.ExigibilidadeISSToStr(s.ExigibilidadeISS)),
                                 "Indicador da Exigibilidade do ISS"));
    servico->AppendChild(AddNode(tcInt, "#36", "MunicipioIncidencia", 7, 7, NrOcorrMunIncid, s.MunicipioIncidencia,
                                 "Municipio de Incidencia"));
    servico->AppendChild(
        AddNode(tcStr, "#37", "NumeroProcesso", 1, 30, NrOcorrNumProcesso, s.NumeroProcesso, "Número do Processo"));
    Result.push_back(std::move(servico));
  }
  return Result;
}

// Index is zero-based and must be below ItemServico.Count(), which the loop in GerarItemServicos
// guarantees. Each element has an occurrence of 1, so amounts of zero are written too.
TVexaXmlNodes TNFSeW_fintelISS202::GerarItemValores(int Index) {
  const TItemServicoCollectionItem& item = *NFSe->Servico.ItemServico.Items(Index);
  auto valores = CreateElement("Valores");
  valores->AppendChild(AddNode(tcDe2, "#13", "ValorServicos", 1, 15, 1, item.ValorTotal, "Valor do Serviço"));
  valores->AppendChild(
      AddNode(tcDe2, "#14", "ValorDeducoes", 1, 15, 1, item.ValorDeducoes, "Valor das deduções para ISSQN"));
  valores->AppendChild(AddNode(tcDe2, "#21", "ValorIss", 1, 15, 1, item.ValorISS, "Valor do Imposto sobre Serviço"));
  // The item's rate as held: no division, whatever the municipality's Params say.
  valores->AppendChild(AddNode(FormatoAliq, "#25", "Aliquota", 1, 5, 1, item.Aliquota, "Alíquota"));
  valores->AppendChild(AddNode(tcDe2, "#13", "BaseCalculo", 1, 15, 1, item.BaseCalculo, ""));
  // The overridden signature returns a list, so the one Valores group is wrapped in a list of one.
  TVexaXmlNodes Result;
  Result.push_back(std::move(valores));
  return Result;
}

// These amounts come from the invoice's own totals and are not summed from the items, so whoever
// fills the invoice must keep the two consistent. The net value and the service value are fixed at
// 1, while the taxes follow the settings made in Configuracao.
std::unique_ptr<TVexaXmlNode> TNFSeW_fintelISS202::GerarValoresServico() {
  const TValores& v = NFSe->Servico.Valores;
  auto Result = CreateElement("ValoresServico");
  Result->AppendChild(AddNode(tcDe2, "#15", "ValorPis", 1, 15, NrOcorrValorPis, v.ValorPis, "Valor do PIS"));
  Result->AppendChild(
      AddNode(tcDe2, "#16", "ValorCofins", 1, 15, NrOcorrValorCofins, v.ValorCofins, "Valor do COFINS"));
  Result->AppendChild(AddNode(tcDe2, "#17", "ValorInss", 1, 15, NrOcorrValorInss, v.ValorInss, "Valor do INSS"));
  Result->AppendChild(AddNode(tcDe2, "#18", "ValorIr", 1, 15, NrOcorrValorIr, v.ValorIr, "Valor do IR"));
  Result->AppendChild(AddNode(tcDe2, "#19", "ValorCsll", 1, 15, NrOcorrValorCsll, v.ValorCsll, "Valor do CSLL"));
  Result->AppendChild(
      AddNode(tcDe2, "#21", "ValorIss", 1, 15, NrOcorrValorIss, v.ValorIss, "Valor do Imposto sobre Serviço"));
  Result->AppendChild(
      AddNode(tcDe2, "#13", "ValorLiquidoNfse", 1, 15, 1, v.ValorLiquidoNfse, "Valor Liquido da NFS-e"));
  Result->AppendChild(AddNode(tcDe2, "#13", "ValorServicos", 1, 15, 1, v.ValorServicos, "Valor do Serviço"));
  return Result;
}

// Writes one section per item, numbered from 1: the item at index 0 goes to "Itens001". The
// numbering has no gaps, which matters because the reader stops at the first missing section.
void TNFSeW_fintelISS202::GerarINISecaoItemValores(TMemIniFile& AINIRec) {
  const TItemServicoCollection& itens = NFSeIni().Servico.ItemServico;
  const std::string quebra = QuebraDeLinhaProvedor();
  for (int i = 0; i < itens.Count(); ++i) {
    const TItemServicoCollectionItem& item = *itens.Items(i);
    // Sixteen characters hold the five letters, the ten digits of the largest 32-bit int and the
    // terminator.
    char secao[16];
    std::snprintf(secao, sizeof secao, "Itens%03d", i + 1);
    // An INI value occupies one line, so line breaks in the description are replaced by the
    // provider's own mark before writing.
    TSecaoIni(*this, AINIRec, secao)
        .Texto("Descricao", ChangeLineBreak(item.Descricao, quebra))
        .Valor("ValorTotal", item.ValorTotal)
        .Valor("ValorDeducoes", item.ValorDeducoes)
        .Valor("ValorIss", item.ValorISS)
        .Valor("Aliquota", item.Aliquota)
        .Valor("BaseCalculo", item.BaseCalculo);
  }
}

}  // namespace vexa
