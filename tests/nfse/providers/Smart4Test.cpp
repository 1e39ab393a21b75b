// The Smart4 family: the NOTA writer (golden document, the place of service, the taker's
// nature, the items' limit), the reader (NFS-e cases, the writer's own document read back
// and written again the same), and the provider over the recording transport (golden
// ExecuteRequest bodies of every operation in both environments, the password digest
// against md5sum, masking in saved files, escaping, the request checks and the canned
// answers).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "../core/VexaNFSeXProviderTestSupport.hpp"
#include "FamiliasTesteSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "Smart4.GravarXml.hpp"
#include "Smart4.LerXml.hpp"
#include "Smart4.Provider.hpp"
#include "TestSupport.hpp"
#include "VexaDFe.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Shared by both sides of the provider tests: Opcoes() gives it to the catalogue for both
// environments, and Resposta() declares it on the answer element.
constexpr const char* kNameSpace = "urn:smart4.teste";

// ---------------------------------------------------------------------------------------
// Writer and reader on a provider of the core tests with the family's break text.

class XmlSmart4 : public ::testing::Test {
protected:
  // Declared before p, whose initialiser passes its address to the provider; swapping the two
  // would hand over an object not yet constructed.
  TVexaDFe dfe;
  std::shared_ptr<TProvedorTeste> p = Provedor();

  static std::shared_ptr<TProvedorTeste> Provedor(TVexaDFe* d) {
    auto r = TVexaNFSeXProvider::Criar<TProvedorTeste>(d);
    // The same break text that the real Smart4 provider configures, as FactoryAndConfiguration
    // checks. The line-break tests of the writer and the reader expect CR LF because of it.
    r->GetConfigGeral().QuebradeLinha = "\r\n";
    return r;
  }
  std::shared_ptr<TProvedorTeste> Provedor() { return Provedor(&dfe); }

  // AQuebra: the component's line-break mark given to the writer (its own default when
  // null).
  std::string Gerar(TNFSe& n, std::vector<std::string>* Alertas = nullptr, const char* AQuebra = nullptr) {
    auto w = TNFSeWClass::Criar<TNFSeW_Smart4>(p);
    w->NFSe = &n;
    // Null and "" are different requests: null keeps the writer's own mark, while "" is handed
    // over and leaves no mark to replace, so a "|" in the text stays as it is.
    if (AQuebra) w->MarcaQuebraDeLinha = AQuebra;
    EXPECT_TRUE(w->GerarXml());
    // Assigned, not appended, so one vector can serve several calls and holds the alerts of the
    // latest document alone.
    if (Alertas) *Alertas = w->ListaDeAlertas;
    return w->Document().GetXml();
  }
  // n is not cleared before the read. ReadsAnNfse relies on this to put values into the invoice
  // first and see which of them survive; tests that want a clean result pass a new TNFSe.
  TtpXML Ler(TNFSe& n, const std::string& xml) {
    auto r = TNFSeRClass::Criar<TNFSeR_Smart4>(p);
    r->NFSe = &n;
    r->Arquivo = xml;
    EXPECT_TRUE(r->LerXml());
    return r->tpXML;
  }
};

// An RPS with every element filled, rendered where the tax is due.
void Preencher(TNFSe& n) {
  n.NumeroLote = "77";
  n.IdentificacaoRps.Numero = "15";
  n.DataEmissao = EncodeDateTime(2024, 3, 5, 14, 7, 9);
  n.Situacao = 1;
  auto& s = n.Servico;
  s.CodigoMunicipio = "3550308";
  // The same municipality as CodigoMunicipio, here as a number, which makes the writer state LOCAL
  // as "D". Tests that want "F" change this field, for instance to 3502804.
  s.MunicipioIncidencia = 3550308;
  s.UFPrestacao = "SP";
  s.CodigoCnae = "9602501";
  s.Discriminacao = "Corte;Escova";
  auto& v = s.Valores;
  v.IssRetido = stRetencao;
  v.Aliquota = 2;
  v.ValorDeducoes = 10;
  v.valorOutrasRetencoes = 3.2;
  v.ValorIssRetido = 4.1;
  v.ValorPis = 1.1;
  v.ValorCofins = 1.2;
  v.ValorInss = 1.3;
  v.ValorIr = 1.4;
  v.ValorCsll = 1.5;
  auto& t = n.Tomador;
  // Eleven digits, so the taker's NATUREZA comes out as "F".
  t.IdentificacaoTomador.CpfCnpj = "52998224725";
  t.RazaoSocial = "Maria & Filhos";
  t.NomeFantasia = "Salao";
  t.Endereco.CodigoMunicipio = "3550308";
  t.Endereco.Bairro = "Centro";
  t.Endereco.CEP = "01001000";
  t.Endereco.TipoLogradouro = "Rua";
  t.Endereco.Endereco = "Direita";
  t.Endereco.Complemento = "Sala 2";
  t.Endereco.Numero = "100";
  // The items get different figures so that they can be told apart: the first is 1 x 10.5 = 10.5,
  // the second 2 x 21 = 42.
  for (int i = 1; i <= 2; ++i) {
    auto& it = *n.Servico.ItemServico.New();
    it.Descricao = "Servico " + std::to_string(i);
    it.Quantidade = i;
    it.ValorUnitario = 10.5 * i;
    it.ValorTotal = it.Quantidade * it.ValorUnitario;
  }
}

// Puts each opening tag that follows another tag on a line of its own, so a golden file differs by
// element. The second replacement pulls closing tags back up, which keeps an empty element on one
// line: <A><B>x</B><C></C></A> becomes <A>, <B>x</B> and <C></C></A> on three lines.
std::string Linhas(const std::string& Xml) {
  const std::string t = StringReplace(RemoverDeclaracaoXML(Trim(Xml)), "><", ">\n<", rfReplaceAll);
  return StringReplace(t, ">\n</", "></", rfReplaceAll);
}

// The names of the children of the element at APath.
std::vector<std::string> NomesFilhos(const std::string& Xml, const std::string& ATag = "") {
  TVexaXmlDocument d;
  d.LoadFromXml(Xml);
  const TVexaXmlNode* no = d.Root();
  // Without a tag the root itself is listed; with one, the element found through the root's list
  // of children.
  if (!ATag.empty()) no = no->Childrens().FindAnyNs(ATag);
  std::vector<std::string> r;
  // A tag that is not found gives an empty list, not a failure, so a check that a child is absent
  // should stand beside one that shows the parent was written.
  if (!no) return r;
  // Text nodes are skipped and names are taken without their prefix, so the result can be compared
  // with plain element names in document order.
  for (const TVexaXmlNode* f : no->Childrens())
    if (f->NodeType() == ntElement) r.push_back(f->LocalName());
  return r;
}

bool Tem(const std::vector<std::string>& ANomes, const std::string& ANome) {
  return std::find(ANomes.begin(), ANomes.end(), ANome) != ANomes.end();
}

// A returned NFS-e.
std::string NotaNfse(const std::string& Resto = "") {
  // Resto is placed last inside NOTA, which lets a case add elements without repeating the rest.
  // Several tests depend on these values: COD is the number that Cancelar() sends, LOTE and
  // SEQUENCIA match the defaults 77 and 15 of the helpers, and 100.00 less the RETENCAO of 2.00
  // gives the net value of 98.
  return "<NOTA><COD>2024000123</COD><LOTE>77</LOTE><SEQUENCIA>15</SEQUENCIA><RPS>AB12</RPS><SITCOD>1</SITCOD>"
         "<MESCOMP>3</MESCOMP><ANOCOMP>2024</ANOCOMP><DATA>05/03/2024</DATA><HORA>10:30:00</HORA>"
         "<PRESTCPFCNPJ>11222333000181</PRESTCPFCNPJ><PRESTCODMOBILIARIO>4455</PRESTCODMOBILIARIO>"
         "<VALORTOTALSERVICOS>100.00</VALORTOTALSERVICOS><RETENCAO>2.00</RETENCAO>" +
         Resto + "</NOTA>";
}

}  // namespace

TEST_F(XmlSmart4, GoldenNota) {
  TNFSe n;
  Preencher(n);
  std::vector<std::string> alertas;
  ConferirGolden("smart4_nota.xml", Linhas(Gerar(n, &alertas)));
  // front() is evaluated only when the check fails, and then the list has at least one entry;
  // gtest does not run the streamed part on success.
  EXPECT_TRUE(alertas.empty()) << alertas.front();
}

// Where the service was rendered: "D" alone when the codes match, else "F" with the
// state and the municipality (whose one-character limits give alerts).
TEST_F(XmlSmart4, PlaceOfService) {
  // codigo and incidencia are what the invoice says, local is the LOCAL expected, and fora tells
  // whether the two elements for another municipality must be present.
  struct Caso {
    std::string codigo;
    int incidencia;
    std::string local;
    bool fora;
  };
  // The third case shows that an empty service code does not count as a match: an incidence alone
  // is enough for "F". WriterAndReaderAreInverses needs this, because the reader leaves the code
  // empty.
  for (const Caso& k : std::vector<Caso>{{"3550308", 3550308, "D", false},
                                         {"3550308", 3502804, "F", true},
                                         {"", 3502804, "F", true},
                                         // Neither named: nothing outside to state.
                                         {"", 0, "D", false}}) {
    SCOPED_TRACE(k.codigo + " " + std::to_string(k.incidencia));
    TNFSe n;
    Preencher(n);
    n.Servico.CodigoMunicipio = k.codigo;
    n.Servico.MunicipioIncidencia = k.incidencia;
    std::vector<std::string> alertas;
    const std::string xml = Gerar(n, &alertas);
    EXPECT_EQ(TextoEm(xml, {"LOCAL"}), k.local);
    // Presence is checked by name as well as by text, so that under "D" the elements must be
    // missing and not merely empty.
    const auto nomes = NomesFilhos(xml);
    EXPECT_EQ(Tem(nomes, "UFFORA"), k.fora);
    EXPECT_EQ(Tem(nomes, "MUNICIPIOFORA"), k.fora);
    if (k.fora) {
      EXPECT_EQ(TextoEm(xml, {"UFFORA"}), "SP");
      EXPECT_EQ(TextoEm(xml, {"MUNICIPIOFORA"}), std::to_string(k.incidencia));
      // One alert for each of the two elements. The limit does not shorten what is written: "SP"
      // and the seven digits of the municipality are in the document whole.
      EXPECT_EQ(alertas.size(), 2u);
    } else {
      EXPECT_TRUE(alertas.empty());
    }
  }
}

TEST_F(XmlSmart4, NatureOfTheTaker) {
  // Eleven digits give "F", also with spaces around them, so the length is judged after trimming.
  // Fourteen digits, ten digits and an empty document all give "J".
  const std::pair<const char*, const char*> casos[] = {
      {"52998224725", "F"}, {" 52998224725 ", "F"}, {"11222333000181", "J"}, {"", "J"}, {"1234567890", "J"}};
  for (const auto& [documento, natureza] : casos) {
    SCOPED_TRACE(documento);
    TNFSe n;
    Preencher(n);
    n.Tomador.IdentificacaoTomador.CpfCnpj = documento;
    const std::string xml = Gerar(n);
    EXPECT_EQ(TextoEm(xml, {"TOMADOR", "NATUREZA"}), natureza);
  }
}

TEST_F(XmlSmart4, OptionalElementsAndElevenItems) {
  TNFSe n;
  Preencher(n);
  // Three texts are emptied, with two different results: OBSERVACAO and NOMEFANTASIA are left out
  // of the document, while COMPLEMENTO is written empty and raises an alert. The loop below then
  // copies the first item until there are eleven, one above the maximum of ten.
  n.Servico.Discriminacao.clear();
  n.Tomador.NomeFantasia.clear();
  n.Tomador.Endereco.Complemento.clear();
  while (n.Servico.ItemServico.Count() < 11) *n.Servico.ItemServico.New() = *n.Servico.ItemServico[0];
  std::vector<std::string> alertas;
  const std::string xml = Gerar(n, &alertas);
  EXPECT_FALSE(Tem(NomesFilhos(xml), "OBSERVACAO"));
  EXPECT_FALSE(Tem(NomesFilhos(xml, "TOMADOR"), "NOMEFANTASIA"));
  // Other empty elements are written.
  EXPECT_TRUE(Tem(NomesFilhos(xml, "TOMADOR"), "COMPLEMENTO"));
  // Exceeding the maximum does not drop anything: all eleven items are in the document, and the
  // excess is reported through the alerts.
  EXPECT_EQ(NomesFilhos(xml, "SERVICOS"), std::vector<std::string>(11, "SERVICO"));
  // An ASSERT, since alertas[1] is read next. The order is that of the writing: the taker's
  // COMPLEMENTO comes before the items.
  ASSERT_EQ(alertas.size(), 2u) << Linhas(xml);  // the empty COMPLEMENTO, and the items
  EXPECT_NE(alertas[1].find("Número de ocorrências maior que o máximo permitido - Máximo 10"), std::string::npos)
      << alertas[1];
  // Indexes start at 0, so this removes the eleventh item and leaves ten, which is allowed. The
  // document written next keeps just the alert for the empty COMPLEMENTO.
  n.Servico.ItemServico.Delete(10);
  Gerar(n, &alertas);
  EXPECT_EQ(alertas.size(), 1u);
}

// The observation's line breaks, and the component's line-break marks in it, are written
// as the family's CR LF; the items' descriptions keep their breaks as CR LF too.
TEST_F(XmlSmart4, LineBreaksAreTheFamilys) {
  // marca is the component's mark for the writer, texto goes into both the observation and the
  // first item, and escrito is what a parser must read back from the observation.
  struct Caso {
    const char* marca;
    std::string texto;
    std::string escrito;
  };
  // In turn: the mark becomes a break; CR LF is not doubled while a lone LF is completed; ";" is
  // ordinary text when the mark is "|"; and with no mark "|" stays, while a lone CR still becomes
  // CR LF.
  const std::vector<Caso> casos = {
      {"|", "Corte|Escova", "Corte\r\nEscova"},
      {"|", "Corte\r\nEscova\nFim", "Corte\r\nEscova\r\nFim"},
      {"|", "Corte;Escova", "Corte;Escova"},
      {"", "Corte|Escova\rFim", "Corte|Escova\r\nFim"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.texto);
    TNFSe n;
    Preencher(n);
    n.Servico.Discriminacao = k.texto;
    // The same text in an item shows the difference between the two places: in the first case the
    // observation gets a break for "|", and the item's description keeps the "|".
    n.Servico.ItemServico[0]->Descricao = k.texto;
    const std::string xml = Gerar(n, nullptr, k.marca);
    EXPECT_EQ(TextoEm(xml, {"OBSERVACAO"}), k.escrito);
    // A bare CR would be lost to the parser: it travels as a character reference.
    EXPECT_EQ(xml.find("&#13;") != std::string::npos, k.escrito.find('\r') != std::string::npos) << xml;
    // The marks are the observation's only.
    EXPECT_EQ(TextoEm(xml, {"SERVICOS", "SERVICO", "SERVDESCRICAO"}), ChangeLineBreak(k.texto, "\r\n"));
  }
}

TEST_F(XmlSmart4, ReadsAnNfse) {
  // resto is added to the sample NOTA, antes prepares the invoice before the read (null for
  // nothing), and conferir checks it afterwards. A null conferir is no omission: it selects the
  // special case with month 0 in the loop.
  struct Caso {
    const char* nome;
    std::string resto;
    std::function<void(TNFSe&)> antes;
    std::function<void(const TNFSe&)> conferir;
  };
  // The RETIDO cases turn on letter case: "S" sets the withholding, while "s" leaves whatever the
  // invoice held, which is why it is tried from both starting values. The case of the other taxes
  // starts from 9 and expects 1.00 + 2.50 = 3.5, so the sum replaces the old value.
  const std::vector<Caso> casos = {
      {"competence", "", nullptr,
       [](const TNFSe& n) {
         // MESCOMP and ANOCOMP carry no day, so the competence becomes the first of the month: 3
         // and 2024 give 1 March 2024, not the issue date of 5 March.
         EXPECT_EQ(n.Competencia, EncodeDate(2024, 3, 1));
         EXPECT_EQ(n.Numero, "2024000123");
         EXPECT_EQ(n.InfID.ID, "2024000123");
         // The element names mislead here: RPS holds the verification code, and the number of the
         // RPS comes from SEQUENCIA.
         EXPECT_EQ(n.CodigoVerificacao, "AB12");
         EXPECT_EQ(n.IdentificacaoRps.Numero, "15");
         EXPECT_EQ(n.DataEmissao, EncodeDateTime(2024, 3, 5, 10, 30, 0));
         EXPECT_EQ(n.Prestador.IdentificacaoPrestador.InscricaoMunicipal, "4455");
         EXPECT_FALSE(n.NfseCancelamento.Sucesso);
         EXPECT_NE(n.SituacaoNfse, snCancelado);
         // The document has no net value of its own in this sample: the 98 follows from the 100.00
         // of services less the 2.00 of RETENCAO.
         EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorLiquidoNfse, 98.0);
       }},
      {"only a reason marks it cancelled", "<MOTIVOCANCEL>Erro</MOTIVOCANCEL>", nullptr,
       [](const TNFSe& n) {
         // No date is present in this case; the reason alone marks the invoice as cancelled, both
         // in NfseCancelamento and in SituacaoNfse.
         EXPECT_TRUE(n.NfseCancelamento.Sucesso);
         EXPECT_EQ(n.SituacaoNfse, snCancelado);
       }},
      {"a cancellation date", "<DATACANCEL>06/03/2024</DATACANCEL><HORACANCEL>08:00:00</HORACANCEL>", nullptr,
       [](const TNFSe& n) {
         EXPECT_EQ(n.NfseCancelamento.DataHora, EncodeDateTime(2024, 3, 6, 8, 0, 0));
         EXPECT_EQ(n.SituacaoNfse, snCancelado);
       }},
      {"RETIDO s leaves the withholding", "<RETIDO>s</RETIDO>",
       [](TNFSe& n) { n.Servico.Valores.IssRetido = stRetencao; },
       [](const TNFSe& n) { EXPECT_EQ(n.Servico.Valores.IssRetido, stRetencao); }},
      {"RETIDO s leaves the normal one", "<RETIDO>s</RETIDO>", [](TNFSe& n) { n.Servico.Valores.IssRetido = stNormal; },
       [](const TNFSe& n) { EXPECT_EQ(n.Servico.Valores.IssRetido, stNormal); }},
      {"RETIDO S", "<RETIDO>S</RETIDO>", nullptr,
       [](const TNFSe& n) { EXPECT_EQ(n.Servico.Valores.IssRetido, stRetencao); }},
      {"items",
       "<SERVICOS><SERVICO><CODIGO>0601</CODIGO><DESCRICAO>Corte\r\nEscova</DESCRICAO><QUANTIDADE>2</QUANTIDADE>"
       "<VALOR>10.50</VALOR><DESCONTO>1.00</DESCONTO></SERVICO><SERVICO><QUANTIDADE>3</QUANTIDADE><VALOR>1.10"
       "</VALOR></SERVICO></SERVICOS>",
       [](TNFSe& n) { n.Servico.ItemServico.New()->Descricao = "antigo"; },
       [](const TNFSe& n) {
         // The invoice already held the item "antigo". Two items, not three, show that the reader
         // empties the list before it fills it. The ASSERT protects the indexing below.
         ASSERT_EQ(n.Servico.ItemServico.Count(), 2);
         const auto& a = *n.Servico.ItemServico[0];
         EXPECT_EQ(a.CodServ, "0601");
         EXPECT_EQ(a.Descricao, "Corte\r\nEscova");
         // 2 x 10.50 = 21.00: the discount of 1.00 is kept in its own field and not taken off the
         // total.
         EXPECT_DOUBLE_EQ(a.ValorTotal, 21.0);
         EXPECT_DOUBLE_EQ(a.DescontoIncondicionado, 1.0);
         EXPECT_EQ(a.Tributavel, snSim);
         // The total is calculated as 3 x 1.10, which binary floating point does not hold exactly,
         // hence the tolerance.
         EXPECT_NEAR(n.Servico.ItemServico[1]->ValorTotal, 3.3, 1e-9);
       }},
      // The service breaks its lines with CR LF, sent as is or as character references.
      {"line breaks of the observation", "<OBSSERVICO>Linha 1&#13;&#10;Linha 2\r\nLinha 3;4</OBSSERVICO>", nullptr,
       [](const TNFSe& n) { EXPECT_EQ(n.OutrasInformacoes, "Linha 1\r\nLinha 2\r\nLinha 3;4"); }},
      {"other taxes summed once", "<ICMS>1.00</ICMS><IPI>2.50</IPI>",
       [](TNFSe& n) { n.Servico.Valores.OutrasRetencoes = 9; },
       [](const TNFSe& n) { EXPECT_DOUBLE_EQ(n.Servico.Valores.OutrasRetencoes, 3.5); }},
      {"no competence with month 0", "", nullptr, nullptr},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    TNFSe n;
    // Applied before the read, because Ler() keeps what is already in the invoice.
    if (k.antes) k.antes(n);
    std::string xml = NotaNfse(k.resto);
    if (!k.conferir) {
      // The competence needs a valid month. With 0 the read still succeeds as an NFS-e, and the
      // field stays at 0, the empty date of a new invoice.
      xml = StringReplace(xml, "<MESCOMP>3</MESCOMP>", "<MESCOMP>0</MESCOMP>", rfReplaceAll);
      EXPECT_EQ(Ler(n, xml), txmlNFSe);
      EXPECT_EQ(n.Competencia, 0);
      continue;
    }
    // Alone, and inside the answer's NFSE.
    EXPECT_EQ(Ler(n, xml), txmlNFSe);
    k.conferir(n);
    // A second, untouched invoice prepared in the same way; reading into n again could pass on
    // values left from the first read.
    TNFSe m;
    if (k.antes) k.antes(m);
    EXPECT_EQ(Ler(m, "<NFSE>" + xml + "</NFSE>"), txmlNFSe);
    k.conferir(m);
  }
}

// The writer's own NOTA is an RPS to the reader: written, read and written again the
// same, for the place of service in and out of the municipality.
TEST_F(XmlSmart4, WriterAndReaderAreInverses) {
  for (bool fora : {false, true}) {
    SCOPED_TRACE(fora ? "F" : "D");
    TNFSe n;
    Preencher(n);
    // Replaces the text with ";" from Preencher() by one with a real break, so that the round trip
    // covers the CR LF as well.
    n.Servico.Discriminacao = "Corte\r\nEscova";
    // The service code stays at 3550308, so the two now differ and the writer states "F".
    if (fora) n.Servico.MunicipioIncidencia = 3502804;
    const std::string xml = Gerar(n);
    TNFSe lida;
    EXPECT_EQ(Ler(lida, xml), txmlRPS);
    EXPECT_EQ(lida.Servico.Discriminacao, "Corte\r\nEscova");
    EXPECT_EQ(lida.DataEmissao, n.DataEmissao);
    // "F" names the municipality of incidence; "D" names none, and none is made up.
    EXPECT_EQ(lida.Servico.MunicipioIncidencia, fora ? 3502804 : 0);
    // NOTA does not give the code back, yet the second document is the same. For "F" the reader
    // has an empty code and incidence 3502804, for "D" an empty code and 0; PlaceOfService shows
    // that the writer turns these into "F" and "D" again.
    EXPECT_EQ(lida.Servico.CodigoMunicipio, "");
    EXPECT_EQ(Gerar(lida), xml);
    // Inside the lot's NOTAS as well.
    TNFSe noLote;
    // An XML declaration may stand only at the start of a document, so it has to come off before
    // the text is wrapped.
    EXPECT_EQ(Ler(noLote, "<NOTAS>" + RemoverDeclaracaoXML(xml) + "</NOTAS>"), txmlRPS);
    EXPECT_EQ(Gerar(noLote), xml);
  }
}

// The service's own RPS: flat, with its other names.
TEST_F(XmlSmart4, ReadsTheServicesOwnRps) {
  TNFSe n;
  // The root RPSS alone makes this an RPS to the reader. The elements of the taker lie directly
  // under it, with no TOMADOR around them, and dates are day first.
  EXPECT_EQ(Ler(n, "<RPSS><SEQUENCIA>42</SEQUENCIA><LOTE>9</LOTE><DATAEMISSAO>05/03/2024</DATAEMISSAO>"
                   "<HORAEMISSAO>08:15:00</HORAEMISSAO><CPFCNPJ>52998224725</CPFCNPJ><RGIE>1234</RGIE>"
                   "<NOMERAZAO>Maria</NOMERAZAO><EMAIL>m@exemplo.com</EMAIL><DATAVENCIMENTO>10/04/2024"
                   "</DATAVENCIMENTO><OBSERVACAO>a\r\nb</OBSERVACAO><SERVICOS><SERVICO><DESCRICAO>Corte</DESCRICAO>"
                   "<VALORUNIT>10.50</VALORUNIT><QUANTIDADE>1.5000</QUANTIDADE><DESCONTO>0.75</DESCONTO></SERVICO>"
                   "</SERVICOS></RPSS>"),
            txmlRPS);
  EXPECT_EQ(n.IdentificacaoRps.Numero, "42");
  EXPECT_EQ(n.NumeroLote, "9");
  EXPECT_EQ(n.DataEmissao, EncodeDateTime(2024, 3, 5, 8, 15, 0));
  EXPECT_EQ(n.Tomador.IdentificacaoTomador.CpfCnpj, "52998224725");
  // RGIE goes to the state registration.
  EXPECT_EQ(n.Tomador.IdentificacaoTomador.InscricaoEstadual, "1234");
  EXPECT_EQ(n.Tomador.RazaoSocial, "Maria");
  EXPECT_EQ(n.Tomador.Contato.Email, "m@exemplo.com");
  // Day first: 10/04/2024 is 10 April, not 4 October.
  EXPECT_EQ(n.Vencimento, EncodeDate(2024, 4, 10));
  EXPECT_EQ(n.Servico.Discriminacao, "a\r\nb");
  ASSERT_EQ(n.Servico.ItemServico.Count(), 1);
  const auto& it = *n.Servico.ItemServico[0];
  EXPECT_EQ(it.Descricao, "Corte");
  EXPECT_DOUBLE_EQ(it.Quantidade, 1.5);
  // 1.5 x 10.50 = 15.75. As with a returned NFS-e, the discount of 0.75 is stored beside the total
  // and not subtracted.
  EXPECT_DOUBLE_EQ(it.ValorTotal, 15.75);
  EXPECT_DOUBLE_EQ(it.DescontoIncondicionado, 0.75);
}

TEST_F(XmlSmart4, ReadingErrors) {
  // A table with a single row, the empty text; another error is added as a further pair of
  // document and exact message.
  for (const auto& [xml, mensagem] : {std::pair{std::string(), "Arquivo xml não carregado."}}) {
    TNFSe n;
    auto r = TNFSeRClass::Criar<TNFSeR_Smart4>(p);
    r->NFSe = &n;
    r->Arquivo = xml;
    try {
      r->LerXml();
      // Reached only if LerXml() returns, which would otherwise let the case pass unnoticed. The
      // reader is called directly and not through Ler(), since here the exception is the expected
      // result.
      ADD_FAILURE() << "read: " << xml;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), mensagem);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Provider

namespace {

// The namespace pair holds production first and homologation second. Both are filled by default;
// NamespaceComesFromTheCatalogue empties the second one to provoke the error.
OpcoesCenario Opcoes(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "Smart4";
  o.Producao = Producao;
  o.NameSpace = {kNameSpace, kNameSpace};
  return o;
}

// Each scenario has its own component and its own recorded requests, so tests can count requests
// from zero. The default options are built anew for each call, so changes to one test's options do
// not reach another.
std::unique_ptr<Cenario> Novo(const OpcoesCenario& o = Opcoes()) { return std::make_unique<Cenario>(o); }

TVexaNFSeProviderSmart4& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderSmart4*>(s.c.Provider().get());
  // An exception rather than a null result, because the function returns a reference. The
  // reference must not be kept longer than the scenario it comes from.
  if (!p) throw std::logic_error("sem provedor Smart4");
  return *p;
}

// The service's answer: "Mensagem" (as the service sends it) in the response element.
std::string Resposta(const std::string& Mensagem) {
  // Mensagem is inserted as it stands. The caller decides its form: escaped with EscaparTextoXml()
  // for a document sent as text, or unescaped for real child elements. AnswersOfTheSend uses both.
  return std::string("<ExecuteResponse xmlns=\"") + kNameSpace + "\"><Mensagem>" + Mensagem +
         "</Mensagem></ExecuteResponse>";
}

std::string Inconsistencias(const std::vector<std::string>& Erros) {
  std::string r = "<NFSE>";
  // The spaces around each text are deliberate input: the tests expect the errors without them.
  // The text is escaped once here, so passing the whole result through EscaparTextoXml() escapes
  // it a second time, turning "&" into "&amp;amp;", as a document carried inside text needs.
  for (const std::string& e : Erros) r += "<INCONSISTENCIA><ERRO> " + EscaparTextoXml(e) + " </ERRO></INCONSISTENCIA>";
  return r + "</NFSE>";
}

// Reading the text undoes one level of escaping, so the result is the request document itself and
// can be parsed again by TextoEm().
std::string Webxml(const std::string& Envelope) { return TextoEm(Envelope, {"Body", "ExecuteRequest", "Webxml"}); }
std::string Senha(const std::string& Envelope) { return TextoEm(Envelope, {"Body", "ExecuteRequest", "Senha"}); }

// A lot of two RPS: the first rendered where the tax is due, with two lines of
// observation and one item; the second elsewhere, of another month.
void Emitir(Cenario& s) {
  // The send takes place inside this function, so the caller has to queue the answer with
  // Responder() first.
  TNFSe& a = s.NovaNota("10");
  a.DataEmissao = EncodeDateTime(2024, 3, 5, 9, 0, 0);
  // Incidence and service code are made equal, which gives LOCAL "D" for this RPS.
  a.Servico.MunicipioIncidencia = StrToInt(a.Servico.CodigoMunicipio);
  a.Servico.Discriminacao = "Corte de cabelo\r\nEscova";
  auto& item = *a.Servico.ItemServico.New();
  item.Descricao = "Corte";
  item.Quantidade = 2;
  item.ValorUnitario = 50;
  TNFSe& b = s.NovaNota("11");
  // A month and a year other than those of the first RPS, so CompetenceOfTheLot can tell which of
  // the two the request took.
  b.DataEmissao = EncodeDateTime(2025, 12, 20, 9, 0, 0);
  b.Servico.MunicipioIncidencia = 3550308;
  b.Servico.UFPrestacao = "SP";
  s.c.Emitir("77", meLoteSincrono, false);
}
// The defaults agree with the sample of NotaNfse(): RPS 15 in lot 77, number 2024000123. NumeroRps
// is a number, so 0 is how a test leaves it out.
void Cancelar(Cenario& s, int NumeroRps = 15, const std::string& Lote = "77") {
  TInfCancelamento inf;
  inf.NumeroNFSe = "2024000123";
  inf.NumeroRps = NumeroRps;
  inf.NumeroLote = Lote;
  inf.MotCancelamento = "Erro";
  s.c.CancelarNFSe(inf);
}
void ConsultarRps(Cenario& s, const std::string& Rps = "15", const std::string& Lote = "77") {
  s.c.ConsultarNFSePorRps(Rps, "", "1", "", "", Lote);
}

// One row for each operation: Executar performs it on a scenario, Resposta fetches that
// operation's response object afterwards, and Resposta200 is an answer that makes it succeed.
struct Operacao {
  const char* Nome;
  std::function<void(Cenario&)> Executar;
  std::function<TNFSeWebserviceResponse&(Cenario&)> Resposta;
  std::string Resposta200;
};
// Built once and shared by the tests. The order matters: several tests take Operacoes()[1] for the
// lot query and its answer, and the golden file lists the requests in this order. The lambdas
// state a reference as their return type because without it they would return a copy cut down or
// gone by the time it is read.
const std::vector<Operacao>& Operacoes() {
  static const std::vector<Operacao> ops = {
      {"lote", Emitir, [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().Emite(); },
       Resposta("2024000777")},
      {"consulta de lote", [](Cenario& s) { s.c.ConsultarLoteRps("PROT", "77"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); },
       Resposta(EscaparTextoXml("<NFSE>" + NotaNfse() + "</NFSE>"))},
      {"consulta por RPS", [](Cenario& s) { ConsultarRps(s); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); },
       Resposta(EscaparTextoXml("<NFSE>" + NotaNfse() + "</NFSE>"))},
      {"cancelamento", [](Cenario& s) { Cancelar(s); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); },
       Resposta("Nota cancelada")},
  };
  return ops;
}

// One line for each error, the code, a space and the description. NamespaceComesFromTheCatalogue
// compares the whole text, including the final line feed.
std::string Erros(const TNFSeWebserviceResponse& r) {
  std::string t;
  for (const Item& i : Itens(r.Erros())) t += i.Codigo + " " + i.Descricao + "\n";
  return t;
}

// md5sum of the Windows-1252 bytes of ATexto (converted by iconv).
std::string Md5sum(const std::string& ATexto, const testsupport::TempDir& ADir) {
  // An independent reference for the digest: the system's iconv and md5sum do the work, so both
  // must be installed where the tests run.
  const auto arquivo = ADir.path() / "senha.txt";
  {
    // Binary mode and no added line feed, since a single extra byte would change the digest. An
    // empty text leaves an empty file, which still has a valid MD5.
    FILE* f = std::fopen(arquivo.c_str(), "wb");
    std::fwrite(ATexto.data(), 1, ATexto.size(), f);
    std::fclose(f);
  }
  // The password goes through the file, and only the file's path enters the shell command, so
  // characters such as "&" or "<" need no quoting. The conversion matters for text outside ASCII:
  // "€" is three bytes in UTF-8 and one in Windows-1252.
  const std::string cmd = "iconv -f UTF-8 -t WINDOWS-1252 '" + arquivo.string() + "' | md5sum";
  FILE* p = popen(cmd.c_str(), "r");
  char buf[128] = {};
  // If the command cannot be started nothing is read and the result is empty, which then fails the
  // comparison in the test.
  const size_t n = p ? std::fread(buf, 1, sizeof buf - 1, p) : 0;
  if (p) pclose(p);
  // md5sum prints the 32 digits followed by a file name; the rest is cut off.
  return std::string(buf, n).substr(0, 32);
}

}  // namespace

TEST(Smart4, FactoryAndConfiguration) {
  // The class chosen does not depend on the version: unset, 1.00 and 2.04 all lead to the same
  // provider.
  for (const char* versao : {"", "1.00", "2.04"}) {
    OpcoesCenario o = Opcoes();
    o.Versao = versao;
    auto s = Novo(o);
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderSmart4*>(s->c.Provider().get()), nullptr) << versao;
  }
  auto s = Novo();
  TVexaNFSeProviderSmart4& p = Provedor(*s);
  const TConfigGeral& g = p.GetConfigGeral();
  EXPECT_EQ(g.Layout, loProprio);
  EXPECT_FALSE(g.UseCertificateHTTP);
  EXPECT_EQ(g.ModoEnvio, meLoteSincrono);
  EXPECT_EQ(g.QuebradeLinha, "\r\n");
  EXPECT_TRUE(g.Autenticacao().RequerLogin);
  EXPECT_FALSE(g.Autenticacao().RequerCertificado);
  // The whole list is compared, so an operation added to or removed from the provider has to be
  // changed here too, and in Operacoes() for its golden request.
  EXPECT_EQ(ServicosOferecidos(p),
            (std::vector<std::string>{"EnviarLoteSincrono", "ConsultarLote", "ConsultarRps", "CancelarNfse"}));
  EXPECT_TRUE(p.GetConfigMsgDados().UsarNumLoteConsLote);
  EXPECT_FALSE(p.GetConfigSchemas().Validar);
}

// Every operation in both environments: address, empty action, the envelope declaring
// the catalogue's namespace, the body with the operation's number; answers read clean.
TEST(Smart4, GoldenRequestsOfEveryOperationInBothEnvironments) {
  // Collects the requests of four operations in two environments, eight in all, for one golden
  // file. The loops fix their order: production first, then homologation.
  std::string tabela;
  for (bool producao : {true, false}) {
    for (const Operacao& op : Operacoes()) {
      const std::string titulo = std::string(op.Nome) + (producao ? " producao" : " homologacao");
      SCOPED_TRACE(titulo);
      // A new scenario for each operation, so that exactly one request is recorded and Ultima() is
      // the one of this operation.
      auto s = Novo(Opcoes(producao));
      s->Responder(op.Resposta200);
      op.Executar(*s);
      ASSERT_EQ(s->http->Requisicoes().size(), 1u);
      tabela += DescreverRequisicao(titulo, s->Ultima());
      const TNFSeWebserviceResponse& r = op.Resposta(*s);
      EXPECT_TRUE(r.Sucesso) << Erros(r);
      // What travels in Webxml, once unescaped, must be the very document that the response object
      // reports as sent.
      EXPECT_EQ(Webxml(s->Ultima().Body), r.ArquivoEnvio);
    }
  }
  ConferirGolden("smart4_requisicoes.txt", tabela);
}

// nfse:Senha: always 32 lower-case hexadecimal digits, md5sum of the password's
// Windows-1252 bytes, the empty password included.
TEST(Smart4, PasswordDigestIsMd5sumOfTheWindows1252Bytes) {
  testsupport::TempDir dir;
  // Besides the empty password, the list has accents and "€", where UTF-8 and Windows-1252 bytes
  // differ, and XML special characters, which show that the digest is taken before any escaping.
  for (const char* senha : {"", "senha", "Segredo#1", "ação € 2024!", "joão&<maria>"}) {
    SCOPED_TRACE(senha);
    OpcoesCenario o = Opcoes();
    o.WSSenha = senha;
    auto s = Novo(o);
    // The lot query serves here because it needs no invoice.
    s->Responder(Operacoes()[1].Resposta200);
    s->c.ConsultarLoteRps("PROT", "77");
    ASSERT_EQ(s->http->Requisicoes().size(), 1u);
    const std::string digest = Senha(s->Ultima().Body);
    // regex_match tests the whole text, so a digest that lost a leading zero or used capitals is
    // refused.
    EXPECT_TRUE(std::regex_match(digest, std::regex("[0-9a-f]{32}"))) << digest;
    EXPECT_EQ(digest, Md5sum(senha, dir));
  }
}

TEST(Smart4, SavedFilesAndLogsShowNeitherPasswordNorDigest) {
  testsupport::TempDir dir;
  OpcoesCenario o = Opcoes();
  o.WSSenha = "Segredo#1";
  auto s = Novo(o);
  // Worked out by md5sum and not taken from a request, so the search below does not depend on the
  // provider's own result.
  const std::string digest = Md5sum("Segredo#1", dir);
  // Both switches are needed for the two kinds of saved files, and they have to be on before the
  // first call. The log handler is set at the same stage, so it sees all three operations.
  s->c.Configuracoes().Geral().Salvar = true;
  s->c.Configuracoes().WebServices().Salvar = true;
  std::vector<std::string> log;
  s->c.OnGerarLog = [&](const std::string& l, bool&) { log.push_back(l); };
  s->Responder(Resposta("2024000777"));
  Emitir(*s);
  s->Responder(Operacoes()[1].Resposta200);
  s->c.ConsultarLoteRps("PROT", "77");
  s->Responder(Resposta("ok"));
  Cancelar(*s);
  const ArquivosSalvos salvos =
      ConferirArquivosSalvos(s->dir.path(), {"Segredo#1", digest}, "<nfse:Senha>********</nfse:Senha>");
  // Three operations, three files with a masked password element.
  EXPECT_EQ(salvos.Mascarados, 3);
  // Masking concerns the copies on disk and in the log; the request itself still carries the real
  // digest.
  EXPECT_EQ(Senha(s->Ultima().Body), digest);
  auto cliente = Provedor(*s).CriarServiceClient(tmRecepcionar);
  // Two separate replacements: the content of the password element, and the password wherever it
  // appears as plain text.
  EXPECT_EQ(cliente->MascararCredenciais("<nfse:Senha>" + digest + "</nfse:Senha> Segredo#1"),
            "<nfse:Senha>********</nfse:Senha> ********");
  // A log line of the client (a failed call shows its request) has both masked.
  cliente->FazerLog("<nfse:Senha>" + digest + "</nfse:Senha> Segredo#1");
  // Stops here if there is no line, since back() on an empty list is undefined.
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "<nfse:Senha>********</nfse:Senha> ********");
  for (const std::string& l : log) {
    EXPECT_EQ(l.find(digest), std::string::npos) << l;
    EXPECT_EQ(l.find("Segredo#1"), std::string::npos) << l;
  }
}

// The whole request is escaped ('&' first): an "&amp;" of the writer reaches the service
// as "&amp;" inside the document it parses; values and the user are escaped as text.
TEST(Smart4, EscapingOfTheRequestAndItsValues) {
  OpcoesCenario o = Opcoes();
  o.WSUser = "joao&<maria>";
  auto s = Novo(o);
  s->c.Configuracoes().Geral().Emitente().InscMun = "12&<34>";
  s->Responder(Resposta("2024000777"));
  s->NovaNota("10").Tomador.RazaoSocial = "Maria & <Filhos>";
  s->c.Emitir("7&<8>", meLoteSincrono, false);
  const TNFSeEmiteResponse& e = s->c.WebService().Emite();
  ASSERT_TRUE(e.Sucesso) << Erros(e);
  const std::string& envelope = s->Ultima().Body;
  EXPECT_EQ(TextoEm(envelope, {"Body", "ExecuteRequest", "Usuario"}), "joao&<maria>");
  const std::string pedido = Webxml(envelope);
  EXPECT_EQ(pedido, e.ArquivoEnvio);
  // One value followed through the layers: "&" in RazaoSocial is written as "&amp;" in the
  // document, and escaping the document for the envelope makes that "&amp;amp;". This check is on
  // the unescaped document, the next on the raw body.
  EXPECT_NE(pedido.find("Maria &amp; &lt;Filhos&gt;"), std::string::npos) << pedido;
  EXPECT_NE(CorpoSoap(envelope).find("Maria &amp;amp; &amp;lt;Filhos&amp;gt;"), std::string::npos);
  // Parsing the document a second time gives back the original name, which is what the service
  // ends up with.
  EXPECT_EQ(TextoEm(pedido, {"NOTAS", "NOTA", "TOMADOR", "NOMERAZAO"}), "Maria & <Filhos>");
  EXPECT_EQ(TextoEm(pedido, {"NOTAS", "NOTA", "LOTE"}), "7&<8>");
  EXPECT_EQ(TextoEm(pedido, {"IDENTIFICACAO", "INSCRICAO"}), "12&<34>");
  // The queries and the cancellation as well.
  for (const std::function<void(Cenario&)>& executar :
       {std::function<void(Cenario&)>([](Cenario& c) { c.c.ConsultarLoteRps("PROT", "7&<8>"); }),
        std::function<void(Cenario&)>([](Cenario& c) { ConsultarRps(c, "1&<5>", "7&<8>"); }),
        std::function<void(Cenario&)>([](Cenario& c) { Cancelar(c, 15, "7&<8>"); })}) {
    // The content of this answer is of no interest; the checks look at the request that was
    // recorded.
    s->Responder(Resposta("ok"));
    executar(*s);
    const std::string consulta = Webxml(s->Ultima().Body);
    EXPECT_EQ(TextoEm(consulta, {"IDENTIFICACAO", "INSCRICAO"}), "12&<34>") << consulta;
    EXPECT_EQ(TextoEm(consulta, {"IDENTIFICACAO", "LOTE"}), "7&<8>") << consulta;
    EXPECT_EQ(TextoEm(s->Ultima().Body, {"Body", "ExecuteRequest", "Usuario"}), "joao&<maria>");
  }
  // Requests are recorded in the order sent: 0 is the lot, 1 the lot query, 2 the query by RPS and
  // 3 the cancellation. Reordering the loop above changes this index.
  EXPECT_EQ(TextoEm(Webxml(s->http->Requisicoes()[2].Body), {"IDENTIFICACAO", "RPS"}), "1&<5>");
}

// The competence is the month of the first RPS, whatever the others' dates; a line
// break of the observation reaches the service whole.
TEST(Smart4, CompetenceOfTheLot) {
  auto s = Novo();
  s->Responder(Resposta("2024000777"));
  Emitir(*s);
  const std::string pedido = Webxml(s->Ultima().Body);
  EXPECT_EQ(TextoEm(pedido, {"NOTAS", "NOTA", "OBSERVACAO"}), "Corte de cabelo\r\nEscova");
  // From 5 March 2024, the first RPS; the second, of December 2025, would give "12" and "2025".
  // The month keeps its leading zero.
  EXPECT_EQ(TextoEm(pedido, {"IDENTIFICACAO", "MESCOMP"}), "03");
  EXPECT_EQ(TextoEm(pedido, {"IDENTIFICACAO", "ANOCOMP"}), "2024");
  // rfind() with position 0 can match only at the start, so this compares the beginning of the
  // request: the order of the identification's elements, and the first NOTA directly after it.
  EXPECT_EQ(pedido.rfind("<NFSE><IDENTIFICACAO><MESCOMP>03</MESCOMP><ANOCOMP>2024</ANOCOMP><INSCRICAO>12345"
                         "</INSCRICAO><VERSAO>1.00</VERSAO></IDENTIFICACAO><NOTAS><NOTA><RPS>10</RPS>",
                         0),
            0u)
      << pedido;
}

TEST(Smart4, RequestChecks) {
  struct Caso {
    const char* nome;
    std::function<void(Cenario&)> executar;
    std::function<TNFSeWebserviceResponse&(Cenario&)> resposta;
    std::vector<Item> erros;
  };
  // Each case lacks a single value and expects a single error. The first shows that a protocol
  // does not stand in for the lot number.
  const std::vector<Caso> casos = {
      {"consulta de lote sem numero", [](Cenario& s) { s.c.ConsultarLoteRps("PROT", ""); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); },
       {{"X111", "Número do Lote não informado."}}},
      {"consulta por RPS sem lote", [](Cenario& s) { ConsultarRps(s, "15", ""); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); },
       {{"X111", "Número do Lote não informado."}}},
      {"consulta por RPS sem RPS", [](Cenario& s) { ConsultarRps(s, "", "77"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); },
       {{"X102", "Número do RPS não informado."}}},
      {"cancelamento com RPS 0", [](Cenario& s) { Cancelar(s, 0); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); },
       {{"X102", "Número do RPS não informado."}}},
      {"cancelamento sem lote", [](Cenario& s) { Cancelar(s, 15, ""); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); },
       {{"X111", "Número do Lote não informado."}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    auto s = Novo();
    // An answer is ready although none should be used: a request that did go out would get a
    // normal reply and be noticed in the list of requests.
    s->Responder(Resposta("nada"));
    k.executar(*s);
    const TNFSeWebserviceResponse& r = k.resposta(*s);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    // The proof that the check comes before the sending, and not from the service's reply.
    EXPECT_TRUE(s->http->Requisicoes().empty());
  }
}

// A lot whose first DATAEMISSAO has no month or year digits is refused before anything
// is built, with an error rather than an exception out of the send.
TEST(Smart4, CompetenceThatDoesNotReadStopsTheSend) {
  // The first case succeeds although its second date cannot be read, because the competence looks
  // at the first NOTA alone. The others spoil the month, the year, the whole date and the element
  // itself, and all end in the same X131.
  const std::pair<const char*, std::vector<Item>> casos[] = {
      {"<NOTA><DATAEMISSAO>05/03/2024</DATAEMISSAO></NOTA><NOTA><DATAEMISSAO>xx</DATAEMISSAO></NOTA>", {}},
      {"<NOTA><DATAEMISSAO>05/ab/2024</DATAEMISSAO></NOTA>", {{"X131", "Data de Competencia não informada."}}},
      {"<NOTA><DATAEMISSAO>05/03/20x4</DATAEMISSAO></NOTA>", {{"X131", "Data de Competencia não informada."}}},
      {"<NOTA><DATAEMISSAO></DATAEMISSAO></NOTA>", {{"X131", "Data de Competencia não informada."}}},
      {"<NOTA></NOTA>", {{"X131", "Data de Competencia não informada."}}},
  };
  for (const auto& [lote, erros] : casos) {
    SCOPED_TRACE(lote);
    auto s = Novo();
    TNFSeEmiteResponse r;
    TNFSeParamsResponse params;
    params.Xml = lote;
    // The step is called directly with a ready-made list of NOTA, because a date held in an
    // invoice could not be written in these broken forms.
    Provedor(*s).GerarMsgDadosEmitir(r, params);
    EXPECT_EQ(Itens(r.Erros()), erros);
    // The request is filled exactly when there is no error, so a refused lot leaves nothing that
    // could be sent.
    EXPECT_EQ(r.ArquivoEnvio.empty(), !erros.empty());
    if (erros.empty()) {
      EXPECT_EQ(TextoEm(r.ArquivoEnvio, {"IDENTIFICACAO", "MESCOMP"}), "03");
    }
  }
}

TEST(Smart4, NamespaceComesFromTheCatalogue) {
  OpcoesCenario o = Opcoes(false);
  // The environment is homologation and its namespace is the empty one; the production namespace
  // is filled and must not be used in its place.
  o.NameSpace = {kNameSpace, ""};
  auto s = Novo(o);
  // No answer is queued, as the operation has to stop before the transport.
  s->c.ConsultarLoteRps("PROT", "77");
  EXPECT_EQ(Erros(s->c.WebService().ConsultaLoteRps()),
            "X999 Não informado o NameSpace do provedor Smart4 no catálogo de municípios (chave "
            "HomNameSpace), favor entrar em contato com a Prefeitura ou Provedor.\n");
  EXPECT_TRUE(s->http->Requisicoes().empty());
}

TEST(Smart4, AnswersOfTheSend) {
  struct Caso {
    const char* nome;
    std::string resposta;
    std::string protocolo;
    std::vector<Item> erros;
  };
  // An answer counts as a protocol only if it is plain text. Inconsistencies are found whether
  // they arrive as escaped text, as elements inside Mensagem or with no Mensagem around them, and
  // their code is empty because the service sends just a text.
  const std::vector<Caso> casos = {
      {"plain protocol, trimmed", Resposta("  2024000777 \n"), "2024000777", {}},
      {"two inconsistencies, escaped", Resposta(EscaparTextoXml(Inconsistencias({"RPS & duplicado", "Lote invalido"}))),
       "", {{"", "RPS & duplicado"}, {"", "Lote invalido"}}},
      {"two inconsistencies as elements", Resposta(Inconsistencias({"Primeiro", "Segundo"})), "",
       {{"", "Primeiro"}, {"", "Segundo"}}},
      {"no Mensagem text", Resposta(""), "", {{"X201", "WebService retornou um XML vazio."}}},
      {"no Mensagem at all", "<ExecuteResponse xmlns=\"urn:x\"/>", "", {{"X201", "WebService retornou um XML vazio."}}},
      {"inconsistencies without Mensagem", "<ExecuteResponse>" + Inconsistencias({"Sem mensagem"}) + "</ExecuteResponse>",
       "", {{"", "Sem mensagem"}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    auto s = Novo();
    s->Responder(k.resposta);
    Emitir(*s);
    const TNFSeEmiteResponse& e = s->c.WebService().Emite();
    EXPECT_EQ(Itens(e.Erros()), k.erros);
    EXPECT_EQ(e.Sucesso, k.erros.empty());
    // Empty in the failing cases, so an error text is not mistaken for a protocol.
    EXPECT_EQ(e.Protocolo, k.protocolo);
  }
}

TEST(Smart4, AnswersOfTheQueries) {
  struct Caso {
    const char* nome;
    std::string resposta;
    std::vector<Item> erros;
    int notas;  // invoices in the list afterwards
  };
  // An inconsistency in a query gives two errors, its own text and then X203 for the lack of
  // invoices. The order is part of the comparison.
  const std::vector<Caso> casos = {
      {"NFSE with only text", Resposta(EscaparTextoXml("<NFSE>Nenhuma nota encontrada</NFSE>")),
       {{"X203", "Não foi retornado nenhuma NFSe."}}, 0},
      {"two NOTA",
       Resposta(EscaparTextoXml("<NFSE>" + NotaNfse() +
                                StringReplace(NotaNfse(), "2024000123", "2024000124", rfReplaceAll) + "</NFSE>")),
       {}, 2},
      {"inconsistencies", Resposta(EscaparTextoXml(Inconsistencias({"Lote nao encontrado"}))),
       {{"", "Lote nao encontrado"}, {"X203", "Não foi retornado nenhuma NFSe."}}, 0},
      {"no Mensagem", "<ExecuteResponse xmlns=\"urn:x\"/>",
       {{"X215", "Erro ao Ler o Retorno: Resposta sem o elemento \"Mensagem\"."}}, 0},
      {"inconsistency without Mensagem", "<ExecuteResponse>" + Inconsistencias({"Lote inexistente"}) + "</ExecuteResponse>",
       {{"", "Lote inexistente"}, {"X203", "Não foi retornado nenhuma NFSe."}}, 0},
  };
  // Both queries have to treat the same answers alike, so each case runs through each of them.
  for (const bool porRps : {false, true}) {
    for (const Caso& k : casos) {
      SCOPED_TRACE(std::string(k.nome) + (porRps ? " por RPS" : " lote"));
      auto s = Novo();
      s->Responder(k.resposta);
      if (porRps)
        ConsultarRps(*s);
      else
        s->c.ConsultarLoteRps("PROT", "77");
      // The two branches are different response classes with no common type for the conditional
      // operator; the cast to the base class supplies it, and the result stays a reference to the
      // component's object.
      const TNFSeWebserviceResponse& r =
          porRps ? static_cast<const TNFSeWebserviceResponse&>(s->c.WebService().ConsultaNFSeporRps())
                 : s->c.WebService().ConsultaLoteRps();
      EXPECT_EQ(Itens(r.Erros()), k.erros);
      EXPECT_EQ(r.Sucesso, k.erros.empty());
      ASSERT_EQ(s->c.NotasFiscais().Count(), k.notas);
      // In this table a count other than 0 means two invoices. A case that expects a single one
      // would need a different check, as Items(1) is the second entry.
      if (k.notas) {
        EXPECT_EQ(s->c.NotasFiscais().Items(1)->NFSe().Numero, "2024000124");
      }
    }
  }
  // A returned NOTA goes into the invoice with its number.
  auto s = Novo();
  // The number equals the COD of the sample, and that is how the returned NOTA finds its invoice:
  // the count stays at 1 and the existing entry receives the verification code.
  s->NovaNota("15").Numero = "2024000123";
  s->Responder(Operacoes()[1].Resposta200);
  s->c.ConsultarLoteRps("PROT", "77");
  ASSERT_EQ(s->c.NotasFiscais().Count(), 1);
  EXPECT_EQ(s->c.NotasFiscais().Items(0)->NFSe().CodigoVerificacao, "AB12");
}

TEST(Smart4, AnswersOfTheCancellation) {
  struct Caso {
    const char* nome;
    std::string resposta;
    std::vector<Item> erros;
  };
  // Plain text in Mensagem confirms the cancellation. An inconsistency is reported alone, with no
  // general error added as in the queries; X209 appears when there is neither a Mensagem nor an
  // inconsistency.
  const std::vector<Caso> casos = {
      {"confirmed", Resposta("Nota cancelada"), {}},
      {"inconsistency", Resposta(EscaparTextoXml(Inconsistencias({"Nota ja cancelada"}))), {{"", "Nota ja cancelada"}}},
      {"no Mensagem", "<ExecuteResponse xmlns=\"urn:x\"/>", {{"X209", "Retorno do Cancelamento não encontrado."}}},
      {"inconsistency without Mensagem", "<ExecuteResponse>" + Inconsistencias({"Nota inexistente"}) + "</ExecuteResponse>",
       {{"", "Nota inexistente"}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    auto s = Novo();
    s->Responder(k.resposta);
    Cancelar(*s);
    const TNFSeCancelaNFSeResponse& r = s->c.WebService().CancelaNFSe();
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    // Success and an empty error list go together in each case, as for the send and the queries.
    EXPECT_EQ(r.Sucesso, k.erros.empty());
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
