// Two listings of one NFS-e in one answer made one invoice that keeps what each of them
// states.
//
// A fact is stated when it holds another value than a new invoice holds (an empty text,
// 0, the first or default code): a listing that leaves it so says nothing of it. So the
// cancellation, the substitution and the situation a later listing states are kept, and
// so is any other fact of the NFS-e, its RPS, parties and service the first listing left
// unstated. A fact both state with different values keeps the first listing's value: a
// later listing changes nothing the first one stated (AlertasDasDivergencias names it).
// A list (service items, deductions, instalments, ...) the first listing leaves empty
// takes the later one's items; two lists of different sizes keep the first one's. A
// stated value equal to the default cannot be told from an unstated one. The national
// layout's own groups (IBS/CBS, the service's tribMun, tribFed, totTrib, comExt, Locacao,
// Evento, ExplRod and infoCompl) stay those of the first listing.
//
// A merge builds no text unless the listings differ in a fact both state.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vexa {

class TNFSe;

// A fact two listings state with different values (or a list both fill with a different
// number of items); the invoice keeps the first listing's.
struct TDivergenciaListagens {
  // The invoice's name of the fact ("ValorIss", "DataHora") and the two values as the
  // invoice holds them, shown.
  std::string Fato;
  std::string Primeira, Outra;
  // A list: Primeira and Outra are the numbers of items.
  bool Lista = false;
  // Whether an invoice holds the fact as the first listing stated it.
  std::function<bool(const TNFSe&)> ComoAPrimeira;
};

// What a merge did.
struct TMesclagemListagens {
  // The invoice took from the later listing a fact or the items of a list the first one
  // left unstated (a cancellation, a substitution, a situation, ...).
  bool Acrescentou = false;
  // The later listing leaves unstated a fact or a list the invoice held (the first one's,
  // or the caller's own where the first listing went into the caller's invoice).
  bool Omitiu = false;
  std::vector<TDivergenciaListagens> Divergencias;
};

// AOutra (a later listing of the NFS-e AMantida holds) into AMantida, as above; AOutra
// may lose the list items it hands over.
TMesclagemListagens MesclarListagens(TNFSe& AMantida, TNFSe& AOutra);

// One alert per fact the two listings state differently, named by the element of their
// documents that states it: AXmlPrimeira and AXmlOutra are the two listings' documents,
// and ALer reads a document into a new invoice (false when it cannot). A leaf element
// whose text differs between the two documents names the facts it alone makes differ
// (the later document read with that element as the first one states it holds them as
// the first listing does), with its two texts, once however many facts it fills; a fact
// no element names so (documents that are no XML, a fact several elements make) is named
// by the invoice's name, with its two values.
std::vector<std::string> AlertasDasDivergencias(const std::string& ANumero,
                                                const std::vector<TDivergenciaListagens>& ADivergencias,
                                                const std::string& AXmlPrimeira, const std::string& AXmlOutra,
                                                const std::function<bool(const std::string&, TNFSe&)>& ALer);

// The leaf elements (those without child elements; a signature's aside) the document
// AXmlPrimeira states that AXmlOutra does not carry where they stand, named as the alerts
// name them (parent and element), each once, in document order; empty when either is no
// XML. What a later listing's document, stored for the invoice, leaves out of the first's.
std::vector<std::string> ElementosQueFaltam(const std::string& AXmlPrimeira, const std::string& AXmlOutra);

}  // namespace vexa
