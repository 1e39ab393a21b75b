// The ISSCambe family: the declaration writer (groups, rate rules, code tables), the
// mirror reader, and the provider over the recording transport (golden requests of both
// operations in both environments, the authentication header, the range queries, the
// answers, the password kept out of saved files, the catalogue values it needs).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "ISSCambe.LerXml.hpp"
#include "ISSCambe.Provider.hpp"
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

// The message namespace qualifies the request wrappers and the answers built below; the security
// namespace qualifies the authentication header. The two differ, so a request that swapped them
// would fail GoldenRequests.
constexpr const char* kMensagens = "http://servico.cidade.teste/nfse-ws/xmlschema/v1_0";
constexpr const char* kSeguranca = "http://servico.cidade.teste/nfse-ws/security";

// Base options of the scenarios in these tests, returned by value so that a test can change its
// own copy (catalogue, login, emptied namespaces) before building the Cenario. Both entries of
// each namespace list hold the same value, and GoldenRequests expects that value in both
// environments.
OpcoesCenario Cambe(bool Producao = true, const std::string& Params = "") {
  OpcoesCenario o;
  o.Provedor = "ISSCambe";
  o.Producao = Producao;
  o.Params = Params;
  o.NameSpace = {kSeguranca, kSeguranca};
  o.XMLNameSpace = {kMensagens, kMensagens};
  return o;
}

// Gives access to the members of the family's own class. A scenario that resolved to another
// provider throws here, so the test fails with a clear text instead of dereferencing null. The
// reference belongs to the scenario and must not outlive it.
TVexaNFSeProviderISSCambe& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderISSCambe*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor ISSCambe");
  return *p;
}

// Needs a note already added with NovaNota; Indice counts from zero. The outer blanks and the XML
// declaration are dropped, so the text starts at the root element.
std::string Gerar(Cenario& s, int Indice = 0) {
  return RemoverDeclaracaoXML(Trim(s.c.NotasFiscais().Items(Indice)->GerarXML()));
}

// Caminho starts below the root, so an empty path lists the root's own children. A missing step
// leaves n null for the rest of the walk and gives an empty list, the same result as an element
// without children. Order is kept, so comparing with a vector also checks the sequence. The
// expected names carry no prefix: "auth:authentication" is looked up as "authentication".
std::vector<std::string> NomesFilhos(const std::string& Xml, const std::vector<std::string>& Caminho) {
  TVexaXmlDocument d;
  d.LoadFromXml(Xml);
  const TVexaXmlNode* n = d.Root();
  for (const std::string& passo : Caminho) n = n ? Filho(n, passo) : nullptr;
  std::vector<std::string> r;
  if (!n) return r;
  for (const TVexaXmlNode* f : n->Childrens())
    if (f->NodeType() == ntElement) r.push_back(f->Name());
  return r;
}

// The service's answer element around the content.
std::string Resposta(const std::string& Elemento, const std::string& Conteudo) {
  // Declares the ns2 prefix that Mensagem, Espelho and kTomador use, so those fragments are
  // namespace-correct only inside this element. Conteudo goes in unescaped because it is already
  // markup.
  return "<ns2:" + Elemento + " xmlns:ns2=\"" + kMensagens + "\">" + Conteudo + "</ns2:" + Elemento + ">";
}

// The texts are inserted as they are, so a caller must pass them already escaped, as in "Falha
// &amp; 2". An omitted Correcao still produces its element, empty.
std::string Mensagem(const std::string& Codigo, const std::string& Texto, const std::string& Correcao = "") {
  return "<ns2:MensagemRetorno><ns2:Codigo>" + Codigo + "</ns2:Codigo><ns2:Mensagem>" + Texto +
         "</ns2:Mensagem><ns2:Correcao>" + Correcao + "</ns2:Correcao></ns2:MensagemRetorno>";
}

// Default taker of the mirrors: type 3 is read back as tpPF, and the escaped "&" in the name shows
// whether the reader decodes it. Tests append further taker elements to this text.
const std::string kTomador =
    "<ns2:tipoTomador>3</ns2:tipoTomador><ns2:tomadorCPFCNPJ>12345678909</ns2:tomadorCPFCNPJ>"
    "<ns2:tomadorRazaoSocial>CLIENTE &amp; CIA</ns2:tomadorRazaoSocial>";

// A mirror of NFS-e ANumero; ADemais: the content of "demaisDados", ATomador that of
// "dadosTomador".
std::string Espelho(const std::string& ANumero, const std::string& ADemais = "",
                    const std::string& ATomador = kTomador) {
  // The "&" of the link is escaped twice on purpose. Parsing the XML turns "&amp;amp;" into
  // "&amp;", and the reader has to decode once more to reach the plain "&" that the tests expect.
  // ANumero appears in the link too, so each mirror has its own address.
  return "<ns2:ListaDadosNFSeInfo><ns2:DadosNFSe><ns2:EspelhoXML><ns2:NFSe>"
         "<ns2:identificacaoNFSe><ns2:numero>" + ANumero +
         "</ns2:numero><ns2:codigoVerificacao>AB12</ns2:codigoVerificacao>"
         "<ns2:linkImpressao>https://nfse.cidade.teste/ver?n=" + ANumero +
         "&amp;amp;c=AB12</ns2:linkImpressao><ns2:dataEmissao>2024-03-15T10:30:00</ns2:dataEmissao>"
         "<ns2:anoCompetencia>2024</ns2:anoCompetencia><ns2:mesCompetencia>3</ns2:mesCompetencia>"
         "<ns2:statusNFSe>NORMAL</ns2:statusNFSe></ns2:identificacaoNFSe>"
         "<ns2:dadosNFSe><ns2:dadosPrestador><ns2:prestadorCMC>12345</ns2:prestadorCMC>"
         "<ns2:prestadorCNPJ>11222333000181</ns2:prestadorCNPJ></ns2:dadosPrestador>"
         "<ns2:dadosTomador>" + ATomador + "</ns2:dadosTomador></ns2:dadosNFSe>"
         "<ns2:demaisDados>" + ADemais + "</ns2:demaisDados>"
         "</ns2:NFSe></ns2:EspelhoXML></ns2:DadosNFSe></ns2:ListaDadosNFSeInfo>";
}

void ConsultarFaixa(Cenario& s, TtpConsulta ATipo, const std::string& AIni, const std::string& AFim, TDateTime AD1,
                    TDateTime AD2) {
  TInfConsultaNFSe& inf = s.c.WebService().ConsultaNFSe().InfConsultaNFSe();
  // All five fields are written on each call, with "" and 0 standing for not given. GoldenRequests
  // queries twice on one scenario, and the numbers 5 to 9 of the first query would otherwise
  // remain set for the query by date.
  inf.tpConsulta = ATipo;
  inf.NumeroIniNFSe = AIni;
  inf.NumeroFinNFSe = AFim;
  inf.DataInicial = AD1;
  inf.DataFinal = AD2;
  s.c.ConsultarNFSe();
}

// ---------------------------------------------------------------------------------------
// Writer

TEST(ISSCambe, DeclarationGroupsAndRpsDate) {
  struct Caso {
    const char* nome;
    std::string rps;
    std::vector<std::string> grupos;
  };
  // The RPS group depends on the RPS number alone: both cases set the same dates, yet the one
  // without a number must lose the whole group. The vectors also fix the order of the groups.
  const std::vector<Caso> casos = {
      {"with RPS number", "10", {"RPS", "dadosPrestador", "dadosTomador", "demaisDados"}},
      {"without RPS number", "", {"dadosPrestador", "dadosTomador", "demaisDados"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Cambe());
    TNFSe& n = s.NovaNota(k.rps);
    // Two different dates show which one is written: RPSDataEmissao must be 2024-03-15, from
    // DataEmissao, and not 2024-02-01, from DataEmissaoRps. "<ausente>" is what TextoEm gives for
    // a path that does not exist.
    n.DataEmissao = EncodeDateTime(2024, 3, 15, 10, 30, 0);
    n.DataEmissaoRps = EncodeDate(2024, 2, 1);
    const std::string xml = Gerar(s);
    EXPECT_EQ(NomesFilhos(xml, {}), k.grupos) << xml;
    EXPECT_EQ(TextoEm(xml, {"RPS", "RPSDataEmissao"}), k.rps.empty() ? "<ausente>" : "2024-03-15");
    EXPECT_EQ(TextoEm(xml, {"RPS", "RPSNumero"}), k.rps.empty() ? "<ausente>" : k.rps);
  }
}

TEST(ISSCambe, RateAndCodeTables) {
  struct Caso {
    const char* nome;
    std::string params;
    double aliquota;
    TSituacaoTrib situacao;
    TTipoPessoa tipo;
    std::string textoAliquota, issDevido, tipoTomador;
  };
  // A rate given as a fraction is written as a percentage, so 0.05 becomes "5.0000", while 2.5 and
  // 3 are already percentages and keep their value. "Dividir100:" brings the result back to a
  // fraction, "0.0500", and "Aliquota2Casas:" cuts the decimals from four to two. The other
  // columns walk the tax situation and person type tables; tsIsenta and tsImune share code "5".
  const std::vector<Caso> casos = {
      {"fraction", "", 0.05, tsIsenta, tpPF, "5.0000", "5", "3"},
      {"fraction divided", "Dividir100:", 0.05, tsImune, tpPJforaPais, "0.0500", "5", "5"},
      {"percentage, two places", "Aliquota2Casas:", 2.5, tsTributadaNoPrestador, tpPJdoMunicipio, "2.50", "1", "1"},
      {"not taxed", "", 3, tsNaoTributada, tpPFNaoIdentificada, "3.0000", "6", "4"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Cambe(true, k.params));
    TNFSe& n = s.NovaNota();
    n.Servico.Valores.Aliquota = k.aliquota;
    n.SituacaoTrib = k.situacao;
    n.Tomador.IdentificacaoTomador.Tipo = k.tipo;
    const std::string xml = Gerar(s);
    EXPECT_EQ(TextoEm(xml, {"demaisDados", "aliquota"}), k.textoAliquota);
    EXPECT_EQ(TextoEm(xml, {"demaisDados", "ISSDevido"}), k.issDevido);
    EXPECT_EQ(TextoEm(xml, {"dadosTomador", "tipoTomador"}), k.tipoTomador);
  }
  Cenario s(Cambe());
  // Starts false so that the check below proves the conversion set it. Since two situations are
  // written as "5", reading cannot restore both: the code comes back as tsImune, and a note
  // written as tsIsenta would not survive the round trip.
  bool ok = false;
  EXPECT_EQ(Provedor(s).StrToSituacaoTrib(ok, "5"), tsImune);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Provedor(s).StrToSituacaoTrib(ok, "3"), tsTibutadaNoTomador);
  EXPECT_EQ(Provedor(s).StrToTipoPessoa(ok, "2"), tpPJforaMunicipio);
}

// Blanks stay, line breaks of the description become ";", the digits rules apply.
TEST(ISSCambe, TextRules) {
  Cenario s(Cambe());
  TNFSe& n = s.NovaNota();
  // The double blank must survive, and the CR and LF pair must become one ";" rather than two.
  n.Servico.Discriminacao = "Linha  um\r\nLinha dois";
  // The postal code and the service item lose their punctuation: "01.001-000" is written as
  // "01001000" and "01.01" as "0101", with the leading zeros kept.
  n.Tomador.Endereco.CEP = "01.001-000";
  n.Servico.ItemListaServico = "01.01";
  n.OptanteSimplesNacional = snSim;
  const std::string xml = Gerar(s);
  EXPECT_EQ(TextoEm(xml, {"demaisDados", "servicoDiscriminacao"}), "Linha  um;Linha dois");
  EXPECT_EQ(TextoEm(xml, {"dadosTomador", "tomadorCEP"}), "01001000");
  EXPECT_EQ(TextoEm(xml, {"demaisDados", "servicoISS"}), "0101");
  EXPECT_EQ(TextoEm(xml, {"demaisDados", "optanteSimplesNacional"}), "true");
  // Nothing in this test sets the incentive, the deduction or the e-mail. The first two are still
  // written, with their defaults, while the e-mail element is left out altogether.
  EXPECT_EQ(TextoEm(xml, {"demaisDados", "incentivoFiscal"}), "false");
  EXPECT_EQ(TextoEm(xml, {"demaisDados", "tipoDeducao"}), "1");
  EXPECT_EQ(TextoEm(xml, {"dadosTomador", "tomadorEmail"}), "<ausente>");
}

// ---------------------------------------------------------------------------------------
// Reader

TEST(ISSCambe, ReaderOfTheMirror) {
  Cenario s(Cambe());
  TNFSe n;
  // Starts with the opposite value, so the txmlNFSe expected below can come only from the reader.
  TtpXML tipo = txmlRPS;
  std::string tratado;
  // The amounts fit together: 180.00 at 0.05 gives the ISS of 9.00, and 200.00 less PIS 1.00 and
  // IR 2.00 gives the net 197.00. The odd forms are deliberate: an item without its leading zero,
  // a town code with a hyphen, and ";" where line breaks belong.
  const std::string demais =
      "<ns2:optanteSimplesNacional>true</ns2:optanteSimplesNacional><ns2:servicoISS>101</ns2:servicoISS>"
      "<ns2:servicoDiscriminacao>Linha um;Linha dois</ns2:servicoDiscriminacao><ns2:servicoValor>200.00</ns2:servicoValor>"
      "<ns2:valorBaseCalculo>180.00</ns2:valorBaseCalculo><ns2:aliquota>0.05</ns2:aliquota><ns2:valorISS>9.00</ns2:valorISS>"
      "<ns2:valorPIS>1.00</ns2:valorPIS><ns2:valorIR>2.00</ns2:valorIR><ns2:ISSRetido>false</ns2:ISSRetido>"
      "<ns2:valorLiquidoNFSe>197.00</ns2:valorLiquidoNFSe>"
      "<ns2:ISSDevido>5</ns2:ISSDevido><ns2:municipioIncidencia>41-03701</ns2:municipioIncidencia>"
      "<ns2:outrasInformacoes>A;B</ns2:outrasInformacoes>";
  // Two mirrors in one answer: LerXML fills a single note and must take the first, 77. Splitting
  // an answer into several notes belongs to the loading of the list, which SavedNfseLoadsAgain
  // covers.
  const std::string xml = Resposta("GeracaoNFSeResponse", Espelho("77", demais) + Espelho("78"));
  ASSERT_TRUE(Provedor(s).LerXML(xml, n, tipo, tratado));
  EXPECT_EQ(tipo, txmlNFSe);
  EXPECT_EQ(n.Numero, "77");
  EXPECT_EQ(n.CodigoVerificacao, "AB12");
  EXPECT_EQ(n.Link, "https://nfse.cidade.teste/ver?n=77&c=AB12");
  // Year and month alone make the competence, so it falls on the first day of the month.
  EXPECT_EQ(n.Competencia, EncodeDate(2024, 3, 1));
  EXPECT_EQ(n.SituacaoNfse, snNormal);
  EXPECT_EQ(n.Tomador.IdentificacaoTomador.Tipo, tpPF);
  EXPECT_EQ(n.Tomador.RazaoSocial, "CLIENTE & CIA");
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.CpfCnpj, "11222333000181");
  EXPECT_EQ(n.SituacaoTrib, tsImune);
  EXPECT_EQ(n.OptanteSimplesNacional, snSim);
  // "101" is padded to four digits, "0101", and then gets its dot, "01.01".
  EXPECT_EQ(n.Servico.ItemListaServico, "01.01");
  EXPECT_EQ(n.Servico.Discriminacao, "Linha um\r\nLinha dois");
  EXPECT_EQ(n.OutrasInformacoes, "A\r\nB");
  // The fraction 0.05 is read as the percentage 5, in the NFS-e's values as well as in the
  // service's.
  EXPECT_DOUBLE_EQ(n.ValoresNfse.Aliquota, 5);
  EXPECT_DOUBLE_EQ(n.Servico.Valores.Aliquota, 5);
  // The amount of the services is servicoValor; the net amount, in the NFS-e's values as
  // in the service's, valorLiquidoNFSe.
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorServicos, 200);
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorTotalNotaFiscal, 200);
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorLiquidoNfse, 197);
  EXPECT_DOUBLE_EQ(n.ValoresNfse.ValorLiquidoNfse, 197);
  // The sum of the federal withholdings present in the answer: PIS 1.00 plus IR 2.00.
  EXPECT_DOUBLE_EQ(n.Servico.Valores.RetencoesFederais, 3);
  EXPECT_EQ(n.Servico.Valores.IssRetido, stNormal);
  EXPECT_EQ(n.Servico.MunicipioIncidencia, 4103701);

  // A text without "DadosNFSe" is an RPS and leaves the invoice as it is.
  TNFSe r;
  // A marker value: it would be lost if the reader cleared or filled the note for a text it
  // classifies as an RPS.
  r.Numero = "intocado";
  ASSERT_TRUE(Provedor(s).LerXML("<declaracaoPrestacaoServico><dadosPrestador/></declaracaoPrestacaoServico>", r,
                                 tipo, tratado));
  EXPECT_EQ(tipo, txmlRPS);
  EXPECT_EQ(r.Numero, "intocado");
  // An empty text raises an exception with this message instead of returning false.
  EXPECT_EQ(testsupport::MessageOf<Exception>([&] { Provedor(s).LerXML("", r, tipo, tratado); }),
            "Arquivo xml não carregado.");
}

// The taker's UF stays as the answer states it, the town's name comes from the
// catalogue for the code read; a code the catalogue does not know is kept, with no
// town (never the one of the invoice read before into the same note) and an alert.
TEST(ISSCambe, ReaderKeepsTheStatedStateAndNoEarlierTown) {
  OpcoesCenario o = Cambe();
  o.Catalogo = {"[4103701]", "Nome=Cambe", "UF=PR"};
  Cenario s(o);
  struct Caso {
    const char* nome;
    std::string municipio, uf;
    std::string xMunicipio, ufLida;
    std::vector<std::string> alertas;
  };
  // The order of the cases matters because they share one note. The second must replace the "SP"
  // left by the first with the catalogue's "PR", and the third must clear that "PR" although its
  // answer states no UF and its code is unknown.
  const std::vector<Caso> casos = {
      {"known code, other UF stated", "4103701", "SP", "Cambe", "SP", {}},
      {"known code, no UF", "4103701", "", "Cambe", "PR", {}},
      {"unknown code", "9999999", "", "", "", {"Código desconhecido em tomadorMunicipio: \"9999999\""}},
      {"unknown code with UF", "9999999", "MG", "", "MG", {"Código desconhecido em tomadorMunicipio: \"9999999\""}},
      {"no code", "", "", "", "", {}},
  };
  // One note read again and again, as a note of the list is when its answers come in.
  TNFSe n;
  n.Tomador.Endereco.xMunicipio = "Cidade Anterior";
  n.Tomador.Endereco.UF = "RS";
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    const std::string tomador = kTomador + "<ns2:tomadorMunicipio>" + k.municipio + "</ns2:tomadorMunicipio><ns2:tomadorUF>" +
                                k.uf + "</ns2:tomadorUF>";
    TtpXML tipo = txmlRPS;
    std::string tratado;
    ASSERT_TRUE(Provedor(s).LerXML(Resposta("GeracaoNFSeResponse", Espelho("77", "", tomador)), n, tipo, tratado));
    EXPECT_EQ(n.Tomador.Endereco.CodigoMunicipio, k.municipio);
    EXPECT_EQ(n.Tomador.Endereco.xMunicipio, k.xMunicipio);
    EXPECT_EQ(n.Tomador.Endereco.UF, k.ufLida);
    // The same provider serves all the readings, so this exact comparison also requires each
    // reading to start with an empty alert list: the last case must show none after two cases with
    // one alert each.
    EXPECT_EQ(Provedor(s).AlertasLeitura(), k.alertas);
    // Read once more into the note that now holds a town.
    n.Tomador.Endereco.xMunicipio = "Cidade Anterior";
  }
}

TEST(ISSCambe, Competence) {
  struct Caso {
    std::string ano, mes;
    TDateTime esperado;
  };
  // Months 3 and 12 show that one and two digits are both accepted. A blank, non-numeric or
  // out-of-range part gives the zero date rather than an exception, so a bad competence does not
  // stop the reading of the rest of the note.
  const std::vector<Caso> casos = {
      {"2024", "3", EncodeDate(2024, 3, 1)},
      {"2024", "12", EncodeDate(2024, 12, 1)},
      {"2024", "", 0},
      {"2024", "x", 0},
      {"", "", 0},
      {"2024", "13", 0},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.ano + "/" + k.mes);
    EXPECT_EQ(TNFSeR_ISSCambe::LerCompetencia(k.ano, k.mes), k.esperado);
  }
}

// ---------------------------------------------------------------------------------------
// Provider

TEST(ISSCambe, FactoryAndConfiguration) {
  Cenario s(Cambe());
  TVexaNFSeProviderISSCambe& p = Provedor(s);
  const TConfigGeral& g = p.ConfigGeral();
  EXPECT_EQ(g.ModoEnvio, meUnitario);
  // Access is by user and password, without a client certificate; GoldenRequests checks the same
  // on the requests themselves.
  EXPECT_FALSE(g.UseCertificateHTTP);
  EXPECT_FALSE(g.ConsultaNFSe);
  EXPECT_TRUE(g.Autenticacao().RequerLogin);
  EXPECT_FALSE(g.Autenticacao().RequerCertificado);
  // The exact list, in order: any further service offered by the provider would fail here. The
  // range query is on it even though the ConsultaNFSe flag above is off.
  EXPECT_EQ(ServicosOferecidos(p), (std::vector<std::string>{"EnviarUnitario", "ConsultarFaixaNfse"}));
  EXPECT_FALSE(p.ConfigSchemas().Validar);
}

// Both operations in both environments: envelope, header, wrapper, empty SOAP action.
TEST(ISSCambe, GoldenRequests) {
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao ? "producao" : "homologacao");
    Cenario s(Cambe(producao));
    // Collects the descriptions of the three requests of one environment; the whole text is
    // compared with that environment's golden file at the end, so the order of the calls is part
    // of what is compared.
    std::string tabela;
    // Looks at the last request sent, so it has to run right after each operation and before the
    // next one.
    auto conferir = [&](const std::string& Titulo, const std::string& Wrapper) {
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      // Presence and value are checked apart: the header must be sent even though its value is
      // empty.
      EXPECT_TRUE(req.HasHeader("SOAPAction"));
      EXPECT_EQ(req.Header("SOAPAction"), "");
      EXPECT_EQ(NomesFilhos(req.Body, {"Header"}), (std::vector<std::string>{"authentication"}));
      EXPECT_EQ(NomesFilhos(req.Body, {"Header", "authentication"}),
                (std::vector<std::string>{"username", "password", "CNPJ"}));
      EXPECT_NE(req.Body.find(std::string("<auth:authentication xmlns:auth=\"") + kSeguranca + "\"><auth:username>"),
                std::string::npos)
          << req.Body;
      EXPECT_EQ(NomesFilhos(req.Body, {"Body"}), (std::vector<std::string>{Wrapper}));
      // The wrapper declares the message namespace as the default one, so its children need no
      // prefix, unlike the authentication header with its "auth".
      EXPECT_NE(CorpoSoap(req.Body).find("<" + Wrapper + " xmlns=\"" + kMensagens + "\">"), std::string::npos);
      EXPECT_FALSE(req.CertificadoCliente);
      tabela += DescreverRequisicao(Titulo, req);
    };
    s.NovaNota("10");
    // The answer has to be prepared before the call, since the call sends the request and handles
    // the answer in one go.
    s.Responder(Resposta("GeracaoNFSeResponse", ""));
    s.c.Emitir("1", meUnitario, false);
    conferir("GeracaoNFSe", "GeracaoNFSeRequest");
    EXPECT_EQ(NomesFilhos(s.Ultima().Body, {"Body", "GeracaoNFSeRequest"}),
              (std::vector<std::string>{"declaracaoPrestacaoServico"}));

    s.Responder(Resposta("ConsultarNFSeResponse", ""));
    ConsultarFaixa(s, tcPorFaixa, "5", "9", 0, 0);
    conferir("ConsultarNFSe por numero", "ConsultarNFSeRequest");
    // ArquivoEnvio holds the content of the message without the wrapper. The range numbers go out
    // as given, and the provider is identified by its municipal registration alone; its CNPJ
    // travels in the header.
    EXPECT_EQ(s.c.WebService().ConsultaNFSe().ArquivoEnvio,
              "<servicosTomados>2</servicosTomados><faixaNumero><numeroInicial>5</numeroInicial><numeroFinal>9"
              "</numeroFinal><tipoFaixa>1</tipoFaixa></faixaNumero><dadosPrestador><prestadorCMC>12345"
              "</prestadorCMC></dadosPrestador>");

    s.Responder(Resposta("ConsultarNFSeResponse", ""));
    // The empty numbers clear those of the previous query; the dates must come out as year, month
    // and day, without a time.
    ConsultarFaixa(s, tcPorPeriodo, "", "", EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31));
    conferir("ConsultarNFSe por data", "ConsultarNFSeRequest");
    EXPECT_EQ(s.c.WebService().ConsultaNFSe().ArquivoEnvio,
              "<servicosTomados>2</servicosTomados><faixaData><dataInicial>2024-03-01</dataInicial><dataFinal>"
              "2024-03-31</dataFinal><tipoFaixa>1</tipoFaixa></faixaData><dadosPrestador><prestadorCMC>12345"
              "</prestadorCMC></dadosPrestador>");
    // Exactly three, so no operation made an extra request that the table would miss.
    ASSERT_EQ(s.http->Requisicoes().size(), 3u);
    ConferirGolden(producao ? "isscambe_requisicoes_producao.txt" : "isscambe_requisicoes_homologacao.txt", tabela);
  }
}

TEST(ISSCambe, RangeQueryChecks) {
  struct Caso {
    const char* nome;
    TtpConsulta tipo;
    std::string ini, fim;
    TDateTime d1, d2;
    std::vector<std::string> codigos;
    std::vector<std::string> elementos;  // of the message, when sent
  };
  const TDateTime d = EncodeDate(2024, 3, 1);
  // The two kinds of range treat a missing end differently. A number range without its first or
  // last number is refused with its own code and nothing is sent. A date range with one date
  // missing is still sent, but without "faixaData", so the query goes out with no period at all.
  const std::vector<Caso> casos = {
      {"number range without first", tcPorFaixa, "", "9", 0, 0, {"X105"}, {}},
      {"number range without last", tcPorFaixa, "5", "", 0, 0, {"X106"}, {}},
      {"date range with the first date only", tcPorPeriodo, "", "", d, 0, {}, {"servicosTomados", "dadosPrestador"}},
      {"date range with the last date only", tcPorPeriodo, "", "", 0, d, {}, {"servicosTomados", "dadosPrestador"}},
      {"date range", tcPorPeriodo, "", "", d, d, {}, {"servicosTomados", "faixaData", "dadosPrestador"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Cambe());
    // Prepared for the refused cases as well, so a request sent by mistake would complete and show
    // up in the list of requests.
    s.Responder(Resposta("ConsultarNFSeResponse", ""));
    ConsultarFaixa(s, k.tipo, k.ini, k.fim, k.d1, k.d2);
    const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
    EXPECT_EQ(CodigosErro(r), k.codigos);
    if (!k.codigos.empty()) {
      EXPECT_EQ(r.Erros().Items(0).Descricao,
                k.codigos[0] == "X105" ? "Número Inicial da NFSe não informado." : "Número Final da NFSe não informado.");
      EXPECT_TRUE(s.http->Requisicoes().empty());
      EXPECT_FALSE(r.Sucesso);
      // A refused query has no request to inspect.
      continue;
    }
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    EXPECT_EQ(NomesFilhos(s.Ultima().Body, {"Body", "ConsultarNFSeRequest"}), k.elementos);
    EXPECT_TRUE(r.Sucesso);
  }
}

// The messages of "ListaMensagemRetorno" with a text are errors, the others ignored.
TEST(ISSCambe, AnswerMessages) {
  struct Caso {
    const char* nome;
    std::string resposta;
    std::vector<Item> erros;
  };
  // In the second case "E9" has a code but an empty text, and in the third "E1" is complete but
  // stands outside the list element. Neither counts as an error, so both emissions end as
  // successes.
  const std::vector<Caso> casos = {
      {"two messages", Resposta("GeracaoNFSeResponse", "<ns2:ListaMensagemRetorno>" + Mensagem("E1", "Falha 1", "Corrija") +
                                                           Mensagem("E2", "Falha &amp; 2") + "</ns2:ListaMensagemRetorno>"),
       {{"E1", "Falha 1", "Corrija"}, {"E2", "Falha & 2"}}},
      {"message without text", Resposta("GeracaoNFSeResponse", "<ns2:ListaMensagemRetorno>" + Mensagem("E9", "") +
                                                                   "</ns2:ListaMensagemRetorno>"),
       {}},
      {"messages outside the list", Resposta("GeracaoNFSeResponse", Mensagem("E1", "Falha 1")), {}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Cambe());
    s.NovaNota("10");
    s.Responder(k.resposta);
    s.c.Emitir("1", meUnitario, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_EQ(r.Sucesso, k.erros.empty());
  }
  Cenario s(Cambe());
  s.NovaNota("10");
  s.Responder(Resposta("GeracaoNFSeResponse", ""));
  s.c.Emitir("1", meUnitario, false);
  // An answer without messages or mirror is a success that loads nothing.
  EXPECT_TRUE(s.c.WebService().Emite().Erros().Count() == 0);
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "");
}

// The mirror of an emission is loaded into the invoice that was sent; a range query
// answer becomes a new note, even where one already carries its number.
TEST(ISSCambe, ReturnedNotes) {
  {
    Cenario s(Cambe());
    // Needed for the check on the "77-nfse.xml" file at the end of this block, whose name comes
    // from the number returned by the service.
    s.c.Configuracoes().Arquivos().Salvar = true;
    s.NovaNota("10");
    s.Responder(Resposta("GeracaoNFSeResponse", Espelho("77")));
    s.c.Emitir("1", meUnitario, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_TRUE(r.Sucesso) << (r.Erros().Count() ? r.Erros().Items(0).Descricao : "");
    ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "77");
    // The mirror carries no RPS number, so the one of the note that was sent must survive the
    // loading.
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().IdentificacaoRps.Numero, "10");
    EXPECT_EQ(r.NumeroNota, "77");
    EXPECT_EQ(r.Link, "https://nfse.cidade.teste/ver?n=77&c=AB12");
    EXPECT_EQ(ArquivosTerminadosEm(s.dir.path(), "77-nfse.xml").size(), 1u);
  }
  {
    Cenario s(Cambe());
    // The note in the list already has the number that the answer brings. The query must still add
    // a second note and leave this one untouched, which its empty verification code shows.
    s.NovaNota("10").Numero = "78";
    s.Responder(Resposta("ConsultarNFSeResponse", Espelho("78")));
    ConsultarFaixa(s, tcPorPeriodo, "", "", EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 2));
    ASSERT_EQ(s.c.NotasFiscais().Count(), 2);
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().CodigoVerificacao, "");
    EXPECT_EQ(s.c.NotasFiscais().Items(1)->NFSe().Numero, "78");
    EXPECT_EQ(s.c.NotasFiscais().Items(1)->NFSe().CodigoVerificacao, "AB12");
  }
  {
    Cenario s(Cambe());
    s.Responder(Resposta("ConsultarNFSeResponse", Espelho("77")));
    ConsultarFaixa(s, tcPorFaixa, "77", "78", 0, 0);
    ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "77");
  }
}

// What the family saves it loads: the NFS-e file of an emission (the service's whole
// answer) is one invoice again; an answer holding several notes is one invoice each.
TEST(ISSCambe, SavedNfseLoadsAgain) {
  // Declared outside the block so that the text outlives the first scenario; the second starts
  // with an empty list and gets its note from this text alone.
  std::string salvo;
  {
    Cenario s(Cambe());
    s.c.Configuracoes().Arquivos().Salvar = true;
    s.NovaNota("10");
    s.Responder(Resposta("GeracaoNFSeResponse", Espelho("77")));
    s.c.Emitir("1", meUnitario, false);
    const auto arquivos = ArquivosTerminadosEm(s.dir.path(), "77-nfse.xml");
    ASSERT_EQ(arquivos.size(), 1u);
    salvo = testsupport::ReadFile(arquivos[0]);
  }
  Cenario s(Cambe());
  TNotasFiscais& notas = s.c.NotasFiscais();
  ASSERT_TRUE(notas.LoadFromString(salvo)) << notas.ErroCarga << "\n" << salvo;
  ASSERT_EQ(notas.Count(), 1);
  const TNFSe& n = notas.Items(0)->NFSe();
  EXPECT_EQ(n.Numero, "77");
  EXPECT_EQ(n.CodigoVerificacao, "AB12");
  // Shows that saving and loading neither lose nor double the escaping: "CLIENTE &amp; CIA" in the
  // file is "CLIENTE & CIA" in the note, and the link, escaped twice in the answer, comes out
  // plain again.
  EXPECT_EQ(n.Tomador.RazaoSocial, "CLIENTE & CIA");
  EXPECT_EQ(n.Link, "https://nfse.cidade.teste/ver?n=77&c=AB12");

  Cenario d(Cambe());
  TNotasFiscais& duas = d.c.NotasFiscais();
  ASSERT_TRUE(duas.LoadFromString(Resposta("ConsultarNFSeResponse", Espelho("77") + Espelho("78"))))
      << duas.ErroCarga;
  ASSERT_EQ(duas.Count(), 2);
  EXPECT_EQ(duas.Items(0)->NFSe().Numero, "77");
  EXPECT_EQ(duas.Items(1)->NFSe().Numero, "78");
}

// The header carries the values escaped (the service reads them back as they are); the
// password is masked in every saved file.
TEST(ISSCambe, HeaderValuesEscapedAndPasswordMasked) {
  OpcoesCenario o = Cambe();
  // Characters that would break the XML if written raw.
  o.WSUser = "u&1";
  o.WSSenha = "p<&";
  Cenario s(o);
  // All three kinds of saving are switched on, so the search for the password further down covers
  // the files of each.
  s.c.Configuracoes().Geral().Salvar = true;
  s.c.Configuracoes().WebServices().Salvar = true;
  s.c.Configuracoes().Arquivos().Salvar = true;
  s.NovaNota("10");
  s.Responder(Resposta("GeracaoNFSeResponse", ""));
  s.c.Emitir("1", meUnitario, false);
  s.Responder(Resposta("ConsultarNFSeResponse", ""));
  // The range values are not checked for digits; they pass through as text, which lets this call
  // test the escaping in the message body too.
  ConsultarFaixa(s, tcPorFaixa, "1<2", "3&4", 0, 0);
  const auto& reqs = s.http->Requisicoes();
  ASSERT_EQ(reqs.size(), 2u);
  for (const auto& req : reqs) {
    // The raw text shows that the password was escaped, and the parsed value on the next line that
    // it was escaped just once: a second pass would read back as "p&lt;&amp;".
    EXPECT_NE(req.Body.find("<auth:password>p&lt;&amp;</auth:password>"), std::string::npos) << req.Body;
    EXPECT_EQ(TextoEm(req.Body, {"Header", "authentication", "password"}), "p<&");
    EXPECT_EQ(TextoEm(req.Body, {"Header", "authentication", "username"}), "u&1");
    EXPECT_EQ(TextoEm(req.Body, {"Header", "authentication", "CNPJ"}), "11222333000181");
  }
  EXPECT_EQ(TextoEm(reqs[1].Body, {"Body", "ConsultarNFSeRequest", "faixaNumero", "numeroInicial"}), "1<2");
  EXPECT_EQ(TextoEm(reqs[1].Body, {"Body", "ConsultarNFSeRequest", "faixaNumero", "numeroFinal"}), "3&4");
  // The password is searched for both in its plain and in its escaped form, since a saved envelope
  // would hold the escaped one.
  const ArquivosSalvos salvos = ConferirArquivosSalvos(s.dir.path(), {"p<&", "p&lt;&amp;"}, "********");
  EXPECT_GT(salvos.Total, 0);
  // Counts the saved files that have a password element. Without the final check on this counter,
  // the loop would pass even if no envelope had been saved.
  int comSenha = 0;
  for (const auto& f : ArquivosTerminadosEm(s.dir.path(), ".xml")) {
    const std::string texto = testsupport::ReadFile(f);
    if (texto.find("password>") == std::string::npos) continue;
    ++comSenha;
    EXPECT_NE(texto.find("password>********</"), std::string::npos) << f;
  }
  EXPECT_GT(comSenha, 0);
}

// Without either namespace nothing is sent and the error names the key.
TEST(ISSCambe, CatalogueValues) {
  struct Caso {
    const char* nome;
    bool semNameSpace, semXml;
    std::string chave;
  };
  for (const Caso& k : std::vector<Caso>{{"no security namespace", true, false, "ProNameSpace"},
                                         {"no message namespace", false, true, "ProXMLNameSpace"}}) {
    SCOPED_TRACE(k.nome);
    OpcoesCenario o = Cambe();
    // Each case empties one list and keeps the other, so the key named in the error must match the
    // missing value.
    if (k.semNameSpace) o.NameSpace = {};
    if (k.semXml) o.XMLNameSpace = {};
    Cenario s(o);
    s.NovaNota("10");
    // No answer is prepared, because the emission has to stop before the transport.
    s.c.Emitir("1", meUnitario, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    ASSERT_EQ(CodigosErro(r), (std::vector<std::string>{"X999"}));
    EXPECT_NE(r.Erros().Items(0).Descricao.find(k.chave), std::string::npos) << r.Erros().Items(0).Descricao;
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
