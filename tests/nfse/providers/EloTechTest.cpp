// The EloTech family over the recording transport: golden requests of its nine
// operations in both environments, the requester block in every message (environment
// flag, escaped values, the CNPJ as configured), the lot and the cancellation as the
// service reads them, the lot queried by number, the checks that stop a request before
// anything is sent, its cancellation answer, its code tables, and the itemised services
// written and read in XML and INI.
#include <gtest/gtest.h>

#include "EloTech.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "TestSupport.hpp"
#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Runs the EloTech provider in a Cenario and checks both what it sends and what it makes of
// prepared answers. Most tests build options, then the scene, set an answer, call the component
// and parse the sent message with Documento, Em and NomesFilhos. The tests of itemised services
// bypass the transport: they take the writer or reader from the provider and work on the text
// directly. The namespace below is shared by the options, the check of the envelope and the
// prepared cancellation answers.
constexpr const char* kNameSpaceEloTech = "http://shad.elotech.com.br/schemas/iss/nfse_v2_03.xsd";

OpcoesCenario EloTech(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "EloTech";
  o.Versao = "2.03";
  o.Producao = Producao;
  o.XMLNameSpace = {kNameSpaceEloTech, kNameSpaceEloTech};
  return o;
}

// Casting to a reference throws std::bad_cast when the provider is of another class, so there is
// no null to check. The scene owns the object and must outlive the reference.
TVexaNFSeProviderEloTech203& Provedor(Cenario& s) {
  return dynamic_cast<TVexaNFSeProviderEloTech203&>(*s.c.Provider());
}

// The local names of the children of an element, in order.
std::vector<std::string> NomesFilhos(const TVexaXmlNode* ANo) {
  std::vector<std::string> r;
  // A missing element gives an empty list, the same as an element without children. Where the
  // difference matters, check the node for null first.
  if (ANo == nullptr) return r;
  for (int i = 0; i < ANo->Childrens().Count(); ++i) r.push_back(ANo->Childrens().Item(i)->LocalName());
  return r;
}

// Owns the parsed tree. The nodes given by Raiz, and those Em finds below it, point into it, so
// keep the object in a variable while they are in use.
struct Documento {
  TVexaXmlDocument doc;
  explicit Documento(const std::string& Xml) { doc.LoadFromXml(Xml); }
  TVexaXmlNode* Raiz() { return doc.Root(); }
};

// Goes down one level per name. A name that is not found turns the result to null and the
// remaining steps keep it null, so the caller tests once at the end.
TVexaXmlNode* Em(TVexaXmlNode* ANo, const std::vector<std::string>& Caminho) {
  for (const std::string& n : Caminho) ANo = ANo == nullptr ? nullptr : ANo->Childrens().FindAnyNs(n);
  return ANo;
}

// The nine operations, run with what this family needs (lot number, verification code,
// NFS-e key).
struct OperacaoEloTech {
  const char* Nome;
  TMetodo Metodo;
  std::function<void(Cenario&)> Executar;
};
const std::vector<OperacaoEloTech>& Operacoes() {
  // Built once, on the first call. Six operations are taken over from the shared ABRASF table; the
  // other three need arguments of their own and are added below.
  static const std::vector<OperacaoEloTech> ops = [] {
    std::vector<OperacaoEloTech> r;
    for (TMetodo m : {tmRecepcionar, tmRecepcionarSincrono, tmConsultarNFSePorRps, tmConsultarNFSePorFaixa,
                      tmConsultarNFSeServicoPrestado, tmConsultarNFSeServicoTomado})
      r.push_back({OperacaoABRASFv2(m).Nome, m, OperacaoABRASFv2(m).Executar});
    // The protocol is empty and the lot number given, as this family requires the number: without
    // it the query stops with X111.
    r.push_back({"consulta lote", tmConsultarLote, [](Cenario& s) { s.c.ConsultarLoteRps("", "33"); }});
    // The verification code is required, or the request stops with X117. The blanks around the key
    // are there to be trimmed.
    r.push_back({"cancelamento", tmCancelarNFSe, [](Cenario& s) {
                   TInfCancelamento inf;
                   inf.NumeroNFSe = "7";
                   inf.CodCancelamento = "1";
                   inf.CodVerificacao = "CV7";
                   inf.ChaveNFSe = "  CHAVE-7  ";
                   s.c.CancelarNFSe(inf);
                 }});
    r.push_back({"substituicao", tmSubstituirNFSe, [](Cenario& s) {
                   // The substitution sends a new RPS along with the cancellation, so a note must
                   // be loaded before the call.
                   s.NovaNota();
                   s.c.SubstituirNFSe("7", "", "1", "Erro de digitacao", "1", "CV7");
                 }});
    return r;
  }();
  return ops;
}

// Finds the response object through the shared table, which also covers the three operations
// defined here, since it is looked up by method. The reference points into the scene.
TNFSeWebserviceResponse& RespostaDe(Cenario& s, TMetodo m) { return OperacaoABRASFv2(m).Resposta(s); }

}  // namespace

TEST(EloTech, FactoryServesEveryVersionWithTheFamilyClass) {
  for (const char* versao : {"2.03", "2.00", ""}) {
    OpcoesCenario o = EloTech();
    o.Versao = versao;
    // The temporary scene lives to the end of this statement, which is long enough for the cast
    // and the comparison with null.
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderEloTech203*>(Cenario(o).c.Provider().get()), nullptr) << versao;
  }
}

// Each request is the message itself in the SOAP body, with "nfse" declared on the
// envelope, an empty action; the answer element is read from the body whole.
TEST(EloTech, GoldenRequestsOfItsOperationsInBothEnvironments) {
  // Collects the description of all 18 requests, nine operations in two environments, and is
  // compared once after the loops. The order of both loops is therefore part of the golden file.
  std::string tabela;
  for (bool producao : {true, false}) {
    for (const OperacaoEloTech& op : Operacoes()) {
      const std::string titulo = std::string(op.Nome) + (producao ? " producao" : " homologacao");
      SCOPED_TRACE(titulo);
      Cenario s(EloTech(producao));
      // An error under the answer element of the operation. Finding E160 in the response shows
      // that the provider located that element and read it.
      s.Responder(RespostaComErro(NomesDe(op.Metodo).Resposta, "E160", "Teste"));
      op.Executar(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      tabela += DescreverRequisicao(titulo, s.Ultima());
      const TNFSeWebserviceResponse& r = RespostaDe(s, op.Metodo);
      ASSERT_FALSE(Itens(r.Erros()).empty());
      // Only the first error is fixed; others may follow it.
      EXPECT_EQ(Itens(r.Erros()).front(), (Item{"E160", "Teste"}));
      EXPECT_EQ(CorpoSoap(s.Ultima().Body), r.ArquivoEnvio);
      EXPECT_NE(InicioEnvelope(s.Ultima().Body).find(std::string("xmlns:nfse=\"") + kNameSpaceEloTech + "\""),
                std::string::npos);
      EXPECT_EQ(s.Ultima().SoapAction, "");
      EXPECT_FALSE(s.Ultima().CertificadoCliente);
      // The flag says whether this is the test environment, so it is the reverse of producao.
      EXPECT_EQ(TextoEm(r.ArquivoEnvio, {"IdentificacaoRequerente", "Homologa"}), producao ? "false" : "true");
      // No element of the message carries an Id attribute.
      EXPECT_EQ(r.ArquivoEnvio.find(" Id="), std::string::npos);
    }
  }
  ConferirGolden("elotech_requisicoes.txt", tabela);
}

TEST(EloTech, SynchronousLotOfTwoRps) {
  Cenario s(EloTech());
  s.NovaNota("10");
  s.NovaNota("11");
  s.Responder(RespostaComErro("EnviarLoteRpsSincronoResposta", "E1", "x"));
  s.c.Emitir("5", meLoteSincrono, false);
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  // The message as the component keeps it in the response; further down it is compared with the
  // SOAP body that was really sent.
  const std::string envio = s.c.WebService().Emite().ArquivoEnvio;
  Documento d(envio);
  EXPECT_EQ(d.Raiz()->LocalName(), "EnviarLoteRpsSincronoEnvio");
  EXPECT_EQ(NomesFilhos(d.Raiz()), (std::vector<std::string>{"IdentificacaoRequerente", "LoteRps"}));
  TVexaXmlNode* lote = Em(d.Raiz(), {"LoteRps"});
  // The version goes on the lot as an attribute, while the Id attribute must be absent.
  EXPECT_EQ(ObterConteudoTag(lote->Attributes().Items("versao")), "2.03");
  EXPECT_EQ(lote->Attributes().Items("Id"), nullptr);
  // Compared as a list, so the order of the elements counts as well as their presence.
  EXPECT_EQ(NomesFilhos(lote), (std::vector<std::string>{"NumeroLote", "CpfCnpj", "InscricaoMunicipal",
                                                         "QuantidadeRps", "ListaRps"}));
  // The count written in the lot and the number of RPS in the list must both match the two notes
  // loaded above.
  EXPECT_EQ(TextoEm(envio, {"LoteRps", "QuantidadeRps"}), "2");
  EXPECT_EQ(NomesFilhos(Em(lote, {"ListaRps"})).size(), 2u);
  // Nothing signed, no client certificate.
  EXPECT_TRUE(s.Assinados.empty());
  EXPECT_EQ(envio.find("Signature"), std::string::npos);
  // The message is the body itself, no wrapper element.
  EXPECT_EQ(CorpoSoap(s.Ultima().Body), envio);
  EXPECT_EQ(s.Ultima().SoapAction, "");
}

// The requester block: values escaped (they read back as configured), the CNPJ in its
// configured form; the lot's own CpfCnpj in digits.
TEST(EloTech, RequesterBlockValues) {
  // The scene runs in the test environment, hence the true in Homologa further down.
  OpcoesCenario o = EloTech(false);
  // Holds two characters that XML must escape, to show that the value cannot break the block.
  o.WSSenha = "a&b<c";
  Cenario s(o);
  s.c.Configuracoes().Geral().Emitente().CNPJ = "12.345.678/0001-95";
  s.c.Configuracoes().Geral().Emitente().InscMun = "123";
  s.NovaNota();
  s.Responder(RespostaComErro("EnviarLoteRpsResposta", "E1", "x"));
  s.c.Emitir("5", meLoteAssincrono, false);
  const std::string envio = s.c.WebService().Emite().ArquivoEnvio;
  // Compared as raw text, because a parser would hide whether the characters were escaped. The
  // next check reads the same value through the parser and must get the configured one.
  EXPECT_NE(envio.find("<IdentificacaoRequerente><CpfCnpj><Cnpj>12.345.678/0001-95</Cnpj></CpfCnpj>"
                       "<InscricaoMunicipal>123</InscricaoMunicipal><Senha>a&amp;b&lt;c</Senha>"
                       "<Homologa>true</Homologa></IdentificacaoRequerente>"),
            std::string::npos)
      << envio;
  EXPECT_EQ(TextoEm(envio, {"IdentificacaoRequerente", "Senha"}), "a&b<c");
  // The same CNPJ in its other form: 12.345.678/0001-95 becomes 12345678000195 in the lot, while
  // the requester block keeps the punctuation.
  EXPECT_EQ(TextoEm(envio, {"LoteRps", "CpfCnpj", "Cnpj"}), "12345678000195");
  // The password never reaches the saved lot and RPS files.
  const ArquivosSalvos salvos = ConferirArquivosSalvos(s.dir.path(), {"a&amp;b&lt;c", "a&b<c"}, "********");
  // Without any saved file the search for the password would pass with nothing looked at, so at
  // least one must have been found.
  EXPECT_GT(salvos.Total, 0);
}

// Requests that are refused before anything is sent.
TEST(EloTech, ChecksBeforeSending) {
  // Ajustar changes the options before the scene is built, Executar acts on the scene, and Metodo
  // says in which response the codes are expected.
  struct Caso {
    const char* Nome;
    std::function<void(OpcoesCenario&)> Ajustar;
    std::function<void(Cenario&)> Executar;
    TMetodo Metodo;
    std::vector<std::string> Codigos;
  };
  // Each case lacks one thing or asks for a service not offered. The cancellation, for instance,
  // has number, code and key, so only the missing verification code can explain X117.
  const std::vector<Caso> casos = {
      {"senha vazia", [](OpcoesCenario& o) { o.WSSenha = ""; },
       [](Cenario& s) { s.c.ConsultarNFSePorRps("10", "A", "1"); }, tmConsultarNFSePorRps, {"X120"}},
      {"lote sem numero", [](OpcoesCenario&) {}, [](Cenario& s) { s.c.ConsultarLoteRps("PROT1", ""); },
       tmConsultarLote, {"X111"}},
      {"cancelamento sem codigo de verificacao", [](OpcoesCenario&) {},
       [](Cenario& s) {
         TInfCancelamento inf;
         inf.NumeroNFSe = "7";
         inf.CodCancelamento = "1";
         inf.ChaveNFSe = "K";
         s.c.CancelarNFSe(inf);
       },
       tmCancelarNFSe, {"X117"}},
      {"unitario", [](OpcoesCenario&) {},
       [](Cenario& s) {
         s.NovaNota();
         s.c.Emitir("1", meUnitario, false);
       },
       tmRecepcionar, {"X999"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    OpcoesCenario o = EloTech();
    // Must come before the scene is built, which takes the options as they are at that moment.
    c.Ajustar(o);
    Cenario s(o);
    c.Executar(s);
    EXPECT_EQ(CodigosErro(RespostaDe(s, c.Metodo)), c.Codigos);
    // The code alone is not enough: the request must have been stopped before the transport.
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

TEST(EloTech, UnitaryAndTestSendsAreNotOffered) {
  {
    // A scene of its own, so that the errors of this send do not mix with those of the test send
    // below.
    Cenario s(EloTech());
    s.NovaNota();
    s.c.Emitir("1", meUnitario, false);
    const auto erros = Itens(s.c.WebService().Emite().Erros());
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0], (Item{"X999", "Serviço Gerar NFSe não implementado para este provedor."}));
  }
  Cenario s(EloTech());
  s.NovaNota();
  s.c.Emitir("1", meTeste, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  // The test send is refused late: the message has already been made and kept, with a bare Rps as
  // root, when the error is added.
  Documento d(r.ArquivoEnvio);
  ASSERT_NE(d.Raiz(), nullptr) << r.ArquivoEnvio;
  EXPECT_EQ(NomesFilhos(d.Raiz()), (std::vector<std::string>{"Rps"}));
  const auto erros = Itens(r.Erros());
  ASSERT_EQ(erros.size(), 1u);
  EXPECT_EQ(erros[0], (Item{"X999", "Serviço Teste Envio não implementado para este provedor."}));
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

TEST(EloTech, CancellationCarriesTheKeyAndTheConfiguredMunicipality) {
  Cenario s(EloTech());
  s.Responder(RespostaComErro("CancelarNfseResposta", "E1", "x"));
  TInfCancelamento inf;
  inf.NumeroNFSe = "7";
  inf.CodCancelamento = "2";
  inf.CodVerificacao = "CV7";
  // Blanks on both sides and an ampersand: the key must be trimmed, escaped when written and read
  // back as CH&7.
  inf.ChaveNFSe = "  CH&7  ";
  // Given on purpose although it must not be used: the municipality expected in the message below
  // is kMunicipioTeste.
  inf.CodMunicipio = 3550308;
  s.c.CancelarNFSe(inf);
  const std::string envio = s.c.WebService().CancelaNFSe().ArquivoEnvio;
  Documento d(envio);
  EXPECT_EQ(NomesFilhos(d.Raiz()), (std::vector<std::string>{"IdentificacaoRequerente", "Pedido"}));
  TVexaXmlNode* inf2 = Em(d.Raiz(), {"Pedido", "InfPedidoCancelamento"});
  // The access key stands between the identification and the cancellation code, and the order is
  // checked.
  EXPECT_EQ(NomesFilhos(inf2), (std::vector<std::string>{"IdentificacaoNfse", "ChaveAcesso", "CodigoCancelamento"}));
  EXPECT_EQ(NomesFilhos(Em(inf2, {"IdentificacaoNfse"})),
            (std::vector<std::string>{"Numero", "CpfCnpj", "InscricaoMunicipal", "CodigoMunicipio"}));
  EXPECT_EQ(TextoEm(envio, {"Pedido", "InfPedidoCancelamento", "ChaveAcesso"}), "CH&7");
  EXPECT_EQ(TextoEm(envio, {"Pedido", "InfPedidoCancelamento", "IdentificacaoNfse", "CodigoMunicipio"}),
            std::to_string(kMunicipioTeste));
  // The verification code must be filled in for the request to be accepted, yet it is not written
  // to the message.
  EXPECT_EQ(envio.find("CodigoVerificacao"), std::string::npos);
}

TEST(EloTech, SubstitutionCarriesTheCancellationPedido) {
  Cenario s(EloTech());
  s.Responder(RespostaComErro("SubstituirNfseResposta", "E1", "x"));
  // The RPS that takes the place of note 7; it ends up beside Pedido in the message.
  s.NovaNota();
  s.c.SubstituirNFSe("7", "", "1", "Erro", "1", "CV7");
  const std::string envio = s.c.WebService().SubstituiNFSe().ArquivoEnvio;
  Documento d(envio);
  // Shows that the requester block is there, which the last check relies on: it searches for a
  // second opening only after the end of the first.
  EXPECT_EQ(NomesFilhos(d.Raiz()), (std::vector<std::string>{"IdentificacaoRequerente", "SubstituicaoNfse"}));
  EXPECT_EQ(NomesFilhos(Em(d.Raiz(), {"SubstituicaoNfse"})), (std::vector<std::string>{"Pedido", "Rps"}));
  // One requester block only: the cancellation's stays out.
  EXPECT_EQ(envio.find("<IdentificacaoRequerente", envio.find("</IdentificacaoRequerente>")), std::string::npos)
      << envio;
}

TEST(EloTech, PedidoIsCutByElement) {
  struct Caso {
    std::string Entrada, Esperado;
  };
  // The element is cut out as text, with its prefix and attributes. In the second case the prefix
  // stays but its declaration does not, as that sits on the outer element. PedidoX must not be
  // taken for Pedido, and an element that is absent or has no end gives an empty text.
  const std::vector<Caso> casos = {
      {"<C><R/><Pedido><Inf>1</Inf></Pedido></C>", "<Pedido><Inf>1</Inf></Pedido>"},
      {"<n:C xmlns:n=\"u\"><n:Pedido><n:Inf>1</n:Inf></n:Pedido></n:C>", "<n:Pedido><n:Inf>1</n:Inf></n:Pedido>"},
      {"<C><PedidoX>1</PedidoX><Pedido a=\"1\">2</Pedido></C>", "<Pedido a=\"1\">2</Pedido>"},
      {"<C><Outro/></C>", ""},
      {"<C><Pedido>sem fim</C>", ""},
  };
  for (const Caso& c : casos) EXPECT_EQ(ElementoPedido(c.Entrada), c.Esperado) << c.Entrada;
}

TEST(EloTech, CancellationAnswers) {
  // Identified by Cpf and not Cnpj, which the success case uses below.
  const std::string pedido =
      "<Pedido><InfPedidoCancelamento><IdentificacaoNfse><Numero>7</Numero><CpfCnpj><Cpf>12345678909</Cpf></CpfCnpj>"
      "<InscricaoMunicipal>123</InscricaoMunicipal><CodigoMunicipio>9999901</CodigoMunicipio></IdentificacaoNfse>"
      "<CodigoCancelamento>1</CodigoCancelamento></InfPedidoCancelamento></Pedido>";
  // The complete confirmation. The failing cases put it under a wrong element or leave a level
  // out, so each stops at a different step of the reading.
  const std::string confirmacao =
      "<ConfirmacaoCancelamento>" + pedido + "<DataHora>2024-05-06T10:11:12</DataHora></ConfirmacaoCancelamento>";
  struct Caso {
    const char* Nome;
    std::string Corpo;
    std::vector<std::string> Codigos;
    bool Data;
  };
  // The levels are looked for from the outside in: no tcRetCancelamento gives X209, no
  // NfseCancelamento X210, no confirmation X204. A confirmation without Pedido is still accepted,
  // because its date is enough.
  const std::vector<Caso> casos = {
      {"sucesso", "<tcRetCancelamento><NfseCancelamento>" + confirmacao + "</NfseCancelamento></tcRetCancelamento>", {},
       true},
      {"sem tcRetCancelamento",
       "<RetCancelamento><NfseCancelamento>" + confirmacao + "</NfseCancelamento></RetCancelamento>", {"X209"}, false},
      {"sem NfseCancelamento", "<tcRetCancelamento><Outro/></tcRetCancelamento>", {"X210"}, false},
      {"sem confirmacao", "<tcRetCancelamento><NfseCancelamento><Confirmacao/></NfseCancelamento></tcRetCancelamento>",
       {"X204"}, false},
      {"sem pedido",
       "<tcRetCancelamento><NfseCancelamento><ConfirmacaoCancelamento><DataHora>2024-05-06T10:11:12</DataHora>"
       "</ConfirmacaoCancelamento></NfseCancelamento></tcRetCancelamento>",
       {}, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    Cenario s(EloTech());
    s.Responder("<CancelarNfseResposta xmlns=\"" + std::string(kNameSpaceEloTech) + "\">" + c.Corpo +
                "</CancelarNfseResposta>");
    // No access key is given, and the cancellation still goes through; the verification code is
    // what the check asks for.
    TInfCancelamento inf;
    inf.NumeroNFSe = "7";
    inf.CodCancelamento = "1";
    inf.CodVerificacao = "CV";
    s.c.CancelarNFSe(inf);
    TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
    EXPECT_EQ(CodigosErro(r), c.Codigos);
    // A date above zero means that one was read; cases that end in an error must leave it unset.
    EXPECT_EQ(r.RetCancelamento().DataHora > 0, c.Data);
    if (std::string(c.Nome) == "sucesso") {
      EXPECT_TRUE(r.Sucesso);
      EXPECT_EQ(r.RetCancelamento().Pedido().IdentificacaoNfse.Numero, "7");
      // The field named Cnpj takes the document of either kind, here the eleven digits of the CPF.
      EXPECT_EQ(r.RetCancelamento().Pedido().IdentificacaoNfse.Cnpj, "12345678909");
      EXPECT_EQ(r.RetCancelamento().Pedido().CodigoCancelamento, "1");
    }
  }
}

TEST(EloTech, CodeTables) {
  Cenario s(EloTech());
  TVexaNFSeProviderEloTech203& p = Provedor(s);
  // Checked in both directions, so each text must lead back to its value. The empty text belongs
  // to retNenhum and counts as a valid input.
  const std::vector<std::pair<TnfseRegimeEspecialTributacao, std::string>> regimes = {
      {retNenhum, ""},          {retMicroempresaMunicipal, "1"}, {retEstimativa, "2"},
      {retSociedadeProfissionais, "3"}, {retCooperativa, "4"}, {retMicroempresarioIndividual, "5"},
      {retMicroempresarioEmpresaPP, "6"}, {retSimplesNacional, "7"}};
  for (const auto& [valor, texto] : regimes) {
    EXPECT_EQ(p.RegimeEspecialTributacaoToStr(valor), texto);
    // Starts as false, so a true afterwards must have been set by the call. The checks for unknown
    // texts start from true for the same reason.
    bool ok = false;
    EXPECT_EQ(p.StrToRegimeEspecialTributacao(ok, texto), valor) << texto;
    EXPECT_TRUE(ok) << texto;
  }
  EXPECT_EQ(p.RegimeEspecialTributacaoDescricao(retSimplesNacional), "7 - Optante pelo Simples Nacional");
  // A value outside the family's table gives an empty text, which reads back as retNenhum.
  EXPECT_EQ(p.RegimeEspecialTributacaoToStr(retLucroReal), "");
  bool ok = true;
  EXPECT_EQ(p.StrToRegimeEspecialTributacao(ok, "9"), retNenhum);
  EXPECT_FALSE(ok);

  EXPECT_EQ(p.TipoDeducaoToStr(tdMateriais), "M");
  EXPECT_EQ(p.TipoDeducaoToStr(tdSubEmpreitada), "S");
  EXPECT_EQ(p.TipoDeducaoToStr(tdEquipamento), "E");
  // Only three kinds of deduction have a letter; tdValor, like tdNenhum, is written empty.
  EXPECT_EQ(p.TipoDeducaoToStr(tdValor), "");
  EXPECT_EQ(p.TipoDeducaoToStr(tdNenhum), "");
  ok = false;
  // Lower case letters are accepted when reading.
  EXPECT_EQ(p.StrToTipoDeducao(ok, "m"), tdMateriais);
  EXPECT_TRUE(ok);
  EXPECT_EQ(p.StrToTipoDeducao(ok, "s"), tdSubEmpreitada);
  EXPECT_TRUE(ok);
  // An unknown text gives the same value as M, so only ok tells the two apart and callers must
  // look at it.
  EXPECT_EQ(p.StrToTipoDeducao(ok, "X"), tdMateriais);
  EXPECT_FALSE(ok);
}

// ---------------------------------------------------------------------------------------
// Itemised services

namespace {

// Adds an item with fixed values, so tests vary only the service code and the deduction. Doc is
// ignored when the kind is tdNenhum, since the deduction is then left unfilled.
void Item1(TNFSe& n, const std::string& Codigo, TTipoDeducao Tipo = tdNenhum, const std::string& Doc = "") {
  TItemServicoCollectionItem& it = *n.Servico.ItemServico.New();
  it.ItemListaServico = Codigo;
  it.CodigoCnae = "6201501";
  it.Descricao = "Linha 1\r\nLinha 2";
  it.Tributavel = snSim;
  it.Quantidade = 2.5;
  it.ValorUnitario = 10.12345;
  it.DescontoIncondicionado = 1.5;
  // 2.5 x 10.12345 = 25.308625, less the discount 1.5 = 23.808625, rounded to 23.81. It is set by
  // hand, so change it along with the values above.
  it.ValorTotal = 23.81;
  it.DadosDeducao.TipoDeducao = Tipo;
  if (Tipo != tdNenhum) {
    it.DadosDeducao.CpfCnpj = Doc;
    it.DadosDeducao.NumeroNotaFiscalReferencia = "55";
    it.DadosDeducao.ValorTotalNotaFiscal = 100;
    it.DadosDeducao.PercentualADeduzir = 10;
    // 10 percent of the referenced note's 100.
    it.DadosDeducao.ValorADeduzir = 10;
  }
}

// Holds copies of the text and the alerts, as the writer itself ends with Escrever.
struct Escrito {
  std::string Xml;
  std::vector<std::string> Alertas;
};

// Also checks that the provider hands out the family's own writer, so every test that writes XML
// covers that choice.
Escrito Escrever(Cenario& s, TNFSe& n) {
  auto w = Provedor(s).CriarGeradorXml(n);
  EXPECT_NE(dynamic_cast<TNFSeW_Elotech203*>(w.get()), nullptr);
  // Set before GerarXml, which runs with this version.
  w->VersaoNFSe = ve203;
  EXPECT_TRUE(w->GerarXml());
  return {w->Document().GetXml(), w->ListaDeAlertas};
}

std::string EscreverIni(Cenario& s, TNFSe& n) {
  auto w = Provedor(s).CriarGeradorXml(n);
  return w->GerarIni();
}

// Fills n from the text, as INI or XML according to the flag, after checking that the reader is
// the family's own.
void LerDocumento(Cenario& s, const std::string& Texto, TNFSe& n, bool Ini) {
  auto r = Provedor(s).CriarLeitorXml(n);
  EXPECT_NE(dynamic_cast<TNFSeR_EloTech203*>(r.get()), nullptr);
  // A bare pointer to parameters kept in the scene's configuration, so the scene must outlive the
  // reader.
  r->IniParams = s.c.Configuracoes().Geral().PIniParams().get();
  r->Arquivo = Texto;
  EXPECT_TRUE(Ini ? r->LerIni() : r->LerXml());
}

// Looks for a part of the text, so a test can name an element or a mark such as #54 without the
// full wording.
bool TemAlerta(const std::vector<std::string>& AAlertas, const std::string& ATrecho) {
  for (const std::string& a : AAlertas)
    if (a.find(ATrecho) != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(EloTech, WriterItemisesServices) {
  Cenario s(EloTech());
  {
    SCOPED_TRACE("sem itens");
    TNFSe& n = s.NovaNota("1");
    // Leaves no items from the scene's own note, so the list must come out empty.
    n.Servico.ItemServico.Clear();
    const Escrito e = Escrever(s, n);
    Documento d(e.Xml);
    TVexaXmlNode* servico = Em(d.Raiz(), {"InfDeclaracaoPrestacaoServico", "Servico"});
    ASSERT_NE(servico, nullptr) << e.Xml;
    const auto filhos = NomesFilhos(servico);
    ASSERT_FALSE(filhos.empty());
    // The list is written even when it has nothing in it, and it closes the service group.
    EXPECT_EQ(filhos.back(), "ListaItensServico");
    EXPECT_TRUE(NomesFilhos(Em(servico, {"ListaItensServico"})).empty());
    // The single-service elements the items replace are not written; the municipality is.
    for (const char* ausente : {"ItemListaServico", "CodigoCnae", "CodigoTributacaoMunicipio", "ResponsavelRetencao"})
      EXPECT_EQ(std::count(filhos.begin(), filhos.end(), ausente), 0) << ausente;
    EXPECT_EQ(std::count(filhos.begin(), filhos.end(), "CodigoMunicipio"), 1);
    EXPECT_EQ(Em(d.Raiz(), {"InfDeclaracaoPrestacaoServico", "OptanteSimplesNacional"}), nullptr);
    EXPECT_EQ(Em(d.Raiz(), {"InfDeclaracaoPrestacaoServico"})->Attributes().Items("Id"), nullptr);
  }
  {
    SCOPED_TRACE("itens com deducoes");
    TNFSe& n = s.NovaNota("2");
    n.Servico.ItemServico.Clear();
    // Three cases in one note: no deduction, a deduction with a CPF and a letter of its own, and
    // one with a CNPJ whose kind has no letter.
    Item1(n, "1.01");
    Item1(n, "14.01", tdMateriais, "123.456.789-09");
    Item1(n, "7.02", tdValor, "12.345.678/0001-95");
    const Escrito e = Escrever(s, n);
    Documento d(e.Xml);
    TVexaXmlNode* lista = Em(d.Raiz(), {"InfDeclaracaoPrestacaoServico", "Servico", "ListaItensServico"});
    ASSERT_NE(lista, nullptr) << e.Xml;
    ASSERT_EQ(lista->Childrens().Count(), 3);
    TVexaXmlNode* i1 = lista->Childrens().Item(0);
    // With tdNenhum the item has no DadosDeducao element at all.
    EXPECT_EQ(NomesFilhos(i1), (std::vector<std::string>{"ItemListaServico", "CodigoCnae", "Descricao", "Tributavel",
                                                         "Quantidade", "ValorUnitario", "ValorDesconto",
                                                         "ValorLiquido"}));
    EXPECT_EQ(TextoEm(e.Xml, {"InfDeclaracaoPrestacaoServico", "Servico", "ListaItensServico", "ItemServico",
                              "ItemListaServico"}),
              "0101");
    // Quantity and unit value carry five decimals, the discount two.
    EXPECT_EQ(LerStr(i1, "Quantidade"), "2.50000");
    EXPECT_EQ(LerStr(i1, "ValorUnitario"), "10.12345");
    EXPECT_EQ(LerStr(i1, "ValorDesconto"), "1.50");
    EXPECT_EQ(LerStr(i1, "Tributavel"), "1");
    TVexaXmlNode* i2 = lista->Childrens().Item(1);
    // The dot is dropped: 14.01 becomes 1401. The first item, 1.01, is also filled up with a zero
    // to 0101.
    EXPECT_EQ(LerStr(i2, "ItemListaServico"), "1401");
    // The element is named after the kind of document: 11 digits give Cpf here, 14 digits give
    // Cnpj in the third item.
    EXPECT_EQ(NomesFilhos(Em(i2, {"DadosDeducao"})),
              (std::vector<std::string>{"TipoDeducao", "Cpf", "NumeroNotaFiscalReferencia", "ValorTotalNotaFiscal",
                                        "PercentualADeduzir", "ValorADeduzir"}));
    EXPECT_EQ(LerStr(Em(i2, {"DadosDeducao"}), "Cpf"), "12345678909");
    EXPECT_EQ(LerStr(Em(i2, {"DadosDeducao"}), "TipoDeducao"), "M");
    TVexaXmlNode* i3 = lista->Childrens().Item(2);
    EXPECT_EQ(LerStr(Em(i3, {"DadosDeducao"}), "Cnpj"), "12345678000195");
    // tdValor has no letter, so the element is present but empty, and the writer reports that in
    // an alert.
    EXPECT_EQ(LerStr(Em(i3, {"DadosDeducao"}), "TipoDeducao"), "");
    EXPECT_TRUE(TemAlerta(e.Alertas, "TipoDeducao"));
    // Three items do not raise this alert; the case of eleven items below does.
    EXPECT_FALSE(TemAlerta(e.Alertas, "#54"));

    // Read back: the items and their deductions.
    TNFSe lida;
    LerDocumento(s, e.Xml, lida, false);
    ASSERT_EQ(lida.Servico.ItemServico.Count(), 3);
    const TItemServicoCollectionItem& l1 = *lida.Servico.ItemServico.Items(0);
    // Not the text that went in: 1.01 was written as 0101 and is read as 01.01, with the leading
    // zero.
    EXPECT_EQ(l1.ItemListaServico, "01.01");
    EXPECT_EQ(l1.Descricao, "Linha 1\r\nLinha 2");
    EXPECT_DOUBLE_EQ(l1.ValorUnitario, 10.12345);
    // Written as ValorDesconto, and read back into the field it came from; the same holds for
    // ValorLiquido and ValorTotal.
    EXPECT_DOUBLE_EQ(l1.DescontoIncondicionado, 1.5);
    EXPECT_DOUBLE_EQ(l1.ValorTotal, 23.81);
    EXPECT_EQ(l1.DadosDeducao.TipoDeducao, tdNenhum);
    const TItemServicoCollectionItem& l2 = *lida.Servico.ItemServico.Items(1);
    EXPECT_EQ(l2.DadosDeducao.TipoDeducao, tdMateriais);
    // The punctuation is lost in the XML, so the document comes back as digits only.
    EXPECT_EQ(l2.DadosDeducao.CpfCnpj, "12345678909");
    EXPECT_DOUBLE_EQ(l2.DadosDeducao.ValorADeduzir, 10);
    EXPECT_EQ(lida.Servico.ItemServico.Items(2)->DadosDeducao.CpfCnpj, "12345678000195");
  }
  {
    SCOPED_TRACE("onze itens");
    TNFSe& n = s.NovaNota("3");
    n.Servico.ItemServico.Clear();
    for (int i = 0; i < 11; ++i) Item1(n, "1.01");
    const Escrito e = Escrever(s, n);
    Documento d(e.Xml);
    // Too many items only cause the alert; all eleven are still written.
    EXPECT_EQ(Em(d.Raiz(), {"InfDeclaracaoPrestacaoServico", "Servico", "ListaItensServico"})->Childrens().Count(), 11);
    EXPECT_TRUE(TemAlerta(e.Alertas, "#54"));
  }
}

TEST(EloTech, IniRoundTripOfItemsAndDeductions) {
  Cenario s(EloTech());
  TNFSe& n = s.NovaNota("1");
  n.Servico.ItemServico.Clear();
  Item1(n, "1.01");
  Item1(n, "14.01", tdSubEmpreitada, "123.456.789-09");
  const std::string ini = EscreverIni(s, n);
  TMemIniFile f;
  f.SetText(ini);
  // The default ? separates a key that is missing from one that is empty: the section exists for
  // the item without deduction too, with an empty kind.
  EXPECT_EQ(f.ReadString("DadosDeducao001", "TipoDeducao", "?"), "");
  EXPECT_EQ(f.ReadString("DadosDeducao002", "TipoDeducao", "?"), "S");
  EXPECT_EQ(f.ReadString("Itens001", "CodigoCnae", "?"), "6201501");

  TNFSe lida;
  LerDocumento(s, ini, lida, true);
  ASSERT_EQ(lida.Servico.ItemServico.Count(), 2);
  EXPECT_EQ(lida.Servico.ItemServico.Items(0)->DadosDeducao.TipoDeducao, tdNenhum);
  const TItemServicoCollectionItem& l2 = *lida.Servico.ItemServico.Items(1);
  EXPECT_EQ(l2.DadosDeducao.TipoDeducao, tdSubEmpreitada);
  // Unlike the XML, the INI keeps the document as it was entered, punctuation included.
  EXPECT_EQ(l2.DadosDeducao.CpfCnpj, "123.456.789-09");
  EXPECT_DOUBLE_EQ(l2.DadosDeducao.ValorTotalNotaFiscal, 100);
  EXPECT_EQ(l2.CodigoCnae, "6201501");
  EXPECT_EQ(l2.Descricao, "Linha 1\r\nLinha 2");
  EXPECT_DOUBLE_EQ(l2.ValorUnitario, 10.12345);
  // Written again: the same text.
  EXPECT_EQ(EscreverIni(s, lida), ini);

  // Sections 001 and 003 without 002: one item.
  TNFSe parcial;
  // The missing number 002 ends the reading of items, so section 003 is not reached. Its deduction
  // of kind M must not end up on the first item either.
  LerDocumento(s,
               "[IdentificacaoRps]\nNumero=1\n[Itens001]\nDescricao=A\nItemListaServico=0101\n"
               "[Itens003]\nDescricao=C\n[DadosDeducao003]\nTipoDeducao=M\n",
               parcial, true);
  ASSERT_EQ(parcial.Servico.ItemServico.Count(), 1);
  EXPECT_EQ(parcial.Servico.ItemServico.Items(0)->Descricao, "A");
  EXPECT_EQ(parcial.Servico.ItemServico.Items(0)->DadosDeducao.TipoDeducao, tdNenhum);
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {

// Validation is on for the family: without the installation's schema file nothing is sent.
// (The vendor's schema is not among the published ones, so no test validates the lot.)
TEST(EloTech, LotIsValidatedBeforeSending) {
  {
    // The family's own setting (the test scene turns validation off).
    TVexaNFSeX c;
    // The municipality alone selects the provider here; the next check confirms that this code
    // leads to the EloTech class.
    c.Configuracoes().Geral().SetCodigoMunicipio(4110706);
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderEloTech203*>(c.Provider().get()), nullptr);
    EXPECT_TRUE(c.Provider()->ConfigSchemas().Validar);
  }
  Cenario s(EloTech());
  // Switched back on after the scene is built and before the send, since the scene had turned it
  // off.
  s.c.Provider()->ConfigSchemas().Validar = true;
  s.NovaNota();
  // An answer stands ready, so a send that got past the validation would be recorded and fail the
  // last check.
  s.Responder(RespostaComErro("EnviarLoteRpsResposta", "E1", "x"));
  std::string falha;
  // The failure may come as an exception or as errors in the response. Both are gathered into one
  // text, so the test holds either way.
  try {
    s.c.Emitir("1", meLoteAssincrono, false);
  } catch (const std::exception& e) {
    falha = e.what();
  }
  for (const Item& i : Itens(s.c.WebService().Emite().Erros())) falha += i.Descricao;
  // The text must name the schema file, which shows that the send stopped for that reason and not
  // for another.
  EXPECT_NE(falha.find("nfse_v2_03.xsd"), std::string::npos) << falha;
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
