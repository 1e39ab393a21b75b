// The Agili NFS-e reader: issued notes in their situations, the issuer's address, the
// document kind by root element, the items of an answer replacing those of the RPS, the
// normalised service codes, the writer's documents read back (written, read, written
// again: the same document) and a real request of the family.
#include <gtest/gtest.h>

#include "AgiliTestSupport.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXCatalogo.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using testsupport::MessageOf;
using testsupport::ReadFile;
using testsupport::SharedDir;

// An issued note as the service returns it, with the situation code in place of %SIT%.
const char* kNfseEmitida = R"(<Nfse xmlns="http://agili.cidade.teste/nfse_v_1.00.xsd">
  <Numero>1234</Numero>
  <CodigoAutenticidade>ABCD-1234</CodigoAutenticidade>
  <DataEmissao>2026-03-10T10:15:20</DataEmissao>
  <SituacaoNfse><Codigo>%SIT%</Codigo><MotivoCancelamento>Emitida em duplicidade</MotivoCancelamento></SituacaoNfse>
  <IdentificacaoOrgaoGerador><Municipio><CodigoMunicipioIBGE>5100250</CodigoMunicipioIBGE><Uf>MT</Uf></Municipio></IdentificacaoOrgaoGerador>
  <DadosPrestador>
    <RazaoSocial>Salao Exemplo Ltda</RazaoSocial><NomeFantasia>Exemplo</NomeFantasia>
    <Endereco><TipoLogradouro>Avenida</TipoLogradouro><Logradouro>Brasil</Logradouro><Numero>10</Numero>
      <Bairro>Centro</Bairro><Municipio><CodigoMunicipioIBGE>51250</CodigoMunicipioIBGE></Municipio>
      <Pais><CodigoPaisBacen>1058</CodigoPaisBacen><Descricao>Brasil</Descricao></Pais><Cep>78580000</Cep></Endereco>
    <Contato><Telefone>6635210000</Telefone><Email>contato@example.com</Email></Contato>
  </DadosPrestador>
  <DeclaracaoPrestacaoServico>
    <IdentificacaoPrestador><ChaveDigital>x</ChaveDigital><CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj>
      <InscricaoMunicipal>12345</InscricaoMunicipal></IdentificacaoPrestador>
    <Rps><IdentificacaoRps><Numero>42</Numero><Serie>A1</Serie><Tipo>-4</Tipo></IdentificacaoRps>
      <DataEmissao>2026-03-09</DataEmissao></Rps>
    <DadosTomador><IdentificacaoTomador><CpfCnpj><Cpf>12345678909</Cpf></CpfCnpj></IdentificacaoTomador>
      <RazaoSocial>Maria da Silva</RazaoSocial><LocalEndereco>1</LocalEndereco>
      <Endereco><Logradouro>das Flores</Logradouro><Numero>100</Numero>
        <Municipio><CodigoMunicipioIBGE>5100250</CodigoMunicipioIBGE><Uf>MT</Uf></Municipio>
        <Pais><CodigoPaisBacen>1058</CodigoPaisBacen></Pais></Endereco></DadosTomador>
    <RegimeEspecialTributacao><Codigo>-2</Codigo></RegimeEspecialTributacao>
    <OptanteSimplesNacional>0</OptanteSimplesNacional><OptanteMEISimei>0</OptanteMEISimei>
    <ISSQNRetido>1</ISSQNRetido><ResponsavelISSQN><Codigo>-2</Codigo></ResponsavelISSQN>
    <CodigoCnaeAtividadeEconomica>96.0.2-5.01</CodigoCnaeAtividadeEconomica>
    <ExigibilidadeISSQN><Codigo>-8</Codigo></ExigibilidadeISSQN>
    <MunicipioIncidencia><CodigoMunicipioIBGE>5100250</CodigoMunicipioIBGE></MunicipioIncidencia>
    <ValorServicos>250.00</ValorServicos><ValorDescontos>10.00</ValorDescontos><ValorPis>1.00</ValorPis>
    <ValorCofins>2.00</ValorCofins><ValorInss>3.00</ValorInss><ValorIrrf>4.00</ValorIrrf><ValorCsll>5.00</ValorCsll>
    <ValorOutrasRetencoes>0.75</ValorOutrasRetencoes><ValorBaseCalculoISSQN>240.00</ValorBaseCalculoISSQN>
    <AliquotaISSQN>5.00</AliquotaISSQN><ValorISSQNCalculado>12.00</ValorISSQNCalculado>
    <ValorLiquido>212.25</ValorLiquido>
    <Observacao>Ver https://nfse.cidade.teste/nota?c=ABCD agora;Obrigado</Observacao>
    <ListaServico>
      <DadosServico><Discriminacao>Corte</Discriminacao><CodigoCnae>96.0.2-5.01</CodigoCnae><ItemLei116>6.01</ItemLei116>
        <Quantidade>2.0000</Quantidade><ValorServico>100.00</ValorServico><ValorDesconto>5.00</ValorDesconto>
        <DadosProfissionalParceiro><IdentificacaoProfissionalParceiro><Cnpj>1222333000181</Cnpj>
          <InscricaoMunicipal>77</InscricaoMunicipal></IdentificacaoProfissionalParceiro>
          <RazaoSocial>Parceira</RazaoSocial><PercentualProfissionalParceiro>40.00</PercentualProfissionalParceiro>
        </DadosProfissionalParceiro></DadosServico>
      <DadosServico><Discriminacao>Escova</Discriminacao><CodigoCnae>96.0.2-5.02</CodigoCnae><ItemLei116>14</ItemLei116>
        <Quantidade>1.0000</Quantidade><ValorServico>50.00</ValorServico><ValorDesconto>0.00</ValorDesconto></DadosServico>
    </ListaServico>
    <Versao>1.00</Versao>
  </DeclaracaoPrestacaoServico>
</Nfse>)";

// Gives a fresh copy of the note with the wanted situation code; tests that need other variations
// replace further pieces of the returned text.
std::string NfseEmitida(const std::string& Situacao) {
  return FastStringReplace(kNfseEmitida, "%SIT%", Situacao, rfReplaceAll);
}

// Reads notes with a catalogue that knows a single municipality, so a name or UF missing from the
// XML can be filled in for 5100250 but not for other codes.
class LerAgili : public ::testing::Test, public teste::AgiliBase {
protected:
  TCatalogoNFSe catalogo{"[5100250]\r\nNome=Alta Floresta\r\nUF=MT\r\n"};

  // Reads the XML into the given invoice, which may already hold values, and returns the document
  // kind. The invoice and the reader must agree on that kind, so callers need to check just one of
  // them.
  TtpXML Ler(TNFSe& n, const std::string& xml) {
    auto r = Reader(n, xml);
    // Has to be set before LerXml, which looks up municipalities during the read. The reader gets
    // the address of a fixture member, which outlives it.
    r->IniParams = &catalogo;
    EXPECT_TRUE(r->LerXml());
    EXPECT_EQ(n.tpXML, r->tpXML);
    return r->tpXML;
  }
};

TEST_F(LerAgili, IssuedNoteInItsSituations) {
  struct Caso {
    const char* Codigo;
    TStatusNFSe Status;
    const char* Motivo;
  };
  // Before reading, the invoice is marked substituted: only -8 and -2 change that.
  const Caso casos[] = {{"-2", snCancelado, "Emitida em duplicidade"}, {"-8", snNormal, ""}, {"5", snSubstituido, ""}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Codigo);
    TNFSe n;
    // Neither -2 nor -8 leads to this value, so the row with code 5 can tell a status left alone
    // from one that was reset.
    n.SituacaoNfse = snSubstituido;
    EXPECT_EQ(Ler(n, NfseEmitida(c.Codigo)), txmlNFSe);
    // The raw code is kept as a number even when it does not change the status: 5 is stored here
    // while SituacaoNfse stays as it was.
    EXPECT_EQ(n.Situacao, StrToIntDef(c.Codigo, 0));
    EXPECT_EQ(n.SituacaoNfse, c.Status);
    // The XML carries a cancellation reason in all three rows, but it is taken over for the
    // cancelled note alone.
    EXPECT_EQ(n.MotivoCancelamento, c.Motivo);
    EXPECT_EQ(n.Numero, "1234");
    EXPECT_EQ(n.CodigoVerificacao, "ABCD-1234");
    // The note's own date keeps its time down to the seconds; the RPS date below comes from a
    // different element, inside the declaration, and has no time part.
    EXPECT_DOUBLE_EQ(n.DataEmissao, EncodeDateTime(2026, 3, 10, 10, 15, 20));
    EXPECT_DOUBLE_EQ(n.DataEmissaoRps, EncodeDate(2026, 3, 9));
  }
}

TEST_F(LerAgili, IssuerBodyAndDeclarationOfAnIssuedNote) {
  TNFSe n;
  Ler(n, NfseEmitida("1"));
  EXPECT_EQ(n.OrgaoGerador.CodigoMunicipio, "5100250");
  EXPECT_EQ(n.OrgaoGerador.Uf, "MT");

  // The issuer's five-digit code gets its zeros back; name and UF come from the catalogue.
  const TDadosPrestador& pr = n.Prestador;
  EXPECT_EQ(pr.RazaoSocial, "Salao Exemplo Ltda");
  EXPECT_EQ(pr.NomeFantasia, "Exemplo");
  EXPECT_EQ(pr.Endereco.TipoLogradouro, "Avenida");
  // The XML has 51250: the state's two digits stay in front and the rest is padded to five, 51 +
  // 00250.
  EXPECT_EQ(pr.Endereco.CodigoMunicipio, "5100250");
  EXPECT_EQ(pr.Endereco.xMunicipio, "Alta Floresta");
  EXPECT_EQ(pr.Endereco.UF, "MT");
  EXPECT_EQ(pr.Endereco.CodigoPais, 1058);
  EXPECT_EQ(pr.Endereco.xPais, "Brasil");
  EXPECT_EQ(pr.Endereco.CEP, "78580000");
  EXPECT_EQ(pr.Contato.Email, "contato@example.com");
  EXPECT_EQ(pr.IdentificacaoPrestador.CpfCnpj, "11222333000181");

  EXPECT_EQ(n.IdentificacaoRps.Numero, "42");
  EXPECT_EQ(n.IdentificacaoRps.Tipo, trNFConjugada);
  // The identifier is built from the RPS number and series, 42 and A1.
  EXPECT_EQ(n.InfID.ID, "42A1");
  EXPECT_EQ(n.Tomador.IdentificacaoTomador.CpfCnpj, "12345678909");
  EXPECT_EQ(n.Tomador.Endereco.xMunicipio, "Alta Floresta");
  // The same code means different things in different groups: -2 is retEstimativa here,
  // rtIntermediario for the party responsible on the next line, and a cancelled note in
  // SituacaoNfse.
  EXPECT_EQ(n.RegimeEspecialTributacao, retEstimativa);
  EXPECT_EQ(n.Servico.ResponsavelRetencao, rtIntermediario);
  // "-8" is the code of a fixed ISS.
  EXPECT_EQ(n.Servico.ExigibilidadeISS, exiISSFixo);
  // Filled from CodigoCnaeAtividadeEconomica, the activity tag of this note, with its dots and
  // dash kept.
  EXPECT_EQ(n.Servico.CodigoTributacaoMunicipio, "96.0.2-5.01");
  // The service's activity as the service states it; each item keeps its own.
  EXPECT_EQ(n.Servico.CodigoCnae, "96.0.2-5.01");
  ASSERT_EQ(n.Servico.ItemServico.Count(), 2);
  EXPECT_EQ(n.Servico.ItemServico[0]->CodigoCnae, "96.0.2-5.01");
  EXPECT_EQ(n.Servico.ItemServico[1]->CodigoCnae, "96.0.2-5.02");
  // The service has one code while the items may have several: the last item's wins, so 14
  // replaces 6.01 and is normalised to 14.01.
  EXPECT_EQ(n.Servico.ItemListaServico, "14.01");
  // This field is a number, whereas CodigoMunicipio on the next line is text.
  EXPECT_EQ(n.Servico.MunicipioIncidencia, 5100250);
  EXPECT_EQ(n.Servico.CodigoMunicipio, "5100250");
  EXPECT_EQ(n.Servico.CodigoPais, 1058);

  const TValores& v = n.Servico.Valores;
  EXPECT_EQ(v.IssRetido, stRetencao);
  // The note has no element for the withheld ISS. As ISSQNRetido is 1, the calculated ISS counts
  // as withheld: 5% of 240.00 is 12.00.
  EXPECT_DOUBLE_EQ(v.ValorIssRetido, 12);
  // PIS, COFINS, INSS, IRRF and CSLL added up: 1 + 2 + 3 + 4 + 5 = 15. The 0.75 of other
  // withholdings stays out of this sum.
  EXPECT_DOUBLE_EQ(v.RetencoesFederais, 15);
  // Services less discounts: 250.00 - 10.00.
  EXPECT_DOUBLE_EQ(v.ValorTotalNotaFiscal, 240);
  // ValorOutrasRetencoes is a single element in the XML, and it fills both this field and
  // OutrasRetencoes.
  EXPECT_DOUBLE_EQ(v.valorOutrasRetencoes, 0.75);
  EXPECT_DOUBLE_EQ(v.OutrasRetencoes, 0.75);
  EXPECT_DOUBLE_EQ(v.Aliquota, 5);
  // The sample's amounts agree with each other: 250.00 - 10.00 - 12.00 - 15.00 - 0.75 = 212.25.
  // Keep that so when changing one of them.
  EXPECT_DOUBLE_EQ(v.ValorLiquidoNfse, 212.25);

  // The provider's line-break text becomes CR LF; the address in the text is the link.
  EXPECT_EQ(n.OutrasInformacoes, "Ver https://nfse.cidade.teste/nota?c=ABCD agora\r\nObrigado");
  // The link ends at the blank before "agora", so the words after the address do not become part
  // of it.
  EXPECT_EQ(n.Link, "https://nfse.cidade.teste/nota?c=ABCD");

  ASSERT_EQ(n.Servico.ItemServico.Count(), 2);
  const auto& i1 = *n.Servico.ItemServico.Items(0);
  EXPECT_EQ(i1.Descricao, "Corte");
  // Quantity times unit value, 2 x 100.00. The discount of 5.00 is not taken off here but kept in
  // its own field.
  EXPECT_DOUBLE_EQ(i1.ValorTotal, 200);
  EXPECT_DOUBLE_EQ(i1.DescontoIncondicionado, 5);
  // A partner's CNPJ that lost a leading zero gets it back.
  EXPECT_EQ(i1.DadosProfissionalParceiro.IdentificacaoParceiro.CpfCnpj, "01222333000181");
  EXPECT_EQ(i1.DadosProfissionalParceiro.IdentificacaoParceiro.InscricaoMunicipal, "77");
  EXPECT_DOUBLE_EQ(i1.DadosProfissionalParceiro.PercentualProfissionalParceiro, 40);
}

TEST_F(LerAgili, MunicipalityCodesAndPartnerDocuments) {
  struct Caso {
    const char* Municipio;  // CodigoMunicipioIBGE of the taker
    const char* Esperado;   // CodigoMunicipio read
    const char* Parceiro;   // Cnpj of the partner
    const char* Documento;  // CpfCnpj read
  };
  // Just the 13-digit document is padded, to 14. An 11-digit one is left alone even though it
  // stands in a Cnpj element, since padding it would spoil a CPF.
  const Caso casos[] = {{"51250", "5100250", "1222333000181", "01222333000181"},
                        {"5100250", "5100250", "11222333000181", "11222333000181"},
                        // No code stays no code; a document longer than a CNPJ is kept whole.
                        {"", "", "112223330001810", "112223330001810"},
                        {"5107602", "5107602", "98765432100", "98765432100"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Municipio);
    std::string xml = NfseEmitida("1");
    // Code 5100250 also stands in the issuing body and in MunicipioIncidencia, so the pattern
    // starts at the taker's street to change that one place. It includes the line break and
    // indentation of kNfseEmitida; if the sample is re-indented, nothing is replaced and the rows
    // with other codes fail.
    xml = FastStringReplace(xml,
                            "<Endereco><Logradouro>das Flores</Logradouro><Numero>100</Numero>\n"
                            "        <Municipio><CodigoMunicipioIBGE>5100250</CodigoMunicipioIBGE>",
                            std::string("<Endereco><Logradouro>das Flores</Logradouro><Numero>100</Numero>\n"
                                        "        <Municipio><CodigoMunicipioIBGE>") +
                                c.Municipio + "</CodigoMunicipioIBGE>",
                            rfReplaceAll);
    // The opening tag in the pattern keeps the issuer's CNPJ untouched: 11222333000181 contains
    // the partner's digits, but not right after the tag.
    xml = FastStringReplace(xml, "<Cnpj>1222333000181</Cnpj>", std::string("<Cnpj>") + c.Parceiro + "</Cnpj>",
                            rfReplaceAll);
    TNFSe n;
    Ler(n, xml);
    EXPECT_EQ(n.Tomador.Endereco.CodigoMunicipio, c.Esperado);
    EXPECT_EQ(n.Servico.ItemServico.Items(0)->DadosProfissionalParceiro.IdentificacaoParceiro.CpfCnpj, c.Documento);
  }
}

TEST_F(LerAgili, ServiceCodeOfTheItems) {
  // Up to two digits are an item and get sub-item 01, so 7 becomes 07.01. With three or four
  // digits the last two are the sub-item: 101 is 01.01 and 1401 is 14.01. Text that is no number
  // counts as item 0, giving 00.01, while an empty code stays empty.
  const std::pair<const char*, const char*> codigos[] = {
      {"14", "14.01"}, {"1401", "14.01"}, {"101", "01.01"}, {"14.01", "14.01"},
      {"7", "07.01"},  {"x", "00.01"},    {"", ""}};
  for (const auto& [de, para] : codigos) EXPECT_EQ(TNFSeR_Agili::NormatizarItemLei116(de), para) << de;

  // An item without a code keeps the code of the one before.
  struct Caso {
    const char* Primeiro;
    const char* Ultimo;
    const char* Resultado;
  };
  // The third row's result also shows that the kept code is normalised, 6.01 becoming 06.01.
  const Caso casos[] = {{"6.01", "14", "14.01"}, {"6.01", "101", "01.01"}, {"6.01", "", "06.01"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Ultimo);
    std::string xml = NfseEmitida("1");
    xml = FastStringReplace(xml, "<ItemLei116>6.01</ItemLei116>",
                            std::string("<ItemLei116>") + c.Primeiro + "</ItemLei116>", rfReplaceAll);
    // Runs on the text already changed above, so a row whose first code were 14 would have both
    // items replaced here. The rows avoid that by starting with 6.01.
    xml = FastStringReplace(xml, "<ItemLei116>14</ItemLei116>",
                            std::string("<ItemLei116>") + c.Ultimo + "</ItemLei116>", rfReplaceAll);
    TNFSe n;
    Ler(n, xml);
    EXPECT_EQ(n.Servico.ItemListaServico, c.Resultado);
  }
}

TEST_F(LerAgili, AnswerItemsReplaceTheItemsOfTheRps) {
  TNFSe n;
  teste::PreencherNacional(n);
  n.ConstrucaoCivil.CodigoObra = "OBRA1";
  // The invoice starts with as many items as the answer brings, so appending would give four and
  // be noticed by the second count.
  ASSERT_EQ(n.Servico.ItemServico.Count(), 2);
  Ler(n, NfseEmitida("1"));
  ASSERT_EQ(n.Servico.ItemServico.Count(), 2);
  EXPECT_EQ(n.Servico.ItemServico.Items(0)->Descricao, "Corte");
  EXPECT_EQ(n.Servico.ItemServico.Items(1)->Descricao, "Escova");
  // The answer's second item names no partner. An RPS item reused in place of a new one could
  // still show its old partner here.
  EXPECT_TRUE(n.Servico.ItemServico.Items(1)->DadosProfissionalParceiro.IdentificacaoParceiro.CpfCnpj.empty());
  // A group the answer does not carry stays as the RPS had it.
  EXPECT_EQ(n.ConstrucaoCivil.CodigoObra, "OBRA1");
}

TEST_F(LerAgili, DocumentKindComesFromTheRootElement) {
  // An RPS that names the note it replaces is still an RPS.
  TNFSe rps;
  teste::PreencherNacional(rps);
  rps.NfseSubstituida = "77";
  const std::string xml = Rps(rps);
  // Without the word in the text the test would prove nothing: it is this tag that a plain search
  // for "Nfse" would mistake for an issued note.
  ASSERT_NE(xml.find("NfseSubstituida"), std::string::npos);
  TNFSe n;
  EXPECT_EQ(Ler(n, xml), txmlRPS);
  EXPECT_EQ(n.IdentificacaoRps.Numero, "42");
  EXPECT_EQ(n.NfseSubstituida, "77");
  EXPECT_EQ(n.Tomador.RazaoSocial, "Maria da Silva");

  // Any other root: "Nfse" in the text makes an NFS-e.
  const char* declaracao =
      "<Lote><DeclaracaoPrestacaoServico><Rps><IdentificacaoRps><Numero>9</Numero>"
      "</IdentificacaoRps></Rps></DeclaracaoPrestacaoServico></Lote>";
  TNFSe d;
  // The root is Lote and the text does not contain "Nfse" anywhere, so it counts as an RPS. The
  // declaration is found below that root, and its RPS number is read.
  EXPECT_EQ(Ler(d, declaracao), txmlRPS);
  EXPECT_EQ(d.IdentificacaoRps.Numero, "9");
  TNFSe e;
  // Here the word is part of the root's own name. Numero directly below that root is read as the
  // number of the note.
  EXPECT_EQ(Ler(e, "<ListaNfse><Numero>5</Numero></ListaNfse>"), txmlNFSe);
  EXPECT_EQ(e.Numero, "5");
}

TEST_F(LerAgili, EmptyOrBrokenTextsRaise) {
  TNFSe n;
  // An empty text is refused with this exact message, accents included.
  EXPECT_EQ(MessageOf<Exception>([&] { Reader(n, "")->LerXml(); }), "Arquivo xml não carregado.");
  // Numero is never closed. Any exception will do, as neither its type nor its text is fixed here.
  EXPECT_ANY_THROW(Reader(n, "<Nfse><Numero>1</Nfse>")->LerXml());
}

// One row of the round trip: a label for the trace, the function that fills the invoice, the
// layout version to write, and the provider's parameters. These are Name:Value pairs split by '|',
// with ',' between several values.
struct Ida {
  const char* Nome;
  void (*Preencher)(TNFSe&);
  TVersaoNFSe Versao;
  const char* Params;
};

// Adds to the common invoice the optional groups and less usual codes, such as intermediary,
// construction work, process number and withheld ISS, so that the round trip passes through them
// too.
void PreencherCompleta(TNFSe& n) {
  teste::PreencherNacional(n);
  n.NfseSubstituida = "1200";
  // Punctuated on purpose. The round trip compares written texts and not fields, so the
  // punctuation need not survive in the invoice that is read.
  n.Intermediario.Identificacao.CpfCnpj = "44.555.666/0001-99";
  n.Intermediario.Identificacao.InscricaoMunicipal = "5555";
  n.Intermediario.RazaoSocial = "Intermediaria SA";
  n.ConstrucaoCivil.CodigoObra = "OBRA1";
  n.ConstrucaoCivil.Art = "ART9";
  n.Servico.Valores.IssRetido = stRetencao;
  n.Servico.ResponsavelRetencao = rtPrestador;
  n.Servico.NumeroProcesso = "PROC-1";
  n.Servico.ExigibilidadeISS = exiSuspensaDecisaoJudicial;
  n.IdentificacaoRps.Tipo = trCupom;
}

// A note of a fixed ISS keeps its kind when read back.
void PreencherIssFixo(TNFSe& n) {
  teste::PreencherNacional(n);
  // The code written for it has to be one that the reader turns back into exiISSFixo, as it does
  // with -8 in the issued note.
  n.Servico.ExigibilidadeISS = exiISSFixo;
}

TEST_F(LerAgili, WrittenReadAndWrittenAgainIsTheSameDocument) {
  const Ida casos[] = {
      {"nacional", teste::PreencherNacional, ve100, ""},
      {"iss fixo", PreencherIssFixo, ve100, ""},
      {"exterior", teste::PreencherExterior, ve100, ""},
      {"mei", teste::PreencherMEI, ve100, "NomeTagAtividadeEconomica:CodigoAtividadeEconomica"},
      {"simples", teste::PreencherSimples, ve100,
       "NomeTagAtividadeEconomica:ItemLei116AtividadeEconomica|NaoGerarTag:ItemLei116,CodigoCnae"},
      {"completa 1.01", PreencherCompleta, ve101, ""},
      {"completa 1.02", PreencherCompleta, ve102, "NaoGerarTag:CodigoCnae"},
  };
  for (const Ida& c : casos) {
    SCOPED_TRACE(c.Nome);
    // One provider serves both writes: its parameters change which tags are written and how they
    // are named, so a different one would make the texts differ for no fault of the reader.
    auto prov = Provedor(c.Params);
    TNFSe original;
    c.Preencher(original);
    const std::string primeiro = Rps(original, c.Versao, prov);
    TNFSe lida;
    // Ler is not given the row's parameters, so the reader must find the activity code under each
    // of the tag names used in the table.
    Ler(lida, primeiro);
    // Catches a written value that the reader loses or changes. A value that the writer leaves out
    // of both texts goes unnoticed, which is why other tests check fields directly.
    EXPECT_EQ(Rps(lida, c.Versao, prov), primeiro);
  }
}

// The request of a real service read as a document of the family: the declaration in
// it is read whole, the intermediary and the construction work under their names there.
TEST_F(LerAgili, RealRequestOfTheFamily) {
  const std::string rel = "samples/uninfe_examples/AGILI/1.00/GerarNfseEnvio-env-loterps.xml";
  // Stands before the read, which needs the sample from the shared directory.
  QV_REQUIRE_SHARED(rel);
  TNFSe n;
  Ler(n, ReadFile(SharedDir() / rel));
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.CpfCnpj, "99999999999");
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.InscricaoMunicipal, "InscricaoMunicipal1");
  // A "0" is kept as it is and not taken for an absent number.
  EXPECT_EQ(n.NfseSubstituida, "0");
  EXPECT_EQ(n.IdentificacaoRps.Serie, "Seri1");
  EXPECT_EQ(n.IdentificacaoRps.Tipo, trNFConjugada);
  EXPECT_EQ(n.Tomador.RazaoSocial, "RazaoSocial1");
  EXPECT_EQ(n.Tomador.Endereco.Endereco, "Logradouro1");
  EXPECT_EQ(n.Tomador.Endereco.CEP, "12345678");
  EXPECT_EQ(n.Tomador.Contato.Telefone, "44123456789");
  EXPECT_EQ(n.Tomador.IdentificacaoTomador.InscricaoEstadual, "123456789");
  EXPECT_EQ(n.Intermediario.Identificacao.CpfCnpj, "99999999999");
  EXPECT_EQ(n.Intermediario.RazaoSocial, "RazaoSocial1");
  EXPECT_EQ(n.ConstrucaoCivil.CodigoObra, "CodigoObra1");
  EXPECT_EQ(n.RegimeEspecialTributacao, retEstimativa);
  EXPECT_EQ(n.OptanteSimplesNacional, snSim);
  EXPECT_EQ(n.OptanteMEISimei, snSim);
  EXPECT_EQ(n.Servico.Valores.IssRetido, stRetencao);
  EXPECT_EQ(n.Servico.ResponsavelRetencao, rtTomador);
  // The sample has placeholder text where a code is expected; it is taken over unchanged, without
  // any check for digits.
  EXPECT_EQ(n.Servico.CodigoTributacaoMunicipio, "CodigoAtividadeEconomica1");
  EXPECT_EQ(n.Servico.NumeroProcesso, "BeneficioProcesso1");
  EXPECT_EQ(n.OutrasInformacoes, "Observacao1");
  // Fatal on purpose: items 1 and 2 are dereferenced below.
  ASSERT_EQ(n.Servico.ItemServico.Count(), 3);
  EXPECT_EQ(n.Servico.ItemServico.Items(2)->Descricao, "Discriminacao3");
  // A very large quantity has to arrive at its full size.
  EXPECT_DOUBLE_EQ(n.Servico.ItemServico.Items(1)->Quantidade, 100000000);
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
