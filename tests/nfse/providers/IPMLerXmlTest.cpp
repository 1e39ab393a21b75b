// The IPM NFS-e reader: an answer's NFS-e with its derived totals, the NFS-e number from
// "nf" or from the answer's NFS-e data, the taker's kinds, municipality codes in TOM or
// IBGE form, the IBS/CBS values of layout 1.2, the link, the HTML copy of an answer,
// the document kind, the items of an answer replacing those of the note that was sent,
// the writer's documents read back (written, read, written again: the same document),
// the real documents of the family and the layout's code tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IPMTestSupport.hpp"
#include "TestSupport.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using testsupport::MessageOf;
using testsupport::ReadFile;
using testsupport::SharedDir;

// An emission answer as the service gives it: the NFS-e with its RPS, the NFS-e data in
// "nf", a company taker of the provider's municipality and two items.
const char* kRespostaEmissao = R"(<?xml version="1.0" encoding="UTF-8"?>
<retorno>
  <mensagem><codigo>00001 - Sucesso</codigo></mensagem>
  <nfse>
    <rps><nro_recibo_provisorio>15</nro_recibo_provisorio><serie_recibo_provisorio>85</serie_recibo_provisorio>
      <data_emissao_recibo_provisorio>09/03/2026</data_emissao_recibo_provisorio>
      <hora_emissao_recibo_provisorio>08:00:00</hora_emissao_recibo_provisorio></rps>
    <nf>
      <numero_nfse>244</numero_nfse><serie_nfse>1</serie_nfse><data_nfse>10/03/2026</data_nfse>
      <hora_nfse>14:30:00-03:00</hora_nfse><situacao_codigo_nfse>%SIT%</situacao_codigo_nfse>
      <situacao_descricao_nfse>Emitida</situacao_descricao_nfse>
      <link_nfse>https://nfse.cidade.teste/imp.php?cod=1&amp;tipo=2 </link_nfse>
      <cod_verificador_autenticidade>01234567890123</cod_verificador_autenticidade>
      <data_fato_gerador>10/03/2026</data_fato_gerador>
      <valor_total>250,00</valor_total><valor_desconto>10,00</valor_desconto><valor_ir>4,00</valor_ir>
      <valor_inss>7,00</valor_inss><valor_contribuicao_social>5,00</valor_contribuicao_social>
      <valor_pis>1,00</valor_pis><valor_cofins>2,00</valor_cofins>
      <observacao>Pedido 77;Obrigado &amp; volte</observacao>
    </nf>
    <prestador><cpfcnpj>11222333000181</cpfcnpj><cidade>8291</cidade></prestador>
    <tomador><tipo>2</tipo><cpfcnpj>4.555.666/0001-99</cpfcnpj><ie>255123456</ie>
      <nome_razao_social>Salao Exemplo Ltda</nome_razao_social><sobrenome_nome_fantasia>Exemplo</sobrenome_nome_fantasia>
      <logradouro>Rua A</logradouro><email>contato@example.com</email><numero_residencia>10</numero_residencia>
      <complemento>Loja 1</complemento><ponto_referencia>Praca</ponto_referencia><bairro>Centro</bairro>
      <cidade>8291</cidade><cep>89160000</cep><ddd_fone_comercial>47</ddd_fone_comercial>
      <fone_comercial>35210000</fone_comercial><ddd_fone_residencial/><fone_residencial/><ddd_fax/><fone_fax/></tomador>
    <itens>
      <lista><tributa_municipio_prestador>S</tributa_municipio_prestador>
        <codigo_local_prestacao_servico>8291</codigo_local_prestacao_servico><unidade_codigo>2</unidade_codigo>
        <unidade_quantidade>2,0000000000</unidade_quantidade><unidade_valor_unitario>100,0000000000</unidade_valor_unitario>
        <codigo_item_lista_servico>702</codigo_item_lista_servico><codigo_atividade>620150</codigo_atividade>
        <descritivo>Corte;Escova &lt;premium&gt;</descritivo><aliquota_item_lista_servico>2,0000</aliquota_item_lista_servico>
        <situacao_tributaria>00</situacao_tributaria><valor_tributavel>200,00</valor_tributavel>
        <valor_deducao>0,00</valor_deducao><valor_desconto_incondicional>5,00</valor_desconto_incondicional>
        <valor_issrf>0,00</valor_issrf><valor_inss>1,00</valor_inss></lista>
      <lista><tributa_municipio_prestador>N</tributa_municipio_prestador>
        <codigo_local_prestacao_servico>8003</codigo_local_prestacao_servico>
        <codigo_item_lista_servico>1401</codigo_item_lista_servico><descritivo>Manicure</descritivo>
        <aliquota_item_lista_servico>3,00</aliquota_item_lista_servico><situacao_tributaria>4</situacao_tributaria>
        <valor_tributavel>50,00</valor_tributavel><valor_issrf>1,50</valor_issrf><valor_inss>2,00</valor_inss>
        <cno>CNO-1</cno></lista>
    </itens>
    <forma_pagamento><tipo_pagamento>8</tipo_pagamento></forma_pagamento>
  </nfse>
</retorno>)";

// Fills the %SIT% mark of the sample answer, so one text serves all situation codes. The default
// "1" is an issued note; an empty string leaves situacao_codigo_nfse present but empty, which is a
// case of its own in SituationOfTheNote.
std::string RespostaEmissao(const std::string& Situacao = "1") {
  return FastStringReplace(kRespostaEmissao, "%SIT%", Situacao, rfReplaceAll);
}

// With only year, month and day the time is midnight, the value expected for date elements that
// come without an hour, such as data_vencimento.
TDateTime Momento(int a, int m, int d, int h = 0, int mi = 0, int s = 0) { return EncodeDateTime(a, m, d, h, mi, s); }

// Fixture of the reading tests. Leitor hands out a reader that has not run yet, for the tests that
// look at the reader's own state after LerXml or expect it to raise; the other tests go through
// Ler and look at the note and the returned kind.
class LerIPM : public ::testing::Test, public teste::IPMBase {
protected:
  // Builds a reader over the given note and text without calling LerXml. The reader keeps the
  // addresses of n and of the fixture's catalogue, not copies, so n must live as long as the
  // returned reader is used, and what n already holds is visible to the reading.
  std::unique_ptr<TNFSeR_IPM> Leitor(TNFSe& n, const std::string& xml) {
    auto r = TNFSeRClass::Criar<TNFSeR_IPM>(p);
    r->NFSe = &n;
    r->Arquivo = xml;
    r->IniParams = &catalogo;
    return r;
  }
};

// Reads the full sample answer and checks the note group by group. The amounts of the items and
// those of "nf" differ on purpose-like points, INSS and discount for instance, so the totals at
// the end show which source each one comes from.
TEST_F(LerIPM, IssuedNoteOfAnEmissionAnswer) {
  TNFSe n;
  // The kind is reported twice, as the result of the reading and in the note itself, and both must
  // agree.
  EXPECT_EQ(Ler(n, RespostaEmissao()), txmlNFSe);
  EXPECT_EQ(n.tpXML, txmlNFSe);
  EXPECT_EQ(n.Numero, "244");
  EXPECT_EQ(n.SeriePrestacao, "1");
  // The "-03:00" after hora_nfse does not shift the time: 14:30:00-03:00 is kept as 14:30:00. The
  // date is that of data_nfse, not the RPS date, which goes to DataEmissaoRps.
  EXPECT_EQ(n.DataEmissao, Momento(2026, 3, 10, 14, 30, 0));
  EXPECT_EQ(n.DataEmissaoRps, Momento(2026, 3, 9, 8, 0, 0));
  EXPECT_EQ(n.Competencia, Momento(2026, 3, 10));
  EXPECT_EQ(n.IdentificacaoRps.Numero, "15");
  EXPECT_EQ(n.IdentificacaoRps.Serie, "85");
  EXPECT_EQ(n.CodigoVerificacao, "01234567890123");
  // The text in the document ends with a blank and has its "&" escaped; the link is read trimmed
  // and with a plain "&", ready to be opened.
  EXPECT_EQ(n.Link, "https://nfse.cidade.teste/imp.php?cod=1&tipo=2");
  EXPECT_EQ(n.SituacaoNfse, snNormal);
  // A semicolon in free text stands for a line break and is read as CR LF. The "&amp;" of the same
  // text must be decoded without its own semicolon becoming a break.
  EXPECT_EQ(n.OutrasInformacoes, "Pedido 77\r\nObrigado & volte");

  const auto& p = n.Prestador;
  EXPECT_EQ(p.IdentificacaoPrestador.CpfCnpj, "11222333000181");
  // The document says 8291, the TOM code; the note holds the IBGE code 4214805. Name and state are
  // not in the provider's group and come from the catalogue given to the reader.
  EXPECT_EQ(p.Endereco.CodigoMunicipio, teste::kRioDoSul);
  EXPECT_EQ(p.Endereco.xMunicipio, "Rio do Sul");
  EXPECT_EQ(p.Endereco.UF, "SC");

  const auto& t = n.Tomador;
  // Type 2 alone says only that the taker is a company. It counts as one of the municipality
  // because its cidade, 8291, is also the provider's.
  EXPECT_EQ(t.IdentificacaoTomador.Tipo, tpPJdoMunicipio);
  // The mask is dropped and a lost leading zero restored: 4.555.666/0001-99 gives the 13 digits
  // 4555666000199, filled up to 14.
  EXPECT_EQ(t.IdentificacaoTomador.CpfCnpj, "04555666000199");
  EXPECT_EQ(t.IdentificacaoTomador.InscricaoEstadual, "255123456");
  EXPECT_EQ(t.RazaoSocial, "Salao Exemplo Ltda");
  EXPECT_EQ(t.NomeFantasia, "Exemplo");
  EXPECT_EQ(t.Endereco.Endereco, "Rua A");
  EXPECT_EQ(t.Endereco.Numero, "10");
  EXPECT_EQ(t.Endereco.Complemento, "Loja 1");
  EXPECT_EQ(t.Endereco.PontoReferencia, "Praca");
  EXPECT_EQ(t.Endereco.Bairro, "Centro");
  EXPECT_EQ(t.Endereco.CodigoMunicipio, teste::kRioDoSul);
  EXPECT_EQ(t.Endereco.xMunicipio, "Rio do Sul");
  EXPECT_EQ(t.Endereco.UF, "SC");
  EXPECT_EQ(t.Endereco.CEP, "89160000");
  EXPECT_EQ(t.Endereco.EnderecoInformado, snoNenhum);
  // The commercial phone is the one filled in. The residential and fax elements that follow it are
  // empty and must not wipe it out.
  EXPECT_EQ(t.Contato.DDD, "47");
  EXPECT_EQ(t.Contato.Telefone, "35210000");
  EXPECT_EQ(t.Contato.Email, "contato@example.com");

  const auto& s = n.Servico;
  ASSERT_EQ(s.ItemServico.Count(), 2);
  const auto& i1 = *s.ItemServico.Items(0);
  EXPECT_EQ(i1.TribMunPrestador, snSim);
  EXPECT_EQ(i1.CodMunPrestacao, teste::kRioDoSul);
  // Service list codes are filled with zeros to four digits, 702 to 0702, and activity codes to
  // nine, 620150 to 000620150.
  EXPECT_EQ(i1.ItemListaServico, "0702");
  EXPECT_EQ(i1.CodigoCnae, "000620150");
  EXPECT_EQ(i1.TipoUnidade, tuQtde);
  EXPECT_DOUBLE_EQ(i1.Quantidade, 2);
  EXPECT_DOUBLE_EQ(i1.ValorUnitario, 100);
  EXPECT_DOUBLE_EQ(i1.ValorTotal, 200);
  EXPECT_EQ(i1.Descricao, "Corte\r\nEscova <premium>");
  EXPECT_DOUBLE_EQ(i1.Aliquota, 2);
  // The situation is held as a number, so the document's "00" is 0.
  EXPECT_EQ(i1.SituacaoTributaria, 0);
  EXPECT_DOUBLE_EQ(i1.BaseCalculo, 200);
  EXPECT_DOUBLE_EQ(i1.ValorTributavel, 200);
  EXPECT_DOUBLE_EQ(i1.DescontoIncondicionado, 5);
  // The tax is derived from the taxable amount and the rate: 200 x 2% = 4. The item's discount of
  // 5 is not taken off first, which would give 195 x 2% = 3.90.
  EXPECT_DOUBLE_EQ(i1.ValorISS, 4);
  const auto& i2 = *s.ItemServico.Items(1);
  EXPECT_EQ(i2.TribMunPrestador, snNao);
  EXPECT_EQ(i2.CodMunPrestacao, teste::kAgrolandia);
  EXPECT_EQ(i2.ItemListaServico, "1401");
  // An item without an activity code keeps an empty one; the zero filling must not turn it into
  // nine zeros.
  EXPECT_EQ(i2.CodigoCnae, "");
  EXPECT_EQ(i2.SituacaoTributaria, 4);
  EXPECT_DOUBLE_EQ(i2.ValorISSRetido, 1.5);
  // 50 x 3% = 1.50, the same amount valor_issrf states as withheld.
  EXPECT_DOUBLE_EQ(i2.ValorISS, 1.5);
  EXPECT_EQ(i2.CodCNO, "CNO-1");

  // The totals: the last item's rate, sums of the items, the note's own amounts.
  const auto& v = s.Valores;
  // The rates are neither added nor averaged: the items have 2 and 3, and the last one stays.
  EXPECT_DOUBLE_EQ(v.Aliquota, 3);
  EXPECT_DOUBLE_EQ(v.BaseCalculo, 250);
  // Sum of the items' derived tax, 4 + 1.50, while the base above is 200 + 50.
  EXPECT_DOUBLE_EQ(v.ValorIss, 5.5);
  EXPECT_DOUBLE_EQ(v.ValorIssRetido, 1.5);
  // The answer has no element for this flag in the note's totals; the withheld sum of 1.50 being
  // above zero sets it.
  EXPECT_EQ(v.IssRetido, stRetencao);
  EXPECT_DOUBLE_EQ(v.ValorServicos, 250);
  // Taken from valor_inss of "nf". The items carry 1 and 2, whose sum of 3 must not replace it.
  EXPECT_DOUBLE_EQ(v.ValorInss, 7);
  // IR 4 + INSS 7 + social contribution 5 + PIS 1 + COFINS 2 = 19.
  EXPECT_DOUBLE_EQ(v.RetencoesFederais, 19);
  // The note's own valor_desconto again, not the 5 of the first item.
  EXPECT_DOUBLE_EQ(v.DescontoIncondicionado, 10);
  // Services 250 less the discount 10, the federal withholdings 19 and the withheld ISS 1.50 leave
  // 219.50.
  EXPECT_DOUBLE_EQ(v.ValorLiquidoNfse, 219.5);
  // Only the discount comes off here: 250 - 10 = 240. Withholdings do not lower the note's total.
  EXPECT_DOUBLE_EQ(v.ValorTotalNotaFiscal, 240);
  EXPECT_EQ(s.CodigoMunicipio, teste::kRioDoSul);
  // Provider and taker both stand in Rio do Sul, so that is where the tax falls; the second item's
  // place, Agrolandia, does not change it.
  EXPECT_EQ(s.MunicipioIncidencia, 4214805);
  EXPECT_EQ(s.xMunicipioIncidencia, "Rio do Sul/SC");
  EXPECT_EQ(s.MunicipioPrestacaoServico, "Rio do Sul/SC");

  EXPECT_EQ(n.CondicaoPagamento.Condicao, cpPIX);
  // The payment group has a kind but no parcelas, so the count of instalments is zero rather than
  // one.
  EXPECT_EQ(n.CondicaoPagamento.QtdParcela, 0);
}

// Maps the situation codes 1, 2 and 3; an unknown code such as 9 and an empty one both read as a
// normal note.
TEST_F(LerIPM, SituationOfTheNote) {
  const std::pair<const char*, TStatusNFSe> casos[] = {
      {"1", snNormal}, {"2", snCancelado}, {"3", snSubstituido}, {"9", snNormal}, {"", snNormal}};
  for (const auto& [codigo, situacao] : casos) {
    SCOPED_TRACE(codigo);
    TNFSe n;
    // The note starts as replaced, so a reader that merely left the field alone for "1", "9" or
    // the empty code would fail here.
    n.SituacaoNfse = snSubstituido;
    Ler(n, RespostaEmissao(codigo));
    EXPECT_EQ(n.SituacaoNfse, situacao);
  }
}

// A number in "numero" takes the place of the NFS-e data that stand beside it in "nf". The sample
// gives both sets with different values, so a value taken from the wrong set shows at once.
TEST_F(LerIPM, NumberInNfKeepsTheRpsDateAndACancelledNoteSaysSo) {
  const char* xml =
      "<nfse><rps><nro_recibo_provisorio>15</nro_recibo_provisorio><serie_recibo_provisorio>85</serie_recibo_provisorio>"
      "<data_emissao_recibo_provisorio>09/03/2026</data_emissao_recibo_provisorio>"
      "<hora_emissao_recibo_provisorio>08:00:00</hora_emissao_recibo_provisorio></rps>"
      "<nf><numero>321</numero><situacao>C</situacao><codigo_autenticidade>ABC-1</codigo_autenticidade>"
      "<cod_verificador_autenticidade>outro</cod_verificador_autenticidade>"
      "<numero_nfse>999</numero_nfse><serie_nfse>7</serie_nfse><data_nfse>01/01/2027</data_nfse>"
      "<situacao_codigo_nfse>1</situacao_codigo_nfse><valor_total>10,00</valor_total></nf></nfse>";
  TNFSe n;
  // Set beforehand to see that serie_nfse, 7 in the document, is not written over it.
  n.SeriePrestacao = "S";
  EXPECT_EQ(Ler(n, xml), txmlNFSe);
  EXPECT_EQ(n.Numero, "321");
  // The letter C in situacao cancels the note although situacao_codigo_nfse says 1, the code of a
  // normal one.
  EXPECT_EQ(n.SituacaoNfse, snCancelado);
  // codigo_autenticidade goes before cod_verificador_autenticidade when both are filled.
  EXPECT_EQ(n.CodigoVerificacao, "ABC-1");
  // The emission date is that of the RPS group; data_nfse, in 2027, is left aside together with
  // its number and series.
  EXPECT_EQ(n.DataEmissao, Momento(2026, 3, 9, 8, 0, 0));
  EXPECT_EQ(n.SeriePrestacao, "S");
}

// The taker's kind follows from its type and, for a company, from comparing its municipality with
// the provider's. The provider's municipality therefore has to be settled before the taker's kind
// is.
TEST_F(LerIPM, TakerKinds) {
  struct Caso {
    const char* Tipo;
    // As the document writes it, with or without mask and leading zeros.
    const char* Documento;
    const char* Cidade;         // of the taker
    const char* Prestador;      // the document's prestador group, "" for none
    const char* MunicipioNota;  // the provider's municipality the invoice already holds
    TTipoPessoa Esperado;
    // The expected CpfCnpj after reading, digits only.
    const char* Lido;
  };
  // Types 2 and J are companies, filled with zeros to 14 digits; 1, F and an empty type are
  // persons, filled to 11, so 99999999 becomes 00099999999. A company whose provider has no known
  // municipality counts as from outside.
  const Caso casos[] = {
      {"2", "4555666000199", "8291", "<prestador><cidade>8291</cidade></prestador>", "", tpPJdoMunicipio,
       "04555666000199"},
      {"J", "44555666000199", "8003", "<prestador><cidade>8291</cidade></prestador>", "", tpPJforaMunicipio,
       "44555666000199"},
      // Without the provider's group: the municipality the invoice holds, none for a fresh one.
      {"J", "44555666000199", "8291", "", "", tpPJforaMunicipio, "44555666000199"},
      {"J", "44555666000199", "8291", "", teste::kRioDoSul, tpPJdoMunicipio, "44555666000199"},
      {"F", "123.456.789-09", "8291", "", "", tpPF, "12345678909"},
      {"1", "99999999", "8291", "", "", tpPF, "00099999999"},
      {"", "12345678909", "8291", "", "", tpPF, "12345678909"},
      // A taker without document keeps having none.
      {"F", "", "8291", "", "", tpPF, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.Tipo << " " << c.Documento << " " << c.Prestador << " " << c.MunicipioNota);
    const std::string xml = std::string("<nfse>") + c.Prestador + "<tomador><tipo>" + c.Tipo + "</tipo><cpfcnpj>" +
                            c.Documento + "</cpfcnpj><cidade>" + c.Cidade + "</cidade></tomador></nfse>";
    TNFSe n;
    // Set before the reading, as when an answer is read into a note that already exists. Where the
    // document brings no provider group, the comparison uses this value.
    n.Prestador.Endereco.CodigoMunicipio = c.MunicipioNota;
    Ler(n, xml);
    EXPECT_EQ(n.Tomador.IdentificacaoTomador.Tipo, c.Esperado);
    EXPECT_EQ(n.Tomador.IdentificacaoTomador.CpfCnpj, c.Lido);
  }
}

// A municipality that comes as a name instead of a code is kept as text, and its code stays empty
// instead of being guessed from the name.
TEST_F(LerIPM, ForeignTakerAndMunicipalitiesByName) {
  TNFSe n;
  Ler(n,
      "<nfse><tomador><tipo>E</tipo><identificador>P1234567</identificador><estado>Ontario</estado>"
      "<pais>Canada</pais><cidade>Toronto</cidade><cep>M5V</cep></tomador></nfse>");
  const auto& t = n.Tomador;
  // A foreign taker is identified by identificador, which is kept with its letters and does not go
  // through the CPF/CNPJ treatment.
  EXPECT_EQ(t.IdentificacaoTomador.DocEstrangeiro, "P1234567");
  EXPECT_EQ(t.Endereco.UF, "Ontario");
  EXPECT_EQ(t.Endereco.xPais, "Canada");
  EXPECT_EQ(t.Endereco.xMunicipio, "Toronto");
  // The postal code of a foreign address keeps its letters too, so it must not be reduced to
  // digits or filled with zeros.
  EXPECT_EQ(t.Endereco.CEP, "M5V");
  EXPECT_EQ(t.Endereco.CodigoMunicipio, "");

  // A national taker whose municipality comes by name keeps the name.
  TNFSe m;
  Ler(m, "<nfse><tomador><tipo>F</tipo><cidade>RIO DO SUL</cidade></tomador></nfse>");
  EXPECT_EQ(m.Tomador.Endereco.xMunicipio, "RIO DO SUL");
  EXPECT_EQ(m.Tomador.Endereco.CodigoMunicipio, "");
}

// Municipality codes: TOM codes become IBGE codes; a seven-digit IBGE code (layout 1.2)
// stays as it stands, for the provider, the taker and the place of each item. A TOM code
// the table does not know is kept as the document states it, with an alert naming the
// element and the code, never turned into another value.
TEST_F(LerIPM, MunicipalityCodesTomOrIbge) {
  struct Caso {
    const char* Cidade;
    const char* Esperado;
    const char* Nome;
    // Name and state of the item's place, as "name/UF".
    const char* PrestacaoServico;
    bool Alerta;  // the code is unknown: one alert for each element that states it
  };
  // The third and fourth rows differ in what is unknown. 4118402 is already an IBGE code that just
  // has no name in the catalogue, which raises no alert; 9999 and 0319 fail the TOM conversion,
  // and that does. 0319 also shows that the leading zero survives.
  const Caso casos[] = {
      {"8291", teste::kRioDoSul, "Rio do Sul", "Rio do Sul/SC", false},
      {"4214805", teste::kRioDoSul, "Rio do Sul", "Rio do Sul/SC", false},
      {"4200200", teste::kAgrolandia, "Agrolandia", "Agrolandia/SC", false},
      // A code the catalogue does not know, in either form, is kept as read.
      {"4118402", "4118402", "", "", false},
      // Codes the TOM table does not know, leading zeros and all.
      {"9999", "9999", "", "", true},
      {"0319", "0319", "", "", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Cidade);
    const std::string cidade = std::string("<cidade>") + c.Cidade + "</cidade>";
    TNFSe n;
    // The same code goes into three places of one document: provider, taker and item. Leitor is
    // used because the alerts are kept by the reader, not by the note.
    auto r = Leitor(n, "<nfse><prestador><cpfcnpj>11222333000181</cpfcnpj>" + cidade + "</prestador><tomador><tipo>J</tipo>" +
                           cidade + "</tomador><itens><lista><codigo_local_prestacao_servico>" + c.Cidade +
                           "</codigo_local_prestacao_servico></lista></itens></nfse>");
    r->LerXml();
    EXPECT_EQ(n.Prestador.Endereco.CodigoMunicipio, c.Esperado);
    EXPECT_EQ(n.Prestador.Endereco.xMunicipio, c.Nome);
    EXPECT_EQ(n.Tomador.Endereco.CodigoMunicipio, c.Esperado);
    EXPECT_EQ(n.Tomador.Endereco.xMunicipio, c.Nome);
    // The taker of the provider's municipality, whatever the code.
    EXPECT_EQ(n.Tomador.IdentificacaoTomador.Tipo, tpPJdoMunicipio);
    ASSERT_EQ(n.Servico.ItemServico.Count(), 1);
    EXPECT_EQ(n.Servico.ItemServico.Items(0)->CodMunPrestacao, c.Esperado);
    EXPECT_EQ(n.Servico.CodigoMunicipio, c.Esperado);
    // With no name in the catalogue the text is empty, not a lone "/" with nothing around it.
    EXPECT_EQ(n.Servico.MunicipioPrestacaoServico, c.PrestacaoServico);
    std::vector<std::string> alertas;
    // The list is compared whole, so wording, number and order all count: provider, then taker,
    // then item. The first two are equal texts, as both groups call the element cidade, and
    // neither may be dropped as a repetition.
    if (c.Alerta) {
      const std::string codigo = std::string(": \"") + c.Cidade + "\"";
      alertas = {"Código desconhecido em cidade" + codigo, "Código desconhecido em cidade" + codigo,
                 "Código desconhecido em codigo_local_prestacao_servico" + codigo};
    }
    // For the known codes the expected list is empty, so an unwanted alert fails the case as well.
    EXPECT_EQ(r->ListaDeAlertas, alertas);
  }
}

// Layout 1.2 carries the invoice's IBS/CBS values inside "nf"; they are read into the
// invoice's IBS/CBS group of the NFS-e.
TEST_F(LerIPM, IbsCbsValuesOfTheNote) {
  TNFSe n;
  Ler(n, R"(<nfse><nf><valor_total>250,00</valor_total><IBSCBS><pRedutor>10,00</pRedutor>
    <valores><vBC>250,00</vBC><uf><pIBSUF>0,10</pIBSUF><pRedAliqUF>1,00</pRedAliqUF><pAliqEfetUF>0,09</pAliqEfetUF></uf>
      <mun><pIBSMun>0,05</pIBSMun><pRedAliqMun>2,00</pRedAliqMun><pAliqEfetMun>0,04</pAliqEfetMun></mun>
      <fed><pCBS>0,90</pCBS><pRedAliqCBS>3,00</pRedAliqCBS><pAliqEfetCBS>0,80</pAliqEfetCBS></fed></valores>
    <totCIBS><vTotNF>252,50</vTotNF>
      <gTribRegular><pAliqEfeRegIBSUF>0,11</pAliqEfeRegIBSUF><vTribRegIBSUF>0,27</vTribRegIBSUF>
        <pAliqEfeRegIBSMun>0,06</pAliqEfeRegIBSMun><vTribRegIBSMun>0,15</vTribRegIBSMun>
        <pAliqEfeRegCBS>0,85</pAliqEfeRegCBS><vTribRegCBS>2,12</vTribRegCBS></gTribRegular>
      <gIBS><vIBSTot>0,32</vIBSTot><gIBSUFTot><vDifUF>0,01</vDifUF><vIBSUF>0,22</vIBSUF></gIBSUFTot>
        <gIBSMunTot><vDifMun>0,02</vDifMun><vIBSMun>0,10</vIBSMun></gIBSMunTot></gIBS>
      <gCBS><vDifCBS>0,03</vDifCBS><vCBS>2,00</vCBS></gCBS></totCIBS></IBSCBS></nf></nfse>)");
  const TIBSCBSNfse& g = n.infNFSe.IBSCBS;
  // The presence of the IBSCBS group must not disturb the ordinary values of the same "nf".
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorServicos, 250);
  // Pairs of the field read and the value in the document, in document order. Neighbouring values
  // differ, so two fields swapped in the reader show up.
  const std::pair<double, double> valores[] = {
      {g.pRedutor, 10},
      {g.valores.vBC, 250},
      {g.valores.uf.pIBSUF, 0.10},
      {g.valores.uf.pRedAliqUF, 1},
      {g.valores.uf.pAliqEfetUF, 0.09},
      {g.valores.mun.pIBSMun, 0.05},
      {g.valores.mun.pRedAliqMun, 2},
      {g.valores.mun.pAliqEfetMun, 0.04},
      {g.valores.fed.pCBS, 0.90},
      {g.valores.fed.pRedAliqCBS, 3},
      {g.valores.fed.pAliqEfetCBS, 0.80},
      {g.totCIBS.vTotNF, 252.50},
      {g.totCIBS.gTribRegular.pAliqEfeRegIBSUF, 0.11},
      {g.totCIBS.gTribRegular.vTribRegIBSUF, 0.27},
      {g.totCIBS.gTribRegular.pAliqEfeRegIBSMun, 0.06},
      {g.totCIBS.gTribRegular.vTribRegIBSMun, 0.15},
      {g.totCIBS.gTribRegular.pAliqEfeRegCBS, 0.85},
      {g.totCIBS.gTribRegular.vTribRegCBS, 2.12},
      {g.totCIBS.gIBS.vIBSTot, 0.32},
      {g.totCIBS.gIBS.gIBSUFTot.vDifUF, 0.01},
      {g.totCIBS.gIBS.gIBSUFTot.vIBSUF, 0.22},
      {g.totCIBS.gIBS.gIBSMunTot.vDifMun, 0.02},
      {g.totCIBS.gIBS.gIBSMunTot.vIBSMun, 0.10},
      {g.totCIBS.gCBS.vDifCBS, 0.03},
      {g.totCIBS.gCBS.vCBS, 2},
  };
  // The pairs carry no field names; the printed index, counted from zero, is what leads back to
  // the failing line of the list.
  for (size_t i = 0; i < std::size(valores); ++i) EXPECT_DOUBLE_EQ(valores[i].first, valores[i].second) << i;
}

// A link escaped once more than the document needs reads with plain "&", as the other
// families' links do.
TEST_F(LerIPM, LinkWithoutTheServicesEscaping) {
  TNFSe n;
  // The first "&" is escaped twice and the second once. Parsing the XML undoes one level, leaving
  // "&amp;tipo" and "&x"; the remaining level has to be removed without harming the "&" that is
  // already plain.
  Ler(n, "<nfse><nf><numero>1</numero><link_nfse>https://nfse.cidade.teste/imp.php?cod=1&amp;amp;tipo=2&amp;x=3"
         "</link_nfse></nf></nfse>");
  EXPECT_EQ(n.Link, "https://nfse.cidade.teste/imp.php?cod=1&tipo=2&x=3");
}

// Checks the zero filling of the codes and the two element names under which an item's discount
// may come. Codes and discounts that are absent read as empty and zero.
TEST_F(LerIPM, ItemAmountsAndCodes) {
  struct Caso {
    // The content of the single "lista" group of the document.
    const char* Lista;
    const char* Item;        // ItemListaServico read
    const char* Atividade;   // CodigoCnae read
    double Desconto;
  };
  // The third row holds both discount names with different values: valor_desconto_incondicional,
  // 1, prevails over the former name's 9. In the last row the codes already exceed four and nine
  // digits, so the filling is a minimum width and never cuts.
  const Caso casos[] = {
      {"<codigo_item_lista_servico>702</codigo_item_lista_servico><codigo_atividade>620150</codigo_atividade>"
       "<valor_desconto_incondicional>5,00</valor_desconto_incondicional>",
       "0702", "000620150", 5},
      // The former name of the discount, when the document has only that one.
      {"<codigo_item_lista_servico>1401</codigo_item_lista_servico>"
       "<ValorDescontoIncondicional>2,50</ValorDescontoIncondicional>",
       "1401", "", 2.5},
      {"<valor_desconto_incondicional>1,00</valor_desconto_incondicional>"
       "<ValorDescontoIncondicional>9,00</ValorDescontoIncondicional>",
       "", "", 1},
      // Longer codes stay whole.
      {"<codigo_item_lista_servico>140101</codigo_item_lista_servico><codigo_atividade>6201501011</codigo_atividade>",
       "140101", "6201501011", 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Lista);
    TNFSe n;
    Ler(n, std::string("<nfse><itens><lista>") + c.Lista + "</lista></itens></nfse>");
    ASSERT_EQ(n.Servico.ItemServico.Count(), 1);
    const auto& it = *n.Servico.ItemServico.Items(0);
    EXPECT_EQ(it.ItemListaServico, c.Item);
    EXPECT_EQ(it.CodigoCnae, c.Atividade);
    EXPECT_DOUBLE_EQ(it.DescontoIncondicionado, c.Desconto);
  }
}

// Follows two results drawn from the items: whether the note has withheld ISS, and the
// municipality where the tax falls. The second part repeats them on a document with next to
// nothing in it.
TEST_F(LerIPM, WithheldIssAndTheServiceMunicipality) {
  // Nothing withheld leaves the invoice's situation as it was.
  TNFSe n;
  // Given a value of its own before the reading, so that the check below tells "left alone" from
  // "set to no withholding".
  n.Servico.Valores.IssRetido = stNormal;
  Ler(n,
      "<nfse><tomador><tipo>F</tipo><cidade>8003</cidade></tomador><itens>"
      "<lista><tributa_municipio_prestador>N</tributa_municipio_prestador>"
      "<codigo_local_prestacao_servico>8291</codigo_local_prestacao_servico>"
      "<aliquota_item_lista_servico>2</aliquota_item_lista_servico></lista>"
      "<lista><aliquota_item_lista_servico>4</aliquota_item_lista_servico></lista></itens></nfse>");
  EXPECT_EQ(n.Servico.Valores.IssRetido, stNormal);
  // Again the last item's rate, 4, and not the 2 of the first.
  EXPECT_DOUBLE_EQ(n.Servico.Valores.Aliquota, 4);
  // Not taxed at the provider: the taker's municipality.
  EXPECT_EQ(n.Servico.CodigoMunicipio, teste::kRioDoSul);
  // 8003 is Agrolandia, the taker's municipality. The place of the service, checked just above,
  // remains the first item's 8291, so the two municipalities of one note can differ.
  EXPECT_EQ(n.Servico.MunicipioIncidencia, 4200200);
  EXPECT_EQ(n.Servico.xMunicipioIncidencia, "Agrolandia/SC");

  // Items under "item" when there is no "lista"; no municipality, no name.
  TNFSe m;
  // The smallest amount, 0,01, is enough to mark the note as having withheld ISS.
  Ler(m, "<nfse><itens><item><valor_issrf>0,01</valor_issrf></item></itens></nfse>");
  ASSERT_EQ(m.Servico.ItemServico.Count(), 1);
  EXPECT_EQ(m.Servico.Valores.IssRetido, stRetencao);
  // Neither provider nor taker gives a municipality here, so the code is zero and the name empty.
  EXPECT_EQ(m.Servico.MunicipioIncidencia, 0);
  EXPECT_EQ(m.Servico.xMunicipioIncidencia, "");
}

// Instalments and the title and text lines of genericos are lists of the note; the reading creates
// one entry per element, in document order.
TEST_F(LerIPM, InstalmentsAndFreeFields) {
  TNFSe n;
  Ler(n,
      "<nfse><forma_pagamento><tipo_pagamento>6</tipo_pagamento><parcelas>"
      "<parcela><numero>1</numero><valor>600,00</valor><data_vencimento>10/04/2026</data_vencimento></parcela>"
      "<parcela><numero>2</numero><valor>634,50</valor><data_vencimento>10/05/2026</data_vencimento></parcela>"
      "</parcelas></forma_pagamento><genericos><linha><titulo>Pedido</titulo><descricao>A;B</descricao></linha>"
      "</genericos></nfse>");
  const auto& c = n.CondicaoPagamento;
  EXPECT_EQ(c.Condicao, cpCartaoCredito);
  // Stops the test if the count is wrong, since the checks below reach for the entry at index 1.
  ASSERT_EQ(c.QtdParcela, 2);
  ASSERT_EQ(c.Parcelas.Count(), 2);
  EXPECT_EQ(c.Parcelas.Items(1)->Parcela, "2");
  EXPECT_DOUBLE_EQ(c.Parcelas.Items(1)->Valor, 634.5);
  // Day comes before month in the document: 10/05/2026 is 10 May.
  EXPECT_EQ(c.Parcelas.Items(1)->DataVencimento, Momento(2026, 5, 10));
  ASSERT_EQ(n.Genericos.Count(), 1);
  EXPECT_EQ(n.Genericos.Items(0)->Titulo, "Pedido");
  // The semicolon is a line break in these free lines as well, as in the note's remarks and the
  // item descriptions.
  EXPECT_EQ(n.Genericos.Items(0)->Descricao, "A\r\nB");
}

// An answer may carry an HTML copy whose tags are not closed, which makes the whole text
// unreadable as XML. The first part checks the function that cuts the copy out, the second that
// the reader applies it before parsing.
TEST_F(LerIPM, TheHtmlCopyOfAnAnswer) {
  struct Caso {
    const char* Nome;
    // The text as it arrives.
    const char* Texto;
    // The text expected back from RemoverGrupoCodigoHtml.
    const char* Tratado;
  };
  // A text that is well formed is returned untouched, copy included, and so is a broken one that
  // has no codigo_html. Otherwise the group goes, wherever it stands and each time it occurs. In
  // "sem fim" the group is never closed: all from its opening on is cut and the closing tag of the
  // root is put back.
  const Caso casos[] = {
      {"bem formado", "<retorno><codigo_html>&lt;b&gt;x&lt;/b&gt;</codigo_html></retorno>",
       "<retorno><codigo_html>&lt;b&gt;x&lt;/b&gt;</codigo_html></retorno>"},
      {"sem grupo", "<retorno><a>1<br></a></retorno>", "<retorno><a>1<br></a></retorno>"},
      {"no fim", "<retorno><mensagem>m</mensagem><codigo_html><b>1<br></b></codigo_html></retorno>",
       "<retorno><mensagem>m</mensagem></retorno>"},
      {"no meio", "<nfse><nf>1</nf><codigo_html><p>x<br></p></codigo_html><itens/></nfse>",
       "<nfse><nf>1</nf><itens/></nfse>"},
      {"dois", "<r><n><codigo_html><br></codigo_html></n><n><codigo_html><hr></codigo_html></n></r>",
       "<r><n></n><n></n></r>"},
      {"sem fim", "<retorno><mensagem>m</mensagem><codigo_html><html><b>", "<retorno><mensagem>m</mensagem></retorno>"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    EXPECT_EQ(ipm::RemoverGrupoCodigoHtml(c.Texto), c.Tratado);
  }

  // The messages stay and the HTML goes; the answer holds no NFS-e, so nothing is read.
  TNFSe n;
  // The reader itself is needed here, because the cleaned text is seen in its Arquivo after the
  // reading.
  auto r = Leitor(n, "<retorno><mensagem><codigo>00001 - Sucesso</codigo></mensagem>"
                     "<codigo_html><html><b>NFS-e<br></b></html></codigo_html></retorno>");
  // Finding no NFS-e is not a failure: LerXml still returns true, so a caller has to look at what
  // was read, not just at the result.
  EXPECT_TRUE(r->LerXml());
  EXPECT_EQ(r->Arquivo, "<retorno><mensagem><codigo>00001 - Sucesso</codigo></mensagem></retorno>");
  // Without a number or verification code the document counts as an RPS, even if it holds no NFS-e
  // group at all.
  EXPECT_EQ(r->tpXML, txmlRPS);
  EXPECT_EQ(n.Servico.ItemServico.Count(), 0);

  // An NFS-e whose copy stands among its groups is read whole.
  TNFSe m;
  // The items come after the copy, so they are read only if the cut ends at the closing tag of the
  // group and leaves the rest in place.
  Ler(m,
      "<nfse><nf><numero_nfse>5</numero_nfse></nf><codigo_html><p>x<br></p></codigo_html>"
      "<itens><lista><descritivo>Corte</descritivo></lista></itens></nfse>");
  EXPECT_EQ(m.Numero, "5");
  ASSERT_EQ(m.Servico.ItemServico.Count(), 1);
  EXPECT_EQ(m.Servico.ItemServico.Items(0)->Descricao, "Corte");
}

// One filled element among the four that identify an issued note is enough to make the document an
// NFS-e; otherwise it is an RPS.
TEST_F(LerIPM, DocumentKind) {
  TNFSe rps;
  teste::PreencherNacionalIPM(rps);
  TNFSe n;
  // The writer's own document, which has no NFS-e data yet, has to come back as an RPS.
  EXPECT_EQ(Ler(n, Rps(rps)), txmlRPS);
  for (const char* nf : {"<numero>1</numero>", "<numero_nfse>1</numero_nfse>",
                         "<codigo_autenticidade>X</codigo_autenticidade>",
                         "<cod_verificador_autenticidade>X</cod_verificador_autenticidade>"}) {
    SCOPED_TRACE(nf);
    TNFSe m;
    EXPECT_EQ(Ler(m, std::string("<nfse><nf>") + nf + "</nf></nfse>"), txmlNFSe);
  }
  TNFSe v;
  // An empty numero does not count, nor does a series alone, so the elements must have content and
  // not merely be present.
  EXPECT_EQ(Ler(v, "<nfse><nf><numero></numero><serie_nfse>1</serie_nfse></nf></nfse>"), txmlRPS);
}

// Texts that cannot be read raise instead of giving a half-filled note silently. One note serves
// all three calls, as its content is not looked at.
TEST_F(LerIPM, EmptyBrokenOrUndatedTextsRaise) {
  TNFSe n;
  EXPECT_EQ(MessageOf<Exception>([&] { Leitor(n, "")->LerXml(); }), "Arquivo xml não carregado.");
  // The "nf" group is never closed and there is no codigo_html to cut, so the text stays broken.
  // Which exception it is does not matter here.
  EXPECT_ANY_THROW(Leitor(n, "<nfse><nf></nfse>")->LerXml());
  // A date that cannot be understood raises a conversion error; it is not replaced by an empty
  // date.
  EXPECT_THROW(Leitor(n, "<nfse><nf><numero_nfse>1</numero_nfse><data_nfse>ontem</data_nfse></nf></nfse>")->LerXml(),
               EConvertError);
}

// The returned NFS-e read into the note whose RPS was sent: the note ends with the
// document's items and instalments, once, however often it is read.
TEST_F(LerIPM, AnswerReadIntoTheNoteThatWasSentKeepsOneCopyOfEachItem) {
  TNFSe nota;
  teste::PreencherNacionalIPM(nota);
  // Written before any answer is read, because the readings below change nota; the text is needed
  // again for the second half of the test.
  const std::string rps = Rps(nota, ve101);
  // The second pass would show four items if the reader added to the list instead of replacing it.
  for (int vez = 0; vez < 2; ++vez) {
    Ler(nota, RespostaEmissao(), ve101);
    ASSERT_EQ(nota.Servico.ItemServico.Count(), 2);
    EXPECT_EQ(nota.Servico.ItemServico.Items(1)->Descricao, "Manicure");
    // The answer has a payment group without instalments, so those of the sent note are removed: a
    // group that is present replaces what the note had.
    EXPECT_EQ(nota.CondicaoPagamento.Parcelas.Count(), 0);
    // A group the answer does not carry stays as the note had it.
    EXPECT_EQ(nota.Genericos.Count(), 1);
  }

  // The RPS completed with the answer's NFS-e data, as kept when an answer brings no
  // document: read into the note, it leaves the note's items as they were.
  TNFSe enviada;
  teste::PreencherNacionalIPM(enviada);
  // Puts the NFS-e data in front of the closing tag of "nf", leaving the rest of the request as it
  // was written. The link is there but empty.
  const std::string completado = FastStringReplace(
      rps, "</nf>",
      "<cod_verificador_autenticidade>0123</cod_verificador_autenticidade><link_nfse></link_nfse>"
      "<numero_nfse>244</numero_nfse><serie_nfse>1</serie_nfse><data_nfse>10/03/2026</data_nfse>"
      "<hora_nfse>14:30:00</hora_nfse></nf>",
      rfReplaceAll);
  // The same request was an RPS; the added number and code alone make it an NFS-e.
  EXPECT_EQ(Ler(enviada, completado, ve101), txmlNFSe);
  EXPECT_EQ(enviada.Numero, "244");
  EXPECT_EQ(enviada.CodigoVerificacao, "0123");
  // The document lists the same items, instalments and free lines the note already holds. The
  // counts show that they were replaced, not doubled.
  ASSERT_EQ(enviada.Servico.ItemServico.Count(), 2);
  ASSERT_EQ(enviada.CondicaoPagamento.Parcelas.Count(), 2);
  ASSERT_EQ(enviada.Genericos.Count(), 1);
  // Written again, the note gives the request exactly as first sent: the number and code it gained
  // do not leak into the RPS, and no item was altered on the way.
  EXPECT_EQ(Rps(enviada, ve101), rps);
}

// Runs over the writer's sample cases. Comparing the two texts covers whatever the writer puts out
// for a case without naming the fields one by one; a field that the writer does not put out is not
// covered.
TEST_F(LerIPM, WrittenReadAndWrittenAgainIsTheSameDocument) {
  for (const teste::CasoIPM& c : teste::CasosIPM()) {
    SCOPED_TRACE(c.Golden);
    // The case's parameters shape the writing, so the same provider, layout version and
    // environment must serve both writings, or the texts could differ for reasons other than the
    // reading.
    auto prov = Provedor(c.Params);
    TNFSe original;
    c.Preencher(original);
    const std::string primeiro = Rps(original, c.Versao, c.Ambiente, prov);
    // A fresh note, so that all that reaches the second text must have come through the reading.
    TNFSe lida;
    Ler(lida, primeiro, c.Versao);
    EXPECT_EQ(Rps(lida, c.Versao, c.Ambiente, prov), primeiro);
  }
}

// The family's real requests, read as documents of the layout (Latin-1 and UTF-8).
TEST_F(LerIPM, RealDocumentsOfTheFamily) {
  const std::string emissao = "samples/ipm/sped_nfse_ipm/exemplo_emissao.xml";
  QV_REQUIRE_SHARED(emissao);
  TNFSe n;
  EXPECT_EQ(Ler(n, ReadFile(SharedDir() / emissao)), txmlRPS);
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.CpfCnpj, "21948242000181");
  EXPECT_EQ(n.Prestador.Endereco.CodigoMunicipio, teste::kAgrolandia);
  EXPECT_EQ(n.Tomador.IdentificacaoTomador.Tipo, tpPF);
  EXPECT_EQ(n.Tomador.IdentificacaoTomador.CpfCnpj, "99999999999");
  EXPECT_EQ(n.Tomador.RazaoSocial, "Empresa Teste");
  EXPECT_EQ(n.Tomador.Endereco.CodigoMunicipio, teste::kRioDoSul);
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorServicos, 100);
  ASSERT_EQ(n.Servico.ItemServico.Count(), 1);
  const auto& it = *n.Servico.ItemServico.Items(0);
  EXPECT_EQ(it.ItemListaServico, "0706");
  EXPECT_EQ(it.Descricao, "Teste para emissão de NFS-e");
  EXPECT_DOUBLE_EQ(it.Aliquota, 3);
  EXPECT_DOUBLE_EQ(it.ValorTributavel, 100);
  // Derived as in the sample answer: 100 x 3% = 3.
  EXPECT_DOUBLE_EQ(it.ValorISS, 3);
  EXPECT_EQ(it.TribMunPrestador, snSim);
  // The item is taxed at the provider, so the tax falls in the provider's Agrolandia, 4200200, and
  // not in the taker's Rio do Sul.
  EXPECT_EQ(n.Servico.MunicipioIncidencia, 4200200);

  const std::string pagamento = "samples/ipm/sped_nfse_ipm/exemplo_formas_pagamento.xml";
  QV_REQUIRE_SHARED(pagamento);
  TNFSe f;
  Ler(f, ReadFile(SharedDir() / pagamento), ve101);
  EXPECT_EQ(f.OutrasInformacoes, "Observação da NFS-e");
  // A person's document of fewer than eleven digits is filled up with zeros.
  EXPECT_EQ(f.Tomador.IdentificacaoTomador.CpfCnpj, "00099999999");
  // The catalogue spells this name "Rio do Sul"; the capitals show that the text is the document's
  // own.
  EXPECT_EQ(f.Tomador.Endereco.xMunicipio, "RIO DO SUL");
  EXPECT_EQ(f.Tomador.Contato.DDD, "47");
  ASSERT_EQ(f.Servico.ItemServico.Count(), 1);
  // Another unit than the tuQtde of the sample answer, so the unit code is really read.
  EXPECT_EQ(f.Servico.ItemServico.Items(0)->TipoUnidade, tuQuilo);
  EXPECT_EQ(f.Servico.ItemServico.Items(0)->TribMunPrestador, snNao);
  EXPECT_DOUBLE_EQ(f.Servico.ItemServico.Items(0)->ValorTotal, 1);
  EXPECT_EQ(f.CondicaoPagamento.Condicao, cpAPrazo);
  ASSERT_EQ(f.CondicaoPagamento.QtdParcela, 1);
  EXPECT_EQ(f.CondicaoPagamento.Parcelas.Items(0)->DataVencimento, Momento(2017, 10, 9));

  const std::string assinado = "samples/ipm/sped_nfse_ipm/exemplo_assinado.xml";
  QV_REQUIRE_SHARED(assinado);
  TNFSe a;
  Ler(a, ReadFile(SharedDir() / assinado));
  EXPECT_EQ(a.Tomador.RazaoSocial, "Nome do Tomador de serviço");
  EXPECT_EQ(a.Tomador.IdentificacaoTomador.CpfCnpj, "00062279342");
  EXPECT_EQ(a.Servico.ItemServico.Count(), 1);

  const std::string lote = "samples/uninfe_examples/IPM/1.2/RecepcionarLoteRps-env-loterps.xml";
  QV_REQUIRE_SHARED(lote);
  TNFSe l;
  // A request sent for issuing has no NFS-e number yet and so reads as an RPS.
  EXPECT_EQ(Ler(l, ReadFile(SharedDir() / lote), ve101), txmlRPS);
  EXPECT_EQ(l.Prestador.IdentificacaoPrestador.CpfCnpj, "09117473333250");
  EXPECT_EQ(l.Tomador.NomeFantasia, "EMPRESA TESTE");
  EXPECT_EQ(l.Tomador.Contato.Telefone, "36721722");
  EXPECT_EQ(l.Servico.ItemServico.Items(0)->ItemListaServico, "0101");
  EXPECT_EQ(l.CondicaoPagamento.Parcelas.Items(0)->DataVencimento, Momento(2023, 4, 10));

  // Layout 1.2 with the tax reform's group: the provider's seven-digit IBGE code stays,
  // the taker's TOM code is converted, the IBS/CBS values of "nf" are read.
  const std::string rtc = "samples/uninfe_examples/IPM/1.2/RecepcionarLoteRps_COM_RTC-env-loterps.xml";
  QV_REQUIRE_SHARED(rtc);
  TNFSe r;
  Ler(r, ReadFile(SharedDir() / rtc), ve101);
  EXPECT_EQ(r.Prestador.Endereco.CodigoMunicipio, "4118402");
  EXPECT_EQ(r.Tomador.Endereco.CodigoMunicipio, "4122602");
  EXPECT_EQ(r.Servico.ItemServico.Items(0)->CodMunPrestacao, "4118402");
  EXPECT_DOUBLE_EQ(r.infNFSe.IBSCBS.valores.vBC, 1);
  EXPECT_DOUBLE_EQ(r.infNFSe.IBSCBS.valores.fed.pCBS, 0.01);

  const std::string cancelamento = "samples/uninfe_examples/IPM/1.2/CancelarNfse-ped-cannfse.xml";
  QV_REQUIRE_SHARED(cancelamento);
  TNFSe c;
  // A cancellation request names the number of a note that was already issued, which is enough for
  // it to be taken as an NFS-e, and its situation marks the note as cancelled.
  EXPECT_EQ(Ler(c, ReadFile(SharedDir() / cancelamento), ve101), txmlNFSe);
  EXPECT_EQ(c.Numero, "99999999999999");
  EXPECT_EQ(c.SituacaoNfse, snCancelado);
}

// A real answer of the service: the NFS-e data stand in the root, beside an escaped HTML
// copy; the reader finds no NFS-e group in it and fills nothing.
TEST_F(LerIPM, RealAnswerWithoutDocument) {
  const std::string rel = "samples/ipm/sped_nfse_ipm/fake_response.xml";
  QV_REQUIRE_SHARED(rel);
  const std::string texto = ReadFile(SharedDir() / rel);
  TNFSe n;
  // Leitor again, to compare the reader's text after the reading with the one it was given.
  auto r = Leitor(n, texto);
  EXPECT_TRUE(r->LerXml());
  // The HTML of this answer is escaped, so the text parses as it is and nothing is cut from it.
  EXPECT_EQ(r->Arquivo, texto);
  EXPECT_EQ(n.Numero, "");
  EXPECT_EQ(n.Servico.ItemServico.Count(), 0);
}

// Checks both directions of the provider's conversions. An unknown text still yields a value, so
// it is the ok flag that tells a real code from a fallback, and callers have to look at it.
TEST(IPMConversoes, CodeTables) {
  // The provider's conversions, which the writer and the reader use.
  TVexaDFe dfe;
  auto p = TVexaNFSeXProvider::Criar<TVexaNFSeProviderIPM>(&dfe);
  bool ok = false;
  EXPECT_EQ(p->SimNaoToStr(snSim), "1");
  EXPECT_EQ(p->SimNaoToStr(snNao), "0");
  // Digits and letters are both accepted, letters in either case. An empty text is not a valid
  // answer here: it gives snNao with ok false.
  const std::tuple<const char*, TnfseSimNao, bool> simNao[] = {
      {"1", snSim, true}, {"0", snNao, true}, {"S", snSim, true}, {"n", snNao, true},
      {"", snNao, false}, {"2", snNao, false}};
  for (const auto& [texto, valor, achou] : simNao) {
    EXPECT_EQ(p->StrToSimNao(ok, texto), valor) << texto;
    EXPECT_EQ(ok, achou) << texto;
  }
  EXPECT_EQ(p->SimNaoOpcToStr(snoSim), "1");
  EXPECT_EQ(p->SimNaoOpcToStr(snoNao), "0");
  EXPECT_EQ(p->SimNaoOpcToStr(snoNenhum), "");
  // The optional form differs on the empty text, which is valid and means snoNenhum. An unknown
  // text still falls back to snoNao, not to snoNenhum, with ok false.
  const std::tuple<const char*, TnfseSimNaoOpc, bool> opc[] = {
      {"1", snoSim, true}, {"0", snoNao, true}, {"", snoNenhum, true}, {"s", snoSim, true},
      {"N", snoNao, true}, {"x", snoNao, false}};
  for (const auto& [texto, valor, achou] : opc) {
    EXPECT_EQ(p->StrToSimNaoOpc(ok, texto), valor) << texto;
    EXPECT_EQ(ok, achou) << texto;
  }
  // In the order of the codes: the entry at index 0 is code 1 and the one at index 7, cpPIX, is
  // code 8, so the order must not be changed.
  const TnfseCondicaoPagamento condicoes[] = {cpAVista,       cpAPrazo,        cpDeposito, cpNaApresentacao,
                                              cpCartaoDebito, cpCartaoCredito, cpCheque,   cpPIX};
  for (int i = 0; i < 8; ++i) {
    const std::string codigo = std::to_string(i + 1);
    EXPECT_EQ(p->CondicaoPagToStr(condicoes[i]), codigo);
    EXPECT_EQ(p->StrToCondicaoPag(ok, codigo), condicoes[i]);
    EXPECT_TRUE(ok);
  }
  // The fallback for an unknown code is cpAVista, the same value as code 1; only ok tells them
  // apart.
  EXPECT_EQ(p->StrToCondicaoPag(ok, "9"), cpAVista);
  EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
