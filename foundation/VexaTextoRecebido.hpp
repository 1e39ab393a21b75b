// Texts received once and read in parts: an answer a municipality sent, held by the
// response that carries it, by the parse that reads it and by the documents taken out
// of it, without a copy for each of them.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace vexa {

// A received text, shared by whoever holds it. It never changes: a new value is another
// text, and whoever held the former one keeps it.
class TTextoRecebido {
public:
  TTextoRecebido() = default;
  TTextoRecebido(std::string ATexto);  // NOLINT: takes a text as a string does
  TTextoRecebido& operator=(std::string ATexto);

  // The text ('' when none).
  const std::string& Texto() const;
  operator const std::string&() const { return Texto(); }  // NOLINT: read where a string is read
  // The same text, for another holder (nullptr when none).
  std::shared_ptr<const std::string> Compartilhado() const { return FTexto; }

  bool empty() const { return !FTexto || FTexto->empty(); }
  size_t size() const { return FTexto ? FTexto->size() : 0; }
  void clear() { FTexto.reset(); }

  friend bool operator==(const TTextoRecebido& A, std::string_view B) { return std::string_view(A.Texto()) == B; }
  friend std::ostream& operator<<(std::ostream& S, const TTextoRecebido& T);

private:
  std::shared_ptr<const std::string> FTexto;
};

// A document as it stands inside a larger received text: its bytes there, with the
// namespace declarations it takes on its start tag (those in scope where it stood and
// not declared by itself). It holds the larger text, not a copy of its part.
class TTrechoRecebido {
public:
  TTrechoRecebido() = default;
  // AFonte[AInicio, AFimAbertura) is the start tag up to its closing '>' (or "/>"),
  // ADeclaracoes goes there, then AFonte[AFimAbertura, AFim). A range outside the text
  // gives an empty part.
  TTrechoRecebido(std::shared_ptr<const std::string> AFonte, size_t AInicio, size_t AFimAbertura, size_t AFim,
                  std::string ADeclaracoes);

  bool empty() const { return !FFonte; }
  size_t size() const;
  // The document's text.
  std::string Texto() const;
  // Whether ATexto is exactly the document's text, compared in place.
  bool Igual(std::string_view ATexto) const;
  // Writes the document's text.
  void Escrever(std::ostream& AStream) const;

private:
  std::string_view Abertura() const;
  std::string_view Resto() const;

  std::shared_ptr<const std::string> FFonte;
  size_t FInicio = 0;
  size_t FFimAbertura = 0;
  size_t FFim = 0;
  std::string FDeclaracoes;
};

}  // namespace vexa
