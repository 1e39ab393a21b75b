#include "NotaTeste.hpp"

#include <regex>

#include "PdfTeste.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaStreams.hpp"

namespace testenota {

using namespace vexa;

std::string Junto(const std::string& ATexto) { return std::regex_replace(ATexto, std::regex("[ \t]+"), " "); }

bool Tem(const std::string& ATexto, const std::string& AParte) { return ATexto.find(AParte) != std::string::npos; }

int Ocorrencias(const std::string& ATexto, const std::string& AParte) {
  int n = 0;
  for (size_t p = ATexto.find(AParte); p != std::string::npos; p = ATexto.find(AParte, p + 1)) ++n;
  return n;
}

TNFSe& Completa(TVexaNFSeX& c) {
  TNFSe& n = c.NotasFiscais().New()->NFSe();
  n.Numero = "123";
  n.CodigoVerificacao = "AB12-CD34";
  n.DataEmissao = EncodeDateTime(2024, 3, 5, 14, 5, 9, 0);
  n.Competencia = EncodeDate(2024, 3, 5);
  n.IdentificacaoRps.Numero = "45";
  n.IdentificacaoRps.Serie = "A";
  n.NfseSubstituida = "99";
  n.NaturezaOperacao = no1;
  n.RegimeEspecialTributacao = retMicroempresaMunicipal;
  n.OptanteSimplesNacional = snSim;
  n.IncentivadorCultural = snNao;

  n.Prestador.RazaoSocial = "Salão Bela Vista Ltda";
  n.Prestador.NomeFantasia = "Bela Vista";
  n.Prestador.IdentificacaoPrestador.CpfCnpj = "11222333000181";
  n.Prestador.IdentificacaoPrestador.InscricaoMunicipal = "778899";
  n.Prestador.IdentificacaoPrestador.InscricaoEstadual = "ISENTO";
  n.Prestador.Endereco.Endereco = "Rua das Flores";
  n.Prestador.Endereco.Numero = "100";
  n.Prestador.Endereco.Complemento = "Sala 2";
  n.Prestador.Endereco.Bairro = "Centro";
  n.Prestador.Endereco.xMunicipio = "Campinas";
  n.Prestador.Endereco.UF = "SP";
  n.Prestador.Endereco.CEP = "13010100";
  n.Prestador.Contato.Telefone = "1932345678";
  n.Prestador.Contato.Email = "contato@belavista.com.br";

  n.Tomador.RazaoSocial = "Maria Souza";
  n.Tomador.IdentificacaoTomador.CpfCnpj = "12345678909";
  n.Tomador.IdentificacaoTomador.InscricaoMunicipal = "5544";
  n.Tomador.Endereco.Endereco = "Av. Brasil";
  n.Tomador.Endereco.Numero = "1500";
  n.Tomador.Endereco.Bairro = "Jardim";
  n.Tomador.Endereco.Complemento = "Apto 31";
  n.Tomador.Endereco.xMunicipio = "Campinas";
  n.Tomador.Endereco.UF = "SP";
  n.Tomador.Endereco.CEP = "13020200";
  n.Tomador.Contato.Telefone = "19987654321";
  n.Tomador.Contato.Email = "maria@exemplo.com.br";

  TDadosServico& s = n.Servico;
  s.Discriminacao = "Corte e escova";
  s.ItemListaServico = "06.01";
  s.xItemListaServico = "Barbearia, cabeleireiros";
  s.CodigoCnae = "9602501";
  s.MunicipioPrestacaoServico = "Campinas/SP";
  TValores& v = s.Valores;
  v.ValorServicos = 1234.56;
  v.ValorDeducoes = 10;
  v.DescontoIncondicionado = 20;
  v.DescontoCondicionado = 30;
  v.ValorPis = 1.11;
  v.ValorCofins = 2.22;
  v.ValorIr = 3.33;
  v.ValorInss = 4.44;
  v.ValorCsll = 5.55;
  v.RetencoesFederais = 16.65;
  v.OutrasRetencoes = 7;
  v.ValorIssRetido = 8;
  v.BaseCalculo = 1204.56;
  v.Aliquota = 2;
  v.ValorIss = 24.09;
  v.IssRetido = stNormal;
  v.ValorLiquidoNfse = 1152.91;
  v.ValorTotalNotaFiscal = 1234.56;
  return n;
}

void TLayoutTeste::SetUp() {
  // A provider object with general settings; the configured provider picks the layout.
  c.SetProvedor(proAgili, ve100);
  c.Configuracoes().Geral().Provedor = FLayout;
  cg = c.ConfigGeralProvedor();
  ASSERT_NE(cg, nullptr);
  d.SetVexaNFSe(&c);
  d.MostraStatus = false;
  d.Relogio = &relogio;
}

std::filesystem::path TLayoutTeste::Pdf(TNFSe& n) {
  TMemoryStream m;
  d.ImprimirDANFSePDF(m, &n);
  return testepdf::Gravar(home.path(), "nota" + std::to_string(++FPdfs) + ".pdf", m.DataString());
}

std::string TLayoutTeste::TextoLayout(TNFSe& n) { return testepdf::TextoLayout(Pdf(n)); }

}  // namespace testenota
