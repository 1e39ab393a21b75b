// The Bauhaus provider over the recording transport: what each operation puts on the
// wire (method, address, key, body), the checks made before anything is sent, and how
// the answers (error object, test environment, queries with the compressed NFS-e,
// cancellations) reach the response, the invoices and the files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <functional>

#include "Bauhaus.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
#include "TestCerts.hpp"
#include "VexaCertStore.hpp"
#include "VexaCompress.hpp"
#include "VexaDFeSSL.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaUtil.DateTime.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

namespace fs = std::filesystem;
using teste::Cenario;
using teste::CodigosErro;
using teste::OpcoesCenario;
using testsupport::ReadFile;
using testsupport::RunCommand;

// Compared with the Authorization header in the request tests. CenarioBauhaus puts it in place for
// each scenario, so only a case that blanks it afterwards meets the missing key error X125.
constexpr const char* kChave = "chave-autoriz-123";
constexpr const char* kServicos = "https://producao.cidade.teste/ws/services/";
constexpr const char* kServicosHom = "https://homologacao.cidade.teste/ws/services/";

// With ComEnderecos off, the catalogue lines pushed here are the addresses the scenario has. A
// test that clears Catalogo is therefore left with no address, which
// OperationWithoutAddressNamesItsKeys relies on.
OpcoesCenario Bauhaus(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "Bauhaus";
  o.Producao = Producao;
  o.ComEnderecos = false;
  // Both environments are filled whatever Producao says. A provider that picked the wrong section
  // would then show a wrong host in the URL checks instead of a missing address.
  for (const auto& [ambiente, base] : {std::pair{"Pro", kServicos}, std::pair{"Hom", kServicosHom}}) {
    const std::string b = base;
    o.Catalogo.push_back(std::string(ambiente) + "Recepcionar=" + b + "gerar");
    o.Catalogo.push_back(std::string(ambiente) + "GerarNFSe=" + b + "gerar");
    // The query by RPS and the query by NFS-e number share "consultar", so only the parameter
    // name, NumeroRps or NumeroNfse, tells their requests apart in the tests.
    o.Catalogo.push_back(std::string(ambiente) + "ConsultarNFSeRps=" + b + "consultar");
    o.Catalogo.push_back(std::string(ambiente) + "ConsultarNFSe=" + b + "consultar");
    o.Catalogo.push_back(std::string(ambiente) + "CancelarNFSe=" + b + "cancelar");
    o.Catalogo.push_back(std::string(ambiente) + "SubstituirNFSe=" + b + "substituir");
  }
  return o;
}

struct CenarioBauhaus : Cenario {
  // The key is set after the base scenario is built and before any operation runs, so a case can
  // still change the issuer's settings on the finished object.
  explicit CenarioBauhaus(const OpcoesCenario& o = Bauhaus()) : Cenario(o) {
    c.Configuracoes().Geral().Emitente().WSChaveAutoriz = kChave;
  }
  // Number and series are digits by default because the issue checks refuse anything else. RPS 10
  // of series 1 is also the pair that RespostaConsulta answers with, so a query answer finds this
  // note.
  TNFSe& Nota(const std::string& Numero = "10") {
    TNFSe& n = NovaNota(Numero);
    n.IdentificacaoRps.Serie = "1";
    return n;
  }
  // Queues one answer with status 200. Errors of the service come this way too, inside the body.
  // Calls add up: two answers queued before two operations are consumed in that order.
  void Json(const std::string& corpo) { http->Responder(200, corpo); }
  // Like the helpers below, this runs the operation and hands back the component's own response by
  // reference. It is valid only while the scenario lives, and its values should be read before the
  // same operation runs again.
  TNFSeWebserviceResponse& Emitir() {
    c.Emitir("1", meAutomatico, false);
    return c.WebService().Emite();
  }
  TNFSeWebserviceResponse& PorRps(const std::string& numero) {
    // The two fixed arguments do not reach the wire: the expected address for "15" ends in
    // "?NumeroRps=15" and nothing more.
    c.ConsultarNFSePorRps(numero, "1", "1");
    return c.WebService().ConsultaNFSeporRps();
  }
  // No cancellation code is set, since the body of this layout carries only the number, the reason
  // and the municipal registration. Number and reason are passed as given, so empty or blank ones
  // reach the provider's checks.
  TNFSeWebserviceResponse& Cancelar(const std::string& numero, const std::string& motivo) {
    TInfCancelamento inf;
    inf.NumeroNFSe = numero;
    inf.MotCancelamento = motivo;
    c.CancelarNFSe(inf);
    return c.WebService().CancelaNFSe();
  }
  TNFSeWebserviceResponse& Substituir(const std::string& numero, const std::string& substituta,
                                      const std::string& motivo) {
    // The component asks for the code and the substitute RPS, which this layout does not send.
    Nota();
    TInfCancelamento inf;
    inf.NumeroNFSe = numero;
    inf.NumeroNFSeSubst = substituta;
    inf.MotCancelamento = motivo;
    // Set only to satisfy the component; the expected body in the cancellation test has no field
    // for it.
    inf.CodCancelamento = "1";
    c.SubstituirNFSe(inf);
    return c.WebService().SubstituiNFSe();
  }
  // The files saved below the program's folder whose names end in Sufixo.
  std::vector<fs::path> Arquivos(const std::string& Sufixo) const { return teste::ArquivosTerminadosEm(dir.path(), Sufixo); }
};

// Any count other than one is returned as text such as "erros: 0", so a comparison fails with the
// count in its message and the call can be streamed after a success too. An empty correction still
// leaves its bar, as in "X203|Não foi retornado nenhuma NFSe.|".
std::string ItemUnico(const TNFSeWebserviceResponse& r) {
  if (r.Erros().Count() != 1) return "erros: " + std::to_string(r.Erros().Count());
  const auto& e = r.Erros().Items(0);
  return e.Codigo + "|" + e.Descricao + "|" + e.Correcao;
}

// ---------------------------------------------------------------------------------------
// Issue

TEST(BauhausProvider, IssuePostsTheDocumentWithTheKeyAndKeepsItAsTheRpsFile) {
  CenarioBauhaus s;
  // Without this the RPS file looked for at the end of the test would not be expected on disk.
  s.c.Configuracoes().Arquivos().Salvar = true;
  s.Nota();
  s.Json("{\"DadosNfse\":{\"Numero\":\"2024000123\",\"DataEmissao\":\"2024-03-15\",\"Mensagem\":\"Nota gerada\"}}");
  const TNFSeWebserviceResponse& r = s.Emitir();
  ASSERT_TRUE(r.Sucesso) << ItemUnico(r);
  EXPECT_EQ(r.NumeroNota, "2024000123");

  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  const auto& q = s.Ultima();
  EXPECT_EQ(q.Method, "POST");
  EXPECT_EQ(q.URL, std::string(kServicos) + "gerar");
  EXPECT_EQ(q.MimeType, "application/json");
  EXPECT_EQ(q.Header("Authorization"), kChave);
  EXPECT_FALSE(q.HasHeader("SOAPAction"));
  // Searching backwards from position 0 can match only at the start, so this is a "starts with"
  // test. The municipality must be a JSON number, without quotes.
  EXPECT_EQ(q.Body.rfind("{\"DadosNota\":{\"MunicipioPrestacao\":9999901,", 0), 0u) << q.Body;
  // Nothing may follow the closing brace, not even a line break.
  EXPECT_EQ(q.Body.back(), '}');
  // XmlRps holds the JSON here in spite of its name. The body must be that text unchanged, and the
  // saved file is compared with the same bytes below.
  EXPECT_EQ(q.Body, s.c.NotasFiscais().Items(0)->XmlRps);

  // The RPS file holds the JSON alone, without an XML declaration in front.
  const auto rps = s.Arquivos("-rps.json");
  ASSERT_EQ(rps.size(), 1u);
  EXPECT_EQ(ReadFile(rps[0]), q.Body);
}

TEST(BauhausProvider, NothingIsSentWhenARequestValueIsNoNumberOrTheKeyIsMissing) {
  struct Caso {
    const char* Nome;
    // Returns a reference, so each lambda in the table spells out its return type. A lambda with a
    // deduced type would return a copy, and the reference given out by std::function would then
    // point to a temporary already destroyed.
    std::function<const TNFSeWebserviceResponse&(CenarioBauhaus&)> Executar;
    std::vector<std::string> Codigos;
  };
  const std::vector<Caso> casos = {
      {"emissao", [](CenarioBauhaus& s) -> const TNFSeWebserviceResponse& {
         // Three bad values go into one note and three codes are expected, so the checks must
         // collect all the errors instead of stopping at the first.
         TNFSe& n = s.Nota("12A");
         n.IdentificacaoRps.Serie = "A";
         n.Servico.CodigoTributacaoMunicipio = "06.01";
         return s.Emitir();
       }, {"X102", "X103", "X123"}},
      {"rps vazio", [](CenarioBauhaus& s) -> const TNFSeWebserviceResponse& { return s.PorRps(""); }, {"X102"}},
      {"rps", [](CenarioBauhaus& s) -> const TNFSeWebserviceResponse& { return s.PorRps("15&NumeroNfse=1"); },
       {"X102"}},
      {"nfse vazia", [](CenarioBauhaus& s) -> const TNFSeWebserviceResponse& {
         s.c.ConsultarNFSePorNumero("");
         return s.c.WebService().ConsultaNFSe();
       }, {"X108"}},
      {"nfse", [](CenarioBauhaus& s) -> const TNFSeWebserviceResponse& {
         // The number would end up in the address behind "NumeroNfse=", so slashes and dots have
         // to be refused before the address is built. The RPS case with "&NumeroNfse=1" guards the
         // same point against a second parameter.
         s.c.ConsultarNFSePorNumero("7/../x");
         return s.c.WebService().ConsultaNFSe();
       }, {"X108"}},
      {"cancelar sem numero", [](CenarioBauhaus& s) -> const TNFSeWebserviceResponse& { return s.Cancelar("", "m"); },
       {"X108"}},
      {"cancelar sem motivo", [](CenarioBauhaus& s) -> const TNFSeWebserviceResponse& { return s.Cancelar("7", " "); },
       {"X110"}},
      {"cancelar numero", [](CenarioBauhaus& s) -> const TNFSeWebserviceResponse& {
         return s.Cancelar("7-A", "m");
       }, {"X108"}},
      {"cancelar inscricao", [](CenarioBauhaus& s) -> const TNFSeWebserviceResponse& {
         // Letters are refused, while punctuation alone is not: the cancellation test sends
         // "12.345-6" and expects 123456 in the body.
         s.c.Configuracoes().Geral().Emitente().InscMun = "IM-12A";
         return s.Cancelar("7", "m");
       }, {"X129"}},
      {"substituir sem substituta", [](CenarioBauhaus& s) -> const TNFSeWebserviceResponse& {
         return s.Substituir("7", "", "m");
       }, {"X135"}},
      {"substituir substituta", [](CenarioBauhaus& s) -> const TNFSeWebserviceResponse& {
         // A dot is enough to refuse the substitute's number; it is not dropped as it is in the
         // registration. An empty number gives the same code.
         return s.Substituir("7", "8.1", "m");
       }, {"X135"}},
      {"sem chave", [](CenarioBauhaus& s) -> const TNFSeWebserviceResponse& {
         // A key made of blanks counts as missing. The RPS number in this case is good, so the key
         // is the only thing left to complain about.
         s.c.Configuracoes().Geral().Emitente().WSChaveAutoriz = " ";
         return s.PorRps("15");
       }, {"X125"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    // Each case needs its own scenario, because the lambdas change the issuer's settings and add
    // notes, and the list of requests has to start empty.
    CenarioBauhaus s;
    const TNFSeWebserviceResponse& r = k.Executar(s);
    EXPECT_FALSE(r.Sucesso);
    // The whole list is compared, order included, so an extra error fails the case just as a
    // missing one does.
    EXPECT_EQ(CodigosErro(r), k.Codigos);
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

TEST(BauhausProvider, ServiceErrorObjectBecomesOneItem) {
  CenarioBauhaus s;
  s.Nota();
  s.Json("{\"Message\":{\"Code\":\"ERRO-123\",\"Message\":\"a\",\"MessageDev\":\"b\",\"Detail\":\"c\","
         "\"DetailDev\":\"d\",\"DetailError\":[\"e1\",\"e2\"]}}");
  const TNFSeWebserviceResponse& r = s.Emitir();
  EXPECT_FALSE(r.Sucesso);
  // "ERRO-123" loses its prefix and becomes 123. Message and MessageDev are joined by a carriage
  // return as the description. The correction takes Detail, then DetailDev, then the DetailError
  // entries from last to first: c, d, e2, e1.
  EXPECT_EQ(ItemUnico(r), "123|a\rb|c\rd\re2\re1");
}

TEST(BauhausProvider, AnswersThatCannotBeReadAreErrors) {
  struct Caso {
    std::string Resposta;
    std::string Item;  // code|description start
  };
  // A code without the full "ERRO-" prefix comes out empty, and the blank after "x" is trimmed. In
  // the second case the absent Detail and DetailDev still leave their two carriage returns before
  // "z". A Message that is not an object gives X215, a lone XML declaration counts as empty
  // (X201), and readable JSON without a number gives X203.
  const std::vector<Caso> casos = {
      {"{\"Message\":{\"Code\":\"ERR\",\"Message\":\"x \",\"Detail\":\"\"}}", "|x|"},
      {"{\"Message\":{\"Code\":\"ERRO-1\",\"Message\":\"m\",\"DetailError\":[null,\"z\"]}}", "1|m|\r\rz"},
      {"{\"Message\":\"Servico fora do ar\"}", "X215|Erro ao Ler o Retorno: JSON value is string, not an object"},
      {"{\"Message\":{\"Code\":\"ERRO-100\",\"DetailError\":null}}", "X215|Erro ao Ler o Retorno: JSON value is null"},
      {"<html>erro</html>", "X215|Erro ao Ler o Retorno: "},
      {"<?xml version=\"1.0\"?>", "X201|WebService retornou um XML vazio."},
      {"{}", "X203|Não foi retornado nenhuma NFSe."},
      {"{\"DadosNfse\":{\"Numero\":\"\"}}", "X203|Não foi retornado nenhuma NFSe."},
      // A peer's document nested 50,000 levels deep is refused whole, before anything
      // recursive could go that deep.
      {"{\"Message\":" + std::string(50000, '[') + std::string(50000, ']') + "}",
       "X215|Erro ao Ler o Retorno: Documento JSON recusado: aninhado em mais de 512 níveis"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Resposta);
    CenarioBauhaus s;
    s.Nota();
    s.Json(k.Resposta);
    const TNFSeWebserviceResponse& r = s.Emitir();
    EXPECT_FALSE(r.Sucesso);
    const std::string item = ItemUnico(r);
    // Only the start is compared, so a row may stop where the parser's own wording begins, as the
    // HTML one does.
    EXPECT_EQ(item.substr(0, k.Item.size()), k.Item) << item;
  }
}

TEST(BauhausProvider, TestEnvironmentAnswerIsAFailure) {
  CenarioBauhaus s;
  s.Nota();
  // The answer has a number and is built like a successful one; the text of Mensagem alone makes
  // it a failure.
  s.Json("{\"DadosNfse\":{\"Numero\":\"55\",\"Mensagem\":\"NOTA EMITIDA EM AMBIENTE DE TESTE\"}}");
  const TNFSeWebserviceResponse& r = s.Emitir();
  EXPECT_FALSE(r.Sucesso);
  // The number 55 must not be passed on, or the caller could take a test note for an issued one.
  EXPECT_EQ(r.NumeroNota, "");
  EXPECT_EQ(r.DescSituacao, "ATENÇÃO! AMBIENTE DE TESTE PARA VALIDAÇÃO DE INTEGRAÇÃO.");
  EXPECT_EQ(ItemUnico(r), "X999|NOTA EMITIDA EM AMBIENTE DE TESTE|ENTRAR EM CONTATO COM A PREFEITURA PARA PEDIR A "
                          "MUDANÇA PARA AMBIENTE EM PRODUÇÃO DO CNPJ DO EMISSOR");
}

TEST(BauhausProvider, AnswerCleanUpAndHomologationAddress) {
  // The false argument selects the "Hom" lines of the catalogue, which the URL check at the end of
  // this block confirms.
  CenarioBauhaus s(Bauhaus(false));
  s.Nota();
  // The service's stray quote before the closing braces, and a leading declaration.
  s.Json("<?xml version=\"1.0\" encoding=\"UTF-8\"?>{\"DadosNfse\":{\"Numero\":\"9\",\"Mensagem\":\"ok\"}\"}");
  const TNFSeWebserviceResponse& r = s.Emitir();
  EXPECT_TRUE(r.Sucesso) << ItemUnico(r);
  EXPECT_EQ(r.NumeroNota, "9");
  // ArquivoRetorno keeps the cleaned text, not the bytes received: the declaration is gone and the
  // quote between the last two braces was dropped, so that "ok\"}\"}" became "ok\"}}" and parses.
  EXPECT_EQ(r.ArquivoRetorno, "{\"DadosNfse\":{\"Numero\":\"9\",\"Mensagem\":\"ok\"}}");
  EXPECT_EQ(s.Ultima().URL, std::string(kServicosHom) + "gerar");

  // An answer in Windows-1252 is read as such; a declaration-like text inside a value stays.
  CenarioBauhaus ansi;
  ansi.Nota();
  // Byte E3 is "ã" in Windows-1252, and followed by a plain "o" it cannot be valid UTF-8, which is
  // what gives the encoding away. The hexadecimal escape ends by itself there, since "o" is not a
  // hexadecimal digit.
  ansi.Json("{\"DadosNfse\":{\"Numero\":\"9\",\"Mensagem\":\"Emiss\xe3o <?xml ok?>\"}}");
  const TNFSeWebserviceResponse& ra = ansi.Emitir();
  EXPECT_TRUE(ra.Sucesso) << ItemUnico(ra);
  // The text is converted to UTF-8, and "<?xml ok?>" survives because only a declaration at the
  // start of the answer is removed.
  EXPECT_EQ(ra.ArquivoRetorno, "{\"DadosNfse\":{\"Numero\":\"9\",\"Mensagem\":\"Emissão <?xml ok?>\"}}");
}

TEST(BauhausProvider, OperationWithoutAddressNamesItsKeys) {
  OpcoesCenario o = Bauhaus();
  // Emptying the catalogue leaves every operation without an address, so the query by RPS has to
  // stop with a message naming the keys it looked for.
  o.Catalogo.clear();
  CenarioBauhaus s(o);
  const TNFSeWebserviceResponse& r = s.PorRps("15");
  // The correction names the operation's own key beside the reception key, and both sections.
  EXPECT_EQ(ItemUnico(r), "X999|Não informado a URL de Produção do provedor Bauhaus no catálogo de municípios (chave "
                          "ProRecepcionar ou ProConsultarNFSeRps), favor entrar em contato com a Prefeitura ou "
                          "Provedor.|Acrescente a linha \"ProRecepcionar=<endereço do serviço>\" (todas "
                          "as operações) ou \"ProConsultarNFSeRps=<endereço da operação>\" à seção [9999901] (Cidade "
                          "Teste) ou à seção [Bauhaus] (todos os municípios do provedor) do catálogo de municípios da "
                          "instalação (VexaNFSeXServicos.ini).");
}

// ---------------------------------------------------------------------------------------
// Queries

std::string RespostaConsulta(const std::string& situacao, const std::string& compactado = "",
                             const std::string& rps = "{\"Numero\":10,\"Serie\":\"1\"}") {
  // Both compactado and rps are pasted in as they are. The first lands inside a JSON string, so
  // the caller writes JSON escapes in it; the second must be a JSON value, such as "{}" for an
  // answer without RPS data. The cancellation date is present in every situation, so tests can
  // show when it is ignored.
  return "{\"DadosNfse\":{\"NumeroNfse\":\"77\",\"CodigoValidacao\":\"XYZ9\",\"SituacaoNfse\":\"" + situacao +
         "\",\"DataEmissao\":\"2024-03-15T10:30:00\",\"LinkNfse\":\"https://n.teste/?a=1&amp;b=2\","
         "\"Cancelamento\":{\"Data\":\"2024-03-20\"},\"Rps\":" +
         rps + ",\"Tomador\":{\"RazaoSocial\":\"Cliente\"},\"XmlCompactado\":\"" + compactado + "\"}}";
}

TEST(BauhausProvider, QueryByRpsGetsTheNoteAndLoadsItIntoItsInvoice) {
  CenarioBauhaus s;
  s.c.Configuracoes().Arquivos().Salvar = true;
  s.Nota("10");
  s.Json(RespostaConsulta("1"));
  // The query asks for RPS 15 while the answer speaks of RPS 10. The invoice is therefore found by
  // the RPS in the answer, not by the number that was asked for.
  const TNFSeWebserviceResponse& r = s.PorRps("15");
  ASSERT_TRUE(r.Sucesso) << ItemUnico(r);
  const auto& q = s.Ultima();
  EXPECT_EQ(q.Method, "GET");
  EXPECT_EQ(q.URL, std::string(kServicos) + "consultar?NumeroRps=15");
  EXPECT_EQ(q.Body, "");
  EXPECT_EQ(q.Header("Authorization"), kChave);
  // A GET has no body, so the record of what was sent is the query string alone.
  EXPECT_EQ(r.ArquivoEnvio, "?NumeroRps=15");

  EXPECT_EQ(r.NumeroNota, "77");
  EXPECT_EQ(r.SerieNota, "1");
  EXPECT_EQ(r.Protocolo, "XYZ9");
  // The answer has "&amp;" inside the JSON string; the entity is decoded on top of the JSON
  // reading, so the link can be opened as it stands.
  EXPECT_EQ(r.Link, "https://n.teste/?a=1&b=2");
  EXPECT_EQ(r.Data, EncodeDateTime(2024, 3, 15, 10, 30, 0));
  EXPECT_EQ(r.NumeroLote, "10");
  EXPECT_EQ(r.DescSituacao, "Normal");
  // The answer does carry a cancellation date, 2024-03-20, but situation 1 is not cancelled and
  // the date stays at zero.
  EXPECT_EQ(r.DataCanc, 0);

  // The answer went into the invoice of RPS 10 (no new invoice) and was saved as JSON.
  ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
  const TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
  EXPECT_EQ(nota.NFSe().Numero, "77");
  EXPECT_EQ(nota.NFSe().CodigoVerificacao, "XYZ9");
  // The stored text is the JSON answer, although the member speaks of XML.
  EXPECT_EQ(nota.XmlNfseArmazenado(), r.ArquivoRetorno);
  const auto json = s.Arquivos("-nfse.json");
  ASSERT_EQ(json.size(), 1u);
  EXPECT_EQ(ReadFile(json[0]), r.ArquivoRetorno);
  // XmlCompactado was empty, so there is no XML document to save; only the JSON file is written.
  EXPECT_TRUE(s.Arquivos("-nfse.xml").empty());
}

TEST(BauhausProvider, QuerySituationCodes) {
  // Only "2" means cancelled. The other codes here, an empty one included, are described as
  // normal, while Situacao keeps the code exactly as it came.
  for (const auto& [situacao, descricao] : std::vector<std::pair<std::string, std::string>>{
           {"2", "Cancelada"}, {"1", "Normal"}, {"-2", "Normal"}, {"", "Normal"}}) {
    SCOPED_TRACE(situacao);
    CenarioBauhaus s;
    s.Json(RespostaConsulta(situacao, "", "{}"));
    const TNFSeWebserviceResponse& r = s.PorRps("15");
    ASSERT_TRUE(r.Sucesso) << ItemUnico(r);
    EXPECT_EQ(r.Situacao, situacao);
    EXPECT_EQ(r.DescSituacao, descricao);
    // Zero stands for no date. Only situation 2 takes the date from the answer, though each of
    // these answers contains it.
    EXPECT_EQ(r.DataCanc, situacao == "2" ? EncodeDate(2024, 3, 20) : 0);
    // Without an RPS number the invoice is sought by its NFS-e number: a new one here.
    ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "77");
  }
}

TEST(BauhausProvider, QueryByNumberAndThePdfAnswer) {
  CenarioBauhaus s;
  s.Json(RespostaConsulta("1"));
  // Blanks around the number are trimmed before the check for digits, so " 77 " is accepted and
  // travels as 77.
  s.c.ConsultarNFSePorNumero(" 77 ");
  const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
  ASSERT_TRUE(r.Sucesso) << ItemUnico(r);
  EXPECT_EQ(s.Ultima().Method, "GET");
  EXPECT_EQ(s.Ultima().URL, std::string(kServicos) + "consultar?NumeroNfse=77");
  EXPECT_EQ(r.NumeroNota, "77");
  // The scenario began without notes, so the invoice counted here was created from the answer.
  EXPECT_EQ(s.c.NotasFiscais().Count(), 1);

  CenarioBauhaus pdf;
  pdf.Json("%PDF-1.4 nao e JSON");
  TInfConsultaNFSe inf;
  inf.tpConsulta = tcPorNumero;
  // With a PDF asked for, the body is not read as JSON. The query succeeds without errors, fills
  // in no number and creates no invoice, whereas unreadable text in the other tests ends in X215.
  inf.tpRetorno = trPDF;
  inf.NumeroIniNFSe = "77";
  pdf.c.ConsultarNFSeGenerico(inf);
  const TNFSeConsultaNFSeResponse& rp = pdf.c.WebService().ConsultaNFSe();
  EXPECT_TRUE(rp.Sucesso);
  EXPECT_EQ(rp.Erros().Count(), 0);
  EXPECT_EQ(rp.NumeroNota, "");
  EXPECT_EQ(pdf.c.NotasFiscais().Count(), 0);
}

// ---------------------------------------------------------------------------------------
// The compressed NFS-e of a query answer

std::string Zlib(const std::string& dados) {
  // compressBound gives the largest size the result can need. compress2 then overwrites tamanho
  // with the size really used, and the resize cuts off the unused zero bytes, which would
  // otherwise be encoded along with the data.
  uLongf tamanho = compressBound(static_cast<uLong>(dados.size()));
  std::string r(tamanho, '\0');
  compress2(reinterpret_cast<Bytef*>(r.data()), &tamanho, reinterpret_cast<const Bytef*>(dados.data()),
            static_cast<uLong>(dados.size()), Z_BEST_COMPRESSION);
  r.resize(tamanho);
  return r;
}

std::string Zip(const std::string& dados) {
  testsupport::TempDir d;
  testsupport::WriteFile(d / "nfse.xml", dados);
  // Python writes the archive, so the test reads a ZIP made by another program. Changing into the
  // folder first keeps the entry's name a plain "nfse.xml", without directories.
  const std::string cmd = "cd '" + d.str() + "' && " + testsupport::PythonShell() +
                          " -c \"import zipfile; z=zipfile.ZipFile('a.zip','w',zipfile.ZIP_DEFLATED); "
                          "z.write('nfse.xml'); z.close()\"";
  if (RunCommand(cmd) != 0) throw std::runtime_error("zip");
  // The archive is read into the string before the temporary folder goes away at the end of the
  // function.
  return ReadFile(d / "a.zip");
}

// An answer document with the NFS-e inside, its namespaces declared on the ancestors.
const std::string kResposta =
    "<ns2:ConsultarNfseResposta xmlns:ns2=\"http://nfse.teste/ws\" xmlns=\"http://www.abrasf.org.br/nfse.xsd\">\n"
    "  <ns2:Lista>\n    <ComplNfse>\n      <Nfse><InfNfse Id=\"n77\"><Numero>77</Numero>"
    "<ns2:Obs>  dois  espaços  </ns2:Obs></InfNfse></Nfse>\n    </ComplNfse>\n  </ns2:Lista>\n"
    "</ns2:ConsultarNfseResposta>";
// The expected cut: the ComplNfse element with both declarations of the root copied onto it, in
// the root's order, since ns2:Obs and the unprefixed elements depend on them. Line breaks,
// indentation and the double blanks inside Obs stay byte for byte.
const std::string kComplNfse =
    "<ComplNfse xmlns:ns2=\"http://nfse.teste/ws\" xmlns=\"http://www.abrasf.org.br/nfse.xsd\">\n"
    "      <Nfse><InfNfse Id=\"n77\"><Numero>77</Numero><ns2:Obs>  dois  espaços  </ns2:Obs></InfNfse></Nfse>\n"
    "    </ComplNfse>";

TEST(BauhausProvider, CompressedNfseIsSavedAsTheXmlFileWithItsNamespaces) {
  // The answer has no field that names the format, so the three kinds must be told apart by the
  // data itself.
  const std::vector<std::pair<const char*, std::string>> formas = {
      {"gzip", GZipCompress(kResposta)}, {"zlib", Zlib(kResposta)}, {"zip", Zip(kResposta)}};
  for (const auto& [nome, dados] : formas) {
    SCOPED_TRACE(nome);
    CenarioBauhaus s;
    s.c.Configuracoes().Arquivos().Salvar = true;
    // Line breaks inside the Base64 text are skipped.
    std::string b64 = platform::Base64Encode(dados);
    // The doubled backslashes put the four characters \r\n into the JSON text. The JSON reader
    // turns them into a real line break in the middle of the Base64.
    b64.insert(b64.size() / 2, "\\r\\n");
    s.Json(RespostaConsulta("1", b64));
    const TNFSeWebserviceResponse& r = s.PorRps("15");
    ASSERT_TRUE(r.Sucesso) << ItemUnico(r);
    const auto xml = s.Arquivos("-nfse.xml");
    ASSERT_EQ(xml.size(), 1u);
    // The name is the note number 77 followed directly by the series 1.
    EXPECT_EQ(xml[0].filename(), "771-nfse.xml");
    EXPECT_EQ(ReadFile(xml[0]), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + kComplNfse);
    EXPECT_EQ(s.Arquivos("-nfse.json").size(), 1u);
    // The format of the invoices' files stays JSON.
    EXPECT_EQ(s.c.Provider()->GetConfigGeral().FormatoArqNota, tfaJson);
  }
}

TEST(BauhausProvider, CompressedDocumentWithoutNfseOrThatDoesNotInflate) {
  {
    CenarioBauhaus s;
    s.c.Configuracoes().Arquivos().Salvar = true;
    // This one inflates without trouble but holds no note. The query fails with X203 and no XML
    // file is written, yet the JSON answer is still saved.
    s.Json(RespostaConsulta("1", platform::Base64Encode(GZipCompress("<Resposta><Erro>sem nota</Erro></Resposta>"))));
    const TNFSeWebserviceResponse& r = s.PorRps("15");
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(ItemUnico(r), "X203|Não foi retornado nenhuma NFSe.|");
    EXPECT_TRUE(s.Arquivos("-nfse.xml").empty());
    EXPECT_EQ(s.Arquivos("-nfse.json").size(), 1u);
  }
  {
    CenarioBauhaus s;
    // Thirty bytes keep the gzip header and the first part of the data, so the format is
    // recognised and the failure comes from inflating. It is reported as X215 instead of escaping
    // as an exception.
    const std::string truncado = GZipCompress(kResposta).substr(0, 30);
    s.Json(RespostaConsulta("1", platform::Base64Encode(truncado)));
    const TNFSeWebserviceResponse& r = s.PorRps("15");
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(ItemUnico(r).rfind("X215|Erro ao Ler o Retorno: ", 0), 0u) << ItemUnico(r);
  }
}

TEST(BauhausProvider, AnswerValuesNeverLeaveTheNfseFolderAndUnpackingIsBounded) {
  {
    CenarioBauhaus s;
    s.c.Configuracoes().Arquivos().Salvar = true;
    // Number and series come from the service and go into the file name, so a relative path and an
    // absolute one are tried there together.
    s.Json("{\"DadosNfse\":{\"NumeroNfse\":\"../../fora\",\"Rps\":{\"Serie\":\"/x\"},\"XmlCompactado\":\"" +
           platform::Base64Encode(GZipCompress(kResposta)) + "\"}}");
    ASSERT_TRUE(s.PorRps("15").Sucesso);
    const auto xml = s.Arquivos("-nfse.xml");
    ASSERT_EQ(xml.size(), 1u);
    EXPECT_EQ(xml[0].filename().string().find('/'), std::string::npos);
    // The saved path must begin with the scenario's own folder, and the next check allows no ".."
    // anywhere in it.
    EXPECT_EQ(xml[0].string().rfind(s.dir.str(), 0), 0u) << xml[0];
    EXPECT_EQ(xml[0].string().find(".."), std::string::npos) << xml[0];
  }
  {
    CenarioBauhaus s;
    // The limit is a global setting that other tests share, so the old value is kept here and put
    // back straight after the query.
    const uint64_t limite = DecompressedSizeLimit();
    SetDecompressedSizeLimit(1024);
    // The 4096 blanks shrink to a few bytes but inflate to four times the limit of 1024. The bound
    // must hold for the size after unpacking, because the size received gives no hint of it.
    s.Json(RespostaConsulta("1", platform::Base64Encode(GZipCompress(std::string(4096, ' ') + kResposta))));
    const TNFSeWebserviceResponse& r = s.PorRps("15");
    SetDecompressedSizeLimit(limite);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(ItemUnico(r).rfind("X215|Erro ao Ler o Retorno: ", 0), 0u) << ItemUnico(r);
  }
}

// The NFS-e the municipality signed verifies once saved: its bytes are kept (blanks next
// to tags included) and the default namespace its ancestor declared is declared on it.
TEST(BauhausProvider, SavedSignedNfseVerifies) {
  testsupport::TempDir d;
  const testsupport::TestCert cert = testsupport::MakeTestCert(d.path(), "prefeitura");
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(cryOpenSSL);
  ssl.SetSSLXmlSignLib(xsLibXml2);
  ssl.SetArquivoPFX(cert.PfxFile.string());
  ssl.SetSenha("1234");
  // The signature covers InfNfse, whose namespace is declared only on Resposta. That namespace is
  // part of the canonical form being signed, so the saved cut would fail to verify if the
  // declaration were not carried over.
  const std::string assinado = ssl.Assinar(
      "<Resposta xmlns=\"http://www.abrasf.org.br/nfse.xsd\"><ComplNfse><Nfse><InfNfse Id=\"n77\"><Numero>77"
      "</Numero><Obs>  dois  espaços  </Obs></InfNfse></Nfse></ComplNfse></Resposta>",
      "Nfse", "InfNfse");

  CenarioBauhaus s;
  s.c.Configuracoes().Arquivos().Salvar = true;
  s.Json(RespostaConsulta("1", platform::Base64Encode(GZipCompress(assinado))));
  ASSERT_TRUE(s.PorRps("15").Sucesso);
  const auto xml = s.Arquivos("-nfse.xml");
  ASSERT_EQ(xml.size(), 1u);
  std::string saida;
  // Without a DTD xmlsec1 does not know which attribute is the Id, so it is told. The --insecure
  // option skips the certificate chain, which a certificate made for the test cannot satisfy, and
  // stderr is joined in so that a failure shows its reason.
  EXPECT_EQ(RunCommand("xmlsec1 --verify --insecure --id-attr:Id 'http://www.abrasf.org.br/nfse.xsd:InfNfse' '" +
                           xml[0].string() + "' 2>&1",
                       &saida),
            0)
      << saida << ReadFile(xml[0]);
}

// ---------------------------------------------------------------------------------------
// Cancellation and substitution

TEST(BauhausProvider, CancellationAndSubstitutionDocumentsAndTheirConfirmation) {
  struct Caso {
    const char* Nome;
    bool Substituir;
    std::string Corpo;
    std::string Url;
  };
  // The two bodies differ only in Substituta. Numbers and registration are unquoted, with
  // "12.345-6" sent as 123456.
  const std::vector<Caso> casos = {
      {"cancelar", false,
       "{\"DadosNota\":{\"Numero\":77,\"Cancelamento\":{\"Motivo\":\"Valor \\\"errado\\\" c\"},"
       "\"Prestador\":{\"InscricaoMunicipal\":123456}}}",
       std::string(kServicos) + "cancelar"},
      {"substituir", true,
       "{\"DadosNota\":{\"Numero\":77,\"Substituta\":78,\"Cancelamento\":{\"Motivo\":\"Valor \\\"errado\\\" c\"},"
       "\"Prestador\":{\"InscricaoMunicipal\":123456}}}",
       std::string(kServicos) + "substituir"},
  };
  // Accents are taken off by the component; quotes travel escaped.
  const std::string kMotivo = "Valor \"errado\" ç";
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    CenarioBauhaus s;
    s.c.Configuracoes().Geral().Emitente().InscMun = "12.345-6";
    // The return type is written out so that the response comes back by reference, as from the two
    // helpers, and is not copied.
    auto executar = [&]() -> const TNFSeWebserviceResponse& {
      return k.Substituir ? s.Substituir("77", "78", kMotivo) : s.Cancelar("77", kMotivo);
    };
    // Two answers are queued for two runs of the same operation: the first with the cancellation
    // date, the second without it.
    s.Json("{\"DadosNfse\":{\"Numero\":\"77\",\"DataCancelamento\":\"2024-03-20\"}}");
    s.Json("{\"DadosNfse\":{\"Numero\":\"77\"}}");
    const TNFSeWebserviceResponse& r = executar();
    ASSERT_TRUE(r.Sucesso) << ItemUnico(r);
    EXPECT_EQ(s.Ultima().Method, "POST");
    EXPECT_EQ(s.Ultima().URL, k.Url);
    EXPECT_EQ(s.Ultima().Body, k.Corpo);
    EXPECT_EQ(s.Ultima().Header("Authorization"), kChave);
    EXPECT_EQ(r.NumeroNota, "77");
    EXPECT_EQ(r.DataCanc, EncodeDate(2024, 3, 20));

    // An answer without the cancellation date confirms nothing.
    const TNFSeWebserviceResponse& semData = executar();
    EXPECT_FALSE(semData.Sucesso);
    EXPECT_EQ(ItemUnico(semData), "X204|Confirmação do Cancelamento não encontrada.|");
  }
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
