// The SimplISS DANFSe read back from its PDF: captions and values of every band
// (pdftotext -layout), long names over two lines in their own size, the item table
// with its computed totals, the rules that choose what is printed, and the QR code of
// the invoice's link decoded from the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "NotaTeste.hpp"
#include "PdfTeste.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXDANFSeRLSimplISS.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {
namespace {

namespace fs = std::filesystem;
using testenota::Junto;
using testenota::Tem;

class SimplISS : public testenota::TLayoutTeste {
protected:
  SimplISS() : TLayoutTeste(proSimplISS) {}
};

TEST_F(SimplISS, EveryBandPrintsItsCaptionsAndValues) {
  d.Prefeitura = "PREFEITURA MUNICIPAL DE CAMPINAS";
  d.Usuario = "joana";
  d.Site = "www.vexa.com.br";
  d.ImprimeCanhoto = true;
  TNFSe& n = Nota();
  const std::string t = Texto(n);

  const char* esperados[] = {
      // header
      "PREFEITURA MUNICIPAL DE CAMPINAS", "NOTA FISCAL DE SERVIÇOS ELETRÔNICA - NFS-E", "Número da Nota Fiscal",
      "00000000123", "Série: E", "Data Emissão: 05/03/2024 14:05\n", "Certificação:", "AB12-CD34",
      // provider, field by field
      "DADOS DO PRESTADOR", "Razão Social: Salão Bela Vista Ltda", "Nome Fantasia: Bela Vista",
      "Endereço: Rua das Flores, 100", "Centro - CEP: 13010-100", "Compl.: Sala 2", "Município: Campinas", "UF: SP",
      "CPF/CNPJ: 11.222.333/0001-81", "Insc. Municipal: 778899", "Insc. Estadual: ISENTO",
      "Telefone: (19)3234-5678", "E-mail: contato@belavista.com.br",
      // taker
      "DADOS DO TOMADOR", "Razão Social: Maria Souza", "CPF/CNPJ: 123.456.789-09",
      "Endereço: Av. Brasil, 1500 - Jardim - CEP: 13020-200", "Insc. Municipal: 5544", "Compl.: Apto 31",
      "Município: Campinas", "Telefone: (19)98765-4321", "E-mail: maria@exemplo.com.br",
      // discrimination
      "DISCRIMINAÇÃO DO SERVIÇO", "Corte e escova",
      // values: captions over their values
      "Valor Tributável Valor não Tributável VALOR BRUTO DA NOTA Valor Total Deduções\n 1.204,56 0,00 1.234,56 10,00\n",
      "Desconto Incondicionado Desconto Condicionado Base de Cálculo Alíquota\n 20,00 30,00 1.204,56 2,00\n",
      "Valor do ISS PIS (R$) COFINS (R$) INSS (R$)\n 24,09 1,11 2,22 4,44\n",
      "IR (R$) CSLL (R$) Outras Retenções VALOR LÍQUIDO DA NOTA\n 3,33 5,55 7,00 1.152,91\n",
      "CNAE: 9602501", "NFSe Substituída: 99", "Data Geração: 05/03/2024 14:05\n", "Recolhimento: Sem Retenção",
      "Mês de Competência: 03/2024", "Nº RPS: 45 Série RPS: A\n", "Local Recolhimento: Campinas/SP",
      "ENQUADRAMENTO DO SERVIÇO", "OUTRAS INFORMAÇÕES", "06.01 - Barbearia, cabeleireiros",
      // printing time with the user, page, system with the site
      "07/06/2024 08:09 USUÁRIO: joana", "Página 1/1", "Desenvolvido por Biblioteca Vexa www.vexa.com.br",
      // stub
      "Recebi(emos) de Salão Bela Vista Ltda", "os serviços constantes da Nota Fiscal de Serviço Eletrônica.",
      "Data", "_______ / _______ / __________", "Assinatura do Recebedor", "NÚMERO DA NOTA FISCAL", "Certificação"};
  for (const char* e : esperados) EXPECT_TRUE(Tem(t, e)) << e << "\n" << t;

  // The coded fields are described by the provider.
  IVexaNFSeXProvider& p = *c.Provider();
  for (const std::string& e :
       {"Tributação: " + p.RegimeEspecialTributacaoDescricao(retMicroempresaMunicipal),
        "Opção Simples Nacional: " + p.SimNaoDescricao(snSim), "Incentivador Cultural: " + p.SimNaoDescricao(snNao),
        "Nat.Operação: " + p.NaturezaOperacaoDescricao(no1)})
    EXPECT_TRUE(Tem(t, e)) << e << "\n" << t;

  // The stub has no summary line; the RPS series has a field of its own; nothing
  // shows that only shows in homologation, cancelled or with construction codes.
  for (const char* ausente : {"Emissão:05/03/24", "-Tomador:", "-Total:", "45/A", "AMBIENTE DE HOMOLOGAÇÃO",
                              "NFS-e CANCELADA", "CONSTRUÇÃO CIVIL", "Código da Obra", "14:05:09"})
    EXPECT_FALSE(Tem(t, ausente)) << ausente << "\n" << t;
  EXPECT_EQ(testepdf::Paginas(Pdf(n)), 1);
}

// A provider's or taker's name too long for its line goes on over a second line in
// its own size, and the fields below it move down: nothing is shrunk, cut or printed
// over.
TEST_F(SimplISS, LongNamesWrapInTheirOwnSize) {
  TNFSe& curta = Nota();
  // The height of a word of the names' font, from a name that fits.
  double altura = 0;
  for (const auto& w : testepdf::Palavras(Pdf(curta)))
    if (w.Texto == "Vista") altura = std::max(altura, w.YMax - w.YMin);
  ASSERT_GT(altura, 0);

  TNFSe& n = Nota();
  n.Prestador.RazaoSocial =
      "Instituto Capilar Esplendoroso Madalena Figueiredo Quintanilha Barbearia Perfumaria Cosmeticos";
  n.Tomador.RazaoSocial = "Condominio Residencial Jardim Primavera Torre Azulada Associacao Moradores Bairro Alvorada";
  const fs::path pdf = Pdf(n);
  const auto palavras = testepdf::Palavras(pdf);
  for (const std::string& nome : {n.Prestador.RazaoSocial, n.Tomador.RazaoSocial}) {
    SCOPED_TRACE(nome);
    std::vector<double> linhas;
    for (const std::string& palavra : Split(' ', nome)) {
      // The first on the page: the names print above anything else with their words.
      const auto achada = std::find_if(palavras.begin(), palavras.end(),
                                       [&palavra](const testepdf::TPalavra& w) { return w.Texto == palavra; });
      ASSERT_NE(achada, palavras.end()) << palavra;
      EXPECT_GE(achada->YMax - achada->YMin, altura * 0.95) << palavra;
      if (std::find(linhas.begin(), linhas.end(), achada->YMin) == linhas.end()) linhas.push_back(achada->YMin);
    }
    EXPECT_EQ(linhas.size(), 2u);
  }
  EXPECT_EQ(testepdf::Sobrepostas(palavras), std::vector<std::string>{});
  const std::string t = Junto(testepdf::TextoLayout(pdf));
  for (const char* e : {"Nome Fantasia: Bela Vista", "E-mail: contato@belavista.com.br", "Compl.: Apto 31",
                        "E-mail: maria@exemplo.com.br", "DISCRIMINAÇÃO DO SERVIÇO"})
    EXPECT_TRUE(Tem(t, e)) << e << "\n" << t;
  EXPECT_EQ(testepdf::Paginas(pdf), 1);
}

TEST_F(SimplISS, WithholdingPrintsItsOwnWords) {
  struct Caso {
    TnfseSituacaoTributaria situacao;
    const char* texto;
  } casos[] = {{stRetencao, "Com Retenção"}, {stNormal, "Sem Retenção"}, {stSubstituicao, "Substituição"},
               {stNenhum, ""}};
  for (const Caso& k : casos) EXPECT_EQ(TfrlXDANFSeRLSimplISS::Recolhimento(k.situacao), k.texto);

  TNFSe& n = Nota();
  n.Servico.Valores.IssRetido = stNenhum;
  EXPECT_TRUE(std::regex_search(Texto(n), std::regex("Recolhimento:\n")));
  n.Servico.Valores.IssRetido = stRetencao;
  EXPECT_TRUE(Tem(Texto(n), "Recolhimento: Com Retenção\n"));
}

TEST_F(SimplISS, ItemTableWithComputedTotals) {
  d.DetalharServico = true;
  TNFSe& n = Nota();
  auto* semTotal = n.Servico.ItemServico.New();
  semTotal->Descricao = "Escova progressiva";
  semTotal->Quantidade = 2;
  semTotal->ValorUnitario = 10;
  semTotal->ValorTotal = 0;
  auto* comTotal = n.Servico.ItemServico.New();
  comTotal->Descricao = "Hidratação";
  comTotal->Quantidade = 3;
  comTotal->ValorUnitario = 10;
  comTotal->ValorTotal = 25;  // as the municipality gave it
  comTotal->Tributavel = snNao;

  const std::string t = Texto(n);
  EXPECT_TRUE(Tem(t, "Item Tributável Qtde Vl.Unitário R$ Total R$")) << t;
  EXPECT_TRUE(Tem(t, "Escova progressiva Sim 2,00 10,00 20,00")) << t;
  EXPECT_TRUE(Tem(t, "Hidratação Não 3,00 10,00 25,00")) << t;
  // The computed total is the item's from now on; a given total is kept.
  EXPECT_EQ(semTotal->ValorTotal, 20);
  EXPECT_EQ(comTotal->ValorTotal, 25);
  // The discrimination prints above the table all the same.
  EXPECT_TRUE(Tem(t, "Corte e escova")) << t;
}

TEST_F(SimplISS, ItemModeIsThePrintoutsOwnSetting) {
  TNFSe& n = Nota();
  n.Servico.ItemServico.New()->Descricao = "Escova progressiva";
  // The provider asks for item detail; the printout does not.
  cg->DetalharServico = true;
  d.DetalharServico = false;
  std::string t = Texto(n);
  EXPECT_FALSE(Tem(t, "Vl.Unitário R$")) << t;
  EXPECT_FALSE(Tem(t, "Escova progressiva")) << t;
  EXPECT_TRUE(Tem(t, "Corte e escova")) << t;
  // And the other way round.
  cg->DetalharServico = false;
  d.DetalharServico = true;
  t = Texto(n);
  EXPECT_TRUE(Tem(t, "Vl.Unitário R$")) << t;
  EXPECT_TRUE(Tem(t, "Escova progressiva")) << t;
}

TEST_F(SimplISS, BannerClassificationAndConstruction) {
  TNFSe& n = Nota();
  d.Producao = snNao;
  std::string t = Texto(n);
  EXPECT_TRUE(Tem(t, "AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL")) << t;
  d.Cancelada = true;
  t = Texto(n);
  EXPECT_TRUE(Tem(t, "NFS-e CANCELADA")) << t;
  EXPECT_FALSE(Tem(t, "AMBIENTE DE HOMOLOGAÇÃO")) << t;

  // The activity goes before the service's code.
  d.Atividade = "Cabeleireiro";
  t = TextoLayout(n);
  EXPECT_TRUE(std::regex_search(t, std::regex("Atividade: Cabeleireiro\\s*\\n\\s*06\\.01 - Barbearia"))) << t;
  // Without the code's description only the activity, under its own caption.
  n.Servico.xItemListaServico = "";
  t = Junto(TextoLayout(n));
  EXPECT_TRUE(std::regex_search(t, std::regex("Atividade:\\s*\\n\\s*Cabeleireiro\\n"))) << t;
  EXPECT_FALSE(Tem(t, "OUTRAS INFORMAÇÕES")) << t;
  // Neither: no caption at all.
  d.Atividade = "";
  t = Texto(n);
  EXPECT_FALSE(Tem(t, "OUTRAS INFORMAÇÕES")) << t;
  EXPECT_FALSE(Tem(t, "Atividade")) << t;

  // Construction codes in the values band, which grows to hold them.
  n.ConstrucaoCivil.CodigoObra = "OB-77";
  n.ConstrucaoCivil.Art = "ART-9";
  const fs::path pdf = Pdf(n);
  t = Junto(testepdf::TextoLayout(pdf));
  EXPECT_TRUE(Tem(t, "DETALHAMENTO ESPECIFICO DA CONSTRUÇÃO CIVIL")) << t;
  EXPECT_TRUE(Tem(t, "Código da Obra: OB-77")) << t;
  EXPECT_TRUE(Tem(t, "Código ART: ART-9")) << t;
}

TEST_F(SimplISS, ObservationsWithTheQRCodeOfTheLink) {
  cg->QuebradeLinha = "|";
  TNFSe& n = Nota();
  n.OutrasInformacoes = "Texto da nota|segunda linha";
  d.OutrasInformacaoesImp = "Texto do sistema";
  n.InformacoesComplementares = "Complementar";
  std::string t = TextoLayout(n);
  // The invoice's own text comes first here, the printout's only without it.
  EXPECT_TRUE(std::regex_search(t, std::regex("Observações:\\s+Texto da nota\\s*\\n\\s*segunda linha\\s*\\n\\s*"
                                              "Complementar")))
      << t;
  EXPECT_FALSE(Tem(t, "Texto do sistema")) << t;
  n.OutrasInformacoes = "";
  EXPECT_TRUE(Tem(TextoLayout(n), "Texto do sistema"));

  const std::string link = "https://nfse.campinas.sp.gov.br/consulta?n=123&c=AB12-CD34";
  n.Link = link;
  const fs::path pdf = Pdf(n);
  EXPECT_EQ(testepdf::QRCodes(pdf), std::vector<std::string>{link});
  n.Link = "";
  EXPECT_TRUE(testepdf::QRCodes(Pdf(n)).empty());
}

}  // namespace
}  // namespace vexa
