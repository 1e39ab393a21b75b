// The ISSNet family, version 1 layout, over the recording transport: the factory and
// the family's settings, golden requests of the six operations in both environments,
// the issuer group of the lot and the queries, the wrapped cancellation, the writer's
// switches and groups, the canned answers, the schemas of the vendor and the signatures
// as sent (xmlsec1), and the embedded catalogue.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "ISSNet.Provider.hpp"
#include "TestRespostas.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Namespace of the service's wrapper elements. It is also the stem of the SOAPAction header, which
// the tests expect as this text, a slash and the operation's action name.
const std::string kServico = "http://www.issnetonline.com.br/webservice/nfd";
// Base of the vendor's schema namespaces. It ends in a slash, so a namespace is this text with a
// schema file name appended directly.
const std::string kVsd = "http://www.issnetonline.com.br/webserviceabrasf/vsd/";
// The declaration the requests travel with, compared character for character. The canned answers
// of Resposta use another spelling with "utf-8" in lower case, so the two texts are not
// interchangeable.
const std::string kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Options for a scene of this family. Tests change further fields, such as Versao, Params or
// CertificadoReal, on the returned value before they build the Cenario from it.
OpcoesCenario ISSNet(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "ISSNet";
  o.Producao = Producao;
  return o;
}

// The scene must already have a provider, since the pointer is dereferenced before the cast. A
// provider of an unrelated class makes the reference cast throw std::bad_cast, which fails the
// test.
TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

// What the service calls each operation: wrapper element (also the action name), the
// answer element inside "...Result", the golden file of the message.
struct LinhaISSNet {
  // The key by which Linha finds the row, so it has to be unique in the table.
  TMetodo Metodo;
  // The names are kept side by side because none follows from another: the action
  // "ConsultaSituacaoLoteRPS" is answered by "ConsultarSituacaoLoteRpsResposta", with another verb
  // form and another casing. Schema is a bare file name, resolved against the folder that
  // SchemasCorrigidos fills.
  std::string Acao, Resposta, Golden, Schema;
};

// The table is built on the first call and lives until the program ends, so the references handed
// out by Linha stay valid in the tests that hold them.
const std::vector<LinhaISSNet>& Linhas() {
  static const std::vector<LinhaISSNet> t = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta", "issnet_enviar_lote.xml",
       "servico_enviar_lote_rps_envio.xsd"},
      {tmConsultarSituacao, "ConsultaSituacaoLoteRPS", "ConsultarSituacaoLoteRpsResposta",
       "issnet_consultar_situacao.xml", "servico_consultar_situacao_lote_rps_envio.xsd"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta", "issnet_consultar_lote.xml",
       "servico_consultar_lote_rps_envio.xsd"},
      {tmConsultarNFSePorRps, "ConsultarNFSePorRPS", "ConsultarNfseRpsResposta", "issnet_consultar_rps.xml",
       "servico_consultar_nfse_rps_envio.xsd"},
      {tmConsultarNFSe, "ConsultarNfse", "ConsultarNfseResposta", "issnet_consultar_nfse.xml",
       "servico_consultar_nfse_envio.xsd"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta", "issnet_cancelar.xml",
       "servico_cancelar_nfse_envio.xsd"},
  };
  return t;
}

// Throws instead of returning a default row, so an operation added to the component's list without
// a row here fails loudly and is not compared with another operation's names.
const LinhaISSNet& Linha(TMetodo m) {
  for (const LinhaISSNet& l : Linhas())
    if (l.Metodo == m) return l;
  throw std::logic_error("operação fora da tabela");
}

// The six operations of the component the family offers.
std::vector<OperacaoComponente> Operacoes() {
  // Starts from the shared list of version 1 operations and drops tmGerar, which has no row in
  // Linhas. Each operation left must have one, because the tests pass its Metodo straight to
  // Linha.
  std::vector<OperacaoComponente> r;
  for (const OperacaoComponente& op : OperacoesABRASFv1())
    if (op.Metodo != tmGerar) r.push_back(op);
  return r;
}

// The service's answer: the ABRASF answer, with its declaration, escaped in
// "<operation>Result" of "<operation>Response".
std::string Resposta(const std::string& Operacao, const std::string& Abrasf) {
  // Any declaration already in the answer is removed before the new one is put in front, since a
  // second declaration would make the inner document malformed. The whole is then escaped, so the
  // Result element holds text and no child elements, and the component has to parse twice.
  return "<" + Operacao + "Response xmlns=\"" + kServico + "\"><" + Operacao + "Result>" +
         EscaparTextoXml("<?xml version=\"1.0\" encoding=\"utf-8\"?>" + RemoverDeclaracaoXML(Abrasf)) + "</" + Operacao + "Result></" +
         Operacao + "Response>";
}

// The answer element of the vendor, in its namespace, around AConteudo.
std::string Abrasf(const std::string& Raiz, const std::string& AConteudo) {
  // Only the lot answer gets its own schema name; every other root is placed in the namespace of
  // the lot query's answer. A test that needs another namespace builds the root itself, as
  // CancellationAnswer does.
  const std::string arquivo = Raiz == "EnviarLoteRpsResposta" ? "servico_enviar_lote_rps_resposta.xsd"
                                                               : "servico_consultar_lote_rps_resposta.xsd";
  // The root and its unprefixed children fall in the default namespace, while AConteudo may use
  // the "tc" prefix without declaring it.
  return "<" + Raiz + " xmlns=\"" + kVsd + arquivo + "\" xmlns:tc=\"" + kVsd + "tipos_complexos.xsd\">" + AConteudo +
         "</" + Raiz + ">";
}

// A refusal with code, message and correction, used wherever a test cares about the request or
// about the error path. The accented text also has to survive the escaping in Resposta and the two
// parses on the way back.
std::string ErroISSNet(const std::string& Raiz) {
  return Abrasf(Raiz,
                "<ListaMensagemRetorno><tc:MensagemRetorno><tc:Codigo>E45</tc:Codigo>"
                "<tc:Mensagem>CNPJ do prestador não informado</tc:Mensagem><tc:Correcao>Informe o CNPJ</tc:Correcao>"
                "</tc:MensagemRetorno></ListaMensagemRetorno>");
}

// The message as the service reads it from "xml".
std::string TextoXml(const std::string& Envelope) {
  // Parsing the envelope undoes one level of escaping, so the result can be compared with the
  // plain message. The text is returned by value because the nodes die with this local document.
  TVexaXmlDocument d;
  d.LoadFromXml(Envelope);
  const TVexaXmlNode* body = d.Root()->Childrens().FindAnyNs("Body");
  // The wrapper under the body is taken by position, as its name differs in each operation, and
  // only "xml" is looked up by name. If it is absent, the fixed text returned makes the comparison
  // in the calling test fail readably.
  const TVexaXmlNode* xml = body ? body->Childrens().Item(0)->Childrens().FindAnyNs("xml") : nullptr;
  return xml ? xml->Content() : std::string("(sem xml)");
}

std::string SemDeclaracao(const std::string& AXml) {
  // A search backwards from position 0 can match only at the start, so a declaration further
  // inside is left alone. Text that does not begin with this exact spelling comes back unchanged.
  return AXml.rfind(kDeclaracao, 0) == 0 ? AXml.substr(kDeclaracao.size()) : AXml;
}

// The number 7 and the code 1 come back in the expectations of the tests that call this, so change
// them together. A test must queue its canned answer before calling it.
void Cancelar(Cenario& s) {
  TInfCancelamento inf;
  inf.NumeroNFSe = "7";
  inf.CodCancelamento = "1";
  s.c.CancelarNFSe(inf);
}

std::filesystem::path Golden(const std::string& AArquivo) {
  return testsupport::SourceDir() / "tests/nfse/providers/golden" / AArquivo;
}

// The vendor's schemas in a folder of the test, the one pattern libxml2 rejects in
// tipos_simples.xsd (a Perl-style "(?:...)" group and anchors) written as a plain
// XML Schema pattern.
std::filesystem::path SchemasCorrigidos(const testsupport::TempDir& ADir) {
  // The work is done on a copy, so the shared schemas stay as they are. The result lies inside
  // ADir and is usable only while that temporary folder exists.
  const auto origem = testsupport::SharedDir() / "schemas/providers_uninfe_via_nfselib/ISSNET";
  const auto destino = ADir / "ISSNET";
  std::filesystem::create_directories(destino);
  // The files are copied flat under their own names, so references from one schema to a neighbour
  // still resolve. Copying over an existing file throws, which means one call per temporary
  // folder.
  for (const auto& e : std::filesystem::directory_iterator(origem))
    if (e.path().extension() == ".xsd") std::filesystem::copy_file(e.path(), destino / e.path().filename());
  const auto simples = destino / "tipos_simples.xsd";
  // This is the exact text to look for, escapes included. If the shared schema changes, the search
  // fails and the throw below says so, where a silent miss would surface later as a puzzling
  // libxml2 error.
  const std::string errado = "^20(?:09|[1-9]\\d)(?:0[1-9]|1[0-2])$";
  std::string texto = testsupport::ReadFile(simples);
  const size_t p = texto.find(errado);
  if (p == std::string::npos) throw std::runtime_error("tipos_simples.xsd: pattern not found");
  // The accepted values stay the same, because an XML Schema pattern must match the whole value
  // even without anchors. For example 202603 is read as 20, then 26 by the second alternative,
  // then month 03, while 202613 is still refused for its month.
  texto.replace(p, errado.size(), "20(09|[1-9]\\d)(0[1-9]|1[0-2])");
  testsupport::WriteFile(simples, texto);
  return destino;
}

}  // namespace

TEST(ISSNet, FactoryServesVersion100Only) {
  EXPECT_TRUE(TVexaNFSeXProviderManager::Registrado(proISSNet, ve100));
  for (TVersaoNFSe v : {ve101, ve200, ve201, ve202, ve203})
    EXPECT_FALSE(TVexaNFSeXProviderManager::Registrado(proISSNet, v)) << v;
  // An empty version has to lead to the same class as an explicit "1.00", so a configuration that
  // names only the provider still works.
  for (const char* versao : {"", "1.00"}) {
    SCOPED_TRACE(versao);
    OpcoesCenario o = ISSNet();
    o.Versao = versao;
    Cenario s(o);
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderISSNet*>(s.c.Provider().get()), nullptr);
  }
  // With a version that has no registration the component gives a null provider and does not fall
  // back to version 1.
  OpcoesCenario o = ISSNet();
  o.Versao = "2.02";
  Cenario s(o);
  EXPECT_EQ(s.c.Provider(), nullptr);
}

TEST(ISSNet, FamilySettings) {
  Cenario s(ISSNet());
  // Narrowed to the concrete class, so the test also fails if the factory starts returning another
  // class for this family.
  auto& p = dynamic_cast<TVexaNFSeProviderISSNet&>(Provedor(s));
  // The scene turns validation off; a new provider has it on.
  auto novo = TVexaNFSeXProviderManager::GetProvider(&s.c, proISSNet, ve100);
  ASSERT_NE(novo, nullptr);
  EXPECT_TRUE(novo->ConfigSchemas().Validar);

  EXPECT_EQ(p.ConfigGeral().Identificador, "");
  EXPECT_EQ(p.ConfigGeral().ModoEnvio, meLoteAssincrono);
  EXPECT_FALSE(p.ConfigGeral().ServicosDisponibilizados().EnviarUnitario);
  EXPECT_FALSE(p.ConfigGeral().ServicosDisponibilizados().EnviarLoteSincrono);
  EXPECT_TRUE(p.ConfigAssinar().LoteRps);
  EXPECT_TRUE(p.ConfigAssinar().CancelarNFSe);
  EXPECT_FALSE(p.ConfigAssinar().Rps);
  EXPECT_FALSE(p.ConfigAssinar().ConsultarLote);
  const TConfigMsgDados& md = p.ConfigMsgDados();
  EXPECT_EQ(md.Prefixo, "");
  EXPECT_EQ(md.PrefixoTS, "tc");
  // Pairs each message's settings with the schema file its namespace must end in. The entries
  // point into the provider's own configuration, so the scene has to outlive the loop that reads
  // them.
  const std::pair<const TDocElement*, const char*> ns[] = {
      {&md.XmlRps(), "tipos_complexos.xsd"},
      {&md.LoteRps(), "servico_enviar_lote_rps_envio.xsd"},
      {&md.ConsultarSituacao(), "servico_consultar_situacao_lote_rps_envio.xsd"},
      {&md.ConsultarLote(), "servico_consultar_lote_rps_envio.xsd"},
      {&md.ConsultarNFSeRps(), "servico_consultar_nfse_rps_envio.xsd"},
      {&md.ConsultarNFSe(), "servico_consultar_nfse_envio.xsd"},
      {&md.CancelarNFSe(), "servico_cancelar_nfse_envio.xsd"},
      {&md.ConsultarLinkNFSe(), "servico_consultar_url_visualizacao_nfse_serie_envio.xsd"},
  };
  for (const auto& [doc, arquivo] : ns) EXPECT_EQ(doc->xmlns, kVsd + arquivo);
  const TConfigSchemas& sc = p.ConfigSchemas();
  EXPECT_EQ(sc.Recepcionar, "servico_enviar_lote_rps_envio.xsd");
  EXPECT_EQ(sc.ConsultarSituacao, "servico_consultar_situacao_lote_rps_envio.xsd");
  EXPECT_EQ(sc.ConsultarLote, "servico_consultar_lote_rps_envio.xsd");
  EXPECT_EQ(sc.ConsultarNFSeRps, "servico_consultar_nfse_rps_envio.xsd");
  EXPECT_EQ(sc.ConsultarNFSe, "servico_consultar_nfse_envio.xsd");
  EXPECT_EQ(sc.CancelarNFSe, "servico_cancelar_nfse_envio.xsd");
  EXPECT_EQ(sc.ConsultarLinkNFSe, "servico_consultar_url_visualizacao_nfse_serie_envio.xsd");
  // The lot in synchronous mode, the single generation and the substitution have no schema file.
  // The marker stands in its place and is what the validation step later recognises.
  EXPECT_EQ(sc.GerarNFSe, "***");
  EXPECT_EQ(sc.RecepcionarSincrono, "***");
  EXPECT_EQ(sc.SubstituirNFSe, "***");
  // The text begins with a blank because it is placed right after the element name in the start
  // tag. CancellationIsWrappedBeforeSigning expects the same three declarations, in the same
  // order, in the message sent.
  EXPECT_EQ(p.NameSpaceCanc(), " xmlns:ts=\"" + kVsd + "tipos_simples.xsd\" xmlns:tc=\"" + kVsd +
                                   "tipos_complexos.xsd\" xmlns:p1=\"" + kVsd + "servico_cancelar_nfse_envio.xsd\"");
}

// Each request against its golden message, as it travels: the operation's address, the
// action, the wrapper element in the service namespace holding "xml" with the
// declaration and the message escaped whole, nothing in the envelope's start tag.
TEST(ISSNet, GoldenRequestsOfTheSixOperationsInBothEnvironments) {
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : Operacoes()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      const LinhaISSNet& l = Linha(op.Metodo);
      // A new scene for each pass keeps the count of requests at one and stops the response of one
      // operation from leaking into the next.
      Cenario s(ISSNet(producao));
      // The answer is queued before the call, since the operation sends and reads within Executar.
      s.Responder(Resposta(l.Acao, ErroISSNet(l.Resposta)));
      op.Executar(s);

      // An assertion and not an expectation, because the lines below read the last request, which
      // must exist.
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      TNFSeWebserviceResponse& r = op.Resposta(s);
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Method, "POST");
      EXPECT_EQ(req.MimeType, "text/xml");
      EXPECT_EQ(req.Header("SOAPAction"), kServico + "/" + l.Acao);
      EXPECT_EQ(InicioEnvelope(req.Body),
                "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">");
      // ArquivoEnvio holds the message without its declaration, and the declaration is added only
      // for the trip. The expected body therefore joins the two before escaping, and a message
      // escaped twice or left as plain elements would not match.
      EXPECT_EQ(CorpoSoap(req.Body), "<" + l.Acao + " xmlns=\"" + kServico + "\"><xml>" +
                                         EscaparTextoXml(kDeclaracao + r.ArquivoEnvio) + "</xml></" + l.Acao + ">");
      // Trim drops white space at the ends of the golden file, such as a closing line break, so
      // editors may add one freely. Differences inside the message still count.
      EXPECT_EQ(r.ArquivoEnvio, Trim(testsupport::ReadFile(Golden(l.Golden))));
      // The reverse check of the escaping: one parse of the envelope has to give back exactly the
      // declaration and the message.
      EXPECT_EQ(TextoXml(req.Body), kDeclaracao + r.ArquivoEnvio);

      // The vendor's message, read from the escaped answer.
      EXPECT_EQ(Itens(r.Erros()).at(0), (Item{"E45", "CNPJ do prestador não informado", "Informe o CNPJ"}));
      // An error in the answer is enough to clear the success flag, although the transport itself
      // went well.
      EXPECT_FALSE(r.Sucesso);
    }
  }
}

// The issuer group of the lot and of the four queries, with and without a municipal
// registration, and with a CPF; the RPS inside the lot is left alone.
TEST(ISSNet, IssuerGroupOfTheLotAndTheQueries) {
  struct Caso {
    const char* cnpj;
    const char* im;
    std::string grupo;
  };
  // The document is reduced to digits and its length chooses the element: "11.222.333/0001-81"
  // gives 14 digits and a tc:Cnpj, "123.456.789-09" gives 11 and a tc:Cpf. An empty registration
  // leaves out the whole element; no empty tag is written.
  const Caso casos[] = {
      {"11.222.333/0001-81", "12345",
       "<tc:CpfCnpj><tc:Cnpj>11222333000181</tc:Cnpj></tc:CpfCnpj><tc:InscricaoMunicipal>12345</tc:InscricaoMunicipal>"},
      {"11222333000181", "", "<tc:CpfCnpj><tc:Cnpj>11222333000181</tc:Cnpj></tc:CpfCnpj>"},
      {"123.456.789-09", "9", "<tc:CpfCnpj><tc:Cpf>12345678909</tc:Cpf></tc:CpfCnpj><tc:InscricaoMunicipal>9</tc:InscricaoMunicipal>"},
  };
  for (const Caso& k : casos) {
    for (const OperacaoComponente& op : Operacoes()) {
      // The cancellation names the issuer by a bare tc:Cnpj without this group, so it has a test
      // of its own.
      if (op.Metodo == tmCancelarNFSe) continue;
      SCOPED_TRACE(std::string(k.cnpj) + "/" + k.im + " " + op.Nome);
      Cenario s(ISSNet());
      // The issuer is changed after the scene is built, so the request has to take it from the
      // configuration at the time of the call.
      s.c.Configuracoes().Geral().Emitente().CNPJ = k.cnpj;
      s.c.Configuracoes().Geral().Emitente().InscMun = k.im;
      s.Responder(Resposta(Linha(op.Metodo).Acao, ErroISSNet(Linha(op.Metodo).Resposta)));
      op.Executar(s);
      const std::string& enviado = op.Resposta(s).ArquivoEnvio;
      // In the lot the group stands directly between the lot number and the quantity, without a
      // wrapper; in the queries it fills "Prestador".
      const std::string pai = op.Metodo == tmRecepcionar ? "<tc:NumeroLote>1</tc:NumeroLote>" : "<Prestador>";
      // The neighbours are joined to the group before the search, so anything extra in between
      // fails. With an empty registration, for example, "</Prestador>" must follow "</tc:CpfCnpj>"
      // at once.
      EXPECT_NE(enviado.find(pai + k.grupo + (op.Metodo == tmRecepcionar ? "<tc:QuantidadeRps>" : "</Prestador>")),
                std::string::npos)
          << enviado;
      // The unprefixed spelling would put the element in the message's own namespace and not in
      // that of the complex types.
      EXPECT_EQ(enviado.find("<Cnpj>"), std::string::npos);
      if (op.Metodo == tmRecepcionar) {
        // The RPS's own provider group, from the note.
        EXPECT_NE(enviado.find("<tc:Prestador><tc:CpfCnpj><tc:Cnpj>11222333000181</tc:Cnpj></tc:CpfCnpj>"
                               "<tc:InscricaoMunicipal>12345</tc:InscricaoMunicipal></tc:Prestador>"),
                  std::string::npos)
            << enviado;
      }
    }
  }
}

// The cancellation as sent: the wrapper declaring ts, tc and p1 in this order, "Pedido"
// without any declaration, the NFS-e identified by the issuer's bare "tc:Cnpj" as the
// schema asks, no identifier attribute; and the request signed is the wrapped one.
TEST(ISSNet, CancellationIsWrappedBeforeSigning) {
  Cenario s(ISSNet());
  s.Responder(Resposta("CancelarNfse", ErroISSNet("CancelarNfseResposta")));
  Cancelar(s);
  const std::string& enviado = s.c.WebService().CancelaNFSe().ArquivoEnvio;
  // The expected start ends with the complete tag "<Pedido>", so a declaration or attribute on
  // that element makes the comparison fail.
  const std::string inicio = "<p1:CancelarNfseEnvio xmlns:ts=\"" + kVsd + "tipos_simples.xsd\" xmlns:tc=\"" + kVsd +
                             "tipos_complexos.xsd\" xmlns:p1=\"" + kVsd + "servico_cancelar_nfse_envio.xsd\"><Pedido>";
  EXPECT_EQ(enviado.rfind(inicio, 0), 0u) << enviado;
  EXPECT_NE(enviado.find("<tc:IdentificacaoNfse><tc:Numero>7</tc:Numero><tc:Cnpj>11222333000181</tc:Cnpj>"),
            std::string::npos);
  EXPECT_EQ(enviado.find("CpfCnpj"), std::string::npos);
  EXPECT_EQ(enviado.find("Id="), std::string::npos);
  // The scene's signer records what it was asked to sign. A single entry shows that the request
  // was signed once, on this element.
  EXPECT_EQ(s.Assinados, std::vector<std::string>{"Pedido|InfPedidoCancelamento"});
  // The text that travelled equals the recorded message, so nothing was added to or taken from it
  // after signing except the declaration in front.
  EXPECT_EQ(TextoXml(s.Ultima().Body), kDeclaracao + enviado);
}

// The operations the family does not offer stop before anything is sent.
TEST(ISSNet, OperationsNotOffered) {
  {
    Cenario s(ISSNet());
    s.NovaNota();
    // The mode is asked for explicitly. Automatic choice would pick the asynchronous lot, which
    // the family does offer.
    s.c.Emitir("1", meUnitario, false);
    EXPECT_EQ(CodigosErro(s.c.WebService().Emite()), std::vector<std::string>{"X001"});
  }
  {
    Cenario s(ISSNet());
    s.NovaNota();
    s.c.Emitir("1", meLoteSincrono, false);
    EXPECT_EQ(CodigosErro(s.c.WebService().Emite()), std::vector<std::string>{"X001"});
    // The refusal has to come before the transport is touched, so the recorder must have seen
    // nothing.
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// With validation on, an operation whose schema is "***" records X001 and sends nothing;
// the cancellation is never validated.
TEST(ISSNet, ValidationOfTheOperations) {
  {
    Cenario s(ISSNet());
    // The scene switches validation off, so it is switched on here for the provider of this scene
    // alone.
    Provedor(s).ConfigSchemas().Validar = true;
    s.c.ConsultarNFSePorFaixa("1", "5");
    // The query by range reports through the same response object as the other NFS-e queries,
    // which is why its error is read from ConsultaNFSe.
    EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaNFSe()), std::vector<std::string>{"X001"});
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
  {
    // The cancellation is not validated: with validation on and no schema file at all,
    // it is sent.
    Cenario s(ISSNet());
    Provedor(s).ConfigSchemas().Validar = true;
    s.Responder(Resposta("CancelarNfse", ErroISSNet("CancelarNfseResposta")));
    Cancelar(s);
    // E45 comes from the canned answer. X209 is not in it: the component adds it afterwards, and
    // the comparison fixes this order.
    EXPECT_EQ(CodigosErro(s.c.WebService().CancelaNFSe()), (std::vector<std::string>{"E45", "X209"}));
    EXPECT_EQ(s.http->Requisicoes().size(), 1u);
  }
}

TEST(ISSNet, WriterSwitchesAndGroups) {
  // The switches are given as text in params, and each expectation is the exact content of one
  // element, so the number of decimals is checked too.
  struct Caso {
    const char* params;
    const char* item;
    double aliquota;
    const char* esperadoItem;
    const char* esperadoAliquota;
  };
  // The service item loses its point and its leading zero: "01.05" becomes 0105 and then 105,
  // while "14.01" becomes 1401. The rate is written as a fraction, so 5.0 gives 0.0500, but 0.05
  // is already a fraction and is not divided again. Each "Nao" switch turns off one of the two
  // conversions: with NaoDividir100 the rate 5.0 goes out as 5.0000.
  const Caso casos[] = {
      {"", "01.05", 5.0, "105", "0.0500"},
      {"", "1.05", 0.05, "105", "0.0500"},
      {"", "14.01", 2.0, "1401", "0.0200"},
      {"NaoFormatarItemServico:", "01.05", 5.0, "01.05", "0.0500"},
      {"NaoDividir100:", "01.05", 5.0, "105", "5.0000"},
      // The base's keys do not change the family's forms.
      {"Dividir100:|FormatarItemServicoSemZeroEsquerda:", "01.05", 5.0, "105", "0.0500"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.params) + " " + k.item);
    OpcoesCenario o = ISSNet();
    // The parameters have to be in the options before the scene is built, since the provider is
    // configured from them.
    o.Params = k.params;
    Cenario s(o);
    TNFSe& n = s.NovaNota();
    n.Servico.ItemListaServico = k.item;
    n.Servico.Valores.Aliquota = k.aliquota;
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    EXPECT_NE(xml.find(std::string("<tc:ItemListaServico>") + k.esperadoItem + "</tc:ItemListaServico>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find(std::string("<tc:Aliquota>") + k.esperadoAliquota + "</tc:Aliquota>"), std::string::npos)
        << xml;
  }

  Cenario s(ISSNet());
  TNFSe& n = s.NovaNota();
  n.Tomador.Endereco.CodigoMunicipio = "9999999";
  // A country code is filled in on purpose, to show further down that the writer leaves it out
  // even when the note has one.
  n.Tomador.Endereco.CodigoPais = 1058;
  const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
  // Both searches must land on the same position: the first RPS element is the one that declares
  // "tc", and its information element follows with no attributes.
  EXPECT_EQ(xml.find("<tc:Rps xmlns:tc=\"" + kVsd + "tipos_complexos.xsd\"><tc:InfRps><tc:IdentificacaoRps>"),
            xml.find("<tc:Rps"))
      << xml;
  // Zero amounts of the federal withholdings, the ISS and the rate are written.
  for (const char* tag : {"ValorPis", "ValorCofins", "ValorInss", "ValorIr", "ValorCsll", "ValorIss"})
    EXPECT_NE(xml.find(std::string("<tc:") + tag + ">0.00</tc:" + tag + ">"), std::string::npos) << tag << xml;
  EXPECT_NE(xml.find("<tc:Discriminacao>Corte de cabelo</tc:Discriminacao><tc:MunicipioPrestacaoServico>9999901"
                     "</tc:MunicipioPrestacaoServico></tc:Servico>"),
            std::string::npos)
      << xml;
  // This layout names the taker's city and state "Cidade" and "Estado", although the note keeps
  // them in CodigoMunicipio and UF.
  EXPECT_NE(xml.find("<tc:Bairro>CENTRO</tc:Bairro><tc:Cidade>9999999</tc:Cidade><tc:Estado>SP</tc:Estado>"
                     "<tc:Cep>01001000</tc:Cep>"),
            std::string::npos)
      << xml;
  // These names belong to fields the note does have, or to identifiers, and none may appear
  // anywhere in the RPS. The blank in " id=" limits that entry to the start of an attribute name.
  for (const char* ausente : {"CodigoPais", "CodigoMunicipio", "<tc:Uf>", "Id=", " id="})
    EXPECT_EQ(xml.find(ausente), std::string::npos) << ausente << xml;
  // The note is held by reference, so this change reaches the stored one and the next GerarXML
  // call must write from the new value. A rate of zero still gives the element, with four
  // decimals.
  n.Servico.Valores.Aliquota = 0;
  EXPECT_NE(s.c.NotasFiscais().Items(0)->GerarXML().find("<tc:Aliquota>0.0000</tc:Aliquota>"), std::string::npos);
}

// Written, read and written again: the same RPS.
TEST(ISSNet, WriterAndReaderAreInverse) {
  // Each variant alters the standard note in one area, so a failure points to that area. The first
  // one changes nothing and serves as the base case.
  const std::vector<std::function<void(TNFSe&)>> variantes = {
      [](TNFSe&) {},
      [](TNFSe& n) {
        n.Servico.Valores.ValorPis = 1.5;
        n.Servico.Valores.ValorCofins = 2.25;
        n.Servico.Valores.ValorIss = 5;
        n.Servico.Valores.IssRetido = stRetencao;
        // The ampersand and the angle brackets have to be escaped when written and restored when
        // read; a fault in either direction changes the second text.
        n.Servico.Discriminacao = "Manutencao & suporte <urgente>";
        n.Tomador.Contato.Email = "cliente@example.com";
        n.Tomador.Contato.Telefone = "6533334444";
      },
      [](TNFSe& n) {
        // Eleven digits and an empty registration take the other branches of the provider group: a
        // CPF element and no registration element.
        n.Prestador.IdentificacaoPrestador.CpfCnpj = "12345678909";
        n.Prestador.IdentificacaoPrestador.InscricaoMunicipal = "";
        n.Tomador.IdentificacaoTomador.CpfCnpj = "11222333000181";
        n.Tomador.Endereco.Complemento = "Sala 2";
        n.Servico.CodigoCnae = "9602501";
        n.Servico.CodigoTributacaoMunicipio = "060101";
      },
      [](TNFSe& n) {
        n.ConstrucaoCivil.CodigoObra = "OB-77";
        n.ConstrucaoCivil.Art = "ART-9";
        n.RegimeEspecialTributacao = retCooperativa;
      },
  };
  for (size_t i = 0; i < variantes.size(); ++i) {
    SCOPED_TRACE(i);
    Cenario s(ISSNet());
    variantes[i](s.NovaNota());
    const std::string primeiro = s.c.NotasFiscais().Items(0)->GerarXML();
    // The second scene starts with no note, so Items(0) is the one just loaded and cannot be a
    // leftover of the first.
    Cenario t(ISSNet());
    ASSERT_TRUE(t.c.NotasFiscais().LoadFromString(primeiro, false));
    // Comparing the texts covers every field that is written, but says nothing about a field the
    // writer drops.
    EXPECT_EQ(t.c.NotasFiscais().Items(0)->GerarXML(), primeiro);
    // The work code is therefore compared in the notes themselves. If the writer left the group
    // out, both texts would still agree, yet the note read back would lack "OB-77".
    EXPECT_EQ(t.c.NotasFiscais().Items(0)->NFSe().ConstrucaoCivil.CodigoObra,
              s.c.NotasFiscais().Items(0)->NFSe().ConstrucaoCivil.CodigoObra);
  }
}

// The construction group under the name the vendor's schema gives it, "ContrucaoCivil";
// a lot with it is valid against that schema as sent. The special regimes the schema
// knows (1 to 4) go; another one is refused before anything is written or sent.
TEST(ISSNet, ConstructionGroupAndSpecialRegimeAsTheVendorSchemaHasThem) {
  {
    Cenario s(ISSNet());
    TNFSe& n = s.NovaNota();
    n.ConstrucaoCivil.CodigoObra = "OB-77";
    n.ConstrucaoCivil.Art = "ART-9";
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    EXPECT_NE(xml.find("</tc:Tomador><tc:ContrucaoCivil><tc:CodigoObra>OB-77</tc:CodigoObra>"
                       "<tc:Art>ART-9</tc:Art></tc:ContrucaoCivil></tc:InfRps>"),
              std::string::npos)
        << xml;
    EXPECT_EQ(xml.find("ConstrucaoCivil"), std::string::npos) << xml;
  }
  struct Caso {
    TnfseRegimeEspecialTributacao regime;
    // For a refused regime this is also the digit expected inside the error message.
    const char* codigo;  // empty: accepted
  };
  // The first three are accepted, among them the absence of a regime; the other three carry codes
  // above 4, the last one the schema knows.
  const Caso casos[] = {{retNenhum, ""},
                        {retMicroempresaMunicipal, ""},
                        {retCooperativa, ""},
                        {retMicroempresarioIndividual, "5"},
                        {retMicroempresarioEmpresaPP, "6"},
                        {retSimplesNacional, "9"}};
  // The schemas are optional for this test. Without them the refusals and the sending are still
  // checked, and only the validation at the end of the loop is passed over.
  const bool comSchema =
      !testsupport::SharedFile("schemas/providers_uninfe_via_nfselib/ISSNET/tipos_complexos.xsd").empty();
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.regime);
    Cenario s(ISSNet());
    TNFSe& n = s.NovaNota("10");
    n.RegimeEspecialTributacao = k.regime;
    n.ConstrucaoCivil.CodigoObra = "OB-77";
    n.ConstrucaoCivil.Art = "ART-9";
    // Queued in every case. A refused regime never uses it, because the operation stops before the
    // transport.
    s.Responder(Resposta("RecepcionarLoteRps", ErroISSNet("EnviarLoteRpsResposta")));
    s.c.Emitir("1", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    if (*k.codigo) {
      // The whole error list is compared, so a second error would fail as well. The message names
      // the RPS by number, which is why the note was created as "10".
      EXPECT_EQ(Itens(r.Erros()),
                (std::vector<Item>{{"X800",
                                    std::string("Erro de Validação: RPS 10: Regime Especial de Tributação ") + k.codigo +
                                        " não aceito pelo provedor (aceitos: 1, 2, 3, 4).",
                                    ""}}));
      EXPECT_TRUE(s.http->Requisicoes().empty());
      EXPECT_TRUE(r.ArquivoEnvio.empty()) << r.ArquivoEnvio;
      continue;
    }
    // E45 is the code of the canned answer, so seeing it alone proves that the lot passed the
    // regime check and reached the service.
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{"E45"});
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    if (!comSchema) continue;
    testsupport::TempDir dir;
    const auto schemas = SchemasCorrigidos(dir);
    // The marking signer's element is not a signature.
    const std::string enviado =
        FastStringReplace(SemDeclaracao(TextoXml(s.Ultima().Body)), "<Signature/>", "", rfReplaceAll);
    // Checked before the schema, because a lot that had lost its construction group might validate
    // without exercising the part this test is about.
    EXPECT_NE(enviado.find("<tc:ContrucaoCivil>"), std::string::npos) << enviado;
    EXPECT_EQ(ErrosSchema(dir, schemas / "servico_enviar_lote_rps_envio.xsd", enviado), "") << enviado;
  }
}

// The reader takes the vendor's NFS-e with its "tc" prefix and line breaks.
TEST(ISSNet, ReaderTakesThePrefixedNFSe) {
  // Line breaks of both kinds and a tab are put between the elements on purpose: the reader has to
  // skip them as white space when it looks for children.
  const std::string nfse = "<tc:CompNfse xmlns:tc=\"" + kVsd + "tipos_complexos.xsd\">\n\t<tc:Nfse>\r\n"
                           "<tc:InfNfse><tc:Numero>88</tc:Numero><tc:CodigoVerificacao>X-1</tc:CodigoVerificacao>"
                           "<tc:DataEmissao>2026-03-10T09:31:00</tc:DataEmissao><tc:IdentificacaoRps><tc:Numero>10"
                           "</tc:Numero><tc:Serie>A</tc:Serie><tc:Tipo>1</tc:Tipo></tc:IdentificacaoRps>"
                           "<tc:Servico><tc:Valores><tc:ValorServicos>80.00</tc:ValorServicos></tc:Valores>"
                           "<tc:ItemListaServico>105</tc:ItemListaServico><tc:Discriminacao>Corte &amp; escova"
                           "</tc:Discriminacao><tc:MunicipioPrestacaoServico>5103403</tc:MunicipioPrestacaoServico>"
                           "</tc:Servico><tc:TomadorServico><tc:Endereco><tc:Cidade>5103403</tc:Cidade>"
                           "<tc:Estado>MT</tc:Estado></tc:Endereco></tc:TomadorServico></tc:InfNfse></tc:Nfse>"
                           "</tc:CompNfse>";
  // As received, and as some services send it: the prefix without its declaration.
  const std::string semDeclaracao = FastStringReplace(nfse, " xmlns:tc=\"" + kVsd + "tipos_complexos.xsd\"", "",
                                                      rfReplaceAll);
  // Both texts have to give the same values, so the reader cannot depend on the prefix being bound
  // to a namespace.
  for (const std::string& texto : {nfse, semDeclaracao}) {
  Cenario s(ISSNet());
  ASSERT_TRUE(s.c.NotasFiscais().LoadFromString(texto, false));
  const TNFSe& n = s.c.NotasFiscais().Items(0)->NFSe();
  EXPECT_EQ(n.Numero, "88");
  EXPECT_EQ(n.CodigoVerificacao, "X-1");
  EXPECT_EQ(n.IdentificacaoRps.Numero, "10");
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorServicos, 80.0);
  EXPECT_EQ(n.Servico.Discriminacao, "Corte & escova");
  // The reverse of the writer's renaming: "Cidade" and "Estado" end up in the fields for the
  // municipality code and the state.
  EXPECT_EQ(n.Tomador.Endereco.CodigoMunicipio, "5103403");
  EXPECT_EQ(n.Tomador.Endereco.UF, "MT");
  // The well-formed NFS-e is kept as received.
  if (texto == nfse) {
    // The comparison includes the tab and both kinds of line break, so the stored text cannot be a
    // new serialisation of the parsed tree.
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->XmlNfseArmazenado(), nfse);
  }
  }
}

TEST(ISSNet, LotAnswerGivesTheProtocol) {
  Cenario s(ISSNet());
  s.NovaNota("10");
  s.Responder(Resposta("RecepcionarLoteRps",
                       Abrasf("EnviarLoteRpsResposta", "<NumeroLote>1</NumeroLote><DataRecebimento>2026-03-10T09:30:00"
                                                       "</DataRecebimento><Protocolo>P-77</Protocolo>")));
  // The automatic mode has to resolve to the asynchronous lot, the default sending mode of the
  // family; the response records the mode actually used.
  s.c.Emitir("1", meAutomatico, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(r.ModoEnvio, meLoteAssincrono);
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_TRUE(r.Sucesso);
  EXPECT_EQ(r.Protocolo, "P-77");
  // The exact value is left open; a date of zero would mean that none had been filled in.
  EXPECT_GT(r.Data, 0);
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), kServico + "/RecepcionarLoteRps");
}

TEST(ISSNet, SituationAnswers) {
  struct Caso {
    std::string conteudo;
    std::string situacao;
    std::vector<std::string> erros;
  };
  // The first two cases hand the service's number on unchanged. The third answer has no "Situacao"
  // at all, only an error, and the component itself sets the situation to 3.
  const std::vector<Caso> casos = {
      {"<NumeroLote>1</NumeroLote><Situacao>2</Situacao>", "2", {}},
      {"<NumeroLote>1</NumeroLote><Situacao>4</Situacao>", "4", {}},
      {"<ListaMensagemRetorno><tc:MensagemRetorno><tc:Codigo>E92</tc:Codigo><tc:Mensagem>Lote inexistente"
       "</tc:Mensagem></tc:MensagemRetorno></ListaMensagemRetorno>",
       "3", {"E92"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.situacao);
    Cenario s(ISSNet());
    s.Responder(Resposta("ConsultaSituacaoLoteRPS", Abrasf("ConsultarSituacaoLoteRpsResposta", k.conteudo)));
    s.c.ConsultarSituacao("PROT1");
    const TNFSeConsultaSituacaoResponse& r = s.c.WebService().ConsultaSituacao();
    EXPECT_EQ(CodigosErro(r), k.erros);
    EXPECT_EQ(r.Situacao, k.situacao);
  }
}

// The lot and the RPS queries with the NFS-e: read into the note and saved as received,
// its signature verifying.
TEST(ISSNet, QueriesWithTheNFSe) {
  // The canned answers of this test are signed with xmlsec1, so without the tool there is nothing
  // to run.
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  struct Caso {
    const char* nome;
    std::string acao, resposta;
    std::function<void(Cenario&)> executar;
    std::function<TNFSeWebserviceResponse&(Cenario&)> ler;
    // Tells the two shapes of answer apart: a list of NFS-e, or a single one directly under the
    // root.
    bool lista;
  };
  // Each row joins the call with the response object it fills. The readers return a reference to
  // the common base, so the loop can treat the three alike.
  const std::vector<Caso> casos = {
      {"lote", "ConsultarLoteRps", "ConsultarLoteRpsResposta", [](Cenario& s) { s.c.ConsultarLoteRps("PROT1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); }, true},
      {"rps", "ConsultarNFSePorRPS", "ConsultarNfseRpsResposta",
       [](Cenario& s) { s.c.ConsultarNFSePorRps("10", "A", "1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); }, false},
      {"nfse", "ConsultarNfse", "ConsultarNfseResposta", [](Cenario& s) { s.c.ConsultarNFSePorNumero("321"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); }, true},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(ISSNet());
    // Saving has to be switched on and given a folder before the query, because the received NFS-e
    // is saved in the course of the call.
    s.c.Configuracoes().Arquivos().Salvar = true;
    s.c.Configuracoes().Arquivos().PathNFSe = (s.dir / "nfse").string();
    // A separate certificate plays the part of the city hall that signs the NFS-e, distinct from
    // the issuer's own.
    const testsupport::TestCert prefeitura = testsupport::MakeTestCert(s.dir.path(), "prefeitura");
    // The note carries the same RPS number, 10, as the NFS-e in the answer, so the answer can be
    // read into it.
    s.NovaNota("10");
    const std::string comp = testsupport::CompNfseTeste("321", "10", 1, "tc:");
    const std::string abrasf =
        Abrasf(k.resposta, k.lista ? "<Situacao>4</Situacao><ListaNfse>" + comp + "</ListaNfse>" : comp);
    // Signing comes first and escaping second. The escaping is undone when the answer is read, so
    // the signed content reaches the component as it was signed.
    s.Responder(Resposta(k.acao, testsupport::AssinarComXmlsec1(abrasf, prefeitura)));
    k.executar(s);
    // In the answer these namespaces are declared on the root. The NFS-e taken out of it has to
    // carry them itself, or its "tc" prefix would be unbound and its signature could not verify.
    ConferirNFSeRecebida(s, k.ler(s), {"<tc:CompNfse xmlns=", " xmlns:tc=\"" + kVsd + "tipos_complexos.xsd\""});
  }
}

TEST(ISSNet, CancellationAnswer) {
  Cenario s(ISSNet());
  // Written out in full because Abrasf would give this root the namespace of the lot query.
  // "Cancelamento" stands without a prefix, in the default namespace, while its contents use "tc".
  s.Responder(Resposta(
      "CancelarNfse",
      "<CancelarNfseResposta xmlns=\"" + kVsd + "servico_cancelar_nfse_resposta.xsd\" xmlns:tc=\"" + kVsd +
          "tipos_complexos.xsd\"><Cancelamento><tc:Confirmacao><tc:Pedido><tc:InfPedidoCancelamento>"
          "<tc:IdentificacaoNfse><tc:Numero>7</tc:Numero><tc:Cnpj>11222333000181</tc:Cnpj>"
          "<tc:CodigoMunicipio>9999901</tc:CodigoMunicipio></tc:IdentificacaoNfse>"
          "<tc:CodigoCancelamento>1</tc:CodigoCancelamento></tc:InfPedidoCancelamento></tc:Pedido>"
          "<tc:InfConfirmacaoCancelamento><tc:Sucesso>true</tc:Sucesso><tc:DataHora>2026-03-11T10:00:00"
          "</tc:DataHora></tc:InfConfirmacaoCancelamento></tc:Confirmacao></Cancelamento></CancelarNfseResposta>"));
  Cancelar(s);
  const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  // The word "Cancelado" does not occur in the answer; the component derives it from the
  // confirmation. The success value below is the answer's own text, not a boolean.
  EXPECT_EQ(r.RetCancelamento().Situacao, "Cancelado");
  EXPECT_EQ(r.RetCancelamento().Sucesso, "true");
  EXPECT_EQ(r.RetCancelamento().Pedido().IdentificacaoNfse.Numero, "7");
}

TEST(ISSNet, UnreadableAndEmptyAnswers) {
  {
    Cenario s(ISSNet());
    // The Result element is present but empty, so the envelope parses and only the inner answer is
    // missing.
    s.Responder("<ConsultarLoteRpsResponse xmlns=\"" + kServico + "\"><ConsultarLoteRpsResult/></ConsultarLoteRpsResponse>");
    s.c.ConsultarLoteRps("PROT1");
    const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
    EXPECT_FALSE(r.Sucesso);
    // Any error will do here: an empty result must not pass as a success without messages, but the
    // code is left open.
    EXPECT_FALSE(r.Erros().Count() == 0);
  }
  {
    Cenario s(ISSNet());
    // Sent as raw text, not wrapped as a service answer. Its last tag is cut short, so it cannot
    // be parsed as XML at all.
    s.ResponderTexto("<html>erro interno</html");
    s.c.ConsultarLoteRps("PROT1");
    const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
    // Stops the test when the count is wrong, so the index below never reads past the end.
    ASSERT_EQ(CodigosErro(r).size(), 1u);
    EXPECT_EQ(CodigosErro(r)[0], "X999");
  }
}

// The requests validate against the vendor's schemas (with the one pattern libxml2
// rejects written as XML Schema has it) as they are sent.
TEST(ISSNet, RequestsValidateAgainstTheVendorSchemas) {
  QV_REQUIRE_SHARED("schemas/providers_uninfe_via_nfselib/ISSNET/servico_enviar_lote_rps_envio.xsd");
  // One folder serves the whole test: the corrected schemas are prepared once, and ErrosSchema
  // receives the same folder on each call.
  testsupport::TempDir dir;
  const auto schemas = SchemasCorrigidos(dir);
  for (const OperacaoComponente& op : Operacoes()) {
    SCOPED_TRACE(op.Nome);
    const LinhaISSNet& l = Linha(op.Metodo);
    for (bool comIM : {true, false}) {
      Cenario s(ISSNet());
      // An empty registration makes the queries go out without that element, and the vendor's
      // schemas have to accept them in this form too.
      if (!comIM) s.c.Configuracoes().Geral().Emitente().InscMun.clear();
      s.Responder(Resposta(l.Acao, ErroISSNet(l.Resposta)));
      op.Executar(s);
      const std::string enviado = SemDeclaracao(TextoXml(s.Ultima().Body));
      // The marking signer's element is not a signature.
      const std::string semMarca = FastStringReplace(enviado, "<Signature/>", "", rfReplaceAll);
      // The lot schema asks for the issuer's registration.
      if (op.Metodo == tmRecepcionar && !comIM) continue;
      // An empty text means that no violation was found; otherwise the expectation prints the
      // violations together with the message.
      EXPECT_EQ(ErrosSchema(dir, schemas / l.Schema, semMarca), "") << semMarca;
    }
  }
}

// The validation step of the provider itself runs on the request as it will be sent.
TEST(ISSNet, ProviderValidatesTheLotAsSent) {
  QV_REQUIRE_SHARED("schemas/providers_uninfe_via_nfselib/ISSNET/servico_enviar_lote_rps_envio.xsd");
  Cenario s(ISSNet());
  const auto schemas = SchemasCorrigidos(s.dir);
  // With this off the folder below is used as given, and no path is composed from it. It has to be
  // the corrected copy, since libxml2 rejects the original pattern.
  s.c.Configuracoes().Geral().MontarPathSchema = false;
  s.c.Configuracoes().Geral().SetSSLXmlSignLib(xsLibXml2);
  // Passed with its closing slash, so that a schema file name can follow it directly.
  s.c.Configuracoes().Arquivos().SetPathSchemas(schemas.string() + "/");
  Provedor(s).ConfigSchemas().Validar = true;
  // The marking signer's element is no signature the schema knows.
  Provedor(s).ConfigAssinar().LoteRps = false;
  s.NovaNota("10");
  s.Responder(Resposta("RecepcionarLoteRps", ErroISSNet("EnviarLoteRpsResposta")));
  s.c.Emitir("1", meLoteAssincrono, false);
  // E45 from the canned answer shows that the validation let the lot through; a rejected lot would
  // have left another error and no request.
  EXPECT_EQ(CodigosErro(s.c.WebService().Emite()), std::vector<std::string>{"E45"});
  EXPECT_EQ(s.http->Requisicoes().size(), 1u);
}

// The signed lot and the signed cancellation, exactly as sent, verify with xmlsec1.
TEST(ISSNet, SignedLotAndCancellationVerifyAsSent) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = ISSNet();
  // Asks for a real certificate in place of the marking signer, which leaves only an empty
  // Signature element that no tool could verify.
  o.CertificadoReal = true;
  Cenario s(o);
  // The text looks like markup and like an identifier attribute. It has to be treated as content
  // in the signature and in the escaping, and must not be taken for the element to sign.
  s.NovaNota("10").Servico.Discriminacao = "Corte & escova <promo> Id=\"x\"";
  s.Responder(Resposta("RecepcionarLoteRps", ErroISSNet("EnviarLoteRpsResposta")));
  s.c.Emitir("1", meLoteAssincrono, false);
  s.Responder(Resposta("CancelarNfse", ErroISSNet("CancelarNfseResposta")));
  Cancelar(s);
  ASSERT_EQ(s.http->Requisicoes().size(), 2u);
  // In the order of the calls above: request 0 is the lot and request 1 the cancellation.
  const std::string inicios[] = {"<EnviarLoteRpsEnvio xmlns=\"" + kVsd + "servico_enviar_lote_rps_envio.xsd\"",
                                 "<p1:CancelarNfseEnvio xmlns:ts="};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const std::string enviado = TextoXml(s.http->Requisicoes()[i].Body);
    EXPECT_EQ(SemDeclaracao(enviado).rfind(inicios[i], 0), 0u) << enviado;
    const auto arquivo = s.dir / ("enviado" + std::to_string(i) + ".xml");
    // The message is written just as it was read from the envelope, declaration included, because
    // reformatting could change the digested content.
    testsupport::WriteFile(arquivo, enviado);
    // The count comes first, since a file with no signature at all would also show no failed ones.
    EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 1);
    EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
  }
}

// A real lot of the vendor's layout: our lot has its shape (the children of LoteRps, in
// their order), and the reader takes each of its RPS.
TEST(ISSNet, RealLotSample) {
  QV_REQUIRE_SHARED("samples/issnet_v1/sped_nfse_examples/fora_do_municipio/EnviarLoteRpsEnvio.xml");
  std::string amostra = testsupport::ReadFile(testsupport::SharedDir() /
                                              "samples/issnet_v1/sped_nfse_examples/fora_do_municipio/EnviarLoteRpsEnvio.xml");
  // Drops a UTF-8 byte order mark, which takes three bytes, so the text handed to the parser
  // begins with the markup itself.
  if (amostra.rfind("\xEF\xBB\xBF", 0) == 0) amostra.erase(0, 3);
  TVexaXmlDocument real;
  real.LoadFromXml(amostra);
  // Collects the names of the element children only, as an indented sample also has text nodes
  // between its elements. Local names are used, so prefixes do not influence the comparison.
  auto filhos = [](const TVexaXmlNode* no) {
    std::vector<std::string> r;
    for (int i = 0; i < no->Childrens().Count(); ++i)
      if (no->Childrens().Item(i)->NodeType() == ntElement) r.push_back(no->Childrens().Item(i)->LocalName());
    return r;
  };
  Cenario s(ISSNet());
  s.NovaNota("10");
  s.Responder(Resposta("RecepcionarLoteRps", ErroISSNet("EnviarLoteRpsResposta")));
  s.c.Emitir("1", meLoteAssincrono, false);
  TVexaXmlDocument nosso;
  nosso.LoadFromXml(FastStringReplace(s.c.WebService().Emite().ArquivoEnvio, "<Signature/>", "", rfReplaceAll));
  EXPECT_EQ(nosso.Root()->LocalName(), real.Root()->LocalName());
  // Compares names and order one level deep; what the RPS of the two lots contain is not compared.
  EXPECT_EQ(filhos(nosso.Root()->Childrens().FindAnyNs("LoteRps")), filhos(real.Root()->Childrens().FindAnyNs("LoteRps")));

  // These nodes belong to the document "real", which therefore has to stay alive until they have
  // been turned into text below.
  const TVexaXmlNodeArray rps = real.Root()->Childrens().FindAnyNs("LoteRps")->Childrens().FindAnyNs("ListaRps")
                                    ->Childrens().FindAllAnyNs("Rps");
  ASSERT_EQ(rps.size(), 2u);
  Cenario t(ISSNet());
  // DocumentoRecebido gives each RPS as a text of its own, which the reader then loads. The notes
  // are added in the order of the lot, so the checks below can go by index.
  for (const TVexaXmlNode* r : rps) ASSERT_TRUE(t.c.NotasFiscais().LoadFromString(DocumentoRecebido(*r), false));
  const TNFSe& n = t.c.NotasFiscais().Items(0)->NFSe();
  EXPECT_EQ(n.IdentificacaoRps.Numero, "215");
  EXPECT_EQ(n.IdentificacaoRps.Serie, "10");
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.CpfCnpj, "11006269000100");
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.InscricaoMunicipal, "812005");
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorServicos, 1100);
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorPis, 10);
  EXPECT_EQ(n.Servico.CodigoMunicipio, "4313409");
  EXPECT_EQ(n.Tomador.IdentificacaoTomador.CpfCnpj, "38693524000188");
  // The sample has six digits here and they are kept as they came, neither padded nor completed.
  EXPECT_EQ(n.Tomador.Endereco.CodigoMunicipio, "261160");
  EXPECT_EQ(n.Tomador.Endereco.UF, "PE");
  EXPECT_EQ(t.c.NotasFiscais().Items(1)->NFSe().IdentificacaoRps.Numero, "216");
}

// Version 1 rows of the embedded catalogue select this class; the ones with only a
// homologation address stop a production call with the missing address, not a guess.
TEST(ISSNet, EmbeddedCatalogue) {
  // Both spellings of the sources, with the version "1", "1.00" or none, are version 1;
  // Anápolis is the 2.04 layout.
  for (const auto& [codigo, versao] : std::vector<std::pair<int, TVersaoNFSe>>{
           {5103403, ve100}, {3169307, ve100}, {1501303, ve100}, {3301702, ve100}, {5201108, ve204}}) {
    SCOPED_TRACE(codigo);
    TVexaNFSeX c;
    // Setting the municipality is all it takes: provider and layout version follow from its row in
    // the catalogue.
    c.Configuracoes().Geral().SetCodigoMunicipio(codigo);
    EXPECT_EQ(c.Configuracoes().Geral().Provedor, proISSNet);
    EXPECT_EQ(c.Configuracoes().Geral().Versao, versao);
  }
  for (int codigo : {5103403, 3169307, 1501303}) {
    SCOPED_TRACE(codigo);
    TVexaNFSeX c;
    c.Configuracoes().Geral().SetCodigoMunicipio(codigo);
    auto* p = dynamic_cast<TVexaNFSeProviderISSNet*>(c.Provider().get());
    ASSERT_NE(p, nullptr);
    // The namespace has to be filled in for production even where the catalogue has no production
    // address, as it does not depend on one.
    EXPECT_EQ(p->ConfigWebServices().Producao().NameSpace, kServico);
    EXPECT_EQ(p->ConfigWebServices().Homologacao().NameSpace, kServico);
    EXPECT_EQ(p->ConfigWebServices().Homologacao().Recepcionar,
              "http://www.issnetonline.com.br/webserviceabrasf/homologacao/servicos.asmx");
  }
  TVexaNFSeX c;
  // The environment is chosen before the municipality, so the provider is set up for production
  // from the start.
  c.Configuracoes().WebServices().Ambiente = taProducao;
  c.Configuracoes().Geral().SetCodigoMunicipio(3169307);
  ASSERT_NE(dynamic_cast<TVexaNFSeProviderISSNet*>(c.Provider().get()), nullptr);
  // Validation is switched off so that the call gets as far as looking up the address and does not
  // stop earlier over schema files.
  c.Provider()->ConfigSchemas().Validar = false;
  c.ConsultarSituacao("PROT1");
  const TNFSeConsultaSituacaoResponse& r = c.WebService().ConsultaSituacao();
  // The missing address has to be the only error recorded. Its wording is taken from the shared
  // helper, with the family, the environment and the operation's key, so the two texts cannot
  // drift apart.
  ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
  EXPECT_EQ(r.Erros().Items(0).Descricao,
            FaltaEndereco("ISSNet", true, ChaveEndereco(tmConsultarSituacao)).Descricao);
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
