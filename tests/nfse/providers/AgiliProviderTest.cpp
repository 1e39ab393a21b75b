// The Agili provider over the recording transport: configuration, factory and code
// tables, golden requests of every operation and how they travel (address, content
// type, empty SOAP action, no Authorization), the request checks, the catalogue's
// namespace and addresses, the canned answers of every operation, the masking of the
// saved RPS and request files, the signatures a caller switches on (checked by
// xmlsec1) and the embedded catalogue.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Agili.Provider.hpp"
#include "AgiliTestSupport.hpp"
#include "FamiliasTesteSupport.hpp"
#include "TestXmlsec.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXCatalogo.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaResources.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::SharedDir;
using testsupport::SourceDir;
using testsupport::WriteFile;

// The managing unit (the municipality's CNPJ) and the service of the test municipality.
constexpr const char* kUnidadeGestora = "01234567000199";
constexpr const char* kServico = "https://nfse.cidade.teste/api/";

struct Endereco {
  const char* Chave;
  const char* Operacao;
};
const Endereco kEnderecos[] = {
    {"Recepcionar", "EnviarLoteRps"},        {"GerarNFSe", "GerarNfse"},
    {"ConsultarLote", "ConsultarLoteRps"},   {"ConsultarNFSeRps", "ConsultarNfseRps"},
    {"ConsultarNFSe", "ConsultarNfseFaixa"}, {"ConsultarNFSePorFaixa", "ConsultarNfseFaixa"},
    {"CancelarNFSe", "CancelarNfse"},        {"SubstituirNFSe", "SubstituirNfse"},
};

struct OpcoesAgili {
  bool Producao = true;
  bool ComNameSpace = true;
  bool ComEnderecos = true;
  // The range query's own address (without it the catalogue gives the lot's).
  bool ComFaixa = true;
  bool CertificadoReal = false;
};

// The family's scene: the test municipality with the family's addresses and namespace
// in the environment's keys, the issuer's digital key and the managing unit.
std::unique_ptr<Cenario> Novo(const OpcoesAgili& a = {}) {
  OpcoesCenario o;
  o.Provedor = "Agili";
  o.Producao = a.Producao;
  o.ComEnderecos = false;
  o.CertificadoReal = a.CertificadoReal;
  o.WSUser.clear();
  o.WSSenha.clear();
  auto s = std::make_unique<Cenario>(o);
  TConfiguracoesNFSe& cfg = s->c.Configuracoes();
  const std::string amb = a.Producao ? "Pro" : "Hom";
  auto& linhas = cfg.WebServices().Params;
  if (a.ComEnderecos)
    for (const Endereco& e : kEnderecos)
      if (a.ComFaixa || std::string(e.Chave) != "ConsultarNFSePorFaixa")
        linhas.push_back(amb + e.Chave + "=" + kServico + e.Operacao);
  if (a.ComNameSpace) linhas.push_back(amb + "XMLNameSpace=" + kNsAgiliTeste);
  cfg.Geral().Emitente().WSChaveAcesso = kChaveDigital;
  cfg.Geral().CNPJPrefeitura = kUnidadeGestora;
  cfg.Geral().SetCodigoMunicipio(kMunicipioTeste);
  // The family's schema is not public; the requests are checked here.
  s->c.Provider()->ConfigSchemas().Validar = false;
  return s;
}

TVexaNFSeProviderAgili& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderAgili*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor Agili");
  return *p;
}

// A national invoice of the family's test data with that RPS number.
TNFSe& Nota(Cenario& s, const std::string& NumeroRps) {
  TNFSe& n = s.c.NotasFiscais().New()->NFSe();
  PreencherNacional(n);
  n.IdentificacaoRps.Numero = NumeroRps;
  return n;
}

// ---- Answers

std::string Resposta(const std::string& Raiz, const std::string& Corpo) {
  return "<" + Raiz + " xmlns=\"" + kNsAgiliTeste + "\">" + Corpo + "</" + Raiz + ">";
}

std::string Mensagem(const std::string& Codigo, const std::string& Texto, const std::string& Correcao = "") {
  return "<MensagemRetorno><Codigo>" + Codigo + "</Codigo><Mensagem>" + Texto + "</Mensagem><Correcao>" + Correcao +
         "</Correcao></MensagemRetorno>";
}

// An issued NFS-e as the service returns it; without RPS number the declaration has no
// IdentificacaoRps, and without declaration there is none.
std::string Nfse(const std::string& Numero, const std::string& NumeroRps, bool ComDeclaracao = true) {
  std::string r = "<Nfse>";
  if (!Numero.empty()) r += "<Numero>" + Numero + "</Numero>";
  r += "<CodigoAutenticidade>AUT-" + Numero + "</CodigoAutenticidade><DataEmissao>2026-03-11T08:15:00</DataEmissao>"
       "<SituacaoNfse><Codigo>-8</Codigo></SituacaoNfse>";
  if (ComDeclaracao) {
    r += "<DeclaracaoPrestacaoServico><IdentificacaoPrestador><CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj>"
         "<InscricaoMunicipal>12345</InscricaoMunicipal></IdentificacaoPrestador><Rps>";
    if (!NumeroRps.empty())
      r += "<IdentificacaoRps><Numero>" + NumeroRps + "</Numero><Serie>A1</Serie><Tipo>-2</Tipo></IdentificacaoRps>";
    r += "<DataEmissao>2026-03-10</DataEmissao></Rps><ValorServicos>1500.50</ValorServicos>"
         "<ValorLiquido>1484.25</ValorLiquido></DeclaracaoPrestacaoServico>";
  }
  return r + "</Nfse>";
}

// The next answer of the service (a fresh recording transport: only it is given).
void Responder(Cenario& s, const std::string& Corpo) {
  s.http = &TDFeHttpTeste::Instalar(s.c.SSL());
  s.http->Responder(200, Corpo);
}

std::string Recebido(const std::string& Corpo = "") {
  return Resposta("GerarNfseResposta",
                  "<DataRecebimento>2026-03-11T08:15:00</DataRecebimento><Protocolo>PROT-77</Protocolo>" + Corpo);
}

// ---- Operations of the component

void EmitirUnitario(Cenario& s) { s.c.Emitir("31", meUnitario, false); }
void EmitirLote(Cenario& s) { s.c.Emitir("31", meLoteAssincrono, false); }

TInfCancelamento Cancelamento() {
  TInfCancelamento inf;
  inf.NumeroNFSe = "2026000123";
  inf.CodCancelamento = "2";
  inf.MotCancelamento = "Servico nao prestado & cobrado";
  return inf;
}

// The local names of the elements of a document in document order (every level).
void Nomes(const TVexaXmlNode* n, std::vector<std::string>& v) {
  for (const TVexaXmlNode* f : n->Childrens())
    if (f->NodeType() == ntElement) {
      v.push_back(f->LocalName());
      Nomes(f, v);
    }
}
// The local names of the root's child elements.
std::vector<std::string> Elementos(const std::string& xml) {
  TVexaXmlDocument d;
  d.LoadFromXml(xml);
  std::vector<std::string> v;
  for (const TVexaXmlNode* f : d.Root()->Childrens())
    if (f->NodeType() == ntElement) v.push_back(f->LocalName());
  return v;
}
std::vector<std::string> Estrutura(const std::string& xml) {
  TVexaXmlDocument d;
  d.LoadFromXml(xml);
  std::vector<std::string> v{d.Root()->LocalName()};
  Nomes(d.Root(), v);
  return v;
}

}  // namespace

TEST(Agili, FactoryConfigurationAndCodeTables) {
  for (TVersaoNFSe v : {ve100, ve101, ve201, ve204})
    EXPECT_TRUE(TVexaNFSeXProviderManager::Registrado(proAgili, v)) << VersaoNFSeToStr(v);

  auto s = Novo();
  TVexaNFSeProviderAgili& p = Provedor(*s);
  const TConfigGeral& g = p.GetConfigGeral();
  EXPECT_EQ(g.Layout, loProprio);
  EXPECT_EQ(g.Identificador, "");
  EXPECT_FALSE(g.UseCertificateHTTP);
  EXPECT_FALSE(g.UseAuthorizationHeader);
  EXPECT_EQ(g.ModoEnvio, meLoteAssincrono);
  EXPECT_EQ(g.NumMinRpsEnviar, 2);
  EXPECT_TRUE(g.ConsultaPorFaixa);
  EXPECT_EQ(g.NumMaxRpsEnviar, 50);
  EXPECT_EQ(g.NumMaxRpsGerar, 1);
  EXPECT_TRUE(g.DetalharServico);
  EXPECT_FALSE(g.Autenticacao().RequerCertificado);
  EXPECT_TRUE(g.Autenticacao().RequerChaveAcesso);
  const auto& sv = g.ServicosDisponibilizados();
  EXPECT_TRUE(sv.EnviarLoteAssincrono && sv.EnviarUnitario && sv.ConsultarLote && sv.ConsultarRps &&
              sv.ConsultarFaixaNfse && sv.CancelarNfse && sv.SubstituirNfse);
  EXPECT_FALSE(sv.EnviarLoteSincrono || sv.ConsultarSituacao || sv.ConsultarNfse || sv.ConsultarLinkNfse ||
               sv.ConsultarServicoPrestado || sv.TestarEnvio);
  EXPECT_TRUE(g.Particularidades().PermiteTagOutrasInformacoes && g.Particularidades().PermiteMaisDeUmServico);
  const TConfigMsgDados& m = p.GetConfigMsgDados();
  for (const TDocElement* d : {&m.XmlRps(), &m.LoteRps(), &m.GerarNFSe(), &m.ConsultarLote(), &m.ConsultarNFSeRps(),
                               &m.ConsultarNFSePorFaixa(), &m.CancelarNFSe(), &m.SubstituirNFSe()})
    EXPECT_EQ(d->xmlns, kNsAgiliTeste);
  EXPECT_EQ(m.GerarNFSe().DocElemento, "GerarNfseEnvio");
  EXPECT_EQ(m.LoteRps().DocElemento, "EnviarLoteRpsEnvio");
  EXPECT_EQ(m.CancelarNFSe().DocElemento, "CancelarNfseEnvio");
  const TConfigSchemas& sc = p.GetConfigSchemas();
  for (const std::string* x : {&sc.Recepcionar, &sc.GerarNFSe, &sc.ConsultarLote, &sc.ConsultarNFSeRps,
                               &sc.ConsultarNFSePorFaixa, &sc.CancelarNFSe, &sc.SubstituirNFSe})
    EXPECT_EQ(*x, "nfse_v_1.00.xsd");
  const TConfigAssinar& a = p.GetConfigAssinar();
  EXPECT_FALSE(a.Rps || a.LoteRps || a.RpsGerarNFSe || a.LoteGerarNFSe || a.CancelarNFSe || a.SubstituirNFSe);
  // A fresh provider validates (the scene turns validation off).
  EXPECT_TRUE(TVexaNFSeXProvider::Criar<TVexaNFSeProviderAgili>(&s->c)->GetConfigSchemas().Validar);

  // The layout's code tables, through the provider.
  bool ok = false;
  EXPECT_EQ(p.SimNaoToStr(snSim), "1");
  EXPECT_EQ(p.StrToSimNao(ok, "x"), snNao);
  EXPECT_EQ(p.RegimeEspecialTributacaoToStr(retCooperativa), "-4");
  EXPECT_EQ(p.StrToRegimeEspecialTributacao(ok, "-1"), retNenhum);
  EXPECT_EQ(p.RegimeEspecialTributacaoDescricao(retEstimativa), "2 - Estimativa");
  EXPECT_EQ(p.ResponsavelRetencaoToStr(rtIntermediario), "-2");
  EXPECT_EQ(p.StrToResponsavelRetencao(ok, "-3"), rtPrestador);
  EXPECT_EQ(p.TipoRPSToStr(trRPS), "-2");
  EXPECT_EQ(p.StrToTipoRPS(ok, "-5"), trCupom);
  // A fixed ISS written as "-8" reads back as fixed; an unknown text as due.
  EXPECT_EQ(p.ExigibilidadeISSToStr(exiISSFixo), "-8");
  EXPECT_EQ(p.StrToExigibilidadeISS(ok, "-8"), exiISSFixo);
  EXPECT_TRUE(ok);
  EXPECT_EQ(p.StrToExigibilidadeISS(ok, "9"), exiExigivel);
  EXPECT_FALSE(ok);
}

// Every request against its golden text, with the address of its operation, POSTed as
// "application/xml" with an empty SOAP action and without Authorization.
TEST(Agili, GoldenRequestsAndHowTheyTravel) {
  struct Caso {
    const char* Arquivo;
    const char* Operacao;
    std::function<void(Cenario&)> Executar;
  };
  const Caso casos[] = {
      {"agili_gerar_nfse.xml", "GerarNfse",
       [](Cenario& s) {
         Nota(s, "42");
         EmitirUnitario(s);
       }},
      {"agili_enviar_lote.xml", "EnviarLoteRps",
       [](Cenario& s) {
         Nota(s, "42");
         Nota(s, "43");
         EmitirLote(s);
       }},
      {"agili_consultar_lote.xml", "ConsultarLoteRps", [](Cenario& s) { s.c.ConsultarLoteRps("PROT-77"); }},
      {"agili_consultar_rps.xml", "ConsultarNfseRps", [](Cenario& s) { s.c.ConsultarNFSePorRps("42", "A1", "-2"); }},
      {"agili_consultar_faixa.xml", "ConsultarNfseFaixa", [](Cenario& s) { s.c.ConsultarNFSePorFaixa("10", "12"); }},
      {"agili_cancelar.xml", "CancelarNfse",
       [](Cenario& s) {
         TInfCancelamento inf = Cancelamento();
         s.c.CancelarNFSe(inf);
       }},
      {"agili_substituir.xml", "SubstituirNfse",
       [](Cenario& s) {
         Nota(s, "44");
         TInfCancelamento inf = Cancelamento();
         s.c.SubstituirNFSe(inf);
       }},
  };
  const auto pasta = SourceDir() / "tests/nfse/providers/golden";
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Arquivo);
    auto s = Novo();
    c.Executar(*s);
    ASSERT_EQ(s->http->Requisicoes().size(), 1u);
    const auto& req = s->Ultima();
    EXPECT_EQ(req.Body, Trim(ReadFile(pasta / c.Arquivo)));
    EXPECT_EQ(req.URL, std::string(kServico) + c.Operacao);
    EXPECT_EQ(req.Method, "POST");
    EXPECT_EQ(req.MimeType, "application/xml");
    EXPECT_TRUE(req.HasHeader("SOAPAction"));
    EXPECT_EQ(req.Header("SOAPAction"), "");
    EXPECT_FALSE(req.HasHeader("Authorization"));
    EXPECT_EQ(req.Body.find("Envelope"), std::string::npos);
  }
}

TEST(Agili, UnitSendAndLotOfTwo) {
  {
    auto s = Novo();
    Nota(*s, "42");
    EmitirUnitario(*s);
    const std::string& body = s->Ultima().Body;
    EXPECT_EQ(Filhos(body, ""), (std::vector<std::string>{"UnidadeGestora", "DeclaracaoPrestacaoServico"}));
    EXPECT_EQ(Texto(body, "UnidadeGestora"), kUnidadeGestora);
    EXPECT_EQ(body.find("LoteRps"), std::string::npos);
    EXPECT_EQ(body.find("InfDeclaracaoPrestacaoServico"), std::string::npos);
    // The declaration is the RPS's, in the message's namespace.
    EXPECT_EQ(Texto(body, "DeclaracaoPrestacaoServico/Rps/IdentificacaoRps/Numero"), "42");
    EXPECT_EQ(Filhos(body, "DeclaracaoPrestacaoServico").back(), "Versao");
  }
  {
    auto s = Novo();
    Nota(*s, "42");
    Nota(*s, "43");
    // The automatic mode is the provider's: the asynchronous lot.
    s->c.Emitir("31", meAutomatico, false);
    const std::string& body = s->Ultima().Body;
    EXPECT_EQ(Filhos(body, ""), (std::vector<std::string>{"UnidadeGestora", "LoteRps", "Versao"}));
    EXPECT_EQ(Texto(body, "Versao"), "1.00");
    EXPECT_EQ(Filhos(body, "LoteRps"),
              (std::vector<std::string>{"NumeroLote", "IdentificacaoPrestador", "QuantidadeRps", "ListaRps"}));
    EXPECT_EQ(Texto(body, "LoteRps/NumeroLote"), "31");
    EXPECT_EQ(Texto(body, "LoteRps/QuantidadeRps"), "2");
    EXPECT_EQ(Filhos(body, "LoteRps/ListaRps"),
              (std::vector<std::string>{"DeclaracaoPrestacaoServico", "DeclaracaoPrestacaoServico"}));
    EXPECT_EQ(Texto(body, "LoteRps/IdentificacaoPrestador/ChaveDigital"), kChaveDigital);
    EXPECT_EQ(s->c.NotasFiscais().Items(1)->NFSe().NumeroLote, "31");
  }
}

// The issuer's document: 14 digits a CNPJ, any other count a CPF, none an empty group;
// an empty managing unit still gives its element. Values are escaped.
TEST(Agili, IssuerIdentificationManagingUnitAndEscaping) {
  struct Caso {
    const char* CNPJ;
    const char* CpfCnpj;
  };
  for (const Caso& c : {Caso{"11.222.333/0001-81", "<Cnpj>11222333000181</Cnpj>"},
                        Caso{"123.456.789-09", "<Cpf>12345678909</Cpf>"}, Caso{"", ""}}) {
    SCOPED_TRACE(c.CNPJ);
    auto s = Novo();
    s->c.Configuracoes().Geral().Emitente().CNPJ = c.CNPJ;
    s->c.ConsultarLoteRps("P1");
    EXPECT_NE(s->Ultima().Body.find("<CpfCnpj>" + std::string(c.CpfCnpj) + "</CpfCnpj>"), std::string::npos)
        << s->Ultima().Body;
  }
  auto s = Novo();
  s->c.Configuracoes().Geral().CNPJPrefeitura.clear();
  s->c.Configuracoes().Geral().Emitente().InscMun = "12<34>&";
  s->c.ConsultarNFSePorRps("4<2", "A&1", "-2");
  const std::string& body = s->Ultima().Body;
  EXPECT_NE(body.find("<UnidadeGestora></UnidadeGestora>"), std::string::npos) << body;
  EXPECT_EQ(Texto(body, "IdentificacaoPrestador/InscricaoMunicipal"), "12<34>&");
  EXPECT_EQ(Texto(body, "IdentificacaoRps/Numero"), "4<2");
  EXPECT_EQ(Texto(body, "IdentificacaoRps/Serie"), "A&1");
}

// The shape of our requests against real requests of the family.
TEST(Agili, RequestsHaveTheShapeOfRealOnes) {
  const std::string pasta = "samples/uninfe_examples/AGILI/1.00/";
  QV_REQUIRE_SHARED(pasta + "CancelarNfseEnvio-ped-cannfse.xml");
  {
    auto s = Novo();
    s->c.Configuracoes().Geral().Emitente().CNPJ = "06117473000";
    TInfCancelamento inf = Cancelamento();
    s->c.CancelarNFSe(inf);
    EXPECT_EQ(Estrutura(s->Ultima().Body),
              Estrutura(ReadFile(SharedDir() / (pasta + "CancelarNfseEnvio-ped-cannfse.xml"))));
  }
  {
    auto s = Novo();
    s->c.Configuracoes().Geral().Emitente().CNPJ = "06117473000";
    s->c.ConsultarNFSePorFaixa("1", "2");
    EXPECT_EQ(Estrutura(s->Ultima().Body),
              Estrutura(ReadFile(SharedDir() / (pasta + "ConsultarNfseFaixaEnvio-ped-sitnfse.xml"))));
  }
  {
    auto s = Novo();
    Nota(*s, "42");
    EmitirUnitario(*s);
    EXPECT_EQ(Elementos(s->Ultima().Body),
              Elementos(ReadFile(SharedDir() / (pasta + "GerarNfseEnvio-env-loterps.xml"))));
  }
}

// Each failing check records its item and nothing is sent.
TEST(Agili, RequestChecks) {
  struct Caso {
    const char* Nome;
    std::function<void(Cenario&)> Executar;
    std::function<TNFSeWebserviceResponse&(Cenario&)> Resposta;
    std::vector<Item> Erros;
  };
  auto emite = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().Emite(); };
  auto lote = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); };
  auto rps = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); };
  auto nfse = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); };
  auto canc = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); };
  auto cancelar = [](const char* Numero, const char* Codigo, const char* Motivo) {
    return [=](Cenario& s) {
      TInfCancelamento inf;
      inf.NumeroNFSe = Numero;
      inf.CodCancelamento = Codigo;
      inf.MotCancelamento = Motivo;
      s.c.CancelarNFSe(inf);
    };
  };
  const Caso casos[] = {
      {"lote de um RPS",
       [](Cenario& s) {
         Nota(s, "42");
         EmitirLote(s);
       },
       emite, {{"X005", Desc005(2, 1), ""}}},
      {"lote sem numero",
       [](Cenario& s) {
         Nota(s, "42");
         s.c.Emitir("", meUnitario, false);
       },
       emite, {{"X111", "Número do Lote não informado.", ""}}},
      {"protocolo", [](Cenario& s) { s.c.ConsultarLoteRps(" "); }, lote,
       {{"X101", "Número do Protocolo não informado.", ""}}},
      {"numero do rps", [](Cenario& s) { s.c.ConsultarNFSePorRps("", "A1", "-2"); }, rps,
       {{"X102", "Número do RPS não informado.", ""}}},
      {"serie do rps", [](Cenario& s) { s.c.ConsultarNFSePorRps("42", "", "-2"); }, rps,
       {{"X103", "Série do Rps não informada.", ""}}},
      {"tipo do rps", [](Cenario& s) { s.c.ConsultarNFSePorRps("42", "A1", ""); }, rps,
       {{"X104", "Tipo do Rps não informado.", ""}}},
      {"numero inicial", [](Cenario& s) { s.c.ConsultarNFSePorFaixa("", "12"); }, nfse,
       {{"X105", "Número Inicial da NFSe não informado.", ""}}},
      {"numero final", [](Cenario& s) { s.c.ConsultarNFSePorFaixa("10", ""); }, nfse,
       {{"X106", "Número Final da NFSe não informado.", ""}}},
      // The query by period comes here too and needs the numbers.
      {"periodo", [](Cenario& s) { s.c.ConsultarNFSePorPeriodo(46082, 46090); }, nfse,
       {{"X105", "Número Inicial da NFSe não informado.", ""}}},
      {"numero da nfse", cancelar("", "2", "motivo"), canc, {{"X108", "Número da NFSe não informado.", ""}}},
      {"codigo", cancelar("7", "", "motivo"), canc, {{"X109", "Código de Cancelamento não informado.", ""}}},
      {"motivo", cancelar("7", "2", ""), canc, {{"X110", "Motivo do Cancelamento não informado.", ""}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    auto s = Novo();
    c.Executar(*s);
    TNFSeWebserviceResponse& r = c.Resposta(*s);
    EXPECT_EQ(Itens(r.Erros()), c.Erros);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_TRUE(s->http->Requisicoes().empty());
  }
}

// What the installation's catalogue must add for the test municipality: ALinha, in its
// section or the family's.
std::string Correcao(const std::string& ALinha) {
  return "Acrescente a linha \"" + ALinha +
         "\" à seção [9999901] (Cidade Teste) ou à seção [Agili] (todos os municípios do provedor) do catálogo de "
         "municípios da instalação (VexaNFSeXServicos.ini).";
}

// The missing address of an operation: the reception key, or the operation's own.
std::string CorrecaoEndereco(const std::string& AAmbiente, const std::string& AOperacao) {
  return Correcao(AAmbiente + "Recepcionar=<endereço do serviço>\" (todas as operações) ou \"" + AAmbiente +
                  AOperacao + "=<endereço da operação>");
}

// Addresses and namespace come from the catalogue: without them nothing goes out, and the
// error says which key the installation's catalogue must add.
TEST(Agili, CatalogueAddressesAndNamespace) {
  // The keys the installation adds, in the message and, with the sections, in the correction.
  auto semURLPro = [](const char* AOperacao) { return FaltaEndereco("Agili", true, AOperacao).Descricao; };
  {
    OpcoesAgili a;
    a.ComEnderecos = false;
    auto s = Novo(a);
    Nota(*s, "42");
    EmitirUnitario(*s);
    EXPECT_EQ(Itens(s->c.WebService().Emite().Erros()),
              (std::vector<Item>{{"X999", semURLPro("GerarNFSe"), CorrecaoEndereco("Pro", "GerarNFSe")}}));
    EXPECT_TRUE(s->http->Requisicoes().empty());
  }
  {
    OpcoesAgili a;
    a.ComEnderecos = false;
    a.Producao = false;
    auto s = Novo(a);
    s->c.ConsultarLoteRps("P1");
    EXPECT_EQ(Itens(s->c.WebService().ConsultaLoteRps().Erros()),
              (std::vector<Item>{{"X999", FaltaEndereco("Agili", false, "ConsultarLote").Descricao,
                                  CorrecaoEndereco("Hom", "ConsultarLote")}}));
  }
  {
    // The range query never goes to the lot's address the catalogue falls back to.
    OpcoesAgili a;
    a.ComFaixa = false;
    auto s = Novo(a);
    s->c.ConsultarNFSePorFaixa("1", "2");
    EXPECT_EQ(Itens(s->c.WebService().ConsultaNFSe().Erros()),
              (std::vector<Item>{{"X999", semURLPro("ConsultarNFSePorFaixa"),
                                  CorrecaoEndereco("Pro", "ConsultarNFSePorFaixa")}}));
    EXPECT_TRUE(s->http->Requisicoes().empty());
  }
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao);
    OpcoesAgili a;
    a.ComNameSpace = false;
    a.Producao = producao;
    const std::string amb = producao ? "Pro" : "Hom";
    const Item erro{"X999",
                    "Não informado o XMLNameSpace do provedor Agili no catálogo de municípios (chave " +
                        amb + "XMLNameSpace), favor entrar em contato com a Prefeitura ou Provedor.",
                    Correcao(amb + "XMLNameSpace=<namespace das mensagens>")};
    auto s = Novo(a);
    Nota(*s, "42");
    Nota(*s, "43");
    const std::vector<std::pair<std::function<void()>, TNFSeWebserviceResponse*>> ops = {
        {[&] { EmitirUnitario(*s); }, &s->c.WebService().Emite()},
        {[&] { EmitirLote(*s); }, &s->c.WebService().Emite()},
        {[&] { s->c.ConsultarLoteRps("P1"); }, &s->c.WebService().ConsultaLoteRps()},
        {[&] { s->c.ConsultarNFSePorRps("42", "A1", "-2"); }, &s->c.WebService().ConsultaNFSeporRps()},
        {[&] { s->c.ConsultarNFSePorFaixa("1", "2"); }, &s->c.WebService().ConsultaNFSe()},
        {[&] {
           TInfCancelamento inf = Cancelamento();
           s->c.CancelarNFSe(inf);
         },
         &s->c.WebService().CancelaNFSe()},
    };
    for (const auto& [executar, resposta] : ops) {
      executar();
      EXPECT_EQ(Itens(resposta->Erros()), std::vector<Item>{erro});
    }
    // The substitution, with one invoice.
    s->c.NotasFiscais().Clear();
    Nota(*s, "44");
    TInfCancelamento inf = Cancelamento();
    s->c.SubstituirNFSe(inf);
    EXPECT_EQ(Itens(s->c.WebService().SubstituiNFSe().Erros()), std::vector<Item>{erro});
    EXPECT_TRUE(s->http->Requisicoes().empty());
  }
}

// With validation on, the schema file of the schema folder checks every request; without
// the file the operation stops with an X800 naming it before anything is sent.
TEST(Agili, SchemaValidation) {
  auto s = Novo();
  s->c.Provider()->ConfigSchemas().Validar = true;
  s->c.Configuracoes().Geral().MontarPathSchema = false;
  s->c.Configuracoes().Geral().SetSSLXmlSignLib(xsLibXml2);
  s->c.ConsultarLoteRps("P1");
  const TNFSeEventoCollection& semSchema = s->c.WebService().ConsultaLoteRps().Erros();
  ASSERT_EQ(semSchema.Count(), 1);
  EXPECT_EQ(semSchema.Items(0).Codigo, "X800");
  EXPECT_NE(semSchema.Items(0).Descricao.find("nfse_v_1.00.xsd"), std::string::npos) << semSchema.Items(0).Descricao;
  EXPECT_TRUE(s->http->Requisicoes().empty());

  // A lax schema that knows only the lot query's root.
  WriteFile(s->dir / "nfse_v_1.00.xsd",
            std::string("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"") +
                kNsAgiliTeste +
                "\" elementFormDefault=\"qualified\"><xs:element name=\"ConsultarLoteRpsEnvio\"><xs:complexType>"
                "<xs:sequence><xs:any processContents=\"skip\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
                "</xs:sequence></xs:complexType></xs:element></xs:schema>");
  Responder(*s, Resposta("ConsultarLoteRpsResposta", "<Situacao>2</Situacao>"));
  s->c.ConsultarLoteRps("P1");
  EXPECT_TRUE(s->c.WebService().ConsultaLoteRps().Sucesso);
  EXPECT_EQ(s->http->Requisicoes().size(), 1u);
  s->c.ConsultarNFSePorRps("42", "A1", "-2");
  const auto erros = Itens(s->c.WebService().ConsultaNFSeporRps().Erros());
  ASSERT_EQ(erros.size(), 1u);
  EXPECT_EQ(erros[0].Codigo, "X800");
  EXPECT_EQ(erros[0].Descricao.rfind("Erro de Validação: ", 0), 0u) << erros[0].Descricao;
  EXPECT_EQ(s->http->Requisicoes().size(), 1u);
}

TEST(Agili, SynchronousLotIsNotServed) {
  auto s = Novo();
  Nota(*s, "42");
  Nota(*s, "43");
  s->c.Emitir("31", meLoteSincrono, false);
  const TNFSeEmiteResponse& r = s->c.WebService().Emite();
  EXPECT_EQ(Itens(r.Erros()),
            (std::vector<Item>{
                {"X999", "Serviço Recepcionar Síncrono não implementado para este provedor.", ""}}));
  EXPECT_FALSE(r.Sucesso);
  EXPECT_TRUE(s->http->Requisicoes().empty());
  // The lot message was built all the same.
  EXPECT_EQ(r.ArquivoEnvio.rfind("<EnviarLoteRpsEnvio", 0), 0u) << r.ArquivoEnvio;
}

TEST(Agili, UnitSendAnswers) {
  {
    // The NFS-e goes into the invoice of its RPS and is saved; the receipt and protocol
    // are the answer's.
    auto s = Novo();
    Nota(*s, "42");
    Responder(*s, Recebido(Nfse("2026000123", "42")));
    EmitirUnitario(*s);
    const TNFSeEmiteResponse& r = s->c.WebService().Emite();
    EXPECT_TRUE(r.Sucesso) << testing::PrintToString(Itens(r.Erros()));
    EXPECT_EQ(r.Protocolo, "PROT-77");
    EXPECT_DOUBLE_EQ(r.Data, EncodeDateTime(2026, 3, 11, 8, 15, 0));
    ASSERT_EQ(s->c.NotasFiscais().Count(), 1);
    const TNotaFiscal& nota = *s->c.NotasFiscais().Items(0);
    EXPECT_EQ(nota.NFSe().Numero, "2026000123");
    EXPECT_EQ(nota.NFSe().CodigoVerificacao, "AUT-2026000123");
    EXPECT_NE(nota.XmlNfseArmazenado().find("<Numero>2026000123</Numero>"), std::string::npos);
    EXPECT_FALSE(nota.NomeArq.empty());
    const TNFSeWebserviceResponse& base = r;
    EXPECT_EQ(base.NumeroNota, "2026000123");
    EXPECT_EQ(base.CodigoVerificacao, "AUT-2026000123");
    ASSERT_EQ(r.Resumos().Count(), 1);
    EXPECT_EQ(r.Resumos().Items(0).NumeroRps, "42");
  }
  {
    // Received, not processed yet (a protocol, no NFS-e): no error, the protocol kept for
    // the query that brings the NFS-e later.
    auto s = Novo();
    Nota(*s, "42");
    Responder(*s, Recebido());
    EmitirUnitario(*s);
    const TNFSeEmiteResponse& r = s->c.WebService().Emite();
    EXPECT_TRUE(r.Sucesso) << testing::PrintToString(Itens(r.Erros()));
    EXPECT_EQ(r.Protocolo, "PROT-77");
    EXPECT_EQ(s->c.NotasFiscais().Items(0)->NFSe().Numero, "");
  }
  {
    // Neither NFS-e nor protocol in the answer.
    auto s = Novo();
    Nota(*s, "42");
    Responder(*s, Resposta("GerarNfseResposta", "<DataRecebimento>2026-03-11T08:15:00</DataRecebimento>"));
    EmitirUnitario(*s);
    EXPECT_EQ(Itens(s->c.WebService().Emite().Erros()),
              (std::vector<Item>{{"X203", "Não foi retornado nenhuma NFSe.", ""}}));
    EXPECT_EQ(s->c.NotasFiscais().Items(0)->NFSe().Numero, "");
  }
  {
    // Without RPS identification the NFS-e is found by its own number, a new invoice
    // when no invoice has it.
    auto s = Novo();
    Nota(*s, "42").Numero = "2026000123";
    Responder(*s, Recebido(Nfse("2026000123", "")));
    EmitirUnitario(*s);
    EXPECT_TRUE(s->c.WebService().Emite().Sucesso);
    ASSERT_EQ(s->c.NotasFiscais().Count(), 1);
    EXPECT_EQ(s->c.NotasFiscais().Items(0)->NFSe().CodigoVerificacao, "AUT-2026000123");

    s->c.NotasFiscais().Items(0)->NFSe().Numero.clear();
    Responder(*s, Recebido(Nfse("2026000124", "")));
    EmitirUnitario(*s);
    ASSERT_EQ(s->c.NotasFiscais().Count(), 2);
    EXPECT_EQ(s->c.NotasFiscais().Items(1)->NFSe().Numero, "2026000124");
  }
  {
    // An NFS-e with neither number cannot be placed.
    auto s = Novo();
    Nota(*s, "42");
    Responder(*s, Recebido(Nfse("", "")));
    EmitirUnitario(*s);
    EXPECT_EQ(Itens(s->c.WebService().Emite().Erros()),
              (std::vector<Item>{{"X203", "Não foi retornado nenhuma NFSe.", ""}}));
    EXPECT_EQ(s->c.NotasFiscais().Count(), 1);
  }
}

TEST(Agili, ServiceMessagesAreErrors) {
  {
    // Two messages in the list: two errors, no success, and the NFS-e is loaded.
    auto s = Novo();
    Nota(*s, "42");
    Responder(*s, Recebido("<ListaMensagemRetorno>" + Mensagem(" E10 ", " Aliquota invalida ", "Corrija") +
                                     Mensagem("E11", "Tomador sem endereco") + "</ListaMensagemRetorno>" +
                                     Nfse("2026000123", "42")));
    EmitirUnitario(*s);
    const TNFSeEmiteResponse& r = s->c.WebService().Emite();
    EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"E10", "Aliquota invalida", "Corrija"},
                                                   {"E11", "Tomador sem endereco", ""}}));
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(s->c.NotasFiscais().Items(0)->NFSe().Numero, "2026000123");
  }
  {
    // Messages directly under the root.
    auto s = Novo();
    Responder(*s, Resposta("ConsultarLoteRpsResposta", Mensagem("E4", "Lote nao encontrado") +
                                                                     Mensagem("E5", "Protocolo invalido")));
    s->c.ConsultarLoteRps("P1");
    const auto& r = s->c.WebService().ConsultaLoteRps();
    EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"E4", "Lote nao encontrado", ""}, {"E5", "Protocolo invalido", ""}}));
    EXPECT_FALSE(r.Sucesso);
  }
  {
    // An empty answer and one that is no XML: the municipality's answer, not the connection.
    auto s = Novo();
    Responder(*s, "  ");
    s->c.ConsultarLoteRps("P1");
    EXPECT_EQ(CodigosErro(s->c.WebService().ConsultaLoteRps()), (std::vector<std::string>{"X999"}));
    Responder(*s, "<ConsultarLoteRpsResposta><Situacao>");
    s->c.ConsultarLoteRps("P1");
    const auto erros = Itens(s->c.WebService().ConsultaLoteRps().Erros());
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0].Codigo, "X999");
    EXPECT_EQ(erros[0].Descricao.rfind("Resposta ilegível da prefeitura: ", 0), 0u) << erros[0].Descricao;
  }
}

TEST(Agili, LotSendAndLotQueryAnswers) {
  auto s = Novo();
  Nota(*s, "42");
  Nota(*s, "43");
  // A lot send reads only receipt and protocol.
  Responder(*s, Resposta("EnviarLoteRpsResposta",
                                   "<DataRecebimento>2026-03-11T08:15:00</DataRecebimento><Protocolo>PROT-9</Protocolo>" +
                                       Nfse("2026000123", "42")));
  EmitirLote(*s);
  const TNFSeEmiteResponse& e = s->c.WebService().Emite();
  EXPECT_TRUE(e.Sucesso);
  EXPECT_EQ(e.Protocolo, "PROT-9");
  EXPECT_EQ(s->c.NotasFiscais().Items(0)->NFSe().Numero, "");

  // Two NFS-e of which one has no declaration: the other is loaded, in the invoice of
  // its RPS, and the malformed one is skipped.
  Responder(*s, Resposta("ConsultarLoteRpsResposta", "<Situacao>4</Situacao><ListaNfse>" +
                                                                  Nfse("2026000124", "43", false) +
                                                                  Nfse("2026000125", "043") + "</ListaNfse>"));
  s->c.ConsultarLoteRps("PROT-9");
  const auto& r = s->c.WebService().ConsultaLoteRps();
  EXPECT_TRUE(r.Sucesso) << testing::PrintToString(Itens(r.Erros()));
  EXPECT_EQ(r.Situacao, "4");
  ASSERT_EQ(s->c.NotasFiscais().Count(), 2);
  EXPECT_EQ(s->c.NotasFiscais().Items(0)->NFSe().Numero, "");
  EXPECT_EQ(s->c.NotasFiscais().Items(1)->NFSe().Numero, "2026000125");
  ASSERT_EQ(r.Resumos().Count(), 1);

  // A list that loads nothing, and an answer without list (still processing).
  Responder(*s, Resposta("ConsultarLoteRpsResposta", "<Situacao>4</Situacao><ListaNfse/>"));
  s->c.ConsultarLoteRps("PROT-9");
  EXPECT_EQ(CodigosErro(s->c.WebService().ConsultaLoteRps()), (std::vector<std::string>{"X203"}));
  Responder(*s, Resposta("ConsultarLoteRpsResposta", "<Situacao>2</Situacao>"));
  s->c.ConsultarLoteRps("PROT-9");
  EXPECT_TRUE(s->c.WebService().ConsultaLoteRps().Sucesso);
  EXPECT_EQ(s->c.WebService().ConsultaLoteRps().Situacao, "2");
}

TEST(Agili, QueryAnswers) {
  {
    auto s = Novo();
    Nota(*s, "42");
    Responder(*s, Resposta("ConsultarNfseRpsResposta", Nfse("2026000123", "42")));
    s->c.ConsultarNFSePorRps("42", "A1", "-2");
    const auto& r = s->c.WebService().ConsultaNFSeporRps();
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.NumeroRps, "42");
    EXPECT_EQ(static_cast<const TNFSeWebserviceResponse&>(r).NumeroNota, "2026000123");
    EXPECT_EQ(s->c.NotasFiscais().Items(0)->NFSe().CodigoVerificacao, "AUT-2026000123");

    Responder(*s, Resposta("ConsultarNfseRpsResposta", Mensagem("E10", "RPS nao encontrado")));
    s->c.ConsultarNFSePorRps("99", "A1", "-2");
    EXPECT_EQ(CodigosErro(s->c.WebService().ConsultaNFSeporRps()), (std::vector<std::string>{"E10", "X203"}));
  }
  {
    // The range: NFS-e of invoices the list does not hold become new invoices; a
    // malformed one in between does not stop the reading.
    auto s = Novo();
    Responder(*s, Resposta("ConsultarNfseFaixaResposta",
                                     "<ListaNfse>" + Nfse("10", "1") + Nfse("", "") + Nfse("12", "3") + "</ListaNfse>"));
    s->c.ConsultarNFSePorFaixa("10", "12");
    const auto& r = s->c.WebService().ConsultaNFSe();
    EXPECT_TRUE(r.Sucesso) << testing::PrintToString(Itens(r.Erros()));
    ASSERT_EQ(s->c.NotasFiscais().Count(), 2);
    EXPECT_EQ(s->c.NotasFiscais().Items(0)->NFSe().Numero, "10");
    EXPECT_EQ(s->c.NotasFiscais().Items(1)->NFSe().Numero, "12");
    EXPECT_EQ(r.Resumos().Count(), 2);
  }
  {
    // The period kind goes to the range address with the numbers.
    auto s = Novo();
    TInfConsultaNFSe inf;
    inf.tpConsulta = tcPorPeriodo;
    inf.NumeroIniNFSe = "10";
    inf.NumeroFinNFSe = "12";
    inf.DataInicial = EncodeDate(2026, 3, 1);
    inf.DataFinal = EncodeDate(2026, 3, 31);
    Responder(*s, Resposta("ConsultarNfseFaixaResposta", "<ListaNfse>" + Nfse("10", "1") + "</ListaNfse>"));
    s->c.ConsultarNFSeGenerico(inf);
    EXPECT_EQ(s->Ultima().URL, std::string(kServico) + "ConsultarNfseFaixa");
    EXPECT_EQ(Texto(s->Ultima().Body, "NumeroNfseInicial"), "10");
    EXPECT_TRUE(s->c.WebService().ConsultaNFSe().Sucesso);
    EXPECT_EQ(s->c.NotasFiscais().Count(), 1);
  }
}

TEST(Agili, CancellationAnswers) {
  auto s = Novo();
  auto cancelar = [&](const std::string& corpo) -> const TNFSeCancelaNFSeResponse& {
    Responder(*s, Resposta("CancelarNfseResposta", corpo));
    TInfCancelamento inf = Cancelamento();
    s->c.CancelarNFSe(inf);
    return s->c.WebService().CancelaNFSe();
  };
  {
    const auto& r = cancelar("<DataHora>2026-03-12T09:00:00</DataHora>"
                             "<ProtocoloRequerimentoCancelamento>REQ-5</ProtocoloRequerimentoCancelamento>");
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.Protocolo, "REQ-5");
    EXPECT_DOUBLE_EQ(r.Data, EncodeDateTime(2026, 3, 12, 9, 0, 0));
    EXPECT_DOUBLE_EQ(r.RetCancelamento().DataHora, r.Data);
  }
  EXPECT_TRUE(cancelar("<ProtocoloRequerimentoCancelamento>REQ-6</ProtocoloRequerimentoCancelamento>").Sucesso);
  {
    // Neither message nor confirmation: the cancellation is not confirmed.
    const auto& r = cancelar("");
    EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"X204", "Confirmação do Cancelamento não encontrada.", ""}}));
    EXPECT_FALSE(r.Sucesso);
  }
  EXPECT_EQ(CodigosErro(cancelar(Mensagem("E79", "Nota ja cancelada"))), (std::vector<std::string>{"E79"}));

  // The component's query after a cancellation asks the range of the cancelled number
  // (the layout has no query by number).
  s->c.Configuracoes().Geral().ConsultaAposCancelar = true;
  Responder(*s, Resposta("CancelarNfseResposta",
                         "<ProtocoloRequerimentoCancelamento>REQ-7</ProtocoloRequerimentoCancelamento>"));
  TInfCancelamento inf = Cancelamento();
  EXPECT_NO_THROW(s->c.CancelarNFSe(inf));
  EXPECT_TRUE(s->c.WebService().CancelaNFSe().Sucesso);
  ASSERT_EQ(s->http->Requisicoes().size(), 2u);
  EXPECT_EQ(s->Ultima().URL, std::string(kServico) + "ConsultarNfseFaixa");
  EXPECT_EQ(Texto(s->Ultima().Body, "NumeroNfseInicial"), "2026000123");
  EXPECT_EQ(Texto(s->Ultima().Body, "NumeroNfseFinal"), "2026000123");
}

TEST(Agili, SubstitutionAnswers) {
  auto s = Novo();
  Nota(*s, "44");
  Responder(*s, Resposta("SubstituirNfseResposta",
                                   "<RetSubstituicao><NfseSubstituida><DataHora>2026-03-12T09:00:00</DataHora>"
                                   "</NfseSubstituida><NfseSubstituidora>" +
                                       Nfse("2026000200", "44") + "</NfseSubstituidora></RetSubstituicao>"));
  TInfCancelamento inf = Cancelamento();
  s->c.SubstituirNFSe(inf);
  const auto& r = s->c.WebService().SubstituiNFSe();
  EXPECT_TRUE(r.Sucesso) << testing::PrintToString(Itens(r.Erros()));
  EXPECT_DOUBLE_EQ(r.RetCancelamento().DataHora, EncodeDateTime(2026, 3, 12, 9, 0, 0));
  EXPECT_EQ(r.NumNotaSubstituidora, "2026000200");
  EXPECT_EQ(s->c.NotasFiscais().Items(0)->NFSe().Numero, "2026000200");

  Responder(*s, Resposta("SubstituirNfseResposta", "<RetSubstituicao><NfseSubstituidora/></RetSubstituicao>"));
  s->c.SubstituirNFSe(inf);
  EXPECT_EQ(CodigosErro(s->c.WebService().SubstituiNFSe()), (std::vector<std::string>{"X203"}));
  // Nothing confirmed the substitution.
  Responder(*s, Resposta("SubstituirNfseResposta", ""));
  s->c.SubstituirNFSe(inf);
  EXPECT_EQ(Itens(s->c.WebService().SubstituiNFSe().Erros()),
            (std::vector<Item>{{"X205", "Retorno da Substituição não encontrado.", ""}}));
}

// The digital key is written into the RPS and the requests; the files the component
// saves show it masked.
TEST(Agili, SavedFilesMaskTheDigitalKey) {
  auto s = Novo();
  TConfiguracoesNFSe& cfg = s->c.Configuracoes();
  cfg.Geral().Salvar = true;
  cfg.WebServices().Salvar = true;
  cfg.Arquivos().Salvar = true;
  Nota(*s, "42");
  Responder(*s, Recebido());
  EmitirUnitario(*s);
  EXPECT_NE(s->Ultima().Body.find(std::string("<ChaveDigital>") + kChaveDigital + "</ChaveDigital>"),
            std::string::npos);
  const TNotaFiscal& nota = *s->c.NotasFiscais().Items(0);
  EXPECT_NE(nota.XmlRps.find(kChaveDigital), std::string::npos);

  int arquivos = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(s->dir.path())) {
    if (!e.is_regular_file() || e.path().extension() != ".xml") continue;
    const std::string texto = ReadFile(e.path());
    if (texto.find("ChaveDigital") == std::string::npos) continue;
    ++arquivos;
    EXPECT_EQ(texto.find(kChaveDigital), std::string::npos) << e.path();
    EXPECT_NE(texto.find("<ChaveDigital>********</ChaveDigital>"), std::string::npos) << e.path();
  }
  // The RPS file and the request file.
  EXPECT_GE(arquivos, 2);
  ASSERT_FALSE(nota.NomeArqRps.empty());
  EXPECT_NE(ReadFile(nota.NomeArqRps).find("<ChaveDigital>********</ChaveDigital>"), std::string::npos);

  // The lot file GerarLote writes, unit and lot forms alike.
  for (TmodoEnvio modo : {meUnitario, meLoteAssincrono}) {
    SCOPED_TRACE(modo == meUnitario ? "unit" : "lot");
    auto g = Novo();
    g->c.Configuracoes().Geral().Salvar = true;
    Nota(*g, "43");
    if (modo == meLoteAssincrono) Nota(*g, "44");
    g->c.GerarLote("77", 50, modo);
    const TNFSeEmiteResponse& r = g->c.WebService().Gerar();
    ASSERT_TRUE(r.Sucesso) << (r.Erros().Count() ? r.Erros().Items(0).Descricao : "");
    EXPECT_NE(r.ArquivoEnvio.find(kChaveDigital), std::string::npos);  // the lot as it would go out
    const std::string lote = ReadFile(r.NomeArq);
    EXPECT_EQ(lote.find(kChaveDigital), std::string::npos) << lote;
    EXPECT_NE(lote.find("<ChaveDigital>********</ChaveDigital>"), std::string::npos) << lote;
  }
}

// A digital key with accents goes out as the branch states it, in the lot's
// identification and in each declaration alike (never with its accents taken off: the
// municipality would get another key); no saved file holds it, as it is or
// transliterated, and no alert repeats it.
TEST(Agili, AccentedDigitalKeyGoesAsStatedAndIsNeverSavedInClear) {
  const std::string chave = "ChaveSe\xC3\xA7\xC3\xA3oA1";  // "ChaveSeçãoA1"
  auto s = Novo();
  TConfiguracoesNFSe& cfg = s->c.Configuracoes();
  cfg.Geral().Emitente().WSChaveAcesso = chave;
  cfg.Geral().Salvar = true;
  cfg.WebServices().Salvar = true;
  cfg.Arquivos().Salvar = true;
  Nota(*s, "42");
  Nota(*s, "43");
  Responder(*s, Recebido());
  EmitirLote(*s);
  const std::string& body = s->Ultima().Body;
  EXPECT_EQ(Texto(body, "LoteRps/IdentificacaoPrestador/ChaveDigital"), chave);
  size_t chaves = 0;
  for (size_t p = body.find("<ChaveDigital>"); p != std::string::npos; p = body.find("<ChaveDigital>", p + 1)) {
    ++chaves;
    EXPECT_EQ(body.compare(p, 14 + chave.size() + 15, "<ChaveDigital>" + chave + "</ChaveDigital>"), 0)
        << body.substr(p, 60);
  }
  EXPECT_EQ(chaves, 3u);  // the lot's and the two declarations'
  EXPECT_EQ(body.find("ChaveSecao"), std::string::npos);

  int arquivos = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(s->dir.path())) {
    if (!e.is_regular_file()) continue;
    const std::string texto = ReadFile(e.path());
    if (texto.find("ChaveDigital") == std::string::npos) continue;
    ++arquivos;
    for (const std::string& forma : {chave, std::string("ChaveSecaoA1"), std::string("ChaveSe&#231;")})
      EXPECT_EQ(texto.find(forma), std::string::npos) << e.path() << ": " << forma;
    EXPECT_NE(texto.find("<ChaveDigital>********</ChaveDigital>"), std::string::npos) << e.path();
  }
  EXPECT_GE(arquivos, 3);  // the RPS files and the request
  for (const auto& nota : {s->c.NotasFiscais().Items(0), s->c.NotasFiscais().Items(1)}) {
    EXPECT_EQ(nota->Alertas.find("ChaveSe"), std::string::npos) << nota->Alertas;
    EXPECT_NE(nota->Alertas.find("ChaveDigital"), std::string::npos) << nota->Alertas;  // its size is told
  }
}

// Signing switched on by a caller: the RPS is never signed (its declaration has no
// identifier once inside a message), each message is signed whole, and every
// signature of a request as sent verifies.
TEST(Agili, SignaturesOfTheRequestsAsSentVerify) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesAgili a;
  a.CertificadoReal = true;
  auto s = Novo(a);
  TConfigAssinar& sig = s->c.Provider()->ConfigAssinar();
  sig.Rps = sig.LoteRps = sig.RpsGerarNFSe = sig.LoteGerarNFSe = true;
  sig.ConsultarLote = sig.CancelarNFSe = sig.RpsSubstituirNFSe = sig.SubstituirNFSe = true;
  s->c.Configuracoes().Arquivos().Salvar = true;

  auto verificar = [&](const std::string& nome, int assinaturas) {
    SCOPED_TRACE(nome);
    const std::string& body = s->Ultima().Body;
    size_t n = 0;
    for (size_t p = body.find("</Signature>"); p != std::string::npos; p = body.find("</Signature>", p + 1)) ++n;
    EXPECT_EQ(n, static_cast<size_t>(assinaturas)) << body;
    const auto arquivo = s->dir / (nome + ".xml");
    WriteFile(arquivo, body);
    std::string out;
    EXPECT_EQ(RunCommand("xmlsec1 --verify --insecure '" + arquivo.string() + "' 2>&1", &out), 0) << out << body;
  };

  Nota(*s, "42");
  Nota(*s, "43");
  EmitirLote(*s);
  verificar("lote", 1);
  for (int i = 0; i < 2; ++i) {
    const TNotaFiscal& nota = *s->c.NotasFiscais().Items(i);
    EXPECT_EQ(nota.XmlRps.find("Signature"), std::string::npos);
    EXPECT_EQ(ReadFile(nota.NomeArqRps).find("Signature"), std::string::npos);
  }
  s->c.NotasFiscais().Clear();
  Nota(*s, "44");
  EmitirUnitario(*s);
  verificar("unitario", 1);
  s->c.ConsultarLoteRps("P1");
  verificar("consulta", 1);
  TInfCancelamento inf = Cancelamento();
  s->c.CancelarNFSe(inf);
  verificar("cancelamento", 1);
  // The cancellation inside the substitution is not carried with a signature of its own.
  s->c.SubstituirNFSe(inf);
  verificar("substituicao", 1);
}

TEST(Agili, EmbeddedCatalogue) {
  TVexaNFSeX c;
  c.Configuracoes().WebServices().Ambiente = taProducao;
  c.Configuracoes().Geral().SetCodigoMunicipio(5107602);
  auto* p = dynamic_cast<TVexaNFSeProviderAgili*>(c.Provider().get());
  ASSERT_NE(p, nullptr);
  const std::string base = "https://nfse.rondonopolis.mt.gov.br/api/";
  EXPECT_EQ(p->GetWebServiceURL(tmGerar), base + "GerarNfse");
  EXPECT_EQ(p->GetWebServiceURL(tmRecepcionar), base + "EnviarLoteRps");
  EXPECT_EQ(p->GetWebServiceURL(tmConsultarLote), base + "ConsultarLoteRps");
  EXPECT_EQ(p->GetWebServiceURL(tmConsultarNFSePorRps), base + "ConsultarNfseRps");
  EXPECT_EQ(p->GetWebServiceURL(tmConsultarNFSe), base + "ConsultarNfseFaixa");
  EXPECT_EQ(p->GetWebServiceURL(tmConsultarNFSePorFaixa), base + "ConsultarNfseFaixa");
  EXPECT_EQ(p->GetWebServiceURL(tmCancelarNFSe), base + "CancelarNfse");
  EXPECT_EQ(p->GetWebServiceURL(tmSubstituirNFSe), base + "SubstituirNfse");
  // The layout's namespace is that of the family's real messages; no source gives a
  // homologation address.
  EXPECT_EQ(p->GetConfigMsgDados().GerarNFSe().xmlns, "http://www.agili.com.br/nfse_v_1.00.xsd");
  EXPECT_EQ(p->GetConfigWebServices().Homologacao().GerarNFSe, "");

  for (int ibge : {5104104, 5107925}) {
    SCOPED_TRACE(ibge);
    c.Configuracoes().Geral().SetCodigoMunicipio(ibge);
    auto* q = dynamic_cast<TVexaNFSeProviderAgili*>(c.Provider().get());
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->GetWebServiceURL(tmGerar), "");
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
