// The Fiorilli family over the recording transport: every operation in both
// environments, the lot number as an integer, the answer clean-up (well-formed answers
// kept, others mended with the service's line-break text), the signing rule and the
// credentials.
#include <gtest/gtest.h>

#include "FamiliasTesteSupport.hpp"
#include "Fiorilli.Provider.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The other options keep the scene's defaults, so the credentials usuario and senha, and
// taConfigProvedor for signing, come from OpcoesCenario. Tests that need something else change the
// returned copy before building the Cenario.
OpcoesCenario Fiorilli(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "Fiorilli";
  o.Versao = "2.00";
  o.Producao = Producao;
  return o;
}

// Elemento is the operation's name without prefix: the request body uses it under ws, the
// SOAPAction header repeats it bare, and the answer adds "Response" to it. Resposta names the
// ABRASF element inside that answer.
struct LinhaFiorilli {
  TMetodo Metodo;
  std::string Elemento, Resposta;
};

// The table is static, so the returned reference stays valid after the call. An operation without
// a row throws, which makes a test fail instead of running with wrong names.
const LinhaFiorilli& Linha(TMetodo m) {
  static const std::vector<LinhaFiorilli> t = {
      {tmRecepcionar, "recepcionarLoteRps", "EnviarLoteRpsResposta"},
      {tmRecepcionarSincrono, "recepcionarLoteRpsSincrono", "EnviarLoteRpsSincronoResposta"},
      {tmGerar, "gerarNfse", "GerarNfseResposta"},
      {tmConsultarLote, "consultarLoteRps", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorFaixa, "consultarNfsePorFaixa", "ConsultarNfseFaixaResposta"},
      {tmConsultarNFSePorRps, "consultarNfsePorRps", "ConsultarNfseRpsResposta"},
      {tmConsultarNFSeServicoPrestado, "consultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta"},
      {tmConsultarNFSeServicoTomado, "consultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta"},
      {tmCancelarNFSe, "cancelarNfse", "CancelarNfseResposta"},
      {tmSubstituirNFSe, "substituirNfse", "SubstituirNfseResposta"},
  };
  for (const LinhaFiorilli& l : t)
    if (l.Metodo == m) return l;
  throw std::logic_error("operação fora da tabela");
}

// abrasf goes in unescaped, as child elements and not as text, so it must already be XML. For
// tmGerar the wrapper becomes ns2:gerarNfseResponse around GerarNfseResposta.
std::string RespostaFiorilli(const LinhaFiorilli& l, const std::string& abrasf) {
  return "<ns2:" + l.Elemento + "Response xmlns:ns2=\"http://ws.issweb.fiorilli.com.br/\">" + abrasf + "</ns2:" +
         l.Elemento + "Response>";
}

// The cast is to a reference, so a provider of another class throws std::bad_cast instead of
// yielding null.
TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

}  // namespace

TEST(Fiorilli, EveryOperationInBothEnvironments) {
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      // A new scene for each operation keeps queued answers, recorded requests and response errors
      // from leaking into the next one.
      Cenario s(Fiorilli(producao));
      ASSERT_NE(dynamic_cast<TVexaNFSeProviderFiorilli200*>(s.c.Provider().get()), nullptr);
      const LinhaFiorilli& l = Linha(op.Metodo);
      // The answer has to be queued before the operation runs. An error answer is enough here:
      // finding E160 in the response later shows that the wrapper was opened and the ABRASF
      // element read.
      s.Responder(RespostaFiorilli(l, RespostaComErro(l.Resposta, "E160", "Teste")));
      op.Executar(s);

      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), l.Elemento);
      EXPECT_EQ(InicioEnvelope(req.Body), "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                          "xmlns:ws=\"http://ws.issweb.fiorilli.com.br/\">");
      const std::string corpo = CorpoSoap(req.Body);
      // The expected start stops before the closing bracket of the request's root, because
      // attributes such as a namespace declaration may follow the name.
      const std::string inicio = "<ws:" + l.Elemento + "><" + op.Envio;
      EXPECT_EQ(corpo.substr(0, inicio.size()), inicio);
      const std::string fim = "<username>usuario</username><password>senha</password></ws:" + l.Elemento + ">";
      // The sizes are unsigned: with a body shorter than fim the subtraction below would wrap
      // round and substr would throw, so the test stops here first.
      ASSERT_GE(corpo.size(), fim.size());
      EXPECT_EQ(corpo.substr(corpo.size() - fim.size()), fim);
      // The ABRASF header never travels.
      EXPECT_EQ(corpo.find("cabecalho"), std::string::npos);

      const std::vector<std::string> erros = CodigosErro(op.Resposta(s));
      // Calling front on an empty vector is undefined behaviour, hence an ASSERT, which leaves the
      // test, and not an EXPECT.
      ASSERT_FALSE(erros.empty());
      EXPECT_EQ(erros.front(), "E160");
    }
  }
}

TEST(Fiorilli, LotNumberGoesOutAsAnInteger) {
  struct Caso {
    std::string lote, enviado;
  };
  // Leading zeros and surrounding blanks go, so " 0012 " is sent as 12, while an empty or
  // non-numeric lot becomes 0 instead of stopping the emission.
  for (const Caso& k : std::vector<Caso>{{"000123", "123"}, {" 0012 ", "12"}, {"", "0"}, {"abc", "0"}}) {
    SCOPED_TRACE(k.lote);
    Cenario s(Fiorilli());
    s.NovaNota();
    s.Responder(RespostaFiorilli(Linha(tmRecepcionarSincrono),
                                 RespostaComErro("EnviarLoteRpsSincronoResposta", "E160", "Teste")));
    s.c.Emitir(k.lote, meLoteSincrono, false);
    const std::string corpo = CorpoSoap(s.Ultima().Body);
    EXPECT_NE(corpo.find("<NumeroLote>" + k.enviado + "</NumeroLote>"), std::string::npos) << corpo;
    // The Id must carry the converted number too: "000123" gives Lote_123, in step with
    // NumeroLote.
    EXPECT_NE(corpo.find("Id=\"Lote_" + k.enviado + "\""), std::string::npos) << corpo;
    EXPECT_EQ(CodigosErro(s.c.WebService().Emite()).front(), "E160");
  }
}

TEST(Fiorilli, AnswerCleanUp) {
  struct Caso {
    const char* nome;
    std::string descricao;  // as the service sends it inside the answer
    std::string esperado;   // the answer the reader gets
  };
  const std::string soap = " xmlns:soap=\"" + std::string(CSoap11EnvelopeNS) + "\"";
  // An answer left intact keeps its ns2 prefix and gains the soap declaration, which stood on the
  // Envelope and would otherwise be lost when the body's content is taken out. The mended answers
  // expected below have neither prefix nor declaration.
  auto intacta = [&](const std::string& d) { return "<ns2:r" + soap + "><D>" + d + "</D></ns2:r>"; };
  // In these literals "\\s\\n" is four plain characters, backslash s backslash n, whereas "\n" is
  // a real line feed. So "A & B\n&lt; C" must come back with the ampersand escaped, the line feed
  // replaced by those four characters and the existing &lt; not escaped twice.
  const std::vector<Caso> casos = {
      // Well-formed: as received (the parser reads the references and line breaks).
      {"encoded CR before the line-break text", "a&#xd;\\s\\nb", intacta("a&#xd;\\s\\nb")},
      {"encoded CR and raw LF", "a&#xd;\nb", intacta("a&#xd;\nb")},
      {"raw LF", "a\nb", intacta("a\nb")},
      {"ampersand sent escaped", "A &amp; B", intacta("A &amp; B")},
      {"escaped less-than", "pedidos &lt; 10", intacta("pedidos &lt; 10")},
      // Not XML: mended, line breaks as the service's line-break text.
      {"accented entity", "Servi&ccedil;o", "<r><D>Servi\xC3\xA7o</D></r>"},
      {"bare ampersand, LF and an escaped less-than", "A & B\n&lt; C", "<r><D>A &amp; B\\s\\n&lt; C</D></r>"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Fiorilli());
    // The clean-up is called directly on the service client, so no answer is queued and no request
    // is made.
    std::unique_ptr<TVexaNFSeXWebservice> w = Provedor(s).CriarServiceClient(tmRecepcionarSincrono);
    const std::string bruto = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope xmlns:soap=\"" +
                              std::string(CSoap11EnvelopeNS) + "\"><soap:Body><ns2:r><D>" + k.descricao +
                              "</D></ns2:r></soap:Body></soap:Envelope>";
    EXPECT_EQ(w->TratarXmlRetornado(bruto), k.esperado);
  }
  Cenario s(Fiorilli());
  // This setting holds the same four characters that the mended case above receives in place of
  // its line feed.
  EXPECT_EQ(Provedor(s).ConfigGeral().QuebradeLinha, "\\s\\n");
}

TEST(Fiorilli, SigningFollowsTheComponentAndTheParams) {
  struct Caso {
    const char* nome;
    TAssinaturas assinaturas;
    std::string params;
    bool assina;
  };
  // Of these rows, only taConfigProvedor without NaoAssinar in Params leads to signing.
  const std::vector<Caso> casos = {
      {"provider decides", taConfigProvedor, "", true},
      {"Params NaoAssinar", taConfigProvedor, "Assinar:NaoAssinar", false},
      {"Params in any case", taConfigProvedor, "Assinar:naoassinar", false},
      {"component signs", taAssinar, "", false},
      {"component does not sign", taNaoAssinar, "", false},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    OpcoesCenario o = Fiorilli();
    o.Assinaturas = k.assinaturas;
    o.Params = k.params;
    Cenario s(o);
    const TConfigAssinar& a = Provedor(s).ConfigAssinar();
    // The conjunction is true only when all six flags are on, and a single one off makes it false.
    // For the rows that expect false, the count of signings at the end is what shows that nothing
    // was signed.
    EXPECT_EQ(a.Rps && a.LoteRps && a.CancelarNFSe && a.RpsGerarNFSe && a.RpsSubstituirNFSe && a.SubstituirNFSe,
              k.assina);
    s.NovaNota();
    s.Responder(RespostaFiorilli(Linha(tmRecepcionarSincrono),
                                 RespostaComErro("EnviarLoteRpsSincronoResposta", "E160", "Teste")));
    s.c.Emitir("1", meLoteSincrono, false);
    // The count belongs to a lot with the single note added above. Assinados is filled by the
    // marking signer only, so this check does not work with CertificadoReal.
    EXPECT_EQ(s.Assinados.size(), k.assina ? 2u : 0u);
  }
}

TEST(Fiorilli, CredentialsAreEscapedAndRequired) {
  OpcoesCenario o = Fiorilli();
  o.WSUser = "u<1>";
  o.WSSenha = "p&\"q";
  Cenario s(o);
  s.Responder(RespostaFiorilli(Linha(tmConsultarLote), RespostaComErro("ConsultarLoteRpsResposta", "E160", "T")));
  s.c.ConsultarLoteRps("PROT1");
  // Each special character is escaped exactly once, the quotation mark included: p&"q travels as
  // p&amp;&quot;q.
  EXPECT_NE(s.Ultima().Body.find("<username>u&lt;1&gt;</username><password>p&amp;&quot;q</password>"),
            std::string::npos)
      << s.Ultima().Body;

  struct Caso {
    std::string usuario, senha;
    std::vector<std::string> erros;
  };
  // A password of one blank counts as missing, like an empty one. With both missing, both codes
  // are expected, the user's X119 first.
  for (const Caso& k : std::vector<Caso>{{"", "senha", {"X119"}}, {"usuario", " ", {"X120"}}, {"", "", {"X119", "X120"}}}) {
    OpcoesCenario o2 = Fiorilli();
    o2.WSUser = k.usuario;
    o2.WSSenha = k.senha;
    Cenario s2(o2);
    s2.NovaNota();
    s2.c.Emitir("1", meLoteSincrono, false);
    // The whole list is compared, so any additional error would fail the case; the scene therefore
    // gets a note before emitting.
    EXPECT_EQ(CodigosErro(s2.c.WebService().Emite()), k.erros);
    // The check on credentials has to come before sending: no answer is queued, and the transport
    // must have recorded no request.
    EXPECT_TRUE(s2.http->Requisicoes().empty());
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {

// The answer document comes as plain XML in the SOAP body, signed there: read as it is,
// the NFS-e saved with every namespace in scope (the envelope's too), so it verifies.
TEST(Fiorilli, AnswerIsReadAndTheNFSeSavedAsReceived) {
  ConferirRespostaIntacta(Fiorilli(), {[](const std::string& abrasf, const auto& assinar) {
                            // Signing comes last, on the complete envelope, so the signature is
                            // made with the NFS-e already in its final place. Signing abrasf
                            // before wrapping it would not exercise the namespaces inherited from
                            // the wrapper and the envelope.
                            return assinar(EnvelopeResposta(RespostaFiorilli(Linha(tmRecepcionarSincrono), abrasf)));
                          }});
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
