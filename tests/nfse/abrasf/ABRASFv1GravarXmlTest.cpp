/*
 * Checks the XML text the ABRASF v1 writer produces for an RPS, either against one complete
 * expected document or by searching for fragments. The fixture holds a DFe component, a test
 * provider built on it and one invoice. A test fills the invoice, sets the provider's
 * configuration, creates a writer on both, changes that writer's switches if needed and then looks
 * at the text. Invoice and provider settings add up through a test, while switches belong to one
 * writer and are gone with the next. Some tests also check what the writer leaves behind, namely
 * its alerts and the values it stores in the invoice.
 */
#include <gtest/gtest.h>

#include "../core/VexaNFSeXProviderTestSupport.hpp"
#include "VexaDFe.hpp"
#include "VexaNFSeXClass.hpp"
#include "ABRASFv1.GravarXml.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

const char* const kNsV1 = "http://www.abrasf.org.br/ABRASF/arquivos/nfse.xsd";

class GravarXmlABRASFv1 : public ::testing::Test {
protected:
  // Declared before the provider, which is given its address. Members are destroyed in reverse
  // order, so the fixture's provider reference goes first; keep this order.
  TVexaDFe dfe;
  std::shared_ptr<teste::TProvedorTeste> p = TVexaNFSeXProvider::Criar<teste::TProvedorTeste>(&dfe);
  TNFSe nfse;

  // The writer gets a pointer to the fixture's invoice, not a copy, so the invoice must outlive
  // it. Each call gives a new writer with default switches.
  std::unique_ptr<TNFSeW_ABRASFv1> Writer() {
    auto w = TNFSeWClass::Criar<TNFSeW_ABRASFv1>(p);
    w->NFSe = &nfse;
    return w;
  }
  // Uses EXPECT because gtest's ASSERT macros need a function returning void. A failed generation
  // is therefore recorded and the text is still returned to the caller.
  std::string Gerar(TNFSeW_ABRASFv1& w) {
    EXPECT_TRUE(w.GerarXml());
    return w.Document().Xml();
  }
  // For tests that need neither switches nor alerts: the writer is destroyed on return and only
  // the text remains.
  std::string Gerar() {
    auto w = Writer();
    return Gerar(*w);
  }
  // Plain substring search. A bare name such as "Tomador" matches opening and closing tags and
  // longer names too, so a negative check with it rules out all of these.
  static bool Tem(const std::string& xml, const std::string& trecho) { return xml.find(trecho) != std::string::npos; }

  // An invoice with every group the layout has.
  void Completa() {
    // The hyphen is dropped but the leading zeros stay, giving 00015. Followed by the series A1
    // this also forms the identifier Rps_00015A1.
    nfse.IdentificacaoRps.Numero = "0001-5";
    nfse.IdentificacaoRps.Serie = "A1";
    nfse.IdentificacaoRps.Tipo = trRPS;
    nfse.DataEmissao = EncodeDateTime(2024, 3, 15, 10, 20, 30, 0);
    nfse.NaturezaOperacao = no1;
    nfse.RegimeEspecialTributacao = retMicroempresaMunicipal;
    nfse.OptanteSimplesNacional = snSim;
    nfse.IncentivadorCultural = snNao;
    nfse.StatusRps = srNormal;
    // The type of the replaced RPS is left unset here, yet the expected text has a Tipo of 1 for
    // it.
    nfse.RpsSubstituido.Numero = "4";
    nfse.RpsSubstituido.Serie = "A1";
    auto& s = nfse.Servico;
    s.Valores.ValorServicos = 1000;
    s.Valores.ValorDeducoes = 10;
    s.Valores.ValorPis = 6.5;
    s.Valores.IssRetido = stNormal;
    s.Valores.ValorIss = 50;
    s.Valores.BaseCalculo = 990;
    // Held as a fraction and written as a percentage with four decimals: 0.05 becomes 5.0000.
    s.Valores.Aliquota = 0.05;
    s.Valores.ValorLiquidoNfse = 993.5;
    // A zero discount produces no element, as the expected text shows.
    s.Valores.DescontoIncondicionado = 0;
    // Written with the dot put in, as 14.01, while the CNAE below loses its punctuation and
    // becomes 4520001.
    s.ItemListaServico = "1401";
    s.CodigoCnae = "45.20-0/01";
    s.CodigoTributacaoMunicipio = "140101";
    // The accent is removed on output (oleo). The semicolon stays, since this test sets no line
    // break marker on the writer.
    s.Discriminacao = "Troca de óleo;Filtro";
    s.CodigoMunicipio = "3550308";
    nfse.Prestador.IdentificacaoPrestador.CpfCnpj = "12.345.678/0001-95";
    nfse.Prestador.IdentificacaoPrestador.InscricaoMunicipal = "1234567";
    auto& t = nfse.Tomador;
    // The number of digits picks the element: 11 give Cpf, while the intermediary's 14 give Cnpj.
    // Both sit inside CpfCnpj, unlike the provider's Cnpj, which stands directly under Prestador.
    t.IdentificacaoTomador.CpfCnpj = "111.444.777-35";
    t.RazaoSocial = "Maria & Filhos";
    t.Endereco.Endereco = "Rua A";
    t.Endereco.Numero = "10";
    t.Endereco.Bairro = "Centro";
    t.Endereco.CodigoMunicipio = "3550308";
    t.Endereco.UF = "SP";
    t.Endereco.CEP = "01001-000";
    t.Contato.Telefone = "(11) 3333-4444";
    t.Contato.Email = "m@x.com";
    nfse.Intermediario.RazaoSocial = "Inter Ltda";
    nfse.Intermediario.Identificacao.CpfCnpj = "98765432000198";
    nfse.ConstrucaoCivil.CodigoObra = "OB1";
    nfse.ConstrucaoCivil.Art = "ART9";
  }
};

TEST_F(GravarXmlABRASFv1, GoldenRps) {
  p->GetConfigMsgDados().XmlRps().xmlns = kNsV1;
  Completa();
  auto w = Writer();
  const std::string xml = Gerar(*w);
  // Compared as a whole, so element order, decimals, escaping and the final line feed all count. A
  // new element in the default output breaks this test first.
  const std::string esperado =
      std::string("<Rps xmlns=\"") + kNsV1 +
      "\"><InfRps Id=\"Rps_00015A1\">"
      "<IdentificacaoRps><Numero>00015</Numero><Serie>A1</Serie><Tipo>1</Tipo></IdentificacaoRps>"
      "<DataEmissao>2024-03-15T10:20:30</DataEmissao>"
      "<NaturezaOperacao>1</NaturezaOperacao>"
      "<RegimeEspecialTributacao>1</RegimeEspecialTributacao>"
      "<OptanteSimplesNacional>1</OptanteSimplesNacional>"
      "<IncentivadorCultural>2</IncentivadorCultural>"
      "<Status>1</Status>"
      "<RpsSubstituido><Numero>4</Numero><Serie>A1</Serie><Tipo>1</Tipo></RpsSubstituido>"
      "<Servico><Valores>"
      "<ValorServicos>1000.00</ValorServicos><ValorDeducoes>10.00</ValorDeducoes><ValorPis>6.50</ValorPis>"
      "<IssRetido>2</IssRetido><ValorIss>50.00</ValorIss><BaseCalculo>990.00</BaseCalculo>"
      "<Aliquota>5.0000</Aliquota><ValorLiquidoNfse>993.50</ValorLiquidoNfse>"
      "</Valores>"
      "<ItemListaServico>14.01</ItemListaServico><CodigoCnae>4520001</CodigoCnae>"
      "<CodigoTributacaoMunicipio>140101</CodigoTributacaoMunicipio>"
      "<Discriminacao>Troca de oleo;Filtro</Discriminacao><CodigoMunicipio>3550308</CodigoMunicipio>"
      "</Servico>"
      "<Prestador><Cnpj>12345678000195</Cnpj><InscricaoMunicipal>1234567</InscricaoMunicipal></Prestador>"
      "<Tomador><IdentificacaoTomador><CpfCnpj><Cpf>11144477735</Cpf></CpfCnpj></IdentificacaoTomador>"
      "<RazaoSocial>Maria &amp; Filhos</RazaoSocial>"
      "<Endereco><Endereco>Rua A</Endereco><Numero>10</Numero><Bairro>Centro</Bairro>"
      "<CodigoMunicipio>3550308</CodigoMunicipio><Uf>SP</Uf><Cep>01001000</Cep></Endereco>"
      "<Contato><Telefone>1133334444</Telefone><Email>m@x.com</Email></Contato></Tomador>"
      "<IntermediarioServico><RazaoSocial>Inter Ltda</RazaoSocial>"
      "<CpfCnpj><Cnpj>98765432000198</Cnpj></CpfCnpj></IntermediarioServico>"
      "<ConstrucaoCivil><CodigoObra>OB1</CodigoObra><Art>ART9</Art></ConstrucaoCivil>"
      "</InfRps></Rps>\n";
  EXPECT_EQ(xml, esperado);
  // The streamed message is evaluated only when the check fails, that is when the list has an
  // entry, so index 0 exists whenever it is read.
  EXPECT_TRUE(w->ListaDeAlertas.empty()) << w->ListaDeAlertas[0];
  // Generating also stores the identifier in the invoice, not just in the XML.
  EXPECT_EQ(nfse.InfID.ID, "Rps_00015A1");
}

TEST_F(GravarXmlABRASFv1, WithoutNamespaceOrIdentifierNothingIsDeclared) {
  Completa();
  p->GetConfigGeral().Identificador = "";
  const std::string xml = Gerar();
  // Searching backwards from position 0 can match only at the start, so this is a "starts with"
  // test.
  EXPECT_EQ(xml.rfind("<Rps><InfRps><IdentificacaoRps>", 0), 0u) << xml;
}

TEST_F(GravarXmlABRASFv1, PrefixAndFamilyIdentifier) {
  p->GetConfigMsgDados().XmlRps().xmlns = kNsV1;
  p->GetConfigGeral().Identificador = "id";
  Completa();
  auto w = Writer();
  // The prefix goes on the element names and also turns the declaration into xmlns:tc. The
  // identifier setting changes only the attribute's name; its value stays the same.
  w->PrefixoPadrao = "tc";
  const std::string xml = Gerar(*w);
  EXPECT_EQ(xml.rfind(std::string("<tc:Rps xmlns:tc=\"") + kNsV1 + "\"><tc:InfRps id=\"Rps_00015A1\">", 0), 0u) << xml;
}

TEST_F(GravarXmlABRASFv1, TakerGroupOnlyWithItsData) {
  // No taker data at all: no element, unless the family asks for an empty one.
  EXPECT_FALSE(Tem(Gerar(), "Tomador"));
  {
    auto w = Writer();
    w->GerarTagTomadorMesmoVazia = true;
    EXPECT_TRUE(Tem(Gerar(*w), "<Tomador></Tomador>"));
  }
  // A municipal registration alone does not open the group.
  nfse.Tomador.IdentificacaoTomador.InscricaoMunicipal = "999";
  EXPECT_FALSE(Tem(Gerar(), "Tomador"));
  // A name opens it; the registration then goes into the identification.
  nfse.Tomador.RazaoSocial = "Joao";
  const std::string xml = Gerar();
  EXPECT_TRUE(Tem(xml, "<Tomador><IdentificacaoTomador><InscricaoMunicipal>999</InscricaoMunicipal>"
                       "</IdentificacaoTomador><RazaoSocial>Joao</RazaoSocial></Tomador>"))
      << xml;
}

TEST_F(GravarXmlABRASFv1, TakerCountryCode) {
  nfse.Tomador.RazaoSocial = "X";
  auto& e = nfse.Tomador.Endereco;
  e.Endereco = "Av";
  e.UF = "EX";
  e.CodigoMunicipio = "9999999";
  e.CodigoPais = 1058;
  e.CEP = "00000000";
  // The 1.00 address has no country: a taker abroad is known by its municipality and UF.
  EXPECT_TRUE(Tem(Gerar(), "<Uf>EX</Uf><Cep>00000000</Cep>"));
  // A family whose servers take the country asks for it: abroad when not 0 ...
  auto w0 = Writer();
  w0->NrOcorrCodigoPaisTomador = 0;
  EXPECT_TRUE(Tem(Gerar(*w0), "<Uf>EX</Uf><CodigoPais>1058</CodigoPais><Cep>00000000</Cep>"));
  // ... or always, a code of 0 giving four zeros.
  e.CodigoMunicipio = "3550308";
  // The UF remains EX, which is why the last check still finds it although the municipality is no
  // longer 9999999.
  e.CodigoPais = 0;
  EXPECT_FALSE(Tem(Gerar(), "CodigoPais"));
  auto w = Writer();
  w->NrOcorrCodigoPaisTomador = 1;
  EXPECT_TRUE(Tem(Gerar(*w), "<Uf>EX</Uf><CodigoPais>0000</CodigoPais>"));
}

TEST_F(GravarXmlABRASFv1, SpecialRegimeFollowsRegimeAndSwitch) {
  EXPECT_FALSE(Tem(Gerar(), "RegimeEspecialTributacao"));  // retNenhum
  auto w = Writer();
  w->NrOcorrRegimeEspecialTributacao = 1;
  EXPECT_FALSE(Tem(Gerar(*w), "RegimeEspecialTributacao"));  // retNenhum whatever the switch
  // With a regime set, the default switch writes its code. The switch at 1 could not force an
  // element for retNenhum above, while -1 below suppresses a regime that is set.
  nfse.RegimeEspecialTributacao = retEstimativa;
  EXPECT_TRUE(Tem(Gerar(), "<RegimeEspecialTributacao>2</RegimeEspecialTributacao>"));
  auto w2 = Writer();
  w2->NrOcorrRegimeEspecialTributacao = -1;
  EXPECT_FALSE(Tem(Gerar(*w2), "RegimeEspecialTributacao"));
}

TEST_F(GravarXmlABRASFv1, WithheldIssPositions) {
  auto& v = nfse.Servico.Valores;
  v.ValorIss = 20;
  EXPECT_FALSE(Tem(Gerar(), "ValorIssRetido"));  // 0 is not written
  v.ValorIssRetido = 20;
  v.ValorLiquidoNfse = 80;
  EXPECT_TRUE(Tem(Gerar(), "<ValorIss>20.00</ValorIss><ValorIssRetido>20.00</ValorIssRetido>"));
  auto w = Writer();
  // The element has two possible places: after ValorIss, used by default, and after
  // ValorLiquidoNfse. A switch of -1 closes the first and 0 opens the second for a value other
  // than 0.
  w->NrOcorrValorISSRetido_1 = -1;
  w->NrOcorrValorISSRetido_2 = 0;
  const std::string xml = Gerar(*w);
  EXPECT_TRUE(Tem(xml, "<ValorLiquidoNfse>80.00</ValorLiquidoNfse><ValorIssRetido>20.00</ValorIssRetido>")) << xml;
  // Finding the element in the second place does not show that it left the first, so that is
  // checked separately.
  EXPECT_FALSE(Tem(xml, "<ValorIss>20.00</ValorIss><ValorIssRetido>"));
}

TEST_F(GravarXmlABRASFv1, MissingRequiredValuesBecomeAlerts) {
  // Issue date 0: empty element and its alert; an intermediary known only by name
  // gets an empty "Cpf" and its alert.
  nfse.Intermediario.RazaoSocial = "So Nome";
  auto w = Writer();
  // Missing required values do not make generation fail: Gerar still expects true, and the
  // problems show only in the alert list.
  const std::string xml = Gerar(*w);
  EXPECT_TRUE(Tem(xml, "<DataEmissao></DataEmissao>")) << xml;
  EXPECT_TRUE(Tem(xml, "<IntermediarioServico><RazaoSocial>So Nome</RazaoSocial><CpfCnpj><Cpf></Cpf></CpfCnpj>"
                       "</IntermediarioServico>"))
      << xml;
  int nenhum = 0;
  bool data = false, cpf = false;
  for (const auto& a : w->ListaDeAlertas) {
    if (a.find("Nenhum valor informado") == std::string::npos) continue;
    ++nenhum;
    data = data || a.find("DataEmissao") != std::string::npos;
    // The slash and the parenthesis pin the match to the Cpf element itself; CpfCnpj in the path
    // would not match.
    cpf = cpf || a.find("/Cpf(") != std::string::npos;
  }
  EXPECT_TRUE(data);
  EXPECT_TRUE(cpf);
  // A lower bound, because this nearly empty invoice may lack other required values too.
  EXPECT_GE(nenhum, 2);
}

TEST_F(GravarXmlABRASFv1, ConstructionNeedsWorkCode) {
  nfse.ConstrucaoCivil.Art = "ART1";
  EXPECT_FALSE(Tem(Gerar(), "ConstrucaoCivil"));
}

TEST_F(GravarXmlABRASFv1, BreakTextsAndOptionalInformation) {
  // The provider's break text "|"; the component's marker of a line break ";": both a
  // marker and a line break are written as the provider's text.
  p->GetConfigGeral().QuebradeLinha = "|";
  // Traced: the marker ";" and the CR LF pair each become one "|", giving a|b|c.
  nfse.OutrasInformacoes = "a;b\r\nc";
  nfse.Servico.Discriminacao = "linha1;linha2";
  nfse.InformacoesComplementares = "x;y";
  auto w = Writer();
  w->MarcaQuebraDeLinha = ";";
  // A switch of 0 lets an optional text through when it has content. The final checks use new
  // writers, so the same texts, still in the invoice, are left out again.
  w->NrOcorrOutrasInformacoes = 0;
  w->NrOcorrInformacoesComplemetares = 0;
  const std::string xml = Gerar(*w);
  EXPECT_TRUE(Tem(xml, "<Status>1</Status><OutrasInformacoes>a|b|c</OutrasInformacoes>")) << xml;
  EXPECT_TRUE(Tem(xml, "<Discriminacao>linha1|linha2</Discriminacao>"
                       "<InformacoesComplementares>x|y</InformacoesComplementares><CodigoMunicipio>"))
      << xml;
  // Defaults leave both out.
  EXPECT_FALSE(Tem(Gerar(), "OutrasInformacoes"));
  EXPECT_FALSE(Tem(Gerar(), "InformacoesComplementares"));
}

TEST_F(GravarXmlABRASFv1, ItemsFoldedWithADiscriminationFormat) {
  auto* a = nfse.Servico.ItemServico.New();
  a->Descricao = "A";
  a->ItemListaServico = "1.05";
  a->ValorTotal = 10;
  auto* b = nfse.Servico.ItemServico.New();
  b->Descricao = "B";
  b->ItemListaServico = "1.05";
  b->ValorTotal = 15;
  auto w = Writer();
  // This format makes the writer derive the service values from the items: 10 + 15 = 25, and the
  // shared item code 1.05 is padded to 01.05.
  w->FormatoDiscriminacao = fdConsolidado;
  const std::string xml = Gerar(*w);
  EXPECT_TRUE(Tem(xml, "<ValorServicos>25.00</ValorServicos>")) << xml;
  EXPECT_TRUE(Tem(xml, "<ItemListaServico>01.05</ItemListaServico>")) << xml;
  // The total was never set by the test; the writer stored it in the invoice while generating.
  EXPECT_DOUBLE_EQ(nfse.Servico.Valores.ValorServicos, 25);
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
