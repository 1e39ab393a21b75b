// The XTRTecnologia family: the flat RPS document (golden body, key order and kinds, the
// values the layout converts, the test token), its taxation-kind codes, the reader's
// switches, and the provider over the recording transport: what each operation puts on
// the wire (method, address with its query, headers, body), the checks made before
// anything is sent, the answers of the four operations and the access key kept out of
// the saved files.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "FamiliasTesteSupport.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "XTRTecnologia.Provider.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using teste::Cenario;
using teste::Item;
using teste::OpcoesCenario;
using testsupport::ReadFile;

// The two keys have different texts so a test can tell them apart: the access key travels in the
// body as "token", the other in the Authorization header. Both are also searched for in the saved
// files and in the log.
constexpr const char* kChaveAcesso = "chave-acesso-xtr";
constexpr const char* kChaveAutoriz = "autoriz-xtr-123";
// Production and homologation use different hosts, so comparing a request's full address also
// shows which environment was chosen.
constexpr const char* kWebservice = "https://producao.cidade.teste/municipio/webservice.php";
constexpr const char* kWebserviceHom = "https://homologacao.cidade.teste/municipio/webservice.php";

// The options come back by value, so a test may change its own copy, for example clear the
// catalogue or replace the access key, before building the scenario. Params takes name and value
// pairs such as "TokenHomologacao:testeteste".
OpcoesCenario XTR(bool Producao = true, const std::string& Params = "") {
  OpcoesCenario o;
  o.Provedor = "XTRTecnologia";
  o.Producao = Producao;
  o.ComEnderecos = false;
  o.Params = Params;
  o.WSUser = "usuario-xtr";
  o.WSChaveAcesso = kChaveAcesso;
  o.WSChaveAutoriz = kChaveAutoriz;
  // One address per municipality stands for every operation.
  o.Catalogo.push_back(std::string("ProRecepcionar=") + kWebservice);
  // Both environments are catalogued whatever Producao says, which leaves the choice of address to
  // the code being tested.
  o.Catalogo.push_back(std::string("HomRecepcionar=") + kWebserviceHom);
  return o;
}

// An RPS filling every member the layout carries, with texts JSON escapes.
void Nota(TNFSe& n) {
  // Number 12 and series A are also what the queries by RPS ask for and what the simulated answers
  // name.
  n.IdentificacaoRps.Numero = "12";
  n.IdentificacaoRps.Serie = "A";
  // Emission is in December and competence in November, so a "mes" of 11 can only come from the
  // competence date.
  n.DataEmissao = EncodeDateTime(2024, 12, 31, 14, 5, 9);
  n.Competencia = EncodeDate(2024, 11, 30);
  // The quotes and the backslash need escaping in JSON, and the accented letters show how text
  // outside ASCII is written.
  n.OutrasInformacoes = "Pedido \"77\" \\ balcão";
  n.TipoTributacaoRPS = ttTribforaMun;
  n.ConstrucaoCivil.CodigoObra = "OB-1";
  n.ConstrucaoCivil.Art = "ART-9";
  TDadosServico& s = n.Servico;
  s.ItemListaServico = "06.01";
  s.CodigoCnae = "9602501";
  s.MunicipioPrestacaoServico = "Cidade Teste";
  TValores& v = s.Valores;
  // The amounts differ from one another, so two swapped keys show up. They also agree: the items
  // add up to 1000 + 300.5 + 200 = 1500.5, and 2.5% of 1490.25 is 37.25625, rounded to 37.26.
  v.ValorServicos = 1500.5;
  v.BaseCalculo = 1490.25;
  v.DescontoCondicionado = 3.5;
  v.DescontoIncondicionado = 7.25;
  v.Aliquota = 2.5;
  v.ValorIss = 37.26;
  v.ValorDeducoes = 10;
  v.ValorInss = 1.1;
  v.ValorIr = 2.2;
  v.ValorPis = 3.3;
  v.ValorCofins = 4.4;
  v.ValorCsll = 5.5;
  TDadosTomador& t = n.Tomador;
  t.RazaoSocial = "Maria da Silva";
  t.IdentificacaoTomador.InscricaoMunicipal = "555";
  // The punctuation is deliberate: "tcnpjcpf" is expected to carry this text unchanged, while the
  // postal code below is reduced to a number.
  t.IdentificacaoTomador.CpfCnpj = "123.456.789-09";
  t.Endereco.Endereco = "Rua A";
  t.Endereco.Numero = "10";
  t.Endereco.Complemento = "Sala 2";
  t.Endereco.Bairro = "Centro";
  t.Endereco.xMunicipio = "São Paulo";
  t.Endereco.UF = "SP";
  // Becomes the number 1310100 in "tcep": the hyphen is dropped and the leading zero disappears
  // with the conversion.
  t.Endereco.CEP = "01310-100";
  t.Contato.Email = "m@x.com";
  t.Contato.Telefone = "(11) 3333-4444";
  // The three items alternate taxable and not taxable, and one total has a fraction, so the order,
  // the "S"/"N" flag and the number format can all be checked.
  for (const auto& [descricao, total, tributavel] :
       {std::tuple{"Corte", 1000.0, snSim}, std::tuple{"Barba", 300.5, snNao}, std::tuple{"Escova", 200.0, snSim}}) {
    // New hands back the entry already placed in the service's list; the reference fills it there,
    // with no separate step to add it.
    TItemServicoCollectionItem& i = *s.ItemServico.New();
    i.Descricao = descricao;
    i.ValorTotal = total;
    i.Tributavel = tributavel;
  }
}

// Runs the writer through the provider, as the component does, and gives the tests the result
// either as text or as a parsed object.
class XTRTecnologiaJson : public ::testing::Test {
protected:
  // Builds a fresh scenario for each call, so no configuration carries over between cases. EXPECT
  // is used because the fatal ASSERT forms need a function returning void. The text must have at
  // least two characters, or substr throws and the test fails.
  std::string Escrever(TNFSe& n, const OpcoesCenario& o = XTR()) {
    Cenario s(o);
    std::string texto, alertas;
    EXPECT_TRUE(s.c.Provider()->GerarXml(n, texto, alertas));
    EXPECT_EQ(alertas, "");
    // The writer's single line, ended by the line break of its text lines.
    EXPECT_EQ(texto.substr(texto.size() - 2), "\r\n");
    return texto.substr(0, texto.size() - 2);
  }
  // The ordered variant of the JSON type keeps the keys in the order they were written; the
  // default one would sort them and hide a wrong order. The object is returned by value, so it
  // outlives the temporary parser object.
  nlohmann::ordered_json Objeto(TNFSe& n, const OpcoesCenario& o = XTR()) {
    return TVexaJSONObject::Parse(Escrever(n, o))->JSON();
  }
};

TEST_F(XTRTecnologiaJson, GoldenDocument) {
  TNFSe n;
  Nota(n);
  const std::string texto = Escrever(n);
  // With the final line break already removed, any break found here would mean the document itself
  // spans several lines.
  EXPECT_EQ(texto.find_first_of("\r\n"), std::string::npos);
  teste::ConferirGolden("xtrtecnologia_rps.json", texto);
}

TEST_F(XTRTecnologiaJson, EveryKeyInOrderWithItsKind) {
  TNFSe vazia;  // an empty invoice still carries every key
  const nlohmann::ordered_json o = Objeto(vazia);
  // Expected keys in document order, each with its kind. All amounts are listed as integers
  // because an empty invoice has only zeros.
  const std::vector<std::pair<std::string, nlohmann::json::value_t>> esperadas = {
      {"userid", nlohmann::json::value_t::string},          {"token", nlohmann::json::value_t::string},
      {"id", nlohmann::json::value_t::number_integer},      {"nr_nota", nlohmann::json::value_t::number_integer},
      {"ano", nlohmann::json::value_t::number_integer},     {"mes", nlohmann::json::value_t::number_integer},
      {"data_emissao", nlohmann::json::value_t::string},    {"valor_nota", nlohmann::json::value_t::number_integer},
      {"obs", nlohmann::json::value_t::string},             {"cod_issqn", nlohmann::json::value_t::string},
      {"cod_cnae", nlohmann::json::value_t::string},        {"modalidade", nlohmann::json::value_t::string},
      {"nrrps", nlohmann::json::value_t::number_integer},   {"nrnotasub", nlohmann::json::value_t::string},
      {"local", nlohmann::json::value_t::string},           {"nome_tomador", nlohmann::json::value_t::string},
      {"tinscricao", nlohmann::json::value_t::string},      {"tcnpjcpf", nlohmann::json::value_t::string},
      {"tlogradouro", nlohmann::json::value_t::string},     {"tnumero", nlohmann::json::value_t::string},
      {"tcomplemento", nlohmann::json::value_t::string},    {"tbairro", nlohmann::json::value_t::string},
      {"tcidade", nlohmann::json::value_t::string},         {"tuf", nlohmann::json::value_t::string},
      {"tcep", nlohmann::json::value_t::number_integer},    {"temail", nlohmann::json::value_t::string},
      {"tfone", nlohmann::json::value_t::string},           {"valor_base", nlohmann::json::value_t::number_integer},
      {"valor_desc", nlohmann::json::value_t::number_integer},
      {"valor_desci", nlohmann::json::value_t::number_integer},
      {"aliquota_iss", nlohmann::json::value_t::number_integer},
      {"valor_iss", nlohmann::json::value_t::number_integer},
      {"valor_outros", nlohmann::json::value_t::number_integer},
      {"valor_inss", nlohmann::json::value_t::number_integer},
      {"valor_ir", nlohmann::json::value_t::number_integer},
      {"valor_pis", nlohmann::json::value_t::number_integer},
      {"valor_cofins", nlohmann::json::value_t::number_integer},
      {"valor_csll", nlohmann::json::value_t::number_integer},
      {"valor_materiais", nlohmann::json::value_t::number_integer},
      {"codigo_obra", nlohmann::json::value_t::string},     {"nr_art", nlohmann::json::value_t::string},
      {"motivo_canc", nlohmann::json::value_t::string},     {"itens", nlohmann::json::value_t::array}};
  // The parser marks a non-negative integer as unsigned, so that kind is folded into the signed
  // one before comparing. Other kinds are kept as they are.
  std::vector<std::pair<std::string, nlohmann::json::value_t>> obtidas;
  // The library writes a float without fraction as an integer: zeros read back as integers.
  for (const auto& [k, v] : o.items())
    obtidas.emplace_back(k, v.type() == nlohmann::json::value_t::number_unsigned ? nlohmann::json::value_t::number_integer
                                                                                 : v.type());
  // Comparing the whole lists catches a missing, extra, misplaced or wrongly typed key in one
  // step.
  EXPECT_EQ(obtidas, esperadas);
  // The credentials come from the configuration, so they are present even though the invoice is
  // empty.
  EXPECT_EQ(o["token"], kChaveAcesso);
  EXPECT_EQ(o["userid"], "usuario-xtr");
  // Without items the key holds an empty array; it is neither null nor left out.
  EXPECT_TRUE(o["itens"].empty());

  // The second half uses a filled invoice to show what the zeros cannot: an amount with a fraction
  // stays a float.
  TNFSe n;
  Nota(n);
  const nlohmann::ordered_json c = Objeto(n);
  EXPECT_TRUE(c["valor_nota"].is_number_float());
  EXPECT_EQ(c["valor_nota"], 1500.5);
  EXPECT_EQ(c["ano"], 2024);
  EXPECT_EQ(c["mes"], 11);
  // Parsing undoes the escapes, so equality with the original text proves that the writer escaped
  // the quotes and the backslash correctly.
  EXPECT_EQ(c["obs"], "Pedido \"77\" \\ balcão");
  EXPECT_EQ(c["tcnpjcpf"], "123.456.789-09");
}

TEST_F(XTRTecnologiaJson, ValuesTheLayoutConverts) {
  // Each case changes one thing in the invoice filled by Nota and looks at one key. An empty
  // function means the value set by Nota is the one being checked.
  struct Caso {
    const char* Nome;
    std::function<void(TNFSe&)> Mudar;
    std::string Chave;
    // Numbers of different kinds compare by value here, so 10 matches 10.0; the kinds themselves
    // are checked by the test on key order.
    nlohmann::ordered_json Valor;
  };
  // Edge cases of the conversions: an RPS number that is not purely decimal, such as "12A" or
  // "$12", gives 0, while blanks around it are ignored. The time is left out only at exact
  // midnight; one second later it appears in full. A taxation kind outside the four codes gives an
  // empty text.
  const std::vector<Caso> casos = {
      {"three items numbered from 1", [](TNFSe&) {}, "itens",
       nlohmann::ordered_json::parse(R"([{"item":1,"descricao":"Corte","valor_total":1000,"tributavel":"S"},)"
                                     R"({"item":2,"descricao":"Barba","valor_total":300.5,"tributavel":"N"},)"
                                     R"({"item":3,"descricao":"Escova","valor_total":200,"tributavel":"S"}])")},
      {"service code with a dot", [](TNFSe& n) { n.Servico.ItemListaServico = "1.01"; }, "cod_issqn", "101"},
      {"RPS number with letters", [](TNFSe& n) { n.IdentificacaoRps.Numero = "12A"; }, "nrrps", 0},
      {"RPS number with blanks", [](TNFSe& n) { n.IdentificacaoRps.Numero = " 12 "; }, "nrrps", 12},
      {"RPS number in hexadecimal form", [](TNFSe& n) { n.IdentificacaoRps.Numero = "$12"; }, "nrrps", 0},
      {"RPS number", [](TNFSe&) {}, "nrrps", 12},
      {"postal code with a hyphen", [](TNFSe&) {}, "tcep", 1310100},
      {"postal code without digits", [](TNFSe& n) { n.Tomador.Endereco.CEP = "sem"; }, "tcep", 0},
      {"conditional discount", [](TNFSe&) {}, "valor_desc", 3.5},
      {"unconditional discount", [](TNFSe&) {}, "valor_desci", 7.25},
      {"income tax", [](TNFSe&) {}, "valor_ir", 2.2},
      {"PIS", [](TNFSe&) {}, "valor_pis", 3.3},
      {"deductions as other values", [](TNFSe&) {}, "valor_outros", 10},
      {"emission date and time", [](TNFSe&) {}, "data_emissao", "31/12/2024 14:05:09"},
      {"emission at midnight", [](TNFSe& n) { n.DataEmissao = EncodeDate(2024, 1, 2); }, "data_emissao",
       "02/01/2024"},
      {"emission at one second past midnight",
       [](TNFSe& n) { n.DataEmissao = EncodeDateTime(2024, 1, 2, 0, 0, 1); }, "data_emissao", "02/01/2024 00:00:01"},
      {"taxed in the municipality", [](TNFSe& n) { n.TipoTributacaoRPS = ttTribnoMun; }, "modalidade", "1"},
      {"taxed elsewhere", [](TNFSe&) {}, "modalidade", "2"},
      {"exempt in the municipality", [](TNFSe& n) { n.TipoTributacaoRPS = ttTribnoMunIsento; }, "modalidade", "3"},
      {"exempt elsewhere", [](TNFSe& n) { n.TipoTributacaoRPS = ttTribforaMunIsento; }, "modalidade", "4"},
      {"exported services", [](TNFSe& n) { n.TipoTributacaoRPS = ttExpServicos; }, "modalidade", ""},
      {"competence month", [](TNFSe&) {}, "mes", 11},
      {"construction work", [](TNFSe&) {}, "codigo_obra", "OB-1"},
      {"cancel motive always empty", [](TNFSe& n) { n.MotivoCancelamento = "x"; }, "motivo_canc", ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    TNFSe n;
    Nota(n);
    // The change must come after Nota, which would otherwise overwrite it.
    k.Mudar(n);
    const nlohmann::ordered_json o = Objeto(n);
    // This has to stop the case when the key is absent, because indexing a constant JSON object
    // with a missing key is undefined.
    ASSERT_TRUE(o.contains(k.Chave));
    EXPECT_EQ(o[k.Chave], k.Valor);
  }
}

// The test token replaces the access key only when two things hold together: the environment is
// homologation and the parameters supply a token. In the other cases the access key is sent, even
// when it is empty.
TEST_F(XTRTecnologiaJson, TokenOfEachEnvironment) {
  struct Caso {
    const char* Nome;
    OpcoesCenario Opcoes;
    std::string ChaveAcesso;
    std::string Token;
  };
  const std::vector<Caso> casos = {
      {"production", XTR(true, "TokenHomologacao:testeteste"), kChaveAcesso, kChaveAcesso},
      {"production without key", XTR(true), "", ""},
      {"homologation with the catalogue's test token", XTR(false, "TokenHomologacao:testeteste"), kChaveAcesso,
       "testeteste"},
      {"homologation without test token", XTR(false), kChaveAcesso, kChaveAcesso},
  };
  // The case is copied on purpose, because its options receive the access key before use.
  for (Caso k : casos) {
    SCOPED_TRACE(k.Nome);
    k.Opcoes.WSChaveAcesso = k.ChaveAcesso;
    TNFSe n;
    Nota(n);
    EXPECT_EQ(Objeto(n, k.Opcoes)["token"], k.Token);
  }
}

TEST(XTRTecnologiaCodigos, TaxationKindCodes) {
  Cenario s(XTR());
  IVexaNFSeXProvider& p = *s.c.Provider();
  // Each pair is checked in both directions, from code to kind and back, so the two conversions
  // cannot drift apart.
  for (const auto& [codigo, valor] : std::vector<std::pair<std::string, TTipoTributacaoRPS>>{
           {"1", ttTribnoMun}, {"2", ttTribforaMun}, {"3", ttTribnoMunIsento}, {"4", ttTribforaMunIsento}}) {
    SCOPED_TRACE(codigo);
    // Starts as the opposite of the expected result, so the conversion has to set it. The unknown
    // code further down does the same with true.
    bool ok = false;
    EXPECT_EQ(p.StrToTipoTributacaoRPS(ok, codigo), valor);
    EXPECT_TRUE(ok);
    EXPECT_EQ(p.TipoTributacaoRPSToStr(valor), codigo);
  }
  bool ok = true;
  // An unknown code still returns a usable kind, the first one, so callers must look at ok to
  // notice the failure.
  EXPECT_EQ(p.StrToTipoTributacaoRPS(ok, "T"), ttTribnoMun);
  EXPECT_FALSE(ok);
  // A kind with no code in this family gives an empty text instead of borrowing a neighbour's
  // code.
  EXPECT_EQ(p.TipoTributacaoRPSToStr(ttSimplesNacional), "");
}

TEST(XTRTecnologiaLeitura, ReaderOfTheFamily) {
  Cenario s(XTR());
  IVexaNFSeXProvider& p = *s.c.Provider();
  // Must be set before reading, since the reader replaces this text with real line breaks while it
  // fills the invoice.
  p.ConfigGeral().QuebradeLinha = "|BR|";
  // The RPS form leaves the service-list description alone; the line-break text is found
  // with its case only; the kind read goes into the invoice.
  TNFSe rps;
  // A marker value: if the reader touched the description, "antes" would be gone.
  rps.Servico.xItemListaServico = "antes";
  rps.tpXML = txmlNFSe;
  // Both the invoice and this variable start with the other kind, so finding txmlRPS in the
  // invoice proves that the reader recognised the form from the content.
  TtpXML tipo = txmlNFSe;
  std::string tratado;
  // "DadosNota" is the root of the RPS form. The notes hold the break text once in the configured
  // case and once in lower case, and only the first is expected to be replaced.
  EXPECT_TRUE(p.LerXML(R"({"DadosNota":{"Atividade":{"CodigoLc116":"1.01"},"Observacoes":"a|BR|b|br|c"}})", rps, tipo,
                       tratado));
  EXPECT_EQ(rps.Servico.ItemListaServico, "1.01");
  EXPECT_EQ(rps.Servico.xItemListaServico, "antes");
  EXPECT_EQ(rps.tpXML, txmlRPS);
  EXPECT_EQ(rps.OutrasInformacoes, "a\r\nb|br|c");
}

// ---------------------------------------------------------------------------------------
// Provider

struct CenarioXTR : Cenario {
  explicit CenarioXTR(const OpcoesCenario& o = XTR()) : Cenario(o) {}
  // Prepares the next answer with status 200. It must be called before the operation, because the
  // request is answered during the call.
  void Json(const std::string& corpo) { http->Responder(200, corpo); }
  // Adds the full invoice only when the list is empty, so a test can prepare its own invoice
  // first. As in the helpers below, the returned reference belongs to the component and is valid
  // only while the scenario lives.
  TNFSeWebserviceResponse& Emitir() {
    if (c.NotasFiscais().Count() == 0) Nota(NovaNota("12"));
    c.Emitir("1", meAutomatico, false);
    return c.WebService().Emite();
  }
  // Series and type are fixed, so cases vary only the number, the one part of the RPS that goes
  // into the address.
  TNFSeWebserviceResponse& PorRps(const std::string& numero) {
    c.ConsultarNFSePorRps(numero, "A", "1");
    return c.WebService().ConsultaNFSeporRps();
  }
  // Goes through the generic query, the one that lets the caller choose the form of the answer;
  // the PDF cases depend on this.
  TNFSeWebserviceResponse& PorNumero(const std::string& numero, TtpRetorno retorno = trXml) {
    TInfConsultaNFSe inf;
    inf.tpConsulta = tcPorNumero;
    inf.tpRetorno = retorno;
    inf.NumeroIniNFSe = numero;
    c.ConsultarNFSeGenerico(inf);
    return c.WebService().ConsultaNFSe();
  }
  // Fills only the number and the motive, the two values checked before a cancellation is sent.
  TNFSeWebserviceResponse& Cancelar(const std::string& numero, const std::string& motivo) {
    TInfCancelamento inf;
    inf.NumeroNFSe = numero;
    inf.MotCancelamento = motivo;
    c.CancelarNFSe(inf);
    return c.WebService().CancelaNFSe();
  }
};

// The whole request as one text: method, address, content type, headers, body.
std::string Pedido(const TDFeHttpTeste::Requisicao& q) {
  // One text per request lets a single reference file cover all its parts. With no body, as in the
  // queries, the text ends after the last header.
  std::string r = q.Method + " " + q.URL + "\n" + q.MimeType + "\n";
  for (const std::string& h : q.Headers) r += h + "\n";
  return r + q.Body;
}

TEST(XTRTecnologiaProvider, OfferedServicesAndConfiguration) {
  CenarioXTR s;
  const IVexaNFSeXProvider& p = *s.c.Provider();
  // The full list is compared, so offering an additional service also fails the test.
  EXPECT_EQ(teste::ServicosOferecidos(p),
            (std::vector<std::string>{"EnviarUnitario", "ConsultarRps", "ConsultarNfse", "CancelarNfse"}));
  const TConfigGeral& g = p.ConfigGeral();
  EXPECT_EQ(g.ModoEnvio, meUnitario);
  // The request tests confirm the effect: no client certificate goes with the exchange.
  EXPECT_FALSE(g.UseCertificateHTTP);
  EXPECT_FALSE(g.ConsultaNFSe);
  EXPECT_TRUE(g.DetalharServico);
  EXPECT_TRUE(g.Autenticacao().RequerChaveAcesso);
  EXPECT_FALSE(g.Autenticacao().RequerCertificado);
  EXPECT_TRUE(g.Particularidades().PermiteMaisDeUmServico);
  // Later tests look for the saved documents by the endings "-rps.json" and "-nfse.json".
  EXPECT_EQ(g.FormatoArqNota, tfaJson);
  EXPECT_EQ(g.FormatoArqRecibo, tfaJson);
}

TEST(XTRTecnologiaProvider, GoldenRequestOfEachOperation) {
  struct Caso {
    const char* Golden;
    std::function<TNFSeWebserviceResponse&(CenarioXTR&)> Executar;
    std::string Resposta;
  };
  // The lambdas spell out their return type because a deduced one would drop the reference and
  // copy the response, leaving std::function with a reference to a destroyed temporary.
  const std::vector<Caso> casos = {
      {"xtrtecnologia_emitir.txt", [](CenarioXTR& s) -> TNFSeWebserviceResponse& { return s.Emitir(); },
       R"({"DadosNfse":{"Numero":"2024000123","Mensagem":"Nota gerada"}})"},
      {"xtrtecnologia_consultar_rps.txt",
       [](CenarioXTR& s) -> TNFSeWebserviceResponse& { return s.PorRps("12"); },
       R"({"DadosNfse":{"NumeroNfse":"77","Rps":{"Numero":"12","Serie":"A"}}})"},
      {"xtrtecnologia_consultar_nfse.txt",
       [](CenarioXTR& s) -> TNFSeWebserviceResponse& { return s.PorNumero("77"); },
       R"({"DadosNfse":{"NumeroNfse":"77"}})"},
      {"xtrtecnologia_cancelar.txt",
       [](CenarioXTR& s) -> TNFSeWebserviceResponse& { return s.Cancelar("77", "Erro de digitação"); },
       R"({"DadosNfse":{"Numero":"77","DataCancelamento":"2024-03-20"}})"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Golden);
    CenarioXTR s;
    s.Json(k.Resposta);
    // The response lives inside the scenario, so it is read within the same iteration, before the
    // scenario is destroyed.
    const TNFSeWebserviceResponse& r = k.Executar(s);
    EXPECT_TRUE(r.Sucesso) << teste::Itens(r.Erros()).size();
    // Exactly one exchange per operation; the check is fatal because the lines below read the last
    // request.
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    const auto& q = s.Ultima();
    // Comparing the whole list also proves that no other header is sent. The key stands alone,
    // without a scheme word before it.
    EXPECT_EQ(q.Headers, std::vector<std::string>{std::string("Authorization: ") + kChaveAutoriz});
    EXPECT_FALSE(q.CertificadoCliente);
    teste::ConferirGolden(k.Golden, Pedido(q));
  }
}

TEST(XTRTecnologiaProvider, QueriesAreGetsOfTheEncodedNumberWithoutBody) {
  struct Caso {
    const char* Nome;
    std::function<TNFSeWebserviceResponse&(CenarioXTR&)> Executar;
    std::string Consulta;
  };
  // The number is trimmed and then percent-encoded: in "1&x=2/../a b" the "&" becomes %26, "="
  // %3D, "/" %2F and the blank %20, while dots stay. In "2024#7" the "#" becomes %23; left as it
  // is, it would start a fragment and cut the number short.
  const std::vector<Caso> casos = {
      {"RPS 12", [](CenarioXTR& s) -> TNFSeWebserviceResponse& { return s.PorRps("12"); }, "?NumeroRps=12"},
      {"RPS with blanks around it", [](CenarioXTR& s) -> TNFSeWebserviceResponse& { return s.PorRps(" 12 "); },
       "?NumeroRps=12"},
      {"RPS that would change the address",
       [](CenarioXTR& s) -> TNFSeWebserviceResponse& { return s.PorRps("1&x=2/../a b"); },
       "?NumeroRps=1%26x%3D2%2F..%2Fa%20b"},
      {"NFS-e number", [](CenarioXTR& s) -> TNFSeWebserviceResponse& { return s.PorNumero("2024#7"); },
       "?NumeroNfse=2024%237"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    CenarioXTR s;
    s.Json(R"({"DadosNfse":{"NumeroNfse":"7"}})");
    const TNFSeWebserviceResponse& r = k.Executar(s);
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    EXPECT_EQ(s.Ultima().Method, "GET");
    EXPECT_EQ(s.Ultima().URL, kWebservice + k.Consulta);
    EXPECT_EQ(s.Ultima().Body, "");
    // With no body to record, the query text itself is kept as what was sent.
    EXPECT_EQ(r.ArquivoEnvio, k.Consulta);
  }
}

TEST(XTRTecnologiaProvider, ChecksBeforeSendingStopTheOperation) {
  struct Caso {
    const char* Nome;
    std::function<TNFSeWebserviceResponse&(CenarioXTR&)> Executar;
    std::vector<Item> Erros;
  };
  // A text of blanks counts as missing. A cancellation number must also be an integer, because it
  // is written as a JSON number; that error shares code X108 with the missing number but quotes
  // the rejected text.
  const std::vector<Caso> casos = {
      {"query without RPS number", [](CenarioXTR& s) -> TNFSeWebserviceResponse& { return s.PorRps("  "); },
       {{"X102", "Número do RPS não informado."}}},
      {"query without NFS-e number", [](CenarioXTR& s) -> TNFSeWebserviceResponse& { return s.PorNumero(""); },
       {{"X108", "Número da NFSe não informado."}}},
      {"cancellation without number",
       [](CenarioXTR& s) -> TNFSeWebserviceResponse& { return s.Cancelar("", "motivo"); },
       {{"X108", "Número da NFSe não informado."}}},
      {"cancellation without motive", [](CenarioXTR& s) -> TNFSeWebserviceResponse& { return s.Cancelar("77", " "); },
       {{"X110", "Motivo do Cancelamento não informado."}}},
      {"cancellation of a number with letters",
       [](CenarioXTR& s) -> TNFSeWebserviceResponse& { return s.Cancelar("A1", "motivo"); },
       {{"X108", "Número da NFSe não é um número inteiro: \"A1\""}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    // No answer is prepared, since none of these operations should reach the transport.
    CenarioXTR s;
    const TNFSeWebserviceResponse& r = k.Executar(s);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(teste::Itens(r.Erros()), k.Erros);
    // Shows that the error was raised before any exchange, not read from an answer.
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

TEST(XTRTecnologiaProvider, CancellationDocumentNumbers) {
  CenarioXTR s;
  // The punctuation is dropped and the registration is sent as the number 123456.
  s.c.Configuracoes().Geral().Emitente().InscMun = "12.345-6";
  s.Json(R"({"DadosNfse":{"Numero":"77","DataCancelamento":"2024-03-20"}})");
  // Blanks and leading zeros disappear in the conversion, so " 0077 " is sent as 77. The quotes in
  // the motive check its escaping.
  const TNFSeWebserviceResponse& r = s.Cancelar(" 0077 ", "Erro \"grave\"");
  ASSERT_TRUE(r.Sucesso);
  EXPECT_EQ(s.Ultima().Method, "POST");
  EXPECT_EQ(s.Ultima().URL, kWebservice);
  // Compares the exact text, so key order, number kinds and the absence of blanks are all fixed.
  EXPECT_EQ(s.Ultima().Body,
            R"({"DadosNota":{"Numero":77,"Cancelamento":{"Motivo":"Erro \"grave\""},"Prestador":{"InscricaoMunicipal":123456}}})");
  EXPECT_EQ(r.NumeroNota, "77");
  EXPECT_EQ(r.DataCanc, EncodeDate(2024, 3, 20));
}

TEST(XTRTecnologiaProvider, AnswersOfTheEmission) {
  struct Caso {
    const char* Nome;
    std::string Resposta;
    bool Sucesso;
    std::vector<Item> Erros;
    // The default values let a case leave out the last fields when it expects no number and no
    // situation text.
    std::string Numero = {};
    std::string DescSituacao = {};
  };
  // Third part of the expected error, the advice shown next to the code and the description.
  const std::string corrTeste =
      "ENTRAR EM CONTATO COM A PREFEITURA PARA PEDIR A MUDANÇA PARA AMBIENTE EM PRODUÇÃO DO CNPJ DO EMISSOR";
  // The number decides success: with one, a message beside it does no harm; without one, the
  // answer fails. The test environment is the exception, as its number 55 is not reported. In a
  // refusal the trimmed "message" becomes the error code and "dados" the description, written as
  // JSON text when it is an object. An empty message counts as none and gives X203.
  const std::vector<Caso> casos = {
      {"issued", R"({"DadosNfse":{"Numero":"2024000123","Mensagem":"Nota gerada"}})", true, {}, "2024000123"},
      {"issued with a message beside", R"({"message":"ok","DadosNfse":{"Numero":"5"}})", true, {}, "5"},
      {"declaration and the service's slip",
       "<?xml version=\"1.0\"?>{\"DadosNfse\":{\"Numero\":\"6\",\"Rps\":{\"Numero\":\"12\"}\"}}", true, {}, "6"},
      {"test environment",
       R"({"DadosNfse":{"Numero":"55","Mensagem":"NOTA EMITIDA EM AMBIENTE DE TESTE"}})", false,
       {{"X999", "NOTA EMITIDA EM AMBIENTE DE TESTE", corrTeste}}, "",
       "ATENÇÃO! AMBIENTE DE TESTE PARA VALIDAÇÃO DE INTEGRAÇÃO."},
      {"refusal", R"({"message":" CNPJ invalido ","dados":" Prestador nao cadastrado "})", false,
       {{"CNPJ invalido", "Prestador nao cadastrado"}}},
      {"refusal with structured data", R"({"message":"Erro","dados":{"campo":"nrrps"}})", false,
       {{"Erro", R"({"campo":"nrrps"})"}}},
      {"no number", R"({"DadosNfse":{"Mensagem":"ok"}})", false, {{"X203", "Não foi retornado nenhuma NFSe."}}},
      {"nothing at all", R"({"message":"","status":1})", false, {{"X203", "Não foi retornado nenhuma NFSe."}}},
      {"blank answer", " \r\n", false, {{"X201", "WebService retornou um XML vazio."}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    CenarioXTR s;
    s.Json(k.Resposta);
    const TNFSeWebserviceResponse& r = s.Emitir();
    EXPECT_EQ(r.Sucesso, k.Sucesso);
    EXPECT_EQ(teste::Itens(r.Erros()), k.Erros);
    // On failure the number has to stay empty, so a caller cannot mistake the answer for an issued
    // invoice.
    EXPECT_EQ(r.NumeroNota, k.Numero);
    EXPECT_EQ(r.DescSituacao, k.DescSituacao);
  }
}

TEST(XTRTecnologiaProvider, AnswerThatIsNoJsonObjectIsAnError) {
  // Two of the texts are valid JSON but not objects, one is an HTML page and one is cut short. All
  // four must end in the same error.
  for (const std::string resposta : {"[1,2]", "<html><body>502 Bad Gateway</body></html>", "{\"DadosNfse\":",
                                     "\"texto\""}) {
    SCOPED_TRACE(resposta);
    CenarioXTR s;
    s.Json(resposta);
    const TNFSeWebserviceResponse& r = s.Emitir();
    EXPECT_FALSE(r.Sucesso);
    ASSERT_EQ(r.Erros().Count(), 1);
    // A reading error of the answer, not a connection error: the exchange took place.
    EXPECT_EQ(r.Erros().Items(0).Codigo, "X215");
    // Only the start of the message is compared, because the rest depends on the parser's own
    // wording for each text.
    EXPECT_EQ(r.Erros().Items(0).Descricao.rfind("Erro ao Ler o Retorno: ", 0), 0u) << r.Erros().Items(0).Descricao;
  }
}

// Builds the answer of both queries. The cancellation block is present whatever the situation, so
// a test can see whether the situation decides its use. With comRps false the "Rps" key is left
// out entirely, not sent empty.
std::string RespostaConsulta(const std::string& situacao, bool comRps = true) {
  return std::string(R"({"DadosNfse":{"NumeroNfse":"77","CodigoValidacao":"AB12","DataEmissao":"2024-03-15T10:30:00",)") +
         R"("LinkNfse":"https://nfse.teste/ver?n=77&amp;c=AB12","SituacaoNfse":")" + situacao +
         R"(","Cancelamento":{"Data":"2024-03-20","Motivo":"Erro"},"MunicipioPrestacao":"9999901",)" +
         (comRps ? R"("Rps":{"Numero":"12","Serie":"A","DataEmissao":"2024-03-15"},)" : "") +
         R"("Valores":{"ValorServicos":100},"IssRetido":"N"}})";
}

TEST(XTRTecnologiaProvider, QueryAnswerSituationAndTheInvoiceOfTheList) {
  struct Caso {
    const char* Nome;
    std::string Situacao;
    std::string Descricao;
    TDateTime DataCanc;
  };
  // Only situation "2" means cancelled and brings the cancellation date. An empty situation is
  // described as normal, while the field itself stays empty.
  for (const Caso& k : std::vector<Caso>{{"cancelled", "2", "Cancelada", EncodeDate(2024, 3, 20)},
                                          {"normal", "1", "Normal", 0},
                                          {"no situation", "", "Normal", 0}}) {
    SCOPED_TRACE(k.Nome);
    CenarioXTR s;
    s.c.Configuracoes().Arquivos().Salvar = true;
    // The matching invoice is placed second, so a search that simply took the first one would
    // fail.
    s.NovaNota("11");
    s.NovaNota("12");
    s.Json(RespostaConsulta(k.Situacao));
    const TNFSeWebserviceResponse& r = s.PorRps("12");
    ASSERT_TRUE(r.Sucesso) << teste::Itens(r.Erros()).size();
    EXPECT_EQ(r.NumeroNota, "77");
    EXPECT_EQ(r.SerieNota, "A");
    // The lot number is filled with the RPS number of the answer, and the protocol with the
    // validation code.
    EXPECT_EQ(r.NumeroLote, "12");
    EXPECT_EQ(r.Protocolo, "AB12");
    // The link arrives with "&amp;" and must be turned back into "&" to be usable.
    EXPECT_EQ(r.Link, "https://nfse.teste/ver?n=77&c=AB12");
    EXPECT_EQ(r.Data, EncodeDateTime(2024, 3, 15, 10, 30, 0));
    EXPECT_EQ(r.Situacao, k.Situacao);
    EXPECT_EQ(r.DescSituacao, k.Descricao);
    // The answer carries a cancellation date in all three cases; it may be reported only for the
    // cancelled one, and is 0 otherwise.
    EXPECT_EQ(r.DataCanc, k.DataCanc);
    // The answer went into the invoice of RPS 12, read by the family's reader, and was saved.
    ASSERT_EQ(s.c.NotasFiscais().Count(), 2);
    const TNotaFiscal& nota = *s.c.NotasFiscais().Items(1);
    EXPECT_EQ(nota.NFSe().Numero, "77");
    EXPECT_EQ(nota.NFSe().CodigoVerificacao, "AB12");
    EXPECT_EQ(nota.NFSe().tpXML, txmlNFSe);
    // The invoice keeps the answer as it was received, and the saved file further down has the
    // same content.
    EXPECT_EQ(nota.XmlNfseArmazenado(), r.ArquivoRetorno);
    // The invoice of RPS 11 must stay untouched.
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "");
    const auto salvos = teste::ArquivosTerminadosEm(s.dir.path(), "-nfse.json");
    ASSERT_EQ(salvos.size(), 1u);
    EXPECT_EQ(ReadFile(salvos[0]), r.ArquivoRetorno);
  }
}

// The answer to the query by RPS that names no RPS goes into the invoice of its NFS-e
// number; the answer to the query by NFS-e number is an invoice of its own.
TEST(XTRTecnologiaProvider, QueryAnswerWithoutRpsFindsTheInvoiceByItsNumber) {
  CenarioXTR s;
  s.NovaNota("11");
  // The invoice already has its NFS-e number, the only link left when the answer names no RPS.
  s.NovaNota("12").Numero = "77";
  s.Json(RespostaConsulta("1", false));
  const TNFSeWebserviceResponse& r = s.PorRps("12");
  ASSERT_TRUE(r.Sucesso) << teste::Itens(r.Erros()).size();
  // With no RPS in the answer there is nothing to fill the lot number with; the number asked for
  // is not used instead.
  EXPECT_EQ(r.NumeroLote, "");
  ASSERT_EQ(s.c.NotasFiscais().Count(), 2);
  EXPECT_EQ(s.c.NotasFiscais().Items(1)->XmlNfseArmazenado(), r.ArquivoRetorno);
  EXPECT_EQ(s.c.NotasFiscais().Items(1)->NFSe().CodigoVerificacao, "AB12");
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->XmlNfseArmazenado(), "");

  // The same answer, obtained by NFS-e number, is added as a second invoice even though one with
  // number 77 is already in the list.
  CenarioXTR porNumero;
  porNumero.NovaNota("12").Numero = "77";
  porNumero.Json(RespostaConsulta("1", false));
  ASSERT_TRUE(porNumero.PorNumero("77").Sucesso);
  ASSERT_EQ(porNumero.c.NotasFiscais().Count(), 2);
  EXPECT_EQ(porNumero.c.NotasFiscais().Items(0)->XmlNfseArmazenado(), "");
  EXPECT_EQ(porNumero.c.NotasFiscais().Items(1)->NFSe().Numero, "77");

  // Without any invoice of that number the answer becomes a new invoice.
  CenarioXTR novo;
  novo.Json(RespostaConsulta("1", false));
  ASSERT_TRUE(novo.PorNumero("77").Sucesso);
  ASSERT_EQ(novo.c.NotasFiscais().Count(), 1);
  EXPECT_EQ(novo.c.NotasFiscais().Items(0)->NFSe().Numero, "77");
}

TEST(XTRTecnologiaProvider, QueryAnswersThatLoadNothing) {
  struct Caso {
    const char* Nome;
    std::function<TNFSeWebserviceResponse&(CenarioXTR&)> Executar;
    std::string Resposta;
    std::vector<Item> Erros;
  };
  // An answer requested as PDF is not read as JSON, so it succeeds with no number and no invoice;
  // a blank one is still an error. The refusal with empty "dados" is reported with an empty
  // description.
  const std::vector<Caso> casos = {
      {"PDF asked for", [](CenarioXTR& s) -> TNFSeWebserviceResponse& { return s.PorNumero("77", trPDF); },
       "%PDF-1.4 nao e JSON", {}},
      {"PDF asked for, empty answer",
       [](CenarioXTR& s) -> TNFSeWebserviceResponse& { return s.PorNumero("77", trPDF); }, " \r\n",
       {{"X201", "WebService retornou um XML vazio."}}},
      {"refusal", [](CenarioXTR& s) -> TNFSeWebserviceResponse& { return s.PorRps("12"); },
       R"({"message":"Nota nao encontrada","dados":""})", {{"Nota nao encontrada", ""}}},
      {"no invoice", [](CenarioXTR& s) -> TNFSeWebserviceResponse& { return s.PorRps("12"); }, R"({"status":0})",
       {{"X203", "Não foi retornado nenhuma NFSe."}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    CenarioXTR s;
    s.Json(k.Resposta);
    const TNFSeWebserviceResponse& r = k.Executar(s);
    EXPECT_EQ(r.Sucesso, k.Erros.empty());
    EXPECT_EQ(teste::Itens(r.Erros()), k.Erros);
    EXPECT_EQ(r.NumeroNota, "");
    // The list starts empty, so a count of zero proves that no case added an invoice, not even the
    // successful one.
    EXPECT_EQ(s.c.NotasFiscais().Count(), 0);
  }
}

TEST(XTRTecnologiaProvider, CancellationAnswers) {
  struct Caso {
    const char* Nome;
    std::string Resposta;
    std::vector<Item> Erros;
  };
  // The cancellation date is the confirmation: an answer with only the number fails with X204,
  // although it has no error message of its own.
  for (const Caso& k : std::vector<Caso>{
           {"confirmed", R"({"DadosNfse":{"Numero":"77","DataCancelamento":"2024-03-20"}})", {}},
           {"no date", R"({"DadosNfse":{"Numero":"77"}})", {{"X204", "Confirmação do Cancelamento não encontrada."}}},
           {"refusal", R"({"message":"Nota ja cancelada","dados":"77"})", {{"Nota ja cancelada", "77"}}}}) {
    SCOPED_TRACE(k.Nome);
    CenarioXTR s;
    s.Json(k.Resposta);
    const TNFSeWebserviceResponse& r = s.Cancelar("77", "motivo");
    EXPECT_EQ(r.Sucesso, k.Erros.empty());
    EXPECT_EQ(teste::Itens(r.Erros()), k.Erros);
    // Without a confirmed cancellation the date stays at 0, which stands for no date.
    EXPECT_EQ(r.DataCanc, k.Erros.empty() ? EncodeDate(2024, 3, 20) : 0);
  }
}

TEST(XTRTecnologiaProvider, MissingAddressOfTheEnvironmentSendsNothing) {
  for (const bool producao : {false, true}) {
    SCOPED_TRACE(producao);
    OpcoesCenario o = XTR(producao);
    // Removes the addresses of both environments, so neither can stand in for the other.
    o.Catalogo.clear();
    CenarioXTR s(o);
    const TNFSeWebserviceResponse& r = s.PorRps("12");
    EXPECT_FALSE(r.Sucesso);
    // The expected error names the provider, the environment and the operation, so the user knows
    // which entry to add.
    EXPECT_EQ(teste::Itens(r.Erros()),
              std::vector<Item>{teste::FaltaEndereco("XTRTecnologia", producao, "ConsultarNFSeRps")});
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

TEST(XTRTecnologiaProvider, KeysStayOutOfTheSavedFiles) {
  CenarioXTR s;
  // All three save switches are turned on so that every kind of file they control is written and
  // can be searched for the keys.
  s.c.Configuracoes().Arquivos().Salvar = true;
  s.c.Configuracoes().Geral().Salvar = true;
  s.c.Configuracoes().WebServices().Salvar = true;
  std::vector<std::string> log;
  // Gathers each log line for the search at the end; the second argument is left as it arrives.
  s.c.OnGerarLog = [&](const std::string& l, bool&) { log.push_back(l); };
  // Accents aside: the RPS file is written in Windows-1252, the request in UTF-8.
  s.NovaNota("12");
  s.Json(R"({"DadosNfse":{"Numero":"2024000123"}})");
  ASSERT_TRUE(s.Emitir().Sucesso);
  const auto& q = s.Ultima();
  // First makes sure that the real key was sent. Without this, its absence from the files would
  // prove nothing.
  EXPECT_NE(q.Body.find(std::string("\"token\":\"") + kChaveAcesso + "\""), std::string::npos);
  // Neither key may appear in any saved file, and the files holding the token must show it as
  // asterisks.
  const teste::ArquivosSalvos salvos =
      teste::ConferirArquivosSalvos(s.dir.path(), {kChaveAcesso, kChaveAutoriz}, "\"token\":\"********\"");
  // The minimum counts keep the search from passing merely because few or no files were written.
  EXPECT_GE(salvos.Total, 3);
  EXPECT_GE(salvos.Mascarados, 2);
  const auto rps = teste::ArquivosTerminadosEm(s.dir.path(), "-rps.json");
  ASSERT_EQ(rps.size(), 1u);
  // The saved RPS must equal the body sent except for the masked key, so masking may change
  // nothing else in the document.
  EXPECT_EQ(ReadFile(rps[0]), FastStringReplace(q.Body, kChaveAcesso, "********", rfReplaceAll));
  for (const std::string& l : log) {
    EXPECT_EQ(l.find(kChaveAcesso), std::string::npos) << l;
    EXPECT_EQ(l.find(kChaveAutoriz), std::string::npos) << l;
  }
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
