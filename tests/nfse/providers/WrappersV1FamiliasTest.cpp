// Six families that keep the ABRASF version 1 messages and differ in settings and SOAP
// wrappers (ISSRecife, MetropolisWeb, ISSNatal, Lexsom, geNFe and GovBr) over the
// recording transport: the factory, golden requests of every operation in both
// environments with each family's wrapper, action, envelope and client certificate,
// the answers read through each wrapper, the unitary GerarNfse of ISSRecife (municipal
// schema namespace in the text sent, the NFS-e list of its answer), the writers'
// switches, the signatures as sent (xmlsec1), the ABRASF 1.00 schema, and the embedded
// catalogue of Recife and Natal.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "GovBr.Provider.hpp"
#include "ISSNatal.Provider.hpp"
#include "ISSRecife.Provider.hpp"
#include "Lexsom.Provider.hpp"
#include "MetropolisWeb.Provider.hpp"
#include "TestRespostas.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"
#include "geNFe.Provider.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Expected values are spelled out here, so a namespace changed in the library shows up as a
// mismatch. Familia also feeds kRecife, kMetropolis and the Natal pair into the scenarios, where
// they prove that the configured namespace reaches the request; the catalogue tests at the end
// compare the same constants with the embedded data.
const std::string kAbrasf1 = "http://www.abrasf.org.br/ABRASF/arquivos/nfse.xsd";
// Left without its closing bracket on purpose: ComoChama appends either ">" or a family's own
// namespace declaration followed by ">".
const std::string kSoap = "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"";
const std::string kTempuri = "http://tempuri.org/";
const std::string kRecife = "http://nfse.recife.pe.gov.br/";
const std::string kSchemaRecife = "http://nfse.recife.pe.gov.br/WSNacional/XSD/1/nfse_recife_v01.xsd";
const std::string kMetropolis = "http://impl.endpoint.nfse.ws.webservicenfse.edza.com.br/";
const std::string kNatalPro = "https://wsnfsev1.natal.rn.gov.br:8444";
const std::string kNatalHom = "https://wsnfsev1homologacao.natal.rn.gov.br:8443";

// Options for a scenario of one family. The pair in NameSpace is production first, homologation
// second, and only Natal has two different values. Names are compared exactly, and a family not
// listed here keeps the default namespaces of OpcoesCenario.
OpcoesCenario Familia(const std::string& Provedor, bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = Provedor;
  o.Producao = Producao;
  if (Provedor == "ISSRecife") o.NameSpace = {kRecife, kRecife};
  if (Provedor == "MetropolisWeb") o.NameSpace = {kMetropolis, kMetropolis};
  if (Provedor == "ISSNatal") o.NameSpace = {kNatalPro, kNatalHom};
  return o;
}

// The cast is to a reference, so a provider of an unexpected type throws std::bad_cast and fails
// the test at once, with no null to check.
TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

std::filesystem::path Golden(const std::string& AArquivo) {
  return testsupport::SourceDir() / "tests/nfse/providers/golden" / AArquivo;
}

// The ABRASF names of an operation: the standard operation name, the answer element
// and the golden file's suffix.
struct NomesAbrasf {
  std::string Operacao, Resposta, Arquivo;
};
// The three names cannot be derived from one another: RecepcionarLoteRps is answered by
// EnviarLoteRpsResposta, and ConsultarNfsePorRps by ConsultarNfseRpsResposta. The table is static
// because callers receive a reference into it. An operation that is not listed throws, so a new
// one has to be added here before a test can use it.
const NomesAbrasf& Nomes(TMetodo m) {
  static const std::vector<std::pair<TMetodo, NomesAbrasf>> t = {
      {tmRecepcionar, {"RecepcionarLoteRps", "EnviarLoteRpsResposta", "enviar_lote"}},
      {tmGerar, {"GerarNfse", "GerarNfseResposta", "gerar_nfse"}},
      {tmConsultarSituacao, {"ConsultarSituacaoLoteRps", "ConsultarSituacaoLoteRpsResposta", "consultar_situacao"}},
      {tmConsultarLote, {"ConsultarLoteRps", "ConsultarLoteRpsResposta", "consultar_lote"}},
      {tmConsultarNFSePorRps, {"ConsultarNfsePorRps", "ConsultarNfseRpsResposta", "consultar_rps"}},
      {tmConsultarNFSe, {"ConsultarNfse", "ConsultarNfseResposta", "consultar_nfse"}},
      {tmCancelarNFSe, {"CancelarNfse", "CancelarNfseResposta", "cancelar"}},
  };
  for (const auto& [metodo, n] : t)
    if (metodo == m) return n;
  throw std::logic_error("operação fora da tabela");
}

// The service operation names of Lexsom and geNFe.
std::string NomeLexsom(TMetodo m) {
  // Written out in full because the spelling follows no pattern: "RPS" and "NFSE" are in capitals,
  // and some verbs differ from the ABRASF ones, such as RecebeLoteRPS for RecepcionarLoteRps.
  // There is no entry for tmGerar, so asking for it throws.
  switch (m) {
    case tmRecepcionar: return "RecebeLoteRPS";
    case tmConsultarLote: return "ConsultarLoteRPS";
    case tmConsultarSituacao: return "ConsultarSituacaoLoteRPS";
    case tmConsultarNFSePorRps: return "ConsultarNFSEPorRPS";
    case tmConsultarNFSe: return "ConsultaNFSE";
    case tmCancelarNFSe: return "CancelamentoNFSE";
    default: throw std::logic_error("operação fora da tabela");
  }
}
// Only two names differ from the ABRASF ones, for example ConsultarNfseRps instead of
// ConsultarNfsePorRps; the others come from the common table, which throws for an operation it
// does not hold.
std::string NomeGeNFe(TMetodo m) {
  switch (m) {
    case tmRecepcionar: return "RecepcionarLoteRPS";
    case tmConsultarNFSePorRps: return "ConsultarNfseRps";
    default: return Nomes(m).Operacao;
  }
}

// How a family's call travels: the action, the start tag of the envelope, the body for
// a header and a message, and the service's answer around an ABRASF answer.
struct Chamada {
  // ComoChama fills this by position, so the order of the fields matters. Acao is empty for the
  // families whose SOAPAction is expected to be empty, and Envelope includes the closing bracket
  // of the start tag.
  std::string Acao, Envelope, Corpo, Resposta;
  bool CertificadoCliente;
};

// Serves two purposes. To prepare an answer, tests pass an empty header and message and take only
// Resposta; to check a request, they pass the header and the unescaped message and compare the
// other fields. AAbrasf is also given unescaped. The strings are compared whole, so spacing,
// prefixes and attribute order all count.
Chamada ComoChama(const std::string& AFamilia, bool AProducao, TMetodo AMetodo, const std::string& ACab,
                  const std::string& AMsg, const std::string& AAbrasf) {
  const std::string op = Nomes(AMetodo).Operacao;
  // Inside most wrappers the ABRASF document is text, not child elements, so its markup is escaped
  // once: "<Rps>" becomes "&lt;Rps&gt;". Lexsom's request is the exception and uses AMsg as it
  // stands.
  const std::string msg = EscaparTextoXml(AMsg), abrasf = EscaparTextoXml(AAbrasf);
  // Header and message side by side, used by MetropolisWeb and ISSNatal only; the header is
  // escaped in the same way as the message.
  const std::string dados = "<nfseCabecMsg>" + EscaparTextoXml(ACab) + "</nfseCabecMsg><nfseDadosMsg>" + msg +
                            "</nfseDadosMsg>";
  if (AFamilia == "ISSRecife")
    return {kRecife + op, kSoap + ">",
            "<" + op + "Request xmlns=\"" + kRecife + "\"><inputXML>" + msg + "</inputXML></" + op + "Request>",
            "<" + op + "Response xmlns=\"" + kRecife + "\"><outputXML>" + abrasf + "</outputXML></" + op +
                "Response>",
            true};
  if (AFamilia == "MetropolisWeb")
    return {"", kSoap + " xmlns:end=\"" + kMetropolis + "\">",
            "<end:" + op + "><" + op + "Request>" + dados + "</" + op + "Request></end:" + op + ">",
            "<ns2:" + op + "Response xmlns:ns2=\"" + kMetropolis + "\"><" + op + "Response><outputXML>" + abrasf +
                "</outputXML></" + op + "Response></ns2:" + op + "Response>",
            false};
  if (AFamilia == "ISSNatal") {
    // The one place where the environment changes the wrapper: Natal's namespace differs between
    // production and homologation, and both the envelope declaration and the answer have to follow
    // it.
    const std::string ns = AProducao ? kNatalPro : kNatalHom;
    return {"", kSoap + " xmlns:wsn=\"" + ns + "\">", "<wsn:" + op + "Request>" + dados + "</wsn:" + op + "Request>",
            "<ns:" + op + "Response xmlns:ns=\"" + ns + "\"><outputXML>" + abrasf + "</outputXML></ns:" + op +
                "Response>",
            true};
  }
  if (AFamilia == "Lexsom") {
    // The request carries AMsg as real markup inside "xml", while the answer carries the ABRASF
    // text escaped. LotAnswerGivesTheProtocol adds a case for an answer that comes as markup too.
    const std::string n = NomeLexsom(AMetodo);
    return {kTempuri + n, kSoap + ">", "<" + n + " xmlns=\"" + kTempuri + "\"><xml>" + AMsg + "</xml></" + n + ">",
            "<" + n + "Response xmlns=\"" + kTempuri + "\"><" + n + "Result>" + abrasf + "</" + n + "Result></" + n +
                "Response>",
            false};
  }
  if (AFamilia == "geNFe") {
    const std::string n = NomeGeNFe(AMetodo);
    return {"urn:NFSE#" + n, kSoap + ">",
            "<ns1:" + n + "Request xmlns:ns1=\"urn:NFSE\"><inputXML>" + msg + "</inputXML></ns1:" + n + "Request>",
            "<ns1:" + n + "Response xmlns:ns1=\"urn:NFSE\"><outputXML>" + abrasf + "</outputXML></ns1:" + n +
                "Response>",
            false};
  }
  const bool geracao = AMetodo == tmRecepcionar || AMetodo == tmCancelarNFSe;
  return {kTempuri + (geracao ? "INFSEGeracao/" : "INFSEConsultas/") + op, kSoap + " xmlns:tem=\"" + kTempuri + "\">",
          "<tem:" + op + "><tem:xmlEnvio>" + msg + "</tem:xmlEnvio></tem:" + op + ">",
          "<" + op + "Response xmlns=\"" + kTempuri + "\"><outputXML>" + abrasf + "</outputXML></" + op + "Response>",
          false};
}

// The header each family sends (only MetropolisWeb and ISSNatal send one).
std::string Cabecalho(const std::string& AFamilia) {
  // The version appears twice, as attribute and as element, and both must agree. The setting is
  // filled in for all six families, as the Settings test checks, even where the wrapper has no
  // place for it and ComoChama drops it.
  const std::string v = AFamilia == "ISSNatal" ? "1" : "1.00";
  return "<cabecalho versao=\"" + v + "\" xmlns=\"" + kAbrasf1 + "\"><versaoDados>" + v + "</versaoDados></cabecalho>";
}

// The golden requests and the lot answers loop over this list, so a family added here also needs a
// branch in ComoChama and its own golden files.
const std::vector<std::string> kFamilias = {"ISSRecife", "MetropolisWeb", "ISSNatal", "Lexsom", "geNFe", "GovBr"};

std::string Minusculas(std::string s) {
  // The cast to unsigned char is needed because std::tolower has undefined behaviour for negative
  // values, which a plain char can hold. The result names golden files, as in
  // "issrecife_enviar_lote.xml".
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// The message as the service receives it: the text of the data element, or for Lexsom
// the markup inside "xml".
std::string MensagemEnviada(const std::string& AFamilia, const std::string& AEnvelope) {
  const std::string corpo = CorpoSoap(AEnvelope);
  if (AFamilia == "Lexsom") {
    // Takes everything from the first "<xml>" to the last "</xml>", so nothing inside the message
    // can cut it short; 5 is the length of "<xml>". When a mark is missing, a readable placeholder
    // comes back, which makes the caller's comparison fail with a clear text.
    const size_t i = corpo.find("<xml>"), f = corpo.rfind("</xml>");
    return i == std::string::npos || f == std::string::npos ? std::string("(sem xml)") : corpo.substr(i + 5, f - i - 5);
  }
  TVexaXmlDocument d;
  d.LoadFromXml(corpo);
  const TVexaXmlNode* no = d.Root();
  // Goes down one level at a time through the first child, looking at each level for a known data
  // element. For MetropolisWeb the root holds only the inner Request element, so the second pass
  // finds nfseDadosMsg beside nfseCabecMsg. Content gives the text with its escapes undone, so it
  // can be compared with the message as built.
  while (no != nullptr && no->Childrens().Count() > 0) {
    const TVexaXmlNode* dados = no->Childrens().FindAnyNs("nfseDadosMsg");
    if (dados == nullptr) dados = no->Childrens().FindAnyNs("inputXML");
    if (dados == nullptr) dados = no->Childrens().FindAnyNs("xmlEnvio");
    if (dados != nullptr) return dados->Content();
    no = no->Childrens().Item(0);
  }
  return "(sem mensagem)";
}


// A fixed cancellation of NFS-e 7 with code 1. The caller prepares the answer first and afterwards
// reads the message from the scenario's last request.
void Cancelar(Cenario& s) {
  TInfCancelamento inf;
  inf.NumeroNFSe = "7";
  inf.CodCancelamento = "1";
  s.c.CancelarNFSe(inf);
}

}  // namespace

TEST(WrappersV1Familias, OneClassEachForEveryVersion) {
  const std::vector<TnfseProvedor> provedores = {proISSRecife, proMetropolisWeb, proISSNatal,
                                                 proLexsom,    progeNFe,         proGovBR};
  // Six providers by six versions: all 36 pairs must be registered, including versions 2.xx,
  // although the messages are those of version 1.
  for (TnfseProvedor p : provedores)
    for (TVersaoNFSe v : {ve100, ve101, ve200, ve202, ve203, ve204})
      EXPECT_TRUE(TVexaNFSeXProviderManager::Registrado(p, v)) << p << " " << v;
  // Registration alone does not show which class is built, so each family is also created with no
  // version given and with "2.02", and both must give the same class.
  for (const char* versao : {"", "2.02"}) {
    SCOPED_TRACE(versao);
    // The scenario ends with the lambda. The pointer is returned by value, so what the caller
    // holds is not a reference into the scenario that has just been destroyed.
    auto criado = [&](const std::string& AFamilia) {
      OpcoesCenario o = Familia(AFamilia);
      o.Versao = versao;
      Cenario s(o);
      return s.c.Provider();
    };
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderISSRecife*>(criado("ISSRecife").get()), nullptr);
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderMetropolisWeb*>(criado("MetropolisWeb").get()), nullptr);
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderISSNatal*>(criado("ISSNatal").get()), nullptr);
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderLexsom*>(criado("Lexsom").get()), nullptr);
    EXPECT_NE(dynamic_cast<TVexaNFSeProvidergeNFe*>(criado("geNFe").get()), nullptr);
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderGovBr*>(criado("GovBr").get()), nullptr);
  }
}

TEST(WrappersV1Familias, Settings) {
  struct Caso {
    std::string familia, quebra, identificador, versao;
    bool certificado, unitario;
    // Pointers to the members of TConfigAssinar that must be true. Flags left out of the list are
    // expected to be false, so an empty list, as for ISSRecife, means that nothing is signed.
    std::vector<bool TConfigAssinar::*> assinados;
  };
  const std::vector<Caso> casos = {
      {"ISSRecife", "&#xD;&#xA;", "Id", "1.00", true, true, {}},
      {"MetropolisWeb", "&#xd;", "id", "1.00", false, false,
       {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe}},
      {"ISSNatal", ";", "Id", "1", true, false,
       {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe}},
      {"Lexsom", ";", "id", "1.00", false, false, {&TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe}},
      {"geNFe", ";", "id", "1.00", false, false,
       {&TConfigAssinar::LoteRps, &TConfigAssinar::ConsultarSituacao, &TConfigAssinar::ConsultarLote,
        &TConfigAssinar::ConsultarNFSeRps, &TConfigAssinar::CancelarNFSe}},
      {"GovBr", ";", "id", "1.00", false, false, {&TConfigAssinar::Rps, &TConfigAssinar::CancelarNFSe}},
  };
  // The nine flags to go through. Checking them all, and not just the ones a family signs, also
  // catches a signature switched on by mistake: for GovBr two must be true and seven false. A flag
  // added to the settings needs an entry here to be covered.
  const std::vector<bool TConfigAssinar::*> todos = {
      &TConfigAssinar::Rps,           &TConfigAssinar::LoteRps,          &TConfigAssinar::ConsultarSituacao,
      &TConfigAssinar::ConsultarLote, &TConfigAssinar::ConsultarNFSeRps, &TConfigAssinar::ConsultarNFSe,
      &TConfigAssinar::CancelarNFSe,  &TConfigAssinar::RpsGerarNFSe,     &TConfigAssinar::LoteGerarNFSe};
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.familia);
    Cenario s(Familia(k.familia));
    TVexaNFSeXProvider& p = Provedor(s);
    EXPECT_EQ(p.ConfigGeral().QuebradeLinha, k.quebra);
    EXPECT_EQ(p.ConfigGeral().Identificador, k.identificador);
    EXPECT_EQ(p.ConfigGeral().UseCertificateHTTP, k.certificado);
    // The asynchronous lot is the default mode for every family, even ISSRecife, which offers the
    // unitary request as well.
    EXPECT_EQ(p.ConfigGeral().ModoEnvio, meLoteAssincrono);
    EXPECT_EQ(p.ConfigGeral().ServicosDisponibilizados().EnviarUnitario, k.unitario);
    EXPECT_TRUE(p.ConfigGeral().ServicosDisponibilizados().EnviarLoteAssincrono);
    EXPECT_EQ(p.ConfigWebServices().VersaoDados, k.versao);
    EXPECT_EQ(p.ConfigWebServices().VersaoAtrib, k.versao);
    EXPECT_EQ(p.ConfigWebServices().AtribVerLote, "");
    EXPECT_EQ(p.ConfigMsgDados().LoteRps().xmlns, kAbrasf1);
    EXPECT_EQ(p.ConfigSchemas().Recepcionar, "nfse.xsd");
    for (bool TConfigAssinar::*a : todos) {
      const bool esperado = std::find(k.assinados.begin(), k.assinados.end(), a) != k.assinados.end();
      EXPECT_EQ(p.ConfigAssinar().*a, esperado);
    }
    EXPECT_EQ(p.ConfigMsgDados().DadosCabecalho, Cabecalho(k.familia));
  }
}

// Every operation of every family in both environments: the message (golden), the
// action, the envelope's declarations, the body as the service wants it, the client
// certificate, and the vendor's message read back through the family's answer.
TEST(WrappersV1Familias, GoldenRequestsInBothEnvironments) {
  for (const std::string& familia : kFamilias) {
    for (bool producao : {true, false}) {
      for (const OperacaoComponente& op : OperacoesABRASFv1()) {
        // Only ISSRecife offers the unitary request, and the name tables of the others have no use
        // for it; Lexsom's would throw.
        if (op.Metodo == tmGerar && familia != "ISSRecife") continue;
        SCOPED_TRACE(familia + " " + op.Nome + (producao ? " producao" : " homologacao"));
        const NomesAbrasf& n = Nomes(op.Metodo);
        // An error answer is enough to test the reading: E160 can only come back if the family's
        // wrapper was opened and the ABRASF text inside it parsed.
        const std::string erro = RespostaComErro(n.Resposta, "E160", "Recusado");
        Cenario s(Familia(familia, producao));
        // The answer must be in place before the operation runs. This first call to ComoChama
        // supplies only the answer, because the message to compare with is not known until the
        // request has been built.
        s.Responder(ComoChama(familia, producao, op.Metodo, "", "", erro).Resposta);
        op.Executar(s);

        ASSERT_EQ(s.http->Requisicoes().size(), 1u);
        const TDFeHttpTeste::Requisicao& req = s.Ultima();
        TNFSeWebserviceResponse& r = op.Resposta(s);
        // The expected body is built from the provider's own message, and that message is compared
        // with the golden file further down. A fault in the wrapper therefore shows in the
        // comparison of the body, and a fault in the message in the golden one.
        std::string mensagem = r.ArquivoEnvio;
        // ISSRecife's unitary request travels with the municipal schema namespace.
        if (op.Metodo == tmGerar)
          mensagem = FastStringReplace(mensagem, "<GerarNfseEnvio xmlns=\"" + kAbrasf1 + "\">",
                                       "<GerarNfseEnvio xmlns:ns2=\"" + kAbrasf1 + "\" xmlns=\"" + kSchemaRecife +
                                           "\">",
                                       rfReplaceAll);
        // Second call, now with the header and the message in the form in which it travels, to get
        // the action, envelope and body to expect.
        const Chamada c = ComoChama(familia, producao, op.Metodo, Cabecalho(familia), mensagem, erro);
        EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
        EXPECT_EQ(req.Method, "POST");
        EXPECT_EQ(req.MimeType, "text/xml");
        EXPECT_EQ(req.Header("SOAPAction"), c.Acao);
        EXPECT_EQ(req.CertificadoCliente, c.CertificadoCliente);
        EXPECT_EQ(InicioEnvelope(req.Body), c.Envelope);
        EXPECT_NE(req.Body.find("<soapenv:Header/>"), std::string::npos);
        EXPECT_EQ(CorpoSoap(req.Body), c.Corpo);
        EXPECT_EQ(r.ArquivoEnvio,
                  Trim(testsupport::ReadFile(Golden(Minusculas(familia) + "_" + n.Arquivo + ".xml"))));
        // Stops here when no error was read, since front() on an empty list would be undefined
        // behaviour.
        ASSERT_FALSE(r.Erros().Count() == 0);
        EXPECT_EQ(Itens(r.Erros()).front(), (Item{"E160", "Recusado"}));
        EXPECT_FALSE(r.Sucesso);
      }
    }
  }
}

// A lot answer with its protocol is read through each family's wrapper; Lexsom's
// result may also carry the answer as markup.
TEST(WrappersV1Familias, LotAnswerGivesTheProtocol) {
  const std::string abrasf = "<EnviarLoteRpsResposta xmlns=\"" + kAbrasf1 +
                             "\"><NumeroLote>1</NumeroLote><DataRecebimento>2026-03-10T09:30:00</DataRecebimento>"
                             "<Protocolo>P-77</Protocolo></EnviarLoteRpsResposta>";
  std::vector<std::pair<std::string, std::string>> casos;
  for (const std::string& familia : kFamilias)
    casos.emplace_back(familia, ComoChama(familia, true, tmRecepcionar, "", "", abrasf).Resposta);
  // The extra Lexsom case puts the ABRASF answer inside the Result element as child elements, not
  // as escaped text; the same protocol must come out.
  casos.emplace_back("Lexsom", "<RecebeLoteRPSResponse xmlns=\"" + kTempuri + "\"><RecebeLoteRPSResult>" + abrasf +
                                   "</RecebeLoteRPSResult></RecebeLoteRPSResponse>");
  for (const auto& [familia, resposta] : casos) {
    SCOPED_TRACE(familia);
    Cenario s(Familia(familia));
    s.NovaNota("10");
    s.Responder(resposta);
    // The automatic mode must settle on the asynchronous lot for each family, and the protocol is
    // the proof that the inner answer was read.
    s.c.Emitir("1", meAutomatico, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(r.ModoEnvio, meLoteAssincrono);
    EXPECT_TRUE(r.Sucesso) << testing::PrintToString(CodigosErro(r));
    EXPECT_EQ(r.Protocolo, "P-77");
  }
}

// The signed messages, exactly as sent, verify with xmlsec1, each signature referring
// to the family's identifier attribute: the lot (with the RPS each family signs), the
// cancellation and, for geNFe, the three queries. The lot and the cancellation of the
// families whose identifier is "id", as in the ABRASF 1.00 schema, validate against it
// (its queries have no place for the signature geNFe's service wants).
TEST(WrappersV1Familias, SignedMessagesVerifyAsSent) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  struct Caso {
    std::string familia;
    // Three means two RPS plus the lot, one means the lot alone, and two means the RPS without the
    // lot, as in GovBr. ISSRecife is not in the table because it signs nothing.
    int assinaturasLote;  // two RPS in the lot
    std::string idLote;   // the lot's identifier attribute; empty when the lot is not signed
  };
  const std::vector<Caso> casos = {{"MetropolisWeb", 3, "id"}, {"ISSNatal", 3, "Id"}, {"Lexsom", 1, "id"},
                                   {"geNFe", 1, "id"},         {"GovBr", 2, ""}};
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.familia);
    OpcoesCenario o = Familia(k.familia);
    // xmlsec1 can only verify real signatures, so this test needs the real certificate; the lot
    // markup and query tests further down look at s.Assinados instead.
    o.CertificadoReal = true;
    Cenario s(o);
    // Characters that need escaping put the signature to the test: if the text were escaped
    // differently after signing, the digest would no longer match.
    s.NovaNota("10").Servico.Discriminacao = "Corte & escova <promo>";
    s.NovaNota("11");
    s.Responder(ComoChama(k.familia, true, tmRecepcionar, "", "", "").Resposta);
    s.c.Emitir("1", meLoteAssincrono, false);
    std::vector<std::pair<std::string, int>> enviados;  // message sent, signatures in it
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    // The message is taken out of the envelope and must equal the one recorded by the client,
    // which shows that wrapping did not alter the signed text.
    const std::string lote = MensagemEnviada(k.familia, s.Ultima().Body);
    EXPECT_EQ(lote, s.c.WebService().Emite().ArquivoEnvio);
    enviados.emplace_back(lote, k.assinaturasLote);
    if (k.idLote.empty()) {
      EXPECT_EQ(lote.find("<LoteRps Id=\"Lote_1\""), std::string::npos) << lote;
    } else {
      EXPECT_NE(lote.find("<LoteRps " + k.idLote + "=\"Lote_1\""), std::string::npos) << lote;
    }

    s.Responder(ComoChama(k.familia, true, tmCancelarNFSe, "", "", "").Resposta);
    Cancelar(s);
    // The order of this list matters: the lot is entry 0 and the cancellation entry 1, and the
    // schema check below covers just those two. New messages go after them.
    enviados.emplace_back(MensagemEnviada(k.familia, s.Ultima().Body), 1);
    if (k.familia == "geNFe") {
      s.c.ConsultarSituacao("PROT1");
      enviados.emplace_back(MensagemEnviada(k.familia, s.Ultima().Body), 1);
      s.c.ConsultarLoteRps("PROT1");
      enviados.emplace_back(MensagemEnviada(k.familia, s.Ultima().Body), 1);
      s.c.ConsultarNFSePorRps("10", "A", "1");
      enviados.emplace_back(MensagemEnviada(k.familia, s.Ultima().Body), 1);
    }
    for (size_t i = 0; i < enviados.size(); ++i) {
      SCOPED_TRACE(enviados[i].first.substr(0, 60));
      const auto arquivo = s.dir / ("enviado" + std::to_string(i) + ".xml");
      testsupport::WriteFile(arquivo, enviados[i].first);
      // The count comes first because an empty list of failures alone would not show that a
      // signature was present.
      EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), enviados[i].second);
      EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
      // ISSNatal is left out because its identifier is "Id", which the schema does not accept, and
      // entries from 2 on are geNFe's signed queries. When the shared schema file is absent, this
      // check is skipped and the signatures are still verified.
      if (k.familia != "ISSNatal" && i < 2) {
        if (const auto schema = testsupport::SharedFile("schemas/abrasf_v1.00/nfse.xsd"); !schema.empty()) {
          EXPECT_EQ(ErrosSchema(s.dir, schema, enviados[i].first), "");
        }
      }
    }
  }
}

// ---- ISSRecife

TEST(ISSRecife, WriterAlwaysWritesTheAmountsRateAsFractionItemAsDigits) {
  // The second set of parameters asks for an undivided rate and an unformatted item, yet the
  // expected text is the same for both runs: this writer ignores them. A rate of 5 gives 5 / 100 =
  // 0.0500, and item "1.07" loses its dot and gains a zero to become "0107".
  for (const char* params : {"", "NaoDividir100:|NaoFormatarItemServicoSemZeroEsquerda:"}) {
    SCOPED_TRACE(params);
    OpcoesCenario o = Familia("ISSRecife");
    o.Params = params;
    Cenario s(o);
    TNFSe& n = s.NovaNota();
    n.Servico.Valores.Aliquota = 5;
    n.Servico.ItemListaServico = "1.07";
    // The configured line break is put into the description, and the writer has to turn it into
    // the two character references. Reading the XML back then gives a carriage return and a line
    // feed.
    n.Servico.Discriminacao = "linha 1" + s.c.Configuracoes().WebServices().QuebradeLinha + "linha 2";
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    EXPECT_EQ(TextoEm(xml, {"InfRps", "Servico", "Discriminacao"}), "linha 1\r\nlinha 2");
    // The first string is one unbroken run of elements, so it fixes their order as well as their
    // presence, and shows that zero amounts are written, not left out.
    for (const char* tag :
         {"<ValorTotalRecebido>0.00</ValorTotalRecebido><ValorPis>0.00</ValorPis><ValorCofins>0.00</ValorCofins>"
          "<ValorInss>0.00</ValorInss><ValorIr>0.00</ValorIr><ValorCsll>0.00</ValorCsll><IssRetido>2</IssRetido>"
          "<ValorIss>0.00</ValorIss>",
          "<Aliquota>0.0500</Aliquota>", "<ItemListaServico>0107</ItemListaServico>",
          "<Discriminacao>linha 1&#xD;&#xA;linha 2</Discriminacao>"})
      EXPECT_NE(xml.find(tag), std::string::npos) << tag << "\n" << xml;
  }
}

// The request saved is the ABRASF one; the text sent inside inputXML declares "ns2" for
// the ABRASF namespace and the municipal schema namespace as default; the envelope
// saved is the one sent.
TEST(ISSRecife, GerarNfseSendsTheMunicipalSchemaNamespace) {
  Cenario s(Familia("ISSRecife"));
  // With both switches on, the request and the envelope are written below the scenario's
  // directory, where the rest of the test looks for them.
  s.c.Configuracoes().Geral().Salvar = true;
  s.c.Configuracoes().WebServices().Salvar = true;
  // The description repeats the very declaration that is exchanged in the start tag, so a
  // replacement reaching beyond the markup would damage it and be caught below.
  s.NovaNota("10").Servico.Discriminacao = "ver xmlns=\"" + kAbrasf1 + "\" & <fim>";
  s.Responder(ComoChama("ISSRecife", true, tmGerar, "", "", RespostaComErro("GerarNfseResposta", "E1", "x")).Resposta);
  s.c.Emitir("1", meUnitario, false);
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();

  const std::vector<std::filesystem::path> salvos = ArquivosTerminadosEm(s.dir.path(), "-ger-nfse.xml");
  ASSERT_EQ(salvos.size(), 1u);
  const std::string salvo = RemoverDeclaracaoXML(testsupport::ReadFile(salvos[0]));
  EXPECT_EQ(salvo, r.ArquivoEnvio);
  // rfind with position 0 compares only at the start of the text, so this is a test of how the
  // saved request begins.
  EXPECT_EQ(salvo.rfind("<GerarNfseEnvio xmlns=\"" + kAbrasf1 + "\"><Rps><InfRps Id=\"Rps_10A\">", 0), 0u) << salvo;

  const std::string enviado = MensagemEnviada("ISSRecife", s.Ultima().Body);
  TVexaXmlDocument d;
  d.LoadFromXml(enviado);
  const TVexaXmlNode* raiz = d.Root();
  // Checked with ASSERT because the lines below read entries 0 and 1. The order is part of the
  // expectation: "ns2" first, then the default namespace.
  ASSERT_EQ(raiz->Namespaces().Count(), 2);
  EXPECT_EQ(raiz->Namespaces().Item(0)->Prefixo(), "ns2");
  EXPECT_EQ(raiz->Namespaces().Item(0)->Content(), kAbrasf1);
  EXPECT_EQ(raiz->Namespaces().Item(1)->Prefixo(), "");
  EXPECT_EQ(raiz->Namespaces().Item(1)->Content(), kSchemaRecife);
  // Only markup changed: the description still says what it said.
  EXPECT_EQ(TextoEm(enviado, {"Rps", "InfRps", "Servico", "Discriminacao"}),
            "ver xmlns=\"" + kAbrasf1 + "\" & <fim>");
  // Undoing the exchange must give back the saved request exactly, which proves that nothing else
  // was changed on the way out.
  EXPECT_EQ(FastStringReplace(enviado, "xmlns:ns2=\"" + kAbrasf1 + "\" xmlns=\"" + kSchemaRecife + "\"",
                              "xmlns=\"" + kAbrasf1 + "\"", rfReplaceAll),
            salvo);

  // The envelope saved is the body exactly as sent.
  bool achou = false;
  // The envelope's file is recognised by its content, not by its name: it must hold both the SOAP
  // start tag and GerarNfseRequest, which the answer does not contain. The flag makes the test
  // fail when no such file exists, as the loop would otherwise check nothing.
  for (const auto& f : std::filesystem::recursive_directory_iterator(s.dir.path())) {
    if (!f.is_regular_file()) continue;
    const std::string texto = testsupport::ReadFile(f.path());
    if (texto.find("<soapenv:Envelope") == std::string::npos || texto.find("GerarNfseRequest") == std::string::npos)
      continue;
    achou = true;
    EXPECT_NE(texto.find(CorpoSoap(s.Ultima().Body)), std::string::npos) << f.path();
  }
  EXPECT_TRUE(achou);
}

// The unitary request as built, before the client puts in the municipal namespace, is
// ABRASF 1.00 but for what the municipal layout does otherwise: ValorTotalRecebido, and
// the identifier attribute "Id" where the ABRASF schema says "id".
TEST(ISSRecife, UnitaryRequestIsAbrasf100ButForTheReceivedTotal) {
  QV_REQUIRE_SHARED("schemas/abrasf_v1.00/nfse.xsd");
  Cenario s(Familia("ISSRecife"));
  TNFSe& n = s.NovaNota("10");
  n.Servico.CodigoTributacaoMunicipio = "010101";
  n.Servico.Valores.ValorPis = 1.5;
  s.Responder(ComoChama("ISSRecife", true, tmGerar, "", "", "").Resposta);
  s.c.Emitir("1", meUnitario, false);
  const std::string pedido = s.c.WebService().Emite().ArquivoEnvio;
  // The ABRASF 1.00 schema has no unitary request: GerarNfseEnvio holds one tcRps.
  const auto schema = s.dir / "gerar.xsd";
  // A small schema that includes the ABRASF one and adds the missing element. Both share the
  // target namespace, as xsd:include needs, and it is also the default one, so the type can be
  // named simply tcRps.
  testsupport::WriteFile(schema, "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"" +
                                     kAbrasf1 + "\" xmlns=\"" + kAbrasf1 +
                                     "\" elementFormDefault=\"qualified\"><xsd:include schemaLocation=\"" +
                                     (testsupport::SharedDir() / "schemas/abrasf_v1.00/nfse.xsd").string() +
                                     "\"/><xsd:element name=\"GerarNfseEnvio\"><xsd:complexType><xsd:sequence>"
                                     "<xsd:element name=\"Rps\" type=\"tcRps\"/></xsd:sequence></xsd:complexType>"
                                     "</xsd:element></xsd:schema>");
  const std::string total = "<ValorTotalRecebido>0.00</ValorTotalRecebido>";
  // Both texts must be present before they are replaced; otherwise the replacements would do
  // nothing and the comparison would say less than it seems to.
  ASSERT_NE(pedido.find(total), std::string::npos) << pedido;
  ASSERT_NE(pedido.find("<InfRps Id=\""), std::string::npos) << pedido;
  // Removes the total and turns "Id" into "id". With just these two changes the request must be
  // valid.
  const std::string abrasf = FastStringReplace(FastStringReplace(pedido, total, "", rfReplaceAll), "<InfRps Id=\"",
                                               "<InfRps id=\"", rfReplaceAll);
  EXPECT_EQ(ErrosSchema(s.dir, schema, abrasf), "") << abrasf;
  // Nothing else differs.
  int erros = 0;
  // The reverse check: the untouched request must fail, and only because of those two differences.
  // Lines without "Schemas validity error" are passed over, and the count ensures that at least
  // one error was reported.
  for (const std::string& linha : SplitLines(ErrosSchema(s.dir, schema, pedido))) {
    if (linha.find("Schemas validity error") == std::string::npos) continue;
    ++erros;
    EXPECT_TRUE(linha.find("ValorTotalRecebido") != std::string::npos || linha.find("attribute 'Id'") != std::string::npos)
        << linha;
  }
  EXPECT_GT(erros, 0);
}

// The unitary answer holds the NFS-e in ListaNfse: each goes to the note of its RPS or
// to a new note; no list, or an empty one, is no success.
TEST(ISSRecife, UnitaryAnswerWithTheNFSeList) {
  const std::string ns = " xmlns=\"" + kAbrasf1 + "\"";
  const std::string cabecalho = "<DataRecebimento>2026-03-10T09:30:00</DataRecebimento><Protocolo>P-55</Protocolo>";
  struct Caso {
    const char* nome;
    std::string conteudo;
    std::vector<std::string> erros;
    // One entry for each note expected after the answer, so its length is also the expected number
    // of notes. An empty string stands for a note that received no NFS-e number.
    std::vector<std::string> numeros;  // the notes' NFS-e numbers afterwards
  };
  // Only the note of RPS 10 exists beforehand. In the first case NFS-e 321 goes to it, while 322
  // and 323, for RPS 11 and 12, create new notes. An empty list gives X203; an NFS-e placed
  // outside ListaNfse is not picked up and gives X202.
  const std::vector<Caso> casos = {
      {"tres NFS-e",
       cabecalho + "<ListaNfse>" + testsupport::CompNfseTeste("321", "10", 1) +
           testsupport::CompNfseTeste("322", "11", 1) + testsupport::CompNfseTeste("323", "12", 1) + "</ListaNfse>",
       {}, {"321", "322", "323"}},
      {"lista vazia", cabecalho + "<ListaNfse/>", {"X203"}, {""}},
      {"sem lista", cabecalho + testsupport::CompNfseTeste("321", "10", 1), {"X202"}, {""}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Familia("ISSRecife"));
    // Saving is turned on, in a folder below the scenario's directory, so that the file named in
    // each filled note can be looked for afterwards.
    s.c.Configuracoes().Arquivos().Salvar = true;
    s.c.Configuracoes().Arquivos().PathNFSe = (s.dir / "nfse").string();
    s.NovaNota("10");
    s.Responder(ComoChama("ISSRecife", true, tmGerar, "", "",
                          "<GerarNfseResposta" + ns + ">" + k.conteudo + "</GerarNfseResposta>")
                    .Resposta);
    s.c.Emitir("1", meUnitario, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(CodigosErro(r), k.erros);
    EXPECT_EQ(r.Sucesso, k.erros.empty());
    // The protocol stands outside the list, so it is read even when the answer ends in an error.
    EXPECT_EQ(r.Protocolo, "P-55");
    ASSERT_EQ(s.c.NotasFiscais().Count(), static_cast<int>(k.numeros.size()));
    for (size_t i = 0; i < k.numeros.size(); ++i) {
      const TNotaFiscal& nota = *s.c.NotasFiscais().Items(static_cast<int>(i));
      EXPECT_EQ(nota.NFSe().Numero, k.numeros[i]);
      if (!k.numeros[i].empty()) {
        // Relies on the order of the first case: note 0 belongs to RPS 10, note 1 to RPS 11 and
        // note 2 to RPS 12.
        EXPECT_EQ(nota.NFSe().IdentificacaoRps.Numero, std::to_string(10 + i));
        EXPECT_TRUE(std::filesystem::exists(nota.NomeArq)) << nota.NomeArq;
      }
    }
  }
}

// ---- MetropolisWeb and ISSNatal

TEST(MetropolisWeb, LineBreaksAreCarriageReturnReferencesAndTheRateFollowsTheParams) {
  struct Caso {
    std::string params;
    double aliquota;
    std::string esperado;
  };
  // Unlike ISSRecife, this writer obeys NaoDividir100: a rate of 5 is written as 0.0500 without it
  // and as 5.0000 with it. A rate of zero is still written, as 0.0000.
  for (const Caso& k : {Caso{"", 5, "<Aliquota>0.0500</Aliquota>"}, Caso{"NaoDividir100:", 5, "<Aliquota>5.0000</Aliquota>"},
                        Caso{"", 0, "<Aliquota>0.0000</Aliquota>"}}) {
    SCOPED_TRACE(k.params + " " + std::to_string(k.aliquota));
    OpcoesCenario o = Familia("MetropolisWeb");
    o.Params = k.params;
    Cenario s(o);
    TNFSe& n = s.NovaNota();
    n.Servico.Valores.Aliquota = k.aliquota;
    n.Servico.Discriminacao = "linha 1" + s.c.Configuracoes().WebServices().QuebradeLinha + "linha 2";
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    EXPECT_NE(xml.find(k.esperado), std::string::npos) << xml;
    EXPECT_NE(xml.find("<InfRps id=\"Rps_10A\">"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Discriminacao>linha 1&#xd;linha 2</Discriminacao>"), std::string::npos) << xml;
    // The service decodes a carriage return.
    EXPECT_EQ(TextoEm(xml, {"InfRps", "Servico", "Discriminacao"}), "linha 1\rlinha 2");
  }
}

TEST(ISSNatal, WriterAlwaysWritesTheBaseAndTheRateWhenFilled) {
  // Both runs expect the same text, so NaoDividir100 has no effect here: 5 becomes 0.0500 either
  // way.
  for (const char* params : {"", "NaoDividir100:"}) {
    SCOPED_TRACE(params);
    OpcoesCenario o = Familia("ISSNatal");
    o.Params = params;
    Cenario s(o);
    TNFSe& n = s.NovaNota();
    // A zero base is written as 0.00, while a zero rate leaves its element out. The XML is then
    // generated again from the same note with a rate of 5, and the element must appear.
    n.Servico.Valores.BaseCalculo = 0;
    n.Servico.Valores.Aliquota = 0;
    std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    EXPECT_NE(xml.find("<BaseCalculo>0.00</BaseCalculo>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<Aliquota>"), std::string::npos) << xml;
    n.Servico.Valores.Aliquota = 5;
    xml = s.c.NotasFiscais().Items(0)->GerarXML();
    EXPECT_NE(xml.find("<Aliquota>0.0500</Aliquota>"), std::string::npos) << xml;
  }
}

// ---- Lexsom, geNFe and GovBr

// The same lot travels as markup in Lexsom's "xml" and escaped for geNFe and GovBr.
TEST(LexsomGeNFeGovBr, LotMarkupIntactForLexsomEscapedForTheOthers) {
  for (const char* familia : {"Lexsom", "geNFe", "GovBr"}) {
    SCOPED_TRACE(familia);
    Cenario s(Familia(familia));
    // The ampersand is already escaped once within the lot. Lexsom must carry that form unchanged,
    // whereas the other two escape the whole lot again; only the first can contain the lot word
    // for word.
    s.NovaNota("10").Servico.Discriminacao = "Corte & escova <promo>";
    s.Responder(ComoChama(familia, true, tmRecepcionar, "", "", "").Resposta);
    s.c.Emitir("1", meLoteAssincrono, false);
    const std::string corpo = CorpoSoap(s.Ultima().Body);
    const std::string& lote = s.c.WebService().Emite().ArquivoEnvio;
    const bool lexsom = std::string(familia) == "Lexsom";
    EXPECT_EQ(corpo.find(lote) != std::string::npos, lexsom) << corpo;
    EXPECT_EQ(corpo.find("&lt;EnviarLoteRpsEnvio") != std::string::npos, !lexsom) << corpo;
    // Once the wrapper is removed, the three families must give back the same text that the client
    // recorded.
    EXPECT_EQ(MensagemEnviada(familia, s.Ultima().Body), lote);
    // The signing step marked the elements the family signs.
    const std::vector<std::string> assinados =
        std::string(familia) == "GovBr" ? std::vector<std::string>{"Rps|InfRps"}
                                        : std::vector<std::string>{"EnviarLoteRpsEnvio|LoteRps"};
    // Each entry names the parent and the signed element, separated by a bar. GovBr signs the
    // single RPS of this lot, the other two sign the lot itself.
    EXPECT_EQ(s.Assinados, assinados);
  }
}

TEST(LexsomGeNFeGovBr, WriterSwitches) {
  struct Caso {
    std::string familia;
    double retido, aliquota;
    std::string item;
    std::vector<std::string> presentes, ausentes;
  };
  // With 3.50 withheld from 100.00 the net amount is 96.50. GovBr writes ValorIssRetido after the
  // net amount, geNFe right after IssRetido, and GovBr leaves it out at zero. A zero rate is
  // written by GovBr and omitted by geNFe. Lexsom turns "105" and "01.05" into "1.05", while geNFe
  // pads "1.05" to "01.05".
  const std::vector<Caso> casos = {
      {"GovBr", 3.5, 0, "1.05",
       {"<IssRetido>2</IssRetido><BaseCalculo>100.00</BaseCalculo><Aliquota>0.0000</Aliquota>"
        "<ValorLiquidoNfse>96.50</ValorLiquidoNfse><ValorIssRetido>3.50</ValorIssRetido>"},
       {}},
      {"GovBr", 0, 0, "1.05", {"<Aliquota>0.0000</Aliquota>"}, {"ValorIssRetido"}},
      {"Lexsom", 0, 5, "105", {"<ItemListaServico>1.05</ItemListaServico>"}, {}},
      {"Lexsom", 0, 5, "01.05", {"<ItemListaServico>1.05</ItemListaServico>"}, {}},
      {"geNFe", 3.5, 0, "1.05",
       {"<IssRetido>2</IssRetido><ValorIssRetido>3.50</ValorIssRetido><BaseCalculo>",
        "<ItemListaServico>01.05</ItemListaServico>"},
       {"<Aliquota>"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.familia + " " + k.item + " " + std::to_string(k.retido));
    Cenario s(Familia(k.familia));
    TNFSe& n = s.NovaNota();
    n.Servico.Valores.ValorIss = 0;
    n.Servico.Valores.ValorIssRetido = k.retido;
    n.Servico.Valores.ValorLiquidoNfse = 100 - k.retido;
    n.Servico.Valores.Aliquota = k.aliquota;
    n.Servico.ItemListaServico = k.item;
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    // Some entries hold several elements in a row, so they check the sequence too. The absent ones
    // are searched as plain text, so "ValorIssRetido" rules out the tag in whatever form.
    for (const std::string& t : k.presentes) EXPECT_NE(xml.find(t), std::string::npos) << t << "\n" << xml;
    for (const std::string& t : k.ausentes) EXPECT_EQ(xml.find(t), std::string::npos) << t << "\n" << xml;
  }
}

// geNFe signs the lot situation, lot and RPS queries; GovBr and Lexsom none of them.
TEST(LexsomGeNFeGovBr, SignedQueries) {
  for (const char* familia : {"Lexsom", "geNFe", "GovBr"}) {
    SCOPED_TRACE(familia);
    Cenario s(Familia(familia));
    // An empty answer will do, because only the calls to the signing step are examined, not the
    // results of the queries.
    s.Responder("");
    s.c.ConsultarSituacao("PROT1");
    s.c.ConsultarLoteRps("PROT1");
    s.c.ConsultarNFSePorRps("10", "A", "1");
    // The fourth query is there as a counter-check: geNFe's list has three entries for four
    // queries, so looking up an NFS-e by number must not be signed.
    s.c.ConsultarNFSePorNumero("7");
    const std::vector<std::string> esperados =
        std::string(familia) == "geNFe"
            ? std::vector<std::string>{"ConsultarSituacaoLoteRpsEnvio|", "ConsultarLoteRpsEnvio|",
                                       "ConsultarNfseRpsEnvio|"}
            : std::vector<std::string>{};
    EXPECT_EQ(s.Assinados, esperados);
  }
}

// ---- The embedded catalogue

// Recife: ISSRecife with its production address and service namespace; there is no
// homologation address, so a call in homologation stops before anything is sent.
TEST(WrappersV1Familias, RecifeInTheEmbeddedCatalogue) {
  TVexaNFSeX c;
  c.Configuracoes().Geral().SetCodigoMunicipio(2611606);
  auto* p = dynamic_cast<TVexaNFSeProviderISSRecife*>(c.Provider().get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->ConfigWebServices().Producao().Recepcionar, "https://nfse.recife.pe.gov.br/WSNacional/nfse_v01.asmx");
  EXPECT_EQ(p->ConfigWebServices().Producao().GerarNFSe, "https://nfse.recife.pe.gov.br/WSNacional/nfse_v01.asmx");
  EXPECT_EQ(p->ConfigWebServices().Producao().NameSpace, kRecife);
  EXPECT_EQ(p->ConfigWebServices().Homologacao().Recepcionar, "");
  EXPECT_EQ(p->ConfigWebServices().Homologacao().GerarNFSe, "");

  testsupport::TempDir dir;
  c.Configuracoes().Arquivos().SetPathSalvar(dir.str());
  c.Configuracoes().Geral().Salvar = false;
  c.Configuracoes().WebServices().Ambiente = taHomologacao;
  // The municipality is set again after the change of environment, and from here on the test asks
  // for the provider anew and no longer uses p. Schema validation is turned off on the provider
  // now in force, so the missing address is the only error expected.
  c.Configuracoes().Geral().SetCodigoMunicipio(2611606);
  c.Provider()->ConfigSchemas().Validar = false;
  // The recording transport is what shows that nothing was sent: its list of requests must still
  // be empty at the end.
  TDFeHttpTeste& http = TDFeHttpTeste::Instalar(c.SSL());
  c.SetOnAntesDeAssinar([](std::string&, const std::string&, const std::string&, const std::string&,
                           const std::string&, const std::string&) {});
  TNFSe& n = c.NotasFiscais().New()->NFSe();
  n.IdentificacaoRps.Numero = "10";
  n.IdentificacaoRps.Serie = "A";
  c.Emitir("1", meUnitario, false);
  const TNFSeEmiteResponse& r = c.WebService().Emite();
  // The whole list is compared, so a second error would fail too, and the ASSERT ensures that
  // entry 0 exists for the check of its description.
  ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
  EXPECT_EQ(r.Erros().Items(0).Descricao, FaltaEndereco("ISSRecife", false, "GerarNFSe").Descricao);
  EXPECT_TRUE(http.Requisicoes().empty());
}

// Natal: the service namespace of each environment is its host with the port.
TEST(WrappersV1Familias, NatalInTheEmbeddedCatalogue) {
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao);
    TVexaNFSeX c;
    c.Configuracoes().WebServices().Ambiente = producao ? taProducao : taHomologacao;
    c.Configuracoes().Geral().SetCodigoMunicipio(2408102);
    auto* p = dynamic_cast<TVexaNFSeProviderISSNatal*>(c.Provider().get());
    ASSERT_NE(p, nullptr);
    // The namespace is obtained by resolving the catalogue text through the provider's context, so
    // this covers the choice of environment as well as the stored value.
    EXPECT_EQ(p->ContextoFamilia().Resolver(TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace)),
              producao ? kNatalPro : kNatalHom);
    // The addresses are compared exactly, including the final slash, which the production one has
    // and the homologation one does not.
    EXPECT_EQ(p->GetWebServiceURL(tmRecepcionar),
              producao ? "https://wsnfsev1.natal.rn.gov.br:8444/axis2/services/NfseWSServiceV1/"
                       : "https://wsnfsev1homologacao.natal.rn.gov.br:8443/axis2/services/NfseWSServiceV1");
  }
  // Two municipality codes that the embedded catalogue assigns to MetropolisWeb. The ASSERT comes
  // before the use of p, because the cast gives null when another class was created.
  for (int codigo : {2913606, 2919207}) {
    TVexaNFSeX c;
    c.Configuracoes().Geral().SetCodigoMunicipio(codigo);
    auto* p = dynamic_cast<TVexaNFSeProviderMetropolisWeb*>(c.Provider().get());
    ASSERT_NE(p, nullptr) << codigo;
    EXPECT_EQ(p->ConfigWebServices().Homologacao().NameSpace, kMetropolis);
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
