// The RLZ family's own layout: the "nota" writer (golden document, the layout's rules
// as a table), the reader (answers and month listings, the catalogue, line breaks) and
// the writer and reader as inverses; the provider over the recording transport (the
// emission and the month listing in "params", the checks before sending, the canned
// answers, the access key kept out of everything but the request); the factory and
// the embedded catalogue.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "RLZ.Provider.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Plain ASCII without characters that XML escapes, so the golden request can show the key
// literally. The test that needs a key which must be escaped passes its own to Novo.
constexpr const char* kChave = "CHAVE-RLZ-123";

// Leaves Versao at its default, which the factory test relies on: setting it to "2.04" on these
// same options yields no provider. The flag selects which of the two service addresses the
// emission test expects.
OpcoesCenario RLZ(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "RLZ";
  o.Producao = Producao;
  return o;
}

// The family's scene: the test municipality (no layout version) and the issuer's
// access key.
std::unique_ptr<Cenario> Novo(const OpcoesCenario& o = RLZ(), const std::string& Chave = kChave) {
  auto s = std::make_unique<Cenario>(o);
  // Set once the scene exists. A test can therefore still blank the key afterwards, as the two
  // "without key" cases do, and the check sees the later value.
  s->c.Configuracoes().Geral().Emitente().WSChaveAcesso = Chave;
  return s;
}

// Gives tests the concrete class so they can call LerXML and GerarXml directly. A provider of
// another class, or none, throws here, which stops the test instead of letting it dereference
// null. The reference owns nothing, so the scene must outlive it.
TVexaNFSeProviderRLZ& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderRLZ*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor RLZ");
  return *p;
}

// The text of the element at the path (local names from the root, "*" for the first
// child element); "(ausente)" when it is missing.
std::string Valor(const std::string& Xml, const std::vector<std::string>& Caminho) {
  TVexaXmlDocument d;
  d.LoadFromXml(Xml);
  const TVexaXmlNode* n = d.Root();
  // Starts at 1 because the root is taken as it comes: its name in the path is there for the
  // reader and is not compared. A step that finds nothing leaves n null and ends the loop.
  for (size_t i = 1; n && i < Caminho.size(); ++i) {
    if (Caminho[i] != "*") {
      n = n->Childrens().FindAnyNs(Caminho[i]);
      continue;
    }
    // Text and comments between the tags are also children, so the first child that is an element
    // is picked. This lets a path step through the SOAP operation, whose name differs between
    // emission and listing.
    const TVexaXmlNode* primeiro = nullptr;
    for (const TVexaXmlNode* f : n->Childrens())
      if (!primeiro && f->NodeType() == ntElement) primeiro = f;
    n = primeiro;
  }
  // An element that is present but empty gives "", which keeps it distinct from a missing one. The
  // rules about omitted elements depend on that difference. The text is returned by value because
  // the document dies with this call.
  return n ? n->Content() : "(ausente)";
}

// Moves on by one character after each match, so overlapping matches count too: "aa" occurs twice
// in "aaa". The tags and messages searched for here cannot overlap themselves, so for them it is a
// plain count.
size_t Contar(const std::string& Texto, const std::string& Trecho) {
  size_t n = 0;
  for (size_t p = Texto.find(Trecho); p != std::string::npos; p = Texto.find(Trecho, p + 1)) ++n;
  return n;
}

// The service's answer: the operation's response element around "return", which holds
// the document escaped, with its declaration.
std::string Resposta(const std::string& Operacao, const std::string& Documento) {
  // The document is escaped once, as text inside "return". Whoever reads the answer must parse
  // twice: the envelope first, then the text it holds.
  return "<ns1:" + Operacao + "Response xmlns:ns1=\"urn:server.issqn\"><return xsi:type=\"xsd:string\">" +
         EscaparTextoXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + Documento) + "</return></ns1:" + Operacao +
         "Response>";
}

std::string NotaRetorno(const std::string& Codigo, const std::string& Numero, const std::string& Resto = "") {
  // An empty Numero drops the whole element rather than writing an empty one, which is how the
  // tests build a refusal. Resto is inserted as raw XML, so the caller must already have escaped
  // it. For example, ("5", "") gives code 5, "Mensagem 5" and no "numero".
  return "<nota><codigo>" + Codigo + "</codigo><mensagem>Mensagem " + Codigo + "</mensagem>" +
         (Numero.empty() ? std::string() : "<numero>" + Numero + "</numero>") + Resto + "</nota>";
}

// An invoice with every element of the layout filled.
TNFSe& Completa(Cenario& s) {
  // The reference points at the invoice held by the scene. Callers may therefore change fields
  // after this call and before Gerar, and the generated XML shows the change.
  TNFSe& n = s.NovaNota("10");
  // The time of day is set on purpose: the layout carries the date alone, so 14:30 must disappear
  // from the output.
  n.DataEmissao = EncodeDateTime(2024, 3, 5, 14, 30, 0);
  n.Vencimento = EncodeDate(2024, 4, 5);
  n.OptanteSimplesNacional = snSim;
  n.OutrasInformacoes = "Pedido 10\r\nEntrega na loja";
  n.Prestador.Endereco.CEP = "78005000";
  auto& v = n.Servico.Valores;
  v.ValorPis = 1.5;
  v.ValorCsll = 2;
  v.ValorCofins = 3.25;
  v.ValorIr = 4;
  v.Aliquota = 2;
  auto& it = *n.Servico.ItemServico.New();
  it.Quantidade = 2;
  // The line break is here to be turned into the layout's "|", giving "Corte|Escova" in the
  // document.
  it.Descricao = "Corte\r\nEscova";
  it.ValorUnitario = 50;
  it.DescontoIncondicionado = 5;
  it.ItemListaServico = "06.01";
  it.Aliquota = 2;
  it.ValorINSS = 1;
  // Agrees with the other figures of the item: 2 x 50 - 5 = 95.
  it.ValorTotal = 95;
  auto& t = n.Tomador;
  t.Endereco.Complemento = "Sala 2";
  t.Endereco.xMunicipio = "Cuiaba";
  t.Endereco.UF = "MT";
  t.NomeFantasia = "Cliente";
  // Punctuated on purpose. The taker's document is written as digits, 12345678909, while the
  // registration set below keeps its dots.
  t.IdentificacaoTomador.CpfCnpj = "123.456.789-09";
  t.IdentificacaoTomador.InscricaoMunicipal = "77.88";
  t.IdentificacaoTomador.InscricaoEstadual = "123.456-7";
  t.Contato.Email = "cliente@example.com";
  t.Contato.DDD = "65";
  t.Contato.Telefone = "3333-4444";
  return n;
}

// Goes through the invoice in the component rather than the provider, so any alerts end up in that
// invoice's Alertas, where the writer tests look for them.
std::string Gerar(Cenario& s, int Indice = 0) { return s.c.NotasFiscais().Items(Indice)->GerarXML(); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Writer

TEST(RLZ, GoldenNota) {
  auto s = Novo();
  Completa(*s);
  const std::string xml = Gerar(*s);
  const auto golden = testsupport::SourceDir() / "tests/nfse/providers/golden/rlz_nota.xml";
  // The declaration and the outer blanks are removed before comparing, so the golden file holds
  // the bare "nota" and a final line break in it does not matter.
  EXPECT_EQ(RemoverDeclaracaoXML(Trim(xml)), Trim(testsupport::ReadFile(golden)));
  EXPECT_EQ(s->c.NotasFiscais().Items(0)->Alertas, "");
}

// Each row changes one thing in the complete invoice and looks at one element. Together the rows
// fix the rule for zeros: a zero rate is left out, both in the nota and in a service, while zero
// withholdings, quantities, values and deductions are written as 0.00.
TEST(RLZ, WriterRules) {
  struct Caso {
    const char* nome;
    std::function<void(TNFSe&)> mudar;
    std::vector<std::string> caminho;
    std::string esperado;
  };
  const std::vector<Caso> casos = {
      {"optante sim", [](TNFSe& n) { n.OptanteSimplesNacional = snSim; }, {"nota", "optante"}, "Sim"},
      {"optante nao", [](TNFSe& n) { n.OptanteSimplesNacional = snNao; }, {"nota", "optante"}, "Nao"},
      {"zero rate: no rate in the nota", [](TNFSe& n) { n.Servico.Valores.Aliquota = 0; }, {"nota", "aliquota"},
       "(ausente)"},
      {"zero rate: no rate in the service", [](TNFSe& n) { n.Servico.ItemServico[0]->Aliquota = 0; },
       {"nota", "servicos", "servico", "aliquota"}, "(ausente)"},
      {"zero withholding still written", [](TNFSe& n) { n.Servico.Valores.ValorPis = 0; }, {"nota", "pis"}, "0.00"},
      {"zero quantity still written", [](TNFSe& n) { n.Servico.ItemServico[0]->Quantidade = 0; },
       {"nota", "servicos", "servico", "quantidade"}, "0.00"},
      {"zero value still written", [](TNFSe& n) { n.Servico.ItemServico[0]->ValorUnitario = 0; },
       {"nota", "servicos", "servico", "valor"}, "0.00"},
      {"zero deduction still written", [](TNFSe& n) { n.Servico.ItemServico[0]->DescontoIncondicionado = 0; },
       {"nota", "servicos", "servico", "deducao"}, "0.00"},
      {"no fatura", [](TNFSe&) {}, {"nota", "fatura"}, "(ausente)"},
      {"no orcamento", [](TNFSe&) {}, {"nota", "orcamento"}, "(ausente)"},
      {"taker document as digits", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "44.555.666/0001-99"; },
       {"nota", "tomador", "cpfcnpj"}, "44555666000199"},
      {"taker registration unchanged", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.InscricaoMunicipal = "1.2-3"; },
       {"nota", "tomador", "inscricao"}, "1.2-3"},
      {"issue date without time", [](TNFSe& n) { n.DataEmissao = EncodeDateTime(2024, 3, 5, 14, 30, 0); },
       {"nota", "data"}, "2024-03-05"},
      {"line breaks of a text", [](TNFSe& n) { n.OutrasInformacoes = "a\r\nb"; }, {"nota", "texto"}, "a|b"},
      {"access key", [](TNFSe&) {}, {"nota", "chave"}, kChave},
      {"no complement", [](TNFSe& n) { n.Tomador.Endereco.Complemento.clear(); }, {"nota", "tomador", "complemento"},
       "(ausente)"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    // A fresh scene for each row keeps one change from leaking into the next. The change must come
    // after Completa, which would otherwise overwrite it.
    auto s = Novo();
    TNFSe& n = Completa(*s);
    k.mudar(n);
    EXPECT_EQ(Valor(Gerar(*s), k.caminho), k.esperado);
  }
}

TEST(RLZ, ElevenServicesAreWrittenWithOneAlert) {
  auto s = Novo();
  TNFSe& n = Completa(*s);
  // Ten copies on top of the item that Completa added make eleven, one above the limit of 10. The
  // excess is reported as an alert, yet no service is dropped from the document.
  for (int i = 0; i < 10; ++i) *n.Servico.ItemServico.New() = *n.Servico.ItemServico[0];
  const std::string xml = Gerar(*s);
  EXPECT_EQ(Contar(xml, "<servico>"), 11u);
  const std::string& alertas = s->c.NotasFiscais().Items(0)->Alertas;
  EXPECT_EQ(Contar(alertas, "Número de ocorrências maior que o máximo permitido - Máximo 10"), 1u) << alertas;
}

// ---------------------------------------------------------------------------------------
// Reader

TEST(RLZ, ReadsAnAnswerNota) {
  auto s = Novo();
  // A municipality of the catalogue besides the scene's.
  auto& linhas = s->c.Configuracoes().WebServices().Params;
  for (const char* l : {"[3557105]", "Nome=Votuporanga", "UF=SP"}) linhas.push_back(l);
  // Selecting the municipality again comes after the three lines are pushed, so the selection runs
  // with 3557105 already in the list. The name and state expected further down come from those
  // lines.
  s->c.Configuracoes().Geral().SetCodigoMunicipio(kMunicipioTeste);

  // The sample mixes complete and sparse parts. The first service has every value and the second
  // just three, the issuer's "uf" is empty while the taker's is filled, and the link holds an
  // escaped "&" that must come out decoded once.
  const std::string nota =
      "<nota><numero>123</numero><data>2024-03-15</data><serie>E</serie><optantesimples>Sim</optantesimples>"
      "<codigoverificacao>ABC9</codigoverificacao><situacao>Emitida</situacao>"
      "<url>https://nfse.cidade/v?n=123&amp;c=ABC9</url>"
      "<servicos><servico><quantidade>1.5</quantidade><atividade>Corte|Escova</atividade><valor>10.00</valor>"
      "<deducao>1.00</deducao><codigoservico>0601</codigoservico><aliquota>2.00</aliquota><inss>0.50</inss>"
      "<total>14.00</total></servico><servico><quantidade>1</quantidade><atividade>Barba</atividade>"
      "<valor>5.00</valor></servico></servicos>"
      "<prestador><endereco>Rua A</endereco><numero>1</numero><bairro>Centro</bairro><cep>15500000</cep>"
      "<cidade>3557105</cidade><uf></uf><nome>Salao</nome><inscricao>12345</inscricao>"
      "<cpfcnpj>11.222.333/0001-81</cpfcnpj></prestador>"
      "<tomador><endereco>Rua B</endereco><cidade>3557105</cidade><uf>MT</uf><nome>Maria</nome>"
      "<cpfcnpj>52998224725</cpfcnpj></tomador></nota>";
  ASSERT_TRUE(s->c.NotasFiscais().LoadFromString(nota));
  ASSERT_EQ(s->c.NotasFiscais().Count(), 1);
  const TNotaFiscal& lida = *s->c.NotasFiscais().Items(0);
  const TNFSe& n = lida.NFSe();
  // An answer is recognised as an NFS-e, whereas the nota our own writer produces comes back as
  // txmlRPS in the round trip test.
  EXPECT_EQ(n.tpXML, txmlNFSe);
  EXPECT_NE(lida.GetXmlNfse().find("<numero>123</numero>"), std::string::npos);
  EXPECT_EQ(n.Numero, "123");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", n.DataEmissao), "2024-03-15");
  EXPECT_EQ(n.SeriePrestacao, "E");
  EXPECT_EQ(n.OptanteSimplesNacional, snSim);
  EXPECT_EQ(n.CodigoVerificacao, "ABC9");
  EXPECT_EQ(n.SituacaoNfse, snNormal);
  EXPECT_EQ(n.Link, "https://nfse.cidade/v?n=123&c=ABC9");
  ASSERT_EQ(n.Servico.ItemServico.Count(), 2);
  const auto& it = *n.Servico.ItemServico[0];
  EXPECT_DOUBLE_EQ(it.Quantidade, 1.5);
  EXPECT_EQ(it.Descricao, "Corte\r\nEscova");
  EXPECT_DOUBLE_EQ(it.ValorUnitario, 10);
  EXPECT_DOUBLE_EQ(it.DescontoIncondicionado, 1);
  EXPECT_EQ(it.ItemListaServico, "0601");
  // The nota carries the code 0601 but no description for it, so this text has to come from
  // somewhere other than the document. The test asks for its presence and not for the wording.
  EXPECT_FALSE(it.xItemListaServico.empty());
  EXPECT_DOUBLE_EQ(it.Aliquota, 2);
  EXPECT_DOUBLE_EQ(it.ValorINSS, 0.5);
  // Consistent with the fields above: 1.5 x 10.00 - 1.00 = 14.00.
  EXPECT_DOUBLE_EQ(it.ValorTotal, 14);
  // The municipality's name and, where "uf" is empty, its state from the catalogue.
  EXPECT_EQ(n.Prestador.Endereco.CodigoMunicipio, "3557105");
  EXPECT_EQ(n.Prestador.Endereco.xMunicipio, "Votuporanga");
  EXPECT_EQ(n.Prestador.Endereco.UF, "SP");
  // Both parties have municipality 3557105, which the catalogue places in SP. The taker keeps MT
  // because a state given in the document wins, and the catalogue fills in just the gap.
  EXPECT_EQ(n.Tomador.Endereco.UF, "MT");
  // The reader keeps the document's punctuation as received. Reducing it to digits is the writer's
  // job.
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.CpfCnpj, "11.222.333/0001-81");
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.InscricaoMunicipal, "12345");
  EXPECT_EQ(n.Prestador.RazaoSocial, "Salao");
  EXPECT_EQ(n.Tomador.RazaoSocial, "Maria");
}

TEST(RLZ, ReaderCodesAndEmptyTexts) {
  struct Caso {
    const char* optante;
    TnfseSimNao esperado;
  };
  // Both the word and the numeric code are understood: "Sim" and "1" mean yes. The code "2" and an
  // empty element both give no, so a missing answer is not taken as opting in.
  for (const Caso& k : {Caso{"Sim", snSim}, Caso{"1", snSim}, Caso{"2", snNao}, Caso{"", snNao}}) {
    SCOPED_TRACE(k.optante);
    auto s = Novo();
    s->c.NotasFiscais().LoadFromString(std::string("<nota><numero>1</numero><optantesimples>") + k.optante +
                                       "</optantesimples><situacao>Cancelada</situacao></nota>");
    ASSERT_EQ(s->c.NotasFiscais().Count(), 1);
    EXPECT_EQ(s->c.NotasFiscais().Items(0)->NFSe().OptanteSimplesNacional, k.esperado);
  }
  auto s = Novo();
  TNFSe n;
  TtpXML tipo = txmlNFSe;
  std::string tratado;
  // Empty text raises an exception instead of returning false, so callers of LerXML must be ready
  // for both ways of failing.
  EXPECT_EQ(testsupport::MessageOf<Exception>([&] { Provedor(*s).LerXML("", n, tipo, tratado); }),
            "Arquivo xml não carregado.");
}

// Written, read, written again: the same document, for varied invoices.
TEST(RLZ, WriterAndReaderAreInverses) {
  // The first variation is the complete invoice as it stands. The second empties or zeroes
  // optional fields, so their elements may be absent. The third needs escaping and has two
  // services that differ, which would expose items being merged or swapped.
  const std::vector<std::function<void(TNFSe&)>> variacoes = {
      [](TNFSe&) {},
      [](TNFSe& n) {
        n.OptanteSimplesNacional = snNao;
        n.Servico.Valores.Aliquota = 0;
        n.OutrasInformacoes.clear();
        n.Tomador.NomeFantasia.clear();
        n.Tomador.Contato = {};
        n.Servico.ItemServico[0]->Aliquota = 0;
        n.Servico.ItemServico[0]->ValorINSS = 0;
      },
      [](TNFSe& n) {
        n.Tomador.RazaoSocial = "Cliente & Filhos Ltda";
        n.Tomador.IdentificacaoTomador.CpfCnpj = "44555666000199";
        *n.Servico.ItemServico.New() = *n.Servico.ItemServico[0];
        n.Servico.ItemServico[1]->Descricao = "Manicure";
        n.Servico.ItemServico[1]->Quantidade = 1.25;
      },
  };
  for (size_t i = 0; i < variacoes.size(); ++i) {
    SCOPED_TRACE(i);
    auto s = Novo();
    variacoes[i](Completa(*s));
    const std::string primeiro = Gerar(*s);
    // Read into a blank invoice, so whatever appears in the second document can come from nowhere
    // but the first.
    TNFSe lida;
    TtpXML tipo = txmlNFSe;
    std::string tratado;
    ASSERT_TRUE(Provedor(*s).LerXML(primeiro, lida, tipo, tratado));
    EXPECT_EQ(tipo, txmlRPS);
    std::string segundo, alertas;
    Provedor(*s).GerarXml(lida, segundo, alertas);
    // Documents are compared, not invoices, because writing drops some detail. The punctuated
    // 123.456.789-09 is written as digits and read back as digits, so the invoices differ while
    // both documents match.
    EXPECT_EQ(segundo, primeiro);
  }
}

// ---------------------------------------------------------------------------------------
// Provider

TEST(RLZ, FactoryAndConfiguration) {
  auto s = Novo();
  TVexaNFSeProviderRLZ& p = Provedor(*s);
  const TConfigGeral& g = p.ConfigGeral();
  EXPECT_EQ(g.Layout, loProprio);
  EXPECT_EQ(g.QuebradeLinha, "|");
  // One invoice per request is the family's mode. It goes together with the two services switched
  // on below and explains why the lot modes are refused before sending.
  EXPECT_EQ(g.ModoEnvio, meUnitario);
  EXPECT_TRUE(g.Autenticacao().RequerChaveAcesso);
  EXPECT_TRUE(g.ServicosDisponibilizados().EnviarUnitario);
  EXPECT_TRUE(g.ServicosDisponibilizados().ConsultarNfse);
  EXPECT_FALSE(g.ServicosDisponibilizados().EnviarLoteSincrono);
  EXPECT_FALSE(g.ServicosDisponibilizados().CancelarNfse);
  EXPECT_FALSE(p.ConfigSchemas().Validar);

  // Only the layout without version is served by this class.
  OpcoesCenario o = RLZ();
  o.Versao = "2.04";
  Cenario outra(o);
  // An unsupported version leaves the component without a provider rather than falling back to
  // this class, so code that uses Provider() has to allow for null.
  EXPECT_EQ(outra.c.Provider(), nullptr);
}

TEST(RLZ, EmissionSendsOneEscapedNota) {
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao ? "producao" : "homologacao");
    auto s = Novo(RLZ(producao));
    // The "&" makes the levels of escaping visible: one for the nota as XML and a second for the
    // nota as text inside "params".
    Completa(*s).Tomador.RazaoSocial = "Cliente & Filhos";
    s->Responder(Resposta("gravaNotaXML", NotaRetorno("1", "123", "<codigoverificacao>ABC9</codigoverificacao>"
                                                                  "<guia>77</guia><situacao>Emitida</situacao>"
                                                                  "<servicos><servico><quantidade>2</quantidade>"
                                                                  "<atividade>Corte|Escova</atividade>"
                                                                  "<valor>50.00</valor></servico></servicos>")));
    // Automatic mode must settle on the single-invoice operation for this family, which the
    // SOAPAction checked below confirms.
    s->c.Emitir("1", meAutomatico, false);

    const TNFSeEmiteResponse& r = s->c.WebService().Emite();
    EXPECT_TRUE(r.Sucesso) << (r.Erros().Count() ? r.Erros().Items(0).Descricao : "");
    ASSERT_EQ(s->http->Requisicoes().size(), 1u);
    const TDFeHttpTeste::Requisicao& req = s->Ultima();
    EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
    EXPECT_EQ(req.Header("SOAPAction"), "urn:server.issqn#gravaNotaXML");
    EXPECT_EQ(InicioEnvelope(req.Body), "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                        "xmlns:urn=\"urn:server.issqn\">");
    // The bare nota, escaped whole: its "&amp;" reaches the service as "&amp;amp;".
    EXPECT_EQ(r.ArquivoEnvio.rfind("<nota>", 0), 0u) << r.ArquivoEnvio;
    EXPECT_EQ(Contar(r.ArquivoEnvio, "<nota>"), 1u);
    EXPECT_EQ(CorpoSoap(req.Body), "<urn:gravaNotaXML><params>" + EscaparTextoXml(r.ArquivoEnvio) +
                                       "</params></urn:gravaNotaXML>");
    EXPECT_NE(req.Body.find("Cliente &amp;amp; Filhos"), std::string::npos);
    EXPECT_EQ(Valor(r.ArquivoEnvio, {"nota", "chave"}), kChave);

    EXPECT_EQ(r.NumeroNota, "123");
    // The layout has no protocol element; the value of "guia" is what ends up in Protocolo.
    EXPECT_EQ(r.Protocolo, "77");
    EXPECT_EQ(r.CodigoVerificacao, "ABC9");
    EXPECT_EQ(r.Situacao, "Emitida");
    TNotaFiscal& nota = *s->c.NotasFiscais().Items(0);
    // The answer was merged into the invoice that was sent. The month listing behaves differently
    // and adds invoices of its own.
    EXPECT_EQ(s->c.NotasFiscais().Count(), 1);
    EXPECT_EQ(nota.NFSe().Numero, "123");
    EXPECT_EQ(nota.NFSe().CodigoVerificacao, "ABC9");
    // The NFS-e's services replace the RPS's: none is counted twice.
    ASSERT_EQ(nota.NFSe().Servico.ItemServico.Count(), 1);
    EXPECT_EQ(nota.NFSe().Servico.ItemServico[0]->Descricao, "Corte\r\nEscova");
    EXPECT_EQ(Valor(nota.GetXmlNfse(), {"nota", "numero"}), "123");
    EXPECT_TRUE(nota.Confirmada);
    // The note keeps its RPS, with the key masked.
    EXPECT_EQ(Valor(nota.XmlRps, {"nota", "chave"}), "********");
    EXPECT_EQ(Valor(nota.XmlRps, {"nota", "tomador", "nome"}), "Cliente & Filhos");
  }
}

TEST(RLZ, GoldenRequests) {
  auto s = Novo();
  Completa(*s);
  s->Responder(Resposta("gravaNotaXML", NotaRetorno("1", "123")));
  s->c.Emitir("1", meUnitario, false);
  const auto golden = testsupport::SourceDir() / "tests/nfse/providers/golden/rlz_gravanota.xml";
  EXPECT_EQ(CorpoSoap(s->Ultima().Body), Trim(testsupport::ReadFile(golden)));

  TInfConsultaNFSe inf;
  inf.tpConsulta = tcPorNumero;
  inf.DataInicial = EncodeDate(2024, 3, 15);
  // Set although the request has no place for it: the listing asks for a whole month, and the
  // expected body below shows no 99. From the start date only year and month are used, so 15 March
  // 2024 becomes ano 2024 and mes 3, without a leading zero.
  inf.NumeroIniNFSe = "99";
  s->Responder(Resposta("listarNotasXML", "<notas>" + NotaRetorno("1", "123") + "</notas>"));
  s->c.ConsultarNFSeGenerico(inf);
  EXPECT_EQ(s->Ultima().Header("SOAPAction"), "urn:server.issqn#listarNotasXML");
  EXPECT_EQ(CorpoSoap(s->Ultima().Body),
            "<urn:listarNotasXML><params>&lt;notas&gt;&lt;ano&gt;2024&lt;/ano&gt;&lt;mes&gt;3&lt;/mes&gt;"
            "&lt;cpfcnpj&gt;11222333000181&lt;/cpfcnpj&gt;&lt;inscricao&gt;12345&lt;/inscricao&gt;"
            "&lt;chave&gt;CHAVE-RLZ-123&lt;/chave&gt;&lt;/notas&gt;</params></urn:listarNotasXML>");
}

// Every row must end with exactly one error, found before anything is signed or sent. Each row
// runs an action on a new scene and then names the response object, emission or listing, in which
// the error is expected.
TEST(RLZ, ChecksBeforeSending) {
  struct Caso {
    const char* nome;
    std::function<void(Cenario&)> executar;
    std::function<const TNFSeWebserviceResponse&(Cenario&)> resposta;
    std::string codigo, descricao;
  };
  // The explicit reference return type matters. Without it the lambda would return a copy, and the
  // std::function, which promises a reference, would be left referring to a temporary.
  auto emite = [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().Emite(); };
  auto consulta = [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); };
  auto consultar = [](TDateTime Inicio) {
    // The date is captured by value because the returned lambda outlives the parameter. A start of
    // 0 stands for a date not given, which is the X115 case.
    return [Inicio](Cenario& s) {
      TInfConsultaNFSe inf;
      inf.tpConsulta = tcPorNumero;
      inf.DataInicial = Inicio;
      s.c.ConsultarNFSeGenerico(inf);
    };
  };
  const std::vector<Caso> casos = {
      {"two invoices",
       [](Cenario& s) {
         s.NovaNota("1");
         s.NovaNota("2");
         s.c.Emitir("1", meAutomatico, false);
       },
       emite, "X003", "Conjunto de RPS transmitidos (máximo de 1 RPS) excedido. Quantidade atual: 2"},
      {"no invoice", [](Cenario& s) { s.c.Emitir("1", meUnitario, false); }, emite, "X002",
       "Nenhum RPS adicionado ao componente."},
      {"synchronous lot",
       [](Cenario& s) {
         s.NovaNota("1");
         s.c.Emitir("1", meLoteSincrono, false);
       },
       emite, "X999", "Serviço Recepcionar Síncrono não implementado para este provedor."},
      // As the emitter configures RLZ: the layout has no signature, so the mode decides.
      {"synchronous lot with signing switched on",
       [](Cenario& s) {
         // Signing is switched on to show that it does not change the outcome: the same X999 comes
         // back, and the check on Assinados below proves that nothing was signed first.
         s.c.Provider()->ConfigAssinar().Rps = true;
         s.c.Provider()->ConfigAssinar().LoteRps = true;
         s.NovaNota("1");
         s.c.Emitir("1", meLoteSincrono, false);
       },
       emite, "X999", "Serviço Recepcionar Síncrono não implementado para este provedor."},
      {"asynchronous lot",
       [](Cenario& s) {
         s.NovaNota("1");
         s.c.Emitir("1", meLoteAssincrono, false);
       },
       emite, "X999", "Serviço Recepcionar não implementado para este provedor."},
      {"listing without start date", consultar(0), consulta, "X115", "Data Inicial não informada."},
      {"emission without key",
       [](Cenario& s) {
         // A key made of a blank counts as missing, just like the empty one in the listing case
         // below.
         s.c.Configuracoes().Geral().Emitente().WSChaveAcesso = " ";
         s.NovaNota("1");
         s.c.Emitir("1", meUnitario, false);
       },
       emite, "X124", "Emitente.WSChaveAcesso não informada."},
      {"listing without key",
       [&](Cenario& s) {
         s.c.Configuracoes().Geral().Emitente().WSChaveAcesso.clear();
         consultar(EncodeDate(2024, 3, 15))(s);
       },
       consulta, "X124", "Emitente.WSChaveAcesso não informada."},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    auto s = Novo();
    k.executar(*s);
    const TNFSeWebserviceResponse& r = k.resposta(*s);
    EXPECT_FALSE(r.Sucesso);
    ASSERT_EQ(r.Erros().Count(), 1) << CodigosErro(r).size();
    EXPECT_EQ(r.Erros().Items(0).Codigo, k.codigo);
    EXPECT_EQ(r.Erros().Items(0).Descricao, k.descricao);
    EXPECT_TRUE(s->http->Requisicoes().empty());
    EXPECT_TRUE(s->Assinados.empty());
  }
}

TEST(RLZ, MissingAddressStopsTheEmission) {
  OpcoesCenario o = RLZ(false);
  o.ComEnderecos = false;
  auto s = Novo(o);
  s->NovaNota("1");
  s->c.Emitir("1", meUnitario, false);
  const TNFSeEmiteResponse& r = s->c.WebService().Emite();
  ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
  // The expected text comes from the shared helper, given provider, environment and operation. The
  // missing address is thus reported for GerarNFSe in the test environment, not for production.
  EXPECT_EQ(r.Erros().Items(0).Descricao, FaltaEndereco("RLZ", false, "GerarNFSe").Descricao);
  EXPECT_TRUE(s->http->Requisicoes().empty());
}

TEST(RLZ, EmissionAnswers) {
  struct Caso {
    const char* nome;
    std::string documento;
    std::vector<std::string> codigos;
    std::string numero, link;
  };
  // Code 1 reports success, and another code is an error even when a number comes with it. A
  // missing number adds X203 after the service's own message, so code 5 without number gives two
  // errors. When there is no "nota", the fields are read straight from the return.
  const std::vector<Caso> casos = {
      {"issued", NotaRetorno("1", "123"), {}, "123", ""},
      {"refused without number", NotaRetorno("5", ""), {"5", "X203"}, "", ""},
      {"refused with number", NotaRetorno("7", "124"), {"7"}, "124", ""},
      {"link joined by &amp;", NotaRetorno("1", "125", "<url>https://nfse.cidade/v?n=125&amp;c=K</url>"), {}, "125",
       "https://nfse.cidade/v?n=125&c=K"},
      {"message without code", "<nota><mensagem>Falha</mensagem></nota>", {"", "X203"}, "", ""},
      {"no nota: the return itself", "<numero>126</numero>", {}, "126", ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    auto s = Novo();
    s->NovaNota("10");
    s->Responder(Resposta("gravaNotaXML", k.documento));
    s->c.Emitir("1", meUnitario, false);
    const TNFSeEmiteResponse& r = s->c.WebService().Emite();
    EXPECT_EQ(CodigosErro(r), k.codigos);
    EXPECT_EQ(r.Sucesso, k.codigos.empty());
    EXPECT_EQ(r.NumeroNota, k.numero);
    EXPECT_EQ(r.Link, k.link);
    if (k.codigos.size() == 2 && k.codigos[0] == "5") {
      EXPECT_EQ(r.Erros().Items(0).Descricao, "Mensagem 5");
    }
    // The invoice takes the number even when the answer is an error: the row with code 7 has
    // Sucesso false and still stores 124.
    EXPECT_EQ(s->c.NotasFiscais().Items(0)->NFSe().Numero, k.numero);
  }
  // Empty and malformed answers.
  for (const std::string& corpo : {std::string("<ns1:gravaNotaXMLResponse xmlns:ns1=\"urn:server.issqn\"><return>"
                                               "&lt;nota&gt;&lt;numero&gt;1</return></ns1:gravaNotaXMLResponse>")}) {
    // The body is written by hand because the escaped nota inside it is cut off before its closing
    // tags. The envelope itself is well formed, so the failure belongs to the second parse and
    // must give one X999, not an exception.
    auto s = Novo();
    s->NovaNota("10");
    s->Responder(corpo);
    s->c.Emitir("1", meUnitario, false);
    const std::vector<std::string> codigos = CodigosErro(s->c.WebService().Emite());
    ASSERT_EQ(codigos.size(), 1u);
    EXPECT_EQ(codigos[0], "X999");
  }
}

TEST(RLZ, MonthListing) {
  auto s = Novo();
  s->c.Configuracoes().Arquivos().Salvar = true;
  // Its RPS number equals the number of an NFS-e in the listing, to prove that the two are not
  // matched up.
  s->NovaNota("501");
  // A namespace declared on the listing and used inside one nota.
  const std::string listagem = "<notas xmlns:s=\"urn:selo\">" +
                               NotaRetorno("1", "500", "<codigoverificacao>K500</codigoverificacao>") +
                               NotaRetorno("1", "501", "<codigoverificacao>K501</codigoverificacao>") +
                               NotaRetorno("1", "502", "<s:selo>1</s:selo>") + NotaRetorno("1", "") + "</notas>";
  s->Responder(Resposta("listarNotasXML", listagem));
  TInfConsultaNFSe inf;
  inf.tpConsulta = tcPorNumero;
  inf.DataInicial = EncodeDate(2024, 3, 15);
  s->c.ConsultarNFSeGenerico(inf);
  const TNFSeConsultaNFSeResponse& r = s->c.WebService().ConsultaNFSe();
  EXPECT_TRUE(r.Sucesso) << (r.Erros().Count() ? r.Erros().Items(0).Descricao : "");
  TNotasFiscais& notas = s->c.NotasFiscais();
  // A listing: each nota is an invoice of its own, the loaded invoice of RPS 501 stays as
  // it was; the nota without number was skipped.
  ASSERT_EQ(notas.Count(), 4);
  EXPECT_EQ(notas.Items(0)->NFSe().Numero, "");
  EXPECT_FALSE(notas.Items(0)->Confirmada);
  EXPECT_EQ(notas.Items(1)->NFSe().Numero, "500");
  EXPECT_EQ(notas.Items(2)->NFSe().Numero, "501");
  EXPECT_EQ(notas.Items(2)->NFSe().CodigoVerificacao, "K501");
  EXPECT_EQ(notas.Items(3)->NFSe().Numero, "502");
  // Starts at 1 because item 0 is the loaded invoice, which is not confirmed. Every listed one
  // must be confirmed and have a saved file holding its own number.
  for (int i = 1; i < notas.Count(); ++i) {
    EXPECT_TRUE(notas.Items(i)->Confirmada);
    ASSERT_TRUE(std::filesystem::exists(notas.Items(i)->NomeArq)) << notas.Items(i)->NomeArq;
    EXPECT_EQ(Valor(testsupport::ReadFile(notas.Items(i)->NomeArq), {"nota", "numero"}),
              notas.Items(i)->NFSe().Numero);
  }
  // The saved NFS-e keeps the namespace declared around it in the answer.
  EXPECT_NE(testsupport::ReadFile(notas.Items(3)->NomeArq).find("xmlns:s=\"urn:selo\""), std::string::npos);

  struct Caso {
    const char* nome;
    std::string documento;
    std::vector<std::string> codigos;
  };
  // X203 means that the listing brought nothing at all. Once a nota carries an error message, that
  // message stands alone, unlike the emission, where a missing number adds X203 to it.
  const std::vector<Caso> casos = {
      {"empty listing", "<notas/>", {"X203"}},
      {"no notas at all", "<erro>x</erro>", {"X203"}},
      {"a message", "<notas>" + NotaRetorno("9", "") + "</notas>", {"9"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    auto outra = Novo();
    outra->Responder(Resposta("listarNotasXML", k.documento));
    outra->c.ConsultarNFSeGenerico(inf);
    EXPECT_EQ(CodigosErro(outra->c.WebService().ConsultaNFSe()), k.codigos);
    EXPECT_EQ(outra->c.NotasFiscais().Count(), 0);
  }
}

// The key is in the request on the wire and nowhere else: the RPS the note keeps, the
// RPS file and every saved request file show it masked, also a key that must be
// escaped.
TEST(RLZ, AccessKeyOnlyInTheRequest) {
  // Holds characters that XML must escape, so the key takes a different form at each level. A mask
  // that searched for the raw text alone would miss the escaped ones.
  const std::string chave = "K&<1>";
  auto s = Novo(RLZ(), chave);
  // All three switches are turned on so that as many files as possible are written, since each one
  // is a place where the key could show up.
  s->c.Configuracoes().Geral().Salvar = true;
  s->c.Configuracoes().WebServices().Salvar = true;
  s->c.Configuracoes().Arquivos().Salvar = true;
  s->NovaNota("10");
  s->Responder(Resposta("gravaNotaXML", NotaRetorno("1", "123")));
  s->c.Emitir("1", meUnitario, false);
  TInfConsultaNFSe inf;
  inf.tpConsulta = tcPorNumero;
  inf.DataInicial = EncodeDate(2024, 3, 15);
  s->Responder(Resposta("listarNotasXML", "<notas>" + NotaRetorno("1", "123") + "</notas>"));
  s->c.ConsultarNFSeGenerico(inf);

  // On the wire, both requests carry the key.
  ASSERT_EQ(s->http->Requisicoes().size(), 2u);
  // The inner call reads "params", which undoes the outer escaping, and the outer call parses the
  // nota or listing found there. The key must come back exactly as configured after both steps.
  for (const auto& req : s->http->Requisicoes())
    EXPECT_EQ(Valor(Valor(req.Body, {"Envelope", "Body", "*", "params"}), {"*", "chave"}), chave) << req.Body;

  const TNotaFiscal& nota = *s->c.NotasFiscais().Items(0);
  EXPECT_EQ(Valor(nota.XmlRps, {"nota", "chave"}), "********");
  int arquivos = 0, rps = 0;
  for (const auto& f : std::filesystem::recursive_directory_iterator(s->dir.path())) {
    if (!f.is_regular_file()) continue;
    ++arquivos;
    const std::string texto = testsupport::ReadFile(f.path());
    // The three forms are the key as typed, as it stands inside a nota, and as it stands inside a
    // request. The "&" alone reads "&", "&amp;" and "&amp;amp;" in turn.
    for (const std::string& forma : {chave, EscaparTextoXml(chave), EscaparTextoXml(EscaparTextoXml(chave))})
      EXPECT_EQ(texto.find(forma), std::string::npos) << f.path() << "\n" << texto;
    if (f.path().string().find("-rps") != std::string::npos) {
      ++rps;
      EXPECT_EQ(Valor(texto, {"nota", "chave"}), "********") << f.path();
    }
  }
  // Guards the loop above, which would pass without checking anything if no file had been written.
  // The exact count below does the same for the RPS file.
  EXPECT_GE(arquivos, 7);
  EXPECT_EQ(rps, 1);
}

TEST(RLZ, EmbeddedCatalogue) {
  struct Caso {
    int codigo;
    bool abrasf;
    std::string producao;
  };
  // One provider name covers two classes, and the catalogue's version decides between them: 2.03
  // gives the ABRASF class and 1.00 the family's own layout. A municipality without a production
  // address still gets its provider.
  const std::vector<Caso> casos = {
      {5102504, true, "http://177.4.174.14:800/webservice/nfse"},
      {3524808, false, "http://cidadaoonline.jales.sp.gov.br/amfphp/services/RLZ/webservice/server.php"},
      {3505500, false, ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.codigo);
    // A bare component instead of the test scene, so the municipalities come from the embedded
    // catalogue and not from lines supplied by a test.
    TVexaNFSeX c;
    c.Configuracoes().Geral().SetCodigoMunicipio(k.codigo);
    ASSERT_NE(c.Provider(), nullptr);
    EXPECT_EQ(c.Configuracoes().Geral().Provedor, proRLZ);
    EXPECT_EQ(c.Configuracoes().Geral().Versao, k.abrasf ? ve203 : ve100);
    if (k.abrasf) {
      EXPECT_NE(dynamic_cast<TVexaNFSeProviderRLZ203*>(c.Provider().get()), nullptr);
    } else {
      EXPECT_NE(dynamic_cast<TVexaNFSeProviderRLZ*>(c.Provider().get()), nullptr);
    }
    EXPECT_EQ(c.Provider()->ConfigWebServices().Producao().GerarNFSe, k.producao);
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
