// Part of the unit VexaXmlWriter: the limit of a decimal field. A decimal goes into a
// document only when it is a finite number that, written with the field's decimals,
// has no more digits than the field (TVexaXmlWriter::AddNode of the decimal types);
// otherwise AddNode raises EVexaValorForaDoCampo instead of writing it, so no document
// ever holds "INF", "NAN" or a number wider than its field.
#pragma once

#include "VexaBase.hpp"

namespace vexa {

// A decimal that its field cannot hold. The message names the field (its element and,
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
