// The Simple family: the "Nota" writer (observations, taker, items), the reader (written,
// read and written again), and the provider over the recording transport (golden
// requests of the five operations in both environments, content order of message and
// user block, checks before sending, the answers, values escaped and the password
// masked in saved files, the catalogue values it needs, the embedded catalogue).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "Simple.Provider.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The namespace has no final slash here, while the answers built by Resposta declare it with one.
// Requests and answers therefore differ in namespace, and the answers must still be read.
constexpr const char* kTem = "http://tempuri.org";

// Both NameSpace entries get the same value, so either environment finds one. CatalogueValues
// empties the list after calling this, to get the error for a missing namespace.
OpcoesCenario Simple(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "Simple";
  o.Producao = Producao;
  o.NameSpace = {kTem, kTem};
  return o;
}

// Throws instead of returning null, so a scene built with another provider ends in a clear message
// and not in a null dereference. The reference points into the provider held by the scene and must
// not outlive it.
TVexaNFSeProviderSimple& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderSimple*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor Simple");
  return *p;
}

// Queues no answer, because its callers pass numbers that must be refused before anything is sent.
// The number stays text, so values beyond 32 bits reach the check unchanged.
void EmitirRps(Cenario& s, const std::string& Numero) {
  s.NovaNota(Numero);
  s.c.Emitir("1", meLoteSincrono, false);
}

// Quantidade is not set here: the reader test expects 2 back, which is ValorTotal 100 over
// ValorUnitario 50. The index is appended to both CodigoCnae and Descricao, so swapped items show
// up: item 0 has CNAE 6201500 and "Item 1". The invoice returned belongs to the scene.
TNFSe& ComItens(Cenario& s, int AItens, const std::string& Numero = "10") {
  TNFSe& n = s.NovaNota(Numero);
  for (int i = 0; i < AItens; ++i) {
    auto& it = *n.Servico.ItemServico.New();
    it.ItemListaServico = "01.01";
    it.CodigoCnae = "620150" + std::to_string(i);
    it.Descricao = "Item " + std::to_string(i + 1);
    it.ValorUnitario = 50;
    it.ValorTotal = 100;
    it.Aliquota = 5;
    it.ValorISS = 5;
  }
  return n;
}

// Strips the outer blanks and the XML declaration so that two results can be compared as plain
// strings. Indice is the position in the scene's invoice list: 0 is the first one created, 1 the
// next.
std::string Gerar(Cenario& s, int Indice = 0) {
  return RemoverDeclaracaoXML(Trim(s.c.NotasFiscais().Items(Indice)->GerarXML()));
}

// Walks from the root one name at a time; an empty path lists the children of the root itself. A
// step that is not found gives an empty list, the same result as an element without children.
// Names come back in document order without prefix, so comparing the whole list also checks the
// order.
std::vector<std::string> NomesFilhos(const std::string& Xml, const std::vector<std::string>& Caminho) {
  TVexaXmlDocument d;
  d.LoadFromXml(Xml);
  const TVexaXmlNode* n = d.Root();
  for (const std::string& passo : Caminho) n = n ? Filho(n, passo) : nullptr;
  std::vector<std::string> r;
  if (!n) return r;
  for (const TVexaXmlNode* f : n->Childrens())
    if (f->NodeType() == ntElement) r.push_back(f->LocalName());
  return r;
}

// Builds the two wrappers from the operation name: "ConsultaNota" gives ConsultaNotaResponse
// around ConsultaNotaResult. Conteudo goes in as it stands, so a caller can pass several notes
// side by side, a different element or nothing at all.
std::string Resposta(const std::string& Operacao, const std::string& Conteudo) {
  return "<" + Operacao + "Response xmlns=\"http://tempuri.org/\"><" + Operacao + "Result>" + Conteudo + "</" +
         Operacao + "Result></" + Operacao + "Response>";
}

// Retorno is the text that decides a send: "Atualizado OK" means accepted, and other text, even
// empty, becomes an error. Send tests pass number "0", query tests the number of the note they
// look for. The other values are fixed, and the reader tests rely on the code XYZ, the date
// 2024-03-15 and the total 100.00.
std::string NotaResposta(const std::string& Numero, const std::string& Retorno, const std::string& Situacao = "N") {
  return "<Nota><sRetorno>" + Retorno + "</sRetorno><sContribuinte>11222333000181</sContribuinte><iRecibo>10"
         "</iRecibo><dDataRecibo>2024-03-15</dDataRecibo><iNota>" + Numero +
         "</iNota><sSerie>A</sSerie><dDataEmissao>2024-03-15</dDataEmissao><sCodigoVerificador>XYZ"
         "</sCodigoVerificador><sSituacao>" + Situacao + "</sSituacao><nValorTotal>100.00</nValorTotal></Nota>";
}

// ---------------------------------------------------------------------------------------
// Writer

TEST(Simple, Observations) {
  struct Caso {
    size_t tamanho;
    std::vector<size_t> pedacos;
    bool alerta;
  };
  // The text is cut into pieces of 100 characters, at most ten. 250 gives 100, 100 and 50; an
  // empty text still gives one empty element. 1000 fills the ten exactly without an alert, and
  // 1200 loses its last 200 characters and must raise one.
  const std::vector<Caso> casos = {
      {0, {0}, false},
      {250, {100, 100, 50}, false},
      {1000, std::vector<size_t>(10, 100), false},
      {1200, std::vector<size_t>(10, 100), true},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.tamanho);
    Cenario s(Simple());
    TNFSe& n = s.NovaNota();
    std::string texto;
    // The letters repeat every 26 characters, which does not divide 100, so the pieces start on
    // different letters: the first on 'a', the second on 'w' (100 % 26 = 22). A repeated or
    // swapped piece would therefore change the joined text.
    for (size_t i = 0; i < k.tamanho; ++i) texto += static_cast<char>('a' + i % 26);
    n.OutrasInformacoes = texto;
    TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
    const std::string xml = RemoverDeclaracaoXML(Trim(nota.GerarXML()));
    std::vector<std::string> nomes;
    std::string enviado;
    for (const std::string& nome : NomesFilhos(xml, {}))
      if (nome.rfind("sObservacao", 0) == 0) nomes.push_back(nome);
    // Stops the test here when the counts differ, since the loop below uses the same index for
    // both lists.
    ASSERT_EQ(nomes.size(), k.pedacos.size()) << xml;
    for (size_t i = 0; i < nomes.size(); ++i) {
      EXPECT_EQ(nomes[i], "sObservacao" + std::to_string(i + 1));
      const std::string pedaco = TextoEm(xml, {nomes[i]});
      EXPECT_EQ(pedaco.size(), k.pedacos[i]);
      enviado += pedaco;
    }
    // For texts up to 1000 characters substr returns the whole text, so this one line covers both
    // the complete and the cut cases.
    EXPECT_EQ(enviado, texto.substr(0, 1000));
    // The alert has to name the last field and give the full original length, so the user can tell
    // how much did not fit.
    const bool comAlerta =
        nota.Alertas.find("sObservacao10") != std::string::npos && nota.Alertas.find("1200") != std::string::npos;
    EXPECT_EQ(comAlerta, k.alerta) << nota.Alertas;
  }
}

TEST(Simple, TakerAndItems) {
  struct Caso {
    const char* nome;
    std::string documento, email;
    TnfseSimNao exterior;
    std::vector<std::string> elementos;
  };
  // The element lists are compared in order. An empty document or e-mail must leave its element
  // out altogether, not write it empty, and sTipoTomador appears only for the foreign taker. The
  // document is given with punctuation to show that only its digits are written.
  const std::vector<Caso> casos = {
      {"domestic", "123.456.789-09", "a@b.teste", snNao,
       {"sCPFTomador", "sNomeTomador", "sEnderecoTomador", "sEmailTomador", "sUfTomador"}},
      {"foreign, no document nor e-mail", "", "", snSim,
       {"sNomeTomador", "sEnderecoTomador", "sUfTomador", "sTipoTomador"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Simple());
    TNFSe& n = ComItens(s, 3);
    n.Tomador.IdentificacaoTomador.CpfCnpj = k.documento;
    n.Tomador.Contato.Email = k.email;
    n.Tomador.TomadorExterior = k.exterior;
    const std::string xml = Gerar(s);
    EXPECT_EQ(NomesFilhos(xml, {"tTomador"}), k.elementos) << xml;
    if (k.exterior == snSim) {
      EXPECT_EQ(TextoEm(xml, {"tTomador", "sTipoTomador"}), "E");
    }
    if (!k.documento.empty()) {
      EXPECT_EQ(TextoEm(xml, {"tTomador", "sCPFTomador"}), "12345678909");
    }
    // The line count is padded to two digits, so three items give "03" and not "3".
    EXPECT_EQ(TextoEm(xml, {"iLinhas"}), "03");
    EXPECT_EQ(NomesFilhos(xml, {"tItens"}), std::vector<std::string>(3, "Itens"));
    TVexaXmlDocument d;
    d.LoadFromXml(xml);
    int seq = 1;
    // The numbering starts at 1 and follows document order. The count of three was checked above,
    // so an empty loop cannot hide missing items.
    for (const TVexaXmlNode* it : Filhos(Filho(d.Root(), "tItens"), "Itens"))
      EXPECT_EQ(LerStr(it, "iSequencia"), std::to_string(seq++));
  }
}

// More than 99 items are all written, with the writer's standard alert (ID #1, tag Itens).
TEST(Simple, MoreThan99ItemsGiveTheStandardAlert) {
  // The two sides of the limit: 99 items must give no alert, 100 must give one, and in both cases
  // the number of elements equals the number of items.
  for (int itens : {99, 100}) {
    SCOPED_TRACE(itens);
    Cenario s(Simple());
    ComItens(s, itens);
    TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
    const std::string xml = RemoverDeclaracaoXML(Trim(nota.GerarXML()));
    EXPECT_EQ(NomesFilhos(xml, {"tItens"}).size(), static_cast<size_t>(itens));
    const std::string alerta =
        "ID:#1/Itens() - Número de ocorrências maior que o máximo permitido - Máximo 99.";
    // Comparing two booleans checks presence and absence in one line: at 99 the text must not be
    // found, at 100 it must.
    EXPECT_EQ(nota.Alertas.find(alerta) != std::string::npos, itens > 99) << nota.Alertas;
  }
}

// Each code is converted both ways, and the way back uses the lower-case letter to show that case
// does not matter. An unknown letter falls back to ttTribnoMun, so a caller can tell it from a
// real "N" only through ok.
TEST(Simple, TaxationCodes) {
  Cenario s(Simple());
  TVexaNFSeProviderSimple& p = Provedor(s);
  const std::vector<std::pair<TTipoTributacaoRPS, std::string>> tabela = {
      {ttTribnoMun, "N"}, {ttSimplesNacional, "S"}, {ttTribnoMunIsento, "I"},
      {ttRetidonoMun, "R"}, {ttTribforaMun, "P"},  {ttExpServicos, "T"}};
  for (const auto& [t, c] : tabela) {
    EXPECT_EQ(p.TipoTributacaoRPSToStr(t), c);
    bool ok = false;
    EXPECT_EQ(p.StrToTipoTributacaoRPS(ok, LowerCase(c)), t);
    EXPECT_TRUE(ok);
  }
  // Starts as true so that the check below proves the conversion itself cleared it.
  bool ok = true;
  EXPECT_EQ(p.StrToTipoTributacaoRPS(ok, "Z"), ttTribnoMun);
  EXPECT_FALSE(ok);
}

// ---------------------------------------------------------------------------------------
// Reader

TEST(Simple, WrittenReadAndWrittenAgain) {
  Cenario s(Simple());
  TNFSe& n = ComItens(s, 2);
  n.OutrasInformacoes = "Primeira linha\r\nSegunda";
  n.Tomador.Contato.Email = "c@d.teste";
  n.Tomador.Endereco.xMunicipio = "CAMBORIU";
  n.Tomador.TomadorExterior = snSim;
  n.TipoTributacaoRPS = ttSimplesNacional;
  const std::string primeiro = Gerar(s);
  // The new invoice takes index 1 in the same scene, which is why the last line calls Gerar with
  // 1. The reference n to the first invoice is still used after this, so adding an invoice must
  // not move the existing ones.
  TNFSe& lida = s.c.NotasFiscais().New()->NFSe();
  // Starts as the RPS type, so finding txmlNFSe afterwards proves that the reader set it.
  TtpXML tipo = txmlRPS;
  std::string tratado;
  // Read twice into the same invoice: its items are the document's, never added twice.
  ASSERT_TRUE(Provedor(s).LerXML(primeiro, lida, tipo, tratado));
  ASSERT_TRUE(Provedor(s).LerXML(primeiro, lida, tipo, tratado));
  EXPECT_EQ(tipo, txmlNFSe);
  EXPECT_EQ(lida.OutrasInformacoes, "Primeira linha\r\nSegunda");
  EXPECT_EQ(lida.Tomador.TomadorExterior, snSim);
  ASSERT_EQ(lida.Servico.ItemServico.Count(), 2);
  // The quantity is worked out from the values: 100 / 50 = 2.
  EXPECT_DOUBLE_EQ(lida.Servico.ItemServico.Items(0)->Quantidade, 2);
  // What the layout does not carry back is given as it was written.
  lida.IdentificacaoRps.Serie = lida.SeriePrestacao;
  lida.TipoTributacaoRPS = n.TipoTributacaoRPS;
  lida.Servico.ItemServico.Items(0)->CodigoCnae = n.Servico.ItemServico.Items(0)->CodigoCnae;
  lida.Servico.ItemServico.Items(1)->CodigoCnae = n.Servico.ItemServico.Items(1)->CodigoCnae;
  // Comparing the whole text catches any field lost or changed on the way, including those without
  // a check of their own above.
  EXPECT_EQ(Gerar(s, 1), primeiro);
}

TEST(Simple, ReaderCases) {
  struct Caso {
    const char* nome;
    std::string xml;
    std::function<void(const TNFSe&)> conferir;
  };
  // Only the cancelled letter, in either case, changes the situation; an unknown one such as X
  // counts as normal. With a unit value of zero the total cannot be divided by it, so the quantity
  // is 1 although the total is 30. In the same item the service 101 becomes "01.01" and the
  // semicolon in the description becomes a line break.
  const std::vector<Caso> casos = {
      {"lower-case c is cancelled", NotaResposta("5", "", "c"),
       [](const TNFSe& n) { EXPECT_EQ(n.SituacaoNfse, snCancelado); }},
      {"X is normal", NotaResposta("5", "", "X"), [](const TNFSe& n) { EXPECT_EQ(n.SituacaoNfse, snNormal); }},
      {"item with unit value zero",
       "<Nota><tItens><Itens><iServico>101</iServico><nValorServico>0</nValorServico><sDescricao>A;B</sDescricao>"
       "<nValorTotal>30.00</nValorTotal></Itens></tItens></Nota>",
       [](const TNFSe& n) {
         // Inside a lambda an ASSERT leaves only the lambda, which is enough here to keep Items(0)
         // from being reached on an empty list.
         ASSERT_EQ(n.Servico.ItemServico.Count(), 1);
         EXPECT_DOUBLE_EQ(n.Servico.ItemServico.Items(0)->Quantidade, 1);
         EXPECT_EQ(n.Servico.ItemServico.Items(0)->Descricao, "A\r\nB");
         EXPECT_EQ(n.Servico.ItemServico.Items(0)->ItemListaServico, "01.01");
       }},
      {"fields of a returned note", NotaResposta("77", "Atualizado OK"),
       [](const TNFSe& n) {
         EXPECT_EQ(n.Numero, "77");
         EXPECT_EQ(n.CodigoVerificacao, "XYZ");
         EXPECT_EQ(n.DataEmissao, EncodeDate(2024, 3, 15));
         EXPECT_EQ(n.Competencia, EncodeDate(2024, 3, 15));
         EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorLiquidoNfse, 100);
       }},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Simple());
    // This invoice stands outside the scene's list: the reader fills whichever invoice it is
    // given.
    TNFSe n;
    TtpXML tipo = txmlRPS;
    std::string tratado;
    ASSERT_TRUE(Provedor(s).LerXML(k.xml, n, tipo, tratado));
    EXPECT_EQ(tipo, txmlNFSe);
    k.conferir(n);
  }
}

// ---------------------------------------------------------------------------------------
// Provider

TEST(Simple, FactoryAndConfiguration) {
  Cenario s(Simple());
  TVexaNFSeProviderSimple& p = Provedor(s);
  const TConfigGeral& g = p.ConfigGeral();
  EXPECT_EQ(g.ModoEnvio, meLoteSincrono);
  EXPECT_FALSE(g.UseCertificateHTTP);
  EXPECT_TRUE(g.Autenticacao().RequerLogin);
  // The exact list is compared, so an operation added to or dropped from the provider also fails
  // here.
  EXPECT_EQ(ServicosOferecidos(p), (std::vector<std::string>{"EnviarLoteSincrono", "ConsultarRps", "ConsultarNfse",
                                                             "ConsultarFaixaNfse", "CancelarNfse"}));
  EXPECT_FALSE(p.ConfigSchemas().Validar);
}

// Clear comes before the two fields are filled, so nothing from an earlier query remains and the
// new values are not wiped. The query is started on the provider itself. An empty number or a zero
// date stands for a value not given.
void ConsultarPorRps(Cenario& s, const std::string& Numero, TDateTime Data) {
  TNFSeConsultaNFSeporRpsResponse& r = s.c.WebService().ConsultaNFSeporRps();
  r.Clear();
  r.NumeroRps = Numero;
  r.InfConsultaNFSe().DataRecibo = Data;
  s.c.Provider()->ConsultaNFSeporRps();
}

// Sets all four fields on each call, so a second query in the same scene does not inherit number
// or dates from the first. A date of 0 means not informed.
void ConsultarNFSe(Cenario& s, TtpConsulta Tipo, const std::string& Numero, TDateTime D1, TDateTime D2) {
  TInfConsultaNFSe& inf = s.c.WebService().ConsultaNFSe().InfConsultaNFSe();
  inf.tpConsulta = Tipo;
  inf.NumeroIniNFSe = Numero;
  inf.DataInicial = D1;
  inf.DataFinal = D2;
  s.c.ConsultarNFSe();
}

// The defaults make a complete request, so a test blanks just the one field it is about.
TInfCancelamento Cancelamento(const std::string& Numero, const std::string& Serie = "A",
                              const std::string& Motivo = "Erro") {
  TInfCancelamento inf;
  inf.NumeroNFSe = Numero;
  inf.SerieNFSe = Serie;
  inf.MotCancelamento = Motivo;
  return inf;
}

// The five operations in both environments; the order of message and user block.
TEST(Simple, GoldenRequests) {
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao ? "producao" : "homologacao");
    Cenario s(Simple(producao));
    std::string tabela;
    // Looks at the last request only, so it must run right after its operation and before the next
    // one. It also adds the request to the table, which makes the order of the calls part of the
    // golden file.
    auto conferir = [&](const std::string& Operacao, const std::vector<std::string>& Conteudo) {
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), "");
      EXPECT_NE(CorpoSoap(req.Body).find("<tem:" + Operacao + " xmlns:tem=\"" + kTem + "\">"), std::string::npos);
      EXPECT_EQ(NomesFilhos(req.Body, {"Body", Operacao}), Conteudo);
      tabela += DescreverRequisicao(Operacao, req);
    };
    s.NovaNota("10");
    // The answer has to be queued before the operation runs, here and in the steps below.
    s.Responder(Resposta("LeRPSeGravaNota", NotaResposta("0", "Atualizado OK")));
    s.c.Emitir("1", meLoteSincrono, false);
    // Sending and cancelling put the message before the user block. The three queries put the user
    // block first and their own arguments after it.
    conferir("LeRPSeGravaNota", {"tNota", "iCMC", "sLogin", "sSenha"});

    s.Responder(Resposta("ConsultaNotaporRPS", NotaResposta("77", "")));
    ConsultarPorRps(s, "10", EncodeDate(2024, 3, 15));
    conferir("ConsultaNotaporRPS", {"iCMC", "sLogin", "sSenha", "iRPS", "sCPFCNPJ", "dDataRecibo"});

    s.Responder(Resposta("ConsultaNota", NotaResposta("77", "")));
    ConsultarNFSe(s, tcPorNumero, "77", 0, 0);
    conferir("ConsultaNota", {"iCMC", "sLogin", "sSenha", "iNota", "sCPFCNPJ"});

    s.Responder(Resposta("ListarNotas", NotaResposta("77", "")));
    ConsultarNFSe(s, tcPorPeriodo, "", EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31));
    conferir("ListarNotas", {"iCMC", "sLogin", "sSenha", "dDataInicial", "dDataFinal", "sCPFCNPJ"});

    s.Responder(Resposta("CancelarNota", "<CancelamentoNota><sRetornoCanc>Nota Cancelada</sRetornoCanc></CancelamentoNota>"));
    TInfCancelamento inf = Cancelamento("77");
    s.c.CancelarNFSe(inf);
    conferir("CancelarNota", {"tCancelamentoNota", "iCMC", "sLogin", "sSenha"});
    // Each step read the answer queued for it: the cancellation, fifth in the scene,
    // found its "Nota Cancelada".
    EXPECT_TRUE(s.c.WebService().CancelaNFSe().Sucesso);
    EXPECT_EQ(Itens(s.c.WebService().CancelaNFSe().Erros()), std::vector<Item>{});
    // The cancellation date is today's: the golden table holds a fixed mark instead.
    tabela = FastStringReplace(tabela, FormatDateTime("yyyy-mm-dd", Date()), "(hoje)", rfReplaceAll);
    ASSERT_EQ(s.http->Requisicoes().size(), 5u);
    ConferirGolden(producao ? "simple_requisicoes_producao.txt" : "simple_requisicoes_homologacao.txt", tabela);
  }
}

TEST(Simple, ChecksBeforeSending) {
  struct Caso {
    const char* nome;
    std::function<void(Cenario&)> executar;
    std::function<TNFSeWebserviceResponse&(Cenario&)> resposta;
    std::string codigo;
  };
  // The written return type matters: without it the lambda would return a value, and the tests
  // need a reference to the response kept by the scene.
  auto rps = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); };
  auto nfse = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); };
  auto canc = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); };
  auto emite = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().Emite(); };
  const TDateTime d = EncodeDate(2024, 3, 1);
  // Each case leaves one thing missing or too long, so exactly one code is expected. The two range
  // cases use different query kinds, period and faixa, which go through the same date checks.
  // 2147483648 is one more than a signed 32-bit integer can hold, so the refusal must come from
  // the length of the text and not from a failed conversion.
  const std::vector<Caso> casos = {
      {"RPS query without number", [d](Cenario& s) { ConsultarPorRps(s, "", d); }, rps, "X102"},
      {"RPS query without receipt date", [](Cenario& s) { ConsultarPorRps(s, "10", 0); }, rps, "X136"},
      {"number query without number", [](Cenario& s) { ConsultarNFSe(s, tcPorNumero, "", 0, 0); }, nfse, "X108"},
      {"range without first date", [d](Cenario& s) { ConsultarNFSe(s, tcPorPeriodo, "", 0, d); }, nfse, "X115"},
      {"range without last date", [d](Cenario& s) { ConsultarNFSe(s, tcPorFaixa, "", d, 0); }, nfse, "X116"},
      {"cancel without number", [](Cenario& s) { auto i = Cancelamento(""); s.c.CancelarNFSe(i); }, canc, "X108"},
      {"cancel without series", [](Cenario& s) { auto i = Cancelamento("7", ""); s.c.CancelarNFSe(i); }, canc, "X112"},
      {"cancel without reason", [](Cenario& s) { auto i = Cancelamento("7", "A", ""); s.c.CancelarNFSe(i); }, canc,
       "X110"},
      // The service keeps the RPS number in 8 digits: a longer one is refused naming the field.
      {"RPS number of 10 digits", [](Cenario& s) { EmitirRps(s, "2147483648"); }, emite, "X800"},
      {"RPS number of 15 digits", [](Cenario& s) { EmitirRps(s, "123456789012345"); }, emite, "X800"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Simple());
    k.executar(s);
    const TNFSeWebserviceResponse& r = k.resposta(s);
    EXPECT_EQ(CodigosErro(r), (std::vector<std::string>{k.codigo}));
    if (k.codigo == "X136") {
      EXPECT_EQ(r.Erros().Items(0).Descricao, "Data de Recibo não informada.");
    }
    if (k.codigo == "X800") {
      // The expected text stops before the count of characters given, because that differs between
      // the cases (10 and 15).
      EXPECT_NE(r.Erros().Items(0).Descricao.find("Nota/iRecibo (Número do RPS): Tamanho maior que o máximo permitido (8 "
                                                  "caracteres; informados "),
                std::string::npos)
          << r.Erros().Items(0).Descricao;
    }
    EXPECT_FALSE(r.Sucesso);
    // Beyond the error code, nothing may have reached the transport.
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

TEST(Simple, SendAndCancellationAnswers) {
  struct Caso {
    const char* nome;
    bool cancelar;
    std::string conteudo;
    std::vector<Item> erros;
  };
  // A refusal by the service has an empty code and its text as description, so an empty sRetorno
  // on a send gives an error with both blank. Codes beginning with X appear when the expected
  // element is missing. In a cancellation sRetornoCanc decides, and the empty sRetorno beside it
  // does no harm.
  const std::vector<Caso> casos = {
      {"send ok", false, NotaResposta("0", "Atualizado OK"), {}},
      {"send refused", false, NotaResposta("0", "RPS ja existe"), {{"", "RPS ja existe"}}},
      {"send with empty text", false, NotaResposta("0", ""), {{"", ""}}},
      {"send without Nota", false, "<Outro>1</Outro>", {{"X201", "WebService retornou um XML vazio."}}},
      {"cancel confirmed", true,
       "<CancelamentoNota><sRetorno></sRetorno><sRetornoCanc>Nota Cancelada</sRetornoCanc></CancelamentoNota>", {}},
      {"cancel refused", true, "<CancelamentoNota><sRetornoCanc>Nota inexistente</sRetornoCanc></CancelamentoNota>",
       {{"", "Nota inexistente"}}},
      {"cancel without Nota or CancelamentoNota", true, "<Outro/>",
       {{"X209", "Retorno do Cancelamento não encontrado."}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Simple());
    if (k.cancelar) {
      s.Responder(Resposta("CancelarNota", k.conteudo));
      TInfCancelamento inf = Cancelamento("77");
      s.c.CancelarNFSe(inf);
      EXPECT_EQ(Itens(s.c.WebService().CancelaNFSe().Erros()), k.erros);
      // Success must agree with the error list: true exactly when no error is expected.
      EXPECT_EQ(s.c.WebService().CancelaNFSe().Sucesso, k.erros.empty());
    } else {
      s.NovaNota("10");
      s.Responder(Resposta("LeRPSeGravaNota", k.conteudo));
      s.c.Emitir("1", meLoteSincrono, false);
      EXPECT_EQ(Itens(s.c.WebService().Emite().Erros()), k.erros);
      EXPECT_EQ(s.c.WebService().Emite().Sucesso, k.erros.empty());
    }
  }
}

// A query with two notes loads both, each as a new invoice (the invoice already holding
// number 77 stays as it was); a query by number of kind period is a range query.
TEST(Simple, QueryAnswers) {
  Cenario s(Simple());
  // This invoice has the number 77 but no verification code, while the returned notes carry XYZ.
  // That difference shows below which of the two invoices numbered 77 was loaded from the answer.
  s.NovaNota("10").Numero = "77";
  s.Responder(Resposta("ListarNotas", NotaResposta("77", "Atualizado OK") + NotaResposta("78", "Atualizado OK", "C")));
  // A number is passed along with the period on purpose: the kind of query, not the filled number,
  // must choose ListarNotas.
  ConsultarNFSe(s, tcPorPeriodo, "77", EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31));
  EXPECT_NE(CorpoSoap(s.Ultima().Body).find("<tem:ListarNotas"), std::string::npos);
  const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
  EXPECT_TRUE(r.Sucesso);
  EXPECT_EQ(r.Metodo, tmConsultarNFSePorFaixa);
  // One invoice from before plus the two in the answer. The checks by index below depend on this
  // count and on new invoices going to the end.
  ASSERT_EQ(s.c.NotasFiscais().Count(), 3);
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().CodigoVerificacao, "");
  EXPECT_EQ(s.c.NotasFiscais().Items(1)->NFSe().Numero, "77");
  EXPECT_EQ(s.c.NotasFiscais().Items(1)->NFSe().CodigoVerificacao, "XYZ");
  EXPECT_EQ(s.c.NotasFiscais().Items(2)->NFSe().Numero, "78");
  EXPECT_EQ(s.c.NotasFiscais().Items(2)->NFSe().SituacaoNfse, snCancelado);

  // A separate scene, so the notes loaded above cannot affect the case of an empty result.
  Cenario v(Simple());
  v.Responder(Resposta("ConsultaNota", ""));
  ConsultarNFSe(v, tcPorNumero, "77", 0, 0);
  EXPECT_EQ(CodigosErro(v.c.WebService().ConsultaNFSe()), (std::vector<std::string>{"X203"}));
}

TEST(Simple, ValuesEscapedAndPasswordMasked) {
  // The user has a "<" and the password both "&" and "<", characters that would break the XML if
  // written as they are.
  OpcoesCenario o = Simple();
  o.WSUser = "u<1";
  o.WSSenha = "s&<9";
  Cenario s(o);
  // The three switches are turned on before the first call, so that there are saved files to look
  // at afterwards.
  s.c.Configuracoes().Geral().Salvar = true;
  s.c.Configuracoes().WebServices().Salvar = true;
  s.c.Configuracoes().Arquivos().Salvar = true;
  s.Responder(Resposta("ConsultaNota", NotaResposta("7<", "")));
  ConsultarNFSe(s, tcPorNumero, "7<", 0, 0);
  s.Responder(Resposta("CancelarNota", "<CancelamentoNota><sRetornoCanc>Nota Cancelada</sRetornoCanc></CancelamentoNota>"));
  TInfCancelamento inf = Cancelamento("8&", "A", "Motivo <x> & y");
  s.c.CancelarNFSe(inf);
  const auto& reqs = s.http->Requisicoes();
  ASSERT_EQ(reqs.size(), 2u);
  // The request is parsed again, so getting the original characters back shows that they were
  // escaped once: unescaped they would break the document, and escaped twice they would come back
  // as entities.
  EXPECT_EQ(TextoEm(reqs[0].Body, {"Body", "ConsultaNota", "iNota"}), "7<");
  EXPECT_EQ(TextoEm(reqs[0].Body, {"Body", "ConsultaNota", "sLogin"}), "u<1");
  EXPECT_EQ(TextoEm(reqs[0].Body, {"Body", "ConsultaNota", "sSenha"}), "s&<9");
  EXPECT_EQ(TextoEm(reqs[0].Body, {"Body", "ConsultaNota", "iCMC"}), "12345");
  EXPECT_EQ(TextoEm(reqs[1].Body, {"Body", "CancelarNota", "tCancelamentoNota", "CancelamentoNota", "sMotivoCanc"}),
            "Motivo <x> & y");
  EXPECT_EQ(TextoEm(reqs[1].Body, {"Body", "CancelarNota", "tCancelamentoNota", "CancelamentoNota", "iNotaCanc"}),
            "8&");
  // The password must be absent in both its plain and its escaped form, since a search for one
  // would miss the other.
  ConferirArquivosSalvos(s.dir.path(), {"s&<9", "s&amp;&lt;9"}, "********");
  // Counts the files that hold the password element, because the loop would also pass if none did.
  int comSenha = 0;
  for (const auto& f : ArquivosTerminadosEm(s.dir.path(), ".xml")) {
    const std::string texto = testsupport::ReadFile(f);
    if (texto.find("sSenha>") == std::string::npos) continue;
    ++comSenha;
    EXPECT_NE(texto.find("<sSenha>********</sSenha>"), std::string::npos) << f;
  }
  EXPECT_GT(comSenha, 0);
}

// Runs in homologation with no namespace configured, so the message must name the entry of that
// environment, HomNameSpace. The query itself is complete, which leaves the configuration as the
// only reason to refuse it, and it is refused before any request.
TEST(Simple, CatalogueValues) {
  OpcoesCenario o = Simple(false);
  o.NameSpace = {};
  Cenario s(o);
  ConsultarNFSe(s, tcPorNumero, "77", 0, 0);
  const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
  ASSERT_EQ(CodigosErro(r), (std::vector<std::string>{"X999"}));
  EXPECT_NE(r.Erros().Items(0).Descricao.find("HomNameSpace"), std::string::npos) << r.Erros().Items(0).Descricao;
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

// Uses the component directly, without a scene, so the values come from the built-in catalogue and
// not from test options. The municipality code has to be set first, because it selects the
// provider and its addresses.
TEST(Simple, EmbeddedCatalogue) {
  TVexaNFSeX c;
  c.Configuracoes().Geral().SetCodigoMunicipio(4203204);
  ASSERT_NE(dynamic_cast<TVexaNFSeProviderSimple*>(c.Provider().get()), nullptr);
  EXPECT_EQ(c.Configuracoes().Geral().Provedor, proSimple);
  const TConfigWebServices& ws = c.Provider()->ConfigWebServices();
  EXPECT_EQ(ws.Producao().NameSpace, "http://tempuri.org");
  EXPECT_EQ(ws.Producao().Recepcionar, "http://simple.camboriu.sc.gov.br/LISIPMC/NFSePrefeituraCamboriu.wso");
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
