// The MegaSoft family over the recording transport: its settings and header, the two
// offered operations (golden requests in both environments), X001 for every other one,
// the reduced RPS, the query by RPS number alone, the catalogue texts it needs, the
// schema file it needs, its signed RPS and its answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "MegaSoft.Provider.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The web-service namespace. The tests expect it in the SOAPAction, before the operation's path,
// and as the envelope's "ws" prefix; Resposta also puts it on the answer's wrapper.
const std::string kWs = "http://ws.megasoftarrecadanet.com.br";
// The namespace of the messages themselves: header, requests and answers. Its last segment is also
// the schema file name that the settings test expects.
const std::string kSchema = "http://megasoft.cidade.teste/xsd/nfse_v01.xsd";

// Tests that need something else change single fields of the result, such as an emptied namespace
// or a real certificate, and must do so before building the Cenario from it.
OpcoesCenario MegaSoft(bool Producao = true, const std::string& Versao = "2.00") {
  OpcoesCenario o;
  o.Provedor = "MegaSoft";
  o.Versao = Versao;
  o.Producao = Producao;
  o.NameSpace = {kWs, kWs};
  o.XMLNameSpace = {kSchema, kSchema};
  return o;
}

// The cast throws if the catalogue gave another class. The settings test checks the class with a
// pointer cast first, so that a wrong one shows up there as a plain failed assertion.
TVexaNFSeProviderMegaSoft200& Provedor(Cenario& s) {
  return dynamic_cast<TVexaNFSeProviderMegaSoft200&>(*s.c.Provider());
}

// Wraps an answer the way the service does: the document is escaped, so outputXML holds text and
// not child elements, and the provider has to take it out before reading it. Operacao is the
// request element's name, so "GerarNfseRequest" gives a wrapper named "GerarNfseRequestResponse".
std::string Resposta(const std::string& Operacao, const std::string& Abrasf) {
  return "<ns2:" + Operacao + "Response xmlns:ns2=\"" + kWs + "\"><outputXML>" + EscaparTextoXml(Abrasf) +
         "</outputXML></ns2:" + Operacao + "Response>";
}

// A refusal with one message, under the root element of the operation's answer. Tests that are
// about the request use it to complete the call with a known result: finding E4 afterwards shows
// that the answer was unwrapped and read.
std::string Erro(const std::string& Raiz) {
  return "<" + Raiz + " xmlns=\"" + kSchema + "\"><ListaMensagemRetorno><MensagemRetorno><Codigo>E4</Codigo>"
         "<Mensagem>Recusado</Mensagem></MensagemRetorno></ListaMensagemRetorno></" + Raiz + ">";
}

// Asks for the automatic mode, which for this family has to end in a unitary send, as the golden
// request confirms. A test that expects a request to go out must queue its answer with Responder
// before calling this.
void EmitirUnitario(Cenario& s) {
  s.NovaNota("10");
  s.c.Emitir("1", meAutomatico, false);
}

}  // namespace

// The version asked for changes nothing: "2.04" and an empty version must give the same class and
// the same settings as "2.00".
TEST(MegaSoft, OneClassForEveryVersionWithItsSettings) {
  for (const char* versao : {"2.00", "1.00", "2.04", ""}) {
    SCOPED_TRACE(versao);
    Cenario s(MegaSoft(true, versao));
    // Asserted before Provedor is called, whose reference cast would throw on another class.
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderMegaSoft200*>(s.c.Provider().get()), nullptr);
    TVexaNFSeProviderMegaSoft200& p = Provedor(s);
    const TConfigGeral& g = p.ConfigGeral();
    EXPECT_EQ(g.ModoEnvio, meUnitario);
    EXPECT_FALSE(g.ConsultaNFSe);
    EXPECT_FALSE(g.ImprimirOptanteSN);
    const TVexaNFSeXServicosDispobilizados& sd = g.ServicosDisponibilizados();
    EXPECT_TRUE(sd.EnviarUnitario && sd.ConsultarRps);
    EXPECT_FALSE(sd.EnviarLoteAssincrono || sd.EnviarLoteSincrono || sd.ConsultarLote || sd.ConsultarFaixaNfse ||
                 sd.ConsultarServicoPrestado || sd.ConsultarServicoTomado || sd.CancelarNfse || sd.SubstituirNfse);
    const TConfigAssinar& a = p.ConfigAssinar();
    // Of the signing switches checked here, only the one for the RPS of a unitary send is on.
    // ReducedRps shows the effect: a single signature, over the declaration inside the Rps.
    EXPECT_TRUE(a.RpsGerarNFSe);
    EXPECT_FALSE(a.Rps || a.LoteRps || a.CancelarNFSe || a.RpsSubstituirNFSe);
    // Stays "1.00" even when the scenario asks for "2.04"; these are the two values that the
    // request header repeats.
    EXPECT_EQ(p.ConfigWebServices().VersaoDados, "1.00");
    EXPECT_EQ(p.ConfigWebServices().VersaoAtrib, "1.00");
    // The RPS and the request around it share one namespace, which is why the RPS can go inside
    // GerarNfseEnvio without a declaration of its own.
    EXPECT_EQ(p.ConfigMsgDados().XmlRps().xmlns, kSchema);
    EXPECT_EQ(p.ConfigMsgDados().GerarNFSe().xmlns, kSchema);
    const TConfigSchemas& sc = p.ConfigSchemas();
    EXPECT_EQ(sc.GerarNFSe, "nfse_v01.xsd");
    EXPECT_EQ(sc.ConsultarNFSeRps, "nfse_v01.xsd");
    // The schema names of these operations, none of which the family offers, hold "***" in place
    // of a file name. The loop goes over pointers to the fields, so a failure shows the value
    // found but not which field held it.
    for (const std::string* outro : {&sc.Recepcionar, &sc.RecepcionarSincrono, &sc.ConsultarLote, &sc.CancelarNFSe,
                                     &sc.SubstituirNFSe, &sc.ConsultarNFSePorFaixa})
      EXPECT_EQ(*outro, "***");
  }
}

// The two operations against their golden text, in both environments (the catalogue gives
// the same namespaces to each; only the address differs); the header says "1.00" twice.
TEST(MegaSoft, GoldenRequestsOfTheTwoOperations) {
  // One operation and what surrounds it. The field elemento names the request element in the Body
  // and, through Resposta, the answer's wrapper; acao is appended to kWs for the SOAPAction;
  // resposta is the root of the answer document.
  struct Caso {
    const char* nome;
    const char* golden;
    const char* elemento;
    const char* acao;
    const char* resposta;
    std::function<void(Cenario&)> executar;
    // Gives the operation's response as the common base, so both cases share the checks below. The
    // lambdas spell out their return type because, without it, they would return a copy instead of
    // a reference to the component's response.
    std::function<TNFSeWebserviceResponse&(Cenario&)> resultado;
  };
  const std::vector<Caso> casos = {
      {"unitario", "megasoft_gerar.xml", "GerarNfseRequest", "/GerarNfse", "GerarNfseResposta", EmitirUnitario,
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().Emite(); }},
      {"consulta por rps", "megasoft_consultar_rps.xml", "ConsultarNfsePorRpsRequest", "/ConsultarNfsePorRps",
       "ConsultarNfseRpsResposta", [](Cenario& s) { s.c.ConsultarNFSePorRps("15", "A", "1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); }},
  };
  for (bool producao : {true, false}) {
    for (const Caso& k : casos) {
      SCOPED_TRACE(std::string(k.nome) + (producao ? " producao" : " homologacao"));
      Cenario s(MegaSoft(producao));
      // Queued before the operation runs, since the call reads its answer as soon as the request
      // has gone out.
      s.Responder(Resposta(k.elemento, Erro(k.resposta)));
      k.executar(s);
      // Stops the case here if nothing was sent, because the checks below read the last request.
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      const TNFSeWebserviceResponse& r = k.resultado(s);
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), kWs + k.acao);
      EXPECT_NE(InicioEnvelope(req.Body).find("xmlns:ws=\"" + kWs + "\""), std::string::npos);
      // The same golden file serves production and homologation, so the body may not depend on the
      // environment; the address checked above is what tells the two apart.
      ConferirGolden(k.golden, req.Body);
      // The header is compared as a whole text, so the order of its attributes counts too: versao
      // before xmlns.
      const std::string cabecalho = TextoEm(req.Body, {"Body", k.elemento, "nfseCabecMsg"});
      EXPECT_EQ(cabecalho, "<cabecalho versao=\"1.00\" xmlns=\"" + kSchema +
                               "\"><versaoDados>1.00</versaoDados></cabecalho>");
      // What the response keeps as sent must be exactly the text carried in the request.
      EXPECT_EQ(TextoEm(req.Body, {"Body", k.elemento, "nfseDadosMsg"}), r.ArquivoEnvio);
      // With at(), an empty error list throws and fails the test instead of reading past the end.
      EXPECT_EQ(Itens(r.Erros()).at(0), (Item{"E4", "Recusado"}));
    }
  }
}

// Lots, lot query, range and service queries, cancellation and substitution are not
// offered: X001 and nothing sent.
TEST(MegaSoft, OperationsNotOfferedRecordX001AndSendNothing) {
  // The list covers the ABRASF v2 operations and brings, for each, how to run it and where its
  // response is. The two that the family offers are skipped; the rest must be refused.
  for (const OperacaoComponente& op : OperacoesABRASFv2()) {
    if (op.Metodo == tmGerar || op.Metodo == tmConsultarNFSePorRps) continue;
    SCOPED_TRACE(op.Nome);
    Cenario s(MegaSoft());
    // Validation is on, yet X001 must be the only error. The refusal therefore has to come before
    // the schema check, which in MissingSchemaFileStopsTheSendBeforeSending gives X800 under the
    // same setting.
    Provedor(s).ConfigSchemas().Validar = true;
    op.Executar(s);
    EXPECT_EQ(Itens(op.Resposta(s).Erros()), (std::vector<Item>{{"X001", "Serviço não implementado pelo Provedor."}}));
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// The reduced RPS of a unitary send.
TEST(MegaSoft, ReducedRps) {
  Cenario s(MegaSoft());
  TNFSe& n = s.NovaNota("10");
  // The taxation code is expected in the text. The phone, e-mail and country code are filled in
  // for the opposite reason: the absence of Contato and CodigoPais then shows that the writer
  // leaves them out, and not that there was nothing to write.
  n.Servico.CodigoTributacaoMunicipio = "0101";
  n.Tomador.Contato.Telefone = "6233334444";
  n.Tomador.Contato.Email = "cliente@teste.com";
  n.Tomador.Endereco.CodigoPais = 1058;
  s.Responder(Resposta("GerarNfseRequest", Erro("GerarNfseResposta")));
  s.c.Emitir("1", meAutomatico, false);
  const std::string rps = s.c.NotasFiscais().Items(0)->XmlRps;
  const std::string envio = s.c.WebService().Emite().ArquivoEnvio;
  // Searching backwards from position 0 can match only at the start, so this is a "begins with"
  // test. The Rps follows the request's root without a declaration of its own, and the space after
  // InfDeclaracaoPrestacaoServico means that an attribute comes next.
  EXPECT_EQ(envio.rfind("<GerarNfseEnvio xmlns=\"" + kSchema + "\"><Rps><InfDeclaracaoPrestacaoServico ", 0), 0u) << envio;
  // Compares the whole list of recorded signatures, so a second one, over the request for example,
  // would fail here.
  EXPECT_EQ(s.Assinados, std::vector<std::string>{"Rps|InfDeclaracaoPrestacaoServico"});
  // Each fragment is searched for as one piece, which checks order and adjacency as well as
  // values. The first shows the identification closing right after the number, with no series or
  // type between.
  for (const char* trecho :
       {"<Rps><IdentificacaoRps><Numero>10</Numero></IdentificacaoRps><DataEmissao>2024-03-15T10:30:00</DataEmissao>"
        "</Rps>",
        "<CodigoMunicipio>9999901</CodigoMunicipio><CodigoTributacaoMunicipio>0101</CodigoTributacaoMunicipio>"
        "<Discriminacao>Corte de cabelo</Discriminacao>",
        "<Cep>01001000</Cep><CodigoMunicipio>9999901</CodigoMunicipio>"})
    EXPECT_NE(rps.find(trecho), std::string::npos) << trecho << "\n" << rps;
  // Elements that the reduced layout leaves out, looked for anywhere in the RPS.
  for (const char* ausente : {"<Status>", "<Competencia>", "<ItemListaServico>", "<Contato>", "<Serie>", "<Tipo>",
                              "<OptanteSimplesNacional>", "<IncentivoFiscal>", "<ExigibilidadeISS>", "<ValorIss>",
                              "<Uf>", "<CodigoPais>"})
    EXPECT_EQ(rps.find(ausente), std::string::npos) << ausente << "\n" << rps;
  // Without a municipal taxation code, the description right after the municipality.
  Cenario t(MegaSoft());
  // GerarXML writes the RPS without sending it, so this scenario needs no answer queued. The
  // fragment runs straight from the municipality to the description, so an empty
  // CodigoTributacaoMunicipio element between them would fail it.
  t.NovaNota("10");
  EXPECT_NE(t.c.NotasFiscais().Items(0)->GerarXML().find("<CodigoMunicipio>9999901</CodigoMunicipio><Discriminacao>"),
            std::string::npos);
}

TEST(MegaSoft, QueryByRpsCarriesTheNumberAlone) {
  Cenario s(MegaSoft());
  s.Responder(Resposta("ConsultarNfsePorRpsRequest", Erro("ConsultarNfseRpsResposta")));
  // The series "A" and the type "1" are passed on purpose: the text expected below has neither,
  // only the number 15.
  s.c.ConsultarNFSePorRps("15", "A", "1");
  EXPECT_EQ(s.c.WebService().ConsultaNFSeporRps().ArquivoEnvio,
            "<ConsultarNfseRpsEnvio xmlns=\"" + kSchema +
                "\"><IdentificacaoRps><Numero>15</Numero></IdentificacaoRps><Prestador><CpfCnpj><Cnpj>"
                "11222333000181</Cnpj></CpfCnpj><InscricaoMunicipal>12345</InscricaoMunicipal></Prestador>"
                "</ConsultarNfseRpsEnvio>");

  // Checks the step that reduces the query on its own. An empty optional means that there was
  // nothing to remove, which a caller can tell apart from a changed text.
  struct Caso {
    std::string envio;
    std::optional<std::string> esperado;
  };
  // In the first case Serie and Tipo go and Numero stays. The second already has the number alone,
  // so no new text is given. In the third, the Serie stands outside an IdentificacaoRps and is
  // left as it is.
  for (const Caso& k : std::vector<Caso>{
           {"<A><IdentificacaoRps><Numero>1</Numero><Serie>S</Serie><Tipo>1</Tipo></IdentificacaoRps></A>",
            "<A><IdentificacaoRps><Numero>1</Numero></IdentificacaoRps></A>"},
           {"<A><IdentificacaoRps><Numero>1</Numero></IdentificacaoRps></A>", std::nullopt},
           {"<A><Serie>S</Serie></A>", std::nullopt}}) {
    SCOPED_TRACE(k.envio);
    EXPECT_EQ(ConsultaRpsSoNumero(k.envio), k.esperado);
  }
}

// What the family needs of the catalogue: its schema namespace and its web-service
// namespace; without either nothing is sent and the error names the key. Without a
// homologation address the call names that.
TEST(MegaSoft, MissingCatalogueTextsStopBeforeSending) {
  // Each row switches on one flag, so the error found can come only from the one text taken away;
  // erro is the part of the description that must name it.
  struct Caso {
    const char* nome;
    bool semXml, semNs, semHomologacao;
    std::string erro;
  };
  const std::vector<Caso> casos = {
      {"sem XMLNameSpace", true, false, false, "XMLNameSpace"},
      {"sem NameSpace", false, true, false, "NameSpace"},
      {"sem endereço de homologação", false, false, true, "Não informado a URL de Homologação"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    // Only the row about the homologation address runs in homologation; the other two stay in
    // production, with their addresses in place.
    OpcoesCenario o = MegaSoft(!k.semHomologacao);
    if (k.semXml) o.XMLNameSpace = {};
    if (k.semNs) o.NameSpace = {};
    if (k.semHomologacao) {
      // Turns off the scenario's own addresses and gives the catalogue a production one alone, so
      // the homologation call finds none to use.
      o.ComEnderecos = false;
      o.Catalogo = {std::string("ProRecepcionar=") + kURLProducao};
    }
    Cenario s(o);
    // No answer is queued, because none of these cases may get as far as sending.
    EmitirUnitario(s);
    const std::vector<Item> erros = Itens(s.c.WebService().Emite().Erros());
    // Exactly one error: the missing text ends the operation at once and is not followed by
    // others. The assertion also guards the erros[0] accesses below.
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0].Codigo, "X999");
    EXPECT_NE(erros[0].Descricao.find(k.erro), std::string::npos) << erros[0].Descricao;
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// The provider's schema file is the installation's: without it the send stops with an
// X800 naming it before anything goes out.
TEST(MegaSoft, MissingSchemaFileStopsTheSendBeforeSending) {
  Cenario s(MegaSoft());
  // With validation on, the send has to load the schema file, which this scenario does not
  // provide. The tests above that do send leave the setting alone and get through without the
  // file.
  Provedor(s).ConfigSchemas().Validar = true;
  s.NovaNota("10");
  s.c.Emitir("1", meAutomatico, false);
  const TNFSeEventoCollection& erros = s.c.WebService().Emite().Erros();
  ASSERT_EQ(erros.Count(), 1);
  EXPECT_EQ(erros.Items(0).Codigo, "X800");
  // Looks only for the extension, so the check does not depend on the folder given in the message.
  EXPECT_NE(erros.Items(0).Descricao.find(".xsd"), std::string::npos) << erros.Items(0).Descricao;
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

// A unitary send signed with a real certificate: the RPS saved and the one sent are the
// same text, and its signature verifies.
TEST(MegaSoft, SignedRpsVerifiesAsSent) {
  // The verification relies on the external xmlsec1 program; where it is not installed, the test
  // is marked as skipped and nothing below runs.
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = MegaSoft();
  // Has to be set before the Cenario is built from these options.
  o.CertificadoReal = true;
  Cenario s(o);
  // The "&" has to be written escaped inside the signed declaration. If it were escaped again or
  // unescaped between signing and sending, the text would no longer match the digest and the
  // verification would fail.
  s.NovaNota("10").Tomador.RazaoSocial = "Cliente & Filhos";
  s.Responder(Resposta("GerarNfseRequest", Erro("GerarNfseResposta")));
  s.c.Emitir("1", meAutomatico, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  // Finding the service's own E4 shows that the send went all the way, so the request and the RPS
  // read below are the finished ones.
  ASSERT_EQ(CodigosErro(r).at(0), "E4");
  const std::string rps = s.c.NotasFiscais().Items(0)->XmlRps;
  // The request as sent (the RPS without its redundant declaration) verifies too.
  const auto enviado = s.dir / "envio.xml";
  // The verifier works on files, hence the two copies in the scenario's folder. The signatures are
  // counted first because an empty list of failures would say nothing about a text that has no
  // signature.
  testsupport::WriteFile(enviado, r.ArquivoEnvio);
  EXPECT_EQ(testsupport::ContarAssinaturas(enviado), 1);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(enviado), std::vector<std::string>{});
  // The saved RPS declares the namespace itself, while the sent one inherits it from
  // GerarNfseEnvio. The signed elements are in the same namespace either way, so one signature has
  // to hold for both texts.
  const auto arquivo = s.dir / "rps.xml";
  testsupport::WriteFile(arquivo, rps);
  EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 1);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
}

// The answer of a unitary send: the NFS-e read into the note.
TEST(MegaSoft, UnitaryAnswerRead) {
  Cenario s(MegaSoft());
  // The RPS in the answer has the number 10 that EmitirUnitario gives its note, and no series or
  // type, just like the reduced RPS that was sent.
  s.Responder(Resposta("GerarNfseRequest",
                       "<GerarNfseResposta xmlns=\"" + kSchema +
                           "\"><ListaNfse><CompNfse><Nfse versao=\"1.00\"><InfNfse Id=\"n1\"><Numero>321</Numero>"
                           "<CodigoVerificacao>ABC9</CodigoVerificacao><DataEmissao>2024-03-15T10:31:00</DataEmissao>"
                           "<DeclaracaoPrestacaoServico><InfDeclaracaoPrestacaoServico><Rps><IdentificacaoRps>"
                           "<Numero>10</Numero></IdentificacaoRps></Rps></InfDeclaracaoPrestacaoServico>"
                           "</DeclaracaoPrestacaoServico></InfNfse></Nfse></CompNfse></ListaNfse>"
                           "</GerarNfseResposta>"));
  EmitirUnitario(s);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  // Compared with an empty list, so that a failure prints the codes that were found.
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_EQ(r.NumeroNota, "321");
  EXPECT_EQ(r.CodigoVerificacao, "ABC9");
  // The number must reach the component's note as well as the response: 321, read from InfNfse,
  // and not the RPS number 10.
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "321");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
