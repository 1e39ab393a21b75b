#include "VexaNFSeXCatalogo.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "TestSupport.hpp"
#include "VexaBase.hpp"
#include "VexaNFSeXConversao.hpp"
#include "VexaResources.hpp"

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;

namespace {

// A small catalogue in Windows-1252 with every line-end form and the cases the
// reading rules care about.
std::string Fixture() {
  std::string t;
  t += "; Catálogo de teste\r\n";  // this source is UTF-8; the comment is never read
  t += "Antes=linha antes da primeira secao\r\n";
  t += "[Betha]\r\n";
  t += "ProRecepcionar=https://betha.example/prod\r\n";
  t += "ProConsultarLote=https://betha.example/prod/lote\r\n";
  t += "HomRecepcionar=https://betha.example/hom\n";
  t += "ProLinkURL=https://betha.example/link?c=%CodVerif%\n";
  t += "ProNameSpace=http://ns.betha.example\r";
  t += "HomXMLNameSpace=http://xml.betha.example\r";
  t += "Params=NaoDividir100:\r\n";
  t += "\r\n";
  t += "[PadraoNacional]\r\n";
  t += "ProRecepcionar=https://nacional.example/prod\r\n";
  t += "HomRecepcionar=https://nacional.example/hom\r\n";
  t += "ProLinkURL=https://nacional.example/link/%CodVerif%\r\n";
  t += "\r\n";
  // Municipality without its own reception address: its ConsultarLote does not count.
  t += "[1000001]\r\n";
  t += "Nome=Sem Endereco\r\n";
  t += "UF=SC\r\n";
  t += "Provedor =Betha\r\n";
  t += "Versao=2.02\r\n";
  t += "ProConsultarLote=https://propria.example/lote\r\n";
  t += "\r\n";
  // Municipality with its own production addresses; keys in other letter cases, a
  // repeated key, trailing blanks, a key present but empty, a comment among keys.
  t += "[1000002]\r\n";
  t += "Nome=Com Endereco\r\n";
  t += "UF=PR\r\n";
  t += "Provedor=BETHA\r\n";
  t += "Versao=2.2\r\n";
  t += "  ProRecepcionar = https://propria.example/prod   \r\n";
  t += "; 01/02/2024 endereco atualizado\r\n";
  t += "ProCancelarNFSe=\r\n";
  t += "ProLinkUrl=https://propria.example/link\r\n";
  t += "PRORECEPCIONAR=https://repetida.example/ignorada\r\n";
  t += "ProConsultarNFSe=https://propria.example/consulta?a=1&b=2\r\n";
  t += "Params=Assinar:AssRpsGerarNFSe,AssCancelarNFSe\r\n";
  t += "SemIgual\r\n";
  t += "\r\n";
  // "*" as reception address: present, so no fall-back.
  t += "[1000003]\r\n";
  t += "Nome=Estrela\r\n";
  t += "Provedor=Betha\r\n";
  t += "ProRecepcionar=*\r\n";
  t += "ProGerarNFSe=https://propria.example/gerar\r\n";
  t += "\r\n";
  // Repeated heading (other letter case is the same name): ignored up to the next one.
  t += "[ 1000002 ]\r\n";
  t += "Nome=Repetida\r\n";
  t += "HomRecepcionar=https://repetida.example/hom\r\n";
  t += "\r\n";
  t += "[1000004]\r\n";
  t += "Nome=S\xe3o Jos\xe9 d'Oeste\r\n";
  t += "UF=SP\r\n";
  t += "Provedor=\r\n";
  t += "\r\n";
  t += "[1000005]\r\n";
  t += "Nome=Grafia Errada\r\n";
  t += "Provedor=Betja\r\n";
  t += "\r\n";
  t += "[1000006]\r\n";
  t += "Nome=Nacional\r\n";
  t += "Provedor=PadraoNacional\r\n";
  t += "ProRecepcionar=https://propria.example/ignorada\r\n";
  t += "ProLinkURL=https://propria.example/link-ignorado\r\n";
  t += "ProNameSpace=http://ns.propria.example\r\n";
  t += "[1000007]\r\n";
  t += "Nome=Sem Secao De Provedor\r\n";
  t += "Provedor=Ginfes\r\n";
  return t;
}

TMunicipioCatalogo Resolver(const TCatalogoNFSe& c, int64_t codigo, bool nacional = false) {
  TMunicipioCatalogo m;
  ResolverMunicipio(c, codigo, nacional ? lnfsPadraoNacionalv1 : lnfsProvedor, m);
  return m;
}

TServicosCatalogo Servicos(const TCatalogoNFSe& c, int64_t codigo) {
  TMunicipioCatalogo m = Resolver(c, codigo);
  return LerServicosCatalogo(c, m.CodIBGE, m.xProvedor, m.Provedor);
}

std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EVexaNFSeException& e) {
    return e.what();
  }
  return "(no EVexaNFSeException)";
}

}  // namespace

TEST(CatalogoNFSe, ReadingRules) {
  TCatalogoNFSe c(Fixture());
  EXPECT_FALSE(c.ValueExists("", "Antes"));
  EXPECT_EQ(c.ReadString("1000001", "Provedor"), "Betha");           // "Provedor =Betha"
  EXPECT_EQ(c.ReadString("1000002", "prorecepcionar"), "https://propria.example/prod");
  EXPECT_EQ(c.ReadString("1000002", "ProLinkURL"), "https://propria.example/link");
  EXPECT_EQ(c.ReadString("1000002", "Nome"), "Com Endereco");        // repeated section ignored
  EXPECT_FALSE(c.ValueExists("1000002", "HomRecepcionar"));
  EXPECT_EQ(c.ReadString("1000002", "ProConsultarNFSe"), "https://propria.example/consulta?a=1&b=2");
  EXPECT_FALSE(c.ValueExists("1000002", "SemIgual"));
  EXPECT_TRUE(c.ValueExists("1000002", "ProCancelarNFSe"));
  EXPECT_EQ(c.ReadString("1000002", "ProCancelarNFSe", "def"), "");
  EXPECT_EQ(c.ReadString("1000002", "Ausente", "def"), "def");
  EXPECT_EQ(c.ReadString("9999999", "Nome", "def"), "def");
  EXPECT_EQ(c.ReadString("1000004", "Nome"), "São José d'Oeste");   // decoded from Windows-1252
  // Lines ended by LF alone and by CR alone are lines too.
  EXPECT_EQ(c.ReadString("betha", "HomRecepcionar"), "https://betha.example/hom");
  EXPECT_EQ(c.ReadString("Betha", "ProNameSpace"), "http://ns.betha.example");
  EXPECT_EQ(c.ReadString("Betha", "Params"), "NaoDividir100:");
  EXPECT_EQ(c.SectionCount(), 9);
  EXPECT_EQ(c.Sections().front(), "Betha");
}

TEST(CatalogoNFSe, ResolvesProviderAndVersion) {
  auto c = TCatalogoNFSe::Obter(Fixture());
  TMunicipioCatalogo m = Resolver(*c, 1000001);
  EXPECT_EQ(m.CodIBGE, "1000001");
  EXPECT_EQ(m.xMunicipio, "Sem Endereco");
  EXPECT_EQ(m.xUF, "SC");
  EXPECT_EQ(m.xProvedor, "Betha");
  EXPECT_EQ(m.Provedor, proBetha);
  EXPECT_EQ(m.Versao, ve202);

  // An unknown version gives 1.00 and a warning naming the text.
  std::vector<std::string> log;
  TMunicipioCatalogo m2;
  ResolverMunicipio(*c, 1000002, lnfsProvedor, m2, [&](const std::string& s) { log.push_back(s); });
  EXPECT_EQ(m2.Provedor, proBetha);
  EXPECT_EQ(m2.xProvedor, "BETHA");
  EXPECT_EQ(m2.Versao, ve100);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("\"2.2\""), std::string::npos) << log[0];
  EXPECT_NE(log[0].find("1000002"), std::string::npos) << log[0];

  // An absent Versao is 1.00 without a warning.
  log.clear();
  TMunicipioCatalogo m3;
  ResolverMunicipio(*c, 1000003, lnfsProvedor, m3, [&](const std::string& s) { log.push_back(s); });
  EXPECT_EQ(m3.Versao, ve100);
  EXPECT_TRUE(log.empty());
}

TEST(CatalogoNFSe, ErrorTexts) {
  TCatalogoNFSe c(Fixture());
  EXPECT_EQ(MessageOf([&] { Resolver(c, 1000004); }),
            "CodIBGE/Município: [1000004/São José d'Oeste] não está associado a nenhum Provedor.");
  // A section that is there names the provider it gives.
  EXPECT_EQ(MessageOf([&] { Resolver(c, 1000005); }),
            "Código do Município [1000005] não Encontrado. A seção [1000005] diz Provedor=Betja, que não é o nome de "
            "um provedor.");
  EXPECT_EQ(MessageOf([&] { Resolver(c, 9999999); }), "Código do Município [9999999] não Encontrado.");

  // A failure leaves what was read up to that step.
  TMunicipioCatalogo m;
  m.Provedor = proIPM;
  EXPECT_THROW(ResolverMunicipio(c, 1000004, lnfsProvedor, m), EVexaNFSeException);
  EXPECT_EQ(m.xMunicipio, "São José d'Oeste");
  EXPECT_EQ(m.xUF, "SP");
  EXPECT_EQ(m.Provedor, proIPM);

  // Under the national layout neither message is raised.
  for (int64_t codigo : {1000004, 1000005, 9999999}) {
    TMunicipioCatalogo n = Resolver(c, codigo, true);
    EXPECT_EQ(n.Provedor, proPadraoNacional);
    EXPECT_EQ(n.xProvedor, "PadraoNacional");
    EXPECT_EQ(n.Versao, kVersaoPadraoNacional);
  }
}

// The version of the national route: the municipality's when the catalogue gives it the
// national provider, else the national section's, else the standard's current one (1.01);
// under the national layout the version of the municipality's own provider does not count.
TEST(CatalogoNFSe, VersionOfTheNationalRoute) {
  struct Caso {
    const char* Nome;
    const char *Provedor, *VersaoMunicipio, *VersaoNacional;
    bool LeiauteNacional;
    TVersaoNFSe Esperada;
  } casos[] = {
      {"national municipality, nothing named", "PadraoNacional", "", "", false, ve101},
      {"national municipality naming 1.00", "PadraoNacional", "1.00", "1.01", false, ve100},
      {"national section naming 1.00", "PadraoNacional", "", "1.00", false, ve100},
      {"unknown text", "PadraoNacional", "x.y", "", false, ve101},
      {"national layout over a Betha municipality", "Betha", "2.02", "", true, ve101},
      {"national layout, national section naming 1.00", "Betha", "2.02", "1.00", true, ve100},
      {"national layout over a national municipality", "PadraoNacional", "1.00", "", true, ve100},
      {"a Betha municipality without version", "Betha", "", "1.01", false, ve100},
      {"a Betha municipality", "Betha", "2.02", "1.01", false, ve202},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.Nome);
    std::string t = "[PadraoNacional]\r\n";
    if (*k.VersaoNacional) t += std::string("Versao=") + k.VersaoNacional + "\r\n";
    t += std::string("[1000010]\r\nNome=Teste\r\nUF=SC\r\nProvedor=") + k.Provedor + "\r\n";
    if (*k.VersaoMunicipio) t += std::string("Versao=") + k.VersaoMunicipio + "\r\n";
    TCatalogoNFSe c(t);
    std::vector<std::string> avisos;
    TMunicipioCatalogo m;
    ResolverMunicipio(c, 1000010, k.LeiauteNacional ? lnfsPadraoNacionalv1 : lnfsProvedor, m,
                      [&](const std::string& a) { avisos.push_back(a); });
    EXPECT_EQ(m.Versao, k.Esperada);
    EXPECT_EQ(avisos.size(), std::string(k.VersaoMunicipio) == "x.y" ? 1u : 0u);
  }
}

TEST(CatalogoNFSe, AddressesFallBackToTheProviderSection) {
  auto c = TCatalogoNFSe::Obter(Fixture());

  // No own reception address: every production address comes from [Betha],
  // ConsultarLote included, and the others default to its reception address.
  TServicosCatalogo s1 = Servicos(*c, 1000001);
  EXPECT_EQ(s1.Producao.Get("Recepcionar"), "https://betha.example/prod");
  EXPECT_EQ(s1.Producao.Get("ConsultarLote"), "https://betha.example/prod/lote");
  EXPECT_EQ(s1.Producao.Get("CancelarNFSe"), "https://betha.example/prod");
  EXPECT_EQ(s1.Producao.Get("ObterDANFSE"), "https://betha.example/prod");
  EXPECT_EQ(s1.Homologacao.Get("Recepcionar"), "https://betha.example/hom");
  EXPECT_EQ(s1.Homologacao.Get("GerarNFSe"), "https://betha.example/hom");
  EXPECT_EQ(s1.Producao.LinkURL, "https://betha.example/link?c=%CodVerif%");
  EXPECT_EQ(s1.Producao.NameSpace, "http://ns.betha.example");
  EXPECT_EQ(s1.Homologacao.XMLNameSpace, "http://xml.betha.example");
  EXPECT_EQ(s1.Homologacao.NameSpace, "");
  EXPECT_EQ(s1.Params, "NaoDividir100:");

  // Own production reception: own addresses, a key present but empty stays empty;
  // homologation still from the provider; own link and Params win.
  TServicosCatalogo s2 = Servicos(*c, 1000002);
  EXPECT_EQ(s2.Producao.Get("Recepcionar"), "https://propria.example/prod");
  EXPECT_EQ(s2.Producao.Get("ConsultarLote"), "https://propria.example/prod");
  EXPECT_EQ(s2.Producao.Get("CancelarNFSe"), "");
  EXPECT_EQ(s2.Producao.Get("ConsultarNFSe"), "https://propria.example/consulta?a=1&b=2");
  EXPECT_EQ(s2.Homologacao.Get("Recepcionar"), "https://betha.example/hom");
  EXPECT_EQ(s2.Producao.LinkURL, "https://propria.example/link");
  EXPECT_EQ(s2.Producao.NameSpace, "http://ns.betha.example");
  EXPECT_EQ(s2.Params, "Assinar:AssRpsGerarNFSe,AssCancelarNFSe");

  // "*" stops the fall-back and becomes the default of the unlisted operations.
  TServicosCatalogo s3 = Servicos(*c, 1000003);
  EXPECT_EQ(s3.Producao.Get("Recepcionar"), "*");
  EXPECT_EQ(s3.Producao.Get("GerarNFSe"), "https://propria.example/gerar");
  EXPECT_EQ(s3.Producao.Get("ConsultarSituacao"), "*");
  EXPECT_EQ(s3.Producao.Get("consultarlote"), "*");
  EXPECT_EQ(s3.Producao.Get("NaoExiste"), "");

  // The national standard takes addresses and links from its section even when the
  // municipality lists its own; namespaces only when the municipality has none.
  TServicosCatalogo s6 = Servicos(*c, 1000006);
  EXPECT_EQ(s6.Producao.Get("Recepcionar"), "https://nacional.example/prod");
  EXPECT_EQ(s6.Producao.LinkURL, "https://nacional.example/link/%CodVerif%");
  EXPECT_EQ(s6.Producao.NameSpace, "http://ns.propria.example");
  EXPECT_EQ(s6.Homologacao.Get("ConsultarDFe"), "https://nacional.example/hom");

  // A provider without a section yields empty values.
  TServicosCatalogo s7 = Servicos(*c, 1000007);
  EXPECT_EQ(s7.Producao.Get("Recepcionar"), "");
  EXPECT_EQ(s7.Params, "");
}

TEST(CatalogoNFSe, ParsedIndexIsSharedPerText) {
  const std::string text = Fixture();
  auto a = TCatalogoNFSe::Obter(text);
  auto b = TCatalogoNFSe::Obter(std::string(text));  // equal text, other buffer
  EXPECT_EQ(a.get(), b.get());
  auto other = TCatalogoNFSe::Obter(text + "[2000001]\r\nNome=Outro\r\n");
  EXPECT_NE(a.get(), other.get());
  EXPECT_TRUE(other->SectionExists("2000001"));
  EXPECT_FALSE(a->SectionExists("2000001"));
}

TEST(CatalogoNFSe, ChoosingTheText) {
  testsupport::TempDir dir;
  const std::string embedded(FindResource(kCatalogoNFSeResourceName));
  ASSERT_FALSE(embedded.empty());

  EXPECT_EQ(TextoCatalogoNFSe("[1]\r\nNome=X\r\n", (dir / "x.ini").string()), "[1]\r\nNome=X\r\n");

  const auto file = dir / "VexaNFSeXServicos.ini";
  testsupport::WriteFile(file, "[1]\r\nNome=Arquivo\r\n");
  EXPECT_EQ(TextoCatalogoNFSe("", "  " + file.string() + "  "), "[1]\r\nNome=Arquivo\r\n");

  // Only an absent file gives the embedded catalogue: an empty one or a folder is refused.
  testsupport::WriteFile(file, "");
  EXPECT_THROW(TextoCatalogoNFSe("", file.string()), EVexaDFeException);
  EXPECT_THROW(TextoCatalogoNFSe("", dir.str()), EVexaDFeException);
  EXPECT_EQ(TextoCatalogoNFSe("", (dir / "ausente.ini").string()), embedded);
  EXPECT_EQ(TextoCatalogoNFSe("", ""), embedded);
  EXPECT_EQ(TextoCatalogoNFSe("", "", "SemRecurso"), "");
}

// A municipality the catalogue does not list names the catalogue that was searched: the
// installation's file, or the embedded one and the file that would have replaced it.
TEST(CatalogoNFSe, NotFoundNamesTheCatalogueSearched) {
  testsupport::TempDir dir;
  const auto file = dir / "VexaNFSeXServicos.ini";
  testsupport::WriteFile(file, "\xEF\xBB\xBF[5103403]\r\nNome=Cuiaba\r\nProvedor=ISSNet\r\n");
  auto resolver = [](const TCatalogoNFSe& c, int64_t ACodigo) {
    return testsupport::MessageOf<EVexaNFSeException>([&] {
      TMunicipioCatalogo m;
      ResolverMunicipio(c, ACodigo, lnfsProvedor, m);
    });
  };
  // The first section of a file with a UTF-8 mark is there.
  TMunicipioCatalogo m;
  ResolverMunicipio(*CatalogoNFSe({}, file.string()), 5103403, lnfsProvedor, m);
  EXPECT_EQ(m.Provedor, proISSNet);
  EXPECT_EQ(resolver(*CatalogoNFSe({}, file.string()), 5103404),
            "Código do Município [5103404] não Encontrado. Procurado no catálogo da instalação " + file.string() + ".");
  const auto ausente = dir / "ausente.ini";
  EXPECT_EQ(resolver(*CatalogoNFSe({}, ausente.string()), 9999999),
            "Código do Município [9999999] não Encontrado. Procurado no catálogo embutido no programa (não existe o "
            "arquivo " + ausente.string() + ", que o substituiria).");
}

// The guide tells an installation to copy the embedded catalogue and edit its copy: the
// copy, as it is, is read as an installation's catalogue, with every section.
TEST(CatalogoNFSe, TheEmbeddedCatalogueCopiedIsAnInstallationsCatalogue) {
  testsupport::TempDir dir;
  const auto file = dir / "VexaNFSeXServicos.ini";
  testsupport::WriteFile(file, std::string(FindResource(kCatalogoNFSeResourceName)));
  std::shared_ptr<const TCatalogoNFSe> copia;
  ASSERT_NO_THROW(copia = CatalogoNFSe({}, file.string()));
  const auto embutido = CatalogoNFSe({}, "");
  EXPECT_EQ(copia->Sections(), embutido->Sections());
  EXPECT_EQ(copia->ReadString("5103403", "ProRecepcionar"), embutido->ReadString("5103403", "ProRecepcionar"));
}

// A misspelt section or key of an installation's catalogue is refused, with the catalogue's
// other faults, before any municipality is looked up: an address under a key the emitter
// does not read would be left out in silence (the operation's address then taken from
// another key, or missing later). The message names the line and what the catalogue
// knows; a key in other letters is the same key.
TEST(CatalogoNFSe, AMisspeltSectionOrKeyOfTheInstallationsCatalogueIsRefused) {
  testsupport::TempDir dir;
  const auto file = dir / "VexaNFSeXServicos.ini";
  testsupport::WriteFile(file, "[5103403]\nNome=Cuiaba\nProvedor=ISSNet\nPROrecepcionar=https://a/b\n"
                               "HomRecepcionr=https://a/c\n[ISSNet]\nhomnamespace=http://x\n[ISSNett]\nX=1\n"
                               "[PadraoNacional]\nVersao=1.01\n[5103404]\nCNPJ=1\n");
  const std::string m = testsupport::MessageOf<EVexaDFeException>([&] { CatalogoNFSe({}, file.string()); });
  EXPECT_EQ(m.rfind("Não foi possível usar o catálogo da instalação " + file.string() +
                        ": 3 linhas não podem ser usadas como estão escritas:\n"
                        "- linha 5 (\"HomRecepcionr=https://a/c\"): o emissor não lê a chave HomRecepcionr na seção "
                        "[5103403]: as chaves de uma seção do catálogo são Nome, UF, Provedor, Versao, Params e, com Pro "
                        "(produção) ou Hom (homologação) na frente, Recepcionar, ConsultarSituacao, ",
                    0),
            0u)
      << m;
  EXPECT_NE(m.find(", ObterDANFSE, LinkURL, NameSpace, XMLNameSpace e SoapAction (confira como ela se escreve, ou "
                   "apague a linha);\n- linha 8 (\"[ISSNett]\"): o emissor não lê a seção [ISSNett]: uma seção do "
                   "catálogo é a de um município, pelo código IBGE dele ([5103403]), ou a de um provedor, pelo nome "
                   "dele ([ISSNet], [PadraoNacional]) (confira como ela se escreve, ou apague a seção e as linhas "
                   "dela);\n- linha 13 (\"CNPJ=1\"): o emissor não lê a chave CNPJ na seção [5103404]"),
            std::string::npos)
      << m;
  EXPECT_EQ(testsupport::MessageOf<EVexaDFeException>([&] { TextoCatalogoNFSe("", file.string()); }), m);
  EXPECT_EQ(ChaveDesconhecidaDoCatalogo("5103403", "proConsultarNFSeRps"), "");
  EXPECT_EQ(ChaveDesconhecidaDoCatalogo("PadraoNacional", ""), "");
}

TEST(CatalogoNFSe, EmbeddedCatalogue) {
  auto c = TCatalogoNFSe::Obter(FindResource(kCatalogoNFSeResourceName));
  int municipios = 0;
  std::set<std::string> ufs;
  for (const std::string& s : c->Sections()) {
    if (s.size() == 7 && s.find_first_not_of("0123456789") == std::string::npos) {
      ++municipios;
      const std::string nome = c->ReadString(s, "Nome");
      EXPECT_FALSE(nome.empty()) << s;
      for (unsigned char ch : nome) ASSERT_LT(ch, 0x80) << s << " " << nome;  // accents removed
      ufs.insert(c->ReadString(s, "UF"));
      const std::string prov = c->ReadString(s, "Provedor");
      if (!prov.empty()) {
        EXPECT_NE(StrToProvedor(prov), proNenhum) << s << " " << prov;
      }
    } else {
      EXPECT_NE(StrToProvedor(s), proNenhum) << "provider section " << s;
    }
  }
  EXPECT_EQ(municipios, 5571);
  EXPECT_EQ(ufs.size(), 27u);
  EXPECT_EQ(c->ReadString("4106902", "Nome"), "Curitiba");
  EXPECT_EQ(c->ReadString("3550308", "UF"), "SP");

  // The national layout resolves every code through [PadraoNacional].
  TMunicipioCatalogo n;
  ResolverMunicipio(*c, 4106902, lnfsPadraoNacionalv1, n);
  TServicosCatalogo sn = LerServicosCatalogo(*c, n.CodIBGE, n.xProvedor, n.Provedor);
  EXPECT_EQ(sn.Producao.Get("Recepcionar").rfind("https://", 0), 0u);
  EXPECT_FALSE(sn.Homologacao.Get("ConsultarDFe").empty());
}

TEST(CatalogoNFSe, EmbeddedCatalogueAgreesWithTheMunicipalityList) {
  QV_REQUIRE_SHARED("data/municipios.csv");
  auto c = TCatalogoNFSe::Obter(FindResource(kCatalogoNFSeResourceName));
  std::ifstream in(testsupport::SharedDir() / "data" / "municipios.csv");
  std::string line;
  std::getline(in, line);
  int n = 0;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const std::string ibge = line.substr(0, line.find(','));
    const std::string uf = line.substr(ibge.size() + 1, 2);
    ASSERT_TRUE(c->SectionExists(ibge)) << ibge;
    EXPECT_EQ(c->ReadString(ibge, "UF"), uf) << ibge;
    ++n;
  }
  EXPECT_EQ(n, 5571);
}

TEST(CatalogoNFSe, EmbeddedProviderSectionsServeTheirMunicipalities) {
  auto c = TCatalogoNFSe::Obter(FindResource(kCatalogoNFSeResourceName));
  // Cruzeiro do Sul (AC) is served by Betha 2.02 and has no address of its own: the
  // [Betha] section gives them.
  TMunicipioCatalogo m;
  ResolverMunicipio(*c, 1200203, lnfsProvedor, m);
  EXPECT_EQ(m.Provedor, proBetha);
  EXPECT_EQ(m.Versao, ve202);
  EXPECT_FALSE(c->ValueExists("1200203", "ProRecepcionar"));
  TServicosCatalogo s = LerServicosCatalogo(*c, m.CodIBGE, m.xProvedor, m.Provedor);
  EXPECT_EQ(s.Producao.Get("Recepcionar"), "http://e-gov.betha.com.br/e-nota-contribuinte-ws/nfseWS");
  EXPECT_EQ(s.Homologacao.Get("Recepcionar"), "http://e-gov.betha.com.br/e-nota-contribuinte-test-ws/nfseWS");
}

TEST(CatalogoNFSe, CommittedCatalogueIsWhatTheGeneratorWrites) {
  QV_REQUIRE_SHARED("data/providers-public.csv");
  testsupport::TempDir dir;
  const auto out = dir / "VexaNFSeXServicos.ini";
  const auto src = testsupport::SourceDir();
  std::string output;
  const std::string cmd = testsupport::PythonShell() + " '" + (src / "tools" / "gen_catalogo_municipios.py").string() +
                          "' --data '" + (testsupport::SharedDir() / "data").string() + "' --out '" + out.string() + "'";
  ASSERT_EQ(testsupport::RunCommand(cmd, &output), 0) << output;
  EXPECT_TRUE(testsupport::ReadFile(out) ==
              testsupport::ReadFile(src / "resources" / "data" / "VexaNFSeXServicos.ini"))
      << "resources/data/VexaNFSeXServicos.ini differs from the generator's output: run the generator";
}

// The generator over a few rows of its own: the version table of the families whose
// providers depend on the layout fills a row that gives none (and only such a row), and
// addresses that are not absolute http:// or https:// URLs are left out.
TEST(CatalogoNFSe, GeneratorVersionDefaultsAndRelativeAddresses) {
  QV_REQUIRE_SHARED("data/provider-families.md");
  testsupport::TempDir dir;
  const auto dados = dir / "data";
  std::filesystem::create_directories(dados);
  std::filesystem::copy_file(testsupport::SharedDir() / "data" / "provider-families.md",
                             dados / "provider-families.md");
  testsupport::WriteFile(dados / "municipios.csv",
                         "ibge,uf,tom,nome\n3130101,MG,4563,Igarape\n3550605,SP,7115,Sao Roque\n"
                         "4114807,PR,7661,Marialva\n3105905,MG,4265,Barroso\n");
  const std::string colunas =
      "ibge,city,uf,provider_family,family_norm,version,prod_url,hom_url,namespace,family_source_repo,"
      "family_source_commit,url_source_repo,url_source_path,url_commit,n_source_rows,other_families_in_older_sources\n";
  testsupport::WriteFile(
      dados / "providers-public.csv",
      colunas +
          "3130101,Igarape,MG,GOVDIGITAL,GOVDIGITAL,,https://ws.gd.teste/ws,https://hom.gd.teste/ws,,r,c,r,p,c,1,\n"
          "3550605,Sao Roque,SP,GOVDIGITAL,GOVDIGITAL,2.01,https://ws.gd.teste/sr,,,r,c,r,p,c,1,\n"
          "4114807,Marialva,PR,ELOTECH,ELOTECH,2.03,/nfseService,https://hom.elotech.teste/nfse,,r,c,r,p,c,1,\n"
          "3105905,Barroso,MG,SH3,SH3,,ftp://barroso.teste/soap/,https://homologa.barroso.teste/soap/,,r,c,r,p,c,1,\n");
  const auto out = dir / "cat.ini";
  std::string output;
  ASSERT_EQ(testsupport::RunCommand(testsupport::PythonShell() + " '" +
                                        (testsupport::SourceDir() / "tools" / "gen_catalogo_municipios.py").string() +
                                        "' --data '" + dados.string() + "' --out '" + out.string() + "'",
                                    &output),
            0)
      << output;
  const std::string ini = testsupport::ReadFile(out);
  auto secao = [&](const std::string& ibge) {
    const size_t i = ini.find("[" + ibge + "]");
    if (i == std::string::npos) return std::string("<ausente>");
    std::string r = ini.substr(i, ini.find("\r\n\r\n", i) - i);
    while (r.ends_with("\r\n")) r.resize(r.size() - 2);
    return r;
  };
  EXPECT_EQ(secao("3130101"),
            "[3130101]\r\nNome=Igarape\r\nUF=MG\r\nProvedor=GovDigital\r\nVersao=2.00\r\n"
            "ProRecepcionar=https://ws.gd.teste/ws\r\nHomRecepcionar=https://hom.gd.teste/ws");
  EXPECT_EQ(secao("3550605"),
            "[3550605]\r\nNome=Sao Roque\r\nUF=SP\r\nProvedor=GovDigital\r\nVersao=2.01\r\n"
            "ProRecepcionar=https://ws.gd.teste/sr");
  EXPECT_EQ(secao("4114807"), "[4114807]\r\nNome=Marialva\r\nUF=PR\r\nProvedor=EloTech\r\nVersao=2.03\r\n"
                              "HomRecepcionar=https://hom.elotech.teste/nfse");
  // A family outside the table keeps no version.
  EXPECT_EQ(secao("3105905"), "[3105905]\r\nNome=Barroso\r\nUF=MG\r\nProvedor=SH3\r\n"
                              "HomRecepcionar=https://homologa.barroso.teste/soap/");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
