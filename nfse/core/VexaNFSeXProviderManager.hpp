// The provider factory: turns the provider and layout version selected in the NFS-e
// configuration into one new provider object.
//
// The mapping is a registration table filled by the provider families themselves:
// each family's library declares, at namespace scope in one of its sources,
//
//   static const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderBetha202>
//       RegBetha202(proBetha, {ve202});
//
// (an empty version list stands for every version). The family libraries are linked
// whole into the program, so these objects run before main. A provider and version
// without a registered class gives no provider.
#pragma once

#include <initializer_list>
#include <memory>

#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXProviderBase.hpp"

namespace vexa {

class TVexaDFe;

class TVexaNFSeXProviderManager {
public:
  using TCriarProvedor = IVexaNFSeXProviderPtr (*)(TVexaDFe* AOwner);

  // A new provider for the selection, its Configuracao already run; nullptr when no
  // class is registered for it (proNenhum and values outside the enumeration
  // included). Exceptions of the provider's construction propagate.
  static IVexaNFSeXProviderPtr GetProvider(TVexaDFe* VexaNFSe, TnfseProvedor Provedor, TVersaoNFSe Versao);
  // The same for the Provedor and Versao of the component's NFS-e configuration;
  // nullptr when the component has no NFS-e configuration.
  static IVexaNFSeXProviderPtr GetProvider(TVexaDFe* VexaNFSe);

  // Registers ACriar for the provider in each of Versoes (every version when the
  // list is empty). A provider and version that already has a class keeps it and
  // the result is false.
  static bool Registrar(TnfseProvedor Provedor, std::initializer_list<TVersaoNFSe> Versoes, TCriarProvedor ACriar);
  // Whether a class is registered for the selection.
  static bool Registrado(TnfseProvedor Provedor, TVersaoNFSe Versao);

  template <class T>
  struct TRegistro {
    TRegistro(TnfseProvedor Provedor, std::initializer_list<TVersaoNFSe> Versoes = {}) {
      Registrar(Provedor, Versoes, &Criar);
    }
    static IVexaNFSeXProviderPtr Criar(TVexaDFe* AOwner) { return TVexaNFSeXProvider::Criar<T>(AOwner); }
  };
};

}  // namespace vexa
