// A small table of varied invoices written by the ABRASF writers of every layout
// version (1.00 and 2.01 to 2.04) through the component, as a program uses them: each
// RPS is valid against the official schema of its version, reads back and is written
// again identically, and its INI text does the same.
//
// The official 1.00 schema differs from what the 1.00 servers send and accept in two
// names: it spells the identifier attribute "id" (servers use "Id") and the
// construction group "ContrucaoCivil" (servers use "ConstrucaoCivil"). The 1.00 RPS is
// therefore checked against a copy of that schema with those two names corrected,
// made in a temporary folder while the test runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ABRASFv1.GravarXml.hpp"
#include "ABRASFv1.LerXml.hpp"
#include "ABRASFv2.GravarXml.hpp"
#include "ABRASFv2.LerXml.hpp"
#include "ABRASFv2ProviderTestSupport.hpp"
#include "ABRASFv2TestSupport.hpp"
#include "TestSupport.hpp"
#include "TestXmllint.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXProviderABRASFv1.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The version 1 base with its own writer and reader (no web service is called here).
class TProvedorIdaEVoltaV1 : public TVexaNFSeProviderABRASFv1 {
public:
  using TVexaNFSeProviderABRASFv1::TVexaNFSeProviderABRASFv1;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe&) override {
    return TNFSeWClass::Criar<TNFSeW_ABRASFv1>(shared_from_this());
  }
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe&) override {
    return TNFSeRClass::Criar<TNFSeR_ABRASFv1>(shared_from_this());
  }
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo) override { return nullptr; }
};

const TVexaNFSeXProviderManager::TRegistro<TProvedorIdaEVoltaV1> RegV1(proABase, {ve100});
const TVexaNFSeXProviderManager::TRegistro<teste::TVexaNFSeProviderABRASFv2Teste> RegV2(proABase,
                                                                                      {ve201, ve202, ve203, ve204});

const TVersaoNFSe kVersoes[] = {ve100, ve201, ve202, ve203, ve204};

// The minimal RPS of the version 2 tests, with the provider's registration, the nature
// and the values every case starts from.
void Prestador(TNFSe& n) {
  teste::PreencherMinima(n);
  n.NaturezaOperacao = no1;
  n.OptanteSimplesNacional = snNao;
  n.IncentivadorCultural = snNao;
  n.Prestador.IdentificacaoPrestador.InscricaoMunicipal = "123456";
  auto& s = n.Servico;
  s.CodigoCnae = "9602501";
  s.CodigoTributacaoMunicipio = "060101";
  s.MunicipioIncidencia = 4205407;
  s.Valores.ValorServicos = 200;
  s.Valores.BaseCalculo = 200;
  s.Valores.Aliquota = 2;
  s.Valores.ValorIss = 4;
  s.Valores.ValorLiquidoNfse = 200;
}

void TomadorNacional(TNFSe& n, const char* Documento, const char* Nome) {
  auto& t = n.Tomador;
  t.IdentificacaoTomador.CpfCnpj = Documento;
  t.RazaoSocial = Nome;
  t.Endereco.Endereco = "Rua das Flores";
  t.Endereco.Numero = "100";
  t.Endereco.Bairro = "Centro";
  t.Endereco.CodigoMunicipio = "4205407";
  t.Endereco.UF = "SC";
  t.Endereco.CEP = "88010000";
  t.Contato.Telefone = "4833334444";
  t.Contato.Email = "cliente@example.com";
}

struct Caso {
  const char* Nome;
  void (*Preencher)(TNFSe&);
};

const Caso kCasos[] = {
    {"tomador com CPF e aliquota de muitas casas",
     [](TNFSe& n) {
       Prestador(n);
       TomadorNacional(n, "11144477735", "Maria da Silva");
       n.Tomador.Endereco.Complemento = "Sala 2";
       n.Servico.Valores.Aliquota = 2.345678;
       n.Servico.Valores.ValorIss = 4.69;
     }},
    {"tomador com CNPJ e ISS retido",
     [](TNFSe& n) {
       Prestador(n);
       TomadorNacional(n, "44555666000199", "Comercio Exemplo Ltda");
       n.Tomador.IdentificacaoTomador.InscricaoMunicipal = "998877";
       auto& v = n.Servico.Valores;
       v.IssRetido = stRetencao;
       v.ValorServicos = 2500;
       v.BaseCalculo = 2500;
       v.ValorIss = 50;
       v.ValorIssRetido = 50;
       v.ValorPis = 16.25;
       v.ValorCofins = 75;
       v.ValorIr = 37.5;
       v.ValorCsll = 25;
       v.ValorInss = 10;
       v.OutrasRetencoes = 1.5;
       v.ValorLiquidoNfse = 2284.75;
       n.Servico.ResponsavelRetencao = rtTomador;
     }},
    {"tomador no exterior",
     [](TNFSe& n) {
       Prestador(n);
       auto& t = n.Tomador;
       t.RazaoSocial = "John Smith";
       t.IdentificacaoTomador.Nif = "NIF-778";
       t.Endereco.Endereco = "5th Avenue 100, New York";
       t.Endereco.CodigoMunicipio = "9999999";
       t.Endereco.UF = "EX";
       t.Endereco.CodigoPais = 2496;
     }},
    {"sem tomador",
     [](TNFSe& n) {
       Prestador(n);
       n.OptanteSimplesNacional = snSim;
       n.RegimeEspecialTributacao = retMicroempresaMunicipal;
     }},
    {"deducoes, descontos, obra, intermediario e RPS substituido",
     [](TNFSe& n) {
       // Every group of the layout, with a deduction and both discounts.
       teste::PreencherCompleta(n);
       n.Servico.Valores.IssRetido = stRetencao;
       n.Tomador.IdentificacaoTomador.CpfCnpj = "44555666000199";
       n.ConstrucaoCivil.CodigoObra = "OBRA-12";
       // Without the provider's line-break text, which the reader turns into a line break.
       n.Servico.Discriminacao = "Corte, escova e hidratacao";
     }},
    {"tres itens e descricao longa com caracteres especiais",
     [](TNFSe& n) {
       Prestador(n);
       TomadorNacional(n, "11144477735", "José & Filhos \"Aço\" 'Ltda'");
       std::string d = "Serviços de manutenção: ação, pêssego & cia 'aspas' \"duplas\" 100% nº 5 ";
       while (d.size() < 1500) d += "repetição ";
       n.Servico.Discriminacao = d;
       const char* nomes[] = {"Corte", "Escova & Hidratação", "Manicure \"especial\""};
       for (int i = 0; i < 3; ++i) {
         auto* it = n.Servico.ItemServico.New();
         it->Descricao = nomes[i];
         it->ItemListaServico = "06.01";
         it->Quantidade = i + 1;
         it->ValorUnitario = 33.33;
         it->ValorTotal = 33.33 * (i + 1);
         it->Aliquota = 2;
         it->BaseCalculo = it->ValorTotal;
         it->ValorISS = it->ValorTotal * 0.02;
       }
     }},
};

// Where two texts part: the first difference with some context, or "" when equal.
std::string Diferenca(const std::string& a, const std::string& b) {
  if (a == b) return {};
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  const size_t de = i > 80 ? i - 80 : 0;
  return "at " + std::to_string(i) + ":\n  " + a.substr(de, 200) + "\n  " + b.substr(de, 200);
}

class ABRASFIdaEVolta : public ::testing::TestWithParam<TVersaoNFSe> {
protected:
  void SetUp() override {
    c.Configuracoes().Geral().Salvar = false;
    c.Configuracoes().WebServices().Salvar = false;
    c.Configuracoes().Arquivos().Salvar = false;
    c.SetProvedor(proABase, GetParam());
    ASSERT_NE(c.Provider(), nullptr);
  }

  TNotaFiscal& Nota() { return *c.NotasFiscais().New(); }

  // The RPS inside the smallest message of its version that holds one.
  std::string Mensagem(const std::string& Rps) const {
    if (GetParam() == ve100)
      return std::string("<EnviarLoteRpsEnvio xmlns=\"") + NameSpaceABRASFv1 +
             "\"><LoteRps Id=\"lote1\"><NumeroLote>1</NumeroLote><Cnpj>11222333000181</Cnpj>"
             "<InscricaoMunicipal>123456</InscricaoMunicipal><QuantidadeRps>1</QuantidadeRps><ListaRps>" +
             Rps + "</ListaRps></LoteRps></EnviarLoteRpsEnvio>";
    return std::string("<GerarNfseEnvio xmlns=\"") + NameSpaceABRASFv2 + "\">" + Rps + "</GerarNfseEnvio>";
  }

  // The official schema of the version; for 1.00 the corrected copy described above.
  // Empty when ../shared does not hold it (the test is then skipped or failed as
  // testsupport::SharedFile says).
  std::filesystem::path Esquema() {
    switch (GetParam()) {
      case ve201:
        return testsupport::SharedFile("schemas/abrasf_v2.01/nfse_v2-01.xsd");
      case ve202:
        return testsupport::SharedFile("schemas/abrasf_v2.02/nfse_v2-02.xsd");
      case ve203:
        return testsupport::SharedFile("schemas/abrasf_v2.03/nfse_v2-03.xsd");
      case ve204:
        return testsupport::SharedFile("schemas/abrasf_v2.04/nfse_v2-04.xsd");
      default:
        break;
    }
    const auto publicado = testsupport::SharedFile("schemas/abrasf_v1.00/nfse.xsd");
    if (publicado.empty()) return {};
    const auto origem = publicado.parent_path();
    std::string xsd = testsupport::ReadFile(origem / "nfse.xsd");
    xsd = FastStringReplace(xsd, "<xsd:attribute name=\"id\"", "<xsd:attribute name=\"Id\"", rfReplaceAll);
    xsd = FastStringReplace(xsd, "\"ContrucaoCivil\"", "\"ConstrucaoCivil\"", rfReplaceAll);
    testsupport::WriteFile(tmp / "nfse.xsd", xsd);
    std::filesystem::copy_file(origem / "xmldsig-core-schema20020212.xsd", tmp / "xmldsig-core-schema20020212.xsd",
                               std::filesystem::copy_options::overwrite_existing);
    return tmp / "nfse.xsd";
  }

  void Valida(const std::filesystem::path& AEsquema, const std::string& Rps, const char* Caso) {
    testsupport::WriteFile(tmp / "mensagem.xml", Mensagem(Rps));
    std::string saida;
    const int rc = testsupport::ValidarComoXmllint(AEsquema, tmp / "mensagem.xml", &saida);
    EXPECT_EQ(rc, 0) << Caso << "\n" << saida << "\n" << Rps;
  }

  TVexaNFSeX c;
  testsupport::TempDir tmp;
};

TEST_P(ABRASFIdaEVolta, EveryInvoiceIsValidAndSurvivesXmlAndIni) {
  const std::filesystem::path esquema = Esquema();
  for (const Caso& caso : kCasos) {
    SCOPED_TRACE(caso.Nome);
    TNotaFiscal& original = Nota();
    caso.Preencher(original.NFSe());
    const std::string xml = original.GerarXML();
    ASSERT_FALSE(xml.empty());
    if (!esquema.empty()) Valida(esquema, xml, caso.Nome);

    // XML: read back and written again, the same document.
    TNotaFiscal& lida = Nota();
    ASSERT_TRUE(lida.LerXML(xml));
    EXPECT_EQ(Diferenca(lida.GerarXML(), xml), "") << "XML read back";

    // INI: read back and written again, the same text; and nothing of the RPS lost on
    // the way.
    const std::string ini = original.GerarNFSeIni();
    TNotaFiscal& daIni = Nota();
    ASSERT_TRUE(daIni.LerArqIni(ini));
    EXPECT_EQ(Diferenca(daIni.GerarNFSeIni(), ini), "") << "INI read back";
    EXPECT_EQ(Diferenca(daIni.GerarXML(), xml), "") << "XML of the invoice read from its INI text";
  }
}

// Free text that holds CDATA markers is issued as the user wrote it: escaped in the
// RPS, never turned into a CDATA section or cut, and read back whole.
TEST_P(ABRASFIdaEVolta, TextWithCDataMarkersIsIssuedIntact) {
  TNotaFiscal& original = Nota();
  kCasos[0].Preencher(original.NFSe());
  original.NFSe().Servico.Discriminacao = "Ver item <![CDATA[ do manual";
  TomadorNacional(original.NFSe(), "11144477735", "Loja <![CDATA[x]]> & ]]> Filhos");
  const std::string xml = original.GerarXML();
  EXPECT_NE(xml.find(">Ver item &lt;![CDATA[ do manual<"), std::string::npos) << xml;
  EXPECT_NE(xml.find(">Loja &lt;![CDATA[x]]&gt; &amp; ]]&gt; Filhos<"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("<![CDATA["), std::string::npos) << xml;

  TNotaFiscal& lida = Nota();
  ASSERT_TRUE(lida.LerXML(xml));
  EXPECT_EQ(lida.NFSe().Servico.Discriminacao, "Ver item <![CDATA[ do manual");
  EXPECT_EQ(lida.NFSe().Tomador.RazaoSocial, "Loja <![CDATA[x]]> & ]]> Filhos");
  EXPECT_EQ(lida.GerarXML(), xml);
}

// An RPS whose ISS is withheld keeps the ISS it declares through the reader, and its
// INI form the withheld ISS and the net amount.
TEST_P(ABRASFIdaEVolta, WithheldIssSurvives) {
  if (GetParam() == ve100) GTEST_SKIP() << "the version 1 RPS states its withheld ISS itself";
  TNotaFiscal& original = Nota();
  kCasos[0].Preencher(original.NFSe());
  auto& v = original.NFSe().Servico.Valores;
  v.IssRetido = stRetencao;
  v.ValorIss = 50;
  const std::string xml = original.GerarXML();
  ASSERT_NE(xml.find("<ValorIss>50.00</ValorIss>"), std::string::npos) << xml;
  ASSERT_NE(xml.find("<IssRetido>1</IssRetido>"), std::string::npos) << xml;

  TNotaFiscal& lida = Nota();
  ASSERT_TRUE(lida.LerXML(xml));
  EXPECT_NE(lida.GerarXML().find("<ValorIss>50.00</ValorIss>"), std::string::npos);
  const std::string ini = lida.GerarNFSeIni();
  EXPECT_NE(ini.find("\r\nValorIss=50\r\nValorIssRetido=50\r\nValorLiquidoNfse=150\r\n"), std::string::npos) << ini;
  TNotaFiscal& daIni = Nota();
  ASSERT_TRUE(daIni.LerArqIni(ini));
  EXPECT_DOUBLE_EQ(daIni.NFSe().Servico.Valores.ValorIssRetido, 50);
  EXPECT_DOUBLE_EQ(daIni.NFSe().Servico.Valores.ValorLiquidoNfse, 150);
  EXPECT_EQ(daIni.GerarNFSeIni(), ini);
}

INSTANTIATE_TEST_SUITE_P(Versoes, ABRASFIdaEVolta, ::testing::ValuesIn(kVersoes),
                         [](const ::testing::TestParamInfo<TVersaoNFSe>& i) {
                           return "v" + OnlyNumber(VersaoNFSeToStr(i.param));
                         });

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
