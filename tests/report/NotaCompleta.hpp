// The invoices the DANFSe tests and benchmark print: a complete one as a municipality
// returns it, and the same with every datum as long as it gets.
#pragma once

namespace vexa {
class TNFSe;
class TVexaNFSeX;
}  // namespace vexa

namespace testenota {

// A new invoice in the component's list with every part filled: provider, taker,
// service with its code and CNAE, values and taxes.
vexa::TNFSe& Completa(vexa::TVexaNFSeX& c);
// The same invoice with every datum as long as it gets: 60-character names, addresses
// whose street line takes two lines, amounts in the millions (R$ 1.234.567,89), RPS
// series "A1", a 140-line discrimination and the link of its QR code.
vexa::TNFSe& Longa(vexa::TVexaNFSeX& c);
// The lines of Longa's discrimination.
inline constexpr int kLinhasDiscriminacao = 140;

}  // namespace testenota
