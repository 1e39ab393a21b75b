// The IBS/CBS groups (tax reform) of the DPS and of the NFS-e, in XML and in INI.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "VexaBase.hpp"
#include "VexaDFe.hpp"
#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXGravarXml.hpp"
#include "VexaNFSeXLerXml.hpp"
#include "VexaNFSeXProviderTestSupport.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

TDateTime Dia(int a, int m, int d) {
  TDateTime r = 0;
  EXPECT_TRUE(TryEncodeDate(a, m, d, r));
  return r;
}

// Writer and reader are built over the same provider and share the fixture's invoice, while the
// helpers let a test read into a separate target. Alerts pile up in each object's own list, so a
// test that compares them after several calls clears the list first.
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
    // A new tree is built from the present content of the group, so a test can change a field and
    // call this again to see the effect.
    auto no = w->GerarXMLIBSCBS(nfse.IBSCBS);
    return no->OuterXml();
  }
  // Reads an IBSCBS element (DPS side) into the target.
  void LerDPS(const std::string& xml, TIBSCBSDPS& alvo) {
    // The root element itself is handed to the reader, so the text must have IBSCBS as its root.
    // The target is not emptied here: what it held before stays wherever the reader leaves a field
    // alone.
    TVexaXmlDocument doc;
    doc.LoadFromXml(xml);
    r->LerXMLIBSCBSDPS(doc.Root(), alvo);
  }
  // The element has the same name on the NFS-e side but another content and another target type,
  // which is why it has a reading method of its own.
  void LerNFSe(const std::string& xml, TIBSCBSNfse& alvo) {
    TVexaXmlDocument doc;
    doc.LoadFromXml(xml);
    r->LerXMLIBSCBSNFSe(doc.Root(), alvo);
  }
};

// Sample group shared by the XML and the INI tests. It mixes a 14-digit and an 11-digit taxpayer
// number so that both CNPJ and CPF are produced, and leaves gTribRegular unset so that its absence
// from the XML is covered too.
void PreencherDPS(TIBSCBSDPS& g) {
  g.finNFSe = fnfsRegular;
  g.indFinal = ifNao;
  g.cIndOp = "100301";
  g.tpOper = togFornecimento;
  // The two references have different digits, so a swapped or repeated entry would show when they
  // are compared.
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
  // Three decimals on purpose: the XML rounds this to 123.46, while the INI keeps 123,456.
  d->vlrReeRepRes = 123.456;
  g.valores.trib.gIBSCBS.CST = cst000;
  g.valores.trib.gIBSCBS.cClassTrib = "000001";
  // One non-zero percentage is enough to bring out the whole gDif group; the other two are then
  // written as 0.00.
  g.valores.trib.gIBSCBS.gDif.pDifCBS = 1.5;
}

// The complete text is compared, so the order of the elements is checked along with their values.
// A change in the writer that moves an element fails here even if the content is right.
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
  // The streamed message is evaluated only when the check fails, and then the list has a first
  // entry; front() is not called on an empty list.
  EXPECT_TRUE(w->ListaDeAlertas.empty()) << w->ListaDeAlertas.front();

  // What was written reads back into an empty group.
  TNFSe lida;
  // The target is a fresh invoice, not the fixture's own, so a field the reader skips cannot look
  // right because of what PreencherDPS stored.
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
  // The value comes back as the XML carried it, with two decimals, and not as the 123.456 it was
  // filled with.
  EXPECT_DOUBLE_EQ(d.vlrReeRepRes, 123.46);
  EXPECT_EQ(g.valores.trib.gIBSCBS.CST, cst000);
  EXPECT_DOUBLE_EQ(g.valores.trib.gIBSCBS.gDif.pDifCBS, 1.5);
}

// Starts from an almost empty group and adds one field at a time, since each group is written or
// left out according to a particular field inside it.
TEST_F(IBSCBS, PresenceRulesOfTheDpsGroups) {
  auto& g = nfse.IBSCBS;
  g.dest.CNPJCPF = "11222333000181";  // a recipient without name is not written
  g.imovel.ender.xLgr = "Rua";        // a street without cCIB or CEP gives no property
  g.valores.trib.gIBSCBS.gTribRegular.cClassTribReg = "000001";  // no CSTReg: no group
  std::string x = Xml();
  // The first three have data but lack the field that decides their presence; the others were left
  // at their initial values. The same check thus covers half-filled and untouched groups.
  for (const char* ausente : {"<dest>", "<imovel>", "<gTribRegular>", "<gDif>", "<gRefNFSe>", "<tpOper>",
                              "<tpEnteGov>", "<gReeRepRes>", "<cCredPres>"})
    EXPECT_EQ(x.find(ausente), std::string::npos) << ausente;
  // In contrast to tpOper, an untouched indDest is still written, as 0.
  EXPECT_NE(x.find("<indDest>0</indDest>"), std::string::npos);

  // Recipient: national address without CEP has no endNac; no municipality nor country, no end.
  g.dest.xNome = "Nome";
  x = Xml();
  EXPECT_NE(x.find("<dest><CNPJ>11222333000181</CNPJ><xNome>Nome</xNome></dest>"), std::string::npos) << x;
  // The municipality makes the <end> element appear, but without a CEP there is no endNac inside
  // it, so the municipality code itself is not written. The number and the district are written as
  // empty elements because they were not filled.
  g.dest.ender.endNac.cMun = 3106200;
  g.dest.ender.xLgr = "R";
  x = Xml();
  EXPECT_NE(x.find("<end><xLgr>R</xLgr><nro/><xBairro/></end>"), std::string::npos) << x;
  // Abroad: the country as its alpha-2 code, "ZZ" for a code outside the table.
  g.dest.ender.endNac.cMun = 0;
  // With the municipality back at 0, the country code selects the foreign form of the address.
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

// The limit is reported, not enforced: the 100 elements stay in the node, and there is one alert
// for the list as a whole, not one for the surplus entry.
TEST_F(IBSCBS, MoreThan99ReferencesAreWrittenWithAlertBB02) {
  for (int i = 0; i < 100; ++i) nfse.IBSCBS.gRefNFSe.New()->refNFSe = std::string(50, '7');
  // The list writer is called directly, which keeps alerts from other groups out of the count. It
  // returns null for an empty list, so its result has to be tested before use.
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

// Every group the 1.01 schema accepts is read whole; a code outside its table never
// stops the reading: it is kept (the situation codes, as text) or gives the empty value
// of its enumeration, with one alert naming the element and the text.
TEST_F(IBSCBS, ReadingKeepsEveryCodeAndAlertsTheUnknownOnes) {
  // Valid opening elements shared by several cases. A case that tests one of these three elements
  // spells out its own opening instead.
  const std::string cabeca = "<finNFSe>0</finNFSe><indFinal>1</indFinal><cIndOp>100301</cIndOp>";
  const std::string valores = "<valores><trib><gIBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib></gIBSCBS>"
                              "</trib></valores>";
  // Verificar looks at the fields, and Alertas is the exact list expected, in the order in which
  // the messages are raised.
  struct Caso {
    const char* Nome;
    std::string Xml;
    std::function<void(const TIBSCBSDPS&)> Verificar;
    std::vector<std::string> Alertas;
  } casos[] = {
      {"CST 210 of the official table",
       "<IBSCBS>" + cabeca + "<indDest>0</indDest><valores><trib><gIBSCBS><CST>210</CST><cClassTrib>210001"
       "</cClassTrib></gIBSCBS></trib></valores></IBSCBS>",
       [](const TIBSCBSDPS& g) {
         // A code found in the table fills the enumeration, and the text companion stays empty.
         // The two are alternatives, not copies of each other.
         EXPECT_EQ(g.valores.trib.gIBSCBS.CST, cst210);
         EXPECT_EQ(g.valores.trib.gIBSCBS.CSTOutro, "");
         EXPECT_EQ(g.valores.trib.gIBSCBS.cClassTrib, "210001");
       },
       {}},
      {"an unknown 3-digit CST and CSTReg are kept as text",
       "<IBSCBS>" + cabeca + "<indDest>0</indDest><valores><trib><gIBSCBS><CST>001</CST><cClassTrib>000001"
       "</cClassTrib><cCredPres>14</cCredPres><gTribRegular><CSTReg>999</CSTReg><cClassTribReg>999001"
       "</cClassTribReg></gTribRegular></gIBSCBS></trib></valores></IBSCBS>",
       [](const TIBSCBSDPS& g) {
         const TgIBSCBS& t = g.valores.trib.gIBSCBS;
         // Here the enumeration is empty and the text holds 001. Both must be looked at to tell an
         // unknown code from a missing one. The credit code 14 gives the empty value and is
         // traceable through its alert.
         EXPECT_EQ(t.CST, cstNenhum);
         EXPECT_EQ(t.CSTOutro, "001");
         EXPECT_EQ(t.cClassTrib, "000001");
         EXPECT_EQ(t.cCredPres, cpNenhum);
         EXPECT_EQ(t.gTribRegular.CSTReg, cstNenhum);
         EXPECT_EQ(t.gTribRegular.CSTRegOutro, "999");
         EXPECT_EQ(t.gTribRegular.cClassTribReg, "999001");
       },
       {"Código desconhecido em gIBSCBS/CST: \"001\"", "Código desconhecido em cCredPres: \"14\"",
        "Código desconhecido em CSTReg: \"999\""}},
      {"indFinal absent (optional in 1.01)",
       "<IBSCBS><finNFSe>0</finNFSe><cIndOp>100301</cIndOp><indDest>1</indDest>" + valores + "</IBSCBS>",
       [](const TIBSCBSDPS& g) {
         // An absent element and an unknown code both end as ifNenhum; the difference lies in the
         // alert, which is missing here.
         EXPECT_EQ(g.indFinal, ifNenhum);
         EXPECT_EQ(g.indDest, idTomadorAdquirenteIguais);
         EXPECT_EQ(g.valores.trib.gIBSCBS.CST, cst000);
       },
       {}},
      {"tpOper 3 of the official table",
       "<IBSCBS>" + cabeca + "<tpOper>3</tpOper><indDest>0</indDest>" + valores + "</IBSCBS>",
       [](const TIBSCBSDPS& g) { EXPECT_EQ(g.tpOper, togFornecimentoPago); }, {}},
      {"tpOper 5", "<IBSCBS>" + cabeca + "<tpOper>5</tpOper><indDest>0</indDest>" + valores + "</IBSCBS>",
       [](const TIBSCBSDPS& g) { EXPECT_EQ(g.tpOper, togFornecimentoRecebimentoConcomitantes); }, {}},
      {"codes outside their tables",
       "<IBSCBS><finNFSe>1</finNFSe><indFinal>2</indFinal><cIndOp>100301</cIndOp><tpOper>7</tpOper>"
       "<tpEnteGov>5</tpEnteGov><indDest>3</indDest><valores><gReeRepRes><documentos><dFeNacional>"
       "<tipoChaveDFe>5</tipoChaveDFe><chaveDFe>K</chaveDFe></dFeNacional><dtEmiDoc>2025-01-01</dtEmiDoc>"
       "<tpReeRepRes>05</tpReeRepRes><vlrReeRepRes>2.00</vlrReeRepRes></documentos></gReeRepRes>"
       "<trib><gIBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib></gIBSCBS></trib></valores></IBSCBS>",
       [](const TIBSCBSDPS& g) {
         // For finNFSe an unknown code ends in the same value as an absent element, fnfsRegular,
         // so the alert is the one sign that the document said something else.
         EXPECT_EQ(g.finNFSe, fnfsRegular);
         EXPECT_EQ(g.indFinal, ifNenhum);
         EXPECT_EQ(g.tpOper, togNenhum);
         EXPECT_EQ(g.tpEnteGov, tcgNenhum);
         // indDest differs from its neighbours: an unknown code neither clears it nor sets another
         // value.
         EXPECT_EQ(g.indDest, idTomadorAdquirenteIguais);  // as the group held it
         ASSERT_EQ(g.valores.gReeRepRes.documentos.Count(), 1);
         const auto& d = *g.valores.gReeRepRes.documentos.Items(0);
         EXPECT_EQ(d.dFeNacional.ChaveDFe, "K");
         // Not stated, never a code's statement.
         EXPECT_EQ(d.dFeNacional.tipoChaveDFe, tcNaoInformado);
         EXPECT_EQ(d.tpReeRepRes, trrrNenhum);
         EXPECT_DOUBLE_EQ(d.vlrReeRepRes, 2);
         EXPECT_EQ(g.valores.trib.gIBSCBS.CST, cst000);  // read after them all
       },
       {"Código desconhecido em finNFSe: \"1\"", "Código desconhecido em indFinal: \"2\"",
        "Código desconhecido em tpOper: \"7\"", "Código desconhecido em tpEnteGov: \"5\"",
        "Código desconhecido em indDest: \"3\"", "Código desconhecido em tipoChaveDFe: \"5\"",
        "Código desconhecido em tpReeRepRes: \"05\""}},
      {"a group without finNFSe nor indDest (the IPM layouts carry no indDest)",
       "<IBSCBS><cIndOp>100301</cIndOp>" + valores + "</IBSCBS>",
       [](const TIBSCBSDPS& g) {
         EXPECT_EQ(g.finNFSe, fnfsRegular);
         EXPECT_EQ(g.indDest, idTomadorAdquirenteIguais);  // as the group held it
         EXPECT_EQ(g.indFinal, ifNenhum);
         EXPECT_EQ(g.cIndOp, "100301");
         EXPECT_EQ(g.valores.trib.gIBSCBS.CST, cst000);
       },
       {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    // The reader serves the whole loop, so alerts left by the previous case would spoil the
    // comparison at the end of this one.
    r->ListaDeAlertas.clear();
    TIBSCBSDPS g;
    // This is deliberately not the value a new group starts with, which is written as 0. A reader
    // that reset the field to its initial value would be caught.
    g.indDest = idTomadorAdquirenteIguais;  // what the invoice held
    // ASSERT stops at a case that throws, because the group would then be half read and the checks
    // below would only add noise.
    ASSERT_NO_THROW(LerDPS(c.Xml, g));
    c.Verificar(g);
    // The whole list is compared, so a missing, doubled or reordered message fails as well.
    EXPECT_EQ(r->ListaDeAlertas, c.Alertas);
  }
}

// indFinal ("uso ou consumo pessoal") is written only when the caller stated it: a new
// invoice states nothing, neither in XML nor in INI; a stated value goes both ways.
TEST_F(IBSCBS, IndFinalOnlyWhenStated) {
  // Elemento and Ini are the two written forms of the same state, and Lido is what reading either
  // of them must give back.
  struct Caso {
    const char* Nome;
    std::function<void(TIBSCBSDPS&)> Declarar;
    const char* Elemento;
    const char* Ini;
    TindFinal Lido;
  };
  const std::vector<Caso> casos = {
      {"not stated", [](TIBSCBSDPS&) {}, "", "", ifNenhum},
      {"stated yes", [](TIBSCBSDPS& g) { g.indFinal = ifSim; }, "<indFinal>1</indFinal>", "1", ifSim},
      {"stated no", [](TIBSCBSDPS& g) { g.indFinal = ifNao; }, "<indFinal>0</indFinal>", "0", ifNao},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    TNFSe nova;
    nova.IBSCBS.cIndOp = "100301";
    nova.IBSCBS.valores.trib.gIBSCBS.CST = cst000;
    nova.IBSCBS.valores.trib.gIBSCBS.cClassTrib = "000001";
    c.Declarar(nova.IBSCBS);
    // The writer is pointed at this iteration's invoice, the one whose group is passed to it
    // below.
    w->NFSe = &nova;
    const std::string xml = w->GerarXMLIBSCBS(nova.IBSCBS)->OuterXml();
    // For the unstated case Elemento is empty, so the expected start has cIndOp directly after
    // finNFSe. This catches an empty <indFinal/> as well as one with a value.
    EXPECT_TRUE(xml.starts_with("<IBSCBS><finNFSe>0</finNFSe>" + std::string(c.Elemento) + "<cIndOp>100301</cIndOp>"))
        << xml;

    TMemIniFile ini;
    w->GerarINIIBSCBS(ini, nova.IBSCBS);
    // The default "x" separates two situations: a missing key would give "x", while the unstated
    // case expects "", a key written with no value.
    EXPECT_EQ(ini.ReadString("IBSCBSDPS", "indFinal", "x"), c.Ini);
    TNFSe lida;
    // The INI and the XML are read into separate invoices, so one path cannot cover for a failure
    // of the other.
    r->LerINIIBSCBS(ini, lida.IBSCBS);
    EXPECT_EQ(lida.IBSCBS.indFinal, c.Lido);
    TNFSe relida;
    LerDPS(xml, relida.IBSCBS);
    EXPECT_EQ(relida.IBSCBS.indFinal, c.Lido);
  }
}

// What was read is written again as the document stated it, in XML and in INI.
TEST_F(IBSCBS, CodesKeptAsReadAreWrittenBack) {
  // The elements stand in the order the writer uses, and both situation codes are outside the
  // table. That allows the text to be compared with the writer's output character for character.
  const std::string grupo =
      "<IBSCBS><finNFSe>0</finNFSe><cIndOp>100301</cIndOp><tpOper>4</tpOper><indDest>0</indDest>"
      "<valores><trib><gIBSCBS><CST>001</CST><cClassTrib>000001</cClassTrib><gTribRegular><CSTReg>999</CSTReg>"
      "<cClassTribReg>999001</cClassTribReg></gTribRegular></gIBSCBS></trib></valores></IBSCBS>";
  LerDPS(grupo, nfse.IBSCBS);
  // Emptied so that the check after writing covers this write alone. Writing a kept code must not
  // raise an alert.
  w->ListaDeAlertas.clear();
  EXPECT_EQ(Xml(), grupo);  // indFinal not stated stays unwritten
  EXPECT_TRUE(w->ListaDeAlertas.empty()) << w->ListaDeAlertas.front();

  TMemIniFile ini;
  w->GerarINIIBSCBS(ini, nfse.IBSCBS);
  EXPECT_EQ(ini.ReadString("gIBSCBS", "CST", ""), "001");
  EXPECT_EQ(ini.ReadString("gTribRegular", "CSTReg", ""), "999");
  EXPECT_EQ(ini.ReadString("IBSCBSDPS", "indFinal", "x"), "");
  TNFSe lida;
  // The chain goes from XML to INI and back to XML through a new invoice, so the texts 001 and 999
  // must survive both formats.
  r->LerINIIBSCBS(ini, lida.IBSCBS);
  EXPECT_EQ(lida.IBSCBS.valores.trib.gIBSCBS.CSTOutro, "001");
  EXPECT_EQ(lida.IBSCBS.indFinal, ifNenhum);
  EXPECT_EQ(lida.IBSCBS.tpOper, togRecebimentoPagAntecipado);
  w->NFSe = &lida;
  EXPECT_EQ(w->GerarXMLIBSCBS(lida.IBSCBS)->OuterXml(), grupo);

  // A code of the table read over a kept one leaves no text behind.
  LerDPS(FastStringReplace(grupo, "<CST>001</CST>", "<CST>210</CST>", rfReplaceAll), nfse.IBSCBS);
  // Reading into the same group again must clear the companion text when the new code is known. If
  // 001 stayed behind, the group would state two codes at once.
  EXPECT_EQ(nfse.IBSCBS.valores.trib.gIBSCBS.CST, cst210);
  EXPECT_EQ(nfse.IBSCBS.valores.trib.gIBSCBS.CSTOutro, "");
}

TEST_F(IBSCBS, ReadingDocumentsAndNFSeTotals) {
  // In this document the recipient comes after the values, unlike in the writer's output, so the
  // reader must find elements by name and not by position. The two entries hold different kinds of
  // data, which shows that nothing of the first leaks into the second.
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
  // A reason code outside its table, 7 here, falls back to "not informed".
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
  // A marker value: it has to survive the first read, whose document has no totals, and be
  // replaced by the second, whose document has them.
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
  // The credit group comes before vCBS here, and both are read. The fractions are compared with a
  // tolerance for rounding, since 0.10 and 0.90 have no exact binary form.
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
  // Checks that write, read and write again give the same text. Most NFS-e values set below differ
  // from one another, so a value stored under the wrong key would be noticed.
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
  // Both sides go into one INI object, the DPS first, and this order of calls is what the section
  // list below expects.
  w->GerarINIIBSCBS(ini, nfse.IBSCBS);
  w->GerarINIIBSCBSNFSe(ini, nfse.infNFSe.IBSCBS);
  // The list fixes names and order: references are numbered with two digits and documents with
  // four. gTribRegular has a section although nothing in it was filled, whereas the XML leaves
  // that group out.
  const std::vector<std::string> secoes = {"IBSCBSDPS", "gRefNFSe01", "gRefNFSe02", "Destinatario", "Imovel",
                                           "Documentos0001", "gIBSCBS", "gTribRegular", "gDif", "IBSCBSNFSE",
                                           "IBSCBSValoresNFSE", "TotCIBS", "gTribRegularNFSe", "gTribCompraGov",
                                           "TotgIBS", "TotgCBS"};
  EXPECT_EQ(ini.ReadSections(), secoes);
  // The INI uses a decimal comma and day/month/year dates, and the amount is not rounded as it is
  // in the XML.
  EXPECT_EQ(ini.ReadString("Documentos0001", "vlrReeRepRes", ""), "123,456");
  EXPECT_EQ(ini.ReadString("Documentos0001", "dtEmiDoc", ""), "02/01/2025");
  EXPECT_EQ(ini.ReadString("Destinatario", "cPais", ""), "0");
  // The description key is not written for this document, whose type is tcNFSe.
  EXPECT_FALSE(ini.ValueExists("Documentos0001", "xTipoChaveDFe"));

  TNFSe lida;
  TMemIniFile copia;
  // The copy is made through the text, so what is read back has passed through the INI syntax and
  // not merely through the object in memory.
  copia.SetText(ini.GetText());
  r->LerINIIBSCBS(copia, lida.IBSCBS);
  r->LerINIIBSCBSNFSe(copia, lida.infNFSe.IBSCBS);
  TMemIniFile de_novo;
  w->GerarINIIBSCBS(de_novo, lida.IBSCBS);
  w->GerarINIIBSCBSNFSe(de_novo, lida.infNFSe.IBSCBS);
  // Comparing the second text with the first covers each key that was written without naming it. A
  // key lost already in the first writing would not show here, so two values are also checked
  // directly.
  EXPECT_EQ(de_novo.GetText(), ini.GetText());
  EXPECT_DOUBLE_EQ(lida.IBSCBS.valores.gReeRepRes.documentos.Items(0)->vlrReeRepRes, 123.456);
  EXPECT_DOUBLE_EQ(lida.infNFSe.IBSCBS.totCIBS.gCBS.vDifCBS, 5.5);
}

TEST_F(IBSCBS, IniReadingRules) {
  TMemIniFile ini;
  // Three of the four sections lack the section they depend on: the recipient and gDif have no
  // IBSCBSDPS, and TotgIBS has no TotCIBS. Their content must be ignored, not read on its own.
  ini.SetText(
      "[Destinatario]\nxNome=sem grupo\n[gDif]\npDifUF=1\n[TotgIBS]\nvIBSTot=5\n"
      "[IBSCBSNFSE]\npRedutor=1.234,56\n");
  TNFSe n;
  r->LerINIIBSCBS(ini, n.IBSCBS);
  r->LerINIIBSCBSNFSe(ini, n.infNFSe.IBSCBS);
  EXPECT_EQ(n.IBSCBS.dest.xNome, "");                          // no IBSCBSDPS: nothing of the DPS side
  EXPECT_DOUBLE_EQ(n.infNFSe.IBSCBS.pRedutor, 1234.56);        // last separator is the decimal one
  EXPECT_DOUBLE_EQ(n.infNFSe.IBSCBS.totCIBS.gIBS.vIBSTot, 0);  // TotgIBS needs TotCIBS

  // Codes as in XML: an absent finNFSe leaves the field, an unknown one is alerted.
  ini.SetText("[IBSCBSDPS]\nindFinal=1\nindDest=0\ntpOper=9\n");
  // The same invoice is read into again, and the list is emptied so that the comparison sees just
  // the alert for tpOper.
  r->ListaDeAlertas.clear();
  ASSERT_NO_THROW(r->LerINIIBSCBS(ini, n.IBSCBS));
  EXPECT_EQ(n.IBSCBS.finNFSe, fnfsRegular);
  EXPECT_EQ(n.IBSCBS.tpOper, togNenhum);
  EXPECT_EQ(r->ListaDeAlertas, std::vector<std::string>{"Código desconhecido em tpOper: \"9\""});

  // One text with several irregular entries: a reference with an empty value, a gap in the
  // numbering, an impossible date, an amount that is no number and a document holding nothing but
  // a description.
  ini.SetText(
      "[IBSCBSDPS]\nfinNFSe=0\nindFinal=1\nindDest=0\n[gRefNFSe01]\nrefNFSe=A\n[gRefNFSe02]\nrefNFSe=\n"
      "[gRefNFSe04]\nrefNFSe=D\n[Documentos0001]\nnDoc=1\ntipoChaveDFe=9\ntpReeRepRes=99\nxTipoChaveDFe=outro\n"
      "dtEmiDoc=31/02/2025\nvlrReeRepRes=x\ncNaoNIF=5\n"
      "[Documentos0002]\nxNome=F\ntipoChaveDFe=1\ntpReeRepRes=01\n[Documentos0003]\nxDoc=so isto\n"
      "[gDif]\npDifUF=1\n");
  TNFSe m;
  r->LerINIIBSCBS(ini, m.IBSCBS);
  // Reading stops at the first missing number, so gRefNFSe04 is not reached because there is no
  // 03. The section 02 exists and counts as an entry even though its value is empty.
  ASSERT_EQ(m.IBSCBS.gRefNFSe.Count(), 2);
  EXPECT_EQ(m.IBSCBS.gRefNFSe.Items(1)->refNFSe, "");
  // The third document section, which has xDoc alone, does not give an entry.
  ASSERT_EQ(m.IBSCBS.valores.gReeRepRes.documentos.Count(), 2);
  const auto& d = *m.IBSCBS.valores.gReeRepRes.documentos.Items(0);
  EXPECT_EQ(d.dFeNacional.tipoChaveDFe, tcOutro);
  EXPECT_EQ(d.dFeNacional.xtipoChaveDFe, "outro");
  // 31 February does not exist and x is no number; both become 0, and neither stops the reading of
  // the entry.
  EXPECT_DOUBLE_EQ(d.dtEmiDoc, 0);
  EXPECT_DOUBLE_EQ(d.vlrReeRepRes, 0);
  EXPECT_EQ(d.fornec.cNaoNIF, tnnNaoInformado);
  EXPECT_DOUBLE_EQ(m.IBSCBS.valores.trib.gIBSCBS.gDif.pDifUF, 0);  // gDif needs gIBSCBS
}

TEST_F(IBSCBS, IniListsLongerThanTheirNumberingAreRefused) {
  // Section names have two digits for the number, so 99 is the last one that fits; the hundredth
  // entry is added below.
  for (int i = 0; i < 99; ++i) nfse.IBSCBS.gRefNFSe.New()->refNFSe = "R";
  TMemIniFile ini;
  w->GerarINIIBSCBS(ini, nfse.IBSCBS);
  EXPECT_TRUE(ini.SectionExists("gRefNFSe99"));
  nfse.IBSCBS.gRefNFSe.New()->refNFSe = "R100";
  // A new INI object is used for the refused call. In the first one the sections of the accepted
  // list would still be present and the final check would prove nothing.
  TMemIniFile outro;
  EXPECT_THROW(w->GerarINIIBSCBS(outro, nfse.IBSCBS), EVexaNFSeException);
  EXPECT_TRUE(outro.ReadSections().empty());  // refused before anything was written
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
