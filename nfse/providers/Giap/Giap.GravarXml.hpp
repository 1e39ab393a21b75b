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

#include "ABRASFv1.GravarXml.hpp"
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

// Layout 1.01: the ABRASF version 1 RPS with the prefix "ns4" on every element (the RPS
// namespace declared for it on the root) and, for an invoice whose tpXML is txmlNFSe,
// the issued NFS-e as "ns4:CompNfse" / "ns4:Nfse" / "ns4:InfNfse" (no Id, no namespace
// declared): Numero, CodigoVerificacao, DataEmissao, IdentificacaoRps, DataEmissaoRps
// (the issue date again), NaturezaOperacao, OptanteSimplesNacional,
// IncentivadorCultural, Competencia, Servico, PrestadorServico (identification, name,
// trade name, address and, when there is one, contact), Tomador, OrgaoGerador (when
// set) and ConstrucaoCivil.
class TNFSeW_Giap101 : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;

  // The version 1 defaults, then every federal amount and the ISS always written, the
  // rate as a fraction unless Params say "NaoDividir100", the prefix "ns4" and the
  // taker group written even when empty.
  void Configuracao() override;
  // The CompNfse for an NFS-e, the version 1 RPS otherwise; an optant of the Simples
  // Nacional always gets its rate.
  bool GerarXml() override;

private:
  std::unique_ptr<TVexaXmlNode> GerarInfNfse();
  std::unique_ptr<TVexaXmlNode> GerarPrestadorServico();
  std::unique_ptr<TVexaXmlNode> GerarIdenticacaoPrestador();
  std::unique_ptr<TVexaXmlNode> GerarEnderecoPrestador();
  std::unique_ptr<TVexaXmlNode> GerarContatoPrestador();
  std::unique_ptr<TVexaXmlNode> GerarOrgaoGerador();
};

}  // namespace vexa
