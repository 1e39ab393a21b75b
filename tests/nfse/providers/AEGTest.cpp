// The AEG family: each request re-rooted in the ABRASF namespace with the "MetodoInfo"
// block (keys escaped, version and method), the portal's operation elements and SOAP
// actions, the key checks, and the "Resultado" errors of its answers.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "AEG.Provider.hpp"
#include "CredenciaisTesteSupport.hpp"
#include "FamiliasTesteSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

constexpr const char* kNS = "http://www.abrasf.org.br/nfse.xsd";
// Used in two roles: bound to the "urn" prefix on the operation element, and followed by "#" and
// the operation name to form the SOAPAction.
constexpr const char* kPortal = "urn:uWSPortalInteg-IWSPortalInteg";

// The keys keep their OpcoesCenario defaults, and these have to equal the default arguments of
// MetodoInfo, because the request test compares the whole block as text.
OpcoesCenario AEG(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "AEG";
  o.Versao = "2.02";
  o.Producao = Producao;
  return o;
}

// Raiz is the name of the request's root element, repeated in VersaoMetodo, while VersaoNumero
// stays 2.02. The keys are concatenated as given, so a key holding markup characters has to be
// passed already escaped.
std::string MetodoInfo(const std::string& Raiz, const std::string& Acesso = "chave-acesso",
                       const std::string& Autoriz = "chave-autoriz") {
  return "<MetodoInfo><Seguranca><ChaveAcesso>" + Acesso + "</ChaveAcesso><ChaveAutorizacao>" + Autoriz +
         "</ChaveAutorizacao></Seguranca><Versao><VersaoNumero>2.02</VersaoNumero><VersaoMetodo>" + Raiz +
         "</VersaoMetodo></Versao></MetodoInfo>";
}

// Shared by the Prestador, Consulente and IdentificacaoNfse contents below. Being a std::string,
// it can be joined with + to the literals on either side of it.
const std::string kPrestador =
    "<CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj><InscricaoMunicipal>12345</InscricaoMunicipal>";

TEST(AEG, FactoryAndSettings) {
  // All three requested versions lead to the same provider class and the same settings.
  for (const char* versao : {"2.02", "2.00", "1.00"}) {
    OpcoesCenario o = AEG();
    o.Versao = versao;
    Cenario s(o);
    // The cast gives null both for a missing provider and for one of another class, so the
    // assertion has to come before p is used.
    auto* p = dynamic_cast<TVexaNFSeProviderAEG202*>(s.c.Provider().get());
    ASSERT_NE(p, nullptr) << versao;
    EXPECT_FALSE(p->GetConfigGeral().UseCertificateHTTP);
    EXPECT_FALSE(p->GetConfigGeral().Autenticacao().RequerCertificado);
    EXPECT_TRUE(p->GetConfigGeral().Autenticacao().RequerChaveAcesso);
    EXPECT_TRUE(p->GetConfigGeral().Autenticacao().RequerChaveAutorizacao);
    // The data version does not follow the requested one: a scenario opened as 1.00 still reports
    // 2.02.
    EXPECT_EQ(p->ConfigWebServices().VersaoDados, "2.02");
    EXPECT_TRUE(p->ConfigMsgDados().GerarNSLoteRps);
  }
}

// Every operation: the portal's element holding the message only, the action of the
// operation, the request re-rooted with MetodoInfo last, nothing signed.
TEST(AEG, RequestOfEveryOperationInBothEnvironments) {
  // The leading space lets the declaration follow an element name directly, both in the root and
  // in InfPedidoCancelamento.
  const std::string ns = std::string(" xmlns=\"") + kNS + "\"";
  struct Caso {
    TMetodo Metodo;
    const char* Operacao;
    const char* Raiz;
    std::string Conteudo;  // empty: checked by its children
  };
  // Raiz is listed apart because it cannot be derived from Operacao: ConsultarNfsePorRps travels
  // under ConsultarNfseRpsEnvio. The cancellation Id is "Canc_" followed by the CNPJ
  // 11222333000181, the municipal registration 12345 and the note number 7.
  const std::vector<Caso> casos = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsEnvio", ""},
      {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono", "EnviarLoteRpsSincronoEnvio", ""},
      {tmGerar, "GerarNfse", "GerarNfseEnvio", ""},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsEnvio",
       "<Prestador>" + kPrestador + "</Prestador><Protocolo>PROT1</Protocolo>"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsEnvio",
       "<IdentificacaoRps><Numero>10</Numero><Serie>A</Serie><Tipo>1</Tipo></IdentificacaoRps><Prestador>" +
           kPrestador + "</Prestador>"},
      {tmConsultarNFSePorFaixa, "ConsultarNfsePorFaixa", "ConsultarNfsePorFaixaEnvio",
       "<Prestador>" + kPrestador +
           "</Prestador><Faixa><NumeroNfseInicial>1</NumeroNfseInicial><NumeroNfseFinal>5</NumeroNfseFinal></Faixa>"
           "<Pagina>1</Pagina>"},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoEnvio",
       "<Prestador>" + kPrestador + "</Prestador><NumeroNfse>7</NumeroNfse><Pagina>1</Pagina>"},
      {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoEnvio",
       "<Consulente>" + kPrestador + "</Consulente><NumeroNfse>7</NumeroNfse><Pagina>1</Pagina>"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseEnvio",
       "<Pedido><InfPedidoCancelamento Id=\"Canc_11222333000181123457\"" + ns +
           "><IdentificacaoNfse><Numero>7</Numero>" + kPrestador +
           "<CodigoMunicipio>9999901</CodigoMunicipio></IdentificacaoNfse><CodigoCancelamento>1</CodigoCancelamento>"
           "</InfPedidoCancelamento></Pedido>"},
      {tmSubstituirNFSe, "SubstituirNfse", "SubstituirNfseEnvio", ""},
  };
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      // The shared operation list drives the loop, so an operation without a row here fails at the
      // assertion instead of being skipped.
      const Caso* k = nullptr;
      for (const Caso& c : casos)
        if (c.Metodo == op.Metodo) k = &c;
      ASSERT_NE(k, nullptr);
      Cenario s(AEG(producao));
      // The content of the answer is irrelevant in this test, since the checks read only what was
      // sent.
      s.Responder("<x/>");
      op.Executar(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const auto& r = s.Ultima();
      EXPECT_EQ(r.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(r.Header("SOAPAction"), std::string(kPortal) + "#" + k->Operacao);
      const std::string corpo = CorpoSoap(r.Body);
      // A match at position 0 means the body starts with this text. Ending the prefix in "&lt;"
      // shows that the message travels as escaped text and not as nested elements.
      EXPECT_EQ(
          corpo.rfind(std::string("<urn:") + k->Operacao + " xmlns:urn=\"" + kPortal + "\"><nfseDadosMsg>&lt;", 0), 0u)
          << corpo;
      EXPECT_EQ(corpo.find("nfseCabecMsg"), std::string::npos);
      const std::string msg = ConteudoDe(r.Body, "nfseDadosMsg");
      // The stored ArquivoEnvio is the message after re-rooting, identical to the text inside the
      // envelope.
      EXPECT_EQ(msg, op.Resposta(s).ArquivoEnvio);
      EXPECT_TRUE(s.Assinados.empty());
      const std::string abre = std::string("<") + k->Raiz + ns + ">";
      // MetodoInfo joined to the closing root tag leaves no room for an element after it.
      const std::string fecha = MetodoInfo(k->Raiz) + "</" + k->Raiz + ">";
      EXPECT_EQ(msg.rfind(abre, 0), 0u) << msg;
      // Guards the subtraction below: sizes are unsigned, so a shorter message would wrap around
      // and make substr throw.
      ASSERT_GE(msg.size(), fecha.size());
      EXPECT_EQ(msg.substr(msg.size() - fecha.size()), fecha) << msg;
      // With a known content the three pieces must make up the entire message, which also rules
      // out anything extra between them.
      if (!k->Conteudo.empty()) {
        EXPECT_EQ(msg, abre + k->Conteudo + fecha);
      }
    }
  }
}

TEST(AEG, SynchronousLotHoldsTheLotThenMetodoInfo) {
  Cenario s(AEG());
  s.NovaNota();
  s.Responder("<x/>");
  s.c.Emitir("1", meLoteSincrono, false);
  const std::string msg = s.c.WebService().Emite().ArquivoEnvio;
  // Comparing the whole list fixes the order and excludes further children of the root.
  EXPECT_EQ(NomesFilhos(msg, {}), (std::vector<std::string>{"LoteRps", "MetodoInfo"})) << msg;
  EXPECT_EQ(TextoEm(msg, {"MetodoInfo", "Versao", "VersaoMetodo"}), "EnviarLoteRpsSincronoEnvio");
  EXPECT_EQ(TextoEm(msg, {"MetodoInfo", "Versao", "VersaoNumero"}), "2.02");
  // The lot repeats the namespace declaration.
  EXPECT_NE(msg.find(std::string("<LoteRps xmlns=\"") + kNS + "\""), std::string::npos) << msg;
}

// A message built with a prefixed root is sent unprefixed, with the default namespace.
TEST(AEG, PrefixedRootComesOutUnprefixed) {
  Cenario s(AEG());
  // Set before the lot is issued, so that the message is built with the prefix.
  s.c.Provider()->ConfigMsgDados().Prefixo = "nfse";
  s.NovaNota();
  s.Responder("<x/>");
  s.c.Emitir("1", meLoteAssincrono, false);
  const std::string msg = s.c.WebService().Emite().ArquivoEnvio;
  // Only the root loses its prefix; the lot inside keeps "nfse:".
  EXPECT_EQ(msg.rfind(std::string("<EnviarLoteRpsEnvio xmlns=\"") + kNS + "\"><nfse:LoteRps", 0), 0u) << msg;
  // VersaoMetodo also takes the root name without the prefix.
  EXPECT_EQ(TextoEm(msg, {"MetodoInfo", "Versao", "VersaoMetodo"}), "EnviarLoteRpsEnvio");
}

TEST(AEG, EmptyKeysStopBeforeSendingAndKeysAreEscaped) {
  // Each empty key has its own code, X124 for access and X125 for authorization. With both empty
  // the two are reported together in that order, so the first failure does not hide the second.
  struct Caso {
    std::string Acesso, Autoriz;
    std::vector<std::string> Codigos;
  } casos[] = {{"", "", {"X124", "X125"}}, {"a", "", {"X125"}}, {"", "b", {"X124"}}};
  for (const Caso& k : casos) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      SCOPED_TRACE(op.Nome);
      OpcoesCenario o = AEG();
      o.WSChaveAcesso = k.Acesso;
      o.WSChaveAutoriz = k.Autoriz;
      Cenario s(o);
      op.Executar(s);
      EXPECT_EQ(CodigosErro(op.Resposta(s)), k.Codigos);
      EXPECT_TRUE(s.http->Requisicoes().empty());
    }
  }
  OpcoesCenario o = AEG();
  // The characters need two rounds of escaping: '&' becomes "&amp;" in the message and "&amp;amp;"
  // in the envelope.
  o.WSChaveAcesso = "a&<\"1";
  o.WSChaveAutoriz = "b&<\"2";
  Cenario s(o);
  s.Responder("<x/>");
  s.c.ConsultarLoteRps("PROT1");
  // ConteudoDe undoes the envelope's escaping and TextoEm the message's own, so the original keys
  // come back only if both rounds were applied.
  const std::string msg = ConteudoDe(s.Ultima().Body, "nfseDadosMsg");
  EXPECT_EQ(TextoEm(msg, {"MetodoInfo", "Seguranca", "ChaveAcesso"}), "a&<\"1");
  EXPECT_EQ(TextoEm(msg, {"MetodoInfo", "Seguranca", "ChaveAutorizacao"}), "b&<\"2");
}

// Direct "Resultado" children of the answer become errors in document order; deeper
// ones are not read.
TEST(AEG, ResultadoElementsAreTheErrors) {
  Cenario s(AEG());
  // The first code has spaces around it, the second Resultado has no ResultadoErro, and the third
  // sits one level deeper, inside Outro.
  s.Responder(
      "<urn:ConsultarLoteRpsResponse "
      "xmlns:urn=\"urn:uWSPortalInteg-IWSPortalInteg\"><return><DocumentElement><Resultado><ResultadoCodigo> 10 "
      "</ResultadoCodigo><ResultadoErro>Chave "
      "invalida</ResultadoErro></Resultado><Resultado><ResultadoCodigo>11</ResultadoCodigo></Resultado>"
      "<Outro><Resultado><ResultadoCodigo>99</ResultadoCodigo><ResultadoErro>fundo</ResultadoErro></Resultado>"
      "</Outro></DocumentElement></return></urn:ConsultarLoteRpsResponse>");
  s.c.ConsultarLoteRps("PROT1");
  const auto& r = s.c.WebService().ConsultaLoteRps();
  const std::vector<Item> erros = Itens(r.Erros());
  // Further errors may follow the two expected ones, so only a minimum is required, and it has to
  // hold before the list is indexed.
  ASSERT_GE(erros.size(), 2u) << r.ArquivoRetorno;
  // The code " 10 " is read trimmed.
  EXPECT_EQ(erros[0], (Item{"10", "Chave invalida"}));
  // A missing ResultadoErro leaves the description empty and does not discard the error.
  EXPECT_EQ(erros[1], (Item{"11", ""}));
  // Goes through the whole list, so the nested code is excluded from any extra entries too.
  for (const Item& e : erros) EXPECT_NE(e.Codigo, "99");
  EXPECT_FALSE(r.Sucesso);
  EXPECT_EQ(r.Alertas().Count(), 0);
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
