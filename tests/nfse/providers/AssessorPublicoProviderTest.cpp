// The AssessorPublico provider over the recording transport: the configuration and the
// factory, the Nfse.Execute envelopes of the four operations, the password digest and its
// masking, escaping of values and of the whole request, the request checks, the canned
// answers of each operation, and the embedded catalogue.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "AssessorPublico.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using W = TVexaNFSeXWebserviceAssessorPublico;

// MD5 of "senha" (the scene's password) and of "Segredo#1".
constexpr const char* kMD5Senha = "e8d95a51f3af4a3b134bf6bb680a213a";
constexpr const char* kMD5Segredo = "448edecfe9bf5ad3f8ee9d1ba410171b";
// The start tag as InicioEnvelope must return it, compared character by character. The namespace
// bound to the nfse prefix is the value that Novo puts in the parameters, so the two have to
// change together.
constexpr const char* kEnvelope =
    "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:nfse=\"nfse\">";

// The environment matters to the expectations: it selects the address the requests go to and which
// of the two namespace keys is read, ProNameSpace or HomNameSpace.
OpcoesCenario Opcoes(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "AssessorPublico";
  o.Producao = Producao;
  return o;
}

// The family's scene: the test municipality with the namespace of the family's
// catalogue section unless told otherwise.
std::unique_ptr<Cenario> Novo(const OpcoesCenario& o = Opcoes(), bool ComNameSpace = true) {
  // With ComNameSpace false both the namespace lines and the choice of the test municipality are
  // skipped, and an operation then ends in the error that names the missing key.
  auto s = std::make_unique<Cenario>(o);
  if (ComNameSpace) {
    auto& linhas = s->c.Configuracoes().WebServices().Params;
    // Both environments get the same namespace, so one expected envelope serves the production and
    // the homologation runs.
    linhas.push_back("ProNameSpace=nfse");
    linhas.push_back("HomNameSpace=nfse");
    s->c.Configuracoes().Geral().SetCodigoMunicipio(kMunicipioTeste);
  }
  return s;
}

// Throws instead of returning null, so a wrong provider fails the test at once with a message
// rather than at a later dereference. The reference is borrowed from the scene's component and
// must not outlive the scene.
TVexaNFSeProviderAssessorPublico& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderAssessorPublico*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor AssessorPublico");
  return *p;
}

// The service's answer: "Mensagem" (already in the form the service sends) in the
// operation's response element.
std::string Resposta(const std::string& Mensagem) {
  // Mensagem is inserted as it is. A caller that wants a document carried as text passes it
  // through EscaparTextoXml first; one that passes raw tags gets real child elements, which
  // inherit the default namespace declared here.
  return "<Nfse.ExecuteResponse xmlns=\"nfse\"><Mensagem>" + Mensagem + "</Mensagem></Nfse.ExecuteResponse>";
}

// A returned NFS-e.
std::string NotaRetornada(const std::string& Cod, const std::string& Sequencia, const std::string& Rps) {
  // The element names mislead: SEQUENCIA is read back as the RPS number and RPS as the
  // verification code. With ("2024000123", "15", "AB12") the invoice gets number 2024000123, RPS
  // 15 and code AB12. The arguments are not escaped, so they must be free of markup characters.
  return "<NOTA><COD>" + Cod + "</COD><SEQUENCIA>" + Sequencia + "</SEQUENCIA><RPS>" + Rps +
         "</RPS><LOTE>1</LOTE><SITCOD>1</SITCOD><DATA>05/03/2024</DATA><HORA>10:30:00</HORA>"
         "<PRESTCPFCNPJ>11222333000181</PRESTCPFCNPJ><TOMNOMERAZAO>Cliente</TOMNOMERAZAO>"
         "<VALORTOTALSERVICOS>100.00</VALORTOTALSERVICOS></NOTA>";
}

// Each message is escaped here once as element text. When a caller sends the result as text it
// escapes the whole again, so an "&" in a message becomes "&amp;" and then "&amp;amp;", and the
// reader has to undo both levels. An empty list gives an NFSE element with nothing in it.
std::string Inconsistencias(const std::vector<std::string>& Erros) {
  std::string r = "<NFSE>";
  for (const std::string& e : Erros) r += "<INCONSISTENCIA><ERRO>" + EscaparTextoXml(e) + "</ERRO></INCONSISTENCIA>";
  return r + "</NFSE>";
}

// The request carried in Webxml, as the service reads it.
std::string Webxml(const std::string& Envelope) { return TextoEm(Envelope, {"Body", "Nfse.Execute", "Webxml"}); }

// Turns the errors of any operation's response into plain items, so that a test compares the whole
// list, order included, and an unexpected extra error fails it too.
std::vector<Item> Erros(const TNFSeWebserviceResponse& r) { return Itens(r.Erros()); }

// The defaults make a request that passes the checks; a test blanks one argument to provoke one
// refusal. Zero stands for an RPS number not given.
void Cancelar(Cenario& s, int NumeroRps = 15, const std::string& Lote = "77",
              const std::string& Motivo = "Erro de digitacao") {
  TInfCancelamento inf;
  // Fixed on purpose of the scene: the cancellation request identifies the invoice by lot and RPS
  // number, and this number does not appear in the expected body.
  inf.NumeroNFSe = "2024000123";
  inf.NumeroRps = NumeroRps;
  inf.NumeroLote = Lote;
  inf.MotCancelamento = Motivo;
  s.c.CancelarNFSe(inf);
}

// Queries by number with just the initial number filled in. The request needs the lot as well, and
// carries the NFS-e number in SEQUENCIA, the element that holds the RPS number in a cancellation.
void ConsultarNFSe(Cenario& s, const std::string& Lote = "77", const std::string& Numero = "2024000123") {
  TInfConsultaNFSe inf;
  inf.tpConsulta = tcPorNumero;
  inf.NumeroLote = Lote;
  inf.NumeroIniNFSe = Numero;
  s.c.ConsultarNFSeGenerico(inf);
}

}  // namespace

TEST(AssessorPublico, FactoryAndConfiguration) {
  // Every layout version of the catalogue is this family's one layout.
  for (const char* versao : {"", "1.00", "2.01"}) {
    // The version has to be in the options before Novo builds the scene from them. The empty
    // string covers a configuration with no version.
    OpcoesCenario o = Opcoes();
    o.Versao = versao;
    auto s = Novo(o);
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderAssessorPublico*>(s->c.Provider().get()), nullptr) << versao;
  }
  auto s = Novo();
  TVexaNFSeProviderAssessorPublico& p = Provedor(*s);
  const TConfigGeral& g = p.GetConfigGeral();
  EXPECT_EQ(g.Layout, loProprio);
  EXPECT_FALSE(g.UseCertificateHTTP);
  EXPECT_EQ(g.ModoEnvio, meLoteAssincrono);
  EXPECT_TRUE(g.DetalharServico);
  EXPECT_EQ(g.QuebradeLinha, "\r\n");
  EXPECT_FALSE(g.Autenticacao().RequerCertificado);
  EXPECT_TRUE(g.Autenticacao().RequerLogin);
  // What is offered matches the four operations tested below. Synchronous sending and the query by
  // RPS are checked as absent, so enabling them by accident shows up here.
  const auto& sv = g.ServicosDisponibilizados();
  EXPECT_TRUE(sv.EnviarLoteAssincrono);
  EXPECT_TRUE(sv.ConsultarLote);
  EXPECT_TRUE(sv.ConsultarNfse);
  EXPECT_TRUE(sv.CancelarNfse);
  EXPECT_FALSE(sv.EnviarLoteSincrono);
  EXPECT_FALSE(sv.ConsultarRps);
  EXPECT_TRUE(g.Particularidades().PermiteMaisDeUmServico);
  EXPECT_FALSE(g.ConsultaSitLote);
  EXPECT_TRUE(g.ConsultaLote);
  // The lot query identifies the lot by its number and not by the protocol, which is why an empty
  // lot number is refused even when a protocol is given.
  EXPECT_TRUE(p.GetConfigMsgDados().UsarNumLoteConsLote);
  // The documents carry no namespace of their own: the lot starts with a bare NFSE tag, and the
  // nfse namespace belongs to the envelope around it.
  EXPECT_EQ(p.GetConfigMsgDados().LoteRps().xmlns, "");
  EXPECT_EQ(p.GetConfigMsgDados().XmlRps().xmlns, "");
  EXPECT_FALSE(p.GetConfigSchemas().Validar);
  // No document is signed, which agrees with the configuration not requiring a certificate.
  const TConfigAssinar& a = p.GetConfigAssinar();
  EXPECT_FALSE(a.Rps);
  EXPECT_FALSE(a.LoteRps);
  EXPECT_FALSE(a.CancelarNFSe);
}

TEST(AssessorPublico, SendEnvelopeAndLot) {
  // Both environments run the same checks, because the address and the namespace are configured
  // separately for each.
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao ? "producao" : "homologacao");
    auto s = Novo(Opcoes(producao));
    s->Responder(Resposta("  2024000777 "));
    // The competence comes from the first RPS only.
    s->NovaNota("10").DataEmissao = EncodeDateTime(2024, 3, 5, 9, 0, 0);
    // A different month and year from the first RPS. Taking the competence from the last one would
    // give 12 and 2025 in the header instead of the expected 03 and 2024.
    s->NovaNota("11").DataEmissao = EncodeDateTime(2025, 12, 20, 9, 0, 0);
    s->c.Emitir("77", meLoteAssincrono, false);
    const TNFSeEmiteResponse& e = s->c.WebService().Emite();
    // The first error is read just when there is one, so the failure message itself cannot index
    // an empty list.
    ASSERT_TRUE(e.Sucesso) << (e.Erros().Count() ? e.Erros().Items(0).Descricao : "");
    // The protocol without the blanks around it.
    EXPECT_EQ(e.Protocolo, "2024000777");

    const TDFeHttpTeste::Requisicao& req = s->Ultima();
    EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
    EXPECT_EQ(req.MimeType, "text/xml");
    EXPECT_EQ(req.Header("SOAPAction"), "nfseaction/ANFSE.Execute");
    EXPECT_EQ(InicioEnvelope(req.Body), kEnvelope);
    EXPECT_NE(req.Body.find("<soapenv:Header/>"), std::string::npos);
    const std::string corpo = CorpoSoap(req.Body);
    // rfind with position 0 tests for a prefix: it gives 0 on a match at the start and npos
    // otherwise. The order of the elements is thus fixed as operation, user, password digest,
    // request, with the request escaped as text rather than nested as elements.
    EXPECT_EQ(corpo.rfind(std::string("<nfse:Nfse.Execute><nfse:Operacao>1</nfse:Operacao><nfse:Usuario>usuario"
                                      "</nfse:Usuario><nfse:Senha>") +
                              kMD5Senha + "</nfse:Senha><nfse:Webxml>&lt;NFSE&gt;",
                          0),
              0u)
        << corpo;
    const std::string senha = TextoEm(req.Body, {"Body", "Nfse.Execute", "Senha"});
    // The digest must be 32 hexadecimal digits in lower case; the same digits in upper case would
    // fail here.
    EXPECT_TRUE(std::regex_match(senha, std::regex("[0-9a-f]{32}"))) << senha;

    // The request as the service reads it: the lot document, no blanks between elements.
    const std::string lote = Webxml(req.Body);
    // Reading the element's text removes one level of escaping. Equality with the document kept in
    // the response shows that the request was escaped exactly once on its way into the envelope.
    EXPECT_EQ(lote, e.ArquivoEnvio);
    EXPECT_EQ(lote.rfind("<NFSE><IDENTIFICACAO><MESCOMP>03</MESCOMP><ANOCOMP>2024</ANOCOMP><INSCRICAO>12345"
                         "</INSCRICAO><VERSAO>1.00</VERSAO></IDENTIFICACAO><NOTAS><NOTA><LOTE>77</LOTE>"
                         "<SEQUENCIA>10</SEQUENCIA><DATAEMISSAO>05/03/2024</DATAEMISSAO>",
                         0),
              0u)
        << lote;
    EXPECT_FALSE(std::regex_search(lote, std::regex(">\\s+<"))) << lote;
    // The second invoice follows the first directly, repeats the lot number and keeps its own
    // emission date, although the competence in the header is that of the first.
    EXPECT_NE(lote.find("</NOTA><NOTA><LOTE>77</LOTE><SEQUENCIA>11</SEQUENCIA><DATAEMISSAO>20/12/2025"),
              std::string::npos);
    // The three closing tags have 7, 8 and 7 characters, 22 in all, so this compares the very end
    // of the document and leaves no room for a trailing line break.
    EXPECT_EQ(lote.substr(lote.size() - 22), "</NOTA></NOTAS></NFSE>");
  }
}

TEST(AssessorPublico, GoldenBodiesOfQueriesAndCancellation) {
  // Builds the complete expected body, so the comparison also catches extra elements and changes
  // of order. The operation codes in use are 1 for sending, 2 for cancelling, 3 for the lot query
  // and 4 for the NFS-e query; the document is escaped because Webxml carries it as text.
  auto corpo = [](const char* Operacao, const std::string& Documento) {
    return std::string("<nfse:Nfse.Execute><nfse:Operacao>") + Operacao +
           "</nfse:Operacao><nfse:Usuario>usuario</nfse:Usuario><nfse:Senha>" + kMD5Senha +
           "</nfse:Senha><nfse:Webxml>" + EscaparTextoXml(Documento) + "</nfse:Webxml></nfse:Nfse.Execute>";
  };
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao ? "producao" : "homologacao");
    auto s = Novo(Opcoes(producao));
    // One canned answer serves the lot query and the NFS-e query that follow; the cancellation
    // needs a different one and replaces it below.
    s->Responder(Resposta(EscaparTextoXml("<NFSE>" + NotaRetornada("2024000123", "15", "AB12") + "</NFSE>")));
    // Looks at the last request recorded, so it has to be called right after the operation it
    // checks, before another one is sent.
    auto conferir = [&](const std::string& esperado) {
      const TDFeHttpTeste::Requisicao& req = s->Ultima();
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), "nfseaction/ANFSE.Execute");
      EXPECT_EQ(InicioEnvelope(req.Body), kEnvelope);
      EXPECT_EQ(CorpoSoap(req.Body), esperado);
    };

    // The protocol PROT1 is passed but is absent from the expected request, which has just the
    // registration and the lot.
    s->c.ConsultarLoteRps("PROT1", "77");
    conferir(corpo("3", "<NFSE><IDENTIFICACAO><INSCRICAO>12345</INSCRICAO><LOTE>77</LOTE></IDENTIFICACAO></NFSE>"));
    ConsultarNFSe(*s);
    conferir(corpo("4",
                   "<NFSE><IDENTIFICACAO><INSCRICAO>12345</INSCRICAO><LOTE>77</LOTE><SEQUENCIA>2024000123"
                   "</SEQUENCIA></IDENTIFICACAO></NFSE>"));
    // An NFSE element without inconsistencies is what confirms a cancellation, even when it is
    // empty.
    s->Responder(Resposta(EscaparTextoXml("<NFSE></NFSE>")));
    // The registration is the property's code when the issuer has one.
    s->c.Configuracoes().Geral().Emitente().CodigoImobiliario = "IMOB-9";
    Cancelar(*s);
    conferir(corpo("2",
                   "<NFSE><IDENTIFICACAO><INSCRICAO>IMOB-9</INSCRICAO><LOTE>77</LOTE><SEQUENCIA>15</SEQUENCIA>"
                   "<OBSERVACAO>Erro de digitacao</OBSERVACAO></IDENTIFICACAO></NFSE>"));
    EXPECT_TRUE(s->c.WebService().CancelaNFSe().Sucesso);
  }
}

TEST(AssessorPublico, PasswordDigest) {
  // The test vectors of RFC 1321, the digest of no bytes included.
  const std::pair<const char*, const char*> vetores[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // The lengths matter as well as the texts: MD5 works on blocks of 64 bytes and needs 9 more for
  // padding, so the 62 characters spill into a second block by padding alone, and the 80 digits by
  // their own content.
  for (const auto& [texto, md5] : vetores) EXPECT_EQ(W::HashSenha(texto), md5) << texto;
  // The Windows-1252 bytes of the password, not its UTF-8 ones.
  EXPECT_EQ(W::HashSenha("ação beleza 2024!"), "3d29fe241506c3b8e6f8d4d5d29a34f1");

  // An empty password goes out as the digest of no bytes.
  OpcoesCenario o = Opcoes();
  o.WSSenha = "";
  auto s = Novo(o);
  s->c.ConsultarLoteRps("PROT1", "77");
  EXPECT_EQ(TextoEm(s->Ultima().Body, {"Body", "Nfse.Execute", "Senha"}), "d41d8cd98f00b204e9800998ecf8427e");
  // A client made directly, without sending, to read the credentials fragment by itself. The
  // pointer obtained below belongs to this object and is valid while it lives.
  auto cliente = Provedor(*s).CriarServiceClient(tmConsultarLote);
  auto* ap = dynamic_cast<W*>(cliente.get());
  ASSERT_NE(ap, nullptr);
  EXPECT_EQ(ap->DadosUsuario(),
            "<nfse:Usuario>usuario</nfse:Usuario><nfse:Senha>d41d8cd98f00b204e9800998ecf8427e</nfse:Senha>");
}

TEST(AssessorPublico, SavedRequestFilesShowNeitherPasswordNorDigest) {
  OpcoesCenario o = Opcoes();
  o.WSSenha = "Segredo#1";
  auto s = Novo(o);
  // Both switches go on before the first operation, so that the sending, the query and the
  // cancellation all leave files for the check to read.
  s->c.Configuracoes().Geral().Salvar = true;
  s->c.Configuracoes().WebServices().Salvar = true;
  s->Responder(Resposta("2024000777"));
  s->NovaNota("10");
  s->c.Emitir("77", meLoteAssincrono, false);
  s->c.ConsultarLoteRps("2024000777", "77");
  Cancelar(*s);

  // The digest is forbidden in the files along with the clear password, because the digest is what
  // the service receives as the credential: whoever reads it could send it as it is.
  const ArquivosSalvos salvos =
      ConferirArquivosSalvos(s->dir.path(), {"Segredo#1", kMD5Segredo}, "<nfse:Senha>********</nfse:Senha>");
  // A lower bound, so that additional saved files do not break the test, while an empty directory
  // cannot pass as having no password in it.
  EXPECT_GE(salvos.Total, 6);
  // The three SOAP requests, each with its digest masked.
  EXPECT_EQ(salvos.Mascarados, 3);
  // The wire carried the real digest.
  EXPECT_EQ(TextoEm(s->Ultima().Body, {"Body", "Nfse.Execute", "Senha"}), kMD5Segredo);
  // Log lines go through the same masking.
  auto cliente = Provedor(*s).CriarServiceClient(tmRecepcionar);
  // Two rules act on this one line: the content of the Senha element is masked, and so is the
  // clear password loose in the text after it.
  EXPECT_EQ(cliente->MascararCredenciais(std::string("<nfse:Senha>") + kMD5Segredo + "</nfse:Senha> Segredo#1"),
            "<nfse:Senha>********</nfse:Senha> ********");
}

TEST(AssessorPublico, ValuesWithAmpersandAndAngleBracketsReachTheServiceAsTyped) {
  OpcoesCenario o = Opcoes();
  o.WSUser = "joao&<maria>";
  auto s = Novo(o);
  s->Responder(Resposta(EscaparTextoXml("<NFSE></NFSE>")));
  // The lot and the reason both carry markup characters, so each must be escaped as a value before
  // the finished document is escaped as a whole.
  Cancelar(*s, 15, "7&<8>", "Erro & <valor> \"errado\"");
  const TNFSeCancelaNFSeResponse& r = s->c.WebService().CancelaNFSe();
  EXPECT_TRUE(r.Sucesso);
  const std::string& envelope = s->Ultima().Body;
  // The envelope is well-formed; the user and the request come back as they were.
  EXPECT_EQ(TextoEm(envelope, {"Body", "Nfse.Execute", "Usuario"}), "joao&<maria>");
  // The values are under two levels of escaping. An "&" in the reason is "&amp;" in the request
  // document and "&amp;amp;" in the envelope; reading Webxml removes one level, and reading
  // OBSERVACAO from the result removes the other. The user name sits directly in the envelope and
  // has a single level.
  const std::string pedido = Webxml(envelope);
  EXPECT_EQ(pedido, r.ArquivoEnvio);
  EXPECT_EQ(TextoEm(pedido, {"IDENTIFICACAO", "OBSERVACAO"}), "Erro & <valor> \"errado\"");
  EXPECT_EQ(TextoEm(pedido, {"IDENTIFICACAO", "LOTE"}), "7&<8>");
}

TEST(AssessorPublico, RequestChecks) {
  // Each case pairs an operation with the response object where its errors land, since every
  // operation has its own. The expected list is complete, not a sample.
  struct Caso {
    const char* nome;
    std::function<void(Cenario&)> executar;
    std::function<TNFSeWebserviceResponse&(Cenario&)> resposta;
    std::vector<Item> erros;
  };
  const std::vector<Caso> casos = {
      {"lote sem numero",
       [](Cenario& s) {
         // An invoice is added first, so that the empty lot number is the one thing wrong with the
         // request.
         s.NovaNota();
         s.c.Emitir("", meLoteAssincrono, false);
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().Emite(); },
       {{"X111", "Número do Lote não informado."}}},
      {"consulta de lote sem numero", [](Cenario& s) { s.c.ConsultarLoteRps("PROT1", ""); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); },
       {{"X111", "Número do Lote não informado."}}},
      {"consulta de NFS-e sem lote", [](Cenario& s) { ConsultarNFSe(s, "", "1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); },
       {{"X111", "Número do Lote não informado."}}},
      {"consulta de NFS-e sem numero", [](Cenario& s) { ConsultarNFSe(s, "77", ""); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); },
       {{"X108", "Número da NFSe não informado."}}},
      {"cancelamento sem RPS", [](Cenario& s) { Cancelar(s, 0); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); },
       {{"X102", "Número do RPS não informado."}}},
      {"cancelamento sem lote", [](Cenario& s) { Cancelar(s, 15, ""); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); },
       {{"X111", "Número do Lote não informado."}}},
      {"cancelamento sem motivo", [](Cenario& s) { Cancelar(s, 15, "77", ""); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); },
       {{"X110", "Motivo do Cancelamento não informado."}}},
  };
  // A new scene for each case keeps errors and recorded requests of one case out of the next.
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    auto s = Novo();
    k.executar(*s);
    EXPECT_EQ(Erros(k.resposta(*s)), k.erros);
    EXPECT_FALSE(k.resposta(*s).Sucesso);
    // The refusal has to come before the transport: a request lacking a required value must never
    // reach the service.
    EXPECT_TRUE(s->http->Requisicoes().empty());
  }
}

TEST(AssessorPublico, SendAnswers) {
  // The message goes into the answer exactly as written here, so a case decides by escaping
  // whether the service sent text or elements. The protocol is the expected value after trimming,
  // empty when there are errors.
  struct Caso {
    const char* nome;
    std::string mensagem;
    std::vector<Item> erros;
    const char* protocolo;
  };
  const std::vector<Caso> casos = {
      {"protocolo", "\n  2024000777\t ", {}, "2024000777"},
      {"duas inconsistencias", EscaparTextoXml(Inconsistencias({"CPF do tomador invalido", "Aliquota & base <0>"})),
       {{"", "CPF do tomador invalido"}, {"", "Aliquota & base <0>"}}, ""},
      // The same inconsistencies as elements of Mensagem.
      {"inconsistencia em elementos", Inconsistencias({"Lote repetido"}), {{"", "Lote repetido"}}, ""},
      {"sem protocolo", "  ", {{"X215", "Erro ao Ler o Retorno: Resposta sem o protocolo do lote."}}, ""},
      {"documento sem inconsistencia", EscaparTextoXml("<NFSE></NFSE>"),
       {{"X215", "Erro ao Ler o Retorno: Resposta sem o protocolo do lote."}}, ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    auto s = Novo();
    s->Responder(Resposta(k.mensagem));
    s->NovaNota();
    s->c.Emitir("77", meLoteAssincrono, false);
    const TNFSeEmiteResponse& e = s->c.WebService().Emite();
    EXPECT_EQ(Erros(e), k.erros);
    // Success is expected exactly when the case lists no errors. Blanks alone, or an NFSE document
    // that reports nothing, do not count as a protocol and must give an error instead of a success
    // with an empty protocol.
    EXPECT_EQ(e.Sucesso, k.erros.empty());
    EXPECT_EQ(e.Protocolo, k.protocolo);
  }
}

TEST(AssessorPublico, AnswersWithoutMensagemOrUnreadable) {
  auto s = Novo();
  // A well-formed answer with an unexpected child. The same one is reused for sending and for both
  // queries, which share this error; a cancellation reports a missing Mensagem differently, as a
  // confirmation not found.
  s->Responder("<Nfse.ExecuteResponse xmlns=\"nfse\"><Outro>1</Outro></Nfse.ExecuteResponse>");
  s->NovaNota();
  s->c.Emitir("77", meLoteAssincrono, false);
  const std::vector<Item> semMensagem = {{"X215", "Erro ao Ler o Retorno: Resposta sem o elemento \"Mensagem\"."}};
  EXPECT_EQ(Erros(s->c.WebService().Emite()), semMensagem);
  s->c.ConsultarLoteRps("PROT1", "77");
  EXPECT_EQ(Erros(s->c.WebService().ConsultaLoteRps()), semMensagem);
  ConsultarNFSe(*s);
  EXPECT_EQ(Erros(s->c.WebService().ConsultaNFSe()), semMensagem);

  // A fault of the service is its message.
  auto falha = Novo();
  // The fault arrives with HTTP status 200, so it has to be recognised by its element and not by
  // the status. The error text joins the fault code and the fault string.
  falha->Responder(
      "<soapenv:Fault><faultcode>soapenv:Server</faultcode><faultstring>Usuario invalido</faultstring>"
      "</soapenv:Fault>");
  falha->c.ConsultarLoteRps("PROT1", "77");
  EXPECT_EQ(Erros(falha->c.WebService().ConsultaLoteRps()),
            (std::vector<Item>{{"X999", "Falha informada pela prefeitura (HTTP 200): soapenv:Server - Usuario invalido"}}));
  // An answer that is no XML at all.
  auto ilegivel = Novo();
  ilegivel->Responder("Servico indisponivel <");
  ilegivel->c.ConsultarLoteRps("PROT1", "77");
  // Just the code is compared, which leaves the description of the unreadable answer free to vary.
  EXPECT_EQ(CodigosErro(ilegivel->c.WebService().ConsultaLoteRps()), std::vector<std::string>{"X999"});
}

TEST(AssessorPublico, LotQueryLoadsEveryNoteByItsNumber) {
  auto s = Novo();
  // Needed for the files checked at the end: each loaded invoice must have been written under the
  // name it keeps in NomeArq.
  s->c.Configuracoes().Arquivos().Salvar = true;
  // Three invoices already known by their NFS-e numbers, listed in another order.
  for (const char* numero : {"502", "500", "501"}) {
    TNFSe& n = s->NovaNota(std::string("1") + numero);
    n.Numero = numero;
  }
  s->Responder(Resposta(EscaparTextoXml("<NFSE>" + NotaRetornada("500", "1500", "V500") +
                                        NotaRetornada("501", "1501", "V501") +
                                        NotaRetornada("502", "1502", "V502") + "</NFSE>")));
  s->c.ConsultarLoteRps("PROT1", "77");
  const TNFSeConsultaLoteRpsResponse& r = s->c.WebService().ConsultaLoteRps();
  EXPECT_TRUE(r.Sucesso) << (r.Erros().Count() ? r.Erros().Items(0).Descricao : "");
  // The request carried the lot number.
  EXPECT_EQ(TextoEm(Webxml(s->Ultima().Body), {"IDENTIFICACAO", "LOTE"}), "77");
  TNotasFiscais& notas = s->c.NotasFiscais();
  // Still three: the returned notes update the known invoices instead of being added beside them.
  // The loop indexes up to this count, so a mismatch has to stop the test here.
  ASSERT_EQ(notas.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    const TNotaFiscal& n = *notas.Items(i);
    SCOPED_TRACE(n.NFSe().Numero);
    EXPECT_EQ(n.NFSe().CodigoVerificacao, "V" + n.NFSe().Numero);
    EXPECT_EQ(n.NFSe().IdentificacaoRps.Numero, "1" + n.NFSe().Numero);
    EXPECT_EQ(n.NFSe().tpXML, txmlNFSe);
    EXPECT_TRUE(n.Confirmada);
    // The existence check stops the test before the file is read, and the number inside then
    // proves that the file belongs to this invoice and not to a neighbour in the same answer.
    ASSERT_TRUE(std::filesystem::exists(n.NomeArq)) << n.NomeArq;
    EXPECT_NE(testsupport::ReadFile(n.NomeArq).find("<COD>" + n.NFSe().Numero + "</COD>"), std::string::npos);
  }
}

TEST(AssessorPublico, QueriedNfseGoesToTheRpsJustSent) {
  // The lot query: the RPS sent (no NFS-e number yet) receives its NFS-e by its
  // sequence; a NOTA of no invoice of the list becomes a new one.
  auto s = Novo();
  // Known by its RPS number alone, so the returned SEQUENCIA 15 is the one link to it. The second
  // note, with sequence 99, has no counterpart.
  s->NovaNota("15");
  // Elements of Mensagem in the response's default namespace: the saved NFS-e keeps
  // every namespace in scope.
  s->Responder(Resposta("<NFSE>" + NotaRetornada("2024000123", "15", "AB12CD34") +
                        NotaRetornada("2024000124", "99", "EF56") + "</NFSE>"));
  s->c.ConsultarLoteRps("PROT1", "77");
  const TNFSeConsultaLoteRpsResponse& r = s->c.WebService().ConsultaLoteRps();
  EXPECT_TRUE(r.Sucesso) << (r.Erros().Count() ? r.Erros().Items(0).Descricao : "");
  TNotasFiscais& notas = s->c.NotasFiscais();
  // One invoice updated plus one created. The updated one keeps position 0 and the new one is
  // appended after it.
  ASSERT_EQ(notas.Count(), 2);
  const TNotaFiscal& enviada = *notas.Items(0);
  EXPECT_EQ(enviada.NFSe().IdentificacaoRps.Numero, "15");
  EXPECT_EQ(enviada.NFSe().Numero, "2024000123");
  EXPECT_EQ(enviada.NFSe().CodigoVerificacao, "AB12CD34");
  // The NOTA is cut out of the answer, where both namespaces were declared by elements around it.
  // They have to be repeated on its own tag, or the saved fragment would change namespace when
  // read alone.
  EXPECT_NE(enviada.GetXmlNfse().find(
                "<NOTA xmlns=\"nfse\" xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                "<COD>2024000123</COD><SEQUENCIA>15</SEQUENCIA>"),
            std::string::npos)
      << enviada.GetXmlNfse();
  EXPECT_EQ(notas.Items(1)->NFSe().Numero, "2024000124");
  EXPECT_EQ(notas.Items(1)->NFSe().IdentificacaoRps.Numero, "99");

  // The NFS-e query answers what the caller did not send: its NOTA is an invoice of its
  // own, and the sent one stays as it was.
  auto q = Novo();
  q->NovaNota("15");
  // Taken before the query and read after it, so the test relies on the list keeping this invoice
  // in place while a second one is added.
  const TNotaFiscal& enviada15 = *q->c.NotasFiscais().Items(0);
  q->Responder(Resposta("<NFSE>" + NotaRetornada("2024000123", "15", "AB12CD34") + "</NFSE>"));
  ConsultarNFSe(*q);
  EXPECT_TRUE(q->c.WebService().ConsultaNFSe().Sucesso);
  ASSERT_EQ(q->c.NotasFiscais().Count(), 2);
  // The same sequence 15 that links the note in a lot query must not do so here: the RPS in the
  // list stays without a number.
  EXPECT_EQ(enviada15.NFSe().Numero, "");
  EXPECT_EQ(q->c.NotasFiscais().Items(1)->NFSe().Numero, "2024000123");
}

TEST(AssessorPublico, QueryAnswersWithoutNfse) {
  // Codes are enough here. An inconsistency from the service has no code, so it shows as an empty
  // string, followed by X203 because no NFS-e came with it.
  struct Caso {
    const char* nome;
    std::string mensagem;
    std::vector<std::string> codigos;
  };
  const std::vector<Caso> casos = {
      {"texto", "Lote em processamento", {"X203"}},
      {"NFSE vazio", EscaparTextoXml("<NFSE></NFSE>"), {"X203"}},
      {"inconsistencia", EscaparTextoXml(Inconsistencias({"Lote inexistente"})), {"", "X203"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    auto s = Novo();
    s->Responder(Resposta(k.mensagem));
    s->c.ConsultarLoteRps("PROT1", "77");
    EXPECT_EQ(CodigosErro(s->c.WebService().ConsultaLoteRps()), k.codigos);
    // The same scene and answer go through the second query, which must report the same codes as
    // the first and not add to them.
    ConsultarNFSe(*s);
    EXPECT_EQ(CodigosErro(s->c.WebService().ConsultaNFSe()), k.codigos);
    EXPECT_EQ(s->c.NotasFiscais().Count(), 0);
  }
}

TEST(AssessorPublico, CancellationAnswers) {
  // Unlike the other tables, this one holds the whole response element, because some cases change
  // what surrounds the message: NFSE directly under the root, or no Mensagem at all.
  struct Caso {
    const char* nome;
    std::string resposta;
    std::vector<Item> erros;
  };
  const std::vector<Caso> casos = {
      {"NFSE em Mensagem", Resposta(EscaparTextoXml("<NFSE><SITUACAO>Cancelada</SITUACAO></NFSE>")), {}},
      {"NFSE na raiz", "<Nfse.ExecuteResponse xmlns=\"nfse\"><NFSE></NFSE></Nfse.ExecuteResponse>", {}},
      {"inconsistencia", Resposta(EscaparTextoXml(Inconsistencias({"Nota ja cancelada"}))),
       {{"", "Nota ja cancelada"}}},
      {"sem NFSE", Resposta("Processado"), {{"X204", "Confirmação do Cancelamento não encontrada."}}},
      {"sem Mensagem nem NFSE", "<Nfse.ExecuteResponse xmlns=\"nfse\"></Nfse.ExecuteResponse>",
       {{"X204", "Confirmação do Cancelamento não encontrada."}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    auto s = Novo();
    s->Responder(k.resposta);
    Cancelar(*s);
    const TNFSeCancelaNFSeResponse& r = s->c.WebService().CancelaNFSe();
    // Confirmation depends on an NFSE element without an inconsistency, wherever of the two places
    // it is found. Plain text such as "Processado" is not enough and gives X204.
    EXPECT_EQ(Erros(r), k.erros);
    EXPECT_EQ(r.Sucesso, k.erros.empty());
  }
}

TEST(AssessorPublico, MissingAddressOrNamespaceStopsBeforeSending) {
  // Production options, so the error has to name the production key. The description is searched
  // for that key alone, leaving the rest of its wording free.
  auto semNameSpace = Novo(Opcoes(), false);
  semNameSpace->c.ConsultarLoteRps("PROT1", "77");
  const auto erros = Erros(semNameSpace->c.WebService().ConsultaLoteRps());
  ASSERT_EQ(erros.size(), 1u);
  EXPECT_EQ(erros[0].Codigo, "X999");
  EXPECT_NE(erros[0].Descricao.find("(chave ProNameSpace)"), std::string::npos) << erros[0].Descricao;
  EXPECT_TRUE(semNameSpace->http->Requisicoes().empty());

  OpcoesCenario o = Opcoes(false);
  // The namespace is configured in this scene, so the missing address is the single cause of the
  // error. It runs in homologation, and the expected message is built for that environment and for
  // this operation.
  o.ComEnderecos = false;
  auto semEndereco = Novo(o);
  semEndereco->c.ConsultarLoteRps("PROT1", "77");
  EXPECT_EQ(Erros(semEndereco->c.WebService().ConsultaLoteRps()),
            (std::vector<Item>{FaltaEndereco("AssessorPublico", false, "ConsultarLote")}));
  EXPECT_TRUE(semEndereco->http->Requisicoes().empty());
}

TEST(AssessorPublico, EmbeddedCatalogue) {
  // A bare component instead of the scene, so the address and the namespace come from the embedded
  // catalogue and not from test parameters.
  TVexaNFSeX c;
  c.Configuracoes().Geral().SetCodigoMunicipio(3502804);  // Araçatuba
  // Stops the test here on a wrong or absent provider, since the next lines dereference it.
  ASSERT_NE(dynamic_cast<TVexaNFSeProviderAssessorPublico*>(c.Provider().get()), nullptr);
  const TWebserviceInfo& w = c.Provider()->ConfigWebServices().Producao();
  EXPECT_EQ(w.Recepcionar, "https://s76.asp.srv.br/issonline/servlet/anfse");
  // Every operation goes to the reception address.
  EXPECT_EQ(w.ConsultarLote, w.Recepcionar);
  EXPECT_EQ(w.ConsultarNFSe, w.Recepcionar);
  EXPECT_EQ(w.CancelarNFSe, w.Recepcionar);
  // The namespace comes from the family's section.
  EXPECT_EQ(w.NameSpace, "nfse");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
