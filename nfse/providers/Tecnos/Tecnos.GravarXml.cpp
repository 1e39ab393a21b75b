/*
 * Reshapes the ABRASF version 2 RPS into the Tecnos layout by wrapping what the base writer
 * produces instead of writing it all anew. Configuracao sets the formats and occurrences that both
 * the base's code and the overrides here use. GerarInfDeclaracaoPrestacaoServico and GerarValores
 * each call the base method and put its result inside an extra element, while GerarEnderecoTomador
 * replaces the base's address group altogether. Nodes are handed on as unique_ptr, so each parent
 * owns the children appended to it.
 */
#include "Tecnos.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXProviderABRASFv2.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

void TNFSeW_Tecnos201::Configuracao() {
  // Comes first, because the base sets the same fields and would undo the choices below.
  TNFSeW_ABRASFv2::Configuracao();

  FormatoEmissao = tcDatHor;
  FormatoCompetencia = tcDatHor;
  FormatoItemListaServico = filsComFormatacaoSemZeroEsquerda;
  FormatoAliq = tcDe2;
  GerarTagServicos = false;

  // Goes through the addresses of the counters, so that one loop sets them all. 1 means the
  // element is written even when its value is empty or zero; a counter not listed keeps what the
  // base gave it.
  for (int* nr : {&NrOcorrValorPis, &NrOcorrValorCofins, &NrOcorrValorInss, &NrOcorrValorIr, &NrOcorrValorCsll,
                  &NrOcorrValorIss, &NrOcorrAliquota, &NrOcorrTipoNota, &NrOcorrSiglaUF, &NrOcorrIdCidade,
                  &NrOcorrEspDoc, &NrOcorrSerieTal, &NrOcorrFormaPag, &NrOcorrNumParcelas,
                  &NrOcorrCodigoPaisServico, &NrOcorrCodigoPaisTomador, &NrOcorrDescIncond, &NrOcorrDescCond,
                  &NrOcorrComplTomador, &NrOcorrNaturezaOperacao, &NrOcorrBaseCalcCRS, &NrOcorrIrrfInd,
                  &NrOcorrValorDeducoes, &NrOcorrOutrasRet, &NrOcorrRespRetencao, &NrOcorrRazaoSocialPrest,
                  &NrOcorrPercCargaTrib, &NrOcorrValorCargaTrib, &NrOcorrPercCargaTribMun,
                  &NrOcorrValorCargaTribMun, &NrOcorrPercCargaTribEst, &NrOcorrValorCargaTribEst,
                  &NrOcorrOutrasInformacoes, &NrOcorrRegimeEspecialTributacao, &NrOcorrRazaoSocialInterm,
                  &NrOcorrInscEstInter, &NrOcorrInscMunTomador})
    *nr = 1;
}

void TNFSeW_Tecnos201::DefinirIDDeclaracao() {
  // Punctuation is stripped before the padding, so that it does not use up any of the 16 places.
  // CNPJ 12.345.678/0001-95 and RPS number 123 give "1", "12345678000195" and "0000000000000123",
  // 31 characters in all; with an 11-digit CPF the Id has 28.
  NFSe->InfID.ID = "1" + OnlyNumber(NFSe->Prestador.IdentificacaoPrestador.CpfCnpj) +
                   Poem_Zeros(OnlyNumber(NFSe->IdentificacaoRps.Numero), 16);
}

std::string TNFSeW_Tecnos201::DefinirNameSpaceDeclaracao() { return NameSpaceABRASFv2; }

std::unique_ptr<TVexaXmlNode> TNFSeW_Tecnos201::GerarInfDeclaracaoPrestacaoServico() {
  auto Result = CreateElement("tcDeclaracaoPrestacaoServico");
  // The qualified name matters: an unqualified call would come back to this override and never
  // end.
  Result->AppendChild(TNFSeW_ABRASFv2::GerarInfDeclaracaoPrestacaoServico());
  return Result;
}

// Gives the service group two levels: the base's "Valores" goes in first, then the service
// elements as its siblings. They are appended in the order in which they have to appear in the
// XML, so a new element must be put at its place and not just at the end.
std::unique_ptr<TVexaXmlNode> TNFSeW_Tecnos201::GerarValores() {
  auto& prov = *FPAOwner();
  const auto& s = NFSe->Servico;
  auto Result = CreateElement("tcDadosServico");
  Result->AppendChild(TNFSeW_ABRASFv2::GerarValores());
  // In these calls the three numbers are the shortest length, the longest length and the
  // occurrence: 1 always writes the element, 0 only when it has a value.
  Result->AppendChild(AddNode(tcStr, "#20", "IssRetido", 1, 1, 1, prov.SituacaoTributariaToStr(s.Valores.IssRetido),
                              "Indicador de ISS Retido"));
  Result->AppendChild(AddNode(tcStr, "#21", "ResponsavelRetencao", 1, 1, 1,
                              prov.ResponsavelRetencaoToStr(s.ResponsavelRetencao),
                              "Indicador de Responsável pela Retenção"));
  // Uses the format chosen in Configuracao, so a change there also changes this element.
  Result->AppendChild(AddNode(tcStr, "#29", "ItemListaServico", 1, 5, 1,
                              FormatarItemServico(s.ItemListaServico, FormatoItemListaServico),
                              "Código do Item da Lista Prestação de Serviços"));
  Result->AppendChild(AddNode(tcStr, "#30", "CodigoCnae", 1, 7, 1, OnlyNumber(s.CodigoCnae),
                              "Classificação Nacional de Atividades Econômicas"));
  // Occurrence 0, unlike its neighbours: without a municipal code the element is left out.
  Result->AppendChild(AddNode(tcStr, "#31", "CodigoTributacaoMunicipio", 1, 20, 0, s.CodigoTributacaoMunicipio,
                              "Codigo de tributação pelo ISSQN do municipio"));
  Result->AppendChild(AddNode(tcStr, "#32", "Discriminacao", 1, 2000, 1, TrocarQuebraDeLinha(s.Discriminacao),
                              "Discriminação do Serviço"));
  Result->AppendChild(AddNode(tcStr, "#33", "CodigoMunicipio", 1, 7, 1, OnlyNumber(s.CodigoMunicipio),
                              "Código IBGE do município"));
  Result->AppendChild(AddNode(tcInt, "#35", "CodigoPais", 4, 4, 1, s.CodigoPais, "Código do País"));
  Result->AppendChild(AddNode(tcStr, "#36", "ExigibilidadeISS", 1, 1, 1, prov.ExigibilidadeISSToStr(s.ExigibilidadeISS),
                              "Indicador da Exigibilidade do ISS"));
  Result->AppendChild(AddNode(tcInt, "#37", "MunicipioIncidencia", 7, 7, 0, s.MunicipioIncidencia,
                              "Municipio de Incidencia"));
  Result->AppendChild(AddNode(tcStr, "#38", "NumeroProcesso", 1, 30, 1, s.NumeroProcesso, "Número do Processo"));
  return Result;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Tecnos201::GerarEnderecoTomador() {
  const auto& e = NFSe->Tomador.Endereco;
  // The group is dropped only when all six fields are empty. TipoLogradouro, Complemento and
  // CodigoPais do not count: a taker with just a Complemento gets no address, while one with just
  // a UF gets the group.
  if (e.Endereco.empty() && e.Numero.empty() && e.Bairro.empty() && e.CodigoMunicipio.empty() && e.UF.empty() &&
      e.CEP.empty())
    return nullptr;

  auto Result = CreateElement("Endereco");
  // A child with the same name as its parent, holding the street.
  Result->AppendChild(AddNode(tcStr, "#39", "Endereco", 1, 125, 0, e.Endereco, "Logradouro"));
  Result->AppendChild(
      AddNode(tcStr, "#39", "TipoLogradouro", 1, 50, NrOcorrTipoLogradouro, e.TipoLogradouro, "Logradouro"));
  // The same street as in the inner "Endereco". Whether it is written depends on
  // NrOcorrLogradouro, which Configuracao here leaves as the base set it; the same goes for
  // TipoLogradouro above.
  Result->AppendChild(AddNode(tcStr, "#39", "Logradouro", 1, 125, NrOcorrLogradouro, e.Endereco, "Logradouro"));
  Result->AppendChild(AddNode(tcStr, "#40", "Numero", 1, 10, 0, e.Numero, "Número do Logradouro"));
  // Written even when empty, as is CodigoPais below, so any address that gets this far holds both.
  Result->AppendChild(AddNode(tcStr, "#41", "Complemento", 1, 60, 1, e.Complemento, "Complemento"));
  Result->AppendChild(AddNode(tcStr, "#42", "Bairro", 1, 60, 0, e.Bairro, "Bairro"));
  Result->AppendChild(
      AddNode(tcStr, "#43", "CodigoMunicipio", 7, 7, 0, OnlyNumber(e.CodigoMunicipio), "Código IBGE do município"));
  Result->AppendChild(AddNode(tcStr, "#44", "Uf", 2, 2, 0, e.UF, "Sigla da UF"));
  Result->AppendChild(AddNode(tcInt, "#44", "CodigoPais", 4, 4, 1, e.CodigoPais, "Código do País"));
  Result->AppendChild(AddNode(tcStr, "#45", "Cep", 8, 8, 0, OnlyNumber(e.CEP), "CEP"));
  return Result;
}

}  // namespace vexa
