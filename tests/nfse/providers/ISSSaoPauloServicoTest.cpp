// The ISSSaoPaulo provider over the recording transport: the factory and the settings,
// golden requests of the ten operations in both environments, the lot header, the checks
// before sending, the issuer's document, the query kinds, the answers (success keys,
// errors with and without the RPS key, alerts, lot situation, invoices of a query, an
// escaped value), the catalogue's namespace, and what is sent validated with xmllint
// against the official schemas and verified with xmlsec1.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "ISSSaoPaulo.Provider.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXWebserviceBase.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// One constant plays three parts: the catalogue namespace given to the scenario, the prefix of
// every expected SOAPAction, and the default namespace of the answers built below. Changing it
// moves expected values and simulated answers together, so most tests would not notice a wrong
// value; those that spell the address out would.
constexpr const char* kNS = "http://www.prefeitura.sp.gov.br/nfe";
// Relative to the shared folder: it is joined to testsupport::SharedDir() for reading and passed
// as it is to the check that the schemas are present.
constexpr const char* kPastaSchemas = "schemas/providers_uninfe_via_nfselib/PAULISTANA";

// The namespace is filled for both environments because a blank one stops every operation with
// X999 before anything is built. The real certificate is asked for because nearly all messages are
// signed and xmlsec1 later verifies those signatures.
OpcoesCenario SaoPaulo(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "ISSSaoPaulo";
  o.Producao = Producao;
  o.NameSpace = {kNS, kNS};
  o.CertificadoReal = true;
  return o;
}

// Throws instead of returning null, so a wrong choice by the factory ends the test with a readable
// message. The reference points to the object held by the scenario's component and must not be
// used after the scenario is gone.
TVexaNFSeProviderISSSaoPaulo& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderISSSaoPaulo*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor ISSSaoPaulo");
  return *p;
}

// An invoice the layout takes (item 01.07, taxed in the municipality).
TNFSe& Nota(Cenario& s, const std::string& Numero = "10") {
  // The reference is to the scenario's own invoice, so callers change dates, values or description
  // through it before sending. The registration set here is also the one in the answers that NFe
  // builds.
  TNFSe& n = s.NovaNota(Numero);
  n.Servico.ItemListaServico = "01.07";
  n.TipoTributacaoRPS = ttTribnoMun;
  n.Prestador.IdentificacaoPrestador.InscricaoMunicipal = "39616924";
  return n;
}

// The service's answer of an operation: its document escaped in "RetornoXML".
std::string Resposta(const std::string& Operacao, const std::string& Documento) {
  // Escaping is what lets a whole document travel as text: Documento starts with an XML
  // declaration, which is not allowed inside an element. "<Sucesso>" goes in as "&lt;Sucesso&gt;"
  // and comes back as markup only when the extracted text is parsed a second time.
  return "<" + Operacao + "Response xmlns=\"" + kNS + "\"><RetornoXML>" + EscaparTextoXml(Documento) +
         "</RetornoXML></" + Operacao + "Response>";
}

// An answer document: root, then its content.
std::string Documento(const std::string& Raiz, const std::string& Conteudo) {
  // The content is inserted as given, so callers must pass well-formed XML. Elements that belong
  // to no namespace have to say so with xmlns="", otherwise they would inherit the root's.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + Raiz + " xmlns=\"" + kNS + "\">" + Conteudo + "</" + Raiz +
         ">";
}

// Resto lands inside the header, after Sucesso; lot information must be passed here, while errors,
// alerts and invoices are appended after the header as its siblings.
std::string Cabecalho(const std::string& Sucesso, const std::string& Resto = "") {
  return "<Cabecalho xmlns=\"\" Versao=\"1\"><Sucesso>" + Sucesso + "</Sucesso>" + Resto + "</Cabecalho>";
}

// The message as the service reads it: the text of "MensagemXML", decoded by the parser.
std::string MensagemEnviada(const TDFeHttpTeste::Requisicao& r) {
  // The document is local, so the function hands back a string and not a node: nothing pointing
  // into the tree may leave it.
  TVexaXmlDocument d;
  d.LoadFromXml(r.Body);
  const TVexaXmlNode* corpo = Filho(Filho(d.Root(), "Body"), "");
  // Only element nodes count, so whitespace between the tags cannot be taken for the operation.
  // With a single operation in the body, the loop ends on that one.
  for (const TVexaXmlNode* f : Filho(d.Root(), "Body")->Childrens())
    if (f->NodeType() == ntElement) corpo = f;
  const TVexaXmlNode* m = Filho(corpo, "MensagemXML");
  // The marker turns a missing element into a failed comparison with a readable value. It is the
  // same text the tests expect from TextoEm for a path that does not exist.
  return m ? m->Content() : "<ausente>";
}

// The names of the element children of the body's element.
std::vector<std::string> FilhosDoCorpo(const std::string& Envelope) {
  // Flattens two levels into one list, the operation first and then its children, so that one
  // comparison pins names, order and the absence of extra elements. A lot request gives
  // "EnvioLoteRPSRequest", "VersaoSchema=1", "MensagemXML=".
  TVexaXmlDocument d;
  d.LoadFromXml(Envelope);
  std::vector<std::string> r;
  for (const TVexaXmlNode* f : Filho(d.Root(), "Body")->Childrens())
    if (f->NodeType() == ntElement) {
      r.push_back(f->Name());
      // Only the schema version shows its content. The message is listed with nothing after "=",
      // because its text is long and is compared separately.
      for (const TVexaXmlNode* g : f->Childrens())
        if (g->NodeType() == ntElement) r.push_back(g->Name() + "=" + (g->Name() == "VersaoSchema" ? g->Content() : ""));
    }
  return r;
}

// The golden text with what changes with the test's key (signature values, digests,
// certificate, the additional signatures) replaced by "…".
std::string SemValoresDaChave(const std::string& ATexto) {
  // The pattern looks for "&gt;" and "&lt;/" because the message sits escaped inside the envelope.
  // Base64 text holds no '&', so [^&]* stops exactly at the closing tag:
  // "DigestValue&gt;abc=&lt;/" becomes "DigestValue&gt;…&lt;/". A pattern written with plain '<'
  // and '>' would miss the escaped values and tie the golden files to one certificate.
  static const std::regex e("(Assinatura|AssinaturaCancelamento|DigestValue|SignatureValue|X509Certificate)&gt;[^&]*&lt;/");
  return std::regex_replace(ATexto, e, "$1&gt;…&lt;/");
}

// A period query of issued or received invoices in March 2024.
TInfConsultaNFSe Periodo(TtpConsulta ATipo, const std::string& ATomador, int APagina) {
  // ATomador goes into CNPJTomador even when it is a CPF, and may be formatted; the tests pass
  // both kinds. Both dates are filled, so a test of a missing date has to set that one back to 0.
  TInfConsultaNFSe inf;
  inf.tpConsulta = ATipo;
  inf.CNPJTomador = ATomador;
  inf.DataInicial = EncodeDate(2024, 3, 1);
  inf.DataFinal = EncodeDate(2024, 3, 31);
  inf.Pagina = APagina;
  return inf;
}

// Only the invoice number is filled. That is enough for the request to go out, and a number that
// is empty or has no digits is refused with X108.
TInfCancelamento Cancelamento(const std::string& Numero) {
  TInfCancelamento inf;
  inf.NumeroNFSe = Numero;
  return inf;
}

// ---------------------------------------------------------------------------------------

TEST(ISSSaoPauloServico, FactoryAndConfiguration) {
  // No version and "1.00" must lead to the same provider and the same settings, so every
  // expectation below holds for both.
  for (const char* versao : {"", "1.00"}) {
    SCOPED_TRACE(versao);
    OpcoesCenario o = SaoPaulo();
    o.Versao = versao;
    Cenario s(o);
    TVexaNFSeProviderISSSaoPaulo& p = Provedor(s);
    const TConfigGeral& g = p.ConfigGeral();
    EXPECT_EQ(g.Layout, loProprio);
    EXPECT_EQ(g.ModoEnvio, meLoteAssincrono);
    // The list is compared whole, so offering one service more or less breaks it. The synchronous
    // lot is absent, which is why ChecksBeforeSending expects X001 for meLoteSincrono.
    EXPECT_EQ(ServicosOferecidos(p),
              (std::vector<std::string>{"EnviarLoteAssincrono", "EnviarUnitario", "ConsultarSituacao", "ConsultarLote",
                                        "ConsultarRps", "ConsultarNfse", "ConsultarServicoPrestado",
                                        "ConsultarServicoTomado", "CancelarNfse", "TestarEnvio"}));
    const TConfigAssinar& a = p.ConfigAssinar();
    // The flags are joined in one condition: if it fails, the message does not tell which
    // operation lost its signature, and each flag has to be looked at.
    EXPECT_TRUE(a.LoteRps && a.LoteGerarNFSe && a.ConsultarSituacao && a.ConsultarLote && a.ConsultarNFSeRps &&
                a.ConsultarNFSe && a.CancelarNFSe && a.ConsultarNFSeServicoPrestado && a.ConsultarNFSeServicoTomado);
    // The RPS carries no XML signature of its own, so a lot of two invoices holds exactly one,
    // counted in SentMessagesValidateAndVerify. The range query is unsigned as well, as
    // QueryByRangeIsAnUnsignedQueryByNumber shows on the message itself.
    EXPECT_FALSE(a.Rps || a.RpsGerarNFSe || a.ConsultarNFSePorFaixa || a.IncluirURI);
    EXPECT_TRUE(a.AssinaturaAdicional);
    const TConfigMsgDados& m = p.ConfigMsgDados();
    EXPECT_EQ(m.DadosCabecalho, "1");
    EXPECT_TRUE(m.UsarNumLoteConsLote && m.GerarNSLoteRps);
    EXPECT_EQ(m.LoteRps().DocElemento, "PedidoEnvioLoteRPS");
    EXPECT_EQ(m.CancelarNFSe().xmlns, kNS);
    EXPECT_EQ(p.ConfigSchemas().Recepcionar, "PedidoEnvioLoteRPS_v01.xsd");
    EXPECT_EQ(p.ConfigSchemas().ConsultarNFSeServicoTomado, "PedidoConsultaNFePeriodo_v01.xsd");
    // The range query has "***" in place of a schema file name, unlike the other operations
    // checked here.
    EXPECT_EQ(p.ConfigSchemas().ConsultarNFSePorFaixa, "***");
  }
}

TEST(ISSSaoPauloServico, LotSituationCodes) {
  Cenario s(SaoPaulo());
  TVexaNFSeProviderISSSaoPaulo& p = Provedor(s);
  // Ties each situation to the text found in the answer's Sucesso and to the description shown to
  // the user. sLoteNaoProcessado has neither, so both are expected empty.
  struct Caso {
    TSituacaoLoteRps s;
    const char *texto, *descricao;
  };
  for (const Caso& k : {Caso{sLoteProcessadoSucesso, "true", "Lote Processado com Sucesso"},
                        Caso{sLoteProcessadoErro, "false", "Lote Processado com Erro"},
                        Caso{sLoteNaoProcessado, "", ""}}) {
    EXPECT_EQ(p.SituacaoLoteRpsToStr(k.s), k.texto);
    EXPECT_EQ(p.SituacaoLoteRpsToDescr(k.s), k.descricao);
  }
  bool ok = false;
  // Letter case is ignored: the table's text is "false", yet "FALSE" is read as the same
  // situation.
  EXPECT_EQ(p.StrToSituacaoLoteRps(ok, "FALSE"), sLoteProcessadoErro);
  EXPECT_EQ(p.StrToSituacaoLoteRps(ok, "True"), sLoteProcessadoSucesso);
  // A text outside the table gives the same value as "True", so the result alone does not tell an
  // unknown text from a successful lot. The value left in ok is not checked here.
  EXPECT_EQ(p.StrToSituacaoLoteRps(ok, "outro"), sLoteProcessadoSucesso);
}

// The ten operations in both environments: address, action, the envelope and the
// message, as sent.
TEST(ISSSaoPauloServico, GoldenRequestsOfTheTenOperations) {
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao ? "producao" : "homologacao");
    // One scenario serves all ten operations of an environment, so invoices, queued answers and
    // recorded requests carry over from one operation to the next.
    Cenario s(SaoPaulo(producao));
    std::string tabela;
    // Looks at the last recorded request, so it must be called right after its operation and
    // before the next one sends. An ASSERT failing in here leaves only the lambda: the test goes
    // on with the following operation, and that operation's text is missing from the table.
    auto conferir = [&](const std::string& Acao, const std::string& Corpo, const TNFSeWebserviceResponse& r) {
      ASSERT_FALSE(s.http->Requisicoes().empty());
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      EXPECT_EQ(CodigosErro(r), std::vector<std::string>{}) << r.ArquivoRetorno;
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), std::string(kNS) + "/ws/" + Acao);
      EXPECT_EQ(FilhosDoCorpo(req.Body), (std::vector<std::string>{Corpo, "VersaoSchema=1", "MensagemXML="}));
      // FilhosDoCorpo compares names without their prefix; this search also pins the "nfe" prefix
      // and that nothing stands between the tags.
      EXPECT_NE(req.Body.find("<nfe:" + Corpo + "><nfe:VersaoSchema>1</nfe:VersaoSchema><nfe:MensagemXML>"),
                std::string::npos);
      EXPECT_NE(InicioEnvelope(req.Body).find(std::string("xmlns:nfe=\"") + kNS + "\""), std::string::npos);
      // Taking the escaped text out of the envelope must give back exactly what the response
      // recorded as sent; a signed message altered on the way would no longer verify.
      EXPECT_EQ(MensagemEnviada(req), r.ArquivoEnvio);
      // The values that depend on the key are blanked before the text is added, so the table is
      // the same whatever certificate signed. Its order is the order of the calls.
      tabela += SemValoresDaChave(DescreverRequisicao(Acao, req));
    };
    // Fixed dates keep the golden text stable. The later date is added first, so the lot's period
    // cannot simply follow the order of the invoices.
    Nota(s, "10").DataEmissao = EncodeDateTime(2024, 3, 5, 9, 0, 0);
    Nota(s, "11").DataEmissao = EncodeDateTime(2024, 3, 1, 9, 0, 0);
    const std::string ok = Cabecalho("true");
    // The queries need at least one invoice in the answer: without it they add X203, and conferir
    // accepts no error code at all.
    const std::string nfe = Documento("RetornoConsulta", ok + "<NFe xmlns=\"\"><ChaveNFe><NumeroNFe>1</NumeroNFe>"
                                                         "</ChaveNFe></NFe>");
    // The transport gives the answers in order.
    s.Responder(Resposta("EnvioLoteRPS", Documento("RetornoEnvioLoteRPS", ok)));
    s.Responder(Resposta("TesteEnvioLoteRPS", Documento("RetornoEnvioLoteRPS", ok)));
    s.Responder(Resposta("EnvioRPS", Documento("RetornoEnvioRPS", ok)));
    s.Responder(Resposta("ConsultaInformacoesLote", Documento("RetornoInformacoesLote", ok)));
    s.Responder(Resposta("ConsultaLote", nfe));
    // This answer is queued twice because two calls use the same action: first the query by RPS,
    // then the query by invoice number. The queue has to follow the calls below one by one.
    s.Responder(Resposta("ConsultaNFe", nfe));
    s.Responder(Resposta("ConsultaNFe", nfe));
    s.Responder(Resposta("ConsultaNFeEmitidas", nfe));
    s.Responder(Resposta("ConsultaNFeRecebidas", nfe));
    s.Responder(Resposta("CancelamentoNFe", Documento("RetornoCancelamentoNFe", ok)));
    s.c.Emitir("7", meLoteAssincrono, false);
    conferir("envioLoteRPS", "EnvioLoteRPSRequest", s.c.WebService().Emite());

    // The test send reuses the two invoices still loaded, so it differs from the lot above by its
    // lot number, action and operation element.
    s.c.Emitir("8", meTeste, false);
    conferir("testeenvio", "TesteEnvioLoteRPSRequest", s.c.WebService().Emite());

    // A unitary send takes one RPS at most; with the two earlier invoices still loaded it would
    // stop with X003 and nothing would be sent.
    s.c.NotasFiscais().Clear();
    Nota(s, "12");
    s.c.Emitir("9", meUnitario, false);
    conferir("envioRPS", "EnvioRPSRequest", s.c.WebService().Emite());

    s.c.ConsultarSituacao("", "42");
    conferir("consultaInformacoesLote", "ConsultaInformacoesLoteRequest", s.c.WebService().ConsultaSituacao());

    s.c.ConsultarLoteRps("", "42");
    conferir("consultaLote", "ConsultaLoteRequest", s.c.WebService().ConsultaLoteRps());

    s.c.ConsultarNFSePorRps("12", "A", "RPS");
    conferir("consultaNFe", "ConsultaNFeRequest", s.c.WebService().ConsultaNFSeporRps());

    s.c.ConsultarNFSePorNumero("321");
    conferir("consultaNFe", "ConsultaNFeRequest", s.c.WebService().ConsultaNFSe());

    // A formatted CNPJ with page 2 here and a formatted CPF with page 1 in the next call, so the
    // golden text covers both kinds of document and a page other than the first.
    s.c.ConsultarNFSeGenerico(Periodo(tcServicoPrestado, "11.222.333/0001-81", 2));
    conferir("consultaNFeEmitidas", "ConsultaNFeEmitidasRequest", s.c.WebService().ConsultaNFSe());

    s.c.ConsultarNFSeGenerico(Periodo(tcServicoTomado, "529.982.247-25", 1));
    conferir("consultaNFeRecebidas", "ConsultaNFeRecebidasRequest", s.c.WebService().ConsultaNFSe());

    TInfCancelamento inf = Cancelamento("321");
    s.c.CancelarNFSe(inf);
    conferir("cancelamentoNFe", "CancelamentoNFeRequest", s.c.WebService().CancelaNFSe());

    // Exactly one request per operation: a call that sent a second one behind the scenes would
    // fail here even if its last request were right.
    EXPECT_EQ(s.http->Requisicoes().size(), 10u);
    ConferirGolden(producao ? "isssaopaulo_requisicoes_producao.txt" : "isssaopaulo_requisicoes_homologacao.txt",
                   tabela);
  }
}

// The lot header: dates, count and totals of the invoices, the first invoice's
// transaction; totals written with two decimals unless whole.
TEST(ISSSaoPauloServico, LotHeader) {
  // Two service values and two transaction flags go in; the expected total and the expected flag
  // come out as text.
  struct Caso {
    double a, b;
    TnfseSimNao primeira, segunda;
    const char *servicos, *transacao;
  };
  // 100 + 50.25 gives "150.25", 100 + 50 gives "150" without decimals, and 10 + 0.05 gives "10.05"
  // with its zero kept. The flags differ in the last two cases, which shows that the first invoice
  // decides: snNao followed by snSim is written "false".
  for (const Caso& k : {Caso{100, 50.25, snSim, snSim, "150.25", "true"},
                        Caso{100, 50, snNao, snSim, "150", "false"},
                        Caso{10, 0.05, snSim, snNao, "10.05", "true"}}) {
    SCOPED_TRACE(k.servicos);
    Cenario s(SaoPaulo());
    TNFSe& a = Nota(s, "10");
    // The first invoice is dated 5 March and the second 1 March, so the expected dtInicio of
    // 2024-03-01 has to come from the earliest date and not from the first invoice.
    a.DataEmissao = EncodeDateTime(2024, 3, 5, 9, 0, 0);
    a.Servico.Valores.ValorServicos = k.a;
    a.Transacao = k.primeira;
    TNFSe& b = Nota(s, "11");
    b.DataEmissao = EncodeDateTime(2024, 3, 1, 9, 0, 0);
    b.Servico.Valores.ValorServicos = k.b;
    b.Transacao = k.segunda;
    s.Responder(Resposta("EnvioLoteRPS", Documento("RetornoEnvioLoteRPS", Cabecalho("true"))));
    s.c.Emitir("7", meLoteAssincrono, false);
    const std::string m = MensagemEnviada(s.Ultima());
    EXPECT_EQ(s.Ultima().Header("SOAPAction"), "http://www.prefeitura.sp.gov.br/nfe/ws/envioLoteRPS");
    EXPECT_EQ(TextoEm(m, {"Cabecalho", "dtInicio"}), "2024-03-01");
    EXPECT_EQ(TextoEm(m, {"Cabecalho", "dtFim"}), "2024-03-05");
    EXPECT_EQ(TextoEm(m, {"Cabecalho", "QtdRPS"}), "2");
    EXPECT_EQ(TextoEm(m, {"Cabecalho", "ValorTotalServicos"}), k.servicos);
    EXPECT_EQ(TextoEm(m, {"Cabecalho", "ValorTotalDeducoes"}), "0");
    EXPECT_EQ(TextoEm(m, {"Cabecalho", "transacao"}), k.transacao);
    // The message goes out on a single line. Line breaks between elements would be part of the
    // content the signature covers.
    EXPECT_EQ(m.find('\n'), std::string::npos);
  }
}

// Checks before sending: nothing goes out and the error names what is missing.
TEST(ISSSaoPauloServico, ChecksBeforeSending) {
  // executar loads what its case needs, calls the component and returns the response object of
  // that operation. The reference belongs to the scenario passed in, which must still exist when
  // the errors are read.
  struct Caso {
    const char* nome;
    std::function<TNFSeWebserviceResponse&(Cenario&)> executar;
    std::vector<Item> erros;
  };
  // Each case leaves out one thing and fills in the rest, so the single error expected can only
  // come from the check it is about. The whole list is compared, so a second error would fail the
  // case too.
  const std::vector<Caso> casos = {
      {"unitario com duas notas",
       [](Cenario& s) -> TNFSeWebserviceResponse& {
         // The limit applies to the unitary send only; the message ends with the number of
         // invoices found, 2 here.
         Nota(s, "10");
         Nota(s, "11");
         s.c.Emitir("7", meUnitario, false);
         return s.c.WebService().Emite();
       },
       {{"X003", "Conjunto de RPS transmitidos (máximo de 1 RPS) excedido. Quantidade atual: 2"}}},
      {"lote sincrono",
       [](Cenario& s) -> TNFSeWebserviceResponse& {
         // An invoice is loaded so that the refusal is about the service not offered, X001, and
         // not about an empty list, X002.
         Nota(s, "10");
         s.c.Emitir("7", meLoteSincrono, false);
         return s.c.WebService().Emite();
       },
       {{"X001", "Serviço não implementado pelo Provedor."}}},
      {"sem notas",
       [](Cenario& s) -> TNFSeWebserviceResponse& {
         s.c.Emitir("7", meLoteAssincrono, false);
         return s.c.WebService().Emite();
       },
       {{"X002", "Nenhum RPS adicionado ao componente."}}},
      {"situacao sem lote",
       [](Cenario& s) -> TNFSeWebserviceResponse& {
         // The first argument is empty in the queries that succeed as well, so the missing lot
         // number alone causes X111.
         s.c.ConsultarSituacao("", "");
         return s.c.WebService().ConsultaSituacao();
       },
       {{"X111", "Número do Lote não informado."}}},
      {"lote sem numero",
       [](Cenario& s) -> TNFSeWebserviceResponse& {
         s.c.ConsultarLoteRps("", "");
         return s.c.WebService().ConsultaLoteRps();
       },
       {{"X111", "Número do Lote não informado."}}},
      {"rps sem numero",
       [](Cenario& s) -> TNFSeWebserviceResponse& {
         s.c.ConsultarNFSePorRps("", "A", "RPS");
         return s.c.WebService().ConsultaNFSeporRps();
       },
       {{"X102", "Número do RPS não informado."}}},
      {"rps sem serie",
       [](Cenario& s) -> TNFSeWebserviceResponse& {
         s.c.ConsultarNFSePorRps("10", "", "RPS");
         return s.c.WebService().ConsultaNFSeporRps();
       },
       {{"X103", "Série do Rps não informada."}}},
      {"nfse sem numero",
       [](Cenario& s) -> TNFSeWebserviceResponse& {
         s.c.ConsultarNFSePorNumero("");
         return s.c.WebService().ConsultaNFSe();
       },
       {{"X108", "Número da NFSe não informado."}}},
      {"periodo sem tomador",
       [](Cenario& s) -> TNFSeWebserviceResponse& {
         s.c.ConsultarNFSeGenerico(Periodo(tcServicoPrestado, "", 1));
         return s.c.WebService().ConsultaNFSe();
       },
       {{"X127", "CNPJ do Tomador não informado."}}},
      {"periodo sem data inicial",
       [](Cenario& s) -> TNFSeWebserviceResponse& {
         TInfConsultaNFSe inf = Periodo(tcServicoTomado, "11222333000181", 1);
         // A date of 0 counts as not informed. The customer's document stays filled, otherwise
         // X127 could be the answer instead.
         inf.DataInicial = 0;
         s.c.ConsultarNFSeGenerico(inf);
         return s.c.WebService().ConsultaNFSe();
       },
       {{"X115", "Data Inicial não informada."}}},
      {"periodo sem data final",
       [](Cenario& s) -> TNFSeWebserviceResponse& {
         TInfConsultaNFSe inf = Periodo(tcServicoTomado, "11222333000181", 1);
         inf.DataFinal = 0;
         s.c.ConsultarNFSeGenerico(inf);
         return s.c.WebService().ConsultaNFSe();
       },
       {{"X116", "Data Final não informada."}}},
      {"cancelamento sem numero",
       [](Cenario& s) -> TNFSeWebserviceResponse& {
         TInfCancelamento inf = Cancelamento("");
         s.c.CancelarNFSe(inf);
         return s.c.WebService().CancelaNFSe();
       },
       {{"X108", "Número da NFSe não informado."}}},
      {"cancelamento sem digitos",
       [](Cenario& s) -> TNFSeWebserviceResponse& {
         // A number made only of letters is treated like an empty one: both give X108.
         TInfCancelamento inf = Cancelamento("ABC");
         s.c.CancelarNFSe(inf);
         return s.c.WebService().CancelaNFSe();
       },
       {{"X108", "Número da NFSe não informado."}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    // A fresh scenario for each case: an invoice or a request left by an earlier one would spoil
    // both the error expected and the check that nothing was sent.
    Cenario s(SaoPaulo());
    TNFSeWebserviceResponse& r = k.executar(s);
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// Without the catalogue's namespace nothing is built nor sent, and the error names the key.
TEST(ISSSaoPauloServico, CatalogueNamespaceRequired) {
  for (bool producao : {true, false}) {
    OpcoesCenario o = SaoPaulo(producao);
    o.NameSpace = {"", ""};
    Cenario s(o);
    // With an invoice loaded, X999 can only come from the blank namespace and not from an empty
    // list.
    Nota(s, "10");
    s.c.Emitir("7", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    // ASSERT and not EXPECT, because the next line reads the first error and needs it to exist.
    ASSERT_EQ(CodigosErro(r), (std::vector<std::string>{"X999"}));
    EXPECT_NE(r.Erros().Items(0).Descricao.find(producao ? "ProNameSpace" : "HomNameSpace"), std::string::npos)
        << r.Erros().Items(0).Descricao;
    EXPECT_EQ(r.ArquivoEnvio, "");
    // A query needs the namespace as much as a send does. The count of requests is checked after
    // both calls, so it covers the two of them.
    s.c.ConsultarLoteRps("", "42");
    EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaLoteRps()), (std::vector<std::string>{"X999"}));
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// The sender's document: CNPJ for 14 digits, CPF otherwise.
TEST(ISSSaoPauloServico, SenderDocument) {
  struct Caso {
    const char *documento, *tag, *digitos;
  };
  // Punctuation is dropped before counting: "11.222.333/0001-81" has 14 digits and becomes a CNPJ,
  // "529.982.247-25" has 11 and becomes a CPF. The third case has 13 and still goes out as CPF,
  // which shows that only the length of 14 decides.
  for (const Caso& k : {Caso{"11.222.333/0001-81", "CNPJ", "11222333000181"}, Caso{"529.982.247-25", "CPF", "52998224725"},
                        Caso{"5299822472512", "CPF", "5299822472512"}}) {
    SCOPED_TRACE(k.documento);
    Cenario s(SaoPaulo());
    s.c.Configuracoes().Geral().Emitente().CNPJ = k.documento;
    s.Responder(Resposta("ConsultaLote", Documento("RetornoConsulta", Cabecalho("true"))));
    s.c.ConsultarLoteRps("", "42");
    const std::string m = MensagemEnviada(s.Ultima());
    EXPECT_EQ(TextoEm(m, {"Cabecalho", "CPFCNPJRemetente", k.tag}), k.digitos) << m;
    // The other tag must be absent, not merely empty, since the sender is identified by one
    // document or the other.
    EXPECT_EQ(TextoEm(m, {"Cabecalho", "CPFCNPJRemetente", std::string(k.tag) == "CPF" ? "CNPJ" : "CPF"}),
              "<ausente>");
  }
}

// A query by range goes out as the query by number of its first number, unsigned; the
// query by number is signed.
TEST(ISSSaoPauloServico, QueryByRangeIsAnUnsignedQueryByNumber) {
  Cenario s(SaoPaulo());
  s.Responder(Resposta("ConsultaNFe", Documento("RetornoConsulta", Cabecalho("true"))));
  // Only 55 is looked for in the message: the query by number holds a single invoice number.
  s.c.ConsultarNFSePorFaixa("55", "60");
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), "http://www.prefeitura.sp.gov.br/nfe/ws/consultaNFe");
  const std::string faixa = MensagemEnviada(s.Ultima());
  EXPECT_EQ(TextoEm(faixa, {"Detalhe", "ChaveNFe", "NumeroNFe"}), "55");
  // The registration comes from the scenario's default issuer, which this test leaves as it is.
  EXPECT_EQ(TextoEm(faixa, {"Detalhe", "ChaveNFe", "InscricaoPrestador"}), "12345");
  EXPECT_EQ(faixa.find("Signature"), std::string::npos) << faixa;
  // A range query fills the same response object as the query by number and reports that query's
  // method, so callers read its result from ConsultaNFSe().
  EXPECT_EQ(s.c.WebService().ConsultaNFSe().Metodo, tmConsultarNFSe);

  s.c.ConsultarNFSePorNumero("55");
  const std::string numero = MensagemEnviada(s.Ultima());
  EXPECT_NE(numero.find("<Signature"), std::string::npos);
}

// The values put into a message are escaped: the service reads them back as given.
TEST(ISSSaoPauloServico, ValuesAreEscaped) {
  Cenario s(SaoPaulo());
  s.Responder(Resposta("ConsultaNFe", Documento("RetornoConsulta", Cabecalho("true"))));
  // Unescaped, this number would close its own element and open another one, and "A&B" would make
  // the message unreadable. Both values must come back whole from a single element.
  s.c.ConsultarNFSePorRps("10</NumeroRPS><x>", "A&B", "RPS");
  const std::string m = MensagemEnviada(s.Ultima());
  EXPECT_EQ(TextoEm(m, {"Detalhe", "ChaveRPS", "NumeroRPS"}), "10</NumeroRPS><x>");
  EXPECT_EQ(TextoEm(m, {"Detalhe", "ChaveRPS", "SerieRPS"}), "A&B");
}

// An issued invoice of an answer.
std::string NFe(const std::string& Numero, const std::string& Rps, const std::string& Discriminacao = "Servico") {
  // The values are inserted without escaping, so a description with special characters must arrive
  // already escaped. Numero and Rps are the two keys by which an invoice of an answer is matched
  // to a loaded one.
  return "<NFe xmlns=\"\"><Assinatura>QUJD</Assinatura><ChaveNFe><InscricaoPrestador>39616924</InscricaoPrestador>"
         "<NumeroNFe>" + Numero + "</NumeroNFe><CodigoVerificacao>PH5GL6XU</CodigoVerificacao></ChaveNFe>"
         "<DataEmissaoNFe>2024-03-05T13:03:57</DataEmissaoNFe><ChaveRPS><InscricaoPrestador>39616924"
         "</InscricaoPrestador><SerieRPS>A</SerieRPS><NumeroRPS>" + Rps + "</NumeroRPS></ChaveRPS><TipoRPS>RPS"
         "</TipoRPS><CPFCNPJPrestador><CNPJ>11222333000181</CNPJ></CPFCNPJPrestador><RazaoSocialPrestador>P"
         "</RazaoSocialPrestador><StatusNFe>N</StatusNFe><TributacaoNFe>T</TributacaoNFe><ValorServicos>100"
         "</ValorServicos><CodigoServico>107</CodigoServico><AliquotaServicos>0.05</AliquotaServicos>"
         "<Discriminacao>" + Discriminacao + "</Discriminacao></NFe>";
}

// The send answer: the lot number and the first keys; the service's errors and alerts.
TEST(ISSSaoPauloServico, SendAnswer) {
  Cenario s(SaoPaulo());
  Nota(s, "10");
  s.Responder(Resposta(
      "EnvioLoteRPS",
      Documento("RetornoEnvioLoteRPS",
                Cabecalho("true", "<InformacoesLote><NumeroLote>42686544</NumeroLote></InformacoesLote>") +
                    "<Alerta xmlns=\"\"><Codigo>203</Codigo><Descricao>Aviso do lote</Descricao><ChaveRPS>"
                    "<NumeroRPS>10</NumeroRPS><SerieRPS>A</SerieRPS></ChaveRPS></Alerta>"
                    "<Alerta xmlns=\"\"><Codigo>204</Codigo><Descricao></Descricao></Alerta>"
                    "<ChaveNFeRPS xmlns=\"\"><ChaveNFe><NumeroNFe>3</NumeroNFe><CodigoVerificacao>2QFFXUMK"
                    "</CodigoVerificacao></ChaveNFe><ChaveRPS><SerieRPS>BB</SerieRPS><NumeroRPS>4102</NumeroRPS>"
                    "</ChaveRPS></ChaveNFeRPS><ChaveNFeRPS xmlns=\"\"><ChaveNFe><NumeroNFe>4</NumeroNFe></ChaveNFe>"
                    "</ChaveNFeRPS>")));
  s.c.Emitir("7", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_TRUE(r.Sucesso);
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  // The answer holds two alerts, but 204 has an empty description and is left out. Alert 203 names
  // its RPS as number/series, "10/A".
  EXPECT_EQ(Itens(r.Alertas()), (std::vector<Item>{{"203", "Aviso do lote", "Numero/Série Rps: 10/A"}}));
  EXPECT_EQ(r.Situacao, "true");
  EXPECT_EQ(r.NumeroLote, "42686544");
  // Of the two key pairs in the answer only the first fills the response: 3 and not 4, with the
  // RPS 4102 of series BB.
  EXPECT_EQ(r.NumeroNota, "3");
  EXPECT_EQ(r.CodigoVerificacao, "2QFFXUMK");
  EXPECT_EQ(r.NumeroRps, "4102");
  EXPECT_EQ(r.SerieRps, "BB");
  // The keys of a send answer add no invoices: only the one that was loaded remains.
  EXPECT_EQ(s.c.NotasFiscais().Count(), 1);
}

// The service's errors, with and without the RPS key, in every answer.
TEST(ISSSaoPauloServico, ErrorsOfTheService) {
  Cenario s(SaoPaulo());
  s.Responder(Resposta("CancelamentoNFe",
                       Documento("RetornoCancelamentoNFe",
                                 Cabecalho("false") +
                                     "<Erro xmlns=\"\"><Codigo>1305</Codigo><Descricao>RPS ja convertido</Descricao>"
                                     "<ChaveRPS><InscricaoPrestador>39616924</InscricaoPrestador><SerieRPS>A"
                                     "</SerieRPS><NumeroRPS>15</NumeroRPS></ChaveRPS></Erro>"
                                     "<Erro xmlns=\"\"><Codigo>1107</Codigo><Descricao>Assinatura invalida"
                                     "</Descricao></Erro>")));
  TInfCancelamento inf = Cancelamento("321");
  s.c.CancelarNFSe(inf);
  const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
  EXPECT_FALSE(r.Sucesso);
  EXPECT_EQ(r.Situacao, "false");
  // The key is written number first, "15/A", although the answer gives the series first. An error
  // without a key keeps its place in the list, with an empty third field.
  EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"1305", "RPS ja convertido", "Numero/Série Rps: 15/A"},
                                                 {"1107", "Assinatura invalida", ""}}));
}

// Lot information: the situation and its description, the lot number.
TEST(ISSSaoPauloServico, LotInformationAnswer) {
  struct Caso {
    const char *sucesso, *descricao;
  };
  for (const Caso& k : {Caso{"true", "Lote Processado com Sucesso"}, Caso{"false", "Lote Processado com Erro"}}) {
    Cenario s(SaoPaulo());
    s.Responder(Resposta("ConsultaInformacoesLote",
                         Documento("RetornoInformacoesLote",
                                   Cabecalho(k.sucesso, "<InformacoesLote><NumeroLote>77</NumeroLote>"
                                                        "</InformacoesLote>"))));
    s.c.ConsultarSituacao("", "77");
    const TNFSeConsultaSituacaoResponse& r = s.c.WebService().ConsultaSituacao();
    // The situation keeps the text of Sucesso as it came, "true" or "false"; the description is
    // the one LotSituationCodes ties to that text.
    EXPECT_EQ(r.Situacao, k.sucesso);
    EXPECT_EQ(r.DescSituacao, k.descricao);
    EXPECT_EQ(r.NumeroLote, "77");
    const std::string m = MensagemEnviada(s.Ultima());
    EXPECT_EQ(TextoEm(m, {"Cabecalho", "NumeroLote"}), "77");
    EXPECT_EQ(TextoEm(m, {"Cabecalho", "InscricaoPrestador"}), "12345");
  }
}

// The invoices of a query answer: matched by NFS-e number, else by RPS number, else
// appended; a value holding an escaped '<' keeps it; no invoice is X203.
TEST(ISSSaoPauloServico, InvoicesOfAQueryAnswer) {
  {
    Cenario s(SaoPaulo());
    Nota(s, "10");
    // Neither RPS 77 nor 78 matches the loaded RPS 10, so both invoices are appended: 1 + 2 gives
    // 3, and the loaded one still has no invoice number.
    s.Responder(Resposta("ConsultaLote", Documento("RetornoConsulta", Cabecalho("true") + NFe("900", "77") +
                                                                          NFe("901", "78", "a &amp;lt; b"))));
    s.c.ConsultarLoteRps("", "42");
    const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
    EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
    ASSERT_EQ(s.c.NotasFiscais().Count(), 3);
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "");
    EXPECT_EQ(s.c.NotasFiscais().Items(1)->NFSe().Numero, "900");
    EXPECT_EQ(s.c.NotasFiscais().Items(2)->NFSe().Numero, "901");
    // "a &amp;lt; b" is escaped once more by Resposta. Reading the envelope undoes that layer,
    // reading the inner document turns "&amp;" into "&", and the value ends as "a &lt; b". One
    // decoding too many would leave a bare '<' here.
    EXPECT_EQ(s.c.NotasFiscais().Items(2)->NFSe().Servico.Discriminacao, "a &lt; b");
  }
  {
    Cenario s(SaoPaulo());
    Nota(s, "10");
    // The loaded invoice has no NFS-e number yet, so the match falls to RPS 10: it receives number
    // 900 and nothing is appended.
    s.Responder(Resposta("ConsultaNFe", Documento("RetornoConsulta", Cabecalho("true") + NFe("900", "10"))));
    s.c.ConsultarNFSePorRps("10", "A", "RPS");
    EXPECT_EQ(Itens(s.c.WebService().ConsultaNFSeporRps().Erros()), std::vector<Item>{});
    ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "900");
  }
  {
    Cenario s(SaoPaulo());
    // The service reports success but sends no invoice, so the X203 is raised by the component and
    // not by the service.
    s.Responder(Resposta("ConsultaNFe", Documento("RetornoConsulta", Cabecalho("true"))));
    s.c.ConsultarNFSePorNumero("5");
    EXPECT_EQ(Itens(s.c.WebService().ConsultaNFSe().Erros()),
              (std::vector<Item>{{"X203", "Não foi retornado nenhuma NFSe."}}));
  }
}

// Real answers of the service read: the lot query's error and the cancellation.
TEST(ISSSaoPauloServico, RealAnswers) {
  QV_REQUIRE_SHARED("samples/paulistana_sp/test_fixtures/response_consultaLoteErro.xml");
  const std::filesystem::path pasta = testsupport::SharedDir() / "samples/paulistana_sp/test_fixtures";
  {
    Cenario s(SaoPaulo());
    // The sample is handed to the transport as it stands, without going through Resposta, so the
    // service's own wrapping is read too.
    s.ResponderTexto(testsupport::ReadFile(pasta / "response_consultaLoteErro.xml"));
    s.c.ConsultarLoteRps("", "42");
    const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
    // The service's error, then the query's own: no invoice came back.
    ASSERT_EQ(CodigosErro(r), (std::vector<std::string>{"1107", "X203"}));
    EXPECT_EQ(r.Situacao, "false");
    EXPECT_NE(r.Erros().Items(0).Descricao.find("não corresponde ao CPF/CNPJ do Prestador"), std::string::npos);
  }
  {
    Cenario s(SaoPaulo());
    s.ResponderTexto(testsupport::ReadFile(pasta / "response_consultaNFSeEmitidas.xml"));
    s.c.ConsultarNFSeGenerico(Periodo(tcServicoPrestado, "11222333000181", 1));
    const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
    EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
    EXPECT_GE(s.c.NotasFiscais().Count(), 1);
  }
}

// What is sent, as the service reads it from "MensagemXML": valid against the official
// schema of its message and, where signed, verified by xmlsec1 (a description holding
// '&' and '<' included, so the escaping of the message is checked too).
TEST(ISSSaoPauloServico, SentMessagesValidateAndVerify) {
  QV_REQUIRE_SHARED(std::string(kPastaSchemas) + "/PedidoEnvioLoteRPS_v01.xsd");
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  const std::filesystem::path schemas = testsupport::SharedDir() / kPastaSchemas;
  Cenario s(SaoPaulo());
  // Replaces the scenario's default registration with the one Nota gives the provider, so issuer
  // and provider agree in the messages validated here.
  s.c.Configuracoes().Geral().Emitente().InscMun = "39616924";
  struct Caso {
    const char* nome;
    const char* schema;
    // Says whether the message must carry a signature; it also decides whether the message is
    // validated against the schema.
    bool assinado;
    std::function<void(Cenario&)> executar;
  };
  // The cases share one scenario and depend on their order: the test send has no invoices of its
  // own and sends the two loaded by the lot case, and the unitary case clears them before loading
  // its own.
  const std::vector<Caso> casos = {
      {"lote", "PedidoEnvioLoteRPS_v01.xsd", true,
       [](Cenario& s) {
         Nota(s, "10").Servico.Discriminacao = "Pecas & servicos <ok>";
         Nota(s, "11");
         s.c.Emitir("7", meLoteAssincrono, false);
       }},
      {"teste", "PedidoEnvioLoteRPS_v01.xsd", true, [](Cenario& s) { s.c.Emitir("7", meTeste, false); }},
      {"unitario", "PedidoEnvioRPS_v01.xsd", true,
       [](Cenario& s) {
         s.c.NotasFiscais().Clear();
         Nota(s, "12");
         s.c.Emitir("8", meUnitario, false);
       }},
      {"situacao", "PedidoInformacoesLote_v01.xsd", true, [](Cenario& s) { s.c.ConsultarSituacao("", "42"); }},
      {"lote consulta", "PedidoConsultaLote_v01.xsd", true, [](Cenario& s) { s.c.ConsultarLoteRps("", "42"); }},
      {"rps", "PedidoConsultaNFe_v01.xsd", true, [](Cenario& s) { s.c.ConsultarNFSePorRps("12", "A", "RPS"); }},
      {"numero", "PedidoConsultaNFe_v01.xsd", true, [](Cenario& s) { s.c.ConsultarNFSePorNumero("321"); }},
      {"faixa", "PedidoConsultaNFe_v01.xsd", false, [](Cenario& s) { s.c.ConsultarNFSePorFaixa("321", "330"); }},
      {"emitidas", "PedidoConsultaNFePeriodo_v01.xsd", true,
       [](Cenario& s) { s.c.ConsultarNFSeGenerico(Periodo(tcServicoPrestado, "11222333000181", 1)); }},
      {"recebidas", "PedidoConsultaNFePeriodo_v01.xsd", true,
       [](Cenario& s) { s.c.ConsultarNFSeGenerico(Periodo(tcServicoTomado, "52998224725", 1)); }},
      {"cancelamento", "PedidoCancelamentoNFe_v01.xsd", true,
       [](Cenario& s) {
         TInfCancelamento inf = Cancelamento("321");
         s.c.CancelarNFSe(inf);
       }},
  };
  // One answer is queued for all the cases, and its operation name does not matter: what the
  // component makes of it is not checked, only the messages it sends.
  s.Responder(Resposta("X", Documento("RetornoConsulta", Cabecalho("true"))));
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    const size_t antes = s.http->Requisicoes().size();
    k.executar(s);
    // Requests pile up over the cases, so each one must add exactly one. Without this check, a
    // case that sent nothing would have the message of the previous case validated in its place.
    ASSERT_EQ(s.http->Requisicoes().size(), antes + 1);
    const std::string m = MensagemEnviada(s.Ultima());
    // The range query goes out unsigned, which the official type (signature required)
    // does not admit: only its signature is checked here.
    if (k.assinado) {
      EXPECT_EQ(ValidarComSchema(s.dir.path(), schemas / k.schema, m), "") << m;
    }
    // xmlsec1 works on files, so each message is written to the scenario's folder under the name
    // of its case, which keeps one case from overwriting another.
    const std::filesystem::path arquivo = s.dir.path() / (std::string(k.nome) + "-enviado.xml");
    testsupport::WriteFile(arquivo, m);
    // Counting comes before verifying because a message with no signature has no failure to
    // report: without the count, a signature left out would go unnoticed.
    EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), k.assinado ? 1 : 0);
    EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
  }
  // The first request is the lot case. MensagemEnviada has already removed the envelope's
  // escaping, so what remains is the message's own single layer: "&amp;" and "&lt;", not
  // "&amp;amp;".
  const std::string lote = MensagemEnviada(s.http->Requisicoes().front());
  EXPECT_NE(lote.find("<Discriminacao>Pecas &amp; servicos &lt;ok&gt;</Discriminacao>"), std::string::npos);
}

// The embedded catalogue: São Paulo is served by this family, every operation at the
// reception address of its environment, with the service namespace of the data.
TEST(ISSSaoPauloServico, EmbeddedCatalogue) {
  // No scenario here: a plain component with no provider, address or namespace set by the test, so
  // all that is checked comes from the municipality code set next.
  TVexaNFSeX c;
  c.Configuracoes().Geral().SetCodigoMunicipio(3550308);
  ASSERT_NE(dynamic_cast<TVexaNFSeProviderISSSaoPaulo*>(c.Provider().get()), nullptr);
  EXPECT_EQ(c.Configuracoes().Geral().Provedor, proISSSaoPaulo);
  const TConfigWebServices& ws = c.Provider()->ConfigWebServices();
  struct Caso {
    // Points into the provider's settings and copies nothing, so the component must outlive the
    // loop.
    const TWebserviceInfo* w;
    const char* url;
  };
  for (const Caso& k : {Caso{&ws.Producao(), "https://nfe.prefeitura.sp.gov.br/ws/lotenfe.asmx"},
                        Caso{&ws.Homologacao(), "https://testenfe.prefeitura.sp.gov.br/ws/lotenfe.asmx"}}) {
    SCOPED_TRACE(k.url);
    // Seven operations share one address, so they are told apart by the SOAPAction and the body
    // and not by the URL.
    for (const std::string* e : {&k.w->Recepcionar, &k.w->GerarNFSe, &k.w->ConsultarSituacao, &k.w->ConsultarLote,
                                 &k.w->ConsultarNFSeRps, &k.w->ConsultarNFSe, &k.w->CancelarNFSe})
      EXPECT_EQ(*e, k.url);
    EXPECT_EQ(k.w->NameSpace, kNS);
  }
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
