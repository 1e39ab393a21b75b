// Cancellation (message, answer, proof file) and substitution of the ABRASF version 2
// provider base, through the NFS-e component over the recording transport.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ABRASFv2ProviderTestSupport.hpp"
#include "ABRASFv2TestSupport.hpp"
#include "TestCerts.hpp"
#include "TestSupport.hpp"
#include "TestXmllint.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXHttpTeste.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

namespace fs = std::filesystem;
using teste::CompNfse;
using teste::EnvelopeResposta;
using teste::TVexaNFSeProviderABRASFv2Teste;

const std::string NS = NameSpaceABRASFv2;

class ABRASFv2Cancelamento : public ::testing::Test {
protected:
  void SetUp() override {
    c.Configuracoes().Geral().Salvar = false;
    c.Configuracoes().WebServices().Salvar = false;
    c.Configuracoes().Arquivos().SetPathSalvar(dir.path().string());
    c.Configuracoes().Arquivos().PathNFSe = (dir / "nfse").string();
    c.Configuracoes().Arquivos().PathCan = (dir / "can").string();
    c.Configuracoes().Arquivos().Salvar = false;
    c.Configuracoes().Geral().ConsultaAposCancelar = false;
    c.Configuracoes().Geral().Emitente().CNPJ = "11.222.333/0001-81";
    c.Configuracoes().Geral().Emitente().InscMun = "12.345";
    c.SetProvedor(proAbaco, ve200);
    p = std::dynamic_pointer_cast<TVexaNFSeProviderABRASFv2Teste>(c.Provider());
    ASSERT_NE(p, nullptr);
    http = &TDFeHttpTeste::Instalar(c.SSL());
    inf.NumeroNFSe = "901";
    inf.CodCancelamento = "1";
    inf.CodMunicipio = 4205407;
  }

  // The next answer of the transport (a fresh recording transport each time).
  void Responder(const std::string& Corpo) {
    http = &TDFeHttpTeste::Instalar(c.SSL());
    http->Responder(200, Corpo);
  }

  static std::vector<std::string> Codigos(const TNFSeEventoCollection& l) {
    std::vector<std::string> r;
    for (int i = 0; i < l.Count(); ++i) r.push_back(l.Items(i).Codigo);
    return r;
  }

  const TNFSeCancelaNFSeResponse& Cancelar() {
    c.CancelarNFSe(inf);
    return c.WebService().CancelaNFSe();
  }

  testsupport::TempDir dir;
  TVexaNFSeX c;
  std::shared_ptr<TVexaNFSeProviderABRASFv2Teste> p;
  TDFeHttpTeste* http = nullptr;
  TInfCancelamento inf;
};

const std::string kPedido =
    "<Pedido><InfPedidoCancelamento Id=\"Canc_1122233300018112345901\"><IdentificacaoNfse><Numero>901</Numero>"
    "<CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj><InscricaoMunicipal>12.345</InscricaoMunicipal>"
    "<CodigoMunicipio>4205407</CodigoMunicipio></IdentificacaoNfse><CodigoCancelamento>1</CodigoCancelamento>"
    "</InfPedidoCancelamento></Pedido>";

std::string RespostaCancelamento(const std::string& Conteudo) {
  return EnvelopeResposta("CancelarNfse", "<CancelarNfseResposta>" + Conteudo + "</CancelarNfseResposta>");
}

std::string Confirmada(const std::string& Pedido = kPedido, const std::string& Data = "2026-03-12T14:05:00") {
  return RespostaCancelamento("<RetCancelamento><NfseCancelamento><Confirmacao>" + Pedido + "<DataHora>" + Data +
                              "</DataHora></Confirmacao></NfseCancelamento></RetCancelamento>");
}

// ---------------------------------------------------------------------------
// Message

TEST_F(ABRASFv2Cancelamento, MessageWithTheRequestIdAndNamespace) {
  const TNFSeCancelaNFSeResponse& r = Cancelar();
  EXPECT_EQ(r.ArquivoEnvio, "<CancelarNfseEnvio xmlns=\"" + NS +
                                "\"><Pedido><InfPedidoCancelamento Id=\"Canc_1122233300018112345901\" xmlns=\"" + NS +
                                "\"><IdentificacaoNfse><Numero>901</Numero><CpfCnpj><Cnpj>11222333000181</Cnpj>"
                                "</CpfCnpj><InscricaoMunicipal>12.345</InscricaoMunicipal><CodigoMunicipio>4205407"
                                "</CodigoMunicipio></IdentificacaoNfse><CodigoCancelamento>1</CodigoCancelamento>"
                                "</InfPedidoCancelamento></Pedido></CancelarNfseEnvio>");
  EXPECT_EQ(http->Ultima().Header("SOAPAction"), "http://nfse.abrasf.org.br/CancelarNfse");
}

TEST_F(ABRASFv2Cancelamento, ChecksAndTheOptionalElements) {
  struct Caso {
    std::string nome, numero, codigo, serie, motivo, codVerif;
    bool switches;
    std::vector<std::string> erros;
    std::vector<std::string> contem, naoContem;
  };
  const std::vector<Caso> casos = {
      {"no number", "", "", "", "", "", false, {"X108"}, {}, {}},
      {"no code", "901", "", "", "", "", false, {"X109"}, {}, {}},
      {"reason but no series", "901", "1", "", "Erro", "", true, {"X112"}, {}, {}},
      {"series but no reason", "901", "1", "A1", "", "", true, {"X110"}, {}, {}},
      {"no verification code", "901", "1", "A1", "Erro", "", true, {"X117"}, {}, {}},
      {"all three, trimmed",
       "901",
       "1",
       " A1 ",
       " Erro de digitacao ",
       " XY-9 ",
       true,
       {},
       {"<Numero>901</Numero><Serie>A1</Serie><CpfCnpj>",
        "</CodigoMunicipio><CodigoVerificacao>XY-9</CodigoVerificacao></IdentificacaoNfse>",
        "</CodigoCancelamento><MotivoCancelamento>Erro de digitacao</MotivoCancelamento></InfPedidoCancelamento>"},
       {}},
      {"switches off: never checked nor sent", "901", "1", "A1", "Erro", "XY", false, {}, {}, {"Serie", "Motivo",
                                                                                          "CodigoVerificacao"}},
      // an NFS-e number with markup is escaped in the Id attribute as in "Numero"
      {"number escaped in the Id",
       "9\"1<&",
       "1",
       "",
       "",
       "",
       false,
       {},
       {"<InfPedidoCancelamento Id=\"Canc_11222333000181123459&quot;1&lt;&amp;\"",
        "<Numero>9&quot;1&lt;&amp;</Numero>"},
       {"9\"1"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    TConfigGeral& g = p->ConfigGeral();
    g.CancPreencherSerieNfse = g.CancPreencherMotivo = g.CancPreencherCodVerificacao = k.switches;
    inf.NumeroNFSe = k.numero;
    inf.CodCancelamento = k.codigo;
    inf.SerieNFSe = k.serie;
    inf.MotCancelamento = k.motivo;
    inf.CodVerificacao = k.codVerif;
    Responder(Confirmada());
    const TNFSeCancelaNFSeResponse& r = Cancelar();
    EXPECT_EQ(Codigos(r.Erros()), k.erros);
    if (!k.erros.empty()) {
      EXPECT_TRUE(r.ArquivoEnvio.empty());
      EXPECT_TRUE(http->Requisicoes().empty());
    }
    for (const std::string& s : k.contem) EXPECT_NE(r.ArquivoEnvio.find(s), std::string::npos) << s << "\n" << r.ArquivoEnvio;
    for (const std::string& s : k.naoContem) EXPECT_EQ(r.ArquivoEnvio.find(s), std::string::npos) << s;
  }
}

TEST_F(ABRASFv2Cancelamento, MessageIsValidAgainstTheLayoutSchema) {
  QV_REQUIRE_SHARED("schemas/abrasf_v2.02/nfse_v2-02.xsd");
  c.Configuracoes().Geral().Emitente().InscMun = "12345";
  const TNFSeCancelaNFSeResponse& r = Cancelar();
  testsupport::WriteFile(dir / "c.xml", r.ArquivoEnvio);
  std::string out;
  EXPECT_EQ(testsupport::ValidarComoXmllint(testsupport::SharedDir() / "schemas/abrasf_v2.02/nfse_v2-02.xsd",
                                            dir / "c.xml", &out),
            0)
      << out << "\n" << r.ArquivoEnvio;
}

// ---------------------------------------------------------------------------
// Answer and proof

TEST_F(ABRASFv2Cancelamento, ConfirmedAnswerAndItsProofFile) {
  c.Configuracoes().Arquivos().Salvar = true;
  Responder(Confirmada());
  const TNFSeCancelaNFSeResponse& r = Cancelar();
  ASSERT_EQ(r.Erros().Count(), 0) << r.Erros().Items(0).Descricao;
  EXPECT_TRUE(r.Sucesso);
  const TRetCancelamento& rc = r.RetCancelamento();
  EXPECT_EQ(rc.DataHora, EncodeDateTime(2026, 3, 12, 14, 5, 0));
  EXPECT_EQ(rc.Sucesso, "Sim");
  EXPECT_EQ(rc.Situacao, "Cancelado");
  EXPECT_EQ(rc.Pedido().InfID.ID, "Canc_1122233300018112345901");
  EXPECT_EQ(rc.Pedido().CodigoCancelamento, "1");
  EXPECT_EQ(rc.Pedido().IdentificacaoNfse.Numero, "901");
  EXPECT_EQ(rc.Pedido().IdentificacaoNfse.Cnpj, "11222333000181");
  EXPECT_EQ(rc.Pedido().IdentificacaoNfse.InscricaoMunicipal, "12.345");
  EXPECT_EQ(rc.Pedido().IdentificacaoNfse.CodigoMunicipio, "4205407");

  // The proof, named after the request's Id: the request as sent (as character data)
  // and the answer's NfseCancelamento as received (the envelope's namespace was in scope
  // there).
  EXPECT_EQ(fs::path(r.PathNome).filename(), "Canc_1122233300018112345901-procCancNFSe.xml");
  ASSERT_TRUE(fs::exists(r.PathNome)) << r.PathNome;
  const std::string resposta = Confirmada();
  const size_t ini = resposta.find("<NfseCancelamento>");
  const std::string fim = "</NfseCancelamento>";
  const std::string confirmacao =
      "<NfseCancelamento xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">" +
      resposta.substr(ini + fim.size() - 1, resposta.find(fim) + fim.size() - ini - fim.size() + 1);
  EXPECT_EQ(testsupport::ReadFile(r.PathNome),
            "<Cancelamento><Envio><![CDATA[" + r.ArquivoEnvio + "]]></Envio>" + confirmacao + "</Cancelamento>");
  std::string out;
  EXPECT_EQ(testsupport::RunCommand("xmllint --noout --nonet '" + r.PathNome + "' 2>&1", &out), 0) << out;
}

// The proof holds our signed request as sent and the municipality's signed confirmation
// as received: the confirmation's signature verifies in the saved file, ours in the
// request taken out of it.
TEST_F(ABRASFv2Cancelamento, SignedProofVerifies) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  const testsupport::TestCert empresa = testsupport::MakeTestCert(dir.path(), "empresa");
  const testsupport::TestCert prefeitura = testsupport::MakeTestCert(dir.path(), "prefeitura");
  c.Configuracoes().Geral().SetSSLCryptLib(cryOpenSSL);
  c.Configuracoes().Geral().SetSSLXmlSignLib(xsLibXml2);
  c.Configuracoes().Certificados().SetArquivoPFX(empresa.PfxFile.string());
  c.Configuracoes().Certificados().SetSenha("1234");
  c.Configuracoes().Arquivos().Salvar = true;
  p->ConfigAssinar().CancelarNFSe = true;
  p->ConfigGeral().CancPreencherMotivo = true;
  inf.MotCancelamento = "Emitida em duplicidade";

  // The municipality signs its confirmation in the answer as it sends it.
  const std::string resposta = testsupport::AssinarComXmlsec1(
      EnvelopeResposta("CancelarNfse", "<CancelarNfseResposta xmlns=\"" + NS +
                                           "\"><RetCancelamento><NfseCancelamento><Confirmacao Id=\"conf901\">" +
                                           kPedido + "<DataHora>2026-03-12T14:05:00</DataHora></Confirmacao>" +
                                           testsupport::ModeloAssinatura("conf901") +
                                           "</NfseCancelamento></RetCancelamento></CancelarNfseResposta>"),
      prefeitura);
  Responder(resposta);
  const TNFSeCancelaNFSeResponse& r = Cancelar();
  ASSERT_EQ(Codigos(r.Erros()), std::vector<std::string>{});
  ASSERT_NE(r.ArquivoEnvio.find("SignatureValue"), std::string::npos) << r.ArquivoEnvio;
  EXPECT_EQ(fs::path(r.PathNome).filename(), "Canc_1122233300018112345901-procCancNFSe.xml");
  ASSERT_TRUE(fs::exists(r.PathNome));
  const std::string prova = testsupport::ReadFile(r.PathNome);
  EXPECT_NE(prova.find("<Confirmacao Id=\"conf901\">"), std::string::npos);
  EXPECT_EQ(testsupport::ContarAssinaturas(r.PathNome), 1);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(r.PathNome), std::vector<std::string>{});

  const std::string envio = SeparaDados(prova, "Envio");
  ASSERT_EQ(envio.rfind("<![CDATA[", 0), 0u) << prova;
  const std::string pedido = envio.substr(9, envio.size() - 12);
  EXPECT_EQ(pedido, RemoverDeclaracaoXML(r.ArquivoEnvio));
  testsupport::WriteFile(dir / "pedido.xml", pedido);
  EXPECT_EQ(testsupport::ContarAssinaturas(dir / "pedido.xml"), 1);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(dir / "pedido.xml"), std::vector<std::string>{});
}

TEST_F(ABRASFv2Cancelamento, ProofOfARequestRootWithoutAttributes) {
  c.Configuracoes().Arquivos().Salvar = true;
  p->ConfigMsgDados().CancelarNFSe().xmlns = "";
  Responder(Confirmada());
  const TNFSeCancelaNFSeResponse& r = Cancelar();
  ASSERT_EQ(r.ArquivoEnvio.rfind("<CancelarNfseEnvio><Pedido><InfPedidoCancelamento Id=\"Canc_", 0), 0u)
      << r.ArquivoEnvio;
  EXPECT_EQ(testsupport::ReadFile(r.PathNome).rfind("<Cancelamento><Envio><![CDATA[<CancelarNfseEnvio><Pedido>", 0), 0u);
}

TEST_F(ABRASFv2Cancelamento, ProofFileNameFromTheAnswerStaysInTheFolder) {
  c.Configuracoes().Arquivos().Salvar = true;
  // The request has no "ID" attribute (it has "Id"): the proof is named after the "ID"
  // the answer echoes.
  p->ConfigAssinar().IncluirURI = false;
  Responder(Confirmada("<Pedido><InfPedidoCancelamento ID=\"../../fora/x\"><CodigoCancelamento>1"
                                  "</CodigoCancelamento></InfPedidoCancelamento></Pedido>"));
  const TNFSeCancelaNFSeResponse& r = Cancelar();
  ASSERT_EQ(r.Erros().Count(), 0);
  EXPECT_EQ(r.RetCancelamento().Pedido().InfID.ID, "../../fora/x");
  const fs::path nome(r.PathNome);
  EXPECT_EQ(nome.filename().string().find('/'), std::string::npos);
  EXPECT_EQ(nome.filename().string().find(".."), std::string::npos);
  EXPECT_TRUE(fs::exists(nome));
  EXPECT_EQ(fs::weakly_canonical(nome).parent_path().string().rfind(fs::weakly_canonical(dir / "can").string(), 0), 0u)
      << nome;
  EXPECT_FALSE(fs::exists(dir.path().parent_path() / "fora"));
}

TEST_F(ABRASFv2Cancelamento, AnswersThatDoNotConfirm) {
  c.Configuracoes().Arquivos().Salvar = true;
  struct Caso {
    std::string nome, resposta;
    std::vector<std::string> erros;
  };
  const std::vector<Caso> casos = {
      {"no return group", RespostaCancelamento(""), {"X209"}},
      {"messages and no return group",
       RespostaCancelamento("<ListaMensagemRetorno><MensagemRetorno><Codigo>E79</Codigo><Mensagem>NFS-e já "
                            "cancelada</Mensagem></MensagemRetorno></ListaMensagemRetorno>"),
       {"E79", "X209"}},
      {"no cancelled NFS-e", RespostaCancelamento("<RetCancelamento/>"), {"X210"}},
      {"no date", Confirmada(kPedido, ""), {"X204"}},
      {"messages inside the return group",
       RespostaCancelamento("<RetCancelamento><ListaMensagemRetorno><MensagemRetorno><Codigo>E80</Codigo>"
                            "<Mensagem>x</Mensagem></MensagemRetorno></ListaMensagemRetorno></RetCancelamento>"),
       {"E80", "X210"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Responder(k.resposta);
    const TNFSeCancelaNFSeResponse& r = Cancelar();
    EXPECT_EQ(Codigos(r.Erros()), k.erros);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(r.RetCancelamento().Sucesso, "");
    EXPECT_EQ(r.RetCancelamento().Situacao, "");
  }
  EXPECT_FALSE(fs::exists(dir / "can") && !fs::is_empty(dir / "can"));
}

TEST_F(ABRASFv2Cancelamento, OtherAnswerShapes) {
  Responder(RespostaCancelamento(
                           "<RetornoCancelamento><NfseCancelamento><ConfirmacaoCancelamento><PedidoCancelamento>"
                           "<InfPedidoCancelamento Id=\" C1 \"><IdentificacaoNfse><Numero>901</Numero><CpfCnpj>"
                           "<Cpf>12345678909</Cpf></CpfCnpj></IdentificacaoNfse></InfPedidoCancelamento>"
                           "</PedidoCancelamento><DataHora>2026-03-12T14:05:00</DataHora></ConfirmacaoCancelamento>"
                           "</NfseCancelamento></RetornoCancelamento>"));
  const TNFSeCancelaNFSeResponse& r = Cancelar();
  EXPECT_EQ(r.Erros().Count(), 0);
  EXPECT_EQ(r.RetCancelamento().Pedido().InfID.ID, "C1");
  EXPECT_EQ(r.RetCancelamento().Pedido().IdentificacaoNfse.Cnpj, "12345678909");
  EXPECT_EQ(r.RetCancelamento().Sucesso, "Sim");

  // The confirmation group left out: the date and request directly under NfseCancelamento.
  Responder(RespostaCancelamento("<RetCancelamento><NfseCancelamento><InfPedidoCancelamento Id=\"C2\">"
                                            "<IdentificacaoNfse><Cnpj>11222333000181</Cnpj></IdentificacaoNfse>"
                                            "</InfPedidoCancelamento><DataHora>2026-03-12T14:05:00</DataHora>"
                                            "</NfseCancelamento></RetCancelamento>"));
  const TNFSeCancelaNFSeResponse& s = Cancelar();
  EXPECT_EQ(s.Erros().Count(), 0);
  EXPECT_EQ(s.RetCancelamento().Pedido().InfID.ID, "C2");
  EXPECT_EQ(s.RetCancelamento().Pedido().IdentificacaoNfse.Cnpj, "11222333000181");
}

// ---------------------------------------------------------------------------
// Substitution

TEST_F(ABRASFv2Cancelamento, SubstitutionChecks) {
  TNotaFiscal& a = *c.NotasFiscais().New();
  teste::PreencherMinima(a.NFSe());
  TNotaFiscal& b = *c.NotasFiscais().New();
  teste::PreencherMinima(b.NFSe());
  c.SubstituirNFSe(inf);
  const TNFSeSubstituiNFSeResponse& r = c.WebService().SubstituiNFSe();
  ASSERT_EQ(Codigos(r.Erros()), std::vector<std::string>{"X003"});
  EXPECT_EQ(r.Erros().Items(0).Descricao,
            "Conjunto de RPS transmitidos (máximo de 1 RPS) excedido. Quantidade atual: 2");
  EXPECT_TRUE(http->Requisicoes().empty());

  // The cancellation's own checks end the substitution.
  c.NotasFiscais().Delete(1);
  p->ConfigGeral().CancPreencherMotivo = true;
  c.SubstituirNFSe(inf);
  EXPECT_EQ(Codigos(r.Erros()), std::vector<std::string>{"X110"});

  TNFSeSubstituiNFSeResponse vazio;
  p->PrepararSubstituiNFSe(vazio);
  EXPECT_EQ(Codigos(vazio.Erros()), std::vector<std::string>{"X107"});
}

TEST_F(ABRASFv2Cancelamento, SubstitutionMessageAndAnswer) {
  TNotaFiscal& n = *c.NotasFiscais().New();
  teste::PreencherMinima(n.NFSe());
  Responder(EnvelopeResposta("SubstituirNfse",
                                        "<SubstituirNfseResposta><RetSubstituicao><NfseSubstituida>" +
                                            CompNfse("901", "AB12") + "</NfseSubstituida><NfseSubstituidora>" +
                                            CompNfse("950", "NV77", "15") +
                                            "</NfseSubstituidora></RetSubstituicao></SubstituirNfseResposta>"));
  c.SubstituirNFSe(inf);
  const TNFSeSubstituiNFSeResponse& r = c.WebService().SubstituiNFSe();
  ASSERT_EQ(r.Erros().Count(), 0) << r.Erros().Items(0).Descricao;

  const std::string Rps = "<Rps>" + n.XmlRps.substr(n.XmlRps.find('>', n.XmlRps.find("<Rps")) + 1);
  EXPECT_EQ(r.ArquivoEnvio, "<SubstituirNfseEnvio xmlns=\"" + NS + "\"><SubstituicaoNfse Id=\"Sub_15\">" +
                                SeparaDados(r.PedCanc, "Pedido", true) + Rps +
                                "</SubstituicaoNfse></SubstituirNfseEnvio>");
  EXPECT_EQ(r.PedCanc.rfind("<Pedido><InfPedidoCancelamento Id=\"Canc_1122233300018112345901\"", 0), 0u) << r.PedCanc;
  EXPECT_EQ(http->Ultima().Header("SOAPAction"), "http://nfse.abrasf.org.br/SubstituirNfse");

  EXPECT_EQ(r.NumNotaSubstituida, "901");
  EXPECT_EQ(r.NumNotaSubstituidora, "950");
  EXPECT_EQ(r.CodigoVerificacao, "AB12");
  EXPECT_EQ(r.Data, EncodeDateTime(2026, 3, 10, 9, 31, 0));
  ASSERT_EQ(c.NotasFiscais().Count(), 3);
  EXPECT_EQ(c.NotasFiscais().Items(1)->NFSe().Numero, "901");
  EXPECT_EQ(c.NotasFiscais().Items(2)->NFSe().Numero, "950");
}

TEST_F(ABRASFv2Cancelamento, SubstitutionAnswersWithoutTheirParts) {
  struct Caso {
    std::string nome, resposta;
    std::vector<std::string> erros;
  };
  const std::vector<Caso> casos = {
      {"no return group", "", {"X205"}},
      {"no replaced NFS-e", "<RetSubstituicao/>", {"X206"}},
      {"replaced without CompNfse", "<RetSubstituicao><NfseSubstituida/><NfseSubstituidora/></RetSubstituicao>",
       {"X203"}},
      {"no replacing NFS-e", "<RetSubstituicao><NfseSubstituida>" + CompNfse("901", "AB12") +
                                 "</NfseSubstituida></RetSubstituicao>",
       {"X207"}},
      {"replacing without CompNfse", "<RetSubstituicao><NfseSubstituida>" + CompNfse("901", "AB12") +
                                         "</NfseSubstituida><NfseSubstituidora/></RetSubstituicao>",
       {"X203"}},
  };
  TNotaFiscal& n = *c.NotasFiscais().New();
  teste::PreencherMinima(n.NFSe());
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Responder(EnvelopeResposta("SubstituirNfse",
                                          "<SubstituirNfseResposta>" + k.resposta + "</SubstituirNfseResposta>"));
    c.SubstituirNFSe(inf);
    EXPECT_EQ(Codigos(c.WebService().SubstituiNFSe().Erros()), k.erros);
    EXPECT_FALSE(c.WebService().SubstituiNFSe().Sucesso);
    while (c.NotasFiscais().Count() > 1) c.NotasFiscais().Delete(c.NotasFiscais().Count() - 1);
  }
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
