// Writers of the Giap family.
//
// TNFSeW_Giap writes the family's own document, which is both the RPS sent and, once
// the answer gave the NFS-e number, verification code and link, the local copy of the
// issued NFS-e:
//
//   <notaFiscal>                          no namespace, no prefix, no attribute
//     <dadosPrestador> dataEmissao (dd/mm/yyyy), im, numeroRps, and when filled loteRps,
//       numeroNota, codigoVerificacao, link
//     <dadosServico> the address where the service is provided: bairro, cep, cidade,
//       complemento (when filled), logradouro, numero, pais, uf
//     <dadosTomador> bairro, cep, cidade, complemento (when filled), documento (digits),
//       email, ie (digits, when filled), logradouro, nomeTomador, numero, pais,
//       tipoDoc ("F" for exactly 11 digits, else "J"), uf
//     <detalheServico> cofins, csll, deducaoMaterial, descontoIncondicional, inss, ir,
//       issRetido (the provider's code), item (aliquota, cnae when not zero, codigo
//       (digits of the service-list code, 0 when empty), descricao, valor), obs, pisPasep
//
// Amounts with two decimals and '.'; the rate as stored (a percentage), with two
// decimals, four with the municipality's Params "Aliquota4Casas". "obs" and "descricao"
// keep their text unfiltered, the component's line-break marker turned into the
// provider's line-break text. Problems are alerts; every element is still written.
#pragma once

#include <memory>

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

class TVexaXmlNode;

class TNFSeW_Giap : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  // The base's settings, then the rate format (above).
  void Configuracao() override;
  // Builds the document into Document(); true. Raises EVexaNFSeException without an
  // invoice or a provider (the tax-retention code is the provider's).
  bool GerarXml() override;

private:
  std::unique_ptr<TVexaXmlNode> GerarDadosPrestador();
  std::unique_ptr<TVexaXmlNode> GerarDadosServico();
  std::unique_ptr<TVexaXmlNode> GerarDadosTomador();
  std::unique_ptr<TVexaXmlNode> GerarDetalheServico();
  std::unique_ptr<TVexaXmlNode> GerarItem();
};

}  // namespace vexa
