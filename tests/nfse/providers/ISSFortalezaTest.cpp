// The ISSFortaleza family over the recording transport: the family's settings, golden
// requests of the six operations in both environments (the homologation namespace from
// the catalogue, nothing sent without it), the cancellation and its answers, the
// validation against the vendor's schemas before sending, and the signed cancellation as
// sent (xmlsec1).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "FamiliasV3TesteSupport.hpp"
#include "ISSFortaleza.Provider.hpp"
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
using v3::TextoDoElemento;

// Checks one provider by pairing what it sends with what it makes of a prepared answer. A table
// ties each method to its operation, message and answer elements and its golden file; Resposta and
// Erro build the service's answers from those names, and the tests compare the recorded request,
// the parsed errors and the resulting notes. Provider settings such as validation and signing are
// changed through Provedor after the scenario exists and before the operation runs.
const std::string kBase = "http://www.ginfes.com.br";
const std::string kProducao = "http://producao.issfortaleza.com.br";
const std::string kHomologacao = "http://homologacao.fortaleza.teste";
// Compared character by character, plain in the settings test and escaped in the request test, so
// even the order of the attributes counts.
const std::string kCabecalho =
    "<ns2:cabecalho versao=\"3\" xmlns:ns2=\"http://www.ginfes.com.br/cabecalho_v03.xsd\"><versaoDados>3</versaoDados>"
    "</ns2:cabecalho>";

// The production namespace is left empty because the provider supplies its own; requests are still
// expected to carry kProducao. Homologation has no such fallback and takes the second entry.
OpcoesCenario Fortaleza(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "ISSFortaleza";
  o.Producao = Producao;
  o.NameSpace = {"", kHomologacao};
  return o;
}

// The cast to a reference throws when the scenario holds another provider class, which fails the
// test at once. The reference stays usable only as long as the scenario lives.
TVexaNFSeProviderISSFortaleza& Provedor(Cenario& s) {
  return dynamic_cast<TVexaNFSeProviderISSFortaleza&>(*s.c.Provider());
}

// Operation element, message element, answer element, golden file.
struct LinhaFortaleza {
  TMetodo Metodo;
  std::string Operacao, Mensagem, Resposta, Golden;
};

// The names are spelled out since they follow no single rule: operation ConsultarNfsePorRpsV3
// carries the message ConsultarNfseRpsEnvio, and CancelarNfse has no "V3". The table is static, so
// the references handed out by Linha remain valid between calls.
const std::vector<LinhaFortaleza>& Linhas() {
  static const std::vector<LinhaFortaleza> t = {
      {tmRecepcionar, "RecepcionarLoteRpsV3", "EnviarLoteRpsEnvio", "EnviarLoteRpsResposta",
       "issfortaleza_enviar_lote.xml"},
      {tmConsultarSituacao, "ConsultarSituacaoLoteRpsV3", "ConsultarSituacaoLoteRpsEnvio",
       "ConsultarSituacaoLoteRpsResposta", "issfortaleza_consultar_situacao.xml"},
      {tmConsultarLote, "ConsultarLoteRpsV3", "ConsultarLoteRpsEnvio", "ConsultarLoteRpsResposta",
       "issfortaleza_consultar_lote.xml"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRpsV3", "ConsultarNfseRpsEnvio", "ConsultarNfseRpsResposta",
       "issfortaleza_consultar_rps.xml"},
      {tmConsultarNFSe, "ConsultarNfseV3", "ConsultarNfseEnvio", "ConsultarNfseResposta",
       "issfortaleza_consultar_nfse.xml"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseEnvio", "CancelarNfseResposta", "issfortaleza_cancelar.xml"},
  };
  return t;
}

const LinhaFortaleza& Linha(TMetodo m) { return v3::LinhaDe(Linhas(), m); }

// The service's answer: the answer element directly under the operation's answer.
std::string Resposta(const std::string& AOperacao, const std::string& AAbrasf) {
  // For "CancelarNfse" this gives ns1:CancelarNfseResponse around the answer. The production
  // namespace is used even in homologation scenarios, where the answer must be read all the same.
  return "<ns1:" + AOperacao + "Response xmlns:ns1=\"" + kProducao + "\">" + AAbrasf + "</ns1:" + AOperacao +
         "Response>";
}

// An answer with one error, under whichever root the operation expects. Its three texts come back
// as the code, description and correction of an Item.
std::string Erro(const std::string& Raiz) {
  return "<" + Raiz + " xmlns=\"" + kBase +
         "/tipos_v03.xsd\"><ListaMensagemRetorno><MensagemRetorno><Codigo>E10"
         "</Codigo><Mensagem>RPS já informado</Mensagem><Correcao>Envie outro número</Correcao></MensagemRetorno>"
         "</ListaMensagemRetorno></" +
         Raiz + ">";
}

// Passing an empty number exercises the refusal that happens before anything is sent.
void Cancelar(Cenario& s, const std::string& ANumero = "7") {
  TInfCancelamento inf;
  inf.NumeroNFSe = ANumero;
  s.c.CancelarNFSe(inf);
}

std::filesystem::path SchemasGinfes() {
  return testsupport::SharedDir() / "schemas/providers_uninfe_via_nfselib/GINFES";
}

}  // namespace

TEST(ISSFortaleza, FamilySettings) {
  // The family is registered under 1.00, 2.00 and 2.04 alike.
  for (TVersaoNFSe v : {ve100, ve200, ve204}) EXPECT_TRUE(TVexaNFSeXProviderManager::Registrado(proISSFortaleza, v));
  Cenario s(Fortaleza());
  TVexaNFSeProviderISSFortaleza& p = Provedor(s);
  // The default for validation is read from a provider newly made by the manager, not from the
  // scenario's, on which ValidatedAndSignedAsSent has to turn validation on itself.
  auto novo = TVexaNFSeXProviderManager::GetProvider(&s.c, proISSFortaleza, ve100);
  ASSERT_NE(novo, nullptr);
  EXPECT_TRUE(novo->ConfigSchemas().Validar);
  EXPECT_EQ(p.ConfigGeral().QuebradeLinha, ";");
  const TConfigMsgDados& md = p.ConfigMsgDados();
  EXPECT_EQ(md.Prefixo, "ns3");
  EXPECT_EQ(md.PrefixoTS, "ns4");
  EXPECT_EQ(md.DadosCabecalho, kCabecalho);
  EXPECT_EQ(md.CancelarNFSe().xmlns, kBase + "/servico_cancelar_nfse_envio");
  // This is the element name handed to the signing step, as CancellationMessage sees in
  // "ns3:CancelarNfseEnvio|Prestador".
  EXPECT_EQ(md.CancelarNFSe().InfElemento, "Prestador");
  EXPECT_EQ(md.CancelarNFSe().DocElemento, "CancelarNfseEnvio");
  // The range query keeps the base's namespace and is not offered.
  EXPECT_EQ(md.ConsultarNFSePorFaixa().xmlns, NameSpaceABRASFv1);
  const TConfigSchemas& sc = p.ConfigSchemas();
  EXPECT_EQ(sc.Recepcionar, "servico_enviar_lote_rps_envio_v03.xsd");
  // The cancellation alone is checked against a v02 schema here, in line with its namespace
  // without "_v03.xsd".
  EXPECT_EQ(sc.CancelarNFSe, "servico_cancelar_nfse_envio_v02.xsd");
  EXPECT_EQ(sc.ConsultarNFSePorFaixa, "***");
  const TConfigAssinar& a = p.ConfigAssinar();
  EXPECT_TRUE(a.LoteRps && a.ConsultarSituacao && a.ConsultarLote && a.ConsultarNFSeRps && a.ConsultarNFSe &&
              a.CancelarNFSe);
  EXPECT_FALSE(a.ConsultarNFSePorFaixa);
}

// Each request as it travels: the operation element declaring the environment's service
// namespace, the header escaped in "Cabecalho" (not for the cancellation) and the message
// escaped in an element named after it; the answer element under the operation's answer
// is read.
TEST(ISSFortaleza, GoldenRequestsOfTheSixOperationsInBothEnvironments) {
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : v3::Operacoes()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      const LinhaFortaleza& l = Linha(op.Metodo);
      Cenario s(Fortaleza(producao));
      // Request and answer names come from the same row, so a wrong row shows up in the body
      // comparison below.
      s.Responder(Resposta(l.Operacao, Erro(l.Resposta)));
      op.Executar(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      TNFSeWebserviceResponse& r = op.Resposta(s);
      EXPECT_EQ(req.Header("SOAPAction"), "");
      // An exact match of the whole start tag: the service namespace belongs on the operation
      // element, and declaring it on the envelope would fail here.
      EXPECT_EQ(InicioEnvelope(req.Body),
                "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">");
      const std::string cabecalho =
          op.Metodo == tmCancelarNFSe ? "" : "<Cabecalho>" + EscaparTextoXml(kCabecalho) + "</Cabecalho>";
      // The expected body is built from the recorded ArquivoEnvio, so this proves the wrapping and
      // the single level of escaping. That the message itself is right is proved by the golden
      // file below.
      EXPECT_EQ(CorpoSoap(req.Body), "<ns1:" + l.Operacao + " xmlns:ns1=\"" + (producao ? kProducao : kHomologacao) +
                                         "\">" + cabecalho + "<" + l.Mensagem + ">" + EscaparTextoXml(r.ArquivoEnvio) +
                                         "</" + l.Mensagem + "></ns1:" + l.Operacao + ">");
      EXPECT_EQ(TextoDoElemento(req.Body, l.Mensagem), r.ArquivoEnvio);
      // Trim drops the line break at the end of the file. Both environments share one golden file,
      // so the message must not depend on the environment.
      EXPECT_EQ(r.ArquivoEnvio, Trim(testsupport::ReadFile(Golden(l.Golden))));
      // at(0) throws on an empty list, so an answer that was not read fails the test instead of
      // reading past the end.
      EXPECT_EQ(Itens(r.Erros()).at(0), (Item{"E10", "RPS já informado", "Envie outro número"}));
    }
  }
}

// Homologation without the catalogue's HomNameSpace: nothing is sent and the error names
// the key.
TEST(ISSFortaleza, HomologationNeedsTheCatalogueNamespace) {
  OpcoesCenario o = Fortaleza(false);
  // Empties both namespaces, the homologation one that Fortaleza filled in included.
  o.NameSpace = {};
  Cenario s(o);
  s.c.ConsultarSituacao("PROT1");
  const TNFSeConsultaSituacaoResponse& r = s.c.WebService().ConsultaSituacao();
  // Has to stop the test on a mismatch, because Items(0) is read next.
  ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
  EXPECT_NE(r.Erros().Items(0).Descricao.find("HomNameSpace"), std::string::npos) << r.Erros().Items(0).Descricao;
  EXPECT_TRUE(s.http->Requisicoes().empty());
  // Production needs nothing from the catalogue.
  Cenario t(Fortaleza(true));
  t.Responder(Resposta("ConsultarSituacaoLoteRpsV3", Erro("ConsultarSituacaoLoteRpsResposta")));
  t.c.ConsultarSituacao("PROT1");
  EXPECT_EQ(t.http->Requisicoes().size(), 1u);
}

// The cancellation: "Prestador" and "NumeroNfse" with the older namespaces (no "_v03.xsd"),
// the registration only when set; without a number, X108 and nothing sent.
TEST(ISSFortaleza, CancellationMessage) {
  // The registration is set on the built scenario, before cancelling. When it is empty the element
  // must vanish altogether, not appear without content.
  for (const std::string im : {"12345", ""}) {
    SCOPED_TRACE(im);
    Cenario s(Fortaleza());
    s.c.Configuracoes().Geral().Emitente().InscMun = im;
    s.Responder(Resposta("CancelarNfse", Erro("CancelarNfseResposta")));
    Cancelar(s);
    // The whole message is compared, so the order of the elements and both prefix declarations are
    // fixed too. This scenario does not ask for the real certificate, hence the empty Signature.
    EXPECT_EQ(s.c.WebService().CancelaNFSe().ArquivoEnvio,
              "<ns3:CancelarNfseEnvio xmlns:ns3=\"" + kBase + "/servico_cancelar_nfse_envio\" xmlns:ns4=\"" + kBase +
                  "/tipos\"><ns3:Prestador><ns4:Cnpj>11222333000181</ns4:Cnpj>" +
                  (im.empty() ? "" : "<ns4:InscricaoMunicipal>" + im + "</ns4:InscricaoMunicipal>") +
                  "</ns3:Prestador><ns3:NumeroNfse>7</ns3:NumeroNfse><Signature/></ns3:CancelarNfseEnvio>");
    // One entry means the message went to signing once, named by its prefixed root and the
    // unprefixed element to sign.
    EXPECT_EQ(s.Assinados, std::vector<std::string>{"ns3:CancelarNfseEnvio|Prestador"});
  }
  Cenario s(Fortaleza());
  Cancelar(s, "");
  EXPECT_EQ(CodigosErro(s.c.WebService().CancelaNFSe()), std::vector<std::string>{"X108"});
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

// The cancellation succeeds only when "Sucesso" is true, in any letter case.
TEST(ISSFortaleza, CancellationAnswers) {
  // conteudo goes inside CancelarNfseResposta; sucesso is the normalised value expected in the
  // result, and erros the codes in order.
  struct Caso {
    std::string conteudo, sucesso;
    std::vector<std::string> erros;
  };
  // "TRUE" and "true" both end as "True", while "false" and a missing element both end as "False"
  // with X204. A time of cancellation without "Sucesso" confirms nothing. When the service reports
  // its own error, that code comes first and X204 follows: E79, X204.
  const std::vector<Caso> casos = {
      {"<Sucesso>TRUE</Sucesso><DataHora>2026-03-11T10:00:00</DataHora>", "True", {}},
      {"<Sucesso>true</Sucesso>", "True", {}},
      {"<Sucesso>false</Sucesso><DataHora>2026-03-11T10:00:00</DataHora>", "False", {"X204"}},
      {"<DataHora>2026-03-11T10:00:00</DataHora>", "False", {"X204"}},
      {"<ListaMensagemRetorno><MensagemRetorno><Codigo>E79</Codigo><Mensagem>Nota já cancelada</Mensagem>"
       "</MensagemRetorno></ListaMensagemRetorno>",
       "False",
       {"E79", "X204"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.conteudo);
    Cenario s(Fortaleza());
    s.Responder(Resposta("CancelarNfse", "<CancelarNfseResposta xmlns=\"" + kBase +
                                             "/servico_cancelar_nfse_resposta\">" + k.conteudo +
                                             "</CancelarNfseResposta>"));
    Cancelar(s);
    const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
    EXPECT_EQ(CodigosErro(r), k.erros);
    EXPECT_EQ(r.RetCancelamento().Sucesso, k.sucesso);
    // The overall result follows from the error list: the two confirmed cases have no errors and
    // succeed, the other three fail.
    EXPECT_EQ(r.Sucesso, k.erros.empty());
    // The time must be read even when the cancellation is not confirmed, as in the third and
    // fourth cases.
    if (k.conteudo.find("DataHora") != std::string::npos) {
      EXPECT_GT(r.RetCancelamento().DataHora, 0);
    }
    // Picks the cases where X204 stands alone at index 0; with E79 in the list the first item is
    // the service's own text.
    if (k.erros.size() == 1) {
      EXPECT_EQ(r.Erros().Items(0).Descricao, "Confirmação do Cancelamento não encontrada.");
    }
  }
  Cenario s(Fortaleza());
  // An operation answer with no content at all. Which codes result is left open, but there must be
  // an error and no success.
  s.Responder("<ns1:CancelarNfseResponse xmlns:ns1=\"" + kProducao + "\"/>");
  Cancelar(s);
  const std::vector<std::string> erros = CodigosErro(s.c.WebService().CancelaNFSe());
  ASSERT_FALSE(erros.empty());
  EXPECT_FALSE(s.c.WebService().CancelaNFSe().Sucesso);
}

// The lot answer and the lot query with the NFS-e, each directly under the operation's
// answer.
TEST(ISSFortaleza, LotAndLotQueryAnswers) {
  {
    // The inner block ends this scenario before the next one, so the lot query starts with its own
    // component, notes and transport.
    Cenario s(Fortaleza());
    s.NovaNota("10");
    // This answer uses a default namespace, while the query's answer below uses the ns3 and ns4
    // prefixes; both forms have to be read.
    s.Responder(Resposta("RecepcionarLoteRpsV3",
                         "<EnviarLoteRpsResposta xmlns=\"" + kBase +
                             "/servico_enviar_lote_rps_resposta_v03.xsd\">"
                             "<NumeroLote>1</NumeroLote><DataRecebimento>2026-03-10T09:30:00</DataRecebimento>"
                             "<Protocolo>F-1</Protocolo></EnviarLoteRpsResposta>"));
    s.c.Emitir("1", meLoteAssincrono, false);
    EXPECT_EQ(CodigosErro(s.c.WebService().Emite()), std::vector<std::string>{});
    EXPECT_EQ(s.c.WebService().Emite().Protocolo, "F-1");
  }
  Cenario s(Fortaleza());
  s.NovaNota("10");
  s.Responder(Resposta("ConsultarLoteRpsV3", "<ns3:ConsultarLoteRpsResposta xmlns:ns3=\"" + kBase +
                                                 "/servico_consultar_lote_rps_resposta_v03.xsd\" xmlns:ns4=\"" + kBase +
                                                 "/tipos_v03.xsd\"><ns3:Situacao>4</ns3:Situacao><ns3:ListaNfse>" +
                                                 testsupport::CompNfseTeste("321", "10", 1, "ns4:", false) +
                                                 "</ns3:ListaNfse></ns3:ConsultarLoteRpsResposta>"));
  s.c.ConsultarLoteRps("PROT1");
  const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{}) << r.ArquivoRetorno;
  EXPECT_EQ(r.NumeroNota, "321");
  // The note for RPS 10 was already in the component before the query. A count of 1 together with
  // the number 321 shows that the answer did not leave a second note beside it.
  ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "321");
}

// The provider validates before sending: the lot against its v03 schema, the signed
// cancellation against the vendor's older schema; the cancellation as sent verifies.
TEST(ISSFortaleza, ValidatedAndSignedAsSent) {
  // Skips the whole test, the refused lot at the end included, even though that part does not use
  // xmlsec1.
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  QV_REQUIRE_SHARED("schemas/providers_uninfe_via_nfselib/GINFES/servico_cancelar_nfse_envio_v02.xsd");
  for (TMetodo m : {tmRecepcionar, tmCancelarNFSe}) {
    SCOPED_TRACE(m);
    OpcoesCenario o = Fortaleza();
    // Must be set before the scenario is built. The signature has to verify here, which the empty
    // Signature of the other tests could not do.
    o.CertificadoReal = true;
    Cenario s(o);
    s.c.Configuracoes().Geral().MontarPathSchema = false;
    // The schema folder is given directly, with its closing "/" added by hand because the path's
    // string has none.
    s.c.Configuracoes().Arquivos().SetPathSchemas(SchemasGinfes().string() + "/");
    Provedor(s).ConfigSchemas().Validar = true;
    const LinhaFortaleza& l = Linha(m);
    s.Responder(Resposta(l.Operacao, Erro(l.Resposta)));
    if (m == tmRecepcionar) {
      s.NovaNota("10");
      s.c.Emitir("1", meLoteAssincrono, false);
    } else {
      Cancelar(s);
    }
    // The two responses are different types, so one branch is cast to the shared base to give the
    // conditional a common type. The result binds by reference and copies nothing.
    const TNFSeWebserviceResponse& r = m == tmRecepcionar
                                           ? static_cast<TNFSeWebserviceResponse&>(s.c.WebService().Emite())
                                           : s.c.WebService().CancelaNFSe();
    // The cancellation's answer confirms nothing.
    const std::vector<std::string> esperados =
        m == tmRecepcionar ? std::vector<std::string>{"E10"} : std::vector<std::string>{"E10", "X204"};
    // E10 comes from the queued answer, so seeing it means the message passed the schema and
    // reached the transport. A refusal by the schema would show X800, as in the last part.
    EXPECT_EQ(CodigosErro(r), esperados);
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    // The text is taken back out of the recorded envelope, so the signature is verified after
    // escaping and unescaping, not as it was when first made.
    const std::string enviado = TextoDoElemento(s.Ultima().Body, l.Mensagem);
    const auto arquivo = s.dir / "enviado.xml";
    testsupport::WriteFile(arquivo, enviado);
    // Exactly one signature is required first; a file without any could otherwise show an empty
    // list of failures below.
    EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 1);
    EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
  }
  // A lot the schema refuses (an RPS without its service's municipality) is not sent.
  Cenario s(Fortaleza());
  s.c.Configuracoes().Geral().SetSSLXmlSignLib(xsLibXml2);
  s.c.Configuracoes().Geral().MontarPathSchema = false;
  s.c.Configuracoes().Arquivos().SetPathSchemas(SchemasGinfes().string() + "/");
  Provedor(s).ConfigSchemas().Validar = true;
  // Signing is switched off for the lot, which leaves the schema as the step that has to refuse
  // it.
  Provedor(s).ConfigAssinar().LoteRps = false;
  // NovaNota returns the note held by the component, so clearing the field here changes what
  // Emitir writes.
  s.NovaNota("10").Servico.CodigoMunicipio.clear();
  s.c.Emitir("1", meLoteAssincrono, false);
  // The schema's refusal must be the one error reported, with no second error from an attempt to
  // send.
  EXPECT_EQ(CodigosErro(s.c.WebService().Emite()), std::vector<std::string>{"X800"});
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
