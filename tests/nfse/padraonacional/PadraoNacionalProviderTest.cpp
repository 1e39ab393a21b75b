// The national provider over the recording transport: what an emission puts on the wire
// (the signed DPS as saved, compressed and encoded in one JSON member), what is refused
// before anything is sent, how the service's answers reach the response, the invoices and
// the files, the client's handling of GET and of PDF answers, and how the factory and the
// catalogue reach the provider.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "PadraoNacionalCenario.hpp"
#include "TestXmlsec.hpp"
#include "VexaCertStore.hpp"
#include "VexaCompress.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

namespace fs = std::filesystem;
using teste::Amostra;
using teste::Cenario;
using teste::CenarioNacional;
using teste::Nacional;
using teste::kSefinHomTeste;
using teste::kSefinProducao;
using teste::kSefinRestrita;
using teste::kSefinTeste;
using teste::CodigosErro;
using teste::Item;
using teste::Itens;
using teste::OpcoesCenario;
using testsupport::ReadFile;

// An emission answer of the service carrying ANFSe (compressed and encoded) and AExtra
// members in front of it.
std::string RespostaEmissao(const std::string& ANFSe, const std::string& AExtra = "") {
  return "{\"tipoAmbiente\":2,\"versaoAplicativo\":\"SefinNacional_1.6.0\","
         "\"dataHoraProcessamento\":\"2026-03-10T09:31:02.123-03:00\"," +
         AExtra + "\"nfseXmlGZipB64\":\"" + TVexaNFSeProviderPadraoNacional::CompactarBase64(ANFSe) + "\"}";
}

// The component under the national-layout setting, through the embedded catalogue, for
// São Paulo, signing with a certificate of the test CA.
std::unique_ptr<CenarioNacional> CenarioLeiauteNacional() {
  OpcoesCenario o = Nacional();
  o.CertificadoReal = true;
  o.CertificadoDeCA = true;
  auto s = std::make_unique<CenarioNacional>(o);
  TConfiguracoesNFSe& cfg = s->c.Configuracoes();
  cfg.WebServices().Params.clear();
  cfg.Geral().LayoutNFSe = lnfsPadraoNacionalv1;
  cfg.Geral().SetCodigoMunicipio(3550308);
  return s;
}

// A DPS as it went out: one signature, which xmlsec1 verifies against the scene's CA, and
// valid against the official schema Xsd (when ../shared has it: SchemaDPS said otherwise).
void VerificarDpsEnviada(const std::string& Dps, const CenarioNacional& s, const fs::path& Xsd) {
  testsupport::TempDir tmp;
  testsupport::WriteFile(tmp / "payload.xml", Dps);
  EXPECT_EQ(testsupport::ContarAssinaturas(tmp / "payload.xml"), 1);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(tmp / "payload.xml", s.CA.CertFile), std::vector<std::string>{});
  if (!Xsd.empty()) {
    EXPECT_EQ(teste::ErrosSchema(Dps, Xsd), "");
  }
}

// ---------------------------------------------------------------------------------------
// Emission

// Homologation through the embedded catalogue under the national-layout setting: the
// request is one JSON member holding the signed DPS as saved, which verifies against the
// issuer's CA and validates against the official schema; the NFS-e of the answer fills
// the response and the invoice and is saved with its signatures intact.
TEST(PadraoNacionalProvider, EmissionPostsTheSignedDpsAsSavedAndSavesTheReturnedNFSe) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  const auto cenario = CenarioLeiauteNacional();
  CenarioNacional& s = *cenario;
  TConfiguracoesNFSe& cfg = s.c.Configuracoes();
  cfg.Arquivos().Salvar = true;
  // The embedded catalogue names no version: the DPS goes in the standard's current one.
  const fs::path xsd = teste::SchemaDPS("1.01");
  if (xsd.empty()) {
    s.Provedor().ConfigSchemas().Validar = false;
  } else {
    // The library's own validation runs over the official schema too.
    cfg.Geral().MontarPathSchema = false;
    cfg.Arquivos().SetPathSchemas(xsd.parent_path().string());
  }

  s.Nota();
  teste::TNFSeNacionalTeste dados;
  s.http->Responder(200, RespostaEmissao(teste::NFSeNacionalAssinada(s.Dps(), dados),
                                         "\"idDps\":\"DPS355030821122233300018100001000000000000123\","
                                         "\"chaveAcesso\":\"35503082211222333000181000000000001526031234567897\","));
  const TNFSeEmiteResponse& r = s.Emitir();
  ASSERT_EQ(Itens(r.Erros()), std::vector<Item>{});
  EXPECT_TRUE(r.Sucesso);

  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  const auto& q = s.Ultima();
  EXPECT_EQ(q.Method, "POST");
  EXPECT_EQ(q.URL, std::string(kSefinRestrita) + "/nfse");
  EXPECT_EQ(q.MimeType, "application/json");
  EXPECT_FALSE(q.HasHeader("SOAPAction"));
  EXPECT_EQ(q.Body.rfind("{\"dpsXmlGZipB64\":\"H4sI", 0), 0u) << q.Body;
  EXPECT_EQ(q.Body.substr(q.Body.size() - 2), "\"}");
  const auto json = TVexaJSONObject::Parse(q.Body);
  EXPECT_EQ(json->Count(), 1);
  const std::string gzip = DecodeBase64(json->GetAsString("dpsXmlGZipB64"));
  ASSERT_GE(gzip.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(gzip[0]), 0x1F);
  EXPECT_EQ(static_cast<unsigned char>(gzip[1]), 0x8B);
  const std::string dps = DeCompress(gzip);

  // The payload is the RPS file byte for byte, the invoice's RPS text, without line breaks.
  TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
  ASSERT_TRUE(fs::exists(nota.NomeArqRps)) << nota.NomeArqRps;
  EXPECT_EQ(dps, ReadFile(nota.NomeArqRps));
  EXPECT_EQ(dps, nota.XmlRps);
  EXPECT_EQ(dps.find_first_of("\r\n"), std::string::npos);
  EXPECT_NE(dps.find("<infDPS Id=\"DPS355030821122233300018100001000000000000123\">"), std::string::npos) << dps;
  EXPECT_NE(dps.find("versao=\"1.01\""), std::string::npos) << dps;

  VerificarDpsEnviada(dps, s, xsd);

  // The answer.
  EXPECT_EQ(r.NumeroNota, "15");
  EXPECT_EQ(r.idNota, "DPS355030821122233300018100001000000000000123");
  EXPECT_EQ(r.Link, "35503082211222333000181000000000001526031234567897");
  EXPECT_EQ(r.Data, EncodeDateTime(2026, 3, 10, 9, 31, 2));
  EXPECT_EQ(s.c.NotasFiscais().Count(), 1);
  EXPECT_EQ(nota.NFSe().Numero, "15");
  EXPECT_EQ(nota.NFSe().infNFSe.xTribNac, dados.xTribNac);
  ASSERT_TRUE(fs::exists(nota.NomeArq)) << nota.NomeArq;
  EXPECT_TRUE(nota.Confirmada);
  EXPECT_EQ(testsupport::ContarAssinaturas(nota.NomeArq), 2);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(nota.NomeArq), std::vector<std::string>{});
}

// The start of an error about the DPS of the test invoice, RPS 123 of series 1.
constexpr const char* kErroDPS = "Erro de Validação: DPS \"DPS355030821122233300018100001000000000000123\": ";
const std::string kIBSCBSEm100 = std::string(kErroDPS) +
                                 "IBSCBS: o grupo do IBS e da CBS não existe na versão 1.00 do leiaute nacional (só "
                                 "a partir da versão 1.01)";

// The refusal of the test invoice's DPS for Motivo.
std::vector<Item> RecusaDPS(const std::string& Motivo) { return {{"X800", std::string(kErroDPS) + Motivo, ""}}; }

// An emission refused with AErros before anything was signed, saved or sent.
void NadaSaiu(CenarioNacional& s, const TNFSeEmiteResponse& r, const std::vector<Item>& AErros) {
  EXPECT_FALSE(r.Sucesso);
  EXPECT_EQ(Itens(r.Erros()), AErros);
  EXPECT_TRUE(s.http->Requisicoes().empty());
  EXPECT_TRUE(s.Assinados.empty());
  EXPECT_EQ(s.Arquivos(), std::vector<fs::path>{});
}

// The IBS/CBS classification of an operation, without recipient or property.
TNFSe& ComIBSCBS(TNFSe& n) {
  n.IBSCBS.cIndOp = "100301";
  n.IBSCBS.valores.trib.gIBSCBS.CST = cst000;
  n.IBSCBS.valores.trib.gIBSCBS.cClassTrib = "000001";
  return n;
}

// The test municipality on the national route with version 1.00 named by the national
// section, or by the municipality's own section.
OpcoesCenario Versao100NaSecaoNacional() {
  OpcoesCenario o = Nacional();
  o.Catalogo.push_back("Versao=1.00");
  return o;
}
OpcoesCenario Versao100NoMunicipio() {
  OpcoesCenario o = Nacional();
  o.Versao = "1.00";
  return o;
}

TEST(PadraoNacionalProvider, RequestsThatCannotGoOutAreRefusedBeforeAnythingIsWrittenOrSent) {
  struct Caso {
    const char* Nome;
    OpcoesCenario Opcoes;
    std::function<void(CenarioNacional&)> Preparar;
    TmodoEnvio Modo;
    std::vector<Item> Erros;
    // Refused before its DPS is built.
    bool AntesDeConstruir = false;
  };
  const std::vector<Caso> casos = {
      {"two invoices", Nacional(),
       [](CenarioNacional& s) {
         s.Nota("1");
         s.Nota("2");
       },
       meAutomatico,
       {{"X003", "Conjunto de DPS transmitidos (máximo de 1 DPS) excedido. Quantidade atual: 2", ""}}},
      {"no invoice", Nacional(), [](CenarioNacional&) {}, meAutomatico,
       {{"X002", "Nenhum RPS adicionado ao componente.", ""}}},
      {"series with a letter", Nacional(), [](CenarioNacional& s) { s.Nota().IdentificacaoRps.Serie = "A"; },
       meAutomatico,
       {{"X800",
         "Erro de Validação: chave da DPS \"DPS35503082112223330001810000A000000000000123\" inválida: deve ter 42 "
         "dígitos (série e número da DPS apenas com dígitos).",
         ""}}},
      {"number with a letter", Nacional(), [](CenarioNacional& s) { s.Nota("12B"); }, meAutomatico,
       {{"X800",
         "Erro de Validação: chave da DPS \"DPS35503082112223330001810000100000000000012B\" inválida: deve ter 42 "
         "dígitos (série e número da DPS apenas com dígitos).",
         ""}}},
      {"IBS/CBS where the national section says 1.00", Versao100NaSecaoNacional(),
       [](CenarioNacional& s) { ComIBSCBS(s.Nota()); }, meAutomatico, {{"X800", kIBSCBSEm100, ""}}},
      {"IBS/CBS where the municipality says 1.00", Versao100NoMunicipio(),
       [](CenarioNacional& s) { ComIBSCBS(s.Nota()); }, meAutomatico, {{"X800", kIBSCBSEm100, ""}}},
      {"IBS/CBS where the component's version setting says 1.00", Nacional(),
       [](CenarioNacional& s) {
         ComIBSCBS(s.Nota());
         s.c.Configuracoes().Geral().Versao = ve100;
       },
       meAutomatico, {{"X800", kIBSCBSEm100, ""}}},
      {"a version that is not the national standard's", Nacional(),
       [](CenarioNacional& s) {
         s.Nota();
         s.c.Configuracoes().Geral().Versao = ve202;
       },
       meAutomatico,
       RecusaDPS("versao: a versão 2.02 não existe no leiaute nacional (versões 1.00 e 1.01)")},
      {"a special regime without a national code", Nacional(),
       [](CenarioNacional& s) { s.Nota().RegimeEspecialTributacao = retMicroempresarioEmpresaPP; }, meAutomatico,
       RecusaDPS("regEspTrib: o Regime Especial de Tributação do ISSQN informado não tem código na versão 1.01 do "
                 "leiaute nacional (o Simples Nacional e o MEI vão em opSimpNac)")},
      // A party the invoice identifies is never left out: without its name it is refused.
      {"a taker identified by CNPJ without name", Nacional(),
       [](CenarioNacional& s) { s.Nota().Tomador.RazaoSocial.clear(); }, meAutomatico,
       RecusaDPS("toma/xNome: o tomador informado (CNPJ/CPF, end, email) não tem nome (RazaoSocial); o nome é "
                 "obrigatório no grupo toma")},
      {"an intermediary identified by NIF without name", Nacional(),
       [](CenarioNacional& s) {
         TDadosIntermediario& i = s.Nota().Intermediario;
         i.RazaoSocial.clear();
         i.Identificacao.CpfCnpj.clear();
         i.Identificacao.Nif = "NIF-998877";
       },
       meAutomatico,
       RecusaDPS("interm/xNome: o intermediário informado (NIF, IM, end) não tem nome (RazaoSocial); o nome é "
                 "obrigatório no grupo interm")},
      // Sixteen digits: the key would carry only fifteen of them, naming another DPS.
      {"a number of sixteen digits", Nacional(), [](CenarioNacional& s) { s.Nota("1234567890123456"); },
       meAutomatico,
       {{"X800",
         "Erro de Validação: DPS \"DPS355030821122233300018100001123456789012345\": nDPS: o número da DPS "
         "\"1234567890123456\" tem 16 dígitos; o leiaute aceita de 1 a 15 (sem zeros à esquerda)",
         ""}}},
      // A CNPJ with letters is never reduced to its digits, in the key or anywhere else.
      {"a provider's CNPJ with letters", Nacional(),
       [](CenarioNacional& s) { s.Nota().Prestador.IdentificacaoPrestador.CpfCnpj = "12.ABC.345/01DE-35"; },
       meAutomatico,
       {{"X800",
         "Erro de Validação: DPS \"DPS3550308212ABC34501DE3500001000000000000123\": prest/CNPJ: o CNPJ do prestador "
         "\"12ABC34501DE35\" tem letras; a versão 1.01 do leiaute nacional aceita só dígitos (nem a chave da DPS "
         "se faz com parte dele).",
         ""}}},
      {"a taker's CNPJ with letters", Nacional(),
       [](CenarioNacional& s) { s.Nota().Tomador.IdentificacaoTomador.CpfCnpj = "12.ABC.345/01DE-35"; },
       meAutomatico,
       RecusaDPS("infDPS/toma/CNPJ: CNPJ com letras, que a versão 1.01 do leiaute nacional não aceita (só "
                 "dígitos) [12ABC34501DE35]")},
      // A value longer than its schema's maximum is the writer's error, naming the field
      // and the limit.
      {"a description longer than the layout takes", Nacional(),
       [](CenarioNacional& s) { s.Nota().Servico.Discriminacao = std::string(2001, 'x'); }, meAutomatico,
       RecusaDPS("DPS/infDPS/serv/cServ/xDescServ: Tamanho maior que o máximo permitido (2000 caracteres; "
                 "informados 2001)")},
      // Texts XML cannot carry, from a caller that keeps accents (the accent filter makes
      // a control character a blank): the field named, never the XML library's words.
      {"a control character in a text, accents kept", Nacional(),
       [](CenarioNacional& s) {
         s.c.Configuracoes().Geral().RetirarAcentos = false;
         s.Nota().Servico.Discriminacao = "Manutenção\vmensal";
       },
       meAutomatico,
       RecusaDPS("DPS/infDPS/serv/cServ/xDescServ: o texto tem o caractere U+000B (de controle) na posição 11, que "
                 "o XML não aceita")},
      {"a text that is not UTF-8, accents kept", Nacional(),
       [](CenarioNacional& s) {
         s.c.Configuracoes().Geral().RetirarAcentos = false;
         s.Nota().Servico.Discriminacao = "Manuten\xE7\xE3o mensal";
       },
       meAutomatico,
       RecusaDPS("DPS/infDPS/serv/cServ/xDescServ: o texto tem o byte 0xE7 na posição 8, que não é UTF-8")},
      // A negative discount is written as stated, and the schema refuses it.
      {"a negative unconditional discount", Nacional(),
       [](CenarioNacional& s) { s.Nota().Servico.Valores.DescontoIncondicionado = -10; }, meAutomatico,
       RecusaDPS("DPS/infDPS/valores/vDescCondIncond/vDescIncond: o valor não segue o padrão do schema (padrão "
                 "0|0\\.[0-9]{2}|[1-9]{1}[0-9]{0,14}(\\.[0-9]{2})?) [-10.00]")},
      // Values the service refuses that no schema rule states.
      {"an unconditional discount above the service value", Nacional(),
       [](CenarioNacional& s) { s.Nota().Servico.Valores.DescontoIncondicionado = 1600; }, meAutomatico,
       RecusaDPS("vDescCondIncond/vDescIncond: o desconto incondicionado (1600.00) é maior que o valor do serviço "
                 "(vServ 1500.50)")},
      {"a recipient other than the taker, not described", Nacional(),
       [](CenarioNacional& s) { ComIBSCBS(s.Nota()).IBSCBS.indDest = idTomadorAdquirenteIguais; }, meAutomatico,
       RecusaDPS("IBSCBS/dest: indDest 1 (o destinatário não é o tomador) pede o grupo do destinatário (dest), "
                 "que não foi informado (dest.xNome)")},
      // A party given by its data but no name, and an address that names no place where
      // the version needs one.
      {"a taker given only by its e-mail", Nacional(),
       [](CenarioNacional& s) {
         TDadosTomador& t = s.Nota().Tomador;
         t = TDadosTomador{};
         t.Contato.Email = "cliente@example.com";
       },
       meAutomatico,
       RecusaDPS("toma/xNome: o tomador informado (email) não tem nome (RazaoSocial); o nome é obrigatório no "
                 "grupo toma")},
      {"a taker's address without municipality in 1.01", Nacional(),
       [](CenarioNacional& s) { s.Nota().Tomador.Endereco.CodigoMunicipio.clear(); }, meAutomatico,
       RecusaDPS("toma/end/endNac/cMun: o endereço do tomador não tem município (CodigoMunicipio) nem país "
                 "(CodigoPais), e na versão 1.01 do leiaute nacional o endereço leva um deles")},
      // A required code nobody stated is never sent as a statement.
      {"a substitution stated by the substituted key alone", Nacional(),
       [](CenarioNacional& s) { s.Nota().subst.chSubstda = "35503082211222333000181000000000001526031234567897"; },
       meAutomatico,
       RecusaDPS("subst/cMotivo: o motivo da substituição (cMotivo) não foi informado; o leiaute nacional o exige no "
                 "grupo subst"),
       true},
      {"an IBS/CBS group stated by its situation and classification alone", Nacional(),
       [](CenarioNacional& s) { ComIBSCBS(s.Nota()).IBSCBS.cIndOp.clear(); }, meAutomatico,
       RecusaDPS("IBSCBS/cIndOp: o indicador da operação (cIndOp) não foi informado; o leiaute nacional o exige no "
                 "grupo IBSCBS"),
       true},
      {"required elements without value", Nacional(),
       [](CenarioNacional& s) {
         TNFSe& n = s.Nota();
         n.Tomador.Endereco.CEP.clear();
         n.Servico.Discriminacao.clear();
       },
       meAutomatico,
       RecusaDPS("elementos sem valor, que o leiaute nacional não aceita vazios: infDPS/toma/end/endNac/CEP, "
                 "infDPS/serv/cServ/xDescServ")},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    CenarioNacional s(k.Opcoes);
    s.c.Configuracoes().Arquivos().Salvar = true;
    k.Preparar(s);
    NadaSaiu(s, s.Emitir(k.Modo), k.Erros);
    if (k.AntesDeConstruir) {
      ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
      EXPECT_EQ(s.c.NotasFiscais().Items(0)->XmlRps, "");
    }
  }
}

// A DPS with the IBS/CBS group, with and without recipient and property, issued under
// the national-layout setting with nothing naming a version: it goes as version 1.01,
// valid against the official 1.01 schema, its signature verifying once the gzip and
// Base64 of the payload are undone.
TEST(PadraoNacionalProvider, IbsCbsGoesOutAsVersion101ThroughTheNationalLayout) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  struct Caso {
    const char* Nome;
    void (*Preencher)(TNFSe&);
    std::vector<std::string> Grupo;
  };
  const std::vector<Caso> casos = {
      // indFinal goes out only when stated.
      {"classification only", [](TNFSe&) {}, {"finNFSe", "cIndOp", "indDest", "valores"}},
      {"with a recipient, final consumer stated",
       [](TNFSe& n) {
         n.IBSCBS.indFinal = ifSim;
         n.IBSCBS.indDest = idTomadorAdquirenteIguais;
         n.IBSCBS.dest.CNPJCPF = "11444777000161";
         n.IBSCBS.dest.xNome = "Destinataria Exemplo SA";
       },
       {"finNFSe", "indFinal", "cIndOp", "indDest", "dest", "valores"}},
      {"with a property",
       [](TNFSe& n) {
         auto& i = n.IBSCBS.imovel;
         i.ender.CEP = "01310100";
         i.ender.xLgr = "Avenida Paulista";
         i.ender.nro = "900";
         i.ender.xBairro = "Bela Vista";
       },
       {"finNFSe", "cIndOp", "indDest", "imovel", "valores"}},
  };
  const fs::path xsd = teste::SchemaDPS("1.01");
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    const auto cenario = CenarioLeiauteNacional();
    CenarioNacional& s = *cenario;
    s.Provedor().ConfigSchemas().Validar = false;
    k.Preencher(ComIBSCBS(s.Nota()));
    s.http->Responder(200, RespostaEmissao(teste::NFSeNacionalAssinada(s.Dps())));
    const TNFSeEmiteResponse& r = s.Emitir();
    ASSERT_EQ(Itens(r.Erros()), std::vector<Item>{});

    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    const auto json = TVexaJSONObject::Parse(s.Ultima().Body);
    const std::string dps = TVexaNFSeProviderPadraoNacional::DescompactarBase64(json->GetAsString("dpsXmlGZipB64"));
    EXPECT_EQ(dps.rfind("<?xml", 0), 0u);
    EXPECT_NE(dps.find("versao=\"1.01\""), std::string::npos) << dps;
    TVexaXmlDocument d;
    d.LoadFromXml(dps);
    const TVexaXmlNode* ibs = d.Root()->Childrens().FindAnyNs("infDPS")->Childrens().FindAnyNs("IBSCBS");
    ASSERT_NE(ibs, nullptr) << dps;
    std::vector<std::string> grupo;
    for (const TVexaXmlNode* f : ibs->Childrens()) grupo.push_back(f->LocalName());
    EXPECT_EQ(grupo, k.Grupo);

    VerificarDpsEnviada(dps, s, xsd);
  }
}

// A deduction document of a municipal NFS-e, valid but for what the case changes.
TDocDeducaoCollectionItem& DeducaoNFSeMun(TNFSe& n) {
  TDocDeducaoCollectionItem& d = *n.Servico.Valores.DocDeducao.New();
  d.NFSeMun.cMunNFSeMun = "3550308";
  d.NFSeMun.nNFSeMun = "123456789012345";
  d.NFSeMun.cVerifNFSeMun = "ABC123";
  d.tpDedRed = drMateriais;
  d.dtEmiDoc = EncodeDate(2026, 2, 20);
  d.vDedutivelRedutivel = 100;
  d.vDeducaoReducao = 100;
  return d;
}

// Every value the official schema of the DPS's version refuses is stopped before anything
// is signed, saved or sent, naming the element and the rule: validation runs by default
// against the official schemas the program ships (resources/NFSeSchemas/PadraoNacional/).
TEST(PadraoNacionalProvider, ValuesTheOfficialSchemaRefusesAreStoppedNamingElementAndRule) {
  struct Caso {
    const char* Nome;
    OpcoesCenario Opcoes;
    std::function<void(TNFSe&)> Preparar;
    std::string Motivo;  // after the DPS's name
  };
  const std::string seis = "deve ter exatamente 6 dígitos (padrão [0-9]{6}) ";
  const std::vector<Caso> casos = {
      {"a national taxation code of 5 digits", Nacional(), [](TNFSe& n) { n.Servico.ItemListaServico = "01010"; },
       "DPS/infDPS/serv/cServ/cTribNac: " + seis + "[01010]"},
      {"a national taxation code with a letter", Nacional(),
       [](TNFSe& n) { n.Servico.ItemListaServico = "01A101"; }, "DPS/infDPS/serv/cServ/cTribNac: " + seis + "[01A101]"},
      {"a national taxation code of 5 digits in 1.00", Versao100NoMunicipio(),
       [](TNFSe& n) { n.Servico.ItemListaServico = "01010"; }, "DPS/infDPS/serv/cServ/cTribNac: " + seis + "[01010]"},
      {"a CEP of 7 digits", Nacional(), [](TNFSe& n) { n.Tomador.Endereco.CEP = "2004002"; },
       "DPS/infDPS/toma/end/endNac/CEP: deve ter exatamente 8 dígitos (padrão [0-9]{8}) [2004002]"},
      {"a municipality code of 6 digits", Nacional(), [](TNFSe& n) { n.Tomador.Endereco.CodigoMunicipio = "330455"; },
       "DPS/infDPS/toma/end/endNac/cMun: deve ter exatamente 7 dígitos (padrão [0-9]{7}) [330455]"},
      {"an NBS code of 8 digits", Nacional(), [](TNFSe& n) { n.Servico.CodigoNBS = "11502100"; },
       "DPS/infDPS/serv/cServ/cNBS: deve ter exatamente 9 dígitos (padrão [0-9]{9}) [11502100]"},
      {"a municipal benefit number of 13 digits", Nacional(),
       [](TNFSe& n) {
         n.Servico.Valores.tribMun.nBM = "3550308010001";
         n.Servico.Valores.tribMun.pRedBCBM = 10;
       },
       "DPS/infDPS/valores/trib/tribMun/BM/nBM: deve ter exatamente 14 dígitos (padrão [0-9]{14}) [3550308010001]"},
      {"a suspension process number with punctuation", Nacional(),
       [](TNFSe& n) {
         n.Servico.Valores.tribMun.nProcesso = "0001234-56.2025.8.26.0100";
         n.Servico.Valores.tribMun.tpSusp = tsDecisaoJudicial;
       },
       "DPS/infDPS/valores/trib/tribMun/exigSusp/nProcesso: deve ter exatamente 30 dígitos (padrão [0-9]{30}) "
       "[0001234-56.2025.8.26.0100]"},
      {"a phone of 4 digits", Nacional(), [](TNFSe& n) { n.Prestador.Contato.Telefone = "3333"; },
       "DPS/infDPS/prest/fone: deve ter de 6 a 20 dígitos (padrão [0-9]{6,20}) [3333]"},
      {"a municipal NFS-e's verification code with a hyphen", Nacional(),
       [](TNFSe& n) { DeducaoNFSeMun(n).NFSeMun.cVerifNFSeMun = "AB-123"; },
       "DPS/infDPS/valores/vDedRed/documentos/docDedRed/NFSeMun/cVerifNFSeMun: o valor não segue o padrão do schema "
       "(padrão [a-zA-Z0-9]{1,9}) [AB-123]"},
      {"a municipal NFS-e number of 14 digits", Nacional(),
       [](TNFSe& n) { DeducaoNFSeMun(n).NFSeMun.nNFSeMun = "12345678901234"; },
       "DPS/infDPS/valores/vDedRed/documentos/docDedRed/NFSeMun/nNFSeMun: deve ter exatamente 15 dígitos (padrão "
       "[0-9]{15}) [12345678901234]"},
      {"1,001 deduction documents", Nacional(),
       [](TNFSe& n) {
         for (int i = 0; i < 1001; ++i) DeducaoNFSeMun(n);
       },
       "DPS/infDPS/valores/vDedRed/documentos/docDedRed[1001]: o elemento docDedRed ocorre mais vezes do que o schema "
       "permite: no máximo 1000 (informados 1001)"},
      {"100 referenced NFS-e", Nacional(),
       [](TNFSe& n) {
         ComIBSCBS(n);
         for (int i = 0; i < 100; ++i)
           n.IBSCBS.gRefNFSe.New()->refNFSe = "355030822112223330001810000000000015260312345678" + Poem_Zeros(i, 2);
       },
       "DPS/infDPS/IBSCBS/gRefNFSe/refNFSe[100]: o elemento refNFSe ocorre mais vezes do que o schema permite: no "
       "máximo 99 (informados 100)"},
      {"a recipient with a municipality and no CEP", Nacional(),
       [](TNFSe& n) {
         ComIBSCBS(n).IBSCBS.indDest = idTomadorAdquirenteIguais;
         TDadosdaPessoa& d = n.IBSCBS.dest;
         d.CNPJCPF = "52998224725";
         d.xNome = "Destinatario Exemplo";
         d.ender.endNac.cMun = 3550308;
         d.ender.xLgr = "Rua A";
         d.ender.nro = "1";
         d.ender.xBairro = "Centro";
       },
       "DPS/infDPS/IBSCBS/dest/end/xLgr: o elemento xLgr não é esperado aqui; esperado: endNac, endExt"},
      {"a substitution reason of fewer than 15 characters", Nacional(),
       [](TNFSe& n) {
         n.subst.chSubstda = "35503082211222333000181000000000001526031234567897";
         n.subst.cMotivo = cmOutros;
         n.subst.xMotivo = "Erro no valor";
       },
       "DPS/infDPS/subst/xMotivo: deve ter ao menos 15 caracteres; tem 13 [Erro no valor]"},
      {"a substituted key that is not 50 digits", Nacional(),
       [](TNFSe& n) {
         n.subst.chSubstda = "3550308221122233300018100000000000152603123456789";
         n.subst.cMotivo = cmOutros;
       },
       "DPS/infDPS/subst/chSubstda: deve ter exatamente 50 dígitos (padrão [0-9]{50}) "
       "[3550308221122233300018100000000000152603123456789]"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    CenarioNacional s(k.Opcoes);
    s.c.Configuracoes().Arquivos().Salvar = true;
    k.Preparar(s.Nota());
    NadaSaiu(s, s.Emitir(), RecusaDPS(k.Motivo));
  }
  // Without the shipped schemas in the schema folder nothing goes out either, and the
  // error names the file that is missing.
  CenarioNacional s;
  s.c.Configuracoes().Arquivos().SetPathSchemas(s.dir.str());
  s.Nota();
  const TNFSeEmiteResponse& r = s.Emitir();
  ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X800"});
  EXPECT_NE(r.Erros().Items(0).Descricao.find("PadraoNacional/1.01/DPS_v1.01.xsd"), std::string::npos)
      << r.Erros().Items(0).Descricao;
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

// The discount is compared with the service value as the DPS writes both, in cents: a
// discount equal to the value by what the float sum leaves below the cent (0.1 + 0.2
// against 0.3; a full discount summed from two items) or by a fraction of a cent goes out,
// one cent above is refused.
TEST(PadraoNacionalProvider, DiscountIsComparedWithTheValueAsTheDpsWritesThem) {
  const struct {
    double Servico, Desconto;
    const char* Escritos;  // vServ and vDescIncond as written; nullptr: refused
  } casos[] = {
      {0.3, 0.1 + 0.2, "<vServ>0.30</vServ></vServPrest><vDescCondIncond><vDescIncond>0.30</vDescIncond>"},
      {3.3, 1.1 + 2.2, "<vServ>3.30</vServ></vServPrest><vDescCondIncond><vDescIncond>3.30</vDescIncond>"},
      {100, 100.004, "<vServ>100.00</vServ></vServPrest><vDescCondIncond><vDescIncond>100.00</vDescIncond>"},
      {0.3, 0.31, nullptr},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(std::to_string(k.Servico) + " " + std::to_string(k.Desconto));
    CenarioNacional s;
    TValores& v = s.Nota().Servico.Valores;
    v.ValorServicos = k.Servico;
    v.DescontoIncondicionado = k.Desconto;
    v.ValorDeducoes = 0;
    s.http->Responder(200, R"({"erros":[{"codigo":"E0001","descricao":"recusada"}]})");
    const TNFSeEmiteResponse& r = s.Emitir();
    if (k.Escritos == nullptr) {
      EXPECT_EQ(Itens(r.Erros()), RecusaDPS("vDescCondIncond/vDescIncond: o desconto incondicionado (0.31) é maior "
                                            "que o valor do serviço (vServ 0.30)"));
      EXPECT_TRUE(s.http->Requisicoes().empty());
      continue;
    }
    // It went out: the service's answer is what refused it.
    EXPECT_EQ(CodigosErro(r), (std::vector<std::string>{"E0001", "X203"}));
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    const std::string dps = s.c.NotasFiscais().Items(0)->XmlRps;
    EXPECT_NE(dps.find(k.Escritos), std::string::npos) << dps;
  }
}

// The version of the national route comes from the configuration: the municipality's
// "Versao" when the catalogue assigns it to the national provider, else the national
// section's, else 1.01; under the national-layout setting the municipality's own
// provider's version does not count; the component's version setting, changed after the
// selection, is the one the next operation writes, validates and names.
TEST(PadraoNacionalProvider, VersionComesFromTheConfiguration) {
  struct Caso {
    const char* Nome;
    std::string VersaoMunicipio, VersaoNacional;
    bool LeiauteNacional;
    std::string Esperada;
  };
  const std::vector<Caso> casos = {
      {"nothing names one", "", "", false, "1.01"},
      {"the municipality", "1.00", "", false, "1.00"},
      {"the national section", "", "1.00", false, "1.00"},
      {"the municipality before the national section", "1.01", "1.00", false, "1.01"},
      {"a text that is no version", "1.5", "", false, "1.01"},
      {"national layout, the municipality's own provider's version", "2.04", "", true, "1.01"},
      {"national layout, the national section", "2.04", "1.00", true, "1.00"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    OpcoesCenario o = Nacional();
    o.Versao = k.VersaoMunicipio;
    if (!k.VersaoNacional.empty()) o.Catalogo.push_back("Versao=" + k.VersaoNacional);
    if (k.LeiauteNacional) o.Provedor = "ISSNet";
    CenarioNacional s(o);
    if (k.LeiauteNacional) {
      s.c.Configuracoes().Geral().LayoutNFSe = lnfsPadraoNacionalv1;
      s.c.Configuracoes().Geral().SetCodigoMunicipio(teste::kMunicipioTeste);
      s.Provedor().ConfigSchemas().Validar = false;
    }
    EXPECT_EQ(VersaoNFSeToStr(s.c.Configuracoes().Geral().Versao), k.Esperada);
    EXPECT_EQ(s.Provedor().ConfigWebServices().VersaoAtrib, k.Esperada);
    EXPECT_EQ(s.Provedor().ConfigSchemas().GerarNFSe, "DPS_v" + k.Esperada + ".xsd");
    s.Nota();
    EXPECT_NE(s.Dps().find("versao=\"" + k.Esperada + "\""), std::string::npos);
  }

  // Changed after the selection: the emission takes it up.
  CenarioNacional s;
  s.c.Configuracoes().Geral().Versao = ve100;
  s.Nota();
  s.http->Responder(200, RespostaEmissao(teste::NFSeNacional(s.Dps())));
  const TNFSeEmiteResponse& r = s.Emitir();
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  const auto json = TVexaJSONObject::Parse(s.Ultima().Body);
  EXPECT_NE(TVexaNFSeProviderPadraoNacional::DescompactarBase64(json->GetAsString("dpsXmlGZipB64"))
                .find("versao=\"1.00\""),
            std::string::npos);
  EXPECT_EQ(s.Provedor().ConfigWebServices().VersaoAtrib, "1.00");
  EXPECT_EQ(s.Provedor().ConfigSchemas().GerarNFSe, "DPS_v1.00.xsd");
  EXPECT_EQ(s.Provedor().ConfigSchemas().EnviarEvento, "pedRegEvento_v1.00.xsd");
}

// The signed DPS is all that goes out; what the transport cannot serve is X999 and no
// request is made: a lot mode the service does not offer names the operation, a missing
// address the catalogue key to add (the line and its sections in the correction), neither
// as a failure of the connection.
TEST(PadraoNacionalProvider, LotModesAndMissingAddressesSendNothing) {
  struct Caso {
    const char* Nome;
    OpcoesCenario Opcoes;
    TmodoEnvio Modo;
    Item Erro;
  };
  const std::vector<Caso> casos = {
      {"asynchronous lot", Nacional(), meLoteAssincrono,
       {"X999", "Serviço Recepcionar não implementado para este provedor."}},
      {"synchronous lot", Nacional(), meLoteSincrono,
       {"X999", "Serviço Recepcionar Síncrono não implementado para este provedor."}},
      {"no production address", Nacional(true, false), meAutomatico,
       teste::FaltaEndereco("PadraoNacional", true, "GerarNFSe")},
      {"no homologation address", Nacional(false, false), meAutomatico,
       teste::FaltaEndereco("PadraoNacional", false, "GerarNFSe")},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    CenarioNacional s(k.Opcoes);
    TNFSe& n = s.Nota();
    const TNFSeEmiteResponse& r = s.Emitir(k.Modo);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{k.Erro});
    EXPECT_TRUE(s.http->Requisicoes().empty());
    const bool lote = k.Modo != meAutomatico;
    // A lot's DPS are written but not signed, and no JSON body is built.
    EXPECT_EQ(s.Assinados, lote ? std::vector<std::string>{} : std::vector<std::string>{"DPS|infDPS"});
    EXPECT_EQ(r.ArquivoEnvio.rfind(lote ? "<?xml" : "{\"dpsXmlGZipB64\":", 0), 0u) << r.ArquivoEnvio;
    EXPECT_EQ(n.InfID.ID, "DPS355030821122233300018100001000000000000123");
  }
}

// The answers of the service, as a table: the messages of its error and alert members in
// their forms, the NFS-e it returns, and answers that cannot be read. A refusal (a client
// error with the service's messages) is its messages alone; without an NFS-e any other
// answer leaves the outcome open (X203).
TEST(PadraoNacionalProvider, EmissionAnswers) {
  const std::string nfse = teste::NFSeNacional(R"(<DPS xmlns="http://www.sped.fazenda.gov.br/nfse" versao="1.00">)"
                                               R"(<infDPS Id="DPS355030821122233300018100001000000000000123">)"
                                               R"(<tpAmb>2</tpAmb><serie>1</serie><nDPS>123</nDPS></infDPS></DPS>)");
  // The DPS sent (the test invoice's) and another one, 124 of the same series and provider.
  const std::string id = "DPS355030821122233300018100001000000000000123";
  const std::string idOutra = "DPS355030821122233300018100001000000000000124";
  const std::string nfseOutra = StringReplace(StringReplace(nfse, "<nDPS>123</nDPS>", "<nDPS>124</nDPS>", rfReplaceAll),
                                              id, idOutra, rfReplaceAll);
  // The key of the NFS-e of the fixture, and another one.
  const std::string chave = "35503082211222333000181000000000001526031234567897";
  const std::string chaveOutra = "35503082211222333000181000000000001626031234567891";
  const std::string X203 = "Não foi retornado nenhuma NFSe.";
  const std::string outra = "Retorno de outro documento: ";
  struct Caso {
    const char* Nome;
    std::string Resposta;
    int Status;
    std::vector<Item> Erros;
    std::vector<Item> Alertas;
    std::string NumeroNota;
    std::string idNota;
    int Notas;  // invoices in the component afterwards
    std::string Link = "";
  };
  const std::vector<Caso> casos = {
      {"issued, idDps", RespostaEmissao(nfse, "\"idDps\":\"" + id + "\",\"chaveAcesso\":\"" + chave + "\","), 200, {},
       {}, "15", id, 1, chave},
      {"idDPS wins over idDps", RespostaEmissao(nfse, "\"idDPS\":\"" + id + "\",\"idDps\":\"DPS1\","), 201, {}, {},
       "15", id, 1},
      {"erros array",
       R"({"idDPS":")" + id +
           R"(","erros":[{"codigo":"E0014","descricao":"DPS já existe","complemento":"ver chave"}]})",
       400, {{"E0014", "DPS já existe", "ver chave"}}, {}, "", id, 1},
      {"Erros single object",
       R"({"Erros":{"Codigo":"E0004","Descricao":"Assinatura inválida","Complemento":"infDPS"}})", 400,
       {{"E0004", "Assinatura inválida", "infDPS"}}, {}, "", "", 1},
      {"description without code", R"({"erros":[{"descricao":"x"}]})", 400, {{"", "x", ""}}, {}, "", "", 1},
      // An error status whose object says nothing the service says: its status.
      {"neither code nor description", R"({"erros":[{"complemento":"y"},{}],"erro":[]})", 400,
       {{"X999", "Erro de Conexão: pedido recusado pelo servidor (HTTP 400)", ""}}, {}, "", "", 1},
      {"the service's frame alone", R"({"tipoAmbiente":2,"dataHoraProcessamento":"2026-03-10T09:31:02-03:00"})", 400,
       {{"X999", "Erro de Conexão: pedido recusado pelo servidor (HTTP 400)", ""}}, {}, "", "", 1},
      {"a framework's object", R"({"title":"One or more validation errors occurred.","status":400})", 400,
       {{"X999", "Erro de Conexão: pedido recusado pelo servidor (HTTP 400)", ""}}, {}, "", "", 1},
      {"a text as message", R"({"erro":"Falha geral do serviço"})", 500,
       {{"", "Falha geral do serviço", ""}, {"X999", "Erro de Conexão: erro no servidor (HTTP 500)", ""}}, {}, "", "",
       1},
      {"Alertas and alertas",
       RespostaEmissao(nfse, R"("Alertas":[{"Codigo":"A1","Descricao":"d1"}],)"
                             R"("alertas":{"codigo":"a2","descricao":"d2"},)"),
       200, {}, {{"A1", "d1", ""}, {"a2", "d2", ""}}, "15", "", 1},
      // An answer about another DPS or NFS-e than the one sent: an error naming both, and
      // nothing of it taken (no number, no key, no invoice).
      {"NFS-e of another DPS", RespostaEmissao(nfseOutra, "\"chaveAcesso\":\"" + chave + "\","), 201,
       {{"X216",
         outra + "o pedido é da DPS \"" + id + "\", e a NFS-e retornada (infNFSe/DPS/infDPS Id) é da DPS \"" + idOutra +
             "\"",
         ""}},
       {}, "", "", 1},
      {"answer about another DPS", RespostaEmissao(nfse, "\"idDps\":\"" + idOutra + "\","), 201,
       {{"X216", outra + "o pedido é da DPS \"" + id + "\", e o idDps do retorno é da DPS \"" + idOutra + "\"", ""}}, {},
       "", "", 1},
      {"an error about another DPS",
       R"({"idDPS":")" + idOutra + R"(","erros":[{"codigo":"E0014","descricao":"DPS já existe"}]})", 400,
       {{"E0014", "DPS já existe", ""},
        {"X216", outra + "o pedido é da DPS \"" + id + "\", e o idDPS do retorno é da DPS \"" + idOutra + "\"", ""}},
       {}, "", "", 1},
      {"the key of another NFS-e", RespostaEmissao(nfse, "\"idDps\":\"" + id + "\",\"chaveAcesso\":\"" + chaveOutra + "\","),
       201,
       {{"X216",
         outra + "a NFS-e retornada (infNFSe Id) é da NFS-e de chave \"" + chave +
             "\", e a chaveAcesso do retorno é da NFS-e de chave \"" + chaveOutra + "\"",
         ""}},
       {}, "", id, 1},
      {"no NFS-e", R"({"idDPS":")" + id + R"("})", 200, {{"X203", X203, ""}}, {}, "", id, 1},
      {"NFS-e member that decodes to nothing", R"({"nfseXmlGZipB64":"!!!"})", 200, {{"X203", X203, ""}}, {}, "", "",
       1},
      {"blank answer", " \r\n", 200, {{"X215", "Erro ao Ler o Retorno: resposta sem conteúdo (HTTP 200)", ""}}, {}, "",
       "", 1},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    CenarioNacional s;
    s.c.Configuracoes().Arquivos().Salvar = true;
    s.Nota();
    s.http->Responder(k.Status, k.Resposta);
    const TNFSeEmiteResponse& r = s.Emitir();
    EXPECT_EQ(Itens(r.Erros()), k.Erros);
    EXPECT_EQ(Itens(r.Alertas()), k.Alertas);
    EXPECT_EQ(r.Sucesso, k.Erros.empty());
    EXPECT_EQ(r.NumeroNota, k.NumeroNota);
    EXPECT_EQ(r.idNota, k.idNota);
    EXPECT_EQ(r.Link, k.Link);
    ASSERT_EQ(s.c.NotasFiscais().Count(), k.Notas);
    if (k.NumeroNota.empty()) {
      // Nothing read into the invoice sent, and no NFS-e file.
      EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "");
      EXPECT_EQ(s.Arquivos("-nfse.xml"), std::vector<fs::path>{});
      continue;
    }
    // The NFS-e went to the invoice of its DPS number, else to a new one, and was saved.
    TNotaFiscal& lida = *s.c.NotasFiscais().Items(k.Notas - 1);
    EXPECT_EQ(lida.NFSe().Numero, k.NumeroNota);
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, k.Notas == 1 ? k.NumeroNota : "");
    ASSERT_TRUE(fs::exists(lida.NomeArq)) << lida.NomeArq;
    EXPECT_NE(ReadFile(lida.NomeArq).find("<nNFSe>15</nNFSe>"), std::string::npos);
  }
}

// With the validation turned off nothing checks the DPS before the service: the answer
// says so, beside the issue that took place.
TEST(PadraoNacionalProvider, WithValidationOffTheAnswerSaysTheDpsWasNotChecked) {
  CenarioNacional s;
  s.Provedor().ConfigSchemas().Validar = false;
  s.Nota();
  s.http->Responder(201, RespostaEmissao(teste::NFSeNacionalAssinada(s.Dps())));
  const TNFSeEmiteResponse& r = s.Emitir();
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  EXPECT_EQ(r.NumeroNota, "15");
  EXPECT_EQ(Itens(r.Alertas()),
            (std::vector<Item>{{"",
                                "DPS \"DPS355030821122233300018100001000000000000123\": sem validação contra o "
                                "schema oficial (validação desligada); só o serviço nacional confere o documento",
                                ""}}));
}

// The NFS-e file is named from values of the answer (its Id, else its number): it stays in
// the NFS-e folder whatever they hold.
TEST(PadraoNacionalProvider, NFSeFileStaysInItsFolder) {
  teste::TNFSeNacionalTeste dados;
  dados.Id = "";
  dados.nNFSe = "../../../fora";
  const std::string nfse = teste::NFSeNacional(R"(<DPS xmlns="http://www.sped.fazenda.gov.br/nfse" versao="1.00">)"
                                               R"(<infDPS Id="DPS355030821122233300018100001000000000000123">)"
                                               R"(<nDPS>123</nDPS></infDPS></DPS>)",
                                               dados);
  CenarioNacional s;
  s.c.Configuracoes().Arquivos().Salvar = true;
  const fs::path pasta = s.dir / "nfse";
  s.c.Configuracoes().Arquivos().PathNFSe = pasta.string();
  s.Nota();
  s.http->Responder(200, RespostaEmissao(nfse));
  const TNFSeEmiteResponse& r = s.Emitir();
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  const TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
  EXPECT_EQ(nota.NFSe().Numero, "../../../fora");
  ASSERT_TRUE(fs::exists(nota.NomeArq)) << nota.NomeArq;
  EXPECT_EQ(fs::weakly_canonical(nota.NomeArq).parent_path().string().rfind(fs::weakly_canonical(pasta).string(), 0),
            0u)
      << nota.NomeArq;
  EXPECT_EQ(fs::path(nota.NomeArq).filename().string().find(".."), std::string::npos) << nota.NomeArq;
}

// The exchange took place: an answer that cannot be read is a reading error of the
// answer, never a connection error, and the invoice sent stays as it was.
TEST(PadraoNacionalProvider, AnswersThatCannotBeReadAreReadingErrors) {
  const std::string gzipCortado = GZipCompress(std::string(200, 'x')).substr(0, 30);
  struct Caso {
    const char* Nome;
    std::string Resposta;
  };
  const std::vector<Caso> casos = {
      {"JSON cut short", R"({"erros":[{"codigo":"E1")"},
      {"a JSON array", R"([{"codigo":"E1"}])"},
      {"a corrupt compressed NFS-e", "{\"nfseXmlGZipB64\":\"" + platform::Base64Encode(gzipCortado) + "\"}"},
      {"an NFS-e that is not XML",
       "{\"nfseXmlGZipB64\":\"" + TVexaNFSeProviderPadraoNacional::CompactarBase64("NFS-e <sem fim") + "\"}"},
      {"a document that is no NFS-e",
       "{\"nfseXmlGZipB64\":\"" + TVexaNFSeProviderPadraoNacional::CompactarBase64("<evento><infEvento/></evento>") +
           "\"}"},
      {"a message code that is an object", R"({"erros":[{"codigo":{"a":1}}]})"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    CenarioNacional s;
    s.Nota();
    s.http->Responder(200, k.Resposta);
    const TNFSeEmiteResponse& r = s.Emitir();
    EXPECT_FALSE(r.Sucesso);
    ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X215"});
    EXPECT_EQ(r.Erros().Items(0).Descricao.rfind("Erro ao Ler o Retorno: ", 0), 0u) << r.Erros().Items(0).Descricao;
    ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "");
  }
}

// Answers that say nothing of the DPS sent: what came back is named with its HTTP status
// and the outcome stays open (never a success; no connection error where the service
// answered). The DPS went out each time.
TEST(PadraoNacionalProvider, AnswersThatSayNothingOfTheDPSNameWhatCameBack) {
  const std::string indisponivel = "Erro de Conexão: serviço indisponível (HTTP ";
  const std::string vazia = "Erro ao Ler o Retorno: resposta sem conteúdo (HTTP ";
  using Caso = teste::CasoResposta;
  const std::vector<Caso> casos = {
      {"no body, created", 201, "", {{"X215", vazia + "201)", ""}}},
      {"no body", 200, "", {{"X215", vazia + "200)", ""}}},
      {"a gateway's page", 503, "<html><body><h1>503 Service Unavailable</h1></body></html>",
       {{"X999", indisponivel + "503)", ""}}},
      {"a gateway's JSON", 502, R"({"message":"Bad Gateway"})", {{"X999", indisponivel + "502)", ""}}},
      {"too many requests, no body", 429, "", {{"X999", indisponivel + "429)", ""}}},
      {"gateway time-out, a text", 504, "upstream request timeout", {{"X999", indisponivel + "504)", ""}}},
      // Any other error status with a page or a text: the status, never a parse error.
      {"a server's error page", 500, "<html><body><h1>500 Internal Server Error</h1></body></html>",
       {{"X999", "Erro de Conexão: erro no servidor (HTTP 500)", ""}}},
      {"access refused, a page", 403, "<!DOCTYPE html><html><head><title>403 Forbidden</title></head></html>",
       {{"X999", "Erro de Conexão: acesso recusado pelo servidor (HTTP 403)", ""}}},
      {"a request refused, a text", 405, "Method Not Allowed",
       {{"X999", "Erro de Conexão: pedido recusado pelo servidor (HTTP 405)", ""}}},
      // A page or a text where the service answers JSON names its status too (a proxy's
      // or a portal's page under a success status, a redirection not followed).
      {"a page under 200", 200, "<html><body>Bad Gateway</body></html>",
       {{"X999", "Erro de Conexão: resposta do servidor que não é do serviço (HTTP 200)", ""}}},
      {"a page under 201", 201, "<!DOCTYPE html><html><body>Login</body></html>",
       {{"X999", "Erro de Conexão: resposta do servidor que não é do serviço (HTTP 201)", ""}}},
      {"a redirection to a page", 302, "<html><body>Object moved</body></html>",
       {{"X999", "Erro de Conexão: redirecionamento do servidor (HTTP 302)", ""}}},
      {"a text under 200", 200, "OK",
       {{"X999", "Erro de Conexão: resposta do servidor que não é do serviço (HTTP 200)", ""}}},
      // The service's own answer keeps its words, whatever the status; under a server's
      // failure the status is said beside them, and no NFS-e is looked for in it.
      {"the service's errors", 503, R"({"erros":[{"codigo":"E9999","descricao":"Em manutenção"}]})",
       {{"E9999", "Em manutenção", ""}, {"X999", indisponivel + "503)", ""}}},
      {"the service's error under 500", 500, R"({"erros":[{"codigo":"E500","descricao":"erro interno"}]})",
       {{"E500", "erro interno", ""}, {"X999", "Erro de Conexão: erro no servidor (HTTP 500)", ""}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    CenarioNacional s;
    s.Nota();
    s.http->Responder(k.Status, k.Resposta);
    const TNFSeEmiteResponse& r = s.Emitir();
    EXPECT_EQ(s.http->Requisicoes().size(), 1u);
    EXPECT_EQ(Itens(r.Erros()), k.Erros);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(r.StatusHttp, k.Status);
  }
}

// A 404 to the emission (a POST, which names nothing that could be missing) comes from no
// service at the catalogue's address, whatever came with it (a text, the service's JSON
// message of a path it does not serve, a page): the address error, naming the catalogue's
// key, section and line, nothing received by a service.
TEST(PadraoNacionalProvider, A404ToTheEmissionNamesTheCatalogueKey) {
  for (const char* corpo : {"Not Found", R"({"erros":[{"codigo":"E404","descricao":"Recurso inexistente"}]})",
                            "<html><body>Not Found</body></html>"}) {
    SCOPED_TRACE(corpo);
    CenarioNacional s;
    s.Nota();
    s.http->Responder(404, corpo);
    const TNFSeEmiteResponse& r = s.Emitir();
    EXPECT_FALSE(r.Sucesso);
    EXPECT_TRUE(r.EnderecoSemServico);
    ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
    const std::string& d = r.Erros().Items(0).Descricao;
    EXPECT_EQ(d.rfind("O endereço https://sefin.homologacao.nacional.teste/SefinNacional/nfse não é de um serviço da "
                      "prefeitura: ela respondeu HTTP 404",
                      0),
              0u)
        << d;
    EXPECT_NE(d.find("O endereço vem da chave HomRecepcionar da seção [PadraoNacional], linha "), std::string::npos) << d;
  }
}

// An answer whose document is no issued NFS-e (an "NFSe" without "infNFSe") is a failure
// to read it, and no invoice is filled from it.
TEST(PadraoNacionalProvider, NFSeWithoutInfNFSeIsNoSuccess) {
  for (const std::string& doc : {std::string(R"(<NFSe xmlns="http://www.sped.fazenda.gov.br/nfse" versao="1.01"/>)"),
                                 std::string(R"(<NFSe xmlns="http://www.sped.fazenda.gov.br/nfse" versao="1.01">)"
                                             R"(<Signature/></NFSe>)")}) {
    SCOPED_TRACE(doc);
    CenarioNacional s;
    s.Nota();
    s.http->Responder(201, RespostaEmissao(doc, "\"chaveAcesso\":\"" + std::string(50, '1') + "\","));
    const TNFSeEmiteResponse& r = s.Emitir();
    EXPECT_FALSE(r.Sucesso);
    ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X215"});
    EXPECT_NE(r.Erros().Items(0).Descricao.find("infNFSe"), std::string::npos) << r.Erros().Items(0).Descricao;
    ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "");
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().tpXML, txmlRPS);
  }
}

// A DPS the service already holds (E0014): the key of its NFS-e, which the complement
// names, is taken, so that the NFS-e can be queried.
TEST(PadraoNacionalProvider, DPSAlreadyIssuedGivesTheKeyOfItsNFSe) {
  const std::string chave = "35503082211222333000181000000000001526031234567897";
  struct Caso {
    const char* Nome;
    std::string Resposta;
    std::string Link;
  };
  const std::vector<Caso> casos = {
      {"key in the complement",
       R"({"idDPS":"DPS355030821122233300018100001000000000000123","erros":[{"codigo":"E0014",)"
       R"("descricao":"DPS já existe",)"
       R"("complemento":"Chave de Acesso da NFS-e: )" + chave + R"("}]})",
       chave},
      {"the key prefixed",
       R"({"erros":[{"Codigo":"E0014","Descricao":"DPS já existe","Complemento":"NFS)" + chave + R"("}]})", chave},
      {"a number of other length is no key",
       R"({"erros":[{"codigo":"E0014","descricao":"DPS já existe","complemento":"Protocolo 12345678901"}]})", ""},
      {"another error's complement is not read",
       R"({"erros":[{"codigo":"E0004","descricao":"Assinatura inválida","complemento":")" + chave + R"("}]})", ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    CenarioNacional s;
    s.Nota();
    s.http->Responder(400, k.Resposta);
    const TNFSeEmiteResponse& r = s.Emitir();
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(r.Link, k.Link);
  }
}

// The NFS-e the service issued states codes outside the tables: it is read whole into
// the invoice sent, and each code is an alert of the answer; the issue succeeded.
TEST(PadraoNacionalProvider, CodesOutsideTheTablesOfTheIssuedNFSeAreAlerts) {
  CenarioNacional s;
  s.Nota();
  const std::string ibscbs =
      "<IBSCBS><finNFSe>0</finNFSe><cIndOp>100301</cIndOp><tpOper>3</tpOper><indDest>0</indDest><valores><trib>"
      "<gIBSCBS><CST>001</CST><cClassTrib>000001</cClassTrib><cCredPres>77</cCredPres></gIBSCBS></trib></valores>"
      "</IBSCBS>";
  const std::string dps = FastStringReplace(s.Dps(), "</infDPS>", ibscbs + "</infDPS>", rfReplaceAll);
  s.http->Responder(200, RespostaEmissao(teste::NFSeNacionalAssinada(dps)));
  const TNFSeEmiteResponse& r = s.Emitir();
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  EXPECT_TRUE(r.Sucesso);
  EXPECT_EQ(Itens(r.Alertas()), (std::vector<Item>{{"", "Código desconhecido em gIBSCBS/CST: \"001\"", ""},
                                                   {"", "Código desconhecido em cCredPres: \"77\"", ""}}));
  ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
  const TNFSe& n = s.c.NotasFiscais().Items(0)->NFSe();
  EXPECT_EQ(n.Numero, "15");
  EXPECT_EQ(n.IBSCBS.valores.trib.gIBSCBS.CSTOutro, "001");
  EXPECT_EQ(n.IBSCBS.tpOper, togFornecimentoPago);
  // The next operation, for an invoice without such codes, starts without them.
  s.c.NotasFiscais().Clear();
  s.Nota();
  s.http->Responder(200, RespostaEmissao(teste::NFSeNacionalAssinada(s.Dps())));
  EXPECT_EQ(Itens(s.Emitir().Alertas()), std::vector<Item>{});
  // A document loaded by the caller leaves its alerts with the provider, with the invoice
  // loaded and with the list.
  ASSERT_TRUE(s.c.NotasFiscais().LoadFromString(teste::NFSeNacional(dps)));
  const std::vector<std::string> alertas = {"Código desconhecido em gIBSCBS/CST: \"001\"",
                                            "Código desconhecido em cCredPres: \"77\""};
  EXPECT_EQ(s.Provedor().AlertasLeitura(), alertas);
  ASSERT_EQ(s.c.NotasFiscais().Count(), 2);
  EXPECT_EQ(s.c.NotasFiscais().Items(1)->Alertas, alertas[0] + "\r\n" + alertas[1]);
  EXPECT_EQ(s.c.NotasFiscais().Alertas, alertas[0] + "\r\n" + alertas[1]);
  EXPECT_EQ(s.c.NotasFiscais().Items(1)->NFSe().Numero, "15");
  // The next load that meets none leaves none.
  ASSERT_TRUE(s.c.NotasFiscais().LoadFromString(teste::NFSeNacional(s.Dps())));
  EXPECT_EQ(s.c.NotasFiscais().Alertas, "");
  EXPECT_EQ(s.c.NotasFiscais().Items(2)->Alertas, "");
}

// A DPS of version 1.00 whose taker's address names no municipality ("end" without
// "endNac", as 1.00 allows), loaded with LoadFromString and written again, keeps the
// street, number and district; version 1.01, which requires the municipality, refuses
// the invoice naming it, and nothing is sent.
TEST(PadraoNacionalProvider, ATakersAddressWithoutMunicipalityIsKeptWhereTheVersionAllowsIt) {
  CenarioNacional s(Versao100NoMunicipio());
  s.Nota();
  const std::string escrita = s.Dps();
  const std::string endNac = "<endNac><cMun>3304557</cMun><CEP>20040020</CEP></endNac>";
  const size_t p = escrita.find(endNac, escrita.find("<toma>"));
  ASSERT_NE(p, std::string::npos) << escrita;
  std::string dps = escrita;
  dps.erase(p, endNac.size());
  const auto xsd = teste::SchemaDPS("1.00");
  if (!xsd.empty()) {
    EXPECT_EQ(teste::ErrosSchema(dps, xsd), "") << dps;
  }

  TNotasFiscais& notas = s.c.NotasFiscais();
  notas.Clear();
  ASSERT_TRUE(notas.LoadFromString(dps)) << notas.ErroCarga;
  ASSERT_EQ(notas.Count(), 1);
  const TEndereco& e = notas.Items(0)->NFSe().Tomador.Endereco;
  EXPECT_EQ(e.CodigoMunicipio, "");
  EXPECT_EQ(e.Endereco, "Avenida Rio Branco");
  EXPECT_EQ(e.Complemento, "Sala 101");
  EXPECT_EQ(s.Dps(), dps);

  s.c.Configuracoes().Geral().Versao = ve101;
  const TNFSeEmiteResponse& r = s.Emitir();
  EXPECT_EQ(Itens(r.Erros()), RecusaDPS("toma/end/endNac/cMun: o endereço do tomador não tem município (CodigoMunicipio) nem país "
           "(CodigoPais), e na versão 1.01 do leiaute nacional o endereço leva um deles"));
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

// Every value an invoice holds, as text: the national INI form (the NFS-e's
// identification, issuer, values and IBS/CBS totals, and the DPS's groups) and the
// core's RPS INI form (number, verification code, link, derived amounts...), the
// latter's "current moment" defaults taken from a fixed clock.
std::string ValoresDaNota(CenarioNacional& s, TNFSe& n) {
  teste::RelogioFixo relogio;
  relogio.Agora = EncodeDateTime(2026, 1, 1, 0, 0, 0);
  std::unique_ptr<TNFSeWClass> w = s.Provedor().CriarGeradorXml(n);
  w->NFSe = &n;
  w->Relogio = &relogio;
  return w->GerarIni() + "\r\n----\r\n" + w->GerarIniRps() + "\r\ntpXML=" + std::to_string(n.tpXML);
}

// A saved NFS-e (its root "NFSe") loaded by the caller is the whole invoice, value for
// value what the query by key reads from the same document: not the DPS it embeds.
TEST(PadraoNacionalProvider, SavedNFSeLoadsWholeAsTheQueryAnswerReadsIt) {
  struct Caso {
    const char* Arquivo;
    std::string Numero, CodigoVerificacao, Emitente;
    double vLiq, vTotNF, vCBS;
  };
  const std::vector<Caso> casos = {
      {"php_nfse_nacional/nfse-autorizada_v1.01_synthetic.xml", "123",
       "35012345200001234567890123456789012345678123456789", "12345678000195", 32.97, 32.97, 1.86},
      {"unimake_dfe_tests/RetornoNACIONAL_NFSe_v1.01_producao_restrita.xml", "2",
       "43149022226263261000198000000000000225120787292537", "26263261000198", 1500.00, 1500.00, 12.83},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Arquivo);
    const fs::path arquivo = Amostra(k.Arquivo);
    if (arquivo.empty()) continue;
    const std::string xml = ReadFile(arquivo);

    // The query's answer, read into a new invoice.
    CenarioNacional consulta;
    consulta.http->Responder(200, "{\"nfseXmlGZipB64\":\"" + TVexaNFSeProviderPadraoNacional::CompactarBase64(xml) + "\"}");
    consulta.c.ConsultarNFSePorChave(k.CodigoVerificacao);  // the sample's key
    EXPECT_EQ(Itens(consulta.c.WebService().ConsultaNFSe().Erros()), std::vector<Item>{});
    ASSERT_EQ(consulta.c.NotasFiscais().Count(), 1);
    TNFSe& lida = consulta.c.NotasFiscais().Items(0)->NFSe();
    const std::string esperado = ValoresDaNota(consulta, lida);

    for (const bool deArquivo : {false, true}) {
      SCOPED_TRACE(deArquivo ? "LoadFromFile" : "LoadFromString");
      CenarioNacional s;
      TNotasFiscais& notas = s.c.NotasFiscais();
      ASSERT_TRUE(deArquivo ? notas.LoadFromFile(arquivo.string()) : notas.LoadFromString(xml)) << notas.ErroCarga;
      ASSERT_EQ(notas.Count(), 1);
      TNFSe& n = notas.Items(0)->NFSe();
      EXPECT_EQ(n.tpXML, txmlNFSe);
      EXPECT_EQ(n.Numero, k.Numero);
      EXPECT_EQ(n.CodigoVerificacao, k.CodigoVerificacao);
      EXPECT_EQ(n.infNFSe.emit.Identificacao.CpfCnpj, k.Emitente);
      EXPECT_EQ(n.Prestador.IdentificacaoPrestador.CpfCnpj, k.Emitente);
      EXPECT_DOUBLE_EQ(n.infNFSe.valores.ValorLiquidoNfse, k.vLiq);
      EXPECT_DOUBLE_EQ(n.infNFSe.IBSCBS.totCIBS.vTotNF, k.vTotNF);
      EXPECT_DOUBLE_EQ(n.infNFSe.IBSCBS.totCIBS.gCBS.vCBS, k.vCBS);
      EXPECT_EQ(ValoresDaNota(s, n), esperado);
      if (deArquivo) {
        EXPECT_EQ(notas.Items(0)->NomeArq, arquivo.string());
      }
    }
  }
}

// The answers kept beside the project: a rejection in each of the member forms the
// service uses, and a real NFS-e of the restricted-production environment.
TEST(PadraoNacionalProvider, SampleAnswers) {
  const fs::path rejeicao = Amostra("api_responses_json/emitir_rejeicao_synthetic.json");
  const fs::path lista = Amostra("api_responses_json/cancelar_rejeicao_erro_lista.json");
  const fs::path real = Amostra("unimake_dfe_tests/RetornoNACIONAL_NFSe_v1.01_producao_restrita.xml");
  if (rejeicao.empty() || lista.empty() || real.empty()) return;
  {
    CenarioNacional s;
    s.Nota();
    s.http->Responder(400, ReadFile(rejeicao));
    const TNFSeEmiteResponse& r = s.Emitir();
    // The sample's rejection names a DPS of its own, not the one sent.
    EXPECT_EQ(Itens(r.Erros()),
              (std::vector<Item>{{"E001", "CNPJ do prestador inválido", ""},
                                 {"X216",
                                  "Retorno de outro documento: o pedido é da DPS "
                                  "\"DPS355030821122233300018100001000000000000123\", e o idDPS do retorno é da DPS "
                                  "\"DPS_ERR_001\"",
                                  ""}}));
    EXPECT_EQ(r.idNota, "");
    EXPECT_EQ(r.Data, EncodeDateTime(2026, 3, 2, 12, 0, 0));
  }
  {
    CenarioNacional s;
    s.Nota();
    s.http->Responder(400, ReadFile(lista));
    const TNFSeEmiteResponse& r = s.Emitir();
    // A refusal: the service's message alone.
    ASSERT_EQ(CodigosErro(r), (std::vector<std::string>{"E0822"}));
    EXPECT_EQ(r.Erros().Items(0).Descricao.rfind("O prazo para o cancelamento da NFS-e expirou", 0), 0u);
  }
  {
    CenarioNacional s;
    s.c.Configuracoes().Arquivos().Salvar = true;
    // The invoice whose DPS the answer carries: its number, series, provider and the
    // provider's municipality (the DPS's Id).
    TNFSe& enviada = s.Nota("2");
    enviada.IdentificacaoRps.Serie = "001";
    enviada.Prestador.IdentificacaoPrestador.CpfCnpj = "26263261000198";
    enviada.Prestador.Endereco.CodigoMunicipio = "4314902";
    enviada.Prestador.Endereco.UF = "RS";
    s.http->Responder(200, RespostaEmissao(ReadFile(real)));
    const TNFSeEmiteResponse& r = s.Emitir();
    EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
    EXPECT_EQ(r.NumeroNota, "2");
    EXPECT_EQ(r.Data, EncodeDateTime(2025, 12, 11, 16, 32, 13));
    TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
    EXPECT_EQ(s.c.NotasFiscais().Count(), 1);
    EXPECT_EQ(nota.NFSe().Numero, "2");
    EXPECT_EQ(nota.NFSe().infNFSe.emit.Identificacao.CpfCnpj, "26263261000198");
    ASSERT_TRUE(fs::exists(nota.NomeArq)) << nota.NomeArq;
    // Kept as received, byte for byte (the file adds only its XML declaration).
    EXPECT_EQ(RemoverDeclaracaoXML(ReadFile(nota.NomeArq)), Trim(ReadFile(real)));
  }
}

// ---------------------------------------------------------------------------------------
// Payload and client

TEST(PadraoNacionalProvider, PayloadIsGzipInBase64AndBack) {
  const std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DPS>Ação</DPS>";
  const std::string b64 = TVexaNFSeProviderPadraoNacional::CompactarBase64(doc);
  EXPECT_EQ(b64.rfind("H4sI", 0), 0u);
  EXPECT_EQ(b64.find_first_of("\r\n "), std::string::npos);
  EXPECT_EQ(TVexaNFSeProviderPadraoNacional::DescompactarBase64(b64), doc);
  EXPECT_EQ(TVexaNFSeProviderPadraoNacional::DescompactarBase64(""), "");
}

TEST(PadraoNacionalClient, GetSendsNoBodyAndAnswersAreDecodedUnlessPdf) {
  const std::string pdf = std::string("%PDF-1.7\n\xE2\xE3\xCF\xD3\n", 14) + std::string("\xFF\xFE\x00\x01", 4);
  struct Caso {
    const char* Nome;
    std::string Metodo;
    std::string Resposta;
    std::string Esperado;
  };
  const std::vector<Caso> casos = {
      {"GET of JSON", "GET", "{\"a\":\"Ação\"}", "{\"a\":\"Ação\"}"},
      {"GET of a PDF", "GET", pdf, pdf},
      {"malformed UTF-8", "GET", "{\"a\":\"x\xE7y\"}", "{\"a\":\"x\xEF\xBF\xBDy\"}"},
      {"POST", "POST", "{}", "{}"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    CenarioNacional s;
    s.http->Responder(200, k.Resposta);
    TVexaNFSeXWebservicePadraoNacional w(&s.c, tmConsultarDFe, std::string(kSefinTeste) + "/DFe/15", k.Metodo,
                                         "application/json");
    EXPECT_EQ(w.ConsultarDFe("<cabecalho/>", "/DFe/15"), k.Esperado);
    const auto& q = s.Ultima();
    EXPECT_EQ(q.Method, k.Metodo);
    EXPECT_EQ(q.URL, std::string(kSefinTeste) + "/DFe/15");
    EXPECT_EQ(q.Body, k.Metodo == "POST" ? "/DFe/15" : "");
    EXPECT_FALSE(q.HasHeader("SOAPAction"));
  }
}

// ---------------------------------------------------------------------------------------
// Factory, catalogue and configuration

TEST(PadraoNacionalProvider, NationalLayoutSelectsTheProviderWithTheCatalogueHostsForAnyMunicipality) {
  for (const int municipio : {3550308, 4314902, 9999999}) {
    SCOPED_TRACE(municipio);
    testsupport::TempDir dir;
    TVexaNFSeX c;
    c.Configuracoes().Arquivos().SetPathSalvar(dir.str());
    c.Configuracoes().Geral().LayoutNFSe = lnfsPadraoNacionalv1;
    c.Configuracoes().Geral().SetCodigoMunicipio(municipio);
    auto* p = dynamic_cast<TVexaNFSeProviderPadraoNacional*>(c.Provider().get());
    ASSERT_NE(p, nullptr);
    // The embedded catalogue names no version: the standard's current one.
    EXPECT_EQ(c.Configuracoes().Geral().Versao, ve101);
    const TConfigWebServices& ws = p->ConfigWebServices();
    EXPECT_EQ(ws.Producao().GerarNFSe, kSefinProducao);
    EXPECT_EQ(ws.Homologacao().GerarNFSe, kSefinRestrita);
    EXPECT_EQ(ws.Producao().EnviarEvento, kSefinProducao);
    EXPECT_EQ(ws.Homologacao().ConsultarNFSePorChave, kSefinRestrita);
    // Distribution below the data host's "/contribuintes"; parameters and DANFSe on it.
    EXPECT_EQ(ws.Producao().ConsultarDFe, "https://adn.nfse.gov.br/contribuintes");
    EXPECT_EQ(ws.Homologacao().ConsultarDFe, "https://adn.producaorestrita.nfse.gov.br/contribuintes");
    EXPECT_EQ(ws.Producao().ConsultarParam, "https://adn.nfse.gov.br");
    EXPECT_EQ(ws.Homologacao().ConsultarParam, "https://adn.producaorestrita.nfse.gov.br");
    EXPECT_EQ(ws.Producao().ObterDANFSE, "https://adn.nfse.gov.br");
    EXPECT_EQ(ws.Homologacao().ObterDANFSE, "https://adn.producaorestrita.nfse.gov.br");
  }
  // Every layout version of a catalogue municipality assigned to the provider.
  for (const TVersaoNFSe v : {ve100, ve101, ve200, ve204}) {
    SCOPED_TRACE(VersaoNFSeToStr(v));
    TVexaNFSeX c;
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderPadraoNacional*>(
                  TVexaNFSeXProviderManager::GetProvider(&c, proPadraoNacional, v).get()),
              nullptr);
  }
}

TEST(PadraoNacionalProvider, Configuration) {
  CenarioNacional s(Nacional(true));
  TVexaNFSeProviderPadraoNacional& p = s.Provedor();
  const TConfigGeral& g = p.ConfigGeral();
  EXPECT_EQ(g.QuebradeLinha, "|");
  EXPECT_EQ(g.ModoEnvio, meUnitario);
  EXPECT_EQ(g.NumMaxRpsGerar, 1);
  EXPECT_FALSE(g.ConsultaLote);
  EXPECT_TRUE(g.UseCertificateHTTP);
  EXPECT_EQ(g.Layout, loProprio);
  for (const TFormatoArq f : {g.FormatoArqEnvio, g.FormatoArqRetorno, g.FormatoArqEnvioSoap, g.FormatoArqRetornoSoap})
    EXPECT_EQ(f, tfaJson);
  EXPECT_EQ(g.FormatoArqRecibo, tfaXml);
  const auto& sv = g.ServicosDisponibilizados();
  const std::vector<bool> oferecidos = {sv.EnviarUnitario, sv.ConsultarNfseChave, sv.ConsultarRps,
                                        sv.EnviarEvento,   sv.ConsultarEvento,    sv.ConsultarDFe,
                                        sv.ConsultarParam, sv.ObterDANFSE};
  EXPECT_EQ(oferecidos, std::vector<bool>(8, true));
  const std::vector<bool> outros = {sv.EnviarLoteAssincrono, sv.EnviarLoteSincrono, sv.ConsultarSituacao,
                                    sv.ConsultarLote,        sv.ConsultarNfse,      sv.CancelarNfse,
                                    sv.SubstituirNfse,       sv.TestarEnvio};
  EXPECT_EQ(outros, std::vector<bool>(8, false));
  EXPECT_TRUE(g.Particularidades().AtendeReformaTributaria);
  EXPECT_EQ(s.c.Configuracoes().Geral().ServicosDisponibilizados().EnviarEvento, true);

  const TConfigWebServices& ws = p.ConfigWebServices();
  EXPECT_EQ(ws.VersaoDados, "1.01");
  EXPECT_EQ(ws.VersaoAtrib, "1.01");
  EXPECT_EQ(ws.AtribVerLote, "versao");

  const TConfigMsgDados& m = p.ConfigMsgDados();
  EXPECT_EQ(m.XmlRps().InfElemento, "infDPS");
  EXPECT_EQ(m.XmlRps().DocElemento, "DPS");
  EXPECT_EQ(m.EnviarEvento().InfElemento, "infPedReg");
  EXPECT_EQ(m.EnviarEvento().DocElemento, "pedRegEvento");
  for (int i = 0; i < TConfigMsgDados::NumDocElements; ++i) EXPECT_EQ(m.DocElement(i).xmlns, NameSpacePadraoNacional);
  EXPECT_EQ(m.DadosCabecalho, p.GetCabecalho());

  const TConfigAssinar& a = p.ConfigAssinar();
  EXPECT_TRUE(a.RpsGerarNFSe);
  EXPECT_TRUE(a.EnviarEvento);
  EXPECT_FALSE(a.Rps);
  EXPECT_FALSE(a.LoteGerarNFSe);

  const TConfigSchemas& x = p.ConfigSchemas();
  EXPECT_EQ(x.GerarNFSe, "DPS_v1.01.xsd");
  EXPECT_EQ(x.ConsultarNFSe, "DPS_v1.01.xsd");
  EXPECT_EQ(x.ConsultarNFSeRps, "DPS_v1.01.xsd");
  EXPECT_EQ(x.ConsultarEvento, "DPS_v1.01.xsd");
  EXPECT_EQ(x.EnviarEvento, "pedRegEvento_v1.01.xsd");
  EXPECT_EQ(x.Recepcionar, "***");
  EXPECT_EQ(x.CancelarNFSe, "***");
}

// The provider gives its writer and reader the national regime codes (the table itself is
// tested with the standard's common unit), not the ABRASF ones of the base.
TEST(PadraoNacionalProvider, RegimeCodesAreTheNationalOnesBothWays) {
  CenarioNacional s;
  TVexaNFSeProviderPadraoNacional& p = s.Provedor();
  TNFSe& n = s.Nota();
  n.RegimeEspecialTributacao = retCooperativa;
  EXPECT_NE(s.Dps().find("<regEspTrib>1</regEspTrib>"), std::string::npos);
  bool ok = false;
  EXPECT_EQ(p.StrToRegimeEspecialTributacao(ok, "3"), retMicroempresaMunicipal);
  EXPECT_TRUE(ok);
  EXPECT_EQ(p.RegimeEspecialTributacaoToStr(retNotarioRegistrador), "4");
  EXPECT_EQ(p.RegimeEspecialTributacaoDescricao(retNotarioRegistrador), "4 - Notário ou Registrador");
  EXPECT_EQ(p.RegimeEspecialTributacaoToStr(retMicroempresarioIndividual), "");
  ok = true;
  EXPECT_EQ(p.StrToRegimeEspecialTributacao(ok, "7"), retNenhum);
  EXPECT_FALSE(ok);
}

// The component's INI export and import of an invoice use the national form for this
// provider, and give back the invoice that writes the same DPS.
TEST(PadraoNacionalProvider, ComponentIniExportAndImportUseTheNationalForm) {
  CenarioNacional s;
  TNFSe& n = s.Nota();
  n.Servico.Discriminacao = "linha 1\r\nlinha 2";
  const std::string dps = s.Dps();
  const std::string ini = s.c.NotasFiscais().GerarIni();
  EXPECT_EQ(ini.rfind("[IdentificacaoNFSe]\r\nTipoXML=RPS\r\n[IdentificacaoRps]\r\n", 0), 0u) << ini;
  EXPECT_NE(ini.find("\r\nDiscriminacao=linha 1|linha 2\r\n"), std::string::npos);
  EXPECT_NE(ini.find("[tribFederal]"), std::string::npos);
  s.c.NotasFiscais().Clear();
  ASSERT_TRUE(s.c.NotasFiscais().LoadFromIni(ini));
  ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
  const TNFSe& lida = s.c.NotasFiscais().Items(0)->NFSe();
  EXPECT_EQ(lida.tpXML, txmlRPS);
  EXPECT_EQ(lida.Servico.Discriminacao, "linha 1\r\nlinha 2");
  EXPECT_EQ(s.Dps(), dps);
  EXPECT_EQ(s.c.NotasFiscais().GerarIni(), ini);
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
