// Provider and layout-version enumerations with their text conversions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexa {

// The invoicing provider (family of web services and layouts) of a municipality.
// proNenhum stands for no provider and is the result of every failed lookup;
// proPadraoNacional is the national-standard layout. The text form of a value is its
// name without the leading "pro" ("Betha", "fintelISS"); the municipality catalogue
// names providers by that form. The order is stored data: do not reorder.
enum TnfseProvedor : uint8_t {
  proNenhum, proPadraoNacional, proAbaco, proABase, proActcon, proAdm, proADPM, proAEG,
  proAgili, proAspec, proAssessorPublico, proAsten, proBauhaus, proBetha, proBHISS,
  proCenti, proCIGA, proCitta, proConam, proContass, proCoplan, proCTA, proCTAConsult,
  proDataSmart, proDBSeller, proDeISS, proDesenvolve, proDigifred, proDSF, proeGoverneISS,
  proeISS, proEL, proElmar, proEloTech, proEquiplano, proeReceita, proEtherium, proFacundo,
  proFGMaiss, profintelISS, proFiorilli, proFisco, proFISSLex, proFuturize, proGeisWeb,
  progeNFe, proGestaoISS, proGiap, proGinfes, proGiss, proGovBR, proGovDigital, proGoverna,
  proHorus, proiiBrasil, proInfisc, proIntertec, proIPM, proIsaneto, proISSBarueri,
  proISSCamacari, proISSCambe, proISSCampinas, proISSCuritiba, proISSDigital, proISSDSF,
  proISSe, proISSFortaleza, proISSGoiania, proISSIntel, proISSJoinville, proISSLegal,
  proISSLencois, proISSMap, proISSNatal, proISSNet, proISSPortoVelho, proISSRecife,
  proISSRio, proISSSalvador, proISSSaoPaulo, proISSSJP, proISSVitoria, proKalana,
  proLexsom, proLibre, proLink3, proMegaSoft, proMetropolisWeb, proMitra,
  proModernizacaoPublica, proNEAInformatica, proNFEletronica, proNFSeBrasil,
  proNotaInteligente, proPrescon, proPriMax, proProdata, proPRODAUB, proPronim, proPublica,
  proPublicSoft, proRLZ, proSam, proSaatri, proSafeWeb, proSH3, proSiam, proSiapNet,
  proSiappa, proSiapSistemas, proSiat, proSigCorp, proSigep, proSigISS, proSigISSWeb,
  proSilTecnologia, proSimple, proSimplISS, proSintese, proSisPMJP, proSistemas4R,
  proSmarAPD, proSmart4, proSoftPlan, proSpeedGov, proSSInformatica, proSudoeste,
  proSysISS, proSystemPro, proTcheInfo, proTecnos, proThema, proTinus, proTiplan,
  proTributus, proVersaTecnologia, proVirtual, proWebFisco, proWebISS, proXTRTecnologia,
};

inline constexpr int TnfseProvedorCount = 141;

// The provider whose name is "pro" followed by AValue, letters compared without
// regard to case; proNenhum when none has that name. The text is not trimmed.
TnfseProvedor StrToProvedor(std::string_view AValue);

// The text form of a provider: its name without "pro" ("Nenhum" for proNenhum);
// empty for a value outside the enumeration.
std::string ProvedorToStr(TnfseProvedor AValue);

// Layout version of a provider in a municipality. The order is stored data.
enum TVersaoNFSe : uint8_t { ve100, ve101, ve102, ve103, ve200, ve201, ve202, ve203, ve204 };

// "1.00" ... "2.04".
std::string VersaoNFSeToStr(TVersaoNFSe t);
// The version of code s (letter case ignored, nothing trimmed); ok tells whether a
// code matched; ve100 when none did.
TVersaoNFSe StrToVersaoNFSe(bool& ok, std::string_view s);

}  // namespace vexa
