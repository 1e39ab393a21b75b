// The DSF family: the ABRASF layouts of version 1 (1.00) and of versions 2.00 and 2.03
// on the vendor's SOAP 1.1 service ("/notafiscal-ws/NotaFiscalSoap",
// "/notafiscal-abrasfv203-ws/NotaFiscalSoap"). The vendor's own "ISS Digital" layout is
// another family (ISSDSF, and ISSCampinas in Campinas).
//
// Version 1: every operation is "nfse:<Operation>V3" ("nfse" declared on the envelope
// with the ABRASF namespace "http://www.abrasf.org.br/nfse.xsd") holding "arg0" with the
// fixed header
//   <ns2:cabecalho versao="3" xmlns:ns2="http:/www.abrasf.org.br/nfse.xsd"><versaoDados>3</versaoDados></ns2:cabecalho>
// and "arg1" with the message, each in a CDATA section (split at "]]>"); an empty SOAP
// action; the answer in "return". The messages are in the namespace the service reads,
// written with a single slash after the scheme ("http:/www.abrasf.org.br/nfse.xsd"),
// from the start: the lot and the cancellation are signed in it and sent as signed.
// The lot carries the attribute "versao" ("1.00"); the rate and the federal taxes are
// always written.
//
// Versions 2.00 and 2.03: the ten operations of version 2, each "nfse:<Operation>"
// holding the message as XML, "nfse" declared with the ABRASF web-service namespace, no
// header and an empty SOAP action (FamiliaMensagemXmlABRASFv2). The messages are built,
// signed and sent without namespace declaration; the schema validation (when on)
// checks a copy whose root declares the ABRASF namespace. 2.00 signs the RPS and the
// lot and breaks lines in free texts with "&#xD;&#xA;"; 2.03 also signs the queries,
// the cancellation and the RPS of GerarNfse and of the substitution, and breaks lines
// with "\s\n".
//
// The factory creates the version 1 classes for 1.00, the 2.00 classes for 2.00 and the
// 2.03 classes for 2.03, and no provider for any other version.
#pragma once

#include <memory>
#include <string>

#include "DSF.GravarXml.hpp"
#include "DSF.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

// The ABRASF namespace as the version 1 service writes it, with one slash after the
// scheme.
inline constexpr const char* NameSpaceDSF = "http:/www.abrasf.org.br/nfse.xsd";
// The fixed header of version 1.
std::string CabecalhoDSF();

// ---------------------------------------------------------------------------------------
// Clients: the kit's, each on its version's description.

class TVexaNFSeXWebserviceDSF : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeXWebserviceDSF200 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeXWebserviceDSF203 : public TVexaNFSeXWebserviceDSF200 {
public:
  using TVexaNFSeXWebserviceDSF200::TVexaNFSeXWebserviceDSF200;
};

// ---------------------------------------------------------------------------------------
// Version 1

class TVexaNFSeProviderDSF : public TVexaNFSeProviderFamiliaV1<TNFSeW_DSF, TNFSeR_DSF, TVexaNFSeXWebserviceDSF> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;
  // The kit's configuration, then the lot's version attribute and the fixed header.
  void Configuracao() override;
};

// ---------------------------------------------------------------------------------------
// Versions 2.00 and 2.03

class TVexaNFSeProviderDSF200
    : public TVexaNFSeProviderFamilia<TNFSeW_DSF200, TNFSeR_DSF200, TVexaNFSeXWebserviceDSF200> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's checks and, when validation is on, the validation of the request's copy
  // in the ABRASF namespace; the request itself is left as signed.
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;
};

class TVexaNFSeProviderDSF203 : public TVexaNFSeProviderDSF200 {
public:
  using TVexaNFSeProviderDSF200::TVexaNFSeProviderDSF200;
  const TFamiliaABRASF& Familia() const override;

protected:
  std::unique_ptr<TVexaNFSeXWebservice> CriarCliente(TMetodo AMetodo, const std::string& AURL) override;
};

}  // namespace vexa
