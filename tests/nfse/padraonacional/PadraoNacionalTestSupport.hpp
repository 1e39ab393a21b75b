// A provider for the tests of the national-standard writer: the test provider of the
// core tests with what the national provider gives its writer (the standard's
// namespace on every message element, "|" as line-break text, the special-regime
// codes of the national table). Plus the three sample invoices of the golden files.
#pragma once

#include <memory>
#include <string>

#include "../core/VexaNFSeXProviderTestSupport.hpp"
#include "PadraoNacional.Comum.hpp"
#include "PadraoNacional.GravarXml.hpp"
#include "TestSupport.hpp"
#include "VexaDFe.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"

namespace vexa::teste {

class TProvedorPadraoNacionalTeste : public TProvedorTeste {
public:
  using TProvedorTeste::TProvedorTeste;
  void Configuracao() override {
    TProvedorTeste::Configuracao();
    GetConfigGeral().QuebradeLinha = "|";
    SetXmlNameSpace(NameSpacePadraoNacional);
  }
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe&) override {
    return TNFSeWClass::Criar<TNFSeW_PadraoNacional>(shared_from_this());
  }
  std::string RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t) override {
    return RegimeEspecialTributacaoPadraoNacionalToStr(t);
  }
};

// Fixture: a provider and writers bound to it.
class PadraoNacionalBase {
protected:
  TVexaDFe dfe;
  std::shared_ptr<TProvedorPadraoNacionalTeste> p = TVexaNFSeXProvider::Criar<TProvedorPadraoNacionalTeste>(&dfe);

  std::unique_ptr<TNFSeW_PadraoNacional> Writer(TNFSe& n, TVersaoNFSe v = ve100) {
    auto w = TNFSeWClass::Criar<TNFSeW_PadraoNacional>(p);
    w->NFSe = &n;
    w->VersaoNFSe = v;
    w->Ambiente = taHomologacao;
    return w;
  }
  // The document of a new writer run over n.
  std::string Gerar(TNFSe& n, TVersaoNFSe v = ve100) {
    auto w = Writer(n, v);
    w->GerarXml();
    return w->Document().GetXml();
  }
};

// Where the official national schemas of a version are ("" when absent).
inline std::filesystem::path SchemaDPS(const std::string& Versao = "1.00") {
  const auto shared = testsupport::SharedDir();
  if (shared.empty()) return {};
  const auto xsd = shared / "schemas/nacional_official_zip_v1.01_20260209" / Versao / ("DPS_v" + Versao + ".xsd");
  return std::filesystem::exists(xsd) ? xsd : std::filesystem::path();
}

// Empty when the document validates against the schema, else xmllint's messages.
inline std::string ErrosSchema(const std::string& Xml, const std::filesystem::path& Xsd) {
  testsupport::TempDir tmp;
  testsupport::WriteFile(tmp / "dps.xml", Xml);
  std::string saida;
  const int rc = testsupport::RunCommand(
      "xmllint --noout --nonet --schema '" + Xsd.string() + "' '" + (tmp / "dps.xml").string() + "' 2>&1", &saida);
  return rc == 0 ? std::string() : (saida.empty() ? std::string("xmllint failed") : saida);
}

// A CNPJ provider in São Paulo with a national taker and an intermediary.
void PreencherPrestadorCNPJ(TNFSe& n);
// A CPF provider with a taker and an intermediary abroad, foreign trade, a
// construction work in São Paulo and an event.
void PreencherPrestadorCPF(TNFSe& n);
// Deduction documents, a municipal benefit, suspended exigibility, federal taxes.
void PreencherDeducoes(TNFSe& n);

}  // namespace vexa::teste
