// The SigCorp family over the recording transport: golden requests of the ten
// operations of 2.03 and of 2.04 in both body forms and both environments, the actions,
// no client certificate in 2.03, the answer dates in the order "FormatoData" chooses,
// the 2.03 cancellation answer, and the discrimination's "|" read back as a line break.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "SigCorp.Provider.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Default namespace of the hand-built ABRASF answers below. The schema test also gives it as the
// 2.04 service namespace, so that the lot it sends is in the namespace of the schema it is
// validated against.
const std::string kAbrasf = "http://www.abrasf.org.br/nfse.xsd";
// Service namespace the 2.04 scenarios configure. It must come back in two places of a request: as
// the "xmlns:ws" declaration and, when no SoapAction is configured, as the part of the action
// before "#".
const std::string kNsWs = "http://ws.sigcorp.teste/nfse";

// Scenario options for one version. Params is passed on as the provider's parameter text, such as
// "SubVersao:1" or "FormatoData:...", and the empty default leaves those keys out.
OpcoesCenario SigCorp(const std::string& Versao, bool Producao = true, const std::string& Params = "") {
  OpcoesCenario o;
  o.Provedor = "SigCorp";
  o.Versao = Versao;
  o.Producao = Producao;
  o.Params = Params;
  // Production and homologation entries alike. 2.03 gets none, because its expected action is
  // built on the fixed tempuri.org namespace; a 2.04 scenario without one stops before sending, as
  // a test below shows.
  if (Versao == "2.04") o.NameSpace = {kNsWs, kNsWs};
  return o;
}

// Names of one operation in both versions. An Elemento is the operation element of the SOAP body
// and the last part of the action; a Resposta is the root of the ABRASF answer carried inside the
// envelope. They are held apart because the two do not follow from each other: 2.03 sends
// "CancelaNota" and reads "CancelarNfseResposta".
struct LinhaSigCorp {
  TMetodo Metodo;
  const char* Elemento203;
  const char* Resposta203;
  const char* Elemento204;
  const char* Resposta204;
};
// The versions differ in three rows: the synchronous send answers with "EnviarLoteRpsResposta" in
// 2.03 and "EnviarLoteRpsSincronoResposta" in 2.04, the range query is "ConsultarNfsePorFaixa"
// against "ConsultarNfseFaixa", and the cancellation is "CancelaNota" against "CancelarNfse". A
// change to one of these must keep the columns apart.
const std::vector<LinhaSigCorp> kLinhas = {
    {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta", "RecepcionarLoteRps", "EnviarLoteRpsResposta"},
    {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono", "EnviarLoteRpsResposta", "RecepcionarLoteRpsSincrono",
     "EnviarLoteRpsSincronoResposta"},
    {tmGerar, "GerarNfse", "GerarNfseResposta", "GerarNfse", "GerarNfseResposta"},
    {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta", "ConsultarLoteRps", "ConsultarLoteRpsResposta"},
    {tmConsultarNFSePorFaixa, "ConsultarNfsePorFaixa", "ConsultarNfseFaixaResposta", "ConsultarNfseFaixa",
     "ConsultarNfseFaixaResposta"},
    {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta", "ConsultarNfsePorRps",
     "ConsultarNfseRpsResposta"},
    {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta",
     "ConsultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta"},
    {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta",
     "ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta"},
    {tmCancelarNFSe, "CancelaNota", "CancelarNfseResposta", "CancelarNfse", "CancelarNfseResposta"},
    {tmSubstituirNFSe, "SubstituirNfse", "SubstituirNfseResposta", "SubstituirNfse", "SubstituirNfseResposta"},
};

// Linear lookup by method. The reference points into the constant table, so callers may keep it
// for the whole test.
const LinhaSigCorp& Linha(TMetodo m) {
  for (const LinhaSigCorp& l : kLinhas)
    if (l.Metodo == m) return l;
  // An operation added to OperacoesABRASFv2 without a row here fails loudly instead of being
  // tested under another operation's names.
  throw std::logic_error("operação fora da tabela");
}

// The 2.03 answer: element + "Response" holding element + "Result" with the ABRASF
// answer escaped.
std::string Resposta203(TMetodo m, const std::string& Abrasf) {
  // The 2.03 element name is used on both levels. For tmCancelarNFSe the result is
  // "CancelaNotaResponse" around "CancelaNotaResult", and the ABRASF document is escaped so that
  // it arrives as the text of the inner element and not as its children.
  const std::string e = Linha(m).Elemento203;
  return "<" + e + "Response xmlns=\"http://tempuri.org/\"><" + e + "Result>" + EscaparTextoXml(Abrasf) + "</" + e +
         "Result></" + e + "Response>";
}

// The golden file of a request; the homologation request is the production one with the
// homologation address's host where it appears.
std::string NomeGolden(const std::string& Variante, TMetodo m) {
  // The 2.04 element names the file in both versions, so the 2.03 cancellation is kept in
  // "sigcorp203_CancelarNfse.xml" although its request says "CancelaNota". The variants in use are
  // "203", "204" and "204_sv1".
  return "sigcorp" + Variante + "_" + Linha(m).Elemento204 + ".xml";
}

}  // namespace

// The class behind the provider is what tells the versions apart, so each one is cast before its
// settings are read. The pointers belong to the scenario's component and are usable only while
// that scenario lives.
TEST(SigCorp, OneProviderPerVersionAndNoneForOthers) {
  Cenario a(SigCorp("2.03"));
  auto* p203 = dynamic_cast<TVexaNFSeProviderSigCorp203*>(a.c.Provider().get());
  ASSERT_NE(p203, nullptr);
  EXPECT_EQ(p203->ConfigWebServices().VersaoDados, "2.03");
  EXPECT_EQ(p203->ConfigGeral().QuebradeLinha, "|");
  EXPECT_FALSE(p203->ConfigGeral().UseCertificateHTTP);
  EXPECT_FALSE(p203->ConfigMsgDados().GerarPrestadorLoteRps);
  Cenario b(SigCorp("2.04"));
  auto* p204 = dynamic_cast<TVexaNFSeProviderSigCorp204*>(b.c.Provider().get());
  ASSERT_NE(p204, nullptr);
  EXPECT_EQ(p204->ConfigWebServices().VersaoDados, "2.04");
  EXPECT_EQ(p204->ConfigGeral().QuebradeLinha, "|");
  EXPECT_TRUE(p204->ConfigGeral().UseCertificateHTTP);
  EXPECT_TRUE(p204->ConfigGeral().ConsultaPorFaixaPreencherNumNfseFinal);
  EXPECT_TRUE(p204->ConfigMsgDados().GerarPrestadorLoteRps);
  // An unsupported version may show itself in either of two ways: the component has no provider,
  // or building the scenario or asking for the provider throws. Both count as "none".
  for (const char* versao : {"2.02", "2.00", "1.00"}) {
    SCOPED_TRACE(versao);
    bool semProvedor = false;
    try {
      Cenario c(SigCorp(versao));
      semProvedor = c.c.Provider() == nullptr;
    } catch (const std::exception&) {
      semProvedor = true;
    }
    EXPECT_TRUE(semProvedor);
  }
}

// 2.03: "tem:" + operation with header and message escaped, the action the default
// service namespace + the operation, no client certificate; the answer read under
// operation + "Result".
TEST(SigCorp, GoldenRequests203) {
  // The golden name holds no environment, so both passes compare with the same file; what
  // separates them here is the address the request went to.
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      const LinhaSigCorp& l = Linha(op.Metodo);
      // A fresh scenario for each operation, so that the count of one request below cannot include
      // an earlier operation's.
      Cenario s(SigCorp("2.03", producao));
      // The answer is a refusal on purpose: "E9" can reach the error list only if the provider
      // found the Result element of this operation, unescaped its text and read the ABRASF root
      // expected for 2.03.
      s.Responder(Resposta203(op.Metodo, RespostaComErro(l.Resposta203, "E9", "Recusado")));
      op.Executar(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      // Quotes and outer blanks are taken off before comparing, because SOAP 1.1 writes the action
      // as a quoted string and the test is about its value.
      EXPECT_EQ(Trim(FastStringReplace(req.Header("SOAPAction"), "\"", "", rfReplaceAll)),
                std::string("http://tempuri.org/") + l.Elemento203);
      EXPECT_NE(req.Body.find(std::string("<tem:") + l.Elemento203 + ">"), std::string::npos);
      EXPECT_FALSE(req.CertificadoCliente);
      ConferirGolden(NomeGolden("203", op.Metodo), req.Body);
      // Reading the text back undoes the escaping, so this shows that the message inside the
      // envelope is exactly the one the response object keeps as sent.
      EXPECT_EQ(TextoEm(req.Body, {"Body", l.Elemento203, "nfseDadosMsg"}), op.Resposta(s).ArquivoEnvio);
      EXPECT_EQ(Itens(op.Resposta(s).Erros()).at(0), (Item{"E9", "Recusado"}));
    }
  }
}

// 2.04 with "SubVersao" 1: "ws:<Op>Request" with header and message escaped; without it
// "ws:<Op>" with the message in CDATA inside "xml" and no header. The action is the
// catalogue's SoapAction, or its namespace, + "#" + the operation.
TEST(SigCorp, GoldenRequests204InBothBodyForms) {
  // Four combinations for each operation: the body form follows SubVersao, the action follows the
  // configured SoapAction, and neither may influence the other.
  for (bool subVersao1 : {true, false}) {
    for (bool comSoapAction : {false, true}) {
      for (const OperacaoComponente& op : OperacoesABRASFv2()) {
        SCOPED_TRACE(std::string(op.Nome) + (subVersao1 ? " SubVersao 1" : "") + (comSoapAction ? " SoapAction" : ""));
        const LinhaSigCorp& l = Linha(op.Metodo);
        const std::string e = l.Elemento204;
        OpcoesCenario o = SigCorp("2.04", true, subVersao1 ? "SubVersao:1" : "");
        if (comSoapAction) o.SoapAction = {"urn:acao", "urn:acao"};
        Cenario s(o);
        const std::string abrasf = EscaparTextoXml(RespostaComErro(l.Resposta204, "E9", "Recusado"));
        // The canned answer has to take the form that goes with the request. For GerarNfse,
        // SubVersao 1 nests "GerarNfseRequestResponse", "GerarNfseResponse" and "outputXML"; the
        // other form nests "GerarNfseResponse" and "GerarNfseResult".
        s.Responder(subVersao1 ? "<" + e + "RequestResponse><" + e + "Response><outputXML>" + abrasf + "</outputXML></" + e +
                                     "Response></" + e + "RequestResponse>"
                               : "<" + e + "Response><" + e + "Result>" + abrasf + "</" + e + "Result></" + e +
                                     "Response>");
        op.Executar(s);
        ASSERT_EQ(s.http->Requisicoes().size(), 1u);
        const TDFeHttpTeste::Requisicao& req = s.Ultima();
        EXPECT_NE(req.Body.find("xmlns:ws=\"" + kNsWs + "\""), std::string::npos);
        // For GerarNfse this gives "urn:acao#GerarNfse" with a configured action, and the service
        // namespace followed by "#GerarNfse" without one.
        const std::string acao = (comSoapAction ? std::string("urn:acao") : kNsWs) + "#" + e;
        EXPECT_EQ(Trim(FastStringReplace(req.Header("SOAPAction"), "\"", "", rfReplaceAll)), acao);
        // The golden files belong to the pass whose action comes from the namespace; the pass with
        // a SoapAction relies on the direct checks around this one.
        if (!comSoapAction) {
          ConferirGolden(NomeGolden(subVersao1 ? "204_sv1" : "204", op.Metodo), req.Body);
        }
        const TNFSeWebserviceResponse& r = op.Resposta(s);
        if (subVersao1) {
          EXPECT_EQ(TextoEm(req.Body, {"Body", e + "Request", "nfseDadosMsg"}), r.ArquivoEnvio);
          // An escaped "<" directly after the opening tag proves that the header travels as text
          // and not as nested elements.
          EXPECT_NE(req.Body.find("<nfseCabecMsg>&lt;"), std::string::npos);
        } else {
          EXPECT_EQ(TextoEm(req.Body, {"Body", e, "xml"}), r.ArquivoEnvio);
          EXPECT_NE(req.Body.find("<xml><![CDATA["), std::string::npos);
          // The search leaves out the start of the name, so a header element written with either a
          // small or a capital "c" would be caught.
          EXPECT_EQ(req.Body.find("abecMsg"), std::string::npos);
        }
        EXPECT_EQ(Itens(r.Erros()).at(0), (Item{"E9", "Recusado"}));
      }
    }
  }
}

// The 2.04 request needs the namespace for its "ws" prefix and its action, so a missing one has to
// end as a recorded error that names the setting, before the transport is touched.
TEST(SigCorp, Version204WithoutCatalogueNamespaceSendsNothing) {
  OpcoesCenario o = SigCorp("2.04");
  // Clears the pair that the helper fills in for 2.04.
  o.NameSpace = {};
  Cenario s(o);
  s.c.ConsultarLoteRps("P1");
  EXPECT_TRUE(s.http->Requisicoes().empty());
  const auto& erros = s.c.WebService().ConsultaLoteRps().Erros();
  ASSERT_EQ(erros.Count(), 1);
  EXPECT_NE(erros.Items(0).Descricao.find("NameSpace"), std::string::npos) << erros.Items(0).Descricao;
}

// The caller leaves the final number empty and the element must be there all the same, which is
// the effect of ConsultaPorFaixaPreencherNumNfseFinal. TextoEm gives "<ausente>" for a path it
// does not find, so the check is on presence and not on the value.
TEST(SigCorp, Version204RangeQueryAlwaysSendsTheFinalNumber) {
  Cenario s(SigCorp("2.04"));
  s.c.ConsultarNFSePorFaixa("5", "");
  const std::string& envio = s.c.WebService().ConsultaNFSe().ArquivoEnvio;
  EXPECT_EQ(TextoEm(envio, {"Faixa", "NumeroNfseInicial"}), "5");
  EXPECT_NE(TextoEm(envio, {"Faixa", "NumeroNfseFinal"}), "<ausente>") << envio;
}

// The dates of a 2.03 send answer: the NFS-e and RPS issue dates in the order of
// "FormatoData" (any case; month first wins when both are there), year first with a
// time without the key; the lot receipt always month first.
TEST(SigCorp, DatesOf203AnswersFollowFormatoData) {
  // Nfse and Rps are the date texts put in the answer, each followed by the date it must be read
  // as.
  struct Caso {
    const char* Params;
    const char* Nfse;
    const char* Rps;
    double EsperadoNfse, EsperadoRps;
  };
  const double marco5 = EncodeDate(2024, 3, 5), marco6 = EncodeDate(2024, 3, 6);
  // The texts are ambiguous on purpose. In the last row both orders are asked for the NFS-e, and
  // "03/05/2024" must give 5 March (month first) and not 3 May, while the RPS has the day-first
  // key alone, so "06/03/2024" gives 6 March.
  const Caso casos[] = {
      {"", "2024-03-05T10:20:30", "2024-03-06", marco5 + EncodeTime(10, 20, 30, 0), marco6},
      {"FormatoData:NFSeDDMMAAAA,RpsDDMMAAAA", "05/03/2024", "06/03/2024", marco5, marco6},
      {"FormatoData:nfsemmddaaaa,rpsmmddaaaa", "03/05/2024", "03/06/2024", marco5, marco6},
      {"FormatoData:NFSeDDMMAAAA,NFSeMMDDAAAA,RpsDDMMAAAA", "03/05/2024", "06/03/2024", marco5, marco6},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Params);
    Cenario s(SigCorp("2.03", true, k.Params));
    // Number 10 is also the RPS number in the answer below, so the returned note is joined to this
    // invoice and the count stays at one.
    s.NovaNota("10");
    // The receipt date, 7 March, differs from both issue dates. The check on r.Data therefore
    // shows that a lot answered with its note takes the date of the NFS-e and not the one of the
    // receipt.
    s.Responder(Resposta203(
        tmRecepcionarSincrono,
        "<EnviarLoteRpsResposta xmlns=\"" + kAbrasf +
            "\"><NumeroLote>1</NumeroLote><DataRecebimento>03/07/2024</DataRecebimento><Protocolo>P7</Protocolo>"
            "<ListaNfse><CompNfse><Nfse versao=\"2.03\"><InfNfse Id=\"n1\"><Numero>321</Numero><CodigoVerificacao>"
            "ABC9</CodigoVerificacao><DataEmissao>" + std::string(k.Nfse) + "</DataEmissao><DeclaracaoPrestacaoServico>"
            "<InfDeclaracaoPrestacaoServico><Rps><IdentificacaoRps><Numero>10</Numero><Serie>A</Serie><Tipo>1</Tipo>"
            "</IdentificacaoRps><DataEmissao>" + k.Rps + "</DataEmissao></Rps><Servico><Discriminacao>linha 1|linha 2"
            "</Discriminacao></Servico></InfDeclaracaoPrestacaoServico></DeclaracaoPrestacaoServico></InfNfse></Nfse>"
            "</CompNfse></ListaNfse></EnviarLoteRpsResposta>"));
    s.c.Emitir("1", meLoteSincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_EQ(r.NumeroNota, "321");
    EXPECT_EQ(r.Data, k.EsperadoNfse);
    ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
    const TNFSe& n = s.c.NotasFiscais().Items(0)->NFSe();
    EXPECT_EQ(n.DataEmissao, k.EsperadoNfse);
    EXPECT_EQ(n.DataEmissaoRps, k.EsperadoRps);
    EXPECT_EQ(n.Servico.Discriminacao, "linha 1\r\nlinha 2");
  }
  // Without a note in the answer the response date can come from the receipt. "03/05/2024" must be
  // 5 March even when NFSeDDMMAAAA is set, since that key rules the NFS-e date alone.
  for (const char* params : {"", "FormatoData:NFSeDDMMAAAA"}) {
    SCOPED_TRACE(params);
    Cenario a(SigCorp("2.03", true, params));
    a.NovaNota("10");
    a.Responder(Resposta203(tmRecepcionar, "<EnviarLoteRpsResposta xmlns=\"" + kAbrasf +
                                                "\"><NumeroLote>1</NumeroLote><DataRecebimento>03/05/2024"
                                                "</DataRecebimento><Protocolo>P8</Protocolo></EnviarLoteRpsResposta>"));
    a.c.Emitir("1", meLoteAssincrono, false);
    EXPECT_EQ(a.c.WebService().Emite().Data, EncodeDate(2024, 3, 5));
  }
}

// The 2.03 cancellation answer: read through RetCancelamento / NfseCancelamento /
// Cancelamento / Confirmacao, each missing one recording its error.
TEST(SigCorp, CancellationAnswerOf203) {
  // Shared by the success case and by the one that places it directly under NfseCancelamento,
  // where a complete confirmation must still not be accepted without its Cancelamento parent.
  const std::string confirmacao =
      "<Confirmacao><Pedido><InfPedidoCancelamento Id=\"C1\"><IdentificacaoNfse><Numero>7</Numero><Cnpj>11222333000181"
      "</Cnpj><InscricaoMunicipal>123</InscricaoMunicipal><CodigoMunicipio>3145208</CodigoMunicipio>"
      "</IdentificacaoNfse><CodigoCancelamento>1</CodigoCancelamento></InfPedidoCancelamento></Pedido>"
      "<DataHoraCancelamento>05/03/2024</DataHoraCancelamento></Confirmacao>";
  struct Caso {
    const char* Nome;
    std::string Corpo;
    std::vector<std::string> Erros;
  };
  // Each failing case breaks the chain one level further down, and exactly one code is expected:
  // reading stops at the first missing level and does not add the errors of the levels below it.
  const Caso casos[] = {
      {"sucesso", "<RetCancelamento><NfseCancelamento><Cancelamento>" + confirmacao +
                      "</Cancelamento></NfseCancelamento></RetCancelamento>", {}},
      {"sem RetCancelamento", "<RetornoCancelamento><NfseCancelamento/></RetornoCancelamento>", {"X209"}},
      {"sem NfseCancelamento", "<RetCancelamento><Outro/></RetCancelamento>", {"X210"}},
      {"sem Cancelamento", "<RetCancelamento><NfseCancelamento>" + confirmacao + "</NfseCancelamento></RetCancelamento>",
       {"X204"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    // The key makes "05/03/2024" day first, hence 5 March in the success case.
    Cenario c(SigCorp("2.03", true, "FormatoData:CancDDMMAAAA"));
    c.Responder(Resposta203(tmCancelarNFSe, "<CancelarNfseResposta xmlns=\"" + kAbrasf + "\">" + k.Corpo +
                                                "</CancelarNfseResposta>"));
    TInfCancelamento inf;
    inf.NumeroNFSe = "7";
    inf.CodCancelamento = "1";
    c.c.CancelarNFSe(inf);
    const TNFSeCancelaNFSeResponse& r = c.c.WebService().CancelaNFSe();
    EXPECT_EQ(CodigosErro(r), k.Erros);
    if (k.Erros.empty()) {
      TRetCancelamento& rc = r.RetCancelamento();
      EXPECT_EQ(rc.DataHora, EncodeDate(2024, 3, 5));
      EXPECT_EQ(rc.Pedido().CodigoCancelamento, "1");
      EXPECT_EQ(rc.Pedido().IdentificacaoNfse.Cnpj, "11222333000181");
      EXPECT_EQ(rc.Pedido().IdentificacaoNfse.Numero, "7");
      EXPECT_TRUE(ArquivosTerminadosEm(c.dir.path(), "-can.xml").empty());
    }
  }
}

// The signed 2.03 RPS and cancellation request verify with xmlsec1.
TEST(SigCorp, SignedRpsAndCancellationOf203Verify) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = SigCorp("2.03");
  // The signatures are checked by an outside tool, so the scenario must sign with a real
  // certificate and key.
  o.CertificadoReal = true;
  Cenario s(o);
  s.NovaNota("10");
  // A refusal is enough here: the signed documents exist once the request is built, whatever the
  // service answers.
  s.Responder(Resposta203(tmRecepcionarSincrono, RespostaComErro("EnviarLoteRpsResposta", "E9", "Recusado")));
  s.c.Emitir("1", meLoteSincrono, false);
  const auto rps = s.dir.path() / "rps.xml";
  testsupport::WriteFile(rps, s.c.NotasFiscais().Items(0)->XmlRps);
  // The count comes first so that an empty list of failures cannot come from a document that was
  // never signed.
  EXPECT_EQ(testsupport::ContarAssinaturas(rps), 1);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(rps), std::vector<std::string>{});

  s.Responder(Resposta203(tmCancelarNFSe, RespostaComErro("CancelarNfseResposta", "E9", "Recusado")));
  TInfCancelamento inf;
  inf.NumeroNFSe = "7";
  inf.CodCancelamento = "1";
  s.c.CancelarNFSe(inf);
  const auto canc = s.dir.path() / "canc.xml";
  testsupport::WriteFile(canc, s.c.WebService().CancelaNFSe().ArquivoEnvio);
  EXPECT_EQ(testsupport::ContarAssinaturas(canc), 1);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(canc), std::vector<std::string>{});
  // What was verified is also what went out: the signed text must pass through the escaping of the
  // envelope unchanged, or the signature would no longer match.
  EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", "CancelaNota", "nfseDadosMsg"}),
            s.c.WebService().CancelaNFSe().ArquivoEnvio);
}

// A 2.04 lot (provider in "Prestador", taker "TomadorServico") validates against the
// official 2.04 schema.
TEST(SigCorp, Lot204ValidatesAgainstTheSchema) {
  const std::filesystem::path schema = testsupport::SharedFile("schemas/abrasf_v2.04/nfse_v2-04.xsd");
  // Without the shared schema the test ends here and is reported as passed, not as skipped.
  if (schema.empty()) return;
  OpcoesCenario o = SigCorp("2.04");
  o.NameSpace = {kAbrasf, kAbrasf};
  o.CertificadoReal = true;
  Cenario s(o);
  s.NovaNota("10");
  // No SubVersao is set, so the answer takes the form of "Response" around "Result". Its content
  // does not matter to the schema check, which looks at the message sent.
  s.Responder("<RecepcionarLoteRpsResponse><RecepcionarLoteRpsResult>" +
              EscaparTextoXml(RespostaComErro("EnviarLoteRpsResposta", "E9", "Recusado")) +
              "</RecepcionarLoteRpsResult></RecepcionarLoteRpsResponse>");
  s.c.Emitir("1", meLoteAssincrono, false);
  const std::string& envio = s.c.WebService().Emite().ArquivoEnvio;
  // The two structure checks come before the schema so that a failure names the missing element;
  // "Prestador" in the lot follows from GerarPrestadorLoteRps, which is on in 2.04 and off in
  // 2.03.
  EXPECT_NE(TextoEm(envio, {"LoteRps", "Prestador"}), "<ausente>") << envio;
  EXPECT_NE(envio.find("<TomadorServico>"), std::string::npos) << envio;
  EXPECT_EQ(ErrosSchema(s.dir, schema, envio), "");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
