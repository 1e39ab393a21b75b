#include "VexaCatalogoIni.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "TestProcesso.hpp"
#include "TestSupport.hpp"
#include "VexaBase.hpp"
#include "VexaUtil.Strings.hpp"

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;

namespace {

// The modification time of a file moved one second on, so that a rewrite within the
// clock's resolution is still a change.
void Avancar(const std::filesystem::path& f) {
  std::filesystem::last_write_time(f, std::filesystem::last_write_time(f) + std::chrono::seconds(1));
}

}  // namespace

TEST(CatalogoIni, ReadingRulesAndKeysInOrder) {
  // Windows-1252 text, every line-end form, a repeated section and a repeated key.
  const TCatalogoIni c(std::string_view("; comment\r\n[A]\r\nUm = 1\nDois=2\rum=outro\r\n x \r\n=sem nome\n"
                                        "[B]\nNome=S\xE3o Paulo\n[a]\nTres=3\n"));
  EXPECT_EQ(c.SectionCount(), 2);
  EXPECT_EQ(c.Sections(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(c.ReadString("a", "UM"), "1");
  EXPECT_EQ(c.ReadSection("A"), (std::vector<std::string>{"Um", "Dois"}));
  EXPECT_FALSE(c.ValueExists("A", "Tres"));
  EXPECT_EQ(c.ReadString("B", "Nome"), "S\xC3\xA3o Paulo");
  EXPECT_EQ(c.ReadString("C", "Nome", "padrao"), "padrao");
  EXPECT_TRUE(c.ReadSection("C").empty());

  // Lines that already hold UTF-8 follow the same rules.
  const TCatalogoIni l(std::vector<std::string>{"[B]", " Nome = S\xC3\xA3o Paulo ", "nome=2", "[b]", "x=1"});
  EXPECT_EQ(l.ReadString("b", "NOME"), "S\xC3\xA3o Paulo");
  EXPECT_FALSE(l.ValueExists("B", "x"));
}

TEST(CatalogoIni, OneParsedCatalogueForEachSource) {
  testsupport::TempDir dir;
  static const std::string embutido = "[E]\r\nOrigem=embutido\r\n";
  const auto arquivo = dir / "servicos.ini";

  // No file: the embedded text, the same object for every caller; it says which file it
  // stands for.
  auto e1 = TCatalogoIni::ObterDaOrigem(arquivo.string(), embutido);
  auto e2 = TCatalogoIni::ObterDaOrigem(" " + arquivo.string(), embutido);
  EXPECT_EQ(e1.get(), e2.get());
  EXPECT_EQ(e1->ReadString("E", "Origem"), "embutido");
  EXPECT_EQ(e1->Origem(), "catálogo embutido no programa (não existe o arquivo " + arquivo.string() +
                              ", que o substituiria)");
  EXPECT_EQ(TCatalogoIni::ObterDaOrigem("", embutido)->Origem(), "catálogo embutido no programa");

  // A file replaces it; read once while it stays as it is.
  testsupport::WriteFile(arquivo, "[E]\r\nOrigem=arquivo\r\n");
  auto f1 = TCatalogoIni::ObterDaOrigem("  " + arquivo.string() + " ", embutido);
  auto f2 = TCatalogoIni::ObterDaOrigem(arquivo.string(), embutido);
  EXPECT_EQ(f1.get(), f2.get());
  EXPECT_EQ(f1->ReadString("E", "Origem"), "arquivo");
  EXPECT_EQ(f1->Origem(), "catálogo da instalação " + arquivo.string());
  EXPECT_EQ(TCatalogoIni(embutido).Origem(), "");

  // A changed file is read again (same size, later modification time).
  testsupport::WriteFile(arquivo, "[E]\r\nOrigem=arquivX\r\n");
  Avancar(arquivo);
  auto f3 = TCatalogoIni::ObterDaOrigem(arquivo.string(), embutido);
  EXPECT_NE(f3.get(), f1.get());
  EXPECT_EQ(f3->ReadString("E", "Origem"), "arquivX");

  EXPECT_EQ(TCatalogoIni::ObterDaOrigem("", std::string_view())->SectionCount(), 0);

  // Equal lines (in another vector) share their catalogue; other lines do not.
  const std::vector<std::string> linhas{"[L]", "k=v"};
  auto l1 = TCatalogoIni::ObterDasLinhas(linhas);
  auto l2 = TCatalogoIni::ObterDasLinhas(std::vector<std::string>(linhas));
  auto l3 = TCatalogoIni::ObterDasLinhas({"[L]", "k=w"});
  EXPECT_EQ(l1.get(), l2.get());
  EXPECT_NE(l1.get(), l3.get());
  EXPECT_EQ(l3->ReadString("L", "k"), "w");
}

TEST(CatalogoIni, ReadingTheFileWhole) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "a.ini", "\xEF\xBB\xBF[A]\r\nx=y\r\n");
  EXPECT_EQ(LerArquivoCatalogo(" " + (dir / "a.ini").string() + "\t"), "\xEF\xBB\xBF[A]\r\nx=y\r\n");
  EXPECT_EQ(LerArquivoCatalogo((dir / "nao.ini").string()), "");
  EXPECT_EQ(LerArquivoCatalogo(""), "");
}

// Only an absent file lets the embedded catalogue serve: a file in the catalogue's place
// that cannot be used is refused by both readers, naming the file and the cause, and a
// catalogue parsed from it before does not stand in for it either. A run as root reads
// any file: the reading without permission is then made by another user.
TEST(CatalogoIni, AFileThatCannotBeUsedIsRefusedNamingIt) {
  testsupport::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  static const std::string embutido = "[E]\r\nOrigem=embutido\r\n";
  // The first bytes of a zip archive: no line of them opens a section.
  constexpr char kBytes[] = "PK\x03\x04\x14\0\0\0\x08\0\xa3\x5b\x8c\x58\xd2\x1e\r\n\x9b\xff\xfe[\x80\n\x93\xc4";
  const struct {
    const char* nome;
    std::function<void(const std::filesystem::path&)> prepara;
    const char* causa;
  } casos[] = {
      {"a folder", [](const auto& f) { std::filesystem::create_directory(f); }, "é uma pasta, não um arquivo"},
      {"a FIFO", [](const auto& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "não é um arquivo comum"},
      {"empty", [](const auto& f) { testsupport::WriteFile(f, ""); }, "o arquivo está vazio"},
      {"random bytes", [&](const auto& f) { testsupport::WriteFile(f, std::string(kBytes, sizeof kBytes - 1)); },
       "não é um catálogo, não tem nenhuma seção ([nome])"},
      {"comments only", [](const auto& f) { testsupport::WriteFile(f, "; [E]\r\nOrigem=arquivo\r\n"); },
       "não é um catálogo, não tem nenhuma seção ([nome])"},
      {"a link to nowhere",
       [&](const auto& f) { std::filesystem::create_symlink(dir / "removido.ini", f); },
       "é um link simbólico que leva a um arquivo que não existe"},
      {"no read permission",
       [](const auto& f) {
         testsupport::WriteFile(f, "[E]\r\nOrigem=arquivo\r\n");
         ASSERT_EQ(TCatalogoIni::ObterDaOrigem(f.string(), embutido)->ReadString("E", "Origem"), "arquivo");
         ASSERT_EQ(::chmod(f.c_str(), 0), 0);
       },
       "permissão negada"},
      // A catalogue followed by 1 GB of NUL bytes (a sparse file): refused by its size.
      {"larger than a catalogue can be",
       [](const auto& f) {
         testsupport::WriteFile(f, "[E]\r\nOrigem=arquivo\r\n");
         std::filesystem::resize_file(f, uint64_t{1} << 30);
       },
       "o arquivo tem 1073741824 bytes, e um catálogo tem no máximo 16777216 (16 MB; o embutido no programa, com "
       "todos os municípios, tem cerca de 400 KB)"},
  };
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto arquivo = dir / ("servicos-" + std::to_string(++n) + ".ini");
    c.prepara(arquivo);
    const std::string esperado = "Não foi possível usar o catálogo da instalação " + arquivo.string() + ": " + c.causa +
                                 ". Corrija o arquivo, ou apague-o para usar o catálogo embutido no programa.";
    auto ler = [&](std::string& AMensagens) {
      for (const auto& leitor : std::initializer_list<std::function<void()>>{
               [&] { TCatalogoIni::ObterDaOrigem(arquivo.string(), embutido); },
               [&] { LerArquivoCatalogo(arquivo.string()); }})
        AMensagens += testsupport::MessageOf<EVexaDFeException>(leitor) + "\n";
      return 0;
    };
    std::string mensagens;
    if (::geteuid() == 0 && std::string(c.nome) == "no read permission")
      EXPECT_EQ(testsupport::ComoUsuario(testsupport::kUsuarioA, ler, mensagens), 0);
    else
      ler(mensagens);
    EXPECT_EQ(mensagens, esperado + "\n" + esperado + "\n");
  }
}

// An installation's catalogue is read as its bytes state it: a byte-order mark (UTF-8, what
// Windows editors write, or UTF-16 in either order), else UTF-8 when the bytes are UTF-8,
// else Windows-1252; every section is there, the first one too. A text given to the
// catalogue follows the same rules.
TEST(CatalogoIni, TheFileIsReadInTheEncodingItStates) {
  testsupport::TempDir dir;
  static const std::string embutido = "[E]\r\nOrigem=embutido\r\n";
  auto utf16 = [](const std::string& AAscii, bool ABigEndian) {
    std::string r = ABigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : AAscii) {
      if (c == '\x01') {  // the 'ã' of the name
        r += ABigEndian ? std::string("\0\xE3", 2) : std::string("\xE3\0", 2);
        continue;
      }
      r += ABigEndian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
    }
    return r;
  };
  const std::string ascii = "[5103403]\r\nNome=S\x01o Jos\x01\r\n[9999901]\r\nNome=Teste\r\n";
  auto com = [&](const char* AUtf8Ou1252) {
    std::string r = ascii;
    for (size_t p; (p = r.find('\x01')) != std::string::npos;) r.replace(p, 1, AUtf8Ou1252);
    return r;
  };
  const struct {
    const char* nome;
    std::string bytes;
  } casos[] = {
      {"UTF-8 with its byte-order mark", "\xEF\xBB\xBF" + com("\xC3\xA3")},
      {"UTF-8", com("\xC3\xA3")},
      {"Windows-1252", com("\xE3")},
      {"UTF-16LE with its byte-order mark", utf16(ascii, false)},
      {"UTF-16BE with its byte-order mark", utf16(ascii, true)},
  };
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto arquivo = dir / ("servicos-" + std::to_string(++n) + ".ini");
    testsupport::WriteFile(arquivo, c.bytes);
    for (const auto& catalogo :
         {TCatalogoIni::ObterDaOrigem(arquivo.string(), embutido), std::make_shared<const TCatalogoIni>(c.bytes)}) {
      EXPECT_EQ(catalogo->Sections(), (std::vector<std::string>{"5103403", "9999901"}));
      EXPECT_EQ(catalogo->ReadString("5103403", "Nome"), "S\xC3\xA3o Jos\xC3\xA3");
      EXPECT_EQ(catalogo->ReadString("9999901", "Nome"), "Teste");
    }
    EXPECT_EQ(LerArquivoCatalogo(arquivo.string()), c.bytes);
  }
}

// A line of an installation's catalogue that the reading rules would drop or misread (a
// broken heading, a section or key written twice, a line that is no key, a comment after a
// value, a byte of no text) is refused by both readers, naming the file, the line and the
// cause; the embedded catalogue does not stand in for it.
TEST(CatalogoIni, ALineThatCannotBeReadIsRefusedNamingIt) {
  testsupport::TempDir dir;
  static const std::string embutido = "[5103403]\r\nOrigem=embutido\r\n";
  const std::string inicio = "; catálogo\r\n[ISSNet]\r\nProNameSpace=http://www.issnetonline.com.br/webservice/nfd\r\n";
  const struct {
    const char* nome;
    std::string conteudo;
    std::string causa;
  } casos[] = {
      {"a heading without its ']'", inicio + "[5103403\r\nNome=Cuiaba\r\n",
       "linha 4 (\"[5103403\"): a linha começa com \"[\", mas não é um cabeçalho de seção, que termina em \"]\" e não "
       "tem mais nada depois dele ([código IBGE] ou [nome do provedor])"},
      {"a heading with a comment after it", inicio + "[5103403]   ; Cuiabá\r\nNome=Cuiaba\r\n",
       "linha 4 (\"[5103403]   ; Cuiabá\"): a linha começa com \"[\", mas não é um cabeçalho de seção, que termina em "
       "\"]\" e não tem mais nada depois dele ([código IBGE] ou [nome do provedor])"},
      {"a heading without a name", inicio + "[ ]\r\n", "linha 4 (\"[ ]\"): o cabeçalho de seção não tem nome"},
      {"a section twice", inicio + "[5103403]\r\nNome=Cuiaba\r\n\r\n[issnet]\r\nHomNameSpace=x\r\n",
       "linha 7 (\"[issnet]\"): a seção [issnet] aparece de novo (ela começa na linha 2): cada seção aparece uma vez "
       "só; junte as linhas das duas"},
      {"a key twice in a section", inicio + "[5103403]\nNome=Cuiaba\nProRecepcionar=https://a\nproRECEPCIONAR=https://b\n",
       "linha 7 (\"proRECEPCIONAR=https://b\"): a chave proRECEPCIONAR aparece de novo na seção [5103403] (ela está na "
       "linha 6, com outro valor): deixe uma só, a do valor certo"},
      {"a line without '='", inicio + "[5103403]\r\nNome Cuiaba\r\n",
       "linha 5 (\"Nome Cuiaba\"): a linha não é um cabeçalho de seção ([nome]), um comentário (começa com \";\") nem "
       "uma chave (nome=valor)"},
      {"a key before the first section", "Nome=Cuiaba\r\n[5103403]\r\n",
       "linha 1 (\"Nome=Cuiaba\"): a linha está antes da primeira seção ([nome])"},
      {"a key without a name", inicio + " = x\r\n", "linha 4 (\"= x\"): falta o nome da chave antes do \"=\""},
      // The guide's example as it was printed: the address keeps the comment.
      {"a comment after an address",
       inicio + "[5103403]\r\nProRecepcionar=https://...      ; endereço de produção\r\n",
       "linha 5 (\"ProRecepcionar=https://...      ; endereço de produção\"): o valor da chave ProRecepcionar da seção "
       "[5103403] tem um comentário depois dele (\"; endereço de produção\"): o \";\" só começa um comentário no "
       "começo da linha; ponha o comentário numa linha só dele, acima da chave, e deixe nela só o valor "
       "(\"https://...\")"},
      {"a comment after a code", inicio + "[5103403]\r\nVersao=2.04\t; a versão\r\n",
       "linha 5 (\"Versao=2.04 ; a versão\"): o valor da chave Versao da seção [5103403] tem um comentário depois "
       "dele (\"; a versão\"): o \";\" só começa um comentário no começo da linha; ponha o comentário numa linha "
       "só dele, acima da chave, e deixe nela só o valor (\"2.04\")"},
      {"UTF-16 without its byte-order mark", std::string("[\0" "5\0]\0\r\0\n\0N\0=\0x\0", 16),
       "linha 1: tem um byte nulo (0), que não há num texto: salve o arquivo como Windows-1252 ou UTF-8 (um arquivo "
       "UTF-16 precisa começar com a sua marca, o BOM)"},
      {"a byte of no text", inicio + "[5103403]\r\nNome=Cuiaba" + std::string(1, '\0') + "\r\n",
       "linha 5: tem um byte nulo (0), que não há num texto: salve o arquivo como Windows-1252 ou UTF-8 (um arquivo "
       "UTF-16 precisa começar com a sua marca, o BOM)"},
      {"not UTF-8 after a UTF-8 mark", "\xEF\xBB\xBF" + inicio + "[5103403]\r\nNome=S\xE3o Paulo\r\n",
       "linha 5: o arquivo começa com a marca de UTF-8 (BOM), mas esta linha tem bytes que não são UTF-8; salve o "
       "arquivo de novo como UTF-8"},
  };
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto arquivo = dir / ("servicos-" + std::to_string(++n) + ".ini");
    testsupport::WriteFile(arquivo, c.conteudo);
    const std::string esperado = "Não foi possível usar o catálogo da instalação " + arquivo.string() + ": " + c.causa +
                                 ". Corrija o arquivo, ou apague-o para usar o catálogo embutido no programa.";
    EXPECT_EQ(testsupport::MessageOf<EVexaDFeException>([&] { TCatalogoIni::ObterDaOrigem(arquivo.string(), embutido); }),
              esperado);
    EXPECT_EQ(testsupport::MessageOf<EVexaDFeException>([&] { LerArquivoCatalogo(arquivo.string()); }), esperado);
  }
  // The same lines in a text given to the catalogue (the embedded one) keep the lenient
  // rules: the first of a section or key counts, a comment after a value is part of it.
  const TCatalogoIni t(inicio + "[5103403]\r\nNome=A ; b\r\nnome=C\r\n[issnet]\r\nHomNameSpace=x\r\nsem igual\r\n");
  EXPECT_EQ(t.ReadString("5103403", "Nome"), "A ; b");
  EXPECT_FALSE(t.ValueExists("ISSNet", "HomNameSpace"));
}

// Another file an installer writes is read by the same rules, named as its rules say: its
// texts and secrets may hold a comment-like text, a secret is never quoted (neither its value
// nor a line of its section that is no key), a file without sections is read when the rules
// allow it, and a value the caller does not take is refused naming its line.
TEST(CatalogoIni, AnInstallersFileIsReadByTheSameRulesNamedAsItsRulesSay) {
  TRegrasArquivoIni regras;
  regras.Caminho = "/pasta/teste.conf";
  regras.Nome = "arquivo de teste";
  regras.Conselho = "Corrija-o.";
  regras.ExemploDeSecoes = "[Conta]";
  regras.TipoDoValor = [](std::string_view ASecao, std::string_view AChave) {
    if (ASecao == "Conta") return AChave == "Nome" ? TValorIni::Texto : TValorIni::Segredo;
    return TValorIni::Codigo;
  };
  auto recusa = [&](const std::string& ATexto) {
    return testsupport::MessageOf<EVexaDFeException>([&] { TCatalogoIni::DoArquivoIni(ATexto, regras); });
  };
  const std::string inicio = "Não foi possível usar o arquivo de teste /pasta/teste.conf: ";

  const auto c = TCatalogoIni::DoArquivoIni("; conta\n[Conta]\nNome=Loja ; 2\nSenha=a ;b\n[Uso]\nModo=X\n", regras);
  EXPECT_EQ(c->ReadString("Conta", "Nome"), "Loja ; 2");
  EXPECT_EQ(c->ReadString("Conta", "Senha"), "a ;b");
  EXPECT_EQ(c->Origem(), "arquivo de teste /pasta/teste.conf");
  EXPECT_EQ(testsupport::MessageOf<EVexaDFeException>([&] { c->RecusarValor("uso", "MODO", "Modo é A ou B"); }),
            inicio + "linha 6 (\"Modo=X\"): Modo é A ou B. Corrija-o.");
  EXPECT_EQ(testsupport::MessageOf<EVexaDFeException>([&] { c->RecusarValor("Conta", "Senha", "curta"); }),
            inicio + "linha 4 (\"Senha=********\"): curta. Corrija-o.");

  EXPECT_EQ(recusa("[Conta]\nSenha=um\nsenha=dois\n"),
            inicio + "linha 3 (\"senha=********\"): a chave senha aparece de novo na seção [Conta] (ela está na "
                     "linha 2, com outro valor): deixe uma só, a do valor certo. Corrija-o.");
  EXPECT_EQ(recusa("[Conta]\nSenha=\ndois\n"), inicio + "linha 3 (\"…\"): a linha não é um cabeçalho de seção "
                                                         "([nome]), um comentário (começa com \";\") nem uma chave "
                                                         "(nome=valor). Corrija-o.");
  EXPECT_EQ(recusa("[Uso]\nModo=X ; y\n"),
            inicio + "linha 2 (\"Modo=X ; y\"): o valor da chave Modo da seção [Uso] tem um comentário depois dele "
                     "(\"; y\"): o \";\" só começa um comentário no começo da linha; ponha o comentário numa linha só "
                     "dele, acima da chave, e deixe nela só o valor (\"X\"). Corrija-o.");
  EXPECT_EQ(recusa("[Uso\n"), inicio + "linha 1 (\"[Uso\"): a linha começa com \"[\", mas não é um cabeçalho de "
                                       "seção, que termina em \"]\" e não tem mais nada depois dele ([Conta]). "
                                       "Corrija-o.");
  // Without a reason to refuse a file without sections, an empty one is read.
  EXPECT_EQ(TCatalogoIni::DoArquivoIni("", regras)->SectionCount(), 0);
  regras.SemSecao = "não é um arquivo de teste";
  EXPECT_EQ(recusa("; nada\n"), inicio + "não é um arquivo de teste. Corrija-o.");
}

namespace {

// The rules of a small settings file: [Conta] Nome, Senha; [Uso] Modo; Uso's Antigo is a
// key an earlier version read.
TRegrasArquivoIni RegrasDeTeste() {
  TRegrasArquivoIni r;
  r.Caminho = "/pasta/teste.conf";
  r.Nome = "arquivo de teste";
  r.Conselho = "Corrija-o.";
  r.ExemploDeSecoes = "[Conta]";
  r.Desconhecida = [](std::string_view ASecao, std::string_view AChave) -> std::string {
    if (SameText(ASecao, "Conta")) {
      if (AChave.empty() || SameText(AChave, "Nome") || SameText(AChave, "Senha")) return {};
      return "a seção [Conta] tem só as chaves Nome e Senha";
    }
    if (SameText(ASecao, "Uso")) {
      if (AChave.empty() || SameText(AChave, "Modo")) return {};
      return "a seção [Uso] tem só a chave Modo";
    }
    return "o arquivo tem só as seções [Conta] e [Uso]";
  };
  r.Antiga = [](std::string_view ASecao, std::string_view AChave) -> std::string {
    return SameText(ASecao, "Uso") && SameText(AChave, "Antigo") ? "esta versão não lê mais a chave Antigo" : "";
  };
  return r;
}

std::string RecusaDe(const std::string& ATexto, const TRegrasArquivoIni& ARegras = RegrasDeTeste()) {
  return testsupport::MessageOf<EVexaDFeException>([&] { TCatalogoIni::DoArquivoIni(ATexto, ARegras); });
}

}  // namespace

// The whole file is read and refused once, every faulty line listed in the file's order
// with its number: a key written twice says which of its two lines holds a value; a section
// written twice has its keys read as the first one's (the guide's earlier file: an empty
// section, the same section with the values added at its end); a misspelt section or key is
// refused naming what the file knows, the keys of a misspelt section are not looked at; a
// key an earlier version read is told, not refused.
TEST(CatalogoIni, EveryFaultyLineIsToldInOneRefusal) {
  const std::string inicio = "Não foi possível usar o arquivo de teste /pasta/teste.conf: ";
  const struct {
    const char* nome;
    std::string texto;
    std::string mensagem;  // after inicio
  } casos[] = {
      {"a section twice, its keys empty in the first and valued in the second",
       "[Conta]\nNome=\nSenha=\n[Uso]\nModo=A\n[Conta]\nNome=Loja\nSenha=\n",
       "3 linhas não podem ser usadas como estão escritas:\n"
       "- linha 6 (\"[Conta]\"): a seção [Conta] aparece de novo (ela começa na linha 1): cada seção aparece uma "
       "vez só; junte as linhas das duas;\n"
       "- linha 7 (\"Nome=Loja\"): a chave Nome aparece de novo na seção [Conta] (ela está na linha 2, vazia): "
       "deixe esta, que tem o valor, e apague a da linha 2;\n"
       "- linha 8 (\"Senha=********\"): a chave Senha aparece de novo na seção [Conta] (ela está na linha 3, também "
       "vazia): apague uma das duas.\nCorrija-o."},
      {"a key valued then empty, then the same value again", "[Uso]\nModo=A\nModo=\nModo=A\n",
       "2 linhas não podem ser usadas como estão escritas:\n"
       "- linha 3 (\"Modo=\"): a chave Modo aparece de novo na seção [Uso] (ela está na linha 2, com um valor): "
       "apague esta, que está vazia;\n"
       "- linha 4 (\"Modo=A\"): a chave Modo aparece de novo na seção [Uso] (ela está na linha 2, com o mesmo "
       "valor): deixe uma só, a do valor certo.\nCorrija-o."},
      {"a misspelt key and a misspelt section, whose keys are not looked at",
       "[Uso]\nModa=A\n[Contas]\nNome=x\nNome=y\n[Conta]\nNome=z\n",
       "2 linhas não podem ser usadas como estão escritas:\n"
       "- linha 2 (\"Moda=A\"): a seção [Uso] tem só a chave Modo;\n"
       "- linha 3 (\"[Contas]\"): o arquivo tem só as seções [Conta] e [Uso].\nCorrija-o."},
      {"faults of every kind, one line each", "x=1\n[Uso\n[Uso]\nModo=A ; b\nsem igual\n = 2\n[ ]\n",
       "6 linhas não podem ser usadas como estão escritas:\n"
       "- linha 1 (\"x=1\"): a linha está antes da primeira seção ([nome]);\n"
       "- linha 2 (\"[Uso\"): a linha começa com \"[\", mas não é um cabeçalho de seção, que termina em \"]\" e não "
       "tem mais nada depois dele ([Conta]);\n"
       "- linha 4 (\"Modo=A ; b\"): o valor da chave Modo da seção [Uso] tem um comentário depois dele (\"; b\"): o "
       "\";\" só começa um comentário no começo da linha; ponha o comentário numa linha só dele, acima da chave, e "
       "deixe nela só o valor (\"A\");\n"
       "- linha 5 (\"sem igual\"): a linha não é um cabeçalho de seção ([nome]), um comentário (começa com \";\") "
       "nem uma chave (nome=valor);\n"
       "- linha 6 (\"= 2\"): falta o nome da chave antes do \"=\";\n"
       "- linha 7 (\"[ ]\"): o cabeçalho de seção não tem nome.\nCorrija-o."},
      {"a broken heading: the lines under it are of no section, and not told again",
       "[Conta\nNome=x\nSenha=y\n[Uso]\nModo=A\n",
       "linha 1 (\"[Conta\"): a linha começa com \"[\", mas não é um cabeçalho de seção, que termina em \"]\" e não "
       "tem mais nada depois dele ([Conta]). Corrija-o."},
      {"one fault alone, as before", "[Uso]\nModo=A\n[Contas]\n",
       "linha 3 (\"[Contas]\"): o arquivo tem só as seções [Conta] e [Uso]. Corrija-o."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(RecusaDe(c.texto), inicio + c.mensagem);
  }

  // A key an earlier version read: told, not refused, and not read.
  const auto f = TCatalogoIni::DoArquivoIni("[Uso]\nModo=A\nantigo=1\n", RegrasDeTeste());
  EXPECT_EQ(f->Avisos(), std::vector<std::string>{"linha 3 (\"antigo=1\"): esta versão não lê mais a chave Antigo"});
  EXPECT_FALSE(f->ValueExists("Uso", "Antigo"));
  EXPECT_TRUE(f->Falhas().empty());

  // The values a caller does not take join the lines' faults, in the file's order, a line
  // once (its first fault).
  const auto g = TCatalogoIni::LerArquivoIni("[Uso]\nModo=X ; y\n[Conta]\nNome=Loja\nNome=Outra\n", RegrasDeTeste());
  ASSERT_EQ(g->Falhas().size(), 2u);
  EXPECT_EQ(testsupport::MessageOf<EVexaDFeException>([&] {
              g->RecusarSeFalhas({g->FalhaDoValor("Conta", "Nome", "um nome de loja tem 5 letras"),
                                  g->FalhaDoValor("Uso", "Modo", "Modo é A ou B")});
            }),
            inicio + "3 linhas não podem ser usadas como estão escritas:\n"
                     "- linha 2 (\"Modo=X ; y\"): o valor da chave Modo da seção [Uso] tem um comentário depois dele "
                     "(\"; y\"): o \";\" só começa um comentário no começo da linha; ponha o comentário numa linha só "
                     "dele, acima da chave, e deixe nela só o valor (\"X\");\n"
                     "- linha 4 (\"Nome=Loja\"): um nome de loja tem 5 letras;\n"
                     "- linha 5 (\"Nome=Outra\"): a chave Nome aparece de novo na seção [Conta] (ela está na linha 4, "
                     "com outro valor): deixe uma só, a do valor certo.\nCorrija-o.");

  // A file of many faults lists the first 50 and counts the rest.
  std::string muitas = "[Uso]\n";
  for (int i = 0; i < 60; ++i) muitas += "Modo" + std::to_string(i) + "=A\n";
  const std::string m = RecusaDe(muitas);
  EXPECT_EQ(m.rfind(inicio + "60 linhas não podem ser usadas como estão escritas:\n- linha 2 (\"Modo0=A\")", 0), 0u)
      << m;
  EXPECT_NE(m.find("- linha 51 (\"Modo49=A\"): a seção [Uso] tem só a chave Modo.\n- e mais 10 linhas depois da "
                   "linha 51, que a próxima execução lista.\nCorrija-o."),
            std::string::npos)
      << m;
}

// A key named like a secret (Senha, Password, Chave..., in any letters) is never quoted with
// its value in a refusal, whatever its section says of it: in a section that has no such
// key, in a misspelt section, before the first section, written twice, with a comment after
// it; nor is a line that is no key but holds such a name.
TEST(CatalogoIni, ASecretIsNeverQuotedInARefusal) {
  TRegrasArquivoIni semTipos = RegrasDeTeste();  // every value a code: nothing is a secret by its rules
  const struct {
    const char* texto;
    const char* citacao;
  } casos[] = {
      {"[Uso]\nSenha=segredo1\n", "\"Senha=********\""},
      {"[Uso]\nPASSWORD=segredo1 ; x\n", "\"PASSWORD=********\""},
      {"[Usos]\nModo=A\n[Uso]\nModo=A\n[Conta]\nsenha=a\nsenha=segredo1\n", "\"senha=********\""},
      {"ChaveAcesso=segredo1\n[Uso]\n", "\"ChaveAcesso=********\""},
      {"[Uso]\nSenhaBanco = segredo1\n", "\"SenhaBanco=********\""},
      {"[Uso]\nsenha: segredo1\n", "\"…\""},
      {"[Uso]\nclient_secret=segredo1\n", "\"client_secret=********\""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    const std::string m = RecusaDe(c.texto, semTipos);
    EXPECT_EQ(m.find("segredo1"), std::string::npos) << m;
    EXPECT_NE(m.find(c.citacao), std::string::npos) << m;
  }
  EXPECT_TRUE(NomeDeSegredo("chavePix"));
  EXPECT_FALSE(NomeDeSegredo("UsarChave"));
  EXPECT_FALSE(NomeDeSegredo("Modo"));
}

// An installer's file past 16 MB (a sparse one of 1 GB: a log written into it by mistake) is
// refused at once by its size, before anything of it is read; a folder and a FIFO in its
// place are refused without waiting; no file is no refusal.
TEST(CatalogoIni, AnInstallersFileTooLargeIsRefusedByItsSize) {
  testsupport::TempDir dir;
  TRegrasArquivoIni r = RegrasDeTeste();
  const std::string grande = (dir / "grande.conf").string();
  {
    testsupport::WriteFile(grande, "[Uso]\nModo=A\n");
    std::filesystem::resize_file(grande, uint64_t{1} << 30);
  }
  r.Caminho = grande;
  std::string conteudo = "antes";
  EXPECT_EQ(testsupport::MessageOf<EVexaDFeException>([&] { LerArquivoInstalador(grande, r, conteudo); }),
            "Não foi possível usar o arquivo de teste " + grande +
                ": o arquivo tem 1073741824 bytes, e um arquivo de teste tem no máximo 16777216 (16 MB). Corrija-o.");
  EXPECT_EQ(conteudo, "antes");
  std::filesystem::resize_file(grande, kTamanhoMaximoArquivoIni);
  EXPECT_TRUE(LerArquivoInstalador(grande, r, conteudo));
  EXPECT_EQ(conteudo.size(), kTamanhoMaximoArquivoIni);

  r.Caminho = dir.str();
  EXPECT_EQ(testsupport::MessageOf<EVexaDFeException>([&] { LerArquivoInstalador(dir.str(), r, conteudo); }),
            "Não foi possível usar o arquivo de teste " + dir.str() + ": é uma pasta, não um arquivo. Corrija-o.");
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  r.Caminho = fifo;
  EXPECT_EQ(testsupport::MessageOf<EVexaDFeException>([&] { LerArquivoInstalador(fifo, r, conteudo); }),
            "Não foi possível usar o arquivo de teste " + fifo + ": não é um arquivo comum. Corrija-o.");
  EXPECT_FALSE(LerArquivoInstalador((dir / "nao.conf").string(), r, conteudo));
}

// A section of 40,000 keys, and as many sections: every key is found with its value, in
// the order of the text (the reading finds a key without going through the others).
TEST(CatalogoIni, ManyKeysAndSectionsAreAllRead) {
  testsupport::TempDir dir;
  std::string texto = "[Grande]\r\n";
  for (int i = 0; i < 40000; ++i) texto += "Chave" + std::to_string(i) + "=valor" + std::to_string(i) + "\r\n";
  for (int i = 0; i < 40000; ++i) texto += "[" + std::to_string(1000000 + i) + "]\r\nNome=M" + std::to_string(i) + "\r\n";
  testsupport::WriteFile(dir / "servicos.ini", texto);
  const auto c = TCatalogoIni::ObterDaOrigem((dir / "servicos.ini").string(), "");
  EXPECT_EQ(c->SectionCount(), 40001);
  const std::vector<std::string> chaves = c->ReadSection("grande");
  ASSERT_EQ(chaves.size(), 40000u);
  EXPECT_EQ(chaves.front(), "Chave0");
  EXPECT_EQ(chaves.back(), "Chave39999");
  for (int i : {0, 1, 20000, 39999}) {
    EXPECT_EQ(c->ReadString("GRANDE", "chave" + std::to_string(i)), "valor" + std::to_string(i));
    EXPECT_EQ(c->ReadString(std::to_string(1000000 + i), "NOME"), "M" + std::to_string(i));
  }
  EXPECT_FALSE(c->ValueExists("Grande", "Chave40000"));
  EXPECT_FALSE(c->ValueExists("1000000", "Chave0"));
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
