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
// drop or misread is refused, naming the file and the line (LerArquivoCatalogo).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vexa {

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
  // exists.
  static std::shared_ptr<const TCatalogoIni> ObterDaOrigem(std::string_view ArquivoExterno,
                                                           std::string_view TextoEmbutido);

  bool SectionExists(std::string_view Section) const;
  bool ValueExists(std::string_view Section, std::string_view Ident) const;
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
  // The catalogue of an installation's file Arquivo, whose bytes are Bytes (not empty):
  // raises EVexaDFeException naming the file, and the line, of what cannot be read.
  static std::shared_ptr<const TCatalogoIni> DoArquivo(std::string_view Bytes, const std::string& Arquivo);
  void LerTexto(std::string_view Texto, TLeitura& L);
  void AdicionarLinha(std::string_view Linha, TLeitura& L);
  const TSection* FindSection(std::string_view Section) const;
  static const std::string* FindKey(const TSection& s, std::string_view Ident);

  std::vector<TSection> sections_;
  std::unordered_map<std::string, uint32_t> index_;  // folded name -> sections_
  std::string FOrigem;

  friend std::string LerArquivoCatalogo(std::string_view Arquivo);
};

// The largest installation catalogue read: many times the embedded one, which lists every
// municipality in about 400 KB. A larger file is refused before it is read.
inline constexpr size_t kTamanhoMaximoCatalogo = size_t{16} << 20;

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
// without a name, a value followed by a comment (a blank and a ';' after it).
std::string LerArquivoCatalogo(std::string_view Arquivo);

}  // namespace vexa
