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
  // Whether B is this very part of the same received text (nothing is compared but
  // where the two stand).
  bool MesmaParte(const TTrechoRecebido& B) const;

  // Where the part stands: the larger text (nullptr for an empty part), the start of the
  // document's start tag, the end of that tag (where the declarations go) and the end of
  // the document, all places in the larger text; and the declarations themselves.
  const std::shared_ptr<const std::string>& Fonte() const { return FFonte; }
  size_t Inicio() const { return FInicio; }
  size_t FimAbertura() const { return FFimAbertura; }
  size_t Fim() const { return FFim; }
  const std::string& Declaracoes() const { return FDeclaracoes; }

private:
  std::string_view Abertura() const;
  std::string_view Resto() const;

  std::shared_ptr<const std::string> FFonte;
  size_t FInicio = 0;
  size_t FFimAbertura = 0;
  size_t FFim = 0;
  std::string FDeclaracoes;
};

// A text that, until it is read as one, may be held as the part of a received text that
// it equals (TTrechoRecebido): an answer element kept beside the answer it stands in is
// then held once. Read as a text, that text is made once and kept. One holder at a time:
// reading it changes what it holds.
class TTextoOuTrecho {
public:
  TTextoOuTrecho() = default;
  TTextoOuTrecho(std::string ATexto) : FTexto(std::move(ATexto)) {}  // NOLINT: set as a string is
  TTextoOuTrecho& operator=(std::string ATexto);

  // Holds ATrecho instead of the text when the text is exactly that part (compared in
  // place); whether it does.
  bool GuardarComoTrecho(TTrechoRecebido ATrecho);
  // The part held instead of a text; nullptr when a text is held.
  const TTrechoRecebido* Trecho() const { return FTrecho.empty() ? nullptr : &FTrecho; }

  // The text ('' when none).
  const std::string& Texto() const;
  operator const std::string&() const { return Texto(); }  // NOLINT: read where a string is read
  operator std::string_view() const { return Texto(); }     // NOLINT: likewise

  bool empty() const { return FTrecho.empty() ? FTexto.empty() : FTrecho.size() == 0; }
  size_t size() const { return FTrecho.empty() ? FTexto.size() : FTrecho.size(); }
  void clear();
  size_t find(std::string_view AParte, size_t APos = 0) const { return Texto().find(AParte, APos); }

  friend bool operator==(const TTextoOuTrecho& A, std::string_view B) {
    return A.FTrecho.empty() ? std::string_view(A.FTexto) == B : A.FTrecho.Igual(B);
  }
  friend std::ostream& operator<<(std::ostream& S, const TTextoOuTrecho& T);

private:
  mutable std::string FTexto;
  mutable TTrechoRecebido FTrecho;
};

}  // namespace vexa
