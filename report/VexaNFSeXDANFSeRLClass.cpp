/*
 * Chooses the DANFSe layout for the configured provider and drives printing or saving to PDF. The
 * three print methods all call Preparar first: it loads the provider's data, refreshes Provedor
 * and the line-break text, and returns the layout factory. The invoices then go with that factory
 * to the static Imprimir or SalvarPDF of TfrlXDANFSeRL, which also receives this object as its
 * source of settings. For a given invoice, SetDadosTomador runs before the job starts.
 */
#include "VexaNFSeXDANFSeRLClass.hpp"

#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXDANFSeRLISSNet.hpp"
#include "VexaNFSeXDANFSeRLRetrato.hpp"
#include "VexaNFSeXDANFSeRLSimplISS.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaReportSaida.hpp"
#include "VexaUtil.FilesIO.hpp"

namespace vexa {

TVexaNFSeXDANFSeRL::TVexaNFSeXDANFSeRL() : FSaida(std::make_shared<report::TSaidaSistema>()) {}

TVexaNFSeXDANFSeRL::~TVexaNFSeXDANFSeRL() = default;

// A null argument brings back the system output, so Saida() can dereference FSaida without a test.
void TVexaNFSeXDANFSeRL::SetSaida(std::shared_ptr<report::IVexaSaidaRelatorio> ASaida) {
  FSaida = ASaida ? std::move(ASaida) : std::make_shared<report::TSaidaSistema>();
}

// Returns the address of a template instance, so choosing a layout does not yet create one.
TClasseLayoutDANFSe TVexaNFSeXDANFSeRL::ClasseLayout(TnfseProvedor AProvedor) {
  switch (AProvedor) {
    case proISSNet: return &CriarLayoutDANFSe<TfrlXDANFSeRLISSnet>;
    case proSimplISS: return &CriarLayoutDANFSe<TfrlXDANFSeRLSimplISS>;
    default: return &CriarLayoutDANFSe<TfrlXDANFSeRLRetrato>;
  }
}

TClasseLayoutDANFSe TVexaNFSeXDANFSeRL::Preparar() {
  SetDadosPrestador();
  TVexaNFSeX& comp = *VexaNFSe();
  Provedor = comp.Configuracoes().Geral().Provedor;
  const TConfigGeral* cg = comp.ConfigGeralProvedor();
  // Without a provider configuration the text is emptied, so a value from an earlier print does
  // not linger.
  FQuebraLinha = cg ? cg->QuebradeLinha : std::string();
  return ClasseLayout(Provedor);
}

// The pointers refer to invoices held by the list and are usable only while the list keeps them.
std::vector<TNFSe*> TVexaNFSeXDANFSeRL::TodasAsNotas() const {
  std::vector<TNFSe*> r;
  const TNotasFiscais& notas = VexaNFSe()->NotasFiscais();
  for (int i = 0; i < notas.Count(); ++i) r.push_back(&notas.Items(i)->NFSe());
  return r;
}

std::string TVexaNFSeXDANFSeRL::NomeArquivoPDF(const TNFSe& ANFSe) {
  // The file id comes from the web service's answer: it only names a file when safe.
  const std::string padrao = SafeFileName(VexaNFSe()->GetNumID(&ANFSe)) + "-nfse.pdf";
  return DefinirNomeArquivo(GetPathPDF(), padrao, NomeDocumento(), ".pdf");
}

void TVexaNFSeXDANFSeRL::ImprimirDANFSe(TNFSe* NFSe) {
  const TClasseLayoutDANFSe classe = Preparar();
  if (NFSe) {
    SetDadosTomador(*NFSe);
    TfrlXDANFSeRL::Imprimir(classe, *this, {NFSe});
  } else {
    TfrlXDANFSeRL::Imprimir(classe, *this, TodasAsNotas());
  }
}

void TVexaNFSeXDANFSeRL::ImprimirDANFSePDF(TNFSe* NFSe) {
  const TClasseLayoutDANFSe classe = Preparar();
  if (NFSe) {
    SetDadosTomador(*NFSe);
    ArquivoPDF = NomeArquivoPDF(*NFSe);
    TfrlXDANFSeRL::SalvarPDF(classe, *this, {NFSe}, ArquivoPDF);
    return;
  }
  const std::vector<TNFSe*> notas = TodasAsNotas();
  if (!NomeDocumento().empty()) {
    // One document of that name holding every invoice, instead of each file
    // replacing the one before.
    ArquivoPDF = NomeArquivoPDF(*notas.front());
    TfrlXDANFSeRL::SalvarPDF(classe, *this, notas, ArquivoPDF);
    return;
  }
  for (size_t i = 0; i < notas.size(); ++i) {
    // Position i means the same invoice in both lists, since TodasAsNotas copies them by index.
    // The taker is loaded before that invoice's file is produced.
    SetDadosTomador(static_cast<int>(i));
    ArquivoPDF = NomeArquivoPDF(*notas[i]);
    TfrlXDANFSeRL::SalvarPDF(classe, *this, {notas[i]}, ArquivoPDF);
  }
}

void TVexaNFSeXDANFSeRL::ImprimirDANFSePDF(TStream& AStream, TNFSe* NFSe) {
  const TClasseLayoutDANFSe classe = Preparar();
  if (NFSe) {
    SetDadosTomador(*NFSe);
    TfrlXDANFSeRL::SalvarPDF(classe, *this, {NFSe}, AStream);
  } else {
    // One readable document holding every invoice, not documents one after another.
    TfrlXDANFSeRL::SalvarPDF(classe, *this, TodasAsNotas(), AStream);
  }
}

}  // namespace vexa
