// The Sigep family: the five operations' requests with "credenciais" first, the query
// by RPS without series, the cancellation's own elements, the credential checks, the
// operations it lacks, the code conversions, the signatures of the sent lot and
// cancellation, and the schema step over the final request.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "CredenciaisTesteSupport.hpp"
#include "FamiliasTesteSupport.hpp"
#include "Sigep.Provider.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Exercises the Sigep provider through a scenario whose HTTP layer records requests and hands back
// prepared answers. Tests take their options from Sigep(), may alter fields, build a Cenario from
// them and run an operation, usually after Responder has set the answer. They then read the
// recorded request, or the response object that the component filled in. Provedor reaches the
// concrete provider for its settings and conversions, while the shared fragments and Cancelamento
// keep the expected messages in step with the data sent.
constexpr const char* kNS = "http://www.abrasf.org.br/nfse.xsd";
// The two addresses differ so that the namespace bound to "ws" on the envelope shows which
// environment a request was built for. Sigep() passes them as production first, homologation
// second.
constexpr const char* kWSPro = "http://sigep.cidade.teste/ws";
constexpr const char* kWSHom = "http://sigep-hom.cidade.teste/ws";
// Compared as plain text, so child order and spacing count. Sigep() sets no login fields, so these
// values have to match the ones a scenario holds by default; tests that set their own values
// compare the elements one by one instead.
constexpr const char* kCredenciais =
    "<credenciais><usuario>usuario</usuario><senha>senha</senha><chavePrivada>chave-acesso</chavePrivada></"
    "credenciais>";

// Base options for the tests here. Fields are changed on the returned object before the Cenario is
// built from it, as with Versao or WSUser; the provider's own settings are changed later, through
// Provedor.
OpcoesCenario Sigep(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "Sigep";
  o.Versao = "2.00";
  o.Producao = Producao;
  o.NameSpace = {kWSPro, kWSHom};
  return o;
}

// Casts the pointer and throws when the result is null, so a wrong or absent provider ends the
// test with a clear message. The reference does not own the provider, so the scenario must outlive
// it.
TVexaNFSeProviderSigep200& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderSigep200*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor Sigep");
  return *p;
}

// Fills in both the reason and the verification code, which this family's settings ask for. The
// "&" in the reason has to reach the request as "&amp;". CodMunicipio is set too, but the expected
// cancellation has no element for it.
TInfCancelamento Cancelamento() {
  TInfCancelamento inf;
  inf.NumeroNFSe = "7";
  inf.CodCancelamento = "1";
  inf.CodMunicipio = kMunicipioTeste;
  inf.MotCancelamento = "Erro & digitacao";
  inf.CodVerificacao = "AB12";
  return inf;
}

// Issuer data used at two depths: inside "Prestador" in the queries, and directly after "Numero"
// in the cancellation's "IdentificacaoNfse", where no "Prestador" element wraps it.
const std::string kPrestador =
    "<CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj><InscricaoMunicipal>12345</InscricaoMunicipal>";

// Asks for a neighbouring version first, then reads the settings of 2.00. The other tests depend
// on several of these values, such as the two required logins and the list of available services.
TEST(Sigep, FactoryForVersion200AndSettings) {
  {
    // The cast gives null both when no provider is created and when one of another class is, so
    // the check holds in either case: 2.02 must not give the 2.00 class.
    OpcoesCenario o = Sigep();
    o.Versao = "2.02";
    Cenario s(o);
    EXPECT_EQ(dynamic_cast<TVexaNFSeProviderSigep200*>(s.c.Provider().get()), nullptr);
  }
  Cenario s(Sigep());
  TVexaNFSeProviderSigep200& p = Provedor(s);
  const TConfigGeral& g = p.GetConfigGeral();
  EXPECT_EQ(g.Identificador, "");
  EXPECT_FALSE(g.ConsultaNFSe);
  EXPECT_TRUE(g.CancPreencherMotivo);
  EXPECT_TRUE(g.CancPreencherCodVerificacao);
  EXPECT_TRUE(g.Autenticacao().RequerLogin && g.Autenticacao().RequerChaveAcesso);
  const TVexaNFSeXServicosDispobilizados& sd = g.ServicosDisponibilizados();
  EXPECT_TRUE(sd.EnviarLoteSincrono && sd.EnviarUnitario && sd.ConsultarLote && sd.ConsultarRps && sd.CancelarNfse);
  // Joined with "||" under EXPECT_FALSE, so a single one of these services being switched on fails
  // the check.
  EXPECT_FALSE(sd.EnviarLoteAssincrono || sd.ConsultarFaixaNfse || sd.ConsultarServicoPrestado ||
               sd.ConsultarServicoTomado || sd.SubstituirNfse);
  EXPECT_EQ(p.ConfigWebServices().VersaoDados, "1.01");
  EXPECT_EQ(p.ConfigWebServices().VersaoAtrib, "1.01");
  // With no URI the signature refers to the whole document instead of an identified element, which
  // decides what can be verified in SignedLotAndCancellationVerifyAsSent.
  EXPECT_FALSE(p.ConfigAssinar().IncluirURI);
  // The range query and the substitution carry this marker instead of a schema name. Both are also
  // listed as unavailable above, and OperationsItLacksSendNothing expects them to end in X001 once
  // the schema step is on.
  EXPECT_EQ(p.ConfigSchemas().ConsultarNFSePorFaixa, "***");
  EXPECT_EQ(p.ConfigSchemas().SubstituirNFSe, "***");
}

// Runs the tables in both directions, so a code added to one converter but not to its inverse is
// noticed.
TEST(Sigep, Converters) {
  Cenario s(Sigep());
  TVexaNFSeProviderSigep200& p = Provedor(s);
  // The empty text is a valid code here: trNone becomes "" and "" converts back to trNone with ok
  // true, so it is not treated as a failed conversion.
  const std::pair<TTipoRPS, const char*> tipos[] = {
      {trRPS, "R1"}, {trNFConjugada, "R2"}, {trCupom, "R3"}, {trNone, ""}};
  for (const auto& [v, t] : tipos) {
    EXPECT_EQ(p.TipoRPSToStr(v), t);
    // Starts false so that the converter itself has to report success.
    bool ok = false;
    EXPECT_EQ(p.StrToTipoRPS(ok, t), v) << t;
    EXPECT_TRUE(ok);
  }
  const std::pair<TStatusRPS, const char*> status[] = {{srNormal, "CO"}, {srCancelado, "CA"}};
  for (const auto& [v, t] : status) {
    EXPECT_EQ(p.StatusRPSToStr(v), t);
    bool ok = false;
    EXPECT_EQ(p.StrToStatusRPS(ok, t), v) << t;
    EXPECT_TRUE(ok);
  }
  // Starts true this time, so the converter has to clear it. The bare digit "1" is refused for
  // both types, as this family's codes are "R1" to "R3", "CO" and "CA".
  bool ok = true;
  p.StrToTipoRPS(ok, "1");
  EXPECT_FALSE(ok);
  ok = true;
  p.StrToStatusRPS(ok, "1");
  EXPECT_FALSE(ok);
}

TEST(Sigep, RequestOfEveryOperationInBothEnvironments) {
  // Begins with a space so that it can follow an element name directly, as in
  // "<ConsultarLoteRpsEnvio" + ns + ">".
  const std::string ns = std::string(" xmlns=\"") + kNS + "\"";
  // Operacao is the element name after the "ws:" prefix. Interno serves twice: as the element that
  // wraps the escaped message and as the root of the message itself.
  struct Caso {
    const char* Nome;
    const char* Operacao;
    const char* Interno;
    std::function<void(Cenario&)> Executar;
    std::string Mensagem;  // without signatures; empty: checked elsewhere
  };
  // The query by RPS passes series "A", yet its expected message goes from "Numero" straight to
  // "Tipo". The cancellation's message repeats the namespace on "InfPedidoCancelamento", and the
  // comparison needs both declarations.
  const std::vector<Caso> casos = {
      {"lote sincrono", "enviarLoteRpsSincrono", "EnviarLoteRpsSincronoEnvio",
       [](Cenario& s) {
         s.NovaNota();
         s.c.Emitir("1", meLoteSincrono, false);
       },
       ""},
      {"unitario", "gerarNfse", "GerarNfseEnvio",
       [](Cenario& s) {
         s.NovaNota();
         s.c.Emitir("1", meUnitario, false);
       },
       ""},
      {"consulta lote", "consultarLoteRps", "ConsultarLoteRpsEnvio", [](Cenario& s) { s.c.ConsultarLoteRps("PROT1"); },
       "<ConsultarLoteRpsEnvio" + ns + ">" + kCredenciais + "<Prestador>" + kPrestador +
           "</Prestador><Protocolo>PROT1</Protocolo></ConsultarLoteRpsEnvio>"},
      {"consulta por rps", "consultarNfseRps", "ConsultarNfseRpsEnvio",
       [](Cenario& s) { s.c.ConsultarNFSePorRps("10", "A", Provedor(s).TipoRPSToStr(trRPS)); },
       "<ConsultarNfseRpsEnvio" + ns + ">" + kCredenciais +
           "<IdentificacaoRps><Numero>10</Numero><Tipo>R1</Tipo></IdentificacaoRps><Prestador>" + kPrestador +
           "</Prestador></ConsultarNfseRpsEnvio>"},
      {"cancelamento", "cancelarNfse", "CancelarNfseEnvio",
       [](Cenario& s) {
         {
           TInfCancelamento inf = Cancelamento();
           s.c.CancelarNFSe(inf);
         }
       },
       "<CancelarNfseEnvio" + ns + ">" + kCredenciais + "<Pedido><InfPedidoCancelamento" + ns +
           "><IdentificacaoNfse><Numero>7</Numero>" + kPrestador +
           "<CodigoVerificacao>AB12</CodigoVerificacao></IdentificacaoNfse><CodigoCancelamento>1</CodigoCancelamento>"
           "<DescricaoCancelamento>Erro &amp; digitacao</DescricaoCancelamento></InfPedidoCancelamento></Pedido>"
           "</CancelarNfseEnvio>"},
  };
  for (bool producao : {true, false}) {
    for (const Caso& k : casos) {
      SCOPED_TRACE(std::string(k.Nome) + (producao ? " producao" : " homologacao"));
      // A fresh scenario for each combination, so the request count below belongs to this
      // operation alone.
      Cenario s(Sigep(producao));
      // This answer holds nothing an operation can use; the checks below look at the request and
      // leave the response's errors aside.
      s.Responder("<x/>");
      k.Executar(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const auto& r = s.Ultima();
      EXPECT_EQ(r.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(r.Header("SOAPAction"), "");
      EXPECT_NE(InicioEnvelope(r.Body).find(std::string("xmlns:ws=\"") + (producao ? kWSPro : kWSHom) + "\""),
                std::string::npos);
      const std::string corpo = CorpoSoap(r.Body);
      // rfind with position 0 matches at the start or not at all. For the lot query the body must
      // open with "<ws:consultarLoteRps><ConsultarLoteRpsEnvio>&lt;ConsultarLoteRpsEnvio", that
      // is, the message travels as escaped text inside an element of its own name.
      EXPECT_EQ(corpo.rfind(std::string("<ws:") + k.Operacao + "><" + k.Interno + ">&lt;" + k.Interno, 0), 0u) << corpo;
      // Takes the message with its escaping undone, which the comparison with plain tags below
      // relies on.
      const std::string msg = ConteudoDe(r.Body, k.Interno);
      EXPECT_EQ(NomesFilhos(msg, {}).front(), "credenciais") << msg;
      // Both emissions leave Mensagem empty and so stop at the check of the first child;
      // SynchronousLotOpensWithTheCredentials looks further into the lot.
      if (!k.Mensagem.empty()) {
        EXPECT_EQ(SemMarcaAssinatura(msg), k.Mensagem);
      }
    }
  }
}

// Reads the message from the response's ArquivoEnvio rather than from the recorded body, so the
// credentials must be in the stored copy as well.
TEST(Sigep, SynchronousLotOpensWithTheCredentials) {
  Cenario s(Sigep());
  s.NovaNota();
  s.Responder("<x/>");
  s.c.Emitir("1", meLoteSincrono, false);
  const std::string msg = s.c.WebService().Emite().ArquivoEnvio;
  // The expected prefix stops at "<LoteRps" without its ">", which leaves room for attributes on
  // that element.
  EXPECT_EQ(msg.rfind(std::string("<EnviarLoteRpsSincronoEnvio xmlns=\"") + kNS + "\">" + kCredenciais + "<LoteRps", 0),
            0u)
      << msg;
  // "Rps" occurs twice on the path: the outer one is the list's item, and the inner one, below the
  // declaration, holds the identification and the status.
  EXPECT_EQ(
      TextoEm(msg, {"LoteRps", "ListaRps", "Rps", "InfDeclaracaoPrestacaoServico", "Rps", "IdentificacaoRps", "Tipo"}),
      "R1");
  EXPECT_EQ(TextoEm(msg, {"LoteRps", "ListaRps", "Rps", "InfDeclaracaoPrestacaoServico", "Rps", "Status"}), "CO");
}

TEST(Sigep, EmptyCredentialsStopOneAtATimeAndValuesAreEscaped) {
  // The rows fill in one more field at a time, so the expected error names the first credential
  // missing in the order user, password, access key. The last row shows that a key made of one
  // blank counts as missing.
  struct Caso {
    std::string Usuario, Senha, Chave;
    Item Erro;
  } casos[] = {
      {"", "", "", {"X119", "Emitente.WSUser não informado."}},
      {"u", "", "", {"X120", "Emitente.WSSenha não informada."}},
      {"u", "s", " ", {"X124", "Emitente.WSChaveAcesso não informada."}},
  };
  for (const Caso& k : casos) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      // The table's cancellation and substitution lack what this family asks of them.
      if (op.Metodo == tmCancelarNFSe || op.Metodo == tmSubstituirNFSe) continue;
      SCOPED_TRACE(std::string(op.Nome) + " " + k.Erro.Codigo);
      OpcoesCenario o = Sigep();
      o.WSUser = k.Usuario;
      o.WSSenha = k.Senha;
      o.WSChaveAcesso = k.Chave;
      Cenario s(o);
      op.Executar(s);
      const std::vector<Item> erros = Itens(op.Resposta(s).Erros());
      ASSERT_FALSE(erros.empty());
      // Compares the first error alone, so errors added after it do not matter, but the credential
      // check has to come before the others.
      EXPECT_EQ(erros.front(), k.Erro);
      EXPECT_TRUE(s.http->Requisicoes().empty());
    }
  }
  // The values reach the request as configured: escaped, blanks at either end kept (a
  // user name or password may hold them).
  struct Valores {
    std::string Usuario, Senha, Chave;
  };
  // Blanks around a value are kept even though a value of blanks alone is refused: " k " must
  // arrive whole, while " " gave X124 above.
  for (const Valores& v : {Valores{"u&<\"1", "s&<\"2", "chave-acesso"}, Valores{" u 1", "s 2 ", " k "}}) {
    SCOPED_TRACE(v.Usuario);
    OpcoesCenario o = Sigep();
    o.WSUser = v.Usuario;
    o.WSSenha = v.Senha;
    o.WSChaveAcesso = v.Chave;
    Cenario s(o);
    s.Responder("<x/>");
    s.c.ConsultarLoteRps("PROT1");
    const std::string msg = ConteudoDe(s.Ultima().Body, "ConsultarLoteRpsEnvio");
    // TextoEm gives the decoded text, so equality with the configured value shows that "u&<\"1"
    // was escaped once: unescaped it would break the XML, and escaped twice it would come back
    // with entities in it.
    EXPECT_EQ(TextoEm(msg, {"credenciais", "usuario"}), v.Usuario);
    EXPECT_EQ(TextoEm(msg, {"credenciais", "senha"}), v.Senha);
    EXPECT_EQ(TextoEm(msg, {"credenciais", "chavePrivada"}), v.Chave);
    // The emission's message too.
    s.NovaNota();
    // Ultima now returns this emission's request, no longer the lot query's, because the scenario
    // is reused.
    s.c.Emitir("1", meLoteSincrono, false);
    const std::string lote = ConteudoDe(s.Ultima().Body, "EnviarLoteRpsSincronoEnvio");
    EXPECT_EQ(TextoEm(lote, {"credenciais", "usuario"}), v.Usuario) << lote;
    EXPECT_EQ(TextoEm(lote, {"credenciais", "senha"}), v.Senha) << lote;
  }
}

// The operations the service lacks: X001 with the schema step on (after the
// credentials), X999 without it; nothing is sent.
TEST(Sigep, OperationsItLacksSendNothing) {
  for (bool validar : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      // Lets through the two service queries, the range query and the substitution in both passes,
      // and the asynchronous lot in the pass without validation. For that lot with validar true,
      // the last bracket is true and the loop skips it.
      if (op.Metodo != tmConsultarNFSePorFaixa && op.Metodo != tmConsultarNFSeServicoPrestado &&
          op.Metodo != tmConsultarNFSeServicoTomado && op.Metodo != tmSubstituirNFSe &&
          (op.Metodo != tmRecepcionar || validar))
        continue;
      SCOPED_TRACE(std::string(op.Nome) + (validar ? " validando" : ""));
      Cenario s(Sigep());
      Provedor(s).ConfigSchemas().Validar = validar;
      if (op.Metodo == tmSubstituirNFSe) {
        // With all the cancellation this family asks for (its verification code).
        s.NovaNota();
        // Passes a reason and "AB12" as verification code; without them the operation could stop
        // at a missing field before reaching the code under test.
        s.c.SubstituirNFSe("7", "", "1", "Erro de digitacao", "1", "AB12");
      } else {
        op.Executar(s);
      }
      const std::vector<std::string> codigos = CodigosErro(op.Resposta(s));
      ASSERT_FALSE(codigos.empty());
      EXPECT_EQ(codigos.front(), validar ? "X001" : "X999");
      EXPECT_TRUE(s.http->Requisicoes().empty());
    }
  }
}

TEST(Sigep, SignedLotAndCancellationVerifyAsSent) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = Sigep();
  // The signatures are checked by an external program, so they need a real key and certificate
  // behind them.
  o.CertificadoReal = true;
  Cenario s(o);
  s.NovaNota();
  s.Responder("<x/>");
  s.c.Emitir("1", meLoteSincrono, false);
  const std::string lote = ConteudoDe(s.Ultima().Body, "EnviarLoteRpsSincronoEnvio");
  s.Responder("<x/>");
  {
    TInfCancelamento inf = Cancelamento();
    s.c.CancelarNFSe(inf);
  }
  const std::string canc = ConteudoDe(s.Ultima().Body, "CancelarNfseEnvio");
  // The cancellation, and the lot's own signature (the last one), verify as sent. Without
  // an identifier attribute each signature references its whole document: the RPS's
  // verifies in the RPS as signed, not inside the lot.
  for (const auto& [nome, xml, n] : {std::tuple{"lote.xml", lote, 2}, std::tuple{"canc.xml", canc, 1}}) {
    // The signature covers the whole document, credentials included. Adding or changing the
    // credentials after signing would alter the digested content and make the verification below
    // fail.
    EXPECT_NE(xml.find(kCredenciais), std::string::npos) << xml;
    const auto arquivo = s.dir / nome;
    testsupport::WriteFile(arquivo, xml);
    EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), n) << xml;
    // The one failure accepted is the first of two signatures, which is the RPS's inside the lot.
    // The cancellation has a single signature, so a failure there is not excused.
    for (const std::string& f : testsupport::FalhasDeAssinatura(arquivo))
      EXPECT_NE(f.find("signature 1 of 2"), std::string::npos) << f;
  }
  // Checks the RPS signature on the note's own XML, the document it was computed over.
  const auto rps = s.dir / "rps.xml";
  testsupport::WriteFile(rps, s.c.NotasFiscais().Items(0)->XmlRps);
  EXPECT_EQ(testsupport::ContarAssinaturas(rps), 1);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(rps), std::vector<std::string>{});
}

// A schema that requires the credentials accepts the request: it validates the request
// as sent. Without the schema file the lot query stops before anything is sent.
TEST(Sigep, SchemaStepValidatesTheFinalRequest) {
  // Child elements are required once and in sequence by default, so "credenciais" must come first,
  // then "Prestador" and "Protocolo". The content of "Prestador" is skipped, which keeps the
  // schema from depending on the issuer's fields.
  const std::string xsd =
      std::string("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"") + kNS +
      "\" elementFormDefault=\"qualified\"><xs:element name=\"ConsultarLoteRpsEnvio\"><xs:complexType><xs:sequence>"
      "<xs:element name=\"credenciais\"><xs:complexType><xs:sequence><xs:element name=\"usuario\" type=\"xs:string\"/>"
      "<xs:element name=\"senha\" type=\"xs:string\"/><xs:element name=\"chavePrivada\" type=\"xs:string\"/>"
      "</xs:sequence></xs:complexType></xs:element><xs:element name=\"Prestador\"><xs:complexType><xs:sequence>"
      "<xs:any processContents=\"skip\" maxOccurs=\"unbounded\"/></xs:sequence></xs:complexType></xs:element>"
      "<xs:element name=\"Protocolo\" type=\"xs:string\"/></xs:sequence></xs:complexType></xs:element></xs:schema>";
  for (bool comSchema : {true, false}) {
    SCOPED_TRACE(comSchema);
    Cenario s(Sigep());
    // The schema file is written straight into the scenario's directory under its bare name, so no
    // further folders may be added to the path.
    s.c.Configuracoes().Geral().MontarPathSchema = false;
    s.c.Configuracoes().Geral().SetSSLXmlSignLib(xsLibXml2);
    Provedor(s).ConfigSchemas().Validar = true;
    // The name comes from the provider's settings and is used both to create the file and to look
    // for it in the error text, so renaming the schema does not break the test.
    const std::string arquivo = Provedor(s).ConfigSchemas().ConsultarLote;
    ASSERT_FALSE(arquivo.empty());
    if (comSchema) testsupport::WriteFile(s.dir / arquivo, xsd);
    s.Responder("<x/>");
    std::string erro;
    // A problem may show up as an error in the response or as an exception. Both end in the same
    // string, so the checks below need not know which way it came.
    try {
      s.c.ConsultarLoteRps("PROT1");
      for (const Item& i : Itens(s.c.WebService().ConsultaLoteRps().Erros())) erro += i.Codigo + " " + i.Descricao;
    } catch (const std::exception& e) {
      erro = e.what();
    }
    if (comSchema) {
      // "<x/>" may well lead to errors of its own when it is read, so the check rules out X800 and
      // does not ask for an empty error list.
      EXPECT_EQ(erro.find("X800"), std::string::npos) << erro;
      EXPECT_EQ(s.http->Requisicoes().size(), 1u) << erro;
    } else {
      EXPECT_NE(erro.find(arquivo), std::string::npos) << erro;
      EXPECT_TRUE(s.http->Requisicoes().empty());
    }
  }
}

// The answer comes escaped inside the result element.
TEST(Sigep, EscapedAnswerIsRead) {
  Cenario s(Sigep());
  // The decoded root is "EnviarLoteRpsSincronoResposta" although the query is for a lot; the
  // message list has to be found under that name too.
  s.Responder(
      "<ns1:consultarLoteRpsResponse xmlns:ns1=\"http://sigep.cidade.teste/ws\"><ConsultarLoteRpsResposta>"
      "&lt;EnviarLoteRpsSincronoResposta xmlns=\"http://www.abrasf.org.br/nfse.xsd\"&gt;&lt;ListaMensagemRetorno&gt;"
      "&lt;MensagemRetorno&gt;&lt;Codigo&gt;E5&lt;/Codigo&gt;&lt;Mensagem&gt;Lote inexistente&lt;/Mensagem&gt;"
      "&lt;/MensagemRetorno&gt;&lt;/ListaMensagemRetorno&gt;&lt;/EnviarLoteRpsSincronoResposta&gt;"
      "</ConsultarLoteRpsResposta></ns1:consultarLoteRpsResponse>");
  s.c.ConsultarLoteRps("PROT1");
  const std::vector<Item> erros = Itens(s.c.WebService().ConsultaLoteRps().Erros());
  ASSERT_FALSE(erros.empty());
  EXPECT_EQ(erros[0], (Item{"E5", "Lote inexistente"}));
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
