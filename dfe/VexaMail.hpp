// The e-mail component linked to a fiscal-document component: its connection settings
// and the message being composed (recipients, subject, bodies, attachments). Sending
// belongs to the SMTP component that derives from it; the document component only
// composes the message and calls Send.
#pragma once

#include <string>
#include <vector>

#include "VexaBase.hpp"

namespace vexa {

class TStream;

enum class TMailAttachmentDisposition { adAttachment, adInline };

struct TMailAddress {
  std::string Email;
  std::string Name;
};

struct TMailAttachment {
  // Folder and name of an attached file; empty for an attachment taken from a stream.
  std::string FileName;
  // Name the attachment shows.
  std::string Description;
  // Content of an attachment taken from a stream.
  std::string Data;
  TMailAttachmentDisposition Disposition = TMailAttachmentDisposition::adAttachment;
};

class TVexaMail : public TVexaComponent {
public:
  TVexaMail() = default;
  ~TVexaMail() override = default;

  // ---- Settings
  std::string Host;
  std::string Port = "25";
  std::string Username;
  std::string Password;
  std::string From;
  std::string FromName;
  bool SetSSL = false;
  bool SetTLS = false;
  // Send in the component's own sending thread.
  bool UseThread = false;
  // Separates several addresses given in one text to AddAddress, AddCC, ...
  std::string Delimiter = ";";
  bool ReadingConfirmation = false;
  bool IsHTML = false;
  std::string DefaultCharset = "UTF-8";

  // ---- Message
  std::string Subject;
  std::vector<std::string> Body;
  std::vector<std::string> AltBody;
  const std::vector<TMailAddress>& Addresses() const { return FAddresses; }
  const std::vector<std::string>& CC() const { return FCC; }
  const std::vector<std::string>& BCC() const { return FBCC; }
  const std::vector<std::string>& ReplyTo() const { return FReplyTo; }
  const std::vector<TMailAttachment>& Attachments() const { return FAttachments; }

  // Empties attachments, recipients, reply-to and blind-copy lists, subject and bodies.
  void Clear();
  void ClearAttachments() { FAttachments.clear(); }
  // With an empty name aEmail may hold several addresses separated by Delimiter.
  void AddAddress(const std::string& aEmail, const std::string& aName = "");
  void AddCC(const std::string& aEmail);
  void AddBCC(const std::string& aEmail);
  void AddReplyTo(const std::string& aEmail);
  // Copies the whole stream from its start; a blank description becomes "file_" and
  // the time. No stream raises "Add Attachment: Access Violation.".
  void AddAttachment(TStream* AStream, const std::string& aDescription,
                     TMailAttachmentDisposition aDisposition = TMailAttachmentDisposition::adInline);
  // A missing file raises "Add Attachment: File not Exists."; an empty description
  // takes the file's name.
  void AddAttachment(const std::string& aFileName, const std::string& aDescription = "",
                     TMailAttachmentDisposition aDisposition = TMailAttachmentDisposition::adInline);

  // Sends the message (in the sending thread when UseThread is on); failures of the
  // exchange raise.
  virtual void Send() = 0;

private:
  std::vector<TMailAddress> FAddresses;
  std::vector<std::string> FCC, FBCC, FReplyTo;
  std::vector<TMailAttachment> FAttachments;
};

}  // namespace vexa
