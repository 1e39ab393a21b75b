#include "VexaMail.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>

#include "VexaMailSync.hpp"
#include "VexaSmtpClient.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Serialises the worker-thread sends of the whole process, in the order they were
// started: each send takes a ticket in the thread that starts it and waits its turn.
// Never destroyed, so a send still running while the program ends does not meet a
// destroyed lock.
class TFilaEnvios {
public:
  static TFilaEnvios& Processo() {
    static auto* f = new TFilaEnvios();
    return *f;
  }
  uint64_t Senha() {
    std::lock_guard<std::mutex> lk(FMutex);
    return FProxima++;
  }
  void Aguardar(uint64_t ASenha) {
    std::unique_lock<std::mutex> lk(FMutex);
    FVez.wait(lk, [&] { return FAtendendo == ASenha; });
  }
  // The turn of ASenha is over (its send ended, or it never started): the next one goes.
  void Liberar(uint64_t ASenha) {
    std::lock_guard<std::mutex> lk(FMutex);
    FLiberadas.insert(ASenha);
    while (FLiberadas.erase(FAtendendo)) ++FAtendendo;
    FVez.notify_all();
  }

private:
  std::mutex FMutex;
  std::condition_variable FVez;
  uint64_t FProxima = 0, FAtendendo = 0;
  std::set<uint64_t> FLiberadas;
};

std::atomic<int> gThreadsAtivas{0};

std::string Juntar(const std::vector<std::string>& ALinhas) {
  std::string r;
  for (const std::string& l : ALinhas) r += l + "\r\n";
  return r;
}

}  // namespace

struct TVexaMail::LastError {
  std::mutex mutex;
  std::string texto;
};

TVexaMail::TVexaMail() : FLastError(std::make_shared<LastError>()) {}

TVexaMail::~TVexaMail() = default;

void TVexaMail::SetAttempts(uint8_t AValue) {
  if (AValue == FAttempts) return;
  FAttempts = AValue < 1 ? 1 : AValue;
}

std::string TVexaMail::GetLastSmtpError() const {
  std::lock_guard<std::mutex> lk(FLastError->mutex);
  return FLastError->texto;
}

void TVexaMail::SetLastSmtpError(const std::string& Msg) {
  std::lock_guard<std::mutex> lk(FLastError->mutex);
  FLastError->texto = Msg;
}

void TVexaMail::DoMailProcess(TMailStatus Status) {
  if (OnMailProcess) OnMailProcess(*this, Status);
}

void TVexaMail::DoException(const Exception& E) {
  bool throwIt = true;
  if (OnMailException) OnMailException(*this, E, throwIt);
  if (!throwIt) throw EAbort();
  throw E;
}

// ---------------------------------------------------------------------------------------
// Building

void TVexaMail::Build() {
  if (OnBeforeMailProcess) OnBeforeMailProcess(*this);
  DoMailProcess(pmsStartProcess);
  DoMailProcess(pmsConfigHeaders);

  TMimeMensagem m;
  m.Charset = DefaultCharset;
  m.SourceCharset = IDECharset;
  m.Subject = Subject;
  m.From = Trim(FromName).empty() ? From : "\"" + FromName + "\" <" + From + ">";
  m.To = MIMEMess.Header.ToList;
  m.CC = MIMEMess.Header.CCList;
  m.ReplyTo = ReplyTo;
  m.Organization = MIMEMess.Header.Organization;
  m.Date = MIMEMess.Header.Date;
  m.Priority = Priority;
  // The receipt requests go before the caller's own lines, the delivery one first.
  m.ReturnReceipt = DeliveryConfirmation;
  m.DispositionNotification = ReadingConfirmation;
  m.CustomHeaders = MIMEMess.Header.CustomHeaders;
  MIMEMess.Header.XMailer = "VexaMail";
  m.XMailer = MIMEMess.Header.XMailer;
  DoMailProcess(pmsAddingMimeParts);

  // With an HTML body and a plain one the root is "alternative": the plain text, then a
  // "related" part with the HTML and the attachments. Otherwise everything is under a
  // "mixed" root.
  const bool alternativa = IsHTML && !Body.empty() && !AltBody.empty();
  using TTipo = TMimeParte::TTipo;
  m.Raiz.Tipo = TTipo::Multipart;
  m.Raiz.Subtipo = alternativa ? "alternative" : "mixed";
  if (!AltBody.empty())
    m.Raiz.Partes.push_back({TTipo::Texto, "plain", Juntar(AltBody), "Message text", true, "", "", {}});
  TMimeParte* pai = &m.Raiz;
  if (alternativa) {
    m.Raiz.Partes.push_back({TTipo::Multipart, "related", "", "", true, "", "", {}});
    pai = &m.Raiz.Partes.back();
  }
  const std::string html = Juntar(Body);
  if (IsHTML && !Body.empty()) pai->Partes.push_back({TTipo::Texto, "html", html, "HTML text", true, "", "", {}});
  const std::string htmlMinusculo = LowerCase(html);
  for (int i = 0; i < Attachments.Count(); ++i) {
    const TMailAttachment& a = *Attachments[i];
    TMimeParte p{TTipo::Anexo, "", a.Stream().DataString(), a.Description,
                 a.Disposition == TMailAttachmentDisposition::adInline,
                 std::filesystem::path(a.FileName).filename().string(), "", {}};
    // An HTML body that refers to the part ("cid:<description>") gets it as content id.
    if (IsHTML && !a.Description.empty() && htmlMinusculo.find(":" + LowerCase(a.Description)) != std::string::npos)
      p.ContentId = a.Description;
    pai->Partes.push_back(std::move(p));
  }

  const std::string codificada = EncodeMimeMessage(m);
  ArqMIMe.Clear();
  ArqMIMe.WriteString(codificada);
  ArqMIMe.SetPosition(0);
}

void TVexaMail::BuildMimeMess() {
  try {
    Build();
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    DoException(e);
  }
}

void TVexaMail::SaveToFile(const std::string& AFileName) {
  BuildMimeMess();
  if (!AFileName.empty()) WriteToFile(AFileName, ArqMIMe.DataString());
}

bool TVexaMail::SaveToStream(TStream& AStream) {
  try {
    AStream.WriteString(ArqMIMe.DataString());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---------------------------------------------------------------------------------------
// Sending

void TVexaMail::AddError(std::string& Errors, const std::string& Msg) const {
  if (Trim(Msg).empty() || Errors.find(Msg) != std::string::npos) return;
  if (!Errors.empty()) Errors += "\r\n";
  Errors += Msg;
}

void TVexaMail::SmtpError(const std::string& Msg) {
  SetLastSmtpError(Msg);
  try {
    DoMailProcess(pmsError);
    DoException(Exception(Msg));
  } catch (...) {
    Clear();
    throw;
  }
  Clear();
  throw EAbort();
}

void TVexaMail::SendMail() {
  try {
    Build();
  } catch (const EAbort&) {
    Clear();
    throw;
  } catch (const Exception& e) {
    SmtpError(e.what());
  }

  TSmtpConfig cfg;
  cfg.Host = Host;
  cfg.Port = Port;
  cfg.Username = Username;
  cfg.Password = Password;
  cfg.FullSSL = SetSSL;
  cfg.AutoTLS = SetTLS;
  cfg.Tls13 = SSLType == LT_TLSv1_3;
  cfg.CAFile = CAFile;
  if (TimeOut > 0) cfg.TimeoutMs = TimeOut;
  TSmtpClient smtp(cfg);
  std::string erros;
  // Tries one step up to Attempts times, collecting what each failed try said; a try
  // that ADefinitiva calls final ends the tries.
  auto passo = [&](const std::function<bool()>& AStep, const std::function<bool()>& ADefinitiva = nullptr) {
    for (int i = 0; i < FAttempts; ++i) {
      if (AStep()) return true;
      AddError(erros, smtp.ResultString());
      if (smtp.SockErrorCode() != 0)
        AddError(erros, std::to_string(smtp.SockErrorCode()) + " - " + smtp.SockErrorDesc());
      if (ADefinitiva && ADefinitiva()) break;
    }
    return false;
  };

  DoMailProcess(pmsLoginSMTP);
  if (Trim(Host).empty()) SmtpError("SMTP Error: Server not informed");
  const bool logado = passo(
      [&] {
        if (smtp.Login()) return true;
        if (smtp.TlsRequired()) SmtpError("SMTP Error: TLS required for authentication");
        // A server that cannot be trusted stays untrusted however often it is asked;
        // what failed in its certificate is the message.
        if (smtp.CertificateRefused())
          SmtpError("SMTP Error: Server certificate not accepted: " + smtp.SockErrorDesc());
        return false;
      },
      // A refused login is never tried again: servers that count failures lock the
      // account.
      [&] { return smtp.AuthenticationRefused(); });
  if (!logado) SmtpError("SMTP Error: Unable to Login.\r\n" + erros);

  if (DeliveryConfirmation && !smtp.FindCap("DSN"))
    SmtpError("SMTP Error: The SMTP Server does not support Delivery Status Notification");

  DoMailProcess(pmsStartSends);
  const std::string mensagem = ArqMIMe.DataString();
  const int64_t tamanho = smtp.FindCap("SIZE") ? static_cast<int64_t>(mensagem.size()) : 0;
  if (!passo([&] { return smtp.MailFrom(MailBareAddress(From), tamanho, DeliveryConfirmation); }))
    SmtpError("SMTP Error: Unable to send MailFrom.\r\n" + erros);

  auto destinatarios = [&](const std::vector<std::string>& ALista, const char* AErro) {
    for (const std::string& entrada : ALista) {
      const std::string endereco = MailBareAddress(entrada);
      if (!passo([&] { return smtp.MailTo(endereco, DeliveryConfirmation); })) SmtpError(AErro + erros);
    }
  };
  DoMailProcess(pmsSendTo);
  destinatarios(MIMEMess.Header.ToList, "SMTP Error: Unable to send MailTo.\r\n");
  if (!MIMEMess.Header.CCList.empty()) {
    DoMailProcess(pmsSendCC);
    destinatarios(MIMEMess.Header.CCList, "SMTP Error: Unable to send CC list.\r\n");
  }
  if (!BCC.empty()) {
    DoMailProcess(pmsSendBCC);
    destinatarios(BCC, "SMTP Error: Unable to send BCC list.\r\n");
  }

  DoMailProcess(pmsSendData);
  if (!passo([&] { return smtp.MailData(mensagem); })) SmtpError("SMTP Error: Unable to send Mail data.\r\n" + erros);

  DoMailProcess(pmsLogoutSMTP);
  if (!passo([&] { return smtp.Logout(); })) SmtpError("SMTP Error: Unable to Logout.\r\n" + erros);

  try {
    DoMailProcess(pmsDone);
    if (OnAfterMailProcess) OnAfterMailProcess(*this);
  } catch (...) {
    Clear();
    throw;
  }
  Clear();
}

void TVexaMail::Send(bool UseThreadNow) {
  if (UseThreadNow)
    SendEmailByThread(this);
  else
    SendMail();
}

void TVexaMail::Assign(const TVexaComponent& Source) {
  const auto* s = dynamic_cast<const TVexaMail*>(&Source);
  if (!s) throw Exception("Source must be TVexaMail");
  if (s == this) return;
  Host = s->Host;
  Port = s->Port;
  Username = s->Username;
  Password = s->Password;
  SetSSL = s->SetSSL;
  SetTLS = s->SetTLS;
  SSLType = s->SSLType;
  CAFile = s->CAFile;
  Priority = s->Priority;
  ReadingConfirmation = s->ReadingConfirmation;
  DeliveryConfirmation = s->DeliveryConfirmation;
  IsHTML = s->IsHTML;
  UseThread = s->UseThread;
  TimeOut = s->TimeOut;
  SetAttempts(s->Attempts());
  From = s->From;
  FromName = s->FromName;
  Subject = s->Subject;
  DefaultCharset = s->DefaultCharset;
  IDECharset = s->IDECharset;
  OnBeforeMailProcess = s->OnBeforeMailProcess;
  OnMailProcess = s->OnMailProcess;
  OnAfterMailProcess = s->OnAfterMailProcess;
  OnMailException = s->OnMailException;
  ClearAttachments();
  for (int i = 0; i < s->Attachments.Count(); ++i) Attachments.New()->Assign(*s->Attachments[i]);
  AltBody = s->AltBody;
  Body = s->Body;
  ReplyTo = s->ReplyTo;
  BCC = s->BCC;
  MIMEMess.Header = s->MIMEMess.Header;
}

// ---------------------------------------------------------------------------------------
// Worker thread

// Sends its copy of a component: the copy's events run in the thread that started the
// send, which waits meanwhile; a failure reaches that thread's exception handler and the
// original component's last error, and ends the thread's send silently.
class TVexaMailThread {
public:
  static void Start(const TVexaMail& AOriginal, std::shared_ptr<TSyncTarget> AAlvo) {
    auto copia = std::make_unique<TVexaMail>();
    copia->Assign(AOriginal);
    copia->FLastError = AOriginal.FLastError;  // its failure is the original's last error
    TFilaEnvios& fila = TFilaEnvios::Processo();
    const uint64_t senha = fila.Senha();
    ++gThreadsAtivas;
    try {
      std::thread([copia = std::shared_ptr<TVexaMail>(std::move(copia)), AAlvo, senha, &fila]() mutable {
        fila.Aguardar(senha);
        Run(*copia, AAlvo);
        fila.Liberar(senha);
        copia.reset();
        --gThreadsAtivas;
      }).detach();
    } catch (...) {
      fila.Liberar(senha);
      --gThreadsAtivas;
      throw;
    }
  }

private:
  static void Run(TVexaMail& Copia, const std::shared_ptr<TSyncTarget>& Alvo) {
    const TVexaMailNotify antes = Copia.OnBeforeMailProcess;
    const TVexaOnMailProcess processo = Copia.OnMailProcess;
    const TVexaMailNotify depois = Copia.OnAfterMailProcess;
    const TVexaOnMailException excecao = Copia.OnMailException;
    auto relatarErro = [&](TVexaMail& s, const std::exception& e) {
      if (!excecao) return;
      bool throwIt = false;
      Synchronize(Alvo, [&] { excecao(s, e, throwIt); });
    };

    if (antes) Copia.OnBeforeMailProcess = [&](TVexaMail& s) { Synchronize(Alvo, [&] { antes(s); }); };
    if (processo)
      Copia.OnMailProcess = [&](TVexaMail& s, TMailStatus st) { Synchronize(Alvo, [&] { processo(s, st); }); };
    if (depois) Copia.OnAfterMailProcess = [&](TVexaMail& s) { Synchronize(Alvo, [&] { depois(s); }); };
    // Whatever the handler answers, the thread's send then ends silently.
    Copia.OnMailException = [&](TVexaMail& s, const std::exception& e, bool& throwIt) {
      relatarErro(s, e);
      throwIt = false;
    };
    Copia.UseThread = false;
    try {
      Copia.SendMail();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
      // A failure outside the send's own steps (an event handler that raised, ...).
      Copia.SetLastSmtpError(e.what());
      try {
        relatarErro(Copia, e);
      } catch (...) {
      }
    } catch (...) {
    }
  }
};

void SendEmailByThread(TVexaMail* MailToClone) {
  if (!MailToClone) throw Exception("MailToClone not specified");
  TVexaMailThread::Start(*MailToClone, CurrentSyncTarget());
}

bool WaitForMailThreads(int ATimeoutMs) {
  const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs);
  while (gThreadsAtivas.load() > 0) {
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(fim - std::chrono::steady_clock::now());
    if (resta.count() <= 0) return false;
    CheckSynchronize(static_cast<int>(std::min<int64_t>(resta.count(), 10)));
  }
  return true;
}

}  // namespace vexa
