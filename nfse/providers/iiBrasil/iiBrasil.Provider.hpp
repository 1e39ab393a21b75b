// The iiBrasil family: ABRASF version 2.04 over the standard SOAP 1.1 wrapper (the range
// query answered by "ConsultarNfsePorFaixaResposta"). It sends each RPS on its own by
// default, presents no client certificate on the connection, and appends to the unitary
// send, the query by RPS, the cancellation and the substitution an "Integridade"
// element: the SHA-512 (lower-case hex) of the message root's content reduced to the
// printable ASCII characters, followed by the issuer's access key. The service answers
// the unitary send and the query by RPS with a summary ("InformacoesNfse": number,
// series, verification code and the Base64 of the NFS-e's link), never the NFS-e
// itself. Served for every layout version.
#pragma once

#include "VexaNFSeXProviderFamiliaABRASF.hpp"
#include "iiBrasil.GravarXml.hpp"
#include "iiBrasil.LerXml.hpp"

namespace vexa {

class TVexaNFSeXWebserviceiiBrasil204 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
  // An answer that is not XML (a server's plain-text error) becomes one error message
  // with an empty code and that text; the family's clean-up otherwise.
  std::string TratarXmlRetornado(const std::string& aXML) override;
};

class TVexaNFSeProvideriiBrasil204
    : public TVexaNFSeProviderFamilia<TNFSeW_iiBrasil204, TNFSeR_iiBrasil204, TVexaNFSeXWebserviceiiBrasil204> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration; the issuer's identification in the lot.
  void Configuracao() override;

  // The "Integridade" element inserted before the end tag of the root of the unitary
  // send, the query by RPS, the cancellation and the substitution (computed over the
  // message as signed: it lies outside every signed element), then the kit's checks.
  // An empty access key records X124 and a message without the root's end tag X999;
  // nothing is sent then.
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;

protected:
  // Unitary send (other send modes: the version 2 base) and query by RPS: the messages
  // of the answer, then its "InformacoesNfse" (X202 without it) into the response's
  // number, series, verification code and link. No NFS-e is loaded or saved.
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;

private:
  void LerInformacoesNfse(TNFSeWebserviceResponse& Response, std::string& ACodigoVerificacao);
};

// The root element of the iiBrasil message of AMetodo that carries "Integridade";
// empty for the other operations.
std::string RaizComIntegridadeiiBrasil(TMetodo AMetodo);

}  // namespace vexa
