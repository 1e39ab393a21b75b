// The ISSLencois family: the "Nota" writer (golden document, the layout's rules), the
// reader (written, read, written again; the NFS-e form), the provider over the recording
// transport (golden requests of both operations in both environments, the SOAP 1.2 action
// in the content type, the messages against small schemas written here, the login in the
// body escaped and masked in the saved files, the cancellation checks, the answers).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "ISSLencois.Provider.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The production and homologation namespaces differ on purpose of comparison: the action checked
// in GoldenRequestsAndSchemas is built from one of them, so a request made for the wrong
// environment does not match.
constexpr const char* kServico = "http://servico.lencois.teste/";
constexpr const char* kServicoHom = "http://hom.servico.lencois.teste/";

// Production comes first in the NameSpace pair. The password holds a less-than sign and an
// ampersand, both of which XML text must escape, so the tests can tell a raw password from an
// escaped one in a body or a saved file.
OpcoesCenario Lencois(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "ISSLencois";
  o.Producao = Producao;
  o.NameSpace = {kServico, kServicoHom};
  o.WSSenha = "a<b&c";
  return o;
}

// Gives access to the concrete class for LerXML, GerarXml and the configuration. A provider of
// another class throws, which ends the test with a message instead of a null dereference. The
// component keeps ownership, so the reference must not outlive the scene.
TVexaNFSeProviderISSLencois& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderISSLencois*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor ISSLencois");
  return *p;
}

// Adds a note to the scene and fills what the layout writes. The reference points at the scene's
// own note, so a test can change it further before Gerar or Emitir. Numero is the RPS number; the
// invoice number 77 is set apart from it, which lets GenerationAnswers see it replaced by the 55
// of the answer.
TNFSe& Completa(Cenario& s, const std::string& Numero = "10") {
  TNFSe& n = s.NovaNota(Numero);
  n.Numero = "77";
  // The line break is there for the round trip: it is written as a semicolon, giving Corte;de
  // cabelo, and read back as carriage return and line feed.
  n.Servico.Discriminacao = "Corte\r\nde cabelo";
  auto& v = n.Servico.Valores;
  v.ValorDeducoes = 5;
  v.ValorPis = 1.5;
  v.ValorCofins = 3.25;
  v.ValorIr = 4;
  v.ValorInss = 1;
  v.ValorCsll = 2;
  v.Aliquota = 2.5;
  n.Tomador.Endereco.Complemento = "SALA 2";
  n.Tomador.Endereco.CodigoMunicipio = "3550308";
  n.Tomador.Contato.Email = "cliente@example.com";
  // Zero means no tax due outside, so RecolhimentoFora is left out. Tests that want the group set
  // a municipality and a ResponsavelRetencao after this call.
  n.Servico.MunicipioIncidencia = 0;
  return n;
}

// Writes the scene's first note, so Completa must have run. Dropping the declaration and the outer
// blanks lets the text be compared with a golden file or with a second writing.
std::string Gerar(Cenario& s) { return RemoverDeclaracaoXML(Trim(s.c.NotasFiscais().Items(0)->GerarXML())); }

// Small schemas of the two messages, as an installation would supply them.
const char* kSchemaGeracao = R"(<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="NotaFiscal-Geracao.xsd"
  xmlns="NotaFiscal-Geracao.xsd" elementFormDefault="qualified">
  <xs:simpleType name="dec"><xs:restriction base="xs:decimal"/></xs:simpleType>
  <xs:element name="Nota"><xs:complexType><xs:sequence>
    <xs:element name="Versao" type="xs:string"/>
    <xs:element name="InscricaoMunicipal" type="xs:string"/>
    <xs:element name="PASNF"><xs:complexType><xs:sequence>
      <xs:element name="Numero" type="xs:string"/><xs:element name="Data" type="xs:date"/>
    </xs:sequence></xs:complexType></xs:element>
    <xs:element name="Tomador"><xs:complexType><xs:sequence minOccurs="0">
      <xs:element name="CPF_CNPJ" type="xs:string" minOccurs="0"/>
      <xs:element name="Nome" type="xs:string" minOccurs="0"/>
      <xs:element name="Endereco"><xs:complexType><xs:sequence>
        <xs:element name="Logradouro" type="xs:string"/><xs:element name="Numero" type="xs:string"/>
        <xs:element name="Complemento" type="xs:string"/><xs:element name="Bairro" type="xs:string"/>
        <xs:element name="Municipio" type="xs:string"/>
      </xs:sequence></xs:complexType></xs:element>
      <xs:element name="Email" type="xs:string"/>
      <xs:element name="Particular" type="xs:string"/>
    </xs:sequence></xs:complexType></xs:element>
    <xs:element name="CidadeExecucao" type="xs:string" minOccurs="0"/>
    <xs:element name="Descricao" type="xs:string"/>
    <xs:element name="ValorTotal" type="dec"/><xs:element name="ValorDeducao" type="dec"/>
    <xs:element name="Aliquota" type="dec"/><xs:element name="ValorPIS" type="dec"/>
    <xs:element name="ValorCOFINS" type="dec"/><xs:element name="RetencaoIRRF" type="dec"/>
    <xs:element name="RetencaoINSS" type="dec"/><xs:element name="RetencaoPIS" type="dec"/>
    <xs:element name="RetencaoCOFINS" type="dec"/><xs:element name="RetencaoCSLL" type="dec"/>
    <xs:element name="EnviarEmail" type="xs:int"/><xs:element name="TributacaoISS" type="xs:int"/>
    <xs:element name="RecolhimentoFora" minOccurs="0"><xs:complexType><xs:sequence>
      <xs:element name="Aliquota" type="dec"/><xs:element name="Obrigacao" type="xs:int"/>
    </xs:sequence></xs:complexType></xs:element>
  </xs:sequence></xs:complexType></xs:element>
</xs:schema>)";

// Stricter than the generation schema on one point: the PASNF number is an integer here and a
// string there. SchemaErrorsStopTheSending replaces the name and type attributes of
// CodigoCancelamento by exact text, so respacing that line would leave its schema unchanged and
// the test without its error.
const char* kSchemaCancelamento = R"(<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="NotaFiscal-Cancelamento.xsd"
  elementFormDefault="qualified">
  <xs:element name="Nota"><xs:complexType><xs:sequence>
    <xs:element name="Versao" type="xs:string"/>
    <xs:element name="InscricaoMunicipal" type="xs:string"/>
    <xs:element name="PASNF"><xs:complexType><xs:sequence>
      <xs:element name="Numero" type="xs:int"/><xs:element name="Data" type="xs:date"/>
    </xs:sequence></xs:complexType></xs:element>
    <xs:element name="NotaNumero" type="xs:string"/>
    <xs:element name="CodigoValidacao" type="xs:string"/>
    <xs:element name="DescricaoCancelamento" type="xs:string"/>
    <xs:element name="CodigoCancelamento" type="xs:string"/>
  </xs:sequence></xs:complexType></xs:element>
</xs:schema>)";

// The schemas in the scene's schema folder and validation on.
std::filesystem::path PastaSchemas(Cenario& s) { return s.dir / "ISSLencois" / "1.00"; }

// Call it right after building the scene, before queueing answers: choosing the libraries replaces
// the HTTP worker, and s.http is then pointed at a new recording one. Both files are written
// whichever operation the test runs, and a test may afterwards overwrite or remove one.
void ComSchemas(Cenario& s) {
  std::filesystem::create_directories(PastaSchemas(s));
  testsupport::WriteFile(PastaSchemas(s) / "NotaFiscal-Geracao.xsd", kSchemaGeracao);
  testsupport::WriteFile(PastaSchemas(s) / "NotaFiscal-Cancelamento.xsd", kSchemaCancelamento);
  s.c.Configuracoes().Geral().SetSSLLib(libOpenSSL);
  s.c.Configuracoes().Geral().SetSSLXmlSignLib(xsLibXml2);
  // A new library brings a new HTTP worker: the recording one is put back.
  s.http = &TDFeHttpTeste::Instalar(s.c.SSL());
  Provedor(s).ConfigSchemas().Validar = true;
}

// A request with each value that CancellationChecks takes away one at a time. RPS 10 is the number
// Completa gives by default, and invoice 55 with code AB12 is what NotaRetornada answers. The
// ampersand in the reason makes the message need escaping before it is placed in the body.
TInfCancelamento Cancelamento() {
  TInfCancelamento c;
  c.NumeroNFSe = "55";
  c.NumeroRps = 10;
  c.DataEmissaoNFSe = EncodeDate(2024, 3, 15);
  c.MotCancelamento = "Erro & digitacao";
  c.CodCancelamento = "2";
  c.CodVerificacao = "AB12";
  return c;
}

// The service's answer element around AConteudo, as elements or escaped as text.
std::string Resposta(const std::string& Operacao, const std::string& Conteudo, bool Escapado = false) {
  // GerarNotaFiscal gives GerarNotaFiscalResponse around GerarNotaFiscalResult. The namespace is
  // the production one even when the scene runs in homologation, so the tests that read answers
  // there also show that the reading does not depend on it.
  return "<" + Operacao + "Response xmlns=\"" + kServico + "\"><" + Operacao + "Result>" +
         (Escapado ? ParseText(Conteudo, false) : Conteudo) + "</" + Operacao + "Result></" + Operacao + "Response>";
}

// A returned invoice: Situacao 0 is read as cancelled and 1 as normal. Its RPS group is named PAS;
// the word PASNF must stay out of this text, because the reader takes a Nota containing it for an
// RPS. Cancelamento is raw XML placed as the last child, and leaving it empty gives a note without
// proof of cancellation.
std::string NotaRetornada(const std::string& Situacao, const std::string& Cancelamento = "") {
  return "<Nota xmlns=\"NotaFiscal-Geracao.xsd\"><Situacao>" + Situacao +
         "</Situacao><Numero>55</Numero><EmissaoData>2024-03-15</EmissaoData><CodigoValidacao>AB12"
         "</CodigoValidacao><Prestador><Inscricao>11222333000181</Inscricao><InscricaoMunicipal>12345"
         "</InscricaoMunicipal><RazaoSocial>EMPRESA TESTE</RazaoSocial><SuperSimples>0</SuperSimples></Prestador>"
         "<PAS><Numero>10</Numero><DataGeracao>2024-03-15</DataGeracao></PAS><Descricao>Corte;de cabelo"
         "</Descricao><Tomador><Inscricao>12345678909</Inscricao><Nome>Cliente &amp; Filhos</Nome>"
         "<Endereco><CidadeIBGE>3550308</CidadeIBGE></Endereco><TipoPessoa>1</TipoPessoa></Tomador>"
         "<ValorTotal>100.00</ValorTotal><Aliquota>2.500000</Aliquota>" +
         Cancelamento + "</Nota>";
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Writer

TEST(ISSLencois, GoldenNotaDocument) {
  Cenario s(Lencois());
  TNFSe& n = Completa(s);
  // With a municipality and retention by the taker, the golden document also covers
  // RecolhimentoFora, which Completa alone leaves out.
  n.Servico.MunicipioIncidencia = 3550308;
  n.Servico.ResponsavelRetencao = rtTomador;
  ConferirGolden("isslencois_nota.xml", Gerar(s));
  EXPECT_EQ(n.InfID.ID, "10A");
}

// Each case starts from a complete note in a new scene, makes one change and reads one path of the
// written XML. A path that is not there reads as the marker ausente in angle brackets, so absence
// is tested like a value.
TEST(ISSLencois, WriterRules) {
  struct Caso {
    const char* nome;
    std::function<void(TNFSe&)> mudar;
    std::vector<std::string> caminho;
    std::string esperado;
  };
  const std::vector<Caso> casos = {
      {"taker in Brazil: document", [](TNFSe&) {}, {"Tomador", "CPF_CNPJ"}, "12345678909"},
      {"taker abroad (UF EX): no document", [](TNFSe& n) { n.Tomador.Endereco.UF = "EX"; }, {"Tomador", "CPF_CNPJ"},
       "<ausente>"},
      {"taker abroad keeps the name", [](TNFSe& n) { n.Tomador.Endereco.UF = "EX"; }, {"Tomador", "Nome"},
       "CLIENTE TESTE"},
      {"issuer with CNPJ: Particular 0", [](TNFSe&) {}, {"Tomador", "Particular"}, "0"},
      {"issuer with CPF: Particular 1",
       [](TNFSe& n) { n.Prestador.IdentificacaoPrestador.CpfCnpj = "123.456.789-09"; }, {"Tomador", "Particular"}, "1"},
      {"issuer with CPF, taker with CNPJ: still 1",
       [](TNFSe& n) {
         // The issuer has the eleven digits of a CPF and the taker the fourteen of a CNPJ.
         // Particular stays 1, which shows that the issuer's document decides it although the
         // element sits inside Tomador.
         n.Prestador.IdentificacaoPrestador.CpfCnpj = "12345678909";
         n.Tomador.IdentificacaoTomador.CpfCnpj = "11222333000181";
       },
       {"Tomador", "Particular"}, "1"},
      {"incidence 0: no tax due outside", [](TNFSe&) {}, {"RecolhimentoFora"}, "<ausente>"},
      {"incidence 3550308 by the provider: obligation 0",
       [](TNFSe& n) {
         // The municipality makes the group appear and ResponsavelRetencao picks the obligation: 0
         // for the provider here, 1 for the taker in the next case.
         n.Servico.MunicipioIncidencia = 3550308;
         n.Servico.ResponsavelRetencao = rtPrestador;
       },
       {"RecolhimentoFora", "Obrigacao"}, "0"},
      {"incidence 3550308 by the taker: obligation 1",
       [](TNFSe& n) {
         n.Servico.MunicipioIncidencia = 3550308;
         n.Servico.ResponsavelRetencao = rtTomador;
       },
       {"RecolhimentoFora", "Obrigacao"}, "1"},
      {"rate with six decimals", [](TNFSe&) {}, {"Aliquota"}, "2.500000"},
      {"retained PIS is the PIS", [](TNFSe&) {}, {"RetencaoPIS"}, "1.50"},
      {"line breaks become the provider's", [](TNFSe&) {}, {"Descricao"}, "Corte;de cabelo"},
      {"invoice number and date", [](TNFSe&) {}, {"PASNF", "Data"}, "2024-03-15"},
      {"empty taker: empty group",
       [](TNFSe& n) {
         // Clearing the whole taker leaves a Tomador without Endereco. The generation schema
         // accepts that because the sequence inside Tomador is optional as a whole.
         n.Tomador = {};
       },
       {"Tomador", "Endereco"}, "<ausente>"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Lencois());
    k.mudar(Completa(s));
    EXPECT_EQ(TextoEm(Gerar(s), k.caminho), k.esperado);
  }
}

// ---------------------------------------------------------------------------------------
// Reader

TEST(ISSLencois, WriterAndReaderAreInverses) {
  // The variations cover a note without RecolhimentoFora, one with obligation 0 and one with
  // obligation 1. The last also puts an ampersand and angle brackets in the taker's name and
  // clears the service's municipality, so escaping and an empty value go through the round trip
  // too.
  const std::vector<std::function<void(TNFSe&)>> variacoes = {
      [](TNFSe&) {},
      [](TNFSe& n) {
        n.Servico.MunicipioIncidencia = 3550308;
        n.Servico.ResponsavelRetencao = rtPrestador;
      },
      [](TNFSe& n) {
        n.Servico.MunicipioIncidencia = 1;
        n.Servico.ResponsavelRetencao = rtTomador;
        n.Tomador.RazaoSocial = "Cliente & Filhos <Ltda>";
        n.Servico.CodigoMunicipio.clear();
      },
  };
  for (size_t i = 0; i < variacoes.size(); ++i) {
    SCOPED_TRACE(i);
    Cenario s(Lencois());
    variacoes[i](Completa(s));
    const std::string primeiro = Gerar(s);
    // The two values set below have to be given by hand, because the RPS layout does not carry
    // them: the issuer's document shows only through Particular, and RecolhimentoFora holds a rate
    // and an obligation but no municipality. Without them the second writing could not match the
    // first.
    TNFSe lida;
    lida.Prestador.IdentificacaoPrestador.CpfCnpj = "11222333000181";
    lida.Servico.MunicipioIncidencia = s.c.NotasFiscais().Items(0)->NFSe().Servico.MunicipioIncidencia;
    // Starts as the opposite of what is expected, so the check below passes only if LerXML sets
    // it. The reader tests further down do the same.
    TtpXML tipo = txmlNFSe;
    std::string tratado;
    ASSERT_TRUE(Provedor(s).LerXML(primeiro, lida, tipo, tratado));
    EXPECT_EQ(tipo, txmlRPS);
    // The layout's description is read back as the discrimination, its lines restored.
    EXPECT_EQ(lida.Servico.Discriminacao, s.c.NotasFiscais().Items(0)->NFSe().Servico.Discriminacao);
    // The second text comes straight from the provider, not from a note of the scene, so the
    // declaration and blanks are removed here just as Gerar does for the first.
    std::string segundo, alertas;
    Provedor(s).GerarXml(lida, segundo, alertas);
    EXPECT_EQ(RemoverDeclaracaoXML(Trim(segundo)), primeiro);
  }
}

TEST(ISSLencois, ReaderNfseForm) {
  struct Caso {
    std::string situacao;
    TStatusNFSe esperado;
    TStatusRPS rps;
  };
  // One answer text with two values of Situacao: both the invoice status and the RPS status must
  // follow it, while the other fields stay the same.
  for (const Caso& k : {Caso{"0", snCancelado, srCancelado}, Caso{"1", snNormal, srNormal}}) {
    SCOPED_TRACE(k.situacao);
    Cenario s(Lencois());
    TNFSe n;
    TtpXML tipo = txmlRPS;
    std::string tratado;
    ASSERT_TRUE(Provedor(s).LerXML(NotaRetornada(k.situacao), n, tipo, tratado));
    EXPECT_EQ(tipo, txmlNFSe);
    EXPECT_EQ(n.SituacaoNfse, k.esperado);
    EXPECT_EQ(n.StatusRps, k.rps);
    EXPECT_EQ(n.Numero, "55");
    EXPECT_EQ(n.CodigoVerificacao, "AB12");
    EXPECT_EQ(n.IdentificacaoRps.Numero, "10");
    EXPECT_EQ(n.Servico.Discriminacao, "Corte\r\nde cabelo");
    EXPECT_EQ(n.Tomador.RazaoSocial, "Cliente & Filhos");
    // The answer's Inscricao has eleven digits, as a CPF has, yet a company type is expected: the
    // type does not follow the length of the document.
    EXPECT_EQ(n.Tomador.IdentificacaoTomador.Tipo, tpPJforaMunicipio);
    EXPECT_EQ(n.OptanteSimplesNacional, snNao);
    // The answer has no RecolhimentoFora, so the incidence expected is the test municipality and
    // not zero.
    EXPECT_EQ(n.Servico.MunicipioIncidencia, kMunicipioTeste);
    EXPECT_DOUBLE_EQ(n.Servico.Valores.Aliquota, 2.5);
    // The file name is made from the invoice number that was read, 55, and not from the RPS number
    // 10.
    EXPECT_EQ(n.NomeArq, "55-nfse.xml");
  }
  // A "Nota" holding "PASNF" anywhere is an RPS.
  Cenario s(Lencois());
  // The word is only text of Descricao here and no element has that name, yet the type still turns
  // from txmlNFSe to txmlRPS.
  TNFSe n;
  TtpXML tipo = txmlNFSe;
  std::string tratado;
  ASSERT_TRUE(Provedor(s).LerXML("<Nota><Descricao>PASNF</Descricao></Nota>", n, tipo, tratado));
  EXPECT_EQ(tipo, txmlRPS);
}

// ---------------------------------------------------------------------------------------
// Provider

TEST(ISSLencois, Configuration) {
  Cenario s(Lencois());
  TVexaNFSeProviderISSLencois& p = Provedor(s);
  const TConfigGeral& g = p.ConfigGeral();
  EXPECT_EQ(g.ModoEnvio, meUnitario);
  EXPECT_FALSE(g.UseCertificateHTTP);
  EXPECT_EQ(g.Identificador, "");
  EXPECT_TRUE(g.Autenticacao().RequerLogin);
  EXPECT_EQ(ServicosOferecidos(p), (std::vector<std::string>{"EnviarUnitario", "CancelarNfse"}));
  // These are the names under which ComSchemas writes its files; if they change here, the
  // validating tests no longer find their schemas.
  EXPECT_EQ(p.ConfigSchemas().GerarNFSe, "NotaFiscal-Geracao.xsd");
  EXPECT_EQ(p.ConfigSchemas().CancelarNFSe, "NotaFiscal-Cancelamento.xsd");
}

// Both operations in both environments, against the schemas; the action travels in the
// content type; the login and the message are escaped text of the body.
TEST(ISSLencois, GoldenRequestsAndSchemas) {
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao ? "producao" : "homologacao");
    const std::string servico = producao ? kServico : kServicoHom;
    Cenario s(Lencois(producao));
    ComSchemas(s);
    // Collects both requests in the order they are sent, generation first, and is compared once at
    // the end with the golden file of the environment. Swapping the operations would change the
    // text.
    std::string tabela;
    // Must be called straight after its operation, since it looks at the last request recorded. A
    // failed ASSERT inside it leaves only the lambda, so the test body goes on.
    auto conferir = [&](const std::string& Operacao, const TNFSeWebserviceResponse& r) {
      ASSERT_FALSE(s.http->Requisicoes().empty());
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.MimeType, "application/soap+xml;action=\"" + servico + Operacao + "\"");
      EXPECT_FALSE(req.HasHeader("SOAPAction"));
      EXPECT_FALSE(req.CertificadoCliente);
      EXPECT_EQ(TextoEm(req.Body, {"Body", Operacao, "validacao"}), "a<b&c");
      // TextoEm gives the text with its escapes undone once. Equality with ArquivoEnvio therefore
      // shows that the message was escaped exactly once when placed in the body.
      EXPECT_EQ(TextoEm(req.Body, {"Body", Operacao, "xml"}), r.ArquivoEnvio);
      // The message is checked again here on its own, so the test does not rest only on the
      // provider's validation.
      EXPECT_EQ(ErrosSchema(s.dir, PastaSchemas(s) / (Operacao == "GerarNotaFiscal" ? "NotaFiscal-Geracao.xsd"
                                                                          : "NotaFiscal-Cancelamento.xsd"),
                            r.ArquivoEnvio),
                "");
      tabela += DescreverRequisicao(Operacao, req);
    };
    // The name is already escaped inside the message, and its ampersand is escaped again when the
    // message becomes text of the body.
    Completa(s).Tomador.RazaoSocial = "Cliente & Filhos";
    s.Responder(Resposta("GerarNotaFiscal", "<Retorno><url>u</url>" + NotaRetornada("1") + "</Retorno>"));
    s.c.Emitir("1", meUnitario, false);
    EXPECT_EQ(Itens(s.c.WebService().Emite().Erros()), std::vector<Item>{});
    conferir("GerarNotaFiscal", s.c.WebService().Emite());
    EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", "GerarNotaFiscal", "inscricaoMunicipal"}), "12345");

    // This answer lacks the Cancelamento group, which CancellationAnswers shows to be the error
    // X209. Here only the request counts, so the errors are not checked.
    s.Responder(Resposta("CancelarNotaFiscal", "<Retorno>" + NotaRetornada("0") + "</Retorno>"));
    TInfCancelamento c = Cancelamento();
    s.c.CancelarNFSe(c);
    conferir("CancelarNotaFiscal", s.c.WebService().CancelaNFSe());
    // The login element has another name in this operation: inscricao, where the generation uses
    // inscricaoMunicipal. The value is the same.
    EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", "CancelarNotaFiscal", "inscricao"}), "12345");
    ASSERT_EQ(s.http->Requisicoes().size(), 2u);
    ConferirGolden(producao ? "isslencois_requisicoes_producao.txt" : "isslencois_requisicoes_homologacao.txt",
                   tabela);
  }
}

// A message that breaks the schema is not sent; a schema file the installation lacks
// is named in the error.
TEST(ISSLencois, SchemaErrorsStopTheSending) {
  {
    Cenario s(Lencois());
    ComSchemas(s);
    TInfCancelamento c = Cancelamento();
    // The note has to exist, otherwise the cancellation would end with X002 for lack of an
    // invoice.
    Completa(s);
    // A code the schema's integer cannot take.
    testsupport::WriteFile(PastaSchemas(s) / "NotaFiscal-Cancelamento.xsd",
                           FastStringReplace(kSchemaCancelamento, "\"CodigoCancelamento\" type=\"xs:string\"",
                                             "\"CodigoCancelamento\" type=\"xs:int\"", rfReplaceAll));
    // The text dois would pass the string type of the usual schema; only the integer type written
    // just above rejects it.
    c.CodCancelamento = "dois";
    s.c.CancelarNFSe(c);
    EXPECT_EQ(CodigosErro(s.c.WebService().CancelaNFSe()).at(0), "X800");
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
  {
    Cenario s(Lencois());
    ComSchemas(s);
    // Removed after ComSchemas, so validation is still on and the missing file is met when the
    // message is checked.
    std::filesystem::remove(PastaSchemas(s) / "NotaFiscal-Geracao.xsd");
    Completa(s);
    s.c.Emitir("1", meUnitario, false);
    const TNFSeEventoCollection& erros = s.c.WebService().Emite().Erros();
    ASSERT_EQ(erros.Count(), 1);
    EXPECT_EQ(erros.Items(0).Codigo, "X800");
    EXPECT_NE(erros.Items(0).Descricao.find("ISSLencois/1.00/NotaFiscal-Geracao.xsd"), std::string::npos)
        << erros.Items(0).Descricao;
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// The first missing value stops the cancellation with its one error.
TEST(ISSLencois, CancellationChecks) {
  struct Caso {
    const char* nome;
    std::function<void(TInfCancelamento&)> mudar;
    Item erro;
  };
  // The first case empties the whole request and still expects one error, X108: the number is
  // checked first and the checks stop there. Each other case clears a single value of a complete
  // request and so reaches its own code.
  const std::vector<Caso> casos = {
      {"number", [](TInfCancelamento& c) { c = {}; }, {"X108", "Número da NFSe não informado."}},
      {"RPS", [](TInfCancelamento& c) { c.NumeroRps = 0; }, {"X102", "Número do RPS não informado. - PAS"}},
      {"date", [](TInfCancelamento& c) { c.DataEmissaoNFSe = 0; }, {"X122", "Data Emissão da NFSe não informada."}},
      {"reason", [](TInfCancelamento& c) { c.MotCancelamento.clear(); },
       {"X110", "Motivo do Cancelamento não informado."}},
      {"code", [](TInfCancelamento& c) { c.CodCancelamento.clear(); },
       {"X109", "Código de Cancelamento não informado."}},
      {"verification code only", [](TInfCancelamento& c) { c.CodVerificacao.clear(); },
       {"X117", "Código de Verificação/Validação não informado."}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Lencois());
    Completa(s);
    TInfCancelamento c = Cancelamento();
    k.mudar(c);
    s.c.CancelarNFSe(c);
    EXPECT_EQ(Itens(s.c.WebService().CancelaNFSe().Erros()), std::vector<Item>{k.erro});
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
  // Complete, but no invoice to read the answer into.
  Cenario s(Lencois());
  // Completa is left out on purpose of this step: the request passes the value checks and then
  // stops at X002, before anything is sent.
  TInfCancelamento c = Cancelamento();
  s.c.CancelarNFSe(c);
  EXPECT_EQ(CodigosErro(s.c.WebService().CancelaNFSe()), std::vector<std::string>{"X002"});
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

TEST(ISSLencois, GenerationAnswers) {
  struct Caso {
    const char* nome;
    std::string conteudo;
    bool escapado;
    std::vector<Item> erros;
  };
  // An error without Descricao takes all the text of its Erro element, code included: E2 followed
  // by Nota duplicada gives E2Nota duplicada. A missing Retorno gives X201 and a Retorno without
  // Nota gives X203, so the two empty answers stay distinct. The normal note comes both as
  // elements and as escaped text and must read the same.
  const std::vector<Caso> casos = {
      {"error with description",
       "<Erros><Erro><Codigo>E1</Codigo><Descricao>Senha invalida</Descricao><AvisoTecnico>Ver senha</AvisoTecnico>"
       "</Erro></Erros>",
       false,
       {{"E1", "Senha invalida", "Ver senha"}}},
      {"error without description", "<Erros><Erro><Codigo>E2</Codigo>Nota duplicada</Erro></Erros>", false,
       {{"E2", "E2Nota duplicada"}}},
      {"escaped answer with an error", "<Erros><Erro><Codigo>E3</Codigo><Descricao>A &amp; B</Descricao></Erro></Erros>",
       true,
       {{"E3", "A & B"}}},
      {"no Retorno", "<Outro/>", false, {{"X201", "WebService retornou um XML vazio."}}},
      {"no Nota", "<Retorno><url>u</url></Retorno>", false, {{"X203", "Não foi retornado nenhuma NFSe."}}},
      {"normal note", "<Retorno><url>https://v.teste/?a=1&amp;b=2</url>" + NotaRetornada("1") + "</Retorno>", false, {}},
      {"normal note, escaped", "<Retorno><url>https://v.teste/?a=1&amp;b=2</url>" + NotaRetornada("1") + "</Retorno>",
       true,
       {}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Lencois());
    Completa(s);
    s.Responder(Resposta("GerarNotaFiscal", k.conteudo, k.escapado));
    s.c.Emitir("1", meUnitario, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_EQ(r.Sucesso, k.erros.empty());
    // A refused answer brings no invoice, so the values below are checked only for the accepted
    // ones.
    if (!k.erros.empty()) continue;
    EXPECT_EQ(r.NumeroNota, "55");
    EXPECT_EQ(r.CodigoVerificacao, "AB12");
    EXPECT_EQ(r.NumeroRps, "10");
    // The ampersand is escaped in the answer's url and must arrive plain in the link, also when
    // the whole answer was escaped a second time.
    EXPECT_EQ(r.Link, "https://v.teste/?a=1&b=2");
    // The returned note is read into the one already there, which is for RPS 10, and no second
    // note is added. Its invoice number goes from 77 to 55.
    ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
    const TNFSe& n = s.c.NotasFiscais().Items(0)->NFSe();
    EXPECT_EQ(n.Numero, "55");
    EXPECT_EQ(n.Link, r.Link);
    EXPECT_EQ(n.SituacaoNfse, snNormal);
  }
}

TEST(ISSLencois, CancellationAnswers) {
  // The group that confirms a cancellation. Its dates all fall one day after the invoice's
  // 2024-03-15, so a DataCanc taken from the issue date would be noticed.
  const std::string cancelamento =
      "<Cancelamento><DataCancelamento>2024-03-16</DataCancelamento><MotivoCodigo>2</MotivoCodigo>"
      "<PAS><DataGeracao>2024-03-16</DataGeracao><DataProcessamento>2024-03-16T09:00:00</DataProcessamento></PAS>"
      "</Cancelamento>";
  {
    Cenario s(Lencois());
    Completa(s);
    s.Responder(Resposta("CancelarNotaFiscal", "<Retorno>" + NotaRetornada("0", cancelamento) + "</Retorno>"));
    TInfCancelamento c = Cancelamento();
    s.c.CancelarNFSe(c);
    const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.RetCancelamento().Situacao, "Nota Cancelada");
    EXPECT_EQ(r.RetCancelamento().MsgCanc, "NFS-e Cancelada com Sucesso");
    EXPECT_EQ(r.RetCancelamento().NumeroNota, "55");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", r.DataCanc), "2024-03-16");
    const TNFSe& n = s.c.NotasFiscais().Items(0)->NFSe();
    EXPECT_EQ(n.SituacaoNfse, snCancelado);
    EXPECT_TRUE(n.NfseCancelamento.Sucesso);
  }
  {
    Cenario s(Lencois());
    Completa(s);
    s.Responder(Resposta("CancelarNotaFiscal", "<Retorno>" + NotaRetornada("0") + "</Retorno>"));
    TInfCancelamento c = Cancelamento();
    s.c.CancelarNFSe(c);
    const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
    // Situacao 0 alone is not enough: without the Cancelamento group the operation reports X209
    // and fails, although the note itself is marked as cancelled.
    EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"X209", "Retorno do Cancelamento não encontrado."}}));
    EXPECT_FALSE(r.Sucesso);
    // The note is read all the same.
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().SituacaoNfse, snCancelado);
  }
}

// The catalogue must give the service namespace: without it nothing is sent and the
// error names the key.
TEST(ISSLencois, ServiceNamespaceFromTheCatalogue) {
  OpcoesCenario o = Lencois();
  // Empties the namespace of both environments, while the addresses stay in place, so the stop
  // comes from the namespace alone.
  o.NameSpace = {};
  Cenario s(o);
  Completa(s);
  s.c.Emitir("1", meUnitario, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  // ASSERT and not EXPECT, because the next line reads the first error and needs it to exist.
  ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
  EXPECT_NE(r.Erros().Items(0).Descricao.find("ProNameSpace"), std::string::npos) << r.Erros().Items(0).Descricao;
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

// The password travels escaped in the body and never reaches a saved file.
TEST(ISSLencois, PasswordMaskedInSavedFiles) {
  Cenario s(Lencois());
  // Saving is turned on in the general, web service and file settings before the first operation,
  // so that files of both requests are written for the search below.
  s.c.Configuracoes().Geral().Salvar = true;
  s.c.Configuracoes().WebServices().Salvar = true;
  s.c.Configuracoes().Arquivos().Salvar = true;
  Completa(s);
  s.Responder(Resposta("GerarNotaFiscal", "<Retorno><url>u</url>" + NotaRetornada("1") + "</Retorno>"));
  s.c.Emitir("1", meUnitario, false);
  s.Responder(Resposta("CancelarNotaFiscal", "<Retorno>" + NotaRetornada("0") + "</Retorno>"));
  TInfCancelamento c = Cancelamento();
  s.c.CancelarNFSe(c);
  ASSERT_EQ(s.http->Requisicoes().size(), 2u);
  // The recorded request must still carry the real password, escaped once: the masking applies to
  // what is saved and not to what is sent.
  EXPECT_NE(s.http->Requisicoes()[0].Body.find("<apl2:validacao>a&lt;b&amp;c</apl2:validacao>"),
            std::string::npos)
      << s.http->Requisicoes()[0].Body;
  // Three forms of the password are searched for: plain, escaped once as in the body, and escaped
  // twice as it would be if a body were itself stored as XML text.
  const ArquivosSalvos a = ConferirArquivosSalvos(s.dir.path(), {"a<b&c", "a&lt;b&amp;c", "a&amp;lt;b&amp;amp;c"},
                                                  "<apl2:validacao>********</apl2:validacao>");
  // At least two masked places are required, matching the two requests sent. Without this count
  // the search could pass simply because no request had been saved.
  EXPECT_GE(a.Mascarados, 2) << a.Total;
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
