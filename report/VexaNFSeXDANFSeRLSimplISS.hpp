// The DANFSe of the SimplISS provider.
//
// Bands, top to bottom: the header on every page (logo, municipality, number in
// eleven digits when it is a number, series "E", emission, certification code); the provider and the
// taker field by field (a name too long for its line goes on over further lines, in
// its own size, and what is below it moves down); the discrimination under its caption and the environment or
// cancellation banner (going on over further pages when it is long), and the item
// table after it when the printout details items; values, service
// classification, dates, printing time and issuing system, construction codes; the
// observations with the QR code of the invoice's link; the receipt stub.
#pragma once

#include <string>

#include "VexaNFSeXConversao.hpp"
#include "VexaNFSeXDANFSeRL.hpp"

namespace vexa {

class TfrlXDANFSeRLSimplISS : public TfrlXDANFSeRL {
public:
  TfrlXDANFSeRLSimplISS();

  // "Com Retenção", "Sem Retenção" or "Substituição" by the ISS withholding; empty
  // for any other value.
  static std::string Recolhimento(TnfseSituacaoTributaria AIssRetido);

protected:
  // Item mode follows the printout's own DetalharServico, not the provider's.
  bool DetalharItens() const override;
  // The discrimination prints in item mode too.
  void RLNFSeBeforePrint(bool& PrintIt) override;

private:
  void CriarCabecalho();
  void CriarPrestador();
  void CriarTomador();
  void CriarItens();
  void CriarValores();
  void CriarOutrasInformacoes();
  void CriarCanhoto();
  // The observations: the invoice's other information, else the printout's; then
  // the complementary information.
  std::string Observacoes() const;
};

}  // namespace vexa
