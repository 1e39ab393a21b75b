// The IPM family's ABRASF 2.04 layout over the recording transport: every operation in
// both environments (the "net:" wrapper holding the content of the ABRASF root, the
// test flag of the sending operations in homologation, the SOAP action, the Basic
// header), the service namespace from the catalogue, the answers as the service gives
// them (ABRASF under "return", JSON, its own "retorno" messages, plain text, an NFS-e
// wrapped in "item"), the writer's settings and the reader.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "IPM.GravarXml.hpp"
#include "IPM.LerXml.hpp"
#include "IPM.Provider.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

const std::string kNameSpaceABRASF = "http://www.abrasf.org.br/nfse.xsd";
const std::string kServicoProducao = "http://ws.ipm.teste/producao";
const std::string kServicoHomologacao = "http://ws.ipm.teste/homologacao";

OpcoesCenario IPM204(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "IPM";
  o.Versao = "2.04";
  o.Producao = Producao;
  o.NameSpace = {kServicoProducao, kServicoHomologacao};
  return o;
}

struct LinhaIPM {
  TMetodo Metodo;
  std::string Elemento, Resposta;
  bool Envio;
};

const LinhaIPM& Linha(TMetodo m) {
  static const std::vector<LinhaIPM> t = {
      {tmRecepcionar, "EnviarLoteRpsEnvio", "EnviarLoteRpsResposta", true},
      {tmRecepcionarSincrono, "EnviarLoteRpsSincronoEnvio", "EnviarLoteRpsSincronoResposta", true},
      {tmGerar, "GerarNfseEnvio", "GerarNfseResposta", true},
      {tmSubstituirNFSe, "SubstituirNfseEnvio", "SubstituirNfseResposta", true},
      {tmConsultarLote, "ConsultarLoteRpsEnvio", "ConsultarLoteRpsResposta", false},
      {tmConsultarNFSePorRps, "ConsultarNfseRpsEnvio", "ConsultarNFSePorRpsResposta", false},
      {tmConsultarNFSePorFaixa, "ConsultarNfseFaixaEnvio", "ConsultarNfseFaixaResposta", false},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestadoEnvio", "ConsultarNfseServicoPrestadoResposta",
       false},
      {tmCancelarNFSe, "CancelarNfseEnvio", "CancelarNfseResposta", false},
  };
  for (const LinhaIPM& l : t)
    if (l.Metodo == m) return l;
  throw std::logic_error("operação fora da tabela");
}

// The ABRASF answer element inside "return" of the operation's response.
std::string Resposta(const std::string& abrasf) {
  return "<ns1:Resposta xmlns:ns1=\"" + kServicoProducao + "\"><return>" + abrasf + "</return></ns1:Resposta>";
}

// The content of the request's root element.
std::string Conteudo(const std::string& xml) {
  const size_t abre = xml.find('>');
  const size_t fecha = xml.rfind("</");
  return xml.substr(abre + 1, fecha - abre - 1);
}

TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

const char* kCompNfse =
    "<CompNfse><item><Nfse versao=\"2.04\"><InfNfse><Numero>321</Numero><CodigoVerificacao>ABC9</CodigoVerificacao>"
    "<DataEmissao>2024-03-15T10:31:00</DataEmissao><DeclaracaoPrestacaoServico><InfDeclaracaoPrestacaoServico><Rps>"
    "<IdentificacaoRps><Numero>10</Numero><Serie>A</Serie><Tipo>1</Tipo></IdentificacaoRps></Rps>"
    "</InfDeclaracaoPrestacaoServico></DeclaracaoPrestacaoServico></InfNfse></Nfse></item></CompNfse>";

}  // namespace

TEST(IPMABRASF, FactoryAndConfiguration) {
  Cenario s(IPM204());
  ASSERT_NE(dynamic_cast<TVexaNFSeProviderIPM204*>(s.c.Provider().get()), nullptr);
  TVexaNFSeXProvider& p = Provedor(s);
  const TConfigGeral& g = p.ConfigGeral();
  EXPECT_FALSE(g.UseCertificateHTTP);
  EXPECT_EQ(g.QuebradeLinha, "\\n");
  EXPECT_EQ(g.Identificador, "");
  EXPECT_TRUE(g.ConsultaPorFaixaPreencherNumNfseFinal);
  EXPECT_TRUE(g.Autenticacao().RequerLogin);
  EXPECT_FALSE(g.ServicosDisponibilizados().ConsultarServicoTomado);
  EXPECT_TRUE(g.ServicosDisponibilizados().ConsultarServicoPrestado);
  EXPECT_EQ(p.ConfigWebServices().AtribVerLote, "");
  EXPECT_TRUE(p.ConfigMsgDados().GerarPrestadorLoteRps);
  EXPECT_EQ(p.ConfigSchemas().Recepcionar, "nfse_rt.xsd");
  EXPECT_EQ(p.ConfigSchemas().GerarNFSe, "nfse_rt.xsd");
  // The own layouts stay where they were.
  for (const char* v : {"1.00", "1.01"}) {
    OpcoesCenario o = IPM204();
    o.Versao = v;
    Cenario proprio(o);
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderIPM*>(proprio.c.Provider().get()), nullptr) << v;
    EXPECT_EQ(dynamic_cast<TVexaNFSeProviderIPM204*>(proprio.c.Provider().get()), nullptr) << v;
  }
}

TEST(IPMABRASF, EveryOperationInBothEnvironments) {
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      if (op.Metodo == tmConsultarNFSeServicoTomado) continue;
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      Cenario s(IPM204(producao));
      const LinhaIPM& l = Linha(op.Metodo);
      s.Responder(Resposta(RespostaComErro(l.Resposta, "E160", "Teste &amp; erro")));
      op.Executar(s);

      const TNFSeWebserviceResponse& r = op.Resposta(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u) << (r.Erros().Count() ? r.Erros().Items(0).Descricao : "");
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      const std::string ns = producao ? kServicoProducao : kServicoHomologacao;
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), ns + "#" + l.Elemento);
      EXPECT_EQ(req.Header("Authorization"), "Basic dXN1YXJpbzpzZW5oYQ==");  // usuario:senha
      EXPECT_EQ(InicioEnvelope(req.Body), "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                          "xmlns:net=\"" + ns + "\">");
      EXPECT_EQ(r.ArquivoEnvio.rfind("<" + std::string(op.Envio), 0), 0u) << r.ArquivoEnvio;
      const std::string teste = !producao && l.Envio ? "<EnvioTeste>1</EnvioTeste>" : "";
      EXPECT_EQ(CorpoSoap(req.Body),
                "<net:" + l.Elemento + ">" + teste + Conteudo(r.ArquivoEnvio) + "</net:" + l.Elemento + ">");

      ASSERT_GE(r.Erros().Count(), 1);
      EXPECT_EQ(r.Erros().Items(0).Codigo, "E160");
      EXPECT_EQ(r.Erros().Items(0).Descricao, "Teste & erro");
    }
  }
}

TEST(IPMABRASF, ServicesTakenAreNotOffered) {
  Cenario s(IPM204());
  for (const OperacaoComponente& op : OperacoesABRASFv2())
    if (op.Metodo == tmConsultarNFSeServicoTomado) {
      op.Executar(s);
      EXPECT_GE(op.Resposta(s).Erros().Count(), 1);
    }
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

TEST(IPMABRASF, MissingNamespaceOrCredentialsStopBeforeSending) {
  {
    OpcoesCenario o = IPM204(false);
    o.NameSpace = {kServicoProducao, ""};
    Cenario s(o);
    s.NovaNota("10");
    s.c.Emitir("1", meUnitario, false);
    const auto erros = Itens(s.c.WebService().Emite().Erros());
    ASSERT_FALSE(erros.empty());
    EXPECT_NE(erros.front().Descricao.find("(chave HomNameSpace)"), std::string::npos) << erros.front().Descricao;
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
  struct Caso {
    std::string usuario, senha;
    std::vector<std::string> codigos;
  };
  // A password the Basic header cannot carry as stated ("ń" is no Windows-1252 letter).
  for (const Caso& k : {Caso{"", "senha", {"X119"}}, Caso{"usuario", " ", {"X120"}}, Caso{"", "", {"X119", "X120"}},
                        Caso{"usuario", "se\xC5\x84ha", {"X800"}}}) {
    OpcoesCenario o = IPM204();
    o.WSUser = k.usuario;
    o.WSSenha = k.senha;
    Cenario s(o);
    s.c.ConsultarLoteRps("PROT1");
    EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaLoteRps()), k.codigos);
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// The answers the service gives besides the ABRASF document: each becomes a message
// item (the JSON code as sent, not padded); a plain text and the service's own
// "retorno" messages are errors, so no send ends as a success without protocol.
TEST(IPMABRASF, JsonOwnAndPlainAnswersBecomeItems) {
  struct Caso {
    const char* nome;
    std::string resposta;
    bool envelope;
    Item item;
  };
  const std::vector<Caso> casos = {
      {"json", "{\"retorno\":{\"code\":\"1\",\"msg\":\"Lote & recebido\"}}", false, {"1", "Lote & recebido"}},
      {"retorno msg", "<retorno><msg>Senha invalida</msg><code>12</code></retorno>", true, {"12", "Senha invalida"}},
      {"texto em return", "Servico indisponivel", true, {"999", "Servico indisponivel"}},
      {"texto", "Servico fora do ar", false, {"999", "Servico fora do ar"}},
      {"retorno mensagem", "<retorno><mensagem><codigo>00042</codigo><Mensagem>RPS duplicado</Mensagem></mensagem>"
       "</retorno>", false, {"00042", "RPS duplicado"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(IPM204());
    if (k.envelope)
      s.Responder("<ns1:R xmlns:ns1=\"" + kServicoProducao + "\"><return>" + EscaparTextoXml(k.resposta) +
                  "</return></ns1:R>");
    else
      s.ResponderTexto(k.resposta);
    s.NovaNota("10");
    s.c.Emitir("1", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_FALSE(r.Sucesso);
    const auto itens = Itens(r.Erros());
    ASSERT_EQ(itens.size(), 1u);
    EXPECT_EQ(itens.front().Codigo, k.item.Codigo);
    EXPECT_EQ(itens.front().Descricao, k.item.Descricao);
  }
}

TEST(IPMABRASF, RepairOfAnswers) {
  EXPECT_EQ(ipm::TratarRetorno204("{\"retorno\":{\"code\":\"1\",\"msg\":\"ok\"}}"),
            "<a><ListaMensagemRetorno><MensagemRetorno><Codigo>1</Codigo><Mensagem>ok</Mensagem><Correcao></Correcao>"
            "</MensagemRetorno></ListaMensagemRetorno></a>");
  EXPECT_EQ(ipm::TratarRetorno204("{\"outro\":\"x\"}"), "");
  const std::string abrasf = "<GerarNfseResposta><Protocolo>1</Protocolo></GerarNfseResposta>";
  EXPECT_EQ(ipm::TratarRetorno204(abrasf), abrasf);
  EXPECT_EQ(ipm::ConteudoDaRaiz("<gerarnfseenvio xmlns=\"x\"><Rps/></gerarnfseenvio>", "GerarNfseEnvio"), "<Rps/>");
  EXPECT_EQ(ipm::ConteudoDaRaiz("<GerarNfseEnvioX><a/></GerarNfseEnvioX>", "GerarNfseEnvio"),
            "<GerarNfseEnvioX><a/></GerarNfseEnvioX>");
}

// A unitary emission whose answer wraps the NFS-e in "item": the note gets its number
// and verification code; the request carried the test flag first in homologation.
TEST(IPMABRASF, UnitaryEmissionReadsTheNfseInsideItem) {
  Cenario s(IPM204(false));
  // The component's line-break mark ("|") reaches the service as the two characters "\n".
  s.NovaNota("10").Servico.Discriminacao = "linha um|linha dois";
  s.Responder(Resposta("<GerarNfseResposta xmlns=\"" + kNameSpaceABRASF + "\"><ListaNfse>" + kCompNfse +
                       "</ListaNfse></GerarNfseResposta>"));
  s.c.Emitir("1", meUnitario, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_TRUE(r.Sucesso) << (r.Erros().Count() ? r.Erros().Items(0).Descricao : "");
  const std::string corpo = CorpoSoap(s.Ultima().Body);
  EXPECT_EQ(corpo.rfind("<net:GerarNfseEnvio><EnvioTeste>1</EnvioTeste>", 0), 0u) << corpo;
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), kServicoHomologacao + "#GerarNfseEnvio");
  EXPECT_NE(r.ArquivoEnvio.find("linha um\\nlinha dois"), std::string::npos) << r.ArquivoEnvio;
  ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "321");
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().CodigoVerificacao, "ABC9");
}

TEST(IPMABRASF, LotQueryReadsTheNfseInsideItem) {
  Cenario s(IPM204());
  s.NovaNota("10");
  s.Responder(Resposta("<ConsultarLoteRpsResposta xmlns=\"" + kNameSpaceABRASF +
                       "\"><Situacao>4</Situacao><ListaNfse>" + kCompNfse + "</ListaNfse></ConsultarLoteRpsResposta>"));
  s.c.ConsultarLoteRps("PROT1");
  const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
  EXPECT_TRUE(r.Sucesso) << (r.Erros().Count() ? r.Erros().Items(0).Descricao : "");
  EXPECT_EQ(CorpoSoap(s.Ultima().Body).find("EnvioTeste"), std::string::npos);
  ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "321");
}

// The writer: rates in two decimals, "TomadorServico" without "CodigoPais", the
// IBS/CBS group as the second child of "Rps" only when the invoice carries one (its
// classification, its operation indicator or a property; not a recipient alone, which
// the layout does not send); read back and written again the same.
TEST(IPMABRASF, WriterSettings) {
  struct Caso {
    const char* nome;
    void (*preencher)(TIBSCBSDPS&);
    bool ibscbs;
  };
  const Caso casos[] = {
      {"sem grupo", [](TIBSCBSDPS&) {}, false},
      {"imovel", [](TIBSCBSDPS& g) { g.imovel.cCIB = "12345"; }, true},
      {"classificacao", [](TIBSCBSDPS& g) { g.valores.trib.gIBSCBS.cClassTrib = "000001"; }, true},
      {"indicador da operacao", [](TIBSCBSDPS& g) { g.cIndOp = "100301"; }, true},
      {"so o destinatario", [](TIBSCBSDPS& g) { g.dest.xNome = "Destinatario"; }, false},
  };
  for (const Caso& k : casos) {
    const bool ibscbs = k.ibscbs;
    SCOPED_TRACE(k.nome);
    Cenario s(IPM204());
    TNFSe& n = s.NovaNota("10");
    n.Servico.Valores.Aliquota = 5;
    n.Tomador.Endereco.CodigoPais = 1058;
    k.preencher(n.IBSCBS);
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    TNotaFiscal& lida = *s.c.NotasFiscais().New();
    ASSERT_TRUE(lida.LerXML(xml));
    EXPECT_EQ(lida.GerarXML(), xml);
    EXPECT_NE(xml.find("<Aliquota>5.00</Aliquota>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<TomadorServico>"), std::string::npos);
    EXPECT_EQ(TextoEm(xml, {"InfDeclaracaoPrestacaoServico", "TomadorServico", "Endereco", "CodigoPais"}), "<ausente>");
    EXPECT_EQ(TextoEm(xml, {"InfDeclaracaoPrestacaoServico", "TomadorServico", "Endereco", "CodigoMunicipio"}),
              "9999901");
    TVexaXmlDocument doc;
    doc.LoadFromXml(xml, true);
    const auto& filhos = doc.Root()->Childrens();
    ASSERT_EQ(filhos.Count(), ibscbs ? 2 : 1) << xml;
    if (ibscbs) {
      EXPECT_EQ(filhos.Item(1)->LocalName(), "IBSCBS");
    }
  }
}

// The reader: the NFS-e inside "item" is read like one without it, and "&amp;#13;"
// is a line break.
TEST(IPMABRASF, ReaderTakesItemAndCarriageReturns) {
  Cenario s(IPM204());
  const std::string comp = std::string(kCompNfse);
  std::string xml = comp;
  xml.insert(xml.find("</InfNfse>"), "<OutrasInformacoes>a&amp;#13;b</OutrasInformacoes>");
  ASSERT_TRUE(s.c.NotasFiscais().LoadFromString(xml, false));
  const TNFSe& n = s.c.NotasFiscais().Items(s.c.NotasFiscais().Count() - 1)->NFSe();
  EXPECT_EQ(n.Numero, "321");
  EXPECT_EQ(n.CodigoVerificacao, "ABC9");
  EXPECT_NE(n.OutrasInformacoes.find('\n'), std::string::npos) << n.OutrasInformacoes;
}

namespace {

// One "CompNfse" of NFS-e ANumero: its "Nfse" inside "item" when NoItem; ARps the RPS
// number (empty: no "Rps" group); ADeclaracao false leaves the declaration out,
// AIdentificacao false the "IdentificacaoRps" of the "Rps"; AMarcas adds a cancellation
// and a substitution.
struct TCompIPM {
  std::string Numero, Rps;
  bool NoItem = false, Declaracao = true, Identificacao = true, Marcas = false, ComNumero = true;
};
std::string CompIPM(const TCompIPM& c) {
  std::string rps;
  if (!c.Rps.empty())
    rps = "<Rps>" +
          (c.Identificacao ? "<IdentificacaoRps><Numero>" + c.Rps + "</Numero><Serie>A</Serie><Tipo>1</Tipo>"
                             "</IdentificacaoRps>"
                           : std::string()) +
          "</Rps>";
  const std::string decl = c.Declaracao ? "<DeclaracaoPrestacaoServico><InfDeclaracaoPrestacaoServico>" + rps +
                                              "</InfDeclaracaoPrestacaoServico></DeclaracaoPrestacaoServico>"
                                        : std::string();
  const std::string nfse = "<Nfse versao=\"2.04\"><InfNfse>" +
                           (c.ComNumero ? "<Numero>" + c.Numero + "</Numero>" : std::string()) +
                           "<CodigoVerificacao>CV" + c.Numero +
                           "</CodigoVerificacao><DataEmissao>2024-03-15T10:31:00</DataEmissao>" + decl +
                           "</InfNfse></Nfse>";
  const std::string marcas =
      c.Marcas ? "<NfseCancelamento><Confirmacao><DataHora>2024-03-16T08:00:00</DataHora></Confirmacao>"
                 "</NfseCancelamento><NfseSubstituicao><SubstituicaoNfse><NfseSubstituidora>999"
                 "</NfseSubstituidora></SubstituicaoNfse></NfseSubstituicao>"
               : std::string();
  return "<CompNfse>" + (c.NoItem ? "<item>" + nfse + "</item>" : nfse) + marcas + "</CompNfse>";
}

std::string Lista(const std::vector<TCompIPM>& AComps) {
  std::string r = "<ListaNfse>";
  for (const TCompIPM& c : AComps) r += CompIPM(c);
  return r + "</ListaNfse>";
}

std::vector<std::string> Numeros(Cenario& s) {
  std::vector<std::string> r;
  for (int i = 0; i < s.c.NotasFiscais().Count(); ++i) r.push_back(s.c.NotasFiscais().Items(i)->NFSe().Numero);
  return r;
}

}  // namespace

// The synchronous send: "Data" keeps the reception date (not the NFS-e's issue date),
// every "CompNfse" (with or without "item") reaches the note of its RPS, and no summary
// is added.
TEST(IPMABRASF, SendAnswerKeepsTheReceptionDateAndAddsNoSummaries) {
  Cenario s(IPM204());
  s.NovaNota("10");
  s.NovaNota("11");
  s.Responder(Resposta("<EnviarLoteRpsSincronoResposta xmlns=\"" + kNameSpaceABRASF +
                       "\"><NumeroLote>1</NumeroLote><DataRecebimento>2024-03-15T09:00:00</DataRecebimento>"
                       "<Protocolo>P7</Protocolo>" +
                       Lista({{"321", "10", true}, {"322", "11"}}) + "</EnviarLoteRpsSincronoResposta>"));
  s.c.Emitir("1", meLoteSincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_EQ(r.Data, EncodeDateTime(2024, 3, 15, 9, 0, 0));
  EXPECT_EQ(r.Protocolo, "P7");
  EXPECT_EQ(r.NumeroNota, "322");
  EXPECT_EQ(r.CodigoVerificacao, "CV322");
  EXPECT_EQ(r.Resumos().Count(), 0);
  EXPECT_EQ(Numeros(s), (std::vector<std::string>{"321", "322"}));
}

// Where the reading of the send answer ends, and a note that names no RPS.
TEST(IPMABRASF, SendAnswerStopsAtAnIncompleteNote) {
  struct Caso {
    const char* nome;
    TCompIPM segunda;
    std::vector<std::string> numeros;  // of the notes afterwards (RPS 10 and 11 first)
  };
  TCompIPM semIdentificacao{"322", "11"};
  semIdentificacao.Identificacao = false;
  TCompIPM semDeclaracao{"322", "11"};
  semDeclaracao.Declaracao = false;
  const std::vector<Caso> casos = {
      {"Rps without IdentificacaoRps", semIdentificacao, {"321", ""}},
      {"no declaration", semDeclaracao, {"321", ""}},
      // Looked up by its NFS-e number, it is added to the list rather than lost.
      {"no Rps group", {"322", ""}, {"321", "", "322"}},
      {"complete", {"322", "11", true}, {"321", "322"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(IPM204());
    s.NovaNota("10");
    s.NovaNota("11");
    s.Responder(Resposta("<EnviarLoteRpsSincronoResposta xmlns=\"" + kNameSpaceABRASF + "\">" +
                         Lista({{"321", "10"}, k.segunda}) + "</EnviarLoteRpsSincronoResposta>"));
    s.c.Emitir("1", meLoteSincrono, false);
    EXPECT_EQ(CodigosErro(s.c.WebService().Emite()), std::vector<std::string>{});
    EXPECT_EQ(Numeros(s), k.numeros);
  }
}

// The lot query reads no cancellation or substitution mark; the base's filling step
// gives the response and its summary; a "CompNfse" without "Nfse" records X203.
TEST(IPMABRASF, LotQueryReadsNoMarks) {
  TCompIPM marcada{"321", "10", true};
  marcada.Marcas = true;
  Cenario s(IPM204());
  s.NovaNota("10");
  s.Responder(Resposta("<ConsultarLoteRpsResposta xmlns=\"" + kNameSpaceABRASF + "\"><Situacao>2</Situacao>" +
                       Lista({marcada}) + "</ConsultarLoteRpsResposta>"));
  s.c.ConsultarLoteRps("PROT1");
  const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_EQ(r.Situacao, "4");
  EXPECT_EQ(r.NumeroNota, "321");
  EXPECT_EQ(r.Resumos().Count(), 1);
  EXPECT_FALSE(r.SucessoCanc);
  EXPECT_EQ(r.DataCanc, 0);
  EXPECT_EQ(r.NumNotaSubstituidora, "");
  EXPECT_EQ(r.DescSituacao, "");
  EXPECT_EQ(Numeros(s), std::vector<std::string>{"321"});

  Cenario s2(IPM204());
  s2.Responder(Resposta("<ConsultarLoteRpsResposta xmlns=\"" + kNameSpaceABRASF +
                        "\"><Situacao>4</Situacao><ListaNfse><CompNfse><Outro/></CompNfse></ListaNfse>"
                        "</ConsultarLoteRpsResposta>"));
  s2.c.ConsultarLoteRps("PROT1");
  EXPECT_EQ(CodigosErro(s2.c.WebService().ConsultaLoteRps()), std::vector<std::string>{"X203"});
}

// The range query and the services-rendered query: the list holds the answer's NFS-e,
// found by number, without marks, summaries or response fields; the reading ends quietly
// at a "CompNfse" without "Numero"; no list is X202, an empty one X203.
TEST(IPMABRASF, RangeAndServicesRenderedAnswers) {
  struct Consulta {
    const char* nome;
    const char* resposta;
    std::function<void(Cenario&)> executar;
  };
  const std::vector<Consulta> consultas = {
      {"faixa", "ConsultarNfseFaixaResposta", [](Cenario& s) { s.c.ConsultarNFSePorFaixa("1", "5"); }},
      {"servico prestado", "ConsultarNfseServicoPrestadoResposta",
       [](Cenario& s) { s.c.ConsultarNFSeServicoPrestadoPorNumero("7"); }},
  };
  TCompIPM marcada{"322", "11"};
  marcada.Marcas = true;
  TCompIPM semNumero{"323", "12"};
  semNumero.ComNumero = false;
  for (const Consulta& q : consultas) {
    SCOPED_TRACE(q.nome);
    Cenario s(IPM204());
    s.NovaNota("10");  // the list holds only the answer's NFS-e afterwards
    s.Responder(Resposta("<" + std::string(q.resposta) + " xmlns=\"" + kNameSpaceABRASF + "\">" +
                         Lista({{"321", "10", true}, marcada, semNumero, {"324", "13"}}) + "</" + q.resposta + ">"));
    q.executar(s);
    const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(Numeros(s), (std::vector<std::string>{"321", "322"}));
    EXPECT_EQ(r.Resumos().Count(), 0);
    EXPECT_EQ(r.NumeroNota, "");
    EXPECT_FALSE(r.SucessoCanc);
    EXPECT_EQ(r.NumNotaSubstituidora, "");

    for (const auto& [corpo, codigo] : {std::pair{std::string(), "X202"}, std::pair{std::string("<ListaNfse/>"), "X203"}}) {
      Cenario s2(IPM204());
      s2.Responder(Resposta("<" + std::string(q.resposta) + " xmlns=\"" + kNameSpaceABRASF + "\">" + corpo + "</" +
                            q.resposta + ">"));
      q.executar(s2);
      EXPECT_EQ(CodigosErro(s2.c.WebService().ConsultaNFSe()), std::vector<std::string>{codigo});
    }
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
