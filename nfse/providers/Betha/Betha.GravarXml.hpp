// RPS writers of the Betha family.
//
// Version 1 (TNFSeW_Betha): the ABRASF version 1 writer with the item code as digits,
// OutrasInformacoes and the taker's InscricaoEstadual when set, ValorIssRetido after
// ValorLiquidoNfse only, the rate always written for an issuer in the Simples Nacional,
// and Betha's payment condition as the last child of InfRps:
//   <CondicaoPagamento><Condicao>A_PRAZO</Condicao><QtdParcela>2</QtdParcela>
//     <Parcelas><Parcela>1</Parcela><DataVencimento>05/03/2024</DataVencimento>
//     <Valor>50.00</Valor></Parcelas>...</CondicaoPagamento>
// Condicao is the note's own condition in Betha's codes (A_VISTA, NA_APRESENTACAO,
// A_PRAZO, CARTAO_DEBITO, CARTAO_CREDITO; a condition Betha has no code for is paid at
// once: A_VISTA); QtdParcela and the instalments follow when the note has instalments
// (QtdParcela above 0). More than 10 instalments are all written, with one alert.
// Each RPS is signed on its own and then sent inside the lot's envelope, so it is
// written in the namespace context it has there: with SubVersao 1 in the Betha namespace
// (the provider's RPS namespace), otherwise in no namespace with the envelope's prefix
// declared on Rps; its signature then verifies in the lot as well as alone.
// Its INI form adds the sections "CondicaoPagamento" (QtdParcela, Condicao; written when
// there are instalments or the condition is not A_VISTA) and "Parcelas01".. (Parcela,
// DataVencimento, Valor).
//
// Version 2.02 (TNFSeW_Betha202): the ABRASF version 2 writer with the item code as
// digits, no country of the service, ResponsavelRetencao only for a retained ISS, the
// taker's CodigoPais only for a taker abroad (municipality 9999999), and the declaration
// identified by "rps" + the digits of the RPS number.
#pragma once

#include "ABRASFv1.GravarXml.hpp"
#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TVexaNFSeXConfigParams;

// The namespace of Betha's messages and SOAP bodies (the target namespace of its schemas).
inline constexpr const char* NameSpaceBetha = "http://www.betha.com.br/e-nota-contribuinte-ws";
// The prefix of that namespace in the version 1 envelope of every SubVersao but 1.
inline constexpr const char* PrefixoEnvelopeBetha = "ns3";

// The Params key "SubVersao" as an integer; 0 when it is absent or not a number.
int SubVersaoBetha(const TVexaNFSeXConfigParams& AParams);

class TNFSeW_Betha : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;

  // The most instalments the service takes in one RPS.
  static constexpr int MaxParcelas = 10;

  bool GerarXml() override;
  void Configuracao() override;
  std::unique_ptr<TVexaXmlNode> GerarCondicaoPagamento() override;
  TListaNos GerarParcelas() override;
  void GerarINISecaoCondicaoPagamento(TMemIniFile& AINIRec) override;
  void GerarINISecaoParcelas(TMemIniFile& AINIRec) override;
};

class TNFSeW_Betha202 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;

  bool GerarXml() override;
  void Configuracao() override;
  void DefinirIDDeclaracao() override;
};

}  // namespace vexa
