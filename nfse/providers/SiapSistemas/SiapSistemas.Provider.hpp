// The SiapSistemas family: ABRASF version 2.03 on one service per municipality, whose
// operations are procedures ("nfse:RecepcionarLoteRps.Execute") holding the fixed
// header "nfse:Cabecalho" and the message as they are. The "nfse" namespace is the
// municipality's alias (Params "AliasCidade", required) followed by "RPS", the actions
// the alias, "RPSaction/" and the procedure. Its requests have lower-case roots
// ("nfse:Enviarloterpsenvio"), its lot an Id and a Versao element after the RPS list.
// Lots, the unitary send, the lot query and the cancellation; nothing is signed nor
// validated. Served for layout 2.03.
#pragma once

#include <string>
#include <vector>

#include "SiapSistemas.GravarXml.hpp"
#include "SiapSistemas.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceSiapSistemas203 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;

  // The value of the Params key "AliasCidade".
  std::string AliasCidade() const;
  // xmlns:nfse with the alias followed by "RPS".
  std::vector<std::string> GetNamespaces() override;
  // The alias, "RPSaction/" and the row's procedure.
  std::string GetSoapAction(const TOperacaoFamilia& AOperacao) override;
  // The procedure element holding the header and the message as they are.
  std::string MontarCorpo(const TOperacaoFamilia& AOperacao, const std::string& ACabecalho,
                          const std::string& AMSG) override;
};

class TVexaNFSeProviderSiapSistemas203
    : public TVexaNFSeProviderFamilia<TNFSeW_SiapSistemas203, TNFSeR_SiapSistemas203,
                                      TVexaNFSeXWebserviceSiapSistemas203> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration; the service's roots, its header, no version attribute on
  // the lot, no validation.
  void Configuracao() override;
  // A lot (asynchronous or synchronous): the root, then LoteRps with NumeroLote, the
  // issuer's document inside a "Cnpj" element (Cnpj or Cpf), its municipal
  // registration when set, QuantidadeRps, ListaRps, Id ("Lote_" + the lot number) and Versao.
  // Any other mode: the RPS list directly inside the root.
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
};

}  // namespace vexa
