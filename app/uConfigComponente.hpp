// What the component set-up gives the NFS-e component for one run, worked out from the
// main window's fields alone: folders, schema path, environment, web-service timing,
// signing choices and the overrides by the program's provider name.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "VexaDFe.Conversao.hpp"
#include "VexaNFSeXConversao.hpp"

namespace quorvane {

struct TConfigComponenteVexa {
  // Folders created when missing, in this order (program folder included).
  std::vector<std::string> Pastas;
  // Certificados.ArquivoPFX takes the branch's PFX file (else empty: serial number).
  bool UsaArquivoPFX = false;
  bool MontarPathSchema = true;
  std::string PathSchemas;
  std::string PathGer;
  std::string PathNFSe;
  std::string PathPDF;
  vexa::TVexaTipoAmbiente Ambiente = vexa::taProducao;
  int AguardarConsultaRet = 12000;
  int Tentativas = 4;
  int IntervaloTentativas = 12000;
  int TimeOut = 12000;
  // Geral.Assinaturas is set only when AlterarAssinaturas.
  bool AlterarAssinaturas = false;
  vexa::TAssinaturas Assinaturas = vexa::taConfigProvedor;
  // The selected provider signs each RPS and the lot (ConfigAssinar.LoteRps and Rps).
  bool AssinarLoteERps = false;
  // After the municipality selected the provider: Geral.ConsultaLoteAposEnvio true and
  // these configuration values written directly (the provider object stays).
  bool SubstituirProvedor = false;
  vexa::TnfseProvedor Provedor = vexa::proNenhum;
  vexa::TVersaoNFSe Versao = vexa::ve101;
  vexa::TLayoutNFSe LayoutNFSe = vexa::lnfsProvedor;
};

// The environment a branch's FILIAL.AMBIENTE_NFSE states: 1 production, 2 homologation.
// Any other value (0, 3, NULL) states none: nothing is sent for that branch (the start-up
// stops, naming the column, MsgAmbienteDaFilial).
std::optional<vexa::TVexaTipoAmbiente> AmbienteDeEmissao(int AAmbienteNFSE);

// The message for a branch whose FILIAL.AMBIENTE_NFSE states no environment, AValor as the
// column holds it ("NULL", "0", "3"); AContexto ("nota 42, filial 1", as ContextoDaNota
// says it) when given.
std::string MsgAmbienteDaFilial(const std::string& AContexto, const std::string& AValor);

// APastaPrograma ends in '/'; ATipoNFSE is one of the program's provider names;
// AAmbienteNFSE states an environment (AmbienteDeEmissao), else vexa::EVexaException.
// ANacional: the catalogue puts the municipality on the national standard, whose provider
// is the same whatever the name: the name's overrides made for its own family (schema
// folder, signing, provider values) do not apply, and the schemas are looked for in the
// folder of the national standard's version (NFSeSchemas/PadraoNacional/<version>/).
TConfigComponenteVexa MontarConfigComponenteVexa(const std::string& ATipoNFSE, int AMunicipioIBGE, int AAmbienteNFSE,
                                                 const std::string& APastaPrograma, bool ANacional = false);

// Which branch credentials the provider that the municipality selected takes.
enum class TCredencialProvedor {
  Nenhuma,
  ChaveAcesso,   // Emitente.WSChaveAcesso := the branch's access key (untrimmed)
  UsuarioSenha,  // Emitente.WSUser / WSSenha := the branch's portal user and password
};
TCredencialProvedor CredencialDoProvedor(vexa::TnfseProvedor AProvedor);

// The provider families of the catalogue a provider name goes with: the one whose
// layout its note builder and send cycle are made for (ISSDSF: ISSDSF and Siat, which
// speaks the same layout). Empty for BAUHAUS, whose own client does not use the catalogue,
// and for a name the program does not serve.
std::vector<vexa::TnfseProvedor> FamiliasDoNome(const std::string& ATipoNFSE);
// The provider name (of the fourteen) that goes with a catalogue family; empty when none.
std::string NomeDaFamilia(vexa::TnfseProvedor AFamilia);
// The line that names a mismatch between the provider name and the family the catalogue
// selected for the branch's municipality (AFamilia, shown as AxFamilia and AVersao; the
// municipality as AIbge, AxMunicipio and AUF); empty when they go together, or for a
// name without families. Every name served through the component goes with the national
// standard too: for it the line says that the note goes as a national DPS.
std::string MsgFamiliaDoCatalogo(const std::string& ATipoNFSE, vexa::TnfseProvedor AFamilia,
                                 const std::string& AxFamilia, const std::string& AVersao, int AIbge,
                                 const std::string& AxMunicipio, const std::string& AUF);

}  // namespace quorvane
