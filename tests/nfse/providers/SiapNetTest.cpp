// The SiapNet family: the standard wrapper with the asynchronous lot answered under
// "RecepcionarLoteRpsResposta", golden requests of the ten operations in both
// environments, and the reader's own rules: municipality codes completed with their
// check digit, names and states from the table, the retained ISS kept in ValorIss, the
// net value as the document states it (also 0 or above the computed one; computed only
// when the document has none), the total without the tourism fee.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "SiapNet.Provider.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXCatalogo.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaResources.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Declared on the CompNfse root by Nfse(), so the elements of the built note inherit this
// namespace without a prefix.
const std::string kAbrasf = "http://www.abrasf.org.br/nfse.xsd";

// Version 2.00 is fixed here because it decides the provider class the tests cast to. Producao is
// false only in the second round of the golden test.
OpcoesCenario SiapNet(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "SiapNet";
  o.Versao = "2.00";
  o.Producao = Producao;
  return o;
}

// Builds a note with one free service block and an optional tail for the taker, appended right
// after RazaoSocial. The issuer's address is fixed with the six-digit code 315720 and an empty Uf:
// the municipality test depends on both, to see the code become 3157203 and the state filled with
// MG.
std::string Nfse(const std::string& Servico, const std::string& Tomador = "") {
  return "<CompNfse xmlns=\"" + kAbrasf +
         "\"><Nfse versao=\"2.00\"><InfNfse Id=\"n1\"><Numero>321</Numero><CodigoVerificacao>ABC9</CodigoVerificacao>"
         "<DataEmissao>2024-03-05T10:00:00</DataEmissao><EnderecoPrestadorServico><Endereco>Rua A</Endereco>"
         "<CodigoMunicipio>315720</CodigoMunicipio><Uf></Uf></EnderecoPrestadorServico><DeclaracaoPrestacaoServico>"
         "<InfDeclaracaoPrestacaoServico><Rps><IdentificacaoRps><Numero>10</Numero><Serie>A</Serie><Tipo>1</Tipo>"
         "</IdentificacaoRps></Rps>" + Servico + "<TomadorServico><RazaoSocial>T</RazaoSocial>" + Tomador +
         "</TomadorServico></InfDeclaracaoPrestacaoServico></DeclaracaoPrestacaoServico></InfNfse></Nfse></CompNfse>";
}

// IssRetido "1" means retained and "2" not retained. Codigo changes only the place of the service;
// MunicipioIncidencia stays 355030, so a test can alter one and use the other as a control.
std::string Servico(const std::string& Valores, const std::string& IssRetido = "2",
                    const std::string& Codigo = "355030") {
  return "<Servico><Valores>" + Valores + "</Valores><IssRetido>" + IssRetido +
         "</IssRetido><ItemListaServico>1.05</ItemListaServico><Discriminacao>x</Discriminacao><CodigoMunicipio>" +
         Codigo + "</CodigoMunicipio><ExigibilidadeISS>1</ExigibilidadeISS><MunicipioIncidencia>355030"
         "</MunicipioIncidencia></Servico>";
}

// The note read from Xml by the family's reader, names and states from the embedded
// municipality table.
const TNFSe& Ler(Cenario& s, const std::string& Xml) {
  // Static, so the catalogue is obtained once and outlives every reader that receives the raw
  // pointer through IniParams.
  static const auto catalogo = TCatalogoNFSe::Obter(FindResource(kCatalogoNFSeResourceName));
  // The returned reference points to a note held by the scenario, so the caller must keep its
  // Cenario alive while it checks values.
  TNFSe& n = s.NovaNota("1");
  auto r = TNFSeRClass::Criar<TNFSeR_SiapNet200>(s.c.Provider());
  r->NFSe = &n;
  r->Arquivo = Xml;
  r->IniParams = catalogo.get();
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that returns a reference. After a failed read the caller's checks still run on whatever was
  // filled.
  EXPECT_TRUE(r->LerXml());
  return n;
}

}  // namespace

TEST(SiapNet, ProviderForVersion200SignsRpsLotAndUnitaryRps) {
  Cenario s(SiapNet());
  // The cast shows which class the configuration selected; the ASSERT below stops the test before
  // a null pointer is used.
  auto* p = dynamic_cast<TVexaNFSeProviderSiapNet200*>(s.c.Provider().get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->ConfigWebServices().VersaoDados, "2.00");
  const TConfigAssinar& a = p->ConfigAssinar();
  EXPECT_TRUE(a.Rps && a.LoteRps && a.RpsGerarNFSe);
  EXPECT_FALSE(a.CancelarNFSe);
}

TEST(SiapNet, GoldenRequestsAndTheAsynchronousAnswerElement) {
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      // A new scenario for each operation keeps the request count and Ultima() tied to that
      // operation alone.
      Cenario s(SiapNet(producao));
      // Only the asynchronous lot has its answer element checked. The other operations get an
      // answer under "Outra", and for them just the request matters.
      std::string resposta = op.Metodo == tmRecepcionar ? "RecepcionarLoteRpsResposta" : "";
      // The answer document travels as escaped text inside outputXML, so the provider has to
      // unescape it before it can find the error.
      s.Responder("<x><outputXML>" +
                  EscaparTextoXml(RespostaComErro(resposta.empty() ? "Outra" : resposta, "E9", "Recusado")) +
                  "</outputXML></x>");
      op.Executar(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      // The name carries no environment, so production and test must both produce the same body
      // for an operation.
      const std::string nome = std::string("siapnet_") + op.Envio + ".xml";
      ConferirGolden(nome, s.Ultima().Body);
      if (op.Metodo == tmRecepcionar) {
        // at(0) throws on an empty list, so a lost error fails the test instead of reading past
        // the end.
        EXPECT_EQ(Itens(op.Resposta(s).Erros()).at(0), (Item{"E9", "Recusado"}));
      }
    }
  }
}

TEST(SiapNet, ReaderValuesTable) {
  struct Caso {
    const char* Nome;
    std::string Valores;
    std::string IssRetido;
    double ValorIss, ValorIssRetido, ValorLiquido, Total;
  };
  // The net value is computed in the first case (1000 - 50 = 950) and in the last, where the 30 of
  // ValorTTS changes neither net nor total. A stated net wins otherwise: 0 is not taken as absent,
  // 995 stands although 1000 - 10 gives 990, and 900 stands beside a total of 1000 - 20 = 980.
  const Caso casos[] = {
      {"ISS retido", "<ValorServicos>1000.00</ValorServicos><ValorIss>50.00</ValorIss>", "1", 50, 50, 950, 1000},
      {"liquido 0", "<ValorServicos>1000.00</ValorServicos><ValorIss>50.00</ValorIss><ValorLiquidoNfse>0"
                    "</ValorLiquidoNfse>", "2", 50, 0, 0, 1000},
      {"liquido acima", "<ValorServicos>1000.00</ValorServicos><ValorPis>10.00</ValorPis><ValorLiquidoNfse>"
                        "995.00</ValorLiquidoNfse>", "2", 0, 0, 995, 1000},
      {"liquido abaixo", "<ValorServicos>1000.00</ValorServicos><ValorLiquidoNfse>900.00</ValorLiquidoNfse>"
                         "<DescontoIncondicionado>20.00</DescontoIncondicionado>", "2", 0, 0, 900, 980},
      {"ValorTTS fora do total", "<ValorServicos>1000.00</ValorServicos><ValorTTS>30.00</ValorTTS>", "2", 0, 0, 1000,
       1000},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    Cenario s(SiapNet());
    const TNFSe& n = Ler(s, Nfse(Servico(k.Valores, k.IssRetido)));
    const TValores& v = n.Servico.Valores;
    EXPECT_DOUBLE_EQ(v.ValorIss, k.ValorIss);
    EXPECT_DOUBLE_EQ(v.ValorIssRetido, k.ValorIssRetido);
    EXPECT_DOUBLE_EQ(v.ValorLiquidoNfse, k.ValorLiquido);
    EXPECT_DOUBLE_EQ(v.ValorTotalNotaFiscal, k.Total);
  }
}

TEST(SiapNet, MunicipalityCodesCompletedWithTheirCheckDigit) {
  struct Caso {
    const char* Lido;
    const char* Esperado;
  };
  // Six digits gain the seventh, a wrong seventh digit is replaced (3550301 becomes 3550308), and
  // empty or non-numeric text comes back unchanged.
  for (const Caso& k : {Caso{"355030", "3550308"}, Caso{"3550301", "3550308"}, Caso{"", ""}, Caso{"abc", "abc"}}) {
    SCOPED_TRACE(k.Lido);
    EXPECT_EQ(CodigoMunicipioComDigito(k.Lido), k.Esperado);
  }
  Cenario s(SiapNet());
    // The taker's Uf says SP although the table gives another state for its code, so the checks
    // below can tell a kept state from one looked up.
    const TNFSe& n = Ler(s, Nfse(Servico("<ValorServicos>1.00</ValorServicos>", "2", "3550301"),
                           "<Endereco><Endereco>R</Endereco><CodigoMunicipio>314520</CodigoMunicipio><Uf>SP</Uf>"
                           "</Endereco>"));
  EXPECT_EQ(n.Servico.CodigoMunicipio, "3550308");
  // This field is a number, unlike CodigoMunicipio, and comes from the six-digit 355030 that
  // Servico() writes.
  EXPECT_EQ(n.Servico.MunicipioIncidencia, 3550308);
  EXPECT_EQ(n.Servico.MunicipioPrestacaoServico, "Sao Paulo/SP");
  EXPECT_EQ(n.Servico.xMunicipioIncidencia, "Sao Paulo/SP");
  // An empty state takes the table's; a filled one stays.
  EXPECT_EQ(n.Prestador.Endereco.CodigoMunicipio, "3157203");
  EXPECT_EQ(n.Prestador.Endereco.UF, "MG");
  EXPECT_EQ(n.Tomador.Endereco.CodigoMunicipio, "3145208");
  EXPECT_EQ(n.Tomador.Endereco.UF, "SP");
  // A code no catalogue names: kept as stated, and no "/" of a name and state not stated.
  Cenario d(SiapNet());
  const TNFSe& m = Ler(d, Nfse(Servico("<ValorServicos>1.00</ValorServicos>", "2", "990000")));
  // The expected code is computed with the same function, so the test ties the reader to the
  // completion rule without fixing the digit.
  EXPECT_EQ(m.Servico.CodigoMunicipio, CodigoMunicipioComDigito("990000"));
  EXPECT_EQ(m.Servico.MunicipioPrestacaoServico, "");
  // The incidence code is still a known one, so its name is found even though the lookup for the
  // place of service gives nothing.
  EXPECT_EQ(m.Servico.xMunicipioIncidencia, "Sao Paulo/SP");
}

TEST(SiapNet, ForeignTakerStateByCountry) {
  // The domestic address states MG in both rounds and only CodigoPais differs: 1058 keeps the
  // state, 249 turns it into EX.
  for (const auto& [pais, uf] : {std::pair<const char*, const char*>{"1058", "MG"}, {"249", "EX"}}) {
    SCOPED_TRACE(pais);
    Cenario s(SiapNet());
    const TNFSe& n = Ler(s, Nfse(Servico("<ValorServicos>1.00</ValorServicos>"),
                             "<Endereco><CodigoMunicipio>3145208</CodigoMunicipio><Uf>MG</Uf></Endereco>"
                             "<EnderecoExterior><CodigoPais>" + std::string(pais) +
                                 "</CodigoPais><EnderecoCompletoExterior>Av X</EnderecoCompletoExterior>"
                                 "</EnderecoExterior>"));
    EXPECT_EQ(n.Tomador.Endereco.UF, uf);
    // The street comes from EnderecoExterior in both rounds, also when the state is kept.
    EXPECT_EQ(n.Tomador.Endereco.Endereco, "Av X");
  }
}

// The signed lot (its RPS and the lot itself) verifies with xmlsec1.
TEST(SiapNet, SignedLotVerifies) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = SiapNet();
  o.CertificadoReal = true;
  Cenario s(o);
  s.NovaNota("10");
  // The rejection only lets the send finish; the checks below look at the message that was sent,
  // not at the answer.
  s.Responder("<x><outputXML>" + EscaparTextoXml(RespostaComErro("RecepcionarLoteRpsResposta", "E9", "Recusado")) +
              "</outputXML></x>");
  s.c.Emitir("1", meLoteAssincrono, false);
  const auto lote = s.dir.path() / "lote.xml";
  testsupport::WriteFile(lote, s.c.WebService().Emite().ArquivoEnvio);
  // One signature for the single RPS and one for the lot. The count matters because a file without
  // signatures could also give an empty list of failures.
  EXPECT_EQ(testsupport::ContarAssinaturas(lote), 2);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(lote), std::vector<std::string>{});
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
