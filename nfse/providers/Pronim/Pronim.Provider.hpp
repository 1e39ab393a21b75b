// The Pronim family: the ABRASF layouts of version 1 (1.00, the catalogue's rows carry
// no version) and of versions 2.02 and 2.03, over the vendor's .NET-style SOAP 1.1
// service ("/NFSe.Portal.Integracao/Services.svc", also "/NFSEWS/Services.svc").
//
// Every operation is an element "tem:<Operation>" holding "tem:xmlEnvio" with the
// message - escaped whole in version 1, in a CDATA section in 2.02 and 2.03 - and the
// envelope carries, as XML in its soapenv:Header, the fixed header block
//   <tem:cabecalho versao="1.00"><tem:versaoDados>1.00</tem:versaoDados></tem:cabecalho>
// (versao 202 / versaoDados 2.02, versao 203 / versaoDados 2.03 in version 2). The
// prefix "tem" is declared on the envelope with the service namespace of the
// municipality's catalogue entry (ProNameSpace / HomNameSpace, "http://tempuri.org/"),
// and the SOAP action is that namespace + "INFSEGeracao/<Operation>" for the lots,
// GerarNfse, the cancellation and the substitution, + "INFSEConsultas/<Operation>" for
// the queries. The answer comes in "<Operation>Result" (GerarNfse: "GerarNfseResponseResult").
//
// The service reads the messages without a namespace declaration: every message, and
// the RPS inside it, is built without one, then signed and sent as built - what is
// signed is what is sent. The schema validation (when on) checks a copy whose root
// declares the ABRASF namespace of the version, the namespace the messages are in for
// the official schema.
//
// Version 1: the asynchronous lot (signed, its RPS not; identified by "id"), the lot
// situation, the lot query, the query by RPS, the NFS-e query and the cancellation;
// no client certificate. Versions 2.02 and 2.03: the ten operations of version 2, with
// the lot, the unitary RPS and the cancellation signed.
//
// The factory creates the version 1 classes for 1.00, the 2.02 classes for 2.02 and
// 2.03 (2.03 differs only in its versions), and no provider for any other version.
#pragma once

#include <string>

#include "Pronim.GravarXml.hpp"
#include "Pronim.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

// The header block of the given versions ("1.00" and "1.00" in version 1).
std::string CabecalhoPronim(const std::string& AVersao, const std::string& AVersaoDados);

// ---------------------------------------------------------------------------------------
// Clients

// The kit's client with the header argument sent as XML in the SOAP header instead of
// in the body.
class TVexaNFSeXWebservicePronim : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;

  // The body without the header, which is kept for GetCabecalhoSoap.
  std::string MontarCorpo(const TOperacaoFamilia& AOperacao, const std::string& ACabecalho,
                          const std::string& AMSG) override;
  // The header of the operation being built.
  std::string GetCabecalhoSoap() override;

private:
  std::string FCabecalho;
};

class TVexaNFSeXWebservicePronim202 : public TVexaNFSeXWebservicePronim {
public:
  using TVexaNFSeXWebservicePronim::TVexaNFSeXWebservicePronim;
};

// ---------------------------------------------------------------------------------------
// Version 1

class TVexaNFSeProviderPronim
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_Pronim, TNFSeR_Pronim, TVexaNFSeXWebservicePronim> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;
  // The kit's configuration (the lot signed, no client certificate), then the
  // identifier "id", the messages without namespace declaration and the header block.
  void Configuracao() override;
  // The kit's checks and, when validation is on, the validation of the request's copy
  // in the ABRASF version 1 namespace (CopiaParaValidacao); the request itself is left
  // as signed.
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;
  // AEnvio with the ABRASF version 1 namespace declared on its root.
  std::string CopiaParaValidacao(const std::string& AEnvio) const;
};

// ---------------------------------------------------------------------------------------
// Versions 2.02 and 2.03

class TVexaNFSeProviderPronim202
    : public TVexaNFSeProviderFamilia<TNFSeW_Pronim202, TNFSeR_Pronim202, TVexaNFSeXWebservicePronim202> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration (versions, the lot, the unitary RPS and the cancellation
  // signed), then the messages without namespace declaration and the header block of
  // the versions.
  void Configuracao() override;
  // As version 1's, in the ABRASF version 2 namespace.
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;
  std::string CopiaParaValidacao(const std::string& AEnvio) const;
};

// Version 2.03: the description of 2.02 with its versions "2.03" and "203".
class TVexaNFSeProviderPronim203 : public TVexaNFSeProviderPronim202 {
public:
  using TVexaNFSeProviderPronim202::TVexaNFSeProviderPronim202;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
