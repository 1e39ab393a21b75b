// The scene of the national provider's tests: the component over the recording
// transport with the test municipality assigned to the national provider, the hosts the
// tests give the catalogue's "[PadraoNacional]" section, and the real national answers
// kept beside the project.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "../providers/FamiliasTesteSupport.hpp"
#include "PadraoNacional.Provider.hpp"
#include "PadraoNacionalTestSupport.hpp"
#include "VexaClock.hpp"
#include "VexaNFSeXNotasFiscais.hpp"

namespace vexa::teste {

inline constexpr const char* kSefinTeste = "https://sefin.nacional.teste/SefinNacional";
inline constexpr const char* kSefinHomTeste = "https://sefin.homologacao.nacional.teste/SefinNacional";
inline constexpr const char* kSefinRestrita = "https://sefin.producaorestrita.nfse.gov.br/SefinNacional";
inline constexpr const char* kSefinProducao = "https://sefin.nfse.gov.br/SefinNacional";

// The test municipality assigned to the national provider, with (or without) the national
// hosts in the catalogue's "[PadraoNacional]" section.
inline OpcoesCenario Nacional(bool Producao = false, bool ComHosts = true) {
  OpcoesCenario o;
  o.Provedor = "PadraoNacional";
  o.Producao = Producao;
  o.ComEnderecos = false;
  if (ComHosts)
    o.Catalogo = {"[PadraoNacional]", std::string("ProRecepcionar=") + kSefinTeste,
                  std::string("HomRecepcionar=") + kSefinHomTeste};
  return o;
}

// The official national schemas the program ships (resources/NFSeSchemas), in the
// folder form the provider looks them up in: PadraoNacional/<version>/.
inline std::filesystem::path SchemasNacionaisInstalados() {
  return testsupport::SourceDir() / "resources/NFSeSchemas";
}

struct CenarioNacional : Cenario {
  // Every DPS and event is validated, as by default, against the shipped schemas.
  explicit CenarioNacional(const OpcoesCenario& o = Nacional()) : Cenario(o) {
    c.Configuracoes().Arquivos().SetPathSchemas(SchemasNacionaisInstalados().string());
    c.Configuracoes().Geral().MontarPathSchema = true;
    c.Configuracoes().Geral().SetSSLXmlSignLib(xsLibXml2);
    if (c.Provider()) c.Provider()->ConfigSchemas().Validar = true;
  }

  TVexaNFSeProviderPadraoNacional& Provedor() {
    auto* p = dynamic_cast<TVexaNFSeProviderPadraoNacional*>(c.Provider().get());
    if (p == nullptr) throw std::runtime_error("the national provider was not selected");
    return *p;
  }
  // An invoice whose DPS the official schema accepts (RPS 123, series 1).
  TNFSe& Nota(const std::string& Numero = "123") {
    TNFSe& n = c.NotasFiscais().New()->NFSe();
    PreencherPrestadorCNPJ(n);
    n.IdentificacaoRps.Numero = Numero;
    return n;
  }
  // The DPS the provider writes for the invoice at Indice, unsigned.
  std::string Dps(int Indice = 0) { return c.NotasFiscais().Items(Indice)->GerarXML(); }
  TNFSeEmiteResponse& Emitir(TmodoEnvio Modo = meAutomatico) {
    c.Emitir("1", Modo, false);
    return c.WebService().Emite();
  }
  // The files saved below the program's folder.
  std::vector<std::filesystem::path> Arquivos(const std::string& Sufixo = "") const {
    return ArquivosTerminadosEm(dir.path(), Sufixo);
  }
};

// One answer of the service, by name, with its HTTP status, and the error items the
// operation records for it.
struct CasoResposta {
  const char* Nome;
  int Status;
  std::string Resposta;
  std::vector<Item> Erros;
};

// A clock that tells the time it is given (the machine's local time).
struct RelogioFixo : platform::IVexaClock {
  TDateTime Agora = 0;
  TDateTime Now() override { return Agora; }
};

// A real national answer of ../shared/samples/nacional; "" when ../shared lacks it (the
// running test then skipped or failed, as testsupport::SharedFile says).
inline std::filesystem::path Amostra(const std::string& Relativo) {
  return testsupport::SharedFile("samples/nacional/" + Relativo);
}

}  // namespace vexa::teste
