// Part of the unit VexaXmlWriter: the limit of a decimal field. TVexaXmlWriter::AddNode
// of the decimal types never writes a value that is not a finite number, nor one whose
// whole part alone has more digits than the field: it raises EVexaValorForaDoCampo
// instead, so no document ever holds "INF", "NAN" or a number that no decimals could
// make fit. (A value that fits only without some of its decimals is written with the
// size alert, as before: several layouts' schemas give a field more room than its
// writer states. Callers that know the layout check the exact limit themselves with
// CabeNoCampoDecimal.)
#pragma once

#include "VexaBase.hpp"

namespace vexa {

// A value that its field cannot hold: a decimal too large or not finite, or a text that
// states no integer in an integer field. The message names the field (its element and,
// when given, its description) and says why.
class EVexaValorForaDoCampo : public EVexaException {
public:
  using EVexaException::EVexaException;
};

// Whether AValor, written with ACasas decimals as the decimal fields write it
// (FloatToString with FloatMask(ACasas, false)), has at most ADigitos digits. A value
// that is not finite fits no field.
bool CabeNoCampoDecimal(double AValor, int ACasas, int ADigitos);

}  // namespace vexa
