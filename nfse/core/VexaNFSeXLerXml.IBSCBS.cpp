// Part of the unit VexaNFSeXLerXml: reading the IBS/CBS groups (tax reform) of the DPS
// and of the NFS-e, from XML and from the INI form.
//
// Codes are compared with letter case. A code outside its table never stops the
// reading: the situation codes are kept as text, the others give their enumeration's
// empty value or leave the field as it was, each with an alert naming the element and
// the text (see the header).

#include <functional>

#include "VexaBase.hpp"
#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXLerXml.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

// The codes of the DPS side, shared by the XML and the INI reading.
void TNFSeRClass::LerCodigosIBSCBS(const std::function<std::string(std::string_view)>& ATexto, TIBSCBSDPS& IBSCBS) {
  // finNFSe and indDest pass their current value as the fallback, so a code outside the table
  // keeps what the field held, while indFinal, tpOper and tpEnteGov fall back to their empty
  // value. ATexto hides the source: an XML child or an INI key of the same name.
  IBSCBS.finNFSe = LerCodigo(TfinNFSeArrayStrings, "finNFSe", ATexto("finNFSe"), IBSCBS.finNFSe);
  IBSCBS.indFinal = LerCodigo(TindFinalArrayStrings, "indFinal", ATexto("indFinal"), ifNenhum);
  // No table is consulted here: the text goes in as read, so this field raises no alert.
  IBSCBS.cIndOp = ATexto("cIndOp");
  IBSCBS.tpOper = LerCodigo(TtpOperGovArrayStrings, "tpOper", ATexto("tpOper"), togNenhum);
  IBSCBS.tpEnteGov = LerCodigo(TtpEnteGovArrayStrings, "tpEnteGov", ATexto("tpEnteGov"), tcgNenhum);
  IBSCBS.indDest = LerCodigo(TindDestArrayStrings, "indDest", ATexto("indDest"), IBSCBS.indDest);
}

// Splits a situation code over two fields: a known code goes to ACST with AOutro empty, an unknown
// one goes as text to AOutro with ACST at cstNenhum. The two have to be written together, or the
// pair would state two different codes.
void TNFSeRClass::LerCSTIBSCBS(std::string_view AElemento, const std::string& ATexto, TCSTIBSCBS& ACST,
                               std::string& AOutro) {
  bool ok = false;
  ACST = StrToEnumeradoArray<TCSTIBSCBS>(ok, ATexto, TCSTIBSCBSArrayStrings);
  if (ok) {
    // A text left by an earlier reading into the same invoice would otherwise stand beside the
    // new, valid code.
    AOutro.clear();
    return;
  }
  // The value that the failed lookup returned is not relied on; the empty value is set explicitly
  // before the raw text is kept.
  ACST = cstNenhum;
  AOutro = ATexto;
  AlertarCodigo(AElemento, ATexto);
}

// Shared by the readers of the recipient and of the supplier, from XML and from INI, so they all
// end in tnnNaoInformado for a code outside the table.
TNaoNIF TNFSeRClass::LerNaoNIF(const std::string& ATexto) {
  return LerCodigo(StrToNaoNIF, "cNaoNIF", ATexto, tnnNaoInformado);
}

// Typed values of the children of one element. Amounts are read as every other amount
// of the reader (TNFSeRClass::LerDec): a text that states no number reads as 0 with its
// alert, which a merge of two listings then tells as it tells any other amount.
class TLeitorXmlGrupo {
public:
  // Keeps a reference and a bare pointer and owns neither, so it must not outlive the reader or
  // the node. N is not tested for null here; the methods below return on a null node before they
  // build one.
  TLeitorXmlGrupo(TNFSeRClass& R, const TVexaXmlNode* N) : r_(R), n_(N) {}
  std::string Texto(std::string_view Nome) const { return LerStr(n_, Nome); }
  int Inteiro(std::string_view Nome) const { return LerInt(n_, Nome); }
  double Valor(std::string_view Nome) const { return r_.LerDec(n_, Nome); }
  TDateTime Data(std::string_view Nome) const { return LerData(n_, Nome, tcDat); }
  // The search starts at the node itself, so the same call serves dest and fornec.
  std::string CNPJCPF() const { return r_.ObterCNPJCPF(n_); }
  // The street part of an address.
  void Logradouro(std::string& xLgr, std::string& nro, std::string& xCpl, std::string& xBairro) const {
    xLgr = Texto("xLgr");
    nro = Texto("nro");
    xCpl = Texto("xCpl");
    xBairro = Texto("xBairro");
  }

private:
  TNFSeRClass& r_;
  const TVexaXmlNode* n_;
};

// ---------------------------------------------------------------------------
// XML, DPS side

void TNFSeRClass::LerXMLIBSCBSDPS(const TVexaXmlNode* ANode, TIBSCBSDPS& IBSCBS) {
  // A null node means that the group is absent: nothing is touched and IBSCBS keeps what it held.
  // The XML readers below follow the same rule, which lets a caller pass on the result of Filho
  // without testing it.
  if (!ANode) return;
  // Has to live until the method ends, because the lambda given to LerCodigosIBSCBS borrows it.
  const TLeitorXmlGrupo g(*this, ANode);
  LerCodigosIBSCBS([&g](std::string_view Nome) { return g.Texto(Nome); }, IBSCBS);
  // Found by local name like every other element: a namespace prefix never hides the
  // referenced invoices.
  if (const TVexaXmlNode* refs = Filho(ANode, "gRefNFSe"))
    for (const TVexaXmlNode* ref : Filhos(refs, "refNFSe")) LerXMLgRefNFSe(ref, IBSCBS.gRefNFSe);
  LerXMLDestinatario(Filho(ANode, "dest"), IBSCBS.dest);
  LerXMLImovel(Filho(ANode, "imovel"), IBSCBS.imovel);
  LerXMLIBSCBSValores(Filho(ANode, "valores"), IBSCBS.valores);
}

// Each call appends one item, so the list keeps the order of the document, and reading twice into
// the same invoice doubles it.
void TNFSeRClass::LerXMLgRefNFSe(const TVexaXmlNode* ANode, TgRefNFSeCollection& gRefNFSe) {
  if (!ANode) return;
  // The reference is the content of the element itself and not of a child, hence ObterConteudo on
  // the node instead of a TLeitorXmlGrupo.
  gRefNFSe.New()->refNFSe = ObterConteudo(ANode, tcStr).AsString();
}

// Once dest is present its own fields are overwritten, while the address stays as it was if end is
// absent.
void TNFSeRClass::LerXMLDestinatario(const TVexaXmlNode* ANode, TDadosdaPessoa& Dest) {
  if (!ANode) return;
  const TLeitorXmlGrupo g(*this, ANode);
  Dest.CNPJCPF = g.CNPJCPF();
  Dest.NIF = g.Texto("NIF");
  Dest.cNaoNIF = LerNaoNIF(g.Texto("cNaoNIF"));
  Dest.xNome = g.Texto("xNome");
  LerXMLEnderecoDestinatario(Filho(ANode, "end"), Dest.ender);
  Dest.fone = g.Texto("fone");
  Dest.email = g.Texto("email");
}

// endNac and endExt are looked up separately and neither excludes the other here. The street part
// stands beside them, directly under end, and is read for both kinds of address.
void TNFSeRClass::LerXMLEnderecoDestinatario(const TVexaXmlNode* ANode, Tender& Ender) {
  if (!ANode) return;
  const TLeitorXmlGrupo g(*this, ANode);
  LerXMLEnderecoNacionalDestinatario(Filho(ANode, "endNac"), Ender.endNac);
  LerXMLEnderecoExteriorDestinatario(Filho(ANode, "endExt"), Ender.endExt);
  g.Logradouro(Ender.xLgr, Ender.nro, Ender.xCpl, Ender.xBairro);
}

// The municipality is held as a number but the CEP as text, which keeps its leading zeros:
// 01001000 would become 1001000 as an integer.
void TNFSeRClass::LerXMLEnderecoNacionalDestinatario(const TVexaXmlNode* ANode, TendNac& EndNac) {
  if (!ANode) return;
  const TLeitorXmlGrupo g(*this, ANode);
  EndNac.cMun = g.Inteiro("cMun");
  EndNac.CEP = g.Texto("CEP");
}

void TNFSeRClass::LerXMLEnderecoExteriorDestinatario(const TVexaXmlNode* ANode, TendExt& EndExt) {
  if (!ANode) return;
  const TLeitorXmlGrupo g(*this, ANode);
  // The XML gives the country as a two-letter code and the field holds the IBGE number, so it is
  // converted here. The INI form carries the number already and has no such step.
  EndExt.cPais = SiglaISO2ToCodIBGEPais(g.Texto("cPais"));
  LerXMLEnderecoExteriorImovel(ANode, EndExt);  // the same three parts follow the country
}

// The property is identified by two plain texts; its address goes to a reader of its own because
// the layout under end differs from the recipient's.
void TNFSeRClass::LerXMLImovel(const TVexaXmlNode* ANode, TDadosimovel& Imovel) {
  if (!ANode) return;
  const TLeitorXmlGrupo g(*this, ANode);
  Imovel.inscImobFisc = g.Texto("inscImobFisc");
  Imovel.cCIB = g.Texto("cCIB");
  LerXMLEnderecoNacionalImovel(Filho(ANode, "end"), Imovel.ender);
}

// CEP stands directly under end here, with no endNac level as in the recipient's address, so the
// two address readers cannot be exchanged.
void TNFSeRClass::LerXMLEnderecoNacionalImovel(const TVexaXmlNode* ANode, TenderImovel& Ender) {
  if (!ANode) return;
  const TLeitorXmlGrupo g(*this, ANode);
  Ender.CEP = g.Texto("CEP");
  LerXMLEnderecoExteriorImovel(Filho(ANode, "endExt"), Ender.endExt);
  g.Logradouro(Ender.xLgr, Ender.nro, Ender.xCpl, Ender.xBairro);
}

// Serves two callers: the endExt of a property and, with the same node passed on, that of the
// recipient. It leaves cPais alone, so the country set by the recipient's reader survives the
// call.
void TNFSeRClass::LerXMLEnderecoExteriorImovel(const TVexaXmlNode* ANode, TendExt& EndExt) {
  if (!ANode) return;
  const TLeitorXmlGrupo g(*this, ANode);
  EndExt.cEndPost = g.Texto("cEndPost");
  EndExt.xCidade = g.Texto("xCidade");
  EndExt.xEstProvReg = g.Texto("xEstProvReg");
}

// Sets nothing itself: it hands on the two child groups, and an absent one leaves its part of
// Valores as it was.
void TNFSeRClass::LerXMLIBSCBSValores(const TVexaXmlNode* ANode, Tvalorestrib& Valores) {
  if (!ANode) return;
  LerXMLgReeRepRes(Filho(ANode, "gReeRepRes"), Valores.gReeRepRes);
  LerXMLTributos(Filho(ANode, "trib"), Valores.trib);
}

// Adds one item for each documentos element. The list is not cleared first, so items already in it
// remain.
void TNFSeRClass::LerXMLgReeRepRes(const TVexaXmlNode* ANode, TgReeRepRes& GReeRepRes) {
  if (!ANode) return;
  for (const TVexaXmlNode* doc : Filhos(ANode, "documentos")) {
    // Each document is read from its own element into its own new item.
    auto& item = *GReeRepRes.documentos.New();
    const TLeitorXmlGrupo g(*this, doc);
    // All the forms are tried for each document; those absent from the XML keep the initial values
    // of the new item.
    LerXMLdFeNacional(Filho(doc, "dFeNacional"), item.dFeNacional);
    LerXMLdocFiscalOutro(Filho(doc, "docFiscalOutro"), item.docFiscalOutro);
    LerXMLdocOutro(Filho(doc, "docOutro"), item.docOutro);
    LerXMLfornec(Filho(doc, "fornec"), item.fornec);
    item.dtEmiDoc = g.Data("dtEmiDoc");
    item.dtCompDoc = g.Data("dtCompDoc");
    // The fallback is the value the item was created with, since nothing has set the field before
    // this line.
    item.tpReeRepRes = LerCodigo(TtpReeRepResArrayStrings, "tpReeRepRes", g.Texto("tpReeRepRes"), item.tpReeRepRes);
    item.xTpReeRepRes = g.Texto("xTpReeRepRes");
    item.vlrReeRepRes = g.Valor("vlrReeRepRes");
  }
}

// tipoChaveDFe keeps its present value on a code outside the table, while the description and the
// key are overwritten as text.
void TNFSeRClass::LerXMLdFeNacional(const TVexaXmlNode* ANode, TdFeNacional& DFe) {
  if (!ANode) return;
  const TLeitorXmlGrupo g(*this, ANode);
  DFe.tipoChaveDFe = LerCodigo(TtipoChaveDFeArrayStrings, "tipoChaveDFe", g.Texto("tipoChaveDFe"), DFe.tipoChaveDFe);
  DFe.xtipoChaveDFe = g.Texto("xTipoChaveDFe");
  DFe.ChaveDFe = g.Texto("chaveDFe");
}

// The municipality goes in as an integer but the document number as text, so leading zeros or
// letters in it are kept.
void TNFSeRClass::LerXMLdocFiscalOutro(const TVexaXmlNode* ANode, TdocFiscalOutro& Doc) {
  if (!ANode) return;
  const TLeitorXmlGrupo g(*this, ANode);
  Doc.cMunDocFiscal = g.Inteiro("cMunDocFiscal");
  Doc.nDocFiscal = g.Texto("nDocFiscal");
  Doc.xDocFiscal = g.Texto("xDocFiscal");
}

void TNFSeRClass::LerXMLdocOutro(const TVexaXmlNode* ANode, TdocOutro& Doc) {
  if (!ANode) return;
  const TLeitorXmlGrupo g(*this, ANode);
  Doc.nDoc = g.Texto("nDoc");
  Doc.xDoc = g.Texto("xDoc");
}

// Identifies the supplier as the recipient is identified, with the same fallback for cNaoNIF, but
// reads no address or contact.
void TNFSeRClass::LerXMLfornec(const TVexaXmlNode* ANode, Tfornec& Fornec) {
  if (!ANode) return;
  const TLeitorXmlGrupo g(*this, ANode);
  Fornec.CNPJCPF = g.CNPJCPF();
  Fornec.NIF = g.Texto("NIF");
  Fornec.cNaoNIF = LerNaoNIF(g.Texto("cNaoNIF"));
  Fornec.xNome = g.Texto("xNome");
}

// Mirrors one nesting level of the XML; the fields begin in gIBSCBS.
void TNFSeRClass::LerXMLTributos(const TVexaXmlNode* ANode, Ttrib& Trib) {
  if (!ANode) return;
  LerXMLgIBSCBS(Filho(ANode, "gIBSCBS"), Trib.gIBSCBS);
}

// gTribRegular and gDif are reached only through this group in the XML, so without gIBSCBS neither
// of them is read.
void TNFSeRClass::LerXMLgIBSCBS(const TVexaXmlNode* ANode, TgIBSCBS& GIBSCBS) {
  if (!ANode) return;
  const TLeitorXmlGrupo g(*this, ANode);
  // The alert carries the qualified name because the federal tax group has a code called CST too.
  LerCSTIBSCBS("gIBSCBS/CST", g.Texto("CST"), GIBSCBS.CST, GIBSCBS.CSTOutro);
  GIBSCBS.cClassTrib = g.Texto("cClassTrib");
  // Unlike finNFSe, a code outside the table resets this field instead of keeping the earlier
  // value.
  GIBSCBS.cCredPres = LerCodigo(TcCredPresArrayStrings, "cCredPres", g.Texto("cCredPres"), cpNenhum);
  LerXMLgTribRegular(Filho(ANode, "gTribRegular"), GIBSCBS.gTribRegular);
  LerXMLgDif(Filho(ANode, "gDif"), GIBSCBS.gDif);
}

// CSTReg and CSTRegOutro follow the same pair rule as CST and CSTOutro, while cClassTribReg is
// copied without a table.
void TNFSeRClass::LerXMLgTribRegular(const TVexaXmlNode* ANode, TgTribRegular& GTribRegular) {
  if (!ANode) return;
  const TLeitorXmlGrupo g(*this, ANode);
  LerCSTIBSCBS("CSTReg", g.Texto("CSTReg"), GTribRegular.CSTReg, GTribRegular.CSTRegOutro);
  GTribRegular.cClassTribReg = g.Texto("cClassTribReg");
}

// The three percentages are read independently: a bad text in one becomes 0 with its alert and
// does not stop the other two.
void TNFSeRClass::LerXMLgDif(const TVexaXmlNode* ANode, TgDif& GDif) {
  if (!ANode) return;
  const TLeitorXmlGrupo g(*this, ANode);
  GDif.pDifUF = g.Valor("pDifUF");
  GDif.pDifMun = g.Valor("pDifMun");
  GDif.pDifCBS = g.Valor("pDifCBS");
}

// ---------------------------------------------------------------------------
// XML, NFS-e side

void TNFSeRClass::LerXMLIBSCBSNFSe(const TVexaXmlNode* ANode, TIBSCBSNfse& IBSCBS) {
  // No code table is involved on this side. The amounts and percentages are taken as the NFS-e
  // states them and none is recalculated.
  if (!ANode) return;
  const TLeitorXmlGrupo g(*this, ANode);
  IBSCBS.cLocalidadeIncid = g.Inteiro("cLocalidadeIncid");
  IBSCBS.xLocalidadeIncid = g.Texto("xLocalidadeIncid");
  IBSCBS.pRedutor = g.Valor("pRedutor");
  LerXMLValoresIBSCBSNFSe(Filho(ANode, "valores"), IBSCBS.valores);
  LerXMLTotCIBS(Filho(ANode, "totCIBS"), IBSCBS.totCIBS);
}

void TNFSeRClass::LerXMLValoresIBSCBSNFSe(const TVexaXmlNode* ANode, TvaloresIBSCBS& Valores) {
  if (!ANode) return;
  const TLeitorXmlGrupo g(*this, ANode);
  Valores.vBC = g.Valor("vBC");
  Valores.vCalcReeRepRes = g.Valor("vCalcReeRepRes");
  LerXMLUF(Filho(ANode, "uf"), Valores.uf);
  LerXMLMun(Filho(ANode, "mun"), Valores.mun);
  LerXMLFed(Filho(ANode, "fed"), Valores.fed);
}

// uf, mun and fed have the same three-field shape under different element names, hence one reader
// for each. The effective rate is stored as stated, not worked out from the other two.
void TNFSeRClass::LerXMLUF(const TVexaXmlNode* ANode, TUF& UF) {
  if (!ANode) return;
  const TLeitorXmlGrupo g(*this, ANode);
  UF.pIBSUF = g.Valor("pIBSUF");
  UF.pRedAliqUF = g.Valor("pRedAliqUF");
  UF.pAliqEfetUF = g.Valor("pAliqEfetUF");
}

void TNFSeRClass::LerXMLMun(const TVexaXmlNode* ANode, TMun& Mun) {
  if (!ANode) return;
  const TLeitorXmlGrupo g(*this, ANode);
  Mun.pIBSMun = g.Valor("pIBSMun");
  Mun.pRedAliqMun = g.Valor("pRedAliqMun");
  Mun.pAliqEfetMun = g.Valor("pAliqEfetMun");
}

// gTribCompraGov has a pCBS as well; the lookup starts at the node given, so the caller's choice
// of group decides which one is read.
void TNFSeRClass::LerXMLFed(const TVexaXmlNode* ANode, TFed& Fed) {
  if (!ANode) return;
  const TLeitorXmlGrupo g(*this, ANode);
  Fed.pCBS = g.Valor("pCBS");
  Fed.pRedAliqCBS = g.Valor("pRedAliqCBS");
  Fed.pAliqEfetCBS = g.Valor("pAliqEfetCBS");
}

// The gTribRegular found here holds rates and amounts and needs LerXMLgTribRegularNFSe; the group
// of the same name in the DPS holds codes and has another reader and type.
void TNFSeRClass::LerXMLTotCIBS(const TVexaXmlNode* ANode, TtotCIBS& TotCIBS) {
  if (!ANode) return;
  const TLeitorXmlGrupo g(*this, ANode);
  TotCIBS.vTotNF = g.Valor("vTotNF");
  LerXMLgTribRegularNFSe(Filho(ANode, "gTribRegular"), TotCIBS.gTribRegular);
  LerXMLgTribCompraGov(Filho(ANode, "gTribCompraGov"), TotCIBS.gTribCompraGov);
  LerXMLTotgIBS(Filho(ANode, "gIBS"), TotCIBS.gIBS);
  LerXMLTotgCBS(Filho(ANode, "gCBS"), TotCIBS.gCBS);
}

// Rates and amounts come in pairs for UF, Mun and CBS, and nothing checks that an amount matches
// its rate.
void TNFSeRClass::LerXMLgTribRegularNFSe(const TVexaXmlNode* ANode, TgTribRegularNFSe& GTribRegular) {
  if (!ANode) return;
  const TLeitorXmlGrupo g(*this, ANode);
  GTribRegular.pAliqEfeRegIBSUF = g.Valor("pAliqEfeRegIBSUF");
  GTribRegular.vTribRegIBSUF = g.Valor("vTribRegIBSUF");
  GTribRegular.pAliqEfeRegIBSMun = g.Valor("pAliqEfeRegIBSMun");
  GTribRegular.vTribRegIBSMun = g.Valor("vTribRegIBSMun");
  GTribRegular.pAliqEfeRegCBS = g.Valor("pAliqEfeRegCBS");
  GTribRegular.vTribRegCBS = g.Valor("vTribRegCBS");
}

// Its element names also occur in uf, mun and the total groups, so a wrong node would still match
// some of them and give values of another group.
void TNFSeRClass::LerXMLgTribCompraGov(const TVexaXmlNode* ANode, TgTribCompraGov& GTribCompraGov) {
  if (!ANode) return;
  const TLeitorXmlGrupo g(*this, ANode);
  GTribCompraGov.pIBSUF = g.Valor("pIBSUF");
  GTribCompraGov.vIBSUF = g.Valor("vIBSUF");
  GTribCompraGov.pIBSMun = g.Valor("pIBSMun");
  GTribCompraGov.vIBSMun = g.Valor("vIBSMun");
  GTribCompraGov.pCBS = g.Valor("pCBS");
  GTribCompraGov.vCBS = g.Valor("vCBS");
}

// vIBSTot is stored as stated and not summed from the UF and Mun totals read after it, so a
// disagreement between them passes through.
void TNFSeRClass::LerXMLTotgIBS(const TVexaXmlNode* ANode, TgIBS& GIBS) {
  if (!ANode) return;
  const TLeitorXmlGrupo g(*this, ANode);
  GIBS.vIBSTot = g.Valor("vIBSTot");
  LerXMLgIBSCredPres(Filho(ANode, "gIBSCredPres"), GIBS.gIBSCredPres);
  LerXMLTotgIBSUFTot(Filho(ANode, "gIBSUFTot"), GIBS.gIBSUFTot);
  LerXMLTotgIBSMunTot(Filho(ANode, "gIBSMunTot"), GIBS.gIBSMunTot);
}

void TNFSeRClass::LerXMLgIBSCredPres(const TVexaXmlNode* ANode, TgIBSCredPres& GIBSCredPres) {
  if (!ANode) return;
  const TLeitorXmlGrupo g(*this, ANode);
  GIBSCredPres.pCredPresIBS = g.Valor("pCredPresIBS");
  GIBSCredPres.vCredPresIBS = g.Valor("vCredPresIBS");
}

void TNFSeRClass::LerXMLTotgIBSUFTot(const TVexaXmlNode* ANode, TgIBSUFTot& GIBSUFTot) {
  if (!ANode) return;
  const TLeitorXmlGrupo g(*this, ANode);
  GIBSUFTot.vDifUF = g.Valor("vDifUF");
  GIBSUFTot.vIBSUF = g.Valor("vIBSUF");
}

// This vIBSMun is the one of the total; gTribCompraGov has its own, kept in a different structure.
void TNFSeRClass::LerXMLTotgIBSMunTot(const TVexaXmlNode* ANode, TgIBSMunTot& GIBSMunTot) {
  if (!ANode) return;
  const TLeitorXmlGrupo g(*this, ANode);
  GIBSMunTot.vDifMun = g.Valor("vDifMun");
  GIBSMunTot.vIBSMun = g.Valor("vIBSMun");
}

// Unlike gIBS, this group has no split by UF and Mun: its amounts stand directly in it, beside the
// optional gCBSCredPres.
void TNFSeRClass::LerXMLTotgCBS(const TVexaXmlNode* ANode, TgCBS& GCBS) {
  if (!ANode) return;
  const TLeitorXmlGrupo g(*this, ANode);
  LerXMLgCBSCredPres(Filho(ANode, "gCBSCredPres"), GCBS.gCBSCredPres);
  GCBS.vDifCBS = g.Valor("vDifCBS");
  GCBS.vCBS = g.Valor("vCBS");
}

void TNFSeRClass::LerXMLgCBSCredPres(const TVexaXmlNode* ANode, TgCBSCredPres& GCBSCredPres) {
  if (!ANode) return;
  const TLeitorXmlGrupo g(*this, ANode);
  GCBSCredPres.pCredPresCBS = g.Valor("pCredPresCBS");
  GCBSCredPres.vCredPresCBS = g.Valor("vCredPresCBS");
}

// ---------------------------------------------------------------------------
// INI, DPS side

namespace {
// A missing key gives an empty text, which ends as 0 like a text that is no number, so a caller
// cannot tell a stated 0 from an absent value.
double ValorIni(const TMemIniFile& Ini, std::string_view Secao, std::string_view Chave) {
  return StringToFloatDef(Ini.ReadString(Secao, Chave, ""), 0);
}
}  // namespace

// The section IBSCBSDPS is the gate for the whole DPS side: without it the sections of references,
// recipient, property, documents and taxes are ignored even when present.
void TNFSeRClass::LerINIIBSCBS(const TMemIniFile& AINIRec, TIBSCBSDPS& IBSCBS) {
  constexpr std::string_view s = "IBSCBSDPS";
  if (!AINIRec.SectionExists(s)) return;
  // The same routine as for the XML, with keys in place of child elements. The lambda copies the
  // view s and borrows AINIRec, which outlives the call.
  LerCodigosIBSCBS([&AINIRec, s](std::string_view Chave) { return AINIRec.ReadString(s, Chave, ""); }, IBSCBS);
  LerINIgRefNFSe(AINIRec, IBSCBS.gRefNFSe);
  LerINIDestinatario(AINIRec, IBSCBS.dest);
  LerINIImovel(AINIRec, IBSCBS.imovel);
  LerINIIBSCBSValores(AINIRec, IBSCBS.valores);
}

void TNFSeRClass::LerINIgRefNFSe(const TMemIniFile& AINIRec, TgRefNFSeCollection& gRefNFSe) {
  // Two digits allow gRefNFSe01 to gRefNFSe99. The first missing number ends the list: with 01, 02
  // and 04 in the INI, 04 is not read.
  for (int i = 1; i <= 99; ++i) {
    // "FIM" is both the default for a missing key and the end mark, so a section that states it
    // ends the list too.
    const std::string v = AINIRec.ReadString(NomeSecaoIni("gRefNFSe", i, 2), "refNFSe", "FIM");
    if (v == "FIM") break;
    gRefNFSe.New()->refNFSe = v;
  }
}

// One section carries the person and both kinds of address, which the XML nests. When it exists,
// endNac and endExt are both overwritten, a missing key giving its default.
void TNFSeRClass::LerINIDestinatario(const TMemIniFile& AINIRec, TDadosdaPessoa& Dest) {
  constexpr std::string_view s = "Destinatario";
  if (!AINIRec.SectionExists(s)) return;
  Dest.CNPJCPF = AINIRec.ReadString(s, "CNPJCPF", "");
  Dest.NIF = AINIRec.ReadString(s, "NIF", "");
  // A missing key is read as code "0", which goes through the same table as a stated one; the
  // supplier's key defaults to an empty text instead.
  Dest.cNaoNIF = LerNaoNIF(AINIRec.ReadString(s, "cNaoNIF", "0"));
  Dest.xNome = AINIRec.ReadString(s, "xNome", "");
  Dest.ender.endNac.CEP = AINIRec.ReadString(s, "CEP", "");
  Dest.ender.endNac.cMun = AINIRec.ReadInteger(s, "cMun", 0);
  Dest.ender.endExt.cPais = AINIRec.ReadInteger(s, "cPais", 0);
  Dest.ender.endExt.cEndPost = AINIRec.ReadString(s, "cEndPost", "");
  Dest.ender.endExt.xCidade = AINIRec.ReadString(s, "xCidade", "");
  Dest.ender.endExt.xEstProvReg = AINIRec.ReadString(s, "xEstProvReg", "");
  // The street keys have other names than in the XML, where these fields come from xLgr, nro, xCpl
  // and xBairro.
  Dest.ender.xLgr = AINIRec.ReadString(s, "Logradouro", "");
  Dest.ender.nro = AINIRec.ReadString(s, "Numero", "");
  Dest.ender.xCpl = AINIRec.ReadString(s, "Complemento", "");
  Dest.ender.xBairro = AINIRec.ReadString(s, "Bairro", "");
  Dest.fone = AINIRec.ReadString(s, "Telefone", "");
  Dest.email = AINIRec.ReadString(s, "Email", "");
}

// The national and foreign parts share one section, so a foreign address without a CEP key clears
// the CEP, and a national one clears the three texts of endExt.
void TNFSeRClass::LerINIImovel(const TMemIniFile& AINIRec, TDadosimovel& Imovel) {
  constexpr std::string_view s = "Imovel";
  if (!AINIRec.SectionExists(s)) return;
  Imovel.inscImobFisc = AINIRec.ReadString(s, "inscImobFisc", "");
  Imovel.cCIB = AINIRec.ReadString(s, "cCIB", "");
  Imovel.ender.CEP = AINIRec.ReadString(s, "CEP", "");
  Imovel.ender.xLgr = AINIRec.ReadString(s, "Logradouro", "");
  Imovel.ender.nro = AINIRec.ReadString(s, "Numero", "");
  Imovel.ender.xCpl = AINIRec.ReadString(s, "Complemento", "");
  Imovel.ender.xBairro = AINIRec.ReadString(s, "Bairro", "");
  Imovel.ender.endExt.cEndPost = AINIRec.ReadString(s, "cEndPost", "");
  Imovel.ender.endExt.xCidade = AINIRec.ReadString(s, "xCidade", "");
  Imovel.ender.endExt.xEstProvReg = AINIRec.ReadString(s, "xEstProvReg", "");
}

// Tests no section itself: documents are found by their numbered sections and taxes by gIBSCBS, so
// either can be present without the other.
void TNFSeRClass::LerINIIBSCBSValores(const TMemIniFile& AINIRec, Tvalorestrib& Valores) {
  LerINIDocumentos(AINIRec, Valores.gReeRepRes);
  LerINITributacao(AINIRec, Valores.trib);
}

void TNFSeRClass::LerINIDocumentos(const TMemIniFile& AINIRec, TgReeRepRes& GReeRepRes) {
  for (int i = 1; i <= 9999; ++i) {
    const std::string s = NomeSecaoIni("Documentos", i, 4);
    // These four keys decide whether the section counts as a document; they are read ahead of the
    // others for that test and reused below.
    const std::string chave = AINIRec.ReadString(s, "chaveDFe", "");
    const std::string nDocFiscal = AINIRec.ReadString(s, "nDocFiscal", "");
    const std::string nDoc = AINIRec.ReadString(s, "nDoc", "");
    const std::string xNome = AINIRec.ReadString(s, "xNome", "");
    // Ends the list, not just this entry: if Documentos0002 states only vlrReeRepRes, reading
    // stops there and Documentos0003 is not looked at.
    if (chave.empty() && nDocFiscal.empty() && nDoc.empty() && xNome.empty()) break;
    // Created after the test above, so the end of the list leaves no blank item behind.
    auto& d = *GReeRepRes.documentos.New();
    d.dFeNacional.tipoChaveDFe =
        LerCodigo(TtipoChaveDFeArrayStrings, "tipoChaveDFe", AINIRec.ReadString(s, "tipoChaveDFe", ""), tcNaoInformado);
    d.dFeNacional.xtipoChaveDFe = AINIRec.ReadString(s, "xTipoChaveDFe", "");
    d.dFeNacional.ChaveDFe = chave;
    d.docFiscalOutro.cMunDocFiscal = AINIRec.ReadInteger(s, "cMunDocFiscal", 0);
    d.docFiscalOutro.nDocFiscal = nDocFiscal;
    d.docFiscalOutro.xDocFiscal = AINIRec.ReadString(s, "xDocFiscal", "");
    d.docOutro.nDoc = nDoc;
    d.docOutro.xDoc = AINIRec.ReadString(s, "xDoc", "");
    d.fornec.CNPJCPF = AINIRec.ReadString(s, "CNPJCPF", "");
    d.fornec.NIF = AINIRec.ReadString(s, "NIF", "");
    d.fornec.cNaoNIF = LerNaoNIF(AINIRec.ReadString(s, "cNaoNIF", ""));
    d.fornec.xNome = xNome;
    // A missing date gives 0, not the current day as the payment dates of the RPS do.
    d.dtEmiDoc = AINIRec.ReadDate(s, "dtEmiDoc", 0);
    d.dtCompDoc = AINIRec.ReadDate(s, "dtCompDoc", 0);
    d.tpReeRepRes =
        LerCodigo(TtpReeRepResArrayStrings, "tpReeRepRes", AINIRec.ReadString(s, "tpReeRepRes", ""), trrrNenhum);
    d.xTpReeRepRes = AINIRec.ReadString(s, "xTpReeRepRes", "");
    d.vlrReeRepRes = ValorIni(AINIRec, s, "vlrReeRepRes");
  }
}

// The INI has no section for trib, so the call goes straight on to gIBSCBS.
void TNFSeRClass::LerINITributacao(const TMemIniFile& AINIRec, Ttrib& Trib) { LerINIgIBSCBS(AINIRec, Trib.gIBSCBS); }

// Also the gate for the two groups below: gTribRegular and gDif need the section gIBSCBS besides
// their own.
void TNFSeRClass::LerINIgIBSCBS(const TMemIniFile& AINIRec, TgIBSCBS& GIBSCBS) {
  constexpr std::string_view s = "gIBSCBS";
  if (!AINIRec.SectionExists(s)) return;
  LerCSTIBSCBS("gIBSCBS/CST", AINIRec.ReadString(s, "CST", ""), GIBSCBS.CST, GIBSCBS.CSTOutro);
  GIBSCBS.cClassTrib = AINIRec.ReadString(s, "cClassTrib", "");
  GIBSCBS.cCredPres = LerCodigo(TcCredPresArrayStrings, "cCredPres", AINIRec.ReadString(s, "cCredPres", ""), cpNenhum);
  LerINIgTribRegular(AINIRec, GIBSCBS.gTribRegular);
  LerINIgDif(AINIRec, GIBSCBS.gDif);
}

// The NFS-e group of the same XML name uses the section gTribRegularNFSe, so both can stand in one
// INI.
void TNFSeRClass::LerINIgTribRegular(const TMemIniFile& AINIRec, TgTribRegular& GTribRegular) {
  constexpr std::string_view s = "gTribRegular";
  if (!AINIRec.SectionExists(s)) return;
  LerCSTIBSCBS("CSTReg", AINIRec.ReadString(s, "CSTReg", ""), GTribRegular.CSTReg, GTribRegular.CSTRegOutro);
  GTribRegular.cClassTribReg = AINIRec.ReadString(s, "cClassTribReg", "");
}

// The three percentages are set together: a section with pDifUF alone puts 0 in pDifMun and
// pDifCBS.
void TNFSeRClass::LerINIgDif(const TMemIniFile& AINIRec, TgDif& GDif) {
  constexpr std::string_view s = "gDif";
  if (!AINIRec.SectionExists(s)) return;
  GDif.pDifUF = ValorIni(AINIRec, s, "pDifUF");
  GDif.pDifMun = ValorIni(AINIRec, s, "pDifMun");
  GDif.pDifCBS = ValorIni(AINIRec, s, "pDifCBS");
}

// ---------------------------------------------------------------------------
// INI, NFS-e side

void TNFSeRClass::LerINIIBSCBSNFSe(const TMemIniFile& AINIRec, TIBSCBSNfse& IBSCBS) {
  // This side has its own gate, independent of IBSCBSDPS, so one INI can carry both groups.
  constexpr std::string_view s = "IBSCBSNFSE";
  if (!AINIRec.SectionExists(s)) return;
  IBSCBS.cLocalidadeIncid = AINIRec.ReadInteger(s, "cLocalidadeIncid", 0);
  IBSCBS.xLocalidadeIncid = AINIRec.ReadString(s, "xLocalidadeIncid", "");
  IBSCBS.pRedutor = ValorIni(AINIRec, s, "pRedutor");
  LerINIIBSCBSValoresNFSe(AINIRec, IBSCBS.valores);
  LerINITotCIBS(AINIRec, IBSCBS.totCIBS);
}

// One flat section stands for valores and its children uf, mun and fed. Where the XML leaves an
// absent child alone, this sets all three, with 0 for a missing key.
void TNFSeRClass::LerINIIBSCBSValoresNFSe(const TMemIniFile& AINIRec, TvaloresIBSCBS& Valores) {
  constexpr std::string_view s = "IBSCBSValoresNFSE";
  if (!AINIRec.SectionExists(s)) return;
  Valores.vBC = ValorIni(AINIRec, s, "vBC");
  Valores.vCalcReeRepRes = ValorIni(AINIRec, s, "vCalcReeRepRes");
  Valores.uf.pIBSUF = ValorIni(AINIRec, s, "pIBSUF");
  Valores.uf.pRedAliqUF = ValorIni(AINIRec, s, "pRedAliqUF");
  Valores.uf.pAliqEfetUF = ValorIni(AINIRec, s, "pAliqEfetUF");
  Valores.mun.pIBSMun = ValorIni(AINIRec, s, "pIBSMun");
  Valores.mun.pRedAliqMun = ValorIni(AINIRec, s, "pRedAliqMun");
  Valores.mun.pAliqEfetMun = ValorIni(AINIRec, s, "pAliqEfetMun");
  Valores.fed.pCBS = ValorIni(AINIRec, s, "pCBS");
  Valores.fed.pRedAliqCBS = ValorIni(AINIRec, s, "pRedAliqCBS");
  Valores.fed.pAliqEfetCBS = ValorIni(AINIRec, s, "pAliqEfetCBS");
}

// The four helpers receive the whole TotCIBS and pick their own member, unlike the XML readers,
// which are given the member.
void TNFSeRClass::LerINITotCIBS(const TMemIniFile& AINIRec, TtotCIBS& TotCIBS) {
  constexpr std::string_view s = "TotCIBS";
  if (!AINIRec.SectionExists(s)) return;
  TotCIBS.vTotNF = ValorIni(AINIRec, s, "vTotNF");
  LerINIgTribRegularNFSe(AINIRec, TotCIBS);
  LerINIgTribCompraGov(AINIRec, TotCIBS);
  LerINITotgIBS(AINIRec, TotCIBS);
  LerINITotgCBS(AINIRec, TotCIBS);
}

// The parent section is tested again, so the group needs both sections even if this method is
// called directly; otherwise gTribRegular keeps its values.
void TNFSeRClass::LerINIgTribRegularNFSe(const TMemIniFile& AINIRec, TtotCIBS& TotCIBS) {
  constexpr std::string_view s = "gTribRegularNFSe";
  if (!AINIRec.SectionExists("TotCIBS") || !AINIRec.SectionExists(s)) return;
  auto& g = TotCIBS.gTribRegular;
  g.pAliqEfeRegIBSUF = ValorIni(AINIRec, s, "pAliqEfeRegIBSUF");
  g.vTribRegIBSUF = ValorIni(AINIRec, s, "vTribRegIBSUF");
  g.pAliqEfeRegIBSMun = ValorIni(AINIRec, s, "pAliqEfeRegIBSMun");
  g.vTribRegIBSMun = ValorIni(AINIRec, s, "vTribRegIBSMun");
  g.pAliqEfeRegCBS = ValorIni(AINIRec, s, "pAliqEfeRegCBS");
  g.vTribRegCBS = ValorIni(AINIRec, s, "vTribRegCBS");
}

// Keys such as pIBSUF and pCBS also occur in IBSCBSValoresNFSE; the section name is what keeps the
// two sets apart.
void TNFSeRClass::LerINIgTribCompraGov(const TMemIniFile& AINIRec, TtotCIBS& TotCIBS) {
  constexpr std::string_view s = "gTribCompraGov";
  if (!AINIRec.SectionExists("TotCIBS") || !AINIRec.SectionExists(s)) return;
  auto& g = TotCIBS.gTribCompraGov;
  g.pIBSUF = ValorIni(AINIRec, s, "pIBSUF");
  g.vIBSUF = ValorIni(AINIRec, s, "vIBSUF");
  g.pIBSMun = ValorIni(AINIRec, s, "pIBSMun");
  g.vIBSMun = ValorIni(AINIRec, s, "vIBSMun");
  g.pCBS = ValorIni(AINIRec, s, "pCBS");
  g.vCBS = ValorIni(AINIRec, s, "vCBS");
}

// Gathers gIBS and its three child groups in one section, so a missing key sets 0 even where the
// XML form would have skipped an absent child.
void TNFSeRClass::LerINITotgIBS(const TMemIniFile& AINIRec, TtotCIBS& TotCIBS) {
  constexpr std::string_view s = "TotgIBS";
  if (!AINIRec.SectionExists("TotCIBS") || !AINIRec.SectionExists(s)) return;
  auto& g = TotCIBS.gIBS;
  g.vIBSTot = ValorIni(AINIRec, s, "vIBSTot");
  g.gIBSCredPres.pCredPresIBS = ValorIni(AINIRec, s, "pCredPresIBS");
  g.gIBSCredPres.vCredPresIBS = ValorIni(AINIRec, s, "vCredPresIBS");
  g.gIBSUFTot.vDifUF = ValorIni(AINIRec, s, "vDifUF");
  g.gIBSUFTot.vIBSUF = ValorIni(AINIRec, s, "vIBSUF");
  g.gIBSMunTot.vDifMun = ValorIni(AINIRec, s, "vDifMun");
  g.gIBSMunTot.vIBSMun = ValorIni(AINIRec, s, "vIBSMun");
}

// The credit keys of gCBSCredPres stand in this same section, with no section of their own.
void TNFSeRClass::LerINITotgCBS(const TMemIniFile& AINIRec, TtotCIBS& TotCIBS) {
  constexpr std::string_view s = "TotgCBS";
  if (!AINIRec.SectionExists("TotCIBS") || !AINIRec.SectionExists(s)) return;
  auto& g = TotCIBS.gCBS;
  g.vDifCBS = ValorIni(AINIRec, s, "vDifCBS");
  g.vCBS = ValorIni(AINIRec, s, "vCBS");
  g.gCBSCredPres.pCredPresCBS = ValorIni(AINIRec, s, "pCredPresCBS");
  g.gCBSCredPres.vCredPresCBS = ValorIni(AINIRec, s, "vCredPresCBS");
}

}  // namespace vexa
