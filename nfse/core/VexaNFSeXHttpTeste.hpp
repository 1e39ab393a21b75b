// A stand-in for the HTTP worker of the security facade: it records every request
// (URL, method, content type, header lines, body) and answers from a queue of canned
// answers instead of the network; each request counts as one that went out (the
// facade's AntesDeEnviar is called first). Family tests install it into the component's facade
// and check the bytes a client would have put on the wire.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "VexaDFeSSL.hpp"

namespace vexa {

class TDFeHttpTeste : public TDFeSSLHttpClass {
public:
  struct Requisicao {
    std::string URL;
    std::string Method;
    std::string MimeType;
    std::string SoapAction;
    std::vector<std::string> Headers;  // "Name: value", as the client added them
    std::string Body;
    // Whether the facade would present the client certificate (UseCertificateHTTP).
    bool CertificadoCliente = false;
    // Value of the first header line of that name (case-sensitive); empty when none.
    std::string Header(const std::string& AName) const;
    bool HasHeader(const std::string& AName) const;
  };

  struct Resposta {
    int HTTPResultCode = 200;
    std::string Body;
    std::vector<std::string> Headers;
    // A transport failure instead of an answer: Execute raises ErrorDesc with this
    // internal code (for instance 12029, "Conexão com o Servidor falhou").
    int InternalErrorCode = 0;
    std::string ErrorDesc;
  };

  explicit TDFeHttpTeste(TDFeSSL& ADFeSSL);
  std::string ClassName() const override { return "TDFeHttpTeste"; }

  // Makes a new stand-in the facade's HTTP worker and returns it (owned by the facade).
  static TDFeHttpTeste& Instalar(TDFeSSL& ADFeSSL);

  // Queues an answer; answers are given in order, each once. When the queue is empty the
  // last answer given is repeated (a polling loop sees the same answer again); an answer
  // queued after that is the next one given. Without any answer Execute gives status 200
  // with an empty body.
  TDFeHttpTeste& Responder(int AHTTPResultCode, const std::string& ABody);
  TDFeHttpTeste& Responder(const Resposta& AResposta);
  TDFeHttpTeste& Falhar(int AInternalErrorCode, const std::string& AErrorDesc);

  const std::vector<Requisicao>& Requisicoes() const { return FRequisicoes; }
  const Requisicao& Ultima() const;

  void Execute() override;
  std::string GetLastErrorDesc() override { return FLastErrorDesc; }

private:
  std::vector<Requisicao> FRequisicoes;
  std::deque<Resposta> FRespostas;
  Resposta FUltimaDada;
  std::string FLastErrorDesc;
};

}  // namespace vexa
