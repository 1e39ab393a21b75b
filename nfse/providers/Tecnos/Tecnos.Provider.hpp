// The Tecnos family: ABRASF version 2.01 with the data version "20.01" over a generated
// SOAP 1.1 service, each operation an "m..." element in the service's default namespace
// holding the message escaped in "remessa". Its RPS layout is its own (Tecnos.GravarXml);
// lot and cancellation Ids are the vendor's, the lot query and the query by RPS carry the
// issuer's name, messages coded "A0000" are alerts, and the special regime and the
// withholding party have tables of their own. Served for every layout version.
#pragma once

#include "Tecnos.GravarXml.hpp"
#include "Tecnos.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

namespace platform {
class IVexaClock;
}

class TVexaNFSeXWebserviceTecnos201 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderTecnos201
    : public TVexaNFSeProviderFamilia<TNFSeW_Tecnos201, TNFSeR_Tecnos201, TVexaNFSeXWebserviceTecnos201> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;

  // The clock whose local year goes into the lot Id; nullptr: the machine's.
  platform::IVexaClock* Relogio = nullptr;

  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration, then the signed documents, the schema of each offered
  // operation and the cancellation's motive.
  void Configuracao() override;

  // An operation the service lacks (schema "***": the asynchronous lot, the test send,
  // the services-taken query) records X001 before anything is sent, whether or not
  // the requests are validated; the others are validated as the kit's.
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;

  // " Id=\"1" + the year + the issuer's CNPJ digits + the lot number's digits padded to
  // 16 + "\"" (written even without an identifier name).
  std::string DefinirIDLote(std::string_view ID) override;
  // " Id=\"" + the CNPJ digits + the NFS-e number's digits padded to 9 + "\"".
  std::string DefinirIDCancelamento(std::string_view CNPJ, std::string_view InscMunic,
                                    std::string_view NumNfse) override;

  // The two queries carry the issuer's name ("RazaoSocial", without accents) in their
  // provider identification, before its "InscricaoMunicipal".
  void GerarMsgDadosConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response, TNFSeParamsResponse& Params) override;
  void GerarMsgDadosConsultaporRps(TNFSeConsultaNFSeporRpsResponse& Response, TNFSeParamsResponse& Params) override;
  // The base's request with no second namespace on "InfPedidoCancelamento".
  void GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  // The component's configured municipality.
  std::string CodigoMunicipioCancelamento(const TInfCancelamento& AInf) override;
  // The base's reading of a send answer, whose notes are "CompNfse" / "tcCompNfse" /
  // "Nfse": a "CompNfse" without "tcCompNfse" ends the reading there.
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // "tcCompNfse" / "Nfse" in the send answer; "Nfse" in the queries' answers.
  TVexaXmlNode* NfseDoCompNfse(TVexaXmlNode* AComp) override;
  // A message with a text is an alert with the code "A0000", an error otherwise.
  bool VerificarAlerta(const std::string& ACodigo, const std::string& AMensagem,
                       const std::string& ACorrecao) override;
  bool VerificarErro(const std::string& ACodigo, const std::string& AMensagem,
                     const std::string& ACorrecao) override;

  std::string RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t) override;
  TnfseRegimeEspecialTributacao StrToRegimeEspecialTributacao(bool& ok, std::string_view s) override;
  std::string RegimeEspecialTributacaoDescricao(TnfseRegimeEspecialTributacao t) override;
  std::string ResponsavelRetencaoToStr(TnfseResponsavelRetencao t) override;
  TnfseResponsavelRetencao StrToResponsavelRetencao(bool& ok, std::string_view s) override;
  std::string ResponsavelRetencaoDescricao(TnfseResponsavelRetencao t) override;

private:
  bool FRespostaEnvio = false;  // a send answer is being read
  // "RazaoSocial" with the issuer's name (escaped, without accents) put into the
  // request's provider group, before its "InscricaoMunicipal" or, without one, last.
  void InserirRazaoSocial(std::string& AEnvio, const TNFSeParamsResponse& Params) const;
};

}  // namespace vexa
