/*
 * Holds the settings of a DFe component and moves them between memory, INI files and the owner's
 * TDFeSSL facade. TConfiguracoes creates its five parts on first use, and each part refers back to
 * it to reach the facade, the INI key and the section name. Setters for libraries, certificate and
 * transport store the value and pass it on when a facade exists. GravarIni and LerIni visit the
 * parts in the same order, using fixed sections for shared keys and the SessaoIni section for the
 * rest. ChaveCryptINI must be set beforehand if the certificate and proxy passwords are to be
 * written or read.
 */
#include "VexaDFeConfiguracoes.hpp"

#include <cstdlib>
#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "VexaCertStore.hpp"
#include "VexaCatalogoIni.hpp"
#include "VexaResources.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"
#include "qvdConversao.hpp"

namespace vexa {

namespace {

// These two section names are fixed, so configurations with different SessaoIni names share the
// keys kept under them.
constexpr const char* CSessaoDFe = "DFe";
constexpr const char* CSessaoProxy = "Proxy";

std::string NormalizarNumeroSerie(const std::string& AValue) {
  // Inner spaces go first, then case, and Trim last takes off other blanks at the ends. For
  // example, " 1a 2b " becomes "1A2B".
  return Trim(UpperCase(StringReplace(AValue, " ", "", true)));
}

// Bundle table: SSLLib -> (crypt, http, xml-sign), in row order.
struct LinhaBundle {
  TSSLLib lib;
  TSSLCryptLib cry;
  TSSLHttpLib http;
  TSSLXmlSignLib xs;
};
// SetSSLLib searches this table by lib and RecalcularSSLLib by the other three columns. The
// triples must stay distinct, because the first matching row wins and a repeated triple would
// never yield its own name. libCustom has no row: it stands for a mix that is not listed here.
constexpr LinhaBundle kBundles[] = {
    {libNone, cryNone, httpNone, xsNone},
    {libOpenSSL, cryOpenSSL, httpOpenSSL, xsLibXml2},
    {libCapicom, cryCapicom, httpWinINet, xsMsXmlCapicom},
    {libCapicomSoap, cryCapicom, httpIndy, xsMsXmlCapicom},
    {libWinCrypt, cryWinCrypt, httpWinHttp, xsLibXml2},
};

}  // namespace

// ---------------------------------------------------------------------------------------
// TGeralConf

TGeralConf::TGeralConf(TConfiguracoes& AConfiguracoes) : fpConfiguracoes(AConfiguracoes) {}

// Selects a whole bundle by setting its three parts through their own setters, so the facade
// follows too. With libCustom the three parts stay as they are and just the name changes.
void TGeralConf::SetSSLLib(TSSLLib AValue) {
  if (AValue != libCustom) {
    for (const auto& b : kBundles) {
      if (b.lib != AValue) continue;
      // The destructor turns recalculation back on when the loop body is left, by the break or by
      // an exception from a setter. Without it, a failing setter would leave FSSLLib frozen for
      // later changes.
      struct Religar {
        bool& flag;
        ~Religar() { flag = true; }
      } religar{FCalcSSLLib};
      // Recalculation is held off while the parts are changed one at a time. Going from libOpenSSL
      // to libWinCrypt, the first step gives cryWinCrypt with httpOpenSSL and xsLibXml2, which
      // matches no row and would briefly turn the name into libCustom.
      FCalcSSLLib = false;
      SetSSLCryptLib(b.cry);
      SetSSLHttpLib(b.http);
      SetSSLXmlSignLib(b.xs);
      break;
    }
  }
  FSSLLib = AValue;
}

// Derives the bundle name from the three parts. For example, cryCapicom with xsMsXmlCapicom gives
// libCapicom when the HTTP part is httpWinINet, but libCapicomSoap when it is httpIndy.
void TGeralConf::RecalcularSSLLib() {
  if (!FCalcSSLLib) return;
  for (const auto& b : kBundles) {
    if (b.cry == FSSLCryptLib && b.http == FSSLHttpLib && b.xs == FSSLXmlSignLib) {
      FSSLLib = b.lib;
      return;
    }
  }
  FSSLLib = libCustom;
}

// The facade is told first, so if it throws, the field and the bundle name keep their former
// values. Without a facade the choice is just stored. The HTTP and XML signature setters work the
// same way.
void TGeralConf::SetSSLCryptLib(TSSLCryptLib AValue) {
  if (TDFeSSL* ssl = fpConfiguracoes.SSL()) ssl->SetSSLCryptLib(AValue);
  FSSLCryptLib = AValue;
  RecalcularSSLLib();
}

void TGeralConf::SetSSLHttpLib(TSSLHttpLib AValue) {
  if (TDFeSSL* ssl = fpConfiguracoes.SSL()) ssl->SetSSLHttpLib(AValue);
  FSSLHttpLib = AValue;
  RecalcularSSLLib();
}

void TGeralConf::SetSSLXmlSignLib(TSSLXmlSignLib AValue) {
  if (TDFeSSL* ssl = fpConfiguracoes.SSL()) ssl->SetSSLXmlSignLib(AValue);
  FSSLXmlSignLib = AValue;
  RecalcularSSLLib();
}

// Goes from the enum to its text code and then to a number; a text that is not a number gives 0.
int TGeralConf::FormaEmissaoCodigo() const { return StrToIntDef(TpEmisToStr(FormaEmissao), 0); }

// Returns the stored format only if it holds at least one known placeholder, since without any the
// alert would carry no details. "Erro: %MSG%" is returned as stored, while "Erro" or an empty text
// gives the default.
std::string TGeralConf::FormatoAlerta() const {
  if (FFormatoAlerta.empty()) return CFormatoAlertaPadrao;
  for (const char* p : {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"})
    if (FFormatoAlerta.find(p) != std::string::npos) return FFormatoAlerta;
  return CFormatoAlertaPadrao;
}

// The bundle goes first and the three parts after it, so a source set to libCustom still hands
// over its own mix. Each part setter recalculates the name, which therefore ends up matching the
// copied triple.
void TGeralConf::Assign(const TGeralConf& De) {
  SetSSLLib(De.SSLLib());
  SetSSLCryptLib(De.SSLCryptLib());
  SetSSLHttpLib(De.SSLHttpLib());
  SetSSLXmlSignLib(De.SSLXmlSignLib());
  FormaEmissao = De.FormaEmissao;
  Salvar = De.Salvar;
  ExibirErroSchema = De.ExibirErroSchema;
  // The getter supplies the effective format, so a source without a usable one passes on the
  // default text instead of its raw field.
  FFormatoAlerta = De.FormatoAlerta();
  RetirarAcentos = De.RetirarAcentos;
  RetirarEspacos = De.RetirarEspacos;
  IdentarXML = De.IdentarXML;
  ValidarDigest = De.ValidarDigest;
}

void TGeralConf::GravarIni(TCustomIniFile& AIni) const {
  // The bundle name itself is not written, because LerIni gets it back from these three ordinals
  // through the setters.
  AIni.WriteInteger(CSessaoDFe, "SSLCryptLib", FSSLCryptLib);
  AIni.WriteInteger(CSessaoDFe, "SSLHttpLib", FSSLHttpLib);
  AIni.WriteInteger(CSessaoDFe, "SSLXmlSignLib", FSSLXmlSignLib);
  const std::string& s = fpConfiguracoes.SessaoIni();
  // The library choice above is shared and has been written by now; what follows belongs to one
  // named section and is skipped when there is no name.
  if (s.empty()) return;
  AIni.WriteInteger(s, "FormaEmissao", FormaEmissao);
  AIni.WriteBool(s, "SalvarGer", Salvar);
  AIni.WriteBool(s, "ExibirErroSchema", ExibirErroSchema);
  AIni.WriteString(s, "FormatoAlerta", FormatoAlerta());
  AIni.WriteBool(s, "RetirarAcentos", RetirarAcentos);
  AIni.WriteBool(s, "RetirarEspacos", RetirarEspacos);
  AIni.WriteBool(s, "IdentarXML", IdentarXML);
  AIni.WriteBool(s, "ValidarDigest", ValidarDigest);
}

void TGeralConf::LerIni(const TCustomIniFile& AIni) {
  // Out-of-range ordinals keep the current selection.
  const int cry = AIni.ReadInteger(CSessaoDFe, "SSLCryptLib", FSSLCryptLib);
  // The setter, not a plain assignment, is needed here so that the facade and the bundle name
  // follow. The name may pass through libCustom until the third part has been read.
  if (cry >= cryNone && cry <= cryWinCrypt) SetSSLCryptLib(static_cast<TSSLCryptLib>(cry));
  const int http = AIni.ReadInteger(CSessaoDFe, "SSLHttpLib", FSSLHttpLib);
  if (http >= httpNone && http <= httpIndy) SetSSLHttpLib(static_cast<TSSLHttpLib>(http));
  const int xs = AIni.ReadInteger(CSessaoDFe, "SSLXmlSignLib", FSSLXmlSignLib);
  if (xs >= xsNone && xs <= xsLibXml2) SetSSLXmlSignLib(static_cast<TSSLXmlSignLib>(xs));
  const std::string& s = fpConfiguracoes.SessaoIni();
  if (s.empty()) return;
  // The current value is passed as the default, so a missing key changes nothing. The ordinal is
  // checked before the cast, which keeps FormaEmissao within teNormal to teOffLine.
  const int forma = AIni.ReadInteger(s, "FormaEmissao", FormaEmissao);
  if (forma >= teNormal && forma <= teOffLine) FormaEmissao = static_cast<TVexaTipoEmissao>(forma);
  Salvar = AIni.ReadBool(s, "SalvarGer", Salvar);
  ExibirErroSchema = AIni.ReadBool(s, "ExibirErroSchema", ExibirErroSchema);
  FFormatoAlerta = AIni.ReadString(s, "FormatoAlerta", FormatoAlerta());
  RetirarAcentos = AIni.ReadBool(s, "RetirarAcentos", RetirarAcentos);
  RetirarEspacos = AIni.ReadBool(s, "RetirarEspacos", RetirarEspacos);
  IdentarXML = AIni.ReadBool(s, "IdentarXML", IdentarXML);
  ValidarDigest = AIni.ReadBool(s, "ValidarDigest", ValidarDigest);
}

// ---------------------------------------------------------------------------------------
// TCertificadosConf

TCertificadosConf::TCertificadosConf(TConfiguracoes& AConfiguracoes) : fpConfiguracoes(AConfiguracoes) {}

// An equal value returns early, so the facade hears of real changes only. The setters for the file
// path and the PFX bytes follow the same pattern.
void TCertificadosConf::SetURLPFX(const std::string& AValue) {
  if (AValue == FURLPFX) return;
  FURLPFX = AValue;
  if (TDFeSSL* ssl = fpConfiguracoes.SSL()) ssl->SetURLPFX(AValue);
}

void TCertificadosConf::SetArquivoPFX(const std::string& AValue) {
  if (AValue == FArquivoPFX) return;
  FArquivoPFX = AValue;
  if (TDFeSSL* ssl = fpConfiguracoes.SSL()) ssl->SetArquivoPFX(AValue);
}

void TCertificadosConf::SetDadosPFX(const std::string& AValue) {
  if (AValue == FDadosPFX) return;
  FDadosPFX = AValue;
  if (TDFeSSL* ssl = fpConfiguracoes.SSL()) ssl->SetDadosPFX(AValue);
}

// The facade receives the normalized number, the same text that is stored. Setting "12 ab" stores
// and forwards "12AB".
void TCertificadosConf::SetNumeroSerie(const std::string& AValue) {
  if (AValue == FNumeroSerie) return;
  FNumeroSerie = NormalizarNumeroSerie(AValue);
  if (TDFeSSL* ssl = fpConfiguracoes.SSL()) ssl->SetNumeroSerie(FNumeroSerie);
}

// FSenha is kept scrambled with FK, and running StrCrypt again with the same key brings the plain
// text back. FSenha and FK must therefore change together.
std::string TCertificadosConf::Senha() const { return StrCrypt(FSenha, FK); }

void TCertificadosConf::SetSenha(const std::string& AValue) {
  // The new password is scrambled with the current key and compared in that form, so the stored
  // one need not be unscrambled. FK is empty before the first call, which lets that call through
  // even for an empty password.
  if (!FK.empty() && StrCrypt(AValue, FK) == FSenha) return;
  // Each real change gets a fresh key, and it has to be in place before the next line scrambles
  // with it. The facade, in contrast, is given the plain text.
  FK = GerarChaveSenha();
  FSenha = StrCrypt(AValue, FK);
  if (TDFeSSL* ssl = fpConfiguracoes.SSL()) ssl->SetSenha(AValue);
}

void TCertificadosConf::Assign(const TCertificadosConf& De) {
  SetDadosPFX(De.DadosPFX());
  // The password travels as plain text because each object scrambles with its own FK; a copied
  // FSenha could not be read back with the key held here.
  SetSenha(De.Senha());
  SetNumeroSerie(De.NumeroSerie());
  SetArquivoPFX(De.ArquivoPFX());
  SetURLPFX(De.URLPFX());
  VerificarValidade = De.VerificarValidade;
}

void TCertificadosConf::GravarIni(TCustomIniFile& AIni) const {
  AIni.WriteString(CSessaoDFe, "URLPFX", FURLPFX);
  AIni.WriteString(CSessaoDFe, "ArquivoPFX", FArquivoPFX);
  // The PFX content is raw bytes, which could include line breaks or zeros that a text INI value
  // cannot hold, hence Base64.
  AIni.WriteString(CSessaoDFe, "DadosPFX", platform::Base64Encode(FDadosPFX));
  // The password is stored only scrambled with the caller's key; without a key it is
  // not stored at all.
  if (!fpConfiguracoes.ChaveCryptINI.empty())
    AIni.WriteString(CSessaoDFe, "Senha", platform::Base64Encode(StrCrypt(Senha(), fpConfiguracoes.ChaveCryptINI)));
  AIni.WriteString(CSessaoDFe, "NumeroSerie", FNumeroSerie);
  AIni.WriteBool(CSessaoDFe, "VerificarValidade", VerificarValidade);
}

void TCertificadosConf::LerIni(const TCustomIniFile& AIni) {
  SetURLPFX(AIni.ReadString(CSessaoDFe, "URLPFX", FURLPFX));
  SetArquivoPFX(AIni.ReadString(CSessaoDFe, "ArquivoPFX", FArquivoPFX));
  // Unlike the keys around it, this one has an empty default, so a missing key hands the setter
  // the decoding of an empty text and not the bytes currently held.
  SetDadosPFX(platform::Base64Decode(AIni.ReadString(CSessaoDFe, "DadosPFX", "")));
  // Undoes GravarIni in reverse order: Base64 first, then StrCrypt with the caller's key.
  // ChaveCryptINI must be the one used for writing. Without a key, or without the entry, the
  // current password stays.
  if (!fpConfiguracoes.ChaveCryptINI.empty() && AIni.ValueExists(CSessaoDFe, "Senha"))
    SetSenha(StrCrypt(platform::Base64Decode(AIni.ReadString(CSessaoDFe, "Senha", "")), fpConfiguracoes.ChaveCryptINI));
  SetNumeroSerie(AIni.ReadString(CSessaoDFe, "NumeroSerie", FNumeroSerie));
  VerificarValidade = AIni.ReadBool(CSessaoDFe, "VerificarValidade", VerificarValidade);
}

// ---------------------------------------------------------------------------------------
// TWebServicesConf

TWebServicesConf::TWebServicesConf(TConfiguracoes& AConfiguracoes)
    : fpConfiguracoes(AConfiguracoes), FTimeZoneConf(std::make_unique<TTimeZoneConf>()) {}

TWebServicesConf::~TWebServicesConf() = default;

// Looks the state up by exact match and takes its code from the same index of DFeUFCodigo, so both
// arrays must keep the same order. An unknown value changes neither field, which keeps FUF and
// FUFCodigo a matching pair.
void TWebServicesConf::SetUF(const std::string& AValue) {
  for (size_t i = 0; i < DFeUF.size(); ++i) {
    if (DFeUF[i] == AValue) {
      FUF = AValue;
      FUFCodigo = DFeUFCodigo[i];
      return;
    }
  }
}

// Uses the numeric form of the environment's text code, or 0 if that text is not a number.
int32_t TWebServicesConf::AmbienteCodigo() const { return StrToIntDef(TpAmbToStr(Ambiente), 0); }

namespace {
// Stores a changed transport setting and forwards it to the owner's facade.
template <class T>
void Encaminhar(TConfiguracoes& cfg, T& Campo, const T& AValue, T TDFeSSL::*Membro) {
  // An unchanged value leaves the facade alone. Membro is a pointer to a data member, so this one
  // template serves strings, numbers, flags and enums, and the field is updated even when there is
  // no facade.
  if (AValue == Campo) return;
  Campo = AValue;
  if (TDFeSSL* ssl = cfg.SSL()) ssl->*Membro = AValue;
}
}  // namespace

void TWebServicesConf::SetProxyHost(const std::string& AValue) {
  Encaminhar(fpConfiguracoes, FProxyHost, AValue, &TDFeSSL::ProxyHost);
}
void TWebServicesConf::SetProxyPort(const std::string& AValue) {
  Encaminhar(fpConfiguracoes, FProxyPort, AValue, &TDFeSSL::ProxyPort);
}
void TWebServicesConf::SetProxyUser(const std::string& AValue) {
  Encaminhar(fpConfiguracoes, FProxyUser, AValue, &TDFeSSL::ProxyUser);
}
void TWebServicesConf::SetProxyPass(const std::string& AValue) {
  Encaminhar(fpConfiguracoes, FProxyPass, AValue, &TDFeSSL::ProxyPass);
}

// Zero or a negative count falls back to 5, so at least one attempt always remains; 3 stays 3.
void TWebServicesConf::SetTentativas(int32_t AValue) { FTentativas = AValue <= 0 ? 5 : AValue; }

// Smaller values are raised to 1000, so 200 becomes 1000 while 2500 is kept.
void TWebServicesConf::SetIntervaloTentativas(uint32_t AValue) { FIntervaloTentativas = std::max<uint32_t>(1000, AValue); }

void TWebServicesConf::SetTimeOut(int32_t AValue) { Encaminhar(fpConfiguracoes, FTimeOut, AValue, &TDFeSSL::TimeOut); }

void TWebServicesConf::SetTimeOutPorThread(bool AValue) {
  Encaminhar(fpConfiguracoes, FTimeOutPorThread, AValue, &TDFeSSL::TimeOutPorThread);
}

// Zero and negative limits are replaced by the platform default before the comparison, so the
// field and the facade hold a positive limit once a change has gone through.
void TWebServicesConf::SetTamanhoMaximoResposta(int64_t AValue) {
  Encaminhar(fpConfiguracoes, FTamanhoMaximoResposta, AValue > 0 ? AValue : platform::DefaultMaxResponseBytes,
             &TDFeSSL::TamanhoMaximoResposta);
}

void TWebServicesConf::SetSSLType(TSSLType AValue) { Encaminhar(fpConfiguracoes, FSSLType, AValue, &TDFeSSL::SSLType); }

// Values that the facade also holds go through their setters so that it is updated as well; the
// others are plain copies. SetUF brings the state code along with the state.
void TWebServicesConf::Assign(const TWebServicesConf& De) {
  ResourceName = De.ResourceName;
  Visualizar = De.Visualizar;
  SetUF(De.UF());
  Ambiente = De.Ambiente;
  SetProxyHost(De.ProxyHost());
  SetProxyPort(De.ProxyPort());
  SetProxyUser(De.ProxyUser());
  SetProxyPass(De.ProxyPass());
  AguardarConsultaRet = De.AguardarConsultaRet;
  SetTentativas(De.Tentativas());
  SetIntervaloTentativas(De.IntervaloTentativas());
  AjustaAguardaConsultaRet = De.AjustaAguardaConsultaRet;
  Salvar = De.Salvar;
  QuebradeLinha = De.QuebradeLinha;
  SetSSLType(De.SSLType());
  SetTimeOut(De.TimeOut());
  SetTimeOutPorThread(De.TimeOutPorThread());
  SetTamanhoMaximoResposta(De.TamanhoMaximoResposta());
  Params = De.Params;
  // The content is copied into this object's own time zone settings, so the two configurations do
  // not share one object.
  FTimeZoneConf->Assign(De.TimeZoneConf());
}

void TWebServicesConf::GravarIni(TCustomIniFile& AIni) const {
  AIni.WriteString(CSessaoDFe, "UF", FUF);
  AIni.WriteInteger(CSessaoDFe, "TimeZone.Modo", static_cast<int>(FTimeZoneConf->ModoDeteccao()));
  AIni.WriteString(CSessaoDFe, "TimeZone.Str", FTimeZoneConf->TimeZoneStr());

  AIni.WriteString(CSessaoProxy, "Servidor", FProxyHost);
  AIni.WriteString(CSessaoProxy, "Porta", FProxyPort);
  AIni.WriteString(CSessaoProxy, "Usuario", FProxyUser);
  // Like the certificate password: stored only scrambled with the caller's key, and not
  // at all without one (the proxy host would be no secret key).
  if (!fpConfiguracoes.ChaveCryptINI.empty())
    AIni.WriteString(CSessaoProxy, "Senha",
                     platform::Base64Encode(StrCrypt(FProxyPass, fpConfiguracoes.ChaveCryptINI)));

  const std::string& s = fpConfiguracoes.SessaoIni();
  // State, time zone and proxy are shared and already written at this point. The remaining keys
  // need a named section.
  if (s.empty()) return;
  AIni.WriteInteger(s, "Ambiente", static_cast<int>(Ambiente));
  AIni.WriteBool(s, "SalvarWS", Salvar);
  AIni.WriteInteger(s, "Timeout", FTimeOut);
  AIni.WriteBool(s, "TimeoutPorThread", FTimeOutPorThread);
  AIni.WriteInt64(s, "TamanhoMaximoResposta", FTamanhoMaximoResposta);
  AIni.WriteBool(s, "Visualizar", Visualizar);
  AIni.WriteBool(s, "AjustaAguardaConsultaRet", AjustaAguardaConsultaRet);
  // The two wait settings are unsigned 32-bit values, which may exceed what a signed int holds, so
  // they are written as 64-bit numbers and read back through LerUInt32.
  AIni.WriteInt64(s, "AguardarConsultaRet", AguardarConsultaRet);
  AIni.WriteInt64(s, "IntervaloTentativas", FIntervaloTentativas);
  AIni.WriteInteger(s, "Tentativas", FTentativas);
  AIni.WriteInteger(s, "SSLType", static_cast<int>(FSSLType));
  AIni.WriteString(s, "QuebradeLinha", QuebradeLinha);
}

namespace {
// An unsigned 32-bit value of the INI file; out-of-range values keep the default.
uint32_t LerUInt32(const TCustomIniFile& AIni, const std::string& s, const char* chave, uint32_t Default) {
  // Reading 64 bits makes it possible to tell a large value from an invalid one: 3000000000 is
  // accepted, while -1 and 5000000000 give the default.
  const int64_t v = AIni.ReadInt64(s, chave, Default);
  return (v < 0 || v > UINT32_MAX) ? Default : static_cast<uint32_t>(v);
}
}  // namespace

void TWebServicesConf::LerIni(const TCustomIniFile& AIni) {
  // SetUF ignores an unknown state, so a wrong entry in the file leaves the current state and its
  // code in place.
  SetUF(AIni.ReadString(CSessaoDFe, "UF", FUF));
  const int modo = AIni.ReadInteger(CSessaoDFe, "TimeZone.Modo", static_cast<int>(FTimeZoneConf->ModoDeteccao()));
  // The number is checked against the enum's range before the cast; a mode outside it leaves the
  // current one active.
  if (modo >= 0 && modo <= static_cast<int>(TTimeZoneModoDeteccao::tzManual))
    FTimeZoneConf->SetModoDeteccao(static_cast<TTimeZoneModoDeteccao>(modo));
  FTimeZoneConf->SetTimeZoneStr(AIni.ReadString(CSessaoDFe, "TimeZone.Str", FTimeZoneConf->TimeZoneStr()));

  SetProxyHost(AIni.ReadString(CSessaoProxy, "Servidor", FProxyHost));
  SetProxyPort(AIni.ReadString(CSessaoProxy, "Porta", FProxyPort));
  SetProxyUser(AIni.ReadString(CSessaoProxy, "Usuario", FProxyUser));
  // Same conditions as for the certificate password: both a key and a stored entry are needed,
  // otherwise the current proxy password is kept.
  if (!fpConfiguracoes.ChaveCryptINI.empty() && AIni.ValueExists(CSessaoProxy, "Senha"))
    SetProxyPass(StrCrypt(platform::Base64Decode(AIni.ReadString(CSessaoProxy, "Senha", "")),
                          fpConfiguracoes.ChaveCryptINI));

  const std::string& s = fpConfiguracoes.SessaoIni();
  if (s.empty()) return;
  const int amb = AIni.ReadInteger(s, "Ambiente", static_cast<int>(Ambiente));
  // Just these two environments are accepted; another number leaves the current one, so a damaged
  // entry cannot switch the environment.
  if (amb == taProducao || amb == taHomologacao) Ambiente = static_cast<TVexaTipoAmbiente>(amb);
  Salvar = AIni.ReadBool(s, "SalvarWS", Salvar);
  SetTimeOut(AIni.ReadInteger(s, "Timeout", FTimeOut));
  SetTimeOutPorThread(AIni.ReadBool(s, "TimeoutPorThread", FTimeOutPorThread));
  SetTamanhoMaximoResposta(AIni.ReadInt64(s, "TamanhoMaximoResposta", FTamanhoMaximoResposta));
  Visualizar = AIni.ReadBool(s, "Visualizar", Visualizar);
  AjustaAguardaConsultaRet = AIni.ReadBool(s, "AjustaAguardaConsultaRet", AjustaAguardaConsultaRet);
  AguardarConsultaRet = LerUInt32(AIni, s, "AguardarConsultaRet", AguardarConsultaRet);
  // Two checks apply in turn: LerUInt32 replaces a value outside 32 bits by the current one, and
  // the setter then raises small ones to 1000. An entry of -1 keeps the current interval, and 200
  // becomes 1000.
  SetIntervaloTentativas(LerUInt32(AIni, s, "IntervaloTentativas", FIntervaloTentativas));
  SetTentativas(AIni.ReadInteger(s, "Tentativas", FTentativas));
  const int ssl = AIni.ReadInteger(s, "SSLType", static_cast<int>(FSSLType));
  if (ssl >= LT_all && ssl <= LT_SSHv2) SetSSLType(static_cast<TSSLType>(ssl));
  QuebradeLinha = AIni.ReadString(s, "QuebradeLinha", QuebradeLinha);
}

std::string TWebServicesConf::LerParamsIniServicos() {
  return LerArquivoCatalogo(fpConfiguracoes.Arquivos().IniServicos());
}

// Returns a copy of the embedded catalogue's bytes, still undecoded. A missing resource throws, so
// the caller never mistakes it for an empty catalogue.
std::string TWebServicesConf::LerParamsInterno() {
  if (!ResourceExists(ResourceName))
    throw EVexaDFeException("Recurso \"" + ResourceName + "\" não encontrado no executável");
  return std::string(FindResource(ResourceName));
}

// Hands both sources, the trimmed external path and the embedded resource, to TCatalogoIni. The
// check before it throws only when there is no resource and also no external path, or nothing at
// that path.
std::shared_ptr<const TCatalogoIni> TWebServicesConf::CatalogoDaOrigem() const {
  const std::string arquivo = Trim(fpConfiguracoes.Arquivos().IniServicos());
  // Without an external catalogue the embedded one must exist (as LerParamsInterno says);
  // an external one that cannot be used says why itself.
  if (!ResourceExists(ResourceName)) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // symlink_status does not follow links, so a link with a missing target counts as present and
    // its error is left to ObterDaOrigem. With ec passed in, a failed query does not throw here.
    if (arquivo.empty() || fs::symlink_status(arquivo, ec).type() == fs::file_type::not_found)
      throw EVexaDFeException("Recurso \"" + ResourceName + "\" não encontrado no executável");
  }
  return TCatalogoIni::ObterDaOrigem(arquivo, FindResource(ResourceName));
}

// The external file takes precedence, and the embedded catalogue is used when the external one
// yields nothing. If that is missing too, LerParamsInterno throws and Params keeps its old lines.
void TWebServicesConf::LerParams() {
  std::string conteudo = LerParamsIniServicos();
  if (conteudo.empty()) conteudo = LerParamsInterno();
  // The catalogue's own encoding (its byte-order mark, else UTF-8 or Windows-1252).
  Params = SplitLines(DecodeTextFileBytes(conteudo));
}

// ---------------------------------------------------------------------------------------
// TOrdenacaoPath

std::string TagOrdenacaoPathToDisplayName(TTagOrdenacaoPath t) {
  switch (t) {
    case opNenhum: return "(nenhum)";
    case opCNPJ: return "CNPJ";
    case opModelo: return "Modelo";
    case opData: return "Data";
    case opLiteral: return "Literal";
    default: return "";
  }
}

// Hands back the new entry itself so that the caller can set its Item, as GetPath does. Repeated
// entries are not filtered out.
TOrdenacaoPathItem& TOrdenacaoPath::Add() { return FItems.emplace_back(); }

// ---------------------------------------------------------------------------------------
// TArquivosConf

TArquivosConf::TArquivosConf(TConfiguracoes& AConfiguracoes) : fpConfiguracoes(AConfiguracoes) {}

std::string TArquivosConf::PastaPrograma() { return ProgramHomePath(); }

// The default folder is worked out on first use and then kept in the field, even though the method
// is const. It needs an owner; without one an empty path stays empty. PastaPrograma must end in a
// delimiter, since "Docs" is simply joined to it.
std::string TArquivosConf::PathSalvar() const {
  if (FPathSalvar.empty() && fpConfiguracoes.Owner()) FPathSalvar = PastaPrograma() + "Docs";
  return PathWithDelim(FPathSalvar);
}

std::string TArquivosConf::PathSchemas() const {
  if (FPathSchemas.empty() && fpConfiguracoes.Owner()) FPathSchemas = PastaPrograma() + "Schemas";
  return PathWithDelim(FPathSchemas);
}

// The default takes its name from ResourceName at the first call and is then kept. ResourceName
// therefore has to be set before anything asks for this path, GravarIni and Assign included.
std::string TArquivosConf::IniServicos() const {
  if (FIniServicos.empty() && fpConfiguracoes.Owner())
    FIniServicos = PastaPrograma() + fpConfiguracoes.WebServices().ResourceName + ".ini";
  return FIniServicos;
}

// Together with SetSepararPorDia this keeps the rule that a day folder needs a month folder:
// switching months off also switches days off, and switching days on also switches months on.
void TArquivosConf::SetSepararPorMes(bool AValue) {
  FSepararPorMes = AValue;
  if (!AValue) FSepararPorDia = false;
}

void TArquivosConf::SetSepararPorDia(bool AValue) {
  FSepararPorDia = AValue;
  if (AValue) FSepararPorMes = true;
}

// Starts from APath, or PathSalvar when that is empty, and adds one folder level for each entry of
// OrdenacaoPath that yields a text. The folder is created if needed and returned without an added
// final delimiter.
std::string TArquivosConf::GetPath(const std::string& APath, const std::string& ALiteral, const std::string& CNPJ,
                                   const std::string& IE, TDateTime Data, const std::string& ModeloDescr) {
  std::string dir = APath.empty() ? PathSalvar() : APath;
  auto acrescentar = [&](const std::string& parte) { dir = PathWithDelim(dir) + parte; };

  // A list supplied by the caller decides which levels appear and in which order. An empty one is
  // filled from the flags in the order CNPJ, IE, model, date, literal, and stays filled for later
  // calls.
  if (OrdenacaoPath.Count() == 0) {
    if (SepararPorCNPJ) OrdenacaoPath.Add().Item = opCNPJ;
    if (SepararPorIE) OrdenacaoPath.Add().Item = opIE;
    if (SepararPorModelo) OrdenacaoPath.Add().Item = opModelo;
    if (SepararPorAno || FSepararPorMes || FSepararPorDia) OrdenacaoPath.Add().Item = opData;
    if (AdicionarLiteral) OrdenacaoPath.Add().Item = opLiteral;
  }

  for (int i = 0; i < OrdenacaoPath.Count(); ++i) {
    switch (OrdenacaoPath.Items(i).Item) {
      case opCNPJ: {
        std::string doc = OnlyNumber(CNPJ);
        // Without digits in the given CNPJ, the one from the owner's certificate is used. If that
        // gives none either, the level is left out and no blank folder arises.
        if (doc.empty() && fpConfiguracoes.Owner()) doc = OnlyNumber(fpConfiguracoes.SSL()->CertCNPJ());
        if (!doc.empty()) acrescentar(doc);
        break;
      }
      case opIE: {
        const std::string ie = OnlyNumber(IE);
        if (!ie.empty()) acrescentar(ie);
        break;
      }
      case opModelo: {
        std::string modelo = ModeloDescr;
        if (modelo.empty() && fpConfiguracoes.Owner()) modelo = fpConfiguracoes.Owner()->GetNomeModeloDFe();
        acrescentar(modelo);
        break;
      }
      case opData: {
        int ano = 0, mes = 0, dia = 0;
        // A date of 0 means that none was given, and the current date is used.
        DecodeDate(Data == 0 ? Now() : Data, ano, mes, dia);
        const std::string sAno = Poem_Zeros(ano, 4), sMes = Poem_Zeros(mes, 2), sDia = Poem_Zeros(dia, 2);
        // The date flags still apply when the caller supplied the list. For 5 March 2024, year,
        // month and day give 2024/03/05; month and day without year give 202403/05, so months of
        // different years stay apart; year alone gives 2024.
        if (SepararPorAno) acrescentar(sAno);
        if (FSepararPorMes) {
          acrescentar(SepararPorAno ? sMes : sAno + sMes);
          if (FSepararPorDia) acrescentar(sDia);
        }
        break;
      }
      case opLiteral:
        // The literal is skipped when the path already ends with it, so a base folder ending in
        // "Down" does not become "Down/Down".
        if (!ALiteral.empty() && RightStrNativeString(dir, LengthNativeString(ALiteral)) != ALiteral)
          acrescentar(ALiteral);
        break;
      default:
        break;
    }
  }

  std::error_code ec;
  // Errors from the check and the creation go into ec and do not throw, so the returned path is no
  // proof that the folder exists.
  if (!dir.empty() && !std::filesystem::exists(dir, ec)) ForceDirectories(dir, ec);
  return dir;
}

// Lets GetPath add the usual levels below the download folder, with "Down" as the literal. The
// empty model description makes GetPath ask the owner for the model name if that level is used.
std::string TArquivosConf::GetPathDownload(const std::string& xNome, const std::string& CNPJ, const std::string& IE,
                                           TDateTime Data) {
  // An unset download folder takes the current PathSalvar and keeps it, so a later change of
  // PathSalvar does not move the downloads.
  if (DownloadDFe.PathDownload.empty()) DownloadDFe.PathDownload = PathSalvar();
  std::string base = DownloadDFe.PathDownload;
  // The name is reduced to letters and digits because it becomes a folder name, where characters
  // such as "/" would split the path.
  if (DownloadDFe.SepararPorNome && !xNome.empty()) base = PathWithDelim(base) + OnlyAlphaNum(xNome);
  return GetPath(base, "Down", CNPJ, IE, Data, "");
}

// Works like GetPathDownload with "Evento" as the literal, and can add one more level for the kind
// of event.
std::string TArquivosConf::GetPathDownloadEvento(TVexaTipoEvento tipoEvento, const std::string& xNome,
                                                 const std::string& CNPJ, const std::string& IE, TDateTime Data) {
  if (DownloadDFe.PathDownload.empty()) DownloadDFe.PathDownload = PathSalvar();
  std::string base = DownloadDFe.PathDownload;
  if (DownloadDFe.SepararPorNome && !xNome.empty()) base = PathWithDelim(base) + OnlyAlphaNum(xNome);
  std::string dir = GetPath(base, "Evento", CNPJ, IE, Data, "");
  if (AdicionarLiteral) dir = PathWithDelim(dir) + TpEventoToDescStr(tipoEvento);
  std::error_code ec;
  // GetPath has created the folders down to its own result; the event level added after that still
  // has to be created here.
  if (!std::filesystem::exists(dir, ec)) ForceDirectories(dir, ec);
  return dir;
}

void TArquivosConf::Assign(const TArquivosConf& De) {
  // The getters supply effective paths, so defaults worked out by the source arrive here as fixed
  // values and are not derived again.
  FPathSalvar = De.PathSalvar();
  FPathSchemas = De.PathSchemas();
  FIniServicos = De.IniServicos();
  Salvar = De.Salvar;
  AdicionarLiteral = De.AdicionarLiteral;
  SepararPorCNPJ = De.SepararPorCNPJ;
  SepararPorIE = De.SepararPorIE;
  SepararPorModelo = De.SepararPorModelo;
  SepararPorAno = De.SepararPorAno;
  SetSepararPorMes(De.SepararPorMes());
  SetSepararPorDia(De.SepararPorDia());
  DownloadDFe.Assign(De.DownloadDFe);
  // The target's own levels are cleared first; otherwise the copied ones would be appended and
  // folders would repeat.
  OrdenacaoPath.Clear();
  for (int i = 0; i < De.OrdenacaoPath.Count(); ++i) OrdenacaoPath.Add().Item = De.OrdenacaoPath.Items(i).Item;
}

void TArquivosConf::GravarIni(TCustomIniFile& AIni) const {
  const std::string& s = fpConfiguracoes.SessaoIni();
  if (s.empty()) return;
  // The three paths are written through their getters, so the file holds the paths in effect and
  // not blanks for defaults.
  AIni.WriteString(s, "PathSalvar", PathSalvar());
  AIni.WriteString(s, "PathSchemas", PathSchemas());
  AIni.WriteString(s, "IniServicos", IniServicos());
  AIni.WriteBool(s, "SalvarArq", Salvar);
  AIni.WriteBool(s, "AdicionarLiteral", AdicionarLiteral);
  AIni.WriteBool(s, "SepararPorCNPJ", SepararPorCNPJ);
  AIni.WriteBool(s, "SepararPorIE", SepararPorIE);
  AIni.WriteBool(s, "SepararPorModelo", SepararPorModelo);
  AIni.WriteBool(s, "SepararPorAno", SepararPorAno);
  AIni.WriteBool(s, "SepararPorMes", FSepararPorMes);
  AIni.WriteBool(s, "SepararPorDia", FSepararPorDia);
  AIni.WriteString(s, "Download.PathDownload", DownloadDFe.PathDownload);
  AIni.WriteBool(s, "Download.SepararPorNome", DownloadDFe.SepararPorNome);
}

void TArquivosConf::LerIni(const TCustomIniFile& AIni) {
  const std::string& s = fpConfiguracoes.SessaoIni();
  if (s.empty()) return;
  FPathSalvar = AIni.ReadString(s, "PathSalvar", PathSalvar());
  FPathSchemas = AIni.ReadString(s, "PathSchemas", PathSchemas());
  FIniServicos = AIni.ReadString(s, "IniServicos", IniServicos());
  Salvar = AIni.ReadBool(s, "SalvarArq", Salvar);
  AdicionarLiteral = AIni.ReadBool(s, "AdicionarLiteral", AdicionarLiteral);
  SepararPorCNPJ = AIni.ReadBool(s, "SepararPorCNPJ", SepararPorCNPJ);
  SepararPorIE = AIni.ReadBool(s, "SepararPorIE", SepararPorIE);
  SepararPorModelo = AIni.ReadBool(s, "SepararPorModelo", SepararPorModelo);
  SepararPorAno = AIni.ReadBool(s, "SepararPorAno", SepararPorAno);
  // Month before day matters when a file contradicts itself. With month 0 and day 1, the second
  // call switches months on again and both end up on; in the opposite order both would end up off.
  SetSepararPorMes(AIni.ReadBool(s, "SepararPorMes", FSepararPorMes));
  SetSepararPorDia(AIni.ReadBool(s, "SepararPorDia", FSepararPorDia));
  DownloadDFe.PathDownload = AIni.ReadString(s, "Download.PathDownload", DownloadDFe.PathDownload);
  DownloadDFe.SepararPorNome = AIni.ReadBool(s, "Download.SepararPorNome", DownloadDFe.SepararPorNome);
}

// ---------------------------------------------------------------------------------------
// TRespTecConf

void TRespTecConf::Assign(const TRespTecConf& De) {
  IdCSRT = De.IdCSRT;
  CSRT = De.CSRT;
}

void TRespTecConf::GravarIni(TCustomIniFile& AIni) const {
  const std::string& s = fpConfiguracoes.SessaoIni();
  // Both values belong to the named section, so without a name neither is written, and LerIni
  // likewise leaves them as they are.
  if (s.empty()) return;
  AIni.WriteInteger(s, "IdCSRT", IdCSRT);
  AIni.WriteString(s, "CSRT", CSRT);
}

void TRespTecConf::LerIni(const TCustomIniFile& AIni) {
  const std::string& s = fpConfiguracoes.SessaoIni();
  if (s.empty()) return;
  IdCSRT = AIni.ReadInteger(s, "IdCSRT", IdCSRT);
  CSRT = AIni.ReadString(s, "CSRT", CSRT);
}

// ---------------------------------------------------------------------------------------
// TConfiguracoes

TConfiguracoes::TConfiguracoes(IDFeConfigOwner* AOwner) : FOwner(AOwner) {}

// aSessaoIni names the INI section for the settings of one service. With an empty name the parts
// skip those settings on reading and writing and handle just the shared sections.
TConfiguracoes::TConfiguracoes(IDFeConfigOwner* AOwner, const std::string& aSessaoIni)
    : FOwner(AOwner), FSessaoIni(aSessaoIni) {}

TConfiguracoes::~TConfiguracoes() = default;

// Each factory gives the new part a reference to this object, which the part uses for as long as
// it lives, so a part must not outlive its configuration.
std::unique_ptr<TGeralConf> TConfiguracoes::CreateGeralConf() { return std::make_unique<TGeralConf>(*this); }
std::unique_ptr<TWebServicesConf> TConfiguracoes::CreateWebServicesConf() {
  return std::make_unique<TWebServicesConf>(*this);
}
std::unique_ptr<TCertificadosConf> TConfiguracoes::CreateCertificadosConf() {
  return std::make_unique<TCertificadosConf>(*this);
}
std::unique_ptr<TArquivosConf> TConfiguracoes::CreateArquivosConf() { return std::make_unique<TArquivosConf>(*this); }
std::unique_ptr<TRespTecConf> TConfiguracoes::CreateRespTecConf() { return std::make_unique<TRespTecConf>(*this); }

// The part is created at the first call and the same one is returned afterwards. The cast is
// needed because the getter is const while the factory is not. The four getters below follow the
// same pattern.
TGeralConf& TConfiguracoes::Geral() const {
  if (!FGeral) FGeral = const_cast<TConfiguracoes*>(this)->CreateGeralConf();
  return *FGeral;
}
TWebServicesConf& TConfiguracoes::WebServices() const {
  if (!FWebServices) FWebServices = const_cast<TConfiguracoes*>(this)->CreateWebServicesConf();
  return *FWebServices;
}
TCertificadosConf& TConfiguracoes::Certificados() const {
  if (!FCertificados) FCertificados = const_cast<TConfiguracoes*>(this)->CreateCertificadosConf();
  return *FCertificados;
}
TArquivosConf& TConfiguracoes::Arquivos() const {
  if (!FArquivos) FArquivos = const_cast<TConfiguracoes*>(this)->CreateArquivosConf();
  return *FArquivos;
}
TRespTecConf& TConfiguracoes::RespTec() const {
  if (!FRespTec) FRespTec = const_cast<TConfiguracoes*>(this)->CreateRespTecConf();
  return *FRespTec;
}

// Copies the five parts only. Owner, section name and ChaveCryptINI stay those of the target, and
// the part setters update the target's own facade.
void TConfiguracoes::Assign(const TConfiguracoes& De) {
  Geral().Assign(De.Geral());
  WebServices().Assign(De.WebServices());
  Certificados().Assign(De.Certificados());
  Arquivos().Assign(De.Arquivos());
  RespTec().Assign(De.RespTec());
}

// The getters create parts that have not been used yet, so their default values are written as
// well.
void TConfiguracoes::GravarIni(TCustomIniFile& AIni) const {
  Geral().GravarIni(AIni);
  WebServices().GravarIni(AIni);
  Certificados().GravarIni(AIni);
  Arquivos().GravarIni(AIni);
  RespTec().GravarIni(AIni);
}

// The values reach the facade through the part setters while reading. ChaveCryptINI has to be set
// before this call, or the stored passwords are passed over.
void TConfiguracoes::LerIni(const TCustomIniFile& AIni) {
  Geral().LerIni(AIni);
  WebServices().LerIni(AIni);
  Certificados().LerIni(AIni);
  Arquivos().LerIni(AIni);
  RespTec().LerIni(AIni);
}

void TConfiguracoes::GravarIniArquivo(const std::string& NomeArquivo) const {
  TMemIniFile ini;
  GravarIni(ini);
  WriteToFile(NomeArquivo, ini.GetText(), true);
  std::error_code ec;
  // This runs after the writing because the file has to exist by then. The option replace sets
  // exactly read and write for the owner and drops other permission bits; a failure goes into ec
  // and does not undo or fail the saving.
  std::filesystem::permissions(NomeArquivo, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::replace, ec);
}

// Reads the whole file into memory and then applies it on top of the current settings, so most
// missing keys leave their setting unchanged.
void TConfiguracoes::LerIniArquivo(const std::string& NomeArquivo) {
  TMemIniFile ini;
  ini.LoadFromFile(NomeArquivo);
  LerIni(ini);
}

// Replaces the service parameters with the lines of a given file. Unlike
// TWebServicesConf::LerParams, it does not detect the encoding but converts from ANSI, and it has
// no embedded fallback: a path that is not a regular file throws.
void TConfiguracoes::LerParams(const std::string& NomeArqParams) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(NomeArqParams, ec))
    throw EVexaDFeException("Arquivo de Parâmetro não encontrado: " + NomeArqParams);
  std::ifstream in(NomeArqParams, std::ios::binary);
  // The extra parentheses around the first argument are needed, because without them the compiler
  // would read this line as a function declaration.
  const std::string conteudo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  WebServices().Params = SplitLines(AnsiToNativeString(conteudo));
}

}  // namespace vexa
