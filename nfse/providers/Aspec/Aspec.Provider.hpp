// The Aspec family: a REST service that issues one RPS per call (POST of the JSON
// array of TNFSeW_Aspec to the municipality's emission address, from the catalogue).
// The issuer's access key travels inside the document ("tokenRPS"); no client
// certificate, no signature, no schema, no header of its own. The only operation is
// the unitary emission. Served for every layout version.
//
// Answers: an array is the service's refusal (its "msg" is the error); an object
// carries the NFS-e number and verification code, or the service's error object
// ("Message"); a note issued in the service's test environment ("AMBIENTE DE TESTE")
// is a failure. Anything that is neither (an HTML error page, a plain text) is an
// error, as is an object without NFS-e number or an object that is not valid JSON.
// Saved RPS and request files never hold the access key in clear.
#pragma once

#include <memory>
#include <string>

#include "Aspec.GravarJson.hpp"
#include "Aspec.LerJson.hpp"
#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXFamiliaRest.hpp"

namespace vexa {

class TVexaJSONObject;

// Posts AMSG as it is and gives the treated answer (TVexaNFSeXWebserviceRestJson).
class TVexaNFSeXWebserviceAspec : public TVexaNFSeXWebserviceRestJson {
public:
  using TVexaNFSeXWebserviceRestJson::TVexaNFSeXWebserviceRestJson;
};

class TVexaNFSeProviderAspec : public TVexaNFSeProviderJson {
public:
  using TVexaNFSeProviderJson::TVexaNFSeProviderJson;

  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The operation's address of the environment followed by FpPath; an operation
  // without address raises "Não informado a URL de ..." of the environment.
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;

  // The service's error object ("Message"), when the answer has one, as one error item
  // (LerMensagemErroJson).
  void ProcessarMensagemDeErros(TVexaJSONObject& ARetorno, TNFSeWebserviceResponse& Response);

protected:
  // The RPS file with the access key ("tokenRPS") masked.
  std::string TextoArquivoRps(const TNotaFiscal& aNota) override;

private:
  void TratarRetornoObjeto(TNFSeEmiteResponse& Response);
};

}  // namespace vexa
