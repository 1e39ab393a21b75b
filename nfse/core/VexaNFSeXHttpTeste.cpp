/*
 * Plays back queued answers in place of network calls and keeps what each call would have sent.
 * Instalar hands a new worker to the facade, Responder and Falhar fill FRespostas, and Execute
 * copies the inherited request fields into FRequisicoes before it turns the next answer into the
 * inherited result fields or an exception.
 */
#include "VexaNFSeXHttpTeste.hpp"

#include <memory>

namespace vexa {

std::string TDFeHttpTeste::Requisicao::Header(const std::string& AName) const {
  // The colon is part of the compared prefix, so "Accept" does not match "Accept-Encoding: gzip".
  for (const std::string& linha : Headers)
    if (linha.compare(0, AName.size() + 1, AName + ":") == 0) {
      size_t ini = AName.size() + 1;
      while (ini < linha.size() && linha[ini] == ' ') ++ini;
      return linha.substr(ini);
    }
  return {};
}

bool TDFeHttpTeste::Requisicao::HasHeader(const std::string& AName) const {
  for (const std::string& linha : Headers)
    if (linha.compare(0, AName.size() + 1, AName + ":") == 0) return true;
  return false;
}

TDFeHttpTeste::TDFeHttpTeste(TDFeSSL& ADFeSSL) : TDFeSSLHttpClass(ADFeSSL) {}

TDFeHttpTeste& TDFeHttpTeste::Instalar(TDFeSSL& ADFeSSL) {
  auto novo = std::make_unique<TDFeHttpTeste>(ADFeSSL);
  // Taken before the move empties novo; the object itself stays at the same address.
  TDFeHttpTeste& r = *novo;
  ADFeSSL.SetSSLHttpClass(std::move(novo));
  return r;
}

TDFeHttpTeste& TDFeHttpTeste::Responder(int AHTTPResultCode, const std::string& ABody) {
  Resposta r;
  r.HTTPResultCode = AHTTPResultCode;
  r.Body = ABody;
  return Responder(r);
}

TDFeHttpTeste& TDFeHttpTeste::Responder(const Resposta& AResposta) {
  FRespostas.push_back(AResposta);
  return *this;
}

TDFeHttpTeste& TDFeHttpTeste::Falhar(int AInternalErrorCode, const std::string& AErrorDesc) {
  Resposta r;
  r.HTTPResultCode = 0;
  r.InternalErrorCode = AInternalErrorCode;
  r.ErrorDesc = AErrorDesc;
  return Responder(r);
}

const TDFeHttpTeste::Requisicao& TDFeHttpTeste::Ultima() const {
  if (FRequisicoes.empty()) throw Exception("TDFeHttpTeste: nenhuma requisição recebida");
  // The reference holds only until the next Execute, whose push_back may reallocate the vector.
  return FRequisicoes.back();
}

void TDFeHttpTeste::Execute() {
  TDFeSSLHttpClass::Execute();  // clears the answer and the codes
  FLastErrorDesc.clear();
  // Every request given to the stand-in counts as one that went out.
  if (FpDFeSSL.AntesDeEnviar) FpDFeSSL.AntesDeEnviar();
  Requisicao req;
  req.URL = URL;
  req.Method = Method;
  req.MimeType = MimeType;
  req.SoapAction = SoapAction;
  req.Headers = HeaderReq.Lines();
  req.Body = DataReq;
  req.CertificadoCliente = FpDFeSSL.UseCertificateHTTP;
  FRequisicoes.push_back(std::move(req));

  if (!FRespostas.empty()) {
    // Moved out before pop_front destroys the element; resp below then refers to the member, not
    // to the queue.
    FUltimaDada = std::move(FRespostas.front());
    FRespostas.pop_front();
  }
  const Resposta& resp = FUltimaDada;
  FpHTTPResultCode = resp.HTTPResultCode;
  FpInternalErrorCode = resp.InternalErrorCode;
  // The request is recorded and both codes are set before the throw, so a failed call leaves them
  // behind.
  if (resp.InternalErrorCode != 0) {
    FLastErrorDesc = resp.ErrorDesc;
    throw EVexaDFeException(resp.ErrorDesc);
  }
  DataResp = resp.Body;
  HeaderResp.Clear();
  for (const std::string& h : resp.Headers) HeaderResp.Add(h);
}

}  // namespace vexa
