// The Centi family: ABRASF version 2.02 messages in the Centi schema namespace (the
// catalogue's XMLNameSpace, required), each posted as the "xml" member of a JSON
// document beside the issuer's portal user and password ({"xml": ..., "usuario": ...,
// "senha": ...}, content type "application/json", no SOAP action header) to the
// operation's own address. The service offers the unitary send, the query by RPS and
// the cancellation only; a send in automatic mode is a unitary send. The family builds
// its own cancellation request, reads the three answers itself (the RPS number of an
// NFS-e is the text of its IdentificacaoRps; a cancellation is confirmed by the NFS-e's
// Status "3"), converts the ISS retention and yes/no codes its own way and reads NFS-e
// with a reader of its own. Served for every layout version.
#pragma once

#include <string>
#include <string_view>

#include "Centi.GravarXml.hpp"
#include "Centi.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

// The kit's JSON client; the action text, which only the transmission events see, ends
// in "Homologacao" outside production. Saved requests show user and password masked.
class TVexaNFSeXWebserviceCenti202 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
  std::string GetSoapAction(const TOperacaoFamilia& AOperacao) override;
  std::string MascararCredenciais(const std::string& ATexto) override;
};

class TVexaNFSeProviderCenti202
    : public TVexaNFSeProviderFamilia<TNFSeW_Centi202, TNFSeR_Centi202, TVexaNFSeXWebserviceCenti202> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration; no NFS-e query after a cancellation, the verification code
  // required to cancel, and only the three services of the family marked offered.
  void Configuracao() override;

  // stRetencao "1", stNormal "2", any other value "".
  std::string SituacaoTributariaToStr(TnfseSituacaoTributaria t) override;
  // "1" retained, "0" normal, "2" substitution, "" none; any other text normal (ok false).
  TnfseSituacaoTributaria StrToSituacaoTributaria(bool& ok, std::string_view s) override;
  // "S" yes, "N" and "" no; any other text yes (ok false).
  TnfseSimNao StrToSimNao(bool& ok, std::string_view s) override;
  // "1 - Sim", "0 - Não", "2 - Substituição"; "" for any other value.
  std::string SituacaoTributariaDescricao(TnfseSituacaoTributaria t) override;

protected:
  // CancelarNfseEnvio/Pedido/InfPedidoCancelamento (no Id attribute) with the NFS-e's
  // identification (number, issuer, configured municipality, verification code, the
  // trimmed reason when given, the NFS-e key as Id) and the cancellation code.
  void GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  // X204 unless the NFS-e returned has Status "3"; no proof file is written.
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
};

}  // namespace vexa
