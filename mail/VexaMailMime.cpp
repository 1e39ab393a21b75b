/*
 * Turns a laid-out message into the bytes of a MIME message and prepares such bytes for SMTP's
 * DATA. EncodeMimeMessage fills the header of a GMime message, builds the part tree recursively
 * and writes the whole into memory, from which the result is copied. The caller's header texts are
 * checked for line breaks and handed to GMime as UTF-8, while text bodies are converted to the
 * declared charset. Unusable input raises an exception, so no partial message is returned.
 */
#include "VexaMailMime.hpp"

#include <cctype>
#include <memory>
#include <mutex>

#include <gio/gio.h>
#include <gmime/gmime.h>

#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

void IniciarGMime() {
  static std::once_flag uma;
  std::call_once(uma, [] { g_mime_init(); });
}

// Owns one reference of a GObject.
template <class T>
struct GRef {
  T* p = nullptr;
  // Takes over the reference the caller already has and adds none, so only pointers returned with
  // ownership belong here; a borrowed one would be released once too often.
  explicit GRef(T* AP = nullptr) : p(AP) {}
  ~GRef() {
    if (p) g_object_unref(p);
  }
  GRef(const GRef&) = delete;
  GRef& operator=(const GRef&) = delete;
  T* get() const { return p; }
  GMimeObject* obj() const { return GMIME_OBJECT(p); }
};

struct GFree {
  void operator()(void* p) const { g_free(p); }
};
using GText = std::unique_ptr<char, GFree>;

// Indexed by TMimeChar, so the order must follow the enum: UTF_8 has the value 28, and entry 28 is
// utf-8. The assertion below checks the count, not the order.
const char* const kCharsets[] = {
    "iso-8859-1",   "iso-8859-2",   "iso-8859-3",   "iso-8859-4",   "iso-8859-5",   "iso-8859-6",
    "iso-8859-7",   "iso-8859-8",   "iso-8859-9",   "iso-8859-10",  "iso-8859-13",  "iso-8859-14",
    "iso-8859-15",  "iso-8859-16",  "windows-1250", "windows-1251", "windows-1252", "windows-1253",
    "windows-1254", "windows-1255", "windows-1256", "windows-1257", "windows-1258", "koi8-r",
    "ibm852",       "ibm437",       "ibm850",       "us-ascii",     "utf-8",        "utf-16",
    "utf-16le",     "ucs-2",        "ucs-4"};
static_assert(sizeof kCharsets / sizeof kCharsets[0] == UCS_4 + 1);

// A CR or LF inside a value would end the header line early and turn the rest into a line of its
// own, so such a value is refused, not cleaned.
void SemQuebra(const std::string& AValor, const char* ACampo) {
  if (AValor.find_first_of("\r\n") != std::string::npos)
    throw Exception(std::string("Invalid e-mail header: line break in ") + ACampo);
}

// Bytes held in ADe as bytes in APara; characters APara lacks become '?'.
std::string Converter(const std::string& ATexto, TMimeChar ADe, TMimeChar APara) {
  if (ADe == APara || ATexto.empty()) return ATexto;
  std::string origem = ATexto;
  // Conversion stops at an invalid sequence, so UTF-8 input is first repaired, with replacement
  // characters in place of the bad bytes.
  if (ADe == UTF_8) {
    GText valido(g_utf8_make_valid(ATexto.data(), static_cast<gssize>(ATexto.size())));
    origem = valido.get();
  }
  gsize lidos = 0, escritos = 0;
  GError* erro = nullptr;
  GText r(g_convert_with_fallback(origem.data(), static_cast<gssize>(origem.size()), MimeCharsetName(APara),
                                  MimeCharsetName(ADe), "?", &lidos, &escritos, &erro));
  if (!r) {
    const std::string msg = erro ? erro->message : "unknown error";
    if (erro) g_error_free(erro);
    throw Exception("Charset conversion failed: " + msg);
  }
  // The length comes from the converter because UTF-16 and UCS output holds zero bytes: in
  // UTF-16LE the letter A is 41 00, which a C string would cut after one byte.
  return std::string(r.get(), escritos);
}

// A header text as GMime takes it: UTF-8.
std::string TextoCabecalho(const std::string& AValor, const char* ACampo, TMimeChar AOrigem) {
  SemQuebra(AValor, ACampo);
  return Converter(AValor, AOrigem, UTF_8);
}

// Name and address of an entry ("name" <address>, name <address> or address).
void LerEntrada(const std::string& AEntrada, std::string& ANome, std::string& AEndereco) {
  // MailBareAddress also looks for the last opening bracket, so name and address are split at the
  // same place. The quoted name "Shop" before a bracketed address becomes Shop, without its
  // quotes.
  AEndereco = MailBareAddress(AEntrada);
  ANome.clear();
  const size_t abre = AEntrada.rfind('<');
  if (abre != std::string::npos) {
    ANome = Trim(AEntrada.substr(0, abre));
    if (ANome.size() >= 2 && ANome.front() == '"' && ANome.back() == '"') ANome = ANome.substr(1, ANome.size() - 2);
  }
}

// Converts each entry before taking it apart, so name and address reach GMime as UTF-8. The list
// keeps its own reference to an added address. One entry without an address ends the whole
// encoding.
void AdicionarEnderecos(InternetAddressList* ALista, const std::vector<std::string>& AEntradas, const char* ACampo,
                        const TMimeMensagem& M) {
  for (const std::string& entrada : AEntradas) {
    std::string nome, endereco;
    LerEntrada(TextoCabecalho(entrada, ACampo, M.SourceCharset), nome, endereco);
    if (endereco.empty()) throw Exception(std::string("Invalid e-mail address in ") + ACampo + ": " + entrada);
    GRef<InternetAddress> ia(internet_address_mailbox_new(nome.empty() ? nullptr : nome.c_str(), endereco.c_str()));
    internet_address_set_charset(ia.get(), MimeCharsetName(M.Charset));
    internet_address_list_add(ALista, ia.get());
  }
}

// Accepts printable ASCII from 33 to 126 except the colon, which would end the name early.
bool NomeDeCabecalhoValido(const std::string& ANome) {
  if (ANome.empty()) return false;
  for (unsigned char c : ANome)
    if (c <= 32 || c >= 127 || c == ':') return false;
  return true;
}

// The stream copies the bytes, so a temporary string may be passed. The encoding given here
// describes the stored bytes, not the output. The caller owns the returned wrapper.
GMimeDataWrapper* Conteudo(const std::string& ABytes) {
  GRef<GMimeStream> s(g_mime_stream_mem_new_with_buffer(ABytes.data(), ABytes.size()));
  return g_mime_data_wrapper_new_with_stream(s.get(), GMIME_CONTENT_ENCODING_DEFAULT);
}

// Builds one part, and for a multipart its children in order by calling itself. The result carries
// one reference that the caller must release; a parent or the message takes its own.
GMimeObject* CriarParte(const TMimeParte& P, const TMimeMensagem& M) {
  const char* charset = MimeCharsetName(M.Charset);
  if (P.Tipo == TMimeParte::TTipo::Multipart) {
    GMimeMultipart* mp = g_mime_multipart_new_with_subtype(P.Subtipo.c_str());
    g_mime_object_set_content_type_parameter(GMIME_OBJECT(mp), "charset", charset);
    for (const TMimeParte& filha : P.Partes) {
      GRef<GMimeObject> f(CriarParte(filha, M));
      g_mime_multipart_add(mp, f.get());
    }
    return GMIME_OBJECT(mp);
  }
  GRef<GMimePart> parte;
  GRef<GMimeDataWrapper> dados;
  if (P.Tipo == TMimeParte::TTipo::Texto) {
    parte.p = g_mime_part_new_with_type("text", P.Subtipo.c_str());
    g_mime_object_set_content_type_parameter(parte.obj(), "charset", charset);
    dados.p = Conteudo(Converter(P.Conteudo, M.SourceCharset, M.Charset));
  } else {
    const std::string tipo = MimeTypeFromFileName(P.NomeArquivo);
    const size_t barra = tipo.find('/');
    parte.p = g_mime_part_new_with_type(tipo.substr(0, barra).c_str(), tipo.substr(barra + 1).c_str());
    dados.p = Conteudo(P.Conteudo);
    const std::string nome = TextoCabecalho(P.NomeArquivo, "attachment name", M.SourceCharset);
    if (!nome.empty()) g_mime_part_set_filename(parte.get(), nome.c_str());
    if (!P.ContentId.empty())
      g_mime_object_set_content_id(parte.obj(), TextoCabecalho(P.ContentId, "content id", M.SourceCharset).c_str());
  }
  g_mime_part_set_content(parte.get(), dados.get());
  g_mime_part_set_content_encoding(parte.get(), GMIME_CONTENT_ENCODING_BASE64);
  if (!P.Descricao.empty())
    g_mime_object_set_header(parte.obj(), "Content-Description",
                             TextoCabecalho(P.Descricao, "part description", M.SourceCharset).c_str(), charset);
  // A file name set above already made the disposition; only its kind is set here.
  g_mime_object_set_disposition(parte.obj(), P.Inline ? GMIME_DISPOSITION_INLINE : GMIME_DISPOSITION_ATTACHMENT);
  GMimeObject* r = parte.obj();
  // Detached from the wrapper, whose destructor would otherwise release the part before the caller
  // gets it.
  parte.p = nullptr;
  return r;
}

// Null means that no X-Priority line is written, which is the case for MP_unknown.
const char* Prioridade(TMessPriority P) {
  switch (P) {
    case MP_low: return "5 (Lowest)";
    case MP_normal: return "3 (Normal)";
    case MP_high: return "1 (Highest)";
    default: return nullptr;
  }
}

}  // namespace

// A value past the end of the table falls back to utf-8 instead of reading outside it.
const char* MimeCharsetName(TMimeChar AValue) {
  return AValue <= UCS_4 ? kCharsets[AValue] : "utf-8";
}

// Guesses from the name alone; the file is not opened. Every way out returns a text with a slash,
// which CriarParte relies on when it splits type and subtype.
std::string MimeTypeFromFileName(const std::string& AFileName) {
  static const std::string padrao = "application/octet-stream";
  if (AFileName.empty()) return padrao;
  gboolean incerto = FALSE;
  GText tipo(g_content_type_guess(AFileName.c_str(), nullptr, 0, &incerto));
  if (!tipo) return padrao;
  GText mime(g_content_type_get_mime_type(tipo.get()));
  if (!mime) return padrao;
  std::string r = mime.get();
  if (r.find('/') == std::string::npos || r == "inode/x-empty") return padrao;
  return r;
}

std::string EncodeMimeMessage(const TMimeMensagem& M) {
  IniciarGMime();
  const char* charset = MimeCharsetName(M.Charset);
  GRef<GMimeMessage> msg(g_mime_message_new(TRUE));
  GMimeObject* obj = msg.obj();

  // The address lists belong to the message and are filled in place. From has to be filled before
  // the receipt requests further down, which read the sender back from it.
  if (!Trim(M.From).empty()) AdicionarEnderecos(g_mime_message_get_from(msg.get()), {M.From}, "From", M);
  AdicionarEnderecos(g_mime_message_get_addresses(msg.get(), GMIME_ADDRESS_TYPE_TO), M.To, "To", M);
  AdicionarEnderecos(g_mime_message_get_addresses(msg.get(), GMIME_ADDRESS_TYPE_CC), M.CC, "Cc", M);
  AdicionarEnderecos(g_mime_message_get_reply_to(msg.get()), M.ReplyTo, "Reply-To", M);
  g_mime_message_set_subject(msg.get(), TextoCabecalho(M.Subject, "Subject", M.SourceCharset).c_str(), charset);

  GDateTime* data = g_date_time_new_from_unix_local(DateTimeToUnix(M.Date == 0 ? Now() : M.Date, false));
  g_mime_message_set_date(msg.get(), data);
  g_date_time_unref(data);

  // The message id takes the part after the sender's last at sign; a sender without one, or with
  // nothing behind it, leaves localhost.
  std::string dominio = "localhost";
  const std::string remetente = MailBareAddress(M.From);
  if (const size_t arroba = remetente.rfind('@'); arroba != std::string::npos && arroba + 1 < remetente.size())
    dominio = remetente.substr(arroba + 1);
  GText id(g_mime_utils_generate_message_id(dominio.c_str()));
  g_mime_message_set_message_id(msg.get(), id.get());

  if (!M.Organization.empty())
    g_mime_object_set_header(obj, "Organization", TextoCabecalho(M.Organization, "Organization", M.SourceCharset).c_str(),
                             charset);
  if (const char* p = Prioridade(M.Priority)) g_mime_object_set_header(obj, "X-Priority", p, nullptr);
  if (M.ReturnReceipt || M.DispositionNotification) {
    GMimeFormatOptions* formato = g_mime_format_options_new();
    GText remetente(internet_address_list_to_string(g_mime_message_get_from(msg.get()), formato, TRUE));
    g_mime_format_options_free(formato);
    if (M.ReturnReceipt) g_mime_object_append_header(obj, "Return-Receipt-To", remetente.get(), nullptr);
    if (M.DispositionNotification)
      g_mime_object_append_header(obj, "Disposition-Notification-To", remetente.get(), nullptr);
  }
  for (const std::string& linha : M.CustomHeaders) {
    const std::string texto = TextoCabecalho(linha, "custom header", M.SourceCharset);
    const size_t dp = texto.find(':');
    // The name as written: only blanks before the colon are let go (control characters
    // or a blank in front make the line malformed, it is not cleaned).
    std::string nome = dp == std::string::npos ? "" : texto.substr(0, dp);
    while (!nome.empty() && (nome.back() == ' ' || nome.back() == '\t')) nome.pop_back();
    // A line without a colon has left the name empty and stops here, so the cut after the colon
    // below has a real position. "X-Tag : 7" passes as X-Tag with the value 7.
    if (!NomeDeCabecalhoValido(nome)) throw Exception("Invalid e-mail header line: " + texto);
    // Appended, not set, so repeated names each keep their own line.
    g_mime_object_append_header(obj, nome.c_str(), Trim(texto.substr(dp + 1)).c_str(), charset);
  }
  if (!M.XMailer.empty())
    g_mime_object_set_header(obj, "X-Mailer", TextoCabecalho(M.XMailer, "X-Mailer", M.SourceCharset).c_str(), charset);

  GRef<GMimeObject> raiz(CriarParte(M.Raiz, M));
  g_mime_message_set_mime_part(msg.get(), raiz.get());

  GMimeFormatOptions* opcoes = g_mime_format_options_new();
  g_mime_format_options_set_newline_format(opcoes, GMIME_NEWLINE_FORMAT_DOS);
  GRef<GMimeStream> saida(g_mime_stream_mem_new());
  g_mime_object_write_to_stream(obj, opcoes, saida.get());
  g_mime_format_options_free(opcoes);
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(saida.get()));
  std::string r(reinterpret_cast<const char*>(bytes->data), bytes->len);
  if (r.size() < 2 || r.compare(r.size() - 2, 2, "\r\n") != 0) r += "\r\n";
  return r;
}

// The last opening bracket counts, so a display name may hold one itself. Without a closing
// bracket after it the result is empty, which AdicionarEnderecos rejects.
std::string MailBareAddress(std::string_view AEntry) {
  const size_t abre = AEntry.rfind('<');
  if (abre != std::string_view::npos) {
    const size_t fecha = AEntry.find('>', abre);
    if (fecha == std::string_view::npos) return "";
    return Trim(AEntry.substr(abre + 1, fecha - abre - 1));
  }
  return Trim(AEntry);
}

std::string SmtpDotStuff(std::string_view AMessage) {
  IniciarGMime();
  GRef<GMimeStream> saida(g_mime_stream_mem_new());
  {
    GRef<GMimeStream> filtro(g_mime_stream_filter_new(saida.get()));
    // Line ends made CR LF first (a lone LF is not allowed in SMTP), then the stuffing.
    GRef<GMimeFilter> dos(g_mime_filter_dos2unix_new(FALSE));
    // TRUE adds a line end when the text lacks one: the closing dot that MailData sends next must
    // stand alone on its line.
    GRef<GMimeFilter> crlf(g_mime_filter_unix2dos_new(TRUE));
    GRef<GMimeFilter> pontos(g_mime_filter_smtp_data_new());
    g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtro.get()), dos.get());
    g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtro.get()), crlf.get());
    g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtro.get()), pontos.get());
    // The filters run in the order they were added. The lines a and .b, parted by a lone LF, come
    // out as a and ..b, each ended by CR LF.
    g_mime_stream_write(filtro.get(), AMessage.data(), AMessage.size());
    g_mime_stream_flush(filtro.get());
  }
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(saida.get()));
  return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

}  // namespace vexa
