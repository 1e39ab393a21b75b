/*
 * Exercises the NFS-e reader from raw text to a filled invoice: loading and emptying the parsed
 * document, telling the document kind, mending XML text, normalising codes and rates, and finding
 * the service list and link. The fixture's provider and invoice are shared by the readers a test
 * makes, so configuration must be set before the call that depends on it, and results are checked
 * on the invoice or the provider. Two tests run the writer first and hand its merged description
 * to the reader, so both sides must agree on the JSON and tabulated formats.
 */
#include <gtest/gtest.h>

#include "TestSupport.hpp"
#include "VexaBase.hpp"
#include "VexaDFe.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXGravarXml.hpp"
#include "VexaNFSeXLerXml.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderTestSupport.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

class LerXml : public ::testing::Test {
protected:
  // Declared before the provider, which is created with its address; members are destroyed in
  // reverse order, so the provider's own reference goes first.
  TVexaDFe dfe;
  std::shared_ptr<teste::TProvedorTeste> p = TVexaNFSeXProvider::Criar<teste::TProvedorTeste>(&dfe);
  TNFSe nfse;

  // Each call makes a new reader over the same invoice, so what one reader fills stays visible to
  // the next. The reader must not outlive the fixture, whose invoice it points to.
  std::unique_ptr<TNFSeRClass> Reader() {
    auto r = TNFSeRClass::Criar<TNFSeRClass>(p);
    r->NFSe = &nfse;
    return r;
  }
};

// A reader whose INI forms record which one ran.
class TLeitorIni : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;
  std::string lido;

protected:
  // Returns false although the dispatch test expects LerIni to return true for this form: the
  // result of LerIni is not the result of the form it ran.
  bool LerIniNfse(TMemIniFile&) override {
    lido = "nfse";
    return false;
  }
  bool LerIniRps(TMemIniFile&) override {
    lido = "rps";
    return true;
  }
};

// A reader that reads one value of the parsed document through the base's loading.
class TLeitorDocumento : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;
  std::string numero;
  bool documentoDuranteLeitura = false;
  // The local holder keeps the document loaded until the method returns, by which time the value
  // has been copied into a string. The comparison records that Document() exposes the same root
  // while the holder lives.
  bool LerXml() override {
    const TDocumentoLido lido(*this);
    documentoDuranteLeitura = Document().Root() == lido.Raiz();
    numero = LerStr(lido.Raiz(), "Numero");
    return true;
  }
};

TEST_F(LerXml, DocumentIsParsedForOneReadAndEmptiedHoweverItEnds) {
  auto r = TNFSeRClass::Criar<TLeitorDocumento>(p);
  // The prefixed element is found by its local name, and the blanks around 12 are dropped.
  r->Arquivo = "<n:Nfse xmlns:n=\"urn:n\"><n:Numero> 12 </n:Numero></n:Nfse>";
  EXPECT_TRUE(r->LerXml());
  EXPECT_TRUE(r->documentoDuranteLeitura);
  EXPECT_EQ(r->numero, "12");
  EXPECT_EQ(r->Document().Root(), nullptr);
  // Numero is never closed, so parsing fails; the exception must reach the caller and still leave
  // no root behind.
  r->Arquivo = "<Nfse><Numero>1</Nfse>";
  EXPECT_ANY_THROW(r->LerXml());
  EXPECT_EQ(r->Document().Root(), nullptr);
  r->Arquivo = "";
  EXPECT_ANY_THROW(r->LerXml());
  EXPECT_EQ(r->Document().Root(), nullptr);
}

// The base reader names its class as the source writes it.
TEST_F(LerXml, BaseLerXmlIsNotImplementedNamingTheClass) {
  EXPECT_EQ(testsupport::MessageOf<EVexaDFeException>([&] { Reader()->LerXml(); }),
            "TNFSeRClass.LerXml, não implementado");
}

TEST_F(LerXml, DocumentKindByElementName) {
  auto r = Reader();
  EXPECT_TRUE(r->TipodeXMLLeitura("<CompNfse><Nfse><InfNfse Id=\"1\"><Numero>1</Numero></InfNfse></Nfse></CompNfse>"));
  // A prefix and a self-closing element still count as an invoice.
  EXPECT_TRUE(r->TipodeXMLLeitura("<ns2:Nfse><ns2:InfNfse/></ns2:Nfse>"));
  // Markup inside CDATA counts too, and letter case does not matter: infNFSe matches.
  EXPECT_TRUE(r->TipodeXMLLeitura("<a><![CDATA[<nfse:infNFSe>x</nfse:infNFSe>]]></a>"));
  EXPECT_FALSE(r->TipodeXMLLeitura("<Rps><InfRps><Numero>1</Numero></InfRps></Rps>"));
  // The name inside text, an attribute or a comment is no element.
  EXPECT_FALSE(r->TipodeXMLLeitura("<Rps><Obs>veja /InfNfse&gt; e </Obs><!-- <InfNfse> --></Rps>"));
  // The whole element name must match; a longer name that starts with InfNfse does not.
  EXPECT_FALSE(r->TipodeXMLLeitura("<Rps><InfNfseX/></Rps>"));
}

// Well-formed XML is read as it is; a whole escaped document is decoded one level by the
// parser; only references XML does not know are mended. Never a second decoding.
TEST_F(LerXml, XmlTextNormalisation) {
  auto r = Reader();
  struct Caso {
    const char* nome;
    std::string texto, esperado;
  };
  const std::string nfse = "<CompNfse xmlns=\"urn:a\"><D>pedidos &lt; 10 &amp; &quot;x&quot; &gt; &#13;\xC3\xA9</D></CompNfse>";
  // The escaped case shows why one level is the limit: "&amp;lt; 10" becomes "&lt; 10", while a
  // second decoding would put a bare "<" in the text and break the document. In the mended case
  // the lone "&" becomes "&amp;" and "&ccedil;" becomes the UTF-8 letter, while the references XML
  // knows stay. Text that cannot be parsed comes back unchanged.
  const std::vector<Caso> casos = {
      {"well-formed", nfse, nfse},
      {"escaped document",
       "&lt;CompNfse xmlns=&quot;urn:a&quot;&gt;&lt;D&gt;pedidos &amp;lt; 10 &amp;amp; &amp;quot;x&amp;quot; &amp;gt; "
       "&amp;#13;\xC3\xA9&lt;/D&gt;&lt;/CompNfse&gt;",
       nfse},
      {"escaped document behind a declaration",
       "<?xml version=\"1.0\"?>&lt;a&gt;1 &amp;lt; 2&lt;/a&gt;", "<a>1 &lt; 2</a>"},
      {"unknown references mended", "<a>A &amp; B & C &lt;x&gt; Servi&ccedil;o</a>",
       "<a>A &amp; B &amp; C &lt;x&gt; Servi\xC3\xA7o</a>"},
      {"not XML at all", "<a><b></a>", "<a><b></a>"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    EXPECT_EQ(r->NormatizarXml(k.texto), k.esperado);
  }
}

TEST_F(LerXml, Normalisers) {
  struct Caso {
    std::string codigo, esperado;
  };
  // One or two digits are a group and get subitem 01: "7" gives "07.01". Three digits are padded
  // to four before the point goes in: "105" gives "01.05". An empty code gives "00.01", and six
  // digits pass through.
  const Caso itens[] = {{"7", "07.01"}, {"14", "14.01"}, {"1401", "14.01"}, {"14.01", "14.01"},
                        {"105", "01.05"}, {"", "00.01"},  {"140101", "140101"}};
  for (const auto& c : itens) EXPECT_EQ(TNFSeRClass::NormatizarItemListaServico(c.codigo), c.esperado) << c.codigo;
  EXPECT_EQ(TNFSeRClass::NormatizarCodigoMunicipio("3550308"), "3550308");
  // The two state digits stay in front and zeros fill the code to seven digits: 35 + 00 + 123.
  EXPECT_EQ(TNFSeRClass::NormatizarCodigoMunicipio("35123"), "3500123");
  // A fraction becomes a percentage, 0.05 giving 5, while 2 is taken as a percentage already.
  EXPECT_DOUBLE_EQ(TNFSeRClass::NormatizarAliquota(0.05), 5);
  EXPECT_DOUBLE_EQ(TNFSeRClass::NormatizarAliquota(2), 2);
}

TEST_F(LerXml, ListExtraction) {
  EXPECT_EQ(TNFSeRClass::ExtrairLista(""), "");
  // The extract runs to the bracket that balances the first one, not to the first closing bracket.
  EXPECT_EQ(TNFSeRClass::ExtrairLista("antes [1,[2]] depois"), "[1,[2]]");
  EXPECT_EQ(TNFSeRClass::ExtrairLista("x {a{b}c} y"), "{a{b}c}");
  EXPECT_EQ(TNFSeRClass::ExtrairLista("sem lista"), "sem lista");
  // Two brackets open and one closes, so no list is found and the text returns whole.
  EXPECT_EQ(TNFSeRClass::ExtrairLista("aberta [1,[2]"), "aberta [1,[2]");
}

TEST_F(LerXml, PlainDescriptionAddsNoItem) {
  auto r = Reader();
  // Set to true beforehand, so the false below proves that the call itself clears it.
  p->GetConfigGeral().DetalharServico = true;
  r->VerificarSeConteudoEhLista("Consultoria em informática");
  EXPECT_FALSE(p->GetConfigGeral().DetalharServico);
  EXPECT_EQ(nfse.Servico.ItemServico.Count(), 0);
}

// What the writer merges, the reader gives back as items.
TEST_F(LerXml, JsonListOfTheWriterRoundTrips) {
  TNFSe origem;
  for (int i = 0; i < 2; ++i) {
    auto* it = origem.Servico.ItemServico.New();
    // Quotes, braces and brackets inside the descriptions must survive both the JSON escaping and
    // the search for the end of the list.
    it->Descricao = i == 0 ? "Serviço \"especial\" {x}" : "Outro [y]";
    it->ItemListaServico = i == 0 ? "1.05" : "14.01";
    it->Quantidade = 2 + i;
    it->ValorUnitario = 10.25;
    it->ValorTotal = it->Quantidade * it->ValorUnitario;
    it->BaseCalculo = it->ValorTotal;
    it->Aliquota = 5;
  }
  auto w = TNFSeWClass::Criar<TNFSeWClass>(p);
  w->NFSe = &origem;
  w->FormatoDiscriminacao = fdJson;
  w->ConsolidarVariosItensServicosEmUmSo();

  auto r = Reader();
  // Text in front of the list must not stop it from being found.
  r->VerificarSeConteudoEhLista("Itens: " + origem.Servico.Discriminacao);
  EXPECT_TRUE(p->GetConfigGeral().DetalharServico);
  ASSERT_EQ(nfse.Servico.ItemServico.Count(), 2);
  const auto& a = *nfse.Servico.ItemServico.Items(0);
  EXPECT_EQ(a.Descricao, "Serviço \"especial\" {x}");
  EXPECT_EQ(a.ItemListaServico, "01.05");
  EXPECT_DOUBLE_EQ(a.ValorTotal, 20.5);
  EXPECT_DOUBLE_EQ(a.BaseCalculo, 20.5);
  // Not set on the source items; the reader fills it with 20.5, the value of both the total and
  // the base here.
  EXPECT_DOUBLE_EQ(a.ValorBCINSS, 20.5);
  EXPECT_DOUBLE_EQ(a.ValorISS, 20.5 * 5 / 100);
  const auto& b = *nfse.Servico.ItemServico.Items(1);
  EXPECT_EQ(b.Descricao, "Outro [y]");
  EXPECT_EQ(b.ItemListaServico, "14.01");
  // A search limited to position 0 makes this a starts-with check.
  EXPECT_EQ(b.xItemListaServico.rfind("Lubrificacao, limpeza", 0), 0u);  // from the service list
  EXPECT_DOUBLE_EQ(b.ValorTotal, 3 * 10.25);
}

TEST_F(LerXml, JsonListFromOthersAndInvalidJson) {
  nfse.Servico.ItemListaServico = "7";
  auto r = Reader();
  // In a raw string the escapes reach the JSON parser undecoded, so the parser is what turns them
  // into the letter and the line break.
  r->VerificarSeConteudoEhLista(R"([{"Descricao":"A\u00e9\n","ValorUnitario":1.5,"Quantidade":2,"ValorISS":9}])");
  ASSERT_EQ(nfse.Servico.ItemServico.Count(), 1);
  const auto& a = *nfse.Servico.ItemServico.Items(0);
  EXPECT_EQ(a.Descricao, "Aé\n");
  EXPECT_EQ(a.ItemListaServico, "07.01");  // from the invoice's own code
  // The stated tax is kept, not recalculated from the total of 3 and a rate.
  EXPECT_DOUBLE_EQ(a.ValorISS, 9);
  EXPECT_ANY_THROW(r->LerListaJson(R"([{"Descricao": oops}])"));
}

TEST_F(LerXml, TabulatedListOfTheWriter) {
  TNFSe origem;
  for (int i = 0; i < 2; ++i) {
    auto* it = origem.Servico.ItemServico.New();
    it->Descricao = i == 0 ? "Primeiro" : "Segundo";
    it->ItemListaServico = "14.01";
    it->Quantidade = 1;
    it->ValorUnitario = 100;
    // Differs from quantity times unit price, 100, so the checks show that the stated total is
    // read back, not computed.
    it->ValorTotal = 90.5 + i;
    // A zero base is replaced on reading by the item's total, so the second item's tax is 91.5 * 2
    // / 100 = 1.83.
    it->BaseCalculo = 0;
    it->Aliquota = 2;
  }
  auto w = TNFSeWClass::Criar<TNFSeWClass>(p);
  w->NFSe = &origem;
  w->FormatoDiscriminacao = fdTabulado;
  w->ConsolidarVariosItensServicosEmUmSo();

  auto r = Reader();
  r->VerificarSeConteudoEhLista(origem.Servico.Discriminacao);
  ASSERT_EQ(nfse.Servico.ItemServico.Count(), 2);
  EXPECT_EQ(nfse.Servico.ItemServico.Items(0)->Descricao, "Primeiro");
  EXPECT_DOUBLE_EQ(nfse.Servico.ItemServico.Items(0)->ValorTotal, 90.5);
  EXPECT_DOUBLE_EQ(nfse.Servico.ItemServico.Items(1)->ValorTotal, 91.5);
  EXPECT_DOUBLE_EQ(nfse.Servico.ItemServico.Items(1)->BaseCalculo, 91.5);
  EXPECT_DOUBLE_EQ(nfse.Servico.ItemServico.Items(1)->ValorISS, 91.5 * 2 / 100);
}

TEST_F(LerXml, TabulatedGroupWithEmptyDescriptionEndsTheList) {
  auto r = Reader();
  // The first group states no total, so it becomes 2 * 3.5 = 7. The group with the empty
  // description stops the reading, and C is never added.
  r->LerListaTabulada("{[[Descricao=A][ItemServico=1401][Quantidade=2][ValorUnitario=3.5]]"
                      "[[Descricao=][ItemServico=1401]][[Descricao=C]]}");
  ASSERT_EQ(nfse.Servico.ItemServico.Count(), 1);
  EXPECT_DOUBLE_EQ(nfse.Servico.ItemServico.Items(0)->ValorTotal, 7);
}

TEST_F(LerXml, LinkFromOtherInformationOrTemplate) {
  auto r = Reader();
  // A link already present wins over the one in the other information, hence the clearing before
  // each later call.
  nfse.Link = "http://ja.existe";
  nfse.OutrasInformacoes = "veja HTTPS://Prefeitura.gov.br/Nota?x=1 obrigado";
  r->LerCampoLink();
  EXPECT_EQ(nfse.Link, "http://ja.existe");
  nfse.Link.clear();
  r->LerCampoLink();
  // The scheme is recognised in capitals, the address ends at the blank, and its letter case is
  // preserved.
  EXPECT_EQ(nfse.Link, "HTTPS://Prefeitura.gov.br/Nota?x=1");

  nfse.Link.clear();
  nfse.OutrasInformacoes = "sem endereço";
  nfse.Numero = "123";
  p->GetConfigWebServices().Producao().LinkURL = "https://nota.example/%NumeroNFSe%";
  // The blanks around the template must not reach the link; the environment set before each call
  // picks which template is filled with the invoice number.
  p->GetConfigWebServices().Homologacao().LinkURL = " https://teste.example/%NumeroNFSe% ";
  p->GetConfigGeral().Ambiente = taProducao;
  r->LerCampoLink();
  EXPECT_EQ(nfse.Link, "https://nota.example/123");
  nfse.Link.clear();
  p->GetConfigGeral().Ambiente = taHomologacao;
  r->LerCampoLink();
  EXPECT_EQ(nfse.Link, "https://teste.example/123");
}

TEST_F(LerXml, IniDispatchAndBaseLerXml) {
  auto r = TNFSeRClass::Criar<TLeitorIni>(p);
  r->NFSe = &nfse;
  r->Arquivo = "[IdentificacaoNFSe]\nTipoXML=NFSE\n";
  EXPECT_TRUE(r->LerIni());
  EXPECT_EQ(r->lido, "nfse");
  // The value is compared with its letter case: "rps" runs the NFS-e form, and "RPS" is needed for
  // the other.
  r->Arquivo = "[IdentificacaoNFSe]\nTipoXML=rps\n";
  EXPECT_TRUE(r->LerIni());
  EXPECT_EQ(r->lido, "nfse");
  r->Arquivo = "[IdentificacaoNFSe]\nTipoXML=RPS\n";
  r->LerIni();
  EXPECT_EQ(r->lido, "rps");
  EXPECT_THROW(Reader()->LerXml(), EVexaDFeException);
}

TEST_F(LerXml, ConfigurationFromTheProvider) {
  p->GetConfigGeral().QuebradeLinha = "|";
  EXPECT_EQ(Reader()->QuebraDeLinha(), "|");
  EXPECT_TRUE(p->GetConfigGeral().ImprimirLocalPrestServ);
  p->GetConfigGeral().Params().SetAsString("NaoImprimirLocalPrestServ:");
  // The reader is discarded; making it is what applies the provider's parameter to the
  // configuration.
  Reader();
  EXPECT_FALSE(p->GetConfigGeral().ImprimirLocalPrestServ);
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
