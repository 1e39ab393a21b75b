// The MegaSoft family: a reduced ABRASF version 2 layout under the vendor's own schema
// ("nfse_v01.xsd", data version "1.00") over SOAP 1.1. It issues one signed RPS per call
// ("ws:GerarNfseRequest") and queries an NFS-e by its RPS number; nothing else is
// offered (X001 before anything is sent). The web-service namespace ("ws", also the
// base of the actions) is the catalogue's NameSpace, the schema namespace of the
// messages and of the header its XMLNameSpace; both are required. Served for every
// layout version.
#pragma once

#include <optional>
#include <string>

#include "MegaSoft.GravarXml.hpp"
#include "MegaSoft.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceMegaSoft200 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderMegaSoft200
    : public TVexaNFSeProviderFamilia<TNFSeW_MegaSoft200, TNFSeR_MegaSoft200, TVexaNFSeXWebserviceMegaSoft200> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration; the two offered operations validated against
  // "nfse_v01.xsd", the DANFSe without the Simples Nacional option.
  void Configuracao() override;
  // The query by RPS loses the RPS's series and type (ConsultaRpsSoNumero) before the
  // kit's validation; a query without them records X800 and is not sent.
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;
};

// AEnvio with what stands between its first "<Serie>" and the first
// "</IdentificacaoRps>" after it taken out (the series and type the base writes after
// the number); nullopt when either is missing.
std::optional<std::string> ConsultaRpsSoNumero(const std::string& AEnvio);

}  // namespace vexa
