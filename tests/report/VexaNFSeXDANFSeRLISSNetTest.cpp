// The ISSNet DANFSe read back from its PDF: captions and values of every band
// (pdftotext -layout), the municipality lines, the provider's logo and names,
// the construction band present or absent, its amount format, and the QR code of the
// invoice's link decoded from the provider band.
#include <gtest/gtest.h>

#include <regex>

#include "NotaTeste.hpp"
#include "PdfTeste.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXDANFSeRLISSNet.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {
namespace {

namespace fs = std::filesystem;
using testenota::Junto;
using testenota::Tem;

class ISSNet : public testenota::TLayoutTeste {
protected:
  ISSNet() : TLayoutTeste(proISSNet) {}

  // Left edge (points) of the first word of page 1 with that text.
  static double Esquerda(const fs::path& pdf, const std::string& palavra) {
    for (const auto& p : testepdf::Palavras(pdf))
      if (p.Texto == palavra) return p.XMin;
    ADD_FAILURE() << palavra;
    return -1;
  }
};

TEST_F(ISSNet, EveryBandPrintsItsCaptionsAndValues) {
  d.Prefeitura = "PREFEITURA MUNICIPAL DE CAMPINAS";
  d.Usuario = "joana";
  d.Site = "www.vexa.com.br";
  TNFSe& n = Nota();
  n.DataEmissaoRps = EncodeDate(2024, 3, 4);
  n.Servico.xMunicipioIncidencia = "Campinas";
  n.Servico.CodigoNBS = "115022000";
  n.DescricaoCodigoTributacaoMunicipio = "Cabeleireiros e barbeiros";
  n.OutrasInformacoes = "Texto da nota";
  n.SeriePrestacao = "U";
  const std::string t = Texto(n);

  const char* esperados[] = {
      // header: the number as it is
      "PREFEITURA MUNICIPAL DE CAMPINAS", "Nota FIscal de Serviço", "Eletrônica - NFS-e", "Série do Documento: U",
      "Número do Documento", " 123\n",
      // provider with the dates and the authenticity code
      "Dados do Prestador de Serviço", "Salão Bela Vista Ltda", "Bela Vista", "CPF/CNPJ: 11.222.333/0001-81",
      "I.M.: 778899", "I.E.: ISENTO", "Rua das Flores, 100 Sala 2", "Centro - Campinas - SP CEP: 13010-100",
      "Data de Geração da NFS-e Data de Competência/Emissão Cód de Autenticidade Responsável pela Retenção",
      "05/03/2024 14:05:09 05/03/2024 AB12-CD34",
      // identification of the invoice
      "Identificação da Nota Fiscal Eletrônica", "Natureza da Operação Local dos Serviços",
      "RPS - Recibo Provisórios de Serviço", "Número do RPS Série do RPS Data de Emissão do RPS Município Incidência",
      "\n45 A 04/03/2024 Campinas\n",
      // taker
      "Dados do Tomador de Serviço", "Nome/Razão Social: Maria Souza", "CPF/CNPJ: 123.456.789-09", "I.M.: 5544",
      "I.E.:", "Endereço: Av. Brasil, 1500 - Jardim - CEP: 13020-200", "Complemento: Apto 31", "CEP: 13020-200",
      "Município: Campinas", "UF: SP", "Telefone: (19)98765-4321", "E-mail: maria@exemplo.com.br",
      // discrimination
      "Descrição dos Serviços", "Corte e escova",
      // taxes in their own amount format: four columns of caption over value
      "Detalhamento dos Tributos",
      ("Valor Total dos Serviços Desconto Incondicionado Deduções Base Cáculo Base de Cáculo\n"
       " R$ 1.234,56 R$ 20,00 R$ 10,00 R$ 1.204,56\n"),
      "Alíquota Total do ISSQN ISSQN Retido Desconto Condicionado\n 2,00 R$ 24,09 ",
      " R$ 30,00\n", "PIS COFINS INSS IRRF\n R$ 1,11 R$ 2,22 R$ 4,44 R$ 3,33\n",
      "CSLL Outras Retenções Valor ISSQN Retido Valor Líquido da Nota Fiscal\n R$ 5,55 R$ 7,00 R$ 8,00 R$ 1.152,91\n",
      "Atividade do Município Item da LC116/2003 Cód. NBS Cód. CNAE\nCabeleireiros e barbeiros 06.01 115022000 9602501\n",
      // additional information and footer
      "Informações Adicionais", "Texto da nota", "DATA / HORA DA IMPRESSÃO: 07/06/2024 08:09:10 - joana",
      "www.vexa.com.br", "Desenvolvido por Biblioteca Vexa"};
  for (const char* e : esperados) EXPECT_TRUE(Tem(t, e)) << e << "\n" << t;

  // The coded fields are described by the provider (the retention party only when the
  // ISS is withheld: RetentionPartyOnlyWhenWithheldAndTheDocumentsSeries).
  IVexaNFSeXProvider& p = *c.Provider();
  for (const std::string& desc : {p.ExigibilidadeISSDescricao(n.Servico.ExigibilidadeISS),
                                  " R$ 24,09 " + p.SituacaoTributariaDescricao(stNormal) + " R$ 30,00\n"}) {
    ASSERT_FALSE(desc.empty());
    EXPECT_TRUE(Tem(t, desc)) << desc << "\n" << t;
  }
  for (const char* ausente : {"00000000123", "45/A", "Construção Civil", "Recebi(emos) de"})
    EXPECT_FALSE(Tem(t, ausente)) << ausente << "\n" << t;
  // No amount over its caption, however long the amount.
  n.Servico.Valores.ValorLiquidoNfse = 1234567.89;
  n.Servico.Valores.ValorServicos = 1234567.89;
  const fs::path pdf = Pdf(n);
  EXPECT_TRUE(Tem(Junto(testepdf::TextoLayout(pdf)), "R$ 1.234.567,89\n")) << testepdf::TextoLayout(pdf);
  EXPECT_EQ(testepdf::Sobrepostas(testepdf::Palavras(pdf)), std::vector<std::string>{});
}

// Who withholds the ISS is printed only when it is withheld; the document's series
// only when the invoice has one (no empty caption).
TEST_F(ISSNet, RetentionPartyOnlyWhenWithheldAndTheDocumentsSeries) {
  IVexaNFSeXProvider& p = *c.Provider();
  struct Caso {
    TnfseSituacaoTributaria IssRetido;
    TnfseResponsavelRetencao Responsavel;
    const char* Serie;
    bool ComResponsavel;
  };
  const Caso casos[] = {
      {stNormal, rtTomador, "", false},
      {stRetencao, rtTomador, "U", true},
      {stRetencao, rtIntermediario, "", true},
      {stSubstituicao, rtPrestador, "U", false},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(testing::Message() << k.IssRetido << " " << k.Responsavel << " " << k.Serie);
    TNFSe& n = Nota();
    n.Servico.Valores.IssRetido = k.IssRetido;
    n.Servico.ResponsavelRetencao = k.Responsavel;
    n.SeriePrestacao = k.Serie;
    const std::string t = Texto(n);
    const std::string responsavel =
        "AB12-CD34 " + VexaStr(p.ResponsavelRetencaoDescricao(k.Responsavel)) + "\n";
    EXPECT_EQ(Tem(t, responsavel), k.ComResponsavel) << responsavel << "\n" << t;
    EXPECT_TRUE(Tem(t, "Cód de Autenticidade Responsável pela Retenção\n")) << t;
    const std::string serie = std::string("Série do Documento: ") + k.Serie;
    EXPECT_EQ(Tem(t, "Série do Documento"), *k.Serie != '\0') << t;
    EXPECT_EQ(Tem(t, serie), *k.Serie != '\0') << serie << "\n" << t;
  }
}

TEST_F(ISSNet, MunicipalityHeaderTakesTheFirstThreeParts) {
  EXPECT_EQ(TfrlXDANFSeRLISSnet::LinhasPrefeitura("A;\"B; C\";D;E"), (std::vector<std::string>{"A", "B; C", "D"}));
  EXPECT_EQ(TfrlXDANFSeRLISSnet::LinhasPrefeitura("Uma só"), std::vector<std::string>{"Uma só"});

  cg->QuebradeLinha = ";";  // the provider's line break plays no part here
  d.Prefeitura = "PREFEITURA DE CAMPINAS;SECRETARIA DE FINANÇAS;DEPARTAMENTO FISCAL;QUARTA PARTE";
  TNFSe& n = Nota();
  const std::string t = TextoLayout(n);
  EXPECT_TRUE(std::regex_search(t, std::regex("PREFEITURA DE CAMPINAS[^\\n]*\\n[^]*SECRETARIA DE FINANÇAS[^\\n]*"
                                              "\\n[^]*DEPARTAMENTO FISCAL")))
      << t;
  EXPECT_FALSE(Tem(t, "QUARTA PARTE")) << t;
}

TEST_F(ISSNet, ProviderLogoOnlyFromAFileAndNamesWhole) {
  TNFSe& n = Nota();
  // 60 and 70 characters, the first one accented, with a two-line street line.
  std::string letras;
  for (int i = 0; i < 7; ++i) letras += "abcdefghi ";
  const std::string nome = "É" + letras.substr(0, 59), fantasia = "Ü" + letras.substr(0, 69);
  n.Prestador.RazaoSocial = nome;
  n.Prestador.NomeFantasia = fantasia;
  n.Prestador.Endereco.Endereco = "Avenida Presidente Juscelino Kubitschek de Oliveira";
  n.Prestador.Endereco.Complemento = "Bloco B, Sala 1203, Edifício Centro Empresarial Paulista";
  const std::string png = testepdf::PngSolido(20, 20, 0x0000FF);
  const int mx = static_cast<int>(6 / 25.4 * 96), my = static_cast<int>(8 / 25.4 * 96);
  // The logo frame (6, 20, 110 x 80) of the provider band, below the 78-pixel header.
  const int lx = mx + 60, ly = my + 78 + 60;
  // Every datum whole on its line, nothing printed over another.
  auto inteiros = [&](const fs::path& pdf) {
    const std::string t = Junto(testepdf::TextoLayout(pdf));
    for (const std::string& dado : {Trim(nome), Trim(fantasia), n.Prestador.Endereco.Endereco + ", 100",
                                    n.Prestador.Endereco.Complemento, std::string("(19)3234-5678"),
                                    n.Prestador.Contato.Email})
      EXPECT_TRUE(Tem(t, dado)) << dado << "\n" << t;
    EXPECT_EQ(testepdf::Sobrepostas(testepdf::Palavras(pdf)), std::vector<std::string>{});
  };

  // A logo given as the image's content is not printed: the texts move left and take
  // its room.
  d.Prestador().Logo = png;
  fs::path pdf = Pdf(n);
  inteiros(pdf);
  EXPECT_EQ(testepdf::Pixel(pdf, lx, ly), 0xFFFFFFu);
  const double semLogo = Esquerda(pdf, "CPF/CNPJ:");

  // A file of that name is printed and the texts stay beside it, still whole.
  d.Prestador().Logo = testepdf::Gravar(home.path(), "logo.png", png).string();
  pdf = Pdf(n);
  inteiros(pdf);
  EXPECT_EQ(testepdf::Pixel(pdf, lx, ly), 0x0000FFu);
  EXPECT_NEAR(Esquerda(pdf, "CPF/CNPJ:") - semLogo, (122 - 6) * 0.75, 1);

  // A folder of that name is no file: nothing is loaded.
  d.Prestador().Logo = home.str();
  EXPECT_EQ(testepdf::Pixel(Pdf(n), lx, ly), 0xFFFFFFu);
}

TEST_F(ISSNet, ConstructionBandOnlyWithContent) {
  TNFSe& n = Nota();
  d.Producao = snSim;
  std::string t = Texto(n);
  EXPECT_FALSE(Tem(t, "Construção Civil")) << t;
  EXPECT_FALSE(Tem(t, "Código da Obra")) << t;

  n.ConstrucaoCivil.Art = "ART-9";
  t = Texto(n);
  EXPECT_TRUE(Tem(t, "Construção Civil")) << t;
  EXPECT_TRUE(Tem(t, "Código da Obra: Código ART: ART-9")) << t;
  n.ConstrucaoCivil.Art = "";

  // The banner alone brings the band.
  d.Producao = snNao;
  t = Texto(n);
  EXPECT_TRUE(Tem(t, "Construção Civil")) << t;
  EXPECT_TRUE(Tem(t, "AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL")) << t;
  d.Producao = snSim;
  n.SituacaoNfse = snCancelado;
  t = Texto(n);
  EXPECT_TRUE(Tem(t, "Construção Civil")) << t;
  EXPECT_TRUE(Tem(t, "NFS-e CANCELADA")) << t;
}

TEST_F(ISSNet, AmountsRoundToFourDecimalsFirst) {
  struct Caso {
    double valor;
    const char* texto;
  } casos[] = {{1234.5, "R$ 1.234,50"}, {1.00499999, "R$ 1,01"}, {0.00499996, "R$ 0,01"},
               {1.00494, "R$ 1,00"},     {-2.5, "R$ -2,50"},     {0, "R$ 0,00"}};
  for (const Caso& k : casos) EXPECT_EQ(TfrlXDANFSeRLISSnet::Valor(k.valor), k.texto) << k.valor;

  TNFSe& n = Nota();
  n.Servico.Valores.ValorIss = 1.00499999;
  EXPECT_TRUE(Tem(Texto(n), "\n 2,00 R$ 1,01 "));
}

TEST_F(ISSNet, ItemTableFollowsTheProvider) {
  TNFSe& n = Nota();
  auto* it = n.Servico.ItemServico.New();
  it->Descricao = "Escova progressiva";
  it->Quantidade = 2;
  it->ValorUnitario = 10;
  // The printout's own setting plays no part here.
  d.DetalharServico = true;
  cg->DetalharServico = false;
  std::string t = Texto(n);
  EXPECT_FALSE(Tem(t, "Escova progressiva")) << t;
  EXPECT_TRUE(Tem(t, "Corte e escova")) << t;

  d.DetalharServico = false;
  cg->DetalharServico = true;
  t = Texto(n);
  EXPECT_TRUE(Tem(t, "Qtde Descrição Valor Total")) << t;
  EXPECT_TRUE(Tem(t, "2 Escova progressiva R$ 10,00 R$ 20,00")) << t;
  EXPECT_EQ(it->ValorTotal, 20);
  EXPECT_FALSE(Tem(t, "Corte e escova")) << t;
}

TEST_F(ISSNet, QRCodeOfTheLinkInTheProviderBand) {
  TNFSe& n = Nota();
  EXPECT_TRUE(testepdf::QRCodes(Pdf(n)).empty());
  const std::string link = "https://nfse.campinas.sp.gov.br/consulta?n=123&c=AB12-CD34";
  n.Link = link;
  const fs::path pdf = Pdf(n);
  const auto codigos = testepdf::QRCodesComPosicao(pdf);
  ASSERT_EQ(codigos.size(), 1u);
  EXPECT_EQ(codigos[0].Texto, link);
  // Inside the 115 x 115 frame at 610, 23 of the provider band (below the 78-pixel
  // header), not in the additional information.
  const double px = 0.75, x0 = 6 / 25.4 * 72 + 610 * px, y0 = 8 / 25.4 * 72 + (78 + 23) * px;
  EXPECT_GE(codigos[0].X, x0 - 1);
  EXPECT_LE(codigos[0].X, x0 + 115 * px);
  EXPECT_GE(codigos[0].Y, y0 - 1);
  EXPECT_LE(codigos[0].Y, y0 + 115 * px);
}

}  // namespace
}  // namespace vexa
