// Part of the unit VexaNFSeXGravarXml: the IBS/CBS group of the DPS (tax reform),
// in XML and in the INI form.

#include "VexaBase.hpp"
#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXGravarXml.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Ends in a blank because the callers append the limit straight to it: the reference list gives
// "... Máximo 99", the document list "... Máximo 1000".
constexpr std::string_view kMaximoOcorrencias = "Número de ocorrências maior que o máximo permitido - Máximo ";

// Tests for length zero and nothing else. A text made of blanks counts as filled, so a CNPJCPF of
// one blank would still win over a filled NIF in AnexarIdentificacao.
bool Vazio(std::string_view s) { return s.empty(); }

}  // namespace

// ---------------------------------------------------------------------------
// Parts shared with the party groups of the national layout

void TNFSeWClass::AnexarLogradouro(TVexaXmlNode& No, std::string_view xLgr, std::string_view nro,
                                   std::string_view xCpl, std::string_view xBairro) {
  // In these AddNode calls the numbers after the tag are the shortest length, the longest length
  // and the least number of occurrences. An occurrence of 0, as for xCpl below, marks a field that
  // may be left out when empty; 1 marks a required one. The nodes go into No in the order of the
  // calls, so moving a line moves the element in the document.
  No.AppendChild(AddNode(tcStr, "#1", "xLgr", 1, 255, 1, xLgr));
  No.AppendChild(AddNode(tcStr, "#1", "nro", 1, 60, 1, nro));
  No.AppendChild(AddNode(tcStr, "#1", "xCpl", 1, 156, 0, xCpl));
  No.AppendChild(AddNode(tcStr, "#1", "xBairro", 1, 60, 1, xBairro));
}

// Adds its three elements to a node the caller has already opened. It writes no country:
// GerarXMLEnderecoExteriorDestinatario puts cPais in first and then calls this, while the
// property's address calls it directly and so has no cPais.
void TNFSeWClass::AnexarEnderecoExterior(TVexaXmlNode& No, std::string_view cEndPost, std::string_view xCidade,
                                         std::string_view xEstProvReg) {
  No.AppendChild(AddNode(tcStr, "#1", "cEndPost", 1, 11, 1, cEndPost));
  No.AppendChild(AddNode(tcStr, "#1", "xCidade", 1, 60, 1, xCidade));
  No.AppendChild(AddNode(tcStr, "#1", "xEstProvReg", 1, 60, 1, xEstProvReg));
}

// Writes one identification out of three, for the recipient and for the supplier of a document.
// The order is a priority: CNPJCPF, then NIF, then the reason for having no NIF.
void TNFSeWClass::AnexarIdentificacao(TVexaXmlNode& No, std::string_view CNPJCPF, std::string_view NIF,
                                      TNaoNIF cNaoNIF) {
  // With CNPJCPF and NIF both filled, the NIF is dropped without an alert from here. With both
  // empty the code falls through to cNaoNIF, which is asked for as required whatever value it
  // holds, so the party is not left without an identification call.
  if (!Vazio(CNPJCPF))
    No.AppendChild(AddNodeCNPJCPF("#1", "#1", CNPJCPF));
  else if (!Vazio(NIF))
    No.AppendChild(AddNode(tcStr, "#1", "NIF", 1, 40, 1, NIF));
  else
    No.AppendChild(AddNode(tcStr, "#1", "cNaoNIF", 1, 1, 1, NaoNIFToStr(cNaoNIF)));
}

// ---------------------------------------------------------------------------
// XML

bool TNFSeWClass::TemIBSCBS(const TIBSCBSDPS& g, bool ComDestinatario, bool ComDocumentos) {
  // Decides whether the invoice carries an IBS/CBS group, by looking for one filled key field. The
  // two flags let a caller ignore the recipient or the documents as evidence: a group holding just
  // dest.xNome gives true with ComDestinatario and false without it.
  const TgIBSCBS& c = g.valores.trib.gIBSCBS;
  // One hit is enough. The three property tests are the same as the ones at the top of
  // GerarXMLImovel, so a property that would be written also makes the group count as present;
  // keep both places in step. Codes such as finNFSe, tpOper or indDest are not looked at, so a
  // group holding nothing but those counts as absent.
  return c.CST != cstNenhum || !c.cClassTrib.empty() || !g.cIndOp.empty() ||
         (ComDestinatario && !g.dest.xNome.empty()) || !g.imovel.cCIB.empty() || !g.imovel.ender.CEP.empty() ||
         !g.imovel.ender.endExt.cEndPost.empty() || (ComDocumentos && g.valores.gReeRepRes.documentos.Count() > 0);
}

// Builds the whole IBSCBS tree and hands its ownership to the caller. Each part comes from a
// builder of its own that returns a finished node. TemIBSCBS is not consulted here: called on an
// empty group, this still gives an IBSCBS element with valores, trib and gIBSCBS inside, so the
// decision to write the group belongs to the caller.
std::unique_ptr<TVexaXmlNode> TNFSeWClass::GerarXMLIBSCBS(const TIBSCBSDPS& IBSCBS) {
  auto r = CreateElement("IBSCBS");
  r->AppendChild(AddNode(tcStr, "#1", "finNFSe", 1, 1, 1, finNFSeToStr(IBSCBS.finNFSe)));
  // Optional: a group that did not state it (ifNenhum) is written without it.
  r->AppendChild(AddNode(tcStr, "#1", "indFinal", 1, 1, 0, indFinalToStr(IBSCBS.indFinal)));
  // Required, but never written empty: the alert says it is missing (the national
  // provider refuses such a group before it is built).
  if (Vazio(IBSCBS.cIndOp))
    wAlerta("#1", "cIndOp", "", "Nenhum valor informado");
  else
    r->AppendChild(AddNode(tcStr, "#1", "cIndOp", 6, 6, 1, IBSCBS.cIndOp));
  // Whether tpOper may be left out is not fixed here: the least number of occurrences comes from
  // the member NrOcorrtpOper, which this code just reads. The cast narrows it to the integer type
  // passed as AddNode's occurrence argument.
  r->AppendChild(AddNode(tcStr, "#1", "tpOper", 1, 1, static_cast<int16_t>(NrOcorrtpOper),
                         tpOperGovToStr(IBSCBS.tpOper)));
  r->AppendChild(GerarXMLgRefNFSe(IBSCBS.gRefNFSe));
  r->AppendChild(AddNode(tcStr, "#1", "tpEnteGov", 1, 1, 0, tpEnteGovToStr(IBSCBS.tpEnteGov)));
  // Same scheme as tpOper, with NrOcorrindDest as the setting. The two are separate, so one can be
  // required while the other is optional.
  r->AppendChild(AddNode(tcStr, "#1", "indDest", 1, 1, static_cast<int16_t>(NrOcorrindDest),
                         indDestToStr(IBSCBS.indDest)));
  // The recipient needs both a name and the GerarDest setting. A recipient with a document number
  // and no name is not written, which matches TemIBSCBS, where the name is the field that stands
  // for the recipient.
  if (!Vazio(IBSCBS.dest.xNome) && GerarDest) r->AppendChild(GerarXMLDestinatario(IBSCBS.dest));
  // GerarXMLImovel gives nullptr when the property has no identifying field, and then no imovel
  // element appears. The node is moved because the parent takes over its ownership.
  if (auto imovel = GerarXMLImovel(IBSCBS.imovel)) r->AppendChild(std::move(imovel));
  // Written without a condition: the tax values are the part of the group that does not depend on
  // optional data.
  r->AppendChild(GerarXMLIBSCBSValores(IBSCBS.valores));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeWClass::GerarXMLgRefNFSe(const TgRefNFSeCollection& gRefNFSe) {
  // No reference gives nullptr instead of an empty gRefNFSe element.
  if (gRefNFSe.Count() == 0) return nullptr;
  auto r = CreateElement("gRefNFSe");
  // The length is fixed, 50 at least and 50 at most, and each key is required, so a blank entry in
  // the list is not silently skipped by this loop.
  for (int i = 0; i < gRefNFSe.Count(); ++i)
    r->AppendChild(
        AddNode(tcStr, "#1", "refNFSe", 50, 50, 1, gRefNFSe.Items(i)->refNFSe, "Chave da NFS-e referenciada"));
  // Checked after the loop, so the list is not cut: 120 references give 120 refNFSe elements and
  // one alert naming the limit of 99. The count is taken from the list and not from the nodes.
  if (gRefNFSe.Count() > 99)
    wAlerta("BB02", "gRefNFSe", "Chave da NFS-e referenciada", std::string(kMaximoOcorrencias) + "99");
  return r;
}

// Builds the recipient, called when its name is filled and GerarDest is set. Identification comes
// first, then name, address and contacts; telephone and e-mail are optional.
std::unique_ptr<TVexaXmlNode> TNFSeWClass::GerarXMLDestinatario(const TDadosdaPessoa& Dest) {
  auto r = CreateElement("dest");
  AnexarIdentificacao(*r, Dest.CNPJCPF, Dest.NIF, Dest.cNaoNIF);
  r->AppendChild(AddNode(tcStr, "#1", "xNome", 1, 300, 1, Dest.xNome));
  // An address counts as given when it has a municipality code or a country code. Street, number
  // or district alone do not bring the end element in, because without one of the codes there is
  // no telling a national address from a foreign one.
  if (Dest.ender.endNac.cMun != 0 || Dest.ender.endExt.cPais != 0)
    r->AppendChild(GerarXMLEnderecoDestinatario(Dest.ender));
  r->AppendChild(AddNode(tcStr, "#1", "fone", 6, 20, 0, Dest.fone));
  r->AppendChild(AddNode(tcStr, "#1", "email", 1, 80, 0, Dest.email));
  return r;
}

// Puts the national or the foreign part first and the street fields, common to both, after it.
std::unique_ptr<TVexaXmlNode> TNFSeWClass::GerarXMLEnderecoDestinatario(const Tender& Ender) {
  auto r = CreateElement("end");
  // The municipality decides: with cMun 3550308 and cPais also filled, the address is written as
  // national and the foreign fields are ignored. The foreign branch is reached with cMun 0, and
  // from GerarXMLDestinatario that means cPais is not 0.
  if (Ender.endNac.cMun != 0)
    r->AppendChild(GerarXMLEnderecoNacionalDestinatario(Ender.endNac));
  else
    r->AppendChild(GerarXMLEnderecoExteriorDestinatario(Ender.endExt));
  AnexarLogradouro(*r, Ender.xLgr, Ender.nro, Ender.xCpl, Ender.xBairro);
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeWClass::GerarXMLEnderecoNacionalDestinatario(const TendNac& EndNac) {
  // The postal code is what makes the national part worth writing: without it nullptr comes back,
  // even when cMun is filled.
  if (Vazio(EndNac.CEP)) return nullptr;
  auto r = CreateElement("endNac");
  r->AppendChild(AddNode(tcInt, "#1", "cMun", 7, 7, 1, EndNac.cMun));
  r->AppendChild(AddNode(tcStr, "#1", "CEP", 8, 8, 1, EndNac.CEP));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeWClass::GerarXMLEnderecoExteriorDestinatario(const TendExt& EndExt) {
  auto r = CreateElement("endExt");
  // The model keeps the country as a number, while the element takes exactly two letters, hence
  // the conversion. The country must be appended before the call below, which adds the postal
  // code, city and region behind it.
  r->AppendChild(AddNode(tcStr, "#1", "cPais", 2, 2, 1, CodIBGEPaisToSiglaISO2(EndExt.cPais)));
  AnexarEnderecoExterior(*r, EndExt.cEndPost, EndExt.xCidade, EndExt.xEstProvReg);
  return r;
}

// Builds the property from its registration code or, failing that, from its address.
std::unique_ptr<TVexaXmlNode> TNFSeWClass::GerarXMLImovel(const TDadosimovel& Imovel) {
  // inscImobFisc is not part of the test: a property that states nothing but this registration
  // gives nullptr and is left out. It is written below as an optional companion of the code or
  // address.
  if (Vazio(Imovel.cCIB) && Vazio(Imovel.ender.CEP) && Vazio(Imovel.ender.endExt.cEndPost)) return nullptr;
  auto r = CreateElement("imovel");
  r->AppendChild(AddNode(tcStr, "#1", "inscImobFisc", 1, 30, 0, Imovel.inscImobFisc));
  // Code and address exclude each other, and the code wins. In the else branch the test at the top
  // guarantees a CEP or a cEndPost, so the address builder finds something to write and does not
  // give nullptr here.
  if (!Vazio(Imovel.cCIB))
    r->AppendChild(AddNode(tcStr, "#1", "cCIB", 1, 8, 1, Imovel.cCIB));
  else
    r->AppendChild(GerarXMLEnderecoNacionalImovel(Imovel.ender));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeWClass::GerarXMLEnderecoNacionalImovel(const TenderImovel& Ender) {
  // The same test the property builder has made already; it keeps the method right when called on
  // its own with an empty address.
  if (Vazio(Ender.CEP) && Vazio(Ender.endExt.cEndPost)) return nullptr;
  auto r = CreateElement("end");
  // Unlike the recipient's address, a national CEP goes straight into end, with no endNac around
  // it and no municipality code. Past the test above, an empty CEP means cEndPost is filled, so
  // the foreign branch has its postal code.
  if (!Vazio(Ender.CEP))
    r->AppendChild(AddNode(tcStr, "#1", "CEP", 8, 8, 1, Ender.CEP));
  else
    r->AppendChild(GerarXMLEnderecoExteriorImovel(Ender.endExt));
  AnexarLogradouro(*r, Ender.xLgr, Ender.nro, Ender.xCpl, Ender.xBairro);
  return r;
}

// The foreign part of a property's address. It differs from the recipient's in that it states no
// country.
std::unique_ptr<TVexaXmlNode> TNFSeWClass::GerarXMLEnderecoExteriorImovel(const TendExt& EndExt) {
  auto r = CreateElement("endExt");
  AnexarEnderecoExterior(*r, EndExt.cEndPost, EndExt.xCidade, EndExt.xEstProvReg);
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeWClass::GerarXMLIBSCBSValores(const Tvalorestrib& Valores) {
  auto r = CreateElement("valores");
  // The documents need at least one entry and the GerargReeRepRes setting. With the setting off
  // they are left out even when filled, with no alert from this method. They go in front of the
  // taxes.
  if (Valores.gReeRepRes.documentos.Count() > 0 && GerargReeRepRes)
    r->AppendChild(GerarXMLgReeRepRes(Valores.gReeRepRes));
  r->AppendChild(GerarXMLTributos(Valores.trib));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeWClass::GerarXMLgReeRepRes(const TgReeRepRes& GReeRepRes) {
  auto r = CreateElement("gReeRepRes");
  // GerarXMLDocumentos takes no argument, so the group travels to it through this member. The
  // pointer does not own the group and is meant to hold just for the length of that call.
  FgReeRepResAtual = &GReeRepRes;
  std::vector<std::unique_ptr<TVexaXmlNode>> docs;
  try {
    docs = GerarXMLDocumentos();
  } catch (...) {
    // Clearing the pointer before passing the exception on keeps a failed build from leaving it
    // aimed at a group that may be gone by the next call of GerarXMLDocumentos.
    FgReeRepResAtual = nullptr;
    throw;
  }
  FgReeRepResAtual = nullptr;
  // Moving the nodes out leaves the vector's length as it is; keeping the count apart lets the
  // alert below speak of what was built, whatever happens to the vector.
  const size_t quantos = docs.size();
  for (auto& d : docs) r->AppendChild(std::move(d));
  // As with the references, nothing is cut: 1000 documents raise no alert, 1001 are written in
  // full and raise one.
  if (quantos > 1000) wAlerta("#1", "documentos", "", std::string(kMaximoOcorrencias) + "1000");
  return r;
}

// Gives one node per document and leaves attaching them to the caller, who owns the vector.
std::vector<std::unique_ptr<TVexaXmlNode>> TNFSeWClass::GerarXMLDocumentos() {
  std::vector<std::unique_ptr<TVexaXmlNode>> r;
  // Chooses the source in three steps: the group GerarXMLgReeRepRes is working on, otherwise the
  // group of the current invoice, otherwise nothing. The second step serves a direct call, made
  // outside GerarXMLgReeRepRes; with no invoice either, the result is an empty vector and not an
  // error.
  const TdocumentosCollection* lista = FgReeRepResAtual ? &FgReeRepResAtual->documentos
                                       : NFSe                 ? &NFSe->IBSCBS.valores.gReeRepRes.documentos
                                                              : nullptr;
  if (!lista) return r;
  for (int i = 0; i < lista->Count(); ++i) {
    const auto& d = *lista->Items(i);
    auto doc = CreateElement("documentos");
    // A document is of one kind, found by its key field in this order: national key, municipality
    // of another fiscal document, number of a non-fiscal one. When several are filled the first
    // wins and the others are not written; when none is, the element goes on without a kind.
    if (!Vazio(d.dFeNacional.ChaveDFe))
      doc->AppendChild(GerarXMLdFeNacional(d.dFeNacional));
    else if (d.docFiscalOutro.cMunDocFiscal > 0)
      doc->AppendChild(GerarXMLdocFiscalOutro(d.docFiscalOutro));
    else if (!Vazio(d.docOutro.nDoc))
      doc->AppendChild(GerarXMLdocOutro(d.docOutro));
    // The supplier is optional and its name decides: a supplier with CNPJ but no name is left out.
    if (!Vazio(d.fornec.xNome)) doc->AppendChild(GerarXMLfornec(d.fornec));
    // Both dates are required and wrapped as a variant, the form in which a date-time reaches
    // AddNode; they come out 10 characters long, without the time.
    doc->AppendChild(AddNode(tcDat, "#1", "dtEmiDoc", 10, 10, 1, TVexaVariant::FromDateTime(d.dtEmiDoc)));
    doc->AppendChild(AddNode(tcDat, "#1", "dtCompDoc", 10, 10, 1, TVexaVariant::FromDateTime(d.dtCompDoc)));
    doc->AppendChild(AddNode(tcStr, "#1", "tpReeRepRes", 2, 2, 1, tpReeRepResToStr(d.tpReeRepRes)));
    doc->AppendChild(AddNode(tcStr, "#1", "xTpReeRepRes", 0, 150, 0, d.xTpReeRepRes));
    doc->AppendChild(AddNode(tcDe2, "#1", "vlrReeRepRes", 1, 15, 1, d.vlrReeRepRes));
    r.push_back(std::move(doc));
  }
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeWClass::GerarXMLdFeNacional(const TdFeNacional& DFe) {
  auto r = CreateElement("dFeNacional");
  r->AppendChild(AddNode(tcStr, "#1", "tipoChaveDFe", 1, 1, 1, tipoChaveDFeToStr(DFe.tipoChaveDFe)));
  r->AppendChild(AddNode(tcStr, "#1", "xTipoChaveDFe", 1, 255, 0, DFe.xtipoChaveDFe));
  r->AppendChild(AddNode(tcStr, "#1", "chaveDFe", 1, 50, 1, DFe.ChaveDFe));
  return r;
}

// Reached when there is no national key and the municipality code is above zero, so cMunDocFiscal
// is filled here; number and description are still the invoice's duty to supply.
std::unique_ptr<TVexaXmlNode> TNFSeWClass::GerarXMLdocFiscalOutro(const TdocFiscalOutro& Doc) {
  auto r = CreateElement("docFiscalOutro");
  r->AppendChild(AddNode(tcInt, "#1", "cMunDocFiscal", 7, 7, 1, Doc.cMunDocFiscal));
  r->AppendChild(AddNode(tcStr, "#1", "nDocFiscal", 1, 255, 1, Doc.nDocFiscal));
  r->AppendChild(AddNode(tcStr, "#1", "xDocFiscal", 1, 255, 1, Doc.xDocFiscal));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeWClass::GerarXMLdocOutro(const TdocOutro& Doc) {
  auto r = CreateElement("docOutro");
  r->AppendChild(AddNode(tcStr, "#1", "nDoc", 1, 255, 1, Doc.nDoc));
  r->AppendChild(AddNode(tcStr, "#1", "xDoc", 1, 255, 1, Doc.xDoc));
  return r;
}

// Identified with the same priority as the recipient, but with a name of up to 150 characters
// instead of 300 and without address or contacts.
std::unique_ptr<TVexaXmlNode> TNFSeWClass::GerarXMLfornec(const Tfornec& Fornec) {
  auto r = CreateElement("fornec");
  AnexarIdentificacao(*r, Fornec.CNPJCPF, Fornec.NIF, Fornec.cNaoNIF);
  r->AppendChild(AddNode(tcStr, "#1", "xNome", 1, 150, 1, Fornec.xNome));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeWClass::GerarXMLTributos(const Ttrib& Trib) {
  auto r = CreateElement("trib");
  r->AppendChild(GerarXMLgIBSCBS(Trib.gIBSCBS));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeWClass::GerarXMLgIBSCBS(const TgIBSCBS& GIBSCBS) {
  auto r = CreateElement("gIBSCBS");
  // The situation code is held as an enumerated value plus a free text, CSTOutro, and the
  // conversion receives both; passing just the enumerated one would lose what the text says.
  r->AppendChild(AddNode(tcStr, "#1", "CST", 3, 3, 1, CSTIBSCBSToStr(GIBSCBS.CST, GIBSCBS.CSTOutro)));
  r->AppendChild(AddNode(tcStr, "#1", "cClassTrib", 6, 6, 1, GIBSCBS.cClassTrib));
  r->AppendChild(AddNode(tcStr, "#1", "cCredPres", 2, 2, 0, cCredPresToStr(GIBSCBS.cCredPres)));
  const TgTribRegular& regular = GIBSCBS.gTribRegular;
  // Either form of the code, the enumerated one or the free text, is enough to bring in the
  // regular taxation group.
  if (regular.CSTReg != cstNenhum || !regular.CSTRegOutro.empty()) r->AppendChild(GerarXMLgTribRegular(regular));
  // One percentage above zero is enough for the group. With pDifUF 10 and the other two 0, gDif is
  // built and asks for the three percentages as required; with all three at 0 there is no gDif.
  if (GIBSCBS.gDif.pDifUF > 0 || GIBSCBS.gDif.pDifMun > 0 || GIBSCBS.gDif.pDifCBS > 0)
    r->AppendChild(GerarXMLgDif(GIBSCBS.gDif));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeWClass::GerarXMLgTribRegular(const TgTribRegular& GTribRegular) {
  auto r = CreateElement("gTribRegular");
  r->AppendChild(
      AddNode(tcStr, "#1", "CSTReg", 3, 3, 1, CSTIBSCBSToStr(GTribRegular.CSTReg, GTribRegular.CSTRegOutro)));
  r->AppendChild(AddNode(tcStr, "#1", "cClassTribReg", 6, 6, 1, GTribRegular.cClassTribReg));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeWClass::GerarXMLgDif(const TgDif& GDif) {
  auto r = CreateElement("gDif");
  r->AppendChild(AddNode(tcDe2, "#1", "pDifUF", 1, 15, 1, GDif.pDifUF));
  r->AppendChild(AddNode(tcDe2, "#1", "pDifMun", 1, 15, 1, GDif.pDifMun));
  r->AppendChild(AddNode(tcDe2, "#1", "pDifCBS", 1, 15, 1, GDif.pDifCBS));
  return r;
}

// ---------------------------------------------------------------------------
// INI sections

void TNFSeWClass::GerarINIIBSCBS(TMemIniFile& AINIRec, const TIBSCBSDPS& IBSCBS) {
  // Every list must fit its numbering before anything is written.
  VerificarTamanhoListaIni("gRefNFSe", IBSCBS.gRefNFSe.Count(), 2);
  // Four digits allow up to 9999 documents, two digits 99 references. The methods that write the
  // lists make the same check, but by then IBSCBSDPS would already be in the file; checking here
  // makes a list that is too long fail with nothing written.
  VerificarTamanhoListaIni("Documentos", IBSCBS.valores.gReeRepRes.documentos.Count(), 4);
  // LSecao is a member shared by the INI methods of this group. Each sets it to its own section
  // before writing, and it keeps the last value after they return.
  LSecao = "IBSCBSDPS";
  AINIRec.WriteString(LSecao, "finNFSe", finNFSeToStr(IBSCBS.finNFSe));
  AINIRec.WriteString(LSecao, "indFinal", indFinalToStr(IBSCBS.indFinal));
  AINIRec.WriteString(LSecao, "cIndOp", TextoIni(IBSCBS.cIndOp));
  AINIRec.WriteString(LSecao, "tpOper", tpOperGovToStr(IBSCBS.tpOper));
  AINIRec.WriteString(LSecao, "tpEnteGov", tpEnteGovToStr(IBSCBS.tpEnteGov));
  AINIRec.WriteString(LSecao, "indDest", indDestToStr(IBSCBS.indDest));
  // The calls from here on change LSecao, and none restores it. A new key of IBSCBSDPS must be
  // written above this line, or it would land in the section of the last list or party written.
  GerarINIgRefNFSe(AINIRec, IBSCBS.gRefNFSe);
  GerarINIDestinatario(AINIRec, IBSCBS.dest);
  GerarINIImovel(AINIRec, IBSCBS.imovel);
  GerarINIIBSCBSValores(AINIRec, IBSCBS.valores);
}

void TNFSeWClass::GerarINIgRefNFSe(TMemIniFile& AINIRec, const TgRefNFSeCollection& gRefNFSe) {
  // Repeated for direct calls, so that a list that is too long fails before its first section
  // instead of midway.
  VerificarTamanhoListaIni("gRefNFSe", gRefNFSe.Count(), 2);
  for (int i = 0; i < gRefNFSe.Count(); ++i) {
    // Sections count from 1 while the list counts from 0, with leading zeros: the first reference
    // goes to gRefNFSe01, the twelfth to gRefNFSe12.
    LSecao = NomeSecaoIni("gRefNFSe", i + 1, 2);
    AINIRec.WriteString(LSecao, "refNFSe", TextoIni(gRefNFSe.Items(i)->refNFSe));
  }
}

// Flattens the recipient, with its national and foreign address, into one section. Unlike the XML,
// it does not choose: the section is written with no name too, both address forms appear side by
// side, and absent codes show as 0. That way the INI keeps data the XML rules would drop.
void TNFSeWClass::GerarINIDestinatario(TMemIniFile& AINIRec, const TDadosdaPessoa& Dest) {
  LSecao = "Destinatario";
  AINIRec.WriteString(LSecao, "CNPJCPF", TextoIni(Dest.CNPJCPF));
  AINIRec.WriteString(LSecao, "NIF", TextoIni(Dest.NIF));
  AINIRec.WriteString(LSecao, "cNaoNIF", NaoNIFToStr(Dest.cNaoNIF));
  AINIRec.WriteString(LSecao, "xNome", TextoIni(Dest.xNome));
  AINIRec.WriteString(LSecao, "CEP", TextoIni(Dest.ender.endNac.CEP));
  AINIRec.WriteInteger(LSecao, "cMun", Dest.ender.endNac.cMun);
  AINIRec.WriteInteger(LSecao, "cPais", Dest.ender.endExt.cPais);
  AINIRec.WriteString(LSecao, "cEndPost", TextoIni(Dest.ender.endExt.cEndPost));
  AINIRec.WriteString(LSecao, "xCidade", TextoIni(Dest.ender.endExt.xCidade));
  AINIRec.WriteString(LSecao, "xEstProvReg", TextoIni(Dest.ender.endExt.xEstProvReg));
  AINIRec.WriteString(LSecao, "Logradouro", TextoIni(Dest.ender.xLgr));
  AINIRec.WriteString(LSecao, "Numero", TextoIni(Dest.ender.nro));
  AINIRec.WriteString(LSecao, "Complemento", TextoIni(Dest.ender.xCpl));
  AINIRec.WriteString(LSecao, "Bairro", TextoIni(Dest.ender.xBairro));
  AINIRec.WriteString(LSecao, "Telefone", TextoIni(Dest.fone));
  AINIRec.WriteString(LSecao, "Email", TextoIni(Dest.email));
}

// Uses the same address key names as Destinatario; the section name alone tells them apart. There
// is no test for an empty property, and cCIB and the address are both written, though the XML
// takes one of them.
void TNFSeWClass::GerarINIImovel(TMemIniFile& AINIRec, const TDadosimovel& Imovel) {
  LSecao = "Imovel";
  AINIRec.WriteString(LSecao, "inscImobFisc", TextoIni(Imovel.inscImobFisc));
  AINIRec.WriteString(LSecao, "cCIB", TextoIni(Imovel.cCIB));
  AINIRec.WriteString(LSecao, "CEP", TextoIni(Imovel.ender.CEP));
  AINIRec.WriteString(LSecao, "Logradouro", TextoIni(Imovel.ender.xLgr));
  AINIRec.WriteString(LSecao, "Numero", TextoIni(Imovel.ender.nro));
  AINIRec.WriteString(LSecao, "Complemento", TextoIni(Imovel.ender.xCpl));
  AINIRec.WriteString(LSecao, "Bairro", TextoIni(Imovel.ender.xBairro));
  AINIRec.WriteString(LSecao, "cEndPost", TextoIni(Imovel.ender.endExt.cEndPost));
  AINIRec.WriteString(LSecao, "xCidade", TextoIni(Imovel.ender.endExt.xCidade));
  AINIRec.WriteString(LSecao, "xEstProvReg", TextoIni(Imovel.ender.endExt.xEstProvReg));
}

void TNFSeWClass::GerarINIIBSCBSValores(TMemIniFile& AINIRec, const Tvalorestrib& Valores) {
  GerarINIDocumentos(AINIRec, Valores.gReeRepRes);
  GerarINITributacao(AINIRec, Valores.trib);
}

void TNFSeWClass::GerarINIDocumentos(TMemIniFile& AINIRec, const TgReeRepRes& GReeRepRes) {
  const auto& l = GReeRepRes.documentos;
  // Checked here as well as in GerarINIIBSCBS, for callers that write the documents alone.
  VerificarTamanhoListaIni("Documentos", l.Count(), 4);
  for (int i = 0; i < l.Count(); ++i) {
    const auto& d = *l.Items(i);
    // Documentos0001 is the first. The section holds the fields of the three document kinds and of
    // the supplier together, filled or not, so whoever reads it back has to find the kind by its
    // key field, as GerarXMLDocumentos does.
    LSecao = NomeSecaoIni("Documentos", i + 1, 4);
    AINIRec.WriteString(LSecao, "tipoChaveDFe", tipoChaveDFeToStr(d.dFeNacional.tipoChaveDFe));
    AINIRec.WriteString(LSecao, "chaveDFe", TextoIni(d.dFeNacional.ChaveDFe));
    AINIRec.WriteInteger(LSecao, "cMunDocFiscal", d.docFiscalOutro.cMunDocFiscal);
    AINIRec.WriteString(LSecao, "nDocFiscal", TextoIni(d.docFiscalOutro.nDocFiscal));
    AINIRec.WriteString(LSecao, "xDocFiscal", TextoIni(d.docFiscalOutro.xDocFiscal));
    AINIRec.WriteString(LSecao, "nDoc", TextoIni(d.docOutro.nDoc));
    AINIRec.WriteString(LSecao, "xDoc", TextoIni(d.docOutro.xDoc));
    AINIRec.WriteString(LSecao, "CNPJCPF", TextoIni(d.fornec.CNPJCPF));
    AINIRec.WriteString(LSecao, "NIF", TextoIni(d.fornec.NIF));
    AINIRec.WriteString(LSecao, "cNaoNIF", NaoNIFToStr(d.fornec.cNaoNIF));
    AINIRec.WriteString(LSecao, "xNome", TextoIni(d.fornec.xNome));
    AINIRec.WriteDate(LSecao, "dtEmiDoc", d.dtEmiDoc);
    AINIRec.WriteDate(LSecao, "dtCompDoc", d.dtCompDoc);
    AINIRec.WriteString(LSecao, "tpReeRepRes", tpReeRepResToStr(d.tpReeRepRes));
    AINIRec.WriteString(LSecao, "xTpReeRepRes", TextoIni(d.xTpReeRepRes));
    AINIRec.WriteFloat(LSecao, "vlrReeRepRes", d.vlrReeRepRes);
  }
}

void TNFSeWClass::GerarINITributacao(TMemIniFile& AINIRec, const Ttrib& Trib) { GerarINIgIBSCBS(AINIRec, Trib.gIBSCBS); }

// Writes its own keys first and then the two nested groups, since both change LSecao. Neither is
// subject to the tests of GerarXMLgIBSCBS: a gDif with zeros and an empty gTribRegular still get
// their sections.
void TNFSeWClass::GerarINIgIBSCBS(TMemIniFile& AINIRec, const TgIBSCBS& GIBSCBS) {
  LSecao = "gIBSCBS";
  AINIRec.WriteString(LSecao, "CST", TextoIni(CSTIBSCBSToStr(GIBSCBS.CST, GIBSCBS.CSTOutro)));
  AINIRec.WriteString(LSecao, "cClassTrib", TextoIni(GIBSCBS.cClassTrib));
  AINIRec.WriteString(LSecao, "cCredPres", cCredPresToStr(GIBSCBS.cCredPres));
  GerarINIgTribRegular(AINIRec, GIBSCBS.gTribRegular);
  GerarINIgDif(AINIRec, GIBSCBS.gDif);
}

void TNFSeWClass::GerarINIgTribRegular(TMemIniFile& AINIRec, const TgTribRegular& GTribRegular) {
  LSecao = "gTribRegular";
  AINIRec.WriteString(LSecao, "CSTReg", TextoIni(CSTIBSCBSToStr(GTribRegular.CSTReg, GTribRegular.CSTRegOutro)));
  AINIRec.WriteString(LSecao, "cClassTribReg", TextoIni(GTribRegular.cClassTribReg));
}

void TNFSeWClass::GerarINIgDif(TMemIniFile& AINIRec, const TgDif& GDif) {
  LSecao = "gDif";
  AINIRec.WriteFloat(LSecao, "pDifUF", GDif.pDifUF);
  AINIRec.WriteFloat(LSecao, "pDifMun", GDif.pDifMun);
  AINIRec.WriteFloat(LSecao, "pDifCBS", GDif.pDifCBS);
}

// The IBS/CBS group of an issued NFS-e, a different type from the one of the DPS. Its sections
// have names of their own (IBSCBSNFSE beside IBSCBSDPS), so both groups can stand in the same INI
// without mixing keys.
void TNFSeWClass::GerarINIIBSCBSNFSe(TMemIniFile& AINIRec, const TIBSCBSNfse& IBSCBS) {
  LSecao = "IBSCBSNFSE";
  AINIRec.WriteInteger(LSecao, "cLocalidadeIncid", IBSCBS.cLocalidadeIncid);
  AINIRec.WriteString(LSecao, "xLocalidadeIncid", TextoIni(IBSCBS.xLocalidadeIncid));
  AINIRec.WriteFloat(LSecao, "pRedutor", IBSCBS.pRedutor);
  GerarINIIBSCBSValoresNFSe(AINIRec, IBSCBS.valores);
  GerarINITotCIBS(AINIRec, IBSCBS.totCIBS);
}

// Brings state, municipal and federal rates, three objects in the model, into one section. This
// works because the key names carry the level: pRedAliqUF, pRedAliqMun and pRedAliqCBS do not
// clash.
void TNFSeWClass::GerarINIIBSCBSValoresNFSe(TMemIniFile& AINIRec, const TvaloresIBSCBS& Valores) {
  LSecao = "IBSCBSValoresNFSE";
  AINIRec.WriteFloat(LSecao, "vBC", Valores.vBC);
  AINIRec.WriteFloat(LSecao, "vCalcReeRepRes", Valores.vCalcReeRepRes);
  AINIRec.WriteFloat(LSecao, "pIBSUF", Valores.uf.pIBSUF);
  AINIRec.WriteFloat(LSecao, "pRedAliqUF", Valores.uf.pRedAliqUF);
  AINIRec.WriteFloat(LSecao, "pAliqEfetUF", Valores.uf.pAliqEfetUF);
  AINIRec.WriteFloat(LSecao, "pIBSMun", Valores.mun.pIBSMun);
  AINIRec.WriteFloat(LSecao, "pRedAliqMun", Valores.mun.pRedAliqMun);
  AINIRec.WriteFloat(LSecao, "pAliqEfetMun", Valores.mun.pAliqEfetMun);
  AINIRec.WriteFloat(LSecao, "pCBS", Valores.fed.pCBS);
  AINIRec.WriteFloat(LSecao, "pRedAliqCBS", Valores.fed.pRedAliqCBS);
  AINIRec.WriteFloat(LSecao, "pAliqEfetCBS", Valores.fed.pAliqEfetCBS);
}

void TNFSeWClass::GerarINITotCIBS(TMemIniFile& AINIRec, const TtotCIBS& TotCIBS) {
  LSecao = "TotCIBS";
  // Must come before the calls below, which move LSecao on to their own sections.
  AINIRec.WriteFloat(LSecao, "vTotNF", TotCIBS.vTotNF);
  GerarINIgTribRegularNFSe(AINIRec, TotCIBS);
  GerarINIgTribCompraGov(AINIRec, TotCIBS);
  GerarINITotgIBS(AINIRec, TotCIBS);
  GerarINITotgCBS(AINIRec, TotCIBS);
}

void TNFSeWClass::GerarINIgTribRegularNFSe(TMemIniFile& AINIRec, const TtotCIBS& TotCIBS) {
  const auto& g = TotCIBS.gTribRegular;
  // The NFSe ending separates this section from gTribRegular, which GerarINIgTribRegular writes
  // for the DPS with other keys.
  LSecao = "gTribRegularNFSe";
  AINIRec.WriteFloat(LSecao, "pAliqEfeRegIBSUF", g.pAliqEfeRegIBSUF);
  AINIRec.WriteFloat(LSecao, "vTribRegIBSUF", g.vTribRegIBSUF);
  AINIRec.WriteFloat(LSecao, "pAliqEfeRegIBSMun", g.pAliqEfeRegIBSMun);
  AINIRec.WriteFloat(LSecao, "vTribRegIBSMun", g.vTribRegIBSMun);
  AINIRec.WriteFloat(LSecao, "pAliqEfeRegCBS", g.pAliqEfeRegCBS);
  AINIRec.WriteFloat(LSecao, "vTribRegCBS", g.vTribRegCBS);
}

// Keys such as pIBSUF and pCBS also appear in IBSCBSValoresNFSE, and vIBSUF and vCBS in the
// totals, with other values. A reader must go by section and key together.
void TNFSeWClass::GerarINIgTribCompraGov(TMemIniFile& AINIRec, const TtotCIBS& TotCIBS) {
  const auto& g = TotCIBS.gTribCompraGov;
  LSecao = "gTribCompraGov";
  AINIRec.WriteFloat(LSecao, "pIBSUF", g.pIBSUF);
  AINIRec.WriteFloat(LSecao, "vIBSUF", g.vIBSUF);
  AINIRec.WriteFloat(LSecao, "pIBSMun", g.pIBSMun);
  AINIRec.WriteFloat(LSecao, "vIBSMun", g.vIBSMun);
  AINIRec.WriteFloat(LSecao, "pCBS", g.pCBS);
  AINIRec.WriteFloat(LSecao, "vCBS", g.vCBS);
}

// Joins the total, the presumed credit and the state and municipal parts, nested objects in the
// model, in one section.
void TNFSeWClass::GerarINITotgIBS(TMemIniFile& AINIRec, const TtotCIBS& TotCIBS) {
  const auto& g = TotCIBS.gIBS;
  LSecao = "TotgIBS";
  AINIRec.WriteFloat(LSecao, "vIBSTot", g.vIBSTot);
  AINIRec.WriteFloat(LSecao, "pCredPresIBS", g.gIBSCredPres.pCredPresIBS);
  AINIRec.WriteFloat(LSecao, "vCredPresIBS", g.gIBSCredPres.vCredPresIBS);
  AINIRec.WriteFloat(LSecao, "vDifUF", g.gIBSUFTot.vDifUF);
  AINIRec.WriteFloat(LSecao, "vIBSUF", g.gIBSUFTot.vIBSUF);
  AINIRec.WriteFloat(LSecao, "vDifMun", g.gIBSMunTot.vDifMun);
  AINIRec.WriteFloat(LSecao, "vIBSMun", g.gIBSMunTot.vIBSMun);
}

void TNFSeWClass::GerarINITotgCBS(TMemIniFile& AINIRec, const TtotCIBS& TotCIBS) {
  const auto& g = TotCIBS.gCBS;
  LSecao = "TotgCBS";
  AINIRec.WriteFloat(LSecao, "vDifCBS", g.vDifCBS);
  AINIRec.WriteFloat(LSecao, "vCBS", g.vCBS);
  AINIRec.WriteFloat(LSecao, "pCredPresCBS", g.gCBSCredPres.pCredPresCBS);
  AINIRec.WriteFloat(LSecao, "vCredPresCBS", g.gCBSCredPres.vCredPresCBS);
}

}  // namespace vexa
