// The IBS/CBS groups (tax reform) of the DPS and of the NFS-e, in XML and in INI.
#include <gtest/gtest.h>

#include "VexaBase.hpp"
#include "VexaDFe.hpp"
#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXGravarXml.hpp"
#include "VexaNFSeXLerXml.hpp"
#include "VexaNFSeXProviderTestSupport.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {
namespace {

TDateTime Dia(int a, int m, int d) {
  TDateTime r = 0;
  EXPECT_TRUE(TryEncodeDate(a, m, d, r));
  return r;
}

class IBSCBS : public ::testing::Test {
protected:
  TVexaDFe dfe;
  std::shared_ptr<teste::TProvedorTeste> p = TVexaNFSeXProvider::Criar<teste::TProvedorTeste>(&dfe);
  TNFSe nfse;
  std::unique_ptr<TNFSeWClass> w = TNFSeWClass::Criar<TNFSeWClass>(p);
  std::unique_ptr<TNFSeRClass> r = TNFSeRClass::Criar<TNFSeRClass>(p);

  void SetUp() override {
    w->NFSe = &nfse;
    r->NFSe = &nfse;
  }
  // The DPS group as XML text.
  std::string Xml() {
    auto no = w->GerarXMLIBSCBS(nfse.IBSCBS);
    return no->OuterXml();
  }
  // Reads an IBSCBS element (DPS side) into the target.
  void LerDPS(const std::string& xml, TIBSCBSDPS& alvo) {
    TVexaXmlDocument doc;
    doc.LoadFromXml(xml);
    r->LerXMLIBSCBSDPS(doc.Root(), alvo);
  }
  void LerNFSe(const std::string& xml, TIBSCBSNfse& alvo) {
    TVexaXmlDocument doc;
    doc.LoadFromXml(xml);
    r->LerXMLIBSCBSNFSe(doc.Root(), alvo);
  }
};

void PreencherDPS(TIBSCBSDPS& g) {
  g.finNFSe = fnfsRegular;
  g.indFinal = ifNao;
  g.cIndOp = "100301";
  g.tpOper = togFornecimento;
  g.gRefNFSe.New()->refNFSe = std::string(50, '1');
  g.gRefNFSe.New()->refNFSe = std::string(50, '2');
  g.tpEnteGov = tcgMunicipios;
  g.indDest = idTomadorAdquirenteDestinatarioIguais;
  g.dest.CNPJCPF = "11222333000181";
  g.dest.xNome = "Destinatario SA";
  g.dest.ender.endNac.cMun = 3106200;
  g.dest.ender.endNac.CEP = "30110000";
  g.dest.ender.xLgr = "Rua A";
  g.dest.ender.nro = "10";
  g.dest.ender.xBairro = "Centro";
  g.dest.fone = "3133334444";
  g.dest.email = "d@example.com";
  g.imovel.inscImobFisc = "IM1";
  g.imovel.ender.CEP = "30120000";
  g.imovel.ender.xLgr = "Rua B";
  g.imovel.ender.nro = "20";
  g.imovel.ender.xBairro = "Savassi";
  auto* d = g.valores.gReeRepRes.documentos.New();
  d->dFeNacional.tipoChaveDFe = tcNFSe;
  d->dFeNacional.ChaveDFe = "CHAVE1";
  d->fornec.CNPJCPF = "12345678909";
  d->fornec.xNome = "Fornecedor";
  d->dtEmiDoc = Dia(2025, 1, 2);
  d->dtCompDoc = Dia(2025, 1, 31);
  d->tpReeRepRes = trrr01;
  d->vlrReeRepRes = 123.456;
  g.valores.trib.gIBSCBS.CST = cst000;
  g.valores.trib.gIBSCBS.cClassTrib = "000001";
  g.valores.trib.gIBSCBS.gDif.pDifCBS = 1.5;
}

TEST_F(IBSCBS, DpsGroupOfAFixture) {
  PreencherDPS(nfse.IBSCBS);
  const std::string r1(50, '1'), r2(50, '2');
  EXPECT_EQ(Xml(),
            "<IBSCBS><finNFSe>0</finNFSe><indFinal>0</indFinal><cIndOp>100301</cIndOp><tpOper>1</tpOper>"
            "<gRefNFSe><refNFSe>" + r1 + "</refNFSe><refNFSe>" + r2 + "</refNFSe></gRefNFSe>"
            "<tpEnteGov>4</tpEnteGov><indDest>0</indDest>"
            "<dest><CNPJ>11222333000181</CNPJ><xNome>Destinatario SA</xNome>"
            "<end><endNac><cMun>3106200</cMun><CEP>30110000</CEP></endNac><xLgr>Rua A</xLgr><nro>10</nro>"
            "<xBairro>Centro</xBairro></end><fone>3133334444</fone><email>d@example.com</email></dest>"
            "<imovel><inscImobFisc>IM1</inscImobFisc><end><CEP>30120000</CEP><xLgr>Rua B</xLgr><nro>20</nro>"
            "<xBairro>Savassi</xBairro></end></imovel>"
            "<valores><gReeRepRes><documentos><dFeNacional><tipoChaveDFe>1</tipoChaveDFe><chaveDFe>CHAVE1</chaveDFe>"
            "</dFeNacional><fornec><CPF>12345678909</CPF><xNome>Fornecedor</xNome></fornec>"
            "<dtEmiDoc>2025-01-02</dtEmiDoc><dtCompDoc>2025-01-31</dtCompDoc><tpReeRepRes>01</tpReeRepRes>"
            "<vlrReeRepRes>123.46</vlrReeRepRes></documentos></gReeRepRes>"
            "<trib><gIBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib>"
            "<gDif><pDifUF>0.00</pDifUF><pDifMun>0.00</pDifMun><pDifCBS>1.50</pDifCBS></gDif></gIBSCBS></trib>"
            "</valores></IBSCBS>");
  EXPECT_TRUE(w->ListaDeAlertas.empty()) << w->ListaDeAlertas.front();

  // What was written reads back into an empty group.
  TNFSe lida;
  LerDPS(Xml(), lida.IBSCBS);
  const auto& g = lida.IBSCBS;
  EXPECT_EQ(g.indFinal, ifNao);
  EXPECT_EQ(g.tpOper, togFornecimento);
  ASSERT_EQ(g.gRefNFSe.Count(), 2);
  EXPECT_EQ(g.gRefNFSe.Items(1)->refNFSe, r2);
  EXPECT_EQ(g.tpEnteGov, tcgMunicipios);
  EXPECT_EQ(g.dest.CNPJCPF, "11222333000181");
  EXPECT_EQ(g.dest.ender.endNac.cMun, 3106200);
  EXPECT_EQ(g.dest.email, "d@example.com");
  EXPECT_EQ(g.imovel.ender.CEP, "30120000");
  ASSERT_EQ(g.valores.gReeRepRes.documentos.Count(), 1);
  const auto& d = *g.valores.gReeRepRes.documentos.Items(0);
  EXPECT_EQ(d.dFeNacional.ChaveDFe, "CHAVE1");
  EXPECT_EQ(d.fornec.CNPJCPF, "12345678909");
  EXPECT_DOUBLE_EQ(d.dtCompDoc, Dia(2025, 1, 31));
  EXPECT_DOUBLE_EQ(d.vlrReeRepRes, 123.46);
  EXPECT_EQ(g.valores.trib.gIBSCBS.CST, cst000);
  EXPECT_DOUBLE_EQ(g.valores.trib.gIBSCBS.gDif.pDifCBS, 1.5);
}

TEST_F(IBSCBS, PresenceRulesOfTheDpsGroups) {
  auto& g = nfse.IBSCBS;
  g.dest.CNPJCPF = "11222333000181";  // a recipient without name is not written
  g.imovel.ender.xLgr = "Rua";        // a street without cCIB or CEP gives no property
  g.valores.trib.gIBSCBS.gTribRegular.cClassTribReg = "000001";  // no CSTReg: no group
  std::string x = Xml();
  for (const char* ausente : {"<dest>", "<imovel>", "<gTribRegular>", "<gDif>", "<gRefNFSe>", "<tpOper>",
                              "<tpEnteGov>", "<gReeRepRes>", "<cCredPres>"})
    EXPECT_EQ(x.find(ausente), std::string::npos) << ausente;
  EXPECT_NE(x.find("<indDest>0</indDest>"), std::string::npos);

  // Recipient: national address without CEP has no endNac; no municipality nor country, no end.
  g.dest.xNome = "Nome";
  x = Xml();
  EXPECT_NE(x.find("<dest><CNPJ>11222333000181</CNPJ><xNome>Nome</xNome></dest>"), std::string::npos) << x;
  g.dest.ender.endNac.cMun = 3106200;
  g.dest.ender.xLgr = "R";
  x = Xml();
  EXPECT_NE(x.find("<end><xLgr>R</xLgr><nro/><xBairro/></end>"), std::string::npos) << x;
  // Abroad: the country as its alpha-2 code, "ZZ" for a code outside the table.
  g.dest.ender.endNac.cMun = 0;
  g.dest.ender.endExt.cPais = 9999;
  EXPECT_NE(Xml().find("<endExt><cPais>ZZ</cPais>"), std::string::npos);

  // Switches of a layout: tpOper written empty when required, indDest and dest left out.
  w->NrOcorrtpOper = 1;
  w->NrOcorrindDest = -1;
  w->GerarDest = false;
  x = Xml();
  EXPECT_NE(x.find("<tpOper/>"), std::string::npos) << x;
  EXPECT_EQ(x.find("<indDest>"), std::string::npos);
  EXPECT_EQ(x.find("<dest>"), std::string::npos);
}

TEST_F(IBSCBS, MoreThan99ReferencesAreWrittenWithAlertBB02) {
  for (int i = 0; i < 100; ++i) nfse.IBSCBS.gRefNFSe.New()->refNFSe = std::string(50, '7');
  auto no = w->GerarXMLgRefNFSe(nfse.IBSCBS.gRefNFSe);
  ASSERT_TRUE(no);
  EXPECT_EQ(no->Childrens().Count(), 100);
  ASSERT_EQ(w->ListaDeAlertas.size(), 1u);
  EXPECT_NE(w->ListaDeAlertas[0].find("BB02"), std::string::npos) << w->ListaDeAlertas[0];
  EXPECT_NE(w->ListaDeAlertas[0].find("Número de ocorrências maior que o máximo permitido - Máximo 99"),
            std::string::npos)
      << w->ListaDeAlertas[0];
  // Nothing for an empty list.
  TgRefNFSeCollection vazia;
  EXPECT_FALSE(w->GerarXMLgRefNFSe(vazia));
}

TEST_F(IBSCBS, ReadingRequiredCodesRaises) {
  TIBSCBSDPS g;
  g.cIndOp = "antes";
  try {
    LerDPS("<IBSCBS><indFinal>1</indFinal><cIndOp>100301</cIndOp></IBSCBS>", g);
    FAIL() << "finNFSe is required";
  } catch (const EVexaException& e) {
    EXPECT_STREQ(e.what(), "Valor string inválido para TfinNFSe: ");
  }
  EXPECT_EQ(g.cIndOp, "antes");  // nothing after the failure was read
  EXPECT_THROW(LerDPS("<IBSCBS><finNFSe>0</finNFSe><indFinal>X</indFinal></IBSCBS>", g), EVexaException);
  EXPECT_THROW(LerDPS("<IBSCBS><finNFSe>0</finNFSe><indFinal>1</indFinal><indDest>0</indDest>"
                      "<valores><gReeRepRes><documentos><dtEmiDoc>2025-01-01</dtEmiDoc></documentos>"
                      "</gReeRepRes></valores></IBSCBS>",
                      g),
               EVexaException);  // tpReeRepRes missing
}

TEST_F(IBSCBS, ReadingDocumentsAndNFSeTotals) {
  TIBSCBSDPS g;
  LerDPS("<IBSCBS><finNFSe>0</finNFSe><indFinal>1</indFinal><indDest>1</indDest>"
         "<gRefNFSe><refNFSe>A</refNFSe></gRefNFSe>"
         "<valores><gReeRepRes>"
         "<documentos><docOutro><nDoc>N1</nDoc><xDoc>X1</xDoc></docOutro><dtEmiDoc>2025-01-01</dtEmiDoc>"
         "<tpReeRepRes>02</tpReeRepRes><vlrReeRepRes>1.50</vlrReeRepRes></documentos>"
         "<documentos><fornec><NIF>NIF9</NIF><cNaoNIF>7</cNaoNIF><xNome>F</xNome></fornec>"
         "<dtEmiDoc>2025-02-02</dtEmiDoc><tpReeRepRes>99</tpReeRepRes><vlrReeRepRes>2.25</vlrReeRepRes></documentos>"
         "</gReeRepRes></valores>"
         "<dest><xNome>D</xNome><end><endExt><cPais>ZZ</cPais></endExt></end></dest></IBSCBS>",
         g);
  EXPECT_EQ(g.indDest, idTomadorAdquirenteIguais);
  ASSERT_EQ(g.valores.gReeRepRes.documentos.Count(), 2);
  const auto& a = *g.valores.gReeRepRes.documentos.Items(0);
  const auto& b = *g.valores.gReeRepRes.documentos.Items(1);
  EXPECT_EQ(a.docOutro.nDoc, "N1");
  EXPECT_EQ(a.tpReeRepRes, trrr02);
  EXPECT_DOUBLE_EQ(a.vlrReeRepRes, 1.5);
  EXPECT_DOUBLE_EQ(a.dtEmiDoc, Dia(2025, 1, 1));
  EXPECT_EQ(b.tpReeRepRes, trrr99);
  EXPECT_DOUBLE_EQ(b.vlrReeRepRes, 2.25);
  EXPECT_DOUBLE_EQ(b.dtEmiDoc, Dia(2025, 2, 2));
  EXPECT_EQ(b.fornec.cNaoNIF, tnnNaoInformado);
  EXPECT_EQ(g.dest.ender.endExt.cPais, 0);
  // Prefixed references are read like every other element.
  TIBSCBSDPS h;
  LerDPS("<IBSCBS xmlns:n=\"urn:x\"><finNFSe>0</finNFSe><indFinal>1</indFinal><indDest>1</indDest>"
         "<n:gRefNFSe><n:refNFSe>A</n:refNFSe><n:refNFSe>B</n:refNFSe></n:gRefNFSe></IBSCBS>",
         h);
  ASSERT_EQ(h.gRefNFSe.Count(), 2);
  EXPECT_EQ(h.gRefNFSe.Items(1)->refNFSe, "B");

  // NFS-e side: values where present, totals untouched without totCIBS.
  TIBSCBSNfse n;
  n.totCIBS.vTotNF = 9;
  LerNFSe("<IBSCBS><cLocalidadeIncid>3106200</cLocalidadeIncid><xLocalidadeIncid>BH</xLocalidadeIncid>"
          "<pRedutor>10.00</pRedutor><valores><vBC>100.00</vBC><uf><pIBSUF>0.10</pIBSUF></uf>"
          "<fed><pCBS>0.90</pCBS></fed></valores></IBSCBS>",
          n);
  EXPECT_EQ(n.cLocalidadeIncid, 3106200);
  EXPECT_DOUBLE_EQ(n.valores.vBC, 100);
  EXPECT_DOUBLE_EQ(n.valores.uf.pIBSUF, 0.1);
  EXPECT_DOUBLE_EQ(n.valores.fed.pCBS, 0.9);
  EXPECT_DOUBLE_EQ(n.totCIBS.vTotNF, 9);
  LerNFSe("<IBSCBS><totCIBS><vTotNF>110.00</vTotNF><gIBS><vIBSTot>1.00</vIBSTot><gIBSUFTot><vIBSUF>0.10</vIBSUF>"
          "</gIBSUFTot></gIBS><gCBS><gCBSCredPres><pCredPresCBS>2.00</pCredPresCBS></gCBSCredPres><vCBS>0.90</vCBS>"
          "</gCBS></totCIBS></IBSCBS>",
          n);
  EXPECT_DOUBLE_EQ(n.totCIBS.vTotNF, 110);
  EXPECT_DOUBLE_EQ(n.totCIBS.gIBS.vIBSTot, 1);
  EXPECT_DOUBLE_EQ(n.totCIBS.gIBS.gIBSUFTot.vIBSUF, 0.1);
  EXPECT_DOUBLE_EQ(n.totCIBS.gCBS.gCBSCredPres.pCredPresCBS, 2);
  EXPECT_DOUBLE_EQ(n.totCIBS.gCBS.vCBS, 0.9);
}

// ---- INI sections

TEST_F(IBSCBS, IniRoundTripOfBothSides) {
  PreencherDPS(nfse.IBSCBS);
  auto& n = nfse.infNFSe.IBSCBS;
  n.cLocalidadeIncid = 3106200;
  n.xLocalidadeIncid = "Belo Horizonte";
  n.pRedutor = 12.5;
  n.valores.vBC = 1000;
  n.valores.mun.pAliqEfetMun = 0.05;
  n.totCIBS.vTotNF = 1100.1;
  n.totCIBS.gTribCompraGov.vCBS = 3.3;
  n.totCIBS.gIBS.gIBSMunTot.vIBSMun = 4.4;
  n.totCIBS.gCBS.vDifCBS = 5.5;
  n.totCIBS.gTribRegular.vTribRegCBS = 6.6;

  TMemIniFile ini;
  w->GerarINIIBSCBS(ini, nfse.IBSCBS);
  w->GerarINIIBSCBSNFSe(ini, nfse.infNFSe.IBSCBS);
  const std::vector<std::string> secoes = {"IBSCBSDPS", "gRefNFSe01", "gRefNFSe02", "Destinatario", "Imovel",
                                           "Documentos0001", "gIBSCBS", "gTribRegular", "gDif", "IBSCBSNFSE",
                                           "IBSCBSValoresNFSE", "TotCIBS", "gTribRegularNFSe", "gTribCompraGov",
                                           "TotgIBS", "TotgCBS"};
  EXPECT_EQ(ini.ReadSections(), secoes);
  EXPECT_EQ(ini.ReadString("Documentos0001", "vlrReeRepRes", ""), "123,456");
  EXPECT_EQ(ini.ReadString("Documentos0001", "dtEmiDoc", ""), "02/01/2025");
  EXPECT_EQ(ini.ReadString("Destinatario", "cPais", ""), "0");
  EXPECT_FALSE(ini.ValueExists("Documentos0001", "xTipoChaveDFe"));

  TNFSe lida;
  TMemIniFile copia;
  copia.SetText(ini.GetText());
  r->LerINIIBSCBS(copia, lida.IBSCBS);
  r->LerINIIBSCBSNFSe(copia, lida.infNFSe.IBSCBS);
  TMemIniFile de_novo;
  w->GerarINIIBSCBS(de_novo, lida.IBSCBS);
  w->GerarINIIBSCBSNFSe(de_novo, lida.infNFSe.IBSCBS);
  EXPECT_EQ(de_novo.GetText(), ini.GetText());
  EXPECT_DOUBLE_EQ(lida.IBSCBS.valores.gReeRepRes.documentos.Items(0)->vlrReeRepRes, 123.456);
  EXPECT_DOUBLE_EQ(lida.infNFSe.IBSCBS.totCIBS.gCBS.vDifCBS, 5.5);
}

TEST_F(IBSCBS, IniReadingRules) {
  TMemIniFile ini;
  ini.SetText(
      "[Destinatario]\nxNome=sem grupo\n[gDif]\npDifUF=1\n[TotgIBS]\nvIBSTot=5\n"
      "[IBSCBSNFSE]\npRedutor=1.234,56\n");
  TNFSe n;
  r->LerINIIBSCBS(ini, n.IBSCBS);
  r->LerINIIBSCBSNFSe(ini, n.infNFSe.IBSCBS);
  EXPECT_EQ(n.IBSCBS.dest.xNome, "");                          // no IBSCBSDPS: nothing of the DPS side
  EXPECT_DOUBLE_EQ(n.infNFSe.IBSCBS.pRedutor, 1234.56);        // last separator is the decimal one
  EXPECT_DOUBLE_EQ(n.infNFSe.IBSCBS.totCIBS.gIBS.vIBSTot, 0);  // TotgIBS needs TotCIBS

  ini.SetText("[IBSCBSDPS]\nindFinal=1\nindDest=0\n");
  try {
    r->LerINIIBSCBS(ini, n.IBSCBS);
    FAIL();
  } catch (const EVexaException& e) {
    EXPECT_STREQ(e.what(), "Valor string inválido para TfinNFSe: ");
  }

  ini.SetText(
      "[IBSCBSDPS]\nfinNFSe=0\nindFinal=1\nindDest=0\n[gRefNFSe01]\nrefNFSe=A\n[gRefNFSe02]\nrefNFSe=\n"
      "[gRefNFSe04]\nrefNFSe=D\n[Documentos0001]\nnDoc=1\ntipoChaveDFe=9\ntpReeRepRes=99\nxTipoChaveDFe=outro\n"
      "dtEmiDoc=31/02/2025\nvlrReeRepRes=x\ncNaoNIF=5\n"
      "[Documentos0002]\nxNome=F\ntipoChaveDFe=1\ntpReeRepRes=01\n[Documentos0003]\nxDoc=so isto\n"
      "[gDif]\npDifUF=1\n");
  TNFSe m;
  r->LerINIIBSCBS(ini, m.IBSCBS);
  ASSERT_EQ(m.IBSCBS.gRefNFSe.Count(), 2);
  EXPECT_EQ(m.IBSCBS.gRefNFSe.Items(1)->refNFSe, "");
  ASSERT_EQ(m.IBSCBS.valores.gReeRepRes.documentos.Count(), 2);
  const auto& d = *m.IBSCBS.valores.gReeRepRes.documentos.Items(0);
  EXPECT_EQ(d.dFeNacional.tipoChaveDFe, tcOutro);
  EXPECT_EQ(d.dFeNacional.xtipoChaveDFe, "outro");
  EXPECT_DOUBLE_EQ(d.dtEmiDoc, 0);
  EXPECT_DOUBLE_EQ(d.vlrReeRepRes, 0);
  EXPECT_EQ(d.fornec.cNaoNIF, tnnNaoInformado);
  EXPECT_DOUBLE_EQ(m.IBSCBS.valores.trib.gIBSCBS.gDif.pDifUF, 0);  // gDif needs gIBSCBS
}

TEST_F(IBSCBS, IniListsLongerThanTheirNumberingAreRefused) {
  for (int i = 0; i < 99; ++i) nfse.IBSCBS.gRefNFSe.New()->refNFSe = "R";
  TMemIniFile ini;
  w->GerarINIIBSCBS(ini, nfse.IBSCBS);
  EXPECT_TRUE(ini.SectionExists("gRefNFSe99"));
  nfse.IBSCBS.gRefNFSe.New()->refNFSe = "R100";
  TMemIniFile outro;
  EXPECT_THROW(w->GerarINIIBSCBS(outro, nfse.IBSCBS), EVexaNFSeException);
  EXPECT_TRUE(outro.ReadSections().empty());  // refused before anything was written
}

}  // namespace
}  // namespace vexa
