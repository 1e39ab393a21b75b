// Internal to the VexaNFSeXConversao sources: the code tables of this unit hold the
// member of ordinal i in row i, so a table is stated as its list of codes alone and
// the list of values is the ordinal sequence of the same length.
#pragma once

#include "VexaDFe.Conversao.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace vexa::nfsex {

template <class E, size_t N>
constexpr std::array<E, N> Ordinais() {
  std::array<E, N> a{};
  for (size_t i = 0; i < N; ++i) a[i] = static_cast<E>(i);
  return a;
}

// Value to code (or display text) over a table whose row i holds ordinal i.
template <class E, size_t N>
std::string TabelaToStr(E t, const std::array<std::string_view, N>& textos) {
  static constexpr std::array<E, N> valores = Ordinais<E, N>();
  return EnumeradoToStr<E>(t, textos, valores);
}

// Code to value over a table whose row i holds ordinal i.
template <class E, size_t N>
E StrToTabela(bool& ok, std::string_view s, const std::array<std::string_view, N>& codigos) {
  static constexpr std::array<E, N> valores = Ordinais<E, N>();
  return StrToEnumerado<E>(ok, s, codigos, valores);
}

}  // namespace vexa::nfsex
