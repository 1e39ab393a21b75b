// The WebISS family, in two layouts.
//
// Version 1 (catalogue without version, 1.00): ABRASF 1.00 over a .NET-style SOAP 1.1
// service (the vendor's "NfseServices.svc"). Every message is in the namespace
// NameSpaceMensagensWebISS (the ABRASF namespace without a file name, the target
// namespace of the vendor's schemas), and so is the header, "cabecalho" with versao and
// versaoDados "1.00". Each operation is an element named after it (RecepcionarLoteRps,
// ConsultarSituacaoLoteRps, ConsultarLoteRps, ConsultarNfsePorRps, ConsultarNfse,
// CancelarNfse) that declares CNameSpaceTempuri as its default namespace and holds
// "cabec" and "msg", header and message escaped whole; nothing is declared on the
// envelope. The SOAP action is CNameSpaceTempuri + "INfseServices/" + the element;
// the answer comes escaped in "<element>Result" of "<element>Response".
// The asynchronous lot is the only send mode (the component then polls the lot situation
// and queries the lot): another mode records X001. The vendor's schemas know the special
// regimes 1 to 4 only: an invoice with another one records X800 and nothing is sent. The lot is signed, its RPS are not;
// queries and cancellation travel unsigned. Each offered operation is validated against
// its own schema file of the vendor; the others ("***") record X001 with validation on.
//
// Version 2.02: ABRASF 2.02 over the standard ABRASF version 2 SOAP 1.1 wrapper (the
// vendor's "/ws/nfse.asmx"): "nfse:" + operation + "Request" holding nfseCabecMsg and
// nfseDadosMsg escaped whole, "nfse" declared on the envelope with the ABRASF web-service
// namespace, the SOAP action that namespace + "/" + the operation, answers escaped in
// "outputXML". RPS, lot, cancellation, unitary RPS and substitution are signed.
//
// The factory creates the version 1 classes for 1.00, the 2.02 classes for 2.02 and no
// provider for any other version.
#pragma once

#include "VexaNFSeXProviderFamiliaABRASF.hpp"
#include "WebISS.GravarXml.hpp"
#include "WebISS.LerXml.hpp"

namespace vexa {

// The namespace of the version 1 messages and of their header.
inline constexpr const char* NameSpaceMensagensWebISS = "http://www.abrasf.org.br/nfse";

// ---------------------------------------------------------------------------------------
// Version 1

class TVexaNFSeXWebserviceWebISS : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderWebISS
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_WebISS, TNFSeR_WebISS, TVexaNFSeXWebserviceWebISS> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;
  // The kit's configuration (the messages' namespace, the header rebuilt with it, the lot
  // and the unitary RPS signed, "***" for every schema), then at most 3 RPS in a unitary
  // send and the vendor's schema file of each operation the layout has.
  void Configuracao() override;
};

// ---------------------------------------------------------------------------------------
// Version 2.02

class TVexaNFSeXWebserviceWebISS202 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderWebISS202
    : public TVexaNFSeProviderFamilia<TNFSeW_WebISS202, TNFSeR_WebISS202, TVexaNFSeXWebserviceWebISS202> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
