// The SilTecnologia family over the recording transport, in both layouts: the factory
// and the settings, golden requests of every operation in both environments (the
// message in CDATA inside "xml", no action, "ns2" / "nfse" bound to the ABRASF
// web-service namespace), the plain-text "return" of a failed 2.03 send, the 2.03
// writer's switches, the signatures as sent (xmlsec1) and the ABRASF schemas.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "SilTecnologia.Provider.hpp"
#include "TestRespostas.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Puts both SilTecnologia layouts through one shared request check, then tests what sets them
// apart. A table for each layout ties an operation to its SOAP element, its answer root and its
// golden file, and ConferirRequisicoes receives that table as a function. Resposta builds the
// answers the recording transport returns, and Enviado reads a sent message back as parsed text.
// The signature test signs with a real certificate and is skipped when xmlsec1 is absent.
const std::string kServico = "http://nfse.abrasf.org.br";
// Namespace of the version 1 answer document; the 2.03 success answer further down uses a
// different one.
const std::string kAbrasf1 = "http://www.abrasf.org.br/ABRASF/arquivos/nfse.xsd";
// Left without its closing ">" because the check adds the declaration of the operation's prefix
// before closing the tag.
const std::string kSoap = "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"";

// An empty version selects the version 1 layout, which is how the golden requests of LinhaV1 are
// run. The factory test also asks for "1.00" by name.
OpcoesCenario SilTecnologia(bool Producao = true, const std::string& Versao = "") {
  OpcoesCenario o;
  o.Provedor = "SilTecnologia";
  o.Versao = Versao;
  o.Producao = Producao;
  return o;
}
OpcoesCenario SilTecnologia203(bool Producao = true) { return SilTecnologia(Producao, "2.03"); }

// Returns the common base, so the same helper serves the classes of both layouts. A cast to a
// reference throws std::bad_cast on a mismatch instead of giving null.
TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

// Golden files are read from the source tree, so an edited file takes effect without being copied
// to the build directory.
std::filesystem::path Golden(const std::string& AArquivo) {
  return testsupport::SourceDir() / "tests/nfse/providers/golden" / AArquivo;
}

// The service's answer: AConteudo in "return" of "<P:operation>Response".
std::string Resposta(const std::string& AElemento, const std::string& AConteudo) {
  // Takes the prefix from the element's name: "ns2:cancelarNfse" gives "ns2" and an answer element
  // "ns2:cancelarNfseResponse" that declares it. AConteudo goes in untouched, so callers have to
  // escape a document or wrap it in CDATA first.
  const std::string prefixo = AElemento.substr(0, AElemento.find(':'));
  return "<" + AElemento + "Response xmlns:" + prefixo + "=\"" + kServico + "\"><return>" + AConteudo + "</return></" +
         AElemento + "Response>";
}

// What the service calls each operation: the element, the ABRASF answer root, the golden
// message.
struct Linha {
  // Metodo is the search key. Elemento includes its prefix, which the request check splits off to
  // find the expected declaration on the envelope.
  TMetodo Metodo;
  std::string Elemento, Resposta, Golden;
};

// The table is static, so the returned reference stays valid after the call. An operation without
// a row, such as tmGerar, throws instead of yielding an empty row.
const Linha& LinhaV1(TMetodo m) {
  static const std::vector<Linha> t = {
      {tmRecepcionar, "ns2:recepcionarLoteRps", "EnviarLoteRpsResposta", "siltecnologia_enviar_lote.xml"},
      {tmConsultarSituacao, "ns2:consultarSituacaoLoteRPS", "ConsultarSituacaoLoteRpsResposta",
       "siltecnologia_consultar_situacao.xml"},
      {tmConsultarLote, "ns2:consultarLoteRps", "ConsultarLoteRpsResposta", "siltecnologia_consultar_lote.xml"},
      {tmConsultarNFSePorRps, "ns2:consultarNFSePorRPS", "ConsultarNfseRpsResposta", "siltecnologia_consultar_rps.xml"},
      {tmConsultarNFSe, "ns2:consultarNfse", "ConsultarNfseResposta", "siltecnologia_consultar_nfse.xml"},
      {tmCancelarNFSe, "ns2:cancelarNfse", "CancelarNfseResposta", "siltecnologia_cancelar.xml"},
  };
  for (const Linha& l : t)
    if (l.Metodo == m) return l;
  throw std::logic_error("operação fora da tabela");
}

// The queries for provided and taken services share the answer root "ConsultarNfseResposta", so
// what tells them apart is the request element and the golden file. A new operation in the common
// version 2 list needs a row here, or the lookup throws.
const Linha& Linha203(TMetodo m) {
  static const std::vector<Linha> t = {
      {tmRecepcionar, "nfse:recepcionarLoteRps", "EnviarLoteRpsResposta", "siltecnologia203_enviar_lote.xml"},
      {tmRecepcionarSincrono, "nfse:recepcionarLoteRpsSincrono", "EnviarLoteRpsSincronoResposta",
       "siltecnologia203_enviar_lote_sincrono.xml"},
      {tmGerar, "nfse:gerarNfse", "GerarNfseResposta", "siltecnologia203_gerar.xml"},
      {tmConsultarLote, "nfse:consultarLoteRps", "ConsultarLoteRpsResposta", "siltecnologia203_consultar_lote.xml"},
      {tmConsultarNFSePorFaixa, "nfse:consultarNfsePorFaixa", "ConsultarNfseFaixaResposta",
       "siltecnologia203_consultar_faixa.xml"},
      {tmConsultarNFSePorRps, "nfse:consultarNfsePorRps", "ConsultarNfseRpsResposta",
       "siltecnologia203_consultar_rps.xml"},
      {tmConsultarNFSeServicoPrestado, "nfse:consultarNfseServicoPrestado", "ConsultarNfseResposta",
       "siltecnologia203_servico_prestado.xml"},
      {tmConsultarNFSeServicoTomado, "nfse:consultarNfseServicoTomado", "ConsultarNfseResposta",
       "siltecnologia203_servico_tomado.xml"},
      {tmCancelarNFSe, "nfse:cancelarNfse", "CancelarNfseResposta", "siltecnologia203_cancelar.xml"},
      {tmSubstituirNFSe, "nfse:substituirNfse", "SubstituirNfseResposta", "siltecnologia203_substituir.xml"},
  };
  for (const Linha& l : t)
    if (l.Metodo == m) return l;
  throw std::logic_error("operação fora da tabela");
}

// Drops tmGerar from the common list because LinhaV1 has no row for it and would throw.
std::vector<OperacaoComponente> OperacoesV1() {
  std::vector<OperacaoComponente> r;
  for (const OperacaoComponente& op : OperacoesABRASFv1())
    if (op.Metodo != tmGerar) r.push_back(op);
  return r;
}

// The message as the service reads it from "xml".
std::string Enviado(const TDFeHttpTeste::Requisicao& ARequisicao, const std::string& AElemento) {
  // Looks the element up by its local name: "nfse:gerarNfse" becomes "gerarNfse". With no colon,
  // find gives npos and adding 1 wraps to 0, so the whole name is kept. Reading through the parser
  // also removes the CDATA section.
  return TextoEm(ARequisicao.Body, {"Body", AElemento.substr(AElemento.find(':') + 1), "xml"});
}

// The golden requests of one layout, both environments: the operation's element, with
// the message in CDATA inside "xml", the prefix declared on the envelope, no action.
void ConferirRequisicoes(const std::vector<OperacaoComponente>& AOperacoes, const std::string& AVersao,
                         const Linha& (*ALinha)(TMetodo)) {
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : AOperacoes) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      const Linha& l = ALinha(op.Metodo);
      // The request count below has to be that of one operation, so a scenario is not carried over
      // to the next.
      Cenario s(SilTecnologia(producao, AVersao));
      // A readable error answer serves two ends: the request is recorded, and E160 coming back at
      // the end shows that this operation's answer root was unescaped and read.
      s.Responder(Resposta(l.Elemento, EscaparTextoXml(RespostaComErro(l.Resposta, "E160", "Teste"))));
      op.Executar(s);

      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      TNFSeWebserviceResponse& r = op.Resposta(s);
      const std::string prefixo = l.Elemento.substr(0, l.Elemento.find(':'));
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.MimeType, "text/xml");
      EXPECT_EQ(req.Header("SOAPAction"), "");
      // For the version 1 operations the prefix is "ns2" and for 2.03 it is "nfse". An exact match
      // means that no other declaration may appear on the envelope.
      EXPECT_EQ(InicioEnvelope(req.Body), kSoap + " xmlns:" + prefixo + "=\"" + kServico + "\">");
      // Ties the body to the response's ArquivoEnvio, which is compared with the golden file next.
      // Together they show that the bytes sent are the golden message, with nothing added around
      // it inside "xml".
      EXPECT_EQ(CorpoSoap(req.Body), "<" + l.Elemento + "><xml><![CDATA[" + r.ArquivoEnvio + "]]></xml></" +
                                         l.Elemento + ">");
      // Trim removes blanks around the file's content, such as a final line break, which the
      // message does not have.
      EXPECT_EQ(r.ArquivoEnvio, Trim(testsupport::ReadFile(Golden(l.Golden))));
      const std::vector<std::string> erros = CodigosErro(r);
      ASSERT_FALSE(erros.empty());
      EXPECT_EQ(erros.front(), "E160");
    }
  }
}

}  // namespace

// Asks the provider manager first and then builds scenarios, so that both the registration and the
// class created are checked.
TEST(SilTecnologia, FactoryServesVersions100And203Only) {
  EXPECT_TRUE(TVexaNFSeXProviderManager::Registrado(proSilTecnologia, ve100));
  EXPECT_TRUE(TVexaNFSeXProviderManager::Registrado(proSilTecnologia, ve203));
  Cenario s1(SilTecnologia(true, "1.00"));
  EXPECT_NE(dynamic_cast<TVexaNFSeProviderSilTecnologia*>(s1.c.Provider().get()), nullptr);
  Cenario s203(SilTecnologia203());
  EXPECT_NE(dynamic_cast<TVexaNFSeProviderSilTecnologia203*>(s203.c.Provider().get()), nullptr);
  // For versions without a registration the component is left with no provider, and creating the
  // scenario must still succeed.
  for (const char* versao : {"2.01", "2.02", "2.04"}) {
    SCOPED_TRACE(versao);
    Cenario s(SilTecnologia(true, versao));
    EXPECT_EQ(s.c.Provider(), nullptr);
  }
}

// Version 1 signs the lot but neither the RPS nor the cancellation, while 2.03 signs its queries
// and cancellation as well. The signature test builds its list of cases on this difference.
TEST(SilTecnologia, Settings) {
  {
    Cenario s(SilTecnologia());
    TVexaNFSeXProvider& p = Provedor(s);
    EXPECT_FALSE(p.ConfigGeral().UseCertificateHTTP);
    EXPECT_EQ(p.ConfigGeral().ModoEnvio, meLoteAssincrono);
    EXPECT_TRUE(p.ConfigAssinar().LoteRps);
    EXPECT_FALSE(p.ConfigAssinar().Rps);
    EXPECT_FALSE(p.ConfigAssinar().CancelarNFSe);
    EXPECT_FALSE(p.ConfigAssinar().IncluirURI);
  }
  Cenario s(SilTecnologia203());
  TVexaNFSeXProvider& p = Provedor(s);
  EXPECT_EQ(p.ConfigWebServices().VersaoDados, "2.03");
  EXPECT_EQ(p.ConfigWebServices().VersaoAtrib, "2.03");
  // In C++ source this is the four characters backslash, s, backslash, n, not a blank followed by
  // a line break.
  EXPECT_EQ(p.ConfigGeral().QuebradeLinha, "\\s\\n");
  EXPECT_TRUE(p.ConfigGeral().ConsultaPorFaixaPreencherNumNfseFinal);
  EXPECT_FALSE(p.ConfigAssinar().IncluirURI);
  // Walks over pointers to members, so one statement reads a different flag of the same settings
  // object on each pass.
  for (bool TConfigAssinar::*a :
       {&TConfigAssinar::LoteRps, &TConfigAssinar::ConsultarLote, &TConfigAssinar::ConsultarNFSeRps,
        &TConfigAssinar::ConsultarNFSePorFaixa, &TConfigAssinar::ConsultarNFSeServicoPrestado,
        &TConfigAssinar::ConsultarNFSeServicoTomado, &TConfigAssinar::CancelarNFSe, &TConfigAssinar::RpsGerarNFSe,
        &TConfigAssinar::RpsSubstituirNFSe})
    EXPECT_TRUE(p.ConfigAssinar().*a);
  // Stays off although the two flags for the RPS in the unitary send and the substitution are on.
  // That is why a 2.03 lot carries one signature, its own.
  EXPECT_FALSE(p.ConfigAssinar().Rps);
}

// The empty version must be paired with LinhaV1, since the scenario's layout and the table of
// expected names are chosen separately.
TEST(SilTecnologia, Version1GoldenRequestsInBothEnvironments) {
  ConferirRequisicoes(OperacoesV1(), "", &LinhaV1);
}

TEST(SilTecnologia, Version203GoldenRequestsInBothEnvironments) {
  ConferirRequisicoes(OperacoesABRASFv2(), "2.03", &Linha203);
}

// A failed 2.03 send whose answer is the service's own text in "return" gets that text
// as an error with an empty code, besides what the ABRASF reading found; an answer the
// ABRASF reading takes as a success, or one whose failure is the ABRASF answer, adds
// nothing. An asynchronous lot answered with text alone is no success either.
TEST(SilTecnologia, Version203ReturnTextOfAFailedSend) {
  // The answer's own namespace; despite the name it has nothing to do with the "ns2" prefix of
  // version 1.
  const std::string ns2 = "http://www.abrasf.org.br/nfse.xsd";
  struct Caso {
    const char* nome;
    TmodoEnvio modo;
    std::string conteudo;  // of "return"
    std::vector<Item> erros;
  };
  // In the synchronous and unitary sends the missing note list gives X202 first and the text comes
  // second. The asynchronous send has no such list, so the text stands alone, and its leading
  // blanks and final line break are trimmed off.
  const std::vector<Caso> casos = {
      {"texto, lote sincrono", meLoteSincrono, "Serviço fora do ar",
       {{"X202", "Lista de NFSe não encontrada! (ListaNfse)"}, {"", "Serviço fora do ar"}}},
      {"texto, lote assincrono", meLoteAssincrono, "  Serviço fora do ar\n", {{"", "Serviço fora do ar"}}},
      {"texto, unitario", meUnitario, "Serviço fora do ar",
       {{"X202", "Lista de NFSe não encontrada! (ListaNfse)"}, {"", "Serviço fora do ar"}}},
      {"erro ABRASF", meLoteAssincrono,
       EscaparTextoXml(RespostaComErro("EnviarLoteRpsResposta", "E160", "Teste")), {{"E160", "Teste"}}},
      {"sucesso", meLoteSincrono,
       EscaparTextoXml("<EnviarLoteRpsSincronoResposta xmlns=\"" + ns2 + "\"><Protocolo>P-1</Protocolo><ListaNfse>" +
                       testsupport::CompNfseTeste("321", "10", 2, "", false) +
                       "</ListaNfse></EnviarLoteRpsSincronoResposta>"),
       {}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(SilTecnologia203());
    s.NovaNota("10");
    // The row must match the mode, as the answer element is built from it: synchronous and unitary
    // have their own operations, and the remaining mode falls to tmRecepcionar.
    const Linha& l = Linha203(k.modo == meLoteSincrono ? tmRecepcionarSincrono
                              : k.modo == meUnitario   ? tmGerar
                                                       : tmRecepcionar);
    s.Responder(Resposta(l.Elemento, k.conteudo));
    s.c.Emitir("1", k.modo, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    // Compares the whole list, order included, so an extra or repeated error also fails.
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    // Success has to go together with an empty error list. For the asynchronous text answer this
    // shows that the added text also turns the send into a failure.
    EXPECT_EQ(r.Sucesso, k.erros.empty());
  }
}

// Version 1: the cancellation's answer is the "return" element itself, its document
// decoded; the other answers are the ABRASF element inside it.
TEST(SilTecnologia, Version1CancellationAnswer) {
  Cenario s(SilTecnologia());
  // The document comes in CDATA here, while the request tests send it escaped; both forms have to
  // be decoded.
  s.Responder(Resposta("ns2:cancelarNfse",
                       "<![CDATA[<CancelarNfseResposta xmlns=\"" + kAbrasf1 +
                           "\"><Cancelamento><Confirmacao><Pedido><InfPedidoCancelamento><IdentificacaoNfse>"
                           "<Numero>7</Numero></IdentificacaoNfse><CodigoCancelamento>1</CodigoCancelamento>"
                           "</InfPedidoCancelamento></Pedido><DataHora>2026-03-10T09:30:00</DataHora></Confirmacao>"
                           "</Cancelamento></CancelarNfseResposta>]]>"));
  // The number and the cancellation code are enough for this layout: no reason is given, and the
  // test still expects an empty error list.
  TInfCancelamento inf;
  inf.NumeroNFSe = "7";
  inf.CodCancelamento = "1";
  s.c.CancelarNFSe(inf);
  const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_TRUE(r.Sucesso);
  // The stored answer must start at the ABRASF element, which shows that the "return" around it
  // was removed and its content decoded.
  EXPECT_EQ(r.ArquivoRetorno.Texto().rfind("<CancelarNfseResposta", 0), 0u) << r.ArquivoRetorno;
  // A date above zero means that the confirmation's DataHora was found and converted.
  EXPECT_GT(r.RetCancelamento().DataHora, 0);
}

// Works on the XML the writer generates for the note, without sending anything.
TEST(SilTecnologia, Version203WriterSwitches) {
  // A rate of zero must still be written, as "0.00", and 2.5 is padded to "2.50".
  for (double aliquota : {0.0, 2.5}) {
    SCOPED_TRACE(aliquota);
    Cenario s(SilTecnologia203());
    TNFSe& n = s.NovaNota();
    n.Servico.Valores.Aliquota = aliquota;
    // A filled-in value, so its absence from the XML comes from the writer's setting and not from
    // an empty field.
    n.Servico.CodigoPais = 1058;
    n.InformacoesComplementares = "Obs & notas";
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    EXPECT_NE(xml.find(aliquota == 0 ? "<Aliquota>0.00</Aliquota>" : "<Aliquota>2.50</Aliquota>"), std::string::npos)
        << xml;
    EXPECT_EQ(xml.find("CodigoPais"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<InformacoesComplementares>Obs &amp; notas</InformacoesComplementares>"), std::string::npos)
        << xml;
  }
  // The other side of the check: a note with no additional information gets no element at all, not
  // an empty one.
  Cenario s(SilTecnologia203());
  s.NovaNota();
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->GerarXML().find("InformacoesComplementares"), std::string::npos);
}

// Every signed message, exactly as sent (the text of "xml"), verifies with xmlsec1; the
// lots validate against the ABRASF schema of their version (the version 1 writer's "Id"
// attributes, which the published 1.00 schema spells "id", checked under that name).
// The RPS of the 2.03 unitary send is signed over its whole document (no identifier
// reference): its signature verifies in the RPS as saved, not inside the request.
TEST(SilTecnologia, SignedMessagesVerifyAsSentAndLotsValidate) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  // An empty versao means version 1 and also selects LinhaV1. An empty schema ends the case after
  // its signature has been checked.
  struct Caso {
    std::string versao;
    TMetodo metodo;
    std::function<void(Cenario&)> executar;
    std::string schema;  // for the lots
  };
  auto Cancelar = [](Cenario& s) {
    TInfCancelamento inf;
    inf.NumeroNFSe = "7";
    inf.CodCancelamento = "1";
    s.c.CancelarNFSe(inf);
  };
  // Version 1 has a single row because its settings sign the lot but not the cancellation. In 2.03
  // the lot, the unitary send, the queries and the cancellation are covered.
  const std::vector<Caso> casos = {
      {"", tmRecepcionar, [](Cenario& s) { s.c.Emitir("1", meLoteAssincrono, false); }, "schemas/abrasf_v1.00/nfse.xsd"},
      {"2.03", tmRecepcionar, [](Cenario& s) { s.c.Emitir("1", meLoteAssincrono, false); },
       "schemas/abrasf_v2.03/nfse_v2-03.xsd"},
      {"2.03", tmGerar, [](Cenario& s) { s.c.Emitir("1", meUnitario, false); }, ""},
      {"2.03", tmConsultarLote, [](Cenario& s) { s.c.ConsultarLoteRps("PROT1"); }, ""},
      {"2.03", tmConsultarNFSePorRps, [](Cenario& s) { s.c.ConsultarNFSePorRps("10", "A", "1"); }, ""},
      {"2.03", tmConsultarNFSePorFaixa, [](Cenario& s) { s.c.ConsultarNFSePorFaixa("1", "5"); }, ""},
      {"2.03", tmConsultarNFSeServicoPrestado, [](Cenario& s) { s.c.ConsultarNFSeServicoPrestadoPorNumero("7"); }, ""},
      {"2.03", tmConsultarNFSeServicoTomado, [](Cenario& s) { s.c.ConsultarNFSeServicoTomadoPorNumero("7"); }, ""},
      {"2.03", tmCancelarNFSe, Cancelar, ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.versao + " " + std::to_string(k.metodo));
    OpcoesCenario o = SilTecnologia(true, k.versao);
    // Needed for a signature that xmlsec1 can verify.
    o.CertificadoReal = true;
    Cenario s(o);
    // "&", "<" and ">" test the escaping of the text, and "]]>" is the sequence that closes a
    // CDATA section: left as it is, it would cut the message short inside "xml".
    s.NovaNota("10").Servico.Discriminacao = "Corte & escova <promo> ]]> fim";
    const Linha& l = k.versao.empty() ? LinhaV1(k.metodo) : Linha203(k.metodo);
    s.Responder(Resposta(l.Elemento, EscaparTextoXml(RespostaComErro(l.Resposta, "E160", "Teste"))));
    k.executar(s);
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    // Takes the text after parsing, because the signature has to hold for what the receiver reads
    // and not for the wrapped form.
    const std::string enviado = Enviado(s.Ultima(), l.Elemento);
    const auto arquivo = s.dir / "enviado.xml";
    // For the unitary send the file holds the note's saved RPS, the document its signature covers;
    // for the other cases it holds the message sent.
    testsupport::WriteFile(arquivo, k.metodo == tmGerar ? s.c.NotasFiscais().Items(0)->XmlRps : enviado);
    EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 1) << enviado;
    EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
    // The RPS sent carries the signature of the RPS saved.
    if (k.metodo == tmGerar) {
      // Comparing the signature value links the two documents: the verification above ran on the
      // saved RPS, and this shows that the same signature went into the request.
      EXPECT_NE(enviado.find("<SignatureValue>" + TextoEm(s.c.NotasFiscais().Items(0)->XmlRps,
                                                          {"Signature", "SignatureValue"}) + "</SignatureValue>"),
                std::string::npos);
    }
    if (k.schema.empty()) continue;  // a query or cancellation: no layout to check
    const std::filesystem::path schema = testsupport::SharedFile(k.schema);
    // An empty path means that the schema was not found, and the case then ends with its signature
    // checks.
    if (schema.empty()) continue;
    // The rename is applied to a copy and after the signature check. Changing "Id" to "id" alters
    // signed content, so the verified file must keep the original spelling.
    EXPECT_EQ(ErrosSchema(s.dir, schema,
                          k.versao.empty() ? StringReplace(enviado, " Id=\"", " id=\"", rfReplaceAll) : enviado),
              "");
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
