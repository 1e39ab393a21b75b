// The SigCorp family, two layout versions with two different services:
// - 2.03: a generated SOAP 1.1 service ("tem:" + operation holding header and message
//   escaped, the default service namespace, action = that namespace + operation,
//   answers under operation + "Result"); the cancellation is "CancelaNota" and its
//   answer has a layout of its own (RetCancelamento / NfseCancelamento / Cancelamento /
//   Confirmacao); no client certificate; dates of answers in the order the Params key
//   "FormatoData" chooses, the lot receipt date always month first.
// - 2.04: namespace ("ws") and action (SoapAction, or the namespace, + "#" +
//   operation) from the catalogue; the Params key "SubVersao" 1 sends
//   "ws:<Op>Request" with header and message escaped, any other value "ws:<Op>" with
//   the message in CDATA inside "xml" and no header; the lot's provider wrapped in
//   "Prestador", the range query always with its final number.
// Both write line breaks of the discrimination as "|". No other version is served.
#pragma once

#include "SigCorp.GravarXml.hpp"
#include "SigCorp.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceSigCorp203 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderSigCorp203
    : public TVexaNFSeProviderFamilia<TNFSeW_SigCorp203, TNFSeR_SigCorp203, TVexaNFSeXWebserviceSigCorp203> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration, then the date orders of the answers.
  void Configuracao() override;
  // The date orders taken again from the Params in force.
  void IniciarOperacao() override;
  // X209 without RetCancelamento, X210 without its NfseCancelamento, X204 without its
  // Cancelamento / Confirmacao; the date and the echoed request read from the
  // confirmation. No cancellation proof is saved.
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;

private:
  void DefinirFormatosData();
};

// The action of a 2.04 operation: the catalogue's SoapAction of the environment in use
// (its NameSpace when there is none) + "#" + the row's action.
class TVexaNFSeXWebserviceSigCorp204 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
  std::string GetSoapAction(const TOperacaoFamilia& AOperacao) override;
};

class TVexaNFSeProviderSigCorp204
    : public TVexaNFSeProviderFamilia<TNFSeW_SigCorp204, TNFSeR_SigCorp204, TVexaNFSeXWebserviceSigCorp204> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  // The description of the body form the municipality's "SubVersao" chooses.
  const TFamiliaABRASF& Familia() const override;
  void Configuracao() override;
};

}  // namespace vexa
