// The Intertec family: the Giap family (Giap.Provider.hpp) under another provider value,
// served for every layout version: the same documents, headers and answers.
#pragma once

#include <memory>

#include "Giap.Provider.hpp"

namespace vexa {

class TVexaNFSeXWebserviceIntertec : public TVexaNFSeXWebserviceGiap {
public:
  using TVexaNFSeXWebserviceGiap::TVexaNFSeXWebserviceGiap;
};

class TVexaNFSeProviderIntertec : public TVexaNFSeProviderGiap {
public:
  using TVexaNFSeProviderGiap::TVexaNFSeProviderGiap;

  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;
};

}  // namespace vexa
