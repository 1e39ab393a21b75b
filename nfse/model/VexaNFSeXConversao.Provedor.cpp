/*
 * Converts provider names and layout versions between text and enum. A provider is identified by
 * its position in one name list, so that list must follow the order of TnfseProvedor exactly.
 * Versions use two parallel arrays, texts and values, which are handed together to EnumeradoToStr
 * and StrToEnumerado. The two readers report failure differently: the provider one falls back to
 * proNenhum, while the version one has an ok parameter.
 */
#include "VexaNFSeXConversao.Provedor.hpp"

#include <array>

#include "VexaDFe.Conversao.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Text forms in enumeration order (the names without "pro").
constexpr std::array<std::string_view, TnfseProvedorCount> kProvedores = {
    "Nenhum", "PadraoNacional", "Abaco", "ABase", "Actcon", "Adm", "ADPM", "AEG", "Agili",
    "Aspec", "AssessorPublico", "Asten", "Bauhaus", "Betha", "BHISS", "Centi", "CIGA",
    "Citta", "Conam", "Contass", "Coplan", "CTA", "CTAConsult", "DataSmart", "DBSeller",
    "DeISS", "Desenvolve", "Digifred", "DSF", "eGoverneISS", "eISS", "EL", "Elmar",
    "EloTech", "Equiplano", "eReceita", "Etherium", "Facundo", "FGMaiss", "fintelISS",
    "Fiorilli", "Fisco", "FISSLex", "Futurize", "GeisWeb", "geNFe", "GestaoISS", "Giap",
    "Ginfes", "Giss", "GovBR", "GovDigital", "Governa", "Horus", "iiBrasil", "Infisc",
    "Intertec", "IPM", "Isaneto", "ISSBarueri", "ISSCamacari", "ISSCambe", "ISSCampinas",
    "ISSCuritiba", "ISSDigital", "ISSDSF", "ISSe", "ISSFortaleza", "ISSGoiania",
    "ISSIntel", "ISSJoinville", "ISSLegal", "ISSLencois", "ISSMap", "ISSNatal", "ISSNet",
    "ISSPortoVelho", "ISSRecife", "ISSRio", "ISSSalvador", "ISSSaoPaulo", "ISSSJP",
    "ISSVitoria", "Kalana", "Lexsom", "Libre", "Link3", "MegaSoft", "MetropolisWeb",
    "Mitra", "ModernizacaoPublica", "NEAInformatica", "NFEletronica", "NFSeBrasil",
    "NotaInteligente", "Prescon", "PriMax", "Prodata", "PRODAUB", "Pronim", "Publica",
    "PublicSoft", "RLZ", "Sam", "Saatri", "SafeWeb", "SH3", "Siam", "SiapNet", "Siappa",
    "SiapSistemas", "Siat", "SigCorp", "Sigep", "SigISS", "SigISSWeb", "SilTecnologia",
    "Simple", "SimplISS", "Sintese", "SisPMJP", "Sistemas4R", "SmarAPD", "Smart4",
    "SoftPlan", "SpeedGov", "SSInformatica", "Sudoeste", "SysISS", "SystemPro", "TcheInfo",
    "Tecnos", "Thema", "Tinus", "Tiplan", "Tributus", "VersaTecnologia", "Virtual",
    "WebFisco", "WebISS", "XTRTecnologia",
};

// Text i belongs to value i of kVersoesValores, as "2.00" and ve200 at index 4. A new version
// needs an entry at the same index in both arrays.
constexpr std::array<std::string_view, 9> kVersoes = {"1.00", "1.01", "1.02", "1.03", "2.00",
                                                    "2.01", "2.02", "2.03", "2.04"};
constexpr std::array<TVersaoNFSe, 9> kVersoesValores = {ve100, ve101, ve102, ve103, ve200,
                                                        ve201, ve202, ve203, ve204};

}  // namespace

TnfseProvedor StrToProvedor(std::string_view AValue) {
  // The index is cast straight to the enum: "PadraoNacional" at index 1 becomes the value of
  // ordinal 1.
  for (size_t i = 0; i < kProvedores.size(); ++i)
    if (SameText(kProvedores[i], AValue)) return static_cast<TnfseProvedor>(i);
  // The text "Nenhum" gives this value too, so a caller cannot tell it from an unknown name.
  return proNenhum;
}

std::string ProvedorToStr(TnfseProvedor AValue) {
  // The unsigned cast turns a negative value into a large index, so one comparison covers both
  // ends; a value outside the list gives an empty string.
  size_t i = static_cast<size_t>(AValue);
  return i < kProvedores.size() ? std::string(kProvedores[i]) : std::string();
}

std::string VersaoNFSeToStr(TVersaoNFSe t) {
  return EnumeradoToStr<TVersaoNFSe>(t, kVersoes, kVersoesValores);
}

TVersaoNFSe StrToVersaoNFSe(bool& ok, std::string_view s) {
  return StrToEnumerado<TVersaoNFSe>(ok, s, kVersoes, kVersoesValores);
}

}  // namespace vexa
