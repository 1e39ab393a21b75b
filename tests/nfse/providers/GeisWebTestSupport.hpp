// The GeisWeb family's test scene: a municipality whose catalogue section gives the
// service's addresses (production with the alias in its path, homologation with the
// common path, on another host), the lot-submission namespace and, unless told
// otherwise, the alias "tiete"; and the canned answers in the service's form.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "FamiliasTesteSupport.hpp"
#include "GeisWeb.Provider.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {

inline constexpr const char* kGeisHostProducao = "https://nfse.geisweb.teste";
inline constexpr const char* kGeisURLProducao =
    "https://nfse.geisweb.teste/producao/tiete/webservice/GeisWebServiceImpl.php";
inline constexpr const char* kGeisURLHomologacao =
    "https://homologa.geisweb.teste/homologacao/modelo/webservice/GeisWebServiceImpl.php";
inline constexpr const char* kGeisNS = "https://nfse.geisweb.teste/xsd/envio_lote_rps.xsd";

inline OpcoesCenario OpcoesGeisWeb(bool Producao = true, const std::string& Alias = "tiete") {
  OpcoesCenario o;
  o.Provedor = "GeisWeb";
  o.Producao = Producao;
  o.ComEnderecos = false;
  o.Catalogo = {std::string("ProRecepcionar=") + kGeisURLProducao,
                std::string("HomRecepcionar=") + kGeisURLHomologacao};
  o.XMLNameSpace = {kGeisNS, kGeisNS};
  if (!Alias.empty()) o.Params = "AliasCidade:" + Alias;
  return o;
}

inline std::unique_ptr<Cenario> NovoGeisWeb(const OpcoesCenario& o = OpcoesGeisWeb()) {
  return std::make_unique<Cenario>(o);
}

inline TVexaNFSeProviderGeisWeb& ProvedorGeisWeb(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderGeisWeb*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor GeisWeb");
  return *p;
}

// The service's answer to Operacao: the answer document escaped inside the part
// "<Operacao>Resposta" of the element "<Operacao>Response".
inline std::string RespostaGeisWeb(const std::string& Operacao, const std::string& Documento) {
  const std::string r = Operacao + "Resposta";
  return "<ns1:" + Operacao + "Response xmlns:ns1=\"urn:geisweb\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><" +
         r + " xsi:type=\"xsd:string\">" + EscaparTextoXml(Documento) + "</" + r + "></ns1:" + Operacao + "Response>";
}

}  // namespace vexa::teste
