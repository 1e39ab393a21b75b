// The SmarAPD provider over the recording transport: the configuration, the bodies of
// the four operations with the user block, the credentials (digest, masking, missing
// values), the request checks, the canned answers of each operation, the embedded
// catalogue and the signed lot and cancellation checked by xmlsec1.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "TestXmlsec.hpp"
#include "SmarAPD.Provider.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXCatalogo.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaResources.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The same value is written into the catalogue section by Novo, expected in the requests, and
// declared in the answers built by Resposta, so these three places must stay equal.
constexpr const char* kNS = "http://webservices.sil.com/";
// Base64 of the SHA-1 digest of "SENHA" (the scene's password upper-cased).
constexpr const char* kHashSenha = "ERmRzAXL6KPOwndtDE0Jnwxypt4=";
// ... and of "SEGREDO#1".
constexpr const char* kHashSegredo = "FVqbkbaIQc54Uvmu7TanGgytemU=";

// Only the provider and the environment are chosen here. Version, user, password and the presence
// of addresses keep the scene's defaults, and a test changes those fields before it passes the
// options to Novo.
OpcoesCenario Opcoes(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "SmarAPD";
  o.Producao = Producao;
  return o;
}

// The family's scene: the test municipality with the vendor namespace in its
// catalogue section unless told otherwise.
std::unique_ptr<Cenario> Novo(const OpcoesCenario& o = Opcoes(), bool ComNameSpace = true) {
  auto s = std::make_unique<Cenario>(o);
  // Both environments get the same namespace, so a test can switch between production and
  // homologation without changing what it expects. The two lines go in before the municipality is
  // set, because choosing the municipality is what makes the provider take its settings from that
  // section.
  if (ComNameSpace) {
    auto& linhas = s->c.Configuracoes().WebServices().Params;
    linhas.push_back(std::string("ProNameSpace=") + kNS);
    linhas.push_back(std::string("HomNameSpace=") + kNS);
    s->c.Configuracoes().Geral().SetCodigoMunicipio(kMunicipioTeste);
  }
  return s;
}

// Throws instead of using a fatal gtest assertion, since those need a function returning void and
// this one returns a reference. The scene's component owns the provider, so the reference must not
// outlive the scene.
TVexaNFSeProviderSmarAPD& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderSmarAPD*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor SmarAPD");
  return *p;
}

// The service's answer: the operation's response element around one "return" per
// text given (each already in the form the service sends: documents escaped).
std::string Resposta(const std::string& Operacao, const std::vector<std::string>& Retornos) {
  // The texts are inserted as they are. A caller must hand over either plain text without markup
  // characters or text already passed through Doc or EscaparTextoXml, otherwise the content
  // becomes elements of the envelope.
  std::string r = "<ns2:" + Operacao + "Response xmlns:ns2=\"" + kNS + "\">";
  for (const std::string& t : Retornos) r += "<return>" + t + "</return>";
  return r + "</ns2:" + Operacao + "Response>";
}

// A document as the service puts it into a return: with its declaration, escaped.
std::string Doc(const std::string& Xml) { return EscaparTextoXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + Xml); }

// The code becomes the protocol of the emission, and the fixed date is the one EmissionAnswers
// expects as EncodeDate(2024, 3, 15). An empty Sucesso still writes its element, only without
// content.
std::string Recibo(const std::string& Sucesso, const std::string& Codigo = "987") {
  return Doc("<nfd><recibo><codrecibo>" + Codigo + "</codrecibo><datahora>15/03/2024</datahora><Sucesso>" + Sucesso +
             "</Sucesso></recibo></nfd>");
}

// Turns the collected errors into code and description pairs, so a test compares the whole list at
// once and an extra or reordered error also fails.
std::vector<Item> Erros(const TNFSeWebserviceResponse& r) { return Itens(r.Erros()); }

// The outcome is left in WebService().CancelaNFSe(), where the tests read it. An empty number or
// reason is passed on unchanged to exercise the request checks.
void Cancelar(Cenario& s, const std::string& Numero = "7", const std::string& Motivo = "Erro de digitacao") {
  TInfCancelamento inf;
  inf.NumeroNFSe = Numero;
  inf.MotCancelamento = Motivo;
  s.c.CancelarNFSe(inf);
}

// Number and series are both required by the request checks, so the defaults form a valid query
// and a test empties one of them to provoke its error.
void ConsultarLink(Cenario& s, const std::string& Numero = "15", const std::string& Serie = "A") {
  TInfConsultaLinkNFSe inf;
  inf.NumeroNFSe = Numero;
  inf.SerieNFSe = Serie;
  s.c.ConsultarLinkNFSe(inf);
}

}  // namespace

TEST(SmarAPD, FactoryAndConfiguration) {
  // An empty version and an explicit 1.00 must both select this class.
  for (const char* versao : {"", "1.00"}) {
    OpcoesCenario o = Opcoes();
    o.Versao = versao;
    auto s = Novo(o);
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderSmarAPD*>(s->c.Provider().get()), nullptr) << versao;
  }
  // The ABRASF variants are other classes.
  for (const char* versao : {"2.03", "2.04"}) {
    OpcoesCenario o = Opcoes();
    o.Versao = versao;
    auto s = Novo(o);
    EXPECT_EQ(dynamic_cast<TVexaNFSeProviderSmarAPD*>(s->c.Provider().get()), nullptr) << versao;
  }

  // The configuration is read from a scene that has the namespace lines, because the namespaces of
  // the RPS and of the lot checked below come from the catalogue and not from constants in the
  // provider.
  auto s = Novo();
  TVexaNFSeProviderSmarAPD& p = Provedor(*s);
  const TConfigGeral& g = p.GetConfigGeral();
  EXPECT_EQ(g.Layout, loProprio);
  EXPECT_EQ(g.Identificador, "id");
  // This is the mode that meAutomatico ends up in, as the lot sent by BodiesOfTheFourOperations
  // shows.
  EXPECT_EQ(g.ModoEnvio, meLoteAssincrono);
  EXPECT_FALSE(g.ConsultaNFSe);
  EXPECT_TRUE(g.DetalharServico);
  // The login requirement goes with errors X119 and X120 for a blank user or password. The link
  // query is exempt from them.
  EXPECT_TRUE(g.Autenticacao().RequerLogin);
  EXPECT_TRUE(g.ServicosDisponibilizados().EnviarLoteAssincrono);
  EXPECT_TRUE(g.ServicosDisponibilizados().ConsultarLote);
  EXPECT_TRUE(g.ServicosDisponibilizados().ConsultarLinkNfse);
  EXPECT_TRUE(g.ServicosDisponibilizados().CancelarNfse);
  EXPECT_FALSE(g.ServicosDisponibilizados().EnviarLoteSincrono);
  EXPECT_FALSE(g.ServicosDisponibilizados().ConsultarRps);
  EXPECT_TRUE(g.Particularidades().PermiteMaisDeUmServico);
  EXPECT_TRUE(g.Particularidades().PermiteTagOutrasInformacoes);
  EXPECT_EQ(g.NumMaxRpsEnviar, 50);
  const TConfigAssinar& a = p.GetConfigAssinar();
  EXPECT_TRUE(a.LoteRps);
  EXPECT_TRUE(a.CancelarNFSe);
  EXPECT_FALSE(a.Rps);
  // Without an identifier to point at, the signature reference has an empty URI and covers the
  // whole document, which is what the xmlsec1 test looks for.
  EXPECT_FALSE(a.IncluirURI);
  const TConfigMsgDados& m = p.GetConfigMsgDados();
  EXPECT_EQ(m.XmlRps().xmlns, kNS);
  EXPECT_EQ(m.LoteRps().xmlns, kNS);
  // These two names are also what the signer receives: the scene records them as "tbnfd|nfd" for
  // the lot.
  EXPECT_EQ(m.LoteRps().DocElemento, "tbnfd");
  EXPECT_EQ(m.LoteRps().InfElemento, "nfd");
  // The cancellation document carries no namespace, unlike the lot settings above, and its root is
  // written as a bare nfd.
  EXPECT_EQ(m.CancelarNFSe().xmlns, "");
  EXPECT_EQ(m.CancelarNFSe().DocElemento, "nfd");
  EXPECT_EQ(m.CancelarNFSe().InfElemento, "nfdEntradaCancelar");
  const TConfigSchemas& sc = p.GetConfigSchemas();
  // Validation is off, so the schema names below are checked as settings only.
  EXPECT_FALSE(sc.Validar);
  EXPECT_EQ(sc.Recepcionar, "WSEntradaNfd.xsd");
  EXPECT_EQ(sc.ConsultarLote, "WSSaidaNfd.xsd");
  EXPECT_EQ(sc.CancelarNFSe, "WSEntradaCancelar.xsd");
  EXPECT_EQ(sc.ConsultarLinkNFSe, "WSUtil.xsd");
  EXPECT_EQ(sc.ConsultarNFSeRps, "***");
}

TEST(SmarAPD, BodiesOfTheFourOperations) {
  // The lot, the lot query and the cancellation start with this same block, with the password
  // present only as its digest. The link query must not contain it.
  const std::string usuario = std::string("<cpfUsuario>usuario</cpfUsuario><hashSenha>") + kHashSenha + "</hashSenha>";
  // Completes a start tag: "<sil:nfdSaida" followed by this text gives the operation element with
  // its sil prefix declared and the tag closed.
  const std::string abre = std::string(" xmlns:sil=\"") + kNS + "\">";
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao ? "producao" : "homologacao");
    auto s = Novo(Opcoes(producao));
    // Only the lot's result is examined below. For the other three operations the test looks at
    // the request alone, so this answer does not have to suit them.
    s->Responder(Resposta("nfdEntrada", {Recibo("S")}));

    // Looks at the last recorded request, so it has to be called right after the operation it
    // checks and before the next one goes out.
    auto conferir = [&](const std::string& corpo) {
      const TDFeHttpTeste::Requisicao& req = s->Ultima();
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.MimeType, "text/xml");
      // The header must be present and empty. Presence is tested on its own, because comparing the
      // value alone might not tell an empty header from an absent one.
      EXPECT_TRUE(req.HasHeader("SOAPAction"));
      EXPECT_EQ(req.Header("SOAPAction"), "");
      EXPECT_EQ(InicioEnvelope(req.Body),
                "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">");
      EXPECT_NE(req.Body.find("<soapenv:Header/>"), std::string::npos);
      EXPECT_EQ(CorpoSoap(req.Body), corpo);
    };

    // The lot: the RPS without their namespace, signed as a whole, carried as text.
    s->NovaNota("10");
    s->c.Emitir("1", meAutomatico, false);
    const TNFSeEmiteResponse& e = s->c.WebService().Emite();
    EXPECT_TRUE(e.Sucesso);
    // Takes only the content of nfd from the stored RPS. The start tag with its namespace is
    // dropped this way, and the expected lot wraps the content in a bare nfd again.
    const std::string rps = SeparaDados(s->c.NotasFiscais().Items(0)->XmlRps, "nfd");
    ASSERT_FALSE(rps.empty());
    EXPECT_EQ(e.ArquivoEnvio, "<tbnfd><nfd>" + rps + "</nfd><Signature/></tbnfd>");
    // A search limited to position 0 is a starts-with test: the content must begin with invoice
    // number 0.
    EXPECT_EQ(rps.rfind("<numeronfd>0</numeronfd>", 0), 0u);
    // Exactly one signature is recorded, which also proves that the RPS was not signed separately
    // before the lot.
    EXPECT_EQ(s->Assinados, std::vector<std::string>{"tbnfd|nfd"});
    // The finished lot is escaped once more as a whole, because it travels as the text of the
    // outer nfd and not as child elements.
    conferir("<sil:nfdEntrada" + abre + usuario + "<nfd>" + EscaparTextoXml(e.ArquivoEnvio) +
             "</nfd></sil:nfdEntrada>");

    s->c.ConsultarLoteRps("987");
    conferir("<sil:nfdSaida" + abre + usuario +
             "<inscricaoMunicipal>12345</inscricaoMunicipal><recibo>&lt;recibo&gt;&lt;codrecibo&gt;987&lt;/codrecibo"
             "&gt;&lt;/recibo&gt;</recibo></sil:nfdSaida>");

    // The link query: the request as XML, no user block.
    ConsultarLink(*s);
    conferir("<sil:urlNfd" + abre +
             "<codigoMunicipio>9999901</codigoMunicipio><numeroNfd>15</numeroNfd><serieNfd>A</serieNfd>"
             "<inscricaoMunicipal>12345</inscricaoMunicipal></sil:urlNfd>");

    // The cancellation: signed nfd, today's date.
    const std::string hoje = FormatDateTime("dd/mm/yyyy", Now());
    Cancelar(*s);
    // The lot's signature is already in the list, so only the last entry belongs to the
    // cancellation.
    EXPECT_EQ(s->Assinados.back(), "nfd|nfdEntradaCancelar");
    conferir("<sil:nfdEntradaCancelar" + abre + usuario +
             "<nfd>&lt;nfd&gt;&lt;inscricaomunicipalemissor&gt;12345&lt;/inscricaomunicipalemissor&gt;&lt;numeronf"
             "&gt;7&lt;/numeronf&gt;&lt;motivocancelamento&gt;Erro de digitacao&lt;/motivocancelamento&gt;"
             "&lt;datacancelamento&gt;" +
             hoje + "&lt;/datacancelamento&gt;&lt;Signature/&gt;&lt;/nfd&gt;</nfd></sil:nfdEntradaCancelar>");
  }
}

// Follows the two layers of escaping. The name's "&" is "&amp;" in the signed lot and "&amp;amp;"
// on the wire, and reading the envelope takes off only the outer layer.
TEST(SmarAPD, MessagesCarriedAsTextReachTheServiceUnchanged) {
  auto s = Novo();
  s->Responder(Resposta("nfdEntrada", {Recibo("S")}));
  TNFSe& n = s->NovaNota("10");
  n.Tomador.RazaoSocial = "Ana & Bia <Beleza>";
  // This value already contains an entity. It has no assertion of its own, but it is part of the
  // lot compared as a whole below.
  n.OutrasInformacoes = "Pagamento &amp; troco";
  s->c.Emitir("1", meLoteAssincrono, false);
  const TNFSeEmiteResponse& e = s->c.WebService().Emite();
  EXPECT_NE(e.ArquivoEnvio.find("<razaotomador>Ana &amp; Bia &lt;Beleza&gt;</razaotomador>"), std::string::npos)
      << e.ArquivoEnvio;
  // The service reads the text of nfd back to exactly the signed lot.
  EXPECT_EQ(TextoEm(s->Ultima().Body, {"Body", "nfdEntrada", "nfd"}), e.ArquivoEnvio);

  // Values given by the caller are escaped in the requests.
  s->c.ConsultarLoteRps("P<1>&2");
  EXPECT_EQ(s->c.WebService().ConsultaLoteRps().ArquivoEnvio,
            "<recibo><codrecibo>P&lt;1&gt;&amp;2</codrecibo></recibo>");
  EXPECT_EQ(TextoEm(s->Ultima().Body, {"Body", "nfdSaida", "recibo"}),
            "<recibo><codrecibo>P&lt;1&gt;&amp;2</codrecibo></recibo>");
  ConsultarLink(*s, "15", "A&B");
  // The series is an ordinary element of the request with a single layer of escaping, so parsing
  // returns the caller's value itself.
  EXPECT_EQ(TextoEm(s->Ultima().Body, {"Body", "urlNfd", "serieNfd"}), "A&B");
  Cancelar(*s, "7", "Erro <x> & y");
  // The cancellation is a document carried as text, so its reason is still escaped once after the
  // envelope has been read.
  EXPECT_NE(TextoEm(s->Ultima().Body, {"Body", "nfdEntradaCancelar", "nfd"})
                .find("<motivocancelamento>Erro &lt;x&gt; &amp; y</motivocancelamento>"),
            std::string::npos);
}

TEST(SmarAPD, PasswordDigestIgnoresLetterCase) {
  // Three spellings of one password must give the same digest on the wire, since the password is
  // upper-cased before hashing.
  for (const char* senha : {"Segredo#1", "SEGREDO#1", "segredo#1"}) {
    OpcoesCenario o = Opcoes();
    o.WSSenha = senha;
    auto s = Novo(o);
    s->Responder(Resposta("nfdSaida", {"Erro: teste"}));
    s->c.ConsultarLoteRps("1");
    EXPECT_EQ(TextoEm(s->Ultima().Body, {"Body", "nfdSaida", "hashSenha"}), kHashSegredo) << senha;
  }

  using W = TVexaNFSeXWebserviceSmarAPD;
  std::vector<std::string> vistos;
  // The passwords differ in length, spaces and accents, while the digest keeps one shape. A SHA-1
  // digest has 20 bytes: 18 of them fill 24 Base64 characters and the last 2 give 4 more with one
  // "=", so 28 in total.
  for (const char* senha : {"a", "senha", "Ação Beleza 2024!", "x y z", "0123456789012345678901234567890123456789"}) {
    const std::string h = W::HashSenha(senha);
    EXPECT_EQ(h.size(), 28u) << senha;
    EXPECT_EQ(h.back(), '=') << senha;
    EXPECT_TRUE(StrIsBase64(h)) << senha;
    vistos.push_back(h);
  }
  // Index 2 is the accented password of the list above, so that order matters. Accented letters
  // must be upper-cased too, or "ação" and "Ação" would give different digests.
  EXPECT_EQ(W::HashSenha("ação beleza 2024!"), vistos[2]);
  EXPECT_EQ(W::HashSenha("SENHA"), kHashSenha);
  EXPECT_NE(vistos[0], vistos[1]);
  // A password of blanks gives an empty result and not the digest of an empty text, in line with
  // X120 treating it as missing.
  EXPECT_EQ(W::HashSenha("   "), "");
}

TEST(SmarAPD, SavedRequestFilesShowNeitherPasswordNorDigest) {
  OpcoesCenario o = Opcoes();
  o.WSSenha = "Segredo#1";
  auto s = Novo(o);
  // Two separate switches control saving, and both are turned on so that as many kinds of files as
  // possible are searched for the password and the digest.
  s->c.Configuracoes().Geral().Salvar = true;
  s->c.Configuracoes().WebServices().Salvar = true;
  s->Responder(Resposta("nfdEntrada", {Recibo("S")}));
  s->NovaNota("10");
  s->c.Emitir("1", meLoteAssincrono, false);
  s->c.ConsultarLoteRps("987");
  Cancelar(*s);

  const ArquivosSalvos salvos =
      ConferirArquivosSalvos(s->dir.path(), {"Segredo#1", kHashSegredo}, "<hashSenha>********</hashSenha>");
  // Three operations ran, and a minimum number of files keeps the search from succeeding merely
  // because nothing was saved.
  EXPECT_GE(salvos.Total, 6);
  // The three SOAP requests, each with its user block masked.
  EXPECT_EQ(salvos.Mascarados, 3);
  // The wire carried the real digest.
  EXPECT_EQ(TextoEm(s->Ultima().Body, {"Body", "nfdEntradaCancelar", "hashSenha"}), kHashSegredo);
  // Log lines go through the same masking.
  auto cliente = Provedor(*s).CriarServiceClient(tmConsultarLote);
  // The digest is masked through its element, while the password is masked wherever it stands in
  // the line, even outside any element.
  EXPECT_EQ(cliente->MascararCredenciais(std::string("<hashSenha>") + kHashSegredo + "</hashSenha> Segredo#1"),
            "<hashSenha>********</hashSenha> ********");
}

// Blank means empty or only spaces, and each missing value has its own code. When both are
// missing, both are reported, the user first.
TEST(SmarAPD, BlankUserOrPasswordStopsTheRequestsThatCarryThem) {
  struct Caso {
    const char* usuario;
    const char* senha;
    std::vector<std::string> codigos;
  };
  const Caso casos[] = {{"", "senha", {"X119"}}, {"usuario", "  ", {"X120"}}, {" ", "", {"X119", "X120"}}};
  for (const Caso& k : casos) {
    OpcoesCenario o = Opcoes();
    o.WSUser = k.usuario;
    o.WSSenha = k.senha;
    auto s = Novo(o);
    // A note is loaded so that the emission has no other reason to fail: with an empty list,
    // errors about the lot would join the credential codes.
    s->NovaNota("10");
    s->c.Emitir("1", meLoteAssincrono, false);
    EXPECT_EQ(CodigosErro(s->c.WebService().Emite()), k.codigos);
    s->c.ConsultarLoteRps("987");
    EXPECT_EQ(CodigosErro(s->c.WebService().ConsultaLoteRps()), k.codigos);
    Cancelar(*s);
    EXPECT_EQ(CodigosErro(s->c.WebService().CancelaNFSe()), k.codigos);
    // The three operations above must have stopped before the transport. The count of one request
    // checked further down relies on this list being empty here.
    EXPECT_TRUE(s->http->Requisicoes().empty());
    // When both values are missing the first error is the one about the user, so the expected text
    // follows the first code of the case.
    EXPECT_EQ(Erros(s->c.WebService().Emite()).front().Descricao,
              k.codigos.front() == "X119" ? "Emitente.WSUser não informado." : "Emitente.WSSenha não informada.");

    // The link query carries no credentials.
    s->Responder(Resposta("urlNfd", {Doc("<util><urlAutenticidade>u</urlAutenticidade></util>")}));
    ConsultarLink(*s);
    EXPECT_EQ(s->http->Requisicoes().size(), 1u);
    EXPECT_TRUE(s->c.WebService().ConsultaLinkNFSe().Sucesso);
  }
}

// One scene serves all the calls. Each expected list holds only the errors of its own call, so
// this also shows that a new call does not keep the errors of the previous one.
TEST(SmarAPD, RequestChecksSendNothing) {
  auto s = Novo();
  s->c.ConsultarLoteRps("");
  EXPECT_EQ(Erros(s->c.WebService().ConsultaLoteRps()),
            (std::vector<Item>{{"X101", "Número do Protocolo não informado."}}));
  ConsultarLink(*s, "", "A");
  EXPECT_EQ(Erros(s->c.WebService().ConsultaLinkNFSe()),
            (std::vector<Item>{{"X108", "Número da NFSe não informado."}}));
  ConsultarLink(*s, "15", "");
  EXPECT_EQ(Erros(s->c.WebService().ConsultaLinkNFSe()), (std::vector<Item>{{"X112", "Série da NFSe não informada."}}));
  Cancelar(*s, "", "Motivo");
  EXPECT_EQ(Erros(s->c.WebService().CancelaNFSe()), (std::vector<Item>{{"X108", "Número da NFSe não informado."}}));
  Cancelar(*s, "7", "");
  EXPECT_EQ(Erros(s->c.WebService().CancelaNFSe()),
            (std::vector<Item>{{"X110", "Motivo do Cancelamento não informado."}}));
  // An empty lot number together with an empty note list gives three codes in this order: the
  // checks gather what they find instead of stopping at the first problem.
  s->c.Emitir("", meLoteAssincrono, false);
  EXPECT_EQ(CodigosErro(s->c.WebService().Emite()), (std::vector<std::string>{"X111", "X002", "X005"}));
  EXPECT_TRUE(s->http->Requisicoes().empty());
}

TEST(SmarAPD, EmissionAnswers) {
  // An empty protocolo marks a case without a receipt, and the date check below is skipped for it.
  struct Caso {
    const char* nome;
    std::vector<std::string> retornos;
    bool sucesso;
    std::string protocolo;
    std::vector<Item> erros;
  };
  // Success here needs a receipt not marked N and no message in any return. A refused lot keeps
  // its protocol 987, and the generic refusal text appears only when the service gave no message.
  // With a receipt marked S, a message still turns the result into a failure.
  const std::vector<Caso> casos = {
      {"accepted", {Recibo("S")}, true, "987", {}},
      {"empty Sucesso counts as accepted", {Recibo("")}, true, "987", {}},
      {"refused without message", {Recibo("N")}, false, "987", {{"", "Lote recusado pelo provedor (Sucesso = N)."}}},
      {"refused with the service's message",
       {Recibo("N"), "Erro: CPF do usuario invalido"},
       false,
       "987",
       {{"", "Erro: CPF do usuario invalido"}}},
      {"message inside a return of its own",
       {Recibo("S"), EscaparTextoXml("<return>Erro: lote duplicado</return>")},
       false,
       "987",
       {{"", "Erro: lote duplicado"}}},
      {"coded message",
       {Recibo("S"), EscaparTextoXml("<Codigo>E12</Codigo><Descricao>Serie invalida</Descricao>")},
       false,
       "987",
       {{"E12", "Serie invalida"}}},
      {"code without description is no message",
       {Recibo("S"), EscaparTextoXml("<Codigo>E12</Codigo><Descricao/>")},
       true,
       "987",
       {}},
      // A message is read as sent; the escaped receipt next to it stays a document.
      {"quoted tag name next to an escaped document",
       {Recibo("S"), "Erro: tag &lt;numeronfd&gt; invalida: valor&gt;0"},
       false,
       "987",
       {{"", "Erro: tag <numeronfd> invalida: valor>0"}}},
      {"no receipt and no message", {"OK"}, false, "", {{"", "Recibo do lote não retornado pelo provedor."}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    auto s = Novo();
    s->Responder(Resposta("nfdEntrada", k.retornos));
    s->NovaNota("10");
    s->c.Emitir("1", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s->c.WebService().Emite();
    EXPECT_EQ(r.Sucesso, k.sucesso);
    EXPECT_EQ(r.Protocolo, k.protocolo);
    EXPECT_EQ(Erros(r), k.erros);
    // The date comes from the receipt, so without one there is nothing to compare.
    if (!k.protocolo.empty()) {
      EXPECT_EQ(r.Data, EncodeDate(2024, 3, 15));
    }
  }
}

// A quoted name is recognised by the word "tag" before the escaped bracket. The brackets around
// the name become square ones, while a later "&gt;" stays, as in "x &gt; y". An escaped document
// without that word must come through untouched.
TEST(SmarAPD, AnswerRepairOfQuotedTagNames) {
  struct Caso {
    const char* de;
    const char* para;
  };
  const Caso casos[] = {
      {"Erro: tag &lt;nfd&gt; invalida", "Erro: tag [nfd] invalida"},
      {"tag &lt;a&gt; e tag &lt;/b&gt;; x &gt; y", "tag [a] e tag [/b]; x &gt; y"},
      {"&lt;nfd&gt;&lt;x&gt;1&lt;/x&gt;&lt;/nfd&gt;", "&lt;nfd&gt;&lt;x&gt;1&lt;/x&gt;&lt;/nfd&gt;"},
      // An unclosed quote loses only its opening angle bracket.
      {"tag &lt;nome sem fim", "tag [nome sem fim"},
      {"tag &lt;", "tag ["},
      {"", ""},
  };
  for (const Caso& k : casos) EXPECT_EQ(TVexaNFSeXWebserviceSmarAPD::RepararCitacaoDeTag(k.de), k.para) << k.de;
}

TEST(SmarAPD, LotQueryAnswerLoadsTheInvoices) {
  auto s = Novo();
  // Needed for the end of the test, which opens the file saved for each invoice.
  s->c.Configuracoes().Arquivos().Salvar = true;
  // RPS 10 is already loaded and RPS 11 is not, so the answer has to update one note and add
  // another, giving a count of two.
  s->NovaNota("10");
  // Amounts use the decimal comma and no ISS value is given. It has to be calculated: 1 x 100,00
  // at 2,00 percent is 2, the value expected below.
  auto tbnfd = [](const std::string& nfse, const std::string& rps) {
    return "<tbnfd><nfdok numeronfd=\"" + nfse + "\"><NewDataSet><NOTA_FISCAL><NumeroNota>" + nfse +
           "</NumeroNota><ChaveValidacao>K" + nfse + "</ChaveValidacao><NumeroRps>" + rps +
           "</NumeroRps><ClienteNomeRazaoSocial>Cliente</ClienteNomeRazaoSocial>"
           "<ITENS><Quantidade>1</Quantidade><ValorUnitario>100,00</ValorUnitario><ValorTotal>100,00</ValorTotal>"
           "<Aliquota>2,00</Aliquota></ITENS></NOTA_FISCAL></NewDataSet></nfdok></tbnfd>";
  };
  // The lot's NFS-e are the children of the return element.
  s->Responder("<ns2:nfdSaidaResponse xmlns:ns2=\"" + std::string(kNS) + "\"><return>" +
               EscaparTextoXml(tbnfd("321", "10") + tbnfd("322", "11")) + "</return></ns2:nfdSaidaResponse>");
  s->c.ConsultarLoteRps("987");
  const TNFSeConsultaLoteRpsResponse& r = s->c.WebService().ConsultaLoteRps();
  EXPECT_TRUE(r.Sucesso) << (r.Erros().Count() ? r.Erros().Items(0).Descricao : "");
  // With several invoices in one answer, the response keeps the number of the last one.
  EXPECT_EQ(r.NumeroNota, "322");
  TNotasFiscais& notas = s->c.NotasFiscais();
  ASSERT_EQ(notas.Count(), 2);
  TNotaFiscal* enviada = notas.FindByRps("10");
  TNotaFiscal* nova = notas.FindByRps("11");
  ASSERT_NE(enviada, nullptr);
  ASSERT_NE(nova, nullptr);
  EXPECT_EQ(enviada->NFSe().Numero, "321");
  EXPECT_EQ(enviada->NFSe().CodigoVerificacao, "K321");
  EXPECT_EQ(nova->NFSe().Numero, "322");
  EXPECT_DOUBLE_EQ(nova->NFSe().Servico.Valores.ValorIss, 2);
  for (TNotaFiscal* n : {enviada, nova}) {
    EXPECT_TRUE(n->Confirmada);
    ASSERT_TRUE(std::filesystem::exists(n->NomeArq)) << n->NomeArq;
    // The saved document keeps every namespace declared around it in the answer (the
    // envelope's too).
    const std::string salvo = testsupport::ReadFile(n->NomeArq);
    // The declarations must be in the root of the saved file in exactly this order. They were made
    // on elements outside tbnfd and would be lost if the fragment were cut out alone.
    EXPECT_NE(salvo.find(std::string("<tbnfd xmlns:ns2=\"") + kNS + "\" xmlns:soapenv=\"" + CSoap11EnvelopeNS + "\">"),
              std::string::npos)
        << salvo;
  }
}

// What the service escapes once is decoded once, by the parser: a "&lt;" the NFS-e
// itself escapes stays the character '<' of its value, and a carried message whose
// quoted tag breaks the markup once decoded is mended, beside a readable document.
TEST(SmarAPD, CarriedDocumentsAreDecodedOnceByTheParser) {
  auto s = Novo();
  s->NovaNota("10");
  // The name ends in "1 &amp;lt; 2". Doc adds one layer and reading the envelope removes it, then
  // parsing the invoice leaves "1 &lt; 2". Decoding once too often would turn that into "1 < 2".
  const std::string nota =
      "<tbnfd><nfdok numeronfd=\"321\"><NewDataSet><NOTA_FISCAL><NumeroNota>321</NumeroNota><NumeroRps>10"
      "</NumeroRps><ClienteNomeRazaoSocial>Silva &amp; Filhos &lt;ME&gt; 1 &amp;lt; 2</ClienteNomeRazaoSocial>"
      "</NOTA_FISCAL></NewDataSet></nfdok></tbnfd>";
  // The second return has a quoted numeronfd that, once decoded, would open an element that is
  // never closed. It has to become [numeronfd] before the message can be parsed.
  s->Responder(Resposta("nfdSaida", {Doc(nota), EscaparTextoXml("<Codigo>E12</Codigo><Descricao>tag <numeronfd> "
                                                                  "invalida</Descricao>")}));
  s->c.ConsultarLoteRps("987");
  const TNFSeConsultaLoteRpsResponse& r = s->c.WebService().ConsultaLoteRps();
  EXPECT_EQ(Erros(r), (std::vector<Item>{{"E12", "tag [numeronfd] invalida"}}));
  // The message in the second return is reported as an error, yet the invoice in the first return
  // is still loaded.
  TNotaFiscal* n = s->c.NotasFiscais().FindByRps("10");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->NFSe().Numero, "321");
  EXPECT_EQ(n->NFSe().Tomador.RazaoSocial, "Silva & Filhos <ME> 1 &lt; 2");
}

TEST(SmarAPD, LotQueryAnswersWithoutInvoices) {
  struct Caso {
    const char* nome;
    std::string corpo;
    std::vector<std::string> codigos;
  };
  // Each wrapper around the invoices is required: lacking nfdok or NewDataSet ends in X203 just
  // like an answer with no return at all. A message from the service comes first and X203 follows
  // it, while text that is not XML gives X999 alone.
  const std::vector<Caso> casos = {
      {"no return", "<ns2:nfdSaidaResponse xmlns:ns2=\"x\"/>", {"X203"}},
      {"tbnfd without nfdok", Resposta("nfdSaida", {Doc("<tbnfd><NewDataSet/></tbnfd>")}), {"X203"}},
      {"tbnfd without NewDataSet", Resposta("nfdSaida", {Doc("<tbnfd><nfdok/></tbnfd>")}), {"X203"}},
      {"the service's message", Resposta("nfdSaida", {"Erro: lote em processamento"}), {"", "X203"}},
      {"not XML", "Servico indisponivel", {"X999"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    auto s = Novo();
    s->Responder(k.corpo);
    s->c.ConsultarLoteRps("987");
    const TNFSeConsultaLoteRpsResponse& r = s->c.WebService().ConsultaLoteRps();
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(CodigosErro(r), k.codigos);
    // No note was loaded beforehand, so the empty list shows that a failed query adds nothing.
    EXPECT_EQ(s->c.NotasFiscais().Count(), 0);
  }
}

TEST(SmarAPD, LinkQueryAnswers) {
  struct Caso {
    const char* nome;
    std::string retorno;
    std::string link, protocolo;
    std::vector<std::string> codigos;
  };
  const std::string url = "https://nfse.cidade.teste/autenticidade?id=1";
  // The protocol is the chave parameter cut to 12 characters: ABCDEFGHIJKLMNO gives ABCDEFGHIJKL,
  // and AB12 stays whole. The parameter name matches in either letter case. A link without the key
  // is still a success with an empty protocol.
  const std::vector<Caso> casos = {
      {"key in lower case",
       Doc("<util><urlAutenticidade>" + url + "&amp;chave=ABCDEFGHIJKLMNO</urlAutenticidade></util>"),
       url + "&chave=ABCDEFGHIJKLMNO",
       "ABCDEFGHIJKL",
       {}},
      {"short key",
       Doc("<util><urlAutenticidade>" + url + "&amp;CHAVE=AB12</urlAutenticidade></util>"),
       url + "&CHAVE=AB12",
       "AB12",
       {}},
      {"no key", Doc("<util><urlAutenticidade>" + url + "</urlAutenticidade></util>"), url, "", {}},
      {"no util", Doc("<nada/>"), "", "", {"X203"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    auto s = Novo();
    s->Responder(Resposta("urlNfd", {k.retorno}));
    ConsultarLink(*s);
    const TNFSeConsultaLinkNFSeResponse& r = s->c.WebService().ConsultaLinkNFSe();
    EXPECT_EQ(r.Sucesso, k.codigos.empty());
    EXPECT_EQ(r.Link, k.link);
    EXPECT_EQ(r.Protocolo, k.protocolo);
    EXPECT_EQ(CodigosErro(r), k.codigos);
  }
}

// The service answers a cancellation in plain text. The text beginning with "Erro:" becomes an
// error without a code, while the confirmation text leaves the error list empty.
TEST(SmarAPD, CancellationAnswers) {
  auto recusado = Novo();
  recusado->Responder(Resposta("nfdEntradaCancelar", {"Erro: NFS-e ja cancelada"}));
  Cancelar(*recusado);
  EXPECT_FALSE(recusado->c.WebService().CancelaNFSe().Sucesso);
  EXPECT_EQ(Erros(recusado->c.WebService().CancelaNFSe()), (std::vector<Item>{{"", "Erro: NFS-e ja cancelada"}}));
  auto aceito = Novo();
  aceito->Responder(Resposta("nfdEntradaCancelar", {"Cancelamento efetuado"}));
  Cancelar(*aceito);
  EXPECT_TRUE(aceito->c.WebService().CancelaNFSe().Sucesso);
  EXPECT_EQ(aceito->c.WebService().CancelaNFSe().Erros().Count(), 0);
}

TEST(SmarAPD, LotIsQueriedByItsReceiptAfterTheEmission) {
  auto s = Novo();
  s->c.Configuracoes().Geral().ConsultaLoteAposEnvio = true;
  std::vector<uint32_t> esperas;
  // Replaces the real pause before the query with a recorder, so the test does not sleep and can
  // count the waits.
  s->c.Aguardar = [&](uint32_t ms) { esperas.push_back(ms); };
  // The two answers are used in the order they are queued, first for the emission and then for the
  // query. Receipt 555 differs from the default 987, so finding it in the second request proves it
  // was taken from the first answer.
  s->Responder(Resposta("nfdEntrada", {Recibo("S", "555")}));
  s->Responder("<ns2:nfdSaidaResponse xmlns:ns2=\"" + std::string(kNS) + "\"><return>" +
               EscaparTextoXml("<tbnfd><nfdok><NewDataSet><NOTA_FISCAL><NumeroNota>900</NumeroNota><NumeroRps>10"
                               "</NumeroRps></NOTA_FISCAL></NewDataSet></nfdok></tbnfd>") +
               "</return></ns2:nfdSaidaResponse>");
  s->NovaNota("10");
  s->c.Emitir("1", meAutomatico, false);
  // Exactly two requests: the query finds its invoice at the first attempt and is not repeated.
  // This is a fatal check because the lines below read the second request.
  ASSERT_EQ(s->http->Requisicoes().size(), 2u);
  EXPECT_EQ(TextoEm(s->Ultima().Body, {"Body", "nfdSaida", "recibo"}), "<recibo><codrecibo>555</codrecibo></recibo>");
  EXPECT_EQ(esperas.size(), 1u);
  EXPECT_TRUE(s->c.WebService().ConsultaLoteRps().Sucesso);
  // The invoice number reaches the note that was emitted, matched by RPS 10.
  EXPECT_EQ(s->c.NotasFiscais().Items(0)->NFSe().Numero, "900");
}

TEST(SmarAPD, OperationsNotOffered) {
  auto s = Novo();
  // The query by RPS reports a missing service by throwing, whereas the emission below records it
  // as X999 in its response. A try block is used so that the exact message can be compared.
  try {
    s->c.ConsultarNFSePorRps("10", "A", "1");
    FAIL() << "no exception";
  } catch (const EVexaDFeException& e) {
    EXPECT_STREQ(e.what(), "Serviço Consultar NFSe Por RPS não implementado para este provedor.");
  }
  s->NovaNota("10");
  s->c.Emitir("1", meLoteSincrono, false);
  EXPECT_EQ(Erros(s->c.WebService().Emite()),
            (std::vector<Item>{{"X999",
                                "Serviço Recepcionar Síncrono não implementado para este "
                                "provedor."}}));
  EXPECT_TRUE(s->http->Requisicoes().empty());
}

TEST(SmarAPD, MissingAddressOrNamespaceStopsWithAClearError) {
  // The error text names the environment or its key, so both environments are checked.
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao ? "producao" : "homologacao");
    OpcoesCenario o = Opcoes(producao);
    o.ComEnderecos = false;
    // The namespace lines are present here, which leaves the address as the only missing setting.
    auto semEndereco = Novo(o);
    semEndereco->NovaNota("10");
    semEndereco->c.Emitir("1", meLoteAssincrono, false);
    EXPECT_EQ(Erros(semEndereco->c.WebService().Emite()),
              std::vector<Item>{FaltaEndereco("SmarAPD", producao)});

    // The reverse case: addresses are configured and only the namespace is missing. The error must
    // name the key of the current environment.
    auto semNameSpace = Novo(Opcoes(producao), false);
    semNameSpace->NovaNota("10");
    semNameSpace->c.Emitir("1", meLoteAssincrono, false);
    EXPECT_EQ(Erros(semNameSpace->c.WebService().Emite()),
              std::vector<Item>{FaltaChave("SmarAPD", producao ? "ProNameSpace" : "HomNameSpace")});
    // The RPS is still written, without a namespace.
    EXPECT_EQ(semNameSpace->c.NotasFiscais().Items(0)->XmlRps.find("xmlns"), std::string::npos);
    EXPECT_TRUE(semEndereco->http->Requisicoes().empty());
    EXPECT_TRUE(semNameSpace->http->Requisicoes().empty());
  }
}

TEST(SmarAPD, EmbeddedCatalogue) {
  auto c = TCatalogoNFSe::Obter(FindResource(kCatalogoNFSeResourceName));
  struct Caso {
    int codigo;
    TVersaoNFSe versao;
    bool temVersao;
  };
  // A section without a Versao key must resolve to ve100, and sections with the key give 2.03 or
  // 2.04. The key's presence is checked separately from the resolved version, so a default cannot
  // pass for a value in the catalogue.
  for (const Caso& k : {Caso{3205002, ve100, false}, Caso{3530607, ve203, true}, Caso{3551702, ve204, true},
                        Caso{3503901, ve100, false}}) {
    SCOPED_TRACE(k.codigo);
    const std::string sec = std::to_string(k.codigo);
    EXPECT_EQ(c->ReadString(sec, "Provedor"), "SmarAPD");
    EXPECT_EQ(c->ValueExists(sec, "Versao"), k.temVersao);
    TMunicipioCatalogo m;
    ResolverMunicipio(*c, k.codigo, lnfsProvedor, m);
    EXPECT_EQ(m.Provedor, proSmarAPD);
    EXPECT_EQ(m.Versao, k.versao);
  }

  // Serra: the own layout with the vendor namespace of the catalogue.
  TVexaNFSeX serra;
  serra.Configuracoes().Geral().SetCodigoMunicipio(3205002);
  auto* p = dynamic_cast<TVexaNFSeProviderSmarAPD*>(serra.Provider().get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetConfigMsgDados().XmlRps().xmlns, kNS);
  EXPECT_EQ(p->GetConfigWebServices().Producao().Recepcionar,
            "http://apps.serra.es.gov.br:8080/tbw/services/WSEntrada");

  // Aruja: no address in the sources, so every call stops with the missing address
  // (of the default environment, homologation).
  TVexaNFSeX aruja;
  aruja.Configuracoes().Geral().SetCodigoMunicipio(3503901);
  ASSERT_NE(dynamic_cast<TVexaNFSeProviderSmarAPD*>(aruja.Provider().get()), nullptr);
  // The recording transport is installed before the query, so no real connection can be opened and
  // the absence of requests can be checked at the end.
  TDFeHttpTeste& http = TDFeHttpTeste::Instalar(aruja.SSL());
  // Blank credentials would be reported as X119 and X120. Filling them in leaves the missing
  // address as the only error.
  aruja.Configuracoes().Geral().Emitente().WSUser = "u";
  aruja.Configuracoes().Geral().Emitente().WSSenha = "s";
  aruja.ConsultarLoteRps("1");
  EXPECT_EQ(CodigosErro(aruja.WebService().ConsultaLoteRps()), std::vector<std::string>{"X999"});
  EXPECT_NE(aruja.WebService().ConsultaLoteRps().Erros().Items(0).Descricao.find("Não informado a URL de Homologação"),
            std::string::npos)
      << aruja.WebService().ConsultaLoteRps().Erros().Items(0).Descricao;
  EXPECT_TRUE(http.Requisicoes().empty());
}

TEST(SmarAPD, SignedLotAndCancellationPassXmlsec1) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = Opcoes();
  // The other tests work with an empty Signature element. This one needs a real certificate,
  // because an external tool has to verify the result.
  o.CertificadoReal = true;
  auto s = Novo(o);
  s->Responder(Resposta("nfdEntrada", {"Erro: teste"}));
  TNFSe& n = s->NovaNota("10");
  // The "&" here and in the cancellation reason puts an escaped character inside the signed
  // content, where any change made after signing would break the digest.
  n.Tomador.RazaoSocial = "Ana & Bia";
  s->NovaNota("11");
  s->c.Emitir("1", meLoteAssincrono, false);
  // The lot is taken out before the cancellation is sent, because Ultima() then refers to the
  // newer request. Reading the text removes the envelope's escaping and leaves the document that
  // was signed.
  const std::string lote = TextoEm(s->Ultima().Body, {"Body", "nfdEntrada", "nfd"});
  Cancelar(*s, "7", "Erro & acerto");
  const std::string cancelamento = TextoEm(s->Ultima().Body, {"Body", "nfdEntradaCancelar", "nfd"});

  struct Caso {
    const char* nome;
    std::string xml, raiz;
  };
  for (const Caso& k : {Caso{"lote", lote, "<tbnfd>"}, Caso{"cancelamento", cancelamento, "<nfd>"}}) {
    SCOPED_TRACE(k.nome);
    // Signed as a whole document (no identifier): one signature, last in the root.
    EXPECT_EQ(k.xml.rfind(k.raiz, 0), 0u) << k.xml;
    // The first and the last occurrence are at the same position, so there is exactly one
    // signature.
    EXPECT_EQ(k.xml.find("</Signature>"), k.xml.rfind("</Signature>"));
    // Only the root's end tag may follow the signature. That tag is one character longer than the
    // start tag: "<nfd>" has 5 characters and "</nfd>" has 6.
    EXPECT_EQ(k.xml.find("</Signature>") + std::string("</Signature>").size() + k.raiz.size() + 1, k.xml.size());
    EXPECT_NE(k.xml.find("<Reference URI=\"\">"), std::string::npos) << k.xml;
    const std::string arquivo = (s->dir / (std::string(k.nome) + ".xml")).string();
    // The text is written as it was sent, without reformatting, since even a change of whitespace
    // between elements would make the digest differ.
    testsupport::WriteFile(arquivo, k.xml);
    std::string out;
    // The insecure option skips the check of the certificate chain but still verifies digest and
    // signature. Error output is joined to standard output so that a failure shows the tool's own
    // explanation.
    const int rc = testsupport::RunCommand("xmlsec1 --verify --insecure '" + arquivo + "' 2>&1", &out);
    EXPECT_EQ(rc, 0) << out << "\n" << k.xml;
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
