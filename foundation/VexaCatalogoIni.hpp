// A service catalogue held read-only in memory: an INI text of sections and keys, such
// as the catalogue of web-service addresses of a fiscal-document component (the NFS-e
// component's municipality catalogue is one). Once parsed it never changes, so one
// object serves every component of the process: the parsed catalogue of a source (an
// external file, known by its path and modification time; a text embedded in the
// program; a list of lines a caller filled) is kept per process and parsed again only
// when its source changed.
//
// Reading rules: Windows-1252 text is converted to UTF-8 first; the text is split into
// lines at CR, LF or CRLF; each line is trimmed; empty lines and lines starting with ';'
// are skipped; "[name]" opens a section, and a section whose name (letter case ignored)
// was already seen is ignored up to the next heading; "key = value" lines keep their
// first occurrence; section names and keys are matched without regard to letter case.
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
  // Parses AnsiText (Windows-1252 bytes as read from a file or an embedded resource).
  explicit TCatalogoIni(std::string_view AnsiText);
  // Parses lines that already hold UTF-8 text (a catalogue a caller filled itself).
  explicit TCatalogoIni(const std::vector<std::string>& Linhas);

  // ---- The parsed catalogue of a source, shared by every caller in the process.
  // An equal text (or equal lines) already parsed is not parsed again.
  static std::shared_ptr<const TCatalogoIni> Obter(std::string_view AnsiText);
  static std::shared_ptr<const TCatalogoIni> ObterDasLinhas(const std::vector<std::string>& Linhas);
  // The file named by ArquivoExterno (trimmed), read as Windows-1252 and parsed again
  // only when its path, size or modification time changed (LerArquivoCatalogo's rules: a
  // file that exists but cannot be used raises); TextoEmbutido (Windows-1252 bytes that
  // live as long as the process, such as an embedded resource; an empty one gives an
  // empty catalogue) only when no such file exists.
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

private:
  struct TKey {
    std::string Name;
    std::string Fold;
    std::string Value;
  };
  struct TSection {
    std::string Name;
    std::vector<TKey> Keys;
  };
  void AdicionarLinha(std::string_view Linha, TSection*& Atual);
  const TSection* FindSection(std::string_view Section) const;
  static const std::string* FindKey(const TSection& s, std::string_view Ident);

  std::vector<TSection> sections_;
  std::unordered_map<std::string, uint32_t> index_;  // folded name -> sections_
};

// The whole content of an installation's catalogue, the file named by Arquivo (trimmed);
// empty when the name is empty or no such file exists (the embedded catalogue then
// serves). A file that exists but cannot be used raises EVexaDFeException "Não foi
// possível usar o catálogo da instalação <arquivo>: <causa>. ..." naming the cause: a
// folder, not a regular file (a FIFO is never waited on), empty, no section heading (not
// a catalogue), the system's reason of a failed open or read ("permissão negada"), a
// symbolic link that leads nowhere.
std::string LerArquivoCatalogo(std::string_view Arquivo);

}  // namespace vexa
