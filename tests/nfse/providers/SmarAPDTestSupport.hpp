// The SmarAPD own-layout writer and reader on the test provider of the core tests
// (vendor namespace on the RPS element, line-break text ";"), and sample invoices.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../core/VexaNFSeXProviderTestSupport.hpp"
#include "SmarAPD.GravarXml.hpp"
#include "SmarAPD.LerXml.hpp"
#include "VexaDFe.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"

namespace vexa::teste {

inline constexpr const char* kNameSpaceSmarAPD = "http://webservices.sil.com/";

// The class does not derive from ::testing::Test, so a test fixture has to inherit it beside the
// gtest base. The EXPECT checks in its helpers count towards whichever test is running at the
// time.
class SmarAPDBase {
protected:
  // dfe must stay declared before p: members are initialised in declaration order, and p's
  // initialiser calls Provedor(), which passes &dfe on. On destruction p is released first, while
  // dfe still exists.
  TVexaDFe dfe;
  std::shared_ptr<TProvedorTeste> p = Provedor();

  std::shared_ptr<TProvedorTeste> Provedor() {
    auto r = TVexaNFSeXProvider::Criar<TProvedorTeste>(&dfe);
    r->GetConfigMsgDados().XmlRps().xmlns = kNameSpaceSmarAPD;
    return r;
  }
  // The document of n; the writer's alerts in Alertas.
  std::string Gerar(TNFSe& n, std::vector<std::string>* Alertas = nullptr) {
    // A new writer for each call, so no alerts carry over from an earlier document. The contents
    // of Alertas are replaced, not appended to.
    auto w = TNFSeWClass::Criar<TNFSeW_SmarAPD>(p);
    w->NFSe = &n;
    EXPECT_TRUE(w->GerarXml());
    if (Alertas) *Alertas = w->ListaDeAlertas;
    return w->Document().GetXml();
  }
  // Reads xml into n (not cleared first); the kind read.
  TtpXML Ler(TNFSe& n, const std::string& xml) {
    auto r = TNFSeRClass::Criar<TNFSeR_SmarAPD>(p);
    r->NFSe = &n;
    r->Arquivo = xml;
    // A failed read is recorded without ending the test, so the kind is returned in that case too.
    EXPECT_TRUE(r->LerXml());
    return r->tpXML;
  }
};

// An RPS with every group of the layout filled and no NFS-e number yet.
inline void PreencherRpsSmarAPD(TNFSe& n) {
  n.IdentificacaoRps.Numero = "12";
  n.IdentificacaoRps.Serie = "U";
  // The two issue dates differ by a day, and only this one has a time, so a mix-up between them
  // shows in the document.
  n.DataEmissao = EncodeDateTime(2024, 3, 15, 10, 30, 0);
  n.DataEmissaoRps = EncodeDate(2024, 3, 14);
  n.Competencia = EncodeDate(2024, 3, 15);
  n.NaturezaOperacao = no1;
  n.TipoTributacaoRPS = ttTribnoMun;
  n.Prestador.IdentificacaoPrestador.InscricaoMunicipal = "12345";
  auto& t = n.Tomador;
  t.RazaoSocial = "Cliente & Filhos Ltda";
  t.NomeFantasia = "Cliente";
  t.Endereco.Endereco = "Rua das Flores";
  t.Endereco.Numero = "100";
  t.Endereco.Bairro = "Centro";
  t.Endereco.CodigoMunicipio = "3205002";
  t.Endereco.xMunicipio = "Serra";
  t.Endereco.UF = "ES";
  t.Endereco.xPais = "Brasil";
  t.Endereco.CEP = "29160-000";
  t.Contato.Telefone = "2733330000";
  t.Contato.Email = "compras@cliente.com.br";
  t.IdentificacaoTomador.CpfCnpj = "44.555.666/0001-99";
  t.IdentificacaoTomador.InscricaoEstadual = "123.456-7";
  t.IdentificacaoTomador.InscricaoMunicipal = "778.899";
  n.OutrasInformacoes = "Pedido 10\r\nEntrega na loja";

  n.CondicaoPagamento.QtdParcela = 2;
  n.CondicaoPagamento.DataVencimento = EncodeDate(2024, 4, 15);
  // New() adds the instalment to the invoice's own list; f1 only refers to it. The two
  // instalments, 40 and 38.75, add up to the invoice total of 78.75.
  auto& f1 = *n.CondicaoPagamento.Parcelas.New();
  f1.Parcela = "1";
  f1.DataVencimento = EncodeDate(2024, 4, 15);
  f1.Valor = 40;
  auto& f2 = *n.CondicaoPagamento.Parcelas.New();
  f2.Parcela = "2";
  f2.DataVencimento = EncodeDate(2024, 5, 15);
  f2.Valor = 38.75;

  auto& i1 = *n.Servico.ItemServico.New();
  i1.Quantidade = 1;
  i1.Descricao = "Corte";
  i1.CodServ = "0601";
  i1.ValorUnitario = 10;
  i1.Aliquota = 2;
  // The items give the same total: 1 x 10 plus 2.5 x 27.5 is 10 + 68.75 = 78.75. Change a
  // quantity, a price or an instalment and ValorServicos and ValorTotalNotaFiscal have to follow.
  auto& i2 = *n.Servico.ItemServico.New();
  i2.Quantidade = 2.5;
  i2.Descricao = "Escova";
  i2.CodServ = "0601";
  i2.ValorUnitario = 27.5;
  i2.Aliquota = 2;

  auto& tr = n.Transportadora;
  tr.xNomeTrans = "Transportes Serra";
  tr.xCpfCnpjTrans = "99.888.777/0001-66";
  tr.xEndTrans = "Rod. BR-101 km 5";

  auto& v = n.Servico.Valores;
  v.ValorServicos = 78.75;
  v.ValorTotalNotaFiscal = 78.75;
  // The taxes are set by hand and not worked out from the total. This amount has four digits
  // before the decimals, so a thousands separator would show in the output.
  v.ValorPis = 1234.5;
  v.ValorCofins = 6;
  v.ValorCsll = 2;
  v.ValorIr = 3;
  v.ValorInss = 22;
  v.JustificativaDeducao = "Materiais";
  v.ValorDeducoes = 50;
  v.IssRetido = stRetencao;
}

}  // namespace vexa::teste
