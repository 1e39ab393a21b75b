// The ABRASF version 2 provider base driven through the NFS-e component over the
// recording transport: configuration, the namespace and prefix rule, the send lot and
// its answer, the queries, the answer messages and the operations the layout does not
// offer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ABRASFv2ProviderTestSupport.hpp"
#include "ABRASFv2TestSupport.hpp"
#include "TestCerts.hpp"
#include "TestRespostas.hpp"
#include "TestSupport.hpp"
#include "TestXmllint.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXHttpTeste.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebserviceBase.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

namespace fs = std::filesystem;
using teste::CompNfse;
using teste::EnvelopeResposta;
using teste::TVexaNFSeProviderABRASFv2Teste;

// Constructed during static initialization, before any test runs, so the registration of the test
// provider under proAbaco for versions 2.00 and 2.04 is in place when SetUp selects the pair. The
// cast in SetUp depends on it: if another class answered for proAbaco, the result would be null
// and the fixture would stop there.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderABRASFv2Teste> RegABRASFv2(proAbaco, {ve200, ve204});

const std::string NS = NameSpaceABRASFv2;

// Counts by moving one character past each hit, so overlapping matches count too: Conta("aaa",
// "aa") finds hits at 0 and 1 and gives 2. An empty sub matches at each position including the
// end, so the loop still terminates but returns the length plus one.
size_t Conta(const std::string& s, const std::string& sub) {
  size_t n = 0;
  for (size_t p = s.find(sub); p != std::string::npos; p = s.find(sub, p + 1)) ++n;
  return n;
}

// googletest builds a new fixture object per test, so the component, its temporary directory and
// its response objects start clean and the provider's settings may be altered freely inside a
// test. Most tests follow one path: prepare an invoice, load an answer with Responder, call the
// component, then inspect the response object and the recorded request.
class ABRASFv2Provedor : public ::testing::Test {
protected:
  // Saving is switched off and the paths are pointed into the temporary directory first, so
  // nothing a test does lands outside it. The issuer's CNPJ is entered with its punctuation on
  // purpose: the messages are expected to carry 11222333000181, digits alone.
  void SetUp() override {
    c.Configuracoes().Geral().Salvar = false;
    c.Configuracoes().WebServices().Salvar = false;
    c.Configuracoes().Arquivos().SetPathSalvar(dir.path().string());
    c.Configuracoes().Arquivos().PathNFSe = (dir / "nfse").string();
    c.Configuracoes().Arquivos().PathCan = (dir / "can").string();
    c.Configuracoes().Arquivos().Salvar = false;
    c.Configuracoes().Geral().Emitente().CNPJ = "11.222.333/0001-81";
    c.Configuracoes().Geral().Emitente().InscMun = "12345";
    // p shares the provider the component holds at this moment and is not looked up again. A test
    // that calls SetProvedor later, as the 2.04 one does, has to work through c or repeat the cast
    // before using p.
    c.SetProvedor(proAbaco, ve200);
    p = std::dynamic_pointer_cast<TVexaNFSeProviderABRASFv2Teste>(c.Provider());
    // A fatal failure inside SetUp makes googletest skip the test body, so the tests may use p
    // without checking it for null.
    ASSERT_NE(p, nullptr);
    http = &TDFeHttpTeste::Instalar(c.SSL());
  }

  // Adds an invoice with the minimal RPS numbered Numero.
  TNotaFiscal& NovaNota(const std::string& Numero = "15") {
    // The reference points at the invoice held by the component's collection, so it must not be
    // used after NotasFiscais().Clear(). Loops that clear the collection therefore call NovaNota
    // again and take a new reference in each pass.
    TNotaFiscal& n = *c.NotasFiscais().New();
    teste::PreencherMinima(n.NFSe());
    // Set after PreencherMinima, so the number asked for is the one that stays. The default, 15,
    // is the RPS number the prepared answers usually pass to CompNfse, which is how an NFS-e in an
    // answer finds this invoice.
    n.NFSe().IdentificacaoRps.Numero = Numero;
    return n;
  }

  // The next answer of the transport (a fresh recording transport each time).
  void Responder(const std::string& Corpo) {
    // The new transport has an empty request list, so a check such as Requisicoes().size() == 1
    // counts just what went out since the last Responder. The pointer has to be refreshed here as
    // well, and what was read by reference from the former transport must not be kept across this
    // call.
    http = &TDFeHttpTeste::Instalar(c.SSL());
    http->Responder(200, Corpo);
  }

  // The codes come out in the order they were recorded, so comparing with a literal vector checks
  // content, count and order at once. A missing, extra or repeated message makes the comparison
  // fail.
  static std::vector<std::string> Codigos(const TNFSeEventoCollection& l) {
    std::vector<std::string> r;
    for (int i = 0; i < l.Count(); ++i) r.push_back(l.Items(i).Codigo);
    return r;
  }
  // Same walk as Codigos but over the texts, for the alerts whose wording is itself under test.
  static std::vector<std::string> Descricoes(const TNFSeEventoCollection& l) {
    std::vector<std::string> r;
    for (int i = 0; i < l.Count(); ++i) r.push_back(l.Items(i).Descricao);
    return r;
  }

  // A range query answered with the NFS-e of Lista (CompNfse elements); its response.
  const TNFSeConsultaNFSeResponse& ConsultarFaixa(const std::string& Lista) {
    Responder(EnvelopeResposta("ConsultarNfsePorFaixa", "<ConsultarNfseFaixaResposta xmlns=\"" + NS +
                                                            "\"><ListaNfse>" + Lista +
                                                            "</ListaNfse></ConsultarNfseFaixaResposta>"));
    // The transport hands out the prepared answer whatever the bounds are; 1 to 999 merely gives
    // the request a valid range. Errors are not checked here, that is left to the caller. The
    // reference returned is the component's own response object, so the next range query changes
    // what it shows.
    c.ConsultarNFSePorFaixa("1", "999");
    return c.WebService().ConsultaNFSe();
  }

  // The message the component put into the transport's last request, out of the
  // operation element.
  std::string UltimaMensagem(const std::string& Operacao) const {
    // Reads the most recent request of the current transport, so it has to be called before
    // another Responder replaces that transport.
    return SeparaDados(http->Ultima().Body, "ws:" + Operacao, false, false, false);
  }

  // Members are destroyed in reverse order of declaration, so with dir first the directory
  // outlives the component that has its paths inside it. http is a borrowed pointer: the fixture
  // never deletes the transport.
  testsupport::TempDir dir;
  TVexaNFSeX c;
  std::shared_ptr<TVexaNFSeProviderABRASFv2Teste> p;
  TDFeHttpTeste* http = nullptr;
};

// ---------------------------------------------------------------------------
// Configuration

TEST_F(ABRASFv2Provedor, ConfigurationDefaultsOfTheLayout) {
  const TConfigGeral& g = p->ConfigGeral();
  EXPECT_EQ(g.Layout, loABRASF);
  EXPECT_EQ(g.ModoEnvio, meLoteSincrono);
  EXPECT_TRUE(g.ConsultaPorFaixa);
  EXPECT_FALSE(g.ConsultaPorFaixaPreencherNumNfseFinal);
  EXPECT_EQ(g.Identificador, "Id");
  EXPECT_EQ(g.NumMaxRpsEnviar, 50);
  const TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  // All ten flags sit in one expression, so a failure here says that some service is off but not
  // which one. The next check is its counterpart: a single true value in the chain is enough to
  // fail it.
  EXPECT_TRUE(s.EnviarLoteAssincrono && s.EnviarLoteSincrono && s.EnviarUnitario && s.ConsultarLote &&
              s.ConsultarRps && s.ConsultarFaixaNfse && s.ConsultarServicoPrestado && s.ConsultarServicoTomado &&
              s.CancelarNfse && s.SubstituirNfse);
  EXPECT_FALSE(s.ConsultarSituacao || s.ConsultarNfse || s.GerarToken || s.EnviarEvento || s.ConsultarLinkNfse ||
               s.TestarEnvio || s.ConsultarNfseChave);
  // The component mirrors what the provider offers.
  EXPECT_TRUE(c.Configuracoes().Geral().ServicosDisponibilizados().SubstituirNfse);

  const TConfigMsgDados& md = p->ConfigMsgDados();
  // Covers each document element by index and prints the index on failure, so an element added to
  // the configuration without the layout's namespace is caught without touching this test.
  for (int i = 0; i < TConfigMsgDados::NumDocElements; ++i) EXPECT_EQ(md.DocElement(i).xmlns, NS) << i;
  EXPECT_EQ(md.XmlRps().InfElemento, "InfDeclaracaoPrestacaoServico");
  EXPECT_EQ(md.XmlRps().DocElemento, "Rps");
  EXPECT_EQ(md.LoteRpsSincrono().DocElemento, "EnviarLoteRpsSincronoEnvio");
  EXPECT_FALSE(md.GerarNSLoteRps);
  // The version shows up twice in the header, as attribute and as element content, and both must
  // agree with VersaoDados below.
  EXPECT_EQ(md.DadosCabecalho,
            "<cabecalho versao=\"2.00\" xmlns=\"" + NS + "\"><versaoDados>2.00</versaoDados></cabecalho>");
  EXPECT_EQ(p->ConfigWebServices().VersaoDados, "2.00");
  EXPECT_EQ(p->ConfigWebServices().VersaoAtrib, "2.00");
  EXPECT_EQ(p->ConfigWebServices().AtribVerLote, "versao");
}

// ---------------------------------------------------------------------------
// Namespace and prefix rule, seen on the lot query message

TEST_F(ABRASFv2Provedor, NamespaceAndPrefixRule) {
  // Prefixo, PrefixoTS and nsRps are the three inputs of the rule; raiz is the exact start tag
  // expected for the root and cnpj the opening of the issuer's document group. Since raiz includes
  // the closing angle bracket, a declaration too many fails just as one missing does.
  struct Caso {
    std::string Prefixo, PrefixoTS, nsRps, raiz, cnpj;
  };
  const std::string ts = "http://www.abrasf.org.br/tipos.xsd";
  const std::vector<Caso> casos = {
      // defaults: one default declaration, no prefixes
      {"", "", NS, "<ConsultarLoteRpsEnvio xmlns=\"" + NS + "\">", "<CpfCnpj><Cnpj>"},
      // type prefix on the same namespace: used, never declared a second time
      {"", "tc", NS, "<ConsultarLoteRpsEnvio xmlns=\"" + NS + "\">", "<tc:CpfCnpj><tc:Cnpj>"},
      // message prefix and another RPS namespace: both declared
      {"nfse", "tc", ts, "<nfse:ConsultarLoteRpsEnvio xmlns:nfse=\"" + NS + "\" xmlns:tc=\"" + ts + "\">",
       "<tc:CpfCnpj><tc:Cnpj>"},
      // another RPS namespace without type prefix: a default declaration is added
      {"nfse", "", ts, "<nfse:ConsultarLoteRpsEnvio xmlns:nfse=\"" + NS + "\" xmlns=\"" + ts + "\">",
       "<CpfCnpj><Cnpj>"},
      // neither prefix: the RPS namespace is not declared
      {"", "", ts, "<ConsultarLoteRpsEnvio xmlns=\"" + NS + "\">", "<CpfCnpj><Cnpj>"},
  };
  // The provider keeps its settings from one pass to the next. Each case therefore assigns all
  // three inputs, including the empty ones; leaving one out would let the previous case decide the
  // result.
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.raiz);
    p->ConfigMsgDados().Prefixo = k.Prefixo;
    p->ConfigMsgDados().PrefixoTS = k.PrefixoTS;
    p->ConfigMsgDados().XmlRps().xmlns = k.nsRps;
    c.ConsultarLoteRps("998877");
    const std::string& m = c.WebService().ConsultaLoteRps().ArquivoEnvio;
    // rfind with position 0 can match at the very start and nowhere else, which makes it a "starts
    // with" test without scanning the rest of the message. The same idiom is used throughout these
    // tests.
    EXPECT_EQ(m.rfind(k.raiz, 0), 0u) << m;
    // The opening tags and the digits are searched as one piece, so this proves both that the type
    // prefix reached the two elements and that 11.222.333/0001-81 was reduced to its digits.
    EXPECT_NE(m.find(k.cnpj + "11222333000181"), std::string::npos) << m;
  }
}

// ---------------------------------------------------------------------------
// Sending: checks

TEST_F(ABRASFv2Provedor, LotChecksAreAllRecordedAndNoMessageIsBuilt) {
  // Three conditions fail together: the lot number is empty (X111), there is no RPS (X002) and the
  // count is below the minimum (X005). The checks go on after the first failure, so the caller
  // gets the whole list in one attempt.
  c.Emitir("", meLoteSincrono, false);
  const TNFSeEmiteResponse& r = c.WebService().Emite();
  EXPECT_EQ(Codigos(r.Erros()), (std::vector<std::string>{"X111", "X002", "X005"}));
  EXPECT_TRUE(r.ArquivoEnvio.empty());
  EXPECT_TRUE(http->Requisicoes().empty());
  EXPECT_FALSE(r.Sucesso);
  EXPECT_EQ(c.Status(), stNFSeIdle);

  // One more than the limit of 50. The invoices can stay blank because the count is checked and
  // the send stopped before their contents are turned into a message.
  for (int i = 0; i < 51; ++i) c.NotasFiscais().New();
  c.Emitir("", meLoteSincrono, false);
  // r still refers to the component's response, so this also proves that a new send starts from an
  // empty list: X002 and X005 of the first attempt are gone. X111 is back because the lot number
  // is empty again. The assertion is fatal because the next line reads the second item.
  ASSERT_EQ(Codigos(r.Erros()), (std::vector<std::string>{"X111", "X003"}));
  EXPECT_EQ(r.Erros().Items(1).Descricao,
            "Conjunto de RPS transmitidos (máximo de 50 RPS) excedido. Quantidade atual: 51");
}

// An amount that no field can hold (not a finite number, or a whole part of more digits
// than the field) stops the send: one X800 item names the field, nothing goes out. The
// largest value that fits goes out as written.
TEST_F(ABRASFv2Provedor, AmountNoFieldHoldsIsRefusedBeforeTheRequest) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // campo is a pointer to member, so one loop can set a different field of TValores per case;
  // elemento is the name expected in the message or in the error. The largest accepted amount has
  // 13 whole digits and 2 decimals. Doubles of that size lie about 0.002 apart, so the .99
  // survives the conversion to text.
  const struct {
    double TValores::*campo;
    const char* elemento;
    double valor;
    const char* escrito;  // nullptr: refused
  } casos[] = {
      {&TValores::ValorServicos, "ValorServicos", inf, nullptr},
      {&TValores::ValorServicos, "ValorServicos", nan, nullptr},
      {&TValores::ValorServicos, "ValorServicos", 1e20, nullptr},
      {&TValores::ValorServicos, "ValorServicos", 9999999999999.99, "9999999999999.99"},
      {&TValores::ValorDeducoes, "ValorDeducoes", inf, nullptr},
      {&TValores::ValorDeducoes, "ValorDeducoes", nan, nullptr},
      {&TValores::ValorDeducoes, "ValorDeducoes", 1e20, nullptr},
      {&TValores::ValorDeducoes, "ValorDeducoes", 9999999999999.99, "9999999999999.99"},
      // The layout's rate: five digits, four of them decimals.
      {&TValores::Aliquota, "Aliquota", inf, nullptr},
      {&TValores::Aliquota, "Aliquota", nan, nullptr},
      {&TValores::Aliquota, "Aliquota", 1e20, nullptr},
      {&TValores::Aliquota, "Aliquota", 9.9999, "9.9999"},
  };
  // The collection is cleared and a transport installed in each pass, so each case sends one
  // invoice and counts requests from zero.
  for (const auto& caso : casos) {
    SCOPED_TRACE(testing::Message() << caso.elemento << " " << caso.valor);
    c.NotasFiscais().Clear();
    TNotaFiscal& n = NovaNota("15");
    n.NFSe().Servico.Valores.*caso.campo = caso.valor;
    // The answer is prepared for the refused amounts as well. An empty request list can then be
    // put down to the refusal and not to a transport that had nothing to reply.
    Responder(EnvelopeResposta("RecepcionarLoteRpsSincrono",
                               "<EnviarLoteRpsSincronoResposta><NumeroLote>7</NumeroLote><Protocolo>P-1</Protocolo>"
                               "<ListaNfse>" + CompNfse("901", "AB12", "15") +
                                   "</ListaNfse></EnviarLoteRpsSincronoResposta>"));
    c.Emitir("7", meLoteSincrono, false);
    const TNFSeEmiteResponse& r = c.WebService().Emite();
    if (caso.escrito) {
      // The streamed part is evaluated only when the expectation fails, so Items(0) is not touched
      // while the list is empty. Other checks of this file rely on the same behaviour.
      EXPECT_EQ(r.Erros().Count(), 0) << r.Erros().Items(0).Descricao;
      ASSERT_EQ(http->Requisicoes().size(), 1u);
      const std::string elemento = "<" + std::string(caso.elemento) + ">" + caso.escrito + "</" + caso.elemento + ">";
      EXPECT_NE(http->Ultima().Body.find(elemento), std::string::npos) << http->Ultima().Body;
      continue;
    }
    ASSERT_EQ(Codigos(r.Erros()), std::vector<std::string>{"X800"});
    const std::string& d = r.Erros().Items(0).Descricao;
    // The opening parenthesis belongs to the expected start, so the field name must match
    // completely and not merely begin the same way. What follows it depends on the value and is
    // left unchecked.
    EXPECT_EQ(d.rfind("Erro de Validação: Campo " + std::string(caso.elemento) + " (", 0), 0u) << d;
    EXPECT_TRUE(http->Requisicoes().empty());
    EXPECT_TRUE(r.ArquivoEnvio.empty());
    EXPECT_FALSE(r.Sucesso);
    // A refused send must also bring the component back to idle.
    EXPECT_EQ(c.Status(), stNFSeIdle);
  }
}

// Contrasts the two modes under a minimum of 2. Without invoices the lot reports X002 and X005
// while the single form reports X002 alone. With two invoices the minimum is met, yet the single
// form still refuses them because its own maximum is 1, whatever the lot limit says.
TEST_F(ABRASFv2Provedor, SingleModeTakesOneRpsAndNeverChecksTheMinimum) {
  p->ConfigGeral().NumMinRpsEnviar = 2;
  c.Emitir("7", meLoteSincrono, false);
  EXPECT_EQ(Codigos(c.WebService().Emite().Erros()), (std::vector<std::string>{"X002", "X005"}));
  c.Emitir("7", meUnitario, false);
  EXPECT_EQ(Codigos(c.WebService().Emite().Erros()), std::vector<std::string>{"X002"});
  NovaNota("1");
  NovaNota("2");
  c.Emitir("7", meUnitario, false);
  ASSERT_EQ(Codigos(c.WebService().Emite().Erros()), std::vector<std::string>{"X003"});
  EXPECT_EQ(c.WebService().Emite().Erros().Items(0).Descricao,
            "Conjunto de RPS transmitidos (máximo de 1 RPS) excedido. Quantidade atual: 2");
}

// ---------------------------------------------------------------------------
// Sending: messages

TEST_F(ABRASFv2Provedor, SynchronousLotMessage) {
  TNotaFiscal& n = NovaNota();
  Responder(EnvelopeResposta("RecepcionarLoteRpsSincrono", "<EnviarLoteRpsSincronoResposta><Protocolo>1</Protocolo>"
                                                            "<ListaNfse>" +
                                                                CompNfse("901", "AB12", "15") +
                                                                "</ListaNfse></EnviarLoteRpsSincronoResposta>"));
  c.Emitir("7", meAutomatico, false);  // the provider's own mode: synchronous lot
  const TNFSeEmiteResponse& r = c.WebService().Emite();
  EXPECT_EQ(r.ModoEnvio, meLoteSincrono);

  // The RPS as the writer made it, re-tagged for the lot.
  ASSERT_EQ(n.XmlRps.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Rps xmlns=\"" + NS + "\">", 0), 0u)
      << n.XmlRps;
  // Rebuilds the form the RPS takes inside the lot. The search for "<Rps" steps over the XML
  // declaration, the next ">" ends the start tag, and all that follows is kept behind a bare tag:
  // <Rps xmlns="..."><Inf... becomes <Rps><Inf... The namespace is already declared on the lot's
  // root.
  const std::string Rps = "<Rps>" + n.XmlRps.substr(n.XmlRps.find('>', n.XmlRps.find("<Rps")) + 1);
  // Compares the complete message, so the order of the elements, the lot Id made of "Lote_" and
  // the number, and the absence of stray text are all fixed here.
  EXPECT_EQ(r.ArquivoEnvio, "<EnviarLoteRpsSincronoEnvio xmlns=\"" + NS +
                                "\"><LoteRps Id=\"Lote_7\" versao=\"2.00\"><NumeroLote>7</NumeroLote>"
                                "<CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj>"
                                "<InscricaoMunicipal>12345</InscricaoMunicipal><QuantidadeRps>1</QuantidadeRps>"
                                "<ListaRps>" +
                                    Rps + "</ListaRps></LoteRps></EnviarLoteRpsSincronoEnvio>");
  // Rps is part of the expected message, so a line break in the writer's output would pass the
  // comparison above unnoticed. This check excludes it.
  EXPECT_EQ(Rps.find('\n'), std::string::npos);

  // What went on the wire.
  ASSERT_EQ(http->Requisicoes().size(), 1u);
  EXPECT_EQ(http->Ultima().URL, teste::kUrlABRASFv2);
  EXPECT_EQ(http->Ultima().Header("SOAPAction"), "http://nfse.abrasf.org.br/RecepcionarLoteRpsSincrono");
  // The message kept in the response has to be the one taken out of the recorded request;
  // otherwise the checks on ArquivoEnvio would say nothing about what was transmitted.
  EXPECT_EQ(UltimaMensagem("RecepcionarLoteRpsSincrono"), r.ArquivoEnvio);
  EXPECT_TRUE(r.Sucesso);
  EXPECT_EQ(r.Protocolo, "1");
}

// Sends the same invoice in two forms. The expected text stops shortly after the issuer group
// because that is where the forms differ: the group stands directly in the lot or inside
// Prestador, and 14 digits give a Cnpj element while 11 digits give a Cpf.
TEST_F(ABRASFv2Provedor, LotFormVariants) {
  NovaNota();
  struct Caso {
    TmodoEnvio modo;
    bool prestador;
    std::string cpf, raiz, inicioLote;
  };
  const std::vector<Caso> casos = {
      {meLoteAssincrono, false, "11.222.333/0001-81", "EnviarLoteRpsEnvio",
       "<LoteRps Id=\"Lote_9\" versao=\"2.00\"><NumeroLote>9</NumeroLote><CpfCnpj><Cnpj>11222333000181</Cnpj>"},
      // the issuer inside "Prestador"; an 11-digit document is a "Cpf"
      {meLoteAssincrono, true, "123.456.789-09", "EnviarLoteRpsEnvio",
       "<LoteRps Id=\"Lote_9\" versao=\"2.00\"><NumeroLote>9</NumeroLote><Prestador><CpfCnpj><Cpf>12345678909"
       "</Cpf></CpfCnpj><InscricaoMunicipal>12345</InscricaoMunicipal></Prestador><QuantidadeRps>"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.cpf);
    // Both the flag and the document are set in each pass, since the second case changes what the
    // first one relied on.
    p->ConfigMsgDados().GerarPrestadorLoteRps = k.prestador;
    c.Configuracoes().Geral().Emitente().CNPJ = k.cpf;
    c.Emitir("9", k.modo, false);
    const std::string& m = c.WebService().Emite().ArquivoEnvio;
    EXPECT_EQ(m.rfind("<" + k.raiz + " xmlns=\"" + NS + "\">" + k.inicioLote, 0), 0u) << m;
  }
}

// The lot number ends up in two places, the Id attribute and the NumeroLote text, and must be
// escaped in both. The quote is the critical character for the attribute: written raw it would end
// the value after Lote_7.
TEST_F(ABRASFv2Provedor, LotNumberWithMarkupIsEscapedInTheLotId) {
  NovaNota();
  c.Emitir("7\"8<&", meLoteAssincrono, false);
  const std::string& m = c.WebService().Emite().ArquivoEnvio;
  EXPECT_NE(m.find("<LoteRps Id=\"Lote_7&quot;8&lt;&amp;\" versao=\"2.00\"><NumeroLote>7&quot;8&lt;&amp;</NumeroLote>"),
            std::string::npos)
      << m;
  // Looks for the unescaped sequence anywhere in the message, so a further place that wrote the
  // number raw would be caught too.
  EXPECT_EQ(m.find("7\"8"), std::string::npos) << m;
}

TEST_F(ABRASFv2Provedor, TypePrefixOnTheLotAndOnEachRps) {
  NovaNota("1");
  NovaNota("2");
  p->ConfigMsgDados().PrefixoTS = "tc";
  c.Emitir("3", meLoteSincrono, false);
  const std::string& m = c.WebService().Emite().ArquivoEnvio;
  // Shows where the type prefix applies: the root and LoteRps stay bare while the elements inside
  // the lot, including the Rps tags, get tc. The root keeps a single declaration because the RPS
  // namespace equals the message namespace.
  EXPECT_EQ(m.rfind("<EnviarLoteRpsSincronoEnvio xmlns=\"" + NS +
                        "\"><LoteRps Id=\"Lote_3\" versao=\"2.00\"><tc:NumeroLote>3</tc:NumeroLote>"
                        "<tc:CpfCnpj><tc:Cnpj>11222333000181</tc:Cnpj></tc:CpfCnpj>"
                        "<tc:InscricaoMunicipal>12345</tc:InscricaoMunicipal><tc:QuantidadeRps>2</tc:QuantidadeRps>"
                        "<tc:ListaRps><tc:Rps>",
                    0),
            0u)
      << m;
  EXPECT_EQ(Conta(m, "<tc:Rps>"), 2u);
  // Two invoices were written with a default declaration of their own. A count of 1 shows that
  // both lost it on entering the lot and that the root's is the one left.
  EXPECT_EQ(Conta(m, "xmlns="), 1u);
}

TEST_F(ABRASFv2Provedor, SingleFormWrapsTheRps) {
  TNotaFiscal& n = NovaNota();
  c.Emitir("4", meUnitario, false);
  const std::string& m = c.WebService().Emite().ArquivoEnvio;
  // The RPS follows the root directly: the single form has no LoteRps around it and the lot number
  // 4 has no place in this opening.
  EXPECT_EQ(m.rfind("<GerarNfseEnvio xmlns=\"" + NS + "\"><Rps><InfDeclaracaoPrestacaoServico", 0), 0u) << m;
  // 23 is the length of the expected ending: 6 characters for the closing Rps tag and 17 for the
  // closing GerarNfseEnvio tag. The two numbers have to change together with the text.
  EXPECT_EQ(m.substr(m.size() - 23), "</Rps></GerarNfseEnvio>");
  EXPECT_EQ(n.XmlRps.find("Signature"), std::string::npos);  // RpsGerarNFSe is off
  EXPECT_EQ(http->Ultima().Header("SOAPAction"), "http://nfse.abrasf.org.br/GerarNfse");
}

TEST_F(ABRASFv2Provedor, LotMessagesAreValidAgainstTheLayoutSchema) {
  QV_REQUIRE_SHARED("schemas/abrasf_v2.02/nfse_v2-02.xsd");
  const std::string xsd = (testsupport::SharedDir() / "schemas/abrasf_v2.02/nfse_v2-02.xsd").string();
  NovaNota();
  // Changes the version setting alone; SetProvedor is not called again, so the provider chosen in
  // SetUp keeps building the messages.
  c.Configuracoes().Geral().Versao = ve202;
  // Writes the message to a file, since the validator works on paths, and reuses the same name for
  // each message. On failure both the validator's output and the message are printed, so the
  // offending element can be found without rerunning.
  auto Valido = [&](const std::string& xml) {
    testsupport::WriteFile(dir / "m.xml", xml);
    std::string out;
    const int rc = testsupport::ValidarComoXmllint(xsd, dir / "m.xml", &out);
    EXPECT_EQ(rc, 0) << out << "\n" << xml;
  };
  // The one invoice goes through the three sending forms, so the lot form, its synchronous sibling
  // and the single form are all held against the same schema.
  for (TmodoEnvio modo : {meLoteSincrono, meLoteAssincrono, meUnitario}) {
    c.Emitir("12", modo, false);
    Valido(c.WebService().Emite().ArquivoEnvio);
  }
  // No answer was prepared for these queries or for the sends above. ArquivoEnvio is filled when
  // the message is built, so it can be validated whatever comes back.
  c.ConsultarLoteRps("998877");
  Valido(c.WebService().ConsultaLoteRps().ArquivoEnvio);
  c.ConsultarNFSePorRps("15", "A", "1");
  Valido(c.WebService().ConsultaNFSeporRps().ArquivoEnvio);
  c.ConsultarNFSePorFaixa("10", "20", 2);
  Valido(c.WebService().ConsultaNFSe().ArquivoEnvio);
}

// The 2.04 lot names its issuer in a "Prestador" group and its taker "TomadorServico",
// as the 2.04 schema has them.
TEST_F(ABRASFv2Provedor, SynchronousLotOfVersion204) {
  // The version is chosen before the invoice is created and the message built, and the rest of the
  // test goes through c, because p still refers to the provider taken in SetUp.
  c.SetProvedor(proAbaco, ve204);
  TNotaFiscal& n = NovaNota();
  n.NFSe().Tomador.IdentificacaoTomador.CpfCnpj = "44555666000199";
  n.NFSe().Tomador.RazaoSocial = "Comercio Exemplo Ltda";
  c.Emitir("21", meLoteSincrono, false);
  const std::string& m = c.WebService().Emite().ArquivoEnvio;
  // One continuous piece from NumeroLote to ListaRps, so it proves the position of the Prestador
  // group as well as its presence.
  EXPECT_NE(m.find("<NumeroLote>21</NumeroLote><Prestador><CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj>"
                   "<InscricaoMunicipal>12345</InscricaoMunicipal></Prestador><QuantidadeRps>1</QuantidadeRps>"
                   "<ListaRps>"),
            std::string::npos)
      << m;
  EXPECT_NE(m.find("<TomadorServico><IdentificacaoTomador><CpfCnpj><Cnpj>44555666000199</Cnpj>"), std::string::npos)
      << m;

  // Stands after the textual checks on purpose: those need no schema and have already run by the
  // time the shared file is asked for.
  QV_REQUIRE_SHARED("schemas/abrasf_v2.04/nfse_v2-04.xsd");
  testsupport::WriteFile(dir / "lote.xml", m);
  std::string out;
  const int rc = testsupport::ValidarComoXmllint(testsupport::SharedDir() / "schemas/abrasf_v2.04/nfse_v2-04.xsd",
                                                 dir / "lote.xml", &out);
  EXPECT_EQ(rc, 0) << out << "\n" << m;
}

// ---------------------------------------------------------------------------
// Sending: signatures

struct Certificado {
  // dir has to stay the first member. Members are initialized in declaration order and the
  // initializer of cert writes into dir.path(), which must exist by then. The directory also has
  // to live as long as the files that cert names.
  testsupport::TempDir dir;
  testsupport::TestCert cert = testsupport::MakeTestCert(dir.path(), "empresa");
};

// The certificate is created on the first call and kept until the program ends, so a run without
// the signature test pays nothing for it, and the paths inside it remain valid for callers.
const Certificado& Cert() {
  static Certificado c;
  return c;
}

// xmlsec1's verdict on the signature picked by xpath, the Id attributes of Elemento
// registered as identifiers.
bool XmlSecVerifica(const std::string& xml, const std::string& Elemento, const std::string& xpath,
                    std::string& saida) {
  // The document goes into its own temporary directory, removed when the function returns.
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "doc.xml", xml);
  // The xpath is put in double quotes because the expressions passed in contain single quotes. The
  // identifier option takes the namespace and the element name joined by a colon; without it
  // xmlsec1 could not resolve the signature's reference to an Id. With --insecure the certificate
  // itself is not verified, so the verdict rests on digest and signature value. Error output is
  // merged so that saida holds it all.
  const std::string cmd = "xmlsec1 --verify --insecure --id-attr:Id '" + NS + ":" + Elemento + "' --node-xpath \"" +
                          xpath + "\" '" + (dir / "doc.xml").string() + "' 2>&1";
  return testsupport::RunCommand(cmd, &saida) == 0;
}

TEST_F(ABRASFv2Provedor, SignedLotAndSignedRpsVerify) {
  c.Configuracoes().Geral().SetSSLCryptLib(cryOpenSSL);
  c.Configuracoes().Geral().SetSSLXmlSignLib(xsLibXml2);
  c.Configuracoes().Certificados().SetArquivoPFX(Cert().cert.PfxFile.string());
  c.Configuracoes().Certificados().SetSenha("1234");
  // Both signatures are switched on, which is why two Signature elements are expected in the lot
  // at the end: one inside the Rps and one beside LoteRps.
  p->ConfigAssinar().Rps = true;
  p->ConfigAssinar().LoteRps = true;
  TNotaFiscal& n = NovaNota();
  Responder(EnvelopeResposta("RecepcionarLoteRpsSincrono", "<EnviarLoteRpsSincronoResposta><ListaNfse>" +
                                                                CompNfse("901", "AB12", "15") +
                                                                "</ListaNfse></EnviarLoteRpsSincronoResposta>"));
  c.Emitir("21", meLoteSincrono, false);
  const TNFSeEmiteResponse& r = c.WebService().Emite();
  // Fatal, because a failed signing step would leave no message worth handing to xmlsec1.
  ASSERT_EQ(r.Erros().Count(), 0) << r.Erros().Items(0).Descricao;

  std::string out;
  // Verified on the RPS as the invoice keeps it, before looking at the lot. The same signature is
  // verified again inside the lot below, where the surrounding elements and the re-tagged Rps
  // could have disturbed it.
  EXPECT_TRUE(XmlSecVerifica(n.XmlRps, "InfDeclaracaoPrestacaoServico", "//*[local-name()='Signature']", out)) << out;
  // The lot's own signature closes the document element; the RPS keeps its own inside.
  EXPECT_TRUE(XmlSecVerifica(r.ArquivoEnvio, "LoteRps", "/*/*[local-name()='Signature']", out)) << out;
  // The path asks for the Signature that is a direct child of Rps, so the lot's own signature
  // cannot be picked by mistake.
  EXPECT_TRUE(XmlSecVerifica(r.ArquivoEnvio, "InfDeclaracaoPrestacaoServico",
                             "//*[local-name()='Rps']/*[local-name()='Signature']", out))
      << out;
  // The trailing space limits the count to start tags with attributes and keeps names such as
  // SignatureValue out.
  EXPECT_EQ(Conta(r.ArquivoEnvio, "<Signature "), 2u);
}

// ---------------------------------------------------------------------------
// Sending: answers

const std::string kMensagens =
    "<ListaMensagemRetorno><MensagemRetorno><Codigo>L000</Codigo><Mensagem>Lote recebido com aviso</Mensagem>"
    "<Correcao>Nenhuma</Correcao></MensagemRetorno><MensagemRetorno><Codigo>E999</Codigo></MensagemRetorno>"
    "</ListaMensagemRetorno>";

TEST_F(ABRASFv2Provedor, SynchronousAnswerLoadsEveryNFSe) {
  // Two invoices are sent but just one RPS number, 15, appears in the answer. Both references
  // remain usable after the component adds a third invoice to the list.
  TNotaFiscal& primeira = NovaNota("15");
  TNotaFiscal& segunda = NovaNota("16");
  // The second NFS-e has no RPS identification: it is matched by its number, never by
  // the RPS number of the first one.
  Responder(EnvelopeResposta("RecepcionarLoteRpsSincrono",
                                        "<EnviarLoteRpsSincronoResposta><NumeroLote>7</NumeroLote>"
                                        "<DataRecebimento>2026-03-10T09:30:00</DataRecebimento>"
                                        "<Protocolo>P-1</Protocolo><ListaNfse>" +
                                            CompNfse("901", "AB12", "15") + CompNfse("902", "CD34") + kMensagens +
                                            "</ListaNfse></EnviarLoteRpsSincronoResposta>"));
  c.Emitir("7", meLoteSincrono, false);
  const TNFSeEmiteResponse& r = c.WebService().Emite();
  ASSERT_EQ(r.Erros().Count(), 0) << r.Erros().Items(0).Descricao;
  EXPECT_TRUE(r.Sucesso);
  EXPECT_EQ(r.Protocolo, "P-1");
  // With several NFS-e in one answer the response's own fields describe the last one read, here
  // 902. The individual data are found in the summaries.
  EXPECT_EQ(r.NumeroNota, "902");
  EXPECT_EQ(r.CodigoVerificacao, "CD34");
  // The date is the one of the NFS-e, 09:31, and not the lot's DataRecebimento of 09:30. In the
  // asynchronous case, where no NFS-e is read, the receipt date is what remains.
  EXPECT_EQ(r.Data, EncodeDateTime(2026, 3, 10, 9, 31, 0));

  ASSERT_EQ(r.Resumos().Count(), 2);
  EXPECT_EQ(r.Resumos().Items(0).NumeroNota, "901");
  EXPECT_EQ(r.Resumos().Items(0).NumeroRps, "15");
  EXPECT_EQ(r.Resumos().Items(0).SerieRps, "A");
  EXPECT_EQ(r.Resumos().Items(1).NumeroNota, "902");
  // An NFS-e without RPS identification leaves the field empty; the 15 of the first one must not
  // be carried over.
  EXPECT_EQ(r.Resumos().Items(1).NumeroRps, "");

  // The first went into its RPS's invoice; the second into a new one (the searches
  // may reorder the list).
  ASSERT_EQ(c.NotasFiscais().Count(), 3);
  EXPECT_EQ(primeira.NFSe().Numero, "901");
  EXPECT_EQ(primeira.NFSe().CodigoVerificacao, "AB12");
  // The invoice with RPS 16 stays without an NFS-e although it was sent in the same lot: nothing
  // in the answer names it, and being second in both lists is no match.
  EXPECT_EQ(segunda.NFSe().Numero, "");
  std::vector<std::string> numeros;
  for (int i = 0; i < c.NotasFiscais().Count(); ++i) numeros.push_back(c.NotasFiscais().Items(i)->NFSe().Numero);
  // Counted over the whole list and not read at a fixed index, because the order may have changed;
  // exactly one invoice must have received 902.
  EXPECT_EQ(std::count(numeros.begin(), numeros.end(), "902"), 1);
  EXPECT_NE(primeira.XmlNfseArmazenado().find("<Numero>901</Numero>"), std::string::npos);
  EXPECT_TRUE(primeira.Confirmada);
  // The summary and the invoice have to state the same file name. It is filled in although saving
  // was switched off in SetUp.
  EXPECT_EQ(r.Resumos().Items(0).NomeArq, primeira.NomeArq);
  EXPECT_NE(primeira.NomeArq.find("901-nfse.xml"), std::string::npos) << primeira.NomeArq;

  // The L000 message of the list is an alert; the one with only a code is nothing.
  ASSERT_EQ(r.Alertas().Count(), 1);
  EXPECT_EQ(r.Alertas().Items(0).Codigo, "L000");
  EXPECT_EQ(r.Alertas().Items(0).Descricao, "Lote recebido com aviso");
  EXPECT_EQ(r.Alertas().Items(0).Correcao, "Nenhuma");
}

// What the municipality sent comes back intact: escaped characters are read as the
// characters they stand for (never decoded twice), and the NFS-e is saved as received,
// with every namespace in scope declared on it, so its signature still verifies.
TEST_F(ABRASFv2Provedor, AnswerIsReadAndTheNFSeSavedAsReceived) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  const testsupport::TestCert prefeitura = testsupport::MakeTestCert(dir.path(), "prefeitura");
  // Saving is on for this test because it compares the file on disk with what was received.
  c.Configuracoes().Arquivos().Salvar = true;
  const std::string soap = "http://schemas.xmlsoap.org/soap/envelope/";
  // prefixo is put before the element names of the answer; declaracoes holds, in the order
  // expected in the file, the declarations the NFS-e inherits from the envelope and the answer's
  // root.
  struct Caso {
    const char* nome;
    std::string prefixo, declaracoes;  // declarations the saved CompNfse gets
  };
  const std::vector<Caso> casos = {
      {"default namespace on the answer's root", "", " xmlns=\"" + NS + "\" xmlns:soap=\"" + soap + "\""},
      {"prefixed answer", "ns2:", " xmlns:ns2=\"" + NS + "\" xmlns:soap=\"" + soap + "\""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    c.NotasFiscais().Clear();
    TNotaFiscal& nota = NovaNota("15");
    const std::string& P = k.prefixo;
    const std::string comp = testsupport::CompNfseTeste("321", "15", 2, P);
    // One expression yields both forms of the root: with an empty prefix it declares xmlns, with
    // "ns2:" it declares xmlns:ns2. The NFS-e inside uses the same prefix and so depends on this
    // declaration.
    const std::string resposta = "<" + P + "EnviarLoteRpsSincronoResposta xmlns" + (P.empty() ? "" : ":ns2") +
                                 "=\"" + NS + "\"><" + P + "Protocolo>P-9</" + P + "Protocolo><" + P + "ListaNfse>" +
                                 comp + "</" + P + "ListaNfse></" + P + "EnviarLoteRpsSincronoResposta>";
    // Signed where it stands, in the answer as sent.
    const std::string envelope =
        testsupport::AssinarComXmlsec1(EnvelopeResposta("RecepcionarLoteRpsSincrono", resposta), prefeitura);
    Responder(envelope);
    c.Emitir("7", meLoteSincrono, false);

    const TNFSeEmiteResponse& r = c.WebService().Emite();
    EXPECT_EQ(Codigos(r.Erros()), std::vector<std::string>{});
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.NumeroNota, "321");
    EXPECT_EQ(nota.NFSe().Numero, "321");
    EXPECT_EQ(nota.NFSe().Servico.Discriminacao, testsupport::kDiscriminacaoLida);

    // Byte for byte the CompNfse of the answer, the namespaces in scope on its start tag.
    const size_t ini = envelope.find("<" + P + "CompNfse>");
    const std::string fim = "</" + P + "CompNfse>";
    std::string recebido = envelope.substr(ini, envelope.find(fim) + fim.size() - ini);
    // The position is the end of the element name inside the start tag: 1 for the angle bracket,
    // the prefix length and 8 for CompNfse, so 9 without prefix and 13 with "ns2:". The
    // declarations land just before the closing bracket.
    recebido.insert(1 + P.size() + std::string("CompNfse").size(), k.declaracoes);
    // Fatal, because the checks below open this file.
    ASSERT_TRUE(fs::exists(nota.NomeArq)) << nota.NomeArq;
    // The XML declaration is taken off first, so the comparison concerns the NFS-e alone.
    EXPECT_EQ(RemoverDeclaracaoXML(testsupport::ReadFile(nota.NomeArq)), recebido);
    EXPECT_EQ(nota.XmlNfseArmazenado(), recebido);
    EXPECT_EQ(testsupport::ContarAssinaturas(nota.NomeArq), 1);
    // The counterpart of the byte comparison: an empty list means the signature made inside the
    // envelope still verifies on the NFS-e standing alone in its file.
    EXPECT_EQ(testsupport::FalhasDeAssinatura(nota.NomeArq), std::vector<std::string>{});
  }
}

// Separates the ways an answer can come without a usable NFS-e: no list at all gives X202, after
// any message of the municipality; a list with nothing readable gives X203. A CompNfse that has no
// Nfse records no error, and the send then counts as a success although there is no summary.
TEST_F(ABRASFv2Provedor, SynchronousAnswersWithoutNFSe) {
  NovaNota();
  struct Caso {
    std::string nome, resposta;
    std::vector<std::string> erros;
  };
  const std::vector<Caso> casos = {
      {"messages only",
       "<ListaMensagemRetorno><MensagemRetorno><Codigo>E160</Codigo><Mensagem>CNPJ inválido</Mensagem>"
       "<Correcao>Informe o CNPJ</Correcao></MensagemRetorno></ListaMensagemRetorno>",
       {"E160", "X202"}},
      {"empty list", "<ListaNfse></ListaNfse>", {"X203"}},
      {"an NFS-e without its data", "<ListaNfse><CompNfse><Nfse/></CompNfse></ListaNfse>", {"X203"}},
      {"a CompNfse without Nfse", "<ListaNfse><CompNfse/></ListaNfse>", {}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Responder(EnvelopeResposta("RecepcionarLoteRpsSincrono", "<EnviarLoteRpsSincronoResposta>" +
                                                                           k.resposta +
                                                                           "</EnviarLoteRpsSincronoResposta>"));
    c.Emitir("7", meLoteSincrono, false);
    const TNFSeEmiteResponse& r = c.WebService().Emite();
    EXPECT_EQ(Codigos(r.Erros()), k.erros);
    // Success is tied to the error list: true exactly when the case expects no codes.
    EXPECT_EQ(r.Sucesso, k.erros.empty());
    EXPECT_EQ(r.Resumos().Count(), 0);
  }
  // The invoice sent is still the single one, so none of the four answers added an empty invoice
  // to the list.
  EXPECT_EQ(c.NotasFiscais().Count(), 1);
  // An error message keeps its text and correction.
  Responder(EnvelopeResposta("RecepcionarLoteRpsSincrono",
                                        "<EnviarLoteRpsSincronoResposta>" + casos[0].resposta +
                                            "</EnviarLoteRpsSincronoResposta>"));
  c.Emitir("7", meLoteSincrono, false);
  EXPECT_EQ(c.WebService().Emite().Erros().Items(0).Descricao, "CNPJ inválido");
  EXPECT_EQ(c.WebService().Emite().Erros().Items(0).Correcao, "Informe o CNPJ");
}

TEST_F(ABRASFv2Provedor, AsynchronousAnswerReadsOnlyTheReceipt) {
  NovaNota();
  // With the follow-up query switched off the send ends at the receipt, and the last recorded
  // request stays the one of RecepcionarLoteRps that the final check expects.
  c.Configuracoes().Geral().ConsultaLoteAposEnvio = false;
  Responder(EnvelopeResposta("RecepcionarLoteRps",
                                        "<EnviarLoteRpsResposta><NumeroLote>8</NumeroLote>"
                                        "<DataRecebimento>2026-03-10T10:00:00</DataRecebimento>"
                                        "<Protocolo>PR-8</Protocolo><ListaNfse>" +
                                            CompNfse("901", "AB12", "15") + "</ListaNfse></EnviarLoteRpsResposta>"));
  c.Emitir("8", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = c.WebService().Emite();
  EXPECT_EQ(r.Erros().Count(), 0);
  EXPECT_EQ(r.Protocolo, "PR-8");
  EXPECT_EQ(r.Data, EncodeDateTime(2026, 3, 10, 10, 0, 0));
  // The answer does carry a complete NFS-e with the matching RPS 15. These checks prove it was
  // left alone: no number in the response, no summary, and the invoice unchanged.
  EXPECT_EQ(r.NumeroNota, "");
  EXPECT_EQ(r.Resumos().Count(), 0);
  EXPECT_EQ(c.NotasFiscais().Items(0)->NFSe().Numero, "");
  EXPECT_EQ(http->Ultima().Header("SOAPAction"), "http://nfse.abrasf.org.br/RecepcionarLoteRps");
}

TEST_F(ABRASFv2Provedor, EmptyAndUnreadableAnswers) {
  NovaNota();
  Responder(EnvelopeResposta("RecepcionarLoteRpsSincrono", "<EnviarLoteRpsSincronoResposta/>"));
  c.Emitir("7", meLoteSincrono, false);
  EXPECT_EQ(Codigos(c.WebService().Emite().Erros()), std::vector<std::string>{"X202"});

  // From here the provider is called directly with a response made by hand. That reaches states
  // before the component's own handling, and the sending mode must be filled in because no Emitir
  // did it. With ArquivoRetorno still empty the result is X201.
  TNFSeEmiteResponse r;
  r.ModoEnvio = meLoteSincrono;
  p->TratarRetornoEmitir(r);
  EXPECT_EQ(Codigos(r.Erros()), std::vector<std::string>{"X201"});
  // Emptied by hand, so the codes that follow belong to the second call alone.
  r.Erros().Clear();
  r.ArquivoRetorno = "<Resposta><sem fim>";
  p->TratarRetornoEmitir(r);
  ASSERT_EQ(Codigos(r.Erros()), std::vector<std::string>{"X999"});
  // Text that does not parse is the answer's fault, not the connection's.
  EXPECT_EQ(r.Erros().Items(0).Descricao.rfind("Resposta ilegível da prefeitura: ", 0), 0u);
}

// ---------------------------------------------------------------------------
// Messages of the answers

TEST_F(ABRASFv2Provedor, MessagesBecomeErrorsAndAlerts) {
  // Each case names the codes expected as errors and those expected as alerts. Together they fix
  // these rules: an item needs a message or a correction to count, a code that contains L000 goes
  // to the alerts, the items of the alert list do too, and namespace prefixes do not matter.
  // XL0001 is an alert without being equal to L000.
  struct Caso {
    std::string nome, xml;
    std::vector<std::string> erros, alertas;
  };
  const std::vector<Caso> casos = {
      {"list", "<R>" + kMensagens + "</R>", {}, {"L000"}},
      {"an L000 variant with a text",
       "<R><ListaMensagemRetorno><MensagemRetorno><Codigo>XL0001</Codigo><Mensagem>aviso</Mensagem>"
       "</MensagemRetorno><MensagemRetorno><Codigo>E1</Codigo><Mensagem>erro</Mensagem></MensagemRetorno>"
       "</ListaMensagemRetorno></R>",
       {"E1"},
       {"XL0001"}},
      {"a correction alone is a text",
       "<R><ListaMensagemRetorno><MensagemRetorno><Codigo>E2</Codigo><Correcao>corrija</Correcao>"
       "</MensagemRetorno></ListaMensagemRetorno></R>",
       {"E2"},
       {}},
      {"a lone message at the root",
       "<R><MensagemRetorno><Codigo>E3</Codigo><Mensagem>x</Mensagem></MensagemRetorno></R>", {"E3"}, {}},
      {"a list that is itself the message",
       "<R><ListaMensagemRetorno><Codigo>E4</Codigo><Mensagem>x</Mensagem></ListaMensagemRetorno></R>",
       {"E4"},
       {}},
      {"lot list and alert list",
       "<R><ListaMensagemRetornoLote><MensagemRetorno><Codigo>E5</Codigo><Mensagem>x</Mensagem>"
       "</MensagemRetorno></ListaMensagemRetornoLote><ListaMensagemAlertaRetorno><MensagemRetorno>"
       "<Codigo>A1</Codigo><Mensagem>atenção</Mensagem></MensagemRetorno><MensagemRetorno><Codigo>A2</Codigo>"
       "</MensagemRetorno></ListaMensagemAlertaRetorno></R>",
       {"E5"},
       {"A1"}},
      {"prefixed elements",
       "<ns2:R xmlns:ns2=\"urn:x\"><ns2:ListaMensagemRetorno><ns2:MensagemRetorno><ns2:Codigo>E6</ns2:Codigo>"
       "<ns2:Mensagem>x</ns2:Mensagem></ns2:MensagemRetorno></ns2:ListaMensagemRetorno></ns2:R>",
       {"E6"},
       {}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    // The document owns the nodes, so it has to live until ProcessarMensagemErros has finished
    // with Root(). No transport is involved: the function is given a parsed element and a fresh
    // response.
    TVexaXmlDocument d;
    d.LoadFromXml(k.xml);
    TNFSeEmiteResponse r;
    p->ProcessarMensagemErros(d.Root(), r);
    EXPECT_EQ(Codigos(r.Erros()), k.erros);
    EXPECT_EQ(Codigos(r.Alertas()), k.alertas);
  }
}

// The lot list's MensagemRetornoLote are read once, whether the list is asked for by
// name or found beside the message list.
TEST_F(ABRASFv2Provedor, LotMessagesAreReadOnce) {
  const std::string xml =
      "<R><ListaMensagemRetornoLote><MensagemRetornoLote><Codigo>E7</Codigo><Mensagem>x</Mensagem>"
      "</MensagemRetornoLote><MensagemRetornoLote><Codigo>E8</Codigo><Mensagem>y</Mensagem></MensagemRetornoLote>"
      "</ListaMensagemRetornoLote></R>";
  // In the second pass the list named in the call is the very list the default search looks into
  // as well. Reading it by both routes would give E7, E8, E7, E8, which the exact comparison
  // refuses.
  for (bool porNome : {false, true}) {
    SCOPED_TRACE(porNome);
    TVexaXmlDocument d;
    d.LoadFromXml(xml);
    TNFSeEmiteResponse r;
    if (porNome)
      p->ProcessarMensagemErros(d.Root(), r, "ListaMensagemRetornoLote", "MensagemRetornoLote");
    else
      p->ProcessarMensagemErros(d.Root(), r);
    EXPECT_EQ(Codigos(r.Erros()), (std::vector<std::string>{"E7", "E8"}));
  }
}

// ---------------------------------------------------------------------------
// Lot query

TEST_F(ABRASFv2Provedor, LotQueryMessageAndChecks) {
  // An empty protocol stops the query with X101.
  c.ConsultarLoteRps("");
  EXPECT_EQ(Codigos(c.WebService().ConsultaLoteRps().Erros()), std::vector<std::string>{"X101"});

  // The lot number 31 is passed but must not show up in the message: it is written after the
  // protocol once UsarNumLoteConsLote is on, as the second half shows.
  c.ConsultarLoteRps("998877", "31");
  EXPECT_EQ(c.WebService().ConsultaLoteRps().ArquivoEnvio,
            "<ConsultarLoteRpsEnvio xmlns=\"" + NS +
                "\"><Prestador><CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj><InscricaoMunicipal>12345"
                "</InscricaoMunicipal></Prestador><Protocolo>998877</Protocolo></ConsultarLoteRpsEnvio>");
  EXPECT_EQ(http->Ultima().Header("SOAPAction"), "http://nfse.abrasf.org.br/ConsultarLoteRps");

  p->ConfigMsgDados().UsarNumLoteConsLote = true;
  // With an empty registration the InscricaoMunicipal element is left out altogether, not written
  // without content.
  c.Configuracoes().Geral().Emitente().InscMun = "";
  c.ConsultarLoteRps("998877", "31");
  EXPECT_EQ(c.WebService().ConsultaLoteRps().ArquivoEnvio,
            "<ConsultarLoteRpsEnvio xmlns=\"" + NS +
                "\"><Prestador><CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj></Prestador>"
                "<Protocolo>998877</Protocolo><NumeroLote>31</NumeroLote></ConsultarLoteRpsEnvio>");
}

TEST_F(ABRASFv2Provedor, LotQueryAnswers) {
  const std::string cancelada =
      "<NfseCancelamento><Confirmacao><Pedido/><DataHora>2026-03-11T08:00:00</DataHora></Confirmacao>"
      "</NfseCancelamento>";
  // situacao is the value expected in the response, which is not always stated in the answer: an
  // answer without it that yields an NFS-e counts as "4", one that yields nothing leaves it empty.
  // SituacaoLoteRps is accepted in place of Situacao, and a situation does not prevent X202 when
  // the list is absent.
  struct Caso {
    std::string nome, resposta, situacao;
    std::vector<std::string> erros;
    int resumos;
  };
  const std::vector<Caso> casos = {
      {"processed", "<Situacao>4</Situacao><ListaNfse>" + CompNfse("901", "AB12", "15") + "</ListaNfse>", "4", {}, 1},
      {"no situation, one NFS-e read", "<ListaNfse>" + CompNfse("901", "AB12", "15") + "</ListaNfse>", "4", {}, 1},
      {"the other situation element", "<SituacaoLoteRps>2</SituacaoLoteRps>", "2", {"X202"}, 0},
      {"no situation, nothing read", "<ListaNfse/>", "", {"X203"}, 0},
      {"unreadable NFS-e", "<ListaNfse><CompNfse/></ListaNfse>", "", {"X203"}, 0},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Responder(EnvelopeResposta("ConsultarLoteRps", "<ConsultarLoteRpsResposta>" + k.resposta +
                                                                  "</ConsultarLoteRpsResposta>"));
    c.ConsultarLoteRps("998877");
    const TNFSeConsultaLoteRpsResponse& r = c.WebService().ConsultaLoteRps();
    EXPECT_EQ(Codigos(r.Erros()), k.erros);
    EXPECT_EQ(r.Situacao, k.situacao);
    EXPECT_EQ(r.Resumos().Count(), k.resumos);
  }

  // An answer that cannot be parsed keeps the provisional situation.
  Responder(EnvelopeResposta("ConsultarLoteRps", "<ConsultarLoteRpsResposta>x</ConsultarLoteRpsResposta>"));
  TNFSeConsultaLoteRpsResponse quebrada;
  // Handed straight to the provider. The "3" expected below is in place before the text is parsed,
  // so a parse failure leaves it there beside X999.
  quebrada.ArquivoRetorno = "<a><b>";
  p->TratarRetornoConsultaLoteRps(quebrada);
  EXPECT_EQ(quebrada.Situacao, "3");
  EXPECT_EQ(Codigos(quebrada.Erros()), std::vector<std::string>{"X999"});

  // A cancelled NFS-e in the list: its mark and its summary.
  c.NotasFiscais().Clear();
  Responder(EnvelopeResposta("ConsultarLoteRps", "<ConsultarLoteRpsResposta><ListaNfse>" +
                                                                CompNfse("905", "ZZ99", "", cancelada) +
                                                                "</ListaNfse></ConsultarLoteRpsResposta>"));
  c.ConsultarLoteRps("998877");
  const TNFSeConsultaLoteRpsResponse& r = c.WebService().ConsultaLoteRps();
  EXPECT_EQ(r.Erros().Count(), 0);
  // Taken from DataHora of the cancellation group. The summary checked below keeps 10 March, the
  // NFS-e's own date, so the two dates must not be mixed up.
  EXPECT_EQ(r.DataCanc, EncodeDateTime(2026, 3, 11, 8, 0, 0));
  EXPECT_TRUE(r.SucessoCanc);
  EXPECT_EQ(r.DescSituacao, "Nota Cancelada");
  EXPECT_EQ(r.NumeroNota, "905");
  ASSERT_EQ(r.Resumos().Count(), 1);
  EXPECT_EQ(r.Resumos().Items(0).CodigoVerificacao, "ZZ99");
  EXPECT_EQ(r.Resumos().Items(0).Data, EncodeDateTime(2026, 3, 10, 9, 31, 0));
  ASSERT_EQ(c.NotasFiscais().Count(), 1);
  EXPECT_EQ(c.NotasFiscais().Items(0)->NFSe().Numero, "905");
}

// The layout's RPS numbers have up to 15 digits: a lot query's NFS-e of RPS
// 123456789012345 (and of 2147483648, one past the 32-bit range) lands in the invoice
// sent from it, not in a second invoice.
TEST_F(ABRASFv2Provedor, LotQueryNFSeOfAFifteenDigitRpsLandsInItsInvoice) {
  // 2147483648 is 2 to the power of 31, the first value a signed 32-bit integer cannot hold, and
  // the 15-digit number lies far beyond it. A comparison through such an integer would miss the
  // invoice and add a second one.
  for (const std::string rps : {"123456789012345", "2147483648"}) {
    SCOPED_TRACE(rps);
    c.NotasFiscais().Clear();
    TNotaFiscal& enviada = NovaNota(rps);
    Responder(EnvelopeResposta("ConsultarLoteRps", "<ConsultarLoteRpsResposta><Situacao>4</Situacao><ListaNfse>" +
                                                       CompNfse("901", "AB12", rps) +
                                                       "</ListaNfse></ConsultarLoteRpsResposta>"));
    c.ConsultarLoteRps("998877");
    const TNFSeConsultaLoteRpsResponse& r = c.WebService().ConsultaLoteRps();
    EXPECT_EQ(Codigos(r.Erros()), std::vector<std::string>{});
    EXPECT_EQ(r.NumeroRps, rps);
    ASSERT_EQ(c.NotasFiscais().Count(), 1);
    // Compares addresses, not contents: the NFS-e must have been read into the same object that
    // was sent, so a reference the caller holds sees the result.
    EXPECT_EQ(c.NotasFiscais().Items(0), &enviada);
    EXPECT_EQ(enviada.NFSe().Numero, "901");
    EXPECT_EQ(enviada.NFSe().IdentificacaoRps.Numero, rps);
  }
}

// ---------------------------------------------------------------------------
// Query by RPS

TEST_F(ABRASFv2Provedor, RpsQueryMessageAndAnswer) {
  // An empty RPS number is refused with X102, even though series and type are given.
  c.ConsultarNFSePorRps("", "A", "1");
  EXPECT_EQ(Codigos(c.WebService().ConsultaNFSeporRps().Erros()), std::vector<std::string>{"X102"});

  TNotaFiscal& n = NovaNota("15");
  Responder(EnvelopeResposta("ConsultarNfsePorRps",
                                        "<ConsultarNfseRpsResposta>" + CompNfse("901", "AB12", "15") +
                                            "</ConsultarNfseRpsResposta>"));
  c.ConsultarNFSePorRps("15", "A", "1");
  const TNFSeConsultaNFSeporRpsResponse& r = c.WebService().ConsultaNFSeporRps();
  EXPECT_EQ(r.ArquivoEnvio, "<ConsultarNfseRpsEnvio xmlns=\"" + NS +
                                "\"><IdentificacaoRps><Numero>15</Numero><Serie>A</Serie><Tipo>1</Tipo>"
                                "</IdentificacaoRps><Prestador><CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj>"
                                "<InscricaoMunicipal>12345</InscricaoMunicipal></Prestador>"
                                "</ConsultarNfseRpsEnvio>");
  ASSERT_EQ(r.Erros().Count(), 0) << r.Erros().Items(0).Descricao;
  EXPECT_EQ(r.NumeroNota, "901");
  EXPECT_EQ(r.CodigoVerificacao, "AB12");
  // This query reports its NFS-e in the response's own fields and adds no summary, unlike the lot
  // and range queries.
  EXPECT_EQ(r.Resumos().Count(), 0);
  ASSERT_EQ(c.NotasFiscais().Count(), 1);
  EXPECT_EQ(n.NFSe().Numero, "901");

  // Inside "ListaNfse", and without any NFS-e.
  Responder(EnvelopeResposta("ConsultarNfsePorRps", "<ConsultarNfseRpsResposta><ListaNfse>" +
                                                                   CompNfse("902", "CD34") +
                                                                   "</ListaNfse></ConsultarNfseRpsResposta>"));
  // The NFS-e in this answer has no RPS identification and its number is not held by any invoice,
  // so it goes into a new one and the count rises to 2.
  c.ConsultarNFSePorRps("16", "A", "1");
  EXPECT_EQ(c.WebService().ConsultaNFSeporRps().NumeroNota, "902");
  EXPECT_EQ(c.NotasFiscais().Count(), 2);
  Responder(EnvelopeResposta("ConsultarNfsePorRps", "<ConsultarNfseRpsResposta/>"));
  c.ConsultarNFSePorRps("16", "A", "1");
  // An answer without an NFS-e is X203 here, where the synchronous lot and the range query report
  // X202 for an answer without a list.
  EXPECT_EQ(Codigos(c.WebService().ConsultaNFSeporRps().Erros()), std::vector<std::string>{"X203"});
}

// ---------------------------------------------------------------------------
// NFS-e queries

TEST_F(ABRASFv2Provedor, RangeQueryMessages) {
  const std::string Prestador =
      "<Prestador><CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj><InscricaoMunicipal>12345</InscricaoMunicipal>"
      "</Prestador>";
  // Builds the whole message around the part that varies, so each check below fixes the issuer
  // group, the order of the elements and the page as well as the range.
  auto Esperada = [&](const std::string& faixa, int pagina) {
    return "<ConsultarNfseFaixaEnvio xmlns=\"" + NS + "\">" + Prestador + "<Faixa>" + faixa + "</Faixa><Pagina>" +
           std::to_string(pagina) + "</Pagina></ConsultarNfseFaixaEnvio>";
  };
  // Bound once, before the first query. The component reuses the same object, so r shows the state
  // after whichever query ran last.
  const TNFSeConsultaNFSeResponse& r = c.WebService().ConsultaNFSe();
  c.ConsultarNFSePorFaixa("10", "20", 2);
  EXPECT_EQ(r.ArquivoEnvio, Esperada("<NumeroNfseInicial>10</NumeroNfseInicial><NumeroNfseFinal>20</NumeroNfseFinal>", 2));
  EXPECT_EQ(http->Ultima().Header("SOAPAction"), "http://nfse.abrasf.org.br/ConsultarNfsePorFaixa");

  // One number: only the initial one, unless the provider asks for both.
  c.ConsultarNFSePorNumero("30");
  EXPECT_EQ(r.ArquivoEnvio, Esperada("<NumeroNfseInicial>30</NumeroNfseInicial>", 1));
  EXPECT_EQ(r.Metodo, tmConsultarNFSePorFaixa);
  // With the flag on, a range whose two ends are the same number, 30 and 30, is written with both
  // elements.
  p->ConfigGeral().ConsultaPorFaixaPreencherNumNfseFinal = true;
  c.ConsultarNFSePorFaixa("30", "30");
  EXPECT_EQ(r.ArquivoEnvio, Esperada("<NumeroNfseInicial>30</NumeroNfseInicial><NumeroNfseFinal>30</NumeroNfseFinal>", 1));

  // A period sends the range message, without the dates.
  c.ConsultarNFSePorPeriodo(EncodeDate(2026, 3, 1), EncodeDate(2026, 3, 31), 3);
  EXPECT_EQ(r.ArquivoEnvio, Esperada("<NumeroNfseInicial></NumeroNfseInicial><NumeroNfseFinal></NumeroNfseFinal>", 3));
  EXPECT_EQ(http->Ultima().Header("SOAPAction"), "http://nfse.abrasf.org.br/ConsultarNfsePorFaixa");

  // A kind the layout does not serve.
  c.ConsultarNFSePorChave("35260311222333000181");
  // Refused with X001, because a query by key has no service in this layout.
  EXPECT_EQ(Codigos(r.Erros()), std::vector<std::string>{"X001"});
}

TEST_F(ABRASFv2Provedor, ServicesQueriesMessages) {
  TInfConsultaNFSe inf;
  inf.tpConsulta = tcServicoPrestado;
  inf.tpPeriodo = tpCompetencia;
  // The letter and the hyphen are dropped on the way: the message states NumeroNfse as 77.
  inf.NumeroIniNFSe = "N-77";
  inf.DataInicial = EncodeDate(2026, 3, 1);
  inf.DataFinal = EncodeDate(2026, 3, 31);
  inf.CNPJTomador = "123.456.789-09";
  inf.IMTomador = "998877";
  inf.CNPJInter = "11.444.777/0001-61";
  inf.Pagina = 2;
  c.ConsultarNFSeGenerico(inf);
  const TNFSeConsultaNFSeResponse& r = c.WebService().ConsultaNFSe();
  const std::string Emitente =
      "<CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj><InscricaoMunicipal>12345</InscricaoMunicipal>";
  // The expected middle part follows the layout's order: number, period, taker, intermediary. The
  // period's element name follows tpPeriodo, and the intermediary has no InscricaoMunicipal
  // because none was given.
  const std::string Corpo =
      "<NumeroNfse>77</NumeroNfse><PeriodoCompetencia><DataInicial>2026-03-01</DataInicial>"
      "<DataFinal>2026-03-31</DataFinal></PeriodoCompetencia><Tomador><CpfCnpj><Cpf>12345678909</Cpf></CpfCnpj>"
      "<InscricaoMunicipal>998877</InscricaoMunicipal></Tomador><Intermediario><CpfCnpj><Cnpj>11444777000161"
      "</Cnpj></CpfCnpj></Intermediario>";
  EXPECT_EQ(r.ArquivoEnvio, "<ConsultarNfseServicoPrestadoEnvio xmlns=\"" + NS + "\"><Prestador>" + Emitente +
                                "</Prestador>" + Corpo + "<Pagina>2</Pagina></ConsultarNfseServicoPrestadoEnvio>");
  EXPECT_EQ(http->Ultima().Header("SOAPAction"), "http://nfse.abrasf.org.br/ConsultarNfseServicoPrestado");

  // The same request object is reused, so fields not wanted any more have to be emptied. IMTomador
  // still holds 998877, yet no Tomador group appears once CNPJTomador is empty: the document
  // decides whether the group is written.
  inf.tpConsulta = tcServicoTomado;
  inf.tpPeriodo = tpEmissao;
  inf.NumeroIniNFSe = "";
  inf.CNPJPrestador = "11.444.777/0001-61";
  inf.IMPrestador = "555";
  inf.CNPJTomador = "";
  inf.CNPJInter = "";
  c.ConsultarNFSeGenerico(inf);
  // For services taken the issuer is the one who asks and goes into Consulente, while Prestador
  // now names the other company. Page 2 is carried over from the first query.
  EXPECT_EQ(r.ArquivoEnvio, "<ConsultarNfseServicoTomadoEnvio xmlns=\"" + NS + "\"><Consulente>" + Emitente +
                                "</Consulente><PeriodoEmissao><DataInicial>2026-03-01</DataInicial>"
                                "<DataFinal>2026-03-31</DataFinal></PeriodoEmissao><Prestador><CpfCnpj><Cnpj>"
                                "11444777000161</Cnpj></CpfCnpj><InscricaoMunicipal>555</InscricaoMunicipal>"
                                "</Prestador><Pagina>2</Pagina></ConsultarNfseServicoTomadoEnvio>");
  EXPECT_EQ(r.Metodo, tmConsultarNFSeServicoTomado);
}

TEST_F(ABRASFv2Provedor, PagedAnswersHoldExactlyThePage) {
  const std::string substituida =
      "<NfseSubstituicao><SubstituicaoNfse><NfseSubstituidora>950</NfseSubstituidora></SubstituicaoNfse>"
      "</NfseSubstituicao>";
  // numeros lists the NFS-e numbers the collection must hold afterwards, in order. The table
  // covers how far reading goes: a first CompNfse without Nfse ends the range silently, so 901
  // after it is not read, while the services-taken answer is accepted with its CompNfse directly
  // under the root.
  struct Caso {
    std::string nome, operacao, resposta;
    TtpConsulta kind;
    std::vector<std::string> erros;
    std::vector<std::string> numeros;
  };
  const std::vector<Caso> casos = {
      {"range", "ConsultarNfsePorFaixa",
       "<ConsultarNfseFaixaResposta><ListaNfse>" + CompNfse("901", "A", "15") + CompNfse("902", "B", "", substituida) +
           "</ListaNfse></ConsultarNfseFaixaResposta>",
       tcPorFaixa, {}, {"901", "902"}},
      {"range without list", "ConsultarNfsePorFaixa", "<ConsultarNfseFaixaResposta/>", tcPorFaixa, {"X202"}, {}},
      {"first without Nfse", "ConsultarNfsePorFaixa",
       "<ConsultarNfseFaixaResposta><ListaNfse><CompNfse/>" + CompNfse("901", "A") +
           "</ListaNfse></ConsultarNfseFaixaResposta>",
       tcPorFaixa, {}, {}},
      {"Nfse without InfNfse", "ConsultarNfsePorFaixa",
       "<ConsultarNfseFaixaResposta><ListaNfse><CompNfse><Nfse/></CompNfse></ListaNfse></ConsultarNfseFaixaResposta>",
       tcPorFaixa, {"X203"}, {}},
      {"services rendered without list", "ConsultarNfseServicoPrestado", "<ConsultarNfseServicoPrestadoResposta/>",
       tcServicoPrestado, {"X202"}, {}},
      {"services taken without list", "ConsultarNfseServicoTomado",
       "<ConsultarNfseServicoTomadoResposta>" + CompNfse("903", "C") + "</ConsultarNfseServicoTomadoResposta>",
       tcServicoTomado, {}, {"903"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    // A paged query replaces the collection. If this invoice survived, its empty NFS-e number
    // would appear as an extra entry in numeros and fail the comparison.
    NovaNota("99");  // never part of the page
    Responder(EnvelopeResposta(k.operacao, k.resposta));
    TInfConsultaNFSe inf;
    inf.tpConsulta = k.kind;
    inf.NumeroIniNFSe = "1";
    inf.NumeroFinNFSe = "999";
    inf.CNPJPrestador = "11444777000161";
    c.ConsultarNFSeGenerico(inf);
    const TNFSeConsultaNFSeResponse& r = c.WebService().ConsultaNFSe();
    EXPECT_EQ(Codigos(r.Erros()), k.erros);
    std::vector<std::string> numeros;
    for (int i = 0; i < c.NotasFiscais().Count(); ++i) numeros.push_back(c.NotasFiscais().Items(i)->NFSe().Numero);
    EXPECT_EQ(numeros, k.numeros);
    // One summary per NFS-e on the page, so the two lists have to agree in size.
    EXPECT_EQ(r.Resumos().Count(), static_cast<int>(k.numeros.size()));
  }
  // The substitution mark of the range's second NFS-e.
  Responder(EnvelopeResposta(casos[0].operacao, casos[0].resposta));
  c.ConsultarNFSePorFaixa("1", "999");
  EXPECT_EQ(c.WebService().ConsultaNFSe().NumNotaSubstituidora, "950");
  EXPECT_EQ(c.WebService().ConsultaNFSe().DescSituacao, "Nota Substituida");
}

// An amount stated in a text that is no number reads as 0 with an alert that names the
// element and, on a page of several NFS-e, the NFS-e it belongs to (its number as the
// page states it); the other NFS-e of the page read without one.
TEST_F(ABRASFv2Provedor, AnUnreadableAmountOfAPageNamesItsNFSe) {
  for (const std::string ilegivel : {"901", "902"}) {
    SCOPED_TRACE(ilegivel);
    c.NotasFiscais().Clear();
    std::string lista = CompNfse("901", "AB12") + CompNfse("902", "CD34");
    const std::string de = "<ValorIss>1.60<";
    // The inner search finds the chosen NFS-e by its number and the outer one takes the first tax
    // element after it, so the other NFS-e stays untouched. The new text, 1,6O, ends in the letter
    // O and therefore states no number.
    lista.replace(lista.find(de, lista.find("<Numero>" + ilegivel + "</Numero>")), de.size(), "<ValorIss>1,6O<");
    const TNFSeConsultaNFSeResponse& r = ConsultarFaixa(lista);
    EXPECT_EQ(Codigos(r.Erros()), std::vector<std::string>{});
    EXPECT_EQ(Descricoes(r.Alertas()), std::vector<std::string>{"Valor ilegível em ValoresNfse/ValorIss da NFS-e " +
                                                                ilegivel + ": \"1,6O\" (lido como 0)"});
    ASSERT_EQ(c.NotasFiscais().Count(), 2);
    for (int i = 0; i < 2; ++i) {
      const TNFSe& n = c.NotasFiscais().Items(i)->NFSe();
      // The altered NFS-e reads 0 and the other keeps 1.60, which shows that the failure does not
      // spread over the page.
      EXPECT_EQ(n.ValoresNfse.ValorIss, n.Numero == ilegivel ? 0 : 1.6) << n.Numero;
    }
  }
}

// Where the reader takes an amount that states no number from another element, another
// fact (ValoresNfse's base and tax, the municipality's, from the service group's, the RPS's
// declaration; the amount of services from the net amount, which a withholding makes
// smaller), the alert says the text and what the invoice holds in its place, and where.
// Where no other element states it, the alert says it read as 0.
TEST_F(ABRASFv2Provedor, AnUnreadableAmountTakenFromAnotherElementIsTold) {
  // NFS-e 901 with the texts De changed into Para and the elements Servico put into its
  // service group; the amount read, and the one expected.
  struct Caso {
    // trocas pairs a text of the sample NFS-e with its replacement, servico is added to the
    // service group, and valor picks the field that is compared with esperado.
    const char* nome;
    std::vector<std::pair<std::string, std::string>> trocas;
    std::string servico;
    std::vector<std::string> alertas;
    std::function<double(const TNFSe&)> valor;
    double esperado;
  };
  // The beginning shared by the two alerts about the amount of services; each case adds the
  // rejected text and its source.
  const std::string servicos = "Valor ilegível em Valores/ValorServicos da NFS-e 901: ";
  // The first case works with 80.00 less a withholding of 1.60, so the net amount is 78.40 and
  // that is what the invoice holds. The literal is split after the hexadecimal escape because the
  // following 0 would otherwise be read as one more hexadecimal digit. An empty element counts as
  // unreadable, whereas a stated 0.00 is a value: it stays 0 and raises no alert.
  const std::vector<Caso> casos = {
      {"services amount with a withholding, from the net amount",
       {{"<ValorServicos>80.00<", "<ValorServicos>8\xC3\xBF" "0.00<"},
        {"<ValorLiquidoNfse>80.00<", "<ValorLiquidoNfse>78.40<"}},
       "<ValorIr>1.60</ValorIr>",
       {servicos + "\"8\xC3\xBF" "0.00\" (tomado de ValoresNfse/ValorLiquidoNfse: 78,40)"},
       [](const TNFSe& n) { return n.Servico.Valores.ValorServicos; }, 78.4},
      {"services amount from a net amount equal to it", {{"<ValorServicos>80.00<", "<ValorServicos>8O.00<"}}, "",
       {servicos + "\"8O.00\" (tomado de ValoresNfse/ValorLiquidoNfse: 80,00)"},
       [](const TNFSe& n) { return n.Servico.Valores.ValorServicos; }, 80},
      {"base from the service group", {{"<BaseCalculo>80.00<", "<BaseCalculo>8O.00<"}},
       "<BaseCalculo>80.00</BaseCalculo>",
       {"Valor ilegível em ValoresNfse/BaseCalculo da NFS-e 901: \"8O.00\" (tomado de Valores/BaseCalculo: 80,00)"},
       [](const TNFSe& n) { return n.ValoresNfse.BaseCalculo; }, 80},
      {"tax from the service group", {{"<ValorIss>1.60<", "<ValorIss>1,6O<"}}, "<ValorIss>1.60</ValorIss>",
       {"Valor ilegível em ValoresNfse/ValorIss da NFS-e 901: \"1,6O\" (tomado de Valores/ValorIss: 1,60)"},
       [](const TNFSe& n) { return n.ValoresNfse.ValorIss; }, 1.6},
      {"tax left empty, from the service group", {{"<ValorIss>1.60<", "<ValorIss><"}}, "<ValorIss>1.60</ValorIss>",
       {"Valor ilegível em ValoresNfse/ValorIss da NFS-e 901: \"\" (tomado de Valores/ValorIss: 1,60)"},
       [](const TNFSe& n) { return n.ValoresNfse.ValorIss; }, 1.6},
      {"tax stated as 0, the service group's not taken", {{"<ValorIss>1.60<", "<ValorIss>0.00<"}},
       "<ValorIss>1.60</ValorIss>", {}, [](const TNFSe& n) { return n.ValoresNfse.ValorIss; }, 0},
      {"tax stated nowhere else", {{"<ValorIss>1.60<", "<ValorIss>1,6O<"}}, "",
       {"Valor ilegível em ValoresNfse/ValorIss da NFS-e 901: \"1,6O\" (lido como 0)"},
       [](const TNFSe& n) { return n.ValoresNfse.ValorIss; }, 0},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    c.NotasFiscais().Clear();
    std::string comp = CompNfse("901", "AB12");
    // Replaces the first occurrence of each text. If the sample no longer contained it, find would
    // return npos and replace would throw, so a case cannot pass without its change having been
    // made.
    for (const auto& [de, para] : k.trocas) comp.replace(comp.find(de), de.size(), para);
    // Done after the replacements, so they cannot hit the elements added here. The closing bracket
    // in the search text keeps it from matching the end of ValoresNfse.
    comp.insert(comp.find("</Valores>"), k.servico);
    const TNFSeConsultaNFSeResponse& r = ConsultarFaixa(comp);
    EXPECT_EQ(Codigos(r.Erros()), std::vector<std::string>{});
    EXPECT_EQ(Descricoes(r.Alertas()), k.alertas);
    ASSERT_EQ(c.NotasFiscais().Count(), 1);
    // Compared with a small tolerance, since 78.4 and 1.6 have no exact binary form.
    EXPECT_DOUBLE_EQ(k.valor(c.NotasFiscais().Items(0)->NFSe()), k.esperado);
  }
}

// Each NFS-e of an answer is read from the element of the parsed answer; the invoice
// is the one its kept text gives when read as a document of its own, whatever the
// answer's prefixes, escapes or marks. An element whose parse kept part of it closed
// is read from its text.
TEST_F(ABRASFv2Provedor, NFSeOfAnAnswerReadAsItsTextReads) {
  const std::string cancelada =
      "<NfseCancelamento><Confirmacao><Pedido><InfPedidoCancelamento><CodigoCancelamento>2</CodigoCancelamento>"
      "</InfPedidoCancelamento></Pedido><DataHora>2026-03-11T08:00:00</DataHora></Confirmacao></NfseCancelamento>";
  std::string prefixada = CompNfse("903", "EF56", "17");
  // The prefix is added in two steps: the first also turns </Numero> into <n:/Numero>, and the
  // next one moves the slash back in front to give </n:Numero>.
  prefixada = FastStringReplace(prefixada, "<", "<n:", rfReplaceAll);
  prefixada = FastStringReplace(prefixada, "<n:/", "</n:", rfReplaceAll);
  // The escapes are of three kinds: an ampersand, angle brackets and a numeric reference. They are
  // read once, so the invoice holds real characters, with &#231; becoming the two UTF-8 bytes
  // expected below.
  prefixada = FastStringReplace(prefixada, "Corte de cabelo", "Corte &amp; escova &lt;especial&gt; &#231;", rfReplaceAll);
  Responder(EnvelopeResposta(
      "ConsultarNfsePorFaixa",
      "<ConsultarNfseFaixaResposta xmlns=\"" + NS + "\" xmlns:n=\"" + NS + "\"><ListaNfse>" +
          CompNfse("901", "AB12", "15", cancelada) + CompNfse("902", "CD34") + prefixada +
          "</ListaNfse></ConsultarNfseFaixaResposta>"));
  c.ConsultarNFSePorFaixa("1", "999");
  ASSERT_EQ(c.WebService().ConsultaNFSe().Erros().Count(), 0) << c.WebService().ConsultaNFSe().Erros().Items(0).Descricao;
  TNotasFiscais& notas = c.NotasFiscais();
  ASSERT_EQ(notas.Count(), 3);
  EXPECT_EQ(notas.Items(2)->NFSe().Servico.Discriminacao, "Corte & escova <especial> \xC3\xA7");
  EXPECT_EQ(notas.Items(0)->NFSe().NfseCancelamento.DataHora, EncodeDateTime(2026, 3, 11, 8, 0, 0));

  // The same invoice read from the kept text, and from the element of a parse that kept
  // the InfNfse closed.
  // The RPS INI form with the NFS-e's own data beside it.
  auto Ini = [&](TNFSe& n) {
    // Joins the INI form with number, verification code, dates, link, net amount and state, so two
    // invoices can be compared as one string and a difference in any of these shows.
    return p->GerarIni(n) + "|" + n.Numero + "|" + n.CodigoVerificacao + "|" + std::to_string(n.DataEmissao) + "|" +
           std::to_string(n.NfseCancelamento.DataHora) + "|" + n.Link + "|" + std::to_string(n.ValoresNfse.ValorLiquidoNfse) +
           "|" + n.OrgaoGerador.Uf;
  };
  for (int i = 0; i < notas.Count(); ++i) {
    SCOPED_TRACE(i);
    TNotaFiscal& lida = *notas.Items(i);
    // A copy, used as the source for both rereadings below, so all three invoices come from the
    // same text.
    const std::string texto = lida.XmlNfseArmazenado();
    TNFSe doTexto;
    // Starts with the other kind on purpose, so the check for txmlNFSe proves that the reading set
    // it.
    TtpXML tipo = txmlRPS;
    std::string tratado;
    p->LerXML(texto, doTexto, tipo, tratado);
    EXPECT_EQ(tipo, txmlNFSe);
    EXPECT_EQ(tratado, texto);
    EXPECT_EQ(Ini(lida.NFSe()), Ini(doTexto));

    TVexaXmlDocument fechado;
    // Parses the kept text again but leaves InfNfse closed, the situation in which the reader has
    // to go back to the text for the content.
    fechado.LoadFromXml(texto, TVexaXmlPoda{0, {"InfNfse"}});
    // Makes sure the parse really left something closed; otherwise the comparison after it would
    // only repeat the ordinary reading.
    ASSERT_TRUE(fechado.Root()->TemPodado());
    TNFSe doFechado;
    // Takes the text and the parsed element together: the element alone lacks the closed part.
    // fechado has to stay alive during the call because it owns that element.
    p->LerXMLDoNo(texto, *fechado.Root(), doFechado, tipo, tratado);
    EXPECT_EQ(Ini(doFechado), Ini(doTexto));
  }
}

// A large answer is read with each CompNfse kept closed until it is read; a small one is
// built whole. Either way every NFS-e reads, and is kept, the same: each keeps its part
// of the answer as received (the answer itself, shared, not a copy of the part) and
// gives it back byte for byte, as a text, written to a stream or with its declaration;
// so does the answer element the response keeps.
TEST_F(ABRASFv2Provedor, LargeAndSmallAnswersReadTheSame) {
  const std::string cancelada =
      "<NfseCancelamento><Confirmacao><DataHora>2026-03-11T08:00:00</DataHora></Confirmacao></NfseCancelamento>";
  std::string prefixada = CompNfse("903", "EF56", "17");
  prefixada = FastStringReplace(prefixada, "<", "<n:", rfReplaceAll);
  prefixada = FastStringReplace(prefixada, "<n:/", "</n:", rfReplaceAll);
  prefixada = FastStringReplace(prefixada, "Corte de cabelo", "Corte &amp; escova &lt;especial&gt;", rfReplaceAll);
  const std::string tres = CompNfse("901", "AB12", "15", cancelada) + CompNfse("902", "CD34") + prefixada;
  auto Resposta = [&](const std::string& Lista) {
    return EnvelopeResposta("ConsultarNfsePorFaixa", "<ConsultarNfseFaixaResposta xmlns=\"" + NS + "\" xmlns:n=\"" +
                                                         NS + "\"><ListaNfse>" + Lista +
                                                         "</ListaNfse></ConsultarNfseFaixaResposta>");
  };
  // Number, data in the RPS INI form, cancellation and the text kept of each NFS-e read.
  auto Ler = [&](const std::string& Texto) {
    Responder(Texto);
    c.ConsultarNFSePorFaixa("1", "999");
    const TNFSeConsultaNFSeResponse& r = c.WebService().ConsultaNFSe();
    EXPECT_EQ(r.Erros().Count(), 0) << (r.Erros().Count() ? r.Erros().Items(0).Descricao : "");
    // The answer is shared between the response and the NFS-e read from it, so with 3 NFS-e there
    // must be at least 4 owners. A private copy in each invoice would leave the count lower.
    EXPECT_GT(r.EnvelopeRetorno.Compartilhado().use_count(), c.NotasFiscais().Count());
    // The answer element is held as its part of the answer, not as a second text of it;
    // read as a text, it is the element as received.
    EXPECT_NE(r.ArquivoRetorno.Trecho(), nullptr);
    // An independent, complete parse of the same answer supplies the expected element. The path
    // runs from the envelope through Body and the operation element to the answer itself.
    TVexaXmlDocument recebida;
    recebida.LoadFromXml(Texto);
    const TVexaXmlNode* elemento = recebida.Root()->Childrens().FindAnyNs("Body")->Childrens()[0]->Childrens()[0];
    EXPECT_EQ(r.ArquivoRetorno.Texto(), elemento->XmlComoDocumento());
    // Has to come after Texto(): reading the element as a text ends its state as a part of the
    // answer, which is why the first check on Trecho stands before that call and expects the
    // opposite.
    EXPECT_EQ(r.ArquivoRetorno.Trecho(), nullptr);
    std::vector<std::string> lidas;
    for (int i = 0; i < c.NotasFiscais().Count(); ++i) {
      TNotaFiscal& n = *c.NotasFiscais().Items(i);
      EXPECT_TRUE(n.TemXmlNfse());
      std::ostringstream escrito;
      // The stream and the text with declaration are produced before XmlNfseArmazenado is called,
      // so neither result can depend on that call having been made.
      n.GravarStream(escrito);
      const std::string comDeclaracao = n.GetXmlNfse();
      const std::string& guardado = n.XmlNfseArmazenado();
      EXPECT_EQ(escrito.str(), guardado);
      EXPECT_EQ(comDeclaracao, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + guardado);
      EXPECT_EQ(guardado.find("<?xml"), std::string::npos);
      lidas.push_back(n.NFSe().Numero + "|" + p->GerarIni(n.NFSe()) + "|" +
                      std::to_string(n.NFSe().NfseCancelamento.DataHora) + "|" + guardado);
    }
    return lidas;
  };
  // The answer with three NFS-e gives the reference result for the small form.
  const std::vector<std::string> pequena = Ler(Resposta(tres));
  ASSERT_EQ(pequena.size(), 3u);

  // The same three NFS-e open the large answer, and others numbered from 1001 are added until the
  // list alone is longer than kRespostaLidaInteira. Deriving the size from the constant keeps this
  // test on the large side if the limit changes.
  std::string muitas = tres;
  int numero = 1000;
  while (muitas.size() <= kRespostaLidaInteira) muitas += CompNfse(std::to_string(++numero), "ZZ99");
  const std::vector<std::string> grande = Ler(Resposta(muitas));
  // numero minus 1000 is the number of NFS-e added, so the expected total is that plus the first
  // three. If 1040 were the last number, 43 would be expected.
  ASSERT_EQ(grande.size(), 3u + static_cast<size_t>(numero - 1000));
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(grande[i], pequena[i]) << i;
  // Five characters are the four digits of the number and the separator that Ler puts after it,
  // which holds while the added numbers stay below 10000. It shows that the last NFS-e was read
  // and in its place.
  EXPECT_EQ(grande.back().substr(0, 5), std::to_string(numero) + "|");
  EXPECT_NE(grande[2].find("Corte & escova <especial>"), std::string::npos);
}

// The client's kept parse of an answer that keeps elements closed serves only a reading
// that opens those elements itself; any other reading gets the answer built whole.
TEST(ABRASFLeitura, KeptParseWithClosedElementsOnlyForTheReadingThatOpensThem) {
  // Needs neither component nor transport, so it is a plain test: the response and its kept parse
  // are put together by hand.
  TNFSeConsultaNFSeResponse r;
  r.ArquivoRetorno = "<Resp><ListaNfse><CompNfse><Numero>1</Numero></CompNfse></ListaNfse></Resp>";
  auto analisada = std::make_shared<TRespostaAnalisada>();
  analisada->Documento = std::make_unique<TVexaXmlDocument>();
  // Parsed from the same text the response holds, with CompNfse left closed. Elemento then points
  // into this document and is valid only while analisada keeps it.
  analisada->Documento->LoadFromXml(r.ArquivoRetorno, TVexaXmlPoda{0, {"CompNfse"}});
  analisada->Elemento = analisada->Documento->Root();
  // Has to name the elements left closed in the parse above, since this list is what a reading's
  // own list is compared with.
  analisada->Fechados = {"CompNfse"};
  r.RespostaAnalisada = analisada;
  struct Caso {
    std::vector<std::string> Fechados;
    bool UsaAnalise;
  };
  // The kept parse may serve when the reading says it opens CompNfse itself. With no list, or with
  // one naming just Nfse, the reader would meet a closed element it does not expect, so a whole
  // document is built for it.
  for (const Caso& k : {Caso{{}, false}, Caso{{"Nfse"}, false}, Caso{{"CompNfse"}, true}}) {
    SCOPED_TRACE(k.Fechados.size());
    const TVexaXmlNode* lido = nullptr;
    std::string numero;
    abrasf::LerResposta(r, k.Fechados, [&](TVexaXmlNode* Root) {
      // The address is stored for the comparison after the call and is not dereferenced there,
      // because a document built for this reading need not outlive it.
      lido = Root;
      TVexaXmlDocument parte;
      // Aberto is given parte as the place for an opened element, so parte must live until LerStr
      // has read from the result. The number comes out as 1 whether the element was closed or
      // already whole.
      numero = LerStr(abrasf::Aberto(Filho(Filho(Root, "ListaNfse"), "CompNfse"), parte), "Numero");
    });
    EXPECT_EQ(r.Erros().Count(), 0);
    EXPECT_EQ(lido == analisada->Elemento, k.UsaAnalise);
    EXPECT_EQ(numero, "1");
  }
}

// ---------------------------------------------------------------------------
// Operations the layout does not offer

TEST_F(ABRASFv2Provedor, OperationsNotOfferedStopWithTheirName) {
  struct Caso {
    std::string nome;
    std::function<void()> op;
  };
  // Two of the entries go straight to the provider, the others through the component. The service
  // name differs while the rest of the sentence is the same, so the name alone identifies the
  // case.
  const std::vector<Caso> casos = {
      {"Consultar Situação", [&] { c.ConsultarSituacao("1"); }},
      {"Consultar Link NFSe", [&] { p->ConsultaLinkNFSe(); }},
      {"Gerar Token", [&] { c.GerarToken(); }},
      {"Enviar Evento", [&] { p->EnviarEvento(); }},
      {"Consultar Evento", [&] { c.ConsultarEvento("x"); }},
      {"Consultar DFe", [&] { c.ConsultarDFe(1); }},
      {"Consultar Parâmetro", [&] { c.ConsultarParametros(pmAliquota); }},
      {"Consultar Sequencial RPS", [&] { c.ConsultarSeqRps(); }},
      {"Obter DANFSE", [&] { c.ObterDANFSE("x"); }},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    EXPECT_EQ(testsupport::MessageOf<EVexaDFeException>(k.op),
              "Serviço " + k.nome + " não implementado para este provedor.");
    // The exception leaves the operation early, yet the status has to be idle again or the
    // component would look busy to the next caller.
    EXPECT_EQ(c.Status(), stNFSeIdle);
  }
  EXPECT_TRUE(http->Requisicoes().empty());
  TNFSeGerarTokenResponse r;
  TNFSeParamsResponse bag;
  // The two halves of the token operation behave differently when called directly: building the
  // message throws, while handling an answer returns quietly.
  EXPECT_THROW(p->GerarMsgDadosGerarToken(r, bag), EVexaDFeException);
  EXPECT_NO_THROW(p->TratarRetornoGerarToken(r));
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
