// The DataSmart family: ABRASF version 2.02 over a SOAP 1.1 service in the RPC/encoded
// style, with a login instead of a client certificate. The body holds two sibling
// elements: the operation element ("dat:GerarNfse", ...), which only points to the
// second one with <parameters href="#1"/>, and the message element
// ("nfse:GerarNfseEnvio", ...) with id="1", which holds nfseCabecMsg and nfseDadosMsg
// (header and message escaped) and the login block Username / Password / Prefeitura.
// "dat" is the catalogue's NameSpace (required; the action is that namespace followed by
// the operation), "nfse" the ABRASF schema namespace. Prefeitura is the municipality's
// Params value AliasCidade in production (required there) and "BANCO_DEMONSTRACAO" in
// homologation. Unitary send, query by RPS, range query and cancellation; nothing is
// signed; the family reads the four answers itself. Served for every layout version.
#pragma once

#include "DataSmart.GravarXml.hpp"
#include "DataSmart.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TIndiceNotas;

class TVexaNFSeXWebserviceDataSmart202 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
  // "<Username>" user "</Username><Password>" password "</Password><Prefeitura>" alias
  // "</Prefeitura>", values escaped.
  std::string GetDadosUsuario() override;
  // The row's two elements as siblings (see above).
  std::string MontarCorpo(const TOperacaoFamilia& AOperacao, const std::string& ACabecalho,
                          const std::string& AMSG) override;
};

class TVexaNFSeProviderDataSmart202
    : public TVexaNFSeProviderFamilia<TNFSeW_DataSmart202, TNFSeR_DataSmart202, TVexaNFSeXWebserviceDataSmart202> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration; the login required instead of a certificate, and
  // OutrasInformacoes allowed.
  void Configuracao() override;

protected:
  // Every answer first passes the service's gate: an answer holding gerarNfseResponse
  // (or that is its GerarNfseResposta) carries the service's messages, which are read,
  // and nothing else. Then:
  // - send: each CompNfse of the answer gives the response's number, code and date
  //   (without time) and is loaded into the note sent from its RPS
  //   (Nfse/InfNfse/DeclaracaoPrestacaoServico/InfDeclaracaoPrestacaoServico/Rps/
  //   IdentificacaoRps: number, series, type, and the provider; each note takes one; a
  //   new note when none is left) and saved as received; a CompNfse without an RPS number
  //   is not loaded, and X203 is recorded when no CompNfse was loaded;
  // - query by RPS: the same for the first CompNfse, with DataCanc and
  //   "Nota Cancelada" from a NfseCancelamento/Confirmacao;
  // - range query (a page): each CompNfse with its NFS-e into a new note, the response's
  //   number not set;
  // - cancellation: cancelarNfseResponse (X209 without), its
  //   CancelarNfseResposta/RetCancelamento/NfseCancelamento (X210 without) and its
  //   Confirmacao (X204 without) into RetCancelamento: DataHora and the echoed request.
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  void TratarRetornoConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) override;
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;

private:
  // The gate: true when the answer was the service's messages (read into Response).
  bool LerPortao(TVexaXmlNode* Root, TNFSeWebserviceResponse& Response);
  // The data of the NFS-e of a CompNfse (NfseDoCompNfse), or nullptr.
  TVexaXmlNode* InfNfseDe(TVexaXmlNode* AComp);
  // Loads a CompNfse of the unitary send or of the query by RPS into the note of
  // AEnviadas (the answer's index) sent from its RPS (the whole identification; a new
  // note when none is left) and saves it; false (nothing loaded) when the CompNfse does
  // not name its RPS.
  bool CarregarPorRps(TVexaXmlNode* AComp, TIndiceNotas& AEnviadas);
};

}  // namespace vexa
