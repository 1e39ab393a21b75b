// The Saatri family over the recording transport: every operation in both
// environments with the WS-Security header, the versions the factory serves, the
// writer's Id rules and the credentials.
#include <gtest/gtest.h>

#include <filesystem>

#include "FamiliasTesteSupport.hpp"
#include "Saatri.Provider.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The defaults, production and version 2.03, are what most tests here run with. Only these three
// options are set; the login and password that EveryOperationInBothEnvironments expects in the
// header, "usuario" and "senha", come from the defaults of OpcoesCenario.
OpcoesCenario Saatri(bool Producao = true, const std::string& Versao = "2.03") {
  OpcoesCenario o;
  o.Provedor = "Saatri";
  o.Versao = Versao;
  o.Producao = Producao;
  return o;
}

// Ties an operation to the names it travels under: Requisicao is the element wrapping the request
// in the SOAP body, Acao ends the SOAPAction and starts the name of the answer's wrapper, and
// Resposta is the root of the ABRASF answer inside it. The three are plain strings filled by
// position, so swapping two in a row still compiles.
struct LinhaSaatri {
  TMetodo Metodo;
  std::string Requisicao, Acao, Resposta;
};

// Returns a reference into a static table, so callers may keep it. Resposta has to be listed
// because it does not always follow from Acao: RecepcionarLoteRps is answered by
// EnviarLoteRpsResposta, and ConsultarNfsePorRps by ConsultarNfseRpsResposta.
const LinhaSaatri& Linha(TMetodo m) {
  static const std::vector<LinhaSaatri> t = {
      {tmRecepcionar, "RecepcionarLoteRpsRequest", "RecepcionarLoteRps", "EnviarLoteRpsResposta"},
      {tmRecepcionarSincrono, "RecepcionarLoteRpsSincronoRequest", "RecepcionarLoteRpsSincrono",
       "EnviarLoteRpsSincronoResposta"},
      {tmGerar, "GerarNfseRequest", "GerarNfse", "GerarNfseResposta"},
      {tmConsultarLote, "ConsultarLoteRpsRequest", "ConsultarLoteRps", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorFaixa, "ConsultarNfsePorFaixaRequest", "ConsultarNfsePorFaixa",
       "ConsultarNfsePorFaixaResposta"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRpsRequest", "ConsultarNfsePorRps", "ConsultarNfseRpsResposta"},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestadoRequest", "ConsultarNfseServicoPrestado",
       "ConsultarNfseServicoPrestadoResposta"},
      {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomadoRequest", "ConsultarNfseServicoTomado",
       "ConsultarNfseServicoTomadoResposta"},
      {tmCancelarNFSe, "CancelarNfseRequest", "CancelarNfse", "CancelarNfseResposta"},
      {tmSubstituirNFSe, "SubstituirNfseRequest", "SubstituirNfse", "SubstituirNfseResposta"},
  };
  for (const LinhaSaatri& l : t)
    if (l.Metodo == m) return l;
  // An operation added to the shared list without a row here stops the test with this exception
  // instead of being checked against another operation's names.
  throw std::logic_error("operação fora da tabela");
}

// The service answers with the ABRASF document escaped inside outputXML.
std::string RespostaSaatri(const LinhaSaatri& l, const std::string& abrasf) {
  // Only the angle brackets are replaced: "<a>" becomes "&lt;a&gt;". An '&' passes unchanged, so
  // this suits answers without entities of their own; the tests with richer documents escape them
  // with ParseText or EscaparTextoXml.
  std::string escapado;
  for (char ch : abrasf) escapado += ch == '<' ? "&lt;" : ch == '>' ? "&gt;" : std::string(1, ch);
  return "<" + l.Acao + "Response xmlns=\"http://nfse.abrasf.org.br\"><outputXML>" + escapado + "</outputXML></" +
         l.Acao + "Response>";
}

// Needs a scenario whose version is served: the pointer is dereferenced unchecked, and the
// reference cast throws std::bad_cast if the provider is of another class.
TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

}  // namespace

// Each version is recognised by the concrete class behind the provider pointer, then by the
// settings that class loaded.
TEST(Saatri, FactoryServesVersions201And203Only) {
  {
    Cenario s(Saatri(true, "2.01"));
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderSaatri201*>(s.c.Provider().get()), nullptr);
    EXPECT_EQ(Provedor(s).ConfigWebServices().VersaoDados, "2.01");
  }
  {
    Cenario s(Saatri(true, "2.03"));
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderSaatri203*>(s.c.Provider().get()), nullptr);
    EXPECT_EQ(Provedor(s).ConfigWebServices().VersaoAtrib, "2.03");
    EXPECT_FALSE(Provedor(s).ConfigGeral().UseCertificateHTTP);
    EXPECT_FALSE(Provedor(s).ConfigAssinar().SubstituirNFSe);
    EXPECT_TRUE(Provedor(s).ConfigAssinar().RpsSubstituirNFSe);
  }
  // A version outside the two gives a null provider, not an exception, so the pointer itself is
  // compared; Provedor(s) would dereference it.
  Cenario s(Saatri(true, "2.02"));
  EXPECT_EQ(s.c.Provider(), nullptr);
}

TEST(Saatri, EveryOperationInBothEnvironments) {
  // Compared as one unbroken text from the opening to the closing soapenv:Header, so attribute
  // order matters and nothing else may stand in the header. The token's Id is the same fixed text
  // in every request, and the password goes as plain text.
  const std::string seguranca =
      "<soapenv:Header><wsse:Security soapenv:mustUnderstand=\"1\" xmlns:wsse=\"" +
      std::string(CNameSpaceWSSecurityExt) + "\" xmlns:wsu=\"" + CNameSpaceWSSecurityUtil +
      "\"><wsse:UsernameToken wsu:Id=\"UsernameToken-18\"><wsse:Username>usuario</wsse:Username>"
      "<wsse:Password Type=\"" + CTipoSenhaWSSecurityTexto +
      "\">senha</wsse:Password></wsse:UsernameToken></wsse:Security></soapenv:Header>";
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      // A new scenario for each operation, so the last request and the recorded errors can only
      // belong to the operation just executed.
      Cenario s(Saatri(producao));
      const LinhaSaatri& l = Linha(op.Metodo);
      // The answer has to be queued before the operation runs, since sending and reading happen
      // within Executar.
      s.Responder(RespostaSaatri(l, RespostaComErro(l.Resposta, "E160", "Teste")));
      op.Executar(s);

      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), "http://nfse.abrasf.org.br/Infse/" + l.Acao);
      EXPECT_EQ(InicioEnvelope(req.Body), "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                          "xmlns:nfse=\"http://nfse.abrasf.org.br\">");
      EXPECT_NE(req.Body.find(seguranca), std::string::npos);
      const std::string corpo = CorpoSoap(req.Body);
      // Header and message both travel as escaped text. The expected start stops right after the
      // name of the message's root, leaving its attributes and content unchecked here.
      const std::string inicio = "<nfse:" + l.Requisicao +
                                 "><nfseCabecMsg>&lt;cabecalho versao=\"2.03\" "
                                 "xmlns=\"http://www.abrasf.org.br/nfse.xsd\"&gt;&lt;versaoDados&gt;2.03&lt;/"
                                 "versaoDados&gt;&lt;/cabecalho&gt;</nfseCabecMsg><nfseDadosMsg>&lt;" +
                                 op.Envio;
      EXPECT_EQ(corpo.substr(0, inicio.size()), inicio);
      const std::string fim = "</nfseDadosMsg></nfse:" + l.Requisicao + ">";
      // Without this guard a body shorter than the ending would make the unsigned subtraction
      // below wrap, and substr would throw instead of reporting a failure.
      ASSERT_GE(corpo.size(), fim.size());
      EXPECT_EQ(corpo.substr(corpo.size() - fim.size()), fim);

      const std::vector<std::string> erros = CodigosErro(op.Resposta(s));
      // Stops here when nothing was recorded, as front() on an empty vector is undefined. Only the
      // first code is compared, so further ones may follow it.
      ASSERT_FALSE(erros.empty());
      EXPECT_EQ(erros.front(), "E160");
    }
  }
}

// The Ids are built from digits only: "11.222.333/0001-81" gives Declaracao_11222333000181, and
// the number "RPS-0042" gives rps0042A1, its leading zeros kept.
TEST(Saatri, WriterIds) {
  struct Caso {
    const char* nome;
    std::string cpfCnpj, numero;
    std::string declaracao, rps;
  };
  const std::vector<Caso> casos = {
      {"CNPJ", "11.222.333/0001-81", "10", "Declaracao_11222333000181", "rps10A1"},
      {"CPF", "123.456.789-09", "10", "Declaracao_12345678909", "rps10A1"},
      {"letters in the number", "11222333000181", "RPS-0042", "Declaracao_11222333000181", "rps0042A1"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Saatri());
    // The reference points at the note the component holds, so changes made through it show up in
    // the next GerarXML of item 0.
    TNFSe& n = s.NovaNota(k.numero);
    n.Prestador.IdentificacaoPrestador.CpfCnpj = k.cpfCnpj;
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    EXPECT_NE(xml.find("<InfDeclaracaoPrestacaoServico Id=\"" + k.declaracao + "\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Rps Id=\"" + k.rps + "\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<ValorIss>0.00</ValorIss>"), std::string::npos) << xml;
    // Always written; two decimals, as the 2.03 schema has them.
    n.Servico.Valores.Aliquota = 0;
    // Generates the XML a second time, so the rate set to zero just above is the one written.
    EXPECT_NE(s.c.NotasFiscais().Items(0)->GerarXML().find("<Aliquota>0.00</Aliquota>"), std::string::npos);
  }
  {
    // Four in 2.01.
    Cenario s(Saatri(true, "2.01"));
    s.NovaNota("10").Servico.Valores.Aliquota = 0;
    EXPECT_NE(s.c.NotasFiscais().Items(0)->GerarXML().find("<Aliquota>0.0000</Aliquota>"), std::string::npos);
  }

  // A lot of one RPS keeps the provider's declaration Id; in a lot of two each
  // declaration names its RPS too, so no Id is there twice; each inner Rps has its own.
  for (const bool dois : {false, true}) {
    SCOPED_TRACE(dois ? "two RPS" : "one RPS");
    Cenario s(Saatri());
    s.NovaNota("1");
    if (dois) s.NovaNota("2");
    s.Responder(RespostaSaatri(Linha(tmRecepcionarSincrono),
                               RespostaComErro("EnviarLoteRpsSincronoResposta", "E160", "Teste")));
    s.c.Emitir("5", meLoteSincrono, false);
    const std::string lote = s.c.WebService().Emite().ArquivoEnvio;
    const std::vector<std::string> declaracoes =
        dois ? std::vector<std::string>{"Declaracao_11222333000181_1A1", "Declaracao_11222333000181_2A1"}
             : std::vector<std::string>{"Declaracao_11222333000181"};
    for (const std::string& id : declaracoes) {
      // The closing quote is part of the searched text; without it Declaracao_11222333000181 would
      // also match the longer Declaracao_11222333000181_1A1 of a lot of two.
      const std::string dec = "<InfDeclaracaoPrestacaoServico Id=\"" + id + "\"";
      const size_t p = lote.find(dec);
      ASSERT_NE(p, std::string::npos) << id << "\n" << lote;
      // Searching again from one past the first match proves that the Id occurs once in the whole
      // lot.
      EXPECT_EQ(lote.find(dec, p + 1), std::string::npos) << id;
    }
    EXPECT_NE(lote.find("Rps Id=\"rps1A1\""), std::string::npos);
    // The second RPS's Id must be present exactly when the lot has two, so one line checks both
    // cases.
    EXPECT_EQ(lote.find("Rps Id=\"rps2A1\"") != std::string::npos, dois);
    // Each RPS and the lot are signed.
    EXPECT_EQ(s.Assinados.size(), dois ? 3u : 2u);
  }
}

// A synchronous lot of one, two and three RPS in both versions, signed with the
// company's certificate: every signature verifies with xmlsec1 and the lot is valid
// against the ABRASF schema of its version.
TEST(Saatri, SignedLotsVerifyAndAreValidAgainstTheAbrasfSchema) {
  // The signatures are checked by the external tool, so a machine without it skips the test rather
  // than failing it.
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  struct Versao {
    const char* versao;
    const char* esquema;
  };
  for (const Versao& v : {Versao{"2.01", "schemas/abrasf_v2.01/nfse_v2-01.xsd"},
                          Versao{"2.03", "schemas/abrasf_v2.03/nfse_v2-03.xsd"}}) {
    const std::filesystem::path esquema = testsupport::SharedFile(v.esquema);
    for (int quantidade : {1, 2, 3}) {
      SCOPED_TRACE(std::string(v.versao) + ", " + std::to_string(quantidade) + " RPS");
      OpcoesCenario o = Saatri(true, v.versao);
      o.CertificadoReal = true;
      Cenario s(o);
      // Numbers from 1 upwards keep the Ids in the lot distinct, which the signature references
      // rely on. The '&' in the description makes the signed content include an escaped character.
      for (int i = 1; i <= quantidade; ++i) s.NovaNota(std::to_string(i)).Servico.Discriminacao = "Corte & escova";
      s.Responder(RespostaSaatri(Linha(tmRecepcionarSincrono),
                                 RespostaComErro("EnviarLoteRpsSincronoResposta", "E160", "Teste")));
      s.c.Emitir("5", meLoteSincrono, false);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const std::string lote = s.c.WebService().Emite().ArquivoEnvio;
      const auto arquivo = s.dir / "lote.xml";
      testsupport::WriteFile(arquivo, lote);
      // One signature for each RPS plus one for the lot: three RPS give four.
      EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), quantidade + 1);
      EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{}) << lote;
      // With an empty schema path only the signatures are verified and the schema check is left
      // out.
      if (!esquema.empty()) {
        EXPECT_EQ(ErrosSchema(s.dir, esquema, lote), "") << lote;
      }
    }
  }
}

// Only the password is blank, so X120 must be the sole error, and the empty request list shows
// that the query ended before the transport was reached.
TEST(Saatri, EmptyCredentialsStopBeforeSending) {
  OpcoesCenario o = Saatri();
  o.WSSenha = "";
  Cenario s(o);
  s.c.ConsultarLoteRps("PROT1");
  EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaLoteRps()), std::vector<std::string>{"X120"});
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {

// The answer document comes escaped in "outputXML" ('&' first, as a service escapes it):
// decoded one level, read once, the NFS-e saved as received.
TEST(Saatri, AnswerIsReadAndTheNFSeSavedAsReceived) {
  // The document is signed first and escaped afterwards: the signature covers the XML itself,
  // which is what the component has again after decoding outputXML.
  ConferirRespostaIntacta(Saatri(), {[](const std::string& abrasf, const auto& assinar) {
                            const std::string acao = "RecepcionarLoteRpsSincrono";
                            return EnvelopeResposta("<" + acao + "Response xmlns=\"http://nfse.abrasf.org.br\"><outputXML>" +
                                                    ParseText(assinar(abrasf), false) + "</outputXML></" + acao +
                                                    "Response>");
                          }});
}

// A page of NFS-e escaped in outputXML is read from the one text its decoding gives.
TEST(Saatri, PageOfNFSeReadFromTheDecodedDocument) {
  // The lambda returns the bare answer element, while the one in
  // AnswerIsReadAndTheNFSeSavedAsReceived adds the SOAP envelope itself.
  ConferirPaginaPortada(Saatri(), "ConsultarNfsePorFaixaResposta", [](const std::string& documento) {
    return "<ConsultarNfsePorFaixaResponse xmlns=\"http://nfse.abrasf.org.br\"><outputXML>" +
           EscaparTextoXml(documento) + "</outputXML></ConsultarNfsePorFaixaResponse>";
  }, false);
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
