// The AssessorPublico writer and reader on a provider of the core tests with the
// family's line-break text (CR LF), and the invoice the AssessorPublico tests write.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../core/VexaNFSeXProviderTestSupport.hpp"
#include "AssessorPublico.GravarXml.hpp"
#include "AssessorPublico.LerXml.hpp"
#include "VexaDFe.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"

namespace vexa::teste {

class AssessorPublicoBase {
protected:
  TVexaDFe dfe;
  std::shared_ptr<TProvedorTeste> p = Provedor();

  std::shared_ptr<TProvedorTeste> Provedor() {
    auto r = TVexaNFSeXProvider::Criar<TProvedorTeste>(&dfe);
    r->GetConfigGeral().QuebradeLinha = "\r\n";
    return r;
  }
  // The document of n; the writer's alerts in Alertas.
  std::string Gerar(TNFSe& n, std::vector<std::string>* Alertas = nullptr) {
    auto w = TNFSeWClass::Criar<TNFSeW_AssessorPublico>(p);
    w->NFSe = &n;
    EXPECT_TRUE(w->GerarXml());
    if (Alertas) *Alertas = w->ListaDeAlertas;
    return w->Document().GetXml();
  }
  // Reads xml into n (not cleared first); the kind read.
  TtpXML Ler(TNFSe& n, const std::string& xml) {
    auto r = TNFSeRClass::Criar<TNFSeR_AssessorPublico>(p);
    r->NFSe = &n;
    r->Arquivo = xml;
    EXPECT_TRUE(r->LerXml());
    return r->tpXML;
  }
};

inline TItemServicoCollectionItem& NovoItemAssessor(TNFSe& n, const char* Descricao, double Quantidade,
                                                    double Unitario, double Desconto = 0) {
  auto& it = *n.Servico.ItemServico.New();
  it.Descricao = Descricao;
  it.Quantidade = Quantidade;
  it.ValorUnitario = Unitario;
  it.ValorTotal = Quantidade * Unitario;
  it.DescontoIncondicionado = Desconto;
  return it;
}

// An RPS of a service rendered in Aracatuba (3502804) with every element filled but the
// due date and the withholdings other than COFINS.
inline void PreencherRpsAssessor(TNFSe& n) {
  n.NumeroLote = "77";
  n.IdentificacaoRps.Numero = "15";
  n.DataEmissao = EncodeDateTime(2024, 3, 5, 14, 7, 9);
  n.Situacao = 1;
  auto& s = n.Servico;
  s.CodigoMunicipio = "3502804";
  s.MunicipioIncidencia = 3502804;
  s.LocalPrestacao = lpMunicipio;
  s.UFPrestacao = "SP";
  s.CodigoCnae = "9602501";
  s.Discriminacao = "Corte e escova";
  auto& v = s.Valores;
  v.IssRetido = stNormal;
  v.Aliquota = 2;
  v.ValorDeducoes = 10;
  v.valorOutrasRetencoes = 3.2;
  v.ValorCofins = 1.5;
  auto& t = n.Tomador;
  t.IdentificacaoTomador.CpfCnpj = "52998224725";
  t.IdentificacaoTomador.InscricaoEstadual = "ISENTO";
  t.RazaoSocial = "Maria Cliente";
  t.NomeFantasia = "Maria";
  t.Endereco.CodigoMunicipio = "3502804";
  t.Endereco.Bairro = "Centro";
  t.Endereco.CEP = "16010000";
  t.Endereco.TipoLogradouro = "Rua";
  t.Endereco.Endereco = "das Flores";
  t.Endereco.Complemento = "Sala 2";
  t.Endereco.Numero = "100";
  t.Contato.Email = "maria@example.com";
  NovoItemAssessor(n, "Corte", 1, 80);
  NovoItemAssessor(n, "Escova", 2, 35.5, 5);
}

}  // namespace vexa::teste
