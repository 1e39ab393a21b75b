// The general DANFSe: one NFS-e on an A4 portrait page, used for every provider
// without a layout of its own.
//
// Bands, top to bottom: the header on every page (logo, municipality, number,
// emission, verification code or access key, competence, RPS, page); the provider and
// the taker; the free discrimination text or, in item mode, the item table; the
// service codes with the environment or cancellation banner; taxes and values; other
// information with the QR code of the invoice's link; printing time and issuing
// system; the receipt stub.
#pragma once

#include <string>

#include "VexaNFSeXDANFSeRL.hpp"

namespace vexa {

class TfrlXDANFSeRLRetrato : public TfrlXDANFSeRL {
public:
  TfrlXDANFSeRLRetrato();

  // "dd/mm/yyyy hh:nn:ss", or the date alone for an emission without time of day.
  static std::string DataHoraEmissao(TDateTime AData);
  // The service codes, one per line: "Código Serviço:" and each distinct code of the
  // items once (else the service's own code), NBS, activity, municipal taxation code
  // and CNAE, each when present.
  static std::string CodigosServico(const TNFSe& ANFSe, const std::string& AAtividade);

protected:
  // The lines of the other-information memo: municipality of incidence, the
  // printout's text (else the invoice's), complementary information, the service's
  // additional information.
  std::string OutrasInformacoes() const;

private:
  void CriarCabecalho();
  void CriarPrestador();
  void CriarTomador();
  void CriarItens();
  void CriarCodigosServico();
  void CriarValores();
  void CriarOutrasInformacoes();
};

}  // namespace vexa
