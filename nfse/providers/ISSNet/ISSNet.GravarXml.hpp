// RPS writer of the ISSNet family, version 1 layout: the ABRASF version 1 writer with
// every element under the prefix "tc", the item code as digits without a leading zero
// (105 for 01.05; unchanged with "NaoFormatarItemServico" in the municipality's Params),
// the rate as a fraction (0.05 for 5 %; a percentage with "NaoDividir100"), the federal
// withholdings, the ISS and the rate written even when zero, the construction group as
// the vendor's schema names it, "ContrucaoCivil" (ABRASFv1.ContrucaoCivil.hpp), and
// three groups of its own: the provider as "CpfCnpj" and "InscricaoMunicipal", the
// taker's municipality and state as "Cidade" and "Estado" (never a country), and the
// service's municipality as "MunicipioPrestacaoServico".
//
// RPS writer of the ISSNet family, layout 2.04 (TNFSeW_ISSNet204): the ABRASF version 2
// writer of that version (taker group "TomadorServico", rate with two decimals) with the
// municipality's tax code and the NBS code when filled, the description and the
// service's municipality after them, the complementary information when filled, and no
// country code, except the service's for a taker abroad (municipality "9999999" or
// state "EX") whose ISS is exported or exigible. For an optant of the Simples Nacional or
// an individual micro-entrepreneur the rate and the ISS value are always written when the
// municipality's Params hold "TagAliquotaObrigSN" and "TagValorISSObrigSN".
#pragma once

#include "ABRASFv1.ContrucaoCivil.hpp"
#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_ISSNet : public TNFSeW_ABRASFv1ContrucaoCivil {
public:
  using TNFSeW_ABRASFv1ContrucaoCivil::TNFSeW_ABRASFv1ContrucaoCivil;

  void Configuracao() override;
  std::unique_ptr<TVexaXmlNode> GerarPrestador() override;
  std::unique_ptr<TVexaXmlNode> GerarServicoCodigoMunicipio() override;
  // "Cidade" and "Estado"; the country's place stays empty.
  TListaNos GerarCodigoMunicipioUF() override;
};

class TNFSeW_ISSNet204 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;

  void Configuracao() override;
  // The switches that depend on the invoice, then the version 2 writer.
  bool GerarXml() override;
};

}  // namespace vexa
