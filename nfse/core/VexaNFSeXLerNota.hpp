// The NFS-e "NOTA" that the municipal services of the AssessorPublico and Smart4 families
// return: flat, upper-case elements - number (COD), situation (SITCOD), RPS sequence,
// verification code ("RPS"), lot, competence (MESCOMP/ANOCOMP), issue date and time,
// link, the provider's (PREST...) and the taker's (TOM...) data, the taxes, the
// cancellation (DATACANCEL/HORACANCEL, MOTIVOCANCEL, JUSTCANCEL) and SERVICOS/SERVICO -
// read by both families' readers. Their RPS documents differ and are their own. Also
// their readers' common base (TNFSeRNota) and the elements of their services' answers
// they both look up (the NFSE, the content of a Mensagem).
#pragma once

#include <functional>
#include <string>

#include "VexaNFSeXLerXml.hpp"

namespace vexa {

class TVexaXmlNode;
class TVexaXmlDocument;
class TNFSe;

// What differs between the families that read this NFS-e.
struct TLeituraNotaNfse {
  // The element of the provider's municipal registration.
  std::string InscricaoPrestador;
  // A text that may hold lines (observation, item descriptions) as the invoice keeps it.
  std::function<std::string(const std::string&)> Texto;
};

// The NOTA of a document: the root's NOTA child, else the NOTA of its NOTAS or NFSE
// child, else the root itself.
TVexaXmlNode* ElementoNota(TVexaXmlNode* ARaiz);

// The "NFSE" of an answer's content: the content itself, or its NFSE child (nullptr
// without one).
TVexaXmlNode* ElementoNFSE(TVexaXmlNode* AConteudo);

// The content of an answer's "Mensagem": the document it carries as escaped text (loaded
// into ADocumento, decoded once by the parser; its root), else AMensagem itself. ATexto
// is the trimmed text of AMensagem when that holds no elements, else empty.
TVexaXmlNode* ConteudoDaMensagem(TVexaXmlNode& AMensagem, TVexaXmlDocument& ADocumento, std::string& ATexto);

// Whether ANota is an NFS-e rather than an RPS (both are "NOTA"): it has a COD (the
// NFS-e number) or a PRESTCPFCNPJ child.
bool NotaEhNfse(const TVexaXmlNode* ANota);


// The reader of the families whose RPS and NFS-e are both "NOTA". LerXml reads Arquivo
// into NFSe: it finds the document's NOTA (ElementoNota), tells the kind by its elements
// (NotaEhNfse), sets tpXML and reads the NOTA with the family's LerXmlNfse or LerXmlRps;
// true. Raises vexa::Exception "<NomeLeitor()>.LerXml: NFSe ou provedor não informado"
// without invoice or provider, "Arquivo xml não carregado." for an empty text and
// "Arquivo xml vazio." for a document without root.
class TNFSeRNota : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  bool LerXml() override;

protected:
  // Reads the NFS-e ANota into NFSe, not cleared first: an absent element reads as the
  // empty value of its kind; RETIDO changes the withholding only for exactly "S" or "N";
  // the other taxes (ICMS, IOF, CIDE, OUTROSTRIBUTOS, OUTRASRETENCOES, IPI) are summed
  // afresh into OutrasRetencoes; the items are replaced when ANota has SERVICOS; a date and
  // time, a reason or a justification of cancellation mark it cancelled; the net and total
  // amounts are derived. A date (DATA, DATACANCEL) with digits that do not read as
  // "DD/MM/YYYY hh:nn:ss" raises EConvertError.
  // Its amounts are read as every reader reads them (LerDec): one in a text that states
  // no number reads as 0 with its alert.
  void LerNotaNfse(const TVexaXmlNode* ANota, const TLeituraNotaNfse& AOpcoes);
  // The family reader's class name, as its errors give it.
  virtual const char* NomeLeitor() const = 0;
  virtual void LerXmlNfse(TVexaXmlNode* ANota) = 0;
  virtual void LerXmlRps(TVexaXmlNode* ANota) = 0;
};

}  // namespace vexa
