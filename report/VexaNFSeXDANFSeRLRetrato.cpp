/*
 * Builds the portrait page that serves as the default layout. The constructor creates the bands
 * and places their controls once; the BeforePrint handlers then fill them from the current invoice
 * in fpNFSe, the settings in fpDANFSe and the provider's descriptions. Longer texts are composed
 * apart from the drawing, by DataHoraEmissao, CodigosServico and OutrasInformacoes, and the
 * handlers only assign their results. Visibility, positions and widths that depend on the invoice
 * are set again on each run, since the controls are reused.
 */
#include "VexaNFSeXDANFSeRLRetrato.hpp"

#include <tuple>
#include <unordered_set>

#include "VexaDFeReportAjustes.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConversao.hpp"
#include "VexaNFSeXDANFSeRLClass.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaValidador.hpp"

namespace vexa {

using report::TAlign;
using report::TBand;
using report::TBandType;
using report::TImage;
using report::TLabel;
using report::TLine;
using report::TMemo;
using report::TVAlign;


// The bands come first because the methods that follow find them by name and use them without a
// test. Where the two layouts share a band name its height may still differ, so the coordinates in
// this file fit only the heights listed here.
TfrlXDANFSeRLRetrato::TfrlXDANFSeRLRetrato() {
  CriarBandas({
      {"rlbCabecalho", TBandType::PageHeader, 219},
      {"rlbPrestador", TBandType::Title, 104},
      {"rlbTomador", TBandType::Title, 102},
      {"rlbHeaderItens", TBandType::ColumnHeader, 23},
      {"rlbHeaderItensDetalhado", TBandType::ColumnHeader, 20},
      {"rlbItens", TBandType::Detail, 18},
      {"rlbItensServico", TBandType::Detail, 16, true},
      {"rbCodServico", TBandType::Summary, 58},
      {"rlbISSQN", TBandType::Summary, 259},
      {"rbOutrasInformacoes", TBandType::Summary, 40},
      {"RLBand1", TBandType::Summary, 18},
      {"rlbCanhoto", TBandType::Summary, 73},
  });
  CriarCabecalho();
  CriarPrestador();
  CriarTomador();
  CriarItens();
  CriarCodigosServico();
  CriarValores();
  CriarOutrasInformacoes();
  CriarRodape();
  CriarCanhoto();
}

// Hours, minutes and seconds decide the format; milliseconds are decoded but do not count. An
// emission at exactly 00:00:00 therefore prints as "dd/mm/yyyy", and one at 00:00:01 prints with
// its time.
std::string TfrlXDANFSeRLRetrato::DataHoraEmissao(TDateTime AData) {
  // Only an emission that carries no time of day at all prints as a date.
  int h, n, s, ms;
  DecodeTime(AData, h, n, s, ms);
  return FormatDateTime(h == 0 && n == 0 && s == 0 ? "dd/mm/yyyy" : "dd/mm/yyyy hh:nn:ss", AData);
}

// Composes the text from the invoice and the given activity, leaving out the parts that are empty.
// Item codes take precedence over the code of the service as a whole, which is used only when no
// item has a code or a description.
std::string TfrlXDANFSeRLRetrato::CodigosServico(const TNFSe& ANFSe, const std::string& AAtividade) {
  std::string r;
  // The line break goes before each line except the first, so the result has no blank line at
  // either end and stays empty when nothing is added.
  auto linha = [&r](const std::string& s) { r += (r.empty() ? "" : "\n") + s; };
  const TItemServicoCollection& itens = ANFSe.Servico.ItemServico;
  bool algumItem = false;
  // One item with either a code or a description settles the choice, and the loop stops there.
  for (int i = 0; i < itens.Count() && !algumItem; ++i)
    algumItem = !Trim(itens[i]->ItemListaServico).empty() || !Trim(itens[i]->xItemListaServico).empty();
  if (algumItem) {
    linha("Código Serviço:");
    // Codes are compared after trimming and the first occurrence wins. Items with "1.05", "1.05 "
    // and "7.02" give two lines, the first with the description of the first item. Items without a
    // code are passed over.
    std::unordered_set<std::string> listados;
    for (int i = 0; i < itens.Count(); ++i) {
      const std::string codigo = Trim(itens[i]->ItemListaServico);
      if (codigo.empty() || !listados.insert(codigo).second) continue;
      linha("   " + itens[i]->ItemListaServico + " - " + itens[i]->xItemListaServico);
    }
  } else if (!ANFSe.Servico.xItemListaServico.empty()) {
    // Fallback for invoices whose items say nothing: the single code of the service, printed only
    // if it has a description.
    linha("Código Serviço:");
    linha("   " + ANFSe.Servico.ItemListaServico + " - " + ANFSe.Servico.xItemListaServico);
  }
  if (!ANFSe.Servico.CodigoNBS.empty()) linha("Código NBS: " + ANFSe.Servico.CodigoNBS);
  if (!AAtividade.empty()) linha("Atividade: " + AAtividade);
  if (!ANFSe.Servico.xCodigoTributacaoMunicipio.empty())
    linha("Cod. Tributacao Municipio: " + ANFSe.Servico.xCodigoTributacaoMunicipio);
  if (!ANFSe.Servico.CodigoCnae.empty()) linha("Código CNAE: " + ANFSe.Servico.CodigoCnae);
  return r;
}

// Gathers the additional texts in a fixed order: municipality of incidence, other information,
// complementary information, and the service's own complement. Empty sources add no line.
std::string TfrlXDANFSeRLRetrato::OutrasInformacoes() const {
  std::string r;
  auto linha = [&r](const std::string& s) { r += (r.empty() ? "" : "\n") + s; };
  const TDadosServico& sv = fpNFSe->Servico;
  // Zero means that no municipality was given, so the line is left out.
  if (sv.MunicipioIncidencia != 0) {
    // The code and, when known, the municipality's name and UF.
    const std::string codigo = IntToStr(sv.MunicipioIncidencia);
    const std::string municipio = MunicipioIncidencia();
    // When the lookup returns just the code again, the second part is passed as blank, which
    // avoids "1234567 / 1234567".
    linha("Cod/Municipio da incidencia do ISSQN: " + Juntar({codigo, municipio == codigo ? "" : municipio}, " / "));
  }
  // The text set on the component replaces the invoice's own; the two are not combined.
  if (!fpDANFSe->OutrasInformacaoesImp.empty())
    linha(ComQuebras(fpDANFSe->OutrasInformacaoesImp));
  else if (!fpNFSe->OutrasInformacoes.empty())
    linha(ComQuebras(fpNFSe->OutrasInformacoes));
  if (!fpNFSe->InformacoesComplementares.empty()) linha(ComQuebras(fpNFSe->InformacoesComplementares));
  if (!sv.infoCompl.xInfComp.empty()) linha(ComQuebras(sv.infoCompl.xInfComp));
  return r;
}

// The band is split by rules: logo and municipality on the left, three stacked cells for number,
// emission and verification code on the right, then the title, and last the competence, RPS and
// substitution data with the place of service. It reuses the controls made by CriarIdentificacao
// and adds its own.
void TfrlXDANFSeRLRetrato::CriarCabecalho() {
  // Has to precede the Find calls, which move the controls it creates.
  CriarIdentificacao("Nota Fiscal de Serviço Eletrônica - NFS-e", "Número da Nota", true);
  TBand& b = *RLNFSe.FindBand("rlbCabecalho");
  b.Borders.All(true);
  // The identification's title, number and page go to their places in this layout.
  b.Find("rlmTitulo")->SetBounds(4, 149, 744, 20);
  b.Find("rllNumNF0Legenda")->SetBounds(594, 4, 154, 12);
  b.Find("rllNumNF0")->SetBounds(594, 17, 154, 18);
  // The cast is unchecked and relies on rliPagina being a label.
  auto& pagina = static_cast<TLabel&>(*b.Find("rliPagina"));
  pagina.SetBounds(600, 198, 148, 14);
  pagina.Alignment = TAlign::Right;

  TImage& logo = Criar<TImage>(b, "rliLogo", 9, 9, 150, 130);
  logo.Stretch = logo.Scaled = logo.Center = true;
  TMemo& prefeitura = Criar<TMemo>(b, "rlmPrefeitura", 165, 9, 420, 130, 10, true);
  prefeitura.Alignment = TAlign::Center;
  prefeitura.Layout = TVAlign::Middle;

  // These rules form the frame: the right column runs from 590 to 752 with cells ending at 38, 74
  // and 145, and the title lies between 145 and 172. A control moved in this band has to stay
  // inside its cell.
  Linha(b, 590, 0, 0, 145);
  Linha(b, 590, 38, 162, 0);
  Linha(b, 590, 74, 162, 0);
  Linha(b, 0, 145, kLargura, 0);
  Linha(b, 0, 172, kLargura, 0);

  Legenda(b, "Data e Hora de Emissão", 594, 42, 154, 7, false, TAlign::Center);
  TLabel& emissao = Alinhado(Criar<TLabel>(b, "rllEmissao", 594, 55, 154, 16, 9, true), TAlign::Center);
  // The caption is kept, unlike the one above, because its wording depends on the provider.
  TLabel& codigoChave = Legenda(b, "Código de Verificação:", 594, 78, 154, 7, false, TAlign::Center);
  codigoChave.Name = "rllCodigoChave";
  TMemo& codVerificacao = Criar<TMemo>(b, "rllCodVerificacao", 594, 91, 154, 52, 8, true);
  codVerificacao.Alignment = TAlign::Center;

  TLabel& competencia = Campo(b, "Competência:", 6, 176, 62, "rllCompetencia", 85, true).Valor;
  TLabel& rps = Campo(b, "Num. RPS/Ser.:", 165, 176, 70, "rllNumeroRps", 135, true).Valor;
  TLabel& substituida = Campo(b, "Número NFSe substituída:", 382, 176, 113, "rllNumNFSeSubstituida", 251, true).Valor;
  // Both halves are kept so that caption and value can be hidden together.
  const TCampo local = Campo(b, "Município de Prestação do Serviço:", 6, 198, 160, "rllMunicipioPrestacaoServico", 420, true);

  // Saves the handler that fills the shared identification before the assignment below replaces
  // it; the new handler runs it first.
  auto identificacao = b.BeforePrint;
  b.BeforePrint = [=, this, &logo, &prefeitura, &emissao, &codigoChave, &codVerificacao, &competencia, &rps,
                   &substituida](TBand& ABanda, bool& PrintIt) {
    if (identificacao) identificacao(ABanda, PrintIt);
    TDFeReportAjustes::CarregarLogo(logo, fpDANFSe->Logo);
    prefeitura.Text = ComQuebras(fpDANFSe->Prefeitura);
    // An expanded logo takes over the room of the municipality text, so exactly one of the two
    // situations shows the text. The image has to be loaded before this is decided.
    prefeitura.Visible = !ExpandirLogo(logo, 9, 9, 580, 130);

    emissao.Text = DataHoraEmissao(fpNFSe->DataEmissao);
    codigoChave.Text = fpDANFSe->Provedor == proPadraoNacional ? "Chave de Acesso:" : "Código de Verificação:";
    codVerificacao.Text = fpNFSe->CodigoVerificacao;
    competencia.Text = Competencia(fpNFSe->Competencia, fpDANFSe->DataCompetenciaCompleta);
    // Number and series are joined as "123/A"; without a series the number stands alone, with no
    // trailing slash.
    rps.Text = fpNFSe->IdentificacaoRps.Numero;
    if (!fpNFSe->IdentificacaoRps.Serie.empty()) rps.Text += "/" + fpNFSe->IdentificacaoRps.Serie;
    substituida.Text = fpNFSe->NfseSubstituida;
    const TConfigGeral* cg = ConfigGeral();
    // The place of service is optional. A missing configuration counts as switched off, because cg
    // is tested before its member is read.
    local.Valor.Visible = local.Legenda.Visible = cg && cg->ImprimirLocalPrestServ;
    local.Valor.Text = LocalPrestacao();
  };
}

// Here the texts keep their places whether or not a logo is loaded, unlike the ISSNet layout,
// which moves them. The logo column ends at 106 and the texts start at 112.
void TfrlXDANFSeRLRetrato::CriarPrestador() {
  TBand& b = *RLNFSe.FindBand("rlbPrestador");
  b.Borders.All(true);
  Legenda(b, "PRESTADOR DE SERVIÇOS", 0, 3, kLargura, 9, true, TAlign::Center);
  TImage& logo = Criar<TImage>(b, "rliPrestLogo", 6, 20, 100, 78);
  logo.Stretch = logo.Scaled = logo.Center = true;
  TLabel& nome = Campo(b, "Nome/Razão Social:", 112, 20, 95, "rllPrestNome", 538, true).Valor;
  TLabel& cnpj = Campo(b, "CPF/CNPJ:", 112, 36, 50, "rllPrestCNPJ", 155).Valor;
  TLabel& im = Campo(b, "IM:", 330, 36, 18, "rllPrestInscMunicipal", 155).Valor;
  TLabel& ie = Campo(b, "IE:", 515, 36, 15, "rllPrestInscEstadual", 216).Valor;
  TMemo& endereco = Criar<TMemo>(b, "rllPrestEndereco", 112, 54, 636, 46);

  b.BeforePrint = [this, &logo, &nome, &cnpj, &im, &ie, &endereco](TBand&, bool&) {
    const TPrestadorConfig& p = fpDANFSe->Prestador();
    TDFeReportAjustes::CarregarLogo(logo, p.Logo);
    nome.Text = NomePrestador();
    cnpj.Text = FormatarCNPJouCPF(p.CNPJ);
    im.Text = p.InscricaoMunicipal;
    ie.Text = p.InscricaoEstadual;
    endereco.Text = EnderecoPrestador(p, endereco);
  };
}

// Four lines at a step of 16, from 20 to 84. The CPF/CNPJ caption is kept because
// IdentificacaoTomador returns it together with the number.
void TfrlXDANFSeRLRetrato::CriarTomador() {
  TBand& b = *RLNFSe.FindBand("rlbTomador");
  b.Borders.All(true);
  Legenda(b, "TOMADOR DE SERVIÇOS", 0, 3, kLargura, 9, true, TAlign::Center);
  TLabel& nome = Campo(b, "Nome/Razão Social:", 6, 20, 95, "rllTomaNome", 645, true).Valor;
  const TCampo cnpj = Campo(b, "CPF/CNPJ:", 6, 36, 55, "rllTomaCNPJ", 175);
  cnpj.Legenda.Name = "lbIdentificacao";
  TLabel& im = Campo(b, "Inscrição Municipal:", 245, 36, 93, "rllTomaInscMunicipal", 145).Valor;
  TLabel& ie = Campo(b, "Inscrição Estadual:", 492, 36, 88, "rllTomaInscEstadual", 166).Valor;
  TLabel& endereco = Campo(b, "Endereço:", 6, 52, 50, "rllTomaEndereco", 690).Valor;
  TLabel& complemento = Campo(b, "Complemento:", 6, 68, 62, "rllTomaComplemento", 305).Valor;
  TLabel& municipio = Campo(b, "Município:", 385, 68, 50, "rllTomaMunicipio", 235).Valor;
  TLabel& uf = Campo(b, "UF:", 680, 68, 18, "rllTomaUF", 48).Valor;
  TLabel& fone = Campo(b, "Telefone:", 6, 84, 45, "rllTomaTelefone", 190).Valor;
  TLabel& email = Campo(b, "e-mail:", 255, 84, 35, "rllTomaEmail", 456).Valor;

  b.BeforePrint = [=, this, &nome, &im, &ie, &endereco, &complemento, &municipio, &uf, &fone,
                   &email](TBand&, bool&) {
    // The taker data printed for this invoice (taken before the report is laid out).
    const TTomadorConfig& t = fpDANFSe->TomadorImpresso();
    nome.Text = fpNFSe->Tomador.RazaoSocial;
    // Both strings come from one call, so the caption cannot disagree with the number beside it.
    std::tie(cnpj.Legenda.Text, cnpj.Valor.Text) = IdentificacaoTomador(*fpNFSe);
    im.Text = t.InscricaoMunicipal;
    ie.Text = t.InscricaoEstadual;
    endereco.Text = EnderecoTomador(*fpNFSe, t);
    complemento.Text = t.Complemento;
    std::tie(municipio.Text, uf.Text) = MunicipioTomador();
    // A blank telephone stays blank instead of being sent through the formatter.
    fone.Text = Trim(t.Fone).empty() ? std::string() : FormatarFone(t.Fone);
    email.Text = t.Email;
  };
}

// Prepares the item table and the free discrimination text. The header band has no bottom border,
// so it joins the band beneath it.
void TfrlXDANFSeRLRetrato::CriarItens() {
  TBand& cab = *RLNFSe.FindBand("rlbHeaderItens");
  cab.Borders.Left = cab.Borders.Top = cab.Borders.Right = true;
  Legenda(cab, "DISCRIMINAÇÃO DOS SERVIÇOS", 0, 5, kLargura, 9, true, TAlign::Center);

  // Item table: description, then the five amounts right-aligned.
  CriarTabelaItens({{"Descrição", "rlmItemDescricao", 6, 290, TAlign::Left},
                    {"Valor Unitário", "rllItemValorUnitario", 300, 85, TAlign::Right},
                    {"Qtde", "rllItemQuantidade", 390, 60, TAlign::Right},
                    {"Valor do Serviço", "rllItemValorServico", 455, 95, TAlign::Right},
                    {"Base Cálc. (%)", "rllItemBaseCalculo", 555, 95, TAlign::Right},
                    {"Valor ISS", "rllItemValorISS", 655, 91, TAlign::Right}},
                   4, [](TItemServicoCollectionItem& it, const std::vector<report::TTextControl*>& campos) {
                     campos[0]->Text = it.Descricao;
                     // Listed in the order of the columns after the description, which is why the
                     // loop writes v[i] into campos[i + 1]: the unit value goes to field 1 and the
                     // ISS to field 5. A column added or moved above needs the same change here.
                     // The quantity passes through the same format as the amounts.
                     const double v[] = {it.ValorUnitario, it.Quantidade, it.ValorTotal, it.BaseCalculo, it.ValorISS};
                     for (size_t i = 0; i < std::size(v); ++i) campos[i + 1]->Text = Dinheiro(v[i]);
                   });
  CriarDiscriminacao(2, 14);
}

// Shows the environment message, when there is one, above the service codes. The memo sizes itself
// to its lines and the band expands with it, so a long list of codes is not limited to the initial
// 28.
void TfrlXDANFSeRLRetrato::CriarCodigosServico() {
  TBand& b = *RLNFSe.FindBand("rbCodServico");
  b.Borders.All(true);
  b.AutoExpand = true;
  TLabel& banner = Criar<TLabel>(b, "rllMsgTeste", 0, 3, kLargura, 20, 12, true);
  banner.Alignment = TAlign::Center;
  banner.Font.Color = 0xC00000;
  TMemo& codigos = Criar<TMemo>(b, "rlmCodServico", 6, 26, 740, 28, 8, true);
  codigos.AutoSize = true;
  b.BeforePrint = [this, &banner, &codigos](TBand&, bool&) {
    banner.Text = MensagemAmbiente();
    banner.Visible = !banner.Text.empty();
    // The banner occupies 3 to 23, so the codes start at 26 below it, or move up to 4 when it is
    // hidden. Both cases are assigned because the previous invoice may have had the other one.
    codigos.Top = banner.Visible ? 26 : 4;
    codigos.Text = CodigosServico(*fpNFSe, fpDANFSe->Atividade);
  };
}

// From top to bottom the band holds the federal taxes, three side-by-side blocks, the invoice
// total and the construction codes. The captions that may disappear are kept as references beside
// their values, and one handler fills everything.
void TfrlXDANFSeRLRetrato::CriarValores() {
  TBand& b = *RLNFSe.FindBand("rlbISSQN");
  b.Borders.All(true);

  // Federal taxes: five columns.
  Legenda(b, "TRIBUTOS FEDERAIS", 0, 2, kLargura, 8, true, TAlign::Center);
  Linha(b, 0, 15, kLargura, 0);
  static constexpr const char* kFederais[][2] = {{"PIS (R$)", "rllValorPIS"},
                                                 {"COFINS (R$)", "rllValorCOFINS"},
                                                 {"IR (R$)", "rllValorIR"},
                                                 {"INSS (R$)", "rllValorINSS"},
                                                 {"CSLL (R$)", "rllValorCSLL"}};
  // The width is divided by the number of entries, so another tax would narrow the columns by
  // itself; the handler's list of amounts must then grow in the same order.
  const double coluna = kLargura / std::size(kFederais);
  std::vector<TLabel*> federais;
  for (size_t i = 0; i < std::size(kFederais); ++i) {
    if (i > 0) Linha(b, coluna * i, 15, 0, 29);
    Legenda(b, kFederais[i][0], coluna * i, 17, coluna, 7, false, TAlign::Center);
    federais.push_back(&Alinhado(Criar<TLabel>(b, kFederais[i][1], coluna * i, 28, coluna, 14), TAlign::Center));
  }
  Linha(b, 0, 44, kLargura, 0);

  // Three blocks: the provider's values, other information, the ISS.
  Linha(b, 250, 44, 0, 152);
  // The two vertical rules start at 44 and run for 152, meeting the horizontal rule at 196. The
  // blocks are thus 0 to 250, 250 to 502 and from 502 on.
  Linha(b, 502, 44, 0, 152);
  Legenda(b, "Detalhamento de Valores - Prestador dos Serviços", 0, 48, 250, 7, true, TAlign::Center);
  Legenda(b, "Outras Informações", 250, 48, 252, 7, true, TAlign::Center);
  Legenda(b, "Cálculo do ISSQN devido no Município", 502, 48, 250, 7, true, TAlign::Center);
  // Places a caption and its right-aligned value on one line. The value starts 128 after the left
  // edge and is 110 wide: a line at 6 has it from 134 to 244, and one at 508 from 636 to 746, so
  // the amounts line up within each block.
  auto linhaValor = [&b](double AEsquerda, double ATopo, const char* ALegenda, const char* ACampo) -> TLabel& {
    Legenda(b, ALegenda, AEsquerda, ATopo + 1, 150);
    return Alinhado(Criar<TLabel>(b, ACampo, AEsquerda + 128, ATopo, 110, 14), TAlign::Right);
  };
  TLabel& servicos1 = linhaValor(6, 64, "Valor dos Serviços", "rllValorServicos1");
  TLabel& descIncond1 = linhaValor(6, 79, "(-) Desconto Incondicionado", "rllDescIncondicionado1");
  TLabel& descCond = linhaValor(6, 94, "(-) Desconto Condicionado", "rllDescCondicionado");
  TLabel& retFederais = linhaValor(6, 109, "(-) Retenções Federais", "rllRetencoesFederais");
  TLabel& outrasRet = linhaValor(6, 124, "(-) Outras Retenções", "rllOutrasRetencoes");
  TLabel& issRetido = linhaValor(6, 139, "(-) ISS Retido", "rllValorIssRetido");
  Legenda(b, "(=) Valor Líquido", 6, 164, 110, 8, true);
  TLabel& liquido = Alinhado(Criar<TLabel>(b, "rllValorLiquido", 110, 157, 134, 22, 13, true), TAlign::Right);

  // Captions in this block are held in variables because the handler hides them along with their
  // values.
  TLabel& natLegenda = Legenda(b, "Natureza da Operação", 258, 62, 240);
  TMemo& natureza = Criar<TMemo>(b, "rllNatOperacao", 258, 73, 240, 26, 8, true);
  TLabel& regimeLegenda = Legenda(b, "Regime Especial de Tributação", 258, 101, 240);
  TLabel& regime = Criar<TLabel>(b, "rllRegimeEspecial", 258, 112, 240, 14, 8, true);
  TLabel& opcaoLegenda = Legenda(b, "Opção Simples Nacional", 258, 129, 240);
  opcaoLegenda.Name = "rllOpcaoSN";
  TLabel& opcao = Criar<TLabel>(b, "rllOpcaoSimples", 258, 140, 240, 14, 8, true);
  TLabel& incentivadorLegenda = Legenda(b, "Incentivador Cultural", 258, 157, 240);
  TLabel& incentivador = Criar<TLabel>(b, "rllIncentivador", 258, 168, 240, 14, 8, true);

  TLabel& servicos2 = linhaValor(508, 64, "Valor dos Serviços", "rllValorServicos2");
  TLabel& deducoes = linhaValor(508, 79, "(-) Deduções permitidas em Lei", "rllValorDeducoes");
  TLabel& descIncond2 = linhaValor(508, 94, "(-) Desconto Incondicionado", "rllDescIncondicionado2");
  TLabel& base = linhaValor(508, 109, "(=) Base de Cálculo", "rllBaseCalc");
  TLabel& aliquota = linhaValor(508, 124, "(x) Alíquota (%)", "rllAliquota");
  TLabel& reter = linhaValor(508, 139, "ISS a reter:", "rllISSReter");
  Legenda(b, "(=) Valor ISS", 508, 164, 110, 8, true);
  TLabel& valorIss = Alinhado(Criar<TLabel>(b, "rllValorISS", 618, 162, 126, 18, 10, true), TAlign::Right);

  // The invoice's total, then the construction details.
  Linha(b, 0, 196, kLargura, 0);
  TLabel& total = Alinhado(Criar<TLabel>(b, "rllValorTotal", 0, 199, kLargura, 18, 11, true), TAlign::Center);
  Linha(b, 0, 220, kLargura, 0);
  // The five construction controls are shown or hidden as a group. The band's height is not
  // changed here, so their room remains when they are hidden.
  TLabel& tituloObra =
      Legenda(b, "DETALHAMENTO ESPECIFICO DA CONSTRUÇÃO CIVIL", 0, 223, kLargura, 8, true, TAlign::Center);
  tituloObra.Name = "rllTituloConstCivil";
  TLabel& obraLegenda = Legenda(b, "Código da Obra:", 6, 241, 80);
  obraLegenda.Name = "rllCodigoObra";
  TLabel& obra = Criar<TLabel>(b, "rllCodObra", 88, 239, 280, 14, 8, true);
  TLabel& artLegenda = Legenda(b, "Código ART:", 380, 241, 60);
  artLegenda.Name = "rllCodigoArt";
  TLabel& art = Criar<TLabel>(b, "rllCodART", 442, 239, 306, 14, 8, true);

  b.BeforePrint = [=, this, &servicos1, &descIncond1, &descCond, &retFederais, &outrasRet, &issRetido, &liquido,
                   &natLegenda, &natureza, &regimeLegenda, &regime, &opcaoLegenda, &opcao, &incentivadorLegenda,
                   &incentivador, &servicos2, &deducoes, &descIncond2, &base, &aliquota, &reter, &valorIss, &total,
                   &tituloObra, &obraLegenda, &obra, &artLegenda, &art](TBand&, bool&) {
    const TValores& v = fpNFSe->Servico.Valores;
    const TDadosConstrucaoCivil& cc = fpNFSe->ConstrucaoCivil;
    // One of the two codes is enough to show the whole section; the other then prints empty beside
    // its caption.
    const bool construcao = !cc.CodigoObra.empty() || !cc.Art.empty();
    for (TLabel* l : {&tituloObra, &obraLegenda, &obra, &artLegenda, &art}) l->Visible = construcao;
    obra.Text = cc.CodigoObra;
    art.Text = cc.Art;

    // Same order as kFederais: PIS, COFINS, IR, INSS, CSLL. The index is the only link between a
    // tax and its label.
    const double fed[] = {v.ValorPis, v.ValorCofins, v.ValorIr, v.ValorInss, v.ValorCsll};
    for (size_t i = 0; i < federais.size(); ++i) federais[i]->Text = Dinheiro(fed[i]);
    servicos1.Text = Dinheiro(v.ValorServicos);
    descIncond1.Text = Dinheiro(v.DescontoIncondicionado);
    descCond.Text = Dinheiro(v.DescontoCondicionado);
    retFederais.Text = Dinheiro(v.RetencoesFederais);
    outrasRet.Text = Dinheiro(v.OutrasRetencoes);
    issRetido.Text = Dinheiro(v.ValorIssRetido);
    liquido.Text = Dinheiro(v.ValorLiquidoNfse);

    // Descriptions of coded fields come from the provider.
    IVexaNFSeXProvider* prov = ProvedorNFSe();
    // Takes the conversion as a function so that the provider is dereferenced only after the null
    // test. With no provider the result is an empty string, which also hides the captions that
    // depend on it below.
    auto descricao = [prov](auto AConversao) { return prov ? VexaStr(AConversao(*prov)) : std::string(); };
    natureza.Text =
        descricao([this](IVexaNFSeXProvider& p) { return p.NaturezaOperacaoDescricao(fpNFSe->NaturezaOperacao); });
    // A caption without a description would stand over an empty field, so it follows the text. For
    // the national standard this is overruled further down, and that later line must stay after
    // this one.
    natLegenda.Visible = !natureza.Text.empty();
    regime.Text = descricao(
        [this](IVexaNFSeXProvider& p) { return p.RegimeEspecialTributacaoDescricao(fpNFSe->RegimeEspecialTributacao); });
    regimeLegenda.Visible = !regime.Text.empty();
    const TConfigGeral* cg = ConfigGeral();
    // Printed only when the configuration asks for it; the text is still assigned below, whichever
    // way this goes.
    opcao.Visible = opcaoLegenda.Visible = cg && cg->ImprimirOptanteSN;
    incentivador.Text =
        descricao([this](IVexaNFSeXProvider& p) { return p.SimNaoDescricao(fpNFSe->IncentivadorCultural); });
    const bool nacional = fpDANFSe->Provedor == proPadraoNacional;
    // The national standard describes the option with its own OptanteSN value, which needs no
    // provider object. The other providers store a yes or no value that the provider puts into
    // words.
    if (nacional)
      opcao.Text = OptanteSNToDesc(fpNFSe->OptanteSN);
    else
      opcao.Text =
          descricao([this](IVexaNFSeXProvider& p) { return p.SimNaoDescricao(fpNFSe->OptanteSimplesNacional); });
    // The national standard has neither nature of operation nor cultural incentive.
    natureza.Visible = !nacional;
    if (nacional) natLegenda.Visible = false;
    incentivador.Visible = incentivadorLegenda.Visible = !nacional;

    servicos2.Text = Dinheiro(v.ValorServicos);
    deducoes.Text = Dinheiro(v.ValorDeducoes);
    descIncond2.Text = Dinheiro(v.DescontoIncondicionado);
    base.Text = Dinheiro(v.BaseCalculo);
    aliquota.Text = fpDANFSe->FormatarAliquota(v.Aliquota);
    // Despite its place among the amounts, this line prints the withholding situation as text; the
    // withheld amount appears in the first block.
    reter.Text = descricao([&v](IVexaNFSeXProvider& p) { return p.SituacaoTributariaDescricao(v.IssRetido); });
    valorIss.Text = Dinheiro(v.ValorIss);
    // The tourism tax only changes the wording. With a tax of 5 and a ValorTotalNotaFiscal of 105
    // the line names the tax of 5 and then the total of 105; nothing is added here, so the total
    // is printed as the invoice carries it.
    total.Text = v.ValorTaxaTurismo > 0 ? "VALOR TOTAL DA NOTA + (Taxa Turismo " + Dinheiro(v.ValorTaxaTurismo) +
                                              ") = R$ " + Dinheiro(v.ValorTotalNotaFiscal)
                                        : "VALOR TOTAL DA NOTA = R$ " + Dinheiro(v.ValorTotalNotaFiscal);
  };
}

// Puts the additional text on the left and the QR code of the link on the right. The memo and the
// band both grow with the text.
void TfrlXDANFSeRLRetrato::CriarOutrasInformacoes() {
  TBand& b = *RLNFSe.FindBand("rbOutrasInformacoes");
  b.Borders.All(true);
  b.AutoExpand = true;
  Legenda(b, "OUTRAS INFORMAÇÕES", 6, 3, 300, 8, true);
  TMemo& dados = Criar<TMemo>(b, "rlmDadosAdicionais", 4, 18, 744, 18);
  dados.AutoSize = true;
  // The QR code of the invoice's link takes the right of the band, ending at 738.
  TImage& qr = Criar<TImage>(b, "rliQRCode", 738 - kLadoQR, 3, kLadoQR, kLadoQR);
  qr.Visible = false;
  b.BeforePrint = [this, &dados, &qr](TBand&, bool&) {
    dados.Text = OutrasInformacoes();
    // With a QR code the text stops 1 before its left edge: starting at 4, its width is 733 less
    // the side of the code. Without one it gets the full 744 back, which matters when the invoice
    // before had a code.
    dados.Width = DesenharQRCode(qr, fpNFSe->Link) ? qr.Left - 1 - dados.Left : 744;
  };
}

}  // namespace vexa
