// Two listings of one NFS-e in one answer made one invoice that keeps what each of them
// states.
//
// A fact is stated when it holds another value than a new invoice holds (an empty text,
// 0, the first or default code): a listing that leaves it so says nothing of it. So the
// cancellation, the substitution and the situation a later listing states are kept, and
// so is any other fact of the NFS-e, its RPS, parties and service the first listing left
// unstated. A fact both state with different values keeps the first listing's value and
// gives an alert naming it: a later listing changes nothing the first one stated. A list
// (service items, deductions, instalments, ...) the first listing leaves empty takes the
// later one's items; two lists of different sizes keep the first one's, with an alert. A
// stated value equal to the default cannot be told from an unstated one. The national
// layout's own groups (IBS/CBS, the service's tribMun, tribFed, totTrib, comExt, Locacao,
// Evento, ExplRod and infoCompl) stay those of the first listing.
#pragma once

#include <string>
#include <vector>

namespace vexa {

class TNFSe;

// AOutra (a later listing of the NFS-e AMantida holds) into AMantida, as above; AOutra
// may lose the list items it hands over. One alert per fact the two state differently
// is appended to AAlertas.
void MesclarListagens(TNFSe& AMantida, TNFSe& AOutra, std::vector<std::string>& AAlertas);

}  // namespace vexa
