// The two families of the "def" wrapper, ModernizacaoPublica and Sudoeste, over the
// recording transport: every operation in both environments, the checks that stop a
// request, each family's reading of the service's errors, the writers' settings, a
// signed RPS checked by xmlsec1 and the ABRASF 2.02 schema.
#include <gtest/gtest.h>

#include "FamiliasTesteSupport.hpp"
#include "ModernizacaoPublica.Provider.hpp"
#include "Sudoeste.Provider.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// One address serves as the configured namespace, the xmlns:def expected in the envelope and the
// ns1 of the prepared answers, so a request and its expectation agree only through this constant.
const std::string kDef = "http://def.servico.teste";
const std::string kAbrasf = "http://www.abrasf.org.br/nfse.xsd";

// Both environments get the same namespace, so in these tests the address is what tells a
// production request from a homologation one. A test that needs another version, no namespace or
// parameters changes the returned options before building its Cenario.
OpcoesCenario Def(const std::string& Provedor, bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = Provedor;
  o.Versao = "2.02";
  o.Producao = Producao;
  o.NameSpace = {kDef, kDef};
  return o;
}

// Wrapper element (after "def:") and ABRASF answer element of each operation.
struct LinhaDef {
  TMetodo Metodo;
  std::string Operacao, Resposta;
};
// Both names are spelled out because neither follows from the other: RecepcionarLoteRps is
// answered by EnviarLoteRpsResposta, and ConsultarNfsePorFaixa by ConsultarNfseFaixaResposta,
// without the "Por".
const std::vector<LinhaDef> kTabela = {
    {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta"},
    {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono", "EnviarLoteRpsSincronoResposta"},
    {tmGerar, "GerarNfse", "GerarNfseResposta"},
    {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta"},
    {tmConsultarNFSePorFaixa, "ConsultarNfsePorFaixa", "ConsultarNfseFaixaResposta"},
    {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta"},
    {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta"},
    {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta"},
    {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta"},
    {tmSubstituirNFSe, "SubstituirNfse", "SubstituirNfseResposta"},
};

// The reference points into kTabela, which lives as long as the program, so callers may keep it.
// An operation without a row throws instead of being compared with the wrong names; a new entry in
// OperacoesABRASFv2 therefore needs a row here too.
const LinhaDef& Linha(TMetodo m) {
  for (const LinhaDef& l : kTabela)
    if (l.Metodo == m) return l;
  throw std::logic_error("operação fora da tabela");
}

// The service's answer: the operation's Return element with the ABRASF answer escaped.
std::string RespostaDef(const LinhaDef& l, const std::string& Abrasf) {
  // The answer travels as text inside the Return element, which is why it can carry its own XML
  // declaration: unescaped, a declaration in the middle of a document would not be well-formed.
  // For tmGerar the nesting is GerarNfseResponse, GerarNfseReturn, then the escaped
  // GerarNfseResposta.
  return "<ns1:" + l.Operacao + "Response xmlns:ns1=\"" + kDef + "\"><" + l.Operacao + "Return>" +
         EscaparTextoXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + Abrasf) + "</" + l.Operacao + "Return></ns1:" +
         l.Operacao + "Response>";
}

std::string Abrasf(const std::string& Elemento, const std::string& Conteudo) {
  return "<" + Elemento + " xmlns=\"" + kAbrasf + "\">" + Conteudo + "</" + Elemento + ">";
}

// Number and code are fixed so that the motive alone decides the outcome: an empty one is refused
// with X110, one with text is sent.
void CancelarComMotivo(Cenario& s, const std::string& Motivo) {
  TInfCancelamento inf;
  inf.NumeroNFSe = "7";
  inf.CodCancelamento = "1";
  inf.MotCancelamento = Motivo;
  s.c.CancelarNFSe(inf);
}

// It is compared as escaped text, so attribute order and spacing count, not just the XML meaning.
// It is built from kAbrasf and must stay below it, since constants of one source file are
// initialised from top to bottom.
const std::string kCabecalho =
    "<cabecalho versao=\"2.02\" xmlns=\"" + kAbrasf + "\"><versaoDados>2.02</versaoDados></cabecalho>";

// The errors a family reads from one answer of the query by RPS.
std::vector<Item> ErrosDaResposta(const std::string& Provedor, const std::string& Conteudo) {
  Cenario s(Def(Provedor));
  // The answer is queued before the query runs, because the call sends and reads the reply in one
  // go.
  s.Responder(RespostaDef(Linha(tmConsultarNFSePorRps), Abrasf("ConsultarNfseRpsResposta", Conteudo)));
  s.c.ConsultarNFSePorRps("10", "A", "1");
  const TNFSeConsultaNFSeporRpsResponse& r = s.c.WebService().ConsultaNFSeporRps();
  // The list is held by value, so it can be returned after the scenario that owns the response is
  // gone.
  std::vector<Item> erros = Itens(r.Erros());
  // The missing NFS-e is no message of the service.
  std::erase_if(erros, [](const Item& i) { return i.Codigo == "X203"; });
  // Success is compared with the unfiltered count. When X203 is the only entry, the returned list
  // is empty and yet Sucesso must be false.
  EXPECT_EQ(r.Sucesso, r.Erros().Count() == 0);
  return erros;
}

}  // namespace

TEST(FamiliasDef, FactoryServesEveryVersionWithTheFamilyClass) {
  // The version 2.01 and an empty version must also end in the 202 class. The cast gives null for
  // an object of another class, so it checks the actual type and not just that a provider exists.
  for (const char* versao : {"2.02", "2.01", ""}) {
    OpcoesCenario o = Def("ModernizacaoPublica");
    o.Versao = versao;
    Cenario m(o);
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderModernizacaoPublica202*>(m.c.Provider().get()), nullptr) << versao;
    o.Provedor = "Sudoeste";
    Cenario s(o);
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderSudoeste202*>(s.c.Provider().get()), nullptr) << versao;
  }
}

TEST(FamiliasDef, EveryOperationInBothEnvironments) {
  for (const std::string provedor : {"ModernizacaoPublica", "Sudoeste"}) {
    for (bool producao : {true, false}) {
      for (const OperacaoComponente& op : OperacoesABRASFv2()) {
        SCOPED_TRACE(provedor + " " + op.Nome + (producao ? " producao" : " homologacao"));
        Cenario s(Def(provedor, producao));
        const LinhaDef& l = Linha(op.Metodo);
        s.Responder(RespostaDef(l, RespostaComErro(l.Resposta, "E160", "Teste")));
        // Both families refuse a cancellation without a motive before sending (see
        // ChecksBeforeSending), so this operation goes through the helper that supplies one; the
        // checks below need a request.
        if (op.Metodo == tmCancelarNFSe)
          CancelarComMotivo(s, "Erro de digitacao");
        else
          op.Executar(s);
        // This has to stop the test on failure, because the lines after it read the last recorded
        // request.
        ASSERT_EQ(s.http->Requisicoes().size(), 1u);
        const TDFeHttpTeste::Requisicao& req = s.Ultima();
        const TNFSeWebserviceResponse& r = op.Resposta(s);
        EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
        // The action header is expected empty for all operations, so the def: element in the body
        // is what names the operation.
        EXPECT_EQ(req.Header("SOAPAction"), "");
        EXPECT_EQ(InicioEnvelope(req.Body), "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                            "xmlns:def=\"" + kDef + "\">");
        // The expected body is built around the message the component itself recorded, so this
        // line proves the wrapping and escaping, not the content. The check on op.Envio below
        // covers which message was written. The two inner elements carry no prefix, unlike the
        // operation element.
        EXPECT_EQ(CorpoSoap(req.Body), "<def:" + l.Operacao + "><Nfsecabecmsg>" + EscaparTextoXml(kCabecalho) +
                                           "</Nfsecabecmsg><Nfsedadosmsg>" + EscaparTextoXml(r.ArquivoEnvio) +
                                           "</Nfsedadosmsg></def:" + l.Operacao + ">");
        EXPECT_NE(r.ArquivoEnvio.find("<" + std::string(op.Envio)), std::string::npos) << r.ArquivoEnvio;
        const std::vector<std::string> erros = CodigosErro(r);
        ASSERT_FALSE(erros.empty());
        // Only the first code is compared: the service's error must come first, and entries added
        // after it do not matter here.
        EXPECT_EQ(erros.front(), "E160");
      }
    }
  }
}

TEST(FamiliasDef, ChecksBeforeSending) {
  for (const std::string provedor : {"ModernizacaoPublica", "Sudoeste"}) {
    SCOPED_TRACE(provedor);
    {
      Cenario s(Def(provedor));
      // No answer is prepared, as the empty motive must be caught locally: X110 is the sole error
      // and the transport stays unused.
      CancelarComMotivo(s, "");
      EXPECT_EQ(CodigosErro(s.c.WebService().CancelaNFSe()), std::vector<std::string>{"X110"});
      EXPECT_TRUE(s.http->Requisicoes().empty());
    }
    {
      OpcoesCenario o = Def(provedor);
      // Clears the value for both environments. The operation must then end with X999 alone, its
      // text naming the NameSpace key, and send nothing.
      o.NameSpace = {};
      Cenario s(o);
      s.c.ConsultarLoteRps("P1");
      const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
      EXPECT_TRUE(s.http->Requisicoes().empty());
      ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
      EXPECT_NE(r.Erros().Items(0).Descricao.find("NameSpace"), std::string::npos);
    }
    // The motive travels trimmed.
    Cenario s(Def(provedor));
    s.Responder(RespostaDef(Linha(tmCancelarNFSe), RespostaComErro("CancelarNfseResposta", "E1", "x")));
    CancelarComMotivo(s, "  Erro de digitacao ");
    // The searched text runs from the opening tag to the start of the closing one, so a space left
    // on either side of the motive would break the match.
    EXPECT_NE(s.c.WebService().CancelaNFSe().ArquivoEnvio.find("<MotivoCancelamento>Erro de digitacao</"),
              std::string::npos);
  }
}

TEST(FamiliasDef, ModernizacaoPublicaErrors) {
  const std::string erro1 = "<Erro><ErroID>E1</ErroID><ErroMensagem>Primeiro</ErroMensagem>"
                            "<ErroSolucao>Corrija</ErroSolucao></Erro>";
  // An Erro with a code but an empty message still counts as an error: it is expected as E2 with
  // empty text, not dropped.
  const std::string erro2 = "<Erro><ErroID>E2</ErroID><ErroMensagem></ErroMensagem></Erro>";
  struct Caso {
    const char* nome;
    std::string conteudo;
    std::vector<Item> erros;
  };
  const std::vector<Caso> casos = {
      {"two Erro in the list, one without text", "<ListaMensagemRetorno>" + erro1 + erro2 + "</ListaMensagemRetorno>",
       {{"E1", "Primeiro", "Corrija"}, {"E2", ""}}},
      {"Erro under the root", erro1 + erro2, {{"E1", "Primeiro", "Corrija"}, {"E2", ""}}},
      {"ABRASF messages only",
       "<ListaMensagemRetorno><MensagemRetorno><Codigo>E160</Codigo><Mensagem>Rejeitado</Mensagem>"
       "</MensagemRetorno></ListaMensagemRetorno>",
       {{"E160", "Rejeitado"}}},
      {"both forms", "<ListaMensagemRetorno>" + erro1 +
                         "<MensagemRetorno><Codigo>E160</Codigo><Mensagem>Rejeitado</Mensagem></MensagemRetorno>"
                         "</ListaMensagemRetorno>",
       {{"E1", "Primeiro", "Corrija"}, {"E160", "Rejeitado"}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    // The whole lists are compared in order, so an entry read twice, for example once as Erro and
    // once as MensagemRetorno, fails as surely as a missing one.
    EXPECT_EQ(ErrosDaResposta("ModernizacaoPublica", k.conteudo), k.erros);
  }
}

TEST(FamiliasDef, SudoesteErrors) {
  struct Caso {
    const char* nome;
    std::string conteudo;
    std::vector<Item> erros;
  };
  // This family accepts two spellings of the same three fields, Codigo, Mensagem, Correcao and
  // ErroID, ErroMensagem, ErroSolucao, even mixed in one list. An Erro with no content gives no
  // entry, while an L000 message is kept like the others.
  const std::vector<Caso> casos = {
      {"two Erro in the list",
       "<ListaMensagemRetorno><Erro><Codigo>E1</Codigo><Mensagem>Um</Mensagem><Correcao>C1</Correcao></Erro>"
       "<Erro><ErroID>E2</ErroID><ErroMensagem>Dois</ErroMensagem><ErroSolucao>C2</ErroSolucao></Erro>"
       "</ListaMensagemRetorno>",
       {{"E1", "Um", "C1"}, {"E2", "Dois", "C2"}}},
      {"ErroID and ErroMensagem only", "<ListaMensagemRetorno><Erro><ErroID>E3</ErroID>"
                                       "<ErroMensagem>Tres</ErroMensagem></Erro></ListaMensagemRetorno>",
       {{"E3", "Tres", ""}}},
      {"the root as the error element", "<ErroID>E4</ErroID><ErroMensagem>Quatro</ErroMensagem>",
       {{"E4", "Quatro", ""}}},
      {"nothing to read", "<Outro>x</Outro>", {}},
      {"an empty Erro", "<ListaMensagemRetorno><Erro/></ListaMensagemRetorno>", {}},
      {"ABRASF messages, an L000 code among them",
       "<ListaMensagemRetorno><MensagemRetorno><Codigo>E160</Codigo><Mensagem>Rejeitado</Mensagem>"
       "</MensagemRetorno><MensagemRetorno><Codigo>L000</Codigo><Mensagem>Aviso</Mensagem></MensagemRetorno>"
       "</ListaMensagemRetorno>",
       {{"E160", "Rejeitado"}, {"L000", "Aviso"}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    EXPECT_EQ(ErrosDaResposta("Sudoeste", k.conteudo), k.erros);
  }
}

// "@@RETORNO" is taken out wherever the service puts it, before the answer is read.
TEST(FamiliasDef, SudoesteMarkIsRemoved) {
  // Kept unescaped and without an XML declaration, because it is used both as escaped text and as
  // direct markup, where a declaration would be invalid.
  const std::string abrasf = Abrasf("ConsultarNfseRpsResposta",
                                    "<ListaMensagemRetorno><Erro><ErroID>E9</ErroID><ErroMensagem>Nove</ErroMensagem>"
                                    "</Erro></ListaMensagemRetorno>");
  const std::vector<std::string> respostas = {
      // before the escaped answer
      "<ns1:ConsultarNfsePorRpsResponse xmlns:ns1=\"" + kDef + "\"><ConsultarNfsePorRpsReturn>@@RETORNO" +
          EscaparTextoXml(abrasf) + "</ConsultarNfsePorRpsReturn></ns1:ConsultarNfsePorRpsResponse>",
      // in front of the answer as markup
      "<ns1:ConsultarNfsePorRpsResponse xmlns:ns1=\"" + kDef + "\"><ConsultarNfsePorRpsReturn>@@RETORNO" + abrasf +
          "@@RETORNO</ConsultarNfsePorRpsReturn></ns1:ConsultarNfsePorRpsResponse>",
  };
  for (const std::string& resposta : respostas) {
    Cenario s(Def("Sudoeste"));
    s.Responder(resposta);
    s.c.ConsultarNFSePorRps("10", "A", "1");
    const TNFSeConsultaNFSeporRpsResponse& r = s.c.WebService().ConsultaNFSeporRps();
    // The errors are read here without the X203 filter of ErrosDaResposta, so only the first entry
    // is compared.
    EXPECT_EQ(Itens(r.Erros())[0], (Item{"E9", "Nove"})) << resposta;
    // The mark must be gone from the recorded answer as well, not just from the text the errors
    // are read from.
    EXPECT_EQ(r.ArquivoRetorno.find("@@RETORNO"), std::string::npos);
  }
}

TEST(FamiliasDef, WriterSettings) {
  struct Caso {
    const char* nome;
    std::string provedor, params, numero;
    std::vector<std::string> contem;
  };
  // For number 123 the Rps Id is "rps" + 123 + "A1", while the declaration's Id stops at the A:
  // Dec_123A. A leading zero in the number survives, giving rps0123A1. For Sudoeste the same rate
  // is written as 5 / 100 = 0.05 by default and as 5.00 with NaoDividir100.
  const std::vector<Caso> casos = {
      {"ModernizacaoPublica Id", "ModernizacaoPublica", "", "123",
       {"<Rps Id=\"rps123A1\">", "<InfDeclaracaoPrestacaoServico Id=\"Dec_123A\">"}},
      {"ModernizacaoPublica keeps the zero", "ModernizacaoPublica", "", "0123", {"<Rps Id=\"rps0123A1\">"}},
      {"Sudoeste divides", "Sudoeste", "", "10", {"<Aliquota>0.05</Aliquota>", "<Rps Id=\"Rps_10A\">"}},
      {"Sudoeste NaoDividir100", "Sudoeste", "NaoDividir100:", "10", {"<Aliquota>5.00</Aliquota>"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    OpcoesCenario o = Def(k.provedor);
    o.Params = k.params;
    Cenario s(o);
    s.NovaNota(k.numero);
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    for (const std::string& t : k.contem) EXPECT_NE(xml.find(t), std::string::npos) << t << "\n" << xml;
  }
  // Sudoeste's range query always names its final number.
  Cenario s(Def("Sudoeste"));
  s.Responder(RespostaDef(Linha(tmConsultarNFSePorFaixa), RespostaComErro("ConsultarNfseFaixaResposta", "E1", "x")));
  // Equal ends are the telling case: a final number that adds nothing to the range must still be
  // written.
  s.c.ConsultarNFSePorFaixa("5", "5");
  EXPECT_NE(s.c.WebService().ConsultaNFSe().ArquivoEnvio.find("NumeroNfseFinal"), std::string::npos);
}

// ModernizacaoPublica signs the RPS on its declaration and the lot; without a client
// certificate on the connection. The lot validates against the ABRASF 2.02 schema.
TEST(FamiliasDef, ModernizacaoPublicaSignedLot) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = Def("ModernizacaoPublica");
  o.CertificadoReal = true;
  Cenario s(o);
  EXPECT_FALSE(s.c.Provider()->ConfigGeral().UseCertificateHTTP);
  s.NovaNota("10");
  s.Responder(RespostaDef(Linha(tmRecepcionarSincrono), RespostaComErro("EnviarLoteRpsSincronoResposta", "E1", "x")));
  // The synchronous mode must match the operation of the answer queued above.
  s.c.Emitir("1", meLoteSincrono, false);
  const std::string enviado = s.c.WebService().Emite().ArquivoEnvio;
  EXPECT_NE(enviado.find("<Rps Id=\"rps10A1\">"), std::string::npos) << enviado;
  // The signature must refer to the declaration's Id, Dec_10A, and not to rps10A1, the Id of the
  // Rps element inside it.
  EXPECT_NE(enviado.find("URI=\"#Dec_10A\""), std::string::npos) << enviado;
  const auto arquivo = s.dir / "lote.xml";
  // The message is saved exactly as sent, since any reformatting would change the signed digests.
  testsupport::WriteFile(arquivo, enviado);
  // One signature for the single note's declaration plus one for the lot; each further note would
  // add one.
  EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 2);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
  const std::filesystem::path schema = testsupport::SharedFile("schemas/abrasf_v2.02/nfse_v2-02.xsd");
  // Without the schema file the signature checks above still count, and only the validation is
  // left out.
  if (schema.empty()) return;
  EXPECT_EQ(ErrosSchema(s.dir, schema, enviado), "");
}

// Sudoeste's lot (not signed), as written, validates against the ABRASF 2.02 schema.
TEST(FamiliasDef, SudoesteLotValidates) {
  const std::filesystem::path schema = testsupport::SharedFile("schemas/abrasf_v2.02/nfse_v2-02.xsd");
  if (schema.empty()) return;
  Cenario s(Def("Sudoeste"));
  s.NovaNota("10");
  s.Responder(RespostaDef(Linha(tmRecepcionarSincrono), RespostaComErro("EnviarLoteRpsSincronoResposta", "E1", "x")));
  s.c.Emitir("1", meLoteSincrono, false);
  // Shows that nothing went to the signer, so the text validated next is the writer's own output.
  EXPECT_TRUE(s.Assinados.empty());
  EXPECT_EQ(ErrosSchema(s.dir, schema, s.c.WebService().Emite().ArquivoEnvio), "");
}

// Magé: the catalogue's ModernizacaoPublica entry at version 2.02, its service address as
// the namespace, as the sources give it.
TEST(FamiliasDef, EmbeddedCatalogue) {
  TVexaNFSeX c;
  // A bare component without the test scenario: the municipality code alone must select the
  // provider, its version and its namespace from the built-in catalogue.
  c.Configuracoes().Geral().SetCodigoMunicipio(3302502);
  // The pointer is borrowed from the component's provider, so it is used only while c is alive and
  // its municipality unchanged.
  auto* p = dynamic_cast<TVexaNFSeProviderModernizacaoPublica202*>(c.Provider().get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->ConfigGeral().Versao, ve202);
  EXPECT_EQ(p->ConfigWebServices().Producao().NameSpace,
            "http://sis-nfs-e.mage.rj.gov.br:8015/nfe/webservices/NFEServices.jws");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
