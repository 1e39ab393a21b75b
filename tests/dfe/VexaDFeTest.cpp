/*
 * Runs the TVexaDFe component through its main jobs: choosing schema files by version, saving XML,
 * reporting failures, looking up service addresses in an INI catalogue, and composing e-mail. Each
 * test builds a fresh component, points its configuration at a temporary folder or at catalogue
 * lines, then checks return values and in-out arguments. The lookup tests share one catalogue
 * text, loaded by a fixture. Failures are compared by their message text, so rewording a message
 * in the component breaks tests here. Small subclasses stand in for the mail sender and for
 * descendants that override the factory methods.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "TestSupport.hpp"
#include "VexaDFe.hpp"
#include "VexaIniFile.hpp"
#include "VexaMailBase.hpp"
#include "VexaStreams.hpp"
#include "VexaUtil.Strings.hpp"

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Catches EVexaDFeException alone; any other exception escapes and fails the calling test. The
// fixed text returned when nothing is raised makes a comparison with an expected message fail
// readably.
std::string MensagemDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const EVexaDFeException& e) {
    return e.Message();
  }
  return "(nenhuma exceção)";
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Schema files

TEST(VexaDFe, SchemaVersionHelpers) {
  TVexaDFe dfe;
  EXPECT_EQ(dfe.VersaoSchemaDoubleToString(2.04), "2.04");
  // Two decimals even for whole numbers, the form schema file names carry; zero and negative
  // versions give an empty text.
  EXPECT_EQ(dfe.VersaoSchemaDoubleToString(3), "3.00");
  EXPECT_EQ(dfe.VersaoSchemaDoubleToString(0), "");
  EXPECT_EQ(dfe.VersaoSchemaDoubleToString(-1), "");
  EXPECT_DOUBLE_EQ(dfe.VersaoSchemaStringToDouble("2.04"), 2.04);
  // A comma is accepted as the decimal separator, and text that is no number gives 0 instead of
  // raising.
  EXPECT_DOUBLE_EQ(dfe.VersaoSchemaStringToDouble("2,04"), 2.04);
  EXPECT_DOUBLE_EQ(dfe.VersaoSchemaStringToDouble(""), 0);
  EXPECT_DOUBLE_EQ(dfe.VersaoSchemaStringToDouble("abc"), 0);
  EXPECT_EQ(dfe.ExtrairVersaoNomeArquivoSchema("servico_enviar_lote_v2.04.xsd"), "2.04");
  EXPECT_EQ(dfe.ExtrairVersaoNomeArquivoSchema("nfse_v1.00"), "1.00");
  EXPECT_EQ(dfe.ExtrairVersaoNomeArquivoSchema("nfse.xsd"), "");
}

TEST(VexaDFe, AchaArquivoSchemaChoosesTheNearestLowerVersion) {
  TempDir dir;
  // The "outro" and ".txt" entries are decoys at version 2.01: a request for 2.01 must skip both
  // and settle on 2.00.
  for (const char* n : {"nfse_v2.00.xsd", "nfse_v2.02.xsd", "nfse.xsd", "NFSE_v1.50.xsd", "outro_v2.01.xsd",
                        "nfse_v2.01.txt"})
    WriteFile(dir / n, "<xs:schema/>");
  TVexaDFe dfe;
  dfe.Configuracoes().Arquivos().SetPathSchemas(dir.str());
  const std::string pasta = dir.str() + "/";

  struct Caso {
    double pedida;
    const char* arquivo;
    double achada;
  } casos[] = {
      {2.02, "nfse_v2.02.xsd", 2.02}, {2.01, "nfse_v2.00.xsd", 2.00}, {3.00, "nfse_v2.02.xsd", 2.02},
      {1.00, "", 0},  // the upper-case name does not count as the same schema
      {0, "nfse.xsd", 0},
  };
  for (const Caso& c : casos) {
    // The version is an in-out argument: asking for 2.01 returns the 2.00 file and leaves 2.00 in
    // v, while 1.00, with nothing at or below it, returns no path and sets v to 0.
    double v = c.pedida;
    const std::string r = dfe.AchaArquivoSchema("nfse", v);
    // An empty name in the table means that no path at all is expected, so the folder is not put
    // in front of it.
    EXPECT_EQ(r, *c.arquivo ? pasta + c.arquivo : std::string()) << c.pedida;
    EXPECT_DOUBLE_EQ(v, c.achada) << c.pedida;
  }
  // The exact name is found without regard to case.
  double v = 1.5;
  EXPECT_EQ(dfe.AchaArquivoSchema("nfse", v), pasta + "NFSE_v1.50.xsd");
  EXPECT_DOUBLE_EQ(v, 1.5);
  // An empty name does nothing.
  v = 2;
  EXPECT_EQ(dfe.AchaArquivoSchema("", v), "");
  // Unlike the failed search for 1.00 above, which reset the version to 0, an empty name leaves it
  // as passed.
  EXPECT_DOUBLE_EQ(v, 2);

  // A new folder is read again; an empty one is an error naming it.
  TempDir vazia;
  dfe.Configuracoes().Arquivos().SetPathSchemas(vazia.str());
  v = 2;
  // A folder with no files raises, whereas a folder that has files but no match only returns an
  // empty path.
  EXPECT_EQ(MensagemDe([&] { dfe.AchaArquivoSchema("nfse", v); }),
            "Nenhum arquivo de Schema encontrado na pasta: \r\n" + vazia.str() + "/");
}

// ---------------------------------------------------------------------------------------
// Saving

TEST(VexaDFe, GravarWritesUtf8WithTheDeclarationRules) {
  TempDir dir;
  TVexaDFe dfe;
  // Neither "Docs" nor "sub" exists yet, so saving has to create both levels.
  dfe.Configuracoes().Arquivos().SetPathSalvar((dir / "Docs" / "sub").string());
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

  // Bare name without a folder: into PathSalvar, created.
  EXPECT_TRUE(dfe.Gravar("a.xml", "<a>ção</a>"));
  EXPECT_EQ(ReadFile(dir / "Docs" / "sub" / "a.xml"), decl + "<a>ção</a>");
  struct stat st{};
  ASSERT_EQ(::stat((dir / "Docs" / "sub" / "a.xml").c_str(), &st), 0);
  // The mask keeps the permission bits: the saved document can be read and written by its owner
  // alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Already declaring UTF-8: unchanged apart from the "<-><->" marks.
  const std::string utf8 = "<?xml version=\"1.0\" encoding=\"utf-8\"?><b>x<-><-></b>";
  // The third argument replaces PathSalvar, so this file lands directly in the temporary folder.
  EXPECT_TRUE(dfe.Gravar("b.xml", utf8, dir.str()));
  EXPECT_EQ(ReadFile(dir / "b.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?><b>x</b>");

  // Full name wins over aPath; another declaration is replaced by the UTF-8 one.
  const std::string full = (dir / "outra" / "c.xml").string();
  // The text is already UTF-8 in memory whatever its declaration says, so only the declaration
  // changes and the "ç" keeps its bytes. The missing folder "outra" is created here too.
  EXPECT_TRUE(dfe.Gravar(full, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><c>ç</c>", "/nao/usar", false));
  EXPECT_EQ(ReadFile(full), decl + "<c>ç</c>");

  // Replaces an existing file.
  EXPECT_TRUE(dfe.Gravar(full, "<d/>"));
  // The new text is shorter than the old one, which shows that nothing of the former content
  // remains after it.
  EXPECT_EQ(ReadFile(full), decl + "<d/>");
}

TEST(VexaDFe, GravarFailuresGoToTheLogHook) {
  TempDir dir;
  TVexaDFe dfe;
  std::vector<std::string> log;
  // Captured by reference, so the same hook can first decline failures and later in the test
  // declare them handled.
  bool tratar = false;
  dfe.OnGerarLog = [&](const std::string& linha, bool& Tratado) {
    log.push_back(linha);
    Tratado = tratar;
  };

  EXPECT_EQ(MensagemDe([&] { dfe.Gravar(dir.str() + "/", "<a/>"); }), "Nome de arquivo não informado");
  // An assertion that stops the test, because the next line reads log[0].
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "ERRO: Nome de arquivo não informado");

  // A foreign failure (the folder is a file) becomes "Erro ao salvar." + its message.
  WriteFile(dir / "arquivo", "x");
  const std::string msg = MensagemDe([&] { dfe.Gravar("x.xml", "<a/>", (dir / "arquivo").string()); });
  // Only the beginning is compared, since the rest is the text of the underlying failure. The hook
  // must receive exactly what the exception carries, after "ERRO: ".
  EXPECT_EQ(msg.rfind("Erro ao salvar.\r\n", 0), 0u) << msg;
  EXPECT_EQ(log.back(), "ERRO: " + msg);

  // Handled by the hook: false instead of raising.
  tratar = true;
  EXPECT_FALSE(dfe.Gravar("", "<a/>", dir.str()));
  EXPECT_FALSE(dfe.Gravar("x.xml", "<a/>", (dir / "arquivo").string()));
}

TEST(VexaDFe, GerarExceptionAndFazerLog) {
  TVexaDFe dfe;
  // Starts as true to show that FazerLog itself resets it to false when no hook is assigned.
  bool Tratado = true;
  dfe.FazerLog("sem gancho", Tratado);
  EXPECT_FALSE(Tratado);

  std::vector<std::string> log;
  dfe.OnGerarLog = [&](const std::string& linha, bool&) { log.push_back(linha); };
  // An empty line never reaches the hook, which is why the list checked further down begins with
  // "ERRO: falhou".
  dfe.FazerLog("", Tratado);
  EXPECT_TRUE(log.empty());

  const std::runtime_error erro("falhou");
  // With an empty context the inner message stands alone; otherwise the two are joined by CR LF.
  EXPECT_EQ(MensagemDe([&] { dfe.GerarException("", &erro); }), "falhou");
  EXPECT_EQ(MensagemDe([&] { dfe.GerarException("Contexto", &erro); }), "Contexto\r\nfalhou");
  EXPECT_EQ(MensagemDe([&] { dfe.GerarException("Só isso"); }), "Só isso");
  EXPECT_EQ(log, (std::vector<std::string>{"ERRO: falhou", "ERRO: Contexto\r\nfalhou", "ERRO: Só isso"}));

  dfe.OnGerarLog = [](const std::string&, bool& T) { T = true; };
  // Once the hook marks the failure as handled, GerarException returns normally, so code placed
  // after such a call does run.
  EXPECT_NO_THROW(dfe.GerarException("tratada"));
}

// ---------------------------------------------------------------------------------------
// Versioned service lookup

namespace {

// Section names join model, UF and environment (H or P), and keys may end in a version. WSDL and
// SoapAction name further sections searched for the same service, and Usar redirects to another
// section. RJ redirects once and PR twice, MG forms a loop closed in lower case, BA points at a
// section that does not exist, and AM lacks the requested service.
const char* kCatalogo = R"([NFe_SP_H]
Status_1.00=https://sp/status1
Status_2.00=https://sp/status2
Status=https://sp/status
Consulta=https://sp/consulta
WSDL=WSDL_SP
SoapAction=SOAP_SP

[WSDL_SP]
Status_1.00=wsdl-status-1
Status_2.00=wsdl-status-2

[SOAP_SP]
Status_1.00=acao-status-1
Status_2.00=acao-status-2

[NFe_RJ_H]
Usar=NFe_SVRS_H

[NFe_SVRS_H]
Status_4.00=https://svrs/status4

[NFe_MG_H]
Usar=NFe_MG_X

[NFe_MG_X]
Usar=nfe_mg_h

[NFe_PR_H]
Usar=NFe_PR

[NFe_PR]
Usar=PR

[PR]
Status=https://pr/status

[NFe_BA_H]
Usar=NFe_NADA_H

[NFe_AM_H]
Outro=1
)";

struct TDFeCatalogo : public ::testing::Test {
  TVexaDFe dfe;
  void SetUp() override {
    // This name appears as the file name in the error messages checked below.
    dfe.Configuracoes().WebServices().ResourceName = "Catalogo";
    dfe.Configuracoes().WebServices().Params = SplitLines(kCatalogo);
  }
};

}  // namespace

TEST_F(TDFeCatalogo, VersionedKeysPickTheHighestNotAboveTheRequest) {
  struct Caso {
    double pedida;
    const char* url;
    double achada;
  } casos[] = {
      {1.00, "https://sp/status1", 1.00}, {1.50, "https://sp/status1", 1.00}, {2.00, "https://sp/status2", 2.00},
      {3.00, "https://sp/status2", 2.00}, {0.50, "https://sp/status", 0.50},  {0, "https://sp/status", 0},
  };
  for (const Caso& c : casos) {
    // Overwritten with the version of the key used: 1.50 finds Status_1.00 and becomes 1.00. A
    // request of 0.50 is below every versioned key, so the plain Status key answers and 0.50
    // stays.
    double v = c.pedida;
    std::string url, servico, acao;
    dfe.LerServicoDeParams("NFe", "SP", taHomologacao, "Status", v, url, servico, acao);
    EXPECT_EQ(url, c.url) << c.pedida;
    EXPECT_DOUBLE_EQ(v, c.achada) << c.pedida;
    // The two shortcuts each return one result of the full lookup and must agree with it for the
    // same request.
    EXPECT_EQ(dfe.LerURLDeParams("NFe", "SP", taHomologacao, "Status", c.pedida), c.url);
    EXPECT_DOUBLE_EQ(dfe.LerVersaoDeParams("NFe", "SP", taHomologacao, "Status", c.pedida), c.achada);
  }

  double v = 1.5;
  std::string url, servico, acao;
  dfe.LerServicoDeParams("NFe", "SP", taHomologacao, "Status", v, url, servico, acao);
  // Found by following the WSDL key to WSDL_SP and picking a versioned key there by the same rule
  // as for the address.
  EXPECT_EQ(servico, "wsdl-status-1");
  EXPECT_EQ(acao, "acao-status-1");

  // Key lookup by itself: a missing section changes nothing.
  v = 2;
  dfe.LerServicoChaveDeParams("NaoHa", "Status", v, url);
  // url still held the address from the lookup above, so the empty text shows that the output is
  // cleared; the version alone is left as it was.
  EXPECT_EQ(url, "");
  EXPECT_DOUBLE_EQ(v, 2);
  // Key names match without regard to case. Here a key without a version sets v to 0, while the
  // full lookup above keeps the requested version.
  dfe.LerDeParams("NFe_SP_H", "consulta", v, servico);
  EXPECT_EQ(servico, "https://sp/consulta");
  EXPECT_DOUBLE_EQ(v, 0);
}

TEST_F(TDFeCatalogo, UsarRedirectsAndCircularChainsFail) {
  EXPECT_EQ(dfe.LerURLDeParams("NFe", "RJ", taHomologacao, "Status", 4), "https://svrs/status4");
  // The version rule also applies after a redirect: 4.5 settles on Status_4.00 in the section that
  // RJ points to.
  EXPECT_DOUBLE_EQ(dfe.LerVersaoDeParams("NFe", "RJ", taHomologacao, "Status", 4.5), 4.0);

  // A section whose name contains a visited one's ("NFe_PR" inside ";NFe_PR_H", "PR"
  // inside both) is no loop.
  EXPECT_EQ(dfe.LerURLDeParams("NFe", "PR", taHomologacao, "Status", 1), "https://pr/status");

  // Visited sections are compared without regard to case, so "nfe_mg_h" counts as the starting
  // NFe_MG_H; the message keeps the spelling of the redirect.
  EXPECT_EQ(MensagemDe([&] { dfe.LerURLDeParams("NFe", "MG", taHomologacao, "Status", 1); }),
            "Redirecionamento circular detectado: Sessão \"nfe_mg_h\" no arquivo \"Catalogo\"");
  // The message names the missing target of the redirect, not the section that led there.
  EXPECT_EQ(MensagemDe([&] { dfe.LerURLDeParams("NFe", "BA", taHomologacao, "Status", 1); }),
            "Sessão \"NFe_NADA_H\", não encontrada no arquivo \"Catalogo\"");
  EXPECT_EQ(MensagemDe([&] { dfe.LerURLDeParams("NFe", "AM", taHomologacao, "Status", 1); }),
            "URL para o serviço \"Status\" não encontrada na sessão \"NFe_AM_H\" no arquivo \"Catalogo\"");
  EXPECT_EQ(MensagemDe([&] { dfe.LerURLDeParams("NFe", "SP", taProducao, "Status", 1); }),
            "Sessão \"NFe_SP_P\", não encontrada no arquivo \"Catalogo\"");
  EXPECT_EQ(MensagemDe([&] { dfe.LerURLDeParams("", "SP", taHomologacao, "Status", 1); }),
            "ModeloDFe não pode ser vazio");
  EXPECT_EQ(MensagemDe([&] { dfe.LerURLDeParams("NFe", "", taHomologacao, "Status", 1); }), "UF não pode ser vazia");
}

TEST_F(TDFeCatalogo, LerParamsIniLoadsOnceUnlessForced) {
  dfe.LerParamsIni(true);
  EXPECT_TRUE(dfe.IniParams().SectionExists("NFe_SP_H"));
  dfe.Configuracoes().WebServices().Params = {"[Novo]", "Status=x"};
  // With true, a catalogue that is already loaded is kept, even though Params now holds other
  // lines.
  dfe.LerParamsIni(true);
  EXPECT_FALSE(dfe.IniParams().SectionExists("Novo"));
  // With false the catalogue is loaded again and replaced, not merged: the old sections are gone.
  dfe.LerParamsIni(false);
  EXPECT_TRUE(dfe.IniParams().SectionExists("Novo"));
  EXPECT_FALSE(dfe.IniParams().SectionExists("NFe_SP_H"));
}

TEST(VexaDFe, LerParamsIniReadsTheSourceOnlyOnce) {
  TempDir dir;
  TVexaDFe dfe;
  dfe.Configuracoes().Arquivos().SetIniServicos((dir / "servicos.ini").string());
  WriteFile(dir / "servicos.ini", "[NFe_SP_H]\nStatus=primeira\n");
  EXPECT_EQ(dfe.LerURLDeParams("NFe", "SP", taHomologacao, "Status", 0), "primeira");
  WriteFile(dir / "servicos.ini", "[NFe_SP_H]\nStatus=segunda\n");
  // Emptying Params leaves the rewritten file as the source of the forced reload, yet until that
  // reload lookups still answer "primeira".
  dfe.Configuracoes().WebServices().Params.clear();
  dfe.LerParamsIni(true);
  EXPECT_EQ(dfe.LerURLDeParams("NFe", "SP", taHomologacao, "Status", 0), "primeira");
  dfe.LerParamsIni(false);
  EXPECT_EQ(dfe.LerURLDeParams("NFe", "SP", taHomologacao, "Status", 0), "segunda");
}

namespace {
// A component whose services have schemas.
class TDFeComSchemas : public TVexaDFe {
public:
  // Maps "Status" to "status", the name that status_v1.10.xsd begins with, so the service lookup
  // also consults the schema folder.
  std::string NomeServicoToNomeSchema(const std::string& NomeServico) override { return LowerCase(NomeServico); }
};
}  // namespace

TEST(VexaDFe, ServiceVersionFollowsTheSchemaFound) {
  TempDir dir;
  WriteFile(dir / "status_v1.10.xsd", "<x/>");
  TDFeComSchemas dfe;
  dfe.Configuracoes().Arquivos().SetPathSchemas(dir.str());
  dfe.Configuracoes().WebServices().Params = SplitLines(kCatalogo);
  // The address comes from the 1.00 key, the version from the nearest schema.
  double v = 1.5;
  std::string url;
  dfe.LerServicoDeParams("NFe", "SP", taHomologacao, "Status", v, url);
  EXPECT_EQ(url, "https://sp/status1");
  // The schema search starts from the requested 1.5, not from the key's 1.00: 1.10 lies above 1.00
  // and could not have been chosen otherwise.
  EXPECT_DOUBLE_EQ(v, 1.10);
}

// ---------------------------------------------------------------------------------------
// E-mail and links

namespace {
class TMailGravado : public TVexaMailBase {
public:
  int Envios = 0;
  bool EmThread = false;
  // Records the call instead of sending, so the composed message stays in the object for
  // inspection.
  void Send(bool UseThreadNow) override {
    ++Envios;
    EmThread = UseThreadNow;
  }
};
}  // namespace

TEST(VexaDFe, EnviarEmailComposesTheMessage) {
  TempDir dir;
  WriteFile(dir / "anexo.pdf", "%PDF");
  TVexaDFe dfe;
  EXPECT_EQ(MensagemDe([&] { dfe.EnviarEmail("a@b.c", "x"); }), "Componente VexaMail não associado");

  TMailGravado mail;
  // Leftovers of an earlier message: the subject must be replaced and the old CC must not appear
  // in the list checked below.
  mail.Subject = "antigo";
  mail.AddCC("velho@x.y");
  dfe.SetMAIL(&mail);
  const std::vector<std::string> corpo{"<p>Olá</p>", "<b>Nota</b> anexa"};
  const std::vector<std::string> anexos{(dir / "anexo.pdf").string()};
  const std::vector<std::string> cc{"c1@x.y;c2@x.y"}, bcc{"b@x.y"}, resp{"r@x.y"};
  TMemoryStream xml("<NFSe/>");
  // Moved off the start on purpose: the attachment must still hold the whole stream, not just what
  // follows position 3.
  xml.SetPosition(3);
  dfe.EnviarEmail("p1@x.y; p2@x.y", "Assunto", &corpo, &cc, &anexos, &xml, "nota.xml", &resp, &bcc);

  EXPECT_EQ(mail.Envios, 1);
  EXPECT_FALSE(mail.EmThread);
  EXPECT_EQ(mail.Subject, "Assunto");
  // Entries are kept as written; the addresses are read from them when the message is built.
  EXPECT_EQ(mail.MIMEMess.Header.ToList, (std::vector<std::string>{"p1@x.y", " p2@x.y"}));
  // One entry holding two addresses is split at the semicolon into two.
  EXPECT_EQ(mail.MIMEMess.Header.CCList, (std::vector<std::string>{"c1@x.y", "c2@x.y"}));
  EXPECT_EQ(mail.BCC, std::vector<std::string>{"b@x.y"});
  EXPECT_EQ(mail.ReplyTo, std::vector<std::string>{"r@x.y"});
  EXPECT_EQ(mail.Body, corpo);
  // The plain-text alternative is derived from the HTML body line by line, with the tags removed.
  EXPECT_EQ(mail.AltBody, (std::vector<std::string>{"Olá", "Nota anexa"}));
  ASSERT_EQ(mail.Attachments.Count(), 2);
  // The stream comes first in the list and the files follow it, described by their bare name
  // without the folder.
  EXPECT_EQ(mail.Attachments[0]->Description, "nota.xml");
  EXPECT_EQ(mail.Attachments[0]->FileName, "nota.xml");
  EXPECT_EQ(mail.Attachments[0]->Stream().DataString(), "<NFSe/>");
  EXPECT_EQ(mail.Attachments[0]->Disposition, TMailAttachmentDisposition::adAttachment);
  EXPECT_EQ(mail.Attachments[1]->Description, "anexo.pdf");
  EXPECT_EQ(mail.Attachments[1]->Stream().DataString(), "%PDF");

  // The component's UseThread decides how it is sent.
  mail.UseThread = true;
  dfe.EnviarEmail("p@x.y", "A");
  EXPECT_TRUE(mail.EmThread);
  // Attachments of the previous message are dropped even when the new call passes none.
  EXPECT_EQ(mail.Attachments.Count(), 0);

  // A missing attachment file raises before anything is sent.
  const std::vector<std::string> ruins{(dir / "nao.pdf").string()};
  // Caught as Exception here, not through MensagemDe, which handles EVexaDFeException alone.
  try {
    dfe.EnviarEmail("p@x.y", "A", nullptr, nullptr, &ruins);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Add Attachment: File not Exists.");
  }
  EXPECT_EQ(mail.Envios, 2);
  EXPECT_THROW(mail.AddAttachment(static_cast<TStream*>(nullptr), "x"), Exception);
}

TEST(VexaDFe, FreeingTheLinkedMailClearsTheLink) {
  TVexaDFe dfe;
  {
    TMailGravado mail;
    dfe.SetMAIL(&mail);
    EXPECT_EQ(dfe.MAIL(), &mail);
  }
  // The mail object is destroyed first and must clear the pointer held by the component, or MAIL()
  // would return a dangling address.
  EXPECT_EQ(dfe.MAIL(), nullptr);

  // The component going first leaves the mail component with no dangling link.
  TMailGravado mail;
  {
    TVexaDFe outro;
    outro.SetMAIL(&mail);
    TMailGravado segundo;
    // Locals are destroyed in reverse order, so segundo goes before outro. Linking back to mail
    // must therefore have undone the link with segundo.
    outro.SetMAIL(&segundo);
    outro.SetMAIL(&mail);
  }
  dfe.SetMAIL(&mail);
  dfe.SetMAIL(nullptr);
  EXPECT_EQ(dfe.MAIL(), nullptr);
}

TEST(VexaDFe, ConstructionFillsTheFacade) {
  TVexaDFe dfe;
  TConfiguracoes& c = dfe.Configuracoes();
  EXPECT_EQ(c.Owner(), &dfe);
  EXPECT_EQ(dfe.SSL().TimeOut, c.WebServices().TimeOut());
  c.Certificados().SetNumeroSerie("ab 12");
  // The serial number is normalised (blank removed, letters in upper case) and passed on to the
  // SSL object at once.
  EXPECT_EQ(dfe.SSL().NumeroSerie(), "AB12");
  bool chamado = false;
  dfe.SetOnAntesDeAssinar([&](std::string&, const std::string&, const std::string&, const std::string&,
                              const std::string&, const std::string&) { chamado = true; });
  // Setting the handler on the component also installs it in the SSL object; this stops the test
  // if it is empty.
  ASSERT_TRUE(static_cast<bool>(dfe.SSL().AntesDeAssinar));
  std::string s;
  dfe.OnAntesDeAssinar()(s, "", "", "", "", "");
  EXPECT_TRUE(chamado);
}

namespace {
// A descendant bringing its own configuration classes, as the NFS-e component does.
class TWebServicesProprio : public TWebServicesConf {
public:
  // The resource name decides both the default external file name and which embedded catalogue is
  // loaded.
  explicit TWebServicesProprio(TConfiguracoes& c) : TWebServicesConf(c) { ResourceName = "VexaNFSeXServicos"; }
};
class TConfiguracoesProprias : public TConfiguracoes {
public:
  using TConfiguracoes::TConfiguracoes;

protected:
  std::unique_ptr<TWebServicesConf> CreateWebServicesConf() override {
    return std::make_unique<TWebServicesProprio>(*this);
  }
};
class TDFeProprio : public TVexaDFe {
protected:
  // A virtual call made in a base constructor would not reach this override, so the base has to
  // create its configuration after construction.
  std::unique_ptr<TConfiguracoes> CreateConfiguracoes() override {
    return std::make_unique<TConfiguracoesProprias>(this, "NFSe");
  }
};
}  // namespace

TEST(VexaDFe, DescendantsBringTheirOwnConfiguration) {
  TempDir dir;
  TDFeProprio dfe;
  TConfiguracoes& c = dfe.Configuracoes();
  EXPECT_NE(dynamic_cast<TConfiguracoesProprias*>(&c), nullptr);
  EXPECT_EQ(c.SessaoIni(), "NFSe");
  // The external file name follows the descendant's resource name; without the file
  // the embedded catalogue of that name is loaded.
  EXPECT_EQ(c.Arquivos().IniServicos().substr(c.Arquivos().IniServicos().rfind('/') + 1), "VexaNFSeXServicos.ini");
  c.Arquivos().SetIniServicos((dir / "nao-existe.ini").string());
  // The external file named above does not exist, so the load falls back to the embedded
  // catalogue.
  dfe.LerParamsIni(true);
  EXPECT_TRUE(dfe.IniParams().SectionExists("3550308"));
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
