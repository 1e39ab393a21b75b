// The national provider's operations besides emission, over the recording transport:
// the requests each puts on the wire (method, address, no body for a GET), what is
// refused before anything is sent, the event request (signed, saved as sent, checked
// against the official schema and with xmlsec1), and how the service's answers reach the
// response, the invoices and the files.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <regex>

#include <nlohmann/json.hpp>

#include "PadraoNacionalCenario.hpp"
#include "TestXmlsec.hpp"
#include "VexaCertStore.hpp"
#include "VexaCompress.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

namespace fs = std::filesystem;
using teste::Amostra;
using teste::CenarioNacional;
using teste::CodigosErro;
using teste::FaltaChave;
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

// One NFS-e of key K in the distribution's lot, at NSU.
std::string Documento(int NSU, const std::string& Xml) {
  return "{\"NSU\":" + std::to_string(NSU) + ",\"ChaveAcesso\":\"" + K +
         "\",\"TipoDocumento\":\"NFSE\",\"ArquivoXml\":\"" + Compactado(Xml) + "\"}";
}

// A processed event of the national environment on the NFS-e AChave, signed by it; the
// request it holds is in the official form.
std::string EventoProcessado(const std::string& AChave, const std::string& ACodigo = "101101",
                             const std::string& ASeq = "001", const std::string& AdhProc = "2026-03-10T14:05:03-03:00") {
  const std::string xml =
      std::string("<evento xmlns=\"") + NameSpacePadraoNacional + "\" versao=\"1.01\"><infEvento Id=\"EVT" + AChave +
      ACodigo + ASeq + "\"><verAplic>SefinNac_1.6</verAplic><ambGer>2</ambGer><nSeqEvento>" +
      std::to_string(std::stoi(ASeq)) + "</nSeqEvento><dhProc>" + AdhProc +
      "</dhProc><nDFSe>77</nDFSe><pedRegEvento versao=\"1.01\"><infPedReg Id=\"PRE" + AChave + ACodigo +
      "\"><tpAmb>2</tpAmb><verAplic>Quorvane 0.1</verAplic><dhEvento>2026-03-10T14:05:00-03:00</dhEvento>"
      "<CNPJAutor>11222333000181</CNPJAutor><chNFSe>" +
      AChave + "</chNFSe><e" + ACodigo + "><xDesc>Evento</xDesc></e" + ACodigo +
      "></infPedReg></pedRegEvento></infEvento></evento>";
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

// The event request schema of a form: the official package's folder of a version ("1.00",
// "1.01") or the older copy ("anterior"); "" when ../shared lacks it (the running test then
// skipped or failed, as testsupport::SharedFile says).
fs::path SchemaPedRegEvento(const std::string& AForma) {
  return testsupport::SharedFile(AForma == "anterior" ? std::string("schemas/nacional_v1.00_nfelib/pedRegEvento_v1.00.xsd")
                                                      : "schemas/nacional_official_zip_v1.01_20260209/" + AForma +
                                                            "/pedRegEvento_v" + AForma + ".xsd");
}

// The official descriptions of the national services, each with the address its paths
// hang from in the embedded catalogue (homologation).
struct DescricaoOficial {
  std::string Base;
  std::vector<std::pair<std::string, std::regex>> Caminhos;  // method and path template
};
// None when ../shared lacks one of them (the running test then skipped or failed, as
// testsupport::SharedFile says).
std::vector<DescricaoOficial> DescricoesOficiais() {
  const std::vector<std::pair<std::string, std::string>> arquivos = {
      {"SefinNacional-swagger.json", kSefin},
      {"ADN-Contribuinte-swagger.json", std::string(kAdn) + "/contribuintes"},
      {"ADN-DANFSe.json", std::string(kAdn) + "/danfse"},
  };
  std::vector<DescricaoOficial> r;
  for (const auto& [arquivo, base] : arquivos) {
    const fs::path descricao = testsupport::SharedFile("samples/nacional/api_swagger/" + arquivo);
    if (descricao.empty()) return {};
    const auto json = nlohmann::json::parse(ReadFile(descricao));
    DescricaoOficial d{base, {}};
    for (const auto& [caminho, operacoes] : json.at("paths").items()) {
      const std::string modelo = std::regex_replace(caminho, std::regex(R"(\{[^}]+\})"), "[^/]+");
      for (const auto& [metodo, _] : operacoes.items()) d.Caminhos.emplace_back(UpperCase(metodo), std::regex(modelo));
    }
    r.push_back(std::move(d));
  }
  return r;
}

// True when one of the descriptions has the request: its address is a description's base
// followed by a path of that description with that method.
bool Descrito(const std::vector<DescricaoOficial>& ADescricoes, const std::string& AMetodo, const std::string& AURL) {
  for (const DescricaoOficial& d : ADescricoes) {
    if (AURL.rfind(d.Base, 0) != 0) continue;
    const std::string caminho = AURL.substr(d.Base.size());
    for (const auto& [metodo, modelo] : d.Caminhos)
      if (metodo == AMetodo && std::regex_match(caminho, modelo)) return true;
  }
  return false;
}

// A request refused before sending: that one error, and nothing signed, saved or sent.
void NadaEnviado(CenarioNacional& s, const TNFSeWebserviceResponse& r, const Item& AErro) {
  EXPECT_FALSE(r.Sucesso);
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{AErro});
  EXPECT_TRUE(s.http->Requisicoes().empty());
  EXPECT_TRUE(s.Assinados.empty());
  EXPECT_EQ(s.Arquivos(), std::vector<fs::path>{});
}

// The event of an answer in the response, with no error: its type, sequence, identifier,
// key and processing time.
void EventoNaResposta(const TNFSeWebserviceResponse& r, TtpEvento Tipo, int Seq, const std::string& Id,
                      const std::string& Chave, TDateTime Data) {
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  EXPECT_TRUE(r.Sucesso);
  EXPECT_EQ(r.tpEvento, Tipo);
  EXPECT_EQ(r.nSeqEvento, Seq);
  EXPECT_EQ(r.idEvento, Id);
  EXPECT_EQ(r.idNota, Chave);
  EXPECT_EQ(r.Data, Data);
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
// no body, the path as the request text; each one the official descriptions have (the
// municipal parameters excepted: their description is not among them).
TEST(PadraoNacionalConsultas, GoldenRequests) {
  const std::vector<DescricaoOficial> descricoes = DescricoesOficiais();
  const std::string sefinNFSe = std::string(kSefin) + "/nfse/" + K;
  const std::string eventosADN = std::string(kAdn) + "/contribuintes/NFSe/" + K + "/Eventos";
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
      // The national service answers one event by type and sequence; the distribution
      // service lists the key's events.
      {"every event", [](TVexaNFSeX& c) { c.ConsultarEvento(K); }, RespEvento, eventosADN},
      {"events of a type", [](TVexaNFSeX& c) { c.ConsultarEvento(K, teConfirmacaoTomador); }, RespEvento,
       eventosADN},
      {"one event", [](TVexaNFSeX& c) { c.ConsultarEvento(K, teCancelamento, 2); }, RespEvento,
       sefinNFSe + "/eventos/101101/002"},
      {"a sequence without a type", [](TVexaNFSeX& c) { c.ConsultarEvento(K, teNenhum, 3); }, RespEvento,
       eventosADN},
      {"distribution by NSU", [](TVexaNFSeX& c) { c.ConsultarDFe(15); }, RespDFe,
       std::string(kAdn) + "/contribuintes/DFe/15"},
      {"distribution by key", [](TVexaNFSeX& c) { c.ConsultarDFe(K); }, RespDFe,
       std::string(kAdn) + "/contribuintes/NFSe/" + K + "/Eventos"},
      {"rate", [&](TVexaNFSeX& c) { c.ConsultarParametros(pmAliquota, "010203456", competencia); }, RespParam,
       param + "/01.02.03.456/01-31-2026/aliquota"},
      // The national taxation code as the DPS carries it (6 digits): no subdivision.
      {"rate of a 6-digit national code",
       [&](TVexaNFSeX& c) { c.ConsultarParametros(pmAliquota, "010101", competencia); }, RespParam,
       param + "/01.01.01.000/01-31-2026/aliquota"},
      {"rate of a punctuated 6-digit national code",
       [&](TVexaNFSeX& c) { c.ConsultarParametros(pmAliquota, "01.01.01", competencia); }, RespParam,
       param + "/01.01.01.000/01-31-2026/aliquota"},
      {"rate history of a 6-digit national code",
       [&](TVexaNFSeX& c) { c.ConsultarParametros(pmHistoricoAliquota, "070201"); }, RespParam,
       param + "/07.02.01.000/historicoaliquotas"},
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
    if (!descricoes.empty() && k.URL.find("/parametrizacao/") == std::string::npos) {
      EXPECT_TRUE(Descrito(descricoes, q.Method, q.URL)) << q.URL;
    }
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
  // The catalogue key to add, with the line and the sections in its correction.
  const Item SemADN = FaltaChave("PadraoNacional", "HomConsultarDFe");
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
  // Seq 0: without a sequence (the component's three-argument form takes 0 as 1).
  auto Eventos = [](std::string Chave, TtpEvento Tipo, int Seq) -> TExecutar {
    return [=](CenarioNacional& s) -> const TNFSeWebserviceResponse& {
      if (Seq == 0)
        s.c.ConsultarEvento(Chave, Tipo);
      else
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
  auto DFeNSU = [](int64_t NSU) -> TExecutar {
    return [NSU](CenarioNacional& s) -> const TNFSeWebserviceResponse& {
      s.c.ConsultarDFe(NSU);
      return s.c.WebService().ConsultarDFe();
    };
  };
  auto Danfse = [](std::string Chave) -> TExecutar {
    return [Chave](CenarioNacional& s) -> const TNFSeWebserviceResponse& {
      s.c.ObterDANFSE(Chave);
      return s.c.WebService().ObterDANFSE();
    };
  };
  auto Parametros = [](TParamMunic Tipo) -> TExecutar {
    return [Tipo](CenarioNacional& s) -> const TNFSeWebserviceResponse& {
      s.c.ConsultarParametros(Tipo, "010203456", EncodeDate(2026, 3, 10));
      return s.c.WebService().ConsultarParam();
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
      // The scene's catalogue gives the national service only: the list of a key's events
      // has no address of its own.
      {"every event without the distribution address", Eventos(K, teNenhum, 0), SemADN},
      {"events of a type without the distribution address", Eventos(K, teCancelamento, 0), SemADN},
      // Nor has the distribution: its paths are none of the national service's.
      {"distribution by NSU without the distribution address", DFeNSU(15), SemADN},
      {"distribution by key without the distribution address", DFe(K), SemADN},
      // Nor the municipal parameters, which the emission service's description lacks.
      {"parameters without their address", Parametros(pmConvenio),
       FaltaChave("PadraoNacional", "HomConsultarParam")},
      {"rates without their address", Parametros(pmAliquota),
       FaltaChave("PadraoNacional", "HomConsultarParam")},
      // Nor the DANFSe, which the data environment draws.
      {"DANFSe without its address", Danfse(K),
       FaltaChave("PadraoNacional", "HomObterDANFSE")},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    CenarioNacional s;
    s.c.Configuracoes().Arquivos().Salvar = true;
    NadaEnviado(s, k.Executar(s), k.Erro);
  }
}

// A parameter query that names a service asks for it by its national code, of 6 digits or
// 9 with the subdivision: any other code would build an address that asks about another
// service (a 10-digit code cut to 9) or about none; it is refused naming the code, and
// nothing goes out. The kinds that name no service take none.
TEST(PadraoNacionalConsultas, ParameterQueriesRefuseServiceCodesTheAddressCannotCarry) {
  const std::string invalido = "Código do Serviço inválido: \"";
  const std::string regra =
      "\"; a consulta de parâmetros pede o código de tributação nacional, com 6 dígitos (\"010101\"), ou com o seu "
      "desdobramento, com 9 (\"01.01.01.001\")";
  const struct {
    TParamMunic Tipo;
    const char* Codigo;
    Item Erro;
  } casos[] = {
      {pmAliquota, "0101011234", {"X123", invalido + "0101011234" + regra, ""}},
      {pmAliquota, "01.01", {"X123", invalido + "01.01" + regra, ""}},
      {pmHistoricoAliquota, "01010", {"X123", invalido + "01010" + regra, ""}},
      {pmRegimesEspeciais, "01A101", {"X123", invalido + "01A101" + regra, ""}},
      {pmAliquota, "01/01/01", {"X123", invalido + "01/01/01" + regra, ""}},
      {pmAliquota, "", {"X123", "Código do Serviço não informado.", ""}},
      {pmRegimesEspeciais, "  ", {"X123", "Código do Serviço não informado.", ""}},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(std::string(ParamMunicToStr(k.Tipo)) + " \"" + k.Codigo + "\"");
    CenarioCatalogo s;
    s.c.ConsultarParametros(k.Tipo, k.Codigo, EncodeDate(2026, 3, 10));
    NadaEnviado(s, s.c.WebService().ConsultarParam(), k.Erro);
  }
  for (TParamMunic tipo : {pmConvenio, pmRetencoes, pmBeneficios}) {
    CenarioCatalogo s;
    s.http->Responder(200, "{}");
    s.c.ConsultarParametros(tipo, "", EncodeDate(2026, 3, 10), "3550308010000");
    EXPECT_EQ(s.http->Requisicoes().size(), 1u) << ParamMunicToStr(tipo);
  }
}

// ---------------------------------------------------------------------------------------
// Event registration: the request

// Every event the provider builds, in each form: the official one of versions 1.00 and 1.01
// and, with the catalogue's "NumerarPedRegEvento", the older one (version 1.00 with
// "nPedRegEvento", whatever the layout version). Signed with a real certificate, posted as
// one JSON member to the key's events, saved as sent, valid against the form's schema (by
// xmllint and by the library's own validation) and verified by xmlsec1.
struct Forma {
  const char* Nome;
  const char* Id;  // the test's name
  std::string Versao;  // the layout version of the catalogue
  std::string Params;
  std::string Schema;  // SchemaPedRegEvento's form
  std::string versao;  // the request's attribute
  bool Numerado;
};
const Forma kFormasEvento[] = {
    {"official 1.00", "Official100", "1.00", "", "1.00", "1.00", false},
    {"official 1.01", "Official101", "1.01", "", "1.01", "1.01", false},
    {"older form", "OlderForm", "1.01", "NumerarPedRegEvento:", "anterior", "1.00", true},
};
class PadraoNacionalEventoForma : public testing::TestWithParam<Forma> {};

TEST_P(PadraoNacionalEventoForma, EventRequestsFollowTheSchemaOfTheirForm) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  FusoPorEstado fuso;
  const std::string motivo = "<xMotivo>Erro na emissao &amp; valor &lt;errado&gt;</xMotivo>";
  struct Caso {
    const char* Nome;
    TtpEvento Tipo;
    std::string Codigo;
    std::function<void(TpedRegEvento&)> Ajustar;
    // The event element as each version writes it; empty: not compared.
    std::string Evento100, Evento101;
  };
  const auto SemTexto = [](TpedRegEvento& r) { r.xMotivo.clear(); };
  const std::vector<Caso> casos = {
      {"cancellation", teCancelamento, "101101", {},
       "<e101101><xDesc>Cancelamento de NFS-e</xDesc><cMotivo>1</cMotivo>" + motivo + "</e101101>",
       "<e101101><xDesc>Cancelamento de NFS-e</xDesc><cMotivo>1</cMotivo>" + motivo + "</e101101>"},
      {"substitution", teCancelamentoSubstituicao, "105102", {},
       "<e105102><xDesc>Cancelamento de NFS-e por Substituicao</xDesc><cMotivo>01</cMotivo>" + motivo +
           "<chSubstituta>" + K2 + "</chSubstituta></e105102>",
       "<e105102><xDesc>Cancelamento de NFS-e por Substituição</xDesc><cMotivo>01</cMotivo>" + motivo +
           "<chSubstituta>" + K2 + "</chSubstituta></e105102>"},
      {"substitution without the reason's text", teCancelamentoSubstituicao, "105102", SemTexto, "", ""},
      {"analysis for cancellation", teAnaliseParaCancelamento, "101103", {}, "", ""},
      {"confirmation by the provider", teConfirmacaoPrestador, "202201", {}, "", ""},
      {"confirmation by the taker", teConfirmacaoTomador, "203202", {},
       "<e203202><xDesc>Confirmação do Tomador</xDesc></e203202>",
       "<e203202><xDesc>Manifestação de NFS-e - Confirmação do Tomador</xDesc></e203202>"},
      {"confirmation by the intermediary", teConfirmacaoIntermediario, "204203", {}, "", ""},
      {"tacit confirmation", teConfirmacaoTacita, "205204", {}, "", ""},
      {"rejection by the provider", teRejeicaoPrestador, "202205", {}, "", ""},
      {"rejection by the taker", teRejeicaoTomador, "203206", {},
       "<e203206><xDesc>Rejeição do Tomador</xDesc><infRej><cMotivo>1</cMotivo>" + motivo + "</infRej></e203206>",
       "<e203206><xDesc>Manifestação de NFS-e - Rejeição do Tomador</xDesc><cMotivo>1</cMotivo>" + motivo +
           "</e203206>"},
      {"rejection by the intermediary without the reason's text", teRejeicaoIntermediario, "204207", SemTexto, "",
       ""},
  };
  const Forma& f = GetParam();
  SCOPED_TRACE(f.Nome);
  const fs::path xsd = SchemaPedRegEvento(f.Schema);
  // One component (and certificate) sends every event of the form.
  OpcoesCenario o = Nacional();
  o.Versao = f.Versao;
  o.Params = f.Params;
  o.CertificadoReal = true;
  CenarioNacional s(o);
  s.c.Configuracoes().Arquivos().Salvar = true;
  if (!xsd.empty()) {
    // The library validates the signed request over the form's schema as well.
    s.c.Configuracoes().Geral().MontarPathSchema = false;
    s.c.Configuracoes().Arquivos().SetPathSchemas(xsd.parent_path().string());
    s.Provedor().ConfigSchemas().Validar = true;
  } else if (f.Numerado) {
    // The official schemas the program ships refuse the older form (see
    // EventRequestsAreValidatedBeforeTheyAreSigned): without its own schema it goes unchecked.
    s.Provedor().ConfigSchemas().Validar = false;
  }
  size_t enviados = 0;
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    s.http->Responder(200, RespostaEvento(EventoProcessado(K, k.Codigo)));
    const TNFSeEnviarEventoResponse& r = EnviarEvento(s, k.Tipo, [&](TpedRegEvento& p) {
      p.chSubstituta = K2;
      if (k.Ajustar) k.Ajustar(p);
    });
    EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
    // "PRE" + 56 digits (key and code); the older form adds the request's number.
    const std::string id = K + k.Codigo + (f.Numerado ? "001" : "");
    EXPECT_EQ(r.InfEvento().pedRegEvento().ID, id);

    ASSERT_EQ(s.http->Requisicoes().size(), ++enviados);
    const auto& q = s.Ultima();
    EXPECT_EQ(q.Method, "POST");
    EXPECT_EQ(q.URL, std::string(teste::kSefinHomTeste) + "/nfse/" + K + "/eventos");
    EXPECT_EQ(q.Body.rfind("{\"pedidoRegistroEventoXmlGZipB64\":\"H4sI", 0), 0u) << q.Body;
    const std::string doc = DocumentoDoCorpo(q.Body);
    const std::string cabeca = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><pedRegEvento xmlns=\"") +
                               NameSpacePadraoNacional + "\" versao=\"" + f.versao + "\"><infPedReg Id=\"PRE" + id +
                               "\"><tpAmb>2</tpAmb><verAplic>Quorvane 0.1</verAplic><dhEvento>"
                               "2026-03-10T14:05:00-03:00</dhEvento><CNPJAutor>11222333000181</CNPJAutor><chNFSe>" +
                               K + "</chNFSe>" + (f.Numerado ? "<nPedRegEvento>001</nPedRegEvento>" : "") + "<e" +
                               k.Codigo + ">";
    EXPECT_EQ(doc.rfind(cabeca, 0), 0u) << doc;
    const std::string& evento = f.versao == "1.01" ? k.Evento101 : k.Evento100;
    if (!evento.empty()) {
      EXPECT_NE(doc.find(evento + "</infPedReg><Signature"), std::string::npos) << doc;
    }
    EXPECT_EQ(doc.find("nPedRegEvento") != std::string::npos, f.Numerado);
    EXPECT_EQ(doc.substr(doc.size() - 15), "</pedRegEvento>");
    EXPECT_EQ(doc.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(teste::ErrosAssinatura(doc, "infPedReg"), "");
    if (!xsd.empty()) {
      EXPECT_EQ(teste::ErrosSchema(doc, xsd), "");
    }

    // Saved as it went out.
    const auto salvos = s.Arquivos(id + "-pedRegEvento.xml");
    ASSERT_EQ(salvos.size(), 1u);
    EXPECT_EQ(ReadFile(salvos[0]), doc);
  }
}

// One test per form, so that they spread over the test entries.
INSTANTIATE_TEST_SUITE_P(Formas, PadraoNacionalEventoForma, testing::ValuesIn(kFormasEvento),
                         [](const testing::TestParamInfo<Forma>& i) { return std::string(i.param.Id); });

// What the schemas would refuse is found before anything is built: the events the municipal
// administration registers, reason codes outside the event's table, reasons' texts, the
// substitute's key, the author's document and the application's version. Nothing is signed,
// saved or sent.
TEST(PadraoNacionalConsultas, EventRequestsTheSchemasWouldRefuseAreNotSent) {
  struct Caso {
    const char* Nome;
    TtpEvento Tipo;
    std::function<void(TpedRegEvento&)> Ajustar;
    std::string CNPJ;  // the issuer's configured document
    Item Erro;
  };
  const std::string documento = "11222333000181";
  auto Municipal = [](const std::string& Codigo, const std::string& Descricao) {
    return Item{"X001", "O evento " + Codigo + " (" + Descricao +
                            ") é registrado pela administração tributária municipal: este componente não o envia."};
  };
  auto Motivo = [](int c) { return [c](TpedRegEvento& r) { r.cMotivo = c; }; };
  auto Texto = [](std::string t) { return [t](TpedRegEvento& r) { r.xMotivo = t; }; };
  const Item textoInvalido = {"X800", "Erro de Validação: xMotivo do evento e101101 deve ter de 15 a 255 "
                                      "caracteres, sem brancos nas pontas."};
  const std::vector<Caso> casos = {
      {"deferred cancellation", teCancelamentoDeferido, {}, documento,
       Municipal("e105104", "Cancelamento de NFS-e Deferido por Análise Fiscal")},
      {"refused cancellation", teCancelamentoIndeferido, {}, documento,
       Municipal("e105105", "Cancelamento de NFS-e Indeferido por Análise Fiscal")},
      {"annulment of a rejection", teAnulacaoRejeicao, {}, documento, Municipal("e205208", "Anulação da Rejeição")},
      {"cancellation by the municipality", teCancelamentoPorOficio, {}, documento,
       Municipal("e305101", "Cancelamento de NFS-e por Ofício")},
      {"block", teBloqueioPorOficio, {}, documento, Municipal("e305102", "Bloqueio de NFS-e por Ofício")},
      {"unblock", teDesbloqueioPorOficio, {}, documento, Municipal("e305103", "Desbloqueio de NFS-e por Ofício")},
      {"cancellation reason 3", teCancelamento, Motivo(3), documento,
       {"X109", "Código do motivo 3 inválido para o evento e101101 (aceitos: 1, 2, 9)."}},
      {"substitution reason 9", teCancelamentoSubstituicao, Motivo(9), documento,
       {"X109", "Código do motivo 9 inválido para o evento e105102 (aceitos: 1, 2, 3, 4, 5, 99)."}},
      {"rejection without a reason", teRejeicaoPrestador, Motivo(0), documento,
       {"X109", "Código do motivo 0 inválido para o evento e202205 (aceitos: 1, 2, 3, 4, 5, 9)."}},
      {"cancellation without the reason's text", teCancelamento, Texto(""), documento,
       {"X110", "Motivo do Cancelamento não informado."}},
      {"analysis without the reason's text", teAnaliseParaCancelamento, Texto(""), documento,
       {"X110", "Motivo do Cancelamento não informado."}},
      {"a reason of 14 characters", teCancelamento, Texto("Erro na emissa"), documento, textoInvalido},
      {"a reason of 256 characters", teCancelamento, Texto(std::string(256, 'a')), documento, textoInvalido},
      {"a reason ending in a blank", teCancelamento, Texto("Erro na emissao da nota "), documento, textoInvalido},
      // What only the official schema states: the event request is validated against it
      // before it is signed, and the rule is named with its element.
      {"substitution without the substitute", teCancelamentoSubstituicao,
       [](TpedRegEvento& r) { r.chSubstituta.clear(); }, documento,
       {"X135", "Número da NFSe Substituta não informado."}},
      {"substitution with a key of 49 digits", teCancelamentoSubstituicao,
       [](TpedRegEvento& r) { r.chSubstituta = K2.substr(1); }, documento,
       {"X800", "Erro de Validação: chSubstituta \"" + K2.substr(1) + "\" inválida: deve ter 50 dígitos."}},
      {"no issuer document", teConfirmacaoTomador, {}, "", {"X130", "Emitente.CNPJ não informado."}},
      {"an issuer document of 12 digits", teConfirmacaoTomador, {}, "123456789012",
       {"X800", "Erro de Validação: Emitente.CNPJ \"123456789012\" não é um CNPJ (14 dígitos) nem um CPF (11 "
                "dígitos)."}},
      // A CNPJ with letters is never reduced to its digits (here eleven of them, a CPF).
      {"an issuer CNPJ with letters", teConfirmacaoTomador, {}, "12.ABC.345/6789-01",
       {"X800", "Erro de Validação: CNPJAutor: Emitente.CNPJ \"12ABC345678901\" tem letras; a versão 1.01 do evento "
                "nacional aceita só dígitos."}},
      {"no application version", teConfirmacaoTomador, [](TpedRegEvento& r) { r.verAplic.clear(); }, documento,
       {"X800", "Erro de Validação: verAplic deve ter de 1 a 20 caracteres, sem brancos nas pontas."}},
      {"an application version of 21 characters", teConfirmacaoTomador,
       [](TpedRegEvento& r) { r.verAplic = std::string(21, 'v'); }, documento,
       {"X800", "Erro de Validação: verAplic deve ter de 1 a 20 caracteres, sem brancos nas pontas."}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    CenarioNacional s;
    s.c.Configuracoes().Arquivos().Salvar = true;
    s.c.Configuracoes().Geral().Emitente().CNPJ = k.CNPJ;
    const TNFSeEnviarEventoResponse& r = EnviarEvento(s, k.Tipo, [&](TpedRegEvento& p) {
      p.chSubstituta = K2;
      if (k.Ajustar) k.Ajustar(p);
    });
    NadaEnviado(s, r, k.Erro);
  }
}

// An event request is validated against the schema in the schema folder before it is
// signed, and each rule it breaks is named with its element: the older form (version 1.00
// with "nPedRegEvento", under a 1.01 layout) against the official 1.00 schema that ships
// with the program, which has neither that element nor so long an Id, is refused; nothing
// is signed, saved or sent.
TEST(PadraoNacionalConsultas, EventRequestsAreValidatedBeforeTheyAreSigned) {
  OpcoesCenario o = Nacional();
  o.Params = "NumerarPedRegEvento:";
  CenarioNacional s(o);
  s.c.Configuracoes().Arquivos().Salvar = true;
  // The folder named by hand: the official 1.00 schemas.
  s.c.Configuracoes().Geral().MontarPathSchema = false;
  s.c.Configuracoes().Arquivos().SetPathSchemas((teste::SchemasNacionaisInstalados() / "PadraoNacional/1.00").string());
  const TNFSeEnviarEventoResponse& r = EnviarEvento(s, teCancelamento);
  const std::string evento = "Erro de Validação: evento \"PRE" + K + "101101001\": pedRegEvento/infPedReg";
  EXPECT_FALSE(r.Sucesso);
  EXPECT_EQ(Itens(r.Erros()),
            (std::vector<Item>{{"X800", evento + "/@Id: deve ter no máximo 59 caracteres; tem 62", ""},
                               {"X800",
                                evento + "/nPedRegEvento: o elemento nPedRegEvento não é esperado aqui; esperado: "
                                         "e101101, e105102, e101103, e105104, e105105, e202201, e203202, e204203, "
                                         "e205204, e202205",
                                ""}}));
  EXPECT_TRUE(s.http->Requisicoes().empty());
  EXPECT_TRUE(s.Assinados.empty());
  EXPECT_EQ(s.Arquivos(), std::vector<fs::path>{});
}

// The installation guide's way for the older event form, followed: the program's schema
// folder as the install copies it, and the older 1.00 set, whole and with its names, in
// "PadraoNacional/NumerarPedRegEvento/". The older event is validated against that set and
// goes out valid; the official folders stay as they came, so a DPS is still checked
// against the official schema of its version. Without the older set the event stops with
// an X800 that says where it goes.
TEST(PadraoNacionalConsultas, OlderEventFormValidatesAgainstTheOlderSetWhereTheGuidePutsIt) {
  const fs::path anterior = SchemaPedRegEvento("anterior");
  if (anterior.empty()) return;
  testsupport::TempDir instalacao;
  const fs::path schemas = instalacao / "NFSeSchemas";
  fs::copy(teste::SchemasNacionaisInstalados(), schemas, fs::copy_options::recursive);
  const fs::path pasta = schemas / "PadraoNacional/NumerarPedRegEvento";

  OpcoesCenario o = Nacional();
  o.Params = "NumerarPedRegEvento:";
  CenarioNacional s(o);
  s.c.Configuracoes().Arquivos().SetPathSchemas(schemas.string());
  s.c.Configuracoes().Arquivos().Salvar = true;
  ASSERT_TRUE(s.c.Configuracoes().Geral().MontarPathSchema);
  ASSERT_TRUE(s.Provedor().ConfigSchemas().Validar);

  // Before the older set is there: the place it goes, and nothing sent.
  {
    const TNFSeEnviarEventoResponse& r = EnviarEvento(s, teCancelamento);
    EXPECT_EQ(Itens(r.Erros()),
              (std::vector<Item>{{"X800",
                                  "Erro de Validação: evento \"PRE" + K +
                                      "101101001\": o pedido de evento na forma anterior (NumerarPedRegEvento) é "
                                      "validado contra o schema anterior, e o arquivo " +
                                      (pasta / "pedRegEvento_v1.00.xsd").string() +
                                      " não existe: copie para essa pasta o conjunto anterior de schemas da versão "
                                      "1.00 (o de tiposEventos_v1.00.xsd com nPedRegEvento: pedRegEvento_v1.00.xsd "
                                      "e os arquivos que ele inclui, com os nomes como vêm) ou desligue a validação",
                                  ""}}));
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }

  // The guide: the older set, whole, into that folder.
  fs::create_directories(pasta);
  for (const auto& f : fs::directory_iterator(anterior.parent_path())) fs::copy(f.path(), pasta / f.path().filename());
  s.http->Responder(201, RespostaEvento(EventoProcessado(K)));
  const TNFSeEnviarEventoResponse& r = EnviarEvento(s, teCancelamento);
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  EXPECT_TRUE(r.SucessoCanc);
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  const std::string doc = DocumentoDoCorpo(s.Ultima().Body);
  EXPECT_NE(doc.find("<nPedRegEvento>001</nPedRegEvento>"), std::string::npos) << doc;
  EXPECT_EQ(teste::ErrosSchema(StringReplace(doc, "<Signature/>", "", rfReplaceAll), anterior), "");

  // The official folders are untouched: a DPS is still checked against its version's.
  s.Nota().Servico.ItemListaServico = "01010";
  const TNFSeEmiteResponse& e = s.Emitir();
  ASSERT_EQ(CodigosErro(e), std::vector<std::string>{"X800"});
  EXPECT_NE(e.Erros().Items(0).Descricao.find("DPS/infDPS/serv/cServ/cTribNac"), std::string::npos)
      << e.Erros().Items(0).Descricao;
  EXPECT_EQ(s.http->Requisicoes().size(), 1u);
}

// A file of the older set missing from its folder (here what the set's schema includes)
// is to be copied from that older set, never from the program's own folder, whose
// official 1.00 files of the same names refuse the older form: the X800 names the older
// package, as the message for its missing schema does.
TEST(PadraoNacionalConsultas, OlderEventFormNamesTheOlderSetForAFileItMisses) {
  testsupport::TempDir instalacao;
  const fs::path schemas = instalacao / "NFSeSchemas";
  const fs::path pasta = schemas / "PadraoNacional/NumerarPedRegEvento";
  fs::create_directories(pasta);
  const std::string ns = NameSpacePadraoNacional;
  testsupport::WriteFile(pasta / "pedRegEvento_v1.00.xsd",
                         "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns=\"" + ns +
                             "\" targetNamespace=\"" + ns +
                             "\" elementFormDefault=\"qualified\"><xs:include schemaLocation=\"tiposEventos_v1.00.xsd\"/>"
                             "</xs:schema>");
  OpcoesCenario o = Nacional();
  o.Params = "NumerarPedRegEvento:";
  CenarioNacional s(o);
  s.c.Configuracoes().Arquivos().SetPathSchemas(schemas.string());
  const TNFSeEnviarEventoResponse& r = EnviarEvento(s, teCancelamento);
  ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X800"});
  const std::string& m = r.Erros().Items(0).Descricao;
  EXPECT_NE(m.find("o arquivo de schema \"" + (pasta / "tiposEventos_v1.00.xsd").string() +
                   "\", que \"pedRegEvento_v1.00.xsd\" inclui, não existe"),
            std::string::npos)
      << m;
  EXPECT_NE(m.find("copie para ela o arquivo \"tiposEventos_v1.00.xsd\" do conjunto anterior de schemas da versão "
                   "1.00 (o de tiposEventos_v1.00.xsd com nPedRegEvento; seção 6.3 do guia de instalação)"),
            std::string::npos)
      << m;
  EXPECT_EQ(m.find("acompanha o programa"), std::string::npos) << m;
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

// A request without environment or time takes the component's environment and the current
// time at the issuer (the scene's state, São Paulo's time), in the form the schema asks.
TEST(PadraoNacionalConsultas, EventRequestWithoutEnvironmentOrTime) {
  // The national route's default version.
  const fs::path xsd = SchemaPedRegEvento("1.01");
  auto AgoraEmSaoPaulo = [] { return UTCParaFuso(LocalParaUTC(Now()), "-03:00"); };
  for (const bool producao : {true, false}) {
    SCOPED_TRACE(producao ? "production" : "homologation");
    CenarioNacional s(Nacional(producao));
    const TDateTime antes = AgoraEmSaoPaulo();
    EnviarEvento(s, teCancelamento, [](TpedRegEvento& r) {
      r.tpAmb = 0;
      r.dhEvento = 0;
    });
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    const std::string doc = DocumentoDoCorpo(s.Ultima().Body);
    EXPECT_NE(doc.find(producao ? "<tpAmb>1</tpAmb>" : "<tpAmb>2</tpAmb>"), std::string::npos) << doc;
    const size_t i = doc.find("<dhEvento>") + 10;
    const TDateTime dh = Iso8601ToDateTime(doc.substr(i, 19));
    EXPECT_EQ(doc.substr(i + 19, 6), "-03:00");
    EXPECT_GE(dh, antes - 1.0 / 86400);
    EXPECT_LE(dh, AgoraEmSaoPaulo() + 1.0 / 86400);
    if (!xsd.empty()) {
      EXPECT_EQ(teste::ErrosSchema(StringReplace(doc, "<Signature/>", "", rfReplaceAll), xsd), "");
    }
  }
}

// The event's time is the issuer's: a time given is written with the legal offset of the
// component's municipality, and none given is the current time there, whatever the
// machine's zone; an offset set by hand wins.
TEST(PadraoNacionalConsultas, EventTimeIsTheIssuersLegalTime) {
  teste::RelogioFixo relogio;
  // 13:00 UTC on 10 March 2026; the time given is 14:05 at the issuer.
  const int64_t instante = DateTimeToUnix(EncodeDateTime(2026, 3, 10, 13, 0, 0), true);
  struct Caso {
    const char* Nome;
    int Municipio;
    const char* Manual;
    const char* Dado;
    const char* Agora;
  };
  const Caso casos[] = {
      {"São Paulo", kSaoPaulo, "", "2026-03-10T14:05:00-03:00", "2026-03-10T10:00:00-03:00"},
      {"Manaus", 1302603, "", "2026-03-10T14:05:00-04:00", "2026-03-10T09:00:00-04:00"},
      {"Eirunepé, on Acre time", 1301407, "", "2026-03-10T14:05:00-05:00", "2026-03-10T08:00:00-05:00"},
      {"Fernando de Noronha", 2605459, "", "2026-03-10T14:05:00-02:00", "2026-03-10T11:00:00-02:00"},
      {"an offset set by hand", 2605459, "+01:00", "2026-03-10T14:05:00+01:00", "2026-03-10T14:00:00+01:00"},
  };
  for (const char* zona : {"UTC0", "<+09>-9", "<-03>3"}) {
    testsupport::ScopedTZ tz(zona);
    relogio.Agora = UnixToDateTime(instante, false);
    for (const Caso& k : casos) {
      for (const bool agora : {false, true}) {
        SCOPED_TRACE(std::string(zona) + " " + k.Nome + (agora ? ", now" : ", given"));
        CenarioCatalogo s;
        TConfiguracoesNFSe& cfg = s.c.Configuracoes();
        cfg.Geral().SetCodigoMunicipio(k.Municipio);
        s.Provedor().ConfigSchemas().Validar = false;
        if (*k.Manual) {
          cfg.WebServices().TimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
          cfg.WebServices().TimeZoneConf().SetTimeZoneStr(k.Manual);
        }
        s.Provedor().Relogio = &relogio;
        EnviarEvento(s, teCancelamento, [&](TpedRegEvento& r) {
          if (agora) r.dhEvento = 0;
        });
        ASSERT_EQ(s.http->Requisicoes().size(), 1u);
        const std::string doc = DocumentoDoCorpo(s.Ultima().Body);
        EXPECT_NE(doc.find("<dhEvento>" + std::string(agora ? k.Agora : k.Dado) + "</dhEvento>"), std::string::npos)
            << doc;
      }
    }
  }
}

// The municipal parameters of a competence not given are those of today at the issuer,
// whatever the machine's zone.
TEST(PadraoNacionalConsultas, ParametersWithoutCompetenceAskForTodayAtTheIssuer) {
  teste::RelogioFixo relogio;
  // 03:30 UTC on 1 April 2026: still 31 March in Manaus, already 1 April at Noronha.
  const int64_t instante = DateTimeToUnix(EncodeDateTime(2026, 4, 1, 3, 30, 0), true);
  for (const char* zona : {"UTC0", "<+09>-9", "<-03>3"}) {
    testsupport::ScopedTZ tz(zona);
    relogio.Agora = UnixToDateTime(instante, false);
    for (const auto& [municipio, data] : {std::pair{1302603, "03-31-2026"}, std::pair{2605459, "04-01-2026"}}) {
      SCOPED_TRACE(std::string(zona) + " " + std::to_string(municipio));
      CenarioCatalogo s;
      s.c.Configuracoes().Geral().SetCodigoMunicipio(municipio);
      s.Provedor().ConfigSchemas().Validar = false;
      s.Provedor().Relogio = &relogio;
      s.http->Responder(200, "{}");
      s.c.ConsultarParametros(pmRetencoes);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      EXPECT_EQ(s.Ultima().URL, std::string(kAdn) + "/parametrizacao/" + std::to_string(municipio) + "/" + data +
                                    "/retencoes");
    }
  }
}

// The author is named by the digits of the configured document, whatever its punctuation.
TEST(PadraoNacionalConsultas, EventAuthorByTheDigitsOfTheConfiguredDocument) {
  const fs::path xsd = SchemaPedRegEvento("1.00");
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
    TtpEvento Pedido = teCancelamento;  // the event asked
    std::string Chave = K;              // the key of the processed event
  };
  const std::string outra = "Retorno de outro documento: o pedido é ";
  const std::vector<Caso> casos = {
      {"cancellation", 200, "", "101101", {}, true, teCancelamento},
      {"confirmation", 200, "", "203202", {}, false, teConfirmacaoTomador, teConfirmacaoTomador},
      // An event of another key or of another type than asked is no answer to the
      // request: nothing of it is taken, and a cancellation of another key cancels nothing.
      {"the cancellation of another key", 200, "", "101101",
       {{"X216", outra + "da NFS-e de chave \"" + K + "\", e o evento retornado (infPedReg/chNFSe) é da NFS-e de chave \"" +
                     K2 + "\""}},
       false, teCancelamento, teCancelamento, K2},
      {"another event of the key", 200, "", "203202",
       {{"X216", outra + "do tipo de evento \"e101101\", e o evento retornado (infEvento Id) é do tipo de evento "
                         "\"e203202\""}},
       false, teCancelamento},
      {"a code outside the table", 200, "", "907202",
       {{"X216", outra + "do tipo de evento \"e101101\", e o evento retornado (infEvento Id) é do tipo de evento "
                         "\"e907202\""}},
       false, teCancelamento},
      {"errors only", 400,
       R"({"dataHoraProcessamento":"2026-03-10T14:05:03-03:00","erros":[{"codigo":"E1830","descricao":"Evento duplicado"}]})",
       "", {{"E1830", "Evento duplicado"}}, false, teCancelamento},
      {"neither errors nor event", 200, R"({"dataHoraProcessamento":"2026-03-10T14:05:03-03:00"})", "",
       {{"X211", X211}}, false, teCancelamento},
      {"an event that decodes to nothing", 200,
       R"({"dataHoraProcessamento":"2026-03-10T14:05:03-03:00","eventoXmlGZipB64":"!!!"})", "", {{"X211", X211}}, false,
       teCancelamento},
      {"a document that is no event", 200,
       R"({"dataHoraProcessamento":"2026-03-10T14:05:03-03:00","eventoXmlGZipB64":")" +
           Compactado("<NFSe xmlns=\"http://www.sped.fazenda.gov.br/nfse\"/>") + "\"}",
       "", {{"X211", X211}}, false, teCancelamento},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    CenarioNacional s;
    s.c.Configuracoes().Arquivos().Salvar = true;
    const std::string evento = k.Codigo.empty() ? std::string() : EventoProcessado(k.Chave, k.Codigo);
    const std::string resposta = k.Resposta.empty() ? RespostaEvento(evento) : k.Resposta;
    s.http->Responder(k.Status, resposta);
    const TNFSeEnviarEventoResponse& r = EnviarEvento(s, k.Pedido);
    EXPECT_EQ(Itens(r.Erros()), k.Erros);
    EXPECT_EQ(r.Sucesso, k.Erros.empty());
    EXPECT_EQ(r.SucessoCanc, k.SucessoCanc);
    EXPECT_EQ(r.DescSituacao, k.SucessoCanc ? "Nota Cancelada" : "");
    EXPECT_EQ(r.Data, EncodeDateTime(2026, 3, 10, 14, 5, 3));
    EXPECT_EQ(r.tpEvento, k.Tipo);
    if (evento.empty() || !k.Erros.empty()) {
      // No event taken: none in the response, none saved, the answer as it came.
      EXPECT_EQ(r.idEvento, "");
      EXPECT_EQ(r.idNota, "");
      EXPECT_EQ(r.ArquivoRetorno, resposta);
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

// The cancellation of K goes to "…/nfse/K/eventos" with the identifier "PRE" + K + "101101"
// and the answer's cancellation event is read as one.
TEST(PadraoNacionalConsultas, CancellationEventEndToEnd) {
  CenarioNacional s;
  s.http->Responder(200, RespostaEvento(EventoProcessado(K)));
  const TNFSeEnviarEventoResponse& r = EnviarEvento(s, teCancelamento);
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  EXPECT_EQ(s.Assinados, std::vector<std::string>{"pedRegEvento|infPedReg"});
  EXPECT_EQ(s.Ultima().URL, std::string(teste::kSefinHomTeste) + "/nfse/" + K + "/eventos");
  EXPECT_NE(DocumentoDoCorpo(s.Ultima().Body).find("<infPedReg Id=\"PRE" + K + "101101\">"), std::string::npos);
  EXPECT_TRUE(r.Sucesso);
  EXPECT_TRUE(r.SucessoCanc);
  EXPECT_EQ(r.DescSituacao, "Nota Cancelada");
}

// ---------------------------------------------------------------------------------------
// Event query

// The national service's answer to one event by type and sequence, as its description
// gives it (one "eventoXmlGZipB64"): the event read, saved as received (its signature
// verifies) and summarised.
TEST(PadraoNacionalConsultas, OneEventQueryReadsTheOfficialAnswer) {
  const std::string evento = EventoProcessado(K, "105102", "002", "2026-03-11T08:00:00-03:00");
  CenarioCatalogo s;
  s.http->Responder(200, "{\"tipoAmbiente\":2,\"versaoAplicativo\":\"SefinNacional_1.6.0\",\"dataHoraProcessamento\":"
                         "\"2026-03-12T09:00:00.4669677-03:00\",\"eventoXmlGZipB64\":\"" +
                             Compactado(evento) + "\"}");
  s.c.ConsultarEvento(K, teCancelamentoSubstituicao, 2);
  const TNFSeConsultarEventoResponse& r = s.c.WebService().ConsultarEvento();
  EXPECT_EQ(s.Ultima().URL, std::string(kSefin) + "/nfse/" + K + "/eventos/105102/002");
  EventoNaResposta(r, teCancelamentoSubstituicao, 2, K + "105102002", K, EncodeDateTime(2026, 3, 11, 8, 0, 0));
  ASSERT_EQ(fs::path(r.PathNome).filename().string(), K + "105102002-procEveNFSe.xml");
  EXPECT_EQ(ReadFile(r.PathNome), evento);
  EXPECT_EQ(teste::ErrosAssinatura(ReadFile(r.PathNome), "infEvento"), "");
  ASSERT_EQ(r.Resumos().Count(), 1);
  const TNFSeResumoCollectionItem& a = r.Resumos().Items(0);
  EXPECT_EQ(a.ChaveDFe, K);
  EXPECT_EQ(a.TipoDoc, "Evento de Cancelamento de NFS-e por Substituicao");
  EXPECT_EQ(a.tpEvento, teCancelamentoSubstituicao);
  EXPECT_EQ(a.nSeqEvento, 2);
  EXPECT_EQ(a.idEvento, K + "105102002");
}

// Answers of one event that carry none: the service's error (the description's single
// "erro" object) alone, or X211; never a success, and no file.
TEST(PadraoNacionalConsultas, OneEventQueryWithoutTheEventIsNoSuccess) {
  const std::string X211 = "Não foi retornado nenhum Evento.";
  const std::string frame =
      R"({"tipoAmbiente":2,"versaoAplicativo":"SefinNacional_1.6.0","dataHoraProcessamento":"2026-03-12T09:00:00-03:00")";
  struct Caso {
    const char* Nome;
    int Status;
    std::string Resposta;
    std::vector<Item> Erros;
  };
  const std::vector<Caso> casos = {
      {"not found", 404,
       frame + R"(,"erro":{"codigo":"E2001","descricao":"Nenhum evento encontrado para a NFS-e"}})",
       {{"E2001", "Nenhum evento encontrado para a NFS-e"}}},
      {"no member", 200, frame + "}", {{"X211", X211}}},
      {"a document that is no event", 200,
       frame + ",\"eventoXmlGZipB64\":\"" + Compactado("<NFSe xmlns=\"http://www.sped.fazenda.gov.br/nfse\"/>") + "\"}",
       {{"X211", X211}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    CenarioCatalogo s;
    s.http->Responder(k.Status, k.Resposta);
    s.c.ConsultarEvento(K, teCancelamento, 1);
    const TNFSeConsultarEventoResponse& r = s.c.WebService().ConsultarEvento();
    EXPECT_EQ(Itens(r.Erros()), k.Erros);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(r.Resumos().Count(), 0);
    EXPECT_EQ(s.Arquivos("-procEveNFSe.xml"), std::vector<fs::path>{});
  }
}

// The distribution service's list of a key's events, as its description gives it
// (LoteDistribuicaoNSUResponse): every event, or those of the type asked, read, saved and
// summarised; a list without them is no success.
TEST(PadraoNacionalConsultas, EventsOfAKeyComeFromTheDistributionList) {
  const std::string X211 = "Não foi retornado nenhum Evento.";
  const std::string canc = EventoProcessado(K, "101101", "001", "2026-03-10T14:05:03-03:00");
  const std::string conf = EventoProcessado(K, "203202", "001", "2026-03-11T08:00:00-03:00");
  auto Documento = [](int NSU, const std::string& TipoEvento, const std::string& Arquivo) {
    return "{\"NSU\":" + std::to_string(NSU) + ",\"ChaveAcesso\":\"" + K +
           "\",\"TipoDocumento\":\"EVENTO\",\"TipoEvento\":\"" + TipoEvento + "\",\"ArquivoXml\":\"" + Arquivo +
           "\",\"DataHoraGeracao\":\"2026-03-11T08:00:01-03:00\"}";
  };
  auto Lista = [](const std::string& Status, const std::string& Documentos, const std::string& Erros = "null") {
    return "{\"StatusProcessamento\":\"" + Status + "\",\"LoteDFe\":" + Documentos +
           ",\"Alertas\":null,\"Erros\":" + Erros +
           ",\"TipoAmbiente\":\"HOMOLOGACAO\",\"VersaoAplicativo\":\"1.0.0\","
           "\"DataHoraProcessamento\":\"2026-03-12T09:00:00-03:00\"}";
  };
  const std::string ambos = Lista("DOCUMENTOS_LOCALIZADOS", "[" + Documento(40, "CANCELAMENTO", Compactado(canc)) +
                                                               "," +
                                                               Documento(41, "CONFIRMACAO_TOMADOR", Compactado(conf)) +
                                                               "]");
  struct Resumo {
    int NSU;
    std::string TipoDoc;
    std::string TipoEvento;
    std::string idEvento;
  };
  const Resumo rCanc = {40, "Evento de Cancelamento de NFS-e", "CANCELAMENTO", K + "101101001"};
  const Resumo rConf = {41, "Evento de Confirmação do Tomador", "CONFIRMACAO_TOMADOR", K + "203202001"};
  struct Caso {
    const char* Nome;
    TtpEvento Tipo;
    int Status;
    std::string Resposta;
    std::vector<Item> Erros;
    std::vector<Resumo> Resumos;
    std::vector<std::string> Arquivos;  // the events saved
  };
  const std::vector<Caso> casos = {
      {"every event", teNenhum, 200, ambos, {}, {rCanc, rConf}, {canc, conf}},
      {"the events of one type", teConfirmacaoTomador, 200, ambos, {}, {rConf}, {conf}},
      {"a type the key has none of", teRejeicaoTomador, 200, ambos, {{"X211", X211}}, {}, {}},
      {"none found, with the service's error", teNenhum, 404,
       Lista("NENHUM_DOCUMENTO_LOCALIZADO", "null",
             R"([{"Mensagem":null,"Parametros":null,"Codigo":"E2220","Descricao":"Nenhum documento localizado","Complemento":null}])"),
       {{"E2220", "Nenhum documento localizado"}}, {}, {}},
      {"none found", teNenhum, 404, Lista("NENHUM_DOCUMENTO_LOCALIZADO", "[]"), {{"X211", X211}}, {}, {}},
      // One that cannot be read is reported and the next is read.
      {"an event that cannot be read", teNenhum, 200,
       Lista("DOCUMENTOS_LOCALIZADOS", "[" + Documento(40, "CANCELAMENTO", Compactado("<evento><sem fim")) + "," +
                                           Documento(41, "CONFIRMACAO_TOMADOR", Compactado(conf)) + "]"),
       {{"X215", ""}}, {rConf}, {conf}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    CenarioCatalogo s;
    s.http->Responder(k.Status, k.Resposta);
    s.c.ConsultarEvento(K, k.Tipo);
    const TNFSeConsultarEventoResponse& r = s.c.WebService().ConsultarEvento();
    EXPECT_EQ(s.Ultima().URL, std::string(kAdn) + "/contribuintes/NFSe/" + K + "/Eventos");
    std::vector<Item> erros = Itens(r.Erros());
    // The reading error's text is the parser's, after the reading error's own.
    for (Item& e : erros)
      if (e.Codigo == "X215") {
        EXPECT_EQ(e.Descricao.rfind("Erro ao Ler o Retorno: ", 0), 0u) << e.Descricao;
        e.Descricao.clear();
      }
    EXPECT_EQ(erros, k.Erros);
    EXPECT_EQ(r.Sucesso, k.Erros.empty());
    ASSERT_EQ(r.Resumos().Count(), static_cast<int>(k.Resumos.size()));
    for (size_t i = 0; i < k.Resumos.size(); ++i) {
      const TNFSeResumoCollectionItem& a = r.Resumos().Items(static_cast<int>(i));
      EXPECT_EQ(a.NSU, k.Resumos[i].NSU);
      EXPECT_EQ(a.ChaveDFe, K);
      EXPECT_EQ(a.TipoDoc, k.Resumos[i].TipoDoc);
      EXPECT_EQ(a.TipoEvento, k.Resumos[i].TipoEvento);
      EXPECT_EQ(a.idEvento, k.Resumos[i].idEvento);
      EXPECT_EQ(a.idNota, K);
    }
    // The response holds the last event read; each is saved as received.
    EXPECT_EQ(r.idEvento, k.Resumos.empty() ? std::string() : k.Resumos.back().idEvento);
    const auto salvos = s.Arquivos("-procEveNFSe.xml");
    ASSERT_EQ(salvos.size(), k.Arquivos.size());
    for (const std::string& a : k.Arquivos) {
      const bool achado = std::any_of(salvos.begin(), salvos.end(), [&](const fs::path& f) { return ReadFile(f) == a; });
      EXPECT_TRUE(achado);
    }
    if (!k.Arquivos.empty()) {
      EXPECT_EQ(ReadFile(r.PathNome), k.Arquivos.back());
      EXPECT_EQ(teste::ErrosAssinatura(ReadFile(r.PathNome), "infEvento"), "");
    }
  }
}

// ---------------------------------------------------------------------------------------
// Distribution

TEST(PadraoNacionalConsultas, DistributionLoadsTheNFSeIntoItsInvoiceAndReadsTheEvents) {
  CenarioCatalogo s;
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

// A CNC (the register of new taxpayers) as the distribution gives it: not an event.
std::string CNC() {
  return std::string("<CNC xmlns=\"") + NameSpacePadraoNacional +
         "\" versao=\"1.00\"><infCNC><tpAmb>2</tpAmb><dhGeracaoArquivo>2026-03-11T08:00:00-03:00"
         "</dhGeracaoArquivo><verAplic>ADN</verAplic><contribuintesCnc><contribuinteCnc><CNPJ>11222333000181</CNPJ>"
         "</contribuinteCnc></contribuintesCnc></infCNC></CNC>";
}

// Every document of a lot is read and summarised: two NFS-e, an event, a document the lot
// gives without its file and a CNC. The one without its file is summarised with what the
// lot states (and an alert says so); it stops neither the lot nor the answer, which is no
// "X203" since NFS-e came. Only the event's summary has an event type. The distribution
// goes on from the document that was not read; with every document read, past the last.
TEST(PadraoNacionalConsultas, DistributionReadsEveryDocumentOfTheLotAndItsSummary) {
  CenarioCatalogo s;
  s.Nota("301");
  s.Nota("302");
  s.Nota("303");
  auto NFSe = [&](int Indice, const std::string& Numero) {
    teste::TNFSeNacionalTeste d;
    d.nNFSe = Numero;
    d.Id = "NFS3550308" "2" "2" "11222333000181" + Poem_Zeros(Numero, 13) + "2603" "123456789" "7";
    return teste::NFSeNacional(s.Dps(Indice), d);
  };
  const std::string primeira = NFSe(0, "41");
  const std::string segunda = NFSe(1, "42");
  const std::string terceira = NFSe(2, "43");
  const std::string evento = EventoProcessado(K, "101101", "001", "2026-03-10T14:05:03-03:00");
  auto Documento = [](int NSU, const std::string& Tipo, const std::string& Extra) {
    return "{\"NSU\":" + std::to_string(NSU) + ",\"ChaveAcesso\":\"" + K + "\",\"TipoDocumento\":\"" + Tipo + "\"," +
           Extra + "\"DataHoraGeracao\":\"2026-03-11T08:00:0" + std::to_string(NSU % 10) + "-03:00\"}";
  };
  auto Arquivo = [](const std::string& Xml) { return "\"ArquivoXml\":\"" + Compactado(Xml) + "\","; };
  auto Lote = [&](bool ComFaltante) {
    return "{\"StatusProcessamento\":\"DOCUMENTOS_LOCALIZADOS\",\"LoteDFe\":[" +
           Documento(15, "NFSE", Arquivo(primeira)) + "," +
           Documento(16, "EVENTO", "\"TipoEvento\":\"CANCELAMENTO\"," + Arquivo(evento)) + "," +
           Documento(17, "NFSE", ComFaltante ? "\"ArquivoXml\":null," : Arquivo(terceira)) + "," +
           Documento(18, "CNC", Arquivo(CNC())) + "," + Documento(19, "NFSE", Arquivo(segunda)) + "]}";
  };
  s.c.NotasFiscais().Clear();
  s.http->Responder(200, Lote(true));
  s.c.ConsultarDFe(15);
  const TNFSeConsultarDFeResponse& r = s.c.WebService().ConsultarDFe();
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  EXPECT_TRUE(r.Sucesso);
  ASSERT_EQ(r.Alertas().Count(), 2);
  EXPECT_EQ(r.Alertas().Items(0).Descricao,
            "Documento do lote sem ArquivoXml (NSU 17, NFSE): só o resumo do que o lote informa; não foi lido");
  EXPECT_EQ(r.Alertas().Items(1).Descricao.rfind("A distribuição fica no NSU 17: ", 0), 0u);
  struct Resumo {
    int64_t NSU;
    const char* TipoDoc;
    TtpEvento tpEvento;
    const char* NumeroNota;
    const char* idEvento;
  };
  const std::vector<Resumo> esperados = {
      {15, "NFSE", teNenhum, "41", ""},
      {16, "EVENTO", teCancelamento, "", "101101001"},
      {17, "NFSE", teNenhum, "", ""},
      {18, "CNC", teNenhum, "", ""},
      {19, "NFSE", teNenhum, "42", ""},
  };
  ASSERT_EQ(r.Resumos().Count(), static_cast<int>(esperados.size()));
  for (size_t i = 0; i < esperados.size(); ++i) {
    const TNFSeResumoCollectionItem& a = r.Resumos().Items(static_cast<int>(i));
    const Resumo& e = esperados[i];
    SCOPED_TRACE(e.NSU);
    EXPECT_EQ(a.NSU, e.NSU);
    EXPECT_EQ(a.ChaveDFe, K);
    EXPECT_EQ(a.TipoDoc, e.TipoDoc);
    EXPECT_EQ(a.tpEvento, e.tpEvento);
    EXPECT_EQ(a.NumeroNota, e.NumeroNota);
    EXPECT_EQ(a.idEvento, *e.idEvento ? K + e.idEvento : std::string());
    // What the lot states of each document: its generation time, unless an event's
    // processing time stands for it.
    if (e.tpEvento == teNenhum) {
      EXPECT_EQ(a.Data, EncodeDateTime(2026, 3, 11, 8, 0, static_cast<int>(e.NSU % 10)));
    }
  }
  EXPECT_EQ(r.Resumos().Items(1).Data, EncodeDateTime(2026, 3, 10, 14, 5, 3));
  // Both NFS-e with their files are loaded, the one after the missing file included.
  ASSERT_EQ(s.c.NotasFiscais().Count(), 2);
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "41");
  EXPECT_EQ(s.c.NotasFiscais().Items(1)->NFSe().Numero, "42");
  for (int i : {0, 4}) {
    EXPECT_EQ(r.Resumos().Items(i).NomeArq, s.c.NotasFiscais().Items(i == 0 ? 0 : 1)->NomeArq);
    EXPECT_TRUE(fs::exists(r.Resumos().Items(i).NomeArq)) << r.Resumos().Items(i).NomeArq;
  }
  EXPECT_EQ(r.idEvento, K + "101101001");
  // The document without its file was not read: the distribution goes on from it.
  EXPECT_EQ(r.ProximoNSU, 17);

  // With every file given, every document is read and the distribution goes past the last.
  s.c.NotasFiscais().Clear();
  s.http->Responder(200, Lote(false));
  s.c.ConsultarDFe(15);
  const TNFSeConsultarDFeResponse& t = s.c.WebService().ConsultarDFe();
  EXPECT_EQ(Itens(t.Erros()), std::vector<Item>{});
  EXPECT_EQ(Itens(t.Alertas()), std::vector<Item>{});
  EXPECT_EQ(t.Resumos().Count(), 5);
  EXPECT_EQ(s.c.NotasFiscais().Count(), 3);
  EXPECT_EQ(t.ProximoNSU, 20);

  // Nothing found: from where it was asked.
  s.http->Responder(200, R"({"StatusProcessamento":"NENHUM_DOCUMENTO_LOCALIZADO"})");
  s.c.ConsultarDFe(20);
  EXPECT_EQ(s.c.WebService().ConsultarDFe().ProximoNSU, 20);
}

// A document of the lot that cannot be read is a reading error (never a connection
// error) and leaves no invoice behind; the documents around it are read, and the codes a
// readable NFS-e states outside the tables become the answer's alerts.
TEST(PadraoNacionalConsultas, DistributionReadsPastADocumentThatCannotBeRead) {
  CenarioCatalogo s;
  s.Nota("301");
  s.Nota("302");
  const std::string gIBSCBS = "<gIBSCBS><CST>001</CST><cClassTrib>000001</cClassTrib></gIBSCBS>";
  const std::string ibscbs = "<IBSCBS><finNFSe>0</finNFSe><cIndOp>100301</cIndOp><tpOper>3</tpOper>"
                             "<indDest>0</indDest><valores><trib>" + gIBSCBS + "</trib></valores></IBSCBS>";
  auto NFSe = [&](int Indice, const std::string& Numero) {
    teste::TNFSeNacionalTeste d;
    d.nNFSe = Numero;
    return teste::NFSeNacional(FastStringReplace(s.Dps(Indice), "</infDPS>", ibscbs + "</infDPS>", rfReplaceAll), d);
  };
  const std::string primeira = NFSe(0, "41");
  const std::string segunda = NFSe(1, "42");
  s.c.NotasFiscais().Clear();
  s.http->Responder(200, "{\"StatusProcessamento\":\"DOCUMENTOS_LOCALIZADOS\",\"LoteDFe\":[" + Documento(15, primeira) +
                             "," + Documento(16, "<NFSe><infNFSe><nNFSe>43") + "," +
                             Documento(17, "<pedRegEvento><infPedReg/></pedRegEvento>") + "," +
                             Documento(18, segunda) + "]}");
  s.c.ConsultarDFe(15);
  const TNFSeConsultarDFeResponse& r = s.c.WebService().ConsultarDFe();
  EXPECT_FALSE(r.Sucesso);
  ASSERT_EQ(CodigosErro(r), (std::vector<std::string>{"X215", "X215"}));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(r.Erros().Items(i).Descricao.rfind("Erro ao Ler o Retorno: ", 0), 0u);
  EXPECT_NE(r.Erros().Items(1).Descricao.find("pedRegEvento"), std::string::npos) << r.Erros().Items(1).Descricao;
  EXPECT_EQ(r.Resumos().Count(), 4);
  // The distribution goes on from the first document that could not be read.
  EXPECT_EQ(r.ProximoNSU, 16);
  // Only the two NFS-e that were read are in the list, whole.
  ASSERT_EQ(s.c.NotasFiscais().Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const TNFSe& n = s.c.NotasFiscais().Items(i)->NFSe();
    EXPECT_EQ(n.Numero, i == 0 ? "41" : "42");
    EXPECT_EQ(n.IBSCBS.tpOper, togFornecimentoPago);
    EXPECT_EQ(n.IBSCBS.valores.trib.gIBSCBS.CSTOutro, "001");
  }
  const std::string alerta = "Código desconhecido em gIBSCBS/CST: \"001\"";
  EXPECT_EQ(Itens(r.Alertas()),
            (std::vector<Item>{{"",
                                "A distribuição fica no NSU 16: o documento desse NSU (NFSE) não pôde ser lido, e a "
                                "consulta a partir dele (ProximoNSU) o pede de novo",
                                "Para seguir sem ele, consulte a partir do NSU 17 (o documento do NSU 16 fica sem "
                                "ler)"},
                               {"", alerta, ""},
                               {"", alerta, ""}}));
}

// The distribution listing one NFS-e twice gives it one invoice: its IBS/CBS groups are
// facts like the others, so listings that state them differently (the DPS's
// classification, the NFS-e's rate of the state and its total) are told, each by its
// element and its two texts, and the invoice keeps the first listing's.
TEST(PadraoNacionalConsultas, ListingsOfOneNFSeThatDifferInTheirIBSCBSGroupsAreTold) {
  CenarioCatalogo s;
  s.Nota();
  auto Listagem = [&](const std::string& AClassificacao, const std::string& APIBSUF, const std::string& ATotal) {
    const std::string ibscbs = "<IBSCBS><finNFSe>0</finNFSe><cIndOp>100301</cIndOp><tpOper>3</tpOper>"
                               "<indDest>0</indDest><valores><trib><gIBSCBS><CST>210</CST><cClassTrib>" +
                               AClassificacao + "</cClassTrib></gIBSCBS></trib></valores></IBSCBS>";
    teste::TNFSeNacionalTeste d;
    d.Valores += "<IBSCBS><cLocalidadeIncid>3550308</cLocalidadeIncid><valores><vBC>1490.50</vBC><uf><pIBSUF>" +
                 APIBSUF + "</pIBSUF></uf></valores><totCIBS><vTotNF>" + ATotal + "</vTotNF></totCIBS></IBSCBS>";
    return teste::NFSeNacional(FastStringReplace(s.Dps(), "</infDPS>", ibscbs + "</infDPS>", rfReplaceAll), d);
  };
  const std::string primeira = Listagem("210001", "0.10", "1490.50");
  const std::string segunda = Listagem("210002", "0.20", "1500.00");
  s.c.NotasFiscais().Clear();
  s.http->Responder(200, "{\"StatusProcessamento\":\"DOCUMENTOS_LOCALIZADOS\",\"LoteDFe\":[" +
                             Documento(15, primeira) + "," + Documento(16, segunda) + "]}");
  s.c.ConsultarDFe(15);
  const TNFSeConsultarDFeResponse& r = s.c.WebService().ConsultarDFe();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
  const TNFSe& n = s.c.NotasFiscais().Items(0)->NFSe();
  EXPECT_EQ(n.IBSCBS.valores.trib.gIBSCBS.cClassTrib, "210001");
  EXPECT_DOUBLE_EQ(n.infNFSe.IBSCBS.valores.uf.pIBSUF, 0.1);
  EXPECT_DOUBLE_EQ(n.infNFSe.IBSCBS.totCIBS.vTotNF, 1490.5);
  std::vector<std::string> alertas;
  for (int i = 0; i < r.Alertas().Count(); ++i) alertas.push_back(r.Alertas().Items(i).Descricao);
  const std::string prefixo = "A NFS-e 15 vem mais de uma vez na resposta com ";
  const std::string fica = " noutra; fica o valor da primeira.";
  EXPECT_EQ(alertas, (std::vector<std::string>{
                         prefixo + "uf/pIBSUF diferente: \"0.10\" numa listagem e \"0.20\"" + fica,
                         prefixo + "totCIBS/vTotNF diferente: \"1490.50\" numa listagem e \"1500.00\"" + fica,
                         prefixo + "gIBSCBS/cClassTrib diferente: \"210001\" numa listagem e \"210002\"" + fica}));
}

// An IBS/CBS amount the NFS-e states in a text that is no number ("1.8O") reads as 0 and
// is told, as every other amount; where the distribution lists the NFS-e again with the
// amount as a number, the invoice holds that number and the merge names the element with
// its text (the XML stored does not state it) instead of the alert that it read as 0.
TEST(PadraoNacionalConsultas, AnUnreadableIBSCBSAmountIsToldAloneAndInAMerge) {
  CenarioCatalogo s;
  s.Nota();
  const std::string dps = s.Dps();
  auto Listagem = [&](const std::string& AvCBS) {
    teste::TNFSeNacionalTeste d;
    d.Valores += "<IBSCBS><cLocalidadeIncid>3550308</cLocalidadeIncid><totCIBS><vTotNF>1490.50</vTotNF>"
                 "<gCBS><vDifCBS>0.00</vDifCBS><vCBS>" + AvCBS + "</vCBS></gCBS></totCIBS></IBSCBS>";
    return teste::NFSeNacional(dps, d);
  };
  const std::string ilegivel = "Valor ilegível em gCBS/vCBS da NFS-e 15: \"1.8O\" (lido como 0)";
  struct Caso {
    const char* Nome;
    std::vector<std::string> vCBS;
    double Lido;
    std::vector<std::string> Alertas;
  };
  const Caso casos[] = {
      {"alone", {"1.8O"}, 0, {ilegivel}},
      {"unreadable, then a number", {"1.8O", "1.80"}, 1.8,
       {"A NFS-e 15 vem mais de uma vez na resposta e o XML guardado, o da primeira listagem, não traz "
        "gCBS/vCBS (\"1.8O\", ilegível), que outra listagem declara; a nota tem esses dados."}},
      {"a number, then unreadable", {"1.80", "1.8O"}, 1.8, {}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    s.c.NotasFiscais().Clear();
    std::string lote;
    for (size_t i = 0; i < k.vCBS.size(); ++i)
      lote += (i ? "," : "") + Documento(15 + static_cast<int>(i), Listagem(k.vCBS[i]));
    s.http->Responder(200, "{\"StatusProcessamento\":\"DOCUMENTOS_LOCALIZADOS\",\"LoteDFe\":[" + lote + "]}");
    s.c.ConsultarDFe(15);
    const TNFSeConsultarDFeResponse& r = s.c.WebService().ConsultarDFe();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
    EXPECT_DOUBLE_EQ(s.c.NotasFiscais().Items(0)->NFSe().infNFSe.IBSCBS.totCIBS.gCBS.vCBS, k.Lido);
    std::vector<std::string> alertas;
    for (int i = 0; i < r.Alertas().Count(); ++i) alertas.push_back(r.Alertas().Items(i).Descricao);
    EXPECT_EQ(alertas, k.Alertas);
  }
}

// The national groups of the service (municipal and federal taxes, total taxes, foreign
// trade, rental, event, road exploitation, complementary information) are facts like the
// others: listings of one NFS-e that state them differently are told by the element and
// its two texts, the invoice keeping the first listing's; one only the later listing
// states is taken, and named among what the stored XML does not carry.
TEST(PadraoNacionalConsultas, ListingsOfOneNFSeThatDifferInTheServicesNationalGroupsAreTold) {
  CenarioCatalogo s;
  s.Nota();
  const std::string dps = s.Dps();
  ASSERT_NE(dps.find("<pAliq>"), std::string::npos) << dps;
  const size_t infoCompl = dps.find("<infoCompl>");
  ASSERT_NE(infoCompl, std::string::npos) << dps;
  auto Listagem = [&](const std::string& AAliquota, bool AComInfoCompl) {
    std::string d = dps;
    const size_t p = d.find("<pAliq>") + 7;
    d.replace(p, d.find("</pAliq>", p) - p, AAliquota);
    if (!AComInfoCompl) d.erase(infoCompl, d.find("</infoCompl>") + 12 - infoCompl);
    return teste::NFSeNacional(d);
  };
  const std::string aliquota = dps.substr(dps.find("<pAliq>") + 7, dps.find("</pAliq>") - dps.find("<pAliq>") - 7);
  s.c.NotasFiscais().Clear();
  s.http->Responder(200, "{\"StatusProcessamento\":\"DOCUMENTOS_LOCALIZADOS\",\"LoteDFe\":[" +
                             Documento(15, Listagem(aliquota, false)) + "," + Documento(16, Listagem("4.75", true)) +
                             "]}");
  s.c.ConsultarDFe(15);
  const TNFSeConsultarDFeResponse& r = s.c.WebService().ConsultarDFe();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
  const TNFSe& n = s.c.NotasFiscais().Items(0)->NFSe();
  EXPECT_DOUBLE_EQ(n.Servico.Valores.tribMun.pAliq, StringToFloatDef(aliquota, -1));
  EXPECT_EQ(n.Servico.infoCompl.xInfComp, "Pedido 42 & contrato <7>");
  std::vector<std::string> alertas;
  for (int i = 0; i < r.Alertas().Count(); ++i) alertas.push_back(r.Alertas().Items(i).Descricao);
  EXPECT_EQ(alertas, (std::vector<std::string>{
                         "A NFS-e 15 vem mais de uma vez na resposta com tribMun/pAliq diferente: \"" + aliquota +
                             "\" numa listagem e \"4.75\" noutra; fica o valor da primeira.",
                         "A NFS-e 15 vem mais de uma vez na resposta e o XML guardado, o da primeira listagem, não "
                         "traz infoCompl/xInfComp, que outra listagem declara; a nota tem esses dados."}));
}

// A document the service never gives with its file would hold the distribution at its NSU
// for ever: the answer says which NSU that is and how to go past it, and asking from the
// next one goes on. A document of a kind the reader does not know (the service's own list
// names DPS and event requests too) is passed over, and an alert says so.
TEST(PadraoNacionalConsultas, DistributionSaysWhereItStaysAndWhatItPassesOver) {
  CenarioCatalogo s;
  s.Nota("301");
  s.Nota("302");
  const std::string primeira = teste::NFSeNacional(s.Dps(0), {});
  teste::TNFSeNacionalTeste d;
  d.nNFSe = "16";
  d.Id = "NFS3550308" "2" "2" "11222333000181" "0000000000016" "2603" "123456789" "7";
  const std::string segunda = teste::NFSeNacional(s.Dps(1), d);
  const std::string dps = s.Dps(0);
  s.c.NotasFiscais().Clear();
  auto Documento = [](int NSU, const std::string& Tipo, const std::string& Xml) {
    return "{\"NSU\":" + std::to_string(NSU) + ",\"ChaveAcesso\":\"" + K + "\",\"TipoDocumento\":\"" + Tipo +
           "\",\"ArquivoXml\":" + (Xml.empty() ? std::string("null") : "\"" + Compactado(Xml) + "\"") + "}";
  };
  auto Lote = [](const std::string& Documentos) {
    return "{\"StatusProcessamento\":\"DOCUMENTOS_LOCALIZADOS\",\"LoteDFe\":[" + Documentos + "]}";
  };
  // A DPS is a kind of the service's list, read as such; "NENHUM" states no kind and a
  // kind outside the list is unknown: both are passed over, and said so.
  s.http->Responder(200, Lote(Documento(15, "NFSE", primeira) + "," + Documento(16, "DPS", dps) + "," +
                              Documento(17, "NENHUM", "") + "," + Documento(18, "NFSE", "") + "," +
                              Documento(19, "NFSE", segunda) + "," + Documento(20, "NFCOM", dps)));
  s.c.ConsultarDFe(15);
  const TNFSeConsultarDFeResponse& r = s.c.WebService().ConsultarDFe();
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  EXPECT_EQ(r.Resumos().Count(), 6);
  EXPECT_EQ(s.c.NotasFiscais().Count(), 2);
  const std::string passa = "): não foi lido; a distribuição passa adiante dele";
  EXPECT_EQ(Itens(r.Alertas()),
            (std::vector<Item>{
                {"", "Documento do lote sem tipo (NSU 17, NENHUM" + passa, ""},
                {"", "Documento do lote sem ArquivoXml (NSU 18, NFSE): só o resumo do que o lote informa; não foi lido",
                 ""},
                {"", "Documento do lote de tipo desconhecido (NSU 20, NFCOM" + passa, ""},
                {"",
                 "A distribuição fica no NSU 18: o documento desse NSU (NFSE) veio sem o arquivo (ArquivoXml), e a "
                 "consulta a partir dele (ProximoNSU) o pede de novo",
                 "Para seguir sem ele, consulte a partir do NSU 19 (o documento do NSU 18 fica sem ler)"}}));
  EXPECT_EQ(r.ProximoNSU, 18);

  // Asked from the next one, as the alert says, the distribution goes past it; a CNC and
  // an event request are read as what they are, with nothing to say.
  const std::string pedido = std::string("<pedRegEvento xmlns=\"") + NameSpacePadraoNacional +
                             "\" versao=\"1.01\"><infPedReg Id=\"PRE" + K + "101101\"><chNFSe>" + K +
                             "</chNFSe></infPedReg></pedRegEvento>";
  s.http->Responder(200, Lote(Documento(19, "NFSE", segunda) + "," + Documento(20, "CNC", CNC()) + "," +
                              Documento(21, "PEDIDO_REGISTRO_EVENTO", pedido)));
  s.c.ConsultarDFe(19);
  const TNFSeConsultarDFeResponse& t = s.c.WebService().ConsultarDFe();
  EXPECT_EQ(Itens(t.Erros()), std::vector<Item>{});
  EXPECT_EQ(Itens(t.Alertas()), std::vector<Item>{});
  EXPECT_EQ(t.Resumos().Count(), 3);
  EXPECT_EQ(t.ProximoNSU, 22);
}

// Sequence numbers are 64-bit: one past 2^31-1 is asked for and read as it is, and one
// that is no integer costs an alert, never the document.
TEST(PadraoNacionalConsultas, DistributionKeepsEveryDocumentWhateverItsNSU) {
  CenarioCatalogo s;
  const std::string evento = EventoProcessado(K, "101101", "001", "2026-03-10T14:05:03-03:00");
  auto Documento = [&](const std::string& NSU) {
    return "{\"NSU\":" + NSU + ",\"ChaveAcesso\":\"" + K +
           "\",\"TipoDocumento\":\"EVENTO\",\"TipoEvento\":\"CANCELAMENTO\",\"ArquivoXml\":\"" +
           Compactado(evento) + "\"}";
  };
  s.http->Responder(200, "{\"StatusProcessamento\":\"DOCUMENTOS_LOCALIZADOS\",\"LoteDFe\":[" +
                             Documento("2147483648") + "," + Documento("9223372036854775807") + "," +
                             Documento("\"x\"") + "," + Documento("null") + "]}");
  s.c.ConsultarDFe(int64_t{2147483648});
  EXPECT_EQ(s.Ultima().URL, std::string(kAdn) + "/contribuintes/DFe/2147483648");
  const TNFSeConsultarDFeResponse& r = s.c.WebService().ConsultarDFe();
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  EXPECT_TRUE(r.Sucesso);
  ASSERT_EQ(r.Resumos().Count(), 4);
  const std::vector<int64_t> nsus = {2147483648LL, INT64_MAX, 0, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r.Resumos().Items(i).NSU, nsus[i]);
    EXPECT_EQ(r.Resumos().Items(i).idEvento, K + "101101001");
  }
  ASSERT_EQ(r.Alertas().Count(), 1);
  EXPECT_EQ(r.Alertas().Items(0).Descricao.rfind("NSU não lido: ", 0), 0u) << r.Alertas().Items(0).Descricao;
  // No NSU comes after the largest: the distribution stays there, it does not go back.
  EXPECT_EQ(r.ProximoNSU, INT64_MAX);
}

// The distribution is asked from an NSU, and the lot starts there: a lot of lower NSUs
// (15 asked, 3 and 4 given) is no continuation of the request. It is an error naming
// both, nothing of it is read, and the distribution does not go back: it goes on from
// the NSU asked.
TEST(PadraoNacionalConsultas, DistributionLotBelowTheNSUAskedIsRefused) {
  CenarioCatalogo s;
  s.c.Configuracoes().Arquivos().Salvar = true;
  auto Documento = [](int NSU) {
    return "{\"NSU\":" + std::to_string(NSU) + ",\"ChaveAcesso\":\"" + K +
           "\",\"TipoDocumento\":\"EVENTO\",\"TipoEvento\":\"CANCELAMENTO\",\"ArquivoXml\":\"" +
           Compactado(EventoProcessado(K)) + "\"}";
  };
  s.http->Responder(200, "{\"StatusProcessamento\":\"DOCUMENTOS_LOCALIZADOS\",\"LoteDFe\":[" + Documento(3) + "," +
                             Documento(4) + "]}");
  s.c.ConsultarDFe(15);
  const TNFSeConsultarDFeResponse& r = s.c.WebService().ConsultarDFe();
  EXPECT_EQ(Itens(r.Erros()),
            (std::vector<Item>{{"X216",
                                "Retorno de outro documento: o pedido é do lote a partir do NSU 15, e o lote retornado "
                                "traz documentos de NSU abaixo dele (3, 4): nada do lote foi lido"}}));
  EXPECT_FALSE(r.Sucesso);
  EXPECT_EQ(r.ProximoNSU, 15);
  EXPECT_EQ(r.Resumos().Count(), 0);
  EXPECT_EQ(r.idEvento, "");
  EXPECT_EQ(s.Arquivos("-procEveNFSe.xml"), std::vector<fs::path>{});
}

TEST(PadraoNacionalConsultas, DistributionWithAnotherStatusGivesNoSummary) {
  CenarioCatalogo s;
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
  // The parameters' own address (the national data environment's).
  OpcoesCenario o = Nacional();
  o.Catalogo.push_back("HomConsultarParam=https://adn.homologacao.nacional.teste");
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    CenarioNacional s(o);
    s.http->Responder(200, k.Resposta);
    s.c.ConsultarParametros(k.Tipo, "010203456", EncodeDate(2026, 3, 10));
    EXPECT_EQ(s.Ultima().URL.rfind("https://adn.homologacao.nacional.teste/parametrizacao/", 0), 0u)
        << s.Ultima().URL;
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
  using Caso = teste::CasoResposta;
  const std::vector<Caso> casos = {
      {"a PDF", 200, pdf, {}},
      {"not found", 404,
       R"({"type":"https://tools.ietf.org/html/rfc9110#section-15.5.5","title":"Not Found","status":404,"traceId":"00-1"})",
       {{"X214", X214}}},
      // An error status with a page names the status.
      {"an error page", 500, "<html><body><h1>500 Internal Server Error</h1></body></html>",
       {{"X999", "Erro de Conexão: erro no servidor (HTTP 500)"}}},
      // A gateway's answer in the service's place says so, with its status.
      {"a gateway's page", 502, "<html><body><h1>502 Bad Gateway</h1></body></html>",
       {{"X999", "Erro de Conexão: serviço indisponível (HTTP 502)"}}},
      {"a gateway, no body", 503, "", {{"X999", "Erro de Conexão: serviço indisponível (HTTP 503)"}}},
      {"no body", 200, "", {{"X215", "Erro ao Ler o Retorno: resposta sem conteúdo (HTTP 200)"}}},
      // A page where the PDF should be, whatever its status: the status, never a file.
      {"a page that mentions a PDF", 200, "<html><body>Gerar %PDF-1.4 falhou</body></html>",
       {{"X999", "Erro de Conexão: resposta do servidor que não é do serviço (HTTP 200)"}}},
      {"a redirection to a page", 302, "<html><body>Moved</body></html>",
       {{"X999", "Erro de Conexão: redirecionamento do servidor (HTTP 302)"}}},
      {"a JSON object without messages", 200, R"({"status":"ok"})", {{"X214", X214}}},
      {"the service's errors", 400, R"({"erros":[{"codigo":"E0101","descricao":"Chave inexistente"}]})",
       {{"E0101", "Chave inexistente"}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    for (const bool danfse : {true, false}) {
      SCOPED_TRACE(danfse ? "DANFSe" : "query by key in PDF form");
      // The embedded catalogue gives the DANFSe its own address.
      CenarioCatalogo s;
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
    // An NFS-e member that holds no NFS-e: a reading error, and no invoice is left.
    CenarioNacional s;
    s.http->Responder(200, "{\"nfseXmlGZipB64\":\"" + Compactado("<pedRegEvento><infPedReg/></pedRegEvento>") + "\"}");
    s.c.ConsultarNFSePorChave(K);
    const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
    EXPECT_FALSE(r.Sucesso);
    ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X215"});
    EXPECT_EQ(r.Erros().Items(0).Descricao, "Erro ao Ler o Retorno: Documento não reconhecido: pedRegEvento");
    EXPECT_EQ(s.c.NotasFiscais().Count(), 0);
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

// Queries answered about another document than the one asked: an error naming both, and
// nothing of the answer taken (no invoice, no file, no summary, no key).
TEST(PadraoNacionalConsultas, QueriesAnsweredAboutAnotherDocumentTakeNothing) {
  const std::string outra = "Retorno de outro documento: o pedido é ";
  const std::string dps = "DPS355030821122233300018100001000000000000123";
  const std::string dpsOutra = "DPS355030821122233300018100001000000000000124";
  teste::TNFSeNacionalTeste deOutra;
  deOutra.Id = "NFS" + K2;
  auto Lote = [](const std::string& AChave, const std::string& ATipo, const std::string& AArquivo) {
    return "{\"StatusProcessamento\":\"DOCUMENTOS_LOCALIZADOS\",\"DataHoraProcessamento\":\"2026-03-12T09:00:00-03:00\","
           "\"LoteDFe\":[{\"NSU\":40,\"ChaveAcesso\":\"" +
           AChave + "\",\"TipoDocumento\":\"" + ATipo + "\",\"ArquivoXml\":\"" + Compactado(AArquivo) + "\"}]}";
  };
  struct Caso {
    const char* Nome;
    std::function<std::string(CenarioCatalogo&)> Resposta;
    std::function<const TNFSeWebserviceResponse&(TVexaNFSeX&)> Consultar;
    std::string Erro;
  };
  const std::vector<Caso> casos = {
      {"query by key, another key in the answer",
       [&](CenarioCatalogo& s) {
         return "{\"chaveAcesso\":\"" + K2 + "\",\"nfseXmlGZipB64\":\"" +
                Compactado(teste::NFSeNacionalAssinada(s.Dps())) + "\"}";
       },
       [](TVexaNFSeX& c) -> const TNFSeWebserviceResponse& {
         c.ConsultarNFSePorChave(K);
         return c.WebService().ConsultaNFSe();
       },
       outra + "da NFS-e de chave \"" + K + "\", e a chaveAcesso do retorno é da NFS-e de chave \"" + K2 + "\""},
      {"query by key, the NFS-e of another key",
       [&](CenarioCatalogo& s) {
         return "{\"nfseXmlGZipB64\":\"" + Compactado(teste::NFSeNacionalAssinada(s.Dps(), deOutra)) + "\"}";
       },
       [](TVexaNFSeX& c) -> const TNFSeWebserviceResponse& {
         c.ConsultarNFSePorChave(K);
         return c.WebService().ConsultaNFSe();
       },
       outra + "da NFS-e de chave \"" + K + "\", e a NFS-e retornada (infNFSe Id) é da NFS-e de chave \"" + K2 + "\""},
      {"query by DPS, another DPS in the answer",
       [&](CenarioCatalogo&) { return "{\"idDps\":\"" + dpsOutra + "\",\"chaveAcesso\":\"" + K2 + "\"}"; },
       [&](TVexaNFSeX& c) -> const TNFSeWebserviceResponse& {
         c.ConsultarDPSPorChave(dps);
         return c.WebService().ConsultaNFSeporRps();
       },
       outra + "da DPS \"" + dps + "\", e o idDps do retorno é da DPS \"" + dpsOutra + "\""},
      {"query by DPS, another DPS in the answer spelt idDPS",
       [&](CenarioCatalogo&) { return "{\"idDPS\":\"" + dpsOutra + "\",\"chaveAcesso\":\"" + K2 + "\"}"; },
       [&](TVexaNFSeX& c) -> const TNFSeWebserviceResponse& {
         c.ConsultarDPSPorChave(dps);
         return c.WebService().ConsultaNFSeporRps();
       },
       outra + "da DPS \"" + dps + "\", e o idDPS do retorno é da DPS \"" + dpsOutra + "\""},
      {"one event, of another key",
       [&](CenarioCatalogo&) { return RespostaEvento(EventoProcessado(K2, "101101")); },
       [](TVexaNFSeX& c) -> const TNFSeWebserviceResponse& {
         c.ConsultarEvento(K, teCancelamento, 1);
         return c.WebService().ConsultarEvento();
       },
       outra + "da NFS-e de chave \"" + K + "\", e o evento retornado (infPedReg/chNFSe) é da NFS-e de chave \"" + K2 +
           "\""},
      {"one event, another of its key and type",
       [&](CenarioCatalogo&) { return RespostaEvento(EventoProcessado(K, "203202", "002")); },
       [](TVexaNFSeX& c) -> const TNFSeWebserviceResponse& {
         c.ConsultarEvento(K, teConfirmacaoTomador, 1);
         return c.WebService().ConsultarEvento();
       },
       outra + "do evento de sequência \"1\", e o evento retornado (infEvento/nSeqEvento) é do evento de sequência "
               "\"2\""},
      {"the events of a key, an event of another",
       [&](CenarioCatalogo&) { return Lote(K, "EVENTO", EventoProcessado(K2, "101101")); },
       [](TVexaNFSeX& c) -> const TNFSeWebserviceResponse& {
         c.ConsultarEvento(K);
         return c.WebService().ConsultarEvento();
       },
       outra + "da NFS-e de chave \"" + K + "\", e o evento retornado (infPedReg/chNFSe) é da NFS-e de chave \"" + K2 +
           "\""},
      {"the distribution of a key, a document of another",
       [&](CenarioCatalogo& s) { return Lote(K2, "NFSE", teste::NFSeNacionalAssinada(s.Dps(), deOutra)); },
       [](TVexaNFSeX& c) -> const TNFSeWebserviceResponse& {
         c.ConsultarDFe(K);
         return c.WebService().ConsultarDFe();
       },
       outra + "da NFS-e de chave \"" + K + "\", e o documento do lote (NSU 40, NFSE, ChaveAcesso) é da NFS-e de chave \"" +
           K2 + "\""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    CenarioCatalogo s;
    s.Nota();
    s.http->Responder(200, k.Resposta(s));
    s.c.NotasFiscais().Clear();
    const TNFSeWebserviceResponse& r = k.Consultar(s.c);
    EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"X216", k.Erro}}));
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(r.idNota, "");
    EXPECT_EQ(r.idEvento, "");
    EXPECT_EQ(r.Resumos().Count(), 0);
    EXPECT_EQ(s.c.NotasFiscais().Count(), 0);
    EXPECT_EQ(s.Arquivos("-nfse.xml"), std::vector<fs::path>{});
    EXPECT_EQ(s.Arquivos("-procEveNFSe.xml"), std::vector<fs::path>{});
  }
}

// ---------------------------------------------------------------------------------------
// Real answers

TEST(PadraoNacionalConsultas, SampleEventAnswers) {
  const fs::path sucesso = Amostra("api_responses_json/cancelar_sucesso_synthetic.json");
  const fs::path erro = Amostra("api_responses_json/cancelar_rejeicao_erro_lista.json");
  const fs::path consulta = Amostra("api_responses_json/consultar_eventos_synthetic.json");
  if (sucesso.empty() || erro.empty() || consulta.empty()) return;
  const std::string chave = "33033021211222333000181000000000001026010000010000";
  {
    // The query of one event answers in the registration's shape.
    CenarioCatalogo s;
    s.http->Responder(200, ReadFile(consulta));
    s.c.ConsultarEvento(chave, teCancelamento, 1);
    const TNFSeConsultarEventoResponse& r = s.c.WebService().ConsultarEvento();
    EventoNaResposta(r, teCancelamento, 1, chave + "101101001", chave, EncodeDateTime(2026, 3, 2, 12, 0, 0));
    const auto json = TVexaJSONObject::Parse(ReadFile(consulta));
    EXPECT_EQ(ReadFile(r.PathNome), DeCompress(DecodeBase64(json->GetAsString("eventoXmlGZipB64"))));
    EXPECT_EQ(r.Resumos().Count(), 1);
  }
  {
    CenarioNacional s;
    s.c.Configuracoes().Arquivos().Salvar = true;
    s.http->Responder(200, ReadFile(sucesso));
    // The cancellation of the key the sample's event is about.
    const TNFSeEnviarEventoResponse& r =
        EnviarEvento(s, teCancelamento, [&](TpedRegEvento& p) { p.chNFSe = chave; });
    EventoNaResposta(r, teCancelamento, 1, chave + "101101001", chave, EncodeDateTime(2026, 3, 2, 12, 0, 0));
    EXPECT_TRUE(r.SucessoCanc);
    EXPECT_EQ(r.DescSituacao, "Nota Cancelada");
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
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
