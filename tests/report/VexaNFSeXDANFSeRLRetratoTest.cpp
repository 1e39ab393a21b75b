// The portrait DANFSe read back from its PDF: captions and values of every band
// (pdftotext -layout), the rules that choose what is printed, and the QR code of the
// invoice's link decoded from the rendered page.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "NotaTeste.hpp"
#include "PdfTeste.hpp"
#include "TestSupport.hpp"
#include "VexaClock.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXDANFSeRLClass.hpp"
#include "VexaNFSeXDANFSeRLRetrato.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaStreams.hpp"
#include "VexaUtil.DateTime.hpp"

namespace vexa {
namespace {

namespace fs = std::filesystem;

using testenota::TRelogioFixo;

using testenota::Junto;
using testenota::Ocorrencias;
using testenota::Tem;

class Retrato : public ::testing::Test {
protected:
  testsupport::TempDir home;
  testsupport::ScopedEnv env{"QUORVANE_HOME", home.str().c_str()};
  TVexaNFSeX c;
  TVexaNFSeXDANFSeRL d;
  TRelogioFixo relogio;
  TConfigGeral* cg = nullptr;
  int pdfs = 0;

  void SetUp() override {
    c.SetProvedor(proAgili, ve100);
    cg = c.ConfigGeralProvedor();
    ASSERT_NE(cg, nullptr);
    d.SetVexaNFSe(&c);
    d.MostraStatus = false;
    d.Relogio = &relogio;
  }

  TNFSe& Nota() { return testenota::Completa(c); }

  // The invoice printed as a PDF file; returns its path.
  fs::path Pdf(TNFSe& n) {
    TMemoryStream m;
    d.ImprimirDANFSePDF(m, &n);
    return testepdf::Gravar(home.path(), "nota" + std::to_string(++pdfs) + ".pdf", m.DataString());
  }
  std::string Texto(TNFSe& n) { return testepdf::TextoLayout(Pdf(n)); }
};

TEST_F(Retrato, EveryBandPrintsItsCaptionsAndValues) {
  cg->ImprimirLocalPrestServ = true;
  cg->ImprimirOptanteSN = true;
  d.Prefeitura = "PREFEITURA MUNICIPAL DE CAMPINAS";
  d.Atividade = "Cabeleireiro";
  d.Usuario = "joana";
  TNFSe& n = Nota();
  const fs::path pdf = Pdf(n);
  EXPECT_EQ(testepdf::Paginas(pdf), 1);
  const std::string t = Junto(testepdf::TextoLayout(pdf));

  const char* esperados[] = {
      // header
      "PREFEITURA MUNICIPAL DE CAMPINAS", "Nota Fiscal de Serviço Eletrônica - NFS-e", "Número da Nota",
      "00000000123", "Data e Hora de Emissão", "05/03/2024 14:05:09", "Código de Verificação:", "AB12-CD34",
      "Competência: 03/2024", "Num. RPS/Ser.: 45/A", "Número NFSe substituída: 99",
      "Município de Prestação do Serviço: Campinas/SP", "Página 1/1",
      // provider
      "PRESTADOR DE SERVIÇOS", "Nome/Razão Social: Salão Bela Vista Ltda", "CPF/CNPJ: 11.222.333/0001-81",
      "IM: 778899", "IE: ISENTO", "Rua das Flores, 100 Sala 2", "Centro - Campinas - SP CEP: 13010-100",
      "Fone: (19)3234-5678 e-mail: contato@belavista.com.br",
      // taker
      "TOMADOR DE SERVIÇOS", "Nome/Razão Social: Maria Souza", "CPF/CNPJ: 123.456.789-09",
      "Inscrição Municipal: 5544", "Inscrição Estadual:", "Endereço: Av. Brasil, 1500 - Jardim - CEP: 13020-200",
      "Complemento: Apto 31", "Município: Campinas", "UF: SP", "Telefone: (19)98765-4321",
      "e-mail: maria@exemplo.com.br",
      // discrimination and codes
      "DISCRIMINAÇÃO DOS SERVIÇOS", "Corte e escova", "Código Serviço:", "06.01 - Barbearia, cabeleireiros",
      "Atividade: Cabeleireiro", "Código CNAE: 9602501",
      // values
      "TRIBUTOS FEDERAIS", "PIS (R$)", "COFINS (R$)", "IR (R$)", "INSS (R$)", "CSLL (R$)", "1,11", "2,22", "3,33",
      "4,44", "5,55", "Detalhamento de Valores - Prestador dos Serviços", "Outras Informações",
      "Cálculo do ISSQN devido no Município", "Valor dos Serviços 1.234,56", "(-) Desconto Incondicionado 20,00",
      "(-) Desconto Condicionado 30,00", "(-) Retenções Federais 16,65", "(-) Outras Retenções 7,00",
      "(-) ISS Retido 8,00", "(=) Valor Líquido", "1.152,91", "Natureza da Operação", "Regime Especial de Tributação",
      "Opção Simples Nacional", "Incentivador Cultural", "(-) Deduções permitidas em Lei 10,00",
      "(=) Base de Cálculo 1.204,56", "(x) Alíquota (%) 2,00", "ISS a reter:", "(=) Valor ISS", "24,09",
      "VALOR TOTAL DA NOTA = R$ 1.234,56",
      // other information and footer
      "OUTRAS INFORMAÇÕES", "DATA / HORA DA IMPRESSÃO: 07/06/2024 08:09:10 - joana",
      "Desenvolvido por Biblioteca Vexa"};
  for (const char* e : esperados) EXPECT_TRUE(Tem(t, e)) << e << "\n" << t;

  // The coded fields are described by the provider.
  IVexaNFSeXProvider& p = *c.Provider();
  for (const std::string& desc : {p.NaturezaOperacaoDescricao(no1),
                                  p.RegimeEspecialTributacaoDescricao(retMicroempresaMunicipal),
                                  p.SituacaoTributariaDescricao(stNormal)}) {
    ASSERT_FALSE(desc.empty());
    EXPECT_TRUE(Tem(t, desc)) << desc << "\n" << t;
  }

  // Nothing that only shows on request, in homologation or with construction codes.
  for (const char* ausente : {"AMBIENTE DE HOMOLOGAÇÃO", "NFS-e CANCELADA", "Recebi(emos) de",
                              "CONSTRUÇÃO CIVIL", "Código da Obra", "Taxa Turismo", "NIF:", "Chave de Acesso"})
    EXPECT_FALSE(Tem(t, ausente)) << ausente << "\n" << t;
  // No link, no QR code.
  EXPECT_TRUE(testepdf::QRCodes(pdf).empty());
}

TEST_F(Retrato, EmissionCompetenceAndRpsForms) {
  // Date and time in the fixed profile; a time of day prints whenever there is one.
  struct Caso {
    TDateTime data;
    const char* texto;
  } casos[] = {
      {EncodeDateTime(2024, 3, 5, 0, 0, 0, 0), "05/03/2024"},
      {EncodeDateTime(2024, 3, 5, 14, 5, 9, 0), "05/03/2024 14:05:09"},
      {EncodeDateTime(2024, 3, 5, 0, 30, 15, 0), "05/03/2024 00:30:15"},
  };
  for (const Caso& k : casos) EXPECT_EQ(TfrlXDANFSeRLRetrato::DataHoraEmissao(k.data), k.texto);

  TNFSe& n = Nota();
  n.DataEmissao = EncodeDate(2024, 3, 5);
  n.Competencia = 0;
  n.IdentificacaoRps.Serie = "";
  n.Numero = "NFSE-ABC";  // not a number: printed as the invoice states it
  std::string t = Junto(Texto(n));
  EXPECT_TRUE(Tem(t, "Data e Hora de Emissão")) << t;
  EXPECT_FALSE(Tem(t, "00:00:00")) << t;
  EXPECT_TRUE(std::regex_search(t, std::regex("Competência: Num\\. RPS/Ser\\.: 45 Número"))) << t;
  EXPECT_TRUE(Tem(t, "NFSE-ABC")) << t;
  EXPECT_FALSE(Tem(t, "00000000000")) << t;

  n.Competencia = EncodeDate(2024, 3, 5);
  d.DataCompetenciaCompleta = true;
  t = Junto(Texto(n));
  EXPECT_TRUE(Tem(t, "Competência: 05/03/2024")) << t;
  EXPECT_FALSE(Tem(t, "Competência: 03/2024")) << t;
}

TEST_F(Retrato, TakerIdentificationAndAddressCases) {
  TNFSe& n = Nota();
  n.Tomador.IdentificacaoTomador.Nif = "PT509876543";
  n.Tomador.Endereco.UF = "EX";
  n.Tomador.Endereco.xPais = "Portugal";
  n.Tomador.RazaoSocial = "A & <B>";
  std::string t = Junto(Texto(n));
  EXPECT_TRUE(Tem(t, "NIF: PT509876543")) << t;
  EXPECT_FALSE(Tem(t, "123.456.789-09")) << t;
  EXPECT_TRUE(Tem(t, "Endereço: Av. Brasil, Pais: Portugal\n")) << t;
  // Plain text, never markup.
  EXPECT_TRUE(Tem(t, "Nome/Razão Social: A & <B>")) << t;

  // Without a street on the invoice: the printout's taker address and the CEP.
  n.Tomador.Endereco.Endereco = "";
  n.Tomador.Endereco.UF = "SP";
  d.Tomador.Endereco = "  Rua Guardada, 9 ";
  t = Junto(Texto(n));
  EXPECT_TRUE(Tem(t, "Endereço: Rua Guardada, 9 - CEP: 13020-200")) << t;
  // A missing CEP prints nothing, neither zeros nor its caption.
  n.Tomador.Endereco.CEP = "";
  EXPECT_EQ(TfrlXDANFSeRL::EnderecoTomador(n, d.Tomador), "Rua Guardada, 9");

  const std::pair<std::string, std::string> cpf = {"CPF/CNPJ:", "123.456.789-09"};
  n.Tomador.IdentificacaoTomador.Nif = "";
  EXPECT_EQ(TfrlXDANFSeRL::IdentificacaoTomador(n), cpf);
}

TEST_F(Retrato, ServiceCodesAreListedOncePerDistinctCode) {
  TNFSe& n = Nota();
  auto item = [&n](const char* codigo, const char* desc) {
    auto* it = n.Servico.ItemServico.New();
    it->ItemListaServico = codigo;
    it->xItemListaServico = desc;
  };
  item("11.01", "Guarda de veículos");
  item("1.01", "Análise de sistemas");
  item("11.01", "Guarda de veículos");
  item("", "");
  n.Servico.CodigoNBS = "115022000";
  n.Servico.xCodigoTributacaoMunicipio = "Serviços de guarda";
  n.Servico.CodigoCnae = "5223100";
  d.Atividade = "Estacionamento";
  EXPECT_EQ(TfrlXDANFSeRLRetrato::CodigosServico(n, d.Atividade),
            "Código Serviço:\n"
            "   11.01 - Guarda de veículos\n"
            "   1.01 - Análise de sistemas\n"
            "Código NBS: 115022000\n"
            "Atividade: Estacionamento\n"
            "Cod. Tributacao Municipio: Serviços de guarda\n"
            "Código CNAE: 5223100");
  const std::string t = Texto(n);
  EXPECT_TRUE(std::regex_search(t, std::regex("Código Serviço:\\s+11\\.01 - Guarda de veículos\\s+"
                                              "1\\.01 - Análise de sistemas\\s+Código NBS: 115022000")))
      << t;
  EXPECT_EQ(Ocorrencias(t, "11.01 - "), 1) << t;

  // Items without codes: the service's own code, when it has a description.
  TNFSe& s = Nota();
  s.Servico.ItemServico.New()->Descricao = "sem código";
  EXPECT_EQ(TfrlXDANFSeRLRetrato::CodigosServico(s, ""), "Código Serviço:\n   06.01 - Barbearia, cabeleireiros\nCódigo CNAE: 9602501");
  // Neither items nor a service-level description: no code caption at all.
  TNFSe& vazio = Nota();
  vazio.Servico.xItemListaServico = "";
  vazio.Servico.CodigoCnae = "";
  EXPECT_EQ(TfrlXDANFSeRLRetrato::CodigosServico(vazio, ""), "");
  EXPECT_FALSE(Tem(Texto(vazio), "Código Serviço:"));
}

TEST_F(Retrato, EnvironmentAndCancellationBanner) {
  TNFSe& n = Nota();
  const std::string homologacao = "AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL";
  // Each way an invoice counts as cancelled.
  const std::vector<std::function<void(bool)>> cancelamentos = {
      [&](bool on) { d.Cancelada = on; },
      [&](bool on) { n.NfseCancelamento.DataHora = on ? EncodeDate(2024, 3, 6) : 0; },
      [&](bool on) { n.SituacaoNfse = on ? snCancelado : snNormal; },
      [&](bool on) { n.StatusRps = on ? srCancelado : srNormal; },
  };
  for (TnfseSimNao producao : {snSim, snNao}) {
    d.Producao = producao;
    std::string t = Texto(n);
    EXPECT_EQ(Tem(t, homologacao), producao == snNao) << t;
    EXPECT_FALSE(Tem(t, "NFS-e CANCELADA")) << t;
    for (size_t i = 0; i < cancelamentos.size(); ++i) {
      cancelamentos[i](true);
      t = Texto(n);
      EXPECT_TRUE(Tem(t, "NFS-e CANCELADA")) << i << t;
      EXPECT_FALSE(Tem(t, homologacao)) << i << t;
      cancelamentos[i](false);
    }
  }
}

TEST_F(Retrato, TotalWithTourismTaxAndTheNationalStandard) {
  TNFSe& n = Nota();
  n.Servico.Valores.ValorTaxaTurismo = 2;
  n.Servico.Valores.ValorTotalNotaFiscal = 1236.56;
  EXPECT_TRUE(Tem(Junto(Texto(n)), "VALOR TOTAL DA NOTA + (Taxa Turismo 2,00) = R$ 1.236,56"));

  cg->ImprimirOptanteSN = true;
  n.OptanteSN = osnOptanteMEEPP;
  c.Configuracoes().Geral().Provedor = proPadraoNacional;  // the provider object stays
  const std::string t = Junto(Texto(n));
  EXPECT_TRUE(Tem(t, "Chave de Acesso:")) << t;
  EXPECT_FALSE(Tem(t, "Código de Verificação:")) << t;
  EXPECT_FALSE(Tem(t, "Natureza da Operação")) << t;
  EXPECT_FALSE(Tem(t, c.Provider()->NaturezaOperacaoDescricao(no1))) << t;
  EXPECT_FALSE(Tem(t, "Incentivador Cultural")) << t;
  EXPECT_TRUE(std::regex_search(t, std::regex("Opção Simples Nacional[^]*ME/EPP"))) << t;

  // The simple-national choice prints only when the provider asks for it.
  cg->ImprimirOptanteSN = false;
  EXPECT_FALSE(Tem(Texto(n), "Opção Simples Nacional"));
}

TEST_F(Retrato, QRCodeOfTheLinkBesideTheNarrowedMemo) {
  TNFSe& n = Nota();
  // A long line of other information shows how wide the memo is.
  std::string longa;
  for (int i = 0; i < 40; ++i) longa += "informacao" + std::to_string(i) + " ";
  n.OutrasInformacoes = longa;
  // Right edge (points) of the widest word of the memo; the QR frame starts at 623
  // pixels from the left margin (6 mm).
  const double inicioQR = 6 / 25.4 * 72 + 623 * 0.75;
  auto direita = [](const fs::path& pdf) {
    double x = 0;
    for (const auto& p : testepdf::Palavras(pdf))
      if (p.Texto.rfind("informacao", 0) == 0) x = std::max(x, p.XMax);
    return x;
  };

  const fs::path sem = Pdf(n);
  EXPECT_TRUE(testepdf::QRCodes(sem).empty());
  EXPECT_GT(direita(sem), inicioQR);

  for (const std::string& link : {std::string("https://nfse.campinas.sp.gov.br/consulta?cnpj=11222333000181&n=123&c=AB12"),
                                 std::string("https://exemplo.gov.br/nfse/São Paulo/ação?x=1")}) {
    n.Link = link;
    const fs::path com = Pdf(n);
    EXPECT_EQ(testepdf::QRCodes(com), std::vector<std::string>{link});
    EXPECT_LT(direita(com), inicioQR);
    // The band grows to hold the code: the footer below it is not overlapped.
    EXPECT_EQ(testepdf::Paginas(com), 1);
  }

  // A link longer than a QR code holds prints the invoice without a code, the memo
  // at full width.
  n.Link = "https://exemplo.gov.br/" + std::string(5000, 'a');
  const fs::path longo = Pdf(n);
  EXPECT_TRUE(testepdf::QRCodes(longo).empty());
  EXPECT_GT(direita(longo), inicioQR);
}

TEST_F(Retrato, OtherInformationFooterAndStub) {
  c.SetProvedor(proAgili, ve100);
  cg = c.ConfigGeralProvedor();
  cg->QuebradeLinha = "|";
  TNFSe& n = Nota();
  n.Servico.MunicipioIncidencia = 3509502;
  n.Servico.xMunicipioIncidencia = "Campinas";
  n.OutrasInformacoes = "do invoice";
  d.OutrasInformacaoesImp = "Texto do sistema|segunda linha";
  n.InformacoesComplementares = "Complementar|linha 2";
  n.Servico.infoCompl.xInfComp = "Info do serviço";
  d.Prefeitura = "PREFEITURA DE CAMPINAS|Secretaria de Finanças";
  d.Sistema = "";
  d.ImprimeCanhoto = true;
  const std::string t = testepdf::TextoLayout(Pdf(n));
  EXPECT_TRUE(std::regex_search(t, std::regex("PREFEITURA DE CAMPINAS[^\\n]*\\n[^\\n]*Secretaria de Finanças"))) << t;
  EXPECT_TRUE(std::regex_search(t, std::regex("Cod/Municipio da incidencia do ISSQN: 3509502 / Campinas\\s*\\n\\s*"
                                              "Texto do sistema\\s*\\n\\s*segunda linha\\s*\\n\\s*"
                                              "Complementar\\s*\\n\\s*linha 2\\s*\\n\\s*Info do serviço")))
      << t;
  EXPECT_FALSE(Tem(t, "do invoice")) << t;  // the printout's text takes precedence
  EXPECT_FALSE(Tem(t, "Desenvolvido por")) << t;
  EXPECT_FALSE(Tem(t, "DATA / HORA DA IMPRESSÃO")) << t;  // no user
  const std::string j = Junto(t);
  EXPECT_TRUE(Tem(j, "Recebi(emos) de Salão Bela Vista Ltda")) << t;
  EXPECT_TRUE(Tem(j, "os serviços constantes da Nota Fiscal Eletronica de Serviço (NFSe) ao lado.")) << t;
  EXPECT_TRUE(Tem(j, "Emissão:05/03/24-Tomador:Maria Souza-Total:1.152,91")) << t;
  EXPECT_TRUE(Tem(j, "DATA")) << t;
  EXPECT_TRUE(Tem(j, "_______ / _______ / __________")) << t;
  EXPECT_TRUE(Tem(j, "Identificação e Assinatura do Recebedor")) << t;
  EXPECT_EQ(Ocorrencias(j, "00000000123"), 2) << t;  // header and stub

  // Without the printout's text, the invoice's own.
  d.OutrasInformacaoesImp = "";
  EXPECT_TRUE(Tem(Texto(n), "do invoice"));
}

TEST_F(Retrato, ProviderDataLogoAndPlaceOfService) {
  TNFSe& n = Nota();
  n.Prestador.RazaoSocial = "";
  n.Prestador.Endereco.CEP = "";
  n.Prestador.Contato.Telefone = "";
  std::string t = Junto(Texto(n));
  EXPECT_TRUE(Tem(t, "Nome/Razão Social: Bela Vista")) << t;  // trade name when no company name
  EXPECT_TRUE(Tem(t, "Centro - Campinas - SP\n e-mail: contato@belavista.com.br")) << t;
  EXPECT_FALSE(Tem(t, "Fone:")) << t;
  EXPECT_FALSE(Tem(t, "Município de Prestação do Serviço")) << t;  // the provider does not ask for it

  // An expanded logo takes the municipality's place.
  const std::string logo = testepdf::PngSolido(40, 10, 0x0000FF);
  d.Logo = logo;
  d.Prefeitura = "PREFEITURA";
  d.ExpandeLogoMarca = true;
  const fs::path expandido = Pdf(n);
  EXPECT_FALSE(Tem(testepdf::TextoLayout(expandido), "PREFEITURA")) << t;
  // Blue across the expanded frame (580 x 130 from 9, 9), at 96 dpi beyond the margins.
  const int mx = static_cast<int>(6 / 25.4 * 96), my = static_cast<int>(8 / 25.4 * 96);
  EXPECT_EQ(testepdf::Pixel(expandido, mx + 500, my + 120), 0x0000FFu);
  // A logo size set by the program keeps the layout's frame.
  d.TamanhoLogoWidth = 100;
  const fs::path normal = Pdf(n);
  EXPECT_TRUE(Tem(testepdf::TextoLayout(normal), "PREFEITURA"));
  EXPECT_EQ(testepdf::Pixel(normal, mx + 500, my + 120), 0xFFFFFFu);
}

TEST_F(Retrato, ItemTableInItemMode) {
  cg->DetalharServico = true;
  TNFSe& n = Nota();
  auto item = [&n](const char* desc, double unit, double qtd, double total, double base, double iss) {
    auto* it = n.Servico.ItemServico.New();
    it->Descricao = desc;
    it->ValorUnitario = unit;
    it->Quantidade = qtd;
    it->ValorTotal = total;
    it->BaseCalculo = base;
    it->ValorISS = iss;
  };
  item("Corte masculino", 45.5, 2, 91, 91, 1.82);
  item("Escova", 1200, 1, 1200, 1200, 24);
  const std::string t = Junto(Texto(n));
  EXPECT_TRUE(Tem(t, "Descrição Valor Unitário Qtde Valor do Serviço Base Cálc. (%) Valor ISS")) << t;
  EXPECT_TRUE(Tem(t, "Corte masculino 45,50 2,00 91,00 91,00 1,82")) << t;
  EXPECT_TRUE(Tem(t, "Escova 1.200,00 1,00 1.200,00 1.200,00 24,00")) << t;
  EXPECT_FALSE(Tem(t, "Corte e escova")) << t;  // the free discrimination is left out
}

}  // namespace
}  // namespace vexa
