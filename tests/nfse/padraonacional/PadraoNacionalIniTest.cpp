// The INI form of the national DPS and NFS-e: invoices and NFS-e written to INI and
// read back into new invoices (field by field, and written again identically), the
// exact text of one export, and the reading rules (kind key, lists, issuer and
// provider, numbers, dates, line breaks, defaults, errors).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PadraoNacionalTestSupport.hpp"
#include "VexaBase.hpp"
#include "VexaIniFile.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using teste::Campo;
using teste::Int;
using teste::Num;
using testsupport::ReadFile;
using testsupport::SourceDir;

// Joins the gtest fixture to the shared base, whose helpers build readers and writers and turn
// notes into XML. The two methods here are the INI counterparts of that XML path, so a test can
// send one note through both forms and compare the results.
class IniPadraoNacional : public ::testing::Test, public teste::PadraoNacionalBase {
protected:
  // A new writer is made at each call, so two exports of one note share no writer state. That is
  // what lets the round trips compare a second export with the first as plain text.
  std::string Ini(TNFSe& n) {
    auto w = Writer(n);
    return w->GerarIni();
  }
  // Reads Ini into n (not cleared first); the kind key read.
  std::string LerIni(TNFSe& n, const std::string& Ini) {
    // The parameter Ini hides the method of the same name here. When the reading throws, the
    // checks below are skipped and n keeps whatever was stored up to that point, which the test of
    // a bad reason code relies on.
    auto r = Reader(n, Ini);
    r->LerIni();
    // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and do not
    // compile in a function that returns a string.
    EXPECT_EQ(r->tpXML, n.tpXML);
    // The kind is returned as the text of the key, not as the enum: "nfse", "" and "RPS" all end
    // as txmlRPS, and the text is what still tells them apart.
    return r->TipoXMLIni();
  }
};

// Fields the INI form carries besides those of the DPS table.
const std::vector<Campo>& CamposIni() {
  // Built at the first call and kept for the rest of the run, so the returned reference stays
  // valid. Each entry turns one field or group into text, and a new INI key is checked field by
  // field once it has an entry in one of these tables.
  static const std::vector<Campo> c{
      {"tpXML", [](const TNFSe& n) { return Int(n.tpXML); }},
      {"subst", [](const TNFSe& n) { return Int(n.subst.cMotivo) + "|" + n.subst.xMotivo; }},
      {"Servico.CodigoInterContr", [](const TNFSe& n) { return n.Servico.CodigoInterContr; }},
      {"Servico.Locacao",
       [](const TNFSe& n) {
         // A group is joined into one string, so a single comparison covers it. The bar keeps
         // neighbours apart: categ 1 with objeto 23 gives "1|23", while 12 with 3 gives "12|3";
         // without it both would read "123".
         const auto& l = n.Servico.Locacao;
         return Int(l.categ) + "|" + Int(l.objeto) + "|" + l.extensao + "|" + Int(l.nPostes);
       }},
      {"Servico.ExplRod",
       [](const TNFSe& n) {
         const auto& r = n.Servico.ExplRod;
         return Int(r.categVeic) + "|" + Int(r.nEixos) + "|" + Int(r.rodagem) + "|" + r.sentido + "|" + r.placa +
                "|" + r.codAcessoPed + "|" + r.codContrato;
       }},
      {"Servico.infoCompl",
       [](const TNFSe& n) {
         const auto& i = n.Servico.infoCompl;
         return i.idDocTec + "|" + i.docRef + "|" + i.xInfComp;
       }},
      {"ConstrucaoCivil",
       [](const TNFSe& n) {
         const auto& c = n.ConstrucaoCivil;
         return c.inscImobFisc + "|" + c.Endereco.Complemento;
       }},
      {"Servico.Evento.Endereco",
       [](const TNFSe& n) {
         const auto& e = n.Servico.Evento.Endereco;
         return e.CEP + "|" + e.xMunicipio + "|" + e.UF + "|" + e.Endereco + "|" + e.Numero + "|" + e.Complemento +
                "|" + e.Bairro;
       }},
      {"Valores.AliquotaDeducoes", [](const TNFSe& n) { return Num(n.Servico.Valores.AliquotaDeducoes); }},
      {"Valores.ValorDeducoes", [](const TNFSe& n) { return Num(n.Servico.Valores.ValorDeducoes); }},
      {"Valores.DocDeducao (the rest)",
       [](const TNFSe& n) {
         // Each document adds one bracketed block in list order, so a lost, extra or swapped
         // document changes the text as much as a changed field does. An empty list gives an empty
         // string.
         std::string r;
         const auto& l = n.Servico.Valores.DocDeducao;
         for (int i = 0; i < l.Count(); ++i) {
           const auto& d = *l.Items(i);
           const auto& f = d.fornec;
           r += "[" + d.chNFe + "|" + d.nDocFisc + "|" + d.NFSeMun.cMunNFSeMun + "|" + d.NFSeMun.nNFSeMun + "|" +
                d.NFSeMun.cVerifNFSeMun + "|" + f.Identificacao.InscricaoMunicipal + "|" + f.Identificacao.Nif +
                "|" + Int(f.Identificacao.cNaoNIF) + "|" + f.Identificacao.CAEPF + "|" +
                Int(f.Endereco.CodigoPais) + "|" + f.Endereco.Numero + "|" + f.Endereco.Complemento + "|" +
                f.Endereco.Bairro + "|" + f.Contato.Telefone + "|" + f.Contato.Email + "]";
         }
         return r;
       }},
      {"IBSCBS",
       [](const TNFSe& n) {
         const auto& i = n.IBSCBS;
         return i.cIndOp + "|" + i.dest.CNPJCPF + "|" + i.dest.xNome + "|" + Int(i.valores.trib.gIBSCBS.CST) + "|" +
                i.valores.trib.gIBSCBS.cClassTrib;
       }},
  };
  return c;
}

// What the readings derive from the taxes: the note's retentions.
const std::vector<Campo>& CamposRetencoes() {
  // Kept apart from the other tables because a note filled by hand does not hold these derived
  // amounts. The DPS round trip therefore takes its expected values from a note read back from
  // XML, not from the one it started with.
  static const std::vector<Campo> c{
      {"Valores retentions",
       [](const TNFSe& n) {
         const auto& v = n.Servico.Valores;
         return Num(v.ValorPis) + "|" + Num(v.ValorCofins) + "|" + Num(v.ValorInss) + "|" + Num(v.ValorIr) + "|" +
                Num(v.ValorCsll) + "|" + Int(v.IssRetido) + "|" + Num(v.ValorIssRetido);
       }},
  };
  return c;
}

// The fields of an issued NFS-e.
const std::vector<Campo>& CamposNFSe() {
  static const std::vector<Campo> c{
      {"Numero", [](const TNFSe& n) { return n.Numero; }},
      {"CodigoVerificacao", [](const TNFSe& n) { return n.CodigoVerificacao; }},
      {"OutrasInformacoes", [](const TNFSe& n) { return n.OutrasInformacoes; }},
      {"infNFSe",
       [](const TNFSe& n) {
         // The processing time is compared through its written form, such as 2026-03-10T09:30:15,
         // and not as a raw TDateTime, so the comparison works on what the text can carry.
         const auto& i = n.infNFSe;
         return i.ID + "|" + i.xLocEmi + "|" + i.xLocPrestacao + "|" + i.nNFSe + "|" + Int(i.cLocIncid) + "|" +
                i.xLocIncid + "|" + i.xTribNac + "|" + i.xTribMun + "|" + i.xNBS + "|" + i.verAplic + "|" +
                Int(i.ambGer) + "|" + Int(i.tpEmis) + "|" + Int(i.procEmi) + "|" + Int(i.cStat) + "|" +
                DateTimeTodh(i.dhProc) + "|" + i.nDFSe;
       }},
      {"infNFSe.emit",
       [](const TNFSe& n) {
         const auto& e = n.infNFSe.emit;
         return e.Identificacao.CpfCnpj + "|" + e.Identificacao.InscricaoMunicipal + "|" + e.RazaoSocial + "|" +
                e.NomeFantasia + "|" + e.Endereco.Endereco + "|" + e.Endereco.Numero + "|" + e.Endereco.Complemento +
                "|" + e.Endereco.Bairro + "|" + e.Endereco.CodigoMunicipio + "|" + e.Endereco.CEP + "|" +
                e.Endereco.xMunicipio + "|" + e.Endereco.UF + "|" + e.Contato.Telefone + "|" + e.Contato.Email;
       }},
      {"infNFSe.valores",
       [](const TNFSe& n) {
         const auto& v = n.infNFSe.valores;
         return Num(v.vCalcDR) + "|" + v.tpBM + "|" + Num(v.vCalcBM) + "|" + Num(v.BaseCalculo) + "|" +
                Num(v.Aliquota) + "|" + Num(v.ValorIss) + "|" + Num(v.vTotalRet) + "|" + Num(v.ValorLiquidoNfse);
       }},
      {"Prestador.NomeFantasia", [](const TNFSe& n) { return n.Prestador.NomeFantasia; }},
      {"Servico.MunicipioIncidencia",
       [](const TNFSe& n) { return Int(n.Servico.MunicipioIncidencia) + "|" + n.Servico.xMunicipioIncidencia; }},
      {"Valores derived",
       [](const TNFSe& n) {
         // The net amount is also listed under infNFSe.valores above. It is held in two places of
         // the note, and a reading has to fill both.
         const auto& v = n.Servico.Valores;
         return Num(v.Aliquota) + "|" + Num(v.ValorIss) + "|" + Num(v.BaseCalculo) + "|" +
                Num(v.RetencoesFederais) + "|" + Num(v.ValorLiquidoNfse) + "|" + Num(v.ValorTotalNotaFiscal);
       }},
  };
  return c;
}

// The expected note comes before the one read. Both have the same type, so swapped arguments still
// compile and merely turn the failure messages round. Failures are not fatal: the loop goes on and
// reports each differing field under its own name.
void CompararCampos(const std::vector<Campo>& Campos, const TNFSe& Esperado, const TNFSe& Lido) {
  for (const Campo& c : Campos) {
    SCOPED_TRACE(c.Nome);
    EXPECT_EQ(c.Valor(Lido), c.Valor(Esperado));
  }
}

// Three deduction documents with suppliers, a description of two lines and an event
// with its dates, over the deductions sample.
void PreencherTresDocumentos(TNFSe& n) {
  teste::PreencherDeducoes(n);
  // The sample's own documents are kept and the list is topped up to three, so fields the loop
  // below does not set keep the sample's values in the documents it brought.
  auto& l = n.Servico.Valores.DocDeducao;
  while (l.Count() < 3) l.New();
  // Values carry the index so that a supplier read into the wrong document shows up. For i = 1 the
  // date is 21/02/2026, the CEP 20040021, the number 51 and the name "Fornecedor 2". The index has
  // to stay a single digit for the CEP to keep its eight digits.
  for (int i = 0; i < 3; ++i) {
    auto& d = *l.Items(i);
    d.nDocFisc = i == 2 ? "NF-77" : "";
    d.dtEmiDoc = EncodeDate(2026, 2, 20 + i);
    auto& f = d.fornec;
    // The middle supplier has an eleven-digit CPF and the others a fourteen-digit CNPJ, so both
    // kinds of identification pass through the supplier sections.
    f.Identificacao.CpfCnpj = i == 1 ? "12345678909" : "11444777000161";
    f.Identificacao.InscricaoMunicipal = "IM" + std::to_string(i);
    f.RazaoSocial = "Fornecedor " + std::to_string(i + 1);
    f.Endereco.CodigoMunicipio = "3304557";
    f.Endereco.CEP = "2004002" + std::to_string(i);
    f.Endereco.Endereco = "Rua do Ouvidor";
    f.Endereco.Numero = std::to_string(50 + i);
    f.Endereco.Complemento = "Sala " + std::to_string(i);
    f.Endereco.Bairro = "Centro";
    f.Contato.Telefone = "2133334444";
    f.Contato.Email = "f" + std::to_string(i) + "@example.com";
  }
  // The second document alone gets this municipal NFS-e data here. The leading zeros of its number
  // survive only if the value is handled as text from end to end.
  l.Items(1)->NFSeMun.cMunNFSeMun = "3550308";
  l.Items(1)->NFSeMun.nNFSeMun = "000000000012345";
  l.Items(1)->NFSeMun.cVerifNFSeMun = "AB12CD34";
  // Three texts with a CR LF inside, each from a different part of the note. An INI value has to
  // fit on one line, so these breaks must be replaced on writing and restored on reading.
  n.Servico.Discriminacao = "linha 1\r\nlinha 2";
  n.Servico.infoCompl.xInfComp = "Primeira\r\nSegunda";
  n.subst.xMotivo = "Motivo\r\nem duas linhas";
  n.Servico.Evento.xNome = "Feira de Negocios";
  n.Servico.Evento.dtIni = EncodeDate(2026, 3, 1);
  n.Servico.Evento.dtFim = EncodeDate(2026, 3, 5);
  n.Servico.Evento.Endereco.Numero = "7";
  n.Servico.Evento.Endereco.Complemento = "Pavilhao 2";
  n.IBSCBS.cIndOp = "100301";
  n.IBSCBS.dest.CNPJCPF = "11444777000161";
  n.IBSCBS.dest.xNome = "Destinatario SA";
  n.IBSCBS.valores.trib.gIBSCBS.CST = cst000;
  n.IBSCBS.valores.trib.gIBSCBS.cClassTrib = "000001";
}

// ---------------------------------------------------------------------------
// Round trips

TEST_F(IniPadraoNacional, InvoicesWrittenToIniAndReadBackGiveTheSameFields) {
  struct Caso {
    const char* Nome;
    void (*Preencher)(TNFSe&);
  } casos[] = {
      {"provider by CNPJ", teste::PreencherPrestadorCNPJ},
      {"provider by CPF, parties abroad", teste::PreencherPrestadorCPF},
      {"deductions and taxes", teste::PreencherDeducoes},
      {"three documents with suppliers, lines, an event", PreencherTresDocumentos},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    TNFSe origem;
    c.Preencher(origem);
    // The first export is kept because it serves twice: as the input of the reading and as the
    // text the second export must equal.
    const std::string ini = Ini(origem);
    TNFSe lida;
    EXPECT_EQ(LerIni(lida, ini), "RPS");
    EXPECT_EQ(lida.tpXML, txmlRPS);
    CompararCampos(teste::CamposDPS(), origem, lida);
    CompararCampos(CamposIni(), origem, lida);
    // What the reading derives is what the XML reading derives.
    TNFSe deXml;
    // The source note never had its retentions derived, so it is written to XML and read back to
    // get the expected values for the comparison below.
    Ler(deXml, Gerar(origem));
    CompararCampos(CamposRetencoes(), deXml, lida);
    // Written again: the same text, and the same DPS.
    EXPECT_EQ(Ini(lida), ini);
    // Comparing the two generated DPS also covers fields that are written to the XML but have no
    // entry in the tables above.
    EXPECT_EQ(Gerar(lida), Gerar(origem));
  }
}

TEST_F(IniPadraoNacional, NFSeReadFromXmlWrittenToIniAndReadBackGiveTheSameFields) {
  for (const teste::FixtureNFSe& f : FixturesNFSe()) {
    SCOPED_TRACE(f.Nome);
    TNFSe xml;
    // Fatal, because a fixture read as another kind would make the comparisons below meaningless.
    ASSERT_EQ(Ler(xml, f.Xml), txmlNFSe);
    const std::string ini = Ini(xml);
    // rfind with position 0 can match only at the start, so this is a prefix test. It also fixes
    // the order: the kind is the first key and the Id follows it.
    EXPECT_EQ(ini.rfind("[IdentificacaoNFSe]\r\nTipoXML=NFSE\r\nId=", 0), 0u) << ini;
    TNFSe lida;
    EXPECT_EQ(LerIni(lida, ini), "NFSE");
    EXPECT_EQ(lida.tpXML, txmlNFSe);
    CompararCampos(teste::CamposDPS(), xml, lida);
    CompararCampos(CamposIni(), xml, lida);
    // Here the source was itself read from XML and already holds the derived retentions, so it can
    // be the expected side directly.
    CompararCampos(CamposRetencoes(), xml, lida);
    CompararCampos(CamposNFSe(), xml, lida);
    EXPECT_EQ(Ini(lida), ini);
    EXPECT_EQ(Gerar(lida), Gerar(xml));
  }
}

// The amounts an NFS-e derives take the federal retentions and the retained ISS into
// account, from INI as from XML.
TEST_F(IniPadraoNacional, NetAmountAndFederalRetentionsAreTheXmlReadersOnes) {
  TNFSe n;
  teste::PreencherDeducoes(n);
  // Both retentions are switched on before the DPS is generated, so that the NFS-e built around it
  // carries them to both readings.
  n.Servico.Valores.tribMun.tpRetISSQN = trRetidoPeloTomador;
  n.Servico.Valores.tribFed.tpRetPisCofins = trpcRetido;
  const std::string xml = teste::NFSeNacionalAssinada(Gerar(n));
  TNFSe deXml;
  Ler(deXml, xml);
  const TValores& vx = deXml.Servico.Valores;
  // Guards the comparisons below: with both amounts at zero, a reading that derived nothing would
  // still match.
  ASSERT_GT(vx.RetencoesFederais, 0);
  ASSERT_GT(vx.ValorIssRetido, 0);
  TNFSe deIni;
  LerIni(deIni, Ini(deXml));
  const TValores& vi = deIni.Servico.Valores;
  EXPECT_DOUBLE_EQ(vi.RetencoesFederais, vx.RetencoesFederais);
  EXPECT_DOUBLE_EQ(vi.ValorLiquidoNfse, vx.ValorLiquidoNfse);
  EXPECT_DOUBLE_EQ(vi.ValorIssRetido, vx.ValorIssRetido);
  EXPECT_EQ(vi.IssRetido, stRetencao);
  EXPECT_DOUBLE_EQ(vi.BaseCalculo, vx.BaseCalculo);
  EXPECT_DOUBLE_EQ(vi.ValorTotalNotaFiscal, vx.ValorTotalNotaFiscal);
}

// ---------------------------------------------------------------------------
// The text written

TEST_F(IniPadraoNacional, ExportOfADpsIsTheGoldenText) {
  TNFSe n;
  PreencherTresDocumentos(n);
  const std::string ini = Ini(n);
  // Lines end with CR LF, the last one included, and no line is blank.
  ASSERT_GE(ini.size(), 2u);
  // Without the size check above, a shorter text would wrap size() - 2 to a huge position and
  // substr would throw instead of reporting a failure.
  EXPECT_EQ(ini.substr(ini.size() - 2), "\r\n");
  EXPECT_EQ(ini.find("\r\n\r\n"), std::string::npos);
  // Once the CR LF pairs are taken out, a CR or LF that remains stood alone. This has to be
  // checked before the golden comparison, which turns the pairs into LF and would hide a line
  // written with LF alone.
  EXPECT_EQ(FastStringReplace(ini, "\r\n", "", rfReplaceAll).find_first_of("\r\n"), std::string::npos);
  const std::string golden = ReadFile(SourceDir() / "tests/nfse/padraonacional/golden/ini_dps_tres_documentos.ini");
  EXPECT_EQ(FastStringReplace(ini, "\r\n", "\n", rfReplaceAll), golden);
}

TEST_F(IniPadraoNacional, ADpsExportHasOnlyTheKindInItsIdentificationAndNoNFSeSections) {
  TNFSe n;
  PreencherTresDocumentos(n);
  const std::string ini = Ini(n);
  // The next section header is part of the expected prefix, which proves that no other key follows
  // TipoXML in the first section.
  EXPECT_EQ(ini.rfind("[IdentificacaoNFSe]\r\nTipoXML=RPS\r\n[IdentificacaoRps]\r\n", 0), 0u) << ini;
  // The last name has no closing bracket on purpose: it matches any section whose name begins that
  // way.
  for (const char* ausente : {"[Emitente]", "[ValoresNFSe]", "[IBSCBSNFSE"}) EXPECT_EQ(ini.find(ausente), std::string::npos) << ausente;
  // Each document followed by its supplier, in list order.
  std::vector<size_t> pos;
  for (const char* s : {"[DocumentosDeducoes001]", "[DocumentosDeducoesFornecedor001]", "[DocumentosDeducoes002]",
                        "[DocumentosDeducoesFornecedor002]", "[DocumentosDeducoes003]",
                        "[DocumentosDeducoesFornecedor003]", "[tribMun]"}) {
    // A missing section is stored as npos, the largest size_t, so besides failing here it also
    // breaks the order check below whenever another section should follow it.
    pos.push_back(ini.find(s));
    EXPECT_NE(pos.back(), std::string::npos) << s;
  }
  for (size_t i = 1; i < pos.size(); ++i) EXPECT_LT(pos[i - 1], pos[i]);
  // Lines of a text stay on one line, as the provider's break text.
  EXPECT_NE(ini.find("\r\nDiscriminacao=linha 1|linha 2\r\n"), std::string::npos);
  // Numbers and dates in the library's fixed profile; date-times as the standard's.
  EXPECT_NE(ini.find("\r\nValorServicos=10000\r\n"), std::string::npos);
  // Decimals take a comma and no padding, and whole amounts have neither decimals nor a thousands
  // point, as the 10000 above shows.
  EXPECT_NE(ini.find("\r\npAliqPis=0,65\r\n"), std::string::npos);
  EXPECT_NE(ini.find("\r\ndtIni=01/03/2026\r\n"), std::string::npos);
  EXPECT_NE(ini.find("\r\nDataEmissao=2026-03-10T09:30:15\r\n"), std::string::npos);
  // The benefit's kind and number, and the supplier's name.
  EXPECT_NE(ini.find("\r\nnBM="), std::string::npos);
  EXPECT_NE(ini.find("\r\nRazaoSocial=Fornecedor 2\r\n"), std::string::npos);

  TNFSe lida;
  LerIni(lida, ini);
  EXPECT_EQ(lida.Servico.Discriminacao, "linha 1\r\nlinha 2");
  EXPECT_EQ(lida.Servico.infoCompl.xInfComp, "Primeira\r\nSegunda");
  EXPECT_EQ(lida.subst.xMotivo, "Motivo\r\nem duas linhas");
}

TEST_F(IniPadraoNacional, MoreDeductionDocumentsThanTheNumberingHoldsAreRefused) {
  TNFSe n;
  teste::PreencherPrestadorCNPJ(n);
  // Section numbers have three digits, so 999 is the last that fits. Each document gets its own
  // nDoc, from 1 to 999.
  for (int i = 0; i < 999; ++i) n.Servico.Valores.DocDeducao.New()->nDoc = std::to_string(i + 1);
  const std::string ini = Ini(n);
  EXPECT_NE(ini.find("[DocumentosDeducoes999]"), std::string::npos);
  TNFSe lida;
  LerIni(lida, ini);
  EXPECT_EQ(lida.Servico.Valores.DocDeducao.Count(), 999);
  // The thousandth document makes the whole export throw, rather than leaving a text that lacks
  // one deduction.
  n.Servico.Valores.DocDeducao.New();
  EXPECT_THROW(Ini(n), EVexaNFSeException);
}

TEST_F(IniPadraoNacional, NoWriterWithoutInvoiceOrProvider) {
  // The writer is made directly and not through the fixture's Writer(n), so it is given the
  // provider but no note to write.
  auto w = TNFSeWClass::Criar<TNFSeW_PadraoNacional>(p);
  EXPECT_THROW(w->GerarIni(), EVexaNFSeException);
}

// ---------------------------------------------------------------------------
// Reading

TEST_F(IniPadraoNacional, OnlyTheKindNFSEInCapitalsReadsTheNFSeForm) {
  TNFSe xml;
  Ler(xml, FixturesNFSe().front().Xml);
  const std::string ini = Ini(xml);
  for (const char* tipo : {"nfse", "RPS", "", "Nfse"}) {
    SCOPED_TRACE(tipo);
    TNFSe lida;
    // Nothing but the value of the key changes, and the NFS-e sections stay in the text. What is
    // left unread below is therefore decided by the kind and not by missing data.
    EXPECT_EQ(LerIni(lida, FastStringReplace(ini, "TipoXML=NFSE", std::string("TipoXML=") + tipo, rfReplaceAll)),
              tipo);
    EXPECT_EQ(lida.tpXML, txmlRPS);
    // The NFS-e keys, the issuer and the NFS-e's values are not read.
    EXPECT_EQ(lida.Numero, "");
    EXPECT_EQ(lida.infNFSe.ID, "");
    EXPECT_EQ(lida.infNFSe.emit.RazaoSocial, "");
    EXPECT_EQ(lida.infNFSe.valores.ValorLiquidoNfse, 0);
    EXPECT_EQ(lida.Servico.Valores.ValorLiquidoNfse, 0);
    // The DPS is.
    EXPECT_EQ(lida.IdentificacaoRps.Numero, xml.IdentificacaoRps.Numero);
    EXPECT_EQ(lida.Servico.Discriminacao, xml.Servico.Discriminacao);
  }
  // Without the identification section at all: the DPS form.
  TNFSe lida;
  TMemIniFile sem;
  sem.SetText(ini);
  sem.EraseSection("IdentificacaoNFSe");
  EXPECT_EQ(LerIni(lida, sem.GetText()), "");
  EXPECT_EQ(lida.tpXML, txmlRPS);
}

TEST_F(IniPadraoNacional, DeductionDocumentsEndAtTheFirstMissingNumber) {
  TNFSe n;
  PreencherTresDocumentos(n);
  TMemIniFile ini;
  ini.SetText(Ini(n));
  // Document 003 and the supplier sections are still in the text, but the reading counts up from
  // 001 and stops at the gap, so one document is left.
  ini.EraseSection("DocumentosDeducoes002");
  TNFSe lida;
  LerIni(lida, ini.GetText());
  ASSERT_EQ(lida.Servico.Valores.DocDeducao.Count(), 1);
  EXPECT_EQ(lida.Servico.Valores.DocDeducao.Items(0)->fornec.RazaoSocial, "Fornecedor 1");
  // A document without its supplier's section leaves the supplier empty.
  ini.SetText(Ini(n));
  // Suppliers are paired by number and not by position: document 2 ends without one, and document
  // 3 keeps "Fornecedor 3" instead of passing it down.
  ini.EraseSection("DocumentosDeducoesFornecedor002");
  TNFSe outra;
  LerIni(outra, ini.GetText());
  ASSERT_EQ(outra.Servico.Valores.DocDeducao.Count(), 3);
  EXPECT_EQ(outra.Servico.Valores.DocDeducao.Items(1)->fornec.RazaoSocial, "");
  EXPECT_EQ(outra.Servico.Valores.DocDeducao.Items(2)->fornec.RazaoSocial, "Fornecedor 3");
}

TEST_F(IniPadraoNacional, ThePrestadorSectionStandsOverTheIssuer) {
  // The two sections share a CNPJ but differ in nearly everything else, so each value read shows
  // where it came from. An empty key counts as given: the blank InscricaoMunicipal of the provider
  // replaces the issuer's 7777.
  const std::string ini =
      "[IdentificacaoNFSe]\r\nTipoXML=NFSE\r\nnNFSe=15\r\n"
      "[Emitente]\r\nCNPJ=11222333000181\r\nInscricaoMunicipal=7777\r\nRazaoSocial=Emitente Ltda\r\n"
      "NomeFantasia=Fantasia do Emitente\r\nLogradouro=Rua A\r\nNumero=1\r\nComplemento=Sala 1\r\n"
      "Bairro=Centro\r\nCodigoMunicipio=3550308\r\nCEP=01001000\r\nxMunicipio=Outro Nome\r\nUF=SP\r\n"
      "Telefone=1111\r\nEmail=emit@example.com\r\n"
      "[Prestador]\r\nCNPJ=11222333000181\r\nInscricaoMunicipal=\r\nRazaoSocial=Prestador Ltda\r\n"
      "CodigoMunicipio=3304557\r\nxMunicipio=Rio de Janeiro\r\nUF=RJ\r\nLogradouro=Rua B\r\nComplemento=\r\n"
      "Email=prest@example.com\r\n";
  TNFSe n;
  LerIni(n, ini);
  EXPECT_EQ(n.tpXML, txmlNFSe);
  EXPECT_EQ(n.Numero, "15");
  // This local p hides the fixture's provider p for the rest of the test.
  const TDadosPrestador& p = n.Prestador;
  EXPECT_EQ(p.RazaoSocial, "Prestador Ltda");
  EXPECT_EQ(p.IdentificacaoPrestador.InscricaoMunicipal, "");
  EXPECT_EQ(p.Endereco.CodigoMunicipio, "3304557");
  EXPECT_EQ(p.Endereco.Endereco, "Rua B");
  EXPECT_EQ(p.Endereco.Complemento, "");
  // Keys the section lacks give their defaults, not the issuer's values.
  EXPECT_EQ(p.Endereco.Numero, "");
  EXPECT_EQ(p.Contato.Telefone, "");
  EXPECT_EQ(p.Contato.Email, "prest@example.com");
  // The section has no trade name: the issuer's stays.
  EXPECT_EQ(p.NomeFantasia, "Fantasia do Emitente");
  // The issuer's municipality is named by the catalogue, its UF taken as given.
  EXPECT_EQ(n.infNFSe.emit.Endereco.xMunicipio, "São Paulo");
  EXPECT_EQ(n.infNFSe.emit.Endereco.UF, "SP");
  EXPECT_EQ(n.infNFSe.emit.RazaoSocial, "Emitente Ltda");
}

TEST_F(IniPadraoNacional, NumbersAndDatesAreReadLeniently) {
  struct Caso {
    const char* Valor;
    double Esperado;
  } valores[] = {{"1.234,56", 1234.56}, {"1234.56", 1234.56}, {"1234,56", 1234.56}, {"", 0}, {"abc", 0}};
  // With both separators present the point groups thousands and the comma marks the decimals; a
  // lone point is taken as the decimal mark, so "1234.56" is not read as 123456. Empty or
  // unreadable text gives 0 without an error.
  for (const Caso& c : valores) {
    SCOPED_TRACE(c.Valor);
    TNFSe n;
    LerIni(n, std::string("[Valores]\r\nValorServicos=") + c.Valor + "\r\n");
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorServicos, c.Esperado);
  }
  struct Data {
    const char* Linhas;
    TDateTime dtIni;
  } datas[] = {
      {"xNome=Feira\r\n", 0},
      {"dtIni=\r\n", 0},
      {"dtIni=31/02/2026\r\n", 0},
      {"dtIni=amanha\r\n", 0},
      {"dtIni=01/03/2026\r\n", EncodeDate(2026, 3, 1)},
      {"dtIni=2026-03-01\r\n", EncodeDate(2026, 3, 1)},
  };
  for (const Data& d : datas) {
    SCOPED_TRACE(d.Linhas);
    TNFSe n;
    // Preset to another date so that a 0 afterwards comes from the reading: once the section
    // exists, a missing, empty or impossible date clears the field. 31/02/2026 becomes 0 and is
    // not rolled over into March.
    n.Servico.Evento.dtIni = EncodeDate(2020, 1, 1);
    LerIni(n, std::string("[Evento]\r\n") + d.Linhas);
    EXPECT_EQ(n.Servico.Evento.dtIni, d.dtIni);
    EXPECT_EQ(n.Servico.Evento.dtFim, 0);
  }
  // Date-times in either form; an empty one leaves the note's.
  TNFSe n;
  n.DataEmissao = EncodeDate(2020, 1, 1);
  // Unlike the event's dates above, an empty issue date keeps the value the note already had.
  LerIni(n, "[IdentificacaoRps]\r\nDataEmissao=\r\nCompetencia=10/03/2026 09:30:15\r\n");
  EXPECT_EQ(n.DataEmissao, EncodeDate(2020, 1, 1));
  EXPECT_EQ(DateTimeTodh(n.Competencia), "2026-03-10T09:30:15");
  LerIni(n, "[IdentificacaoRps]\r\nDataEmissao=2026-03-10T09:30:15\r\n");
  EXPECT_EQ(DateTimeTodh(n.DataEmissao), "2026-03-10T09:30:15");
}

TEST_F(IniPadraoNacional, MissingSectionsKeepTheirFieldsAndMissingKeysGiveTheDefaults) {
  TNFSe n, antes;
  teste::PreencherPrestadorCPF(n);
  teste::PreencherPrestadorCPF(antes);
  // The note is filled first and then read from a text that has the kind section alone. Its twin,
  // filled the same way, shows that absent sections clear nothing.
  LerIni(n, "[IdentificacaoNFSe]\r\nTipoXML=RPS\r\n");
  CompararCampos(teste::CamposDPS(), antes, n);

  TNFSe v;
  // Set to values other than the defaults, so the checks below can tell a field the reading resets
  // from one it leaves alone. The first and the third are reset, the second stays.
  v.OptanteSN = osnOptanteMEI;
  v.RegimeApuracaoSN = raFederaisSN;
  v.RegimeEspecialTributacao = retCooperativa;
  // A section header is enough for the section to count as present, even with no keys below it.
  // That is why the defaults apply here, while in the first half of the test the fields were kept.
  LerIni(v,
         "[IdentificacaoRps]\r\nOutra=1\r\n[Prestador]\r\n[ComercioExterior]\r\n[LocacaoSubLocacao]\r\n[Rodoviaria]\r\n"
         "[tribMun]\r\n[totTrib]\r\n[DocumentosDeducoes001]\r\n[DocumentosDeducoesFornecedor001]\r\n");
  EXPECT_EQ(v.IdentificacaoRps.Numero, "0");
  EXPECT_EQ(v.IdentificacaoRps.Serie, "0");
  EXPECT_EQ(v.verAplic, "VexaNFSeX-1.00");
  EXPECT_EQ(tpEmitToStr(v.tpEmit), "1");
  EXPECT_EQ(v.cMotivoEmisTI, meNenhum);
  EXPECT_EQ(OptanteSNToStr(v.OptanteSN), "");  // not stated, never a situation nobody gave
  EXPECT_EQ(v.RegimeApuracaoSN, raFederaisSN);  // read only when given
  EXPECT_EQ(p->RegimeEspecialTributacaoToStr(v.RegimeEspecialTributacao), "0");
  EXPECT_EQ(NaoNIFToStr(v.Prestador.IdentificacaoPrestador.cNaoNIF), "0");
  const auto& c = v.Servico.comExt;
  EXPECT_EQ(mdPrestacaoToStr(c.mdPrestacao), "0");
  // A required code nobody stated: the "unknown" code where the table has one, else
  // not stated (which the DPS writer refuses), never the first code of the table.
  EXPECT_EQ(vincPrestToStr(c.vincPrest), "9");
  EXPECT_EQ(mecAFComexPToStr(c.mecAFComexP), "00");
  EXPECT_EQ(mecAFComexTToStr(c.mecAFComexT), "00");
  // "00" is no code of this table: its first value.
  EXPECT_EQ(c.movTempBens, mtDesconhecido);
  EXPECT_EQ(categToStr(v.Servico.Locacao.categ), "");
  EXPECT_EQ(objetoToStr(v.Servico.Locacao.objeto), "");
  EXPECT_EQ(categVeicToStr(v.Servico.ExplRod.categVeic), "00");
  EXPECT_EQ(rodagemToStr(v.Servico.ExplRod.rodagem), "");
  EXPECT_EQ(tribISSQNToStr(v.Servico.Valores.tribMun.tribISSQN), "");
  EXPECT_EQ(tpRetISSQNToStr(v.Servico.Valores.tribMun.tpRetISSQN), "");
  EXPECT_EQ(indTotTribToStr(v.Servico.Valores.totTrib.indTotTrib), "0");
  // The bare header of document 001 already creates a document, with its kind not stated and its
  // date at 0.
  ASSERT_EQ(v.Servico.Valores.DocDeducao.Count(), 1);
  const auto& d = *v.Servico.Valores.DocDeducao.Items(0);
  EXPECT_EQ(tpDedRedToStr(d.tpDedRed), "");
  EXPECT_EQ(d.dtEmiDoc, 0);
  EXPECT_EQ(NaoNIFToStr(d.fornec.Identificacao.cNaoNIF), "0");
}

TEST_F(IniPadraoNacional, AReasonOfIssueOutsideItsTableRaises) {
  TNFSe n;
  try {
    // The bad code sits between a key already read and a section read later, so the note shows
    // afterwards how far the reading got.
    LerIni(n, "[IdentificacaoRps]\r\nNumero=42\r\ncMotivoEmisTI=9\r\n[Servico]\r\nDiscriminacao=Depois\r\n");
    FAIL() << "no exception";
  } catch (const EVexaException& e) {
    EXPECT_STREQ(e.what(), "Valor string inválido para TcMotivoEmisTI: 9");
  }
  // What was read before stays; what comes after is not read.
  EXPECT_EQ(n.IdentificacaoRps.Numero, "42");
  EXPECT_EQ(n.Servico.Discriminacao, "");
  // An empty code is accepted like a missing one, while 9 above is refused, so the error is about
  // a value outside the table and not about a missing one.
  for (const char* valido : {"", "1", "4"}) {
    TNFSe m;
    EXPECT_NO_THROW(LerIni(m, std::string("[IdentificacaoRps]\r\ncMotivoEmisTI=") + valido + "\r\n")) << valido;
  }
}

TEST_F(IniPadraoNacional, ATextThatIsNoIniRaises) {
  TNFSe n;
  EXPECT_THROW(LerIni(n, "isto nao e INI"), Exception);
  auto r = Reader(n, "");
  // The reader is built by hand because the fixture's LerIni takes just a text. Here the source is
  // a path that does not exist, and the reading has to raise rather than go on with an empty note.
  r->ArquivoIni = "/nao/existe.ini";
  EXPECT_THROW(r->LerIni(), Exception);
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
