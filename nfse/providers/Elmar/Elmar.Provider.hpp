// The Elmar family: ABRASF version 2.02 over plain HTTP POST ("application/xml", no
// SOAP envelope) with the header "Authorization: Bearer <access key>". Every operation
// goes to the catalogue's address followed by "/" + user + "/api/Rps/Xml/" + the
// issuer's CNPJ (both path segments percent-encoded). A send posts a bare "<LoteRps>"
// of the unsigned RPS (in the synchronous mode inside the standard wrapper, escaped);
// the other operations post the standard ABRASF version 2 wrapper. Nothing is signed
// or validated. Served for every layout version.
#pragma once

#include "Elmar.GravarXml.hpp"
#include "Elmar.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceElmar202 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
  // "Authorization: Bearer " + WSChaveAcesso (the base's Authorization rule does not run).
  void SetHeaders(THttpHeader& aHeaderReq) override;
};

class TVexaNFSeProviderElmar202
    : public TVexaNFSeProviderFamilia<TNFSeW_Elmar202, TNFSeR_Elmar202, TVexaNFSeXWebserviceElmar202> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;

  // The kit's, without schema validation and with the header of version "2.00".
  void Configuracao() override;
  // X002 / X003 only (no lot number, no minimum), then every RPS prepared for the lot.
  void PrepararEmitir(TNFSeEmiteResponse& Response) override;
  // "<LoteRps>" + the RPS + "</LoteRps>": no namespace, number, issuer or count.
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  // The ABRASF version 2 lot answer; an answer that yields no protocol, no NFS-e and no
  // message records X203: a send is never taken as accepted on an answer that says nothing.
  // An answer that is not XML records X999 with its text.
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // The kit's checks, then X119 without the user that goes into the path.
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;

  // "/" + user + "/api/Rps/Xml/" + CNPJ, each segment percent-encoded.
  std::string Caminho() const;

protected:
  std::unique_ptr<TVexaNFSeXWebservice> CriarCliente(TMetodo AMetodo, const std::string& AURL) override;
};

}  // namespace vexa
