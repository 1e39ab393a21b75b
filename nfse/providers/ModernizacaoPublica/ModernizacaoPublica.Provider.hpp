// The ModernizacaoPublica family: ABRASF version 2.02 over SOAP 1.1 in the "def"
// wrapper (FamiliaDefABRASFv2: "def:" + the operation holding Nfsecabecmsg and
// Nfsedadosmsg, the catalogue's NameSpace as "def", an empty action), without a client
// certificate. The lot, its RPS, the unitary RPS and the cancellation are signed; a
// cancellation needs its motive (X110 and nothing sent without one). The service
// reports its errors as Erro elements (ErroID, ErroMensagem, ErroSolucao). Served for
// every layout version.
#pragma once

#include "ModernizacaoPublica.GravarXml.hpp"
#include "ModernizacaoPublica.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceModernizacaoPublica202 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderModernizacaoPublica202
    : public TVexaNFSeProviderFamilia<TNFSeW_ModernizacaoPublica202, TNFSeR_ModernizacaoPublica202,
                                      TVexaNFSeXWebserviceModernizacaoPublica202> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration; a cancellation requires its motive.
  void Configuracao() override;
  // Each Erro of the list element (AListTag under RootNode, else RootNode itself), in
  // order, one error with Codigo ErroID, Descricao ErroMensagem and Correcao
  // ErroSolucao, whatever is empty; then the ABRASF messages by the base rule, so that
  // an answer the service gives in the standard form is not taken as accepted.
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                              const std::string& AListTag = "ListaMensagemRetorno",
                              const std::string& AMessageTag = "MensagemRetorno") override;
};

}  // namespace vexa
