/*
 * Writes an invoice as the EL family's own Rps document, and holds the code tables of the retained
 * ISS and the special tax regime that the EL reader uses too. GerarXml checks what it needs,
 * applies the settings, empties the previous result, stores the identifier and appends the groups
 * in a fixed order. Each group comes from a method that returns a new node, which its parent takes
 * over. They all work on NFSe, and GerarServico also depends on the settings made by Configuracao,
 * which therefore runs first.
 */
#include "EL.GravarXml.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace el {

// Codes and values pair by position, so a change to one list needs the same change in the other
// and in StrToSituacaoTributaria; otherwise a written RPS would be read back with another value.
std::string SituacaoTributariaToStr(TnfseSituacaoTributaria t) {
  return EnumeradoToStr(t, {"1", "2"}, {stNormal, stRetencao});
}

TnfseSituacaoTributaria StrToSituacaoTributaria(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, {"1", "2"}, {stNormal, stRetencao});
}

// Paired by position as well: retEstimativa is third in its list and so gives the third code, "2".
std::string RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t) {
  return EnumeradoToStr(t, {"0", "1", "2", "3", "4", "5", "6"},
                        {retNenhum, retMicroempresaMunicipal, retEstimativa, retSociedadeProfissionais,
                         retCooperativa, retMicroempresarioIndividual, retMicroempresarioEmpresaPP});
}

// The lists must stay equal to those of RegimeEspecialTributacaoToStr, since the reader decodes
// with this function what the writer coded with the other.
TnfseRegimeEspecialTributacao StrToRegimeEspecialTributacao(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, {"0", "1", "2", "3", "4", "5", "6"},
                        {retNenhum, retMicroempresaMunicipal, retEstimativa, retSociedadeProfissionais,
                         retCooperativa, retMicroempresarioIndividual, retMicroempresarioEmpresaPP});
}

}  // namespace el

namespace {

// More service items than this give an alert (all are written).
constexpr int kMaxServicos = 50;

TVexaVariant Data(TDateTime d) { return TVexaVariant::FromDateTime(d); }

// "2" for a CNPJ (more than 11 digits), "1" otherwise.
const char* IndicacaoCpfCnpj(const std::string& Digitos) { return Digitos.size() > 11 ? "2" : "1"; }

}  // namespace

// Without a provider the parameters cannot be read and the two defaults stand. Both fields are
// assigned on every run, so a parameter taken out of the configuration stops having effect at the
// next one.
void TNFSeW_EL::Configuracao() {
  TNFSeWClass::Configuracao();
  FormatoItemListaServico = filsNaoSeAplica;
  DivAliq100 = true;
  if (FPAOwner()) {
    const auto& params = FPAOwner()->GetConfigGeral().Params();
    if (params.TemParametro("NaoFormatarItemServico")) FormatoItemListaServico = filsComFormatacaoSemZeroEsquerda;
    if (params.TemParametro("NaoDividir100")) DivAliq100 = false;
  }
}

bool TNFSeW_EL::GerarXml() {
  // SimNao, TipoRPS and StatusRPS are the provider's tables.
  if (!NFSe || !FPAOwner()) throw EVexaNFSeException("TNFSeW_EL.GerarXml: NFSe ou provedor não informado");
  // Runs for each document, so values put by hand in FormatoItemListaServico or DivAliq100 before
  // GerarXml are replaced here.
  Configuracao();
  // The alerts and the nodes of an earlier invoice go away before anything is added, so one writer
  // can serve several invoices in turn.
  ListaDeAlertas.clear();
  Document().Clear();

  TNFSe& n = *NFSe;
  auto& prov = *FPAOwner();
  TVexaXmlNode* root = Document().SetRootElement(CreateElement("Rps"));

  // Fifteen zeros in front guarantee enough characters for the cut from the right. Number "123"
  // and series "A1" give ten zeros and "123A1"; when number and series together pass 15
  // characters, the leading ones are dropped.
  n.InfID.ID = RightStrNativeString("000000000000000" + OnlyNumber(n.IdentificacaoRps.Numero) +
                                        n.IdentificacaoRps.Serie,
                                    15);
  // In the AddNode calls the two numbers after the name are the length limits, and the next one is
  // 1 for a required element and 0 for one that may be left out.
  root->AppendChild(AddNode(tcStr, "#1", "Id", 1, 15, 1, n.InfID.ID, ""));
  // "1" when the service's municipality differs from the provider's, "2" when they are equal. The
  // two codes are compared as stored, without reducing them to digits.
  const char* local = n.Prestador.Endereco.CodigoMunicipio != n.Servico.CodigoMunicipio ? "1" : "2";
  root->AppendChild(AddNode(tcStr, "#2", "LocalPrestacao", 1, 1, 1, local, ""));
  root->AppendChild(
      AddNode(tcStr, "#3", "IssRetido", 1, 1, 1, el::SituacaoTributariaToStr(n.Servico.Valores.IssRetido), ""));
  root->AppendChild(AddNode(tcDatHor, "#4", "DataEmissao", 19, 19, 1, Data(n.DataEmissao), "Data e Hora de Emissão"));
  root->AppendChild(GerarIdentificacaoRPS());
  root->AppendChild(GerarDadosPrestador());
  root->AppendChild(GerarDadosTomador());
  // Either the name or the document is enough to write the group; with both empty it is left out.
  if (!n.Intermediario.RazaoSocial.empty() || !n.Intermediario.Identificacao.CpfCnpj.empty())
    root->AppendChild(GerarIntermediarioServico());
  root->AppendChild(GerarServicos());
  root->AppendChild(GerarValores());
  // The number alone decides: a series without a number writes no group.
  if (!n.RpsSubstituido.Numero.empty()) root->AppendChild(GerarRpsSubstituido());
  root->AppendChild(AddNode(tcStr, "#5", "Observacao", 1, 255, 0, n.OutrasInformacoes, ""));
  root->AppendChild(AddNode(tcStr, "#6", "Status", 1, 1, 1, prov.StatusRPSToStr(n.StatusRps), ""));
  root->AppendChild(
      AddNode(tcStr, "#7", "CodigoMunicipioPrestacao", 7, 7, 0, OnlyNumber(n.Servico.CodigoMunicipio), ""));
  return true;
}

// The type code comes from the provider's table, one of the reasons why GerarXml refuses to run
// without a provider.
std::unique_ptr<TVexaXmlNode> TNFSeW_EL::GerarIdentificacaoRPS() {
  const auto& rps = NFSe->IdentificacaoRps;
  auto Result = CreateElement("IdentificacaoRps");
  Result->AppendChild(AddNode(tcStr, "#8", "Numero", 1, 15, 1, OnlyNumber(rps.Numero), "Numero do RPS"));
  Result->AppendChild(AddNode(tcStr, "#9", "Serie", 1, 5, 1, rps.Serie, "Serie do RPS"));
  Result->AppendChild(AddNode(tcStr, "#10", "Tipo", 1, 1, 1, FPAOwner()->TipoRPSToStr(rps.Tipo), "Tipo do RPS"));
  return Result;
}

// Three sources of codes meet here: the provider's table for the yes/no fields, the general one
// for NaturezaOperacao and the el table for the regime. LerDadosPrestador decodes with the same
// three, so a change of source has to be made on both sides.
std::unique_ptr<TVexaXmlNode> TNFSeW_EL::GerarDadosPrestador() {
  TNFSe& n = *NFSe;
  auto& prov = *FPAOwner();
  auto Result = CreateElement("DadosPrestador");
  Result->AppendChild(GerarIdentificacao("IdentificacaoPrestador", n.Prestador.IdentificacaoPrestador));
  Result->AppendChild(AddNode(tcStr, "#11", "RazaoSocial", 1, 115, 0, n.Prestador.RazaoSocial, ""));
  Result->AppendChild(AddNode(tcStr, "#12", "NomeFantasia", 1, 115, 0, n.Prestador.NomeFantasia, ""));
  Result->AppendChild(
      AddNode(tcStr, "#13", "IncentivadorCultural", 1, 1, 1, prov.SimNaoToStr(n.IncentivadorCultural), ""));
  Result->AppendChild(
      AddNode(tcStr, "#14", "OptanteSimplesNacional", 1, 1, 1, prov.SimNaoToStr(n.OptanteSimplesNacional), ""));
  Result->AppendChild(
      AddNode(tcStr, "#15", "NaturezaOperacao", 1, 1, 1, NaturezaOperacaoToStr(n.NaturezaOperacao), ""));
  Result->AppendChild(AddNode(tcInt, "#16", "RegimeEspecialTributacao", 1, 1, 1,
                              el::RegimeEspecialTributacaoToStr(n.RegimeEspecialTributacao), ""));
  Result->AppendChild(GerarEndereco(n.Prestador.Endereco));
  Result->AppendChild(GerarContato(n.Prestador.Contato));
  return Result;
}

// Shares the codes "#11" and "#12" with GerarDadosPrestador, so the code alone does not tell which
// of the two groups an alert is about.
std::unique_ptr<TVexaXmlNode> TNFSeW_EL::GerarDadosTomador() {
  TNFSe& n = *NFSe;
  auto Result = CreateElement("DadosTomador");
  Result->AppendChild(GerarIdentificacao("IdentificacaoTomador", n.Tomador.IdentificacaoTomador));
  Result->AppendChild(AddNode(tcStr, "#11", "RazaoSocial", 1, 115, 0, n.Tomador.RazaoSocial, ""));
  Result->AppendChild(AddNode(tcStr, "#12", "NomeFantasia", 1, 115, 0, n.Tomador.NomeFantasia, ""));
  Result->AppendChild(GerarEndereco(n.Tomador.Endereco));
  Result->AppendChild(GerarContato(n.Tomador.Contato));
  return Result;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_EL::GerarIdentificacao(std::string_view Tag, const TIdentificacao& Id) {
  // Reduced to digits before the kind is decided by length: a CPF with its punctuation has 14
  // characters, as many as the digits of a CNPJ, and would be marked "2". An empty document is
  // marked "1".
  const std::string doc = OnlyNumber(Id.CpfCnpj);
  auto Result = CreateElement(Tag);
  Result->AppendChild(AddNode(tcStr, "#17", "CpfCnpj", 11, 14, 1, doc, ""));
  Result->AppendChild(AddNode(tcStr, "#18", "IndicacaoCpfCnpj", 1, 1, 1, IndicacaoCpfCnpj(doc), ""));
  Result->AppendChild(AddNode(tcStr, "#19", "InscricaoMunicipal", 1, 15, 0, Id.InscricaoMunicipal, ""));
  return Result;
}

// Uf is the one required element; the others may be missing. The municipality code and the Cep
// lose their punctuation here, so they can be stored with it.
std::unique_ptr<TVexaXmlNode> TNFSeW_EL::GerarEndereco(const TEndereco& e) {
  auto Result = CreateElement("Endereco");
  Result->AppendChild(AddNode(tcStr, "#20", "LogradouroTipo", 1, 125, 0, e.TipoLogradouro, ""));
  Result->AppendChild(AddNode(tcStr, "#21", "Logradouro", 1, 125, 0, e.Endereco, ""));
  Result->AppendChild(AddNode(tcStr, "#22", "LogradouroNumero", 1, 10, 0, e.Numero, ""));
  Result->AppendChild(AddNode(tcStr, "#23", "LogradouroComplemento", 1, 60, 0, e.Complemento, ""));
  Result->AppendChild(AddNode(tcStr, "#24", "Bairro", 1, 60, 0, e.Bairro, ""));
  Result->AppendChild(AddNode(tcStr, "#25", "CodigoMunicipio", 7, 7, 0, OnlyNumber(e.CodigoMunicipio), ""));
  Result->AppendChild(AddNode(tcStr, "#26", "Municipio", 1, 100, 0, e.xMunicipio, ""));
  Result->AppendChild(AddNode(tcStr, "#27", "Uf", 2, 2, 1, e.UF, ""));
  Result->AppendChild(AddNode(tcStr, "#28", "Cep", 8, 8, 0, OnlyNumber(e.CEP), ""));
  return Result;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_EL::GerarContato(const TContato& c) {
  auto Result = CreateElement("Contato");
  Result->AppendChild(AddNode(tcStr, "#29", "Telefone", 1, 11, 0, OnlyNumber(c.Telefone), ""));
  Result->AppendChild(AddNode(tcStr, "#30", "Email", 1, 80, 1, c.Email, ""));
  return Result;
}

// Here the document and its indicator sit directly in the group, with no identification element
// around them, so GerarIdentificacao does not serve.
std::unique_ptr<TVexaXmlNode> TNFSeW_EL::GerarIntermediarioServico() {
  const auto& i = NFSe->Intermediario;
  const std::string doc = OnlyNumber(i.Identificacao.CpfCnpj);
  auto Result = CreateElement("IntermediarioServico");
  Result->AppendChild(AddNode(tcStr, "#31", "RazaoSocial", 1, 115, 0, i.RazaoSocial, ""));
  Result->AppendChild(AddNode(tcStr, "#32", "CpfCnpj", 14, 14, 1, doc, ""));
  Result->AppendChild(AddNode(tcStr, "#33", "IndicacaoCpfCnpj", 1, 1, 1, IndicacaoCpfCnpj(doc), ""));
  Result->AppendChild(AddNode(tcStr, "#34", "InscricaoMunicipal", 1, 15, 0, i.Identificacao.InscricaoMunicipal, ""));
  return Result;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_EL::GerarServicos() {
  const auto& itens = NFSe->Servico.ItemServico;
  auto Result = CreateElement("Servicos");
  // An invoice without items still gives a Servicos element, with no child; LerServicos recognises
  // that form and reads no item from it.
  for (int i = 0; i < itens.Count(); ++i) Result->AppendChild(GerarServico(*itens.Items(i)));
  // Exactly 50 items pass without an alert, 51 give one.
  if (itens.Count() > kMaxServicos)
    wAlerta("#", "Servico", "", std::string(ERR_MSG_MAIOR_MAXIMO) + std::to_string(kMaxServicos));
  return Result;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_EL::GerarServico(const TItemServicoCollectionItem& it) {
  auto Result = CreateElement("Servico");
  Result->AppendChild(AddNode(tcStr, "#35", "CodigoCnae", 1, 7, 0, it.CodigoCnae, ""));
  Result->AppendChild(AddNode(tcStr, "#36", "CodigoServico116", 1, 5, 1,
                              FormatarItemServico(it.CodLCServ, FormatoItemListaServico), ""));
  Result->AppendChild(AddNode(tcStr, "#37", "CodigoServicoMunicipal", 1, 20, 1, it.CodServ, ""));
  Result->AppendChild(AddNode(tcDe2, "#38", "Quantidade", 1, 5, 1, it.Quantidade, ""));
  Result->AppendChild(AddNode(tcStr, "#39", "Unidade", 1, 20, 1, it.Unidade, ""));
  Result->AppendChild(AddNode(tcStr, "#40", "Descricao", 1, 255, 1, it.Descricao, ""));
  // Whether the rate goes out as a fraction or as a percentage follows DivAliq100; its decimals
  // follow FormatoAliq, which this class leaves as the base set it.
  Result->AppendChild(
      AddNode(FormatoAliq, "#41", "Aliquota", 1, 5, 1, NormatizarAliquota(it.Aliquota, DivAliq100), ""));
  // The unit price, not the item's total: 3 units at 10.00 are written as quantity 3 and value
  // 10.00, and LerServicos multiplies them again to get 30.00.
  Result->AppendChild(AddNode(tcDe4, "#42", "ValorServico", 1, 15, 1, it.ValorUnitario, ""));
  Result->AppendChild(AddNode(tcDe4, "#43", "ValorIssqn", 1, 15, 1, it.ValorISS, ""));
  // ValorDesconto carries the item's deductions, and LerServicos puts it back in the same field.
  Result->AppendChild(AddNode(tcDe2, "#44", "ValorDesconto", 1, 15, 0, it.ValorDeducoes, ""));
  return Result;
}

// Copies the amounts as the invoice holds them and calculates none, so the net value and the
// totals must be ready before GerarXml. Only ValorServicos is required.
std::unique_ptr<TVexaXmlNode> TNFSeW_EL::GerarValores() {
  const auto& v = NFSe->Servico.Valores;
  auto Result = CreateElement("Valores");
  Result->AppendChild(AddNode(tcDe4, "#45", "ValorServicos", 1, 15, 1, v.ValorServicos, ""));
  Result->AppendChild(AddNode(tcDe4, "#46", "ValorDeducoes", 1, 15, 0, v.ValorDeducoes, ""));
  Result->AppendChild(AddNode(tcDe4, "#47", "ValorPis", 1, 15, 0, v.ValorPis, ""));
  Result->AppendChild(AddNode(tcDe4, "#48", "ValorCofins", 1, 15, 0, v.ValorCofins, ""));
  Result->AppendChild(AddNode(tcDe4, "#49", "ValorInss", 1, 15, 0, v.ValorInss, ""));
  Result->AppendChild(AddNode(tcDe4, "#50", "ValorIr", 1, 15, 0, v.ValorIr, ""));
  Result->AppendChild(AddNode(tcDe4, "#51", "ValorCsll", 1, 15, 0, v.ValorCsll, ""));
  Result->AppendChild(AddNode(tcDe4, "#52", "ValorIss", 1, 15, 0, v.ValorIss, ""));
  Result->AppendChild(AddNode(tcDe4, "#53", "ValorOutrasRetencoes", 1, 15, 0, v.OutrasRetencoes, ""));
  Result->AppendChild(AddNode(tcDe4, "#54", "ValorLiquidoNfse", 1, 15, 0, v.ValorLiquidoNfse, ""));
  Result->AppendChild(AddNode(tcDe4, "#55", "ValorIssRetido", 1, 15, 0, v.ValorIssRetido, ""));
  Result->AppendChild(AddNode(tcDe4, "#56", "OutrosDescontos", 1, 15, 0, v.OutrosDescontos, ""));
  return Result;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_EL::GerarRpsSubstituido() {
  const auto& s = NFSe->RpsSubstituido;
  auto Result = CreateElement("RpsSubstituido");
  // Same form as the identifier made in GerarXml: number "45" and series "B" give twelve zeros and
  // "45B". LerRpsSubstituido takes it apart again and relies on the zeros being in front.
  Result->AppendChild(AddNode(tcStr, "#57", "Id", 1, 15, 1, Poem_Zeros(OnlyNumber(s.Numero) + s.Serie, 15), ""));
  return Result;
}

}  // namespace vexa
