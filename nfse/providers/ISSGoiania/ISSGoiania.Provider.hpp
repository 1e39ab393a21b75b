// The ISSGoiania family: a layout of its own derived from ABRASF version 2 (schema
// "nfse_gyn_v02.xsd", namespace the catalogue's XMLNameSpace, required), offering only
// the unitary send and the query by RPS. Each operation's body is "ws:GerarNfse" /
// "ws:ConsultarNfseRps" holding "ws:ArquivoXML" with the message escaped, no header;
// "ws" is the catalogue's NameSpace (required), the action that namespace followed by
// the operation. The unitary request is signed as a whole, the signature placed inside
// "Rps" right after "InfDeclaracaoPrestacaoServico". Code "L000" is always an alert.
// Served for every layout version.
#pragma once

#include "ISSGoiania.GravarXml.hpp"
#include "ISSGoiania.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceISSGoiania200 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderISSGoiania200
    : public TVexaNFSeProviderFamilia<TNFSeW_ISSGoiania200, TNFSeR_ISSGoiania200, TVexaNFSeXWebserviceISSGoiania200> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration; no schema validation.
  void Configuracao() override;
  // The reader with the folder of the municipality file.
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;

  // Where "CidadesISSGoiania.txt" is sought (empty: beside the program).
  std::string PastaArquivoMunicipios;

protected:
  // The unitary request signed in its final form: the whole GerarNfseEnvio (reference
  // URI ""), the enveloped signature inside Rps after InfDeclaracaoPrestacaoServico.
  void AssinarEmitir(TNFSeEmiteResponse& Response) override;
  // "L000" is an alert, with or without text; other codes as the base decides.
  bool VerificarAlerta(const std::string& ACodigo, const std::string& AMensagem,
                       const std::string& ACorrecao) override;
  bool VerificarErro(const std::string& ACodigo, const std::string& AMensagem,
                     const std::string& ACorrecao) override;
  // Unitary send: messages, DataRecebimento and Protocolo; then (unitary or synchronous
  // send) ListaNfse (X202 without), its messages, and each CompNfse in order loaded into
  // the note of its RPS number (a new one when none) and saved, up to the first that does
  // not name its RPS (in its declaration, or in InfDeclaracaoPrestacaoServico/Rps; X203
  // when there is no CompNfse).
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // Query by RPS: the CompNfse (X203 without it or without its Nfse), the cancellation's
  // date and "Nota Cancelada", the NFS-e's number, code and emission; loaded into the
  // note of that NFS-e number, else of its RPS number, else a new one, and saved.
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
};

}  // namespace vexa
