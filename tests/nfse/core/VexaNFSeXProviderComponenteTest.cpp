// The provider inside an NFS-e component: what it takes from the component's NFS-e
// configuration, and the documents it saves into the component's folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "TestSupport.hpp"
#include "VexaDFe.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "familia/FamiliaTeste.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

namespace fs = std::filesystem;

// Differs from a plain TVexaDFe in its configuration object alone, which is what the provider
// manager needs to treat the component as an NFS-e one.
class TComponenteNFSe : public TVexaDFe {
public:
  // The downcast is unchecked. It holds because CreateConfiguracoes below builds a
  // TConfiguracoesNFSe; another type there would make this undefined behaviour.
  TConfiguracoesNFSe& Cfg() { return static_cast<TConfiguracoesNFSe&>(Configuracoes()); }

protected:
  std::unique_ptr<TConfiguracoes> CreateConfiguracoes() override {
    return std::make_unique<TConfiguracoesNFSe>(this);
  }
};

class ProviderComponente : public ::testing::Test {
protected:
  // The catalogue lines go in before the municipality code, so that the code finds its section
  // when the selection is made.
  void SetUp() override {
    // The city's section gives just the production address and the provider's section just the
    // test one, so an expected address also tells which section it came from.
    c.Cfg().WebServices().Params = {"[9999901]",
                                    "Nome=Cidade Teste",
                                    "UF=SP",
                                    "Provedor=Betha",
                                    "Versao=2.02",
                                    "ProRecepcionar=https://pro.cidade/ws",
                                    "[Betha]",
                                    "HomRecepcionar=https://hom.betha/ws",
                                    "Params=Municipal:1"};
    c.Cfg().Geral().Assinaturas = taAssinar;
    c.Cfg().Geral().SetCodigoMunicipio(9999901);
    c.Cfg().Arquivos().SetPathSalvar(dir.path().string());
    c.Cfg().Arquivos().SetPathSchemas(dir.path().string() + "/Schemas");
  }
  // Declared before the component, so it is destroyed after it and the component's paths never
  // outlive the folder object.
  testsupport::TempDir dir;
  TComponenteNFSe c;
};

// Follows the selection from the catalogue lines to a finished provider. One Recepcionar address
// per environment is enough: ConsultarLote in production and GerarNFSe in homologation, which have
// no line of their own, are expected to hold it.
TEST_F(ProviderComponente, FactoryBuildsTheConfiguredSelectionWithItsAddresses) {
  auto p = TVexaNFSeXProviderManager::GetProvider(&c);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(dynamic_cast<teste::TVexaNFSeProviderBetha202Teste*>(p.get()), nullptr);
  const TConfigGeral& g = p->ConfigGeral();
  EXPECT_EQ(g.Provedor, proBetha);
  EXPECT_EQ(g.Versao, ve202);
  EXPECT_EQ(g.CodIBGE, "9999901");
  EXPECT_EQ(g.xMunicipio, "Cidade Teste");
  EXPECT_EQ(p->ConfigAssinar().Assinaturas, taAssinar);
  EXPECT_EQ(p->ConfigWebServices().Producao().ConsultarLote, "https://pro.cidade/ws");
  EXPECT_EQ(p->ConfigWebServices().Homologacao().GerarNFSe, "https://hom.betha/ws");
  EXPECT_TRUE(g.Params().TemParametro("Municipal"));
  // The schema folder is the configured base followed by provider and version, with a closing
  // delimiter: "/Schemas" becomes "/Schemas/Betha/2.02/".
  EXPECT_EQ(p->GetSchemaPath(), dir.path().string() + "/Schemas/Betha/2.02/");

  // The version is changed in the configuration without a new lookup. A selection with no provider
  // class gives a null pointer, not an exception, so callers have to test the result.
  c.Cfg().Geral().Versao = ve201;
  EXPECT_EQ(TVexaNFSeXProviderManager::GetProvider(&c), nullptr);
}

// A plain TVexaDFe carries no NFS-e configuration; it and a null component are both answered with
// null instead of a throw.
TEST_F(ProviderComponente, AComponentWithoutNFSeConfigurationGetsNoProvider) {
  TVexaDFe outro;
  EXPECT_EQ(TVexaNFSeXProviderManager::GetProvider(&outro), nullptr);
  EXPECT_EQ(TVexaNFSeXProviderManager::GetProvider(nullptr), nullptr);
}

TEST_F(ProviderComponente, NFSeXmlStaysInsideItsFolder) {
  // Criar names the class directly, so this test does not depend on the manager's selection.
  auto p = TVexaNFSeXProvider::Criar<teste::TVexaNFSeProviderBethaTeste>(&c);
  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Nfse>1</Nfse>";
  const std::string pasta = PathWithDelim(c.Cfg().Arquivos().GetPathNFSe());
  // Position 0 means that the folder's path begins with the temporary directory. The assertion
  // stops the test before anything is written elsewhere.
  ASSERT_EQ(pasta.rfind(dir.path().string(), 0), 0u);

  const std::string nome = p->SalvarXmlNfse("../../x", xml);
  // With its closing delimiter, the folder's parent_path is the folder itself, so both sides name
  // the directory that holds the file.
  EXPECT_EQ(fs::path(nome).parent_path(), fs::path(pasta).parent_path());
  ASSERT_TRUE(fs::exists(nome)) << nome;
  EXPECT_NE(testsupport::ReadFile(nome).find("<Nfse>1</Nfse>"), std::string::npos);
  // These are places where the file could land if the "../../" of the name were followed.
  EXPECT_FALSE(fs::exists(dir.path() / "x-nfse.xml"));
  EXPECT_FALSE(fs::exists(fs::path(pasta) / ".." / ".." / "x-nfse.xml"));

  // The format sets extension and bytes but does not convert the markup: the same XML goes into a
  // .json file, without its declaration.
  p->ConfigGeral().FormatoArqNota = tfaJson;
  const std::string json = p->SalvarXmlNfse("77", xml);
  EXPECT_EQ(fs::path(json).filename(), "77-nfse.json");
  EXPECT_EQ(testsupport::ReadFile(json), "<Nfse>1</Nfse>");
}

TEST_F(ProviderComponente, EventAndCancellationFilesFollowTheSaveSwitch) {
  auto p = TVexaNFSeXProvider::Criar<teste::TVexaNFSeProviderBethaTeste>(&c);
  c.Cfg().Arquivos().Salvar = false;
  std::string caminho;
  // The path comes back through the last argument even though nothing is written. The three
  // characters "../" turn into two underscores, giving "__evento-1.xml".
  p->SalvarXmlEvento("../evento-1", "<e/>", caminho);
  EXPECT_EQ(fs::path(caminho).filename(), "__evento-1.xml");
  EXPECT_EQ(fs::path(caminho).parent_path(), fs::path(PathWithDelim(c.Cfg().Arquivos().GetPathEvento())).parent_path());
  EXPECT_FALSE(fs::exists(caminho));

  // The provider already exists, so this shows that the switch is read at each save and not fixed
  // at creation.
  c.Cfg().Arquivos().Salvar = true;
  p->ConfigGeral().FormatoArqEvento = tfaTxt;
  // The declaration is dropped, since it would name an encoding the text file no longer has, and
  // the two UTF-8 bytes of the letter become the single byte E3.
  p->SalvarXmlCancelamento("canc/../../1", "<?xml version=\"1.0\"?><Canc>ã</Canc>", caminho);
  EXPECT_EQ(fs::path(caminho).filename().string().find('/'), std::string::npos);
  EXPECT_EQ(fs::path(caminho).extension(), ".txt");
  ASSERT_TRUE(fs::exists(caminho));
  EXPECT_EQ(testsupport::ReadFile(caminho), "<Canc>\xE3</Canc>");  // Windows-1252

  // An XML proof keeps its UTF-8 bytes: it holds signed documents.
  p->ConfigGeral().FormatoArqEvento = tfaXml;
  p->SalvarXmlCancelamento("canc-2", "<Canc>\xC3\xA3</Canc>", caminho);
  EXPECT_EQ(testsupport::ReadFile(caminho), "<Canc>\xC3\xA3</Canc>");
}

// A saved document holds the bytes of its format as they travel: JSON (sent as UTF-8)
// in UTF-8, the text layouts in Windows-1252.
TEST(ProviderArquivos, RpsNFSeAndCancellationFilesHoldTheBytesOfTheirFormat) {
  testsupport::TempDir dir;
  TVexaNFSeX c;
  c.Configuracoes().Arquivos().SetPathSalvar(dir.path().string());
  c.Configuracoes().Arquivos().Salvar = true;
  auto p = TVexaNFSeXProvider::Criar<teste::TVexaNFSeProviderBethaTeste>(&c);
  // Hex escapes keep the bytes independent of the source file's encoding. An escape runs on over
  // hex digits, so it ends here just because "o" is not one; a following "a" to "f" would be
  // swallowed.
  const std::string utf8 = "Instala\xC3\xA7\xC3\xA3o", ansi = "Instala\xE7\xE3o";
  // All tuples in the list must deduce to one type: format, const char pointer, string. That is
  // why the extension is wrapped in std::string before it is joined below.
  for (const auto& [formato, extensao, bytes] : {std::tuple{tfaJson, ".json", utf8}, std::tuple{tfaTxt, ".txt", ansi}}) {
    SCOPED_TRACE(extensao);
    p->ConfigGeral().FormatoArqRecibo = formato;
    p->ConfigGeral().FormatoArqNota = formato;
    p->ConfigGeral().FormatoArqEvento = formato;
    // A new note for each format, because saving rewrites NomeArqRps.
    TNotaFiscal nota(&c);
    nota.XmlRps = "{\"Descricao\":\"" + utf8 + "\"}";
    // The name goes in as "1-rps.xml" and is replaced by the one really written, "1-rps.json" in
    // the first round and "1-rps.txt" in the second.
    nota.NomeArqRps = (dir / "1-rps.xml").string();
    p->SalvarXmlRps(nota);
    EXPECT_EQ(nota.NomeArqRps, (dir / (std::string("1-rps") + extensao)).string());
    EXPECT_EQ(testsupport::ReadFile(nota.NomeArqRps), "{\"Descricao\":\"" + bytes + "\"}");

    const std::string nfse = p->SalvarXmlNfse("7", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Nfse>" + utf8 + "</Nfse>");
    EXPECT_EQ(testsupport::ReadFile(nfse), "<Nfse>" + bytes + "</Nfse>");

    std::string caminho;
    p->SalvarXmlCancelamento("canc-7", "<Canc>" + utf8 + "</Canc>", caminho);
    EXPECT_EQ(testsupport::ReadFile(caminho), "<Canc>" + bytes + "</Canc>");
  }
}

TEST_F(ProviderComponente, PdfIsWrittenEvenWithoutTheSaveSwitch) {
  auto p = TVexaNFSeXProvider::Criar<teste::TVexaNFSeProviderBethaTeste>(&c);
  c.Cfg().Arquivos().Salvar = false;
  // The length is given because the content holds a zero byte: 8 characters, the zero and "x" make
  // 10. Without it the string would end after "%PDF-1.4", and a save that cuts at the zero would
  // go unnoticed.
  const std::string nome = p->SalvarPDFNfse("123", std::string("%PDF-1.4\0x", 10));
  EXPECT_EQ(fs::path(nome).filename(), "123-nfse.pdf");
  EXPECT_EQ(testsupport::ReadFile(nome), std::string("%PDF-1.4\0x", 10));
}

// Components of one process share one parsed catalogue: the component's own catalogue,
// the municipality selection and the provider's addresses all use the object parsed
// from the external file, until the file changes.
TEST(CatalogoDoProcesso, ComponentsShareTheCatalogueOfTheirSource) {
  testsupport::TempDir dir;
  const auto arquivo = dir / "servicos.ini";
  auto Catalogo = [&](const std::string& Endereco) {
    testsupport::WriteFile(arquivo, "[9999901]\r\nNome=Cidade Teste\r\nUF=SP\r\nProvedor=Betha\r\nVersao=2.02\r\n"
                                    "ProRecepcionar=" + Endereco + "\r\n");
  };
  // The file is named before the municipality code, so that the lookup reads this catalogue. Each
  // component then asks for its own provider.
  auto Selecionar = [&](TVexaNFSeX& c) {
    c.Configuracoes().Arquivos().SetIniServicos(arquivo.string());
    c.Configuracoes().Geral().SetCodigoMunicipio(9999901);
    return c.Provider();
  };
  Catalogo("https://primeiro/ws");
  TVexaNFSeX a, b;
  auto pa = Selecionar(a);
  auto pb = Selecionar(b);
  ASSERT_NE(pa, nullptr);
  ASSERT_NE(pb, nullptr);
  EXPECT_TRUE(a.Configuracoes().WebServices().Params.empty());  // nothing copied into the lines
  // Addresses are compared, not contents: two equal catalogues parsed separately would fail here.
  EXPECT_EQ(&a.IniParams(), &b.IniParams());
  EXPECT_EQ(a.Configuracoes().Geral().PIniParams().get(), &a.IniParams());
  EXPECT_EQ(b.Configuracoes().Geral().PIniParams().get(), &a.IniParams());
  EXPECT_EQ(CatalogoDaConfiguracao(b.Configuracoes()).get(), &a.IniParams());
  EXPECT_EQ(pb->ConfigWebServices().Producao().Recepcionar, "https://primeiro/ws");

  // A changed file is read again by the next component; the first keeps what it read.
  Catalogo("https://segundo/ws");
  // Both writes can fall within one step of the file system's clock. Moving the time one second
  // ahead makes the change visible to a comparison of times.
  std::filesystem::last_write_time(arquivo, std::filesystem::last_write_time(arquivo) + std::chrono::seconds(1));
  TVexaNFSeX c;
  auto pc = Selecionar(c);
  ASSERT_NE(pc, nullptr);
  EXPECT_NE(&c.IniParams(), &a.IniParams());
  EXPECT_EQ(pc->ConfigWebServices().Producao().Recepcionar, "https://segundo/ws");
  // The first component still reads the old address, so a new parse must make a new object and
  // leave the one in use untouched.
  EXPECT_EQ(a.IniParams().ReadString("9999901", "ProRecepcionar"), "https://primeiro/ws");
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
