/*
 * Fills invoices with fixed data for the printing tests. Completa adds a new invoice to the
 * component's list and sets its parts, and Longa calls Completa and then overwrites fields with
 * long texts and large amounts. Both return a reference to the invoice inside the component, so a
 * test can change single fields before it prints. The amounts are stored as given, with no
 * calculation here, so a change to one of them means working out the related ones by hand.
 */
#include "NotaCompleta.hpp"

#include <cstdio>

#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaUtil.DateTime.hpp"

namespace testenota {

using namespace vexa;

// Each call adds another invoice to the list of c, so two calls on one component leave two
// invoices. The reference is into that list and must not be used after c is gone.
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
  // The sum of the five federal amounts above: 1.11 + 2.22 + 3.33 + 4.44 + 5.55 = 16.65.
  v.RetencoesFederais = 16.65;
  v.OutrasRetencoes = 7;
  v.ValorIssRetido = 8;
  // Services less the deductions and the unconditional discount: 1234.56 - 10 - 20 = 1204.56. The
  // conditional discount of 30 does not lower the base.
  v.BaseCalculo = 1204.56;
  v.Aliquota = 2;
  // 2% of the base: 1204.56 * 0.02 = 24.0912, rounded to cents.
  v.ValorIss = 24.09;
  v.IssRetido = stNormal;
  // Services less the federal withholdings, the other withholdings, the withheld ISS and both
  // discounts: 1234.56 - 16.65 - 7 - 8 - 20 - 30 = 1152.91. The deductions of 10 reduce the base
  // but not this amount.
  v.ValorLiquidoNfse = 1152.91;
  v.ValorTotalNotaFiscal = 1234.56;
  return n;
}

// Fields that are not set again keep the values from Completa, such as the rate of 2, the issue
// date and the service codes. A change there therefore reaches this invoice too.
TNFSe& Longa(TVexaNFSeX& c) {
  TNFSe& n = Completa(c);
  n.Numero = "2024000123";
  n.CodigoVerificacao = "9F3A-B71C-04DE-88F2";
  n.IdentificacaoRps.Numero = "987654";
  n.IdentificacaoRps.Serie = "A1";
  n.DataEmissaoRps = EncodeDate(2024, 3, 4);
  // The query repeats the provider's CNPJ, the invoice number and the verification code set on
  // this invoice; change them together.
  n.Link = "https://nfse.sjc.sp.gov.br/consulta?cnpj=11222333000181&numero=2024000123&codigo=9F3A-B71C-04DE-88F2";

  n.Prestador.RazaoSocial = "Salão de Beleza e Estética Avançada Nossa Senhora Glória EPP";
  n.Prestador.NomeFantasia = "Espaço Glória: Cabeleireiros, Manicures e Terapias Capilares";
  n.Prestador.IdentificacaoPrestador.InscricaoMunicipal = "123456789012";
  n.Prestador.IdentificacaoPrestador.InscricaoEstadual = "123.456.789.110";
  n.Prestador.Endereco.Endereco = "Avenida Presidente Juscelino Kubitschek de Oliveira";
  n.Prestador.Endereco.Numero = "12345";
  n.Prestador.Endereco.Complemento = "Bloco B, Sala 1203, Edifício Centro Empresarial Paulista";
  n.Prestador.Endereco.Bairro = "Jardim Nossa Senhora Aparecida da Conceição";
  n.Prestador.Endereco.xMunicipio = "São José dos Campos";
  n.Prestador.Endereco.CEP = "12246870";
  n.Prestador.Contato.Telefone = "12987654321";
  n.Prestador.Contato.Email = "atendimento.financeiro@salaonossasenhoragloria.com.br";

  n.Tomador.RazaoSocial = "Maria Aparecida da Conceição Cavalcanti de Albuquerque Neves";
  n.Tomador.IdentificacaoTomador.InscricaoMunicipal = "998877665544";
  n.Tomador.IdentificacaoTomador.InscricaoEstadual = "987.654.321.000";
  n.Tomador.Endereco.Endereco = "Rua Doutor Antônio Augusto de Almeida Prado Sobrinho";
  n.Tomador.Endereco.Numero = "9876";
  n.Tomador.Endereco.Complemento = "Apartamento 1504, Torre Norte, Condomínio Parque das Águas";
  n.Tomador.Endereco.Bairro = "Vila Industrial de São Bernardo do Campo";
  n.Tomador.Endereco.xMunicipio = "São José dos Campos";
  n.Tomador.Endereco.CEP = "12220000";
  n.Tomador.Contato.Telefone = "12912345678";
  n.Tomador.Contato.Email = "maria.aparecida.albuquerque.neves@provedor-exemplo.com.br";

  std::string discriminacao;
  for (int i = 1; i <= kLinhasDiscriminacao; ++i) {
    // A line takes 68 bytes in UTF-8, where each accented letter counts as two, plus the closing
    // NUL. A longer text must still fit in 96 bytes, or snprintf cuts it, possibly inside a
    // character.
    char linha[96];
    std::snprintf(linha, sizeof linha, "Linha %03d: corte, escova, hidratação e tratamento capilar completo", i);
    // The break goes before each line except the first, so the text does not end in an empty line
    // that would count as one more.
    discriminacao += (i > 1 ? "\n" : "") + std::string(linha);
  }
  n.Servico.Discriminacao = discriminacao;

  TValores& v = n.Servico.Valores;
  v.ValorServicos = 1234567.89;
  // With deductions and discounts at zero, the base equals the value of the services.
  v.ValorDeducoes = 0;
  v.DescontoIncondicionado = 0;
  v.DescontoCondicionado = 0;
  v.BaseCalculo = 1234567.89;
  // 2% of 1234567.89 is 24691.3578, rounded to cents.
  v.ValorIss = 24691.36;
  v.ValorLiquidoNfse = 1234567.89;
  v.ValorTotalNotaFiscal = 1234567.89;
  return n;
}

}  // namespace testenota
