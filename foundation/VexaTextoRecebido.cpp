/*
 * Keeps received texts and parts of them without copying, by sharing one immutable string through
 * shared_ptr. A part is three offsets into that string plus declarations inserted at the middle
 * one, and its text is joined from those pieces only on demand. The text-or-part holder starts
 * with a text, may swap it for an equal part, and turns back into a text when Texto is called.
 */
#include "VexaTextoRecebido.hpp"

#include <ostream>

namespace vexa {

TTextoRecebido::TTextoRecebido(std::string ATexto) : FTexto(std::make_shared<const std::string>(std::move(ATexto))) {}

TTextoRecebido& TTextoRecebido::operator=(std::string ATexto) {
  FTexto = std::make_shared<const std::string>(std::move(ATexto));
  return *this;
}

const std::string& TTextoRecebido::Texto() const {
  static const std::string nenhum;
  return FTexto ? *FTexto : nenhum;
}

std::ostream& operator<<(std::ostream& S, const TTextoRecebido& T) { return S << T.Texto(); }

TTrechoRecebido::TTrechoRecebido(std::shared_ptr<const std::string> AFonte, size_t AInicio, size_t AFimAbertura,
                                 size_t AFim, std::string ADeclaracoes) {
  // A rejected range leaves FFonte null, which is what empty() tests. Accepted offsets are ordered
  // and inside the source, so the substr calls in Abertura and Resto cannot throw.
  if (!AFonte || !(AInicio < AFimAbertura && AFimAbertura <= AFim && AFim <= AFonte->size())) return;
  FFonte = std::move(AFonte);
  FInicio = AInicio;
  FFimAbertura = AFimAbertura;
  FFim = AFim;
  FDeclaracoes = std::move(ADeclaracoes);
}

std::string_view TTrechoRecebido::Abertura() const {
  return FFonte ? std::string_view(*FFonte).substr(FInicio, FFimAbertura - FInicio) : std::string_view();
}

std::string_view TTrechoRecebido::Resto() const {
  return FFonte ? std::string_view(*FFonte).substr(FFimAbertura, FFim - FFimAbertura) : std::string_view();
}

size_t TTrechoRecebido::size() const { return Abertura().size() + FDeclaracoes.size() + Resto().size(); }

std::string TTrechoRecebido::Texto() const {
  std::string r;
  r.reserve(size());
  r.append(Abertura()).append(FDeclaracoes).append(Resto());
  return r;
}

bool TTrechoRecebido::Igual(std::string_view ATexto) const {
  const std::string_view a = Abertura(), r = Resto();
  // The size is compared first, because it keeps the later substr offsets within ATexto.
  return ATexto.size() == size() && ATexto.substr(0, a.size()) == a &&
         ATexto.substr(a.size(), FDeclaracoes.size()) == FDeclaracoes &&
         ATexto.substr(a.size() + FDeclaracoes.size()) == r;
}

void TTrechoRecebido::Escrever(std::ostream& AStream) const {
  const std::string_view a = Abertura(), r = Resto();
  AStream.write(a.data(), static_cast<std::streamsize>(a.size()));
  AStream.write(FDeclaracoes.data(), static_cast<std::streamsize>(FDeclaracoes.size()));
  AStream.write(r.data(), static_cast<std::streamsize>(r.size()));
}

bool TTrechoRecebido::MesmaParte(const TTrechoRecebido& B) const {
  return FFonte && FFonte == B.FFonte && FInicio == B.FInicio && FFimAbertura == B.FFimAbertura && FFim == B.FFim &&
         FDeclaracoes == B.FDeclaracoes;
}

TTextoOuTrecho& TTextoOuTrecho::operator=(std::string ATexto) {
  FTexto = std::move(ATexto);
  FTrecho = {};
  return *this;
}

bool TTextoOuTrecho::GuardarComoTrecho(TTrechoRecebido ATrecho) {
  // The text is given up only for a part that reproduces it byte for byte, so readers see the same
  // value before and after.
  if (!FTrecho.empty() || ATrecho.empty() || !ATrecho.Igual(FTexto)) return false;
  FTrecho = std::move(ATrecho);
  // Swapping with a new string releases the buffer, which clear() on the string need not do.
  std::string().swap(FTexto);
  return true;
}

const std::string& TTextoOuTrecho::Texto() const {
  if (!FTrecho.empty()) {
    // The text is built before the part is dropped, since the part holds the source it is read
    // from. This changes the object although the method is const, so concurrent readers need their
    // own locking.
    FTexto = FTrecho.Texto();
    FTrecho = {};
  }
  return FTexto;
}

void TTextoOuTrecho::clear() {
  std::string().swap(FTexto);
  FTrecho = {};
}

std::ostream& operator<<(std::ostream& S, const TTextoOuTrecho& T) {
  // Writing straight from the part avoids building the text and keeps the part held.
  if (const TTrechoRecebido* t = T.Trecho()) {
    t->Escrever(S);
    return S;
  }
  return S << T.FTexto;
}

}  // namespace vexa
