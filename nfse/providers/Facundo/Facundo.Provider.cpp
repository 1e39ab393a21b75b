#include "Facundo.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderFacundo> RegFacundo(proFacundo);
}

std::string TVexaNFSeXWebserviceFacundo::GetSoapActionURL() { return BaseDoNameSpace(); }

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderFacundo::CriarGeradorXml(TNFSe& ANFSe) {
  return NovoEscritor<TNFSeW_Facundo>(ANFSe);
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderFacundo::CriarLeitorXml(TNFSe& ANFSe) {
  return NovoLeitor<TNFSeR_Facundo>(ANFSe);
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderFacundo::CriarServiceClient(TMetodo AMetodo) {
  return NovoCliente<TVexaNFSeXWebserviceFacundo>(AMetodo);
}

}  // namespace vexa
