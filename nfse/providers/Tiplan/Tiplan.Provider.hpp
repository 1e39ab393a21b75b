// The Tiplan family, in two layouts over SOAP 1.1.
//
// Version 1 (TVexaNFSeProviderTiplan): ABRASF 1.00 in the "request element + inputXML"
// body form of the kit, in the Tiplan service namespace (CNameSpaceServicoTiplan,
// declared as the default namespace of each request element and the stem of every SOAP
// action): RecepcionarLoteRpsRequest, ConsultarSituacaoLoteRpsRequest,
// ConsultarLoteRpsRequest, ConsultarNfsePorRpsRequest, ConsultarNfseRequest,
// CancelarNfseRequest, the message escaped whole in "inputXML", the answer escaped in
// "outputXML". The lot is signed; the item code is written as digits. The asynchronous
// lot is the only send mode.
//
// Version 2.03 (TVexaNFSeProviderTiplan203): ABRASF 2.03 over the standard wrapper of
// version 2 in the ABRASF web-service namespace written with a trailing "/"
// (CNameSpaceServicoTiplan203, declared as "nfse" on the envelope; the SOAP action is
// that namespace followed by the operation): "nfse:<Operation>Request" holding
// "nfseCabecMsg" and "nfseDadosMsg", header and message escaped whole. The header is
// "cabecalho" with versao and versaoDados 2.03. The lot, the unitary RPS and the
// cancellation are signed; at most 3 RPS in one unitary send; the RPS declares the
// ABRASF version 2 namespace on InfDeclaracaoPrestacaoServico.
//
// The factory creates the version 1 classes for 1.00, the 2.03 classes for 2.03 and no
// provider for any other version.
#pragma once

#include "Tiplan.GravarXml.hpp"
#include "Tiplan.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

// The Tiplan service namespace of version 1 (the stem of its SOAP actions).
inline constexpr const char* CNameSpaceServicoTiplan = "http://www.nfe.com.br/";
// The ABRASF web-service namespace as the 2.03 service spells it (the stem of its
// SOAP actions).
inline constexpr const char* CNameSpaceServicoTiplan203 = "http://nfse.abrasf.org.br/";

// ---------------------------------------------------------------------------------------
// Version 1

class TVexaNFSeXWebserviceTiplan : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderTiplan
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_Tiplan, TNFSeR_Tiplan, TVexaNFSeXWebserviceTiplan> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;
};

// ---------------------------------------------------------------------------------------
// Version 2.03

class TVexaNFSeXWebserviceTiplan203 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderTiplan203
    : public TVexaNFSeProviderFamilia<TNFSeW_Tiplan203, TNFSeR_Tiplan203, TVexaNFSeXWebserviceTiplan203> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration, then at most 3 RPS in a unitary send.
  void Configuracao() override;
};

}  // namespace vexa
