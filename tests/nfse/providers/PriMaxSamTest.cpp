// PriMax and Sam, the WebFisco layout and protocol on their vendors' hosts: the factory
// gives each its own four classes; golden requests of every operation in both
// environments; the base of the SOAP action taken from the catalogue's SoapAction
// (PriMax: the environment's, homologation falling back to production; Sam: always the
// production one), and without any nothing is sent and the error names the key.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "PriMax.Provider.hpp"
#include "Sam.Provider.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Service addresses and SOAP action bases sit on four different hosts, so an action wrongly built
// from the service address, or from the other environment's base, cannot equal the expected
// header. Each base ends in a slash because script names are appended directly.
constexpr const char* kServicosPro = "https://producao.vendedor.teste/issqn/wservice/";
constexpr const char* kServicosHom = "https://homologacao.vendedor.teste/issqn/wservice/";
constexpr const char* kAcaoPro = "https://acao.vendedor.teste/issqn/wservice/";
constexpr const char* kAcaoHom = "https://acao-hom.vendedor.teste/issqn/wservice/";

// SoapAction holds the production base first and the homologation base second; an empty string
// stands for a catalogue entry without that base.
OpcoesCenario Opcoes(const char* Provedor, bool Producao, std::pair<std::string, std::string> SoapAction) {
  OpcoesCenario o;
  o.Provedor = Provedor;
  o.Producao = Producao;
  o.ComEnderecos = false;
  o.WSUser = "user1";
  o.WSSenha = "senha1";
  o.SoapAction = std::move(SoapAction);
  // Addresses of both environments are listed whatever Producao says, so picking the right one is
  // left to the code under test. Only issuing uses a different script name in homologation; the
  // queries and the cancellation keep theirs.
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

// Each call builds an independent scenario owned by the caller, so recorded requests and saved
// files of one case do not mix with another's.
std::unique_ptr<Cenario> Novo(const OpcoesCenario& o) {
  auto s = std::make_unique<Cenario>(o);
  s->c.Configuracoes().Geral().CNPJPrefeitura = "12345678000195";
  return s;
}

// Wraps a record in the SOAP response element of the operation: Resposta("<okk>OK</okk>",
// "EnvNfe") yields an ns1:EnvNfeResponse holding return, item and then the okk element. Registro
// is inserted unescaped, so it must already be well-formed XML.
std::string Resposta(const std::string& Registro, const std::string& Operacao) {
  return "<ns1:" + Operacao + "Response xmlns:ns1=\"urn:teste\"><return><item>" + Registro + "</item></return></ns1:" +
         Operacao + "Response>";
}

// The four operations, with the path after the action base (production, homologation)
// and a canned answer each.
struct Operacao {
  const char* Nome;
  const char* CaminhoPro;
  const char* CaminhoHom;
  // Fills in what the operation needs and calls the component; the outcome is read afterwards
  // through Resposta.
  std::function<void(Cenario&)> Executar;
  // The reference points into the scenario's component, so it must not be used after the Cenario
  // is destroyed. The lambdas spell out their reference return type because a deduced one would
  // return a copy, leaving this function with a dangling reference.
  std::function<const TNFSeWebserviceResponse&(Cenario&)> Resposta;
  std::string Resposta200;
};
const std::vector<Operacao>& Operacoes() {
  // Shared by both queries, and declared before ops because the initialiser of ops reads it. Its
  // RPS number 10 and note number 321 match what the operations below ask for.
  static const std::string nfse =
      "<okk>OK</okk><nfenumero>321</nfenumero><nfenumerorps>10</nfenumerorps><nfedata>2024-03-15</nfedata>"
      "<nfehora>14:30:05</nfehora><nfeautenticacao>AB12</nfeautenticacao><nfelink>https://nfse.teste/v</nfelink>";
  static const std::vector<Operacao> ops = {
      {"EnvNfe", "wsnfeenvia.php/EnvNfe", "wsnfe_teste_homologacao.php/EnvNfe",
       [](Cenario& s) {
         // Number and issue date are fixed values, so the request text compared with the golden
         // file does not vary with the clock.
         TNFSe& n = s.NovaNota("10");
         n.DataEmissao = EncodeDateTime(2024, 3, 5, 14, 30, 0);
         n.Servico.MunicipioIncidencia = 3518602;
         n.Servico.CodigoMunicipio = "3518602";
         s.c.Emitir("1", meAutomatico, false);
       },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().Emite(); },
       Resposta("<okk>OK</okk>", "EnvNfe")},
      {"ConsultaNfe por RPS", "wsnfeconsultaxml.php/ConsultaNfe", "wsnfeconsultaxml.php/ConsultaNfe",
       [](Cenario& s) { s.c.ConsultarNFSePorRps("10", "A", "1"); },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); },
       Resposta(nfse, "ConsultaNfe")},
      {"ConsultaNfe por numero", "wsnfeconsultaxml.php/ConsultaNfe", "wsnfeconsultaxml.php/ConsultaNfe",
       [](Cenario& s) { s.c.ConsultarNFSePorNumero("321"); },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); },
       Resposta(nfse, "ConsultaNfe")},
      {"CancelaNfe", "wsnfecancela.php/CancelaNfe", "wsnfecancela.php/CancelaNfe",
       [](Cenario& s) {
         TInfCancelamento inf;
         inf.NumeroNFSe = "321";
         inf.MotCancelamento = "Erro de digitacao";
         s.c.CancelarNFSe(inf);
       },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); },
       Resposta("<okk>https://nfse.teste/cancelada?n=321</okk>", "CancelaNfe")},
  };
  return ops;
}

// One line per error, code and description separated by a space; without errors the text is empty.
// It serves both as the failure message and as the exact text compared with FaltaChave.
std::string Erros(const TNFSeWebserviceResponse& r) {
  std::string t;
  for (const Item& i : Itens(r.Erros())) t += i.Codigo + " " + i.Descricao + "\n";
  return t;
}

// Ends with a line break like each line of Erros, so comparing the two whole texts also proves
// that this is the only error reported.
std::string FaltaChave(const char* Provedor, const char* Chave) {
  return std::string("X999 Não informado o SoapAction do provedor ") + Provedor +
         " no catálogo de municípios (chave " + Chave + "), favor entrar em contato com a Prefeitura ou Provedor.\n";
}

}  // namespace

TEST(PriMaxSam, FactoryGivesEachFamilyItsOwnClasses) {
  struct Caso {
    const char* provedor;
    // The checks take base pointers and use dynamic_cast, which gives null when the object's real
    // type is neither the named class nor derived from it.
    std::function<bool(IVexaNFSeXProvider*)> provedorCerto;
    std::function<bool(TNFSeWClass*)> escritorCerto;
    std::function<bool(TNFSeRClass*)> leitorCerto;
    std::function<bool(TVexaNFSeXWebservice*)> clienteCerto;
  };
  const std::vector<Caso> casos = {
      {"PriMax", [](IVexaNFSeXProvider* p) { return dynamic_cast<TVexaNFSeProviderPriMax*>(p) != nullptr; },
       [](TNFSeWClass* w) { return dynamic_cast<TNFSeW_PriMax*>(w) != nullptr; },
       [](TNFSeRClass* r) { return dynamic_cast<TNFSeR_PriMax*>(r) != nullptr; },
       [](TVexaNFSeXWebservice* c) { return dynamic_cast<TVexaNFSeXWebservicePriMax*>(c) != nullptr; }},
      {"Sam", [](IVexaNFSeXProvider* p) { return dynamic_cast<TVexaNFSeProviderSam*>(p) != nullptr; },
       [](TNFSeWClass* w) { return dynamic_cast<TNFSeW_Sam*>(w) != nullptr; },
       [](TNFSeRClass* r) { return dynamic_cast<TNFSeR_Sam*>(r) != nullptr; },
       [](TVexaNFSeXWebservice* c) { return dynamic_cast<TVexaNFSeXWebserviceSam*>(c) != nullptr; }},
  };
  for (const Caso& k : casos) {
    // Whatever the layout version of the catalogue entry.
    for (const char* versao : {"", "1.00", "2.04"}) {
      SCOPED_TRACE(std::string(k.provedor) + " " + versao);
      OpcoesCenario o = Opcoes(k.provedor, true, {kAcaoPro, ""});
      o.Versao = versao;
      auto s = Novo(o);
      // Casting to the WebFisco base also proves that both families derive from it. The pointer is
      // borrowed from the component in s; the assertion stops the test before a null is
      // dereferenced below.
      auto* p = dynamic_cast<TVexaNFSeProviderWebFisco*>(s->c.Provider().get());
      ASSERT_NE(p, nullptr);
      EXPECT_TRUE(k.provedorCerto(p));
      TNFSe n;
      // The temporary returned by the factory method lives until the end of the full expression,
      // so the raw pointer is valid while the check runs.
      EXPECT_TRUE(k.escritorCerto(p->CriarGeradorXml(n).get()));
      EXPECT_TRUE(k.leitorCerto(p->CriarLeitorXml(n).get()));
      EXPECT_TRUE(k.clienteCerto(p->CriarServiceClient(tmGerar).get()));
      // WebFisco's configuration unchanged.
      const TConfigGeral& g = p->GetConfigGeral();
      EXPECT_EQ(g.ModoEnvio, meUnitario);
      EXPECT_FALSE(g.UseCertificateHTTP);
      EXPECT_TRUE(g.Autenticacao().RequerLogin);
    }
  }
}

// Every operation in both environments as sent, with the answer read without error.
TEST(PriMaxSam, GoldenRequestsOfEveryOperationInBothEnvironments) {
  for (const char* provedor : {"PriMax", "Sam"}) {
    // Gathers eight entries per provider, production first, in the order of Operacoes().
    // Reordering the operations or changing their names therefore changes the golden text.
    std::string tabela;
    for (bool producao : {true, false}) {
      for (const Operacao& op : Operacoes()) {
        const std::string titulo = std::string(op.Nome) + (producao ? " producao" : " homologacao");
        SCOPED_TRACE(std::string(provedor) + " " + titulo);
        auto s = Novo(Opcoes(provedor, producao, {kAcaoPro, kAcaoHom}));
        // The answer must be in place before the operation runs, since the call reads it within
        // Executar.
        s->Responder(op.Resposta200);
        op.Executar(*s);
        // A fatal check, because Ultima() needs a request to return. It also leaves the test
        // before an incomplete table reaches the golden comparison.
        ASSERT_EQ(s->http->Requisicoes().size(), 1u);
        tabela += DescreverRequisicao(titulo, s->Ultima());
        const TNFSeWebserviceResponse& r = op.Resposta(*s);
        EXPECT_TRUE(r.Sucesso) << Erros(r);
      }
    }
    // Compared once per provider, after both environments, against primax_requisicoes.txt or
    // sam_requisicoes.txt.
    ConferirGolden(LowerCase(provedor) + "_requisicoes.txt", tabela);
  }
}

// The base of the SOAP action by family, environment and what the catalogue holds.
TEST(PriMaxSam, SoapActionBaseFromTheCatalogue) {
  struct Caso {
    const char* provedor;
    bool producao;
    std::pair<std::string, std::string> soapAction;
    std::string base;  // empty: no request, the error names the key
    // Read only when base is empty; the other rows leave it blank.
    const char* chave;
  };
  // Eleven rows, each run with the four operations. The PriMax fallback goes one way: production
  // with only a homologation base is an error, and the key named is ProSoapAction even when
  // homologation lacks both.
  const std::vector<Caso> casos = {
      {"PriMax", true, {kAcaoPro, kAcaoHom}, kAcaoPro, ""},
      {"PriMax", false, {kAcaoPro, kAcaoHom}, kAcaoHom, ""},
      // Homologation without its own SoapAction: the production base.
      {"PriMax", false, {kAcaoPro, ""}, kAcaoPro, ""},
      {"PriMax", true, {"", kAcaoHom}, "", "ProSoapAction"},
      {"PriMax", true, {"", ""}, "", "ProSoapAction"},
      {"PriMax", false, {"", ""}, "", "ProSoapAction"},
      // Sam: the production SoapAction in both environments.
      {"Sam", true, {kAcaoPro, kAcaoHom}, kAcaoPro, ""},
      {"Sam", false, {kAcaoPro, kAcaoHom}, kAcaoPro, ""},
      {"Sam", false, {kAcaoPro, ""}, kAcaoPro, ""},
      {"Sam", false, {"", kAcaoHom}, "", "ProSoapAction"},
      {"Sam", true, {"", ""}, "", "ProSoapAction"},
  };
  for (const Caso& k : casos) {
    for (const Operacao& op : Operacoes()) {
      SCOPED_TRACE(std::string(k.provedor) + (k.producao ? " producao " : " homologacao ") + k.soapAction.first +
                   "|" + k.soapAction.second + " " + op.Nome);
      auto s = Novo(Opcoes(k.provedor, k.producao, k.soapAction));
      // Saving is switched on in both places so that finding no "-soap.xml" file in the error rows
      // means something; with saving off the file would be missing anyway.
      s->c.Configuracoes().Geral().Salvar = true;
      s->c.Configuracoes().WebServices().Salvar = true;
      s->Responder(op.Resposta200);
      op.Executar(*s);
      const TNFSeWebserviceResponse& r = op.Resposta(*s);
      if (k.base.empty()) {
        EXPECT_FALSE(r.Sucesso);
        EXPECT_EQ(Erros(r), FaltaChave(k.provedor, k.chave));
        // The missing base must be noticed before sending: no request recorded, and no envelope
        // saved either.
        EXPECT_TRUE(s->http->Requisicoes().empty());
        EXPECT_TRUE(ArquivosTerminadosEm(s->dir.path(), "-soap.xml").empty());
        continue;
      }
      ASSERT_EQ(s->http->Requisicoes().size(), 1u);
      // Base and path are chosen separately. For Sam issuing in homologation the expected header
      // is kAcaoPro followed by "wsnfe_teste_homologacao.php/EnvNfe": the production base with the
      // homologation script.
      EXPECT_EQ(s->Ultima().Header("SOAPAction"), k.base + (k.producao ? op.CaminhoPro : op.CaminhoHom));
      EXPECT_TRUE(r.Sucesso) << Erros(r);
    }
  }
}

// The catalogue's one PriMax municipality names the family and no address: in either
// environment every operation stops with that environment's missing-address error,
// naming the operation's catalogue keys, before a client exists.
TEST(PriMaxSam, EmbeddedCatalogueEntry) {
  for (const TVexaTipoAmbiente ambiente : {taProducao, taHomologacao}) {
    SCOPED_TRACE(ambiente == taProducao);
    // A bare component instead of a Cenario, so none of the addresses and bases set by Opcoes
    // apply.
    TVexaNFSeX c;
    c.Configuracoes().WebServices().Ambiente = ambiente;
    c.Configuracoes().Geral().SetCodigoMunicipio(3518602);
    // Choosing the municipality code alone must select the provider; the test never sets it
    // directly.
    EXPECT_EQ(c.Configuracoes().Geral().Provedor, proPriMax);
    auto* p = dynamic_cast<TVexaNFSeProviderPriMax*>(c.Provider().get());
    ASSERT_NE(p, nullptr);
    for (TMetodo metodo : {tmGerar, tmConsultarNFSePorRps, tmConsultarNFSe, tmCancelarNFSe}) {
      try {
        p->CriarServiceClient(metodo);
        // Without this line a call that throws nothing would pass unnoticed. An exception of
        // another type is not caught here and fails the test through the framework.
        ADD_FAILURE() << "a client without address, operation " << static_cast<int>(metodo);
      } catch (const EVexaDFeException& e) {
        // The expected text is built from the environment and the keys of this metodo, so naming
        // another operation's key or the other environment fails the comparison.
        EXPECT_EQ(e.what(), FaltaEndereco("PriMax", ambiente == taProducao, ChaveEndereco(metodo)).Descricao);
      }
    }
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
