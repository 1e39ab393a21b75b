// The DSF writer and reader on the test provider of the core tests, set as the family's
// provider sets itself (line-break text "<br >", the default code tables), the invoice
// the DSF tests share and a look into the written documents.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../core/VexaNFSeXProviderTestSupport.hpp"
#include "ISSDSF.GravarXml.hpp"
#include "ISSDSF.LerXml.hpp"
#include "VexaDFe.hpp"
#include "VexaNFSeXCatalogo.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {

class TProvedorISSDSFTeste : public TProvedorTeste {
public:
  using TProvedorTeste::TProvedorTeste;
  // A taxation code in place of the default table's (a layout with codes of two letters).
  std::string CodigoTributacao;

  void Configuracao() override {
    TProvedorTeste::Configuracao();
    GetConfigGeral().QuebradeLinha = "<br >";
  }
  std::string TributacaoToStr(TTributacao t) override {
    return CodigoTributacao.empty() ? TProvedorTeste::TributacaoToStr(t) : CodigoTributacao;
  }
};

// The written "RPS" gives its fixed-width text to the tests.
class TNFSeW_ISSDSFTeste : public TNFSeW_ISSDSF {
public:
  using TNFSeW_ISSDSF::TNFSeW_ISSDSF;
  using TNFSeW_ISSDSF::TextoEscrito;
};

class ISSDSFBase {
protected:
  TVexaDFe dfe;
  std::shared_ptr<TProvedorISSDSFTeste> p = TVexaNFSeXProvider::Criar<TProvedorISSDSFTeste>(&dfe);
  // The catalogue embedded in the library: names and states of every municipality.
  std::shared_ptr<const TCatalogoNFSe> catalogo = TCatalogoNFSe::Obter(TextoCatalogoNFSe("", ""));

  struct Escrito {
    std::string Xml;
    std::string TextoAssinatura;
    std::vector<std::string> Alertas;
  };
  Escrito Escrever(TNFSe& n, TVersaoNFSe Versao = ve100) {
    auto w = TNFSeWClass::Criar<TNFSeW_ISSDSFTeste>(p);
    w->NFSe = &n;
    w->VersaoNFSe = Versao;
    EXPECT_TRUE(w->GerarXml());
    return {w->Document().GetXml(), w->TextoAssinatura(), w->ListaDeAlertas};
  }
  std::string Gerar(TNFSe& n, std::vector<std::string>* Alertas = nullptr) {
    Escrito e = Escrever(n);
    if (Alertas) *Alertas = e.Alertas;
    return e.Xml;
  }
  // Reads xml into n (not cleared first); the kind read.
  TtpXML Ler(TNFSe& n, const std::string& xml) {
    auto r = TNFSeRClass::Criar<TNFSeR_ISSDSF>(p);
    r->NFSe = &n;
    r->IniParams = catalogo.get();
    r->Arquivo = xml;
    EXPECT_TRUE(r->LerXml());
    EXPECT_EQ(n.tpXML, r->tpXML);
    return r->tpXML;
  }
};

// The text of the root's child Nome in a written document; "<ausente>" without it.
inline std::string TextoDe(const std::string& Xml, const std::string& Nome) {
  TVexaXmlDocument d;
  d.LoadFromXml(Xml);
  const TVexaXmlNode* no = d.Root()->Childrens().Find(Nome);
  return no ? no->Content() : "<ausente>";
}

// Every "RPS" with an "Assinatura" under ANo (a lot, a request, a document of samples).
inline void ColetarRps(const TVexaXmlNode& ANo, std::vector<const TVexaXmlNode*>& ALista) {
  if (ANo.LocalName() == "RPS" && ANo.Childrens().FindAnyNs("Assinatura")) ALista.push_back(&ANo);
  for (const TVexaXmlNode* f : ANo.Childrens()) ColetarRps(*f, ALista);
}

// The names of the root's children, in order.
inline std::vector<std::string> FilhosDaRaiz(const std::string& Xml) {
  TVexaXmlDocument d;
  d.LoadFromXml(Xml);
  std::vector<std::string> r;
  for (const TVexaXmlNode* f : d.Root()->Childrens()) r.push_back(f->LocalName());
  return r;
}

// A typical RPS of a salon in Teresina (2211001, TOM 1219) for a company taker in Sao
// Paulo (3550308, TOM 7107): no series, two deductions and two items.
inline void PreencherRpsDSF(TNFSe& n) {
  n.IdentificacaoRps.Numero = "46";
  n.DataEmissaoRps = EncodeDateTime(2024, 3, 5, 14, 7, 9);
  n.StatusRps = srNormal;
  n.OutrasInformacoes = "Pedido 10\r\nObrigado";

  auto& p = n.Prestador;
  p.IdentificacaoPrestador.InscricaoMunicipal = "0370835";
  p.RazaoSocial = "Salao Exemplo Ltda";
  p.Endereco.xMunicipio = "Teresina";
  p.Contato.Telefone = "(86) 3221-4455";

  auto& t = n.Tomador;
  t.IdentificacaoTomador.InscricaoMunicipal = "123456";
  t.IdentificacaoTomador.CpfCnpj = "11.222.333/0001-81";
  t.RazaoSocial = "Cliente & Filhos Ltda";
  t.Endereco.TipoLogradouro = "Rua";
  t.Endereco.Endereco = "das Flores";
  t.Endereco.Numero = "100";
  t.Endereco.Complemento = "Sala 2";
  t.Endereco.TipoBairro = "Bairro";
  t.Endereco.Bairro = "Centro";
  t.Endereco.CodigoMunicipio = "3550308";
  t.Endereco.xMunicipio = "Sao Paulo";
  t.Endereco.UF = "SP";
  t.Endereco.CEP = "01310-100";
  t.Contato.Email = "contato@cliente.com.br";
  t.Contato.Telefone = "(11) 98765-4321";

  auto& s = n.Servico;
  s.CodigoCnae = "6201-5/01";
  s.CodigoMunicipio = "2211001";
  s.Operacao = toComDeducaoMateriais;
  s.Tributacao = ttTributavel;
  auto& v = s.Valores;
  v.Aliquota = 2.5;
  v.IssRetido = stNormal;
  v.ValorPis = 1.5;
  v.ValorCofins = 3;
  v.AliquotaPis = 0.65;
  v.AliquotaCofins = 3;

  auto& d1 = *s.Deducao.New();
  d1.DeducaoPor = dpValor;
  d1.TipoDeducao = tdMateriais;
  d1.CpfCnpjReferencia = "52998224725";
  d1.NumeroNFReferencia = "123";
  d1.ValorTotalReferencia = 200;
  d1.ValorDeduzir = 10.5;
  auto& d2 = *s.Deducao.New();
  d2.DeducaoPor = dpPercentual;
  d2.TipoDeducao = tdSubEmpreitada;
  d2.PercentualDeduzir = 5;
  d2.ValorDeduzir = 11.53;
  v.ValorDeducoes = 22.03;

  auto& i1 = *s.ItemServico.New();
  i1.Descricao = "Corte";
  i1.Quantidade = 1;
  i1.ValorUnitario = 150;
  i1.ValorTotal = 150;
  i1.Tributavel = snSim;
  auto& i2 = *s.ItemServico.New();
  i2.Descricao = "Escova\r\nhidratacao";
  i2.Quantidade = 2;
  i2.ValorUnitario = 40.25;
  i2.ValorTotal = 80.5;
  i2.Tributavel = snNao;
  v.ValorServicos = 230.5;
}

}  // namespace vexa::teste
