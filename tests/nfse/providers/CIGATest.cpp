// The CIGA family over the recording transport: its settings, the golden requests of
// the six operations in the standard wrapper with CDATA, the HTML error pages and the
// HTTP error statuses, the cancellation answer without the confirmation level, the
// writer's country code, and the lot against the schema of its namespace.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>

#include "CIGA.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
#include "TestSupport.hpp"
#include "TestXmllint.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Wraps the canned answers and starts the expected SOAPAction: the cancellation has to send this
// text followed by "/CancelarNfse". The messages inside the wrapper use the other namespace, so a
// mix-up of the two breaks the golden comparison.
const std::string kServico = "http://nfse.abrasf.org.br";
const std::string kAbrasf = "http://www.abrasf.org.br/nfse.xsd";

OpcoesCenario CIGA(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "CIGA";
  o.Producao = Producao;
  return o;
}

// The cast is to a reference, so a provider of another class throws std::bad_cast here instead of
// giving a null pointer to check.
TVexaNFSeProviderCIGA& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeProviderCIGA&>(*s.c.Provider()); }

// The inner document is escaped, so it arrives as the text of outputXML and not as child elements.
// The provider has to unescape it before it can parse the answer.
std::string Resposta(const std::string& Abrasf) {
  return "<ns2:Response xmlns:ns2=\"" + kServico + "\"><outputXML>" + EscaparTextoXml(Abrasf) +
         "</outputXML></ns2:Response>";
}

// A refusal in the shape of the service. Raiz must be the answer element of the operation under
// test, and the three texts are the ones the tests expect back as {"E4", "Recusado", "Corrija"}.
std::string Erro(const std::string& Raiz) {
  return "<" + Raiz + " xmlns=\"" + kAbrasf + "\"><ListaMensagemRetorno><MensagemRetorno><Codigo>E4</Codigo>"
         "<Mensagem>Recusado</Mensagem><Correcao>Corrija</Correcao></MensagemRetorno></ListaMensagemRetorno></" +
         Raiz + ">";
}

// One row ties an operation to what it must send and to where its outcome is kept. Executar and
// Resultado of a row must speak of the same operation, because the response is fetched from
// WebService() after the call rather than returned by it.
struct OperacaoCIGA {
  const char* Nome;
  const char* Golden;
  const char* Elemento;
  const char* Acao;
  const char* Resposta;
  std::function<void(Cenario&)> Executar;
  std::function<TNFSeWebserviceResponse&(Cenario&)> Resultado;
};

// The number 77 matches the canned "Pedido" of CancellationAnswers, which echoes it in its Id and
// Numero.
void Cancelar(Cenario& s) {
  TInfCancelamento inf;
  inf.NumeroNFSe = "77";
  inf.CodCancelamento = "1";
  s.c.CancelarNFSe(inf);
}

const std::vector<OperacaoCIGA>& Operacoes() {
  // Built at the first call and shared afterwards. The rows keep no state between runs, as each
  // lambda works on the scene it is given.
  static const std::vector<OperacaoCIGA> ops = {
      {"lote", "ciga_recepcionar_lote.xml", "nfse:RecepcionarLoteRpsRequest", "/RecepcionarLoteRps",
       "EnviarLoteRpsResposta",
       [](Cenario& s) {
         // The lot is the one row that needs an invoice in the component; the other operations
         // work from their arguments alone.
         s.NovaNota("10");
         s.c.Emitir("1", meAutomatico, false);
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().Emite(); }},
      {"situacao do lote", "ciga_consultar_situacao.xml", "nfse:ConsultarSituacaoLoteRpsRequest",
       "/ConsultarSituacaoLoteRps", "ConsultarSituacaoLoteRpsResposta",
       [](Cenario& s) { s.c.ConsultarSituacao("PROT1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaSituacao(); }},
      {"consulta lote", "ciga_consultar_lote.xml", "nfse:ConsultarLoteRpsRequest", "/ConsultarLoteRps",
       "ConsultarLoteRpsResposta", [](Cenario& s) { s.c.ConsultarLoteRps("PROT1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); }},
      {"consulta por rps", "ciga_consultar_rps.xml", "nfse:ConsultarNfseRpsRequest", "/ConsultarNfsePorRps",
       "ConsultarNfseRpsResposta", [](Cenario& s) { s.c.ConsultarNFSePorRps("10", "A", "1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); }},
      {"consulta nfse", "ciga_consultar_nfse.xml", "nfse:ConsultarNfseRequest", "/ConsultarNfse",
       "ConsultarNfseResposta", [](Cenario& s) { s.c.ConsultarNFSePorNumero("123"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); }},
      {"cancelamento", "ciga_cancelar.xml", "nfse:CancelarNfseRequest", "/CancelarNfse", "CancelarNfseResposta",
       Cancelar, [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); }},
  };
  return ops;
}

// The texts of the body element's children, and whether each came as CDATA only.
struct Textos {
  std::string Elemento, Cabecalho, Dados;
  // Starts true and is cleared by a child that is not CDATA, so an element that is absent or has
  // no children leaves it true. Check it together with the texts, as the golden test does.
  bool CDATA = true;
};
// Takes the first child of Body as the operation element, whatever its name, and copies its two
// message texts. Lookup ignores the prefix, so the SOAP prefix of the envelope does not matter.
Textos LerTextos(const std::string& Envelope) {
  TVexaXmlDocument d;
  d.LoadFromXml(Envelope);
  Textos t;
  const TVexaXmlNode* body = d.Root()->Childrens().FindAnyNs("Body");
  const TVexaXmlNode* op = body ? body->Childrens().Item(0) : nullptr;
  // Without an operation element the texts stay empty, and the caller's comparison of the element
  // name fails with "nfse:" alone.
  if (op == nullptr) return t;
  t.Elemento = op->Name();
  // Each pair couples a tag with the field that receives its text, so one loop body fills both.
  for (auto [nome, destino] : {std::pair{"nfseCabecMsg", &t.Cabecalho}, std::pair{"nfseDadosMsg", &t.Dados}}) {
    const TVexaXmlNode* n = op->Childrens().FindAnyNs(nome);
    if (n == nullptr) continue;
    *destino = n->Content();
    // The flag is carried over from child to child and between the two elements: one plain text
    // node, even a line break beside the CDATA, makes it false for good.
    for (const TVexaXmlNode* f : n->Childrens()) t.CDATA = t.CDATA && f->NodeType() == ntCData;
  }
  return t;
}

// The golden text (empty when the file is missing, which fails the comparison).
std::string Golden(const std::string& Nome) {
  const auto arquivo = testsupport::SourceDir() / "tests/nfse/providers/golden" / Nome;
  // Trimming applies to the file alone: a final line break in the golden file is harmless, while
  // blanks around the request body still fail.
  return std::filesystem::exists(arquivo) ? Trim(testsupport::ReadFile(arquivo)) : std::string();
}

}  // namespace

TEST(CIGA, OneClassForEveryVersionWithTheFamilysSettings) {
  // The version asked for must change nothing: even with "2.03" the header below still says 1.00.
  for (const char* versao : {"", "1.00", "2.03"}) {
    SCOPED_TRACE(versao);
    OpcoesCenario o = CIGA();
    o.Versao = versao;
    Cenario s(o);
    // Asserted through a pointer first, so a wrong class ends the test with a readable failure
    // before Provedor would throw.
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderCIGA*>(s.c.Provider().get()), nullptr);
    TVexaNFSeProviderCIGA& p = Provedor(s);
    const TConfigGeral& g = p.ConfigGeral();
    EXPECT_EQ(g.ModoEnvio, meLoteAssincrono);
    EXPECT_FALSE(g.ServicosDisponibilizados().EnviarUnitario);
    const TConfigAssinar& a = p.ConfigAssinar();
    // No document of this family is signed. The golden test checks the same from the outside, by
    // expecting no signing call at all.
    EXPECT_FALSE(a.Rps || a.LoteRps || a.CancelarNFSe || a.RpsGerarNFSe || a.LoteGerarNFSe || a.ConsultarNFSe);
    const TConfigMsgDados& md = p.ConfigMsgDados();
    for (const TDocElement* d : {&md.XmlRps(), &md.LoteRps(), &md.ConsultarNFSe(), &md.CancelarNFSe()})
      EXPECT_EQ(d->xmlns, kAbrasf);
    EXPECT_EQ(md.DadosCabecalho,
              "<cabecalho versao=\"1.00\" xmlns=\"" + kAbrasf + "\"><versaoDados>1.00</versaoDados></cabecalho>");
    // Names the attribute that carries the version in the lot element;
    // LotCarriesVersionAndTheUnitarySendIsNotOffered sees it as versao="1.00".
    EXPECT_EQ(p.ConfigWebServices().AtribVerLote, "versao");
  }
}

// Every request against its golden text, in both environments (only the address differs).
TEST(CIGA, GoldenRequestsOfTheSixOperations) {
  for (bool producao : {true, false}) {
    for (const OperacaoCIGA& op : Operacoes()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      Cenario s(CIGA(producao));
      // The answer is queued before the call because the operation sends at once. A refusal suits
      // the six rows alike, so the same assertions on E4 serve them.
      s.Responder(Resposta(Erro(op.Resposta)));
      op.Executar(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      const TNFSeWebserviceResponse& r = op.Resultado(s);
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), kServico + op.Acao);
      // The golden name does not depend on the environment, so a body that differed between
      // production and homologation would fail in one of them.
      EXPECT_EQ(req.Body, Golden(op.Golden));
      const Textos t = LerTextos(req.Body);
      EXPECT_EQ("nfse:" + t.Elemento, op.Elemento);
      EXPECT_TRUE(t.CDATA);
      EXPECT_EQ(t.Cabecalho, Provedor(s).ConfigMsgDados().DadosCabecalho);
      // The text read back from CDATA must equal the message the response keeps, which shows that
      // the wrapper altered nothing.
      EXPECT_EQ(t.Dados, r.ArquivoEnvio);
      EXPECT_TRUE(s.Assinados.empty());
      // At least one, not exactly one: a refused cancellation also records X209 after the
      // service's E4, as CancellationAnswers shows. The service's own error must come first.
      ASSERT_GE(r.Erros().Count(), 1);
      EXPECT_EQ(Itens(r.Erros())[0], (Item{"E4", "Recusado", "Corrija"}));
    }
  }
}

TEST(CIGA, LotCarriesVersionAndTheUnitarySendIsNotOffered) {
  Cenario s(CIGA());
  s.NovaNota("10");
  // The refusal happens before the transport is reached, and the same scene then sends the same
  // invoice as a lot. The second emission must therefore not keep the X001 of the first.
  s.c.Emitir("5", meUnitario, false);
  EXPECT_EQ(CodigosErro(s.c.WebService().Emite()), std::vector<std::string>{"X001"});
  EXPECT_TRUE(s.http->Requisicoes().empty());

  s.Responder(Resposta("<EnviarLoteRpsResposta xmlns=\"" + kAbrasf +
                       "\"><NumeroLote>5</NumeroLote><DataRecebimento>2026-03-10T09:30:00</DataRecebimento>"
                       "<Protocolo>P-5</Protocolo></EnviarLoteRpsResposta>"));
  s.c.Emitir("5", meAutomatico, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_TRUE(r.Sucesso) << testing::PrintToString(CodigosErro(r));
  EXPECT_EQ(r.Protocolo, "P-5");
  // rfind with position 0 tests the start of the text only. Lot number "5" becomes the Id
  // "Lote_5".
  EXPECT_EQ(r.ArquivoEnvio.rfind("<EnviarLoteRpsEnvio xmlns=\"" + kAbrasf + "\"><LoteRps Id=\"Lote_5\" versao=\"1.00\">", 0),
            0u)
      << r.ArquivoEnvio;
}

// An HTML page, whatever the HTTP status, becomes one error in the service's words.
TEST(CIGA, ErrorPagesBecomeOneError) {
  // The opening holds decoys: a title, a style rule that mentions ".error" and a heading. None of
  // them may reach the message while the error division has text of its own.
  const std::string inicio = "<!DOCTYPE html>\n<html><head><title>Erro 500</title><style>.error{color:red}</style>"
                             "</head><body><h1>Falha</h1>";
  struct Caso {
    const char* nome;
    int status;
    // Raw bytes, not necessarily UTF-8: the last case holds byte E3, which has to come out as "ã".
    // Its hex escape ends at the "o" because that is no hex digit.
    std::string pagina;
    std::string mensagem;
  };
  // The first "error" division gives the message; "outra" in the next one is ignored. Tags go,
  // references are decoded, and a <br>, a line break or a run of blanks counts as one blank.
  // Without such a division, or with a blank one, the text of the body is used, so the heading
  // appears in "Falha Erro geral" but title and script do not. A text of 600 characters is cut to
  // 500.
  const std::vector<Caso> casos = {
      {"uma frase", 500, inicio + "<div class=\"error\">Inscrição municipal inválida.</div></body></html>",
       "Inscrição municipal inválida."},
      {"com marcação e referências", 200,
       inicio + "<div class=\"error\">\n  <b>CNPJ</b> &amp; inscri&ccedil;&atilde;o <i>&lt;inv&aacute;lidos&gt;</i>"
                "<br>Tente&nbsp;de novo.</div><div>outra</div></body></html>",
       "CNPJ & inscrição <inválidos> Tente de novo."},
      {"sem a divisao", 503, "<!doctype HTML><html><head><title>T</title><script>var x = 1;</script></head><body>"
                             "<p>Servi&ccedil;o   indispon&iacute;vel</p><p>Volte mais tarde</p></body></html>",
       "Serviço indisponível Volte mais tarde"},
      {"divisao vazia", 500, inicio + "<div class=\"error\"> </div><p>Erro geral</p></body></html>",
       "Falha Erro geral"},
      {"pagina longa", 500, "<!DOCTYPE html><html><body><p>" + std::string(600, 'x') + "</p></body></html>",
       std::string(500, 'x')},
      {"em Windows-1252", 500, inicio + "<div class=\"error\">N\xE3o autorizado</div></body></html>",
       "Não autorizado"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(CIGA());
    // Goes to the transport directly, since the page must arrive with its own status and without a
    // SOAP envelope.
    s.http->Responder(k.status, k.pagina);
    s.c.ConsultarLoteRps("PROT1");
    const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
    EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"", k.mensagem, ""}}));
    EXPECT_FALSE(r.Sucesso);
  }
}

// An error status around an XML answer raises nothing: the answer is read like any
// other; without any message of the service it records the status.
TEST(CIGA, HttpErrorStatusAroundXmlAnswers) {
  // Well formed but with no message in it. The "355 bytes" expected below count the whole envelope
  // around these 117 characters, so an edit of this string, of the namespaces or of the wrapper
  // changes that number.
  const std::string vazio = "<ConsultarLoteRpsResposta xmlns=\"" + kAbrasf + "\"><Situacao>4</Situacao>"
                            "</ConsultarLoteRpsResposta>";
  struct Caso {
    const char* nome;
    int status;
    std::string corpo;
    std::vector<Item> erros;
  };
  // What the service says comes before the status: a list of errors is reported as it is, a SOAP
  // fault becomes one X999 made of code and text, and the bare status is named when neither is
  // there.
  const std::vector<Caso> casos = {
      {"500 com lista de erros", 500, EnvelopeResposta(Resposta(Erro("ConsultarLoteRpsResposta"))),
       {{"E4", "Recusado", "Corrija"}}},
      // The service answered with a failure status and nothing to say: no connection error.
      {"500 sem mensagens", 500, EnvelopeResposta(Resposta(vazio)),
       {{"X999", "Resposta inválida da prefeitura: HTTP 500, sem tipo, 355 bytes"}}},
      {"404 sem mensagens", 404, EnvelopeResposta(Resposta(vazio)),
       {{"X999", "Resposta inválida da prefeitura: HTTP 404, sem tipo, 355 bytes"}}},
      {"500 com falha SOAP", 500,
       EnvelopeResposta("<soapenv:Fault><faultcode>soap:Server</faultcode><faultstring>Quebrou</faultstring>"
                        "</soapenv:Fault>"),
       {{"X999", "Falha informada pela prefeitura (HTTP 500): soap:Server - Quebrou"}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(CIGA());
    s.http->Responder(k.status, k.corpo);
    s.c.ConsultarLoteRps("PROT1");
    const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_FALSE(r.Sucesso);
  }
  // The same answer with status 200: no error of its own.
  Cenario s(CIGA());
  s.http->Responder(200, EnvelopeResposta(Resposta(
                             "<ConsultarSituacaoLoteRpsResposta xmlns=\"" + kAbrasf +
                             "\"><NumeroLote>1</NumeroLote><Situacao>4</Situacao></ConsultarSituacaoLoteRpsResposta>")));
  s.c.ConsultarSituacao("PROT1");
  const TNFSeConsultaSituacaoResponse& r = s.c.WebService().ConsultaSituacao();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_EQ(r.Situacao, "4");
}

TEST(CIGA, CancellationAnswers) {
  const std::string ns = " xmlns=\"" + kAbrasf + "\"";
  // The blanks around C77 are deliberate: the Id is expected back as "C77", that is, trimmed.
  const std::string pedido =
      "<Pedido><InfPedidoCancelamento Id=\" C77 \"><IdentificacaoNfse><Numero>77</Numero><Cnpj>11222333000181</Cnpj>"
      "<InscricaoMunicipal>12345</InscricaoMunicipal><CodigoMunicipio>9999901</CodigoMunicipio></IdentificacaoNfse>"
      "<CodigoCancelamento>1</CodigoCancelamento></InfPedidoCancelamento></Pedido>";
  auto resposta = [&](const std::string& conteudo) {
    return "<CancelarNfseResposta" + ns + ">" + conteudo + "</CancelarNfseResposta>";
  };
  struct Caso {
    const char* nome;
    std::string abrasf;
    std::vector<Item> erros;
    TDateTime data;
    std::string sucesso;
  };
  // Two different moments, so the expected date tells which element was read. In the second case
  // DataHoraCancelamento wins over the DataHora that follows it.
  const TDateTime d1 = EncodeDateTime(2026, 3, 10, 9, 30, 0), d2 = EncodeDateTime(2026, 3, 11, 8, 0, 0);
  // The first three are accepted layouts, and the confirmation level is optional: rc.Sucesso stays
  // empty in two of them although the cancellation succeeds. The others drop one level at a time.
  // The text in parentheses names the level not found, and a date already read is kept beside the
  // error.
  const std::vector<Caso> casos = {
      {"RetCancelamento com NfseCancelamento e DataHora",
       resposta("<RetCancelamento><NfseCancelamento>" + pedido +
                "<DataHora>2026-03-10T09:30:00</DataHora></NfseCancelamento></RetCancelamento>"),
       {}, d1, ""},
      {"Cancelamento com DataHoraCancelamento",
       resposta("<Cancelamento><DataHoraCancelamento>2026-03-10T09:30:00</DataHoraCancelamento><DataHora>"
                "2026-03-11T08:00:00</DataHora>" + pedido + "</Cancelamento>"),
       {}, d1, ""},
      {"com InfConfirmacaoCancelamento",
       resposta("<Cancelamento>" + pedido + "<InfConfirmacaoCancelamento><Sucesso>true</Sucesso><DataHora>"
                "2026-03-11T08:00:00</DataHora></InfConfirmacaoCancelamento></Cancelamento>"),
       {}, d2, "true"},
      {"sem data", resposta("<Cancelamento>" + pedido + "</Cancelamento>"),
       {{"X204", "Confirmação do Cancelamento não encontrada."}}, 0, ""},
      {"sem Cancelamento", resposta("<Outro/>"), {{"X209", "Retorno do Cancelamento não encontrado."}}, 0, ""},
      {"sem Pedido", resposta("<Cancelamento><DataHora>2026-03-10T09:30:00</DataHora></Cancelamento>"),
       {{"X209", "Retorno do Cancelamento não encontrado. (Pedido)"}}, d1, ""},
      {"sem IdentificacaoNfse",
       resposta("<Cancelamento><DataHora>2026-03-10T09:30:00</DataHora><Pedido><InfPedidoCancelamento>"
                "</InfPedidoCancelamento></Pedido></Cancelamento>"),
       {{"X209", "Retorno do Cancelamento não encontrado. (IdentificacaoNfse)"}}, d1, ""},
      {"erros do provedor", Erro("CancelarNfseResposta"),
       {{"E4", "Recusado", "Corrija"}, {"X209", "Retorno do Cancelamento não encontrado."}}, 0, ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(CIGA());
    // Saving is switched on so that the later check for no proof file means something; with saving
    // off it would say little.
    s.c.Configuracoes().Arquivos().Salvar = true;
    s.Responder(Resposta(k.abrasf));
    Cancelar(s);
    const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_EQ(r.Sucesso, k.erros.empty());
    const TRetCancelamento& rc = r.RetCancelamento();
    EXPECT_EQ(rc.DataHora, k.data);
    EXPECT_EQ(rc.Sucesso, k.sucesso);
    EXPECT_TRUE(rc.Situacao.empty());
    // The request data are compared for accepted answers only.
    if (!k.erros.empty()) continue;
    EXPECT_EQ(rc.Pedido().InfID.ID, "C77");
    EXPECT_EQ(rc.Pedido().CodigoCancelamento, "1");
    EXPECT_EQ(rc.Pedido().IdentificacaoNfse.Numero, "77");
    EXPECT_EQ(rc.Pedido().IdentificacaoNfse.CodigoMunicipio, "9999901");
    // No proof file.
    EXPECT_TRUE(ArquivosTerminadosEm(s.dir.path(), "procCancNFSe.xml").empty());
  }
  {
    SCOPED_TRACE("resposta vazia");
    Cenario s(CIGA());
    TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
    r.Clear();
    // Called directly on a cleared response, without any request, to reach the branch for an empty
    // answer.
    Provedor(s).TratarRetornoCancelaNFSe(r);
    EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"X201", "WebService retornou um XML vazio."}}));
  }
}

TEST(CIGA, TakersCountryCodeIsNeverWritten) {
  Cenario s(CIGA());
  TNFSe& n = s.NovaNota();
  n.Tomador.Endereco.CodigoMunicipio = "9999999";
  // A filled code is set, so its absence from the document is the writer's doing and not the
  // effect of an empty value. The check for <Tomador> rules out that the whole group was left out.
  n.Tomador.Endereco.CodigoPais = 1058;
  const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
  EXPECT_NE(xml.find("<Tomador>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("CodigoPais"), std::string::npos) << xml;
}

// The lot, as it travels, is valid against the schema of its namespace.
TEST(CIGA, LotIsValidAgainstTheSchema) {
  QV_REQUIRE_SHARED("schemas/providers_uninfe_via_nfselib/BHISS/nfse.xsd");
  const auto esquema = testsupport::SharedDir() / "schemas/providers_uninfe_via_nfselib/BHISS/nfse.xsd";
  Cenario s(CIGA());
  s.NovaNota("10");
  s.NovaNota("11");
  // The refusal just completes the exchange; what matters here is the request.
  s.Responder(Resposta(Erro("EnviarLoteRpsResposta")));
  s.c.Emitir("3", meAutomatico, false);
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  const auto arquivo = s.dir / "lote.xml";
  // Validates the text taken from the sent envelope, not the copy in the response. The two
  // invoices make the schema check the repeated element as well.
  testsupport::WriteFile(arquivo, LerTextos(s.Ultima().Body).Dados);
  std::string saida;
  EXPECT_EQ(testsupport::ValidarComoXmllint(esquema, arquivo, &saida), 0) << saida;
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
