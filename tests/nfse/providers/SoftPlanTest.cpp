// The SoftPlan family: the emission and substitution documents (golden documents, item
// rules), the reader of both forms and the round trip of the writer, and the provider
// over the recording transport: golden requests of every operation, the OAuth2 token
// and the bearer headers, the signed bodies verified by xmlsec1, the cancellation and
// substitution rules, the answers, the NFS-e download and the credentials kept out of
// saved files and log lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "SoftPlan.Provider.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// BodyIsTheSignedDocument expects this text at the very start of an emission body, with the root
// element right behind it and no line break between. The cancellation body is compared without it.
constexpr const char* kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// ObterToken has the transport hand out this value and ComToken plants it directly. It has to come
// back as "Bearer tok-9f8e7d" in the headers and is also one of the secrets searched for in the
// saved files and log lines.
constexpr const char* kToken = "tok-9f8e7d";
// The two placeholders are filled from the NFS-e that is read: verification code CV77 and
// municipal registration 12345 give "...ver?cv=CV77&im=12345" in the reader test.
constexpr const char* kLink = "https://nfse.cidade.teste/ver?cv=%CodVerif%&im=%InscMunic%";

// WSChaveAutoriz is the AEDF number: 123456 turns up as numeroAEDF in a substitution document and
// as nuAedf in a cancellation, and leaving it empty stops a cancellation with X125. Both
// environments get the same link, so tests of the link do not depend on Producao.
OpcoesCenario SoftPlan(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "SoftPlan";
  o.Producao = Producao;
  o.WSChaveAutoriz = "123456";
  o.Catalogo = {std::string("ProLinkURL=") + kLink, std::string("HomLinkURL=") + kLink};
  return o;
}

// The reference points into the provider held by the scenario, so it must not outlive it. The
// throw turns a wrong provider choice into a readable test failure instead of a null dereference.
TVexaNFSeProviderSoftPlan& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderSoftPlan*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor SoftPlan");
  return *p;
}

// A taker with every field, one item and the additional data on two lines.
TNFSe& NotaCompleta(Cenario& s, const std::string& Numero = "10") {
  // NovaNota puts the document in the scenario's list and the reference returned is to that entry,
  // so callers can still change any field before the XML is generated.
  TNFSe& n = s.NovaNota(Numero);
  n.Servico.CFPS = "9201";
  n.Servico.Valores.ValorIss = 5;
  // The line break matters: the writer turns it into a semicolon, "Linha 1;Linha 2", and the
  // reader turns it back.
  n.OutrasInformacoes = "Linha 1\r\nLinha 2";
  n.Tomador.Contato.Email = "cliente@teste.com.br";
  n.Tomador.Contato.Telefone = "(48) 3333-4444";
  n.Tomador.IdentificacaoTomador.InscricaoMunicipal = "998877";
  n.Tomador.Endereco.Complemento = "Sala 2";
  n.Tomador.Endereco.xMunicipio = "Florianopolis";
  n.Tomador.Endereco.CodigoPais = 1058;
  auto& it = *n.Servico.ItemServico.New();
  // This is a percentage, written as the fraction 0.0250. The amounts agree with each other: 2
  // units at 50 give the total and the base of 100.
  it.Aliquota = 2.5;
  it.BaseCalculo = 100;
  it.CodServ = "1";
  it.Descricao = "Corte & escova";
  // Only the activity code is set here and idCnae stays unset, so the idCNAE element falls back to
  // 9602501. ItemRules covers the case where both are present.
  it.CodigoCnae = "9602501";
  it.Quantidade = 2;
  it.ValorUnitario = 50;
  it.ValorTotal = 100;
  return n;
}

// The declaration and outer blanks are dropped so that comparisons start at the root element. Each
// call generates again from the current fields, which lets a test change the document and call it
// a second time.
std::string Gerar(Cenario& s, int Indice = 0) {
  return RemoverDeclaracaoXML(Trim(s.c.NotasFiscais().Items(Indice)->GerarXML()));
}

// Lists the element children of the node reached by following Caminho down from the root, in
// document order, so comparing the result checks order as well as presence. Text nodes are
// skipped, and a path that does not exist gives an empty list.
std::vector<std::string> NomesFilhos(const std::string& Xml, const std::vector<std::string>& Caminho) {
  TVexaXmlDocument d;
  d.LoadFromXml(Xml);
  const TVexaXmlNode* n = d.Root();
  // Once a step is not found, n stays null through the remaining steps, so a broken path is never
  // dereferenced.
  for (const std::string& passo : Caminho) n = n ? n->Childrens().FindAnyNs(passo) : nullptr;
  std::vector<std::string> r;
  if (!n) return r;
  for (const TVexaXmlNode* f : n->Childrens())
    if (f->NodeType() == ntElement) r.push_back(f->LocalName());
  return r;
}

// Gives an empty string when the parsed document has no root, so a comparison with an expected
// name fails instead of crashing.
std::string Raiz(const std::string& Xml) {
  TVexaXmlDocument d;
  d.LoadFromXml(Xml);
  return d.Root() ? d.Root()->LocalName() : std::string();
}

// The token operation over a canned answer holding kToken, with the answers of the
// calls that follow queued behind it (the transport repeats its last answer).
void ObterToken(Cenario& s, const std::vector<std::string>& ADepois = {}) {
  // This answer must be queued before the others, because the transport serves them in order and
  // the token call below takes the first one.
  s.ResponderTexto(std::string("{\"access_token\":\"") + kToken + "\",\"token_type\":\"bearer\",\"expires_in\":3599}");
  for (const std::string& r : ADepois) s.ResponderTexto(r);
  s.c.GerarToken();
  // A failed ASSERT in a helper returns only from the helper. The calling test goes on, and its
  // later checks then run without a token.
  ASSERT_EQ(s.c.WebService().GerarToken().Token, kToken);
}

// The token of an earlier token operation.
void ComToken(Cenario& s) { s.c.WebService().GerarToken().Token = kToken; }

// The service's NFS-e answer of RPS ARps, number ANumero.
std::string NfseResposta(const std::string& ARps, const std::string& ANumero,
                         const std::string& AHomologacao = "false") {
  // ARps goes to identificacao and ANumero to numeroSerie, so a test can tell the RPS number from
  // the NFS-e number. The amounts fit together: 100.00 at 0.0250 is the tax of 2.50. There is no
  // XML declaration, which lets stored answers be compared with this text directly.
  return "<xmlNfpse><numeroSerie>" + ANumero + "</numeroSerie><codigoVerificacao>CV77</codigoVerificacao>"
         "<dataEmissao>2024-03-15</dataEmissao><cfps>9201</cfps><statusNFPSe>1</statusNFPSe>"
         "<baseCalculo>100.00</baseCalculo><valorISSQN>2.50</valorISSQN><valorTotalServicos>100.00</valorTotalServicos>"
         "<cnpjPrestador>11222333000181</cnpjPrestador><inscricaoMunicipalPrestador>12345</inscricaoMunicipalPrestador>"
         "<razaoSocialPrestador>SALAO &amp; CIA</razaoSocialPrestador><identificacao>" + ARps + "</identificacao>"
         "<identificacaoTomador>12345678909</identificacaoTomador><razaoSocialTomador>CLIENTE</razaoSocialTomador>"
         "<paisTomador>1058</paisTomador><homologacao>" + AHomologacao + "</homologacao>"
         "<dadosAdicionais>A;B</dadosAdicionais><itensServico><itemServico><aliquota>0.0250</aliquota>"
         "<baseCalculo>100.00</baseCalculo><codigoCNAE>9602501</codigoCNAE><cst>1</cst>"
         "<descricaoCNAE>Cabeleireiros</descricaoCNAE><descricaoServico>Corte;escova</descricaoServico>"
         "<idCNAE>321</idCNAE><quantidade>2.00</quantidade><valorTotal>100.00</valorTotal>"
         "<valorUnitario>50.00</valorUnitario></itemServico></itensServico></xmlNfpse>";
}

// The defaults pass every check of the cancellation. A test blanks or replaces single arguments to
// reach one particular error or to try characters that need escaping.
TInfCancelamento Cancelamento(const std::string& Motivo = "Erro na emissao", const std::string& Numero = "77",
                              const std::string& Codigo = "CV77") {
  TInfCancelamento inf;
  inf.NumeroNFSe = Numero;
  inf.CodCancelamento = "1";
  inf.MotCancelamento = Motivo;
  inf.CodVerificacao = Codigo;
  return inf;
}

// ---------------------------------------------------------------------------------------
// Writer

TEST(SoftPlan, GoldenDocuments) {
  // ajustar runs on the filled document before generation, because the writer picks the document
  // kind from the fields as they stand at that moment.
  struct Caso {
    const char* nome;
    std::string golden;
    std::function<void(TNFSe&)> ajustar;
  };
  // The two cases differ in NfseSubstituida alone: left unset it gives the emission document, and
  // "76" gives the substitution document.
  const std::vector<Caso> casos = {
      {"emission", "softplan_emissao.xml", [](TNFSe&) {}},
      {"substitution", "softplan_substituicao.xml", [](TNFSe& n) { n.NfseSubstituida = "76"; }},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(SoftPlan());
    k.ajustar(NotaCompleta(s));
    const std::string xml = Gerar(s);
    ConferirGolden(k.golden, xml);
    // Never the always-zero substitution amounts.
    EXPECT_EQ(xml.find("baseCalculoSubstituicao"), std::string::npos);
    EXPECT_EQ(xml.find("valorISSQNSubstituicao"), std::string::npos);
  }
}

// The same invoice is generated twice to show that NfseSubstituida alone switches the form. With
// "76" the root changes, nuNotaFiscal appears and each item shrinks to its description.
TEST(SoftPlan, DocumentKindAndItems) {
  Cenario s(SoftPlan());
  TNFSe& n = NotaCompleta(s);
  // The list is compared as a whole, so an added, missing or reordered item element fails. The
  // activity goes out as idCNAE and there is no codigoCNAE element in this form.
  const std::vector<std::string> itemEmissao = {"aliquota", "baseCalculo", "cst", "descricaoServico",
                                                "idCNAE", "quantidade", "valorTotal", "valorUnitario"};
  std::string xml = Gerar(s);
  EXPECT_EQ(Raiz(xml), "xmlProcessamentoNfpse");
  EXPECT_EQ(NomesFilhos(xml, {"itensServico", "itemServico"}), itemEmissao);
  // "<ausente>" is the text TextoEm gives for an element that is not in the document.
  EXPECT_EQ(TextoEm(xml, {"nuNotaFiscal"}), "<ausente>");

  n.NfseSubstituida = "76";
  xml = Gerar(s);
  EXPECT_EQ(Raiz(xml), "xmlProcessamentoNfpseSubstituta");
  EXPECT_EQ(TextoEm(xml, {"nuNotaFiscal"}), "76");
  EXPECT_EQ(NomesFilhos(xml, {"itensServico", "itemServico"}), std::vector<std::string>{"descricaoServico"});
  // The text is read through the parser, so the ampersand appears plain here although it is
  // escaped in the document itself.
  EXPECT_EQ(TextoEm(xml, {"itensServico", "itemServico", "descricaoServico"}), "Corte & escova");
  EXPECT_EQ(TextoEm(xml, {"numeroAEDF"}), "123456");
}

TEST(SoftPlan, ItemRules) {
  struct Caso {
    const char* nome;
    double aliquota;
    std::string idCnae, codigoCnae;
    std::string textoAliquota, textoCnae;
  };
  // Rates given as percentages are divided by 100, so 2.5 becomes 0.0250 and 5 becomes 0.0500,
  // while 0.025 is recognised as already being a fraction and stays 0.0250. In the last case the
  // activity id 321 takes precedence over the activity code 9602501.
  const std::vector<Caso> casos = {
      {"percentage", 2.5, "", "9602501", "0.0250", "9602501"},
      {"whole percentage", 5, "", "9602501", "0.0500", "9602501"},
      {"fraction read back", 0.025, "", "9602501", "0.0250", "9602501"},
      {"activity id", 2, "321", "9602501", "0.0200", "321"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(SoftPlan());
    // Holding the item by reference is valid because NotaCompleta returns the invoice in the list
    // and not a temporary copy.
    auto& it = *NotaCompleta(s).Servico.ItemServico.Items(0);
    it.Aliquota = k.aliquota;
    it.idCnae = k.idCnae;
    it.CodigoCnae = k.codigoCnae;
    const std::string xml = Gerar(s);
    EXPECT_EQ(TextoEm(xml, {"itensServico", "itemServico", "aliquota"}), k.textoAliquota);
    EXPECT_EQ(TextoEm(xml, {"itensServico", "itemServico", "idCNAE"}), k.textoCnae);
    // Read back, the rate is the fraction written.
    TNotaFiscal& lida = *s.c.NotasFiscais().New();
    // Reading goes into a fresh invoice, so the rate compared below can only have come from the
    // XML.
    ASSERT_TRUE(lida.LerXML(xml));
    // A rate of 2.5 comes back as 0.025, not as 2.5. The writer therefore has to accept fractions,
    // or a document read and written again would show a rate a hundred times too small. The
    // default of -1 makes an expected text that is not a number fail the comparison.
    EXPECT_DOUBLE_EQ(lida.NFSe().Servico.ItemServico.Items(0)->Aliquota, StringToFloatDef(k.textoAliquota, -1));
  }
}

// Covers the fields that the writer drops or reshapes: an empty item list, country code zero, line
// breaks and telephone punctuation.
TEST(SoftPlan, EmptyItemsCountryZeroAndLineBreaks) {
  Cenario s(SoftPlan());
  TNFSe& n = NotaCompleta(s);
  n.Servico.ItemServico.Clear();
  n.Tomador.Endereco.CodigoPais = 0;
  const std::string xml = Gerar(s);
  // With no items the container is still written, as an opening and a closing tag. The search is
  // on raw text, so a self-closed element or an omitted one would both fail.
  EXPECT_NE(xml.find("<itensServico></itensServico>"), std::string::npos) << xml;
  EXPECT_EQ(TextoEm(xml, {"paisTomador"}), "<ausente>");
  EXPECT_EQ(TextoEm(xml, {"dadosAdicionais"}), "Linha 1;Linha 2");
  // Only the digits survive: "(48) 3333-4444" is written as 4833334444.
  EXPECT_EQ(TextoEm(xml, {"telefoneTomador"}), "4833334444");
  EXPECT_EQ(TextoEm(xml, {"identificacao"}), "10");
  EXPECT_EQ(n.InfID.ID, "10");
}

// ---------------------------------------------------------------------------------------
// Reader

TEST(SoftPlan, ReaderOfTheNFSeForm) {
  // Each case pairs the text of the homologacao element with the environment flag expected from
  // it. Only "true" means a test invoice; "false" and a missing element both count as production.
  struct Caso {
    std::string homologacao;
    TnfseSimNao producao;
  };
  for (const Caso& k : {Caso{"true", snNao}, Caso{"false", snSim}, Caso{"", snSim}}) {
    SCOPED_TRACE(k.homologacao);
    Cenario s(SoftPlan());
    TNFSe n;
    // It starts with the other kind, so the check below proves that the reader set it.
    TtpXML tipo = txmlRPS;
    std::string tratado;
    std::string xml = NfseResposta("10", "77", k.homologacao);
    // NfseResposta always writes the element, so the empty case cuts it out to test a document
    // that lacks it, not one where it is empty.
    if (k.homologacao.empty()) xml = FastStringReplace(xml, "<homologacao></homologacao>", "", rfReplaceAll);
    ASSERT_TRUE(Provedor(s).LerXML(xml, n, tipo, tratado));
    EXPECT_EQ(tipo, txmlNFSe);
    EXPECT_EQ(n.Producao, k.producao);
    EXPECT_EQ(n.Numero, "77");
    EXPECT_EQ(n.CodigoVerificacao, "CV77");
    EXPECT_EQ(n.IdentificacaoRps.Numero, "10");
    EXPECT_EQ(n.DataEmissao, EncodeDate(2024, 3, 15));
    EXPECT_EQ(n.Servico.CFPS, "9201");
    EXPECT_EQ(n.Situacao, 1);
    EXPECT_EQ(n.Prestador.RazaoSocial, "SALAO & CIA");
    EXPECT_EQ(n.Tomador.Endereco.CodigoPais, 1058);
    EXPECT_EQ(n.OutrasInformacoes, "A\r\nB");
    // The tax in valorISSQN is taken as withheld, which lowers the net value: 100 less 2.5 is
    // 97.5. The invoice total stays at 100.
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorIssRetido, 2.5);
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorLiquidoNfse, 97.5);
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorTotalNotaFiscal, 100);
    EXPECT_EQ(n.Link, "https://nfse.cidade.teste/ver?cv=CV77&im=12345");
    ASSERT_EQ(n.Servico.ItemServico.Count(), 1);
    const auto& it = *n.Servico.ItemServico.Items(0);
    // The reader puts the activity code and its description in front of the text, in brackets on a
    // line of their own, and turns each semicolon of the service description into a line break.
    EXPECT_EQ(it.Descricao, "(9602501 - Cabeleireiros)\r\nCorte\r\nescova");
    // The fraction is kept as it came, 0.0250 to 0.025, and is not turned back into a percentage.
    EXPECT_DOUBLE_EQ(it.Aliquota, 0.025);
    EXPECT_EQ(it.idCnae, "321");
    EXPECT_EQ(it.CodigoCnae, "9602501");
    EXPECT_DOUBLE_EQ(it.Quantidade, 2);
  }
}

// The invoice and the kind are shared by both calls on purpose: the second read runs over an
// object that already holds an item, and the kind starts as NFS-e so that the change to RPS is
// visible.
TEST(SoftPlan, ReaderFailuresAndTheRpsForm) {
  Cenario s(SoftPlan());
  TNFSe n;
  TtpXML tipo = txmlNFSe;
  std::string tratado;
  // Empty input raises an exception with this message and is not reported through the return
  // value.
  EXPECT_EQ(testsupport::MessageOf<Exception>([&] { Provedor(s).LerXML("", n, tipo, tratado); }),
            "Arquivo xml não carregado.");
  // An RPS without items leaves the list as it was.
  n.Servico.ItemServico.New()->Descricao = "mantido";
  ASSERT_TRUE(Provedor(s).LerXML("<xmlProcessamentoNfpse><identificacao>12</identificacao><cfps>9201</cfps>"
                                 "<paisTomador>1058</paisTomador></xmlProcessamentoNfpse>",
                                 n, tipo, tratado));
  EXPECT_EQ(tipo, txmlRPS);
  EXPECT_EQ(n.IdentificacaoRps.Numero, "12");
  EXPECT_EQ(n.Servico.CFPS, "9201");
  EXPECT_EQ(n.Tomador.Endereco.CodigoPais, 1058);
  ASSERT_EQ(n.Servico.ItemServico.Count(), 1);
  EXPECT_EQ(n.Servico.ItemServico.Items(0)->Descricao, "mantido");
}

// Written, read, written again: the same document.
TEST(SoftPlan, WriterAndReaderAreInverse) {
  // The variants cover the plain form, the substitution form, a document with its optional parts
  // emptied, and one with two items. The last has markup characters and a line break in a
  // description, so escaping and the semicolon replacement must both be undone on reading.
  const std::vector<std::function<void(TNFSe&)>> variantes = {
      [](TNFSe&) {},
      [](TNFSe& n) { n.NfseSubstituida = "76"; },
      [](TNFSe& n) {
        n.Servico.ItemServico.Clear();
        n.Tomador.Endereco.CodigoPais = 0;
        n.OutrasInformacoes.clear();
      },
      [](TNFSe& n) {
        auto& it = *n.Servico.ItemServico.New();
        // The value read back is 0.05 and not 5, yet the second writing gives 0.0500 again because
        // fractions pass through unchanged.
        it.Aliquota = 5;
        it.idCnae = "321";
        it.Descricao = "Manicure <pes> & maos\r\ncom esmalte";
        it.Quantidade = 1;
        it.ValorUnitario = it.ValorTotal = it.BaseCalculo = 35.5;
      },
  };
  for (size_t i = 0; i < variantes.size(); ++i) {
    SCOPED_TRACE(i);
    Cenario s(SoftPlan());
    variantes[i](NotaCompleta(s));
    // The full text is kept here, without Gerar's trimming, so a difference in the declaration
    // would also break the round trip.
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    TNotaFiscal& lida = *s.c.NotasFiscais().New();
    ASSERT_TRUE(lida.LerXML(xml));
    // The substitution form counts as an RPS too, even though its root element has another name.
    EXPECT_EQ(lida.NFSe().tpXML, txmlRPS);
    EXPECT_EQ(lida.GerarXML(), xml);
  }
}

// ---------------------------------------------------------------------------------------
// Provider: configuration, requests

TEST(SoftPlan, Configuration) {
  Cenario s(SoftPlan());
  const IVexaNFSeXProvider& p = *s.c.Provider();
  // The comparison is exact, order included, so offering or withdrawing an operation in the
  // provider means updating this list.
  EXPECT_EQ(ServicosOferecidos(p), (std::vector<std::string>{"EnviarUnitario", "ConsultarNfse", "CancelarNfse",
                                                               "SubstituirNfse", "GerarToken", "ConsultarDFe"}));
  EXPECT_EQ(p.ConfigGeral().ModoEnvio, meUnitario);
  // GoldenRequests checks the effect of this setting: every request it describes must have been
  // made with the client certificate.
  EXPECT_TRUE(p.ConfigGeral().UseCertificateHTTP);
  EXPECT_EQ(p.ConfigGeral().Identificador, "");
  EXPECT_TRUE(p.ConfigAssinar().RpsGerarNFSe);
  EXPECT_TRUE(p.ConfigAssinar().CancelarNFSe);
}

// Every operation in both environments: method, address, content type, headers, body.
TEST(SoftPlan, GoldenRequests) {
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao ? "producao" : "homologacao");
    Cenario s(SoftPlan(producao));
    const std::string base = producao ? kURLProducao : kURLHomologacao;
    std::string tabela;
    // Adds one request to the table that is compared as a whole at the end of each environment.
    // Only the three listed headers are described, so a change in another header would not show up
    // in the golden file.
    auto descrever = [&](const std::string& Titulo, const TDFeHttpTeste::Requisicao& r) {
      EXPECT_TRUE(r.URL.starts_with(base)) << r.URL;
      EXPECT_TRUE(r.CertificadoCliente);
      tabela += DescreverRequisicao(Titulo, r, {"Authorization", "Connection", "Accept"});
    };
    // The answers must stand in the order of the calls below: emission, substitution,
    // cancellation, the JSON of the number query and the XML of the download. Swapping two calls
    // without swapping their answers gives each operation the wrong kind of answer.
    ObterToken(s, {NfseResposta("10", "77"), NfseResposta("11", "78"), NfseResposta("10", "77"),
                   "{\"id\":4321,\"numero\":\"77\",\"cdVerificacao\":\"CV77\"}", NfseResposta("10", "77")});
    descrever("token", s.Ultima());

    NotaCompleta(s);
    s.c.Emitir("1", meUnitario, false);
    descrever("emissao", s.Ultima());

    // The emitted invoice is still in the list, and a substitution accepts one document at most,
    // so the list is emptied first.
    s.c.NotasFiscais().Clear();
    NotaCompleta(s, "11").NfseSubstituida = "77";
    s.c.SubstituirNFSe("77", "", "1", "Troca do tomador", "", "CV77");
    descrever("substituicao", s.Ultima());

    TInfCancelamento inf = Cancelamento();
    s.c.CancelarNFSe(inf);
    descrever("cancelamento", s.Ultima());

    // This one call sends two requests, the query and the download. Ultima would show only the
    // second, so both are taken by position: 0 is the token, 1 to 3 are emission, substitution and
    // cancellation, 4 and 5 are these.
    s.c.ConsultarNFSePorNumero("77");
    const auto& reqs = s.http->Requisicoes();
    ASSERT_EQ(reqs.size(), 6u);
    descrever("consulta por numero", reqs[4]);
    descrever("xml da nota", reqs[5]);
    ConferirGolden(producao ? "softplan_requisicoes_producao.txt" : "softplan_requisicoes_homologacao.txt", tabela);
  }
}

TEST(SoftPlan, TokenRequestAndBearerHeaders) {
  OpcoesCenario o = SoftPlan();
  // The values contain a space, an at sign, an ampersand, a slash, a plus and an equals sign, all
  // of which would change the meaning of the address if they were sent unescaped.
  o.WSUser = "joao silva";
  o.WSSenha = "p@ss w&rd";
  o.WSChaveAcesso = "cli/ente";
  o.WSFraseSecr = "s3cr+t=";
  Cenario s(o);
  ObterToken(s, {NfseResposta("10", "77")});
  const TDFeHttpTeste::Requisicao& t = s.Ultima();
  EXPECT_EQ(t.Method, "POST");
  // The parameters travel in the address and the body stays empty, although the content type is
  // that of a form. A space is written as %20, not as a plus sign.
  EXPECT_EQ(t.URL, std::string(kURLProducao) +
                       "/autenticacao/oauth/token?grant_type=password&username=joao%20silva&password=p%40ss%20w%26rd"
                       "&client_id=cli%2Fente&client_secret=s3cr%2Bt%3D");
  EXPECT_EQ(t.MimeType, "application/x-www-form-urlencoded");
  EXPECT_EQ(t.Body, "");
  // The Basic value is the base64 of client id and secret joined by a colon, "cli/ente:s3cr+t=".
  // The raw values are used here, not the percent-encoded ones from the address.
  EXPECT_EQ(t.Header("Authorization"), std::string("Basic Y2xpL2VudGU6czNjcit0PQ=="));
  EXPECT_FALSE(t.HasHeader("Connection"));

  // Every later request carries the token and the two fixed headers.
  NotaCompleta(s);
  s.c.Emitir("1", meUnitario, false);
  TInfCancelamento inf = Cancelamento();
  s.c.CancelarNFSe(inf);
  s.c.ConsultarDFe(5);
  const auto& reqs = s.http->Requisicoes();
  ASSERT_EQ(reqs.size(), 4u);
  // Counting starts at 1 because request 0 is the token request, which uses Basic authorization
  // and has no Connection header.
  for (size_t i = 1; i < reqs.size(); ++i) {
    SCOPED_TRACE(reqs[i].URL);
    EXPECT_EQ(reqs[i].Header("Authorization"), std::string("Bearer ") + kToken);
    EXPECT_EQ(reqs[i].Header("Connection"), "keep-alive");
    EXPECT_EQ(reqs[i].Header("Accept"), "*/*");
  }
}

// Without a token nothing goes out (no "Bearer " with nothing after it).
TEST(SoftPlan, OperationsWithoutTokenSendNothing) {
  // Each entry runs one operation and returns the response object of that same operation. The
  // lambdas spell out the base class reference as their return type so that five different
  // response types fit one function type without being copied. The reference is good only while
  // the scenario lives.
  const std::vector<std::pair<const char*, std::function<const TNFSeWebserviceResponse&(Cenario&)>>> ops = {
      {"emissao",
       [](Cenario& s) -> const TNFSeWebserviceResponse& {
         NotaCompleta(s);
         s.c.Emitir("1", meUnitario, false);
         return s.c.WebService().Emite();
       }},
      {"cancelamento",
       [](Cenario& s) -> const TNFSeWebserviceResponse& {
         TInfCancelamento inf = Cancelamento();
         s.c.CancelarNFSe(inf);
         return s.c.WebService().CancelaNFSe();
       }},
      {"substituicao",
       [](Cenario& s) -> const TNFSeWebserviceResponse& {
         NotaCompleta(s);
         s.c.SubstituirNFSe("77", "", "1", "Troca", "", "CV77");
         return s.c.WebService().SubstituiNFSe();
       }},
      {"consulta por numero",
       [](Cenario& s) -> const TNFSeWebserviceResponse& {
         s.c.ConsultarNFSePorNumero("77");
         return s.c.WebService().ConsultaNFSe();
       }},
      {"xml da nota",
       [](Cenario& s) -> const TNFSeWebserviceResponse& {
         s.c.ConsultarDFe(5);
         return s.c.WebService().ConsultarDFe();
       }},
  };
  for (const auto& [nome, executar] : ops) {
    SCOPED_TRACE(nome);
    // Neither ComToken nor ObterToken is called, which is the point of the test. The operations
    // otherwise get complete data, so X213 can only come from the missing token.
    Cenario s(SoftPlan());
    const TNFSeWebserviceResponse& r = executar(s);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{"X213"});
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// A body that is not JSON gives X212 with the received text attached. An OAuth2 error gives X999
// with the error name and its description, and JSON with neither token nor error gives X213.
TEST(SoftPlan, TokenAnswers) {
  struct Caso {
    const char* nome;
    std::string resposta;
    std::vector<Item> erros;
    std::string token;
  };
  const std::string pagina = "<html><body><h1>502 Bad Gateway</h1></body></html>";
  const std::vector<Caso> casos = {
      {"token", "{\"access_token\":\"abc\",\"expires_in\":10}", {}, "abc"},
      {"html page", pagina, {{"X212", "Não foi retornado nenhum JSON.", pagina}}, ""},
      {"oauth2 error", "{\"error\":\"invalid_grant\",\"error_description\":\"Bad credentials\"}",
       {{"X999", "invalid_grant", "Bad credentials"}}, ""},
      {"neither", "{\"token_type\":\"bearer\"}", {{"X213", "Não foi retornado nenhum Token."}}, ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(SoftPlan());
    // A token of an earlier call never survives a new request.
    s.c.WebService().GerarToken().Token = "antigo";
    s.ResponderTexto(k.resposta);
    s.c.GerarToken();
    const TNFSeGerarTokenResponse& r = s.c.WebService().GerarToken();
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_EQ(r.Token, k.token);
    // Success has to mean exactly that the error list is empty.
    EXPECT_EQ(r.Sucesso, k.erros.empty());
  }
}

// ---------------------------------------------------------------------------------------
// Signatures

TEST(SoftPlan, SignedBodiesVerifyWithXmlsec1) {
  // Verification needs the external program, so the test is skipped, not failed, on machines
  // without it.
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  struct Caso {
    const char* nome;
    std::string raiz;
    std::function<void(Cenario&)> executar;
  };
  const std::vector<Caso> casos = {
      {"emissao", "xmlProcessamentoNfpse",
       [](Cenario& s) {
         NotaCompleta(s);
         s.c.Emitir("1", meUnitario, false);
       }},
      {"substituicao", "xmlProcessamentoNfpseSubstituta",
       [](Cenario& s) {
         NotaCompleta(s, "11");
         s.c.SubstituirNFSe("77", "", "1", "Troca", "", "CV77");
       }},
      {"cancelamento", "xmlCancelamentoNfpse",
       [](Cenario& s) {
         // Markup characters in the reason check that the signature is computed over the escaped
         // text that is actually sent.
         TInfCancelamento inf = Cancelamento("Motivo <x> & y");
         s.c.CancelarNFSe(inf);
       }},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    OpcoesCenario o = SoftPlan();
    // Switches to real signing. In tests without this option the bodies show an empty Signature
    // element, which xmlsec1 could not verify.
    o.CertificadoReal = true;
    Cenario s(o);
    // Both save settings are on so that the RPS file and the request file are written and can be
    // verified after the body.
    s.c.Configuracoes().Geral().Salvar = true;
    s.c.Configuracoes().WebServices().Salvar = true;
    // Planting the token avoids a token request, so the single request expected below is the
    // signed one.
    ComToken(s);
    // A refusal is enough here: the test looks at what was sent and saved, not at how the answer
    // is handled.
    s.ResponderTexto("<erro><message>recusado</message></erro>");
    k.executar(s);
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    const std::string& corpo = s.Ultima().Body;
    EXPECT_EQ(corpo.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(Raiz(corpo), k.raiz);
    // The body goes into the scenario's own folder, the one searched below, so the loop has to
    // leave this file out or it would count the test's copy as a saved document.
    const auto arquivo = s.dir.path() / "enviado.xml";
    testsupport::WriteFile(arquivo, corpo);
    EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 1) << corpo;
    EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{}) << corpo;
    // Every signed document saved verifies too (the RPS file, the request file).
    int salvos = 0;
    for (const auto& salvo : ArquivosTerminadosEm(s.dir.path(), ".xml")) {
      if (salvo == arquivo || testsupport::ContarAssinaturas(salvo) == 0) continue;
      ++salvos;
      EXPECT_EQ(testsupport::FalhasDeAssinatura(salvo), std::vector<std::string>{}) << salvo;
    }
    // Without this check the loop would pass even if no signed file had been saved.
    EXPECT_GE(salvos, 1);
  }
}

// The body is the UTF-8 declaration and the signed document exactly as signed.
TEST(SoftPlan, BodyIsTheSignedDocument) {
  Cenario s(SoftPlan());
  ComToken(s);
  NotaCompleta(s);
  s.ResponderTexto(NfseResposta("10", "77"));
  s.c.Emitir("1", meUnitario, false);
  const std::string& corpo = s.Ultima().Body;
  EXPECT_TRUE(corpo.starts_with(std::string(kDeclaracao) + "<xmlProcessamentoNfpse>")) << corpo;
  // The signature is the last child of the root, so nothing of the document follows it.
  EXPECT_TRUE(corpo.ends_with("<Signature/></xmlProcessamentoNfpse>")) << corpo;
  EXPECT_EQ(s.Assinados, std::vector<std::string>{"xmlProcessamentoNfpse|xmlProcessamentoNfpse"});
  // The invoice keeps the text that went out, declaration and signature included, not the unsigned
  // XML.
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->XmlRps, corpo);
}

// ---------------------------------------------------------------------------------------
// Cancellation and substitution

TEST(SoftPlan, CancellationChecksInOrder) {
  struct Caso {
    const char* nome;
    TInfCancelamento inf;
    std::string aedf;
    std::vector<std::string> erros;
  };
  // Every case but the last leaves later fields empty as well, yet only one error is expected.
  // That fixes the order: reason, AEDF, number, verification code, stopping at the first failure.
  const std::vector<Caso> casos = {
      {"no reason, nothing else", Cancelamento("", "", ""), "", {"X110"}},
      {"no AEDF", Cancelamento("Motivo", "", ""), "", {"X125"}},
      {"no number", Cancelamento("Motivo", "", ""), "123456", {"X108"}},
      {"no code", Cancelamento("Motivo", "77", ""), "123456", {"X117"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    OpcoesCenario o = SoftPlan();
    o.WSChaveAutoriz = k.aedf;
    Cenario s(o);
    // A token is present so that X213 cannot hide the check being tested.
    ComToken(s);
    TInfCancelamento inf = k.inf;
    s.c.CancelarNFSe(inf);
    EXPECT_EQ(CodigosErro(s.c.WebService().CancelaNFSe()), k.erros);
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

TEST(SoftPlan, CancellationMessage) {
  Cenario s(SoftPlan());
  ComToken(s);
  s.ResponderTexto(NfseResposta("10", "77"));
  TInfCancelamento inf = Cancelamento("Motivo <x> & y", "77", "CV&77");
  s.c.CancelarNFSe(inf);
  const TDFeHttpTeste::Requisicao& r = s.Ultima();
  EXPECT_EQ(r.URL, std::string(kURLProducao) + "/cancelamento/notas/cancela");
  // The reason and the code are both escaped, "CV&77" becoming "CV&amp;77". The fixed order of the
  // elements is part of the comparison, and no XML declaration comes before the root.
  EXPECT_EQ(r.Body,
            "<xmlCancelamentoNfpse><motivoCancelamento>Motivo &lt;x&gt; &amp; y</motivoCancelamento><nuAedf>123456"
            "</nuAedf><nuNotaFiscal>77</nuNotaFiscal><codigoVerificacao>CV&amp;77</codigoVerificacao><Signature/>"
            "</xmlCancelamentoNfpse>");
  EXPECT_EQ(s.Assinados, std::vector<std::string>{"xmlCancelamentoNfpse|xmlCancelamentoNfpse"});
  const TNFSeCancelaNFSeResponse& c = s.c.WebService().CancelaNFSe();
  EXPECT_TRUE(c.Sucesso) << testing::PrintToString(Itens(c.Erros()));
  // The answer has RPS number 10 and NFS-e number 77. For a cancellation the number reported is
  // the one in identificacao, whereas an emission reports 77 for the same answer.
  EXPECT_EQ(c.NumeroNota, "10");
  EXPECT_EQ(c.CodigoVerificacao, "CV77");
}

TEST(SoftPlan, SubstitutionRules) {
  {
    SCOPED_TRACE("two invoices");
    Cenario s(SoftPlan());
    ComToken(s);
    NotaCompleta(s, "11");
    NotaCompleta(s, "12");
    s.c.SubstituirNFSe("77", "", "1", "Troca", "", "CV77");
    const TNFSeSubstituiNFSeResponse& r = s.c.WebService().SubstituiNFSe();
    // The message states both the limit and the current count, and with two invoices in the list
    // nothing may be sent, not even the first one.
    ASSERT_EQ(Itens(r.Erros()),
              (std::vector<Item>{
                  {"X003", "Conjunto de RPS transmitidos (máximo de 1 RPS) excedido. Quantidade atual: 2"}}));
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
  {
    SCOPED_TRACE("the replacing document cannot be signed: its cause, nothing sent");
    Cenario s(SoftPlan());
    ComToken(s);
    NotaCompleta(s, "11");
    // The hook runs before signing, so throwing from it imitates a signing failure. The
    // exception's text must reach the caller as X999 instead of being replaced by a general error.
    s.c.SetOnAntesDeAssinar([](std::string&, const std::string&, const std::string&, const std::string&,
                               const std::string&, const std::string&) {
      throw EVexaDFeException("Certificado vencido");
    });
    s.c.SubstituirNFSe("77", "", "1", "Troca", "", "CV77");
    EXPECT_EQ(Itens(s.c.WebService().SubstituiNFSe().Erros()), (std::vector<Item>{{"X999", "Certificado vencido"}}));
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
  // The substitution signs only its document; a cancellation made afterwards through the
  // same provider is signed like any other.
  Cenario s(SoftPlan());
  ComToken(s);
  NotaCompleta(s, "11");
  s.ResponderTexto(NfseResposta("11", "78"));
  s.c.SubstituirNFSe("77", "", "1", "Troca", "", "CV77");
  const TNFSeSubstituiNFSeResponse& r = s.c.WebService().SubstituiNFSe();
  EXPECT_TRUE(r.Sucesso) << testing::PrintToString(Itens(r.Erros()));
  EXPECT_EQ(r.NumeroNota, "78");
  // The test did not set this field: SubstituirNFSe copied the number of the replaced invoice into
  // it, and that is what makes the writer choose the substitution form.
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().NfseSubstituida, "77");
  EXPECT_EQ(TextoEm(s.Ultima().Body, {"nuNotaFiscal"}), "77");
  EXPECT_EQ(s.Ultima().URL, std::string(kURLProducao) + "/processamento/notas/processa-substituta");
  // A single entry means one signature was made. A signed cancellation along the way would have
  // added a second one.
  EXPECT_EQ(s.Assinados, std::vector<std::string>{"xmlProcessamentoNfpseSubstituta|xmlProcessamentoNfpseSubstituta"});
  TInfCancelamento inf = Cancelamento();
  s.ResponderTexto(NfseResposta("11", "78"));
  s.c.CancelarNFSe(inf);
  EXPECT_TRUE(s.c.WebService().CancelaNFSe().Sucesso);
  // The setting must still be on after a substitution, or this and every later cancellation
  // through the same provider would go out unsigned.
  EXPECT_TRUE(s.c.Provider()->ConfigAssinar().CancelarNFSe);
  EXPECT_EQ(s.Assinados.back(), "xmlCancelamentoNfpse|xmlCancelamentoNfpse");
  EXPECT_TRUE(s.Ultima().Body.ends_with("<Signature/></xmlCancelamentoNfpse>")) << s.Ultima().Body;
}

// ---------------------------------------------------------------------------------------
// Answers

TEST(SoftPlan, EmissionAnswers) {
  struct Caso {
    const char* nome;
    std::string resposta;
    // An empty list marks answers that are neither valid XML nor JSON nor a page. For those only
    // the code X215 is checked and the text is left free.
    std::vector<Item> erros;
  };
  // An XML or JSON message, or the heading of an HTML page, becomes an error with an empty code.
  // When the JSON has an error name, that name becomes the code: "unauthorized" with "Token
  // expirado". Well-formed XML without an invoice gives X203.
  const std::vector<Caso> casos = {
      {"xml message", "<retorno><message>AEDF invalida</message></retorno>", {{"", "AEDF invalida"}}},
      {"json error", "{\"error\":\"unauthorized\",\"error_description\":\"Token expirado\"}",
       {{"unauthorized", "Token expirado"}}},
      {"json without error", "{\"status\":500,\"message\":\"Falha interna\"}", {{"", "Falha interna"}}},
      {"broken xml", "<retorno><message>x</retorno>", {}},
      {"plain text", "Internal Server Error", {}},
      {"html page", "<html><head><title>t</title></head><body><h1>502 Bad Gateway</h1></body></html>",
       {{"", "502 Bad Gateway"}}},
      {"xml without invoice", "<retorno><status>ok</status></retorno>", {{"X203", "Não foi retornado nenhuma NFSe."}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(SoftPlan());
    ComToken(s);
    NotaCompleta(s);
    s.ResponderTexto(k.resposta);
    s.c.Emitir("1", meUnitario, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_FALSE(r.Sucesso);
    // Every refusal gives exactly one error, so a recognised message is not joined by a general
    // one. Stopping here on a mismatch also protects the access to item 0 below.
    ASSERT_EQ(r.Erros().Count(), 1);
    if (k.erros.empty()) {
      EXPECT_EQ(r.Erros().Items(0).Codigo, "X215");
    } else {
      EXPECT_EQ(Itens(r.Erros()), k.erros);
    }
  }
}

TEST(SoftPlan, EmissionSuccessFillsTheInvoice) {
  Cenario s(SoftPlan());
  // Saving is switched on because the end of the test reads the invoice file through NomeArq.
  s.c.Configuracoes().Geral().Salvar = true;
  ComToken(s);
  NotaCompleta(s);
  s.ResponderTexto(NfseResposta("10", "77"));
  s.c.Emitir("1", meUnitario, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  ASSERT_TRUE(r.Sucesso) << testing::PrintToString(Itens(r.Erros()));
  EXPECT_EQ(r.NumeroNota, "77");
  EXPECT_EQ(r.CodigoVerificacao, "CV77");
  EXPECT_EQ(r.Data, EncodeDate(2024, 3, 15));
  // The answer is merged into the invoice that was sent. The list does not grow, unlike in the
  // number query, which adds an invoice of its own.
  ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
  const TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
  EXPECT_EQ(nota.NFSe().Numero, "77");
  EXPECT_TRUE(nota.Confirmada);
  EXPECT_EQ(nota.XmlNfseArmazenado(), NfseResposta("10", "77"));
  // The file may begin with a declaration that the answer does not have, so it is removed before
  // comparing. The rest must match the received text exactly.
  EXPECT_EQ(RemoverDeclaracaoXML(testsupport::ReadFile(nota.NomeArq)), NfseResposta("10", "77"));
}

// The number query reads the answer's first note (or the object itself) and downloads
// the invoice's XML by its id into an invoice of its own: whatever the list holds (an
// invoice of the same RPS or NFS-e number included) stays as it was.
TEST(SoftPlan, NumberQueryAndDownload) {
  struct Caso {
    const char* nome;
    std::string json;
    std::string rpsLocal;    // RPS number of the invoice in the list ("" none)
    std::string numeroLocal;  // its NFS-e number
    std::string nfse;        // the downloaded NFS-e's RPS number
    int notas;               // invoices in the list afterwards
  };
  // The date has a time and an offset. The response is expected to show the clock time as written,
  // 10:30.
  const std::string nota = "{\"id\":4321,\"numero\":\"77\",\"cdVerificacao\":\"CV77\","
                           "\"dataEmissao\":\"2024-03-15T10:30:00-03:00\",\"motivoCancelamento\":\"\"}";
  // The first case wraps the invoice in an array and the others send the object itself. The rest
  // vary what is already in the list: nothing, the same RPS number, a different one, or an invoice
  // that already has NFS-e number 77.
  const std::vector<Caso> casos = {
      {"notas array", "{\"notas\":[" + nota + "]}", "10", "", "10", 2},
      {"top-level object", nota, "10", "", "10", 2},
      {"no invoice in the list", nota, "", "", "10", 1},
      {"other invoice in the list", nota, "55", "", "10", 2},
      {"invoice of that NFS-e number", nota, "55", "77", "10", 2},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(SoftPlan());
    ComToken(s);
    if (!k.rpsLocal.empty()) NotaCompleta(s, k.rpsLocal).Numero = k.numeroLocal;
    // The JSON has to come first and the XML second, because the query sends the download request
    // only after it has the id.
    s.http->Responder(200, k.json);
    s.http->Responder(200, NfseResposta(k.nfse, "77"));
    s.c.ConsultarNFSePorNumero("77");
    const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
    ASSERT_TRUE(r.Sucesso) << testing::PrintToString(Itens(r.Erros()));
    EXPECT_EQ(r.NumeroNota, "77");
    EXPECT_EQ(r.CodigoVerificacao, "CV77");
    EXPECT_EQ(r.Data, EncodeDateTime(2024, 3, 15, 10, 30, 0));
    const auto& reqs = s.http->Requisicoes();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].Method, "GET");
    EXPECT_EQ(reqs[0].URL, std::string(kURLProducao) + "/consultas/notas/numero/77");
    // The address combines the id 4321 from the JSON with 12345, the issuer's municipal
    // registration.
    EXPECT_EQ(reqs[1].URL, std::string(kURLProducao) + "/consultas/notas/xml/4321/12345");
    // The response keeps the answer of the download, which replaces the JSON of the first request.
    EXPECT_EQ(r.XmlRetorno(), NfseResposta(k.nfse, "77"));
    ASSERT_EQ(s.c.NotasFiscais().Count(), k.notas);
    // The downloaded invoice is the last in the list, at position 0 when the list was empty and at
    // position 1 otherwise.
    const TNFSe& lida = s.c.NotasFiscais().Items(k.notas - 1)->NFSe();
    EXPECT_EQ(lida.Numero, "77");
    EXPECT_EQ(lida.IdentificacaoRps.Numero, "10");
    if (k.notas == 2) {
      EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().IdentificacaoRps.Numero, k.rpsLocal);
      EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, k.numeroLocal);
    }
  }
}

TEST(SoftPlan, NumberQueryAndDownloadFailures) {
  struct Caso {
    const char* nome;
    std::string numero;
    std::vector<std::string> respostas;
    std::vector<std::string> erros;
    size_t requisicoes;
  };
  // requisicoes shows where each failure stops the sequence: 0 when the number is missing, 1 when
  // the JSON is unusable or has no invoice, 2 when only the download fails. The last case is a
  // success and checks that the number is escaped in the address.
  const std::vector<Caso> casos = {
      {"no number", "", {}, {"X108"}, 0},
      {"not json", "77", {"<html>erro</html>"}, {"X212"}, 1},
      {"no id", "77", {"{\"notas\":[]}"}, {"X203"}, 1},
      {"download not xml", "77", {"{\"id\":5}", "nota nao encontrada"}, {"X203"}, 2},
      {"download an html page", "77", {"{\"id\":5}", "<html><body>Not found</body></html>"}, {"X203"}, 2},
      {"number with a slash", "7/7", {"{\"id\":5}", NfseResposta("10", "7")}, {}, 2},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(SoftPlan());
    ComToken(s);
    for (const std::string& r : k.respostas) s.http->Responder(200, r);
    s.c.ConsultarNFSePorNumero(k.numero);
    EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaNFSe()), k.erros);
    ASSERT_EQ(s.http->Requisicoes().size(), k.requisicoes);
    // A missing number sends no request, so there is no address to look at. For the others "7/7"
    // must appear as "7%2F7", or the slash would start a new path segment.
    if (k.requisicoes > 0) {
      EXPECT_EQ(s.http->Requisicoes()[0].URL, std::string(kURLProducao) + "/consultas/notas/numero/" +
                                                  FastStringReplace(k.numero, "/", "%2F", rfReplaceAll));
    }
  }
  // The download on its own: no NSU, and an answer that is not XML.
  Cenario s(SoftPlan());
  ComToken(s);
  // A negative NSU is refused with X128. The queued answer further down is meant for the second
  // call only.
  s.c.ConsultarDFe(-1);
  EXPECT_EQ(CodigosErro(s.c.WebService().ConsultarDFe()), std::vector<std::string>{"X128"});
  s.ResponderTexto("{\"erro\":\"x\"}");
  s.c.ConsultarDFe(9);
  EXPECT_EQ(CodigosErro(s.c.WebService().ConsultarDFe()), std::vector<std::string>{"X203"});
  EXPECT_EQ(s.Ultima().MimeType, "application/xml");
}

// ---------------------------------------------------------------------------------------
// Credentials

TEST(SoftPlan, CredentialsMaskedInSavedFilesAndLogs) {
  OpcoesCenario o = SoftPlan();
  o.WSSenha = "p@ss w&rd";
  o.WSChaveAcesso = "cli/ente";
  o.WSFraseSecr = "s3cr+t=";
  Cenario s(o);
  s.c.Configuracoes().Geral().Salvar = true;
  s.c.Configuracoes().WebServices().Salvar = true;
  std::vector<std::string> log;
  // Every log line is collected here and searched for each secret at the end of the test.
  s.c.OnGerarLog = [&](const std::string& l, bool&) { log.push_back(l); };
  // A real token operation is used instead of ComToken, because the request and answer files it
  // leaves behind are the ones that hold credentials.
  ObterToken(s, {NfseResposta("10", "77")});
  NotaCompleta(s);
  // Behind the emission's answer, a transport failure for the next token call.
  s.http->Falhar(12029, "Conexão com o Servidor falhou");
  s.c.Emitir("1", meUnitario, false);
  ASSERT_TRUE(s.c.WebService().Emite().Sucesso);
  // Its message shows the address masked.
  s.c.GerarToken();
  const TNFSeGerarTokenResponse& t = s.c.WebService().GerarToken();
  ASSERT_EQ(CodigosErro(t), std::vector<std::string>{"X999"});
  const std::string& falha = t.Erros().Items(0).Descricao;
  // Error messages mask with three asterisks while saved files use eight, so the two checks cannot
  // share one expected text.
  EXPECT_NE(falha.find("password=***"), std::string::npos) << falha;
  EXPECT_NE(falha.find("client_secret=***"), std::string::npos) << falha;

  // Secrets are listed both raw and percent-encoded, since either form may end up in a file or a
  // message. The Basic value is included because the client id and secret can be recovered from
  // it.
  const std::vector<std::string> segredos = {"p@ss w&rd", "p%40ss%20w%26rd", "s3cr+t=", "s3cr%2Bt%3D", kToken,
                                             "cli/ente", "Y2xpL2VudGU6czNjcit0PQ=="};
  for (const std::string& segredo : segredos) EXPECT_EQ(falha.find(segredo), std::string::npos) << segredo;
  const ArquivosSalvos salvos = ConferirArquivosSalvos(s.dir.path(), segredos, "********");
  // The minimum count keeps the search from passing merely because too few files were saved.
  EXPECT_GE(salvos.Total, 6);
  // The token request and answer files show the values masked.
  const auto pedidos = ArquivosTerminadosEm(s.dir.path(), "-ped-token.xml");
  ASSERT_FALSE(pedidos.empty());
  EXPECT_NE(testsupport::ReadFile(pedidos[0]).find("password=********"), std::string::npos);
  const auto respostas = ArquivosTerminadosEm(s.dir.path(), "-ret-token.xml");
  ASSERT_FALSE(respostas.empty());
  EXPECT_NE(testsupport::ReadFile(respostas[0]).find("\"access_token\":\"********\""), std::string::npos);
  for (const std::string& l : log)
    for (const std::string& segredo : segredos) EXPECT_EQ(l.find(segredo), std::string::npos) << l;
}

// ---------------------------------------------------------------------------------------
// Catalogue

TEST(SoftPlan, CatalogueAndMissingAddress) {
  // Setting the municipality code is enough to select the provider, with no provider name given.
  TVexaNFSeX c;
  c.Configuracoes().Geral().SetCodigoMunicipio(4205407);
  ASSERT_NE(dynamic_cast<TVexaNFSeProviderSoftPlan*>(c.Provider().get()), nullptr);
  EXPECT_EQ(c.Configuracoes().Geral().Provedor, proSoftPlan);

  OpcoesCenario o = SoftPlan();
  // The scenario now has no service addresses. The token is planted below so that the missing
  // address is the only thing left to fail.
  o.ComEnderecos = false;
  Cenario s(o);
  s.c.WebService().GerarToken().Token = kToken;
  s.c.ConsultarDFe(5);
  const TNFSeConsultarDFeResponse& r = s.c.WebService().ConsultarDFe();
  ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
  // The message names the production address because SoftPlan() uses production by default.
  EXPECT_NE(r.Erros().Items(0).Descricao.find("URL de Produção"), std::string::npos) << r.Erros().Items(0).Descricao;
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
