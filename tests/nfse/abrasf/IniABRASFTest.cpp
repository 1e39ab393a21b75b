// The INI form of the ABRASF writers and readers: sections, keys, value forms, the
// reading rules and the round trip through the provider and the invoice list.
#include <gtest/gtest.h>

#include "../core/VexaNFSeXProviderTestSupport.hpp"
#include "TestSupport.hpp"
#include "VexaClock.hpp"
#include "VexaDFe.hpp"
#include "VexaIniFile.hpp"
#include "VexaNFSeX.hpp"
#include "ABRASFv2.GravarXml.hpp"
#include "ABRASFv2.LerXml.hpp"
#include "VexaNFSeXClass.hpp"
#include "ABRASFv1.GravarXml.hpp"
#include "ABRASFv1.LerXml.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.DateTime.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// A clock that stands still: Now() hands back whatever valor holds. The fixture gives its address
// to each writer it creates, so a date taken from "the current moment" can be compared with a
// fixed text.
class TRelogioFixo : public platform::IVexaClock {
public:
  TDateTime valor = 0;
  TDateTime Now() override { return valor; }
};

// Encodes a moment with zero milliseconds. The time parts default to midnight, and that matters
// for the expected texts: DataHora(2024, 3, 1) is written as "01/03/2024", while DataHora(2024, 3,
// 15, 10, 20, 30) is written as "15/03/2024 10:20:30".
TDateTime DataHora(int a, int m, int d, int h = 0, int n = 0, int s = 0) {
  return EncodeDateTime(a, m, d, h, n, s, 0);
}

// A version 1 family: the ABRASF version 1 writer and reader as they are.
class TProvedorIniV1 : public teste::TProvedorTeste {
public:
  using teste::TProvedorTeste::TProvedorTeste;
  // The invoice argument is ignored here; whoever asks for the writer binds the invoice
  // afterwards, as Gerar does through the NFSe pointer. shared_from_this needs a provider already
  // owned by a shared_ptr, so this must not be called on a provider built on the stack.
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe&) override {
    return TNFSeWClass::Criar<TNFSeW_ABRASFv1>(shared_from_this());
  }
  // Same pattern as the writer: the reader is created for this provider and gets its invoice and
  // its text from the caller.
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe&) override {
    return TNFSeRClass::Criar<TNFSeR_ABRASFv1>(shared_from_this());
  }
};
// An object at namespace scope, so the family is registered before a test body runs. It is what
// lets SetProvedor(proActcon, ve100) reach TProvedorIniV1 in the test that goes through the
// component and its invoice list.
const TVexaNFSeXProviderManager::TRegistro<TProvedorIniV1> RegIniV1(proActcon, {ve100});

// A version 2 family whose writer and reader add a section per item through the
// item hooks, as families with deduction data do.
class TGravadorDeducao : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  // Runs once per item, after the item's own keys. Indice counts from zero and the section number
  // from one, padded to three digits: Indice 0 gives "DadosDeducao001", which lands between
  // [Itens001] and [Itens002]. The section is written even for an item whose deduction is zero.
  void GerarINISecaoDadosDeducao(TMemIniFile& AINIRec, int Indice, TItemServicoCollectionItem& Item) override {
    FpSecao = NomeSecaoIni("DadosDeducao", Indice + 1, 3);
    AINIRec.WriteFloat(FpSecao, "ValorDeduzir", Item.ValorDeducoes);
  }
};
// The reading half of TGravadorDeducao. The two have to agree on section name, numbering and key,
// or the amount written by one is not found by the other.
class TLeitorDeducao : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;
  // Builds the section name with the same call and the same Indice + 1 as the writer. The default
  // of -1 makes a missing section or key visible: a deduction that was really written as 0 reads
  // as 0, one that was not found reads as -1.
  void LerINISecaoDadosDeducao(const TMemIniFile& AINIRec, int Indice, TItemServicoCollectionItem& Item) override {
    Item.ValorDeducoes = AINIRec.ReadFloat(TNFSeWClass::NomeSecaoIni("DadosDeducao", Indice + 1, 3), "ValorDeduzir", -1);
  }
};
// Joins the two hook classes into one family, so that a component which selects it writes and
// reads the additional section without further setup.
class TProvedorIniV2 : public teste::TProvedorTeste {
public:
  using teste::TProvedorTeste::TProvedorTeste;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe&) override {
    return TNFSeWClass::Criar<TGravadorDeducao>(shared_from_this());
  }
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe&) override {
    return TNFSeRClass::Criar<TLeitorDeducao>(shared_from_this());
  }
};
// Registered under another provider and version than RegIniV1, so both families can live in the
// same test program and each test picks its own through SetProvedor.
const TVexaNFSeXProviderManager::TRegistro<TProvedorIniV2> RegIniV2(proADPM, {ve200});

// An invoice with every group the ABRASF INI form writes.
void Preencher(TNFSe& n) {
  // The values here are the source of the expected text in WritesTheSectionsAndKeysInOrder and of
  // the round trip checks. A change to one of them has to be carried into those tests.
  n.IdentificacaoRps.Numero = "15";
  n.IdentificacaoRps.Serie = "A";
  n.IdentificacaoRps.Tipo = trRPS;
  n.DataEmissao = DataHora(2024, 3, 15, 10, 20, 30);
  n.Competencia = DataHora(2024, 3, 1);
  n.NaturezaOperacao = no2;
  n.StatusRps = srNormal;
  // The line break is deliberate: the writer turns it into the separator "|", and the reader turns
  // it back into a CRLF for this field.
  n.OutrasInformacoes = "Linha 1\r\nLinha 2";
  n.TipoRecolhimento = "A";
  n.InformacoesComplementares = "Obs";
  n.RegimeEspecialTributacao = retMicroempresaMunicipal;
  n.OptanteSimplesNacional = snSim;
  n.IncentivadorCultural = snNao;
  n.RpsSubstituido.Numero = "14";
  n.RpsSubstituido.Serie = "A";
  auto& pr = n.Prestador;
  pr.IdentificacaoPrestador.CpfCnpj = "12345678000195";
  pr.IdentificacaoPrestador.InscricaoMunicipal = "1234567";
  pr.RazaoSocial = "Salão Bela";
  pr.Endereco.Endereco = "Rua B";
  pr.Endereco.CodigoMunicipio = "3550308";
  pr.Endereco.UF = "SP";
  pr.Endereco.CodigoPais = 1058;
  pr.Endereco.CEP = "01001000";
  auto& t = n.Tomador;
  t.IdentificacaoTomador.CpfCnpj = "11144477735";
  t.IdentificacaoTomador.InscricaoMunicipal = "998";
  t.RazaoSocial = "Maria";
  t.Endereco.Endereco = "Rua A";
  t.Endereco.Numero = "10";
  t.Endereco.Complemento = "ap 2";
  t.Endereco.Bairro = "Centro";
  t.Endereco.CodigoMunicipio = "3550308";
  t.Endereco.xMunicipio = "São Paulo";
  t.Endereco.UF = "SP";
  t.Endereco.CEP = "01001000";
  t.Endereco.CodigoPais = 1058;
  t.Contato.Telefone = "1133334444";
  t.Contato.Email = "m@x.com";
  n.Intermediario.Identificacao.CpfCnpj = "98765432000198";
  n.Intermediario.Identificacao.InscricaoMunicipal = "55";
  n.Intermediario.RazaoSocial = "Inter";
  n.ConstrucaoCivil.CodigoObra = "OB1";
  n.ConstrucaoCivil.Art = "ART9";
  auto& s = n.Servico;
  s.ItemListaServico = "0601";
  s.CodigoCnae = "9602501";
  s.CodigoTributacaoMunicipio = "060101";
  // Mixes a CRLF and a lone LF on purpose. Each must come out as one separator, giving
  // "Corte|Escova|Manicure" and not a doubled or leftover mark.
  s.Discriminacao = "Corte\r\nEscova\nManicure";
  s.CodigoMunicipio = "3550308";
  s.MunicipioIncidencia = 3550308;
  // Two items whose amounts grow with i, so that swapped or repeated items show up. For i = 1 the
  // total is 50.25 and the ISS 1.005; for i = 2 they are 100.5 and 2.01. The second description
  // also holds a line break.
  for (int i = 1; i <= 2; ++i) {
    auto* it = s.ItemServico.New();
    it->Descricao = i == 1 ? "Corte" : "Escova\r\nlonga";
    it->ItemListaServico = "06.01";
    it->Quantidade = i;
    it->ValorUnitario = 50.25;
    it->ValorTotal = 50.25 * i;
    it->BaseCalculo = 50.25 * i;
    it->Aliquota = 2;
    it->ValorISS = 1.005 * i;
  }
  auto& v = s.Valores;
  v.ValorServicos = 150.75;
  v.ValorDeducoes = 0.5;
  v.ValorPis = 1.1;
  v.ValorCofins = 2.2;
  v.ValorInss = 3.3;
  v.ValorIr = 4.4;
  v.ValorCsll = 5.5;
  v.IssRetido = stNormal;
  v.OutrasRetencoes = 0.25;
  v.BaseCalculo = 150.25;
  // A fraction here, while the items above use 2. The INI form keeps each rate on the scale it was
  // given, so this one is written as "0,05" and the items' as "2".
  v.Aliquota = 0.05;
  v.ValorIss = 3.01;
  v.ValorIssRetido = 0;
  v.ValorLiquidoNfse = 130.5;
  v.DescontoCondicionado = 1;
  v.DescontoIncondicionado = 2;
  n.OrgaoGerador.CodigoMunicipio = "3550308";
  n.OrgaoGerador.Uf = "SP";
}

// Shared ground for the tests: a provider, a stopped clock, an empty invoice and helpers that run
// one writer or one reader. GoogleTest builds a new fixture for each test, so what a test leaves
// in nfse does not reach the next one.
class IniABRASF : public ::testing::Test {
protected:
  // Declared before p because p is created with its address: members are built in this order and
  // destroyed in reverse, so the owner outlives the provider.
  TVexaDFe dfe;
  std::shared_ptr<TProvedorIniV1> p = TVexaNFSeXProvider::Criar<TProvedorIniV1>(&dfe);
  TRelogioFixo relogio;
  TNFSe nfse;

  void SetUp() override {
    // Seen in the output only when the invoice has no issue date of its own. The time is not
    // midnight, so a test can tell a date written with its time from one written without.
    relogio.valor = DataHora(2024, 12, 31, 14, 5, 9);
    // The mark that stands for a line break inside a value. It is set on the provider, which
    // serves the writer and the reader alike.
    p->GetConfigGeral().QuebradeLinha = "|";
  }
  // Runs a new writer of class W over n and returns the INI text. The template argument alone
  // chooses the layout version: the provider stays the version 1 one, even when W is a version 2
  // writer. The writer holds only a pointer to n, and the clock is set before GerarIni, which may
  // need it.
  template <class W = TNFSeW_ABRASFv1>
  std::string Gerar(TNFSe& n) {
    auto w = TNFSeWClass::Criar<W>(p);
    w->NFSe = &n;
    w->Relogio = &relogio;
    return w->GerarIni();
  }
  // Reads the text into n in place, without clearing it first, so values already in n can survive;
  // some tests rely on that. Text that is not INI makes LerIni throw instead of returning false.
  template <class R = TNFSeR_ABRASFv1>
  bool Ler(const std::string& texto, TNFSe& n) {
    auto r = TNFSeRClass::Criar<R>(p);
    r->NFSe = &n;
    r->Arquivo = texto;
    return r->LerIni();
  }
  static TMemIniFile Ini(const std::string& texto) {
    TMemIniFile ini;
    ini.SetText(texto);
    return ini;
  }
  // A plain substring search. A snippet that spans several lines and ends in the next section
  // header therefore also proves the order of the keys and that nothing stands between them.
  static bool Tem(const std::string& texto, const std::string& trecho) {
    return texto.find(trecho) != std::string::npos;
  }
};

// Compares the whole text, so a key added, dropped, moved or formatted differently fails here.
// Amounts use a decimal comma without trailing zeros: 150.75 becomes "150,75" and 2.0 becomes "2".
TEST_F(IniABRASF, WritesTheSectionsAndKeysInOrder) {
  Preencher(nfse);
  // Some keys are present though Preencher sets nothing for them, such as "Numero=" of the NFS-e
  // or "ValorCredito=0": they belong to the fixed part of the form. Enumerations appear as
  // provider codes, for example IncentivadorCultural=2 for snNao.
  const std::string esperado =
      "[IdentificacaoNFSe]\r\nTipoXML=RPS\r\nNumero=\r\nStatusNFSe=1\r\nValorCredito=0\r\nLink=\r\n"
      "[IdentificacaoRps]\r\nStatus=1\r\nOutrasInformacoes=Linha 1|Linha 2\r\nTipoRecolhimento=A\r\nNumero=15\r\n"
      "Serie=A\r\nTipo=1\r\nDataEmissao=15/03/2024 10:20:30\r\nCompetencia=01/03/2024\r\nNaturezaOperacao=2\r\n"
      "InformacoesComplementares=Obs\r\n"
      "[RpsSubstituido]\r\nNumero=14\r\nSerie=A\r\nTipo=1\r\n"
      "[Prestador]\r\nRegime=1\r\nOptanteSN=1\r\nIncentivadorCultural=2\r\nCNPJ=12345678000195\r\n"
      "InscricaoMunicipal=1234567\r\nRazaoSocial=Salão Bela\r\nNomeFantasia=\r\nLogradouro=Rua B\r\nNumero=\r\n"
      "Complemento=\r\nBairro=\r\nCodigoMunicipio=3550308\r\nxMunicipio=\r\nUF=SP\r\nCodigoPais=1058\r\n"
      "CEP=01001000\r\nTelefone=\r\nEmail=\r\n"
      "[Tomador]\r\nCNPJCPF=11144477735\r\nInscricaoMunicipal=998\r\nInscricaoEstadual=\r\nRazaoSocial=Maria\r\n"
      "Logradouro=Rua A\r\nNumero=10\r\nComplemento=ap 2\r\nBairro=Centro\r\nCodigoMunicipio=3550308\r\n"
      "xMunicipio=São Paulo\r\nUF=SP\r\nCEP=01001000\r\nCodigoPais=1058\r\nTelefone=1133334444\r\n"
      "Email=m@x.com\r\n"
      "[Intermediario]\r\nCNPJCPF=98765432000198\r\nInscricaoMunicipal=55\r\nRazaoSocial=Inter\r\n"
      "[ConstrucaoCivil]\r\nCodigoObra=OB1\r\nArt=ART9\r\n"
      "[Servico]\r\nItemListaServico=0601\r\nxItemListaServico=\r\nCodigoCnae=9602501\r\n"
      "CodigoTributacaoMunicipio=060101\r\nDiscriminacao=Corte|Escova|Manicure\r\nCodigoMunicipio=3550308\r\n"
      "MunicipioIncidencia=3550308\r\nxMunicipioIncidencia=\r\nMunicipioPrestacaoServico=\r\n"
      "ValorTotalRecebido=0\r\n"
      "[Itens001]\r\nDescricao=Corte\r\nItemListaServico=06.01\r\nxItemListaServico=\r\nQuantidade=1\r\n"
      "ValorUnitario=50,25\r\nValorIss=1,005\r\nAliquota=2\r\nBaseCalculo=50,25\r\nValorTotal=50,25\r\n"
      "[Itens002]\r\nDescricao=Escova|longa\r\nItemListaServico=06.01\r\nxItemListaServico=\r\nQuantidade=2\r\n"
      "ValorUnitario=50,25\r\nValorIss=2,01\r\nAliquota=2\r\nBaseCalculo=100,5\r\nValorTotal=100,5\r\n"
      "[Valores]\r\nValorServicos=150,75\r\nValorDeducoes=0,5\r\nValorPis=1,1\r\nValorCofins=2,2\r\n"
      "ValorInss=3,3\r\nValorIr=4,4\r\nValorCsll=5,5\r\nISSRetido=2\r\nOutrasRetencoes=0,25\r\n"
      "BaseCalculo=150,25\r\nAliquota=0,05\r\nValorIss=3,01\r\nValorIssRetido=0\r\nValorLiquidoNfse=130,5\r\n"
      "ValorTotalNotaFiscal=0\r\nValorTotalTributos=0\r\nRetencoesFederais=0\r\n"
      // Keys written only when they hold something, after the ones every invoice has.
      "DescontoIncondicionado=2\r\nDescontoCondicionado=1\r\n"
      "[OrgaoGerador]\r\nCodigoMunicipio=3550308\r\nUF=SP\r\n";
  EXPECT_EQ(Gerar(nfse), esperado);
}

TEST_F(IniABRASF, OptionalSectionsAndNfseKeys) {
  // Nothing optional: no RpsSubstituido, NFSeCancelamento, Intermediario,
  // ConstrucaoCivil, OrgaoGerador nor item sections.
  std::string texto = Gerar(nfse);
  // "[Itens" has no number and no closing bracket, so it rules out item sections of whatever
  // number.
  for (const char* secao : {"[RpsSubstituido]", "[NFSeCancelamento]", "[Intermediario]", "[ConstrucaoCivil]",
                            "[OrgaoGerador]", "[Itens"})
    EXPECT_FALSE(Tem(texto, secao)) << secao;
  EXPECT_FALSE(Tem(texto, "CodigoVerificacao=")) << "empty NFS-e keys are left out";
  // Sections follow each other directly; a blank line between them would show as two CRLF in a
  // row.
  EXPECT_FALSE(Tem(texto, "\r\n\r\n"));

  // An optional section is written as soon as one of its keys holds something, so an
  // intermediary known by name only, a work known by its ART only or an issuing body
  // without UF are not lost.
  nfse.Intermediario.RazaoSocial = "Só o nome";
  nfse.ConstrucaoCivil.Art = "ART1";
  nfse.OrgaoGerador.CodigoMunicipio = "3550308";
  texto = Gerar(nfse);
  EXPECT_TRUE(Tem(texto, "[Intermediario]\r\nCNPJCPF=\r\nInscricaoMunicipal=\r\nRazaoSocial=Só o nome\r\n"
                         "[ConstrucaoCivil]\r\nCodigoObra=\r\nArt=ART1\r\n[Servico]"))
      << texto;
  EXPECT_TRUE(Tem(texto, "[OrgaoGerador]\r\nCodigoMunicipio=3550308\r\nUF=\r\n")) << texto;
  TNFSe lida;
  ASSERT_TRUE(Ler(texto, lida));
  EXPECT_EQ(lida.Intermediario.RazaoSocial, "Só o nome");
  EXPECT_EQ(lida.ConstrucaoCivil.Art, "ART1");
  EXPECT_EQ(lida.OrgaoGerador.CodigoMunicipio, "3550308");
  // Empties the three groups again, so that the cancellation is the only optional section in the
  // text that follows.
  nfse.Intermediario = {};
  nfse.ConstrucaoCivil = {};
  nfse.OrgaoGerador = {};

  // A cancellation reason alone is enough for the cancellation section, which keeps it.
  nfse.MotivoCancelamento = "Erro";
  nfse.NfseCancelamento.Pedido.CodigoCancelamento = "2";
  texto = Gerar(nfse);
  // The moment was not set, and a TDateTime of zero is 30/12/1899, so that date is what the
  // section shows. The empty keys are written too: once the section exists it is written whole.
  EXPECT_TRUE(Tem(texto, "[NFSeCancelamento]\r\nNumeroNFSe=\r\nCNPJ=\r\nInscricaoMunicipal=\r\nCodigoMunicipio=\r\n"
                         "CodCancel=2\r\nDataHora=30/12/1899\r\nMotivoCancelamento=Erro\r\n[Prestador]"))
      << texto;
  TNFSe lida2;
  ASSERT_TRUE(Ler(texto, lida2));
  EXPECT_EQ(lida2.MotivoCancelamento, "Erro");
  // Writing what was read gives the same text again, including the issue date: the clock supplied
  // it the first time, and lida2 now holds it as its own value.
  EXPECT_EQ(Gerar(lida2), texto);

  // From here the invoice is an NFS-e. The snippet runs from the section header to
  // [IdentificacaoRps], which pins where the optional keys stand: after StatusNFSe and before
  // ValorCredito.
  nfse.tpXML = txmlNFSe;
  nfse.Numero = "2024/77";
  nfse.SituacaoNfse = snCancelado;
  nfse.CodigoVerificacao = "AB-12";
  nfse.infNFSe.ID = "N77";
  nfse.NfseSubstituidora = "78";
  nfse.ValorCredito = 1.5;
  texto = Gerar(nfse);
  EXPECT_TRUE(Tem(texto, "[IdentificacaoNFSe]\r\nTipoXML=NFSE\r\nNumero=2024/77\r\nStatusNFSe=2\r\nCodigoVerificacao=AB-12\r\n"
                         "ID=N77\r\nNfseSubstituidora=78\r\nValorCredito=1,5\r\nLink=\r\n[IdentificacaoRps]"))
      << texto;
}

TEST_F(IniABRASF, AnRpsNeverIssuedGetsTheCurrentMoment) {
  const std::string texto = Gerar(nfse);
  EXPECT_TRUE(Tem(texto, "DataEmissao=31/12/2024 14:05:09\r\n"));
  // The clock's moment has a time, but Competencia is written as a date alone; the CRLF right
  // after the year proves it.
  EXPECT_TRUE(Tem(texto, "Competencia=31/12/2024\r\n"));
  // The clock fills in only the issue date and the competence. DataEmissaoRps has no such
  // fallback: at zero its key is left out, and it appears once a date is set.
  EXPECT_FALSE(Tem(texto, "DataEmissaoRps="));
  nfse.DataEmissaoRps = DataHora(2024, 2, 3);
  EXPECT_TRUE(Tem(Gerar(nfse), "DataEmissaoRps=03/02/2024\r\n"));
}

TEST_F(IniABRASF, TextValuesNeverSpanTwoLines) {
  // A line break in a text kept "as stored" would end the value and make the rest of
  // it a key of its own.
  nfse.InformacoesComplementares = "a\r\nNumero=999";
  // Aimed at the section structure: unguarded, the second line would open a [Valores] section in
  // the middle of the taker's data.
  nfse.Tomador.RazaoSocial = "x\n[Valores]";
  const std::string texto = Gerar(nfse);
  TNFSe lida;
  ASSERT_TRUE(Ler(texto, lida));
  // The invoice has no number, so a "999" here would mean that the injected line had been read as
  // a key of [IdentificacaoRps].
  EXPECT_EQ(lida.IdentificacaoRps.Numero, "");
  // The separator stays in the value after reading; unlike OutrasInformacoes, this field does not
  // get its line breaks back.
  EXPECT_EQ(lida.InformacoesComplementares, "a|Numero=999");
  EXPECT_EQ(lida.Tomador.RazaoSocial, "x|[Valores]");
}

// Writes and reads with version 1 and checks the fields one by one, so a failure names the field
// that was lost.
TEST_F(IniABRASF, RoundTripOfAnRps) {
  Preencher(nfse);
  TNFSe lida;
  ASSERT_TRUE(Ler(Gerar(nfse), lida));
  EXPECT_EQ(lida.tpXML, txmlRPS);
  EXPECT_EQ(lida.IdentificacaoRps.Numero, "15");
  EXPECT_EQ(lida.IdentificacaoRps.Serie, "A");
  EXPECT_EQ(lida.IdentificacaoRps.Tipo, trRPS);
  EXPECT_DOUBLE_EQ(lida.DataEmissao, nfse.DataEmissao);
  EXPECT_DOUBLE_EQ(lida.Competencia, nfse.Competencia);
  EXPECT_EQ(lida.NaturezaOperacao, no2);
  EXPECT_EQ(lida.StatusRps, srNormal);
  // The separator is turned back into a CRLF here, whereas Discriminacao and the item descriptions
  // below keep the "|".
  EXPECT_EQ(lida.OutrasInformacoes, "Linha 1\r\nLinha 2");
  EXPECT_EQ(lida.TipoRecolhimento, "A");
  EXPECT_EQ(lida.InformacoesComplementares, "Obs");
  EXPECT_EQ(lida.RpsSubstituido.Numero, "14");
  EXPECT_EQ(lida.RegimeEspecialTributacao, retMicroempresaMunicipal);
  EXPECT_EQ(lida.OptanteSimplesNacional, snSim);
  EXPECT_EQ(lida.IncentivadorCultural, snNao);
  EXPECT_EQ(lida.Prestador.IdentificacaoPrestador.CpfCnpj, "12345678000195");
  EXPECT_EQ(lida.Prestador.IdentificacaoPrestador.InscricaoMunicipal, "1234567");
  EXPECT_EQ(lida.Tomador.IdentificacaoTomador.CpfCnpj, "11144477735");
  EXPECT_EQ(lida.Tomador.RazaoSocial, "Maria");
  EXPECT_EQ(lida.Tomador.Endereco.Complemento, "ap 2");
  EXPECT_EQ(lida.Tomador.Endereco.xMunicipio, "São Paulo");
  EXPECT_EQ(lida.Tomador.Endereco.CEP, "01001000");
  EXPECT_EQ(lida.Tomador.Contato.Email, "m@x.com");
  EXPECT_EQ(lida.Intermediario.Identificacao.CpfCnpj, "98765432000198");
  EXPECT_EQ(lida.Intermediario.RazaoSocial, "Inter");
  EXPECT_EQ(lida.ConstrucaoCivil.Art, "ART9");
  EXPECT_EQ(lida.Servico.ItemListaServico, "0601");
  EXPECT_EQ(lida.Servico.CodigoTributacaoMunicipio, "060101");
  EXPECT_EQ(lida.Servico.Discriminacao, "Corte|Escova|Manicure");
  ASSERT_EQ(lida.Servico.ItemServico.Count(), 2);
  // Items counts from zero, the sections from one: Items(1) is what was written as [Itens002].
  const auto* item2 = lida.Servico.ItemServico.Items(1);
  EXPECT_EQ(item2->Descricao, "Escova|longa");
  EXPECT_DOUBLE_EQ(item2->Quantidade, 2);
  EXPECT_DOUBLE_EQ(item2->ValorUnitario, 50.25);
  EXPECT_DOUBLE_EQ(item2->ValorISS, 2.01);
  EXPECT_DOUBLE_EQ(item2->ValorTotal, 100.5);
  const auto& v = lida.Servico.Valores;
  EXPECT_DOUBLE_EQ(v.ValorServicos, 150.75);
  EXPECT_DOUBLE_EQ(v.ValorCsll, 5.5);
  EXPECT_EQ(v.IssRetido, stNormal);
  EXPECT_DOUBLE_EQ(v.OutrasRetencoes, 0.25);
  EXPECT_DOUBLE_EQ(v.Aliquota, 0.05);  // the rate's own scale: not made a percentage
  EXPECT_DOUBLE_EQ(v.ValorLiquidoNfse, 130.5);
  EXPECT_EQ(lida.OrgaoGerador.Uf, "SP");
}

TEST_F(IniABRASF, TipoXMLDecidesWhetherTheNfseKeysAreRead) {
  struct Caso {
    const char* secao;
    TtpXML tipo;
  };
  // The same keys with four forms of TipoXML. Only the exact upper-case "NFSE" makes an NFS-e;
  // lower case or no key at all gives an RPS, and the number, status and verification code in the
  // text are then ignored.
  const Caso casos[] = {
      {"[IdentificacaoNFSe]\nTipoXML=NFSE\nNumero=77\nStatusNFSe=2\nCodigoVerificacao=XY\n", txmlNFSe},
      {"[IdentificacaoNFSe]\nTipoXML=RPS\nNumero=77\nStatusNFSe=2\nCodigoVerificacao=XY\n", txmlRPS},
      {"[IdentificacaoNFSe]\nTipoXML=nfse\nNumero=77\nStatusNFSe=2\nCodigoVerificacao=XY\n", txmlRPS},
      {"[IdentificacaoNFSe]\nNumero=77\nStatusNFSe=2\nCodigoVerificacao=XY\n", txmlRPS},
  };
  for (const Caso& c : casos) {
    TNFSe n;
    // A starting value that none of the cases expects, so a reader that left tpXML alone would
    // fail.
    n.tpXML = txmlEspelho;
    ASSERT_TRUE(Ler(c.secao, n));
    EXPECT_EQ(n.tpXML, c.tipo) << c.secao;
    // Hides the fixture's invoice of the same name inside this loop; after the loop nfse is the
    // invoice again.
    const bool nfse = c.tipo == txmlNFSe;
    EXPECT_EQ(n.Numero, nfse ? "77" : "") << c.secao;
    EXPECT_EQ(n.SituacaoNfse, nfse ? snCancelado : snNormal) << c.secao;
    EXPECT_EQ(n.CodigoVerificacao, nfse ? "XY" : "") << c.secao;
  }
  // An NFS-e written as INI reads back as an NFS-e.
  nfse.tpXML = txmlNFSe;
  nfse.Numero = "900";
  nfse.SituacaoNfse = snSubstituido;
  nfse.CodigoVerificacao = "CV9";
  TNFSe lida;
  ASSERT_TRUE(Ler(Gerar(nfse), lida));
  EXPECT_EQ(lida.tpXML, txmlNFSe);
  EXPECT_EQ(lida.Numero, "900");
  EXPECT_EQ(lida.SituacaoNfse, snSubstituido);
  EXPECT_EQ(lida.CodigoVerificacao, "CV9");
}

TEST_F(IniABRASF, ReadingKeepsWhatNoKeySetsButResetsTheRpsIdentification) {
  nfse.IdentificacaoRps.Numero = "5";
  nfse.IdentificacaoRps.Serie = "S";
  nfse.DataEmissao = DataHora(2024, 1, 1);
  nfse.StatusRps = srCancelado;
  nfse.Tomador.RazaoSocial = "Fica";
  nfse.infNFSe.ID = "mantido";
  // The text has neither [IdentificacaoRps] nor [Tomador]. The missing RPS section still resets
  // number, series, date and status, while the taker keeps its name. TipoXML=NFSE makes the reader
  // look at the NFS-e keys, so that the check on ID means something.
  ASSERT_TRUE(Ler("[Servico]\nItemListaServico=0601\n[IdentificacaoNFSe]\nTipoXML=NFSE\n", nfse));
  EXPECT_EQ(nfse.IdentificacaoRps.Numero, "");
  EXPECT_EQ(nfse.IdentificacaoRps.Serie, "");
  EXPECT_EQ(nfse.DataEmissao, 0);
  EXPECT_EQ(nfse.StatusRps, srNormal);
  EXPECT_EQ(nfse.Tomador.RazaoSocial, "Fica");
  EXPECT_EQ(nfse.infNFSe.ID, "mantido");  // "ID" absent: the value held stays
  EXPECT_EQ(nfse.Servico.ItemListaServico, "0601");
}

TEST_F(IniABRASF, ItemSectionsEndAtTheFirstGap) {
  TNFSe n;
  // Items are looked up by counting from 001 until a number is missing. 002 is absent, so
  // [Itens003] is never reached and one item remains.
  ASSERT_TRUE(Ler("[Itens001]\nDescricao=a\n[Itens003]\nDescricao=c\n", n));
  ASSERT_EQ(n.Servico.ItemServico.Count(), 1);
  EXPECT_EQ(n.Servico.ItemServico.Items(0)->Descricao, "a");
  TNFSe m;
  // The position in the text does not matter, only the number: "a" comes first although its
  // section stands last.
  ASSERT_TRUE(Ler("[Itens002]\nDescricao=b\n[Itens001]\nDescricao=a\n", m));
  ASSERT_EQ(m.Servico.ItemServico.Count(), 2);
  EXPECT_EQ(m.Servico.ItemServico.Items(1)->Descricao, "b");
}

TEST_F(IniABRASF, AmountsReadWithEitherDecimalMark) {
  TNFSe n;
  // A lone dot is a decimal mark, so "1500.5" is 1500.5. With a comma present the dot separates
  // thousands, so "1.234,56" is 1234.56. Text that is no number gives zero and no exception.
  ASSERT_TRUE(Ler("[Valores]\nValorServicos=1500.5\nValorPis=1.234,56\nAliquota=0.05\nValorIss=abc\n"
                  "[Itens001]\nValorUnitario=2,5\nQuantidade=3\n",
                  n));
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorServicos, 1500.5);
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorPis, 1234.56);
  EXPECT_DOUBLE_EQ(n.Servico.Valores.Aliquota, 0.05);
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorIss, 0);
  EXPECT_DOUBLE_EQ(n.Servico.ItemServico.Items(0)->ValorUnitario, 2.5);
}

TEST_F(IniABRASF, ReadingErrors) {
  TNFSe n;
  try {
    // A text without INI structure must throw. FAIL() returns from the test body, so a missing
    // exception cannot pass unnoticed, and the message is compared in full.
    Ler("nada de INI", n);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "String INI informada não é válida.");
  }
}

TEST_F(IniABRASF, ProviderAndInvoiceListUseTheFamilysWriterAndReader) {
  TVexaNFSeX c;
  // Selects the family registered by RegIniV1. From here the test does not name a writer or reader
  // class; both come from the provider's factory methods.
  c.SetProvedor(proActcon, ve100);
  TNotasFiscais& l = c.NotasFiscais();
  TNotaFiscal* nota = l.New();
  Preencher(nota->NFSe());
  const std::string texto = l.GerarIni();
  EXPECT_TRUE(Tem(texto, "[Itens002]")) << texto;
  EXPECT_TRUE(Tem(texto, "[OrgaoGerador]")) << "the ABRASF sections, not the full RPS form";
  EXPECT_FALSE(Tem(texto, "NumeroLote=")) << texto;

  // Loading appends to the list. The invoice that was written stays at index 0, the one read lands
  // at index 1, and the load from a file below adds a third at index 2.
  ASSERT_TRUE(l.LoadFromIni(texto));
  ASSERT_EQ(l.Count(), 2);
  const TNFSe& lida = l.Items(1)->NFSe();
  EXPECT_EQ(lida.IdentificacaoRps.Numero, "15");
  EXPECT_EQ(lida.Servico.ItemServico.Count(), 2);
  EXPECT_EQ(lida.Prestador.IdentificacaoPrestador.CpfCnpj, "12345678000195");

  // The same text from a file.
  testsupport::TempDir dir;
  const std::string arquivo = (dir / "rps.ini").string();
  testsupport::WriteFile(arquivo, texto);
  ASSERT_TRUE(l.LoadFromIniFile(arquivo));
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Items(2)->NFSe().Servico.ItemServico.Count(), 2);
  // No separator is set in this test, so the break survives only if writer and reader agree on the
  // one the component brings.
  EXPECT_EQ(l.Items(2)->NFSe().OutrasInformacoes, "Linha 1\r\nLinha 2");
}

// ---- Version 2

TEST_F(IniABRASF, Version2WritesTheSameText) {
  Preencher(nfse);
  // Ties the two writers together: the full text expected for version 1 holds for version 2 as
  // well. A key added to only one of them breaks this test.
  EXPECT_EQ(Gerar<TNFSeW_ABRASFv2>(nfse), Gerar<TNFSeW_ABRASFv1>(nfse));
  nfse.tpXML = txmlNFSe;
  nfse.Numero = "9";
  // Repeated as an NFS-e, because the type of document changes which identification keys are
  // written.
  EXPECT_EQ(Gerar<TNFSeW_ABRASFv2>(nfse), Gerar<TNFSeW_ABRASFv1>(nfse));
}

TEST_F(IniABRASF, RoundTripOfAVersion2Nfse) {
  Preencher(nfse);
  nfse.tpXML = txmlNFSe;
  nfse.Numero = "2024000000123";
  nfse.CodigoVerificacao = "ABC-1";
  nfse.SituacaoNfse = snNormal;
  nfse.DataEmissao = DataHora(2024, 3, 15);  // midnight: written without the time
  // One second past eight, so the time must be written and read down to the second for this value
  // to match.
  nfse.DataEmissaoRps = DataHora(2024, 3, 14, 8, 0, 1);
  nfse.Servico.ValorTotalRecebido = 99.9;
  nfse.Servico.xMunicipioIncidencia = "São Paulo";
  nfse.MotivoCancelamento = "duplicada";
  // Gives the cancellation a moment and, below, the number of the cancelled note, so the section
  // is checked with real values and not only with its defaults.
  nfse.NfseCancelamento.DataHora = DataHora(2024, 4, 1, 9, 30, 0);
  nfse.NfseCancelamento.Pedido.IdentificacaoNfse.Numero = "122";
  const std::string texto = Gerar<TNFSeW_ABRASFv2>(nfse);
  EXPECT_TRUE(Tem(texto, "DataEmissao=15/03/2024\r\n")) << texto;

  TNFSe lida;
  ASSERT_TRUE(Ler<TNFSeR_ABRASFv2>(texto, lida));
  EXPECT_EQ(lida.tpXML, txmlNFSe);
  EXPECT_EQ(lida.Numero, "2024000000123");
  EXPECT_EQ(lida.CodigoVerificacao, "ABC-1");
  EXPECT_DOUBLE_EQ(lida.DataEmissao, nfse.DataEmissao);
  EXPECT_DOUBLE_EQ(lida.DataEmissaoRps, nfse.DataEmissaoRps);
  EXPECT_DOUBLE_EQ(lida.Competencia, nfse.Competencia);
  EXPECT_EQ(lida.OutrasInformacoes, "Linha 1\r\nLinha 2");
  EXPECT_EQ(lida.Prestador.RazaoSocial, "Salão Bela");  // version 2 reads it, version 1 does not
  EXPECT_EQ(lida.Tomador.Endereco.CodigoPais, 1058);
  EXPECT_EQ(lida.Tomador.Endereco.xMunicipio, "São Paulo");
  EXPECT_EQ(lida.Intermediario.Identificacao.InscricaoMunicipal, "55");
  EXPECT_EQ(lida.Servico.MunicipioIncidencia, 3550308);
  EXPECT_EQ(lida.Servico.xMunicipioIncidencia, "São Paulo");
  EXPECT_DOUBLE_EQ(lida.Servico.ValorTotalRecebido, 99.9);
  ASSERT_EQ(lida.Servico.ItemServico.Count(), 2);
  EXPECT_EQ(lida.Servico.ItemServico.Items(0)->Descricao, "Corte");
  // The second item's base, 50.25 * 2, written as "100,5" and read back.
  EXPECT_DOUBLE_EQ(lida.Servico.ItemServico.Items(1)->BaseCalculo, 100.5);
  EXPECT_DOUBLE_EQ(lida.Servico.Valores.ValorIr, 4.4);
  EXPECT_DOUBLE_EQ(lida.Servico.Valores.Aliquota, 0.05);
  EXPECT_EQ(lida.NfseCancelamento.Pedido.IdentificacaoNfse.Numero, "122");
  EXPECT_DOUBLE_EQ(lida.NfseCancelamento.DataHora, nfse.NfseCancelamento.DataHora);
  EXPECT_EQ(lida.OrgaoGerador.CodigoMunicipio, "3550308");
}

TEST_F(IniABRASF, KeysAndDefaultsOfBothVersions) {
  // Both readers read every key of the form: what one version's layout does not carry
  // is still not lost on the way through the INI text.
  const std::string texto1 =
      "[Tomador]\nRazaoSocial=T\n[Servico]\nItemListaServico=0601\n"
      "[IdentificacaoRps]\nNumero=1\nTipoNota=3\nSiglaUF=SP\nValorCargaTributaria=1,5\n"
      "DataPagamento=05/06/2024\nTipoRecolhimento=X\n"
      "[Valores]\nRetidoPis=1\nRetidoCofins=2\nAliquotaPis=0,65\nValorLiquidoNfse=7\nValorIssRetido=2,5\n";
  TNFSe n1, n2;
  // Both invoices start with values opposite to the expected defaults, so the checks below prove
  // that the reader assigned them. The text has [Tomador] and [Servico] but none of these three
  // keys.
  for (TNFSe* n : {&n1, &n2}) {
    // Values that the defaults of the reading replace.
    n->Tomador.AtualizaTomador = snNao;
    n->Tomador.TomadorExterior = snSim;
    n->Servico.ExigibilidadeISS = exiImunidade;
  }
  ASSERT_TRUE(Ler<TNFSeR_ABRASFv1>(texto1, n1));
  ASSERT_TRUE(Ler<TNFSeR_ABRASFv2>(texto1, n2));
  for (const TNFSe* pn : {&n1, &n2}) {
    const TNFSe& n = *pn;
    EXPECT_EQ(n.Tomador.AtualizaTomador, snSim);
    EXPECT_EQ(n.Tomador.TomadorExterior, snNao);
    EXPECT_EQ(n.Servico.ExigibilidadeISS, exiExigivel);
    EXPECT_EQ(n.TipoNota, 3);
    EXPECT_EQ(n.SiglaUF, "SP");
    EXPECT_DOUBLE_EQ(n.ValorCargaTributaria, 1.5);
    // Day before month: "05/06/2024" is 5 June.
    EXPECT_DOUBLE_EQ(n.DataPagamento, DataHora(2024, 6, 5));
    EXPECT_EQ(n.TipoRecolhimento, "X");
    // The codes are 1 for yes and 2 for no, so a RetidoCofins of 2 is a "no" and not a truthy
    // number.
    EXPECT_EQ(n.Servico.Valores.RetidoPis, snSim);
    EXPECT_EQ(n.Servico.Valores.RetidoCofins, snNao);
    EXPECT_DOUBLE_EQ(n.Servico.Valores.AliquotaPis, 0.65);
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorLiquidoNfse, 7);
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorIssRetido, 2.5);
  }

  // Those keys are written only when they hold something else than a fresh invoice.
  TNFSe m;
  EXPECT_FALSE(Tem(Gerar(m), "TipoNota=")) << Gerar(m);
  m.TipoNota = 3;
  m.Tomador.AtualizaTomador = snNao;
  m.Servico.ExigibilidadeISS = exiImunidade;
  m.Servico.Valores.DescontoCondicionado = 1.25;
  m.DataPagamento = DataHora(2024, 6, 5);
  const std::string texto = Gerar(m);
  // The additional keys close [IdentificacaoRps], after the ones each invoice has; the header at
  // the end of the snippet proves that nothing follows them.
  EXPECT_TRUE(Tem(texto, "TipoNota=3\r\nDataPagamento=05/06/2024\r\n[Prestador]")) << texto;
  EXPECT_TRUE(Tem(texto, "AtualizaTomador=2\r\n[Servico]")) << texto;
  // The code is taken from the provider's own conversion, so the test does not fix the number that
  // stands for exiImunidade.
  EXPECT_TRUE(Tem(texto, "ExigibilidadeISS=" + p->ExigibilidadeISSToStr(exiImunidade) + "\r\n")) << texto;
  EXPECT_TRUE(Tem(texto, "DescontoCondicionado=1,25\r\n")) << texto;
  TNFSe lida;
  ASSERT_TRUE(Ler(texto, lida));
  EXPECT_EQ(lida.Tomador.AtualizaTomador, snNao);
  EXPECT_EQ(lida.Servico.ExigibilidadeISS, exiImunidade);
  // A second writing equal to the first shows that the values differing from a fresh invoice came
  // through the reading, also those not checked one by one.
  EXPECT_EQ(Gerar(lida), texto);
}

TEST_F(IniABRASF, FamiliesAddSectionsThroughTheItemHooks) {
  TVexaNFSeX c;
  // Selects the family of RegIniV2, whose writer and reader override the item hooks; the test
  // itself calls neither hook.
  c.SetProvedor(proADPM, ve200);
  TNotasFiscais& l = c.NotasFiscais();
  TNotaFiscal* nota = l.New();
  Preencher(nota->NFSe());
  // Two different deductions, so that a section number shifted by one would give the wrong amount
  // to an item.
  nota->NFSe().Servico.ItemServico.Items(0)->ValorDeducoes = 4.5;
  nota->NFSe().Servico.ItemServico.Items(1)->ValorDeducoes = 6;
  const std::string texto = l.GerarIni();
  // Places the hook's section directly after the last key of its item and before the next item,
  // which shows that the hook runs inside the item loop.
  EXPECT_TRUE(Tem(texto, "ValorTotal=50,25\r\n[DadosDeducao001]\r\nValorDeduzir=4,5\r\n[Itens002]")) << texto;
  EXPECT_TRUE(Tem(texto, "[DadosDeducao002]\r\nValorDeduzir=6\r\n[Valores]")) << texto;

  ASSERT_TRUE(l.LoadFromIni(texto));
  const TNFSe& lida = l.Items(1)->NFSe();
  ASSERT_EQ(lida.Servico.ItemServico.Count(), 2);
  // A value of -1 here would mean that the reading hook ran but did not find the section or its
  // key.
  EXPECT_DOUBLE_EQ(lida.Servico.ItemServico.Items(0)->ValorDeducoes, 4.5);
  EXPECT_DOUBLE_EQ(lida.Servico.ItemServico.Items(1)->ValorDeducoes, 6);
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
