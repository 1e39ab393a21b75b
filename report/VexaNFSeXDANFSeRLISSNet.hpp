// The DANFSe of the ISSNet provider.
//
// Bands, top to bottom: the header on every page (logo, up to three municipality
// lines, the number as it is); the provider with the dates, authenticity code,
// retention party and the QR code of the invoice's link; the identification of the
// invoice (nature of operation, RPS, places); the taker; the discrimination or, when
// the provider details items, the item table; the construction codes with the
// environment or cancellation banner, only when there is one of them; the taxes;
// additional information; printing time, issuing system and site; the receipt stub.
#pragma once

#include <string>
#include <vector>

#include "VexaNFSeXDANFSeRL.hpp"

namespace vexa {

class TfrlXDANFSeRLISSnet : public TfrlXDANFSeRL {
public:
  TfrlXDANFSeRLISSnet();

  // An amount as "R$ 1.234,56": rounded to four decimals, then printed with two.
  static std::string Valor(double AValor);
  // The municipality text split at ';' (double quotes group a part): its first
  // three parts at most.
  static std::vector<std::string> LinhasPrefeitura(const std::string& APrefeitura);

private:
  void CriarCabecalho();
  void CriarPrestador();
  void CriarDadosNota();
  void CriarTomador();
  void CriarItens();
  void CriarConstrucao();
  void CriarValores();
  void CriarOutrasInformacoes();
};

}  // namespace vexa
