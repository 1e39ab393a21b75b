/*
 * Builds an e-mail message in memory: recipient texts, bodies and attachments whose content is
 * copied in when they are added. The recipient calls go through Adicionar, which either formats
 * one named entry or splits a text into several, and append to the list they are given. Attachment
 * calls check their source first, then fill an item owned by the Attachments list. Failures go to
 * the virtual DoException, so a derived class decides whether they raise.
 */
#include "VexaMailBase.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

// ---------------------------------------------------------------------------------------
// Attachments

TMailAttachment::TMailAttachment() : FStream(std::make_unique<TMemoryStream>()) {}

TMailAttachment::~TMailAttachment() = default;

void TMailAttachment::Clear() {
  FileName.clear();
  Description.clear();
  FStream->Clear();
}

// Self-assignment must leave early, because Clear would empty the very content about to be copied.
// The copy ends rewound, ready to be read from its start.
void TMailAttachment::Assign(const TMailAttachment& Source) {
  if (&Source == this) return;
  Clear();
  FileName = Source.FileName;
  Description = Source.Description;
  Disposition = Source.Disposition;
  FStream->WriteString(Source.FStream->DataString());
  FStream->SetPosition(0);
}

// Add hands the item to the list, which frees it; the returned pointer is for filling the item in
// and must not be deleted by the caller.
TMailAttachment* TMailAttachments::New() {
  auto* item = new TMailAttachment();
  Add(item);
  return item;
}

void TMessHeader::Clear() {
  ToList.clear();
  CCList.clear();
  Organization.clear();
  CustomHeaders.clear();
  Date = 0;
  XMailer.clear();
}

// ---------------------------------------------------------------------------------------
// Addresses

namespace {

// The entries of an address text given with a blank name (see AddAddress).
std::vector<std::string> SplitMailAddresses(const std::string& AText) {
  const std::string texto = Trim(AText);
  std::vector<std::string> r;
  char sep = 0;
  // The order here is a priority, not a position in the text: "a,b;c" splits at ";" into "a,b" and
  // "c", and the comma stays inside the first piece.
  for (char c : {';', ',', '|'})
    if (texto.find(c) != std::string::npos) {
      sep = c;
      break;
    }
  if (sep == 0) {
    if (!texto.empty()) r.push_back(texto);
    return r;
  }
  // Pieces are kept as written (a blank after the separator stays); a separator inside
  // double quotes (a display name) does not split; an empty piece is no address.
  std::string parte;
  bool aspas = false;
  auto fechar = [&] {
    if (!Trim(parte).empty()) r.push_back(parte);
    parte.clear();
  };
  for (char c : texto) {
    if (c == '"') aspas = !aspas;
    if (c == sep && !aspas)
      fechar();
    else
      parte += c;
  }
  // The last piece has no separator after it, so it is closed here; a trailing separator leaves an
  // empty piece, which is dropped.
  fechar();
  return r;
}

void Adicionar(std::vector<std::string>& Lista, const std::string& aEmail, const std::string& aName) {
  // A named entry is never split: whatever aEmail holds goes between one pair of angle brackets.
  if (!Trim(aName).empty()) {
    Lista.push_back("\"" + aName + "\" <" + aEmail + ">");
    return;
  }
  for (std::string& e : SplitMailAddresses(aEmail)) Lista.push_back(std::move(e));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The message

void TVexaMailBase::Clear() {
  ClearAttachments();
  MIMEMess.Clear();
  ReplyTo.clear();
  BCC.clear();
  Subject.clear();
  Body.clear();
  AltBody.clear();
}

void TVexaMailBase::AddAddress(const std::string& aEmail, const std::string& aName) {
  Adicionar(MIMEMess.Header.ToList, aEmail, aName);
}

void TVexaMailBase::AddCC(const std::string& aEmail, const std::string& aName) {
  Adicionar(MIMEMess.Header.CCList, aEmail, aName);
}

void TVexaMailBase::AddReplyTo(const std::string& aEmail, const std::string& aName) {
  Adicionar(ReplyTo, aEmail, aName);
}

void TVexaMailBase::AddBCC(const std::string& aEmail) { Adicionar(BCC, aEmail, ""); }

void TVexaMailBase::AddAttachment(const std::string& aFileName, const std::string& aDescription,
                                  TMailAttachmentDisposition aDisposition) {
  std::error_code ec;
  if (aFileName.empty() || !std::filesystem::is_regular_file(aFileName, ec)) {
    DoException(Exception("Add Attachment: File not Exists."));
    // An override of DoException may come back without raising, so each failure must also leave
    // the method itself.
    return;
  }
  std::ifstream in(aFileName, std::ios::binary);
  std::string conteudo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The iterators read the buffer directly, so a normal read leaves the stream good; a file that
  // could not be opened has only its fail bit set and is caught here. No item has been added yet.
  if (!in.good() && !in.eof()) {
    DoException(Exception("Add Attachment: File not readable."));
    return;
  }
  TMailAttachment* a = Attachments.New();
  a->FileName = aFileName;
  a->Description = aDescription.empty() ? std::filesystem::path(aFileName).filename().string() : aDescription;
  a->Disposition = aDisposition;
  a->Stream().WriteString(conteudo);
  a->Stream().SetPosition(0);
}

void TVexaMailBase::AddAttachment(TStream* aStream, const std::string& aDescription,
                                  TMailAttachmentDisposition aDisposition) {
  if (!aStream) {
    DoException(Exception("Add Attachment: Access Violation."));
    return;
  }
  // At 14:30:05.123 a blank description gives "file_143005123".
  const std::string nome = Trim(aDescription).empty() ? "file_" + FormatDateTime("hhnnsszzz", Now()) : aDescription;
  TMailAttachment* a = Attachments.New();
  a->FileName = nome;
  a->Description = nome;
  a->Disposition = aDisposition;
  aStream->SetPosition(0);
  a->Stream().CopyFrom(*aStream, 0);
  a->Stream().SetPosition(0);
}

// Throws a copy of E typed as plain Exception, so handlers cannot catch it by a more derived type.
void TVexaMailBase::DoException(const Exception& E) { throw E; }

}  // namespace vexa
