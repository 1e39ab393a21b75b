/*
 * Lays out and fills a NFS-e printout on a page built from report bands. The constructor creates
 * the bands and then their controls, and each band gets a BeforePrint handler that copies the
 * current data into those controls when the band is about to print. The data comes from two shared
 * objects: the invoice (fpNFSe) and the printout's settings (fpDANFSe). The handlers hold
 * references to controls owned by the bands, so a control must live as long as its band. Bands
 * whose content varies in size recompute their height or expand while printing.
 */
#include "VexaNFSeXDANFSeRLSimplISS.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "VexaClock.hpp"
#include "VexaDFeReportAjustes.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXDANFSeRLClass.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaReportEngine.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaValidador.hpp"

namespace vexa {

using report::TAlign;
using report::TBand;
using report::TBandType;
using report::TImage;
using report::TLabel;
using report::TMemo;
using report::TVAlign;

namespace {

// Height of the values band with and without the construction codes, and the
// design height of the service classification memo (two and a half times taller
// once it holds a classification).
constexpr double kValoresComObra = 272;
constexpr double kValoresSemObra = 240;
constexpr double kAlturaClassificacao = 12;
// The discrimination block: the caption (and the banner, when there is one) in the
// column header, then the text, together as tall as the design's 206 pixels.
constexpr double kCabecalhoDiscriminacao = 16;
constexpr double kCabecalhoComFaixa = 40;
// The text's share is measured against the taller column header: 206 - 40 = 166. Without the
// banner the header shrinks to 16 and this height stays, so the block starts at 182 instead of
// 206.
constexpr double kDiscriminacao = 206 - kCabecalhoComFaixa;
// A name field's own line, and what each further line of a long name adds.
constexpr double kAlturaNome = 14;
constexpr double kLinhaNome = 13;

// A name field that takes as many lines as its name needs, breaking between words,
// in its own size: the band's controls below the field's first line move down by
// the lines the name adds and the band grows by as much. Made once the band holds
// all its controls.
class TNomeEmLinhas {
public:
  // Remembers the band's design height and the design Top of each control that has to move, before
  // any name is written. Half a line is the tolerance: with the name at 15 the limit is 21.5, so a
  // caption at 16 stays where it is and a field at 28 is recorded.
  TNomeEmLinhas(TBand& ABanda, TMemo& ANome) : FBanda(&ABanda), FNome(&ANome), FAlturaBanda(ABanda.Height) {
    ANome.AutoSize = true;
    // Below the first line: not the captions and fields beside the name.
    for (const auto& c : ABanda.Controls())
      if (c->Top > ANome.Top + kLinhaNome / 2) FAbaixo.emplace_back(c.get(), c->Top);
  }

  // Can run any number of times, because positions and heights are computed from the recorded
  // design values and not from the current ones. A short name after a long one therefore brings
  // the layout back.
  void Escrever(const std::string& ANome) const {
    // The name is cut at its blanks and the parts are joined again into lines that fit the field's
    // width in its font. The line breaks in the result are what the next step counts.
    const std::string linhas = report::FitPartsToWidth(Split(' ', Trim(ANome)), " ", FNome->Font, FNome->Width);
    // Only breaks are counted, so a one-line name adds nothing. A name on three lines has two
    // breaks: 13 * 2 = 26, which makes the field 14 + 26 = 40 tall and turns a band of 96 into
    // 122.
    const double extra = kLinhaNome * static_cast<double>(std::count(linhas.begin(), linhas.end(), '\n'));
    FNome->Text = linhas;
    FNome->Height = kAlturaNome + extra;
    for (const auto& [controle, topo] : FAbaixo) controle->Top = topo + extra;
    FBanda->Height = FAlturaBanda + extra;
  }

private:
  // Pointers to controls the band owns; this object frees nothing. Copying it copies the pointers
  // and the design measures, which is what lets a handler keep its own copy.
  TBand* FBanda;
  TMemo* FNome;
  double FAlturaBanda;
  // Each control to be moved, with its Top as designed.
  std::vector<std::pair<report::TControl*, double>> FAbaixo;
};

}  // namespace

// CriarBandas has to run first: the methods called after it look their band up by name and
// dereference the result without a check. The heights given here are starting values, and the
// handlers of several bands replace them at print time.
TfrlXDANFSeRLSimplISS::TfrlXDANFSeRLSimplISS() {
  // The discrimination prints once, in the detail band, going on over the pages it
  // needs; the column header above it repeats only its caption and the banner. The
  // item table's heading opens its rows, which come after the discrimination.
  CriarBandas({
      {"rlbCabecalho", TBandType::PageHeader, 97},
      {"rlbPrestador", TBandType::Title, 96},
      {"rlbTomador", TBandType::Title, 92},
      {"rlbHeaderItens", TBandType::ColumnHeader, kCabecalhoDiscriminacao},
      {"rlbItens", TBandType::Detail, kDiscriminacao},
      {"rlbHeaderItensDetalhado", TBandType::ColumnHeader, 18, true},
      {"rlbItensServico", TBandType::Detail, 18, true},
      {"rlbISSQN", TBandType::Summary, 274},
      {"rbOutrasInformacoes", TBandType::Summary, 19},
      {"rlbCanhoto", TBandType::Summary, 73},
  });
  CriarCabecalho();
  CriarPrestador();
  CriarTomador();
  CriarItens();
  CriarValores();
  CriarOutrasInformacoes();
  CriarCanhoto();
}

// Also false while no printout is attached, so it can be asked before fpDANFSe is set.
bool TfrlXDANFSeRLSimplISS::DetalharItens() const { return fpDANFSe && fpDANFSe->DetalharServico; }

// The inherited step runs first so that the visibility set here is the one that stands, whatever
// that step chose for the band.
void TfrlXDANFSeRLSimplISS::RLNFSeBeforePrint(bool& PrintIt) {
  TfrlXDANFSeRL::RLNFSeBeforePrint(PrintIt);
  // The discrimination prints above the item table as well.
  RLNFSe.FindBand("rlbItens")->Visible = true;
}

// Any value other than the three listed gives an empty string, which leaves the field blank next
// to its caption.
std::string TfrlXDANFSeRLSimplISS::Recolhimento(TnfseSituacaoTributaria AIssRetido) {
  switch (AIssRetido) {
    case stRetencao:
      return "Com Retenção";
    case stNormal:
      return "Sem Retenção";
    case stSubstituicao:
      return "Substituição";
    default:
      return "";
  }
}

// The invoice's own text wins and the printout's text is only a substitute for it, while the
// complementary information is added in either case. With "A" on the invoice, "B" on the printout
// and "C" as complement the result is "A", a line break, "C". With none of them it is empty.
std::string TfrlXDANFSeRLSimplISS::Observacoes() const {
  std::string r;
  // Puts the break before each text except the first, so the result neither begins nor ends with a
  // separator of its own.
  auto linha = [&r](const std::string& s) { r += (r.empty() ? "" : "\n") + s; };
  if (!fpNFSe->OutrasInformacoes.empty())
    linha(ComQuebras(fpNFSe->OutrasInformacoes));
  else if (!fpDANFSe->OutrasInformacaoesImp.empty())
    linha(ComQuebras(fpDANFSe->OutrasInformacaoesImp));
  if (!fpNFSe->InformacoesComplementares.empty()) linha(ComQuebras(fpNFSe->InformacoesComplementares));
  return r;
}

void TfrlXDANFSeRLSimplISS::CriarCabecalho() {
  // Creates the title, the number with its caption and the page count, which the lines below look
  // up by name and rearrange. It must therefore come before them, and those names must stay as
  // they are.
  CriarIdentificacao("NOTA FISCAL DE SERVIÇOS ELETRÔNICA - NFS-E", "Número da Nota Fiscal", true);
  TBand& b = *RLNFSe.FindBand("rlbCabecalho");
  b.Borders.All(true);
  // The cast is unchecked: the control with this name has to be a TMemo.
  auto& titulo = static_cast<TMemo&>(*b.Find("rlmTitulo"));
  titulo.SetBounds(130, 77, 455, 18);
  titulo.Font.Size = 10;
  b.Find("rllNumNF0Legenda")->SetBounds(594, 2, 154, 12);
  b.Find("rllNumNF0")->SetBounds(594, 13, 154, 18);
  // The page count goes to the values band.
  b.Find("rliPagina")->Visible = false;

  TImage& logo = Criar<TImage>(b, "rliLogo", 4, 4, 120, 88);
  logo.Stretch = logo.Scaled = logo.Center = true;
  TMemo& prefeitura = Criar<TMemo>(b, "rlmPrefeitura", 130, 4, 455, 70, 10, true);
  prefeitura.Alignment = TAlign::Center;
  prefeitura.Layout = TVAlign::Middle;

  Linha(b, 590, 0, 0, 97);
  Linha(b, 590, 33, 162, 0);
  // The series is a fixed text set once here; the handler below doesn't touch it and nothing is
  // read from the invoice.
  Campo(b, "Série:", 594, 36, 30, "rllSerie", 120, true).Valor.Text = "E";
  TLabel& emissao = Campo(b, "Data Emissão:", 594, 52, 62, "rllEmissao", 90, true).Valor;
  Legenda(b, "Certificação:", 594, 68, 154);
  TLabel& certificacao = Criar<TLabel>(b, "rllCodVerificacao", 594, 79, 154, 14, 8, true);

  // The band may already have a handler from CriarIdentificacao. It is kept and called first by
  // the new one, since assigning BeforePrint would otherwise drop what it fills in.
  auto identificacao = b.BeforePrint;
  b.BeforePrint = [=, this, &logo, &prefeitura, &emissao, &certificacao](TBand& ABanda, bool& PrintIt) {
    if (identificacao) identificacao(ABanda, PrintIt);
    TDFeReportAjustes::CarregarLogo(logo, fpDANFSe->Logo);
    prefeitura.Text = ComQuebras(fpDANFSe->Prefeitura);
    // Runs after the logo is loaded because it works on that image. When it reports that the logo
    // was expanded, the municipality's text is hidden, as the logo then takes over its space;
    // otherwise the text shows beside the logo.
    prefeitura.Visible = !ExpandirLogo(logo, 15, 9, 580, 60);
    emissao.Text = FormatDateTime("dd/mm/yyyy hh:nn", fpNFSe->DataEmissao);
    certificacao.Text = fpNFSe->CodigoVerificacao;
  };
}

// Everything in this band comes from the provider settings of the printout, not from the invoice.
// The right-hand fields start at 545, just past the name field, which ends at 164 + 376 = 540.
void TfrlXDANFSeRLSimplISS::CriarPrestador() {
  TBand& b = *RLNFSe.FindBand("rlbPrestador");
  b.Borders.All(true);
  Legenda(b, "DADOS DO PRESTADOR", 0, 1, kLargura, 8, true, TAlign::Center);
  TImage& logo = Criar<TImage>(b, "rliPrestLogo", 6, 15, 88, 62);
  logo.Stretch = logo.Scaled = logo.Center = true;
  // Names and address beside the logo, the registrations on the right; the
  // complement, municipality and UF, then the e-mail, across the band below them.
  Legenda(b, "Razão Social:", 100, 16, 62);
  TMemo& nomeEmLinhas = Criar<TMemo>(b, "rllPrestNome", 164, 15, 376, kAlturaNome, 8, true);
  TLabel& fantasia = Campo(b, "Nome Fantasia:", 100, 28, 68, "rllPrestFantasia", 370).Valor;
  Legenda(b, "Endereço:", 100, 42, 45);
  TMemo& endereco = Criar<TMemo>(b, "rllPrestEndereco", 147, 41, 393, 26);
  TLabel& cnpj = Campo(b, "CPF/CNPJ:", 545, 15, 48, "rllPrestCNPJ", 155).Valor;
  TLabel& im = Campo(b, "Insc. Municipal:", 545, 28, 72, "rllPrestInscMunicipal", 131).Valor;
  TLabel& ie = Campo(b, "Insc. Estadual:", 545, 41, 68, "rllPrestInscEstadual", 135).Valor;
  TLabel& fone = Campo(b, "Telefone:", 545, 54, 42, "rllPrestFone", 161).Valor;
  TLabel& complemento = Campo(b, "Compl.:", 100, 67, 35, "rllPrestComplemento", 308).Valor;
  TLabel& municipio = Campo(b, "Município:", 450, 67, 47, "rllPrestMunicipio", 191).Valor;
  TLabel& uf = Campo(b, "UF:", 700, 67, 16, "rllPrestUF", 30).Valor;
  TLabel& email = Campo(b, "E-mail:", 100, 80, 33, "rllPrestEmail", 613).Valor;
  // Has to follow the last control of the band: one created later would not be recorded and would
  // stay in place under a name of several lines.
  const TNomeEmLinhas nome(b, nomeEmLinhas);

  // The name helper is captured by value because the local object ends with this method, while the
  // labels are captured by reference because the band keeps them.
  b.BeforePrint = [this, &logo, nome, &fantasia, &endereco, &complemento, &municipio, &uf, &cnpj, &im, &ie, &fone,
                   &email](TBand&, bool&) {
    const TPrestadorConfig& p = fpDANFSe->Prestador();
    TDFeReportAjustes::CarregarLogo(logo, p.Logo);
    nome.Escrever(p.RazaoSocial);
    fantasia.Text = p.NomeFantasia;
    // Street and number, then district and CEP, each line whole.
    endereco.Text = Juntar({Juntar({p.Endereco, p.Numero}, ", "), EnderecoNacional("", "", p.Bairro, p.CEP)}, "\n");
    complemento.Text = p.Complemento;
    municipio.Text = p.Municipio;
    uf.Text = p.UF;
    cnpj.Text = FormatarCNPJouCPF(p.CNPJ);
    im.Text = p.InscricaoMunicipal;
    ie.Text = p.InscricaoEstadual;
    // A blank number is not passed to the formatter, so the field stays empty. The taker's
    // telephone follows the same rule.
    fone.Text = Trim(p.Fone).empty() ? std::string() : FormatarFone(p.Fone);
    email.Text = p.EMail;
  };
}

// The band mixes two sources. Name, identification and CEP come from the invoice; registrations,
// complement, telephone and e-mail come from the taker settings of the printout; the address line
// chooses between the two.
void TfrlXDANFSeRLSimplISS::CriarTomador() {
  TBand& b = *RLNFSe.FindBand("rlbTomador");
  b.Borders.All(true);
  Legenda(b, "DADOS DO TOMADOR", 0, 1, kLargura, 8, true, TAlign::Center);
  Legenda(b, "Razão Social:", 6, 17, 62);
  TMemo& nomeEmLinhas = Criar<TMemo>(b, "rllTomaNome", 70, 16, 470, kAlturaNome, 8, true);
  // The pair is kept whole, not just its value, because the caption is rewritten at print time
  // too. It can be const and captured by copy since its members refer to the labels: changing
  // their text doesn't change the pair.
  const TCampo cnpj = Campo(b, "CPF/CNPJ:", 545, 16, 48, "rllTomaCNPJ", 155);
  cnpj.Legenda.Name = "lbIdentificacao";
  TLabel& endereco = Campo(b, "Endereço:", 6, 31, 45, "rllTomaEndereco", 695).Valor;
  TLabel& complemento = Campo(b, "Compl.:", 6, 46, 35, "rllTomaComplemento", 399).Valor;
  TLabel& municipio = Campo(b, "Município:", 450, 46, 47, "rllTomaMunicipio", 191).Valor;
  TLabel& uf = Campo(b, "UF:", 700, 46, 16, "rllTomaUF", 30).Valor;
  TLabel& im = Campo(b, "Insc. Municipal:", 6, 61, 72, "rllTomaInscMunicipal", 160).Valor;
  TLabel& ie = Campo(b, "Insc. Estadual:", 250, 61, 68, "rllTomaInscEstadual", 170).Valor;
  TLabel& fone = Campo(b, "Telefone:", 500, 61, 42, "rllTomaTelefone", 204).Valor;
  TLabel& email = Campo(b, "E-mail:", 6, 76, 33, "rllTomaEmail", 707).Valor;
  const TNomeEmLinhas nome(b, nomeEmLinhas);

  b.BeforePrint = [=, this, &endereco, &im, &complemento, &municipio, &uf, &ie, &fone, &email](TBand&, bool&) {
    const TTomadorConfig& t = fpDANFSe->TomadorImpresso();
    const TEndereco& e = fpNFSe->Tomador.Endereco;
    nome.Escrever(fpNFSe->Tomador.RazaoSocial);
    // IdentificacaoTomador returns caption and value together, and std::tie assigns both, so the
    // caption matches the kind of identification printed.
    std::tie(cnpj.Legenda.Text, cnpj.Valor.Text) = IdentificacaoTomador(*fpNFSe);
    // With an address on the invoice its street, number, district and CEP; without,
    // the printout's own taker address. There is no form for a taker abroad.
    endereco.Text = Trim(e.Endereco).empty() ? EnderecoNacional(t.Endereco, "", "", e.CEP)
                                             : EnderecoNacional(e.Endereco, e.Numero, e.Bairro, e.CEP);
    im.Text = t.InscricaoMunicipal;
    ie.Text = t.InscricaoEstadual;
    complemento.Text = t.Complemento;
    // Municipality and UF are also obtained as one pair, which keeps the two fields from mixing
    // sources here.
    std::tie(municipio.Text, uf.Text) = MunicipioTomador();
    fone.Text = Trim(t.Fone).empty() ? std::string() : FormatarFone(t.Fone);
    email.Text = t.Email;
  };
}

void TfrlXDANFSeRLSimplISS::CriarItens() {
  // The caption and the banner head every page of the discrimination; the text
  // itself is in the detail band, which goes on over the pages it needs.
  TBand& cab = *RLNFSe.FindBand("rlbHeaderItens");
  // This band draws no bottom line and the detail band below draws no top line, so caption and
  // text look like one box.
  cab.Borders.Left = cab.Borders.Top = cab.Borders.Right = true;
  Legenda(cab, "DISCRIMINAÇÃO DO SERVIÇO", 0, 2, kLargura, 8, true, TAlign::Center);
  TLabel& banner = Criar<TLabel>(cab, "rllMsgTeste", 0, 17, kLargura, 20, 12, true);
  banner.Alignment = TAlign::Center;
  banner.Font.Color = 0xC00000;
  // The height is set on both paths, so a header that printed with the banner can shrink again.
  // The banner runs from 17 to 37, inside the 40 of the taller header; the 16 of the shorter one
  // holds just the caption.
  cab.BeforePrint = [this, &banner](TBand& ABanda, bool&) {
    banner.Text = MensagemAmbiente();
    banner.Visible = !banner.Text.empty();
    ABanda.Height = banner.Visible ? kCabecalhoComFaixa : kCabecalhoDiscriminacao;
  };
  TBand& itens = *RLNFSe.FindBand("rlbItens");
  itens.Borders.Left = itens.Borders.Right = itens.Borders.Bottom = true;
  // Works together with AutoSize on the memo: the memo grows with its text and the band follows.
  // With only one of the two a long discrimination would not get the room it needs.
  itens.AutoExpand = true;
  TMemo& discriminacao = Criar<TMemo>(itens, "rlmDescricao", 6, 2, 740, kDiscriminacao - 6);
  discriminacao.AutoSize = true;
  itens.BeforePrint = [this, &discriminacao](TBand&, bool&) { discriminacao.Text = fpNFSe->Servico.Discriminacao; };

  // Each column gives caption, control name, left edge, width and alignment. The fields reach the
  // row function in this same order, so moving or inserting a column means renumbering the indexes
  // in that function.
  CriarTabelaItens({{"Item", "rlmItemDescricao", 6, 400, TAlign::Left},
                    {"Tributável", "rllItemTributavel", 410, 60, TAlign::Center},
                    {"Qtde", "rllItemQuantidade", 475, 70, TAlign::Right},
                    {"Vl.Unitário R$", "rllItemValorUnitario", 550, 95, TAlign::Right},
                    {"Total R$", "rllItemValorTotal", 650, 96, TAlign::Right}},
                   3, [](TItemServicoCollectionItem& it, const std::vector<report::TTextControl*>& campos) {
                     campos[0]->Text = it.Descricao;
                     // Only an explicit snNao prints "Não"; every other value counts as taxable.
                     campos[1]->Text = it.Tributavel == snNao ? "Não" : "Sim";
                     campos[2]->Text = Dinheiro(it.Quantidade);
                     campos[3]->Text = Dinheiro(it.ValorUnitario);
                     campos[4]->Text = Dinheiro(TotalItem(it));
                   });
}

// Creates the band from top to bottom at fixed positions: amounts down to 90, classification of
// the invoice down to 174, service classification down to 222, the printing line, and from 240 the
// construction codes. The last block must stay at the end, because the handler removes it by
// shortening the band.
void TfrlXDANFSeRLSimplISS::CriarValores() {
  TBand& b = *RLNFSe.FindBand("rlbISSQN");
  b.Borders.All(true);

  // Amounts: four columns of caption over value.
  static constexpr const char* kValores[][2] = {
      {"Valor Tributável", "rllValorTributavel"},    {"Valor não Tributável", "rllValorNaoTributavel"},
      {"VALOR BRUTO DA NOTA", "rllValorServicos"},  {"Valor Total Deduções", "rllValorDeducoes"},
      {"Desconto Incondicionado", "rllDescIncondicionado"}, {"Desconto Condicionado", "rllDescCondicionado"},
      {"Base de Cálculo", "rllBaseCalc"},            {"Alíquota", "rllAliquota"},
      {"Valor do ISS", "rllValorISS"},               {"PIS (R$)", "rllValorPIS"},
      {"COFINS (R$)", "rllValorCOFINS"},             {"INSS (R$)", "rllValorINSS"},
      {"IR (R$)", "rllValorIR"},                     {"CSLL (R$)", "rllValorCSLL"},
      {"Outras Retenções", "rllOutrasRetencoes"},    {"VALOR LÍQUIDO DA NOTA", "rllValorLiquido"},
  };
  const double coluna = kLargura / 4;
  // Labels in the order of kValores. The handler captures a copy of this vector and fills the
  // labels by index.
  std::vector<TLabel*> valores;
  for (size_t i = 0; i < std::size(kValores); ++i) {
    // The index gives column and row. For i = 6, "Base de Cálculo", the column is 6 % 4 = 2 and
    // the row 6 / 4 = 1, so the caption is at y = 24 and the value at 33. The fourth row's values
    // end at 68 + 9 + 13 = 90, where the rule is drawn.
    const double x = coluna * (i % 4), y = 2 + 22 * static_cast<double>(i / 4);
    // The three vertical rules are drawn during the first row only; each is 90 tall and so serves
    // all four rows.
    if (i % 4 > 0 && i < 4) Linha(b, x, 0, 0, 90);
    Legenda(b, kValores[i][0], x + 4, y, coluna - 8);
    valores.push_back(&Alinhado(Criar<TLabel>(b, kValores[i][1], x + 4, y + 9, coluna - 10, 13, 9, true),
                                TAlign::Right));
  }
  Linha(b, 0, 90, kLargura, 0);

  // Classification of the invoice, two columns of caption and value.
  TLabel& regime = Campo(b, "Tributação:", 6, 93, 52, "rllRegimeEspecial", 310).Valor;
  TLabel& opcao = Campo(b, "Opção Simples Nacional:", 6, 106, 108, "rllOpcaoSimples", 254).Valor;
  TLabel& incentivador = Campo(b, "Incentivador Cultural:", 6, 119, 98, "rllIncentivador", 264).Valor;
  TLabel& cnae = Campo(b, "CNAE:", 6, 132, 28, "rllCNAE", 334).Valor;
  const TCampo natureza = Campo(b, "Nat.Operação:", 6, 145, 62, "rllNatOperacao", 300);
  TLabel& substituida = Campo(b, "NFSe Substituída:", 380, 93, 80, "rllNumNFSeSubstituida", 286).Valor;
  TLabel& geracao = Campo(b, "Data Geração:", 380, 106, 62, "rllDataGeracao", 304).Valor;
  TLabel& recolhimento = Campo(b, "Recolhimento:", 380, 119, 62, "rllRecolhimento", 304).Valor;
  TLabel& competencia = Campo(b, "Mês de Competência:", 380, 132, 92, "rllCompetencia", 274).Valor;
  TLabel& rps = Campo(b, "Nº RPS:", 380, 145, 35, "rllNumeroRps", 130).Valor;
  TLabel& serie = Campo(b, "Série RPS:", 560, 145, 47, "rllSerieRps", 139).Valor;
  TLabel& local = Campo(b, "Local Recolhimento:", 380, 158, 88, "rllLocalRecolhimento", 278).Valor;
  Linha(b, 0, 174, kLargura, 0);

  // Service classification.
  Legenda(b, "ENQUADRAMENTO DO SERVIÇO", 6, 176, 300, 7, true);
  TLabel& legendaCodigos = Legenda(b, "OUTRAS INFORMAÇÕES", 6, 188, 300, 7, true);
  legendaCodigos.Name = "RLLabel16";
  TMemo& codigos = Criar<TMemo>(b, "rlmCodServico", 6, 200, 740, kAlturaClassificacao);

  // Printing time, page and issuing system.
  Linha(b, 0, 222, kLargura, 0);
  TLabel& impressao = Criar<TLabel>(b, "rllDataHoraImpressao", 6, 224, 300, 13, 7);
  auto& pagina = Criar<report::TSystemInfo>(b, "rliPaginaValores", 310, 224, 130, 13, 7);
  pagina.Text = "Página ";
  pagina.Info = report::TSystemInfo::TInfo::PageOfPages;
  pagina.Alignment = TAlign::Center;
  TLabel& sistema = Alinhado(Criar<TLabel>(b, "rllSistema", 446, 224, 300, 13, 7), TAlign::Right);

  // Construction codes, below the rest.
  Linha(b, 0, 240, kLargura, 0);
  TLabel& tituloObra =
      Legenda(b, "DETALHAMENTO ESPECIFICO DA CONSTRUÇÃO CIVIL", 0, 242, kLargura, 7, true, TAlign::Center);
  tituloObra.Name = "rllTituloConstCivil";
  const TCampo obra = Campo(b, "Código da Obra:", 6, 255, 72, "rllCodObra", 290, true);
  const TCampo art = Campo(b, "Código ART:", 380, 255, 55, "rllCodART", 310, true);

  b.BeforePrint = [=, this, &regime, &opcao, &incentivador, &cnae, &substituida, &geracao, &recolhimento,
                   &competencia, &rps, &serie, &local, &legendaCodigos, &codigos, &impressao, &sistema,
                   &tituloObra](TBand& ABanda, bool&) {
    const TValores& v = fpNFSe->Servico.Valores;
    // One amount per entry of kValores, in the same order. The loop below runs over the labels, so
    // a label added without its amount would read past the end of this array. The zeros at indexes
    // 1 and 7 only hold the place: both labels get their own text after the loop. The calculation
    // base appears twice, as taxable value and as base.
    const double montantes[] = {v.BaseCalculo,       0,
                                v.ValorServicos,     v.ValorDeducoes,
                                v.DescontoIncondicionado, v.DescontoCondicionado,
                                v.BaseCalculo,       0,
                                v.ValorIss,          v.ValorPis,
                                v.ValorCofins,       v.ValorInss,
                                v.ValorIr,           v.ValorCsll,
                                v.OutrasRetencoes,   v.ValorLiquidoNfse};
    for (size_t i = 0; i < valores.size(); ++i) valores[i]->Text = Dinheiro(montantes[i]);
    // The non-taxable value is always printed as zero.
    valores[1]->Text = "0,00";
    valores[7]->Text = fpDANFSe->FormatarAliquota(v.Aliquota);

    IVexaNFSeXProvider* prov = ProvedorNFSe();
    // Runs a conversion on the provider and turns the result into text. With no provider the
    // conversion isn't called and the text is empty, so the descriptions below need no check of
    // their own.
    auto descricao = [prov](auto AConversao) { return prov ? VexaStr(AConversao(*prov)) : std::string(); };
    regime.Text = descricao(
        [this](IVexaNFSeXProvider& p) { return p.RegimeEspecialTributacaoDescricao(fpNFSe->RegimeEspecialTributacao); });
    opcao.Text = descricao([this](IVexaNFSeXProvider& p) { return p.SimNaoDescricao(fpNFSe->OptanteSimplesNacional); });
    incentivador.Text =
        descricao([this](IVexaNFSeXProvider& p) { return p.SimNaoDescricao(fpNFSe->IncentivadorCultural); });
    natureza.Valor.Text =
        descricao([this](IVexaNFSeXProvider& p) { return p.NaturezaOperacaoDescricao(fpNFSe->NaturezaOperacao); });
    // The only caption in this group that disappears along with its value.
    natureza.Legenda.Visible = !natureza.Valor.Text.empty();
    cnae.Text = fpNFSe->Servico.CodigoCnae;
    substituida.Text = fpNFSe->NfseSubstituida;
    geracao.Text = FormatDateTime("dd/mm/yyyy hh:nn", fpNFSe->DataEmissao);
    recolhimento.Text = Recolhimento(v.IssRetido);
    competencia.Text = Competencia(fpNFSe->Competencia, fpDANFSe->DataCompetenciaCompleta);
    rps.Text = fpNFSe->IdentificacaoRps.Numero;
    serie.Text = fpNFSe->IdentificacaoRps.Serie;
    local.Text = LocalPrestacao();

    // The classification: the activity and the service's code with its description,
    // in a memo two and a half times its height; else the activity alone.
    const TDadosServico& sv = fpNFSe->Servico;
    // Caption, text, memo and height go back to their starting state on every printing, because
    // neither branch below may run and nothing from an earlier invoice should remain.
    legendaCodigos.Visible = false;
    legendaCodigos.Text = "OUTRAS INFORMAÇÕES";
    codigos.Clear();
    codigos.Height = kAlturaClassificacao;
    // The caption depends on the branch: with a description it stays "OUTRAS INFORMAÇÕES" and the
    // memo gets up to two lines; with only an activity it becomes "Atividade:". With neither, the
    // caption stays hidden and the memo empty.
    if (!sv.xItemListaServico.empty()) {
      legendaCodigos.Visible = true;
      if (!fpDANFSe->Atividade.empty()) codigos.Add("Atividade: " + fpDANFSe->Atividade);
      codigos.Add(sv.ItemListaServico + " - " + sv.xItemListaServico);
      // 12 * 2.5 = 30, which gives the activity and the code a line each.
      codigos.Height = std::trunc(kAlturaClassificacao * 2.5);
    } else if (!fpDANFSe->Atividade.empty()) {
      legendaCodigos.Visible = true;
      legendaCodigos.Text = "Atividade:";
      codigos.Add(fpDANFSe->Atividade);
    }

    // "dd/mm/yyyy hh:nn" of now, with the user when there is one.
    platform::IVexaClock& relogio = fpDANFSe->Relogio ? *fpDANFSe->Relogio : platform::SystemClock();
    // Uses the clock set on the printout, or the system clock if there is none.
    impressao.Text = FormatDateTimeBr(relogio.Now(), "DD/MM/YYYY hh:nn");
    if (!fpDANFSe->Usuario.empty()) impressao.Text += "   USUÁRIO: " + fpDANFSe->Usuario;
    // Without a system name the whole text is left out, the site included.
    sistema.Text = fpDANFSe->Sistema.empty() ? std::string()
                                             : "Desenvolvido por " + fpDANFSe->Sistema + " " + fpDANFSe->Site;

    const TDadosConstrucaoCivil& cc = fpNFSe->ConstrucaoCivil;
    // One of the two codes is enough to show the block; the other field then appears with its
    // caption and no value.
    const bool construcao = !cc.CodigoObra.empty() || !cc.Art.empty();
    for (TLabel* l : {&tituloObra, &obra.Legenda, &obra.Valor, &art.Legenda, &art.Valor}) l->Visible = construcao;
    obra.Valor.Text = cc.CodigoObra;
    art.Valor.Text = cc.Art;
    // At 240 the band ends on the rule above the construction block; the extra 32 make room for
    // its title at 242 and its fields at 255.
    ABanda.Height = construcao ? kValoresComObra : kValoresSemObra;
  };
}

void TfrlXDANFSeRLSimplISS::CriarOutrasInformacoes() {
  TBand& b = *RLNFSe.FindBand("rbOutrasInformacoes");
  b.Borders.All(true);
  b.AutoExpand = true;
  Legenda(b, "Observações:", 4, 3, 60, 7, true);
  TMemo& dados = Criar<TMemo>(b, "rlmDadosAdicionais", 66, 3, 682, 13);
  dados.AutoSize = true;
  // The QR code of the invoice's link takes the right of the band, ending at 738;
  // the memo ends 5 pixels before it.
  TImage& qr = Criar<TImage>(b, "rliQRCode", 738 - kLadoQR, 3, kLadoQR, kLadoQR);
  // Starts hidden, so an invoice without a code shows no empty image.
  qr.Visible = false;
  b.BeforePrint = [this, &dados, &qr](TBand&, bool&) {
    dados.Text = Observacoes();
    // The code is drawn first, since its result decides the right limit of the text. Without it
    // the limit is 748 and the width 748 - 66 = 682, as designed; with it the limit is 5 before
    // the image. The width is set on every printing, so a narrowed memo widens again.
    dados.Width = (DesenharQRCode(qr, fpNFSe->Link) ? qr.Left - 5 : 748) - dados.Left;
  };
}

// The stub is split at 600: receipt text, date and signature on the left, number and verification
// code in the 152 on the right. It repeats data of the header under control names of its own.
void TfrlXDANFSeRLSimplISS::CriarCanhoto() {
  TBand& b = *RLNFSe.FindBand("rlbCanhoto");
  b.Borders.All(true);
  Legenda(b, "Recebi(emos) de", 6, 5, 75);
  TLabel& prestador = Criar<TLabel>(b, "rllPrestNomeEnt", 82, 4, 512, 14, 8, true);
  Legenda(b, "os serviços constantes da Nota Fiscal de Serviço Eletrônica.", 6, 20, 590);
  Linha(b, 0, 40, 600, 0);
  Linha(b, 165, 40, 0, 33);
  Legenda(b, "Data", 6, 43, 150);
  Legenda(b, "_______ / _______ / __________", 6, 57, 155);
  Legenda(b, "Assinatura do Recebedor", 170, 57, 425, 7, false, TAlign::Center);
  Linha(b, 600, 0, 0, 73);
  Legenda(b, "NÚMERO DA NOTA FISCAL", 600, 3, 152, 7, false, TAlign::Center);
  TLabel& numero = Alinhado(Criar<TLabel>(b, "rllNumNF0Ent", 600, 15, 152, 18, 11, true), TAlign::Center);
  Linha(b, 600, 37, 152, 0);
  Legenda(b, "Certificação", 600, 40, 152, 7, false, TAlign::Center);
  TLabel& certificacao = Alinhado(Criar<TLabel>(b, "rllCodVerificacaoEnt", 600, 53, 152, 14, 8, true), TAlign::Center);

  b.BeforePrint = [this, &prestador, &numero, &certificacao](TBand&, bool& PrintIt) {
    // The printout's setting alone decides whether the stub prints; any value PrintIt had on entry
    // is overwritten.
    PrintIt = fpDANFSe->ImprimeCanhoto;
    prestador.Text = fpDANFSe->Prestador().RazaoSocial;
    numero.Text = Numero11(fpNFSe->Numero);
    certificacao.Text = fpNFSe->CodigoVerificacao;
  };
}

}  // namespace vexa
