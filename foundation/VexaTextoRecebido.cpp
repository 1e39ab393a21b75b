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

}  // namespace vexa
