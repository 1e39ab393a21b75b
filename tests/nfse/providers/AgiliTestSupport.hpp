// A provider for the tests of the Agili writer and reader: the test provider of the core
// tests with the Agili code tables, a test namespace on the RPS and TNFSeW_Agili /
// TNFSeR_Agili as its writer and reader. Plus the invoices the tests share and small
// helpers to look into a written document.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../core/VexaNFSeXProviderTestSupport.hpp"
#include "Agili.GravarXml.hpp"
#include "Agili.LerXml.hpp"
#include "Agili.Provider.hpp"
#include "VexaDFe.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {

inline constexpr const char* kNsAgiliTeste = "http://agili.cidade.teste/nfse_v_1.00.xsd";
// The issuer's digital key: 32 characters, as the layout asks.
inline constexpr const char* kChaveDigital = "0123456789abcdef0123456789ABCDEF";

class TProvedorAgiliTeste : public TProvedorTeste {
public:
  using TProvedorTeste::TProvedorTeste;
  void Configuracao() override {
    TProvedorTeste::Configuracao();
    GetConfigMsgDados().XmlRps().xmlns = kNsAgiliTeste;
  }
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe&) override {
    return TNFSeWClass::Criar<TNFSeW_Agili>(shared_from_this());
  }
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe&) override {
    return TNFSeRClass::Criar<TNFSeR_Agili>(shared_from_this());
  }

  std::string SimNaoToStr(TnfseSimNao t) override { return agili::SimNaoToStr(t); }
  TnfseSimNao StrToSimNao(bool& ok, std::string_view s) override { return agili::StrToSimNao(ok, s); }
  std::string RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t) override {
    return agili::RegimeEspecialTributacaoToStr(t);
  }
  TnfseRegimeEspecialTributacao StrToRegimeEspecialTributacao(bool& ok, std::string_view s) override {
    return agili::StrToRegimeEspecialTributacao(ok, s);
  }
  std::string RegimeEspecialTributacaoDescricao(TnfseRegimeEspecialTributacao t) override {
    return agili::RegimeEspecialTributacaoDescricao(t);
  }
  std::string ResponsavelRetencaoToStr(TnfseResponsavelRetencao t) override {
    return agili::ResponsavelRetencaoToStr(t);
  }
  TnfseResponsavelRetencao StrToResponsavelRetencao(bool& ok, std::string_view s) override {
    return agili::StrToResponsavelRetencao(ok, s);
  }
  std::string ExigibilidadeISSToStr(TnfseExigibilidadeISS t) override { return agili::ExigibilidadeISSToStr(t); }
  TnfseExigibilidadeISS StrToExigibilidadeISS(bool& ok, std::string_view s) override {
    return agili::StrToExigibilidadeISS(ok, s);
  }
  std::string TipoRPSToStr(TTipoRPS t) override { return agili::TipoRPSToStr(t); }
  TTipoRPS StrToTipoRPS(bool& ok, std::string_view s) override { return agili::StrToTipoRPS(ok, s); }
};

// Fixture: a provider and writers and readers bound to it.
class AgiliBase {
protected:
  TVexaDFe dfe;
  std::shared_ptr<TProvedorAgiliTeste> p = Provedor("");

  // A fresh provider whose catalogue Params are AParams.
  std::shared_ptr<TProvedorAgiliTeste> Provedor(std::string_view AParams) {
    auto r = TVexaNFSeXProvider::Criar<TProvedorAgiliTeste>(&dfe);
    r->GetConfigGeral().Params().SetAsString(AParams);
    return r;
  }
  template <class W = TNFSeW_Agili>
  std::unique_ptr<W> Writer(TNFSe& n, TVersaoNFSe v = ve100, std::shared_ptr<TProvedorAgiliTeste> prov = nullptr) {
    auto w = TNFSeWClass::Criar<W>(prov ? prov : p);
    w->NFSe = &n;
    w->VersaoNFSe = v;
    w->ChaveAcesso = kChaveDigital;
    return w;
  }
  std::unique_ptr<TNFSeR_Agili> Reader(TNFSe& n, const std::string& texto) {
    auto r = TNFSeRClass::Criar<TNFSeR_Agili>(p);
    r->NFSe = &n;
    r->Arquivo = texto;
    return r;
  }
  // The RPS document of an invoice.
  std::string Rps(TNFSe& n, TVersaoNFSe v = ve100, std::shared_ptr<TProvedorAgiliTeste> prov = nullptr) {
    auto w = Writer(n, v, std::move(prov));
    w->GerarXml();
    return w->Document().GetXml();
  }
};

// The element at a path of local names below the root ("A/B/C"); nullptr when absent.
inline const TVexaXmlNode* NoEm(const TVexaXmlDocument& d, std::string_view Caminho) {
  const TVexaXmlNode* no = d.Root();
  size_t ini = 0;
  while (no && ini < Caminho.size()) {
    size_t fim = Caminho.find('/', ini);
    if (fim == std::string_view::npos) fim = Caminho.size();
    no = no->Childrens().FindAnyNs(Caminho.substr(ini, fim - ini));
    ini = fim + 1;
  }
  return no;
}

// The local names of the children of the element at Caminho ("" for the root).
inline std::vector<std::string> Filhos(const std::string& xml, std::string_view Caminho) {
  TVexaXmlDocument d;
  d.LoadFromXml(xml);
  std::vector<std::string> r;
  if (const TVexaXmlNode* no = NoEm(d, Caminho))
    for (const TVexaXmlNode* f : no->Childrens()) r.push_back(f->LocalName());
  return r;
}

// The text of the element at Caminho; "(ausente)" when there is none.
inline std::string Texto(const std::string& xml, std::string_view Caminho) {
  TVexaXmlDocument d;
  d.LoadFromXml(xml);
  const TVexaXmlNode* no = NoEm(d, Caminho);
  return no ? no->Content() : "(ausente)";
}

// A national taker, two items (the first with a partner), ISS due in the municipality.
inline void PreencherNacional(TNFSe& n) {
  n.IdentificacaoRps.Numero = "42";
  n.IdentificacaoRps.Serie = "A1";
  n.IdentificacaoRps.Tipo = trRPS;
  n.DataEmissao = EncodeDateTime(2026, 3, 10, 9, 30, 0);
  n.Prestador.IdentificacaoPrestador.CpfCnpj = "11.222.333/0001-81";
  n.Prestador.IdentificacaoPrestador.InscricaoMunicipal = "12345";
  n.RegimeEspecialTributacao = retMicroempresarioEmpresaPP;
  n.OptanteSimplesNacional = snNao;
  n.OptanteMEISimei = snNao;
  n.OutrasInformacoes = "Pedido 77\r\nEntrega no local";

  auto& t = n.Tomador;
  t.IdentificacaoTomador.CpfCnpj = "123.456.789-09";
  t.IdentificacaoTomador.InscricaoMunicipal = "998877";
  t.IdentificacaoTomador.InscricaoEstadual = "1234567";
  t.RazaoSocial = "Maria da Silva";
  t.Endereco.TipoLogradouro = "Rua";
  t.Endereco.Endereco = "das Flores";
  t.Endereco.Numero = "100";
  t.Endereco.Complemento = "Sala 2";
  t.Endereco.Bairro = "Centro";
  t.Endereco.CodigoMunicipio = "5107602";
  t.Endereco.xMunicipio = "Rondonopolis";
  t.Endereco.UF = "MT";
  t.Endereco.CodigoPais = 1058;
  t.Endereco.xPais = "Brasil";
  t.Endereco.CEP = "78700-000";
  t.Contato.Telefone = "(66) 3411-2233";
  t.Contato.Email = "maria@example.com";

  auto& s = n.Servico;
  s.CodigoCnae = "6201-5/01";
  s.CodigoTributacaoMunicipio = "620150101";
  s.ItemListaServico = "01.07";
  s.ExigibilidadeISS = exiExigivel;
  s.ResponsavelRetencao = rtTomador;
  s.MunicipioIncidencia = 5107602;
  auto& v = s.Valores;
  v.IssRetido = stNormal;
  v.ValorServicos = 1500.5;
  v.DescontoIncondicionado = 0.5;
  v.ValorPis = 1;
  v.ValorCofins = 2;
  v.ValorInss = 3;
  v.ValorIr = 4;
  v.ValorCsll = 5;
  v.OutrasRetencoes = 0.75;
  v.BaseCalculo = 1500;
  v.Aliquota = 5;
  v.ValorIss = 75;
  v.ValorLiquidoNfse = 1484.25;

  auto* i1 = s.ItemServico.New();
  i1->CodServ = "0107";
  i1->Descricao = "Desenvolvimento de sistema";
  i1->CodigoCnae = "6201-5/01";
  i1->Quantidade = 2;
  i1->ValorUnitario = 700;
  i1->DescontoIncondicionado = 0.5;
  i1->DadosProfissionalParceiro.IdentificacaoParceiro.CpfCnpj = "987.654.321-00";
  i1->DadosProfissionalParceiro.IdentificacaoParceiro.InscricaoMunicipal = "5544";
  i1->DadosProfissionalParceiro.RazaoSocial = "Joao Parceiro";
  i1->DadosProfissionalParceiro.PercentualProfissionalParceiro = 30;
  auto* i2 = s.ItemServico.New();
  i2->CodServ = "1401";
  i2->Descricao = "Manutencao";
  i2->CodigoCnae = "6201-5/01";
  i2->Quantidade = 1;
  i2->ValorUnitario = 100.5;
}

// The national invoice for a taker abroad (no document, address as one text).
inline void PreencherExterior(TNFSe& n) {
  PreencherNacional(n);
  auto& t = n.Tomador;
  t.IdentificacaoTomador.CpfCnpj.clear();
  t.IdentificacaoTomador.InscricaoMunicipal.clear();
  t.IdentificacaoTomador.InscricaoEstadual.clear();
  t.RazaoSocial = "John Smith";
  t.Endereco = TEndereco{};
  t.Endereco.Endereco = "221B Baker Street, London";
  t.Endereco.UF = "EX";
  t.Endereco.CodigoPais = 6289;
  t.Endereco.xPais = "Reino Unido";
  t.Contato.Telefone = "";
  t.Contato.Email = "john@example.com";
  n.Servico.ExigibilidadeISS = exiExportacao;
}

// An individual micro-entrepreneur's note.
inline void PreencherMEI(TNFSe& n) {
  PreencherNacional(n);
  n.OptanteMEISimei = snSim;
  n.RegimeEspecialTributacao = retMicroempresarioIndividual;
}

// A note of the Simples Nacional.
inline void PreencherSimples(TNFSe& n) {
  PreencherNacional(n);
  n.OptanteSimplesNacional = snSim;
  n.RegimeEspecialTributacao = retNenhum;
}

}  // namespace vexa::teste
