// The municipality catalogue: an INI text that ties each IBGE municipality code to
// its provider, layout version, provider parameters and service addresses, with one
// section per provider for the values its municipalities share. The catalogue engine
// itself (reading rules, one parsed catalogue per source and process) is the
// foundation's TCatalogoIni; this unit gives the NFS-e meaning of its sections.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VexaCatalogoIni.hpp"
#include "VexaNFSeXConversao.Provedor.hpp"

namespace vexa {

// The layout choice of the component's configuration (VexaNFSeXConversao.hpp).
enum TLayoutNFSe : std::uint8_t;

// Resource name of the embedded catalogue and base of its external file name.
inline constexpr std::string_view kCatalogoNFSeResourceName = "VexaNFSeXServicos";

// The parsed catalogue: read-only once built, so one object may be shared.
using TCatalogoNFSe = TCatalogoIni;

// What an installation's catalogue may hold (TRegrasArquivoIni::Desconhecida): a section of
// a municipality (its IBGE code) or of a provider (its name); keys Nome, UF, Provedor,
// Versao, Params, and "Pro" or "Hom" followed by an address suffix
// (SufixosEnderecoCatalogo), LinkURL, NameSpace, XMLNameSpace or SoapAction. Empty when
// known, else why the line is refused, listing them.
std::string ChaveDesconhecidaDoCatalogo(std::string_view Secao, std::string_view Chave);

// The catalogue text of a component: TextoAtual when not empty (a text the
// configuration already holds); otherwise the whole file named by IniServicos
// (trimmed) when it exists (one that cannot be used raises: LerArquivoCatalogo, a section
// or key ChaveDesconhecidaDoCatalogo does not know included);
// otherwise the embedded resource ResourceName (empty when there is none).
std::string TextoCatalogoNFSe(std::string_view TextoAtual, std::string_view IniServicos,
                              std::string_view ResourceName = kCatalogoNFSeResourceName);
// The parsed catalogue of a component, shared by the process: Linhas (UTF-8) when not
// empty (a catalogue the configuration holds); otherwise the file named by IniServicos
// when it exists (one that cannot be used raises), parsed again only when it changed;
// otherwise the embedded resource ResourceName (empty when there is none).
std::shared_ptr<const TCatalogoNFSe> CatalogoNFSe(const std::vector<std::string>& Linhas,
                                                  std::string_view IniServicos,
                                                  std::string_view ResourceName = kCatalogoNFSeResourceName);

// The catalogue section of the national provider, and the version of the national
// layout when the catalogue names none (the current one of the official schemas).
inline constexpr std::string_view kSecaoPadraoNacional = "PadraoNacional";
inline constexpr TVersaoNFSe kVersaoPadraoNacional = ve101;

// What the catalogue says of one municipality.
struct TMunicipioCatalogo {
  std::string CodIBGE;     // the code in decimal: the section name
  std::string xMunicipio;  // Nome
  std::string xUF;         // UF
  std::string xProvedor;   // Provedor as written (names the provider section)
  TnfseProvedor Provedor = proNenhum;
  TVersaoNFSe Versao = ve100;
};

using TCatalogoLog = std::function<void(const std::string& Mensagem)>;

// Resolves a non-zero municipality code into Result, filling it step by step, so a
// failure leaves the values read up to that step:
//   - name present and provider empty, under lnfsProvedor:
//     EVexaNFSeException "CodIBGE/Município: [C/Nome] não está associado a nenhum Provedor.";
//   - under lnfsPadraoNacionalv1 the national standard is chosen whatever the
//     section says (and neither message is raised);
//   - no section, or a provider name that is not a provider:
//     EVexaNFSeException "Código do Município [C] não Encontrado.", followed by the
//     catalogue searched (its Origem, when it has one) and, when the section is there,
//     the provider name it gives.
// The version is the section's "Versao" (ve100 when it names none). On the national
// route it is the municipality's "Versao" when the catalogue assigns it to the
// national provider, else the "Versao" of the "[PadraoNacional]" section, else
// kVersaoPadraoNacional; under lnfsPadraoNacionalv1 the municipality's own version
// (that of its own provider) does not count. A Versao text that is not a version
// gives that default; Log, when given, receives a warning naming it.
void ResolverMunicipio(const TCatalogoNFSe& Catalogo, int64_t CodigoMunicipio, TLayoutNFSe LayoutNFSe,
                       TMunicipioCatalogo& Result, const TCatalogoLog& Log = {});

// Service-address suffixes in the order of TEnderecosAmbiente::Endereco; the key is
// "Pro" or "Hom" followed by the suffix. Recepcionar (index 0) is the default of
// every other operation.
inline constexpr int kNumEnderecosCatalogo = 24;
const std::array<std::string_view, kNumEnderecosCatalogo>& SufixosEnderecoCatalogo();

// Addresses and names of one environment.
struct TEnderecosAmbiente {
  std::array<std::string, kNumEnderecosCatalogo> Endereco;
  std::string LinkURL;
  std::string NameSpace;
  std::string XMLNameSpace;
  std::string SoapAction;
  // The address of a suffix ("GerarNFSe"), letter case ignored; empty when unknown.
  const std::string& Get(std::string_view Sufixo) const;
};

struct TServicosCatalogo {
  TEnderecosAmbiente Producao;
  TEnderecosAmbiente Homologacao;
  std::string Params;
};

// Addresses, link templates, namespaces, SOAP actions and Params of a municipality
// (section CodIBGE) with fall-back to its provider section (section xProvedor):
// an environment without its own reception address takes every address of that
// environment from the provider section (so does every environment under the
// national standard); link templates, namespaces, SOAP actions and Params that the
// municipality leaves empty come from the provider section as well.
TServicosCatalogo LerServicosCatalogo(const TCatalogoNFSe& Catalogo, std::string_view CodIBGE,
                                      std::string_view xProvedor, TnfseProvedor Provedor);

// Where a value of the catalogue is: its section and key as the catalogue names them,
// and the line that holds it (0: none, as for an address no key gives).
struct TOrigemCatalogo {
  std::string Secao;
  std::string Chave;
  uint32_t Linha = 0;
};

// The section and key that give the address of the operation ASufixo ("Recepcionar",
// "GerarNFSe") in one environment, by the rules of LerServicosCatalogo.
TOrigemCatalogo OrigemDoEndereco(const TCatalogoNFSe& Catalogo, std::string_view CodIBGE, std::string_view xProvedor,
                                 TnfseProvedor Provedor, bool AHomologacao, std::string_view ASufixo);

}  // namespace vexa
