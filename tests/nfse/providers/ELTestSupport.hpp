// The EL writer and reader on a provider of the core tests (the base code tables for
// SimNao, TipoRPS and StatusRPS; the catalogue Params set per test), and the invoices
// the EL tests write.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "../core/VexaNFSeXProviderTestSupport.hpp"
#include "EL.GravarXml.hpp"
#include "EL.LerXml.hpp"
#include "VexaDFe.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"

namespace vexa::teste {

// Makes the writer and the reader of a test, each on a new provider built over the one dfe member.
// A test fills a TNFSe with PreencherMinimaEL or PreencherCompletaEL, gives it to Escrever for the
// XML text, and can pass that text to Ler to fill another invoice. Writer and reader hold the
// invoice by address, so it must outlive them.
class ELBase {
protected:
  TVexaDFe dfe;

  std::shared_ptr<TProvedorTeste> Provedor(std::string_view AParams = "") {
    auto r = TVexaNFSeXProvider::Criar<TProvedorTeste>(&dfe);
    r->GetConfigGeral().Params().SetAsString(AParams);
    return r;
  }
  // Stops short of GerarXml, so a test can still set up the writer. AParams reaches the provider
  // before the writer is made from it.
  std::unique_ptr<TNFSeW_EL> Writer(TNFSe& n, std::string_view AParams = "") {
    auto w = TNFSeWClass::Criar<TNFSeW_EL>(Provedor(AParams));
    w->NFSe = &n;
    return w;
  }
  // The document the writer makes of n.
  std::string Escrever(TNFSe& n, std::string_view AParams = "") {
    auto w = Writer(n, AParams);
    w->GerarXml();
    return w->Document().GetXml();
  }
  std::unique_ptr<TNFSeR_EL> Reader(TNFSe& n, const std::string& xml) {
    // The reader's provider has empty Params, so parameters given to Escrever have no effect on
    // Ler.
    auto r = TNFSeRClass::Criar<TNFSeR_EL>(Provedor());
    r->NFSe = &n;
    r->Arquivo = xml;
    return r;
  }
  // Reads xml into n; gives the kind read.
  TtpXML Ler(TNFSe& n, const std::string& xml) {
    auto r = Reader(n, xml);
    r->LerXml();
    return r->tpXML;
  }
};

// The item stays in the invoice's collection and the reference points into it, so callers can
// overwrite the defaults afterwards. The invoice totals are not touched.
inline TItemServicoCollectionItem& NovoItem(TNFSe& n, const char* Codigo, double Quantidade, double Unitario) {
  auto* it = n.Servico.ItemServico.New();
  it->CodLCServ = Codigo;
  it->CodServ = "0601";
  it->Descricao = "Corte";
  it->Quantidade = Quantidade;
  it->ValorUnitario = Unitario;
  // A plain product without rounding: 3 at 10 gives 30.
  it->ValorTotal = Quantidade * Unitario;
  it->Aliquota = 2;
  return *it;
}

// Only what the layout requires: RPS, issue date, provider's CNPJ, one item.
inline void PreencherMinimaEL(TNFSe& n) {
  n.IdentificacaoRps.Numero = "15";
  n.IdentificacaoRps.Serie = "A";
  n.DataEmissao = EncodeDateTime(2026, 3, 10, 9, 30, 0);
  n.Prestador.IdentificacaoPrestador.CpfCnpj = "11.222.333/0001-81";
  n.Prestador.Endereco.UF = "ES";
  n.Prestador.Contato.Email = "prestador@example.com";
  n.Tomador.IdentificacaoTomador.CpfCnpj = "123.456.789-09";
  n.Tomador.Endereco.UF = "ES";
  n.Tomador.Contato.Email = "tomador@example.com";
  n.Servico.Valores.IssRetido = stNormal;
  NovoItem(n, "01.07", 1, 80);
  // Equals the single item's total, 1 x 80; change both together.
  n.Servico.Valores.ValorServicos = 80;
}

// Every group of the layout, an intermediary and a substituted RPS.
inline void PreencherCompletaEL(TNFSe& n) {
  // Starts from the minimal invoice, so its item 01.07 of 80 stays as the first of two and the
  // fields below overwrite the rest.
  PreencherMinimaEL(n);
  n.IdentificacaoRps.Numero = "1234";
  n.IdentificacaoRps.Serie = "NF";
  n.RpsSubstituido.Numero = "1233";
  n.RpsSubstituido.Serie = "NF";
  n.OutrasInformacoes = "Linha 1\r\nLinha 2";
  n.RegimeEspecialTributacao = retMicroempresarioEmpresaPP;
  n.OptanteSimplesNacional = snSim;
  n.IncentivadorCultural = snNao;
  n.NaturezaOperacao = no2;
  n.StatusRps = srNormal;
  n.Servico.CodigoMunicipio = "3205309";

  auto& p = n.Prestador;
  p.RazaoSocial = "Salao Exemplo Ltda";
  p.NomeFantasia = "Salao Exemplo";
  p.IdentificacaoPrestador.InscricaoMunicipal = "123456";
  p.Endereco.TipoLogradouro = "Rua";
  p.Endereco.Endereco = "Sete de Setembro";
  p.Endereco.Numero = "100";
  p.Endereco.Complemento = "Sala 2";
  p.Endereco.Bairro = "Centro";
  p.Endereco.CodigoMunicipio = "3205309";
  p.Endereco.xMunicipio = "Vitoria";
  p.Endereco.CEP = "29010-000";
  p.Contato.Telefone = "(27) 3333-4444";
  p.Contato.Email = "salao@example.com";

  auto& t = n.Tomador;
  // Replaces the CPF of the minimal invoice, so the two fillings cover both kinds of taker
  // document.
  t.IdentificacaoTomador.CpfCnpj = "44.555.666/0001-99";
  t.IdentificacaoTomador.InscricaoMunicipal = "998877";
  t.RazaoSocial = "Cliente Exemplo SA";
  t.Endereco.Endereco = "Avenida Central";
  t.Endereco.Numero = "5";
  t.Endereco.Bairro = "Praia";
  t.Endereco.CodigoMunicipio = "3205002";
  t.Endereco.xMunicipio = "Serra";
  t.Endereco.CEP = "29160000";
  t.Contato.Email = "cliente@example.com";

  n.Intermediario.RazaoSocial = "Intermediaria Ltda";
  n.Intermediario.Identificacao.CpfCnpj = "11.444.777/0001-61";
  n.Intermediario.Identificacao.InscricaoMunicipal = "5555";

  auto& it2 = NovoItem(n, "14.01", 3, 10);
  it2.CodigoCnae = "9602501";
  it2.Unidade = "HORA";
  // Replaces the rate of 2 from NovoItem with a fraction; the ISS below follows from it, 30 x 0.05
  // = 1.5.
  it2.Aliquota = 0.05;
  it2.ValorISS = 1.5;
  it2.ValorDeducoes = 2.5;

  auto& v = n.Servico.Valores;
  // The sum of both items, 80 + 30.
  v.ValorServicos = 110;
  v.ValorDeducoes = 2.5;
  v.ValorPis = 1.1;
  v.ValorCofins = 2.2;
  v.ValorInss = 3.3;
  v.ValorIr = 4.4;
  v.ValorCsll = 5.5;
  v.ValorIss = 5.6;
  v.OutrasRetencoes = 0.75;
  // 110 less the deductions 2.5, the five federal amounts 16.5 and the other retentions 0.75 gives
  // 90.25; ISS and OutrosDescontos are not taken off.
  v.ValorLiquidoNfse = 90.25;
  v.OutrosDescontos = 1;
}

}  // namespace vexa::teste
