// The Asten family: the authorisation key as "Token" in every RPS and request, the
// "parameters" wrapper, the operation actions, the key check, the escaped key, the
// signatures of the sent lot and RPS, the masked saved files, and the catalogue's
// municipality.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Asten.Provider.hpp"
#include "CredenciaisTesteSupport.hpp"
#include "FamiliasTesteSupport.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

constexpr const char* kNS = "http://www.abrasf.org.br/nfse.xsd";
// Asten() sets no key, so this has to match the key a Cenario carries by default. Tests that need
// another key set WSChaveAutoriz and compare with their own text.
constexpr const char* kToken = "<Token>chave-autoriz</Token>";

// The options common to these tests. Each call returns a new object, so a test may change the key,
// version or certificate without affecting the others, but it has to do so before building its
// Cenario.
OpcoesCenario Asten(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "Asten";
  o.Versao = "2.02";
  o.Producao = Producao;
  return o;
}

// Kept without the token so that it serves both parties: the expected messages append kToken
// inside Prestador and leave it out inside Consulente.
const std::string kPrestador =
    "<CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj><InscricaoMunicipal>12345</InscricaoMunicipal>";

TEST(Asten, FactorySettingsAndCatalogue) {
  // Whichever version is asked for, the same provider class answers and the data version stays
  // 2.02, both in the web service settings and in the header text.
  for (const char* versao : {"2.02", "2.00", "1.00"}) {
    OpcoesCenario o = Asten();
    o.Versao = versao;
    Cenario s(o);
    auto* p = dynamic_cast<TVexaNFSeProviderAsten202*>(s.c.Provider().get());
    ASSERT_NE(p, nullptr) << versao;
    EXPECT_FALSE(p->GetConfigGeral().UseCertificateHTTP);
    EXPECT_TRUE(p->GetConfigGeral().Autenticacao().RequerChaveAutorizacao);
    EXPECT_EQ(p->ConfigWebServices().VersaoDados, "2.02");
    EXPECT_NE(p->ConfigMsgDados().DadosCabecalho.find("<versaoDados>2.02</versaoDados>"), std::string::npos);
  }
  // Pelotas.
  TVexaNFSeX c;
  // Setting the municipality alone has to select the provider and its version: no provider name is
  // given here.
  c.Configuracoes().Geral().SetCodigoMunicipio(4314407);
  EXPECT_NE(dynamic_cast<TVexaNFSeProviderAsten202*>(c.Provider().get()), nullptr);
  EXPECT_EQ(c.Configuracoes().Geral().Versao, ve202);
}

TEST(Asten, RequestOfEveryOperationInBothEnvironments) {
  const std::string ns = std::string(" xmlns=\"") + kNS + "\"";
  struct Caso {
    TMetodo Metodo;
    const char* Operacao;
    const char* Resposta;
    std::string Mensagem;  // empty: checked elsewhere
  };
  // The SOAP operation and the message root do not always share a name: ConsultarNfsePorRps
  // carries ConsultarNfseRpsEnvio. The services-taken query has no provider filter here, so its
  // message holds no token.
  const std::vector<Caso> casos = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta", ""},
      {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono", "EnviarLoteRpsSincronoResposta", ""},
      {tmGerar, "GerarNfse", "GerarNfseResposta", ""},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta",
       "<ConsultarLoteRpsEnvio" + ns + "><Prestador>" + kPrestador + kToken +
           "</Prestador><Protocolo>PROT1</Protocolo></ConsultarLoteRpsEnvio>"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta",
       "<ConsultarNfseRpsEnvio" + ns +
           "><IdentificacaoRps><Numero>10</Numero><Serie>A</Serie><Tipo>1</Tipo></IdentificacaoRps><Prestador>" +
           kPrestador + kToken + "</Prestador></ConsultarNfseRpsEnvio>"},
      {tmConsultarNFSePorFaixa, "ConsultarNfsePorFaixa", "ConsultarNfseFaixaResposta",
       "<ConsultarNfseFaixaEnvio" + ns + "><Prestador>" + kPrestador + kToken +
           "</Prestador><Faixa><NumeroNfseInicial>1</NumeroNfseInicial><NumeroNfseFinal>5</NumeroNfseFinal></Faixa>"
           "<Pagina>1</Pagina></ConsultarNfseFaixaEnvio>"},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta",
       "<ConsultarNfseServicoPrestadoEnvio" + ns + "><Prestador>" + kPrestador + kToken +
           "</Prestador><NumeroNfse>7</NumeroNfse><Pagina>1</Pagina></ConsultarNfseServicoPrestadoEnvio>"},
      {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta",
       "<ConsultarNfseServicoTomadoEnvio" + ns + "><Consulente>" + kPrestador +
           "</Consulente><NumeroNfse>7</NumeroNfse><Pagina>1</Pagina></ConsultarNfseServicoTomadoEnvio>"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta", ""},
      {tmSubstituirNFSe, "SubstituirNfse", "SubstituirNfseResposta", ""},
  };
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      // Looked up by method, so the order of the table is free. An operation of the shared list
      // that has no row here stops at the ASSERT below instead of passing unchecked.
      const Caso* k = nullptr;
      for (const Caso& c : casos)
        if (c.Metodo == op.Metodo) k = &c;
      ASSERT_NE(k, nullptr);
      // A new scenario for each operation and environment, so that the request count of 1 and the
      // last request belong to this operation alone.
      Cenario s(Asten(producao));
      // The reply has to be in place before the operation runs. Its content is of no interest, as
      // only the request is checked.
      s.Responder("<x/>");
      op.Executar(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const auto& r = s.Ultima();
      EXPECT_EQ(r.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(r.Header("SOAPAction"), std::string("http://nfse.abrasf.org.br/") + k->Operacao);
      const std::string corpo = CorpoSoap(r.Body);
      // rfind with position 0 can only match at the start, so this is a "starts with" test. It
      // fixes the operation, its namespace, the parameters wrapper without a prefix, and the
      // header as escaped text ("&lt;") instead of nested XML.
      EXPECT_EQ(corpo.rfind(std::string("<nfse:") + k->Operacao +
                                " xmlns:nfse=\"http://nfse.abrasf.org.br/\"><parameters><nfseCabecMsg>&lt;",
                            0),
                0u)
          << corpo;
      // The header, taken back out of the envelope, is exactly the provider's configured one.
      EXPECT_EQ(ConteudoDe(r.Body, "nfseCabecMsg"), s.c.Provider()->ConfigMsgDados().DadosCabecalho);
      const std::string msg = ConteudoDe(r.Body, "nfseDadosMsg");
      // What went over the wire is what the response object reports as sent.
      EXPECT_EQ(msg, op.Resposta(s).ArquivoEnvio);
      if (!k->Mensagem.empty()) {
        // The comparison covers the whole message, so the place of the token, last inside
        // Prestador, is checked too.
        EXPECT_EQ(SemMarcaAssinatura(msg), k->Mensagem);
      }
    }
  }
}

TEST(Asten, LotAndEveryRpsCarryTheToken) {
  Cenario s(Asten());
  s.NovaNota("10");
  s.NovaNota("11");
  s.Responder("<x/>");
  s.c.Emitir("1", meLoteSincrono, false);
  const std::string msg = s.c.WebService().Emite().ArquivoEnvio;
  // Inside the lot the token comes right after the municipal registration and before the RPS
  // count.
  EXPECT_EQ(NomesFilhos(msg, {"LoteRps"}), (std::vector<std::string>{"NumeroLote", "CpfCnpj", "InscricaoMunicipal",
                                                                     "Token", "QuantidadeRps", "ListaRps"}))
      << msg;
  size_t n = 0;
  // Counts every occurrence: the increment moves one character past the start of each match, so
  // the next search cannot find the same one again.
  for (size_t p = 0; (p = msg.find(kToken, p)) != std::string::npos; ++p) ++n;
  // One for the lot and one for each of the two RPS.
  EXPECT_EQ(n, 3u) << msg;
  const std::vector<std::string> prestador =
      NomesFilhos(msg, {"LoteRps", "ListaRps", "Rps", "InfDeclaracaoPrestacaoServico", "Prestador"});
  // back() on an empty list is undefined, so a path that finds nothing has to stop the test here.
  ASSERT_FALSE(prestador.empty());
  EXPECT_EQ(prestador.back(), "Token");
}

// A test send is wrapped as a unitary one.
TEST(Asten, TestSendIsWrappedWithoutLot) {
  Cenario s(Asten());
  s.NovaNota();
  s.Responder("<x/>");
  s.c.Emitir("1", meTeste, false);
  const std::string msg = s.c.WebService().Emite().ArquivoEnvio;
  EXPECT_EQ(msg.find("<LoteRps"), std::string::npos) << msg;
  // An empty path stands for the root, whose first child is the Rps itself and not a lot.
  EXPECT_EQ(NomesFilhos(msg, {}).front(), "Rps") << msg;
}

// Services taken: the token closes the provider filter when there is one; the consulting
// party never carries it.
TEST(Asten, ServicesTakenQueryCarriesTheTokenOnlyInTheProviderFilter) {
  for (bool filtro : {false, true}) {
    Cenario s(Asten());
    s.Responder("<x/>");
    TInfConsultaNFSe inf;
    inf.tpConsulta = tcServicoTomado;
    inf.NumeroIniNFSe = "7";
    inf.Pagina = 1;
    // The filter names another provider than the scenario's own, and its presence is the only
    // difference between the two passes.
    if (filtro) inf.CNPJPrestador = "99888777000166";
    s.c.ConsultarNFSeGenerico(inf);
    const std::string msg = SemMarcaAssinatura(s.c.WebService().ConsultaNFSe().ArquivoEnvio);
    // Presence as 0 or 1, not a count of occurrences.
    const size_t n = msg.find(kToken) == std::string::npos ? 0 : 1;
    EXPECT_EQ(n, filtro ? 1u : 0u) << msg;
    if (filtro) {
      EXPECT_EQ(NomesFilhos(msg, {"Prestador"}).back(), "Token") << msg;
    }
    // Checked in both passes: adding the provider filter must not bring the token into the
    // consulting party.
    EXPECT_EQ(NomesFilhos(msg, {"Consulente"}), (std::vector<std::string>{"CpfCnpj", "InscricaoMunicipal"}));
  }
}

// The cancellation sends the configured municipality and the token before it; no
// second namespace declaration on the signed element.
TEST(Asten, CancellationSendsTheConfiguredMunicipality) {
  Cenario s(Asten());
  s.Responder("<x/>");
  TInfCancelamento inf;
  inf.NumeroNFSe = "7";
  inf.CodCancelamento = "1";
  // Deliberately different from the scenario's municipality, so that the check below can tell
  // which of the two was sent.
  inf.CodMunicipio = 3550308;
  s.c.CancelarNFSe(inf);
  const std::string msg = s.c.WebService().CancelaNFSe().ArquivoEnvio;
  EXPECT_EQ(NomesFilhos(msg, {"Pedido", "InfPedidoCancelamento", "IdentificacaoNfse"}),
            (std::vector<std::string>{"Numero", "CpfCnpj", "InscricaoMunicipal", "Token", "CodigoMunicipio"}))
      << msg;
  EXPECT_EQ(TextoEm(msg, {"Pedido", "InfPedidoCancelamento", "IdentificacaoNfse", "CodigoMunicipio"}),
            std::to_string(kMunicipioTeste));
  const size_t inicio = msg.find("<InfPedidoCancelamento");
  // substr throws when it starts at npos, so a missing element has to end the test here.
  ASSERT_NE(inicio, std::string::npos) << msg;
  // The text of the opening tag up to its ">", attributes included, so a declaration on the parent
  // or on a child does not count.
  const std::string tag = msg.substr(inicio, msg.find('>', inicio) - inicio);
  EXPECT_EQ(tag.find("xmlns"), std::string::npos) << tag;
}

TEST(Asten, EmptyKeyStopsEveryOperationAndTheKeyIsEscaped) {
  for (const OperacaoComponente& op : OperacoesABRASFv2()) {
    SCOPED_TRACE(op.Nome);
    OpcoesCenario o = Asten();
    // A key made only of blanks counts as missing.
    o.WSChaveAutoriz = "  ";
    Cenario s(o);
    op.Executar(s);
    EXPECT_EQ(Itens(op.Resposta(s).Erros()), (std::vector<Item>{{"X125", "Emitente.WSChaveAutoriz não informada."}}));
    // The check comes before any sending: no reply was prepared and no request may go out.
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
  OpcoesCenario o = Asten();
  // The ampersand and the less-than sign would break the XML if written raw. Reading back the
  // exact key also rules out double escaping, which would leave "&amp;" in the text.
  o.WSChaveAutoriz = "t&<\"1";
  Cenario s(o);
  s.NovaNota();
  s.Responder("<x/>");
  s.c.Emitir("1", meLoteSincrono, false);
  const std::string msg = ConteudoDe(s.Ultima().Body, "nfseDadosMsg");
  EXPECT_EQ(TextoEm(msg, {"LoteRps", "Token"}), "t&<\"1");
  EXPECT_EQ(TextoEm(msg, {"LoteRps", "ListaRps", "Rps", "InfDeclaracaoPrestacaoServico", "Prestador", "Token"}),
            "t&<\"1");
}

TEST(Asten, SignedLotAndRpsVerifyAsSent) {
  // The verification relies on the external xmlsec1 program, so the test is skipped where that is
  // not available.
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = Asten();
  o.CertificadoReal = true;
  Cenario s(o);
  s.NovaNota();
  s.Responder("<x/>");
  s.c.Emitir("1", meLoteSincrono, false);
  // Taken as a copy now, because Ultima() will give the second request after the next send.
  const std::string lote = ConteudoDe(s.Ultima().Body, "nfseDadosMsg");
  s.NovaNota("11");
  s.Responder("<x/>");
  // Drops the notes added so far, so that the unitary send below carries only number 12.
  s.c.NotasFiscais().Clear();
  s.NovaNota("12");
  s.c.Emitir("2", meUnitario, false);
  const std::string rps = ConteudoDe(s.Ultima().Body, "nfseDadosMsg");
  // The lot holds two signatures, one for its RPS and one for the lot itself. The unitary message
  // holds one.
  for (const auto& [nome, xml, n] : {std::tuple{"lote.xml", lote, 2}, std::tuple{"rps.xml", rps, 1}}) {
    EXPECT_NE(xml.find(kToken), std::string::npos) << xml;
    const auto arquivo = s.dir / nome;
    // The message is saved as taken from the SOAP body. A change made to signed content after
    // signing, the token included, would show up as a digest that no longer matches.
    testsupport::WriteFile(arquivo, xml);
    EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), n) << xml;
    EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{}) << xml;
  }
}

// The RPS and lot files hold "********" where the key was; the request sent keeps it.
TEST(Asten, SavedFilesMaskTheToken) {
  OpcoesCenario o = Asten();
  // The ampersand gives the key different spellings: raw, escaped once inside the message, and
  // escaped twice where that message is itself text in the envelope. The masking has to catch each
  // of them.
  o.WSChaveAutoriz = "token&secreto";
  Cenario s(o);
  s.c.Configuracoes().Geral().Salvar = true;
  s.c.Configuracoes().WebServices().Salvar = true;
  s.c.Configuracoes().Arquivos().Salvar = true;
  s.NovaNota();
  s.Responder("<x/>");
  s.c.Emitir("1", meLoteSincrono, false);
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  // The masking must touch only the saved copies: the service still receives the real key.
  EXPECT_EQ(TextoEm(ConteudoDe(s.Ultima().Body, "nfseDadosMsg"), {"LoteRps", "Token"}), "token&secreto");
  s.c.NotasFiscais().Clear();
  s.NovaNota("20");
  // Builds lot 2 without sending it, which also saves a lot file. Its number is the prefix in the
  // file name searched for below.
  s.c.GerarLote("2");
  const auto rps = ArquivosTerminadosEm(s.dir.path(), "-rps.xml");
  // Without this the loop would pass when no RPS file had been saved at all.
  ASSERT_FALSE(rps.empty());
  for (const auto& f : rps) EXPECT_NE(testsupport::ReadFile(f).find("<Token>********</Token>"), std::string::npos) << f;
  const auto lotes = ArquivosTerminadosEm(s.dir.path(), "2-env-lot.xml");
  ASSERT_EQ(lotes.size(), 1u);
  EXPECT_NE(testsupport::ReadFile(lotes[0]).find("<Token>********</Token>"), std::string::npos);
  // Searches the saved files for the three spellings of the key. The count below makes sure that
  // there were files to search, as an empty folder would contain no key either.
  const ArquivosSalvos salvos =
      ConferirArquivosSalvos(s.dir.path(), {"token&amp;secreto", "token&amp;amp;secreto", "token&secreto"}, "********");
  EXPECT_GT(salvos.Total, 2);
}

// The cancellation proof keeps the request as sent: the key inside it is masked there too.
TEST(Asten, CancellationProofMasksTheToken) {
  OpcoesCenario o = Asten();
  o.WSChaveAutoriz = "token&secreto";
  Cenario s(o);
  s.c.Configuracoes().Arquivos().Salvar = true;
  // The confirmation returns the request without any token, so a token found in the proof comes
  // from the request that was sent.
  s.Responder(
      "<CancelarNfseResposta><RetCancelamento><NfseCancelamento><Confirmacao><Pedido><InfPedidoCancelamento "
      "Id=\"C7\"><IdentificacaoNfse><Numero>7</Numero></IdentificacaoNfse><CodigoCancelamento>1</CodigoCancelamento>"
      "</InfPedidoCancelamento></Pedido><DataHora>2026-03-12T14:05:00</DataHora></Confirmacao></NfseCancelamento>"
      "</RetCancelamento></CancelarNfseResposta>");
  TInfCancelamento inf;
  inf.NumeroNFSe = "7";
  inf.CodCancelamento = "1";
  s.c.CancelarNFSe(inf);
  const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
  ASSERT_EQ(Itens(r.Erros()), std::vector<Item>{});
  // The response object in memory keeps the real key, as the sent request does. Only what goes to
  // disk is masked.
  EXPECT_EQ(TextoEm(r.ArquivoEnvio, {"Pedido", "InfPedidoCancelamento", "IdentificacaoNfse", "Token"}), "token&secreto");
  // Confirms that the path names the proof before the file is read. If nothing had been saved, the
  // checks below would have no meaning.
  ASSERT_NE(r.PathNome.find("-procCancNFSe"), std::string::npos) << r.PathNome;
  const std::string prova = testsupport::ReadFile(r.PathNome);
  EXPECT_NE(prova.find("<Token>********</Token>"), std::string::npos) << prova;
  const ArquivosSalvos salvos =
      ConferirArquivosSalvos(s.dir.path(), {"token&amp;secreto", "token&amp;amp;secreto", "token&secreto"}, "********");
  // At least one saved file has to show the mask, so the search above does not pass merely because
  // the token was absent.
  EXPECT_GE(salvos.Mascarados, 1);
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
