// The TcheInfo family: ABRASF version 2.04 over SOAP 1.1, one RPS at a time, with three
// operations (the unitary send, the RPS query and cancellation), each the element
// "nfse:NfseWebService.<OPERATION>" holding "nfse:Nfsecabecmsg" and "nfse:Nfsedadosmsg"
// with header and message escaped; the action is the ABRASF schema namespace followed by
// "action/ANFSEWEBSERVICE.<OPERATION>". The family's header names the municipality
// ("9999999" outside production), the issuer's login and password (both required), and
// is built for each request from the configuration in force. No Id attributes, no client
// certificate; the unitary RPS and the cancellation are signed. Served for every layout
// version.
#pragma once

#include "TcheInfo.GravarXml.hpp"
#include "TcheInfo.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceTcheInfo204 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;

  // <cabecalho versao="1.00" xmlns="<ABRASF>"><versaoDados>2.04</versaoDados><CodigoIBGE>
  // municipality or 9999999</CodigoIBGE><CpfCnpj>login</CpfCnpj><Token>password</Token>
  // </cabecalho>, login and password escaped.
  std::string CabecalhoDaRequisicao(const std::string& ACabecalho) override;
};

class TVexaNFSeProviderTcheInfo204
    : public TVexaNFSeProviderFamilia<TNFSeW_TcheInfo204, TNFSeR_TcheInfo204, TVexaNFSeXWebserviceTcheInfo204> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration; the lot's issuer in a "Prestador" group.
  void Configuracao() override;
};

}  // namespace vexa
