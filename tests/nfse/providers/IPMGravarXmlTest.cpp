// The IPM RPS writer: golden documents by invoice, layout version and environment, the
// identifier and RPS group rules, the taker's forms, the withheld ISS by tax situation,
// the activity code and payment group by version, the IBS/CBS group's condition, the
// number formats, escaping and length alerts, and the alerts of long lists.
#include <gtest/gtest.h>

#include <algorithm>

#include "FamiliasTesteSupport.hpp"
#include "IPMTestSupport.hpp"
#include "TestSupport.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using teste::NomesDosFilhos;
using teste::TextoEm;
using testsupport::ReadFile;
using testsupport::SourceDir;

bool Contem(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

bool TemAlerta(const TNFSeWClass& w, const std::string& Trecho) {
  for (const std::string& a : w.ListaDeAlertas)
    if (a.find(Trecho) != std::string::npos) return true;
  return false;
}

class GravarIPM : public ::testing::Test, public teste::IPMBase {};

TEST_F(GravarIPM, GoldenDocuments) {
  const auto pasta = SourceDir() / "tests/nfse/providers/golden";
  for (const teste::CasoIPM& c : teste::CasosIPM()) {
    SCOPED_TRACE(c.Golden);
    TNFSe n;
    c.Preencher(n);
    auto w = Writer(n, c.Versao, c.Ambiente, Provedor(c.Params));
    ASSERT_TRUE(w->GerarXml());
    EXPECT_EQ(Trim(w->Document().GetXml()), Trim(ReadFile(pasta / c.Golden)));
    EXPECT_EQ(n.InfID.ID, "15");
  }
}

TEST_F(GravarIPM, OnlyLayout101NamesTheRootAfterTheRps) {
  TNFSe n;
  teste::PreencherNacionalIPM(n);
  EXPECT_TRUE(StartsStr("<nfse Id=\"15\">", Rps(n, ve101)));
  EXPECT_TRUE(StartsStr("<nfse><", Rps(n, ve100)));
}

TEST_F(GravarIPM, DecimalCommaWithTheDecimalsOfEachField) {
  TNFSe n;
  teste::PreencherNacionalIPM(n);
  n.Servico.ItemServico.Items(0)->Aliquota = 0;  // takes the invoice's 2.5
  const std::string xml = Rps(n);
  EXPECT_EQ(TextoEm(xml, {"itens", "lista", "aliquota_item_lista_servico"}), "2,5000");
  EXPECT_EQ(TextoEm(xml, {"nf", "valor_total"}), "1234,50");
  EXPECT_EQ(TextoEm(xml, {"itens", "lista", "unidade_quantidade"}), "1,0000000000");
  EXPECT_EQ(TextoEm(xml, {"rps", "data_emissao_recibo_provisorio"}), "10/03/2026");
  EXPECT_EQ(TextoEm(xml, {"rps", "hora_emissao_recibo_provisorio"}), "14:05:09");
}

// The item's quantity and unit value are fields of 15 digits: 10 decimals where the whole
// part leaves them room, fewer for a larger value, so that the services' value of any
// note (up to the totals' 9999999999999,99) goes as the unit value of one item, without a
// size alert, and is read back as it was.
TEST_F(GravarIPM, UnitValueKeepsTheDecimalsItsWholePartLeavesRoomFor) {
  const struct {
    double valor;
    const char* escrito;
  } casos[] = {
      {99999.9999, "99999,9999000000"},
      {100000, "100000,00000000"},
      {123456.78, "123456,78000000"},
      {1234567.89, "1234567,89000000"},
      {12345678.9, "12345678,9000000"},
      {123456789012.34, "123456789012,340"},
      {9999999999999.99, "9999999999999,99"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.escrito);
    TNFSe n;
    teste::PreencherNacionalIPM(n);
    TItemServicoCollectionItem& item = *n.Servico.ItemServico.Items(0);
    item.ValorUnitario = c.valor;
    item.Quantidade = 1;
    n.Servico.Valores.ValorServicos = c.valor;
    auto w = Writer(n);
    ASSERT_TRUE(w->GerarXml());
    const std::string xml = w->Document().GetXml();
    EXPECT_EQ(TextoEm(xml, {"itens", "lista", "unidade_valor_unitario"}), c.escrito);
    EXPECT_EQ(TextoEm(xml, {"itens", "lista", "unidade_quantidade"}), "1,0000000000");
    EXPECT_FALSE(TemAlerta(*w, "unidade_")) << testing::PrintToString(w->ListaDeAlertas);
    TNFSe lida;
    Ler(lida, xml);
    ASSERT_GE(lida.Servico.ItemServico.Count(), 1);
    EXPECT_DOUBLE_EQ(lida.Servico.ItemServico.Items(0)->ValorUnitario, c.valor);
  }
}

TEST_F(GravarIPM, IdentifierAndRpsGroup) {
  struct Caso {
    const char* Numero;
    const char* Params;
    bool Identificador;
    bool GrupoRps;
  };
  const Caso casos[] = {
      {"15", "", true, true},
      {"0", "", true, false},
      {"", "", true, false},
      {"A1", "", true, false},
      {"-3", "", true, false},
      // Only the presence of the parameter counts, whatever its value.
      {"15", "NaoGerarGrupoRps:", false, false},
      {"15", "Outro:1|naogerargruporps:0", false, false},
  };
  for (const Caso& c : casos) {
    for (TVexaTipoAmbiente amb : {taProducao, taHomologacao}) {
      SCOPED_TRACE(testing::Message() << "RPS '" << c.Numero << "' Params '" << c.Params << "' ambiente " << static_cast<int>(amb));
      TNFSe n;
      teste::PreencherNacionalIPM(n);
      n.IdentificacaoRps.Numero = c.Numero;
      const std::string xml = Rps(n, ve100, amb, Provedor(c.Params));
      const auto filhos = NomesDosFilhos(xml, {});
      EXPECT_EQ(Contem(filhos, "identificador"), c.Identificador);
      EXPECT_EQ(Contem(filhos, "rps"), c.GrupoRps);
      EXPECT_EQ(Contem(filhos, "nfse_teste"), amb == taHomologacao);
      if (c.Identificador) {
        EXPECT_EQ(TextoEm(xml, {"identificador"}),
                  std::string(amb == taHomologacao ? "nfseh_" : "nfse_") + c.Numero + ".85");
      }
    }
  }
}

TEST_F(GravarIPM, NationalTakerKindAndAlwaysEmptyTelephones) {
  struct Caso {
    TTipoPessoa Tipo;
    const char* Documento;
    const char* Esperado;
  };
  // The kind its CPF or CNPJ states, whatever Tipo says; Tipo's without either.
  const Caso casos[] = {{tpPF, "123.456.789-09", "F"},
                        {tpPFNaoIdentificada, "", "F"},
                        {tpPJdoMunicipio, "", "J"},
                        {tpPF, "44.555.666/0001-99", "J"},
                        {tpPJdoMunicipio, "123.456.789-09", "F"},
                        {tpPJforaMunicipio, "44555666000199", "J"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Documento);
    TNFSe n;
    teste::PreencherNacionalIPM(n);
    n.Tomador.IdentificacaoTomador.Tipo = c.Tipo;
    n.Tomador.IdentificacaoTomador.CpfCnpj = c.Documento;
    const std::string xml = Rps(n);
    EXPECT_EQ(TextoEm(xml, {"tomador", "tipo"}), c.Esperado);
    EXPECT_EQ(TextoEm(xml, {"tomador", "cpfcnpj"}), OnlyNumber(c.Documento));
    EXPECT_EQ(TextoEm(xml, {"tomador", "cidade"}), "8003");
    for (const char* tag : {"ddd_fone_residencial", "fone_residencial", "ddd_fax", "fone_fax"})
      EXPECT_EQ(TextoEm(xml, {"tomador", tag}), "") << tag;
  }
}

TEST_F(GravarIPM, ForeignTakerHasNoBrazilianDocumentAndItsCityByName) {
  TNFSe n;
  teste::PreencherExteriorIPM(n);
  auto w = Writer(n);
  w->GerarXml();
  const std::string xml = w->Document().GetXml();
  EXPECT_EQ(NomesDosFilhos(xml, {"tomador"}),
            (std::vector<std::string>{"endereco_informado", "tipo", "identificador", "estado", "pais",
                                      "nome_razao_social", "sobrenome_nome_fantasia", "logradouro", "email",
                                      "numero_residencia", "complemento", "ponto_referencia", "bairro", "cidade",
                                      "cep", "ddd_fone_comercial", "fone_comercial", "ddd_fone_residencial",
                                      "fone_residencial", "ddd_fax", "fone_fax"}));
  EXPECT_EQ(TextoEm(xml, {"tomador", "tipo"}), "E");
  EXPECT_EQ(TextoEm(xml, {"tomador", "identificador"}), "P1234567");
  EXPECT_EQ(TextoEm(xml, {"tomador", "cidade"}), "Toronto");
  // Nothing could fill the four telephones: no alert asks for them.
  EXPECT_FALSE(TemAlerta(*w, "fone_fax"));
  EXPECT_FALSE(TemAlerta(*w, "ddd_fone_residencial"));
}

TEST_F(GravarIPM, WithheldIssIsStatedForSituationsThreeAndFour) {
  for (int situacao = 0; situacao <= 5; ++situacao) {
    SCOPED_TRACE(situacao);
    TNFSe n;
    teste::PreencherNacionalIPM(n);
    n.Servico.ItemServico.Items(0)->SituacaoTributaria = situacao;
    const std::string xml = Rps(n);
    EXPECT_EQ(TextoEm(xml, {"itens", "lista", "situacao_tributaria"}), std::to_string(situacao));
    EXPECT_EQ(TextoEm(xml, {"itens", "lista", "valor_issrf"}),
              situacao == 3 || situacao == 4 ? "0,00" : "<ausente>");
  }
  // Any situation states an amount that is withheld.
  TNFSe n;
  teste::PreencherNacionalIPM(n);
  n.Servico.ItemServico.Items(0)->ValorISSRetido = 25;
  EXPECT_EQ(TextoEm(Rps(n), {"itens", "lista", "valor_issrf"}), "25,00");
}

TEST_F(GravarIPM, ActivityCodeOnlyIn101WhenTheCatalogueAsksForIt) {
  struct Caso {
    TVersaoNFSe Versao;
    const char* Params;
    bool Escrito;
  };
  const Caso casos[] = {{ve100, "GerarTag:codigo_atividade", false},
                        {ve101, "", false},
                        {ve101, "GerarTag:outra_tag", false},
                        {ve101, "GerarTag:codigo_atividade", true},
                        {ve101, "GerarTag:cno,CODIGO_ATIVIDADE", true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Params);
    TNFSe n;
    teste::PreencherNacionalIPM(n);
    const std::string xml = Rps(n, c.Versao, taProducao, Provedor(c.Params));
    EXPECT_EQ(TextoEm(xml, {"itens", "lista", "codigo_atividade"}), c.Escrito ? "620150101" : "<ausente>");
  }
}

TEST_F(GravarIPM, PaymentGroupOnlyIn101ForANormalInvoice) {
  struct Caso {
    TVersaoNFSe Versao;
    TStatusNFSe Situacao;
    int QtdParcela;
    const char* Tipo;      // tipo_pagamento, or <ausente> for no group
    size_t Parcelas;
  };
  const Caso casos[] = {{ve100, snNormal, 2, "<ausente>", 0},
                        {ve101, snNormal, 2, "2", 2},
                        {ve101, snNormal, 0, "2", 0},
                        {ve101, snCancelado, 2, "<ausente>", 0},
                        {ve101, snSubstituido, 2, "<ausente>", 0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.Versao) << " " << static_cast<int>(c.Situacao) << " "
                                    << c.QtdParcela);
    TNFSe n;
    teste::PreencherNacionalIPM(n);
    n.SituacaoNfse = c.Situacao;
    n.CondicaoPagamento.QtdParcela = c.QtdParcela;
    const std::string xml = Rps(n, c.Versao);
    EXPECT_EQ(TextoEm(xml, {"forma_pagamento", "tipo_pagamento"}), c.Tipo);
    EXPECT_EQ(NomesDosFilhos(xml, {"forma_pagamento", "parcelas"}).size(), c.Parcelas);
  }
}

TEST_F(GravarIPM, PaymentConditionCodes) {
  const std::pair<TnfseCondicaoPagamento, const char*> casos[] = {
      {cpAVista, "1"},        {cpAPrazo, "2"},        {cpDeposito, "3"}, {cpNaApresentacao, "4"},
      {cpCartaoDebito, "5"},  {cpCartaoCredito, "6"}, {cpCheque, "7"},   {cpPIX, "8"}};
  for (const auto& [condicao, codigo] : casos) {
    TNFSe n;
    teste::PreencherNacionalIPM(n);
    n.CondicaoPagamento.Condicao = condicao;
    EXPECT_EQ(TextoEm(Rps(n, ve101), {"forma_pagamento", "tipo_pagamento"}), codigo);
  }
}

// The group goes by the rule every layout with it follows (its classification, its
// operation indicator or a property), as far as the layout carries the data: the
// recipient alone is not this layout's. Written, read and written again: the same.
TEST_F(GravarIPM, TaxReformGroupWhenTheInvoiceHasItsData) {
  struct Caso {
    const char* Nome;
    void (*Preencher)(TIBSCBSDPS&);
    bool Escrito;
  };
  const Caso casos[] = {
      {"nada", [](TIBSCBSDPS&) {}, false},
      {"so o destinatario, que o leiaute nao tem", [](TIBSCBSDPS& g) { g.dest.xNome = "Destinatario"; }, false},
      {"codigo do imovel", [](TIBSCBSDPS& g) { g.imovel.cCIB = "1234567"; }, true},
      {"cep do imovel", [](TIBSCBSDPS& g) { g.imovel.ender.CEP = "89160000"; }, true},
      {"codigo postal no exterior", [](TIBSCBSDPS& g) { g.imovel.ender.endExt.cEndPost = "M5V 2T6"; }, true},
      {"so o indicador da operacao", [](TIBSCBSDPS& g) { g.cIndOp = "100301"; }, true},
      {"so o CST", [](TIBSCBSDPS& g) { g.valores.trib.gIBSCBS.CST = cst000; }, true},
      {"so a classificacao", [](TIBSCBSDPS& g) { g.valores.trib.gIBSCBS.cClassTrib = "000001"; }, true},
  };
  for (const TVersaoNFSe versao : {ve100, ve101}) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::string(c.Nome) + (versao == ve101 ? " 1.01" : " 1.00"));
      TNFSe n;
      teste::PreencherNacionalIPM(n);
      c.Preencher(n.IBSCBS);
      // What the layout never sends, however filled.
      n.IBSCBS.tpOper = togFornecimento;
      n.IBSCBS.dest.CNPJCPF = "11222333000181";
      n.IBSCBS.valores.gReeRepRes.documentos.New()->dFeNacional.ChaveDFe = "CHAVE1";
      const std::string xml = Rps(n, versao);
      const auto filhos = NomesDosFilhos(xml, {});
      EXPECT_EQ(Contem(filhos, "IBSCBS"), c.Escrito);
      TNFSe lida;
      Ler(lida, xml, versao);
      EXPECT_EQ(Rps(lida, versao), xml);
      if (!c.Escrito) continue;
      // After the items, before the free fields.
      EXPECT_EQ(std::find(filhos.begin(), filhos.end(), "IBSCBS") - std::find(filhos.begin(), filhos.end(), "itens"),
                1);
      const auto grupo = NomesDosFilhos(xml, {"IBSCBS"});
      for (const char* ausente : {"tpOper", "indDest", "dest"}) EXPECT_FALSE(Contem(grupo, ausente)) << ausente;
      EXPECT_TRUE(NomesDosFilhos(xml, {"IBSCBS", "valores", "gReeRepRes"}).empty());
      EXPECT_FALSE(Contem(NomesDosFilhos(xml, {"IBSCBS", "valores"}), "gReeRepRes"));
      EXPECT_EQ(lida.IBSCBS.cIndOp, n.IBSCBS.cIndOp);
      EXPECT_EQ(lida.IBSCBS.valores.trib.gIBSCBS.CST, n.IBSCBS.valores.trib.gIBSCBS.CST);
      EXPECT_EQ(lida.IBSCBS.valores.trib.gIBSCBS.cClassTrib, n.IBSCBS.valores.trib.gIBSCBS.cClassTrib);
    }
  }
}

TEST_F(GravarIPM, TextIsEscapedAndLongValuesAreWrittenWholeWithAnAlert) {
  TNFSe n;
  teste::PreencherNacionalIPM(n);
  const std::string longa = "<b>A & B</b> " + std::string(1000, 'x');
  n.Servico.ItemServico.Items(0)->Descricao = longa;
  n.OutrasInformacoes = "Obs \"1\" & <2>";
  auto w = Writer(n);
  w->GerarXml();
  const std::string xml = w->Document().GetXml();
  EXPECT_NE(xml.find("<descritivo>&lt;b&gt;A &amp; B&lt;/b&gt; xxx"), std::string::npos);
  EXPECT_EQ(TextoEm(xml, {"itens", "lista", "descritivo"}), longa);
  EXPECT_EQ(TextoEm(xml, {"nf", "observacao"}), "Obs \"1\" & <2>");
  EXPECT_TRUE(TemAlerta(*w, "descritivo() - Tamanho maior que o máximo permitido"));
}

TEST_F(GravarIPM, MoreThanTenEntriesAreAllWrittenWithOneAlertEachList) {
  for (int quantos : {10, 11}) {
    SCOPED_TRACE(quantos);
    TNFSe n;
    teste::PreencherNacionalIPM(n);
    auto& itens = n.Servico.ItemServico;
    auto& parcelas = n.CondicaoPagamento.Parcelas;
    while (itens.Count() < quantos) {
      auto& it = *itens.New();
      it.CodMunPrestacao = teste::kRioDoSul;
      it.ItemListaServico = "07.02";
      it.Descricao = "Item";
    }
    while (parcelas.Count() < quantos) {
      auto& p = *parcelas.New();
      p.Parcela = std::to_string(parcelas.Count());
      p.Valor = 1;
      p.DataVencimento = EncodeDate(2026, 4, 10);
    }
    while (n.Genericos.Count() < quantos) n.Genericos.New()->Titulo = "T";
    auto w = Writer(n, ve101);
    w->GerarXml();
    const std::string xml = w->Document().GetXml();
    EXPECT_EQ(NomesDosFilhos(xml, {"itens"}).size(), static_cast<size_t>(quantos));
    EXPECT_EQ(NomesDosFilhos(xml, {"forma_pagamento", "parcelas"}).size(), static_cast<size_t>(quantos));
    EXPECT_EQ(NomesDosFilhos(xml, {"genericos"}).size(), static_cast<size_t>(quantos));
    for (const char* tag : {"/lista(", "/parcela(", "/linha("})
      EXPECT_EQ(TemAlerta(*w, std::string(tag) + ") - Número de ocorrências maior que o máximo permitido - Máximo 10"),
                quantos > 10)
          << tag;
  }
}

TEST_F(GravarIPM, WithoutInvoiceOrProviderNothingIsWritten) {
  auto w = TNFSeWClass::Criar<TNFSeW_IPM>(p);
  EXPECT_THROW(w->GerarXml(), EVexaNFSeException);
  TNFSe n;
  auto sem = TNFSeWClass::Criar<TNFSeW_IPM>(nullptr);
  sem->NFSe = &n;
  EXPECT_THROW(sem->GerarXml(), EVexaNFSeException);
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
