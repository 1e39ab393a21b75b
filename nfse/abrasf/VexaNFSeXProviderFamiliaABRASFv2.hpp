// The provider side of the ABRASF version 2 family kit: a provider whose family is
// described by a TFamiliaABRASFv2 (VexaNFSeXFamiliaABRASFv2.hpp).
//
// It applies the family's configuration delta after the ABRASF version 2 base
// configuration (rebuilding the header when a version or the namespace changed),
// creates the family's client for the address of the operation in the environment in
// use, and, before anything is sent, checks that the credentials the family sends are
// configured. A family provider names its description, its writer and its reader and
// overrides only the steps that really differ.
#pragma once

#include <memory>
#include <string>

#include "VexaNFSeXFamiliaABRASFv2.hpp"
#include "VexaNFSeXGravarXml.hpp"
#include "VexaNFSeXLerXml.hpp"
#include "VexaNFSeXProviderABRASFv2.hpp"

namespace vexa {

class TVexaNFSeProviderFamiliaABRASFv2 : public TVexaNFSeProviderABRASFv2 {
public:
  using TVexaNFSeProviderABRASFv2::TVexaNFSeProviderABRASFv2;

  // The family's description (a static object of the family's unit).
  virtual const TFamiliaABRASFv2& Familia() const = 0;

  // The ABRASF version 2 configuration, then the family's delta.
  void Configuracao() override;
  // The family's client for the operation's address in the environment in use; an
  // empty address raises EVexaDFeException "Não informado a URL de Produção, ..." (or
  // "... de Homologação, ...").
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;
  // The base validation, then, when the family sends the issuer's user and password,
  // X119 "Emitente.WSUser não informado." / X120 "Emitente.WSSenha não informada." for
  // each one that is empty, so that no request goes out with empty credentials.
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;

  // What the family's texts resolve against now: the environment of the component,
  // its address set and the municipality's Params.
  TContextoFamilia ContextoFamilia() const;

protected:
  // The family's client for one call; by default the kit's SOAP 1.1 client.
  virtual std::unique_ptr<TVexaNFSeXWebservice> CriarCliente(TMetodo AMetodo, const std::string& AURL);
  // The delta of Configuracao, for families that apply a second one.
  void AplicarConfigFamilia(const TConfigFamiliaABRASFv2& AConfig);
};

// A family provider that creates the family's writer TW, reader TR and client TC (a
// TVexaNFSeXWebserviceFamiliaABRASFv2); the family's class adds its Familia() and
// the steps that differ.
template <class TW, class TR, class TC>
class TVexaNFSeProviderFamilia : public TVexaNFSeProviderFamiliaABRASFv2 {
public:
  using TVexaNFSeProviderFamiliaABRASFv2::TVexaNFSeProviderFamiliaABRASFv2;

  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override {
    auto w = TNFSeWClass::Criar<TW>(shared_from_this());
    w->NFSe = &ANFSe;
    return w;
  }
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override {
    auto r = TNFSeRClass::Criar<TR>(shared_from_this());
    r->NFSe = &ANFSe;
    return r;
  }

protected:
  std::unique_ptr<TVexaNFSeXWebservice> CriarCliente(TMetodo AMetodo, const std::string& AURL) override {
    return std::make_unique<TC>(Owner(), AMetodo, AURL, Familia(), ContextoFamilia());
  }
};

}  // namespace vexa
