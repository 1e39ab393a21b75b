// Configuration of a fiscal-document component: the root TConfiguracoes with its groups
// Geral, WebServices, Certificados, Arquivos and RespTec. Settings that concern the
// certificate, the libraries and the transport are pushed at once into the owner's
// security facade, so a change at run time reconfigures signing and transport.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "VexaDFe.Conversao.hpp"
#include "VexaDFeSSL.hpp"
#include "VexaIniFile.hpp"
#include "VexaUtil.DateTime.hpp"

namespace vexa {

class TCatalogoIni;

class TConfiguracoes;

// What the configuration needs of the component that owns it (the component base
// implements it).
class IDFeConfigOwner {
public:
  virtual ~IDFeConfigOwner() = default;
  // The owner's security facade, which receives the forwarded settings.
  virtual TDFeSSL& GetSSL() = 0;
  // Name of the document model ("NFSe"), used for the model folder of GetPath.
  virtual std::string GetNomeModeloDFe() = 0;
};

// ---------------------------------------------------------------------------------------

class TGeralConf {
public:
  explicit TGeralConf(TConfiguracoes& AConfiguracoes);
  virtual ~TGeralConf() = default;
  TGeralConf(const TGeralConf&) = delete;
  TGeralConf& operator=(const TGeralConf&) = delete;

  virtual void Assign(const TGeralConf& DeGeralConf);
  virtual void GravarIni(TCustomIniFile& AIni) const;
  virtual void LerIni(const TCustomIniFile& AIni);

  TSSLLib SSLLib() const { return FSSLLib; }
  // Fans out into the three selections (libCustom changes none).
  void SetSSLLib(TSSLLib AValue);
  TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
  void SetSSLCryptLib(TSSLCryptLib AValue);
  TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
  void SetSSLHttpLib(TSSLHttpLib AValue);
  TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
  void SetSSLXmlSignLib(TSSLXmlSignLib AValue);

  TVexaTipoEmissao FormaEmissao = teNormal;
  // The emission form's numeric code (teNormal 1 ... teOffLine 9).
  int FormaEmissaoCodigo() const;
  bool Salvar = true;
  bool ExibirErroSchema = true;
  // Reads as the default format when empty or without any placeholder.
  std::string FormatoAlerta() const;
  void SetFormatoAlerta(const std::string& AValue) { FFormatoAlerta = AValue; }
  bool RetirarAcentos = true;
  bool RetirarEspacos = true;
  bool IdentarXML = false;
  bool ValidarDigest = true;

  static constexpr const char* CFormatoAlertaPadrao = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";

protected:
  TConfiguracoes& fpConfiguracoes;

private:
  void RecalcularSSLLib();

  TSSLLib FSSLLib = libNone;
  TSSLCryptLib FSSLCryptLib = cryNone;
  TSSLHttpLib FSSLHttpLib = httpNone;
  TSSLXmlSignLib FSSLXmlSignLib = xsNone;
  std::string FFormatoAlerta = CFormatoAlertaPadrao;
  bool FCalcSSLLib = true;
};

// ---------------------------------------------------------------------------------------
// Web-service group: state, environment, proxy, time-outs, attempts, saving of the
// exchange files and the service catalogue (Params).

class TWebServicesConf {
public:
  explicit TWebServicesConf(TConfiguracoes& AConfiguracoes);
  virtual ~TWebServicesConf();
  TWebServicesConf(const TWebServicesConf&) = delete;
  TWebServicesConf& operator=(const TWebServicesConf&) = delete;

  // The external catalogue file (Arquivos.IniServicos) when it exists; else the empty
  // text. One that exists but cannot be used raises (LerArquivoCatalogo).
  virtual std::string LerParamsIniServicos();
  // The embedded catalogue resource named ResourceName; raises EVexaDFeException when
  // there is no such resource.
  virtual std::string LerParamsInterno();
  virtual void Assign(const TWebServicesConf& DeWebServicesConf);
  virtual void GravarIni(TCustomIniFile& AIni) const;
  virtual void LerIni(const TCustomIniFile& AIni);
  // Loads the catalogue into Params: the external file, else the embedded resource
  // (both Windows-1252 text).
  virtual void LerParams();
  // The catalogue of the same source as LerParams (the external file when it exists,
  // else the embedded resource; EVexaDFeException when the file cannot be used, or when
  // there is neither), parsed once per process and again only when the file changed.
  // Params is left as it is.
  std::shared_ptr<const TCatalogoIni> CatalogoDaOrigem() const;

  // Name of the embedded catalogue and base of the external catalogue file name.
  std::string ResourceName = "VexaServicos";
  bool Visualizar = false;

  const std::string& UF() const { return FUF; }
  // Accepted only when it is one of the 27 state abbreviations (exact, upper case);
  // anything else is ignored.
  void SetUF(const std::string& AValue);
  int32_t UFCodigo() const { return FUFCodigo; }

  TVexaTipoAmbiente Ambiente = taHomologacao;
  // 1 production, 2 homologation.
  int32_t AmbienteCodigo() const;

  const std::string& ProxyHost() const { return FProxyHost; }
  void SetProxyHost(const std::string& AValue);
  const std::string& ProxyPort() const { return FProxyPort; }
  void SetProxyPort(const std::string& AValue);
  const std::string& ProxyUser() const { return FProxyUser; }
  void SetProxyUser(const std::string& AValue);
  const std::string& ProxyPass() const { return FProxyPass; }
  void SetProxyPass(const std::string& AValue);

  // Wait before the first query of an asynchronous lot, in milliseconds.
  uint32_t AguardarConsultaRet = 0;
  int32_t Tentativas() const { return FTentativas; }
  // 0 or less stores 5.
  void SetTentativas(int32_t AValue);
  uint32_t IntervaloTentativas() const { return FIntervaloTentativas; }
  // Stores at least 1000 milliseconds.
  void SetIntervaloTentativas(uint32_t AValue);
  bool AjustaAguardaConsultaRet = false;
  // Save the request and answer files of each call.
  bool Salvar = false;
  // The service catalogue, one text line per entry.
  std::vector<std::string> Params;

  int32_t TimeOut() const { return FTimeOut; }
  void SetTimeOut(int32_t AValue);
  bool TimeOutPorThread() const { return FTimeOutPorThread; }
  void SetTimeOutPorThread(bool AValue);
  // Largest answer of a web service accepted, in bytes (default 64 MiB); a larger one
  // ends the call with an error that names this setting.
  int64_t TamanhoMaximoResposta() const { return FTamanhoMaximoResposta; }
  // 0 or less stores the default.
  void SetTamanhoMaximoResposta(int64_t AValue);
  // Line-break text of the document writers.
  std::string QuebradeLinha = "|";
  TTimeZoneConf& TimeZoneConf() { return *FTimeZoneConf; }
  const TTimeZoneConf& TimeZoneConf() const { return *FTimeZoneConf; }
  TSSLType SSLType() const { return FSSLType; }
  void SetSSLType(TSSLType AValue);

protected:
  TConfiguracoes& fpConfiguracoes;

private:
  std::string FUF = "SP";
  int32_t FUFCodigo = 35;
  std::string FProxyHost, FProxyPort, FProxyUser, FProxyPass;
  int32_t FTentativas = 5;
  uint32_t FIntervaloTentativas = 1000;
  int32_t FTimeOut = 5000;
  bool FTimeOutPorThread = false;
  int64_t FTamanhoMaximoResposta = platform::DefaultMaxResponseBytes;
  std::unique_ptr<TTimeZoneConf> FTimeZoneConf;
  TSSLType FSSLType = LT_TLSv1_2;
};

// ---------------------------------------------------------------------------------------

class TCertificadosConf {
public:
  explicit TCertificadosConf(TConfiguracoes& AConfiguracoes);
  virtual ~TCertificadosConf() = default;
  TCertificadosConf(const TCertificadosConf&) = delete;
  TCertificadosConf& operator=(const TCertificadosConf&) = delete;

  virtual void Assign(const TCertificadosConf& DeCertificadosConf);
  virtual void GravarIni(TCustomIniFile& AIni) const;
  virtual void LerIni(const TCustomIniFile& AIni);

  const std::string& URLPFX() const { return FURLPFX; }
  void SetURLPFX(const std::string& AValue);
  const std::string& ArquivoPFX() const { return FArquivoPFX; }
  void SetArquivoPFX(const std::string& AValue);
  const std::string& DadosPFX() const { return FDadosPFX; }
  void SetDadosPFX(const std::string& AValue);
  const std::string& NumeroSerie() const { return FNumeroSerie; }
  // Stored without blanks, upper-cased, trimmed.
  void SetNumeroSerie(const std::string& AValue);
  // Kept scrambled in memory; the plain value is forwarded to the facade.
  std::string Senha() const;
  void SetSenha(const std::string& AValue);
  bool VerificarValidade = true;

protected:
  TConfiguracoes& fpConfiguracoes;

private:
  std::string FURLPFX, FArquivoPFX, FDadosPFX, FNumeroSerie;
  std::string FSenha;  // scrambled
  std::string FK;      // its key, built from the clock at each change
};

// ---------------------------------------------------------------------------------------

enum TTagOrdenacaoPath : uint8_t { opNenhum, opCNPJ, opModelo, opData, opLiteral, opIE };

// Display name of an item ("(nenhum)", "CNPJ", "Modelo", "Data", "Literal"; none for opIE).
std::string TagOrdenacaoPathToDisplayName(TTagOrdenacaoPath t);

struct TOrdenacaoPathItem {
  TTagOrdenacaoPath Item = opNenhum;
};

class TOrdenacaoPath {
public:
  TOrdenacaoPathItem& Add();
  int Count() const { return static_cast<int>(FItems.size()); }
  TOrdenacaoPathItem& Items(int Index) { return FItems.at(static_cast<size_t>(Index)); }
  const TOrdenacaoPathItem& Items(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
  void Clear() { FItems.clear(); }

private:
  std::vector<TOrdenacaoPathItem> FItems;
};

struct TDownloadConf {
  std::string PathDownload;
  bool SepararPorNome = false;
  void Assign(const TDownloadConf& Source) { *this = Source; }
};

class TArquivosConf {
public:
  explicit TArquivosConf(TConfiguracoes& AConfiguracoes);
  virtual ~TArquivosConf() = default;
  TArquivosConf(const TArquivosConf&) = delete;
  TArquivosConf& operator=(const TArquivosConf&) = delete;

  virtual void Assign(const TArquivosConf& DeArquivosConf);
  virtual void GravarIni(TCustomIniFile& AIni) const;
  virtual void LerIni(const TCustomIniFile& AIni);
  // Folder built from the start folder and the parts of OrdenacaoPath; created when
  // missing. Data 0 means now.
  virtual std::string GetPath(const std::string& APath, const std::string& ALiteral, const std::string& CNPJ = "",
                              const std::string& IE = "", TDateTime Data = 0, const std::string& ModeloDescr = "");
  std::string GetPathDownload(const std::string& xNome = "", const std::string& CNPJ = "",
                              const std::string& IE = "", TDateTime Data = 0);
  std::string GetPathDownloadEvento(TVexaTipoEvento tipoEvento, const std::string& xNome = "",
                                    const std::string& CNPJ = "", const std::string& IE = "", TDateTime Data = 0);

  // Empty reads (with an owner) as the program's folder + "Docs"; always trimmed and
  // ending in '/'. The default becomes fixed at the first read.
  std::string PathSalvar() const;
  void SetPathSalvar(const std::string& AValue) { FPathSalvar = AValue; }
  // The same with "Schemas".
  std::string PathSchemas() const;
  void SetPathSchemas(const std::string& AValue) { FPathSchemas = AValue; }
  // Empty reads (with an owner) as the program's folder + WebServices.ResourceName + ".ini".
  std::string IniServicos() const;
  void SetIniServicos(const std::string& AValue) { FIniServicos = AValue; }

  bool Salvar = true;
  bool AdicionarLiteral = false;
  bool SepararPorCNPJ = false;
  bool SepararPorIE = false;
  bool SepararPorModelo = false;
  bool SepararPorAno = false;
  bool SepararPorMes() const { return FSepararPorMes; }
  // false also clears SepararPorDia.
  void SetSepararPorMes(bool AValue);
  bool SepararPorDia() const { return FSepararPorDia; }
  // true also sets SepararPorMes.
  void SetSepararPorDia(bool AValue);
  TOrdenacaoPath OrdenacaoPath;
  TDownloadConf DownloadDFe;

protected:
  TConfiguracoes& fpConfiguracoes;

private:
  // Program folder of the defaults: QUORVANE_HOME when set, else the executable's folder.
  static std::string PastaPrograma();

  mutable std::string FPathSalvar, FPathSchemas, FIniServicos;
  bool FSepararPorMes = false;
  bool FSepararPorDia = false;
};

// ---------------------------------------------------------------------------------------

class TRespTecConf {
public:
  explicit TRespTecConf(TConfiguracoes& AConfiguracoes) : fpConfiguracoes(AConfiguracoes) {}
  virtual ~TRespTecConf() = default;
  TRespTecConf(const TRespTecConf&) = delete;
  TRespTecConf& operator=(const TRespTecConf&) = delete;

  virtual void Assign(const TRespTecConf& DeRespTecConf);
  virtual void GravarIni(TCustomIniFile& AIni) const;
  virtual void LerIni(const TCustomIniFile& AIni);

  int32_t IdCSRT = 0;
  std::string CSRT;

protected:
  TConfiguracoes& fpConfiguracoes;
};

// ---------------------------------------------------------------------------------------

class TConfiguracoes {
public:
  explicit TConfiguracoes(IDFeConfigOwner* AOwner = nullptr);
  TConfiguracoes(IDFeConfigOwner* AOwner, const std::string& aSessaoIni);
  virtual ~TConfiguracoes();
  TConfiguracoes(const TConfiguracoes&) = delete;
  TConfiguracoes& operator=(const TConfiguracoes&) = delete;

  // The groups are made on first use through the virtual creation operations, so a
  // descendant replaces a group by overriding its creation operation.
  TGeralConf& Geral() const;
  TWebServicesConf& WebServices() const;
  TCertificadosConf& Certificados() const;
  TArquivosConf& Arquivos() const;
  TRespTecConf& RespTec() const;

  IDFeConfigOwner* Owner() const { return FOwner; }
  // The owner's facade, or nullptr without an owner.
  TDFeSSL* SSL() const { return FOwner ? &FOwner->GetSSL() : nullptr; }

  const std::string& SessaoIni() const { return FSessaoIni; }
  // Key with which passwords are scrambled inside the INI file. Without one the
  // password is not written to the INI file at all.
  std::string ChaveCryptINI;

  virtual void Assign(const TConfiguracoes& DeConfiguracoes);
  virtual void GravarIni(TCustomIniFile& AIni) const;
  virtual void LerIni(const TCustomIniFile& AIni);
  // GravarIni into a new INI text saved to the file with mode 0600.
  void GravarIniArquivo(const std::string& NomeArquivo) const;
  // LerIni from a file.
  void LerIniArquivo(const std::string& NomeArquivo);
  // Makes the lines of the file the service catalogue (WebServices.Params); raises
  // EVexaDFeException when the file does not exist.
  void LerParams(const std::string& NomeArqParams);

protected:
  virtual std::unique_ptr<TGeralConf> CreateGeralConf();
  virtual std::unique_ptr<TWebServicesConf> CreateWebServicesConf();
  virtual std::unique_ptr<TCertificadosConf> CreateCertificadosConf();
  virtual std::unique_ptr<TArquivosConf> CreateArquivosConf();
  virtual std::unique_ptr<TRespTecConf> CreateRespTecConf();
  void SetSessaoIni(const std::string& AValue) { FSessaoIni = AValue; }

private:
  IDFeConfigOwner* FOwner;
  std::string FSessaoIni;
  mutable std::unique_ptr<TGeralConf> FGeral;
  mutable std::unique_ptr<TWebServicesConf> FWebServices;
  mutable std::unique_ptr<TCertificadosConf> FCertificados;
  mutable std::unique_ptr<TArquivosConf> FArquivos;
  mutable std::unique_ptr<TRespTecConf> FRespTec;
};

}  // namespace vexa
