// The component's sixteen response objects, one per operation; they live as long as
// the component and each operation clears its own at its start.
#pragma once

#include <memory>

#include "VexaNFSeXWebservicesResponse.hpp"

namespace vexa {

// Owns one response object per operation and lends it out by reference; callers never own or
// delete what they receive. A new operation needs a pointer here, an accessor and an initialiser
// in the constructor, otherwise its accessor would dereference null.
class TWebServices {
public:
  TWebServices();
  ~TWebServices();
  // Deleting the copy operations also keeps the compiler from generating moves. No instance can
  // therefore be left with emptied pointers, which the accessors rely on.
  TWebServices(const TWebServices&) = delete;
  TWebServices& operator=(const TWebServices&) = delete;

  // The accessors are const yet return a modifiable object: const protects the pointer held here,
  // not the response behind it. Holding a const TWebServices does not make the results read-only.
  TNFSeEmiteResponse& Gerar() const { return *FGerar; }
  TNFSeEmiteResponse& Emite() const { return *FEmite; }
  TNFSeConsultaSituacaoResponse& ConsultaSituacao() const { return *FConsultaSituacao; }
  TNFSeConsultaLoteRpsResponse& ConsultaLoteRps() const { return *FConsultaLoteRps; }
  TNFSeConsultaNFSeporRpsResponse& ConsultaNFSeporRps() const { return *FConsultaNFSeporRps; }
  TNFSeConsultaNFSeResponse& ConsultaNFSe() const { return *FConsultaNFSe; }
  TNFSeConsultaLinkNFSeResponse& ConsultaLinkNFSe() const { return *FConsultaLinkNFSe; }
  TNFSeCancelaNFSeResponse& CancelaNFSe() const { return *FCancelaNFSe; }
  TNFSeSubstituiNFSeResponse& SubstituiNFSe() const { return *FSubstituiNFSe; }
  TNFSeGerarTokenResponse& GerarToken() const { return *FGerarToken; }
  TNFSeEnviarEventoResponse& EnviarEvento() const { return *FEnviarEvento; }
  TNFSeConsultarEventoResponse& ConsultarEvento() const { return *FConsultarEvento; }
  TNFSeConsultarDFeResponse& ConsultarDFe() const { return *FConsultarDFe; }
  TNFSeConsultarParamResponse& ConsultarParam() const { return *FConsultarParam; }
  TNFSeConsultarSeqRpsResponse& ConsultarSeqRps() const { return *FConsultarSeqRps; }
  TNFSeObterDANFSEResponse& ObterDANFSE() const { return *FObterDANFSE; }

private:
  // Set once in the constructor and not replaced by this class, so a reference taken from an
  // accessor stays valid through any number of operations, though the contents change.
  std::unique_ptr<TNFSeEmiteResponse> FGerar;
  std::unique_ptr<TNFSeEmiteResponse> FEmite;
  std::unique_ptr<TNFSeConsultaSituacaoResponse> FConsultaSituacao;
  std::unique_ptr<TNFSeConsultaLoteRpsResponse> FConsultaLoteRps;
  std::unique_ptr<TNFSeConsultaNFSeporRpsResponse> FConsultaNFSeporRps;
  std::unique_ptr<TNFSeConsultaNFSeResponse> FConsultaNFSe;
  std::unique_ptr<TNFSeConsultaLinkNFSeResponse> FConsultaLinkNFSe;
  std::unique_ptr<TNFSeCancelaNFSeResponse> FCancelaNFSe;
  std::unique_ptr<TNFSeSubstituiNFSeResponse> FSubstituiNFSe;
  std::unique_ptr<TNFSeGerarTokenResponse> FGerarToken;
  std::unique_ptr<TNFSeEnviarEventoResponse> FEnviarEvento;
  std::unique_ptr<TNFSeConsultarEventoResponse> FConsultarEvento;
  std::unique_ptr<TNFSeConsultarDFeResponse> FConsultarDFe;
  std::unique_ptr<TNFSeConsultarParamResponse> FConsultarParam;
  std::unique_ptr<TNFSeConsultarSeqRpsResponse> FConsultarSeqRps;
  std::unique_ptr<TNFSeObterDANFSEResponse> FObterDANFSE;
};

}  // namespace vexa
