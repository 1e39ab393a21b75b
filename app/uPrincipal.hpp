// The emitter's main window: command-line values, the step log (window and log file),
// the database connection, the application parameters and the issuing branch.
//
// The window itself (banner, log, dialogs, one-shot timer, message loop) is an
// IVexaWindow: the graphic window when a display exists, the console form otherwise.
// Clock and sleeper are injected so that tests run without real waits.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "QuorvaneConfig.hpp"
#include "QuorvaneEnvio.hpp"
#include "QuorvaneTrava.hpp"
#include "VexaClock.hpp"
#include "VexaNFSeXConversao.hpp"
#include "VexaDataLink.hpp"
#include "VexaDatabase.hpp"
#include "VexaJSON.hpp"
#include "VexaWindow.hpp"
#include "uRESTClient.hpp"

namespace vexa {
class TVexaNFSeX;
class TNotaFiscal;
class TSegredosMascarados;
class TNFSe;
struct TIdentificacaoRps;
template <class T>
class TNFSeItemCollection;
struct TNFSeEventoCollectionItem;
class TNFSeWebserviceResponse;
class TNFSeConsultaSituacaoResponse;
class TNFSeConsultaLoteRpsResponse;
using TNFSeEventoCollection = TNFSeItemCollection<TNFSeEventoCollectionItem>;
}

namespace quorvane {

class TDANFSeQuorvane;
struct TCicloProvedor;  // the cycle's table entry of one provider name

// Banner captions.
inline constexpr const char* kBannerInicial = "Verificando conexão com a prefeitura, aguarde...";
inline constexpr const char* kBannerVerificandoRps = "Verificando situação do RPS, aguarde...";
inline constexpr const char* kBannerEnviandoRps = "Enviando RPS para prefeitura, aguarde...";
// The same on the national standard, where the note goes to the national service (the
// first banner once the catalogue says so).
inline constexpr const char* kBannerInicialNacional = "Verificando conexão com o serviço nacional, aguarde...";
inline constexpr const char* kBannerVerificandoDps = "Verificando situação da DPS no serviço nacional, aguarde...";
inline constexpr const char* kBannerEnviandoDps = "Enviando a DPS ao serviço nacional, aguarde...";
inline constexpr const char* kBannerNenhumRps = "Nenhum RPS encontrado para envio";
// The banner at the end of a run: what became of the note.
inline constexpr const char* kBannerEmitida = "NFS-e emitida";
inline constexpr const char* kBannerErro = "Erro — veja abaixo";
inline constexpr const char* kBannerAguardando = "Aguardando a prefeitura: execute novamente mais tarde";
inline constexpr const char* kBannerAguardandoNacional = "Aguardando o serviço nacional: execute novamente mais tarde";
// The end of the log lines that say the note waits.
inline constexpr const char* kAguardando = ": a nota continua aguardando; execute o envio de novo mais tarde.";
// A note that an earlier run issued: nothing to do.
inline constexpr const char* kBannerJaEmitida = "NFS-e já emitida";
inline constexpr const char* kBannerOutraExecucao = "Outra execução está enviando esta nota: nada foi feito";

// Exit code, without a window, of a run that left the note to another run sending it.
inline constexpr int kSaidaOutraExecucao = 3;

// Raised when another run changed the note between this run's check and its send mark:
// nothing is sent, and the run ends saying that another run is sending the note.
class EOutraExecucao : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Raised before an NFS-e that an answer or a query brought is recorded on the note, when
// it does not state what the note's send stated as it went out (the RPS or the DPS, the
// taker's document, the services amount; TRegistroEnvio): nothing of it is recorded. The
// message names the NFS-e and both values of each difference.
class ENFSeDeOutroEnvio : public std::runtime_error {
public:
  ENFSeDeOutroEnvio(const std::string& AMensagem, std::string ADiferencas)
      : std::runtime_error(AMensagem), FDiferencas(std::move(ADiferencas)) {}
  // What the NFS-e states otherwise ("o tomador (CPF/CNPJ) 1 onde a nota enviou 2").
  const std::string& Diferencas() const { return FDiferencas; }

private:
  std::string FDiferencas;
};

// Files and folders under the program's folder.
inline constexpr const char* kArquivoDataLink = "VELMOR.udl";
inline constexpr const char* kPastaLog = "LogNotaFiscalEletronica";
inline constexpr const char* kArquivoLog = "LogNotaServico.log";
// The locks of the notes being sent by a run of this program folder (one file per note,
// removed when its run ends).
inline constexpr const char* kPastaTravas = "LogNotaFiscalEletronica/Travas";
// The log file is renamed LogNotaServico.log.1 (the older ones .2, ...) when the next run
// would take it past the size limit; the current file and the renamed ones make
// kArquivosLog files at most.
inline constexpr uintmax_t kLimiteArquivoLog = 5u * 1024u * 1024u;
inline constexpr int kArquivosLog = 3;

// Appends ATexto to AArquivo (created with mode 0600, and set to 0600 when it existed),
// first renaming the files as above when the file is not empty and would pass ALimite.
// The file and its renamed copies are set to mode 0600 before anything is renamed. A
// rotation stopped anywhere (a kill) loses no generation: the next one goes on from the
// files as they stand. Runs writing at once take turns. AAposEtapa, when given, is
// called after each removal or rename of a rotation (tests stop it there).
void AnexarArquivoLog(const std::string& AArquivo, const std::string& ATexto, uintmax_t ALimite = kLimiteArquivoLog,
                      int AArquivos = kArquivosLog, const std::function<void()>& AAposEtapa = nullptr);

// Makes the folder APasta (and those above it) when missing, the owner's only. Raises
// vexa::Exception naming the folder (AQual says what it is for: "do arquivo de log"), the
// reason in Portuguese, and what to do.
void CriarPasta(const std::string& APasta, const std::string& AQual = "");

// AMensagem of the component that names a property of the issuer, with the column of the
// branch it comes from and what to do: one it lacks ("Emitente.WSUser não informado.", "...
// Configuracoes.Geral.Emitente.WSSenha seja informada.") " Preencha
// FILIAL.NFSE_PORTAL_USUARIO no cadastro da filial."; one it has that cannot go as it is
// ("Emitente.WSSenha tem um caractere que ...") " Corrija FILIAL.NFSE_PORTAL_SENHA no
// cadastro da filial."; any other message as it is.
std::string ComColunaDoEmitente(const std::string& AMensagem);

// The fourteen provider names the program serves, compared exactly.
bool ProvedorAceito(const std::string& ATipoNFSE);
extern const char* const kMsgProvedorNaoAceito;
// kMsgProvedorNaoAceito with what was read and where: ": PARAMETRO.TIPO_NFSE contém
// "iss.net"." (ACadastrado), or ": PARAMETRO.TIPO_NFSE não está cadastrado." (no row).
std::string MsgProvedorNaoAceito(const std::string& ATipoNFSE, bool ACadastrado);
extern const char* const kMsgCidadeEstado;
extern const char* const kMsgErroConexao;
// The branch of the command line is not in FILIAL / has no city with its state.
std::string MsgFilialNaoEncontrada(int ACodFilial);
std::string MsgFilialSemCidade(int ACodFilial);

// Text helpers shared by the program's steps.
// True for an empty text or one made of blanks (character 32) only.
bool Empty(const std::string& inString);
// nChave1 with every occurrence of nChave2 replaced by nChave3 (an empty nChave2 changes
// nothing; the replacement is never scanned again).
std::string StrTran(const std::string& nChave1, const std::string& nChave2, const std::string& nChave3);
// nTexto without any occurrence of each listed text, the list in order.
std::string fRetiraCaracter(const std::string& nTexto, const std::vector<std::string>& nCar);
// Texto with every occurrence of Old replaced by New, scanning from the left; the text
// put in is not scanned again. CharCase false ignores the letter case (of the letters
// A-Z), true compares exactly. An empty Old changes nothing.
std::string fReplace(const std::string& Texto, const std::string& Old, const std::string& New, bool CharCase);

// The most characters of one message line on the screen.
inline constexpr size_t kLimiteLinhaDeTela = 1000;
// ATexto as one line: every run of blanks holding a line break or a tab becomes one
// blank, blanks trimmed at both ends; beyond kLimiteLinhaDeTela characters it is cut
// and ends in " [...]". What a municipality answered (a fault, an error text) reaches
// the screen only through it.
std::string UmaLinha(std::string_view ATexto);
// The closing summary of an issued invoice, the same for every provider name: the
// protocol (or lot) as the note records it, NFS-e number, verification code and emission
// date (dd/mm/yyyy). A protocol that is the verification code (a service that gives none
// other) is said so: "Protocolo/Lote..: ABC-123 (o código de verificação da NFS-e, que a
// nota guarda como protocolo)".
inline constexpr const char* kProtocoloECodigo = " (o código de verificação da NFS-e, que a nota guarda como protocolo)";
std::vector<std::string> LinhasNotaEmitida(const std::string& AProtocoloLote, const std::string& ANumero,
                                           const std::string& ACodigoVerificacao, double ADataEmissao);

// A yes/no of the log ("Sucesso: Sim", "Enviado      : Não").
inline const char* SimNao(bool AValor) { return AValor ? "Sim" : "Não"; }

// Memo lines of the answer analysis.
inline constexpr const char* kMsgNotaGerada = "Nota Fiscal gerada com sucesso";
inline constexpr const char* kMsgNotaJaGravada =
    "RPS/Lote informado já foi gerado nota fiscal, informe um próximo número";
inline constexpr const char* kMsgVerifiqueSituacao = "Por favor verifique a situação do RPS enviado para prefeitura";
inline constexpr const char* kMsgVerifiqueErros = "Verifique os erros !";
// What became of a note whose run failed: nothing went out, or it waits for the municipality.
inline constexpr const char* kMsgNadaEnviado = "Nada foi enviado à prefeitura.";
inline constexpr const char* kMsgAguardandoPrefeitura =
    " ficou aguardando a resposta da prefeitura: execute o envio de novo mais tarde; ela será consultada antes de "
    "qualquer novo envio.";
// The same on the national standard.
inline constexpr const char* kMsgNadaEnviadoNacional = "Nada foi enviado ao serviço nacional.";
inline constexpr const char* kMsgAguardandoNacional =
    " ficou aguardando a resposta do serviço nacional: execute o envio de novo mais tarde; ela será consultada antes "
    "de qualquer novo envio.";

// The SQL Server login for a data-link file: the hosted server of the settings when the
// link's data source names it (by host name or IP address, exact comparison), with the
// hosted login and the link's catalog; else the link's data source, catalog and
// password with the settings' login (sa by default).
vexa::platform::TVexaSqlServerLogin MontarLoginSqlServer(const vexa::platform::TDataLink& ALink,
                                                         const TQuorvaneConfig& AConfig);

// The ODBC connection string of a data-link file as it is opened: for the SQLite
// driver, a relative database file taken in APasta (the data-link file's folder,
// ending in '/') and the driver told never to create it; a file that is not there
// raises EVexaDbError naming it; AArquivo, when given, receives the file's path. Any
// other connection string comes back unchanged (AArquivo empty).
std::string ConexaoOdbcNaPasta(const std::string& AConexao, const std::string& APasta,
                               std::string* AArquivo = nullptr);

class TfrmPrincipal {
public:
  using TAbrirSqlServer =
      std::function<std::unique_ptr<vexa::platform::TVexaDbConnection>(const vexa::platform::TVexaSqlServerLogin&)>;

  // AWindow, AClock and ASleeper are borrowed and must outlive the object. APastaPrograma
  // is the folder of the program's files (ending in '/'); empty takes ProgramHomePath().
  TfrmPrincipal(vexa::platform::IVexaWindow& AWindow, vexa::platform::IVexaClock& AClock,
                vexa::platform::IVexaSleeper& ASleeper, std::string APastaPrograma = "");
  virtual ~TfrmPrincipal();
  TfrmPrincipal(const TfrmPrincipal&) = delete;
  TfrmPrincipal& operator=(const TfrmPrincipal&) = delete;

  // The whole run: creation, show, message loop, destruction. Returns the process exit
  // code: 0 with a window; headless, kSaidaOutraExecucao when another run was sending the
  // note, else 0 only when the cycle marked the run successful.
  int Executar(const std::vector<std::string>& AArgs);

  // ---- Events
  // Reads the three arguments (missing or not a whole number: 0) and creates memoLog.
  void FormCreate(const std::vector<std::string>& AArgs);
  // Opens the database; when it opened, reads the configuration and arms the timer.
  void FormShow();
  // Disarms the timer, then runs the send or status cycle.
  void Timer1Timer();
  void FormDestroy();

  // ---- The issuer's clock
  // The current date and time of the issuer: the clock's instant at the legal time of the
  // branch's municipality (its state's, except where the municipality keeps another:
  // Fernando de Noronha, the west of Amazonas on Acre time; without municipality the
  // branch's state's), or at the offset quorvane.conf fixes, whatever the machine's zone. Before the branch is read,
  // the clock's local time. Every date the emitter writes (RPS, competence, log) is it.
  vexa::platform::TDateTime Agora() const;
  // The zone of Agora from the branch just read (ConfigurarComponente) and the settings.
  void DefinirFusoDoEmissor(const TQuorvaneConfig& AConfig);

  // ---- Step log
  // Appends "dd/mm/yyyy hh:nn:ss - " + AMsg to the log (Agora) and lets the window repaint.
  // The branch's passwords and access key (three characters or more) show as "********".
  void AdicionarLog(const std::string& AMsg);
  // Log event of the NFS-e component: "[LOG] " + the line; Tratado is set to false.
  void VexaNFSeXGerarLog(const std::string& ALogLine, bool& Tratado);
  // Appends this run's entry to LogNotaFiscalEletronica/LogNotaServico.log (UTF-8): the
  // first write of a run starts with the header line (CabecalhoLog), every write adds
  // the log lines not written yet; the branch's secrets are masked. Never raises: a file
  // that cannot be written (a full disk) is said once per run in the log, and the run
  // goes on to its own outcome; a later write of the run tries again. While the entry is
  // not in the file, MsgFalhaArquivoLog says why.
  void GravarArquivoLog();
  // Why this run's entry is not (wholly) in the log file, and what to do; empty when it is.
  std::string MsgFalhaArquivoLog() const;
  // An error of the component as the log shows it: with the branch's column a missing
  // property of the issuer comes from (ComColunaDoEmitente) and, on the national route,
  // where the installer finds each element of the DPS it names (ComColunaDaNotaNacional).
  std::string TextoDoErro(const std::string& AMensagem) const;
  // "=== dd/mm/yyyy hh:nn:ss UTC-04:00 | filial 1 | nota 42 | profissional 0 | provedor COPLAN ===",
  // dated when the run started (pEnviaNotaPrefeitura), so that it comes before the times of
  // its lines; outside a run, now. The offset is the one of every time of the entry (Fuso).
  std::string CabecalhoLog() const;
  // The offset of the times the log gives ("-04:00"): the one quorvane.conf fixes, else
  // the issuer's state's, else (before the branch is read) the machine's.
  std::string Fuso() const;
  // The banner for what became of the note: issued in this run, waiting for the
  // municipality (the note is sent and awaiting, status 2), or an error.
  void MostrarResultado();
  std::string ArquivoLog() const;

  // ---- Database and parameters
  // Opens the database named by the data-link file; on failure shows the error dialog
  // and returns false.
  bool pConectBD();
  // Reads the four parameters and the branch row. Asks the program to end for a
  // provider name it does not serve; returns false when the start-up must stop after
  // its message (a branch that is not registered or has no city with its state, the
  // JSON path without city and state), true otherwise.
  bool ConfigurarComponente();

  // Configures VexaNFSeX1 for this run from the window's fields and the branch row still
  // open on QryAux: folders, certificate, security libraries, timing, file folders, the
  // issuer and its credentials, then the municipality code, which selects the provider
  // (an unknown code or one without provider raises the catalogue's error), the
  // credentials of the selected provider and the overrides by provider name.
  virtual void ConfigurarComponenteVexa();
  // Loads, once, the certificate the configured provider signs with or presents to the
  // server (none for a provider that uses neither): a certificate that cannot be loaded
  // (file, password, serial number) raises here, before anything is built or sent.
  void CarregarCertificadoDoProvedor();

  // ---- Send and status cycle (uPrincipal.Ciclo.cpp)
  // The whole work of a run: by the provider name, the direct JSON path ("BAUHAUS"), the
  // own path of "ISSRio" and "SAATRI" or the common path through the component. A note
  // already sent (SITUACAO_NFSE 2) is only queried; otherwise it is built, sent with the
  // provider name's send mode and its answer analysed and written back. Every error is
  // caught here: "ERRO" and the message go to the log, the window stays open.
  virtual void pEnviaNotaPrefeitura(int ACodFilial, int ANotaServico, int ACodProfissional);
  // The already-sent test: the note's protocol (ASSINATURA), RPS number, RPS type and RPS
  // series (series "99" for "ISSDSF"); true when SITUACAO_NFSE is 2. The four outputs are
  // cleared first; without a note row they stay empty and the result is false.
  // SITUACAO_NFSE 2 without protocol is a send whose answer was never recorded (the run
  // ended between the send mark and the write-back): the cycle then asks the municipality
  // for the RPS first and sends again only when it has no NFS-e for it.
  bool checaSituacaoRps(std::string& AProtocolo, std::string& ARps, std::string& ATipoRps, std::string& ASerieRps);

  // ---- One run per note (uPrincipal.Ciclo.cpp)
  // The note's key in full: the database (SQLite: its file; SQL Server: server and
  // catalog; other ODBC: the connection), the branch, the note and the professional.
  std::string ChaveDaNota() const;
  // The lock file of the note, in PastaTravas().
  std::string ArquivoTravaNota() const;
  // The folder of the notes' lock files, where every run that uses the database looks:
  // an SQLite database's is beside its file (the file's real path with ".travas"), so
  // that runs of every program folder, and of every machine whose network file system
  // keeps locks, meet there; SQL Server's is the program folder's (its session lock
  // covers the rest); any other database's is the user's state folder
  // ($XDG_STATE_HOME/quorvane/Travas, or ~/.local/state/quorvane/Travas), shared by
  // every program folder of the machine's user. Without a database: the program folder's.
  std::string PastaTravas() const;
  // Takes the note's locks for this run: the lock file (every run that meets at
  // PastaTravas()) and, on SQL Server, the database session's lock (every machine
  // sharing the database).
  // False when another run holds one: the log says so (EOutraExecucao's text); nothing
  // was read of the note, changed or sent.
  bool TravarNota();
  // Lets go of the locks TravarNota took.
  void LiberarNota();

  // ---- Answer analysis and write-back (uPrincipal.Resposta.cpp)
  // Reads the component's response of aMetodo (tmRecepcionar, tmConsultarLote or
  // tmConsultarNFSePorRps) into the summary lines of memoLog and the fields vProtocolo,
  // vSituacao and vNumeroNFSe; stores the protocol of an accepted send (status 2); when
  // the first invoice of the list came back issued, records it (COMANDA_RPS row, NFS-e
  // number, verification code, status 4, file name, XML documents) unless the same NFS-e
  // number and protocol are already recorded, and ends the run. The database writes of
  // one call are one transaction.
  void ChecarResposta(vexa::TMetodo aMetodo);
  // Follow-up after a send for "ISSDSF", "WEBISS", "FIORILLI", "ISSRio" and "SAATRI":
  // an accepted but not issued note is marked as sent and queried; an issued one is
  // recorded. Needs the sent invoice first in the component's list.
  void analisarEnvioVexa();
  // The note becomes sent and awaiting the municipality (ASSINATURA = Protocolo,
  // SITUACAO_NFSE 2); the first answer document is kept in XML_RETORNO while it is NULL.
  // A database that refuses the protocol raises "Não foi possível gravar o protocolo P na
  // nota N: " and its reason.
  void atualizarStatusVerificarSituacao(const std::string& Protocolo);
  // The note not sent yet is committed, in its own transaction, as sent and awaiting
  // (SITUACAO_NFSE 2) with the lot and RPS numbers of the send, so that a run that ends
  // before the answer is written back never sends it blindly again. The send cycle makes
  // this mark when the signed message is about to go out (AntesDeEnviar), never before.
  // The mark is a claim: it takes the note only as the already-sent test found it (its
  // status, no protocol); a note another run changed since raises EOutraExecucao.
  virtual void MarcarEnvio(const std::string& ANumeroRps);
  // The transport's notice that a request is about to go out (its connection is up,
  // nothing of it sent yet): the first one of an armed send makes the send mark and,
  // once it holds, sets the banner kBannerEnviandoRps. An error of the mark (another run
  // took the note) ends the request with nothing sent, the banner unchanged, and is
  // raised again by the cycle once the component returns.
  void AntesDeEnviar();
  // The component's waits during a send (before it queries the lot): an accepted send's
  // protocol is written back first.
  void AguardarComponente(uint32_t AMilissegundos);
  // A response's errors and alerts, listed in the log without time stamp.
  void ListaDeErros(const vexa::TNFSeEventoCollection& aErros);
  void ListaDeAlertas(const vexa::TNFSeEventoCollection& aAlertas);

  // ---- Direct JSON client of the Bauhaus service (provider name "BAUHAUS")
  // The cycle's JSON path: builds the note document (pNotaBAUHAUS), posts it to the
  // service with the branch's access key as authorization, shows the answer, records
  // the issued note, queries it (pConsultarNotaFiscal) and asks the program to end;
  // stores the note document as XML_RETORNO and writes the log file. Without a note
  // row it only shows kBannerNenhumRps. Errors (database, transport, a number that is
  // not all digits) raise; the cycle's handler shows them with RESTResponse1.Content.
  // Like the component path, the note is marked as sent (status 2) when the request goes
  // out, and a note so marked, or holding an NFS-e number without its validation code, is
  // asked for (by RPS, or by number) instead of being posted again. A refusal of the
  // service (its error object with a 4xx status) takes the mark off; any other answer
  // without an NFS-e number keeps the note waiting.
  void pEnviaNotaBAUHAUS();
  // One line about what the JSON client received last ('' when nothing): APrefixo, its
  // status, content type and size; the answer itself is saved, its secrets masked, as
  // LogNotaFiscalEletronica/RPS/RPS<note in six digits>-resposta.txt, which the line
  // names. The cycle's failure handler lists it after the error.
  std::string RespostaJsonBAUHAUS(const char* APrefixo = "Resposta da prefeitura: ");
  // Reads the note row not yet sent; when found fills DadosNota (created by the caller,
  // empty) with the JSON note document, one entry per line, and saves the lines as
  // LogNotaFiscalEletronica/RPS/RPS<note code in six digits>.json. Values written as JSON
  // numbers must be numbers (vexa::Exception names the field otherwise).
  void pNotaBAUHAUS();
  // Queries the issued note by its NFS-e number and stores its validation code and the
  // answer document.
  void pConsultarNotaFiscal();
  // nValor as money text of the pt-BR profile: "1.234,50", "-0,50".
  static std::string FormatCurrOkj(double nValor);
  // Num with Deci decimals ('.' as decimal mark), left-padded with "0" to Zeros
  // characters; a longer text stays whole.
  static std::string StrZero(double Num, int Zeros, int Deci);
  // "https://host[:port]" of the service for the branch's environment (quorvane.conf):
  // the homologation host for environment 2, else the production host with the
  // branch's city and state. Raises vexa::Exception for a host name that is not one.
  std::string EnderecoBauhaus(const TQuorvaneConfig& AConfig) const;
  // Appends a text to the log without time stamp (the branch's secrets masked).
  void AdicionarTexto(const std::string& AText);

  // The JSON note document (one entry per line) and the last parsed answer.
  std::unique_ptr<std::vector<std::string>> DadosNota;
  std::unique_ptr<vexa::TVexaJSONObject> JsonObj;
  // The REST client of the JSON path; RESTResponse1 keeps the last answer.
  TRESTClient RESTClient1;
  TRESTResponse RESTResponse1;
  TRESTRequest RESTRequest1{RESTClient1, RESTResponse1};

  const std::string& PastaPrograma() const { return FPastaPrograma; }
  // Whether the catalogue puts the municipality AMunicipio on the national standard (for
  // the branch's, read before the component is set up, which differs for it). An
  // installation's catalogue that cannot be used raises, naming the file and the cause.
  bool MunicipioNoPadraoNacional(int64_t AMunicipio);
  vexa::platform::IVexaWindow& Janela() { return FJanela; }
  vexa::platform::IVexaSleeper& Sleeper() { return FSleeper; }
  vexa::platform::IVexaClock& Clock() { return FClock; }

  // The NFS-e component of the window; its log lines reach the step log.
  std::unique_ptr<vexa::TVexaNFSeX> VexaNFSeX1;
  // The DANFSe linked to VexaNFSeX1 from the window's creation on.
  std::unique_ptr<TDANFSeQuorvane> VexaNFSeXDANFSe1;

  // How an SQL Server connection is opened (tests replace it).
  TAbrirSqlServer AbrirSqlServer;

  // ---- State of the run
  int vCodFilial = 0;
  int vNotaServico = 0;
  int vCodProfissional = 0;
  // What the run is doing, as the messages of a value of the database name it: "nota 42,
  // filial 1" (", profissional 3" for a professional's note).
  std::string ContextoDaNota() const;
  std::unique_ptr<std::vector<std::string>> memoLog;
  // The alerts of the answer that brought an NFS-e, for its summary: those of the answer
  // ChecarResposta reads (BlocoAlertas), or of the send's answers (AlertasDoEnvio).
  std::vector<std::string> FAlertasDaResposta;
  std::string Sql;
  std::string vTipoNFSE, vSALAO_PARCEIRO_NAO_DEDUZIR, vTIPO_EMISSAO_NFSE, vVALIDAR_CPF_COMANDA_NFSE;
  std::string vRazaoSocial, vCnpjCliente, vInscricaoMunicipal, vRegime;
  int vAmbienteNFSE = 0;
  int vMunicipioIBGE = 0;
  std::string vPrestadorCidade, vPrestadorUF, vCertificadoNFSE, vCertificadoSenhaNFSE, vCertificadoNumeroSerie;
  std::string vNFSE_CHAVE_ACESSO, vNFSE_UNIDADE_GESTORA, vNFSE_PORTAL_USUARIO, vNFSE_PORTAL_SENHA;
  std::string vNFSE_CODIGO_CNAE, vNFSE_LISTA_SERVICO_NFSE;
  int64_t vNumeroLote = 0;
  int vCod_comanda_fechado = 0;
  // The one establishment (CNPJ) whose PUBLICA invoices go out as ME/EPP under the
  // Simples Nacional with the total-tax group; empty: none.
  std::string vCnpjEstabelecimentoMEEPP;
  std::string vProtocolo, vNumeroNFSe, vCodigoVerificacao, vSituacao;

  // The database connection and the last result of the parameter and branch reads
  // (after ConfigurarComponente: the branch row, read again by the component set-up).
  std::unique_ptr<vexa::platform::TVexaDbConnection> DataBase;
  vexa::platform::TVexaDbResult QryAux;

  // Set by the cycle when the invoice was issued or its query succeeded.
  bool ExecucaoComSucesso = false;
  // Set by the cycle when another run is sending the note: this one left it alone.
  bool OutraExecucao = false;
  // The log file was written in this run.
  bool LogGravado = false;

protected:
  // The component operations of the cycle (tests replace them with scripted answers).
  virtual void EmitirNotas(const std::string& ALote, vexa::TmodoEnvio AModoEnvio);
  virtual void ConsultarLoteRps(const std::string& AProtocolo, const std::string& ALote);
  virtual void ConsultarNFSePorRps(const std::string& ANumRps, const std::string& ASerie, const std::string& ATipo,
                                   const std::string& ACodVerificacao);
  // The national service's DPS by its Id, and its NFS-e by the access key.
  virtual void ConsultarDps(const std::string& AIdDps);
  virtual void ConsultarNFSePorChave(const std::string& AChave);
  // The last RPS the municipality received (the providers that offer it).
  virtual void ConsultarSeqRps();

private:
  void CaminhoComponente(const TCicloProvedor& ACiclo);
  // A note marked as sent whose answer was never recorded: asked for with the query the
  // provider name checks a send with (for the RPS AEnviado as it was sent, the invoice
  // built again; AssessorPublico: its lot, whose number is the RPS number).
  // Returns true only when the municipality answered that it does not know the RPS (it
  // may be sent again); false when it was recorded now, when the answer says it is not
  // processed yet, when the query failed or its answer leaves it open, and when the
  // provider offers no such query (the note stays marked, the log says to run again).
  // The RPS identification is taken by value: it comes from the invoice in the
  // component's list, which the query empties. ASemRegistro: a mark without record, asked
  // for by the RPS the note has now (the caller said so); ANaoMontada: the note no longer
  // builds. Either way the log does not announce a new send.
  // A provider that says the last RPS it received (ConsultarSeqRps) is asked it after an
  // "unknown": an RPS at or below it may be in a lot not processed yet, and waits (up to a
  // time after its send: RpsRecebido).
  bool ConferirEnvioSemResposta(const TCicloProvedor& ACiclo, vexa::TIdentificacaoRps AEnviado,
                                bool ASemRegistro = false, bool ANaoMontada = false);
  // Whether the provider's last RPS received is ARps or a later one (or the query failed):
  // the RPS may be held unprocessed, or may never have got there. The log says the note
  // waits, with the send's date and the end of the wait (24 hours after it, on this run's
  // clock); past that, or when nothing states the send's date (no record, a record without
  // its date), the run ends in error (FErroSemEspera) saying what to confirm on the portal
  // and the guide's clearing. Nothing is ever sent again here. False without that query.
  bool RpsRecebido(const std::string& ARps);
  // The record of the note's open send as this run found it (Existe false: none).
  TRegistroEnvio FRegistroEnvio;
  // What this run's send goes out as: recorded with the send mark.
  TRegistroEnvio FEnvio;
  // This run wrote FEnvio into the table (inside the mark's transaction).
  bool FRegistroGravado = false;
  // The note of this run, as its send's record names it.
  TNotaDoEnvio NotaDoEnvio() const;
  // The route of this run: "nacional" or "municipal".
  std::string RotaDoEnvio() const;
  // FRegistroEnvio from the table (none where the table does not exist yet).
  void LerRegistroEnvio();
  // The record removed (inside the caller's transaction, or in one of its own).
  void ApagarRegistroEnvio();
  // Whether the note's open send (marked, without protocol) was made by this run's route,
  // by its record. A send of another route is never completed by this route's "unknown":
  // the run ends without sending, saying what to check and how to clear the mark (false).
  // A mark without record (of an earlier version of the program, or a clearing by hand
  // that left it) is asked for by what the note says now (its RPS number; on the national
  // route the DPS it makes): an NFS-e found is recorded, and an "unknown" ends the run the
  // same way, nothing sent (false).
  bool EnvioDestaRota(const TCicloProvedor& ACiclo);
  // A marked note whose open send this run does not complete (AEnvio: what sent it, as
  // "um envio ao serviço nacional (DPS ..., em ...)"; AResposta, when given: what the
  // service said of what the note says now): the run ends in error, nothing sent, saying
  // what to check on the portal and how to clear the mark.
  void MarcaNaoEnviada(const std::string& AEnvio, const std::string& AResposta = "");
  // The advice to release the note, naming what holds it as it stands: the protocol
  // (AProtocolo), the mark SITUACAO_NFSE 2, the row of its send in QUORVANE_ENVIO ("libere a
  // nota (a marca NOTA_SERVICO.SITUACAO_NFSE e a linha dela na tabela QUORVANE_ENVIO) com os
  // comandos ... e execute de novo").
  std::string LiberarANota(bool AProtocolo) const;
  // The note holds an NFS-e number that no run recorded with a protocol: it is never sent
  // again. The run ends in error saying so, and, where the municipality was asked
  // (AConsultada) and does not know the RPS ARps (the national service the DPS), what to
  // check.
  [[noreturn]] void NotaComNFSeNaoEnviada(bool AConsultada, const std::string& ARps);
  // "um envio de que o emissor não tem registro (...)": the send of a mark without record.
  static std::string MsgEnvioSemRegistro();
  // The note's RPS series as stored, its RPS number as a number (0 when it is none) and its
  // provider's CNPJ (read by the already-sent test).
  std::string FSerieNota;
  int64_t FNumeroRpsNota = 0;
  std::string FCnpjPrestadorNota;
  // The identification of the RPS the open send went out as: the record's when there is
  // one (a log line says so when the note's number or series changed since), else the
  // one the note gives (ADaNota, as this run would send it).
  vexa::TIdentificacaoRps IdentificacaoEnviada(const vexa::TIdentificacaoRps& ADaNota);
  // The RPS identification this run would send the note as, from the note's stored RPS
  // number and series (FNumeroRpsNota, FSerieNota), without building the invoice.
  vexa::TIdentificacaoRps IdentificacaoDaNota() const;
  // The send mark is made by the first request of the send that goes out (AntesDeEnviar),
  // with the record of what the send goes out as (AEnvio's RPS, lot and DPS; the route
  // and the provider name are this run's).
  void ArmarMarcaEnvio(const TRegistroEnvio& AEnvio);
  // After the component's send returned: an error of the mark is raised again; a send
  // of which nothing went out says that the note is as it was.
  void ConferirMarcaEnvio();
  // The note could not be built: says whether it does not exist, was issued already, or
  // which one condition of the note builders' statement it fails (a protocol in
  // Assinatura, another branch, its client or its CNAE not registered).
  [[noreturn]] void NotaNaoEncontrada();
  // "Nota 42 já emitida: NFS-e 2025000077." of the note row the already-sent test read.
  std::string MsgNotaJaEmitida() const;
  // The note row the already-sent test read is an issued note (its protocol or
  // validation code AAssinatura and an NFS-e number or status 4): nothing to send.
  bool NotaJaEmitida(const std::string& AAssinatura) const;
  // The outcome of a run for a note issued before: said in the log, the run succeeds and
  // ends after the pause, nothing is sent or changed.
  void InformarNotaJaEmitida();
  bool FJaEmitida = false;
  // A query whose message the local schema refused (X800) did not go out: the log names
  // the schema folder and the error, the banner says the run failed (repeating it alone
  // never helps). True when it was so.
  bool ConsultaRecusadaPeloSchema(const vexa::TNFSeWebserviceResponse& AResposta, const std::string& AObjeto);
  bool FConsultaRecusada = false;
  // A note back at "sent" (status 2) that holds its NFS-e, whose query answered with that
  // same NFS-e without loading it into an invoice (the query went without the invoice,
  // which a note with a protocol never is built into again): recorded as issued again.
  void ConfirmarNFSeDaNota(const vexa::TNFSeWebserviceResponse& AResposta);
  // After the answer of a send was analysed: a send the municipality refused outright
  // (no protocol, no NFS-e, nothing that leaves the outcome open or says it is held
  // unprocessed) undoes the send mark.
  void ConcluirMarcaEnvio();
  // The note back to what it was before this run's send mark.
  void DesfazerMarcaEnvio();
  // A note sent with a protocol: asked for with the provider name's status query, for
  // the RPS AEnviado as it was sent.
  void ConsultarNotaEnviada(const TCicloProvedor& ACiclo, const vexa::TIdentificacaoRps& AEnviado);
  void LerNumeroLote(const TCicloProvedor& ACiclo);

  // ---- The national standard (uPrincipal.Ciclo.cpp)
  // The municipality is on the national standard: every name sends one signed DPS and
  // asks for a note already sent by its DPS (set by ConfigurarComponenteVexa).
  bool FRotaNacional = false;
  // The Id of the DPS of the invoice built last (national standard only).
  std::string FIdDps;
  // What the national service said of a DPS: its NFS-e recorded now, no NFS-e for it
  // (the service's own "not found"), or nothing that tells.
  enum class TDpsNacional { Emitida, Desconhecida, Incerta };
  // The DPS AIdDps asked for, then its NFS-e by the key the service gives, recorded as
  // every issued note is (the DPS Id its protocol unless the note holds one).
  TDpsNacional ConsultarDpsNacional(const std::string& AIdDps);
  // The NFS-e of key AChave asked for and recorded; true when it was.
  bool ConsultarNFSeNacional(const std::string& AChave, const std::string& AIdDps);
  // A DPS marked as sent whose answer was never recorded (FIdDps, the note built again):
  // true only when the service says it has no NFS-e for it (AReenvio: the log says it is
  // sent again).
  bool ConferirDpsSemResposta(bool AReenvio = true);
  // The DPS AIdDps of an open send asked for: an NFS-e found is recorded and the run ends;
  // a query that tells nothing leaves the note waiting, as the log says.
  TDpsNacional ConsultarDpsAberta(const std::string& AIdDps);
  // A note sent with a protocol, asked for by the DPS the protocol names.
  void ConsultarNotaEnviadaNacional();

  // A send refused because the service has the DPS already (E0014): the NFS-e the service
  // has for the Id is asked for (by the key the refusal names, else by the DPS) and
  // recorded in place of a new send when it carries a DPS this note signed (this very
  // request may have issued it: received twice, the first answer lost), and no other note
  // holds it. Another note's, or a DPS this note did not sign: the mark is undone and the run
  // ends in error naming the key and, when one holds it, the other note. A key the service
  // does not tell leaves the send open.
  void CompletarDpsJaRecebida();
  // The note's series and number are another NFS-e's (of key AChave, '' when the service
  // did not say it; ANota: the other note that holds it or sent that DPS, or ''; ADiferenca:
  // what it states otherwise than the send, or '' when this run's POST was the first of
  // that DPS): the mark is undone and the run ends in error naming the key and the DPS,
  // asking for another NumeroRPS.
  // APrimeiro: no send of that DPS was open before this run's.
  [[noreturn]] void DpsDeOutraNota(const std::string& AChave, const std::string& ANota,
                                   const std::string& ADiferenca, bool APrimeiro);
  void MontarNota();
  // The lot number and the invoice of the note, first in the component's list; a note
  // that cannot be built raises (NotaNaoEncontrada).
  const vexa::TNFSe& MontarNotaDoEnvio(const TCicloProvedor& ACiclo);
  void EnviarCaminhoProprio();
  void Pausa(int64_t AMilissegundos);
  // memoLog's lines appended to the log as one addition (nothing when it is empty).
  void AnexarMemoLog();
  void FalhaDoCiclo(const std::string& AMensagem);
  // A start-up that stops before the cycle (no database, a provider name refused, the
  // branch missing, an error while reading): the banner says so, the log shows "ERRO"
  // and the message, the run's entry goes to the log file, then the message dialog.
  void FalhaNaPartida(const std::string& AMensagem);

  void BlocoErros(const vexa::TNFSeEventoCollection& AErros);
  // The answer's alerts in memoLog; kept too (FAlertasDaResposta) for the summary of an
  // NFS-e recorded, which replaces memoLog's lines.
  void BlocoAlertas(const vexa::TNFSeEventoCollection& AAlertas);
  // The answer's alerts kept for that summary only (FAlertasDaResposta), those the
  // municipality's answer brought (not the writer's).
  void GuardarAlertasDaResposta(const vexa::TNFSeEventoCollection& AAlertas);
  // The queries the component made right after the send (ConsultaLoteAposEnvio, on an
  // accepted send with a protocol), as the provider's configuration has them: the lot's
  // status, the lot (null: not made).
  struct TConsultasDoEnvio {
    const vexa::TNFSeConsultaSituacaoResponse* Situacao = nullptr;
    const vexa::TNFSeConsultaLoteRpsResponse* Lote = nullptr;
  };
  TConsultasDoEnvio ConsultasDoEnvio() const;
  // FAlertasDaResposta as the send's answers (the send's and those queries') brought them,
  // for the summary of an NFS-e issued with the send.
  void AlertasDoEnvio();
  // The summary of the NFS-e recorded in memoLog, with the alerts of the answer that
  // brought it (FAlertasDaResposta) under it: the same on every path that records one. Its
  // protocol is the one recorded (vProtocolo, set first by ProtocoloAGravar); without one,
  // the lot the send went in, said so.
  void BlocoEmitida(const vexa::TNotaFiscal& ANota, const TNFSeLida& ALida);
  // vProtocolo as the note records it with the NFS-e of ANota: what it had (the note's,
  // the answer's protocol or lot), else the send's answer's protocol, else the NFS-e's
  // verification code. Sets vCodigoVerificacao and vNumeroNFSe too.
  void ProtocoloAGravar(const vexa::TNotaFiscal& ANota);
  // The lot number of this run's send; in a run that sends nothing, the one the note's
  // send mark recorded ('' when none).
  std::string NumeroLoteDoEnvio() const;
  // The record of the NFS-e ANumero failed with AErro (called in its handler, which it
  // leaves by raising): the run recorded nothing (vSituacao is no longer "4"); a refusal
  // of the database is raised as "Não foi possível gravar a NFS-e N na nota X: " and its
  // reason, any other error as it is.
  [[noreturn]] void RegistroFalhou(const std::exception& AErro, const std::string& ANumero);
  // What the note's send stated, which an NFS-e recorded on the note must state too: this
  // run's send once it is armed; before, the record of the open send (what the record does
  // not know taken from the note as built now), or, without one, the note as this run
  // builds it (or as its row identifies it, when it is not built).
  TRegistroEnvio FDeclarado;
  // What the note states now, as this run built it (unset: not built in this run).
  std::optional<TRegistroEnvio> FNotaMontada;
  // The note no longer builds (its open send is asked for by its record all the same).
  bool FNaoMontada = false;
  // FNotaMontada and FDeclarado from the invoice first in the component's list, as built.
  void DeclararNotaMontada();
  // FDeclarado for a send that went out before this run: the open send's record, or,
  // without one, the note as built (a record of an earlier form knows no taker and no
  // amount: those are then not compared, never taken from the note as it is now); its
  // identification AEnviado (the record's, or the note row's) and the DPS AIdDps.
  void DeclararEnvio(const vexa::TIdentificacaoRps& AEnviado, const std::string& AIdDps);
  // What the NFS-e the reader put into ANota states, as its answer states it.
  TNFSeLida NFSeLida(const vexa::TNotaFiscal& ANota) const;
  // What ALida (an NFS-e an answer brought) states otherwise than FDeclarado, each
  // difference with both values; '' when it is this send's NFS-e.
  std::string DiferencasDoEnvio(const TNFSeLida& ALida) const;
  // The alert of an NFS-e recorded on a note changed since its send: what the send stated
  // (its record; what the record does not know, what its NFS-e ALida states) against what
  // the note states now (as this run built it, or, in a run that builds none, its
  // columns: FNotaAgora), the columns changed with both values, and what the NFS-e states;
  // '' when the note states now what it sent.
  std::string AvisoNotaAlterada(const TNFSeLida& ALida) const;
  // What the note's row states now of its sale (taker's document and services amount, as
  // its requests write them), read by the already-sent test.
  TRegistroEnvio FNotaAgora;
  // The RPS date this run's build put into the invoice (0: none).
  vexa::platform::TDateTime FDataRpsMontada = 0;
  // Raises, nothing recorded, when another note of the database holds the document ALida
  // (TRegistroEnvio::OutraNotaComNFSe), or holds its number and nothing tells whether it is
  // that document: the message names both notes, what the other holds, and the guide's
  // statement that records an NFS-e on a note by hand.
  void ConferirNFSeDeOutraNota(const TNFSeLida& ALida);
  // Whether an answer of this run told the amount of services of ALida unreadable (its
  // reader's alert): the invoice then holds another amount in its place.
  bool ServicosIlegiveis(const vexa::TNFSe& ALida) const;
  // Raises ENFSeDeOutroEnvio for the NFS-e ANumero that differs as ADiferencas says: the
  // run ends in error (the note, untouched, keeps its mark).
  [[noreturn]] void NFSeDeOutroEnvio(const std::string& ANumero, const std::string& ADiferencas);
  // The answer carried another NFS-e than the one the note holds: nothing was recorded,
  // and the run ends in error whatever the note's status (it does not wait).
  bool FOutraNFSe = false;
  // The run stopped at an error that no later run's wait resolves (an NFS-e number of the
  // note that the municipality does not know): the banner says error whatever the note's
  // status.
  bool FErroSemEspera = false;
  // vProtocolo := the protocol the note holds (ASSINATURA, written by an earlier run's
  // send or by this one's), when it holds one: the record of an NFS-e, a query's too,
  // keeps it (a query by RPS answers with no protocol), in the note and in COMANDA_RPS.
  void ProtocoloDaNota();
  // Records the issued first invoice: COMANDA_RPS replaced, the note updated, then the
  // XML columns (their failure is logged, not fatal), in the caller's transaction.
  // The response whose answer ChecarResposta read last (its text stands for an NFS-e
  // document a provider assembled from an RPS this run did not send).
  const vexa::TNFSeWebserviceResponse* FRespostaLida = nullptr;
  void GravarNotaEmitida(const vexa::TNotaFiscal& ANota, const TNFSeLida& ALida, int64_t ACodFilialComanda,
                         const std::string& AXmlRps,
                         bool APorFilial);
  // Runs AAcao in one transaction (or inside the one already open). When AAcao or the
  // commit fails, AFalha (when given) gets the error after the rollback, and may raise
  // its own in its place; the error goes on otherwise.
  void EmTransacao(const std::function<void()>& AAcao,
                   const std::function<void(const std::exception&)>& AFalha = nullptr);
  bool Profissional() const { return vCodProfissional >= 1; }
  // True when the answer left an issued NFS-e in the invoice: a number other than the
  // one the note builder put there before the send (the ISSRio and SAATRI builders fill
  // it with the lot number), or one that came with the NFS-e document.
  bool NotaEmitida(const vexa::TNotaFiscal& ANota) const;
  bool FEmTransacao = false;
  // GravarArquivoLog, raising what stops the write.
  void AnexarEntradaLog();
  // This run said already that its log file cannot be written.
  bool FAvisoArquivoLog = false;
  // Why the last write of the log file failed ('' when it did not).
  std::string FFalhaArquivoLog;
  // How much of the log's text the log file has of this run.
  size_t FLogGravadoAte = 0;
  // When this run started (Agora), 0 before the first run.
  vexa::platform::TDateTime FInicioExecucao = 0;
  // Lines about the follow-up of a sent lot or RPS: a wait, an attempt of a query (attempt
  // 0: the query that reads the lot's result, said without an attempt number).
  void AvisarEspera(const std::string& AObjeto, int64_t AMilissegundos);
  void AvisarConsulta(const std::string& AObjeto, int ATentativa, int ATotal);
  // Who the run speaks to: "na prefeitura", or "no serviço nacional" on the national route.
  std::string Destino() const;
  // The banner of a query of a note sent before, and of a send going out, by the route.
  const char* BannerVerificando() const;
  const char* BannerEnviando() const;
  // The banner of a note left waiting, and the lines of a note untouched or waiting, by
  // the route.
  const char* BannerAguardando() const;
  // A query whose address answered as no service does (AObjeto: "o RPS 1001"): said, the
  // run ends in error (the note stays marked as sent); false for any other answer.
  bool ConsultaSemServico(const vexa::TNFSeWebserviceResponse& AResposta, const std::string& AObjeto);
  std::string MsgNadaEnviado() const;
  std::string MsgAguardando() const;
  // "o lote 1016" of the send being followed ("o protocolo ..." without a lot number).
  std::string LoteAcompanhado() const;
  // The pause before the run ends, the outcome on the banner.
  void Encerrar(int64_t AMilissegundos);
  std::string FNumeroMontado;
  // The note row as the already-sent test found it.
  std::string FSituacaoNota, FNumeroNFSeNota;
  vexa::platform::TVexaDbValue FDataRpsNota;  // DataEmissaoRPS
  int64_t FLoteNota = 0;                      // NUMERO_LOTE (0 when none)
  bool FNotaExiste = false;
  // The send mark of this run and what it replaced; the protocol written back.
  bool FMarcaEnvio = false;
  vexa::platform::TVexaDbParams FAntesDaMarca;
  // Where this run's send stands: the component being set up (nothing built yet), armed
  // (nothing went out yet), marked (a request went out) or undone (refused outright).
  enum class TEstadoEnvio { Nenhum, Preparando, Armado, Marcado, Desfeito };
  TEstadoEnvio FEstadoEnvio = TEstadoEnvio::Nenhum;
  std::string FRpsDaMarca;
  std::exception_ptr FFalhaDaMarca;
  bool FEnviando = false;
  bool FProtocoloGravado = false;
  // This run said already that the note is recorded as issued by another run.
  bool FAvisoJaRegistrada = false;

  // AMsg with the branch's secrets masked where a token stands for one (the certificate
  // password, the portal password, the access key, and the portal user and password
  // joined as a basic authentication header joins them; vexa::TSegredosMascarados): every
  // line of the log and every saved copy of an answer goes through it. The documents
  // written to the note's tables never do: they are stored as the service issued them.
  std::string MascararSegredos(const std::string& AMsg) const;
  // The note's RPS as stored in the note's tables: its text with only the places that
  // carry a credential masked, as the provider saves its RPS file (TextoArquivoRps).
  std::string RpsGuardado(const vexa::TNotaFiscal& ANota) const;
  // The secrets MascararSegredos masks, read once for the values they were read from.
  mutable std::vector<std::string> FValoresSegredos;
  mutable std::shared_ptr<const vexa::TSegredosMascarados> FSegredos;
  // Resets the REST client and request for a call of the Bauhaus service at APath.
  void PrepararRESTBauhaus(const std::string& APath, const std::string& AMethod, const std::string& AAccept,
                           const std::string& AContentType);
  // Memo lines of a service error answer (member "Message").
  void MostrarMensagensBauhaus();
  // JsonObj from the last answer of the JSON client; false (JsonObj empty) when that answer
  // is no answer of the service: no JSON object, or one with neither its NFS-e (DadosNfse)
  // nor its message (Message). Such an answer is told by RespostaJsonBAUHAUS.
  bool LerRespostaBAUHAUS();
  // The query answer in JsonObj: its lines, and for an issued note its validation code
  // and the answer document recorded.
  void GravarConsultaBAUHAUS();
  // Records the NFS-e number the service gave (status 4); raises for a number that is not
  // all digits, and when the note already holds a number (never replaced).
  // ALida: the NFS-e as the service's answer states it (its number, and what else it
  // states), which no other note may hold (ConferirNFSeDeOutraNota).
  void GravarNumeroBAUHAUS(const TNFSeLida& ALida);
  // A note whose NFS-e number is recorded but not its validation code: queried by number.
  void CompletarNotaBAUHAUS();
  // A note marked as sent without a recorded answer: the service asked for its RPS.
  // True only when the service says it has no NFS-e for it (it may be posted again);
  // an NFS-e found is recorded; any other answer keeps the note waiting.
  bool ConferirEnvioBAUHAUS(const std::string& ARps);
  // Runs QryAux with the statement in Sql and the parameters.
  void AbrirQryAux(const vexa::platform::TVexaDbParams& AParams);
  // The emission date the service gave for the note (0 while none).
  double FDataEmissaoBauhaus = 0;
  // The date this run sent the RPS with, when the note has none of its own (0 otherwise).
  double FDataEnvioBauhaus = 0;
  // The parameter's value (ANulo for a NULL one) into ACampo; false, ACampo untouched,
  // when PARAMETRO has no row for it.
  bool LerParametro(const char* AChave, const char* ANulo, std::string& ACampo);

  // The note left to another run: the log says so, the banner and the exit code too.
  void DeixarParaOutraExecucao(const std::string& AMensagem);
  // The database's identity for the notes' keys (set when it is opened).
  std::string FIdentidadeBanco;
  // Where the notes' lock files are for this database (set when it is opened).
  std::string FPastaTravas;
  // The SQLite database's file whose group access the locks' folder takes ('' for another
  // database; set when it is opened).
  std::string FArquivoBanco;
  std::unique_ptr<TTravaArquivo> FTravaNota;
  std::string FRecursoTravaBanco;  // the database lock held ('' when none)

  // The issuer's state ("MT") and the offset set by hand; both empty: the clock's time.
  std::string FUFEmissor, FDeslocamento;

  vexa::platform::IVexaWindow& FJanela;
  vexa::platform::IVexaClock& FClock;
  vexa::platform::IVexaSleeper& FSleeper;
  std::string FPastaPrograma;
};

}  // namespace quorvane
