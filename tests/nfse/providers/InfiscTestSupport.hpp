// The Infisc own-layout writer and reader on the test provider of the core tests
// (data version "1.00" or "1.1", line-break text ";"), a small municipality catalogue,
// and sample invoices.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../core/VexaNFSeXProviderTestSupport.hpp"
#include "Infisc.GravarXml.hpp"
#include "Infisc.LerXml.hpp"
#include "VexaDFe.hpp"
#include "VexaNFSeXCatalogo.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {

// Shared base for fixtures. Its members are protected, so a test reaches them by deriving. It does
// not inherit from a test class itself, which leaves that base to the deriving fixture.
class InfiscBase {
protected:
  // Must stay declared before p100 and p101: members are initialized in declaration order, and
  // both providers are created with the address of dfe.
  TVexaDFe dfe;
  std::shared_ptr<TProvedorTeste> p100 = Provedor("1.00");
  std::shared_ptr<TProvedorTeste> p101 = Provedor("1.1");
  // Sections are keyed by municipality code. These are the two codes the sample invoices use, so
  // an invoice with another code has no entry here.
  TCatalogoNFSe catalogo{"[4305108]\r\nNome=Caxias do Sul\r\nUF=RS\r\n[4303905]\r\nNome=Campo Bom\r\nUF=RS\r\n"};

  // Each call creates a separate provider, so changing the configuration of one version leaves the
  // other alone.
  std::shared_ptr<TProvedorTeste> Provedor(const char* VersaoDados) {
    auto r = TVexaNFSeXProvider::Criar<TProvedorTeste>(&dfe);
    r->GetConfigWebServices().VersaoDados = VersaoDados;
    return r;
  }
  // The writer of the version (1.0 unless v101), ready for n.
  std::unique_ptr<TNFSeW_Infisc> Writer(TNFSe& n, bool v101) {
    std::unique_ptr<TNFSeW_Infisc> w;
    if (v101)
      w = TNFSeWClass::Criar<TNFSeW_Infisc101>(p101);
    else
      w = TNFSeWClass::Criar<TNFSeW_Infisc>(p100);
    w->NFSe = &n;
    w->IniParams = &catalogo;
    return w;
  }
  // The document of n in the version; the writer's alerts in Alertas.
  std::string Gerar(TNFSe& n, bool v101, std::vector<std::string>* Alertas = nullptr) {
    auto w = Writer(n, v101);
    // A failed generation marks the test as failed but does not stop here, so the alerts are still
    // copied and the document is returned as far as it was built.
    EXPECT_TRUE(w->GerarXml());
    if (Alertas) *Alertas = w->ListaDeAlertas;
    return w->Document().GetXml();
  }
  // Reads xml into n (not cleared first); the reader's alerts in Alertas.
  void Ler(TNFSe& n, const std::string& xml, bool v101 = true, std::vector<std::string>* Alertas = nullptr) {
    // One reader class serves both versions; only the provider passed to it differs.
    auto r = TNFSeRClass::Criar<TNFSeR_Infisc>(v101 ? p101 : p100);
    r->NFSe = &n;
    r->IniParams = &catalogo;
    r->Arquivo = xml;
    // On failure this leaves Ler at once, so Alertas keeps its previous content. The calling test
    // goes on unless it checks for the fatal failure itself.
    ASSERT_TRUE(r->LerXml());
    if (Alertas) *Alertas = r->ListaDeAlertas;
  }
};

// The element at the path (names separated by '/', from the root's children) of d;
// nullptr when absent.
inline const TVexaXmlNode* No(const TVexaXmlDocument& d, const std::string& Caminho) {
  const TVexaXmlNode* no = d.Root();
  size_t ini = 0;
  while (no && ini < Caminho.size()) {
    size_t fim = Caminho.find('/', ini);
    if (fim == std::string::npos) fim = Caminho.size();
    no = no->Childrens().FindAnyNs(Caminho.substr(ini, fim - ini));
    // Skips the separator. For "a/b" the steps are ini 0, fim 1, then ini 2, fim 3, then ini 4,
    // which ends the loop.
    ini = fim + 1;
  }
  return no;
}

// The element at the path as unformatted XML; empty when absent.
inline std::string Trecho(const std::string& xml, const std::string& Caminho) {
  TVexaXmlDocument d;
  d.LoadFromXml(xml);
  const TVexaXmlNode* no = No(d, Caminho);
  return no ? no->OuterXml() : std::string();
}

// Local names of the element's children, in order.
inline std::vector<std::string> Filhos(const std::string& xml, const std::string& Caminho) {
  TVexaXmlDocument d;
  d.LoadFromXml(xml);
  std::vector<std::string> r;
  if (const TVexaXmlNode* no = No(d, Caminho))
    for (const TVexaXmlNode* f : no->Childrens()) r.push_back(f->LocalName());
  return r;
}

// The parties, one plain service item and the service values.
inline void PreencherBasica(TNFSe& n) {
  n.Numero = "12";
  n.cNFSe = 345;
  n.ModeloNFSe = "55";
  n.SeriePrestacao = "a";
  n.DataEmissao = EncodeDateTime(2024, 5, 10, 14, 35, 20);
  n.NaturezaOperacao = no1;
  n.RegimeEspecialTributacao = retLucroPresumido;
  n.OptanteSimplesNacional = snNao;
  n.Producao = snNao;
  auto& p = n.Prestador;
  p.IdentificacaoPrestador.CpfCnpj = "11222333000181";
  p.IdentificacaoPrestador.InscricaoMunicipal = "12345";
  p.RazaoSocial = "Oficina Exemplo Ltda";
  p.Endereco.Endereco = "Rua Sinimbu";
  p.Endereco.Numero = "1500";
  p.Endereco.Bairro = "Centro";
  p.Endereco.CodigoMunicipio = "4305108";
  p.Endereco.xMunicipio = "Caxias do Sul";
  p.Endereco.UF = "RS";
  p.Endereco.CEP = "95020000";
  p.Endereco.CodigoPais = 1058;
  p.Endereco.xPais = "Brasil";
  p.Contato.Telefone = "5432221000";
  auto& t = n.Tomador;
  t.IdentificacaoTomador.CpfCnpj = "44555666000199";
  t.RazaoSocial = "Cliente SA";
  auto& s = n.Servico;
  s.CodigoMunicipio = "4305108";
  auto& it = *s.ItemServico.New();
  it.CodServ = "01";
  it.CodLCServ = "14";
  it.Descricao = "Revisao";
  it.Unidade = "UN";
  it.Quantidade = 1;
  it.ValorUnitario = 200;
  it.ValorTotal = 200;
  it.BaseCalculo = 200;
  // The amounts are fixed values, not computed here: 3% of 200 gives the ISS of 6. It is not taken
  // off the net value, which stays at 200.
  it.Aliquota = 3;
  it.ValorISS = 6;
  s.Valores.ValorServicos = 200;
  s.Valores.ValorLiquidoNfse = 200;
  s.Valores.IssRetido = stNormal;
}

// Every group of the layout filled.
inline void PreencherCompleta(TNFSe& n) {
  PreencherBasica(n);
  n.Canhoto = tcRodape;
  n.EmpreitadaGlobal = EgConstrucaoCivil;
  n.TipoEmissao = teContigenciaNFSe;
  n.infAdicAT = snSim;
  auto& p = n.Prestador;
  p.NomeFantasia = "Oficina";
  p.IdentificacaoPrestador.InscricaoEstadual = "0960001234";
  p.Endereco.Complemento = "Loja 2";
  p.Contato.Email = "contato@oficina.com.br";
  p.Contato.xSite = "www.oficina.com.br";
  auto& t = n.Tomador;
  t.IdentificacaoTomador.InscricaoMunicipal = "778899";
  t.IdentificacaoTomador.InscricaoEstadual = "0960005555";
  t.Endereco.Endereco = "Av. Julio de Castilhos";
  t.Endereco.Numero = "20";
  t.Endereco.Complemento = "Sala 3";
  t.Endereco.Bairro = "Lourdes";
  // A different municipality from the provider's, so mixing up the two addresses shows in the
  // result.
  t.Endereco.CodigoMunicipio = "4303905";
  t.Endereco.xMunicipio = "Campo Bom";
  t.Endereco.UF = "RS";
  t.Endereco.CEP = "93700000";
  t.Contato.Email = "compras@cliente.com.br";
  t.Contato.Telefone = "5135971000";
  auto& c = n.ConstrucaoCivil;
  c.Endereco.Endereco = "Rua da Obra";
  c.Endereco.Complemento = "Lote 4";
  c.Endereco.Numero = "77";
  c.Endereco.Bairro = "Industrial";
  c.Endereco.CEP = "95100000";
  c.Endereco.CodigoMunicipio = "4305108";
  c.Endereco.xMunicipio = "Caxias do Sul";
  c.Endereco.UF = "RS";
  c.Endereco.CodigoPais = 1058;
  c.Endereco.xPais = "Brasil";
  c.Art = "ART123";
  c.nCei = "CEI9";
  c.nProj = "PRJ1";
  c.nMatri = "MAT7";
  auto& tr = n.Transportadora;
  tr.xNomeTrans = "Transportes Serra";
  tr.xCpfCnpjTrans = "99888777000166";
  tr.xInscEstTrans = "0290001111";
  tr.xPlacaTrans = "IAB1C23";
  tr.xEndTrans = "Rod. RS-122 km 5";
  tr.cMunTrans = 4305108;
  tr.xMunTrans = "Caxias do Sul";
  tr.xUFTrans = "RS";
  tr.cPaisTrans = 1058;
  tr.xPaisTrans = "Brasil";
  tr.vTipoFreteTrans = tfTomador;

  auto& s = n.Servico;
  s.MunicipioIncidencia = 4305108;
  // The item added by PreencherBasica; index 0 is that item only if the list was empty before.
  auto& i1 = *s.ItemServico[0];
  i1.ItemListaServico = "14.01";
  i1.DescontoIncondicionado = 10;
  i1.ValorDeducoes = 5;
  i1.AliqReducao = 2;
  i1.ValorReducao = 4;
  // Each withholding is its rate on the full 200, without the discount or deduction: INSS 11% is
  // 22, IRRF 1.5% is 3, COFINS 3% is 6, CSLL 1% is 2 and PIS 0.65% is 1.3.
  i1.ValorBCINSS = 200;
  i1.AliqRetINSS = 11;
  i1.ValorINSS = 22;
  i1.ValorBCRetIRRF = 200;
  i1.AliqRetIRRF = 1.5;
  i1.ValorIRRF = 3;
  i1.ValorBCCOFINS = 200;
  i1.AliqRetCOFINS = 3;
  i1.ValorCOFINS = 6;
  i1.ValorBCCSLL = 200;
  i1.AliqRetCSLL = 1;
  i1.ValorCSLL = 2;
  i1.ValorBCPIS = 200;
  i1.AliqRetPIS = 0.65;
  i1.ValorPIS = 1.3;
  i1.totalAproxTribServ = 27.5;
  auto& i2 = *s.ItemServico.New();
  i2.CodServ = "02";
  i2.CodLCServ = "07";
  i2.Descricao = "Pintura";
  i2.Unidade = "M2";
  // A fractional quantity and a four-decimal price: 12.5 x 8.1234 = 101.5425, kept as 101.54, and
  // 4% of that is 4.06.
  i2.Quantidade = 12.5;
  i2.ValorUnitario = 8.1234;
  i2.ValorTotal = 101.54;
  i2.BaseCalculo = 101.54;
  i2.Aliquota = 4;
  i2.ValorISS = 4.06;
  i2.AliqISSST = 4;
  i2.ValorISSST = 4.06;
  auto& v = s.Valores;
  v.ValorServicos = 301.54;
  v.DescontoIncondicionado = 10;
  v.OutrosDescontos = 1.5;
  // 301.54 (200 + 101.54) less the discount of 10 and withholdings of 34.30 gives 257.24.
  // OutrosDescontos of 1.5 is not subtracted. Changing an item or a withholding means updating
  // these totals and the instalments.
  v.ValorLiquidoNfse = 257.24;
  v.totalAproxTrib = 40.1;
  v.ValorIr = 3;
  v.ValorPis = 1.3;
  v.ValorCofins = 6;
  v.ValorCsll = 2;
  v.ValorInss = 22;

  // The expenses, 35 and 12.4, are not part of ValorServicos or the net value.
  auto& d1 = *n.Despesa.New();
  d1.nItemDesp = "1";
  d1.xDesp = "Deslocamento";
  d1.dDesp = EncodeDate(2024, 5, 9);
  d1.vDesp = 35;
  auto& d2 = *n.Despesa.New();
  d2.nItemDesp = "2";
  d2.xDesp = "Pedagio";
  d2.dDesp = EncodeDate(2024, 5, 10);
  d2.vDesp = 12.4;
  // Two equal instalments that add up to the net value: 2 x 128.62 = 257.24.
  auto& f1 = *n.CondicaoPagamento.Parcelas.New();
  f1.Parcela = "1";
  f1.DataVencimento = EncodeDate(2024, 6, 10);
  f1.Valor = 128.62;
  auto& f2 = *n.CondicaoPagamento.Parcelas.New();
  f2.Parcela = "2";
  f2.DataVencimento = EncodeDate(2024, 7, 10);
  f2.Valor = 128.62;
  // Holds a line break, so the full sample also covers text of more than one line.
  n.OutrasInformacoes = "Pedido 4471\r\nEntrega na obra";
}

}  // namespace vexa::teste
