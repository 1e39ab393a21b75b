// The Prescon family: the JSON invoice (golden documents, the derived members, the
// service-list code, the date), the reader of the NFS-e XML (both header names, the
// rate text, the totals), and the provider over the recording transport: golden
// requests of every operation in both environments, the checks before sending, the
// rule that tells the service's messages from its answers and the texts of its codes,
// the send answer, the next number, the NFS-e fetched by verification code, texts that
// reach the service intact, and the key and password kept out of saved files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "Prescon.LerJson.hpp"
#include "Prescon.Provider.hpp"
#include "TestSupport.hpp"
#include "VexaJSON.hpp"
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

// The key and the password both hold '&' and '<', so a value that goes into the envelope unescaped
// breaks the XML, and one that is escaped twice no longer equals the constant when TextoEm reads
// it back.
constexpr const char* kChave = "K&<9";
constexpr const char* kSenha = "s&<1";
// The two query addresses differ only in the host, so a request built for the wrong environment
// shows up in the golden tables.
constexpr const char* kConsultaPro = "https://producao.cidade.teste/usuario/nNotaFiscal/notaXml/nota_fiscal_xml.php";
constexpr const char* kConsultaHom = "https://homologacao.cidade.teste/usuario/nNotaFiscal/notaXml/nota_fiscal_xml.php";
// Compared whole, under code X999, when an invoice reaches the send with a number such as "", "0"
// or "abc".
constexpr const char* kSemNumero =
    "Número da NFSe não informado. Utilize o ConsultarNFSePorFaixa para receber o próximo número do provedor.";
// Expected for "erro", "ERRO" and "Erro-9", but not for "ERROS": the part before a hyphen has to
// be the whole word, while upper and lower case are both accepted.
constexpr const char* kErroGenerico =
    "Ocorreu um erro no provedor, sem retorno do motivo. Entre em contato com o provedor.";

// Tests change these options before building the Cenario or, afterwards, change its configuration;
// Producao picks the environment and leaves the key, the password and the catalogue the same.
OpcoesCenario Prescon(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "Prescon";
  o.Producao = Producao;
  o.WSChaveAutoriz = kChave;
  o.WSSenha = kSenha;
  // The catalogue carries the query address of both environments, but a link address for
  // production alone. The %CodVerif% mark gives way to the verification code: ABC9 yields
  // "...notaFiscalPdf.php?codigo=ABC9&exibir=1", the link SendAnswer expects.
  o.Catalogo = {std::string("ProConsultarNFSeRps=") + kConsultaPro, std::string("HomConsultarNFSeRps=") + kConsultaHom,
                "ProLinkURL=https://producao.cidade.teste/usuario/nNotaFiscal/notaFiscalPdf.php?codigo=%CodVerif%"
                "&exibir=1"};
  return o;
}

// Gives access to members of the concrete class, such as AplicarLineBreak. The cast is null when
// the scenario holds another provider, and the throw then fails the test with a readable text
// instead of dereferencing null. The caller gets a reference without ownership, so it must not
// outlive the scenario.
TVexaNFSeProviderPrescon& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderPrescon*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor Prescon");
  return *p;
}

// An invoice carrying its NFS-e number, with a taker whose texts JSON escapes.
TNFSe& Nota(Cenario& s, const std::string& Numero = "1234") {
  // A further call adds a further invoice to the same scenario, which is how the tests build a lot
  // of two. The returned reference lets a test alter the invoice before it is generated or sent.
  TNFSe& n = s.NovaNota("10");
  n.Numero = Numero;
  n.Prestador.Endereco.CodigoMunicipio = std::to_string(kMunicipioTeste);
  n.Tomador.IdentificacaoTomador.Tipo = tpPF;
  // The quotes need escaping in the JSON and the '&' needs it in the envelope, so this one name
  // exercises both layers.
  n.Tomador.RazaoSocial = "Maria \"Cabelos\" & Cia";
  n.Tomador.Endereco.TipoLogradouro = "RUA";
  n.Tomador.Endereco.Endereco = "DAS FLORES";
  n.Tomador.Endereco.xMunicipio = "CIDADE TESTE";
  n.Tomador.Endereco.xPais = "BRASIL";
  n.Tomador.Contato.Email = "m@x.com";
  n.Servico.ItemListaServico = "06.01";
  // The break inside the description has to travel as an escape within the JSON text. As raw
  // characters it would end the line early and be altered by the line-break step.
  n.Servico.Discriminacao = "Corte\r\nBarba";
  n.Servico.Valores.ValorIss = 5;
  n.Servico.Valores.ValorLiquidoNfse = 100;
  return n;
}

// Generates the invoice text on its own, without sending, so a test can compare it with what a
// request carried.
std::string Gerar(Cenario& s, int Indice = 0) { return s.c.NotasFiscais().Items(Indice)->GerarXML(); }

// Parses the generated text; the caller owns the array. One invoice gives an array with one
// object, so the tests read item 0.
std::unique_ptr<TVexaJSONArray> Documento(Cenario& s, int Indice = 0) {
  return TVexaJSONArray::Parse(Gerar(s, Indice));
}

// The service's answer element of an operation, holding one "retorno".
std::string Resposta(const std::string& AOperacao, const std::string& ARetorno) {
  // ARetorno goes in without escaping, so it must already be valid XML text; quotes and braces are
  // fine, a bare '&' or '<' is not. The fragment uses xsi without declaring it, so the envelope
  // around it must do so.
  return "<ns1:" + AOperacao + "Response xmlns:ns1=\"urn:server\"><retorno xsi:type=\"xsd:string\">" + ARetorno +
         "</retorno></ns1:" + AOperacao + "Response>";
}

// Answers as the service sends them: the envelope declares xsi and xsd.
void Responder(Cenario& s, const std::string& AOperacao, const std::string& ARetorno) {
  // Queues one answer, and a request takes the oldest one waiting. A test therefore queues its
  // answers in the order of its calls.
  s.ResponderTexto(std::string("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"") + CSoap11EnvelopeNS +
                   "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                   "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><SOAP-ENV:Body>" +
                   Resposta(AOperacao, ARetorno) + "</SOAP-ENV:Body></SOAP-ENV:Envelope>");
}

// With both limits empty the range query acts as the next-number query. The result is read from
// ConsultaNFSe().NumeroNota; nothing is written into the invoices.
void ProximoNumero(Cenario& s) { s.c.ConsultarNFSePorFaixa("", ""); }

void Cancelar(Cenario& s, const std::string& Numero, const std::string& Motivo) {
  // Carries only the number and the motive. The key and the registration come from the
  // configuration, which lets ChecksBeforeSending remove them separately.
  TInfCancelamento c;
  c.NumeroNFSe = Numero;
  c.MotCancelamento = Motivo;
  s.c.CancelarNFSe(c);
}

// An NFS-e as the query by verification code returns it; ACabecalho names the header.
std::string NFSeXml(const std::string& ACabecalho, const std::string& ANumero = "1234") {
  // The values are chosen so that a swapped field is noticed: the five federal amounts are 1 to 5,
  // the service value is 100 and the net value 90. DadosPrestador mixes two addresses: municipio
  // belongs to the issuer, while logradouro and cidade belong to the place of service.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfe><" + ACabecalho + "><numeroNota>" + ANumero +
         "</numeroNota><dataEmissao>15/03/2024</dataEmissao><codigoAutenticacao>ABC9</codigoAutenticacao>"
         "<notacancelada>1</notacancelada></" +
         ACabecalho +
         ">"
         "<DadosPrestador><razaoSocial>SALAO &amp; CIA</razaoSocial><documento>11222333000181</documento>"
         "<im>12345</im><endereco>RUA B</endereco><numero>7</numero><complemento>LOJA 1</complemento>"
         "<bairro>CENTRO</bairro><municipio>CIDADE TESTE</municipio><uf>SP</uf><cep>01001000</cep>"
         "<tel>1133334444</tel><logradouro>AV OBRA</logradouro><cidade>OBRALANDIA</cidade><pais>BRASIL</pais>"
         "</DadosPrestador>"
         "<DadosTomador><razaoSocial>MARIA</razaoSocial><documento>12345678909</documento><ie>ISENTO</ie>"
         "<logradouro>RUA A</logradouro><numero>1</numero><bairro>JARDIM</bairro><cidade>OUTRA</cidade>"
         "<uf>RJ</uf><cep>20000000</cep><email>m@x.com</email></DadosTomador>"
         "<DetalhesServico><codigo>06.01</codigo><descricao>Corte;Barba</descricao><valorServico>100.00"
         "</valorServico><aliquota>2.5%</aliquota><inss>1</inss><ir>2</ir><csll>3</csll><cofins>4</cofins>"
         "<pispasep>5</pispasep><issretido>0</issretido><obs>Linha 1;Linha 2</obs></DetalhesServico>"
         "<Totais><descontoCondicional>1.5</descontoCondicional><descontoIncondicional>2</descontoIncondicional>"
         "<valorDeducao>3</valorDeducao><BaseCalculo>94</BaseCalculo><valorIss>2.35</valorIss>"
         "<valorLiquidoNota>90</valorLiquidoNota><deducaoMaterial>7.25</deducaoMaterial></Totais></nfe>";
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Writer

// Three invoices whole: a person taker in the municipality, a company taker elsewhere
// with the tax retained by the taker, a Simples optant that is also a MEI and material
// deductions, and a foreign taker of a fixed monthly tax without emission date.
TEST(Prescon, GoldenJsonInvoices) {
  // Every case starts from the same Nota and mudar applies its differences, so a change to Nota
  // affects all three golden files.
  struct Caso {
    const char* arquivo;
    std::function<void(TNFSe&)> mudar;
  };
  // The first case changes nothing and pins the plain invoice; the other two each combine several
  // rules that DerivedMembers checks one at a time.
  const std::vector<Caso> casos = {
      {"prescon_nota_pf.json", [](TNFSe&) {}},
      {"prescon_nota_pj_retido.json",
       [](TNFSe& n) {
         n.Tomador.IdentificacaoTomador.Tipo = tpPJforaMunicipio;
         n.Tomador.IdentificacaoTomador.CpfCnpj = "33444555000100";
         n.Tomador.IdentificacaoTomador.InscricaoEstadual = "110042490114";
         n.Tomador.Endereco.CodigoMunicipio = "3550308";
         n.Servico.Valores.IssRetido = stRetencao;
         // Retained by a taker in another municipality: by the rules in DerivedMembers this gives
         // issRetido "1" and devidoNoLocal "0".
         n.Servico.ResponsavelRetencao = rtTomador;
         n.OptanteSimplesNacional = snSim;
         // With both flags on, the Simples option wins over the MEI: tipoEnquadramento is "N",
         // whereas the MEI flag alone gives "E".
         n.OptanteMEISimei = snSim;
         n.Servico.Valores.ValorInss = 1.1;
         n.Servico.Valores.ValorIr = 1.5;
         n.Servico.Valores.ValorCsll = 1;
         n.Servico.Valores.ValorCofins = 3;
         n.Servico.Valores.ValorPis = 0.65;
         n.Servico.Valores.ValorDeducoes = 20;
         // The two amounts add up to the 20 in ValorDeducoes, so the total and the separate
         // deductions agree. MaterialDeduction shows which of the two reaches deducaoMaterial.
         for (const auto& [tipo, valor] : {std::pair{tdMateriais, 12.5}, std::pair{tdMateriais, 7.5}}) {
           TDeducaoCollectionItem& d = *n.Servico.Deducao.New();
           d.TipoDeducao = tipo;
           d.ValorDeduzir = valor;
         }
         n.ConstrucaoCivil.Endereco.TipoLogradouro = "AV";
         n.ConstrucaoCivil.Endereco.Endereco = "DA OBRA";
         n.ConstrucaoCivil.Endereco.Numero = "500";
         n.ConstrucaoCivil.Endereco.CEP = "01310100";
       }},
      {"prescon_nota_exterior.json",
       [](TNFSe& n) {
         n.Tomador.IdentificacaoTomador.Tipo = tpPJforaPais;
         // Without a document only Tipo can tell what kind of taker this is, and tpPJforaPais
         // stands for one abroad.
         n.Tomador.IdentificacaoTomador.CpfCnpj.clear();
         n.Tomador.Endereco.xPais = "PORTUGAL";
         n.OptanteMEISimei = snSim;
         n.FrmRec = frmFixoMensal;
         // A zero date means no date: the member is written as an empty text, not as a formatted
         // date.
         n.DataEmissao = 0;
         n.OutrasInformacoes = "Pedido <7>";
       }},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.arquivo);
    Cenario s(Prescon());
    k.mudar(Nota(s));
    const std::string texto = Gerar(s);
    // One compact JSON text followed by one CR LF.
    ASSERT_TRUE(EndsStr("]\r\n", texto)) << texto;
    // The first LF must be the last character. A raw break from "Corte\r\nBarba" would be found
    // earlier, so this also proves that the breaks inside the texts were escaped.
    EXPECT_EQ(texto.find('\n'), texto.size() - 1);
    ConferirGolden(k.arquivo, texto);
  }
}

// Each case alters the common invoice and reads one member of the JSON as text. For the service
// code the dot and a leading zero go: "01.07" becomes "107" and "14.01" becomes "1401". A form of
// payment other than fixed monthly, including none at all, is expected as "F" in the cases here.
TEST(Prescon, DerivedMembers) {
  struct Caso {
    const char* nome;
    std::function<void(TNFSe&)> mudar;
    std::string membro, esperado;
  };
  // Returns a change that marks the tax as retained by the given party. The inner lambda captures
  // by copy because it runs after this call has returned; references to the parameters would
  // dangle by then.
  auto retido = [](TnfseResponsavelRetencao r, const std::string& MunicipioTomador) {
    return [=](TNFSe& n) {
      n.Servico.Valores.IssRetido = stRetencao;
      n.Servico.ResponsavelRetencao = r;
      n.Tomador.Endereco.CodigoMunicipio = MunicipioTomador;
    };
  };
  // Nota gives the issuer this same municipality code, so a taker with it counts as local. The
  // local-due flag is "1" when the tax is retained by the issuer, or by a taker from here; it is
  // "0" when a taker elsewhere retains it or when nothing is retained.
  const std::string aqui = std::to_string(kMunicipioTeste);
  // The scenario's invoice already carries a CPF, which is why the case that only sets Tipo to
  // tpPJdoMunicipio still expects "F". The kind tpPJforaPais is the exception to the document
  // rule: the CPF stays in place there and the result is still "E".
  const std::vector<Caso> casos = {
      // The kind the document states: a CPF a person's, a CNPJ a company's, whatever Tipo
      // says; without either, Tipo decides.
      {"person", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.Tipo = tpPF; }, "tipoDocTomador", "F"},
      {"CPF said to be a company's", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.Tipo = tpPJdoMunicipio; },
       "tipoDocTomador", "F"},
      {"CNPJ said to be a person's",
       [](TNFSe& n) {
         // The punctuation must not hide the kind of document: with its dots, slash and hyphen the
         // number is still recognised as a CNPJ and beats the tpPF below.
         n.Tomador.IdentificacaoTomador.CpfCnpj = "33.444.555/0001-00";
         n.Tomador.IdentificacaoTomador.Tipo = tpPF;
       },
       "tipoDocTomador", "J"},
      {"company here, no document",
       [](TNFSe& n) {
         // With the document gone the same Tipo that lost against the CPF above now decides, and
         // the result is "J".
         n.Tomador.IdentificacaoTomador.CpfCnpj.clear();
         n.Tomador.IdentificacaoTomador.Tipo = tpPJdoMunicipio;
       },
       "tipoDocTomador", "J"},
      {"company elsewhere", [](TNFSe& n) {
         n.Tomador.IdentificacaoTomador.CpfCnpj = "33444555000100";
         n.Tomador.IdentificacaoTomador.Tipo = tpPJforaMunicipio;
       },
       "tipoDocTomador", "J"},
      {"company abroad", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.Tipo = tpPJforaPais; }, "tipoDocTomador", "E"},
      {"retained by the taker elsewhere", retido(rtTomador, "3550308"), "issRetido", "1"},
      {"retained by the taker elsewhere: not due here", retido(rtTomador, "3550308"), "devidoNoLocal", "0"},
      {"retained by the taker here", retido(rtTomador, aqui), "issRetido", "1"},
      {"retained by the taker here: due here", retido(rtTomador, aqui), "devidoNoLocal", "1"},
      {"retained by the issuer elsewhere: due here", retido(rtPrestador, "3550308"), "devidoNoLocal", "1"},
      {"not retained", [](TNFSe& n) { n.Tomador.Endereco.CodigoMunicipio = "3550308"; }, "issRetido", "0"},
      {"not retained: due flag", [](TNFSe& n) { n.Tomador.Endereco.CodigoMunicipio = "3550308"; }, "devidoNoLocal",
       "0"},
      {"optant and MEI",
       [](TNFSe& n) {
         n.OptanteSimplesNacional = snSim;
         n.OptanteMEISimei = snSim;
       },
       "tipoEnquadramento", "N"},
      {"MEI only", [](TNFSe& n) { n.OptanteMEISimei = snSim; }, "tipoEnquadramento", "E"},
      {"neither", [](TNFSe&) {}, "tipoEnquadramento", ""},
      {"fixed monthly", [](TNFSe& n) { n.FrmRec = frmFixoMensal; }, "tipoIss", "M"},
      {"fixed yearly", [](TNFSe& n) { n.FrmRec = frmFixoAnual; }, "tipoIss", "F"},
      {"no form", [](TNFSe&) {}, "tipoIss", "F"},
      {"item 01.07", [](TNFSe& n) { n.Servico.ItemListaServico = "01.07"; }, "atividade", "107"},
      {"item 14.01", [](TNFSe& n) { n.Servico.ItemListaServico = "14.01"; }, "atividade", "1401"},
      {"zero emission date", [](TNFSe& n) { n.DataEmissao = 0; }, "DataEmissao", ""},
      {"emission date", [](TNFSe&) {}, "DataEmissao", "2024-03-15"},
      {"street with its kind", [](TNFSe&) {}, "logradouroTomador", "RUA DAS FLORES"},
      {"street without kind", [](TNFSe& n) { n.Tomador.Endereco.TipoLogradouro.clear(); }, "logradouroTomador",
       "DAS FLORES"},
      {"hash", [](TNFSe&) {}, "hashMd5", ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Prescon());
    k.mudar(Nota(s));
    const auto doc = Documento(s);
    // Stops the case before item 0 is read if the text does not hold exactly one invoice.
    ASSERT_EQ(doc->Count(), 1);
    EXPECT_EQ(doc->GetItemAsJSONObject(0)->GetAsString(k.membro), k.esperado);
  }
}

TEST(Prescon, MaterialDeduction) {
  struct Caso {
    const char* nome;
    TnfseSimNao materiais;
    std::vector<std::pair<TTipoDeducao, double>> deducoes;
    double esperado;
  };
  const std::vector<Caso> casos = {
      {"two material deductions: the first", snSim, {{tdMateriais, 12.5}, {tdMateriais, 7.5}}, 12.5},
      {"another kind before it", snSim, {{tdSubEmpreitada, 3}, {tdMateriais, 7.5}}, 7.5},
      {"material deductions off", snNao, {{tdMateriais, 12.5}}, 0},
      {"no material deduction", snSim, {{tdSubEmpreitada, 3}}, 0},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Prescon());
    TNFSe& n = Nota(s);
    // This switch overrides the list: with snNao a material deduction of 12.5 is still written as
    // 0.
    n.DeducaoMateriais = k.materiais;
    // The deductions are added in the order of the table, and that order matters because the first
    // material one wins.
    for (const auto& [tipo, valor] : k.deducoes) {
      TDeducaoCollectionItem& d = *n.Servico.Deducao.New();
      d.TipoDeducao = tipo;
      d.ValorDeduzir = valor;
    }
    EXPECT_DOUBLE_EQ(Documento(s)->GetItemAsJSONObject(0)->GetAsFloat("deducaoMaterial"), k.esperado);
  }
}

// ---------------------------------------------------------------------------------------
// Reader

TEST(Prescon, ReaderOfTheNFSeWithEitherHeader) {
  // Both spellings of the header element have to give the same invoice, so the whole set of checks
  // runs for each.
  for (const std::string cabecalho : {"NfeCabecario", "NfeCabecalho"}) {
    SCOPED_TRACE(cabecalho);
    Cenario s(Prescon());
    TNFSe n;
    // Starts with the other kind on purpose, so that the check for txmlNFSe proves that LerXML set
    // it.
    TtpXML tipo = txmlRPS;
    std::string tratado;
    ASSERT_TRUE(Provedor(s).LerXML(NFSeXml(cabecalho), n, tipo, tratado));
    EXPECT_EQ(tipo, txmlNFSe);
    EXPECT_EQ(n.Numero, "1234");
    EXPECT_EQ(n.CodigoVerificacao, "ABC9");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", n.DataEmissao), "15/03/2024");
    // The document has a single date, and the reader uses it for the period as well.
    EXPECT_EQ(n.Competencia, n.DataEmissao);
    // The sample carries notacancelada "1", which marks the note as cancelled.
    EXPECT_EQ(n.SituacaoNfse, snCancelado);
    EXPECT_EQ(n.Prestador.RazaoSocial, "SALAO & CIA");
    // There is no trade name in the document, so razaoSocial fills both names, with its "&amp;"
    // decoded.
    EXPECT_EQ(n.Prestador.NomeFantasia, "SALAO & CIA");
    EXPECT_EQ(n.Prestador.IdentificacaoPrestador.InscricaoMunicipal, "12345");
    // The issuer's town is read from municipio, although the same group also has a cidade; that
    // one goes to the place of service below.
    EXPECT_EQ(n.Prestador.Endereco.xMunicipio, "CIDADE TESTE");
    EXPECT_EQ(n.Prestador.Contato.Telefone, "1133334444");
    EXPECT_EQ(n.Tomador.IdentificacaoTomador.CpfCnpj, "12345678909");
    EXPECT_EQ(n.Tomador.IdentificacaoTomador.InscricaoEstadual, "ISENTO");
    EXPECT_EQ(n.Tomador.Endereco.xMunicipio, "OUTRA");
    EXPECT_EQ(n.Tomador.Contato.Email, "m@x.com");
    // The place of service comes from the issuer's group.
    EXPECT_EQ(n.ConstrucaoCivil.Endereco.Endereco, "AV OBRA");
    // The group has one numero, read for the place of service even though its street comes from
    // another element than the issuer's.
    EXPECT_EQ(n.ConstrucaoCivil.Endereco.Numero, "7");
    EXPECT_EQ(n.ConstrucaoCivil.Endereco.xMunicipio, "OBRALANDIA");
    EXPECT_EQ(n.ConstrucaoCivil.Endereco.xPais, "BRASIL");
    EXPECT_EQ(n.Servico.ItemListaServico, "06.01");
    // The XML gives only the code of the item, yet the description must be filled. Its wording is
    // left open here.
    EXPECT_NE(n.Servico.xItemListaServico, "");
    // The ';' in the document stands for a line break, in line with the QuebradeLinha the provider
    // configures, and comes out as CR LF.
    EXPECT_EQ(n.Servico.Discriminacao, "Corte\r\nBarba");
    EXPECT_EQ(n.OutrasInformacoes, "Linha 1\r\nLinha 2");
    const TValores& v = n.Servico.Valores;
    EXPECT_DOUBLE_EQ(v.Aliquota, 2.5);
    // The sum of inss, ir, csll, cofins and pispasep: 1 + 2 + 3 + 4 + 5 = 15.
    EXPECT_DOUBLE_EQ(v.RetencoesFederais, 15);
    // The sample's issretido is "0", the value that means no retention; ReaderEdges covers "1".
    EXPECT_EQ(v.IssRetido, stNormal);
    // The amount of the services is DetalhesServico's; the note's net amount is Totais'.
    EXPECT_DOUBLE_EQ(v.ValorServicos, 100);
    EXPECT_DOUBLE_EQ(v.ValorLiquidoNfse, 90);
    EXPECT_DOUBLE_EQ(v.DescontoCondicionado, 1.5);
    EXPECT_DOUBLE_EQ(v.BaseCalculo, 94);
    EXPECT_DOUBLE_EQ(v.ValorIss, 2.35);
    // The amount in deducaoMaterial becomes one deduction of its own. The 3 in valorDeducao adds
    // no second entry to the list.
    ASSERT_EQ(n.Servico.Deducao.Count(), 1);
    EXPECT_EQ(n.Servico.Deducao.Items(0)->TipoDeducao, tdMateriais);
    EXPECT_DOUBLE_EQ(n.Servico.Deducao.Items(0)->ValorDeduzir, 7.25);
  }
}

TEST(Prescon, ReaderEdges) {
  Cenario s(Prescon());
  {
    // Without a header nothing is read: the invoice keeps what it had.
    TNFSe n;
    n.Numero = "77";
    TtpXML tipo = txmlRPS;
    std::string tratado;
    // Renaming the opening and closing tags together keeps the text well formed. LerXML still
    // returns true and sets the kind, so true does not prove that data was read: even the issuer,
    // whose group is present, stays empty.
    ASSERT_TRUE(Provedor(s).LerXML(FastStringReplace(NFSeXml("NfeCabecario"), "NfeCabecario", "Outro", rfReplaceAll), n,
                                   tipo, tratado));
    EXPECT_EQ(tipo, txmlNFSe);
    EXPECT_EQ(n.Numero, "77");
    EXPECT_EQ(n.Prestador.RazaoSocial, "");
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorServicos, 0);
  }
  {
    // Without totals the service value stays; a retention flag other than "0" retains.
    const std::string x =
        "<nfe><NfeCabecario><numeroNota>5</numeroNota></NfeCabecario><DetalhesServico>"
        "<valorServico>100</valorServico><issretido>1</issretido></DetalhesServico></nfe>";
    TNFSe n;
    TtpXML tipo = txmlRPS;
    std::string tratado;
    ASSERT_TRUE(Provedor(s).LerXML(x, n, tipo, tratado));
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorServicos, 100);
    EXPECT_EQ(n.Servico.Valores.IssRetido, stRetencao);
    // Without Totais there is no deducaoMaterial, and no empty deduction may be added in its
    // place.
    EXPECT_EQ(n.Servico.Deducao.Count(), 0);
    // Totals without the note's total leave the service value as well.
    TNFSe t;
    // Reads into a fresh invoice, so neither value can be left over from the reading before. The
    // added group has valorIss alone.
    ASSERT_TRUE(Provedor(s).LerXML(
        FastStringReplace(x, "</nfe>", "<Totais><valorIss>5</valorIss></Totais></nfe>", rfReplaceAll), t, tipo,
        tratado));
    EXPECT_DOUBLE_EQ(t.Servico.Valores.ValorServicos, 100);
    EXPECT_DOUBLE_EQ(t.Servico.Valores.ValorIss, 5);
  }
  TNFSe n;
  TtpXML tipo = txmlRPS;
  std::string tratado;
  // EXPECT_THROW checks just the type, so the inner try compares the text and then throws the same
  // exception on. Without that rethrow the outer check would see no exception and fail.
  EXPECT_THROW(
      {
        try {
          Provedor(s).LerXML("", n, tipo, tratado);
        } catch (const std::exception& e) {
          EXPECT_STREQ(e.what(), "Arquivo xml não carregado.");
          throw;
        }
      },
      std::exception);
}

TEST(Prescon, RateText) {
  struct Caso {
    std::string texto;
    double esperado;
  };
  // Point and comma both separate decimals, and the percent sign and the spaces around it are
  // dropped: " 3.75 % " gives 3.75. A text without a number, or an empty one, gives 0 instead of
  // an exception.
  for (const Caso& k : {Caso{"2.5%", 2.5}, Caso{"2,5", 2.5}, Caso{" 3.75 % ", 3.75}, Caso{"5", 5}, Caso{"abc", 0},
                        Caso{"%", 0}, Caso{"", 0}}) {
    SCOPED_TRACE(k.texto);
    EXPECT_DOUBLE_EQ(TNFSeR_Prescon::LerAliquota(k.texto), k.esperado);
  }
}

// ---------------------------------------------------------------------------------------
// Provider

TEST(Prescon, Configuration) {
  Cenario s(Prescon());
  TVexaNFSeProviderPrescon& p = Provedor(s);
  const TConfigGeral& g = p.ConfigGeral();
  // This is the mode a send ends up with even when the caller asks for an asynchronous lot, as
  // SendAnswer checks through ModoEnvio.
  EXPECT_EQ(g.ModoEnvio, meLoteSincrono);
  EXPECT_TRUE(g.CancPreencherMotivo);
  // What is sent is JSON but what the query returns is XML, so the two kinds of saved file differ.
  // Other tests look for ".json" and "-nfse.xml" files and depend on these two values.
  EXPECT_EQ(g.FormatoArqRecibo, tfaJson);
  EXPECT_EQ(g.FormatoArqNota, tfaXml);
  EXPECT_TRUE(g.Autenticacao().RequerLogin);
  EXPECT_TRUE(g.Autenticacao().RequerChaveAutorizacao);
  EXPECT_TRUE(g.UseCertificateHTTP);
  // The reader tests expect this character to turn into CR LF in the description and in the
  // remarks.
  EXPECT_EQ(g.QuebradeLinha, ";");
  // Vectors are compared item by item, so the order of the services counts as well as the set.
  EXPECT_EQ(ServicosOferecidos(p), (std::vector<std::string>{"EnviarLoteAssincrono", "ConsultarRps",
                                                             "ConsultarFaixaNfse", "CancelarNfse", "GerarToken"}));
}

// Every operation in both environments: the SOAP operations on the send address with an
// empty action and their string parameters, the NFS-e fetched with a GET of the query
// address.
TEST(Prescon, GoldenRequestsOfEveryOperation) {
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao ? "producao" : "homologacao");
    Cenario s(Prescon(producao));
    Nota(s);
    std::string tabela;
    // Adds the latest request to the table under a title, so it must run right after its
    // operation. The ASSERT leaves only this lambda, not the test; it keeps Ultima from being
    // called on an empty list.
    auto registrar = [&](const std::string& Titulo) {
      ASSERT_FALSE(s.http->Requisicoes().empty());
      tabela += DescreverRequisicao(Titulo, s.Ultima());
    };
    // The transport gives the queued answers in order.
    Responder(s, "getNextInvoice", "1234");
    Responder(s, "setInvoice", "Sucesso Nota: 1234 cod.Autenticação: ABC9 enviada");
    s.ResponderTexto(NFSeXml("NfeCabecario"));
    Responder(s, "setCancelNfeOnly", "Notas canceladas com sucesso");
    Responder(s, "getToken", std::string(32, 'a'));
    ProximoNumero(s);
    registrar("getNextInvoice");
    s.c.Emitir("1", meAutomatico, false);
    registrar("setInvoice");
    // The code has a space and a slash so that the golden table also records how they are encoded
    // in the address.
    s.c.ConsultarNFSePorRps("10", "A", "1", "AB C/9");
    registrar("nota_fiscal_xml");
    Cancelar(s, "1234", "Emitida por engano");
    registrar("setCancelNfeOnly");
    s.c.GerarToken();
    registrar("getToken");
    // A count other than five would mean that an operation sent something extra or nothing, and
    // the request read by index below would then be another one.
    ASSERT_EQ(s.http->Requisicoes().size(), 5u);
    TWebServices& w = s.c.WebService();
    // The golden table covers only the requests; this loop makes sure that no operation recorded
    // an error while its request looked right.
    for (const TNFSeWebserviceResponse* r : std::vector<const TNFSeWebserviceResponse*>{
             &w.Emite(), &w.ConsultaNFSe(), &w.ConsultaNFSeporRps(), &w.CancelaNFSe(), &w.GerarToken()})
      EXPECT_EQ(CodigosErro(*r), std::vector<std::string>{});
    EXPECT_EQ(s.http->Requisicoes()[2].Method, "GET");
    EXPECT_EQ(s.http->Requisicoes()[2].Body, "");
    // Each environment has its own golden file, since the addresses differ.
    ConferirGolden(producao ? "prescon_requisicoes_producao.txt" : "prescon_requisicoes_homologacao.txt", tabela);
  }
}

// The invoice needs its NFS-e number before it goes: the next-number query gives it.
TEST(Prescon, SendNeedsTheNumberFromTheNextNumberQuery) {
  // None of the three is a usable number: missing, zero, and not numeric.
  for (const std::string numero : {"", "0", "abc"}) {
    SCOPED_TRACE("numero '" + numero + "'");
    Cenario s(Prescon());
    // The first invoice is complete and the second is not. Nothing at all may be sent, so one bad
    // invoice holds back the whole lot and gives one single message.
    Nota(s, "1234");
    Nota(s, numero);
    s.c.Emitir("1", meAutomatico, false);
    EXPECT_EQ(Itens(s.c.WebService().Emite().Erros()), (std::vector<Item>{{"X999", kSemNumero}}));
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
  Cenario s(Prescon());
  TNFSe& n = Nota(s, "");
  Responder(s, "getNextInvoice", "1234");
  Responder(s, "setInvoice", "Sucesso Nota: 1234 cod.Autenticação: ABC9 enviada");
  ProximoNumero(s);
  // The number is taken from this response before the send, while it still describes the query.
  const TNFSeConsultaNFSeResponse& q = s.c.WebService().ConsultaNFSe();
  EXPECT_TRUE(q.Sucesso);
  EXPECT_EQ(q.NumeroNota, "1234");
  // The query does not number the invoice itself; the caller has to copy the answer into it.
  // Without this line the send would stop with the X999 text checked above.
  n.Numero = q.NumeroNota;
  s.c.Emitir("1", meAutomatico, false);
  ASSERT_EQ(s.http->Requisicoes().size(), 2u);
  // TextoEm follows the element names down the envelope and returns the text with the XML escaping
  // undone, so it can be parsed as JSON directly.
  const std::string lote = TextoEm(s.Ultima().Body, {"Body", "setInvoice", "strJsonInvoice"});
  EXPECT_EQ(TVexaJSONArray::Parse(lote)->GetItemAsJSONObject(0)->GetAsString("NumeroNota"), "1234");
  EXPECT_TRUE(s.c.WebService().Emite().Sucesso);
}

// The first missing value stops each operation before anything is sent.
TEST(Prescon, ChecksBeforeSending) {
  // Each case pairs a change in the configuration with a call and with the response object that
  // call fills; the code is the one error expected in it.
  struct Caso {
    const char* nome;
    std::function<void(Cenario&)> executar;
    std::function<const TNFSeWebserviceResponse&(Cenario&)> resposta;
    std::function<void(TEmitenteConfNFSe&)> mudar;
    std::string codigo;
  };
  // These lambdas state a reference as their return type. Left to deduction they would return a
  // copy of the response instead of the scenario's own object.
  auto emite = [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().Emite(); };
  auto faixa = [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); };
  auto rps = [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); };
  auto canc = [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); };
  auto token = [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().GerarToken(); };
  // Used also in cases about another missing value, to show which check comes first.
  auto semChave = [](TEmitenteConfNFSe& e) { e.WSChaveAutoriz.clear(); };
  auto nada = [](TEmitenteConfNFSe&) {};
  auto enviar = [](Cenario& s) {
    Nota(s);
    s.c.Emitir("1", meAutomatico, false);
  };
  // The code is captured by copy, because the returned function runs later, in the loop.
  auto consultarRps = [](const std::string& Codigo) {
    return [=](Cenario& s) { s.c.ConsultarNFSePorRps("10", "A", "1", Codigo); };
  };
  auto cancelar = [](const std::string& Numero, const std::string& Motivo) {
    return [=](Cenario& s) { Cancelar(s, Numero, Motivo); };
  };
  // Several cases lack two values to pin the order of the checks. Cancelling without a number or a
  // motive reports X108 or X110 although the key is missing too, so the key comes after both. The
  // token operation looks at the registration (X129) before the password (X120).
  const std::vector<Caso> casos = {
      {"send without key", enviar, emite, semChave, "X125"},
      {"next number without key", ProximoNumero, faixa, semChave, "X125"},
      {"query without key", consultarRps("AB12"), rps, semChave, "X125"},
      {"query without code", consultarRps(""), rps, nada, "X117"},
      {"cancel without number", cancelar("", "motivo"), canc, semChave, "X108"},
      {"cancel without motive", cancelar("12", ""), canc, semChave, "X110"},
      {"cancel without key", cancelar("12", "motivo"), canc, semChave, "X125"},
      {"cancel without registration", cancelar("12", "motivo"), canc, [](TEmitenteConfNFSe& e) { e.InscMun.clear(); },
       "X129"},
      {"token without registration", [](Cenario& s) { s.c.GerarToken(); }, token,
       [](TEmitenteConfNFSe& e) {
         e.InscMun.clear();
         e.WSSenha.clear();
       },
       "X129"},
      {"token without password", [](Cenario& s) { s.c.GerarToken(); }, token,
       [](TEmitenteConfNFSe& e) { e.WSSenha.clear(); }, "X120"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Prescon());
    // The change must come before the operation, which reads the configuration when it runs.
    k.mudar(s.c.Configuracoes().Geral().Emitente());
    k.executar(s);
    // Exactly one code is expected, even where two values are missing: the first failed check ends
    // the operation.
    EXPECT_EQ(CodigosErro(k.resposta(s)), std::vector<std::string>{k.codigo});
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// Which "retorno" texts are the service's messages, per operation, and the items they
// record (code = the message, text from the code table).
TEST(Prescon, ServiceMessagesPerOperation) {
  struct Caso {
    const char* operacao;
    std::string retorno;
    std::vector<Item> erros;
  };
  // The same 32 characters are a valid answer for getToken and an unknown message for setInvoice,
  // so the rule depends on the operation.
  const std::string chave(32, 'Z');
  // For a send, a "Sucesso" with its capital letter or a JSON text is an answer, but "sucesso" is
  // a message. A cancellation must match its sentence exactly; one more full stop makes it a
  // message. The next number may not be "0". A token needs 32 characters without a space: 31 fail,
  // and so do 15 + 1 + 16 with a space between.
  const std::vector<Caso> casos = {
      {"setInvoice", "Sucesso Nota: 1 cod.Autenticação: X enviada", {}},
      {"setInvoice", "[{\"numeroNota\":\"1\"}]", {}},
      {"setInvoice", "{\"ok\":1}", {}},
      {"setInvoice", "S003", {{"S003", "Campo DataEmissao não encontrado no arquivo JSON"}}},
      {"setInvoice", "S001-x", {{"S001-x", "Campo im não encontrado no arquivo JSON"}}},
      {"setInvoice", "erro", {{"erro", kErroGenerico}}},
      {"setInvoice", "sucesso", {{"sucesso", ""}}},
      {"setInvoice", chave, {{chave, ""}}},
      {"setCancelNfeOnly", "Notas canceladas com sucesso", {}},
      {"setCancelNfeOnly", "Notas canceladas com sucesso.", {{"Notas canceladas com sucesso.", ""}}},
      {"getNextInvoice", "57", {}},
      {"getNextInvoice", "0", {{"0", ""}}},
      {"getToken", chave, {}},
      {"getToken",
       std::string(15, 'Z') + " " + std::string(16, 'Z'),
       {{std::string(15, 'Z') + " " + std::string(16, 'Z'), ""}}},
      {"getToken", std::string(31, 'Z'), {{std::string(31, 'Z'), ""}}},
      {"getToken",
       "L001",
       {{"L001",
         "Usuário ou senha inválidos. Verificar com o responsável do uso do sistema se os dados de usuário e "
         "senha estão corretos"}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.operacao) + ": " + k.retorno);
    Cenario s(Prescon());
    Responder(s, k.operacao, k.retorno);
    const TNFSeWebserviceResponse* r = nullptr;
    // Held as a string so that the comparisons below look at the text and not at pointers.
    const std::string op = k.operacao;
    if (op == "setInvoice") {
      Nota(s);
      s.c.Emitir("1", meAutomatico, false);
      r = &s.c.WebService().Emite();
    } else if (op == "setCancelNfeOnly") {
      Cancelar(s, "12", "motivo");
      r = &s.c.WebService().CancelaNFSe();
    } else if (op == "getNextInvoice") {
      ProximoNumero(s);
      r = &s.c.WebService().ConsultaNFSe();
    } else {
      // The last branch takes whatever name is left, here getToken. A new operation in the table
      // needs a branch of its own above.
      s.c.GerarToken();
      r = &s.c.WebService().GerarToken();
    }
    // The code keeps the whole message, as in "S001-x", while the description is found by the part
    // before the hyphen. A message without an entry in the table is still recorded, with an empty
    // description.
    EXPECT_EQ(Itens(r->Erros()), k.erros);
    // A message with no known text fails the operation just like a known one.
    EXPECT_EQ(r->Sucesso, k.erros.empty());
  }
}

// The lookup needs no scenario and sends nothing. It gives an empty text for an unknown code, and
// the texts are compared letter by letter, spaces included.
TEST(Prescon, ResultCodeTexts) {
  struct Caso {
    std::string codigo, texto;
  };
  // What follows a hyphen is ignored, so "S045-7" is looked up as S045. NF and DT need nothing but
  // digits after them, which go into the sentence as they stand: "NF00123" keeps its zeros,
  // "DT5-abc" gives 5, while "DTx" and "NF12a" give nothing. ATV is matched in capitals only,
  // unlike the word for the general error.
  const std::vector<Caso> casos = {
      {"L002", "Erro interno. Entrar em contato com o suporte da Prescon Informaática."},
      {"S000", "Erro na estrutura do JSON"},
      {"S002", "Campo NumeroNota não encontrado no arquivo JSON"},
      {"S025", "Campo observação não encontrado no arquivo JSON"},
      {"S037", "Campo deducaoMaterial não encontrado no arquivo JSON"},
      {"S024", ""},
      {"S036", ""},
      {"S9999",
       "Erro no formato do arquivo enviado. Verificar se o JSON enviado está de acordo, com os campos "
       "definidos na documentação."},
      {"S045-7",
       "Consta numeração no arquivo enviado que já foi gravada no banco de dados. Verificar o arquivo "
       "enviado, se as numerações contidas no JSON enviado encontram-se gravadas no sistema"},
      {"ATV",
       "Consta no arquivo enviado notas onde o código de atividade mencionada não pertence a empresa. "
       "Verificar as atividades que podem ser utilizadas no envio, no menu->Relatórios->Minhas Atividades, "
       "do sistema Web."},
      {"atv", ""},
      {"NF00123",
       "Erro na sequência das Notas Fiscais onde 00123 é o número da NF. Verificar com o responsável pela "
       "geração do  arquivo JSON se a numeração das notas fiscais estão de forma sequencial."},
      {"DT5-abc",
       "Erro na sequência das Data onde 5 é o número da NF. Verificar com o responsável pela geração do "
       "arquivo JSON se data de emissão está de forma sequencial."},
      {"DTx", ""},
      {"NF12a", ""},
      {"ERRO", kErroGenerico},
      {"Erro-9", kErroGenerico},
      {"ERROS", ""},
      {"XYZ", ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.codigo);
    EXPECT_EQ(TVexaNFSeProviderPrescon::GetDescricaoErro(k.codigo), k.texto);
  }
}

TEST(Prescon, SendAnswer) {
  struct Caso {
    const char* nome;
    std::string retorno;
    std::string numero, codigo, link;
  };
  const std::string link = "https://producao.cidade.teste/usuario/nNotaFiscal/notaFiscalPdf.php?codigo=ABC9&exibir=1";
  // The code ends at the next space or at the end of the text. The link needs both parts: with the
  // number "abc" the code ABC9 is still read, but the number and the link stay empty.
  const std::vector<Caso> casos = {
      {"number and code", "Sucesso Nota: 1234 cod.Autenticação: ABC9 enviada", "1234", "ABC9", link},
      {"the code ends the text", "Sucesso Nota: 1234 cod.Autenticação: ABC9", "1234", "ABC9", link},
      {"no code", "Sucesso Nota: 1234 enviada", "1234", "", ""},
      {"number not a number", "Sucesso Nota: abc cod.Autenticação: ABC9 enviada", "", "ABC9", ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Prescon());
    Nota(s);
    Responder(s, "setInvoice", k.retorno);
    s.c.Emitir("1", meAutomatico, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    // A missing number or code does not fail the send, so callers have to check these fields
    // before they use them.
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.NumeroNota, k.numero);
    EXPECT_EQ(r.CodigoVerificacao, k.codigo);
    EXPECT_EQ(r.Link, k.link);
    // No query follows the send to fill in what the answer lacked.
    EXPECT_EQ(s.http->Requisicoes().size(), 1u);
  }
  {
    // Asked for as an asynchronous lot with the lot query after sending: the answer
    // carries the NFS-e and no lot query follows.
    Cenario s(Prescon());
    // Together with the asynchronous mode asked for below, this would call for a lot query after
    // the send if the provider kept that mode.
    s.c.Configuracoes().Geral().ConsultaLoteAposEnvio = true;
    Nota(s);
    Responder(s, "setInvoice", "Sucesso Nota: 1234 cod.Autenticação: ABC9 enviada");
    s.c.Emitir("7", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_EQ(r.NumeroNota, "1234");
    // The lot number is the one the caller gave, not something read from the answer.
    EXPECT_EQ(r.NumeroLote, "7");
    EXPECT_EQ(r.ModoEnvio, meLoteSincrono);
    EXPECT_EQ(s.http->Requisicoes().size(), 1u);
    // The response of the lot query was never filled, so it must hold no errors either.
    EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaLoteRps()), std::vector<std::string>{});
  }
  struct Falha {
    const char* nome;
    std::string resposta;
    std::vector<std::string> codigos;
  };
  // A well-formed envelope without the element of this operation gives X202, even though its
  // retorno says "Sucesso"; a text that is not XML at all gives X999.
  const std::vector<Falha> falhas = {
      {"other element", EnvelopeResposta("<outro><retorno>Sucesso</retorno></outro>"), {"X202"}},
      {"not XML", "Sucesso Nota: 1", {"X999"}},
  };
  for (const Falha& k : falhas) {
    SCOPED_TRACE(k.nome);
    Cenario s(Prescon());
    Nota(s);
    s.ResponderTexto(k.resposta);
    s.c.Emitir("1", meAutomatico, false);
    EXPECT_EQ(CodigosErro(s.c.WebService().Emite()), k.codigos);
    EXPECT_FALSE(s.c.WebService().Emite().Sucesso);
  }
}

TEST(Prescon, NextNumberCancellationAndTokenAnswers) {
  Cenario s(Prescon());
  // Has 32 characters and mixes small and capital letters, so it passes as a token and would
  // reveal a change of case.
  const std::string chave = "0123456789abcdef0123456789ABCDEF";
  // The transport gives the queued answers in order.
  Responder(s, "getNextInvoice", "57");
  // The envelope is valid but has no answer element for the operation. The same body gives X213
  // for the next number and the token, and X209 for a cancellation.
  s.ResponderTexto(EnvelopeResposta("<outro/>"));
  Responder(s, "setCancelNfeOnly", "Notas canceladas com sucesso");
  s.ResponderTexto(EnvelopeResposta("<outro/>"));
  Responder(s, "getToken", chave);
  Responder(s, "getNextInvoice", "58");
  s.ResponderTexto(EnvelopeResposta("<outro/>"));

  ProximoNumero(s);
  EXPECT_EQ(s.c.WebService().ConsultaNFSe().NumeroNota, "57");
  ProximoNumero(s);
  EXPECT_EQ(Itens(s.c.WebService().ConsultaNFSe().Erros()),
            (std::vector<Item>{{"X213", "Não foi retornado nenhum Token."}}));

  Cancelar(s, "12", "motivo");
  EXPECT_TRUE(s.c.WebService().CancelaNFSe().Sucesso);
  // On success the sentence of the service is kept as the message of the cancellation.
  EXPECT_EQ(s.c.WebService().CancelaNFSe().RetCancelamento().MsgCanc, "Notas canceladas com sucesso");
  Cancelar(s, "12", "motivo");
  EXPECT_EQ(CodigosErro(s.c.WebService().CancelaNFSe()), std::vector<std::string>{"X209"});

  s.c.GerarToken();
  EXPECT_TRUE(s.c.WebService().GerarToken().Sucesso);
  EXPECT_EQ(s.c.WebService().GerarToken().Token, chave);
  // The token is only handed to the caller: the requests keep the configured key.
  ProximoNumero(s);
  EXPECT_EQ(s.c.WebService().ConsultaNFSe().NumeroNota, "58");
  // If the returned token replaced the configured key, this request would carry it instead of
  // kChave.
  EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", "getNextInvoice", "strToken"}), kChave);
  s.c.GerarToken();
  EXPECT_EQ(CodigosErro(s.c.WebService().GerarToken()), std::vector<std::string>{"X213"});
  // The failed call must not leave the token of the earlier successful one behind.
  EXPECT_EQ(s.c.WebService().GerarToken().Token, "");
}

// Texts reach the service as they were: a lot of two invoices is two JSON arrays, each
// followed by a line break; a motive with quotes, '&' and '<' survives the envelope and
// the JSON.
TEST(Prescon, TextsArriveIntact) {
  {
    Cenario s(Prescon());
    Nota(s, "1234");
    // Changes the second invoice only, so the two lines of the lot can be told apart.
    Nota(s, "1235").Tomador.RazaoSocial = "Joao <Jr> & \"filhos\"";
    Responder(s, "setInvoice", "Sucesso");
    s.c.Emitir("1", meAutomatico, false);
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    const std::string& corpo = s.Ultima().Body;
    // Searched in the raw body, because a parser would turn the reference back into a line feed.
    // Written as &#10; the break between the two arrays shows up in the text of the request.
    EXPECT_NE(corpo.find("}]&#10;[{"), std::string::npos) << corpo;
    EXPECT_NE(corpo.find("}]&#10;</strJsonInvoice>"), std::string::npos) << corpo;
    const std::string lote = TextoEm(corpo, {"Body", "setInvoice", "strJsonInvoice"});
    // Two lines that both end in LF split into three parts, the last one empty. A raw break inside
    // one of the JSON texts would add more parts.
    const std::vector<std::string> linhas = Split('\n', lote);
    ASSERT_EQ(linhas.size(), 3u) << lote;
    EXPECT_EQ(linhas[2], "");
    // The generated text ends in CR LF and the line-break step made it a single LF, which Split
    // took away. Putting CR LF back allows a comparison with the text generated directly.
    EXPECT_EQ(linhas[0] + "\r\n", Gerar(s, 0));
    EXPECT_EQ(linhas[1] + "\r\n", Gerar(s, 1));
    EXPECT_EQ(TVexaJSONArray::Parse(linhas[1])->GetItemAsJSONObject(0)->GetAsString("NomeTomador"),
              "Joao <Jr> & \"filhos\"");
    // This break was escaped inside the JSON, so the step that rewrites raw line breaks did not
    // touch it and it is still CR LF.
    EXPECT_EQ(TVexaJSONArray::Parse(linhas[0])->GetItemAsJSONObject(0)->GetAsString("descricao"), "Corte\r\nBarba");
    EXPECT_EQ(TextoEm(corpo, {"Body", "setInvoice", "strToken"}), kChave);
  }
  // The second motive adds quotes, which matter to the JSON, to the characters that matter to the
  // XML.
  for (const std::string motivo : {"A & <B>", "Nota \"errada\" & <refeita>"}) {
    SCOPED_TRACE(motivo);
    Cenario s(Prescon());
    Responder(s, "setCancelNfeOnly", "Notas canceladas com sucesso");
    Cancelar(s, "12", motivo);
    // The motive goes through two layers of escaping: TextoEm undoes the one of the envelope, and
    // parsing undoes the one of the JSON.
    const std::string pedido = TextoEm(s.Ultima().Body, {"Body", "setCancelNfeOnly", "strJsonCancelInvoice"});
    const auto json = TVexaJSONArray::Parse(pedido);
    ASSERT_EQ(json->Count(), 1);
    TVexaJSONObject& o = *json->GetItemAsJSONObject(0);
    // The test did not pass the registration with the cancellation; the provider adds it.
    EXPECT_EQ(o.GetAsString("im"), "12345");
    EXPECT_EQ(o.GetAsString("numeroNota"), "12");
    EXPECT_EQ(o.GetAsString("motivoCancelamento"), motivo);
  }
}

// The line-break step: the UTF-8 declaration in front of the JSON goes, every line break
// becomes one LF, a blank text stays as it is.
TEST(Prescon, LineBreakStep) {
  Cenario s(Prescon());
  struct Caso {
    std::string entrada, saida;
  };
  // CR LF counts as one break and a lone CR as another, so "[1]\r\n[2]\r[3]\n" has three. A
  // "<?xml?>" within a JSON string stays, because only a declaration at the start is removed.
  for (const Caso& k : {Caso{"<?xml version=\"1.0\" encoding=\"UTF-8\"?>[{\"a\":\"x\"}]\r\n", "[{\"a\":\"x\"}]\n"},
                        Caso{"[1]\r\n[2]\r[3]\n", "[1]\n[2]\n[3]\n"},
                        Caso{"[{\"a\":\"<?xml?>\"}]", "[{\"a\":\"<?xml?>\"}]"}, Caso{" \r\n", " \r\n"}}) {
    SCOPED_TRACE(k.entrada);
    EXPECT_EQ(Provedor(s).AplicarLineBreak(k.entrada, ""), k.saida);
  }
}

// The NFS-e fetched by its verification code (percent-encoded in the address) is loaded
// into the invoice sent with that number, or into a new one, and saved.
TEST(Prescon, NFSeByVerificationCode) {
  {
    Cenario s(Prescon());
    // Without saving switched on there would be no file for the checks further down to read.
    s.c.Configuracoes().Arquivos().Salvar = true;
    Nota(s, "1234");
    s.ResponderTexto(FastStringReplace(NFSeXml("NfeCabecalho", "1234"), "SALAO", "SALÃO", rfReplaceAll));
    s.c.ConsultarNFSePorRps("10", "A", "1", "A B&C=1");
    // Unescaped, the '&' in the code would begin a new parameter and the code would arrive cut
    // short as "A B". The number, series and type of the RPS do not appear in the address.
    EXPECT_EQ(s.Ultima().URL, std::string(kConsultaPro) + "?codigo=A%20B%26C%3D1&nome=xml");
    const TNFSeConsultaNFSeporRpsResponse& r = s.c.WebService().ConsultaNFSeporRps();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_TRUE(r.Sucesso);
    // The number in the answer, 1234, equals that of the invoice already present, so the note is
    // loaded into it and the list does not grow.
    ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
    const TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
    EXPECT_EQ(nota.NFSe().CodigoVerificacao, "ABC9");
    EXPECT_EQ(nota.NFSe().Prestador.RazaoSocial, "SALÃO & CIA");
    // The NFS-e is saved as the XML document it is, and reads back whole.
    ASSERT_TRUE(EndsStr("-nfse.xml", nota.NomeArq)) << nota.NomeArq;
    ASSERT_TRUE(std::filesystem::exists(nota.NomeArq)) << nota.NomeArq;
    TNFSe lida;
    TtpXML tipo = txmlRPS;
    std::string tratado;
    // Reading the file back shows that the accented letter and the escaped '&' both survived the
    // saving.
    ASSERT_TRUE(Provedor(s).LerXML(testsupport::ReadFile(nota.NomeArq), lida, tipo, tratado));
    EXPECT_EQ(lida.Prestador.RazaoSocial, "SALÃO & CIA");
    EXPECT_EQ(lida.Numero, "1234");
  }
  {
    Cenario s(Prescon());
    Nota(s, "1234");
    s.ResponderTexto(NFSeXml("NfeCabecario", "999"));
    s.c.ConsultarNFSePorRps("10", "A", "1", "AB12");
    EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaNFSeporRps()), std::vector<std::string>{});
    // Number 999 matches no invoice in the list, so the note becomes a second entry and the one
    // numbered 1234 keeps its empty verification code.
    ASSERT_EQ(s.c.NotasFiscais().Count(), 2);
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().CodigoVerificacao, "");
    EXPECT_EQ(s.c.NotasFiscais().Items(1)->NFSe().Numero, "999");
  }
  {
    // A document in Windows-1252 without declaration is read as such.
    Cenario s(Prescon());
    // The declaration has to go before the conversion, since it names UTF-8 and would contradict
    // the bytes that follow. The check below then expects the name in the same encoding as the
    // literals of this test.
    s.ResponderTexto(NativeStringToAnsi(
        RemoverDeclaracaoXML(FastStringReplace(NFSeXml("NfeCabecario"), "SALAO", "SALÃO", rfReplaceAll))));
    s.c.ConsultarNFSePorRps("10", "A", "1", "AB12");
    EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaNFSeporRps()), std::vector<std::string>{});
    ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Prestador.RazaoSocial, "SALÃO & CIA");
  }
  // One answer is not XML and the other leaves its elements open. Both give X215, and no
  // half-filled invoice may stay in the list.
  for (const std::string resposta : {"pagina sem nota", "<nfe><aberta>"}) {
    SCOPED_TRACE(resposta);
    Cenario s(Prescon());
    s.ResponderTexto(resposta);
    s.c.ConsultarNFSePorRps("10", "A", "1", "AB12");
    EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaNFSeporRps()), std::vector<std::string>{"X215"});
    EXPECT_EQ(s.c.NotasFiscais().Count(), 0);
  }
}

// The key and the password go out intact but never reach a saved file, nor does the
// key the token operation returns.
TEST(Prescon, SecretsMaskedInSavedFiles) {
  Cenario s(Prescon());
  TConfiguracoesNFSe& cfg = s.c.Configuracoes();
  // All three save switches are on, so that as many files as possible are written and searched.
  cfg.Geral().Salvar = true;
  cfg.WebServices().Salvar = true;
  cfg.Arquivos().Salvar = true;
  Nota(s);
  // Differs from the configured key and password, so a hit in a file can be traced to the answer.
  // It has 32 characters, which getToken requires; a shorter text would be taken for a message.
  const std::string recebida = "QwErTyUiOpAsDfGhJkLzXcVbNm123456";
  Responder(s, "setInvoice", "Sucesso Nota: 1234 cod.Autenticação: ABC9 enviada");
  Responder(s, "getToken", recebida);
  s.c.Emitir("1", meAutomatico, false);
  s.c.GerarToken();
  // Builds and saves a lot without sending it: the count of requests below stays at two.
  s.c.GerarLote("2");
  EXPECT_EQ(ArquivosTerminadosEm(s.dir.path(), "2-env-lot.xml").size(), 1u);
  ASSERT_EQ(s.http->Requisicoes().size(), 2u);
  // The masking must touch the files alone, so the request itself has to hold the real password.
  EXPECT_EQ(TextoEm(s.http->Requisicoes()[1].Body, {"Body", "getToken", "strSenha"}), kSenha);
  EXPECT_EQ(s.c.WebService().GerarToken().Token, recebida);
  // The escaped spellings are listed beside the plain ones because a saved envelope holds the key
  // as "K&amp;&lt;9", where a search for the plain text would find nothing.
  const ArquivosSalvos a =
      ConferirArquivosSalvos(s.dir.path(), {"K&amp;&lt;9", "s&amp;&lt;1", kChave, kSenha, recebida}, "********");
  // The send and token requests, their answers, and the lot file.
  EXPECT_GE(a.Mascarados, 5) << a.Total;
  // The saved RPS is the JSON alone.
  const auto rps = ArquivosTerminadosEm(s.dir.path(), ".json");
  ASSERT_FALSE(rps.empty());
  bool achou = false;
  for (const auto& f : rps) {
    const std::string t = testsupport::ReadFile(f);
    // Other JSON files may have been saved as well, so only those that begin like an invoice are
    // examined.
    if (!StartsStr("[{\"im\"", t)) continue;
    achou = true;
    EXPECT_EQ(t.find("<?xml"), std::string::npos);
  }
  // Without this check the test would pass even if the loop had skipped every file.
  EXPECT_TRUE(achou);
}

TEST(Prescon, MissingAddressOfTheEnvironment) {
  // The options have to be changed before the scenario is built from them. Both steps are needed:
  // one leaves out the default addresses, the other drops the query addresses that Prescon adds.
  OpcoesCenario o = Prescon(false);
  o.ComEnderecos = false;
  o.Catalogo.clear();
  Cenario s(o);
  ProximoNumero(s);
  // The item is compared with its third text too, the advice for the user. That text names the
  // entries with the Hom prefix because the scenario runs in the test environment, and offers both
  // the entry for all operations and the one for this operation.
  EXPECT_EQ(Itens(s.c.WebService().ConsultaNFSe().Erros()),
            (std::vector<Item>{{"X999", FaltaEndereco("Prescon", false, "ConsultarNFSePorFaixa").Descricao,
                                "Acrescente a linha \"HomRecepcionar=<endereço do serviço>\" (todas as operações) ou "
                "\"HomConsultarNFSePorFaixa=<endereço da operação>\" à seção [9999901] (Cidade Teste) ou à seção [Prescon] "
                "(todos os municípios do provedor) do catálogo de municípios da instalação "
                "(VexaNFSeXServicos.ini)."}}));
  // The missing address is found before anything goes out.
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
