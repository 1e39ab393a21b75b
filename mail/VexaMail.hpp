// The SMTP e-mail component: the message of the base class (recipients, subject, bodies,
// attachments) built as one MIME message and sent over one SMTP connection, in the
// caller's thread or in a worker thread.
//
// Link it to a fiscal-document component (TVexaDFe::SetMAIL) and that component's
// EnviarEmail sends through it.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "VexaDFeSSL.hpp"
#include "VexaMailBase.hpp"
#include "VexaMailMime.hpp"

namespace vexa {

// The silent abort: raised instead of a failure whose handler chose not to raise it.
class EAbort : public Exception {
public:
  EAbort() : Exception("Operation aborted") {}
};

// The step reported through OnMailProcess, in order (pmsSendReplyTo is never reported).
enum TMailStatus : uint8_t {
  pmsStartProcess, pmsConfigHeaders, pmsAddingMimeParts, pmsLoginSMTP, pmsStartSends, pmsSendTo, pmsSendCC,
  pmsSendBCC, pmsSendReplyTo, pmsSendData, pmsLogoutSMTP, pmsDone, pmsError
};

class TVexaMail;

using TVexaMailNotify = std::function<void(TVexaMail& Sender)>;
using TVexaOnMailProcess = std::function<void(TVexaMail& Sender, TMailStatus Status)>;
// ThrowIt starts true for a send in the caller's thread; set it to false and the failure
// ends in a silent abort (EAbort) instead.
using TVexaOnMailException = std::function<void(TVexaMail& Sender, const std::exception& E, bool& ThrowIt)>;

class TVexaMail : public TVexaMailBase {
public:
  TVexaMail();
  ~TVexaMail() override;

  // ---- Connection
  // SMTP server (default the loopback address) and port.
  std::string Host = "127.0.0.1";
  std::string Port = "25";
  // Login; with a user name set, the connection must have TLS (SetSSL, or a STARTTLS
  // that succeeded) before anything is sent, else the send fails before AUTH.
  std::string Username;
  std::string Password;
  // TLS from the first byte of the connection.
  bool SetSSL = false;
  // Lowest TLS version: TLS 1.2 unless this names TLS 1.3 (nothing older is negotiated).
  TSSLType SSLType = LT_all;
  // Upgrade by STARTTLS when the server offers it.
  bool SetTLS = false;
  // PEM file of further trusted authorities for the server's certificate, besides the
  // system's; empty: none.
  std::string CAFile;

  // ---- Message switches
  TMessPriority Priority = MP_normal;
  // Ask for a read receipt ("Disposition-Notification-To").
  bool ReadingConfirmation = false;
  // Ask for delivery status notifications; the server must offer DSN.
  bool DeliveryConfirmation = false;
  bool IsHTML = false;
  // Milliseconds of the connection time-out and of each wait for the server; 0: 60000.
  int TimeOut = 0;
  // Tries of each SMTP step (at least 1). A login the server refuses is never tried
  // again, nor a server whose certificate fails verification (the failure then names
  // what failed in the certificate).
  uint8_t Attempts() const { return FAttempts; }
  void SetAttempts(uint8_t AValue);

  std::string From;
  std::string FromName;
  // Charset declared for the header and the texts, and the one the texts are held in
  // (the library's texts are UTF-8).
  TMimeChar DefaultCharset = UTF_8;
  TMimeChar IDECharset = UTF_8;

  // ---- Events
  TVexaMailNotify OnBeforeMailProcess;
  TVexaOnMailProcess OnMailProcess;
  TVexaMailNotify OnAfterMailProcess;
  TVexaOnMailException OnMailException;

  // ---- The built message
  // The last encoded message (CR LF lines).
  TMemoryStream ArqMIMe;
  // The message of the last failure (of this component, or of a send in a worker thread
  // started from it).
  std::string GetLastSmtpError() const;

  // Builds the message into ArqMIMe.
  void BuildMimeMess();
  // Builds and sends the message in the calling thread; the message part is cleared
  // afterwards, also after a failure.
  void SendMail();
  // Builds the message and, when a file name is given, writes it there (mode 0600).
  void SaveToFile(const std::string& AFileName);
  // Writes the current ArqMIMe (it does not build); false when writing fails.
  bool SaveToStream(TStream& AStream);

  // Copies settings, switches, events and the message of another mail component; anything
  // else fails with "Source must be TVexaMail".
  void Assign(const TVexaComponent& Source);

  using TVexaMailBase::Send;
  void Send(bool UseThreadNow) override;

protected:
  void DoException(const Exception& E) override;

private:
  friend class TVexaMailThread;
  struct LastError;

  void DoMailProcess(TMailStatus Status);
  void Build();
  [[noreturn]] void SmtpError(const std::string& Msg);
  void AddError(std::string& Errors, const std::string& Msg) const;
  void SetLastSmtpError(const std::string& Msg);

  uint8_t FAttempts = 3;
  std::shared_ptr<LastError> FLastError;
};

// Sends a copy of the component in a worker thread and returns at once; the caller's
// component is not touched and may be refilled. Worker sends of the whole process run one
// at a time. The events of the send run in the calling thread, when it calls
// CheckSynchronize (or WaitForMailThreads), with the copy as sender. No component fails
// with "MailToClone not specified".
void SendEmailByThread(TVexaMail* MailToClone);

// Waits until no worker send is running, running their events meanwhile; false when
// ATimeoutMs passed first.
bool WaitForMailThreads(int ATimeoutMs);

}  // namespace vexa
