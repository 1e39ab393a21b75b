// Writer of the SmarAPD family's own layout (version 1.00): one RPS as a flat "nfd"
// element in the vendor namespace of the provider (ConfigMsgDados.XmlRps), with the
// RPS identification, the taker as flat "...tomador" elements, the instalments
// ("tbfatura", only when there are any), the services ("tbservico", always, an empty
// one as a start and an end tag), the carrier, the federal withholdings, the
// construction deductions, the RPS block ("numerort", "codigoseriert",
// "dataemissaort") when the invoice has no NFS-e number yet, and the reference month
// ("fatorgerador", MMYYYY).
//
// Decimals use the comma; the document has no XML declaration and no indentation.
// Nothing is refused: problems become alerts, and values longer than their maximum
// are written whole with a length alert. Writing sets NFSe->InfID.ID to the digits of
// the RPS number followed by its series.
//
// The family's ABRASF layouts (2.03 and 2.04) have writers on the ABRASF version 2
// one, below.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ABRASFv2.GravarXml.hpp"
#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

class TNFSeW_SmarAPD : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  // Builds the "nfd" document into Document(); always true. Raises
  // EVexaNFSeException without an invoice or a provider.
  bool GerarXml() override;

private:
  using TListaNos = std::vector<std::unique_ptr<TVexaXmlNode>>;

  // True when NFSe->Numero reads as a whole number above zero (text that is no
  // number counts as 0).
  bool NumeroNFSeInformado() const;
  // "O" for a taker in municipality 9999999, else "F" for 11 digits of CPF/CNPJ and
  // "J" for anything else.
  std::string TipoPessoa() const;
  // "i" for nature of operation 400, else "false" for ISS not withheld (normal or
  // substitution) and "true" for the rest.
  std::string ImpostoRetido() const;
  // The alert "#54" when a list holds more than the layout's 10 entries.
  void AlertaOcorrencias(const char* Tag, int Quantidade);

  std::unique_ptr<TVexaXmlNode> Gerartbfatura();
  TListaNos Gerarfatura();
  std::unique_ptr<TVexaXmlNode> Gerartbservico();
  TListaNos Gerarservico();
};

// ABRASF 2.03: rates with two decimals, "Aliquota" always written (a zero rate as
// "0.00"), "ValTotTributos" when filled, never the service's "CodigoPais".
class TNFSeW_SmarAPD203 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

// ABRASF 2.04: rates with two decimals, "ValTotTributos" and
// "InformacoesComplementares" when filled, neither the service's nor the taker's
// "CodigoPais", and the taker group named "TomadorServico".
class TNFSeW_SmarAPD204 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

}  // namespace vexa
