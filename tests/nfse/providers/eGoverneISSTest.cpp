// The eGoverneISS family: the data-contract "NotaFiscal" writer (golden documents from a
// table, the layout's rules), the reader (the writer's document field by field, written,
// read and written again), the provider over the recording transport (golden requests of
// the five operations in both environments, the lot and single sending, the canned
// answers, the lot code, the access key kept out of everything but the request, the
// escaping of the values put into the messages, the catalogue values it needs) and the
// embedded catalogue.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"
#include "eGoverneISS.GravarXml.hpp"
#include "eGoverneISS.Provider.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Contract namespace of the service. The trailing slash matters because the SOAPAction checks join
// this text directly to "INotaFiscalEletronicaServico/" and the operation. Resposta and
// CatalogueValues spell the same address out as a literal, so a change here has to be made there
// too.
constexpr const char* kContrato = "http://tempuri.org/";
// Key carried by the scenarios unless a test sets its own. GerarXML returns it in clear, which the
// "access key" row of WriterRules relies on, whereas the notes' XmlRps is expected masked.
constexpr const char* kChave = "CHAVE-EIS-123";
// Error text expected when the result gives nothing to report from: no "Erro" at all, or an empty
// one with both messages empty. "Erro" "false" with an empty message is a success and must not
// produce it.
constexpr const char* kSemRetorno = "Ocorreu um erro, sem retorno do provedor";

// Returned by value so that a test can change a field (the key, the namespace, ComEnderecos)
// before it builds its Cenario from it. The same contract namespace goes to both environments,
// which leaves the address and the "Homologacao" field to tell production from homologation.
OpcoesCenario EGoverneISS(bool Producao = true, const std::string& Versao = "") {
  OpcoesCenario o;
  o.Provedor = "eGoverneISS";
  o.Versao = Versao;
  o.Producao = Producao;
  o.NameSpace = {kContrato, kContrato};
  o.WSChaveAcesso = kChave;
  return o;
}

// Throws rather than returning null, so a scenario for which the factory chose another class fails
// with a readable message instead of a crash. The reference points into the object held by the
// scenario's component: use it while the scenario lives.
TVexaNFSeProvidereGoverneISS& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProvidereGoverneISS*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor eGoverneISS");
  return *p;
}

// An invoice with every field of the layout filled.
TNFSe& Completa(Cenario& s, const std::string& Numero = "10") {
  // Each call adds a new note to the scenario, so calling it in a loop builds a lot. The note is
  // returned by reference so that a test can alter it in place before the document is generated.
  TNFSe& n = s.NovaNota(Numero);
  n.Producao = snSim;
  n.DataEmissaoRps = EncodeDate(2024, 3, 15);
  n.OptanteSimplesNacional = snSim;
  // The line break is deliberate. The writer turns it into ";" ("Pedido 10;Entrega na loja") and
  // the reader turns it back into CR LF, and both tests compare against this text.
  n.OutrasInformacoes = "Pedido 10\r\nEntrega na loja";
  n.NfseSubstituida = "55";
  n.EqptoRecibo = "E1";
  n.ConstrucaoCivil.CodigoObra = "OB1";
  n.ConstrucaoCivil.Art = "ART9";
  n.ConstrucaoCivil.nCei = "CEI7";
  n.Servico.ItemListaServico = "06.01";
  auto& v = n.Servico.Valores;
  v.Aliquota = 2;
  v.ValorServicos = 100;
  v.ValorDeducoes = 5;
  // The five federal amounts are 1.5 + 3.25 + 1 + 4 + 2 = 11.75, the total ReaderFields expects in
  // RetencoesFederais. OutrasRetencoes (0.5) stays outside that sum, so changing any of the five
  // means changing the expected total.
  v.ValorPis = 1.5;
  v.ValorCofins = 3.25;
  v.ValorInss = 1;
  v.ValorIr = 4;
  v.ValorCsll = 2;
  v.OutrasRetencoes = 0.5;
  v.ValorRepasse = 7;
  v.IssRetido = stRetencao;
  auto& t = n.Tomador;
  t.RazaoSocial = "CLIENTE TESTE";
  t.IdentificacaoTomador.CpfCnpj = "12345678909";
  t.IdentificacaoTomador.InscricaoMunicipal = "778899";
  t.Contato.Email = "cliente@example.com";
  // Eleven digits with punctuation. The writer takes the last eight as the phone (87654321) and
  // what is left in front as the area code (119); the reader joins the two again as 11987654321.
  t.Contato.Telefone = "(11) 98765-4321";
  t.Endereco.TipoLogradouro = "RUA";
  t.Endereco.Endereco = "RUA A";
  t.Endereco.Numero = "1";
  t.Endereco.Complemento = "SALA 2";
  t.Endereco.Bairro = "CENTRO";
  t.Endereco.xMunicipio = "OSASCO";
  t.Endereco.UF = "SP";
  // Stored with its hyphen to show two treatments: the taker's address is written as digits only
  // (06010000), while the place of service keeps the text as stored (06010-000).
  t.Endereco.CEP = "06010-000";
  t.Endereco.xPais = "BRASIL";
  return n;
}

// Every amount of the invoice zero.
void ZerarValores(TNFSe& n) {
  // IssRetido is left as Completa set it, because it is a choice and not an amount. "Valor" and
  // "ValorDeducao" are still written as 0.00 afterwards, while an optional amount such as
  // "ValorPisPasep" disappears from the document.
  auto& v = n.Servico.Valores;
  for (double* d : {&v.Aliquota, &v.ValorServicos, &v.ValorDeducoes, &v.ValorPis, &v.ValorCofins, &v.ValorInss,
                    &v.ValorIr, &v.ValorCsll, &v.OutrasRetencoes, &v.ValorRepasse})
    *d = 0;
}

// The result starts at the root's own tag, and callers depend on that: Valor puts it inside
// another element, where an XML declaration would be malformed, and ReaderFields cuts the opening
// tag off by its length.
std::string Gerar(Cenario& s, int Indice = 0) {
  return RemoverDeclaracaoXML(Trim(s.c.NotasFiscais().Items(Indice)->GerarXML()));
}

// The text of the element at the path (local names from the root); "(ausente)" when a
// step is missing. The writer's document declares none of its prefixes: it is read as
// the service reads it, inside an element that declares them.
std::string Valor(const std::string& Xml, const std::vector<std::string>& Caminho) {
  TVexaXmlDocument d;
  d.LoadFromXml("<r xmlns:eis=\"urn:eis\" xmlns:eis1=\"urn:eis1\" xmlns:eis2=\"urn:eis2\">" + Xml + "</r>");
  // The walk starts at the wrapper "r", so the first name of the path is the document's real root
  // ("NotaFiscal"). NomesFilhos works differently: there the first name stands for the root
  // itself.
  const TVexaXmlNode* n = d.Root();
  for (const std::string& passo : Caminho) n = Filho(n, passo);
  // Keeps two results apart: an element that is there but empty gives an empty text, and one that
  // is not there gives "(ausente)". Rules about omitted fields need that difference.
  return n ? n->Content() : "(ausente)";
}

// The names of the element children at the path of a parsed request.
std::vector<std::string> NomesFilhos(const std::string& Xml, const std::vector<std::string>& Caminho) {
  TVexaXmlDocument d;
  d.LoadFromXml(Xml);
  const TVexaXmlNode* n = d.Root();
  // Starts at 1 because n is already the root; the first name of the path is there for the reader
  // and is not compared. A step that cannot be found ends the walk and gives an empty list, the
  // same result as an element with no children.
  for (size_t i = 1; n && i < Caminho.size(); ++i) n = Filho(n, Caminho[i]);
  std::vector<std::string> r;
  if (!n) return r;
  // Text nodes are skipped, so white space between the tags would not change the result. Repeated
  // names are kept, which lets a test count the notes of a lot.
  for (const TVexaXmlNode* f : n->Childrens())
    if (f->NodeType() == ntElement) r.push_back(f->Name());
  return r;
}

// The service's answer: "<Operation>Response" in the contract namespace around the
// result, whose fields are in the message data contract ("a:").
std::string Resposta(const std::string& Operacao, const std::string& Conteudo) {
  // Both element names derive from the operation: "Emitir" gives "EmitirResponse" around
  // "EmitirResult". The "i" prefix is declared here because Ok uses "i:nil". With an empty
  // Conteudo the result element is still there but has no fields, which is a case of its own in
  // ResultMessages.
  return "<" + Operacao + "Response xmlns=\"http://tempuri.org/\"><" + Operacao +
         "Result xmlns:a=\"http://schemas.datacontract.org/2004/07/Eissnfe.Negocio.WebServices.Mensagem\" "
         "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">" +
         Conteudo + "</" + Operacao + "Result></" + Operacao + "Response>";
}

// An answer that reports no error. An empty Mensagem leaves the response without alerts and any
// other text becomes one alert. Resto goes after the messages, where the list of generated notes
// is placed.
std::string Ok(const std::string& Mensagem, const std::string& Resto = "") {
  return "<a:Erro>false</a:Erro><a:Mensagem>" + Mensagem + "</a:Mensagem><a:MensagemErro i:nil=\"true\"/>" + Resto;
}

// Fills the number and nothing else, which is enough to pass the check made before a cancellation
// is sent. The test for a cancellation without a number builds an empty TInfCancelamento instead.
TInfCancelamento Cancelamento(const std::string& Numero) {
  TInfCancelamento inf;
  inf.NumeroNFSe = Numero;
  return inf;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Writer

TEST(eGoverneISS, GoldenNotaFiscalDocuments) {
  // A case is the complete invoice plus one change, compared with the golden file of that name. A
  // new field in Completa or in the writer therefore shows in several golden files at once.
  struct Caso {
    const char* golden;
    std::function<void(TNFSe&)> mudar;
  };
  const std::vector<Caso> casos = {
      {"egoverneiss_nota_producao.xml", [](TNFSe&) {}},
      {"egoverneiss_nota_homologacao_sem_rps.xml",
       [](TNFSe& n) {
         // Two changes share one document: the environment gives "Homologacao" "true", and the
         // empty number removes both "NumeroRecibo" and "DataRecibo".
         n.Producao = snNao;
         n.IdentificacaoRps.Numero.clear();
       }},
      {"egoverneiss_nota_pais_vazio.xml", [](TNFSe& n) { n.Tomador.Endereco.xPais.clear(); }},
      {"egoverneiss_nota_pais_minusculo.xml", [](TNFSe& n) { n.Tomador.Endereco.xPais = "brasil"; }},
      {"egoverneiss_nota_cpf_pontuado.xml", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "123.456.789-09"; }},
      {"egoverneiss_nota_telefone_9.xml", [](TNFSe& n) { n.Tomador.Contato.Telefone = "98765-4321"; }},
      {"egoverneiss_nota_sem_tomador.xml", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj.clear(); }},
      {"egoverneiss_nota_valores_zero.xml", [](TNFSe& n) { ZerarValores(n); }},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.golden);
    // A new scenario for each case keeps one case's changes from reaching the next and keeps the
    // altered note at index 0, the one Gerar reads by default.
    Cenario s(EGoverneISS());
    k.mudar(Completa(s));
    ConferirGolden(k.golden, Gerar(s));
  }
}

// The layout's rules, each where it shows.
TEST(eGoverneISS, WriterRules) {
  // One rule per row: the change to the complete invoice, the path to look at and the text
  // expected there. "(ausente)" as the expected text means that the element must not be written.
  struct Caso {
    const char* nome;
    std::function<void(TNFSe&)> mudar;
    std::vector<std::string> caminho;
    std::string esperado;
  };
  // The phone rows follow from taking the last eight digits first. "(11) 3333-4444" leaves 11,
  // which is written as the area code; "98765-4321" leaves a single 9, which is dropped and gives
  // no "DDD" element at all.
  const std::vector<Caso> casos = {
      {"CPF of 11 digits", [](TNFSe&) {}, {"NotaFiscal", "Tomador", "CPF"}, "12345678909"},
      // The digits choose the element: punctuation does not make a CPF a CNPJ.
      {"punctuated CPF is written as CPF",
       [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "123.456.789-09"; }, {"NotaFiscal", "Tomador", "CPF"},
       "123.456.789-09"},
      {"punctuated CPF: no CNPJ", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "123.456.789-09"; },
       {"NotaFiscal", "Tomador", "CNPJ"}, "(ausente)"},
      {"punctuated CNPJ is written as CNPJ",
       [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "11.222.333/0001-81"; },
       {"NotaFiscal", "Tomador", "CNPJ"}, "11.222.333/0001-81"},
      {"phone of 11 digits: 3-digit area code", [](TNFSe&) {}, {"NotaFiscal", "Tomador", "DDD"}, "119"},
      {"phone of 11 digits: last 8 digits", [](TNFSe&) {}, {"NotaFiscal", "Tomador", "Telefone"}, "87654321"},
      {"phone of 10 digits: 2-digit area code", [](TNFSe& n) { n.Tomador.Contato.Telefone = "(11) 3333-4444"; },
       {"NotaFiscal", "Tomador", "DDD"}, "11"},
      {"phone of 9 digits: no area code", [](TNFSe& n) { n.Tomador.Contato.Telefone = "98765-4321"; },
       {"NotaFiscal", "Tomador", "DDD"}, "(ausente)"},
      {"phone of 9 digits: last 8", [](TNFSe& n) { n.Tomador.Contato.Telefone = "98765-4321"; },
       {"NotaFiscal", "Tomador", "Telefone"}, "87654321"},
      {"taker's postal code as digits", [](TNFSe&) {}, {"NotaFiscal", "Tomador", "Endereco", "CEP"}, "06010000"},
      {"place of service's postal code as stored", [](TNFSe&) {}, {"NotaFiscal", "CEPPrestacaoServico"}, "06010-000"},
      {"production", [](TNFSe&) {}, {"NotaFiscal", "Homologacao"}, "false"},
      {"homologation", [](TNFSe& n) { n.Producao = snNao; }, {"NotaFiscal", "Homologacao"}, "true"},
      {"empty RPS number: no receipt number", [](TNFSe& n) { n.IdentificacaoRps.Numero.clear(); },
       {"NotaFiscal", "NumeroRecibo"}, "(ausente)"},
      {"empty RPS number: no receipt date", [](TNFSe& n) { n.IdentificacaoRps.Numero.clear(); },
       {"NotaFiscal", "DataRecibo"}, "(ausente)"},
      {"receipt date", [](TNFSe&) {}, {"NotaFiscal", "DataRecibo"}, "2024-03-15"},
      {"BRASIL is at home", [](TNFSe&) {}, {"NotaFiscal", "TomadorEstrangeiro"}, "false"},
      // Brazil whatever its letter case or accents: a domestic service keeps its ISS.
      {"lower-case brasil is at home", [](TNFSe& n) { n.Tomador.Endereco.xPais = "brasil"; },
       {"NotaFiscal", "SemIncidenciaISS"}, "false"},
      {"Brasil is at home", [](TNFSe& n) { n.Tomador.Endereco.xPais = " Brasil "; },
       {"NotaFiscal", "TomadorEstrangeiro"}, "false"},
      {"accented BRASÍL is at home", [](TNFSe& n) { n.Tomador.Endereco.xPais = "BRASÍL"; },
       {"NotaFiscal", "SemIncidenciaISS"}, "false"},
      {"another country is abroad", [](TNFSe& n) { n.Tomador.Endereco.xPais = "Argentina"; },
       {"NotaFiscal", "SemIncidenciaISS"}, "true"},
      {"no name: Brazil's code is at home",
       [](TNFSe& n) {
         // The name is cleared first because Completa fills in BRASIL; the code is what decides
         // here. 1058 gives "false", and 639 in the next row gives "true". With neither name nor
         // code the taker counts as at home.
         n.Tomador.Endereco.xPais.clear();
         n.Tomador.Endereco.CodigoPais = 1058;
       },
       {"NotaFiscal", "TomadorEstrangeiro"}, "false"},
      {"no name: another country's code is abroad",
       [](TNFSe& n) {
         n.Tomador.Endereco.xPais.clear();
         n.Tomador.Endereco.CodigoPais = 639;
       },
       {"NotaFiscal", "TomadorEstrangeiro"}, "true"},
      {"no country is at home", [](TNFSe& n) { n.Tomador.Endereco.xPais.clear(); },
       {"NotaFiscal", "SemIncidenciaISS"}, "false"},
      {"no taker document: no taker group", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj.clear(); },
       {"NotaFiscal", "Tomador"}, "(ausente)"},
      {"no taker document: still the foreign flag",
       [](TNFSe& n) {
         // The flag belongs to "NotaFiscal" and not to the taker's group. Leaving the group out
         // must therefore not turn a foreign taker into a domestic one.
         n.Tomador.IdentificacaoTomador.CpfCnpj.clear();
         n.Tomador.Endereco.xPais = "ARGENTINA";
       },
       {"NotaFiscal", "TomadorEstrangeiro"}, "true"},
      {"withheld ISS", [](TNFSe&) {}, {"NotaFiscal", "SubstituicaoTributaria"}, "true"},
      {"ISS not withheld", [](TNFSe& n) { n.Servico.Valores.IssRetido = stNormal; },
       {"NotaFiscal", "SubstituicaoTributaria"}, "false"},
      {"no e-mail: no notice", [](TNFSe& n) { n.Tomador.Contato.Email.clear(); },
       {"NotaFiscal", "NotificarTomadorPorEmail"}, "false"},
      {"e-mail: notice", [](TNFSe&) {}, {"NotaFiscal", "NotificarTomadorPorEmail"}, "true"},
      // Without the taker's group the service is given no address to notify.
      {"no taker document: no notice", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj.clear(); },
       {"NotaFiscal", "NotificarTomadorPorEmail"}, "false"},
      {"zero amounts: no optional amount", [](TNFSe& n) { ZerarValores(n); }, {"NotaFiscal", "ValorPisPasep"},
       "(ausente)"},
      {"zero amounts: Valor still written", [](TNFSe& n) { ZerarValores(n); }, {"NotaFiscal", "Valor"}, "0.00"},
      {"zero amounts: ValorDeducao still written", [](TNFSe& n) { ZerarValores(n); },
       {"NotaFiscal", "ValorDeducao"}, "0.00"},
      {"rate with four decimals", [](TNFSe&) {}, {"NotaFiscal", "Aliquota"}, "2.0000"},
      {"access key", [](TNFSe&) {}, {"NotaFiscal", "ChaveAutenticacao"}, kChave},
      {"line breaks of the other information", [](TNFSe&) {}, {"NotaFiscal", "InformacoesAdicionais"},
       "Pedido 10;Entrega na loja"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(EGoverneISS());
    k.mudar(Completa(s));
    // The document is parsed and one element read, so a row does not depend on the position or the
    // prefix of its field. PrefixesOrderAndIdentifier covers those two.
    EXPECT_EQ(Valor(Gerar(s), k.caminho), k.esperado);
  }
}

// The start tags of a text, in order.
std::vector<std::string> Marcas(const std::string& Xml) {
  // Works on the raw text and not on a parsed document, so the prefixes stay in the names. A name
  // ends at a space, a slash or ">": "<eis1:Valor>" gives "eis1:Valor". An XML declaration would
  // be listed as "?xml", hence the need for Gerar's stripped text.
  std::vector<std::string> r;
  for (size_t p = Xml.find('<'); p != std::string::npos; p = Xml.find('<', p + 1))
    if (Xml[p + 1] != '/') r.push_back(Xml.substr(p + 1, Xml.find_first_of(" />", p + 1) - p - 1));
  return r;
}

// The prefixes are part of the names: "eis" on the root, "eis1" on its fields, "eis2" in
// the taker's group; the fields in alphabetical order (CSLL before COFINS). The identifier
// of the invoice is the RPS number's digits and its series.
TEST(eGoverneISS, PrefixesOrderAndIdentifier) {
  Cenario s(EGoverneISS());
  // The hyphen and the leading zero are both part of the check: "0-10" reduces to the digits 010,
  // and with series A the identifier is "010A". A conversion to a number would lose the zero.
  Completa(s, "0-10");
  const std::string xml = Gerar(s);
  // The note by itself declares no namespace. The declarations are expected at the start of the
  // envelope, where CatalogueValues looks for them, so the note is well-formed for a
  // namespace-aware parser just inside the request.
  EXPECT_EQ(xml.find("xmlns"), std::string::npos) << xml;
  // Start tags in document order, so the address fields of the taker come right after
  // "eis2:Endereco" and before "eis2:InscricaoMunicipal". A data-contract reader expects its
  // members in sequence and can skip one out of place without an error, which is why the whole
  // list is compared and not just its names.
  const std::vector<std::string> esperadas = {
      "eis:NotaFiscal", "eis1:Aliquota", "eis1:Atividade", "eis1:CEPPrestacaoServico", "eis1:ChaveAutenticacao",
      "eis1:CidadePrestacaoServico", "eis1:CodObra", "eis1:DataRecibo", "eis1:EnderecoPrestacaoServico",
      "eis1:EqptoRecibo", "eis1:EstadoPrestacaoServico", "eis1:Homologacao", "eis1:InformacoesAdicionais",
      "eis1:NotaSubstituida", "eis1:NotificarTomadorPorEmail", "eis1:NumeroCDC", "eis1:NumeroCei",
      "eis1:NumeroRecibo", "eis1:SemIncidenciaISS", "eis1:SimplesNacional", "eis1:SubstituicaoTributaria",
      "eis1:Tomador", "eis2:CPF", "eis2:DDD", "eis2:Email", "eis2:Endereco", "eis2:Bairro", "eis2:CEP", "eis2:Cidade",
      "eis2:Complemento", "eis2:Estado", "eis2:Logradouro", "eis2:Numero", "eis2:Pais", "eis2:TipoLogradouro",
      "eis2:InscricaoMunicipal", "eis2:Nome", "eis2:Telefone", "eis1:TomadorEstrangeiro", "eis1:Valor",
      "eis1:ValorCSLL", "eis1:ValorCOFINS", "eis1:ValorDeducao", "eis1:ValorINSS", "eis1:ValorIR",
      "eis1:ValorOutrosImpostos", "eis1:ValorPisPasep", "eis1:ValorRepasse"};
  EXPECT_EQ(Marcas(xml), esperadas);
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().InfID.ID, "010A");
}

// ---------------------------------------------------------------------------------------
// Reader

// Written, read, written again: the same document, for the table's invoices.
TEST(eGoverneISS, WriterAndReaderAreInverses) {
  // Each variation leaves out something the layout can drop, such as the receipt, the country or
  // the taker's group. What the first writing drops must not come back different in the second.
  const std::vector<std::function<void(TNFSe&)>> variacoes = {
      [](TNFSe&) {},
      [](TNFSe& n) {
        n.Producao = snNao;
        n.IdentificacaoRps.Numero.clear();
      },
      [](TNFSe& n) { n.Tomador.Endereco.xPais.clear(); },
      [](TNFSe& n) { n.Tomador.Endereco.xPais = "brasil"; },
      [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "123.456.789-09"; },
      [](TNFSe& n) { n.Tomador.Contato.Telefone = "98765-4321"; },
      // Without the taker's group the layout keeps no e-mail of the taker, nor asks to
      // notify it; a taker abroad stays abroad.
      [](TNFSe& n) {
        n.Tomador.IdentificacaoTomador.CpfCnpj.clear();
        n.Tomador.Contato.Email.clear();
      },
      [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj.clear(); },
      [](TNFSe& n) {
        // The country's name is lost together with the taker's group, and an empty name alone
        // would be written as at home. The reader has to keep "abroad" from the
        // "TomadorEstrangeiro" flag for the second document to say "true" again.
        n.Tomador.IdentificacaoTomador.CpfCnpj.clear();
        n.Tomador.Endereco.xPais = "ARGENTINA";
      },
      [](TNFSe& n) {
        // Also covers escaping: the name holds "&", "<" and ">", so the two texts differ if a
        // writing escapes them twice or the reader leaves them escaped.
        ZerarValores(n);
        n.OptanteSimplesNacional = snNao;
        n.Tomador.Contato = {};
        n.Tomador.RazaoSocial = "Cliente & Filhos <Ltda>";
      },
  };
  for (size_t i = 0; i < variacoes.size(); ++i) {
    SCOPED_TRACE(i);
    Cenario s(EGoverneISS());
    variacoes[i](Completa(s));
    const std::string primeiro = Gerar(s);
    TNFSe lida;
    // Starts with the other type, so the txmlRPS checked below can come from LerXML and not from
    // the initial value.
    TtpXML tipo = txmlNFSe;
    std::string tratado;
    ASSERT_TRUE(Provedor(s).LerXML(primeiro, lida, tipo, tratado));
    EXPECT_EQ(tipo, txmlRPS);
    std::string segundo, alertas;
    // The invoice read back is not in the component's list, so the provider's writer is called
    // directly. Its output needs the same trimming and removal of the declaration as Gerar before
    // the two texts can be compared.
    Provedor(s).GerarXml(lida, segundo, alertas);
    EXPECT_EQ(RemoverDeclaracaoXML(Trim(segundo)), primeiro);
  }
}

TEST(eGoverneISS, ReaderFields) {
  Cenario s(EGoverneISS());
  Completa(s);
  const std::string xml = Gerar(s);
  // The same document with its prefixes declared reads the same.
  const std::string declarado =
      "<eis:NotaFiscal xmlns:eis=\"urn:a\" xmlns:eis1=\"urn:b\" xmlns:eis2=\"urn:c\">" + xml.substr(16);
  // "<eis:NotaFiscal>" has 16 characters, so substr(16) drops exactly that tag and the new one
  // with its declarations takes its place. The three addresses are made up, which shows that the
  // reader does not depend on the namespaces' real values.
  for (const std::string& texto : {xml, declarado}) {
    SCOPED_TRACE(texto.substr(0, 40));
    TNFSe n;
    TtpXML tipo = txmlNFSe;
    std::string tratado;
    ASSERT_TRUE(Provedor(s).LerXML(texto, n, tipo, tratado));
    EXPECT_EQ(n.tpXML, txmlRPS);
    EXPECT_EQ(n.Producao, snSim);
    EXPECT_EQ(n.OutrasInformacoes, "Pedido 10\r\nEntrega na loja");
    EXPECT_EQ(n.Servico.ItemListaServico, "06.01");
    // Completa sets ItemListaServico alone. The reader puts the same activity in both fields.
    EXPECT_EQ(n.Servico.CodigoTributacaoMunicipio, "06.01");
    EXPECT_DOUBLE_EQ(n.Servico.Valores.RetencoesFederais, 1.5 + 3.25 + 1 + 4 + 2);
    EXPECT_DOUBLE_EQ(n.Servico.Valores.OutrasRetencoes, 0.5);
    // The layout has no address group for the provider, as the tag list in
    // PrefixesOrderAndIdentifier shows. What the reader puts here comes from the fields of the
    // place of service.
    EXPECT_EQ(n.Prestador.Endereco.CEP, "06010-000");
    EXPECT_EQ(n.Prestador.Endereco.xMunicipio, "OSASCO");
    // The document holds 06010000 for the taker. The reader puts the hyphen back after the fifth
    // digit, so the field has the stored form again.
    EXPECT_EQ(n.Tomador.Endereco.CEP, "06010-000");
    // Area code and number are joined, 119 + 87654321, and the original punctuation is not
    // restored. Writing this value again gives the same split, since the writer counts digits.
    EXPECT_EQ(n.Tomador.Contato.Telefone, "11987654321");
    EXPECT_EQ(n.Tomador.IdentificacaoTomador.CpfCnpj, "12345678909");
    EXPECT_EQ(n.Tomador.Endereco.xPais, "BRASIL");
    EXPECT_EQ(n.IdentificacaoRps.Numero, "10");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", n.DataEmissaoRps), "2024-03-15");
  }
}

// "TomadorEstrangeiro" "false" stands for Brazil only where the document names no
// country; "Homologacao" other than "true" is production.
TEST(eGoverneISS, ReaderCountryAndEnvironment) {
  struct Caso {
    const char* nome;
    std::string xml;
    std::string pais;
    TnfseSimNao producao;
  };
  // Hand-written documents without prefixes, which the reader accepts as well. The first has no
  // "Homologacao" and the third has "x" in it, and both are production. In the third the taker's
  // own empty "Pais" wins over the flag, so the name stays empty instead of becoming BRASIL.
  const std::vector<Caso> casos = {
      {"no taker, at home", "<NotaFiscal><TomadorEstrangeiro>false</TomadorEstrangeiro></NotaFiscal>", "BRASIL", snSim},
      {"no taker, abroad",
       "<NotaFiscal><Homologacao>true</Homologacao><TomadorEstrangeiro>true</TomadorEstrangeiro></NotaFiscal>", "",
       snNao},
      {"taker's own empty country",
       "<NotaFiscal><Homologacao>x</Homologacao><Tomador><CPF>1</CPF><Endereco><Pais/></Endereco></Tomador>"
       "<TomadorEstrangeiro>false</TomadorEstrangeiro></NotaFiscal>",
       "", snSim},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(EGoverneISS());
    TNFSe n;
    TtpXML tipo = txmlNFSe;
    std::string tratado;
    ASSERT_TRUE(Provedor(s).LerXML(k.xml, n, tipo, tratado));
    EXPECT_EQ(n.Tomador.Endereco.xPais, k.pais);
    EXPECT_EQ(n.Producao, k.producao);
  }
}

// Any other document is an NFS-e of which only the link is filled; an empty text is refused.
TEST(eGoverneISS, ReaderOtherDocumentsAndErrors) {
  Cenario s(EGoverneISS());
  TNFSe n;
  // The link is found in text the invoice already held before the reading; the document below
  // contains none. LerXML therefore must not clear the invoice it is given before it looks there.
  n.OutrasInformacoes = "Veja https://nfe.cidade.teste/nota?n=1";
  TtpXML tipo = txmlRPS;
  std::string tratado;
  // The root's name begins with "NotaFiscal" but is longer, and that is enough to make it an
  // NFS-e: the names are compared whole. Its "Numero" of 1 is left unread, as the empty n.Numero
  // below confirms.
  ASSERT_TRUE(Provedor(s).LerXML("<NotaFiscalGerada><Numero>1</Numero></NotaFiscalGerada>", n, tipo, tratado));
  EXPECT_EQ(tipo, txmlNFSe);
  EXPECT_EQ(n.Link, "https://nfe.cidade.teste/nota?n=1");
  EXPECT_EQ(n.Numero, "");
  TNFSe vazia;
  EXPECT_EQ(testsupport::MessageOf<Exception>([&] { Provedor(s).LerXML("", vazia, tipo, tratado); }),
            "Arquivo xml não carregado.");
}

// ---------------------------------------------------------------------------------------
// Provider

TEST(eGoverneISS, FactoryAndConfiguration) {
  // Both version texts must lead to the same class with the same settings, so the version does not
  // select a variant in this family.
  for (const char* versao : {"", "2.04"}) {
    SCOPED_TRACE(versao);
    Cenario s(EGoverneISS(true, versao));
    TVexaNFSeProvidereGoverneISS& p = Provedor(s);
    const TConfigGeral& g = p.ConfigGeral();
    EXPECT_EQ(g.Layout, loProprio);
    // The mode the component falls back on when asked for meAutomatico:
    // LotQueryAfterTheSendingUsesTheLotCode sends that way and gets an "EmitirEmLote" request.
    EXPECT_EQ(g.ModoEnvio, meLoteAssincrono);
    EXPECT_FALSE(g.UseCertificateHTTP);
    EXPECT_EQ(g.Identificador, "");
    EXPECT_FALSE(g.ConsultaNFSe);
    EXPECT_TRUE(g.Autenticacao().RequerChaveAcesso);
    EXPECT_FALSE(g.Autenticacao().RequerCertificado);
    EXPECT_EQ(ServicosOferecidos(p),
              (std::vector<std::string>{"EnviarLoteAssincrono", "EnviarUnitario", "ConsultarLote", "ConsultarRps",
                                        "CancelarNfse"}));
    // The lot query goes by lot number and not by protocol, so the tests leave the first argument
    // of ConsultarLoteRps empty and pass the number as the second.
    EXPECT_TRUE(p.ConfigMsgDados().UsarNumLoteConsLote);
    EXPECT_FALSE(p.ConfigSchemas().Validar);
    // Separate limits for the two modes: up to 50 notes in a lot and one in a single sending.
    // LotAndSingleSending checks the second with two notes and gets X003.
    EXPECT_EQ(g.NumMaxRpsEnviar, 50);
    EXPECT_EQ(g.NumMaxRpsGerar, 1);
  }
}

// Every operation in both environments: address, action, the envelope's declarations and
// the message in "tem:request", as sent.
TEST(eGoverneISS, GoldenRequestsOfTheFiveOperations) {
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao ? "producao" : "homologacao");
    Cenario s(EGoverneISS(producao));
    s.c.Configuracoes().Geral().Emitente().DadosEmitente().Email = "fiscal@empresa.teste";
    std::string tabela;
    // Must be called after each operation and before the next, because it looks at the latest
    // request. It compares the SOAP body with the message kept in the response and then adds a
    // description of the request to the table, so the golden file lists the operations in the
    // order they ran.
    auto conferir = [&](const std::string& Operacao, const TNFSeWebserviceResponse& r) {
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), std::string(kContrato) + "INotaFiscalEletronicaServico/" + Operacao);
      EXPECT_EQ(CorpoSoap(req.Body),
                "<tem:" + Operacao + "><tem:request>" + r.ArquivoEnvio + "</tem:request></tem:" + Operacao + ">");
      EXPECT_FALSE(req.CertificadoCliente);
      tabela += DescreverRequisicao(Operacao, req);
    };

    for (const char* numero : {"10", "11", "12"}) Completa(s, numero);
    s.Responder(Resposta("EmitirEmLote", Ok("Lote recebido. Codigo do lote: 000123")));
    s.c.Emitir("7", meLoteAssincrono, false);
    conferir("EmitirEmLote", s.c.WebService().Emite());

    s.Responder(Resposta("ConsultarLote", Ok("")));
    // Sent with neither protocol nor number on purpose: the provider uses the code 000123 kept
    // from the lot's answer. Without the sending before it, this call would stop at X111 and send
    // nothing.
    s.c.ConsultarLoteRps("", "");
    conferir("ConsultarLote", s.c.WebService().ConsultaLoteRps());

    // The three notes of the lot are still in the list, and a single sending accepts one. Without
    // this the next operation would end in X003.
    s.c.NotasFiscais().Clear();
    Completa(s, "13");
    s.Responder(Resposta("Emitir", Ok("")));
    s.c.Emitir("8", meUnitario, false);
    conferir("Emitir", s.c.WebService().Emite());

    s.Responder(Resposta("Consultar", Ok("")));
    s.c.ConsultarNFSePorRps("13", "A", "1");
    conferir("Consultar", s.c.WebService().ConsultaNFSeporRps());

    s.Responder(Resposta("Cancelar", Ok("")));
    TInfCancelamento inf = Cancelamento("321");
    s.c.CancelarNFSe(inf);
    conferir("Cancelar", s.c.WebService().CancelaNFSe());
    EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", "Cancelar", "request", "Homologacao"}),
              producao ? "false" : "true");

    // One request per operation and no more. Checked before the golden comparison, so an extra
    // request is reported as a wrong count and not as a long difference between texts.
    ASSERT_EQ(s.http->Requisicoes().size(), 5u);
    ConferirGolden(producao ? "egoverneiss_requisicoes_producao.txt" : "egoverneiss_requisicoes_homologacao.txt",
                   tabela);
  }
}

// Three notes in lot mode are three "eis1:NotaFiscalLoteDTO" in "eis1:Notas"; the single
// mode takes one note and sends it as "eis:NotaFiscal".
TEST(eGoverneISS, LotAndSingleSending) {
  {
    Cenario s(EGoverneISS());
    for (const char* numero : {"10", "11", "12"}) Completa(s, numero);
    s.Responder(Resposta("EmitirEmLote", Ok("")));
    s.c.Emitir("7", meLoteAssincrono, false);
    const std::string corpo = s.Ultima().Body;
    // The two "Notas" are different levels: the outer one is the message, with the key, the
    // contact's e-mail and the list, and the inner one is the list of notes.
    EXPECT_EQ(NomesFilhos(corpo, {"Envelope", "Body", "EmitirEmLote", "request", "Notas", "Notas"}),
              (std::vector<std::string>(3, "NotaFiscalLoteDTO")));
    EXPECT_EQ(NomesFilhos(corpo, {"Envelope", "Body", "EmitirEmLote", "request", "Notas"}),
              (std::vector<std::string>{"ChaveAutenticacao", "EmailContato", "Notas"}));
    const std::string mensagem = s.c.WebService().Emite().ArquivoEnvio;
    // Searching backwards from position 0 can match at the very start and nowhere else, so this
    // tests the beginning of the message. The prefixes are compared here because NomesFilhos
    // returns names without them.
    EXPECT_EQ(mensagem.rfind("<eis:Notas><eis1:ChaveAutenticacao>", 0), 0u) << mensagem;
    EXPECT_NE(mensagem.find("</eis1:EmailContato><eis1:Notas><eis1:NotaFiscalLoteDTO><eis1:Aliquota>"),
              std::string::npos);
    EXPECT_TRUE(mensagem.ends_with("</eis1:NotaFiscalLoteDTO></eis1:Notas></eis:Notas>")) << mensagem;
    // "eis:NotaFiscal" is the root of a single note and must not occur in a lot.
    // "eis1:NotaFiscalLoteDTO" does not match it, as its prefix has the extra digit before the
    // colon.
    EXPECT_EQ(corpo.find("eis:NotaFiscal"), std::string::npos);
    EXPECT_EQ(TextoEm(corpo, {"Body", "EmitirEmLote", "request", "Notas", "Notas",
                              "NotaFiscalLoteDTO", "NumeroRecibo"}),
              "10");
  }
  {
    Cenario s(EGoverneISS());
    Completa(s, "10");
    Completa(s, "11");
    // No answer is prepared, since the count is checked before anything is sent. Two notes against
    // a limit of one give X003 with both numbers in the text.
    s.c.Emitir("7", meUnitario, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(CodigosErro(r), (std::vector<std::string>{"X003"}));
    EXPECT_EQ(r.Erros().Items(0).Descricao, "Conjunto de RPS transmitidos (máximo de 1 RPS) excedido. Quantidade atual: 2");
    EXPECT_FALSE(r.Sucesso);
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
  {
    Cenario s(EGoverneISS());
    Completa(s, "10");
    s.Responder(Resposta("Emitir", Ok("")));
    s.c.Emitir("7", meUnitario, false);
    EXPECT_EQ(NomesFilhos(s.Ultima().Body, {"Envelope", "Body", "Emitir", "request"}),
              (std::vector<std::string>{"NotaFiscal"}));
    const std::string mensagem = s.c.WebService().Emite().ArquivoEnvio;
    EXPECT_EQ(mensagem.rfind("<eis:NotaFiscal><eis1:Aliquota>", 0), 0u) << mensagem;
    EXPECT_TRUE(mensagem.ends_with("</eis1:ValorRepasse></eis:NotaFiscal>")) << mensagem;
  }
}

// The messages of the result element, the same rule for every operation.
TEST(eGoverneISS, ResultMessages) {
  struct Caso {
    const char* nome;
    std::string conteudo;
    std::vector<Item> erros, alertas;
  };
  // When "Erro" is "true", "MensagemErro" is preferred and "Mensagem" is used if there is no such
  // text. When it is "false", "Mensagem" is an alert. With no texts and no usable "Erro", the
  // answer counts as an error and not as a silent success.
  const std::vector<Caso> casos = {
      {"no Erro and no messages", "", {{"", kSemRetorno}}, {}},
      {"Erro false with an empty message", Ok(""), {}, {}},
      {"Erro false with a message", Ok("Nota recebida"), {}, {{"", "Nota recebida"}}},
      {"Erro true with both texts",
       "<a:Erro>true</a:Erro><a:Mensagem>Geral</a:Mensagem><a:MensagemErro>Chave invalida</a:MensagemErro>",
       {{"", "Chave invalida"}},
       {}},
      {"Erro true with the message only", "<a:Erro>true</a:Erro><a:Mensagem>Geral</a:Mensagem>", {{"", "Geral"}}, {}},
      {"empty Erro and empty texts", "<a:Erro/><a:Mensagem/><a:MensagemErro/>", {{"", kSemRetorno}}, {}},
  };
  struct Operacao {
    // The name serves twice, in the trace and as the operation that Resposta builds the answer
    // for, so it has to be spelled as in the service. The other two functions run the operation
    // and fetch the response object that belongs to it.
    const char* nome;
    std::function<void(Cenario&)> executar;
    std::function<TNFSeWebserviceResponse&(Cenario&)> resposta;
  };
  // The arguments are complete enough to pass the checks made before sending, such as a lot number
  // or an RPS number. Otherwise the error would come from those checks and not from the prepared
  // answer.
  const std::vector<Operacao> operacoes = {
      {"EmitirEmLote",
       [](Cenario& s) {
         Completa(s);
         s.c.Emitir("7", meLoteAssincrono, false);
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().Emite(); }},
      {"Emitir",
       [](Cenario& s) {
         Completa(s);
         s.c.Emitir("7", meUnitario, false);
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().Emite(); }},
      {"ConsultarLote", [](Cenario& s) { s.c.ConsultarLoteRps("", "55"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); }},
      {"Consultar", [](Cenario& s) { s.c.ConsultarNFSePorRps("10", "A", "1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); }},
      {"Cancelar",
       [](Cenario& s) {
         TInfCancelamento inf = Cancelamento("321");
         s.c.CancelarNFSe(inf);
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); }},
  };
  for (const Operacao& op : operacoes) {
    for (const Caso& k : casos) {
      SCOPED_TRACE(std::string(op.nome) + ": " + k.nome);
      Cenario s(EGoverneISS());
      // The answer has to be in place before the operation runs. Five operations and six answers
      // make 30 combinations, each with its own scenario so that no messages carry over.
      s.Responder(Resposta(op.nome, k.conteudo));
      op.executar(s);
      const TNFSeWebserviceResponse& r = op.resposta(s);
      EXPECT_EQ(Itens(r.Erros()), k.erros);
      EXPECT_EQ(Itens(r.Alertas()), k.alertas);
      // Success depends on the errors alone: the case with an alert and no error is still a
      // success.
      EXPECT_EQ(r.Sucesso, k.erros.empty());
    }
  }
}

// An answer without the operation's result element is no success; an answer that is no
// XML is X999, an empty one X201.
TEST(eGoverneISS, AnswersWithoutResult) {
  struct Caso {
    const char* nome;
    std::function<void(Cenario&)> responder;
    std::vector<std::string> codigos;
  };
  // In the first case the answer says "false" under "Erro", but outside the expected result
  // element, so it must not be believed: the error has an empty code. The second cannot be parsed
  // at all and gives X999.
  const std::vector<Caso> casos = {
      {"another element", [](Cenario& s) { s.Responder("<Outro><Erro>false</Erro></Outro>"); }, {""}},
      {"not XML", [](Cenario& s) { s.ResponderTexto("<html><body>erro"); }, {"X999"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(EGoverneISS());
    Completa(s);
    k.responder(s);
    s.c.Emitir("7", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(CodigosErro(r), k.codigos);
    EXPECT_FALSE(r.Sucesso);
  }
}

// The lot code ends the first alert; the next lot query without a number of the caller's
// sends it (once), one with a number sends the caller's.
TEST(eGoverneISS, LotCodeOfTheSendingAnswer) {
  // The message has two numbers. The 9 is the lot number given by the caller and the code wanted
  // is the one at the end, 000123. The link is escaped twice: reading the XML leaves "&amp;",
  // which the provider still has to turn into "&".
  auto enviar = [](Cenario& s) {
    Completa(s);
    s.Responder(Resposta(
        "EmitirEmLote",
        Ok("Lote 9 recebido com sucesso. Codigo do lote: 000123",
           "<a:NotasGeradas><a:NotaFiscalGerada><a:Autenticador>AB12</a:Autenticador>"
           "<a:Link>https://nfe.cidade.teste/v?n=5&amp;amp;c=AB12</a:Link><a:Numero>5</a:Numero>"
           "</a:NotaFiscalGerada></a:NotasGeradas>")));
    s.c.Emitir("9", meLoteAssincrono, false);
  };
  auto consultar = [](Cenario& s, const std::string& Numero) {
    s.Responder(Resposta("ConsultarLote", Ok("")));
    s.c.ConsultarLoteRps("", Numero);
    return TextoEm(s.Ultima().Body, {"Body", "ConsultarLote", "request", "CodigoLote"});
  };
  {
    Cenario s(EGoverneISS());
    enviar(s);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_TRUE(r.Sucesso);
    // The service's code takes the place of the "9" passed to Emitir. It is text and keeps its
    // leading zeros, which a later query has to send unchanged.
    EXPECT_EQ(r.NumeroLote, "000123");
    EXPECT_EQ(Provedor(s).CodigoLote(), "000123");
    EXPECT_EQ(r.NumeroNota, "5");
    EXPECT_EQ(r.CodigoVerificacao, "AB12");
    EXPECT_EQ(r.Link, "https://nfe.cidade.teste/v?n=5&c=AB12");
    ASSERT_EQ(r.Resumos().Count(), 1);
    EXPECT_EQ(r.Resumos().Items(0).NumeroNota, "5");
    EXPECT_EQ(consultar(s, ""), "000123");
    // Used once: a second query needs the caller's number.
    s.c.ConsultarLoteRps("", "");
    EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaLoteRps()), (std::vector<std::string>{"X111"}));
    // Still two, the sending and the first query: the second query was refused before it reached
    // the transport.
    EXPECT_EQ(s.http->Requisicoes().size(), 2u);
  }
  {
    Cenario s(EGoverneISS());
    enviar(s);
    // The code kept from the sending is available here, yet the caller's number goes out in both
    // queries. A kept code must not override an explicit number.
    EXPECT_EQ(consultar(s, "77"), "77");
    EXPECT_EQ(consultar(s, "78"), "78");
  }
  {
    // The writer's alerts come first in the response: the code is still the answer's.
    Cenario s(EGoverneISS());
    // An empty street makes the writer raise its own alert, which lands in the same list as the
    // service's message.
    Completa(s).Tomador.Endereco.Endereco.clear();
    s.Responder(Resposta("EmitirEmLote", Ok("Lote 9 recebido com sucesso. Codigo do lote: 000123", "")));
    s.c.Emitir("9", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    const std::vector<Item> doServico = AlertasDoServico(r, s.c);
    EXPECT_EQ(doServico, (std::vector<Item>{{"", "Lote 9 recebido com sucesso. Codigo do lote: 000123"}}));
    // At least two alerts, with the writer's at position 0. Taking the lot code from the first
    // alert of the response would fail here, so the provider has to look at the first alert of the
    // answer.
    ASSERT_GT(r.Alertas().Count(), 1);
    EXPECT_NE(r.Alertas().Items(0).Descricao.find("Nenhum valor informado"), std::string::npos);
    EXPECT_EQ(r.NumeroLote, "000123");
    EXPECT_EQ(Provedor(s).CodigoLote(), "000123");
  }
}

// The component's lot query right after a lot sent carries the lot code the answer gave.
TEST(eGoverneISS, LotQueryAfterTheSendingUsesTheLotCode) {
  Cenario s(EGoverneISS());
  s.c.Configuracoes().Geral().ConsultaLoteAposEnvio = true;
  std::vector<uint32_t> esperas;
  // Replaces the real pause, so the test does not sleep and can count the waits: one is expected
  // between the sending and the query.
  s.c.Aguardar = [&](uint32_t ms) { esperas.push_back(ms); };
  Completa(s);
  // The answers are prepared in the order in which the requests will go out, the sending first and
  // the query second, because both happen inside the single call to Emitir.
  s.Responder(Resposta("EmitirEmLote", Ok("Lote recebido. Codigo do lote: 0042")));
  s.Responder(Resposta("ConsultarLote", Ok("", "<a:NotasGeradas><a:NotaFiscalLoteGeradaDTO><a:Autenticador>K9"
                                               "</a:Autenticador><a:Numero>7</a:Numero></a:NotaFiscalLoteGeradaDTO>"
                                               "</a:NotasGeradas>")));
  s.c.Emitir("9", meAutomatico, false);
  ASSERT_EQ(s.http->Requisicoes().size(), 2u);
  EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", "ConsultarLote", "request", "CodigoLote"}), "0042");
  EXPECT_EQ(esperas.size(), 1u);
  const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
  EXPECT_TRUE(r.Sucesso);
  EXPECT_EQ(r.NumeroNota, "7");
  EXPECT_EQ(r.CodigoVerificacao, "K9");
  // The query made by the component uses the code up, as a query made by the caller does. A code
  // left here would go into the next lot query without a number.
  EXPECT_EQ(Provedor(s).CodigoLote(), "");
}

TEST(eGoverneISS, OperationsNotOffered) {
  Cenario s(EGoverneISS());
  // An operation outside the list of services raises an exception, unlike a failed check or a
  // refused answer, which end up as errors in the response. No request is made in either case
  // below.
  EXPECT_EQ(testsupport::MessageOf<EVexaDFeException>([&] { s.c.ConsultarSituacao("1"); }),
            "Serviço Consultar Situação não implementado para este provedor.");
  TInfConsultaNFSe inf;
  inf.tpConsulta = tcPorNumero;
  EXPECT_EQ(testsupport::MessageOf<EVexaDFeException>([&] { s.c.ConsultarNFSeGenerico(inf); }),
            "Serviço Consultar NFSe não implementado para este provedor.");
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

// Each item of a query: a non-empty "MensagemErro" is an error; the number, the code and
// the link (with "&amp;" written "&") go to the response and its summaries.
TEST(eGoverneISS, QueryItems) {
  // Two items under an answer that says "Erro" "false": the first is accepted and the second
  // refused. The link of the first is escaped twice, as in the sending answer.
  const std::string lote =
      "<a:NotasGeradas><a:NotaFiscalLoteGeradaDTO><a:Autenticador>C1</a:Autenticador><a:Link>https://l?a=1&amp;amp;b=2"
      "</a:Link><a:MensagemErro i:nil=\"true\"/><a:Numero>41</a:Numero></a:NotaFiscalLoteGeradaDTO>"
      "<a:NotaFiscalLoteGeradaDTO><a:Autenticador/><a:Link/><a:MensagemErro>RPS 12 recusado</a:MensagemErro>"
      "<a:Numero/></a:NotaFiscalLoteGeradaDTO></a:NotasGeradas>";
  {
    Cenario s(EGoverneISS());
    s.Responder(Resposta("ConsultarLote", Ok("", lote)));
    s.c.ConsultarLoteRps("", "55");
    const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
    // An item's error reaches the response although the answer as a whole reports none. The nil
    // "MensagemErro" of the first item adds nothing, and the refused item still counts as a
    // summary.
    EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"", "RPS 12 recusado"}}));
    ASSERT_EQ(r.Resumos().Count(), 2);
    EXPECT_EQ(r.Resumos().Items(0).NumeroNota, "41");
    EXPECT_EQ(r.Resumos().Items(0).CodigoVerificacao, "C1");
    EXPECT_EQ(r.Resumos().Items(0).Link, "https://l?a=1&b=2");
  }
  {
    // This operation uses other field names, "CodigoAutenticidade" and "LinkNFE", for the same
    // response fields. Its link is escaped once, so it is already right after parsing and the
    // further replacement must leave it unchanged.
    Cenario s(EGoverneISS());
    s.Responder(Resposta(
        "Consultar", Ok("", "<a:NotasGeradas><a:NotaFiscalConsultaDTO><a:CodigoAutenticidade>Z9</a:CodigoAutenticidade>"
                            "<a:LinkNFE>https://n?x=1&amp;y=2</a:LinkNFE><a:MensagemErro i:nil=\"true\"/>"
                            "<a:Numero>88</a:Numero></a:NotaFiscalConsultaDTO></a:NotasGeradas>")));
    s.c.ConsultarNFSePorRps("10", "A", "1");
    const TNFSeConsultaNFSeporRpsResponse& r = s.c.WebService().ConsultaNFSeporRps();
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.NumeroNota, "88");
    EXPECT_EQ(r.CodigoVerificacao, "Z9");
    EXPECT_EQ(r.Link, "https://n?x=1&y=2");
    EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", "Consultar", "request", "NumeroReciboUnico"}), "10");
  }
}

// What is checked before anything is sent.
TEST(eGoverneISS, ChecksBeforeSending) {
  struct Caso {
    const char* nome;
    std::string chave;
    std::function<void(Cenario&)> executar;
    std::function<TNFSeWebserviceResponse&(Cenario&)> resposta;
    std::vector<std::string> codigos;
  };
  auto emite = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().Emite(); };
  auto lote = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); };
  auto rps = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); };
  auto canc = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); };
  // The first row expects two codes, so the checks go on after the first failure and collect what
  // they find. The rows without a key pass valid values for everything else, which leaves X124 as
  // the one error; a key made of a blank counts as none.
  const std::vector<Caso> casos = {
      {"lot without notes", kChave, [](Cenario& s) { s.c.Emitir("7", meLoteAssincrono, false); }, emite,
       {"X002", "X005"}},
      {"lot without number", kChave,
       [](Cenario& s) {
         Completa(s);
         s.c.Emitir("", meLoteAssincrono, false);
       },
       emite, {"X111"}},
      {"lot query without number or code", kChave, [](Cenario& s) { s.c.ConsultarLoteRps("", ""); }, lote, {"X111"}},
      {"query without RPS number", kChave, [](Cenario& s) { s.c.ConsultarNFSePorRps("", "A", "1"); }, rps, {"X102"}},
      {"cancellation without number", kChave,
       [](Cenario& s) {
         TInfCancelamento inf;
         s.c.CancelarNFSe(inf);
       },
       canc, {"X108"}},
      {"lot without key", "",
       [](Cenario& s) {
         Completa(s);
         s.c.Emitir("7", meLoteAssincrono, false);
       },
       emite, {"X124"}},
      {"single without key", "",
       [](Cenario& s) {
         Completa(s);
         s.c.Emitir("7", meUnitario, false);
       },
       emite, {"X124"}},
      {"lot query without key", " ", [](Cenario& s) { s.c.ConsultarLoteRps("", "5"); }, lote, {"X124"}},
      {"query without key", "", [](Cenario& s) { s.c.ConsultarNFSePorRps("10", "A", "1"); }, rps, {"X124"}},
      {"cancellation without key", "",
       [](Cenario& s) {
         TInfCancelamento inf = Cancelamento("321");
         s.c.CancelarNFSe(inf);
       },
       canc, {"X124"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    OpcoesCenario o = EGoverneISS();
    // Changed in the options and not in the component, so the scenario is built with the key under
    // test from the start.
    o.WSChaveAcesso = k.chave;
    Cenario s(o);
    k.executar(s);
    const TNFSeWebserviceResponse& r = k.resposta(s);
    EXPECT_EQ(CodigosErro(r), k.codigos);
    if (k.codigos == std::vector<std::string>{"X124"}) {
      EXPECT_EQ(r.Erros().Items(0).Descricao, "Emitente.WSChaveAcesso não informada.");
    }
    EXPECT_FALSE(r.Sucesso);
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// Without the contract namespace nothing is sent and the error names the key; the
// data-contract namespaces follow the catalogue's XMLNameSpace when it gives one.
TEST(eGoverneISS, CatalogueValues) {
  {
    // Homologation is chosen so that the error has to name "HomNameSpace", the key of the
    // environment in use. This shows that the missing value is reported for the right environment.
    OpcoesCenario o = EGoverneISS(false);
    o.NameSpace = {};
    Cenario s(o);
    s.c.ConsultarLoteRps("", "5");
    const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
    ASSERT_EQ(CodigosErro(r), (std::vector<std::string>{"X999"}));
    EXPECT_NE(r.Erros().Items(0).Descricao.find("HomNameSpace"), std::string::npos) << r.Erros().Items(0).Descricao;
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
  {
    OpcoesCenario o = EGoverneISS();
    // A missing address ends the same way as a missing namespace: X999 in the response and nothing
    // sent.
    o.ComEnderecos = false;
    Cenario s(o);
    s.c.ConsultarLoteRps("", "5");
    EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaLoteRps()), (std::vector<std::string>{"X999"}));
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
  for (bool comXml : {false, true}) {
    SCOPED_TRACE(comXml);
    OpcoesCenario o = EGoverneISS();
    // This base replaces the default one and is joined directly to names such as
    // "Eissnfe.Negocio.WebServices.Mensagem", so it has to end with a slash. The contract
    // namespace under "tem" must stay the same in both rounds.
    if (comXml) o.XMLNameSpace = {"urn:instalacao/", "urn:instalacao/"};
    Cenario s(o);
    s.Responder(Resposta("ConsultarLote", Ok("")));
    s.c.ConsultarLoteRps("", "5");
    const std::string base = comXml ? "urn:instalacao/" : "http://schemas.datacontract.org/2004/07/";
    const std::string inicio = InicioEnvelope(s.Ultima().Body);
    for (const std::string& d :
         {std::string("xmlns:tem=\"http://tempuri.org/\""), "xmlns:eis=\"" + base + "Eissnfe.Negocio.WebServices.Mensagem\"",
          "xmlns:eis1=\"" + base + "Eissnfe.Dominio.DataTransferObject.Prestador\"",
          "xmlns:eis2=\"" + base + "Eissnfe.Dominio.DataTransferObject.Contribuinte\""})
      EXPECT_NE(inicio.find(d), std::string::npos) << d << "\n" << inicio;
  }
}

// The key is in the requests on the wire and nowhere else: the notes' RPS, the RPS files,
// the lot file and every saved request show it masked. Values put into the messages are
// escaped, so the service reads them back as they are.
TEST(eGoverneISS, AccessKeyOnlyInTheRequestAndValuesEscaped) {
  // Contains "&", "<" and ">", so its plain and its escaped forms differ. A search for the plain
  // key alone would miss an escaped copy in a file, and a value put into a message without
  // escaping would not read back equal.
  const std::string chave = "K&<1>";
  OpcoesCenario o = EGoverneISS();
  o.WSChaveAcesso = chave;
  Cenario s(o);
  // The three switches together make the component write the notes, the lot and the messages to
  // disk. Without the files the masking checks further down would have nothing to look at.
  s.c.Configuracoes().Geral().Salvar = true;
  s.c.Configuracoes().WebServices().Salvar = true;
  s.c.Configuracoes().Arquivos().Salvar = true;
  s.c.Configuracoes().Geral().Emitente().DadosEmitente().Email = "a&b@empresa.teste";
  Completa(s, "10");
  Completa(s, "11");
  s.Responder(Resposta("EmitirEmLote", Ok("Codigo do lote: 1<2")));
  s.c.Emitir("7", meLoteAssincrono, false);
  s.Responder(Resposta("ConsultarLote", Ok("")));
  s.c.ConsultarLoteRps("", "L&1");
  s.Responder(Resposta("Consultar", Ok("")));
  s.c.ConsultarNFSePorRps("R<1", "A", "1");
  s.Responder(Resposta("Cancelar", Ok("")));
  TInfCancelamento inf = Cancelamento("N>1");
  s.c.CancelarNFSe(inf);
  // Builds the lot file without sending it, which is why five calls leave four requests. It
  // accounts for one of the files counted at the end.
  s.c.GerarLote("8");

  const auto& reqs = s.http->Requisicoes();
  ASSERT_EQ(reqs.size(), 4u);
  EXPECT_EQ(TextoEm(reqs[0].Body, {"Body", "EmitirEmLote", "request", "Notas", "ChaveAutenticacao"}), chave);
  EXPECT_EQ(TextoEm(reqs[0].Body, {"Body", "EmitirEmLote", "request", "Notas", "EmailContato"}),
            "a&b@empresa.teste");
  // The key occurs at two levels of a lot, in the message and again in each note, and both must
  // reach the service in clear.
  EXPECT_EQ(TextoEm(reqs[0].Body, {"Body", "EmitirEmLote", "request", "Notas", "Notas",
                                   "NotaFiscalLoteDTO", "ChaveAutenticacao"}),
            chave);
  EXPECT_EQ(TextoEm(reqs[1].Body, {"Body", "ConsultarLote", "request", "CodigoLote"}), "L&1");
  EXPECT_EQ(TextoEm(reqs[2].Body, {"Body", "Consultar", "request", "NumeroReciboUnico"}), "R<1");
  EXPECT_EQ(TextoEm(reqs[3].Body, {"Body", "Cancelar", "request", "NumeroNota"}), "N>1");
  for (const auto& [i, operacao] : {std::pair{1, "ConsultarLote"}, {2, "Consultar"}, {3, "Cancelar"}})
    EXPECT_EQ(TextoEm(reqs[i].Body, {"Body", operacao, "request", "ChaveAutenticacao"}), chave) << operacao;

  for (int i = 0; i < s.c.NotasFiscais().Count(); ++i) {
    const std::string& rps = s.c.NotasFiscais().Items(i)->XmlRps;
    EXPECT_NE(rps.find("<eis1:ChaveAutenticacao>********</eis1:ChaveAutenticacao>"), std::string::npos) << rps;
  }
  // Searches the saved files for the key in three spellings: plain, escaped once and escaped
  // twice, the last for a message stored as text inside another document.
  const ArquivosSalvos salvos =
      ConferirArquivosSalvos(s.dir.path(), {chave, EscaparTextoXml(chave), EscaparTextoXml(EscaparTextoXml(chave))},
                             "********");
  // Every saved file that carries the key's element shows it masked: the two RPS, the
  // lot of GerarLote, and each of the four requests as message and as envelope.
  int comChave = 0;
  // The opposite check to the search above: a file that has the key's element must show the mask
  // in it. This catches an element left empty, which a search for the key would let pass.
  for (const auto& f : ArquivosTerminadosEm(s.dir.path(), ".xml")) {
    const std::string texto = testsupport::ReadFile(f);
    if (texto.find("ChaveAutenticacao>") == std::string::npos) continue;
    ++comChave;
    EXPECT_NE(texto.find("ChaveAutenticacao>********</"), std::string::npos) << f;
  }
  // Two notes, one lot from GerarLote, and four requests saved twice each: 2 + 1 + 8 = 11 files.
  // An exact count also notices a file that was not saved. Adding an operation or a note to this
  // test changes it.
  EXPECT_EQ(comChave, 2 + 1 + 4 * 2);
  EXPECT_EQ(salvos.Mascarados, comChave);
  EXPECT_EQ(ArquivosTerminadosEm(s.dir.path() / "Recibos", "-rps.xml").size(), 2u);
}

// ---------------------------------------------------------------------------------------
// Catalogue

TEST(eGoverneISS, EmbeddedCatalogue) {
  {
    // The component is used directly and not through Cenario, whose options supply their own
    // addresses. The values checked here therefore come from the catalogue built into the program.
    TVexaNFSeX c;
    c.Configuracoes().Geral().SetCodigoMunicipio(3534401);
    ASSERT_NE(dynamic_cast<TVexaNFSeProvidereGoverneISS*>(c.Provider().get()), nullptr);
    EXPECT_EQ(c.Configuracoes().Geral().Provedor, proeGoverneISS);
    const std::string url = "https://nfe.osasco.sp.gov.br/EissnfeWebServices/NotaFiscalEletronica.svc";
    const TConfigWebServices& ws = c.Provider()->ConfigWebServices();
    // The catalogue gives both environments the same address for every operation checked. What
    // keeps a homologation request from counting as production is thus the "Homologacao" field
    // inside the message, which GoldenRequestsOfTheFiveOperations checks.
    for (const TWebserviceInfo* w : {&ws.Producao(), &ws.Homologacao()}) {
      EXPECT_EQ(w->Recepcionar, url);
      EXPECT_EQ(w->GerarNFSe, url);
      EXPECT_EQ(w->ConsultarLote, url);
      EXPECT_EQ(w->ConsultarNFSeRps, url);
      EXPECT_EQ(w->CancelarNFSe, url);
      EXPECT_EQ(w->NameSpace, kContrato);
    }
  }
  {
    // The row the sources name EGOVERNE is another service: not this family.
    TVexaNFSeX c;
    c.Configuracoes().Geral().SetCodigoMunicipio(4106902);
    // Checked both by the configured value and by the class created, since a similar name could
    // lead either of them to this family.
    EXPECT_NE(c.Configuracoes().Geral().Provedor, proeGoverneISS);
    EXPECT_EQ(dynamic_cast<TVexaNFSeProvidereGoverneISS*>(c.Provider().get()), nullptr);
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
