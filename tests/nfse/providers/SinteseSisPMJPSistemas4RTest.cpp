// Three families on the version 2 kit that differ in one rule each: Sintese's actions
// from the catalogue's SoapAction, SisPMJP's ISS value per invoice, Sistemas4R's
// procedures by environment and its ampersands; golden requests, signatures as sent and
// answers of each.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "SisPMJP.Provider.hpp"
#include "Sintese.Provider.hpp"
#include "Sistemas4R.Provider.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

const std::string kAbrasf = "http://www.abrasf.org.br/nfse.xsd";
// Base of the SisPMJP actions, kept without a closing "/": the checks that use it add the slash
// themselves, and one cuts the action at its size plus one.
const std::string kServico = "http://nfse.abrasf.org.br";

OpcoesCenario Opcoes(const char* Provedor, const char* Versao, bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = Provedor;
  o.Versao = Versao;
  o.Producao = Producao;
  return o;
}

OpcoesCenario Sintese(bool Producao = true) {
  OpcoesCenario o = Opcoes("Sintese", "2.04", Producao);
  // Production comes first, homologation second. One base lacks the closing "/" and the other has
  // it, so the two environments together show that the slash is added when missing and not doubled
  // when present.
  o.SoapAction = {"http://sintese.producao.teste/ws", "http://sintese.homologacao.teste/ws/"};
  return o;
}

// Builds an answer whose ABRASF message travels as escaped text inside one output element. Saida
// is the name of that element and varies by family: "outputXML" for Sintese and SisPMJP,
// "Resposta" for Sistemas4R. A wrong name would leave the provider without the message to read.
std::string Resposta(const std::string& Saida, const std::string& Abrasf) {
  return "<r:Resposta xmlns:r=\"urn:r\"><" + Saida + ">" + EscaparTextoXml(Abrasf) + "</" + Saida + "></r:Resposta>";
}

// Finds the table row of a method by linear search, first match wins. The result is a reference
// into the table, so callers that keep it rely on the table outliving this call.
const OperacaoComponente& Operacao(TMetodo m) {
  for (const OperacaoComponente& op : OperacoesABRASFv2())
    if (op.Metodo == m) return op;
  // A method without a row stops the test with an exception, so a table that lost an operation
  // cannot pass unnoticed.
  throw std::logic_error("operação fora da tabela");
}

// The signatures of a saved text verify with xmlsec1 (ANumero of them).
void ConferirAssinaturas(const testsupport::TempDir& ADir, const std::string& ANome, const std::string& AXml,
                         int ANumero) {
  // The text goes to a file in the scenario's directory because the signature helpers work on a
  // path. The count is checked as well as the failures: an empty list of failures alone would not
  // reveal that a signature is missing.
  const auto arquivo = ADir / ANome;
  testsupport::WriteFile(arquivo, AXml);
  EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), ANumero) << AXml;
  EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
}

}  // namespace

// ---- Sintese

TEST(Sintese, ServedFor204WithItsSettings) {
  Cenario s(Sintese());
  // The cast proves which class the family and version resolve to; the assertion must come before
  // the first use of the pointer, which is null when another provider is served.
  auto* p = dynamic_cast<TVexaNFSeProviderSintese204*>(s.c.Provider().get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->ConfigWebServices().VersaoDados, "2.04");
  EXPECT_EQ(p->ConfigWebServices().AtribVerLote, "versao");
  EXPECT_TRUE(p->ConfigMsgDados().GerarPrestadorLoteRps);
  const TConfigAssinar& a = p->ConfigAssinar();
  EXPECT_TRUE(a.Rps && a.LoteRps && a.RpsGerarNFSe && a.CancelarNFSe);
  EXPECT_EQ(p->ConfigMsgDados().DadosCabecalho,
            "<cabecalho versao=\"2.04\" xmlns=\"" + kAbrasf + "\"><versaoDados>2.04</versaoDados></cabecalho>");
}

// Every operation: "nfse:" + the ABRASF root with header and message escaped, the action
// the environment's catalogue SoapAction (a "/" added when missing) + the operation.
TEST(Sintese, GoldenRequestsAndActionsOfTheTenOperations) {
  struct Linha {
    TMetodo metodo;
    const char* acao;
    const char* resposta;
  };
  // Each row pairs the method with the operation name that ends the action and with the root of
  // its answer. The two do not always share a stem, as in RecepcionarLoteRps and
  // EnviarLoteRpsResposta, so both are written out.
  const std::vector<Linha> linhas = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta"},
      {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono", "EnviarLoteRpsSincronoResposta"},
      {tmGerar, "GerarNfse", "GerarNfseResposta"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorFaixa, "ConsultarNfseFaixa", "ConsultarNfseFaixaResposta"},
      {tmConsultarNFSePorRps, "ConsultarNfseRps", "ConsultarNfseRpsResposta"},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta"},
      {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta"},
      {tmSubstituirNFSe, "SubstituirNfse", "SubstituirNfseResposta"},
  };
  for (bool producao : {true, false}) {
    for (const Linha& l : linhas) {
      const OperacaoComponente& op = Operacao(l.metodo);
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      // A new scenario for each pass keeps the request list and the recorded errors apart; the
      // check for exactly one request depends on it.
      Cenario s(Sintese(producao));
      // The answer is a refusal for every operation, so one error check serves all ten rows.
      // Finding E9 in the result shows that the escaped text was unwrapped and read under the root
      // expected for that operation.
      s.Responder(Resposta("outputXML", RespostaComErro(l.resposta, "E9", "Recusado")));
      op.Executar(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      const TNFSeWebserviceResponse& r = op.Resposta(s);
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), std::string(producao ? "http://sintese.producao.teste/ws/"
                                                               : "http://sintese.homologacao.teste/ws/") +
                                              l.acao);
      const std::string elemento = std::string(op.Envio);
      // Compares the text carried by the body with the message the response object recorded, so
      // what is kept as sent is what really went out.
      EXPECT_EQ(TextoEm(req.Body, {"Body", elemento, "nfseDadosMsg"}), r.ArquivoEnvio);
      // Golden files are compared on the production pass only, one per operation and named after
      // the action, such as sintese_GerarNfse.xml. The homologation pass relies on the URL, action
      // and message checks.
      if (producao) ConferirGolden("sintese_" + std::string(l.acao) + ".xml", req.Body);
      EXPECT_EQ(Itens(r.Erros()).at(0), (Item{"E9", "Recusado"}));
    }
  }
}

TEST(Sintese, WithoutCatalogueSoapActionNothingIsSent) {
  OpcoesCenario o = Sintese();
  // Clears the bases of both environments. The query must then end in an error recorded on its own
  // response, with nothing handed to the HTTP double.
  o.SoapAction = {};
  Cenario s(o);
  s.c.ConsultarLoteRps("PROT1");
  const std::vector<Item> erros = Itens(s.c.WebService().ConsultaLoteRps().Erros());
  ASSERT_EQ(erros.size(), 1u);
  EXPECT_EQ(erros[0].Codigo, "X999");
  EXPECT_NE(erros[0].Descricao.find("SoapAction"), std::string::npos) << erros[0].Descricao;
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

// A synchronous lot signed with a real certificate: RPS and lot signatures verify in the
// request as sent, which is the message of the body.
TEST(Sintese, SignedLotVerifiesAsSent) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = Sintese();
  o.CertificadoReal = true;
  Cenario s(o);
  // The ampersand puts an escaped character inside the signed content, which is escaped once more
  // in the SOAP body. Any change to it between signing and sending would break the digest.
  s.NovaNota("10").Tomador.RazaoSocial = "Cliente & Filhos";
  s.Responder(Resposta("outputXML", RespostaComErro("EnviarLoteRpsSincronoResposta", "E9", "Recusado")));
  s.c.Emitir("7", meLoteSincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  ASSERT_EQ(CodigosErro(r).at(0), "E9");
  EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", "EnviarLoteRpsSincronoEnvio", "nfseDadosMsg"}), r.ArquivoEnvio);
  EXPECT_NE(r.ArquivoEnvio.find("<Prestador><CpfCnpj>"), std::string::npos) << r.ArquivoEnvio;
  // One note gives two signatures, its RPS and the lot; adding notes to this scenario would
  // require a higher count.
  ConferirAssinaturas(s.dir, "lote.xml", r.ArquivoEnvio, 2);
}

TEST(Sintese, WriterSettings) {
  Cenario s(Sintese());
  TNFSe& n = s.NovaNota("10");
  n.Servico.Valores.Aliquota = 2.5;
  // The country code is filled on purpose: its absence from the XML below then comes from the
  // writer's settings and not from an empty field.
  n.Tomador.Endereco.CodigoPais = 1058;
  const std::string rps = s.c.NotasFiscais().Items(0)->GerarXML();
  EXPECT_EQ(TextoEm(rps, {"InfDeclaracaoPrestacaoServico", "Servico", "Valores", "Aliquota"}), "2.50");
  EXPECT_NE(rps.find("<TomadorServico>"), std::string::npos) << rps;
  EXPECT_EQ(TextoEm(rps, {"InfDeclaracaoPrestacaoServico", "TomadorServico", "Endereco", "CodigoPais"}), "<ausente>");
}

// ---- SisPMJP

TEST(SisPMJP, StandardWrapperSigningTheLot) {
  Cenario s(Opcoes("SisPMJP", "2.02"));
  ASSERT_NE(dynamic_cast<TVexaNFSeProviderSisPMJP202*>(s.c.Provider().get()), nullptr);
  for (const OperacaoComponente& op : OperacoesABRASFv2()) {
    SCOPED_TRACE(op.Nome);
    Cenario c(Opcoes("SisPMJP", "2.02"));
    // The answer carries nothing useful because this loop looks only at the request: its action
    // and the element that opens the body.
    c.Responder("<x/>");
    op.Executar(c);
    ASSERT_EQ(c.http->Requisicoes().size(), 1u);
    const std::string acao = c.Ultima().Header("SOAPAction");
    // The prefix is asserted before the cut on the next line, which would otherwise yield a wrong
    // name or throw on a short action. For ".../RecepcionarLoteRpsSincrono" the cut leaves the
    // operation, and the expected element is "nfse:RecepcionarLoteRpsSincronoRequest".
    ASSERT_EQ(acao.rfind(kServico + "/", 0), 0u) << acao;
    const std::string elemento = "nfse:" + acao.substr(kServico.size() + 1) + "Request";
    EXPECT_EQ(CorpoSoap(c.Ultima().Body).rfind("<" + elemento + "><nfseCabecMsg>", 0), 0u) << c.Ultima().Body;
  }
  s.NovaNota("10");
  s.Responder(Resposta("outputXML", RespostaComErro("EnviarLoteRpsSincronoResposta", "E9", "Recusado")));
  s.c.Emitir("1", meLoteSincrono, false);
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), kServico + "/RecepcionarLoteRpsSincrono");
  ConferirGolden("sispmjp_lote_sincrono.xml", s.Ultima().Body);
  // The whole list is compared, so a single entry means that the lot was signed and that no
  // signature was requested for the RPS.
  EXPECT_EQ(s.Assinados, std::vector<std::string>{"EnviarLoteRpsSincronoEnvio|LoteRps"});
  EXPECT_EQ(Itens(s.c.WebService().Emite().Erros()).at(0), (Item{"E9", "Recusado"}));
}

// The ISS value is written for a municipal micro-enterprise and for a micro-enterprise
// or small business outside the Simples Nacional only.
TEST(SisPMJP, IssValuePerInvoice) {
  struct Caso {
    TnfseRegimeEspecialTributacao regime;
    TnfseSimNao optante;
    bool escrito;
  };
  // Only the first regime depends on the Simples Nacional option; the municipal one is written
  // with either value, and the remaining ones are not written whatever the option.
  const std::vector<Caso> casos = {
      {retMicroempresarioEmpresaPP, snSim, false}, {retMicroempresarioEmpresaPP, snNao, true},
      {retMicroempresaMunicipal, snSim, true},     {retMicroempresaMunicipal, snNao, true},
      {retNenhum, snNao, false},                   {retNenhum, snSim, false},
      {retEstimativa, snNao, false},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::to_string(k.regime) + "/" + std::to_string(k.optante));
    Cenario s(Opcoes("SisPMJP", "2.02"));
    TNFSe& n = s.NovaNota("10");
    n.RegimeEspecialTributacao = k.regime;
    n.OptanteSimplesNacional = k.optante;
    // A value other than zero, so that "<ausente>" can only come from the regime rule.
    n.Servico.Valores.ValorIss = 5;
    const std::string valor =
        TextoEm(s.c.NotasFiscais().Items(0)->GerarXML(), {"InfDeclaracaoPrestacaoServico", "Servico", "Valores",
                                                          "ValorIss"});
    EXPECT_EQ(valor, k.escrito ? "5.00" : "<ausente>");
  }
}

TEST(SisPMJP, RateAndItemCode) {
  Cenario s(Opcoes("SisPMJP", "2.02"));
  TNFSe& n = s.NovaNota("10");
  n.Servico.Valores.Aliquota = 2.5;
  n.Servico.ItemListaServico = "01.05";
  const std::string rps = s.c.NotasFiscais().Items(0)->GerarXML();
  EXPECT_EQ(TextoEm(rps, {"InfDeclaracaoPrestacaoServico", "Servico", "Valores", "Aliquota"}), "2.50");
  // "01.05" loses its dot and its leading zero and becomes "105". The rate, by contrast, stays a
  // percentage with two decimals, 2.5 giving "2.50".
  EXPECT_EQ(TextoEm(rps, {"InfDeclaracaoPrestacaoServico", "Servico", "ItemListaServico"}), "105");
}

// ---- Sistemas4R

// Each of the four operations by environment: the procedure declaring its namespace,
// "Entrada" with the message escaped, the action of its own row.
TEST(Sistemas4R, ProceduresAndActionsByEnvironment) {
  struct Caso {
    TMetodo metodo;
    const char* elemento;
    const char* ns;
    const char* acaoProducao;
    const char* acaoHomologacao;
    const char* resposta;
  };
  // Actions are spelled out in full since they do not follow from the element: the lot query has
  // another namespace and no "/" after "action", and homologation puts "AH" where production has
  // "A".
  const std::vector<Caso> casos = {
      {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono.Execute", "Abrasf2",
       "Abrasf2action/ARECEPCIONARLOTERPSSINCRONO.Execute", "Abrasf2action/AHRECEPCIONARLOTERPSSINCRONO.Execute",
       "EnviarLoteRpsSincronoResposta"},
      {tmConsultarLote, "ConsultarLoteRps.Execute", "AbrasfNFSe", "AbrasfNFSeactionACONSULTARLOTERPS.Execute",
       "AbrasfNFSeactionAHCONSULTARLOTERPS.Execute", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps.Execute", "Abrasf2", "Abrasf2action/ACONSULTARNFSEPORRPS.Execute",
       "Abrasf2action/AHCONSULTARNFSEPORRPS.Execute", "ConsultarNfseRpsResposta"},
      {tmCancelarNFSe, "CancelarNfse.Execute", "Abrasf2", "Abrasf2action/ACANCELARNFSE.Execute",
       "Abrasf2action/AHCANCELARNFSE.Execute", "CancelarNfseResposta"},
  };
  for (bool producao : {true, false}) {
    for (const Caso& k : casos) {
      const OperacaoComponente& op = Operacao(k.metodo);
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      Cenario s(Opcoes("Sistemas4R", "2.00", producao));
      ASSERT_NE(dynamic_cast<TVexaNFSeProvider4R200*>(s.c.Provider().get()), nullptr);
      s.Responder(Resposta("Resposta", RespostaComErro(k.resposta, "E9", "Recusado")));
      op.Executar(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      const TNFSeWebserviceResponse& r = op.Resposta(s);
      // Homologation prefixes the procedure with "h": "CancelarNfse.Execute" becomes
      // "hCancelarNfse.Execute". The namespace is the same in both environments.
      const std::string elemento = (producao ? "" : "h") + std::string(k.elemento);
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), producao ? k.acaoProducao : k.acaoHomologacao);
      // The comparison covers the entire body content, so an extra header element, a second
      // escaping or another attribute would fail it.
      EXPECT_EQ(CorpoSoap(req.Body), "<" + elemento + " xmlns=\"" + k.ns + "\"><Entrada>" +
                                         EscaparTextoXml(r.ArquivoEnvio) + "</Entrada></" + elemento + ">");
      if (producao) ConferirGolden("sistemas4r_" + std::string(k.elemento) + ".xml", req.Body);
      EXPECT_EQ(Itens(r.Erros()).at(0), (Item{"E9", "Recusado"}));
    }
  }
}

TEST(Sistemas4R, OperationsTheServiceLacksRecordX999) {
  // These six methods and the four of the previous test make up the ten operations. The text is
  // the name placed in the message, as in "Serviço Gerar NFSe não implementado para este
  // provedor."
  const std::vector<std::pair<TMetodo, std::string>> faltam = {
      {tmRecepcionar, "Recepcionar"},
      {tmGerar, "Gerar NFSe"},
      {tmConsultarNFSePorFaixa, "Consultar NFSe Por Faixa"},
      {tmConsultarNFSeServicoPrestado, "Consultar Serviço Prestado NFSe"},
      {tmConsultarNFSeServicoTomado, "Consultar Serviço Tomado NFSe"},
      {tmSubstituirNFSe, "Substituir NFSe"}};
  for (const auto& [metodo, nome] : faltam) {
    const OperacaoComponente& op = Operacao(metodo);
    SCOPED_TRACE(op.Nome);
    Cenario s(Opcoes("Sistemas4R", "2.00"));
    op.Executar(s);
    EXPECT_EQ(Itens(op.Resposta(s).Erros()),
              (std::vector<Item>{{"X999", "Serviço " + nome + " não implementado para este provedor."}}));
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// The RPS is signed on "Rps" (its Id), with dates and times; the signature verifies in
// the lot as sent.
TEST(Sistemas4R, RpsSignedOnRpsVerifies) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = Opcoes("Sistemas4R", "2.00");
  o.CertificadoReal = true;
  Cenario s(o);
  s.NovaNota("10").Tomador.RazaoSocial = "Cliente & Filhos";
  s.Responder(Resposta("Resposta", RespostaComErro("EnviarLoteRpsSincronoResposta", "E9", "Recusado")));
  s.c.Emitir("7", meLoteSincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  ASSERT_EQ(CodigosErro(r).at(0), "E9");
  const std::string rps = s.c.NotasFiscais().Items(0)->XmlRps;
  EXPECT_NE(rps.find("<Rps Id=\"Rps_10A\">"), std::string::npos) << rps;
  EXPECT_EQ(rps.find("<InfDeclaracaoPrestacaoServico Id="), std::string::npos) << rps;
  EXPECT_NE(rps.find("<DataEmissao>2024-03-15T10:30:00</DataEmissao>"), std::string::npos) << rps;
  // The RPS is verified alone and then inside the lot, where the count rises to two with the lot's
  // own signature. Both matter because embedding can change the namespaces in scope, and with them
  // the digest.
  ConferirAssinaturas(s.dir, "rps.xml", rps, 1);
  ConferirAssinaturas(s.dir, "lote.xml", r.ArquivoEnvio, 2);
}

// Ampersands: a reference stays one ("A &amp; B" reads "A & B"); a bare one is mended
// ("A & B" reads "A & B"); the line-break text reads back as a line break.
TEST(Sistemas4R, ReaderAmpersandsAndLineBreaks) {
  const std::string inicio = "<CompNfse xmlns=\"" + kAbrasf + "\"><Nfse versao=\"2.00\"><InfNfse Id=\"n1\"><Numero>"
                             "321</Numero><DeclaracaoPrestacaoServico><InfDeclaracaoPrestacaoServico><Servico>"
                             "<Discriminacao>";
  const std::string fim = "</Discriminacao></Servico></InfDeclaracaoPrestacaoServico></DeclaracaoPrestacaoServico>"
                          "</InfNfse></Nfse></CompNfse>";
  struct Caso {
    std::string discriminacao, lida;
  };
  // The first case guards against mending twice, which would read "A &amp; B". The second is not
  // well-formed XML, so it loads only if mended before parsing. In the third, parsing leaves
  // "Corte&lt;br&gt;Escova", and that remaining text becomes CR LF.
  const std::vector<Caso> casos = {
      {"A &amp; B", "A & B"}, {"A & B", "A & B"}, {"Corte&amp;lt;br&amp;gt;Escova", "Corte\r\nEscova"}};
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.discriminacao);
    Cenario s(Opcoes("Sistemas4R", "2.00"));
    ASSERT_TRUE(s.c.NotasFiscais().LoadFromString(inicio + k.discriminacao + fim));
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Servico.Discriminacao, k.lida);
  }
}

// A clean-up of an answer that is not XML as received: the bare ampersand mended, the
// references kept.
TEST(Sistemas4R, AnswerWithBareAmpersandIsRead) {
  Cenario s(Opcoes("Sistemas4R", "2.00"));
  // The message is nested here as real elements instead of going through Resposta, whose escaping
  // would turn the bare ampersand into a valid reference and leave nothing to mend.
  s.http->Responder(200, EnvelopeResposta("<r:ConsultarLoteRps.ExecuteResponse xmlns:r=\"urn:r\"><Resposta>"
                                          "<ConsultarLoteRpsResposta xmlns=\"" + kAbrasf +
                                          "\"><ListaMensagemRetorno><MensagemRetorno><Codigo>E1</Codigo>"
                                          "<Mensagem>Silva & Filhos &amp; Cia</Mensagem></MensagemRetorno>"
                                          "</ListaMensagemRetorno></ConsultarLoteRpsResposta></Resposta>"
                                          "</r:ConsultarLoteRps.ExecuteResponse>"));
  s.c.ConsultarLoteRps("PROT1");
  EXPECT_EQ(Itens(s.c.WebService().ConsultaLoteRps().Erros()).at(0), (Item{"E1", "Silva & Filhos & Cia"}));
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
