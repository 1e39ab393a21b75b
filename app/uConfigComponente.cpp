#include "uConfigComponente.hpp"

#include "VexaUtil.FilesIO.hpp"
#include "uPrincipal.hpp"

namespace quorvane {

TConfigComponenteVexa MontarConfigComponenteVexa(const std::string& ATipoNFSE, int AMunicipioIBGE, int AAmbienteNFSE,
                                                 const std::string& APastaPrograma) {
  const std::string base = vexa::PathWithDelim(APastaPrograma);
  TConfigComponenteVexa c;
  c.Pastas = {base + kPastaLog, base + kPastaLog + "/RPS", base + "NfsXml"};
  c.UsaArquivoPFX = ATipoNFSE == "ISSRio" || ATipoNFSE == "SAATRI";
  for (const char* n : {"ISSDSF", "COPLAN", "AssessorPublico", "RLZ", "AGILI", "ISSRio", "SAATRI"})
    if (ATipoNFSE == n) c.MontarPathSchema = false;
  c.PathSchemas = base + "NFSeSchemas/";
  // The name is one of the program's own provider names; the file-name helper keeps it so.
  if (!c.MontarPathSchema) c.PathSchemas += vexa::SafeFileName(fRetiraCaracter(ATipoNFSE, {"."}));
  c.PathGer = base + kPastaLog + "/";
  c.PathNFSe = base + "NfsXml";
  c.PathPDF = base + "NfsXml/PDF";
  c.Ambiente = AAmbienteNFSE == 2 ? vexa::taHomologacao : vexa::taProducao;
  if (AMunicipioIBGE == 5300108) {
    c.AguardarConsultaRet = 60000;
    c.Tentativas = 6;
    c.IntervaloTentativas = 60000;
    c.TimeOut = 60000;
  }
  if (ATipoNFSE == "FIORILLI") {
    c.AlterarAssinaturas = true;
    c.Assinaturas = vexa::taNaoAssinar;
  } else if (ATipoNFSE == "AGILI") {
    c.AlterarAssinaturas = true;
    c.Assinaturas = vexa::taAssinar;
  }
  c.AssinarLoteERps = ATipoNFSE == "RLZ" || ATipoNFSE == "AGILI";
  if (ATipoNFSE == "ISSRio") {
    c.SubstituirProvedor = true;
    c.Provedor = vexa::proISSRio;
    c.Versao = vexa::ve202;
  } else if (ATipoNFSE == "SAATRI") {
    c.SubstituirProvedor = true;
    c.Provedor = vexa::proSaatri;
    c.Versao = vexa::ve203;
  }
  return c;
}

TCredencialProvedor CredencialDoProvedor(vexa::TnfseProvedor AProvedor) {
  switch (AProvedor) {
    case vexa::proAgili:
    case vexa::proEloTech:
    case vexa::proiiBrasil:
    case vexa::proISSNet:
    case vexa::proSigep: return TCredencialProvedor::ChaveAcesso;
    case vexa::proAssessorPublico:
    case vexa::proFiorilli:
    case vexa::proIPM:
    case vexa::proSaatri: return TCredencialProvedor::UsuarioSenha;
    default: return TCredencialProvedor::Nenhuma;
  }
}

}  // namespace quorvane
