// The Giss and PRODAUB families over the recording transport: golden requests of every
// operation in both environments; Giss's per-message namespaces and its prefixes chosen
// by each operation whatever ran before, the lot's four types-namespace declarations, the
// range query and cancellation builders and its country codes both ways; PRODAUB's Id
// scheme; xmlsec1 of the signed requests of both and the PRODAUB lot against the ABRASF
// 2.04 schema.
#include <gtest/gtest.h>

#include "FamiliasTesteSupport.hpp"
#include "Giss.Provider.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "PRODAUB.Provider.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The two bases differ only in the host part, so a request built for the wrong environment shows
// up in a text comparison. kTipos is derived from the production base, so expectations that use it
// hold only for scenarios created with Producao true.
const std::string kBaseProducao = "http://www.giss.producao.teste/service-ws/nfse";
const std::string kBaseHomologacao = "http://www.giss.homologacao.teste/service-ws/nfse";
const std::string kTipos = kBaseProducao + "/tipos-v2_04.xsd";

// XMLNameSpace takes the production base first and the homologation base second. The provider
// picks one by environment and sends nothing when they are absent, so Giss scenarios need both set
// here.
OpcoesCenario Giss(bool Producao = true, const std::string& Versao = "2.04") {
  OpcoesCenario o;
  o.Provedor = "Giss";
  o.Versao = Versao;
  o.Producao = Producao;
  o.XMLNameSpace = {kBaseProducao, kBaseHomologacao};
  return o;
}

// Sets no XMLNameSpace, unlike Giss: the PRODAUB scenarios run without bases from the catalogue.
OpcoesCenario PRODAUB(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "PRODAUB";
  o.Versao = "2.04";
  o.Producao = Producao;
  return o;
}

// The standard answer: "<Operation>Response" holding outputXML with the ABRASF answer escaped.
std::string Resposta(TMetodo m, const std::string& abrasf) {
  // The action name builds both wrapper tags, so the answer matches the operation under test. The
  // inner document is escaped because it has to travel as the text of outputXML and not as child
  // elements.
  const std::string& acao = NomesDe(m).Acao;
  return "<nfse:" + acao + "Response xmlns:nfse=\"http://nfse.abrasf.org.br\"><outputXML>" + EscaparTextoXml(abrasf) +
         "</outputXML></nfse:" + acao + "Response>";
}

// Runs AOperacao in s with a canned error answer and gives the message sent.
std::string Enviar(Cenario& s, TMetodo AMetodo) {
  // The answer must be queued before Executar, which sends at once. An E160 answer is enough
  // because callers look at the request, not at the outcome. The message is returned by value, so
  // it stays usable after s runs another operation.
  const OperacaoComponente& op = OperacaoABRASFv2(AMetodo);
  s.Responder(Resposta(AMetodo, RespostaComErro(NomesDe(AMetodo).Resposta, "E160", "Teste")));
  op.Executar(s);
  return op.Resposta(s).ArquivoEnvio;
}

// The start tag of a document's root.
std::string Raiz(const std::string& Xml) { return Xml.substr(0, Xml.find('>') + 1); }

// Counts plain text, not XML names: "ns3" matches a prefix in a tag as well as its declaration.
// The search resumes one character after each hit, so overlapping hits count too: "aa" in "aaa"
// gives 2.
int Ocorrencias(const std::string& Texto, const std::string& Trecho) {
  int n = 0;
  for (auto p = Texto.find(Trecho); p != std::string::npos; p = Texto.find(Trecho, p + 1)) ++n;
  return n;
}

// AIds goes into the command line straight after an option, so it must begin with a space. It
// names the elements whose Id attribute is an XML ID; with no DTD, xmlsec1 could not otherwise
// resolve a signature's "#..." reference. The function is void because ASSERT_EQ returns from it,
// and that return doesn't stop the calling test.
void VerificarComXmlsec(Cenario& s, const std::string& ANome, const std::string& AXml, const std::string& AIds,
                        int AAssinaturas) {
  const auto arquivo = s.dir / ANome;
  testsupport::WriteFile(arquivo, AXml);
  // The count comes first because the loop visits exactly AAssinaturas signatures: with an extra
  // one in the document the loop would leave it unchecked, and with 0 expected it would check
  // nothing.
  ASSERT_EQ(testsupport::ContarAssinaturas(arquivo), AAssinaturas) << AXml;
  for (int i = 1; i <= AAssinaturas; ++i) {
    std::string out;
    // XPath positions start at 1. The parentheses make the index run over the whole document;
    // without them [2] would mean the second match under one parent, and the signatures of a lot
    // sit under different parents.
    const std::string xpath = "(//*[local-name()='Signature'])[" + std::to_string(i) + "]";
    // --insecure leaves out the certificate checks, so exit code 0 speaks for the digests and the
    // signature value, not for who issued the certificate. 2>&1 brings xmlsec1's error text into
    // out for the failure message.
    EXPECT_EQ(testsupport::RunCommand("xmlsec1 --verify --insecure" + AIds + " --node-xpath \"" + xpath + "\" '" +
                                          arquivo.string() + "' 2>&1",
                                      &out),
              0)
        << ANome << " " << xpath << "\n" << out;
  }
}

}  // namespace

// An empty version must also give the family class. Each temporary Cenario lives until its
// comparison is done, so the raw pointer taken from it is still valid there.
TEST(GissPRODAUB, FactoryServesEveryVersionWithTheFamilyClass) {
  for (const char* versao : {"2.04", "2.03", ""}) {
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderGiss204*>(Cenario(Giss(true, versao)).c.Provider().get()), nullptr)
        << versao;
    OpcoesCenario o = PRODAUB();
    o.Versao = versao;
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderPRODAUB204*>(Cenario(o).c.Provider().get()), nullptr) << versao;
  }
}

TEST(GissPRODAUB, GoldenRequestsOfEveryOperationInBothEnvironments) {
  struct Familia {
    const char* Nome;
    std::function<OpcoesCenario(bool)> Opcoes;
    const char* Golden;
  };
  // Each family gets one table, filled with production rows first and homologation rows after, in
  // the order of OperacoesABRASFv2(). The golden file depends on that order, so reordering the
  // loops or the operations changes it.
  for (const Familia& f : {Familia{"Giss", [](bool p) { return Giss(p); }, "giss_requisicoes.txt"},
                           Familia{"PRODAUB", [](bool p) { return PRODAUB(p); }, "prodaub_requisicoes.txt"}}) {
    std::string tabela;
    for (bool producao : {true, false}) {
      for (const OperacaoComponente& op : OperacoesABRASFv2()) {
        const std::string titulo = std::string(op.Nome) + (producao ? " producao" : " homologacao");
        SCOPED_TRACE(std::string(f.Nome) + " " + titulo);
        // A new scenario for each operation keeps invoices and provider state of one request out
        // of the next golden row.
        Cenario s(f.Opcoes(producao));
        s.Responder(Resposta(op.Metodo, RespostaComErro(NomesDe(op.Metodo).Resposta, "E160", "Teste")));
        op.Executar(s);
        // Exactly one request is required before Ultima() is read, so a silent non-send or an
        // extra call stops the test here and doesn't distort the table.
        ASSERT_EQ(s.http->Requisicoes().size(), 1u);
        tabela += DescreverRequisicao(titulo, s.Ultima());
        const TNFSeWebserviceResponse& r = op.Resposta(s);
        ASSERT_FALSE(Itens(r.Erros()).empty());
        // Finding E160 among the operation's errors shows that the escaped answer was unwrapped
        // and parsed, not just that something was sent.
        EXPECT_EQ(Itens(r.Erros()).front(), (Item{"E160", "Teste"}));
        // The SOAPAction has the same base in both environments, even for Giss, whose message
        // namespaces change with the environment.
        EXPECT_EQ(s.Ultima().Header("SOAPAction"), "http://nfse.abrasf.org.br/" + NomesDe(op.Metodo).Acao);
        // The message read back from the escaped text exactly as built and signed.
        EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", NomesDe(op.Metodo).Acao + "Request", "nfseDadosMsg"}),
                  r.ArquivoEnvio);
      }
    }
    ConferirGolden(f.Golden, tabela);
  }
}

// Each message in its own namespace under the environment's base, with "ns3" and "ns4" on
// the queries and cancellation (declared in that order) and none on emission.
TEST(Giss, RootsPrefixesAndNamespacesPerOperation) {
  struct Caso {
    TMetodo Metodo;
    std::string Raiz;
  };
  // The ns4 declaration is the same for every prefixed root. It is appended after ns3 because the
  // roots are compared as exact text, where attribute order counts.
  const std::string t = " xmlns:ns4=\"" + kTipos + "\"";
  const std::vector<Caso> casos = {
      {tmRecepcionar, "<EnviarLoteRpsEnvio xmlns=\"" + kBaseProducao + "/enviar-lote-rps-envio-v2_04.xsd\">"},
      {tmConsultarLote,
       "<ns3:ConsultarLoteRpsEnvio xmlns:ns3=\"" + kBaseProducao + "/consultar-lote-rps-envio-v2_04.xsd\"" + t + ">"},
      {tmConsultarNFSePorRps,
       "<ns3:ConsultarNfseRpsEnvio xmlns:ns3=\"" + kBaseProducao + "/consultar-nfse-rps-envio-v2_04.xsd\"" + t + ">"},
      {tmConsultarNFSePorFaixa,
       "<ns3:ConsultarNfseFaixaEnvio xmlns:ns3=\"" + kBaseProducao + "/consultar-nfse-faixa-envio-v2_04.xsd\"" + t +
           ">"},
      {tmConsultarNFSeServicoPrestado, "<ns3:ConsultarNfseServicoPrestadoEnvio xmlns:ns3=\"" + kBaseProducao +
                                           "/consultar-nfse-servico-prestado-envio-v2_04.xsd\"" + t + ">"},
      {tmConsultarNFSeServicoTomado, "<ns3:ConsultarNfseServicoTomadoEnvio xmlns:ns3=\"" + kBaseProducao +
                                         "/consultar-nfse-servico-tomado-envio-v2_04.xsd\"" + t + ">"},
      {tmCancelarNFSe,
       "<ns3:CancelarNfseEnvio xmlns:ns3=\"" + kBaseProducao + "/cancelar-nfse-envio-v2_04.xsd\"" + t + ">"},
      {tmSubstituirNFSe, "<SubstituirNfseEnvio xmlns=\"" + kBaseProducao + "/substituir-nfse-envio-v2_04.xsd\">"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(OperacaoABRASFv2(k.Metodo).Nome);
    Cenario s(Giss());
    const std::string msg = Enviar(s, k.Metodo);
    EXPECT_EQ(Raiz(msg), k.Raiz) << msg;
    // The header has a namespace of its own under the same base and no prefix, even when the
    // message beside it uses ns3 and ns4.
    EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", NomesDe(k.Metodo).Acao + "Request", "nfseCabecMsg"}),
              "<cabecalho versao=\"2.04\" xmlns=\"" + kBaseProducao +
                  "/cabecalho-v2_04.xsd\"><versaoDados>2.04</versaoDados></cabecalho>");
  }
  // Homologation's base in homologation.
  Cenario h(Giss(false));
  // One query stands for this environment here; the golden table holds the complete homologation
  // requests of all the operations.
  EXPECT_NE(Raiz(Enviar(h, tmConsultarLote)).find(kBaseHomologacao + "/consultar-lote-rps-envio-v2_04.xsd"),
            std::string::npos);
}

TEST(Giss, LotOfThreeDeclaresTheTypesNamespaceOnEachChild) {
  Cenario s(Giss());
  for (const char* n : {"1", "2", "3"}) s.NovaNota(n);
  s.Responder(Resposta(tmRecepcionar, RespostaComErro("EnviarLoteRpsResposta", "E160", "T")));
  s.c.Emitir("1", meLoteAssincrono, false);
  const std::string lote = s.c.WebService().Emite().ArquivoEnvio;
  // Carries the closing ">" of the start tag, so each expected fragment reads as name + d +
  // content, and a further attribute on the element would break the match.
  const std::string d = " xmlns=\"" + kTipos + "\">";
  // The "1" given to Emitir becomes both the lot's Id, Lote_1, and NumeroLote. LoteRps itself
  // declares no namespace and stays in the message's; the types namespace starts at its children.
  EXPECT_NE(lote.find("<LoteRps Id=\"Lote_1\" versao=\"2.04\"><NumeroLote" + d + "1</NumeroLote><Prestador" + d),
            std::string::npos)
      << lote;
  EXPECT_NE(lote.find("<QuantidadeRps" + d + "3</QuantidadeRps><ListaRps" + d), std::string::npos) << lote;
  // Neither query prefix may appear in an emission, whether as a declaration or on an element.
  EXPECT_EQ(Ocorrencias(lote, "ns3"), 0);
  EXPECT_EQ(Ocorrencias(lote, "ns4"), 0);
  // The mode passed to Emitir must still be the one in the provider's settings after the send.
  EXPECT_EQ(s.c.Provider()->ConfigGeral().ModoEnvio, meLoteAssincrono);
}

// Whatever ran before, an operation sends the request a fresh provider sends.
TEST(Giss, RequestsDoNotDependOnWhatRanBefore) {
  struct Caso {
    std::vector<TMetodo> Antes;
    TMetodo Metodo;
  };
  const std::vector<Caso> casos = {
      {{tmCancelarNFSe}, tmRecepcionar},
      {{tmRecepcionar}, tmConsultarLote},
      {{tmConsultarLote}, tmSubstituirNFSe},
      {{tmRecepcionar}, tmSubstituirNFSe},
      {{tmSubstituirNFSe}, tmCancelarNFSe},
      {{tmConsultarNFSePorRps, tmCancelarNFSe}, tmRecepcionar},
      {{tmConsultarNFSePorFaixa}, tmSubstituirNFSe},
  };
  // Each case compares two scenarios: novo runs only the final operation, while s runs the
  // operations in Antes first. For example, a query and a cancellation both use ns3 and ns4, and
  // the lot sent after them must still match the unprefixed lot from novo.
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(OperacaoABRASFv2(k.Antes.front()).Nome) + " -> " + OperacaoABRASFv2(k.Metodo).Nome);
    Cenario novo(Giss());
    const std::string esperado = Enviar(novo, k.Metodo);
    // Without this check, two empty messages would compare equal and the case would pass with
    // nothing built.
    ASSERT_FALSE(esperado.empty());
    Cenario s(Giss());
    for (TMetodo m : k.Antes) {
      EXPECT_FALSE(Enviar(s, m).empty());
      s.c.NotasFiscais().Clear();  // each operation with its own invoice
    }
    EXPECT_EQ(Enviar(s, k.Metodo), esperado);
  }
}

TEST(Giss, RangeQueryFromTenToTenAndCancellationWithTheConfiguredMunicipality) {
  {
    Cenario s(Giss());
    s.Responder(Resposta(tmConsultarNFSePorFaixa, RespostaComErro("ConsultarNfseFaixaResposta", "E160", "T")));
    s.c.ConsultarNFSePorFaixa("10", "10");
    const std::string& msg = s.c.WebService().ConsultaNFSe().ArquivoEnvio;
    // Equal ends still write both limits, so 10 to 10 keeps NumeroNfseFinal. The page is 1
    // although the call passes none.
    EXPECT_NE(msg.find("<ns3:Faixa><ns3:NumeroNfseInicial>10</ns3:NumeroNfseInicial><ns3:NumeroNfseFinal>10"
                       "</ns3:NumeroNfseFinal></ns3:Faixa><ns3:Pagina>1</ns3:Pagina>"),
              std::string::npos)
        << msg;
    // The prefix follows the namespace an element belongs to: Prestador is part of the message
    // (ns3), its CpfCnpj content comes from the shared types (ns4).
    EXPECT_NE(msg.find("<ns3:Prestador><ns4:CpfCnpj><ns4:Cnpj>"), std::string::npos) << msg;
  }
  Cenario s(Giss());
  s.Responder(Resposta(tmCancelarNFSe, RespostaComErro("CancelarNfseResposta", "E160", "T")));
  TInfCancelamento inf;
  inf.NumeroNFSe = "789";
  inf.CodCancelamento = "2";
  // A municipality other than kMunicipioTeste, so the checks below can tell which source was used:
  // the configured code must be written and this one must appear nowhere in the message.
  inf.CodMunicipio = 3550308;
  s.c.CancelarNFSe(inf);
  const std::string& msg = s.c.WebService().CancelaNFSe().ArquivoEnvio;
  EXPECT_NE(msg.find("<ns3:Pedido><ns4:InfPedidoCancelamento Id=\""), std::string::npos) << msg;
  EXPECT_NE(msg.find("<ns4:CodigoMunicipio>" + std::to_string(kMunicipioTeste) + "</ns4:CodigoMunicipio>"),
            std::string::npos)
      << msg;
  EXPECT_EQ(msg.find("3550308"), std::string::npos) << msg;
  // No namespace repeated on the signed element.
  EXPECT_EQ(Ocorrencias(msg, "xmlns:ns3="), 1) << msg;
}

TEST(Giss, WithoutTheCatalogueBaseNothingIsSent) {
  OpcoesCenario o = Giss();
  // Clears both bases, so neither environment has one to build namespaces from.
  o.XMLNameSpace = {};
  Cenario s(o);
  // With an invoice present, an empty list can't be what stops the send; the error checked below
  // has to name XMLNameSpace.
  s.NovaNota("1");
  s.c.Emitir("1", meLoteAssincrono, false);
  EXPECT_TRUE(s.http->Requisicoes().empty());
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  // Makes sure there is an error before Items(0) is read.
  ASSERT_FALSE(r.Erros().Count() == 0);
  EXPECT_NE(r.Erros().Items(0).Descricao.find("XMLNameSpace"), std::string::npos) << r.Erros().Items(0).Descricao;
}

// CodigoPais written as ISO 3166-1 numeric, read back as IBGE; a code the table lacks
// gives 0 and the when-filled rule leaves the element out; the taker's address never
// carries it, the foreign address does.
TEST(Giss, CountryCodesBothWays) {
  struct Caso {
    int Ibge;
    const char* Escrito;  // nullptr: left out
  };
  // ISO numeric codes have three digits and are written padded to four: IBGE 1058 becomes 076,
  // then 0076. The code 9999 has no entry in the table, so no element is expected.
  for (const Caso& k : {Caso{1058, "<CodigoPais>0076</CodigoPais>"}, Caso{2496, "<CodigoPais>0840</CodigoPais>"},
                        Caso{9999, nullptr}}) {
    SCOPED_TRACE(k.Ibge);
    Cenario s(Giss());
    TNFSe& n = s.NovaNota("1");
    n.Servico.CodigoPais = k.Ibge;
    // The taker gets a valid code in every case. The count below is therefore 1 when only the
    // service's code is written, and 0 for 9999 even though the taker holds 1058.
    n.Tomador.Endereco.CodigoPais = 1058;
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    EXPECT_EQ(Ocorrencias(xml, "<CodigoPais>"), k.Escrito ? 1 : 0) << xml;
    if (k.Escrito) {
      EXPECT_NE(xml.find(std::string("<Servico>")), std::string::npos);
      EXPECT_NE(xml.find(k.Escrito), std::string::npos) << xml;
    }
    EXPECT_NE(xml.find("<TomadorServico>"), std::string::npos) << xml;
    // Read back through the family's reader.
    TNFSe lida;
    // The reader fills lida, which is declared first so that it outlives the reader. The cast to a
    // reference throws if the provider is of another class, which fails the test instead of using
    // a null pointer.
    auto leitor = dynamic_cast<TVexaNFSeProviderGiss204&>(*s.c.Provider()).CriarLeitorXml(lida);
    leitor->Arquivo = xml;
    ASSERT_TRUE(leitor->LerXml());
    // For 9999 the element was never written, so the code doesn't survive the round trip and reads
    // as 0.
    EXPECT_EQ(lida.Servico.CodigoPais, k.Escrito ? k.Ibge : 0);
  }
  // A foreign taker: the code in EnderecoExterior.
  Cenario s(Giss());
  TNFSe& n = s.NovaNota("1");
  // UF "EX" is what marks the address as foreign here and leads to EnderecoExterior, the one taker
  // address that carries CodigoPais.
  n.Tomador.Endereco.UF = "EX";
  n.Tomador.Endereco.CodigoPais = 1058;
  // Keeps the service from contributing a country code, so the first "0076" in the document, the
  // one replaced further down, is the taker's.
  n.Servico.CodigoPais = 0;
  const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
  EXPECT_NE(xml.find("<EnderecoExterior><CodigoPais>0076</CodigoPais>"), std::string::npos) << xml;
  // Read back as IBGE; an ISO code the table lacks is read as 0.
  for (const auto& [iso, ibge] : std::vector<std::pair<std::string, int>>{{"0076", 1058}, {"0840", 2496}, {"0248", 0}}) {
    SCOPED_TRACE(iso);
    TNFSe lida;
    auto leitor = dynamic_cast<TVexaNFSeProviderGiss204&>(*s.c.Provider()).CriarLeitorXml(lida);
    // Works on a copy because xml must keep its "0076" for the next round to find and replace.
    std::string outro = xml;
    outro.replace(outro.find("0076"), 4, iso);
    leitor->Arquivo = outro;
    // An unknown ISO code is not a reading failure: LerXml still succeeds for 0248 and only the
    // field ends up 0.
    ASSERT_TRUE(leitor->LerXml());
    EXPECT_EQ(lida.Tomador.Endereco.CodigoPais, ibge);
  }
}

TEST(Giss, SignedLotLotQueryCancellationAndSubstitutionVerify) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  const std::string lote = kBaseProducao + "/enviar-lote-rps-envio-v2_04.xsd";
  const std::string sub = kBaseProducao + "/substituir-nfse-envio-v2_04.xsd";
  // xmlsec1 matches these elements by namespace and name, and Giss spreads them over several
  // namespaces. InfPedidoCancelamento is listed twice because it belongs to the types namespace in
  // a cancellation but to the message's own namespace in a substitution.
  const std::string ids = " --id-attr:Id '" + kTipos + ":InfDeclaracaoPrestacaoServico' --id-attr:Id '" + lote +
                          ":LoteRps' --id-attr:Id '" + kTipos + ":InfPedidoCancelamento' --id-attr:Id '" + sub +
                          ":SubstituicaoNfse' --id-attr:Id '" + sub + ":InfPedidoCancelamento'";
  struct Caso {
    TMetodo Metodo;
    int Assinaturas;
  };
  // The lot has 3 signatures: one for each of its two RPS and one for the lot. The substitution
  // has 2, the other two messages 1 each.
  for (const Caso& k : {Caso{tmRecepcionar, 3}, Caso{tmConsultarLote, 1}, Caso{tmCancelarNFSe, 1},
                        Caso{tmSubstituirNFSe, 2}}) {
    SCOPED_TRACE(OperacaoABRASFv2(k.Metodo).Nome);
    OpcoesCenario o = Giss();
    o.CertificadoReal = true;
    Cenario s(o);
    // Added before Enviar, whose operation brings an invoice of its own, so the lot goes out with
    // two RPS.
    if (k.Metodo == tmRecepcionar) s.NovaNota("2");
    const std::string enviado = Enviar(s, k.Metodo);
    // The text recovered from the envelope must equal the signed message character for character,
    // since a change inside signed content would alter its digest. It also means that verifying
    // enviado covers what was really sent.
    EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", NomesDe(k.Metodo).Acao + "Request", "nfseDadosMsg"}), enviado);
    VerificarComXmlsec(s, "giss.xml", enviado, ids, k.Assinaturas);
  }
}

// ---------------------------------------------------------------------------------------
// PRODAUB

TEST(PRODAUB, IdentifiersOfDeclarationLotAndCancellation) {
  Cenario s(PRODAUB());
  // The Id joins number, series and a final 1, with leading zeros kept: "0012" + "1" + "1" gives
  // ID_001211.
  TNFSe& n = s.NovaNota("0012");
  n.IdentificacaoRps.Serie = "1";
  const std::string rps = s.c.NotasFiscais().Items(0)->GerarXML();
  EXPECT_NE(rps.find("<InfDeclaracaoPrestacaoServico Id=\"ID_001211\""), std::string::npos) << rps;

  struct Caso {
    TMetodo Metodo;
    std::string IdAssinado, IdSignatureValue;
  };
  auto* p = dynamic_cast<TVexaNFSeProviderPRODAUB204*>(s.c.Provider().get());
  ASSERT_NE(p, nullptr);
  // The signature's Id is ID_ASSINATURA_ plus the element's Id without its leading "ID_" or
  // "Lote_": ID_123A1 gives 123A1 and Lote_45 gives 45. Only that first part is dropped, so
  // PEDIDO_CANCELAMENTO_ stays. An element with no Id yields the bare prefix.
  for (const auto& [xml, elemento, esperado] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"<Rps><InfDeclaracaoPrestacaoServico Id=\"ID_123A1\"/></Rps>", "InfDeclaracaoPrestacaoServico",
            " Id=\"ID_ASSINATURA_123A1\""},
           {"<E><LoteRps Id=\"Lote_45\"/></E>", "LoteRps", " Id=\"ID_ASSINATURA_45\""},
           {"<Pedido><InfPedidoCancelamento Id=\"ID_PEDIDO_CANCELAMENTO_789\"/></Pedido>", "InfPedidoCancelamento",
            " Id=\"ID_ASSINATURA_PEDIDO_CANCELAMENTO_789\""},
           {"<Pedido><InfPedidoCancelamento/></Pedido>", "InfPedidoCancelamento", " Id=\"ID_ASSINATURA_\""},
       }) {
    // The result is a whole attribute with its leading space, ready to be placed straight after a
    // tag name.
    EXPECT_EQ(p->SetIdSignatureValue(xml, elemento, "Id"), esperado) << xml;
  }
  // Only the third argument reaches the Id, and its slash is kept as given.
  EXPECT_EQ(p->DefinirIDCancelamento("11222333000181", "12345", "2024/15"),
            " Id=\"ID_PEDIDO_CANCELAMENTO_2024/15\"");
}

TEST(PRODAUB, CancellationLotAndSubstitution) {
  {
    Cenario s(PRODAUB());
    s.Responder(Resposta(tmCancelarNFSe, RespostaComErro("CancelarNfseResposta", "E160", "T")));
    TInfCancelamento inf;
    inf.NumeroNFSe = "789";
    inf.CodCancelamento = "1";
    s.c.CancelarNFSe(inf);
    const std::string& msg = s.c.WebService().CancelaNFSe().ArquivoEnvio;
    EXPECT_NE(msg.find("<InfPedidoCancelamento Id=\"ID_PEDIDO_CANCELAMENTO_789\""), std::string::npos) << msg;
    // Assinados records each signing as "parent|signed element"; the exact comparison also rules
    // out a second signing.
    EXPECT_EQ(s.Assinados, (std::vector<std::string>{"Pedido|InfPedidoCancelamento"}));
  }
  {
    Cenario s(PRODAUB());
    s.NovaNota("5");
    const std::string lote = Enviar(s, tmRecepcionarSincrono);
    // PRODAUB's lot children carry no namespace declarations, where Giss repeats one on each
    // child.
    EXPECT_NE(lote.find("<LoteRps Id=\"Lote_1\" versao=\"2.04\"><NumeroLote>1</NumeroLote><Prestador><CpfCnpj>"),
              std::string::npos)
        << lote;
  }
  // The substitution: only the cancellation it carries is signed (as every cancellation);
  // neither the replacing RPS nor the request.
  Cenario s(PRODAUB());
  const std::string sub = Enviar(s, tmSubstituirNFSe);
  EXPECT_NE(sub.find("<SubstituicaoNfse Id=\"Sub_10\"><Pedido><InfPedidoCancelamento Id=\"ID_PEDIDO_CANCELAMENTO_7\""),
            std::string::npos)
      << sub;
  EXPECT_EQ(Ocorrencias(sub, "<Signature"), 1) << sub;
  // The signature is a sibling placed right after Pedido, not inside it, and the replacing RPS
  // follows it directly.
  EXPECT_NE(sub.find("</Pedido><Signature/><Rps>"), std::string::npos) << sub;
  // The closing tags have to be adjacent, which leaves no room for a signature on the RPS, on
  // SubstituicaoNfse or on the root.
  EXPECT_NE(sub.find("</InfDeclaracaoPrestacaoServico></Rps></SubstituicaoNfse></SubstituirNfseEnvio>"),
            std::string::npos)
      << sub;
  EXPECT_EQ(s.Assinados, (std::vector<std::string>{"Pedido|InfPedidoCancelamento"}));
}

TEST(PRODAUB, SignedRpsLotAndCancellationVerifyAndTheLotIsValid) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  const std::string ns = "http://www.abrasf.org.br/nfse.xsd";
  // All PRODAUB messages share one namespace, so a single list of Id elements serves the lot, the
  // lone RPS and the cancellation.
  const std::string ids = " --id-attr:Id '" + ns + ":InfDeclaracaoPrestacaoServico' --id-attr:Id '" + ns +
                          ":LoteRps' --id-attr:Id '" + ns + ":InfPedidoCancelamento'";
  OpcoesCenario o = PRODAUB();
  o.CertificadoReal = true;
  {
    Cenario s(o);
    s.NovaNota("12");
    const std::string lote = Enviar(s, tmRecepcionarSincrono);  // RPS 12 and 10
    // The lot's signature takes its Id from Lote_1, and those of the RPS from number, series and
    // final 1, as in 12A1 and 10A1. The three differ, as Ids within one document must.
    EXPECT_NE(lote.find("<SignatureValue Id=\"ID_ASSINATURA_1\">"), std::string::npos) << lote;
    EXPECT_NE(lote.find("<SignatureValue Id=\"ID_ASSINATURA_12A1\">"), std::string::npos) << lote;
    EXPECT_NE(lote.find("<SignatureValue Id=\"ID_ASSINATURA_10A1\">"), std::string::npos) << lote;
    VerificarComXmlsec(s, "lote.xml", lote, ids, 3);
    // The first invoice's RPS must also verify on its own, outside the lot that carried it.
    VerificarComXmlsec(s, "rps.xml", s.c.NotasFiscais().Items(0)->XmlRps, ids, 1);
    // The schema check runs only where the shared schema file is found; elsewhere the test goes on
    // without it.
    if (const auto xsd = testsupport::SharedFile("schemas/abrasf_v2.04/nfse_v2-04.xsd"); !xsd.empty()) {
      EXPECT_EQ(ErrosSchema(s.dir, xsd, lote), "");
    }
  }
  // The NFS-e number as given, escaped in both Ids; the document stays well-formed and verifies.
  for (const auto& [numero, id] : std::vector<std::pair<std::string, std::string>>{
           {"789", "PEDIDO_CANCELAMENTO_789"}, {"78&\"9", "PEDIDO_CANCELAMENTO_78&amp;&quot;9"}}) {
    SCOPED_TRACE(numero);
    Cenario s(o);
    s.Responder(Resposta(tmCancelarNFSe, RespostaComErro("CancelarNfseResposta", "E160", "T")));
    TInfCancelamento inf;
    // The second number holds & and a double quote. Unescaped, the quote would end the Id
    // attribute early and the & would make the XML malformed.
    inf.NumeroNFSe = numero;
    inf.CodCancelamento = "1";
    s.c.CancelarNFSe(inf);
    const std::string& canc = s.c.WebService().CancelaNFSe().ArquivoEnvio;
    EXPECT_NE(canc.find(" Id=\"ID_" + id + "\"><IdentificacaoNfse>"), std::string::npos) << canc;
    EXPECT_NE(canc.find("<SignatureValue Id=\"ID_ASSINATURA_" + id + "\">"), std::string::npos) << canc;
    // Verification resolves the reference on the parsed document, where the escaped Id has become
    // plain text again, so the reference and the Id must still agree after unescaping.
    VerificarComXmlsec(s, "cancelamento.xml", canc, ids, 1);
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
