/*
 * Builds the XML of one RPS as a tree of nodes from the invoice in NFSe. GerarXml checks its
 * inputs, resets the document, creates the root and hangs the result of GerarInfRps under it; from
 * there each group method creates its element, fills it and returns it to its caller, or returns
 * null when the group has no data. The order of the AppendChild calls is the order of the
 * elements. Configuracao must have run before, since its NrOcorr fields decide which optional
 * elements appear, while the provider turns enumerations into the codes written.
 */
#include "ABRASFv1.GravarXml.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

void TNFSeW_ABRASFv1::Configuracao() {
  // The base goes first so that the values below win over whatever it sets.
  TNFSeWClass::Configuracao();
  GerarTagTomadorMesmoVazia = false;
  NrOcorrNaturezaOperacao = 1;
  NrOcorrRegimeEspecialTributacao = 0;
  NrOcorrOptanteSN = 1;
  NrOcorrIncentCult = 1;
  NrOcorrStatus = 1;
  // The NrOcorr values are handed to AddNode as the occurrence: 1 writes the element always, 0
  // only when it has a value, -1 leaves it out.
  NrOcorrOutrasInformacoes = -1;
  NrOcorrCodigoCnae = 0;
  NrOcorrCodTribMun = 0;
  NrOcorrInformacoesComplemetares = -1;
  NrOcorrValorDeducoes = 0;
  NrOcorrValorTotalRecebido = -1;
  NrOcorrValorPis = 0;
  NrOcorrValorCofins = 0;
  NrOcorrValorInss = 0;
  NrOcorrValorIr = 0;
  NrOcorrValorCsll = 0;
  NrOcorrValorIss = 0;
  // ValorIssRetido has two possible places in GerarValores, and these two fields choose between
  // them. A family that turns on the second has to set the first to -1, or an amount other than
  // zero is written twice.
  NrOcorrValorISSRetido_1 = 0;
  NrOcorrValorISSRetido_2 = -1;
  NrOcorrOutrasRet = 0;
  NrOcorrBaseCalc = 0;
  NrOcorrAliquota = 0;
  NrOcorrValLiq = 0;
  NrOcorrDescIncond = 0;
  NrOcorrDescCond = 0;
  NrOcorrInscMunTomador = 0;
  NrOcorrInscEstTomador = -1;
  NrOcorrComplTomador = 0;
  // The 1.00 schema has no country in the address: only a family whose servers take
  // it asks for it (0: when not 0, 1: always).
  NrOcorrCodigoPaisTomador = -1;
  NrOcorrFoneTomador = 0;
  NrOcorrEmailTomador = 0;
  NrOcorrRazaoSocialInterm = 0;
  NrOcorrRespRetencao = -1;
  NrOcorrMunIncid = 0;
  NrOcorrIdCidade = -1;
}

bool TNFSeW_ABRASFv1::GerarXml() {
  // The codes, the namespace and the identifier all come from the provider.
  if (!NFSe || !FPAOwner()) throw EVexaNFSeException("TNFSeW_ABRASFv1.GerarXml: NFSe ou provedor não informado");
  // Cleared only after the check above: when that throws, the alerts and the document of an
  // earlier call are still in place.
  ListaDeAlertas.clear();
  Document().Clear();
  auto raiz = CreateElement("Rps");
  const std::string xmlns = FPAOwner()->GetConfigMsgDados().XmlRps().xmlns;
  // An RPS without namespace is written as it is (families that declare it elsewhere).
  if (!xmlns.empty()) raiz->SetNamespace(xmlns, PrefixoPadrao);
  // The document takes ownership of the root; Rps is a plain pointer into it, good only as long as
  // the document keeps that node.
  TVexaXmlNode* Rps = Document().SetRootElement(std::move(raiz));
  // Has to come before GerarInfRps, which reads the service data: a consolidation done later would
  // not reach the XML.
  if (FormatoDiscriminacao != fdNenhum) ConsolidarVariosItensServicosEmUmSo();
  Rps->AppendChild(GerarInfRps());
  return true;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv1::GerarInfRps() {
  auto n = CreateElement("InfRps");
  // Runs before InfID.ID is read for the attribute below; in the other order the attribute would
  // carry the identifier from before this call.
  DefinirIDRps();
  const std::string& ident = FPAOwner()->GetConfigGeral().Identificador;
  // The configuration gives the attribute's name, the invoice its value. With an empty name no
  // attribute is written, even if the invoice has an identifier.
  if (!ident.empty()) n->SetAttribute(ident, NFSe->InfID.ID);

  n->AppendChild(GerarIdentificacaoRPS());
  n->AppendChild(AddNode(FormatoEmissao, "#4", "DataEmissao", 19, 19, 1, TVexaVariant::FromDateTime(NFSe->DataEmissao),
                         "Data e Hora de Emissão"));
  n->AppendChild(AddNode(tcStr, "#5", "NaturezaOperacao", 1, 3, NrOcorrNaturezaOperacao,
                         NaturezaOperacaoToStr(NFSe->NaturezaOperacao), "Indicador de Natureza de Operação"));
  // retNenhum is never passed to the provider for conversion, and the element is then missing even
  // where a family sets its occurrence to 1.
  if (NFSe->RegimeEspecialTributacao != retNenhum)
    n->AppendChild(AddNode(tcStr, "#6", "RegimeEspecialTributacao", 1, 1, NrOcorrRegimeEspecialTributacao,
                           FPAOwner()->RegimeEspecialTributacaoToStr(NFSe->RegimeEspecialTributacao),
                           "Regime Especial de Tributação do ISSQN"));
  n->AppendChild(AddNode(tcStr, "#7", "OptanteSimplesNacional", 1, 1, NrOcorrOptanteSN,
                         FPAOwner()->SimNaoToStr(NFSe->OptanteSimplesNacional),
                         "Indicador do Optante pelo Simples Nacional"));
  n->AppendChild(AddNode(tcStr, "#8", "IncentivadorCultural", 1, 1, NrOcorrIncentCult,
                         FPAOwner()->SimNaoToStr(NFSe->IncentivadorCultural), "Indicador de Incentivador Cultural"));
  n->AppendChild(AddNode(tcStr, "#9", "Status", 1, 1, NrOcorrStatus, FPAOwner()->StatusRPSToStr(NFSe->StatusRps),
                         "Indicador de Status"));
  n->AppendChild(AddNode(tcStr, "#11", "OutrasInformacoes", 1, 255, NrOcorrOutrasInformacoes,
                         TrocarQuebraDeLinha(NFSe->OutrasInformacoes), "Outras Informações"));
  // From here on a group may come back as null, meaning that the invoice has no such data; the
  // result goes to AppendChild without a test.
  n->AppendChild(GerarRPSSubstituido());
  n->AppendChild(GerarServico());
  n->AppendChild(GerarPrestador());
  n->AppendChild(GerarTomador());
  n->AppendChild(GerarIntermediarioServico());
  n->AppendChild(GerarConstrucaoCivil());
  n->AppendChild(GerarCondicaoPagamento());
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv1::GerarIdentificacaoRPS() {
  auto n = CreateElement("IdentificacaoRps");
  const auto& id = NFSe->IdentificacaoRps;
  // The number passes through OnlyNumber, while the series below goes out as stored, so letters in
  // the series are kept.
  n->AppendChild(AddNode(tcStr, "#1", "Numero", 1, 15, 1, OnlyNumber(id.Numero), "Numero do RPS"));
  n->AppendChild(AddNode(tcStr, "#2", "Serie", 1, 5, 1, id.Serie, "Serie do RPS"));
  n->AppendChild(AddNode(tcStr, "#3", "Tipo", 1, 1, 1, FPAOwner()->TipoRPSToStr(id.Tipo), "Tipo do RPS"));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv1::GerarRPSSubstituido() {
  const auto& s = NFSe->RpsSubstituido;
  // The number alone decides: a replaced RPS with just a series or a type gives no group. Once the
  // group exists, its three elements have occurrence 1.
  if (s.Numero.empty()) return nullptr;
  auto n = CreateElement("RpsSubstituido");
  n->AppendChild(AddNode(tcStr, "#1", "Numero", 1, 15, 1, OnlyNumber(s.Numero), "Numero do RPS Substituido"));
  n->AppendChild(AddNode(tcStr, "#2", "Serie", 1, 5, 1, s.Serie, "Serie do RPS Substituido"));
  n->AppendChild(AddNode(tcStr, "#3", "Tipo", 1, 1, 1, FPAOwner()->TipoRPSToStr(s.Tipo), "Tipo do RPS Substituido"));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv1::GerarServico() {
  auto n = CreateElement("Servico");
  const auto& s = NFSe->Servico;
  n->AppendChild(GerarValores());
  // NrOcorrItemListaServico is not among the fields Configuracao sets in this class, so its value
  // comes from the base or from a family.
  n->AppendChild(AddNode(tcStr, "#29", "ItemListaServico", 1, 5, NrOcorrItemListaServico,
                         FormatarItemServico(s.ItemListaServico, FormatoItemListaServico),
                         "Código do Item da Lista Prestação de Serviços"));
  n->AppendChild(AddNode(tcStr, "#30", "CodigoCnae", 1, 7, NrOcorrCodigoCnae, OnlyNumber(s.CodigoCnae),
                         "Classificação Nacional de Atividades Econômicas"));
  n->AppendChild(AddNode(tcStr, "#31", "CodigoTributacaoMunicipio", 1, 20, NrOcorrCodTribMun,
                         s.CodigoTributacaoMunicipio, "Codigo de tributação pelo ISSQN do municipio"));
  n->AppendChild(AddNode(tcStr, "#32", "Discriminacao", 1, 2000, 1, TrocarQuebraDeLinha(s.Discriminacao),
                         "Discriminação do Serviço"));
  n->AppendChild(AddNode(tcStr, "#", "InformacoesComplementares", 1, 255, NrOcorrInformacoesComplemetares,
                         TrocarQuebraDeLinha(NFSe->InformacoesComplementares), ""));
  n->AppendChild(GerarServicoCodigoMunicipio());
  // The nodes are moved out of the temporary list, as each has a single owner. The list of this
  // class is empty, so the loop adds nothing unless a family supplies items.
  for (auto& item : GerarItensServico()) n->AppendChild(std::move(item));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv1::GerarServicoCodigoMunicipio() {
  // Occurrence 1, unlike the customer's CodigoMunicipio, which has 0: the service always carries
  // this element.
  return AddNode(tcStr, "#33", "CodigoMunicipio", 1, 7, 1, OnlyNumber(NFSe->Servico.CodigoMunicipio),
                 "Código IBGE do município");
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv1::GerarValores() {
  auto n = CreateElement("Valores");
  const auto& v = NFSe->Servico.Valores;
  // The service amount and IssRetido have a fixed occurrence of 1, the rest follow the
  // configuration. With the defaults, a ValorPis of 0 is left out and one of 12.50 is written.
  n->AppendChild(AddNode(tcDe2, "#13", "ValorServicos", 1, 15, 1, v.ValorServicos, "Valor do Serviço"));
  n->AppendChild(AddNode(tcDe2, "#14", "ValorDeducoes", 1, 15, NrOcorrValorDeducoes, v.ValorDeducoes,
                         "Valor das deduções para ISSQN"));
  n->AppendChild(AddNode(tcDe2, "#14", "ValorTotalRecebido", 1, 15, NrOcorrValorTotalRecebido, v.ValorTotalRecebido,
                         "Valor Total Recebido"));
  n->AppendChild(AddNode(tcDe2, "#15", "ValorPis", 1, 15, NrOcorrValorPis, v.ValorPis, "Valor do PIS"));
  n->AppendChild(AddNode(tcDe2, "#16", "ValorCofins", 1, 15, NrOcorrValorCofins, v.ValorCofins, "Valor do COFINS"));
  n->AppendChild(AddNode(tcDe2, "#17", "ValorInss", 1, 15, NrOcorrValorInss, v.ValorInss, "Valor do INSS"));
  n->AppendChild(AddNode(tcDe2, "#18", "ValorIr", 1, 15, NrOcorrValorIr, v.ValorIr, "Valor do IR"));
  n->AppendChild(AddNode(tcDe2, "#19", "ValorCsll", 1, 15, NrOcorrValorCsll, v.ValorCsll, "Valor do CSLL"));
  n->AppendChild(AddNode(tcStr, "#20", "IssRetido", 1, 1, 1, FPAOwner()->SituacaoTributariaToStr(v.IssRetido),
                         "Indicador de ISS Retido"));
  n->AppendChild(
      AddNode(tcDe2, "#21", "ValorIss", 1, 15, NrOcorrValorIss, v.ValorIss, "Valor do Imposto sobre Serviço"));
  n->AppendChild(AddNode(tcDe2, "#22", "ValorIssRetido", 1, 15, NrOcorrValorISSRetido_1, v.ValorIssRetido,
                         "Valor Liquido da NFS-e"));
  n->AppendChild(AddNode(tcDe2, "#23", "OutrasRetencoes", 1, 15, NrOcorrOutrasRet, v.OutrasRetencoes,
                         "Valor de Outras Retenções"));
  n->AppendChild(AddNode(tcDe2, "#24", "BaseCalculo", 1, 15, NrOcorrBaseCalc, v.BaseCalculo,
                         "Valor da Base de Cálculo do ISSQN"));
  // DivAliq100 and FormatoAliq have to be set together: a rate of 2.5 divided by 100 is 0.025,
  // which needs at least three decimals in the format.
  n->AppendChild(AddNode(FormatoAliq, "#25", "Aliquota", 1, 5, NrOcorrAliquota,
                         NormatizarAliquota(v.Aliquota, DivAliq100), "Alíquota"));
  n->AppendChild(AddNode(tcDe2, "#26", "ValorLiquidoNfse", 1, 15, NrOcorrValLiq, v.ValorLiquidoNfse,
                         "Valor Liquido da NFS-e"));
  // The same amount as after ValorIss, for layouts that expect it behind the net value; off by
  // default through NrOcorrValorISSRetido_2.
  n->AppendChild(AddNode(tcDe2, "#22", "ValorIssRetido", 1, 15, NrOcorrValorISSRetido_2, v.ValorIssRetido,
                         "Valor Liquido da NFS-e"));
  n->AppendChild(AddNode(tcDe2, "#27", "DescontoIncondicionado", 1, 15, NrOcorrDescIncond, v.DescontoIncondicionado,
                         "Valor Desconto Incondicionado"));
  n->AppendChild(AddNode(tcDe2, "#28", "DescontoCondicionado", 1, 15, NrOcorrDescCond, v.DescontoCondicionado,
                         "Valor Desconto Condicionado"));
  return n;
}

TNFSeW_ABRASFv1::TListaNos TNFSeW_ABRASFv1::GerarItensServico() { return {}; }
TNFSeW_ABRASFv1::TListaNos TNFSeW_ABRASFv1::GerarParcelas() { return {}; }
// Null makes GerarInfRps end with the construction group; a family with payment terms returns its
// own node here.
std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv1::GerarCondicaoPagamento() { return nullptr; }

std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv1::GerarPrestador() {
  // Created without looking at the data, so Prestador is present in every RPS, if need be without
  // InscricaoMunicipal.
  auto n = CreateElement("Prestador");
  const auto& id = NFSe->Prestador.IdentificacaoPrestador;
  n->AppendChild(GerarCNPJ(id.CpfCnpj));
  n->AppendChild(AddNode(tcStr, "#35", "InscricaoMunicipal", 1, 15, 0, id.InscricaoMunicipal, "Inscrição Municipal"));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv1::GerarTomador() {
  const auto& t = NFSe->Tomador;
  // Five fields decide whether there is a customer at all. A registration number, a CEP or a
  // district alone does not count: such a customer gives no group, or an empty "Tomador" when
  // GerarTagTomadorMesmoVazia is set.
  const bool temDados = !t.IdentificacaoTomador.CpfCnpj.empty() || !t.RazaoSocial.empty() ||
                        !t.Endereco.Endereco.empty() || !t.Contato.Telefone.empty() || !t.Contato.Email.empty();
  if (!temDados) return GerarTagTomadorMesmoVazia ? CreateElement("Tomador") : nullptr;

  auto n = CreateElement("Tomador");
  // The municipal registration is enough to open this group, but the state registration is not; it
  // is written only along with one of the other two.
  if (!t.IdentificacaoTomador.CpfCnpj.empty() || !t.IdentificacaoTomador.InscricaoMunicipal.empty())
    n->AppendChild(GerarIdentificacaoTomador());
  n->AppendChild(AddNode(tcStr, "#38", "RazaoSocial", 1, 115, 0, t.RazaoSocial, "Razão social ou Nome"));
  n->AppendChild(GerarEnderecoTomador());
  if (!t.Contato.Telefone.empty() || !t.Contato.Email.empty()) n->AppendChild(GerarContatoTomador());
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv1::GerarIdentificacaoTomador() {
  auto n = CreateElement("IdentificacaoTomador");
  const auto& id = NFSe->Tomador.IdentificacaoTomador;
  // Tested here because the caller also comes in with just a municipal registration, and the group
  // then holds no document number.
  if (!id.CpfCnpj.empty()) n->AppendChild(GerarCPFCNPJ(id.CpfCnpj));
  n->AppendChild(AddNode(tcStr, "#37", "InscricaoMunicipal", 1, 15, NrOcorrInscMunTomador, id.InscricaoMunicipal,
                         "Inscrição Municipal"));
  n->AppendChild(AddNode(tcStr, "#38", "InscricaoEstadual", 1, 20, NrOcorrInscEstTomador, id.InscricaoEstadual,
                         "Inscrição Estadual"));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv1::GerarEnderecoTomador() {
  const auto& e = NFSe->Tomador.Endereco;
  // One filled field of these six is enough: a lone CEP gives an "Endereco" holding "Cep". The
  // complement and the country are not looked at, so on their own they produce nothing.
  if (e.Endereco.empty() && e.Numero.empty() && e.Bairro.empty() && e.CodigoMunicipio.empty() && e.UF.empty() &&
      e.CEP.empty())
    return nullptr;
  auto n = CreateElement("Endereco");
  n->AppendChild(AddNode(tcStr, "#39", "Endereco", 1, 125, 0, e.Endereco, "Logradouro"));
  n->AppendChild(AddNode(tcStr, "#40", "Numero", 1, 10, 0, e.Numero, "Número do Logradouro"));
  n->AppendChild(AddNode(tcStr, "#41", "Complemento", 1, 60, NrOcorrComplTomador, e.Complemento, "Complemento"));
  n->AppendChild(AddNode(tcStr, "#42", "Bairro", 1, 60, 0, e.Bairro, "Bairro"));
  for (auto& no : GerarCodigoMunicipioUF()) n->AppendChild(std::move(no));
  n->AppendChild(AddNode(tcStr, "#45", "Cep", 8, 8, 0, OnlyNumber(e.CEP), "CEP"));
  return n;
}

// Returns three places in a fixed order, municipality, state and country, with null in the third
// when there is no country. Whoever walks the list has to allow for that null.
TNFSeW_ABRASFv1::TListaNos TNFSeW_ABRASFv1::GerarCodigoMunicipioUF() {
  const auto& e = NFSe->Tomador.Endereco;
  const std::string mun = OnlyNumber(e.CodigoMunicipio);
  TListaNos r;
  r.push_back(AddNode(tcStr, "#43", "CodigoMunicipio", 7, 7, 0, mun, "Código IBGE do município"));
  r.push_back(AddNode(tcStr, "#44", "Uf", 2, 2, 0, e.UF, "Sigla da UF"));
  // With occurrence 0 the country is considered for code 9999999 and left out for 1234567; with 1
  // it is written for both. With the default of -1, code 9999999 does enter this branch, but
  // AddNode then leaves the element out.
  if (mun == "9999999" || NrOcorrCodigoPaisTomador == 1)
    r.push_back(AddNode(tcInt, "#45", "CodigoPais", 4, 4, NrOcorrCodigoPaisTomador, e.CodigoPais, "Código do País"));
  else
    r.push_back(nullptr);
  return r;
}

// Does not test for data itself: GerarTomador calls it only when a telephone or an e-mail exists.
// Called without either, it would return an empty "Contato" under the default occurrences.
std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv1::GerarContatoTomador() {
  auto n = CreateElement("Contato");
  const auto& c = NFSe->Tomador.Contato;
  n->AppendChild(AddNode(tcStr, "#46", "Telefone", 1, 11, NrOcorrFoneTomador, OnlyNumber(c.Telefone), "Telefone"));
  n->AppendChild(AddNode(tcStr, "#47", "Email", 1, 80, NrOcorrEmailTomador, c.Email, "Endereço de E-mail"));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv1::GerarIntermediarioServico() {
  const auto& i = NFSe->Intermediario;
  // Name or document number is enough, the municipal registration alone is not. With only the
  // document, "RazaoSocial" is still written, as its occurrence is 1.
  if (i.RazaoSocial.empty() && i.Identificacao.CpfCnpj.empty()) return nullptr;
  auto n = CreateElement("IntermediarioServico");
  n->AppendChild(AddNode(tcStr, "#48", "RazaoSocial", 1, 115, 1, i.RazaoSocial, "Razão social ou Nome"));
  n->AppendChild(GerarCPFCNPJ(i.Identificacao.CpfCnpj));
  n->AppendChild(AddNode(tcStr, "#50", "InscricaoMunicipal", 1, 15, 0, i.Identificacao.InscricaoMunicipal,
                         "Inscrição Municipal"));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv1::GerarConstrucaoCivil() {
  const auto& c = NFSe->ConstrucaoCivil;
  // An Art without a construction code is dropped with the group. TNFSeW_ABRASFv1ContrucaoCivil
  // calls this method and renames the node it gets, so a change to the content here reaches that
  // layout too.
  if (c.CodigoObra.empty()) return nullptr;
  auto n = CreateElement("ConstrucaoCivil");
  n->AppendChild(AddNode(tcStr, "#51", "CodigoObra", 1, 15, 1, c.CodigoObra, "Código da Obra"));
  n->AppendChild(AddNode(tcStr, "#52", "Art", 1, 15, 1, c.Art, "Arte"));
  return n;
}

}  // namespace vexa
