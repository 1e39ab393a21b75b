// The service list ("TabServicos") and the text utilities of the NFS-e readers: the
// description lookup in "TabServicos.txt", the long NFS-e name and the element cutter.
// Part of the unit VexaNFSeXConversao.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "VexaBase.hpp"

namespace vexa {

class TMemIniFile;

// File name of the external service list in the program's folder.
inline constexpr std::string_view kArquivoTabServicos = "TabServicos.ini";

// The service list: one section per code (its digits), key Descricao. Four-digit codes
// are the item and subitem of the LC 116/2003 list ("14.01" is [1401]); six-digit
// codes the national taxation codes.
class TTabServicos {
public:
  // The external file when it exists and is not empty (read as UTF-8 or, when it is
  // not valid UTF-8, as Windows-1252), else the list embedded in the program. An empty
  // name means "TabServicos.ini" in the program's folder ($QUORVANE_HOME, else the
  // executable's folder).
  explicit TTabServicos(const std::string& AArquivoExterno = "");
  ~TTabServicos();
  TTabServicos(const TTabServicos&) = delete;
  TTabServicos& operator=(const TTabServicos&) = delete;

  // Description of a code; every character that is not 0-9 is dropped first. Empty
  // when the list has no such section or key.
  std::string Descricao(std::string_view ACodigo) const;
  // Whether the external file replaced the embedded list.
  bool Externa() const { return externa_; }

  // The embedded list alone, loaded once per process.
  static const TTabServicos& Embutida();
  // The list as the constructor chooses it, without parsing the embedded list again:
  // the external file when it is usable (read again only when it is another file or was
  // written since it was last read), else Embutida() (not owned).
  static std::shared_ptr<const TTabServicos> Carregar(const std::string& AArquivoExterno = "");

private:
  struct SomenteEmbutida {};
  explicit TTabServicos(SomenteEmbutida);

  std::unique_ptr<TMemIniFile> ini_;
  bool externa_ = false;
};

// Description of a code in the external file (empty name: "TabServicos.ini" in the
// program's folder) when it is usable, else in the embedded list (loaded once per
// process).
std::string ObterDescricaoTabServicos(std::string_view ACodigo, const std::string& AArquivoExterno = "");

// Description of cCodigo from "TabServicos.txt" in the program's folder: the first
// line that contains the code (case-sensitive, anywhere in the line), with that first
// occurrence removed and trimmed; a line that gives an empty text is passed over.
// Empty when the code is empty, the file is absent or no line serves.
std::string ObterDescricaoServico(std::string_view cCodigo);
// The same over a given file.
std::string ObterDescricaoServicoArquivo(std::string_view cCodigo, const std::string& AArquivo);

// Long name of an NFS-e: state code (2), issue "YYMM", the CNPJ as given, model (2),
// number (15); numbers zero-filled on the left and cut to their width when longer.
std::string GerarNomeNFSe(int AUF, TDateTime ADataEmissao, std::string_view ACNPJ, int64_t ANumero, int AModelo);

// Text of the first element named Chave by plain search (letter case counts): its
// content, or with MantemChave the element from its opening "<" through the ">" of its
// closing tag. An opening tag counts only when the name is followed by a blank, '>' or
// '/' ("<Numero" does not match "<NumeroLote"); an element without its closing tag
// gives the empty text (a self-closing one gives empty content, or the tag itself with
// MantemChave). With PermitePrefixo, an element not found is sought again under the
// namespace prefix that the document puts before ":" + Chave.
std::string SepararDados(std::string_view AString, std::string_view Chave, bool MantemChave = false,
                         bool PermitePrefixo = true);

}  // namespace vexa
