#include "FGMaiss.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderFGMaiss> RegFGMaiss(proFGMaiss);
}

std::string TVexaNFSeXWebserviceFGMaiss::GetSoapActionURL() { return BaseDoNameSpace(); }

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderFGMaiss::CriarGeradorXml(TNFSe& ANFSe) {
  return NovoEscritor<TNFSeW_FGMaiss>(ANFSe);
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderFGMaiss::CriarLeitorXml(TNFSe& ANFSe) {
  return NovoLeitor<TNFSeR_FGMaiss>(ANFSe);
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderFGMaiss::CriarServiceClient(TMetodo AMetodo) {
  return NovoCliente<TVexaNFSeXWebserviceFGMaiss>(AMetodo);
}

}  // namespace vexa
