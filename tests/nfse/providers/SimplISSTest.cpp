// The SimplISS family over the recording transport, in both layouts: the factory and
// the settings, golden requests of every operation in both environments (the "sis:"
// wrappers with the login of version 1, the ABRASF version 2 wrapper of 2.03), the login
// as it travels and as it is saved, the root moved into the service's namespace, the
// service items in XML and INI, the regime codes, the canned and the real answers of the
// family, the 2.03 writer's switches and cancellation marks, the ABRASF 2.03 schema and
// the signatures as sent (xmlsec1).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "SimplISS.Provider.hpp"
#include "TestRespostas.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaIniFile.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Serves three expectations of version 1 at once: the "sis" prefix on the envelope, the start of
// the SOAPAction and the default namespace of the canned answers built by RespostaV1.
const std::string kServico = "http://www.sistema.com.br/Sistema.Ws.Nfse";
// Namespace of the message content, bound to the "nfse" prefix and expected as the xmlns of the
// version 1 document elements. The schema settings hold a bare file name instead, which
// Version1Settings compares separately.
const std::string kSchema = "http://www.sistema.com.br/Nfse/arquivos/nfse_3.xsd";
// In 2.03 the wrapper and the action live in this namespace while the ABRASF documents carried
// inside live in kAbrasf203, so the two constants are not interchangeable although their texts
// look alike.
const std::string kServico203 = "http://nfse.abrasf.org.br";
const std::string kAbrasf203 = "http://www.abrasf.org.br/nfse.xsd";
// Built from kServico and kSchema, so it must stay below them: globals of one source file are
// initialised in the order they are defined. It is compared as text, which also pins the order of
// the declarations on the envelope.
const std::string kEnvelopeV1 = "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                "xmlns:sis=\"" + kServico + "\" xmlns:sis1=\"" + kServico + ".Cn\" xmlns:nfse=\"" +
                                kSchema + "\">";
// The login of a scenario that leaves WSUser and WSSenha as they come. Its place matters as much
// as its text, because the golden test expects it after the message and still inside the
// operation's wrapper.
const std::string kLoginPadrao = "<sis:pParam><sis1:P1>usuario</sis1:P1><sis1:P2>senha</sis1:P2></sis:pParam>";
const std::string kSchema203 = "schemas/abrasf_v2.03/nfse_v2-03.xsd";
const std::string kAmostras = "samples/simpliss_v1/br_nfe_responses";

// An empty Versao leaves the version unset, which the factory test expects to lead to the same
// class as "1.00". Options can still be changed on the result before a Cenario is built from it,
// as the login and Params tests do.
OpcoesCenario SimplISS(bool Producao = true, const std::string& Versao = "") {
  OpcoesCenario o;
  o.Provedor = "SimplISS";
  o.Versao = Versao;
  o.Producao = Producao;
  return o;
}
OpcoesCenario SimplISS203(bool Producao = true) { return SimplISS(Producao, "2.03"); }

// Needs a scenario whose version has a provider, since the pointer is dereferenced without a
// check. The cast is to a reference, so a provider of another type throws std::bad_cast instead of
// giving null.
TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

std::filesystem::path Golden(const std::string& AArquivo) {
  return testsupport::SourceDir() / "tests/nfse/providers/golden" / AArquivo;
}

// Removes the empty Signature element written exactly this way, before a message is checked
// against the schema. A signature with content does not match and stays, so the test that signs
// with the real certificate validates its text without this step.
std::string SemMarca(const std::string& AXml) { return FastStringReplace(AXml, "<Signature/>", "", rfReplaceAll); }

// The child AFilho of the body's element, as the service's parser reads it.
std::string TextoDoFilho(const std::string& Envelope, const std::string& AFilho) {
  // Parsing undoes exactly one level of escaping, so the text returned is the inner message
  // itself. If the body or the child is missing the result is a "(sem ...)" text, which makes a
  // failed comparison name what was absent.
  TVexaXmlDocument d;
  d.LoadFromXml(Envelope);
  const TVexaXmlNode* body = d.Root()->Childrens().FindAnyNs("Body");
  // The first child of the body is the operation's wrapper. AFilho is looked up by local name
  // among its direct children, whatever the prefix, and not deeper in the tree.
  const TVexaXmlNode* no = body ? body->Childrens().Item(0)->Childrens().FindAnyNs(AFilho) : nullptr;
  return no ? no->Content() : "(sem " + AFilho + ")";
}


// Cancels NFS-e 7 with code 1. The canned confirmation in Version1CancellationAnswer names the
// same number, and the test reads it back, so the two must change together.
void Cancelar(Cenario& s) {
  TInfCancelamento inf;
  inf.NumeroNFSe = "7";
  inf.CodCancelamento = "1";
  s.c.CancelarNFSe(inf);
}

// ---- Version 1

// Each operation: the wrapper (also the action and, + "Result", the answer element),
// the root of its message and the golden message.
struct LinhaV1 {
  TMetodo Metodo;
  // Raiz is kept without a prefix because the tests put "sis:" before it when they compare. Golden
  // is a bare file name that the function of the same name resolves under the golden folder.
  std::string Operacao, Raiz, Golden;
};

// Finds the row by a linear search in a table that is built once and lives until the program ends,
// so the returned reference stays valid. An operation without a row throws, which stops a newly
// listed operation from passing without a golden message.
const LinhaV1& Linha(TMetodo m) {
  static const std::vector<LinhaV1> t = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsEnvio", "simpliss_enviar_lote.xml"},
      {tmConsultarSituacao, "ConsultarSituacaoLoteRps", "ConsultarSituacaoLoteRpsEnvio",
       "simpliss_consultar_situacao.xml"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsEnvio", "simpliss_consultar_lote.xml"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsEnvio", "simpliss_consultar_rps.xml"},
      {tmConsultarNFSe, "ConsultarNfse", "ConsultarNfseEnvio", "simpliss_consultar_nfse.xml"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseEnvio", "simpliss_cancelar.xml"},
  };
  for (const LinhaV1& l : t)
    if (l.Metodo == m) return l;
  throw std::logic_error("operação fora da tabela");
}

// The six operations of the component that version 1 offers.
std::vector<OperacaoComponente> OperacoesV1() {
  // Starts from the shared ABRASF version 1 list, keeps its order and drops tmGerar, for which
  // Linha has no row. Any other operation added to that list would come through here and end in
  // Linha's exception until it gets a row.
  std::vector<OperacaoComponente> r;
  for (const OperacaoComponente& op : OperacoesABRASFv1())
    if (op.Metodo != tmGerar) r.push_back(op);
  return r;
}

// The service's answer: AConteudo inside "<operation>Result" of "<operation>Response",
// in the service's namespace (as the service's real answers stand).
std::string RespostaV1(const std::string& AOperacao, const std::string& AConteudo) {
  // AConteudo goes in unescaped, so it must be well-formed XML. The outer element sets a default
  // namespace, and content without its own xmlns would fall into the service's namespace; that is
  // why the callers declare kSchema on the elements they pass.
  return "<" + AOperacao + "Response xmlns=\"" + kServico + "\"><" + AOperacao + "Result>" + AConteudo + "</" +
         AOperacao + "Result></" + AOperacao + "Response>";
}

// The golden test compares the code, the message and the correction word for word with these
// texts, so an edit here needs the same edit in that expectation.
std::string ErroV1() {
  return "<ListaMensagemRetorno xmlns=\"" + kSchema + "\"><MensagemRetorno><Codigo>E160</Codigo><Mensagem>Arquivo "
         "enviado fora da estrutura do arquivo XML de entrada.</Mensagem><Correcao>Envie um arquivo dentro do schema."
         "</Correcao></MensagemRetorno></ListaMensagemRetorno>";
}

// A note with three service items.
TNFSe& NotaComItens(Cenario& s) {
  // The note belongs to the scenario, and the reference returned must not be used after the
  // scenario is gone. Callers may change the note before they generate the XML or the INI from it.
  TNFSe& n = s.NovaNota("10");
  // The values are picked to show the formatting: an ampersand and angle brackets in the
  // descriptions need escaping, while 25.5 and 1.5 show how a single decimal is written in each
  // format.
  const struct {
    const char* descricao;
    double quantidade, valor;
  } itens[] = {{"Corte", 1, 40}, {"Escova & hidratacao", 2, 25.5}, {"Manicure <mao>", 1.5, 12}};
  for (const auto& i : itens) {
    TItemServicoCollectionItem* item = n.Servico.ItemServico.New();
    item->Descricao = i.descricao;
    item->Quantidade = i.quantidade;
    item->ValorUnitario = i.valor;
  }
  return n;
}

// ---- Version 2.03

struct Linha203 {
  TMetodo Metodo;
  // The names are stored apart because they do not all derive from the operation:
  // RecepcionarLoteRps is asked with RecepcionarLoteRpsRequest, yet its answer document is
  // EnviarLoteRpsResposta.
  std::string Operacao, Requisicao, Resposta, Golden;
};

// Same contract as Linha: the table outlives the callers and an operation without a row throws.
// The synchronous lot has no row, so Operacoes203 has to keep it out.
const Linha203& Linha2(TMetodo m) {
  static const std::vector<Linha203> t = {
      {tmRecepcionar, "RecepcionarLoteRps", "RecepcionarLoteRpsRequest", "EnviarLoteRpsResposta",
       "simpliss203_enviar_lote.xml"},
      {tmGerar, "GerarNfse", "GerarNfseRequest", "GerarNfseResposta", "simpliss203_gerar.xml"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsRequest", "ConsultarLoteRpsResposta",
       "simpliss203_consultar_lote.xml"},
      {tmConsultarNFSePorFaixa, "ConsultarNfseFaixa", "ConsultarNfseFaixaRequest", "ConsultarNfseFaixaResposta",
       "simpliss203_consultar_faixa.xml"},
      {tmConsultarNFSePorRps, "ConsultarNfseRps", "ConsultarNfseRpsRequest", "ConsultarNfseRpsResposta",
       "simpliss203_consultar_rps.xml"},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoRequest",
       "ConsultarNfseServicoPrestadoResposta", "simpliss203_servico_prestado.xml"},
      {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoRequest",
       "ConsultarNfseServicoTomadoResposta", "simpliss203_servico_tomado.xml"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseRequest", "CancelarNfseResposta", "simpliss203_cancelar.xml"},
      {tmSubstituirNFSe, "SubstituirNfse", "SubstituirNfseRequest", "SubstituirNfseResposta",
       "simpliss203_substituir.xml"},
  };
  for (const Linha203& l : t)
    if (l.Metodo == m) return l;
  throw std::logic_error("operação fora da tabela");
}

// The nine operations of the component that 2.03 offers.
std::vector<OperacaoComponente> Operacoes203() {
  // Drops the synchronous lot, which Version203Settings expects to be refused before anything is
  // sent. With it in the list, the golden loop would find neither a row in the table nor a
  // recorded request.
  std::vector<OperacaoComponente> r;
  for (const OperacaoComponente& op : OperacoesABRASFv2())
    if (op.Metodo != tmRecepcionarSincrono) r.push_back(op);
  return r;
}

// The 2.03 answer: the ABRASF answer escaped in "outputXML".
std::string Resposta203(const std::string& AOperacao, const std::string& Abrasf) {
  // Callers pass plain XML, and it is escaped once here so that it becomes the text of outputXML.
  // Passing text that is already escaped would leave a second level that a single decoding does
  // not remove.
  return "<" + AOperacao + "Response xmlns=\"" + kServico203 + "\"><outputXML>" + EscaparTextoXml(Abrasf) +
         "</outputXML></" + AOperacao + "Response>";
}

// A 2.03 NFS-e of RPS 10 with the given cancellation group and service's
// OutrasInformacoes (escaped as it goes into the document).
std::string CompNfse203(const std::string& ACancelamento, const std::string& AOutrasInformacoes = "") {
  // Both arguments are inserted as they are. The cancellation group lands beside the Nfse element,
  // inside CompNfse, and an empty AOutrasInformacoes omits its element entirely. Note 55 of RPS
  // 10, series A, is what the cancellation test asks for and checks.
  return "<CompNfse><Nfse versao=\"2.03\"><InfNfse Id=\"nfse55\"><Numero>55</Numero><CodigoVerificacao>CV55"
         "</CodigoVerificacao><DataEmissao>2026-03-10T09:31:00</DataEmissao><DeclaracaoPrestacaoServico>"
         "<InfDeclaracaoPrestacaoServico><Rps><IdentificacaoRps><Numero>10</Numero><Serie>A</Serie><Tipo>1</Tipo>"
         "</IdentificacaoRps><DataEmissao>2026-03-10</DataEmissao><Status>1</Status></Rps><Competencia>2026-03-01"
         "</Competencia><Servico><Valores><ValorServicos>80.00</ValorServicos></Valores><ItemListaServico>06.01"
         "</ItemListaServico><Discriminacao>Corte</Discriminacao><CodigoMunicipio>4204202</CodigoMunicipio>" +
         (AOutrasInformacoes.empty() ? std::string() : "<OutrasInformacoes>" + AOutrasInformacoes + "</OutrasInformacoes>") +
         "</Servico></InfDeclaracaoPrestacaoServico></DeclaracaoPrestacaoServico></InfNfse></Nfse>" + ACancelamento +
         "</CompNfse>";
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Factory and settings

TEST(SimplISS, FactoryServesVersions100And203Only) {
  EXPECT_TRUE(TVexaNFSeXProviderManager::Registrado(proSimplISS, ve100));
  EXPECT_TRUE(TVexaNFSeXProviderManager::Registrado(proSimplISS, ve203));
  // These versions exist in the enumeration but must have no class for this family. The value is
  // printed on failure, as the loop would not otherwise tell which of them was registered.
  for (TVersaoNFSe v : {ve101, ve102, ve103, ve200, ve201, ve202, ve204})
    EXPECT_FALSE(TVexaNFSeXProviderManager::Registrado(proSimplISS, v)) << v;
  for (const char* versao : {"", "1.00"}) {
    Cenario s(SimplISS(true, versao));
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderSimplISS*>(s.c.Provider().get()), nullptr) << versao;
  }
  {
    Cenario s(SimplISS203());
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderSimplISS203*>(s.c.Provider().get()), nullptr);
  }
  // A version without a class does not stop the scenario from being built; it shows as a null
  // Provider(). Provedor() must therefore not be called on such a scenario.
  for (const char* versao : {"2.02", "2.04"}) {
    Cenario s(SimplISS(true, versao));
    EXPECT_EQ(s.c.Provider(), nullptr) << versao;
  }
}

// The municipalities of the embedded catalogue (no version) get the version 1 classes.
TEST(SimplISS, EmbeddedCatalogueSelectsVersion1) {
  for (int codigo : {4202404, 3538709, 3148103}) {
    SCOPED_TRACE(codigo);
    // Uses the bare component and sets just the municipality, so the family found comes from the
    // catalogue and not from options given by a test scenario.
    TVexaNFSeX c;
    c.Configuracoes().Geral().SetCodigoMunicipio(codigo);
    EXPECT_EQ(c.Configuracoes().Geral().Provedor, proSimplISS);
    // The raw pointer is valid while the component c keeps its provider, so it must not be carried
    // out of this loop turn.
    auto* p = dynamic_cast<TVexaNFSeProviderSimplISS*>(c.Provider().get());
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->ConfigWebServices().Producao().Recepcionar.find("simplissweb.com.br/nfseservice.svc"),
              std::string::npos);
  }
  // A municipality whose sources do not name the family surely stays without it.
  for (int codigo : {3157203, 3547304}) {
    TVexaNFSeX c;
    // An exception is accepted here because the check that follows asks only that the family was
    // not selected. A code that is refused and a code served by another provider both satisfy it.
    try {
      c.Configuracoes().Geral().SetCodigoMunicipio(codigo);
    } catch (const std::exception&) {
      // no provider at all
    }
    EXPECT_NE(c.Configuracoes().Geral().Provedor, proSimplISS) << codigo;
  }
}

TEST(SimplISS, Version1Settings) {
  Cenario s(SimplISS());
  TVexaNFSeXProvider& p = Provedor(s);
  const TConfigGeral& g = p.ConfigGeral();
  // The attribute name is in lower case, and it shows in the messages: version 1 writes
  // id="Lote_1" where 2.03 writes Id="Lote_1". An attribute with the wrong case is a different
  // attribute in XML.
  EXPECT_EQ(g.Identificador, "id");
  EXPECT_FALSE(g.UseCertificateHTTP);
  EXPECT_TRUE(g.DetalharServico);
  EXPECT_TRUE(g.Autenticacao().RequerLogin);
  EXPECT_TRUE(g.Particularidades().PermiteMaisDeUmServico);
  EXPECT_TRUE(g.Particularidades().PermiteTagOutrasInformacoes);
  // This is the mode that meAutomatico resolves to, as the lot tests show when they emit with
  // meAutomatico and read meLoteAssincrono back from the response.
  EXPECT_EQ(g.ModoEnvio, meLoteAssincrono);
  const TConfigMsgDados& md = p.ConfigMsgDados();
  EXPECT_EQ(md.Prefixo, "nfse");
  EXPECT_EQ(md.PrefixoTS, "nfse");
  // Pointers are used so that one loop can compare the elements without copying the configuration
  // objects.
  for (const TDocElement* d : {&md.XmlRps(), &md.LoteRps(), &md.ConsultarSituacao(), &md.ConsultarLote(),
                               &md.ConsultarNFSeRps(), &md.ConsultarNFSe(), &md.CancelarNFSe()})
    EXPECT_EQ(d->xmlns, kSchema);
  const TConfigAssinar& a = p.ConfigAssinar();
  // Pointers to members let one loop read several flags of the same object. Version 1 signs none
  // of these messages, which agrees with the empty list of signatures in the cancellation answer
  // test.
  for (bool TConfigAssinar::*x : {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
                                  &TConfigAssinar::ConsultarLote, &TConfigAssinar::RpsGerarNFSe})
    EXPECT_FALSE(a.*x);
  const TConfigSchemas& sc = p.ConfigSchemas();
  for (const std::string* x : {&sc.Recepcionar, &sc.ConsultarSituacao, &sc.ConsultarLote, &sc.ConsultarNFSeRps,
                               &sc.ConsultarNFSe, &sc.CancelarNFSe})
    EXPECT_EQ(*x, "nfse_3.xsd");
  // The scene turns validation off; the provider's own configuration turns it on.
  TVexaNFSeX c;
  // The lines form an INI section named after the test municipality. They are set before
  // SetCodigoMunicipio because the choice of the provider has to find them; the assertion on
  // Provider() fails if the section and the code do not match.
  c.Configuracoes().WebServices().Params = {"[9999901]", "Nome=Cidade Teste", "UF=SP", "Provedor=SimplISS",
                                            std::string("ProRecepcionar=") + kURLProducao};
  c.Configuracoes().Geral().SetCodigoMunicipio(kMunicipioTeste);
  ASSERT_NE(c.Provider(), nullptr);
  EXPECT_TRUE(c.Provider()->ConfigSchemas().Validar);
}

TEST(SimplISS, Version203Settings) {
  Cenario s(SimplISS203());
  TVexaNFSeXProvider& p = Provedor(s);
  const TConfigGeral& g = p.ConfigGeral();
  EXPECT_EQ(g.ModoEnvio, meLoteAssincrono);
  // A carriage return and a line feed written as character references, so a break survives as text
  // inside the document. Version203ReaderTakesTheServicesOtherInformation checks the way back to a
  // real line break.
  EXPECT_EQ(g.QuebradeLinha, "&#xD;&#xA;");
  EXPECT_FALSE(g.ServicosDisponibilizados().EnviarLoteSincrono);
  EXPECT_TRUE(g.Particularidades().PermiteTagOutrasInformacoes);
  EXPECT_EQ(p.ConfigWebServices().VersaoDados, "2.03");
  EXPECT_EQ(p.ConfigWebServices().VersaoAtrib, "2.03");
  const TConfigAssinar& a = p.ConfigAssinar();
  // The RPS and the lot are signed, while cancellation and substitution leave unsigned.
  // Version203LotKeepsTheSignedRps shows the result: two signatures for a lot of one RPS.
  EXPECT_TRUE(a.Rps);
  EXPECT_TRUE(a.LoteRps);
  EXPECT_TRUE(a.RpsGerarNFSe);
  EXPECT_FALSE(a.CancelarNFSe);
  EXPECT_FALSE(a.SubstituirNFSe);
  EXPECT_TRUE(p.ConfigMsgDados().GerarNSLoteRps);
  // The header is pinned here as literal text. The 2.03 golden test takes it from the
  // configuration, so an unwanted change to the header would be caught here and not there.
  EXPECT_EQ(p.ConfigMsgDados().DadosCabecalho,
            "<cabecalho versao=\"2.03\" xmlns=\"" + kAbrasf203 + "\"><versaoDados>2.03</versaoDados></cabecalho>");
  // No synchronous lot: nothing is sent.
  s.NovaNota();
  s.c.Emitir("1", meLoteSincrono, false);
  EXPECT_FALSE(s.c.WebService().Emite().Sucesso);
  EXPECT_FALSE(CodigosErro(s.c.WebService().Emite()).empty());
  // A failed response alone could also follow a request that was answered badly. The empty record
  // of requests shows that the refusal came before the transport.
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

// The vendor's regime codes, the same in both layouts; a code outside the table reads
// as no regime with the failure flag, and the written RPS carries the vendor's code.
TEST(SimplISS, SpecialRegimeTableInBothLayouts) {
  struct Caso {
    TnfseRegimeEspecialTributacao valor;
    const char* codigo;
    const char* descricao;
  };
  // The code and the description are empty together. That holds for retNenhum and also for the
  // values that belong to other layouts, so an unsupported regime is written as if none had been
  // given.
  const Caso casos[] = {
      {retNenhum, "", ""},
      {retMicroempresaMunicipal, "1", "1 - Microempresa municipal"},
      {retEstimativa, "2", "2 - Estimativa"},
      {retSociedadeProfissionais, "3", "3 - Sociedade de profissionais"},
      {retCooperativa, "4", "4 - Cooperativa"},
      {retMicroempresarioIndividual, "5", "5 - Microempresário Individual (MEI)"},
      {retMicroempresarioEmpresaPP, "6", "6 - Microempresário e Empresa de Pequeno Porte (ME EPP)"},
      {retTribFaturamentoVariavel, "7", "7 - Tributação por Faturamento (Variável)"},
      {retFixo, "8", "8 - Fixo"},
      {retIsencao, "9", "9 - Isenção"},
      {retImune, "10", "10 - Imune"},
      {retExigibSuspensaJudicial, "11", "11 - Exigibilidade suspensa por decisão judicial"},
      {retExigibSuspensaAdm, "12", "12 - Exigibilidade suspensa por procedimento administrativo"},
      // Values of other layouts have no code here.
      {retLucroReal, "", ""},
      {retSimplesNacional, "", ""},
  };
  for (const std::string versao : {"", "2.03"}) {
    Cenario s(SimplISS(true, versao));
    IVexaNFSeXProvider& p = *s.c.Provider();
    for (const Caso& k : casos) {
      SCOPED_TRACE(versao + " " + k.codigo + " " + std::to_string(k.valor));
      EXPECT_EQ(p.RegimeEspecialTributacaoToStr(k.valor), k.codigo);
      EXPECT_EQ(p.RegimeEspecialTributacaoDescricao(k.valor), k.descricao);
      // Several values share the empty code, so it cannot be turned back into one value, and the
      // reverse conversion is checked just for the rows with a code.
      if (*k.codigo == '\0') continue;
      // The flag starts at the opposite of what is expected, so a conversion that never sets it
      // fails the test. The loop over the invalid codes does the same with true.
      bool ok = false;
      EXPECT_EQ(p.StrToRegimeEspecialTributacao(ok, k.codigo), k.valor);
      EXPECT_TRUE(ok);
    }
    // One value just past the last code, one just below the first and one that is not a number.
    // Each gives retNenhum, and the flag is what tells this apart from a regime that was really
    // absent.
    for (const char* fora : {"13", "0", "x"}) {
      bool ok = true;
      EXPECT_EQ(p.StrToRegimeEspecialTributacao(ok, fora), retNenhum) << fora;
      EXPECT_FALSE(ok) << fora;
    }
    TNFSe& n = s.NovaNota();
    n.RegimeEspecialTributacao = retImune;
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    // The search text starts at the local name and so matches both the prefixed element of version
    // 1 and the bare one of 2.03. The value 10 is the vendor's code for retImune.
    EXPECT_NE(xml.find("RegimeEspecialTributacao>10</"), std::string::npos) << xml;
  }
}

// ---------------------------------------------------------------------------------------
// Version 1 requests

// Each request against its golden message, as it travels: the operation's address and
// action, the three declarations on the envelope, the wrapper holding the message's
// content under "sis:" + its root and then the login, no client certificate.
TEST(SimplISS, Version1GoldenRequestsInBothEnvironments) {
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesV1()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      const LinhaV1& l = Linha(op.Metodo);
      // A fresh scenario for each pair of environment and operation keeps the record of requests
      // at one and stops an error of one operation from showing in the next.
      Cenario s(SimplISS(producao));
      // The answer has to be in place before the operation runs, because the call sends the
      // request and reads the answer in one go.
      s.Responder(RespostaV1(l.Operacao, ErroV1()));
      op.Executar(s);

      // Has to be fatal: the lines below read the last request, and there would be none to read if
      // the operation had stopped before the transport.
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      TNFSeWebserviceResponse& r = op.Resposta(s);
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.MimeType, "text/xml");
      EXPECT_EQ(req.Header("SOAPAction"), kServico + "/INfseService/" + l.Operacao);
      EXPECT_FALSE(s.c.SSL().UseCertificateHTTP);
      EXPECT_EQ(InicioEnvelope(req.Body), kEnvelopeV1);
      // Compares the whole body. ArquivoEnvio is the message without the login, so the login is
      // added by the expectation, and anything extra between the message and the closing wrapper
      // would fail.
      EXPECT_EQ(CorpoSoap(req.Body), "<sis:" + l.Operacao + ">" + r.ArquivoEnvio + kLoginPadrao + "</sis:" +
                                         l.Operacao + ">");
      // A search limited to position 0 works as "starts with". The root must close right after its
      // name, which shows that no namespace declaration was left on it when it was moved.
      EXPECT_EQ(r.ArquivoEnvio.rfind("<sis:" + l.Raiz + "><nfse:", 0), 0u) << r.ArquivoEnvio;
      // The golden file is trimmed so that a line break at its end, which editors tend to add,
      // does not count as a difference. The message itself is compared untouched.
      EXPECT_EQ(r.ArquivoEnvio, Trim(testsupport::ReadFile(Golden(l.Golden))));

      // Guards the call to front() below. Only the first error is compared, so an operation may
      // record further errors of its own after the one the service sent.
      ASSERT_FALSE(Itens(r.Erros()).empty());
      EXPECT_EQ(Itens(r.Erros()).front(), (Item{"E160", "Arquivo enviado fora da estrutura do arquivo XML de entrada.",
                                                "Envie um arquivo dentro do schema."}));
      EXPECT_FALSE(r.Sucesso);
    }
  }
}

// The lot as the service takes it, with a user and a password that hold markup
// characters: both travel escaped as text, the password is masked in every saved file
// and in the log, the wire carries it.
TEST(SimplISS, Version1LotWithTheLoginAsTextAndThePasswordMasked) {
  OpcoesCenario o = SimplISS();
  o.WSUser = "a<b";
  o.WSSenha = "p&ss";
  Cenario s(o);
  // Both switches are turned on so that files are written to the scenario's folder. Without them
  // the masking check further down would have nothing to look at.
  s.c.Configuracoes().Geral().Salvar = true;
  s.c.Configuracoes().WebServices().Salvar = true;
  s.NovaNota("10");
  s.Responder(RespostaV1("RecepcionarLoteRps", ErroV1()));
  s.c.Emitir("1", meAutomatico, false);

  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(r.ModoEnvio, meLoteAssincrono);
  const std::string corpo = CorpoSoap(s.Ultima().Body);
  const std::string inicio = "<sis:RecepcionarLoteRps><sis:EnviarLoteRpsEnvio><nfse:LoteRps id=\"Lote_1\">";
  // The ampersand and the less-than sign each appear escaped exactly once. A second escaping would
  // still be well-formed XML but would hand the service a different password, which the parse
  // below also rules out.
  const std::string fim = "</nfse:LoteRps></sis:EnviarLoteRpsEnvio><sis:pParam><sis1:P1>a&lt;b</sis1:P1>"
                          "<sis1:P2>p&amp;ss</sis1:P2></sis:pParam></sis:RecepcionarLoteRps>";
  EXPECT_EQ(corpo.rfind(inicio, 0), 0u) << corpo;
  EXPECT_TRUE(corpo.ends_with(fim)) << corpo;
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), kServico + "/INfseService/RecepcionarLoteRps");
  EXPECT_FALSE(s.c.SSL().UseCertificateHTTP);
  // One parse of the envelope gives the values back as typed.
  TVexaXmlDocument d;
  d.LoadFromXml(s.Ultima().Body);
  const TVexaXmlNode* wrapper = d.Root()->Childrens().FindAnyNs("Body")->Childrens().Item(0);
  const TVexaXmlNode* login = wrapper->Childrens().FindAnyNs("pParam");
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->Childrens().FindAnyNs("P1")->Content(), "a<b");
  EXPECT_EQ(login->Childrens().FindAnyNs("P2")->Content(), "p&ss");

  // The password is looked for in its escaped and in its raw form. The two counts matter as well:
  // an empty folder contains no password either, so at least two files, one of them masked, must
  // have been saved.
  const ArquivosSalvos salvos = ConferirArquivosSalvos(s.dir.path(), {"p&amp;ss", "p&ss"}, "********");
  EXPECT_GE(salvos.Total, 2);
  EXPECT_GE(salvos.Mascarados, 1);
  // Log lines go through the same masking.
  auto cliente = Provedor(s).CriarServiceClient(tmRecepcionar);
  EXPECT_EQ(cliente->MascararCredenciais("<sis1:P1>a&lt;b</sis1:P1><sis1:P2>p&amp;ss</sis1:P2>"),
            "<sis1:P1>a&lt;b</sis1:P1><sis1:P2>********</sis1:P2>");
}

// Without user or password nothing is sent.
TEST(SimplISS, Version1WithoutLoginNothingIsSent) {
  struct Caso {
    const char* usuario;
    const char* senha;
    std::vector<std::string> erros;
  };
  // A password of one blank counts as missing. When both values are missing both errors are
  // recorded, the user's first, so the check does not stop at the first problem.
  const Caso casos[] = {{"", "senha", {"X119"}}, {"usuario", " ", {"X120"}}, {"", "", {"X119", "X120"}}};
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.usuario) + "|" + k.senha);
    OpcoesCenario o = SimplISS();
    o.WSUser = k.usuario;
    o.WSSenha = k.senha;
    Cenario s(o);
    // No answer is prepared for this scenario since none should be needed; the request is refused
    // from the login alone.
    s.c.ConsultarSituacao("PROT1");
    EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaSituacao()), k.erros);
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// The root is moved by structure: a message whose root declares another namespace
// keeps its content under "sis:"; a message without the operation's root records an
// error and nothing is sent.
TEST(SimplISS, Version1RootMovedWhateverItsDeclaration) {
  {
    Cenario s(SimplISS());
    // As a catalogue namespace would give it: every message and the RPS.
    Provedor(s).ConfigMsgDados().XmlRps().xmlns = "http://outro.teste/nfse.xsd";
    Provedor(s).ConfigMsgDados().ConsultarSituacao().xmlns = "http://outro.teste/nfse.xsd";
    s.Responder(RespostaV1("ConsultarSituacaoLoteRps", ErroV1()));
    s.c.ConsultarSituacao("PROT1");
    const TNFSeConsultaSituacaoResponse& r = s.c.WebService().ConsultaSituacao();
    // The expected text has no xmlns at all. The "nfse" prefix kept by the content is declared on
    // the envelope, so the fragment is not a complete document on its own.
    EXPECT_EQ(r.ArquivoEnvio,
              "<sis:ConsultarSituacaoLoteRpsEnvio><nfse:Prestador><nfse:Cnpj>11222333000181</nfse:Cnpj>"
              "<nfse:InscricaoMunicipal>12345</nfse:InscricaoMunicipal></nfse:Prestador><nfse:Protocolo>PROT1"
              "</nfse:Protocolo></sis:ConsultarSituacaoLoteRpsEnvio>");
    EXPECT_EQ(s.http->Requisicoes().size(), 1u);
  }
  {
    Cenario s(SimplISS());
    // The query is now built with a root the provider does not expect. The error names the root it
    // looked for, ConsultarNfseRpsEnvio, and not the one it was given.
    Provedor(s).ConfigMsgDados().ConsultarNFSeRps().DocElemento = "OutraConsultaEnvio";
    s.c.ConsultarNFSePorRps("10", "A", "1");
    const TNFSeConsultaNFSeporRpsResponse& r = s.c.WebService().ConsultaNFSeporRps();
    EXPECT_EQ(Itens(r.Erros()),
              (std::vector<Item>{{"X800", "Erro de Validação: o elemento raiz ConsultarNfseRpsEnvio não foi "
                                          "encontrado na mensagem."}}));
    EXPECT_FALSE(r.Sucesso);
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// ---------------------------------------------------------------------------------------
// Service items

// Three items after the service's municipality code, in order, each with its three
// values; an RPS without items carries none; more than 999 are all written with an
// alert.
TEST(SimplISS, Version1ServiceItemsInTheRps) {
  {
    Cenario s(SimplISS());
    NotaComItens(s);
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    // Traced from the note's values: 1 becomes 1.00 and 25.5 becomes 25.50, always with a point.
    // The text starts at the municipality code and ends with the closing Servico tag, so it pins
    // the items as the last thing in the service.
    const std::string esperado =
        "<nfse:CodigoMunicipio>9999901</nfse:CodigoMunicipio>"
        "<nfse:ItensServico><nfse:Descricao>Corte</nfse:Descricao><nfse:Quantidade>1.00</nfse:Quantidade>"
        "<nfse:ValorUnitario>40.00</nfse:ValorUnitario></nfse:ItensServico>"
        "<nfse:ItensServico><nfse:Descricao>Escova &amp; hidratacao</nfse:Descricao><nfse:Quantidade>2.00"
        "</nfse:Quantidade><nfse:ValorUnitario>25.50</nfse:ValorUnitario></nfse:ItensServico>"
        "<nfse:ItensServico><nfse:Descricao>Manicure &lt;mao&gt;</nfse:Descricao><nfse:Quantidade>1.50"
        "</nfse:Quantidade><nfse:ValorUnitario>12.00</nfse:ValorUnitario></nfse:ItensServico></nfse:Servico>";
    EXPECT_NE(xml.find(esperado), std::string::npos) << xml;
  }
  {
    Cenario s(SimplISS());
    s.NovaNota();
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    EXPECT_EQ(xml.find("ItensServico"), std::string::npos) << xml;
  }
  {
    Cenario s(SimplISS());
    TNFSe& n = s.NovaNota();
    // One item more than the limit of 999, the smallest count that raises the alert.
    for (int i = 0; i < 1000; ++i) {
      TItemServicoCollectionItem* item = n.Servico.ItemServico.New();
      item->Descricao = "Item " + std::to_string(i + 1);
      item->Quantidade = 1;
      item->ValorUnitario = 1;
    }
    TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
    // The alert is recorded while the XML is generated, so this call must come before Alertas is
    // read.
    const std::string xml = nota.GerarXML();
    size_t n1000 = 0;
    // Counts opening tags: the search text includes the closing bracket and cannot match an end
    // tag. Each search starts one position past the last hit, otherwise it would find the same tag
    // again and never finish.
    for (size_t p = xml.find("<nfse:ItensServico>"); p != std::string::npos; p = xml.find("<nfse:ItensServico>", p + 1))
      ++n1000;
    EXPECT_EQ(n1000, 1000u);
    // The number in the description proves that the last item was written, which a count alone
    // would not show if one item were repeated.
    EXPECT_NE(xml.find("<nfse:Descricao>Item 1000</nfse:Descricao>"), std::string::npos);
    EXPECT_NE(nota.Alertas.find("Número de ocorrências maior que o máximo permitido - Máximo 999"), std::string::npos)
        << nota.Alertas;
  }
}

// The INI form: one "ItensNNN" section per item with its three keys only; written, read
// and written again: the same text; the XML form the same way.
TEST(SimplISS, Version1ServiceItemsRoundTripInIniAndXml) {
  Cenario s(SimplISS());
  TNFSe& n = NotaComItens(s);
  // A break is put inside a description because an INI value has to fit on one line. The
  // comparison of the two INI texts further down also needs it to survive the reading.
  n.Servico.ItemServico.Items(0)->Descricao = "Corte\r\nfeminino";
  TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
  const std::string ini = nota.GerarNFSeIni();
  TMemIniFile lido;
  lido.SetText(ini);
  for (const char* secao : {"Itens001", "Itens002", "Itens003"}) {
    SCOPED_TRACE(secao);
    ASSERT_TRUE(lido.SectionExists(secao)) << ini;
    // Compares the full list of keys in order, so an additional key in the section fails the test
    // just as a missing one does.
    EXPECT_EQ(lido.ReadSection(secao), (std::vector<std::string>{"Descricao", "Quantidade", "ValorUnitario"}));
  }
  EXPECT_FALSE(lido.SectionExists("Itens004"));
  EXPECT_EQ(lido.ReadString("Itens002", "Descricao", ""), "Escova & hidratacao");
  // The INI writes numbers in another form than the XML: 2 stays "2" and 25.5 becomes "25,5", with
  // a comma and no padding zeros, where the XML has 2.00 and 25.50.
  EXPECT_EQ(lido.ReadString("Itens002", "Quantidade", ""), "2");
  EXPECT_EQ(lido.ReadString("Itens002", "ValorUnitario", ""), "25,5");
  // The line break stays on its line as the provider's break text.
  EXPECT_EQ(lido.ReadString("Itens001", "Descricao", "").find('\n'), std::string::npos);

  // A second scenario receives the text, so what is written again can come only from what was read
  // and not from the note that produced it.
  Cenario t(SimplISS());
  ASSERT_TRUE(t.c.NotasFiscais().LoadFromIni(ini));
  const TItemServicoCollection& itens = t.c.NotasFiscais().Items(0)->NFSe().Servico.ItemServico;
  ASSERT_EQ(itens.Count(), 3);
  EXPECT_EQ(itens.Items(2)->Descricao, "Manicure <mao>");
  EXPECT_DOUBLE_EQ(itens.Items(2)->Quantidade, 1.5);
  EXPECT_DOUBLE_EQ(itens.Items(2)->ValorUnitario, 12);
  EXPECT_EQ(t.c.NotasFiscais().Items(0)->GerarNFSeIni(), ini);

  // XML: written, read, written again.
  Cenario x(SimplISS());
  NotaComItens(x);
  const std::string primeiro = x.c.NotasFiscais().Items(0)->GerarXML();
  Cenario y(SimplISS());
  ASSERT_TRUE(y.c.NotasFiscais().LoadFromString(primeiro, false));
  EXPECT_EQ(y.c.NotasFiscais().Items(0)->NFSe().Servico.ItemServico.Count(), 3);
  // Equal text is a stricter test than equal fields, as it also covers the order of the elements,
  // the escaping and the number format after a reading.
  EXPECT_EQ(y.c.NotasFiscais().Items(0)->GerarXML(), primeiro);
}

// Item code with its dot and without the leading zero; OutrasInformacoes and the
// taker's InscricaoEstadual written when filled.
TEST(SimplISS, Version1WriterSwitches) {
  Cenario s(SimplISS());
  TNFSe& n = s.NovaNota();
  // Given without a dot and with a leading zero, "0107" has to come out as "1.07": the last two
  // digits follow the dot and the zero in front is dropped.
  n.Servico.ItemListaServico = "0107";
  n.OutrasInformacoes = "Pedido 12";
  n.Tomador.IdentificacaoTomador.InscricaoEstadual = "123456";
  const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
  EXPECT_NE(xml.find("<nfse:ItemListaServico>1.07</nfse:ItemListaServico>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<nfse:OutrasInformacoes>Pedido 12</nfse:OutrasInformacoes>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<nfse:InscricaoEstadual>123456</nfse:InscricaoEstadual>"), std::string::npos) << xml;
  // The identifier joins the number 10 and the series A of the RPS directly, with no separator
  // between them.
  EXPECT_NE(xml.find("<nfse:InfRps id=\"Rps_10A\">"), std::string::npos) << xml;
}

// ---------------------------------------------------------------------------------------
// Version 1 answers

TEST(SimplISS, Version1LotAnswerGivesTheProtocol) {
  Cenario s(SimplISS());
  s.NovaNota("10");
  // Each element repeats its own xmlns because there is no common parent in that namespace; the
  // Result element around them belongs to the service's namespace.
  s.Responder(RespostaV1("RecepcionarLoteRps",
                         "<NumeroLote xmlns=\"" + kSchema + "\">1</NumeroLote><DataRecebimento xmlns=\"" + kSchema +
                             "\">2026-03-10T09:30:00</DataRecebimento><Protocolo xmlns=\"" + kSchema +
                             "\">P-77</Protocolo>"));
  s.c.Emitir("1", meAutomatico, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_TRUE(r.Sucesso);
  EXPECT_EQ(r.Protocolo, "P-77");
  EXPECT_GT(r.Data, 0);
}

// A confirmed cancellation in the vendor's form (the date in "DataHoraCancelamento").
TEST(SimplISS, Version1CancellationAnswer) {
  Cenario s(SimplISS());
  s.Responder(RespostaV1(
      "CancelarNfse",
      "<Cancelamento xmlns=\"" + kSchema + "\"><Confirmacao><Pedido><InfPedidoCancelamento>"
      "<IdentificacaoNfse><Numero>7</Numero><Cnpj>11222333000181</Cnpj><InscricaoMunicipal>12345"
      "</InscricaoMunicipal><CodigoMunicipio>9999901</CodigoMunicipio></IdentificacaoNfse><CodigoCancelamento>1"
      "</CodigoCancelamento></InfPedidoCancelamento></Pedido><DataHoraCancelamento>2026-03-11T10:00:00"
      "</DataHoraCancelamento></Confirmacao></Cancelamento>"));
  Cancelar(s);
  const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  // The confirmation comes without an explicit status, so "Cancelado" is derived from the presence
  // of the confirmation and its date. The parts of the request echoed inside it are read too, as
  // the number 7 shows.
  EXPECT_EQ(r.RetCancelamento().Situacao, "Cancelado");
  EXPECT_EQ(FormatDateTimeBr(r.RetCancelamento().DataHora, "dd/mm/yyyy hh:nn"), "11/03/2026 10:00");
  EXPECT_EQ(r.RetCancelamento().Pedido().IdentificacaoNfse.Numero, "7");
  EXPECT_TRUE(s.Assinados.empty());
}

// Every real answer of the family's version 1 service, read by the provider.
TEST(SimplISS, Version1ReadsTheServicesRealAnswers) {
  // One sample is looked for here on behalf of the folder. The others are opened directly in the
  // loop, so the folder is expected to be complete.
  QV_REQUIRE_SHARED(kAmostras + "/recepcao_lote_rps/error.xml");
  struct Caso {
    std::string arquivo;
    // Runs one operation and returns its response, which belongs to the scenario and so must be
    // read before the scenario ends. The companion conferir may be null, in which case the row
    // checks just the error codes.
    std::function<TNFSeWebserviceResponse&(Cenario&)> executar;
    std::vector<std::string> erros;
    std::function<void(Cenario&, TNFSeWebserviceResponse&)> conferir;
  };
  // The return type is written out because the lambda would otherwise deduce a plain value and
  // return a copy, whereas the table needs a reference to the response held by the component.
  const auto emitir = [](Cenario& s) -> TNFSeWebserviceResponse& {
    s.NovaNota("10");
    s.c.Emitir("1", meLoteAssincrono, false);
    return s.c.WebService().Emite();
  };
  const auto situacao = [](Cenario& s) -> TNFSeWebserviceResponse& {
    s.c.ConsultarSituacao("PROT1");
    return s.c.WebService().ConsultaSituacao();
  };
  const auto lote = [](Cenario& s) -> TNFSeWebserviceResponse& {
    s.c.ConsultarLoteRps("PROT1");
    return s.c.WebService().ConsultaLoteRps();
  };
  const auto rps = [](Cenario& s) -> TNFSeWebserviceResponse& {
    s.c.ConsultarNFSePorRps("10", "SN", "1");
    return s.c.WebService().ConsultaNFSeporRps();
  };
  const auto nfse = [](Cenario& s) -> TNFSeWebserviceResponse& {
    s.c.ConsultarNFSePorNumero("5");
    return s.c.WebService().ConsultaNFSe();
  };
  const auto cancelar = [](Cenario& s) -> TNFSeWebserviceResponse& {
    Cancelar(s);
    return s.c.WebService().CancelaNFSe();
  };
  const auto situacaoE = [](const std::string& esperada) {
    // The expected text is captured by value, since the parameter of the outer lambda no longer
    // exists when the check is finally called from the loop.
    return [esperada](Cenario& s, TNFSeWebserviceResponse&) {
      EXPECT_EQ(s.c.WebService().ConsultaSituacao().Situacao, esperada);
    };
  };
  // NFS-e 4 of RPS 10 with its one item.
  const auto nota4 = [](Cenario& s, TNFSeWebserviceResponse& r) {
    EXPECT_EQ(r.NumeroNota, "4");
    ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
    const TNFSe& n = s.c.NotasFiscais().Items(0)->NFSe();
    EXPECT_EQ(n.Numero, "4");
    EXPECT_EQ(n.CodigoVerificacao, "E6E7686366");
    EXPECT_EQ(n.IdentificacaoRps.Numero, "10");
    EXPECT_EQ(n.RegimeEspecialTributacao, retMicroempresaMunicipal);
    EXPECT_EQ(n.OutrasInformacoes, "Info");
    ASSERT_EQ(n.Servico.ItemServico.Count(), 1);
    EXPECT_EQ(n.Servico.ItemServico.Items(0)->Descricao, "Serviço");
    EXPECT_DOUBLE_EQ(n.Servico.ItemServico.Items(0)->Quantidade, 1);
    EXPECT_DOUBLE_EQ(n.Servico.ItemServico.Items(0)->ValorUnitario, 10);
  };
  // The list of errors in a row must match in full and in order. In some failure rows it mixes the
  // service's own codes with one the component adds, such as X209 after E6 and E79 for the
  // cancellation.
  const std::vector<Caso> casos = {
      {"recepcao_lote_rps/error.xml", emitir, {"E903"}, nullptr},
      {"consulta_situacao_lote_rps/success.xml", situacao, {}, situacaoE("4")},
      {"consulta_situacao_lote_rps/unreceived.xml", situacao, {}, situacaoE("1")},
      {"consulta_situacao_lote_rps/error.xml", situacao, {}, situacaoE("3")},
      {"consulta_lote_rps/fault.xml", lote, {"E138", "E157"}, nullptr},
      {"consulta_lote_rps/nfse_simple.xml", lote, {}, nota4},
      {"consulta_nfse_por_rps/fault.xml", rps, {"E4"}, nullptr},
      {"consulta_nfse_por_rps/nfse_simple.xml", rps, {}, nota4},
      // The version 1 base also records that the list it looked for is missing.
      {"consulta_nfse/fault.xml", nfse, {"E160", "X202"}, nullptr},
      {"consulta_nfse/nfse_complete.xml", nfse, {},
       [](Cenario& s, TNFSeWebserviceResponse& r) {
         EXPECT_EQ(r.NumeroNota, "5");
         ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
         const TNFSe& n = s.c.NotasFiscais().Items(0)->NFSe();
         EXPECT_EQ(n.Servico.Valores.ValorPis, 1.12);
         // The net amount the municipality issued (the other values give 463.04).
         EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorLiquidoNfse, 463.02);
         EXPECT_EQ(n.Servico.CodigoTributacaoMunicipio, "6699");
         EXPECT_EQ(n.Tomador.RazaoSocial, "BRUNO DAS COVES");
         EXPECT_EQ(n.Servico.ItemServico.Count(), 1);
         // Cancelled (the vendor's mark) and then substituted by NFS-e 6.
         EXPECT_EQ(FormatDateTimeBr(r.DataCanc, "dd/mm/yyyy hh:nn:ss"), "28/07/2016 23:06:54");
         EXPECT_TRUE(r.SucessoCanc);
         EXPECT_EQ(r.NumNotaSubstituidora, "6");
         EXPECT_EQ(r.DescSituacao, "Nota Substituida");
       }},
      {"cancela_nfse/fault.xml", cancelar, {"E6", "E79", "X209"}, nullptr},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.arquivo);
    Cenario s(SimplISS());
    // The sample is a complete answer and is given as it stands, while the canned answers of the
    // other tests hold just the element inside the body and go through Responder.
    s.ResponderTexto(testsupport::ReadFile(testsupport::SharedDir() / kAmostras / k.arquivo));
    TNFSeWebserviceResponse& r = k.executar(s);
    EXPECT_EQ(CodigosErro(r), k.erros) << r.ArquivoRetorno;
    if (k.conferir) k.conferir(s, r);
  }
}

// ---------------------------------------------------------------------------------------
// Version 2.03

// Each request of the nine operations as it travels: "nfse" declared on the envelope,
// "nfse:<element>" with header and message escaped whole, the action the ABRASF
// web-service namespace + "/INfseService/" + the operation.
TEST(SimplISS, Version203GoldenRequestsInBothEnvironments) {
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : Operacoes203()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      const Linha203& l = Linha2(op.Metodo);
      Cenario s(SimplISS203(producao));
      // The answer's root comes from the table, not from the operation's name, because the two
      // differ for the lot. With the wrong root the E160 expected below would be lost among other
      // errors.
      s.Responder(Resposta203(l.Operacao, RespostaComErro(l.Resposta, "E160", "Teste")));
      op.Executar(s);

      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      TNFSeWebserviceResponse& r = op.Resposta(s);
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), kServico203 + "/INfseService/" + l.Operacao);
      EXPECT_EQ(InicioEnvelope(req.Body),
                "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:nfse=\"" +
                    kServico203 + "\">");
      const std::string cabecalho = Provedor(s).ConfigMsgDados().DadosCabecalho;
      // Header and message are escaped separately and placed in children without a prefix, though
      // their wrapper has one. Adding the prefix to these children would make them different
      // elements.
      EXPECT_EQ(CorpoSoap(req.Body), "<nfse:" + l.Requisicao + "><nfseCabecMsg>" + EscaparTextoXml(cabecalho) +
                                         "</nfseCabecMsg><nfseDadosMsg>" + EscaparTextoXml(r.ArquivoEnvio) +
                                         "</nfseDadosMsg></nfse:" + l.Requisicao + ">");
      // The check in the other direction: one parse of the envelope must give the message back. It
      // would fail if the text had been escaped twice, even if the expectation above were built
      // with the same mistake.
      EXPECT_EQ(TextoDoFilho(req.Body, "nfseDadosMsg"), r.ArquivoEnvio);
      EXPECT_EQ(r.ArquivoEnvio, Trim(testsupport::ReadFile(Golden(l.Golden))));
      const std::vector<std::string> erros = CodigosErro(r);
      ASSERT_FALSE(erros.empty());
      // Just the first code is fixed, because an operation may add its own error when the answer
      // holds no result.
      EXPECT_EQ(erros.front(), "E160");
    }
  }
}

// The signed RPS goes into the lot as signed, and the lot declares the namespace.
TEST(SimplISS, Version203LotKeepsTheSignedRps) {
  Cenario s(SimplISS203());
  s.NovaNota("10");
  s.Responder(Resposta203("RecepcionarLoteRps", RespostaComErro("EnviarLoteRpsResposta", "E160", "Teste")));
  s.c.Emitir("1", meAutomatico, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(r.ModoEnvio, meLoteAssincrono);
  // Each entry names the parent and the element signed. The order is part of the check: the RPS
  // must be signed before the lot, since the lot's signature covers the signed RPS and a later
  // change inside would break it.
  EXPECT_EQ(s.Assinados,
            (std::vector<std::string>{"Rps|InfDeclaracaoPrestacaoServico", "EnviarLoteRpsEnvio|LoteRps"}));
  // An XML declaration may stand only at the start of a document, so it is removed before the RPS
  // is looked for inside the list. The rest must match character by character or the signature
  // would no longer hold.
  const std::string rps = RemoverDeclaracaoXML(s.c.NotasFiscais().Items(0)->XmlRps);
  EXPECT_NE(r.ArquivoEnvio.find("<ListaRps>" + rps + "</ListaRps>"), std::string::npos) << r.ArquivoEnvio;
  EXPECT_NE(r.ArquivoEnvio.find("<LoteRps xmlns=\"" + kAbrasf203 + "\" Id=\"Lote_1\" versao=\"2.03\">"),
            std::string::npos)
      << r.ArquivoEnvio;
}

TEST(SimplISS, Version203LotAnswerGivesTheProtocol) {
  Cenario s(SimplISS203());
  s.NovaNota("10");
  // The inner document brings its own declaration, line breaks and indentation. The values must
  // still be read exactly, with the blanks between the elements ignored.
  s.Responder(Resposta203("RecepcionarLoteRps", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<EnviarLoteRpsResposta "
                                                "xmlns=\"" + kAbrasf203 + "\">\r\n  <NumeroLote>1</NumeroLote>\r\n"
                                                "  <DataRecebimento>2026-03-10T09:30:00</DataRecebimento>\r\n"
                                                "  <Protocolo>P-203</Protocolo>\r\n</EnviarLoteRpsResposta>"));
  s.c.Emitir("1", meAutomatico, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_TRUE(r.Sucesso);
  EXPECT_EQ(r.Protocolo, "P-203");
  EXPECT_EQ(FormatDateTimeBr(r.Data, "dd/mm/yyyy hh:nn"), "10/03/2026 09:30");
}

// The rate with two decimals, four with "Aliquota4Casas"; the values always written.
TEST(SimplISS, Version203WriterSwitches) {
  // The parameter is a name followed by a colon with no value, so its presence alone is the
  // switch. With the rate 2.5 it changes the text from 2.50 to 2.5000.
  for (const std::string params : {"", "Aliquota4Casas:"}) {
    SCOPED_TRACE(params);
    OpcoesCenario o = SimplISS203();
    // Set before the scenario is built, because the provider takes its parameters when it is
    // configured.
    o.Params = params;
    Cenario s(o);
    TNFSe& n = s.NovaNota();
    n.Servico.Valores.Aliquota = 2.5;
    n.OutrasInformacoes = "Pedido 12";
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    EXPECT_NE(xml.find(params.empty() ? "<Aliquota>2.50</Aliquota>" : "<Aliquota>2.5000</Aliquota>"),
              std::string::npos)
        << xml;
    // The note sets none of these amounts, and they must still appear as zeros. For the country
    // just the opening tag is searched, so its content is not fixed here.
    for (const char* sempre : {"<ValorDeducoes>0.00</ValorDeducoes>", "<ValorPis>0.00</ValorPis>",
                               "<ValorCofins>0.00</ValorCofins>", "<ValorInss>0.00</ValorInss>",
                               "<ValorIr>0.00</ValorIr>", "<ValorCsll>0.00</ValorCsll>", "<ValorIss>0.00</ValorIss>",
                               "<OutrasRetencoes>0.00</OutrasRetencoes>", "<ValTotTributos>0.00</ValTotTributos>",
                               "<DescontoIncondicionado>0.00</DescontoIncondicionado>",
                               "<DescontoCondicionado>0.00</DescontoCondicionado>", "<CodigoPais>"})
      EXPECT_NE(xml.find(sempre), std::string::npos) << sempre;
    EXPECT_NE(xml.find("<Rps Id=\"Rps_10A\">"), std::string::npos) << xml;
    // Ends with the closing Servico tag, which fixes the place: the text goes inside the service
    // and as its last element, although it was set on the note itself.
    EXPECT_NE(xml.find("<OutrasInformacoes>Pedido 12</OutrasInformacoes></Servico>"), std::string::npos) << xml;
  }
}

// The cancellation marks of an NFS-e in an answer: "Confirmacao"/"DataHoraCancelamento"
// gives the date and "Nota Cancelada"; a group with only "ConfirmacaoCancelamento" gives
// neither.
TEST(SimplISS, Version203CancellationMarks) {
  struct Caso {
    const char* nome;
    std::string cancelamento;
    // Drives the date, the success flag and the description alike, so a group that is only half
    // recognised fails the row.
    bool cancelada;
  };
  const Caso casos[] = {
      {"Confirmacao", "<NfseCancelamento><Confirmacao><DataHoraCancelamento>2026-03-11T10:00:00"
                      "</DataHoraCancelamento></Confirmacao></NfseCancelamento>",
       true},
      {"ConfirmacaoCancelamento", "<NfseCancelamento><ConfirmacaoCancelamento><DataHora>2026-03-11T10:00:00"
                                  "</DataHora></ConfirmacaoCancelamento></NfseCancelamento>",
       false},
      {"sem cancelamento", "", false},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(SimplISS203());
    s.Responder(Resposta203("ConsultarNfseRps", "<ConsultarNfseRpsResposta xmlns=\"" + kAbrasf203 + "\">" +
                                                    CompNfse203(k.cancelamento) + "</ConsultarNfseRpsResposta>"));
    s.c.ConsultarNFSePorRps("10", "A", "1");
    const TNFSeConsultaNFSeporRpsResponse& r = s.c.WebService().ConsultaNFSeporRps();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_EQ(r.NumeroNota, "55");
    // A date of zero means that none was read, so the comparison with zero turns it into a yes or
    // no that can be matched with the flag.
    EXPECT_EQ(r.DataCanc > 0, k.cancelada);
    EXPECT_EQ(r.SucessoCanc, k.cancelada);
    EXPECT_EQ(r.DescSituacao, k.cancelada ? "Nota Cancelada" : "");
    if (k.cancelada) {
      EXPECT_EQ(FormatDateTimeBr(r.DataCanc, "dd/mm/yyyy hh:nn"), "11/03/2026 10:00");
    }
  }
}

// The service's OutrasInformacoes, with "&lt;br&gt;" and the line-break references,
// becomes the invoice's with line breaks.
TEST(SimplISS, Version203ReaderTakesTheServicesOtherInformation) {
  Cenario s(SimplISS203());
  // Traced step by step: the parser removes one level, which leaves an escaped "br" mark after
  // "Linha 1" and the two character references after "Linha 2". The reader then turns each of them
  // into one line break, while the ampersand before "fim" is already plain and stays.
  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" +
                          CompNfse203("", "Linha 1&amp;lt;br&amp;gt;Linha 2&amp;#xD;&amp;#xA;Linha 3 &amp; fim");
  ASSERT_TRUE(s.c.NotasFiscais().LoadFromString(xml, false));
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().OutrasInformacoes, "Linha 1\r\nLinha 2\r\nLinha 3 & fim");
}

// The answer document comes escaped in "outputXML": decoded one level, read once, a
// bare '&' of a service that escaped only '<' and '>' mended, an escaped one kept.
TEST(SimplISS, Version203AnswersEscapedWholeOrHalf) {
  struct Caso {
    const char* nome;
    std::string outputXML;
    const char* mensagem;
  };
  // The message text "Silva & Filhos &amp; Cia".
  const std::string abrasf = "<EnviarLoteRpsResposta xmlns=\"" + kAbrasf203 + "\"><ListaMensagemRetorno>"
                             "<MensagemRetorno><Codigo>E1</Codigo><Mensagem>Silva &amp; Filhos &amp;amp; Cia"
                             "</Mensagem></MensagemRetorno></ListaMensagemRetorno></EnviarLoteRpsResposta>";
  const Caso casos[] = {
      {"escapado inteiro", EscaparTextoXml(abrasf), "Silva & Filhos &amp; Cia"},
      // Decoded once, the document holds a bare '&' (mended) and a reference "&amp;"
      // (kept as the reference it is, not escaped a second time).
      {"so < e >", FastStringReplace(FastStringReplace(abrasf, "<", "&lt;", rfReplaceAll), ">", "&gt;", rfReplaceAll),
       "Silva & Filhos & Cia"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(SimplISS203());
    s.NovaNota("10");
    s.Responder("<RecepcionarLoteRpsResponse xmlns=\"" + kServico203 + "\"><outputXML>" + k.outputXML +
                "</outputXML></RecepcionarLoteRpsResponse>");
    s.c.Emitir("1", meLoteAssincrono, false);
    // The whole list is compared, so a parsing error recorded next to E1 would fail the test as
    // well.
    EXPECT_EQ(Itens(s.c.WebService().Emite().Erros()), (std::vector<Item>{{"E1", k.mensagem}}));
  }
}

// The 2.03 lot validates against the ABRASF 2.03 schema as it is sent (the vendor's
// OutrasInformacoes inside the service is its own departure from that schema, and is
// left empty here).
TEST(SimplISS, Version203LotValidatesAgainstTheAbrasfSchema) {
  QV_REQUIRE_SHARED(kSchema203);
  testsupport::TempDir dir;
  // Both values are tried because the schema has to accept the message either way, and the field
  // goes into every lot.
  for (bool optante : {false, true}) {
    SCOPED_TRACE(optante);
    Cenario s(SimplISS203());
    TNFSe& n = s.NovaNota("10");
    n.OptanteSimplesNacional = optante ? snSim : snNao;
    n.RegimeEspecialTributacao = retMicroempresaMunicipal;
    s.Responder(Resposta203("RecepcionarLoteRps", RespostaComErro("EnviarLoteRpsResposta", "E160", "Teste")));
    s.c.Emitir("1", meLoteAssincrono, false);
    // The text is taken from the recorded envelope and not from ArquivoEnvio, so what is validated
    // has passed through the escaping and the wrapper.
    const std::string enviado = SemMarca(TextoDoFilho(s.Ultima().Body, "nfseDadosMsg"));
    EXPECT_EQ(ErrosSchema(dir, testsupport::SharedDir() / kSchema203, enviado), "") << enviado;
  }
}

// Every 2.03 request validates against the ABRASF 2.03 schema as it is sent.
TEST(SimplISS, Version203RequestsValidateAgainstTheAbrasfSchema) {
  QV_REQUIRE_SHARED(kSchema203);
  testsupport::TempDir dir;
  for (const OperacaoComponente& op : Operacoes203()) {
    SCOPED_TRACE(op.Nome);
    const Linha203& l = Linha2(op.Metodo);
    Cenario s(SimplISS203());
    s.Responder(Resposta203(l.Operacao, RespostaComErro(l.Resposta, "E160", "Teste")));
    // The result of the operation itself is not looked at: the canned error only ends the call,
    // and the subject here is the message that was sent.
    op.Executar(s);
    const std::string enviado = SemMarca(TextoDoFilho(s.Ultima().Body, "nfseDadosMsg"));
    EXPECT_EQ(ErrosSchema(dir, testsupport::SharedDir() / kSchema203, enviado), "") << enviado;
  }
}

// The signed RPS and lot, exactly as sent, verify with xmlsec1, and still validate.
TEST(SimplISS, Version203SignaturesVerifyAsSent) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = SimplISS203();
  // Asks for real signatures in place of the empty mark that the other tests strip, as xmlsec1
  // needs a digest and a signature value to verify.
  o.CertificadoReal = true;
  Cenario s(o);
  // Characters that need escaping and a line break are the ones most easily altered on the way. A
  // signature covers the canonical text, so any change to them between signing and sending makes
  // the verification fail.
  s.NovaNota("10").Servico.Discriminacao = "Corte & escova <promo>\r\nsegunda linha";
  s.NovaNota("11");
  s.Responder(Resposta203("RecepcionarLoteRps", RespostaComErro("EnviarLoteRpsResposta", "E160", "Teste")));
  s.c.Emitir("1", meLoteAssincrono, false);
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  const std::string enviado = TextoDoFilho(s.Ultima().Body, "nfseDadosMsg");
  const auto lote = s.dir / "lote.xml";
  testsupport::WriteFile(lote, enviado);
  // Two RPS signatures and one for the lot. The count comes first because an empty list of
  // failures would also be the result for a document with no signature at all.
  EXPECT_EQ(testsupport::ContarAssinaturas(lote), 3);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(lote), std::vector<std::string>{});
  // The stored RPS is verified by itself too. It has to hold outside the lot, where it inherits no
  // namespace declaration from a parent.
  const auto rps = s.dir / "rps.xml";
  testsupport::WriteFile(rps, s.c.NotasFiscais().Items(0)->XmlRps);
  EXPECT_EQ(testsupport::ContarAssinaturas(rps), 1);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(rps), std::vector<std::string>{});
  // Only the schema check below depends on the shared file, so it stands last and the signature
  // checks above run without it.
  QV_REQUIRE_SHARED(kSchema203);
  EXPECT_EQ(ErrosSchema(s.dir, testsupport::SharedDir() / kSchema203, enviado), "");
}

TEST(SimplISS, UnreadableAnswers) {
  for (const std::string versao : {"", "2.03"}) {
    SCOPED_TRACE(versao);
    Cenario s(SimplISS(true, versao));
    // The closing tag is itself cut short, so the text is not well-formed and cannot be taken for
    // an XML answer without a result.
    s.ResponderTexto("<html>erro interno</html");
    s.c.ConsultarLoteRps("PROT1");
    const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
    // Exactly one error is expected in both layouts. Once the answer cannot be parsed, the search
    // for its content must not add a second error about something missing.
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
    EXPECT_FALSE(r.Sucesso);
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
