// The DSF RPS writer: the golden "RPS" (valid against the DSF lot schema), the
// fixed-width text of "Assinatura" character by character and its digest against
// sha1sum, the series, CNAE, telephone, TOM and cancellation rules, the counts of
// deductions and items, and the digests of the real DSF lots recomputed from what the
// reader takes out of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ISSDSFTestSupport.hpp"
#include "TestSupport.hpp"
#include "TestXmllint.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using testsupport::ReadFile;
using testsupport::SharedDir;
using testsupport::SourceDir;

// Trim removes the newline a golden file may end with. The caller trims the written XML in the
// same way, so blank space at either end does not count in the comparison, while a difference
// inside the document does.
std::string Golden(const char* Nome) { return Trim(ReadFile(SourceDir() / "tests/nfse/providers/golden" / Nome)); }

bool Tem(const std::string& xml, const std::string& trecho) { return xml.find(trecho) != std::string::npos; }

// The search resumes one character after the last hit. Callers pass the tag with its closing
// bracket: "<Deducao>" then matches neither "<DeducaoPor>" nor "<Deducoes>", and "<Item>" does not
// match "<Itens>".
int Contar(const std::string& xml, const std::string& trecho) {
  int n = 0;
  for (size_t p = xml.find(trecho); p != std::string::npos; p = xml.find(trecho, p + 1)) ++n;
  return n;
}

// The fixed-width text of the typical invoice, field by field.
const std::string kTextoTipico = std::string("00000370835") + "NF   " + "000000000046" + "20240305" + "T " + "N" +
                                 "N" + "000000000020847" + "000000000002203" + "0620150100" + "11222333000181";

// The gtest side gives each test its own fixture object, and ISSDSFBase brings the helpers used
// below. Escrever returns the XML, the alerts and the text of the signature together. Gerar
// returns the XML alone and fills a list of alerts when given one. Ler fills an invoice from a
// received document.
class GravarISSDSF : public ::testing::Test, public teste::ISSDSFBase {};

// The amounts of an invoice as its document states them: one item of the services'
// value, one deduction by value of the deductions' (none for 0).
void Valores(TNFSe& n, double Servicos, double Deducoes) {
  auto& s = n.Servico;
  // What the invoice already carried goes first. Left in place, the old items and deductions would
  // stand beside the new ones and disagree with the two totals set below.
  s.ItemServico.Clear();
  s.Deducao.Clear();
  auto& i = *s.ItemServico.New();
  i.Descricao = "Servico";
  i.Quantidade = 1;
  // With a quantity of 1, the unit value, the item total and the service value have to be the same
  // number, so one chained assignment sets the three of them.
  i.ValorUnitario = i.ValorTotal = s.Valores.ValorServicos = Servicos;
  s.Valores.ValorDeducoes = Deducoes;
  // ValorDeducoes is already 0 here, and the list stays empty instead of holding a deduction worth
  // nothing.
  if (Deducoes == 0) return;
  auto& d = *s.Deducao.New();
  d.DeducaoPor = dpValor;
  d.ValorDeduzir = Deducoes;
}

// Takes the invoice of PreencherRpsDSF through the writer once and looks at the result from
// several sides: the whole document, chosen values, the text behind the signature, its digest and
// the order of the elements. The narrower checks show which rule broke when the golden comparison
// fails.
TEST_F(GravarISSDSF, GoldenRpsOfATypicalInvoice) {
  TNFSe n;
  teste::PreencherRpsDSF(n);
  Escrito e = Escrever(n);
  EXPECT_EQ(Trim(e.Xml), Golden("issdsf_rps_tipica.xml"));
  // The streamed part is evaluated only when the expectation fails, that is when there is an
  // alert, so front() is not called on an empty list.
  EXPECT_TRUE(e.Alertas.empty()) << e.Alertas.front();
  // The identifier is also left in the invoice: writing fills InfID.ID with "Rps_" and the RPS
  // number, and the same value goes into the Id attribute.
  EXPECT_EQ(n.InfID.ID, "Rps_46");
  EXPECT_TRUE(Tem(e.Xml, "<RPS Id=\"Rps_46\">")) << e.Xml;

  EXPECT_EQ(teste::TextoDe(e.Xml, "TipoRPS"), "RPS");
  EXPECT_EQ(teste::TextoDe(e.Xml, "SerieRPS"), "NF");
  EXPECT_EQ(teste::TextoDe(e.Xml, "SeriePrestacao"), "99");
  // Rates with four decimals; whole values without decimals.
  EXPECT_EQ(teste::TextoDe(e.Xml, "AliquotaAtividade"), "2.5000");
  EXPECT_EQ(teste::TextoDe(e.Xml, "AliquotaPIS"), "0.6500");
  EXPECT_EQ(teste::TextoDe(e.Xml, "AliquotaCOFINS"), "3");
  EXPECT_EQ(teste::TextoDe(e.Xml, "ValorPIS"), "1.50");
  EXPECT_EQ(teste::TextoDe(e.Xml, "ValorCOFINS"), "3");
  EXPECT_EQ(teste::TextoDe(e.Xml, "ValorINSS"), "0");
  // The two item totals add up to 230.50. Less the deductions of 22.03 this gives 208.47, which
  // stands in the signature text in cents over 15 positions as 000000000020847.
  EXPECT_TRUE(Tem(e.Xml, "<ValorTotal>150</ValorTotal>")) << e.Xml;
  EXPECT_TRUE(Tem(e.Xml, "<ValorTotal>80.50</ValorTotal>")) << e.Xml;

  EXPECT_EQ(e.TextoAssinatura, kTextoTipico);
  // The widths add up to 11 + 5 + 12 + 8 + 2 + 1 + 1 + 15 + 15 + 10 + 14 = 94. The tests that cut
  // the text by position rely on these widths.
  EXPECT_EQ(e.TextoAssinatura.size(), 94u);
  // The digest is calculated from the literal text and not from e.TextoAssinatura, so the document
  // has to agree with the expected fields and not just with the writer's own text.
  EXPECT_EQ(teste::TextoDe(e.Xml, "Assinatura"), TNFSeW_ISSDSF::CalcularAssinatura(kTextoTipico));

  // The comparison covers the whole list of the root's children, so a missing, additional or
  // misplaced element fails. Elements that depend on the case, such as MotCancelamento,
  // SerieRPSSubstituido or DocTomadorEstrangeiro, are not in the list because the typical invoice
  // does not call for them.
  const std::vector<std::string> ordem = {"Assinatura",
                                          "InscricaoMunicipalPrestador",
                                          "RazaoSocialPrestador",
                                          "TipoRPS",
                                          "SerieRPS",
                                          "NumeroRPS",
                                          "DataEmissaoRPS",
                                          "SituacaoRPS",
                                          "SeriePrestacao",
                                          "InscricaoMunicipalTomador",
                                          "CPFCNPJTomador",
                                          "RazaoSocialTomador",
                                          "TipoLogradouroTomador",
                                          "LogradouroTomador",
                                          "NumeroEnderecoTomador",
                                          "ComplementoEnderecoTomador",
                                          "TipoBairroTomador",
                                          "BairroTomador",
                                          "CidadeTomador",
                                          "CidadeTomadorDescricao",
                                          "CEPTomador",
                                          "EmailTomador",
                                          "CodigoAtividade",
                                          "AliquotaAtividade",
                                          "TipoRecolhimento",
                                          "MunicipioPrestacao",
                                          "MunicipioPrestacaoDescricao",
                                          "Operacao",
                                          "Tributacao",
                                          "ValorPIS",
                                          "ValorCOFINS",
                                          "ValorINSS",
                                          "ValorIR",
                                          "ValorCSLL",
                                          "AliquotaPIS",
                                          "AliquotaCOFINS",
                                          "AliquotaINSS",
                                          "AliquotaIR",
                                          "AliquotaCSLL",
                                          "DescricaoRPS",
                                          "DDDPrestador",
                                          "TelefonePrestador",
                                          "DDDTomador",
                                          "TelefoneTomador",
                                          "Deducoes",
                                          "Itens"};
  EXPECT_EQ(teste::FilhosDaRaiz(e.Xml), ordem);
}

// The written RPS inside a DSF lot validates against the DSF schemas.
TEST_F(GravarISSDSF, GoldenRpsValidatesAgainstTheDsfLotSchema) {
  QV_REQUIRE_SHARED("schemas/providers_uninfe_via_nfselib/DSF/ReqEnvioLoteRPS.xsd");
  const auto xsd = SharedDir() / "schemas/providers_uninfe_via_nfselib/DSF/ReqEnvioLoteRPS.xsd";
  struct Caso {
    const char* Nome;
    // Each change is applied to an invoice filled anew, so a case states just its difference from
    // the typical one and does not inherit changes from the case before it.
    std::function<void(TNFSe&)> Mudar;
  };
  const std::vector<Caso> casos = {
      {"typical", [](TNFSe&) {}},
      {"cancelled, withheld, CPF taker abroad",
       [](TNFSe& n) {
         // Several optional branches are taken in one document: the reason of the cancellation,
         // withheld tax, an 11-digit taker, a foreign document and no deductions. The schema
         // thereby checks the places of these elements relative to one another.
         n.StatusRps = srCancelado;
         n.MotivoCancelamento = "Emitido em duplicidade";
         n.Servico.Valores.IssRetido = stRetencao;
         n.Tomador.IdentificacaoTomador.CpfCnpj = "77777777777";
         n.Tomador.IdentificacaoTomador.InscricaoMunicipal = "";
         n.Tomador.IdentificacaoTomador.DocEstrangeiro = "CI 45684568598";
         n.Tomador.Endereco.CodigoMunicipio = "9999999";
         n.Tomador.Endereco.xMunicipio = "ESTADOS UNIDOS";
         n.Servico.Deducao.Clear();
       }},
      {"an ABRASF-style invoice without items",
       [](TNFSe& n) {
         n.Servico.ItemServico.Clear();
         n.Servico.Discriminacao = "Corte e escova";
       }},
      {"deductions as a value, without deduction items",
       [](TNFSe& n) {
         n.Servico.Deducao.Clear();
         n.Servico.Valores.ValorDeducoes = 12.5;
       }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    TNFSe n;
    teste::PreencherRpsDSF(n);
    c.Mudar(n);
    // The header keeps the totals of the typical invoice, 230.50 and 22.03, even in cases that
    // change the deductions. This does no harm, as the schema checks structure and types and does
    // no sums. The RPS is pasted in as text, so Gerar has to return a bare element: an XML
    // declaration in the middle of the lot would make it malformed.
    const std::string lote =
        "<ns1:ReqEnvioLoteRPS xmlns:ns1=\"http://localhost:8080/WsNFe2/lote\" "
        "xmlns:tipos=\"http://localhost:8080/WsNFe2/tp\"><Cabecalho><CodCidade>1219</CodCidade>"
        "<CPFCNPJRemetente>11222333000181</CPFCNPJRemetente><RazaoSocialRemetente>Salao Exemplo Ltda"
        "</RazaoSocialRemetente><transacao>true</transacao><dtInicio>2024-03-05</dtInicio><dtFim>2024-03-05</dtFim>"
        "<QtdRPS>1</QtdRPS><ValorTotalServicos>230.50</ValorTotalServicos><ValorTotalDeducoes>22.03"
        "</ValorTotalDeducoes><Versao>1</Versao><MetodoEnvio>WS</MetodoEnvio></Cabecalho><Lote Id=\"lote:1\">" +
        Gerar(n) + "</Lote></ns1:ReqEnvioLoteRPS>";
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "lote.xml", lote);
    std::string saida;
    // The output of the validator is kept for the failure message, where it tells which element
    // the schema refused.
    EXPECT_EQ(testsupport::ValidarComoXmllint(xsd, dir / "lote.xml", &saida), 0) << saida;
  }
}

TEST_F(GravarISSDSF, FixedWidthTextCharacterByCharacter) {
  struct Caso {
    const char* Nome;
    std::function<void(TNFSe&)> Mudar;
    std::string CodigoTributacao;  // of the provider; empty: the default table
    std::string Esperado;
  };
  // Fields: registration(11) series(5) number(12) date(8) taxation+blank situation withheld
  // services-deductions(15) deductions(15) activity(10) taker(14).
  const std::vector<Caso> casos = {
      {"CNPJ taker", [](TNFSe&) {}, "", kTextoTipico},
      {"CPF taker, series A1, withheld, cancelled",
       [](TNFSe& n) {
         // The punctuation is dropped and the 11 digits are filled with zeros on the left to the
         // 14 positions of the taker: 00052998224725. The series is filled on the right with
         // blanks instead, "A1" becoming "A1" and three blanks.
         n.Tomador.IdentificacaoTomador.CpfCnpj = "529.982.247-25";
         n.IdentificacaoRps.Serie = "A1";
         n.Servico.Valores.IssRetido = stRetencao;
         n.StatusRps = srCancelado;
       },
       "",
       std::string("00000370835") + "A1   " + "000000000046" + "20240305" + "T " + "C" + "S" + "000000000020847" +
           "000000000002203" + "0620150100" + "00052998224725"},
      {"deductions above the services lose the sign", [](TNFSe& n) { Valores(n, 10, 25.5); },
       "",
       std::string("00000370835") + "NF   " + "000000000046" + "20240305" + "T " + "N" + "N" + "000000000001550" +
           "000000000002550" + "0620150100" + "11222333000181"},
      {"zero amounts, no CNAE, no taker",
       [](TNFSe& n) {
         // Absent data still takes up its full width: 15 zeros for each amount, 10 for the
         // activity and 14 for the taker. A shorter field would shift whatever follows it.
         Valores(n, 0, 0);
         n.Servico.CodigoCnae = "";
         n.Tomador.IdentificacaoTomador.CpfCnpj = "";
       },
       "",
       std::string("00000370835") + "NF   " + "000000000046" + "20240305" + "T " + "N" + "N" + "000000000000000" +
           "000000000000000" + "0000000000" + "00000000000000"},
      {"a value of more than 15 digits keeps its first 15", [](TNFSe& n) { Valores(n, 12345678901234.5, 0); },
       "",
       std::string("00000370835") + "NF   " + "000000000046" + "20240305" + "T " + "N" + "N" + "123456789012345" +
           "000000000000000" + "0620150100" + "11222333000181"},
      {"taxation of another letter (isenta)", [](TNFSe& n) { n.Servico.Tributacao = ttIsentaISS; }, "",
       std::string("00000370835") + "NF   " + "000000000046" + "20240305" + "C " + "N" + "N" + "000000000020847" +
           "000000000002203" + "0620150100" + "11222333000181"},
      {"a two-letter taxation code makes the text one longer", [](TNFSe&) {}, "TT",
       std::string("00000370835") + "NF   " + "000000000046" + "20240305" + "TT " + "N" + "N" + "000000000020847" +
           "000000000002203" + "0620150100" + "11222333000181"},
  };
  // Two amounts worked out: services of 10 with deductions of 25.50 differ by -15.50, written
  // without its sign as 1550 cents. Services of 12345678901234.5 are 1234567890123450 cents, 16
  // digits, of which the first 15 remain: 123456789012345.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    // The code belongs to the provider and not to the invoice, so it outlives one turn of the
    // loop. Setting it in each turn, even to empty, keeps one case from affecting the next, and
    // the clear after the loop removes the "TT" of the last case.
    p->CodigoTributacao = c.CodigoTributacao;
    TNFSe n;
    teste::PreencherRpsDSF(n);
    c.Mudar(n);
    Escrito e = Escrever(n);
    EXPECT_EQ(e.TextoAssinatura, c.Esperado);
    // The blank after the taxation code is appended and is not padding to a fixed width: "T" takes
    // two positions and "TT" three, which moves the later fields one position and gives 95
    // characters.
    EXPECT_EQ(e.TextoAssinatura.size(), c.CodigoTributacao.size() == 2 ? 95u : 94u);
    const std::string assinatura = teste::TextoDe(e.Xml, "Assinatura");
    EXPECT_EQ(assinatura, TNFSeW_ISSDSF::CalcularAssinatura(c.Esperado));
    EXPECT_EQ(assinatura.size(), 40u);
    // SHA-1 in hexadecimal has 40 digits. Comparing the value with its own lower-case form rejects
    // capital letters, which would make a different string for whoever compares digests as text.
    EXPECT_EQ(assinatura, LowerCase(assinatura));
  }
  p->CodigoTributacao.clear();
}

// The digest is SHA-1 over the Windows-1252 bytes: the same as the command line gives.
TEST_F(GravarISSDSF, DigestEqualsSha1sumOfTheWindows1252Bytes) {
  struct Caso {
    const char* Nome;
    const char* Serie;
    bool RetirarAcentos;
  };
  // With accents kept the series "Ç1" goes out as such and its byte in Windows-1252 is
  // one (0xC7), not the two of UTF-8.
  const std::vector<Caso> casos = {{"typical", "", true}, {"accented series", "Ç1", false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    TNFSe n;
    teste::PreencherRpsDSF(n);
    n.IdentificacaoRps.Serie = c.Serie;
    // The writer is built by hand here because RetirarAcentos has to be set before GerarXml, and
    // TextoAssinatura is read from the same object afterwards.
    auto w = TNFSeWClass::Criar<teste::TNFSeW_ISSDSFTeste>(p);
    // The writer is given the address of the local invoice. The invoice is declared first and is
    // therefore destroyed after the writer.
    w->NFSe = &n;
    w->Opcoes().RetirarAcentos = c.RetirarAcentos;
    ASSERT_TRUE(w->GerarXml());
    const std::string texto = w->TextoAssinatura();
    // Characters are counted, not bytes: in UTF-8 the "Ç" takes two bytes, so size() would give 95
    // for the accented series although the text has its 94 positions.
    EXPECT_EQ(LengthNativeString(texto), 94);
    // Copy counts from 1, so position 12 is the first one after the 11 of the registration. The
    // empty series is expected as "NF", and both sides are filled with blanks to 5.
    EXPECT_EQ(Copy(texto, 12, 5), PadRight(c.Serie[0] ? c.Serie : "NF", 5));

    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "texto.txt", texto);
    std::string saida;
    ASSERT_EQ(testsupport::RunCommand("iconv -f UTF-8 -t CP1252 '" + (dir / "texto.txt").string() + "' | sha1sum",
                                      &saida),
              0)
        << saida;
    // sha1sum prints the digest followed by the name of its input, hence only the first 40
    // characters are compared.
    EXPECT_EQ(teste::TextoDe(w->Document().GetXml(), "Assinatura"), saida.substr(0, 40));
  }
}

TEST_F(GravarISSDSF, SeriesIsHashedAsWritten) {
  struct Caso {
    const char* Serie;
    const char* Escrita;
  };
  // Blanks around the series are removed before the choice of the default, so a series of blanks
  // counts as empty and becomes "NF". The element and the hashed field must both take this final
  // value: " B " is written as "B" and hashed as "B" with four blanks.
  const std::vector<Caso> casos = {{"", "NF"}, {"  ", "NF"}, {"A", "A"}, {" B ", "B"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string("[") + c.Serie + "]");
    TNFSe n;
    teste::PreencherRpsDSF(n);
    n.IdentificacaoRps.Serie = c.Serie;
    Escrito e = Escrever(n);
    EXPECT_EQ(teste::TextoDe(e.Xml, "SerieRPS"), c.Escrita);
    // Positions 12 to 16 of the text.
    EXPECT_EQ(e.TextoAssinatura.substr(11, 5), PadRight(c.Escrita, 5));
  }
}

TEST_F(GravarISSDSF, ActivityCodeAndItsHashPositionsTakeTheSameDigits) {
  struct Caso {
    const char* Cnae;
    const char* Atividade;
  };
  // Only the digits count, and they are fitted to nine positions from the left: 6201501 gets two
  // zeros on the right, the 11 digits of 12345678901 lose the last two, and an empty code gives
  // nine zeros.
  const std::vector<Caso> casos = {{"6201501", "620150100"},
                                   {"6201-5/01", "620150100"},
                                   {"62.01-5-01", "620150100"},
                                   {"412040000", "412040000"},
                                   {"", "000000000"},
                                   {"12345678901", "123456789"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Cnae);
    TNFSe n;
    teste::PreencherRpsDSF(n);
    n.Servico.CodigoCnae = c.Cnae;
    Escrito e = Escrever(n);
    EXPECT_EQ(teste::TextoDe(e.Xml, "CodigoAtividade"), c.Atividade);
    // The field starts after 11 + 5 + 12 + 8 + 2 + 1 + 1 + 15 + 15 = 70 characters. It has ten
    // positions for a code of nine digits, so a zero comes first: 620150100 is hashed as
    // 0620150100.
    EXPECT_EQ(e.TextoAssinatura.substr(70, 10), std::string("0") + c.Atividade);
  }
}

TEST_F(GravarISSDSF, TelephonesSplitIntoAreaCodeAndNumber) {
  struct Caso {
    const char* Telefone;
    const char* DDD;
    const char* Numero;
  };
  // The number is made of the last eight digits, or of fewer when there are no more: (86)
  // 3221-4455 gives 86 and 32214455, while 4455 stays whole with no area code. An empty text means
  // that the element is written without content, since TextoDe reports a missing one as
  // "<ausente>".
  const std::vector<Caso> casos = {{"(11) 98765-4321", "119", "87654321"},
                                   {"(86) 3221-4455", "86", "32214455"},
                                   {"998765432", "", "98765432"},
                                   {"3221-4455", "", "32214455"},
                                   {"4455", "", "4455"},
                                   {"", "", ""}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Telefone);
    TNFSe n;
    teste::PreencherRpsDSF(n);
    n.Prestador.Contato.Telefone = c.Telefone;
    n.Tomador.Contato.Telefone = c.Telefone;
    const std::string xml = Gerar(n);
    EXPECT_EQ(teste::TextoDe(xml, "DDDPrestador"), c.DDD);
    EXPECT_EQ(teste::TextoDe(xml, "TelefonePrestador"), c.Numero);
    EXPECT_EQ(teste::TextoDe(xml, "DDDTomador"), c.DDD);
    EXPECT_EQ(teste::TextoDe(xml, "TelefoneTomador"), c.Numero);
  }
}

TEST_F(GravarISSDSF, MunicipalitiesAsTomCodes) {
  struct Caso {
    const char* Tomador;
    const char* Prestacao;
    const char* CidadeTomador;  // "<ausente>": not written
    const char* MunicipioPrestacao;
  };
  // The seven-digit codes are translated, 3550308 to 7107 and 2211001 to 1219, and 9999999 abroad
  // becomes 9999. A code without a translation is treated like an empty one: the taker's city is
  // left out, while the place of the service is still written, empty.
  const std::vector<Caso> casos = {{"3550308", "2211001", "7107", "1219"},
                                   {"9999999", "3170206", "9999", "5403"},
                                   {"", "", "<ausente>", ""},
                                   {"abc", "1234567", "<ausente>", ""}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Tomador);
    TNFSe n;
    teste::PreencherRpsDSF(n);
    n.Tomador.Endereco.CodigoMunicipio = c.Tomador;
    n.Servico.CodigoMunicipio = c.Prestacao;
    std::vector<std::string> alertas;
    const std::string xml = Gerar(n, &alertas);
    EXPECT_EQ(teste::TextoDe(xml, "CidadeTomador"), c.CidadeTomador);
    EXPECT_EQ(teste::TextoDe(xml, "MunicipioPrestacao"), c.MunicipioPrestacao);
    // The municipality of the service is required.
    EXPECT_EQ(alertas.empty(), std::string(c.MunicipioPrestacao) != "") << (alertas.empty() ? "" : alertas.front());
  }
}

TEST_F(GravarISSDSF, EdgeRows) {
  struct Caso {
    const char* Nome;
    std::function<void(TNFSe&)> Mudar;
    // Many fragments run across neighbouring elements, so they fix the order and the absence of
    // anything in between as well as the values.
    std::vector<std::string> Trechos;  // in the document
    std::vector<std::string> Ausentes;
    std::vector<std::string> Alertas;
  };
  const std::string nenhum = "TAG:%TAGNIVEL% ID:#1/MotCancelamento() - Nenhum valor informado.";
  const std::vector<Caso> casos = {
      {"empty series of rendering writes 99", [](TNFSe& n) { n.SeriePrestacao = ""; },
       {"<SeriePrestacao>99</SeriePrestacao>"}, {}, {}},
      {"a series of rendering of its own", [](TNFSe& n) { n.SeriePrestacao = "12"; },
       {"<SeriePrestacao>12</SeriePrestacao>"}, {}, {}},
      {"normal RPS without reason: no MotCancelamento", [](TNFSe&) {}, {}, {"MotCancelamento"}, {}},
      {"normal RPS with a reason writes it", [](TNFSe& n) { n.MotivoCancelamento = "Teste"; },
       {"<MotCancelamento>Teste</MotCancelamento>"}, {}, {}},
      {"cancelled RPS requires the reason", [](TNFSe& n) { n.StatusRps = srCancelado; },
       {"<SituacaoRPS>C</SituacaoRPS>", "<MotCancelamento></MotCancelamento>"}, {}, {nenhum}},
      {"cancelled RPS with its reason",
       [](TNFSe& n) {
         n.StatusRps = srCancelado;
         n.MotivoCancelamento = "Emitido em duplicidade";
       },
       {"<MotCancelamento>Emitido em duplicidade</MotCancelamento>"}, {}, {}},
      {"withheld ISS", [](TNFSe& n) { n.Servico.Valores.IssRetido = stRetencao; },
       {"<TipoRecolhimento>R</TipoRecolhimento>"}, {}, {}},
      {"replaced RPS: its series, the NFS-e and the RPS number",
       [](TNFSe& n) {
         // No series of the replaced RPS is set here, and "NF" is expected for it. The group has
         // its place between SituacaoRPS and SeriePrestacao, which the fragment holds by including
         // both ends.
         n.RpsSubstituido.Numero = "45";
         n.NfseSubstituida = "1002";
       },
       {"<SituacaoRPS>N</SituacaoRPS><SerieRPSSubstituido>NF</SerieRPSSubstituido>"
        "<NumeroNFSeSubstituida>1002</NumeroNFSeSubstituida><NumeroRPSSubstituido>45</NumeroRPSSubstituido>"
        "<SeriePrestacao>"},
       {},
       {}},
      {"replaced RPS without the NFS-e number repeats the RPS number",
       [](TNFSe& n) {
         n.RpsSubstituido.Numero = "45";
         n.RpsSubstituido.Serie = "A";
       },
       {"<SerieRPSSubstituido>A</SerieRPSSubstituido><NumeroNFSeSubstituida>45</NumeroNFSeSubstituida>"
        "<NumeroRPSSubstituido>45</NumeroRPSSubstituido>"},
       {},
       {}},
      {"construction site, foreign document and intermediary",
       [](TNFSe& n) {
         // The fields of the construction site go out under other names: the municipality code of
         // its address as InscricaoMunicipalObra and CodigoObra as ServicoObra. The document of
         // the intermediary is reduced to its digits wherever the punctuation stands.
         n.ConstrucaoCivil.Endereco.CodigoMunicipio = "7788";
         n.ConstrucaoCivil.CodigoObra = "12";
         n.Tomador.IdentificacaoTomador.DocEstrangeiro = "P123";
         n.Intermediario.Identificacao.CpfCnpj = "52.998.224/7-25";
       },
       {"<RazaoSocialTomador>Cliente &amp; Filhos Ltda</RazaoSocialTomador><DocTomadorEstrangeiro>P123",
        "<EmailTomador>contato@cliente.com.br</EmailTomador><InscricaoMunicipalObra>7788</InscricaoMunicipalObra>"
        "<ServicoObra>12</ServicoObra><CodigoAtividade>",
        "<CPFCNPJIntermediario>52998224725</CPFCNPJIntermediario><Deducoes>"},
       {},
       {}},
      // The lot schema requires Itens: an invoice described as an ABRASF service (no
      // items) goes as one item of quantity 1 worth the service value.
      {"deductions as a value only: that value as the one deduction, by value",
       [](TNFSe& n) {
         // The list is empty but the total is not, so one deduction is made up from the total. Its
         // TipoDeducao is written empty without raising an alert.
         n.Servico.Deducao.Clear();
         n.Servico.Valores.ValorDeducoes = 22.03;
       },
       {"<TelefoneTomador>87654321</TelefoneTomador><Deducoes><Deducao><DeducaoPor>Valor</DeducaoPor><TipoDeducao>"
        "</TipoDeducao><PercentualDeduzir>0</PercentualDeduzir><ValorDeduzir>22.03</ValorDeduzir></Deducao>"
        "</Deducoes><Itens>"},
       {},
       {}},
      {"no deductions, no items: the service as the one item",
       [](TNFSe& n) {
         // The made-up item takes Discriminacao as its description and 230.50 as its value, with
         // four decimals in the unit value and two in the total. The line break turns into the
         // provider's mark, whose brackets are then escaped just as the "&" is. With no amount to
         // deduct, Deducoes is left out altogether.
         n.Servico.Deducao.Clear();
         n.Servico.Valores.ValorDeducoes = 0;
         n.Servico.ItemServico.Clear();
         n.Servico.Discriminacao = "Corte\r\nescova & hidratacao";
       },
       {"<TelefoneTomador>87654321</TelefoneTomador><Itens><Item><DiscriminacaoServico>Corte&lt;br &gt;escova &amp; hidratacao"
        "</DiscriminacaoServico><Quantidade>1</Quantidade><ValorUnitario>230.5000</ValorUnitario>"
        "<ValorTotal>230.50</ValorTotal><Tributavel>S</Tributavel></Item></Itens></RPS>"},
       {"Deducoes"},
       {}},
      {"no items and no description: the item's required description is missing",
       [](TNFSe& n) { n.Servico.ItemServico.Clear(); },
       {"<Item><DiscriminacaoServico></DiscriminacaoServico><Quantidade>1</Quantidade>"},
       {},
       {"TAG:%TAGNIVEL% ID:#/DiscriminacaoServico() - Nenhum valor informado."}},
      {"deduction kinds and the empty one",
       [](TNFSe& n) {
         // Indexes 0 and 1 rely on the typical invoice having at least two deductions. The third
         // one has no basis (dpNenhum): both DeducaoPor and TipoDeducao come out empty, yet an
         // alert is expected for DeducaoPor alone.
         n.Servico.Deducao[0]->TipoDeducao = tdValor;
         n.Servico.Deducao[1]->TipoDeducao = tdVeiculacao;
         auto& d = *n.Servico.Deducao.New();
         d.TipoDeducao = tdPercMateriais;
         d.DeducaoPor = dpNenhum;
       },
       {"<TipoDeducao>Deducao de Valor</TipoDeducao>",
        "<TipoDeducao>Servicos de Veiculacao e Divulgacao</TipoDeducao>",
        "<Deducao><DeducaoPor></DeducaoPor><TipoDeducao></TipoDeducao><PercentualDeduzir>0</PercentualDeduzir>"
        "<ValorDeduzir>0</ValorDeduzir></Deducao>"},
       {},
       // The longest kind of the layout's table has 35 characters: no alert.
       {"TAG:%TAGNIVEL% ID:#/DeducaoPor() - Nenhum valor informado."}},
      {"line breaks and the options' break mark go out as the provider's",
       [](TNFSe& n) { n.OutrasInformacoes = "Linha 1\r\nLinha 2;Linha 3"; },
       {"<DescricaoRPS>Linha 1&lt;br &gt;Linha 2&lt;br &gt;Linha 3</DescricaoRPS>",
        "<DiscriminacaoServico>Escova&lt;br &gt;hidratacao</DiscriminacaoServico>"},
       {},
       {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    TNFSe n;
    teste::PreencherRpsDSF(n);
    c.Mudar(n);
    std::vector<std::string> alertas;
    const std::string xml = Gerar(n, &alertas);
    for (const std::string& t : c.Trechos) EXPECT_TRUE(Tem(xml, t)) << t << "\n" << xml;
    // The "<" makes this a search for an opening tag, so the name may still occur in a text. It
    // also matches longer names that begin in the same way.
    for (const std::string& t : c.Ausentes) EXPECT_FALSE(Tem(xml, "<" + t)) << t << "\n" << xml;
    // The lists are compared whole, so a case with no alerts listed also demands that the writer
    // raised none.
    EXPECT_EQ(alertas, c.Alertas);
  }
}

TEST_F(GravarISSDSF, CodigoServicoOnlyInLayoutVersion101) {
  TNFSe n;
  teste::PreencherRpsDSF(n);
  n.Servico.ItemListaServico = "01.07";
  // The same invoice is written in both versions, so the layout version alone decides. In ve101
  // the element goes between CodigoAtividade and AliquotaAtividade, with the item code reduced to
  // digits: 01.07 becomes 0107.
  EXPECT_EQ(teste::TextoDe(Escrever(n, ve100).Xml, "CodigoServico"), "<ausente>");
  const std::string xml = Escrever(n, ve101).Xml;
  EXPECT_TRUE(Tem(xml, "<CodigoAtividade>620150100</CodigoAtividade><CodigoServico>0107</CodigoServico>"
                       "<AliquotaAtividade>"))
      << xml;
}

TEST_F(GravarISSDSF, MoreThanTenDeductionsOrItemsAreAllWrittenWithOneAlert) {
  struct Caso {
    int Deducoes;
    int Itens;
    std::vector<std::string> Alertas;
  };
  const std::string deducao =
      "TAG:%TAGNIVEL% ID:#/Deducao() - Número de ocorrências maior que o máximo permitido - Máximo 10.";
  const std::string item =
      "TAG:%TAGNIVEL% ID:#/Item() - Número de ocorrências maior que o máximo permitido - Máximo 10.";
  // Ten is still allowed and eleven is not. The alert is raised once for a list, however far it
  // exceeds the limit, as the 12 deductions show. When both lists are too long, the one for
  // deductions comes first.
  const std::vector<Caso> casos = {{10, 10, {}}, {11, 1, {deducao}}, {1, 11, {item}}, {12, 11, {deducao, item}}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.Deducoes) + " deductions, " + std::to_string(c.Itens) + " items");
    TNFSe n;
    teste::PreencherRpsDSF(n);
    n.Servico.Deducao.Clear();
    n.Servico.ItemServico.Clear();
    for (int i = 0; i < c.Deducoes; ++i) {
      auto& d = *n.Servico.Deducao.New();
      d.DeducaoPor = dpValor;
      d.TipoDeducao = tdMateriais;
      d.ValorDeduzir = 1;
    }
    for (int i = 0; i < c.Itens; ++i) {
      auto& it = *n.Servico.ItemServico.New();
      // The running number lets the check below look for the last item by name, which proves that
      // the writer goes on past the tenth and does not merely repeat or cut the list.
      it.Descricao = "Item " + std::to_string(i + 1);
      it.Quantidade = 1;
      it.ValorUnitario = it.ValorTotal = 10;
    }
    std::vector<std::string> alertas;
    const std::string xml = Gerar(n, &alertas);
    EXPECT_EQ(Contar(xml, "<Deducao>"), c.Deducoes);
    EXPECT_EQ(Contar(xml, "<Item>"), c.Itens);
    EXPECT_TRUE(Tem(xml, "<DiscriminacaoServico>Item " + std::to_string(c.Itens) + "</DiscriminacaoServico>"));
    EXPECT_EQ(alertas, c.Alertas);
  }
}

TEST_F(GravarISSDSF, IdAttributeNamedByTheProvider) {
  TNFSe n;
  teste::PreencherRpsDSF(n);
  // The identifier uses the number as it was given, so the leading zeros stay: "Rps_0046".
  n.IdentificacaoRps.Numero = "0046";
  p->GetConfigGeral().Identificador = "ID";
  EXPECT_TRUE(Tem(Gerar(n), "<RPS ID=\"Rps_0046\">"));
  // An empty name drops the attribute from the element, while the invoice still holds its
  // identifier in InfID.ID.
  p->GetConfigGeral().Identificador = "";
  EXPECT_TRUE(Tem(Gerar(n), "<RPS><Assinatura>"));
  EXPECT_EQ(n.InfID.ID, "Rps_0046");
}

// ---------------------------------------------------------------------------------------
// The real DSF lots

// RPS of the manuals whose digest was taken before their amounts were edited: the
// digest matches other totals than the items they carry.
const std::set<std::string> kEditadosAposAssinatura = {
    "VariosExemplos/remessa_lote30012.xml#70", "VariosExemplos/remessa_lote30014.xml#70",
    "VariosExemplos/remessa_lote30033.xml#47", "VariosExemplos/remessa_lote54934.xml#46"};

TEST_F(GravarISSDSF, RealLotsKeepTheirDigestWhenReadAndWrittenAgain) {
  QV_REQUIRE_SHARED("samples/dsf_issdsf");
  const auto pasta = SharedDir() / "samples/dsf_issdsf";
  // Counts the digests compared. The minimum at the end keeps the test from passing when the
  // folder is nearly empty or the RPS are no longer found in the files.
  int conferidos = 0;
  std::set<std::string> editados;
  for (const auto& arq : std::filesystem::recursive_directory_iterator(pasta)) {
    if (arq.path().extension() != ".xml") continue;
    // Paths are taken relative to manual_examples, so that file and RPS number together form the
    // keys listed in kEditadosAposAssinatura.
    const std::string relativo = std::filesystem::relative(arq.path(), pasta / "manual_examples").string();
    TVexaXmlDocument doc;
    try {
      doc.LoadFromXml(ReadFile(arq.path()));
    } catch (const EVexaXmlException&) {
      continue;  // a few answers of the manuals are not in the encoding they declare
    }
    // A lot sent inside a SOAP envelope carries its document as text.
    TVexaXmlDocument interno;
    // The list holds pointers to nodes inside doc and interno. Both documents must therefore live
    // until the loop over the list ends, which is why interno is declared outside the condition
    // that loads it.
    std::vector<const TVexaXmlNode*> lista;
    teste::ColetarRps(*doc.Root(), lista);
    if (const TVexaXmlNode* msg = Filho(Filho(Filho(doc.Root(), "Body"), "enviar"), "mensagemXml");
        msg && CarregarDocumentoInterno(*msg, interno))
      teste::ColetarRps(*interno.Root(), lista);
    for (const TVexaXmlNode* rps : lista) {
      const std::string chave = relativo + "#" + LerStr(rps, "NumeroRPS");
      SCOPED_TRACE(chave);
      TNFSe n;
      EXPECT_EQ(Ler(n, DocumentoRecebido(*rps)), txmlRPS);
      // The digest comes from a full round: the reader fills the invoice from the lot, and the
      // writer builds the text again from it. A field lost or rounded differently on either side
      // changes the digest.
      const std::string digest = teste::TextoDe(Gerar(n), "Assinatura");
      if (kEditadosAposAssinatura.count(chave)) {
        editados.insert(chave);
        // The listed RPS have to differ. Should one begin to match, it no longer belongs in the
        // list, and the test says so.
        EXPECT_NE(digest, LerStr(rps, "Assinatura"));
      } else {
        EXPECT_EQ(digest, LerStr(rps, "Assinatura"));
        ++conferidos;
      }
    }
  }
  EXPECT_GE(conferidos, 60);
  // Checks that each listed exception was really met in the folder, so an entry whose file or
  // number is gone does not stay unnoticed. A set is used because the order in which the directory
  // is walked is not specified.
  EXPECT_EQ(editados, kEditadosAposAssinatura);
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
