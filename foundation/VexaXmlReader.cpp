/*
 * Fills Arquivo with XML text and reads field values from nodes. The path overload decodes
 * byte-order marks and unifies line ends, while the stream overload stores the bytes unchanged.
 * Neither parses: the document made in the constructor stays empty until something loads Arquivo
 * into it.
 */
#include "VexaXmlReader.hpp"

#include <fstream>
#include <istream>
#include <iterator>

#include "VexaUtil.Strings.hpp"

namespace vexa {

TVexaXmlReader::TVexaXmlReader() : FDocument(std::make_unique<TVexaXmlDocument>()) {}

TVexaXmlReader::~TVexaXmlReader() = default;

bool TVexaXmlReader::CarregarArquivo(const std::string& CaminhoArquivo) {
  // Binary mode matters because newline translation could damage UTF-16 text before it is decoded.
  std::ifstream in(CaminhoArquivo, std::ios::binary);
  if (!in) throw Exception("Não foi possível abrir o arquivo \"" + CaminhoArquivo + "\"");
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw Exception("Erro ao ler o arquivo \"" + CaminhoArquivo + "\"");

  std::string text;
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
    text = bytes.substr(3);
  else if (bytes.rfind("\xFF\xFE", 0) == 0)
    text = Utf16ToUtf8(std::string_view(bytes).substr(2), false);
  else if (bytes.rfind("\xFE\xFF", 0) == 0)
    text = Utf16ToUtf8(std::string_view(bytes).substr(2), true);
  else
    text = std::move(bytes);

  // Lines (ended by CR LF, LF or CR) joined with CR LF, one after the last line too.
  std::string r;
  r.reserve(text.size() + text.size() / 16 + 2);
  size_t i = 0;
  while (i < text.size()) {
    size_t e = text.find_first_of("\r\n", i);
    // Last line without an ending; an empty text never gets here, so Arquivo becomes empty.
    if (e == std::string::npos) {
      r.append(text, i, std::string::npos);
      r.append("\r\n");
      break;
    }
    r.append(text, i, e - i);
    r.append("\r\n");
    // CR LF counts as one ending: in "a\r\nb", e is 1 and i becomes 3; stepping to 2 would add an
    // empty line.
    i = (text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ? e + 2 : e + 1;
  }
  // Assigned last, so an exception above leaves the previous text intact.
  Arquivo = std::move(r);
  return true;
}

bool TVexaXmlReader::CarregarArquivo(std::istream& AStream) {
  Arquivo.assign(std::istreambuf_iterator<char>(AStream), std::istreambuf_iterator<char>());
  return true;
}

TVexaVariant TVexaXmlReader::ObterConteudo(const TVexaXmlNode* ANode, TVexaTipoCampo Tipo) const {
  return ObterConteudoTag(ANode, Tipo);
}

std::string TVexaXmlReader::ObterCNPJCPF(const TVexaXmlNode* ANode) const {
  if (!ANode) return {};
  const TVexaXmlNode* cnpj = ANode->Childrens().Find("CNPJ");
  std::string r = cnpj ? Trim(cnpj->Content()) : std::string();
  // Tests the text, not the pointer, so a blank CNPJ also falls back to CPF.
  if (r.empty()) {
    const TVexaXmlNode* cpf = ANode->Childrens().Find("CPF");
    if (cpf) r = Trim(cpf->Content());
  }
  return r;
}

}  // namespace vexa
