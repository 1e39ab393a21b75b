// The message side of the e-mail component: the message being composed (recipients,
// subject, bodies, attachments, header lines) and the Send entry point. The fiscal-document
// component composes its messages through this class only; the SMTP component of the
// mail layer (mail/VexaMail.hpp) derives from it and does the building and sending, so a
// document component linked to that component sends for real without this layer knowing
// the mail layer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "VexaBase.hpp"
#include "VexaStreams.hpp"

namespace vexa {

enum class TMailAttachmentDisposition { adAttachment, adInline };

// One attachment: its content is a copy held by the item.
class TMailAttachment {
public:
  TMailAttachment();
  ~TMailAttachment();
  TMailAttachment(const TMailAttachment&) = delete;
  TMailAttachment& operator=(const TMailAttachment&) = delete;

  // Name of the attached file (with its folder for a file attachment); the part is
  // named after it without the folder.
  std::string FileName;
  // Description of the part; also the content id an HTML body can reference ("cid:").
  std::string Description;
  TMailAttachmentDisposition Disposition = TMailAttachmentDisposition::adInline;
  // The content.
  TMemoryStream& Stream() { return *FStream; }
  const TMemoryStream& Stream() const { return *FStream; }

  // Empties both texts and the content.
  void Clear();
  // Clears, then copies the texts, the disposition and the whole content of the source.
  void Assign(const TMailAttachment& Source);

private:
  std::unique_ptr<TMemoryStream> FStream;
};

// The attachment list; it owns its items.
class TMailAttachments : public TVexaObjectList<TMailAttachment> {
public:
  // A new empty item, appended.
  TMailAttachment* New();
  TMailAttachment* GetObject(int Index) const { return GetItem(Index); }
  // Replaces (and frees) the item at Index.
  void SetObject(int Index, TMailAttachment* AItem) { SetItem(Index, AItem); }
};

// The header of the message held by the component. To and CC entries are texts as added
// ("name" <address>, or an address); the building step reads the addresses from them.
struct TMessHeader {
  std::vector<std::string> ToList;
  std::vector<std::string> CCList;
  std::string Organization;
  // Further header lines "Name: value", written in this order.
  std::vector<std::string> CustomHeaders;
  // Date of the message; 0: the moment it is built.
  TDateTime Date = 0;
  std::string XMailer;

  void Clear();
};

struct TMimeMess {
  TMessHeader Header;
  void Clear() { Header.Clear(); }
};

class TVexaMailBase : public TVexaComponent {
public:
  TVexaMailBase() = default;
  ~TVexaMailBase() override = default;

  // Send without argument sends in a worker thread.
  bool UseThread = false;

  // ---- The message
  std::string Subject;
  // HTML body (sent when the component's IsHTML is on) and plain-text body (sent
  // whenever it has lines).
  std::vector<std::string> Body;
  std::vector<std::string> AltBody;
  // Reply-to and blind-copy entries ("name" <address>, or an address); blind copies
  // appear in no header.
  std::vector<std::string> ReplyTo;
  std::vector<std::string> BCC;
  TMailAttachments Attachments;
  TMimeMess MIMEMess;

  // Empties the message: attachments, header (To, CC, custom lines, ...), reply-to and
  // blind-copy lists, subject and bodies. Connection settings, sender and switches stay.
  virtual void Clear();
  void ClearAttachments() { Attachments.Clear(); }

  // With a non-blank name, one entry "name" <email>. With a blank name the text may hold
  // several addresses: the first of ";", ",", "|" that occurs in it separates them
  // (double quotes group); without any, the trimmed text is one entry.
  void AddAddress(const std::string& aEmail, const std::string& aName = "");
  void AddCC(const std::string& aEmail, const std::string& aName = "");
  void AddReplyTo(const std::string& aEmail, const std::string& aName = "");
  void AddBCC(const std::string& aEmail);

  // The file's content is loaded now. A missing file fails with "Add Attachment: File not
  // Exists."; an empty description takes the file's name without its folder.
  void AddAttachment(const std::string& aFileName, const std::string& aDescription,
                     TMailAttachmentDisposition aDisposition);
  void AddAttachment(const std::string& aFileName, const std::string& aDescription = "") {
    AddAttachment(aFileName, aDescription, TMailAttachmentDisposition::adInline);
  }
  // Copies the whole stream from its start. No stream fails with "Add Attachment: Access
  // Violation."; a blank description becomes "file_" and the time (hhnnsszzz), which also
  // names the part.
  void AddAttachment(TStream* aStream, const std::string& aDescription, TMailAttachmentDisposition aDisposition);
  void AddAttachment(TStream* aStream, const std::string& aDescription = "") {
    AddAttachment(aStream, aDescription, TMailAttachmentDisposition::adInline);
  }

  // Sends the message now (false) or in a worker thread (true).
  virtual void Send(bool UseThreadNow) = 0;
  void Send() { Send(UseThread); }

protected:
  // The failures of the composition steps come here; the mail component passes them to
  // its exception handler. By default the exception is raised.
  virtual void DoException(const Exception& E);
};

}  // namespace vexa
