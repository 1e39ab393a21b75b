// The Ginfes family over the recording transport: the factory and the family's settings,
// golden requests of the six operations in both environments, the cancellation message
// and its checks, the writer's switches, canned and real answers (the query by RPS
// answered under the NFS-e query's element), the vendor's schemas and the signatures as
// sent (xmlsec1), and the embedded catalogue with the municipalities that run the layout
// on their own hosts.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "FamiliasV3TesteSupport.hpp"
#include "Ginfes.Provider.hpp"
#include "ISSFortaleza.Provider.hpp"
#include "ISSSJP.Provider.hpp"
#include "TestCerts.hpp"
#include "TestRespostas.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using v3::Golden;
using v3::RespostaReturn;
using v3::TextoDoElemento;

// Root of the namespaces of the messages and types. The two below are the namespaces of the
// service in each environment; none of the three is the address a request goes to, which the
// scenario supplies.
const std::string kBase = "http://www.ginfes.com.br";
const std::string kProducao = "http://producao.ginfes.com.br";
const std::string kHomologacao = "http://homologacao.ginfes.com.br";
// Compared character by character, both with the provider's setting and, escaped, with arg0 of
// every recorded request, so the order of the attributes matters.
const std::string kCabecalho =
    "<ns2:cabecalho versao=\"3\" xmlns:ns2=\"http://www.ginfes.com.br/cabecalho_v03.xsd\"><versaoDados>3</versaoDados>"
    "</ns2:cabecalho>";

// No version is set, as the factory gives this family the same class for any of those tested.
OpcoesCenario Ginfes(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "Ginfes";
  o.Producao = Producao;
  return o;
}

// Casting a reference raises bad_cast when the provider is of another class. The component must
// already have a provider, since the pointer is dereferenced first.
TVexaNFSeProviderGinfes& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeProviderGinfes&>(*s.c.Provider()); }

// Operation element, answer element, golden file and schema file of each operation.
struct LinhaGinfes {
  // The method is the key by which Linha() finds the row. Resposta is listed apart from Operacao
  // because it cannot be derived from it: RecepcionarLoteRpsV3 is answered by
  // EnviarLoteRpsResposta.
  TMetodo Metodo;
  std::string Operacao, Resposta, Golden, Schema;
};

// Built on the first call and kept until the program ends, so the references handed out by Linha()
// stay valid.
const std::vector<LinhaGinfes>& Linhas() {
  static const std::vector<LinhaGinfes> t = {
      {tmRecepcionar, "RecepcionarLoteRpsV3", "EnviarLoteRpsResposta", "ginfes_enviar_lote.xml",
       "servico_enviar_lote_rps_envio_v03.xsd"},
      {tmConsultarSituacao, "ConsultarSituacaoLoteRpsV3", "ConsultarSituacaoLoteRpsResposta",
       "ginfes_consultar_situacao.xml", "servico_consultar_situacao_lote_rps_envio_v03.xsd"},
      {tmConsultarLote, "ConsultarLoteRpsV3", "ConsultarLoteRpsResposta", "ginfes_consultar_lote.xml",
       "servico_consultar_lote_rps_envio_v03.xsd"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRpsV3", "ConsultarNfseRpsResposta", "ginfes_consultar_rps.xml",
       "servico_consultar_nfse_rps_envio_v03.xsd"},
      {tmConsultarNFSe, "ConsultarNfseV3", "ConsultarNfseResposta", "ginfes_consultar_nfse.xml",
       "servico_consultar_nfse_envio_v03.xsd"},
      {tmCancelarNFSe, "CancelarNfseV3", "CancelarNfseResposta", "ginfes_cancelar.xml",
       "servico_cancelar_nfse_envio_v03.xsd"},
  };
  return t;
}

const LinhaGinfes& Linha(TMetodo m) { return v3::LinhaDe(Linhas(), m); }

// The vendor's answer element (in its "_resposta_v03.xsd" namespace, types in ns4).
std::string Abrasf(const std::string& Raiz, const std::string& AConteudo) {
  // The namespace is made from the root's own name: EnviarLoteRpsResposta gives
  // ".../EnviarLoteRpsResposta_v03.xsd". The content is inserted as it stands, so its text must
  // already be escaped and its elements must use ns3 or ns4, the prefixes declared here.
  return "<ns3:" + Raiz + " xmlns:ns3=\"" + kBase + "/" + Raiz + "_v03.xsd\" xmlns:ns4=\"" + kBase +
         "/tipos_v03.xsd\">" + AConteudo + "</ns3:" + Raiz + ">";
}

std::string ErroGinfes(const std::string& Raiz) {
  // A complete error with code, message and correction. It also serves the tests that look at
  // nothing but the request, as it gives the provider an answer it can read without any NFS-e.
  return Abrasf(Raiz,
                "<ns3:ListaMensagemRetorno><ns4:MensagemRetorno><ns4:Codigo>E4</ns4:Codigo>"
                "<ns4:Mensagem>Prestador não encontrado</ns4:Mensagem><ns4:Correcao>Confira o CNPJ</ns4:Correcao>"
                "</ns4:MensagemRetorno></ns3:ListaMensagemRetorno>");
}

void Cancelar(Cenario& s, const std::string& ACodigo = "1", const std::string& ANumero = "7") {
  // Fills the number and the code alone. The outcome is not returned: it is read afterwards from
  // the component's CancelaNFSe() response.
  TInfCancelamento inf;
  inf.NumeroNFSe = ANumero;
  inf.CodCancelamento = ACodigo;
  s.c.CancelarNFSe(inf);
}

// This folder and the one below belong to the shared material, which may not be installed; tests
// that read them call QV_REQUIRE_SHARED first.
std::filesystem::path SchemasGinfes() {
  return testsupport::SharedDir() / "schemas/providers_uninfe_via_nfselib/GINFES";
}

std::filesystem::path AmostrasGinfes() { return testsupport::SharedDir() / "samples/ginfes/erpbrasil_edoc_vcr"; }

}  // namespace

TEST(Ginfes, FactoryServesEveryVersion) {
  for (TVersaoNFSe v : {ve100, ve101, ve200, ve203, ve204})
    EXPECT_TRUE(TVexaNFSeXProviderManager::Registrado(proGinfes, v)) << v;
  // An empty version and one such as "2.02" lead to the same class, so the version does not take
  // part in the choice.
  for (const char* versao : {"", "1.00", "2.02"}) {
    SCOPED_TRACE(versao);
    OpcoesCenario o = Ginfes();
    o.Versao = versao;
    Cenario s(o);
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderGinfes*>(s.c.Provider().get()), nullptr);
  }
}

TEST(Ginfes, FamilySettings) {
  Cenario s(Ginfes());
  TVexaNFSeProviderGinfes& p = Provedor(s);
  // Asked from the manager directly, and not taken from the scenario, so that Validar is seen as
  // the class itself leaves it.
  auto novo = TVexaNFSeXProviderManager::GetProvider(&s.c, proGinfes, ve100);
  ASSERT_NE(novo, nullptr);
  EXPECT_FALSE(novo->ConfigSchemas().Validar);

  const TConfigGeral& g = p.ConfigGeral();
  // Two characters, a backslash and the letter n, and not a line feed.
  EXPECT_EQ(g.QuebradeLinha, "\\n");
  EXPECT_EQ(g.ModoEnvio, meLoteAssincrono);
  EXPECT_TRUE(g.UseCertificateHTTP);
  const TConfigAssinar& a = p.ConfigAssinar();
  // Pointers to members let one loop check every signing switch that must be on. Rps is the
  // exception below: the lot is signed as a whole, and an RPS gets no signature of its own.
  for (bool TConfigAssinar::*m :
       {&TConfigAssinar::LoteRps, &TConfigAssinar::ConsultarSituacao, &TConfigAssinar::ConsultarLote,
        &TConfigAssinar::ConsultarNFSeRps, &TConfigAssinar::ConsultarNFSe, &TConfigAssinar::ConsultarNFSePorFaixa,
        &TConfigAssinar::CancelarNFSe})
    EXPECT_TRUE(a.*m);
  EXPECT_FALSE(a.Rps);
  const TConfigMsgDados& md = p.ConfigMsgDados();
  EXPECT_EQ(md.Prefixo, "ns3");
  EXPECT_EQ(md.PrefixoTS, "ns4");
  EXPECT_EQ(md.DadosCabecalho, kCabecalho);
  // The query by range has no message of its own: it shares the namespace, the root element and
  // the schema file of the NFS-e query, as the later checks on DocElemento and the schemas
  // confirm.
  const std::pair<const TDocElement*, const char*> ns[] = {
      {&md.XmlRps(), "/tipos_v03.xsd"},
      {&md.LoteRps(), "/servico_enviar_lote_rps_envio_v03.xsd"},
      {&md.ConsultarSituacao(), "/servico_consultar_situacao_lote_rps_envio_v03.xsd"},
      {&md.ConsultarLote(), "/servico_consultar_lote_rps_envio_v03.xsd"},
      {&md.ConsultarNFSeRps(), "/servico_consultar_nfse_rps_envio_v03.xsd"},
      {&md.ConsultarNFSe(), "/servico_consultar_nfse_envio_v03.xsd"},
      {&md.ConsultarNFSePorFaixa(), "/servico_consultar_nfse_envio_v03.xsd"},
      {&md.CancelarNFSe(), "/servico_cancelar_nfse_envio_v03.xsd"},
  };
  for (const auto& [doc, caminho] : ns) EXPECT_EQ(doc->xmlns, kBase + caminho);
  EXPECT_EQ(md.ConsultarNFSePorFaixa().DocElemento, "ConsultarNfseEnvio");
  const TConfigSchemas& sc = p.ConfigSchemas();
  EXPECT_EQ(sc.Recepcionar, "servico_enviar_lote_rps_envio_v03.xsd");
  EXPECT_EQ(sc.ConsultarSituacao, "servico_consultar_situacao_lote_rps_envio_v03.xsd");
  EXPECT_EQ(sc.ConsultarLote, "servico_consultar_lote_rps_envio_v03.xsd");
  EXPECT_EQ(sc.ConsultarNFSeRps, "servico_consultar_nfse_rps_envio_v03.xsd");
  EXPECT_EQ(sc.ConsultarNFSe, "servico_consultar_nfse_envio_v03.xsd");
  EXPECT_EQ(sc.ConsultarNFSePorFaixa, "servico_consultar_nfse_envio_v03.xsd");
  EXPECT_EQ(sc.CancelarNFSe, "servico_cancelar_nfse_envio_v03.xsd");
  // For these four operations the family sets no schema file, and the name stays at "***".
  for (const std::string* outro : {&sc.GerarNFSe, &sc.RecepcionarSincrono, &sc.SubstituirNFSe, &sc.ConsultarLinkNFSe})
    EXPECT_EQ(*outro, "***");
  const TConfigWebServices& ws = p.ConfigWebServices();
  // The version here stays "1.00"; the 3 that travels in the header comes from the fixed text of
  // DadosCabecalho.
  EXPECT_EQ(ws.VersaoDados, "1.00");
  EXPECT_EQ(ws.AtribVerLote, "");
}

// Each request as it travels: the address, an empty action, the operation element
// declaring the environment's service namespace (the cancellation's on the envelope),
// the header and the message escaped whole in arg0 and arg1; the message is the golden one
// in both environments, and the vendor's message in the escaped answer is read.
TEST(Ginfes, GoldenRequestsOfTheSixOperationsInBothEnvironments) {
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : v3::Operacoes()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      const LinhaGinfes& l = Linha(op.Metodo);
      const std::string servico = producao ? kProducao : kHomologacao;
      Cenario s(Ginfes(producao));
      // The answer has to be queued before the operation runs, and it is built with the service
      // namespace of the environment under test.
      s.Responder(RespostaReturn(l.Operacao, servico, ErroGinfes(l.Resposta)));
      op.Executar(s);

      // An assertion, since everything below reads the last request. Exactly one also means that
      // the send made no follow-up query.
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      TNFSeWebserviceResponse& r = op.Resposta(s);
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.MimeType, "text/xml");
      EXPECT_EQ(req.Header("SOAPAction"), "");
      const std::string envelope = "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"";
      const bool cancelamento = op.Metodo == tmCancelarNFSe;
      // The cancellation declares ns1 on the envelope and the other operations on the operation
      // element. The two expectations exclude each other, so the declaration may neither be
      // missing nor appear twice.
      EXPECT_EQ(InicioEnvelope(req.Body),
                envelope + (cancelamento ? " xmlns:ns1=\"" + servico + "\">" : std::string(">")));
      EXPECT_EQ(CorpoSoap(req.Body), "<ns1:" + l.Operacao +
                                         (cancelamento ? std::string() : " xmlns:ns1=\"" + servico + "\"") + "><arg0>" +
                                         EscaparTextoXml(kCabecalho) + "</arg0><arg1>" +
                                         EscaparTextoXml(r.ArquivoEnvio) + "</arg1></ns1:" + l.Operacao + ">");
      // Decoding arg1 must give back the stored message, so ArquivoEnvio is exactly what the
      // service receives and not an earlier stage of it.
      EXPECT_EQ(TextoDoElemento(req.Body, "arg1"), r.ArquivoEnvio);
      // The expected file is the same for both environments: they differ in the address and in
      // ns1, and neither is part of the message.
      EXPECT_EQ(r.ArquivoEnvio, Trim(testsupport::ReadFile(Golden(l.Golden))));

      // at() raises an exception when there is no error at all, instead of reading past the end.
      EXPECT_EQ(Itens(r.Erros()).at(0), (Item{"E4", "Prestador não encontrado", "Confira o CNPJ"}));
      EXPECT_FALSE(r.Sucesso);
    }
  }
}

// The lot's root and its declarations, the message-level elements in ns3, the lot's
// fields in ns4 (the golden message holds the rest).
TEST(Ginfes, LotRootAndPrefixes) {
  Cenario s(Ginfes());
  s.NovaNota("10");
  // The content of the answer does not matter here; any readable one lets the send finish so that
  // the message can be examined.
  s.Responder(RespostaReturn("RecepcionarLoteRpsV3", kProducao, ErroGinfes("EnviarLoteRpsResposta")));
  s.c.Emitir("1", meLoteAssincrono, false);
  const std::string& enviado = s.c.WebService().Emite().ArquivoEnvio;
  // rfind with position 0 is a test for a prefix, so what follows the opening of the first RPS is
  // left to the golden message.
  EXPECT_EQ(
      enviado.rfind("<ns3:EnviarLoteRpsEnvio xmlns:ns3=\"" + kBase +
                        "/servico_enviar_lote_rps_envio_v03.xsd\" "
                        "xmlns:ns4=\"" +
                        kBase +
                        "/tipos_v03.xsd\"><ns3:LoteRps Id=\"Lote_1\"><ns4:NumeroLote>1</ns4:NumeroLote>"
                        "<ns4:Cnpj>11222333000181</ns4:Cnpj><ns4:InscricaoMunicipal>12345</ns4:InscricaoMunicipal>"
                        "<ns4:QuantidadeRps>1</ns4:QuantidadeRps><ns4:ListaRps><ns4:Rps>",
                    0),
      0u)
      << enviado;
  // An entry joins two names with '|', the document's element and the one that is signed. A single
  // entry shows that the lot was signed once and the RPS inside it not at all.
  EXPECT_EQ(s.Assinados, std::vector<std::string>{"ns3:EnviarLoteRpsEnvio|LoteRps"});
}

// The cancellation: the code with at least four digits, the registration only when the
// issuer has one, no identifier attribute; a code that is not a number and an empty
// number stop it before anything is sent.
TEST(Ginfes, CancellationMessage) {
  struct Caso {
    std::string codigo, im, codigoEnviado;
  };
  // Short codes are filled with zeros on the left, "2" to "0002". A code that already has four
  // digits is kept, and "12345" is not cut. The second case has no registration, which drops the
  // element instead of leaving it empty.
  const Caso casos[] = {{"2", "12345", "0002"}, {"1", "", "0001"}, {"0013", "9", "0013"}, {"12345", "9", "12345"}};
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.codigo + "/" + k.im);
    Cenario s(Ginfes());
    s.c.Configuracoes().Geral().Emitente().InscMun = k.im;
    // Set on the provider's own configuration; it comes out as CodigoMunicipio in the message.
    Provedor(s).ConfigGeral().CodIBGE = "3132404";
    s.Responder(RespostaReturn("CancelarNfseV3", kProducao, ErroGinfes("CancelarNfseResposta")));
    Cancelar(s, k.codigo);
    const std::string& enviado = s.c.WebService().CancelaNFSe().ArquivoEnvio;
    const std::string im = k.im.empty() ? "" : "<InscricaoMunicipal>" + k.im + "</InscricaoMunicipal>";
    // Unlike the other messages this one has no prefixes and relies on default namespaces. The
    // empty xmlns takes Pedido out of the message's namespace, and InfPedidoCancelamento then sets
    // that of the types for itself and its children. Comparing the whole text keeps these
    // declarations in place.
    EXPECT_EQ(
        enviado,
        "<CancelarNfseEnvio xmlns=\"" + kBase +
            "/servico_cancelar_nfse_envio_v03.xsd\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
            "<Pedido xmlns=\"\"><InfPedidoCancelamento xmlns=\"" +
            kBase +
            "/tipos_v03.xsd\">"
            "<IdentificacaoNfse><Numero>7</Numero><Cnpj>11222333000181</Cnpj>" +
            im + "<CodigoMunicipio>3132404</CodigoMunicipio></IdentificacaoNfse><CodigoCancelamento>" +
            k.codigoEnviado +
            "</CodigoCancelamento></InfPedidoCancelamento></Pedido>"
            // the test's signer marks the end of the document
            "<Signature/></CancelarNfseEnvio>");
    // The signature covers the inner InfPedidoCancelamento within Pedido, not the whole
    // CancelarNfseEnvio.
    EXPECT_EQ(s.Assinados, std::vector<std::string>{"Pedido|InfPedidoCancelamento"});
    // The prefixes are the family's again after the cancellation.
    EXPECT_EQ(Provedor(s).ConfigMsgDados().Prefixo, "ns3");
    EXPECT_EQ(Provedor(s).ConfigMsgDados().PrefixoTS, "ns4");
  }
  struct Recusa {
    std::string codigo, numero, erro;
  };
  // The number is checked before the code: with both wrong, "abc" and an empty number, the answer
  // is X108. "1a" is refused although it begins with a digit, so the whole text has to be numeric.
  for (const Recusa& k : {Recusa{"abc", "7", "X109"}, Recusa{"1a", "7", "X109"}, Recusa{"", "7", "X109"},
                          Recusa{"1", "", "X108"}, Recusa{"abc", "", "X108"}}) {
    SCOPED_TRACE(k.codigo + "/" + k.numero);
    Cenario s(Ginfes());
    Cancelar(s, k.codigo, k.numero);
    const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{k.erro});
    // The wording is the one for a missing code, and it is also what a code such as "abc"
    // receives.
    if (k.erro == "X109") {
      EXPECT_EQ(r.Erros().Items(0).Descricao, "Código de Cancelamento não informado.");
    }
    EXPECT_TRUE(s.http->Requisicoes().empty());
    // The refusal must leave the prefixes alone too; otherwise the next message of this provider
    // would be written without them.
    EXPECT_EQ(Provedor(s).ConfigMsgDados().Prefixo, "ns3");
  }
}

// The writer: ns4 on every element, zero withholdings and ISS written, the rate always
// for an optant of the Simples Nacional and only when filled otherwise, a fraction unless
// "NaoDividir100", and an empty taker written.
TEST(Ginfes, WriterSwitches) {
  struct Caso {
    // The three inputs decide together whether the rate is written and on which scale; expected
    // text that is null means that the element must be absent.
    TnfseSimNao optante;
    double aliquota;
    const char* params;
    const char* esperado;  // nullptr: no Aliquota
  };
  // A zero rate is written for an optant and omitted for others. A rate of 5 becomes 5 / 100 =
  // 0.0500, and with "NaoDividir100:" it stays 5.0000.
  const Caso casos[] = {
      {snSim, 0, "", "<ns4:Aliquota>0.0000</ns4:Aliquota>"},
      {snNao, 0, "", nullptr},
      {snNao, 5, "", "<ns4:Aliquota>0.0500</ns4:Aliquota>"},
      {snSim, 5, "NaoDividir100:", "<ns4:Aliquota>5.0000</ns4:Aliquota>"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::to_string(k.aliquota) + k.params);
    OpcoesCenario o = Ginfes();
    o.Params = k.params;
    Cenario s(o);
    TNFSe& n = s.NovaNota();
    n.OptanteSimplesNacional = k.optante;
    n.Servico.Valores.Aliquota = k.aliquota;
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    if (k.esperado) {
      EXPECT_NE(xml.find(k.esperado), std::string::npos) << xml;
    } else {
      // Searches for the bare name, so neither an empty element nor one with another prefix would
      // pass.
      EXPECT_EQ(xml.find("Aliquota"), std::string::npos) << xml;
    }
    // Zeros are written and not skipped. ValorIss is 0.00 even in the cases with a rate of 5: the
    // writer copies the amount from the invoice and does not work it out from the rate.
    for (const char* tag : {"ValorPis", "ValorCofins", "ValorInss", "ValorIr", "ValorCsll", "ValorIss"})
      EXPECT_NE(xml.find(std::string("<ns4:") + tag + ">0.00</ns4:" + tag + ">"), std::string::npos) << tag;
    EXPECT_EQ(xml.rfind("<ns4:Rps xmlns:ns4=\"" + kBase + "/tipos_v03.xsd\"><ns4:InfRps", 0), 0u) << xml;
  }
  Cenario s(Ginfes());
  TNFSe& n = s.NovaNota();
  // A default-constructed taker wipes out the data that NovaNota had filled in.
  n.Tomador = TDadosTomador();
  const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
  EXPECT_NE(xml.find("<ns4:Prestador>"), std::string::npos) << xml;
  // The string takes in the neighbours of Tomador, so it also fixes the position: right after
  // Prestador and last within InfRps.
  EXPECT_NE(xml.find("</ns4:Prestador><ns4:Tomador></ns4:Tomador></ns4:InfRps>"), std::string::npos) << xml;
}

// Written, read and written again: the same RPS.
TEST(Ginfes, WriterAndReaderAreInverse) {
  // The first variant leaves the basic invoice as it is. The second adds markup characters, a
  // withholding and the Simples Nacional option, which changes the rule for the rate; the third
  // has a company as taker and fills optional fields.
  const std::vector<std::function<void(TNFSe&)>> variantes = {
      [](TNFSe&) {},
      [](TNFSe& n) {
        n.OptanteSimplesNacional = snSim;
        n.Servico.Valores.ValorPis = 1.5;
        n.Servico.Valores.IssRetido = stRetencao;
        n.Servico.Discriminacao = "Manutencao & suporte <urgente>";
        n.Tomador.Contato.Email = "cliente@example.com";
      },
      [](TNFSe& n) {
        n.Tomador.IdentificacaoTomador.CpfCnpj = "11222333000181";
        n.Tomador.Endereco.Complemento = "Sala 2";
        n.Servico.CodigoTributacaoMunicipio = "060101";
      },
  };
  for (size_t i = 0; i < variantes.size(); ++i) {
    SCOPED_TRACE(i);
    Cenario s(Ginfes());
    variantes[i](s.NovaNota());
    const std::string primeiro = s.c.NotasFiscais().Items(0)->GerarXML();
    // A second scenario, so that nothing but the text passes from the writer to the reader.
    Cenario t(Ginfes());
    ASSERT_TRUE(t.c.NotasFiscais().LoadFromString(primeiro, false));
    // The comparison is exact, so a field that is lost, reordered or formatted differently on the
    // way through the reader fails the test.
    EXPECT_EQ(t.c.NotasFiscais().Items(0)->GerarXML(), primeiro);
  }
}

// The query by RPS answered under the NFS-e query's element (as the Part describes the
// service) and under its own: the NFS-e is read and kept as received; an answer that is
// not XML as it stands is mended by the family's steps.
TEST(Ginfes, RpsQueryAnswerUnderEitherElement) {
  // The service text is given already escaped, because it goes into the markup unchanged; once
  // read it must be "Corte & escova".
  const std::string comp = testsupport::CompNfseTeste("321", "10", 1, "ns4:", false, "Corte &amp; escova");
  for (const char* raiz : {"ConsultarNfseResposta", "ConsultarNfseRpsResposta"}) {
    for (bool bemFormada : {true, false}) {
      SCOPED_TRACE(std::string(raiz) + (bemFormada ? " bem formada" : " mal formada"));
      Cenario s(Ginfes());
      s.NovaNota("10");
      const std::string abrasf = Abrasf(raiz, comp);
      if (bemFormada) {
        // Here the document travels escaped inside "return". The other branch replaces "&amp;" by
        // a bare '&' and puts the document in as markup, which no XML parser accepts, so the
        // provider has to repair it before reading.
        s.Responder(RespostaReturn("ConsultarNfsePorRpsV3", kProducao, abrasf));
      } else {
        // The document inside "return" as raw markup with a stray '&': not XML.
        s.ResponderTexto(EnvelopeResposta("<ns1:ConsultarNfsePorRpsV3Response xmlns:ns1=\"" + kProducao +
                                          "\"><return>" + FastStringReplace(abrasf, "&amp;", "&", rfReplaceAll) +
                                          "</return></ns1:ConsultarNfsePorRpsV3Response>"));
      }
      s.c.ConsultarNFSePorRps("10", "A", "1");
      const TNFSeConsultaNFSeporRpsResponse& r = s.c.WebService().ConsultaNFSeporRps();
      EXPECT_EQ(CodigosErro(r), std::vector<std::string>{}) << r.ArquivoRetorno;
      EXPECT_EQ(r.NumeroNota, "321");
      // The scenario already had RPS 10, and the count stays at one: the answer is matched with
      // that invoice and no second one is added.
      ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
      // The same text is expected from both forms, so the repair must neither lose the '&' nor
      // leave it escaped.
      EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Servico.Discriminacao, "Corte & escova");
    }
  }
}

// The lot query answered with the NFS-e, signed by the municipality and escaped in
// "return": read into the note and saved as received, its signature verifying.
TEST(Ginfes, LotQueryWithTheNFSe) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  Cenario s(Ginfes());
  // Saving must be on and the folder inside the scenario's own directory, as the checks below read
  // the file named by NomeArq.
  s.c.Configuracoes().Arquivos().Salvar = true;
  s.c.Configuracoes().Arquivos().PathNFSe = (s.dir / "nfse").string();
  // A certificate made for this test plays the municipality, separate from the one that the
  // component signs with.
  const testsupport::TestCert prefeitura = testsupport::MakeTestCert(s.dir.path(), "prefeitura");
  s.NovaNota("10");
  const std::string abrasf =
      Abrasf("ConsultarLoteRpsResposta", "<ns3:Situacao>4</ns3:Situacao><ns3:ListaNfse>" +
                                             testsupport::CompNfseTeste("321", "10", 1, "ns4:") + "</ns3:ListaNfse>");
  // The document is signed first and wrapped afterwards. The escaping of the envelope is undone on
  // reading, so it does not disturb the signature.
  s.Responder(RespostaReturn("ConsultarLoteRpsV3", kProducao, testsupport::AssinarComXmlsec1(abrasf, prefeitura)));
  s.c.ConsultarLoteRps("PROT1");
  const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{}) << r.ArquivoRetorno;
  EXPECT_EQ(r.NumeroNota, "321");
  ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
  const TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
  EXPECT_EQ(nota.NFSe().Servico.Discriminacao, testsupport::kDiscriminacaoLida);
  // An assertion, because the next steps open the file.
  ASSERT_TRUE(std::filesystem::exists(nota.NomeArq)) << nota.NomeArq;
  const std::string salvo = testsupport::ReadFile(nota.NomeArq);
  // In the answer ns4 is declared on the outer element. The saved NFS-e is taken out of it, so it
  // needs the declaration itself to be a readable document.
  EXPECT_NE(salvo.find(" xmlns:ns4=\"" + kBase + "/tipos_v03.xsd\""), std::string::npos) << salvo;
  // A change to the signed content while it was extracted and saved would make the digest differ
  // and be listed here.
  EXPECT_EQ(testsupport::FalhasDeAssinatura(nota.NomeArq), std::vector<std::string>{});
}

// Real answers of the service (lot, lot situation, query by RPS, cancellation), each in
// the envelope the service sends: read with their values.
TEST(Ginfes, RealAnswers) {
  QV_REQUIRE_SHARED(
      "samples/ginfes/erpbrasil_edoc_vcr/test_envia_documento_ginfes__01_RecepcionarLoteRpsV3_response_inner.xml");
  // The declaration is removed because the text is placed inside an envelope, not at the start of
  // a document.
  auto interno = [](const char* AArquivo) {
    return RemoverDeclaracaoXML(testsupport::ReadFile(AmostrasGinfes() / AArquivo));
  };
  {
    // The scenario is in homologation to agree with the service namespace given to the envelope.
    Cenario s(Ginfes(false));
    s.NovaNota("10");
    s.Responder(RespostaReturn("RecepcionarLoteRpsV3", kHomologacao,
                               interno("test_envia_documento_ginfes__01_RecepcionarLoteRpsV3_response_inner.xml")));
    s.c.Emitir("1", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_EQ(r.Protocolo, "10789847");
    EXPECT_GT(r.Data, 0);
  }
  {
    Cenario s(Ginfes(false));
    // This sample is a whole SOAP answer, so it is returned as it is and not wrapped again.
    s.ResponderTexto(testsupport::ReadFile(
        AmostrasGinfes() / "test_envia_documento_ginfes__02_ConsultarSituacaoLoteRpsV3_response_soap.xml"));
    s.c.ConsultarSituacao("10789847");
    const TNFSeConsultaSituacaoResponse& r = s.c.WebService().ConsultaSituacao();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_EQ(r.Situacao, "2");
    EXPECT_EQ(r.NumeroLote, "20201120151502");
  }
  {
    Cenario s(Ginfes(false));
    s.Responder(RespostaReturn("ConsultarNfsePorRpsV3", kHomologacao,
                               interno("test_consulta_documento_ginfes__01_ConsultarNfsePorRpsV3_response_inner.xml")));
    // The scenario holds no invoice, so the one counted below was created from the answer. The
    // number and series asked for, 304 and 111, identify the RPS, while the NFS-e has its own
    // number, 115.
    s.c.ConsultarNFSePorRps("304", "111", "1");
    const TNFSeConsultaNFSeporRpsResponse& r = s.c.WebService().ConsultaNFSeporRps();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_EQ(r.NumeroNota, "115");
    EXPECT_EQ(r.CodigoVerificacao, "FPQFAUXHA");
    ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
    const TNFSe& n = s.c.NotasFiscais().Items(0)->NFSe();
    EXPECT_EQ(n.IdentificacaoRps.Numero, "304");
    EXPECT_EQ(n.Prestador.RazaoSocial, "KMEE INFORMATICA LTDA");
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorServicos, 100);
  }
  {
    Cenario s(Ginfes(false));
    s.Responder(RespostaReturn("CancelarNfseV3", kHomologacao,
                               interno("test_cancelar_documento_ginfes__01_CancelarNfseV3_response_inner.xml")));
    // The code is passed as "1"; the request returned with the answer shows it in the four-digit
    // form, "0001".
    Cancelar(s, "1", "115");
    const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_EQ(r.RetCancelamento().Sucesso, "true");
    EXPECT_EQ(r.RetCancelamento().Situacao, "Cancelado");
    EXPECT_EQ(r.RetCancelamento().Pedido().CodigoCancelamento, "0001");
  }
}

// Our lot has the shape of a real one of the vendor: the children of LoteRps in their
// order.
TEST(Ginfes, LotHasTheShapeOfARealOne) {
  QV_REQUIRE_SHARED("samples/uninfe_examples/GINFES/3.00/RecepcionarLoteRpsEnvio-env-loterps.xml");
  std::string amostra = testsupport::ReadFile(
      testsupport::SharedDir() / "samples/uninfe_examples/GINFES/3.00/RecepcionarLoteRpsEnvio-env-loterps.xml");
  // The sample may begin with the three bytes of a UTF-8 byte order mark, which are removed before
  // parsing.
  if (amostra.rfind("\xEF\xBB\xBF", 0) == 0) amostra.erase(0, 3);
  // Keeps elements alone and takes their local names, so neither the line breaks between tags nor
  // a different prefix affects the comparison.
  auto filhos = [](const TVexaXmlNode* no) {
    std::vector<std::string> r;
    for (int i = 0; i < no->Childrens().Count(); ++i)
      if (no->Childrens().Item(i)->NodeType() == ntElement) r.push_back(no->Childrens().Item(i)->LocalName());
    return r;
  };
  TVexaXmlDocument real;
  real.LoadFromXml(amostra);
  Cenario s(Ginfes());
  s.NovaNota("10");
  s.Responder(RespostaReturn("RecepcionarLoteRpsV3", kProducao, ErroGinfes("EnviarLoteRpsResposta")));
  s.c.Emitir("1", meLoteAssincrono, false);
  TVexaXmlDocument nosso;
  // The empty element left by the test's signer is not part of the message proper and is taken out
  // before parsing.
  nosso.LoadFromXml(FastStringReplace(s.c.WebService().Emite().ArquivoEnvio, "<Signature/>", "", rfReplaceAll));
  EXPECT_EQ(nosso.Root()->LocalName(), real.Root()->LocalName());
  // Names and order are compared, not values: LoteRps in a schema sequence is rejected when its
  // children are out of place.
  EXPECT_EQ(filhos(nosso.Root()->Childrens().FindAnyNs("LoteRps")),
            filhos(real.Root()->Childrens().FindAnyNs("LoteRps")));
}

// The lot, the queries and the cancellation, signed with a real certificate, verify with
// xmlsec1 and validate against the vendor's schemas exactly as they are sent.
TEST(Ginfes, SignedRequestsVerifyAndValidateAsSent) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  QV_REQUIRE_SHARED("schemas/providers_uninfe_via_nfselib/GINFES/servico_enviar_lote_rps_envio_v03.xsd");
  for (const OperacaoComponente& op : v3::Operacoes()) {
    SCOPED_TRACE(op.Nome);
    const LinhaGinfes& l = Linha(op.Metodo);
    OpcoesCenario o = Ginfes();
    o.CertificadoReal = true;
    Cenario s(o);
    s.Responder(RespostaReturn(l.Operacao, kProducao, ErroGinfes(l.Resposta)));
    // The lot does not use the common op.Executar, so that its text can hold '&', '<' and '>'.
    // These are escaped once in the message and again in arg1, and the signature must still verify
    // after one decoding.
    if (op.Metodo == tmRecepcionar) {
      s.NovaNota("10").Servico.Discriminacao = "Corte & escova <promo>";
      s.c.Emitir("1", meLoteAssincrono, false);
    } else {
      op.Executar(s);
    }
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    // Taken from the recorded body and not from ArquivoEnvio, so that what is verified has been
    // through the envelope.
    const std::string enviado = TextoDoElemento(s.Ultima().Body, "arg1");
    const auto arquivo = s.dir / "enviado.xml";
    testsupport::WriteFile(arquivo, enviado);
    // Without this count, a message with no signature at all would have no failure to report.
    EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 1);
    EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
    // The schema comes from the row of the operation, and an empty text means no errors.
    EXPECT_EQ(v3::ErrosSchema(s.dir.path(), SchemasGinfes() / l.Schema, enviado), "") << enviado;
  }
}

// The embedded catalogue: the GINFES municipalities select this class (no layout version);
// Fortaleza and São José dos Pinhais, which run the layout on their own hosts, select
// their families and keep their addresses as published.
TEST(Ginfes, EmbeddedCatalogue) {
  {
    // A bare component instead of a scenario, since the scenario brings addresses of its own.
    // Setting the municipality is enough to select the provider and its addresses; nothing is
    // sent.
    TVexaNFSeX c;
    c.Configuracoes().Geral().SetCodigoMunicipio(1500800);  // Ananindeua
    EXPECT_EQ(c.Configuracoes().Geral().Provedor, proGinfes);
    auto* p = dynamic_cast<TVexaNFSeProviderGinfes*>(c.Provider().get());
    ASSERT_NE(p, nullptr);
    // The double slash is part of the address as catalogued and is compared as it stands.
    EXPECT_EQ(p->ConfigWebServices().Producao().Recepcionar, "https://producao.ginfes.com.br//ServiceGinfesImpl");
    EXPECT_EQ(p->ConfigWebServices().Homologacao().Recepcionar, "https://homologacao.ginfes.com.br//ServiceGinfesImpl");
  }
  {
    TVexaNFSeX c;
    // This municipality must get its own class and not the Ginfes one, even though its address
    // also names a Ginfes service. The namespace is checked too, because it differs from that of
    // kProducao.
    c.Configuracoes().Geral().SetCodigoMunicipio(2304400);
    EXPECT_EQ(c.Configuracoes().Geral().Provedor, proISSFortaleza);
    auto* p = dynamic_cast<TVexaNFSeProviderISSFortaleza*>(c.Provider().get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ConfigWebServices().Producao().Recepcionar,
              "https://iss.fortaleza.ce.gov.br/grpfor-iss/ServiceGinfesImplService");
    EXPECT_EQ(p->ConfigWebServices().Producao().NameSpace, "http://producao.issfortaleza.com.br");
  }
  {
    TVexaNFSeX c;
    // Another municipality with a class of its own. Its two environments share one host and differ
    // in the path, so both addresses are checked.
    c.Configuracoes().Geral().SetCodigoMunicipio(4125506);
    EXPECT_EQ(c.Configuracoes().Geral().Provedor, proISSSJP);
    auto* p = dynamic_cast<TVexaNFSeProviderISSSJP*>(c.Provider().get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ConfigWebServices().Producao().Recepcionar, "https://nfe.sjp.pr.gov.br//servicos/issOnline2/ws/");
    EXPECT_EQ(p->ConfigWebServices().Homologacao().Recepcionar,
              "https://nfe.sjp.pr.gov.br//servicos/issOnline2/homologacao/ws/");
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
