#include "VexaXmlDocument.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "TestSupport.hpp"
#include "VexaUtil.DateTime.hpp"

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;

namespace {

std::string ExceptionText(const std::function<void()>& f) {
  try {
    f();
  } catch (const EVexaXmlException& e) {
    return e.what();
  }
  return "<no EVexaXmlException>";
}

// Rps holding an empty Serie.
void BuildRps(TVexaXmlDocument& doc) {
  auto* rps = doc.SetRootElement(doc.CreateElement("Rps"));
  rps->AppendChild(doc.CreateElement("Serie"));
}

}  // namespace

TEST(XmlDocument, SaveOptionsDecideDeclarationIndentationAndEmptyTags) {
  TVexaXmlDocument doc;
  EXPECT_EQ(doc.SaveOptions.Word(), 33u);
  BuildRps(doc);
  EXPECT_EQ(doc.GetXml(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Rps>\n  <Serie/>\n</Rps>\n");

  doc.SaveOptions = {xmlNoDecl, xmlNoEmpty};
  EXPECT_EQ(doc.SaveOptions.Word(), 6u);
  EXPECT_EQ(doc.GetXml(), "<Rps><Serie></Serie></Rps>\n");
}

TEST(XmlDocument, ContentIsEscapedOnOutputAndKeptAsGiven) {
  TVexaXmlDocument doc;
  doc.SaveOptions = {xmlNoDecl, xmlNoEmpty};
  auto* root = doc.SetRootElement(doc.CreateElement("a"));
  root->SetContent("a < b & São");
  EXPECT_EQ(root->Content(), "a < b & São");
  EXPECT_EQ(doc.GetXml(), "<a>a &lt; b &amp; São</a>\n");
  EXPECT_EQ(root->OuterXml(), "<a>a &lt; b &amp; São</a>");
  // Text added by SetContent has no wrapper; a second call appends.
  EXPECT_EQ(root->Childrens().Count(), 0);
  root->SetContent("!");
  EXPECT_EQ(root->Content(), "a < b & São!");
}

TEST(XmlDocument, TextIsAlwaysTextAndCDataIsAskedFor) {
  // Text that holds CDATA markers is text like any other: written escaped, read back
  // whole, however the markers stand.
  for (const std::string texto : {"Ver item <![CDATA[ do manual", "lead<![CDATA[x<y]]>tail", "<![CDATA[open",
                                  "fim ]]> solto", "<![CDATA[a]]><![CDATA[b]]>"}) {
    SCOPED_TRACE(texto);
    TVexaXmlDocument doc;
    doc.SaveOptions = {xmlNoDecl};
    auto* root = doc.SetRootElement(doc.CreateElement("a"));
    root->SetContent(texto);
    EXPECT_EQ(root->Childrens().Count(), 0);
    EXPECT_EQ(root->Content(), texto);
    const std::string xml = doc.GetXml();
    EXPECT_EQ(xml.find("<![CDATA["), std::string::npos) << xml;
    TVexaXmlDocument lido;
    lido.LoadFromXml(xml);
    EXPECT_EQ(lido.Root()->Content(), texto);
  }

  // A CDATA section is asked for explicitly; a "]]>" inside it does not end it early.
  TVexaXmlDocument doc;
  doc.SaveOptions = {xmlNoDecl};
  auto* root = doc.SetRootElement(doc.CreateElement("a"));
  root->SetContentCDATA("x<y");
  ASSERT_EQ(root->Childrens().Count(), 1);
  EXPECT_EQ(root->Childrens()[0]->NodeType(), ntCData);
  EXPECT_EQ(root->Content(), "x<y");
  EXPECT_EQ(doc.GetXml(), "<a><![CDATA[x<y]]></a>\n");
  auto* b = root->AddChild("b");
  b->SetContentCDATA("1]]>2");
  TVexaXmlDocument lido;
  lido.LoadFromXml(doc.GetXml());
  EXPECT_EQ(lido.Root()->Childrens().FindAnyNs("b")->Content(), "1]]>2") << doc.GetXml();
}

TEST(XmlDocument, AppendChildIgnoresNull) {
  TVexaXmlDocument doc;
  auto* root = doc.SetRootElement(doc.CreateElement("a"));
  EXPECT_EQ(root->AppendChild(nullptr), nullptr);
  EXPECT_EQ(root->Childrens().Count(), 0);
}

TEST(XmlDocument, SearchesByNameAndByLocalName) {
  TVexaXmlDocument doc;
  doc.LoadFromXml(R"(<a xmlns:p="u"><p:b>1</p:b><b>2</b><q:b>3</q:b></a>)");
  auto& kids = doc.Root()->Childrens();
  ASSERT_EQ(kids.Count(), 3);
  // Declared prefix: libxml2 holds the local name. Undeclared prefix: the whole name.
  EXPECT_EQ(kids[0]->Name(), "b");
  EXPECT_EQ(kids[2]->Name(), "q:b");
  EXPECT_EQ(kids.Find("b")->Content(), "1");
  EXPECT_EQ(kids.FindAnyNs("b")->Content(), "1");
  EXPECT_EQ(kids.Find("p:b"), nullptr);
  EXPECT_EQ(kids.Find("q:b")->Content(), "3");

  auto all = kids.FindAll("b");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1]->Content(), "2");
  auto anyNs = kids.FindAllAnyNs("b");
  ASSERT_EQ(anyNs.size(), 3u);
  EXPECT_EQ(anyNs[2]->Content(), "3");
  EXPECT_TRUE(kids.FindAllAnyNs("B").empty());
  EXPECT_EQ(kids.FindAnyNs("B"), nullptr);
}

TEST(XmlDocument, PrefixedElementNameAndLocalName) {
  TVexaXmlDocument doc;
  auto* root = doc.SetRootElement(doc.CreateElement("Lote"));
  root->AppendChild(doc.CreateElement("ns2:Rps"));
  auto* rps = root->Childrens()[0];
  EXPECT_EQ(rps->Name(), "ns2:Rps");
  EXPECT_EQ(rps->LocalName(), "Rps");
  EXPECT_EQ(root->Childrens().FindAnyNs("Rps"), rps);
  EXPECT_EQ(root->Childrens().Find("Rps"), nullptr);

  rps->SetName("a:b:c");
  EXPECT_EQ(rps->LocalName(), "b:c");
  rps->SetName("c");
  EXPECT_EQ(rps->LocalName(), "c");
  EXPECT_EQ(root->Childrens().FindAnyNs("c"), rps);
  // A new name is searched by its own local part, prefixed or not.
  auto* nota = root->AppendChild(doc.CreateElement("Nota"));
  nota->SetName("p:Nota");
  EXPECT_EQ(root->Childrens().FindAnyNs("Nota"), nota);
  EXPECT_EQ(root->Childrens().FindAllAnyNs("Nota"), TVexaXmlNodeArray{nota});
  nota->SetName("Nfse");
  EXPECT_EQ(root->Childrens().FindAnyNs("Nota"), nullptr);
  EXPECT_EQ(root->Childrens().FindAnyNs("Nfse"), nota);
  EXPECT_EQ(root->Childrens().FindAnyNs("fse"), nullptr);
  EXPECT_EQ(ExceptionText([&] { rps->SetName(""); }), "O nome do nó não pode ser vazio.");
}

TEST(XmlDocument, IndentedDocumentKeepsWhitespaceNodes) {
  TVexaXmlDocument doc;
  doc.LoadFromXml("<a>\n  <b>1</b>\n  <!-- c -->\n  <c/>\n</a>");
  auto& kids = doc.Root()->Childrens();
  ASSERT_EQ(kids.Count(), 7);
  EXPECT_EQ(kids[0]->NodeType(), ntText);
  EXPECT_EQ(kids[1]->NodeType(), ntElement);
  EXPECT_EQ(kids[3]->NodeType(), ntComment);
  EXPECT_EQ(kids[0]->Name(), "text");
  EXPECT_EQ(doc.Root()->InnerXml(), "\n  <b>1</b>\n  <!-- c -->\n  <c/>\n");
}

TEST(XmlDocument, MalformedTextRaisesAndKeepsPreviousTree) {
  TVexaXmlDocument doc;
  doc.LoadFromXml("<a><b>1</b></a>");
  auto* before = doc.Root();
  std::string msg = ExceptionText([&] { doc.LoadFromXml("<a><b></a>"); });
  EXPECT_EQ(msg, "XML mal formado na linha 1, coluna 11: a marca de fim de um elemento não é a do seu início");
  EXPECT_EQ(doc.Root(), before);
  EXPECT_EQ(doc.Root()->Childrens().Find("b")->Content(), "1");

  doc.LoadFromXml("<x>2</x>");
  EXPECT_EQ(doc.Root()->Name(), "x");
  EXPECT_NE(ExceptionText([&] { doc.LoadFromXml(""); }), "<no EVexaXmlException>");
  EXPECT_EQ(doc.Root()->Content(), "2");

  // Whoever reads the message is told, in Portuguese, where the text breaks and how.
  const struct {
    const char* texto;
    const char* mensagem;
  } casos[] = {
      {"Servico indisponivel", "XML mal formado na linha 1, coluna 1: o texto não começa com um elemento"},
      {"<a>\n<b>corta", "XML mal formado na linha 2, coluna 9: o texto termina antes de fechar os seus elementos "
                        "(está cortado)"},
      {"<a/><b/>", "XML mal formado na linha 1, coluna 5: há texto depois do fim do documento"},
      {"<a>R&D</a>", "XML mal formado na linha 1, coluna 7: um \"&\" que não inicia uma referência válida"},
      {"<a x=1/>", "XML mal formado na linha 1, coluna 6: um atributo mal formado"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(ExceptionText([&] { doc.LoadFromXml(c.texto); }), c.mensagem);
  }
}

// Bytes that are no character of the text's encoding and a character XML does not admit
// are two faults, told apart: the first with the bytes (in hexadecimal) and the encoding,
// the second with the character's number, both where they stand. The parser itself calls
// both an invalid character, or meets the bytes as a name it expected or as text after
// the document's end.
TEST(XmlDocument, BytesOutsideTheEncodingAreToldApartFromCharactersXmlDoesNotAdmit) {
  const std::string bytes = "bytes que não estão na codificação do documento";
  const std::string caractere = "um caractere que o XML não admite";
  const struct {
    const char* nome;
    std::string texto;
    int linha, coluna;
    std::string motivo;
    bool textoUTF8 = false;  // LoadFromXml's ATextoUTF8
  } casos[] = {
      {"Windows-1252 declared UTF-8",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Retorno>\n  <Mensagem>C\xF3" "digo inv\xE1lido</Mensagem>\n</Retorno>",
       3, 14, bytes + " (UTF-8): 0xF3"},
      {"stray 0xFF in a text", "<a>x\xFFy</a>", 1, 5, bytes + " (UTF-8): 0xFF"},
      {"stray 0xFF in an attribute", "<a b=\"x\xFF\"/>", 1, 8, bytes + " (UTF-8): 0xFF"},
      {"stray 0xFF in a name", "<a\xFF/>", 1, 3, bytes + " (UTF-8): 0xFF"},
      {"stray 0xFF after a byte-order mark", "\xEF\xBB\xBF<a>\xFF</a>", 1, 4, bytes + " (UTF-8): 0xFF"},
      {"a character cut short", "<a>\xE2\x82</a>", 1, 4, bytes + " (UTF-8): 0xE2 0x82"},
      {"an encoded surrogate", "<a>\xED\xA0\x80</a>", 1, 4, bytes + " (UTF-8): 0xED 0xA0 0x80"},
      {"a byte after the document", "<a/>\xC3", 1, 5, bytes + " (UTF-8): 0xC3"},
      {"a byte Windows-1252 does not have", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>x\x81y</a>", 1, 50,
       bytes + " (WINDOWS-1252): 0x81"},
      {"Latin-1 declared, read as UTF-8", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>", 1, 47,
       bytes + " (UTF-8): 0xE9", true},
      {"a control character", "<a>x\x01y</a>", 1, 5, caractere + " (U+0001)"},
      {"a control character in an attribute", "<a b=\"\x1B\"/>", 1, 7, caractere + " (U+001B)"},
      {"a control character in CDATA", "<a><![CDATA[\x01]]></a>", 1, 13, caractere + " (U+0001)"},
      {"a reference to a control character", "<a>&#1;</a>", 1, 8, caractere + " (U+0001)"},
      {"a noncharacter", "<a>\xEF\xBF\xBE</a>", 1, 4, caractere + " (U+FFFE)"},
      {"a control character in Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9\x01</a>", 1, 48,
       caractere + " (U+0001)"},
      // The parser names the character before it in a comment, and its US-ASCII reader
      // stops at a byte outside it as at the end of the text.
      {"a control character in a comment of Latin-1",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a><!-- \xE9\x1E --></a>", 1, 53, caractere + " (U+001E)"},
      {"a control character in a comment of Windows-1252",
       "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a><!--\xFF\x1E--></a>", 1, 54, caractere + " (U+001E)"},
      {"a control character in a processing instruction of Latin-1",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a><?p x\x1Ey?></a>", 1, 52, caractere + " (U+001E)"},
      {"a byte US-ASCII does not have",
       "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\n<a>\n<b>Servi\xE7o</b></a>", 3, 9, bytes + " (US-ASCII): 0xE7"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TVexaXmlDocument doc;
    EXPECT_EQ(ExceptionText([&] { doc.LoadFromXml(c.texto, c.textoUTF8); }),
              "XML mal formado na linha " + std::to_string(c.linha) + ", coluna " + std::to_string(c.coluna) + ": " +
                  c.motivo);
  }
  // A part of a larger text, read with the declarations it takes put on its start tag:
  // the bytes are those of the text where the parser stopped (its column counts the
  // declarations it read there).
  const auto texto = std::make_shared<const std::string>("<r xmlns:p=\"u\"><p:a>x\xFFy</p:a></r>");
  const size_t inicio = texto->find("<p:a");
  const TTrechoRecebido parte(texto, inicio, inicio + 4, texto->find("</r>"), " xmlns:p=\"u\"");
  TVexaXmlDocument doc;
  EXPECT_EQ(ExceptionText([&] { doc.LoadFromXml(parte); }),
            "XML mal formado na linha 1, coluna 19: " + bytes + " (UTF-8): 0xFF");
}

namespace {

// Where a line and column of the parser's message point in ATexto: the byte of that
// character (columns count characters of the line from 1; a line starts after '\n').
size_t PosicaoDaLinhaEColuna(const std::string& ATexto, int ALinha, int AColuna) {
  size_t p = 0;
  for (int l = 1; l < ALinha; ++l) {
    p = ATexto.find('\n', p);
    if (p == std::string::npos) return p;
    ++p;
  }
  for (int c = 1; c < AColuna && p < ATexto.size(); ++c) {
    ++p;
    while (p < ATexto.size() && (static_cast<unsigned char>(ATexto[p]) & 0xC0) == 0x80) ++p;
  }
  return p;
}

// The line and column an "XML mal formado na linha L, coluna C: ..." message gives.
bool LinhaEColuna(const std::string& AMensagem, int& ALinha, int& AColuna) {
  return std::sscanf(AMensagem.c_str(), "XML mal formado na linha %d, coluna %d:", &ALinha, &AColuna) == 2;
}

// Whether ATexto is UTF-8 as RFC 3629 has it, written here on its own terms.
bool EmUTF8(const std::string& ATexto) {
  for (size_t i = 0; i < ATexto.size();) {
    const auto b = static_cast<unsigned char>(ATexto[i]);
    const size_t n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > ATexto.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(ATexto[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

}  // namespace

// A part of a text read on its own tells a fault at its own line and column, or at those
// of the whole text when asked: blanks before a declaration the part starts at, on the
// declaration's line or on lines of their own.
TEST(XmlDocument, AFaultOfAPartIsToldAtItsPlaceInTheWholeTextWhenAsked) {
  const std::string bytes = ": bytes que não estão na codificação do documento (UTF-8): 0xFF";
  const struct {
    const char* nome;
    std::string antes;
    std::string parte;
    int linha, coluna;  // in the whole text
  } casos[] = {
      {"blanks on the line", "  \t", "<?xml version=\"1.0\"?><a>x\xFFy</a>", 1, 29},
      {"a line of its own", "\r\n", "<?xml version=\"1.0\"?><a>x\xFFy</a>", 2, 26},
      {"lines, then blanks", "\n\n  ", "<?xml version=\"1.0\"?>\n<a>x\xFFy</a>", 4, 5},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto texto = std::make_shared<const std::string>(c.antes + c.parte);
    TVexaXmlDocument doc;
    const std::string daParte =
        ExceptionText([&] { doc.LoadFromXml(texto, c.antes.size(), texto->size(), TVexaXmlPoda{}, false); });
    const std::string doTexto =
        ExceptionText([&] { doc.LoadFromXml(texto, c.antes.size(), texto->size(), TVexaXmlPoda{}, false, true); });
    EXPECT_EQ(doTexto, "XML mal formado na linha " + std::to_string(c.linha) + ", coluna " + std::to_string(c.coluna) +
                           bytes);
    int linha = 0, coluna = 0;
    ASSERT_TRUE(LinhaEColuna(doTexto, linha, coluna)) << doTexto;
    EXPECT_EQ(PosicaoDaLinhaEColuna(*texto, linha, coluna), texto->find('\xFF'));
    TVexaXmlDocument so;
    EXPECT_EQ(daParte, ExceptionText([&] { so.LoadFromXml(c.parte); }));
  }
}

// The real messages of municipal services: each one in UTF-8, with a stray 0xFF put
// before an element in its middle, is refused saying that byte, at the line and column
// where it stands (never as a character XML does not admit).
TEST(XmlDocument, AStrayByteInEveryRealMessageIsToldWhereItStands) {
  const std::filesystem::path pasta = testsupport::SharedDir();
  if (pasta.empty()) QV_SKIP_SEM_REFERENCIA() << "the real messages (samples) are beside a full checkout only";
  ASSERT_TRUE(std::filesystem::is_directory(pasta / "samples")) << pasta / "samples";
  int lidos = 0;
  for (const auto& f : std::filesystem::recursive_directory_iterator(pasta / "samples")) {
    if (!f.is_regular_file() || f.path().extension() != ".xml") continue;
    std::string texto = testsupport::ReadFile(f.path());
    if (!EmUTF8(texto) || !XmlBemFormado(texto)) continue;  // other encodings, and what no parser reads
    // Only texts read as UTF-8: a declaration (after a byte-order mark) naming another
    // encoding, in which 0xFF is a character, leaves the text out.
    const size_t inicioTexto = texto.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    if (texto.compare(inicioTexto, 5, "<?xml") == 0) {
      std::string declaracao = texto.substr(inicioTexto, texto.find("?>") - inicioTexto);
      for (char& ch : declaracao) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (declaracao.find("encoding") != std::string::npos && declaracao.find("utf-8") == std::string::npos) continue;
    }
    const size_t p = texto.find('<', texto.size() / 2);
    if (p == std::string::npos) continue;
    SCOPED_TRACE(f.path().string());
    texto.insert(p, 1, '\xFF');
    TVexaXmlDocument doc;
    const std::string msg = ExceptionText([&] { doc.LoadFromXml(texto); });
    EXPECT_NE(msg.find(": bytes que não estão na codificação do documento (UTF-8): 0xFF"), std::string::npos) << msg;
    int linha = 0, coluna = 0;
    ASSERT_TRUE(LinhaEColuna(msg, linha, coluna)) << msg;
    EXPECT_EQ(PosicaoDaLinhaEColuna(texto, linha, coluna), p) << msg;
    ++lidos;
  }
  EXPECT_GT(lidos, 100);
}

// The municipal service's own answers whose bytes are not in the encoding they declare
// (accents of Windows-1252 in answers that declare UTF-8) are refused saying the bytes and
// where they stand; the answers that declare ISO-8859-1 are read in it.
TEST(XmlDocument, RealAnswersOutsideTheirEncoding) {
  const std::filesystem::path pasta = testsupport::SharedDir();
  if (pasta.empty()) QV_SKIP_SEM_REFERENCIA() << "the real answers (samples) are beside a full checkout only";
  const std::filesystem::path dsf = pasta / "samples/dsf_issdsf/manual_examples";
  const struct {
    const char* arquivo;
    int linha;
    const char* bytes;
  } ilegiveis[] = {
      {"VariosExemplos/retorno_consultanotas-01-12-1900ate30-12-2010-20100409.xml", 1049, "0xC3"},
      {"Uberlandia/ConsultarLote/retorno_consultalote28933.xml", 20, "0xF3"},
      {"Uberlandia/Enviar/RetornoEnvioNaoAssinado02.xml", 20, "0xE3"},
      {"Teresina/ConsultarLote/retorno_consultalote29044.xml", 20, "0xFA"},
  };
  for (const auto& c : ilegiveis) {
    SCOPED_TRACE(c.arquivo);
    ASSERT_TRUE(std::filesystem::exists(dsf / c.arquivo)) << dsf / c.arquivo;
    const std::string texto = testsupport::ReadFile(dsf / c.arquivo);
    TVexaXmlDocument doc;
    const std::string msg = ExceptionText([&] { doc.LoadFromXml(texto); });
    EXPECT_NE(msg.find(std::string(": bytes que não estão na codificação do documento (UTF-8): ") + c.bytes),
              std::string::npos)
        << msg;
    int linha = 0, coluna = 0;
    ASSERT_TRUE(LinhaEColuna(msg, linha, coluna)) << msg;
    EXPECT_EQ(linha, c.linha) << msg;
    const size_t p = PosicaoDaLinhaEColuna(texto, linha, coluna);
    ASSERT_LT(p, texto.size()) << msg;
    EXPECT_EQ(static_cast<unsigned char>(texto[p]), std::stoul(c.bytes, nullptr, 16)) << msg;
    EXPECT_TRUE(EmUTF8(texto.substr(0, p)));  // the first bytes outside UTF-8
  }
  const struct {
    const char* arquivo;
    const char* trecho;  // a text of the answer, in UTF-8 once read
  } legiveis[] = {
      {"Belem/ConsultarLote/retorno_consultalote29051.xml", "BERTILLON SERVI\xC3\x87OS ESPECIALIZADOS"},
      {"NovaIguacu/Enviar/retorno_lote23365-Sincrono.xml", "Contribuinte n\xC3\xA3o credenciado. Fa\xC3\xA7" "a"},
  };
  for (const auto& c : legiveis) {
    SCOPED_TRACE(c.arquivo);
    ASSERT_TRUE(std::filesystem::exists(dsf / c.arquivo)) << dsf / c.arquivo;
    TVexaXmlDocument doc;
    ASSERT_NO_THROW(doc.LoadFromXml(testsupport::ReadFile(dsf / c.arquivo)));
    EXPECT_NE(doc.Root()->Content().find(c.trecho), std::string::npos);
  }
}

TEST(XmlDocument, EntitiesAreNeverExpanded) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "secret.txt", "TOP-SECRET");
  std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY xxe SYSTEM \"file://" +
                    (dir / "secret.txt").string() + "\">]>\n<r><v>&xxe;</v></r>";
  TVexaXmlDocument doc;
  doc.SaveOptions = {xmlNoDecl};
  doc.LoadFromXml("<r>antes</r>");
  // A document that declares entities is refused, through text and file alike, and the
  // tree stays as it was.
  EXPECT_THROW(doc.LoadFromXml(xml), EVexaXmlException);
  testsupport::WriteFile(dir / "doc.xml", xml);
  EXPECT_THROW(doc.LoadFromFile((dir / "doc.xml").string()), EVexaXmlException);
  EXPECT_THROW(doc.LoadFromXml("<!DOCTYPE r [<!ENTITY x \"EXPANDIDO\">]><r><v>&x;</v></r>"), EVexaXmlException);
  EXPECT_EQ(doc.Root()->Content(), "antes");

  // An external DTD is never fetched.
  testsupport::WriteFile(dir / "ext.dtd", "<!ENTITY e \"FROM-DTD\">");
  doc.LoadFromXml("<!DOCTYPE r SYSTEM \"file://" + (dir / "ext.dtd").string() + "\"><r>x</r>");
  EXPECT_EQ(doc.GetXml().find("FROM-DTD"), std::string::npos);
  EXPECT_EQ(doc.Root()->Content(), "x");
}

TEST(XmlDocument, EntityExpansionBombIsRejectedOrBounded) {
  std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">";
  char prev = 'a';
  for (char c = 'b'; c <= 'k'; ++c) {
    xml += std::string("<!ENTITY ") + c + " \"";
    for (int i = 0; i < 10; ++i) xml += std::string("&") + prev + ";";
    xml += "\">";
    prev = c;
  }
  xml += "]><l>&k;</l>";
  TVexaXmlDocument doc;
  try {
    doc.LoadFromXml(xml);
    // Accepted: the reference must stay a reference in the tree.
    EXPECT_EQ(doc.Root()->Childrens().Count(), 1);
    EXPECT_EQ(doc.Root()->Childrens()[0]->NodeType(), ntEntityRef);
  } catch (const EVexaXmlException&) {
    SUCCEED();
  }
}

TEST(XmlDocument, NamespaceDeclarations) {
  TVexaXmlDocument doc;
  doc.SaveOptions = {xmlNoDecl};
  auto* root = doc.SetRootElement(doc.CreateElement("Rps", "urn:x"));
  EXPECT_EQ(doc.GetXml(), "<Rps xmlns=\"urn:x\"/>\n");
  ASSERT_EQ(root->Namespaces().Count(), 1);
  EXPECT_EQ(root->Namespaces()[0]->Prefixo(), "");
  EXPECT_EQ(root->Namespaces()[0]->Content(), "urn:x");

  root->SetNamespace("urn:y", "ns2");
  EXPECT_EQ(ExceptionText([&] { root->SetNamespace("urn:z", "ns2"); }), "Erro ao adicionar namespace");
  EXPECT_EQ(ExceptionText([&] { root->SetNamespace("  ", "p"); }), "Erro Namespace não pode ser vazio ou nulo");
  EXPECT_EQ(root->Namespaces().Count(), 2);

  root->Namespaces()[1]->SetPrefixo("ns3");
  root->Namespaces()[0]->SetContent("urn:w");
  EXPECT_EQ(doc.GetXml(), "<Rps xmlns=\"urn:w\" xmlns:ns3=\"urn:y\"/>\n");

  // Add makes the declaration the element's own namespace.
  auto* child = root->AddChild("Item");
  child->Namespaces().Add("urn:q", "q");
  EXPECT_EQ(child->OuterXml(), "<q:Item xmlns:q=\"urn:q\"/>");
  // Removing the declaration leaves the element without namespace.
  child->Namespaces().Remove(child->Namespaces()[0]);
  EXPECT_EQ(child->OuterXml(), "<Item/>");
}

TEST(XmlDocument, Attributes) {
  TVexaXmlDocument doc;
  doc.SaveOptions = {xmlNoDecl};
  auto* root = doc.SetRootElement(doc.CreateElement("Rps"));
  EXPECT_EQ(root->Attributes().Items("versao"), nullptr);
  root->SetAttribute("versao", "2.03");
  root->SetAttribute("versao", "2.04");
  root->SetAttribute("Id", "r1");
  ASSERT_EQ(root->Attributes().Count(), 2);
  EXPECT_EQ(root->Attributes()["versao"]->Content(), "2.04");
  EXPECT_EQ(root->Attributes().Items("Versao"), nullptr);
  EXPECT_EQ(doc.GetXml(), "<Rps versao=\"2.04\" Id=\"r1\"/>\n");

  root->Attributes()["Id"]->SetName("id");
  root->Attributes()["versao"]->SetContent("1 & 2");
  EXPECT_EQ(root->Attributes()["id"]->Content(), "r1");
  EXPECT_EQ(doc.GetXml(), "<Rps versao=\"1 &amp; 2\" id=\"r1\"/>\n");
  EXPECT_EQ(ExceptionText([&] { root->Attributes()["id"]->SetName(""); }),
            "O nome do atributo não pode ser vazio.");

  root->Attributes().Remove(root->Attributes()["versao"]);
  EXPECT_EQ(doc.GetXml(), "<Rps id=\"r1\"/>\n");

  doc.LoadFromXml(R"(<r xmlns:x="urn:x" a="1" x:b="2"/>)");
  auto& atts = doc.Root()->Attributes();
  ASSERT_EQ(atts.Count(), 2);
  EXPECT_EQ(atts[1]->Name(), "b");
  EXPECT_EQ(atts["b"]->Content(), "2");
}

TEST(XmlDocument, RemoveAndEnumerators) {
  TVexaXmlDocument doc;
  doc.SaveOptions = {xmlNoDecl};
  doc.LoadFromXml("<a><b/><c/><d/></a>");
  auto* root = doc.Root();
  auto& kids = root->Childrens();
  auto* c = kids.Find("c");
  kids.Remove(c);
  EXPECT_EQ(doc.GetXml(), "<a><b/><d/></a>\n");
  EXPECT_EQ(kids.Count(), 2);
  EXPECT_EQ(kids[1]->Name(), "d");
  TVexaXmlDocument other;
  auto stranger = other.CreateElement("z");
  EXPECT_EQ(ExceptionText([&] { kids.Remove(stranger.get()); }), "Item não se encontra na lista.");

  std::string seen;
  TVexaXmlNode* n = nullptr;
  while (root->GetNextChild(n)) seen += n->Name();
  while (root->GetNextChild(n)) seen += n->Name();  // starts again after the end
  EXPECT_EQ(seen, "bdbd");

  auto e = kids.GetEnumerator();
  ASSERT_TRUE(e.MoveNext());
  EXPECT_EQ(e.GetCurrent()->Name(), "b");
  ASSERT_TRUE(e.MoveNext());
  EXPECT_FALSE(e.MoveNext());
  ASSERT_TRUE(e.MoveNext());
  EXPECT_EQ(e.GetCurrent()->Name(), "b");
}

TEST(XmlDocument, ImportXmlCopiesElementsOnly) {
  TVexaXmlDocument doc;
  doc.SaveOptions = {xmlNoDecl, xmlNoEmpty};
  auto* root = doc.SetRootElement(doc.CreateElement("r"));
  root->ImportXml("");
  root->ImportXml("text<x a=\"1\">1</x><!-- c --><y/>");
  EXPECT_EQ(root->Childrens().Count(), 2);
  EXPECT_EQ(doc.GetXml(), "<r><x a=\"1\">1</x><y></y></r>\n");
  EXPECT_NE(ExceptionText([&] { root->ImportXml("<x>"); }), "<no EVexaXmlException>");
}

TEST(XmlDocument, RootReplacementClearAndConstructor) {
  TVexaXmlDocument doc("Lote", "urn:lote", "ns1");
  doc.SaveOptions = {xmlNoDecl};
  EXPECT_EQ(doc.GetXml(), "<Lote xmlns:ns1=\"urn:lote\"/>\n");
  doc.SetRootElement(doc.CreateElement("Outro"));
  EXPECT_EQ(doc.GetXml(), "<Outro/>\n");
  doc.Clear();
  EXPECT_EQ(doc.Root(), nullptr);
  EXPECT_EQ(doc.GetXml(), "");
  doc.SetRootElement(doc.CreateElement("Novo"));
  EXPECT_EQ(doc.GetXml(), "<Novo/>\n");
}

TEST(XmlDocument, StreamsAndFiles) {
  testsupport::TempDir dir;
  TVexaXmlDocument doc;
  doc.SaveOptions = {xmlNoDecl, xmlNoEmpty};
  BuildRps(doc);
  doc.Root()->Childrens()[0]->SetContent("Ação");
  std::string path = (dir / "rps.xml").string();
  doc.SaveToFile(path);
  EXPECT_EQ(testsupport::ReadFile(path), "<Rps><Serie>Ação</Serie></Rps>\n");
  std::ostringstream out;
  doc.SaveToStream(out);
  EXPECT_EQ(out.str(), "<Rps><Serie>Ação</Serie></Rps>\n");

  TVexaXmlDocument back;
  back.LoadFromFile(path);
  EXPECT_EQ(back.Root()->Content(), "Ação");
  std::istringstream in("ignored<a>1</a>");
  in.seekg(7);
  back.LoadFromStream(in);
  EXPECT_EQ(back.Root()->Name(), "a");
  EXPECT_NE(ExceptionText([&] { back.LoadFromFile((dir / "missing.xml").string()); }), "<no EVexaXmlException>");
  EXPECT_EQ(ExceptionText([&] { back.SaveToFile((dir / "no" / "x.xml").string()); }),
            "Erro ao salvar o arquivo XML \"" + (dir / "no" / "x.xml").string() + "\"");
}

TEST(XmlDocument, NodeMovedFromAnotherDocument) {
  TVexaXmlDocument source;
  source.LoadFromXml("<Rps><Numero>1</Numero></Rps>");
  auto moved = source.CreateElement("Item");
  moved->AddChild("Inner");
  TVexaXmlDocument target;
  target.SaveOptions = {xmlNoDecl};
  auto* root = target.SetRootElement(target.CreateElement("Lote"));
  auto* item = root->AppendChild(std::move(moved));
  EXPECT_EQ(item->Document(), &target);
  EXPECT_EQ(item->Childrens()[0]->Document(), &target);
  item->Childrens()[0]->SetContentCDATA("c");
  EXPECT_EQ(target.GetXml(), "<Lote><Item><Inner><![CDATA[c]]></Inner></Item></Lote>\n");

  // A parsed subtree (names and short texts in the parser's dictionary) outliving its document.
  auto other = std::make_unique<TVexaXmlDocument>();
  other->LoadFromXml("<x><y a=\"1\">t</y></x>");
  auto y = other->CreateElement("z");
  y->ImportXml("<w>ab</w>");
  root->AppendChild(std::move(y));
  other.reset();
  EXPECT_EQ(target.GetXml(), "<Lote><Item><Inner><![CDATA[c]]></Inner></Item><z><w>ab</w></z></Lote>\n");
}

TEST(XmlDocument, NumberConversionsOfContent) {
  TVexaXmlDocument doc;
  doc.LoadFromXml("<r><i> 42</i><d>1.5</d><x>a</x></r>");
  auto& k = doc.Root()->Childrens();
  EXPECT_EQ(k.Find("i")->AsInteger(), 42);
  EXPECT_DOUBLE_EQ(k.Find("d")->AsDouble(), 1.5);
  EXPECT_THROW(k.Find("x")->AsInteger(), EConvertError);
  EXPECT_THROW(k.Find("x")->AsDouble(), EConvertError);
  doc.LoadFromXml("<r>05/03/2024</r>");
  EXPECT_DOUBLE_EQ(doc.Root()->AsDate("DD/MM/YYYY"), EncodeDate(2024, 3, 5));
}

TEST(XmlDocument, RepeatedLoadsAndEditsFreeEverything) {
  // Run under valgrind or ASan: every tree replaced or cleared here must be freed once.
  TVexaXmlDocument doc;
  for (int i = 0; i < 50; ++i) {
    doc.LoadFromXml("<a xmlns:p=\"u\"><p:b x=\"1\">1</p:b>\n<c><![CDATA[z]]></c></a>");
    auto* root = doc.Root();
    root->AddChild("n")->SetContent("t");
    root->SetAttribute("k", "v");
    root->Childrens().Remove(root->Childrens()[0]);
    auto unattached = doc.CreateElement("loose");
    if (i % 2) doc.Clear();
  }
  EXPECT_EQ(doc.Root(), nullptr);
  doc.LoadFromXml("<a><b/></a>");
  EXPECT_EQ(doc.Root()->Childrens().Count(), 1);
}

// An element taken out as a document of its own: the bytes it was received with, and
// every namespace in scope declared on it.
TEST(XmlDocument, ElementAsItsOwnDocumentKeepsBytesAndNamespacesInScope) {
  const std::string texto =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<r:Resp xmlns=\"http://abrasf\" xmlns:r=\"http://ret\" xmlns:xsi=\"http://xsi\">\n"
      "  <Lista><Comp  Id='c1' ><Nfse>a &lt; b &amp; &quot;c&quot;&#13;\xC3\xA9&#233;<![CDATA[<x>]]><Vazio></Vazio><E/>"
      "</Nfse></Comp ><Outro xmlns=\"http://outro\" xmlns:r=\"http://outro-r\"><r:F/></Outro></Lista>\n"
      "</r:Resp>";
  TVexaXmlDocument doc;
  doc.LoadFromXml(texto);
  TVexaXmlNode* lista = doc.Root()->Childrens().FindAnyNs("Lista");
  ASSERT_NE(lista, nullptr);
  const TVexaXmlNode* comp = lista->Childrens().FindAnyNs("Comp");
  EXPECT_EQ(comp->XmlComoDocumento(),
            "<Comp  Id='c1'  xmlns=\"http://abrasf\" xmlns:r=\"http://ret\" xmlns:xsi=\"http://xsi\">"
            "<Nfse>a &lt; b &amp; &quot;c&quot;&#13;\xC3\xA9&#233;<![CDATA[<x>]]><Vazio></Vazio><E/></Nfse></Comp >");
  // Its own declarations win over those of the ancestors; an empty element stays as written.
  const TVexaXmlNode* outro = lista->Childrens().FindAnyNs("Outro");
  EXPECT_EQ(outro->XmlComoDocumento(),
            "<Outro xmlns=\"http://outro\" xmlns:r=\"http://outro-r\" xmlns:xsi=\"http://xsi\"><r:F/></Outro>");
  EXPECT_EQ(outro->Childrens()[0]->XmlComoDocumento(),
            "<r:F xmlns=\"http://outro\" xmlns:r=\"http://outro-r\" xmlns:xsi=\"http://xsi\"/>");
  // The root has nothing in scope but its own declarations.
  EXPECT_EQ(doc.Root()->XmlComoDocumento(), texto.substr(texto.find("<r:Resp")));

  // Each element taken out parses on its own to the same element, in the same namespace.
  TVexaXmlDocument d2;
  d2.LoadFromXml(comp->XmlComoDocumento());
  EXPECT_EQ(d2.Root()->Childrens()[0]->Content(), "a < b & \"c\"\r\xC3\xA9\xC3\xA9<x>");
  EXPECT_EQ(d2.Root()->Namespaces()[0]->Content(), "http://abrasf");
  EXPECT_EQ(d2.Root()->Namespaces()[0]->Prefixo(), "");
}

TEST(XmlDocument, ElementAsDocumentOfAChangedOrBuiltTreeIsSerialised) {
  // Changed after parsing: the text no longer is the tree; libxml2 writes it.
  TVexaXmlDocument doc;
  doc.LoadFromXml("<a xmlns=\"u\" xmlns:q=\"v\"><b  x='1'><c></c></b></a>");
  TVexaXmlNode* b = doc.Root()->Childrens()[0];
  EXPECT_EQ(b->XmlComoDocumento(), "<b  x='1' xmlns=\"u\" xmlns:q=\"v\"><c></c></b>");
  b->SetAttribute("y", "2");
  EXPECT_EQ(b->XmlComoDocumento(), "<b xmlns=\"u\" xmlns:q=\"v\" x=\"1\" y=\"2\"><c/></b>");
  doc.LoadFromXml("<a xmlns=\"u\"><b><c></c></b></a>");
  doc.Root()->Childrens()[0]->Childrens()[0]->SetContent("t");
  EXPECT_EQ(doc.Root()->Childrens()[0]->XmlComoDocumento(), "<b xmlns=\"u\"><c>t</c></b>");

  // Built in memory.
  TVexaXmlDocument novo("Lote", "http://lote", "p");
  TVexaXmlNode* rps = novo.Root()->AddChild("p:Rps");
  rps->AddChild("Numero")->SetContent("1 & 2");
  EXPECT_EQ(rps->XmlComoDocumento(), "<p:Rps xmlns:p=\"http://lote\"><Numero>1 &amp; 2</Numero></p:Rps>");

  // Text in another encoding: the positions are those of the converted text, not used.
  TVexaXmlDocument latin;
  latin.LoadFromXml(std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a xmlns=\"u\"><b>S\xE3o</b></a>"));
  EXPECT_EQ(latin.Root()->Childrens()[0]->XmlComoDocumento(), "<b xmlns=\"u\">S\xC3\xA3o</b>");

  // A text marked as UTF-8 keeps its bytes whatever its declaration says.
  TVexaXmlDocument interno;
  interno.LoadFromXml("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a xmlns=\"u\"><b>S\xC3\xA3o</b></a>", true);
  EXPECT_EQ(interno.Root()->Childrens()[0]->Content(), "S\xC3\xA3o");
  EXPECT_EQ(interno.Root()->Childrens()[0]->XmlComoDocumento(), "<b xmlns=\"u\">S\xC3\xA3o</b>");

  // Not an element: its OuterXml.
  doc.LoadFromXml("<a>t</a>");
  EXPECT_EQ(doc.Root()->Childrens()[0]->XmlComoDocumento(), "t");
}

// A document read in parts: the elements the parse keeps closed have no children, but
// give the same text as received, the same content and the same reading once parsed on
// their own as in a document read whole.
// A text held with others is parsed where it is: the document keeps a reference to it
// (no copy) for as long as it is kept, and gives its elements back as received, whole or
// kept closed, exactly as from a document that copied the text.
TEST(XmlDocument, SharedTextIsHeldNotCopied) {
  auto texto = std::make_shared<const std::string>(
      "<r:Resp xmlns=\"http://abrasf\" xmlns:r=\"http://ret\"><Lista>"
      "<Comp Id='c1'><Nfse><Numero>1</Numero></Nfse></Comp><Comp Id='c2'><Nfse><Numero>2</Numero></Nfse></Comp>"
      "</Lista></r:Resp>");
  TVexaXmlDocument copiado;
  copiado.LoadFromXml(*texto);
  const TVexaXmlNodeArray esperados = copiado.Root()->Childrens().FindAnyNs("Lista")->Childrens().FindAllAnyNs("Comp");
  ASSERT_EQ(esperados.size(), 2u);
  for (const TVexaXmlPoda& poda : {TVexaXmlPoda{}, TVexaXmlPoda{0, {"Comp"}}}) {
    SCOPED_TRACE(poda.Nomes.size());
    {
      TVexaXmlDocument partilhado;
      partilhado.LoadFromXml(texto, poda);
      EXPECT_EQ(texto.use_count(), 2);
      const TVexaXmlNodeArray comps = partilhado.Root()->Childrens().FindAnyNs("Lista")->Childrens().FindAllAnyNs("Comp");
      ASSERT_EQ(comps.size(), 2u);
      for (size_t i = 0; i < comps.size(); ++i) {
        EXPECT_EQ(comps[i]->Podado(), !poda.Nomes.empty());
        EXPECT_EQ(comps[i]->XmlComoDocumento(), esperados[i]->XmlComoDocumento());
      }
    }
    EXPECT_EQ(texto.use_count(), 1);
  }
  // A text that is not XML raises as any other and leaves nothing held.
  auto ruim = std::make_shared<const std::string>("<a><b></a>");
  TVexaXmlDocument d;
  EXPECT_THROW(d.LoadFromXml(ruim), EVexaXmlException);
  EXPECT_EQ(ruim.use_count(), 1);
}

// A document taken out of a text held with others is a part of that text: it holds the
// text (never a copy of its part), reads as XmlComoDocumento gives it, and a document
// loaded from it gives back, for its root, the same part of the larger text, which lives
// on with it. A text only lent to the document, or a tree built or changed in memory,
// gives no part.
TEST(XmlDocument, PartsOfAReceivedTextHoldThatText) {
  TTextoRecebido recebido(
      "<r:Resp xmlns=\"http://abrasf\" xmlns:r=\"http://ret\"><Lista>"
      "<Comp Id='c1'><Nfse><Numero>1</Numero></Nfse></Comp><Comp Id='c2'><Nfse><Numero>2</Numero></Nfse></Comp>"
      "</Lista></r:Resp>");
  const std::shared_ptr<const std::string> texto = recebido.Compartilhado();
  std::vector<TVexaXmlDocument> partes(2);
  {
    TVexaXmlDocument d;
    d.LoadFromXml(texto, TVexaXmlPoda{0, {"Comp"}});
    const TVexaXmlNodeArray comps = d.Root()->Childrens().FindAnyNs("Lista")->Childrens().FindAllAnyNs("Comp");
    ASSERT_EQ(comps.size(), 2u);
    for (size_t i = 0; i < comps.size(); ++i) {
      SCOPED_TRACE(i);
      const long antes = texto.use_count();
      const TTrechoRecebido trecho = comps[i]->TrechoRecebido();
      ASSERT_FALSE(trecho.empty());
      EXPECT_EQ(texto.use_count(), antes + 1);
      const std::string esperado = comps[i]->XmlComoDocumento();
      EXPECT_EQ(trecho.Texto(), esperado);
      EXPECT_EQ(trecho.size(), esperado.size());
      EXPECT_TRUE(trecho.Igual(esperado));
      EXPECT_FALSE(trecho.Igual(esperado.substr(1)));
      EXPECT_FALSE(trecho.Igual("<Comp Id='c1'><Nfse><Numero>1</Numero></Nfse></Comp>"));
      std::ostringstream escrito;
      trecho.Escrever(escrito);
      EXPECT_EQ(escrito.str(), esperado);
      partes[i].LoadFromXml(trecho);
    }
    // The root as a part is the whole text.
    EXPECT_EQ(d.Root()->TrechoRecebido().Texto(), recebido.Texto());
  }
  recebido = "<outro/>";  // a new value: whoever held the former one keeps it
  for (size_t i = 0; i < partes.size(); ++i) {
    SCOPED_TRACE(i);
    const TVexaXmlNode* raiz = partes[i].Root();
    EXPECT_EQ(raiz->Childrens()[0]->Childrens()[0]->Content(), std::to_string(i + 1));
    const long antes = texto.use_count();
    const TTrechoRecebido trecho = raiz->TrechoRecebido();
    EXPECT_EQ(texto.use_count(), antes + 1);  // the larger text, not the part's own copy
    EXPECT_EQ(trecho.Texto(), raiz->XmlComoDocumento());
    // An element inside the part is a part of the part's own text.
    const TVexaXmlNode* nfse = raiz->Childrens()[0];
    EXPECT_EQ(nfse->TrechoRecebido().Texto(), nfse->XmlComoDocumento());
    EXPECT_EQ(texto.use_count(), antes + 1);
  }
  EXPECT_EQ(recebido.Texto(), "<outro/>");

  std::string emprestado = "<a xmlns=\"u\"><b/></a>";
  TVexaXmlDocument lendo;
  lendo.LoadFromXml(std::shared_ptr<const std::string>(std::shared_ptr<void>(), &emprestado));
  EXPECT_TRUE(lendo.Root()->Childrens()[0]->TrechoRecebido().empty());
  TVexaXmlDocument feito("a");
  EXPECT_TRUE(feito.Root()->TrechoRecebido().empty());
  TVexaXmlDocument mudado;
  mudado.LoadFromXml("<a><b/></a>");
  EXPECT_FALSE(mudado.Root()->TrechoRecebido().empty());
  mudado.Root()->SetAttribute("x", "1");
  EXPECT_TRUE(mudado.Root()->TrechoRecebido().empty());
  // A range outside its text is no part.
  EXPECT_TRUE(TTrechoRecebido(texto, 5, 3, 9, "").empty());
  EXPECT_TRUE(TTrechoRecebido(texto, 0, 3, texto->size() + 1, "").empty());
}

// A document taken out of a received text is parsed where it stands there, with the
// namespace declarations its start tag takes read in their place: no copy of its part is
// made, so every element of it is the same part of the received text as the same element
// of a parse of the whole text (an empty root and a root whose prefix is declared above it
// alike), and reads the same.
TEST(XmlDocument, PartOfAReceivedTextIsParsedWhereItStands) {
  const auto texto = std::make_shared<const std::string>(
      "<r:Resp xmlns=\"http://abrasf\" xmlns:r=\"http://ret\"><Lista>"
      "<Comp Id=\"c1\"><Nfse><Numero>1</Numero><r:Obs>a &amp; b</r:Obs></Nfse></Comp>"
      "<r:Item><Valor>2</Valor></r:Item><r:Vazio/></Lista></r:Resp>");
  TVexaXmlDocument inteiro, fechado;
  inteiro.LoadFromXml(texto);
  fechado.LoadFromXml(texto, TVexaXmlPoda{3, {}});
  const TVexaXmlNode* lista = fechado.Root()->Childrens()[0];
  ASSERT_EQ(lista->Childrens().Count(), 3);
  // Every element of a tree, depth first.
  const std::function<void(const TVexaXmlNode*, std::vector<const TVexaXmlNode*>&)> Elementos =
      [&](const TVexaXmlNode* no, std::vector<const TVexaXmlNode*>& r) {
        if (no->NodeType() != ntElement) return;
        r.push_back(no);
        for (const TVexaXmlNode* f : no->Childrens()) Elementos(f, r);
      };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TVexaXmlNode* fechadoNo = lista->Childrens()[i];
    ASSERT_TRUE(fechadoNo->Podado());
    TVexaXmlDocument parte;
    parte.LoadFromXml(fechadoNo->TrechoRecebido());
    std::vector<const TVexaXmlNode*> daParte, doInteiro;
    Elementos(parte.Root(), daParte);
    Elementos(inteiro.Root()->Childrens()[0]->Childrens()[i], doInteiro);
    ASSERT_EQ(daParte.size(), doInteiro.size());
    for (size_t k = 0; k < daParte.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_TRUE(daParte[k]->TrechoRecebido().MesmaParte(doInteiro[k]->TrechoRecebido()));
      EXPECT_EQ(daParte[k]->XmlComoDocumento(), doInteiro[k]->XmlComoDocumento());
      EXPECT_EQ(daParte[k]->LocalName(), doInteiro[k]->LocalName());
      EXPECT_EQ(daParte[k]->Content(), doInteiro[k]->Content());
    }
    EXPECT_TRUE(parte.Root()->EhXmlComoDocumento(fechadoNo->XmlComoDocumento()));
  }
}

// A text held as the part of a received text it equals: it is held there (the larger
// text, no copy) until it is read as a text, and reads, compares, measures and writes as
// that text meanwhile; a part that differs from the text is not taken, and a new value
// lets the part go. A part is the same part only where the same text holds it.
TEST(XmlDocument, TextHeldAsItsPartOfAReceivedText) {
  TTextoRecebido recebido("<s:Env xmlns:s=\"http://env\"><s:Body><Resp xmlns=\"http://ret\"><n>1</n></Resp>"
                          "</s:Body></s:Env>");
  const std::shared_ptr<const std::string> texto = recebido.Compartilhado();
  TVexaXmlDocument d;
  d.LoadFromXml(texto);
  const TVexaXmlNode* resp = d.Root()->Childrens()[0]->Childrens()[0];
  const std::string esperado = resp->XmlComoDocumento();
  ASSERT_NE(esperado.find("xmlns:s=\"http://env\""), std::string::npos) << esperado;  // what it takes on

  TTextoOuTrecho t = esperado;
  EXPECT_EQ(t.Trecho(), nullptr);
  EXPECT_FALSE(t.GuardarComoTrecho(d.Root()->TrechoRecebido()));  // another text: kept as it is
  EXPECT_FALSE(t.GuardarComoTrecho(TTrechoRecebido()));
  EXPECT_EQ(t.Trecho(), nullptr);
  EXPECT_EQ(t.Texto(), esperado);

  const long antes = texto.use_count();
  ASSERT_TRUE(t.GuardarComoTrecho(resp->TrechoRecebido()));
  EXPECT_EQ(texto.use_count(), antes + 1);
  ASSERT_NE(t.Trecho(), nullptr);
  EXPECT_TRUE(t.Trecho()->MesmaParte(resp->TrechoRecebido()));
  EXPECT_FALSE(t.Trecho()->MesmaParte(d.Root()->TrechoRecebido()));
  // The same bytes in another text are not the same part.
  TVexaXmlDocument copia;
  copia.LoadFromXml(std::make_shared<const std::string>(*texto));
  EXPECT_FALSE(t.Trecho()->MesmaParte(copia.Root()->Childrens()[0]->Childrens()[0]->TrechoRecebido()));
  // Measured, compared and written where it stands.
  EXPECT_EQ(t.size(), esperado.size());
  EXPECT_FALSE(t.empty());
  EXPECT_TRUE(t == esperado);
  EXPECT_FALSE(t == esperado.substr(1));
  std::ostringstream escrito;
  escrito << t;
  EXPECT_EQ(escrito.str(), esperado);
  EXPECT_NE(t.Trecho(), nullptr);
  // Read as a text: made once, and the part let go.
  const std::string& lido = t;
  EXPECT_EQ(lido, esperado);
  EXPECT_EQ(t.Trecho(), nullptr);
  EXPECT_EQ(texto.use_count(), antes);
  EXPECT_EQ(std::string_view(t), esperado);

  ASSERT_TRUE(t.GuardarComoTrecho(resp->TrechoRecebido()));
  t = "<outro/>";
  EXPECT_EQ(t.Trecho(), nullptr);
  EXPECT_EQ(texto.use_count(), antes);
  EXPECT_EQ(t.Texto(), "<outro/>");
  t.clear();
  EXPECT_TRUE(t.empty());
  EXPECT_EQ(t.Texto(), "");
}

// The text a parse reads moved to another keeper (the same bytes, not copied): the
// document reads its closed elements there. A text of another size is refused and the
// document keeps reading the one it had.
TEST(XmlDocument, TextMovedToItsKeeperIsReadThere) {
  auto origem = std::make_shared<std::string>("<a xmlns=\"u\"><Comp><n>1</n></Comp><Comp><n>2</n></Comp></a>");
  TVexaXmlDocument d;
  d.LoadFromXml(std::shared_ptr<const std::string>(origem), TVexaXmlPoda{0, {"Comp"}});
  const TVexaXmlNode* segundo = d.Root()->Childrens()[1];
  ASSERT_TRUE(segundo->Podado());
  std::string guardado = std::move(*origem);
  origem->clear();
  EXPECT_THROW(d.TrocarTexto(std::make_shared<const std::string>("<a/>")), EVexaXmlException);
  d.TrocarTexto(std::shared_ptr<const std::string>(std::shared_ptr<void>(), &guardado));
  origem.reset();
  EXPECT_EQ(segundo->XmlComoDocumento(), "<Comp xmlns=\"u\"><n>2</n></Comp>");
  EXPECT_EQ(segundo->Content(), "2");
  EXPECT_TRUE(d.Root()->EhXmlComoDocumento(guardado));
  // A tree built in memory has no text to move.
  TVexaXmlDocument feito("a");
  EXPECT_NO_THROW(feito.TrocarTexto(std::make_shared<const std::string>("x")));
  EXPECT_EQ(feito.Root()->XmlComoDocumento(), "<a/>");
}

TEST(XmlDocument, ClosedElementsAreReadFromTheirOwnText) {
  const std::string texto =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<r:Resp xmlns=\"http://abrasf\" xmlns:r=\"http://ret\"><!-- c --><Lista>\n"
      "  <Comp Id='c1'><Nfse><Numero>1</Numero><D>a &lt; b<![CDATA[<x>]]></D></Nfse></Comp>\n"
      "  <Comp Id='c2'><Nfse><Numero>2</Numero><?pi x?></Nfse></Comp><Fim>f</Fim>\n"
      "</Lista><Mensagem>m</Mensagem></r:Resp>";
  TVexaXmlDocument inteiro;
  inteiro.LoadFromXml(texto);
  const TVexaXmlNodeArray inteiros = inteiro.Root()->Childrens().FindAnyNs("Lista")->Childrens().FindAllAnyNs("Comp");

  TVexaXmlDocument partes;
  partes.LoadFromXml(texto, TVexaXmlPoda{0, {"Comp"}});
  TVexaXmlNode* lista = partes.Root()->Childrens().FindAnyNs("Lista");
  ASSERT_NE(lista, nullptr);
  EXPECT_FALSE(lista->Podado());
  EXPECT_EQ(lista->Childrens().FindAnyNs("Fim")->Content(), "f");
  EXPECT_EQ(partes.Root()->Childrens().FindAnyNs("Mensagem")->Content(), "m");
  const TVexaXmlNodeArray comps = lista->Childrens().FindAllAnyNs("Comp");
  ASSERT_EQ(comps.size(), 2u);
  for (size_t i = 0; i < comps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(comps[i]->Podado());
    EXPECT_EQ(comps[i]->Childrens().Count(), 0);
    EXPECT_EQ(comps[i]->Attributes()["Id"]->Content(), "c" + std::to_string(i + 1));
    EXPECT_EQ(comps[i]->XmlComoDocumento(), inteiros[i]->XmlComoDocumento());
    EXPECT_TRUE(comps[i]->EhXmlComoDocumento(inteiros[i]->XmlComoDocumento()));
    EXPECT_EQ(comps[i]->Content(), inteiros[i]->Content());
    TVexaXmlDocument so;
    so.LoadFromXml(comps[i]->XmlComoDocumento(), true);
    EXPECT_EQ(so.Root()->Childrens()[0]->XmlComoDocumento(), inteiros[i]->Childrens()[0]->XmlComoDocumento());
  }
  EXPECT_THROW(comps[0]->OuterXml(), EVexaXmlException);
  // An element that holds closed ones gives its whole text content too.
  EXPECT_EQ(lista->Content(), inteiro.Root()->Childrens().FindAnyNs("Lista")->Content());
  EXPECT_EQ(partes.Root()->Content(), inteiro.Root()->Content());
  EXPECT_THROW(lista->OuterXml(), EVexaXmlException);
  // A document with closed elements cannot be changed; it can be loaded again.
  EXPECT_THROW(lista->SetAttribute("x", "1"), EVexaXmlException);
  EXPECT_THROW(lista->AddChild("Novo"), EVexaXmlException);
  partes.LoadFromXml("<a><b/></a>");
  EXPECT_NO_THROW(partes.Root()->AddChild("c"));

  // By depth: the root's children are kept closed.
  TVexaXmlDocument raso;
  raso.LoadFromXml(texto, TVexaXmlPoda{2, {}});
  ASSERT_EQ(raso.Root()->Childrens().FindAllAnyNs("Lista").size(), 1u);
  EXPECT_TRUE(raso.Root()->Childrens().FindAnyNs("Lista")->Podado());
  EXPECT_EQ(raso.Root()->Childrens().FindAnyNs("Lista")->Content(),
            inteiro.Root()->Childrens().FindAnyNs("Lista")->Content());

  // Without the places in the text (another encoding) nothing can be closed: the tree
  // is built whole.
  TVexaXmlDocument latin;
  latin.LoadFromXml(std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a><Comp><b>S\xE3o</b></Comp></a>"),
                    TVexaXmlPoda{0, {"Comp"}});
  EXPECT_FALSE(latin.Root()->Childrens()[0]->Podado());
  EXPECT_EQ(latin.Root()->Childrens()[0]->Childrens()[0]->Content(), "S\xC3\xA3o");
}

TEST(XmlDocument, ElementTextComparedInPlace) {
  TVexaXmlDocument doc;
  doc.LoadFromXml("<a xmlns=\"u\" xmlns:q=\"v\"><b  x='1'><c/></b></a>");
  TVexaXmlNode* b = doc.Root()->Childrens()[0];
  const std::string t = b->XmlComoDocumento();
  EXPECT_TRUE(b->EhXmlComoDocumento(t));
  EXPECT_FALSE(b->EhXmlComoDocumento(t + " "));
  EXPECT_FALSE(b->EhXmlComoDocumento("<b  x='1' xmlns=\"u\"><c/></b>"));
  EXPECT_FALSE(b->EhXmlComoDocumento(""));
  b->SetAttribute("y", "2");  // changed: compared with its serialisation
  EXPECT_TRUE(b->EhXmlComoDocumento(b->XmlComoDocumento()));
  EXPECT_FALSE(b->EhXmlComoDocumento(t));
}

// A part of a text held with others is parsed where it stands: the document holds the
// whole text, its elements' places are places in it, and what it gives of an element is
// what a copy of the part would give.
TEST(XmlDocument, PartOfAHeldTextIsParsedInPlace) {
  const auto texto = std::make_shared<const std::string>(
      "<env xmlns:p=\"urn:p\"><corpo>  <p:Resp xmlns=\"urn:r\"><Item>1</Item><Item>2</Item></p:Resp> </corpo></env>");
  const size_t inicio = texto->find("<p:Resp"), fim = texto->find("</corpo>") - 1;
  TVexaXmlDocument copia;
  copia.LoadFromXml(texto->substr(inicio, fim - inicio));
  TVexaXmlDocument d;
  const long antes = texto.use_count();
  // The part as it stands: its "p" prefix is declared above it, which the parser reports
  // and reads on.
  d.LoadFromXml(texto, inicio, fim, TVexaXmlPoda{0, {"Item"}}, false);
  EXPECT_EQ(texto.use_count(), antes + 1);
  const TVexaXmlNodeArray itens = d.Root()->Childrens().FindAllAnyNs("Item");
  ASSERT_EQ(itens.size(), 2u);
  EXPECT_TRUE(itens[1]->Podado());
  EXPECT_EQ(itens[1]->XmlComoDocumento(), "<Item xmlns=\"urn:r\">2</Item>");
  EXPECT_EQ(itens[1]->XmlComoDocumento(), copia.Root()->Childrens()[1]->XmlComoDocumento());
  EXPECT_EQ(itens[1]->Content(), "2");
  EXPECT_EQ(d.Root()->TrechoRecebido().Texto(), texto->substr(inicio, fim - inicio));
  EXPECT_THROW(d.LoadFromXml(texto, fim, inicio, TVexaXmlPoda{}, false), EVexaXmlException);
  EXPECT_THROW(d.LoadFromXml(texto, 0, texto->size() + 1, TVexaXmlPoda{}, false), EVexaXmlException);
}

// A text read where it is held reaches the parser whole, a piece at a time, whatever its
// size against the pieces the parser asks for: a document smaller than one piece, one
// that ends at a piece's border or one byte past it, one of many pieces; alone, as a part
// of a larger text, and as a part read with the declarations its start tag takes (read in
// their place, between its pieces).
TEST(XmlDocument, TextOfAnySizeIsReadInPlaceWhole) {
  for (const size_t tamanho : {size_t{0}, size_t{1}, size_t{4000}, size_t{4096}, size_t{4097}, size_t{65539}}) {
    SCOPED_TRACE(tamanho);
    std::string valor;
    for (size_t i = 0; i < tamanho; ++i) valor += static_cast<char>('a' + i % 26);
    const std::string documento = "<p:Resp xmlns:p=\"urn:p\"><p:Item>" + valor + "</p:Item></p:Resp>";
    {
      TVexaXmlDocument d;
      d.LoadFromXml(std::make_shared<const std::string>(documento));
      EXPECT_EQ(d.Root()->Childrens()[0]->Content(), valor);
    }
    const auto texto = std::make_shared<const std::string>("<env xmlns:p=\"urn:p\"><corpo>" + documento +
                                                           "</corpo></env>");
    const size_t inicio = texto->find("<p:Resp");
    {
      TVexaXmlDocument d;
      d.LoadFromXml(texto, inicio, inicio + documento.size(), TVexaXmlPoda{}, false);
      EXPECT_EQ(d.Root()->Childrens()[0]->Content(), valor);
    }
    // The item kept closed in a parse of the whole text, read again from its part: its
    // prefix is declared above it and is read in at the end of its start tag.
    TVexaXmlDocument inteiro;
    inteiro.LoadFromXml(texto, TVexaXmlPoda{0, {"Item"}});
    const TVexaXmlNode* item = inteiro.Root()->Childrens()[0]->Childrens()[0]->Childrens()[0];
    ASSERT_TRUE(item->Podado());
    TVexaXmlDocument parte;
    parte.LoadFromXml(item->TrechoRecebido());
    EXPECT_EQ(parte.Root()->LocalName(), "Item");
    EXPECT_EQ(parte.Root()->Content(), valor);
  }
}

// A document carried in one CDATA section is read where it stands in the text of the
// element that carries it (blanks around the section and at the ends of its content left
// out), holding that text; what the parser would hand over otherwise than byte for byte
// (a line end inside the root element), and any other content, is left to the caller.
TEST(XmlDocument, DocumentInOneCDataSectionIsReadWhereItStands) {
  const std::string doc = "<Resp xmlns=\"urn:r\"><Item>1 &amp; 2</Item></Resp>";
  struct Caso {
    const char* Nome;
    std::string Conteudo;
    bool Lido;
  };
  const Caso casos[] = {
      {"section", "<![CDATA[" + doc + "]]>", true},
      {"blanks, declaration and a line end before the root", " \n<![CDATA[ <?xml version=\"1.0\"?>\r\n" + doc + "\n]]> ",
       true},
      {"line end inside the root", "<![CDATA[<Resp>\r\n<Item/></Resp>]]>", false},
      {"two sections", "<![CDATA[<Resp>]]><![CDATA[</Resp>]]>", false},
      {"text before the section", "x<![CDATA[" + doc + "]]>", false},
      {"escaped, no section", "&lt;Resp/&gt;", false},
      {"a section that is no markup", "<![CDATA[texto]]>", false},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    const auto texto = std::make_shared<const std::string>("<env><out>" + k.Conteudo + "</out></env>");
    TVexaXmlDocument env;
    env.LoadFromXml(texto);
    TVexaXmlDocument interno;
    const long antes = texto.use_count();
    ASSERT_EQ(interno.CarregarSecaoCData(*env.Root()->Childrens()[0]), k.Lido);
    if (!k.Lido) {
      EXPECT_EQ(interno.Root(), nullptr);
      continue;
    }
    EXPECT_EQ(texto.use_count(), antes + 1);
    EXPECT_EQ(interno.Root()->XmlComoDocumento(), doc);
    EXPECT_EQ(interno.Root()->Childrens()[0]->Content(), "1 & 2");
  }
  // Not well-formed: raises; a text only lent to the answer's document: not read there.
  auto ruim = std::make_shared<const std::string>("<env><out><![CDATA[<Resp><Item></Resp>]]></out></env>");
  TVexaXmlDocument env;
  env.LoadFromXml(ruim);
  TVexaXmlDocument interno;
  EXPECT_THROW(interno.CarregarSecaoCData(*env.Root()->Childrens()[0]), EVexaXmlException);
  std::string emprestado = "<env><out><![CDATA[" + doc + "]]></out></env>";
  env.LoadFromXml(std::shared_ptr<const std::string>(std::shared_ptr<void>(), &emprestado));
  EXPECT_FALSE(interno.CarregarSecaoCData(*env.Root()->Childrens()[0]));
}

// A text node longer than libxml2's default limit (10 MB), as in a page of thousands of
// NFS-e carried escaped, is read.
TEST(XmlDocument, TextNodeLongerThanTenMegabytesIsRead) {
  const std::string longo(10'500'000, 'x');
  TVexaXmlDocument d;
  d.LoadFromXml("<a>" + longo + "</a>");
  EXPECT_EQ(d.Root()->Content().size(), longo.size());
  EXPECT_TRUE(XmlBemFormado("<a><![CDATA[" + longo + "]]></a>"));
}

// A document that declares entities of its own is refused as such.
TEST(XmlDocument, DocumentDeclaringEntitiesIsRefusedAsSuch) {
  TVexaXmlDocument d;
  EXPECT_THROW(d.LoadFromXml("<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>"), EVexaXmlEntidades);
  EXPECT_NO_THROW(d.LoadFromXml("<!DOCTYPE a><a>x</a>"));
  EXPECT_THROW(d.LoadFromXml("<a>"), EVexaXmlException);
}

// Documents made and let go on several threads, each read right (the memory of the
// wrappers a thread let go is kept for its next ones and given back when it ends).
TEST(XmlDocument, DocumentsOfSeveralThreads) {
  std::vector<std::thread> threads;
  std::vector<std::string> lidos(4);
  for (size_t t = 0; t < lidos.size(); ++t)
    threads.emplace_back([t, &lidos] {
      for (int i = 0; i < 200; ++i) {
        TVexaXmlDocument d;
        d.LoadFromXml("<a><b>" + std::to_string(t) + "</b><c x=\"1\">" + std::to_string(i) + "</c></a>");
        lidos[t] = d.Root()->Childrens().FindAnyNs("b")->Content() + "/" + d.Root()->Childrens().FindAnyNs("c")->Content();
      }
    });
  for (std::thread& t : threads) t.join();
  for (size_t t = 0; t < lidos.size(); ++t) EXPECT_EQ(lidos[t], std::to_string(t) + "/199");
}

// The search by local name: the name after its first ':', the whole name without one.
TEST(XmlDocument, SearchByLocalName) {
  TVexaXmlDocument d;
  d.LoadFromXml("<a xmlns:p=\"urn:p\"><Numero>1</Numero><p:Numero>2</p:Numero><x:Numero>3</x:Numero>"
                "<NumeroRps>4</NumeroRps><Num>5</Num><q:r:Numero>6</q:r:Numero></a>");
  const TVexaXMLNodeList& l = d.Root()->Childrens();
  std::vector<std::string> achados;
  for (const TVexaXmlNode* n : l.FindAllAnyNs("Numero")) achados.push_back(n->Content());
  EXPECT_EQ(achados, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(l.FindAnyNs("Num")->Content(), "5");
  EXPECT_EQ(l.FindAnyNs("NumeroRps")->Content(), "4");
  EXPECT_EQ(l.FindAnyNs("r:Numero")->Content(), "6");
  EXPECT_EQ(l.FindAnyNs("Nume"), nullptr);
  EXPECT_EQ(l.FindAnyNs(""), nullptr);
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
