// Writer of the Infisc family's own layout: root "NFS-e" holding "infNFSe" (version
// attribute from the provider's VersaoDados) with the identification and invoice key
// ("Id"), the provider ("emit" in 1.0, "prest" in 1.1), the customer ("TomS"), the
// construction site, the carrier, one "det" per service item, the expenses (1.1),
// the totals with withholdings and ISS, the payment plan and the additional text.
//
// Both versions share the section builders; each difference is a test of FPVersao,
// set by Configuracao. Nothing is refused: problems become alerts, and values longer
// than their maximum are written whole with a length alert. Writing stores the
// invoice key in NFSe->refNF and NFSe->Numero in NFSe->InfID.ID.
//
// The family's ABRASF version 2 servers take the RPS of the ABRASF writer with the
// taker's country code always written: 2.01 without namespace on "Rps" and its own
// RPS identifier, 2.03 in the service namespace with two-decimal rates.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ABRASFv2.GravarXml.hpp"
#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

struct TItemServicoCollectionItem;

// Layout 1.0.
class TNFSeW_Infisc : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  // Builds the whole document into Document(); always true.
  bool GerarXml() override;
  // The base defaults, then version 1.0.
  void Configuracao() override;
  // An item's description ends with this text, its service-list code and ")".
  static constexpr std::string_view kClassificacao = " (Class.: ";

protected:
  TVersaoNFSe FPVersao = ve100;

private:
  using TListaNos = std::vector<std::unique_ptr<TVexaXmlNode>>;

  bool Versao100() const { return FPVersao == ve100; }
  // A list longer than the layout's 999 occurrences is written whole, with an alert.
  void AlertaOcorrencias(const char* Tag, int Quantidade);
  bool SimplesNacional() const;
  // The 39-character invoice key: state code ("-1" for an abbreviation outside the
  // states table, compared exactly), the provider's CNPJ digits (14), the model, the
  // series in upper case (3), the number (9) and cNFSe (9), each zero-filled or cut
  // to its width.
  std::string ChaveNFSe() const;
  // The item's description, without a leading "<cServ> - " (the reader's display
  // form), with " (Class.: <code>)" when the item has a service-list code.
  std::string DescricaoItem(const TItemServicoCollectionItem& Item) const;

  std::unique_ptr<TVexaXmlNode> GerarinfNFSe();
  std::unique_ptr<TVexaXmlNode> GerarID();
  std::unique_ptr<TVexaXmlNode> GerarEmitente();
  std::unique_ptr<TVexaXmlNode> GerarEnderecoEmitente();
  std::unique_ptr<TVexaXmlNode> GerarTomador();
  std::unique_ptr<TVexaXmlNode> GerarEnderecoTomador();
  std::unique_ptr<TVexaXmlNode> GerarDadosdaObra();
  std::unique_ptr<TVexaXmlNode> GerarTransportadora();
  TListaNos GerarDetalhamento();
  std::unique_ptr<TVexaXmlNode> GerarServico(int Indice);
  std::unique_ptr<TVexaXmlNode> GerarISSST(int Indice);
  std::unique_ptr<TVexaXmlNode> GerarDespesas();
  TListaNos GerarDespesa();
  std::unique_ptr<TVexaXmlNode> GerarTotal();
  std::unique_ptr<TVexaXmlNode> GerarRetencao();
  std::unique_ptr<TVexaXmlNode> GerarISS();
  std::unique_ptr<TVexaXmlNode> GerarCobrancav100();
  TListaNos GerarDuplicatasv100();
  std::unique_ptr<TVexaXmlNode> GerarCobrancav110();
  TListaNos GerarDuplicatasv110();
  std::unique_ptr<TVexaXmlNode> GerarObservacoes();
  // infAdicLT, the infAdic pieces and infAdicAT (version 1.1).
  TListaNos GerarInformacoesAdicionais();

  // Running sums of the items' ISS bases and amounts, written in the ISS group.
  double FPdTotBCISS = 0;
  double FPdTotISS = 0;
};

// Layout 1.1: differs only in its configuration.
class TNFSeW_Infisc101 : public TNFSeW_Infisc {
public:
  using TNFSeW_Infisc::TNFSeW_Infisc;
  void Configuracao() override;
};

// ABRASF 2.01: "Rps" without namespace; InfID.ID "rps" + RPS number (as it is) +
// series (not written as an attribute: GerarIDRps stays off).
class TNFSeW_Infisc201 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
  void DefinirIDRps() override;
};

// ABRASF 2.03: "Rps" in the RPS message's namespace, rates with two decimals.
class TNFSeW_Infisc203 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

}  // namespace vexa
