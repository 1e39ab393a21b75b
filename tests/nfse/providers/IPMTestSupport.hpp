// A provider for the tests of the IPM writer and reader: the family's own provider, whose
// code tables the writer and reader use. Plus the invoices the tests share and a fixture that
// makes writers and readers bound to it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "IPM.GravarXml.hpp"
#include "IPM.LerXml.hpp"
#include "IPM.Provider.hpp"
#include "VexaDFe.hpp"
#include "VexaNFSeXCatalogo.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {

using TProvedorIPMTeste = TVexaNFSeProviderIPM;

// Municipalities of the tests: Rio do Sul (TOM 8291) and Agrolândia (TOM 8003), SC.
inline constexpr const char* kRioDoSul = "4214805";
inline constexpr const char* kAgrolandia = "4200200";

// Fixture: a provider, writers and readers bound to it, and a catalogue with the names
// of the test municipalities.
class IPMBase {
protected:
  TVexaDFe dfe;
  std::shared_ptr<TProvedorIPMTeste> p = Provedor("");
  TCatalogoNFSe catalogo{"[4214805]\r\nNome=Rio do Sul\r\nUF=SC\r\n[4200200]\r\nNome=Agrolandia\r\nUF=SC\r\n"};

  // A fresh provider whose catalogue Params are AParams.
  std::shared_ptr<TProvedorIPMTeste> Provedor(std::string_view AParams) {
    auto r = TVexaNFSeXProvider::Criar<TProvedorIPMTeste>(&dfe);
    r->GetConfigGeral().Params().SetAsString(AParams);
    return r;
  }
  // The writer of a layout version: TNFSeW_IPM101 for 1.01, TNFSeW_IPM otherwise.
  std::unique_ptr<TNFSeWClass> Writer(TNFSe& n, TVersaoNFSe v = ve100, TVexaTipoAmbiente a = taProducao,
                                      std::shared_ptr<TProvedorIPMTeste> prov = nullptr) {
    auto dono = prov ? prov : p;
    std::unique_ptr<TNFSeWClass> w;
    if (v == ve101)
      w = TNFSeWClass::Criar<TNFSeW_IPM101>(dono);
    else
      w = TNFSeWClass::Criar<TNFSeW_IPM>(dono);
    w->NFSe = &n;
    w->VersaoNFSe = v;
    w->Ambiente = a;
    return w;
  }
  // The document of an invoice.
  std::string Rps(TNFSe& n, TVersaoNFSe v = ve100, TVexaTipoAmbiente a = taProducao,
                  std::shared_ptr<TProvedorIPMTeste> prov = nullptr) {
    auto w = Writer(n, v, a, std::move(prov));
    w->GerarXml();
    return w->Document().GetXml();
  }
  // Reads a document into n with the reader of the version; the kind read.
  TtpXML Ler(TNFSe& n, const std::string& xml, TVersaoNFSe v = ve100) {
    std::unique_ptr<TNFSeRClass> r;
    if (v == ve101)
      r = TNFSeRClass::Criar<TNFSeR_IPM101>(p);
    else
      r = TNFSeRClass::Criar<TNFSeR_IPM>(p);
    r->NFSe = &n;
    r->Arquivo = xml;
    r->IniParams = &catalogo;
    r->LerXml();
    return r->tpXML;
  }
};

// RPS 15 of series 85 for a person of another municipality: two items (the first at the
// invoice's rate, the second with the invoice's description), a free field and two
// instalments.
inline void PreencherNacionalIPM(TNFSe& n) {
  n.IdentificacaoRps.Numero = "15";
  n.IdentificacaoRps.Serie = "85";
  n.DataEmissaoRps = EncodeDateTime(2026, 3, 10, 14, 5, 9);
  n.DataEmissao = n.DataEmissaoRps;
  n.Competencia = EncodeDate(2026, 3, 10);
  n.OutrasInformacoes = "Pedido 77\r\nEntrega no local";
  n.Prestador.IdentificacaoPrestador.CpfCnpj = "11.222.333/0001-81";
  n.Prestador.Endereco.CodigoMunicipio = kRioDoSul;

  auto& t = n.Tomador;
  t.IdentificacaoTomador.Tipo = tpPF;
  t.IdentificacaoTomador.CpfCnpj = "123.456.789-09";
  t.RazaoSocial = "Maria da Silva";
  t.NomeFantasia = "Maria";
  t.Endereco.Endereco = "Rua das Flores";
  t.Endereco.Numero = "100";
  t.Endereco.Complemento = "Sala 2";
  t.Endereco.PontoReferencia = "Ao lado do mercado";
  t.Endereco.Bairro = "Centro";
  t.Endereco.CodigoMunicipio = kAgrolandia;
  t.Endereco.CEP = "89160-000";
  t.Contato.DDD = "47";
  t.Contato.Telefone = "35210000";
  t.Contato.Email = "maria@example.com";

  auto& s = n.Servico;
  s.Discriminacao = "Servicos de beleza";
  auto& v = s.Valores;
  v.ValorServicos = 1234.5;
  v.DescontoIncondicionado = 5;
  v.Aliquota = 2.5;
  v.ValorPis = 1.5;
  v.ValorCofins = 2.25;

  auto& i1 = *s.ItemServico.New();
  i1.TribMunPrestador = snSim;
  i1.CodMunPrestacao = kRioDoSul;
  i1.TipoUnidade = tuQtde;
  i1.Quantidade = 1;
  i1.ValorUnitario = 1000;
  i1.ItemListaServico = "07.02";
  i1.CodigoCnae = "620150101";  // the municipal activity code (nine digits)
  i1.Descricao = "Corte\r\nEscova";
  i1.ValorTributavel = 1000;
  i1.DescontoIncondicionado = 5;
  auto& i2 = *s.ItemServico.New();
  i2.TribMunPrestador = snNao;
  i2.CodMunPrestacao = kAgrolandia;
  i2.TipoUnidade = tuHora;
  i2.Quantidade = 2.5;
  i2.ValorUnitario = 93.8;
  i2.ItemListaServico = "14.01";
  i2.Aliquota = 3;
  i2.ValorTributavel = 234.5;
  i2.ValorDeducoes = 10;
  i2.CodCNO = "123456789012";

  auto& g = *n.Genericos.New();
  g.Titulo = "Pedido";
  g.Descricao = "77 & <urgente>";

  auto& c = n.CondicaoPagamento;
  c.Condicao = cpAPrazo;
  c.QtdParcela = 2;
  auto& p1 = *c.Parcelas.New();
  p1.Parcela = "1";
  p1.Valor = 600;
  p1.DataVencimento = EncodeDate(2026, 4, 10);
  auto& p2 = *c.Parcelas.New();
  p2.Parcela = "2";
  p2.Valor = 634.5;
  p2.DataVencimento = EncodeDate(2026, 5, 10);
}

// The same invoice for a taker abroad.
inline void PreencherExteriorIPM(TNFSe& n) {
  PreencherNacionalIPM(n);
  auto& t = n.Tomador;
  t.IdentificacaoTomador.CpfCnpj.clear();
  t.IdentificacaoTomador.DocEstrangeiro = " P1234567 ";
  t.RazaoSocial = "John Smith";
  t.Endereco.CodigoMunicipio = "9999999";
  t.Endereco.xMunicipio = "Toronto";
  t.Endereco.UF = "Ontario";
  t.Endereco.xPais = "Canada";
  t.Endereco.CEP = "";
}

// A company of the municipality, the ISS of its items withheld or due elsewhere.
inline void PreencherEmpresaIPM(TNFSe& n) {
  PreencherNacionalIPM(n);
  auto& t = n.Tomador;
  t.IdentificacaoTomador.Tipo = tpPJdoMunicipio;
  t.IdentificacaoTomador.CpfCnpj = "44.555.666/0001-99";
  t.IdentificacaoTomador.InscricaoEstadual = "255.123.456";
  t.RazaoSocial = "Salao Exemplo Ltda";
  t.Endereco.CodigoMunicipio = kRioDoSul;
  auto& itens = n.Servico.ItemServico;
  itens.Items(0)->SituacaoTributaria = 3;
  itens.Items(1)->SituacaoTributaria = 4;
  auto& i3 = *itens.New();
  i3.CodMunPrestacao = kRioDoSul;
  i3.ItemListaServico = "06.01";
  i3.Descricao = "Manicure";
  i3.Aliquota = 2;
  i3.SituacaoTributaria = 1;
  i3.ValorTributavel = 50;
  i3.ValorISSRetido = 1;
  n.CondicaoPagamento.Parcelas.Clear();
  n.CondicaoPagamento.QtdParcela = 0;
  n.CondicaoPagamento.Condicao = cpPIX;
}

// The invoice after its cancellation.
inline void PreencherCanceladaIPM(TNFSe& n) {
  PreencherNacionalIPM(n);
  n.Numero = "321";
  n.SituacaoNfse = snCancelado;
}

// The invoice with tax-reform data: the property's code makes the layout send the group.
inline void PreencherReformaIPM(TNFSe& n) {
  PreencherNacionalIPM(n);
  auto& g = n.IBSCBS;
  g.indFinal = ifSim;  // stated: written
  g.cIndOp = "100301";
  g.imovel.cCIB = "1234567";
  g.valores.trib.gIBSCBS.CST = cst000;
  g.valores.trib.gIBSCBS.cClassTrib = "000001";
}

// The invoice paid at once, without instalments.
inline void PreencherAVistaIPM(TNFSe& n) {
  PreencherNacionalIPM(n);
  n.CondicaoPagamento.Condicao = cpAVista;
  n.CondicaoPagamento.QtdParcela = 0;
}

// One invoice written in one layout version and environment, with its catalogue Params
// and its golden document (tests/nfse/providers/golden).
struct CasoIPM {
  const char* Golden;
  void (*Preencher)(TNFSe&);
  TVersaoNFSe Versao;
  TVexaTipoAmbiente Ambiente;
  const char* Params;
};

// The invoices of the writer's golden documents and of the round trips.
inline const std::vector<CasoIPM>& CasosIPM() {
  static const std::vector<CasoIPM> casos = {
      {"ipm_100_producao.xml", PreencherNacionalIPM, ve100, taProducao, ""},
      {"ipm_100_homologacao.xml", PreencherNacionalIPM, ve100, taHomologacao, ""},
      {"ipm_100_sem_grupo_rps.xml", PreencherNacionalIPM, ve100, taHomologacao, "NaoGerarGrupoRps:"},
      {"ipm_100_exterior.xml", PreencherExteriorIPM, ve100, taProducao, ""},
      {"ipm_100_empresa.xml", PreencherEmpresaIPM, ve100, taProducao, ""},
      {"ipm_101_parcelas.xml", PreencherReformaIPM, ve101, taProducao, "GerarTag:codigo_atividade"},
      {"ipm_101_avista.xml", PreencherAVistaIPM, ve101, taHomologacao, ""},
      {"ipm_101_cancelada.xml", PreencherCanceladaIPM, ve101, taProducao, ""},
  };
  return casos;
}

// The local names of the children of the element at the path below the root (empty
// path: the root's children).
inline std::vector<std::string> NomesDosFilhos(const std::string& Xml, const std::vector<std::string>& Caminho) {
  TVexaXmlDocument d;
  d.LoadFromXml(Xml);
  const TVexaXmlNode* no = d.Root();
  for (const std::string& nome : Caminho) no = no ? no->Childrens().FindAnyNs(nome) : nullptr;
  std::vector<std::string> r;
  if (no)
    for (const TVexaXmlNode* f : no->Childrens()) r.push_back(f->LocalName());
  return r;
}

}  // namespace vexa::teste
