// The ISSGoiania family over the recording transport: golden requests of its two
// operations in both environments (the others not offered), the unitary request signed
// whole with the signature inside Rps (xmlsec1), its readings of the emission and of
// the query by RPS, L000 always an alert, and the municipality names of the
// installation's file.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "FamiliasTesteSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "ISSGoiania.Provider.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

const std::string kNsServico = "https://nfse.cidade.teste/ws/";
const std::string kNsServicoHom = "https://homologacao.cidade.teste/ws/";
const std::string kNsXsd = "https://nfse.cidade.teste/xsd/nfse_gyn_v02.xsd";
const std::string kNsXsdHom = "https://homologacao.cidade.teste/xsd/nfse_gyn_v02.xsd";

OpcoesCenario Goiania(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "ISSGoiania";
  o.Versao = "2.00";
  o.Producao = Producao;
  o.NameSpace = {kNsServico, kNsServicoHom};
  o.XMLNameSpace = {kNsXsd, kNsXsdHom};
  return o;
}

// The service's answer: "<Operation>Response" holding "<Operation>Result" with the
// answer escaped.
std::string Resposta(const std::string& Operacao, const std::string& Conteudo) {
  return "<" + Operacao + "Response xmlns=\"" + kNsServico + "\"><" + Operacao + "Result>" +
         EscaparTextoXml(Conteudo) + "</" + Operacao + "Result></" + Operacao + "Response>";
}

std::string Elemento(const std::string& Nome, const std::string& Conteudo) {
  return "<" + Nome + ">" + Conteudo + "</" + Nome + ">";
}

// One CompNfse of the service: NFS-e ANumero; its declaration names RPS ANumeroRps
// (none when empty); the provider's address in municipality 5208707, the taker abroad
// in country APais.
std::string CompNfse(const std::string& ANumero, const std::string& ANumeroRps, int APais = 249) {
  const std::string ident =
      ANumeroRps.empty() ? "" : Elemento("IdentificacaoRps", Elemento("Numero", ANumeroRps) + Elemento("Serie", "A"));
  return Elemento(
      "CompNfse",
      Elemento("Nfse",
               Elemento("InfNfse",
                        Elemento("Numero", ANumero) + Elemento("CodigoVerificacao", "CV" + ANumero) +
                            Elemento("DataEmissao", "2024-03-15T10:31:00") +
                            Elemento("PrestadorServico",
                                     Elemento("RazaoSocial", "PRESTADOR") +
                                         Elemento("Endereco", Elemento("Endereco", "RUA B") +
                                                                  Elemento("CodigoMunicipio", "5208707") +
                                                                  Elemento("Logradouro", "NAO LER"))) +
                            Elemento("DeclaracaoPrestacaoServico",
                                     ident + Elemento("InfDeclaracaoPrestacaoServico",
                                                      Elemento("TomadorServico",
                                                               Elemento("RazaoSocial", "TOMADOR") +
                                                                   Elemento("EnderecoExterior",
                                                                            Elemento("CodigoPais", std::to_string(APais)) +
                                                                                Elemento("EnderecoCompletoExterior",
                                                                                         "1 RUE X"))))))));
}

std::string ArquivoMunicipios() {
  // Windows-1252: "Goiânia".
  return "5208707;Errado;XX\r\n208707;Goi\xE2nia ; GO \r\n;\r\n300000\r\n";
}

}  // namespace

TEST(ISSGoiania, FactoryServesEveryVersionWithTheFamilyClass) {
  for (const char* versao : {"2.00", "1.00", ""}) {
    OpcoesCenario o = Goiania();
    o.Versao = versao;
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderISSGoiania200*>(Cenario(o).c.Provider().get()), nullptr) << versao;
  }
}

// The two operations in both environments: "ws:<Operation>" holding "ws:ArquivoXML" with
// the message escaped, no header, the action the catalogue's namespace + the operation.
// Every other operation records X999 naming it and sends nothing.
TEST(ISSGoiania, GoldenRequestsAndOperationsNotOffered) {
  std::string tabela;
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      const std::string titulo = std::string(op.Nome) + (producao ? " producao" : " homologacao");
      SCOPED_TRACE(titulo);
      // Signed for real, so that the table shows where the signature stands.
      OpcoesCenario o = Goiania(producao);
      o.CertificadoReal = op.Metodo == tmGerar;
      Cenario s(o);
      const bool oferecida = op.Metodo == tmGerar || op.Metodo == tmConsultarNFSePorRps;
      const std::string operacao = op.Metodo == tmGerar ? "GerarNfse" : "ConsultarNfseRps";
      s.Responder(Resposta(operacao, RespostaComErro(operacao + "Resposta", "E160", "Teste")));
      op.Executar(s);
      const TNFSeWebserviceResponse& r = op.Resposta(s);
      if (!oferecida) {
        EXPECT_TRUE(s.http->Requisicoes().empty());
        const std::vector<Item> erros = Itens(r.Erros());
        static const std::map<TMetodo, std::string> servicos = {
            {tmRecepcionar, "Recepcionar"},
            {tmRecepcionarSincrono, "Recepcionar Síncrono"},
            {tmConsultarLote, "Consultar Lote"},
            {tmConsultarNFSePorFaixa, "Consultar NFSe Por Faixa"},
            {tmConsultarNFSeServicoPrestado, "Consultar Serviço Prestado NFSe"},
            {tmConsultarNFSeServicoTomado, "Consultar Serviço Tomado NFSe"},
            {tmCancelarNFSe, "Cancelar"},
            {tmSubstituirNFSe, "Substituir NFSe"}};
        ASSERT_EQ(servicos.count(op.Metodo), 1u);
        EXPECT_EQ(erros, (std::vector<Item>{{"X999", "Serviço " + servicos.at(op.Metodo) +
                                                         " não implementado para este provedor."}}));
        continue;
      }
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      // The signature's values change with the test certificate: the table keeps its place.
      static const std::regex assinatura("&lt;Signature .*?&lt;/Signature&gt;");
      tabela += std::regex_replace(DescreverRequisicao(titulo, s.Ultima()), assinatura, "&lt;Signature/&gt;");
      EXPECT_EQ(s.Ultima().Header("SOAPAction"), (producao ? kNsServico : kNsServicoHom) + operacao);
      ASSERT_FALSE(Itens(r.Erros()).empty());
      EXPECT_EQ(Itens(r.Erros()).front(), (Item{"E160", "Teste"}));
      EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", operacao, "ArquivoXML"}), r.ArquivoEnvio);
      EXPECT_NE(r.ArquivoEnvio.find("xmlns=\"" + (producao ? kNsXsd : kNsXsdHom) + "\""), std::string::npos)
          << r.ArquivoEnvio;
    }
  }
  ConferirGolden("issgoiania_requisicoes.txt", tabela);
}

// Without the catalogue's NameSpace nothing is sent and the error names the key.
TEST(ISSGoiania, ServiceNamespaceRequired) {
  OpcoesCenario o = Goiania();
  o.NameSpace = {"", ""};
  Cenario s(o);
  s.c.ConsultarNFSePorRps("10", "A", "1");
  EXPECT_TRUE(s.http->Requisicoes().empty());
  const std::vector<Item> erros = Itens(s.c.WebService().ConsultaNFSeporRps().Erros());
  ASSERT_FALSE(erros.empty());
  EXPECT_NE(erros[0].Descricao.find("NameSpace"), std::string::npos) << erros[0].Descricao;
}

// The unitary request is signed as a whole; the signature stands inside Rps right after
// InfDeclaracaoPrestacaoServico, nothing is dropped, and xmlsec1 verifies what was sent.
// The Rps carries Id "rps" + the number's digits + the series.
TEST(ISSGoiania, UnitaryRequestSignedWithTheSignatureInsideRps) {
  {
    Cenario s(Goiania());
    TNFSe& n = s.NovaNota("1/5");
    n.IdentificacaoRps.Serie = "B";
    s.c.Emitir("1", meUnitario, false);
    EXPECT_EQ(s.Assinados, (std::vector<std::string>{"Rps|"}));
    const std::string& enviado = s.c.WebService().Emite().ArquivoEnvio;
    EXPECT_NE(enviado.find("<Rps Id=\"rps15B\">"), std::string::npos) << enviado;
  }
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = Goiania();
  o.CertificadoReal = true;
  Cenario s(o);
  s.NovaNota("10");
  s.Responder(Resposta("GerarNfse", RespostaComErro("GerarNfseResposta", "E160", "T")));
  s.c.Emitir("1", meUnitario, false);
  const std::string& enviado = s.c.WebService().Emite().ArquivoEnvio;
  EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", "GerarNfse", "ArquivoXML"}), enviado);
  const std::size_t inf = enviado.find("</InfDeclaracaoPrestacaoServico>");
  ASSERT_NE(inf, std::string::npos) << enviado;
  const std::string depois = enviado.substr(inf + std::string("</InfDeclaracaoPrestacaoServico>").size());
  EXPECT_EQ(depois.rfind("<Signature", 0), 0u) << depois;
  const std::string fim = "</Signature></Rps></GerarNfseEnvio>";
  ASSERT_GE(enviado.size(), fim.size());
  EXPECT_EQ(enviado.substr(enviado.size() - fim.size()), fim);
  EXPECT_NE(enviado.find("<Reference URI=\"\">"), std::string::npos) << enviado;
  const auto arquivo = s.dir / "gerar.xml";
  testsupport::WriteFile(arquivo, enviado);
  EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 1);
  std::string out;
  EXPECT_EQ(testsupport::RunCommand("xmlsec1 --verify --insecure '" + arquivo.string() + "' 2>&1", &out), 0) << out;
}

// The emission answer: reception data, then each CompNfse loaded into the note of its
// RPS up to the first that names none; the municipality file gives names and states;
// a taker abroad (249) gets "EX".
TEST(ISSGoiania, EmissionAnswerWithTwoNotesTheSecondWithoutItsRps) {
  Cenario s(Goiania());
  testsupport::WriteFile(s.dir / "CidadesISSGoiania.txt", ArquivoMunicipios());
  static_cast<TVexaNFSeProviderISSGoiania200&>(*s.c.Provider()).PastaArquivoMunicipios = s.dir.str();
  s.NovaNota("10");
  s.Responder(Resposta("GerarNfse",
                       "<GerarNfseResposta><DataRecebimento>2024-03-15T10:31:00</DataRecebimento>"
                       "<Protocolo>P-7</Protocolo><ListaNfse>" +
                           CompNfse("321", "10") + CompNfse("322", "") + CompNfse("323", "10") +
                           "</ListaNfse></GerarNfseResposta>"));
  s.c.Emitir("1", meUnitario, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  EXPECT_TRUE(r.Sucesso);
  EXPECT_EQ(r.Protocolo, "P-7");
  ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
  const TNFSe& n = s.c.NotasFiscais().Items(0)->NFSe();
  EXPECT_EQ(n.Numero, "321");
  EXPECT_EQ(n.Prestador.Endereco.Endereco, "RUA B");
  EXPECT_EQ(n.Prestador.Endereco.xMunicipio, "Goiânia");
  EXPECT_EQ(n.Prestador.Endereco.UF, "GO");
  EXPECT_EQ(n.Tomador.Endereco.UF, "EX");
  EXPECT_EQ(n.Tomador.Endereco.Endereco, "1 RUE X");
  EXPECT_EQ(ArquivosTerminadosEm(s.dir.path(), "-nfse.xml").size(), 1u);
}

// The query by RPS of a cancelled note: the cancellation's date and "Nota Cancelada", then
// the NFS-e's data, loaded into the note of its RPS. Country 1058 keeps the taker's state.
TEST(ISSGoiania, RpsQueryOfACancelledNote) {
  Cenario s(Goiania());
  s.NovaNota("10");
  const std::string comp = CompNfse("321", "10", 1058);
  const std::string cancelada =
      comp.substr(0, comp.size() - std::string("</CompNfse>").size()) +
      "<NfseCancelamento><Confirmacao><DataHora>2024-03-20T08:00:00</DataHora></Confirmacao></NfseCancelamento>"
      "</CompNfse>";
  s.Responder(Resposta("ConsultarNfseRps", "<ConsultarNfseRpsResposta>" + cancelada + "</ConsultarNfseRpsResposta>"));
  s.c.ConsultarNFSePorRps("10", "A", "1");
  const TNFSeConsultaNFSeporRpsResponse& r = s.c.WebService().ConsultaNFSeporRps();
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  EXPECT_EQ(r.DescSituacao, "Nota Cancelada");
  EXPECT_EQ(r.NumeroNota, "321");
  EXPECT_EQ(r.CodigoVerificacao, "CV321");
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "321");
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Tomador.Endereco.CodigoPais, 1058);
  EXPECT_NE(s.c.NotasFiscais().Items(0)->NFSe().Tomador.Endereco.UF, "EX");

  // A cancellation without its confirmation cannot be read.
  Cenario t(Goiania());
  t.Responder(Resposta("ConsultarNfseRps", "<ConsultarNfseRpsResposta><CompNfse><NfseCancelamento/></CompNfse>"
                                           "</ConsultarNfseRpsResposta>"));
  t.c.ConsultarNFSePorRps("10", "A", "1");
  const std::vector<Item> erros = Itens(t.c.WebService().ConsultaNFSeporRps().Erros());
  ASSERT_EQ(erros.size(), 1u);
  EXPECT_EQ(erros[0].Codigo, "X215");
  EXPECT_EQ(erros[0].Descricao.rfind("Erro ao Ler o Retorno: ", 0), 0u) << erros[0].Descricao;
}

// L000 is an alert, also without text or correction; other codes as usual.
TEST(ISSGoiania, L000IsAlwaysAnAlert) {
  Cenario s(Goiania());
  s.Responder(Resposta("ConsultarNfseRps",
                       "<ConsultarNfseRpsResposta><ListaMensagemRetorno>"
                       "<MensagemRetorno><Codigo>L000</Codigo><Mensagem></Mensagem></MensagemRetorno>"
                       "<MensagemRetorno><Codigo>E10</Codigo><Mensagem>RPS nao encontrado</Mensagem></MensagemRetorno>"
                       "</ListaMensagemRetorno></ConsultarNfseRpsResposta>"));
  s.c.ConsultarNFSePorRps("10", "A", "1");
  const TNFSeConsultaNFSeporRpsResponse& r = s.c.WebService().ConsultaNFSeporRps();
  EXPECT_EQ(Itens(r.Alertas()), (std::vector<Item>{{"L000", ""}}));
  EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"E10", "RPS nao encontrado"},
                                                 {"X203", "Não foi retornado nenhuma NFSe."}}));
}

// The municipality file: the code without its first digit matched exactly against the
// first field; name and state trimmed; a line with a single ';' names nothing and no
// state; a line without ';' never matches; a missing file leaves both empty.
TEST(ISSGoiania, MunicipalityFile) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "CidadesISSGoiania.txt", ArquivoMunicipios() + "100001;Sem Estado\r\n");
  const std::vector<std::string> linhas = LerArquivoMunicipiosISSGoiania((dir / "CidadesISSGoiania.txt").string());
  struct Caso {
    std::string Codigo, Nome, UF;
  };
  for (const Caso& c : std::vector<Caso>{{"5208707", "Goiânia", "GO"},
                                         {"208707", "", ""},
                                         {"1100001", "Sem Estado", ""},
                                         {"9", "", ""},
                                         {"", "", ""},
                                         {"1300000", "", ""}}) {
    SCOPED_TRACE(c.Codigo);
    std::string nome = "x", uf = "x";
    ObterNomeMunicipioISSGoiania(linhas, c.Codigo, nome, uf);
    EXPECT_EQ(nome, c.Nome);
    EXPECT_EQ(uf, c.UF);
  }
  // A file with the UTF-8 mark is read as UTF-8.
  testsupport::WriteFile(dir / "utf8.txt", "\xEF\xBB\xBF" "208707;Goi\xC3\xA2nia;GO\n");
  std::string nome, uf;
  ObterNomeMunicipioISSGoiania(LerArquivoMunicipiosISSGoiania((dir / "utf8.txt").string()), "5208707", nome, uf);
  EXPECT_EQ(nome, "Goiânia");
  EXPECT_TRUE(LerArquivoMunicipiosISSGoiania((dir / "nao-existe.txt").string()).empty());
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
