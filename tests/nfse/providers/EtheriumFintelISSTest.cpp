// The Etherium (2.03, 2.04) and fintelISS (2.00, 2.02, 2.04) families over the recording
// transport: the versions the factory serves, golden requests of every operation per
// version and environment, the catalogue values required before sending, the answer
// forms each version reads, the 2.02 service list and its INI item values, schema
// validation of 2.04 lots and xmlsec1 of signed documents.
#include <gtest/gtest.h>

#include "Etherium.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaIniFile.hpp"
#include "VexaNFSeX.hpp"
#include "VexaXmlBase.hpp"
#include "fintelISS.Provider.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Value that Familia puts in the scenario's NameSpace for Etherium 2.04. Since the tests supply
// it, finding it at the start of a SOAPAction shows that the action is built from the configured
// namespace and not from a constant in the provider.
constexpr const char* kNameSpaceEtherium = "http://ws.etherium.teste/nfse";
// Unlike the Etherium value, this one must also match the shipped service catalogue: the last test
// compares it with ProNameSpace and HomNameSpace of the fintelISS section, so changing either side
// alone breaks that test.
constexpr const char* kNameSpaceFintel = "http://www.fintel.com.br/WebService";
constexpr const char* kXmlNameSpaceFintel = "http://www.fintel.com.br/nfse.xsd";

// Fills in just the namespaces a provider and version need, so a scenario starts complete and a
// test can take one value away. Etherium 2.03 gets none, and its test expects an action under
// tempuri.org. An unserved version is accepted as well, which the factory test relies on.
OpcoesCenario Familia(const std::string& Provedor, const std::string& Versao, bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = Provedor;
  o.Versao = Versao;
  o.Producao = Producao;
  if (Provedor == "Etherium" && Versao == "2.04") o.NameSpace = {kNameSpaceEtherium, kNameSpaceEtherium};
  if (Provedor == "fintelISS") {
    o.NameSpace = {kNameSpaceFintel, kNameSpaceFintel};
    // The pair is production, then homologation. The second stays empty on purpose: 2.02 uses the
    // production value in both environments, so the homologation golden requests also show that
    // the empty one is not needed.
    if (Versao == "2.02") o.XMLNameSpace = {kXmlNameSpaceFintel, ""};
  }
  return o;
}

// The canned answer of each version: the answer element, escaped, inside the result
// element ("...Result", or "outputXML" for fintelISS 2.04).
std::string Resposta(const TOperacaoFamilia& op, const std::string& abrasf) {
  // Strips a namespace prefix from the request element to name the response:
  // "web:RecepcionarLoteRps" gives "RecepcionarLoteRps". Without a colon, find returns npos, npos
  // + 1 wraps to 0 and the whole name is kept. Elementos and Respostas must not be empty, because
  // front() is called on both.
  const std::string nome = op.Elementos.front().substr(op.Elementos.front().find(':') + 1);
  return "<" + nome + "Response xmlns=\"http://resposta.teste/\"><" + op.Respostas.front() + ">" +
         EscaparTextoXml(abrasf) + "</" + op.Respostas.front() + "></" + nome + "Response>";
}

struct Versao {
  std::string Provedor, Versao, Golden;
};
// Drives the golden test, one expected file per row. A newly served version needs a row here as
// well as a case in the factory test, otherwise its requests are compared with nothing.
const std::vector<Versao> kVersoes = {
    {"Etherium", "2.03", "etherium203_requisicoes.txt"},
    {"Etherium", "2.04", "etherium204_requisicoes.txt"},
    {"fintelISS", "2.00", "fintelISS200_requisicoes.txt"},
    {"fintelISS", "2.02", "fintelISS202_requisicoes.txt"},
    {"fintelISS", "2.04", "fintelISS204_requisicoes.txt"},
};

// Gives the tests the family's own operation table, so that canned answers follow the element
// names the provider declares. A null provider also ends in the throw, because dynamic_cast of a
// null pointer yields null; an unserved version is thus reported and not dereferenced.
const TFamiliaABRASF& DescricaoDe(IVexaNFSeXProvider* p) {
  if (auto* e = dynamic_cast<TVexaNFSeProviderFamiliaABRASFv2*>(p)) return e->Familia();
  throw std::logic_error("not a kit provider");
}

}  // namespace

TEST(EtheriumFintelISS, FactoryServesOnlyTheVersionsOfEachFamily) {
  struct Caso {
    std::string Provedor, Versao;
    // A predicate instead of a type name, because the cases ask two different questions: whether
    // the provider has a given class, or whether there is none. An unserved version must give a
    // null pointer, not a neighbouring version's class.
    std::function<bool(IVexaNFSeXProvider*)> Classe;
  };
  const std::vector<Caso> casos = {
      {"Etherium", "2.03", [](auto* p) { return dynamic_cast<TVexaNFSeProviderEtherium203*>(p) != nullptr; }},
      {"Etherium", "2.04", [](auto* p) { return dynamic_cast<TVexaNFSeProviderEtherium204*>(p) != nullptr; }},
      {"Etherium", "2.02", [](auto* p) { return p == nullptr; }},
      {"Etherium", "2.00", [](auto* p) { return p == nullptr; }},
      {"fintelISS", "2.00", [](auto* p) { return dynamic_cast<TVexaNFSeProviderfintelISS200*>(p) != nullptr; }},
      {"fintelISS", "2.02", [](auto* p) { return dynamic_cast<TVexaNFSeProviderfintelISS202*>(p) != nullptr; }},
      {"fintelISS", "2.04", [](auto* p) { return dynamic_cast<TVexaNFSeProviderfintelISS204*>(p) != nullptr; }},
      {"fintelISS", "2.01", [](auto* p) { return p == nullptr; }},
      {"fintelISS", "2.03", [](auto* p) { return p == nullptr; }},
  };
  for (const Caso& k : casos) {
    Cenario s(Familia(k.Provedor, k.Versao));
    EXPECT_TRUE(k.Classe(s.c.Provider().get())) << k.Provedor << " " << k.Versao;
  }
}

// Both environments of a version go into one text, production first and then homologation, each in
// the order of OperacoesABRASFv2. Reordering that list therefore changes the golden files even
// when no request changed. A failed ASSERT leaves the whole test, so later versions are then not
// compared.
TEST(EtheriumFintelISS, GoldenRequestsOfEveryOperationPerVersionAndEnvironment) {
  for (const Versao& v : kVersoes) {
    SCOPED_TRACE(v.Provedor + " " + v.Versao);
    std::string tabela;
    for (bool producao : {true, false}) {
      for (const OperacaoComponente& op : OperacoesABRASFv2()) {
        // A fresh scenario for each operation keeps the request count at one and stops the notes
        // and errors of one run from reaching the next.
        Cenario s(Familia(v.Provedor, v.Versao, producao));
        const TOperacaoFamilia* linha = DescricaoDe(s.c.Provider().get()).Operacao(op.Metodo);
        // An operation absent from the family's table is skipped, not failed. Dropping one from a
        // provider shows up as a missing block when the golden text is compared.
        if (linha == nullptr) continue;
        const std::string titulo = std::string(op.Nome) + (producao ? " producao" : " homologacao");
        SCOPED_TRACE(titulo);
        // The two ends of Respostas play different parts: the front names the element that wraps
        // the escaped text, the back names the answer inside it. For the 2.03 range query these
        // are ConsultarNfsePorFaixaResult and ConsultarNfsePorFaixa. The answer is a refusal, so
        // reading E160 back proves that both levels were opened.
        s.Responder(Resposta(*linha, RespostaComErro(linha->Respostas.back(), "E160", "Teste")));
        op.Executar(s);
        ASSERT_EQ(s.http->Requisicoes().size(), 1u);
        tabela += DescreverRequisicao(titulo, s.Ultima());
        const TNFSeWebserviceResponse& r = op.Resposta(s);
        ASSERT_FALSE(Itens(r.Erros()).empty());
        EXPECT_EQ(Itens(r.Erros()).front(), (Item{"E160", "Teste"}));
      }
    }
    ConferirGolden(v.Golden, tabela);
  }
}

// What each version requires from the catalogue stops the operation before anything is
// sent, naming the key.
TEST(EtheriumFintelISS, CatalogueValuesRequiredBeforeSending) {
  struct Caso {
    std::string Provedor, Versao;
    bool Producao;
    std::string Chave;
  };
  const std::vector<Caso> casos = {
      {"Etherium", "2.04", true, "ProNameSpace"},
      {"Etherium", "2.04", false, "HomNameSpace"},
      {"fintelISS", "2.00", true, "ProNameSpace"},
      {"fintelISS", "2.02", true, "ProXMLNameSpace"},
      // The production value is used in both environments.
      {"fintelISS", "2.02", false, "ProXMLNameSpace"},
  };
  for (const Caso& k : casos) {
    OpcoesCenario o = Familia(k.Provedor, k.Versao, k.Producao);
    // Clears just the value under test. "ProXMLNameSpace" contains "XMLNameSpace", so NameSpace
    // stays filled and cannot be the cause of the error; "ProNameSpace" and "HomNameSpace" do not
    // contain it and take the other branch.
    if (k.Chave.find("XMLNameSpace") != std::string::npos)
      o.XMLNameSpace = {};
    else
      o.NameSpace = {};
    Cenario s(o);
    s.c.ConsultarNFSePorRps("10", "A", "1");
    // No answer is queued, as the operation has to stop before the transport. An empty request
    // list separates a check made beforehand from an error that comes back from a service.
    EXPECT_TRUE(s.http->Requisicoes().empty()) << k.Provedor << k.Versao;
    const auto erros = Itens(s.c.WebService().ConsultaNFSeporRps().Erros());
    ASSERT_FALSE(erros.empty()) << k.Provedor << k.Versao;
    // Matches the key between "(chave " and ")" and leaves the rest of the message free to change.
    // The closing parenthesis and the prefix matter: they tell the Pro key from the Hom key.
    EXPECT_NE(erros.front().Descricao.find("(chave " + k.Chave + ")"), std::string::npos)
        << erros.front().Descricao;
  }
}

TEST(Etherium204, RequestWithoutHeaderActionFromCatalogueTakerAndLotProvider) {
  Cenario s(Familia("Etherium", "2.04"));
  TNFSe& n = s.NovaNota();
  // The country codes and the empty CEP are set so that the later checks mean something:
  // CodigoPais has to be left out although it has a value, while Cep has to be written although it
  // has none.
  n.Servico.CodigoPais = 1058;
  n.Tomador.Endereco.CodigoPais = 1058;
  n.Tomador.Endereco.CEP = "";
  s.Responder("<RecepcionarLoteRpsResponse><RecepcionarLoteRpsResult/></RecepcionarLoteRpsResponse>");
  s.c.Emitir("1", meLoteAssincrono, false);
  const auto& req = s.Ultima();
  EXPECT_EQ(req.Body.find("nfseCabecMsg"), std::string::npos);
  // In 2.04 the action joins namespace and operation with "#", where fintelISS 2.00 uses "/". A
  // wrong separator would still leave a well-formed envelope, so it is checked on the header
  // itself.
  EXPECT_EQ(req.Header("SOAPAction"), std::string(kNameSpaceEtherium) + "#RecepcionarLoteRps");
  const std::string lote = s.c.WebService().Emite().ArquivoEnvio;
  EXPECT_EQ(TextoEm(lote, {"LoteRps", "Prestador", "InscricaoMunicipal"}), "12345");
  EXPECT_EQ(TextoEm(lote, {"LoteRps", "Prestador", "CpfCnpj", "Cnpj"}), "11222333000181");
  const std::string rps = s.c.NotasFiscais().Items(0)->XmlRps;
  // TextoEm answers "<ausente>" for a missing element and "" for an empty one. This pair of
  // results shows the taker under TomadorServico and not Tomador, with an empty Cep that is
  // present.
  EXPECT_EQ(TextoEm(rps, {"InfDeclaracaoPrestacaoServico", "Tomador"}), "<ausente>");
  EXPECT_EQ(TextoEm(rps, {"InfDeclaracaoPrestacaoServico", "TomadorServico", "Endereco", "Cep"}), "");
  EXPECT_EQ(TextoEm(rps, {"InfDeclaracaoPrestacaoServico", "TomadorServico", "Endereco", "CodigoPais"}), "<ausente>");
  // Ten characters fit a date such as 2024-03-04 and leave no room for a time of day.
  EXPECT_EQ(TextoEm(rps, {"InfDeclaracaoPrestacaoServico", "Rps", "DataEmissao"}).size(), 10u);
  EXPECT_EQ(TextoEm(rps, {"InfDeclaracaoPrestacaoServico", "Servico", "Valores", "Aliquota"}), "5.00");
}

TEST(Etherium203, SynchronousAnswerInsideItsResultAndDatesMonthFirst) {
  Cenario s(Familia("Etherium", "2.03"));
  s.NovaNota();
  // The answer carries an error and a protocol together, to show that an error does not stop the
  // remaining fields from being read. Day and month are both below 13, so a day-first reading
  // would pass unnoticed as 2024-04-03 if the date were not compared.
  const std::string resposta =
      "<EnviarLoteRpsResposta xmlns=\"http://www.abrasf.org.br/nfse.xsd\"><NumeroLote>1</NumeroLote>"
      "<DataRecebimento>03/04/2024</DataRecebimento><Protocolo>P77</Protocolo>"
      "<ListaMensagemRetorno><MensagemRetorno><Codigo>E10</Codigo><Mensagem>Falha</Mensagem>"
      "</MensagemRetorno></ListaMensagemRetorno></EnviarLoteRpsResposta>";
  s.Responder("<RecepcionarLoteRpsSincronoResponse xmlns=\"http://tempuri.org/\"><RecepcionarLoteRpsSincronoResult>" +
              EscaparTextoXml(resposta) + "</RecepcionarLoteRpsSincronoResult></RecepcionarLoteRpsSincronoResponse>");
  s.c.Emitir("1", meLoteSincrono, false);
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), "http://tempuri.org/RecepcionarLoteRpsSincrono");
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  ASSERT_FALSE(Itens(r.Erros()).empty());
  EXPECT_EQ(Itens(r.Erros()).front(), (Item{"E10", "Falha"}));
  EXPECT_EQ(r.Protocolo, "P77");
  // 03/04 is the fourth of March.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", r.Data), "2024-03-04");
}

TEST(Etherium203, RangeQueryAnswerUnderTheOperationNameAndItemCodeAlwaysFormatted) {
  Cenario s(Familia("Etherium", "2.03"));
  const TOperacaoFamilia* faixa = DescricaoDe(s.c.Provider().get()).Operacao(tmConsultarNFSePorFaixa);
  ASSERT_NE(faixa, nullptr);
  // The order is part of the contract: Resposta wraps with the first name and the golden test
  // builds the inner answer with the last.
  EXPECT_EQ(faixa->Respostas, (std::vector<std::string>{"ConsultarNfsePorFaixaResult", "ConsultarNfsePorFaixa"}));

  // Runs with and without the parameter that by its name turns formatting off, and expects "01.01"
  // from "0101" both times. The fintelISS 2.02 test expects the plain "0101" for the same input,
  // so this rule must not move into code shared by the two.
  for (const char* params : {"", "NaoFormatarItemServico"}) {
    OpcoesCenario o = Familia("Etherium", "2.03");
    o.Params = params;
    Cenario e(o);
    TNFSe& n = e.NovaNota();
    n.Servico.ItemListaServico = "0101";
    e.Responder("<GerarNfseResponse><GerarNfseResult/></GerarNfseResponse>");
    e.c.Emitir("1", meUnitario, false);
    EXPECT_EQ(TextoEm(e.c.NotasFiscais().Items(0)->XmlRps, {"InfDeclaracaoPrestacaoServico", "Servico", "ItemListaServico"}),
              "01.01")
        << params;
  }
}

TEST(FintelISS, WebDialectBodyActionAndSchemaFolderOfTheMunicipality) {
  Cenario s(Familia("fintelISS", "2.00"));
  s.NovaNota();
  s.Responder("<RecepcionarLoteRpsResponse><RecepcionarLoteRpsResult/></RecepcionarLoteRpsResponse>");
  s.c.Emitir("1", meLoteAssincrono, false);
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), std::string(kNameSpaceFintel) + "/RecepcionarLoteRps");
  const std::string corpo = CorpoSoap(s.Ultima().Body);
  // rfind with position 0 can match only at the very start, so this is a prefix test: nothing may
  // come before the service element in the SOAP body.
  EXPECT_EQ(corpo.rfind("<web:RecepcionarLoteRps><web:cabecalho>", 0), 0u) << corpo;
  EXPECT_NE(corpo.find("</web:cabecalho><web:xml>"), std::string::npos);
  const std::string pasta = s.c.Provider()->GetSchemaPath();
  // Compares the tail of the path with the municipality code plus a slash. For a code of seven
  // digits that is the last eight characters, hence the extra 1.
  EXPECT_EQ(pasta.substr(pasta.size() - std::to_string(kMunicipioTeste).size() - 1),
            std::to_string(kMunicipioTeste) + "/");
  // The 2.04 schemas are not split by municipality, so the code must not appear anywhere in the
  // path.
  Cenario q(Familia("fintelISS", "2.04"));
  const std::string base = q.c.Provider()->GetSchemaPath();
  EXPECT_EQ(base.find(std::to_string(kMunicipioTeste)), std::string::npos) << base;
}

TEST(FintelISS, AsynchronousLotAnswerOf204UnderItsOwnNameAndNilAttributesDropped) {
  Cenario s(Familia("fintelISS", "2.04"));
  s.NovaNota();
  s.Responder("<RecepcionarLoteRpsResponse><outputXML>" +
              EscaparTextoXml("<RecepcionarLoteRpsResposta xmlns=\"http://www.abrasf.org.br/nfse.xsd\"><NumeroLote>1"
                              "</NumeroLote><Protocolo>P9</Protocolo></RecepcionarLoteRpsResposta>") +
              "</outputXML></RecepcionarLoteRpsResponse>");
  s.c.Emitir("1", meLoteAssincrono, false);
  EXPECT_EQ(s.c.WebService().Emite().Protocolo, "P9");

  Cenario t(Familia("fintelISS", "2.00"));
  // Calls the clean-up of the returned XML directly, with no request sent, so the text can be
  // examined before a reader turns it into fields. The cast to a reference throws if the provider
  // is of another class.
  auto cliente = dynamic_cast<TVexaNFSeXProvider&>(*t.c.Provider()).CriarServiceClient(tmConsultarLote);
  const std::string limpa = cliente->TratarXmlRetornado(
      "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
      "<ConsultarLoteRpsResponse><ConsultarLoteRpsResult><ConsultarLoteRpsResposta "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><Situacao>4</Situacao><Protocolo xsi:nil=\"true\"/>"
      "<Data xsi:nil=\"true\"></Data></ConsultarLoteRpsResposta></ConsultarLoteRpsResult></ConsultarLoteRpsResponse>"
      "</soap:Body></soap:Envelope>");
  EXPECT_EQ(limpa.find("xsi:nil"), std::string::npos) << limpa;
  // Dropping the attribute must leave the element in its own form: the self-closed Protocolo stays
  // self-closed, the Data pair stays a pair, and no space remains where xsi:nil stood.
  EXPECT_NE(limpa.find("<Situacao>4</Situacao><Protocolo/><Data></Data>"), std::string::npos) << limpa;
}

TEST(FintelISS202, ServiceListPerItemAndValuesOfTheService) {
  // Zero items checks that ListaServicos is still written, though empty; three checks that each
  // item becomes its own Servico.
  for (int quantos : {0, 3}) {
    Cenario s(Familia("fintelISS", "2.02"));
    TNFSe& n = s.NovaNota();
    n.Servico.CodigoPais = 76;
    n.Servico.ItemListaServico = "0101";
    n.Servico.ItemServico.Clear();
    // The amounts differ by item so that a swap or a repeated item shows: the first has total 10,
    // deductions 0 and ISS 0.5, the third has 30, 2 and 1.5.
    for (int i = 0; i < quantos; ++i) {
      TItemServicoCollectionItem* it = n.Servico.ItemServico.New();
      it->Descricao = "Item " + std::to_string(i + 1);
      it->ValorTotal = 10 * (i + 1);
      it->ValorDeducoes = i;
      it->ValorISS = 0.5 * (i + 1);
      it->Aliquota = 5;
      it->BaseCalculo = 10 * (i + 1);
    }
    s.Responder("<RecepcionarLoteRpsResponse><RecepcionarLoteRpsResult/></RecepcionarLoteRpsResponse>");
    s.c.Emitir("1", meLoteAssincrono, false);
    const std::string lote = s.c.WebService().Emite().ArquivoEnvio;
    SCOPED_TRACE(lote);
    // No version attribute on the lot; the messages in the catalogue's namespace.
    EXPECT_EQ(lote.find("versao="), std::string::npos);
    EXPECT_NE(lote.find(std::string("xmlns=\"") + kXmlNameSpaceFintel + "\""), std::string::npos);
    const std::string rps = s.c.NotasFiscais().Items(0)->XmlRps;
    TVexaXmlDocument d;
    d.LoadFromXml(rps);
    const TVexaXmlNode* inf = d.Root()->Childrens().FindAnyNs("InfDeclaracaoPrestacaoServico");
    ASSERT_NE(inf, nullptr);
    EXPECT_NE(rps.find("<Rps Id=\"rps10A\">"), std::string::npos) << rps;
    // Looks at direct children alone, which is why a Servico inside ListaServicos does not count
    // here.
    EXPECT_EQ(inf->Childrens().FindAnyNs("Servico"), nullptr);
    const TVexaXmlNode* lista = inf->Childrens().FindAnyNs("ListaServicos");
    ASSERT_NE(lista, nullptr);
    const auto servicos = lista->Childrens().FindAllAnyNs("Servico");
    ASSERT_EQ(static_cast<int>(servicos.size()), quantos);
    for (int i = 0; i < quantos; ++i) {
      const TVexaXmlNode& sv = *servicos[i];
      EXPECT_EQ(sv.Childrens().FindAnyNs("Discriminacao")->Content(), "Item " + std::to_string(i + 1));
      const TVexaXmlNode& val = *sv.Childrens().FindAnyNs("Valores");
      // Deductions have two decimals and the rate four: the third item gives "2.00" and "5.0000".
      // The country code 76 is padded to "0076".
      EXPECT_EQ(val.Childrens().FindAnyNs("ValorDeducoes")->Content(), std::to_string(i) + ".00");
      EXPECT_EQ(val.Childrens().FindAnyNs("Aliquota")->Content(), "5.0000");
      EXPECT_EQ(sv.Childrens().FindAnyNs("CodigoPais")->Content(), "0076");
      EXPECT_EQ(sv.Childrens().FindAnyNs("ItemListaServico")->Content(), "0101");
      // These values belong to the service as a whole, not to an item, so each Servico must repeat
      // what the first one carries.
      for (const char* igual : {"IssRetido", "CodigoMunicipio", "ExigibilidadeISS", "CodigoPais"})
        EXPECT_EQ(sv.Childrens().FindAnyNs(igual)->Content(), servicos[0]->Childrens().FindAnyNs(igual)->Content());
    }
    const TVexaXmlNode* vs = inf->Childrens().FindAnyNs("ValoresServico");
    ASSERT_NE(vs, nullptr);
    std::vector<std::string> nomes;
    for (int i = 0; i < vs->Childrens().Count(); ++i) nomes.push_back(vs->Childrens().Item(i)->LocalName());
    // Comparing the whole list of names catches a missing, extra or reordered total, with no items
    // as well as with three.
    EXPECT_EQ(nomes, (std::vector<std::string>{"ValorPis", "ValorCofins", "ValorInss", "ValorIr", "ValorCsll",
                                                "ValorIss", "ValorLiquidoNfse", "ValorServicos"}));
  }
}

TEST(FintelISS202, IniItemValuesWrittenAndReadBackUntilFim) {
  Cenario s(Familia("fintelISS", "2.02"));
  TNFSe& n = s.NovaNota();
  n.Servico.ItemServico.Clear();
  for (int i = 0; i < 3; ++i) {
    TItemServicoCollectionItem* it = n.Servico.ItemServico.New();
    it->Descricao = "Item " + std::to_string(i + 1);
    it->ValorTotal = 100 + i;
    it->ValorDeducoes = 1.25 * (i + 1);
    it->ValorISS = 5;
    it->Aliquota = 5;
    it->BaseCalculo = 100;
  }
  auto& provedor = dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider());
  auto w = provedor.CriarGeradorXml(n);
  const std::string ini = w->GerarIni();
  // The third item's deductions, 1.25 * 3, written with a decimal comma.
  EXPECT_NE(ini.find("ValorDeducoes=3,75"), std::string::npos) << ini;

  // The note is created before the reader that fills it and is returned by pointer, so it outlives
  // the reader, which ends with the call.
  auto ler = [&](const std::string& texto) {
    auto lida = std::make_unique<TNFSe>();
    auto r = provedor.CriarLeitorXml(*lida);
    r->Arquivo = texto;
    EXPECT_TRUE(r->LerIni());
    return lida;
  };
  auto lida = ler(ini);
  ASSERT_EQ(lida->Servico.ItemServico.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(lida->Servico.ItemServico.Items(i)->ValorDeducoes, 1.25 * (i + 1));
    EXPECT_DOUBLE_EQ(lida->Servico.ItemServico.Items(i)->ValorTotal, 100 + i);
    EXPECT_EQ(lida->Servico.ItemServico.Items(i)->Descricao, "Item " + std::to_string(i + 1));
  }
  // Writing the note just read must reproduce the same text, which also covers fields that have no
  // check of their own above.
  EXPECT_EQ(provedor.CriarGeradorXml(*lida)->GerarIni(), ini);

  // A "FIM" description ends the item-values reading at that item.
  std::string comFim = ini;
  const auto p = comFim.find("Descricao=Item 2");
  ASSERT_NE(p, std::string::npos);
  // 16 is the length of "Descricao=Item 2"; changing the item's description means changing this
  // number too, or part of the old text stays behind.
  comFim.replace(p, 16, "Descricao=FIM");
  auto parcial = ler(comFim);
  // The count is still three, so the marker ends the reading of the values and not the list of
  // items: the first keeps 1.25, while the third has 0 instead of 3.75.
  ASSERT_EQ(parcial->Servico.ItemServico.Count(), 3);
  EXPECT_DOUBLE_EQ(parcial->Servico.ItemServico.Items(0)->ValorDeducoes, 1.25);
  EXPECT_DOUBLE_EQ(parcial->Servico.ItemServico.Items(2)->ValorDeducoes, 0);
}

// The 2.04 lots of both families validate against the ABRASF 2.04 schema.
TEST(EtheriumFintelISS, Lots204ValidateAgainstTheSchema) {
  const std::string esquema = "schemas/abrasf_v2.04/nfse_v2-04.xsd";
  QV_REQUIRE_SHARED(esquema);
  for (const char* provedor : {"Etherium", "fintelISS"}) {
    SCOPED_TRACE(provedor);
    OpcoesCenario o = Familia(provedor, "2.04");
    o.CertificadoReal = true;
    Cenario s(o);
    s.NovaNota("10");
    // One answer serves both families: outputXML is the result element of fintelISS 2.04,
    // RecepcionarLoteRpsResult that of Etherium.
    s.Responder("<RecepcionarLoteRpsResponse><outputXML/><RecepcionarLoteRpsResult/></RecepcionarLoteRpsResponse>");
    s.c.Emitir("5", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    // An empty string means the validator had nothing to report; otherwise its message is shown
    // together with the lot.
    EXPECT_EQ(ValidarComSchema(s.dir.path(), testsupport::SharedDir() / esquema, r.ArquivoEnvio), "")
        << r.ArquivoEnvio;
  }
}

// The signed Etherium 2.03 RPS and the signed fintelISS 2.00 lot verify with xmlsec1.
TEST(EtheriumFintelISS, SignedDocumentsVerifyWithXmlsec1) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  const std::string ns = "http://www.abrasf.org.br/nfse.xsd";
  // xmlsec1 does not know by itself that Id is an identifier, and a signature reference such as
  // "#rps10A" would not resolve. Each option names the namespace and element that carry it. The
  // single quotes are for the shell that runs the command.
  const std::string ids = " --id-attr:Id '" + ns + ":InfDeclaracaoPrestacaoServico' --id-attr:Id '" + ns + ":LoteRps'";
  std::string out;
  {
    OpcoesCenario o = Familia("Etherium", "2.03");
    o.CertificadoReal = true;
    Cenario s(o);
    s.NovaNota("10");
    s.Responder("<GerarNfseResponse><GerarNfseResult/></GerarNfseResponse>");
    s.c.Emitir("1", meUnitario, false);
    const auto rps = s.dir / "rps.xml";
    testsupport::WriteFile(rps, s.c.NotasFiscais().Items(0)->XmlRps);
    EXPECT_EQ(testsupport::ContarAssinaturas(rps), 1);
    // With --insecure the certificate chain is not checked, so a test certificate will do; the
    // digest and the signature value still have to match. 2>&1 brings the tool's diagnostics into
    // out for the failure message.
    EXPECT_EQ(testsupport::RunCommand("xmlsec1 --verify --insecure" + ids + " '" + rps.string() + "' 2>&1", &out), 0)
        << out;
  }
  {
    OpcoesCenario o = Familia("fintelISS", "2.00");
    o.CertificadoReal = true;
    Cenario s(o);
    s.NovaNota("10");
    s.Responder("<RecepcionarLoteRpsResponse><RecepcionarLoteRpsResult/></RecepcionarLoteRpsResponse>");
    s.c.Emitir("5", meLoteAssincrono, false);
    const auto lote = s.dir / "lote.xml";
    testsupport::WriteFile(lote, s.c.WebService().Emite().ArquivoEnvio);
    // The lot holds two signatures and xmlsec1 would check just the first one it finds, so the
    // loop selects each by its position in the document.
    EXPECT_EQ(testsupport::ContarAssinaturas(lote), 2);
    for (const char* xpath : {"(//*[local-name()='Signature'])[1]", "(//*[local-name()='Signature'])[2]"})
      EXPECT_EQ(testsupport::RunCommand("xmlsec1 --verify --insecure" + ids + " --node-xpath \"" + xpath + "\" '" +
                                            lote.string() + "' 2>&1",
                                        &out),
                0)
          << xpath << "\n" << out;
  }
}

// The embedded catalogue keeps Juiz de Fora on fintelISS with the service namespace of
// the family's "web" dialect and the layout that needs nothing more (2.00): it gets the
// family's class with its addresses.
TEST(EtheriumFintelISS, EmbeddedCatalogueGivesFintelISSItsWebLayout) {
  // Reads the catalogue from the source tree, while the component further down resolves the
  // municipality by itself. Checking both tells a wrong entry in the file from a wrong resolution.
  TMemIniFile ini((testsupport::SourceDir() / "resources/data/VexaNFSeXServicos.ini").string());
  EXPECT_EQ(ini.ReadString("3136702", "Provedor", ""), "fintelISS");
  EXPECT_EQ(ini.ReadString("3136702", "Versao", ""), "2.00");
  EXPECT_EQ(ini.ReadString("fintelISS", "ProNameSpace", ""), kNameSpaceFintel);
  EXPECT_EQ(ini.ReadString("fintelISS", "HomNameSpace", ""), kNameSpaceFintel);
  TVexaNFSeX c;
  c.Configuracoes().Geral().SetCodigoMunicipio(3136702);
  ASSERT_NE(dynamic_cast<TVexaNFSeProviderfintelISS200*>(c.Provider().get()), nullptr);
  EXPECT_EQ(c.Provider()->ConfigWebServices().Producao().Recepcionar, "https://nfse.pjf.mg.gov.br:4431/WebService.asmx");
  // The namespace stands in the provider's section and not in the municipality's, so finding it
  // here shows that the two sections were combined.
  EXPECT_EQ(c.Provider()->ConfigWebServices().Producao().NameSpace, kNameSpaceFintel);
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
