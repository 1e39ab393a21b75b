/*
 * Turns the invoice held in NFSe into the layout's element tree. GerarXml is the entry: it reloads
 * the switches, clears the alerts and the document, creates the root and attaches the declaration,
 * whose builder calls the group methods one after another. Each group method reads NFSe directly
 * and hands back an element it owns, or nullptr when the group does not apply, so AppendChild has
 * to accept nullptr. Provider conversions supply the coded values, and size or count problems
 * become alerts while the elements are still written. The group methods use NFSe and the provider
 * without testing them, so GerarXml's check has to come first.
 */
#include "Agili.GravarXml.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Every element of the layout carries the identifier "#1".
constexpr const char* kId = "#1";
// Exceeding this count only raises an alert in GerarDadosServico; no item is dropped.
constexpr int kMaxItens = 10;
// Compared with the trimmed key's length in GerarChaveDigital.
constexpr int kTamanhoChaveDigital = 32;

// Wraps a date in the variant type, so that AddNode receives it as a date and can format it for
// tcDat.
TVexaVariant Data(TDateTime d) { return TVexaVariant::FromDateTime(d); }

// The state code alone decides, and the match is exact: "EX" is foreign, while "ex" or a foreign
// country code with another UF is treated as domestic.
bool Estrangeiro(const TNFSe& n) { return n.Tomador.Endereco.UF == "EX"; }

}  // namespace

// The qualified call states which version runs: during construction virtual dispatch stops at this
// class, so an override in a derived class would not be reached from here.
TNFSeW_Agili::TNFSeW_Agili(IVexaNFSeXProviderPtr AOwner) : TNFSeWClass(std::move(AOwner)) {
  TNFSeW_Agili::Configuracao();
}

TNFSeW_Agili::~TNFSeW_Agili() = default;

// Runs in the constructor and again at the start of each GerarXml. The defaults are set before the
// parameters are read, so a switch removed from the catalogue does not keep its former value. For
// the same reason, values a caller assigns to these public fields are lost when GerarXml starts.
void TNFSeW_Agili::Configuracao() {
  TNFSeWClass::Configuracao();
  FpAtividadeEconomica = "CodigoCnaeAtividadeEconomica";
  FpNrOcorrCodigoCnae = 1;
  FpNrOcorrItemLei116 = 1;
  // Without a provider there are no parameters to read, so the defaults stand and construction
  // still succeeds.
  if (!FPAOwner()) return;
  const auto& params = FPAOwner()->GetConfigGeral().Params();
  const std::string nome = Trim(params.ValorParametro("NomeTagAtividadeEconomica"));
  // A missing or blank parameter must not erase the default name, since GerarAtividadeEconomica
  // chooses its branch by this text.
  if (!nome.empty()) FpAtividadeEconomica = nome;
  if (params.ParamTemValor("NaoGerarTag", "CodigoCnae")) FpNrOcorrCodigoCnae = -1;
  if (params.ParamTemValor("NaoGerarTag", "ItemLei116")) FpNrOcorrItemLei116 = -1;
}

// Punctuation in the input is dropped first, so "6201-5/01" and "6201501" both become
// "62.0.1-5.01". The length test also protects the substr calls, which throw when their start lies
// past the end of the text.
std::string TNFSeW_Agili::FormatarCnae(std::string_view Codigo) {
  const std::string d = OnlyNumber(Codigo);
  if (d.size() != 7) return d;
  return d.substr(0, 2) + "." + d.substr(2, 1) + "." + d.substr(3, 1) + "-" + d.substr(4, 1) + "." + d.substr(5, 2);
}

// Passing through a number removes leading zeros. "14.01" becomes 1401 and then "14.01" again;
// "01.07" becomes 107 and then "1.07". A number of one or two digits, such as 14, stays without a
// dot.
std::string TNFSeW_Agili::FormatarItemLei116(std::string_view CodServ) {
  const std::string d = OnlyNumber(CodServ);
  std::string r = IntToStr(d.empty() ? 0 : StrToInt64Def(d, 0));
  if (r.size() > 2) r.insert(r.size() - 2, ".");
  return r;
}

// The return value is always true; a missing invoice or provider leaves by exception, and lesser
// problems are found in ListaDeAlertas. The earlier document and alerts are cleared only after
// that check, so a refused call leaves them as they were.
bool TNFSeW_Agili::GerarXml() {
  Configuracao();
  if (!NFSe || !FPAOwner()) throw EVexaNFSeException("TNFSeW_Agili.GerarXml: NFSe ou provedor não informado");
  ListaDeAlertas.clear();
  Document().Clear();

  auto raiz = CreateElement("Rps");
  raiz->SetNamespace(FPAOwner()->GetConfigMsgDados().XmlRps().xmlns, PrefixoPadrao);
  // The document takes ownership of the root here; the raw pointer is only borrowed to attach the
  // declaration and dies with the document.
  TVexaXmlNode* root = Document().SetRootElement(std::move(raiz));

  // This changes the caller's invoice. Number "000.12" with series "A" gives "00012A": leading
  // zeros stay and the series is joined without a separator.
  NFSe->InfID.ID = OnlyNumber(NFSe->IdentificacaoRps.Numero) + NFSe->IdentificacaoRps.Serie;
  root->AppendChild(GerarInfDeclaracaoPrestacaoServico());
  return true;
}

// The order of the AppendChild calls is the order of the elements in the XML, so a new field has
// to be inserted at its place in the layout. In the AddNode calls the three numbers after the name
// are the smallest size, the largest size and the occurrence.
std::unique_ptr<TVexaXmlNode> TNFSeW_Agili::GerarInfDeclaracaoPrestacaoServico() {
  auto& p = *FPAOwner();
  const TNFSe& n = *NFSe;
  const TValores& v = n.Servico.Valores;
  auto r = CreateElement("InfDeclaracaoPrestacaoServico");

  r->AppendChild(GerarIdentificacaoPrestador());
  r->AppendChild(AddNode(tcStr, kId, "NfseSubstituida", 1, 15, 0, OnlyNumber(n.NfseSubstituida)));
  r->AppendChild(GerarRps());
  r->AppendChild(GerarDadosTomador());
  r->AppendChild(GerarIntermediario());
  r->AppendChild(GerarConstrucaoCivil());
  r->AppendChild(GerarRegimeEspecialTributacao());
  r->AppendChild(AddNode(tcStr, kId, "OptanteSimplesNacional", 1, 1, 1, p.SimNaoToStr(n.OptanteSimplesNacional)));
  r->AppendChild(AddNode(tcStr, kId, "OptanteMEISimei", 1, 1, 1, p.SimNaoToStr(n.OptanteMEISimei)));
  // Only stRetencao counts as withheld; any other state is sent as "no". GerarResponsavelISSQN
  // uses a different test, leaving its group out for stNormal alone.
  r->AppendChild(AddNode(tcStr, kId, "ISSQNRetido", 1, 1, 1, p.SimNaoToStr(v.IssRetido == stRetencao ? snSim : snNao)));
  r->AppendChild(GerarResponsavelISSQN());
  // The layout version decides whether zero, one or two elements come back. They are moved because
  // each unique_ptr has a single owner.
  for (auto& no : GerarAtividadeEconomica()) r->AppendChild(std::move(no));
  r->AppendChild(GerarExigibilidadeISSQN());
  r->AppendChild(AddNode(tcStr, kId, "BeneficioProcesso", 1, 30, 0, n.Servico.NumeroProcesso));
  r->AppendChild(GerarMunicipioIncidencia());

  r->AppendChild(AddNode(tcDe2, kId, "ValorServicos", 1, 15, 1, v.ValorServicos));
  r->AppendChild(AddNode(tcDe2, kId, "ValorDescontos", 1, 15, 1, v.DescontoIncondicionado));
  r->AppendChild(AddNode(tcDe2, kId, "ValorPis", 1, 15, 1, v.ValorPis));
  r->AppendChild(AddNode(tcDe2, kId, "ValorCofins", 1, 15, 1, v.ValorCofins));
  r->AppendChild(AddNode(tcDe2, kId, "ValorInss", 1, 15, 1, v.ValorInss));
  r->AppendChild(AddNode(tcDe2, kId, "ValorIrrf", 1, 15, 1, v.ValorIr));
  r->AppendChild(AddNode(tcDe2, kId, "ValorCsll", 1, 15, 1, v.ValorCsll));
  r->AppendChild(AddNode(tcDe2, kId, "ValorOutrasRetencoes", 1, 15, 1, v.OutrasRetencoes));
  r->AppendChild(AddNode(tcDe2, kId, "ValorBaseCalculoISSQN", 1, 15, 0, v.BaseCalculo));
  r->AppendChild(AddNode(tcDe2, kId, "AliquotaISSQN", 1, 5, 0, v.Aliquota));
  r->AppendChild(AddNode(tcDe2, kId, "ValorISSQNCalculado", 1, 15, 0, v.ValorIss));
  // The amount to be paid appears only when the issuer is in neither regime. With ValorIss 50.00
  // and both flags snNao, the calculated and the payable elements both carry 50.00; if either flag
  // differs, only the calculated one is written.
  if (n.OptanteSimplesNacional == snNao && n.OptanteMEISimei == snNao)
    r->AppendChild(AddNode(tcDe2, kId, "ValorISSQNRecolher", 1, 15, 0, v.ValorIss));
  // A constant zero: no deduction is taken from the invoice for this element.
  r->AppendChild(AddNode(tcDe2, kId, "ValorDeducaoConstCivil", 1, 15, 1, 0.0));
  r->AppendChild(AddNode(tcDe2, kId, "ValorLiquido", 1, 15, 1, v.ValorLiquidoNfse));
  r->AppendChild(AddNode(tcStr, kId, "Observacao", 1, 4000, 0, n.OutrasInformacoes));
  r->AppendChild(AddNode(tcStr, kId, "Complemento", 1, 3000, 0, ""));
  r->AppendChild(GerarListaServico());
  r->AppendChild(AddNode(tcStr, kId, "Versao", 4, 4, 1, "1.00"));
  return r;
}

// The length is measured on the trimmed key, but ChaveAcesso itself is what goes into the element.
// An empty key raises no length alert here.
std::unique_ptr<TVexaXmlNode> TNFSeW_Agili::GerarChaveDigital() {
  // A key of the wrong size is reported without its text: the alerts reach logs.
  const int tamanho = LengthNativeString(Trim(ChaveAcesso));
  // A key of 30 characters gives the "menor" alert, one of 40 the "maior" alert, and one of
  // exactly 32 gives none.
  if (tamanho > 0 && tamanho != kTamanhoChaveDigital)
    wAlerta(kId, "ChaveDigital", "",
            tamanho < kTamanhoChaveDigital ? "Tamanho menor que o mínimo permitido"
                                           : "Tamanho maior que o máximo permitido");
  // The wide limit INT16_MAX leaves the exact size check to the test above, whose alerts omit the
  // key.
  return AddNodeCredencial(kId, "ChaveDigital", 1, INT16_MAX, 1, ChaveAcesso);
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Agili::GerarIdentificacaoPrestador() {
  const auto& id = NFSe->Prestador.IdentificacaoPrestador;
  auto r = CreateElement("IdentificacaoPrestador");
  r->AppendChild(GerarChaveDigital());
  r->AppendChild(GerarCPFCNPJ(id.CpfCnpj));
  r->AppendChild(AddNode(tcStr, kId, "InscricaoMunicipal", 1, 15, 0, id.InscricaoMunicipal));
  return r;
}

// This inner "Rps" has the same name as the root element but sits inside the declaration and holds
// only the identification and the issue date.
std::unique_ptr<TVexaXmlNode> TNFSeW_Agili::GerarRps() {
  auto r = CreateElement("Rps");
  r->AppendChild(GerarIdentificacaoRps());
  r->AppendChild(AddNode(tcDat, kId, "DataEmissao", 10, 10, 1, Data(NFSe->DataEmissao), "Data e Hora de Emissão"));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Agili::GerarIdentificacaoRps() {
  const auto& id = NFSe->IdentificacaoRps;
  auto r = CreateElement("IdentificacaoRps");
  // Reduced to digits exactly as for InfID.ID in GerarXml, so the two agree on the number.
  r->AppendChild(AddNode(tcStr, kId, "Numero", 1, 15, 1, OnlyNumber(id.Numero), "Numero do RPS"));
  r->AppendChild(AddNode(tcStr, kId, "Serie", 1, 5, 1, id.Serie, "Serie do RPS"));
  // The layout's codes are negative ("-2"): two characters, the sign counted.
  r->AppendChild(AddNode(tcStr, kId, "Tipo", 2, 2, 1, FPAOwner()->TipoRPSToStr(id.Tipo), "Tipo do RPS"));
  return r;
}

// Unlike the other optional groups, an unknown customer yields an empty "DadosTomador" rather than
// nullptr, so the element is present in every declaration.
std::unique_ptr<TVexaXmlNode> TNFSeW_Agili::GerarDadosTomador() {
  const TDadosTomador& t = NFSe->Tomador;
  auto r = CreateElement("DadosTomador");
  // These five fields decide whether there is a customer. A registration number or a city on its
  // own does not count, and would not be written.
  if (t.IdentificacaoTomador.CpfCnpj.empty() && t.RazaoSocial.empty() && t.Endereco.Endereco.empty() &&
      t.Contato.Telefone.empty() && t.Contato.Email.empty())
    return r;

  const bool exterior = Estrangeiro(*NFSe);
  // A foreign customer is sent without the identification group, so neither the document number
  // nor the municipal registration appears.
  if (!exterior) r->AppendChild(GerarIdentificacaoTomador());
  r->AppendChild(AddNode(tcStr, kId, "RazaoSocial", 1, 115, 0, t.RazaoSocial));
  // This code and the address group below must agree: UF "EX" gives "2" with "EnderecoExterior",
  // while "SP" gives "1" with "Endereco".
  r->AppendChild(AddNode(tcStr, kId, "LocalEndereco", 1, 1, 1, exterior ? "2" : "1"));
  r->AppendChild(exterior ? GerarEnderecoExterior() : GerarEndereco());
  r->AppendChild(GerarContato());
  r->AppendChild(AddNode(tcStr, kId, "InscricaoEstadual", 1, 20, 0, t.IdentificacaoTomador.InscricaoEstadual));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Agili::GerarIdentificacaoTomador() {
  const auto& id = NFSe->Tomador.IdentificacaoTomador;
  auto r = CreateElement("IdentificacaoTomador");
  r->AppendChild(GerarCPFCNPJ(id.CpfCnpj));
  r->AppendChild(AddNode(tcStr, kId, "InscricaoMunicipal", 1, 15, 0, id.InscricaoMunicipal));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Agili::GerarEndereco() {
  const TEndereco& e = NFSe->Tomador.Endereco;
  auto r = CreateElement("Endereco");
  r->AppendChild(AddNode(tcStr, kId, "TipoLogradouro", 1, 120, 1, e.TipoLogradouro));
  r->AppendChild(AddNode(tcStr, kId, "Logradouro", 1, 120, 1, e.Endereco));
  r->AppendChild(AddNode(tcStr, kId, "Numero", 1, 10, 1, e.Numero));
  r->AppendChild(AddNode(tcStr, kId, "Complemento", 1, 300, 0, e.Complemento));
  r->AppendChild(AddNode(tcStr, kId, "Bairro", 1, 120, 0, e.Bairro));
  r->AppendChild(GerarMunicipio());
  r->AppendChild(GerarPais());
  r->AppendChild(AddNode(tcStr, kId, "Cep", 8, 8, 0, OnlyNumber(e.CEP)));
  return r;
}

// The foreign form has room only for the street text and the country; number, complement, district
// and postal code are not carried over.
std::unique_ptr<TVexaXmlNode> TNFSeW_Agili::GerarEnderecoExterior() {
  auto r = CreateElement("EnderecoExterior");
  r->AppendChild(AddNode(tcStr, kId, "Descricao", 1, 125, 0, NFSe->Tomador.Endereco.Endereco));
  r->AppendChild(GerarPais());
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Agili::GerarMunicipio() {
  const TEndereco& e = NFSe->Tomador.Endereco;
  auto r = CreateElement("Municipio");
  r->AppendChild(AddNode(tcStr, kId, "CodigoMunicipioIBGE", 7, 7, 0, OnlyNumber(e.CodigoMunicipio)));
  r->AppendChild(AddNode(tcStr, kId, "Descricao", 1, 300, 0, e.xMunicipio));
  r->AppendChild(AddNode(tcStr, kId, "Uf", 2, 2, 0, e.UF));
  return r;
}

// Shared by the domestic and the foreign address, so a change here affects both.
std::unique_ptr<TVexaXmlNode> TNFSeW_Agili::GerarPais() {
  const TEndereco& e = NFSe->Tomador.Endereco;
  auto r = CreateElement("Pais");
  r->AppendChild(AddNode(tcInt, kId, "CodigoPaisBacen", 4, 4, 1, e.CodigoPais));
  r->AppendChild(AddNode(tcStr, kId, "Descricao", 1, 300, 0, e.xPais));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Agili::GerarContato() {
  const TContato& c = NFSe->Tomador.Contato;
  // Either field is enough to write the group; with neither, nullptr keeps an empty "Contato" out.
  if (c.Telefone.empty() && c.Email.empty()) return nullptr;
  auto r = CreateElement("Contato");
  r->AppendChild(AddNode(tcStr, kId, "Telefone", 1, 14, 0, OnlyNumber(c.Telefone)));
  r->AppendChild(AddNode(tcStr, kId, "Email", 1, 300, 0, c.Email));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Agili::GerarIntermediario() {
  const TDadosIntermediario& i = NFSe->Intermediario;
  // A name or a document number is enough. A municipal registration alone does not bring the group
  // out.
  if (i.RazaoSocial.empty() && i.Identificacao.CpfCnpj.empty()) return nullptr;
  auto r = CreateElement("Intermediario");
  r->AppendChild(GerarIdentificacaoIntermediario());
  r->AppendChild(AddNode(tcStr, kId, "RazaoSocial", 1, 115, 0, i.RazaoSocial));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Agili::GerarIdentificacaoIntermediario() {
  const TIdentificacao& id = NFSe->Intermediario.Identificacao;
  auto r = CreateElement("IdentificacaoIntermediario");
  r->AppendChild(GerarCPFCNPJ(id.CpfCnpj));
  r->AppendChild(AddNode(tcStr, kId, "InscricaoMunicipal", 1, 15, 0, id.InscricaoMunicipal));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Agili::GerarConstrucaoCivil() {
  const TDadosConstrucaoCivil& c = NFSe->ConstrucaoCivil;
  // The work code is the deciding field: an Art without it is not sent.
  if (c.CodigoObra.empty()) return nullptr;
  auto r = CreateElement("ConstrucaoCivil");
  r->AppendChild(AddNode(tcStr, kId, "CodigoObra", 1, 15, 1, c.CodigoObra));
  r->AppendChild(AddNode(tcStr, kId, "Art", 1, 15, 1, c.Art));
  return r;
}

// Common shape of the special regime, the withholding responsible and the enforceability groups;
// the caller passes a code already converted by the provider.
std::unique_ptr<TVexaXmlNode> TNFSeW_Agili::GerarGrupoCodigo(std::string_view Grupo, const std::string& Codigo) {
  auto r = CreateElement(Grupo);
  // A code of the layout's tables: negative ("-1"), two characters with its sign.
  r->AppendChild(AddNode(tcStr, kId, "Codigo", 2, 2, 1, Codigo));
  r->AppendChild(AddNode(tcStr, kId, "Descricao", 1, 30, 0, ""));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Agili::GerarRegimeEspecialTributacao() {
  const std::string codigo = FPAOwner()->RegimeEspecialTributacaoToStr(NFSe->RegimeEspecialTributacao);
  // An empty conversion means the regime has no code in the provider's table, and a group with a
  // blank required "Codigo" is avoided.
  if (codigo.empty()) return nullptr;
  return GerarGrupoCodigo("RegimeEspecialTributacao", codigo);
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Agili::GerarResponsavelISSQN() {
  if (NFSe->Servico.Valores.IssRetido == stNormal) return nullptr;
  return GerarGrupoCodigo("ResponsavelISSQN", FPAOwner()->ResponsavelRetencaoToStr(NFSe->Servico.ResponsavelRetencao));
}

// Version ve100 writes one element chosen by FpAtividadeEconomica, ve101 writes two fixed ones,
// and other versions give an empty list. The result is a vector so that the caller can append them
// all in the same way.
std::vector<std::unique_ptr<TVexaXmlNode>> TNFSeW_Agili::GerarAtividadeEconomica() {
  const TDadosServico& s = NFSe->Servico;
  std::vector<std::unique_ptr<TVexaXmlNode>> r;
  switch (VersaoNFSe) {
    case ve100:
      // The names must match exactly. Any text other than the two tested here falls to the last
      // branch, which writes "ItemLei116AtividadeEconomica" and not the configured text.
      if (FpAtividadeEconomica == "CodigoAtividadeEconomica")
        r.push_back(AddNode(tcStr, kId, "CodigoAtividadeEconomica", 1, 140, 0, s.CodigoTributacaoMunicipio));
      else if (FpAtividadeEconomica == "CodigoCnaeAtividadeEconomica")
        r.push_back(AddNode(tcStr, kId, "CodigoCnaeAtividadeEconomica", 1, 140, 0, FormatarCnae(s.CodigoCnae)));
      else
        r.push_back(AddNode(tcStr, kId, "ItemLei116AtividadeEconomica", 1, 140, 0,
                            FormatarItemServico(s.ItemListaServico, FormatoItemListaServico)));
      break;
    case ve101:
      r.push_back(AddNode(tcStr, kId, "CodigoAtividadeEconomica", 1, 140, 1, s.CodigoTributacaoMunicipio));
      // A full CNAE takes eleven characters once punctuated, which is why the upper size is 15 and
      // not 7.
      r.push_back(AddNode(tcStr, kId, "CodigoCnae", 7, 15, 0, FormatarCnae(s.CodigoCnae)));
      break;
    default:
      break;
  }
  return r;
}

// There is no test for an empty code, so this group is part of every declaration.
std::unique_ptr<TVexaXmlNode> TNFSeW_Agili::GerarExigibilidadeISSQN() {
  return GerarGrupoCodigo("ExigibilidadeISSQN", FPAOwner()->ExigibilidadeISSToStr(NFSe->Servico.ExigibilidadeISS));
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Agili::GerarMunicipioIncidencia() {
  // The municipality is left out for an issuer whose MEI flag is anything but snNao, and for an
  // exempt service.
  if (NFSe->OptanteMEISimei != snNao || NFSe->Servico.ExigibilidadeISS == exiIsencao) return nullptr;
  auto r = CreateElement("MunicipioIncidencia");
  r->AppendChild(AddNode(tcStr, kId, "CodigoMunicipioIBGE", 7, 7, 1, IntToStr(NFSe->Servico.MunicipioIncidencia)));
  r->AppendChild(AddNode(tcStr, kId, "Descricao", 1, 30, 0, ""));
  r->AppendChild(AddNode(tcStr, kId, "Uf", 2, 2, 0, ""));
  return r;
}

// With no items the element is still returned, empty.
std::unique_ptr<TVexaXmlNode> TNFSeW_Agili::GerarListaServico() {
  auto r = CreateElement("ListaServico");
  for (auto& no : GerarDadosServico()) r->AppendChild(std::move(no));
  return r;
}

std::vector<std::unique_ptr<TVexaXmlNode>> TNFSeW_Agili::GerarDadosServico() {
  const auto& itens = NFSe->Servico.ItemServico;
  std::vector<std::unique_ptr<TVexaXmlNode>> r;
  for (int i = 0; i < itens.Count(); ++i) {
    const TItemServicoCollectionItem& it = *itens.Items(i);
    // Line breaks are replaced before the node is made, so the 2000 limit is measured on the text
    // actually sent, which may be longer than the original.
    const std::string descricao = TrocarQuebraDeLinha(it.Descricao);
    auto d = CreateElement("DadosServico");
    d->AppendChild(AddNode(tcStr, kId, "Discriminacao", 1, 2000, 1, descricao));
    // The CNAE in the layout's form (FormatarCnae: "62.0.1-5.01", eleven characters), sized
    // as the activity's CNAE is.
    d->AppendChild(AddNode(tcStr, kId, "CodigoCnae", 7, 15, FpNrOcorrCodigoCnae, FormatarCnae(it.CodigoCnae)));
    d->AppendChild(AddNode(tcStr, kId, "ItemLei116", 1, 140, FpNrOcorrItemLei116, FormatarItemLei116(it.CodServ)));
    d->AppendChild(AddNode(tcDe4, kId, "Quantidade", 1, 17, 1, it.Quantidade));
    d->AppendChild(AddNode(tcDe2, kId, "ValorServico", 1, 15, 1, it.ValorUnitario));
    d->AppendChild(AddNode(tcDe2, kId, "ValorDesconto", 1, 15, 1, it.DescontoIncondicionado));
    // The partner is looked up again by the same zero-based index; nullptr is returned for an item
    // without one.
    d->AppendChild(GerarDadosProfissionalParceiro(i));
    r.push_back(std::move(d));
  }
  // Tested once after the loop: twelve items give twelve elements and a single alert.
  if (itens.Count() > kMaxItens)
    wAlerta(kId, "DadosServico", "",
            "Número de ocorrências maior que o máximo permitido - Máximo " + IntToStr(kMaxItens));
  return r;
}

// Indice must be a valid position in ItemServico, as it is used without a range check. A document
// number made only of blanks counts as no partner.
std::unique_ptr<TVexaXmlNode> TNFSeW_Agili::GerarDadosProfissionalParceiro(int Indice) {
  const TDadosProfissionalParceiro& pp = NFSe->Servico.ItemServico.Items(Indice)->DadosProfissionalParceiro;
  if (Trim(pp.IdentificacaoParceiro.CpfCnpj).empty()) return nullptr;
  auto r = CreateElement("DadosProfissionalParceiro");
  r->AppendChild(GerarIdentificacaoProfissionalParceiro(Indice));
  r->AppendChild(AddNode(tcStr, kId, "RazaoSocial", 1, 120, 1, pp.RazaoSocial));
  r->AppendChild(AddNode(tcDe2, kId, "PercentualProfissionalParceiro", 1, 5, 1, pp.PercentualProfissionalParceiro));
  return r;
}

// Called only after the document number was found not blank, so it has no emptiness test of its
// own.
std::unique_ptr<TVexaXmlNode> TNFSeW_Agili::GerarIdentificacaoProfissionalParceiro(int Indice) {
  const TIdentificacao& id = NFSe->Servico.ItemServico.Items(Indice)->DadosProfissionalParceiro.IdentificacaoParceiro;
  auto r = CreateElement("IdentificacaoProfissionalParceiro");
  r->AppendChild(GerarCPFCNPJ(id.CpfCnpj));
  r->AppendChild(AddNode(tcStr, kId, "InscricaoMunicipal", 1, 100, 1, id.InscricaoMunicipal));
  return r;
}

}  // namespace vexa
