/*
 * Gives the invoice writers of all provider families their common groundwork: defaults,
 * identifiers, taxpayer elements, item merging and the formats of codes and rates. Construction
 * stores the provider and loads the defaults from its parameters, and the later steps then read
 * those fields while changing the invoice that NFSe points to. The invoice is borrowed and may be
 * absent, so the methods that touch it test it first. Identifiers have to be defined before the
 * file name is asked for, because the name is taken from them. Two free functions look
 * municipalities up in a catalogue, by code or by name and state.
 */
#include "VexaNFSeXGravarXml.hpp"

#include <algorithm>
#include <typeinfo>
#include <utility>

#include "VexaBase.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeXCatalogo.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXWebserviceBase.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

TNFSeWClass::TNFSeWClass(IVexaNFSeXProviderPtr AOwner) : FProvider(std::move(AOwner)) {
  // The option defaults are those of TXmlWriterOptions, made on first use.
  TNFSeWClass::Configuracao();
}

TNFSeWClass::~TNFSeWClass() = default;

TXmlWriterOptions& TNFSeWClass::Opcoes() {
  // CreateOptions of this class (and of families, which must keep the type) gives a
  // TXmlWriterOptions; anything else is a programming fault and raises bad_cast.
  return dynamic_cast<TXmlWriterOptions&>(TVexaXmlWriter::Opcoes());
}

std::unique_ptr<TVexaXmlWriterOptions> TNFSeWClass::CreateOptions() { return std::make_unique<TXmlWriterOptions>(); }

bool TNFSeWClass::GerarXml() {
  // typeid on the object gives its run-time class, so the message names the family writer that has
  // no override, not this base.
  throw EVexaNFSeException(NomeClasse(typeid(*this)) + ".GerarXml, não implementado");
}

void TNFSeWClass::IniciarTexto(std::string_view AClasse) {
  // Runs virtually, so a family's own settings apply; format fields changed by hand before this
  // call are set again. The invoice test comes before the clearing, so a refused call leaves the
  // earlier alerts and lines in place.
  Configuracao();
  if (!NFSe) throw EVexaNFSeException(std::string(AClasse) + ".GerarXml: NFSe não informada");
  ListaDeAlertas.clear();
  Document().Clear();
  ConteudoTxtLinhas.clear();
}

// Assigns its fields afresh on each call, so it can be run repeatedly, but an override must put
// its own values after the base call or they are overwritten.
void TNFSeWClass::Configuracao() {
  FormatoEmissao = tcDatHor;
  FormatoCompetencia = tcDatHor;
  FormatoDiscriminacao = fdNenhum;
  FormatoItemListaServico = filsComFormatacao;
  FormatoAliq = tcDe4;
  DivAliq100 = false;
  if (FProvider) {
    const auto& params = FProvider->GetConfigGeral().Params();
    // The tests for the item format are independent and run in order, so the last parameter
    // present wins: with both NaoFormatarItemServico and FormatarItemServicoNaoSeAplica the result
    // is filsNaoSeAplica.
    if (params.TemParametro("NaoFormatarItemServico")) FormatoItemListaServico = filsSemFormatacao;
    if (params.TemParametro("NaoFormatarItemServicoSemZeroEsquerda"))
      FormatoItemListaServico = filsSemFormatacaoSemZeroEsquerda;
    if (params.TemParametro("FormatarItemServicoSemZeroEsquerda"))
      FormatoItemListaServico = filsComFormatacaoSemZeroEsquerda;
    if (params.TemParametro("FormatarItemServicoNaoSeAplica")) FormatoItemListaServico = filsNaoSeAplica;
    if (params.TemParametro("Aliquota2Casas")) FormatoAliq = tcDe2;
    DivAliq100 = params.TemParametro("Dividir100");
    // A line break of a text is written as the family's break text, the one its reader
    // turns back into a line break.
    Opcoes().QuebraLinha = FProvider->GetConfigGeral().QuebradeLinha;
  }
  NrMinExigISS = 1;
  NrMaxExigISS = 1;
  NrOcorrItemListaServico = 1;
  GerarIDRps = false;
  GerarNSRps = true;
  NrOcorrtpOper = 0;
  NrOcorrindDest = 1;
  GerarDest = true;
  GerargReeRepRes = true;
}

void TNFSeWClass::DefinirIDRps() {
  // Number "12" with series "A" gives "Rps_12A". Only the number is reduced to digits; the series
  // goes in as it stands. Any earlier ID is replaced, including one from DefinirIDDeclaracao,
  // which writes the same field.
  if (NFSe) NFSe->InfID.ID = "Rps_" + OnlyNumber(NFSe->IdentificacaoRps.Numero) + NFSe->IdentificacaoRps.Serie;
}

void TNFSeWClass::DefinirIDDeclaracao() {
  if (NFSe) NFSe->InfID.ID = "Dec_" + OnlyNumber(NFSe->IdentificacaoRps.Numero) + NFSe->IdentificacaoRps.Serie;
}

std::unique_ptr<TVexaXmlNode> TNFSeWClass::GerarCNPJ(std::string_view CNPJ) {
  return AddNode(tcStr, "#34", "Cnpj", 14, 14, 1, OnlyNumber(CNPJ), "CNPJ(MF)");
}

std::unique_ptr<TVexaXmlNode> TNFSeWClass::AddNodeCredencial(std::string_view ID, std::string_view TAG, int16_t min,
                                                            int16_t max, int16_t ocorrencias,
                                                            const std::string& AValor, std::string_view Descricao) {
  // The list sizes are noted before AddNode runs, so that only the messages it appends are masked
  // below and older ones stay as they were.
  const size_t alertas = ListaDeAlertas.size(), erros = ListaDeErros.size();
  // A tag written several times is recorded once.
  if (std::find(ElementosCredenciais.begin(), ElementosCredenciais.end(), TAG) == ElementosCredenciais.end())
    ElementosCredenciais.emplace_back(TAG);
  auto no = AddNode(tcStr, ID, TAG, min, max, ocorrencias, AValor, Descricao, false);
  // Both lists need the pass, since a message about the value may land in either one and could
  // quote it.
  for (auto [lista, desde] : {std::pair{&ListaDeAlertas, alertas}, std::pair{&ListaDeErros, erros}})
    for (size_t i = desde; i < lista->size(); ++i) (*lista)[i] = MascararSegredos((*lista)[i], {AValor});
  return no;
}

std::unique_ptr<TVexaXmlNode> TNFSeWClass::GerarCPFCNPJ(std::string_view CPFCNPJ) {
  auto Result = CreateElement("CpfCnpj");
  const std::string digitos = OnlyNumber(CPFCNPJ);
  // The digit count alone decides: 11 or fewer, even none, go out as Cpf, and 12 or more as Cnpj.
  // The exact lengths are left to the limits passed to AddNode.
  if (digitos.size() > 11)
    Result->AppendChild(AddNode(tcStr, "#34", "Cnpj", 14, 14, 1, digitos, "CNPJ(MF)"));
  else
    Result->AppendChild(AddNode(tcStr, "#34", "Cpf", 11, 11, 1, digitos, "CPF"));
  return Result;
}

std::string TNFSeWClass::ConteudoTxt() const {
  std::string r;
  // The last line gets its CR LF too, and an empty list gives an empty string.
  for (const auto& l : ConteudoTxtLinhas) {
    r += l;
    r += "\r\n";
  }
  return r;
}

std::string TNFSeWClass::QuebraDeLinhaProvedor() const {
  // Without a provider the break text is empty, so TrocarQuebraDeLinha then removes the markers
  // instead of replacing them.
  return FProvider ? FProvider->GetConfigGeral().QuebradeLinha : std::string();
}

std::string TNFSeWClass::TrocarQuebraDeLinha(const std::string& Texto) {
  // An empty marker means there is nothing to look for, so the text passes through unchanged.
  if (MarcaQuebraDeLinha.empty()) return Texto;
  return FastStringReplace(Texto, MarcaQuebraDeLinha, QuebraDeLinhaProvedor(), rfReplaceAll);
}

void TNFSeWClass::ConsolidarVariosItensServicosEmUmSo() {
  if (!NFSe) return;
  auto& Servico = NFSe->Servico;
  const int n = Servico.ItemServico.Count();
  // With no items the service fields filled by other means are kept; going on would overwrite them
  // with zeros and an empty description.
  if (n == 0) return;

  std::string ItemLista;
  double Aliq = 0, AliqPis = 0, AliqCofins = 0, AliqInss = 0, AliqIr = 0, AliqCsll = 0;
  double Deducoes = 0, Servicos = 0, DescCond = 0, DescIncond = 0, Base = 0, Pis = 0, Cofins = 0, Inss = 0,
         Ir = 0, Csll = 0, Iss = 0, IssRetido = 0;
  std::string Texto;
  const std::string quebra = QuebraDeLinhaProvedor();

  for (int i = 0; i < n; ++i) {
    const auto& it = *Servico.ItemServico.Items(i);
    // The code and the rates are assigned, not summed, so the last item decides: items at 2 and 5
    // leave 5. The amounts further down accumulate over all items.
    ItemLista = it.ItemListaServico;
    Aliq = it.Aliquota;
    AliqPis = it.AliqRetPIS;
    AliqCofins = it.AliqRetCOFINS;
    AliqInss = it.AliqRetINSS;
    AliqIr = it.AliqRetIRRF;
    AliqCsll = it.AliqRetCSLL;

    Deducoes += it.ValorDeducoes;
    Servicos += it.ValorTotal;
    DescCond += it.DescontoCondicionado;
    DescIncond += it.DescontoIncondicionado;
    Base += it.BaseCalculo;
    Pis += it.ValorPIS;
    Cofins += it.ValorCOFINS;
    Inss += it.ValorINSS;
    Ir += it.ValorIRRF;
    Csll += it.ValorCSLL;
    Iss += it.ValorISS;
    IssRetido += it.ValorISSRetido;

    switch (FormatoDiscriminacao) {
      case fdTabulado:
        Texto += GerarTabulado(it.Descricao, it.ItemListaServico, it.Quantidade, it.ValorUnitario, it.ValorTotal,
                               it.BaseCalculo, it.Aliquota, it.DescontoIncondicionado);
        break;
      case fdJson:
        // The comma goes before every object but the first, so the brackets added after the loop
        // close a valid JSON array. Tabulated items need no separator, as each carries its own
        // double brackets.
        if (i > 0) Texto += ",";
        Texto += GerarJson(it.Descricao, it.ItemListaServico, it.Quantidade, it.ValorUnitario, it.ValorTotal,
                           it.BaseCalculo, it.Aliquota);
        break;
      default:
        // The break precedes every description, the first included: "A" and "B" with the break
        // text "|" give "|A|B".
        Texto += quebra;
        Texto += it.Descricao;
        break;
    }
  }

  Servico.ItemListaServico = ItemLista;
  auto& v = Servico.Valores;
  v.Aliquota = Aliq;
  v.AliquotaPis = AliqPis;
  v.AliquotaCofins = AliqCofins;
  v.AliquotaInss = AliqInss;
  v.AliquotaIr = AliqIr;
  v.AliquotaCsll = AliqCsll;
  if (FormatoDiscriminacao == fdTabulado)
    Servico.Discriminacao = "{" + Texto + "}";
  else if (FormatoDiscriminacao == fdJson)
    Servico.Discriminacao = "[" + Texto + "]";
  else
    Servico.Discriminacao = Texto;
  v.ValorDeducoes = Deducoes;
  v.ValorServicos = Servicos;
  v.DescontoCondicionado = DescCond;
  v.DescontoIncondicionado = DescIncond;
  v.BaseCalculo = Base;
  v.ValorPis = Pis;
  v.ValorCofins = Cofins;
  v.ValorInss = Inss;
  v.ValorIr = Ir;
  v.ValorCsll = Csll;
  v.ValorIss = Iss;
  v.ValorIssRetido = IssRetido;
}

std::string TNFSeWClass::GerarTabulado(std::string_view xDescricao, std::string_view xCodigoItem,
                                       double aQuantidade, double aValorUnitario, double aValorServico,
                                       double aBaseCalculo, double aAliquota, double aDescontoIncondicionado) {
  // The separator comes from the writer's options, so the amounts in this text follow the same
  // setting as the writer.
  const char dc = Opcoes().DecimalChar;
  std::string r = "[[Descricao=";
  r += xDescricao;
  r += "][ItemServico=";
  r += xCodigoItem;
  r += "][Quantidade=" + FloatToString(aQuantidade, dc);
  r += "][ValorUnitario=" + FloatToString(aValorUnitario, dc);
  r += "][ValorServico=" + FloatToString(aValorServico, dc);
  r += "][ValorBaseCalculo=" + FloatToString(aBaseCalculo, dc);
  r += "][Aliquota=" + FloatToString(aAliquota, dc);
  r += "][DescontoIncondicionado=" + FloatToString(aDescontoIncondicionado, dc);
  r += "]]";
  return r;
}

std::string TNFSeWClass::GerarJson(std::string_view xDescricao, std::string_view xCodigoItem, double aQuantidade,
                                   double aValorUnitario, double aValorServico, double aBaseCalculo,
                                   double aAliquota) {
  // Unlike the tabulated form, the object carries no unconditional discount.
  TVexaJSONObject o;
  o.AddPair("Descricao", xDescricao);
  o.AddPair("ItemServico", xCodigoItem);
  o.AddPair("ValorUnitario", aValorUnitario);
  o.AddPair("Quantidade", aQuantidade);
  o.AddPair("ValorServico", aValorServico);
  o.AddPair("ValorBaseCalculo", aBaseCalculo);
  o.AddPair("Aliquota", aAliquota);
  return o.ToJSON();
}

std::string TNFSeWClass::NormatizarItemServico(std::string_view Codigo) {
  if (LengthNativeString(Codigo) > 5) return std::string(Codigo);
  const std::string digitos = OnlyNumber(Codigo);
  // Working through a number drops or restores leading zeros, so "107", "1.07" and "0107" all
  // become "0107" and then "01.07". A code without digits counts as 0 and gives "00.00".
  const int64_t n = digitos.empty() ? 0 : StrToInt64Def(digitos, 0);
  const std::string s = IntToStrZero(n, 4);
  return s.substr(0, 2) + "." + s.substr(2, 2);
}

std::string TNFSeWClass::FormatarItemServico(std::string_view Codigo, TFormatoItemListaServico Formato) {
  // For the code "107" the formats give: filsComFormatacao "01.07", filsSemFormatacao "0107",
  // filsComFormatacaoSemZeroEsquerda "1.07", filsSemFormatacaoSemZeroEsquerda "107".
  // filsNaoSeAplica returns before normalising, so the code stays exactly as given.
  if (Formato == filsNaoSeAplica) return std::string(Codigo);
  const std::string item = NormatizarItemServico(Codigo);
  switch (Formato) {
    case filsSemFormatacao:
      return OnlyNumber(item);
    case filsComFormatacaoSemZeroEsquerda:
      // Copy counts from 1, so this skips the single leading zero and takes the four characters
      // after it; "14.01" has none and stays whole.
      return (!item.empty() && item[0] == '0') ? Copy(item, 2, 4) : item;
    case filsSemFormatacaoSemZeroEsquerda: {
      const std::string d = OnlyNumber(item);
      return (!d.empty() && d[0] == '0') ? Copy(d, 2, 4) : d;
    }
    default:
      return item;
  }
}

double TNFSeWClass::NormatizarAliquota(double Aliquota, bool DivPor100) {
  // 0.05 becomes 5 and 5 stays 5; with DivPor100 both end as 0.05. The limit is 1 itself, which
  // already counts as a percentage, while 0.5 is read as a fraction and becomes 50.
  double r = Aliquota < 1 ? Aliquota * 100 : Aliquota;
  if (DivPor100) r /= 100;
  return r;
}

std::string ObterNomeMunicipioCatalogo(const TCatalogoNFSe* ACatalogo, int ACodigoMunicipio, std::string& xUF) {
  // Cleared before the catalogue test, so the caller never keeps the state of an earlier lookup.
  xUF.clear();
  if (!ACatalogo) return {};
  const std::string secao = std::to_string(ACodigoMunicipio);
  xUF = ACatalogo->ReadString(secao, "UF", "");
  return ACatalogo->ReadString(secao, "Nome", "");
}

int ObterCodigoMunicipioCatalogo(const TCatalogoNFSe* ACatalogo, std::string_view ANome, std::string_view AUF) {
  const std::string nome = TiraAcentos(Trim(ANome));
  const std::string uf = Trim(AUF);
  // A blank name would otherwise match a section of that state with no "Nome" key, because a
  // missing key reads as an empty string.
  if (!ACatalogo || nome.empty() || uf.empty()) return 0;
  // Nine digits at most keep the code within int for std::stoi, and the digit test skips sections
  // that are not municipalities. The first match in section order is returned.
  for (const std::string& secao : ACatalogo->Sections()) {
    // The municipalities' sections are named by their code.
    if (secao.empty() || secao.size() > 9 || OnlyNumber(secao) != secao) continue;
    if (SameText(ACatalogo->ReadString(secao, "UF", ""), uf) &&
        SameText(TiraAcentos(ACatalogo->ReadString(secao, "Nome", "")), nome))
      return std::stoi(secao);
  }
  return 0;
}

std::string TNFSeWClass::ObterNomeMunicipioUF(int ACodigoMunicipio, std::string& xUF) const {
  return ObterNomeMunicipioCatalogo(IniParams, ACodigoMunicipio, xUF);
}

std::string TNFSeWClass::ObterNomeArquivo() {
  // The ID "Rps_12A" gives "12.xml": the prefix and the letters of the series drop out, while a
  // numeric series stays, so number 12 with series 1 gives "121.xml". Without an invoice the name
  // is just ".xml".
  return (NFSe ? OnlyNumber(NFSe->InfID.ID) : std::string()) + ".xml";
}

}  // namespace vexa
