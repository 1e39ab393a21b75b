// The Governa family's scene: the test municipality with the service namespace of each
// environment, the catalogue parameters of the file and print versions, and a complete
// invoice of the layout.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "FamiliasTesteSupport.hpp"
#include "Governa.Provider.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaUtil.DateTime.hpp"

namespace vexa::teste {

// The two addresses differ in the host, so a document written with the wrong environment's entry
// fails the exact comparison of its root element.
inline constexpr const char* kNSGovernaProducao = "http://producao.cidade.teste/governa/";
inline constexpr const char* kNSGovernaHomologacao = "http://homologacao.cidade.teste/governa/";

// Returned by value, so a test can still change a field, such as Params, before it builds the
// Cenario from it.
inline OpcoesCenario OpcoesGoverna(const std::string& Versao = "1.01", bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "Governa";
  o.Versao = Versao;
  o.Producao = Producao;
  o.Params = "VersaoArquivo:4|VersaoImpressao:5";
  // The order counts: production first, homologation second.
  o.NameSpace = {kNSGovernaProducao, kNSGovernaHomologacao};
  o.WSChaveAcesso = "CHAVE-123";
  return o;
}

// The pointer form of the cast turns a provider of another family into a logic_error with a clear
// text instead of a bad_cast.
inline TVexaNFSeProviderGoverna& ProvedorGoverna(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderGoverna*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor Governa");
  return *p;
}

// An RPS with every field of the layout filled, regime "00" and two items.
inline void PreencherNotaGoverna(TNFSe& n) {
  n.IdentificacaoRps.Numero = "10";
  n.IdentificacaoRps.Serie = "A";
  n.CodigoVerificacao = "";
  n.DataEmissao = EncodeDateTime(2024, 3, 15, 10, 30, 0);
  n.DataEmissaoRps = n.DataEmissao;
  // February, while the issue date is in March: a writer that took the competence from the issue
  // date would show "03".
  n.Competencia = EncodeDate(2024, 2, 1);
  n.RegRec = regMovimento;
  n.FrmRec = frmNormal;
  n.TipoRecolhimento = "A";
  n.OutrasInformacoes = "Primeira linha\r\nSegunda linha";
  auto& t = n.Tomador;
  t.IdentificacaoTomador.CpfCnpj = "12345678909";
  t.IdentificacaoTomador.InscricaoEstadual = "ISENTO";
  t.IdentificacaoTomador.InscricaoMunicipal = "998877";
  // The ampersand makes each written document depend on XML escaping.
  t.RazaoSocial = "Cliente & Filhos Ltda";
  t.Endereco.Endereco = "Rua das Flores, 10";
  t.Endereco.Bairro = "Centro";
  t.Endereco.xMunicipio = "Cidade Teste";
  t.Endereco.CodigoMunicipio = "3106200";
  t.Endereco.UF = "MG";
  t.Endereco.CEP = "30100000";
  t.Contato.Telefone = "3133334444";
  t.Contato.Email = "cliente@exemplo.com.br";
  auto& s = n.Servico;
  s.CodigoTributacaoMunicipio = "010101";
  // Another state than the taker's MG, so the place block shows which of the two it came from.
  s.UFPrestacao = "GO";
  s.CodigoMunicipio = "5208707";
  auto& v = s.Valores;
  // The sum of the two items below, 100 + 50; the invoice total of 147 is this less the
  // unconditional discount of 3.
  v.ValorServicos = 150;
  v.ValorTotalNotaFiscal = 147;
  v.Aliquota = 2;
  // From here the amounts run from 1 to 9 without repeating, so two swapped fields change the
  // document.
  v.ValorRepasse = 1;
  v.ValorDeducoes = 2;
  v.DescontoIncondicionado = 3;
  v.ValorPis = 4;
  v.ValorCofins = 5;
  v.ValorInss = 6;
  v.ValorIr = 7;
  v.ValorCsll = 8;
  v.valorOutrasRetencoes = 9;
  v.DescricaoOutrasRetencoes = "Taxa municipal";
  s.ItemServico.Clear();
  for (const auto& [descricao, valor] : {std::pair{"Corte de cabelo", 100.0}, std::pair{"Escova", 50.0}}) {
    auto& it = *s.ItemServico.New();
    it.Descricao = descricao;
    it.ValorUnitario = valor;
    it.Quantidade = 1;
    it.ValorTotal = valor;
  }
}

}  // namespace vexa::teste
