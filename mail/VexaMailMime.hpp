// MIME encoding of the e-mail component, through GMime: the message header, the multipart
// tree, the Base64 parts and the charsets. The component decides the structure (which
// parts, under which parent); this unit writes it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "VexaBase.hpp"

namespace vexa {

// Charsets of the message texts.
enum TMimeChar : uint8_t {
  ISO_8859_1, ISO_8859_2, ISO_8859_3, ISO_8859_4, ISO_8859_5, ISO_8859_6, ISO_8859_7, ISO_8859_8,
  ISO_8859_9, ISO_8859_10, ISO_8859_13, ISO_8859_14, ISO_8859_15, ISO_8859_16,
  CP1250, CP1251, CP1252, CP1253, CP1254, CP1255, CP1256, CP1257, CP1258,
  KOI8_R, CP852, CP437, CP850, US_ASCII, UTF_8, UTF_16, UTF_16LE, UCS_2, UCS_4
};

// The charset's name in MIME headers ("utf-8", "windows-1252", ...).
const char* MimeCharsetName(TMimeChar AValue);

enum TMessPriority : uint8_t { MP_unknown, MP_low, MP_normal, MP_high };

// One part of the message, as the component lays it out.
struct TMimeParte {
  enum class TTipo { Multipart, Texto, Anexo };
  TTipo Tipo = TTipo::Texto;
  // Multipart: its subtype ("mixed", "alternative", "related"). Text: "plain" or "html".
  std::string Subtipo;
  // Text: the text in the source charset. Attachment: the bytes.
  std::string Conteudo;
  std::string Descricao;
  bool Inline = true;
  // Attachment: name of the file (its content type comes from the extension).
  std::string NomeArquivo;
  // Attachment: content id (empty: none).
  std::string ContentId;
  std::vector<TMimeParte> Partes;
};

struct TMimeMensagem {
  // The sender and the recipients as entries ("name" <address>, or an address); a blank
  // sender gives no From line.
  std::string From;
  std::vector<std::string> To, CC, ReplyTo;
  std::string Subject;
  std::string Organization;
  std::string XMailer;
  // Receipt requests naming the sender: "Return-Receipt-To" (delivery) and
  // "Disposition-Notification-To" (reading), in this order before the custom lines.
  bool ReturnReceipt = false;
  bool DispositionNotification = false;
  // Header lines "Name: value".
  std::vector<std::string> CustomHeaders;
  // 0: now.
  TDateTime Date = 0;
  TMessPriority Priority = MP_normal;
  // Charset declared (texts are converted to it) and charset the texts are held in.
  TMimeChar Charset = UTF_8;
  TMimeChar SourceCharset = UTF_8;
  TMimeParte Raiz;
};

// The encoded message, lines ended by CR LF. A header value holding a line break, an
// entry without address or a malformed custom header line raise vexa::Exception.
std::string EncodeMimeMessage(const TMimeMensagem& AMensagem);

// The content type of a file, from its name's extension ("application/octet-stream" when
// unknown).
std::string MimeTypeFromFileName(const std::string& AFileName);

// The bare address of an entry ("name" <address>, name <address> or address); empty when
// the entry holds none.
std::string MailBareAddress(std::string_view AEntry);

// The message as sent after SMTP's DATA: lines starting with "." get a second one, the text
// ends with CR LF.
std::string SmtpDotStuff(std::string_view AMessage);

}  // namespace vexa
