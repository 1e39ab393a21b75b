// The Tributus family: ABRASF version 2.04 over SOAP 1.1, each operation the element
// "api:<Operation>Request" holding "nfseCabecMsg" and "nfseDadosMsg" with header and
// message in CDATA sections. The service's API URI (namespace "api" and the base of the
// actions) is "https://" + the host of the operation's catalogue address + "/nfse/api/";
// the queries, cancellation and substitution also declare "xd" for XML signatures. The
// issuer's authorisation key (required) travels, trimmed and percent-encoded, as the
// query parameter "tokenAuth" of every address; logs and saved files show it masked.
// Id attributes are named "id"; RPS, lot, cancellation and the RPS of the unitary send
// and of a substitution are signed. Served for every layout version.
#pragma once

#include "Tributus.GravarXml.hpp"
#include "Tributus.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceTributus204 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;

  // "https://" + the host (and port) of the address + "/nfse/api/".
  std::string UriApi() const;
  // "api" bound to UriApi, then the operation's own declarations.
  std::vector<std::string> GetNamespaces() override;
  std::string GetSoapAction(const TOperacaoFamilia& AOperacao) override;
};

class TVexaNFSeProviderTributus204
    : public TVexaNFSeProviderFamilia<TNFSeW_Tributus204, TNFSeR_Tributus204, TVexaNFSeXWebserviceTributus204> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration; the lot's issuer in a "Prestador" group.
  void Configuracao() override;

protected:
  // The client on the operation's address with "tokenAuth" = the key.
  std::unique_ptr<TVexaNFSeXWebservice> CriarCliente(TMetodo AMetodo, const std::string& AURL) override;
};

// AURL with the query parameter "tokenAuth" = AChave trimmed and percent-encoded.
std::string EnderecoComTokenAuth(const std::string& AURL, const std::string& AChave);

}  // namespace vexa
