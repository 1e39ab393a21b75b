// Entry point of the emitter: quorvane [--console] <branch> <note> <professional>
#include <sys/stat.h>

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "QuorvaneArgumentos.hpp"
#include "QuorvaneVersion.hpp"
#include "VexaClock.hpp"
#include "VexaWindow.Fltk.hpp"
#include "uPrincipal.hpp"

namespace {

// The help text after its first line (kLinhaDeUso).
constexpr const char* kUso =
    "     quorvane --version | --help\n"
    "\n"
    "Emite a NFS-e de uma nota de serviço do sistema de gestão: lê a nota no banco de dados,\n"
    "envia o RPS à prefeitura (ou consulta a nota já enviada) e grava o resultado na nota.\n"
    "\n"
    "Argumentos (números inteiros de 0 em diante; um argumento ausente vale 0):\n"
    "  <filial>        código da filial (FILIAL.COD_FILIAL)\n"
    "  <nota>          código da nota de serviço (COD_NOTA_SERVICO)\n"
    "  <profissional>  código do profissional; 1 ou mais lê a nota em NOTA_SERVICO_PROFISSIONAL\n"
    "\n"
    "Opções:\n"
    "  --console       sem janela: as etapas vão para a saída padrão e as mensagens para a\n"
    "                  saída de erros (também sem DISPLAY)\n"
    "  --version, -V   mostra a versão e termina\n"
    "  --help, -h      mostra este texto e termina\n"
    "\n"
    "Arquivos, na pasta do programa ou em $QUORVANE_HOME:\n"
    "  VELMOR.udl      arquivo de conexão com o banco de dados (Provider=SQLite;Data Source=<arquivo>,\n"
    "                  Provider=MSDASQL com Extended Properties=\"<conexão ODBC>\", ou SQL Server)\n"
    "  quorvane.conf   configurações (INI, legível só pelo dono: chmod 600): [BancoDados],\n"
    "                  [ServidorHospedado], [HTTPS] ArquivoCA, [Schemas] Validar,\n"
    "                  [FusoHorario] Deslocamento, [Bauhaus]\n"
    "  LogNotaFiscalEletronica/LogNotaServico.log\n"
    "                  registro das etapas: cada execução acrescenta a sua entrada, que começa\n"
    "                  com a data, a hora e o fuso (UTC-04:00) do início, a filial, a nota e o\n"
    "                  provedor; quando o arquivo passaria de 5 MB, ele vira LogNotaServico.log.1\n"
    "                  (o .1 anterior vira .2, e o mais antigo é apagado): no máximo 3 arquivos\n"
    "\n"
    "Código de saída: sem janela, 0 quando a NFS-e foi emitida ou a consulta da nota enviada\n"
    "deu certo, 3 quando outra execução do emissor estava enviando a mesma nota (esta não\n"
    "enviou nem alterou nada) e 1 nos demais casos; com janela, sempre 0. Uma linha de\n"
    "comando inválida (opção desconhecida, código que não é um número inteiro, mais de três\n"
    "códigos) termina com o código 2, antes de abrir o banco de dados.\n";

// The log's limits as the help states them.
static_assert(quorvane::kLimiteArquivoLog == 5u * 1024u * 1024u && quorvane::kArquivosLog == 3,
              "the help text gives the log file's size limit and number of files");
// The 3 is typed by hand inside kUso, so changing the constant alone stops the build here instead
// of leaving the help text wrong.
static_assert(quorvane::kSaidaOutraExecucao == 3, "the help text gives the exit code of a note left to another run");

}  // namespace

// Settles the command line first, so help, version and a bad argument return before a window is
// made or the form exists. Past the switch, the exit code is whatever Executar returns, or 1 when
// an exception derived from std::exception comes out.
int main(int argc, char** argv) {
  // Whatever the program or a library creates is its owner's only: folders and files
  // carry CNPJ, invoice numbers and fiscal documents.
  ::umask(077);
  // argv + 1 leaves the program's name out: "quorvane --console 1 42 0" hands over the four texts
  // "--console", "1", "42" and "0".
  const quorvane::TLinhaDeComando linha = quorvane::LerLinhaDeComando(std::vector<std::string>(argv + 1, argv + argc));
  // There is no default case: an action added to TAcao without a case of its own would leave the
  // switch and go on to the emission, so each one that must not emit needs its return here.
  switch (linha.Acao) {
    case quorvane::TLinhaDeComando::TAcao::Versao:
      std::cout << "quorvane " << QUORVANE_VERSION << "\n";
      return 0;
    case quorvane::TLinhaDeComando::TAcao::Ajuda:
      std::cout << quorvane::kLinhaDeUso << "\n" << kUso;
      return 0;
    case quorvane::TLinhaDeComando::TAcao::Invalida:
      // The reason and the short usage line go to the error output, without the long kUso, so that
      // the reason isn't buried.
      std::cerr << "quorvane: " << linha.Erro << "\n" << quorvane::kLinhaDeUso << "\n";
      return quorvane::kSaidaLinhaDeComandoInvalida;
    case quorvane::TLinhaDeComando::TAcao::Executar: break;
  }
  // The order of these declarations matters: frm is given a reference to the window, and locals
  // are destroyed in reverse, so the window outlives the form. Window and form share the one
  // sleeper.
  try {
    auto& sleeper = vexa::platform::SystemSleeper();
    auto janela = vexa::platform::CreateMainWindow(linha.Console, sleeper);
    quorvane::TfrmPrincipal frm(*janela, vexa::platform::SystemClock(), sleeper);
    return frm.Executar(linha.Codigos);
  } catch (const std::exception& e) {
    // By now the unwinding has destroyed frm and janela, so the message can only go to the error
    // output. Failures in creating the window or building the form end here too.
    std::cerr << "quorvane: " << e.what() << "\n";
    return 1;
  }
}
