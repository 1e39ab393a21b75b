/*
 * Delivers a finished PDF to a CUPS queue or to a desktop viewer. Printing resolves the
 * destination, turns the printer settings into job options, creates a job, opens one document in
 * it, sends the bytes and closes it; each step relies on what the one before returned or left open
 * on the connection. Previewing writes the PDF into a new temporary folder, starts the viewer
 * program and waits for it to exit. Both report failure by throwing Exception.
 */
#include "VexaReportSaida.hpp"

#include <cups/cups.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>

#include "VexaBase.hpp"
#include "VexaUtil.FilesIO.hpp"

extern char** environ;

namespace vexa::report {

std::vector<std::pair<std::string, std::string>> OpcoesCups(const TImpressora& AImpressora) {
  std::vector<std::pair<std::string, std::string>> r;
  if (AImpressora.Copias > 0) r.emplace_back("copies", std::to_string(AImpressora.Copias));
  // Presence is tested before the value: a Duplex set to false still sends "one-sided", which
  // overrides a queue whose default is two-sided. With Copias 3 and Duplex unset, the list holds
  // just ("copies", "3").
  if (AImpressora.Duplex) r.emplace_back("sides", *AImpressora.Duplex ? "two-sided-long-edge" : "one-sided");
  return r;
}

namespace {

// Owns what libcups allocates for one print, so that a throw at any step of Imprimir releases it.
// The null defaults let the destructor free just what was obtained. It must not be copied, as both
// copies would free the same pointers.
struct RecursosCups {
  cups_dest_t* Destino = nullptr;
  cups_dinfo_t* Info = nullptr;
  int NumOpcoes = 0;
  cups_option_t* Opcoes = nullptr;
  ~RecursosCups() {
    if (Opcoes) cupsFreeOptions(NumOpcoes, Opcoes);
    if (Info) cupsFreeDestInfo(Info);
    if (Destino) cupsFreeDests(1, Destino);
  }
};

[[noreturn]] void ErroCups(const std::string& AContexto) {
  throw Exception(AContexto + ": " + cupsLastErrorString());
}

}  // namespace

void TSaidaSistema::Imprimir(const TTrabalhoImpressao& ATrabalho) {
  RecursosCups c;
  const std::string& nome = ATrabalho.Impressora.Nome;
  // A null name asks CUPS for the default destination, so an empty Nome must not be passed on as
  // "".
  c.Destino = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nome.empty() ? nullptr : nome.c_str(), nullptr);
  if (!c.Destino)
    throw Exception(nome.empty() ? "Nenhuma impressora padrão configurada." : "Impressora não encontrada: " + nome);
  c.Info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, c.Destino);
  if (!c.Info) ErroCups("Impressora indisponível: " + std::string(c.Destino->name));
  // cupsAddOption may move the array and returns the new count, so both are stored back on each
  // pass; it copies the strings, which die with the loop.
  for (const auto& [opcao, valor] : OpcoesCups(ATrabalho.Impressora))
    c.NumOpcoes = cupsAddOption(opcao.c_str(), valor.c_str(), c.NumOpcoes, &c.Opcoes);

  const std::string titulo = ATrabalho.Titulo.empty() ? "Documento" : ATrabalho.Titulo;
  int trabalho = 0;
  // Success covers statuses up to this one, so a job is still accepted when the printer ignored or
  // substituted an option.
  if (cupsCreateDestJob(CUPS_HTTP_DEFAULT, c.Destino, c.Info, &trabalho, titulo.c_str(), c.NumOpcoes, c.Opcoes) >
      IPP_STATUS_OK_IGNORED_OR_SUBSTITUTED)
    ErroCups("Erro ao criar o trabalho de impressão");
  // The final 1 marks this as the job's last document; HTTP_STATUS_CONTINUE means the server is
  // ready for the data.
  if (cupsStartDestDocument(CUPS_HTTP_DEFAULT, c.Destino, c.Info, trabalho, titulo.c_str(), CUPS_FORMAT_PDF, 0,
                            nullptr, 1) != HTTP_STATUS_CONTINUE) {
    // The job already exists in the queue, so it is cancelled rather than left there without a
    // document.
    cupsCancelDestJob(CUPS_HTTP_DEFAULT, c.Destino, trabalho);
    ErroCups("Erro ao enviar o documento à impressora");
  }
  if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, ATrabalho.PDF.data(), ATrabalho.PDF.size()) != HTTP_STATUS_CONTINUE) {
    // The open document request has to be ended before the same connection can carry the cancel.
    cupsFinishDestDocument(CUPS_HTTP_DEFAULT, c.Destino, c.Info);
    cupsCancelDestJob(CUPS_HTTP_DEFAULT, c.Destino, trabalho);
    ErroCups("Erro ao enviar o documento à impressora");
  }
  if (cupsFinishDestDocument(CUPS_HTTP_DEFAULT, c.Destino, c.Info) > IPP_STATUS_OK_IGNORED_OR_SUBSTITUTED)
    ErroCups("Erro ao concluir o trabalho de impressão");
}

void TSaidaSistema::Visualizar(const std::string& APDF, const std::string& ATitulo) {
  auto definida = [](const char* v) {
    const char* s = std::getenv(v);
    return s && *s;
  };
  // A variable that is set but empty counts as unset.
  if (!definida("DISPLAY") && !definida("WAYLAND_DISPLAY"))
    throw Exception(
        "Pré-visualização indisponível: nenhuma tela gráfica (DISPLAY) encontrada. "
        "Desligue MostraPreview para imprimir ou gere o PDF.");

  const char* tmp = std::getenv("TMPDIR");
  std::string modelo = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvane-preview-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so from here on modelo holds the real folder path.
  if (!::mkdtemp(modelo.data())) throw Exception("Pré-visualização: pasta temporária não pode ser criada");
  const std::string arquivo = modelo + "/" + SafeFileName(ATitulo.empty() ? "documento" : ATitulo) + ".pdf";
  WriteToFile(arquivo, APDF);

  std::vector<char*> argv = {const_cast<char*>(Visualizador.c_str()), const_cast<char*>(arquivo.c_str()), nullptr};
  pid_t pid = 0;
  // posix_spawnp searches PATH for a bare program name and returns an error number instead of
  // setting errno.
  if (posix_spawnp(&pid, Visualizador.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    throw Exception("Não foi possível abrir o visualizador de PDF (" + Visualizador + ").");
  int estado = 0;
  // A signal can interrupt the wait; retrying on EINTR makes sure estado is filled before it is
  // read.
  while (::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
  }
  // Death by a signal counts as failure, as does a nonzero exit code. The folder stays in place
  // because a launcher may exit before the viewer has read the file.
  if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
    throw Exception("Não foi possível abrir o visualizador de PDF (" + Visualizador + ").");
}

}  // namespace vexa::report
