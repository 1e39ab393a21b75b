// A provider family for the tests of the provider base: every operation the base
// leaves to the families does nothing.
#pragma once

#include "VexaNFSeXProviderBase.hpp"

namespace vexa::teste {

class TProvedorTeste : public TVexaNFSeXProvider {
public:
  using TVexaNFSeXProvider::TVexaNFSeXProvider;

  bool GerarXml(TNFSe&, std::string&, std::string&) override { return false; }
  bool LerXML(const std::string&, TNFSe&, TtpXML&, std::string&) override { return false; }
  std::string GerarIni(TNFSe&) override { return {}; }
  bool LerIni(const std::string&, TNFSe&) override { return false; }
  void GeraLote() override {}
  void Emite() override {}
  void ConsultaSituacao() override {}
  void ConsultaLoteRps() override {}
  void ConsultaNFSeporRps() override {}
  void ConsultaNFSe() override {}
  void ConsultaLinkNFSe() override {}
  void CancelaNFSe() override {}
  void SubstituiNFSe() override {}
  void GerarToken() override {}
  void EnviarEvento() override {}
  void ConsultarEvento() override {}
  void ConsultarDFe() override {}
  void ConsultarParam() override {}
  void ConsultarSeqRps() override {}
  void ObterDANFSE() override {}
};

}  // namespace vexa::teste
