// The WebFisco family and the two that speak its layout on their own hosts (Facundo,
// FGMaiss): the EnvNfe writer (golden documents, the layout's slot rules as a table,
// no exception without service items), the reader (NFS-e records, the writer's own
// document) and the two as inverses; the provider over the recording transport
// (golden requests of every operation in both environments for the three families,
// the checks before sending, the action base from the catalogue, the canned answers,
// the password kept out of everything but the request); the factory and the embedded
// catalogue.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FGMaiss.Provider.hpp"
#include "Facundo.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"
#include "WebFisco.Provider.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Drives the EnvNfe writer, the record reader and the provider through scenarios whose HTTP
// transport only records requests and hands back queued answers. Opcoes turns a Familia into
// settings, Novo builds the scenario from them, Completa adds a filled invoice, and Operacoes
// pairs each call with the response object it fills and an answer it accepts. An answer has to be
// queued with Responder before the call that consumes it. The table tests take a new scenario per
// case, because invoices and recorded requests pile up inside one; the password test shares a
// single scenario on purpose.
constexpr const char* kPrefeitura = "12345678000195";
// These service hosts differ from the hosts in the NameSpace values below, so a test can tell
// whether a URL or a SOAP action was built from the wrong source.
constexpr const char* kServicosPro = "https://producao.webfisco.teste/issqn/wservice/";
constexpr const char* kServicosHom = "https://homologacao.webfisco.teste/issqn/wservice/";

// A family of the layout and the action bases its test catalogue gives, through
// NameSpace values of the shapes seen (a script's address, the bare path, a port).
struct Familia {
  // Selects the provider in the test catalogue, appears in the missing NameSpace error, and in
  // lower case starts the name of the family's golden request file.
  const char* Nome;
  // First the production value, second the homologation one; the errors call them ProNameSpace and
  // HomNameSpace.
  std::pair<std::string, std::string> NameSpace;
  // What must remain of the NameSpace once it is cut after the service path: a value ending in
  // wservice/wsnfeenvia.php gives a base ending in wservice/, to which the script of the operation
  // is then added.
  const char* BasePro;
  const char* BaseHom;
};
// Both environments give the address of the production script. The homologation action must still
// name its own script, which shows that the script in the NameSpace is dropped and not reused.
const Familia kWebFisco{"WebFisco",
                        {"http://acao.webfisco.teste/issqn/wservice/wsnfeenvia.php",
                         "http://acao.webfisco.teste/issqn/wservice/wsnfeenvia.php"},
                        "http://acao.webfisco.teste/issqn/wservice/",
                        "http://acao.webfisco.teste/issqn/wservice/"};
// The two environments differ here in host and in shape, one with a script and one with the bare
// path, so taking the wrong member of the pair shows up in the action.
const Familia kFacundo{"Facundo",
                       {"https://acao.facundo.teste/issqn/wservice/wsnfeenvia.php",
                        "https://hom.facundo.teste/issqn/wservice/"},
                       "https://acao.facundo.teste/issqn/wservice/",
                       "https://hom.facundo.teste/issqn/wservice/"};
// The explicit port has to survive the cut: it is part of the expected base.
const Familia kFGMaiss{"FGMaiss",
                       {"https://acao.fgmaiss.teste:443/issqn/wservice/", "https://acao.fgmaiss.teste:443/issqn/wservice/"},
                       "https://acao.fgmaiss.teste:443/issqn/wservice/",
                       "https://acao.fgmaiss.teste:443/issqn/wservice/"};
// WebFisco comes first because the comparison between families takes entry 0 as the reference.
const Familia* const kFamilias[] = {&kWebFisco, &kFacundo, &kFGMaiss};

// Settings for one family in one environment. The request addresses come from the Catalogo lines
// set here, keyed by environment prefix and operation.
OpcoesCenario Opcoes(const Familia& f = kWebFisco, bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = f.Nome;
  o.Producao = Producao;
  o.ComEnderecos = false;
  // The blanks around the user and the password are deliberate: the requests are expected to carry
  // "user1" and "senha1", so this checks the trimming.
  o.WSUser = " user1 ";
  o.WSSenha = " senha1 ";
  o.NameSpace = f.NameSpace;
  // Homologation has an emission script of its own, wsnfe_teste_homologacao.php, while the query
  // and cancellation scripts keep their names and change only the host.
  o.Catalogo = {"ProRecepcionar=*",
                "HomRecepcionar=*",
                std::string("ProGerarNFSe=") + kServicosPro + "wsnfeenvia.php",
                std::string("HomGerarNFSe=") + kServicosHom + "wsnfe_teste_homologacao.php",
                std::string("ProConsultarNFSeRps=") + kServicosPro + "wsnfeconsultaxml.php",
                std::string("ProConsultarNFSe=") + kServicosPro + "wsnfeconsultaxml.php",
                std::string("ProCancelarNFSe=") + kServicosPro + "wsnfecancela.php",
                std::string("HomConsultarNFSeRps=") + kServicosHom + "wsnfeconsultaxml.php",
                std::string("HomConsultarNFSe=") + kServicosHom + "wsnfeconsultaxml.php",
                std::string("HomCancelarNFSe=") + kServicosHom + "wsnfecancela.php"};
  return o;
}

std::unique_ptr<Cenario> Novo(const OpcoesCenario& o = Opcoes()) {
  auto s = std::make_unique<Cenario>(o);
  // Given as digits only. The emission writes it formatted, 12.345.678/0001-95, and the queries
  // and the cancellation send it as it stands; tests that need the X133 error blank it after this
  // call.
  s->c.Configuracoes().Geral().CNPJPrefeitura = kPrefeitura;
  return s;
}

TVexaNFSeProviderWebFisco& Provedor(Cenario& s) {
  // A pointer cast gives null both for a missing provider and for one of another class, and the
  // throw turns either into a readable test failure instead of a null dereference.
  auto* p = dynamic_cast<TVexaNFSeProviderWebFisco*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor WebFisco");
  return *p;
}

// An invoice with what the layout carries: two instalments, five service items, the
// issuer's municipality equal to the one where the tax is due, not Simples Nacional,
// no other discounts.
TNFSe& Completa(Cenario& s, const std::string& Numero = "10") {
  // The reference is to the invoice held in the scenario's list, so what a caller changes through
  // it is what Gerar writes afterwards. Each call adds one more invoice.
  TNFSe& n = s.NovaNota(Numero);
  // The time of day is set although the "dat" element shows only the date, 05/03/2024.
  n.DataEmissao = EncodeDateTime(2024, 3, 5, 14, 30, 0);
  // Equal to MunicipioIncidencia below, one as text and the other as a number. That equality makes
  // the writer put "0000" in "loc"; with 3550308 as the place of incidence it writes that code.
  n.Prestador.Endereco.CodigoMunicipio = "3505302";
  n.Servico.MunicipioIncidencia = 3505302;
  // Differs from the other two codes, so a writer that looked at this field for "loc" would not
  // produce the expected "0000".
  n.Servico.CodigoMunicipio = "3550308";
  auto& t = n.Tomador;
  t.IdentificacaoTomador.CpfCnpj = "44555666000199";
  t.IdentificacaoTomador.InscricaoEstadual = "123456";
  t.IdentificacaoTomador.InscricaoMunicipal = "7788";
  t.Endereco.Complemento = "Sala 2";
  t.Endereco.xMunicipio = "Barra Bonita";
  t.Contato.Telefone = "1433334444";
  t.Contato.Email = "cliente@example.com";
  auto& v = n.Servico.Valores;
  // Agrees with the rest of the invoice: the two instalments are 75 + 75 and the five items are 10
  // + 20 + 30 + 40 + 50, both 150.
  v.ValorServicos = 150;
  v.ValorIss = 7.5;
  v.ValorIssRetido = 0;
  v.DescontoIncondicionado = 2;
  v.DescontoCondicionado = 1;
  // The five federal amounts all differ, so two of them swapped between elements would change the
  // golden document.
  v.ValorInss = 1.1;
  v.ValorIr = 1.2;
  v.ValorCsll = 1.3;
  v.ValorPis = 1.4;
  v.ValorCofins = 1.5;
  auto& p1 = *n.CondicaoPagamento.Parcelas.New();
  p1.Parcela = "1";
  p1.DataVencimento = EncodeDate(2024, 4, 5);
  p1.Valor = 75;
  auto& p2 = *n.CondicaoPagamento.Parcelas.New();
  p2.Parcela = "2";
  p2.DataVencimento = EncodeDate(2024, 5, 5);
  p2.Valor = 75;
  // Five codes for a layout that has three item slots: the third lands in "item3" and "item4"
  // stays empty, which the slot table and the round trip both check.
  const char* codigos[] = {"06.01", "06.02", "06.03", "06.04", "06.05"};
  for (int i = 0; i < 5; ++i) {
    auto& it = *n.Servico.ItemServico.New();
    it.ItemListaServico = codigos[i];
    // Rates run from 2 to 6 and unit prices from 10 to 50, so each slot shows which item filled
    // it.
    it.Aliquota = 2 + i;
    it.ValorUnitario = 10 * (i + 1);
    // The line break is in the first item only, because "txt" takes its text from that item. It is
    // written as "Corte;Escova".
    it.Descricao = i == 0 ? "Corte\r\nEscova" : "Outro";
  }
  return n;
}

// Goes through the invoice's own GerarXML, so the alerts of the writing stay on that invoice,
// where a test can read them.
std::string Gerar(Cenario& s, int Indice = 0) { return s.c.NotasFiscais().Items(Indice)->GerarXML(); }

// The element ATag of a flat document as written (start tag, content, end tag).
std::string Elemento(const std::string& Xml, const std::string& ATag) {
  // Two searches, since an empty element is written without attributes and a filled one with
  // xsi:type. The closing bracket or the blank after the name keeps "item1" from matching a longer
  // name such as "item10".
  size_t p = Xml.find("<" + ATag + ">");
  if (p == std::string::npos) p = Xml.find("<" + ATag + " ");
  // The two marker texts cannot equal an expected element, so an absent or unclosed tag fails the
  // comparison and says why.
  if (p == std::string::npos) return "(ausente)";
  const std::string fim = "</" + ATag + ">";
  // The search for the end starts at the start tag. It takes the first end tag found, which is
  // right only because the document is flat and no element contains another of its own name.
  const size_t f = Xml.find(fim, p);
  return f == std::string::npos ? "(sem fim)" : Xml.substr(p, f + fim.size() - p);
}

// Numbers and dates carry the string type too: the layout gives each filled element the same
// xsi:type, whatever its content.
std::string Valorado(const std::string& ATag, const std::string& AValor) {
  return "<" + ATag + " xsi:type=\"xsd:string\">" + AValor + "</" + ATag + ">";
}
std::string Vazio(const std::string& ATag) { return "<" + ATag + "></" + ATag + ">"; }

// The names of the root's children, in order.
std::vector<std::string> Filhos(const std::string& Xml) {
  // Parses the text by itself, so a prefix used without being declared in the document is not
  // hidden by an envelope around it.
  TVexaXmlDocument d;
  d.LoadFromXml(Xml);
  std::vector<std::string> r;
  // Children that are not elements are skipped: counted in, they would upset the totals and the
  // positions that the login test checks.
  for (const TVexaXmlNode* f : d.Root()->Childrens())
    if (f->NodeType() == ntElement) r.push_back(f->LocalName());
  return r;
}

// One element per line, for the golden documents.
std::string Linhas(const std::string& Xml) {
  // First a line break goes between any two adjacent tags, which also splits an empty element in
  // two.
  const std::string t = StringReplace(RemoverDeclaracaoXML(Trim(Xml)), "><", ">\n<", rfReplaceAll);
  // Takes back the breaks that stand before an end tag, so an empty element is again on one line.
  // The root's end tag joins the line of the last child for the same reason.
  return StringReplace(t, ">\n</", "></", rfReplaceAll);
}

// The service's answer: the operation's response element around "return" and "item".
std::string Resposta(const std::string& Registro, const std::string& Operacao = "ConsultaNfe") {
  // The record sits three levels down, in the operation's response, "return" and "item".
  // EmissionAnswers builds by hand the forms that lack one or two of these.
  return "<ns1:" + Operacao + "Response xmlns:ns1=\"urn:webfisco\"><return><item>" + Registro +
         "</item></return></ns1:" + Operacao + "Response>";
}

std::string RegistroNfse(const std::string& Okk, const std::string& NumeroNfse, const std::string& NumeroRps,
                         const std::string& Resto = "") {
  // The ampersand in the link is escaped twice. Parsing the answer removes one level and the
  // reader has to remove the other, since the tests expect a plain "&" in Link.
  return "<okk>" + Okk + "</okk><nfenumero>" + NumeroNfse + "</nfenumero><nfenumerorps>" + NumeroRps +
         "</nfenumerorps><nfedata>2024-03-15</nfedata><nfehora>14:30:05</nfehora>"
         "<nfeautenticacao>AB12</nfeautenticacao><nfelink>https://nfse.teste/v?n=" +
         NumeroNfse + "&amp;amp;c=AB12</nfelink><nfevalor>150.00</nfevalor>" + Resto;
}

// The mode is left automatic: the provider's own configuration makes it a unit send, which is why
// a second invoice is refused with X003.
void Emitir(Cenario& s) { s.c.Emitir("1", meAutomatico, false); }
// RPS 10 is the default number of Completa, so an answer about RPS 10 finds its invoice in the
// list.
void ConsultarPorRps(Cenario& s) { s.c.ConsultarNFSePorRps("10", "A", "1"); }
void ConsultarPorNumero(Cenario& s) { s.c.ConsultarNFSePorNumero("321"); }
void Cancelar(Cenario& s, int NumeroRps = 0) {
  TInfCancelamento inf;
  inf.NumeroNFSe = "321";
  // Zero stands for no RPS number. When it is given together with the NFS-e number the RPS wins:
  // with 5 the request carries ctr 5 and tipo 2 instead of 321 and 1.
  inf.NumeroRps = NumeroRps;
  // Has an accent on purpose: the request is expected to say "Erro de digitacao".
  inf.MotCancelamento = "Erro de digitação";
  s.c.CancelarNFSe(inf);
}

// The four operations of the family, with the path after the action base and a canned
// answer each.
struct Operacao {
  const char* Nome;
  // Does all the operation needs, from preparing the input to making the call. The answer must
  // already be queued, unless the test expects the call to stop before sending.
  std::function<void(Cenario&)> Executar;
  // Finds the response the call filled. It is a reference into the scenario, so it must not be
  // used after the scenario is gone.
  std::function<const TNFSeWebserviceResponse&(Cenario&)> Resposta;
  // An answer the operation reads as a success. For the cancellation that is a link in "okk", not
  // the word OK.
  std::string Resposta200;
};
const std::vector<Operacao>& Operacoes() {
  // The order is part of the contract: 0 is the emission, 1 the query by RPS, 2 the query by
  // number, 3 the cancellation. Tests index the list, and the password test runs it in sequence.
  // The lambdas state a reference as return type; without it they would return a copy, and the
  // std::function would hand out a reference to a dead temporary.
  static const std::vector<Operacao> ops = {
      {"EnvNfe",
       [](Cenario& s) {
         // Adds the invoice itself, so an invoice put in the scenario beforehand makes two. The
         // X003 case in ChecksBeforeSending depends on this.
         Completa(s);
         Emitir(s);
       },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().Emite(); },
       Resposta("<okk>OK</okk>", "EnvNfe")},
      {"ConsultaNfe por RPS", ConsultarPorRps,
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); },
       Resposta(RegistroNfse("OK", "321", "10"))},
      {"ConsultaNfe por numero", ConsultarPorNumero,
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); },
       Resposta(RegistroNfse("OK", "321", "10"))},
      {"CancelaNfe", [](Cenario& s) { Cancelar(s); },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); },
       Resposta("<okk>https://nfse.teste/cancelada?n=321</okk>", "CancelaNfe")},
  };
  return ops;
}

std::string Erros(const TNFSeWebserviceResponse& r) {
  std::string t;
  // An error whose code is empty leaves a leading blank in its line, as with the messages the
  // service sends in "okk". Comparing the whole text therefore covers codes, texts, order and
  // count.
  for (const Item& i : Itens(r.Erros())) t += i.Codigo + " " + i.Descricao + "\n";
  return t;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Writer

// Golden EnvNfe documents: production with the complete invoice; homologation with one
// service item, an instalment without due date and the tax due elsewhere; a Simples
// Nacional issuer with other discounts.
TEST(WebFisco, GoldenEnvNfe) {
  struct Caso {
    const char* golden;
    bool producao;
    // Applied to the invoice from Completa just before it is written, so a case states only how it
    // differs from the complete one.
    std::function<void(TNFSe&)> mudar;
  };
  const std::vector<Caso> casos = {
      {"webfisco_envnfe_producao.xml", true, [](TNFSe&) {}},
      {"webfisco_envnfe_homologacao.xml", false,
       [](TNFSe& n) {
         while (n.Servico.ItemServico.Count() > 1) n.Servico.ItemServico.Delete(1);
         // Index 1 is the second instalment; the first stays and then loses its due date, which
         // must leave its number and value in place.
         n.CondicaoPagamento.Parcelas.Delete(1);
         // Zero is the empty date: the element is written without content and not as a date at the
         // start of the calendar.
         n.CondicaoPagamento.Parcelas.Items(0)->DataVencimento = 0;
         n.Servico.MunicipioIncidencia = 3550308;
         n.Servico.Valores.IssRetido = stRetencao;
         n.Servico.Valores.ValorIssRetido = 7.5;
       }},
      {"webfisco_envnfe_simples.xml", true,
       [](TNFSe& n) {
         // The fields set from here on, apart from the other discounts, reach the document only
         // for a Simples Nacional issuer. The slot table shows them empty or 0.00 otherwise.
         n.OptanteSimplesNacional = snSim;
         n.Servico.ItemListaServico = "06.01";
         n.Servico.Valores.Aliquota = 2.5;
         n.Servico.Valores.OutrosDescontos = 5.5;
         n.Prestador.ValorReceitaBruta = 120000;
         n.Prestador.Anexo = "III";
         n.Prestador.DataInicioAtividade = EncodeDate(2019, 2, 1);
       }},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.golden);
    auto s = Novo(Opcoes(kWebFisco, k.producao));
    k.mudar(Completa(*s));
    // Compared one element per line, so a difference from the golden file points at a single
    // element.
    ConferirGolden(k.golden, Linhas(Gerar(*s)));
  }
}

// The layout's rules, one element each.
TEST(WebFisco, WriterSlotRules) {
  struct Caso {
    const char* nome;
    std::function<void(TNFSe&)> mudar;
    std::string tag, esperado;
  };
  // Empty slots follow two conventions: a missing instalment leaves its value empty, while a
  // missing item has an empty code but a rate and a value of 0.00. With two instalments "f6v" is
  // empty; with five items "val4" is 0.00 and not 40.00, because the fourth item has no slot.
  const std::vector<Caso> casos = {
      {"instalment 2 written", [](TNFSe&) {}, "f2v", Valorado("f2v", "75.00")},
      {"instalment 2 due date", [](TNFSe&) {}, "f2d", Valorado("f2d", "05/05/2024")},
      {"instalment 3 empty", [](TNFSe&) {}, "f3n", Vazio("f3n")},
      {"instalment 6 value empty text", [](TNFSe&) {}, "f6v", Vazio("f6v")},
      {"zero due date: empty date", [](TNFSe& n) { n.CondicaoPagamento.Parcelas.Items(0)->DataVencimento = 0; },
       "f1d", Vazio("f1d")},
      {"zero due date: number kept", [](TNFSe& n) { n.CondicaoPagamento.Parcelas.Items(0)->DataVencimento = 0; },
       "f1n", Valorado("f1n", "1")},
      {"zero instalment value: empty", [](TNFSe& n) { n.CondicaoPagamento.Parcelas.Items(0)->Valor = 0; }, "f1v",
       Vazio("f1v")},
      {"five items: slot 3 is the third", [](TNFSe&) {}, "item3", Valorado("item3", "06.03")},
      {"five items: no fourth in slot 4", [](TNFSe&) {}, "item4", Vazio("item4")},
      {"five items: val4 zero", [](TNFSe&) {}, "val4", Valorado("val4", "0.00")},
      {"one item: item2 empty",
       [](TNFSe& n) {
         while (n.Servico.ItemServico.Count() > 1) n.Servico.ItemServico.Delete(1);
       },
       "item2", Vazio("item2")},
      {"one item: aliq3 zero",
       [](TNFSe& n) {
         while (n.Servico.ItemServico.Count() > 1) n.Servico.ItemServico.Delete(1);
       },
       "aliq3", Valorado("aliq3", "0.00")},
      {"one item: val2 zero",
       [](TNFSe& n) {
         while (n.Servico.ItemServico.Count() > 1) n.Servico.ItemServico.Delete(1);
       },
       "val2", Valorado("val2", "0.00")},
      {"tax due in the issuer's municipality", [](TNFSe&) {}, "loc", Valorado("loc", "0000")},
      {"tax due elsewhere", [](TNFSe& n) { n.Servico.MunicipioIncidencia = 3550308; }, "loc",
       Valorado("loc", "3550308")},
      {"not Simples Nacional: iteser1", [](TNFSe& n) { n.Servico.ItemListaServico = "06.01"; }, "iteser1",
       Vazio("iteser1")},
      {"not Simples Nacional: alqser1", [](TNFSe&) {}, "alqser1", Valorado("alqser1", "0.00")},
      {"not Simples Nacional: valser1", [](TNFSe&) {}, "valser1", Valorado("valser1", "0.00")},
      {"not Simples Nacional: ssrecbr", [](TNFSe& n) { n.Prestador.ValorReceitaBruta = 9; }, "ssrecbr",
       Valorado("ssrecbr", "0.00")},
      {"not Simples Nacional: ssanexo", [](TNFSe& n) { n.Prestador.Anexo = "III"; }, "ssanexo", Vazio("ssanexo")},
      {"not Simples Nacional: ssdtini", [](TNFSe& n) { n.Prestador.DataInicioAtividade = EncodeDate(2019, 2, 1); },
       "ssdtini", Vazio("ssdtini")},
      {"Simples Nacional: iteser1",
       [](TNFSe& n) {
         // The issuer's status is what opens this slot: the same service code without this line
         // gives an empty "iteser1", as an earlier case shows.
         n.OptanteSimplesNacional = snSim;
         n.Servico.ItemListaServico = "06.01";
       },
       "iteser1", Valorado("iteser1", "06.01")},
      {"Simples Nacional: ssdtini",
       [](TNFSe& n) {
         // Needs both the status and a start date: either one alone leaves "ssdtini" empty.
         n.OptanteSimplesNacional = snSim;
         n.Prestador.DataInicioAtividade = EncodeDate(2019, 2, 1);
       },
       "ssdtini", Valorado("ssdtini", "01/02/2019")},
      {"Simples Nacional without start date", [](TNFSe& n) { n.OptanteSimplesNacional = snSim; }, "ssdtini",
       Vazio("ssdtini")},
      {"no other discounts: empty text", [](TNFSe&) {}, "descoutros", Vazio("descoutros")},
      {"other discounts", [](TNFSe& n) { n.Servico.Valores.OutrosDescontos = 5.5; }, "descoutros",
       Valorado("descoutros", "5.50")},
      {"withheld", [](TNFSe& n) { n.Servico.Valores.IssRetido = stRetencao; }, "ret", Valorado("ret", "SIM")},
      {"not withheld", [](TNFSe&) {}, "ret", Valorado("ret", "NAO")},
      {"the municipality's CNPJ formatted", [](TNFSe&) {}, "prf", Valorado("prf", "12.345.678/0001-95")},
      {"taker CPF formatted", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "12345678909"; }, "cnpj",
       Valorado("cnpj", "123.456.789-09")},
      {"first item's description, the provider's line break", [](TNFSe&) {}, "txt", Valorado("txt", "Corte;Escova")},
      {"issue date", [](TNFSe&) {}, "dat", Valorado("dat", "05/03/2024")},
      {"constant", [](TNFSe&) {}, "sslimite", Valorado("sslimite", "NAO")},
      {"empty row", [](TNFSe&) {}, "itemsat5", Vazio("itemsat5")},
      {"empty instalment 12", [](TNFSe&) {}, "f12v", Vazio("f12v")},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    auto s = Novo();
    // The change is made before Gerar because the writer reads the invoice at that moment.
    k.mudar(Completa(*s));
    EXPECT_EQ(Elemento(Gerar(*s), k.tag), k.esperado);
  }
}

// The login is written in production only; the document declares the namespaces its
// attributes use, so it is well-formed on its own.
TEST(WebFisco, LoginOnlyInProductionAndDocumentStandsAlone) {
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao);
    auto s = Novo(Opcoes(kWebFisco, producao));
    Completa(*s);
    const std::string xml = Gerar(*s);
    const std::vector<std::string> filhos = Filhos(xml);
    // Must stop the test here: the iterator three places further on would run past the end of a
    // shorter list.
    ASSERT_GE(filhos.size(), 3u);
    const std::vector<std::string> inicio(filhos.begin(), filhos.begin() + 3);
    // In production the login pair precedes "prf". In homologation "prf" opens the document, so
    // the next two elements, "usr" and "ctr", move into view.
    EXPECT_EQ(inicio, producao ? std::vector<std::string>({"usuario", "pass", "prf"})
                               : std::vector<std::string>({"prf", "usr", "ctr"}));
    // The two totals differ by exactly the login pair, 154 - 2 = 152, so no other element may
    // depend on the environment. Slots without content count as well, since they are written
    // empty.
    EXPECT_EQ(filhos.size(), producao ? 154u : 152u);
    EXPECT_NE(xml.find("<EnvNfe xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                       "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"),
              std::string::npos)
        << xml.substr(0, 200);
    if (producao) {
      // The configured user is " user1 ", so this also checks that the writer trims it.
      EXPECT_EQ(Elemento(xml, "usuario"), Valorado("usuario", "user1"));
    }
  }
}

// Without service items the writer still writes the document: an empty "txt" and its alert.
TEST(WebFisco, InvoiceWithoutItemsIsWrittenWithAnAlert) {
  auto s = Novo();
  TNFSe& n = Completa(*s);
  // Done after Completa, so the rest of the invoice is filled and any alert about "txt" can come
  // only from the missing items.
  n.Servico.ItemServico.Clear();
  std::string xml;
  // The assertion stops the test on an exception, and the assignment inside it keeps the document
  // for the checks that follow.
  ASSERT_NO_THROW(xml = Gerar(*s));
  EXPECT_EQ(Elemento(xml, "txt"), Vazio("txt"));
  EXPECT_EQ(Elemento(xml, "item1"), Vazio("item1"));
  EXPECT_EQ(Elemento(xml, "val1"), Valorado("val1", "0.00"));
  // The alerts are kept on the invoice and not returned by Gerar, so they are read after the
  // writing. Tag and reason are looked for separately, which leaves the wording between them free.
  const std::string& alertas = s->c.NotasFiscais().Items(0)->Alertas;
  EXPECT_NE(alertas.find("txt"), std::string::npos) << alertas;
  EXPECT_NE(alertas.find("Nenhum valor informado"), std::string::npos) << alertas;
}

// ---------------------------------------------------------------------------------------
// Reader

TEST(WebFisco, ReadsAnNfseRecord) {
  auto s = Novo();
  // The note holds an RPS with items and instalments of its own: the record replaces them.
  Completa(*s);
  // The gaps are intended: instalment 3 has a number but 2 has none, the second service has no
  // rate, and neither the net value nor the quantities are stated.
  const std::string registro =
      "<item>" +
      RegistroNfse("OK", "321", "10",
                   "<nfecontrole>C-9</nfecontrole><emitentecnpj>11222333000181</emitentecnpj>"
                   "<nfestatus>sim</nfestatus><nfeobservacoes>Cancelada a pedido</nfeobservacoes>"
                   "<destinatariorsocial>Maria &amp; Filhos</destinatariorsocial>"
                   "<destinatariocnpj>44555666000199</destinatariocnpj><destinatarioinscest>1</destinatarioinscest>"
                   "<destinatarioinscmun>2</destinatarioinscmun><destinatarioendereco>Rua B</destinatarioendereco>"
                   "<destinatarionumero>5</destinatarionumero><destinatariocomplemento>Fundos</destinatariocomplemento>"
                   "<destinatariobairro>Vila</destinatariobairro><destinatariocidade>Jau</destinatariocidade>"
                   "<destinatarioestado>SP</destinatarioestado><destinatariocep>17200000</destinatariocep>"
                   "<nfenumfatura1>1</nfenumfatura1><nfedatfatura1>2024-04-05</nfedatfatura1>"
                   "<nfevalfatura1>75.50</nfevalfatura1><nfenumfatura3>3</nfenumfatura3>"
                   "<nfevaliss>7.50</nfevaliss><nfevalissretido>0.00</nfevalissretido>"
                   "<nfevaldescincondicional>2.00</nfevaldescincondicional><nfevaldescoutros>1.00</nfevaldescoutros>"
                   "<nfealiqpis>0.65</nfealiqpis><nfevalpis>1.00</nfevalpis><nfevalcofins>2.00</nfevalcofins>"
                   "<nfevalcsll>3.00</nfevalcsll><nfevalinss>4.00</nfevalinss><nfevalirrf>5.00</nfevalirrf>"
                   "<nfeitemserv1>06.01</nfeitemserv1><nfealiqserv1>2.00</nfealiqserv1>"
                   "<nfevalserv1>100.00</nfevalserv1><nfeitemserv2>06.02</nfeitemserv2>"
                   "<nfevalserv2>50.00</nfevalserv2><nfedescricaoservicos>Corte;Escova</nfedescricaoservicos>") +
      "</item>";
  TNotaFiscal& nota = *s->c.NotasFiscais().Items(0);
  // Reads into the invoice that Completa filled. Its five items and two instalments must give way
  // to the record's two items and one instalment, not be added to.
  nota.SetXmlNfse(registro);
  const TNFSe& n = nota.NFSe();
  EXPECT_EQ(n.tpXML, txmlNFSe);
  EXPECT_EQ(n.Numero, "321");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", n.DataEmissao), "2024-03-15 14:30:05");
  EXPECT_EQ(n.CodigoVerificacao, "AB12");
  // The record says "sim" in lower case.
  EXPECT_EQ(n.SituacaoNfse, snCancelado);
  EXPECT_EQ(n.InfID.ID, "C-9");
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.CpfCnpj, "11222333000181");
  // The RPS number comes from the record's "nfenumerorps"; it is what ties an answer to an invoice
  // in the list.
  EXPECT_EQ(n.IdentificacaoRps.Numero, "10");
  EXPECT_EQ(n.Link, "https://nfse.teste/v?n=321&c=AB12");
  EXPECT_EQ(n.MotivoCancelamento, "Cancelada a pedido");
  EXPECT_EQ(n.Tomador.RazaoSocial, "Maria & Filhos");
  EXPECT_EQ(n.Tomador.IdentificacaoTomador.CpfCnpj, "44555666000199");
  EXPECT_EQ(n.Tomador.Endereco.Complemento, "Fundos");
  EXPECT_EQ(n.Tomador.Endereco.xMunicipio, "Jau");
  EXPECT_EQ(n.Tomador.Endereco.CEP, "17200000");
  // nfenumfatura2 is missing: the list ends after the first.
  ASSERT_EQ(n.CondicaoPagamento.Parcelas.Count(), 1);
  EXPECT_EQ(n.CondicaoPagamento.Parcelas.Items(0)->Parcela, "1");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", n.CondicaoPagamento.Parcelas.Items(0)->DataVencimento), "2024-04-05");
  EXPECT_DOUBLE_EQ(n.CondicaoPagamento.Parcelas.Items(0)->Valor, 75.5);
  const auto& v = n.Servico.Valores;
  EXPECT_DOUBLE_EQ(v.ValorServicos, 150);
  // Not stated: the services less the withholdings (15) and the discounts (2 and 1).
  EXPECT_DOUBLE_EQ(v.ValorLiquidoNfse, 150 - 15 - 2 - 1);
  EXPECT_DOUBLE_EQ(v.ValorIss, 7.5);
  EXPECT_DOUBLE_EQ(v.AliquotaPis, 0.65);
  // The five withheld amounts added up: PIS 1 + COFINS 2 + CSLL 3 + INSS 4 + IRRF 5 = 15.
  EXPECT_DOUBLE_EQ(v.RetencoesFederais, 15);
  // Services less the two discounts only, 150 - 2 - 1 = 147. The federal withholdings lower the
  // net value, 132, but not this total.
  EXPECT_DOUBLE_EQ(v.ValorTotalNotaFiscal, 147);
  ASSERT_EQ(n.Servico.ItemServico.Count(), 2);
  EXPECT_EQ(n.Servico.ItemServico[0]->ItemListaServico, "06.01");
  // The semicolon in the record is the service's line break and comes back as CR LF, the reverse
  // of what the writer does.
  EXPECT_EQ(n.Servico.ItemServico[0]->Descricao, "Corte\r\nEscova");
  EXPECT_DOUBLE_EQ(n.Servico.ItemServico[0]->Aliquota, 2);
  // Not in the record: an item read from it counts as one unit, which makes the total of the
  // second item its stated value, 50.
  EXPECT_DOUBLE_EQ(n.Servico.ItemServico[0]->Quantidade, 1);
  EXPECT_DOUBLE_EQ(n.Servico.ItemServico[1]->ValorTotal, 50);
  // The record has a single description for the whole note, and it goes to the first item.
  EXPECT_EQ(n.Servico.ItemServico[1]->Descricao, "");
}

// The form follows the root; the status in any letter case; the reader's errors.
TEST(WebFisco, ReaderFormsAndErrors) {
  struct Caso {
    std::string xml;
    TtpXML tipo;
    TStatusNFSe situacao;
  };
  // The root decides the form. Under EnvNfe the same "nfestatus" that cancels a record is ignored,
  // so an RPS stays normal even with SIM.
  const std::vector<Caso> casos = {
      {"<item><nfenumero>1</nfenumero><nfestatus>Sim</nfestatus></item>", txmlNFSe, snCancelado},
      {"<item><nfenumero>1</nfenumero><nfestatus>NAO</nfestatus></item>", txmlNFSe, snNormal},
      // A record in lower case only is still a record: the root decides.
      {"<registro><nfenumero>1</nfenumero></registro>", txmlNFSe, snNormal},
      {"<EnvNfe><ctr>7</ctr><nfestatus>SIM</nfestatus></EnvNfe>", txmlRPS, snNormal},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.xml);
    auto s = Novo();
    TNFSe n;
    // Starts with a value that no case expects, so the comparison passes only if LerXML really
    // sets the type.
    TtpXML tipo = txmlEspelho;
    std::string tratado;
    ASSERT_TRUE(Provedor(*s).LerXML(k.xml, n, tipo, tratado));
    EXPECT_EQ(tipo, k.tipo);
    EXPECT_EQ(n.SituacaoNfse, k.situacao);
  }
  auto s = Novo();
  // Text made only of blanks and line breaks counts as no document and gives the same error as an
  // empty one.
  for (const std::string vazio : {"", "  \r\n"}) {
    TNFSe n;
    TtpXML tipo = txmlNFSe;
    std::string tratado;
    EXPECT_EQ(testsupport::MessageOf<Exception>([&] { Provedor(*s).LerXML(vazio, n, tipo, tratado); }),
              "Arquivo xml não carregado.");
  }
}

// Written, read, written again: the same document, for varied invoices.
TEST(WebFisco, WriterAndReaderAreInverses) {
  // The shapes that could lose information on the way: Simples Nacional fields, gaps inside the
  // instalment and item lists, characters that need escaping, and empty lists.
  const std::vector<std::function<void(TNFSe&)>> variacoes = {
      [](TNFSe&) {},
      [](TNFSe& n) {
        n.OptanteSimplesNacional = snSim;
        n.Servico.ItemListaServico = "06.01";
        n.Servico.Valores.Aliquota = 2.5;
        n.Servico.Valores.OutrosDescontos = 5.5;
        n.Servico.Valores.IssRetido = stRetencao;
        n.Prestador.ValorReceitaBruta = 120000;
        n.Prestador.Anexo = "III";
        n.Prestador.DataInicioAtividade = EncodeDate(2019, 2, 1);
        n.Servico.MunicipioIncidencia = 3550308;
      },
      [](TNFSe& n) {
        // An instalment without due date between two, an item without code.
        n.CondicaoPagamento.Parcelas.Items(0)->DataVencimento = 0;
        // Clears the number but keeps date and value. The reader must hold the slot, or the third
        // instalment would move up and the second document would differ.
        n.CondicaoPagamento.Parcelas.Items(1)->Parcela.clear();
        auto& p3 = *n.CondicaoPagamento.Parcelas.New();
        p3.Parcela = "3";
        p3.Valor = 10;
        // A gap in the middle of the items: the second one has no code but still has a rate and a
        // price, so it must not end the list.
        n.Servico.ItemServico[1]->ItemListaServico.clear();
        n.Tomador.RazaoSocial = "Cliente & Filhos <Ltda>";
      },
      [](TNFSe& n) {
        n.Servico.ItemServico.Clear();
        n.CondicaoPagamento.Parcelas.Clear();
      },
  };
  // Run in both environments because the document of one starts with the login and the other's
  // does not.
  for (bool producao : {true, false}) {
    for (size_t i = 0; i < variacoes.size(); ++i) {
      SCOPED_TRACE(std::to_string(i) + (producao ? " producao" : " homologacao"));
      auto s = Novo(Opcoes(kWebFisco, producao));
      variacoes[i](Completa(*s));
      const std::string primeiro = Gerar(*s);
      TNFSe lida;
      // Set to the other form beforehand, so the check for txmlRPS below proves that the reader
      // assigned it.
      TtpXML tipo = txmlNFSe;
      std::string tratado;
      ASSERT_TRUE(Provedor(*s).LerXML(primeiro, lida, tipo, tratado));
      EXPECT_EQ(tipo, txmlRPS);
      // Five items go in and three come back, as the document has three item slots. The two
      // documents can still be equal, because the last two items were never written.
      if (i == 0) {
        // The description's line breaks come back as line breaks.
        ASSERT_EQ(lida.Servico.ItemServico.Count(), 3);
        EXPECT_EQ(lida.Servico.ItemServico[0]->Descricao, "Corte\r\nEscova");
      }
      std::string segundo, alertas;
      // Written through the provider from the invoice just read, which belongs to no list, so
      // nothing of the first invoice can slip into the second document.
      Provedor(*s).GerarXml(lida, segundo, alertas);
      EXPECT_EQ(segundo, primeiro);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Provider

TEST(WebFisco, FactoryAndConfiguration) {
  struct Caso {
    const Familia* familia;
    std::function<bool(IVexaNFSeXProvider*)> classe;
  };
  const std::vector<Caso> casos = {
      {&kWebFisco,
       [](IVexaNFSeXProvider* p) {
         // The cast to the base class alone would also accept a class derived from it, so the
         // other two families are ruled out by name.
         return dynamic_cast<TVexaNFSeProviderWebFisco*>(p) && !dynamic_cast<TVexaNFSeProviderFacundo*>(p) &&
                !dynamic_cast<TVexaNFSeProviderFGMaiss*>(p);
       }},
      {&kFacundo, [](IVexaNFSeXProvider* p) { return dynamic_cast<TVexaNFSeProviderFacundo*>(p) != nullptr; }},
      {&kFGMaiss, [](IVexaNFSeXProvider* p) { return dynamic_cast<TVexaNFSeProviderFGMaiss*>(p) != nullptr; }},
  };
  for (const Caso& k : casos) {
    // With no version and with 2.04 the class and the configuration must be the same: the version
    // does not choose the provider here.
    for (const char* versao : {"", "2.04"}) {
      SCOPED_TRACE(std::string(k.familia->Nome) + " " + versao);
      OpcoesCenario o = Opcoes(*k.familia);
      o.Versao = versao;
      Cenario s(o);
      ASSERT_NE(s.c.Provider(), nullptr);
      EXPECT_TRUE(k.classe(s.c.Provider().get()));
      const TConfigGeral& g = s.c.Provider()->ConfigGeral();
      EXPECT_EQ(g.Layout, loProprio);
      EXPECT_EQ(g.Identificador, "");
      // Unit sending is what turns the automatic mode used by Emitir into a single-RPS message.
      EXPECT_EQ(g.ModoEnvio, meUnitario);
      EXPECT_FALSE(g.UseCertificateHTTP);
      EXPECT_TRUE(g.DetalharServico);
      EXPECT_TRUE(g.Autenticacao().RequerLogin);
      EXPECT_TRUE(g.Particularidades().PermiteMaisDeUmServico);
      // The full list, in order: offering a lot or substitution service by mistake would fail
      // here.
      EXPECT_EQ(ServicosOferecidos(*s.c.Provider()),
                (std::vector<std::string>{"EnviarUnitario", "ConsultarRps", "ConsultarNfse", "CancelarNfse"}));
      // Empty because the messages have no namespace of their own.
      EXPECT_EQ(s.c.Provider()->ConfigMsgDados().XmlRps().xmlns, "");
      EXPECT_EQ(s.c.Provider()->ConfigMsgDados().LoteRps().xmlns, "");
    }
  }
}

// Every operation in both environments for the three families, with a canned answer
// each: the request as sent, and the answer read without error.
TEST(WebFisco, GoldenRequestsOfEveryOperationInBothEnvironments) {
  for (const Familia* f : kFamilias) {
    // Declared outside the environment loop, so one golden file per family holds the production
    // requests followed by the homologation ones.
    std::string tabela;
    for (bool producao : {true, false}) {
      for (const Operacao& op : Operacoes()) {
        const std::string titulo = std::string(op.Nome) + (producao ? " producao" : " homologacao");
        SCOPED_TRACE(std::string(f->Nome) + " " + titulo);
        auto s = Novo(Opcoes(*f, producao));
        s->Responder(op.Resposta200);
        op.Executar(*s);
        // Has to stop the test: without a recorded request there would be nothing for Ultima to
        // describe.
        ASSERT_EQ(s->http->Requisicoes().size(), 1u);
        tabela += DescreverRequisicao(titulo, s->Ultima());
        EXPECT_FALSE(s->Ultima().CertificadoCliente);
        const TNFSeWebserviceResponse& r = op.Resposta(*s);
        EXPECT_TRUE(r.Sucesso) << Erros(r);
      }
    }
    ConferirGolden(LowerCase(f->Nome) + "_requisicoes.txt", tabela);
  }
}

// Homologation: the emission goes to the homologation address with its own action and
// without the login; the queries and the cancellation always carry the login, trimmed,
// and "prf" as configured, while the emission formats "prf".
TEST(WebFisco, LoginAndAddressesByEnvironment) {
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao ? "producao" : "homologacao");
    const std::string servicos = producao ? kServicosPro : kServicosHom;
    const std::string base = producao ? kWebFisco.BasePro : kWebFisco.BaseHom;
    for (const Operacao& op : Operacoes()) {
      SCOPED_TRACE(op.Nome);
      auto s = Novo(Opcoes(kWebFisco, producao));
      s->Responder(op.Resposta200);
      op.Executar(*s);
      ASSERT_EQ(s->http->Requisicoes().size(), 1u);
      const auto& req = s->Ultima();
      const std::string corpo = CorpoSoap(req.Body);
      if (std::string(op.Nome) == "EnvNfe") {
        // Only the emission changes script between environments, and both the URL and the SOAP
        // action have to follow it.
        const std::string script = producao ? "wsnfeenvia.php" : "wsnfe_teste_homologacao.php";
        EXPECT_EQ(req.URL, servicos + script);
        // The same script name appears twice with different hosts: the service's in the URL and
        // the NameSpace's in the action.
        EXPECT_EQ(req.Header("SOAPAction"), base + script + "/EnvNfe");
        EXPECT_EQ(TextoEm(corpo, {"usuario"}), producao ? "user1" : "<ausente>");
        EXPECT_EQ(TextoEm(corpo, {"pass"}), producao ? "senha1" : "<ausente>");
        EXPECT_EQ(TextoEm(corpo, {"prf"}), "12.345.678/0001-95");
        // The checks below expect the login in both environments and an unformatted "prf", neither
        // of which holds for the emission.
        continue;
      }
      EXPECT_EQ(TextoEm(corpo, {"usuario"}), "user1");
      EXPECT_EQ(TextoEm(corpo, {"pass"}), "senha1");
      EXPECT_EQ(TextoEm(corpo, {"prf"}), kPrefeitura);
      EXPECT_EQ(TextoEm(corpo, {"usr"}), "11222333000181");
      // Both prefixes are declared on the envelope, since the elements inside it use xsi:type.
      EXPECT_EQ(InicioEnvelope(req.Body),
                "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">");
    }
  }
}

// The number and the kind of each request.
TEST(WebFisco, QueryAndCancellationNumbers) {
  struct Caso {
    const char* nome;
    std::function<void(Cenario&)> executar;
    std::string raiz, ctr, tipo, obs;
  };
  // The expected "tipo" says what "ctr" holds: 1 for an NFS-e number, 2 for an RPS number. Queries
  // have no "obs"; the cancellation puts its reason there.
  const std::vector<Caso> casos = {
      {"by RPS", ConsultarPorRps, "ConsultaNfe", "10", "2", "<ausente>"},
      {"by number", ConsultarPorNumero, "ConsultaNfe", "321", "1", "<ausente>"},
      // The component gives the reason without accents.
      {"cancellation by NFS-e", [](Cenario& s) { Cancelar(s); }, "CancelaNfe", "321", "1", "Erro de digitacao"},
      {"cancellation by RPS when both are given", [](Cenario& s) { Cancelar(s, 5); }, "CancelaNfe", "5", "2",
       "Erro de digitacao"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    auto s = Novo();
    // One answer serves the cancellations too, because this test looks only at what was sent and
    // not at how the answer is read.
    s->Responder(Resposta("<okk>OK</okk>"));
    k.executar(*s);
    ASSERT_EQ(s->http->Requisicoes().size(), 1u);
    const std::string corpo = CorpoSoap(s->Ultima().Body);
    // A reverse search limited to position 0 is a test for "starts with".
    EXPECT_EQ(corpo.rfind("<" + k.raiz + ">", 0), 0u) << corpo;
    EXPECT_EQ(TextoEm(corpo, {"ctr"}), k.ctr);
    EXPECT_EQ(TextoEm(corpo, {"tipo"}), k.tipo);
    EXPECT_EQ(TextoEm(corpo, {"obs"}), k.obs);
    EXPECT_EQ(Elemento(corpo, "tipo"), Valorado("tipo", k.tipo));
  }
}

// Facundo and FGMaiss send the same requests as WebFisco and read the same answers:
// only the base of the SOAP action differs.
TEST(WebFisco, SameRequestsForTheOtherFamiliesButTheActionBase) {
  for (bool producao : {true, false}) {
    for (const Operacao& op : Operacoes()) {
      // Collected anew for each operation and environment, so requests are compared across
      // families and never across environments.
      std::vector<TDFeHttpTeste::Requisicao> requisicoes;
      std::vector<std::string> erros;
      for (const Familia* f : kFamilias) {
        SCOPED_TRACE(std::string(f->Nome) + " " + op.Nome + (producao ? " producao" : " homologacao"));
        auto s = Novo(Opcoes(*f, producao));
        s->Responder(op.Resposta200);
        op.Executar(*s);
        ASSERT_EQ(s->http->Requisicoes().size(), 1u);
        requisicoes.push_back(s->Ultima());
        const std::string base = producao ? f->BasePro : f->BaseHom;
        const std::string acao = s->Ultima().Header("SOAPAction");
        // Stops the test on a mismatch, because cutting base.size() characters off an action with
        // another start would give a meaningless remainder.
        ASSERT_EQ(acao.rfind(base, 0), 0u) << acao;
        // The headers hold the full action, which differs by family. They are cleared and only the
        // part after the base is kept, for example "wsnfeenvia.php/EnvNfe".
        requisicoes.back().Headers.clear();
        requisicoes.back().SoapAction = acao.substr(base.size());
        erros.push_back(Erros(op.Resposta(*s)));
      }
      // Starts at 1, as entry 0 is WebFisco, against which the others are compared.
      for (size_t i = 1; i < requisicoes.size(); ++i) {
        EXPECT_EQ(requisicoes[i].URL, requisicoes[0].URL);
        EXPECT_EQ(requisicoes[i].SoapAction, requisicoes[0].SoapAction);
        EXPECT_EQ(requisicoes[i].Body, requisicoes[0].Body);
        EXPECT_EQ(erros[i], erros[0]);
      }
    }
  }
}

// The action base comes from the catalogue: without a NameSpace holding the service
// path, nothing is sent and the error names the key.
TEST(WebFisco, MissingActionBaseStopsTheCall) {
  struct Caso {
    const Familia* familia;
    bool producao;
    std::pair<std::string, std::string> ns;
    std::string chave;
  };
  // Three ways to have no base: an empty value, an empty homologation value, and a filled one
  // whose path is not the service's. The key in the error follows the environment.
  const std::vector<Caso> casos = {
      {&kFacundo, true, {"", ""}, "ProNameSpace"},
      {&kFGMaiss, false, {"https://acao.fgmaiss.teste/", ""}, "HomNameSpace"},
      {&kWebFisco, true, {"http://acao.webfisco.teste/ws/", ""}, "ProNameSpace"},
  };
  for (const Caso& k : casos) {
    for (const Operacao& op : Operacoes()) {
      SCOPED_TRACE(std::string(k.familia->Nome) + " " + op.Nome);
      OpcoesCenario o = Opcoes(*k.familia, k.producao);
      o.NameSpace = k.ns;
      auto s = Novo(o);
      // Saving is switched on so that the absence of SOAP files checked below means something:
      // with it off there would be none in any case.
      s->c.Configuracoes().Geral().Salvar = true;
      s->c.Configuracoes().WebServices().Salvar = true;
      op.Executar(*s);
      const TNFSeWebserviceResponse& r = op.Resposta(*s);
      EXPECT_FALSE(r.Sucesso);
      // The whole error text is compared, including the final line break, so a second error would
      // fail the test.
      EXPECT_EQ(Erros(r), "X999 Não informado o NameSpace do provedor " + std::string(k.familia->Nome) +
                              " no catálogo de municípios (chave " + k.chave +
                              "), favor entrar em contato com a Prefeitura ou Provedor.\n");
      EXPECT_TRUE(s->http->Requisicoes().empty());
      EXPECT_TRUE(ArquivosTerminadosEm(s->dir.path(), "-soap.xml").empty());
    }
  }
}

TEST(WebFisco, ChecksBeforeSending) {
  struct Caso {
    const char* nome;
    std::function<void(Cenario&)> mudar;
    size_t operacao;  // index in Operacoes()
    std::vector<Item> erros;
  };
  // Makes a change that sets one text field of the issuer, chosen by pointer to member, so the
  // same helper serves the user, the password and the CNPJ.
  auto emitente = [](std::string TEmitenteConfNFSe::*ACampo, const char* AValor) {
    return [ACampo, AValor](Cenario& s) { s.c.Configuracoes().Geral().Emitente().*ACampo = AValor; };
  };
  // The emission gathers its login errors, so a blank user and password give X119 and X120
  // together. The queries stop at the first and give X119 alone. A value made only of blanks
  // counts as missing.
  const std::vector<Caso> casos = {
      {"emission: blank user", emitente(&TEmitenteConfNFSe::WSUser, " "), 0, {{"X119", "Emitente.WSUser não informado."}}},
      {"emission: blank password", emitente(&TEmitenteConfNFSe::WSSenha, ""), 0,
       {{"X120", "Emitente.WSSenha não informada."}}},
      {"emission: both",
       [&](Cenario& s) {
         emitente(&TEmitenteConfNFSe::WSUser, "")(s);
         emitente(&TEmitenteConfNFSe::WSSenha, "")(s);
       },
       0,
       {{"X119", "Emitente.WSUser não informado."}, {"X120", "Emitente.WSSenha não informada."}}},
      {"emission: two invoices", [](Cenario& s) { s.NovaNota("11"); }, 0,
       {{"X003", "Conjunto de RPS transmitidos (máximo de 1 RPS) excedido. Quantidade atual: 2"}}},
      {"query by RPS: no CNPJ", emitente(&TEmitenteConfNFSe::CNPJ, ""), 1, {{"X130", "Emitente.CNPJ não informado."}}},
      {"query by RPS: blank user, blank password", 
       [&](Cenario& s) {
         emitente(&TEmitenteConfNFSe::WSUser, " ")(s);
         emitente(&TEmitenteConfNFSe::WSSenha, "")(s);
       },
       1, {{"X119", "Emitente.WSUser não informado."}}},
      {"query by number: blank password", emitente(&TEmitenteConfNFSe::WSSenha, " "), 2,
       {{"X120", "Emitente.WSSenha não informada."}}},
      {"query by number: no municipality CNPJ",
       [](Cenario& s) { s.c.Configuracoes().Geral().CNPJPrefeitura.clear(); }, 2,
       {{"X133", "Geral.CNPJPrefeitura não informado."}}},
      {"cancellation: no municipality CNPJ",
       [](Cenario& s) { s.c.Configuracoes().Geral().CNPJPrefeitura = " "; }, 3,
       {{"X133", "Geral.CNPJPrefeitura não informado."}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    auto s = Novo();
    // Runs before the operation. The scenario still has no invoice at this point; the emission
    // adds its own when executed.
    k.mudar(*s);
    const Operacao& op = Operacoes()[k.operacao];
    op.Executar(*s);
    const TNFSeWebserviceResponse& r = op.Resposta(*s);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_TRUE(s->http->Requisicoes().empty());
  }

  // The numbers each request needs.
  struct CasoNumero {
    const char* nome;
    std::function<void(Cenario&)> executar;
    std::function<const TNFSeWebserviceResponse&(Cenario&)> resposta;
    Item erro;
  };
  const std::vector<CasoNumero> numeros = {
      {"query by RPS without number", [](Cenario& s) { s.c.ConsultarNFSePorRps("", "A", "1"); },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); },
       {"X102", "Número do RPS não informado."}},
      {"query by number without number", [](Cenario& s) { s.c.ConsultarNFSePorNumero(""); },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); },
       {"X108", "Número da NFSe não informado."}},
      {"cancellation without numbers",
       [](Cenario& s) {
         TInfCancelamento inf;
         // The reason is filled so that the missing number is the only fault in the request
         // itself.
         inf.MotCancelamento = "x";
         s.c.CancelarNFSe(inf);
       },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); },
       {"X134", "Número da NFSe ou RPS não informado."}},
      {"cancellation without reason",
       [](Cenario& s) {
         TInfCancelamento inf;
         // The RPS number alone satisfies the number check, which lets the call get as far as the
         // missing reason.
         inf.NumeroRps = 5;
         s.c.CancelarNFSe(inf);
       },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); },
       {"X110", "Motivo do Cancelamento não informado."}},
  };
  for (const CasoNumero& k : numeros) {
    SCOPED_TRACE(k.nome);
    auto s = Novo();
    // The number is checked before the login.
    s->c.Configuracoes().Geral().Emitente().WSUser.clear();
    k.executar(*s);
    // Exactly one error is expected although the user is blank too: the missing number or reason
    // ends the checks before the login is looked at.
    EXPECT_EQ(Itens(k.resposta(*s).Erros()), std::vector<Item>{k.erro});
    EXPECT_TRUE(s->http->Requisicoes().empty());
  }

  // In homologation the emission carries no login: none is required.
  auto h = Novo(Opcoes(kWebFisco, false));
  // Both are cleared and the emission must still go out, since the homologation document has no
  // place for them.
  h->c.Configuracoes().Geral().Emitente().WSUser.clear();
  h->c.Configuracoes().Geral().Emitente().WSSenha.clear();
  h->Responder(Resposta("<okk>OK</okk>", "EnvNfe"));
  Operacoes()[0].Executar(*h);
  EXPECT_TRUE(h->c.WebService().Emite().Sucesso) << Erros(h->c.WebService().Emite());
  EXPECT_EQ(h->http->Requisicoes().size(), 1u);
}

TEST(WebFisco, EmissionAnswers) {
  struct Caso {
    const char* nome;
    std::string corpo;
    std::string situacao;
    std::vector<Item> erros;
  };
  // Only the exact text OK is a success. Any other "okk" becomes an error without code, one for
  // each element, and Situacao keeps the first. The record is found in "item", directly in
  // "return" or in the response itself; with no "okk" at all the answer is unreadable, X215.
  const std::vector<Caso> casos = {
      {"OK", Resposta("<okk>OK</okk>", "EnvNfe"), "OK", {}},
      {"a message", Resposta("<okk>RPS ja enviado</okk>", "EnvNfe"), "RPS ja enviado", {{"", "RPS ja enviado"}}},
      {"two messages", Resposta("<okk>Falha 1</okk><okk>Falha 2</okk>", "EnvNfe"), "Falha 1",
       {{"", "Falha 1"}, {"", "Falha 2"}}},
      {"ok in lower case is no success", Resposta("<okk>ok</okk>", "EnvNfe"), "ok", {{"", "ok"}}},
      {"record in return without item",
       "<ns1:EnvNfeResponse xmlns:ns1=\"urn:webfisco\"><return><okk>OK</okk></return></ns1:EnvNfeResponse>", "OK",
       {}},
      {"record without return", "<ns1:EnvNfeResponse xmlns:ns1=\"urn:webfisco\"><okk>Negado</okk></ns1:EnvNfeResponse>",
       "Negado", {{"", "Negado"}}},
      {"no okk at all", Resposta("<nfenumero>1</nfenumero>", "EnvNfe"), "",
       {{"X215", "Erro ao Ler o Retorno: Resposta sem o elemento okk."}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    auto s = Novo();
    s->Responder(k.corpo);
    Operacoes()[0].Executar(*s);
    const TNFSeEmiteResponse& r = s->c.WebService().Emite();
    EXPECT_EQ(r.Situacao, k.situacao);
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_EQ(r.Sucesso, k.erros.empty());
    // Nothing of the invoice comes from the emission's answer.
    EXPECT_EQ(r.NumeroNota, "");
    EXPECT_EQ(s->c.NotasFiscais().Items(0)->NFSe().Numero, "");
  }
}

TEST(WebFisco, QueryAnswers) {
  struct Caso {
    const char* nome;
    bool porRps;
    std::string registro;
    int notas;         // invoices in the list afterwards
    int nota;          // the one that took the NFS-e (-1: none)
    std::vector<Item> erros;
    std::string descSituacao;
  };
  // Matching goes by RPS number first and then tries the NFS-e number as an RPS number. NFS-e 20
  // for the unknown RPS 999 lands on index 1, whose RPS is 20; NFS-e 321 for RPS 999 matches
  // nothing and becomes a third invoice.
  const std::vector<Caso> casos = {
      {"by RPS: the note of the RPS", true, RegistroNfse("OK", "321", "10"), 2, 0, {}, ""},
      {"by RPS: RPS number unknown, NFS-e number is an RPS number", true, RegistroNfse("OK", "20", "999"), 2, 1, {},
       ""},
      {"no note matches: a new one", true, RegistroNfse("OK", "321", "999"), 3, 2, {}, ""},
      // The query by NFS-e number answers what the caller did not send: a new note,
      // whatever its numbers.
      {"by number: a note of its own", false, RegistroNfse("OK", "20", "10"), 3, 2, {}, ""},
      {"cancelled", true, RegistroNfse("OK", "321", "10", "<nfestatus>sim</nfestatus>"), 2, 0, {},
       "NFSe Cancelada"},
      {"a message: no note takes it", true, "<okk>Nota nao encontrada</okk><nfenumerorps>10</nfenumerorps>",
       2, -1, {{"", "Nota nao encontrada"}}, ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    auto s = Novo();
    // Needed for the file check below: the record is read back from the path kept in NomeArq.
    s->c.Configuracoes().Arquivos().Salvar = true;
    Completa(*s, "10");
    Completa(*s, "20");
    s->Responder(Resposta(k.registro));
    if (k.porRps)
      ConsultarPorRps(*s);
    else
      ConsultarPorNumero(*s);
    // The cast gives both branches the same reference type, so r is bound to the scenario's own
    // response and not to a copy.
    const TNFSeWebserviceResponse& r =
        k.porRps ? static_cast<const TNFSeWebserviceResponse&>(s->c.WebService().ConsultaNFSeporRps())
               : s->c.WebService().ConsultaNFSe();
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_EQ(r.Sucesso, k.erros.empty());
    EXPECT_EQ(r.DescSituacao, k.descSituacao);
    TNotasFiscais& notas = s->c.NotasFiscais();
    // Has to hold before the loop, as the expected index refers to the list after any new invoice
    // was added.
    ASSERT_EQ(notas.Count(), k.notas);
    for (int i = 0; i < notas.Count(); ++i) {
      SCOPED_TRACE(i);
      // With -1 this is false for each index, so after a service message no invoice may be
      // numbered or confirmed.
      const bool tomou = i == k.nota;
      EXPECT_EQ(notas.Items(i)->NFSe().Numero, tomou ? r.NumeroNota : "");
      EXPECT_EQ(notas.Items(i)->Confirmada, tomou);
      if (tomou) {
        EXPECT_EQ(notas.Items(i)->NFSe().SituacaoNfse, k.descSituacao.empty() ? snNormal : snCancelado);
        // The record as received.
        const std::string salvo = testsupport::ReadFile(notas.Items(i)->NomeArq);
        // The saved "item" must carry the ns1 declaration that the answer made on an outer
        // element, so the file can be read without that answer around it.
        EXPECT_NE(salvo.find("<item xmlns:ns1=\"urn:webfisco\""), std::string::npos) << salvo;
        EXPECT_NE(salvo.find("><okk>OK</okk><nfenumero>" + r.NumeroNota + "</nfenumero>"), std::string::npos) << salvo;
      }
    }
    if (k.erros.empty()) {
      EXPECT_EQ(r.CodigoVerificacao, "AB12");
      EXPECT_EQ(r.Link, "https://nfse.teste/v?n=" + r.NumeroNota + "&c=AB12");
      // Joined from two elements of the record, "nfedata" and "nfehora".
      EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", r.Data), "2024-03-15 14:30:05");
    }
  }
}

TEST(WebFisco, CancellationAnswers) {
  struct Caso {
    std::string okk;
    bool sucesso;
    std::string link;
  };
  const std::vector<Caso> casos = {
      {"https://nfse.teste/c?n=321&amp;amp;k=9", true, "https://nfse.teste/c?n=321&k=9"},
      {"http://nfse.teste/c", true, "http://nfse.teste/c"},
      {"www.nfse.teste/c", true, "www.nfse.teste/c"},
      {"Nota não encontrada", false, ""},
      {"httpx", false, ""},
      {"WWW.nfse.teste", false, ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.okk);
    auto s = Novo();
    s->Responder(Resposta("<okk>" + k.okk + "</okk>", "CancelaNfe"));
    Cancelar(*s);
    const TNFSeCancelaNFSeResponse& r = s->c.WebService().CancelaNFSe();
    // What is left after parsing the answer removes one level of escaping. The message keeps this
    // form; Link has the second level removed as well.
    const std::string texto = StringReplace(k.okk, "&amp;amp;", "&amp;", rfReplaceAll);
    EXPECT_EQ(r.Sucesso, k.sucesso);
    EXPECT_EQ(r.RetCancelamento().Sucesso, k.sucesso ? "SIM" : "NÃO");
    EXPECT_EQ(r.RetCancelamento().MsgCanc, texto);
    EXPECT_EQ(r.RetCancelamento().Link, k.link);
    // The service's own text with an empty code, since it sends no number for its errors.
    const std::vector<Item> erros = k.sucesso ? std::vector<Item>{} : std::vector<Item>{{"", texto}};
    EXPECT_EQ(Itens(r.Erros()), erros);
  }
}

// The password is on the wire and nowhere else: the RPS the note keeps, the RPS file and
// every saved request file show it masked, escaped or not; every value of the queries
// and of the cancellation is escaped.
TEST(WebFisco, PasswordOnlyInTheRequest) {
  // Chosen so that its escaped and plain forms differ: a file could hide one and still show the
  // other.
  const std::string senha = "p&<1>";
  OpcoesCenario o = Opcoes();
  o.WSSenha = senha;
  auto s = Novo(o);
  auto& cfg = s->c.Configuracoes();
  // The three switches make the calls leave their files on disk; without them there would be
  // nothing to search for the password.
  cfg.Geral().Salvar = true;
  cfg.WebServices().Salvar = true;
  cfg.Arquivos().Salvar = true;
  cfg.Geral().Emitente().WSUser = "u&1";
  // Answers are given in order.
  for (const Operacao& op : Operacoes()) s->Responder(op.Resposta200);
  // The emission comes first and adds the only invoice, RPS 10, which the query by RPS then finds
  // in the list.
  for (const Operacao& op : Operacoes()) {
    op.Executar(*s);
    EXPECT_TRUE(op.Resposta(*s).Sucesso) << op.Nome << "\n" << Erros(op.Resposta(*s));
  }
  ASSERT_EQ(s->http->Requisicoes().size(), 4u);
  for (const auto& req : s->http->Requisicoes()) {
    // Read through the XML parser, so it matches only if the password was escaped exactly once in
    // the request.
    EXPECT_EQ(TextoEm(CorpoSoap(req.Body), {"pass"}), senha) << req.Body;
    EXPECT_EQ(TextoEm(CorpoSoap(req.Body), {"usuario"}), "u&1") << req.Body;
  }
  const TNotaFiscal& nota = *s->c.NotasFiscais().Items(0);
  EXPECT_EQ(TextoEm(nota.XmlRps, {"pass"}), "********");
  // Searches the saved files for both forms of the password and counts those that show the masked
  // element.
  const ArquivosSalvos salvos = ConferirArquivosSalvos(s->dir.path(), {senha, EscaparTextoXml(senha)},
                                                       "<pass xsi:type=\"xsd:string\">********</pass>");
  // The RPS, and the request and SOAP files of the four calls.
  // The RPS file (the query's request files end in "-con-nfse-rps.xml").
  const auto rps = ArquivosTerminadosEm(s->dir.path(), "10A-rps.xml");
  // Stops the test before rps[0] is used on an empty list.
  ASSERT_EQ(rps.size(), 1u);
  EXPECT_EQ(TextoEm(testsupport::ReadFile(rps[0]), {"pass"}), "********");
  // One RPS file plus a request file and a SOAP file for each of the four calls: 1 + 4 x 2 = 9.
  EXPECT_GE(salvos.Mascarados, 9);
}

// The embedded catalogue: the WebFisco municipalities with the family's addresses, and
// the action base cut from the sources' namespace.
TEST(WebFisco, EmbeddedCatalogue) {
  for (int codigo : {3505302, 3520004}) {
    for (bool producao : {true, false}) {
      SCOPED_TRACE(std::to_string(codigo) + (producao ? " producao" : " homologacao"));
      // A bare component without the test settings, so the addresses can come only from the
      // embedded catalogue.
      TVexaNFSeX c;
      c.Configuracoes().WebServices().Ambiente = producao ? taProducao : taHomologacao;
      c.Configuracoes().Geral().SetCodigoMunicipio(codigo);
      auto* p = dynamic_cast<TVexaNFSeProviderWebFisco*>(c.Provider().get());
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->GetWebServiceURL(tmRecepcionar), "");
      if (producao) {
        const std::string base = "https://www.webfiscotecnologia.com.br/issqn/wservice/";
        EXPECT_EQ(p->GetWebServiceURL(tmGerar), base + "wsnfeenvia.php");
        EXPECT_EQ(p->GetWebServiceURL(tmConsultarNFSePorRps), base + "wsnfeconsultaxml.php");
        EXPECT_EQ(p->GetWebServiceURL(tmConsultarNFSe), base + "wsnfeconsultaxml.php");
        EXPECT_EQ(p->GetWebServiceURL(tmCancelarNFSe), base + "wsnfecancela.php");
      } else {
        EXPECT_EQ(p->GetWebServiceURL(tmGerar),
                  "https://www2.webfiscotecnologia.com.br:443/issqn/wservice/wsnfe_teste_homologacao.php");
        // No homologation address for the query by number: the embedded entry gives one for the
        // emission only, of the two checked here.
        EXPECT_EQ(p->GetWebServiceURL(tmConsultarNFSe), "");
      }
    }
  }

  // An emission with the embedded values over the recording transport.
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao);
    auto s = Novo(Opcoes(kWebFisco, producao));
    // Drops the scenario's Params, and the municipality chosen next brings in the embedded values
    // in place of the test addresses.
    s->c.Configuracoes().WebServices().Params.clear();
    s->c.Configuracoes().Geral().SetCodigoMunicipio(3505302);
    s->c.Provider()->ConfigSchemas().Validar = false;
    s->Responder(Resposta("<okk>OK</okk>", "EnvNfe"));
    Operacoes()[0].Executar(*s);
    ASSERT_EQ(s->http->Requisicoes().size(), 1u);
    // The base is the same in both environments and its host is not that of the service addresses
    // above: it comes from the embedded namespace, with only the script changing.
    EXPECT_EQ(s->Ultima().Header("SOAPAction"),
              std::string("http://187.32.116.170/issqn/wservice/") +
                  (producao ? "wsnfeenvia.php/EnvNfe" : "wsnfe_teste_homologacao.php/EnvNfe"));
    EXPECT_TRUE(s->c.WebService().Emite().Sucesso) << Erros(s->c.WebService().Emite());
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
