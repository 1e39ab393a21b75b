/*
 * Builds one RPS as a flat "Rps" document by appending one block after another in a fixed order.
 * Each helper reads the invoice, returns a detached node and leaves the appending to GerarXml,
 * except that the service blocks also add their totals to a shared sum. The block of values writes
 * that sum, so it must be built after the services. Codes that depend on the city are asked of the
 * provider, while sizes and occurrences are passed to AddNode with each field.
 */
#include "CTA.GravarXml.hpp"

#include <cmath>
#include <string>

#include "VexaNFSeXClass.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Occurrences of AddNode: written even when empty, or only when filled.
constexpr int16_t kSempre = 1;
constexpr int16_t kPreenchido = 0;
constexpr const char* kID = "#1";

// "1" for a company, "2" for a person, empty for a taker without identification.
std::string TipoTomador(TTipoPessoa ATipo) {
  // An empty result is still written, as an empty "Tipo", because GerarTomador asks for that field
  // with kSempre.
  switch (ATipo) {
    case tpPJdoMunicipio:
    case tpPJforaMunicipio:
    case tpPJforaPais:
      return "1";
    case tpPF:
      return "2";
    default:
      return {};
  }
}

}  // namespace

bool TNFSeW_CTA200::GerarXml() {
  // The helpers below use the invoice and the provider without testing them again, so this check
  // must stay ahead of them.
  if (!NFSe || !FPAOwner()) throw EVexaNFSeException("TNFSeW_CTA200.GerarXml: NFSe ou provedor não informado");
  Configuracao();
  // Alerts and document are cleared so that a writer used twice does not carry over anything from
  // the earlier RPS.
  ListaDeAlertas.clear();
  Document().Clear();

  // The document owns the root and n merely points to it. The helpers return unique_ptr nodes,
  // whose ownership passes to the tree on AppendChild.
  TVexaXmlNode* n = Document().SetRootElement(CreateElement("Rps"));
  n->AppendChild(GerarIdentificacaoRps());

  // GerarServico adds to this sum, so without the reset a second run would include the totals of
  // the first.
  FpValorTotalDosServicos = 0;
  const auto& itens = NFSe->Servico.ItemServico;
  // The loop runs over the blocks of the layout, not over the items. With two items, Servico1 and
  // Servico2 are filled and Servico3 to Servico5 get a null item; with seven, items six and seven
  // are never read.
  for (int i = 0; i < kMaxServicos; ++i) n->AppendChild(GerarServico(i + 1, i < itens.Count() ? itens[i] : nullptr));
  // Given once for the whole invoice, however many items are beyond the limit.
  if (itens.Count() > kMaxServicos)
    wAlerta("#", "Servico", "", "Número de ocorrências maior que o máximo permitido - Máximo " +
                                    std::to_string(kMaxServicos));

  // Must follow the loop above: it writes the sum that the service blocks have built up.
  n->AppendChild(GerarValores());
  n->AppendChild(GerarInformacoes());
  n->AppendChild(GerarValoresRetencoes());
  n->AppendChild(AddNode(tcStr, kID, "Observacoes", 1, 190, kSempre, NFSe->OutrasInformacoes, "Observações"));
  n->AppendChild(GerarTomador());
  n->AppendChild(GerarEndereco());
  return true;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_CTA200::GerarIdentificacaoRps() {
  const TNFSe& f = *NFSe;
  auto n = CreateElement("IdentificacaoRps");
  // Letters and punctuation are dropped, so a number such as "A-12" is written as "12".
  n->AppendChild(AddNode(tcStr, kID, "Numero", 1, 15, kSempre, OnlyNumber(f.IdentificacaoRps.Numero), "Número do RPS"));
  n->AppendChild(AddNode(tcDatHor, kID, "DataDeEmissao", 19, 19, kSempre, f.DataEmissaoRps, "Data de emissão"));
  // Month and year of the date itself, whatever the machine's date format.
  const std::string competencia = f.Competencia == 0 ? std::string() : FormatDateTime("mm-yyyy", f.Competencia);
  // An invoice without a competence (date 0) gives an empty text here instead of the zero date
  // formatted. A filled one has seven characters, two for the month, a hyphen and four for the
  // year, which is the exact size asked for.
  n->AppendChild(AddNode(tcStr, kID, "Competencia", 7, 7, kSempre, competencia, "Competência"));
  n->AppendChild(
      AddNode(tcStr, kID, "LocalDaPrestacao", 7, 7, kSempre, f.Servico.CodigoMunicipio, "Local da prestação"));
  n->AppendChild(AddNode(tcInt, kID, "LocalDoRecolhimento", 7, 7, kSempre, f.Servico.MunicipioIncidencia,
                         "Local do recolhimento"));
  n->AppendChild(AddNode(tcStr, kID, "CodigoDaObra", 6, 6, kSempre, f.ConstrucaoCivil.CodigoObra, "Código da obra"));
  // The provider's table gives the code. Several kinds of taxation share one code there, so the
  // written value does not tell them apart.
  n->AppendChild(AddNode(tcStr, kID, "TipoDeTributacao", 1, 1, kSempre,
                         FPAOwner()->TipoTributacaoRPSToStr(f.TipoTributacaoRPS), "Tipo de tributação"));
  return n;
}

// Besides building the block, adds its total to FpValorTotalDosServicos, so calling it twice for
// one item would count that item twice. A null item takes part with quantity and price 0 and
// leaves the sum as it was.
std::unique_ptr<TVexaXmlNode> TNFSeW_CTA200::GerarServico(int ANumero, const TItemServicoCollectionItem* AItem) {
  const double quantidade = AItem ? AItem->Quantidade : 0;
  const double unitario = AItem ? AItem->ValorUnitario : 0;
  const double total = quantidade * unitario;
  // The sum takes the product before any rounding to two decimals. A quantity of 2.5 at 10.00 adds
  // 25.00, although the block shows the quantity 3.
  FpValorTotalDosServicos += total;

  // The layout holds whole quantities: a fraction is rounded, never written as 0.
  const double inteira = std::round(quantidade);
  // std::round takes halves away from zero, so 2.5 becomes 3, while 0.4 becomes 0. Whole
  // quantities compare equal and give no alert.
  if (inteira != quantidade)
    wAlerta(kID, "QuantidadeDoItem", "Quantidade do item",
            "Quantidade fracionária arredondada: o leiaute aceita somente quantidades inteiras [" +
                FloatToString(quantidade, '.', "0.####") + "]");

  auto n = CreateElement("Servico" + std::to_string(ANumero));
  // The cast comes after the rounding; casting the quantity itself would cut the fraction off and
  // turn 2.9 into 2.
  n->AppendChild(AddNode(tcInt, kID, "QuantidadeDoItem", 1, 10, kSempre, static_cast<long long>(inteira),
                         "Quantidade do item"));
  n->AppendChild(
      AddNode(tcStr, kID, "DescritivoDoItem", 1, 60, kSempre, AItem ? AItem->Descricao : "", "Descrição do item"));
  n->AppendChild(AddNode(tcDe2, kID, "ValorUnitarioDoItem", 1, 15, kSempre, unitario, "Valor unitário do item"));
  n->AppendChild(AddNode(tcDe2, kID, "ValorTotalDoItem", 1, 15, kSempre, total, "Valor total do item"));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_CTA200::GerarValores() {
  const auto& v = NFSe->Servico.Valores;
  // The tax load as a percentage of the net value: taxes of 150.00 on a net value of 1000.00 give
  // 15.00. The test avoids a division by zero, and a net value of zero or less yields 0.
  const double carga = v.ValorLiquidoNfse > 0 ? v.ValorTotalTributos / v.ValorLiquidoNfse * 100 : 0;
  auto n = CreateElement("Valores");
  // Comes from the written service blocks and not from a total held by the invoice, so it agrees
  // with the items shown, leaving out those beyond the fifth.
  n->AppendChild(AddNode(tcDe2, kID, "ValorTotalDosServicos", 1, 15, kSempre, FpValorTotalDosServicos,
                         "Valor total dos serviços"));
  n->AppendChild(AddNode(tcDe2, kID, "ValorDeducoes", 1, 15, kSempre, v.ValorDeducoes, "Valor das deduções"));
  n->AppendChild(AddNode(tcDe2, kID, "DescontoIncondicionado", 1, 15, kSempre, v.DescontoIncondicionado,
                         "Desconto incondicionado"));
  n->AppendChild(
      AddNode(tcDe2, kID, "DescontoCondicionado", 1, 15, kSempre, v.DescontoCondicionado, "Desconto condicionado"));
  n->AppendChild(AddNode(tcDe2, kID, "BaseDeCalculoDoISS", 1, 15, kSempre, v.BaseCalculo, "Base de cálculo do ISS"));
  n->AppendChild(AddNode(tcDe2, kID, "Aliquota", 1, 5, kSempre, v.Aliquota, "Alíquota"));
  n->AppendChild(AddNode(tcDe2, kID, "ValorIss", 1, 15, kSempre, v.ValorIss, "Valor do ISS"));
  n->AppendChild(AddNode(tcDe2, kID, "ValorLiquidoNota", 1, 15, kSempre, v.ValorLiquidoNfse, "Valor líquido da nota"));
  n->AppendChild(AddNode(tcDe2, kID, "CargaTributariaTotal", 1, 15, kSempre, carga, "Carga tributária total"));
  n->AppendChild(AddNode(tcDe2, kID, "ValorCargaTributariaTotal", 1, 15, kSempre, v.ValorTotalTributos,
                         "Valor da carga tributária total"));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_CTA200::GerarInformacoes() {
  const auto& s = NFSe->Servico;
  IVexaNFSeXProvider& p = *FPAOwner();
  auto n = CreateElement("Informacoes");
  // The provider turns both enumerations of this block into the service's codes; the writer holds
  // no table for them.
  n->AppendChild(
      AddNode(tcStr, kID, "IssRetido", 1, 1, kSempre, p.SituacaoTributariaToStr(s.Valores.IssRetido), "ISS retido"));
  n->AppendChild(AddNode(tcStr, kID, "ResponsavelRecolhimento", 1, 1, kSempre,
                         p.ResponsavelRetencaoToStr(s.ResponsavelRetencao), "Responsável pelo recolhimento"));
  // The one field of this block whose occurrence and format come from settings of the writer, so
  // both can be changed without touching this code.
  n->AppendChild(AddNode(tcStr, kID, "ItemListaServico", 1, 8, static_cast<int16_t>(NrOcorrItemListaServico),
                         FormatarItemServico(s.ItemListaServico, FormatoItemListaServico), "Item da lista de serviço"));
  n->AppendChild(
      AddNode(tcStr, kID, "ClassificacaoCNAE", 1, 9, kSempre, OnlyNumber(s.CodigoCnae), "Classificação CNAE"));
  n->AppendChild(AddNode(tcStr, kID, "CodigoTributacaoMunicipio", 1, 20, kSempre, s.CodigoTributacaoMunicipio,
                         "Código de tributação do município"));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_CTA200::GerarValoresRetencoes() {
  const auto& v = NFSe->Servico.Valores;
  auto n = CreateElement("ValoresRetencoes");
  // A table keeps tag and value side by side. The order of its rows is the order of the elements
  // in the document, so a new row has to go where the layout expects it.
  const struct {
    const char* Tag;
    double Valor;
  } campos[] = {{"AliquotaPIS", v.AliquotaPis},   {"ValorPIS", v.ValorPis},       {"AliquotaCOFINS", v.AliquotaCofins},
                {"ValorCOFINS", v.ValorCofins},   {"AliquotaCSLL", v.AliquotaCsll}, {"ValorCSLL", v.ValorCsll},
                {"BaseCalculoINSS", v.BaseCalculo}, {"AliquotaINSS", v.AliquotaInss}, {"ValorINSS", v.ValorInss},
                {"AliquotaIR", v.AliquotaIr},     {"ValorIR", v.ValorIr}};
  // All rows share one format: two decimals, written even when the value is 0.
  for (const auto& c : campos) n->AppendChild(AddNode(tcDe2, kID, c.Tag, 1, 15, kSempre, c.Valor));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_CTA200::GerarTomador() {
  const auto& t = NFSe->Tomador;
  const auto& id = t.IdentificacaoTomador;
  auto n = CreateElement("Tomador");
  n->AppendChild(AddNode(tcStr, kID, "Tipo", 1, 1, kSempre, TipoTomador(id.Tipo), "Tipo do tomador"));
  n->AppendChild(AddNode(tcStr, kID, "CpfCnpj", 1, 14, kSempre, id.CpfCnpj, "CPF/CNPJ do tomador"));
  n->AppendChild(AddNode(tcStr, kID, "InscricaoMunicipal", 1, 15, kSempre, id.InscricaoMunicipal,
                         "Inscrição municipal do tomador"));
  n->AppendChild(AddNode(tcStr, kID, "InscricaoEstadual", 1, 20, kSempre, id.InscricaoEstadual,
                         "Inscrição estadual do tomador"));
  // Unlike the rest of the document, this field is left out when empty, since kPreenchido asks for
  // it only when filled.
  n->AppendChild(AddNode(tcStr, kID, "RazaoSocial", 1, 115, kPreenchido, t.RazaoSocial, "Razão social do tomador"));
  return n;
}

// The taker's address is a block beside "Tomador", not inside it, and it also carries the phone
// and e-mail from the taker's contact.
std::unique_ptr<TVexaXmlNode> TNFSeW_CTA200::GerarEndereco() {
  const auto& t = NFSe->Tomador;
  const auto& e = t.Endereco;
  auto n = CreateElement("Endereco");
  n->AppendChild(AddNode(tcStr, kID, "TipoLogradouro", 1, 50, kSempre, e.TipoLogradouro, "Tipo do logradouro"));
  n->AppendChild(AddNode(tcStr, kID, "Logradouro", 1, 125, kSempre, e.Endereco, "Logradouro"));
  n->AppendChild(AddNode(tcStr, kID, "Numero", 1, 10, kSempre, e.Numero, "Número"));
  n->AppendChild(AddNode(tcStr, kID, "Complemento", 1, 60, kSempre, e.Complemento, "Complemento"));
  n->AppendChild(AddNode(tcStr, kID, "Bairro", 1, 60, kSempre, e.Bairro, "Bairro"));
  n->AppendChild(
      AddNode(tcStr, kID, "CodigoMunicipio", 7, 7, kSempre, OnlyNumber(e.CodigoMunicipio), "Código do município"));
  n->AppendChild(AddNode(tcStr, kID, "Uf", 2, 2, kSempre, e.UF, "UF"));
  n->AppendChild(AddNode(tcInt, kID, "CodigoPais", 4, 4, kSempre, e.CodigoPais, "Código do país"));
  // Stored punctuation is dropped before the size is checked: "12345-678" becomes the eight digits
  // "12345678".
  n->AppendChild(AddNode(tcStr, kID, "Cep", 8, 8, kSempre, OnlyNumber(e.CEP), "CEP"));
  n->AppendChild(AddNode(tcStr, kID, "TelefoneContatoTomador", 1, 11, kSempre, OnlyNumber(t.Contato.Telefone),
                         "Telefone do tomador"));
  n->AppendChild(AddNode(tcStr, kID, "EmailTomador", 1, 80, kSempre, t.Contato.Email, "E-mail do tomador"));
  return n;
}

}  // namespace vexa
