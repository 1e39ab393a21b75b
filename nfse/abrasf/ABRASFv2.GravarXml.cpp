/*
 * Builds the XML of a service invoice declaration in memory, from the invoice in NFSe and the
 * codes and settings of the provider. GerarXml settles what depends on the layout version, empties
 * the document, creates the root and hangs the declaration under it; the declaration then calls
 * one generator per block, in the order the elements appear in the XML. Nearly every element goes
 * through AddNode with an occurrence setting: 1 writes it always, 0 when it has a value, -1 never.
 * Families of providers adapt the result by changing those settings after Configuracao, or by
 * overriding generators, some of which produce nothing here. A generator with nothing to write
 * returns null, which its caller passes straight on to AppendChild.
 */
#include "ABRASFv2.GravarXml.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Marks the value explicitly as a date-time, so that AddNode does not receive it as a bare number.
TVexaVariant Data(TDateTime d) { return TVexaVariant::FromDateTime(d); }

// The length of a date as its format writes it: "yyyy-mm-ddThh:nn:ss" for the families
// that send the time too, "yyyy-mm-dd" otherwise. A date-time is no longer than its
// element takes: the writer's alerts reach the response, and this one would stand on
// every invoice of those families.
int16_t TamanhoData(TVexaTipoCampo Formato) { return Formato == tcDatHor ? 19 : 10; }

}  // namespace

// While this constructor runs the object is not yet a family's, so no override of Configuracao can
// be reached from here. A family has to apply its own settings from its own constructor, which
// runs after this one and so has the last word.
TNFSeW_ABRASFv2::TNFSeW_ABRASFv2(IVexaNFSeXProviderPtr AOwner) : TNFSeWClass(std::move(AOwner)) {
  TNFSeW_ABRASFv2::Configuracao();
}

TNFSeW_ABRASFv2::~TNFSeW_ABRASFv2() = default;

// The base class goes first, because the assignments below replace some of its defaults. Settings
// that are read in this unit but not assigned here, such as NrOcorrValorPis, NrOcorrFoneTomador or
// NrOcorrEmailTomador, keep what the base class gave them.
void TNFSeW_ABRASFv2::Configuracao() {
  TNFSeWClass::Configuracao();

  // Turned off, this leaves the Rps block out even when the invoice has an RPS number.
  GerarTagRps = true;
  GerarIDDeclaracao = true;
  // Turned off, GerarServico stops after Valores, and the Servico element has no other child.
  GerarTagServicos = true;
  // This flag and the next two are assigned again by ConfiguracaoVersao at each generation. A
  // family that changes them here alone loses the change; it has to do so in ConfiguracaoVersao.
  GerarTagNifTomador = false;
  GerarEnderecoExterior = false;
  GerarUfExterior = true;
  // ConfiguracaoVersao compares the tag with this exact text to tell whether a family has chosen
  // another name.
  TagTomador = "Tomador";
  TagIntermediario = "Intermediario";
  // The date formats also set the largest length accepted, through TamanhoData: 10 for tcDat, 19
  // for tcDatHor.
  FormatoEmissao = tcDat;
  FormatoCompetencia = tcDat;

  // Written always (an empty value gives an empty element and an alert).
  NrOcorrCompetencia = 1;
  NrOcorrSerieRPS = 1;
  NrOcorrTipoRPS = 1;
  NrOcorrIssRetido = 1;
  NrOcorrItemListaServico = 1;
  NrOcorrDiscriminacao_1 = 1;
  NrOcorrCodigoMunic_1 = 1;
  NrOcorrExigibilidadeISS = 1;
  NrOcorrOptanteSimplesNacional = 1;
  NrOcorrIncentCultural = 1;

  // Written when they hold a value.
  NrOcorrRespRetencao = 0;
  NrOcorrCodigoCNAE = 0;
  NrOcorrCodTribMun_1 = 0;
  NrOcorrCodigoPaisServico = 0;
  NrOcorrMunIncid = 0;
  NrOcorrNumProcesso = 0;
  NrOcorrValorDeducoes = 0;
  NrOcorrOutrasRet = 0;
  NrOcorrValorIss = 0;
  NrOcorrAliquota = 0;
  NrOcorrDescIncond = 0;
  NrOcorrDescCond = 0;
  NrOcorrInscMunTomador = 0;
  NrOcorrEndereco = 0;
  NrOcorrUFTomador = 0;
  // Besides its usual meaning, the value 1 makes GerarEnderecoTomador ask for the country code
  // whatever the municipality is.
  NrOcorrCodigoPaisTomador = 0;
  NrOcorrCepTomador = 0;
  NrOcorrInscEstInter = 0;
  NrOcorrRazaoSocialInterm = 0;
  NrOcorrRegimeEspecialTributacao = 0;

  // Never written unless a family asks for them.
  NrOcorrID = -1;
  // Some elements have two possible places in the XML, with one setting for each. To move such an
  // element, a family sets one place to -1 and enables the other; with both enabled the same
  // content is written twice.
  NrOcorrCodTribMun_2 = -1;
  NrOcorrDiscriminacao_2 = -1;
  NrOcorrCodigoMunic_2 = -1;
  NrOcorrCodigoNBS = -1;
  NrOcorrOutrasInformacoes_2 = -1;
  NrOcorrInfAdicional = -1;
  NrOcorrBaseCalcCRS = -1;
  NrOcorrIrrfInd = -1;
  NrOcorrAliquotaPis = -1;
  NrOcorrAliquotaCofins = -1;
  NrOcorrAliquotaInss = -1;
  NrOcorrAliquotaIr = -1;
  NrOcorrAliquotaCsll = -1;
  NrOcorrAliquotaCpp = -1;
  NrOcorrRetidoPis = -1;
  NrOcorrRetidoCofins = -1;
  NrOcorrRetidoInss = -1;
  NrOcorrRetidoIr = -1;
  NrOcorrRetidoCsll = -1;
  NrOcorrRetidoCpp = -1;
  NrOcorrValorCpp = -1;
  NrOcorrValTotTrib = -1;
  NrOcorrValorTTS = -1;
  NrOcorrQuantDiarias = -1;
  NrOcorrRazaoSocialPrest = -1;
  NrOcorrToken = -1;
  NrOcorrSenha = -1;
  NrOcorrFraseSecreta = -1;
  // The two places of the state registration: _1 is inside IdentificacaoTomador, _2 is directly
  // under the customer, after the contact.
  NrOcorrInscEstTomador_1 = -1;
  NrOcorrInscEstTomador_2 = -1;
  NrOcorrAtualizaTomador = -1;
  NrOcorrTomadorExterior = -1;
  NrOcorrTipoLogradouro = -1;
  // Logradouro carries the same text as Endereco, so a layout that wants the street under this
  // name enables it and sets NrOcorrEndereco to -1.
  NrOcorrLogradouro = -1;
  // In spite of its number, this is the earlier of the two places: before CodigoMunicipio, while
  // NrOcorrCepTomador puts the postal code at the end of the address.
  NrOcorrCepTomador_2 = -1;
  NrOcorrDDD = -1;
  NrOcorrTipoTelefone = -1;
  NrOcorrNaturezaOperacao = -1;
  NrOcorrPercCargaTrib = -1;
  NrOcorrValorCargaTrib = -1;
  NrOcorrPercCargaTribMun = -1;
  NrOcorrValorCargaTribMun = -1;
  NrOcorrPercCargaTribEst = -1;
  NrOcorrValorCargaTribEst = -1;
  NrOcorrOutrasInformacoes = -1;
  NrOcorrInformacoesComplemetares = -1;
  NrOcorrTipoNota = -1;
  NrOcorrSiglaUF = -1;
  NrOcorrIdCidade = -1;
  NrOcorrEspDoc = -1;
  NrOcorrSerieTal = -1;
  NrOcorrFormaPag = -1;
  NrOcorrNumParcelas = -1;
  NrOcorrProducao = -1;
  NrOcorrDataPagamento = -1;
  NrOcorrValorTotalRecebido = -1;
  // Decided by the layout version when the XML is generated.
  NrOcorrCodigoMunicInterm = -1;
}

// Generates the whole document again on each call. There is no false result: it returns true or
// leaves by an exception, and a missing invoice or provider raises one before the alerts or the
// previous document are touched.
bool TNFSeW_ABRASFv2::GerarXml() {
  // The codes, the namespace and the ids all come from the provider.
  if (!NFSe || !FPAOwner()) throw EVexaNFSeException("TNFSeW_ABRASFv2.GerarXml: NFSe ou provedor não informado");
  // The alerts belong to a single generation; without this, those of the previous invoice would be
  // reported with the new one.
  ListaDeAlertas.clear();

  // Has to come before the first node, because the generators read the tag names, flags and rate
  // format that it settles.
  ConfiguracaoVersao();

  Document().Clear();
  auto raiz = CreateElement("Rps");
  // The namespace is set while raiz still owns the node. The move below hands the node to the
  // document and leaves raiz empty, so from there on the work goes through the borrowed pointer
  // root.
  if (GerarNSRps) raiz->SetNamespace(FPAOwner()->GetConfigMsgDados().XmlRps().xmlns, PrefixoPadrao);
  TVexaXmlNode* root = Document().SetRootElement(std::move(raiz));

  // Done before the declaration is built, so that GerarServico reads the service as this call
  // leaves it.
  if (FormatoDiscriminacao != fdNenhum) ConsolidarVariosItensServicosEmUmSo();

  root->AppendChild(GerarInfDeclaracaoPrestacaoServico());
  return true;
}

// Settles what depends on the layout version. For ve203: NIF written, no separate foreign address,
// no Uf for a customer abroad. For ve204: NIF and separate foreign address. For the others:
// neither of these, and Uf written for everyone. It runs at each generation and overwrites the
// flags of Configuracao, so a family that differs overrides it and makes its changes after calling
// this one.
void TNFSeW_ABRASFv2::ConfiguracaoVersao() {
  const bool v203 = VersaoNFSe == ve203;
  const bool v204 = VersaoNFSe == ve204;
  GerarTagNifTomador = v203 || v204;
  GerarEnderecoExterior = v204;
  // True for ve204 as well, but there a customer abroad goes to GerarEnderecoExteriorTomador,
  // which writes no Uf.
  GerarUfExterior = !v203;
  // In the two versions the element is required, so an intermediary without a municipality gives
  // an empty element and an alert.
  NrOcorrCodigoMunicInterm = v203 || v204 ? 1 : -1;
  // Replaces the default name and leaves a family's own name alone. A second generation finds
  // "TomadorServico" and changes nothing.
  if (v204 && TagTomador == "Tomador") TagTomador = "TomadorServico";
  // Four decimals become two, and any other format is kept. A family that needs four decimals in
  // these versions has to set tcDe4 after this line has run, not in Configuracao.
  if ((v203 || v204) && FormatoAliq == tcDe4) FormatoAliq = tcDe2;
}

// Empty means that the declaration element gets no namespace of its own; a family returns one here
// when its layout asks for it.
std::string TNFSeW_ABRASFv2::DefinirNameSpaceDeclaracao() { return {}; }

// The comparison is exact: "ex" or an empty state counts as a customer in the country.
bool TNFSeW_ABRASFv2::EhTomadorExterior() const { return NFSe->Tomador.Endereco.UF == "EX"; }

// Assembles the declaration. The order of the calls is the order of the elements in the XML, so a
// block cannot be moved without changing the layout. Several generators may return null, and the
// code counts on AppendChild accepting it.
std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv2::GerarInfDeclaracaoPrestacaoServico() {
  const std::string ns = DefinirNameSpaceDeclaracao();
  auto Result = CreateElement("InfDeclaracaoPrestacaoServico");
  if (!ns.empty()) Result->SetNamespace(ns);

  // Comes before the id is read for the attribute and for the Id element below.
  DefinirIDDeclaracao();
  // The configuration gives the name of the id attribute, not its value; an empty name means that
  // no id attribute is written, here or in GerarRps.
  const std::string& Identificador = FPAOwner()->GetConfigGeral().Identificador;
  if (!Identificador.empty() && GerarIDDeclaracao) Result->SetAttribute(Identificador, NFSe->InfID.ID);

  auto& prov = *FPAOwner();
  TNFSe& n = *NFSe;

  // This element and the attribute above take the id before GerarRps is called. GerarRps runs
  // DefinirIDRps and then reads the same InfID.ID, so the order keeps the declaration's id apart
  // from whatever that call sets.
  Result->AppendChild(AddNode(tcStr, "#4", "Id", 1, 15, NrOcorrID, n.InfID.ID, ""));
  // Without an RPS number the block is skipped altogether, and so are the effects of GerarRps on
  // the invoice: DefinirIDRps does not run and DataEmissaoRps is not filled in.
  if (!n.IdentificacaoRps.Numero.empty() && GerarTagRps) Result->AppendChild(GerarRps());
  Result->AppendChild(GerarListaServicos());
  Result->AppendChild(AddNode(FormatoCompetencia, "#4", "Competencia", 10, TamanhoData(FormatoCompetencia),
                              NrOcorrCompetencia,
                              Data(n.Competencia), "Data e Hora de Emissão"));
  Result->AppendChild(GerarServico());
  // The nodes are direct children of the declaration, next to Servico; each one is moved out of
  // the temporary list, and an empty list adds nothing.
  for (auto& no : GerarServicos()) Result->AppendChild(std::move(no));
  Result->AppendChild(GerarPrestador());
  Result->AppendChild(GerarTomador());
  Result->AppendChild(GerarIntermediarioServico());
  Result->AppendChild(GerarConstrucaoCivil());

  Result->AppendChild(AddNode(tcStr, "#6", "RegimeEspecialTributacao", 1, 2, NrOcorrRegimeEspecialTributacao,
                              prov.RegimeEspecialTributacaoToStr(n.RegimeEspecialTributacao),
                              "Regime Especial de Tributação do ISSQN"));
  Result->AppendChild(AddNode(tcStr, "#7", "NaturezaOperacao", 1, 3, NrOcorrNaturezaOperacao,
                              NaturezaOperacaoToStr(n.NaturezaOperacao), "Indicador de Natureza de Operação"));
  Result->AppendChild(AddNode(tcStr, "#7", "OptanteSimplesNacional", 1, 1, NrOcorrOptanteSimplesNacional,
                              prov.SimNaoToStr(n.OptanteSimplesNacional),
                              "Indicador do Optante pelo Simples Nacional"));
  Result->AppendChild(AddNode(tcStr, "#8", "IncentivoFiscal", 1, 1, NrOcorrIncentCultural,
                              prov.SimNaoToStr(n.IncentivadorCultural), "Indicador de Incentivador Cultural"));

  // The tax burden goes as the general number text (decimal comma, "0" for zero).
  Result->AppendChild(
      AddNode(tcStr, "#9", "PercentualCargaTributaria", 1, 5, NrOcorrPercCargaTrib, n.PercentualCargaTributaria, ""));
  Result->AppendChild(
      AddNode(tcStr, "#9", "ValorCargaTributaria", 1, 15, NrOcorrValorCargaTrib, n.ValorCargaTributaria, ""));
  Result->AppendChild(AddNode(tcStr, "#9", "PercentualCargaTributariaMunicipal", 1, 5, NrOcorrPercCargaTribMun,
                              n.PercentualCargaTributariaMunicipal, ""));
  Result->AppendChild(AddNode(tcStr, "#9", "ValorCargaTributariaMunicipal", 1, 15, NrOcorrValorCargaTribMun,
                              n.ValorCargaTributariaMunicipal, ""));
  Result->AppendChild(AddNode(tcStr, "#9", "PercentualCargaTributariaEstadual", 1, 5, NrOcorrPercCargaTribEst,
                              n.PercentualCargaTributariaEstadual, ""));
  Result->AppendChild(AddNode(tcStr, "#9", "ValorCargaTributariaEstadual", 1, 15, NrOcorrValorCargaTribEst,
                              n.ValorCargaTributariaEstadual, ""));

  // The length limit applies to the text after the line breaks have been replaced, not to the text
  // as typed.
  Result->AppendChild(AddNode(tcStr, "#9", "OutrasInformacoes", 0, 255, NrOcorrOutrasInformacoes,
                              TrocarQuebraDeLinha(n.OutrasInformacoes), "Outras Informações"));
  Result->AppendChild(AddNode(tcStr, "#9", "InformacoesComplementares", 0, 2000, NrOcorrInformacoesComplemetares,
                              TrocarQuebraDeLinha(n.InformacoesComplementares), ""));
  Result->AppendChild(AddNode(tcInt, "#9", "TipoNota", 1, 3, NrOcorrTipoNota, n.TipoNota, ""));
  Result->AppendChild(AddNode(tcStr, "#9", "SiglaUF", 2, 2, NrOcorrSiglaUF, n.SiglaUF, ""));
  // The provider's municipality comes first and the service's fills in when it is empty: with ""
  // and "3550308", IdCidade is "3550308". The code goes as stored, so any punctuation in it counts
  // towards the length of 7.
  const std::string& idCidade =
      !n.Prestador.Endereco.CodigoMunicipio.empty() ? n.Prestador.Endereco.CodigoMunicipio : n.Servico.CodigoMunicipio;
  Result->AppendChild(AddNode(tcStr, "#9", "IdCidade", 7, 7, NrOcorrIdCidade, idCidade, "Código IBGE do município"));
  Result->AppendChild(AddNode(tcInt, "#9", "EspecieDocumento", 1, 3, NrOcorrEspDoc, n.EspecieDocumento, ""));
  Result->AppendChild(AddNode(tcInt, "#9", "SerieTalonario", 1, 3, NrOcorrSerieTal, n.SerieTalonario, ""));
  Result->AppendChild(AddNode(tcInt, "#9", "FormaPagamento", 1, 3, NrOcorrFormaPag, n.FormaPagamento, ""));
  Result->AppendChild(AddNode(tcInt, "#9", "NumeroParcelas", 1, 3, NrOcorrNumParcelas, n.NumeroParcelas, ""));
  Result->AppendChild(AddNode(tcStr, "#9", "Producao", 1, 1, NrOcorrProducao, prov.SimNaoToStr(n.Producao),
                              "Identificação do Ambiente"));
  // The format is fixed as tcDat, hence the plain length of 10 instead of TamanhoData.
  Result->AppendChild(
      AddNode(tcDat, "#9", "DataPagamento", 10, 10, NrOcorrDataPagamento, Data(n.DataPagamento), ""));
  // This and GerarQuartos are the last children of the declaration; both return null here, so the
  // element appears when a family overrides them.
  Result->AppendChild(GerarValoresServico());
  Result->AppendChild(GerarQuartos());
  return Result;
}

// Builds the RPS block: identification, issue date, status and the replaced RPS, if there is one.
// The caller has already made sure that there is a number.
std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv2::GerarRps() {
  auto Result = CreateElement("Rps");
  // As in the declaration, the id is defined before it is read for the attribute.
  DefinirIDRps();
  const std::string& Identificador = FPAOwner()->GetConfigGeral().Identificador;
  if (!Identificador.empty() && GerarIDRps) Result->SetAttribute(Identificador, NFSe->InfID.ID);

  Result->AppendChild(GerarIdentificacaoRPS());
  // A zero date means not given. The issue date of the invoice is stored in NFSe and not just
  // written, so generating changes the invoice, and code that reads DataEmissaoRps afterwards
  // finds it filled.
  if (NFSe->DataEmissaoRps == 0) NFSe->DataEmissaoRps = NFSe->DataEmissao;
  // The first two digits of an IBGE municipality code identify the state, and the integer division
  // keeps just those: 3550308 / 100000 = 35, São Paulo. The issue date is required whatever the
  // settings say, since its occurrence is a fixed 1.
  Result->AppendChild(AddNode(FormatoEmissao, "#4", "DataEmissao", 10, TamanhoData(FormatoEmissao), 1,
                              Data(AjustarDataHoraParaUf(NFSe->DataEmissaoRps, CodMunEmit / 100000)),
                              "Data e Hora de Emissão"));
  Result->AppendChild(GerarStatus());
  Result->AppendChild(GerarRPSSubstituido());
  return Result;
}

// The number is reduced to its digits while the series is kept as stored: "A-12" gives 12. The
// caller tests the number before that reduction, so one without any digit still arrives here and
// gives an empty Numero and an alert.
std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv2::GerarIdentificacaoRPS() {
  auto Result = CreateElement("IdentificacaoRps");
  Result->AppendChild(
      AddNode(tcStr, "#1", "Numero", 1, 15, 1, OnlyNumber(NFSe->IdentificacaoRps.Numero), "Numero do RPS"));
  Result->AppendChild(AddNode(tcStr, "#2", "Serie", 1, 5, NrOcorrSerieRPS, NFSe->IdentificacaoRps.Serie, "Serie do RPS"));
  Result->AppendChild(GerarTipoRPS());
  return Result;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv2::GerarTipoRPS() {
  return AddNode(tcStr, "#3", "Tipo", 1, 1, NrOcorrTipoRPS, FPAOwner()->TipoRPSToStr(NFSe->IdentificacaoRps.Tipo),
                 "Tipo do RPS");
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv2::GerarStatus() {
  return AddNode(tcStr, "#9", "Status", 1, 1, 1, FPAOwner()->StatusRPSToStr(NFSe->StatusRps), "Indicador de Status");
}

// The number decides whether an RPS is being replaced; a series or type alone is ignored. Once the
// block exists its three elements are required, and the settings that govern the series and type
// of the RPS itself do not apply.
std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv2::GerarRPSSubstituido() {
  const auto& s = NFSe->RpsSubstituido;
  if (s.Numero.empty()) return nullptr;
  auto Result = CreateElement("RpsSubstituido");
  Result->AppendChild(AddNode(tcStr, "#1", "Numero", 1, 15, 1, OnlyNumber(s.Numero), "Numero do RPS Substituido"));
  Result->AppendChild(AddNode(tcStr, "#2", "Serie", 1, 5, 1, s.Serie, "Serie do RPS Substituido"));
  Result->AppendChild(
      AddNode(tcStr, "#3", "Tipo", 1, 1, 1, FPAOwner()->TipoRPSToStr(s.Tipo), "Tipo do RPS Substituido"));
  return Result;
}

// Builds the service block, starting with Valores, which is present in every case. The elements
// that have two places are written from the same value in both, and their settings choose which
// place appears.
std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv2::GerarServico() {
  auto Result = CreateElement("Servico");
  Result->AppendChild(GerarValores());
  // The early return also skips GerarListaItensServico, so a family that turns the flag off gets
  // no item list from this method.
  if (!GerarTagServicos) return Result;

  auto& prov = *FPAOwner();
  const auto& s = NFSe->Servico;
  // Prepared once, because each of these two texts may be written in either of two places.
  const std::string discriminacao = TrocarQuebraDeLinha(s.Discriminacao);
  const std::string municipio = OnlyNumber(s.CodigoMunicipio);

  Result->AppendChild(AddNode(tcStr, "#20", "IssRetido", 1, 1, NrOcorrIssRetido,
                              prov.SituacaoTributariaToStr(s.Valores.IssRetido), "Indicador de ISS Retido"));
  Result->AppendChild(AddNode(tcStr, "#21", "ResponsavelRetencao", 1, 1, NrOcorrRespRetencao,
                              prov.ResponsavelRetencaoToStr(s.ResponsavelRetencao),
                              "Indicador de Responsável pela Retenção"));
  Result->AppendChild(AddNode(tcStr, "#29", "ItemListaServico", 1, 8, NrOcorrItemListaServico,
                              FormatarItemServico(s.ItemListaServico, FormatoItemListaServico),
                              "Código do Item da Lista Prestação de Serviços"));
  Result->AppendChild(AddNode(tcStr, "#30", "CodigoCnae", 1, 9, NrOcorrCodigoCNAE, OnlyNumber(s.CodigoCnae),
                              "Classificação Nacional de Atividades Econômicas"));
  Result->AppendChild(AddNode(tcStr, "#31", "CodigoTributacaoMunicipio", 1, 20, NrOcorrCodTribMun_1,
                              s.CodigoTributacaoMunicipio, "Codigo de tributação pelo ISSQN do municipio"));
  Result->AppendChild(AddNode(tcStr, "#32", "Discriminacao", 1, 2000, NrOcorrDiscriminacao_1, discriminacao,
                              "Discriminação do Serviço"));
  Result->AppendChild(AddNode(tcStr, "#33", "CodigoMunicipio", 1, 7, NrOcorrCodigoMunic_1, municipio,
                              "Código IBGE do município"));
  // Second place for the tax code, the description and the municipality, now after the
  // municipality instead of before it. It is off by default; a family that enables it turns the
  // first place off.
  Result->AppendChild(AddNode(tcStr, "#31", "CodigoTributacaoMunicipio", 1, 20, NrOcorrCodTribMun_2,
                              s.CodigoTributacaoMunicipio, "Codigo de tributação pelo ISSQN do municipio"));
  // Caption and ID as the layout's documentation gives them.
  Result->AppendChild(AddNode(tcStr, "#32", "CodigoNbs", 1, 9, NrOcorrCodigoNBS, OnlyNumber(s.CodigoNBS),
                              "Código IBGE do município"));
  Result->AppendChild(AddNode(tcStr, "#33", "Discriminacao", 1, 2000, NrOcorrDiscriminacao_2, discriminacao,
                              "Discriminação do Serviço"));
  Result->AppendChild(AddNode(tcStr, "#34", "CodigoMunicipio", 1, 7, NrOcorrCodigoMunic_2, municipio,
                              "Código IBGE do município"));
  Result->AppendChild(GerarCodigoPaisServico());
  // The converter's text must be an integer; anything else raises EConvertError.
  Result->AppendChild(AddNode(tcInt, "#36", "ExigibilidadeISS", static_cast<int16_t>(NrMinExigISS),
                              static_cast<int16_t>(NrMaxExigISS), NrOcorrExigibilidadeISS,
                              StrToInt(prov.ExigibilidadeISSToStr(s.ExigibilidadeISS)),
                              "Indicador da Exigibilidade do ISS"));
  Result->AppendChild(AddNode(tcStr, "#9", "OutrasInformacoes", 0, 255, NrOcorrOutrasInformacoes_2,
                              TrocarQuebraDeLinha(NFSe->OutrasInformacoes), "Outras Informações"));
  Result->AppendChild(AddNode(tcInt, "#37", "MunicipioIncidencia", 7, 7, NrOcorrMunIncid, s.MunicipioIncidencia,
                              "Municipio de Incidencia"));
  Result->AppendChild(
      AddNode(tcStr, "#38", "NumeroProcesso", 1, 30, NrOcorrNumProcesso, s.NumeroProcesso, "Número do Processo"));
  Result->AppendChild(
      AddNode(tcStr, "#39", "InfAdicional", 1, 255, NrOcorrInfAdicional, s.InfAdicional, "Informação Adicional"));
  // Null here; a family's list of items becomes the last child of Servico.
  Result->AppendChild(GerarListaItensServico());
  return Result;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv2::GerarCodigoPaisServico() {
  return AddNode(tcInt, "#35", "CodigoPais", 4, 4, NrOcorrCodigoPaisServico, NFSe->Servico.CodigoPais,
                 "Código do País");
}

// Writes the amounts and rates of the service. ValorServicos is the one element with a fixed
// occurrence of 1; the others follow their settings, so a family shapes the block without
// overriding it.
std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv2::GerarValores() {
  auto Result = CreateElement("Valores");
  const auto& v = NFSe->Servico.Valores;
  auto& prov = *FPAOwner();
  const TVexaTipoCampo fa = FormatoAliq;

  Result->AppendChild(AddNode(tcDe2, "#13", "BaseCalculoCRS", 1, 15, NrOcorrBaseCalcCRS, v.BaseCalculo, ""));
  Result->AppendChild(AddNode(tcDe2, "#13", "IrrfIndenizacao", 1, 15, NrOcorrIrrfInd, v.IrrfIndenizacao, ""));
  Result->AppendChild(AddNode(tcDe2, "#13", "ValorServicos", 1, 15, 1, v.ValorServicos, "Valor do Serviço"));
  Result->AppendChild(AddNode(tcDe2, "#14", "ValorDeducoes", 1, 15, NrOcorrValorDeducoes, v.ValorDeducoes,
                              "Valor das deduções para ISSQN"));
  // Rate, withheld flag and amount of each federal tax, in that order.
  auto tributo = [&](const std::string& imposto, int nrAliq, double aliq, int nrRetido, TnfseSimNao retido,
                     const char* idValor, int nrValor, double valor, const char* legenda) {
    // The tax name completes the three tags: "Pis" gives AliquotaPis, RetidoPis and ValorPis.
    // These rates go as stored, in the format of FormatoAliq, which ConfiguracaoVersao may have
    // reduced to two decimals.
    Result->AppendChild(AddNode(fa, "#15", "Aliquota" + imposto, 1, 15, nrAliq, aliq, "Alíquota"));
    Result->AppendChild(
        AddNode(tcStr, "#15", "Retido" + imposto, 1, 1, nrRetido, prov.SimNaoToStr(retido), "Valor do PIS"));
    Result->AppendChild(AddNode(tcDe2, idValor, "Valor" + imposto, 1, 15, nrValor, valor, legenda));
  };
  // By default the rates and withheld flags are at -1, so of each group just the amount can
  // appear. The amounts of these five taxes take their settings from the base class or from
  // OcorrenciaRetencoesFederais.
  tributo("Pis", NrOcorrAliquotaPis, v.AliquotaPis, NrOcorrRetidoPis, v.RetidoPis, "#15", NrOcorrValorPis, v.ValorPis,
          "Valor do PIS");
  tributo("Cofins", NrOcorrAliquotaCofins, v.AliquotaCofins, NrOcorrRetidoCofins, v.RetidoCofins, "#16",
          NrOcorrValorCofins, v.ValorCofins, "Valor do COFINS");
  tributo("Inss", NrOcorrAliquotaInss, v.AliquotaInss, NrOcorrRetidoInss, v.RetidoInss, "#17", NrOcorrValorInss,
          v.ValorInss, "Valor do INSS");
  tributo("Ir", NrOcorrAliquotaIr, v.AliquotaIr, NrOcorrRetidoIr, v.RetidoIr, "#18", NrOcorrValorIr, v.ValorIr,
          "Valor do IR");
  tributo("Csll", NrOcorrAliquotaCsll, v.AliquotaCsll, NrOcorrRetidoCsll, v.RetidoCsll, "#19", NrOcorrValorCsll,
          v.ValorCsll, "Valor do CSLL");
  tributo("Cpp", NrOcorrAliquotaCpp, v.AliquotaCpp, NrOcorrRetidoCpp, v.RetidoCpp, "#19", NrOcorrValorCpp, v.ValorCpp,
          "Valor do CSLL");
  Result->AppendChild(AddNode(tcDe2, "#23", "OutrasRetencoes", 1, 15, NrOcorrOutrasRet, v.OutrasRetencoes,
                              "Valor de Outras Retenções"));
  Result->AppendChild(
      AddNode(tcDe2, "#23", "ValTotTributos", 1, 15, NrOcorrValTotTrib, v.ValorTotalTributos, ""));
  Result->AppendChild(
      AddNode(tcDe2, "#21", "ValorIss", 1, 15, NrOcorrValorIss, v.ValorIss, "Valor do Imposto sobre Serviço"));
  Result->AppendChild(
      AddNode(tcDe2, "#21", "ValorTTS", 1, 15, NrOcorrValorTTS, v.ValorTaxaTurismo, "Valor Taxa Turismo"));
  Result->AppendChild(
      AddNode(tcDe2, "#21", "QuantDiarias", 1, 15, NrOcorrQuantDiarias, v.QtdeDiaria, "Quantidade Diaria"));
  // Only the ISS rate is normalised (a fraction becomes a percentage).
  Result->AppendChild(AddNode(fa, "#25", "Aliquota", 1, 5, NrOcorrAliquota, NormatizarAliquota(v.Aliquota, DivAliq100),
                              "Alíquota"));
  Result->AppendChild(AddNode(tcDe2, "#27", "DescontoIncondicionado", 1, 15, NrOcorrDescIncond,
                              v.DescontoIncondicionado, "Valor Desconto Incondicionado"));
  Result->AppendChild(AddNode(tcDe2, "#28", "DescontoCondicionado", 1, 15, NrOcorrDescCond, v.DescontoCondicionado,
                              "Valor Desconto Condicionado"));
  return Result;
}

// Unlike the customer and the intermediary, the provider of the service has no test for empty
// data: the block is written for every invoice.
std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv2::GerarPrestador() {
  auto Result = CreateElement("Prestador");
  const auto& p = NFSe->Prestador;
  Result->AppendChild(GerarCPFCNPJ(p.IdentificacaoPrestador.CpfCnpj));
  Result->AppendChild(
      AddNode(tcStr, "#48", "RazaoSocial", 1, 115, NrOcorrRazaoSocialPrest, p.RazaoSocial, "Razão social ou Nome"));
  Result->AppendChild(AddNode(tcStr, "#35", "InscricaoMunicipal", 1, 15, 0, p.IdentificacaoPrestador.InscricaoMunicipal,
                              "Inscrição Municipal"));
  // The token, the password and the phrase come from members of this object, not from the invoice,
  // and are left out until a family enables them.
  Result->AppendChild(AddNodeCredencial("#35", "Token", 1, 255, NrOcorrToken, ChaveAutoriz, "Chave de segurança"));
  // The password and the phrase as configured, unfiltered: a blank at either end, an
  // accent or a run of blanks belongs to them.
  Result->AppendChild(AddNode(tcStrOrig, "#36", "Senha", 1, 255, NrOcorrSenha, Senha, "Senha", false));
  Result->AppendChild(
      AddNode(tcStrOrig, "#37", "FraseSecreta", 1, 255, NrOcorrFraseSecreta, FraseSecreta, "Frase Secreta", false));
  return Result;
}

// Returns null when the document number, name, street, telephone and e-mail are all empty. Other
// data does not count: a customer with just a municipal registration or a city gives no block.
std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv2::GerarTomador() {
  const auto& t = NFSe->Tomador;
  if (t.IdentificacaoTomador.CpfCnpj.empty() && t.RazaoSocial.empty() && t.Endereco.Endereco.empty() &&
      t.Contato.Telefone.empty() && t.Contato.Email.empty())
    return nullptr;

  auto& prov = *FPAOwner();
  auto Result = CreateElement(TagTomador);
  if (!t.IdentificacaoTomador.CpfCnpj.empty() || !t.IdentificacaoTomador.InscricaoMunicipal.empty())
    Result->AppendChild(GerarIdentificacaoTomador());

  const bool exterior = EhTomadorExterior();
  // The NIF needs all three: a version that has the element, a customer abroad and a filled value.
  // The emptiness test comes first, so the occurrence of 1 does not produce an empty element.
  if (GerarTagNifTomador && exterior && !t.IdentificacaoTomador.Nif.empty())
    Result->AppendChild(AddNode(tcStr, "#38", "NifTomador", 1, 40, 1, t.IdentificacaoTomador.Nif, ""));

  Result->AppendChild(AddNode(tcStr, "#38", "RazaoSocial", 1, 115, 0, t.RazaoSocial, "Razão social ou Nome"));
  // The two addresses exclude each other. With state "EX", ve204 writes EnderecoExterior as a
  // single text, while ve203 keeps the ordinary Endereco without its Uf.
  if (GerarEnderecoExterior && exterior)
    Result->AppendChild(GerarEnderecoExteriorTomador());
  else
    Result->AppendChild(GerarEnderecoTomador());
  Result->AppendChild(GerarContatoTomador());
  Result->AppendChild(AddNode(tcStr, "#38", "InscricaoEstadual", 1, 20, NrOcorrInscEstTomador_2,
                              t.IdentificacaoTomador.InscricaoEstadual, "Inscrição Estadual"));
  Result->AppendChild(
      AddNode(tcStr, "#", "AtualizaTomador", 1, 1, NrOcorrAtualizaTomador, prov.SimNaoToStr(t.AtualizaTomador), "****"));
  Result->AppendChild(
      AddNode(tcStr, "#", "TomadorExterior", 1, 1, NrOcorrTomadorExterior, prov.SimNaoToStr(t.TomadorExterior), "****"));
  return Result;
}

// The caller opens this block for a document number or a municipal registration. The number may
// therefore be missing, and is tested again before GerarCPFCNPJ; a state registration alone does
// not bring the block in.
std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv2::GerarIdentificacaoTomador() {
  const auto& id = NFSe->Tomador.IdentificacaoTomador;
  auto Result = CreateElement("IdentificacaoTomador");
  if (!id.CpfCnpj.empty()) Result->AppendChild(GerarCPFCNPJ(id.CpfCnpj));
  Result->AppendChild(AddNode(tcStr, "#37", "InscricaoMunicipal", 1, 15, NrOcorrInscMunTomador, id.InscricaoMunicipal,
                              "Inscrição Municipal"));
  Result->AppendChild(AddNode(tcStr, "#38", "InscricaoEstadual", 1, 20, NrOcorrInscEstTomador_1, id.InscricaoEstadual,
                              "Inscrição Estadual"));
  return Result;
}

// Returns null when the six fields tested are all empty. A complement, a street type or a country
// code alone does not create the element.
std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv2::GerarEnderecoTomador() {
  const auto& e = NFSe->Tomador.Endereco;
  if (e.Endereco.empty() && e.Numero.empty() && e.Bairro.empty() && e.CodigoMunicipio.empty() && e.UF.empty() &&
      e.CEP.empty())
    return nullptr;

  // Reduced to digits once for the two places it may take: "01310-100" gives "01310100", the 8
  // characters the element requires.
  const std::string cep = OnlyNumber(e.CEP);
  auto Result = CreateElement("Endereco");
  Result->AppendChild(AddNode(tcStr, "#39", "Endereco", 1, 125, NrOcorrEndereco, e.Endereco, "Logradouro"));
  Result->AppendChild(
      AddNode(tcStr, "#39", "TipoLogradouro", 1, 50, NrOcorrTipoLogradouro, e.TipoLogradouro, "Logradouro"));
  Result->AppendChild(AddNode(tcStr, "#39", "Logradouro", 1, 125, NrOcorrLogradouro, e.Endereco, "Logradouro"));
  Result->AppendChild(AddNode(tcStr, "#40", "Numero", 1, 10, 0, e.Numero, "Número do Logradouro"));
  Result->AppendChild(AddNode(tcStr, "#41", "Complemento", 1, 60, NrOcorrComplTomador, e.Complemento, "Complemento"));
  Result->AppendChild(AddNode(tcStr, "#42", "Bairro", 1, 60, 0, e.Bairro, "Bairro"));
  Result->AppendChild(AddNode(tcStr, "#45", "Cep", 8, 8, NrOcorrCepTomador_2, cep, "CEP"));
  Result->AppendChild(
      AddNode(tcStr, "#43", "CodigoMunicipio", 7, 7, 0, OnlyNumber(e.CodigoMunicipio), "Código IBGE do município"));
  // Uf is left out in one case: a customer abroad when GerarUfExterior is off, as in ve203.
  if (GerarUfExterior || !EhTomadorExterior())
    Result->AppendChild(AddNode(tcStr, "#44", "Uf", 2, 2, NrOcorrUFTomador, e.UF, "Sigla da UF"));
  // The country is asked for with municipality 9999999 or with the setting at 1. With the default
  // 0 the municipality decides; with -1 the call is still made for 9999999, but AddNode gets the
  // -1 and writes nothing.
  if (OnlyNumber(e.CodigoMunicipio) == "9999999" || NrOcorrCodigoPaisTomador == 1)
    Result->AppendChild(GerarCodigoPaisTomador());
  Result->AppendChild(AddNode(tcStr, "#45", "Cep", 8, 8, NrOcorrCepTomador, cep, "CEP"));
  return Result;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv2::GerarCodigoPaisTomador() {
  return AddNode(tcInt, "#44", "CodigoPais", 4, 4, NrOcorrCodigoPaisTomador, NFSe->Tomador.Endereco.CodigoPais,
                 "Código do País");
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv2::GerarEnderecoExteriorTomador() {
  const auto& e = NFSe->Tomador.Endereco;
  // The layout has one text for the whole address abroad: street, number, complement,
  // district, city and postal code, those filled, in this order, joined by ", ". Read
  // back into the street alone, it is written again the same.
  std::string completo;
  // Each part is trimmed first, so one made of blanks is skipped like an empty one, and the
  // separator is added only when there is text before it. Street "Rue A", city "Paris" and code
  // "75001", the rest empty, give "Rue A, Paris, 75001".
  for (const std::string* parte : {&e.Endereco, &e.Numero, &e.Complemento, &e.Bairro, &e.xMunicipio, &e.CEP}) {
    const std::string texto = Trim(*parte);
    if (!texto.empty()) completo += (completo.empty() ? "" : ", ") + texto;
  }
  // A country code without any address text is not enough to create the element.
  if (completo.empty()) return nullptr;
  auto Result = CreateElement("EnderecoExterior");
  Result->AppendChild(GerarCodigoPaisTomadorExterior());
  Result->AppendChild(AddNode(tcStr, "#39", "EnderecoCompletoExterior", 1, 255, 0, completo, "Logradouro"));
  return Result;
}

// The occurrence is a fixed 0, so NrOcorrCodigoPaisTomador has no effect on the address abroad.
std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv2::GerarCodigoPaisTomadorExterior() {
  return AddNode(tcInt, "#38", "CodigoPais", 4, 4, 0, NFSe->Tomador.Endereco.CodigoPais, "Código do País");
}

// A telephone or an e-mail creates the block; an area code alone does not. The telephone is
// reduced to digits, so "(11) 3000-0000" goes as "1130000000", 10 characters of the 11 allowed.
std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv2::GerarContatoTomador() {
  const auto& c = NFSe->Tomador.Contato;
  if (c.Telefone.empty() && c.Email.empty()) return nullptr;
  auto Result = CreateElement("Contato");
  Result->AppendChild(AddNode(tcStr, "#46", "Telefone", 1, 11, NrOcorrFoneTomador, OnlyNumber(c.Telefone), "Telefone"));
  Result->AppendChild(AddNode(tcStr, "#47", "Ddd", 1, 3, NrOcorrDDD, c.DDD, "DDD"));
  Result->AppendChild(AddNode(tcStr, "#48", "TipoTelefone", 1, 2, NrOcorrTipoTelefone, c.TipoTelefone, "Tipo Telefone"));
  Result->AppendChild(AddNode(tcStr, "#47", "Email", 1, 80, NrOcorrEmailTomador, c.Email, "Endereço de E-mail"));
  return Result;
}

// A name or a document number is enough for the block. With the name alone, the identification
// inside it is null and RazaoSocial comes first.
std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv2::GerarIntermediarioServico() {
  const auto& i = NFSe->Intermediario;
  if (i.RazaoSocial.empty() && i.Identificacao.CpfCnpj.empty()) return nullptr;
  auto Result = CreateElement(TagIntermediario);
  Result->AppendChild(GerarIdentificacaoIntermediarioServico());
  Result->AppendChild(
      AddNode(tcStr, "#48", "RazaoSocial", 1, 115, NrOcorrRazaoSocialInterm, i.RazaoSocial, "Razão social ou Nome"));
  // The code goes as stored, not reduced to its digits.
  Result->AppendChild(AddNode(tcStr, "#49", "CodigoMunicipio", 7, 7, NrOcorrCodigoMunicInterm, i.CodigoMunicipio,
                              "Código IBGE do município"));
  return Result;
}

// Needs the document number: a municipal registration without it is not written. The registration
// follows NrOcorrInscEstInter, so that is the setting to change for this element.
std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv2::GerarIdentificacaoIntermediarioServico() {
  const auto& id = NFSe->Intermediario.Identificacao;
  if (id.CpfCnpj.empty()) return nullptr;
  auto Result = CreateElement("IdentificacaoIntermediario");
  Result->AppendChild(GerarCPFCNPJ(id.CpfCnpj));
  Result->AppendChild(AddNode(tcStr, "#50", "InscricaoMunicipal", 1, 15, NrOcorrInscEstInter, id.InscricaoMunicipal,
                              "Inscrição Municipal"));
  return Result;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv2::GerarConstrucaoCivil() {
  const auto& c = NFSe->ConstrucaoCivil;
  if (c.CodigoObra.empty() && c.Art.empty()) return nullptr;
  // The work's code is required when given, the registration (ART) otherwise.
  const bool temObra = !c.CodigoObra.empty();
  auto Result = CreateElement("ConstrucaoCivil");
  // Exactly one of the two elements is required. Work "123" without ART gives occurrences 1 and 0,
  // so Art is left out; ART "A1" without a work gives 0 and 1. With both filled, both are written.
  Result->AppendChild(AddNode(tcStr, "#51", "CodigoObra", 1, 15, temObra ? 1 : 0, c.CodigoObra, "Código da Obra"));
  Result->AppendChild(AddNode(tcStr, "#52", "Art", 1, 15, temObra ? 0 : 1, c.Art, "Arte"));
  return Result;
}

// Generators that produce nothing at this level. Null or an empty list adds no element, so the
// callers need no test; an override of this one lands before Competencia, and one of GerarServicos
// right after Servico.
std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv2::GerarListaServicos() { return nullptr; }
TVexaXmlNodes TNFSeW_ABRASFv2::GerarServicos() { return {}; }
TVexaXmlNodes TNFSeW_ABRASFv2::GerarItemValores(int) { return {}; }
std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv2::GerarValoresServico() { return nullptr; }
std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv2::GerarListaItensServico() { return nullptr; }
TVexaXmlNodes TNFSeW_ABRASFv2::GerarItemServico() { return {}; }
std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv2::GerarQuartos() { return nullptr; }
TVexaXmlNodes TNFSeW_ABRASFv2::GerarQuarto() { return {}; }

// Sets the occurrence of the five federal amounts together: 1 always writes them, -1 never.
// ValorCpp is not among them, and the rates and withheld flags keep their own settings. A family
// calls it after the base Configuracao, so that no default replaces the value.
void TNFSeW_ABRASFv2::OcorrenciaRetencoesFederais(int AOcorrencia) {
  NrOcorrValorPis = AOcorrencia;
  NrOcorrValorCofins = AOcorrencia;
  NrOcorrValorInss = AOcorrencia;
  NrOcorrValorIr = AOcorrencia;
  NrOcorrValorCsll = AOcorrencia;
}

}  // namespace vexa
