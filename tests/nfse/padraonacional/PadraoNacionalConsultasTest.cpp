// The national provider's operations besides emission, over the recording transport:
// the requests each puts on the wire (method, address, no body for a GET), what is
// refused before anything is sent, the event request (signed, saved as sent, checked
// against the official schema and with xmlsec1), and how the service's answers reach the
// response, the invoices and the files.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "PadraoNacionalCenario.hpp"
#include "TestXmlsec.hpp"
#include "VexaCertStore.hpp"
#include "VexaCompress.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa {
namespace {

namespace fs = std::filesystem;
using teste::Amostra;
using teste::CenarioNacional;
using teste::CodigosErro;
using teste::Item;
using teste::Itens;
using teste::Nacional;
using teste::OpcoesCenario;
using testsupport::ReadFile;

// An NFS-e key (50 digits) and a second one.
const std::string K = "35503082211222333000181000000000001526031234567897";
const std::string K2 = "35503082211222333000181000000000001626031234567891";
constexpr const char* kSefin = "https://sefin.producaorestrita.nfse.gov.br/SefinNacional";
constexpr const char* kAdn = "https://adn.producaorestrita.nfse.gov.br";
constexpr int kSaoPaulo = 3550308;

// The scene with the embedded catalogue's national hosts (homologation), for São Paulo.
struct CenarioCatalogo : CenarioNacional {
  explicit CenarioCatalogo(const OpcoesCenario& o = Nacional()) : CenarioNacional(o) {
    TConfiguracoesNFSe& cfg = c.Configuracoes();
    cfg.WebServices().Params.clear();
    cfg.Geral().LayoutNFSe = lnfsPadraoNacionalv1;
    cfg.Geral().SetCodigoMunicipio(kSaoPaulo);
    cfg.Arquivos().Salvar = true;
    Provedor().ConfigSchemas().Validar = false;
  }
};

std::string Compactado(const std::string& AXml) { return TVexaNFSeProviderPadraoNacional::CompactarBase64(AXml); }

// A processed event of the national environment on the NFS-e AChave, signed by it.
std::string EventoProcessado(const std::string& AChave, const std::string& ACodigo = "101101",
                             const std::string& ASeq = "001", const std::string& AdhProc = "2026-03-10T14:05:03-03:00") {
  const std::string xml =
      std::string("<evento xmlns=\"") + NameSpacePadraoNacional + "\" versao=\"1.00\"><infEvento Id=\"EVT" + AChave +
      ACodigo + ASeq + "\"><verAplic>SefinNac_1.6</verAplic><ambGer>2</ambGer><nSeqEvento>" +
      std::to_string(std::stoi(ASeq)) + "</nSeqEvento><dhProc>" + AdhProc +
      "</dhProc><nDFSe>77</nDFSe><pedRegEvento versao=\"1.00\"><infPedReg Id=\"PRE" + AChave + ACodigo + ASeq +
      "\"><tpAmb>2</tpAmb><verAplic>Quorvane 0.1</verAplic><dhEvento>2026-03-10T14:05:00-03:00</dhEvento>"
      "<CNPJAutor>11222333000181</CNPJAutor><chNFSe>" +
      AChave + "</chNFSe><nPedRegEvento>" + ASeq + "</nPedRegEvento><e" + ACodigo +
      "><xDesc>Evento</xDesc></e" + ACodigo + "></infPedReg></pedRegEvento></infEvento></evento>";
  return teste::AssinarTeste(xml, "evento", "infEvento");
}

std::string RespostaEvento(const std::string& AEvento) {
  return "{\"tipoAmbiente\":2,\"versaoAplicativo\":\"SefinNacional_1.6.0\",\"dataHoraProcessamento\":"
         "\"2026-03-10T14:05:03-03:00\",\"eventoXmlGZipB64\":\"" +
         Compactado(AEvento) + "\"}";
}

// An event request for the key, by type.
void PreencherEvento(TInfEvento& e, TtpEvento Tipo, const std::string& Chave = K) {
  TpedRegEvento& r = e.pedRegEvento();
  r.tpAmb = 2;
  r.verAplic = "Quorvane 0.1";
  r.dhEvento = EncodeDateTime(2026, 3, 10, 14, 5, 0);
  r.chNFSe = Chave;
  r.nPedRegEvento = 1;
  r.tpEvento = Tipo;
  r.cMotivo = 1;
  r.xMotivo = "Erro na emissão & valor <errado>";
}

TNFSeEnviarEventoResponse& EnviarEvento(CenarioNacional& s, TtpEvento Tipo,
                                         const std::function<void(TpedRegEvento&)>& Ajustar = {}) {
  TInfEvento e;
  PreencherEvento(e, Tipo);
  if (Ajustar) Ajustar(e.pedRegEvento());
  s.c.EnviarEvento(e);
  return s.c.WebService().EnviarEvento();
}

// The document of an event request's JSON body.
std::string DocumentoDoCorpo(const std::string& ACorpo) {
  const auto json = TVexaJSONObject::Parse(ACorpo);
  if (json->Count() != 1) return "<more than one member>";
  return DeCompress(DecodeBase64(json->GetAsString("pedidoRegistroEventoXmlGZipB64")));
}

// The event request schema of the layout the requests follow (with nPedRegEvento); "" when
// ../shared is absent.
fs::path SchemaPedRegEvento() {
  const auto shared = testsupport::SharedDir();
  if (shared.empty()) return {};
  const auto xsd = shared / "schemas/nacional_v1.00_nfelib/pedRegEvento_v1.00.xsd";
  return fs::exists(xsd) ? xsd : fs::path();
}

// Sets the process-wide time-zone mode to the per-state rule for a test.
struct FusoPorEstado {
  TTimeZoneModoDeteccao Antes = TimeZoneConf().ModoDeteccao();
  FusoPorEstado() { TimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzQVD); }
  ~FusoPorEstado() { TimeZoneConf().SetModoDeteccao(Antes); }
};

// ---------------------------------------------------------------------------------------
// Requests

// Every operation and path form, to the embedded catalogue's homologation hosts: one GET,
// no body, the path as the request text.
TEST(PadraoNacionalConsultas, GoldenRequests) {
  const std::string sefinNFSe = std::string(kSefin) + "/nfse/" + K;
  const std::string param = std::string(kAdn) + "/parametrizacao/3550308";
  const TDateTime competencia = EncodeDate(2026, 1, 31);
  struct Caso {
    const char* Nome;
    std::function<void(TVexaNFSeX&)> Executar;
    std::function<const TNFSeWebserviceResponse&(TVexaNFSeX&)> Resposta;
    std::string URL;
  };
  auto RespDps = [](TVexaNFSeX& c) -> const TNFSeWebserviceResponse& { return c.WebService().ConsultaNFSeporRps(); };
  auto RespNFSe = [](TVexaNFSeX& c) -> const TNFSeWebserviceResponse& { return c.WebService().ConsultaNFSe(); };
  auto RespEvento = [](TVexaNFSeX& c) -> const TNFSeWebserviceResponse& { return c.WebService().ConsultarEvento(); };
  auto RespDFe = [](TVexaNFSeX& c) -> const TNFSeWebserviceResponse& { return c.WebService().ConsultarDFe(); };
  auto RespParam = [](TVexaNFSeX& c) -> const TNFSeWebserviceResponse& { return c.WebService().ConsultarParam(); };
  auto RespDanfse = [](TVexaNFSeX& c) -> const TNFSeWebserviceResponse& { return c.WebService().ObterDANFSE(); };
  const std::vector<Caso> casos = {
      {"query by DPS identifier",
       [](TVexaNFSeX& c) { c.ConsultarDPSPorChave("DPS355030821122233300018100001000000000000123"); }, RespDps,
       std::string(kSefin) + "/dps/DPS355030821122233300018100001000000000000123"},
      {"query by key", [](TVexaNFSeX& c) { c.ConsultarNFSePorChave(K); }, RespNFSe, sefinNFSe},
      {"every event", [](TVexaNFSeX& c) { c.ConsultarEvento(K); }, RespEvento, sefinNFSe + "/eventos"},
      {"events of a type", [](TVexaNFSeX& c) { c.ConsultarEvento(K, teConfirmacaoTomador); }, RespEvento,
       sefinNFSe + "/eventos/203202"},
      {"one event", [](TVexaNFSeX& c) { c.ConsultarEvento(K, teCancelamento, 2); }, RespEvento,
       sefinNFSe + "/eventos/101101/002"},
      {"a sequence without a type", [](TVexaNFSeX& c) { c.ConsultarEvento(K, teNenhum, 3); }, RespEvento,
       sefinNFSe + "/eventos"},
      {"distribution by NSU", [](TVexaNFSeX& c) { c.ConsultarDFe(15); }, RespDFe,
       std::string(kAdn) + "/contribuintes/DFe/15"},
      {"distribution by key", [](TVexaNFSeX& c) { c.ConsultarDFe(K); }, RespDFe,
       std::string(kAdn) + "/contribuintes/NFSe/" + K + "/Eventos"},
      {"rate", [&](TVexaNFSeX& c) { c.ConsultarParametros(pmAliquota, "010203456", competencia); }, RespParam,
       param + "/01.02.03.456/01-31-2026/aliquota"},
      {"rate of a short service code", [&](TVexaNFSeX& c) { c.ConsultarParametros(pmAliquota, "01.01", competencia); },
       RespParam, param + "/01.01../01-31-2026/aliquota"},
      {"rate history", [&](TVexaNFSeX& c) { c.ConsultarParametros(pmHistoricoAliquota, "07.02.01.000"); }, RespParam,
       param + "/07.02.01.000/historicoaliquotas"},
      {"agreement", [](TVexaNFSeX& c) { c.ConsultarParametros(pmConvenio); }, RespParam, param + "/convenio"},
      {"special regimes",
       [&](TVexaNFSeX& c) { c.ConsultarParametros(pmRegimesEspeciais, "010203456", competencia); }, RespParam,
       param + "/01.02.03.456/01-31-2026/regimes_especiais"},
      {"withholdings", [&](TVexaNFSeX& c) { c.ConsultarParametros(pmRetencoes, "", competencia); }, RespParam,
       param + "/01-31-2026/retencoes"},
      {"benefit with a slash and a blank",
       [&](TVexaNFSeX& c) { c.ConsultarParametros(pmBeneficios, "", competencia, "12/2025 A?b"); }, RespParam,
       param + "/12%2F2025%20A%3Fb/01-31-2026/beneficio"},
      {"DANFSe", [](TVexaNFSeX& c) { c.ObterDANFSE(K); }, RespDanfse, std::string(kAdn) + "/danfse/" + K},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    CenarioCatalogo s;
    s.http->Responder(200, "{}");
    k.Executar(s.c);
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    const auto& q = s.Ultima();
    EXPECT_EQ(q.Method, "GET");
    EXPECT_EQ(q.URL, k.URL);
    EXPECT_EQ(q.Body, "");
    EXPECT_EQ(q.MimeType, "application/json");
    EXPECT_FALSE(q.HasHeader("SOAPAction"));
    const std::string& envio = k.Resposta(s.c).ArquivoEnvio;
    EXPECT_EQ(k.URL.substr(k.URL.size() - envio.size()), envio) << envio;
    EXPECT_EQ(envio[0], '/');
  }
}

// Keys, identifiers and events that cannot name what they ask: the error, and nothing
// goes out.
TEST(PadraoNacionalConsultas, RequestsThatCannotNameTheirDocumentAreNotSent) {
  const std::string X118 = "Chave da NFSe não informada.";
  const std::string X118Invalida = "Chave da NFSe inválida: deve ter 50 dígitos.";
  const std::string X126 = "Chave da DPS não informada.";
  const std::string X126Invalida = "Chave da DPS inválida: deve ser \"DPS\" seguido de 42 dígitos.";
  const std::string X004 = "Nenhum Evento adicionado ao componente";
  const std::string comLetra = K.substr(0, 20) + "A" + K.substr(21);
  using TExecutar = std::function<const TNFSeWebserviceResponse&(CenarioNacional&)>;
  auto Dps = [](std::string Id) -> TExecutar {
    return [Id](CenarioNacional& s) -> const TNFSeWebserviceResponse& {
      s.c.ConsultarDPSPorChave(Id);
      return s.c.WebService().ConsultaNFSeporRps();
    };
  };
  auto PorChave = [](std::string Chave) -> TExecutar {
    return [Chave](CenarioNacional& s) -> const TNFSeWebserviceResponse& {
      s.c.ConsultarNFSePorChave(Chave);
      return s.c.WebService().ConsultaNFSe();
    };
  };
  auto Eventos = [](std::string Chave, TtpEvento Tipo, int Seq) -> TExecutar {
    return [=](CenarioNacional& s) -> const TNFSeWebserviceResponse& {
      s.c.ConsultarEvento(Chave, Tipo, Seq);
      return s.c.WebService().ConsultarEvento();
    };
  };
  auto DFe = [](std::string Chave) -> TExecutar {
    return [Chave](CenarioNacional& s) -> const TNFSeWebserviceResponse& {
      s.c.ConsultarDFe(Chave);
      return s.c.WebService().ConsultarDFe();
    };
  };
  auto Danfse = [](std::string Chave) -> TExecutar {
    return [Chave](CenarioNacional& s) -> const TNFSeWebserviceResponse& {
      s.c.ObterDANFSE(Chave);
      return s.c.WebService().ObterDANFSE();
    };
  };
  auto Evento = [](TtpEvento Tipo, std::string Chave) -> TExecutar {
    return [=](CenarioNacional& s) -> const TNFSeWebserviceResponse& {
      return EnviarEvento(s, Tipo, [&](TpedRegEvento& r) { r.chNFSe = Chave; });
    };
  };
  struct Caso {
    const char* Nome;
    TExecutar Executar;
    Item Erro;
  };
  const std::vector<Caso> casos = {
      {"DPS identifier empty", Dps(""), {"X126", X126}},
      {"DPS identifier without its prefix", Dps("355030821122233300018100001000000000000123"),
       {"X126", X126Invalida}},
      {"DPS identifier with a path", Dps("DPS3550308211222333000181000010000000000/../x"), {"X126", X126Invalida}},
      {"key empty", PorChave(""), {"X118", X118}},
      {"key with a letter", PorChave(comLetra), {"X118", X118Invalida}},
      {"key of 49 digits, events", Eventos(K.substr(1), teCancelamento, 1), {"X118", X118Invalida}},
      {"events without a key", Eventos("", teNenhum, 0), {"X118", X118}},
      {"distribution by a key with a path", DFe("../../danfse/" + K), {"X118", X118Invalida}},
      {"DANFSe without a key", Danfse(""), {"X118", X118}},
      {"DANFSe of a key with a letter", Danfse(comLetra), {"X118", X118Invalida}},
      {"event without a key", Evento(teCancelamento, ""), {"X004", X004}},
      {"event without a type", Evento(teNenhum, K), {"X004", X004}},
      {"event on a key with a letter", Evento(teCancelamento, comLetra), {"X118", X118Invalida}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    CenarioNacional s;
    s.c.Configuracoes().Arquivos().Salvar = true;
    const TNFSeWebserviceResponse& r = k.Executar(s);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{k.Erro});
    EXPECT_TRUE(s.http->Requisicoes().empty());
    EXPECT_TRUE(s.Assinados.empty());
    EXPECT_EQ(s.Arquivos(), std::vector<fs::path>{});
  }
}

// ---------------------------------------------------------------------------------------
// Event registration: the request

// The four shapes of the event document, signed with a real certificate: posted to the
// key's events as one JSON member, saved as sent, valid against the official schema (also
// by the library's own validation) and verified by xmlsec1.
TEST(PadraoNacionalConsultas, EventRequestsAreSignedValidAndSavedAsSent) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  FusoPorEstado fuso;
  const std::string cabeca = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><pedRegEvento xmlns=\"") +
                             NameSpacePadraoNacional + "\" versao=\"1.00\"><infPedReg Id=\"PRE" + K;
  const std::string comum = "<tpAmb>2</tpAmb><verAplic>Quorvane 0.1</verAplic><dhEvento>2026-03-10T14:05:00-03:00"
                            "</dhEvento><CNPJAutor>11222333000181</CNPJAutor><chNFSe>" +
                            K + "</chNFSe><nPedRegEvento>001</nPedRegEvento>";
  const std::string motivo = "<xMotivo>Erro na emissao &amp; valor &lt;errado&gt;</xMotivo>";
  struct Caso {
    const char* Nome;
    TtpEvento Tipo;
    std::string Id;
    std::string Evento;
  };
  const std::vector<Caso> casos = {
      {"cancellation", teCancelamento, "101101001",
       "<e101101><xDesc>Cancelamento de NFS-e</xDesc><cMotivo>1</cMotivo>" + motivo + "</e101101>"},
      {"substitution", teCancelamentoSubstituicao, "105102001",
       "<e105102><xDesc>Cancelamento de NFS-e por Substituicao</xDesc><cMotivo>01</cMotivo>" + motivo +
           "<chSubstituta>" + K2 + "</chSubstituta></e105102>"},
      {"confirmation", teConfirmacaoTomador, "203202001",
       "<e203202><xDesc>Confirmação do Tomador</xDesc></e203202>"},
      {"rejection", teRejeicaoTomador, "203206001",
       "<e203206><xDesc>Rejeição do Tomador</xDesc><infRej><cMotivo>1</cMotivo>" + motivo + "</infRej></e203206>"},
  };
  const fs::path xsd = SchemaPedRegEvento();
  if (xsd.empty()) std::cout << "[ SKIPPED  ] schema checks: ../shared/schemas absent\n";
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    OpcoesCenario o = Nacional();
    o.CertificadoReal = true;
    CenarioCatalogo s(o);
    // The version of the schema the requests are checked against.
    s.c.Configuracoes().Geral().Versao = ve100;
    if (!xsd.empty()) {
      // The library validates the signed request over the official schema as well.
      s.c.Configuracoes().Geral().MontarPathSchema = false;
      s.c.Configuracoes().Arquivos().SetPathSchemas(xsd.parent_path().string());
      s.Provedor().ConfigSchemas().Validar = true;
    }
    s.http->Responder(200, RespostaEvento(EventoProcessado(K, k.Id.substr(0, 6))));
    const TNFSeEnviarEventoResponse& r =
        EnviarEvento(s, k.Tipo, [](TpedRegEvento& p) { p.chSubstituta = K2; });
    EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
    EXPECT_EQ(r.InfEvento().pedRegEvento().ID, K + k.Id);

    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    const auto& q = s.Ultima();
    EXPECT_EQ(q.Method, "POST");
    EXPECT_EQ(q.URL, std::string(kSefin) + "/nfse/" + K + "/eventos");
    EXPECT_EQ(q.Body.rfind("{\"pedidoRegistroEventoXmlGZipB64\":\"H4sI", 0), 0u) << q.Body;
    const std::string doc = DocumentoDoCorpo(q.Body);
    EXPECT_EQ(doc.rfind(cabeca + k.Id + "\">" + comum + k.Evento + "</infPedReg><Signature", 0), 0u) << doc;
    EXPECT_EQ(doc.substr(doc.size() - 15), "</pedRegEvento>");
    EXPECT_EQ(doc.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(teste::ErrosAssinatura(doc, "infPedReg"), "");
    if (!xsd.empty()) {
      EXPECT_EQ(teste::ErrosSchema(doc, xsd), "");
    }

    // Saved as it went out.
    const auto salvos = s.Arquivos("-pedRegEvento.xml");
    ASSERT_EQ(salvos.size(), 1u);
    EXPECT_EQ(salvos[0].filename().string(), K + k.Id + "-pedRegEvento.xml");
    EXPECT_EQ(ReadFile(salvos[0]), doc);
  }
}

// The author is named by the digits of the configured document, whatever its punctuation.
TEST(PadraoNacionalConsultas, EventAuthorByTheDigitsOfTheConfiguredDocument) {
  const fs::path xsd = SchemaPedRegEvento();
  struct Caso {
    std::string Configurado;
    std::string Autor;
  };
  const std::vector<Caso> casos = {
      {"11.222.333/0001-81", "<CNPJAutor>11222333000181</CNPJAutor>"},
      {"11222333000181", "<CNPJAutor>11222333000181</CNPJAutor>"},
      {"123.456.789-09", "<CPFAutor>12345678909</CPFAutor>"},
      {"12345678909", "<CPFAutor>12345678909</CPFAutor>"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Configurado);
    CenarioNacional s;
    s.c.Configuracoes().Geral().Versao = ve100;  // the version of the schema below
    s.c.Configuracoes().Geral().Emitente().CNPJ = k.Configurado;
    EnviarEvento(s, teConfirmacaoPrestador);
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    const std::string doc = DocumentoDoCorpo(s.Ultima().Body);
    EXPECT_NE(doc.find("</dhEvento>" + k.Autor + "<chNFSe>"), std::string::npos) << doc;
    if (xsd.empty()) continue;
    // Without the marking signer's empty signature element the request is complete.
    EXPECT_EQ(teste::ErrosSchema(StringReplace(doc, "<Signature/>", "", rfReplaceAll), xsd), "");
  }
}

// ---------------------------------------------------------------------------------------
// Event registration: the answers

TEST(PadraoNacionalConsultas, EventRegistrationAnswers) {
  const std::string X211 = "Não foi retornado nenhum Evento.";
  struct Caso {
    const char* Nome;
    int Status;
    std::string Resposta;  // "" for the processed event below
    std::string Codigo;    // of the processed event
    std::vector<Item> Erros;
    bool SucessoCanc;
    TtpEvento Tipo;
  };
  const std::vector<Caso> casos = {
      {"cancellation", 200, "", "101101", {}, true, teCancelamento},
      {"confirmation", 200, "", "203202", {}, false, teConfirmacaoTomador},
      {"a code outside the table", 200, "", "907202", {}, false, teNenhum},
      {"errors only", 400,
       R"({"dataHoraProcessamento":"2026-03-10T14:05:03-03:00","erros":[{"codigo":"E1830","descricao":"Evento duplicado"}]})",
       "", {{"E1830", "Evento duplicado"}}, false, teCancelamento},
      {"neither errors nor event", 200, R"({"dataHoraProcessamento":"2026-03-10T14:05:03-03:00"})", "",
       {{"X211", X211}}, false, teCancelamento},
      {"an event that decodes to nothing", 200,
       R"({"dataHoraProcessamento":"2026-03-10T14:05:03-03:00","eventoXmlGZipB64":"!!!"})", "", {{"X211", X211}}, false,
       teCancelamento},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    CenarioNacional s;
    s.c.Configuracoes().Arquivos().Salvar = true;
    const std::string evento = k.Codigo.empty() ? std::string() : EventoProcessado(K, k.Codigo);
    s.http->Responder(k.Status, k.Resposta.empty() ? RespostaEvento(evento) : k.Resposta);
    const TNFSeEnviarEventoResponse& r = EnviarEvento(s, teCancelamento);
    EXPECT_EQ(Itens(r.Erros()), k.Erros);
    EXPECT_EQ(r.Sucesso, k.Erros.empty());
    EXPECT_EQ(r.SucessoCanc, k.SucessoCanc);
    EXPECT_EQ(r.DescSituacao, k.SucessoCanc ? "Nota Cancelada" : "");
    EXPECT_EQ(r.Data, EncodeDateTime(2026, 3, 10, 14, 5, 3));
    EXPECT_EQ(r.tpEvento, k.Tipo);
    if (evento.empty()) {
      EXPECT_EQ(r.idEvento, "");
      EXPECT_EQ(s.Arquivos("-procEveNFSe.xml"), std::vector<fs::path>{});
      continue;
    }
    EXPECT_EQ(r.idEvento, K + k.Codigo + "001");
    EXPECT_EQ(r.nSeqEvento, 1);
    EXPECT_EQ(r.idNota, K);
    EXPECT_EQ(r.ArquivoRetorno, evento);
    // The event is kept as the service sent it: its signature verifies.
    ASSERT_EQ(fs::path(r.PathNome).filename().string(), K + k.Codigo + "001-procEveNFSe.xml");
    ASSERT_TRUE(fs::exists(r.PathNome));
    EXPECT_EQ(ReadFile(r.PathNome), evento);
    EXPECT_EQ(teste::ErrosAssinatura(ReadFile(r.PathNome), "infEvento"), "");
  }
}

// Done when: the cancellation of K with sequence 1 goes to "…/nfse/K/eventos" with the
// identifier "PRE" + K + "101101001" and the answer's cancellation event is read as one.
TEST(PadraoNacionalConsultas, CancellationEventEndToEnd) {
  CenarioNacional s;
  s.http->Responder(200, RespostaEvento(EventoProcessado(K)));
  const TNFSeEnviarEventoResponse& r = EnviarEvento(s, teCancelamento);
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  EXPECT_EQ(s.Assinados, std::vector<std::string>{"pedRegEvento|infPedReg"});
  EXPECT_EQ(s.Ultima().URL, std::string(teste::kSefinHomTeste) + "/nfse/" + K + "/eventos");
  EXPECT_NE(DocumentoDoCorpo(s.Ultima().Body).find("<infPedReg Id=\"PRE" + K + "101101001\">"), std::string::npos);
  EXPECT_TRUE(r.Sucesso);
  EXPECT_TRUE(r.SucessoCanc);
  EXPECT_EQ(r.DescSituacao, "Nota Cancelada");
}

// ---------------------------------------------------------------------------------------
// Event query

TEST(PadraoNacionalConsultas, EventQueryReadsEachEventAndGoesOnPastOneThatCannotBeRead) {
  const std::string canc = EventoProcessado(K, "101101", "001", "2026-03-10T14:05:03-03:00");
  const std::string conf = EventoProcessado(K, "203202", "001", "2026-03-11T08:00:00-03:00");
  auto Evento = [](const std::string& Tipo, const std::string& Arquivo) {
    return "{\"chaveAcesso\":\"" + K + "\",\"tipoEvento\":\"" + Tipo + "\",\"arquivoXml\":\"" + Arquivo + "\"}";
  };
  CenarioNacional s;
  s.c.Configuracoes().Arquivos().Salvar = true;
  s.http->Responder(200, "{\"dataHoraProcessamento\":\"2026-03-12T09:00:00-03:00\",\"eventos\":[" +
                             Evento("101101", Compactado(canc)) + "," + Evento("105102", Compactado("<evento><sem fim")) +
                             "," + Evento("203202", Compactado(conf)) + "]}");
  s.c.ConsultarEvento(K);
  const TNFSeConsultarEventoResponse& r = s.c.WebService().ConsultarEvento();
  ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
  EXPECT_EQ(r.Erros().Items(0).Descricao.rfind("Erro de Conexão: ", 0), 0u);
  ASSERT_EQ(r.Resumos().Count(), 3);
  const std::vector<std::string> tipos = {"Evento de Cancelamento de NFS-e",
                                          "Evento de Cancelamento de NFS-e por Substituicao",
                                          "Evento de Confirmação do Tomador"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.Resumos().Items(i).ChaveDFe, K);
    EXPECT_EQ(r.Resumos().Items(i).TipoDoc, tipos[i]);
  }
  // The response holds the last event read; each readable event was saved.
  EXPECT_EQ(r.idEvento, K + "203202001");
  EXPECT_EQ(r.tpEvento, teConfirmacaoTomador);
  EXPECT_EQ(r.Data, EncodeDateTime(2026, 3, 11, 8, 0, 0));
  EXPECT_EQ(r.idNota, K);
  EXPECT_EQ(s.Arquivos("-procEveNFSe.xml").size(), 2u);
  EXPECT_EQ(ReadFile(r.PathNome), conf);
}

TEST(PadraoNacionalConsultas, EventQueryForms) {
  const std::string canc = EventoProcessado(K);
  struct Caso {
    const char* Nome;
    std::function<void(TVexaNFSeX&)> Consultar;
    std::string Arquivos;  // the events' arquivoXml members
    std::vector<std::string> Erros;
    std::string idEvento;
  };
  const std::string uma = Compactado(canc);
  const std::string duas = platform::Base64Encode(uma);
  auto Eventos = [](const std::vector<std::string>& Arquivos) {
    std::string r;
    for (const std::string& a : Arquivos)
      r += std::string(r.empty() ? "" : ",") + "{\"tipoEvento\":\"101101\",\"arquivoXml\":\"" + a + "\"}";
    return "{\"eventos\":[" + r + "]}";
  };
  const std::vector<Caso> casos = {
      {"one event, encoded twice", [](TVexaNFSeX& c) { c.ConsultarEvento(K, teCancelamento, 1); }, Eventos({duas}),
       {}, K + "101101001"},
      {"events of a type, encoded once", [](TVexaNFSeX& c) { c.ConsultarEvento(K, teCancelamento); },
       Eventos({uma}), {}, K + "101101001"},
      // An event that decodes to nothing ends the reading: the one after it is not read.
      {"an empty event", [](TVexaNFSeX& c) { c.ConsultarEvento(K); },
       Eventos({uma, "", Compactado(EventoProcessado(K2))}), {"X203"}, K + "101101001"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    CenarioNacional s;
    s.http->Responder(200, k.Arquivos);
    k.Consultar(s.c);
    const TNFSeConsultarEventoResponse& r = s.c.WebService().ConsultarEvento();
    EXPECT_EQ(CodigosErro(r), k.Erros);
    EXPECT_EQ(r.idEvento, k.idEvento);
    EXPECT_EQ(r.tpEvento, teCancelamento);
  }
}

// ---------------------------------------------------------------------------------------
// Distribution

TEST(PadraoNacionalConsultas, DistributionLoadsTheNFSeIntoItsInvoiceAndReadsTheEvents) {
  CenarioNacional s;
  s.c.Configuracoes().Arquivos().Salvar = true;
  TNFSe& n = s.Nota();
  n.Prestador.IdentificacaoPrestador.CpfCnpj = "11222333000181";
  const std::string nfse = teste::NFSeNacionalAssinada(s.Dps());
  const std::string evento = EventoProcessado(K, "101101", "001", "2026-03-10T14:05:03-03:00");
  const std::string lote =
      "{\"StatusProcessamento\":\"DOCUMENTOS_LOCALIZADOS\",\"DataHoraProcessamento\":\"2026-03-12T09:00:00-03:00\","
      "\"LoteDFe\":[{\"NSU\":15,\"ChaveAcesso\":\"" +
      K + "\",\"TipoDocumento\":\"NFSE\",\"ArquivoXml\":\"" + Compactado(nfse) + "\"},{\"NSU\":16,\"ChaveAcesso\":\"" +
      K + "\",\"TipoDocumento\":\"EVENTO\",\"TipoEvento\":\"CANCELAMENTO\",\"ArquivoXml\":\"" + Compactado(evento) +
      "\"}]}";
  s.http->Responder(200, lote);
  s.c.ConsultarDFe(15);
  const TNFSeConsultarDFeResponse& r = s.c.WebService().ConsultarDFe();
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  EXPECT_TRUE(r.Sucesso);
  EXPECT_EQ(r.Situacao, "DOCUMENTOS_LOCALIZADOS");
  ASSERT_EQ(r.Resumos().Count(), 2);
  const TNFSeResumoCollectionItem& a = r.Resumos().Items(0);
  EXPECT_EQ(a.NSU, 15);
  EXPECT_EQ(a.ChaveDFe, K);
  EXPECT_EQ(a.TipoDoc, "NFSE");
  EXPECT_EQ(a.idEvento, "");
  const TNFSeResumoCollectionItem& b = r.Resumos().Items(1);
  EXPECT_EQ(b.NSU, 16);
  EXPECT_EQ(b.TipoDoc, "EVENTO");
  EXPECT_EQ(b.TipoEvento, "CANCELAMENTO");
  EXPECT_EQ(b.idEvento, K + "101101001");
  EXPECT_EQ(b.nSeqEvento, 1);
  EXPECT_EQ(b.tpEvento, teCancelamento);
  EXPECT_EQ(b.idNota, K);
  EXPECT_EQ(b.Data, EncodeDateTime(2026, 3, 10, 14, 5, 3));
  EXPECT_EQ(r.idEvento, b.idEvento);

  // The NFS-e went into the invoice of its provider, series and number, kept as received.
  ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
  TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
  EXPECT_EQ(nota.NFSe().Numero, "15");
  ASSERT_TRUE(fs::exists(nota.NomeArq)) << nota.NomeArq;
  EXPECT_EQ(testsupport::ContarAssinaturas(nota.NomeArq), 2);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(nota.NomeArq), std::vector<std::string>{});
  EXPECT_EQ(ReadFile(s.Arquivos("-procEveNFSe.xml").at(0)), evento);
}

TEST(PadraoNacionalConsultas, DistributionWithAnotherStatusGivesNoSummary) {
  CenarioNacional s;
  s.http->Responder(200, "{\"StatusProcessamento\":\"NENHUM_DOCUMENTO_LOCALIZADO\",\"LoteDFe\":[{\"NSU\":15,"
                         "\"TipoDocumento\":\"EVENTO\",\"ArquivoXml\":\"" +
                             Compactado(EventoProcessado(K)) + "\"}]}");
  s.c.ConsultarDFe(15);
  const TNFSeConsultarDFeResponse& r = s.c.WebService().ConsultarDFe();
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  EXPECT_EQ(r.Situacao, "NENHUM_DOCUMENTO_LOCALIZADO");
  EXPECT_EQ(r.Resumos().Count(), 0);
  EXPECT_EQ(r.idEvento, "");
}

// ---------------------------------------------------------------------------------------
// Municipal parameters

TEST(PadraoNacionalConsultas, ParameterAnswersBecomeLines) {
  struct Caso {
    const char* Nome;
    TParamMunic Tipo;
    std::string Resposta;
    std::vector<std::string> Linhas;
    // Day first as the service writes it; a year-first text is read as such.
    TDateTime Data = EncodeDate(2026, 3, 10);
  };
  const std::vector<Caso> casos = {
      {"rates", pmAliquota,
       R"({"mensagem":"Consulta realizada","dataHoraProcessamento":"10-03-2026","aliquotas":{"01.02.03.456":[)"
       R"({"Incidencia":"Municipio","Aliq":2.5,"DtIni":"2025-01-01T00:00:00","DtFim":null},)"
       R"({"Incidencia":"Local","Aliq":"5.00","DtIni":"2024-01-01T00:00:00","DtFim":"2024-12-31T00:00:00"}],)"
       R"("99.99.99.999":[{"Incidencia":"outro"}]}})",
       {"Mensagem: Consulta realizada", "Insidencia: Municipio", "Alíquota: 2.5", "Data Inicial: 01/01/2025",
        "Data Final: ", "Insidencia: Local", "Alíquota: 5.00", "Data Inicial: 01/01/2024",
        "Data Final: 31/12/2024"}},
      {"agreement", pmConvenio,
       R"({"dataHoraProcessamento":"10-03-2026","parametrosConvenio":{"tipoConvenio":1,"aderenteAmbienteNacional":1,)"
       R"("aderenteEmissorNacional":0,"aderenteMAN":"1","origCad":2,"permiteAproveitametoDeCreditos":false}})",
       {"Mensagem: ", "Aderente ao Ambiente Nacional: 1 - Sim", "Aderente ao Emissor Nacional: 0 - Não",
        "Aderente ao MAN: 1 - Sim", "orig Cad: 2", "Permite Aproveitameto de Créditos: false"}},
      {"agreement, the member spelt in full", pmConvenio,
       R"({"dataHoraProcessamento":"2026-03-10T09:00:00-03:00",)"
       R"("parametrosConvenio":{"aderenteAmbienteNacional":"0","permiteAproveitamentoDeCreditos":true}})",
       {"Mensagem: ", "Aderente ao Ambiente Nacional: 0 - Não", "Aderente ao Emissor Nacional:  - Não",
        "Aderente ao MAN:  - Não", "orig Cad: ", "Permite Aproveitameto de Créditos: true"},
       EncodeDateTime(2026, 3, 10, 9, 0, 0)},
      {"withholdings", pmRetencoes,
       R"({"mensagem":"ok","dataHoraProcessamento":"10-03-2026","retencoes":{)"
       R"("artigoSexto":{"habilitado":"1","historico":[{"dataInicioVigencia":"2024-01-01T00:00:00",)"
       R"("dataFimVigencia":"2024-12-31T00:00:00"}]},)"
       R"("retencoesMunicipais":[{"descricao":"Construção civil","dataInicioVigencia":"2025-01-01T00:00:00",)"
       R"("dataFimVigencia":null,"servicos":[{"codigoCompleto":"07.02.01.000","historico":[)"
       R"({"dataInicioVigencia":"2025-02-01T00:00:00"}]}],"respTrib":[{"tpInsc":"2","insc":"11222333000181"}]}]}})",
       {"Mensagem: ok", "Habilitado: 1", "Data Inicial: 01/01/2024", "Data Final: 31/12/2024",
        "Descrição: Construção civil", "Data Inicial: 01/01/2025", "Data Final: ", "Código: 07.02.01.000",
        "Data Inicial: 01/02/2025", "Data Final: ", "Tipo Inscrição: 2", "Inscrição: 11222333000181"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    CenarioNacional s;
    s.http->Responder(200, k.Resposta);
    s.c.ConsultarParametros(k.Tipo, "010203456", EncodeDate(2026, 3, 10));
    const TNFSeConsultarParamResponse& r = s.c.WebService().ConsultarParam();
    EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
    EXPECT_EQ(r.Parametros, k.Linhas);
    EXPECT_EQ(r.Data, k.Data);
  }
}

// ---------------------------------------------------------------------------------------
// DANFSe and the query by key

// Only a PDF is saved as one: the service's not-found object, an error page or its
// errors write no file.
TEST(PadraoNacionalConsultas, DanfseIsSavedOnlyWhenThePdfCame) {
  const std::string pdf = std::string("%PDF-1.7\n\xE2\xE3\xCF\xD3\n1 0 obj\n", 22) + std::string("\0\xFF", 2) +
                          "\n%%EOF\n";
  const std::string X214 = "Não foi retornado nenhum DANFSE, chave/ambiente pode estar errado.";
  struct Caso {
    const char* Nome;
    int Status;
    std::string Resposta;
    std::vector<Item> Erros;
  };
  const std::vector<Caso> casos = {
      {"a PDF", 200, pdf, {}},
      {"not found", 404,
       R"({"type":"https://tools.ietf.org/html/rfc9110#section-15.5.5","title":"Not Found","status":404,"traceId":"00-1"})",
       {{"X214", X214}}},
      {"an error page", 502, "<html><body><h1>502 Bad Gateway</h1></body></html>", {{"X214", X214}}},
      {"a page that mentions a PDF", 200, "<html><body>Gerar %PDF-1.4 falhou</body></html>", {{"X214", X214}}},
      {"the service's errors", 400, R"({"erros":[{"codigo":"E0101","descricao":"Chave inexistente"}]})",
       {{"E0101", "Chave inexistente"}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    for (const bool danfse : {true, false}) {
      SCOPED_TRACE(danfse ? "DANFSe" : "query by key in PDF form");
      CenarioNacional s;
      s.http->Responder(k.Status, k.Resposta);
      const TNFSeWebserviceResponse* r = nullptr;
      if (danfse) {
        s.c.ObterDANFSE(K);
        r = &s.c.WebService().ObterDANFSE();
      } else {
        TInfConsultaNFSe inf;
        inf.tpConsulta = tcPorChave;
        inf.tpRetorno = trPDF;
        inf.ChaveNFSe = K;
        s.c.ConsultarNFSeGenerico(inf);
        r = &s.c.WebService().ConsultaNFSe();
      }
      EXPECT_EQ(Itens(r->Erros()), k.Erros);
      EXPECT_EQ(r->Sucesso, k.Erros.empty());
      const auto pdfs = s.Arquivos(".pdf");
      if (!k.Erros.empty()) {
        EXPECT_EQ(pdfs, std::vector<fs::path>{});
        continue;
      }
      ASSERT_EQ(pdfs.size(), 1u);
      EXPECT_EQ(pdfs[0].filename().string(), K + "-nfse.pdf");
      EXPECT_EQ(ReadFile(pdfs[0]), pdf);
      EXPECT_EQ(r->PathNome, pdfs[0].string());
    }
  }
}

TEST(PadraoNacionalConsultas, QueryByKeyLoadsTheNFSeAndQueryByDpsGivesTheKey) {
  {
    CenarioNacional s;
    s.c.Configuracoes().Arquivos().Salvar = true;
    s.Nota();
    const std::string nfse = teste::NFSeNacionalAssinada(s.Dps());
    s.http->Responder(200, "{\"dataHoraProcessamento\":\"2026-03-12T09:00:00-03:00\",\"chaveAcesso\":\"" + K +
                               "\",\"nfseXmlGZipB64\":\"" + Compactado(nfse) + "\"}");
    s.c.ConsultarNFSePorChave(K);
    const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
    EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
    EXPECT_EQ(r.Metodo, tmConsultarNFSePorChave);
    EXPECT_EQ(r.Data, EncodeDateTime(2026, 3, 12, 9, 0, 0));
    ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
    TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
    EXPECT_EQ(nota.NFSe().Numero, "15");
    ASSERT_TRUE(fs::exists(nota.NomeArq));
    EXPECT_EQ(testsupport::FalhasDeAssinatura(nota.NomeArq), std::vector<std::string>{});
  }
  {
    CenarioNacional s;
    s.http->Responder(200, R"({"dataHoraProcessamento":"2026-03-12T09:00:00-03:00"})");
    s.c.ConsultarNFSePorChave(K);
    EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaNFSe()), std::vector<std::string>{"X203"});
  }
  {
    CenarioNacional s;
    s.http->Responder(200, "{\"dataHoraProcessamento\":\"2026-03-12T09:00:00-03:00\",\"chaveAcesso\":\"" + K + "\"}");
    s.c.ConsultarDPSPorChave("DPS355030821122233300018100001000000000000123");
    const TNFSeConsultaNFSeporRpsResponse& r = s.c.WebService().ConsultaNFSeporRps();
    EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.idNota, K);
    EXPECT_EQ(r.Data, EncodeDateTime(2026, 3, 12, 9, 0, 0));
  }
}

// ---------------------------------------------------------------------------------------
// Real answers

TEST(PadraoNacionalConsultas, SampleEventAnswers) {
  const fs::path sucesso = Amostra("api_responses_json/cancelar_sucesso_synthetic.json");
  const fs::path erro = Amostra("api_responses_json/cancelar_rejeicao_erro_lista.json");
  if (sucesso.empty() || erro.empty()) GTEST_SKIP() << "../shared/samples/nacional absent";
  {
    CenarioNacional s;
    s.c.Configuracoes().Arquivos().Salvar = true;
    s.http->Responder(200, ReadFile(sucesso));
    const TNFSeEnviarEventoResponse& r = EnviarEvento(s, teCancelamento);
    EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
    EXPECT_TRUE(r.SucessoCanc);
    EXPECT_EQ(r.DescSituacao, "Nota Cancelada");
    EXPECT_EQ(r.tpEvento, teCancelamento);
    EXPECT_EQ(r.idEvento, "33033021211222333000181000000000001026010000010000101101001");
    EXPECT_EQ(r.nSeqEvento, 1);
    EXPECT_EQ(r.Data, EncodeDateTime(2026, 3, 2, 12, 0, 0));
    EXPECT_EQ(r.idNota, "33033021211222333000181000000000001026010000010000");
    const auto json = TVexaJSONObject::Parse(ReadFile(sucesso));
    const std::string evento = DeCompress(DecodeBase64(json->GetAsString("eventoXmlGZipB64")));
    EXPECT_EQ(ReadFile(r.PathNome), evento);
  }
  {
    CenarioNacional s;
    s.http->Responder(400, ReadFile(erro));
    const TNFSeEnviarEventoResponse& r = EnviarEvento(s, teCancelamento);
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{"E0822"});
    EXPECT_FALSE(r.SucessoCanc);
  }
}

}  // namespace
}  // namespace vexa
