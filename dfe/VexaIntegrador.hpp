// Client of the fiscal integrator, a separate local program that takes XML command files
// from an input folder and leaves XML answer files in an output folder.
//
// Folder protocol (TComandoIntegrador::EnviaComando): the command is written as
// "<input>/<name>-<session>.tmp" and renamed to ".xml", so the integrator never sees a
// half-written command. The output folder is then searched every 100 ms for an answer
// whose <Identificador><Valor> is the session number; the answer file is taken over by
// deleting it. A command the integrator has not taken after 5 s is replaced by a new file
// with a time suffix. The wait lasts the command's time-out (at least 25 s), then
// "Sem Resposta do Integrador" is raised. With PastaBackup set, dated copies of commands
// and answers are kept (the validator access key masked).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "VexaBase.hpp"
#include "VexaIntegradorResposta.hpp"
#include "qvdGerador.hpp"
#include "qvdLeitor.hpp"
#include "qvdVFPe.hpp"
#include "qvdVFPeW.hpp"

namespace vexa {

class EIntegradorException : public Exception {
public:
  using Exception::Exception;
};

class EComandoIntegradorException : public Exception {
public:
  using Exception::Exception;
};

class TVexaIntegrador;

class TComandoIntegrador {
public:
  explicit TComandoIntegrador(TVexaIntegrador& AOwner);

  const std::string& PastaInput() const { return FPastaInput; }
  const std::string& PastaOutput() const { return FPastaOutput; }
  // A different value is trimmed and ends in '/' (an empty value stays empty).
  void SetPastaInput(std::string_view AValue);
  void SetPastaOutput(std::string_view AValue);
  int32_t Timeout = 30;     // seconds, used when a command gives none
  std::string PastaBackup;  // '' = no copies

  const std::string& Erro() const { return FErro; }
  bool ErroTimeout() const { return FErroTimeout; }
  const std::string& Resposta() const { return FResposta; }
  TIntegradorResposta& IntegradorResposta() { return FIntegradorResposta; }

  // Clock and pause of the wait loop; tests replace them.
  std::function<TDateTime()> Agora;
  std::function<void(int Milissegundos)> Aguardar;
  // Texts masked in log lines and backup copies (the validator access key).
  std::vector<std::string> Segredos;

  // Sends the command and returns the answer's payload, or the whole answer for an
  // error answer ("EE") or one without payload and error group.
  std::string EnviaComando(int32_t numeroSessao, const std::string& Nome, const std::string& Comando,
                           int32_t TimeOutComando);
  void Clear();

  std::string Mascarar(std::string ATexto) const;

private:
  std::string CriarXml(const std::string& ANomeBase, const std::string& AComando);
  std::string AguardaArqResposta(int32_t numeroSessao);
  std::string PegaResposta(const std::string& AResposta);
  void BackupArquivo(const std::string& ANome, const std::string& ATexto);
  [[noreturn]] void Erro(const std::string& AMensagem);

  TVexaIntegrador& FOwner;
  TLeitor FLeitor;
  std::string FPastaInput;
  std::string FPastaOutput;
  std::string FErro;
  bool FErroTimeout = false;
  std::string FResposta;
  TIntegradorResposta FIntegradorResposta;
};

class TVexaIntegrador : public TVexaComponent {
public:
  TVexaIntegrador();
  ~TVexaIntegrador() override;

  // NumeroSessao 0, method and component names empty, no parameters.
  void Clear();
  const std::string& NomeMetodo() const { return FNomeMetodo; }
  // The method name, with an "H" in front for the homologation environment.
  void SetNomeMetodo(std::string_view ANomeMetodo, bool Homologacao);
  std::string NomeComponente;
  int32_t NumeroSessao() const { return FNumeroSessao; }
  // May replace a new session number (a result of 0 or less is not taken).
  std::function<void(int32_t& NumeroSessao)> OnGetNumeroSessao;
  std::vector<std::string> Parametros;  // "name=value" lines of the generic command
  std::vector<std::string> Respostas;   // the last answer split at '|'
  std::string ArqLOG;                   // '' = no log file
  // Receives every log line; setting Tratado keeps it out of ArqLOG.
  std::function<void(const std::string& ALogLine, bool& Tratado)> OnGravarLog;

  TComandoIntegrador& ComandoIntegrador() { return *FComandoIntegrador; }
  const std::string& PastaInput() const { return FComandoIntegrador->PastaInput(); }
  void SetPastaInput(std::string_view AValue) { FComandoIntegrador->SetPastaInput(AValue); }
  const std::string& PastaOutput() const { return FComandoIntegrador->PastaOutput(); }
  void SetPastaOutput(std::string_view AValue) { FComandoIntegrador->SetPastaOutput(AValue); }
  const std::string& PastaBackup() const { return FComandoIntegrador->PastaBackup; }
  void SetPastaBackup(std::string_view AValue) { FComandoIntegrador->PastaBackup = std::string(AValue); }
  int32_t Timeout() const { return FComandoIntegrador->Timeout; }
  void SetTimeout(int32_t AValue) { FComandoIntegrador->Timeout = AValue; }
  bool ErroTimeout() const { return FComandoIntegrador->ErroTimeout(); }
  const std::string& ErroResposta() const { return FComandoIntegrador->Erro(); }
  const std::string& UltimaResposta() const { return FComandoIntegrador->Resposta(); }

  // Sends the generic command built from NomeComponente, NomeMetodo and Parametros;
  // with AdicionarNumeroSessao the session number goes first as "numeroSessao".
  std::string Enviar(bool AdicionarNumeroSessao = true);
  // The payment operations; the caller owns the answer.
  std::unique_ptr<TRespostaPagamento> EnviarPagamento(TEnviarPagamento& Pagamento);
  std::unique_ptr<TRespostaStatusPagamento> EnviarStatusPagamento(TStatusPagamento& StatusPagamento);
  std::unique_ptr<TRespostaVerificarStatusValidador> VerificarStatusValidador(
      TVerificarStatusValidador& AVerificarStatusValidador);
  std::unique_ptr<TRetornoRespostaFiscal> RespostaFiscal(TRespostaFiscal& ARespostaFiscal);
  std::string ConsultarNumeroSessaoIntegrador(int32_t ANumeroSessao);
  // A random session number from 0 to 999998, which OnGetNumeroSessao may replace.
  int32_t GerarNumeroSessao();

  void DoLog(const std::string& AString);

private:
  template <class Resposta, class Requisicao>
  std::unique_ptr<Resposta> Executar(const char* Operacao, Requisicao& ARequisicao);
  [[noreturn]] void Erro(const std::string& AMensagem);

  TGerador FGerador;
  std::unique_ptr<TComandoIntegrador> FComandoIntegrador;
  std::string FNomeMetodo;
  int32_t FNumeroSessao = 0;
  TParametro FParametro;
  TMetodo FMetodo;
  std::mt19937 FAleatorio;
};

}  // namespace vexa
