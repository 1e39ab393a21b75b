// The AssessorPublico layout: golden RPS "NOTA" documents (in the municipality and
// elsewhere), the time, withholding-flag, due-date and item-count rules of the writer,
// the returned NFS-e "NOTA" read field by field (cancellation, competence, date and time,
// addresses, derived amounts), the kind told by the elements, and RPS written, read and
// written again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AssessorPublicoTestSupport.hpp"
#include "TestSupport.hpp"
#include "VexaBase.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using testsupport::ReadFile;
using testsupport::SourceDir;

// Plain substring search: a fragment that spans several elements also proves that they are
// adjacent and in that order, with nothing written between them.
bool Tem(const std::string& xml, const std::string& trecho) { return xml.find(trecho) != std::string::npos; }

// The names of the NOTA's children, in order.
std::vector<std::string> Filhos(const std::string& xml) {
  // The names are copied out as strings because the document, and the nodes it holds, end with
  // this function. LocalName leaves out any namespace prefix, so callers compare bare element
  // names.
  TVexaXmlDocument d;
  d.LoadFromXml(xml);
  std::vector<std::string> r;
  for (const TVexaXmlNode* f : d.Root()->Childrens()) r.push_back(f->LocalName());
  return r;
}

// The golden file is trimmed at both ends, and callers trim the written document the same way, so
// a final line break in either does not count. Everything between the ends must match byte for
// byte.
std::string Golden(const char* Nome) { return Trim(ReadFile(SourceDir() / "tests/nfse/providers/golden" / Nome)); }

// A returned NFS-e NOTA with the given elements after the common ones.
std::string NotaNfse(const std::string& Extra = "") {
  // The common part holds both COD and PRESTCPFCNPJ but no cancellation, competence, value or
  // item, so whatever a test expects of those comes from Extra alone. Extra is pasted in as raw
  // XML: the caller has to escape its text, and a broken fragment breaks the whole note.
  return "<NOTA><COD>2024000123</COD><RPS>AB12CD34</RPS><SEQUENCIA>15</SEQUENCIA><LOTE>77</LOTE>"
         "<SITCOD>1</SITCOD><DATA>05/03/2024</DATA><HORA>14:07:09</HORA>"
         "<PRESTCPFCNPJ>11222333000181</PRESTCPFCNPJ>" +
         Extra + "</NOTA>";
}

// googletest builds a new fixture for each test, so no provider or component state passes from one
// test to the next. In the base, dfe is declared before p because p's initializer takes its
// address.
class XmlAssessor : public ::testing::Test, public teste::AssessorPublicoBase {};

TEST_F(XmlAssessor, GoldenRpsInTheMunicipalityAndElsewhere) {
  TNFSe local;
  // The service's municipality and the municipality of incidence are both 3502804 here, which
  // makes LOCAL "D".
  teste::PreencherRpsAssessor(local);
  std::vector<std::string> alertas;
  EXPECT_EQ(Trim(Gerar(local, &alertas)), Golden("assessorpublico_nota_municipio.xml"));
  // The streamed front() is evaluated only when the expectation fails, and then the list has an
  // element, so it never touches an empty vector.
  EXPECT_TRUE(alertas.empty()) << alertas.front();

  // Elsewhere: LOCAL "F" with the state and the municipality, each longer than the
  // layout's one character; the due date is written when there is one.
  TNFSe fora;
  teste::PreencherRpsAssessor(fora);
  // Both changes are needed for "F": a different municipality of incidence and a place that is not
  // lpMunicipio. WhereTheServiceWasRendered covers what happens with only one of them.
  fora.Servico.MunicipioIncidencia = 3550308;
  fora.Servico.LocalPrestacao = lpForaMunicipio;
  fora.Vencimento = EncodeDate(2024, 4, 5);
  // Gerar assigns the alert list instead of appending to it, so alertas holds only what this
  // second document raised.
  const std::string xml = Trim(Gerar(fora, &alertas));
  EXPECT_EQ(xml, Golden("assessorpublico_nota_fora.xml"));
  EXPECT_TRUE(Tem(xml, "<LOCAL>F</LOCAL><UFFORA>SP</UFFORA><MUNICIPIOFORA>3550308</MUNICIPIOFORA>")) << xml;
  // A value over the maximum raises an alert but is not cut: "SP" has 2 characters and "3550308"
  // has 7 against a maximum of 1, and the check above finds both whole in the document.
  EXPECT_EQ(alertas, (std::vector<std::string>{
                         "TAG:%TAGNIVEL% ID:#1/UFFORA() - Tamanho maior que o máximo permitido [1 caractere; informados 2].",
                         "TAG:%TAGNIVEL% ID:#1/MUNICIPIOFORA() - Tamanho maior que o máximo permitido [1 caractere; informados 7]."}));
  // The full order of the children, including the conditional ones this invoice triggers.
  // RETCOFINS is there because COFINS is 1.5, while PIS, INSS, IR and CSLL are zero and bring no
  // flag element. DATAVENCIMENTO sits between DENTROPAIS and PIS only because a due date was set.
  const std::vector<std::string> ordem = {
      "LOTE",      "SEQUENCIA",  "DATAEMISSAO", "HORAEMISSAO", "LOCAL",        "UFFORA",         "MUNICIPIOFORA",
      "SITUACAO",  "RETIDO",     "ATIVIDADE",   "ALIQUOTAAPLICADA", "DEDUCAO", "IMPOSTO",        "RETENCAO",
      "OBSERVACAO", "CPFCNPJ",   "RGIE",        "NOMERAZAO",   "NOMEFANTASIA", "MUNICIPIO",      "BAIRRO",
      "CEP",       "PREFIXO",    "LOGRADOURO",  "COMPLEMENTO", "NUMERO",       "EMAIL",          "DENTROPAIS",
      "DATAVENCIMENTO", "PIS",   "COFINS",      "RETCOFINS",   "INSS",         "IR",             "CSLL",
      "SERVICOS"};
  EXPECT_EQ(Filhos(xml), ordem);
}

TEST_F(XmlAssessor, WhereTheServiceWasRendered) {
  // Each row varies the three inputs that decide LOCAL. The expected text runs on into the next
  // element: "D" followed directly by SITUACAO proves that UFFORA and MUNICIPIOFORA were left out.
  struct Caso {
    const char* codigo;
    int incidencia;
    TLocalPrestacao local;
    const char* esperado;
  };
  const Caso casos[] = {
      // The same municipality is "D" whatever the place says.
      {"3502804", 3502804, lpForaMunicipio, "<LOCAL>D</LOCAL><SITUACAO>"},
      // Elsewhere but marked as rendered in the municipality: "D".
      {"3502804", 3550308, lpMunicipio, "<LOCAL>D</LOCAL><SITUACAO>"},
      {"3502804", 3550308, lpForaMunicipio, "<LOCAL>F</LOCAL><UFFORA>SP</UFFORA><MUNICIPIOFORA>3550308"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.esperado);
    TNFSe n;
    teste::PreencherRpsAssessor(n);
    n.Servico.CodigoMunicipio = c.codigo;
    n.Servico.MunicipioIncidencia = c.incidencia;
    n.Servico.LocalPrestacao = c.local;
    EXPECT_TRUE(Tem(Gerar(n), c.esperado));
  }
}

TEST_F(XmlAssessor, MidnightWithholdingFlagsAndDueDate) {
  TNFSe n;
  teste::PreencherRpsAssessor(n);
  // EncodeDate gives a date whose time part is zero, which replaces the 14:07:09 of the filled
  // invoice.
  n.DataEmissao = EncodeDate(2024, 3, 5);
  // One cent is the smallest amount that can be written with two decimals, so it pins the flag
  // rule to "greater than zero" and not to some larger threshold.
  n.Servico.Valores.ValorPis = 0.01;
  n.Servico.Valores.ValorCofins = 0;
  n.Servico.Valores.ValorInss = 2;
  n.Servico.Valores.ValorIr = 3;
  n.Servico.Valores.ValorCsll = 4;
  std::vector<std::string> alertas;
  const std::string xml = Gerar(n, &alertas);
  // Midnight is no time: the element is there, empty, with its alert.
  EXPECT_TRUE(Tem(xml, "<DATAEMISSAO>05/03/2024</DATAEMISSAO><HORAEMISSAO></HORAEMISSAO><LOCAL>")) << xml;
  EXPECT_EQ(alertas, std::vector<std::string>{"TAG:%TAGNIVEL% ID:#1/HORAEMISSAO() - Nenhum valor informado."});
  // A cent of PIS is flagged; a zero COFINS is written and not flagged.
  EXPECT_TRUE(Tem(xml, "<PIS>0.01</PIS><RETPIS>S</RETPIS><COFINS>0.00</COFINS><INSS>2.00</INSS><RETINSS>S</RETINSS>"
                       "<IR>3.00</IR><RETIR>S</RETIR><CSLL>4.00</CSLL><RETCSLL>S</RETCSLL><SERVICOS>"))
      << xml;
  // The filled invoice has no due date, and then the element is left out altogether, unlike
  // HORAEMISSAO, which stays as an empty element.
  EXPECT_FALSE(Tem(xml, "DATAVENCIMENTO"));

  // The same invoice can be written again after a change because Gerar creates a new writer on
  // each call. With PIS at zero, COFINS follows it directly, so RETPIS is gone.
  n.Servico.Valores.ValorPis = 0;
  EXPECT_TRUE(Tem(Gerar(n), "<DENTROPAIS>S</DENTROPAIS><PIS>0.00</PIS><COFINS>"));
}

TEST_F(XmlAssessor, ElevenItemsAreAllWrittenWithOneAlert) {
  TNFSe n;
  teste::PreencherRpsAssessor(n);
  n.Servico.ItemServico.Clear();
  std::vector<std::string> alertas;
  // Without items the SERVICOS group is still written, empty, and no alert is raised: the item
  // count has a maximum here but no minimum that is reported.
  EXPECT_TRUE(Tem(Gerar(n, &alertas), "<SERVICOS></SERVICOS></NOTA>"));
  EXPECT_TRUE(alertas.empty());

  // The unit prices run from 10 to 20, so the 20.00 looked for below belongs to the eleventh item,
  // the one past the limit of 10.
  for (int i = 0; i < 11; ++i) teste::NovoItemAssessor(n, "Item", 1, 10 + i);
  const std::string xml = Gerar(n, &alertas);
  TVexaXmlDocument d;
  d.LoadFromXml(xml);
  EXPECT_EQ(d.Root()->Childrens().FindAnyNs("SERVICOS")->Childrens().FindAllAnyNs("SERVICO").size(), 11u);
  EXPECT_TRUE(Tem(xml, "<SERVICO><DESCRICAO>Item</DESCRICAO><VALORUNIT>20.00</VALORUNIT>")) << xml;
  // The excess is reported once for the list, not once for each extra item, and it does not stop
  // the writing: GerarXml still returns true inside Gerar.
  EXPECT_EQ(alertas, std::vector<std::string>{"TAG:%TAGNIVEL% ID:#54/SERVICO() - Número de ocorrências maior que "
                                              "o máximo permitido - Máximo 10."});
}

TEST_F(XmlAssessor, ReturnedNfse) {
  TNFSe n;
  // The reader has to start its sum from zero. Adding to the held value would give 50 + 2.1 = 52.1
  // on the first reading.
  n.Servico.Valores.OutrasRetencoes = 50;  // whatever the invoice held is replaced
  // The link is escaped twice on purpose: parsing the XML turns "&amp;amp;" into "&amp;", and the
  // reader has to undo the second level to reach the plain "&" expected below. PRESTPREFIXODESC is
  // empty and ELEMENTODESCONHECIDO is unknown, and neither may disturb the reading.
  const std::string nota = NotaNfse(
      "<MESCOMP>5</MESCOMP><ANOCOMP>2024</ANOCOMP><LINK>https://s76.asp.srv.br/nota?a=1&amp;amp;b=2</LINK>"
      "<PRESTSUPERSIMP>S</PRESTSUPERSIMP><OBSSERVICO>Pagamento na entrega</OBSSERVICO>"
      "<ATIVCOD>0601</ATIVCOD><ATIVDESC>Cabeleireiros</ATIVDESC><TOMMUNICIPIOCOD>3502804</TOMMUNICIPIOCOD>"
      "<RETIDO>S</RETIDO><BASECALC>141.00</BASECALC><VALORTOTALSERVICOS>151.00</VALORTOTALSERVICOS>"
      "<IMPOSTO>2.82</IMPOSTO><DEDUCAO>10.00</DEDUCAO><RETENCAO>2.82</RETENCAO>"
      "<PIS>1.00</PIS><COFINS>2.00</COFINS><INSS>3.00</INSS><IR>4.00</IR><CSLL>5.00</CSLL>"
      "<ICMS>0.10</ICMS><IOF>0.20</IOF><CIDE>0.30</CIDE><OUTROSTRIBUTOS>0.40</OUTROSTRIBUTOS>"
      "<OUTRASRETENCOES>0.50</OUTRASRETENCOES><IPI>0.60</IPI><ALIQUOTA>2.0000</ALIQUOTA>"
      "<PRESTNOMERAZAO>Salao Exemplo Ltda</PRESTNOMERAZAO><PRESTINSCRICAOMUN>12345</PRESTINSCRICAOMUN>"
      "<PRESTPREFIXODESC></PRESTPREFIXODESC><PRESTLOGDESC>Avenida Central</PRESTLOGDESC>"
      "<PRESTNUMERO>9</PRESTNUMERO><PRESTBAIRRODESC>Centro</PRESTBAIRRODESC>"
      "<PRESTMUNICIPIOCOD>3502804</PRESTMUNICIPIOCOD><PRESTMUNICIPIODESC>Aracatuba</PRESTMUNICIPIODESC>"
      "<PRESTMUNICIPIOUF>SP</PRESTMUNICIPIOUF><PRESTCEP>16010000</PRESTCEP>"
      "<TOMNOMERAZAO>Maria Cliente</TOMNOMERAZAO><TOMCPFCNPJ>52998224725</TOMCPFCNPJ>"
      "<TOMINSCRICAOMUN>998</TOMINSCRICAOMUN><TOMPREFIXODESC>Rua</TOMPREFIXODESC>"
      "<TOMLOGDESC>das Flores</TOMLOGDESC><TOMNUMERO>100</TOMNUMERO><TOMBAIRRODESC>Vila</TOMBAIRRODESC>"
      "<TOMMUNICIPIODESC>Aracatuba</TOMMUNICIPIODESC><TOMMUNICIPIOUF>SP</TOMMUNICIPIOUF><TOMCEP>16020000</TOMCEP>"
      "<ELEMENTODESCONHECIDO>x</ELEMENTODESCONHECIDO>"
      "<SERVICOS><SERVICO><CODIGO>0601</CODIGO><DESCRICAO>Corte</DESCRICAO><QUANTIDADE>1</QUANTIDADE>"
      "<VALOR>80.00</VALOR><DESCONTO>0</DESCONTO></SERVICO><SERVICO><CODIGO>0601</CODIGO>"
      "<DESCRICAO>Escova</DESCRICAO><QUANTIDADE>2</QUANTIDADE><VALOR>35.50</VALOR><DESCONTO>5.00</DESCONTO>"
      "</SERVICO></SERVICOS>");
  // Ler does not clear the invoice, so the second pass reads over the results of the first. Sums
  // must not grow and the items must not double: the count below has to be 2 both times.
  for (int leitura = 1; leitura <= 2; ++leitura) {
    SCOPED_TRACE(leitura);
    EXPECT_EQ(Ler(n, nota), txmlNFSe);
    EXPECT_EQ(n.tpXML, txmlNFSe);
    EXPECT_EQ(n.Numero, "2024000123");
    EXPECT_EQ(n.InfID.ID, "2024000123");
    EXPECT_EQ(n.CodigoVerificacao, "AB12CD34");
    EXPECT_EQ(n.IdentificacaoRps.Numero, "15");
    EXPECT_EQ(n.NumeroLote, "77");
    EXPECT_EQ(n.Situacao, 1);
    // Month 5 and year 2024 become the first day of that month.
    EXPECT_EQ(n.Competencia, EncodeDate(2024, 5, 1));
    // DATA and HORA are two elements that are joined into one date and time.
    EXPECT_EQ(n.DataEmissao, EncodeDateTime(2024, 3, 5, 14, 7, 9));
    EXPECT_EQ(n.Link, "https://s76.asp.srv.br/nota?a=1&b=2");
    EXPECT_EQ(n.OptanteSimplesNacional, snSim);
    EXPECT_EQ(n.OutrasInformacoes, "Pagamento na entrega");
    EXPECT_EQ(n.SituacaoNfse, snNormal);

    const auto& s = n.Servico;
    EXPECT_EQ(s.ItemListaServico, "0601");
    EXPECT_EQ(s.xItemListaServico, "Cabeleireiros");
    EXPECT_EQ(s.CodigoMunicipio, "3502804");
    EXPECT_EQ(s.MunicipioIncidencia, 3502804);
    const auto& v = s.Valores;
    EXPECT_EQ(v.IssRetido, stRetencao);
    EXPECT_DOUBLE_EQ(v.BaseCalculo, 141);
    EXPECT_DOUBLE_EQ(v.ValorServicos, 151);
    EXPECT_DOUBLE_EQ(v.ValorIss, 2.82);
    EXPECT_DOUBLE_EQ(v.ValorDeducoes, 10);
    EXPECT_DOUBLE_EQ(v.valorOutrasRetencoes, 2.82);
    EXPECT_DOUBLE_EQ(v.ValorIssRetido, 2.82);
    // The sum of PIS, COFINS, INSS, IR and CSLL: 1 + 2 + 3 + 4 + 5.
    EXPECT_DOUBLE_EQ(v.RetencoesFederais, 15);
    // The six other taxes summed, the same on every reading.
    EXPECT_NEAR(v.OutrasRetencoes, 2.1, 1e-9);
    EXPECT_DOUBLE_EQ(v.Aliquota, 2);
    // 138.18: the deductions and the 2.82 withheld are taken off the 151 of services. The federal
    // taxes (15) and the other taxes (2.1) are not subtracted.
    EXPECT_NEAR(v.ValorLiquidoNfse, 151 - 10 - 2.82, 1e-9);
    EXPECT_DOUBLE_EQ(v.ValorTotalNotaFiscal, 151);

    const auto& p = n.Prestador;
    EXPECT_EQ(p.RazaoSocial, "Salao Exemplo Ltda");
    // The note has no element for a trade name, so the provider's corporate name fills both
    // fields.
    EXPECT_EQ(p.NomeFantasia, "Salao Exemplo Ltda");
    EXPECT_EQ(p.IdentificacaoPrestador.CpfCnpj, "11222333000181");
    EXPECT_EQ(p.IdentificacaoPrestador.InscricaoMunicipal, "12345");
    // No street kind: the street alone, without a leading blank.
    EXPECT_EQ(p.Endereco.Endereco, "Avenida Central");
    EXPECT_EQ(p.Endereco.Numero, "9");
    EXPECT_EQ(p.Endereco.Bairro, "Centro");
    EXPECT_EQ(p.Endereco.CodigoMunicipio, "3502804");
    EXPECT_EQ(p.Endereco.xMunicipio, "Aracatuba");
    EXPECT_EQ(p.Endereco.UF, "SP");
    EXPECT_EQ(p.Endereco.CEP, "16010000");

    const auto& t = n.Tomador;
    EXPECT_EQ(t.RazaoSocial, "Maria Cliente");
    EXPECT_EQ(t.IdentificacaoTomador.CpfCnpj, "52998224725");
    EXPECT_EQ(t.IdentificacaoTomador.InscricaoMunicipal, "998");
    // Street kind and street are joined with one blank. The provider's address above shows the
    // case where the kind is empty.
    EXPECT_EQ(t.Endereco.Endereco, "Rua das Flores");
    EXPECT_EQ(t.Endereco.Numero, "100");
    EXPECT_EQ(t.Endereco.Bairro, "Vila");
    EXPECT_EQ(t.Endereco.CodigoMunicipio, "3502804");
    EXPECT_EQ(t.Endereco.xMunicipio, "Aracatuba");
    EXPECT_EQ(t.Endereco.UF, "SP");
    EXPECT_EQ(t.Endereco.CEP, "16020000");

    // An ASSERT, because the next line indexes the second item and must not run on a shorter list.
    ASSERT_EQ(s.ItemServico.Count(), 2);
    const auto& it = *s.ItemServico[1];
    EXPECT_EQ(it.CodServ, "0601");
    EXPECT_EQ(it.Descricao, "Escova");
    EXPECT_DOUBLE_EQ(it.Quantidade, 2);
    EXPECT_DOUBLE_EQ(it.ValorUnitario, 35.5);
    // The item has no total element: 2 x 35.50 = 71 is worked out, and the discount of 5 is kept
    // apart instead of being taken off.
    EXPECT_DOUBLE_EQ(it.ValorTotal, 71);
    EXPECT_DOUBLE_EQ(it.DescontoIncondicionado, 5);
    EXPECT_EQ(it.Tributavel, snSim);
  }
}

TEST_F(XmlAssessor, CancellationAndCompetence) {
  // In dataHora and competencia a 0 means that no date was read.
  struct Caso {
    const char* nome;
    std::string extra;
    bool cancelada;
    TDateTime dataHora;
    TDateTime competencia;
  };
  // A reason, a justification or a cancellation date is each enough to cancel, provided it holds
  // more than blanks. The competence needs both a month and a year: month 0, or a month without
  // ANOCOMP, leaves it at 0. A cancellation date without a time stands for midnight of that day.
  const Caso casos[] = {
      {"sem cancelamento", "<MESCOMP>5</MESCOMP><ANOCOMP>2024</ANOCOMP>", false, 0, EncodeDate(2024, 5, 1)},
      {"so o motivo", "<MOTIVOCANCEL>Erro de digitacao</MOTIVOCANCEL><MESCOMP>0</MESCOMP><ANOCOMP>2024</ANOCOMP>",
       true, 0, 0},
      {"so a justificativa", "<JUSTCANCEL>Pedido do cliente</JUSTCANCEL><MESCOMP>5</MESCOMP>", true, 0, 0},
      {"data e hora", "<DATACANCEL>06/03/2024</DATACANCEL><HORACANCEL>08:30:00</HORACANCEL>", true,
       EncodeDateTime(2024, 3, 6, 8, 30, 0), 0},
      {"data sem hora", "<DATACANCEL>06/03/2024</DATACANCEL><HORACANCEL></HORACANCEL>", true, EncodeDate(2024, 3, 6),
       0},
      {"motivo em branco", "<MOTIVOCANCEL>  </MOTIVOCANCEL><DATACANCEL></DATACANCEL>", false, 0, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // A new invoice for each row: Ler does not clear its target, so a cancellation read in one row
    // could otherwise show up in the next.
    TNFSe n;
    EXPECT_EQ(Ler(n, NotaNfse(c.extra)), txmlNFSe);
    EXPECT_EQ(n.NfseCancelamento.Sucesso, c.cancelada);
    // The success flag and the situation have to agree, since both tell whether the note was
    // cancelled.
    EXPECT_EQ(n.SituacaoNfse, c.cancelada ? snCancelado : snNormal);
    EXPECT_EQ(n.NfseCancelamento.DataHora, c.dataHora);
    EXPECT_EQ(n.Competencia, c.competencia);
  }
  TNFSe n;
  Ler(n, NotaNfse("<MOTIVOCANCEL>Erro</MOTIVOCANCEL><JUSTCANCEL>Valor errado</JUSTCANCEL>"));
  EXPECT_EQ(n.MotivoCancelamento, "Erro");
  EXPECT_EQ(n.JustificativaCancelamento, "Valor errado");
}

TEST_F(XmlAssessor, KindToldByTheElements) {
  // An RPS whose observation (and whose element names) hold "RPS" is still an RPS.
  TNFSe rps;
  teste::PreencherRpsAssessor(rps);
  rps.Servico.Discriminacao = "Referente ao RPS 15";
  const std::string xml = Gerar(rps);
  TNFSe lida;
  // LOTE and SEQUENCIA occur in the returned note too, so they cannot tell the kinds apart, and
  // neither can a search for "RPS" in the text.
  EXPECT_EQ(Ler(lida, xml), txmlRPS);
  EXPECT_EQ(lida.Servico.Discriminacao, "Referente ao RPS 15");
  // The lot's NOTAS and the answer's NFSE are looked into.
  TNFSe noLote;
  // Here the NOTA is two levels down and follows a sibling, IDENTIFICACAO. In the answer further
  // below it is a direct child of NFSE.
  EXPECT_EQ(Ler(noLote, "<NFSE><IDENTIFICACAO><INSCRICAO>1</INSCRICAO></IDENTIFICACAO><NOTAS>" + xml +
                            "</NOTAS></NFSE>"),
            txmlRPS);
  EXPECT_EQ(noLote.IdentificacaoRps.Numero, "15");
  TNFSe naResposta;
  EXPECT_EQ(Ler(naResposta, "<NFSE>" + NotaNfse() + "</NFSE>"), txmlNFSe);
  EXPECT_EQ(naResposta.Numero, "2024000123");
  // The provider's document alone makes an NFS-e.
  TNFSe soPrestador;
  EXPECT_EQ(Ler(soPrestador, "<NOTA><PRESTCPFCNPJ>11222333000181</PRESTCPFCNPJ></NOTA>"), txmlNFSe);
}

TEST_F(XmlAssessor, ReadingErrors) {
  // Uses the reader directly instead of Ler, whose expectation on LerXml's result has no place
  // where the call is meant to throw. The invoice is local and thrown away, as only the exception
  // matters.
  auto ler = [&](const std::string& xml) {
    TNFSe n;
    auto r = TNFSeRClass::Criar<TNFSeR_AssessorPublico>(p);
    r->NFSe = &n;
    r->Arquivo = xml;
    r->LerXml();
  };
  try {
    ler("");
    // Reached only if nothing was thrown. ADD_FAILURE records the failure without throwing, so the
    // handler below does not swallow it.
    ADD_FAILURE() << "an empty text was read";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Arquivo xml não carregado.");
  }
  // The NOTA is never closed. Any standard exception is accepted, as the parser decides which one
  // it raises.
  EXPECT_THROW(ler("<NOTA><COD>1</COD>"), std::exception);
  // A date with digits that is no date is no silent zero.
  EXPECT_THROW(ler(NotaNfse("<DATACANCEL>2024-03-06</DATACANCEL>")), EConvertError);
  EXPECT_THROW(ler("<NOTA><COD>1</COD><DATA>31/02/2024x</DATA></NOTA>"), EConvertError);
  // The RPS's issue date that does not read is 0.
  TNFSe n;
  // The valid 10:00:00 must not survive on its own: without a readable date the result is 0, not
  // the fraction of a day. This is more lenient than the returned note, where an unreadable DATA
  // throws.
  Ler(n, "<NOTA><LOTE>1</LOTE><DATAEMISSAO>ontem</DATAEMISSAO><HORAEMISSAO>10:00:00</HORAEMISSAO></NOTA>");
  EXPECT_EQ(n.DataEmissao, 0);
}

TEST_F(XmlAssessor, RpsWrittenReadAndWrittenAgain) {
  // Each variant changes the filled invoice before it is written. They cover the plain invoice;
  // one elsewhere with a due date and no time; one with withholdings, a two-line description and
  // no items; and one with eleven items, a CNPJ and no complement.
  std::vector<std::function<void(TNFSe&)>> variantes = {
      [](TNFSe&) {},
      [](TNFSe& n) {
        n.Servico.MunicipioIncidencia = 3550308;
        n.Servico.LocalPrestacao = lpForaMunicipio;
        n.Vencimento = EncodeDate(2024, 4, 5);
        // Midnight writes an empty HORAEMISSAO, which has to read back as the date alone for the
        // second document to be equal.
        n.DataEmissao = EncodeDate(2024, 3, 5);
      },
      [](TNFSe& n) {
        auto& v = n.Servico.Valores;
        v.IssRetido = stRetencao;
        v.ValorIssRetido = 2.82;
        v.ValorPis = 0.01;
        v.ValorInss = 1;
        v.ValorIr = 2;
        v.ValorCsll = 3.33;
        // The break is CR LF, the same text the fixture sets as the provider's QuebradeLinha, and
        // it has to survive both directions.
        n.Servico.Discriminacao = "Linha 1\r\nLinha 2";
        n.Servico.ItemServico.Clear();
      },
      [](TNFSe& n) {
        // These come on top of the two items already filled in, so thirteen are written and all
        // have to come back although the limit is 10.
        for (int i = 0; i < 11; ++i) teste::NovoItemAssessor(n, "Item", 1.5, 10 + i, 0.5);
        n.Tomador.IdentificacaoTomador.CpfCnpj = "11222333000181";
        n.Tomador.Endereco.Complemento.clear();
      },
  };
  for (size_t i = 0; i < variantes.size(); ++i) {
    SCOPED_TRACE(i);
    TNFSe n;
    teste::PreencherRpsAssessor(n);
    variantes[i](n);
    const std::string primeiro = Gerar(n);
    TNFSe lida;
    EXPECT_EQ(Ler(lida, primeiro), txmlRPS);
    // The documents are compared, not the invoices: a field the layout does not carry may be lost,
    // but everything written has to be read. lida starts empty, so each value in the second
    // document comes from the first one or from the defaults.
    EXPECT_EQ(Gerar(lida), primeiro);
  }
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
