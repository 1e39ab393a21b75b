// Two listings of one NFS-e in one answer made one invoice, stored as one of the two
// documents: the rule every reader follows (the provider base applies it to each NFS-e an
// answer lists again).
//
// A fact is stated when it holds another value than a new invoice holds (an empty text,
// 0, the first or default code): a listing that leaves it so says nothing of it. A stated
// value equal to the default cannot be told from an unstated one.
//
// The document stored is one listing's as it came, never one made of both (each carries
// the municipality's signed NFS-e): what is signed is never rewritten. Which one is
// stored decides what the invoice holds, so that the two never disagree:
// - The cancellation and the substitution (the situation, the cancellation group and its
//   reasons, the substituting NFS-e, the RPS status) are the stored listing's, whole. The
//   later listing is stored when it states one of these facts the stored one leaves
//   unstated (a listing that repeats the NFS-e with its cancellation or substitution);
//   else the stored one stays (the first listing, or the one that brought them). Where
//   each of two listings carries part of them (one cancels, the other names the
//   substitute), no document holds both: the later one's are taken, and the other's are
//   left with an alert naming the elements.
// - A fact both listings state with different values is the stored listing's, with an
//   alert naming the element and its two texts and telling which stays.
// - Any other fact the stored listing leaves unstated is taken from the other one (so is
//   the items of a list it leaves empty), with an alert naming the elements of the other
//   document the stored one does not carry. An amount the stored listing states in a
//   text that is no number (read as 0) is such a fact: its element is named with them,
//   with its text, and the reading's alert that it read as 0 goes; so does the alert of
//   an amount the listing not stored states so, where the stored one states it.
// The national layout's own groups (IBS/CBS, the service's tribMun, tribFed, totTrib,
// comExt, Locacao, Evento, ExplRod and infoCompl) are facts like the others.
//
// A merge builds no text unless it has something to alert.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vexa {

class TNFSe;

// An amount a listing's document states in a text that is no number, which its reading
// took as 0: the element as the alerts name it (its parent's and its own local name), the
// text, and the reading's alert ("Valor ilegível em ... (lido como 0)").
struct TValorLidoComoZero {
  std::string Elemento;
  std::string Texto;
  std::string Alerta;
};

// A fact two listings state with different values (or a list both fill with a different
// number of items), or a cancellation or substitution fact only the listing not stored
// states.
struct TDivergenciaListagens {
  // The invoice's name of the fact ("ValorIss", "DataHora") and the two values as the
  // invoice holds them, shown.
  std::string Fato;
  std::string Primeira, Outra;
  // A list: Primeira and Outra are the numbers of items.
  bool Lista = false;
  // The later listing leaves the fact unstated (a cancellation or substitution fact of
  // the first listing the invoice does not take).
  bool SoNaPrimeira = false;
  // Whether an invoice holds the fact as the first listing stated it.
  std::function<bool(const TNFSe&)> ComoAPrimeira;
};

// What a merge did.
struct TMesclagemListagens {
  // The later listing's document is the one to store (it brought a cancellation or
  // substitution fact the stored one left unstated).
  bool GuardarOutra = false;
  // The stored listing states a cancellation or a substitution.
  bool GuardadaComEstado = false;
  // The invoice holds a fact, or the items of a list, that the stored listing leaves
  // unstated and the other one states.
  bool Completou = false;
  // The invoice left cancellation or substitution facts that only the listing not
  // stored states (they are among Divergencias, SoNaPrimeira).
  bool DeixouEstado = false;
  // The facts the invoice holds as the stored listing states them against the other.
  std::vector<TDivergenciaListagens> Divergencias;

  bool TemAlertas() const { return Completou || !Divergencias.empty(); }
};

// AOutra (a later listing of the NFS-e AMantida holds, AMantida's stored document being
// an earlier listing's) into AMantida, as above; AOutra may lose the list items it hands
// over. The caller stores AOutra's document when GuardarOutra.
TMesclagemListagens MesclarListagens(TNFSe& AMantida, TNFSe& AOutra);

// The alerts of a merge: AXmlPrimeira is the document stored before it, AXmlOutra the
// later listing's, and ALer reads a document into a new invoice (false when it cannot).
// - One per fact the two listings state differently, named by the element of their
//   documents that states it: a leaf element whose text differs between the two documents
//   names the facts it alone makes differ (the later document read with that element as
//   the first one states it holds them as the first listing does), with its two texts,
//   once however many facts it fills; a fact no element names so (documents that are no
//   XML, a fact several elements make) is named by the invoice's name, with its two values.
// - One naming the leaf elements the document not stored states and the stored one does
//   not carry, when the invoice took facts from it or left its cancellation or
//   substitution (those it left are named so, not by the invoice's names, when some
//   element is missing). AIlegiveisGuardada, the amounts the stored listing states in a
//   text that is no number, count as not carried where the other document states them
//   in a number (IlegiveisDeclaradosNaOutra), named with their text: "ValoresNfse/ValorIss
//   (\"1,6O\", ilegível)".
std::vector<std::string> AlertasDaMesclagem(const std::string& ANumero, const TMesclagemListagens& AMesclagem,
                                            const std::string& AXmlPrimeira, const std::string& AXmlOutra,
                                            const std::function<bool(const std::string&, TNFSe&)>& ALer,
                                            const std::vector<TValorLidoComoZero>& AIlegiveisGuardada = {});

// Which of AIlegiveis, amounts the listing of AXml states in a text that is no number, the
// listing of AXmlOutra states in a number other than 0 where AXml has them: the invoice
// of the two holds that number (whichever of the two is stored), not 0. All false when
// either is no XML.
std::vector<bool> IlegiveisDeclaradosNaOutra(const std::vector<TValorLidoComoZero>& AIlegiveis,
                                             const std::string& AXml, const std::string& AXmlOutra);

}  // namespace vexa
