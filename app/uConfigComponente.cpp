/*
 * Turns the provider name, municipality and environment of a branch into the settings of the NFS-e
 * component, and relates provider names to the component's provider families.
 * MontarConfigComponenteVexa layers its choices: paths, then exceptions by name and municipality,
 * and last the national standard, which overrides several of them. Separately, one name table
 * serves both directions of lookup, and MsgFamiliaDoCatalogo uses it to tell the user when the
 * catalogue and the configured name disagree. Names are compared exactly, case included.
 */
#include "uConfigComponente.hpp"

#include "VexaBase.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "uPrincipal.hpp"

namespace quorvane {

// Any other value, 0 included, gives nullopt rather than a default, so an unset column can't turn
// into a production emission; the caller decides how to refuse it.
std::optional<vexa::TVexaTipoAmbiente> AmbienteDeEmissao(int AAmbienteNFSE) {
  if (AAmbienteNFSE == 1) return vexa::taProducao;
  if (AAmbienteNFSE == 2) return vexa::taHomologacao;
  return std::nullopt;
}

// AValor is text, so a value that isn't an integer can be shown as well. An empty AContexto drops
// the parentheses too.
std::string MsgAmbienteDaFilial(const std::string& AContexto, const std::string& AValor) {
  return "A coluna FILIAL.AMBIENTE_NFSE" + (AContexto.empty() ? std::string() : " (" + AContexto + ")") + " tem " +
         AValor + ", que não é um ambiente de emissão: use 1 (produção) ou 2 (homologação). Corrija esse valor " +
         "no cadastro da filial e emita a nota de novo.";
}

// Later blocks overwrite earlier ones, so their order is part of the result. An invalid
// environment raises, and no partly filled configuration is returned.
TConfigComponenteVexa MontarConfigComponenteVexa(const std::string& ATipoNFSE, int AMunicipioIBGE, int AAmbienteNFSE,
                                                 const std::string& APastaPrograma, bool ANacional) {
  const std::string base = vexa::PathWithDelim(APastaPrograma);
  TConfigComponenteVexa c;
  c.Pastas = {base + kPastaLog, base + kPastaLog + "/RPS", base + "NfsXml"};
  c.UsaArquivoPFX = ATipoNFSE == "ISSRio" || ATipoNFSE == "SAATRI";
  // For these names the full schema folder is put together here: "RLZ" ends in NFSeSchemas/RLZ,
  // while "BETHA" keeps MontarPathSchema as it was and stays at NFSeSchemas/.
  for (const char* n : {"ISSDSF", "COPLAN", "AssessorPublico", "RLZ", "AGILI", "ISSRio", "SAATRI"})
    if (ATipoNFSE == n) c.MontarPathSchema = false;
  c.PathSchemas = base + "NFSeSchemas/";
  // The name is one of the program's own provider names; the file-name helper keeps it so.
  if (!c.MontarPathSchema) c.PathSchemas += vexa::SafeFileName(fRetiraCaracter(ATipoNFSE, {"."}));
  c.PathGer = base + kPastaLog + "/";
  c.PathNFSe = base + "NfsXml";
  c.PathPDF = base + "NfsXml/PDF";
  const std::optional<vexa::TVexaTipoAmbiente> ambiente = AmbienteDeEmissao(AAmbienteNFSE);
  if (!ambiente) throw vexa::EVexaException(MsgAmbienteDaFilial("", std::to_string(AAmbienteNFSE)));
  c.Ambiente = *ambiente;
  // Chosen by municipality, not by provider name, and not undone by the national block below.
  if (AMunicipioIBGE == 5300108) {
    c.AguardarConsultaRet = 60000;
    c.Tentativas = 6;
    c.IntervaloTentativas = 60000;
    c.TimeOut = 60000;
  }
  // AlterarAssinaturas goes with Assinaturas: names outside these two branches leave both at their
  // defaults.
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
  // Must stay last: it takes back what the name chose. "AGILI" arrives here with a forced
  // signature and NFSeSchemas/AGILI, and leaves with taConfigProvedor and NFSeSchemas/.
  // UsaArquivoPFX and the waiting times stay as set above.
  if (ANacional) {
    c.MontarPathSchema = true;
    c.PathSchemas = base + "NFSeSchemas/";
    c.AlterarAssinaturas = false;
    c.Assinaturas = vexa::taConfigProvedor;
    c.AssinarLoteERps = false;
    c.SubstituirProvedor = false;
    c.Provedor = vexa::proNenhum;
  }
  return c;
}

// Goes by family, not by name, so it also covers families the name table lacks, such as proSigep.
// A family not listed falls to Nenhuma without any error.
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

namespace {

struct TNomeFamilias {
  const char* Nome;
  std::vector<vexa::TnfseProvedor> Familias;
};

// Built once, on the first call. Each family stands under a single name, which keeps the reverse
// lookup unambiguous; a family repeated under a second name would be answered with the first.
const std::vector<TNomeFamilias>& NomesFamilias() {
  static const std::vector<TNomeFamilias> t = {
      {"BETHA", {vexa::proBetha}},
      {"ISSDSF", {vexa::proISSDSF, vexa::proSiat}},
      {"COPLAN", {vexa::proCoplan}},
      {"IPM", {vexa::proIPM}},
      {"ISS.NET", {vexa::proISSNet}},
      {"AssessorPublico", {vexa::proAssessorPublico}},
      {"WEBISS", {vexa::proWebISS}},
      {"FIORILLI", {vexa::proFiorilli}},
      {"AGILI", {vexa::proAgili}},
      {"PUBLICA", {vexa::proPublica}},
      {"RLZ", {vexa::proRLZ}},
      {"ISSRio", {vexa::proISSRio}},
      {"SAATRI", {vexa::proSaatri}},
  };
  return t;
}

}  // namespace

// An unknown name gives an empty list, which MsgFamiliaDoCatalogo takes as nothing to compare.
std::vector<vexa::TnfseProvedor> FamiliasDoNome(const std::string& ATipoNFSE) {
  for (const auto& n : NomesFamilias())
    if (ATipoNFSE == n.Nome) return n.Familias;
  return {};
}

// The way back from the table: proSiat and proISSDSF both give "ISSDSF". Empty when no name has
// the family.
std::string NomeDaFamilia(vexa::TnfseProvedor AFamilia) {
  for (const auto& n : NomesFamilias())
    for (vexa::TnfseProvedor f : n.Familias)
      if (f == AFamilia) return n.Nome;
  return {};
}

// Empty means nothing to tell: the name is unknown, or the catalogue's family is among its own. It
// only builds text and changes no setting.
std::string MsgFamiliaDoCatalogo(const std::string& ATipoNFSE, vexa::TnfseProvedor AFamilia,
                                 const std::string& AxFamilia, const std::string& AVersao, int AIbge,
                                 const std::string& AxMunicipio, const std::string& AUF) {
  const std::vector<vexa::TnfseProvedor> familias = FamiliasDoNome(ATipoNFSE);
  if (familias.empty()) return {};
  for (vexa::TnfseProvedor f : familias)
    if (f == AFamilia) return {};
  std::string municipio = std::to_string(AIbge);
  // With 1234567, "Cidade" and "UF" this gives "1234567 (Cidade/UF)"; without a municipality name,
  // AUF is left out as well.
  if (!AxMunicipio.empty()) municipio += " (" + AxMunicipio + (AUF.empty() ? "" : "/" + AUF) + ")";
  // Tested before the reverse lookup because no name in the table has this family: it would
  // otherwise end in the warning below.
  if (AFamilia == vexa::proPadraoNacional)
    return "O catálogo indica o padrão nacional" + (AVersao.empty() ? std::string() : " (versão " + AVersao + ")") +
           " para o município " + municipio + ": a nota vai como DPS ao serviço nacional.";
  const std::string outro = NomeDaFamilia(AFamilia);
  return "ATENÇÃO: PARAMETRO.TIPO_NFSE é " + ATipoNFSE + ", mas o catálogo indica o provedor " +
         (AxFamilia.empty() ? std::string("(nenhum)") : AxFamilia) + (AVersao.empty() ? "" : " " + AVersao) +
         " para o município " + municipio + ": " +
         (outro.empty() ? std::string("esse provedor não corresponde a nenhum dos nomes do emissor")
                        : "o nome que corresponde a ele é " + outro) +
         ". A nota segue o nome " + ATipoNFSE + " e a mensagem, o provedor do catálogo; confira TIPO_NFSE e o " +
         "código IBGE da cidade da filial.";
}

}  // namespace quorvane
