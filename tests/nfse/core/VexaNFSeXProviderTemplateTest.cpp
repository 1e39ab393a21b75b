// Shared steps of the operations: schema validation of the message and the
// re-tagging of an RPS for its lot.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderTestSupport.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Checks the two steps every operation of the provider base goes through, ValidarSchema and
// PrepararRpsParaLote, on a provider whose own operations do nothing, so the results come from the
// base alone. The fixture gives each test its own component, provider and temporary schema folder.
// A test names a schema in the ConfigSchemas field of the method under test, puts the message in
// ArquivoEnvio, calls ValidarSchema and reads the outcome from Erros. Validation starts switched
// off, so a test has to set Validar before it can expect an error.
class PassosComuns : public ::testing::Test {
protected:
  void SetUp() override {
    // Built straight from the class with the component as owner, so these tests need no registered
    // provider and no SetProvedor call.
    p = TVexaNFSeXProvider::Criar<teste::TProvedorTeste>(&c);
    // With this off the schemas are looked for directly in the folder set below, which is the path
    // the missing-file messages quote.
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
  // Members are destroyed in reverse order: this reference to the provider goes first, then the
  // component it was built with, and the folder last.
  testsupport::TempDir dir;
  TVexaNFSeX c;
  std::shared_ptr<teste::TProvedorTeste> p;
};

TEST_F(PassosComuns, ValidarSchemaRecordsX001ForAMissingServiceOnlyWhenValidating) {
  // The "***" entry stands for a service the provider does not offer. The first call shows that it
  // is not even looked at while Validar is false.
  p->ConfigSchemas().ConsultarLote = "***";
  TNFSeConsultaLoteRpsResponse r;
  r.ArquivoEnvio = "<x/>";
  p->ValidarSchema(r, tmConsultarLote);
  EXPECT_EQ(r.Erros().Count(), 0);

  p->ConfigSchemas().Validar = true;
  // The same response is used again, so a count of exactly 1 also proves that the first call added
  // nothing.
  p->ValidarSchema(r, tmConsultarLote);
  ASSERT_EQ(r.Erros().Count(), 1);
  EXPECT_EQ(r.Erros().Items(0).Codigo, "X001");
  EXPECT_EQ(r.Erros().Items(0).Descricao, "Serviço não implementado pelo Provedor.");
}

// Each rule the message breaks is an X800 naming the element and the rule in Portuguese,
// the validator's words for every layout; a schema file of the set that is missing is one
// X800 that names it and says what to do.
TEST_F(PassosComuns, ValidarSchemaRecordsTheValidatorsMessagesAsX800) {
  p->ConfigSchemas().Validar = true;
  p->ConfigSchemas().ConsultarSituacao = "cons.xsd";
  TNFSeConsultaSituacaoResponse r;
  r.ArquivoEnvio = "<Consulta><Numero>12</Numero></Consulta>";
  p->ValidarSchema(r, tmConsultarSituacao);
  EXPECT_EQ(r.Erros().Count(), 0);

  // This schema takes its types from tipos.xsd through a relative include, so validating with it
  // needs both files in the folder.
  testsupport::WriteFile(dir.path() / "pedido.xsd",
                         "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:include schemaLocation=\""
                         "tipos.xsd\"/><xs:element name=\"Pedido\"><xs:complexType><xs:sequence>"
                         "<xs:element name=\"Codigo\" type=\"TCodigo\"/><xs:element name=\"Tipo\" type=\"TTipo\"/>"
                         "<xs:element name=\"Numero\" type=\"xs:integer\"/></xs:sequence></xs:complexType>"
                         "</xs:element></xs:schema>");
  testsupport::WriteFile(dir.path() / "tipos.xsd",
                         "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:simpleType name=\"TCodigo\">"
                         "<xs:restriction base=\"xs:string\"><xs:pattern value=\"[0-9]{6}\"/></xs:restriction>"
                         "</xs:simpleType><xs:simpleType name=\"TTipo\"><xs:restriction base=\"xs:string\">"
                         "<xs:enumeration value=\"1\"/><xs:enumeration value=\"2\"/></xs:restriction>"
                         "</xs:simpleType></xs:schema>");
  p->ConfigSchemas().ConsultarSituacao = "pedido.xsd";
  // Erros is the complete list of descriptions in the order they are recorded; an empty list means
  // the message is valid.
  struct Caso {
    const char* Nome;
    std::string Xml;
    std::vector<std::string> Erros;
  };
  // In the last case Numero arrives where Tipo was due, so the single error sits on Numero and
  // names Tipo as the expected element. In the case before it, two independent faults give two
  // errors, in document order.
  const std::vector<Caso> casos = {
      {"valid", "<Pedido><Codigo>010101</Codigo><Tipo>1</Tipo><Numero>12</Numero></Pedido>", {}},
      {"a pattern", "<Pedido><Codigo>0101</Codigo><Tipo>1</Tipo><Numero>12</Numero></Pedido>",
       {"Erro de Validação: Pedido/Codigo: deve ter exatamente 6 dígitos (padrão [0-9]{6}) [0101]"}},
      {"a code and a number",
       "<Pedido><Codigo>010101</Codigo><Tipo>3</Tipo><Numero>doze</Numero></Pedido>",
       {"Erro de Validação: Pedido/Tipo: o valor não é um dos códigos que o schema aceita (1, 2) [3]",
        "Erro de Validação: Pedido/Numero: o valor não é válido para o tipo xs:integer [doze]"}},
      {"a missing element", "<Pedido><Codigo>010101</Codigo><Numero>12</Numero></Pedido>",
       {"Erro de Validação: Pedido/Numero: o elemento Numero não é esperado aqui; esperado: Tipo"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    TNFSeConsultaSituacaoResponse v;
    v.ArquivoEnvio = k.Xml;
    p->ValidarSchema(v, tmConsultarSituacao);
    std::vector<std::string> erros;
    for (int i = 0; i < v.Erros().Count(); ++i) {
      EXPECT_EQ(v.Erros().Items(i).Codigo, "X800");
      erros.push_back(v.Erros().Items(i).Descricao);
    }
    EXPECT_EQ(erros, k.Erros);
  }

  // The message used next is the one that passed as "valid", so the error can only come from the
  // incomplete schema set. It also shows that the include is read again for a new validation.
  std::filesystem::remove(dir.path() / "tipos.xsd");
  TNFSeConsultaSituacaoResponse semTipos;
  semTipos.ArquivoEnvio = casos.front().Xml;
  p->ValidarSchema(semTipos, tmConsultarSituacao);
  ASSERT_EQ(semTipos.Erros().Count(), 1);
  EXPECT_EQ(semTipos.Erros().Items(0).Descricao,
            "Erro de Validação: Erro: Schema inválido --> 1524 - o arquivo de schema \"" + dir.str() +
                "/tipos.xsd\", que \"pedido.xsd\" inclui, não existe. A pasta de schemas \"" + dir.str() +
                "/\" está incompleta: copie para ela o arquivo \"tipos.xsd\" da pasta de schemas que acompanha o "
                "programa (NFSeSchemas), com os demais arquivos do provedor.");

  // The test send validates against the Teste schema, which does not exist here: an
  // X800 naming the file, nothing raised.
  p->ConfigSchemas().Teste = "nao-existe.xsd";
  TNFSeEmiteResponse e;
  e.ArquivoEnvio = "<Consulta><Numero>12</Numero></Consulta>";
  EXPECT_NO_THROW(p->ValidarSchema(e, tmTeste));
  ASSERT_EQ(e.Erros().Count(), 1);
  EXPECT_EQ(e.Erros().Items(0).Codigo, "X800");
  // rfind from position 0 is a prefix test. Only the prefix and the file path are fixed here; the
  // wording between them is left open.
  EXPECT_EQ(e.Erros().Items(0).Descricao.rfind("Erro de Validação: ", 0), 0u);
  EXPECT_NE(e.Erros().Items(0).Descricao.find((dir.path() / "nao-existe.xsd").string()), std::string::npos)
      << e.Erros().Items(0).Descricao;
}

// Everything up to the first ">" is replaced by a bare start tag, which drops xmlns and versao,
// and the rest of the text passes through unchanged. With PrefixoTS "tc" the new tag is <tc:Rps>.
// Text without ">", such as "sem tag", loses nothing and just gets the tag in front.
TEST_F(PassosComuns, PrepararRpsParaLoteRetagsTheRootStartTag) {
  const std::string rps = "<Rps xmlns=\"http://x\" versao=\"2\"><InfRps Id=\"r1\"><N>1</N></InfRps></Rps>";
  EXPECT_EQ(p->PrepararRpsParaLote(rps), "<Rps><InfRps Id=\"r1\"><N>1</N></InfRps></Rps>");
  p->ConfigMsgDados().PrefixoTS = "tc";
  EXPECT_EQ(p->PrepararRpsParaLote(rps), "<tc:Rps><InfRps Id=\"r1\"><N>1</N></InfRps></Rps>");
  EXPECT_EQ(p->PrepararRpsParaLote("sem tag"), "<tc:Rps>sem tag");
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
