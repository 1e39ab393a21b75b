// The Betha family, version 1, over the recording transport: the class chosen by the
// layout version, the envelope of every request by SubVersao, the send modes, the
// payment condition in the RPS and in the INI form, the cancellation signed in its
// envelope, the lot against Betha's schema, and the answers (canned and real ones).
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "Betha.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
#include "TestSupport.hpp"
#include "TestXmllint.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Used on both sides of the tests: it builds the roots expected in the requests and declares the
// namespaces in the canned answers, so changing it shifts both together.
const std::string kBetha = "http://www.betha.com.br/e-nota-contribuinte-ws";

// An empty ASubVersao leaves Params untouched, so the parameter is absent rather than present with
// an empty value; "1" gives "SubVersao:1". AVersao is copied even when empty, and an empty layout
// version selects version 1.
OpcoesCenario Betha(const std::string& ASubVersao = "", const std::string& AVersao = "") {
  OpcoesCenario o;
  o.Provedor = "Betha";
  o.Versao = AVersao;
  if (!ASubVersao.empty()) o.Params = "SubVersao:" + ASubVersao;
  return o;
}

// The scenario must have a provider, because the pointer is dereferenced unchecked: layout
// versions that give no class, such as 2.01, cannot use this. A provider of an unrelated class
// makes the reference cast throw std::bad_cast.
TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

// What Betha calls each operation: the request root (with SubVersao 1, and otherwise),
// the answer element, and whether SubVersao 1 answers under "return".
struct LinhaBetha {
  TMetodo Metodo;
  // RaizSimples and Raiz differ in one row: the query by RPS goes out as ConsultarNfseRpsEnvio
  // with SubVersao 1 and as ConsultarNfsePorRpsEnvio otherwise. Its answer element is
  // ConsultarNfseRpsResposta in both cases.
  std::string RaizSimples, Raiz, Resposta;
  bool Return;
};

// Linear search by operation. The table is static, so the returned reference stays valid after the
// call and callers may keep it.
const LinhaBetha& Linha(TMetodo m) {
  static const std::vector<LinhaBetha> t = {
      {tmRecepcionar, "EnviarLoteRpsEnvio", "EnviarLoteRpsEnvio", "EnviarLoteRpsResposta", false},
      {tmConsultarSituacao, "ConsultarSituacaoLoteRpsEnvio", "ConsultarSituacaoLoteRpsEnvio",
       "ConsultarSituacaoLoteRpsResposta", true},
      {tmConsultarLote, "ConsultarLoteRpsEnvio", "ConsultarLoteRpsEnvio", "ConsultarLoteRpsResposta", true},
      {tmConsultarNFSePorRps, "ConsultarNfseRpsEnvio", "ConsultarNfsePorRpsEnvio", "ConsultarNfseRpsResposta", true},
      {tmConsultarNFSe, "ConsultarNfseEnvio", "ConsultarNfseEnvio", "ConsultarNfseResposta", false},
      {tmCancelarNFSe, "CancelarNfseEnvio", "CancelarNfseEnvio", "CancelarNfseResposta", false},
  };
  for (const LinhaBetha& l : t)
    if (l.Metodo == m) return l;
  // An operation with no row, such as tmGerar, ends here, so loops over the operations have to
  // skip it before asking for its row. A new operation needs a row first.
  throw std::logic_error("operação fora da tabela");
}

// Betha's answer: the answer element (unprefixed, in no namespace) inside the
// operation's response element; under "return", escaped, when AReturn.
std::string Resposta(const std::string& AConteudo, bool AReturn = false) {
  // The same wrapper element serves every operation, so the tests tell answers apart by the
  // element inside it. With AReturn the inner XML becomes plain text of the return element and has
  // to be unescaped before it can be parsed.
  return "<ns2:RespostaResponse xmlns:ns2=\"" + kBetha + "\">" +
         (AReturn ? "<return>" + EscaparTextoXml(AConteudo) + "</return>" : AConteudo) + "</ns2:RespostaResponse>";
}

// Mensagem goes into the XML as given, so a caller must pass it already escaped, as in "Silva
// &amp; Filhos".
std::string Erro(const std::string& Raiz, const std::string& Mensagem = "Recusado") {
  return "<" + Raiz + "><ListaMensagemRetorno><MensagemRetorno><Codigo>E160</Codigo><Mensagem>" + Mensagem +
         "</Mensagem><Correcao>Corrija</Correcao></MensagemRetorno></ListaMensagemRetorno></" + Raiz + ">";
}

// AQtd and AParcelas are independent, so a note can have instalments while its quantity is 0, a
// case the INI test relies on. The reference returned is to the note held by the scenario, so
// changes made through it reach what is generated or sent.
TNFSe& NotaComParcelas(Cenario& s, TnfseCondicaoPagamento ACondicao, int AQtd, int AParcelas) {
  TNFSe& n = s.NovaNota("10");
  n.CondicaoPagamento.Condicao = ACondicao;
  n.CondicaoPagamento.QtdParcela = AQtd;
  for (int i = 1; i <= AParcelas; ++i) {
    TParcelasCollectionItem* p = n.CondicaoPagamento.Parcelas.New();
    p->Parcela = std::to_string(i);
    // Due dates are 30 days apart, not one calendar month: instalment 1 falls on 5 March 2024,
    // instalment 2 on 4 April and instalment 3 on 4 May.
    p->DataVencimento = EncodeDate(2024, 3, 5) + 30 * (i - 1);
    p->Valor = 50;
  }
  return n;
}

// The CondicaoPagamento element of an RPS.
std::string CondicaoDoRps(const std::string& Rps) {
  // Takes the first opening and closing tags. When either is missing, the text returned cannot
  // match an expected start, so the comparison fails with a readable message instead of an
  // out-of-range substr.
  const size_t i = Rps.find("<CondicaoPagamento>"), f = Rps.find("</CondicaoPagamento>");
  if (i == std::string::npos || f == std::string::npos) return "(sem CondicaoPagamento)";
  // 20 is the length of the closing tag, so the result runs from the opening tag through the end
  // of the closing one.
  return Rps.substr(i, f + 20 - i);
}

}  // namespace

TEST(Betha, LayoutVersionChoosesTheClasses) {
  struct Caso {
    const char* versao;
    int classe;  // 1 version 1, 2 version 2.02, 0 none
  };
  // An empty version behaves as 1.00. The neighbours 2.01, 2.03 and 1.01 give no provider at all:
  // the match is exact, with no fallback to the nearest version.
  for (const Caso& k : std::vector<Caso>{{"", 1}, {"1.00", 1}, {"2.02", 2}, {"2.01", 0}, {"2.03", 0}, {"1.01", 0}}) {
    SCOPED_TRACE(k.versao);
    Cenario s(Betha("", k.versao));
    IVexaNFSeXProvider* p = s.c.Provider().get();
    // Casting a null pointer gives null, so the three checks also hold when no provider exists.
    // They also require the two classes to be unrelated: a 2.02 provider must not pass as a
    // version 1 provider, nor the reverse.
    EXPECT_EQ(dynamic_cast<TVexaNFSeProviderBetha*>(p) != nullptr, k.classe == 1);
    EXPECT_EQ(dynamic_cast<TVexaNFSeProviderBetha202*>(p) != nullptr, k.classe == 2);
    EXPECT_EQ(p == nullptr, k.classe == 0);
  }
}

TEST(Betha, Version1Settings) {
  for (const char* sub : {"", "1", "abc", "2"}) {
    SCOPED_TRACE(sub);
    Cenario s(Betha(sub));
    auto& p = dynamic_cast<TVexaNFSeProviderBetha&>(Provedor(s));
    // Absent and "abc" both read as 0, while "2" is kept as 2. Even so, 2 gets the same settings
    // as 0 below, since the checks single out the value 1.
    EXPECT_EQ(p.GetSubVersao(), std::string(sub) == "1" ? 1 : std::string(sub) == "2" ? 2 : 0);
    const TConfigGeral& g = p.ConfigGeral();
    EXPECT_EQ(g.ModoEnvio, meLoteAssincrono);
    EXPECT_TRUE(g.ServicosDisponibilizados().EnviarLoteAssincrono);
    EXPECT_FALSE(g.ServicosDisponibilizados().EnviarLoteSincrono);
    EXPECT_FALSE(g.ServicosDisponibilizados().EnviarUnitario);
    EXPECT_TRUE(g.UseCertificateHTTP);
    EXPECT_TRUE(g.DetalharServico);
    EXPECT_TRUE(g.Particularidades().PermiteTagOutrasInformacoes);
    EXPECT_EQ(g.QuebradeLinha, ";");
    EXPECT_TRUE(p.ConfigAssinar().Rps);
    EXPECT_TRUE(p.ConfigAssinar().LoteRps);
    EXPECT_TRUE(p.ConfigAssinar().CancelarNFSe);
    EXPECT_FALSE(p.ConfigAssinar().ConsultarLote);
    EXPECT_EQ(p.ConfigWebServices().VersaoDados, "1.00");
    EXPECT_EQ(p.ConfigMsgDados().LoteRps().xmlns, kBetha);
    // With SubVersao 1 the RPS shares the namespace of the lot. Otherwise its namespace is empty,
    // in line with requests whose inner elements are in no namespace under a prefixed root.
    EXPECT_EQ(p.ConfigMsgDados().XmlRps().xmlns, std::string(sub) == "1" ? kBetha : "");
    // Holds for SubVersao 1 too, although that request is sent with the root
    // ConsultarNfseRpsEnvio. The configured element name is therefore not the root to expect on
    // the wire there.
    EXPECT_EQ(p.ConfigMsgDados().ConsultarNFSeRps().DocElemento, "ConsultarNfsePorRpsEnvio");
    const TConfigSchemas& sc = p.ConfigSchemas();
    // SubVersao 1 uses a single schema file across the operations checked here, while the other
    // values have one file per operation, with "***" in place of a file name for GerarNFSe and
    // SubstituirNFSe.
    if (std::string(sub) == "1") {
      for (const std::string* n : {&sc.Recepcionar, &sc.CancelarNFSe, &sc.GerarNFSe})
        EXPECT_EQ(*n, "nfse_betha_v01.xsd");
    } else {
      EXPECT_EQ(sc.Recepcionar, "servico_enviar_lote_rps_envio_v01.xsd");
      EXPECT_EQ(sc.ConsultarSituacao, "servico_consultar_situacao_lote_rps_envio_v01.xsd");
      EXPECT_EQ(sc.ConsultarLote, "servico_consultar_lote_rps_envio_v01.xsd");
      EXPECT_EQ(sc.ConsultarNFSeRps, "servico_consultar_nfse_rps_envio_v01.xsd");
      EXPECT_EQ(sc.ConsultarNFSe, "servico_consultar_nfse_envio_v01.xsd");
      EXPECT_EQ(sc.CancelarNFSe, "servico_cancelar_nfse_envio_v01.xsd");
      EXPECT_EQ(sc.GerarNFSe, "***");
      EXPECT_EQ(sc.SubstituirNFSe, "***");
    }
  }
}

// The message is the whole body, with no action and nothing declared on the envelope;
// SubVersao 1 sends the plain root in Betha's namespace, every other value (absent, not
// a number) the prefixed root with the elements inside in no namespace.
TEST(Betha, EveryRequestInTheEnvelopeOfItsSubVersao) {
  for (const char* sub : {"", "1", "abc"}) {
    const bool simples = std::string(sub) == "1";
    for (const OperacaoComponente& op : OperacoesABRASFv1()) {
      // This operation has no row in the table, so Linha would throw for it.
      if (op.Metodo == tmGerar) continue;
      SCOPED_TRACE(std::string(op.Nome) + " SubVersao '" + sub + "'");
      const LinhaBetha& l = Linha(op.Metodo);
      Cenario s(Betha(sub));
      // The answer is escaped under return only when both hold: SubVersao is 1 and the operation's
      // row asks for it. Sending the lot, querying NFS-e and cancelling get a plain answer even
      // with SubVersao 1.
      s.Responder(Resposta(Erro(l.Resposta), simples && l.Return));
      op.Executar(s);

      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      TNFSeWebserviceResponse& r = op.Resposta(s);
      EXPECT_EQ(req.URL, kURLProducao);
      EXPECT_EQ(req.Header("SOAPAction"), "");
      EXPECT_EQ(InicioEnvelope(req.Body),
                "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">");
      // What the response object keeps as sent has to be the SOAP body character for character,
      // which lets the checks below work on ArquivoEnvio alone.
      EXPECT_EQ(CorpoSoap(req.Body), r.ArquivoEnvio);
      // The start ends with the "<" of the first child, so the root may carry no attribute beyond
      // its namespace declaration and no text may come before the child.
      const std::string inicio = simples ? "<" + l.RaizSimples + " xmlns=\"" + kBetha + "\"><"
                                         : "<ns3:" + l.Raiz + " xmlns:ns3=\"" + kBetha + "\"><";
      // Searching backwards from position 0 can match only at position 0, so this is a starts-with
      // test.
      EXPECT_EQ(r.ArquivoEnvio.rfind(inicio, 0), 0u) << r.ArquivoEnvio;
      const std::string fim = simples ? "</" + l.RaizSimples + ">" : "</ns3:" + l.Raiz + ">";
      EXPECT_TRUE(r.ArquivoEnvio.ends_with(fim)) << r.ArquivoEnvio;
      // Nothing inside carries a prefix.
      EXPECT_EQ(r.ArquivoEnvio.find("ns3:", inicio.size()),
                simples ? std::string::npos : r.ArquivoEnvio.size() - fim.size() + 2);

      // A refused cancellation or NFS-e query also names the group it lacks.
      std::vector<std::string> esperados = {"E160"};
      // The order counts, because the lists are compared whole: the code from the service comes
      // first, then the one added when reading the answer.
      if (op.Metodo == tmCancelarNFSe) esperados.push_back("X209");
      if (op.Metodo == tmConsultarNFSe) esperados.push_back("X202");
      ASSERT_EQ(CodigosErro(r), esperados);
      EXPECT_EQ(r.Erros().Items(0).Descricao, "Recusado");
      EXPECT_EQ(r.Erros().Items(0).Correcao, "Corrija");
    }
  }
}

// The queries as sent, whole: the base's content inside the SubVersao's root.
TEST(Betha, QueriesAsSent) {
  const std::string prestador = "<Prestador><Cnpj>11222333000181</Cnpj><InscricaoMunicipal>12345</InscricaoMunicipal>"
                                "</Prestador>";
  struct Caso {
    TMetodo metodo;
    std::string conteudo;
  };
  // The values must agree with the ones the shared operations pass when they run: protocol PROT1,
  // RPS 10 of series A and type 1, and NFS-e 7. In the query by RPS the Prestador comes after the
  // identification, unlike in the other three.
  const std::vector<Caso> casos = {
      {tmConsultarSituacao, prestador + "<Protocolo>PROT1</Protocolo>"},
      {tmConsultarLote, prestador + "<Protocolo>PROT1</Protocolo>"},
      {tmConsultarNFSePorRps,
       "<IdentificacaoRps><Numero>10</Numero><Serie>A</Serie><Tipo>1</Tipo></IdentificacaoRps>" + prestador},
      {tmConsultarNFSe, prestador + "<NumeroNfse>7</NumeroNfse>"},
  };
  for (const char* sub : {"", "1", "abc"}) {
    const bool simples = std::string(sub) == "1";
    for (const OperacaoComponente& op : OperacoesABRASFv1()) {
      for (const Caso& k : casos) {
        // Operations with no case here, such as sending and cancelling, match nothing and send no
        // request.
        if (k.metodo != op.Metodo) continue;
        SCOPED_TRACE(std::string(op.Nome) + " SubVersao '" + sub + "'");
        const LinhaBetha& l = Linha(op.Metodo);
        Cenario s(Betha(sub));
        s.Responder(Resposta(Erro(l.Resposta), simples && l.Return));
        op.Executar(s);
        const std::string esperado =
            simples ? "<" + l.RaizSimples + " xmlns=\"" + kBetha + "\">" + k.conteudo + "</" + l.RaizSimples + ">"
                    : "<ns3:" + l.Raiz + " xmlns:ns3=\"" + kBetha + "\">" + k.conteudo + "</ns3:" + l.Raiz + ">";
        EXPECT_EQ(CorpoSoap(s.Ultima().Body), esperado);
      }
    }
  }
}

TEST(Betha, LotIsSignedInTheElementOfItsEnvelope) {
  for (const char* sub : {"", "1"}) {
    SCOPED_TRACE(sub);
    Cenario s(Betha(sub));
    s.NovaNota("10");
    s.Responder(Resposta(Erro("EnviarLoteRpsResposta")));
    // Lot number 7 reappears in the Id Lote_7 and in NumeroLote. The automatic mode has to resolve
    // to the asynchronous lot, the one mode this provider offers.
    s.c.Emitir("7", meAutomatico, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(r.ModoEnvio, meLoteAssincrono);
    const std::string raiz = std::string(sub) == "1" ? "EnviarLoteRpsEnvio" : "ns3:EnviarLoteRpsEnvio";
    // Each entry names the parent and the element signed in it. The RPS must come before the lot,
    // since the lot contains it and signing the RPS later would change content already covered.
    // The root is recorded with its prefix, so the lot is signed when it is already inside its
    // final envelope.
    EXPECT_EQ(s.Assinados, (std::vector<std::string>{"Rps|InfRps", raiz + "|LoteRps"}));
    EXPECT_NE(r.ArquivoEnvio.find("<LoteRps Id=\"Lote_7\"><NumeroLote>7</NumeroLote><Cnpj>11222333000181</Cnpj>"),
              std::string::npos)
        << r.ArquivoEnvio;
    // The Id joins the number 10 and the series A of the note.
    EXPECT_NE(r.ArquivoEnvio.find("<Rps><InfRps Id=\"Rps_10A\">"), std::string::npos) << r.ArquivoEnvio;
    const std::string inicio = std::string(sub) == "1" ? "<EnviarLoteRpsEnvio xmlns=\"" + kBetha + "\">"
                                                       : "<ns3:EnviarLoteRpsEnvio xmlns:ns3=\"" + kBetha + "\">";
    EXPECT_EQ(r.ArquivoEnvio.rfind(inicio + "<LoteRps Id=\"Lote_7\">", 0), 0u) << r.ArquivoEnvio;
  }
}

TEST(Betha, OnlyTheAsynchronousLotIsSent) {
  for (TmodoEnvio modo : {meLoteSincrono, meUnitario}) {
    SCOPED_TRACE(static_cast<int>(modo));
    Cenario s(Betha());
    s.NovaNota("10");
    s.c.Emitir("1", modo, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X001"});
    EXPECT_EQ(r.Erros().Items(0).Descricao, "Serviço não implementado pelo Provedor.");
    // The refusal comes before the transport: an unsupported mode yields X001 and nothing is sent.
    // That is why no answer is prepared for this scenario.
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// The RPS carries the note's own condition in Betha's codes; QtdParcela and the
// instalments when the note has instalments. Read back, the RPS gives the same.
TEST(Betha, PaymentConditionInTheRps) {
  // The RPS writes dates as day/month/year and amounts with two decimals; the INI form below
  // writes the same amount as 50.
  const std::string parcela1 =
      "<Parcelas><Parcela>1</Parcela><DataVencimento>05/03/2024</DataVencimento><Valor>50.00</Valor></Parcelas>";
  struct Caso {
    const char* nome;
    TnfseCondicaoPagamento condicao;
    int qtd, parcelas;
    // For cases without instalments this text includes the closing tag and so covers the whole
    // element. With instalments it stops after the first one, and the others are counted
    // separately.
    std::string inicio;  // CondicaoPagamento from its start
    int alertas;
  };
  // PIX has no code of its own here and goes out as A_VISTA. Eleven instalments exceed the maximum
  // of 10, yet they are not cut: all eleven are written and the note gets an alert.
  const std::vector<Caso> casos = {
      {"sem condicao", cpAVista, 0, 0, "<CondicaoPagamento><Condicao>A_VISTA</Condicao></CondicaoPagamento>", 0},
      {"a prazo sem parcelas", cpAPrazo, 0, 0, "<CondicaoPagamento><Condicao>A_PRAZO</Condicao></CondicaoPagamento>",
       0},
      {"a prazo, duas parcelas", cpAPrazo, 2, 2,
       "<CondicaoPagamento><Condicao>A_PRAZO</Condicao><QtdParcela>2</QtdParcela>" + parcela1, 0},
      {"cartao de credito, tres parcelas", cpCartaoCredito, 3, 3,
       "<CondicaoPagamento><Condicao>CARTAO_CREDITO</Condicao><QtdParcela>3</QtdParcela>" + parcela1, 0},
      {"cartao de debito", cpCartaoDebito, 0, 0,
       "<CondicaoPagamento><Condicao>CARTAO_DEBITO</Condicao></CondicaoPagamento>", 0},
      {"na apresentacao", cpNaApresentacao, 0, 0,
       "<CondicaoPagamento><Condicao>NA_APRESENTACAO</Condicao></CondicaoPagamento>", 0},
      {"PIX: paga de uma vez", cpPIX, 0, 0, "<CondicaoPagamento><Condicao>A_VISTA</Condicao></CondicaoPagamento>",
       0},
      {"onze parcelas", cpAPrazo, 11, 11,
       "<CondicaoPagamento><Condicao>A_PRAZO</Condicao><QtdParcela>11</QtdParcela>" + parcela1, 1},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Betha());
    NotaComParcelas(s, k.condicao, k.qtd, k.parcelas);
    TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
    // Generating the XML also fills the note's Alertas, so the alert checks below must come after
    // this call.
    const std::string rps = nota.GerarXML();
    const std::string condicao = CondicaoDoRps(rps);
    EXPECT_EQ(condicao.rfind(k.inicio, 0), 0u) << condicao;
    // The last child of InfRps.
    EXPECT_NE(rps.find("</CondicaoPagamento></InfRps>"), std::string::npos) << rps;
    int parcelas = 0;
    // The closing bracket in the search text keeps the inner Parcela elements out of the count.
    for (size_t p = condicao.find("<Parcelas>"); p != std::string::npos; p = condicao.find("<Parcelas>", p + 1))
      ++parcelas;
    EXPECT_EQ(parcelas, k.qtd > 0 ? k.parcelas : 0);
    const std::string alerta = "Número de ocorrências maior que o máximo permitido - Máximo 10";
    EXPECT_EQ(nota.Alertas.find(alerta) != std::string::npos, k.alertas == 1) << nota.Alertas;
    if (k.alertas == 1) {
      // First and last positions being equal means the alert appears exactly once, not once per
      // instalment.
      EXPECT_EQ(nota.Alertas.find(alerta), nota.Alertas.rfind(alerta));
    }

    TNFSe lida;
    TtpXML tipo{};
    std::string tratado;
    ASSERT_TRUE(Provedor(s).LerXML(rps, lida, tipo, tratado));
    const TCondicaoPagamento& c = lida.CondicaoPagamento;
    // PIX is the one case that does not survive the round trip: written as A_VISTA, it reads back
    // as cpAVista.
    EXPECT_EQ(c.Condicao, k.condicao == cpPIX ? cpAVista : k.condicao);
    EXPECT_EQ(c.QtdParcela, k.qtd);
    ASSERT_EQ(c.Parcelas.Count(), k.qtd > 0 ? k.parcelas : 0);
    if (c.Parcelas.Count() > 0) {
      EXPECT_EQ(c.Parcelas.Items(0)->Parcela, "1");
      EXPECT_EQ(c.Parcelas.Items(0)->DataVencimento, EncodeDate(2024, 3, 5));
      EXPECT_DOUBLE_EQ(c.Parcelas.Items(0)->Valor, 50);
    }
  }
}

// The INI form keeps the condition and the instalments: written, read, written again,
// identical.
TEST(Betha, PaymentConditionInTheIniForm) {
  struct Caso {
    const char* nome;
    TnfseCondicaoPagamento condicao;
    int qtd, parcelas;
    // The section is expected for conditions other than cpAVista that have a code at Betha.
    // Without it, reading gives cpAVista, so PIX is lost here as well.
    bool secao;  // a CondicaoPagamento section
    TnfseCondicaoPagamento lida;
  };
  const std::vector<Caso> casos = {
      {"a vista", cpAVista, 0, 0, false, cpAVista},
      {"a prazo sem parcelas", cpAPrazo, 0, 0, true, cpAPrazo},
      {"parcelas sem quantidade", cpAVista, 0, 2, false, cpAVista},
      {"a prazo, duas parcelas", cpAPrazo, 2, 2, true, cpAPrazo},
      {"cartao de credito, tres parcelas", cpCartaoCredito, 3, 3, true, cpCartaoCredito},
      {"PIX: sem codigo na Betha", cpPIX, 0, 0, false, cpAVista},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Betha());
    TNFSe& n = NotaComParcelas(s, k.condicao, k.qtd, k.parcelas);
    const std::string ini = Provedor(s).GerarIni(n);
    EXPECT_EQ(ini.find("[CondicaoPagamento]") != std::string::npos, k.secao) << ini;
    // Instalments have their own numbered sections and do not depend on the CondicaoPagamento
    // section: with quantity 0 and two instalments, both are still written.
    EXPECT_EQ(ini.find("[Parcelas01]\r\nParcela=1\r\nDataVencimento=05/03/2024\r\nValor=50\r\n") != std::string::npos,
              k.parcelas > 0)
        << ini;
    // No section may follow the last instalment: with 2 instalments, Parcelas03 must be absent.
    // The literal 0 in the name limits this check to cases of at most 8 instalments.
    EXPECT_EQ(ini.find("[Parcelas0" + std::to_string(k.parcelas + 1) + "]"), std::string::npos);

    TNFSe lida;
    ASSERT_TRUE(Provedor(s).LerIni(ini, lida));
    EXPECT_EQ(lida.CondicaoPagamento.Condicao, k.lida);
    EXPECT_EQ(lida.CondicaoPagamento.QtdParcela, k.qtd);
    ASSERT_EQ(lida.CondicaoPagamento.Parcelas.Count(), k.parcelas);
    if (k.parcelas > 0) {
      // Cases with instalments have at least two, so index 1 exists. Its date is 5 March plus 30
      // days, 4 April.
      EXPECT_EQ(lida.CondicaoPagamento.Parcelas.Items(1)->DataVencimento, EncodeDate(2024, 4, 4));
    }
    // Compares against the first text, so a value dropped or reformatted on reading shows up even
    // when no field check above covers it.
    EXPECT_EQ(Provedor(s).GerarIni(lida), ini);
  }
}

// Every value but 1 sends the signed Pedido inside the prefixed envelope it was signed
// in; the request as sent verifies.
TEST(Betha, CancellationIsSignedInItsEnvelope) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  for (const char* sub : {"", "1", "2"}) {
    SCOPED_TRACE(sub);
    OpcoesCenario o = Betha(sub);
    // The signatures have to be genuine here, since xmlsec1 verifies them below.
    o.CertificadoReal = true;
    Cenario s(o);
    s.Responder(Resposta(Erro("CancelarNfseResposta")));
    TInfCancelamento inf;
    inf.NumeroNFSe = "7";
    inf.CodCancelamento = "1";
    s.c.CancelarNFSe(inf);
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
    const std::string enviado = CorpoSoap(s.Ultima().Body);
    EXPECT_EQ(enviado, r.ArquivoEnvio);
    const std::string inicio = std::string(sub) == "1" ? "<CancelarNfseEnvio xmlns=\"" + kBetha + "\"><Pedido>"
                                                       : "<ns3:CancelarNfseEnvio xmlns:ns3=\"" + kBetha + "\"><Pedido>";
    // With no start position this finds the last occurrence, so a result of 0 means the text opens
    // the request and does not occur again. SubVersao 1 puts Pedido in Betha's namespace and the
    // other values leave it in none, so a signature made under one root would not verify under the
    // other.
    EXPECT_EQ(enviado.rfind(inicio + "<InfPedidoCancelamento Id=\"Canc_"), 0u) << enviado;
    const auto arquivo = s.dir / "cancelamento.xml";
    testsupport::WriteFile(arquivo, enviado);
    // The count goes with the list of failures so that a request sent without a signature cannot
    // pass.
    EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 1);
    EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
  }
}

// The lot of SubVersao 0, signed, is what Betha's schema describes.
TEST(Betha, LotPassesBethasSchema) {
  QV_REQUIRE_SHARED("schemas/providers_uninfe_via_nfselib/BETHA/servico_enviar_lote_rps_envio_v01.xsd");
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  const auto pasta = testsupport::SharedDir() / "schemas/providers_uninfe_via_nfselib/BETHA";
  OpcoesCenario o = Betha();
  o.CertificadoReal = true;
  Cenario s(o);
  // The instalments and the state registration bring optional parts into the lot, so the schema
  // judges those too.
  NotaComParcelas(s, cpAPrazo, 2, 2).Tomador.IdentificacaoTomador.InscricaoEstadual = "123456";
  s.Responder(Resposta(Erro("EnviarLoteRpsResposta")));
  s.c.Emitir("7", meLoteAssincrono, false);
  const std::string lote = s.c.WebService().Emite().ArquivoEnvio;
  const auto arquivo = s.dir / "lote.xml";
  testsupport::WriteFile(arquivo, lote);
  std::string saida;
  // 0 is the exit code of xmllint for a valid document; otherwise the validator's messages are
  // printed with the lot.
  EXPECT_EQ(testsupport::ValidarComoXmllint(pasta / "servico_enviar_lote_rps_envio_v01.xsd", arquivo, &saida), 0)
      << saida << "\n" << lote;
  // One signature for the single RPS and one for the lot.
  EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 2);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
}

// Each RPS is signed alone and then sent in the lot: its signature verifies in the lot
// as sent, whatever the envelope, as the lot's does.
TEST(Betha, RpsAndLotSignaturesVerifyInTheLotAsSent) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  for (const char* sub : {"", "1"}) {
    SCOPED_TRACE(sub);
    OpcoesCenario o = Betha(sub);
    o.CertificadoReal = true;
    Cenario s(o);
    s.NovaNota("10");
    s.NovaNota("11");
    // A refusal is enough as the answer, because the test examines only the request.
    s.Responder(Resposta(Erro("EnviarLoteRpsResposta")));
    s.c.Emitir("7", meLoteAssincrono, false);
    const auto arquivo = s.dir / "lote.xml";
    testsupport::WriteFile(arquivo, CorpoSoap(s.Ultima().Body));
    // Two RPS signatures plus the one of the lot.
    EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 3);
    EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
  }
}

// Answers: the lot's protocol, a confirmed cancellation under the root some versions of
// the service misspell, an ampersand in a value (well-formed, and escaped under "return"
// with only '<' and '>' escaped).
TEST(Betha, CannedAnswers) {
  {
    Cenario s(Betha());
    s.NovaNota("10");
    s.Responder(Resposta("<EnviarLoteRpsResposta><NumeroLote>7</NumeroLote><DataRecebimento>2026-03-10T09:30:00"
                         "</DataRecebimento><Protocolo>P-77</Protocolo></EnviarLoteRpsResposta>"));
    s.c.Emitir("7", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_TRUE(r.Sucesso) << testing::PrintToString(CodigosErro(r));
    EXPECT_EQ(r.Protocolo, "P-77");
  }
  // The root some versions of the service misspell, plain or prefixed; a value that
  // spells the same word is left alone.
  for (const std::string P : {"", "ns4:"}) {
    SCOPED_TRACE(P);
    Cenario s(Betha());
    // With the prefix, the root declares ns4 itself; without it, the root is in no namespace. Both
    // must be recognised, and the Aviso element repeats the misspelled word as plain text.
    s.Responder(Resposta(
        "<" + P + "CancelarNfseReposta" + (P.empty() ? "" : " xmlns:ns4=\"" + kBetha + "\"") +
        "><Cancelamento><Confirmacao Id=\"c1\"><Pedido><InfPedidoCancelamento Id=\"Canc_1\">"
        "<IdentificacaoNfse><Numero>7</Numero><Cnpj>11222333000181</Cnpj><InscricaoMunicipal>12345"
        "</InscricaoMunicipal><CodigoMunicipio>9999901</CodigoMunicipio></IdentificacaoNfse><CodigoCancelamento>1"
        "</CodigoCancelamento></InfPedidoCancelamento></Pedido><InfConfirmacaoCancelamento><Sucesso>true</Sucesso>"
        "<DataHora>2026-03-10T10:00:00</DataHora></InfConfirmacaoCancelamento></Confirmacao></Cancelamento>"
        "<Aviso>CancelarNfseReposta</Aviso></" + P + "CancelarNfseReposta>"));
    TInfCancelamento inf;
    inf.NumeroNFSe = "7";
    inf.CodCancelamento = "1";
    s.c.CancelarNFSe(inf);
    const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_EQ(r.RetCancelamento().Situacao, "Cancelado");
    EXPECT_EQ(r.RetCancelamento().Pedido().IdentificacaoNfse.Numero, "7");
    // The closing tag is corrected and keeps its prefix, while the same word inside Aviso stays. A
    // plain text replacement over the whole answer would change both and fail here.
    EXPECT_NE(r.ArquivoRetorno.find("<Aviso>CancelarNfseReposta</Aviso></" + P + "CancelarNfseResposta>"),
              std::string::npos)
        << r.ArquivoRetorno;
  }
  for (const char* sub : {"", "1"}) {
    SCOPED_TRACE(sub);
    const bool simples = std::string(sub) == "1";
    Cenario s(Betha(sub));
    // The value is valid XML at this point. Under return, unescaping once turns "&amp;" into a
    // bare "&" along with the restored tags, which is no longer well-formed, so the provider has
    // to repair it before parsing.
    const std::string erro = Erro("ConsultarSituacaoLoteRpsResposta", "Silva &amp; Filhos");
    // Escaped with only '<' and '>': the ampersand stays as it was.
    const std::string corpo =
        simples ? "<return>" + StringReplace(StringReplace(erro, "<", "&lt;", rfReplaceAll), ">", "&gt;", rfReplaceAll) +
                      "</return>"
                : erro;
    // The wrapper has another name than in the other canned answers, so reading must not depend on
    // what the response element is called.
    s.Responder("<ns2:R xmlns:ns2=\"" + kBetha + "\">" + corpo + "</ns2:R>");
    s.c.ConsultarSituacao("P-1");
    const TNFSeConsultaSituacaoResponse& r = s.c.WebService().ConsultaSituacao();
    ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"E160"});
    EXPECT_EQ(r.Erros().Items(0).Descricao, "Silva & Filhos");
  }
}

// The real answers of Betha's version 1 service are read.
TEST(Betha, RealAnswersAreRead) {
  QV_REQUIRE_SHARED("samples/betha_v1/br_nfe_responses");
  const auto pasta = testsupport::SharedDir() / "samples/betha_v1/br_nfe_responses";
  {
    Cenario s(Betha());
    s.NovaNota("10");
    s.ResponderTexto(testsupport::ReadFile(pasta / "recepcao_lote_rps/error.xml"));
    s.c.Emitir("1", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"E44", "CNPJ do prestador inválido",
                                                    "Informe o número do CNPJ correto do prestador."}}));
  }
  {
    Cenario s(Betha());
    s.ResponderTexto(testsupport::ReadFile(pasta / "consulta_situacao_lote_rps/success.xml"));
    s.c.ConsultarSituacao("P-1");
    const TNFSeConsultaSituacaoResponse& r = s.c.WebService().ConsultaSituacao();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_EQ(r.Situacao, "4");
  }
  {
    Cenario s(Betha());
    s.ResponderTexto(testsupport::ReadFile(pasta / "consulta_nfse/success.xml"));
    s.c.ConsultarNFSePorNumero("55");
    const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    // The scenario starts with no notes, so the one counted here was loaded from the answer.
    ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "55");
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().CodigoVerificacao, "F0O08ZQ2M");
  }
  // The cancellation lists two codes: E42 from the service and X209, added because the answer
  // lacks the cancellation group. The query by RPS adds none.
  for (const auto& [f, codigo] : std::vector<std::pair<std::string, std::string>>{
           {"cancela_nfse/fault.xml", "E42|X209"}, {"consulta_nfse_por_rps/fault.xml", "E10"}}) {
    SCOPED_TRACE(f);
    Cenario s(Betha());
    s.ResponderTexto(testsupport::ReadFile(pasta / f));
    // The two operations return different response types, so the result is held through their
    // common base. It points into the scenario and is valid only while that lives; both branches
    // set it before use.
    TNFSeWebserviceResponse* r = nullptr;
    if (f.starts_with("cancela")) {
      TInfCancelamento inf;
      inf.NumeroNFSe = "7";
      inf.CodCancelamento = "1";
      s.c.CancelarNFSe(inf);
      r = &s.c.WebService().CancelaNFSe();
    } else {
      s.c.ConsultarNFSePorRps("10", "A", "1");
      r = &s.c.WebService().ConsultaNFSeporRps();
    }
    std::string codigos;
    // Joins the codes with "|" in the order reported, so a missing, extra or reordered code
    // changes the text compared.
    for (const std::string& c : CodigosErro(*r)) codigos += (codigos.empty() ? "" : "|") + c;
    EXPECT_EQ(codigos, codigo);
    EXPECT_FALSE(r->Sucesso);
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
