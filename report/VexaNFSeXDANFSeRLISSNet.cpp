/*
 * Builds the ISSNet page in two stages. The constructor creates the bands and then their controls
 * at fixed coordinates, once per layout object; the BeforePrint handlers fill those controls later
 * from the current invoice in fpNFSe and the settings in fpDANFSe. Because the same controls serve
 * one invoice after another, a handler has to set both the filled and the empty state of what it
 * touches. Descriptions of coded fields come from the provider object and are left blank when
 * there is none.
 */
#include "VexaNFSeXDANFSeRLISSNet.hpp"

#include <tuple>

#include "VexaDFeReportAjustes.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXDANFSeRLClass.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Math.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaValidador.hpp"

namespace vexa {

using report::TAlign;
using report::TBand;
using report::TBandType;
using report::TImage;
using report::TLabel;
using report::TMemo;

// CriarBandas has to run first, because the methods after it look their band up by name and
// dereference the result without a test. A band renamed in this table must be renamed in its
// method too. The footer and the receipt stub are built by inherited methods, so RLBand1 and
// rlbCanhoto are not looked up in this class.
TfrlXDANFSeRLISSnet::TfrlXDANFSeRLISSnet() {
  CriarBandas({
      {"rlbCabecalho", TBandType::PageHeader, 78},
      {"rlbPrestador", TBandType::Title, 161},
      {"rlbDadosNota", TBandType::Title, 100},
      {"rlbTomador", TBandType::Title, 145},
      {"rlbHeaderItens", TBandType::ColumnHeader, 27},
      {"rlbHeaderItensDetalhado", TBandType::ColumnHeader, 16},
      {"rlbItens", TBandType::Detail, 26},
      {"rlbItensServico", TBandType::Detail, 16, true},
      {"rbConstrucao", TBandType::Summary, 50},
      {"rlbISSQN", TBandType::Summary, 130},
      {"rbOutrasInformacoes", TBandType::Summary, 50},
      {"RLBand1", TBandType::Summary, 23},
      {"rlbCanhoto", TBandType::Summary, 73},
  });
  CriarCabecalho();
  CriarPrestador();
  CriarDadosNota();
  CriarTomador();
  CriarItens();
  CriarConstrucao();
  CriarValores();
  CriarOutrasInformacoes();
  CriarRodape(true);
  CriarCanhoto();
}

// Rounding to four decimals first removes floating-point noise before the two-decimal format is
// applied: 2.34499999 becomes 2.345, and only that value reaches the formatter.
std::string TfrlXDANFSeRLISSnet::Valor(double AValor) {
  return "R$ " + FormatFloatBr(SimpleRoundToEX(AValor, -4), ",0.00");
}

// "A;B;C;D" gives A, B and C. A shorter text gives fewer parts, so callers must check the size
// before indexing; the header does so and blanks its unused lines.
std::vector<std::string> TfrlXDANFSeRLISSnet::LinhasPrefeitura(const std::string& APrefeitura) {
  std::vector<std::string> partes;
  AddDelimitedTextToList(APrefeitura, ';', partes, '"');
  if (partes.size() > 3) partes.resize(3);
  return partes;
}

// Starts from the shared identification controls, moves them to this layout's places and adds the
// logo, the municipality lines and the series.
void TfrlXDANFSeRLISSnet::CriarCabecalho() {
  // Must come before the Find calls below: they fetch the title, number and page controls by name
  // and use them at once.
  CriarIdentificacao("Nota FIscal de Serviço\nEletrônica - NFS-e", "Número do Documento", false);
  TBand& b = *RLNFSe.FindBand("rlbCabecalho");
  b.Borders.All(true);
  // The cast is unchecked, so rlmTitulo has to remain a memo.
  auto& titulo = static_cast<TMemo&>(*b.Find("rlmTitulo"));
  titulo.SetBounds(590, 2, 162, 30);
  titulo.Font.Size = 9;
  b.Find("rllNumNF0Legenda")->SetBounds(590, 46, 162, 12);
  b.Find("rllNumNF0")->SetBounds(590, 57, 162, 18);
  b.Find("rliPagina")->SetBounds(108, 65, 200, 12);
  static_cast<TLabel&>(*b.Find("rliPagina")).Alignment = TAlign::Left;
  // The vertical rule at 586 parts the municipality from the title and number; the horizontal one
  // starts there and runs 166 to the right, ending at 752.
  Linha(b, 586, 0, 0, 78);
  Linha(b, 586, 33, 166, 0);
  TLabel& serie = Legenda(b, "Série do Documento", 590, 35, 162, 7, false, TAlign::Center);
  serie.Name = "rllSerieDocumento";

  TImage& logo = Criar<TImage>(b, "rliLogo", 4, 4, 100, 70);
  logo.Stretch = logo.Scaled = logo.Center = true;
  std::vector<TLabel*> linhas;
  // Three labels match the maximum that LinhasPrefeitura returns. Their tops are 4, 23 and 42, so
  // the last one ends at 58, above the page number at 65.
  for (int i = 0; i < 3; ++i)
    linhas.push_back(&Alinhado(
        Criar<TLabel>(b, "rlmPrefeitura" + std::to_string(i + 1), 108, 4 + 19.0 * i, 474, 16, 10, true),
        TAlign::Center));

  // Keeps the handler already on the band, since the assignment below would replace it. The new
  // handler calls it first, so the shared identification is still filled in.
  auto identificacao = b.BeforePrint;
  // The captured references are bound to the controls themselves, not to local variables of this
  // method, so they stay valid after it returns for as long as the band keeps its controls. The
  // vector of label pointers is copied into the handler.
  b.BeforePrint = [=, this, &logo, &serie](TBand& ABanda, bool& PrintIt) {
    if (identificacao) identificacao(ABanda, PrintIt);
    // The NFS-e's series beside its caption; an invoice without one prints neither.
    const std::string serieNota = Trim(fpNFSe->SeriePrestacao);
    serie.Text = "Série do Documento: " + serieNota;
    serie.Visible = !serieNota.empty();
    TDFeReportAjustes::CarregarLogo(logo, fpDANFSe->Logo);
    const std::vector<std::string> partes = LinhasPrefeitura(fpDANFSe->Prefeitura);
    // The logo is loaded before this call because the decision concerns the current image. When
    // the logo is expanded it takes the room of the municipality lines, which are therefore
    // hidden; otherwise they are shown again, even if the previous run hid them.
    const bool expandido = ExpandirLogo(logo, 4, 7, 580, 62);
    for (size_t i = 0; i < linhas.size(); ++i) {
      linhas[i]->Text = i < partes.size() ? partes[i] : std::string();
      linhas[i]->Visible = !expandido;
    }
  };
}

// The band has three areas: the provider's texts to the left of 582, the QR code to the right, and
// a strip of four boxes from 108 down to the bottom at 161. Only the texts move when there is no
// logo; the strip, the rules and the QR code stay where they are.
void TfrlXDANFSeRLISSnet::CriarPrestador() {
  TBand& b = *RLNFSe.FindBand("rlbPrestador");
  b.Borders.All(true);
  Legenda(b, "Dados do Prestador de Serviço", 0, 2, 582, 9, true, TAlign::Center);
  Linha(b, 582, 0, 0, 161);
  TImage& logo = Criar<TImage>(b, "rliPrestLogo", 6, 20, 110, 80);
  logo.Stretch = logo.Scaled = logo.Center = true;

  // Beside the logo the texts start at kAoLado; without it they move left to kSemLogo
  // and the name, trade name and address take the room the logo leaves.
  constexpr double kAoLado = 122, kSemLogo = 6;
  TLabel& nome = Criar<TLabel>(b, "rllPrestNome", kAoLado, 18, 455, 15, 9, true);
  TLabel& fantasia = Criar<TLabel>(b, "rllPrestFantasia", kAoLado, 34, 455, 14);
  // CNPJ and municipal registration are kept as caption and value pairs because both halves have
  // to move together. The state registration has a fixed place at 470, so its value alone is
  // enough.
  const TCampo cnpj = Campo(b, "CPF/CNPJ:", kAoLado, 49, 48, "rllPrestCNPJ", 150);
  const TCampo im = Campo(b, "I.M.:", kAoLado + 205, 49, 22, "rllPrestInscMunicipal", 110);
  TLabel& ie = Campo(b, "I.E.:", 470, 49, 20, "rllPrestInscEstadual", 90).Valor;
  TMemo& endereco = Criar<TMemo>(b, "rllPrestEndereco", kAoLado, 63, 455, 44);
  Linha(b, 0, 108, 582, 0);
  static constexpr const char* kCaixas[][2] = {{"Data de Geração da NFS-e", "rllDataGeracao"},
                                               {"Data de Competência/Emissão", "rllCompetencia"},
                                               {"Cód de Autenticidade", "rllCodVerificacao"},
                                               {"Responsável pela Retenção", "rllResponsavelRetencao"}};
  // Four entries give boxes 145.5 wide, with dividers at 145.5, 291 and 436.5. The handler fills
  // caixas by index, so the order of kCaixas and the assignments there must change together.
  const double caixa = 582.0 / std::size(kCaixas);
  std::vector<TLabel*> caixas;
  for (size_t i = 0; i < std::size(kCaixas); ++i) {
    if (i > 0) Linha(b, caixa * i, 108, 0, 53);
    Legenda(b, kCaixas[i][0], caixa * i, 114, caixa, 7, false, TAlign::Center);
    caixas.push_back(
        &Alinhado(Criar<TLabel>(b, kCaixas[i][1], caixa * i + 2, 130, caixa - 4, 16, 9, true), TAlign::Center));
  }
  // Hidden until DesenharQRCode runs for an invoice.
  TImage& qr = Criar<TImage>(b, "rlImgQrCode", 610, 23, kLadoQR, kLadoQR);
  qr.Visible = false;

  b.BeforePrint = [=, this, &logo, &nome, &fantasia, &ie, &endereco, &qr](TBand&, bool&) {
    const TPrestadorConfig& p = fpDANFSe->Prestador();
    // The provider's logo comes only from a file; without one the texts take its place.
    const bool comLogo = TDFeReportAjustes::CarregarLogoArquivo(logo, p.Logo);
    logo.Visible = comLogo;
    // The shift is measured from where the name stands now, not from its first position, so
    // repeated runs do not add up. Going from logo to no logo gives 6 - 122 = -116; a second
    // invoice without a logo gives 0; the next one with a logo gives +116 and restores the places.
    // The name must therefore move only after this line.
    const double x = comLogo ? kAoLado : kSemLogo, desloca = x - nome.Left;
    for (report::TControl* c : {static_cast<report::TControl*>(&cnpj.Legenda), static_cast<report::TControl*>(&cnpj.Valor),
                                static_cast<report::TControl*>(&im.Legenda), static_cast<report::TControl*>(&im.Valor)})
      c->Left += desloca;
    for (report::TControl* c : {static_cast<report::TControl*>(&nome), static_cast<report::TControl*>(&fantasia),
                                static_cast<report::TControl*>(&endereco)}) {
      // Width changes by the opposite of the shift, which keeps the right edge at 577: 122 + 455
      // with the logo, 6 + 571 without it.
      c->Left += desloca;
      c->Width -= desloca;
    }
    // The names print whole: a long one gets smaller rather than cut.
    nome.Text = Trim(p.RazaoSocial);
    fantasia.Text = Trim(p.NomeFantasia);
    cnpj.Valor.Text = FormatarCNPJouCPF(p.CNPJ);
    im.Valor.Text = p.InscricaoMunicipal;
    ie.Text = p.InscricaoEstadual;
    endereco.Text = EnderecoPrestador(p, endereco);

    caixas[0]->Text = FormatDateTime("dd/mm/yyyy hh:nn:ss", fpNFSe->DataEmissao);
    // The complete form is requested unconditionally here, while the portrait layout follows
    // DataCompetenciaCompleta.
    caixas[1]->Text = Competencia(fpNFSe->Competencia, true);
    caixas[2]->Text = fpNFSe->CodigoVerificacao;
    // Who withholds the ISS only when it is withheld.
    IVexaNFSeXProvider* prov = ProvedorNFSe();
    const TDadosServico& sv = fpNFSe->Servico;
    caixas[3]->Text = prov && sv.Valores.IssRetido == stRetencao
                          ? VexaStr(prov->ResponsavelRetencaoDescricao(sv.ResponsavelRetencao))
                          : "";
    DesenharQRCode(qr, fpNFSe->Link);
  };
}

// Two rows parted by the rule at 48: the nature of the operation and the place of service above,
// the RPS data and the municipality of incidence below.
void TfrlXDANFSeRLISSnet::CriarDadosNota() {
  TBand& b = *RLNFSe.FindBand("rlbDadosNota");
  b.Borders.All(true);
  Legenda(b, "Identificação da Nota Fiscal Eletrônica", 0, 2, kLargura, 9, true, TAlign::Center);
  TLabel& natureza = CampoSob(b, "Natureza da Operação", 6, 20, 360, "rllNatOperacao");
  TLabel& local = CampoSob(b, "Local dos Serviços", 380, 20, 366, "rllLocalServicos");
  Linha(b, 0, 48, kLargura, 0);
  Legenda(b, "RPS - Recibo Provisórios de Serviço", 6, 51, 360, 7, true);
  TLabel& rps = CampoSob(b, "Número do RPS", 6, 66, 110, "rllNumeroRps");
  TLabel& serie = CampoSob(b, "Série do RPS", 125, 66, 110, "rllSerieRps");
  TLabel& dataRps = CampoSob(b, "Data de Emissão do RPS", 240, 66, 130, "rllDataEmissaoRps");
  TLabel& incidencia = CampoSob(b, "Município Incidência", 380, 66, 366, "rllMunicipioIncidencia");

  b.BeforePrint = [this, &natureza, &local, &rps, &serie, &dataRps, &incidencia](TBand&, bool&) {
    IVexaNFSeXProvider* prov = ProvedorNFSe();
    // The invoice stores only a code, and its wording belongs to the provider; with no provider
    // object the field prints blank.
    natureza.Text = prov ? VexaStr(prov->ExigibilidadeISSDescricao(fpNFSe->Servico.ExigibilidadeISS)) : "";
    local.Text = LocalPrestacao();
    rps.Text = fpNFSe->IdentificacaoRps.Numero;
    serie.Text = fpNFSe->IdentificacaoRps.Serie;
    // An RPS without a date prints none rather than the calendar's day zero.
    dataRps.Text = fpNFSe->DataEmissaoRps > 0 ? FormatDateTime("dd/mm/yyyy", fpNFSe->DataEmissaoRps) : "";
    incidencia.Text = MunicipioIncidencia();
  };
}

// Lays out the taker's lines at a step of 18, from 20 down to 110. The CPF/CNPJ field keeps its
// caption as well as its value, because the caption changes with the kind of identification.
void TfrlXDANFSeRLISSnet::CriarTomador() {
  TBand& b = *RLNFSe.FindBand("rlbTomador");
  b.Borders.All(true);
  Legenda(b, "Dados do Tomador de Serviço", 0, 2, kLargura, 9, true, TAlign::Center);
  TLabel& nome = Campo(b, "Nome/Razão Social:", 6, 20, 95, "rllTomaNome", 645, true).Valor;
  const TCampo cnpj = Campo(b, "CPF/CNPJ:", 6, 38, 55, "rllTomaCNPJ", 190);
  cnpj.Legenda.Name = "lbIdentificacao";
  TLabel& im = Campo(b, "I.M.:", 280, 38, 22, "rllTomaInscMunicipal", 190).Valor;
  TLabel& ie = Campo(b, "I.E.:", 520, 38, 20, "rllTomaInscEstadual", 200).Valor;
  TLabel& endereco = Campo(b, "Endereço:", 6, 56, 50, "rllTomaEndereco", 690).Valor;
  TLabel& complemento = Campo(b, "Complemento:", 6, 74, 62, "rllTomaComplemento", 440).Valor;
  TLabel& cep = Campo(b, "CEP:", 520, 74, 22, "rllTomaCEP", 200).Valor;
  TLabel& municipio = Campo(b, "Município:", 6, 92, 50, "rllTomaMunicipio", 450).Valor;
  TLabel& uf = Campo(b, "UF:", 520, 92, 18, "rllTomaUF", 200).Valor;
  TLabel& fone = Campo(b, "Telefone:", 6, 110, 45, "rllTomaTelefone", 220).Valor;
  TLabel& email = Campo(b, "E-mail:", 280, 110, 35, "rllTomaEmail", 460).Valor;

  // TCampo is copied into the handler, but its members are references, so assigning to them still
  // changes the controls on the band.
  b.BeforePrint = [=, this, &nome, &im, &ie, &endereco, &complemento, &cep, &municipio, &uf, &fone,
                   &email](TBand&, bool&) {
    // Two sources are combined: the name and the CEP are read from the invoice, while
    // registrations, complement, telephone and e-mail come from the taker data held by the DANFSe
    // component. That data must already belong to this invoice when the band prints.
    const TTomadorConfig& t = fpDANFSe->TomadorImpresso();
    const TEndereco& e = fpNFSe->Tomador.Endereco;
    nome.Text = fpNFSe->Tomador.RazaoSocial;
    std::tie(cnpj.Legenda.Text, cnpj.Valor.Text) = IdentificacaoTomador(*fpNFSe);
    im.Text = t.InscricaoMunicipal;
    ie.Text = t.InscricaoEstadual;
    endereco.Text = EnderecoTomador(*fpNFSe, t);
    complemento.Text = t.Complemento;
    // A blank CEP is not sent to the formatter, so the field stays empty instead of showing
    // separators alone. The telephone is treated the same way.
    cep.Text = Trim(e.CEP).empty() ? std::string() : FormatarCEP(Trim(e.CEP));
    std::tie(municipio.Text, uf.Text) = MunicipioTomador();
    fone.Text = Trim(t.Fone).empty() ? std::string() : FormatarFone(t.Fone);
    email.Text = t.Email;
  };
}

// Sets up both ways of showing the services: the item table and the free discrimination text.
void TfrlXDANFSeRLISSnet::CriarItens() {
  TBand& cab = *RLNFSe.FindBand("rlbHeaderItens");
  cab.Borders.Left = cab.Borders.Top = cab.Borders.Right = true;
  Legenda(cab, "Descrição dos Serviços", 0, 6, kLargura, 9, true, TAlign::Center);

  // The callback receives the fields in the order of this column list, so moving a column also
  // means changing the indexes below. The columns span 6 to 66, 74 to 514, 520 to 630 and 636 to
  // 746, which leaves a gap between neighbours.
  CriarTabelaItens({{"Qtde", "rllItemQuantidade", 6, 60, TAlign::Right},
                    {"Descrição", "rlmItemDescricao", 74, 440, TAlign::Left},
                    {"Valor", "rllItemValorUnitario", 520, 110, TAlign::Right},
                    {"Total", "rllItemValorTotal", 636, 110, TAlign::Right}},
                   2, [this](TItemServicoCollectionItem& it, const std::vector<report::TTextControl*>& campos) {
                     campos[0]->Text = fpDANFSe->FormatarQuantidade(it.Quantidade);
                     campos[1]->Text = it.Descricao;
                     campos[2]->Text = Valor(it.ValorUnitario);
                     // The total is worked out by TotalItem, the other columns are copied from the
                     // item's own fields.
                     campos[3]->Text = Valor(TotalItem(it));
                   });
  CriarDiscriminacao(4, 18);
}

void TfrlXDANFSeRLISSnet::CriarConstrucao() {
  TBand& b = *RLNFSe.FindBand("rbConstrucao");
  b.Borders.All(true);
  Legenda(b, "Construção Civil", 0, 2, kLargura, 8, true, TAlign::Center);
  TLabel& obra = Campo(b, "Código da Obra:", 6, 16, 72, "rllCodObra", 290, true).Valor;
  TLabel& art = Campo(b, "Código ART:", 380, 16, 55, "rllCodART", 310, true).Valor;
  TLabel& banner = Criar<TLabel>(b, "rllMsgTeste", 0, 30, kLargura, 18, 12, true);
  banner.Alignment = TAlign::Center;
  banner.Font.Color = 0xC00000;
  // The banner's text and visibility are set before PrintIt is decided, because the condition
  // reads them. An invoice without construction codes thus still prints this band when there is a
  // message to show.
  b.BeforePrint = [this, &obra, &art, &banner](TBand&, bool& PrintIt) {
    const TDadosConstrucaoCivil& cc = fpNFSe->ConstrucaoCivil;
    obra.Text = cc.CodigoObra;
    art.Text = cc.Art;
    banner.Text = MensagemAmbiente();
    banner.Visible = !banner.Text.empty();
    // Printed only when it has something to show.
    PrintIt = !cc.CodigoObra.empty() || !cc.Art.empty() || banner.Visible;
  };
}

// Draws sixteen amounts as a grid of four columns and four rows, then a line with the activity and
// the service codes. Captions and control names come from kValores, and the amounts are matched to
// them purely by position.
void TfrlXDANFSeRLISSnet::CriarValores() {
  TBand& b = *RLNFSe.FindBand("rlbISSQN");
  b.Borders.All(true);
  Legenda(b, "Detalhamento dos Tributos", 0, 2, kLargura, 8, true, TAlign::Center);
  static constexpr const char* kValores[][2] = {
      {"Valor Total dos Serviços", "rllValorServicos"}, {"Desconto Incondicionado", "rllDescIncondicionado"},
      {"Deduções Base Cáculo", "rllValorDeducoes"},     {"Base de Cáculo", "rllBaseCalc"},
      {"Alíquota", "rllAliquota"},                      {"Total do ISSQN", "rllValorISS"},
      {"ISSQN Retido", "rllISSRetido"},                 {"Desconto Condicionado", "rllDescCondicionado"},
      {"PIS", "rllValorPIS"},                           {"COFINS", "rllValorCOFINS"},
      {"INSS", "rllValorINSS"},                         {"IRRF", "rllValorIR"},
      {"CSLL", "rllValorCSLL"},                         {"Outras Retenções", "rllOutrasRetencoes"},
      {"Valor ISSQN Retido", "rllValorIssRetido"},      {"Valor Líquido da Nota Fiscal", "rllValorLiquido"},
  };
  // Four columns of caption over value, the value on the right of its cell.
  const double coluna = kLargura / 4;
  std::vector<TLabel*> valores;
  // Position gives the cell: the remainder by 4 is the column and the quotient the row. For i = 6,
  // x is two columns in and y is 14 + 21 = 35.
  for (size_t i = 0; i < std::size(kValores); ++i) {
    const double x = coluna * (i % 4), y = 14 + 21 * static_cast<double>(i / 4);
    // Each divider is drawn once, while the first row is being laid out. It runs from 14 for 86,
    // down to the rule at 100, and so serves all four rows.
    if (i % 4 > 0 && i < 4) Linha(b, x, 14, 0, 86);
    Legenda(b, kValores[i][0], x + 4, y, coluna - 8);
    valores.push_back(&Alinhado(Criar<TLabel>(b, kValores[i][1], x + 4, y + 10, coluna - 10, 13), TAlign::Right));
  }
  Linha(b, 0, 100, kLargura, 0);
  // The municipality's activity and the service's codes on one line.
  Legenda(b, "Atividade do Município", 6, 102, 370);
  // A long activity description goes on over further lines; the band grows with it.
  TMemo& atividade = Criar<TMemo>(b, "rllAtividadeMunicipio", 6, 113, 370, 14, 8, true);
  atividade.AutoSize = true;
  b.AutoExpand = true;
  TLabel& item = CampoSob(b, "Item da LC116/2003", 384, 102, 110, "rllItemListaServico");
  TLabel& nbs = CampoSob(b, "Cód. NBS", 500, 102, 120, "rllCodigoNBS");
  TLabel& cnae = CampoSob(b, "Cód. CNAE", 626, 102, 120, "rllCodigoCnae");

  b.BeforePrint = [this, valores, &atividade, &item, &nbs, &cnae](TBand&, bool&) {
    const TValores& v = fpNFSe->Servico.Valores;
    // Follows the order of kValores entry by entry. The zeros at positions 4 and 6 only keep the
    // two lists aligned: those cells show the rate and the withholding description, and are
    // overwritten after the loop.
    const double montantes[] = {v.ValorServicos,  v.DescontoIncondicionado, v.ValorDeducoes, v.BaseCalculo,
                                0,                v.ValorIss,               0,               v.DescontoCondicionado,
                                v.ValorPis,       v.ValorCofins,            v.ValorInss,     v.ValorIr,
                                v.ValorCsll,      v.OutrasRetencoes,        v.ValorIssRetido, v.ValorLiquidoNfse};
    for (size_t i = 0; i < valores.size(); ++i) valores[i]->Text = Valor(montantes[i]);
    valores[4]->Text = fpDANFSe->FormatarAliquota(v.Aliquota);
    IVexaNFSeXProvider* prov = ProvedorNFSe();
    // This cell tells whether the ISS is withheld, in the provider's words; the withheld amount
    // itself is at position 14.
    valores[6]->Text = prov ? VexaStr(prov->SituacaoTributariaDescricao(v.IssRetido)) : "";

    atividade.Text = fpNFSe->DescricaoCodigoTributacaoMunicipio;
    item.Text = fpNFSe->Servico.ItemListaServico;
    nbs.Text = fpNFSe->Servico.CodigoNBS;
    cnae.Text = fpNFSe->Servico.CodigoCnae;
  };
}

// The component's own text takes precedence over the invoice's OutrasInformacoes, so at most one
// of them prints. The complementary information is added after it in either case.
void TfrlXDANFSeRLISSnet::CriarOutrasInformacoes() {
  TBand& b = *RLNFSe.FindBand("rbOutrasInformacoes");
  b.Borders.All(true);
  b.AutoExpand = true;
  Legenda(b, "Informações Adicionais", 6, 3, 300, 8, true);
  TMemo& dados = Criar<TMemo>(b, "rlmDadosAdicionais", 6, 18, 740, 14);
  dados.AutoSize = true;
  b.BeforePrint = [this, &dados](TBand&, bool&) {
    // Add appends, so without this the text of the invoice printed before would remain.
    dados.Clear();
    if (!fpDANFSe->OutrasInformacaoesImp.empty())
      dados.Add(ComQuebras(fpDANFSe->OutrasInformacaoesImp));
    else if (!fpNFSe->OutrasInformacoes.empty())
      dados.Add(ComQuebras(fpNFSe->OutrasInformacoes));
    if (!fpNFSe->InformacoesComplementares.empty()) dados.Add(ComQuebras(fpNFSe->InformacoesComplementares));
  };
}

}  // namespace vexa
