/*
 * Turns service invoices into report pages: one report instance is built per invoice, and the
 * instances are chained into a single document that goes to the viewer, the printer, a PDF file or
 * a stream. The static entry points create the instances and link each to its invoice and to the
 * shared printout before the engine runs. Layout constructors therefore work without data: they
 * create bands and controls and attach handlers, and the handlers read fpNFSe and fpDANFSe when a
 * band prints. Bands have to be created before the helpers that fill them, since most of those
 * look a band up by name and use it unchecked. The remaining functions format names, addresses,
 * places and amounts for the handlers.
 */
#include "VexaNFSeXDANFSeRL.hpp"

#include <string_view>
#include <utility>

#include "VexaClock.hpp"
#include "VexaDFeReportAjustes.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXDANFSeRLClass.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaValidador.hpp"

namespace vexa {

TfrlXDANFSeRL::TfrlXDANFSeRL() {
  RLNFSe.Title = "DANFSe";
  RLNFSe.Font.Name = "Arial";
  RLNFSe.Font.Size = 10;
  // The exchange returns true on the first call and false from then on, so the report has a single
  // record. FMoreData is not set back here, so an instance serves one run; Criar makes new ones
  // for each job.
  RLNFSe.NeedData = [this] { return std::exchange(FMoreData, false); };
  RLNFSe.BeforePrint = [this](report::TReport&, bool& PrintIt) { RLNFSeBeforePrint(PrintIt); };
}

TfrlXDANFSeRL::~TfrlXDANFSeRL() = default;

TVexaNFSeX* TfrlXDANFSeRL::GetVexaNFSe() const { return fpDANFSe ? fpDANFSe->VexaNFSe() : nullptr; }

// The sub-detail is created when the first band marked NaSubItens comes up, so that band fixes its
// place among the others. Later marked bands join the same sub-detail, even when an unmarked band
// stands between them in the list.
void TfrlXDANFSeRL::CriarBandas(std::initializer_list<TBandaLayout> ABandas) {
  report::TSubDetail* itens = nullptr;
  for (const TBandaLayout& b : ABandas) {
    if (!b.NaSubItens) {
      RLNFSe.AddBand(b.Nome, b.Tipo, b.Altura);
      continue;
    }
    if (!itens) {
      itens = &RLNFSe.AddSubDetail("subItens");
      // Row n (from 1) prints item n - 1 while there is one.
      itens->DataRecord = [this](int ARecNo) {
        // The index is stored before the test, so the call that ends the table moves it too: with
        // 3 items, ARecNo 4 leaves FNumItem at 3 and returns false. Use FNumItem as an index only
        // while a row is printing.
        FNumItem = ARecNo - 1;
        return fpNFSe && ARecNo <= fpNFSe->Servico.ItemServico.Count();
      };
    }
    itens->AddBand(b.Nome, b.Tipo, b.Altura);
  }
}

void TfrlXDANFSeRL::CriarIdentificacao(const std::string& ATitulo, const std::string& ALegendaNumero,
                                       bool ANumero11) {
  report::TBand* cab = RLNFSe.FindBand("rlbCabecalho");
  if (!cab) return;
  auto& titulo = cab->Add<report::TMemo>("rlmTitulo");
  titulo.SetBounds(160, 4, 420, 40);
  titulo.Text = ATitulo;
  titulo.Alignment = report::TAlign::Center;
  titulo.Font.Size = 12;
  titulo.Font.Bold = true;

  auto& legenda = cab->Add<report::TLabel>("rllNumNF0Legenda");
  legenda.SetBounds(600, 4, 150, 14);
  legenda.Text = ALegendaNumero;
  legenda.Font.Size = 7;
  legenda.Alignment = report::TAlign::Center;

  auto& numero = cab->Add<report::TLabel>("rllNumNF0");
  numero.SetBounds(600, 18, 150, 18);
  numero.Font.Bold = true;
  numero.Alignment = report::TAlign::Center;

  auto& pagina = cab->Add<report::TSystemInfo>("rliPagina");
  pagina.SetBounds(600, 40, 150, 14);
  pagina.Text = "Página ";
  pagina.Info = report::TSystemInfo::TInfo::PageOfPages;
  pagina.Font.Size = 7;
  pagina.Alignment = report::TAlign::Center;

  // The number is filled in when the band prints because fpNFSe is still null while a layout's
  // constructor runs. The handler keeps a reference to the label, which therefore has to stay in
  // the band as long as the handler does.
  cab->BeforePrint = [this, &numero, ANumero11](report::TBand&, bool&) {
    numero.Text = ANumero11 ? Numero11(fpNFSe->Numero) : fpNFSe->Numero;
  };
}

// Without a linked component there is no configuration to ask, and the answer is false: the
// invoice prints its discrimination text instead of the item table.
bool TfrlXDANFSeRL::DetalharItens() const {
  const TConfigGeral* cg = ConfigGeral();
  return cg && cg->DetalharServico;
}

void TfrlXDANFSeRL::RLNFSeBeforePrint(bool& PrintIt) {
  // Refusing the report here is what lets the band handlers use fpNFSe and fpDANFSe without
  // testing them. An override has to respect a false PrintIt before it touches either pointer.
  if (!fpNFSe || !fpDANFSe) {
    PrintIt = false;
    return;
  }
  RLNFSe.Title = "NFS-e: " + fpNFSe->Numero;
  TDFeReportAjustes::AjustarMargem(RLNFSe, *fpDANFSe);
  // Each invoice of a chain prints with its own provider's and taker's data, nothing
  // of the invoice printed before it.
  fpDANFSe->SetDadosPrestador(*fpNFSe);
  fpDANFSe->SetDadosTomador(*fpNFSe);

  // The item table and the text band exclude each other, so the same flag is applied to one side
  // and its negation to the other. Each lookup is tested because a layout may lack any of these
  // bands.
  const bool detalhar = DetalharItens();
  if (report::TBand* b = RLNFSe.FindBand("rlbHeaderItensDetalhado")) b->Visible = detalhar;
  if (report::TSubDetail* s = RLNFSe.FindSubDetail("subItens")) s->Visible = detalhar;
  if (report::TBand* b = RLNFSe.FindBand("rlbItens")) b->Visible = !detalhar;
}

// The instances only point to the invoices and the printout, so both must outlive the returned
// vector. Linking happens after the layout's constructor has finished, which is why constructors
// cannot read invoice data.
std::vector<std::unique_ptr<TfrlXDANFSeRL>> TfrlXDANFSeRL::Criar(TClasseLayoutDANFSe AClasse,
                                                                 TVexaNFSeXDANFSeRL& ADANFSe,
                                                                 const std::vector<TNFSe*>& ANFSes) {
  std::vector<std::unique_ptr<TfrlXDANFSeRL>> r;
  for (TNFSe* n : ANFSes) {
    std::unique_ptr<TfrlXDANFSeRL> l = AClasse();
    l->fpNFSe = n;
    l->fpDANFSe = &ADANFSe;
    l->QuebradeLinha(ADANFSe.QuebraLinhaProvedor());
    // The layouts are designed at 96 pixels per inch.
    if (ADANFSe.AlterarEscalaPadrao && ADANFSe.NovaEscala > 0) l->RLNFSe.Scale = ADANFSe.NovaEscala / 96.0;
    l->RLNFSe.PageNumberRestart = true;
    r.push_back(std::move(l));
  }
  return r;
}

namespace {

// The returned pointers refer to reports inside the instances, so the vector of instances has to
// stay alive until rendering or saving is done.
std::vector<report::TReport*> Cadeia(const std::vector<std::unique_ptr<TfrlXDANFSeRL>>& AInstancias) {
  std::vector<report::TReport*> r;
  for (const auto& l : AInstancias) r.push_back(&l->RLNFSe);
  return r;
}

}  // namespace

void TfrlXDANFSeRL::Imprimir(TClasseLayoutDANFSe AClasse, TVexaNFSeXDANFSeRL& ADANFSe,
                             const std::vector<TNFSe*>& ANFSes) {
  if (ANFSes.empty()) return;
  auto instancias = Criar(AClasse, ADANFSe, ANFSes);
  report::TReport& primeiro = instancias.front()->RLNFSe;
  report::TTrabalhoImpressao trabalho;
  // This has to run before ShowPrintDialog is read below, because it is what sets that flag from
  // the printout's configuration. It also fills the job's printer settings, from the first report
  // only.
  TDFeReportAjustes::AjustarReport(primeiro, trabalho.Impressora, ADANFSe);
  const report::TPDFInfo info = InformacoesPDF(ANFSes);
  trabalho.MostrarDialogo = primeiro.ShowPrintDialog;
  trabalho.Titulo = info.Title;
  // The whole chain is rendered to PDF before the choice between preview and printing, so both
  // show the same pages. The preview receives just the PDF and the title; the printer settings and
  // the dialog flag matter only to the printing branch.
  trabalho.PDF = report::RenderPDF(Cadeia(instancias), info);
  if (ADANFSe.MostraPreview)
    ADANFSe.Saida().Visualizar(trabalho.PDF, trabalho.Titulo);
  else
    ADANFSe.Saida().Imprimir(trabalho);
}

void TfrlXDANFSeRL::SalvarPDF(TClasseLayoutDANFSe AClasse, TVexaNFSeXDANFSeRL& ADANFSe,
                              const std::vector<TNFSe*>& ANFSes, const std::string& AArquivo) {
  // An empty list returns before the file name is looked at, so a missing name raises no exception
  // in that case.
  if (ANFSes.empty()) return;
  auto instancias = Criar(AClasse, ADANFSe, ANFSes);
  TfrlXDANFSeRL& primeiro = *instancias.front();
  // AjustarReport needs a printer to write to, but saving a file does not use one; this local
  // object is dropped when the function ends.
  report::TImpressora impressora;
  TDFeReportAjustes::AjustarReport(primeiro.RLNFSe, impressora, ADANFSe);
  // Checks the file name and prepares its folder, and may raise. It has to come before Save, which
  // takes no name of its own and relies on the one stored in the filter.
  TDFeReportAjustes::AjustarFiltroPDF(primeiro.RLPDFFilter1, ADANFSe, AArquivo);
  primeiro.RLPDFFilter1.DocumentInfo = InformacoesPDF(ANFSes);
  primeiro.RLPDFFilter1.Save(Cadeia(instancias));
}

// Works like the file overload but without a file name, folder or printer settings; the filter
// gets its stream settings and the target is handed to Save.
void TfrlXDANFSeRL::SalvarPDF(TClasseLayoutDANFSe AClasse, TVexaNFSeXDANFSeRL& ADANFSe,
                              const std::vector<TNFSe*>& ANFSes, TStream& AStream) {
  if (ANFSes.empty()) return;
  auto instancias = Criar(AClasse, ADANFSe, ANFSes);
  TfrlXDANFSeRL& primeiro = *instancias.front();
  TDFeReportAjustes::AjustarFiltroStream(primeiro.RLPDFFilter1, ADANFSe);
  primeiro.RLPDFFilter1.DocumentInfo = InformacoesPDF(ANFSes);
  primeiro.RLPDFFilter1.Save(Cadeia(instancias), AStream);
}

// The chain becomes one document, so one title and one keyword text cover all its invoices:
// numbers 12 and 13 give the title "NFSe - 12, 13". The pointers are used without a test and must
// not be null.
report::TPDFInfo TfrlXDANFSeRL::InformacoesPDF(const std::vector<TNFSe*>& ANFSes) {
  std::string numeros, palavras;
  for (const TNFSe* n : ANFSes) {
    if (!numeros.empty()) {
      numeros += ", ";
      palavras += " | ";
    }
    numeros += n->Numero;
    palavras += "Número:" + n->Numero + "; Data de emissão: " + FormatDateTime("dd/mm/yyyy", n->DataEmissao) +
                "; Tomador: " + n->Tomador.RazaoSocial + "; CNPJ: " + n->Tomador.IdentificacaoTomador.CpfCnpj +
                "; Valor total: " + FormatFloatBr(n->Servico.Valores.ValorServicos, ",0.00");
  }
  report::TPDFInfo info;
  info.Title = "NFSe - " + numeros;
  info.Keywords = palavras;
  return info;
}

std::string TfrlXDANFSeRL::Numero11(const std::string& ANumero) {
  constexpr size_t kDigitos = 11;
  const std::string numero = Trim(ANumero);
  // A number with anything but digits, such as "12-A", is returned trimmed and unpadded. "123"
  // passes and becomes "00000000123"; an empty text equals its own digits, so it passes too and
  // becomes eleven zeros.
  if (OnlyNumber(numero) != numero) return numero;
  return numero.size() >= kDigitos ? numero : std::string(kDigitos - numero.size(), '0') + numero;
}

std::string TfrlXDANFSeRL::Dinheiro(double AValor) { return FormatFloatBr(AValor, ",0.00"); }

std::string TfrlXDANFSeRL::Competencia(TDateTime ACompetencia, bool ACompleta) {
  // Zero stands for a date that was not given; formatted, it would print as a real but meaningless
  // day.
  if (ACompetencia <= 0) return "";
  return FormatDateTime(ACompleta ? "dd/mm/yyyy" : "mm/yyyy", ACompetencia);
}

// Captions are added only to values that are present, so no "CEP:" or "Fone:" stands alone. The
// parts are measured with the memo's font and width, so both must have their final values before
// this is called. The two line breaks are added whatever is empty, which keeps each group in its
// place.
std::string TfrlXDANFSeRL::EnderecoPrestador(const TPrestadorConfig& APrestador, const report::TMemo& AMemo) {
  const std::string numero = Trim(APrestador.Numero), cep = Trim(APrestador.CEP), fone = Trim(APrestador.Fone),
                    email = Trim(APrestador.EMail);
  const std::string endereco = Juntar({APrestador.Endereco, numero}, ", ");
  const std::string parteCEP = cep.empty() ? "" : "CEP: " + FormatarCEP(cep);
  const std::string parteFone = fone.empty() ? "" : "Fone: " + FormatarFone(fone);
  const std::string parteEmail = email.empty() ? "" : "e-mail: " + email;
  auto linha = [&AMemo](std::vector<std::string> APartes, const char* ASeparador) {
    return report::FitPartsToWidth(APartes, ASeparador, AMemo.Font, AMemo.Width);
  };
  return linha({endereco, Trim(APrestador.Complemento)}, " ") + "\n" +
         linha({Trim(APrestador.Bairro), Trim(APrestador.Municipio), Juntar({APrestador.UF, parteCEP}, " ")}, " - ") + "\n" +
         linha({parteFone, parteEmail}, " ");
}

std::string TfrlXDANFSeRL::Juntar(std::initializer_list<std::string> APartes, const std::string& ASeparador) {
  std::string r;
  for (const std::string& parte : APartes) {
    const std::string p = Trim(parte);
    if (p.empty()) continue;
    // The separator depends on what has been collected, not on the position in the list, so blank
    // parts at either end or in the middle leave no stray one: "Rua A", "", "Centro" with ", "
    // gives "Rua A, Centro".
    if (!r.empty()) r += ASeparador;
    r += p;
  }
  return r;
}

std::string TfrlXDANFSeRL::EnderecoNacional(const std::string& AEndereco, const std::string& ANumero,
                                            const std::string& ABairro, const std::string& ACEP) {
  // An absent CEP prints nothing rather than zeros or its caption alone.
  const std::string cep = Trim(ACEP).empty() ? std::string() : "CEP: " + FormatarCEP(Trim(ACEP));
  // Street and number are joined first and then count as a single part of the outer list. When
  // both are blank the inner result is empty and disappears together with its " - ".
  return Juntar({Juntar({AEndereco, ANumero}, ", "), ABairro, cep}, " - ");
}

std::string TfrlXDANFSeRL::EnderecoTomador(const TNFSe& ANFSe, const TTomadorConfig& ATomador) {
  const TEndereco& e = ANFSe.Tomador.Endereco;
  // The printout's address is passed as the street alone, with number and district left blank,
  // while the CEP still comes from the invoice. This test comes first, so it also applies to a
  // taker abroad whose street is missing.
  if (Trim(e.Endereco).empty()) return EnderecoNacional(ATomador.Endereco, "", "", e.CEP);
  if (e.UF == "EX") return Juntar({e.Endereco, Trim(e.xPais).empty() ? "" : "Pais: " + Trim(e.xPais)}, ", ");
  return EnderecoNacional(e.Endereco, e.Numero, e.Bairro, e.CEP);
}

std::pair<std::string, std::string> TfrlXDANFSeRL::IdentificacaoTomador(const TNFSe& ANFSe) {
  const auto& id = ANFSe.Tomador.IdentificacaoTomador;
  if (!id.Nif.empty()) return {"NIF:", id.Nif};
  return {"CPF/CNPJ:", FormatarCNPJouCPF(id.CpfCnpj)};
}

bool TfrlXDANFSeRL::DesenharQRCode(report::TImage& AImagem, const std::string& ATexto) {
  AImagem.Picture = report::TPicture::FromQRCode(ATexto, kZonaSilenciosaQR);
  AImagem.Stretch = true;
  AImagem.Scaled = false;
  AImagem.Center = true;
  // The picture has one pixel per module and is enlarged to the frame; smoothing would blend
  // neighbouring modules and blur the edges a scanner looks for.
  AImagem.Smooth = false;
  AImagem.Visible = AImagem.Picture != nullptr;
  return AImagem.Visible;
}

std::string TfrlXDANFSeRL::ComQuebras(const std::string& ATexto) const {
  // Without a configured line-break text there is nothing to search for, and the text is returned
  // as it came.
  if (FQuebradeLinha.empty()) return ATexto;
  return StringReplace(ATexto, FQuebradeLinha, "\n", rfReplaceAll);
}

// Cancellation is tested first, so a cancelled invoice outside production shows only the
// cancellation banner. Any one of the four signs is enough. Both pointers must be set, as they are
// when a band handler runs.
std::string TfrlXDANFSeRL::MensagemAmbiente() const {
  if (fpDANFSe->Cancelada || fpNFSe->NfseCancelamento.DataHora != 0 || fpNFSe->SituacaoNfse == snCancelado ||
      fpNFSe->StatusRps == srCancelado)
    return "NFS-e CANCELADA";
  if (fpDANFSe->Producao == snNao) return "AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL";
  return "";
}

std::string TfrlXDANFSeRL::DataHoraImpressao() const {
  if (fpDANFSe->Usuario.empty()) return "";
  // A clock set on the printout takes precedence over the system clock, which allows a fixed time.
  // The time is read at each call, not once for the job.
  platform::IVexaClock& relogio = fpDANFSe->Relogio ? *fpDANFSe->Relogio : platform::SystemClock();
  return "DATA / HORA DA IMPRESSÃO: " + FormatDateTimeBr(relogio.Now(), "DD/MM/YYYY hh:nn:ss") + " - " +
         fpDANFSe->Usuario;
}

std::string TfrlXDANFSeRL::DesenvolvidoPor() const {
  return fpDANFSe->Sistema.empty() ? std::string() : "Desenvolvido por " + fpDANFSe->Sistema;
}

// Returns false and leaves the logo untouched when a logo size is set or expansion is off, so the
// layout can place it itself. Note the parameter order: top comes before left here, while
// SetBounds takes left first.
bool TfrlXDANFSeRL::ExpandirLogo(report::TImage& ALogo, double ATopo, double AEsquerda, double ALargura,
                                 double AAltura) const {
  if (fpDANFSe->TamanhoLogoHeight != 0 || fpDANFSe->TamanhoLogoWidth != 0 || !fpDANFSe->ExpandeLogoMarca)
    return false;
  ALogo.SetBounds(AEsquerda, ATopo, ALargura, AAltura);
  // Runs after SetBounds because the expansion settings may carry a frame of their own, which then
  // replaces the layout's.
  TDFeReportAjustes::AjustarLogo(ALogo, fpDANFSe->ExpandeLogoMarcaConfig);
  return true;
}

IVexaNFSeXProvider* TfrlXDANFSeRL::ProvedorNFSe() const {
  TVexaNFSeX* comp = GetVexaNFSe();
  return comp ? comp->Provider().get() : nullptr;
}

const TConfigGeral* TfrlXDANFSeRL::ConfigGeral() const {
  TVexaNFSeX* comp = GetVexaNFSe();
  return comp ? comp->ConfigGeralProvedor() : nullptr;
}

// The text is split first, then the gaps are filled from the catalogue. "Campinas/" already has a
// name, so the catalogue is not asked and "Campinas" is printed. "/SP" keeps its SP and takes the
// name found for ACodigo. A text of digits alone is moved to the code and then looked up like any
// other.
std::string TfrlXDANFSeRL::MunicipioUF(const std::string& ATexto, const std::string& ACodigo) const {
  // "name/UF" as readers compose it, possibly with a part missing ("/", "Campinas/").
  std::string nome = Trim(ATexto), uf;
  if (const size_t barra = nome.rfind('/'); barra != std::string::npos) {
    uf = Trim(nome.substr(barra + 1));
    nome = Trim(nome.substr(0, barra));
  }
  std::string codigo = Trim(ACodigo);
  // A text that is a code names the municipality by it.
  if (!nome.empty() && OnlyNumber(nome) == nome) {
    codigo = nome;
    nome.clear();
  }
  if (nome.empty() && fpDANFSe) {
    std::string ufCatalogo;
    nome = fpDANFSe->NomeMunicipio(codigo, ufCatalogo);
    if (uf.empty()) uf = ufCatalogo;
  }
  // A code the catalogue does not know is printed as it is.
  if (nome.empty() && uf.empty()) return OnlyNumber(codigo).find_first_not_of('0') == std::string::npos ? "" : codigo;
  return Juntar({nome, uf}, "/");
}

std::string TfrlXDANFSeRL::LocalPrestacao() const {
  return MunicipioUF(fpNFSe->Servico.MunicipioPrestacaoServico, fpNFSe->Servico.CodigoMunicipio);
}

std::string TfrlXDANFSeRL::MunicipioIncidencia() const {
  const TDadosServico& s = fpNFSe->Servico;
  // A code of 0 means that none was given and is passed on as an empty text.
  return MunicipioUF(s.xMunicipioIncidencia, s.MunicipioIncidencia != 0 ? IntToStr(s.MunicipioIncidencia) : "");
}

// Name and UF are completed separately, so a name stated on the invoice is kept even when its UF
// has to come from the catalogue. Unlike MunicipioUF, this does not fall back to printing the
// code: what the catalogue cannot supply stays empty.
std::pair<std::string, std::string> TfrlXDANFSeRL::MunicipioTomador() const {
  const TEndereco& e = fpNFSe->Tomador.Endereco;
  std::string nome = Trim(e.xMunicipio), uf = Trim(e.UF);
  if ((nome.empty() || uf.empty()) && fpDANFSe) {
    std::string ufCatalogo;
    const std::string doCodigo = fpDANFSe->NomeMunicipio(e.CodigoMunicipio, ufCatalogo);
    if (nome.empty()) nome = doCodigo;
    if (uf.empty()) uf = ufCatalogo;
  }
  return {nome, uf};
}

std::string TfrlXDANFSeRL::NomePrestador() const {
  const TPrestadorConfig& p = fpDANFSe->Prestador();
  return p.RazaoSocial.empty() ? p.NomeFantasia : p.RazaoSocial;
}

double TfrlXDANFSeRL::TotalItem(TItemServicoCollectionItem& AItem) {
  // Writes to the invoice in memory, not to a copy. With quantity 2 and unit value 50 the first
  // call stores 100; later calls return the stored total even if quantity or unit value has
  // changed since.
  if (AItem.ValorTotal == 0) AItem.ValorTotal = AItem.Quantidade * AItem.ValorUnitario;
  return AItem.ValorTotal;
}

// Both bands are used without a test, so CriarBandas must already have created
// "rlbHeaderItensDetalhado" and "rlbItensServico". The row band has AutoExpand on so that it can
// grow with the memo columns.
void TfrlXDANFSeRL::CriarTabelaItens(std::initializer_list<TColunaItem> AColunas, double ATopoLegendas,
                                     TPreencherItem APreencher) {
  report::TBand& cab = *RLNFSe.FindBand("rlbHeaderItensDetalhado");
  cab.Borders.Left = cab.Borders.Right = cab.Borders.Bottom = true;
  report::TBand& linha = *RLNFSe.FindBand("rlbItensServico");
  linha.Borders.Left = linha.Borders.Right = true;
  linha.AutoExpand = true;
  std::vector<report::TTextControl*> campos;
  for (const TColunaItem& c : AColunas) {
    Legenda(cab, c.Legenda, c.Left, ATopoLegendas, c.Width, 7, true, c.Alinhamento);
    report::TTextControl* campo = nullptr;
    if (std::string_view(c.Campo).substr(0, 3) == "rlm") {
      auto& memo = Criar<report::TMemo>(linha, c.Campo, c.Left, 1, c.Width, 14);
      memo.AutoSize = true;
      campo = &memo;
    } else {
      campo = &Criar<report::TLabel>(linha, c.Campo, c.Left, 1, c.Width, 14);
    }
    campo->Alignment = c.Alinhamento;
    campos.push_back(campo);
  }
  // The vector is captured by value because the local one ends with this function; its pointers
  // refer to the fields in the band. The item index is the one the sub-detail's DataRecord set for
  // the row, so this band has to belong to "subItens".
  linha.BeforePrint = [this, campos, APreencher](report::TBand&, bool&) {
    APreencher(*fpNFSe->Servico.ItemServico[FNumItem], campos);
  };
}

void TfrlXDANFSeRL::CriarDiscriminacao(double ATopo, double AAltura) {
  report::TBand& itens = *RLNFSe.FindBand("rlbItens");
  itens.Borders.Left = itens.Borders.Right = true;
  // Goes together with the memo's AutoSize: the memo grows with its text and the band with the
  // memo. With only one of the two, a long text would not get the room it needs.
  itens.AutoExpand = true;
  auto& discriminacao = Criar<report::TMemo>(itens, "rlmDescricao", 6, ATopo, 740, AAltura);
  discriminacao.AutoSize = true;
  itens.BeforePrint = [this, &discriminacao](report::TBand&, bool&) {
    discriminacao.Text = fpNFSe->Servico.Discriminacao;
  };
}

void TfrlXDANFSeRL::CriarRodape(bool ASite) {
  using report::TAlign;
  using report::TLabel;
  report::TBand& b = *RLNFSe.FindBand("RLBand1");
  // With the site shown, the printing time is narrowed from 440 to 300 pixels: it then ends at
  // 304, the site takes 306 to 446 and the system label starts at 450. Without the site it may
  // reach 444.
  TLabel& impressao = Criar<TLabel>(b, "rllDataHoraImpressao", 4, 3, ASite ? 300 : 440, 13, 7);
  TLabel& sistema = Alinhado(Criar<TLabel>(b, "rllSistema", 450, 3, 298, 13, 7), TAlign::Right);
  TLabel* site = nullptr;
  if (ASite) site = &Alinhado(Criar<TLabel>(b, "rllSite", 306, 3, 140, 13, 7), TAlign::Center);
  b.BeforePrint = [this, &impressao, &sistema, site](report::TBand&, bool&) {
    impressao.Text = DataHoraImpressao();
    impressao.Visible = !impressao.Text.empty();
    sistema.Text = DesenvolvidoPor();
    sistema.Visible = !sistema.Text.empty();
    // The pointer is null when the footer was built without a site, so the choice made at
    // construction decides this for each page.
    if (site) site->Text = fpDANFSe->Site;
  };
}

void TfrlXDANFSeRL::CriarCanhoto() {
  using report::TAlign;
  using report::TLabel;
  report::TBand& b = *RLNFSe.FindBand("rlbCanhoto");
  b.Borders.All(true);
  Legenda(b, "Recebi(emos) de", 6, 5, 75);
  TLabel& prestador = Criar<TLabel>(b, "rllPrestNomeEnt", 82, 4, 512, 14, 8, true);
  Legenda(b, "os serviços constantes da Nota Fiscal Eletronica de Serviço  (NFSe) ao lado.", 6, 20, 590);
  TLabel& resumo = Criar<TLabel>(b, "rllTomadorNomeEnt", 6, 33, 590, 13, 7);
  Linha(b, 0, 48, 600, 0);
  Linha(b, 165, 48, 0, 25);
  Legenda(b, "DATA", 6, 50, 150);
  Legenda(b, "_______ / _______ / __________", 6, 60, 155);
  Legenda(b, "Identificação e Assinatura do Recebedor", 170, 60, 425, 7, false, TAlign::Center);
  // Separates the stub's two parts: 600 pixels for the receipt text and 152 for the number,
  // together the 752 of kLargura. Its height of 73 matches the signature row, which starts at 48
  // and is 25 high.
  Linha(b, 600, 0, 0, 73);
  Legenda(b, "Número da Nota", 600, 12, 152, 7, false, TAlign::Center);
  TLabel& numero = Alinhado(Criar<TLabel>(b, "rllNumNF0Ent", 600, 30, 152, 20, 12, true), TAlign::Center);

  b.BeforePrint = [this, &prestador, &resumo, &numero](report::TBand&, bool& PrintIt) {
    PrintIt = fpDANFSe->ImprimeCanhoto;
    prestador.Text = NomePrestador();
    numero.Text = Numero11(fpNFSe->Numero);
    // The stub states the net value of the invoice, while the PDF keywords state the services
    // value; the two amounts may differ for the same invoice.
    resumo.Text = "Emissão:" + FormatDateTime("dd/mm/yy", fpNFSe->DataEmissao) + "-Tomador:" +
                  fpNFSe->Tomador.RazaoSocial + "-Total:" + Dinheiro(fpNFSe->Servico.Valores.ValorLiquidoNfse);
  };
}

report::TLabel& TfrlXDANFSeRL::CampoSob(report::TBand& ABanda, const std::string& ALegenda, double ALeft,
                                         double ATop, double AWidth, const std::string& ANome) {
  Legenda(ABanda, ALegenda, ALeft, ATop, AWidth);
  // The value starts 11 pixels under the top of the caption, whose box is 14 high at the default 7
  // points, so the boxes overlap by 3 pixels and the pair takes 25 in height.
  return Criar<report::TLabel>(ABanda, ANome, ALeft, ATop + 11, AWidth, 14, 8, true);
}

report::TLine& TfrlXDANFSeRL::Linha(report::TBand& ABanda, double ALeft, double ATop, double AWidth, double AHeight) {
  report::TLine& l = ABanda.Add<report::TLine>();
  l.SetBounds(ALeft, ATop, AWidth, AHeight);
  return l;
}

report::TLabel& TfrlXDANFSeRL::Legenda(report::TBand& ABanda, const std::string& ATexto, double ALeft, double ATop,
                                       double AWidth, double ATamanho, bool ANegrito, report::TAlign AAlinhamento) {
  // The box height follows the font, two pixels per point, so a larger caption gets a taller box:
  // 7 points give 14 pixels.
  auto& l = Criar<report::TLabel>(ABanda, "", ALeft, ATop, AWidth, ATamanho * 2, ATamanho, ANegrito);
  l.Text = ATexto;
  l.Alignment = AAlinhamento;
  return l;
}

TfrlXDANFSeRL::TCampo TfrlXDANFSeRL::Campo(report::TBand& ABanda, const std::string& ALegenda, double ALeft,
                                           double ATop, double ALarguraLegenda, const std::string& ANome,
                                           double ALarguraValor, bool ANegrito) {
  report::TLabel& legenda = Legenda(ABanda, ALegenda, ALeft, ATop + 1, ALarguraLegenda);
  // The value begins 2 pixels after the caption's box: a caption at 6 that is 60 wide puts it at
  // 68. Both members of the result are references to controls of the band and are valid only as
  // long as those are.
  return {legenda, Criar<report::TLabel>(ABanda, ANome, ALeft + ALarguraLegenda + 2, ATop, ALarguraValor, 14, 8, ANegrito)};
}

}  // namespace vexa
