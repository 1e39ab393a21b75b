// The SilTecnologia family, in two layouts over SOAP 1.1: every message goes in a CDATA
// section inside "xml" of the operation's element, with an empty SOAP action; the
// operation's prefix is declared on the envelope with the ABRASF web-service namespace
// (CNameSpaceWebServiceABRASF, without a trailing "/"). Answers come in "return".
//
// Version 1 (TVexaNFSeProviderSilTecnologia): ABRASF 1.00 with the prefix "ns2":
// recepcionarLoteRps, consultarSituacaoLoteRPS, consultarLoteRps, consultarNFSePorRPS,
// consultarNfse, cancelarNfse (whose answer is the "return" element itself). The lot is
// signed over the whole message; no client certificate on the connection. The
// asynchronous lot is the only send mode.
//
// Version 2.03 (TVexaNFSeProviderSilTecnologia203): ABRASF 2.03 with the prefix "nfse"
// and the ten operations of the version 2 layout in lower camel case (recepcionarLoteRps,
// ...); the header is never sent. The lot, the RPS of the unitary send and of the
// substitution, the queries and the cancellation are signed. A failed send whose answer
// is a plain-text "return" gets that text as one more error, with an empty code.
//
// The factory creates the version 1 classes for 1.00, the 2.03 classes for 2.03 and no
// provider for any other version.
#pragma once

#include "SilTecnologia.GravarXml.hpp"
#include "SilTecnologia.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

// ---------------------------------------------------------------------------------------
// Version 1

class TVexaNFSeXWebserviceSilTecnologia : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderSilTecnologia
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_SilTecnologia, TNFSeR_SilTecnologia,
                                        TVexaNFSeXWebserviceSilTecnologia> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;
};

// ---------------------------------------------------------------------------------------
// Version 2.03

class TVexaNFSeXWebserviceSilTecnologia203 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderSilTecnologia203
    : public TVexaNFSeProviderFamilia<TNFSeW_SilTecnologia203, TNFSeR_SilTecnologia203,
                                      TVexaNFSeXWebserviceSilTecnologia203> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;

  // The version 2 reading; then the text of the answer's "return" element as one more
  // error with an empty code, when the reading recorded an error and the answer holds
  // such an element with text, or when the answer is that element alone (the service
  // answered with its own text: no success, even for an asynchronous lot).
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
};

}  // namespace vexa
