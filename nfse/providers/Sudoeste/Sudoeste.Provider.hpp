// The Sudoeste family: ABRASF version 2.02 over SOAP 1.1 in the "def" wrapper
// (FamiliaDefABRASFv2: "def:" + the operation holding Nfsecabecmsg and Nfsedadosmsg,
// the catalogue's NameSpace as "def", an empty action). A cancellation needs its
// motive, the range query always names its final number. The service marks its answers
// with "@@RETORNO", which is taken out before they are read, and reports its errors in
// either the ABRASF names or its own (ErroID, ErroMensagem, ErroSolucao); every message
// is an error. Served for every layout version.
#pragma once

#include "Sudoeste.GravarXml.hpp"
#include "Sudoeste.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceSudoeste202 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
  // "@@RETORNO" taken out of the answer wherever it stands (a mark of the service, in
  // no document), then the family's clean-up.
  std::string TratarXmlRetornado(const std::string& aXML) override;
};

class TVexaNFSeProviderSudoeste202
    : public TVexaNFSeProviderFamilia<TNFSeW_Sudoeste202, TNFSeR_Sudoeste202, TVexaNFSeXWebserviceSudoeste202> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration; a cancellation requires its motive.
  void Configuracao() override;
  // The error elements of the list element (AListTag under RootNode, else RootNode
  // itself): its Erro children, else its ABRASF messages (AMessageTag), else the
  // element itself. Each gives one error (nothing when all three texts are empty):
  // Codigo or else ErroID, Mensagem or else ErroMensagem, Correcao or else ErroSolucao.
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                              const std::string& AListTag = "ListaMensagemRetorno",
                              const std::string& AMessageTag = "MensagemRetorno") override;
};

}  // namespace vexa
