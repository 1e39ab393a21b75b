#include <gtest/gtest.h>

#include <sstream>

#include "TestSupport.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConversao.Servicos.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXLerXml.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXProviderTestSupport.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {
using namespace testsupport;

// Writes "<Rps><Numero>n</Numero></Rps>"; reads the number of an RPS or an NFS-e
// ("<CompNfse>...<InfNfse><Numero>n</Numero>..."); a text holding "FALHA" raises, one
// holding "RECUSA" is not read (false). The
// invoices of a whole document are those the reader base knows (Rps, CompNfse, ...).
class TProvedorLista : public teste::TProvedorTeste {
public:
  using teste::TProvedorTeste::TProvedorTeste;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe&) override {
    return TNFSeRClass::Criar<TNFSeRClass>(shared_from_this());
  }
  bool GerarXml(TNFSe& n, std::string& xml, std::string& alertas) override {
    xml = "<Rps><Numero>" + n.IdentificacaoRps.Numero + "</Numero></Rps>";
    alertas = "alerta";
    return true;
  }
  // "<Quebrado>" is read halfway: its number, then the reader raises.
  bool LerXML(const std::string& xml, TNFSe& n, TtpXML& tipo, std::string& tratado) override {
    if (xml.find("FALHA") != std::string::npos) throw EVexaNFSeException("leitura falhou");
    if (xml.find("RECUSA") != std::string::npos) return false;
    tratado = xml;
    if (xml.find("<Quebrado>") != std::string::npos) {
      n.IdentificacaoRps.Numero = SepararDados(xml, "Numero");
      throw EVexaNFSeException("leitura interrompida");
    }
    if (xml.find("<InfNfse>") != std::string::npos) {
      tipo = txmlNFSe;
      n.Numero = SepararDados(xml, "Numero");
    } else {
      tipo = txmlRPS;
      n.IdentificacaoRps.Numero = SepararDados(xml, "Numero");
    }
    return true;
  }
  // An element handed alone (its text not made) is read from its text as received.
  bool LerXMLDoNo(const std::string& xml, const TVexaXmlNode& no, TNFSe& n, TtpXML& tipo,
                  std::string& tratado) override {
    return LerXML(xml.empty() ? DocumentoRecebido(no) : xml, n, tipo, tratado);
  }
  std::string GerarIni(TNFSe& n) override { return "[IdentificacaoRps]\nNumero=" + n.IdentificacaoRps.Numero; }
};
const TVexaNFSeXProviderManager::TRegistro<TProvedorLista> RegLista(proAspec);

class NotasFiscais : public ::testing::Test {
protected:
  TVexaNFSeX c;
  TNotasFiscais& l = c.NotasFiscais();
  void ComProvedor() { c.SetProvedor(proAspec, ve100); }
  TNotaFiscal* Rps(const std::string& num, const std::string& serie = "1", const std::string& cnpj = "") {
    TNotaFiscal* n = l.New();
    n->NFSe().IdentificacaoRps.Numero = num;
    n->NFSe().IdentificacaoRps.Serie = serie;
    n->NFSe().Prestador.IdentificacaoPrestador.CpfCnpj = cnpj;
    return n;
  }
  std::vector<std::string> Ordem() const {
    std::vector<std::string> r;
    for (int i = 0; i < l.Count(); ++i) r.push_back(l.Items(i)->NFSe().IdentificacaoRps.Numero);
    return r;
  }
};

TEST_F(NotasFiscais, OwnerMustBeTheNFSeComponent) {
  TVexaDFe outro;
  EXPECT_THROW(TNotasFiscais{&outro}, EVexaNFSeException);
  EXPECT_THROW(TNotaFiscal{&outro}, EVexaNFSeException);
  EXPECT_EQ(l.GetNamePath(), "NotaFiscal");
}

TEST_F(NotasFiscais, WithoutProviderGenerationRaises) {
  TNotaFiscal* n = Rps("1");
  try {
    n->GerarXML();
    FAIL();
  } catch (const EVexaNFSeException& e) {
    EXPECT_STREQ(e.what(), "Nenhum provedor selecionado");
  }
  EXPECT_TRUE(n->XmlRps.empty());
}

TEST_F(NotasFiscais, GenerateAndIni) {
  ComProvedor();
  EXPECT_EQ(l.GerarIni(), "");
  Rps("7");
  Rps("8");
  Rps("9");
  l.GerarNFSe();
  EXPECT_EQ(l.Items(1)->XmlRps, "<Rps><Numero>8</Numero></Rps>");
  EXPECT_EQ(l.Items(1)->Alertas, "alerta");
  EXPECT_EQ(l.GerarIni(), "[IdentificacaoRps]\nNumero=7");
}

// The searches find entries through an index: the list keeps the order in which the
// entries were loaded.
TEST_F(NotasFiscais, SearchesKeepTheOrderOfLoading) {
  EXPECT_EQ(l.FindByRps("1"), nullptr);
  Rps("30");
  Rps("x");
  Rps("012");
  Rps("5");
  TNotaFiscal* n12 = l.FindByRps("12");
  ASSERT_NE(n12, nullptr);
  EXPECT_EQ(n12->NFSe().IdentificacaoRps.Numero, "012");
  EXPECT_EQ(Ordem(), (std::vector<std::string>{"30", "x", "012", "5"}));
  EXPECT_EQ(l.FindByRps("abc"), l.Items(1));  // a number that is not one counts as 0
  EXPECT_EQ(l.FindByRps("6"), nullptr);

  l.Items(0)->NFSe().Numero = "900";
  l.Items(1)->NFSe().Numero = "100";
  l.Items(2)->NFSe().Numero = "500";
  l.Items(3)->NFSe().Numero = "200";
  EXPECT_EQ(l.FindByNFSe("500")->NFSe().IdentificacaoRps.Numero, "012");
  EXPECT_EQ(Ordem(), (std::vector<std::string>{"30", "x", "012", "5"}));
  for (const char* r : {"5", "30", "12", "0"}) EXPECT_NE(l.FindByRps(r), nullptr) << r;
  EXPECT_EQ(Ordem(), (std::vector<std::string>{"30", "x", "012", "5"}));
  EXPECT_FALSE(l.IsSorted());
}

// The index follows the list: entries changed after a search, equal keys (the first in
// the list's order wins), insertion, removal, extraction, a caller's sort, and many
// entries read one after the other as an answer is read.
TEST_F(NotasFiscais, IndexFollowsEveryChangeOfTheList) {
  TNotaFiscal* a = Rps("10");
  TNotaFiscal* b = Rps("20");
  EXPECT_EQ(l.FindByRps("10"), a);
  a->NFSe().IdentificacaoRps.Numero = "11";  // changed after the search
  EXPECT_EQ(l.FindByRps("10"), nullptr);
  EXPECT_EQ(l.FindByRps("11"), a);
  b->NFSe().IdentificacaoRps.Numero = "11";
  EXPECT_EQ(l.FindByRps("11"), a);  // the first of the equal ones
  EXPECT_EQ(l.FindByCnpjCpfSerieRps("", "1", "11"), a);

  TNotaFiscal* c0 = new TNotaFiscal(&c);
  c0->NFSe().IdentificacaoRps.Numero = "11";
  l.Insert(0, c0);
  EXPECT_EQ(l.FindByRps("11"), c0);
  l.Delete(0);
  EXPECT_EQ(l.FindByRps("11"), a);
  std::unique_ptr<TNotaFiscal> fora(l.Extract(0));
  EXPECT_EQ(l.FindByRps("11"), b);
  fora->NFSe().IdentificacaoRps.Numero = "99";  // no longer in the list
  EXPECT_EQ(l.FindByRps("99"), nullptr);

  Rps("3");
  l.Sort(CompRpsPorNumero);
  EXPECT_EQ(Ordem(), (std::vector<std::string>{"3", "11"}));
  EXPECT_EQ(l.FindByRps("11"), l.Items(1));
  l.Clear();
  EXPECT_EQ(l.FindByRps("11"), nullptr);

  // As an answer is read: a search, then a new entry filled, for each NFS-e.
  for (int i = 1; i <= 2000; ++i) {
    ASSERT_EQ(l.FindByNFSe(std::to_string(i)), nullptr);
    TNotaFiscal* n = l.New();
    n->NFSe().Numero = std::to_string(i);
    n->NFSe().IdentificacaoRps.Numero = std::to_string(3000 - i);
  }
  EXPECT_EQ(l.FindByNFSe("1500")->NFSe().IdentificacaoRps.Numero, "1500");
  EXPECT_EQ(l.FindByRps("2999"), l.Items(0));
  EXPECT_EQ(l.Count(), 2000);
}

// RPS numbers of up to 15 digits (what the layouts allow) are numbers: found, sorted
// and told apart beyond 2,147,483,647, not taken for 0 (the key of "not a number").
TEST_F(NotasFiscais, RpsNumbersOfFifteenDigitsAreFoundAndSorted) {
  TNotaFiscal* zero = Rps("abc");
  TNotaFiscal* grande = Rps("123456789012345");
  TNotaFiscal* limite = Rps("2147483648");
  TNotaFiscal* pequeno = Rps("2147483647");
  EXPECT_EQ(l.FindByRps("0123456789012345"), grande);
  EXPECT_EQ(l.FindByRps("2147483648"), limite);
  EXPECT_EQ(l.FindByRps("0"), zero);
  EXPECT_EQ(l.FindByRps("123456789012346"), nullptr);
  l.Sort(CompRpsPorNumero);
  EXPECT_EQ(Ordem(), (std::vector<std::string>{"abc", "2147483647", "2147483648", "123456789012345"}));
  EXPECT_EQ(l.FindByRps("2147483647"), pequeno);
}

TEST_F(NotasFiscais, SearchByCnpjSeriesAndNumber) {
  Rps("10", "A", "12345678000195");
  Rps("10", "00001", "12345678000195");
  EXPECT_EQ(l.FindByCnpjCpfSerieRps("12345678000195", "1", "10")->NFSe().IdentificacaoRps.Serie, "00001");
  EXPECT_EQ(l.FindByCnpjCpfSerieRps("12345678000195", "A", "010")->NFSe().IdentificacaoRps.Serie, "A");
  EXPECT_EQ(l.FindByCnpjCpfSerieRps("12345678000195", "B", "10"), nullptr);
}

TEST_F(NotasFiscais, BatchDocumentIsSplitIntoItsInvoices) {
  ComProvedor();
  const std::string lote =
      "<?xml version=\"1.0\"?><ns2:ConsultarLoteRpsResposta xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
      "<ns2:ListaNfse>\n<ns2:CompNfse><ns2:Nfse><ns2:InfNfse><ns2:Numero>101</ns2:Numero></ns2:InfNfse></ns2:Nfse>"
      "</ns2:CompNfse>\n  <ns2:CompNfse><ns2:Nfse><ns2:InfNfse><ns2:Numero>102</ns2:Numero></ns2:InfNfse>"
      "</ns2:Nfse></ns2:CompNfse></ns2:ListaNfse></ns2:ConsultarLoteRpsResposta>";
  EXPECT_TRUE(l.LoadFromLoteNfse(lote));
  ASSERT_EQ(l.Count(), 2);
  EXPECT_EQ(l.Items(0)->NFSe().Numero, "101");
  EXPECT_EQ(l.Items(1)->NFSe().Numero, "102");
  EXPECT_EQ(l.Items(0)->XmlNfseArmazenado().rfind("<CompNfse>", 0), 0u);
  EXPECT_EQ(l.Items(1)->XmlNfseArmazenado().rfind("<CompNfse>", 0), 0u);
  EXPECT_EQ(l.Items(1)->NomeArq, c.GetNumID(&l.Items(1)->NFSe()) + "-nfse.xml");

  EXPECT_FALSE(l.LoadFromLoteNfse("<Resposta><Erro>sem notas</Erro></Resposta>"));
  EXPECT_EQ(l.Count(), 2);

  // Many pieces, blanks between them; an end tag earlier in the table order wins over
  // one that stands before it in the text.
  std::string grande = "<Lista>";
  for (int i = 1; i <= 500; ++i)
    grande += "\r\n <CompNfse><Nfse><InfNfse><Numero>" + std::to_string(i) + "</Numero></InfNfse></Nfse></CompNfse>";
  grande += "</Lista>";
  l.Clear();
  EXPECT_TRUE(l.LoadFromLoteNfse(grande));
  ASSERT_EQ(l.Count(), 500);
  EXPECT_EQ(l.Items(499)->NFSe().Numero, "500");
  EXPECT_EQ(l.Items(250)->XmlNfseArmazenado(),
            "<CompNfse><Nfse><InfNfse><Numero>251</Numero></InfNfse></Nfse></CompNfse>");
  l.Clear();
  EXPECT_TRUE(l.LoadFromLoteNfse("<NFS-e><InfNfse><Numero>7</Numero></InfNfse></NFS-e>"
                                 "<CompNfse><InfNfse><Numero>8</Numero></InfNfse></CompNfse>"));
  ASSERT_EQ(l.Count(), 1);
  EXPECT_EQ(l.Items(0)->NFSe().Numero, "8");
}

// A whole request or lot is one invoice per RPS; an answer one per NFS-e; a document
// without any invoice the reader knows adds nothing, says why and names its root.
TEST_F(NotasFiscais, LoadFromStringReadsEachInvoiceOfTheDocument) {
  ComProvedor();
  struct Caso {
    const char* nome;
    std::string xml;
    std::vector<std::string> rps, nfse;
  };
  const std::vector<Caso> casos = {
      {"one RPS", "<Rps><Numero>1</Numero></Rps>", {"1"}, {""}},
      {"a lot of two",
       "<?xml version=\"1.0\"?><EnviarLoteRpsEnvio xmlns=\"urn:x\"><LoteRps><NumeroLote>9</NumeroLote><ListaRps>"
       "<Rps><Numero>1</Numero></Rps><Rps><Numero>2</Numero></Rps></ListaRps></LoteRps></EnviarLoteRpsEnvio>",
       {"1", "2"}, {"", ""}},
      {"a request with a prefix", "<p:GerarNfseEnvio xmlns:p=\"urn:x\"><p:Rps><Numero>3</Numero></p:Rps></p:GerarNfseEnvio>",
       {"3"}, {""}},
      {"an answer's list",
       "<ConsultarLoteRpsResposta><ListaNfse><CompNfse><Nfse><InfNfse><Numero>7</Numero></InfNfse></Nfse></CompNfse>"
       "<CompNfse><Nfse><InfNfse><Numero>8</Numero></InfNfse></Nfse></CompNfse></ListaNfse></ConsultarLoteRpsResposta>",
       {"", ""}, {"7", "8"}},
      {"not XML: the reader takes the whole text", "{\"Numero\":5}", {""}, {""}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    l.Clear();
    EXPECT_TRUE(l.LoadFromString(k.xml));
    EXPECT_EQ(l.ErroCarga, "");
    std::vector<std::string> rps, nfse;
    for (int i = 0; i < l.Count(); ++i) {
      rps.push_back(l.Items(i)->NFSe().IdentificacaoRps.Numero);
      nfse.push_back(l.Items(i)->NFSe().Numero);
    }
    EXPECT_EQ(rps, k.rps);
    EXPECT_EQ(nfse, k.nfse);
  }
  // Each RPS keeps its own text.
  l.Clear();
  ASSERT_TRUE(l.LoadFromString("<Lote><Rps><Numero>1</Numero></Rps><Rps><Numero>2</Numero></Rps></Lote>"));
  ASSERT_EQ(l.Count(), 2);
  EXPECT_EQ(l.Items(1)->XmlRps, "<Rps><Numero>2</Numero></Rps>");

  // Unknown documents: nothing added, false, the root named.
  for (const char* xml : {"<ReqEnvioDesconhecido><Lote><X/></Lote></ReqEnvioDesconhecido>",
                          "<ConsultarNfseRpsResposta><ListaMensagemRetorno/></ConsultarNfseRpsResposta>"}) {
    SCOPED_TRACE(xml);
    l.Clear();
    Rps("99");
    EXPECT_FALSE(l.LoadFromString(xml));
    EXPECT_EQ(l.Count(), 1);
    const std::string raiz = std::string(xml).substr(1, std::string(xml).find('>') - 1);
    EXPECT_NE(l.ErroCarga.find("<" + raiz + ">"), std::string::npos) << l.ErroCarga;
  }
  // An invoice the reader does not read is not kept.
  l.Clear();
  EXPECT_FALSE(l.LoadFromString("{\"Numero\":\"RECUSA\"}"));
  EXPECT_FALSE(l.LoadFromString("<Rps><Numero>RECUSA</Numero></Rps>"));
  EXPECT_EQ(l.Count(), 0);
  EXPECT_NE(l.ErroCarga, "");
  // The next load clears the reason of the last refusal.
  EXPECT_TRUE(l.LoadFromString("<Rps><Numero>4</Numero></Rps>"));
  EXPECT_EQ(l.ErroCarga, "");
  // A reading that fails takes out the entries of the call, and the error passes.
  l.Clear();
  Rps("99");
  EXPECT_THROW(l.LoadFromString("<Lote><Rps><Numero>1</Numero></Rps><Rps><Numero>FALHA</Numero></Rps></Lote>"),
               EVexaNFSeException);
  EXPECT_EQ(l.Count(), 1);
}

TEST_F(NotasFiscais, LoadFromFileNamesTheEntries) {
  ComProvedor();
  TempDir d;
  const std::string rps = d.str() + "/12-rps.xml";
  WriteFile(rps, "<Rps><Numero>12</Numero></Rps>");
  EXPECT_TRUE(l.LoadFromFile(rps));
  EXPECT_EQ(l.Items(0)->NomeArqRps, rps);
  EXPECT_EQ(l.Items(0)->NFSe().IdentificacaoRps.Numero, "12");
  std::istringstream s("<Rps><Numero>13</Numero></Rps>");
  EXPECT_TRUE(l.LoadFromStream(s, true));
  EXPECT_EQ(l.Items(1)->XmlRps, "<Rps><Numero>13</Numero></Rps>");
}

// A document whose reading raised leaves no invoice read halfway in the list, from a
// text as from an element of a parsed answer.
TEST_F(NotasFiscais, AFailedReadLeavesNoEntry) {
  ComProvedor();
  Rps("1");
  const std::string quebrado = "<Quebrado><Numero>5</Numero></Quebrado>";
  EXPECT_THROW(l.CarregarNota(quebrado), EVexaNFSeException);
  TVexaXmlDocument doc;
  doc.LoadFromXml(quebrado);
  EXPECT_THROW(l.CarregarNota(*doc.Root()), EVexaNFSeException);
  EXPECT_EQ(Ordem(), std::vector<std::string>{"1"});
  EXPECT_EQ(l.FindByRps("5"), nullptr);
  // One that reads is added as before.
  TVexaXmlDocument bom;
  bom.LoadFromXml("<Rps><Numero>6</Numero></Rps>");
  EXPECT_EQ(l.CarregarNota(*bom.Root()).NFSe().IdentificacaoRps.Numero, "6");
  EXPECT_EQ(Ordem(), (std::vector<std::string>{"1", "6"}));
}

TEST_F(NotasFiscais, NfseTextAndSaving) {
  ComProvedor();
  TNotaFiscal* n = Rps("15");
  EXPECT_EQ(n->GetXmlNfse(), "");
  n->SetXmlNfse("<CompNfse><InfNfse><Numero>77</Numero></InfNfse></CompNfse>");
  EXPECT_EQ(n->NFSe().Numero, "77");
  EXPECT_EQ(n->GetXmlNfse(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CompNfse><InfNfse><Numero>77</Numero></InfNfse></CompNfse>");

  TempDir d;
  EXPECT_TRUE(n->GravarXML("nota", d.str(), txmlNFSe));
  EXPECT_EQ(n->NomeArq, "nota.xml");
  EXPECT_NE(ReadFile(d.str() + "/nota.xml").find("<Numero>77</Numero>"), std::string::npos);
  EXPECT_TRUE(n->GravarXML("nota.txt", d.str(), txmlNFSe));
  EXPECT_EQ(n->NomeArq, "nota.txt");

  std::ostringstream out;
  EXPECT_TRUE(n->GravarStream(out));
  EXPECT_EQ(out.str(), "<CompNfse><InfNfse><Numero>77</Numero></InfNfse></CompNfse>");
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
