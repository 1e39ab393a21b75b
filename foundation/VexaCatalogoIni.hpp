// A service catalogue held read-only in memory: an INI text of sections and keys, such
// as the catalogue of web-service addresses of a fiscal-document component (the NFS-e
// component's municipality catalogue is one). Once parsed it never changes, so one
// object serves every component of the process: the parsed catalogue of a source (an
// external file, known by its path and modification time; a text embedded in the
// program; a list of lines a caller filled) is kept per process and parsed again only
// when its source changed.
//
// Reading rules: the text's encoding is the one its byte-order mark states (UTF-8 or
// UTF-16); without one, valid UTF-8 is UTF-8 and anything else Windows-1252
// (DecodeTextFileBytes). The text is split into lines at CR, LF or CRLF; each line is
// trimmed; empty lines and lines starting with ';' are skipped (a ';' later in a line is
// part of it, as in every INI file); "[name]" opens a section, and a section whose name
// (letter case ignored) was already seen is ignored up to the next heading; "key = value"
// lines keep their first occurrence; section names and keys are matched without regard
// to letter case. Reading costs time and memory in proportion to the text.
//
// An installation's catalogue file is read by the same rules, but a line that they would
// drop or misread is refused, naming the file and the line (LerArquivoCatalogo); so is any
// other INI file an installer writes (TRegrasArquivoIni, TCatalogoIni::DoArquivoIni).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vexa {

// What the value of a key of an installer's file is: a code, a name or an address (a
// comment written after it is refused), any text (a login, a path), or a secret (any text,
// and no message quotes it). A key named like a secret (a name holding "Senha", "Password"
// or "Secret", or starting with "Chave", letter case ignored) is a secret in any section,
// whatever TipoDoValor says.
enum class TValorIni { Codigo, Texto, Segredo };

// What a file knows of its sections and keys, as TRegrasArquivoIni::Desconhecida.
using TChaveDesconhecida = std::string (*)(std::string_view Section, std::string_view Ident);

// Whether a key's name is that of a secret (above).
bool NomeDeSegredo(std::string_view AChave);

// A line of an installer's file that cannot be used as written, as its refusal lists it:
// the line's number (0: no line) and "linha N ("<the line>"): <cause>".
struct TFalhaIni {
  uint32_t Linha = 0;
  std::string Texto;
};

// How an INI file an installer writes is read strictly, and how its messages name it. The
// whole file is read, and every line the reading rules would drop or misread is refused at
// once with EVexaDFeException "Não foi possível usar o <Nome> <Caminho>: linha N ("<the
// line>"): <cause>. <Conselho>" (several: "...: 3 linhas não podem ser usadas como estão
// escritas:" and one line of the message for each, in the file's order): a section heading
// without its ']' or its name, a section written twice (the keys of both are read as one
// section's), a key written twice in its section (both lines named, and which of them holds
// a value), a line before the first section, a line that is neither a heading, a comment
// nor "key=value", a key without a name, a comment after a value of a TValorIni::Codigo key
// (a blank and a ';' after it), and a section or key the file does not know (Desconhecida).
// A file that is no text of lines (a NUL byte, bytes that are not UTF-8 after a UTF-8
// byte-order mark, no section heading when SemSecao says why) is refused at once.
struct TRegrasArquivoIni {
  // The file, as the messages name it.
  std::string Caminho;
  // What the file is: "catálogo da instalação", "arquivo de configuração".
  std::string Nome;
  // What to do, the sentence after the cause ("Corrija o arquivo.").
  std::string Conselho;
  // The headings the file has, as a refused heading's message gives them for example
  // ("[código IBGE] ou [nome do provedor]").
  std::string ExemploDeSecoes;
  // Why a file without any section heading is refused ("não é um catálogo, ..."); empty:
  // such a file is read (it has no keys).
  std::string SemSecao;
  // What Section's Ident holds (Ident empty: a line of Section that is no key, quoted only
  // when its section holds no secret); null: every value is a TValorIni::Codigo.
  std::function<TValorIni(std::string_view Section, std::string_view Ident)> TipoDoValor;
  // Whether the file knows Section (Ident empty) or Section's Ident: empty when it does,
  // else why its line is refused (what the file or the section knows in its place). The
  // keys of a section it does not know are not looked at. Null: every section and key is
  // known.
  std::function<std::string(std::string_view Section, std::string_view Ident)> Desconhecida;
  // A key an earlier version read and this one no longer does: what to tell of it (its line
  // is then neither refused nor read, and Avisos() tells it once); empty: none.
  std::function<std::string(std::string_view Section, std::string_view Ident)> Antiga;
};

// The largest installer's file read (an installation's catalogue, the settings file): many
// times the embedded catalogue, which lists every municipality in about 400 KB. A larger
// file is refused before it is read.
inline constexpr size_t kTamanhoMaximoArquivoIni = size_t{16} << 20;
inline constexpr size_t kTamanhoMaximoCatalogo = kTamanhoMaximoArquivoIni;

// The whole content of the installer's file ACaminho, of kTamanhoMaximoArquivoIni bytes at
// most, read without waiting on a FIFO; false when no such file exists. A file that exists
// but cannot be read raises EVexaDFeException "Não foi possível usar o <Nome> <Caminho>:
// <causa>. <Conselho>" (Regras names it): a folder, not a regular file, larger than the
// limit (its size named, before anything is read), the system's reason of a failed open or
// read.
bool LerArquivoInstalador(const std::string& ACaminho, const TRegrasArquivoIni& Regras, std::string& AConteudo);

class TCatalogoIni {
public:
  // Parses Texto (the bytes of a catalogue, as read from a file or an embedded resource).
  explicit TCatalogoIni(std::string_view Texto);
  // Parses lines that already hold UTF-8 text (a catalogue a caller filled itself).
  explicit TCatalogoIni(const std::vector<std::string>& Linhas);

  // ---- The parsed catalogue of a source, shared by every caller in the process.
  // An equal text (or equal lines) already parsed is not parsed again.
  static std::shared_ptr<const TCatalogoIni> Obter(std::string_view AnsiText);
  static std::shared_ptr<const TCatalogoIni> ObterDasLinhas(const std::vector<std::string>& Linhas);
  // The file named by ArquivoExterno (trimmed), parsed again only when its path, size or
  // modification time changed (LerArquivoCatalogo's rules: a file that exists but cannot
  // be used raises); TextoEmbutido (bytes that live as long as the process, such as an
  // embedded resource; an empty one gives an empty catalogue) only when no such file
  // exists. Desconhecida (TRegrasArquivoIni) tells the sections and keys the file may
  // have; null: any.
  static std::shared_ptr<const TCatalogoIni> ObterDaOrigem(std::string_view ArquivoExterno,
                                                           std::string_view TextoEmbutido,
                                                           TChaveDesconhecida Desconhecida = nullptr);

  bool SectionExists(std::string_view Section) const;
  bool ValueExists(std::string_view Section, std::string_view Ident) const;
  // The line of the text (or of the lines given, counted from 1) that holds Ident of
  // Section; 0 when either is absent.
  uint32_t LinhaDoValor(std::string_view Section, std::string_view Ident) const;
  // The value (UTF-8) of Ident in Section, or Default when either is absent.
  std::string ReadString(std::string_view Section, std::string_view Ident, std::string_view Default = {}) const;
  // The keys of Section as written, in the order of the text; empty when it is absent.
  std::vector<std::string> ReadSection(std::string_view Section) const;
  // Section names in the order of the text.
  std::vector<std::string> Sections() const;
  int SectionCount() const { return static_cast<int>(sections_.size()); }
  // The catalogue read, as a message names it ("catálogo da instalação <arquivo>",
  // "catálogo embutido no programa ..."); empty for a text or lines a caller gave.
  const std::string& Origem() const { return FOrigem; }

  // ---- An installer's INI file
  // The file whose whole content is Bytes (empty: a file without lines), read by Regras:
  // every line that cannot be read as written is in Falhas(), none raises (a file that is
  // no text of lines does, at once); a key an earlier version read is in Avisos().
  static std::shared_ptr<const TCatalogoIni> LerArquivoIni(std::string_view Bytes, TRegrasArquivoIni Regras);
  // LerArquivoIni, refused at once when a line cannot be read as written (RecusarSeFalhas).
  static std::shared_ptr<const TCatalogoIni> DoArquivoIni(std::string_view Bytes, TRegrasArquivoIni Regras);
  // The lines of the file read that cannot be used as written, in the file's order.
  const std::vector<TFalhaIni>& Falhas() const { return FFalhas; }
  // What the file read says of keys an earlier version read: "linha N ("..."): <Antiga>".
  const std::vector<std::string>& Avisos() const { return FAvisos; }
  // The value of Section's Ident (a key of the file read) as a line of it that cannot be
  // used: "linha N ("Ident=value"): Causa" (a secret value quoted as "********"); just
  // Causa, Linha 0, when the key is not in the file.
  TFalhaIni FalhaDoValor(std::string_view Section, std::string_view Ident, const std::string& Causa) const;
  // Refuses the file read once, listing Falhas() and AMais (the values the caller does not
  // take) in the file's order, a line once (its first fault); nothing when there is none.
  // Raises EVexaDFeException.
  void RecusarSeFalhas(std::vector<TFalhaIni> AMais = {}) const;
  // Refuses the value of Section's Ident (a key of the file read) as a line of it is refused:
  // "Não foi possível usar o <Nome> <Caminho>: linha N ("Ident=value"): <Causa>. <Conselho>"
  // (a secret value quoted as "********"). Raises EVexaDFeException.
  [[noreturn]] void RecusarValor(std::string_view Section, std::string_view Ident, const std::string& Causa) const;

private:
  struct TKey {
    std::string Name;
    std::string Fold;
    std::string Value;
    uint32_t Linha = 0;
  };
  struct TSection {
    std::string Name;
    std::vector<TKey> Keys;
    uint32_t Linha = 0;
    // The folded key -> Keys, made once the section holds more keys than a look through
    // them costs (so that a section of any size is read in time proportional to it).
    std::unique_ptr<std::unordered_map<std::string, uint32_t>> Indice;
    const TKey* Find(const std::string& AFold) const;
    void Add(TKey AKey);
  };
  struct TLeitura;
  TCatalogoIni() = default;
  void LerTexto(std::string_view Texto, TLeitura& L);
  void AdicionarLinha(std::string_view Linha, TLeitura& L);
  const TSection* FindSection(std::string_view Section) const;
  static const TKey* FindKey(const TSection& s, std::string_view Ident);

  std::vector<TSection> sections_;
  std::unordered_map<std::string, uint32_t> index_;  // folded name -> sections_
  std::string FOrigem;
  // How the file was read (null: a text or lines a caller gave).
  std::shared_ptr<const TRegrasArquivoIni> FRegras;
  std::vector<TFalhaIni> FFalhas;
  std::vector<std::string> FAvisos;
};

// The whole content of an installation's catalogue, the file named by Arquivo (trimmed),
// as its bytes; empty when the name is empty or no such file exists (the embedded
// catalogue then serves). A file that exists but cannot be used raises EVexaDFeException
// "Não foi possível usar o catálogo da instalação <arquivo>: <causa>. ..." naming the
// cause: a folder, not a regular file (a FIFO is never waited on), empty, larger than
// kTamanhoMaximoCatalogo, no section heading (not a catalogue), the system's reason of a
// failed open or read ("permissão negada"), a symbolic link that leads nowhere; or, naming
// the line (linha 7 ("[5103403"): ...), a byte of no text (a NUL: UTF-16 without its
// byte-order mark) or not UTF-8 after a UTF-8 byte-order mark, a section heading without
// its ']' or its name, a section or a key of a section written twice, a line before the
// first section, a line that is neither a heading, a comment nor "key=value", a key
// without a name, a value followed by a comment (a blank and a ';' after it), a section or
// key Desconhecida (when given) does not know; every such line in one message.
std::string LerArquivoCatalogo(std::string_view Arquivo, TChaveDesconhecida Desconhecida = nullptr);

}  // namespace vexa
