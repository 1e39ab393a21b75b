// The Adm family: ABRASF version 2.01 under the vendor's schema namespace (the
// catalogue's XMLNameSpace) over a SOAP 1.1 service in the catalogue's NameSpace, with an
// empty SOAP action. The service wants the issuer's access key, authorisation key and
// user inside the message: a "Key", "Auth", "RequestId" block after the issuer's
// identification in a lot (which also asks for "<Resposta>1</Resposta>"), at the end of
// the issuer's "Prestador" in queries and before "CodigoMunicipio" in a cancellation.
// Every message is signed with its block in place. Served for every layout version.
#pragma once

#include "Adm.GravarXml.hpp"
#include "Adm.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceAdm201 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderAdm201
    : public TVexaNFSeProviderFamilia<TNFSeW_Adm201, TNFSeR_Adm201, TVexaNFSeXWebserviceAdm201> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;

  // The credentials block: "Key" (access key), "Auth" (authorisation key), "RequestId"
  // (user), values escaped.
  std::string BlocoCredenciais() const;
  std::string TextoNaMensagem(TMetodo AMetodo, TPontoMensagem APonto, const std::string& APrefixoTS) override;
  // The vendor's schema need not know the block: a copy of the request without it is
  // validated; the request stays as signed.
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;
};

}  // namespace vexa
