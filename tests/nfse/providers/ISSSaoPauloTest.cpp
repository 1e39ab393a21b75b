// The ISSSaoPaulo family's documents: the RPS writer (golden texts, layout rules, the
// official schema), the reader of the service's "NFe" answers and of the RPS, writer and
// reader as inverses, and the RPS and cancellation signatures checked with openssl
// against the certificate's public key.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "ISSSaoPaulo.GravarXml.hpp"
#include "ISSSaoPaulo.LerXml.hpp"
#include "ISSSaoPaulo.Provider.hpp"
#include "TestCerts.hpp"
#include "TestSupport.hpp"
#include "VexaDFeSSL.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Checks a provider by round trips through its own objects: a fixture builds a component
// configured for one municipality, and its helpers turn an invoice into RPS text or text into an
// invoice. One sample invoice feeds the writer, round-trip and RPS signature tests, which change a
// few fields and compare the result with literal text, so altering the sample changes many
// expectations at once. The reader tests start from a fixed answer text or a shared sample. The
// signature tests first compare the plain summary with fixed columns, then sign it and have an
// external openssl process verify the bytes.
constexpr int kSaoPaulo = 3550308;
// Goes into the fixture's ProNameSpace parameter and is compared with the lot's namespace in the
// settings test. The golden texts spell the same address out by hand, so a change here has to be
// made there too.
constexpr const char* kNameSpace = "http://www.prefeitura.sp.gov.br/nfe";
// Relative to testsupport::SharedDir(); the schema test joins the two.
constexpr const char* kPasta = "schemas/providers_uninfe_via_nfselib/PAULISTANA";

const testsupport::TestCert& Certificado() {
  // Both objects are function statics, so the certificate is generated once, on first use, and
  // shared by the tests of the process. The directory is declared first and therefore destroyed
  // last, which keeps the PFX and certificate files on disk for as long as their paths can be
  // used.
  static testsupport::TempDir dir;
  static const testsupport::TestCert cert = testsupport::MakeTestCert(dir.path(), "empresa");
  return cert;
}

// The invoice of the signature example: IM 1234567, series A, RPS 15 of 5 March 2024,
// taxed in the municipality, normal, ISS not withheld, services 1000.00, item 01.07 and
// a taker with a CNPJ.
void Preencher(TNFSe& n) {
  // Seven digits on purpose: the XML carries them as they are, while the signature summary fills
  // them to eight, 01234567.
  n.Prestador.IdentificacaoPrestador.InscricaoMunicipal = "1234567";
  n.IdentificacaoRps.Serie = "A";
  n.IdentificacaoRps.Numero = "15";
  n.IdentificacaoRps.Tipo = trRPS;
  // The time of day must leave no trace in the RPS: the XML has 2024-03-05 and the summary
  // 20240305.
  n.DataEmissao = EncodeDateTime(2024, 3, 5, 14, 7, 9);
  n.TipoTributacaoRPS = ttTribnoMun;
  n.StatusRps = srNormal;
  n.SituacaoNfse = snNormal;
  auto& v = n.Servico.Valores;
  v.IssRetido = stNormal;
  v.ValorServicos = 1000;
  // The rate is held as a percentage and written as a fraction, so 5 goes out as 0.05.
  v.Aliquota = 5;
  // Loses its point on the way out: 0107 in the XML, and 00107 in the five-digit column of the
  // summary.
  n.Servico.ItemListaServico = "01.07";
  n.Servico.Discriminacao = "Lavagem de roupas";
  // The punctuation is deliberate. Writer and summary must both reduce it to 11222333000181, and
  // the postal code below is likewise written as digits alone.
  n.Tomador.IdentificacaoTomador.CpfCnpj = "11.222.333/0001-81";
  n.Tomador.RazaoSocial = "TOMADOR LTDA";
  n.Tomador.Contato.Email = "tomador@exemplo.com.br";
  auto& e = n.Tomador.Endereco;
  e.TipoLogradouro = "R";
  e.Endereco = "PEDRO AMERICO";
  e.Numero = "32";
  e.Bairro = "CENTRO";
  e.CodigoMunicipio = "3550308";
  e.UF = "SP";
  e.CEP = "01045-010";
  // A fixed marker rather than a computed signature. The refusal tests look for this same text
  // afterwards to prove that a failed signing left the invoice untouched.
  n.Assinatura = "QUJDRA==";
}

// GoogleTest builds a new fixture for each test, so configuration changes and added invoices do
// not leak between tests. The provider is created with a pointer to the component, and the member
// order makes the provider reference go first on destruction, then the component, then the
// directory.
class ISSSaoPaulo : public ::testing::Test {
protected:
  testsupport::TempDir dir;
  TVexaNFSeX c;
  std::shared_ptr<TVexaNFSeProviderISSSaoPaulo> p;

  ISSSaoPaulo() {
    TConfiguracoesNFSe& cfg = c.Configuracoes();
    cfg.Arquivos().SetPathSalvar(dir.str());
    cfg.Geral().Salvar = false;
    cfg.WebServices().Salvar = false;
    cfg.WebServices().Ambiente = taProducao;
    // The lines form an INI text whose sections are municipality codes. The first section gives
    // the provider its address, namespace and link pattern; the second has no provider and exists
    // so that the reader can turn code 3304557 into a name and a state.
    cfg.WebServices().Params = {"[3550308]",
                                "Nome=Sao Paulo",
                                "UF=SP",
                                "Provedor=ISSSaoPaulo",
                                std::string("ProRecepcionar=") + kURLProducao,
                                std::string("ProNameSpace=") + kNameSpace,
                                "ProLinkURL=https://nfe.teste/nfe.aspx?ccm=%InscMunic%&nf=%NumeroNFSe%&cod=%CodVerif%",
                                "[3304557]",
                                "Nome=Rio de Janeiro",
                                "UF=RJ"};
    // Deliberately different from the 1234567 of the sample invoice. The cancellation signature
    // takes its registration from here, which is why its expected text begins with 00098765.
    cfg.Geral().Emitente().InscMun = "98765";
    cfg.Geral().SetSSLLib(libOpenSSL);
    cfg.Geral().SetSSLXmlSignLib(xsLibXml2);
    cfg.Certificados().SetArquivoPFX(Certificado().PfxFile.string());
    cfg.Certificados().SetSenha("1234");
    cfg.Geral().SetCodigoMunicipio(kSaoPaulo);
    p = TVexaNFSeXProvider::Criar<TVexaNFSeProviderISSSaoPaulo>(&c);
  }

  // Takes the invoice by non-const reference because writing also fills it in, as the golden test
  // shows with InfID.ID. A written document with alerts still counts as success, so a test
  // interested in them must pass a vector; they are copied out before the local writer goes away.
  std::string Escrever(TNFSe& n, std::vector<std::string>* Alertas = nullptr) {
    auto w = p->CriarGeradorXml(n);
    // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void.
    EXPECT_TRUE(w->GerarXml());
    if (Alertas) *Alertas = w->ListaDeAlertas;
    return Trim(w->Document().GetXml());
  }

  void Ler(TNFSe& n, const std::string& Xml) {
    auto r = p->CriarLeitorXml(n);
    // Hands the reader the municipality catalogue built from the fixture's parameters; the names
    // and the state checked in the issued-invoice test come from it.
    r->IniParams = c.Configuracoes().Geral().PIniParams().get();
    r->Arquivo = Xml;
    EXPECT_TRUE(r->LerXml());
    // Reader and invoice must agree on the kind of document recognised, whichever kind the text
    // holds.
    EXPECT_EQ(r->tpXML, n.tpXML);
  }

  // The Base64 signature checked with openssl against the certificate's public key over
  // the bytes given.
  static void ConferirAssinatura(const std::string& Bytes, const std::string& Assinatura) {
    testsupport::TempDir d;
    std::string saida;
    // Verification needs a bare public key, so it is first extracted from the certificate. A
    // failure here ends this helper but not the calling test, because a fatal assertion returns
    // from the current function alone. The paths are quoted since the command goes through a
    // shell.
    ASSERT_EQ(testsupport::RunCommand("openssl x509 -in '" + Certificado().CertFile.string() + "' -pubkey -noout > '" +
                                          (d / "pub.pem").string() + "'",
                                      &saida),
              0)
        << saida;
    testsupport::WriteFile(d / "texto.bin", Bytes);
    testsupport::WriteFile(d / "assinatura.b64", Assinatura + "\n");
    // Decodes the Base64 to raw bytes, then verifies them against the text file. The -A option
    // makes openssl take the input as one line whatever its length, and the && makes a decoding
    // failure fail the whole command.
    const std::string cmd = "openssl base64 -d -A -in '" + (d / "assinatura.b64").string() + "' -out '" +
                            (d / "assinatura.bin").string() + "' && openssl dgst -sha1 -verify '" +
                            (d / "pub.pem").string() + "' -signature '" + (d / "assinatura.bin").string() + "' '" +
                            (d / "texto.bin").string() + "'";
    EXPECT_EQ(testsupport::RunCommand(cmd, &saida), 0) << saida;
  }
};

// The text of the root's child Nome in a written document; "<ausente>" without it.
std::string Filho(const std::string& Xml, const char* Nome) {
  // For a group the content is the text of its descendants, so CPFCNPJTomador yields the digits of
  // the CPF or CNPJ inside it. The marker for a missing element keeps absence apart from an
  // element written empty, which yields an empty string. The qualified call is needed because this
  // function hides the library's function of the same name.
  TVexaXmlDocument d;
  d.LoadFromXml(Xml);
  const TVexaXmlNode* n = vexa::Filho(d.Root(), Nome);
  return n ? n->Content() : "<ausente>";
}

// The written RPS's content rewrapped as an "RPS" without namespace, as the lot carries it.
std::string SemNameSpace(const std::string& Xml) {
  // Works by position, not by parsing. The text must start directly with the root element, as the
  // writer's output does, so that the first '>' closes the root's start tag; the last "</" then
  // opens its end tag. Dropping the start tag drops the namespace from the children as well, which
  // would otherwise inherit it.
  const auto ini = Xml.find('>');
  const auto fim = Xml.rfind("</");
  return "<RPS>" + Xml.substr(ini + 1, fim - ini - 1) + "</RPS>";
}

// ---------------------------------------------------------------------------------------
// Writer

// The whole RPS of a complete invoice, with the optional rows filled, against its golden
// text; and the plain invoice of the signature example.
TEST_F(ISSSaoPaulo, WriterGoldenDocuments) {
  TNFSe a;
  Preencher(a);
  // Compared as one string, so element order, number format and omissions are all fixed. Whole
  // amounts carry no decimals, zero deductions are written, the zero withholdings and the absent
  // intermediary are not, and no place of service appears for an invoice taxed in the
  // municipality.
  EXPECT_EQ(Escrever(a),
            "<RPS xmlns=\"http://www.prefeitura.sp.gov.br/nfe\"><Assinatura>QUJDRA==</Assinatura>"
            "<ChaveRPS><InscricaoPrestador>1234567</InscricaoPrestador><SerieRPS>A</SerieRPS>"
            "<NumeroRPS>15</NumeroRPS></ChaveRPS><TipoRPS>RPS</TipoRPS><DataEmissao>2024-03-05</DataEmissao>"
            "<StatusRPS>N</StatusRPS><TributacaoRPS>T</TributacaoRPS><ValorServicos>1000</ValorServicos>"
            "<ValorDeducoes>0</ValorDeducoes><CodigoServico>0107</CodigoServico>"
            "<AliquotaServicos>0.05</AliquotaServicos><ISSRetido>false</ISSRetido>"
            "<CPFCNPJTomador><CNPJ>11222333000181</CNPJ></CPFCNPJTomador>"
            "<RazaoSocialTomador>TOMADOR LTDA</RazaoSocialTomador><EnderecoTomador><TipoLogradouro>R</TipoLogradouro>"
            "<Logradouro>PEDRO AMERICO</Logradouro><NumeroEndereco>32</NumeroEndereco><Bairro>CENTRO</Bairro>"
            "<Cidade>3550308</Cidade><UF>SP</UF><CEP>01045010</CEP></EnderecoTomador>"
            "<EmailTomador>tomador@exemplo.com.br</EmailTomador><Discriminacao>Lavagem de roupas</Discriminacao>"
            "</RPS>");
  // The sample leaves this field unset; after writing it holds the RPS number.
  EXPECT_EQ(a.InfID.ID, "15");

  TNFSe b;
  Preencher(b);
  // The three codes differ from those of the first invoice, and they come out as RPS-C, C and F.
  b.IdentificacaoRps.Tipo = trCupom;
  b.StatusRps = srCancelado;
  b.TipoTributacaoRPS = ttTribforaMun;
  auto& v = b.Servico.Valores;
  v.IssRetido = stRetencao;
  v.ValorServicos = 1000.5;
  v.ValorDeducoes = 100;
  v.ValorPis = 6.5;
  v.ValorCofins = 30;
  v.ValorInss = 11;
  v.ValorIr = 15;
  v.ValorCsll = 10;
  v.Aliquota = 2.5;
  // Punctuated registrations are reduced to digits: this one to 12345678 and the state one to
  // 110042490114.
  b.Tomador.IdentificacaoTomador.InscricaoMunicipal = "1.234.567-8";
  b.Tomador.IdentificacaoTomador.InscricaoEstadual = "110.042.490.114";
  b.Intermediario.Identificacao.CpfCnpj = "529.982.247-25";
  b.Intermediario.Identificacao.InscricaoMunicipal = "7654321";
  // The opposite of the taker's flag above, so a writer that mixed up the two would show it:
  // ISSRetido is true and ISSRetidoIntermediario false.
  b.Intermediario.IssRetido = stNormal;
  b.Intermediario.Contato.Email = "inter@exemplo.com.br";
  b.Servico.ValorCargaTributaria = 150.25;
  // Written as 15.5000, with its four decimals kept, unlike the service rate, whose trailing zeros
  // are dropped: 2.5 becomes 0.025.
  b.Servico.PercentualCargaTributaria = 15.5;
  b.Servico.FonteCargaTributaria = "IBPT";
  b.ConstrucaoCivil.nCei = "123456789012";
  b.ConstrucaoCivil.nMatri = "998877";
  b.ConstrucaoCivil.nNumeroEncapsulamento = "55";
  // Reaches the XML because the invoice is taxed outside the municipality; the rule table below
  // checks the codes for which it is left out.
  b.Servico.CodigoMunicipio = "3304557";
  b.Servico.ValorTotalRecebido = 900;
  // The output follows the layout's order and not the order of the assignments above: the place of
  // service stands between the work's registration and the encapsulation number, and the total
  // received closes the document.
  EXPECT_EQ(Escrever(b),
            "<RPS xmlns=\"http://www.prefeitura.sp.gov.br/nfe\"><Assinatura>QUJDRA==</Assinatura>"
            "<ChaveRPS><InscricaoPrestador>1234567</InscricaoPrestador><SerieRPS>A</SerieRPS>"
            "<NumeroRPS>15</NumeroRPS></ChaveRPS><TipoRPS>RPS-C</TipoRPS><DataEmissao>2024-03-05</DataEmissao>"
            "<StatusRPS>C</StatusRPS><TributacaoRPS>F</TributacaoRPS><ValorServicos>1000.50</ValorServicos>"
            "<ValorDeducoes>100</ValorDeducoes><ValorPIS>6.50</ValorPIS><ValorCOFINS>30</ValorCOFINS>"
            "<ValorINSS>11</ValorINSS><ValorIR>15</ValorIR><ValorCSLL>10</ValorCSLL>"
            "<CodigoServico>0107</CodigoServico><AliquotaServicos>0.025</AliquotaServicos>"
            "<ISSRetido>true</ISSRetido><CPFCNPJTomador><CNPJ>11222333000181</CNPJ></CPFCNPJTomador>"
            "<InscricaoMunicipalTomador>12345678</InscricaoMunicipalTomador>"
            "<InscricaoEstadualTomador>110042490114</InscricaoEstadualTomador>"
            "<RazaoSocialTomador>TOMADOR LTDA</RazaoSocialTomador><EnderecoTomador><TipoLogradouro>R</TipoLogradouro>"
            "<Logradouro>PEDRO AMERICO</Logradouro><NumeroEndereco>32</NumeroEndereco><Bairro>CENTRO</Bairro>"
            "<Cidade>3550308</Cidade><UF>SP</UF><CEP>01045010</CEP></EnderecoTomador>"
            "<EmailTomador>tomador@exemplo.com.br</EmailTomador>"
            "<CPFCNPJIntermediario><CPF>52998224725</CPF></CPFCNPJIntermediario>"
            "<InscricaoMunicipalIntermediario>7654321</InscricaoMunicipalIntermediario>"
            "<ISSRetidoIntermediario>false</ISSRetidoIntermediario>"
            "<EmailIntermediario>inter@exemplo.com.br</EmailIntermediario>"
            "<Discriminacao>Lavagem de roupas</Discriminacao><ValorCargaTributaria>150.25</ValorCargaTributaria>"
            "<PercentualCargaTributaria>15.5000</PercentualCargaTributaria>"
            "<FonteCargaTributaria>IBPT</FonteCargaTributaria><CodigoCEI>123456789012</CodigoCEI>"
            "<MatriculaObra>998877</MatriculaObra><MunicipioPrestacao>3304557</MunicipioPrestacao>"
            "<NumeroEncapsulamento>55</NumeroEncapsulamento><ValorTotalRecebido>900</ValorTotalRecebido></RPS>");
}

// One rule per row: the element as written ("<ausente>" when left out).
TEST_F(ISSSaoPaulo, WriterRules) {
  // Elemento is looked up among the direct children of the root; for a group, Esperado is the text
  // found inside it.
  struct Caso {
    const char* Nome;
    std::function<void(TNFSe&)> Mudar;
    const char* Elemento;
    const char* Esperado;
  };
  // Rates are divided by 100 and rounded to four decimals: 2.125 gives 0.02125 and goes out as
  // 0.0213, while 5 gives 0.05 with no trailing zeros. Amounts have either no decimals or two.
  // Zero is treated field by field: the rate and the deductions are written as 0, the PIS is
  // omitted.
  const std::vector<Caso> casos = {
      {"taker of 9 digits", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "123456789"; },
       "CPFCNPJTomador", "00123456789"},
      {"taker of 12 digits", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "123456789012"; },
       "CPFCNPJTomador", "00123456789012"},
      {"taker without document", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = ""; }, "CPFCNPJTomador",
       "<ausente>"},
      {"rate 0", [](TNFSe& n) { n.Servico.Valores.Aliquota = 0; }, "AliquotaServicos", "0"},
      {"rate 5", [](TNFSe& n) { n.Servico.Valores.Aliquota = 5; }, "AliquotaServicos", "0.05"},
      {"rate 2.5", [](TNFSe& n) { n.Servico.Valores.Aliquota = 2.5; }, "AliquotaServicos", "0.025"},
      {"rate 2.125", [](TNFSe& n) { n.Servico.Valores.Aliquota = 2.125; }, "AliquotaServicos", "0.0213"},
      {"services 1000", [](TNFSe& n) { n.Servico.Valores.ValorServicos = 1000; }, "ValorServicos", "1000"},
      {"services 1000.5", [](TNFSe& n) { n.Servico.Valores.ValorServicos = 1000.5; }, "ValorServicos", "1000.50"},
      {"PIS 0", [](TNFSe& n) { n.Servico.Valores.ValorPis = 0; }, "ValorPIS", "<ausente>"},
      {"deductions 0", [](TNFSe& n) { n.Servico.Valores.ValorDeducoes = 0; }, "ValorDeducoes", "0"},
      {"outside the municipality", [](TNFSe& n) { n.TipoTributacaoRPS = ttTribforaMun; }, "MunicipioPrestacao",
       "3304557"},
      {"suspended in the municipality", [](TNFSe& n) { n.TipoTributacaoRPS = ttTribnoMunSuspensa; },
       "MunicipioPrestacao", "3304557"},
      {"in the municipality", [](TNFSe& n) { n.TipoTributacaoRPS = ttTribnoMun; }, "MunicipioPrestacao",
       "<ausente>"},
      {"exempt in the municipality", [](TNFSe& n) { n.TipoTributacaoRPS = ttTribnoMunIsento; }, "MunicipioPrestacao",
       "<ausente>"},
      {"immune in the municipality", [](TNFSe& n) { n.TipoTributacaoRPS = ttTribnoMunImune; }, "MunicipioPrestacao",
       "<ausente>"},
      {"export", [](TNFSe& n) { n.TipoTributacaoRPS = ttExpServicos; }, "TributacaoRPS", "P"},
      {"line breaks as '|'", [](TNFSe& n) { n.Servico.Discriminacao = "Linha 1;Linha 2"; }, "Discriminacao",
       "Linha 1|Linha 2"},
      {"real line breaks as '|'", [](TNFSe& n) { n.Servico.Discriminacao = "Linha 1\r\nLinha 2"; }, "Discriminacao",
       "Linha 1|Linha 2"},
      {"conjugated RPS", [](TNFSe& n) { n.IdentificacaoRps.Tipo = trNFConjugada; }, "TipoRPS", "RPS-M"},
      {"cancelled RPS", [](TNFSe& n) { n.StatusRps = srCancelado; }, "StatusRPS", "C"},
      {"status from the RPS, not the NFS-e", [](TNFSe& n) { n.SituacaoNfse = snCancelado; }, "StatusRPS", "N"},
      {"ISS withheld", [](TNFSe& n) { n.Servico.Valores.IssRetido = stRetencao; }, "ISSRetido", "true"},
      {"intermediary with e-mail only", [](TNFSe& n) { n.Intermediario.Contato.Email = "i@x.com"; },
       "EmailIntermediario", "<ausente>"},
      {"intermediary with CNPJ",
       [](TNFSe& n) {
         n.Intermediario.Identificacao.CpfCnpj = "11222333000181";
         n.Intermediario.IssRetido = stRetencao;
       },
       "ISSRetidoIntermediario", "true"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    TNFSe n;
    Preencher(n);
    // Set for all rows, so that a missing MunicipioPrestacao can be blamed on the taxation code
    // and not on an empty municipality. It comes before the row's own change, which may therefore
    // override it.
    n.Servico.CodigoMunicipio = "3304557";
    k.Mudar(n);
    const std::string xml = Escrever(n);
    EXPECT_EQ(Filho(xml, k.Elemento), k.Esperado) << xml;
  }
}

// The taker's documents as CPF or CNPJ; without a document the (empty) address group is
// still written; an intermediary with only an e-mail writes none of its rows.
TEST_F(ISSSaoPaulo, WriterGroups) {
  TNFSe n;
  Preencher(n);
  // The length decides the kind: 9 digits are filled to the 11 of a CPF and 12 digits to the 14 of
  // a CNPJ. The rule table sees only the digits, so the child's name is checked here.
  n.Tomador.IdentificacaoTomador.CpfCnpj = "123456789";
  EXPECT_NE(Escrever(n).find("<CPFCNPJTomador><CPF>00123456789</CPF></CPFCNPJTomador>"), std::string::npos);
  n.Tomador.IdentificacaoTomador.CpfCnpj = "123456789012";
  EXPECT_NE(Escrever(n).find("<CPFCNPJTomador><CNPJ>00123456789012</CNPJ></CPFCNPJTomador>"), std::string::npos);

  n.Tomador = TDadosTomador{};
  n.Intermediario.Contato.Email = "i@x.com";
  // A registration alone does not bring the intermediary in either; with no CPF or CNPJ its rows
  // stay out.
  n.Intermediario.Identificacao.InscricaoMunicipal = "7654321";
  const std::string xml = Escrever(n);
  // The searched text runs from ISSRetido to Discriminacao without a gap, which also proves that
  // no taker document, name or e-mail slipped in between.
  EXPECT_NE(xml.find("<ISSRetido>false</ISSRetido><EnderecoTomador></EnderecoTomador><Discriminacao>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("Intermediario"), std::string::npos) << xml;
}

// Missing required values and over-long ones are alerts, and the value is written whole.
TEST_F(ISSSaoPaulo, WriterAlerts) {
  TNFSe n;
  Preencher(n);
  // A required element without a value is still written, empty, which is why the lookup below
  // expects an empty string and not the marker of a missing element.
  n.Assinatura.clear();
  n.IdentificacaoRps.Serie = "ABCDEF";
  std::vector<std::string> alertas;
  const std::string xml = Escrever(n, &alertas);
  EXPECT_EQ(Filho(xml, "Assinatura"), "");
  EXPECT_NE(xml.find("<SerieRPS>ABCDEF</SerieRPS>"), std::string::npos);
  // The alerts follow the order of the document, signature before series. Each names its field,
  // and the length alert also gives the limit and the size found, here 5 and 6.
  ASSERT_EQ(alertas.size(), 2u) << xml;
  EXPECT_NE(alertas[0].find("Assinatura"), std::string::npos) << alertas[0];
  EXPECT_NE(alertas[0].find("Nenhum valor informado"), std::string::npos) << alertas[0];
  EXPECT_NE(alertas[1].find("Serie do RPS"), std::string::npos) << alertas[1];
  EXPECT_NE(alertas[1].find("[5 caracteres; informados 6]"), std::string::npos) << alertas[1];
}

// Written RPS of varied invoices, as the lot carries them, against the official type.
TEST_F(ISSSaoPaulo, WriterOutputValidatesAgainstOfficialSchema) {
  QV_REQUIRE_SHARED(std::string(kPasta) + "/TiposNFe_v01.xsd");
  const auto tipos = testsupport::SharedDir() / kPasta / "TiposNFe_v01.xsd";
  testsupport::TempDir d;
  // A small wrapper schema gives the official type a root element to validate against. It has no
  // target namespace, so the RPS must have none. The import uses an absolute file address because
  // the wrapper lives in a temporary directory, away from the official files.
  testsupport::WriteFile(d / "rps.xsd",
                         "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                         "xmlns:tipos=\"http://www.prefeitura.sp.gov.br/nfe/tipos\">"
                         "<xs:import namespace=\"http://www.prefeitura.sp.gov.br/nfe/tipos\" schemaLocation=\"file://" +
                             tipos.string() + "\"/><xs:element name=\"RPS\" type=\"tipos:tpRPS\"/></xs:schema>");
  std::vector<std::function<void(TNFSe&)>> variantes = {
      [](TNFSe&) {},
      [](TNFSe& n) {
        // Leaves an empty address group and a rate of 0, two forms that the schema has to accept.
        n.Tomador = TDadosTomador{};
        n.Servico.Valores.Aliquota = 0;
      },
      [](TNFSe& n) {
        // Brings in the optional rows together: place of service, cents, a rate rounded to 0.0213,
        // an intermediary, the tax burden and a two-line description.
        n.TipoTributacaoRPS = ttTribforaMun;
        n.Servico.CodigoMunicipio = "3304557";
        n.Servico.Valores.ValorServicos = 1000.5;
        n.Servico.Valores.ValorPis = 6.5;
        n.Servico.Valores.Aliquota = 2.125;
        n.Intermediario.Identificacao.CpfCnpj = "11222333000181";
        n.Intermediario.Contato.Email = "i@x.com";
        n.Servico.ValorCargaTributaria = 12.34;
        n.Servico.PercentualCargaTributaria = 5.5;
        n.Servico.FonteCargaTributaria = "IBPT";
        n.Servico.Discriminacao = "Linha 1;Linha 2";
      },
  };
  for (size_t i = 0; i < variantes.size(); ++i) {
    SCOPED_TRACE(i);
    TNFSe n;
    Preencher(n);
    // The official type asks for a registration of 8 digits.
    n.Prestador.IdentificacaoPrestador.InscricaoMunicipal = "39616924";
    // Applied after the valid registration is set, so a variant starts from an invoice that
    // already fits the official type.
    variantes[i](n);
    const std::string xml = SemNameSpace(Escrever(n));
    EXPECT_EQ(ErrosSchema(d, d / "rps.xsd", xml), "") << xml;
  }
}

// ---------------------------------------------------------------------------------------
// Reader

std::string NFe(const std::string& Extra) {
  // The fixed part leaves out the status, the taxation code, the Simples option and the ISS
  // withheld flag. A test passes those it needs in Extra, which lands just before the root's end
  // tag; what it does not pass exercises the reader's defaults.
  return "<NFe xmlns=\"\"><Assinatura>QUJD</Assinatura><ChaveNFe><InscricaoPrestador>39616924</InscricaoPrestador>"
         "<NumeroNFe>17943</NumeroNFe><CodigoVerificacao>PH5GL6XU</CodigoVerificacao></ChaveNFe>"
         "<DataEmissaoNFe>2015-01-28T13:03:57</DataEmissaoNFe><NumeroLote>77</NumeroLote>"
         "<ChaveRPS><InscricaoPrestador>39616924</InscricaoPrestador><SerieRPS>BB</SerieRPS>"
         "<NumeroRPS>4105</NumeroRPS></ChaveRPS><TipoRPS>RPS</TipoRPS><DataEmissaoRPS>2015-01-20</DataEmissaoRPS>"
         "<CPFCNPJPrestador><CNPJ>11222333000181</CNPJ></CPFCNPJPrestador>"
         "<RazaoSocialPrestador>PRESTADOR LTDA</RazaoSocialPrestador><EnderecoPrestador><Logradouro>PEDRO AMERICO"
         "</Logradouro><Cidade>3550308</Cidade><UF>SP</UF><CEP>1045010</CEP></EnderecoPrestador>"
         "<ValorServicos>20500</ValorServicos><ValorDeducoes>5000</ValorDeducoes><ValorPIS>10</ValorPIS>"
         "<ValorCOFINS>20</ValorCOFINS><ValorINSS>30</ValorINSS><ValorIR>40</ValorIR><ValorCSLL>50</ValorCSLL>"
         "<CodigoServico>7617</CodigoServico><AliquotaServicos>0.05</AliquotaServicos><ValorISS>1025</ValorISS>"
         "<CPFCNPJTomador><CPF>52998224725</CPF></CPFCNPJTomador><RazaoSocialTomador>TOMADOR</RazaoSocialTomador>"
         "<EnderecoTomador><Logradouro>RUA X</Logradouro><Cidade>3304557</Cidade></EnderecoTomador>"
         "<EmailTomador>t@x.com</EmailTomador><Discriminacao>Linha 1|Linha 2</Discriminacao>" +
         Extra + "</NFe>";
}

// An issued invoice: keys, amounts and the derived ones, addresses completed from the
// catalogue, line breaks, the link; absent "OpcaoSimples" and "ISSRetido" read optant
// and withheld.
TEST_F(ISSSaoPaulo, ReaderIssuedInvoice) {
  TNFSe n;
  Ler(n, NFe("<StatusNFe>N</StatusNFe><TributacaoNFe>F</TributacaoNFe>"));
  EXPECT_EQ(n.tpXML, txmlNFSe);
  EXPECT_EQ(n.Numero, "17943");
  EXPECT_EQ(n.CodigoVerificacao, "PH5GL6XU");
  EXPECT_EQ(n.NumeroLote, "77");
  EXPECT_EQ(n.IdentificacaoRps.Numero, "4105");
  EXPECT_EQ(n.IdentificacaoRps.Serie, "BB");
  // For an issued invoice the identifier joins RPS number and series, 4105 and BB.
  EXPECT_EQ(n.InfID.ID, "4105BB");
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.InscricaoMunicipal, "39616924");
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.CpfCnpj, "11222333000181");
  EXPECT_EQ(n.Tomador.IdentificacaoTomador.CpfCnpj, "52998224725");
  // The issue date, with its time, is the invoice's; the date of the RPS is kept in a field of its
  // own, and the period takes the invoice's date and time.
  EXPECT_EQ(n.DataEmissao, EncodeDateTime(2015, 1, 28, 13, 3, 57));
  EXPECT_EQ(n.Competencia, n.DataEmissao);
  EXPECT_EQ(n.DataEmissaoRps, EncodeDate(2015, 1, 20));
  // The text has no receipt date, yet the reader fills one in, so nothing more than its presence
  // can be checked.
  EXPECT_GT(n.dhRecebimento, 0);
  EXPECT_EQ(n.SituacaoNfse, snNormal);
  EXPECT_EQ(n.TipoTributacaoRPS, ttTribforaMun);
  EXPECT_EQ(n.OptanteSimplesNacional, snSim);
  EXPECT_EQ(n.Servico.Valores.IssRetido, stRetencao);
  // The four digits 7617 are filled to five, 07617, and the point goes before the last two.
  EXPECT_EQ(n.Servico.ItemListaServico, "076.17");
  EXPECT_EQ(n.Servico.Discriminacao, "Linha 1\r\nLinha 2");
  const auto& v = n.Servico.Valores;
  // The fraction 0.05 of the text is turned back into a percentage, the reverse of what the writer
  // does.
  EXPECT_DOUBLE_EQ(v.Aliquota, 5);
  // The base lowered by the deductions; the net amount by the withholdings, the ISS
  // withheld included, not by the deductions.
  EXPECT_DOUBLE_EQ(v.ValorDeducoes, 5000);
  // The base is 20500 - 5000 = 15500. The federal withholdings are the sum 10 + 20 + 30 + 40 + 50
  // = 150, and the net amount is 20500 - 150 - 1025 = 19325. The ISS stays at the 1025 given in
  // the text; 5% of the reduced base would be 775.
  EXPECT_DOUBLE_EQ(v.BaseCalculo, 20500 - 5000);
  EXPECT_DOUBLE_EQ(v.RetencoesFederais, 150);
  EXPECT_DOUBLE_EQ(v.ValorIssRetido, 1025);
  EXPECT_DOUBLE_EQ(v.ValorLiquidoNfse, 20500 - 150 - 1025);
  EXPECT_DOUBLE_EQ(v.ValorTotalNotaFiscal, 20500);
  EXPECT_DOUBLE_EQ(n.ValoresNfse.ValorIss, 1025);
  EXPECT_DOUBLE_EQ(n.ValoresNfse.ValorLiquidoNfse, v.ValorLiquidoNfse);
  // The answer holds only city codes; the names come from the fixture's catalogue, and so does the
  // taker's state, which the text leaves out.
  EXPECT_EQ(n.Prestador.Endereco.xMunicipio, "Sao Paulo");
  EXPECT_EQ(n.Tomador.Endereco.xMunicipio, "Rio de Janeiro");
  EXPECT_EQ(n.Tomador.Endereco.UF, "RJ");
  // Taxed outside: the municipality of incidence is the taker's; no place of service
  // given: the provider's municipality.
  EXPECT_EQ(n.Servico.MunicipioIncidencia, 3304557);
  EXPECT_EQ(n.Servico.CodigoMunicipio, "3550308");
  // The placeholders of the configured link are replaced by the provider's registration, the
  // invoice number and the verification code.
  EXPECT_EQ(n.Link, "https://nfe.teste/nfe.aspx?ccm=39616924&nf=17943&cod=PH5GL6XU");
}

// The codes of an answer, one case per row.
TEST_F(ISSSaoPaulo, ReaderIssuedInvoiceCodes) {
  struct Caso {
    std::string Extra;
    TStatusNFSe Situacao;
    TDateTime Cancelamento;
    TnfseSimNao Simples;
    TnfseSituacaoTributaria Retido;
    int Incidencia;
  };
  // An absent status reads as normal, and a cancellation date of 0 means none was given. Simples
  // code 0 is the non-optant case, 4 an optant one. Incidence stays at the provider's 3550308
  // without a taxation code or with X, although the taker lives in 3304557; the lower-case v shows
  // that codes are accepted in either case.
  const std::vector<Caso> casos = {
      {"<StatusNFe>C</StatusNFe><DataCancelamento>2015-02-03</DataCancelamento>", snCancelado,
       EncodeDate(2015, 2, 3), snSim, stRetencao, 3550308},
      {"<StatusNFe>N</StatusNFe><OpcaoSimples>0</OpcaoSimples><ISSRetido>false</ISSRetido>", snNormal, 0, snNao,
       stNormal, 3550308},
      {"<OpcaoSimples>4</OpcaoSimples><ISSRetido>true</ISSRetido><TributacaoNFe>X</TributacaoNFe>", snNormal, 0,
       snSim, stRetencao, 3550308},
      {"<TributacaoNFe>v</TributacaoNFe><MunicipioPrestacao>3304557</MunicipioPrestacao>", snNormal, 0, snSim,
       stRetencao, 3304557},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Extra);
    TNFSe n;
    Ler(n, NFe(k.Extra));
    EXPECT_EQ(n.SituacaoNfse, k.Situacao);
    EXPECT_EQ(n.NfseCancelamento.DataHora, k.Cancelamento);
    EXPECT_EQ(n.OptanteSimplesNacional, k.Simples);
    EXPECT_EQ(n.Servico.Valores.IssRetido, k.Retido);
    EXPECT_EQ(n.Servico.MunicipioIncidencia, k.Incidencia);
  }
}

// The kind comes from the root element: an RPS whose description mentions "NFe" stays
// an RPS; empty text and a document without root raise.
TEST_F(ISSSaoPaulo, ReaderKindByRootElement) {
  TNFSe a;
  Preencher(a);
  // A reader that searched the text for "NFe" would take this RPS for an issued invoice.
  a.Servico.Discriminacao = "Referente a NFe 123 (NFe)";
  TNFSe b;
  Ler(b, Escrever(a));
  EXPECT_EQ(b.tpXML, txmlRPS);
  EXPECT_EQ(b.Servico.Discriminacao, "Referente a NFe 123 (NFe)");
  // The RPS number must not be mistaken for the number of an issued invoice, which does not exist
  // yet.
  EXPECT_TRUE(b.Numero.empty());

  // A separate name because c is the fixture's component, which the lambda-based checks below
  // would otherwise hide.
  TNFSe c2;
  auto r = p->CriarLeitorXml(c2);
  r->Arquivo = "";
  EXPECT_EQ(testsupport::MessageOf<std::exception>([&] { r->LerXml(); }), "Arquivo xml não carregado.");
  r->Arquivo = "<!-- nada -->";
  // Only the fact that something is raised is checked, not the wording; the compared text stands
  // for a call that ended normally.
  EXPECT_NE(testsupport::MessageOf<std::exception>([&] { r->LerXml(); }), "(no exception)");
}

// Every invoice of a real answer of the service is read with its keys and amounts: two
// NFS-e of 20,500 and 20,501 with deductions of 5,000, federal withholdings of 50 and no ISS
// withheld. The deductions lower the base, not the net amount.
TEST_F(ISSSaoPaulo, ReaderRealAnswers) {
  const std::string rel = "samples/paulistana_sp/test_fixtures/RetornoConsulta.xml";
  QV_REQUIRE_SHARED(rel);
  TVexaXmlDocument d;
  d.LoadFromXml(testsupport::ReadFile(testsupport::SharedDir() / rel));
  const auto notas = Filhos(d.Root(), "NFe");
  ASSERT_EQ(notas.size(), 2u);
  for (const TVexaXmlNode* no : notas) {
    TNFSe n;
    // The reader takes one invoice per document, so each NFe element is cut out of the answer with
    // its own tags and read alone.
    Ler(n, no->OuterXml());
    EXPECT_EQ(n.tpXML, txmlNFSe);
    EXPECT_EQ(n.Numero, LerStr(vexa::Filho(no, "ChaveNFe"), "NumeroNFe"));
    EXPECT_FALSE(n.CodigoVerificacao.empty());
    const TValores& v = n.Servico.Valores;
    // Taken from the same element, so the expectations hold for either invoice. With 20500 the
    // base is 15500 and the net amount 20450, since only the 50 of federal withholdings is
    // subtracted.
    const double servicos = LerDec(no, "ValorServicos");
    EXPECT_TRUE(servicos == 20500 || servicos == 20501) << servicos;
    EXPECT_DOUBLE_EQ(v.ValorServicos, servicos);
    EXPECT_EQ(v.IssRetido, stNormal);
    EXPECT_DOUBLE_EQ(v.ValorDeducoes, 5000);
    EXPECT_DOUBLE_EQ(v.BaseCalculo, servicos - 5000);
    EXPECT_DOUBLE_EQ(v.RetencoesFederais, 50);
    EXPECT_DOUBLE_EQ(v.ValorIssRetido, 0);
    EXPECT_DOUBLE_EQ(v.ValorLiquidoNfse, servicos - 50);
    EXPECT_DOUBLE_EQ(n.ValoresNfse.BaseCalculo, servicos - 5000);
    EXPECT_DOUBLE_EQ(n.ValorCredito, 139.5);
  }
}

// ---------------------------------------------------------------------------------------
// Writer and reader as inverses

TEST_F(ISSSaoPaulo, WriterAndReaderAreInverses) {
  std::vector<std::function<void(TNFSe&)>> variantes = {
      [](TNFSe&) {},
      [](TNFSe& n) {
        // Fills the optional rows too, because an element that the reader skipped would be missing
        // from the second text.
        n.IdentificacaoRps.Tipo = trNFConjugada;
        n.StatusRps = srCancelado;
        n.TipoTributacaoRPS = ttTribforaMunSuspensa;
        n.Servico.CodigoMunicipio = "3304557";
        n.Servico.Valores.IssRetido = stRetencao;
        // The one value here that does not survive the trip: it goes out as 0.0213 and comes back
        // as 2.13. Writing 2.13 gives 0.0213 again, so the two texts still match.
        n.Servico.Valores.Aliquota = 2.125;
        n.Servico.Valores.ValorServicos = 1000.5;
        n.Servico.Valores.ValorDeducoes = 10;
        n.Servico.Valores.ValorPis = 1.5;
        n.Servico.Valores.ValorCsll = 3;
        n.Servico.Discriminacao = "Linha 1\r\nLinha 2";
        n.Intermediario.Identificacao.CpfCnpj = "11222333000181";
        n.Intermediario.Identificacao.InscricaoMunicipal = "7654321";
        n.Intermediario.IssRetido = stRetencao;
        n.Intermediario.Contato.Email = "i@x.com";
        n.Servico.ValorCargaTributaria = 12.34;
        n.Servico.PercentualCargaTributaria = 5.5;
        n.Servico.FonteCargaTributaria = "IBPT";
        n.ConstrucaoCivil.nCei = "123";
        n.ConstrucaoCivil.nMatri = "456";
        n.ConstrucaoCivil.nNumeroEncapsulamento = "789";
        n.Servico.ValorTotalRecebido = 990;
      },
      [](TNFSe& n) {
        n.Tomador.IdentificacaoTomador.CpfCnpj = "529.982.247-25";
        n.Tomador.IdentificacaoTomador.InscricaoMunicipal = "12345678";
        n.Servico.Valores.Aliquota = 0;
        n.IdentificacaoRps.Tipo = trCupom;
        n.TipoTributacaoRPS = ttExpServicos;
      },
  };
  for (size_t i = 0; i < variantes.size(); ++i) {
    SCOPED_TRACE(i);
    TNFSe a;
    Preencher(a);
    variantes[i](a);
    const std::string primeiro = Escrever(a);
    TNFSe b;
    Ler(b, primeiro);
    // Comparing the texts covers whatever the writer puts out without listing the fields. The
    // checks on the invoice below add the codes themselves, which have to come back as the same
    // enumeration values.
    EXPECT_EQ(Escrever(b), primeiro);
    EXPECT_DOUBLE_EQ(b.Servico.Valores.Aliquota, a.Servico.Valores.Aliquota == 2.125 ? 2.13 : a.Servico.Valores.Aliquota);
    EXPECT_EQ(b.TipoTributacaoRPS, a.TipoTributacaoRPS);
    EXPECT_EQ(b.StatusRps, a.StatusRps);
    EXPECT_EQ(b.Servico.Valores.IssRetido, a.Servico.Valores.IssRetido);
    EXPECT_EQ(b.IdentificacaoRps.Tipo, a.IdentificacaoRps.Tipo);
    EXPECT_EQ(b.Assinatura, a.Assinatura);
  }
}

// A description of two lines joined by the writer's line-break text goes out with "|"
// and comes back joined by CR LF.
TEST_F(ISSSaoPaulo, DescriptionLineBreaksComeBack) {
  // The three spellings of a line break converge: the semicolon, CR LF and a lone LF all become a
  // bar in the XML. The original spelling is therefore lost, and reading gives CR LF for each of
  // them.
  for (const char* texto : {"Linha 1;Linha 2", "Linha 1\r\nLinha 2", "Linha 1\nLinha 2"}) {
    SCOPED_TRACE(texto);
    TNFSe a;
    Preencher(a);
    a.Servico.Discriminacao = texto;
    const std::string xml = Escrever(a);
    EXPECT_EQ(Filho(xml, "Discriminacao"), "Linha 1|Linha 2");
    TNFSe b;
    Ler(b, xml);
    EXPECT_EQ(b.Servico.Discriminacao, "Linha 1\r\nLinha 2");
  }
}

// ---------------------------------------------------------------------------------------
// Signatures

// The summary of an RPS, one case per rule (the expected texts are built from the
// layout's table).
TEST_F(ISSSaoPaulo, RpsSignatureText) {
  // The first 33 characters: registration in 8 digits, series in 5 columns filled with blanks on
  // the right, RPS number in 12 digits, and the date as year, month and day.
  const std::string comum = "01234567A    00000000001520240305";
  struct Caso {
    const char* Nome;
    std::function<void(TNFSe&)> Mudar;
    std::string Esperado;
  };
  // After the common part come one letter each for taxation, status and ISS withheld, services and
  // deductions in cents with 15 digits, and the service code in 5. A document takes a kind digit,
  // 1 for CPF, 2 for CNPJ or 3 for none, and 14 digits. An intermediary adds another such document
  // and an S or N.
  const std::vector<Caso> casos = {
      {"the example", [](TNFSe&) {},
       comum + "TNN" + "000000000100000" + "000000000000000" + "00107" + "211222333000181"},
      {"taker with CPF", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "529.982.247-25"; },
       comum + "TNN" + "000000000100000" + "000000000000000" + "00107" + "100052998224725"},
      {"taker without document", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = ""; },
       comum + "TNN" + "000000000100000" + "000000000000000" + "00107" + "300000000000000"},
      {"intermediary with CNPJ withholding",
       [](TNFSe& n) {
         n.Intermediario.Identificacao.CpfCnpj = "11.222.333/0001-81";
         n.Intermediario.IssRetido = stRetencao;
       },
       comum + "TNN" + "000000000100000" + "000000000000000" + "00107" + "211222333000181" + "211222333000181S"},
      {"intermediary with CPF not withholding",
       [](TNFSe& n) {
         n.Intermediario.Identificacao.CpfCnpj = "52998224725";
         n.Intermediario.IssRetido = stNormal;
       },
       comum + "TNN" + "000000000100000" + "000000000000000" + "00107" + "211222333000181" + "100052998224725N"},
      {"cancelled, withheld, outside, cents and deductions",
       [](TNFSe& n) {
         // The letters become F, C and S. The amount 1234.567 is rounded to 123457 cents, not cut
         // to 123456, and 0.5 becomes 50.
         n.StatusRps = srCancelado;
         n.Servico.Valores.IssRetido = stRetencao;
         n.TipoTributacaoRPS = ttTribforaMun;
         n.Servico.Valores.ValorServicos = 1234.567;
         n.Servico.Valores.ValorDeducoes = 0.5;
       },
       comum + "FCS" + "000000000123457" + "000000000000050" + "00107" + "211222333000181"},
      {"status from the RPS, not the NFS-e", [](TNFSe& n) { n.SituacaoNfse = snCancelado; },
       comum + "TNN" + "000000000100000" + "000000000000000" + "00107" + "211222333000181"},
      {"taker of 9 digits, written as a CPF", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "123456789"; },
       comum + "TNN" + "000000000100000" + "000000000000000" + "00107" + "100000123456789"},
      {"taker of 12 digits, written as a CNPJ",
       [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "123456789012"; },
       comum + "TNN" + "000000000100000" + "000000000000000" + "00107" + "200123456789012"},
      {"intermediary of 12 digits",
       [](TNFSe& n) {
         n.Intermediario.Identificacao.CpfCnpj = "123456789012";
         n.Intermediario.IssRetido = stNormal;
       },
       comum + "TNN" + "000000000100000" + "000000000000000" + "00107" + "211222333000181" + "200123456789012N"},
      {"series with blanks around it", [](TNFSe& n) { n.IdentificacaoRps.Serie = " A "; },
       comum + "TNN" + "000000000100000" + "000000000000000" + "00107" + "211222333000181"},
      {"widths filled exactly",
       [](TNFSe& n) {
         // The surrounding blanks have to be removed before measuring, or the eight digits would
         // not fit. Registration, series and number then fill their 8, 5 and 12 columns with no
         // filler at all.
         n.Prestador.IdentificacaoPrestador.InscricaoMunicipal = " 12345678 ";
         n.IdentificacaoRps.Serie = "ABCDE";
         n.IdentificacaoRps.Numero = "123456789012";
       },
       "12345678ABCDE12345678901220240305TNN" + std::string("000000000100000") + "000000000000000" + "00107" +
           "211222333000181"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    TNFSe n;
    Preencher(n);
    k.Mudar(n);
    const std::string texto = p->TextoAssinaturaRps(n);
    EXPECT_EQ(texto, k.Esperado);
    // 33 + 3 + 15 + 15 + 5 + 15 = 86 characters; an intermediary with a document adds 15 + 1,
    // giving 102.
    EXPECT_EQ(texto.size(), n.Intermediario.Identificacao.CpfCnpj.empty() ? 86u : 102u);
  }
}

// The documents of the summary are those the RPS carries: the child the writer chose
// (CPF "1", CNPJ "2") and its digits, zero-filled to 14.
TEST_F(ISSSaoPaulo, RpsSignatureDocumentsAsWritten) {
  // The lengths include incomplete ones, where writer and summary could disagree on the kind if
  // they decided it separately.
  for (const char* documento : {"52998224725", "123456789", "1", "11222333000181", "123456789012"}) {
    SCOPED_TRACE(documento);
    TNFSe n;
    Preencher(n);
    n.Tomador.IdentificacaoTomador.CpfCnpj = documento;
    n.Intermediario.Identificacao.CpfCnpj = documento;
    n.Intermediario.IssRetido = stRetencao;
    TVexaXmlDocument d;
    d.LoadFromXml(Escrever(n));
    const std::string texto = p->TextoAssinaturaRps(n);
    ASSERT_EQ(texto.size(), 102u);
    // Offsets counted from zero: the taker follows 33 + 3 + 15 + 15 + 5 = 71 characters, and the
    // intermediary starts 15 later.
    for (const auto& [grupo, inicio] : {std::pair{"CPFCNPJTomador", 71}, std::pair{"CPFCNPJIntermediario", 86}}) {
      const TVexaXmlNode* g = vexa::Filho(d.Root(), grupo);
      ASSERT_NE(g, nullptr);
      const bool cpf = vexa::Filho(g, "CPF") != nullptr;
      // The expected column is rebuilt from the written XML, not from the input. For 123456789 the
      // XML has the CPF 00123456789, so the column reads 1 followed by 00000123456789.
      EXPECT_EQ(texto.substr(inicio, 15), (cpf ? "1" : "2") + Poem_Zeros(LerStr(g, cpf ? "CPF" : "CNPJ"), 14)) << grupo;
    }
    EXPECT_EQ(texto.back(), 'S');
  }
}

// A component that does not fit, or a code without a character, is an error naming the
// field: no signature is made and the invoice keeps what it had.
TEST_F(ISSSaoPaulo, RpsSignatureRefusesWhatDoesNotFit) {
  struct Caso {
    const char* Campo;
    std::function<void(TNFSe&)> Mudar;
  };
  // Texts exceed their column by one: 9 digits for 8, 6 characters for 5, 13 digits for 12, 15 for
  // 14, and 01.07.01 gives 6 digits for 5. An amount of 1e13 is 1e15 in cents, 16 digits for 15,
  // and a negative one has no place for its sign. The remaining rows use codes that have no letter
  // in the summary.
  const std::vector<Caso> casos = {
      {"Inscrição Municipal do Prestador",
       [](TNFSe& n) { n.Prestador.IdentificacaoPrestador.InscricaoMunicipal = "123456789"; }},
      {"Série do RPS", [](TNFSe& n) { n.IdentificacaoRps.Serie = "ABCDEF"; }},
      {"Número do RPS", [](TNFSe& n) { n.IdentificacaoRps.Numero = "1234567890123"; }},
      {"Tributação do RPS", [](TNFSe& n) { n.TipoTributacaoRPS = ttSimplesNacional; }},
      {"Tributação do RPS", [](TNFSe& n) { n.TipoTributacaoRPS = ttRetidonoMun; }},
      {"ISS Retido", [](TNFSe& n) { n.Servico.Valores.IssRetido = stSubstituicao; }},
      {"ISS Retido do Intermediário",
       [](TNFSe& n) {
         n.Intermediario.Identificacao.CpfCnpj = "11222333000181";
         n.Intermediario.IssRetido = stNenhum;
       }},
      {"Valor dos Serviços", [](TNFSe& n) { n.Servico.Valores.ValorServicos = 1e13; }},
      {"Valor dos Serviços", [](TNFSe& n) { n.Servico.Valores.ValorServicos = -10; }},
      {"Valor das Deduções", [](TNFSe& n) { n.Servico.Valores.ValorDeducoes = 1e13; }},
      {"Código do Serviço", [](TNFSe& n) { n.Servico.ItemListaServico = "01.07.01"; }},
      {"CPF/CNPJ do Tomador", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "123456789012345"; }},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Campo);
    c.NotasFiscais().Clear();
    TNotaFiscal& nota = *c.NotasFiscais().New();
    Preencher(nota.NFSe());
    k.Mudar(nota.NFSe());
    // The direct call throws. Its message is kept because the signing call below must report the
    // same text behind its own prefix.
    const std::string msg = testsupport::MessageOf<EVexaNFSeException>([&] { p->TextoAssinaturaRps(nota.NFSe()); });
    EXPECT_NE(msg.find(k.Campo), std::string::npos) << msg;

    TNFSeEmiteResponse r;
    // Here the same failure is not thrown: it becomes a false result and one X801 error in the
    // response.
    EXPECT_FALSE(p->AssinaturaAdicional(nota, r));
    ASSERT_EQ(r.Erros().Count(), 1);
    EXPECT_EQ(r.Erros()[0]->Codigo, "X801");
    EXPECT_EQ(r.Erros()[0]->Descricao, "Erro ao Assinar: " + msg);
    EXPECT_EQ(nota.NFSe().Assinatura, "QUJDRA==");
  }
}

// The signature written into the RPS is the company's RSA-SHA1 signature of the
// summary's Windows-1252 bytes (a series with "Ç" included), accepted by openssl.
TEST_F(ISSSaoPaulo, RpsSignatureVerifiesWithOpenssl) {
  struct Caso {
    std::function<void(TNFSe&)> Mudar;
    std::string Bytes;
  };
  // The second case shows that columns are counted in characters. The series holds two, so it gets
  // three blanks, and Ç is the single byte C7 in Windows-1252 although it takes two bytes in
  // UTF-8. The expected bytes are spelled out for that reason.
  const std::vector<Caso> casos = {
      {[](TNFSe&) {},
       std::string("01234567A    00000000001520240305TNN") + "000000000100000" + "000000000000000" + "00107" +
           "211222333000181"},
      {[](TNFSe& n) {
         n.IdentificacaoRps.Serie = "AÇ";
         n.Intermediario.Identificacao.CpfCnpj = "11222333000181";
         n.Intermediario.IssRetido = stRetencao;
       },
       std::string("01234567A\xC7   00000000001520240305TNN") + "000000000100000" + "000000000000000" + "00107" +
           "211222333000181" + "211222333000181S"},
  };
  for (const Caso& k : casos) {
    c.NotasFiscais().Clear();
    TNotaFiscal& nota = *c.NotasFiscais().New();
    Preencher(nota.NFSe());
    // Cleared so that the marker from the sample cannot be taken for a new signature.
    nota.NFSe().Assinatura.clear();
    k.Mudar(nota.NFSe());
    TNFSeEmiteResponse r;
    ASSERT_TRUE(p->AssinaturaAdicional(nota, r));
    EXPECT_EQ(r.Erros().Count(), 0);
    // Read back from the written XML, so the verification covers the value that travels in the
    // RPS; the comparison below ties it to the invoice's field.
    const std::string assinatura = Filho(Escrever(nota.NFSe()), "Assinatura");
    ASSERT_FALSE(assinatura.empty());
    EXPECT_EQ(assinatura, nota.NFSe().Assinatura);
    ConferirAssinatura(k.Bytes, assinatura);
  }
}

// Without a certificate the security facade's exception leaves the call.
TEST_F(ISSSaoPaulo, RpsSignatureWithoutCertificate) {
  // The provider already exists at this point, so the change also shows that the certificate
  // setting is consulted when signing.
  c.Configuracoes().Certificados().SetArquivoPFX("");
  TNotaFiscal& nota = *c.NotasFiscais().New();
  Preencher(nota.NFSe());
  TNFSeEmiteResponse r;
  // Unlike a value that does not fit, which ends as an X801 error in the response, this failure
  // reaches the caller as an exception.
  EXPECT_ANY_THROW(p->AssinaturaAdicional(nota, r));
  EXPECT_EQ(nota.NFSe().Assinatura, "QUJDRA==");
}

// The cancellation text: registration (8) and NFS-e number (12), digits zero-filled;
// longer ones are refused naming the field; its signature is verified with openssl.
TEST_F(ISSSaoPaulo, CancellationSignature) {
  // Registration 98765 becomes 00098765 and number 123 becomes 000000000123, 20 digits together.
  // In the next call the punctuation goes first, leaving exactly eight digits, and the zeros
  // already in front of the number are kept.
  EXPECT_EQ(TVexaNFSeProviderISSSaoPaulo::TextoAssinaturaCancelamento("98765", "123"), "00098765000000000123");
  EXPECT_EQ(TVexaNFSeProviderISSSaoPaulo::TextoAssinaturaCancelamento("9.876.543-2", "000123456789"),
            "98765432000123456789");
  EXPECT_NE(testsupport::MessageOf<EVexaNFSeException>(
                [] { TVexaNFSeProviderISSSaoPaulo::TextoAssinaturaCancelamento("123456789", "1"); })
                .find("Inscrição Municipal do Emitente"),
            std::string::npos);
  EXPECT_NE(testsupport::MessageOf<EVexaNFSeException>(
                [] { TVexaNFSeProviderISSSaoPaulo::TextoAssinaturaCancelamento("1", "1234567890123"); })
                .find("Número da NFSe"),
            std::string::npos);

  TNFSeCancelaNFSeResponse r;
  // Only the invoice number is passed; the registration is the issuer's 98765 from the fixture's
  // configuration, as the verified text shows.
  const std::string assinatura = p->AssinaturaCancelamento("123", r);
  EXPECT_EQ(r.Erros().Count(), 0);
  ConferirAssinatura("00098765000000000123", assinatura);

  // Uses the same response, whose error count was just checked to be 0, so the single error found
  // below comes from this call. The 13-digit number gives an empty signature and not an exception.
  const std::string recusada = p->AssinaturaCancelamento("1234567890123", r);
  EXPECT_EQ(recusada, "");
  ASSERT_EQ(r.Erros().Count(), 1);
  EXPECT_EQ(r.Erros()[0]->Codigo, "X801");
  EXPECT_NE(r.Erros()[0]->Descricao.find("Número da NFSe"), std::string::npos);
}

// The provider's settings the documents rely on.
TEST_F(ISSSaoPaulo, ProviderSettings) {
  // The description tests depend on this bar: the writer puts it in place of line breaks and the
  // reader turns it back into CR LF.
  EXPECT_EQ(p->GetConfigGeral().QuebradeLinha, "|");
  EXPECT_EQ(p->GetConfigGeral().Identificador, "");
  EXPECT_TRUE(p->GetConfigAssinar().AssinaturaAdicional);
  EXPECT_EQ(p->GetConfigMsgDados().LoteRps().xmlns, kNameSpace);
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
