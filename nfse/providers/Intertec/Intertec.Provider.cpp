/*
 * Ties the proIntertec value to its own writer, reader and service client, each a subclass that
 * adds nothing to its Giap base, so every request and answer is handled by the Giap code.
 */
#include "Intertec.Provider.hpp"

#include "Intertec.GravarXml.hpp"
#include "Intertec.LerXml.hpp"
#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderIntertec> RegIntertec(proIntertec);
}  // namespace

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderIntertec::CriarGeradorXml(TNFSe& ANFSe) {
  auto w = TNFSeWClass::Criar<TNFSeW_Intertec>(shared_from_this());
  // The writer holds only a pointer to the caller's invoice, so the invoice must outlive it.
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderIntertec::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_Intertec>(shared_from_this());
  r->NFSe = &ANFSe;
  return r;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderIntertec::CriarServiceClient(TMetodo AMetodo) {
  return std::make_unique<TVexaNFSeXWebserviceIntertec>(Owner(), AMetodo, ExigirURL(AMetodo));
}

}  // namespace vexa
