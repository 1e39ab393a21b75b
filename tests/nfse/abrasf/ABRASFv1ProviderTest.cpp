// The ABRASF version 1 provider over a test family: requests as they leave the
// provider, answers given by the recording transport, and the component's follow-up of
// an asynchronous lot.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "ABRASFv1.GravarXml.hpp"
#include "ABRASFv1.LerXml.hpp"
#include "TestRespostas.hpp"
#include "TestSupport.hpp"
#include "TestXmllint.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXHttpTeste.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderABRASFv1.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebserviceBase.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.DateTime.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The answer is the whole HTTP body; the action names the operation.
class TClienteV1 : public TVexaNFSeXWebserviceNoSoap {
public:
  // The loopback address is never dialled for an answer in these tests: SetUp installs the
  // recording transport on the component's SSL object, and the replies come from there.
  TClienteV1(TVexaDFe* AOwner, TMetodo AMetodo)
      : TVexaNFSeXWebserviceNoSoap(AOwner, AMetodo, "https://127.0.0.1:1/ws", "POST", "text/xml") {}
  // The message is stored in FPMsgOrig before Executar runs, and the action is handed over as its
  // first argument. That action reaches the transport as the SOAPAction header, which is how the
  // polling test tells one operation from another.
  std::string Chamar(const char* Acao, const std::string& AMSG) {
    FPMsgOrig = AMSG;
    return Executar(Acao, AMSG, {}, {});
  }
  // The first parameter of this and the following overrides is left unnamed and dropped, so a
  // header text given by the provider does not reach the request body. Only the second one, the
  // data message, is passed on.
  std::string Recepcionar(const std::string&, const std::string& m) override { return Chamar("Recepcionar", m); }
  std::string ConsultarSituacao(const std::string&, const std::string& m) override {
    return Chamar("ConsultarSituacao", m);
  }
  std::string ConsultarLote(const std::string&, const std::string& m) override { return Chamar("ConsultarLote", m); }
  std::string ConsultarNFSePorRps(const std::string&, const std::string& m) override {
    return Chamar("ConsultarNFSePorRps", m);
  }
  std::string ConsultarNFSe(const std::string&, const std::string& m) override { return Chamar("ConsultarNFSe", m); }
  std::string Cancelar(const std::string&, const std::string& m) override { return Chamar("Cancelar", m); }
};

// Supplies what the version 1 base needs to run here: the XML writer, the XML reader and the
// client. Message building and answer handling stay with the base class, so the tests exercise
// that code and not this one.
class TFamiliaV1 : public TVexaNFSeProviderABRASFv1 {
public:
  using TVexaNFSeProviderABRASFv1::TVexaNFSeProviderABRASFv1;
  // The writer and the reader receive shared_from_this(), so the provider must already be held by
  // a shared_ptr when either is created. A TFamiliaV1 placed on the stack would throw
  // std::bad_weak_ptr here.
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe&) override { return TNFSeWClass::Criar<TNFSeW_ABRASFv1>(shared_from_this()); }
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe&) override { return TNFSeRClass::Criar<TNFSeR_ABRASFv1>(shared_from_this()); }
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo m) override {
    return std::make_unique<TClienteV1>(Owner(), m);
  }
  std::string GerarIni(TNFSe&) override { return {}; }
};

// The registration happens in the constructor of this namespace-scope object, before any test body
// runs. It ties the pair proGinfes and ve100 to TFamiliaV1, and the dynamic_cast in SetUp depends
// on it.
const TVexaNFSeXProviderManager::TRegistro<TFamiliaV1> RegFamiliaV1(proGinfes, {ve100});

const std::string kNs = NameSpaceABRASFv1;

class ProviderABRASFv1 : public ::testing::Test {
protected:
  // The order matters: the provider must be chosen with SetProvedor before it can be fetched, cast
  // and adjusted. The issuer's CNPJ is given with punctuation on purpose of comparison, because
  // the expected requests carry its 14 digits alone: "12.345.678/0001-95" becomes 12345678000195.
  void SetUp() override {
    auto& cfg = c.Configuracoes();
    cfg.Geral().Emitente().CNPJ = "12.345.678/0001-95";
    cfg.Geral().Emitente().InscMun = "1234567";
    cfg.Geral().Salvar = false;
    cfg.WebServices().Salvar = false;
    auto& arq = cfg.Arquivos();
    // Saving of files is on here while the general and web service saving above are off. The tests
    // can therefore read back saved NFS-e and cancellation proofs, all under the temporary
    // directory.
    arq.Salvar = true;
    arq.SetPathSalvar(dir.str());
    arq.PathGer = arq.PathRPS = arq.PathNFSe = arq.PathCan = dir.str();
    // Replaces the component's wait with a recorder, so a polling test finishes at once and can
    // still compare the exact waits in milliseconds and their order.
    c.Aguardar = [this](uint32_t ms) { Esperas.push_back(ms); };
    c.SetProvedor(proGinfes, ve100);
    // A plain pointer for access to the test class; ownership stays with the component. Selecting
    // another provider in a test would leave it pointing at the old one.
    p = dynamic_cast<TFamiliaV1*>(c.Provider().get());
    ASSERT_NE(p, nullptr);
    // Messages go out without a schema check, which lets the tests use short invoices.
    // LotMatchesTheOfficialSchema runs its own validation on the text produced.
    p->ConfigSchemas().Validar = false;
    // The cancellation tests add no invoice, yet their request carries CodigoMunicipio 3550308;
    // this setting is where that code is given.
    p->ConfigGeral().CodIBGE = "3550308";
    http = &TDFeHttpTeste::Instalar(c.SSL());
  }

  // A fresh transport that gives this answer (the transport repeats its last answer).
  void Responder(const std::string& Corpo) {
    // The member must be reassigned along with the installation, since requests are recorded on
    // the new transport from here on. Counts taken from Requisicoes() therefore start again, and a
    // pointer kept from before no longer shows the current traffic.
    http = &TDFeHttpTeste::Instalar(c.SSL());
    http->Responder(200, Corpo);
  }
  // Adds the invoice to the component's list and returns a reference to that element, so the
  // reference must not be used after the list is cleared. The values match kRpsMinimo one by one;
  // a change here needs the same change in that text.
  TNotaFiscal& Nota(const std::string& Numero = "15") {
    TNotaFiscal& n = *c.NotasFiscais().New();
    TNFSe& f = n.NFSe();
    f.IdentificacaoRps.Numero = Numero;
    f.IdentificacaoRps.Serie = "A";
    f.DataEmissao = EncodeDateTime(2024, 3, 15, 10, 20, 30);
    f.Servico.Valores.ValorServicos = 100;
    f.Servico.Valores.IssRetido = stNormal;
    f.Servico.ItemListaServico = "14.01";
    f.Servico.Discriminacao = "Servico";
    f.Servico.CodigoMunicipio = "3550308";
    f.Prestador.IdentificacaoPrestador.CpfCnpj = "12345678000195";
    f.Prestador.IdentificacaoPrestador.InscricaoMunicipal = "1234567";
    return n;
  }
  // Clear comes first because the response object belongs to the component and is used again by
  // each call; errors of the previous run would otherwise mix with the new ones. Two references
  // returned by this method name the same object, so a result must be checked before the next
  // call.
  TNFSeEmiteResponse& Emite(TmodoEnvio Modo, const std::string& Lote = "7") {
    TNFSeEmiteResponse& r = c.WebService().Emite();
    r.Clear();
    r.NumeroLote = Lote;
    r.ModoEnvio = Modo;
    p->Emite();
    return r;
  }
  // Keeps the order in which the errors were added, so a comparison also fixes the order of the
  // checks, not just which codes turned up.
  static std::vector<std::string> Codigos(const TNFSeWebserviceResponse& r) {
    std::vector<std::string> v;
    for (int i = 0; i < r.Erros().Count(); ++i) v.push_back(r.Erros().Items(i).Codigo);
    return v;
  }
  // Returns the Nfse element alone, without the CompNfse wrapper its name suggests; callers add
  // the wrapper, whose shape is what several tests vary. Extra lands after Nfse as its sibling,
  // the place used for a cancellation group. CompNfse("5", "15") gives Id n5, number 5, code CV5
  // and RPS 15.
  static std::string CompNfse(const std::string& Numero, const std::string& NumRps, const std::string& Extra = "") {
    return "<Nfse><InfNfse Id=\"n" + Numero + "\"><Numero>" + Numero +
           "</Numero><CodigoVerificacao>CV" + Numero +
           "</CodigoVerificacao><DataEmissao>2024-03-16T08:00:00</DataEmissao>"
           "<IdentificacaoRps><Numero>" + NumRps + "</Numero><Serie>A</Serie><Tipo>1</Tipo></IdentificacaoRps>"
           "</InfNfse></Nfse>" + Extra;
  }

  // Declared before the component, so it is destroyed after it: members go in reverse order of
  // declaration. The directory is thus still there while the component shuts down.
  testsupport::TempDir dir;
  TVexaNFSeX c;
  TFamiliaV1* p = nullptr;
  TDFeHttpTeste* http = nullptr;
  std::vector<uint32_t> Esperas;
};

// The RPS that Nota() must produce with its default number. The Id joins number and series, 15 and
// A, into Rps_15A; the amount 100 is written as 100.00 and stNormal as IssRetido 2. The text has
// no line breaks because the comparison is made byte for byte.
const char* const kRpsMinimo =
    "<Rps><InfRps Id=\"Rps_15A\"><IdentificacaoRps><Numero>15</Numero><Serie>A</Serie><Tipo>1</Tipo>"
    "</IdentificacaoRps><DataEmissao>2024-03-15T10:20:30</DataEmissao><NaturezaOperacao>1</NaturezaOperacao>"
    "<OptanteSimplesNacional>2</OptanteSimplesNacional><IncentivadorCultural>2</IncentivadorCultural>"
    "<Status>1</Status><Servico><Valores><ValorServicos>100.00</ValorServicos><IssRetido>2</IssRetido></Valores>"
    "<ItemListaServico>14.01</ItemListaServico><Discriminacao>Servico</Discriminacao>"
    "<CodigoMunicipio>3550308</CodigoMunicipio></Servico><Prestador><Cnpj>12345678000195</Cnpj>"
    "<InscricaoMunicipal>1234567</InscricaoMunicipal></Prestador></InfRps></Rps>";

// Fixes the defaults the base class gives to its families, before any message is built. A family
// that relies on one of them is affected when this test has to change.
TEST_F(ProviderABRASFv1, ConfigurationOfTheLayout) {
  const TConfigGeral& g = p->ConfigGeral();
  EXPECT_EQ(g.Layout, loABRASF);
  EXPECT_EQ(g.ModoEnvio, meLoteAssincrono);
  EXPECT_TRUE(g.ConsultaSitLote);
  EXPECT_FALSE(g.ConsultaPorFaixa);
  const auto& s = g.ServicosDisponibilizados();
  EXPECT_TRUE(s.EnviarLoteAssincrono && s.ConsultarSituacao && s.ConsultarLote && s.ConsultarRps &&
              s.ConsultarNfse && s.CancelarNfse);
  // The negative half matters as much as the positive one: the services missing here are the ones
  // later answered with X001 or with an exception.
  EXPECT_FALSE(s.EnviarLoteSincrono || s.EnviarUnitario || s.SubstituirNfse || s.ConsultarFaixaNfse);
  const TConfigMsgDados& md = p->ConfigMsgDados();
  EXPECT_EQ(md.XmlRps().xmlns, kNs);
  EXPECT_EQ(md.LoteRps().xmlns, kNs);
  EXPECT_EQ(md.CancelarNFSe().xmlns, kNs);
  EXPECT_EQ(md.XmlRps().InfElemento, "InfRps");
  // The range query has its message configured although the service is not offered: it shares the
  // document element ConsultarNfseEnvio and has no inner element.
  EXPECT_EQ(md.ConsultarNFSePorFaixa().DocElemento, "ConsultarNfseEnvio");
  EXPECT_EQ(md.ConsultarNFSePorFaixa().InfElemento, "");
  EXPECT_EQ(p->ConfigWebServices().VersaoDados, "1.00");
  // With no version attribute named for the lot, LoteRps goes out with just its Id, as the golden
  // text of the next test shows.
  EXPECT_EQ(p->ConfigWebServices().AtribVerLote, "");
  EXPECT_EQ(md.DadosCabecalho, "<cabecalho versao=\"1.00\" xmlns=\"" + kNs + "\"><versaoDados>1.00</versaoDados></cabecalho>");
}

// Compares the complete request with a fixed text, so the order of elements, the namespace and the
// number formats are all covered at once. The answer carries an NFS-e that the sending step must
// leave alone.
TEST_F(ProviderABRASFv1, GoldenAsynchronousLotAndItsAnswer) {
  Nota();
  http->Responder(200,
                  "<EnviarLoteRpsResposta xmlns=\"" + kNs +
                      "\"><NumeroLote>7</NumeroLote><DataRecebimento>2024-03-15T10:21:00</DataRecebimento>"
                      "<Protocolo>P77</Protocolo><ListaNfse><CompNfse>" + CompNfse("1", "15") +
                      "</CompNfse></ListaNfse></EnviarLoteRpsResposta>");
  const TNFSeEmiteResponse& r = Emite(meLoteAssincrono);
  const std::string esperado = "<EnviarLoteRpsEnvio xmlns=\"" + kNs +
                               "\"><LoteRps Id=\"Lote_7\"><NumeroLote>7</NumeroLote><Cnpj>12345678000195</Cnpj>"
                               "<InscricaoMunicipal>1234567</InscricaoMunicipal><QuantidadeRps>1</QuantidadeRps>"
                               "<ListaRps>" + std::string(kRpsMinimo) + "</ListaRps></LoteRps></EnviarLoteRpsEnvio>";
  // The text kept in the response and the body that reached the transport are compared with the
  // same string. This shows that nothing is wrapped around the message on its way out, as expected
  // of a client without SOAP.
  EXPECT_EQ(r.ArquivoEnvio, esperado);
  ASSERT_EQ(http->Requisicoes().size(), 1u);
  EXPECT_EQ(http->Ultima().Body, esperado);
  EXPECT_TRUE(r.Sucesso) << (r.Erros().Count() ? r.Erros().Items(0).Descricao : "");
  EXPECT_EQ(r.Protocolo, "P77");
  EXPECT_DOUBLE_EQ(r.Data, EncodeDateTime(2024, 3, 15, 10, 21, 0));
  // Only the protocol, the date and the messages are taken from the answer.
  EXPECT_TRUE(r.NumeroNota.empty());
  // The answer above did hold NFS-e 1 for RPS 15. Neither a summary nor the invoice may take it;
  // those are filled by the lot query later.
  EXPECT_EQ(r.Resumos().Count(), 0);
  EXPECT_TRUE(c.NotasFiscais().Items(0)->NFSe().Numero.empty());
}

// Checks made before sending add up instead of stopping at the first failure, and one error is
// enough to keep the request from being built or sent.
TEST_F(ProviderABRASFv1, OnlyTheAsynchronousLotIsSent) {
  Nota();
  const TNFSeEmiteResponse& r = Emite(meLoteSincrono);
  EXPECT_EQ(Codigos(r), std::vector<std::string>{"X001"});
  EXPECT_EQ(r.Erros().Items(0).Descricao, "Serviço não implementado pelo Provedor.");
  EXPECT_TRUE(r.ArquivoEnvio.empty());
  EXPECT_TRUE(http->Requisicoes().empty());
  EXPECT_FALSE(r.Sucesso);

  // An empty lot number adds X111 after X001. Here r2 is the same object as r, refilled, which is
  // why the checks on r come before this call.
  const TNFSeEmiteResponse& r2 = Emite(meLoteSincrono, "");
  EXPECT_EQ(Codigos(r2), (std::vector<std::string>{"X001", "X111"}));

  // The single mode counts the minimum too.
  c.NotasFiscais().Clear();
  const TNFSeEmiteResponse& r3 = Emite(meUnitario);
  // The lot number is back to its default 7, so X111 is gone; the other two codes come from the
  // invoice list having just been emptied.
  EXPECT_EQ(Codigos(r3), (std::vector<std::string>{"X001", "X002", "X005"}));
  EXPECT_TRUE(http->Requisicoes().empty());
}

// Covers the three outcomes of the query in turn: refused for want of a protocol, answered with a
// situation, and answered with an error.
TEST_F(ProviderABRASFv1, SituationQuery) {
  TNFSeConsultaSituacaoResponse& r = c.WebService().ConsultaSituacao();
  r.Clear();
  p->ConsultaSituacao();
  EXPECT_EQ(Codigos(r), std::vector<std::string>{"X101"});

  Responder("<ConsultarSituacaoLoteRpsResposta><NumeroLote>7</NumeroLote><Situacao>2</Situacao>"
                       "</ConsultarSituacaoLoteRpsResposta>");
  // Removes the X101 of the first call. Clear also drops the protocol, so it has to be set again
  // before each query.
  r.Clear();
  r.Protocolo = "P77";
  p->ConsultaSituacao();
  EXPECT_EQ(http->Ultima().Body, "<ConsultarSituacaoLoteRpsEnvio xmlns=\"" + kNs +
                                     "\"><Prestador><Cnpj>12345678000195</Cnpj><InscricaoMunicipal>1234567"
                                     "</InscricaoMunicipal></Prestador><Protocolo>P77</Protocolo>"
                                     "</ConsultarSituacaoLoteRpsEnvio>");
  EXPECT_TRUE(r.Sucesso);
  EXPECT_EQ(r.NumeroLote, "7");
  EXPECT_EQ(r.Situacao, "2");
  bool ok = false;
  // The expected description is taken from the provider's own conversion, so the test fixes which
  // situation is described and not the wording.
  EXPECT_EQ(r.DescSituacao, p->SituacaoLoteRpsToDescr(p->StrToSituacaoLoteRps(ok, "2")));

  // An answer with an error is situation 3, whatever it says.
  Responder("<ConsultarSituacaoLoteRpsResposta><Situacao>2</Situacao><ListaMensagemRetorno>"
                       "<MensagemRetorno><Codigo>E10</Codigo><Mensagem>Protocolo inexistente</Mensagem>"
                       "<Correcao>Confira</Correcao></MensagemRetorno></ListaMensagemRetorno>"
                       "</ConsultarSituacaoLoteRpsResposta>");
  r.Clear();
  r.Protocolo = "P77";
  p->ConsultaSituacao();
  EXPECT_FALSE(r.Sucesso);
  EXPECT_EQ(r.Situacao, "3");
  EXPECT_EQ(r.DescSituacao, p->SituacaoLoteRpsToDescr(p->StrToSituacaoLoteRps(ok, "3")));
  // Needed beside the comparison above, which would also hold if both sides were empty.
  EXPECT_FALSE(r.DescSituacao.empty());
  ASSERT_EQ(r.Erros().Count(), 1);
  EXPECT_EQ(r.Erros().Items(0).Codigo, "E10");
  EXPECT_EQ(r.Erros().Items(0).Descricao, "Protocolo inexistente");
  EXPECT_EQ(r.Erros().Items(0).Correcao, "Confira");
}

// The answers are fed straight into TratarRetornoEmitir, without the transport, so just the
// reading of messages is tested. Container and item names differ from case to case, and each must
// still yield its codes as errors.
TEST_F(ProviderABRASFv1, MessageListVariants) {
  struct Caso {
    std::string corpo;
    // In the second case the item with code C has an empty Mensagem and is left out, so B alone is
    // expected although two items were sent.
    std::vector<std::string> codigos;
  };
  const Caso casos[] = {
      {"<ListaMensagemRetornoLote><MensagemRetorno><Codigo>A</Codigo><Mensagem>a</Mensagem></MensagemRetorno>"
       "</ListaMensagemRetornoLote>",
       {"A"}},
      {"<Listamensagemretorno><tcMensagemRetorno><Codigo>B</Codigo><Mensagem>b</Mensagem></tcMensagemRetorno>"
       "<tcMensagemRetorno><Codigo>C</Codigo><Mensagem></Mensagem></tcMensagemRetorno></Listamensagemretorno>",
       {"B"}},
      // Messages straight under the root.
      {"<MensagemRetorno><Codigo>D</Codigo><Mensagem>d</Mensagem></MensagemRetorno>", {"D"}},
      // Version 1 has no alerts: an "L000" message is an error.
      {"<ListaMensagemRetorno><MensagemRetorno><Codigo>L000</Codigo><Mensagem>aviso</Mensagem></MensagemRetorno>"
       "</ListaMensagemRetorno>",
       {"L000"}},
  };
  TNFSeEmiteResponse& r = c.WebService().Emite();
  for (const auto& caso : casos) {
    // The handler works on the response it is given, and the same object serves every case.
    // Without this call the codes of earlier cases would still be in the list.
    r.Clear();
    r.ArquivoRetorno = "<EnviarLoteRpsResposta>" + caso.corpo + "</EnviarLoteRpsResposta>";
    p->TratarRetornoEmitir(r);
    EXPECT_EQ(Codigos(r), caso.codigos) << caso.corpo;
    EXPECT_EQ(r.Alertas().Count(), 0);
  }
  // After Clear no answer text is left, and that gives X201. It is kept apart from X999 below,
  // where text did arrive but could not be read.
  r.Clear();
  p->TratarRetornoEmitir(r);
  EXPECT_EQ(Codigos(r), std::vector<std::string>{"X201"});
  r.Clear();
  r.ArquivoRetorno = "<a><b></a>";
  p->TratarRetornoEmitir(r);
  // An ASSERT, because the next check reads the first error and must not run on an empty list.
  // That check uses rfind with position 0 as a prefix test, which leaves the parser's own detail
  // open.
  ASSERT_EQ(Codigos(r), std::vector<std::string>{"X999"});
  // Text that does not parse is the answer's fault, not the connection's.
  EXPECT_EQ(r.Erros().Items(0).Descricao.rfind("Resposta ilegível da prefeitura: ", 0), 0u);
}

// An answer the provider reads itself and cannot parse says what came (status, type,
// size), the file it was saved in (the one written, holding the answer) and where and how
// its text breaks; without saving, no file is named.
TEST_F(ProviderABRASFv1, AnswerThatDoesNotParseNamesWhatCameAndItsSavedFile) {
  // The byte 0xFF cannot occur in UTF-8. The root element is also left unclosed, but the bad byte
  // comes earlier in the text, so it is the break the message must report.
  const std::string corpo = "<EnviarLoteRpsResposta xmlns=\"" + kNs + "\"><Protocolo>P\xFF</Protocolo>";
  // find gives an offset counted from zero and the message counts columns from one, hence the
  // added 1. Offset and column agree while everything before the bad byte is one line of
  // single-byte characters.
  const std::string quebra = "XML mal formado na linha 1, coluna " + std::to_string(corpo.find('\xFF') + 1) +
                             ": bytes que não estão na codificação do documento (UTF-8): 0xFF";
  for (const bool salvar : {true, false}) {
    SCOPED_TRACE(salvar ? "saved" : "not saved");
    // The single setting that differs between the two rounds: with it on, the message must name
    // the saved file, and with it off the message goes from the size straight to the break.
    c.Configuracoes().WebServices().Salvar = salvar;
    c.NotasFiscais().Clear();
    Nota();
    // Responder() takes a body alone, while this test also needs a Content-Type header, because
    // the type is part of the expected message. The installation is therefore written out here.
    http = &TDFeHttpTeste::Instalar(c.SSL());
    TDFeHttpTeste::Resposta resposta;
    resposta.Body = corpo;
    resposta.Headers = {"Content-Type: text/xml"};
    http->Responder(resposta);
    const TNFSeEmiteResponse& r = Emite(meLoteAssincrono);
    ASSERT_EQ(Codigos(r), std::vector<std::string>{"X999"});
    const std::string& msg = r.Erros().Items(0).Descricao;
    const std::string veio = "Resposta ilegível da prefeitura: HTTP 200, text/xml, " + std::to_string(corpo.size()) + " bytes";
    if (!salvar) {
      EXPECT_EQ(msg, veio + ": " + quebra);
      continue;
    }
    std::smatch m;
    // The first group, the path, must be lazy. The text of the break itself contains "(UTF-8): ",
    // so a greedy group would run on to that second "): " and leave just 0xFF for the second
    // group. The inner replace puts a backslash before special characters in the fixed part, so
    // they match literally.
    ASSERT_TRUE(std::regex_match(msg, m, std::regex(std::regex_replace(veio, std::regex("[.()+]"), "\\$&") +
                                                     " \\(guardada em (.+?)\\): (.*)")))
        << msg;
    EXPECT_EQ(m[2].str(), quebra);
    // An ASSERT, so a missing file ends the test here with its path instead of failing in the read
    // that follows.
    ASSERT_TRUE(std::filesystem::exists(m[1].str())) << m[1];
    // The answer as it came, byte for byte: the line and column the message gives are the
    // file's.
    EXPECT_EQ(testsupport::ReadFile(m[1].str()), corpo);
  }
}

// One invoice is sent as RPS 15 and stays in the list for all three shapes of the answer. The
// count must remain 1 each time, since the NFS-e is matched to that invoice by its RPS and not
// appended.
TEST_F(ProviderABRASFv1, LotQueryReadsEveryNfseShape) {
  Nota("15");
  TNFSeConsultaLoteRpsResponse& r = c.WebService().ConsultaLoteRps();
  // The same NFS-e in three wrappers: plain CompNfse, the variant ComplNfse, and a tcCompNfse
  // nested inside CompNfse.
  const std::string variantes[] = {
      "<ListaNfse><CompNfse>" + CompNfse("1", "15") + "</CompNfse></ListaNfse>",
      "<ListaNfse><ComplNfse>" + CompNfse("1", "15") + "</ComplNfse></ListaNfse>",
      "<ListaNfse><CompNfse><tcCompNfse>" + CompNfse("1", "15") + "</tcCompNfse></CompNfse></ListaNfse>",
  };
  for (const auto& lista : variantes) {
    Responder("<ConsultarLoteRpsResposta xmlns=\"" + kNs + "\"><SituacaoLoteRps>4</SituacaoLoteRps>" +
                             lista + "</ConsultarLoteRpsResposta>");
    r.Clear();
    r.Protocolo = "P77";
    p->ConsultaLoteRps();
    EXPECT_TRUE(r.Sucesso) << lista;
    EXPECT_EQ(r.Situacao, "4") << lista;
    EXPECT_EQ(r.NumeroNota, "1") << lista;
    EXPECT_EQ(r.CodigoVerificacao, "CV1") << lista;
    EXPECT_EQ(r.NumeroRps, "15") << lista;
    // An ASSERT, as the two checks after it read the first summary. The file name is filled
    // because SetUp turned on the saving of files.
    ASSERT_EQ(r.Resumos().Count(), 1) << lista;
    EXPECT_EQ(r.Resumos().Items(0).SerieRps, "A");
    EXPECT_FALSE(r.Resumos().Items(0).NomeArq.empty());
    // The NFS-e went into the invoice of its RPS.
    ASSERT_EQ(c.NotasFiscais().Count(), 1) << lista;
    EXPECT_EQ(c.NotasFiscais().Items(0)->NFSe().Numero, "1");
  }
  // Checked once after the loop: the query depends on the issuer and the protocol and not on the
  // answer, so the last request stands for the three.
  EXPECT_EQ(http->Ultima().Body, "<ConsultarLoteRpsEnvio xmlns=\"" + kNs +
                                     "\"><Prestador><Cnpj>12345678000195</Cnpj><InscricaoMunicipal>1234567"
                                     "</InscricaoMunicipal></Prestador><Protocolo>P77</Protocolo>"
                                     "</ConsultarLoteRpsEnvio>");

  // Errors: the situation stays 3 and the list is not looked for.
  Responder("<ConsultarLoteRpsResposta><ListaMensagemRetorno><MensagemRetorno><Codigo>E4</Codigo>"
                       "<Mensagem>Lote em processamento</Mensagem></MensagemRetorno></ListaMensagemRetorno>"
                       "</ConsultarLoteRpsResposta>");
  r.Clear();
  r.Protocolo = "P77";
  p->ConsultaLoteRps();
  EXPECT_EQ(r.Situacao, "3");
  EXPECT_EQ(Codigos(r), std::vector<std::string>{"E4"});

  // A clean answer without list, and a list without NFS-e.
  Responder("<ConsultarLoteRpsResposta><SituacaoLoteRps>2</SituacaoLoteRps></ConsultarLoteRpsResposta>");
  r.Clear();
  r.Protocolo = "P77";
  p->ConsultaLoteRps();
  // The codes tell two cases apart: X202 when the answer has no ListaNfse at all, and X203,
  // checked below, when the list is there but holds no NFS-e.
  EXPECT_EQ(Codigos(r), std::vector<std::string>{"X202"});
  Responder("<ConsultarLoteRpsResposta><ListaNfse/></ConsultarLoteRpsResposta>");
  r.Clear();
  r.Protocolo = "P77";
  p->ConsultaLoteRps();
  EXPECT_EQ(Codigos(r), std::vector<std::string>{"X203"});
}

// The layout's RPS numbers have up to 15 digits: a lot query's NFS-e of RPS
// 123456789012345 (and of 2147483648, one past the 32-bit range) lands in the invoice
// sent from it, not in a second invoice.
TEST_F(ProviderABRASFv1, LotQueryNFSeOfAFifteenDigitRpsLandsInItsInvoice) {
  TNFSeConsultaLoteRpsResponse& r = c.WebService().ConsultaLoteRps();
  for (const std::string rps : {"123456789012345", "2147483648"}) {
    SCOPED_TRACE(rps);
    c.NotasFiscais().Clear();
    // Taken after the Clear above, so the reference belongs to the current round. It is compared
    // with the list's element further down.
    TNotaFiscal& enviada = Nota(rps);
    Responder("<ConsultarLoteRpsResposta xmlns=\"" + kNs + "\"><SituacaoLoteRps>4</SituacaoLoteRps><ListaNfse>"
              "<CompNfse>" + CompNfse("31", rps) + "</CompNfse></ListaNfse></ConsultarLoteRpsResposta>");
    r.Clear();
    r.Protocolo = "P77";
    p->ConsultaLoteRps();
    EXPECT_EQ(Codigos(r), std::vector<std::string>{});
    EXPECT_EQ(r.NumeroRps, rps);
    ASSERT_EQ(c.NotasFiscais().Count(), 1);
    // Compares addresses, not contents: the invoice sent must itself be the one updated. A
    // replacement with equal data would pass the count and fail here.
    EXPECT_EQ(c.NotasFiscais().Items(0), &enviada);
    EXPECT_EQ(enviada.NFSe().Numero, "31");
  }
}

// What the municipality sent comes back intact: escaped text read once, the NFS-e saved
// as received with the answer's namespace declared on it, its signature verifying.
TEST_F(ProviderABRASFv1, AnswerIsReadAndTheNFSeSavedAsReceived) {
  // The answer is signed by an external tool, so the signature does not come from the code under
  // test. Where the tool is missing the test is skipped, not failed.
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  const testsupport::TestCert prefeitura = testsupport::MakeTestCert(dir.path(), "prefeitura");
  TNotaFiscal& nota = Nota("15");
  TNFSeConsultaLoteRpsResponse& r = c.WebService().ConsultaLoteRps();
  for (const std::string P : {"", "ns3:"}) {
    SCOPED_TRACE(P.empty() ? "default namespace on the answer's root" : "prefixed answer");
    // For the empty prefix this gives a default xmlns declaration, and for ns3: an xmlns:ns3 one.
    // The same string is placed on the answer's root and looked for later in the saved file.
    const std::string decl = std::string(P.empty() ? " xmlns" : " xmlns:ns3") + "=\"" + kNs + "\"";
    Responder(testsupport::AssinarComXmlsec1("<" + P + "ConsultarLoteRpsResposta" + decl + "><" + P +
                                                 "SituacaoLoteRps>4</" + P + "SituacaoLoteRps><" + P + "ListaNfse>" +
                                                 testsupport::CompNfseTeste("321", "15", 1, P) + "</" + P +
                                                 "ListaNfse></" + P + "ConsultarLoteRpsResposta>",
                                             prefeitura));
    r.Clear();
    r.Protocolo = "P77";
    p->ConsultaLoteRps();
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.NumeroNota, "321");
    EXPECT_EQ(nota.NFSe().Numero, "321");
    EXPECT_EQ(nota.NFSe().Servico.Discriminacao, testsupport::kDiscriminacaoLida);
    ASSERT_TRUE(std::filesystem::exists(nota.NomeArq)) << nota.NomeArq;
    // In the answer the declaration stands on the root alone. Once CompNfse is saved on its own,
    // it must carry the declaration itself: a prefixed element without it would not be namespace
    // well-formed, and in the default case it would fall out of its namespace.
    EXPECT_NE(testsupport::ReadFile(nota.NomeArq).find("<" + P + "CompNfse" + decl + ">"), std::string::npos);
    // The count comes first so that an empty list of failures below cannot be credited to a file
    // that lost its signature.
    EXPECT_EQ(testsupport::ContarAssinaturas(nota.NomeArq), 1);
    EXPECT_EQ(testsupport::FalhasDeAssinatura(nota.NomeArq), std::vector<std::string>{});
  }
}

TEST_F(ProviderABRASFv1, QueryByRps) {
  Nota("99");  // emptied by the answer
  TNFSeConsultaNFSeporRpsResponse& r = c.WebService().ConsultaNFSeporRps();
  r.Clear();
  p->ConsultaNFSeporRps();
  // Without an RPS number the query ends with X102. The default answer prepared next is therefore
  // the first one this test needs.
  EXPECT_EQ(Codigos(r), std::vector<std::string>{"X102"});

  // The cancellation group is passed as Extra, so it sits beside Nfse within tcCompNfse. Reading
  // it must fill the cancellation fields of the response and also mark the invoice.
  Responder("<ConsultarNfseRpsResposta><CompNfse><tcCompNfse>" +
                           CompNfse("5", "15",
                                    "<NfseCancelamento><Confirmacao><InfConfirmacaoCancelamento><Sucesso>true"
                                    "</Sucesso><DataHora>2024-04-01T09:00:00</DataHora>"
                                    "</InfConfirmacaoCancelamento></Confirmacao></NfseCancelamento>") +
                           "</tcCompNfse></CompNfse></ConsultarNfseRpsResposta>");
  r.Clear();
  r.NumeroRps = "15";
  r.SerieRps = "A";
  r.TipoRps = "1";
  p->ConsultaNFSeporRps();
  EXPECT_EQ(http->Ultima().Body,
            "<ConsultarNfseRpsEnvio xmlns=\"" + kNs +
                "\"><IdentificacaoRps><Numero>15</Numero><Serie>A</Serie><Tipo>1</Tipo></IdentificacaoRps>"
                "<Prestador><Cnpj>12345678000195</Cnpj><InscricaoMunicipal>1234567</InscricaoMunicipal></Prestador>"
                "</ConsultarNfseRpsEnvio>");
  EXPECT_TRUE(r.Sucesso) << (r.Erros().Count() ? r.Erros().Items(0).Descricao : "");
  // The three identifiers come from different places of the same NFS-e: the Id attribute n5, the
  // element Numero and the element CodigoVerificacao.
  EXPECT_EQ(r.idNota, "n5");
  EXPECT_EQ(r.NumeroNota, "5");
  EXPECT_EQ(r.CodigoVerificacao, "CV5");
  // Issue and cancellation have separate dates: this one is read from DataEmissao, and the next
  // from DataHora in the confirmation.
  EXPECT_DOUBLE_EQ(r.Data, EncodeDateTime(2024, 3, 16, 8, 0, 0));
  EXPECT_DOUBLE_EQ(r.DataCanc, EncodeDateTime(2024, 4, 1, 9, 0, 0));
  EXPECT_TRUE(r.SucessoCanc);
  EXPECT_EQ(r.DescSituacao, "Nota Cancelada");
  // RPS 99 was in the list before the query. A count of 1 holding NFS-e 5 shows that the list was
  // replaced, unlike the lot query, which fills the invoice already there.
  ASSERT_EQ(c.NotasFiscais().Count(), 1);
  EXPECT_EQ(c.NotasFiscais().Items(0)->NFSe().Numero, "5");
  EXPECT_EQ(c.NotasFiscais().Items(0)->NFSe().SituacaoNfse, snCancelado);

  // The NFS-e inside a ListaNfse (the way some services answer) is read the same way;
  // an answer with neither shape has no NFS-e.
  for (const auto& [corpo, erros] :
       {std::pair{"<ListaNfse><CompNfse>" + CompNfse("6", "15") + "</CompNfse></ListaNfse>", std::vector<std::string>{}},
        std::pair{std::string("<ListaNfse/>"), std::vector<std::string>{"X203"}}}) {
    SCOPED_TRACE(corpo);
    Responder("<ConsultarNfseRpsResposta>" + corpo + "</ConsultarNfseRpsResposta>");
    r.Clear();
    // The number alone is enough to pass the check; series and type were emptied by Clear and are
    // not asked for.
    r.NumeroRps = "15";
    p->ConsultaNFSeporRps();
    EXPECT_EQ(Codigos(r), erros);
    EXPECT_EQ(r.NumeroNota, erros.empty() ? "6" : "");
    // For X203 the count is 0 and not 1: the invoice read in the previous round is gone even
    // though this answer brought nothing to replace it.
    ASSERT_EQ(c.NotasFiscais().Count(), erros.empty() ? 1 : 0);
    if (erros.empty()) {
      EXPECT_EQ(c.NotasFiscais().Items(0)->NFSe().Numero, "6");
    }
  }

  // An answer with errors reads nothing, and still empties the list.
  Responder("<ConsultarNfseRpsResposta><ListaMensagemRetorno><MensagemRetorno><Codigo>E1</Codigo>"
                       "<Mensagem>RPS nao encontrado</Mensagem></MensagemRetorno></ListaMensagemRetorno>"
                       "</ConsultarNfseRpsResposta>");
  r.Clear();
  r.NumeroRps = "15";
  p->ConsultaNFSeporRps();
  EXPECT_EQ(Codigos(r), std::vector<std::string>{"E1"});
  EXPECT_EQ(c.NotasFiscais().Count(), 0);
}

// Period and number queries share one message here. The test goes through the refused kinds, then
// a query with every optional filter it uses, then an answer without a list.
TEST_F(ProviderABRASFv1, NfseQueryMessageAndAnswer) {
  TNFSeConsultaNFSeResponse& r = c.WebService().ConsultaNFSe();
  // Kinds the layout does not serve.
  for (TtpConsulta tipo : {tcPorFaixa, tcServicoPrestado, tcServicoTomado, tcPorCodigoVerificacao, tcPorChave}) {
    r.Clear();
    r.InfConsultaNFSe().tpConsulta = tipo;
    p->ConsultaNFSe();
    EXPECT_EQ(Codigos(r), std::vector<std::string>{"X001"}) << int(tipo);
  }
  // Counted over all five kinds: each was refused before anything reached the transport.
  EXPECT_TRUE(http->Requisicoes().empty());

  // Both NFS-e carry RPS number 0 and no invoice was prepared, so each must become an invoice of
  // its own, in the order of the answer.
  Responder("<ConsultarNfseResposta><ListaNfse><ComplNfse>" + CompNfse("8", "0") + "</ComplNfse>"
                       "<ComplNfse>" + CompNfse("9", "0") + "</ComplNfse></ListaNfse></ConsultarNfseResposta>");
  r.Clear();
  TInfConsultaNFSe& inf = r.InfConsultaNFSe();
  inf.tpConsulta = tcPorPeriodo;
  // The dates are still expected inside PeriodoEmissao, although the kind of period asked for is
  // tpCompetencia.
  inf.tpPeriodo = tpCompetencia;
  // The request is expected to hold 8: the letter and the hyphen are dropped and the digits kept.
  inf.NumeroIniNFSe = "N-8";
  inf.DataInicial = EncodeDate(2024, 3, 1);
  inf.DataFinal = EncodeDate(2024, 3, 31);
  // The length after removing punctuation decides the element: these 11 digits go out as Cpf,
  // while the 14 digits of the intermediary below go out as Cnpj.
  inf.CNPJTomador = "111.444.777-35";
  inf.IMTomador = "55";
  inf.CNPJInter = "98765432000198";
  // The ampersand must be escaped once, as &amp; in the message. No municipal registration is
  // given for the intermediary, so its group has no such element.
  inf.RazaoInter = "Inter & Cia 2";
  p->ConsultaNFSe();
  EXPECT_EQ(http->Ultima().Body,
            "<ConsultarNfseEnvio xmlns=\"" + kNs +
                "\"><Prestador><Cnpj>12345678000195</Cnpj><InscricaoMunicipal>1234567</InscricaoMunicipal>"
                "</Prestador><NumeroNfse>8</NumeroNfse><PeriodoEmissao><DataInicial>2024-03-01</DataInicial>"
                "<DataFinal>2024-03-31</DataFinal></PeriodoEmissao><Tomador><CpfCnpj><Cpf>11144477735</Cpf>"
                "</CpfCnpj><InscricaoMunicipal>55</InscricaoMunicipal></Tomador><IntermediarioServico>"
                "<RazaoSocial>Inter &amp; Cia 2</RazaoSocial><CpfCnpj><Cnpj>98765432000198</Cnpj></CpfCnpj>"
                "</IntermediarioServico></ConsultarNfseEnvio>");
  EXPECT_EQ(r.Metodo, tmConsultarNFSe);
  EXPECT_TRUE(r.Sucesso) << (r.Erros().Count() ? r.Erros().Items(0).Descricao : "");
  // The answer has no situation element. The value 4 comes from the provider, which sets it for a
  // query that succeeded.
  EXPECT_EQ(r.Situacao, "4");
  ASSERT_EQ(c.NotasFiscais().Count(), 2);
  EXPECT_EQ(c.NotasFiscais().Items(0)->NFSe().Numero, "8");
  EXPECT_EQ(c.NotasFiscais().Items(1)->NFSe().Numero, "9");
  EXPECT_EQ(r.Resumos().Count(), 2);

  // No list: X202, and the invoice list is emptied all the same.
  Responder("<ConsultarNfseResposta/>");
  r.Clear();
  // No number is filled in, and the query is still sent: the X202 below can only come from reading
  // an answer.
  r.InfConsultaNFSe().tpConsulta = tcPorNumero;
  p->ConsultaNFSe();
  EXPECT_EQ(Codigos(r), std::vector<std::string>{"X202"});
  EXPECT_EQ(c.NotasFiscais().Count(), 0);
}

// The first part removes one missing field at a time: number (X108), code (X109) and, once it is
// required, the reason (X110). The second part sends a full request and follows its proof to the
// disk.
TEST_F(ProviderABRASFv1, CancellationWithProofFile) {
  TNFSeCancelaNFSeResponse& r = c.WebService().CancelaNFSe();
  r.Clear();
  p->CancelaNFSe();
  EXPECT_EQ(Codigos(r), std::vector<std::string>{"X108"});
  r.Clear();
  r.InfCancelamento().NumeroNFSe = "77";
  p->CancelaNFSe();
  EXPECT_EQ(Codigos(r), std::vector<std::string>{"X109"});
  // Stays on until the end of this test, so the successful request below has to give a reason too.
  p->ConfigGeral().CancPreencherMotivo = true;
  r.Clear();
  r.InfCancelamento().NumeroNFSe = "77";
  r.InfCancelamento().CodCancelamento = "2";
  p->CancelaNFSe();
  EXPECT_EQ(Codigos(r), std::vector<std::string>{"X110"});
  EXPECT_TRUE(http->Requisicoes().empty());

  // The Id is Canc_ followed by the CNPJ 12345678000195, the registration 1234567 and the NFS-e
  // number 77. The two adjacent literals form one string.
  const std::string resposta =
      "<CancelarNfseResposta xmlns=\"" + kNs +
      "\"><Cancelamento><Confirmacao><Pedido><InfPedidoCancelamento Id=\"Canc_123456780001951234567" "77\">"
      "<IdentificacaoNfse><Numero>77</Numero><Cnpj>12345678000195</Cnpj><InscricaoMunicipal>1234567"
      "</InscricaoMunicipal><CodigoMunicipio>3550308</CodigoMunicipio></IdentificacaoNfse>"
      "<CodigoCancelamento>2</CodigoCancelamento></InfPedidoCancelamento></Pedido>"
      "<InfConfirmacaoCancelamento><Sucesso>true</Sucesso><DataHora>2024-05-02T11:00:00</DataHora>"
      "</InfConfirmacaoCancelamento></Confirmacao></Cancelamento></CancelarNfseResposta>";
  Responder(resposta);
  r.Clear();
  r.InfCancelamento().NumeroNFSe = "77";
  r.InfCancelamento().CodCancelamento = "2";
  // The spaces at both ends are there to be trimmed; the expected request has the reason without
  // them.
  r.InfCancelamento().MotCancelamento = "  Erro de digitacao ";
  p->CancelaNFSe();
  const std::string pedido =
      "<Pedido><InfPedidoCancelamento Id=\"Canc_12345678000195123456777\"><IdentificacaoNfse><Numero>77</Numero>"
      "<Cnpj>12345678000195</Cnpj><InscricaoMunicipal>1234567</InscricaoMunicipal>"
      "<CodigoMunicipio>3550308</CodigoMunicipio></IdentificacaoNfse><CodigoCancelamento>2</CodigoCancelamento>"
      "<MotivoCancelamento>Erro de digitacao</MotivoCancelamento></InfPedidoCancelamento></Pedido>";
  EXPECT_EQ(http->Ultima().Body, "<CancelarNfseEnvio xmlns=\"" + kNs + "\">" + pedido + "</CancelarNfseEnvio>");
  EXPECT_TRUE(r.Sucesso) << (r.Erros().Count() ? r.Erros().Items(0).Descricao : "");
  const TRetCancelamento& rc = r.RetCancelamento();
  EXPECT_DOUBLE_EQ(rc.DataHora, EncodeDateTime(2024, 5, 2, 11, 0, 0));
  EXPECT_EQ(rc.Situacao, "Cancelado");
  EXPECT_EQ(rc.Sucesso, "true");
  EXPECT_EQ(rc.Pedido().InfID.ID, "Canc_12345678000195123456777");
  EXPECT_EQ(rc.Pedido().CodigoCancelamento, "2");
  EXPECT_EQ(rc.Pedido().IdentificacaoNfse.Numero, "77");
  EXPECT_EQ(rc.Pedido().IdentificacaoNfse.CodigoMunicipio, "3550308");
  // An ASSERT, because the path is used from here on. The file name is built on the request's Id,
  // so cancellations of different NFS-e get different names.
  ASSERT_FALSE(r.PathNome.empty());
  EXPECT_NE(r.PathNome.find("Canc_12345678000195123456777-procCancNFSe"), std::string::npos) << r.PathNome;
  ASSERT_TRUE(std::filesystem::exists(r.PathNome)) << r.PathNome;
  // The request as sent (as character data), then the answer's element holding the
  // confirmation as received (the namespace of the answer's root declared on it).
  const size_t ini = resposta.find("<Cancelamento>") + std::string("<Cancelamento>").size();
  // Cuts out what lies between the Cancelamento tags of the answer. The search text has no
  // attributes, so it matches the tag as written above, and the first closing tag after it ends
  // the piece.
  const std::string confirmacao = resposta.substr(ini, resposta.find("</Cancelamento>") - ini);
  // The request goes into a CDATA section, so its markup is kept as text. The inner Cancelamento
  // gains the xmlns that stood on the answer's root, while the outer one, written by the provider,
  // has none.
  EXPECT_EQ(testsupport::ReadFile(r.PathNome), "<Cancelamento><Envio><![CDATA[<CancelarNfseEnvio xmlns=\"" + kNs +
                                                   "\">" + pedido + "</CancelarNfseEnvio>]]></Envio><Cancelamento xmlns=\"" +
                                                   kNs + "\">" + confirmacao + "</Cancelamento></Cancelamento>");
}

TEST_F(ProviderABRASFv1, CancellationAnswerVariants) {
  TNFSeCancelaNFSeResponse& r = c.WebService().CancelaNFSe();
  // Repeats the full cycle for each variant: new transport, cleared response, number and code set
  // again. No reason is given, since CancPreencherMotivo was switched on in another test and each
  // test starts from a new fixture.
  auto Cancelar = [&](const std::string& corpo) {
    Responder("<CancelarNfseResposta>" + corpo + "</CancelarNfseResposta>");
    r.Clear();
    r.InfCancelamento().NumeroNFSe = "77";
    r.InfCancelamento().CodCancelamento = "2";
    p->CancelaNFSe();
  };
  // Only the confirmation's own date: taken, no proof without the information group.
  Cancelar("<RetCancelamento><NfseCancelamento><Confirmacao><Pedido><InfPedidoCancelamento Id=\"C1\">"
           "<IdentificacaoNfse><Numero>77</Numero></IdentificacaoNfse></InfPedidoCancelamento></Pedido>"
           "<DataHora>2024-05-03T12:00:00</DataHora></Confirmacao></NfseCancelamento></RetCancelamento>");
  // A date directly under Confirmacao is enough to count as cancelled, even with no
  // InfConfirmacaoCancelamento in the answer. The proof file, by contrast, needs that group.
  EXPECT_TRUE(r.Sucesso);
  EXPECT_DOUBLE_EQ(r.RetCancelamento().DataHora, EncodeDateTime(2024, 5, 3, 12, 0, 0));
  EXPECT_EQ(r.RetCancelamento().Situacao, "Cancelado");
  EXPECT_EQ(r.RetCancelamento().Pedido().InfID.ID, "C1");
  EXPECT_TRUE(r.PathNome.empty());
  // C1 is the request Id in this answer, so a proof would have had this name. The check on the
  // disk completes the one on the empty path.
  EXPECT_FALSE(std::filesystem::exists(dir / "C1-procCancNFSe.xml"));

  Cancelar("<Outro/>");
  // X209 means that no known cancellation container was found. X204 below is for a container that
  // is there but has no confirmation in it.
  EXPECT_EQ(Codigos(r), std::vector<std::string>{"X209"});
  Cancelar("<Cancelamento><Pedido/></Cancelamento>");
  EXPECT_EQ(Codigos(r), std::vector<std::string>{"X204"});
  // An information group without date does not confirm.
  Cancelar("<Cancelamento><Confirmacao><Pedido><InfPedidoCancelamento><IdentificacaoNfse/></InfPedidoCancelamento>"
           "</Pedido><InfConfirmacaoCancelamento><Sucesso>false</Sucesso></InfConfirmacaoCancelamento>"
           "</Confirmacao></Cancelamento>");
  // The situation stays empty because there is no date to confirm it, while the value of Sucesso
  // is copied as it came.
  EXPECT_EQ(r.RetCancelamento().Situacao, "");
  EXPECT_EQ(r.RetCancelamento().Sucesso, "false");
  EXPECT_TRUE(r.PathNome.empty());
}

// These operations both raise an exception and, for the replacement, leave X001 in the response.
// Number, code and an invoice are given so that no other code can appear in the list.
TEST_F(ProviderABRASFv1, OperationsNotOffered) {
  TNFSeSubstituiNFSeResponse& r = c.WebService().SubstituiNFSe();
  r.Clear();
  r.InfCancelamento().NumeroNFSe = "77";
  r.InfCancelamento().CodCancelamento = "2";
  Nota();
  EXPECT_EQ(testsupport::MessageOf<EVexaDFeException>([&] { p->SubstituiNFSe(); }),
            "Serviço Substituir NFSe não implementado para este provedor.");
  EXPECT_EQ(Codigos(r), std::vector<std::string>{"X001"});
  // The status must be back to idle even though the call ended with an exception; otherwise the
  // component would look busy to the next caller.
  EXPECT_EQ(c.Status(), stNFSeIdle);
  EXPECT_TRUE(http->Requisicoes().empty());

  EXPECT_EQ(testsupport::MessageOf<EVexaDFeException>([&] { p->GerarToken(); }),
            "Serviço Gerar Token não implementado para este provedor.");
  EXPECT_EQ(testsupport::MessageOf<EVexaDFeException>([&] { p->ConsultaLinkNFSe(); }),
            "Serviço Consultar Link NFSe não implementado para este provedor.");
  EXPECT_EQ(testsupport::MessageOf<EVexaDFeException>([&] { p->ConsultarParam(); }),
            "Serviço Consultar Parâmetro não implementado para este provedor.");
  EXPECT_EQ(c.Status(), stNFSeIdle);
}

// The one test that goes through the component's Emitir and not through the provider, so it covers
// the chain from sending to the final lot query, with the protocol passed along.
TEST_F(ProviderABRASFv1, ComponentPollsTheLotUntilItsFinalSituation) {
  Nota("15");
  // Five attempts are allowed and three are needed, so the polling ends because of the situation
  // received and not because the limit was reached.
  c.Configuracoes().WebServices().SetTentativas(5);
  c.Configuracoes().WebServices().SetIntervaloTentativas(2000);
  c.Configuracoes().WebServices().AguardarConsultaRet = 3000;
  // The five answers are queued on one transport and given in this order: receipt, situations 1, 2
  // and 4, then the lot. Responder() is not used because it would install a new transport each
  // time.
  http->Responder(200, "<EnviarLoteRpsResposta><NumeroLote>7</NumeroLote><DataRecebimento>2024-03-15T10:21:00"
                       "</DataRecebimento><Protocolo>P77</Protocolo></EnviarLoteRpsResposta>");
  http->Responder(200, "<ConsultarSituacaoLoteRpsResposta><NumeroLote>7</NumeroLote><Situacao>1</Situacao>"
                       "</ConsultarSituacaoLoteRpsResposta>");
  http->Responder(200, "<ConsultarSituacaoLoteRpsResposta><NumeroLote>7</NumeroLote><Situacao>2</Situacao>"
                       "</ConsultarSituacaoLoteRpsResposta>");
  http->Responder(200, "<ConsultarSituacaoLoteRpsResposta><NumeroLote>7</NumeroLote><Situacao>4</Situacao>"
                       "</ConsultarSituacaoLoteRpsResposta>");
  http->Responder(200, "<ConsultarLoteRpsResposta><SituacaoLoteRps>4</SituacaoLoteRps><ListaNfse><CompNfse>" +
                           CompNfse("31", "15") + "</CompNfse></ListaNfse></ConsultarLoteRpsResposta>");

  // The automatic mode settles on the asynchronous lot, which is the mode this layout configures.
  c.Emitir("7", meAutomatico, false);

  const auto& reqs = http->Requisicoes();
  // The transport repeats its last answer when asked again, so an extra call would not fail by
  // itself; this exact count is what reveals it.
  ASSERT_EQ(reqs.size(), 5u);
  EXPECT_EQ(reqs[0].Header("SOAPAction"), "Recepcionar");
  for (size_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(reqs[i].Header("SOAPAction"), "ConsultarSituacao") << i;
    // The protocol P77 came with the first answer. Finding it in each situation query shows that
    // the component carried it over from the sending response.
    EXPECT_NE(reqs[i].Body.find("<Protocolo>P77</Protocolo>"), std::string::npos);
  }
  EXPECT_EQ(reqs[4].Header("SOAPAction"), "ConsultarLote");
  // First wait, then one interval between situation queries; no real sleep.
  EXPECT_EQ(Esperas, (std::vector<uint32_t>{3000, 2000, 2000}));
  // Situations 1 and 2 made the component ask again, and 4 ended the polling and led to the lot
  // query.
  EXPECT_EQ(c.WebService().ConsultaSituacao().Situacao, "4");
  const TNFSeConsultaLoteRpsResponse& lote = c.WebService().ConsultaLoteRps();
  EXPECT_TRUE(lote.Sucesso);
  EXPECT_EQ(lote.Situacao, "4");
  EXPECT_EQ(lote.NumeroNota, "31");
  // The invoice that was sent as RPS 15 now holds the number of its NFS-e, taken from the last of
  // the five answers.
  EXPECT_EQ(c.NotasFiscais().Items(0)->NFSe().Numero, "31");
  EXPECT_EQ(c.Status(), stNFSeIdle);
}

TEST_F(ProviderABRASFv1, LotMatchesTheOfficialSchema) {
  QV_REQUIRE_SHARED("schemas/abrasf_v1.00/nfse.xsd");
  // The schema names the identifier attribute "id", as the families configure it.
  p->ConfigGeral().Identificador = "id";
  // The further fields are added on top of the minimal invoice so that the schema also checks the
  // taker and the tax amounts. They agree with each other: 2 percent of a base of 100 gives a tax
  // of 2.
  TNotaFiscal& n = Nota();
  n.NFSe().Tomador.RazaoSocial = "Cliente";
  n.NFSe().Tomador.IdentificacaoTomador.CpfCnpj = "11144477735";
  n.NFSe().Servico.Valores.Aliquota = 2;
  n.NFSe().Servico.Valores.ValorIss = 2;
  n.NFSe().Servico.Valores.BaseCalculo = 100;
  // A protocol is enough for the sending to end without errors; lot number and date are absent
  // here.
  Responder("<EnviarLoteRpsResposta><Protocolo>1</Protocolo></EnviarLoteRpsResposta>");
  const TNFSeEmiteResponse& r = Emite(meLoteAssincrono);
  ASSERT_EQ(r.Erros().Count(), 0);
  const auto arquivo = dir / "lote.xml";
  // The file receives the message exactly as the response kept it, so the schema is applied to the
  // text that was sent.
  testsupport::WriteFile(arquivo, r.ArquivoEnvio);
  const auto xsd = testsupport::SharedDir() / "schemas/abrasf_v1.00/nfse.xsd";
  std::string saida;
  // The validator's output is collected in saida and printed beside the message on failure, since
  // the return code alone does not tell which element was refused.
  const int rc = testsupport::ValidarComoXmllint(xsd, arquivo, &saida);
  EXPECT_EQ(rc, 0) << saida << "\n" << r.ArquivoEnvio;
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
