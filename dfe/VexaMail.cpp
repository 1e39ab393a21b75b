/*
 * Collects the recipients, texts and attachments of a mail message in memory. Address texts are
 * split at Delimiter and appended to their lists, so repeated calls add up until Clear. Stream
 * attachments are read when added, whereas file attachments keep only their path.
 */
#include "VexaMail.hpp"

#include <filesystem>

#include "VexaStreams.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Each non-blank piece of AText between delimiters, trimmed.
std::vector<std::string> Enderecos(const std::string& AText, const std::string& Delimiter) {
  // With ";" as delimiter, "a; ;b" gives "a" and "b". An empty delimiter makes the whole text one
  // address, as searching for an empty string would never advance.
  std::vector<std::string> r;
  if (Delimiter.empty()) {
    if (!Trim(AText).empty()) r.push_back(Trim(AText));
    return r;
  }
  size_t ini = 0;
  while (true) {
    const size_t p = AText.find(Delimiter, ini);
    const std::string parte = Trim(AText.substr(ini, p == std::string::npos ? std::string::npos : p - ini));
    if (!parte.empty()) r.push_back(parte);
    if (p == std::string::npos) break;
    ini = p + Delimiter.size();
  }
  return r;
}

}  // namespace

// Delimiter is not reset here.
void TVexaMail::Clear() {
  ClearAttachments();
  FAddresses.clear();
  FCC.clear();
  FBCC.clear();
  FReplyTo.clear();
  Subject.clear();
  Body.clear();
  AltBody.clear();
}

void TVexaMail::AddAddress(const std::string& aEmail, const std::string& aName) {
  // With a name given, the text is taken as a single address and not split, since the name belongs
  // to one recipient.
  if (!aName.empty()) {
    FAddresses.push_back({Trim(aEmail), aName});
    return;
  }
  for (const std::string& e : Enderecos(aEmail, Delimiter)) FAddresses.push_back({e, ""});
}

void TVexaMail::AddCC(const std::string& aEmail) {
  for (const std::string& e : Enderecos(aEmail, Delimiter)) FCC.push_back(e);
}

void TVexaMail::AddBCC(const std::string& aEmail) {
  for (const std::string& e : Enderecos(aEmail, Delimiter)) FBCC.push_back(e);
}

void TVexaMail::AddReplyTo(const std::string& aEmail) {
  for (const std::string& e : Enderecos(aEmail, Delimiter)) FReplyTo.push_back(e);
}

void TVexaMail::AddAttachment(TStream* AStream, const std::string& aDescription,
                              TMailAttachmentDisposition aDisposition) {
  if (!AStream) throw EVexaException("Add Attachment: Access Violation.");
  TMailAttachment a;
  a.Description = Trim(aDescription).empty() ? "file_" + FormatDateTime("hhnnsszzz", Now()) : aDescription;
  // Rewinds first, so the whole stream is attached wherever the caller left its position.
  AStream->SetPosition(0);
  a.Data = AStream->ReadRest();
  a.Disposition = aDisposition;
  FAttachments.push_back(std::move(a));
}

void TVexaMail::AddAttachment(const std::string& aFileName, const std::string& aDescription,
                              TMailAttachmentDisposition aDisposition) {
  std::error_code ec;
  // Directories are refused too, and the error_code keeps a failed lookup from raising a
  // filesystem exception instead.
  if (aFileName.empty() || !std::filesystem::is_regular_file(aFileName, ec))
    throw EVexaException("Add Attachment: File not Exists.");
  TMailAttachment a;
  a.FileName = aFileName;
  a.Description = aDescription.empty() ? std::filesystem::path(aFileName).filename().string() : aDescription;
  a.Disposition = aDisposition;
  FAttachments.push_back(std::move(a));
}

}  // namespace vexa
