/*
 * Fills the query, cancellation, event and link-query records from INI content. Each LerFromIni
 * parses its argument through the shared CarregarIni and then reads one section of its own, so a
 * single INI text can carry the sections of several records. The readers share no state and can
 * run in any order. A read replaces rather than merges: a key absent from the text puts its
 * default over whatever the field held before. The result is true even when the section is absent,
 * so it does not tell a caller that data was found.
 */
#include "VexaNFSeXWebserviceBase.hpp"

#include "VexaIniFile.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.FilesIO.hpp"

namespace vexa {

namespace {

// Callers run this before they assign any field, so an exception raised while loading leaves the
// record as it was. The parsed INI is returned by value and lives only as long as the reader that
// asked for it.
TMemIniFile CarregarIni(std::string_view AIniStr) {
  TMemIniFile ini;
  LerIniArquivoOuString(AIniStr, ini);
  return ini;
}

}  // namespace

bool TInfConsultaNFSe::LerFromIni(std::string_view AIniStr) {
  const TMemIniFile ini = CarregarIni(AIniStr);
  constexpr std::string_view s = "ConsultarNFSe";
  bool ok = false;

  // The defaults of the three enumerated keys are texts, so a missing key takes the same
  // conversion as a written one: without tpRetorno, "XML" is what gets converted.
  tpConsulta = StrTotpConsulta(ok, ini.ReadString(s, "tpConsulta", "1"));
  tpPeriodo = StrTotpPeriodo(ok, ini.ReadString(s, "tpPeriodo", "1"));
  tpRetorno = StrTotpRetorno(ok, ini.ReadString(s, "tpRetorno", "XML"));
  NumeroIniNFSe = ini.ReadString(s, "NumeroIniNFSe", "");
  NumeroFinNFSe = ini.ReadString(s, "NumeroFinNFSe", "");
  SerieNFSe = ini.ReadString(s, "SerieNFSe", "");
  NumeroLote = ini.ReadString(s, "NumeroLote", "");
  // Dates are converted in the middle of the sequence. If DataFinal is unreadable, the fields from
  // tpConsulta to DataInicial are already new, while CNPJPrestador and those after it keep their
  // old values.
  DataInicial = StringToDateTime(ini.ReadString(s, "DataInicial", "0"));
  DataFinal = StringToDateTime(ini.ReadString(s, "DataFinal", "0"));
  CNPJPrestador = ini.ReadString(s, "CNPJPrestador", "");
  IMPrestador = ini.ReadString(s, "IMPrestador", "");
  CNPJTomador = ini.ReadString(s, "CNPJTomador", "");
  IMTomador = ini.ReadString(s, "IMTomador", "");
  CNPJInter = ini.ReadString(s, "CNPJInter", "");
  IMInter = ini.ReadString(s, "IMInter", "");
  RazaoInter = ini.ReadString(s, "RazaoInter", "");
  CadEconomico = ini.ReadString(s, "CadEconomico", "");
  CodServ = ini.ReadString(s, "CodServ", "");
  CodVerificacao = ini.ReadString(s, "CodVerificacao", "");
  ChaveNFSe = ini.ReadString(s, "ChaveNFSe", "");
  Pagina = ini.ReadInteger(s, "Pagina", 1);
  NumeroRps = ini.ReadString(s, "NumeroRps", "");
  DataRecibo = StringToDateTime(ini.ReadString(s, "DataRecibo", "0"));
  return true;
}

bool TInfCancelamento::LerFromIni(std::string_view AIniStr) {
  const TMemIniFile ini = CarregarIni(AIniStr);
  constexpr std::string_view s = "CancelarNFSe";

  NumeroNFSe = ini.ReadString(s, "NumeroNFSe", "");
  SerieNFSe = ini.ReadString(s, "SerieNFSe", "");
  ChaveNFSe = ini.ReadString(s, "ChaveNFSe", "");
  DataEmissaoNFSe = ini.ReadDateTime(s, "DataEmissaoNFSe", 0);
  CodCancelamento = ini.ReadString(s, "CodCancelamento", "");
  MotCancelamento = ini.ReadString(s, "MotCancelamento", "");
  NumeroLote = ini.ReadString(s, "NumeroLote", "");
  // Read as 64 bits because a 15-digit number exceeds the 32-bit maximum of 2147483647.
  NumeroRps = ini.ReadInt64(s, "NumeroRps", 0);
  SerieRps = ini.ReadString(s, "SerieRps", "");
  // A missing key gives an empty text, which the conversion turns into its fallback, 0.
  ValorNFSe = StringToFloatDef(ini.ReadString(s, "ValorNFSe", ""), 0);
  CodVerificacao = ini.ReadString(s, "CodVerificacao", "");
  email = ini.ReadString(s, "email", "");
  NumeroNFSeSubst = ini.ReadString(s, "NumeroNFSeSubst", "");
  SerieNFSeSubst = ini.ReadString(s, "SerieNFSeSubst", "");
  CodServ = ini.ReadString(s, "CodServ", "");
  CodMunicipio = ini.ReadInteger(s, "CodMunicipio", 0);
  CNPJCPFTomador = ini.ReadString(s, "CNPJCPFTomador", "");
  return true;
}

// The request is created with the event and its pointer is never reset or handed out, so
// pedRegEvento() can dereference it without a check.
TInfEvento::TInfEvento() : FpedRegEvento(std::make_unique<TpedRegEvento>()) {}

TInfEvento::~TInfEvento() = default;

bool TInfEvento::LerFromIni(std::string_view AIniStr) {
  const TMemIniFile ini = CarregarIni(AIniStr);
  constexpr std::string_view s = "Evento";
  // Fields are written in place, so a reference obtained earlier from pedRegEvento() sees the new
  // values. ID is not among them and keeps its previous content across a read.
  TpedRegEvento& p = *FpedRegEvento;
  bool ok = false;

  p.tpAmb = ini.ReadInteger(s, "tpAmb", 0);
  p.verAplic = ini.ReadString(s, "verAplic", "");
  p.dhEvento = ini.ReadDateTime(s, "dhEvento", 0);
  p.chNFSe = ini.ReadString(s, "chNFSe", "");
  p.nPedRegEvento = ini.ReadInteger(s, "nPedRegEvento", 0);
  p.tpEvento = StrTotpEvento(ok, ini.ReadString(s, "tpEvento", "e101101"));
  p.cMotivo = ini.ReadInteger(s, "cMotivo", 0);
  p.xMotivo = ini.ReadString(s, "xMotivo", "");
  p.chSubstituta = ini.ReadString(s, "chSubstituta", "");
  return true;
}

bool TInfConsultaLinkNFSe::LerFromIni(std::string_view AIniStr) {
  const TMemIniFile ini = CarregarIni(AIniStr);
  constexpr std::string_view s = "ConsultarLinkNFSe";

  Competencia = ini.ReadDateTime(s, "Competencia", 0);
  DtEmissao = ini.ReadDateTime(s, "DtEmissao", 0);
  NumeroRps = ini.ReadInt64(s, "NumeroRps", 0);
  NumeroNFSe = ini.ReadString(s, "NumeroNFSe", "");
  SerieNFSe = ini.ReadString(s, "SerieNFSe", "");
  SerieRps = ini.ReadString(s, "SerieRps", "");
  TipoRps = ini.ReadString(s, "TipoRps", "");
  CnpjCpfToma = ini.ReadString(s, "CnpjCpfToma", "");
  // The page defaults to 0 here, matching the member's initial value, whereas the NFS-e query
  // defaults to 1.
  Pagina = ini.ReadInteger(s, "Pagina", 0);
  return true;
}

}  // namespace vexa
