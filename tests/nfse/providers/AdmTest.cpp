// The Adm family: the request of every operation in both environments (operation
// element in the catalogue's namespace, empty SOAP action, header and message escaped,
// the credentials block where the service wants it), the credential checks, the
// escaping of the credentials, the signatures of the sent lot and cancellation, and the
// schema step over the request without its block.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Adm.Provider.hpp"
#include "CredenciaisTesteSupport.hpp"
#include "FamiliasTesteSupport.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXParametros.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The two service namespaces differ, so the request test can tell from the operation element which
// environment was used.
constexpr const char* kNSPro = "http://adm.cidade.teste/ws";
constexpr const char* kNSHom = "http://adm-hom.cidade.teste/ws";
// Both environments share this message namespace; only the service namespaces and the URLs change
// between them.
constexpr const char* kSchema = "http://adm.cidade.teste/manual/nfse_v201.xsd";
// The values are the scenario's default credentials, since Adm() sets none: Key holds
// WSChaveAcesso, Auth holds WSChaveAutoriz and RequestId holds WSUser. If those defaults change,
// this text must change with them.
constexpr const char* kBloco = "<Key>chave-acesso</Key><Auth>chave-autoriz</Auth><RequestId>usuario</RequestId>";

// Builds the scenario options shared by the tests, which then change single fields. Each pair
// gives the production value first and the homologation value second. No SOAP action is set here,
// and the request test expects the header to be sent empty.
OpcoesCenario Adm(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "Adm";
  o.Versao = "2.01";
  o.Producao = Producao;
  o.NameSpace = {kNSPro, kNSHom};
  o.XMLNameSpace = {kSchema, kSchema};
  return o;
}

// Throws when the factory gave no provider or one of another class, so a wrong setup fails with a
// clear text instead of dereferencing null. The reference owns nothing and is good only while the
// scenario keeps its provider.
TVexaNFSeProviderAdm201& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderAdm201*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor Adm");
  return *p;
}

// Holds the minimum the tests need to cancel note 7. Callers keep the result in a local variable
// and pass that on.
TInfCancelamento Cancelamento() {
  TInfCancelamento inf;
  inf.NumeroNFSe = "7";
  inf.CodCancelamento = "1";
  inf.CodMunicipio = kMunicipioTeste;
  return inf;
}

// The issuer's two identification elements without a parent, because the queries place them under
// Prestador or Consulente and some add kBloco straight after them.
const std::string kPrestador =
    "<CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj><InscricaoMunicipal>12345</InscricaoMunicipal>";

// Whatever version the catalogue names, the same 2.01 class is created and its data version stays
// 2.01: a scenario with "2.04" still gives VersaoDados "2.01".
TEST(Adm, FactoryAndSettings) {
  for (const char* versao : {"2.01", "2.00", "1.00", "2.04"}) {
    OpcoesCenario o = Adm();
    o.Versao = versao;
    Cenario s(o);
    TVexaNFSeProviderAdm201& p = Provedor(s);
    const TConfigGeral& g = p.GetConfigGeral();
    EXPECT_EQ(g.ModoEnvio, meLoteAssincrono) << versao;
    EXPECT_TRUE(g.Autenticacao().RequerLogin && g.Autenticacao().RequerChaveAcesso &&
                g.Autenticacao().RequerChaveAutorizacao);
    EXPECT_EQ(p.ConfigWebServices().VersaoDados, "2.01");
    EXPECT_EQ(p.ConfigWebServices().VersaoAtrib, "1.00");
    EXPECT_EQ(p.ConfigMsgDados().LoteRps().xmlns, kSchema);
    EXPECT_EQ(p.ConfigSchemas().Recepcionar, "nfse_v201.xsd");
    // The header is declared in the message namespace, not in the service namespace that the
    // operation element uses.
    EXPECT_NE(p.ConfigMsgDados().DadosCabecalho.find(std::string("xmlns=\"") + kSchema + "\""), std::string::npos)
        << p.ConfigMsgDados().DadosCabecalho;
  }
}

// Every operation: the element, its namespace of the environment, an empty action, the
// header and the message as built, with the block where the service wants it.
TEST(Adm, RequestOfEveryOperationInBothEnvironments) {
  const std::string ns = std::string(" xmlns=\"") + kSchema + "\"";
  struct Caso {
    TMetodo Metodo;
    const char* Elemento;
    std::string Mensagem;  // the message without signature marks; empty: checked elsewhere
  };
  // One row for each operation. An empty Mensagem skips the literal comparison for messages that
  // carry a note or a cancellation; their block is checked by the tests that follow. The query of
  // services taken is the one query whose expected text has no credentials block.
  const std::vector<Caso> casos = {
      {tmRecepcionar, "RecepcionarLoteRpsRequest", ""},
      {tmRecepcionarSincrono, "RecepcionarLoteRpsSincronoRequest", ""},
      {tmGerar, "GerarNfseRequest", ""},
      {tmConsultarLote, "ConsultarLoteRpsRequest",
       "<ConsultarLoteRpsEnvio" + ns + "><Prestador>" + kPrestador + kBloco +
           "</Prestador><Protocolo>PROT1</Protocolo></ConsultarLoteRpsEnvio>"},
      {tmConsultarNFSePorRps, "ConsultarNfseRpsRequest",
       "<ConsultarNfseRpsEnvio" + ns +
           "><IdentificacaoRps><Numero>10</Numero><Serie>A</Serie><Tipo>1</Tipo></IdentificacaoRps><Prestador>" +
           kPrestador + kBloco + "</Prestador></ConsultarNfseRpsEnvio>"},
      {tmConsultarNFSePorFaixa, "ConsultarNfsePorFaixaRequest",
       "<ConsultarNfseFaixaEnvio" + ns + "><Prestador>" + kPrestador + kBloco +
           "</Prestador><Faixa><NumeroNfseInicial>1</NumeroNfseInicial><NumeroNfseFinal>5</NumeroNfseFinal></Faixa>"
           "<Pagina>1</Pagina></ConsultarNfseFaixaEnvio>"},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestadoRequest",
       "<ConsultarNfseServicoPrestadoEnvio" + ns + "><Prestador>" + kPrestador + kBloco +
           "</Prestador><NumeroNfse>7</NumeroNfse><Pagina>1</Pagina></ConsultarNfseServicoPrestadoEnvio>"},
      {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomadoRequest",
       "<ConsultarNfseServicoTomadoEnvio" + ns + "><Consulente>" + kPrestador +
           "</Consulente><NumeroNfse>7</NumeroNfse><Pagina>1</Pagina></ConsultarNfseServicoTomadoEnvio>"},
      {tmCancelarNFSe, "CancelarNfseRequest", ""},
      {tmSubstituirNFSe, "SubstituirNfseRequest", ""},
  };
  for (bool producao : {true, false}) {
    // A new scenario for each operation and environment keeps the request count at exactly one and
    // stops state from passing between cases.
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      const Caso* k = nullptr;
      for (const Caso& c : casos)
        if (c.Metodo == op.Metodo) k = &c;
      // An operation added to OperacoesABRASFv2() without a row in the table fails here instead of
      // going unchecked.
      ASSERT_NE(k, nullptr);
      Cenario s(Adm(producao));
      // The answer is well formed but has no meaning for the operation. The errors it causes when
      // read do not matter, as only the request is examined.
      s.Responder("<x/>");
      op.Executar(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u) << CodigosErro(op.Resposta(s)).size();
      const auto& r = s.Ultima();
      EXPECT_EQ(r.URL, producao ? kURLProducao : kURLHomologacao);
      // Presence is asserted apart from the value, so that an empty action cannot be confused with
      // a header that was never sent.
      ASSERT_TRUE(r.HasHeader("SOAPAction"));
      EXPECT_EQ(r.Header("SOAPAction"), "");
      const std::string corpo = CorpoSoap(r.Body);
      // Searching backwards from position 0 and expecting 0 is a prefix test: the body must begin
      // with this text. The closing "&lt;" shows that the header travels as escaped text and not
      // as child elements.
      EXPECT_EQ(corpo.rfind(std::string("<nfse:") + k->Elemento + " xmlns:nfse=\"" + (producao ? kNSPro : kNSHom) +
                                "\"><nfseCabecMsg>&lt;",
                            0),
                0u)
          << corpo;
      EXPECT_EQ(ConteudoDe(r.Body, "nfseCabecMsg"), s.c.Provider()->ConfigMsgDados().DadosCabecalho);
      const std::string msg = ConteudoDe(r.Body, "nfseDadosMsg");
      // What is sent must be the same text the response keeps as ArquivoEnvio, which is why later
      // tests can examine ArquivoEnvio alone.
      EXPECT_EQ(msg, op.Resposta(s).ArquivoEnvio);
      if (!k->Mensagem.empty()) {
        EXPECT_EQ(SemMarcaAssinatura(msg), k->Mensagem);
      }
    }
  }
}

// The asynchronous and the synchronous lot differ in their root element, but the content of
// LoteRps must be the same in both.
TEST(Adm, LotCarriesTheBlockAfterTheIssuerAndAsksForTheAnswer) {
  for (TmodoEnvio modo : {meLoteAssincrono, meLoteSincrono}) {
    Cenario s(Adm());
    s.NovaNota();
    s.Responder("<x/>");
    s.c.Emitir("1", modo, false);
    const std::string msg = s.c.WebService().Emite().ArquivoEnvio;
    const std::string raiz = modo == meLoteSincrono ? "EnviarLoteRpsSincronoEnvio" : "EnviarLoteRpsEnvio";
    // Comparing the whole list fixes the order and also rules out extra children, so an element
    // that moves or appears twice fails.
    EXPECT_EQ(NomesFilhos(msg, {"LoteRps"}),
              (std::vector<std::string>{"NumeroLote", "CpfCnpj", "InscricaoMunicipal", "Key", "Auth", "RequestId",
                                        "QuantidadeRps", "Resposta", "ListaRps"}))
        << msg;
    EXPECT_NE(msg.find(kBloco), std::string::npos);
    EXPECT_EQ(TextoEm(msg, {"LoteRps", "Resposta"}), "1");
  }
}

// The block goes inside IdentificacaoNfse, between the municipal registration and the municipality
// code. The full list of children pins that place.
TEST(Adm, CancellationCarriesTheBlockBeforeTheMunicipality) {
  Cenario s(Adm());
  s.Responder("<x/>");
  {
    TInfCancelamento inf = Cancelamento();
    s.c.CancelarNFSe(inf);
  }
  const std::string msg = s.c.WebService().CancelaNFSe().ArquivoEnvio;
  EXPECT_EQ(NomesFilhos(msg, {"Pedido", "InfPedidoCancelamento", "IdentificacaoNfse"}),
            (std::vector<std::string>{"Numero", "CpfCnpj", "InscricaoMunicipal", "Key", "Auth", "RequestId",
                                      "CodigoMunicipio"}))
      << msg;
}

// Neither the unitary send nor the substitution carries the block; the taker is
// "TomadorServico".
TEST(Adm, UnitarySendAndSubstitutionCarryNoBlock) {
  for (TMetodo m : {tmGerar, tmSubstituirNFSe}) {
    Cenario s(Adm());
    s.NovaNota();
    s.Responder("<x/>");
    std::string msg;
    if (m == tmGerar) {
      s.c.Emitir("1", meUnitario, false);
      msg = s.c.WebService().Emite().ArquivoEnvio;
    } else {
      s.c.SubstituirNFSe("7", "", "1", "Erro de digitacao", "1", "");
      msg = s.c.WebService().SubstituiNFSe().ArquivoEnvio;
    }
    // Without this check an operation that stopped early could leave an empty message, and the
    // searches for absent elements below would pass without proving anything.
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    for (const char* t : {"<Key>", "<Auth>", "<RequestId>", "<Resposta>"})
      EXPECT_EQ(msg.find(t), std::string::npos) << msg;
    EXPECT_NE(msg.find("<TomadorServico>"), std::string::npos) << msg;
  }
}

// User, access key and authorisation key checked in this order, one item at a time,
// before anything is signed or sent.
TEST(Adm, EmptyCredentialsStopEveryOperationBeforeSending) {
  // Each row fills one more credential and leaves the later ones missing. A single expected error
  // therefore shows that checking stops at the first gap: with everything empty only X119 appears,
  // not X124 or X125. The " " in the second row shows that a blank key counts as missing.
  struct Caso {
    std::string Usuario, Acesso, Autoriz;
    std::vector<Item> Erros;
  } casos[] = {
      {"", "", "", {{"X119", "Emitente.WSUser não informado."}}},
      {"u", " ", "", {{"X124", "Emitente.WSChaveAcesso não informada."}}},
      {"u", "a", "", {{"X125", "Emitente.WSChaveAutoriz não informada."}}},
  };
  for (const Caso& k : casos) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      SCOPED_TRACE(std::string(op.Nome) + " " + k.Erros[0].Codigo);
      OpcoesCenario o = Adm();
      o.WSUser = k.Usuario;
      o.WSChaveAcesso = k.Acesso;
      o.WSChaveAutoriz = k.Autoriz;
      Cenario s(o);
      op.Executar(s);
      EXPECT_EQ(Itens(op.Resposta(s).Erros()), k.Erros);
      EXPECT_TRUE(s.http->Requisicoes().empty());
      // Signatures already recorded are accepted for the four operations that involve an RPS. For
      // the others, cancellation included, nothing may have been signed when the credential check
      // stops them.
      EXPECT_TRUE(s.Assinados.empty() || op.Metodo == tmRecepcionar || op.Metodo == tmRecepcionarSincrono ||
                  op.Metodo == tmGerar || op.Metodo == tmSubstituirNFSe)
          << s.Assinados.size();
    }
  }
}

// The credentials contain the characters that XML text or attributes must escape. ConteudoDe
// removes the envelope's level of escaping and TextoEm the message's own, so equality proves the
// block was escaped exactly once: a second time would give back "&amp;" instead of "&".
TEST(Adm, CredentialsAreEscapedAndReadBackExactly) {
  OpcoesCenario o = Adm();
  o.WSUser = "u&<\"1";
  o.WSChaveAcesso = "a&<\"2";
  o.WSChaveAutoriz = "b&<\"3";
  Cenario s(o);
  s.Responder("<x/>");
  s.c.ConsultarLoteRps("PROT1");
  const std::string msg = ConteudoDe(s.Ultima().Body, "nfseDadosMsg");
  EXPECT_EQ(TextoEm(msg, {"Prestador", "Key"}), "a&<\"2");
  EXPECT_EQ(TextoEm(msg, {"Prestador", "Auth"}), "b&<\"3");
  EXPECT_EQ(TextoEm(msg, {"Prestador", "RequestId"}), "u&<\"1");
}

// The XML is taken from the request body and not from an earlier stage. A block inserted after
// signing would change the signed content and make the verification fail.
TEST(Adm, SignedLotAndCancellationVerifyAsSent) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = Adm();
  o.CertificadoReal = true;
  Cenario s(o);
  s.NovaNota();
  s.Responder("<x/>");
  s.c.Emitir("1", meLoteAssincrono, false);
  const std::string lote = ConteudoDe(s.Ultima().Body, "nfseDadosMsg");
  // The same scenario makes a second request, so it gets an answer of its own before the
  // cancellation.
  s.Responder("<x/>");
  {
    TInfCancelamento inf = Cancelamento();
    s.c.CancelarNFSe(inf);
  }
  const std::string canc = ConteudoDe(s.Ultima().Body, "nfseDadosMsg");
  // The lot with one note must carry two signatures and the cancellation one. The count comes
  // before the verification because an empty list of failures says little about a document with no
  // signatures.
  for (const auto& [nome, xml, n] : {std::tuple{"lote.xml", lote, 2}, std::tuple{"canc.xml", canc, 1}}) {
    EXPECT_NE(xml.find("<Key>"), std::string::npos) << xml;
    const auto arquivo = s.dir / nome;
    testsupport::WriteFile(arquivo, xml);
    EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), n) << xml;
    EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{}) << xml;
  }
}

// The vendor's schema does not know the block: the request is validated without it,
// and sent with it. A missing schema file stops the lot before anything is sent.
TEST(Adm, SchemaStepValidatesTheRequestWithoutItsBlock) {
  // Prestador accepts exactly two children of any name: minOccurs defaults to 1 and maxOccurs is
  // 2. CpfCnpj and InscricaoMunicipal fill those places. With Key, Auth and RequestId there would
  // be five children, so validation passes only when the block is left out.
  const std::string xsd =
      std::string("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"") + kSchema +
      "\" elementFormDefault=\"qualified\"><xs:element name=\"ConsultarLoteRpsEnvio\"><xs:complexType><xs:sequence>"
      "<xs:element name=\"Prestador\"><xs:complexType><xs:sequence><xs:any processContents=\"skip\" "
      "maxOccurs=\"2\"/></xs:sequence></xs:complexType></xs:element><xs:element name=\"Protocolo\" type=\"xs:string\"/>"
      "</xs:sequence></xs:complexType></xs:element></xs:schema>";
  for (bool comSchema : {true, false}) {
    SCOPED_TRACE(comSchema);
    Cenario s(Adm());
    // With path building off, the schema is looked for directly in the scenario's folder, where
    // the test writes it.
    s.c.Configuracoes().Geral().MontarPathSchema = false;
    s.c.Configuracoes().Geral().SetSSLXmlSignLib(xsLibXml2);
    Provedor(s).ConfigSchemas().Validar = true;
    if (comSchema) testsupport::WriteFile(s.dir / "nfse_v201.xsd", xsd);
    s.Responder("<x/>");
    // Gathers the failure from the response's errors or from an exception, so the checks below
    // hold whichever way the schema step reports it.
    std::string erro;
    try {
      s.c.ConsultarLoteRps("PROT1");
      for (const Item& i : Itens(s.c.WebService().ConsultaLoteRps().Erros())) erro += i.Codigo + " " + i.Descricao;
    } catch (const std::exception& e) {
      erro = e.what();
    }
    if (comSchema) {
      // Validated and sent (the empty answer is no lot).
      EXPECT_EQ(erro.find("X800"), std::string::npos) << erro;
      ASSERT_EQ(s.http->Requisicoes().size(), 1u) << erro;
      // The block missing from the validated text must still be in the text that is sent.
      EXPECT_NE(ConteudoDe(s.Ultima().Body, "nfseDadosMsg").find(kBloco), std::string::npos);
    } else {
      // The message must name the file, so that whoever configures the component knows which
      // schema is absent.
      EXPECT_NE(erro.find("nfse_v201.xsd"), std::string::npos) << erro;
      EXPECT_TRUE(s.http->Requisicoes().empty());
    }
  }
}

TEST(Adm, SavedFilesMaskTheKeys) {
  OpcoesCenario o = Adm();
  // The second key has an "&" because its saved form depends on the nesting: "&amp;" in the
  // message itself and "&amp;amp;" where the message is escaped again inside the envelope. Both
  // forms are searched for below, since masking only one would leave the key in a file.
  o.WSChaveAcesso = "acesso-secreto";
  o.WSChaveAutoriz = "autoriz&secreta";
  Cenario s(o);
  s.c.Configuracoes().Geral().Salvar = true;
  s.c.Configuracoes().WebServices().Salvar = true;
  s.c.Configuracoes().Arquivos().Salvar = true;
  s.NovaNota();
  s.Responder("<x/>");
  s.c.Emitir("1", meLoteAssincrono, false);
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  // Masking concerns the saved files alone; the request itself must still carry the real key.
  EXPECT_NE(s.Ultima().Body.find("acesso-secreto"), std::string::npos);
  const ArquivosSalvos salvos = ConferirArquivosSalvos(
      s.dir.path(), {"acesso-secreto", "autoriz&amp;secreta", "autoriz&amp;amp;secreta"}, "********");
  // At least one file must exist and at least one must show the mask. Otherwise a run that saved
  // nothing would pass as having no key on disk.
  EXPECT_GT(salvos.Total, 0);
  EXPECT_GT(salvos.Mascarados, 0);
}

// The query by RPS reads its answer under the result element.
TEST(Adm, QueryByRpsAnswerUnderItsResultElement) {
  Cenario s(Adm());
  // The result element says "PorRps" while the response around it says "NfseRps", so the one name
  // cannot be derived from the other.
  s.Responder("<ConsultarNfseRpsResponse><ConsultarNfsePorRpsResult>" +
              RespostaComErro("ConsultarNfsePorRpsResposta", "E10", "RPS inexistente") +
              "</ConsultarNfsePorRpsResult></ConsultarNfseRpsResponse>");
  s.c.ConsultarNFSePorRps("10", "A", "1");
  const std::vector<Item> erros = Itens(s.c.WebService().ConsultaNFSeporRps().Erros());
  // Calling front() on an empty vector is undefined, so the test stops here if no error was read.
  // Only the first error is compared; others may follow it.
  ASSERT_FALSE(erros.empty());
  EXPECT_EQ(erros.front(), (Item{"E10", "RPS inexistente"}));
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
