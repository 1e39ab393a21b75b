// The EL provider over the recording transport: configuration and code tables, the
// session around every emission (order, failures, closing), the bodies of every
// request, the canned answers of each operation, the NFS-e built from the stored RPS
// and the answer's note data, the masking of saved files, the catalogue namespaces and
// the embedded catalogue.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EL.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXCatalogo.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaResources.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The service namespace the catalogue gives the family; the lot namespace stands for
// an installation's own catalogue value.
constexpr const char* kNS = "http://des36.el.com.br:8080/el-issonline/";
// Differs from kNS, so the comparisons would notice a lot written in the service namespace, or an
// operation element written in the lot namespace.
constexpr const char* kNSLote = "http://nfse.el.teste/lote";
// Bare digits, the form the requests carry. The punctuated 11.222.333/0001-81 used in the lot
// identifier test reduces to this same value.
constexpr const char* kCNPJ = "11222333000181";

// Base options of the scenes. A test that needs another version or password changes its own copy
// and hands it to Novo, because both are read from the options when the scene is built.
OpcoesCenario Opcoes(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "EL";
  o.Producao = Producao;
  return o;
}

// The family's scene: the test municipality with both namespaces in its catalogue
// section unless told otherwise.
std::unique_ptr<Cenario> Novo(const OpcoesCenario& o = Opcoes(), bool ComNameSpace = true,
                              bool ComNameSpaceLote = true) {
  // Builds the scene in a fixed order: the catalogue lines go in first and the municipality code
  // is set last, so the lines are already there for whatever that call reads. Each flag leaves out
  // one namespace for both environments at once.
  auto s = std::make_unique<Cenario>(o);
  // A reference, so the push_back calls change the configuration itself and not a copy of the
  // list.
  auto& linhas = s->c.Configuracoes().WebServices().Params;
  if (ComNameSpace) {
    // The same value goes under the Pro and the Hom key, so a test can switch environment through
    // Opcoes without touching the catalogue lines.
    linhas.push_back(std::string("ProNameSpace=") + kNS);
    linhas.push_back(std::string("HomNameSpace=") + kNS);
  }
  if (ComNameSpaceLote) {
    linhas.push_back(std::string("ProXMLNameSpace=") + kNSLote);
    linhas.push_back(std::string("HomXMLNameSpace=") + kNSLote);
  }
  s->c.Configuracoes().Geral().SetCodigoMunicipio(kMunicipioTeste);
  return s;
}

// Gives the tests the concrete class, whose code tables and helpers they call directly. If the
// configuration selected another provider, the cast yields null and the throw ends the test with a
// clear reason instead of a null dereference. The reference is valid while the scene keeps that
// provider.
TVexaNFSeProviderEL& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderEL*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor EL");
  return *p;
}

// The service's answer: the operation's response element around one "return" holding
// Retorno (already in the form the service sends).
std::string Resposta(const std::string& Operacao, const std::string& Retorno) {
  // Retorno is inserted untouched. Callers that return markup pass it through EscaparTextoXml
  // first, while a plain value such as a hash goes in directly: Resposta("finalizarSessao",
  // "true") gives a finalizarSessaoResponse element whose return holds the text true.
  return "<ns2:" + Operacao + "Response xmlns:ns2=\"" + kNS + "\"><return>" + Retorno + "</return></ns2:" + Operacao +
         "Response>";
}
// The opening answers with the bare hash as the text of return. Tests also pass an empty string or
// escaped messages here to make the opening fail.
std::string Sessao(const std::string& Hash) { return Resposta("autenticarContribuinte", Hash); }
std::string Fechamento() { return Resposta("finalizarSessao", "true"); }
// Messages as the service escapes them inside return.
std::string Mensagens(const std::vector<std::string>& Textos) {
  // The elements are joined first and the whole string is escaped once, so a parser sees one text
  // node in return, and that text is itself a fragment with one mensagens element per entry.
  std::string r;
  for (const std::string& t : Textos) r += "<mensagens>" + t + "</mensagens>";
  return EscaparTextoXml(r);
}
// The lot number 15 and the date are fixed whatever lot was sent. The protocol is the part a test
// can vary, to prove that the value it reads came from this answer.
std::string LoteRecebido(const std::string& Protocolo = "PROT-9") {
  return Resposta("EnviarLoteRpsEnvio",
                  EscaparTextoXml("<numeroLote>15</numeroLote><dataRecebimento>2024-03-15T10:30:00</dataRecebimento>"
                                  "<numeroProtocolo>" +
                                  Protocolo + "</numeroProtocolo>"));
}
// One note's data as the service gives it.
std::string DadosNota(const std::string& Numero, const std::string& RpsNumero, const std::string& IdNota = "ABC") {
  // The RPS identifier is derived from the number, so "10" gives idRps R10. Values are inserted
  // without escaping: a caller that wants an ampersand in IdNota has to pass it already written as
  // an entity.
  return "<numero>" + Numero + "</numero><idNota>" + IdNota + "</idNota><rpsNumero>" + RpsNumero +
         "</rpsNumero><idRps>R" + RpsNumero +
         "</idRps><situacao>1</situacao><dataProcessamento>2024-03-16T08:00:00"
         "</dataProcessamento>";
}

// The root element name of every request, in order.
std::vector<std::string> Raizes(const Cenario& s) {
  // Strips the envelope from each recorded body, parses the rest and keeps the local name, so the
  // el prefix does not appear in the expected lists. A document without a root gives an empty
  // name, which keeps the positions aligned with the requests.
  std::vector<std::string> v;
  for (const auto& req : s.http->Requisicoes()) {
    TVexaXmlDocument d;
    d.LoadFromXml(CorpoSoap(req.Body));
    v.push_back(d.Root() ? d.Root()->LocalName() : "");
  }
  return v;
}

// An invoice with its RPS written (as after an emission).
TNotaFiscal& NotaComRps(Cenario& s, const std::string& Numero) {
  // Relies on NovaNota adding the invoice at the end, since it then picks the last item. GerarXML
  // fills XmlRps, which the tests compare with the lot and with the NFS-e built later.
  s.NovaNota(Numero);
  TNotaFiscal& n = *s.c.NotasFiscais().Items(s.c.NotasFiscais().Count() - 1);
  n.GerarXML();
  return n;
}

// A fresh recording transport: the answers queued next are the next ones given.
void NovasRespostas(Cenario& s) { s.http = &TDFeHttpTeste::Instalar(s.c.SSL()); }

// Fills in nothing but the NFS-e number, the one input these tests give a cancellation. An empty
// string exercises the missing number path.
void Cancelar(Cenario& s, const std::string& Numero = "7") {
  TInfCancelamento inf;
  inf.NumeroNFSe = Numero;
  s.c.CancelarNFSe(inf);
}

}  // namespace

// Checks which versions select the class, then the configuration values that the later tests
// depend on, then the conversions between enumerations and the layout's codes in both directions.
TEST(EL, FactoryConfigurationAndCodeTables) {
  // An empty version and an explicit 1.00 must lead to the same class; the case after the loop
  // shows that 2.04 does not.
  for (const char* versao : {"", "1.00"}) {
    OpcoesCenario o = Opcoes();
    o.Versao = versao;
    auto s = Novo(o);
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderEL*>(s->c.Provider().get()), nullptr) << versao;
  }
  {
    OpcoesCenario o = Opcoes();
    o.Versao = "2.04";
    auto s = Novo(o);
    // Passes both when there is no provider at all and when another class was chosen, because a
    // dynamic_cast of a null pointer is null too.
    EXPECT_EQ(dynamic_cast<TVexaNFSeProviderEL*>(s->c.Provider().get()), nullptr);
  }

  auto s = Novo();
  TVexaNFSeProviderEL& p = Provedor(*s);
  const TConfigGeral& g = p.GetConfigGeral();
  EXPECT_EQ(g.Layout, loProprio);
  EXPECT_FALSE(g.UseCertificateHTTP);
  EXPECT_EQ(g.ModoEnvio, meLoteAssincrono);
  // The limit behind the X003 error: five notes may go in a lot, and the test that emits six is
  // refused because of this number.
  EXPECT_EQ(g.NumMaxRpsEnviar, 5);
  EXPECT_TRUE(g.DetalharServico);
  EXPECT_FALSE(g.ConsultaSitLote);
  EXPECT_TRUE(g.ConsultaLote);
  // Login without certificate: the session opening sends the CNPJ and the password, and nothing is
  // signed, which agrees with the three signing flags checked further down.
  EXPECT_FALSE(g.Autenticacao().RequerCertificado);
  EXPECT_TRUE(g.Autenticacao().RequerLogin);
  const auto& sv = g.ServicosDisponibilizados();
  EXPECT_TRUE(sv.EnviarLoteAssincrono && sv.ConsultarSituacao && sv.ConsultarLote && sv.ConsultarRps &&
              sv.ConsultarNfse && sv.CancelarNfse);
  EXPECT_FALSE(sv.EnviarLoteSincrono || sv.EnviarUnitario || sv.ConsultarFaixaNfse || sv.SubstituirNfse ||
               sv.ConsultarLinkNfse);
  EXPECT_TRUE(g.Particularidades().PermiteTagOutrasInformacoes);
  EXPECT_TRUE(g.Particularidades().PermiteMaisDeUmServico);
  // Both come from the ProXMLNameSpace line that Novo added, not from the service namespace.
  EXPECT_EQ(p.GetConfigMsgDados().LoteRps().xmlns, kNSLote);
  EXPECT_EQ(p.GetConfigMsgDados().XmlRps().xmlns, kNSLote);
  EXPECT_FALSE(p.GetConfigSchemas().Validar);
  // Validation is off, yet the schema file name still matters: the same name appears in the
  // schemaLocation of the lot that the emission test compares.
  EXPECT_EQ(p.GetConfigSchemas().Recepcionar, "el-nfse.xsd");
  EXPECT_FALSE(p.GetConfigAssinar().Rps || p.GetConfigAssinar().LoteRps || p.GetConfigAssinar().CancelarNFSe);

  // One row for each code of the layout. Every row is checked from value to code, back from code
  // to value, and from value to description.
  struct Situacao {
    TSituacaoLoteRps valor;
    const char* codigo;
    const char* descricao;
  };
  for (const Situacao& k : {Situacao{sLoteNaoProcessado, "1", "Lote Não Processado"},
                            Situacao{sLoteProcessadoErro, "2", "Lote Processado com Erro"},
                            Situacao{sLoteProcessadoAviso, "3", "Lote Processado com Aviso"},
                            Situacao{sLoteProcessadoSucesso, "4", "Lote Processado com Sucesso"}}) {
    // Starts as the opposite of what is expected, so a conversion that forgot to write the flag
    // would fail. The unknown code below starts from true for the same reason.
    bool ok = false;
    EXPECT_EQ(p.SituacaoLoteRpsToStr(k.valor), k.codigo);
    EXPECT_EQ(p.StrToSituacaoLoteRps(ok, k.codigo), k.valor);
    EXPECT_TRUE(ok);
    EXPECT_EQ(p.SituacaoLoteRpsToDescr(k.valor), k.descricao);
  }
  bool ok = true;
  // An unknown code falls back to the value that code 1 also gives, so the flag is the way to tell
  // the two apart.
  EXPECT_EQ(p.StrToSituacaoLoteRps(ok, "9"), sLoteNaoProcessado);
  EXPECT_FALSE(ok);
  // Values of the enumeration that the layout has no code for convert to an empty string, not to a
  // neighbouring code.
  EXPECT_EQ(p.SituacaoLoteRpsToStr(sLoteNaoRecibo), "");
  EXPECT_EQ(p.SituacaoLoteRpsToDescr(sLoteEmProcessamento), "");

  // The layout's retention and regime codes, as the writer and the reader use them.
  EXPECT_EQ(p.SituacaoTributariaToStr(stNormal), "1");
  EXPECT_EQ(p.SituacaoTributariaToStr(stRetencao), "2");
  // Retention has two codes here, 1 and 2. Substitution has none and gives an empty string.
  EXPECT_EQ(p.SituacaoTributariaToStr(stSubstituicao), "");
  EXPECT_EQ(p.StrToSituacaoTributaria(ok, "2"), stRetencao);
  EXPECT_EQ(p.SituacaoTributariaDescricao(stRetencao), "Retido");
  EXPECT_EQ(p.SituacaoTributariaDescricao(stNormal), "Não Retido");
  EXPECT_EQ(p.SituacaoTributariaDescricao(stNenhum), "");
  EXPECT_EQ(p.RegimeEspecialTributacaoToStr(retMicroempresarioEmpresaPP), "6");
  // Simples Nacional has no regime code in this layout, so the conversion gives an empty string.
  EXPECT_EQ(p.RegimeEspecialTributacaoToStr(retSimplesNacional), "");
  EXPECT_EQ(p.StrToRegimeEspecialTributacao(ok, "3"), retSociedadeProfissionais);
}

// Follows one emission through its three exchanges and compares the bodies character by character,
// so a change of element order, spacing or escaping in the requests shows up here first.
TEST(EL, EmissionOpensTheSessionSendsTheLotAndClosesTheSession) {
  auto s = Novo();
  // Answers are taken in the order of the requests, so they are queued as opening, lot and
  // closing. A different order would hand the lot answer to the session opening.
  s->Responder(Sessao("HASH-1"));
  s->Responder(LoteRecebido());
  s->Responder(Fechamento());
  TNotaFiscal& nota = NotaComRps(*s, "10");
  s->c.Emitir("15", meAutomatico, false);

  const TNFSeEmiteResponse& e = s->c.WebService().Emite();
  // On failure the first error's description is printed, with a guard for an empty list because
  // Items(0) would then have nothing to return.
  EXPECT_TRUE(e.Sucesso) << (e.Erros().Count() ? e.Erros().Items(0).Descricao : "");
  EXPECT_EQ(e.Protocolo, "PROT-9");
  EXPECT_EQ(e.NumeroLote, "15");
  // The text 2024-03-15T10:30:00 of dataRecebimento must arrive as the same date and time.
  EXPECT_EQ(e.Data, EncodeDateTime(2024, 3, 15, 10, 30, 0));
  // A closing answered with true leaves no alert behind; the test of failed closings shows the
  // other outcome.
  EXPECT_EQ(AlertasDoServico(e, s->c), std::vector<Item>{});

  const auto& reqs = s->http->Requisicoes();
  // An assertion that stops the test, because the lines below index the three requests directly.
  ASSERT_EQ(Raizes(*s), (std::vector<std::string>{"autenticarContribuinte", "EnviarLoteRpsEnvio", "finalizarSessao"}));
  for (const auto& req : reqs) {
    EXPECT_EQ(req.URL, kURLProducao);
    EXPECT_EQ(req.MimeType, "text/xml");
    // Presence and value are checked apart: the header has to be sent, and it has to be empty.
    EXPECT_TRUE(req.HasHeader("SOAPAction"));
    EXPECT_EQ(req.Header("SOAPAction"), "");
    // The envelope declares the soapenv prefix and nothing else. The el prefix is declared on each
    // operation element instead, as the expected bodies below show.
    EXPECT_EQ(InicioEnvelope(req.Body),
              "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">");
  }
  // Holds the closing bracket of the start tag too, so each expected body is the element name,
  // this text and then the content.
  const std::string el = std::string(" xmlns:el=\"") + kNS + "\">";
  // The one request of the three that carries the password. The lot and the closing are tied to
  // the session by the hash this call returns.
  EXPECT_EQ(CorpoSoap(reqs[0].Body), "<el:autenticarContribuinte" + el + "<identificacaoPrestador>" + kCNPJ +
                                         "</identificacaoPrestador><senha>senha</senha></el:autenticarContribuinte>");

  // The inner content of the note's own RPS. Placing it inside the expected lot proves that the
  // RPS travels exactly as GerarXML wrote it.
  const std::string rps = SeparaDados(nota.XmlRps, "Rps");
  // A prefix test: rfind with position 0 can match nowhere but at the start. The identifier is the
  // number filled with zeros on the left and followed by the series, so number 10 of series A ends
  // in 10A.
  ASSERT_EQ(rps.rfind("<Id>00000000000010A</Id>", 0), 0u) << rps;
  // The namespace appears twice, as the default namespace and as the first half of the
  // schemaLocation pair, and the space after el-nfse.xsd is part of the text. Id is the lot number
  // padded to 13 digits, while NumeroLote keeps the number as given. The 14-digit CNPJ gives
  // IndicacaoCpfCnpj 2.
  const std::string lote = std::string("<LoteRps xmlns=\"") + kNSLote +
                           "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xsi:schemaLocation=\"" +
                           kNSLote +
                           " el-nfse.xsd \"><Id>0000000000015</Id><NumeroLote>15</NumeroLote><QuantidadeRps>1"
                           "</QuantidadeRps><IdentificacaoPrestador><CpfCnpj>" +
                           kCNPJ +
                           "</CpfCnpj><IndicacaoCpfCnpj>2</IndicacaoCpfCnpj><InscricaoMunicipal>12345"
                           "</InscricaoMunicipal></IdentificacaoPrestador><ListaRps><Rps>" +
                           rps + "</Rps></ListaRps></LoteRps>";
  // The lot goes inside a CDATA section and so keeps its markup unescaped, unlike the plain values
  // around it. The hash is the one the first answer supplied.
  EXPECT_EQ(CorpoSoap(reqs[1].Body), "<el:EnviarLoteRpsEnvio" + el + "<identificacaoPrestador>" + kCNPJ +
                                         "</identificacaoPrestador><hashIdentificador>HASH-1</hashIdentificador>"
                                         "<arquivo><![CDATA[" +
                                         lote + "]]></arquivo></el:EnviarLoteRpsEnvio>");
  // The stored request is the operation body without the envelope.
  EXPECT_EQ(e.ArquivoEnvio, CorpoSoap(reqs[1].Body));
  // What the service reads out of the CDATA section is a well-formed lot document.
  TVexaXmlDocument d;
  d.LoadFromXml(lote);
  EXPECT_EQ(d.Root()->LocalName(), "LoteRps");
  // The closing identifies the session by its hash alone, with neither CNPJ nor password.
  EXPECT_EQ(CorpoSoap(reqs[2].Body),
            "<el:finalizarSessao" + el + "<hashIdentificador>HASH-1</hashIdentificador></el:finalizarSessao>");

  // Every emission opens a session of its own: the next lot carries the new hash.
  NovasRespostas(*s);
  // The new transport starts with no recorded requests, so the count of three and the indexes
  // below refer to this second emission alone.
  s->Responder(Sessao("HASH-2"));
  s->Responder(LoteRecebido());
  s->Responder(Fechamento());
  s->c.Emitir("16", meAutomatico, false);
  EXPECT_TRUE(s->c.WebService().Emite().Sucesso);
  const auto& outras = s->http->Requisicoes();
  ASSERT_EQ(outras.size(), 3u);
  EXPECT_NE(outras[1].Body.find("<hashIdentificador>HASH-2</hashIdentificador>"), std::string::npos);
  // The closing must use the new hash as well; a leftover HASH-1 here would leave the second
  // session open.
  EXPECT_NE(outras[2].Body.find("<hashIdentificador>HASH-2</hashIdentificador>"), std::string::npos);
}

// Generates lots without sending them and reads the lot header back: how the identifier is padded,
// how the issuer's document is classified and whether the notes keep their order.
TEST(EL, LotIdentifierAndIssuerOfTheLot) {
  // The identifier is filled with zeros to 13 digits and is not cut: the 12-digit number gains one
  // zero, the 13-digit number stays as it is and the 17-digit number passes whole. The indication
  // follows the document's digits, 1 for the 11 of a CPF and 2 for the 14 of a CNPJ.
  struct Caso {
    const char* lote;
    const char* id;
    const char* cnpj;
    const char* indicacao;
  };
  for (const Caso& k : {Caso{"15", "0000000000015", "11.222.333/0001-81", "2"},
                        Caso{"123456789012", "0123456789012", "11222333000181", "2"},
                        Caso{"1234567890123", "1234567890123", "123.456.789-09", "1"},
                        Caso{"12345678901234567", "12345678901234567", "11222333000181", "2"}}) {
    SCOPED_TRACE(k.lote);
    auto s = Novo();
    // Set after the scene is built and before the lot is generated. Two rows use punctuation,
    // which must be gone from the lot.
    s->c.Configuracoes().Geral().Emitente().CNPJ = k.cnpj;
    NotaComRps(*s, "10");
    NotaComRps(*s, "11");
    // Generating the lot sends nothing.
    s->c.GerarLote(k.lote);
    // Generating has a response object of its own, separate from the one that Emite returns.
    const TNFSeEmiteResponse& r = s->c.WebService().Gerar();
    ASSERT_TRUE(r.Sucesso);
    EXPECT_TRUE(s->http->Requisicoes().empty());
    // The extracted content still has its CDATA wrapper, which has to be removed before the text
    // can be parsed as a document.
    const std::string lote = SeparaDados(r.ArquivoEnvio, "arquivo");
    TVexaXmlDocument d;
    d.LoadFromXml(RemoverCDATA(lote));
    TVexaXmlNode* raiz = d.Root();
    ASSERT_NE(raiz, nullptr);
    EXPECT_EQ(raiz->Childrens().FindAnyNs("Id")->Content(), k.id);
    // The number keeps the form the caller gave it; the padding applies to Id alone.
    EXPECT_EQ(raiz->Childrens().FindAnyNs("NumeroLote")->Content(), k.lote);
    EXPECT_EQ(raiz->Childrens().FindAnyNs("QuantidadeRps")->Content(), "2");
    TVexaXmlNode* prestador = raiz->Childrens().FindAnyNs("IdentificacaoPrestador");
    EXPECT_EQ(prestador->Childrens().FindAnyNs("CpfCnpj")->Content(), OnlyNumber(k.cnpj));
    EXPECT_EQ(prestador->Childrens().FindAnyNs("IndicacaoCpfCnpj")->Content(), k.indicacao);
    TVexaXmlNode* lista = raiz->Childrens().FindAnyNs("ListaRps");
    ASSERT_EQ(lista->Childrens().FindAllAnyNs("Rps").size(), 2u);
    // Index 1 is the second note added, so this also proves that the lot lists the notes in the
    // order of the collection.
    EXPECT_EQ(lista->Childrens().FindAllAnyNs("Rps")[1]->Childrens().FindAnyNs("Id")->Content(), "00000000000011A");
  }
}

// Checks that values placed in element text cannot break the request, for the session opening and
// for a query.
TEST(EL, ValuesInRequestsAreEscaped) {
  OpcoesCenario o = Opcoes();
  // Joins the characters that are special in text with the sequence that ends a CDATA section. The
  // expected form escapes every &, < and >, including the > after the two brackets.
  o.WSSenha = "a&b<c>]]>";
  auto s = Novo(o);
  s->Responder(Sessao("HASH-1"));
  s->Responder(LoteRecebido());
  s->Responder(Fechamento());
  NotaComRps(*s, "10");
  s->c.Emitir("15", meAutomatico, false);
  const auto& reqs = s->http->Requisicoes();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_NE(reqs[0].Body.find("<senha>a&amp;b&lt;c&gt;]]&gt;</senha>"), std::string::npos) << reqs[0].Body;

  // A fourth request with no answer queued for it; nothing but what was sent is examined.
  s->c.ConsultarSituacao("P<1>&2");
  EXPECT_NE(s->Ultima().Body.find("<numeroProtocolo>P&lt;1&gt;&amp;2</numeroProtocolo>"), std::string::npos);
}

// Covers each way the opening can fail. In all of them the lot stays unsent and no closing
// follows, since there is no hash to close a session with.
TEST(EL, AFailedSessionOpeningSendsNoLot) {
  struct Caso {
    const char* nome;
    // Runs after the note exists and just before the emission, so it can either damage the
    // configuration or queue the answer to the opening.
    std::function<void(Cenario&)> preparar;
    std::string lote;
    std::vector<Item> erros;
    size_t requisicoes;
  };
  // The rows with zero requests are refused before anything is sent, and blanks count as a missing
  // password. The rows with one request reach the service, which answers with a message, an empty
  // hash or no return element; the last two both end as X213.
  const std::vector<Caso> casos = {
      {"empty password",
       [](Cenario& s) { s.c.Configuracoes().Geral().Emitente().WSSenha = ""; },
       "15",
       {{"X120", "Emitente.WSSenha não informada.", ""}},
       0},
      {"blank password",
       [](Cenario& s) { s.c.Configuracoes().Geral().Emitente().WSSenha = "  "; },
       "15",
       {{"X120", "Emitente.WSSenha não informada.", ""}},
       0},
      {"empty CNPJ",
       [](Cenario& s) { s.c.Configuracoes().Geral().Emitente().CNPJ = ""; },
       "15",
       {{"X130", "Emitente.CNPJ não informado.", ""}},
       0},
      {"empty lot number", [](Cenario&) {}, "", {{"X111", "Número do Lote não informado.", ""}}, 0},
      {"server message",
       [](Cenario& s) { s.Responder(Sessao(Mensagens({"E10 - Senha invalida - Informe a senha do portal"}))); },
       "15",
       {{"E10", "Senha invalida", "Informe a senha do portal"}},
       1},
      {"empty hash",
       [](Cenario& s) { s.Responder(Sessao("")); },
       "15",
       {{"X213", "Não foi retornado nenhum Token.", ""}},
       1},
      {"empty answer body",
       [](Cenario& s) { s.Responder("<ns2:autenticarContribuinteResponse/>"); },
       "15",
       {{"X213", "Não foi retornado nenhum Token.", ""}},
       1},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    auto s = Novo();
    NotaComRps(*s, "10");
    k.preparar(*s);
    s->c.Emitir(k.lote, meAutomatico, false);
    const TNFSeEmiteResponse& e = s->c.WebService().Emite();
    EXPECT_FALSE(e.Sucesso);
    EXPECT_EQ(Itens(e.Erros()), k.erros);
    // A count of 1 shows that neither the lot nor a closing followed the failed opening.
    EXPECT_EQ(s->http->Requisicoes().size(), k.requisicoes);
    // The component must be idle again even when the operation stopped early, otherwise the next
    // call would start from a busy state.
    EXPECT_EQ(s->c.Status(), stNFSeIdle);
  }

  // Transport failure and SOAP faults (with a success status and with 500) of the
  // session opening.
  const std::string fault = std::string("<soapenv:Envelope xmlns:soapenv=\"") + CSoap11EnvelopeNS +
                            "\"><soapenv:Body><soapenv:Fault><faultcode>soap:Server</faultcode><faultstring>Sessao "
                            "recusada</faultstring></soapenv:Fault></soapenv:Body></soapenv:Envelope>";
  // Zero is not an HTTP status here: it selects the transport failure. With 200 and 500 the same
  // fault is delivered and must be reported alike.
  for (int caso : {0, 200, 500}) {
    SCOPED_TRACE(caso);
    auto s = Novo();
    NotaComRps(*s, "10");
    if (caso == 0)
      s->http->Falhar(12029, "Conexão com o Servidor falhou");
    else
      s->http->Responder(caso, fault);
    s->c.Emitir("15", meAutomatico, false);
    const TNFSeEmiteResponse& e = s->c.WebService().Emite();
    ASSERT_EQ(CodigosErro(e), std::vector<std::string>{"X999"});
    // Only the failed exchange is a connection error; the service's fault is its own
    // word, as in every other operation.
    EXPECT_EQ(e.Erros().Items(0).Descricao.rfind("Erro de Conexão: ", 0) == 0, caso == 0)
        << e.Erros().Items(0).Descricao;
    EXPECT_NE(e.Erros().Items(0).Descricao.find(caso == 0 ? "Conexão com o Servidor falhou"
                                                          : "soap:Server - Sessao recusada"),
              std::string::npos)
        << e.Erros().Items(0).Descricao;
    // The request is recorded even when the transport fails, so one name is expected in all three
    // cases.
    EXPECT_EQ(Raizes(*s), std::vector<std::string>{"autenticarContribuinte"});
  }
}

// The limit takes effect once the session is open, so the refusal has to be followed by a closing;
// without it the session would stay open on the service.
TEST(EL, SixNotesGiveX003AndTheSessionIsClosedAgain) {
  auto s = Novo();
  // Two answers are enough, because the lot is refused locally and takes none from the queue.
  s->Responder(Sessao("HASH-1"));
  s->Responder(Fechamento());
  // The notes are added without generating their RPS; the number of notes alone triggers the
  // error.
  for (int i = 1; i <= 6; ++i) s->NovaNota(std::to_string(i));
  s->c.Emitir("15", meAutomatico, false);
  const TNFSeEmiteResponse& e = s->c.WebService().Emite();
  EXPECT_FALSE(e.Sucesso);
  EXPECT_EQ(Itens(e.Erros()),
            (std::vector<Item>{
                {"X003", "Conjunto de RPS transmitidos (máximo de 5 RPS) excedido. Quantidade atual: 6", ""}}));
  EXPECT_EQ(Raizes(*s), (std::vector<std::string>{"autenticarContribuinte", "finalizarSessao"}));
  // The closing carries the hash of the session that was just opened, although no lot used it.
  EXPECT_NE(s->Ultima().Body.find("<hashIdentificador>HASH-1</hashIdentificador>"), std::string::npos);
}

// The first part loses the lot request and still expects the closing. The second accepts the lot
// and loses the closing, which must not turn an accepted lot into a failure.
TEST(EL, TheSessionIsClosedAfterAFailedSendAndAFailedCloseIsAnAlert) {
  {
    auto s = Novo();
    s->Responder(Sessao("HASH-1"));
    // The failure takes its turn in the queue between the two answers: the opening succeeds, the
    // lot fails and the closing gets its own answer.
    s->http->Falhar(12029, "Conexão com o Servidor falhou");
    s->Responder(Fechamento());
    NotaComRps(*s, "10");
    s->c.Emitir("15", meAutomatico, false);
    const TNFSeEmiteResponse& e = s->c.WebService().Emite();
    // The closing succeeded, so the lost lot request is the one error reported.
    EXPECT_EQ(CodigosErro(e), std::vector<std::string>{"X999"});
    EXPECT_EQ(Raizes(*s),
              (std::vector<std::string>{"autenticarContribuinte", "EnviarLoteRpsEnvio", "finalizarSessao"}));
  }
  // The lot is accepted in each row, so success and protocol must survive; the trouble of the
  // closing is expected among the alerts, by its code alone.
  struct Caso {
    const char* nome;
    std::function<void(Cenario&)> fechamento;
    std::vector<std::string> alertas;
  };
  const std::vector<Caso> casos = {
      {"server message",
       [](Cenario& s) { s.Responder(Resposta("finalizarSessao", Mensagens({"E20 - Hash invalido"}))); },
       {"E20"}},
      {"transport failure", [](Cenario& s) { s.http->Falhar(12029, "Conexão com o Servidor falhou"); }, {"X999"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    auto s = Novo();
    s->Responder(Sessao("HASH-1"));
    s->Responder(LoteRecebido());
    k.fechamento(*s);
    NotaComRps(*s, "10");
    s->c.Emitir("15", meAutomatico, false);
    const TNFSeEmiteResponse& e = s->c.WebService().Emite();
    EXPECT_TRUE(e.Sucesso);
    EXPECT_EQ(e.Protocolo, "PROT-9");
    EXPECT_EQ(CodigosErro(e), std::vector<std::string>{});
    std::vector<std::string> alertas;
    // Reduced to the codes, because the wording of a connection failure is not what is being
    // compared.
    for (const Item& i : AlertasDoServico(e, s->c)) alertas.push_back(i.Codigo);
    EXPECT_EQ(alertas, k.alertas);
    EXPECT_EQ(s->http->Requisicoes().size(), 3u);
  }
}

// Varies the answer to the lot between a good opening and a good closing. Besides the errors, each
// row checks that three requests went out, so the session is closed after a rejected lot too.
TEST(EL, EmissionAnswers) {
  struct Caso {
    const char* nome;
    std::string resposta;
    bool sucesso;
    std::vector<Item> erros;
  };
  // An answer without return gives X201, whereas a return that parses but has neither protocol nor
  // message gives an error with an empty code. Several messages become several errors in the same
  // order.
  const std::vector<Caso> casos = {
      {"lot received", LoteRecebido("P1"), true, {}},
      {"no return",
       "<ns2:EnviarLoteRpsEnvioResponse xmlns:ns2=\"x\"/>",
       false,
       {{"X201", "WebService retornou um XML vazio.", ""}}},
      {"messages",
       Resposta("EnviarLoteRpsEnvio", Mensagens({"L1 - Lote invalido - Corrija o lote", "L2 - RPS repetido"})),
       false,
       {{"L1", "Lote invalido", "Corrija o lote"}, {"L2", "RPS repetido", ""}}},
      {"no protocol nor message",
       Resposta("EnviarLoteRpsEnvio", EscaparTextoXml("<numeroLote>15</numeroLote>")),
       false,
       {{"", "Protocolo do lote não retornado pelo provedor.", ""}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    auto s = Novo();
    s->Responder(Sessao("HASH-1"));
    s->Responder(k.resposta);
    s->Responder(Fechamento());
    NotaComRps(*s, "10");
    s->c.Emitir("15", meAutomatico, false);
    const TNFSeEmiteResponse& e = s->c.WebService().Emite();
    EXPECT_EQ(e.Sucesso, k.sucesso);
    EXPECT_EQ(Itens(e.Erros()), k.erros);
    EXPECT_EQ(s->http->Requisicoes().size(), 3u);
  }
}

// Fixes the rules for splitting a message text. The parser is called directly on a small document,
// so one scene serves all the rows and nothing is sent.
TEST(EL, MessagesSplitIntoCodeDescriptionAndCorrection) {
  auto s = Novo();
  struct Caso {
    std::string mensagens;
    std::vector<Item> erros;
  };
  // The separator is a hyphen with a space on each side. Two parts give code and description, and
  // three add the correction. With four, as in E3 - A - B - C, the code and A are kept and the
  // correction stays empty. Without the separator the whole text is the description, so E4-Sem
  // espacos has no code. Blank messages are skipped, and a nested mensagens is read from the
  // inside.
  const std::vector<Caso> casos = {
      {"<mensagens>E1 - Campo invalido - Corrija o campo</mensagens>", {{"E1", "Campo invalido", "Corrija o campo"}}},
      {"<mensagens>E2 - Campo invalido</mensagens>", {{"E2", "Campo invalido", ""}}},
      {"<mensagens>E3 - A - B - C</mensagens>", {{"E3", "A", ""}}},
      {"<mensagens>Lote sem separador</mensagens>", {{"", "Lote sem separador", ""}}},
      {"<mensagens>E4-Sem espacos</mensagens>", {{"", "E4-Sem espacos", ""}}},
      {"<mensagens>E5 - Valor a|b</mensagens>", {{"E5", "Valor a|b", ""}}},
      {"<mensagens><mensagens>E6 - Interna</mensagens><codigo>x</codigo></mensagens>", {{"E6", "Interna", ""}}},
      {"<mensagens/><mensagens>  </mensagens>", {}},
      {"<mensagens>E7 - Um</mensagens><outra>E9 - Nao</outra><mensagens>E8 - Dois</mensagens>",
       {{"E7", "Um", ""}, {"E8", "Dois", ""}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.mensagens);
    TVexaXmlDocument d;
    // The markup is written directly here, without the escaping that the service applies inside
    // return, because the method receives a document that is already parsed.
    d.LoadFromXml("<r><return>" + k.mensagens + "</return></r>");
    TNFSeConsultaSituacaoResponse r;
    // The last two arguments name the element that holds the list and the element of one message.
    Provedor(*s).ProcessarMensagemErros(d.Root(), r, "return", "mensagens");
    EXPECT_EQ(Itens(r.Erros()), k.erros);
  }
  // Without the list element the root's own messages count.
  TVexaXmlDocument d;
  d.LoadFromXml("<r><mensagens>E1 - Raiz</mensagens></r>");
  TNFSeConsultaSituacaoResponse r;
  Provedor(*s).ProcessarMensagemErros(d.Root(), r, "return", "mensagens");
  EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"E1", "Raiz", ""}}));
}

// Compares the exact body of each query and of the cancellation, then shows that a missing key
// value stops the operation before the transport.
TEST(EL, QueryAndCancellationRequests) {
  auto s = Novo();
  const std::string el = std::string(" xmlns:el=\"") + kNS + "\">";
  const std::string prestador = std::string("<identificacaoPrestador>") + kCNPJ + "</identificacaoPrestador>";
  // One queued answer covers the five calls below, which look at what was sent and not at what
  // came back.
  s->Responder(Resposta("x", Mensagens({"E1 - Teste"})));

  s->c.ConsultarSituacao("P1");
  EXPECT_EQ(CorpoSoap(s->Ultima().Body),
            "<el:ConsultarSituacaoLoteRpsEnvio" + el + prestador +
                "<numeroProtocolo>P1</numeroProtocolo></el:ConsultarSituacaoLoteRpsEnvio>");
  s->c.ConsultarLoteRps("P1");
  EXPECT_EQ(CorpoSoap(s->Ultima().Body), "<el:ConsultarLoteRpsEnvio" + el + prestador +
                                             "<numeroProtocolo>P1</numeroProtocolo></el:ConsultarLoteRpsEnvio>");
  // Series and type are accepted but do not travel: the request identifies the RPS by its number
  // alone. It also places that number before the issuer, while the other four requests put the
  // issuer first.
  s->c.ConsultarNFSePorRps("10", "A", "1");
  EXPECT_EQ(CorpoSoap(s->Ultima().Body), "<el:ConsultarNfseRpsEnvio" + el + "<identificacaoRps>10</identificacaoRps>" +
                                             prestador + "</el:ConsultarNfseRpsEnvio>");
  s->c.ConsultarNFSePorNumero("7");
  // Confirms that the query by number runs as the general NFS-e query.
  EXPECT_EQ(s->c.WebService().ConsultaNFSe().Metodo, tmConsultarNFSe);
  EXPECT_EQ(CorpoSoap(s->Ultima().Body),
            "<el:ConsultarNfseEnvio" + el + prestador + "<numeroNfse>7</numeroNfse></el:ConsultarNfseEnvio>");
  Cancelar(*s);
  EXPECT_EQ(CorpoSoap(s->Ultima().Body),
            "<el:CancelarNfseEnvio" + el + prestador + "<numeroNfse>7</numeroNfse></el:CancelarNfseEnvio>");
  EXPECT_EQ(s->http->Requisicoes().size(), 5u);
  for (const auto& req : s->http->Requisicoes()) EXPECT_EQ(req.Header("SOAPAction"), "");

  // Missing input is reported and nothing is sent.
  s->c.ConsultarSituacao("");
  EXPECT_EQ(CodigosErro(s->c.WebService().ConsultaSituacao()), std::vector<std::string>{"X101"});
  // A protocol made of blanks counts as missing, just like the empty one above.
  s->c.ConsultarLoteRps(" ");
  EXPECT_EQ(CodigosErro(s->c.WebService().ConsultaLoteRps()), std::vector<std::string>{"X101"});
  s->c.ConsultarNFSePorRps("", "A", "1");
  EXPECT_EQ(CodigosErro(s->c.WebService().ConsultaNFSeporRps()), std::vector<std::string>{"X102"});
  s->c.ConsultarNFSePorNumero("");
  EXPECT_EQ(CodigosErro(s->c.WebService().ConsultaNFSe()), std::vector<std::string>{"X108"});
  Cancelar(*s, "");
  EXPECT_EQ(CodigosErro(s->c.WebService().CancelaNFSe()), std::vector<std::string>{"X108"});
  // Still the five requests from before, so none of the five refused calls reached the transport.
  EXPECT_EQ(s->http->Requisicoes().size(), 5u);

  // Other query kinds are not offered.
  EXPECT_THROW(s->c.ConsultarNFSePorFaixa("1", "5"), EVexaDFeException);
}

// The answer's code is kept as received and the description is derived from it through the code
// table.
TEST(EL, SituationAnswers) {
  struct Caso {
    std::string situacao;
    const char* descricao;
  };
  // Code 9 and the empty code take the description of a lot not processed, because the conversion
  // falls back to that value, while Situacao still shows what the service sent. Sucesso is true
  // even for code 2: it tells that the query worked, not that the lot did.
  for (const Caso& k : {Caso{"4", "Lote Processado com Sucesso"}, Caso{"2", "Lote Processado com Erro"},
                        Caso{"9", "Lote Não Processado"}, Caso{"", "Lote Não Processado"}}) {
    SCOPED_TRACE(k.situacao);
    auto s = Novo();
    s->Responder(
        Resposta("ConsultarSituacaoLoteRpsEnvio",
                 EscaparTextoXml("<numeroLote>15</numeroLote><situacaoLoteRps>" + k.situacao + "</situacaoLoteRps>")));
    s->c.ConsultarSituacao("P1");
    const TNFSeConsultaSituacaoResponse& r = s->c.WebService().ConsultaSituacao();
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.NumeroLote, "15");
    EXPECT_EQ(r.Situacao, k.situacao);
    EXPECT_EQ(r.DescSituacao, k.descricao);
  }
  auto s = Novo();
  // Status 200 with an empty body: the exchange itself completed, so the expected code is X201 and
  // not the X999 of a transport failure.
  s->http->Responder(200, "");
  s->c.ConsultarSituacao("P1");
  // An answer that came empty, not a failure of the connection.
  EXPECT_EQ(CodigosErro(s->c.WebService().ConsultaSituacao()), std::vector<std::string>{"X201"});
  // Compares the beginning of the description, so more text may follow it.
  EXPECT_EQ(s->c.WebService().ConsultaSituacao().Erros().Items(0).Descricao.rfind("WebService retornou um XML vazio.", 0),
            0u);
}

// Follows the note data from the answer to two places: the summaries of the response, and the
// invoice in memory whose RPS number is the same.
TEST(EL, LotQueryAnswers) {
  // Two notes in the answer: the one whose RPS number matches exactly gets its NFS-e;
  // 0123 is not 123.
  {
    auto s = Novo();
    TNotaFiscal& n10 = NotaComRps(*s, "10");
    TNotaFiscal& n0123 = NotaComRps(*s, "0123");
    // The second entry carries RPS 123 while the invoice in memory is 0123, so a numeric
    // comparison would match the two and fail the checks below.
    s->Responder(Resposta("ConsultarLoteRpsEnvio",
                          EscaparTextoXml("<notasFiscais><nfeRpsNotaFiscal>" + DadosNota("7", "10", "ABC") +
                                          "</nfeRpsNotaFiscal><nfeRpsNotaFiscal>" + DadosNota("8", "123", "DEF") +
                                          "</nfeRpsNotaFiscal></notasFiscais>")));
    s->c.ConsultarLoteRps("P1");
    const TNFSeConsultaLoteRpsResponse& r = s->c.WebService().ConsultaLoteRps();
    EXPECT_TRUE(r.Sucesso);
    // Each note of the answer gets a summary, whether or not an invoice matches it.
    ASSERT_EQ(r.Resumos().Count(), 2);
    EXPECT_EQ(r.Resumos().Items(0).NumeroNota, "7");
    EXPECT_EQ(r.Resumos().Items(0).idNota, "ABC");
    EXPECT_EQ(r.Resumos().Items(0).idRps, "R10");
    EXPECT_EQ(r.Resumos().Items(0).NumeroRps, "10");
    EXPECT_EQ(r.Resumos().Items(0).Situacao, "1");
    EXPECT_EQ(r.Resumos().Items(0).Data, EncodeDateTime(2024, 3, 16, 8, 0, 0));
    EXPECT_EQ(r.Resumos().Items(1).NumeroNota, "8");
    // The response has room for one number, and with two notes it ends with that of the last one.
    EXPECT_EQ(r.NumeroNota, "8");
    EXPECT_EQ(n10.NFSe().Numero, "7");
    EXPECT_EQ(n10.NFSe().CodigoVerificacao, "ABC");
    EXPECT_TRUE(n10.Confirmada);
    EXPECT_FALSE(n10.XmlNfseArmazenado().empty());
    EXPECT_TRUE(n0123.XmlNfseArmazenado().empty());
    // A note without a match stays untouched: no stored document, no number and no confirmation.
    EXPECT_EQ(n0123.NFSe().Numero, "");
    EXPECT_FALSE(n0123.Confirmada);
  }
  // The flag comNotas decides whether the scene holds invoice 10, and carregada tells whether that
  // invoice must receive the NFS-e.
  struct Caso {
    const char* nome;
    std::string retorno;
    bool comNotas;
    std::vector<std::string> erros;
    int resumos;
    bool carregada;
    const char* numero;
  };
  // With an invoice present, an answer without a note number gives X203, and one whose number
  // matches no invoice gives no error and still yields its summary. With an empty invoice list
  // there is neither a summary nor an error, yet the number is read when the answer has one. The
  // data is accepted inside nfeRpsNotaFiscal, inside notasFiscais or directly in return.
  const std::vector<Caso> casos = {
      {"two notes matching none",
       "<notasFiscais><nfeRpsNotaFiscal>" + DadosNota("7", "20") + "</nfeRpsNotaFiscal><nfeRpsNotaFiscal>" +
           DadosNota("8", "21") + "</nfeRpsNotaFiscal></notasFiscais>",
       true,
       {},
       2,
       false,
       "8"},
      {"no note and an empty number", "<notasFiscais><numero></numero></notasFiscais>", true, {"X203"}, 0, false, ""},
      {"a number matching no note",
       "<notasFiscais>" + DadosNota("7", "99") + "</notasFiscais>",
       true,
       {},
       1,
       false,
       "7"},
      {"the note found by its RPS number",
       "<notasFiscais>" + DadosNota("7", "10") + "</notasFiscais>",
       true,
       {},
       1,
       true,
       "7"},
      {"the note data directly in return", DadosNota("7", "10"), true, {}, 1, true, "7"},
      {"an empty invoice list", "<notasFiscais>" + DadosNota("7", "10") + "</notasFiscais>", false, {}, 0, false, "7"},
      {"an empty invoice list and no number", "<notasFiscais/>", false, {}, 0, false, ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    auto s = Novo();
    if (k.comNotas) NotaComRps(*s, "10");
    s->Responder(Resposta("ConsultarLoteRpsEnvio", EscaparTextoXml(k.retorno)));
    s->c.ConsultarLoteRps("P1");
    const TNFSeConsultaLoteRpsResponse& r = s->c.WebService().ConsultaLoteRps();
    EXPECT_EQ(CodigosErro(r), k.erros);
    EXPECT_EQ(r.Resumos().Count(), k.resumos);
    EXPECT_EQ(r.NumeroNota, k.numero);
    if (k.comNotas) {
      TNotaFiscal& n = *s->c.NotasFiscais().Items(0);
      // The stored document and the number are checked together, since an invoice must receive
      // both or neither.
      EXPECT_EQ(!n.XmlNfseArmazenado().empty(), k.carregada);
      EXPECT_EQ(n.NFSe().Numero, k.carregada ? "7" : "");
    }
  }
}

// The service returns a few identifiers and not a whole NFS-e, so the document is put together
// from the invoice's stored RPS and those identifiers, saved, and read back into the note.
TEST(EL, TheNFSeIsBuiltFromTheStoredRpsAndTheAnswer) {
  auto s = Novo();
  TNotaFiscal& nota = NotaComRps(*s, "123");
  // Fixes the starting values, because the built document carries another series.
  ASSERT_EQ(nota.NFSe().IdentificacaoRps.Serie, "A");
  ASSERT_EQ(nota.NFSe().IdentificacaoRps.Tipo, trRPS);
  // A second invoice whose number differs by a leading zero; it must come out of the query
  // unchanged.
  NotaComRps(*s, "0123");
  s->Responder(Resposta("ConsultarNfseRpsEnvio",
                        EscaparTextoXml("<nfeRpsNotaFiscal>" + DadosNota("7", "123", "ABC") + "</nfeRpsNotaFiscal>")));
  s->c.ConsultarNFSePorRps("123", "A", "1");
  const TNFSeConsultaNFSeporRpsResponse& r = s->c.WebService().ConsultaNFSeporRps();
  EXPECT_TRUE(r.Sucesso);
  EXPECT_EQ(r.NumeroNota, "7");
  EXPECT_EQ(r.idNota, "ABC");
  EXPECT_EQ(r.NumeroRps, "123");

  TVexaXmlDocument d;
  // Parses what was stored, so the checks apply to the real document and not to the note's fields.
  d.LoadFromXml(nota.XmlNfseArmazenado());
  TVexaXmlNode* raiz = d.Root();
  ASSERT_NE(raiz, nullptr);
  EXPECT_EQ(raiz->LocalName(), "notasFiscais");
  EXPECT_NE(nota.XmlNfseArmazenado().find(std::string("<notasFiscais xmlns=\"") + kNSLote + "\">"), std::string::npos);
  TVexaXmlNode* nfse = raiz->Childrens().FindAnyNs("Nfse");
  ASSERT_NE(nfse, nullptr);
  std::vector<std::string> filhos;
  for (const TVexaXmlNode* f : nfse->Childrens()) filhos.push_back(f->LocalName());
  // The order is compared as well as the names, so a group that is missing, repeated or moved
  // fails.
  EXPECT_EQ(filhos, (std::vector<std::string>{"Id", "LocalPrestacao", "IssRetido", "DataEmissao", "IdentificacaoNfse",
                                              "DadosPrestador", "DadosTomador", "Servicos", "Valores", "Status"}));
  // This is the idNota of the answer, not the identifier of the RPS.
  EXPECT_EQ(nfse->Childrens().FindAnyNs("Id")->Content(), "ABC");
  std::vector<std::string> identificacao;
  for (const TVexaXmlNode* f : nfse->Childrens().FindAnyNs("IdentificacaoNfse")->Childrens())
    identificacao.push_back(f->LocalName() + "=" + f->Content());
  // Number and RPS number agree with the answer, while the series is written as NFS-e although the
  // RPS has series A.
  EXPECT_EQ(identificacao, (std::vector<std::string>{"Numero=7", "NumeroRps=123", "Serie=NFS-e", "Tipo=1"}));
  // The groups are the RPS's own.
  TVexaXmlDocument rps;
  // Each group is compared by its full text with the same group of the RPS, so any loss or
  // rewriting of the copied content shows.
  rps.LoadFromXml(nota.XmlRps);
  for (const char* grupo : {"LocalPrestacao", "DadosPrestador", "DadosTomador", "Servicos", "Valores", "Status"})
    EXPECT_EQ(nfse->Childrens().FindAnyNs(grupo)->OuterXml(), rps.Root()->Childrens().FindAnyNs(grupo)->OuterXml())
        << grupo;

  // Read back into the note.
  const TNFSe& n = nota.NFSe();
  EXPECT_EQ(n.CodigoVerificacao, "ABC");
  // The verification code and the link are both filled from the Id of the document, and the NFS-e
  // number fills both Numero and InfID.ID.
  EXPECT_EQ(n.Link, "ABC");
  EXPECT_EQ(n.Numero, "7");
  EXPECT_EQ(n.InfID.ID, "7");
  EXPECT_EQ(n.IdentificacaoRps.Numero, "123");
  EXPECT_EQ(n.IdentificacaoRps.Tipo, trRPS);
  EXPECT_EQ(n.Tomador.RazaoSocial, "CLIENTE TESTE");
  EXPECT_TRUE(nota.Confirmada);
  // Saved under a name of the folder, built from the NFS-e number.
  EXPECT_NE(nota.NomeArq.find("-nfse.xml"), std::string::npos);
  // 0123 is another RPS.
  EXPECT_TRUE(s->c.NotasFiscais().Items(1)->XmlNfseArmazenado().empty());

  // An answer value is text of the built document.
  NovasRespostas(*s);
  // The value passes through several layers. DadosNota holds A&amp;B and is escaped once more for
  // return. Parsing the answer and then the fragment gives A&B, which has to be escaped again in
  // the built document; otherwise that document would not parse when it is read back into the
  // note.
  s->Responder(
      Resposta("ConsultarNfseRpsEnvio",
               EscaparTextoXml("<nfeRpsNotaFiscal>" + DadosNota("7", "123", "A&amp;B") + "</nfeRpsNotaFiscal>")));
  s->c.ConsultarNFSePorRps("123", "A", "1");
  EXPECT_TRUE(s->c.WebService().ConsultaNFSeporRps().Sucesso);
  EXPECT_NE(nota.XmlNfseArmazenado().find("<Id>A&amp;B</Id>"), std::string::npos);
  EXPECT_EQ(nota.NFSe().CodigoVerificacao, "A&B");

  // An answer of messages only leaves the note as it was.
  const std::string antes = nota.XmlNfseArmazenado();
  NovasRespostas(*s);
  s->Responder(Resposta("ConsultarNfseRpsEnvio", Mensagens({"E404 - RPS nao encontrado"})));
  s->c.ConsultarNFSePorRps("123", "A", "1");
  EXPECT_EQ(CodigosErro(s->c.WebService().ConsultaNFSeporRps()), std::vector<std::string>{"E404"});
  // The answer holds nothing but a message, so this number is the one that was asked for.
  EXPECT_EQ(s->c.WebService().ConsultaNFSeporRps().NumeroRps, "123");
  EXPECT_EQ(nota.XmlNfseArmazenado(), antes);
  EXPECT_EQ(nota.NFSe().Numero, "7");
}

// The first query builds the NFS-e from the RPS. The RPS text is then cleared and a second query
// has to find the groups in the NFS-e already stored.
TEST(EL, ANoteWithoutItsRpsIsBuiltFromItsStoredNFSe) {
  auto s = Novo();
  TNotaFiscal& nota = NotaComRps(*s, "10");
  s->Responder(Resposta("ConsultarNfseEnvio", EscaparTextoXml(DadosNota("7", "10", "ABC"))));
  s->c.ConsultarNFSePorNumero("7");
  ASSERT_TRUE(s->c.WebService().ConsultaNFSe().Sucesso);
  const std::string primeira = nota.XmlNfseArmazenado();
  // Makes sure the copied groups are in the first document, or the comparison at the end would
  // prove little.
  ASSERT_NE(primeira.find("<DadosPrestador>"), std::string::npos);

  // The invoice kept only its NFS-e (as when loaded from the saved file).
  nota.XmlRps.clear();
  NovasRespostas(*s);
  // Differs from the first answer in the identifier alone, so any other difference between the two
  // documents would come from the rebuilding.
  s->Responder(Resposta("ConsultarNfseEnvio", EscaparTextoXml(DadosNota("7", "10", "XYZ"))));
  s->c.ConsultarNFSePorNumero("7");
  ASSERT_TRUE(s->c.WebService().ConsultaNFSe().Sucesso);
  // The expected text is the first document with its identifier exchanged: the groups must survive
  // a second building unchanged, without being nested or duplicated.
  EXPECT_EQ(nota.XmlNfseArmazenado(), StringReplace(primeira, "<Id>ABC</Id>", "<Id>XYZ</Id>", rfReplaceAll));
  EXPECT_EQ(nota.NFSe().CodigoVerificacao, "XYZ");
}

// Three outcomes: note data means success, an answer without return gives X209, and a message
// gives its own code.
TEST(EL, CancellationAnswers) {
  {
    auto s = Novo();
    // No invoice is loaded in this scene, so the fields checked below can come from nothing but
    // the answer.
    s->Responder(Resposta("CancelarNfseEnvio",
                          EscaparTextoXml("<nfeRpsNotaFiscal>" + DadosNota("7", "10", "ABC") + "</nfeRpsNotaFiscal>")));
    Cancelar(*s);
    const TNFSeCancelaNFSeResponse& r = s->c.WebService().CancelaNFSe();
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.NumeroNota, "7");
    EXPECT_EQ(r.idNota, "ABC");
    EXPECT_EQ(r.Situacao, "1");
    EXPECT_EQ(r.Data, EncodeDateTime(2024, 3, 16, 8, 0, 0));
  }
  {
    auto s = Novo();
    s->Responder("<ns2:CancelarNfseEnvioResponse xmlns:ns2=\"x\"/>");
    Cancelar(*s);
    const TNFSeCancelaNFSeResponse& r = s->c.WebService().CancelaNFSe();
    EXPECT_FALSE(r.Sucesso);
    // The same kind of empty response element gives X201 in an emission; a cancellation has a code
    // and a text of its own.
    EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"X209", "Retorno do Cancelamento não encontrado.", ""}}));
  }
  {
    auto s = Novo();
    s->Responder(Resposta("CancelarNfseEnvio", Mensagens({"C1 - Nota ja cancelada"})));
    Cancelar(*s);
    EXPECT_EQ(CodigosErro(s->c.WebService().CancelaNFSe()), std::vector<std::string>{"C1"});
    EXPECT_FALSE(s->c.WebService().CancelaNFSe().Sucesso);
  }
}

// Runs a full emission with saving on and checks two sides: the saved files must show the mask,
// while the requests sent must keep the real values or the service could not accept them.
TEST(EL, SavedFilesShowNeitherPasswordNorSessionHash) {
  OpcoesCenario o = Opcoes();
  o.WSSenha = "Segredo#1";
  auto s = Novo(o);
  // Both switches are turned on, so the files of the component and those of the web service
  // exchanges all land in the scene's folder.
  s->c.Configuracoes().Geral().Salvar = true;
  s->c.Configuracoes().WebServices().Salvar = true;
  s->Responder(Sessao("HASH-SECRETO"));
  s->Responder(LoteRecebido());
  s->Responder(Fechamento());
  NotaComRps(*s, "10");
  s->c.Emitir("15", meAutomatico, false);
  ASSERT_TRUE(s->c.WebService().Emite().Sucesso);

  // The two values pass through four messages: the password in the opening request, and the hash
  // in its answer, in the lot request and in the closing request.
  const ArquivosSalvos salvos = ConferirArquivosSalvos(s->dir.path(), {"Segredo#1", "HASH-SECRETO"}, "********");
  // Requests and answers of the three calls, with and without envelope.
  EXPECT_GE(salvos.Total, 10);
  // Lower bounds on the files found and on those that hold the mask, so that an empty folder
  // cannot make the check pass.
  EXPECT_GE(salvos.Mascarados, 6);
  // The wire carried the real values.
  EXPECT_NE(s->http->Requisicoes()[0].Body.find("<senha>Segredo#1</senha>"), std::string::npos);
  EXPECT_NE(s->Ultima().Body.find("HASH-SECRETO"), std::string::npos);

  // Log lines and files go through the same masking; a message of the session
  // opening stays readable.
  auto abre = Provedor(*s).CriarServiceClient(tmAbrirSessao);
  // The masking depends on the operation: for the session opening the text of return is the hash,
  // so it is hidden together with the password.
  EXPECT_EQ(abre->MascararCredenciais("<return>HASH-1</return><senha>Segredo#1</senha>"),
            "<return>********</return><senha>********</senha>");
  const std::string mensagem = "<return>&lt;mensagens&gt;E10 - Senha invalida&lt;/mensagens&gt;</return>";
  // Here return holds messages instead of a hash, and hiding it would take away the reason for the
  // refusal.
  EXPECT_EQ(abre->MascararCredenciais(mensagem), mensagem);
  auto lote = Provedor(*s).CriarServiceClient(tmRecepcionar);
  // For the lot the hash is an input and is hidden, while return stays readable because it carries
  // the result, such as the protocol.
  EXPECT_EQ(lote->MascararCredenciais("<hashIdentificador>H1</hashIdentificador><return>PROT</return>"),
            "<hashIdentificador>********</hashIdentificador><return>PROT</return>");
}

// Removes one namespace at a time and runs both environments, because the missing key named in the
// error has to carry the prefix of the active one.
TEST(EL, MissingCatalogueNamespacesStopBeforeAnythingIsSent) {
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao ? "producao" : "homologacao");
    const std::string ambiente = producao ? "Pro" : "Hom";
    {
      // The service namespace is present and the lot namespace is not.
      auto s = Novo(Opcoes(producao), true, false);
      NotaComRps(*s, "10");
      s->c.Emitir("15", meAutomatico, false);
      const TNFSeEmiteResponse& e = s->c.WebService().Emite();
      EXPECT_EQ(Itens(e.Erros()), std::vector<Item>{FaltaChave("EL", ambiente + "XMLNameSpace")});
      EXPECT_TRUE(s->http->Requisicoes().empty());
      // A query that builds an NFS-e needs it as well; the others do not.
      s->Responder(Resposta("ConsultarNfseEnvio", EscaparTextoXml(DadosNota("7", "10"))));
      s->c.ConsultarNFSePorNumero("7");
      // The query has valid note data queued, so the error comes from the missing namespace, and
      // the invoice must stay without a stored document.
      EXPECT_EQ(CodigosErro(s->c.WebService().ConsultaNFSe()), std::vector<std::string>{"X999"});
      EXPECT_TRUE(s->c.NotasFiscais().Items(0)->XmlNfseArmazenado().empty());
      Cancelar(*s);
      // The cancellation builds no NFS-e and therefore succeeds in the same scene.
      EXPECT_TRUE(s->c.WebService().CancelaNFSe().Sucesso);
    }
    {
      // The reverse case: without the service namespace no operation element can be written, so
      // the emission and the query both stop with the same key.
      auto s = Novo(Opcoes(producao), false, true);
      NotaComRps(*s, "10");
      s->c.Emitir("15", meAutomatico, false);
      EXPECT_EQ(Itens(s->c.WebService().Emite().Erros()), std::vector<Item>{FaltaChave("EL", ambiente + "NameSpace")});
      s->c.ConsultarSituacao("P1");
      EXPECT_EQ(Itens(s->c.WebService().ConsultaSituacao().Erros()),
                std::vector<Item>{FaltaChave("EL", ambiente + "NameSpace")});
      EXPECT_TRUE(s->http->Requisicoes().empty());
    }
  }
}

// Uses the catalogue built into the program instead of the lines that Novo adds, and shows what an
// installation gets from it and what it still has to supply.
TEST(EL, EmbeddedCatalogue) {
  auto c = TCatalogoNFSe::Obter(FindResource(kCatalogoNFSeResourceName));
  for (int codigo : {1100205, 3203205, 3303401}) {
    SCOPED_TRACE(codigo);
    const std::string sec = std::to_string(codigo);
    EXPECT_EQ(c->ReadString(sec, "Provedor"), "EL");
    // The section has no version, so the ve100 expected below comes from the resolution of the
    // municipality and not from a key.
    EXPECT_FALSE(c->ValueExists(sec, "Versao"));
    TMunicipioCatalogo m;
    ResolverMunicipio(*c, codigo, lnfsProvedor, m);
    EXPECT_EQ(m.Provedor, proEL);
    EXPECT_EQ(m.Versao, ve100);
    TServicosCatalogo sc = LerServicosCatalogo(*c, m.CodIBGE, m.xProvedor, m.Provedor);
    EXPECT_EQ(sc.Producao.NameSpace, kNS);
    EXPECT_EQ(sc.Homologacao.NameSpace, kNS);
    // The sources give no lot namespace: an installation's catalogue supplies it.
    EXPECT_EQ(sc.Producao.XMLNameSpace, "");
    // The empty address explains the homologation part at the end, where each operation stops for
    // lack of one.
    EXPECT_EQ(sc.Homologacao.Get("Recepcionar"), "");
  }

  // Linhares in production: the address and the service namespace are there, the lot
  // namespace is not.
  {
    // A plain component without the scene's helper, because Novo would add the lot namespace whose
    // absence is being tested.
    TVexaNFSeX linhares;
    linhares.Configuracoes().WebServices().Ambiente = taProducao;
    linhares.Configuracoes().Geral().SetCodigoMunicipio(3203205);
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderEL*>(linhares.Provider().get()), nullptr);
    EXPECT_EQ(linhares.Provider()->ConfigWebServices().Producao().Recepcionar,
              "https://notafiscal.linhares.es.gov.br/el-nfse/RpsService");
    // Installed before the emission, so nothing can reach the real address and the test can
    // confirm that no request was made.
    TDFeHttpTeste& http = TDFeHttpTeste::Instalar(linhares.SSL());
    linhares.Configuracoes().Geral().Emitente().CNPJ = kCNPJ;
    linhares.Configuracoes().Geral().Emitente().WSSenha = "s";
    // Gives the lot one invoice, so the missing namespace is the one thing left to complain about.
    linhares.NotasFiscais().New();
    linhares.Emitir("1", meAutomatico, false);
    // The last argument adds the municipality to the expected error, which tells an installer
    // which catalogue section to complete.
    EXPECT_EQ(Itens(linhares.WebService().Emite().Erros()),
              std::vector<Item>{FaltaChave("EL", "ProXMLNameSpace", "[3203205] (Linhares)")});
    EXPECT_TRUE(http.Requisicoes().empty());
  }

  // Homologation: no EL municipality has a homologation address, so every operation
  // stops with the missing address and nothing is sent.
  TVexaNFSeX hom;
  hom.Configuracoes().WebServices().Ambiente = taHomologacao;
  hom.Configuracoes().Geral().SetCodigoMunicipio(3203205);
  ASSERT_NE(dynamic_cast<TVexaNFSeProviderEL*>(hom.Provider().get()), nullptr);
  TDFeHttpTeste& http = TDFeHttpTeste::Instalar(hom.SSL());
  hom.Configuracoes().Geral().Emitente().CNPJ = kCNPJ;
  hom.Configuracoes().Geral().Emitente().WSSenha = "s";
  hom.NotasFiscais().New();
  // Pairs each call with the response object it fills, so one loop can run operations of different
  // types and compare their errors in the same way.
  struct Operacao {
    const char* nome;
    TMetodo metodo;  // whose address key the correction names
    std::function<void()> executar;
    // Returns a reference to the base type. The lambdas below state that return type, since a
    // deduced one would return a copy and leave the reference dangling.
    std::function<const TNFSeWebserviceResponse&()> resposta;
  };
  const std::string linhares = "[3203205] (Linhares)";
  const std::vector<Operacao> ops = {
      {"emissao", tmRecepcionar, [&] { hom.Emitir("1", meAutomatico, false); },
       [&]() -> const TNFSeWebserviceResponse& { return hom.WebService().Emite(); }},
      {"situacao", tmConsultarSituacao, [&] { hom.ConsultarSituacao("P1"); },
       [&]() -> const TNFSeWebserviceResponse& { return hom.WebService().ConsultaSituacao(); }},
      {"lote", tmConsultarLote, [&] { hom.ConsultarLoteRps("P1"); },
       [&]() -> const TNFSeWebserviceResponse& { return hom.WebService().ConsultaLoteRps(); }},
      {"rps", tmConsultarNFSePorRps, [&] { hom.ConsultarNFSePorRps("10", "A", "1"); },
       [&]() -> const TNFSeWebserviceResponse& { return hom.WebService().ConsultaNFSeporRps(); }},
      {"numero", tmConsultarNFSe, [&] { hom.ConsultarNFSePorNumero("7"); },
       [&]() -> const TNFSeWebserviceResponse& { return hom.WebService().ConsultaNFSe(); }},
      {"cancelamento", tmCancelarNFSe,
       [&] {
         TInfCancelamento inf;
         inf.NumeroNFSe = "7";
         hom.CancelarNFSe(inf);
       },
       [&]() -> const TNFSeWebserviceResponse& { return hom.WebService().CancelaNFSe(); }},
  };
  for (const Operacao& op : ops) {
    SCOPED_TRACE(op.nome);
    op.executar();
    const TNFSeWebserviceResponse& r = op.resposta();
    // The false argument selects homologation, and the address key is derived from the row's
    // method, so each operation must name its own key.
    std::vector<Item> esperados{FaltaEndereco("EL", false, ChaveEndereco(op.metodo), linhares)};
    // The lot needs the lot namespace as well, named beside the address.
    if (op.metodo == tmRecepcionar) esperados.push_back(FaltaChave("EL", "HomXMLNameSpace", linhares));
    // Order counts in this comparison: for the emission the missing address comes first and the
    // missing namespace second.
    EXPECT_EQ(Itens(r.Erros()), esperados);
  }
  // Checked after all six operations, on the one transport they share.
  EXPECT_TRUE(http.Requisicoes().empty());
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
