// The Horus family: ABRASF version 1 over a SOAP 1.1 service of one vendor domain,
// where each municipality has its own host named by its alias. Served for every layout
// version.
//
// The service URI is "http://" + alias + "." + the vendor's domain + "/service?wsdl":
// the alias is "teste" in homologation and the municipality's Params key "AliasCidade"
// in production; the domain is the catalogue's NameSpace of the environment (usually in
// the provider section, ProNameSpace / HomNameSpace). Without either, or with an alias
// that is not a host label (letters, digits, hyphen) or a domain that is not a host
// name, nothing is sent and the operation records X999 naming the key.
//
// Each operation's body is "ser:" + the ABRASF request's root ("ser:EnviarLoteRpsEnvio",
// "ser" declared on the envelope with the service URI) holding "xml" with the message
// escaped whole; no header is sent. The action is the service URI, "#" and the root's
// name; the answer comes escaped in "return".
//
// Six operations: the asynchronous lot (the automatic mode; the component then polls
// the lot situation and queries the lot), the lot situation, the lot query, the query
// by RPS, the NFS-e query and the cancellation. The messages are in the ABRASF schema
// namespace ("http://www.abrasf.org.br/nfse.xsd"), the lot carries versao="1.00";
// nothing is signed.
#pragma once

#include <string>
#include <vector>

#include "Horus.GravarXml.hpp"
#include "Horus.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceHorus : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;

  // "teste" in homologation, the Params key "AliasCidade" in production.
  std::string GetAliasCidade() const;
  // The service URI of the municipality; raises EVexaNFSeFaltaCatalogo naming the
  // catalogue key (no correction: the value is there, to be mended) when the alias is no
  // host label or the domain no host name.
  std::string ServicoHorus() const;
  // The declaration xmlns:ser of the service URI.
  std::vector<std::string> GetNamespaces() override;
  // The service URI, "#", the operation's request root.
  std::string GetSoapAction(const TOperacaoFamilia& AOperacao) override;
};

class TVexaNFSeProviderHorus
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_Horus, TNFSeR_Horus, TVexaNFSeXWebserviceHorus> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;

  // The kit's configuration, then the lot's version attribute "versao".
  void Configuracao() override;
};

}  // namespace vexa
