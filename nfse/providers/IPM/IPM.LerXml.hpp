// Reader of the IPM family's own layout (root "nfse", IPM.GravarXml): the RPS the writer
// produces and the NFS-e the service returns, which carries in "nf" besides the NFS-e
// number, series, issue date and time, verification code, link and situation. A root
// that holds an "nfse" element (an answer's "retorno") is read through that element.
//
// The document is an NFS-e when its "nf" group carries an NFS-e number ("numero" or
// "numero_nfse") or a verification code, else an RPS. The invoice is not cleared first:
// inside a group the document holds every field the group gives is overwritten (an
// absent element reads as empty, 0 or no date), fields of absent groups keep their
// values, and the service items, instalments and free fields are replaced by the
// document's when it holds their group, so reading the returned NFS-e into the note
// that was sent keeps one copy of each item.
//
// Municipalities arrive as TOM codes and are kept as IBGE codes with the catalogue's name
// (a municipality given by name stays a name, a seven-digit IBGE code, as layout 1.2
// writes it, stays that code, and a TOM code the table does not know is kept as stated,
// with an alert naming the element); service-list codes come back with four
// digits, activity codes with nine; item totals, ISS values and the invoice's totals
// are derived from the amounts. The provider's line-break text in descriptions comes
// back as CR LF. The IBS/CBS group is read as the writer sends it (without tpOper,
// indDest, the destination and gReeRepRes, which the invoice keeps as it holds them);
// the IBS/CBS group layout 1.2 carries inside "nf" (rate reduction, values, totals) is
// read into the invoice's IBS/CBS values (infNFSe.IBSCBS). The link comes back without
// the "&amp;" the service leaves in it (LerLink). An answer that is not well-formed
// because of the HTML copy of the invoice it carries in "codigo_html" is read without
// that group.
#pragma once

#include <string>
#include <string_view>

#include "ABRASFv2.LerXml.hpp"
#include "VexaNFSeXLerXml.hpp"

namespace vexa {

class TVexaXmlNode;
struct TIBSCBSDPS;

namespace ipm {

// The text without its "codigo_html" groups when it is not well-formed XML (a group
// without its end tag is cut there and the text closed with "</retorno>"); a
// well-formed text, or one without such a group, as it is.
std::string RemoverGrupoCodigoHtml(const std::string& ATexto);

// The IBS/CBS group ANode (nothing when null) as the family's writers send it, into g
// through the reader ALeitor: finNFSe, indFinal, cIndOp, gRefNFSe, tpEnteGov, the
// property and the values; never tpOper, indDest, the destination nor gReeRepRes, which
// g keeps as it holds them.
void LerIBSCBS(TNFSeRClass& ALeitor, const TVexaXmlNode* ANode, TIBSCBSDPS& g);

}  // namespace ipm

class TNFSeR_IPM : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // Reads Arquivo into NFSe; true. Raises vexa::Exception "Arquivo xml não carregado."
  // for an empty text and "Arquivo xml vazio." for a document without root; text that
  // is no XML raises from the XML layer, a date that cannot be read EConvertError.
  bool LerXml() override;

private:
  void LerXmlNfse(const TVexaXmlNode* ANode);
  void LerRps(const TVexaXmlNode* ANode);
  void LerTomador(const TVexaXmlNode* ANode);
  void LerPrestador(const TVexaXmlNode* ANode);
  void LerItens(const TVexaXmlNode* ANode);
  void LerNota(const TVexaXmlNode* ANode);
  void LerFormaPagamento(const TVexaXmlNode* ANode);
  void LerParcelas(const TVexaXmlNode* ANode);
  void LerParcela(const TVexaXmlNode* ANode);
  void LerGenericos(const TVexaXmlNode* ANode);
  // The IBGE code of a TOM code; a seven-digit code as it stands; '' for an empty text.
  // A code the TOM table does not know stays as it stands, AConhecido (when given) false.
  static std::string CodigoIBGE(const std::string& ACodigo, bool* AConhecido = nullptr);
  // The municipality code the child AElemento of ANode states, as CodigoIBGE gives it; a
  // code the TOM table does not know is kept as stated, with an alert (AlertarCodigo).
  std::string LerCodigoMunicipio(const TVexaXmlNode* ANode, std::string_view AElemento);
};

// Layout 1.01 reads as 1.00.
class TNFSeR_IPM101 : public TNFSeR_IPM {
public:
  using TNFSeR_IPM::TNFSeR_IPM;
};

// ABRASF 2.04: the ABRASF version 2 reader; the escaped carriage return the service
// writes ("&amp;#13;") becomes CR LF, the NFS-e of a "CompNfse" may sit inside an
// "item" element, and an RPS's IBS/CBS group (a child of "Rps", as the writer places
// it) is read back.
class TNFSeR_IPM204 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;
  bool LerXml() override;
  bool LerXmlDoNo(const TVexaXmlNode& ANo) override;
  std::string NormatizarXml(const std::string& aXml) override;
  bool LerXmlNfse(const TVexaXmlNode* ANode) override;

private:
  // The group of the RPS element ARps.
  void LerIBSCBSRps(const TVexaXmlNode* ARps);
};

}  // namespace vexa
