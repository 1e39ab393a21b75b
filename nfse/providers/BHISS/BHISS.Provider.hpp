// The BHISS family (Belo Horizonte, Porto Alegre): ABRASF version 1 over the standard
// ABRASF web-service wrapper: each operation's body is "ws:" + operation + "Request"
// holding nfseCabecMsg and nfseDadosMsg, header and message each in a CDATA section;
// "ws" is declared on the envelope as the service namespace of the municipality's
// catalogue entry (ProNameSpace / HomNameSpace), which is also the stem of every SOAP
// action ("/RecepcionarLoteRps", ...); without it nothing is sent. Answers come in
// "outputXML". Every message is in the ABRASF namespace ".../nfse.xsd". Served for
// every layout version.
//
// Operations: the asynchronous lot (the automatic mode; LoteRps with Id="Lote_<n>" and
// versao="1.00"), the unitary GerarNfse of up to three RPS (meUnitario: the lot inside
// GerarNfseEnvio, signed on LoteRps, its answer holding ListaNfse or the service's
// messages), the lot situation, the lot query, the query by RPS, the NFS-e query always
// sent as a range (ConsultarNfseFaixaEnvio) and the cancellation. Each RPS, the lot,
// GerarNfse and the cancellation are signed. Line breaks in texts are "|".
#pragma once

#include <string>

#include "BHISS.GravarXml.hpp"
#include "BHISS.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceBHISS : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderBHISS
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_BHISS, TNFSeR_BHISS, TVexaNFSeXWebserviceBHISS> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;

  // The kit's configuration, then: at most 3 RPS per GerarNfse, GerarNfse signed on
  // LoteRps inside GerarNfseEnvio, the NFS-e query's root ConsultarNfseFaixaEnvio and
  // the lot's version attribute "versao".
  void Configuracao() override;
  // meUnitario: GerarNfseEnvio holding the lot (LoteRps with Id and versao, NumeroLote
  // as given, even empty, the issuer, QuantidadeRps, ListaRps); the kit otherwise.
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  // The range query for tcPorNumero and tcPorFaixa (X001 for any other kind, X105
  // without initial number): Prestador (Cnpj, InscricaoMunicipal), Faixa
  // (NumeroNfseInicial, NumeroNfseFinal when given, digits only) and Pagina.
  void PrepararConsultaNFSe(TNFSeConsultaNFSeResponse& Response) override;
};

}  // namespace vexa
