// The DANFSe on the report engine: layout by provider, PDF files and streams with
// their document information, printing and preview through the output seam.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>
#include <set>

#include "PdfTeste.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXDANFSeRLClass.hpp"
#include "VexaNFSeXDANFSeRLISSNet.hpp"
#include "VexaNFSeXDANFSeRLRetrato.hpp"
#include "VexaNFSeXDANFSeRLSimplISS.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaReportSaida.hpp"
#include "VexaStreams.hpp"
#include "VexaUtil.DateTime.hpp"

namespace vexa {
namespace {

namespace fs = std::filesystem;

// Records what would have gone to the printer or the viewer.
class TSaidaGravada : public report::IVexaSaidaRelatorio {
public:
  // Jobs are kept by value, so a test can read one after the print call that made it has returned.
  std::vector<report::TTrabalhoImpressao> Impressos;
  std::vector<std::pair<std::string, std::string>> Visualizados;  // PDF, title
  void Imprimir(const report::TTrabalhoImpressao& t) override { Impressos.push_back(t); }
  void Visualizar(const std::string& pdf, const std::string& titulo) override {
    Visualizados.emplace_back(pdf, titulo);
  }
};

// Member order matters here. The temporary folder exists before the environment variable points at
// it, and the variable is set before the component and the printout are constructed. Destruction
// runs the other way round, so the folder goes last.
class DANFSeRL : public ::testing::Test {
protected:
  testsupport::TempDir home;
  testsupport::ScopedEnv env{"QUORVANE_HOME", home.str().c_str()};
  TVexaNFSeX c;
  TVexaNFSeXDANFSeRL d;
  // The fixture shares ownership with the printout, so tests can go on reading what was recorded.
  std::shared_ptr<TSaidaGravada> saida = std::make_shared<TSaidaGravada>();

  void SetUp() override {
    d.SetVexaNFSe(&c);
    d.SetSaida(saida);
    d.MostraStatus = false;
  }

  // Adds an invoice to the component's list and returns a reference to it. Tests keep such
  // references while adding further invoices, so an entry must stay where it is when the list
  // grows. The date, taker and amount are the ones the expected keywords are written from.
  TNFSe& Nova(const std::string& numero) {
    TNFSe& n = c.NotasFiscais().New()->NFSe();
    n.Numero = numero;
    n.DataEmissao = EncodeDate(2024, 3, 5);
    n.Tomador.RazaoSocial = "Cliente " + numero;
    n.Tomador.IdentificacaoTomador.CpfCnpj = "12345678901";
    n.Servico.Valores.ValorServicos = 1234.56;
    return n;
  }

  fs::path PastaPdf() const { return home.path() / "pdf"; }
  // The readers in testepdf work on files, so bytes taken from a stream or a job are written out
  // first and the path is returned. Give a name of its own to a PDF that must stay beside another
  // one.
  std::string Pdf(const std::string& bytes, const std::string& nome = "saida.pdf") {
    return testepdf::Gravar(home.path(), nome, bytes).string();
  }
};

// Checks the choice twice: directly on the layout the provider's factory makes, and through a
// whole print by the title found in the PDF.
TEST_F(DANFSeRL, LayoutIsChosenByProvider) {
  struct Caso {
    TnfseProvedor provedor;
    const char* titulo;
    // A lambda without captures converts to this plain function pointer. The cast inside it also
    // accepts classes derived from the layout named.
    bool (*eh)(TfrlXDANFSeRL*);
  } casos[] = {
      {proISSNet, "Nota FIscal de Serviço",
       [](TfrlXDANFSeRL* l) { return dynamic_cast<TfrlXDANFSeRLISSnet*>(l) != nullptr; }},
      {proSimplISS, "NOTA FISCAL DE SERVIÇOS ELETRÔNICA - NFS-E",
       [](TfrlXDANFSeRL* l) { return dynamic_cast<TfrlXDANFSeRLSimplISS*>(l) != nullptr; }},
      {proPadraoNacional, "Nota Fiscal de Serviço Eletrônica - NFS-e",
       [](TfrlXDANFSeRL* l) { return dynamic_cast<TfrlXDANFSeRLRetrato*>(l) != nullptr; }},
      {proBetha, "Nota Fiscal de Serviço Eletrônica - NFS-e",
       [](TfrlXDANFSeRL* l) { return dynamic_cast<TfrlXDANFSeRLRetrato*>(l) != nullptr; }},
  };
  // One invoice is enough, but it has to be there, because printing an empty list throws.
  Nova("77");
  for (const Caso& k : casos) {
    // ClasseLayout returns a factory. The second pair of parentheses makes the layout, which lives
    // until the end of this statement.
    EXPECT_TRUE(k.eh(TVexaNFSeXDANFSeRL::ClasseLayout(k.provedor)().get())) << k.provedor;
    // The printout takes the provider from the component's configuration.
    c.Configuracoes().Geral().Provedor = k.provedor;
    // Cleared first, so that the value compared below can only have been set by the print call.
    d.Provedor = proNenhum;
    TMemoryStream m;
    d.ImprimirDANFSePDF(m);
    EXPECT_EQ(d.Provedor, k.provedor);
    EXPECT_NE(testepdf::Texto(Pdf(m.DataString())).find(k.titulo), std::string::npos) << k.provedor;
  }
}

TEST_F(DANFSeRL, PdfOfOneInvoiceWithItsDocumentInformation) {
  TNFSe& n = Nova("123");
  // The keyword struct is needed because stat is also the name of the function called below.
  struct stat st{};
  d.ImprimirDANFSePDF(&n);
  EXPECT_EQ(d.ArquivoPDF, (PastaPdf() / "123-nfse.pdf").string());
  ASSERT_EQ(::stat(d.ArquivoPDF.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for group and others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(testepdf::CampoInfo(d.ArquivoPDF, "Title"), "NFSe - 123");
  // The date 2024-03-05 is written day first, and 1234.56 becomes 1.234,56, with a dot for
  // thousands and a comma for decimals.
  EXPECT_EQ(testepdf::CampoInfo(d.ArquivoPDF, "Keywords"),
            "Número:123; Data de emissão: 05/03/2024; Tomador: Cliente 123; CNPJ: 12345678901; "
            "Valor total: 1.234,56");
  const std::string t = testepdf::Texto(d.ArquivoPDF);
  // The invoice number 123 is printed with eight zeros before it, eleven digits in all.
  EXPECT_NE(t.find("00000000123"), std::string::npos) << t;
  EXPECT_NE(t.find("Página 1/1"), std::string::npos) << t;
  EXPECT_EQ(testepdf::Paginas(d.ArquivoPDF), 1);
}

TEST_F(DANFSeRL, FixedDocumentNameHoldsEveryInvoiceInOneFile) {
  for (const char* num : {"1", "2", "3"}) Nova(num);
  d.SetNomeDocumento("lote");
  d.ImprimirDANFSePDF();
  EXPECT_EQ(d.ArquivoPDF, (PastaPdf() / "lote.pdf").string());
  // A default-made iterator marks the end, so the distance is the number of entries in the folder.
  // A file per invoice beside the joint one would make it more than 1.
  EXPECT_EQ(std::distance(fs::directory_iterator(PastaPdf()), {}), 1);
  EXPECT_EQ(testepdf::Paginas(d.ArquivoPDF), 3);
  EXPECT_EQ(testepdf::CampoInfo(d.ArquivoPDF, "Title"), "NFSe - 1, 2, 3");
  const std::string t = testepdf::Texto(d.ArquivoPDF);
  // In this regex syntax [^] matches any character, line ends included, which a dot would not. The
  // three numbers must therefore come in list order across the pages.
  EXPECT_TRUE(std::regex_search(t, std::regex("00000000001[^]*00000000002[^]*00000000003"))) << t;
  for (int p = 1; p <= 3; ++p)  // each invoice numbers its own pages
    EXPECT_NE(testepdf::Texto(d.ArquivoPDF, p, p).find("Página 1/1"), std::string::npos) << p;

  // The stream form writes the same single document.
  TMemoryStream m;
  d.ImprimirDANFSePDF(m);
  // The two documents are rendered at different moments, so their creation dates are taken out
  // before the bytes are compared.
  EXPECT_EQ(testepdf::SemDataCriacao(m.DataString()), testepdf::SemDataCriacao(testsupport::ReadFile(d.ArquivoPDF)));
}

TEST_F(DANFSeRL, WithoutDocumentNameEachInvoiceHasItsOwnSafeFile) {
  Nova("1");
  Nova("../../fora");  // a number from the web service never leaves the folder
  Nova("3");
  d.ImprimirDANFSePDF();
  std::set<std::string> nomes;
  // A directory is listed in no fixed order, hence the set.
  for (const auto& e : fs::directory_iterator(PastaPdf())) nomes.insert(e.path().filename().string());
  EXPECT_EQ(nomes, (std::set<std::string>{"1-nfse.pdf", "__._fora-nfse.pdf", "3-nfse.pdf"}));
  // After a run that writes several files, ArquivoPDF names the last one written.
  EXPECT_EQ(d.ArquivoPDF, (PastaPdf() / "3-nfse.pdf").string());
  EXPECT_EQ(testepdf::Paginas(d.ArquivoPDF), 1);
  // Taken as a path from the pdf folder, ../../fora would climb past the home folder and land
  // beside it, which is the place looked at here.
  EXPECT_FALSE(fs::exists(home.path().parent_path() / "fora-nfse.pdf"));
}

TEST_F(DANFSeRL, StreamOfOneInvoiceOrOfAll) {
  Nova("10");
  TNFSe& b = Nova("20");
  TMemoryStream m;
  // With an invoice given, the rest of the list stays out: one page, and a title with number 20
  // alone.
  d.ImprimirDANFSePDF(m, &b);
  const std::string um = Pdf(m.DataString(), "um.pdf");
  EXPECT_EQ(testepdf::Paginas(um), 1);
  EXPECT_EQ(testepdf::CampoInfo(um, "Title"), "NFSe - 20");

  TMemoryStream todos;
  d.ImprimirDANFSePDF(todos);
  const std::string arq = Pdf(todos.DataString(), "todos.pdf");
  EXPECT_EQ(testepdf::Paginas(arq), 2);  // one readable document, not two glued together
  EXPECT_EQ(testepdf::CampoInfo(arq, "Title"), "NFSe - 10, 20");
}

TEST_F(DANFSeRL, NoInvoiceIsAClearErrorBeforeAnythingIsMade) {
  TMemoryStream m;
  // Each operation takes the printout as its argument, so the same three calls run on a printout
  // linked to an empty list and on one with no component at all.
  const std::vector<std::function<void(TVexaNFSeXDANFSeRL&)>> ops = {
      [](TVexaNFSeXDANFSeRL& x) { x.ImprimirDANFSe(); }, [](TVexaNFSeXDANFSeRL& x) { x.ImprimirDANFSePDF(); },
      [&](TVexaNFSeXDANFSeRL& x) { x.ImprimirDANFSePDF(m); }};
  TVexaNFSeXDANFSeRL solto;
  solto.SetSaida(saida);
  for (const auto& op : ops) {
    EXPECT_EQ(testsupport::MessageOf<EVexaNFSeException>([&] { op(d); }), "Nenhuma NFS-e para imprimir.");
    EXPECT_EQ(testsupport::MessageOf<EVexaNFSeException>([&] { op(solto); }), "Nenhuma NFS-e para imprimir.");
  }
  // Checked after all the calls: the refusal must come before a job is sent, a byte is written to
  // the stream or the pdf folder is created.
  EXPECT_TRUE(saida->Impressos.empty());
  EXPECT_TRUE(saida->Visualizados.empty());
  EXPECT_EQ(m.Size(), 0);
  EXPECT_FALSE(fs::exists(PastaPdf()));
  EXPECT_EQ(testsupport::MessageOf<Exception>([&] { d.VisualizarDANFSe(); }), "VisualizarDANFSe");
}

TEST_F(DANFSeRL, PdfNameWithoutFolderGoesToTheProgramFolder) {
  TNFSe& n = Nova("5");
  // SalvarPDF takes the layout factory, the printout and the invoices directly, so the file name
  // reaches it without passing through the printout's own naming. A bare name ends up in the
  // folder QUORVANE_HOME points to.
  TfrlXDANFSeRL::SalvarPDF(TVexaNFSeXDANFSeRL::ClasseLayout(proBetha), d, {&n}, "solto.pdf");
  EXPECT_EQ(testepdf::CampoInfo(home.path() / "solto.pdf", "Title"), "NFSe - 5");
  // A name made of blanks counts as no name.
  EXPECT_EQ(testsupport::MessageOf<Exception>(
                [&] { TfrlXDANFSeRL::SalvarPDF(TVexaNFSeXDANFSeRL::ClasseLayout(proBetha), d, {&n}, " "); }),
            "Erro ao gerar PDF. Arquivo não informado");
  TfrlXDANFSeRL::Imprimir(TVexaNFSeXDANFSeRL::ClasseLayout(proBetha), d, {});  // an empty list does nothing
  EXPECT_TRUE(saida->Visualizados.empty());
}

TEST_F(DANFSeRL, PrintingGoesToThePrinterOrThePreview) {
  Nova("1");
  TNFSe& b = Nova("2");
  d.MostraPreview = false;
  d.MostraSetup = true;
  d.SetNumCopias(2);
  d.Impressora = "Sala";
  d.ImprimirDANFSe();
  ASSERT_EQ(saida->Impressos.size(), 1u);  // the whole list as one job
  // This reference points into the vector. The next print call appends to it and may move its
  // elements, so the reference must not be used after that call.
  const report::TTrabalhoImpressao& t = saida->Impressos[0];
  EXPECT_EQ(t.Impressora.Nome, "Sala");
  EXPECT_EQ(t.Impressora.Copias, 2);
  // An optional holding false is not an empty one: here the job states that duplex is off, while
  // with zero copies below it states nothing about duplex.
  EXPECT_EQ(t.Impressora.Duplex, std::optional<bool>(false));
  EXPECT_TRUE(t.MostrarDialogo);
  EXPECT_EQ(t.Titulo, "NFSe - 1, 2");
  EXPECT_EQ(testepdf::Paginas(Pdf(t.PDF)), 2);

  // Impressora still says Sala, yet with zero copies the job carries neither the printer name nor
  // a count.
  d.SetNumCopias(0);  // the printer's own settings
  d.ImprimirDANFSe(&b);
  ASSERT_EQ(saida->Impressos.size(), 2u);
  EXPECT_EQ(saida->Impressos[1].Impressora.Nome, "");
  EXPECT_EQ(saida->Impressos[1].Impressora.Copias, 0);
  EXPECT_FALSE(saida->Impressos[1].Impressora.Duplex.has_value());
  EXPECT_EQ(saida->Impressos[1].Titulo, "NFSe - 2");

  d.MostraPreview = true;
  d.ImprimirDANFSe(&b);
  ASSERT_EQ(saida->Visualizados.size(), 1u);
  // Still two jobs: with the preview on, the document goes to the viewer and not to the printer as
  // well.
  EXPECT_EQ(saida->Impressos.size(), 2u);
  EXPECT_EQ(saida->Visualizados[0].second, "NFSe - 2");
  EXPECT_NE(testepdf::Texto(Pdf(saida->Visualizados[0].first)).find("00000000002"), std::string::npos);
}

// Each page shows its own invoice's provider and taker, in every layout: in one job of
// several invoices and across print calls with the same printout. The second invoice
// states no taker e-mail, phone, street, complement or registrations, and another
// provider.
TEST_F(DANFSeRL, EachPageShowsOnlyItsOwnInvoicesParties) {
  // Pieces of text that belong to the first invoice alone. The telephone 1133334444 is searched as
  // 3333-4444, so the way its area code is printed does not matter.
  const std::vector<std::string> daPrimeira = {"Prestador Alfa",      "cliente.alfa@exemplo.com.br", "3333-4444",
                                               "Rua do Cliente Alfa", "Sala Alfa 77",                "IMALFA555",
                                               "IEALFA666"};
  // One provider for each of the three layout classes; proBetha stands for TfrlXDANFSeRLRetrato.
  for (TnfseProvedor layout : {proBetha, proSimplISS, proISSNet}) {
    SCOPED_TRACE(layout);
    // Without this the second round would hold four invoices and fail the check for two pages.
    c.NotasFiscais().Clear();
    c.Configuracoes().Geral().Provedor = layout;
    TNFSe& a = Nova("1");
    a.Prestador.RazaoSocial = "Prestador Alfa Ltda";
    a.Tomador.Contato.Email = "cliente.alfa@exemplo.com.br";
    a.Tomador.Contato.Telefone = "1133334444";
    a.Tomador.Endereco.Endereco = "Rua do Cliente Alfa";
    a.Tomador.Endereco.Complemento = "Sala Alfa 77";
    a.Tomador.IdentificacaoTomador.InscricaoMunicipal = "IMALFA555";
    a.Tomador.IdentificacaoTomador.InscricaoEstadual = "IEALFA666";
    TNFSe& b = Nova("2");
    b.Prestador.RazaoSocial = "Prestador Beta Ltda";

    TMemoryStream todos;
    d.ImprimirDANFSePDF(todos);
    const std::string arq = Pdf(todos.DataString(), "todos.pdf");
    ASSERT_EQ(testepdf::Paginas(arq), 2);
    const std::string pagina1 = testepdf::Texto(arq, 1, 1), pagina2 = testepdf::Texto(arq, 2, 2);
    for (const std::string& dado : daPrimeira) {
      EXPECT_NE(pagina1.find(dado), std::string::npos) << dado << "\n" << pagina1;
      EXPECT_EQ(pagina2.find(dado), std::string::npos) << dado << "\n" << pagina2;
    }
    EXPECT_NE(pagina2.find("Prestador Beta"), std::string::npos) << pagina2;

    // The second invoice printed by itself after the first, with the same printout.
    TMemoryStream primeira, segunda;
    // The order matters: the first invoice fills the printout with its data, and the second must
    // then show none of it.
    d.ImprimirDANFSePDF(primeira, &a);
    d.ImprimirDANFSePDF(segunda, &b);
    const std::string texto = testepdf::Texto(Pdf(segunda.DataString(), "segunda.pdf"));
    for (const std::string& dado : daPrimeira) EXPECT_EQ(texto.find(dado), std::string::npos) << dado << "\n" << texto;
  }
}

// An invoice number of digits prints in eleven digits; any other as it is stated.
TEST(DANFSeNumero, ElevenDigitsOnlyForANumber) {
  // Outer blanks are dropped before the digits are judged, so " 45 " is padded, while "12 34" has
  // a blank inside and stays as it is. An empty number gives eleven zeros. The 21-digit case would
  // not fit a 64-bit integer and must come out uncut.
  const std::pair<const char*, const char*> casos[] = {
      {"123", "00000000123"},   {" 45 ", "00000000045"},         {"00000000007", "00000000007"},
      {"", "00000000000"},      {"123456789012345678901", "123456789012345678901"},
      {"NFSE-ABC", "NFSE-ABC"}, {"2024/15", "2024/15"},          {"12 34", "12 34"},
  };
  for (const auto& [numero, impresso] : casos) EXPECT_EQ(TfrlXDANFSeRL::Numero11(numero), impresso) << numero;
}

TEST_F(DANFSeRL, ThroughTheInvoiceListAndTheComponentLink) {
  Nova("8");
  TNotaFiscal& nota = *c.NotasFiscais().Items(0);
  // Starts with other content, so the check on the first five bytes fails if the PDF is merely
  // appended.
  TMemoryStream m("antigo");
  nota.ImprimirPDF(m);  // the entry empties the stream first
  EXPECT_EQ(m.DataString().compare(0, 5, "%PDF-"), 0);
  // The invoice is not told which printout to use. It reaches the fixture's one through the
  // component, which SetUp linked, and that is why d.ArquivoPDF changes.
  nota.ImprimirPDF();
  EXPECT_EQ(d.ArquivoPDF, (PastaPdf() / "8-nfse.pdf").string());
  EXPECT_TRUE(fs::exists(d.ArquivoPDF));
}

// A layout that shows what the base hands it: the line-break text and the item rows.
class TLayoutItens : public TfrlXDANFSeRL {
public:
  TLayoutItens() {
    CriarBandas({{"rlbCabecalho", report::TBandType::PageHeader, 30},
                 {"rlbItens", report::TBandType::Detail, 20},
                 {"rlbItensServico", report::TBandType::Detail, 20, true}});
    report::TLabel& cab = Rotulo("rlbCabecalho");
    // The constructor takes no arguments, so the provider's line break cannot be read there; the
    // text is set when the band is about to print. The lambda keeps this and a reference to the
    // label, so the layout must stay in place while it is in use.
    RLNFSe.FindBand("rlbCabecalho")->BeforePrint = [this, &cab](report::TBand&, bool&) {
      cab.Text = "QUEBRA=[" + QuebradeLinha() + "]";
    };
    Rotulo("rlbItens").Text = "DISCRIMINACAO";
    report::TLabel& item = Rotulo("rlbItensServico");
    RLNFSe.FindBand("rlbItensServico")->BeforePrint = [this, &item](report::TBand&, bool&) {
      // FNumItem is used as a direct index into the service items, so it must name an existing
      // item whenever this band prints.
      item.Text = "Item " + fpNFSe->Servico.ItemServico[FNumItem]->Descricao;
    };
  }
  report::TLabel& Rotulo(const char* banda) {
    auto& l = RLNFSe.FindBand(banda)->Add<report::TLabel>();
    l.Width = 400;
    l.Height = 16;
    return l;
  }
};

TEST_F(DANFSeRL, LayoutsGetTheProvidersLineBreakAndItemRows) {
  c.SetProvedor(proAgili, ve100);
  TConfigGeral* cg = c.ConfigGeralProvedor();
  // A fatal check, because the pointer is written through on the next line and again in the loop.
  ASSERT_NE(cg, nullptr);
  cg->QuebradeLinha = "#";
  TNFSe& n = Nova("9");
  for (const char* desc : {"corte", "escova", "manicure"}) n.Servico.ItemServico.New()->Descricao = desc;

  TMemoryStream m;
  d.ImprimirDANFSePDF(m);
  EXPECT_EQ(d.QuebraLinhaProvedor(), "#");

  for (bool detalhar : {true, false}) {
    cg->DetalharServico = detalhar;
    TMemoryStream s;
    // Passing this factory bypasses the choice by provider, so the test layout is used with the
    // real printout and its configuration.
    TfrlXDANFSeRL::SalvarPDF(&CriarLayoutDANFSe<TLayoutItens>, d, {&n}, s);
    const std::string t = testepdf::Texto(Pdf(s.DataString()));
    EXPECT_NE(t.find("QUEBRA=[#]"), std::string::npos) << t;
    // The two bands exclude each other: with DetalharServico on, the item rows print in list order
    // and the description band is absent; with it off, the reverse.
    EXPECT_EQ(std::regex_search(t, std::regex("Item corte\\s+Item escova\\s+Item manicure")), detalhar) << t;
    EXPECT_EQ(t.find("DISCRIMINACAO") != std::string::npos, !detalhar) << t;
  }
}

// The system's preview: refused without a display, otherwise the viewer gets a
// private copy of the PDF.
TEST(SaidaSistema, PreviewNeedsADisplayAndHandsThePdfToTheViewer) {
  testsupport::TempDir dir;
  testsupport::ScopedEnv tmp("TMPDIR", dir.str().c_str());
  report::TSaidaSistema s;
  {
    // Both variables are cleared, since the machine running the test may have either one. They
    // come back at the end of this block.
    testsupport::ScopedEnv x("DISPLAY", nullptr), w("WAYLAND_DISPLAY", nullptr);
    const std::string msg = testsupport::MessageOf<Exception>([&] { s.Visualizar("%PDF-1.5 teste", "NFSe - 1"); });
    EXPECT_NE(msg.find("nenhuma tela gráfica (DISPLAY)"), std::string::npos) << msg;
  }
  // The variable merely has to be set. The viewer is a shell script, so no display server needs to
  // answer at :99.
  testsupport::ScopedEnv x("DISPLAY", ":99");
  const fs::path script = dir / "visor.sh";
  // The script stands in for the viewer: it copies the file it is given and writes down that
  // file's permissions, so both can be checked after the call.
  testsupport::WriteFile(script, "#!/bin/sh\ncp \"$1\" '" + dir.str() + "/visto.pdf'\nstat -c %a \"$1\" > '" +
                                     dir.str() + "/modo'\n");
  fs::permissions(script, fs::perms::owner_all);
  s.Visualizador = script.string();
  s.Visualizar("%PDF-1.5 teste", "NFSe - 1");
  // The copy is read right after Visualizar returns, so the call has to wait for the viewer to
  // finish.
  EXPECT_EQ(testsupport::ReadFile(dir / "visto.pdf"), "%PDF-1.5 teste");
  EXPECT_EQ(testsupport::ReadFile(dir / "modo"), "600\n");

  s.Visualizador = (dir / "nao-existe").string();
  EXPECT_THROW(s.Visualizar("%PDF", "x"), Exception);
  // A viewer that starts but ends with a non-zero code is reported as an error, just like one that
  // does not exist.
  testsupport::WriteFile(script, "#!/bin/sh\nexit 3\n");
  s.Visualizador = script.string();
  EXPECT_THROW(s.Visualizar("%PDF", "x"), Exception);
}

}  // namespace
}  // namespace vexa
