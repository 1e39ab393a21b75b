// The EL reader: the RPS of the family's layout, the NFS-e the provider assembles, a
// service answer as root, the service items and the derived totals, the kind decided
// by the root, the failures, and the writer and reader as inverses.
#include <gtest/gtest.h>

#include <string>

#include "ELTestSupport.hpp"
#include "TestSupport.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using testsupport::MessageOf;

// An RPS of the layout, every group filled; %OBS% and %SERVICOS% are replaced by tests.
const char* const kRps =
    "<Rps><Id>00000000000123A</Id><LocalPrestacao>1</LocalPrestacao><IssRetido>2</IssRetido>"
    "<DataEmissao>2026-03-10T09:30:15</DataEmissao>"
    "<IdentificacaoRps><Numero>123</Numero><Serie>A</Serie><Tipo>2</Tipo></IdentificacaoRps>"
    "<DadosPrestador><IdentificacaoPrestador><CpfCnpj>11222333000181</CpfCnpj><IndicacaoCpfCnpj>2</IndicacaoCpfCnpj>"
    "<InscricaoMunicipal>123456</InscricaoMunicipal></IdentificacaoPrestador>"
    "<RazaoSocial>Salao A &amp; B</RazaoSocial><NomeFantasia>AB</NomeFantasia>"
    "<IncentivadorCultural>1</IncentivadorCultural><OptanteSimplesNacional>2</OptanteSimplesNacional>"
    "<NaturezaOperacao>2</NaturezaOperacao><RegimeEspecialTributacao>5</RegimeEspecialTributacao>"
    "<Endereco><LogradouroTipo>Rua</LogradouroTipo><Logradouro>Sete</Logradouro><LogradouroNumero>10</LogradouroNumero>"
    "<LogradouroComplemento>Sala 1</LogradouroComplemento><Bairro>Centro</Bairro>"
    "<CodigoMunicipio>3205309</CodigoMunicipio><Municipio>Vitoria</Municipio><Uf>ES</Uf><Cep>29010000</Cep>"
    "</Endereco><Contato><Telefone>2733334444</Telefone><Email>salao@example.com</Email></Contato></DadosPrestador>"
    "<DadosTomador><IdentificacaoTomador><CpfCnpj>12345678909</CpfCnpj><IndicacaoCpfCnpj>1</IndicacaoCpfCnpj>"
    "</IdentificacaoTomador><RazaoSocial>Maria</RazaoSocial>"
    "<Endereco><Logradouro>Av Central</Logradouro><Uf>ES</Uf></Endereco>"
    "<Contato><Email>maria@example.com</Email></Contato></DadosTomador>"
    "<Servicos>%SERVICOS%</Servicos>"
    "<Valores><ValorServicos>100.00</ValorServicos><ValorDeducoes>10.00</ValorDeducoes><ValorPis>1.00</ValorPis>"
    "<ValorCofins>2.00</ValorCofins><ValorInss>3.00</ValorInss><ValorIr>4.00</ValorIr><ValorCsll>5.00</ValorCsll>"
    "<ValorIss>2.50</ValorIss><ValorOutrasRetencoes>0.75</ValorOutrasRetencoes>"
    "<ValorLiquidoNfse>84.25</ValorLiquidoNfse><ValorIssRetido>2.50</ValorIssRetido>"
    "<OutrosDescontos>1.00</OutrosDescontos></Valores>"
    "%OBS%<Status>2</Status></Rps>";

// Two items: 3 x 10.00 and 0.5 x 4.25 (2.125, a tie, to the even cent).
const char* const kDoisServicos =
    "<Servico><CodigoCnae>9602501</CodigoCnae><CodigoServico116>01.07</CodigoServico116>"
    "<CodigoServicoMunicipal>0107</CodigoServicoMunicipal><Quantidade>3.00</Quantidade><Unidade>HORA</Unidade>"
    "<Descricao>Analise;Relatorio</Descricao><Aliquota>0.0200</Aliquota><ValorServico>10.0000</ValorServico>"
    "<ValorIssqn>0.6000</ValorIssqn><ValorDesconto>1.50</ValorDesconto></Servico>"
    "<Servico><CodigoServico116>1401</CodigoServico116><CodigoServicoMunicipal>1401</CodigoServicoMunicipal>"
    "<Quantidade>0.50</Quantidade><Unidade>UN</Unidade><Descricao>Reparo</Descricao><Aliquota>0.0500</Aliquota>"
    "<ValorServico>4.2500</ValorServico><ValorIssqn>0.1000</ValorIssqn></Servico>";

// Both arguments go in as raw markup, so callers escape their own text. The services are placed
// first, so a %OBS% inside them would be replaced as well. The default leaves the Observacao
// element out altogether.
std::string Rps(const std::string& servicos = kDoisServicos, const std::string& obs = "") {
  std::string x = FastStringReplace(kRps, "%SERVICOS%", servicos, rfReplaceAll);
  return FastStringReplace(x, "%OBS%", obs, rfReplaceAll);
}

// The NFS-e the provider assembles from a stored RPS and the service's note data.
const char* const kNfseMontada =
    "<notasFiscais xmlns=\"http://nfse.el.teste/lote\"><Nfse><Id>ABC?x=1&amp;y=2</Id>"
    "<LocalPrestacao>2</LocalPrestacao><IssRetido>1</IssRetido><DataEmissao>2026-03-10T09:30:15</DataEmissao>"
    "<IdentificacaoNfse><Numero>7</Numero><NumeroRps>123</NumeroRps><Serie>NFS-e</Serie><Tipo>1</Tipo>"
    "</IdentificacaoNfse>"
    "<DadosPrestador><IdentificacaoPrestador><CpfCnpj>11222333000181</CpfCnpj></IdentificacaoPrestador>"
    "<RazaoSocial>Salao</RazaoSocial><RegimeEspecialTributacao>9</RegimeEspecialTributacao></DadosPrestador>"
    "<DadosTomador><IdentificacaoTomador><CpfCnpj>12345678909</CpfCnpj></IdentificacaoTomador>"
    "<RazaoSocial>Maria</RazaoSocial></DadosTomador>"
    "<Servicos><Servico><CodigoServico116>1401</CodigoServico116><Quantidade>2</Quantidade>"
    "<ValorServico>50.00</ValorServico></Servico></Servicos>"
    "<Valores><ValorServicos>100.00</ValorServicos><OutrasRetencoes>1.25</OutrasRetencoes>"
    "<ValorOutrasRetencoes>9.99</ValorOutrasRetencoes></Valores>"
    "<Status>1</Status></Nfse></notasFiscais>";

// As with the writer's fixture, every test gets a new object; the invoices are local to the tests,
// which fill them beforehand when the reader's effect on old values matters.
class LerEL : public ::testing::Test, public teste::ELBase {};

TEST_F(LerEL, RpsOfTheLayout) {
  TNFSe n;
  // The kind is both returned by the read and stored in the invoice, and the two have to agree.
  EXPECT_EQ(Ler(n, Rps(kDoisServicos, "<Observacao>Linha 1;Linha 2</Observacao>")), txmlRPS);
  EXPECT_EQ(n.tpXML, txmlRPS);
  // The Id of the root is kept as the verification code, for an RPS as well as for an NFS-e.
  EXPECT_EQ(n.CodigoVerificacao, "00000000000123A");
  EXPECT_EQ(n.DataEmissao, EncodeDateTime(2026, 3, 10, 9, 30, 15));
  // A semicolon in the text stands for a line break and is read as CR LF. The item descriptions
  // follow the same rule.
  EXPECT_EQ(n.OutrasInformacoes, "Linha 1\r\nLinha 2");
  // The one Status element fills two fields, the situation of the note and the status of the RPS;
  // code 2 means cancelled in both.
  EXPECT_EQ(n.SituacaoNfse, snCancelado);
  EXPECT_EQ(n.StatusRps, srCancelado);
  EXPECT_EQ(n.Servico.Valores.IssRetido, stRetencao);
  EXPECT_EQ(n.IdentificacaoRps.Numero, "123");
  EXPECT_EQ(n.IdentificacaoRps.Serie, "A");
  EXPECT_EQ(n.IdentificacaoRps.Tipo, trNFConjugada);

  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.CpfCnpj, "11222333000181");
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.InscricaoMunicipal, "123456");
  EXPECT_EQ(n.Prestador.RazaoSocial, "Salao A & B");
  EXPECT_EQ(n.Prestador.NomeFantasia, "AB");
  EXPECT_EQ(n.IncentivadorCultural, snSim);
  EXPECT_EQ(n.OptanteSimplesNacional, snNao);
  EXPECT_EQ(n.NaturezaOperacao, no2);
  EXPECT_EQ(n.RegimeEspecialTributacao, retMicroempresarioIndividual);
  const auto& e = n.Prestador.Endereco;
  EXPECT_EQ(e.TipoLogradouro, "Rua");
  EXPECT_EQ(e.Endereco, "Sete");
  EXPECT_EQ(e.Numero, "10");
  EXPECT_EQ(e.Complemento, "Sala 1");
  EXPECT_EQ(e.Bairro, "Centro");
  EXPECT_EQ(e.CodigoMunicipio, "3205309");
  EXPECT_EQ(e.xMunicipio, "Vitoria");
  EXPECT_EQ(e.UF, "ES");
  EXPECT_EQ(e.CEP, "29010000");
  EXPECT_EQ(n.Prestador.Contato.Telefone, "2733334444");
  EXPECT_EQ(n.Prestador.Contato.Email, "salao@example.com");
  EXPECT_EQ(n.Tomador.IdentificacaoTomador.CpfCnpj, "12345678909");
  EXPECT_EQ(n.Tomador.RazaoSocial, "Maria");
  EXPECT_EQ(n.Tomador.Endereco.Endereco, "Av Central");
  EXPECT_EQ(n.Tomador.Contato.Email, "maria@example.com");

  const auto& v = n.Servico.Valores;
  EXPECT_DOUBLE_EQ(v.ValorServicos, 100);
  EXPECT_DOUBLE_EQ(v.ValorDeducoes, 10);
  // Derived, since the document has no such element: services less deductions, 100 - 10 = 90.
  EXPECT_DOUBLE_EQ(v.BaseCalculo, 90);
  // The sum of Pis, Cofins, Inss, Ir and Csll: 1 + 2 + 3 + 4 + 5 = 15. The ISS and the other
  // retentions are not part of it.
  EXPECT_DOUBLE_EQ(v.RetencoesFederais, 15);
  EXPECT_DOUBLE_EQ(v.ValorIss, 2.5);
  EXPECT_DOUBLE_EQ(v.ValorIssRetido, 2.5);
  EXPECT_DOUBLE_EQ(v.ValorLiquidoNfse, 84.25);
  EXPECT_DOUBLE_EQ(v.OutrosDescontos, 1);
  // The RPS layout's name of the other retentions.
  EXPECT_DOUBLE_EQ(v.OutrasRetencoes, 0.75);
  // Neither the deductions of 10 nor the OutrosDescontos of 1 lower this total. The discount that
  // does is shown in NfseAssembledByTheProvider.
  EXPECT_DOUBLE_EQ(v.ValorTotalNotaFiscal, 100);
}

TEST_F(LerEL, MissingCodesReadAsTheFirstRowOfTheirTables) {
  // Without IssRetido, Status and the provider's coded fields.
  TNFSe n;
  // Both fields start with a value other than the expected one, so the result has to come from the
  // reader. IssRetido and Status belong to the root, which is present, hence their absence resets
  // them.
  n.Servico.Valores.IssRetido = stRetencao;
  n.SituacaoNfse = snCancelado;
  Ler(n, "<Rps><Id>1</Id><DadosPrestador><RazaoSocial>X</RazaoSocial></DadosPrestador></Rps>");
  EXPECT_EQ(n.Servico.Valores.IssRetido, stNormal);
  EXPECT_EQ(n.SituacaoNfse, snNormal);
  EXPECT_EQ(n.RegimeEspecialTributacao, retNenhum);
  EXPECT_EQ(n.OptanteSimplesNacional, snNao);
  // Groups that are absent leave their fields alone.
  TNFSe m;
  m.Tomador.RazaoSocial = "Guardado";
  m.Servico.Valores.ValorServicos = 7;
  // Here DadosTomador and Valores are missing as groups, so what the invoice held stays. A caller
  // that reuses an invoice keeps such old data.
  Ler(m, "<Rps><Id>1</Id></Rps>");
  EXPECT_EQ(m.Tomador.RazaoSocial, "Guardado");
  EXPECT_DOUBLE_EQ(m.Servico.Valores.ValorServicos, 7);
}

TEST_F(LerEL, ServiceItemsReplaceThoseOfTheInvoice) {
  // Fewer items than the document has, the same number, and more: in each case the two that were
  // read must be all that remains, with nothing left of the 99.99 ones.
  for (int antes : {0, 2, 3}) {
    TNFSe n;
    for (int i = 0; i < antes; ++i) teste::NovoItem(n, "99.99", 9, 9);
    Ler(n, Rps());
    const auto& itens = n.Servico.ItemServico;
    ASSERT_EQ(itens.Count(), 2) << antes;
    const auto& a = *itens.Items(0);
    EXPECT_EQ(a.CodLCServ, "01.07");
    EXPECT_EQ(a.CodServ, "0107");
    EXPECT_EQ(a.CodigoCnae, "9602501");
    EXPECT_DOUBLE_EQ(a.Quantidade, 3);
    EXPECT_EQ(a.Unidade, "HORA");
    EXPECT_DOUBLE_EQ(a.ValorUnitario, 10);
    EXPECT_EQ(a.Descricao, "Analise\r\nRelatorio");
    EXPECT_DOUBLE_EQ(a.Aliquota, 0.02);
    EXPECT_DOUBLE_EQ(a.ValorISS, 0.6);
    EXPECT_DOUBLE_EQ(a.ValorDeducoes, 1.5);
    // The total is quantity times unit value, 3 x 10.00 = 30. The discount of 1.50 is read into
    // ValorDeducoes and is not taken off.
    EXPECT_DOUBLE_EQ(a.ValorTotal, 30);
    const auto& b = *itens.Items(1);
    EXPECT_EQ(b.CodLCServ, "1401");
    EXPECT_DOUBLE_EQ(b.Quantidade, 0.5);
    EXPECT_DOUBLE_EQ(b.ValorUnitario, 4.25);
    EXPECT_DOUBLE_EQ(b.ValorTotal, 2.12);
    EXPECT_EQ(b.CodigoCnae, "");
    // The invoice-level fields hold the last item's values.
    EXPECT_EQ(n.Servico.ItemListaServico, "14.01");
    EXPECT_EQ(n.Servico.CodigoCnae, "");
  }
}

TEST_F(LerEL, ItemTotalsRoundToTheEvenCent) {
  struct Caso {
    const char *quantidade, *unitario;
    double total;
  };
  // The ties go to the even cent: 0.5 x 4.25 = 2.125 gives 2.12, 0.5 x 4.75 = 2.375 gives 2.38 and
  // 2 x 0.0025 = 0.005 gives 0. A value such as 1.015 has no exact double and lies slightly below
  // the tie, yet 1.02 is expected, so the decimal value has to decide.
  const Caso casos[] = {
      {"0.5", "4.25", 2.12},  {"0.5", "4.75", 2.38}, {"3", "1.115", 3.34},
      {"1", "1.015", 1.02},   {"1", "1.025", 1.02},  {"2", "0.0025", 0},
      {"1", "10.005", 10.0},  {"1", "10.015", 10.02}, {"7", "3.3333", 23.33},
  };
  for (const auto& c : casos) {
    TNFSe n;
    Ler(n, Rps(std::string("<Servico><Quantidade>") + c.quantidade + "</Quantidade><ValorServico>" + c.unitario +
               "</ValorServico></Servico>"));
    // Items(0) is used next, so the test stops here when the item was not created.
    ASSERT_EQ(n.Servico.ItemServico.Count(), 1);
    EXPECT_DOUBLE_EQ(n.Servico.ItemServico.Items(0)->ValorTotal, c.total) << c.quantidade << " x " << c.unitario;
  }
}

TEST_F(LerEL, ServicosWithoutServicoElements) {
  // The Servicos element itself is the only item.
  TNFSe n;
  teste::NovoItem(n, "99.99", 1, 1);
  // The fields stand directly under Servicos. The item keeps the code "7" as written, the invoice
  // gets "07.01", and the total is 2 x 5 = 10. The item added before is replaced as usual.
  Ler(n, Rps("<CodigoServico116>7</CodigoServico116><Quantidade>2</Quantidade><ValorServico>5</ValorServico>"));
  ASSERT_EQ(n.Servico.ItemServico.Count(), 1);
  EXPECT_EQ(n.Servico.ItemServico.Items(0)->CodLCServ, "7");
  EXPECT_DOUBLE_EQ(n.Servico.ItemServico.Items(0)->ValorTotal, 10);
  EXPECT_EQ(n.Servico.ItemListaServico, "07.01");

  // An empty Servicos (an invoice without items) gives no item.
  TNFSe m;
  teste::NovoItem(m, "99.99", 1, 1);
  // Servicos is present but has no content, so it must not count as an item itself. The old item
  // goes all the same, because the group is there.
  Ler(m, Rps(""));
  EXPECT_EQ(m.Servico.ItemServico.Count(), 0);
}

TEST_F(LerEL, NfseAssembledByTheProvider) {
  TNFSe n;
  // The note still holds its RPS data when the NFS-e is read into it.
  n.OutrasInformacoes = "do RPS";
  // The two amounts follow different rules: ValorDeducoes has an element in Valores and is
  // overwritten, while DescontoIncondicionado keeps its 4 and enters the total.
  n.Servico.Valores.ValorDeducoes = 3;
  n.Servico.Valores.DescontoIncondicionado = 4;
  EXPECT_EQ(Ler(n, kNfseMontada), txmlNFSe);
  EXPECT_EQ(n.tpXML, txmlNFSe);
  EXPECT_EQ(n.CodigoVerificacao, "ABC?x=1&y=2");
  // For an NFS-e the Id of the Nfse element also becomes the link, with its entity decoded to a
  // plain ampersand.
  EXPECT_EQ(n.Link, "ABC?x=1&y=2");
  // The number of the note goes to Numero and to InfID.ID, and the number of the RPS stays apart
  // in NumeroRps. In this group Serie and Tipo still fill the identification of the RPS.
  EXPECT_EQ(n.Numero, "7");
  EXPECT_EQ(n.InfID.ID, "7");
  EXPECT_EQ(n.IdentificacaoRps.Numero, "123");
  EXPECT_EQ(n.IdentificacaoRps.Serie, "NFS-e");
  EXPECT_EQ(n.IdentificacaoRps.Tipo, trRPS);
  EXPECT_EQ(n.DataEmissao, EncodeDateTime(2026, 3, 10, 9, 30, 15));
  EXPECT_EQ(n.SituacaoNfse, snNormal);
  EXPECT_EQ(n.Servico.Valores.IssRetido, stNormal);
  EXPECT_EQ(n.Prestador.RazaoSocial, "Salao");
  // A regime the layout has no code for.
  EXPECT_EQ(n.RegimeEspecialTributacao, retNenhum);
  EXPECT_EQ(n.Tomador.RazaoSocial, "Maria");
  ASSERT_EQ(n.Servico.ItemServico.Count(), 1);
  EXPECT_DOUBLE_EQ(n.Servico.ItemServico.Items(0)->ValorTotal, 100);
  // The NFS-e's own name of the other retentions comes first.
  EXPECT_DOUBLE_EQ(n.Servico.Valores.OutrasRetencoes, 1.25);
  // Absent elements of a present group are read as empty; the derived totals use the
  // discounts the invoice holds.
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorDeducoes, 0);
  EXPECT_DOUBLE_EQ(n.Servico.Valores.BaseCalculo, 100);
  // 100 less the 4 of DescontoIncondicionado gives 96. The base above stays at 100 because it
  // takes off just the deductions, now 0.
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorTotalNotaFiscal, 96);
  EXPECT_EQ(n.OutrasInformacoes, "");
}

TEST_F(LerEL, AnswerRootWithTheNoteData) {
  TNFSe n;
  // Old values that must not survive: the answer has no Id and no DataEmissao, so the code becomes
  // empty and the date 0, and a cancelled note becomes normal.
  n.CodigoVerificacao = "antigo";
  n.DataEmissao = EncodeDate(2020, 1, 1);
  n.SituacaoNfse = snCancelado;
  EXPECT_EQ(Ler(n,
                "<return><nfeRpsNotaFiscal><idNota>X1</idNota><numero>55</numero><rpsNumero>123</rpsNumero>"
                "<situacao>1</situacao></nfeRpsNotaFiscal></return>"),
            txmlNFSe);
  EXPECT_EQ(n.Numero, "55");
  EXPECT_EQ(n.IdentificacaoRps.Numero, "123");
  // The idNota of the block, X1, is not taken as the verification code.
  EXPECT_EQ(n.CodigoVerificacao, "");
  EXPECT_EQ(n.DataEmissao, 0);
  EXPECT_EQ(n.SituacaoNfse, snNormal);

  // notasFiscais under the root is the note block too; IdentificacaoNfse of the Nfse
  // overrides it.
  TNFSe m;
  // The block gives 55 and 123 and the Nfse beside it 56 and 124. The values of the Nfse must win,
  // so it has to be applied after the block.
  Ler(m,
      "<return><notasFiscais><numero>55</numero><rpsNumero>123</rpsNumero></notasFiscais>"
      "<Nfse><Id>K</Id><IdentificacaoNfse><Numero>56</Numero><NumeroRps>124</NumeroRps></IdentificacaoNfse></Nfse>"
      "</return>");
  EXPECT_EQ(m.Numero, "56");
  EXPECT_EQ(m.IdentificacaoRps.Numero, "124");
  EXPECT_EQ(m.CodigoVerificacao, "K");
  TNFSe k;
  // The same block without an Nfse: its numbers stand, and the missing IdentificacaoNfse does not
  // clear them.
  Ler(k, "<return><notasFiscais><numero>55</numero><rpsNumero>123</rpsNumero></notasFiscais></return>");
  EXPECT_EQ(k.Numero, "55");
  EXPECT_EQ(k.IdentificacaoRps.Numero, "123");
}

TEST_F(LerEL, TheRootDecidesTheKind) {
  struct Caso {
    std::string xml;
    TtpXML tipo;
    const char* id;
  };
  // An Nfse or notasFiscais root, or an Nfse element under another root, makes an NFS-e. An
  // unknown root without one is read as an RPS, and a namespace prefix on Rps changes nothing. The
  // Id shows that the reader also reached the right element.
  const Caso casos[] = {
      // The text "<Nfse" inside an observation does not make an RPS an NFS-e.
      {Rps(kDoisServicos, "<Observacao><![CDATA[ver <Nfse> anterior]]></Observacao>"), txmlRPS, "00000000000123A"},
      {"<ns1:Rps xmlns:ns1=\"urn:x\"><ns1:Id>1</ns1:Id></ns1:Rps>", txmlRPS, "1"},
      {"<Nfse><Id>1</Id></Nfse>", txmlNFSe, "1"},
      {"<notasFiscais><Nfse><Id>1</Id></Nfse></notasFiscais>", txmlNFSe, "1"},
      {"<resposta><Nfse><Id>1</Id></Nfse></resposta>", txmlNFSe, "1"},
      {"<outro><Id>1</Id></outro>", txmlRPS, "1"},
  };
  for (const auto& c : casos) {
    TNFSe n;
    EXPECT_EQ(Ler(n, c.xml), c.tipo) << c.xml;
    EXPECT_EQ(n.CodigoVerificacao, c.id) << c.xml;
  }
  TNFSe n;
  Ler(n, casos[0].xml);
  EXPECT_EQ(n.OutrasInformacoes, "ver <Nfse> anterior");
}

TEST_F(LerEL, FailuresRaise) {
  TNFSe n;
  EXPECT_EQ(MessageOf<Exception>([&] { Ler(n, ""); }), "Arquivo xml não carregado.");
  // MessageOf gives "(no exception)" when nothing is thrown. Malformed XML has to raise, but
  // neither the message nor the exact type is fixed here.
  EXPECT_NE(MessageOf<std::exception>([&] { Ler(n, "<Rps><Id>1</Rps>"); }), "(no exception)");
  // This reader is given a text and no invoice. The XML is well formed, so the exception expected
  // is about having nowhere to put the data.
  auto r = TNFSeRClass::Criar<TNFSeR_EL>(Provedor());
  r->Arquivo = "<Rps/>";
  EXPECT_NE(MessageOf<Exception>([&] { r->LerXml(); }), "(no exception)");
}

// Written, read into a fresh invoice and written again: the same document.
TEST_F(LerEL, WriterAndReaderAreInverses) {
  struct Caso {
    const char* nome;
    const char* params;
    // A plain function pointer is enough, since the lambdas below capture nothing and convert to
    // it like the named functions.
    void (*preencher)(TNFSe&);
  };
  const Caso casos[] = {
      {"minima", "", teste::PreencherMinimaEL},
      {"completa", "", teste::PreencherCompletaEL},
      {"retida e cancelada", "NaoFormatarItemServico:1|NaoDividir100:1",
       [](TNFSe& n) {
         teste::PreencherCompletaEL(n);
         n.Servico.Valores.IssRetido = stRetencao;
         n.Servico.Valores.ValorIssRetido = 5.6;
         n.StatusRps = srCancelado;
         n.IdentificacaoRps.Tipo = trCupom;
         n.RegimeEspecialTributacao = retCooperativa;
         n.Servico.CodigoMunicipio = "3205002";
         // With the name empty, the intermediary group depends on whether its document is filled.
         n.Intermediario.RazaoSocial = "";
       }},
      {"substituto com serie numerica", "Aliquota2Casas:1",
       [](TNFSe& n) {
         teste::PreencherMinimaEL(n);
         // Joined in the identifier, "0042" and "7" give 000000000000427, where the border between
         // number and series is no longer visible. The pair that is read back need not be the
         // same, as long as it joins to the same text.
         n.RpsSubstituido.Numero = "0042";
         n.RpsSubstituido.Serie = "7";
         n.Intermediario.Identificacao.CpfCnpj = "11444777000161";
         n.Servico.ItemServico.Items(0)->Quantidade = 0.5;
         n.Servico.ItemServico.Items(0)->ValorUnitario = 4.25;
       }},
      {"sem itens", "",
       [](TNFSe& n) {
         teste::PreencherMinimaEL(n);
         // Empty Servicos must be read back as no items. If the element itself were taken as one,
         // the second document would contain a Servico.
         n.Servico.ItemServico.Clear();
         n.RpsSubstituido.Numero = "9";
         n.RpsSubstituido.Serie = "AB1";
       }},
  };
  for (const auto& c : casos) {
    TNFSe original;
    c.preencher(original);
    const std::string xml = Escrever(original, c.params);
    TNFSe lida;
    ASSERT_EQ(Ler(lida, xml), txmlRPS) << c.nome;
    // The documents are compared, not the invoices, so a field the layout does not write may
    // differ. The same parameters serve both times, and formatting must be stable when repeated: a
    // rate read as 0.05 is written 0.0500 again, not divided once more.
    EXPECT_EQ(Escrever(lida, c.params), xml) << c.nome;
  }
}

// The INI form of the invoice (the base's) carries everything the layout writes.
TEST_F(LerEL, IniFormKeepsWhatTheLayoutWrites) {
  TNFSe original;
  teste::PreencherCompletaEL(original);
  original.Servico.Valores.IssRetido = stRetencao;
  // The XML taken before the INI form is the reference. The invoice read from the INI is judged by
  // writing it again, so a field lost on the way shows up as soon as the layout writes it.
  const std::string xml = Escrever(original);
  const std::string ini = Writer(original)->GerarIni();

  TNFSe lida;
  auto r = Reader(lida, ini);
  // The read must succeed before the comparison, or an almost empty invoice would be compared and
  // hide the real cause.
  ASSERT_TRUE(r->LerIni());
  EXPECT_EQ(Escrever(lida), xml);
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
