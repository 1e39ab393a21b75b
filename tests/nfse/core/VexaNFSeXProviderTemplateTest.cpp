// Shared steps of the operations: schema validation of the message and the
// re-tagging of an RPS for its lot.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderTestSupport.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"

namespace vexa {
namespace {

class PassosComuns : public ::testing::Test {
protected:
  void SetUp() override {
    p = TVexaNFSeXProvider::Criar<teste::TProvedorTeste>(&c);
    c.Configuracoes().Geral().MontarPathSchema = false;
    c.Configuracoes().Geral().SetSSLXmlSignLib(xsLibXml2);
    p->ConfigSchemas().Validar = false;
    c.Configuracoes().Arquivos().SetPathSchemas(dir.path().string());
    testsupport::WriteFile(dir.path() / "cons.xsd",
                           "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                           "<xs:element name=\"Consulta\"><xs:complexType><xs:sequence>"
                           "<xs:element name=\"Numero\" type=\"xs:integer\"/>"
                           "</xs:sequence></xs:complexType></xs:element></xs:schema>");
  }
  testsupport::TempDir dir;
  TVexaNFSeX c;
  std::shared_ptr<teste::TProvedorTeste> p;
};

TEST_F(PassosComuns, ValidarSchemaRecordsX001ForAMissingServiceOnlyWhenValidating) {
  p->ConfigSchemas().ConsultarLote = "***";
  TNFSeConsultaLoteRpsResponse r;
  r.ArquivoEnvio = "<x/>";
  p->ValidarSchema(r, tmConsultarLote);
  EXPECT_EQ(r.Erros().Count(), 0);

  p->ConfigSchemas().Validar = true;
  p->ValidarSchema(r, tmConsultarLote);
  ASSERT_EQ(r.Erros().Count(), 1);
  EXPECT_EQ(r.Erros().Items(0).Codigo, "X001");
  EXPECT_EQ(r.Erros().Items(0).Descricao, "Serviço não implementado pelo Provedor.");
}

TEST_F(PassosComuns, ValidarSchemaRecordsTheValidatorsMessagesAsX800) {
  p->ConfigSchemas().Validar = true;
  p->ConfigSchemas().ConsultarSituacao = "cons.xsd";
  TNFSeConsultaSituacaoResponse r;
  r.ArquivoEnvio = "<Consulta><Numero>12</Numero></Consulta>";
  p->ValidarSchema(r, tmConsultarSituacao);
  EXPECT_EQ(r.Erros().Count(), 0);

  r.ArquivoEnvio = "<Consulta><Numero>doze</Numero></Consulta>";
  p->ValidarSchema(r, tmConsultarSituacao);
  ASSERT_EQ(r.Erros().Count(), 1);
  EXPECT_EQ(r.Erros().Items(0).Codigo, "X800");
  EXPECT_EQ(r.Erros().Items(0).Descricao.rfind("Erro de Validação: ", 0), 0u);
  EXPECT_GT(r.Erros().Items(0).Descricao.size(), std::string("Erro de Validação: ").size());

  // The test send validates against the Teste schema, which does not exist here: an
  // X800 naming the file, nothing raised.
  p->ConfigSchemas().Teste = "nao-existe.xsd";
  TNFSeEmiteResponse e;
  e.ArquivoEnvio = "<Consulta><Numero>12</Numero></Consulta>";
  EXPECT_NO_THROW(p->ValidarSchema(e, tmTeste));
  ASSERT_EQ(e.Erros().Count(), 1);
  EXPECT_EQ(e.Erros().Items(0).Codigo, "X800");
  EXPECT_EQ(e.Erros().Items(0).Descricao.rfind("Erro de Validação: ", 0), 0u);
  EXPECT_NE(e.Erros().Items(0).Descricao.find((dir.path() / "nao-existe.xsd").string()), std::string::npos)
      << e.Erros().Items(0).Descricao;
}


TEST_F(PassosComuns, PrepararRpsParaLoteRetagsTheRootStartTag) {
  const std::string rps = "<Rps xmlns=\"http://x\" versao=\"2\"><InfRps Id=\"r1\"><N>1</N></InfRps></Rps>";
  EXPECT_EQ(p->PrepararRpsParaLote(rps), "<Rps><InfRps Id=\"r1\"><N>1</N></InfRps></Rps>");
  p->ConfigMsgDados().PrefixoTS = "tc";
  EXPECT_EQ(p->PrepararRpsParaLote(rps), "<tc:Rps><InfRps Id=\"r1\"><N>1</N></InfRps></Rps>");
  EXPECT_EQ(p->PrepararRpsParaLote("sem tag"), "<tc:Rps>sem tag");
}

}  // namespace
}  // namespace vexa
