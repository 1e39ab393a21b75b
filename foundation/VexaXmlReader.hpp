// Base of every XML reader: keeps the XML text to read (Arquivo) and the document it is
// parsed into, and reads typed values of nodes.
//
// The pattern of the descendants: store the answer in Arquivo, normalise it, Clear the
// document, LoadFromXml(Arquivo), then walk Document().Root() with FindAnyNs and read
// each value with ObterConteudo.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "VexaDFe.Conversao.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

class TVexaXmlReader {
public:
  TVexaXmlReader();
  virtual ~TVexaXmlReader();
  TVexaXmlReader(const TVexaXmlReader&) = delete;
  TVexaXmlReader& operator=(const TVexaXmlReader&) = delete;

  // The XML to read.
  std::string Arquivo;

  TVexaXmlDocument& Document() { return *FDocument; }
  const TVexaXmlDocument& Document() const { return *FDocument; }

  // Reads a text file into Arquivo: its lines joined with CR LF, with a CR LF after the
  // last one. A UTF-8 or UTF-16 byte-order mark is honoured (the text is stored as
  // UTF-8); without one the bytes are kept as they are. Raises vexa::Exception when the
  // file cannot be opened. Always returns true.
  bool CarregarArquivo(const std::string& CaminhoArquivo);
  // Stores the bytes from the stream's position to its end in Arquivo. Always true.
  bool CarregarArquivo(std::istream& AStream);

  // Typed value of the node (a null node reads as an empty field).
  TVexaVariant ObterConteudo(const TVexaXmlNode* ANode, TVexaTipoCampo Tipo) const;
  // The trimmed content of the child named exactly "CNPJ", else of the child named
  // exactly "CPF"; empty when neither has a value.
  std::string ObterCNPJCPF(const TVexaXmlNode* ANode) const;

  // Supplied by the descendant: parses Arquivo into Document and fills its model.
  virtual bool LerXml() = 0;

private:
  std::unique_ptr<TVexaXmlDocument> FDocument;
};

}  // namespace vexa
