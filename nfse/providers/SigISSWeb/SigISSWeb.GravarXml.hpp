// Writer of the SigISSWeb family's layout: one invoice as a flat "notafiscal" document
// (no namespace, no attributes, no signature) whose children carry snake-case names.
// The invoice block is always written; the construction block only when the
// construction address has a street, the intermediary block only when the
// intermediary has a CPF/CNPJ. Amounts are written with a decimal comma
// ("1500,50"), dates as "dd/mm/yyyy". A line break of the description is written as
// the provider's line-break text ("|"). The taker's "pessoa_destinatario" is the kind
// its document states (TIdentificacao::PessoaFisica: "F" for a CPF, "J" for a CNPJ,
// else by Tipo).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

class TNFSeW_SigISSWeb : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  // Builds the document into Document(); always true. Raises EVexaNFSeException
  // without an invoice.
  bool GerarXml() override;
  // The base defaults, then the decimal comma.
  void Configuracao() override;

private:
  // One text element appended to ANo (required unless AOcorrencia says otherwise).
  void Texto(TVexaXmlNode& ANo, const char* ATag, int16_t AMin, int16_t AMax, const std::string& AValor,
             int16_t AOcorrencia = 1);
  void GerarNotaFiscal(TVexaXmlNode& ARaiz);
  void GerarConstrucaoCivil(TVexaXmlNode& ARaiz);
  void GerarIntermediario(TVexaXmlNode& ARaiz);
};

}  // namespace vexa
