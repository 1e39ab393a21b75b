// The ISSSJP family over the recording transport: golden requests of the six operations
// (CDATA for the lot and the NFS-e query, escaped for the others), the identifier on the
// roots of the lot query and the NFS-e query, well-formed messages of the shape of real
// ones, the signed lot and queries as sent (xmlsec1), and the answers in "return".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "FamiliasV3TesteSupport.hpp"
#include "ISSSJP.Provider.hpp"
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

// Root of all the namespaces checked here. The envelope uses it bare and the schema namespaces
// append a path such as "/tipos_v03.xsd", so it must not end in a slash.
const std::string kSJP = "http://nfe.sjp.pr.gov.br";
// Compared character by character, both with the provider's setting and with "arg0" of each golden
// request, so attribute order and blanks count.
const std::string kCabecalho =
    "<ns2:cabecalho versao=\"3\" xmlns:ns2=\"http://nfe.sjp.pr.gov.br/cabecalho_v03.xsd\"><versaoDados>3</versaoDados>"
    "</ns2:cabecalho>";

// Returns a fresh value, which lets a test change its own copy before building the scenario, as
// the signature test does with CertificadoReal.
OpcoesCenario SJP() {
  OpcoesCenario o;
  o.Provedor = "ISSSJP";
  return o;
}

// The cast to a reference throws std::bad_cast when the scenario holds another provider, so a
// wrong setup fails at once instead of giving misleading results.
TVexaNFSeProviderISSSJP& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeProviderISSSJP&>(*s.c.Provider()); }

// One row per operation. Operacao is the bare action as sent in SOAPAction, and the body element
// adds "nfse_" to it. Resposta is the root of the answer without prefix, and CDATA tells how
// header and message are wrapped, false meaning escaped text.
struct LinhaSJP {
  TMetodo Metodo;
  std::string Operacao, Resposta, Golden;
  bool CDATA;
};

// The table is static because Linha hands out references to its rows, which must outlive the call.
// An operation added to the loops over v3::Operacoes() needs a row here too.
const std::vector<LinhaSJP>& Linhas() {
  static const std::vector<LinhaSJP> t = {
      {tmRecepcionar, "RecepcionarLoteRpsV3", "EnviarLoteRpsResposta", "isssjp_enviar_lote.xml", true},
      {tmConsultarSituacao, "ConsultarSituacaoLoteRpsV3", "ConsultarSituacaoLoteRpsResposta",
       "isssjp_consultar_situacao.xml", false},
      {tmConsultarLote, "ConsultarLoteRpsV3", "ConsultarLoteRpsResposta", "isssjp_consultar_lote.xml", false},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRpsV3", "ConsultarNfseRpsResposta", "isssjp_consultar_rps.xml", false},
      {tmConsultarNFSe, "ConsultarNfseV3", "ConsultarNfseResposta", "isssjp_consultar_nfse.xml", true},
      {tmCancelarNFSe, "CancelarNfseV3", "CancelarNfseResposta", "isssjp_cancelar.xml", false},
  };
  return t;
}

const LinhaSJP& Linha(TMetodo m) { return v3::LinhaDe(Linhas(), m); }

// Builds a refusal under the given root: Erro("CancelarNfseResposta") gives
// ns3:CancelarNfseResposta holding one message, E160. The list is in the answer namespace (ns3)
// and its fields in the types namespace (ns4).
std::string Erro(const std::string& Raiz) {
  return "<ns3:" + Raiz + " xmlns:ns3=\"" + kSJP + "/resposta_v03.xsd\" xmlns:ns4=\"" + kSJP +
         "/tipos_v03.xsd\"><ns3:ListaMensagemRetorno><ns4:MensagemRetorno><ns4:Codigo>E160</ns4:Codigo>"
         "<ns4:Mensagem>Protocolo inexistente</ns4:Mensagem></ns4:MensagemRetorno></ns3:ListaMensagemRetorno></ns3:" +
         Raiz + ">";
}

// Prepares the refusal for one operation and has to run before the operation is executed. Tests
// that look only at the request can use it as well, since the request has already been recorded
// when the answer is read.
void Responder(Cenario& s, TMetodo m) {
  const LinhaSJP& l = Linha(m);
  s.Responder(RespostaReturn("nfse_" + l.Operacao, kSJP, Erro(l.Resposta)));
}

}  // namespace

TEST(ISSSJP, FamilySettings) {
  for (TVersaoNFSe v : {ve100, ve200}) EXPECT_TRUE(TVexaNFSeXProviderManager::Registrado(proISSSJP, v));
  Cenario s(SJP());
  TVexaNFSeProviderISSSJP& p = Provedor(s);
  // Validar is read from a separate instance obtained from the manager, not from the scenario's
  // provider that the other expectations use. The ASSERT stops the test before a null result is
  // dereferenced.
  auto novo = TVexaNFSeXProviderManager::GetProvider(&s.c, proISSSJP, ve100);
  ASSERT_NE(novo, nullptr);
  EXPECT_TRUE(novo->ConfigSchemas().Validar);
  const TConfigMsgDados& md = p.ConfigMsgDados();
  EXPECT_EQ(md.Prefixo, "");
  EXPECT_EQ(md.PrefixoTS, "tipos");
  EXPECT_EQ(md.DadosCabecalho, kCabecalho);
  EXPECT_EQ(md.XmlRps().xmlns, kSJP + "/tipos_v03.xsd");
  EXPECT_EQ(md.ConsultarNFSePorFaixa().xmlns, kSJP + "/servico_consultar_nfse_envio_v03.xsd");
  EXPECT_EQ(md.CancelarNFSe().xmlns, kSJP + "/servico_cancelar_nfse_envio_v03.xsd");
  const TConfigSchemas& sc = p.ConfigSchemas();
  EXPECT_EQ(sc.CancelarNFSe, "servico_cancelar_nfse_envio_v03.xsd");
  EXPECT_EQ(sc.ConsultarNFSePorFaixa, "***");
  const TConfigAssinar& a = p.ConfigAssinar();
  EXPECT_TRUE(a.LoteRps && a.ConsultarSituacao && a.ConsultarLote && a.ConsultarNFSeRps && a.ConsultarNFSe &&
              a.ConsultarNFSePorFaixa);
  // Cancellation is the one operation here that goes unsigned, which is why
  // SignedRequestsVerifyAsSent leaves it out.
  EXPECT_FALSE(a.CancelarNFSe);
}

// Each request as it travels: "nfse" declared on the envelope, the bare action, header and
// message in CDATA for the lot and the NFS-e query and escaped for the other four; the
// vendor's message in "return" is read.
TEST(ISSSJP, GoldenRequestsOfTheSixOperations) {
  for (const OperacaoComponente& op : v3::Operacoes()) {
    SCOPED_TRACE(op.Nome);
    const LinhaSJP& l = Linha(op.Metodo);
    // A new scenario for each operation keeps the count of recorded requests at exactly one and
    // stops answers from leaking between rows.
    Cenario s(SJP());
    Responder(s, op.Metodo);
    op.Executar(s);
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    const TDFeHttpTeste::Requisicao& req = s.Ultima();
    TNFSeWebserviceResponse& r = op.Resposta(s);
    EXPECT_EQ(req.Header("SOAPAction"), l.Operacao);
    EXPECT_EQ(InicioEnvelope(req.Body),
              "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
              "xmlns:nfse=\"" +
                  kSJP + "\">");
    // Header and message share one form per operation: a "<" stays as it is inside CDATA and
    // becomes "&lt;" when escaped.
    auto forma = [&](const std::string& t) { return l.CDATA ? "<![CDATA[" + t + "]]>" : EscaparTextoXml(t); };
    EXPECT_EQ(CorpoSoap(req.Body), "<nfse:nfse_" + l.Operacao + "><arg0>" + forma(kCabecalho) + "</arg0><arg1>" +
                                       forma(r.ArquivoEnvio) + "</arg1></nfse:nfse_" + l.Operacao + ">");
    // Searches for the mark of the other form. Besides a mix of the two, this catches a message
    // that already held "&lt;" before being put in CDATA, which the comparison above would accept
    // because it is built from the same ArquivoEnvio.
    EXPECT_EQ(CorpoSoap(req.Body).find(l.CDATA ? "&lt;" : "<![CDATA["), std::string::npos);
    EXPECT_EQ(TextoDoElemento(req.Body, "arg1"), r.ArquivoEnvio);
    // Only the golden file is trimmed, so a final line break in it is harmless while stray blanks
    // in the message sent still fail.
    EXPECT_EQ(r.ArquivoEnvio, Trim(testsupport::ReadFile(Golden(l.Golden))));
    EXPECT_TRUE(v3::BemFormado(r.ArquivoEnvio));
    EXPECT_EQ(Itens(r.Erros()).at(0), (Item{"E160", "Protocolo inexistente"}));
  }
}

// The lot query's root carries the lot number, the NFS-e query's the issuer's CNPJ
// digits, one blank before the attribute and two before the first declaration; a value
// with markup is escaped.
TEST(ISSSJP, IdentifierOnTheQueryRoots) {
  {
    Cenario s(SJP());
    Responder(s, tmConsultarLote);
    s.c.ConsultarLoteRps("PROT1", "15");
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with"; the
    // rest of the message is left to the golden file.
    EXPECT_EQ(s.c.WebService().ConsultaLoteRps().ArquivoEnvio.rfind(
                  "<ConsultarLoteRpsEnvio Id=\"15\"  xmlns=\"" + kSJP +
                      "/servico_consultar_lote_rps_envio_v03.xsd\" "
                      "xmlns:tipos=\"" +
                      kSJP + "/tipos_v03.xsd\"><Prestador><tipos:Cnpj>11222333000181</tipos:Cnpj>",
                  0),
              0u)
        << s.c.WebService().ConsultaLoteRps().ArquivoEnvio;
  }
  {
    Cenario s(SJP());
    Responder(s, tmConsultarLote);
    // Unescaped, the first quote would close Id and turn x into a second attribute. The expected
    // value is 1&quot; x=&quot;&lt;2&gt;&amp; inside a single Id.
    s.c.ConsultarLoteRps("PROT1", "1\" x=\"<2>&");
    const std::string& enviado = s.c.WebService().ConsultaLoteRps().ArquivoEnvio;
    EXPECT_NE(enviado.find("Id=\"1&quot; x=&quot;&lt;2&gt;&amp;\""), std::string::npos) << enviado;
    EXPECT_TRUE(v3::BemFormado(enviado));
  }
  {
    Cenario s(SJP());
    // Set with punctuation on purpose: the Id must come out as the 14 digits 11222333000181.
    s.c.Configuracoes().Geral().Emitente().CNPJ = "11.222.333/0001-81";
    Responder(s, tmConsultarNFSe);
    s.c.ConsultarNFSePorNumero("7");
    EXPECT_EQ(s.c.WebService().ConsultaNFSe().ArquivoEnvio.rfind(
                  "<ConsultarNfseEnvio Id=\"11222333000181\"  xmlns=\"" + kSJP +
                      "/servico_consultar_nfse_envio_v03.xsd\" xmlns:tipos=\"" + kSJP + "/tipos_v03.xsd\"><Prestador>",
                  0),
              0u)
        << s.c.WebService().ConsultaNFSe().ArquivoEnvio;
  }
}

// Our lot query and query by RPS have the shape of real ones of the municipality.
TEST(ISSSJP, QueriesHaveTheShapeOfRealOnes) {
  const std::string pasta = "samples/uninfe_examples/GINFES/3.00_-_Sao_Jose_dos_Pinhais_-_PR/";
  QV_REQUIRE_SHARED(pasta + "ConsultarLoteRpsEnvio-ped-loterps.xml");
  // Reduces a message to the root's local name followed by those of its direct child elements, in
  // order: <A><b:C/><D/></A> gives A, C, D. Prefixes, attributes, values and deeper levels are not
  // compared.
  auto estrutura = [](std::string AXml) {
    // Drops a UTF-8 byte order mark, three bytes long, before parsing.
    if (AXml.rfind("\xEF\xBB\xBF", 0) == 0) AXml.erase(0, 3);
    TVexaXmlDocument d;
    // An empty signature placeholder would otherwise count as one more child and break the
    // comparison.
    d.LoadFromXml(FastStringReplace(AXml, "<Signature/>", "", rfReplaceAll));
    std::vector<std::string> r{d.Root()->LocalName()};
    // Text nodes, such as the indentation of a sample, are skipped.
    for (int i = 0; i < d.Root()->Childrens().Count(); ++i)
      if (d.Root()->Childrens().Item(i)->NodeType() == ntElement)
        r.push_back(d.Root()->Childrens().Item(i)->LocalName());
    return r;
  };
  struct Caso {
    TMetodo metodo;
    const char* arquivo;
  };
  for (const Caso& k : {Caso{tmConsultarLote, "ConsultarLoteRpsEnvio-ped-loterps.xml"},
                        Caso{tmConsultarNFSePorRps, "ConsultarNfseRpsEnvio-ped-sitnfserps.xml"}}) {
    SCOPED_TRACE(k.arquivo);
    Cenario s(SJP());
    Responder(s, k.metodo);
    for (const OperacaoComponente& op : v3::Operacoes())
      if (op.Metodo == k.metodo) op.Executar(s);
    // Taken from the recorded request rather than from the response object, so what is compared is
    // what travelled.
    const std::string nosso = TextoDoElemento(s.Ultima().Body, "arg1");
    EXPECT_EQ(estrutura(nosso), estrutura(testsupport::ReadFile(testsupport::SharedDir() / pasta / k.arquivo)));
  }
}

// The signed lot and queries, exactly as sent, verify with xmlsec1.
TEST(ISSSJP, SignedRequestsVerifyAsSent) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  for (const OperacaoComponente& op : v3::Operacoes()) {
    if (op.Metodo == tmCancelarNFSe) continue;
    SCOPED_TRACE(op.Nome);
    OpcoesCenario o = SJP();
    // Has to be set before the scenario is built from these options.
    o.CertificadoReal = true;
    Cenario s(o);
    Responder(s, op.Metodo);
    // The lot number is passed explicitly so that the signed root carries Id="15".
    if (op.Metodo == tmConsultarLote)
      s.c.ConsultarLoteRps("PROT1", "15");
    else
      op.Executar(s);
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    const auto arquivo = s.dir / "enviado.xml";
    // The text of "arg1" is written after the CDATA or escaping is undone, so a change made while
    // wrapping the message would show up as a failed signature.
    testsupport::WriteFile(arquivo, TextoDoElemento(s.Ultima().Body, "arg1"));
    // Counted first, because an empty list of failures alone would not prove that a signature was
    // there.
    EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 1);
    EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
  }
}

// The lot's answer in "return": the protocol.
TEST(ISSSJP, LotAnswer) {
  Cenario s(SJP());
  s.NovaNota("10");
  // Written by hand because Responder only produces refusals. Its root namespace is also that of
  // the lot service, not the general answer namespace used by Erro.
  s.Responder(RespostaReturn("nfse_RecepcionarLoteRpsV3", kSJP,
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ns3:EnviarLoteRpsResposta xmlns:ns3=\"" +
                                 kSJP +
                                 "/servico_enviar_lote_rps_resposta_v03.xsd\"><ns3:NumeroLote>1</ns3:NumeroLote>"
                                 "<ns3:DataRecebimento>2026-03-10T09:30:00</ns3:DataRecebimento><ns3:Protocolo>P-15"
                                 "</ns3:Protocolo></ns3:EnviarLoteRpsResposta>"));
  s.c.Emitir("1", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  // An accepted lot must leave no error codes, and the protocol must be the text of ns3:Protocolo.
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_EQ(r.Protocolo, "P-15");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
