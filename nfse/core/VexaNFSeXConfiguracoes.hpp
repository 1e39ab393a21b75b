// Configuration of the NFS-e component: the framework's root with a general group
// whose municipality code selects the invoicing provider, the issuer's identity and
// web-service credentials, and a files group with the NFS-e folders.
//
// Assigning a non-zero IBGE code to Geral.CodigoMunicipio picks the provider: the
// municipality catalogue gives the municipality's name, state, provider name and
// layout version, and the owning component rebuilds its provider.
//
// The web-service credentials (Emitente.WS*) live in memory only: GravarIni never
// writes them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "VexaDFeConfiguracoes.hpp"
#include "VexaNFSeXCatalogo.hpp"
#include "VexaNFSeXConversao.hpp"
#include "VexaNFSeXParametros.hpp"

namespace vexa {

// What the configuration needs of the NFS-e component that owns it, beside
// IDFeConfigOwner (the component implements both).
// The municipality catalogue of a configuration: the lines of WebServices.Params when a
// caller filled them; else the catalogue its component loaded from the source; else
// that of the source itself (the external file, else the embedded resource). The
// parsed catalogue is shared by the process (TCatalogoIni).
std::shared_ptr<const TCatalogoNFSe> CatalogoDaConfiguracao(const TConfiguracoes& AConfiguracoes);

class INFSeConfigOwner {
public:
  virtual ~INFSeConfigOwner() = default;
  // Loads the municipality catalogue when it has not been loaded yet.
  virtual void LerCidades() = 0;
  // Rebuilds the provider for Geral.Provedor and Geral.Versao and copies its
  // capabilities into the configuration.
  virtual void SetProvider() = 0;
  // The current provider's general parameter object; nullptr without a provider.
  virtual TConfigGeral* ConfigGeralProvedor() = 0;
};

struct TDadosEmitente {
  std::string NomeFantasia;
  std::string InscricaoEstadual;
  std::string Endereco;
  std::string Numero;
  std::string CEP;
  std::string Bairro;
  std::string Complemento;
  std::string Municipio;
  std::string UF;
  std::string CodigoMunicipio;
  std::string Telefone;
  std::string Email;

  void Assign(const TDadosEmitente& Source) { *this = Source; }
};

// Issuer identity and web-service credentials (user, password, secret phrase, access
// key, authorisation key).
class TEmitenteConfNFSe {
public:
  TEmitenteConfNFSe() : FDadosEmitente(std::make_unique<TDadosEmitente>()) {}
  TEmitenteConfNFSe(const TEmitenteConfNFSe&) = delete;
  TEmitenteConfNFSe& operator=(const TEmitenteConfNFSe&) = delete;

  void Assign(const TEmitenteConfNFSe& Source);

  std::string CNPJ;
  std::string InscMun;
  std::string CodigoImobiliario;
  std::string RazSocial;
  std::string WSUser;
  std::string WSSenha;
  std::string WSFraseSecr;
  std::string WSChaveAcesso;
  std::string WSChaveAutoriz;
  TDadosEmitente& DadosEmitente() const { return *FDadosEmitente; }

private:
  std::unique_ptr<TDadosEmitente> FDadosEmitente;
};

// Mirrors of what the selected provider declares about itself (the provider's own
// records); the component copies them each time it rebuilds the provider. The
// provider's ObterDANFSE flag is not mirrored: the component leaves it false here.
using TAutenticacao = TVexaNFSeXAutenticacao;
using TServicosDispobilizados = TVexaNFSeXServicosDispobilizados;
using TParticularidades = TVexaNFSeXParticularidades;

// ---------------------------------------------------------------------------------------

class TGeralConfNFSe : public TGeralConf {
public:
  explicit TGeralConfNFSe(TConfiguracoes& AConfiguracoes);
  ~TGeralConfNFSe() override;

  // The base copy, then every NFS-e setting (Provedor excepted) and last the
  // municipality code through its setter, so a non-zero code selects again.
  void Assign(const TGeralConf& DeGeralConf) override;
  void GravarIni(TCustomIniFile& AIni) const override;
  void LerIni(const TCustomIniFile& AIni) override;

  int32_t CodigoMunicipio() const { return FCodigoMunicipio; }
  // Stores the code; a non-zero code runs LerParamsMunicipio.
  void SetCodigoMunicipio(int32_t AValue);
  // Municipality selection (nothing without an owner). Raises EVexaNFSeException
  // "CodIBGE/Município: [C/Nome] não está associado a nenhum Provedor." or
  // "Código do Município [C] não Encontrado."; the values read up to the failure stay.
  void LerParamsMunicipio();

  TnfseProvedor Provedor = proNenhum;
  TVersaoNFSe Versao = ve100;
  const std::string& xProvedor() const { return FxProvedor; }
  const std::string& xMunicipio() const { return FxMunicipio; }
  const std::string& xUF() const { return FxUF; }
  std::string CNPJPrefeitura;
  bool ConsultaLoteAposEnvio = true;
  bool ConsultaAposCancelar = true;
  TEmitenteConfNFSe& Emitente() const { return *FEmitente; }
  bool MontarPathSchema = true;
  TLayout Layout() const { return FLayout; }
  TLayoutNFSe LayoutNFSe = lnfsProvedor;
  TAssinaturas Assinaturas = taConfigProvedor;
  // The catalogue as read by the last selection (nullptr before the first one).
  const std::shared_ptr<const TCatalogoNFSe>& PIniParams() const { return FPIniParams; }
  TAutenticacao& Autenticacao() const { return *FAutenticacao; }
  TServicosDispobilizados& ServicosDisponibilizados() const { return *FServicosDisponibilizados; }
  TFormatoDiscriminacao FormatoDiscriminacao = fdNenhum;
  TParticularidades& Particularidades() const { return *FParticularidades; }

private:
  int32_t FCodigoMunicipio = 0;
  std::string FxProvedor, FxMunicipio, FxUF;
  TLayout FLayout = loABRASF;
  std::unique_ptr<TEmitenteConfNFSe> FEmitente;
  std::shared_ptr<const TCatalogoNFSe> FPIniParams;
  std::unique_ptr<TAutenticacao> FAutenticacao;
  std::unique_ptr<TServicosDispobilizados> FServicosDisponibilizados;
  std::unique_ptr<TParticularidades> FParticularidades;
};

// ---------------------------------------------------------------------------------------

class TArquivosConfNFSe : public TArquivosConf {
public:
  explicit TArquivosConfNFSe(TConfiguracoes& AConfiguracoes);

  void Assign(const TArquivosConf& DeArquivosConf) override;
  void GravarIni(TCustomIniFile& AIni) const override;
  void LerIni(const TCustomIniFile& AIni) override;

  // Folders of the NFS-e files; Data 0 means now. Events live under PathNFSe.
  std::string GetPathGer(const std::string& CNPJ = "", const std::string& IE = "", TDateTime Data = 0);
  std::string GetPathRPS(const std::string& CNPJ = "", const std::string& IE = "", TDateTime Data = 0);
  std::string GetPathNFSe(const std::string& CNPJ = "", const std::string& IE = "", TDateTime Data = 0);
  std::string GetPathCan(const std::string& CNPJ = "", const std::string& IE = "", TDateTime Data = 0);
  std::string GetPathEvento(const std::string& CNPJ = "", const std::string& IE = "", TDateTime Data = 0);

  bool EmissaoPathNFSe = false;
  std::string PathGer;
  std::string PathRPS;
  std::string PathNFSe;
  std::string PathCan;
  bool NomeLongoNFSe = false;
  bool TabServicosExt() const { return FTabServicosExt; }
  // Also sets TabServicosExt of the current provider's general parameters, when the
  // component has a provider.
  void SetTabServicosExt(bool AValue);
  // Empty reads (with an owner) as the program's folder + "TabServicos.ini", fixed at
  // the first read.
  std::string IniTabServicos() const;
  void SetIniTabServicos(const std::string& AValue) { FIniTabServicos = AValue; }

private:
  // GetPath(Configurada, Literal) when the folder is set; else the general folder
  // followed by Parte, created when missing.
  std::string PastaNFSe(const std::string& Configurada, const std::string& Literal, const std::string& Parte,
                        const std::string& CNPJ, const std::string& IE, TDateTime Data);

  bool FTabServicosExt = false;
  mutable std::string FIniTabServicos;
};

// ---------------------------------------------------------------------------------------

class TConfiguracoesNFSe : public TConfiguracoes {
public:
  // AOwner is the NFS-e component (also an INFSeConfigOwner), or nullptr.
  explicit TConfiguracoesNFSe(IDFeConfigOwner* AOwner = nullptr);

  TGeralConfNFSe& Geral() const { return static_cast<TGeralConfNFSe&>(TConfiguracoes::Geral()); }
  TArquivosConfNFSe& Arquivos() const { return static_cast<TArquivosConfNFSe&>(TConfiguracoes::Arquivos()); }

  // Copies Arquivos, Geral, WebServices and Certificados, in that order.
  void Assign(const TConfiguracoes& DeConfiguracoes) override;

  // The NFS-e side of the owner; nullptr without one.
  INFSeConfigOwner* OwnerNFSe() const { return dynamic_cast<INFSeConfigOwner*>(Owner()); }

protected:
  std::unique_ptr<TGeralConf> CreateGeralConf() override;
  std::unique_ptr<TArquivosConf> CreateArquivosConf() override;
};

}  // namespace vexa
