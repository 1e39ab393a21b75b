// The Giap and Intertec families: the "notaFiscal" writer (golden document, presence
// rules, rate format, taker kind), the reader and the writer as inverses in XML and INI;
// the provider over the recording transport (requests of the three operations in both
// environments with their headers, the checks before sending, the canned answers, the
// masked key in saved files) and the factory.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "Giap.Provider.hpp"
#include "Intertec.Provider.hpp"
#include "TestSupport.hpp"
#include "TestXmllint.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The key holds '&', '<' and '>', so its raw form and its XML-escaped form are different texts.
// The tests can then tell them apart: the headers must carry the raw one, and the saved files are
// searched for both.
constexpr const char* kChave = "Chave&Giap<1>";

// Options that the tests alter as needed before they build a Cenario. The version is "1.00" for
// Giap and empty for another family such as Intertec; Producao decides which of the addresses
// below a request uses.
OpcoesCenario Giap(bool Producao = true, const std::string& Provedor = "Giap") {
  OpcoesCenario o;
  o.Provedor = Provedor;
  o.Versao = Provedor == "Giap" ? "1.00" : "";
  o.Producao = Producao;
  o.WSChaveAutoriz = kChave;
  // The query and the cancellation get a path of their own in each environment, while the send has
  // no entry here and goes to the bare base address. The URL of a recorded request therefore shows
  // both its operation and its environment.
  o.Catalogo = {std::string("ProConsultarNFSeRps=") + kURLProducao + "/consulta",
                std::string("HomConsultarNFSeRps=") + kURLHomologacao + "/consulta",
                std::string("ProCancelarNFSe=") + kURLProducao + "/cancela",
                std::string("HomCancelarNFSe=") + kURLHomologacao + "/cancela"};
  return o;
}

// The cast works on the pointer, so a missing provider and one of another class both come out null
// and raise logic_error, which ends the test with a message instead of a null access. The
// reference is borrowed from the component and must not outlive the scenario.
TVexaNFSeProviderGiap& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderGiap*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor Giap");
  return *p;
}

std::filesystem::path Golden(const std::string& Nome) {
  return testsupport::SourceDir() / "tests/nfse/providers/golden" / Nome;
}

// A complete invoice: every element of the layout filled.
TNFSe& NotaCompleta(Cenario& s, const std::string& Numero = "10") {
  TNFSe& n = s.NovaNota(Numero);
  n.DataEmissaoRps = EncodeDate(2024, 3, 15);
  // The lot, the number, the verification code and the link are data that a plain RPS lacks. The
  // writer leaves their elements out when they are empty, so they must be filled here to appear in
  // the expected document; RpsWithoutNFSeDataAndPresenceRules covers the empty side.
  n.NumeroLote = "15";
  n.Numero = "321";
  n.CodigoVerificacao = "AB12";
  n.Link = "https://nfse.cidade.teste/?n=321&c=AB12";
  // Free text with '|' and '&', like Discriminacao below, which adds '<' and '>'. The round-trip
  // test starts from this invoice, so these characters must survive being written and read back.
  n.OutrasInformacoes = "Pago em dinheiro|Obrigado & volte";
  auto& e = n.Servico.Endereco;
  e.Endereco = "AV B";
  e.Numero = "200";
  e.Complemento = "SALA 3";
  e.Bairro = "JARDIM";
  e.xMunicipio = "CIDADE TESTE";
  e.UF = "SP";
  e.CEP = "01002000";
  e.xPais = "BRASIL";
  auto& t = n.Tomador;
  t.IdentificacaoTomador.InscricaoEstadual = "111.222.333";
  t.Endereco.Complemento = "AP 1";
  t.Endereco.xMunicipio = "SAO PAULO";
  t.Endereco.xPais = "BRASIL";
  t.Contato.Email = "c@x.com";
  auto& v = n.Servico.Valores;
  // The amounts and the rate are all different, so two swapped elements would show up against the
  // expected file. Keep them distinct when adding another.
  v.ValorServicos = 1500;
  v.ValorDeducoes = 10;
  v.DescontoIncondicionado = 5;
  v.ValorPis = 1.1;
  v.ValorCofins = 2.2;
  v.ValorInss = 3.3;
  v.ValorIr = 4.4;
  v.ValorCsll = 5.5;
  v.IssRetido = stRetencao;
  v.Aliquota = 2.5;
  n.Servico.CodigoCnae = "6201-5/01";
  n.Servico.ItemListaServico = "01.07";
  n.Servico.Discriminacao = "Corte|Escova <premium>";
  return n;
}

// Writes the invoice afresh from its current fields, so a test may change a field and call this
// again. With the XML declaration removed the result starts at its root element and can be joined
// with others inside "<nfe>".
std::string GerarRps(Cenario& s, int Indice = 0) {
  return RemoverDeclaracaoXML(Trim(s.c.NotasFiscais().Items(Indice)->GerarXML()));
}

// tipo goes in and comes out: a caller sets txmlRPS beforehand, and finding txmlNFSe afterwards
// shows that the reader decided the kind. The result of LerXML is not passed on, so a document
// that fills nothing simply gives back a blank invoice.
std::unique_ptr<TNFSe> Ler(Cenario& s, const std::string& Xml, TtpXML& tipo) {
  auto n = std::make_unique<TNFSe>();
  std::string tratado;
  Provedor(s).LerXML(Xml, *n, tipo, tratado);
  return n;
}

// ---------------------------------------------------------------------------------------
// Factory and configuration

TEST(Giap, FactoryGivesGiapFor100And101OnlyAndIntertecForEveryVersion) {
  {
    // Version 1.01 selects a class of its own; its layout is covered by the Giap101 tests further
    // down.
    OpcoesCenario o = Giap();
    o.Versao = "1.01";
    Cenario s(o);
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderGiap101*>(s.c.Provider().get()), nullptr);
  }
  // A version that the family does not serve leaves the component without a provider, and building
  // the scenario still succeeds. Code that asks for the provider has to expect null.
  for (const char* versao : {"2.00", "1.02", "2.04"}) {
    OpcoesCenario o = Giap();
    o.Versao = versao;
    Cenario s(o);
    EXPECT_EQ(s.c.Provider(), nullptr) << versao;
  }
  for (const char* versao : {"", "1.00", "2.04"}) {
    OpcoesCenario o = Giap(true, "Intertec");
    o.Versao = versao;
    Cenario s(o);
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderIntertec*>(s.c.Provider().get()), nullptr) << versao;
  }
  Cenario s(Giap());
  TVexaNFSeProviderGiap& p = Provedor(s);
  const TConfigGeral& g = p.ConfigGeral();
  EXPECT_FALSE(g.UseCertificateHTTP);
  // A real carriage return and line feed. Layout 1.01 has a backslash followed by the letter n in
  // the same setting.
  EXPECT_EQ(g.QuebradeLinha, "\r\n");
  EXPECT_EQ(g.ModoEnvio, meLoteAssincrono);
  // With the follow-up queries off, a send is a single request. The count of three requests for
  // three operations, checked further down, depends on this.
  EXPECT_FALSE(g.ConsultaSitLote);
  EXPECT_FALSE(g.ConsultaLote);
  EXPECT_FALSE(g.ConsultaNFSe);
  EXPECT_TRUE(g.Autenticacao().RequerChaveAutorizacao);
  EXPECT_FALSE(g.Autenticacao().RequerCertificado);
  EXPECT_TRUE(g.ServicosDisponibilizados().EnviarLoteAssincrono);
  EXPECT_TRUE(g.ServicosDisponibilizados().ConsultarRps);
  EXPECT_TRUE(g.ServicosDisponibilizados().CancelarNfse);
  EXPECT_FALSE(g.ServicosDisponibilizados().ConsultarLote);
  EXPECT_FALSE(p.ConfigAssinar().LoteRps);
  EXPECT_EQ(p.SituacaoTributariaToStr(stRetencao), "1");
  EXPECT_EQ(p.SituacaoTributariaToStr(stNormal), "0");
  EXPECT_EQ(p.SituacaoTributariaDescricao(stNormal), "0 - Não");
  bool ok = true;
  EXPECT_EQ(p.StrToSituacaoTributaria(ok, "1"), stRetencao);
  EXPECT_TRUE(ok);
  // An unknown code falls back to stNormal, which is also a valid answer, so ok is the sole sign
  // that the text was not recognised.
  EXPECT_EQ(p.StrToSituacaoTributaria(ok, "S"), stNormal);
  EXPECT_FALSE(ok);
}

// ---------------------------------------------------------------------------------------
// Writer

TEST(Giap, GoldenNotaFiscal) {
  Cenario s(Giap());
  NotaCompleta(s);
  // Trimming both sides forgives a final line break in the file; everything else, the order of the
  // elements included, must match exactly.
  EXPECT_EQ(GerarRps(s), Trim(testsupport::ReadFile(Golden("giap_nota_completa.xml"))));
}

TEST(Giap, RpsWithoutNFSeDataAndPresenceRules) {
  Cenario s(Giap());
  TNFSe& n = s.NovaNota();
  // A CNAE of "0" counts as not informed and its element is left out. An empty service item is
  // treated differently: codigo is still written, with "0".
  n.Servico.CodigoCnae = "0";
  n.Servico.ItemListaServico.clear();
  const std::string xml = GerarRps(s);
  // The names given without a closing '>' also catch an element that has attributes or closes
  // itself.
  for (const char* ausente : {"<numeroNota", "<codigoVerificacao", "<link", "<loteRps", "<cnae", "<complemento",
                              "<ie>", "xmlns"})
    EXPECT_EQ(xml.find(ausente), std::string::npos) << ausente << "\n" << xml;
  EXPECT_EQ(TextoEm(xml, {"dadosPrestador", "im"}), "12345");
  EXPECT_EQ(TextoEm(xml, {"dadosPrestador", "numeroRps"}), "10");
  EXPECT_NE(xml.find("<dataEmissao"), std::string::npos) << xml;
  EXPECT_EQ(TextoEm(xml, {"detalheServico", "item", "codigo"}), "0");
  // This test sets neither the rate nor the withholding: the 5.00 here and the 0 below come from
  // the scenario's basic invoice.
  EXPECT_EQ(TextoEm(xml, {"detalheServico", "item", "aliquota"}), "5.00");
  EXPECT_EQ(TextoEm(xml, {"detalheServico", "issRetido"}), "0");
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().InfID.ID, "10A");

  // The taker's kind: exactly 11 digits is a person.
  struct Caso {
    const char* Documento;
    const char* Tipo;
  };
  // Punctuation does not count: "123.456.789-09" leaves 11 digits and gives "F",
  // "11.222.333/0001-81" leaves 14 and gives "J". The empty document and the one with ten digits
  // also fall to "J" instead of being refused.
  for (const Caso& k : {Caso{"123.456.789-09", "F"}, Caso{"11.222.333/0001-81", "J"}, Caso{"", "J"},
                        Caso{"1234567890", "J"}}) {
    n.Tomador.IdentificacaoTomador.CpfCnpj = k.Documento;
    EXPECT_EQ(TextoEm(GerarRps(s), {"dadosTomador", "tipoDoc"}), k.Tipo) << k.Documento;
  }
}

TEST(Giap, RateWithTwoDecimalsOrFourWithParams) {
  // The rate is written as a percentage, and the parameter changes nothing but the decimals: 2.5
  // gives "2.50" or "2.5000". Layout 1.01 divides it by 100 instead. In the list the first element
  // names the pair type, and the second is converted to it.
  for (const auto& [params, esperado] : {std::pair<std::string, std::string>{"", "2.50"}, {"Aliquota4Casas:", "2.5000"}}) {
    OpcoesCenario o = Giap();
    o.Params = params;
    Cenario s(o);
    s.NovaNota().Servico.Valores.Aliquota = 2.5;
    EXPECT_EQ(TextoEm(GerarRps(s), {"detalheServico", "item", "aliquota"}), esperado) << params;
  }
}

// ---------------------------------------------------------------------------------------
// Reader and round trips

TEST(Giap, ReaderDerivesAmountsAndKind) {
  Cenario s(Giap());
  TtpXML tipo = txmlRPS;
  // The document has no ISS amount, base or net value, so the reader must work them out. The line
  // break is given as character references because an XML parser turns a literal CR LF into a lone
  // LF, and Discriminacao must come out with both.
  auto n = Ler(s,
               "<notaFiscal><dadosPrestador><dataEmissao>15/03/2024</dataEmissao><im>12345</im>"
               "<numeroRps>10</numeroRps><numeroNota>321</numeroNota></dadosPrestador>"
               "<detalheServico><deducaoMaterial>10.00</deducaoMaterial><descontoIncondicional>5.00"
               "</descontoIncondicional><pisPasep>1.00</pisPasep><ir>2.00</ir><issRetido>1</issRetido>"
               "<item><aliquota>2.5</aliquota><codigo>107</codigo><descricao>A&#13;&#10;B</descricao>"
               "<valor>1000.00</valor></item><obs>x</obs></detalheServico></notaFiscal>",
               tipo);
  EXPECT_EQ(tipo, txmlNFSe);
  EXPECT_EQ(n->Numero, "321");
  // The number also serves as the identifier, and the issue date as Competencia, since this
  // document has no element for either.
  EXPECT_EQ(n->InfID.ID, "321");
  EXPECT_EQ(n->Competencia, EncodeDate(2024, 3, 15));
  const TValores& v = n->Servico.Valores;
  // 1000.00 x 2.5 / 100 = 25. The rate is applied to the whole service value; applied to the base
  // of 985 it would give 24.625.
  EXPECT_DOUBLE_EQ(v.ValorIss, 25);
  // The services less the withholdings (federal 3, the ISS withheld 25) and the discount
  // (5); the deduction (10) lowers the base only.
  EXPECT_DOUBLE_EQ(v.ValorIssRetido, 25);
  // 1000 - 3 - 25 - 5 = 967.
  EXPECT_DOUBLE_EQ(v.ValorLiquidoNfse, 967);
  // 1000 - 10 - 5 = 985. The total on the next line takes off the discount alone: 1000 - 5 = 995.
  EXPECT_DOUBLE_EQ(v.BaseCalculo, 985);
  EXPECT_DOUBLE_EQ(v.ValorTotalNotaFiscal, 995);
  // 1.00 of pisPasep plus 2.00 of ir.
  EXPECT_DOUBLE_EQ(v.RetencoesFederais, 3);
  EXPECT_EQ(v.IssRetido, stRetencao);
  EXPECT_EQ(n->Servico.Discriminacao, "A\r\nB");
  // The groups are looked up under the root only: a notaFiscal inside another root
  // fills nothing, though the text names it.
  auto outro = Ler(s, "<a><notaFiscal><dadosPrestador><numeroNota>9</numeroNota></dadosPrestador></notaFiscal></a>",
                   tipo);
  EXPECT_EQ(tipo, txmlNFSe);
  EXPECT_EQ(outro->Numero, "");
  EXPECT_DOUBLE_EQ(outro->Servico.Valores.ValorIss, 0);
}

TEST(Giap, WriterAndReaderAreInversesInXmlAndIni) {
  // Functions and not ready invoices, because an invoice lives inside its scenario and each round
  // builds a new one. The lambdas must state the reference return type: deduced, it would be TNFSe
  // by value, leaving no lasting object to refer to.
  const std::vector<std::function<TNFSe&(Cenario&)>> notas = {
      [](Cenario& s) -> TNFSe& { return NotaCompleta(s); },
      [](Cenario& s) -> TNFSe& {
        TNFSe& n = s.NovaNota();
        n.DataEmissaoRps = EncodeDate(2024, 2, 29);
        return n;
      },
      [](Cenario& s) -> TNFSe& {
        // Differs from the complete invoice in the points where the writer takes another path: a
        // taker with 14 digits, no withholding, and a real line break in the notes where
        // NotaCompleta has '|'.
        TNFSe& n = NotaCompleta(s, "77");
        n.Tomador.IdentificacaoTomador.CpfCnpj = "11222333000181";
        n.Servico.Valores.IssRetido = stNormal;
        n.OutrasInformacoes = "linha 1\r\nlinha 2";
        return n;
      },
  };
  for (size_t i = 0; i < notas.size(); ++i) {
    SCOPED_TRACE(i);
    Cenario s(Giap());
    notas[i](s);
    const std::string primeiro = s.c.NotasFiscais().Items(0)->GerarXML();
    // Starts blank, so what the second document holds came through the reader. An element that is
    // written but not read back would make the two texts differ.
    TNFSe lida;
    TtpXML tipo = txmlRPS;
    std::string tratado;
    ASSERT_TRUE(Provedor(s).LerXML(primeiro, lida, tipo, tratado));
    std::string segundo, alertas;
    Provedor(s).GerarXml(lida, segundo, alertas);
    EXPECT_EQ(RemoverDeclaracaoXML(segundo), RemoverDeclaracaoXML(primeiro));

    // The RPS INI form of what the layout carries (the invoice as read back).
    lida.tpXML = txmlRPS;
    // The INI is written, read into another blank invoice and written again; equal texts mean that
    // LerIni takes back what GerarIni put out.
    const std::string ini = Provedor(s).GerarIni(lida);
    TNFSe doIni;
    ASSERT_TRUE(Provedor(s).LerIni(ini, doIni));
    EXPECT_EQ(Provedor(s).GerarIni(doIni), ini);
  }
}

// ---------------------------------------------------------------------------------------
// Provider over the recording transport

std::string RespostaNota(const std::string& Rps, const std::string& Numero, int Status,
                         const std::string& Mensagens = "") {
  // Rps ties the answer to the invoice sent. The link's '&' is escaped twice: decoding "&amp;amp;"
  // once gives "&amp;", and SendAnswers expects a plain '&', so the provider has to decode once
  // more. Mensagens is inserted as it stands and must already be well-formed XML.
  return "<notaFiscal><numeroNota>" + Numero + "</numeroNota><codigoVerificacao>CV" + Numero +
         "</codigoVerificacao><statusEmissao>" + std::to_string(Status) +
         "</statusEmissao><link>https://nfse.cidade.teste/?n=" + Numero + "&amp;amp;x=1</link><numeroRps>" + Rps +
         "</numeroRps>" + Mensagens + "</notaFiscal>";
}

TEST(Giap, RequestsOfTheThreeOperationsWithTheirHeaders) {
  for (const char* provedor : {"Giap", "Intertec"}) {
    // Both families must pass the same checks in both environments, so a change to one family's
    // requests that the other does not share fails here.
    for (bool producao : {true, false}) {
      SCOPED_TRACE(std::string(provedor) + (producao ? " producao" : " homologacao"));
      Cenario s(Giap(producao, provedor));
      const std::string base = producao ? kURLProducao : kURLHomologacao;
      NotaCompleta(s);
      s.NovaNota("11");
      s.ResponderTexto("<nfeResposta>" + RespostaNota("10", "321", 200) + RespostaNota("11", "322", 200) +
                       "</nfeResposta>");
      // The expected lot is built before the send, because the answer gives the invoices their
      // numbers and a later call of the writer would include them. It must already hold the lot
      // number passed to Emitir: invoice 11 has none yet, and its loteRps element would be
      // missing.
      for (int i = 0; i < 2; ++i) s.c.NotasFiscais().Items(i)->NFSe().NumeroLote = "15";
      // Each RPS enters the lot without its line breaks (the references stay).
      const std::string lote = StringReplace("<nfe>" + GerarRps(s, 0) + GerarRps(s, 1) + "</nfe>", "\n", "", rfReplaceAll);
      s.c.Emitir("15", meAutomatico, false);
      const auto& env = s.Ultima();
      EXPECT_EQ(env.URL, base);
      EXPECT_EQ(env.Method, "POST");
      EXPECT_EQ(env.MimeType, "application/xml");
      // The municipal registration, a hyphen and the key. The key goes unescaped, as a header is
      // not XML.
      EXPECT_EQ(env.Header("Authorization"), std::string("12345-") + kChave);
      EXPECT_EQ(env.Header("postman-token"), kChave);
      EXPECT_EQ(env.Body, lote);

      s.ResponderTexto("<r><codVerificacao>AB12</codVerificacao><notaExiste>Sim</notaExiste></r>");
      // The number, series and type of the RPS do not travel: the message holds the registration
      // and the verification code alone. The code has '<' and '>' to show that it is escaped.
      s.c.ConsultarNFSePorRps("10", "A", "1", "AB<12>");
      EXPECT_EQ(s.Ultima().URL, base + "/consulta");
      EXPECT_EQ(s.Ultima().Body,
                "<consulta><inscricaoMunicipal>12345</inscricaoMunicipal><codigoVerificacao>AB&lt;12&gt;"
                "</codigoVerificacao></consulta>");
      EXPECT_EQ(s.Ultima().Header("postman-token"), kChave);

      TInfCancelamento inf;
      inf.NumeroNFSe = "321";
      inf.CodCancelamento = "2&3";
      // The reason stays out of the expected message, which carries the code and the number alone.
      inf.MotCancelamento = "nao enviado";
      s.ResponderTexto("<r><NumeroLote>15</NumeroLote><notaFiscal/></r>");
      s.c.CancelarNFSe(inf);
      EXPECT_EQ(s.Ultima().URL, base + "/cancela");
      EXPECT_EQ(s.Ultima().Body,
                "<nfe><cancelaNota><codigoMotivo>2&amp;3</codigoMotivo><numeroNota>321</numeroNota>"
                "</cancelaNota></nfe>");
      EXPECT_EQ(s.Ultima().Header("Authorization"), std::string("12345-") + kChave);
      // One request for each operation, so none of the three triggers another by itself.
      EXPECT_EQ(s.http->Requisicoes().size(), 3u);
    }
  }
}

TEST(Giap, SendAnswers) {
  {
    // Two issued invoices: two summaries, the response holds the second's numbers, the
    // invoices keep the NFS-e document.
    Cenario s(Giap());
    NotaCompleta(s);
    s.NovaNota("11");
    s.ResponderTexto("<nfeResposta>" + RespostaNota("10", "321", 200) + RespostaNota("11", "322", 200) +
                     "</nfeResposta>");
    s.c.Emitir("15", meAutomatico, false);
    const auto& r = s.c.WebService().Emite();
    EXPECT_TRUE(r.Sucesso) << CodigosErro(r).size();
    ASSERT_EQ(r.Resumos().Count(), 2);
    // The response has room for one number and one link, so with several invoices the individual
    // data must be taken from the summaries or from the invoices.
    EXPECT_EQ(r.NumeroNota, "322");
    EXPECT_EQ(r.Link, "https://nfse.cidade.teste/?n=322&x=1");
    const TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
    EXPECT_EQ(nota.NFSe().Numero, "321");
    EXPECT_EQ(TextoEm(nota.XmlNfseArmazenado(), {"dadosPrestador", "numeroNota"}), "321");
    // NotaCompleta had set the code "AB12"; the one in the answer replaces it in the stored
    // document.
    EXPECT_EQ(TextoEm(nota.XmlNfseArmazenado(), {"dadosPrestador", "codigoVerificacao"}), "CV321");
  }
  {
    // The second invoice refused: one summary, one error.
    Cenario s(Giap());
    NotaCompleta(s);
    s.NovaNota("11");
    s.ResponderTexto("<nfeResposta>" + RespostaNota("10", "321", 200) +
                     RespostaNota("11", "", 400, "<messages code=\"E12\" message=\"Tomador invalido\"/>") +
                     "</nfeResposta>");
    s.c.Emitir("15", meAutomatico, false);
    const auto& r = s.c.WebService().Emite();
    // One refusal makes the whole send unsuccessful, although invoice 10 was issued and has its
    // summary. A caller has to look at the summaries before sending the same lot again.
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(r.Resumos().Count(), 1);
    // The code and the text come from the attributes of the messages element.
    EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"E12", "Tomador invalido"}}));
    EXPECT_EQ(s.c.NotasFiscais().Items(1)->NFSe().Numero, "");
  }
  {
    // A plain-text answer.
    Cenario s(Giap());
    s.NovaNota();
    // The loose '&' and the lack of a root element make this unreadable as XML. The whole text
    // becomes the description of a single error without a code.
    s.ResponderTexto("Servico indisponivel & fora do ar");
    s.c.Emitir("15", meAutomatico, false);
    const auto& r = s.c.WebService().Emite();
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"", "Servico indisponivel & fora do ar"}}));
  }
  {
    // An RPS the component does not hold becomes a new invoice from the RPS sent.
    Cenario s(Giap());
    NotaCompleta(s);
    s.ResponderTexto("<nfeResposta>" + RespostaNota("99", "400", 200) + "</nfeResposta>");
    s.c.Emitir("15", meAutomatico, false);
    ASSERT_EQ(s.c.NotasFiscais().Count(), 2);
    // The new invoice is appended, so the one that was sent keeps index 0.
    EXPECT_EQ(s.c.NotasFiscais().Items(1)->NFSe().Numero, "400");
  }
}

TEST(Giap, ChecksBeforeSending) {
  {
    OpcoesCenario o = Giap();
    o.WSChaveAutoriz = "";
    Cenario s(o);
    s.NovaNota();
    s.c.Emitir("15", meAutomatico, false);
    EXPECT_EQ(CodigosErro(s.c.WebService().Emite()), (std::vector<std::string>{"X125"}));
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
  {
    // The embedded catalogue names no address for the family: an installation's gives it.
    OpcoesCenario o = Giap();
    // The scenario's addresses and the catalogue are both taken away. The key stays set, so the
    // check for it passes and the one for the address is reached. The message names production
    // because that is the default of Giap().
    o.ComEnderecos = false;
    o.Catalogo.clear();
    Cenario s(o);
    s.NovaNota();
    s.c.Emitir("15", meAutomatico, false);
    const auto erros = Itens(s.c.WebService().Emite().Erros());
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0].Codigo, "X999");
    EXPECT_NE(erros[0].Descricao.find("Não informado a URL de Produção"), std::string::npos) << erros[0].Descricao;
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
  Cenario s(Giap());
  // The cancellation checks stop at the first failure, the code before the number: nothing filled
  // gives X109, the code alone gives X108. The query then fails for lack of its fourth argument,
  // the verification code. All three share one scenario, so the final check on the requests covers
  // them together.
  TInfCancelamento inf;
  s.c.CancelarNFSe(inf);
  EXPECT_EQ(CodigosErro(s.c.WebService().CancelaNFSe()), (std::vector<std::string>{"X109"}));
  inf.CodCancelamento = "1";
  s.c.CancelarNFSe(inf);
  EXPECT_EQ(CodigosErro(s.c.WebService().CancelaNFSe()), (std::vector<std::string>{"X108"}));
  s.c.ConsultarNFSePorRps("10", "A", "1");
  EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaNFSeporRps()), (std::vector<std::string>{"X117"}));
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

TEST(Giap, QueryAndCancellationAnswers) {
  struct Caso {
    const char* Existe;
    const char* Desc;
  };
  // The value is compared exactly, capitals included: "sim" ends as not found, just like "Talvez".
  for (const Caso& k : {Caso{"Sim", "Nota Autorizada"}, Caso{"Cancelada", "Nota Cancelada"},
                        Caso{"sim", "Nota não Encontrada"}, Caso{"Talvez", "Nota não Encontrada"}}) {
    Cenario s(Giap());
    s.ResponderTexto(std::string("<r><codVerificacao>AB12</codVerificacao><notaExiste>") + k.Existe +
                     "</notaExiste><dataCancelamento>20/03/2024</dataCancelamento><numeroNota>321</numeroNota>"
                     "<wsLink>https://l</wsLink><dataEmissao>15/03/2024</dataEmissao></r>");
    s.c.ConsultarNFSePorRps("10", "A", "1", "AB12");
    const auto& r = s.c.WebService().ConsultaNFSeporRps();
    // Success means that the query was answered, not that the invoice exists: it is true for the
    // unknown values as well. DescSituacao tells the cases apart.
    EXPECT_TRUE(r.Sucesso) << k.Existe;
    EXPECT_EQ(r.DescSituacao, k.Desc);
    EXPECT_EQ(r.NumeroNota, "321");
    EXPECT_EQ(r.Data, EncodeDate(2024, 3, 15));
    if (std::string(k.Existe) == "Cancelada") {
      EXPECT_EQ(r.Cancelamento().DataHora, EncodeDate(2024, 3, 20));
    }
  }
  Cenario s(Giap());
  TInfCancelamento inf;
  inf.NumeroNFSe = "321";
  inf.CodCancelamento = "1";
  // The same answer as in the request test but without the notaFiscal element, and that absence
  // makes it a failure with X203. The lot number is read all the same.
  s.ResponderTexto("<r><NumeroLote>15</NumeroLote></r>");
  s.c.CancelarNFSe(inf);
  const auto& r = s.c.WebService().CancelaNFSe();
  EXPECT_FALSE(r.Sucesso);
  EXPECT_EQ(CodigosErro(r), (std::vector<std::string>{"X203"}));
  EXPECT_EQ(r.NumeroLote, "15");
}

TEST(Giap, SavedFilesShowTheKeyMasked) {
  Cenario s(Giap());
  s.c.Configuracoes().Geral().Salvar = true;
  s.c.Configuracoes().WebServices().Salvar = true;
  NotaCompleta(s);
  // The answer echoes the key, escaped as XML text requires, so the key can reach the files from
  // the received side as well as from the sent one.
  s.ResponderTexto(std::string("<nfeResposta><eco>") + EscaparTextoXml(kChave) + "</eco>" +
                   RespostaNota("10", "321", 200) + "</nfeResposta>");
  s.c.Emitir("15", meAutomatico, false);
  // Masking is a matter for the files; the request itself must still carry the real key.
  EXPECT_EQ(s.Ultima().Header("postman-token"), kChave);
  const ArquivosSalvos salvos = ConferirArquivosSalvos(s.dir.path(), {kChave, EscaparTextoXml(kChave)}, "********");
  // Both counts must be above zero, or the search would succeed merely because nothing was saved
  // or nothing was masked.
  EXPECT_GT(salvos.Total, 0);
  EXPECT_GT(salvos.Mascarados, 0);
}

// ---------------------------------------------------------------------------------------
// Layout 1.01

OpcoesCenario Giap101() {
  // Everything but the version is shared with 1.00, the key and the addresses included.
  OpcoesCenario o = Giap();
  o.Versao = "1.01";
  return o;
}

// Works as Provedor() does, but insists on the class of layout 1.01.
TVexaNFSeProviderGiap101& Provedor101(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderGiap101*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor Giap 1.01");
  return *p;
}

TEST(Giap101, SettingsAndNoFollowUpAfterTheSend) {
  Cenario s(Giap101());
  TVexaNFSeProviderGiap101& p = Provedor101(s);
  const TConfigGeral& g = p.ConfigGeral();
  EXPECT_TRUE(g.UseCertificateHTTP);
  // Two characters, a backslash and the letter n, and not a line feed.
  EXPECT_EQ(g.QuebradeLinha, "\\n");
  EXPECT_FALSE(g.ConsultaSitLote);
  EXPECT_FALSE(g.ConsultaLote);
  EXPECT_TRUE(g.Autenticacao().RequerChaveAutorizacao);
  EXPECT_FALSE(g.ServicosDisponibilizados().ConsultarSituacao);
  EXPECT_FALSE(g.ServicosDisponibilizados().ConsultarLote);
  EXPECT_TRUE(g.ServicosDisponibilizados().ConsultarRps);
  EXPECT_TRUE(p.ConfigAssinar().LoteRps);
  // Message elements go under ns3 and the shared types under ns4. The namespaces and the schema
  // checked here are those of Ginfes: this layout sends that family's lot message, where 1.00
  // sends its own notaFiscal.
  EXPECT_EQ(p.ConfigMsgDados().Prefixo, "ns3");
  EXPECT_EQ(p.ConfigMsgDados().PrefixoTS, "ns4");
  EXPECT_EQ(p.ConfigMsgDados().XmlRps().xmlns, "http://www.ginfes.com.br/tipos_v03.xsd");
  EXPECT_EQ(p.ConfigMsgDados().LoteRps().xmlns, "http://www.ginfes.com.br/servico_enviar_lote_rps_envio_v03.xsd");
  EXPECT_EQ(p.ConfigSchemas().Recepcionar, "servico_enviar_lote_rps_envio_v03.xsd");

  // With the follow-up switched on, a send is still one request.
  s.c.Configuracoes().Geral().ConsultaLoteAposEnvio = true;
  s.NovaNota();
  s.ResponderTexto("<r>" + RespostaNota("10", "321", 200) + "</r>");
  s.c.Emitir("15", meAutomatico, false);
  EXPECT_TRUE(s.c.WebService().Emite().Sucesso);
  EXPECT_EQ(s.http->Requisicoes().size(), 1u);
  EXPECT_EQ(s.Ultima().Header("postman-token"), kChave);
  // Passes when the header is missing and also when it is present but empty; a filled action is
  // what fails.
  EXPECT_FALSE(s.Ultima().HasHeader("SOAPAction") && !s.Ultima().Header("SOAPAction").empty());
  // The invoice keeps its NFS-e as a CompNfse with the answer's data.
  const std::string nfse = s.c.NotasFiscais().Items(0)->XmlNfseArmazenado();
  EXPECT_EQ(TextoEm(nfse, {"Nfse", "InfNfse", "Numero"}), "321") << nfse;
  EXPECT_EQ(TextoEm(nfse, {"Nfse", "InfNfse", "CodigoVerificacao"}), "CV321");
  EXPECT_NE(nfse.find("<ns4:CompNfse>"), std::string::npos) << nfse;
}

TEST(Giap101, CompNfseDocument) {
  Cenario s(Giap101());
  TNFSe& n = NotaCompleta(s);
  // tpXML decides which document the writer produces: txmlNFSe gives the CompNfse, and txmlRPS,
  // set at the end of the test, gives the Rps of the same invoice.
  n.tpXML = txmlNFSe;
  n.Prestador.RazaoSocial = "EMPRESA";
  const std::string xml = GerarRps(s);
  EXPECT_EQ(xml.find("xmlns"), std::string::npos) << xml;
  // TextoEm answers "<ausente>" for an element that is not in the document, which sets it apart
  // from one that is there but empty.
  EXPECT_EQ(TextoEm(xml, {"Nfse", "InfNfse", "PrestadorServico", "Contato"}), "<ausente>") << xml;
  EXPECT_EQ(xml.find("<ns4:OrgaoGerador>"), std::string::npos) << xml;
  EXPECT_EQ(TextoEm(xml, {"Nfse", "InfNfse", "DataEmissaoRps"}), TextoEm(xml, {"Nfse", "InfNfse", "DataEmissao"}));
  EXPECT_EQ(TextoEm(xml, {"Nfse", "InfNfse", "PrestadorServico", "RazaoSocial"}), "EMPRESA");
  // A fraction with four decimals, 2.5 / 100 = 0.0250, where the 1.00 writer gives "2.50".
  EXPECT_EQ(TextoEm(xml, {"Nfse", "InfNfse", "Servico", "Valores", "Aliquota"}), "0.0250");
  // Filling these fields brings in the two groups that were left out above, so their presence
  // depends on content.
  n.OrgaoGerador.CodigoMunicipio = "3550308";
  n.OrgaoGerador.Uf = "SP";
  n.Prestador.Contato.Email = "p@x.com";
  const std::string outro = GerarRps(s);
  EXPECT_EQ(TextoEm(outro, {"Nfse", "InfNfse", "OrgaoGerador", "Uf"}), "SP") << outro;
  EXPECT_EQ(TextoEm(outro, {"Nfse", "InfNfse", "PrestadorServico", "Contato", "Email"}), "p@x.com");
  // The RPS of the same invoice.
  n.tpXML = txmlRPS;
  const std::string rps = GerarRps(s);
  EXPECT_NE(rps.find("<ns4:Rps xmlns:ns4=\"http://www.ginfes.com.br/tipos_v03.xsd\">"), std::string::npos) << rps;
}

TEST(Giap101, ErrorsAndQueryAnswer) {
  Cenario s(Giap101());
  s.NovaNota();
  s.ResponderTexto("<r><notaFiscal><statusEmissao>500</statusEmissao><messages>Falha geral</messages></notaFiscal></r>");
  s.c.Emitir("15", meAutomatico, false);
  // The messages element has text and no attributes here, so the status of the invoice, 500,
  // serves as the error code.
  EXPECT_EQ(Itens(s.c.WebService().Emite().Erros()), (std::vector<Item>{{"500", "Falha geral"}}));
  Cenario q(Giap101());
  // This layout names the element codigoVerificacao; the answers of 1.00 use codVerificacao.
  q.ResponderTexto("<r><codigoVerificacao>AB12</codigoVerificacao><notaExiste>Sim</notaExiste>"
                   "<numeroNota>321</numeroNota></r>");
  q.c.ConsultarNFSePorRps("10", "A", "1", "AB12");
  const auto& r = q.c.WebService().ConsultaNFSeporRps();
  EXPECT_TRUE(r.Sucesso);
  EXPECT_EQ(r.CodigoVerificacao, "AB12");
  EXPECT_EQ(r.DescSituacao, "Nota Autorizada");
}

TEST(Giap101, SignedLotVerifiesAndValidates) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = Giap101();
  // The signature must be a real one for xmlsec1 to check; the other tests do without the
  // certificate.
  o.CertificadoReal = true;
  Cenario s(o);
  NotaCompleta(s);
  s.ResponderTexto("<r>" + RespostaNota("10", "321", 200) + "</r>");
  s.c.Emitir("15", meAutomatico, false);
  const std::string lote = s.Ultima().Body;
  // rfind with position 0 is a test for a prefix. It also shows that the body is the lot itself,
  // with no SOAP envelope around it.
  EXPECT_EQ(lote.rfind("<ns3:EnviarLoteRpsEnvio xmlns:ns3=\"http://www.ginfes.com.br/servico_enviar_lote_rps_envio_v03.xsd\"", 0), 0u)
      << lote;
  const auto arquivo = s.dir / "lote.xml";
  testsupport::WriteFile(arquivo, lote);
  EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 1);
  EXPECT_TRUE(testsupport::FalhasDeAssinatura(arquivo).empty());

  // Placed after the signature checks so that they run even where the shared schemas are not
  // available.
  QV_REQUIRE_SHARED("schemas/providers_uninfe_via_nfselib/GINFES/servico_enviar_lote_rps_envio_v03.xsd");
  const auto schema =
      testsupport::SharedDir() / "schemas/providers_uninfe_via_nfselib/GINFES/servico_enviar_lote_rps_envio_v03.xsd";
  std::string saida;
  const int rc = testsupport::ValidarComoXmllint(schema, arquivo, &saida);
  EXPECT_EQ(rc, 0) << saida << "\n" << lote;
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
