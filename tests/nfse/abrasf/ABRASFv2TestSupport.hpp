// A provider for the tests of the ABRASF version 2 writer and reader: the test
// provider of the core tests whose writer and reader are TNFSeW_ABRASFv2 and
// TNFSeR_ABRASFv2, with the ABRASF namespace on the RPS. Plus two sample invoices.
#pragma once

#include <memory>

#include "../core/VexaNFSeXProviderTestSupport.hpp"
#include "ABRASFv2.GravarXml.hpp"
#include "ABRASFv2.LerXml.hpp"
#include "VexaDFe.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"

namespace vexa::teste {

inline constexpr const char* kNsAbrasf = "http://www.abrasf.org.br/nfse.xsd";

class TProvedorABRASFv2Teste : public TProvedorTeste {
public:
  using TProvedorTeste::TProvedorTeste;
  void Configuracao() override {
    TProvedorTeste::Configuracao();
    GetConfigMsgDados().XmlRps().xmlns = kNsAbrasf;
  }
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe&) override {
    return TNFSeWClass::Criar<TNFSeW_ABRASFv2>(shared_from_this());
  }
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe&) override {
    return TNFSeRClass::Criar<TNFSeR_ABRASFv2>(shared_from_this());
  }
};

// Fixture: a provider, a writer and a reader bound to it.
class ABRASFv2Base {
protected:
  TVexaDFe dfe;
  std::shared_ptr<TProvedorABRASFv2Teste> p = TVexaNFSeXProvider::Criar<TProvedorABRASFv2Teste>(&dfe);

  // A fresh provider whose catalogue Params are AParams.
  std::shared_ptr<TProvedorABRASFv2Teste> Provedor(std::string_view AParams) {
    auto r = TVexaNFSeXProvider::Criar<TProvedorABRASFv2Teste>(&dfe);
    r->GetConfigGeral().Params().SetAsString(AParams);
    return r;
  }
  template <class W = TNFSeW_ABRASFv2>
  std::unique_ptr<W> Writer(TNFSe& n, TVersaoNFSe v = ve202, std::shared_ptr<TProvedorABRASFv2Teste> prov = nullptr) {
    auto w = TNFSeWClass::Criar<W>(prov ? prov : p);
    w->NFSe = &n;
    w->VersaoNFSe = v;
    w->CodMunEmit = 4205407;
    return w;
  }
  // The document of a writer that has run.
  static std::string Xml(TNFSeWClass& w) { return w.Document().GetXml(); }
  template <class R = TNFSeR_ABRASFv2>
  std::unique_ptr<R> Reader(TNFSe& n, const std::string& xml) {
    auto r = TNFSeRClass::Criar<R>(p);
    r->NFSe = &n;
    r->Arquivo = xml;
    return r;
  }
};

// Only what a minimal RPS needs: its number, the issue date, the provider's CNPJ.
inline void PreencherMinima(TNFSe& n) {
  n.IdentificacaoRps.Numero = "15";
  n.IdentificacaoRps.Serie = "A";
  n.DataEmissao = EncodeDateTime(2026, 3, 10, 9, 30, 0);
  n.Competencia = EncodeDate(2026, 3, 1);
  n.Prestador.IdentificacaoPrestador.CpfCnpj = "11.222.333/0001-81";
  n.Servico.ItemListaServico = "6.01";
  n.Servico.Discriminacao = "Corte de cabelo";
  n.Servico.CodigoMunicipio = "4205407";
  n.Servico.Valores.ValorServicos = 80;
}

// Every group of the layout with its common fields.
inline void PreencherCompleta(TNFSe& n) {
  PreencherMinima(n);
  n.IdentificacaoRps.Numero = "1234";
  n.IdentificacaoRps.Serie = "NF";
  n.RpsSubstituido.Numero = "1233";
  n.RpsSubstituido.Serie = "NF";
  n.Prestador.IdentificacaoPrestador.InscricaoMunicipal = "123456";
  n.Prestador.RazaoSocial = "Salao Exemplo Ltda";
  auto& s = n.Servico;
  s.ItemListaServico = "0601";
  s.CodigoCnae = "9602-5/01";
  s.CodigoTributacaoMunicipio = "060101";
  s.Discriminacao = "Corte;Escova e hidratacao";
  s.ExigibilidadeISS = exiExigivel;
  s.MunicipioIncidencia = 4205407;
  s.ResponsavelRetencao = rtTomador;
  auto& v = s.Valores;
  v.ValorServicos = 250.5;
  v.ValorDeducoes = 10;
  v.ValorPis = 1.5;
  v.ValorCofins = 2.25;
  v.ValorInss = 3;
  v.ValorIr = 4;
  v.ValorCsll = 5;
  v.OutrasRetencoes = 0.75;
  v.ValorIss = 12.03;
  v.Aliquota = 0.05;
  v.DescontoIncondicionado = 2;
  v.DescontoCondicionado = 1;
  v.IssRetido = stNormal;
  auto& t = n.Tomador;
  t.IdentificacaoTomador.CpfCnpj = "123.456.789-09";
  t.IdentificacaoTomador.InscricaoMunicipal = "998877";
  t.RazaoSocial = "Maria da Silva";
  t.Endereco.Endereco = "Rua das Flores";
  t.Endereco.Numero = "100";
  t.Endereco.Complemento = "Sala 2";
  t.Endereco.Bairro = "Centro";
  t.Endereco.CodigoMunicipio = "4205407";
  t.Endereco.UF = "SC";
  t.Endereco.CEP = "88010-000";
  t.Contato.Telefone = "(48) 3333-4444";
  t.Contato.Email = "maria@example.com";
  n.Intermediario.Identificacao.CpfCnpj = "44.555.666/0001-99";
  n.Intermediario.Identificacao.InscricaoMunicipal = "5555";
  n.Intermediario.RazaoSocial = "Intermediaria SA";
  n.Intermediario.CodigoMunicipio = "4205407";
  n.ConstrucaoCivil.CodigoObra = "OBRA1";
  n.ConstrucaoCivil.Art = "ART9";
  n.RegimeEspecialTributacao = retMicroempresaMunicipal;
  n.OptanteSimplesNacional = snSim;
  n.IncentivadorCultural = snNao;
}

}  // namespace vexa::teste
