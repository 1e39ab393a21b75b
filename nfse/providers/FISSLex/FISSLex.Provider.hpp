// The FISSLex family: ABRASF version 1 over one SOAP 1.1 service per operation, each at
// an address of its own in the installation's municipality catalogue (ProRecepcionar,
// ProConsultarSituacao, ProConsultarLote, ProConsultarNFSeRps, ProConsultarNFSe,
// ProCancelarNFSe and their Hom... keys). The request element "fiss:WS_<operation>.Execute"
// holds the data element ("fiss:Enviarloterpsenvio", ...); "fiss" is the namespace
// "FISS-LEX" declared on the envelope, and the SOAP actions are "FISS-LEXaction/AWS_" +
// the operation in capitals + ".Execute". The lot and the cancellation travel escaped;
// the four queries travel as XML without their ABRASF root (its children only, cut in
// the schema step). Answers come in elements whose names are in lower case after the
// first letter ("Consultarloterpsresposta", ...), read by the family. Served for every
// layout version; the lot is signed over the identifier attribute "id".
#pragma once

#include <memory>
#include <string>

#include "FISSLex.GravarXml.hpp"
#include "FISSLex.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceFISSLex : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
  // The lot and the cancellation escaped whole; the queries as they are.
  std::string MontarCorpo(const TOperacaoFamilia& AOperacao, const std::string& ACabecalho,
                          const std::string& AMSG) override;
};

class TVexaNFSeProviderFISSLex
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_FISSLex, TNFSeR_FISSLex, TVexaNFSeXWebserviceFISSLex> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;

  // The kit's, then the identifier "id" and "OutrasInformacoes" allowed.
  void Configuracao() override;
  // Every operation but the lot reception needs its own address: one the catalogue
  // leaves to the reception's (an absent key) raises EVexaDFeException naming the key
  // it lacks ("... (chave ProConsultarLote) ..."), so no query goes to the lot service.
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;
  // The kit's validation of the request as built; then, for the four queries, the
  // request becomes the children of its ABRASF root, whatever prefix or declarations
  // the root carries (validation on or off). A query whose root is not the expected one
  // records X800 naming it, and nothing is sent.
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;
  // X201 for an empty answer; Situacao "3", the messages, then Situacao from the root's
  // "SituacaoLoteRps" (also after errors; empty without it); the NFS-e of
  // "Consultarloterpsresposta"/"ListaNfse" ("CompNfse", else "ComplNfse", each through
  // its "tcCompNfse" children when it has any) into the invoices of their RPS, Situacao
  // "4" for each; X202 without the list, X203 without an NFS-e or for one that cannot be
  // read. No cancellation or substitution marks.
  void TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  // The invoice list emptied; X201; the messages; the node "Consultarnfserpsresposta"/
  // "CompNfse", else the root's "ComplNfse" (X203 without either), through its
  // "tcCompNfse" child when it has one, whose cancellation is read; with an NFS-e its
  // number, code, Id and date and the node loaded as a new invoice.
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  // The invoice list emptied; X201; the messages; each NFS-e of
  // "Consultarnfseresposta"/"ListaNfse" ("CompNfse", else "ComplNfse"; X202 / X203) loaded
  // as a new invoice, its Nfse taken through a "tcCompNfse" child when there is one.
  void TratarRetornoConsultaNFSe(TNFSeConsultaNFSeResponse& Response) override;
};

}  // namespace vexa
