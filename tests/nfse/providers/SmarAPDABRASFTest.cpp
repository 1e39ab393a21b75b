// The SmarAPD family's ABRASF layouts over the recording transport: the ten operations
// in both body forms and both environments, the 2.04 sub-version of each provider,
// the writers' settings, the lots against the official schemas and their signatures
// checked by xmlsec1.
#include <gtest/gtest.h>

#include <functional>

#include "FamiliasTesteSupport.hpp"
#include "TestXmlsec.hpp"
#include "SmarAPD.Provider.hpp"
#include "TestSupport.hpp"
#include "TestXmllint.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Exercises the SmarAPD providers from the public calls down to the HTTP body. A Cenario built
// from OpcoesCenario holds the component and a transport that records requests; a test queues an
// answer with Responder, runs an operation, then reads the recorded request and the parsed
// response, so the answer has to be queued before the call. The expected request shape depends on
// version and SubVersao: form A puts the message in CDATA under a lower-case element, form B sends
// header and message as escaped text. The signature tests also write the produced messages to the
// scenario's directory and hand them to external tools.
const std::string kNameSpaceABRASF = "http://www.abrasf.org.br/nfse.xsd";

// Leaving out the last two arguments gives a municipality without parameters in the production
// environment. Tests that need real signatures set CertificadoReal on the returned options before
// they build the Cenario.
OpcoesCenario SmarAPD(const std::string& Versao, const std::string& Params = "", bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "SmarAPD";
  o.Versao = Versao;
  o.Params = Params;
  o.Producao = Producao;
  return o;
}

// The operation's name in the service and its ABRASF answer element per version.
struct LinhaSmarAPD {
  // This is the search key of Linha; a value stands in one row of the table, so the first match is
  // the right one.
  TMetodo Metodo;
  // Operacao starts with a capital, as form B uses it; form A lowers that letter. The two answer
  // columns differ just for the queries of services provided and taken, where 2.03 answers both
  // with ConsultarNfseResposta and 2.04 has an element for each.
  std::string Operacao, Resposta203, Resposta204;
};

// The reference points into a static table, so callers may keep it for the rest of the run. An
// operation added to the tests needs a row here first.
const LinhaSmarAPD& Linha(TMetodo m) {
  static const std::vector<LinhaSmarAPD> t = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta", "EnviarLoteRpsResposta"},
      {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono", "EnviarLoteRpsSincronoResposta",
       "EnviarLoteRpsSincronoResposta"},
      {tmGerar, "GerarNfse", "GerarNfseResposta", "GerarNfseResposta"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorFaixa, "ConsultarNfsePorFaixa", "ConsultarNfseFaixaResposta", "ConsultarNfseFaixaResposta"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta", "ConsultarNfseRpsResposta"},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestado", "ConsultarNfseResposta",
       "ConsultarNfseServicoPrestadoResposta"},
      {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomado", "ConsultarNfseResposta",
       "ConsultarNfseServicoTomadoResposta"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta", "CancelarNfseResposta"},
      {tmSubstituirNFSe, "SubstituirNfse", "SubstituirNfseResposta", "SubstituirNfseResposta"},
  };
  for (const LinhaSmarAPD& l : t)
    if (l.Metodo == m) return l;
  // A missing row throws, which fails the running test at once instead of letting it compare
  // against empty names.
  throw std::logic_error("operação fora da tabela");
}

// Shifts the first character by the distance between 'A' and 'a', so the text must be non-empty
// and start with an uppercase ASCII letter, as the operation names in the table do: "GerarNfse"
// becomes "gerarNfse".
std::string Minuscula(std::string s) {
  s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

// A document as element text, written out by hand.
std::string Escapado(const std::string& xml) {
  // The single pass over the input never looks at its own output, so an ampersand it writes is not
  // escaped again, while one already in the document is: "b &amp; c" becomes "b &amp;amp; c".
  // Quotes stay as they are, which is valid in element text.
  std::string r;
  for (char ch : xml) r += ch == '&' ? "&amp;" : ch == '<' ? "&lt;" : ch == '>' ? "&gt;" : std::string(1, ch);
  return r;
}

// The service's answers: the ABRASF answer, with its own declaration, escaped inside
// "return" (form A) or "outputXML" (form B).
std::string RespostaFormaA(const LinhaSmarAPD& l, const std::string& abrasf) {
  // Form A answers under the lower-case operation name, so GerarNfse gives the element
  // gerarNfseResponse.
  const std::string op = Minuscula(l.Operacao) + "Response";
  // The XML declaration sits inside the escaped text. Once unescaped it precedes the ABRASF root,
  // and MessagesAndAnswersTravelIntact expects the client to hand back the answer without it.
  return "<ns2:" + op + " xmlns:ns2=\"http://nfse.abrasf.org.br\"><return>" +
         Escapado("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + abrasf) + "</return></ns2:" + op + ">";
}
// Form B keeps the capital of the operation name and carries the ABRASF answer without a
// declaration.
std::string RespostaFormaB(const LinhaSmarAPD& l, const std::string& abrasf) {
  const std::string op = l.Operacao + "Response";
  return "<ns2:" + op + " xmlns:ns2=\"http://nfse.abrasf.org.br\"><outputXML>" + Escapado(abrasf) +
         "</outputXML></ns2:" + op + ">";
}

// The pointer is dereferenced before the cast, so the scenario must have a provider; for a
// provider of an unrelated class the reference cast throws std::bad_cast.
TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

// One layout variant of the family and what its calls look like.
struct Variante {
  const char* Nome;
  // Params is the municipality's parameter text, where "SubVersao:1" moves 2.04 from form B to
  // form A.
  std::string Versao, Params;
  // True expects the CDATA body and an empty SOAPAction; false expects the Request element with
  // its header and a SOAPAction naming the operation.
  bool FormaA;
};

// 2.03 and sub-version 1 of 2.04 share form A; 2.04 with sub-version 2 or with none uses form B.
// Those last two send the same shape and differ in what they sign, which
// SubVersionDecidesFormAndSignatures covers.
const std::vector<Variante>& Variantes() {
  static const std::vector<Variante> v = {
      {"2.03", "2.03", "", true},
      {"2.04 sub-version 1", "2.04", "SubVersao:1", true},
      {"2.04 without sub-version", "2.04", "", false},
      {"2.04 sub-version 2", "2.04", "SubVersao:2", false},
  };
  return v;
}

}  // namespace

TEST(SmarAPDABRASF, FactoryServesTheOwnLayoutAnd203And204) {
  {
    // An empty version selects the provider's own layout, not an ABRASF one.
    Cenario s(SmarAPD(""));
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderSmarAPD*>(s.c.Provider().get()), nullptr);
  }
  {
    Cenario s(SmarAPD("2.03"));
    // The assertion stops the test here because the lines below dereference the provider.
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderSmarAPD203*>(s.c.Provider().get()), nullptr);
    TVexaNFSeXProvider& p = Provedor(s);
    EXPECT_EQ(p.ConfigWebServices().VersaoDados, "2.03");
    EXPECT_EQ(p.ConfigWebServices().VersaoAtrib, "2.03");
    EXPECT_TRUE(p.ConfigGeral().ConsultaPorFaixaPreencherNumNfseFinal);
    EXPECT_FALSE(p.ConfigMsgDados().GerarPrestadorLoteRps);
    const TConfigAssinar& a = p.ConfigAssinar();
    // The RPS inside a 2.03 lot goes unsigned, although RpsGerarNFSe below is true: the RPS of a
    // single issue does get a signature.
    EXPECT_FALSE(a.Rps);
    // Without the URI the signature's Reference has an empty URI, which the signed-lot test looks
    // for in the 2.03 message.
    EXPECT_FALSE(a.IncluirURI);
    for (bool v : {a.LoteRps, a.ConsultarLote, a.ConsultarNFSeRps, a.CancelarNFSe, a.RpsGerarNFSe,
                   a.RpsSubstituirNFSe})
      EXPECT_TRUE(v);
    EXPECT_FALSE(a.SubstituirNFSe);
  }
  {
    Cenario s(SmarAPD("2.04"));
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderSmarAPD204*>(s.c.Provider().get()), nullptr);
    TVexaNFSeXProvider& p = Provedor(s);
    EXPECT_EQ(p.ConfigWebServices().VersaoDados, "2.04");
    // The next two settings are the reverse of 2.03: the final number of a range query is not
    // filled in, and the lot names its issuer.
    EXPECT_FALSE(p.ConfigGeral().ConsultaPorFaixaPreencherNumNfseFinal);
    EXPECT_TRUE(p.ConfigMsgDados().GerarPrestadorLoteRps);
    // This header is compared to the letter because form B sends it escaped in nfseCabecMsg with
    // every call.
    EXPECT_EQ(p.ConfigMsgDados().DadosCabecalho,
              "<cabecalho versao=\"2.04\" xmlns=\"" + kNameSpaceABRASF + "\"><versaoDados>2.04</versaoDados></cabecalho>");
  }
  // An unsupported version leaves the provider null; the factory does not fall back to 2.03 or
  // 2.04.
  Cenario s(SmarAPD("2.02"));
  EXPECT_EQ(s.c.Provider(), nullptr);
}

// Here nothing but the municipality code is set, so provider, version and class have to come from
// the catalogue.
TEST(SmarAPDABRASF, EmbeddedCatalogueSelectsTheLayoutClasses) {
  struct Caso {
    int codigo;
    // The target of a dynamic_cast is fixed at compile time, so a row carries its expected class
    // as a small predicate.
    std::function<bool(IVexaNFSeXProvider*)> classe;
  };
  const std::vector<Caso> casos = {
      {3205002, [](IVexaNFSeXProvider* p) { return dynamic_cast<TVexaNFSeProviderSmarAPD*>(p) != nullptr; }},
      {3530607, [](IVexaNFSeXProvider* p) { return dynamic_cast<TVexaNFSeProviderSmarAPD203*>(p) != nullptr; }},
      {3551702, [](IVexaNFSeXProvider* p) { return dynamic_cast<TVexaNFSeProviderSmarAPD204*>(p) != nullptr; }},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.codigo);
    TVexaNFSeX c;
    c.Configuracoes().Geral().SetCodigoMunicipio(k.codigo);
    ASSERT_NE(c.Provider(), nullptr);
    EXPECT_TRUE(k.classe(c.Provider().get()));
  }
}

// Covers how the parameter text is read: the key ignores case, blanks around the value are
// dropped, '|' separates entries, and a missing, empty or non-numeric value counts as 0.
// Sub-version 0 signs the RPS of a lot; 1 and 2 do not.
TEST(SmarAPDABRASF, SubVersionOfTheMunicipality) {
  struct Caso {
    const char* Params;
    int SubVersao;
    // The same expectation serves two settings, Rps and IncluirURI, since both follow from
    // sub-version 0.
    bool AssinaRps;
  };
  const std::vector<Caso> casos = {
      {"", 0, true},
      {"SubVersao:0", 0, true},
      {"SubVersao:1", 1, false},
      {"subversao: 1 ", 1, false},
      {"Outro:3|SubVersao:2", 2, false},
      {"SubVersao:x", 0, true},
      {"SubVersao:", 0, true},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Params);
    Cenario s(SmarAPD("2.04", k.Params));
    auto* p = dynamic_cast<TVexaNFSeProviderSmarAPD204*>(s.c.Provider().get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->SubVersao(), k.SubVersao);
    EXPECT_EQ(p->ConfigAssinar().Rps, k.AssinaRps);
    EXPECT_EQ(p->ConfigAssinar().IncluirURI, k.AssinaRps);
    // The lot itself is signed whatever the sub-version.
    EXPECT_TRUE(p->ConfigAssinar().LoteRps);
  }
}

// Runs the operations for four variants in two environments. A new scenario per combination starts
// with no recorded requests, so the count of one below belongs to this operation alone.
TEST(SmarAPDABRASF, EveryOperationInItsFormInBothEnvironments) {
  for (const Variante& v : Variantes()) {
    for (bool producao : {true, false}) {
      for (const OperacaoComponente& op : OperacoesABRASFv2()) {
        SCOPED_TRACE(std::string(v.Nome) + " " + op.Nome + (producao ? " producao" : " homologacao"));
        Cenario s(SmarAPD(v.Versao, v.Params, producao));
        const LinhaSmarAPD& l = Linha(op.Metodo);
        // The answer element follows the version and not the form: sub-version 1 speaks form A but
        // still answers with the 2.04 names.
        const std::string& resposta = v.Versao == "2.03" ? l.Resposta203 : l.Resposta204;
        // An answer holding one known error is enough to prove the way back: the code shows up in
        // the response only if the envelope was unwrapped and the ABRASF text parsed.
        const std::string erro = RespostaComErro(resposta, "E160", "Teste");
        s.Responder(v.FormaA ? RespostaFormaA(l, erro) : RespostaFormaB(l, erro));
        op.Executar(s);

        const TNFSeWebserviceResponse& r = op.Resposta(s);
        ASSERT_EQ(s.http->Requisicoes().size(), 1u);
        const TDFeHttpTeste::Requisicao& req = s.Ultima();
        EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
        EXPECT_EQ(InicioEnvelope(req.Body),
                  "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                  "xmlns:nfse=\"http://nfse.abrasf.org.br\">");
        EXPECT_NE(req.Body.find("<soapenv:Header/>"), std::string::npos);
        // Searching backwards from position 0 can match at the very start only, so this is a
        // prefix test. The start tag is left open because further attributes may follow the
        // namespace.
        EXPECT_EQ(r.ArquivoEnvio.rfind("<" + std::string(op.Envio) + " xmlns=\"" + kNameSpaceABRASF + "\"", 0), 0u)
            << r.ArquivoEnvio;
        if (v.FormaA) {
          EXPECT_EQ(req.Header("SOAPAction"), "");
          const std::string e = "nfse:" + Minuscula(l.Operacao);
          // Comparing with ArquivoEnvio ties the message kept in the response to the one really
          // sent; in form A it goes unescaped inside the CDATA section.
          EXPECT_EQ(CorpoSoap(req.Body), "<" + e + "><xml><![CDATA[" + r.ArquivoEnvio + "]]></xml></" + e + ">");
        } else {
          EXPECT_EQ(req.Header("SOAPAction"), "http://nfse.abrasf.org.br/" + l.Operacao);
          const std::string e = "nfse:" + l.Operacao + "Request";
          // Header and message are text to the service, so their markup is escaped while the
          // quotes in the header stay plain, just as Escapado leaves them.
          EXPECT_EQ(CorpoSoap(req.Body),
                    "<" + e + "><nfseCabecMsg>&lt;cabecalho versao=\"2.04\" xmlns=\"" + kNameSpaceABRASF +
                        "\"&gt;&lt;versaoDados&gt;2.04&lt;/versaoDados&gt;&lt;/cabecalho&gt;</nfseCabecMsg>"
                        "<nfseDadosMsg>" +
                        Escapado(r.ArquivoEnvio) + "</nfseDadosMsg></" + e + ">");
        }
        const std::vector<std::string> erros = CodigosErro(r);
        // Calling front() on an empty vector is undefined, hence the assertion before it.
        ASSERT_FALSE(erros.empty());
        EXPECT_EQ(erros.front(), "E160");
      }
    }
  }
}

// Sends the same lot of two invoices under three settings and compares the start of the body and
// the signatures made.
TEST(SmarAPDABRASF, SubVersionDecidesFormAndSignatures) {
  struct Caso {
    const char* Params;
    const char* Corpo;
    // An entry reads "document element|signed element", in the order of signing. The RPS entries
    // come before the lot because the lot's signature covers them: a signature added to an RPS
    // afterwards would change the digest.
    std::vector<std::string> Assinados;
  };
  const std::vector<Caso> casos = {
      {"SubVersao:1", "<nfse:recepcionarLoteRps><xml><![CDATA[<EnviarLoteRpsEnvio",
       {"EnviarLoteRpsEnvio|LoteRps"}},
      {"", "<nfse:RecepcionarLoteRpsRequest><nfseCabecMsg>&lt;cabecalho versao=\"2.04\"",
       {"Rps|InfDeclaracaoPrestacaoServico", "Rps|InfDeclaracaoPrestacaoServico", "EnviarLoteRpsEnvio|LoteRps"}},
      {"SubVersao:2", "<nfse:RecepcionarLoteRpsRequest><nfseCabecMsg>&lt;cabecalho versao=\"2.04\"",
       {"EnviarLoteRpsEnvio|LoteRps"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Params);
    Cenario s(SmarAPD("2.04", k.Params));
    s.NovaNota("1");
    s.NovaNota("2");
    const std::string erro = RespostaComErro("EnviarLoteRpsResposta", "E160", "Teste");
    // The queued answer has to be in the form the client will parse, and of these rows just
    // sub-version 1 uses form A.
    const bool formaA = std::string(k.Params) == "SubVersao:1";
    s.Responder(formaA ? RespostaFormaA(Linha(tmRecepcionar), erro) : RespostaFormaB(Linha(tmRecepcionar), erro));
    // The lot number "5" comes back below as NumeroLote in the message.
    s.c.Emitir("5", meLoteAssincrono, false);
    const std::string corpo = CorpoSoap(s.Ultima().Body);
    EXPECT_EQ(corpo.rfind(k.Corpo, 0), 0u) << corpo;
    EXPECT_EQ(s.Assinados, k.Assinados);
    EXPECT_EQ(CodigosErro(s.c.WebService().Emite()).at(0), "E160");
    // The 2.04 lot names its issuer in Prestador.
    EXPECT_NE(s.c.WebService().Emite().ArquivoEnvio.find("<NumeroLote>5</NumeroLote><Prestador><CpfCnpj>"),
              std::string::npos);
  }
}

// The sub-version belongs to the provider of each municipality: configuring another
// one afterwards changes nothing in the first provider's calls.
TEST(SmarAPDABRASF, EachProviderKeepsItsOwnSubVersion) {
  // The three scenarios live side by side, so a sub-version kept in shared state would leak from
  // one to another.
  Cenario a(SmarAPD("2.04", "SubVersao:1"));
  Cenario b(SmarAPD("2.04"));
  Cenario c(SmarAPD("2.04", "SubVersao:2"));
  // In the second round the first provider is called after the other two have run, which would
  // reveal a setting they had overwritten.
  for (int volta = 0; volta < 2; ++volta) {
    for (Cenario* s : {&a, &b, &c}) {
      // All three receive a form A answer although two of them call in form B; this test checks
      // requests and settings, not the parsed answers.
      s->Responder(RespostaFormaA(Linha(tmConsultarLote), RespostaComErro("ConsultarLoteRpsResposta", "E160", "T")));
      s->c.ConsultarLoteRps("PROT1");
    }
    EXPECT_EQ(CorpoSoap(a.Ultima().Body).rfind("<nfse:consultarLoteRps><xml><![CDATA[", 0), 0u);
    EXPECT_EQ(a.Ultima().Header("SOAPAction"), "");
    EXPECT_EQ(CorpoSoap(b.Ultima().Body).rfind("<nfse:ConsultarLoteRpsRequest><nfseCabecMsg>", 0), 0u);
    EXPECT_EQ(CorpoSoap(c.Ultima().Body).rfind("<nfse:ConsultarLoteRpsRequest><nfseCabecMsg>", 0), 0u);
    EXPECT_FALSE(Provedor(a).ConfigAssinar().Rps);
    EXPECT_TRUE(Provedor(b).ConfigAssinar().Rps);
  }
  // A client created from the first provider after all the others keeps form A.
  std::unique_ptr<TVexaNFSeXWebservice> w = Provedor(a).CriarServiceClient(tmConsultarLote);
  a.Responder(RespostaFormaA(Linha(tmConsultarLote), RespostaComErro("ConsultarLoteRpsResposta", "E160", "T")));
  // Form A has no place for the header argument, so it does not appear in the expected body.
  w->ConsultarLote("<cabecalho/>", "<ConsultarLoteRpsEnvio/>");
  EXPECT_EQ(CorpoSoap(a.Ultima().Body),
            "<nfse:consultarLoteRps><xml><![CDATA[<ConsultarLoteRpsEnvio/>]]></xml></nfse:consultarLoteRps>");
}

// The message travels intact: a "]]>" inside form A's CDATA is split across two
// sections, form B's text is escaped '&' first, and the answer keeps its accents and
// escaped characters.
TEST(SmarAPDABRASF, MessagesAndAnswersTravelIntact) {
  // The text holds what endangers each form: "]]>" would close a CDATA section early, and "&amp;"
  // would turn into a bare ampersand if form B did not escape it once more.
  const std::string msg = "<ConsultarLoteRpsEnvio><Protocolo>a]]>b &amp; c</Protocolo></ConsultarLoteRpsEnvio>";
  const std::string abrasf = "<ConsultarLoteRpsResposta xmlns=\"" + kNameSpaceABRASF +
                             "\"><ListaMensagemRetorno><MensagemRetorno><Codigo>E10</Codigo>"
                             "<Mensagem>Número inválido: Razão &amp; Cia</Mensagem></MensagemRetorno>"
                             "</ListaMensagemRetorno></ConsultarLoteRpsResposta>";
  for (const Variante& v : Variantes()) {
    SCOPED_TRACE(v.Nome);
    Cenario s(SmarAPD(v.Versao, v.Params));
    const LinhaSmarAPD& l = Linha(tmConsultarLote);
    s.Responder(v.FormaA ? RespostaFormaA(l, abrasf) : RespostaFormaB(l, abrasf));
    std::unique_ptr<TVexaNFSeXWebservice> w = Provedor(s).CriarServiceClient(tmConsultarLote);
    // Calling the client directly passes the message as given, without the writer, and returns the
    // ABRASF answer as text.
    const std::string resposta = w->ConsultarLote("<cabecalho/>", msg);
    const std::string corpo = CorpoSoap(s.Ultima().Body);
    if (v.FormaA) {
      // The split falls between "]]" and ">": the first section ends after "a]]" and the next
      // begins with ">b", so a parser joining both gets "a]]>b" back.
      EXPECT_NE(corpo.find("<xml><![CDATA[<ConsultarLoteRpsEnvio><Protocolo>a]]]]><![CDATA[>b &amp; c</Protocolo>"),
                std::string::npos)
          << corpo;
    } else {
      // Escaping needs no split: ">" becomes "&gt;" and the ampersand of "&amp;" becomes
      // "&amp;amp;", which one unescaping turns back into the message.
      EXPECT_NE(corpo.find("<nfseDadosMsg>&lt;ConsultarLoteRpsEnvio&gt;&lt;Protocolo&gt;a]]&gt;b &amp;amp; c&lt;"),
                std::string::npos)
          << corpo;
    }
    // The answer starts at its root element in both forms, so the declaration that form A puts in
    // front is gone.
    EXPECT_EQ(resposta.rfind("<ConsultarLoteRpsResposta", 0), 0u) << resposta;
    EXPECT_NE(resposta.find("<Mensagem>Número inválido: Razão &amp; Cia</Mensagem>"), std::string::npos) << resposta;
  }

  // An answer in Windows-1252 is read as well.
  Cenario s(SmarAPD("2.03"));
  // The bytes fa and e1 are ú and á in Windows-1252 and are not valid UTF-8 here, while the
  // declaration added by RespostaFormaA still says UTF-8, so the declaration cannot settle the
  // encoding. In C++ a hex escape runs on over following hex digits; it ends properly here because
  // 'm' and 'l' are none.
  s.Responder(RespostaFormaA(Linha(tmConsultarLote), RespostaComErro("ConsultarLoteRpsResposta", "E10",
                                                                     "N\xfamero inv\xe1lido")));
  s.c.ConsultarLoteRps("PROT1");
  const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
  ASSERT_GE(r.Erros().Count(), 1);
  EXPECT_EQ(r.Erros().Items(0).Descricao, "Número inválido");
}

TEST(SmarAPDABRASF, WritersOfEachVersion) {
  {
    Cenario s(SmarAPD("2.03"));
    // The reference reaches the invoice held by the component, so a later change shows in the next
    // GerarXML without adding the invoice again.
    TNFSe& n = s.NovaNota("10");
    n.Servico.Valores.Aliquota = 0;
    // The country code is filled on purpose of the check below: its element must be missing
    // because the writer drops it, not for lack of data.
    n.Servico.CodigoPais = 1058;
    n.Servico.Valores.ValorTotalTributos = 12.5;
    n.InformacoesComplementares = "Obs";
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    // One string covers three rules: two decimals (12.5 becomes 12.50), the order of the two
    // elements, and a zero rate that 2.03 still writes.
    EXPECT_NE(xml.find("<ValTotTributos>12.50</ValTotTributos><Aliquota>0.00</Aliquota>"), std::string::npos)
        << xml;
    EXPECT_EQ(xml.find("<CodigoPais>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Tomador>"), std::string::npos);
    EXPECT_EQ(xml.find("InformacoesComplementares"), std::string::npos);
    // A zero total removes the element altogether instead of writing 0.00.
    n.Servico.Valores.ValorTotalTributos = 0;
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->GerarXML().find("ValTotTributos"), std::string::npos);
  }
  {
    Cenario s(SmarAPD("2.04"));
    TNFSe& n = s.NovaNota("10");
    n.Servico.CodigoPais = 1058;
    n.Tomador.Endereco.CodigoPais = 1058;
    n.InformacoesComplementares = "Obs";
    n.Servico.Valores.ValorTotalTributos = 3;
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    EXPECT_NE(xml.find("<TomadorServico><IdentificacaoTomador>"), std::string::npos) << xml;
    // The closing bracket matters: without it the search would also match TomadorServico.
    EXPECT_EQ(xml.find("<Tomador>"), std::string::npos);
    EXPECT_EQ(xml.find("<CodigoPais>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<ValTotTributos>3.00</ValTotTributos>"), std::string::npos);
    // The rate comes from the invoice NovaNota fills, since nothing has changed it up to here.
    EXPECT_NE(xml.find("<Aliquota>5.00</Aliquota>"), std::string::npos);
    EXPECT_NE(xml.find("<InformacoesComplementares>Obs</InformacoesComplementares>"), std::string::npos);
    // A zero rate is left out in 2.04.
    n.Servico.Valores.Aliquota = 0;
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->GerarXML().find("<Aliquota>"), std::string::npos);
  }
}

// The lots of both versions, signed with a real certificate, are valid against the
// official schema of their version, and every signature in them verifies.
TEST(SmarAPDABRASF, SignedLotsAreValidAndVerify) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  QV_REQUIRE_SHARED("schemas/abrasf_v2.04/nfse_v2-04.xsd");
  struct Caso {
    const char* Params;
    std::string Versao, Esquema;
    // This counts the signatures expected besides the lot's own. It also picks the answer form
    // further down, which works because the rows with 0 are those of form A.
    size_t AssinaturasRps;
    const char* Referencia;  // of the lot's signature
  };
  // An empty URI makes a signature cover the whole document, while "#" begins a reference to an
  // element's Id. The last pattern stops at "#" because the Id itself is not being checked.
  const std::vector<Caso> casos = {
      {"", "2.03", "schemas/abrasf_v2.03/nfse_v2-03.xsd", 0, "URI=\"\""},
      {"SubVersao:1", "2.04", "schemas/abrasf_v2.04/nfse_v2-04.xsd", 0, "URI=\"\""},
      {"", "2.04", "schemas/abrasf_v2.04/nfse_v2-04.xsd", 2, "URI=\"#"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Versao + " " + k.Params);
    OpcoesCenario o = SmarAPD(k.Versao, k.Params);
    // The verifier recomputes digests and signature values, so this test needs signatures made
    // with an actual key.
    o.CertificadoReal = true;
    Cenario s(o);
    s.NovaNota("1").Tomador.IdentificacaoTomador.CpfCnpj = "44555666000199";
    s.NovaNota("2");
    const std::string erro = RespostaComErro("EnviarLoteRpsResposta", "E160", "Teste");
    s.Responder(k.AssinaturasRps == 0 ? RespostaFormaA(Linha(tmRecepcionar), erro)
                                      : RespostaFormaB(Linha(tmRecepcionar), erro));
    s.c.Emitir("7", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    ASSERT_FALSE(CodigosErro(r).empty());
    // Seeing the queued code first shows that the message got as far as the transport; if another
    // error comes first, its description is printed.
    ASSERT_EQ(CodigosErro(r).front(), "E160") << r.Erros().Items(0).Descricao;
    const std::string& lote = r.ArquivoEnvio;

    const std::string arquivo = (s.dir / "lote.xml").string();
    testsupport::WriteFile(arquivo, lote);
    std::string out;
    EXPECT_EQ(testsupport::ValidarComoXmllint(testsupport::SharedDir() / k.Esquema, arquivo, &out), 0) << out << "\n" << lote;

    size_t assinaturas = 0;
    // The blank after the name keeps SignatureValue and SignatureMethod from being counted.
    for (size_t p = lote.find("<Signature "); p != std::string::npos; p = lote.find("<Signature ", p + 1))
      ++assinaturas;
    // The lot adds one signature to those of the RPS: 0 + 1 for form A, 2 + 1 when both RPS are
    // signed.
    ASSERT_EQ(assinaturas, k.AssinaturasRps + 1) << lote;
    // The lot's signature closes the message, so the last one found is the one whose Reference is
    // examined.
    const size_t ultima = lote.rfind("<Signature ");
    EXPECT_NE(lote.find(std::string("<Reference ") + k.Referencia, ultima), std::string::npos) << lote.substr(ultima);

    // No DTD declares these attributes as identifiers, so xmlsec1 has to be told which elements
    // carry an Id; without this a "#" reference could not be resolved.
    const std::string ids = " --id-attr:Id '" + kNameSpaceABRASF + ":InfDeclaracaoPrestacaoServico' --id-attr:Id '" +
                            kNameSpaceABRASF + ":LoteRps'";
    // XPath positions start at 1. One run of xmlsec1 checks one signature node, so each is
    // selected by its position.
    for (size_t i = 1; i <= assinaturas; ++i) {
      const std::string xpath = "(//*[local-name()='Signature'])[" + std::to_string(i) + "]";
      // With --insecure the certificate itself is not verified; a zero exit status speaks for the
      // digests and the signature value.
      EXPECT_EQ(testsupport::RunCommand("xmlsec1 --verify --insecure" + ids + " --node-xpath \"" + xpath + "\" '" +
                                            arquivo + "' 2>&1",
                                        &out),
                0)
          << xpath << "\n" << out;
    }
    // Each signed RPS verifies as saved, on its own.
    for (int i = 0; i < s.c.NotasFiscais().Count(); ++i) {
      const std::string& rps = s.c.NotasFiscais().Items(i)->XmlRps;
      // Where just the lot is signed, the saved RPS has no signature to verify.
      if (rps.find("<Signature ") == std::string::npos) continue;
      const std::string arqRps = (s.dir / ("rps" + std::to_string(i) + ".xml")).string();
      testsupport::WriteFile(arqRps, rps);
      EXPECT_EQ(testsupport::RunCommand("xmlsec1 --verify --insecure" + ids + " '" + arqRps + "' 2>&1", &out), 0)
          << out;
    }
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {

// In 2.03 the RPS of a single issue is signed as a whole document: the RPS saved
// verifies on its own, and the message holding it is valid against the 2.03 schema.
TEST(SmarAPDABRASF, SignedRpsOfASingleIssueVerifies) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  QV_REQUIRE_SHARED("schemas/abrasf_v2.03/nfse_v2-03.xsd");
  OpcoesCenario o = SmarAPD("2.03");
  o.CertificadoReal = true;
  Cenario s(o);
  s.NovaNota("1");
  // GerarNfse in 2.03 is a form A call, so its answer is queued in that form.
  s.Responder(RespostaFormaA(Linha(tmGerar), RespostaComErro("GerarNfseResposta", "E160", "Teste")));
  s.c.Emitir("7", meUnitario, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  ASSERT_FALSE(CodigosErro(r).empty());
  ASSERT_EQ(CodigosErro(r).front(), "E160") << r.Erros().Items(0).Descricao;

  const std::string& rps = s.c.NotasFiscais().Items(0)->XmlRps;
  // The empty URI binds the signature to the document the RPS stands in, which is why the RPS is
  // verified as a file of its own and not inside the message.
  EXPECT_NE(rps.find("<Reference URI=\"\">"), std::string::npos) << rps;
  const std::string arqRps = (s.dir / "rps.xml").string();
  testsupport::WriteFile(arqRps, rps);
  std::string out;
  // No Id attribute has to be announced here, as the Reference names none.
  EXPECT_EQ(testsupport::RunCommand("xmlsec1 --verify --insecure '" + arqRps + "' 2>&1", &out), 0) << out;

  const std::string arquivo = (s.dir / "gerar.xml").string();
  testsupport::WriteFile(arquivo, r.ArquivoEnvio);
  // The schema check takes the complete message, so it also covers the place of the signed RPS
  // within it.
  EXPECT_EQ(
      testsupport::ValidarComoXmllint(testsupport::SharedDir() / "schemas/abrasf_v2.03/nfse_v2-03.xsd", arquivo, &out),
      0)
      << out << "\n" << r.ArquivoEnvio;
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
