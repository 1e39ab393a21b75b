/*
 * Sends notes through a small but complete family, a writer, a reader and the provider that
 * creates them, to show what TNotaFiscal and the provider add around the family's own classes.
 * Registration at static initialisation ties the family to proBauhaus, and SetUp selects it. From
 * there GerarXML on a note ends in the family's GerarXml, and LerXML in its LerXml.
 */
#include <gtest/gtest.h>

#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConversao.Servicos.hpp"
#include "VexaNFSeXGravarXml.hpp"
#include "VexaNFSeXLerXml.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

class TNFSeW_Teste : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;
  bool Texto = false;
  bool GerarXml() override {
    if (Texto) {
      // The text layout leaves the XML document alone and hands over lines; the caller ends each
      // with CR LF, the last included.
      ConteudoTxtLinhas = {"RPS|" + NFSe->IdentificacaoRps.Numero, "FIM"};
      return true;
    }
    auto root = CreateElement("Rps");
    root->AppendChild(AddNode(tcStr, "#1", "Numero", 1, 15, 1, NFSe->IdentificacaoRps.Numero, "Número"));
    root->AppendChild(AddNode(tcStr, "#2", "Serie", 1, 5, 1, NFSe->IdentificacaoRps.Serie, "Série"));
    root->AppendChild(AddNode(tcStr, "#3", "Usuario", 0, 20, 0, Usuario, ""));
    Document().SetRootElement(std::move(root));
    return true;
  }
};

class TNFSeR_Teste : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;
  bool LerXml() override {
    // The kind is determined from the text as it arrived, before normalisation rewrites Arquivo.
    tpXML = TipodeXMLLeitura(Arquivo) ? txmlNFSe : txmlRPS;
    Arquivo = NormatizarXml(Arquivo);
    NFSe->Numero = SepararDados(Arquivo, "Numero");
    NFSe->Tomador.IdentificacaoTomador.CpfCnpj = SepararDados(Arquivo, "CpfTomador");
    return true;
  }
};

class TProvedorDocumentos : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;
  bool Texto = false;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe&) override {
    // shared_from_this needs a provider already owned by a shared_ptr, so this class has to be
    // created through a factory such as Criar, not on the stack.
    auto w = TNFSeWClass::Criar<TNFSeW_Teste>(shared_from_this());
    w->Texto = Texto;
    return w;
  }
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe&) override {
    return TNFSeRClass::Criar<TNFSeR_Teste>(shared_from_this());
  }
  std::string GerarIni(TNFSe&) override { return {}; }
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo) override { return nullptr; }
};
// Exists for its constructor's effect; without this object, selecting proBauhaus would not lead to
// this class.
const TVexaNFSeXProviderManager::TRegistro<TProvedorDocumentos> RegDocumentos(proBauhaus);

class ProviderDocumentos : public ::testing::Test {
protected:
  void SetUp() override {
    c.SetProvedor(proBauhaus, ve100);
    // A borrowed pointer: it stays good while the component keeps this provider, so a test must
    // not change the selection and go on using it.
    p = dynamic_cast<TProvedorDocumentos*>(c.Provider().get());
    ASSERT_NE(p, nullptr);
  }
  TVexaNFSeX c;
  TProvedorDocumentos* p = nullptr;
};

TEST_F(ProviderDocumentos, RpsThroughTheFamilyWriter) {
  c.Configuracoes().Geral().Emitente().WSUser = "usuario<1>";
  TNotaFiscal* n = c.NotasFiscais().New();
  n->NFSe().IdentificacaoRps.Numero = "5";
  const std::string xml = n->GerarXML();
  // The user name reaches the writer from the configuration and is escaped in the node. The
  // missing series still gives an empty element, and an alert besides.
  EXPECT_NE(xml.find("<Rps><Numero>5</Numero><Serie></Serie><Usuario>usuario&lt;1&gt;</Usuario></Rps>"), std::string::npos)
      << xml;
  EXPECT_NE(n->Alertas.find("Nenhum valor informado"), std::string::npos);
  EXPECT_NE(n->Alertas.find("Serie"), std::string::npos);

  // Takes effect on the same note, and the alerts of the first generation are gone after the
  // second.
  p->Texto = true;
  EXPECT_EQ(n->GerarXML(), "RPS|5\r\nFIM\r\n");
  EXPECT_EQ(n->Alertas, "");
}

TEST_F(ProviderDocumentos, DocumentsThroughTheFamilyReader) {
  TNotaFiscal* n = c.NotasFiscais().New();
  // The bare "&" is not valid XML; the stored copy holds it escaped.
  EXPECT_TRUE(n->LerXML("<CompNfse><Nfse><InfNfse><Numero>88</Numero><Obs>A & B</Obs></InfNfse></Nfse></CompNfse>"));
  EXPECT_EQ(n->NFSe().Numero, "88");
  EXPECT_EQ(n->NFSe().Tomador.RazaoSocial, "") << "a document without taker gets none";
  EXPECT_NE(n->XmlNfseArmazenado().find("A &amp; B"), std::string::npos);
  EXPECT_TRUE(n->XmlRps.empty());

  // A taker without name is named.
  TNotaFiscal* semNome = c.NotasFiscais().New();
  EXPECT_TRUE(semNome->LerXML("<CompNfse><Nfse><InfNfse><Numero>89</Numero><CpfTomador>11144477735</CpfTomador>"
                              "</InfNfse></Nfse></CompNfse>"));
  EXPECT_EQ(semNome->NFSe().Tomador.RazaoSocial, "Tomador Não Identificado");

  TNotaFiscal* rps = c.NotasFiscais().New();
  rps->NFSe().Tomador.RazaoSocial = "Cliente";
  // Reading an RPS fills XmlRps and leaves the taker's name set beforehand.
  rps->LerXML("<Rps><Numero>3</Numero></Rps>");
  EXPECT_EQ(rps->XmlRps, "<Rps><Numero>3</Numero></Rps>");
  EXPECT_EQ(rps->NFSe().Tomador.RazaoSocial, "Cliente");
}

TEST_F(ProviderDocumentos, BaseHasNoWriterOrReader) {
  TNFSe nota;
  // The qualified names bypass the family's overrides and run the base versions.
  EXPECT_THROW(p->TVexaNFSeXProvider::CriarGeradorXml(nota), EVexaNFSeException);
  EXPECT_THROW(p->TVexaNFSeXProvider::CriarLeitorXml(nota), EVexaNFSeException);
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
