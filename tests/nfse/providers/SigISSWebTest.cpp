// The SigISSWeb family: the "notafiscal" writer (blocks, decimal comma, code tables),
// the reader of both forms and its round trip, and the provider over the recording
// transport (golden requests of the four operations, the login token in the header,
// path segments, the ISO-8859-1 body, the checks before sending, the answers and the
// credentials kept out of saved files).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "SigISSWeb.Provider.hpp"
#include "TestSupport.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXWebservices.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// One base ends in '/' and the other does not. GoldenRequests adds the slash to the second one
// only, so it passes only if the provider joins base and path with exactly one slash in both
// cases.
constexpr const char* kBaseProducao = "https://producao.cidade.teste/sigiss/";
constexpr const char* kBaseHomologacao = "https://homologacao.cidade.teste/sigiss";  // without the last '/'
// EmissionBody expects this exact text at the very start of the sent body, immediately followed by
// "<notafiscal>".
constexpr const char* kDeclaracao = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";

// Options for a scenario with a complete configuration. The user carries punctuation, so LoginBody
// can see that only its digits are sent, and the password holds a quote and a backslash, which
// JSON has to escape. Tests that need a gap, such as an empty user or catalogue, change the
// returned copy before building the scenario.
OpcoesCenario SigISSWeb(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "SigISSWeb";
  o.Producao = Producao;
  o.ComEnderecos = false;
  o.WSUser = "123.456.789-09";
  o.WSSenha = "s3nh@\"x\\y";
  // There is one address per environment, and the four operations append their own path to it.
  // MissingAddress empties this list to provoke the X999 error.
  o.Catalogo = {std::string("ProRecepcionar=") + kBaseProducao, std::string("HomRecepcionar=") + kBaseHomologacao};
  return o;
}

// Gives access to members that only the concrete provider class is known to have here. If the
// scenario was built with another provider, the exception ends the test with a clear message
// instead of letting a null pointer be dereferenced. The object stays owned by the smart pointer
// it was taken from, so the reference must not outlive the scenario.
TVexaNFSeProviderSigISSWeb& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderSigISSWeb*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor SigISSWeb");
  return *p;
}

// An invoice with plain values for the golden documents.
TNFSe& Nota(Cenario& s, const std::string& Numero = "10") {
  // NovaNota supplies whatever is not set below. The reference is to the invoice held by the
  // scenario, so a change made through it after this call still reaches Emitir, as EmissionBody
  // relies on.
  TNFSe& n = s.NovaNota(Numero);
  n.Prestador.IdentificacaoPrestador.CpfCnpj = "11222333000181";
  n.Tomador.IdentificacaoTomador.Tipo = tpPF;
  n.Tomador.Endereco.xMunicipio = "SAO PAULO";
  n.Tomador.Endereco.xPais = "BRASIL";
  n.Tomador.Contato.Email = "cliente@teste.com.br";
  // With ISS not retained the writer takes valor_servico from this net value, so 100 is what
  // appears there unless a case changes it or sets the retention.
  n.Servico.Valores.ValorLiquidoNfse = 100;
  n.Servico.Valores.ValorIss = 5;
  n.Servico.xFormaPagamento = "A VISTA";
  // 1058 goes with BRASIL in these tests. The writer marks the service as abroad for 32, while a
  // code of 0 still counts as Brazil.
  n.Servico.CodigoPais = 1058;
  n.Servico.xPais = "BRASIL";
  n.Servico.MunicipioPrestacaoServico = "SAO PAULO";
  n.Servico.UFPrestacao = "SP";
  n.verAplic = "Quorvane";
  return n;
}

// Runs the writer alone, without any request, and drops the XML declaration so that documents can
// be compared by their content. The alerts are received but not looked at, so a warning from the
// writer does not fail a test by itself.
std::string Gerar(Cenario& s, TNFSe& n) {
  std::string xml, alertas;
  Provedor(s).GerarXml(n, xml, alertas);
  return RemoverDeclaracaoXML(Trim(xml));
}

// Element names of the document's root, in order.
std::vector<std::string> Elementos(const std::string& Xml) {
  // Only the direct children of the root are listed, and nodes that are not elements are skipped,
  // so text between the tags cannot shift the positions that ElementOrder checks.
  TVexaXmlDocument d;
  d.LoadFromXml(Xml);
  std::vector<std::string> r;
  for (const TVexaXmlNode* f : d.Root()->Childrens())
    if (f->NodeType() == ntElement) r.push_back(f->Name());
  return r;
}

// Builds the service's error list from code and description pairs. The texts are inserted as they
// are, so a caller must pass them already escaped for XML, as EmissionAnswers does with "A
// &amp;lt; B". An empty list gives an empty "erros" element.
std::string Erros(const std::vector<std::pair<std::string, std::string>>& AErros) {
  std::string r = "<erros>";
  for (const auto& [codigo, descricao] : AErros)
    r += "<erro><codigo>" + codigo + "</codigo><descricao>" + descricao + "</descricao></erro>";
  return r + "</erros>";
}

// The service reports success inside the error list, as an entry with an empty code and this text.
// The provider has to recognise it and leave it out of the errors, otherwise each successful
// answer would look like a failure.
std::string Sucesso() { return Erros({{"", "Operação concluída com sucesso"}}); }

// An NFS-e of the service: number 77 of RPS ARps, with the given values.
std::string NFSeServico(const std::string& ARps, const std::string& AValores) {
  // AValores is raw XML placed among the root's children, so each test decides which amounts the
  // document states. The success entry at the end adds a second "descricao", deeper in the tree,
  // which must not be confused with the service description "Linha um|Linha dois".
  return "<retorno><cnpj_cpf_prestador>11222333000181</cnpj_cpf_prestador><pessoa_prestador>J</pessoa_prestador>"
         "<razao_social_prestador>EMPRESA TESTE</razao_social_prestador><exterior_dest>0</exterior_dest>"
         "<cnpj_cpf_destinatario>12345678909</cnpj_cpf_destinatario>"
         "<razao_social_destinatario>CLIENTE &amp; CIA</razao_social_destinatario><numero_nf>77</numero_nf>"
         "<serie>U</serie><data_emissao>05/03/2024</data_emissao><descricao>Linha um|Linha dois</descricao>"
         "<id_codigo_servico>01.01</id_codigo_servico>" +
         AValores + "<rps>" + ARps + "</rps><serie_rps>A</serie_rps><codigo>AB12</codigo>" + Sucesso() +
         "</retorno>";
}

// Queues the login's answer, then the others, and runs the login.
void Logar(Cenario& s, const std::vector<std::string>& ARespostas, const std::string& AToken = "Bearer abc") {
  // The answers are used in the order they are queued, so the login's must come first. Queuing
  // another one before it would hand that text to the login as its token.
  s.ResponderTexto(AToken);
  for (const std::string& r : ARespostas) s.ResponderTexto(r);
  s.c.GerarToken();
  // ASSERT_TRUE leaves only this helper, not the test that called it. After a failed login the
  // test goes on and is likely to report further failures that follow from this one.
  ASSERT_TRUE(s.c.WebService().GerarToken().Sucesso);
}

// Sets only the three fields that the cancellation path is made of, which are also the three that
// ChecksBeforeSending leaves blank in turn. The outcome is read afterwards from
// WebService().CancelaNFSe().
void Cancelar(Cenario& s, const std::string& Numero, const std::string& Serie, const std::string& Motivo) {
  TInfCancelamento inf;
  inf.NumeroNFSe = Numero;
  inf.SerieNFSe = Serie;
  inf.MotCancelamento = Motivo;
  s.c.CancelarNFSe(inf);
}

// ---------------------------------------------------------------------------------------
// Writer

TEST(SigISSWeb, GoldenDocuments) {
  Cenario s(SigISSWeb());
  // The sections are collected into one text and compared with a single golden file, so adding,
  // removing or reordering a section changes the expected file too.
  std::string tabela;
  {
    TNFSe& n = Nota(s);
    // The NIF makes the taker a foreign one, and the type replaces the tpPF that Nota has set.
    n.Tomador.IdentificacaoTomador.Nif = "AR-778899";
    n.Tomador.IdentificacaoTomador.Tipo = tpPJforaPais;
    n.Tomador.Endereco.xPais = "ARGENTINA";
    tabela += "=== tomador com NIF\n" + Gerar(s, n) + "\n\n";
  }
  {
    TNFSe& n = Nota(s, "11");
    // Retention changes the source of valor_servico: here it is 1500.5 - 100.25 = 1400.25, not the
    // net value of 100 set by Nota.
    n.Servico.Valores.IssRetido = stRetencao;
    n.Servico.Valores.ValorServicos = 1500.5;
    n.Servico.Valores.ValorDeducoes = 100.25;
    n.Servico.Valores.ValorPis = 9.75;
    n.Servico.Valores.AliquotaPis = 0.65;
    tabela += "=== ISS retido\n" + Gerar(s, n) + "\n\n";
  }
  {
    TNFSe& n = Nota(s, "12");
    auto& c = n.ConstrucaoCivil;
    // The street decides whether the construction block is written at all. Without it the postal
    // code, Art and CodigoObra below would leave no trace in the document.
    c.Endereco.Endereco = "RUA DA OBRA";
    c.Endereco.Numero = "100";
    c.Endereco.Bairro = "CENTRO";
    c.Endereco.CEP = "01001-000";
    c.Endereco.xMunicipio = "SAO PAULO";
    c.Endereco.UF = "SP";
    c.Endereco.CodigoPais = 1058;
    c.Art = "ART-1";
    c.CodigoObra = "CNO-9";
    tabela += "=== obra\n" + Gerar(s, n) + "\n\n";
  }
  {
    TNFSe& n = Nota(s, "13");
    auto& i = n.Intermediario;
    // The intermediary's block depends on this number: ElementOrder clears it and the block
    // disappears.
    i.Identificacao.CpfCnpj = "98765432000198";
    i.Identificacao.InscricaoMunicipal = "555";
    i.RazaoSocial = "INTERMEDIARIO LTDA";
    i.Endereco.Endereco = "AV B";
    i.Endereco.Numero = "2";
    i.Endereco.CodigoPais = 32;
    i.Endereco.xPais = "ARGENTINA";
    i.Contato.Email = "inter@teste.com.br";
    tabela += "=== intermediario\n" + Gerar(s, n) + "\n\n";
  }
  ConferirGolden("sigissweb_notafiscal.txt", tabela);
}

// Each case edits a fresh invoice and lists only the elements its rule is about. An element that
// is missing reads as "<ausente>", while one that is present but empty reads as "", so the two
// outcomes can be told apart.
TEST(SigISSWeb, WriterRules) {
  struct Caso {
    const char* nome;
    std::function<void(TNFSe&)> preparar;
    std::vector<std::pair<std::string, std::string>> esperados;  // element, text ("<ausente>": none)
  };
  const std::vector<Caso> casos = {
      {"amount with comma and day/month/year date",
       [](TNFSe& n) {
         // 1500.5 is padded to "1500,50" and 12345.678 is rounded to "12345,68", without a
         // thousands separator. The second amount shows up in valor_servico because the ISS is not
         // retained here and the net value is used.
         n.Servico.Valores.ValorServicos = 1500.5;
         n.Servico.Valores.ValorLiquidoNfse = 12345.678;
         n.DataEmissao = EncodeDate(2024, 3, 5);
       },
       {{"valor_nf", "1500,50"}, {"valor_servico", "12345,68"}, {"data_emissao", "05/03/2024"}}},
      {"taker with NIF",
       [](TNFSe& n) { n.Tomador.IdentificacaoTomador.Nif = "X123"; },
       {{"exterior_dest", "1"}, {"cnpj_cpf_destinatario", "X123"}, {"pessoa_destinatario", "F"}}},
      {"taker in Brazil, company",
       [](TNFSe& n) {
         // In the case above, the NIF alone leaves the person as "F", since that follows the type
         // set by Nota. Here there is no NIF, so the taker counts as Brazilian, the CNPJ is
         // written and the company type gives "J".
         n.Tomador.IdentificacaoTomador.CpfCnpj = "98765432000198";
         n.Tomador.IdentificacaoTomador.Tipo = tpPJforaMunicipio;
       },
       {{"exterior_dest", "0"}, {"cnpj_cpf_destinatario", "98765432000198"}, {"pessoa_destinatario", "J"}}},
      {"retained ISS: services less deductions",
       [](TNFSe& n) {
         // 1500.50 - 100.25 = 1400.25. The net value of 7 is set as well, so taking the wrong
         // source would show up as "7,00".
         n.Servico.Valores.IssRetido = stRetencao;
         n.Servico.Valores.ValorServicos = 1500.5;
         n.Servico.Valores.ValorDeducoes = 100.25;
         n.Servico.Valores.ValorLiquidoNfse = 7;
       },
       {{"valor_servico", "1400,25"}, {"iss_retido", "S"}, {"deducao", "100,25"}}},
      {"ISS not retained: net value",
       [](TNFSe& n) {
         // The same amounts as the case before with another retention code: now the net value of 7
         // is written and the subtraction is not made.
         n.Servico.Valores.IssRetido = stRetidoForaMunicipio;
         n.Servico.Valores.ValorServicos = 1500.5;
         n.Servico.Valores.ValorDeducoes = 100.25;
         n.Servico.Valores.ValorLiquidoNfse = 7;
       },
       {{"valor_servico", "7,00"}, {"iss_retido", "F"}}},
      {"due elsewhere", [](TNFSe& n) { n.Servico.Valores.IssRetido = stDevidoForaMunicipioNaoRetido; },
       {{"iss_retido", "D"}}},
      {"substitution counts as not retained", [](TNFSe& n) { n.Servico.Valores.IssRetido = stSubstituicao; },
       {{"iss_retido", "N"}}},
      {"construction without street writes no block",
       [](TNFSe& n) {
         // All of these fields belong to the construction block, but the street is empty, so even
         // exterior_obra, which could be derived without it, must be absent.
         n.ConstrucaoCivil.Endereco.CEP = "01001-000";
         n.ConstrucaoCivil.Art = "ART-1";
         n.ConstrucaoCivil.CodigoObra = "CNO-9";
       },
       {{"cep_obra", "<ausente>"}, {"insc_imobiliaria_fiscal_obra", "<ausente>"}, {"exterior_obra", "<ausente>"}}},
      {"construction with street",
       [](TNFSe& n) {
         // A country code of 249 makes the work foreign. The city and region abroad were not
         // given, yet their elements are still expected, as empty ones rather than missing ones.
         n.ConstrucaoCivil.Endereco.Endereco = "RUA DA OBRA";
         n.ConstrucaoCivil.Endereco.CodigoPais = 249;
       },
       {{"logradouro_obra", "RUA DA OBRA"},
        {"exterior_obra", "1"},
        {"cidade_exterior_obra", ""},
        {"estado_regiao_exterior_obra", ""}}},
      {"intermediary CPF", [](TNFSe& n) { n.Intermediario.Identificacao.CpfCnpj = "12345678909"; },
       {{"pessoa_intermediario", "F"}, {"exterior_intermediario", "0"}}},
      {"intermediary CNPJ", [](TNFSe& n) { n.Intermediario.Identificacao.CpfCnpj = "98765432000198"; },
       {{"pessoa_intermediario", "J"}}},
      {"no intermediary", [](TNFSe&) {}, {{"cnpj_cpf_intermediario", "<ausente>"}, {"fone_destinatario", "<ausente>"}}},
      {"service abroad",
       [](TNFSe& n) {
         // The flag follows the country code, and the name is copied to pais_local_prest.
         n.Servico.CodigoPais = 32;
         n.Servico.xPais = "ARGENTINA";
       },
       {{"exterior_prestacao_servico", "1"}, {"pais_local_prest", "ARGENTINA"}}},
      {"service without country code is in Brazil", [](TNFSe& n) { n.Servico.CodigoPais = 0; },
       {{"exterior_prestacao_servico", "0"}}},
      {"line breaks of the description",
       [](TNFSe& n) { n.Servico.Discriminacao = "Corte|Escova\r\nHidratacao\nFim"; },
       {{"descricao", "Corte|Escova|Hidratacao|Fim"}, {"cancelada", "N"}, {"id_codigo_servico", "01.01"}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    // A new scenario for each case keeps the settings of one case from reaching the next.
    Cenario s(SigISSWeb());
    TNFSe& n = Nota(s);
    k.preparar(n);
    const std::string xml = Gerar(s, n);
    // EXPECT rather than ASSERT, so one wrong element does not hide the others of the same case,
    // and the element's name is added to the message.
    for (const auto& [elemento, texto] : k.esperados) EXPECT_EQ(TextoEm(xml, {elemento}), texto) << elemento;
  }
}

// The blocks in the layout's order: the invoice block always, then construction and
// intermediary when present.
TEST(SigISSWeb, ElementOrder) {
  Cenario s(SigISSWeb());
  TNFSe& n = Nota(s);
  // The taker's phone element is left out when empty, as the "no intermediary" case of WriterRules
  // shows. Without this value the document would have one element less and the positions below
  // would shift.
  n.Tomador.Contato.Telefone = "1133334444";
  n.ConstrucaoCivil.Endereco.Endereco = "RUA";
  n.Intermediario.Identificacao.CpfCnpj = "12345678909";
  const std::vector<std::string> e = Elementos(Gerar(s, n));
  // 51 elements of the invoice (0 to 50), 11 of the construction (51 to 61) and 16 of the
  // intermediary (62 to 77) make 78. This has to be an ASSERT because the fixed indexes below
  // would read past the end of a shorter list.
  ASSERT_EQ(e.size(), 78u);
  EXPECT_EQ(e.front(), "cnpj_cpf_prestador");
  EXPECT_EQ(e[50], "uf_local_prest");
  EXPECT_EQ(e[51], "cep_obra");
  EXPECT_EQ(e[61], "estado_regiao_exterior_obra");
  EXPECT_EQ(e[62], "cnpj_cpf_intermediario");
  EXPECT_EQ(e.back(), "email_intermediario");
  // Emptying the two deciding fields of the same invoice removes both optional blocks, which
  // leaves the 51 elements of the first one, the phone included.
  n.ConstrucaoCivil.Endereco.Endereco.clear();
  n.Intermediario.Identificacao.CpfCnpj.clear();
  EXPECT_EQ(Elementos(Gerar(s, n)).size(), 51u);
}

// ---------------------------------------------------------------------------------------
// Reader

// Written, read, written again: identical.
TEST(SigISSWeb, RoundTrip) {
  struct Caso {
    const char* nome;
    std::function<void(TNFSe&)> preparar;
  };
  const std::vector<Caso> casos = {
      {"plain", [](TNFSe&) {}},
      {"foreign taker",
       [](TNFSe& n) {
         n.Tomador.IdentificacaoTomador.Nif = "AR-778899";
         // The reader returns tpPJforaPais for a foreign taker even if it was written as tpPF, as
         // the end of this test shows. Starting with that type keeps the second writing equal to
         // the first.
         n.Tomador.IdentificacaoTomador.Tipo = tpPJforaPais;
       }},
      {"retained ISS with deductions and construction",
       [](TNFSe& n) {
         n.Servico.Valores.IssRetido = stRetencao;
         n.Servico.Valores.ValorServicos = 1500.5;
         n.Servico.Valores.ValorDeducoes = 100.25;
         // 1500.5 - 100.25 = 1400.25, the same amount the writer computes for valor_servico under
         // retention.
         n.Servico.Valores.BaseCalculo = 1400.25;
         n.Servico.Valores.AliquotaCofins = 3;
         // 3% of 1400.25 is 42.0075, which is 42.01 with the two decimals the document carries. An
         // unrounded value would not come back unchanged.
         n.Servico.Valores.ValorCofins = 42.01;
         n.ConstrucaoCivil.Endereco.Endereco = "RUA DA OBRA";
         n.ConstrucaoCivil.Endereco.CEP = "01001-000";
         n.ConstrucaoCivil.Art = "ART-1";
       }},
      {"intermediary, ISS due elsewhere, two lines",
       [](TNFSe& n) {
         n.Servico.Valores.IssRetido = stDevidoForaMunicipioNaoRetido;
         // The writer joins the lines with "|" and the reader turns that back into CR LF, so this
         // form of line break returns as it was.
         n.Servico.Discriminacao = "Linha um\r\nLinha dois";
         n.Intermediario.Identificacao.CpfCnpj = "98765432000198";
         n.Intermediario.RazaoSocial = "INTERMEDIARIO";
         n.Intermediario.Contato.Telefone = "1133334444";
       }},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(SigISSWeb());
    TNFSe& n = Nota(s);
    k.preparar(n);
    const std::string xml = Gerar(s, n);
    TNFSe lida;
    // Starts with the opposite of the expected type, so the check below can only pass if LerXML
    // really sets it.
    TtpXML tipo = txmlNFSe;
    std::string tratado;
    ASSERT_TRUE(Provedor(s).LerXML(xml, lida, tipo, tratado));
    EXPECT_EQ(tipo, txmlRPS);
    // The comparison is between the two texts, not the two invoices. A field that the writer does
    // not put into the document can therefore be lost in reading without failing this test.
    EXPECT_EQ(Gerar(s, lida), xml);
  }
  // The foreign taker is read back as a company abroad.
  Cenario s(SigISSWeb());
  TNFSe& n = Nota(s);
  // Nota leaves the type as tpPF, so the company type expected below can only come from the
  // reader.
  n.Tomador.IdentificacaoTomador.Nif = "AR-778899";
  TNFSe lida;
  TtpXML tipo = txmlNFSe;
  std::string tratado;
  ASSERT_TRUE(Provedor(s).LerXML(Gerar(s, n), lida, tipo, tratado));
  EXPECT_EQ(lida.Tomador.IdentificacaoTomador.Tipo, tpPJforaPais);
  // The document has one element for either number, so the NIF comes back in CpfCnpj.
  EXPECT_EQ(lida.Tomador.IdentificacaoTomador.CpfCnpj, "AR-778899");
}

TEST(SigISSWeb, ReaderOfTheNFSe) {
  Cenario s(SigISSWeb());
  const std::string valores =
      "<valor_nf>1500,50</valor_nf><deducao>0,50</deducao><valor_servico>1400,00</valor_servico>"
      "<iss_retido>S</iss_retido><aliq_iss>2,00</aliq_iss><valor_iss>30,00</valor_iss>"
      "<bc_pis>1000,00</bc_pis><aliq_pis>0,65</aliq_pis><valor_pis>6,50</valor_pis>"
      "<bc_inss>1200,00</bc_inss><valor_inss>10,00</valor_inss><regime>S</regime><cancelada>S</cancelada>";
  TNFSe n;
  // Set to the type that is not expected, so that the check after LerXML proves the reader has
  // determined it from the document.
  TtpXML tipo = txmlRPS;
  std::string tratado;
  ASSERT_TRUE(Provedor(s).LerXML(NFSeServico("10", valores), n, tipo, tratado));
  EXPECT_EQ(tipo, txmlNFSe);
  EXPECT_EQ(n.tpXML, txmlNFSe);
  EXPECT_EQ(n.Numero, "77");
  EXPECT_EQ(n.SeriePrestacao, "U");
  EXPECT_EQ(n.CodigoVerificacao, "AB12");
  EXPECT_EQ(n.DataEmissao, EncodeDate(2024, 3, 5));
  EXPECT_EQ(n.IdentificacaoRps.Numero, "10");
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.Tipo, tpPJdoMunicipio);
  EXPECT_EQ(n.Tomador.IdentificacaoTomador.Tipo, tpPF);
  EXPECT_EQ(n.Tomador.RazaoSocial, "CLIENTE & CIA");
  // The "|" of the document becomes CR LF, the reverse of what the writer does.
  EXPECT_EQ(n.Servico.Discriminacao, "Linha um\r\nLinha dois");
  EXPECT_EQ(n.OptanteSimplesNacional, snSim);
  EXPECT_EQ(n.SituacaoNfse, snCancelado);
  const TValores& v = n.Servico.Valores;
  EXPECT_DOUBLE_EQ(v.ValorServicos, 1500.5);
  // No base of the ISS stated (bc_pis and bc_inss are the federal taxes'): the services
  // less the deductions. The stated valor_servico is the net amount.
  EXPECT_DOUBLE_EQ(v.BaseCalculo, 1500);
  EXPECT_DOUBLE_EQ(v.AliquotaPis, 0.65);
  // With iss_retido "S" the stated valor_iss of 30,00 is also the retained amount.
  EXPECT_DOUBLE_EQ(v.ValorIssRetido, 30);
  // The stated PIS of 6.50 plus the INSS of 10.00. The retained ISS of 30 is not part of the
  // federal sum.
  EXPECT_DOUBLE_EQ(v.RetencoesFederais, 16.5);
  EXPECT_DOUBLE_EQ(v.ValorTotalNotaFiscal, 1500.5);
  EXPECT_DOUBLE_EQ(v.ValorLiquidoNfse, 1400);
  EXPECT_DOUBLE_EQ(n.ValoresNfse.ValorLiquidoNfse, v.ValorLiquidoNfse);

  // The same document without "<numero_nf>" is an RPS.
  TNFSe r;
  // Only numero_nf is removed, so every difference in the results below comes from the reader
  // taking the document as an RPS.
  ASSERT_TRUE(Provedor(s).LerXML(StringReplace(NFSeServico("10", valores), "<numero_nf>77</numero_nf>", "",
                                               rfReplaceAll),
                                 r, tipo, tratado));
  EXPECT_EQ(tipo, txmlRPS);
  EXPECT_EQ(r.SituacaoNfse, snNormal);  // "cancelada" is not read from an RPS
  EXPECT_DOUBLE_EQ(r.Servico.Valores.BaseCalculo, 1000);  // the first base stated, as written
  EXPECT_DOUBLE_EQ(r.Servico.Valores.ValorLiquidoNfse, 1400);
  // The document still says iss_retido "S" and valor_iss 30,00, but the retained amount is derived
  // only when reading the NFS-e form.
  EXPECT_DOUBLE_EQ(r.Servico.Valores.ValorIssRetido, 0);

  // An empty text is refused with an exception rather than with a false result, so callers of
  // LerXML must be ready for both.
  EXPECT_EQ(testsupport::MessageOf<Exception>([&] { Provedor(s).LerXML("", r, tipo, tratado); }),
            "Arquivo xml não carregado.");
}

// The retention code of the NFS-e form and the nature of operation it implies; the base
// of the ISS, which the NFS-e does not state, is computed (no services here: 0).
TEST(SigISSWeb, ReaderCodeTables) {
  struct Caso {
    // The bases member is raw XML appended after valor_iss, and an empty string adds nothing.
    std::string iss, bases;
    TnfseSituacaoTributaria retido;
    TnfseNaturezaOperacao natureza;
    double issRetido, base;
  };
  // "S" and "N" lead to no1, "F" and "D" to no2, and an unknown letter such as "X" falls back to
  // stNormal with no1. Only "S" turns the 30,00 of valor_iss into a retained amount. In the "N"
  // case the base is the 7,5 of valor_nf with nothing deducted, and the 9 of bc_inss stays out of
  // it.
  const std::vector<Caso> casos = {
      {"S", "<bc_pis>5</bc_pis><bc_inss>9</bc_inss>", stRetencao, no1, 30, 0},
      {"F", "<bc_pis>5</bc_pis>", stRetidoForaMunicipio, no2, 0, 0},
      {"D", "", stDevidoForaMunicipioNaoRetido, no2, 0, 0},
      {"N", "<valor_nf>7,5</valor_nf><bc_inss>9</bc_inss>", stNormal, no1, 0, 7.5},
      {"X", "", stNormal, no1, 0, 0},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.iss);
    Cenario s(SigISSWeb());
    TNFSe n;
    TtpXML tipo = txmlRPS;
    std::string tratado;
    ASSERT_TRUE(Provedor(s).LerXML(
        NFSeServico("10", "<iss_retido>" + k.iss + "</iss_retido><valor_iss>30,00</valor_iss>" + k.bases), n, tipo,
        tratado));
    EXPECT_EQ(n.Servico.Valores.IssRetido, k.retido);
    EXPECT_EQ(n.NaturezaOperacao, k.natureza);
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorIssRetido, k.issRetido);
    EXPECT_DOUBLE_EQ(n.Servico.Valores.BaseCalculo, k.base);
  }
}

// ---------------------------------------------------------------------------------------
// Provider

TEST(SigISSWeb, FactoryConfigurationAndTaxationTable) {
  Cenario s(SigISSWeb());
  TVexaNFSeProviderSigISSWeb& p = Provedor(s);
  const TConfigGeral& g = p.ConfigGeral();
  // These settings decide how the component treats the provider: one invoice per request, "|" as
  // line break, a login instead of a certificate, and a reason required for each cancellation.
  EXPECT_EQ(g.ModoEnvio, meUnitario);
  EXPECT_EQ(g.QuebradeLinha, "|");
  EXPECT_FALSE(g.UseCertificateHTTP);
  EXPECT_FALSE(g.ConsultaLote);
  EXPECT_FALSE(g.ConsultaNFSe);
  EXPECT_TRUE(g.CancPreencherMotivo);
  EXPECT_TRUE(g.Autenticacao().RequerLogin);
  EXPECT_FALSE(g.Autenticacao().RequerCertificado);
  // The list is compared whole, so offering a further operation fails here until the expectation
  // is extended.
  EXPECT_EQ(ServicosOferecidos(p),
            (std::vector<std::string>{"EnviarUnitario", "ConsultarRps", "CancelarNfse", "GerarToken"}));
  EXPECT_FALSE(p.ConfigSchemas().Validar);

  struct Caso {
    TTributacao valor;
    std::string codigo, descricao;
  };
  const std::vector<Caso> casos = {
      {ttIsentaISS, "1", "1 - Isenta de ISS"},
      {ttImune, "2", "2 - Imune"},
      {ttExigibilidadeSusp, "3", "3 - Exigibilidade Susp.Dec.J/Proc.A"},
      {ttTributavel, "4", "4 - Tributável"},
      {ttNaoIncidencianoMunic, "5", "5 - Não Incidência no Município"},
      {ttTributavelSN, "6", "6 - Tributável S.N."},
      {ttTributavelFixo, "7", "7 - Tributável Fixo"},
      {ttNaoTributavel, "8", "8 - Não Tributável"},
      {ttMEI, "9", "9 - Micro Empreendedor Individual(MEI)"},
  };
  // Each value is checked in both directions, to its code and back, along with its description. ok
  // starts as false so that a conversion that never touches it is noticed.
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.codigo);
    EXPECT_EQ(p.TributacaoToStr(k.valor), k.codigo);
    EXPECT_EQ(p.TributacaoDescricao(k.valor), k.descricao);
    bool ok = false;
    EXPECT_EQ(p.StrToTributacao(ok, k.codigo), k.valor);
    EXPECT_TRUE(ok);
  }
  // An unknown code also returns ttIsentaISS, the same value as the valid code "1". Only ok tells
  // the two apart, so a caller has to test it before using the result.
  bool ok = true;
  EXPECT_EQ(p.StrToTributacao(ok, "C"), ttIsentaISS);
  EXPECT_FALSE(ok);
}

// The four operations in both environments: method, address with its path, content
// type, the token header and the body.
TEST(SigISSWeb, GoldenRequests) {
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao ? "producao" : "homologacao");
    Cenario s(SigISSWeb(producao));
    // Both bases end in exactly one slash here, whichever way they were configured.
    const std::string base = producao ? kBaseProducao : std::string(kBaseHomologacao) + "/";
    Nota(s);
    Logar(s, {"<retorno>" + Sucesso() + "</retorno>"});
    s.c.Emitir("1", meUnitario, false);
    // The space in the series becomes "%20" in the address. The last argument does not appear in
    // the path at all.
    s.c.ConsultarNFSePorRps("10", "A 1", "1");
    Cancelar(s, "77", "U", "dois termos");
    const auto& reqs = s.http->Requisicoes();
    // Stops before the loop, which uses the request's position as an index into the lists of four
    // expected values.
    ASSERT_EQ(reqs.size(), 4u);
    const std::vector<std::string> urls = {base + "rest/login", base + "rest/nfes",
                                           base + "rest/nfes/pegaxml/10/serierps/A%201",
                                           base + "rest/nfes/cancela/77/serie/U/motivo/dois%20termos"};
    const std::vector<std::string> metodos = {"POST", "POST", "GET", "GET"};
    const std::vector<std::string> tipos = {"application/json", "text/xml", "application/json", "application/json"};
    const std::vector<std::string> titulos = {"login", "emissao", "consulta por RPS", "cancelamento"};
    std::string tabela;
    for (size_t i = 0; i < reqs.size(); ++i) {
      SCOPED_TRACE(titulos[i]);
      EXPECT_EQ(reqs[i].URL, urls[i]);
      EXPECT_EQ(reqs[i].Method, metodos[i]);
      EXPECT_EQ(reqs[i].MimeType, tipos[i]);
      // The login is the only request without the header, since the token does not exist until it
      // has been answered.
      EXPECT_EQ(reqs[i].HasHeader("Authorization"), i > 0);
      if (i > 0) {
        EXPECT_EQ(reqs[i].Header("Authorization"), "Bearer abc");
      }
      // The login and the emission carry a body. The query and the cancellation are GET requests
      // whose data is entirely in the path.
      EXPECT_EQ(reqs[i].Body.empty(), i >= 2);
      EXPECT_FALSE(reqs[i].CertificadoCliente);
      tabela += DescreverRequisicao(titulos[i], reqs[i], {"Authorization"});
    }
    // Each operation keeps its own response object, so all three outcomes can still be read after
    // the last request.
    EXPECT_TRUE(s.c.WebService().Emite().Sucesso);
    EXPECT_TRUE(s.c.WebService().ConsultaNFSeporRps().Sucesso);
    EXPECT_TRUE(s.c.WebService().CancelaNFSe().Sucesso);
    ConferirGolden(producao ? "sigissweb_requisicoes_producao.txt" : "sigissweb_requisicoes_homologacao.txt",
                   tabela);
  }
}

// The login: the user's digits, the password as a JSON string whatever it holds, in
// this order, built by the JSON library.
TEST(SigISSWeb, LoginBody) {
  Cenario s(SigISSWeb());
  s.ResponderTexto("Bearer abc");
  s.c.GerarToken();
  const std::string corpo = s.Ultima().Body;
  // The punctuation of the user is gone, while the quote and the backslash of the password each
  // gain a backslash. Comparing the full text also fixes the order of the two members, which the
  // parsing below could not show.
  EXPECT_EQ(corpo, "{\"login\":\"12345678909\",\"senha\":\"s3nh@\\\"x\\\\y\"}");
  const auto json = TVexaJSONObject::Parse(corpo);
  EXPECT_EQ(json->GetAsString("login"), "12345678909");
  EXPECT_EQ(json->GetAsString("senha"), "s3nh@\"x\\y");
}

// Each path segment is percent-encoded whole: a "/" or "?" of a value stays in its segment.
TEST(SigISSWeb, PathSegments) {
  struct Caso {
    std::string motivo, segmento;
  };
  // The reserved characters of an address are encoded too, not only the spaces. A "%" in the text
  // becomes "%25" once and is not encoded a second time: "100% pago" gives "100%25%20pago".
  const std::vector<Caso> casos = {
      {"dois termos", "dois%20termos"},
      {"a/b", "a%2Fb"},
      {"x?y=1&z#", "x%3Fy%3D1%26z%23"},
      {"100% pago", "100%25%20pago"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.motivo);
    Cenario s(SigISSWeb());
    Logar(s, {"<retorno>" + Sucesso() + "</retorno>"});
    // The number and the series need the same treatment as the reason. Left as it is, the "/" of
    // "7/8" would add a segment and move everything after it.
    Cancelar(s, "7/8", "U 1", k.motivo);
    EXPECT_EQ(s.Ultima().URL, std::string(kBaseProducao) + "rest/nfes/cancela/7%2F8/serie/U%201/motivo/" + k.segmento);
  }
  Cenario s(SigISSWeb());
  Logar(s, {"<retorno>" + Sucesso() + "</retorno>"});
  s.c.ConsultarNFSePorRps("1?2", "A/B", "1");
  EXPECT_EQ(s.Ultima().URL, std::string(kBaseProducao) + "rest/nfes/pegaxml/1%3F2/serierps/A%2FB");
}

// The emission body: the ISO-8859-1 declaration directly followed by the document, no
// line break, its bytes in that code page.
TEST(SigISSWeb, EmissionBody) {
  Cenario s(SigISSWeb());
  // The accented bytes expected in the body below require the accents to be still there when the
  // text is converted.
  s.c.Configuracoes().Geral().RetirarAcentos = false;
  TNFSe& n = Nota(s);
  // Mixes letters that exist in ISO-8859-1 with others that do not: the euro sign becomes "?",
  // while Š and Ł are reduced to S and L.
  n.Tomador.RazaoSocial = "JOÃO Ação € Šimon Łukasz";
  n.Servico.Discriminacao = "Corte\r\nEscova";
  Logar(s, {"<retorno>" + Sucesso() + "</retorno>"});
  s.c.Emitir("1", meUnitario, false);
  const std::string corpo = s.Ultima().Body;
  // rfind with position 0 can match only at the very start, so a result of 0 means that the body
  // begins with this text.
  ASSERT_EQ(corpo.rfind(std::string(kDeclaracao) + "<notafiscal>", 0), 0u) << corpo;
  EXPECT_EQ(corpo.find('\n'), std::string::npos);
  EXPECT_EQ(corpo.find('\r'), std::string::npos);
  EXPECT_NE(corpo.find("<razao_social_destinatario>JO\xC3"
                       "O A\xE7\xE3o ? Simon Lukasz</razao_social_destinatario>"),
            std::string::npos)
      << corpo;
  EXPECT_NE(corpo.find("<descricao>Corte|Escova</descricao>"), std::string::npos);
  // The request kept by the response and the invoice's RPS are the text, in UTF-8; the
  // RPS carries no declaration that would name another code page.
  EXPECT_NE(s.c.WebService().Emite().ArquivoEnvio.find("JOÃO Ação € Šimon Łukasz"), std::string::npos);
  const std::string rps = s.c.NotasFiscais().Items(0)->XmlRps;
  EXPECT_EQ(rps.rfind("<notafiscal><cnpj_cpf_prestador>", 0), 0u) << rps;
  EXPECT_NE(rps.find("JOÃO Ação € Šimon Łukasz"), std::string::npos);
}

TEST(SigISSWeb, Latin1Conversion) {
  struct Caso {
    std::string texto, latin1;
  };
  // A character outside the code page is replaced by its base letter or letters, such as "OE" for
  // "Œ", or else by one "?". The count goes by character and not by UTF-8 byte: the three bytes of
  // the euro sign give a single "?". In the last case "\xF3" ends its own literal because the "d"
  // after it is a hex digit and would be read as part of the escape.
  const std::vector<Caso> casos = {
      {"abc", "abc"},
      {"ção", "\xE7\xE3o"},
      {"ÿ", "\xFF"},
      {"Œuvre œ", "OEuvre oe"},
      {"Žž Ÿ ƒ", "Zz Y f"},
      {"€ “x” — ✓", "? ?x? ? ?"},
      {"Łódź", "L\xF3" "dz"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.texto);
    EXPECT_EQ(TVexaNFSeXWebserviceSigISSWeb::ParaLatin1(k.texto), k.latin1);
  }
}

// What each operation checks before anything is sent.
TEST(SigISSWeb, ChecksBeforeSending) {
  struct Caso {
    const char* nome;
    std::function<void(OpcoesCenario&)> opcoes;
    // The missing-token cases set this to false. The others log in first, so the error they get
    // cannot be the lack of a token.
    bool logar;
    std::function<void(Cenario&)> executar;
    std::function<const TNFSeWebserviceResponse&(Cenario&)> resposta;
    Item erro;
  };
  // Returns the action for the given number of invoices, numbered from 10 upwards. The count is
  // captured by value because the returned function runs long after this call has ended.
  auto emitir = [](int notas) {
    return [notas](Cenario& s) {
      for (int i = 0; i < notas; ++i) Nota(s, std::to_string(10 + i));
      s.c.Emitir("1", meUnitario, false);
    };
  };
  // The explicit return type matters: without it the lambda would return a copy, and the reference
  // handed out through std::function would point to an object already destroyed. The reference to
  // the base type lets the loop treat all operations alike.
  auto emite = [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().Emite(); };
  auto consulta = [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); };
  auto cancela = [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); };
  auto token = [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().GerarToken(); };
  auto nada = [](OpcoesCenario&) {};
  const Item semToken{"X213", "Não foi retornado nenhum Token."};
  const std::vector<Caso> casos = {
      {"login without user", [](OpcoesCenario& o) { o.WSUser = ""; }, false, [](Cenario& s) { s.c.GerarToken(); },
       token, {"X119", "Emitente.WSUser não informado."}},
      {"login with a user without digits", [](OpcoesCenario& o) { o.WSUser = "usuario"; }, false,
       [](Cenario& s) { s.c.GerarToken(); }, token, {"X119", "Emitente.WSUser não informado."}},
      {"login without password", [](OpcoesCenario& o) { o.WSSenha = ""; }, false,
       [](Cenario& s) { s.c.GerarToken(); }, token, {"X120", "Emitente.WSSenha não informada."}},
      {"emission without invoice", nada, true, emitir(0), emite, {"X002", "Nenhum RPS adicionado ao componente."}},
      {"emission of two invoices", nada, true, emitir(2), emite,
       {"X003", "Conjunto de RPS transmitidos (máximo de 1 RPS) excedido. Quantidade atual: 2"}},
      {"emission without token", nada, false, emitir(1), emite, semToken},
      {"two invoices in a lot mode", nada, true,
       [](Cenario& s) {
         // The limit of one RPS holds for the lot mode as well, so choosing meLoteAssincrono is no
         // way to send several invoices.
         Nota(s, "10");
         Nota(s, "11");
         s.c.Emitir("1", meLoteAssincrono, false);
       },
       emite, {"X003", "Conjunto de RPS transmitidos (máximo de 1 RPS) excedido. Quantidade atual: 2"}},
      {"query without RPS number", nada, true, [](Cenario& s) { s.c.ConsultarNFSePorRps("", "A", "1"); }, consulta,
       {"X102", "Número do RPS não informado."}},
      {"query without series", nada, true, [](Cenario& s) { s.c.ConsultarNFSePorRps("10", "", "1"); }, consulta,
       {"X103", "Série do Rps não informada."}},
      {"query without token", nada, false, [](Cenario& s) { s.c.ConsultarNFSePorRps("10", "A", "1"); }, consulta,
       semToken},
      {"cancellation without number", nada, true, [](Cenario& s) { Cancelar(s, "", "U", "erro"); }, cancela,
       {"X108", "Número da NFSe não informado."}},
      {"cancellation without series", nada, true, [](Cenario& s) { Cancelar(s, "77", "", "erro"); }, cancela,
       {"X112", "Série da NFSe não informada."}},
      {"cancellation without reason", nada, true, [](Cenario& s) { Cancelar(s, "77", "U", " "); }, cancela,
       {"X110", "Motivo do Cancelamento não informado."}},
      {"cancellation without token", nada, false, [](Cenario& s) { Cancelar(s, "77", "U", "erro"); }, cancela,
       semToken},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    OpcoesCenario o = SigISSWeb();
    // The options have to be changed before the scenario is built, because it is built from them.
    k.opcoes(o);
    Cenario s(o);
    if (k.logar) Logar(s, {});
    // Counted after the optional login, so that the login's own request is not mistaken for one
    // made by the operation under test.
    const size_t antes = s.http->Requisicoes().size();
    k.executar(s);
    const TNFSeWebserviceResponse& r = k.resposta(s);
    // The whole list is compared, so a second error beside the expected one fails the case as
    // well.
    EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{k.erro});
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(s.http->Requisicoes().size(), antes);
  }
}

// The login's answer: its first "descricao" holding "Bearer" is the token, as it is.
TEST(SigISSWeb, LoginAnswers) {
  struct Caso {
    const char* nome;
    std::string resposta;
    std::string token;
    std::vector<Item> erros;
  };
  // The token may come as plain text or inside the XML, where its entities are decoded once and a
  // trailing line break is dropped. A line break inside it is refused, since CR LF would end the
  // Authorization header and start another one. Text without "Bearer" is an error message, and a
  // success entry without a token gives X213.
  const std::vector<Caso> casos = {
      {"plain text", "Bearer abc", "Bearer abc", {}},
      {"plain text with a line break at the end", "Bearer abc\r\n", "Bearer abc", {}},
      {"XML", "<?xml version=\"1.0\"?><retorno><erros><erro><codigo>0</codigo><descricao>Bearer eyJ.x&amp;y"
              "</descricao></erro></erros></retorno>",
       "Bearer eyJ.x&y", {}},
      {"error list", "<retorno>" + Erros({{"401", "Usuário ou senha inválidos"}}) + "</retorno>", "",
       {{"401", "Usuário ou senha inválidos"}}},
      {"plain error text", "Unauthorized", "", {{"", "Unauthorized"}}},
      {"success without token", "<retorno>" + Sucesso() + "</retorno>", "", {{"X213", "Não foi retornado nenhum Token."}}},
      {"token holding a line break",
       "<retorno><erros><erro><descricao>Bearer a&#13;&#10;X-Outro: 1</descricao></erro></erros></retorno>", "",
       {{"X213", "Não foi retornado nenhum Token."}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(SigISSWeb());
    s.ResponderTexto(k.resposta);
    // Meant for the query further down. When the login yields no token, it is never used.
    s.ResponderTexto("<retorno>" + Sucesso() + "</retorno>");
    s.c.GerarToken();
    const TNFSeGerarTokenResponse& r = s.c.WebService().GerarToken();
    EXPECT_EQ(r.Token, k.token);
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_EQ(r.Sucesso, k.erros.empty());
    // The next request carries the token exactly as stored, or is not made.
    s.c.ConsultarNFSePorRps("10", "A", "1");
    // One request is the login alone: without a token the query stops at its own check before
    // reaching the transport.
    EXPECT_EQ(s.http->Requisicoes().size(), k.token.empty() ? 1u : 2u);
    if (!k.token.empty()) {
      EXPECT_EQ(s.Ultima().Header("Authorization"), k.token);
    }
  }
  // A new login clears the token of the last one.
  Cenario s(SigISSWeb());
  s.ResponderTexto("Bearer abc");
  // The second login is answered with a refusal. If the old "Bearer abc" survived it, later
  // requests would go out with a token from a login that is no longer the last one.
  s.ResponderTexto("Negado");
  s.c.GerarToken();
  s.c.GerarToken();
  EXPECT_EQ(s.c.WebService().GerarToken().Token, "");
}

// Emission answers: the service's messages other than its success text are errors; a
// plain-text answer is one error with its text.
TEST(SigISSWeb, EmissionAnswers) {
  struct Caso {
    const char* nome;
    std::string resposta;
    std::vector<Item> erros;
  };
  // Besides the success entry, which is dropped wherever it stands in the list, the cases cover
  // the reading itself. Entities are decoded only once, so "&amp;lt;" ends as "&lt;" and not as
  // "<". The bytes of an ISO-8859-1 answer are converted before the success text is compared, and
  // a bare "&" does not prevent the error from being found.
  const std::vector<Caso> casos = {
      {"success only", "<retorno>" + Sucesso() + "</retorno>", {}},
      {"errors beside the success text",
       "<retorno>" + Erros({{"E1", "Falha 1"}, {"", "Operação concluída com sucesso"}, {"E2", "A &amp;lt; B"}}) +
           "</retorno>",
       {{"E1", "Falha 1"}, {"E2", "A &lt; B"}}},
      {"error list as the root", Erros({{"E9", "Sem lista"}}), {{"E9", "Sem lista"}}},
      {"plain text", "Servico indisponivel & fora do ar", {{"", "Servico indisponivel & fora do ar"}}},
      {"answer in ISO-8859-1",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><retorno><erros><erro><codigo>7</codigo><descricao>"
       "Opera\xE7\xE3o inv\xE1lida</descricao></erro></erros></retorno>",
       {{"7", "Operação inválida"}}},
      {"answer in ISO-8859-1 with the success text",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><retorno><erros><erro><codigo></codigo><descricao>"
       "Opera\xE7\xE3o conclu\xED" "da com sucesso</descricao></erro></erros></retorno>",
       {}},
      {"XML that is not well-formed", "<retorno><erros><erro><codigo>3</codigo><descricao>Silva & Filhos"
                                      "</descricao></erro></erros></retorno>",
       {{"3", "Silva & Filhos"}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(SigISSWeb());
    Nota(s);
    Logar(s, {k.resposta});
    s.c.Emitir("1", meUnitario, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_EQ(r.Sucesso, k.erros.empty());
    // No invoice is read from an answer without one.
    EXPECT_EQ(s.c.NotasFiscais().Count(), 1);
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "");
  }
}

// An answer carrying the NFS-e fills the invoice of its RPS (or a new one) and the response.
TEST(SigISSWeb, AnswersWithTheNFSe) {
  // The two federal bases, 150 and 180, differ from the 200 of valor_nf, so the check of
  // BaseCalculo reveals which of them was taken.
  const std::string valores = "<valor_nf>200,00</valor_nf><bc_pis>150</bc_pis><bc_inss>180,00</bc_inss>";
  {
    Cenario s(SigISSWeb());
    // Saving has to be on for the "-nfse.xml" file checked at the end of this block.
    s.c.Configuracoes().Arquivos().Salvar = true;
    Nota(s, "10");
    Logar(s, {NFSeServico("10", valores)});
    s.c.Emitir("1", meUnitario, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.NumeroNota, "77");
    EXPECT_EQ(r.SerieNota, "U");
    EXPECT_EQ(r.CodigoVerificacao, "AB12");
    EXPECT_EQ(r.NumeroRps, "10");
    EXPECT_EQ(r.SerieRps, "A");
    EXPECT_EQ(r.Data, EncodeDate(2024, 3, 5));
    // Still one invoice: the answer names RPS 10, the number given to Nota, so the data goes into
    // that invoice and no second one is added.
    ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
    const TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
    EXPECT_EQ(nota.NFSe().Numero, "77");
    EXPECT_DOUBLE_EQ(nota.NFSe().Servico.Valores.BaseCalculo, 200);  // computed: no deductions
    EXPECT_TRUE(nota.Confirmada);
    EXPECT_FALSE(ArquivosTerminadosEm(s.dir.path(), "-nfse.xml").empty());
  }
  // The loop variable is declared as std::string so that each literal is converted and can be
  // joined to the trace text with "+".
  for (const std::string rps : {"10", "99"}) {
    SCOPED_TRACE("query answer of RPS " + rps);
    Cenario s(SigISSWeb());
    Nota(s, "10");
    Logar(s, {NFSeServico(rps, valores)});
    s.c.ConsultarNFSePorRps(rps, "A", "1");
    const TNFSeConsultaNFSeporRpsResponse& r = s.c.WebService().ConsultaNFSeporRps();
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.NumeroNota, "77");
    EXPECT_EQ(r.CodigoVerificacao, "AB12");
    // RPS 10 is the invoice of the list; RPS 99 becomes a new one.
    ASSERT_EQ(s.c.NotasFiscais().Count(), rps == "10" ? 1 : 2);
    // The last item is the right one in both cases: the only invoice for RPS 10, the one just
    // added for RPS 99.
    const TNFSe& lida = s.c.NotasFiscais().Items(s.c.NotasFiscais().Count() - 1)->NFSe();
    EXPECT_EQ(lida.Numero, "77");
    EXPECT_EQ(lida.IdentificacaoRps.Numero, rps);
    EXPECT_EQ(lida.tpXML, txmlNFSe);
  }
}

TEST(SigISSWeb, CancellationAnswer) {
  struct Caso {
    const char* nome;
    std::string resposta;
    std::string protocolo, situacao;
    std::vector<Item> erros;
  };
  // Protocolo comes from "protocolo" and Situacao from "codigoStatus". The status is kept in a
  // refusal too, and an answer without a protocol leaves that field empty.
  const std::vector<Caso> casos = {
      {"accepted", "<retorno><protocolo>P-1</protocolo><codigoStatus>200</codigoStatus>" + Sucesso() + "</retorno>",
       "P-1", "200", {}},
      {"refused",
       "<retorno><codigoStatus>400</codigoStatus>" + Erros({{"12", "Nota já cancelada"}}) + "</retorno>", "",
       "400", {{"12", "Nota já cancelada"}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(SigISSWeb());
    Logar(s, {k.resposta});
    Cancelar(s, "77", "U", "erro de digitacao");
    const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
    EXPECT_EQ(r.Protocolo, k.protocolo);
    EXPECT_EQ(r.Situacao, k.situacao);
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_EQ(r.Sucesso, k.erros.empty());
  }
}

// The password and the token never reach a saved file in clear: neither the login's
// request and answer, nor the later requests.
TEST(SigISSWeb, CredentialsMaskedInSavedFiles) {
  // The token arrives once as plain text and once inside XML, since the saved answer has to be
  // masked in either form.
  for (const std::string login : {"Bearer tok-secreto-1", "<retorno><erros><erro><descricao>Bearer tok-secreto-1"
                                                          "</descricao></erro></erros></retorno>"}) {
    SCOPED_TRACE(login);
    Cenario s(SigISSWeb());
    // All three saving switches are turned on so that the search below covers the files of each
    // kind.
    s.c.Configuracoes().Geral().Salvar = true;
    s.c.Configuracoes().WebServices().Salvar = true;
    s.c.Configuracoes().Arquivos().Salvar = true;
    Nota(s, "10");
    const std::string sucesso = "<retorno>" + Sucesso() + "</retorno>";
    Logar(s, {sucesso, sucesso, sucesso}, login);
    s.c.Emitir("1", meUnitario, false);
    s.c.ConsultarNFSePorRps("10", "A", "1");
    Cancelar(s, "77", "U", "erro");
    ASSERT_EQ(s.http->Requisicoes().size(), 4u);
    // Masking concerns only what is written to disk. The request itself must still carry the real
    // token.
    EXPECT_EQ(s.http->Requisicoes()[3].Header("Authorization"), "Bearer tok-secreto-1");
    // The password is searched for in two pieces, the part before its quote and the part after it.
    // The second has its backslash doubled, as it stands in the JSON body of the login.
    const ArquivosSalvos salvos =
        ConferirArquivosSalvos(s.dir.path(), {"tok-secreto-1", "s3nh@", "x\\\\y"}, "********");
    // Four requests with one answer each make eight files. The minimum keeps the test from passing
    // merely because nothing was saved.
    EXPECT_GE(salvos.Total, 8);
    EXPECT_GE(salvos.Mascarados, 2);  // the login's request and answer at least
  }
}

// Without an address in the catalogue an operation ends with the missing-address error.
TEST(SigISSWeb, MissingAddress) {
  OpcoesCenario o = SigISSWeb();
  // User and password stay valid, so the missing address is the only thing that can stop the
  // login.
  o.Catalogo.clear();
  Cenario s(o);
  s.c.GerarToken();
  const TNFSeGerarTokenResponse& r = s.c.WebService().GerarToken();
  // An ASSERT, because the next line reads the first error and needs the list to hold one.
  ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
  EXPECT_EQ(r.Erros().Items(0).Descricao, FaltaEndereco("SigISSWeb", true, "GerarToken").Descricao);
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
