// The NFS-e and DPS reader of the national standard: the writer's golden documents
// read back into the values they were written from, documents written, read and
// written again, signed NFS-e of the national environment (checked against the
// official schema), the derived amounts, the rules of the groups, the errors, and the
// real documents of ../shared/samples/nacional.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PadraoNacionalTestSupport.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using testsupport::ReadFile;
using testsupport::SourceDir;

std::string Trocar(std::string xml, const std::string& de, const std::string& para) {
  const auto p = xml.find(de);
  EXPECT_NE(p, std::string::npos) << de;
  if (p != std::string::npos) xml.replace(p, de.size(), para);
  return xml;
}

using teste::Int;
using teste::Num;

// Whether the reader base gives a well-formed text with escaped characters to the
// parser as it stands. The base that decodes every entity by text replacement turns
// "&lt;7&gt;" into a tag and cannot read such a document at all.
bool BaseLeEscapes(TNFSeRClass& r) {
  try {
    TVexaXmlDocument d;
    d.LoadFromXml(r.NormatizarXml("<a>&lt;7&gt; &amp; b</a>"));
    return d.Root() && d.Root()->Content() == "<7> & b";
  } catch (...) {
    return false;
  }
}
constexpr const char* kSemEscapes =
    "the reader base still decodes entities by text replacement, so an escaped '<' breaks the document";

class LerPadraoNacional : public ::testing::Test, public teste::PadraoNacionalBase {
protected:
  bool EscapesSuportados() {
    TNFSe n;
    return BaseLeEscapes(*Reader(n, "<a/>"));
  }
  // Reads Xml into n; the reader's alerts.
  std::vector<std::string> LerAlertas(TNFSe& n, const std::string& Xml) {
    auto r = Reader(n, Xml);
    r->LerXml();
    return r->ListaDeAlertas;
  }
  // A DPS written from the invoice Preencher fills, in the version.
  std::string Dps(void (*Preencher)(TNFSe&), TVersaoNFSe v = ve100) {
    TNFSe n;
    Preencher(n);
    return Gerar(n, v);
  }
};

// ---------------------------------------------------------------------------
// The writer's golden documents read back

struct GoldenLido {
  const char* Arquivo;
  void (*Preencher)(TNFSe&);
  // Turns the invoice written into what its document carries, where the two differ.
  void (*Ajustar)(TNFSe&);
};

const std::vector<GoldenLido>& GoldensLidos() {
  static const std::vector<GoldenLido> g{
      {"dps_prestador_cnpj.xml", teste::PreencherPrestadorCNPJ,
       [](TNFSe& n) {
         // The provider issues: its address is not in the DPS but for the
         // municipality of issue, whose name and state come from the catalogue.
         auto& p = n.Prestador.Endereco;
         p.CEP = p.Endereco = p.Numero = p.Bairro = "";
         p.xMunicipio = "São Paulo";
         n.Tomador.Endereco.CEP = "20040020";
         n.Tomador.Endereco.xMunicipio = "Rio de Janeiro";
         n.Intermediario.Endereco.xMunicipio = "São Paulo";
         // Lines joined by the provider's "|" come back as lines; blanks were collapsed.
         n.Servico.Discriminacao = "Desenvolvimento de sistema\r\nSuporte mensal";
       }},
      {"dps_prestador_cpf_exterior.xml", teste::PreencherPrestadorCPF,
       [](TNFSe& n) {
         n.Prestador.Endereco.xMunicipio = "São Paulo";
         // A country the table does not know is written "ZZ" and read as none.
         n.Intermediario.Endereco.CodigoPais = 0;
         // A place of service in Brazil is its CEP and street.
         auto& o = n.ConstrucaoCivil.Endereco;
         o.CEP = "01310100";
         o.xMunicipio = o.UF = "";
       }},
      {"dps_deducoes_tributos.xml", teste::PreencherDeducoes,
       [](TNFSe& n) {
         n.Prestador.Endereco.xMunicipio = "São Paulo";
         n.Tomador.Endereco.xMunicipio = "Rio de Janeiro";
         // A supplier's address gets no state from the catalogue; a supplier without
         // name is not written at all.
         auto& l = n.Servico.Valores.DocDeducao;
         l.Items(0)->fornec.Endereco.UF = "";
         l.Items(1)->fornec = TInfoPessoa{};
       }},
  };
  return g;
}

class LerGolden : public LerPadraoNacional, public ::testing::WithParamInterface<size_t> {};

TEST_P(LerGolden, ReadsBackTheValuesItWasWrittenFrom) {
  const GoldenLido& g = GoldensLidos()[GetParam()];
  const std::string xml = ReadFile(SourceDir() / "tests/nfse/padraonacional/golden" / g.Arquivo);
  if (xml.find("&lt;") != std::string::npos && !EscapesSuportados()) GTEST_SKIP() << kSemEscapes;
  TNFSe origem;
  g.Preencher(origem);
  const std::string chave =
      TNFSeW_PadraoNacional::GerarChaveDPS(origem.Prestador.Endereco.CodigoMunicipio,
                                           origem.Prestador.IdentificacaoPrestador.CpfCnpj,
                                           origem.IdentificacaoRps.Serie, origem.IdentificacaoRps.Numero);
  g.Ajustar(origem);
  TNFSe lido;
  EXPECT_EQ(Ler(lido, xml), txmlRPS);
  EXPECT_EQ(lido.tpXML, txmlRPS);
  for (const teste::Campo& c : teste::CamposDPS()) {
    SCOPED_TRACE(c.Nome);
    EXPECT_EQ(c.Valor(lido), c.Valor(origem));
  }
  // The identifier is kept as its digits: the key.
  EXPECT_EQ(lido.InfID.ID, chave);
  // Nothing of an NFS-e is derived from a DPS alone.
  EXPECT_EQ(lido.Numero, "");
  EXPECT_EQ(lido.Servico.Valores.ValorLiquidoNfse, 0);
  EXPECT_EQ(lido.Servico.Valores.BaseCalculo, 0);
}

TEST_P(LerGolden, WrittenAgainIsTheSameDocument) {
  const GoldenLido& g = GoldensLidos()[GetParam()];
  const std::string xml = ReadFile(SourceDir() / "tests/nfse/padraonacional/golden" / g.Arquivo);
  if (xml.find("&lt;") != std::string::npos && !EscapesSuportados()) GTEST_SKIP() << kSemEscapes;
  TNFSe lido;
  Ler(lido, xml);
  const std::string outra = Trim(Gerar(lido));
  if (GetParam() == 1) {
    // But for the intermediary's address abroad: its country "ZZ" reads as none, and an
    // address with neither municipality nor country keeps only its street (as 1.00 takes it).
    EXPECT_EQ(outra, Trocar(RemoverIdentacao(Trim(xml)),
                            "<endExt><cPais>ZZ</cPais><cEndPost>SW1A 1AA</cEndPost><xCidade>London</xCidade>"
                            "<xEstProvReg>England</xEstProvReg></endExt>",
                            ""));
  } else {
    EXPECT_EQ(outra, RemoverIdentacao(Trim(xml)));
  }
}

INSTANTIATE_TEST_SUITE_P(Golden, LerGolden, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<size_t>& i) {
                           const std::string a = GoldensLidos()[i.param].Arquivo;
                           return a.substr(0, a.find('.'));
                         });

// ---------------------------------------------------------------------------
// Written, read and written again, in both layout versions

// The groups the golden documents leave out.
void PreencherOutrosGrupos(TNFSe& n) {
  teste::PreencherPrestadorCPF(n);
  n.Intermediario.Endereco.CodigoPais = 6289;  // the United Kingdom
  n.cMotivoEmisTI = meImportacao;
  n.tpEmit = teIntermediario;
  n.Intermediario.Endereco.CodigoMunicipio = "3304557";
  n.Intermediario.Endereco.CEP = "20040020";
  n.Prestador.Endereco.Endereco = "Rua Augusta";
  n.Prestador.Endereco.Numero = "5";
  n.Prestador.Endereco.Bairro = "Consolacao";
  n.Prestador.Endereco.CEP = "01305000";
  n.Prestador.IdentificacaoPrestador.CAEPF = "12345678901234";
  n.subst.chSubstda = "35503082211222333000181000000000000126030000000099";
  n.subst.cMotivo = cmOutros;
  n.subst.xMotivo = "Correcao do valor do servico";
  n.Tomador.IdentificacaoTomador.Nif = "";
  n.Tomador.IdentificacaoTomador.cNaoNIF = tnnNaoExigencia;
  n.Tomador.Endereco.CodigoPais = 2496;  // the United States
  auto& s = n.Servico;
  s.CodigoInterContr = "CTR7";
  s.comExt.nDI = "2612345678";
  s.comExt.mdic = 1;
  s.Locacao.categ = cDireitoPassagem;
  s.Locacao.objeto = oDutos;
  s.Locacao.extensao = "1200";
  s.Locacao.nPostes = 30;
  s.ExplRod.categVeic = cvAutomovel;
  s.ExplRod.nEixos = 2;
  s.ExplRod.rodagem = trDupla;
  s.ExplRod.sentido = "12";
  s.ExplRod.placa = "ABC1234";
  s.ExplRod.codAcessoPed = "1234567890";
  s.ExplRod.codContrato = "9876";
  s.infoCompl.idDocTec = "DOC-1";
  s.infoCompl.docRef = "REF-2";
  s.infoCompl.xInfComp = "Sem pendencias";
  // An event abroad with its address instead of an identifier, a construction work
  // with its real-estate registration.
  s.Evento.idAtvEvt.clear();
  s.Evento.Endereco.CodigoPais = 639;
  s.Evento.Endereco.CEP = "C1001";
  s.Evento.Endereco.xMunicipio = "Buenos Aires";
  s.Evento.Endereco.UF = "CABA";
  s.Evento.Endereco.Endereco = "Avenida Corrientes";
  s.Evento.Endereco.Numero = "800";
  s.Evento.Endereco.Bairro = "San Nicolas";
  n.ConstrucaoCivil.inscImobFisc = "IMOB-123";
  auto& v = s.Valores;
  v.AliquotaDeducoes = 12.5;
  v.tribMun.tribISSQN = tiImunidade;
  v.tribMun.tpImunidade = timTemplos;
  v.tribMun.cPaisResult = 2496;
  v.tribMun.tpRetISSQN = trRetidoPeloIntermediario;
  v.tribMun.pAliq = 3;
  v.tribMun.nBM = "35503080000002";
  v.tribMun.tpBM = tbReducaoBCvalor;
  v.tribMun.vRedBCBM = 40;
  v.tribFed.vRetCP = 11;
  v.tribFed.vPis = 6.5;
  v.tribFed.tpRetPisCofins = trpcNaoRetido;
  v.totTrib.indTotTrib = indSim;
  v.totTrib.pTotTribSN = 6;
}

// Deduction documents of every kind of reference, with their suppliers.
void PreencherDocumentos(TNFSe& n) {
  teste::PreencherDeducoes(n);
  auto& l = n.Servico.Valores.DocDeducao;
  TInfoPessoa& f = l.Items(1)->fornec;
  f.RazaoSocial = "Empreiteira Parceira Ltda";
  f.Endereco.CodigoPais = 2496;
  f.Endereco.CEP = "10001";
  f.Endereco.xMunicipio = "New York";
  f.Endereco.UF = "NY";
  f.Endereco.Endereco = "Fifth Avenue";
  f.Endereco.Numero = "1";
  f.Endereco.Bairro = "Midtown";
  f.Contato.Email = "obras@example.com";
  // One document more per kind of reference, issued on day Dia for Valor.
  auto novo = [&l](TtpDedRed Tipo, int Dia, double Valor) {
    TDocDeducaoCollectionItem* d = l.New();
    d->tpDedRed = Tipo;
    d->dtEmiDoc = EncodeDate(2026, 2, Dia);
    d->vDedutivelRedutivel = d->vDeducaoReducao = Valor;
    return d;
  };
  auto* m = novo(drRepasseConsorciado, 23, 50);
  m->NFSeMun.cMunNFSeMun = "3550308";
  m->NFSeMun.nNFSeMun = "000000000012345";
  m->NFSeMun.cVerifNFSeMun = "AB12CD34";
  novo(drMateriais, 24, 70)->chNFe = "35260211222333000181550010000001231000001234";
  novo(drProducaoExt, 25, 80)->nDocFisc = "NF-77";
}

void PreencherIBSCBS(TNFSe& n) {
  teste::PreencherValorDeducoes(n);
  n.IBSCBS.cIndOp = "100301";
  n.IBSCBS.dest.CNPJCPF = "11444777000161";
  n.IBSCBS.dest.xNome = "Destinatario SA";
  n.IBSCBS.valores.trib.gIBSCBS.CST = cst000;
  n.IBSCBS.valores.trib.gIBSCBS.cClassTrib = "000001";
}

TEST_F(LerPadraoNacional, WrittenReadAndWrittenAgainIsIdentical) {
  struct Caso {
    const char* Nome;
    void (*Preencher)(TNFSe&);
    std::vector<TVersaoNFSe> Versoes;
  } casos[] = {
      {"provider by CNPJ", teste::PreencherPrestadorCNPJ, {ve100, ve101}},
      {"deductions and taxes", teste::PreencherDeducoes, {ve100, ve101}},
      {"the other groups", PreencherOutrosGrupos, {ve100, ve101}},
      {"every kind of deduction document", PreencherDocumentos, {ve100, ve101}},
      {"amount of deductions", teste::PreencherValorDeducoes, {ve100, ve101}},
      {"IBS/CBS group", PreencherIBSCBS, {ve101}},
  };
  const bool escapes = EscapesSuportados();
  for (const Caso& c : casos) {
    for (TVersaoNFSe v : c.Versoes) {
      SCOPED_TRACE(std::string(c.Nome) + " " + VersaoNFSeToStr(v));
      const std::string primeira = Dps(c.Preencher, v);
      if (primeira.find("&lt;") != std::string::npos && !escapes) continue;
      TNFSe lida;
      Ler(lida, primeira);
      EXPECT_EQ(Gerar(lida, v), primeira);
    }
  }
  // The case with the intermediary abroad in a known country, and the description of
  // several lines written as the reader gives it back.
  TNFSe n;
  teste::PreencherPrestadorCPF(n);
  n.Intermediario.Endereco.CodigoPais = 6289;
  n.Servico.Discriminacao = "Projeto\r\nde arquitetura;Etapa 1\nEtapa 2";
  const std::string primeira = Gerar(n);
  EXPECT_NE(primeira.find("<xDescServ>Projeto|de arquitetura|Etapa 1|Etapa 2</xDescServ>"), std::string::npos)
      << primeira;
  TNFSe lida;
  Ler(lida, primeira);
  EXPECT_EQ(lida.Servico.Discriminacao, "Projeto\r\nde arquitetura\r\nEtapa 1\r\nEtapa 2");
  EXPECT_EQ(Gerar(lida), primeira);
}

// The documents of the identity test validate, so the groups they add have the
// official shape. The writer puts the groups of one version into the other too
// (cMotivoEmisTI exists from 1.01 on, lsadppu, explRod and the construction work's
// inscImobFisc only in 1.00): those are left out of the version that lacks them here.
TEST_F(LerPadraoNacional, DocumentsOfTheOtherGroupsValidateAgainstTheOfficialSchemas) {
  const auto xsd100 = teste::SchemaDPS("1.00");
  const auto xsd101 = teste::SchemaDPS("1.01");
  if (xsd100.empty() || xsd101.empty()) return;
  for (auto preencher : {PreencherOutrosGrupos, PreencherDocumentos, teste::PreencherValorDeducoes}) {
    TNFSe n100;
    preencher(n100);
    n100.cMotivoEmisTI = meNenhum;
    const std::string x100 = Gerar(n100, ve100);
    EXPECT_EQ(teste::ErrosSchema(x100, xsd100), "") << x100;
    TNFSe n101;
    preencher(n101);
    n101.Servico.Locacao = TLocacao{};
    n101.Servico.ExplRod = TExplRod{};
    if (!n101.ConstrucaoCivil.inscImobFisc.empty()) {
      n101.ConstrucaoCivil.inscImobFisc.clear();
      n101.ConstrucaoCivil.CodigoObra = "CNO1";
    }
    const std::string x101 = Gerar(n101, ve101);
    EXPECT_EQ(teste::ErrosSchema(x101, xsd101), "") << x101;
  }
  const std::string ibscbs = Dps(PreencherIBSCBS, ve101);
  EXPECT_EQ(teste::ErrosSchema(ibscbs, xsd101), "") << ibscbs;
}

// ---------------------------------------------------------------------------
// Signed NFS-e of the national environment

// The NFS-e fixtures: signed, in the shape the national environment sends.
class LerNFSe : public LerPadraoNacional {};

TEST_F(LerNFSe, FixturesAreSignedAndValidateAgainstTheOfficialSchema) {
  const auto xsd = teste::SchemaNFSe("1.00");
  if (xsd.empty()) return;
  for (const teste::FixtureNFSe& f : FixturesNFSe()) {
    SCOPED_TRACE(f.Nome);
    EXPECT_EQ(teste::ErrosSchema(f.Xml, xsd), "") << f.Xml;
    const std::string assinatura = teste::ErrosAssinatura(f.Xml, "infNFSe");
    if (assinatura != "xmlsec1 not installed") {
      EXPECT_EQ(assinatura, "");
    }
  }
}

TEST_F(LerNFSe, NFSeGivesNumberVerificationCodeIssuerAndDerivedAmounts) {
  TNFSe n;
  ASSERT_EQ(Ler(n, NFSeComDeducao()), txmlNFSe);
  EXPECT_EQ(n.tpXML, txmlNFSe);
  EXPECT_EQ(n.Numero, "15");
  EXPECT_EQ(n.CodigoVerificacao, "35503082211222333000181000000000001526031234567897");
  EXPECT_EQ(n.infNFSe.ID, n.CodigoVerificacao);
  // The identification and processing of the NFS-e.
  const TinfNFSe& inf = n.infNFSe;
  EXPECT_EQ(inf.xLocEmi, "São Paulo");
  EXPECT_EQ(inf.nNFSe, "15");
  EXPECT_EQ(inf.cLocIncid, 3550308);
  EXPECT_EQ(inf.xTribNac, "Análise e desenvolvimento de sistemas.");
  EXPECT_EQ(inf.verAplic, "SefinNac_1.0.0");
  EXPECT_EQ(inf.ambGer, agSistemaNacional);
  EXPECT_EQ(inf.procEmi, peWebService);
  EXPECT_EQ(inf.cStat, 100);
  EXPECT_EQ(DateTimeTodh(inf.dhProc), "2026-03-10T09:31:02");
  EXPECT_EQ(inf.nDFSe, "3421");
  EXPECT_EQ(n.Servico.MunicipioIncidencia, 3550308);
  EXPECT_EQ(n.Servico.xMunicipioIncidencia, "São Paulo");
  EXPECT_EQ(n.Servico.xItemListaServico, "Análise e desenvolvimento de sistemas.");
  // The issuer, copied onto the provider.
  const TDadosPrestador& p = n.Prestador;
  EXPECT_EQ(p.IdentificacaoPrestador.CpfCnpj, "11222333000181");
  EXPECT_EQ(p.IdentificacaoPrestador.InscricaoMunicipal, "1234567");
  EXPECT_EQ(p.RazaoSocial, "Empresa Exemplo Ltda");
  EXPECT_EQ(p.NomeFantasia, "Exemplo");
  EXPECT_EQ(p.Endereco.Endereco, "Avenida Paulista");
  EXPECT_EQ(p.Endereco.Complemento, "Conj 12");
  EXPECT_EQ(p.Endereco.Bairro, "Bela Vista");
  EXPECT_EQ(p.Endereco.CodigoMunicipio, "3550308");
  EXPECT_EQ(p.Endereco.xMunicipio, "São Paulo");
  EXPECT_EQ(p.Endereco.UF, "SP");
  EXPECT_EQ(p.Endereco.CEP, "01310100");
  EXPECT_EQ(p.Contato.Telefone, "1133334444");
  EXPECT_EQ(p.Contato.Email, "nfse@example.com");
  EXPECT_EQ(n.infNFSe.emit.RazaoSocial, "Empresa Exemplo Ltda");
  // The values: the NFS-e's, then those derived from the DPS.
  const TValores& v = n.Servico.Valores;
  EXPECT_DOUBLE_EQ(inf.valores.BaseCalculo, 1290.5);
  EXPECT_DOUBLE_EQ(inf.valores.ValorLiquidoNfse, 1253);
  EXPECT_DOUBLE_EQ(v.Aliquota, 2.5);
  EXPECT_DOUBLE_EQ(v.ValorIss, 37.5);
  EXPECT_DOUBLE_EQ(v.BaseCalculo, 1500.5 - 200 - 10);
  EXPECT_EQ(v.IssRetido, stRetencao);
  EXPECT_DOUBLE_EQ(v.ValorIssRetido, 37.5);
  EXPECT_DOUBLE_EQ(v.RetencoesFederais, 0);
  EXPECT_DOUBLE_EQ(v.ValorLiquidoNfse, 1500.5 - 37.5 - 10);
  EXPECT_DOUBLE_EQ(v.ValorTotalNotaFiscal, 1500.5 - 10);
  EXPECT_EQ(n.OutrasInformacoes, "Documento emitido por ME\r\nNao gera credito");
  // And the DPS inside.
  EXPECT_EQ(n.IdentificacaoRps.Numero, "123");
  EXPECT_EQ(n.Tomador.RazaoSocial, "Maria da Silva");
  EXPECT_EQ(n.Servico.Discriminacao, "Desenvolvimento de sistema\r\nSuporte mensal");
}

// The place of service is the NFS-e's own text, as the incidence is (the DANFSe prints
// it); the catalogue names it only where the NFS-e states none, and a DPS read alone.
TEST_F(LerNFSe, ThePlaceOfServiceIsTheNFSeOwnText) {
  const std::string nfse = NFSeComDeducao();
  const std::string local = "<xLocPrestacao>São Paulo</xLocPrestacao>";
  ASSERT_NE(nfse.find(local), std::string::npos);
  TNFSe n;
  Ler(n, Trocar(nfse, local, "<xLocPrestacao>Sao Paulo - Capital</xLocPrestacao>"));
  EXPECT_EQ(n.Servico.CodigoMunicipio, "3550308");
  EXPECT_EQ(n.Servico.MunicipioPrestacaoServico, "Sao Paulo - Capital");
  // The INI form of the NFS-e carries it too.
  const std::string ini = Writer(n)->GerarIni();
  TNFSe m;
  Reader(m, ini)->LerIni();
  EXPECT_EQ(m.Servico.MunicipioPrestacaoServico, "Sao Paulo - Capital");
  // Without the text: the catalogue's name of the code.
  TNFSe semTexto;
  Ler(semTexto, Trocar(nfse, local, ""));
  EXPECT_EQ(semTexto.Servico.MunicipioPrestacaoServico, "São Paulo/SP");
  // A DPS read alone into a note that held an NFS-e's text does not take that text.
  TNFSe dps;
  dps.infNFSe.xLocPrestacao = "Outro Lugar";
  Ler(dps, Gerar(n));
  EXPECT_EQ(dps.Servico.MunicipioPrestacaoServico, "São Paulo/SP");
}

TEST_F(LerNFSe, TheIssuerStandsOverTheProviderOfTheDps) {
  TNFSe n;
  Ler(n, NFSeEmitenteDiferente());
  const TDadosPrestador& p = n.Prestador;
  EXPECT_EQ(p.RazaoSocial, "Construtora Exemplo Ltda");
  EXPECT_EQ(p.IdentificacaoPrestador.InscricaoMunicipal, "7777");
  EXPECT_EQ(p.Endereco.Endereco, "Rua Vergueiro");
  EXPECT_EQ(p.Endereco.Numero, "2000");
  EXPECT_EQ(p.Endereco.Bairro, "Vila Mariana");
  EXPECT_EQ(p.Endereco.CEP, "04101000");
  EXPECT_EQ(p.Contato.Telefone, "1155556666");
  // What the issuer leaves out comes from the DPS's provider, and so do its CAEPF and
  // its tax regime.
  EXPECT_EQ(p.Endereco.Complemento, "Bloco B");
  EXPECT_EQ(p.Contato.Email, "obras@construtora.example.com");
  EXPECT_EQ(p.IdentificacaoPrestador.CAEPF, "98765432109876");
  EXPECT_EQ(n.OptanteSN, osnOptanteMEEPP);
  EXPECT_EQ(n.RegimeApuracaoSN, raFederaisSN);
  EXPECT_EQ(n.RegimeEspecialTributacao, retCooperativa);
  // The issuer as registered stays in its own group.
  EXPECT_EQ(n.infNFSe.emit.Endereco.Complemento, "");
  EXPECT_EQ(n.infNFSe.emit.Contato.Email, "");
}

TEST_F(LerNFSe, AddressesAbroadAndSuppliers) {
  TNFSe n;
  Ler(n, NFSeExterior());
  const TEndereco& t = n.Tomador.Endereco;
  EXPECT_EQ(t.CodigoPais, 2496);
  EXPECT_EQ(t.CodigoMunicipio, "");
  EXPECT_EQ(t.CEP, "10001");
  EXPECT_EQ(t.xMunicipio, "New York");
  EXPECT_EQ(t.UF, "NY");
  EXPECT_EQ(t.Endereco, "Fifth Avenue");
  EXPECT_EQ(n.Intermediario.Endereco.CodigoPais, 6289);
  const TEndereco& o = n.ConstrucaoCivil.Endereco;
  EXPECT_EQ(o.CEP, "C1001");
  EXPECT_EQ(o.xMunicipio, "Buenos Aires");
  EXPECT_EQ(o.UF, "CABA");
  EXPECT_EQ(o.Endereco, "Avenida Corrientes");
  EXPECT_EQ(o.Numero, "800");
  EXPECT_EQ(o.Bairro, "San Nicolas");
  EXPECT_EQ(o.CodigoPais, 0);  // the place abroad carries no country

  TNFSe d;
  Ler(d, NFSeDoisFornecedores());
  const auto& l = d.Servico.Valores.DocDeducao;
  ASSERT_EQ(l.Count(), 2);
  EXPECT_EQ(l.Items(0)->chNFSe, "35503082211222333000181000000000000126030000000001");
  EXPECT_EQ(l.Items(0)->fornec.RazaoSocial, "Fornecedora de Materiais SA");
  EXPECT_EQ(l.Items(0)->fornec.Endereco.CodigoMunicipio, "3550308");
  EXPECT_EQ(l.Items(1)->NFNFS.nNFS, "1234567");
  EXPECT_EQ(l.Items(1)->fornec.Identificacao.CpfCnpj, "11222333000181");
  EXPECT_EQ(l.Items(1)->fornec.RazaoSocial, "Empreiteira Parceira Ltda");
  EXPECT_EQ(l.Items(1)->fornec.Endereco.CodigoMunicipio, "3304557");
  EXPECT_EQ(l.Items(1)->fornec.Endereco.CEP, "20040020");
  // A supplier's national address gets no name or state from the catalogue.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(l.Items(i)->fornec.Endereco.xMunicipio, "") << i;
    EXPECT_EQ(l.Items(i)->fornec.Endereco.UF, "") << i;
  }
}

TEST_F(LerNFSe, ReadingTheSameNFSeTwiceLeavesTheNoteAsTheFirstReadLeftIt) {
  TNFSe n;
  teste::PreencherDeducoes(n);
  n.subst.chSubstda = "35503082211222333000181000000000000126030000000099";
  n.subst.xMotivo = "Correcao do valor do servico";
  // A description that holds an item list gives the service items.
  n.Servico.Discriminacao = R"([{"Descricao":"Concretagem","Quantidade":2,"ValorUnitario":100}])";
  const std::string xml = teste::NFSeNacionalAssinada(Gerar(n));

  TNFSe nota;
  Ler(nota, xml);
  const std::string outras = nota.OutrasInformacoes;
  EXPECT_EQ(outras, "\r\nChave da NFSe Substituida: 35503082211222333000181000000000000126030000000099");
  EXPECT_EQ(nota.NfseSubstituida, "0000000000001");
  ASSERT_EQ(nota.Servico.ItemServico.Count(), 1);
  EXPECT_EQ(nota.Servico.ItemServico.Items(0)->Descricao, "Concretagem");
  ASSERT_EQ(nota.Servico.Valores.DocDeducao.Count(), 3);
  const std::string dps = Gerar(nota);

  Ler(nota, xml);
  EXPECT_EQ(nota.OutrasInformacoes, outras);
  EXPECT_EQ(nota.Servico.ItemServico.Count(), 1);
  EXPECT_EQ(nota.Servico.Valores.DocDeducao.Count(), 3);
  EXPECT_EQ(Gerar(nota), dps);

  // The same DPS read alone twice: the substitution line is not added again either.
  TNFSe soDps;
  const std::string d = Gerar(n);
  Ler(soDps, d);
  Ler(soDps, d);
  EXPECT_EQ(soDps.OutrasInformacoes, outras);
}

TEST_F(LerNFSe, TheNoteTheDpsWasWrittenFromKeepsItsListsWhenItsNFSeIsReadIntoIt) {
  TNFSe n;
  teste::PreencherDeducoes(n);
  n.Servico.ItemServico.New()->Descricao = "Item do sistema de gestao";
  const std::string xml = teste::NFSeNacionalAssinada(Gerar(n));
  Ler(n, xml);
  EXPECT_EQ(n.Servico.Valores.DocDeducao.Count(), 3);
  // A description without an item list leaves the items held.
  ASSERT_EQ(n.Servico.ItemServico.Count(), 1);
  EXPECT_EQ(n.Servico.ItemServico.Items(0)->Descricao, "Item do sistema de gestao");
  EXPECT_EQ(n.Numero, "15");
}

// ---------------------------------------------------------------------------
// The rules of the groups

// Cases made by editing the text of one DPS (the CNPJ provider's).
class LerRegras : public LerPadraoNacional {
protected:
  std::string Base() {
    TNFSe n;
    teste::PreencherPrestadorCNPJ(n);
    n.Servico.infoCompl.xInfComp.clear();
    return Gerar(n);
  }
  // A DPS of the 1.01 layout for 1500.00 with PIS 9.75, COFINS 45.00 and CSLL 15.00
  // withheld as TpRet says ("" writes no code), and the IBS/CBS group IBSCBS.
  std::string Dps101(const std::string& TpRet, const std::string& IBSCBS) {
    std::string dps = Trocar(Base(), "versao=\"1.00\"", "versao=\"1.01\"");
    dps = Trocar(dps, "<vServ>1500.50</vServ>", "<vServ>1500.00</vServ>");
    dps = Trocar(dps, "<vDescCondIncond><vDescIncond>10.00</vDescIncond></vDescCondIncond>", "");
    // The order of the 1.01 layout.
    dps = Trocar(dps, "<pAliq>2.50</pAliq><tpRetISSQN>1</tpRetISSQN>", "<tpRetISSQN>1</tpRetISSQN><pAliq>2.50</pAliq>");
    const std::string codigo = TpRet.empty() ? "" : "<tpRetPisCofins>" + TpRet + "</tpRetPisCofins>";
    dps = Trocar(dps, "<totTrib>",
                 "<tribFed><piscofins><CST>01</CST><vBCPisCofins>1500.00</vBCPisCofins><pAliqPis>0.65</pAliqPis>"
                 "<pAliqCofins>3.00</pAliqCofins><vPis>9.75</vPis><vCofins>45.00</vCofins>" +
                     codigo + "</piscofins><vRetCSLL>15.00</vRetCSLL></tribFed><totTrib>");
    return Trocar(dps, "</infDPS>", IBSCBS + "</infDPS>");
  }
  // The NFS-e around Dps stating the net amount VLiq, and an IBS/CBS group of its own
  // (read after the DPS: present in the invoice only when nothing stopped the read).
  std::string NFSe101(const std::string& Dps, const std::string& VLiq) {
    teste::TNFSeNacionalTeste d;
    d.Versao = "1.01";
    d.Valores = "<valores><vBC>1500.00</vBC><pAliqAplic>2.50</pAliqAplic><vISSQN>37.50</vISSQN><vLiq>" + VLiq +
                "</vLiq></valores><IBSCBS><cLocalidadeIncid>3550308</cLocalidadeIncid><totCIBS><vTotNF>1500.00"
                "</vTotNF></totCIBS></IBSCBS>";
    return teste::NFSeNacional(Dps, d);
  }
};

// The IBS/CBS group the 1.01 schema accepts: no indFinal, tpOper 3, an official CST.
constexpr const char* kIBSCBS101 =
    "<IBSCBS><finNFSe>0</finNFSe><cIndOp>100301</cIndOp><tpOper>3</tpOper><indDest>0</indDest><valores><trib>"
    "<gIBSCBS><CST>210</CST><cClassTrib>210001</cClassTrib></gIBSCBS></trib></valores></IBSCBS>";

// Documents the official 1.01 schema accepts are read whole (the NFS-e's own IBS/CBS
// group, read last, is there), with the net amount the NFS-e states and one alert per
// code outside the tables.
TEST_F(LerRegras, DocumentsTheSchemaAcceptsAreReadWhole) {
  struct Caso {
    const char* Nome;
    std::string IBSCBS;
    std::function<void(const TgIBSCBS&)> Verificar;
    std::vector<std::string> Alertas;
  } casos[] = {
      {"CST 210, tpOper 3, no indFinal", kIBSCBS101,
       [](const TgIBSCBS& g) {
         EXPECT_EQ(g.CST, cst210);
         EXPECT_EQ(g.CSTOutro, "");
       },
       {}},
      {"a 3-digit CST outside the table", Trocar(kIBSCBS101, "<CST>210</CST>", "<CST>001</CST>"),
       [](const TgIBSCBS& g) {
         EXPECT_EQ(g.CST, cstNenhum);
         EXPECT_EQ(g.CSTOutro, "001");
         EXPECT_EQ(g.cClassTrib, "210001");
       },
       {"Código desconhecido em gIBSCBS/CST: \"001\""}},
  };
  const auto xsd = teste::SchemaDPS("1.01");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    const std::string dps = Dps101("0", c.IBSCBS);
    if (!xsd.empty()) {
      EXPECT_EQ(teste::ErrosSchema(dps, xsd), "");
    }
    TNFSe n;
    std::vector<std::string> alertas;
    ASSERT_NO_THROW(alertas = LerAlertas(n, NFSe101(dps, "1500.00")));
    EXPECT_EQ(alertas, c.Alertas);
    c.Verificar(n.IBSCBS.valores.trib.gIBSCBS);
    EXPECT_EQ(n.IBSCBS.indFinal, ifNenhum);
    EXPECT_EQ(n.IBSCBS.tpOper, togFornecimentoPago);
    EXPECT_EQ(n.Numero, "15");
    EXPECT_DOUBLE_EQ(n.infNFSe.IBSCBS.totCIBS.vTotNF, 1500);
    // Nothing withheld (code 0): the net the NFS-e states, not 1445.25.
    EXPECT_EQ(n.Servico.Valores.tribFed.tpRetPisCofins, trpcNenhumRetido);
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorLiquidoNfse, 1500);
    EXPECT_DOUBLE_EQ(n.Servico.Valores.RetencoesFederais, 0);
  }
}

// Each code of the official table withholds what it says; the amounts stay as stated.
TEST_F(LerRegras, NetAmountByEachPisCofinsWithholdingCode) {
  struct Caso {
    const char* Codigo;
    TtpRetPisCofins Valor;
    const char* Liquido;  // what the NFS-e states: 1500 less what is withheld
    std::vector<std::string> Alertas;
  } casos[] = {
      {"0", trpcNenhumRetido, "1500.00", {}},
      {"1", trpcRetido, "1430.25", {}},  // PIS, COFINS and the CSLL stated
      {"2", trpcNaoRetido, "1485.00", {}},
      {"3", trpcPisCofinsCsllRetidos, "1430.25", {}},
      {"4", trpcPisCofinsRetidos, "1445.25", {}},
      {"5", trpcPisRetido, "1490.25", {}},
      {"6", trpcCofinsRetido, "1455.00", {}},
      {"7", trpcCofinsCsllRetidos, "1440.00", {}},
      {"8", trpcCsllRetido, "1485.00", {}},
      {"9", trpcPisCsllRetidos, "1475.25", {}},
      {"", trpcNenhum, "1430.25", {}},
      // Outside the table: kept as "not stated", the amounts counted as withheld.
      {"A", trpcNenhum, "1430.25", {"Código desconhecido em tpRetPisCofins: \"A\""}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string("tpRetPisCofins [") + c.Codigo + "]");
    TNFSe n;
    const std::vector<std::string> alertas = LerAlertas(n, NFSe101(Dps101(c.Codigo, kIBSCBS101), c.Liquido));
    EXPECT_EQ(alertas, c.Alertas);
    const TValores& v = n.Servico.Valores;
    EXPECT_EQ(v.tribFed.tpRetPisCofins, c.Valor);
    EXPECT_DOUBLE_EQ(v.ValorPis, 9.75);
    EXPECT_DOUBLE_EQ(v.ValorCofins, 45);
    EXPECT_DOUBLE_EQ(v.ValorCsll, 15);
    EXPECT_DOUBLE_EQ(v.ValorLiquidoNfse, n.infNFSe.valores.ValorLiquidoNfse);
    EXPECT_DOUBLE_EQ(v.ValorLiquidoNfse, std::stod(c.Liquido));
    EXPECT_DOUBLE_EQ(v.RetencoesFederais, 1500 - std::stod(c.Liquido));
    EXPECT_DOUBLE_EQ(n.infNFSe.IBSCBS.totCIBS.vTotNF, 1500);
  }
}

// Codes of the national groups outside their tables: the document is read on, each
// code alerted once with its element and text.
TEST_F(LerRegras, CodesOutsideTheirTablesAreAlerted) {
  std::string dps = Trocar(Base(), "<regEspTrib>3</regEspTrib>", "<regEspTrib>8</regEspTrib>");
  dps = Trocar(dps, "<tribISSQN>1</tribISSQN>", "<tribISSQN>7</tribISSQN>");
  dps = Trocar(dps, "<totTrib>",
               "<tribFed><piscofins><CST>47</CST><vPis>6.50</vPis></piscofins></tribFed><totTrib>");
  dps = Trocar(dps, "</cServ>",
               "</cServ><comExt><mdPrestacao>1</mdPrestacao><vincPrest>9</vincPrest><tpMoeda>220</tpMoeda>"
               "<vServMoeda>10.00</vServMoeda><mecAFComexP>01</mecAFComexP><mecAFComexT>01</mecAFComexT>"
               "<movTempBens>1</movTempBens><mdic>0</mdic></comExt>");
  TNFSe n;
  const std::vector<std::string> alertas = LerAlertas(n, dps);
  EXPECT_EQ(alertas, (std::vector<std::string>{"Código desconhecido em regEspTrib: \"8\"",
                                               "Código desconhecido em tribISSQN: \"7\"",
                                               "Código desconhecido em piscofins/CST: \"47\""}));
  EXPECT_EQ(n.Servico.comExt.vincPrest, vpDesconhecido);  // "9" of the official table
  EXPECT_EQ(n.RegimeEspecialTributacao, retNenhum);
  EXPECT_EQ(n.Servico.Valores.tribMun.tribISSQN, tiNenhum);  // not stated, never "tributável"
  EXPECT_EQ(n.Servico.Valores.tribFed.CST, cst00);
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorPis, 6.5);
  EXPECT_DOUBLE_EQ(n.Servico.Valores.totTrib.pTotTribFed, 4.5);  // read after them
  // Codes the official tables added read without alert.
  TNFSe m;
  EXPECT_EQ(LerAlertas(m, Trocar(dps, "<CST>47</CST>", "<CST>99</CST>")).size(), 2u);
  EXPECT_EQ(m.Servico.Valores.tribFed.CST, cst99);
}

TEST_F(LerRegras, FederalRetentionsAndNetAmountByPisCofinsRetention) {
  struct Caso {
    const char* tpRetPisCofins;
    double Retencoes;
  } casos[] = {{"1", 72.5}, {"2", 36}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tpRetPisCofins);
    const std::string dps = Trocar(
        Base(), "<totTrib>",
        std::string("<tribFed><piscofins><CST>01</CST><vPis>6.50</vPis><vCofins>30.00</vCofins><tpRetPisCofins>") +
            c.tpRetPisCofins +
            "</tpRetPisCofins></piscofins><vRetCP>11.00</vRetCP><vRetIRRF>15.00</vRetIRRF><vRetCSLL>10.00</vRetCSLL>"
            "</tribFed><totTrib>");
    TNFSe n;
    Ler(n, teste::NFSeNacional(dps));
    const TValores& v = n.Servico.Valores;
    EXPECT_DOUBLE_EQ(v.ValorPis, 6.5);
    EXPECT_DOUBLE_EQ(v.ValorCofins, 30);
    EXPECT_DOUBLE_EQ(v.ValorInss, 11);
    EXPECT_DOUBLE_EQ(v.ValorIr, 15);
    EXPECT_DOUBLE_EQ(v.ValorCsll, 10);
    EXPECT_DOUBLE_EQ(v.RetencoesFederais, c.Retencoes);
    EXPECT_DOUBLE_EQ(v.ValorLiquidoNfse, 1500.5 - c.Retencoes - 10);
  }
}

TEST_F(LerRegras, RetainedIssByTpRetISSQN) {
  struct Caso {
    const char* tpRetISSQN;
    TnfseSituacaoTributaria IssRetido;
    double ValorIssRetido;
  } casos[] = {{"1", stNormal, 0}, {"2", stRetencao, 37.5}, {"3", stRetencao, 37.5}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tpRetISSQN);
    const std::string dps =
        Trocar(Base(), "<tpRetISSQN>1</tpRetISSQN>", std::string("<tpRetISSQN>") + c.tpRetISSQN + "</tpRetISSQN>");
    teste::TNFSeNacionalTeste d;
    d.Valores = "<valores><vISSQN>37.50</vISSQN><vLiq>1453.00</vLiq></valores>";
    TNFSe n;
    // A note that held the opposite before.
    n.Servico.Valores.IssRetido = c.IssRetido == stNormal ? stRetencao : stNormal;
    n.Servico.Valores.ValorIssRetido = 99;
    Ler(n, teste::NFSeNacional(dps, d));
    EXPECT_EQ(n.Servico.Valores.IssRetido, c.IssRetido);
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorIssRetido, c.ValorIssRetido);
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorLiquidoNfse, 1500.5 - c.ValorIssRetido - 10);
    // A DPS read alone has no NFS-e amount to retain.
    TNFSe so;
    Ler(so, dps);
    EXPECT_EQ(so.Servico.Valores.IssRetido, c.IssRetido);
    EXPECT_DOUBLE_EQ(so.Servico.Valores.ValorIssRetido, 0);
  }
  // Without tribMun neither field changes.
  TNFSe n;
  n.Servico.Valores.IssRetido = stRetencao;
  n.Servico.Valores.ValorIssRetido = 5;
  Ler(n, Trocar(Base(), "<tribMun><tribISSQN>1</tribISSQN><pAliq>2.50</pAliq><tpRetISSQN>1</tpRetISSQN></tribMun>", ""));
  EXPECT_EQ(n.Servico.Valores.IssRetido, stRetencao);
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorIssRetido, 5);
}

TEST_F(LerRegras, RoadHaulageWheels) {
  const std::string grupo =
      "<explRod><categVeic>02</categVeic><nEixos>3</nEixos>%<sentido>S</sentido><placa>ABC1D23</placa>"
      "<codAcessoPed>1234567890</codAcessoPed><codContrato>9876</codContrato></explRod>";
  // Absent, it is not stated (no code), never the first code.
  struct Caso {
    const char* Rodagem;
    const char* Esperado;
  } casos[] = {{"", ""}, {"<rodagem>1</rodagem>", "1"}, {"<rodagem>2</rodagem>", "2"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Rodagem);
    TNFSe n;
    n.Servico.ExplRod.rodagem = trDupla;  // what the note held
    Ler(n, Trocar(Base(), "</cServ>", "</cServ>" + Trocar(grupo, "%", c.Rodagem)));
    EXPECT_EQ(rodagemToStr(n.Servico.ExplRod.rodagem), c.Esperado);
    EXPECT_EQ(n.Servico.ExplRod.nEixos, 3);
    EXPECT_EQ(n.Servico.ExplRod.categVeic, cvCaminhao);
  }
}

TEST_F(LerRegras, SubstitutedKeyShorterThan24Characters) {
  const std::string dps =
      Trocar(Base(), "<prest>",
             "<subst><chSubstda>3550308221122</chSubstda><cMotivo>01</cMotivo></subst><prest>");
  TNFSe n;
  n.OutrasInformacoes = "Pedido 42";
  Ler(n, dps);
  EXPECT_EQ(n.subst.chSubstda, "3550308221122");
  EXPECT_EQ(n.subst.cMotivo, cmDesenquadramento);
  EXPECT_EQ(n.NfseSubstituida, "");
  EXPECT_EQ(n.OutrasInformacoes, "Pedido 42\r\nChave da NFSe Substituida: 3550308221122");
}

TEST_F(LerRegras, ReasonOfIssueByTheTakerOutsideItsTableIsAlerted) {
  const std::string ok = Trocar(Base(), "<tpEmit>1</tpEmit>", "<tpEmit>2</tpEmit><cMotivoEmisTI>3</cMotivoEmisTI>");
  TNFSe n;
  Ler(n, ok);
  EXPECT_EQ(n.cMotivoEmisTI, meEmitidoPorRecusa);
  EXPECT_EQ(n.tpEmit, teTomador);

  const std::string ruim = Trocar(Base(), "<tpEmit>1</tpEmit>", "<tpEmit>1</tpEmit><cMotivoEmisTI>9</cMotivoEmisTI>");
  TNFSe m;
  m.cMotivoEmisTI = meEmitidoPorRecusa;
  EXPECT_EQ(LerAlertas(m, ruim), std::vector<std::string>{"Código desconhecido em cMotivoEmisTI: \"9\""});
  EXPECT_EQ(m.cMotivoEmisTI, meNenhum);
  // The whole document is read.
  EXPECT_EQ(m.IdentificacaoRps.Numero, "123");
  EXPECT_EQ(m.Tomador.RazaoSocial, "Maria da Silva");
  EXPECT_DOUBLE_EQ(m.Servico.Valores.totTrib.pTotTribFed, 4.5);
}

TEST_F(LerRegras, TheRootDecidesTheKindOfDocument) {
  // A description that mentions "NFSe " does not make the DPS an NFS-e.
  const std::string dps = Trocar(Base(), "<xDescServ>Desenvolvimento de sistema|Suporte mensal</xDescServ>",
                                 "<xDescServ>Substitui a NFSe 12 de janeiro</xDescServ>");
  TNFSe n;
  EXPECT_EQ(Ler(n, dps), txmlRPS);
  EXPECT_EQ(n.IdentificacaoRps.Numero, "123");
  EXPECT_EQ(n.Servico.Discriminacao, "Substitui a NFSe 12 de janeiro");
  // An NFS-e whose start tags carry no attribute is still an NFS-e.
  const std::string semAtributos = "<NFSe><infNFSe><nNFSe>77</nNFSe>" + dps + "</infNFSe></NFSe>";
  TNFSe m;
  EXPECT_EQ(Ler(m, semAtributos), txmlNFSe);
  EXPECT_EQ(m.Numero, "77");
  EXPECT_EQ(m.IdentificacaoRps.Numero, "123");
  // Namespace prefixes are ignored.
  TNFSe p;
  EXPECT_EQ(Ler(p, "<nfse:NFSe xmlns:nfse=\"http://www.sped.fazenda.gov.br/nfse\"><nfse:infNFSe>"
                   "<nfse:nNFSe>78</nfse:nNFSe></nfse:infNFSe></nfse:NFSe>"),
            txmlNFSe);
  EXPECT_EQ(p.Numero, "78");
  // Any other document is refused, and the note keeps its kind.
  TNFSe e;
  e.tpXML = txmlEspelho;
  EXPECT_EQ(testsupport::MessageOf<Exception>(
                [&] { Ler(e, "<Evento xmlns=\"http://www.sped.fazenda.gov.br/nfse\"><infEvento/></Evento>"); }),
            "Documento não reconhecido: Evento");
  EXPECT_EQ(e.tpXML, txmlEspelho);
}

TEST_F(LerRegras, EmptyAndMalformedTexts) {
  TNFSe n;
  EXPECT_EQ(testsupport::MessageOf<Exception>([&] { Ler(n, ""); }), "Arquivo xml não carregado.");
  EXPECT_THROW(Ler(n, "<DPS><infDPS>"), std::exception);
  EXPECT_THROW(Ler(n, "   "), std::exception);
  // An entity declared by the document is never expanded.
  const std::string comEntidade =
      "<!DOCTYPE DPS [<!ENTITY x \"EXPANDIDO\">]><DPS><infDPS><nDPS>&x;</nDPS></infDPS></DPS>";
  TNFSe e;
  try {
    Ler(e, comEntidade);
  } catch (const std::exception&) {
  }
  EXPECT_EQ(e.IdentificacaoRps.Numero.find("EXPANDIDO"), std::string::npos);
  // Without invoice or provider nothing is read.
  auto r = TNFSeRClass::Criar<TNFSeR_PadraoNacional>(p);
  r->Arquivo = Base();
  EXPECT_THROW(r->LerXml(), EVexaNFSeException);
}

TEST_F(LerRegras, DescriptionLinesAndServiceCodes) {
  TNFSe n;
  Ler(n, Trocar(Base(), "Desenvolvimento de sistema|Suporte mensal", "a|b"));
  EXPECT_EQ(n.Servico.Discriminacao, "a\r\nb");
  EXPECT_EQ(n.Servico.ItemListaServico, "010101");
  // A DPS read alone takes the description of the code from the service table.
  EXPECT_EQ(n.Servico.xItemListaServico, "Análise e desenvolvimento de sistemas.");
  EXPECT_EQ(n.Servico.CodigoTributacaoMunicipio, "001");
  EXPECT_EQ(n.Servico.CodigoNBS, "115021000");
}

TEST_F(LerRegras, MunicipalitiesFromTheCatalogue) {
  TNFSe n;
  Ler(n, Base());
  EXPECT_EQ(n.Servico.MunicipioPrestacaoServico, "São Paulo/SP");
  EXPECT_EQ(n.Tomador.Endereco.xMunicipio, "Rio de Janeiro");
  EXPECT_EQ(n.Tomador.Endereco.UF, "RJ");
  // A state already held stays; the name is always the catalogue's.
  TNFSe m;
  m.Tomador.Endereco.UF = "XX";
  m.Tomador.Endereco.xMunicipio = "Velho";
  Ler(m, Base());
  EXPECT_EQ(m.Tomador.Endereco.UF, "XX");
  EXPECT_EQ(m.Tomador.Endereco.xMunicipio, "Rio de Janeiro");
  // A municipality the catalogue does not know: no name, no state, no "/".
  TNFSe d;
  Ler(d, Trocar(Trocar(Base(), "<cLocPrestacao>3550308</cLocPrestacao>", "<cLocPrestacao>1100015</cLocPrestacao>"),
                "<cMun>3304557</cMun>", "<cMun>1100015</cMun>"));
  EXPECT_EQ(d.Servico.CodigoMunicipio, "1100015");
  EXPECT_EQ(d.Servico.MunicipioPrestacaoServico, "");
  EXPECT_EQ(d.Tomador.Endereco.xMunicipio, "");
  EXPECT_EQ(d.Tomador.Endereco.UF, "");
  // A service abroad.
  TNFSe e;
  Ler(e, Trocar(Base(), "<cLocPrestacao>3550308</cLocPrestacao>", "<cPaisPrestacao>AR</cPaisPrestacao>"));
  EXPECT_EQ(e.Servico.CodigoMunicipio, "");
  EXPECT_EQ(e.Servico.CodigoPais, 639);
  EXPECT_EQ(e.Servico.MunicipioPrestacaoServico, "");
}

TEST_F(LerRegras, PartiesIdentifiedByNifOrItsReason) {
  // CNPJ and NIF: the NIF is not taken, and the reason for no NIF is the group's.
  const std::string dps = Trocar(Base(), "<CPF>52998224725</CPF>", "<CPF>52998224725</CPF><NIF>X1</NIF>");
  TNFSe n;
  Ler(n, dps);
  EXPECT_EQ(n.Tomador.IdentificacaoTomador.CpfCnpj, "52998224725");
  EXPECT_EQ(n.Tomador.IdentificacaoTomador.Nif, "");
  EXPECT_EQ(n.Tomador.IdentificacaoTomador.cNaoNIF, tnnNaoInformado);
  TNFSe m;
  Ler(m, Trocar(Base(), "<CPF>52998224725</CPF>", "<cNaoNIF>2</cNaoNIF>"));
  EXPECT_EQ(m.Tomador.IdentificacaoTomador.CpfCnpj, "");
  EXPECT_EQ(m.Tomador.IdentificacaoTomador.cNaoNIF, tnnNaoExigencia);
}

TEST_F(LerRegras, ADpsReadIntoANoteKeepsTheProviderItHolds) {
  TNFSe n;
  n.Prestador.RazaoSocial = "Razao da Nota";
  n.Prestador.Contato.Email = "nota@example.com";
  n.Prestador.Endereco.CodigoMunicipio = "3304557";
  Ler(n, Base());
  EXPECT_EQ(n.Prestador.RazaoSocial, "Razao da Nota");
  EXPECT_EQ(n.Prestador.Contato.Email, "nota@example.com");
  EXPECT_EQ(n.Prestador.Endereco.CodigoMunicipio, "3304557");
  // The fields the note left empty come from the DPS.
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.CpfCnpj, "11222333000181");
  EXPECT_EQ(n.Prestador.Contato.Telefone, "1133334444");
  EXPECT_EQ(n.RegimeEspecialTributacao, retMicroempresaMunicipal);
  EXPECT_EQ(n.RegimeApuracaoSN, raFederaisSN);
}

TEST_F(LerRegras, EscapedCharactersComeBackAsTheCharactersTheyStandFor) {
  if (!EscapesSuportados()) GTEST_SKIP() << kSemEscapes;
  TNFSe m;
  Ler(m, Trocar(Base(), "Desenvolvimento de sistema|Suporte mensal", "P&amp;D &lt;fase 2&gt; &quot;A&quot;"));
  EXPECT_EQ(m.Servico.Discriminacao, "P&D <fase 2> \"A\"");
}

// ---------------------------------------------------------------------------
// Real documents of the national environment

TEST_F(LerPadraoNacional, RealSamplesAreRead) {
  QV_REQUIRE_SHARED("samples/nacional");
  const auto pasta = testsupport::SharedDir() / "samples/nacional";
  {
    SCOPED_TRACE("NFS-e of the restricted production environment");
    TNFSe n;
    ASSERT_EQ(Ler(n, ReadFile(pasta / "unimake_dfe_tests/RetornoNACIONAL_NFSe_v1.01_producao_restrita.xml")),
              txmlNFSe);
    EXPECT_EQ(n.Numero, "2");
    EXPECT_EQ(n.CodigoVerificacao, "43149022226263261000198000000000000225120787292537");
    EXPECT_EQ(n.infNFSe.xTribNac, "Outros serviços de transporte de natureza municipal.");
    EXPECT_EQ(n.infNFSe.nDFSe, "151689");
    EXPECT_EQ(n.Prestador.RazaoSocial, "HPP COMERCIO E DISTRIBUICAO DE ALIMENTOS PARA ANIMAIS LTDA");
    EXPECT_EQ(n.Prestador.Endereco.xMunicipio, "Porto Alegre");
    EXPECT_EQ(n.Prestador.Contato.Email, "FISCAL@HPPDISTRIBUIDORA.COM.BR");
    EXPECT_EQ(n.IdentificacaoRps.Serie, "001");
    EXPECT_EQ(n.IdentificacaoRps.Numero, "2");
    EXPECT_EQ(n.Tomador.IdentificacaoTomador.CpfCnpj, "04632445000307");
    EXPECT_EQ(n.Tomador.Endereco.Complemento, "SALA 202");
    EXPECT_EQ(n.Servico.ItemListaServico, "160201");
    EXPECT_EQ(n.Servico.xItemListaServico, "Outros serviços de transporte de natureza municipal.");
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorServicos, 1500);
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorIss, 75);
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorLiquidoNfse, 1500);
    EXPECT_EQ(n.Servico.Valores.tribFed.CST, cst00);
    EXPECT_EQ(n.IBSCBS.cIndOp, "070101");
    EXPECT_EQ(n.IBSCBS.dest.xNome, "PIAN ALIMENTOS LTDA - FILIAL");
    EXPECT_EQ(n.infNFSe.IBSCBS.cLocalidadeIncid, 4314902);
    EXPECT_DOUBLE_EQ(n.infNFSe.IBSCBS.totCIBS.vTotNF, 1500);
    EXPECT_DOUBLE_EQ(n.infNFSe.IBSCBS.totCIBS.gCBS.vCBS, 12.83);
  }
  {
    SCOPED_TRACE("NFS-e with values and IBS/CBS");
    TNFSe n;
    ASSERT_EQ(Ler(n, ReadFile(pasta / "php_nfse_nacional/nfse-autorizada_v1.01_synthetic.xml")), txmlNFSe);
    EXPECT_EQ(n.Numero, "123");
    EXPECT_DOUBLE_EQ(n.infNFSe.valores.vCalcDR, 9.89);
    EXPECT_DOUBLE_EQ(n.infNFSe.valores.ValorLiquidoNfse, 32.97);
    EXPECT_EQ(n.IdentificacaoRps.Numero, "1000");
    EXPECT_EQ(n.Tomador.RazaoSocial, "JOAO DA SILVA");
    EXPECT_DOUBLE_EQ(n.infNFSe.IBSCBS.valores.fed.pCBS, 8.5);
  }
  for (const char* arquivo : {"nfelib/dps-simples.xml", "nfelib/ConsultarNFSeRPS-ped-sitnfserps.xml"}) {
    SCOPED_TRACE(arquivo);
    TNFSe n;
    ASSERT_EQ(Ler(n, ReadFile(pasta / arquivo)), txmlRPS);
    EXPECT_EQ(n.IdentificacaoRps.Serie, "900");
    EXPECT_EQ(n.IdentificacaoRps.Numero, "6");
    EXPECT_EQ(n.Prestador.IdentificacaoPrestador.CpfCnpj, "01761135000132");
    EXPECT_EQ(n.OptanteSN, osnOptanteMEEPP);
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorServicos, 999999999.99);
    EXPECT_DOUBLE_EQ(n.Servico.Valores.DescontoIncondicionado, 9999999.99);
    EXPECT_DOUBLE_EQ(n.Servico.Valores.totTrib.pTotTribSN, 0.01);
  }
  {
    // Its IBS/CBS situation "001" is none of the official table's: kept as text, with
    // an alert, and the document is read whole.
    SCOPED_TRACE("DPS with IBS/CBS");
    TNFSe n;
    EXPECT_EQ(LerAlertas(n, ReadFile(pasta / "pynfse/ibscbs_minimal.xml")),
              std::vector<std::string>{"Código desconhecido em gIBSCBS/CST: \"001\""});
    EXPECT_EQ(n.tpXML, txmlRPS);
    EXPECT_EQ(n.IdentificacaoRps.Numero, "52");
    EXPECT_EQ(n.Tomador.RazaoSocial, "Teste Teste Inc");
    EXPECT_DOUBLE_EQ(n.Servico.Valores.totTrib.vTotTribFed, 1.35);
    EXPECT_EQ(n.IBSCBS.cIndOp, "020101");
    EXPECT_EQ(n.IBSCBS.indFinal, ifNao);
    EXPECT_EQ(n.IBSCBS.valores.trib.gIBSCBS.CSTOutro, "001");
    EXPECT_EQ(n.IBSCBS.valores.trib.gIBSCBS.cClassTrib, "000001");
  }
  {
    SCOPED_TRACE("an event request is no NFS-e nor DPS");
    TNFSe n;
    EXPECT_EQ(testsupport::MessageOf<Exception>(
                  [&] { Ler(n, ReadFile(pasta / "nfelib/CancelarNFSe-ped-cannfse.xml")); }),
              "Documento não reconhecido: pedRegEvento");
  }
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
