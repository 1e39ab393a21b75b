// The MIME encoding's own checks on custom header lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.hpp"
#include "VexaMailMime.hpp"

namespace vexa {
namespace {

// Builds a message that is valid apart from the given line, so a refusal can only come from that
// line.
TMimeMensagem Mensagem(const std::string& ACabecalho) {
  TMimeMensagem m;
  m.From = "empresa@teste.com.br";
  m.To = {"cliente@teste.com.br"};
  m.Subject = "Nota";
  m.CustomHeaders = {ACabecalho};
  m.Raiz.Subtipo = "plain";
  m.Raiz.Conteudo = "texto";
  return m;
}

// A malformed name is refused as it was written, never cleaned into another name.
TEST(MimeCabecalhos, MalformedCustomHeaderNamesAreRefused) {
  // The rows cover control bytes, a leading space or tab, a space inside the name, DEL, a
  // non-ASCII letter, an empty name and a missing colon. The error must repeat the line unchanged.
  for (const std::string& linha : {std::string("\x07\x03st-B: x"), std::string(" X-A: 1"), std::string("X A: 1"),
                                  std::string("X-\x7F: 1"), std::string("X-\xC3\xA7: 1"), std::string(": sem nome"),
                                  std::string("Sem dois pontos"), std::string("\tX-A: 1")}) {
    SCOPED_TRACE(linha);
    EXPECT_EQ(testsupport::MessageOf<Exception>([&] { EncodeMimeMessage(Mensagem(linha)); }),
              "Invalid e-mail header line: " + linha);
  }
}

TEST(MimeCabecalhos, WellFormedCustomHeadersAreWrittenAsGiven) {
  // Blanks before the colon are dropped, and an empty value still gets the space after it.
  for (const auto& [linha, escrita] : std::vector<std::pair<std::string, std::string>>{
           {"X-Lote: 42", "X-Lote: 42\r\n"}, {"X-Lote : 42", "X-Lote: 42\r\n"}, {"X-Vazio:", "X-Vazio: \r\n"}}) {
    SCOPED_TRACE(linha);
    const std::string mime = EncodeMimeMessage(Mensagem(linha));
    // The leading CRLF ties the match to the start of a line, so text in the middle of another
    // header does not count.
    EXPECT_NE(mime.find("\r\n" + escrita), std::string::npos) << mime;
  }
}

}  // namespace
}  // namespace vexa
