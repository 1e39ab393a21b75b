// The DBSeller family (both layouts) and the Contass family over the recording
// transport: the factory and the settings, golden requests of every operation in both
// environments (version 1 and Contass with the namespace made from the operation's
// address, 2.04 with the catalogue's), the service-level error block and the message
// lists in the answers, the 2.04 services-rendered query, the writers' switches, the
// signatures as sent (xmlsec1), the ABRASF 1.00 schema, and the embedded catalogue.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "Contass.Provider.hpp"
#include "DBSeller.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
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

// The namespace expected on the messages of both layouts: the 2.04 tests compare against this same
// value, although the data version there is 2.04.
const std::string kAbrasf1 = "http://www.abrasf.org.br/ABRASF/arquivos/nfse.xsd";
// Left without its closing ">" so that each test can append the expected "xmlns:e" declaration and
// then compare the whole opening tag of the envelope.
const std::string kSoap = "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"";
// Addresses of a municipality of the vendor, and what version 1 declares for each.
const std::string kProducao = "https://nfse.cidade.gov.br/webservice/index/producao";
const std::string kHomologacao = "https://hom.nfse.cidade.gov.br/webservice/index/homologacao";
// Namespaces of the catalogue, which only 2.04 uses.
const std::string kNsPro204 = "http://nfse.cidade.gov.br/webservice/index/producao";
// These differ from the addresses above only in the scheme, http against https. An exact
// comparison of the envelope therefore shows whether a provider took its namespace from the
// catalogue or from the address.
const std::string kNsHom204 = "http://hom.nfse.cidade.gov.br/webservice/index/homologacao";

// Options shared by the scenarios here. An empty Versao leaves the version unstated, and the
// settings test then expects data version 1.00 from DBSeller.
OpcoesCenario DBSeller(bool Producao = true, const std::string& Provedor = "DBSeller",
                       const std::string& Versao = "") {
  OpcoesCenario o;
  o.Provedor = Provedor;
  o.Versao = Versao;
  o.Producao = Producao;
  o.ComEnderecos = false;
  // Only the Recepcionar keys are given, yet the golden tests expect every operation to go to
  // these addresses, so one entry per environment has to serve them all.
  o.Catalogo = {"ProRecepcionar=" + kProducao, "HomRecepcionar=" + kHomologacao};
  // Namespaces the catalogue may give: version 1 never uses them.
  o.NameSpace = {kNsPro204, kNsHom204};
  return o;
}
OpcoesCenario DBSeller204(bool Producao = true) { return DBSeller(Producao, "DBSeller", "2.04"); }

// The cast is to a reference, so a provider of another type throws std::bad_cast and fails the
// test. The scenario must have a provider: with DBSeller at 2.03, for example, Provider() is null
// and this must not be called.
TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

std::filesystem::path Golden(const std::string& AArquivo) {
  return testsupport::SourceDir() / "tests/nfse/providers/golden" / AArquivo;
}

// The service's answer: AConteudo in "return" of "<operation>Response".
std::string Resposta(const std::string& AOperacao, const std::string& AConteudo) {
  // AConteudo goes in untouched, so the caller decides whether it is escaped, in CDATA or bare
  // XML. The ns1 namespace is the production address even in the homologation runs, so those runs
  // also require the answer to be read without matching it to the environment.
  return "<ns1:" + AOperacao + "Response xmlns:ns1=\"" + kProducao + "\"><return>" + AConteudo + "</return></ns1:" +
         AOperacao + "Response>";
}
std::string Abrasf(const std::string& Raiz, const std::string& AConteudo) {
  // The default namespace on the root also covers AConteudo, so fragments such as the message
  // lists are written without any prefix or declaration of their own.
  return "<" + Raiz + " xmlns=\"" + kAbrasf1 + "\">" + AConteudo + "</" + Raiz + ">";
}
const std::string kListaE45 =
    "<ListaMensagemRetorno><MensagemRetorno><Codigo>E45</Codigo><Mensagem>CNPJ do prestador não informado"
    "</Mensagem><Correcao>Informe o CNPJ</Correcao></MensagemRetorno></ListaMensagemRetorno>";
// It has a code and a message but no correction, which is why the expected items for E1 below have
// two values where those for E45 have three.
const std::string kErroWS =
    "<ErroWebServiceResposta><CodigoErro>E1</CodigoErro><MensagemErro>Lote inválido</MensagemErro>"
    "</ErroWebServiceResposta>";

// ---- Version 1

struct LinhaV1 {
  // Metodo is the search key. Operacao names the element on the wire, Resposta the root of the
  // answer's inner document, and Golden the file with the expected message.
  TMetodo Metodo;
  std::string Operacao, Resposta, Golden;
};

// Finds the row by linear search in a table built on the first call; since the table is static,
// the returned reference stays valid. The answer's root is stored because it can't be derived from
// the operation: RecepcionarLoteRps answers with EnviarLoteRpsResposta, and ConsultarNfsePorRps
// with ConsultarNfseRpsResposta.
const LinhaV1& Linha(TMetodo m) {
  static const std::vector<LinhaV1> t = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta", "dbseller_enviar_lote.xml"},
      {tmConsultarSituacao, "ConsultarSituacaoLoteRps", "ConsultarSituacaoLoteRpsResposta",
       "dbseller_consultar_situacao.xml"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta", "dbseller_consultar_lote.xml"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta", "dbseller_consultar_rps.xml"},
      {tmConsultarNFSe, "ConsultarNfse", "ConsultarNfseResposta", "dbseller_consultar_nfse.xml"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta", "dbseller_cancelar.xml"},
  };
  for (const LinhaV1& l : t)
    if (l.Metodo == m) return l;
  // An operation added to the list without a row here throws, so the test fails instead of passing
  // over it.
  throw std::logic_error("operação fora da tabela");
}

// The ABRASF version 1 operations without tmGerar. The table above has no row for that method, so
// leaving it in would make Linha throw.
std::vector<OperacaoComponente> OperacoesV1() {
  std::vector<OperacaoComponente> r;
  for (const OperacaoComponente& op : OperacoesABRASFv1())
    if (op.Metodo != tmGerar) r.push_back(op);
  return r;
}

// ---- Version 2.04

struct Linha204 {
  TMetodo Metodo;
  std::string Operacao, Resposta, Golden;
};

// Works as Linha does, over the 2.04 operations. Here too the answer's root can differ from the
// operation: ConsultarNfsePorFaixa answers with ConsultarNfseFaixaResposta. Each operation in
// OperacoesABRASFv2 needs a row, or the golden test throws.
const Linha204& Linha2(TMetodo m) {
  static const std::vector<Linha204> t = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta", "dbseller204_enviar_lote.xml"},
      {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono", "EnviarLoteRpsSincronoResposta",
       "dbseller204_enviar_lote_sincrono.xml"},
      {tmGerar, "GerarNfse", "GerarNfseResposta", "dbseller204_gerar.xml"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta", "dbseller204_consultar_lote.xml"},
      {tmConsultarNFSePorFaixa, "ConsultarNfsePorFaixa", "ConsultarNfseFaixaResposta",
       "dbseller204_consultar_faixa.xml"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta", "dbseller204_consultar_rps.xml"},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta",
       "dbseller204_servico_prestado.xml"},
      {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta",
       "dbseller204_servico_tomado.xml"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta", "dbseller204_cancelar.xml"},
      {tmSubstituirNFSe, "SubstituirNfse", "SubstituirNfseResposta", "dbseller204_substituir.xml"},
  };
  for (const Linha204& l : t)
    if (l.Metodo == m) return l;
  throw std::logic_error("operação fora da tabela");
}


}  // namespace

// Checks the registry first and then the concrete class that a scenario really gets, since a
// registered version could still create the wrong provider.
TEST(DBSeller, FactoryServesVersions100And204AndContassEveryVersion) {
  EXPECT_TRUE(TVexaNFSeXProviderManager::Registrado(proDBSeller, ve100));
  EXPECT_TRUE(TVexaNFSeXProviderManager::Registrado(proDBSeller, ve204));
  for (TVersaoNFSe v : {ve101, ve200, ve201, ve202, ve203})
    EXPECT_FALSE(TVexaNFSeXProviderManager::Registrado(proDBSeller, v)) << v;
  {
    Cenario s(DBSeller());
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderDBSeller*>(s.c.Provider().get()), nullptr);
    Cenario s204(DBSeller204());
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderDBSeller204*>(s204.c.Provider().get()), nullptr);
    // A version nobody registered gives a null provider, not the nearest version's class.
    Cenario s203(DBSeller(true, "DBSeller", "2.03"));
    EXPECT_EQ(s203.c.Provider(), nullptr);
  }
  // Contass has a single class, so the version text must not change the choice, even when it is
  // empty or is one that DBSeller itself does not serve, such as 2.02.
  for (const char* versao : {"", "1.00", "2.02", "2.04"}) {
    SCOPED_TRACE(versao);
    Cenario s(DBSeller(true, "Contass", versao));
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderContass*>(s.c.Provider().get()), nullptr);
  }
}

TEST(DBSeller, Settings) {
  for (const char* provedor : {"DBSeller", "Contass"}) {
    SCOPED_TRACE(provedor);
    // Contass is deliberately catalogued at 2.04 while the expectations below are those of version
    // 1. VersaoDados must still be 1.00, so the catalogue's version has no effect on it.
    Cenario s(DBSeller(true, provedor, std::string(provedor) == "Contass" ? "2.04" : ""));
    TVexaNFSeXProvider& p = Provedor(s);
    EXPECT_EQ(p.ConfigGeral().Identificador, "");
    EXPECT_EQ(p.ConfigGeral().ModoEnvio, meLoteAssincrono);
    EXPECT_FALSE(p.ConfigGeral().ServicosDisponibilizados().EnviarUnitario);
    EXPECT_TRUE(p.ConfigAssinar().LoteRps);
    EXPECT_FALSE(p.ConfigAssinar().Rps);
    EXPECT_FALSE(p.ConfigAssinar().CancelarNFSe);
    EXPECT_FALSE(p.ConfigAssinar().IncluirURI);
    EXPECT_EQ(p.ConfigWebServices().VersaoDados, "1.00");
    EXPECT_EQ(p.ConfigMsgDados().LoteRps().xmlns, kAbrasf1);
  }
  Cenario s(DBSeller204());
  TVexaNFSeXProvider& p = Provedor(s);
  EXPECT_EQ(p.ConfigGeral().Identificador, "");
  EXPECT_TRUE(p.ConfigGeral().ConsultaPorFaixaPreencherNumNfseFinal);
  EXPECT_EQ(p.ConfigWebServices().VersaoDados, "2.04");
  EXPECT_EQ(p.ConfigWebServices().VersaoAtrib, "2.04");
  EXPECT_EQ(p.ConfigWebServices().AtribVerLote, "");
  EXPECT_TRUE(p.ConfigMsgDados().GerarPrestadorLoteRps);
  EXPECT_TRUE(p.ConfigAssinar().LoteRps);
  EXPECT_FALSE(p.ConfigAssinar().Rps);
  const TConfigMsgDados& md = p.ConfigMsgDados();
  // Walks the message elements by address so that one loop checks them all; an element left with
  // another namespace fails here before it shows up as a golden difference.
  for (const TDocElement* d : {&md.XmlRps(), &md.LoteRps(), &md.ConsultarLote(), &md.ConsultarNFSeRps(),
                               &md.ConsultarNFSePorFaixa(), &md.ConsultarNFSeServicoPrestado(), &md.CancelarNFSe(),
                               &md.GerarNFSe(), &md.SubstituirNFSe()})
    EXPECT_EQ(d->xmlns, kAbrasf1);
}

// Version 1 and Contass: each request as it travels: "e" declared on the envelope with
// the namespace made from the operation's address (the catalogue's namespaces are not
// used), an empty action, "e:<Operation>" holding "xml" with the message in CDATA.
TEST(DBSeller, Version1GoldenRequestsInBothEnvironments) {
  // Both providers and both environments are compared with the same golden files. The message
  // itself must therefore not depend on either; only the URL and the "e" namespace on the envelope
  // may change with the environment.
  for (const char* provedor : {"DBSeller", "Contass"}) {
    for (bool producao : {true, false}) {
      for (const OperacaoComponente& op : OperacoesV1()) {
        SCOPED_TRACE(std::string(provedor) + " " + op.Nome + (producao ? " producao" : " homologacao"));
        const LinhaV1& l = Linha(op.Metodo);
        Cenario s(DBSeller(producao, provedor, std::string(provedor) == "Contass" ? "2.04" : ""));
        // An error answer has the same shape for every operation, apart from its root, so the
        // assertions after the call need no special case for each one.
        s.Responder(Resposta(l.Operacao, EscaparTextoXml(Abrasf(l.Resposta, kListaE45))));
        op.Executar(s);

        // A fatal assertion, because the checks that follow read the last request and would mean
        // nothing if none, or more than one, had been sent.
        ASSERT_EQ(s.http->Requisicoes().size(), 1u);
        const TDFeHttpTeste::Requisicao& req = s.Ultima();
        TNFSeWebserviceResponse& r = op.Resposta(s);
        EXPECT_EQ(req.URL, producao ? kProducao : kHomologacao);
        EXPECT_EQ(req.Method, "POST");
        EXPECT_EQ(req.MimeType, "text/xml");
        EXPECT_EQ(req.Header("SOAPAction"), "");
        EXPECT_EQ(InicioEnvelope(req.Body), kSoap + " xmlns:e=\"" + (producao ? kProducao : kHomologacao) + "\">");
        // Ties the bytes sent to ArquivoEnvio, so the golden comparison just after it also holds
        // for what travelled.
        EXPECT_EQ(CorpoSoap(req.Body), "<e:" + l.Operacao + "><xml><![CDATA[" + r.ArquivoEnvio + "]]></xml></e:" +
                                           l.Operacao + ">");
        // Trim drops the white space around the file's text, such as a final newline, which is not
        // part of the message.
        EXPECT_EQ(r.ArquivoEnvio, Trim(testsupport::ReadFile(Golden(l.Golden))));
        // at(0) throws on an empty list, so an answer whose messages were not read fails the test
        // instead of reading out of range.
        EXPECT_EQ(Itens(r.Erros()).at(0), (Item{"E45", "CNPJ do prestador não informado", "Informe o CNPJ"}));
        EXPECT_FALSE(r.Sucesso);
      }
    }
  }
}

// The namespace is the address's scheme and host (port included), one '/', the path of
// the service and the environment, whatever path the address has.
TEST(DBSeller, Version1NamespaceComesFromTheAddress) {
  struct Caso {
    std::string endereco;
    bool producao;
    std::string ns;
  };
  // The second case has an address ending in "producao" but runs in homologation, and the
  // namespace must follow the environment. In the third, port 8080 stays while the path and the
  // query are dropped. The last has no path at all, and the fixed one is still added.
  const Caso casos[] = {
      {"https://nfse.cidade.gov.br/webservice/index/producao", true,
       "https://nfse.cidade.gov.br/webservice/index/producao"},
      {"https://nfse.cidade.gov.br/webservice/index/producao", false,
       "https://nfse.cidade.gov.br/webservice/index/homologacao"},
      {"http://10.0.0.1:8080/outro/caminho?wsdl", true, "http://10.0.0.1:8080/webservice/index/producao"},
      {"https://so.host", false, "https://so.host/webservice/index/homologacao"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.endereco + (k.producao ? " producao" : " homologacao"));
    OpcoesCenario o = DBSeller(k.producao);
    // Both keys receive the same address, so the last part of the namespace can only come from the
    // environment flag and not from which key was read.
    o.Catalogo = {"ProRecepcionar=" + k.endereco, "HomRecepcionar=" + k.endereco};
    Cenario s(o);
    // The answer is empty because only the request is examined here.
    s.Responder(Resposta("ConsultarLoteRps", ""));
    s.c.ConsultarLoteRps("PROT1");
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    EXPECT_EQ(InicioEnvelope(s.Ultima().Body), kSoap + " xmlns:e=\"" + k.ns + "\">");
  }
}

// The answer's messages: the ABRASF list when there is one, else the service-level error
// block (nothing for an empty message), else the ABRASF reading with its fallbacks; each
// message recorded once. The answer in "return" comes escaped or in CDATA, or, for the
// error block alone, as it is.
TEST(DBSeller, AnswerMessagesOfBothLayouts) {
  const std::string lote =
      "<ListaMensagemRetornoLote><MensagemRetorno><Codigo>L9</Codigo><Mensagem>Lote recusado</Mensagem>"
      "</MensagemRetorno></ListaMensagemRetornoLote>";
  struct Caso {
    const char* nome;
    std::string conteudo;  // of "return"
    std::vector<Item> erros;
  };
  // In "lista e bloco" both kinds of message are present and only E45 is expected, so the block
  // must not be added to the list. In "bloco sem mensagem" the code E1 alone does not count as an
  // error, which gives an empty list and, through the last check of the loop, Sucesso true.
  const std::vector<Caso> casos = {
      {"bloco de erro", EscaparTextoXml(Abrasf("EnviarLoteRpsResposta", kErroWS)), {{"E1", "Lote inválido"}}},
      {"bloco sem mensagem",
       "<![CDATA[" +
           Abrasf("EnviarLoteRpsResposta",
                  "<ErroWebServiceResposta><CodigoErro>E1</CodigoErro><MensagemErro/></ErroWebServiceResposta>") +
           "]]>",
       {}},
      {"lista e bloco", EscaparTextoXml(Abrasf("EnviarLoteRpsResposta", kListaE45 + kErroWS)),
       {{"E45", "CNPJ do prestador não informado", "Informe o CNPJ"}}},
      {"lista do lote", EscaparTextoXml(Abrasf("EnviarLoteRpsResposta", lote)), {{"L9", "Lote recusado"}}},
      {"bloco sozinho", kErroWS, {{"E1", "Lote inválido"}}},
  };
  // Contass catalogued at 2.04 reads as DBSeller version 1.
  for (const auto& [provedor, versao] : {std::pair{"DBSeller", ""}, std::pair{"DBSeller", "2.04"},
                                         std::pair{"Contass", "2.04"}}) {
    for (const Caso& k : casos) {
      SCOPED_TRACE(std::string(k.nome) + " " + provedor + " " + versao);
      Cenario s(DBSeller(true, provedor, versao));
      s.Responder(Resposta("RecepcionarLoteRps", k.conteudo));
      s.NovaNota();
      s.c.Emitir("1", meLoteAssincrono, false);
      const TNFSeEmiteResponse& r = s.c.WebService().Emite();
      EXPECT_EQ(Itens(r.Erros()), k.erros);
      // Success is expected exactly when no message was recorded, even though none of these
      // answers carries a protocol.
      EXPECT_EQ(r.Sucesso, k.erros.empty());
    }
  }
}

TEST(DBSeller, Version1LotAnswerGivesTheProtocol) {
  Cenario s(DBSeller());
  s.NovaNota();
  // The inner document brings its own XML declaration, which is valid only at the start of a
  // document. It has to be taken out of the CDATA as text and parsed separately.
  s.Responder(Resposta("RecepcionarLoteRps",
                       "<![CDATA[<?xml version=\"1.0\" encoding=\"UTF-8\"?>" +
                           Abrasf("EnviarLoteRpsResposta", "<NumeroLote>1</NumeroLote><DataRecebimento>2026-03-10T09:30:00"
                                                           "</DataRecebimento><Protocolo>P-77</Protocolo>") +
                           "]]>"));
  // Sent with meAutomatico on purpose: the mode must resolve to the provider's configured one,
  // which the check on ModoEnvio below confirms to be the asynchronous lot.
  s.c.Emitir("1", meAutomatico, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(r.ModoEnvio, meLoteAssincrono);
  EXPECT_TRUE(r.Sucesso) << testing::PrintToString(CodigosErro(r));
  EXPECT_EQ(r.Protocolo, "P-77");
}

// Version 1 writes no RegimeEspecialTributacao, whatever the invoice says.
TEST(DBSeller, Version1WriterLeavesOutTheSpecialRegime) {
  for (const char* provedor : {"DBSeller", "Contass"}) {
    SCOPED_TRACE(provedor);
    Cenario s(DBSeller(true, provedor));
    TNFSe& n = s.NovaNota();
    // The value is set so that its absence from the XML is the writer's doing and not the result
    // of an empty field.
    n.RegimeEspecialTributacao = retMicroempresaMunicipal;
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    // Confirms that an RPS was really written, since the search for a missing tag would also
    // succeed on an empty text. The exact "<InfRps>" also requires the element to have no
    // attributes.
    EXPECT_NE(xml.find("<InfRps>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("RegimeEspecialTributacao"), std::string::npos) << xml;
  }
}

// The signed lot of version 1 and of Contass, exactly as sent, verifies with xmlsec1
// and validates against the ABRASF 1.00 schema.
TEST(DBSeller, Version1SignedLotVerifiesAsSentAndValidates) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  for (const char* provedor : {"DBSeller", "Contass"}) {
    SCOPED_TRACE(provedor);
    OpcoesCenario o = DBSeller(true, provedor);
    o.CertificadoReal = true;
    Cenario s(o);
    // The "]]>" in the description would close the CDATA section early if it reached the envelope
    // raw. The text read back would then be cut short and differ from ArquivoEnvio.
    s.NovaNota("10").Servico.Discriminacao = "Corte & escova <promo> ]]> fim";
    s.NovaNota("11");
    s.Responder(Resposta("RecepcionarLoteRps", EscaparTextoXml(Abrasf("EnviarLoteRpsResposta", kListaE45))));
    s.c.Emitir("1", meLoteAssincrono, false);
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    // Takes the decoded text of "xml", which is what the receiver would verify, so damage done
    // while wrapping the message shows up as a broken signature.
    const std::string enviado = TextoEm(s.Ultima().Body, {"Body", "RecepcionarLoteRps", "xml"});
    EXPECT_EQ(enviado, s.c.WebService().Emite().ArquivoEnvio);
    EXPECT_EQ(enviado.find(" Id="), std::string::npos) << enviado;
    const auto arquivo = s.dir / "lote.xml";
    testsupport::WriteFile(arquivo, enviado);
    // Two invoices but one signature: the lot is signed and the single RPS are not, as the
    // settings test expects. The count also keeps the next check from passing on a document with
    // no signature at all.
    EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 1);
    EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
    // The schema check runs only when the shared file is found; otherwise the test still covers
    // the signature.
    if (const auto schema = testsupport::SharedFile("schemas/abrasf_v1.00/nfse.xsd"); !schema.empty()) {
      EXPECT_EQ(ErrosSchema(s.dir, schema, enviado), "");
    }
  }
}

// ---- Version 2.04

// Each request as it travels: "e" declared on the envelope with the catalogue's
// namespace of the environment, an empty action, "e:<Operation>" holding "xml" with the
// message escaped whole.
TEST(DBSeller, Version204GoldenRequestsInBothEnvironments) {
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      const Linha204& l = Linha2(op.Metodo);
      Cenario s(DBSeller204(producao));
      s.Responder(Resposta(l.Operacao, EscaparTextoXml(RespostaComErro(l.Resposta, "E160", "Teste"))));
      op.Executar(s);

      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      TNFSeWebserviceResponse& r = op.Resposta(s);
      EXPECT_EQ(req.URL, producao ? kProducao : kHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), "");
      EXPECT_EQ(InicioEnvelope(req.Body), kSoap + " xmlns:e=\"" + (producao ? kNsPro204 : kNsHom204) + "\">");
      // The message is escaped here, not put in CDATA as in version 1, so the expected body is
      // built by escaping ArquivoEnvio once. Escaping it twice or not at all fails.
      EXPECT_EQ(CorpoSoap(req.Body), "<e:" + l.Operacao + "><xml>" + EscaparTextoXml(r.ArquivoEnvio) + "</xml></e:" +
                                         l.Operacao + ">");
      EXPECT_EQ(r.ArquivoEnvio, Trim(testsupport::ReadFile(Golden(l.Golden))));
      const std::vector<std::string> erros = CodigosErro(r);
      // Guards front(), which is undefined on an empty vector. Only the first code is compared, so
      // an operation may record further messages after E160.
      ASSERT_FALSE(erros.empty());
      EXPECT_EQ(erros.front(), "E160");
    }
  }
}

// The lot: no version attribute, no identifier, the ABRASF version 1 namespace, the
// issuer in a "Prestador" group.
TEST(DBSeller, Version204LotForm) {
  Cenario s(DBSeller204());
  s.NovaNota("10");
  s.NovaNota("11");
  s.Responder(Resposta("RecepcionarLoteRps", ""));
  s.c.Emitir("1", meLoteAssincrono, false);
  const std::string& enviado = s.c.WebService().Emite().ArquivoEnvio;
  // rfind with position 0 tests for a prefix: it returns 0 only if the message starts with this
  // text. The rest, with the RPS themselves, is left to the golden files. QuantidadeRps is 2
  // because two invoices were added.
  EXPECT_EQ(enviado.rfind("<EnviarLoteRpsEnvio xmlns=\"" + kAbrasf1 + "\"><LoteRps><NumeroLote>1</NumeroLote>"
                          "<Prestador><CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj>"
                          "<InscricaoMunicipal>12345</InscricaoMunicipal></Prestador><QuantidadeRps>2</QuantidadeRps>",
                          0),
            0u)
      << enviado;
  EXPECT_EQ(enviado.find("versao="), std::string::npos);
  EXPECT_EQ(enviado.find("Id="), std::string::npos);
  // The recorded list must have exactly one entry, the lot, so a signature requested for either
  // RPS would fail the comparison.
  EXPECT_EQ(s.Assinados, std::vector<std::string>{"EnviarLoteRpsEnvio|LoteRps"});
}

// The services-rendered query has the extra "ConsultarNfseEnvio" level and never a page.
TEST(DBSeller, Version204ServicesRenderedQueryHasNoPage) {
  // The same text is expected for pages 1 and 3. Trying a page other than the first matters, since
  // a writer might leave out only page 1.
  for (int pagina : {1, 3}) {
    SCOPED_TRACE(pagina);
    Cenario s(DBSeller204());
    s.Responder(Resposta("ConsultarNfseServicoPrestado", ""));
    s.c.ConsultarNFSeServicoPrestadoPorNumero("7", pagina);
    const std::string& enviado = s.c.WebService().ConsultaNFSe().ArquivoEnvio;
    EXPECT_EQ(enviado, "<ConsultarNfseServicoPrestadoEnvio xmlns=\"" + kAbrasf1 +
                           "\"><ConsultarNfseEnvio><Prestador><CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj>"
                           "<InscricaoMunicipal>12345</InscricaoMunicipal></Prestador><NumeroNfse>7</NumeroNfse>"
                           "</ConsultarNfseEnvio></ConsultarNfseServicoPrestadoEnvio>");
  }
}

// A namespace the catalogue lacks stops the call before anything is sent, naming the key
// (an empty one would declare "e" with no namespace, which is not XML).
TEST(DBSeller, Version204NeedsTheCatalogueNamespace) {
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao);
    OpcoesCenario o = DBSeller204(producao);
    // Only the namespace of the environment in use is blank. The other stays filled, so falling
    // back to it would let the call through and fail the test.
    o.NameSpace = producao ? std::pair<std::string, std::string>{"", kNsHom204}
                           : std::pair<std::string, std::string>{kNsPro204, ""};
    Cenario s(o);
    s.c.ConsultarLoteRps("PROT1");
    const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
    // Fatal, because the next line reads item 0 of the errors and needs it to exist.
    ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
    EXPECT_NE(r.Erros().Items(0).Descricao.find(producao ? "(chave ProNameSpace)" : "(chave HomNameSpace)"),
              std::string::npos)
        << r.Erros().Items(0).Descricao;
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

TEST(DBSeller, Version204WriterSwitches) {
  Cenario s(DBSeller204());
  TNFSe& n = s.NovaNota();
  // Both country codes are filled in so that the missing CodigoPais below proves the writer omits
  // them.
  n.Servico.CodigoPais = 1058;
  n.Tomador.Endereco.CodigoPais = 1058;
  const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
  EXPECT_NE(xml.find("<TomadorServico>"), std::string::npos) << xml;
  // The closing ">" makes the search exact: "<TomadorServico>" does not contain "<Tomador>", so
  // the two checks don't interfere.
  EXPECT_EQ(xml.find("<Tomador>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("CodigoPais"), std::string::npos) << xml;
  EXPECT_EQ(xml.find(" Id="), std::string::npos) << xml;
  // Values left at zero must still be written, as 0.00, instead of being dropped. For Aliquota
  // only the opening tag is sought, so its number is not fixed here.
  for (const char* tag : {"<ValorDeducoes>0.00</ValorDeducoes>", "<ValorPis>0.00</ValorPis>",
                          "<ValorCofins>0.00</ValorCofins>", "<ValorInss>0.00</ValorInss>", "<ValorIr>0.00</ValorIr>",
                          "<ValorCsll>0.00</ValorCsll>", "<OutrasRetencoes>0.00</OutrasRetencoes>",
                          "<ValTotTributos>0.00</ValTotTributos>", "<ValorIss>0.00</ValorIss>", "<Aliquota>",
                          "<DescontoIncondicionado>0.00</DescontoIncondicionado>",
                          "<DescontoCondicionado>0.00</DescontoCondicionado>"})
    EXPECT_NE(xml.find(tag), std::string::npos) << tag << "\n" << xml;
}

// The signed lot, exactly as sent, verifies with xmlsec1.
TEST(DBSeller, Version204SignedLotVerifiesAsSent) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = DBSeller204();
  o.CertificadoReal = true;
  Cenario s(o);
  // The "&" and the angle brackets are escaped once inside the message and again when it is put in
  // the envelope. Reading the element back must undo only the outer level, or the text would no
  // longer match what was signed.
  s.NovaNota("10").Servico.Discriminacao = "Corte & escova <promo>";
  s.Responder(Resposta("RecepcionarLoteRps", ""));
  s.c.Emitir("1", meLoteAssincrono, false);
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  const std::string enviado = TextoEm(s.Ultima().Body, {"Body", "RecepcionarLoteRps", "xml"});
  EXPECT_EQ(enviado, s.c.WebService().Emite().ArquivoEnvio);
  const auto arquivo = s.dir / "lote.xml";
  testsupport::WriteFile(arquivo, enviado);
  // Counted before the failures are listed, since a file without signatures would have no failures
  // to report.
  EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 1);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
