// The eISS family: the RPS document (golden text, key order and kinds, taker choices,
// accents), the reader's switches, and the provider over the recording transport: the
// token call and its answers, the Base64 lot decoded back, the bearer headers, the send
// answers, a send without token, no lot query after a send, the missing address and
// the token and access key kept out of saved files.
#include <array>
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "FamiliasTesteSupport.hpp"
#include "VexaCertStore.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXFamiliaRest.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "eISS.GravarJson.hpp"
#include "eISS.LerJson.hpp"
#include "eISS.Provider.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using teste::Cenario;
using teste::Item;
using teste::OpcoesCenario;

// The token must pass PareceToken, or the successful token calls here fail: it has digits, no
// inner blanks and enough length, whereas the "tok3n" inside it would be refused alone.
constexpr const char* kToken = "eyJhbGciOi.tok3n-de-sessao";
// Distinct from the token and free of characters JSON escapes, so it can be spliced into the
// expected body as it stands and searched for word by word in saved files.
constexpr const char* kChaveAcesso = "chave-de-acesso-secreta";

// Options shared by the fixture and the provider tests. Production is the default; false is passed
// only where the test environment has no address.
OpcoesCenario EISS(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "eISS";
  o.Producao = Producao;
  o.WSChaveAcesso = kChaveAcesso;
  return o;
}

// An RPS with every group the layout carries, accents and a quote in its texts.
void NotaCompleta(TNFSe& n) {
  n.tpXML = txmlRPS;
  n.IdentificacaoRps.Numero = "15";
  n.IdentificacaoRps.Serie = "A";
  // Feeds month, year and Vencimento alike. Day 5 and month 3 differ, so a swapped day and month
  // would show: the document must give 05/03/2024.
  n.DataEmissao = EncodeDateTime(2024, 3, 5, 14, 5, 9);
  // Equals the taker's municipality set below, which is what makes ForaDoMunicipio false in the
  // complete note. Changing one of the two alone turns the flag to true.
  n.Prestador.Endereco.CodigoMunicipio = "3550308";
  n.Servico.ItemListaServico = "06.01";
  n.Servico.CodigoPais = 1058;
  n.Servico.Tributacao = ttTributavel;
  // Covers two conversions at once: accented letters lose their accent, while the dash has no
  // plain letter and becomes a blank. With the blanks around it, three blanks stand before
  // "atencao". The quotes must survive JSON escaping.
  n.OutrasInformacoes = "Cabeleireiro \"Zé\" – atenção";
  n.ConstrucaoCivil.Art = "ART-1";
  n.ConstrucaoCivil.nCei = "CEI-2";
  TDadosTomador& t = n.Tomador;
  // Agrees with the eleven-digit CPF on the next line. The taker cases below change one of the two
  // at a time to see which decides.
  t.IdentificacaoTomador.Tipo = tpPF;
  t.IdentificacaoTomador.CpfCnpj = "12345678909";
  t.IdentificacaoTomador.InscricaoMunicipal = "55";
  t.IdentificacaoTomador.InscricaoEstadual = "RG-77";
  t.RazaoSocial = "Maria José";
  t.Contato.Telefone = "(11) 3333-4444";
  t.Contato.Email = "m@x.com";
  t.Endereco.Endereco = "Rua São João";
  t.Endereco.Numero = "10";
  t.Endereco.Complemento = "Sala 2";
  t.Endereco.Bairro = "Centro";
  // The leading zero matters: the document carries the postal code as a number, so 01001000
  // becomes 1001000.
  t.Endereco.CEP = "01001000";
  t.Endereco.CodigoMunicipio = "3550308";
  t.Endereco.xMunicipio = "São Paulo";
  t.Endereco.UF = "SP";
  t.Endereco.xPais = "Brasil";
  TValores& v = n.Servico.Valores;
  // The amounts all differ, so a value written under the wrong key is noticed. Their fractions are
  // halves and quarters, which a double holds exactly, so comparisons need no tolerance.
  v.ValorServicos = 1500.5;
  v.ValorDeducoes = 0.5;
  v.DescontoCondicionado = 1;
  v.DescontoIncondicionado = 2;
  v.ValorPis = 7;
  v.ValorCofins = 3;
  v.ValorIr = 6;
  v.ValorInss = 5;
  v.ValorCsll = 4;
  v.OutrasRetencoes = 0.25;
  v.Aliquota = 2.5;
  // The items add up to ValorServicos: 1 x 1000.5 + 2 x 250 = 1500.5. Quantities are written as
  // 1.0 and 2.0 because both tuples must deduce the same type for the braced list to compile.
  for (const auto& [desc, qtd, unit] : {std::tuple{"Corte", 1.0, 1000.5}, std::tuple{"Escova ã", 2.0, 250.0}}) {
    TItemServicoCollectionItem& i = *n.Servico.ItemServico.New();
    i.Descricao = desc;
    i.Quantidade = qtd;
    i.ValorUnitario = unit;
  }
}

// Holds what the document tests share: a scenario built anew for each test and its provider.
// Escrever gives the written text, and Nota builds on it to give the parsed NotaFiscal object.
class EISSJson : public ::testing::Test {
protected:
  // Must be declared before p, since members are initialised in order of declaration and p refers
  // to the provider of this scenario's component.
  Cenario s{EISS()};
  IVexaNFSeXProvider& p = *s.c.Provider();

  // Writes the note and expects no alerts and a closing CR LF, which is cut off before returning.
  // The checks are EXPECT because ASSERT cannot be used in a function that returns a value; a text
  // shorter than two characters makes substr throw, which also fails the test.
  std::string Escrever(TNFSe& n) {
    std::string texto, alertas;
    EXPECT_TRUE(p.GerarXml(n, texto, alertas));
    EXPECT_EQ(alertas, "");
    EXPECT_EQ(texto.substr(texto.size() - 2), "\r\n");
    return texto.substr(0, texto.size() - 2);
  }
  // Parses into ordered_json because the default json type sorts its keys, which would hide the
  // order written. The root must hold one key only, and at() throws if that key is not NotaFiscal.
  nlohmann::ordered_json Nota(TNFSe& n) {
    const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(Escrever(n));
    EXPECT_EQ(doc.size(), 1u);
    return doc.at("NotaFiscal");
  }
};

// Checks the same note twice: as raw text against the golden file, then as parsed JSON, where a
// failure names the key that differs. A deliberate change of layout needs both updated.
TEST_F(EISSJson, GoldenDocumentKeysInOrderAndTheirKinds) {
  TNFSe n;
  NotaCompleta(n);
  const std::string texto = Escrever(n);
  teste::ConferirGolden("eiss_rps.json", texto);
  // Accents are gone from the whole text; nothing outside printable ASCII remains.
  for (const unsigned char c : texto) EXPECT_TRUE(c >= 32 && c < 127) << texto;
  EXPECT_NE(texto.find("Rua Sao Joao"), std::string::npos);

  const nlohmann::ordered_json o = Nota(n);
  std::vector<std::string> chaves;
  for (const auto& [k, v] : o.items()) chaves.push_back(k);
  // Compares the whole list, so a missing, extra or moved key fails here even when its value would
  // be right.
  EXPECT_EQ(chaves, (std::vector<std::string>{
                        "MesPrestacao", "AnoPrestacao", "CodigoServico", "CodigoIbgeMunicipioPrestacao", "Vencimento",
                        "ForaDoMunicipio", "Valor", "ValorDeducao", "ValorDescontoCondicional",
                        "ValorDescontoIncondicional", "ValorPis", "ValorCofins", "ValorIrrf", "ValorInss", "ValorCsll",
                        "ValorOutrasRetencoes", "Aliquota", "Tributacao", "PercentualIbpt", "Observacoes",
                        "PaisPrestacao", "CodigoArt", "MatriculaCei", "Correlacao", "Tomador", "TomadorPais", "Itens"}));
  // The kind needs its own check because nlohmann compares numbers by value: 3 and 3.0 are equal
  // to EXPECT_EQ, though they are written differently.
  for (const char* inteiro : {"MesPrestacao", "AnoPrestacao", "CodigoIbgeMunicipioPrestacao", "PercentualIbpt",
                              "PaisPrestacao"})
    EXPECT_TRUE(o[inteiro].is_number_integer()) << inteiro;
  EXPECT_EQ(o["MesPrestacao"], 3);
  EXPECT_EQ(o["AnoPrestacao"], 2024);
  EXPECT_EQ(o["Vencimento"], "05/03/2024");
  EXPECT_EQ(o["CodigoIbgeMunicipioPrestacao"], 3550308);
  EXPECT_EQ(o["ForaDoMunicipio"], false);
  // Comes from ValorIr, which is 6. The neighbouring taxes hold 7, 3, 5 and 4, so a mix-up among
  // them cannot pass.
  EXPECT_EQ(o["ValorIrrf"], 6);
  EXPECT_EQ(o["ValorDescontoCondicional"], 1);
  EXPECT_EQ(o["Tributacao"], "T");
  EXPECT_EQ(o["Observacoes"], "Cabeleireiro \"Ze\"   atencao");
  // The RPS number, written as text and not as a number.
  EXPECT_EQ(o["Correlacao"], "15");
  // Equality of ordered_json objects also depends on the order of their keys, so this and the item
  // comparison below check the order inside the nested objects too.
  EXPECT_EQ(o["Tomador"]["Documento"], (nlohmann::ordered_json{{"Tipo", "1"}, {"Valor", "12345678909"}}));
  EXPECT_EQ(o["Tomador"]["Endereco"]["Cep"], 1001000);
  EXPECT_EQ(o["Itens"].size(), 2u);
  EXPECT_EQ(o["Itens"][1], (nlohmann::ordered_json{{"Quantidade", 2}, {"ValorUnitario", 250}, {"Descricao", "Escova a"}}));
}

// Each case starts from the complete note, changes one thing and looks at one value, so what is
// not mentioned in a case keeps the values of NotaCompleta.
TEST_F(EISSJson, TakerKindPlaceAndNumbersThatAreNoNumbers) {
  struct Caso {
    const char* Nome;
    std::function<void(TNFSe&)> Mudar;
    // Keys to follow from NotaFiscal down to the value, outermost first.
    std::vector<std::string> Caminho;
    nlohmann::ordered_json Valor;
  };
  // The foreign taker goes before the document rule: that case keeps the CPF 12345678909, yet
  // expects "3". Missing or empty codes become 0 in numeric keys, while an empty text stays as ""
  // and an empty list as [], so the keys are never left out in these cases.
  const std::vector<Caso> casos = {
      // The kind the document states: a CPF a person's, a CNPJ a company's, whatever Tipo
      // says; without either, Tipo decides.
      {"CPF of an unidentified natural person",
       [](TNFSe& n) { n.Tomador.IdentificacaoTomador.Tipo = tpPFNaoIdentificada; }, {"Tomador", "Documento", "Tipo"},
       "1"},
      {"CPF said to be a company's", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.Tipo = tpPJdoMunicipio; },
       {"Tomador", "Documento", "Tipo"}, "1"},
      {"CNPJ said to be a person's",
       [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "11.222.333/0001-81"; },
       {"Tomador", "Documento", "Tipo"}, "2"},
      {"no document: an unidentified natural person",
       [](TNFSe& n) {
         // The document has to go first for Tipo to count. With the CPF still there the same Tipo
         // gives "1", as the first case shows; without it, "2".
         n.Tomador.IdentificacaoTomador.CpfCnpj.clear();
         n.Tomador.IdentificacaoTomador.Tipo = tpPFNaoIdentificada;
       },
       {"Tomador", "Documento", "Tipo"}, "2"},
      {"no document: a person", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj.clear(); },
       {"Tomador", "Documento", "Tipo"}, "1"},
      {"foreign taker", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.Tipo = tpPJforaPais; },
       {"Tomador", "Documento", "Tipo"}, "3"},
      {"taker without municipality", [](TNFSe& n) { n.Tomador.Endereco.CodigoMunicipio = ""; }, {"ForaDoMunicipio"},
       true},
      {"taker of another municipality", [](TNFSe& n) { n.Tomador.Endereco.CodigoMunicipio = "3304557"; },
       {"ForaDoMunicipio"}, true},
      {"provider without municipality", [](TNFSe& n) { n.Prestador.Endereco.CodigoMunicipio = ""; },
       {"CodigoIbgeMunicipioPrestacao"}, 0},
      {"postal code with hyphen", [](TNFSe& n) { n.Tomador.Endereco.CEP = "01001-000"; }, {"Tomador", "Endereco", "Cep"},
       1001000},
      {"no postal code", [](TNFSe& n) { n.Tomador.Endereco.CEP = ""; }, {"Tomador", "Endereco", "Cep"}, 0},
      {"exempt", [](TNFSe& n) { n.Servico.Tributacao = ttIsentaISS; }, {"Tributacao"}, "C"},
      {"no items", [](TNFSe& n) { n.Servico.ItemServico.Clear(); }, {"Itens"}, nlohmann::ordered_json::array()},
      {"empty texts are written", [](TNFSe& n) { n.ConstrucaoCivil.Art = ""; }, {"CodigoArt"}, ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    TNFSe n;
    NotaCompleta(n);
    k.Mudar(n);
    nlohmann::ordered_json v = Nota(n);
    // Walks down one key at a time. The contains check comes first because operator[] on a
    // non-const object would insert a null for a missing key, and the failure would then read as a
    // wrong value.
    for (const std::string& c : k.Caminho) {
      ASSERT_TRUE(v.contains(c)) << c;
      v = v[c];
    }
    EXPECT_EQ(v, k.Valor);
  }
}

// Compares the two INI texts, not the two notes, so a field that GerarIni leaves out would go
// unnoticed. The last two checks therefore look at the note that was read; accents survive here,
// unlike in the JSON document.
TEST_F(EISSJson, IniFormWrittenReadAndWrittenAgainIsTheSame) {
  TNFSe n;
  NotaCompleta(n);
  // What the component's INI reader derives when these are absent.
  n.DataEmissaoRps = n.DataEmissao;
  // The services less both discounts: 1500.5 - 1 - 2 = 1497.5. Left unset, the value derived on
  // reading would make the second text differ from the first.
  n.Servico.Valores.ValorTotalNotaFiscal = 1497.5;
  const std::string ini = p.GerarIni(n);
  TNFSe lida;
  ASSERT_TRUE(p.LerIni(ini, lida));
  EXPECT_EQ(p.GerarIni(lida), ini);
  EXPECT_EQ(lida.Tomador.Endereco.xMunicipio, "São Paulo");
  EXPECT_EQ(lida.Servico.ItemServico.Count(), 2);
}

TEST_F(EISSJson, ReaderCopiesTheKindAndFindsTheLineBreakTextRespectingCase) {
  // Set in capitals on purpose: in the first case only |BR| becomes CR LF and the lower-case |br|
  // stays in the text.
  p.ConfigGeral().QuebradeLinha = "|BR|";
  struct Caso {
    std::string Json;
    TtpXML Tipo;
    std::string Observacoes;
  };
  // The root key decides the kind: DadosNota holding an Rps gives txmlRPS, DadosNfse gives
  // txmlNFSe.
  for (const Caso& k : std::vector<Caso>{
           {R"({"DadosNota":{"Observacoes":"a|br|b|BR|c","Rps":{"Numero":"15"}}})", txmlRPS, "a|br|b\r\nc"},
           {R"({"DadosNfse":{"NumeroNfse":"9","Observacoes":"x|BR|y"}})", txmlNFSe, "x\r\ny"}}) {
    SCOPED_TRACE(k.Json);
    TNFSe n;
    // Starts from a kind that neither case expects, so a match proves that the reader set it.
    n.tpXML = txmlEspelho;
    auto r = TNFSeRClass::Criar<TNFSeR_eISS>(s.c.Provider());
    // The reader fills the note through this pointer and does not hand back another one, so n has
    // to outlive the call to LerXml.
    r->NFSe = &n;
    r->Arquivo = k.Json;
    EXPECT_TRUE(r->LerXml());
    EXPECT_EQ(n.tpXML, k.Tipo);
    EXPECT_EQ(n.OutrasInformacoes, k.Observacoes);
  }
}

// ---------------------------------------------------------------------------------------
// Provider

struct CenarioEISS : Cenario {
  explicit CenarioEISS(const OpcoesCenario& o = EISS()) : Cenario(o) {}

  // The token call answered by AResposta; the answers of the transport repeat the last
  // one, so the answer of the call that follows (ASeguinte) is queued first.
  TNFSeGerarTokenResponse& GerarToken(const std::string& AResposta, const std::string* ASeguinte = nullptr) {
    // Without ASeguinte this answer would also serve the send that follows. Tests that go on to
    // send therefore pass the second answer here.
    http->Responder(200, AResposta);
    if (ASeguinte) http->Responder(200, *ASeguinte);
    c.GerarToken();
    // A reference into the component, not a copy: it is valid as long as the scenario lives.
    return c.WebService().GerarToken();
  }
  TNFSeEmiteResponse& Emitir() {
    // The mode is left automatic, so the send relies on the provider's own ModoEnvio, which the
    // next test expects to be meLoteAssincrono.
    c.Emitir("1", meAutomatico, false);
    return c.WebService().Emite();
  }
  // The lot of the last request, decoded from Base64.
  std::string LoteEnviado() const { return platform::Base64Decode(Ultima().Body); }
};

TEST(EISSProvider, OfferedServicesAndConfiguration) {
  CenarioEISS s;
  const IVexaNFSeXProvider& p = *s.c.Provider();
  // The pointer form of dynamic_cast gives null on a mismatch. ASSERT stops here, as the
  // configuration of another provider would say nothing.
  ASSERT_NE(dynamic_cast<const TVexaNFSeProvidereISS*>(&p), nullptr);
  // The exact list: a service added to or dropped from the provider must be reflected here.
  EXPECT_EQ(teste::ServicosOferecidos(p), (std::vector<std::string>{"EnviarLoteAssincrono", "GerarToken"}));
  EXPECT_EQ(p.ConfigGeral().ModoEnvio, meLoteAssincrono);
  EXPECT_FALSE(p.ConfigGeral().ConsultaLote);
  EXPECT_FALSE(p.ConfigGeral().UseCertificateHTTP);
  EXPECT_EQ(p.ConfigGeral().FormatoArqEnvio, tfaJson);
}

TEST(EISSProvider, TokenCallPostsTheKeysWithoutHeadersAndKeepsThePlainAnswer) {
  CenarioEISS s;
  // The answer is bare text with a line break at its end. The break must be trimmed, or it would
  // end up inside the Authorization header of later calls.
  const TNFSeGerarTokenResponse& r = s.GerarToken(std::string(kToken) + "\r\n");
  EXPECT_TRUE(r.Sucesso) << teste::Itens(r.Erros()).size();
  EXPECT_EQ(r.Token, kToken);
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  const auto& q = s.Ultima();
  EXPECT_EQ(q.Method, "POST");
  EXPECT_EQ(q.URL, std::string(teste::kURLProducao) + "/Api/Integracao/Token");
  EXPECT_EQ(q.MimeType, "application/json");
  // No token exists yet at this call, so the bearer header and those sent along with it must be
  // absent, and not merely empty.
  for (const char* h : {"Authorization", "Connection", "Accept", "SOAPAction"}) EXPECT_FALSE(q.HasHeader(h)) << h;
  // Compared as text, which fixes the order of the keys and the absence of blanks between them.
  EXPECT_EQ(q.Body, std::string(R"({"AccessKey":")") + kChaveAcesso +
                        R"(","Documento":"11222333000181","CodigoCidade":"9999901"})");
}

TEST(EISSProvider, AccessKeyHoldingAQuoteStillGivesJson) {
  OpcoesCenario o = EISS();
  // The key reads ab"c\d. Put into the body without escaping, the quote would end the string
  // early; parsing the body and reading back both this key and the one after it shows that neither
  // is damaged.
  o.WSChaveAcesso = "ab\"c\\d";
  CenarioEISS s(o);
  s.GerarToken(kToken);
  const auto corpo = TVexaJSONObject::Parse(s.Ultima().Body);
  EXPECT_EQ(corpo->GetAsString("AccessKey"), "ab\"c\\d");
  EXPECT_EQ(corpo->GetAsString("CodigoCidade"), "9999901");
}

// A refused answer must leave Token empty, so that no error text can later be sent as a bearer
// token.
TEST(EISSProvider, TokenAnswersThatAreNoToken) {
  struct Caso {
    const char* Nome;
    std::string Resposta;
    std::vector<Item> Erros;
  };
  const std::string x213 = "Não foi retornado nenhum Token.";
  // Each expected item is code, description and, where given, a third text with what the service
  // said. A message in JSON becomes the X999 description itself; otherwise X213 stands and the
  // title or sentence goes third. The long answer is cut from 402 characters to 300, and its blank
  // keeps it from passing for a token.
  const std::vector<Caso> casos = {
      {"JSON with message", R"({"message":"Chave de acesso inválida"})", {{"X999", "Chave de acesso inválida"}}},
      {"JSON without message", R"({"token":null})", {{"X213", x213}}},
      {"HTML error page",
       "<!DOCTYPE html><html><head><title>503 Service Unavailable</title></head><body>x</body></html>",
       {{"X213", x213, "503 Service Unavailable"}}},
      {"a sentence", "Acesso negado para este CNPJ", {{"X213", x213, "Acesso negado para este CNPJ"}}},
      {"blanks only", " \r\n ", {{"X213", x213}}},
      {"a long text, cut", std::string(400, 'x') + " y", {{"X213", x213, std::string(300, 'x')}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    CenarioEISS s;
    const TNFSeGerarTokenResponse& r = s.GerarToken(k.Resposta);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(r.Token, "");
    EXPECT_EQ(teste::Itens(r.Erros()), k.Erros);
  }
  // An unreadable JSON answer is a reading error; an empty one, an answer that came empty
  // (never a failure of the connection).
  const std::vector<std::array<std::string, 3>> semToken = {
      {"{\"message\":", "X215", "Erro ao Ler o Retorno: "}, {"", "X201", "WebService retornou um XML vazio."}};
  // Only the beginning of the description is compared, because the parser's own wording follows
  // it; rfind from position 0 is a test for a prefix.
  for (const auto& [resposta, codigo, inicio] : semToken) {
    SCOPED_TRACE(resposta);
    CenarioEISS s;
    const TNFSeGerarTokenResponse& r = s.GerarToken(resposta);
    EXPECT_EQ(r.Token, "");
    // Stops the test when the count is wrong, since Items(0) needs an item to exist.
    ASSERT_EQ(r.Erros().Count(), 1);
    EXPECT_EQ(r.Erros().Items(0).Codigo, codigo);
    EXPECT_EQ(r.Erros().Items(0).Descricao.rfind(inicio, 0), 0u) << r.Erros().Items(0).Descricao;
  }
}

TEST(EISSProvider, LotOfTwoRpsIsTheirDocumentsInBase64WithTheBearerHeaders) {
  CenarioEISS s;
  // Switched on so that the count of two requests below means something: even with the query asked
  // for, this provider makes none.
  s.c.Configuracoes().Geral().ConsultaLoteAposEnvio = true;
  const std::string resposta = "Lote recebido";
  s.GerarToken(kToken, &resposta);
  NotaCompleta(s.NovaNota("15"));
  // Filled only in part, so the lot joins a complete note with a sparse one. The reference is used
  // again below to build the expected text.
  TNFSe& segunda = s.NovaNota("16");
  segunda.Servico.Valores.ValorServicos = 80;
  const TNFSeEmiteResponse& r = s.Emitir();
  EXPECT_TRUE(r.Sucesso) << teste::Itens(r.Erros()).size();

  // The token call and the lot: no lot query follows the send.
  ASSERT_EQ(s.http->Requisicoes().size(), 2u);
  const auto& q = s.Ultima();
  EXPECT_EQ(q.Method, "POST");
  EXPECT_EQ(q.URL, std::string(teste::kURLProducao) + "/Api/Importacao/NotaFiscal/Prestador");
  EXPECT_EQ(q.MimeType, "application/json");
  EXPECT_EQ(q.Header("Authorization"), std::string("Bearer ") + kToken);
  EXPECT_EQ(q.Header("Connection"), "keep-alive");
  EXPECT_EQ(q.Header("Accept"), "*/*");
  EXPECT_TRUE(StrIsBase64(q.Body)) << q.Body;

  // Builds the expected lot by writing both notes again. Each text ends in CR LF, which Trim
  // removes, because the lot joins the documents with a bare comma.
  std::string primeira, outra, alertas;
  ASSERT_TRUE(s.c.Provider()->GerarXml(s.c.NotasFiscais().Items(0)->NFSe(), primeira, alertas));
  ASSERT_TRUE(s.c.Provider()->GerarXml(segunda, outra, alertas));
  EXPECT_EQ(s.LoteEnviado(), "{\"Notas\":[" + Trim(primeira) + "," + Trim(outra) + "]}");
  teste::ConferirGolden("eiss_lote.json", s.LoteEnviado());
  EXPECT_FALSE(q.CertificadoCliente);
}

// The list arrives with a comma after every document, the last included. LoteNotas drops that last
// comma, removes line breaks and wraps the rest: {"a":1}, becomes {"Notas":[{"a":1}]}.
TEST(EISSProvider, LotMessageOfTheRpsList) {
  struct Caso {
    std::string Lista, Lote;
  };
  for (const Caso& k : std::vector<Caso>{{"{\"a\":1},", "{\"Notas\":[{\"a\":1}]}"},
                                          {"{\"a\":1},{\"b\":\"x\"},", "{\"Notas\":[{\"a\":1},{\"b\":\"x\"}]}"},
                                          {"{\"a\":\r\n1},", "{\"Notas\":[{\"a\":1}]}"}}) {
    SCOPED_TRACE(k.Lista);
    EXPECT_EQ(TVexaNFSeProvidereISS::LoteNotas(k.Lista), k.Lote);
  }
}

TEST(EISSProvider, AccentedInvoiceTravelsInPlainLettersAndOneByteACharacter) {
  CenarioEISS s;
  // An empty JSON object carries no message, so the send counts as accepted.
  const std::string resposta = "{}";
  s.GerarToken(kToken, &resposta);
  TNFSe& n = s.NovaNota("15");
  // The euro sign and the barred l go beyond the accents of Portuguese. Only the part up to "Joao
  // Cao" is compared; of the rest the test requires just that no byte reaches 128.
  n.Tomador.RazaoSocial = "João Ção € ł";
  ASSERT_TRUE(s.Emitir().Sucesso);
  const std::string lote = s.LoteEnviado();
  for (const unsigned char c : lote) EXPECT_LT(c, 128) << lote;
  EXPECT_NE(lote.find("\"Nome\":\"Joao Cao"), std::string::npos) << lote;
  EXPECT_EQ(lote.rfind("{\"Notas\":[{\"NotaFiscal\":{", 0), 0u) << lote;
}

// The missing token is found before the transport is touched, and the error tells the user which
// call to make first.
TEST(EISSProvider, SendWithoutATokenSendsNothing) {
  CenarioEISS s;
  s.NovaNota("15");
  const TNFSeEmiteResponse& r = s.Emitir();
  EXPECT_FALSE(r.Sucesso);
  EXPECT_EQ(teste::Itens(r.Erros()), (std::vector<Item>{{"X213", "Não foi retornado nenhum Token.",
                                                           "Gere o Token (GerarToken) antes de enviar o lote."}}));
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

// Success is tied to the absence of errors in each case, so an answer without a message is
// accepted whether it is plain text or JSON.
TEST(EISSProvider, SendAnswers) {
  struct Caso {
    const char* Nome;
    std::string Resposta;
    std::vector<Item> Erros;
  };
  // The bytes \xe7 and \xe3 are read as Windows-1252 and expected back as UTF-8. A hex escape
  // takes in all hex digits after it, and this one ends only because "o" is none. Blank text gives
  // X201 here, whereas the token call answers it with X213; the title of an HTML page becomes the
  // description and not the third text.
  const std::vector<Caso> casos = {
      {"accepted, plain text", "Arquivo importado com sucesso", {}},
      {"accepted, JSON", R"({"Protocolo":"123"})", {}},
      {"message", R"({"message":"CNPJ não autorizado"})", {{"X999", "CNPJ não autorizado"}}},
      {"Windows-1252 message behind a declaration",
       "<?xml version=\"1.0\"?>\r\n{\"message\":\"Falha na importa\xe7\xe3o\"}", {{"X999", "Falha na importação"}}},
      {"doubled closing", "{\"message\":\"Erro\",\"x\":{\"a\":\"b\"}\"}", {{"X999", "Erro"}}},
      {"blank", " \r\n ", {{"X201", "WebService retornou um XML vazio."}}},
      {"HTML error page", "<html><head><title>502 Bad Gateway</title></head><body>nginx</body></html>",
       {{"X999", "502 Bad Gateway"}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    CenarioEISS s;
    s.GerarToken(kToken, &k.Resposta);
    s.NovaNota("15");
    const TNFSeEmiteResponse& r = s.Emitir();
    EXPECT_EQ(r.Sucesso, k.Erros.empty());
    EXPECT_EQ(teste::Itens(r.Erros()), k.Erros);
  }
  // Kept out of the table because the description ends in the parser's wording, and the table
  // compares items whole.
  CenarioEISS s;
  const std::string invalida = "{\"message\":";
  s.GerarToken(kToken, &invalida);
  s.NovaNota("15");
  const TNFSeEmiteResponse& r = s.Emitir();
  ASSERT_EQ(r.Erros().Count(), 1);
  EXPECT_EQ(r.Erros().Items(0).Descricao.rfind("Erro ao Ler o Retorno: ", 0), 0u);
}

TEST(EISSProvider, MissingAddressOfTheEnvironmentSendsNothing) {
  OpcoesCenario o = EISS(false);
  o.ComEnderecos = false;
  // The catalogue has an address for production only. The token call in the test environment must
  // report the missing entry and not fall back on that address.
  o.Catalogo = {std::string("ProRecepcionar=") + teste::kURLProducao};
  CenarioEISS s(o);
  const TNFSeGerarTokenResponse& r = s.GerarToken(kToken);
  EXPECT_EQ(teste::Itens(r.Erros()),
            (std::vector<Item>{{"X999", "Não informado a URL de Homologação do provedor eISS no catálogo de municípios "
                                        "(chave HomRecepcionar ou HomGerarToken), favor entrar em contato com a "
                                        "Prefeitura ou Provedor.",
                                "Acrescente a linha \"HomRecepcionar=<endereço do serviço>\" (todas as operações) ou "
                "\"HomGerarToken=<endereço da operação>\" à seção [9999901] (Cidade Teste) ou à seção [eISS] "
                "(todos os municípios do provedor) do catálogo de municípios da instalação "
                "(VexaNFSeXServicos.ini)."}}));
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

TEST(EISSProvider, TokenAndAccessKeyNeverReachSavedFiles) {
  CenarioEISS s;
  // All three switches are turned on so that as many kinds of file as possible are written and
  // searched.
  s.c.Configuracoes().Arquivos().Salvar = true;
  s.c.Configuracoes().Geral().Salvar = true;
  s.c.Configuracoes().WebServices().Salvar = true;
  std::vector<std::string> log;
  s.c.OnGerarLog = [&](const std::string& l, bool&) { log.push_back(l); };
  // A service that echoes the token in its answer to the send.
  const std::string eco = std::string(R"({"message":"token )") + kToken + R"( expirado"})";
  ASSERT_EQ(s.GerarToken(kToken, &eco).Token, kToken);
  s.NovaNota("15");
  const TNFSeEmiteResponse& r = s.Emitir();
  // Masking applies to files and log only: the caller still gets the message with the token as the
  // service sent it.
  EXPECT_EQ(teste::Itens(r.Erros()), (std::vector<Item>{{"X999", std::string("token ") + kToken + " expirado"}}));
  // Looks through the saved files for both secrets and counts those holding the mask.
  const teste::ArquivosSalvos salvos = teste::ConferirArquivosSalvos(s.dir.path(), {kToken, kChaveAcesso}, "********");
  // Token request and answer, RPS, lot request and answer.
  EXPECT_GE(salvos.Total, 5);
  // At least three texts carry a secret: the token request has the access key, the token answer
  // and the echoed message have the token. Both counts are lower bounds, so further saved files do
  // not break the test.
  EXPECT_GE(salvos.Mascarados, 3);
  for (const std::string& l : log) {
    EXPECT_EQ(l.find(kToken), std::string::npos) << l;
    EXPECT_EQ(l.find(kChaveAcesso), std::string::npos) << l;
  }
}

// The cases fence in a rule of thumb. Blanks at the ends are ignored, but inner blanks, angle
// brackets and JSON openings refuse the text. Length and digits then weigh together: with digits,
// 5 characters are too few and 13 enough; letters alone are refused at 30, as they may be an error
// word, and accepted at 40.
TEST(EISSRespostaRest, WhatCanBeATokenGivenAsText) {
  struct Caso {
    std::string Texto;
    bool Token;
  };
  for (const Caso& k : std::vector<Caso>{{"abc.DEF-123_=", true},
                                          {"\r\n abc.DEF-123_= \r\n", true},
                                          {"", false},
                                          {"  ", false},
                                          {"two words", false},
                                          {"a\tb", false},
                                          {"<html>", false},
                                          {"a>b", false},
                                          {"{\"token\":\"x\"}", false},
                                          {"[\"x\"]", false},
                                          {"Unauthorized", false},
                                          {"Access-Denied", false},
                                          {"InvalidAccessKeyForThisCompany", false},
                                          {"550e8400-e29b-41d4-a716-446655440000", true},
                                          {std::string(40, 'k'), true},
                                          {"tok3n", false}}) {
    SCOPED_TRACE(k.Texto);
    EXPECT_EQ(PareceToken(k.Texto), k.Token);
  }
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
