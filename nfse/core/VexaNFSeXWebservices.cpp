/*
 * Creates the response objects together with their container, so the accessors can dereference
 * their pointers without a null check.
 */
#include "VexaNFSeXWebservices.hpp"

namespace vexa {

// Gerar and Emite share a type but get separate objects, so filling one leaves the other alone. If
// an allocation throws, the objects made before it are released by their pointers.
TWebServices::TWebServices()
    : FGerar(std::make_unique<TNFSeEmiteResponse>()),
      FEmite(std::make_unique<TNFSeEmiteResponse>()),
      FConsultaSituacao(std::make_unique<TNFSeConsultaSituacaoResponse>()),
      FConsultaLoteRps(std::make_unique<TNFSeConsultaLoteRpsResponse>()),
      FConsultaNFSeporRps(std::make_unique<TNFSeConsultaNFSeporRpsResponse>()),
      FConsultaNFSe(std::make_unique<TNFSeConsultaNFSeResponse>()),
      FConsultaLinkNFSe(std::make_unique<TNFSeConsultaLinkNFSeResponse>()),
      FCancelaNFSe(std::make_unique<TNFSeCancelaNFSeResponse>()),
      FSubstituiNFSe(std::make_unique<TNFSeSubstituiNFSeResponse>()),
      FGerarToken(std::make_unique<TNFSeGerarTokenResponse>()),
      FEnviarEvento(std::make_unique<TNFSeEnviarEventoResponse>()),
      FConsultarEvento(std::make_unique<TNFSeConsultarEventoResponse>()),
      FConsultarDFe(std::make_unique<TNFSeConsultarDFeResponse>()),
      FConsultarParam(std::make_unique<TNFSeConsultarParamResponse>()),
      FConsultarSeqRps(std::make_unique<TNFSeConsultarSeqRpsResponse>()),
      FObterDANFSE(std::make_unique<TNFSeObterDANFSEResponse>()) {}

// References handed out by the accessors end here, with the objects they name.
TWebServices::~TWebServices() = default;

}  // namespace vexa
