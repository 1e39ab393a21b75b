/*
 * Holds, copies and persists the NFS-e settings, and turns a municipality code into a working
 * provider. A nonzero code is looked up in the service catalogue, the result is stored in the
 * general settings, and the owning component then rebuilds its provider, whose layout is read
 * back. The file settings work out the document folders and pass one flag on to the current
 * provider. Both parts reach the owner through the shared TConfiguracoes and test with
 * dynamic_cast what it supports, so they also work without one. Copying and loading go through the
 * same setters, so either can rebuild the provider.
 */
#include "VexaNFSeXConfiguracoes.hpp"

#include <cstdlib>
#include <filesystem>

#include "VexaBase.hpp"
#include "VexaDFe.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

// Copies the nested DadosEmitente by value into the object this instance already owns, so the two
// issuers stay independent afterwards. The web-service credentials are copied too, although
// GravarIni leaves them out.
void TEmitenteConfNFSe::Assign(const TEmitenteConfNFSe& Source) {
  if (&Source == this) return;
  CNPJ = Source.CNPJ;
  InscMun = Source.InscMun;
  CodigoImobiliario = Source.CodigoImobiliario;
  RazSocial = Source.RazSocial;
  WSUser = Source.WSUser;
  WSSenha = Source.WSSenha;
  WSFraseSecr = Source.WSFraseSecr;
  WSChaveAcesso = Source.WSChaveAcesso;
  WSChaveAutoriz = Source.WSChaveAutoriz;
  FDadosEmitente->Assign(Source.DadosEmitente());
}

// ---------------------------------------------------------------------------------------
// TGeralConfNFSe

TGeralConfNFSe::TGeralConfNFSe(TConfiguracoes& AConfiguracoes)
    : TGeralConf(AConfiguracoes),
      FEmitente(std::make_unique<TEmitenteConfNFSe>()),
      FAutenticacao(std::make_unique<TAutenticacao>()),
      FServicosDisponibilizados(std::make_unique<TServicosDispobilizados>()),
      FParticularidades(std::make_unique<TParticularidades>()) {}

TGeralConfNFSe::~TGeralConfNFSe() = default;

// Code 0 is only stored: the municipality, provider and version found for an earlier code stay as
// they were. A nonzero code is resolved again even when it equals the current one, and an
// exception from that lookup reaches the caller with the new code already stored.
void TGeralConfNFSe::SetCodigoMunicipio(int32_t AValue) {
  FCodigoMunicipio = AValue;
  if (AValue != 0) LerParamsMunicipio();
}

// Chooses the catalogue in order of precedence. With Params empty, a catalogue the owning
// component has already loaded is shared; with Params filled, or no such catalogue, CatalogoNFSe
// supplies one from Params, the services INI and the resource name.
std::shared_ptr<const TCatalogoNFSe> CatalogoDaConfiguracao(const TConfiguracoes& AConfiguracoes) {
  const TWebServicesConf& ws = AConfiguracoes.WebServices();
  if (ws.Params.empty())
    if (auto* dfe = dynamic_cast<TVexaDFe*>(AConfiguracoes.Owner()))
      if (dfe->CatalogoDaOrigemCarregado()) return dfe->CatalogoDaOrigemCarregado();
  return CatalogoNFSe(ws.Params, AConfiguracoes.Arquivos().IniServicos(), ws.ResourceName);
}

// Resolves FCodigoMunicipio in three steps whose order matters: obtain the catalogue, store what
// it says about the municipality, then rebuild the provider from those stored values. Without an
// owner nothing is resolved and the code merely stays stored.
void TGeralConfNFSe::LerParamsMunicipio() {
  IDFeConfigOwner* owner = fpConfiguracoes.Owner();
  if (!owner) return;
  auto* nfse = dynamic_cast<INFSeConfigOwner*>(owner);
  // Runs before the catalogue is chosen, so that one the owner holds after this call can be picked
  // up by CatalogoDaConfiguracao.
  if (nfse) nfse->LerCidades();

  FPIniParams = CatalogoDaConfiguracao(fpConfiguracoes);

  // The lookup fills this local record rather than the members. The lambda captures it by
  // reference, so it copies whatever the record contains when called, not when defined.
  TMunicipioCatalogo m;
  auto guardar = [&] {
    FxMunicipio = m.xMunicipio;
    FxUF = m.xUF;
    FxProvedor = m.xProvedor;
    Versao = m.Versao;
    Provedor = m.Provedor;
  };
  // A failed lookup still publishes the record as far as it was filled, so the fields do not go on
  // describing the previous municipality next to the new code. The exception then continues to the
  // caller, and the provider and FLayout are left untouched.
  try {
    ResolverMunicipio(*FPIniParams, FCodigoMunicipio, LayoutNFSe, m);
  } catch (...) {
    guardar();
    throw;
  }
  guardar();

  // Must follow guardar(), because SetProvider builds from the Provedor and Versao stored there.
  // When no provider results, ConfigGeralProvedor gives nullptr and FLayout keeps its earlier
  // value.
  if (nfse) {
    nfse->SetProvider();
    if (TConfigGeral* g = nfse->ConfigGeralProvedor()) FLayout = g->Layout;
  }
}

void TGeralConfNFSe::Assign(const TGeralConf& DeGeralConf) {
  TGeralConf::Assign(DeGeralConf);
  const auto* de = dynamic_cast<const TGeralConfNFSe*>(&DeGeralConf);
  // A source of another TGeralConf type contributes only the base settings copied above.
  if (!de || de == this) return;
  Versao = de->Versao;
  FxProvedor = de->FxProvedor;
  FxMunicipio = de->FxMunicipio;
  FxUF = de->FxUF;
  CNPJPrefeitura = de->CNPJPrefeitura;
  ConsultaLoteAposEnvio = de->ConsultaLoteAposEnvio;
  ConsultaAposCancelar = de->ConsultaAposCancelar;
  MontarPathSchema = de->MontarPathSchema;
  FLayout = de->FLayout;
  LayoutNFSe = de->LayoutNFSe;
  Assinaturas = de->Assinaturas;
  FormatoDiscriminacao = de->FormatoDiscriminacao;
  FEmitente->Assign(de->Emitente());
  // Comes last because a nonzero code is resolved with the LayoutNFSe copied above. That lookup
  // uses this object's own catalogue and owner, and replaces the copied municipality, UF, provider
  // name and version. With code 0 or no owner, the copied values remain.
  SetCodigoMunicipio(de->FCodigoMunicipio);
}

// The web-service credentials are not written: they stay in memory only.
void TGeralConfNFSe::GravarIni(TCustomIniFile& AIni) const {
  TGeralConf::GravarIni(AIni);
  const std::string& s = fpConfiguracoes.SessaoIni();
  // An empty section name means there is nowhere to write, so none of the NFS-e keys are saved.
  // Municipality name, UF, provider and version have no keys at all, since they are found again
  // from CodigoMunicipio.
  if (s.empty()) return;
  AIni.WriteInteger(s, "CodigoMunicipio", FCodigoMunicipio);
  AIni.WriteString(s, "CNPJPrefeitura", CNPJPrefeitura);
  AIni.WriteBool(s, "ConsultaLoteAposEnvio", ConsultaLoteAposEnvio);
  AIni.WriteBool(s, "ConsultaAposCancelar", ConsultaAposCancelar);
  AIni.WriteBool(s, "MontarPathSchema", MontarPathSchema);
  // Enumerations are stored as their integer values, so reordering the enumerators would change
  // the meaning of files already saved.
  AIni.WriteInteger(s, "LayoutNFSe", LayoutNFSe);
  AIni.WriteInteger(s, "Assinaturas", Assinaturas);
  AIni.WriteInteger(s, "FormatoDiscriminacao", FormatoDiscriminacao);
  const TEmitenteConfNFSe& e = *FEmitente;
  AIni.WriteString(s, "Emitente.CNPJ", e.CNPJ);
  AIni.WriteString(s, "Emitente.InscMun", e.InscMun);
  AIni.WriteString(s, "Emitente.CodigoImobiliario", e.CodigoImobiliario);
  AIni.WriteString(s, "Emitente.RazSocial", e.RazSocial);
  const TDadosEmitente& d = e.DadosEmitente();
  AIni.WriteString(s, "Emitente.Dados.NomeFantasia", d.NomeFantasia);
  AIni.WriteString(s, "Emitente.Dados.InscricaoEstadual", d.InscricaoEstadual);
  AIni.WriteString(s, "Emitente.Dados.Endereco", d.Endereco);
  AIni.WriteString(s, "Emitente.Dados.Numero", d.Numero);
  AIni.WriteString(s, "Emitente.Dados.CEP", d.CEP);
  AIni.WriteString(s, "Emitente.Dados.Bairro", d.Bairro);
  AIni.WriteString(s, "Emitente.Dados.Complemento", d.Complemento);
  AIni.WriteString(s, "Emitente.Dados.Municipio", d.Municipio);
  AIni.WriteString(s, "Emitente.Dados.UF", d.UF);
  AIni.WriteString(s, "Emitente.Dados.CodigoMunicipio", d.CodigoMunicipio);
  AIni.WriteString(s, "Emitente.Dados.Telefone", d.Telefone);
  AIni.WriteString(s, "Emitente.Dados.Email", d.Email);
}

// Credentials found in an older file are still read (into memory).
void TGeralConfNFSe::LerIni(const TCustomIniFile& AIni) {
  TGeralConf::LerIni(AIni);
  const std::string& s = fpConfiguracoes.SessaoIni();
  if (s.empty()) return;
  // The current value is the default for this and the other reads, so a missing key changes
  // nothing. The setter runs even then: a current nonzero code is resolved again on every load
  // that has a section name.
  SetCodigoMunicipio(AIni.ReadInteger(s, "CodigoMunicipio", FCodigoMunicipio));
  CNPJPrefeitura = AIni.ReadString(s, "CNPJPrefeitura", CNPJPrefeitura);
  ConsultaLoteAposEnvio = AIni.ReadBool(s, "ConsultaLoteAposEnvio", ConsultaLoteAposEnvio);
  ConsultaAposCancelar = AIni.ReadBool(s, "ConsultaAposCancelar", ConsultaAposCancelar);
  MontarPathSchema = AIni.ReadBool(s, "MontarPathSchema", MontarPathSchema);
  // Read as an integer and checked before the cast: a value outside the enumeration's first and
  // last members is ignored and the current setting stays. The next two enumerations follow the
  // same rule, and a member added at either end needs its check widened.
  const int layout = AIni.ReadInteger(s, "LayoutNFSe", LayoutNFSe);
  if (layout >= lnfsProvedor && layout <= lnfsPadraoNacionalv1) LayoutNFSe = static_cast<TLayoutNFSe>(layout);
  const int assin = AIni.ReadInteger(s, "Assinaturas", Assinaturas);
  if (assin >= taConfigProvedor && assin <= taNaoAssinar) Assinaturas = static_cast<TAssinaturas>(assin);
  const int fd = AIni.ReadInteger(s, "FormatoDiscriminacao", FormatoDiscriminacao);
  if (fd >= fdNenhum && fd <= fdJson) FormatoDiscriminacao = static_cast<TFormatoDiscriminacao>(fd);
  TEmitenteConfNFSe& e = *FEmitente;
  e.CNPJ = AIni.ReadString(s, "Emitente.CNPJ", e.CNPJ);
  e.InscMun = AIni.ReadString(s, "Emitente.InscMun", e.InscMun);
  e.CodigoImobiliario = AIni.ReadString(s, "Emitente.CodigoImobiliario", e.CodigoImobiliario);
  e.RazSocial = AIni.ReadString(s, "Emitente.RazSocial", e.RazSocial);
  // As GravarIni writes no credentials, a file it saved lacks these keys, and loading it keeps the
  // credentials already in memory.
  e.WSUser = AIni.ReadString(s, "Emitente.WSUser", e.WSUser);
  e.WSSenha = AIni.ReadString(s, "Emitente.WSSenha", e.WSSenha);
  e.WSFraseSecr = AIni.ReadString(s, "Emitente.WSFraseSecr", e.WSFraseSecr);
  e.WSChaveAcesso = AIni.ReadString(s, "Emitente.WSChaveAcesso", e.WSChaveAcesso);
  e.WSChaveAutoriz = AIni.ReadString(s, "Emitente.WSChaveAutoriz", e.WSChaveAutoriz);
  TDadosEmitente& d = e.DadosEmitente();
  d.NomeFantasia = AIni.ReadString(s, "Emitente.Dados.NomeFantasia", d.NomeFantasia);
  d.InscricaoEstadual = AIni.ReadString(s, "Emitente.Dados.InscricaoEstadual", d.InscricaoEstadual);
  d.Endereco = AIni.ReadString(s, "Emitente.Dados.Endereco", d.Endereco);
  d.Numero = AIni.ReadString(s, "Emitente.Dados.Numero", d.Numero);
  d.CEP = AIni.ReadString(s, "Emitente.Dados.CEP", d.CEP);
  d.Bairro = AIni.ReadString(s, "Emitente.Dados.Bairro", d.Bairro);
  d.Complemento = AIni.ReadString(s, "Emitente.Dados.Complemento", d.Complemento);
  d.Municipio = AIni.ReadString(s, "Emitente.Dados.Municipio", d.Municipio);
  d.UF = AIni.ReadString(s, "Emitente.Dados.UF", d.UF);
  d.CodigoMunicipio = AIni.ReadString(s, "Emitente.Dados.CodigoMunicipio", d.CodigoMunicipio);
  d.Telefone = AIni.ReadString(s, "Emitente.Dados.Telefone", d.Telefone);
  d.Email = AIni.ReadString(s, "Emitente.Dados.Email", d.Email);
}

// ---------------------------------------------------------------------------------------
// TArquivosConfNFSe

TArquivosConfNFSe::TArquivosConfNFSe(TConfiguracoes& AConfiguracoes) : TArquivosConf(AConfiguracoes) {}

// Keeps the provider's own copy of the flag equal to this one. The cast of a null owner gives
// nullptr, so without an owner or a provider only the local value changes.
void TArquivosConfNFSe::SetTabServicosExt(bool AValue) {
  FTabServicosExt = AValue;
  if (auto* nfse = dynamic_cast<INFSeConfigOwner*>(fpConfiguracoes.Owner()))
    if (TConfigGeral* g = nfse->ConfigGeralProvedor()) g->TabServicosExt = AValue;
}

// Fills in the default path on first use and remembers it. Without an owner the result is empty
// and is not remembered, so a later call with an owner can still set the default. The file name is
// appended directly, so ProgramHomePath() has to end with a separator.
std::string TArquivosConfNFSe::IniTabServicos() const {
  if (FIniTabServicos.empty() && fpConfiguracoes.Owner()) {
    FIniTabServicos = ProgramHomePath() + "TabServicos.ini";
  }
  return FIniTabServicos;
}

// A configured folder goes to GetPath as the base, with Literal as its folder name. Otherwise the
// document goes in a Parte subfolder of the general NFSe folder: if GetPath gives /dados/NFSe and
// Parte is Notas, the result is /dados/NFSe/Notas, without a trailing separator.
std::string TArquivosConfNFSe::PastaNFSe(const std::string& Configurada, const std::string& Literal,
                                         const std::string& Parte, const std::string& CNPJ, const std::string& IE,
                                         TDateTime Data) {
  if (!Configurada.empty()) return GetPath(Configurada, Literal, CNPJ, IE, Data);
  const std::string dir = PathWithDelim(GetPath(PathGer, "NFSe", CNPJ, IE, Data)) + Parte;
  // With an error code, exists() reports failure without throwing. The code is not examined
  // afterwards, so the path is returned even when the folder could not be created.
  std::error_code ec;
  if (!std::filesystem::exists(dir, ec)) ForceDirectories(dir, ec);
  return dir;
}

std::string TArquivosConfNFSe::GetPathGer(const std::string& CNPJ, const std::string& IE, TDateTime Data) {
  return GetPath(PathGer, "NFSe", CNPJ, IE, Data);
}

std::string TArquivosConfNFSe::GetPathRPS(const std::string& CNPJ, const std::string& IE, TDateTime Data) {
  return PastaNFSe(PathRPS, "Recibos", "Recibos", CNPJ, IE, Data);
}

std::string TArquivosConfNFSe::GetPathNFSe(const std::string& CNPJ, const std::string& IE, TDateTime Data) {
  return PastaNFSe(PathNFSe, "Notas", "Notas", CNPJ, IE, Data);
}

std::string TArquivosConfNFSe::GetPathCan(const std::string& CNPJ, const std::string& IE, TDateTime Data) {
  return PastaNFSe(PathCan, "Can", "Can", CNPJ, IE, Data);
}

// Events have no folder setting of their own: they share the base configured for the invoices and
// differ from GetPathNFSe only by the Eventos name.
std::string TArquivosConfNFSe::GetPathEvento(const std::string& CNPJ, const std::string& IE, TDateTime Data) {
  return PastaNFSe(PathNFSe, "Eventos", "Eventos", CNPJ, IE, Data);
}

void TArquivosConfNFSe::Assign(const TArquivosConf& DeArquivosConf) {
  TArquivosConf::Assign(DeArquivosConf);
  const auto* de = dynamic_cast<const TArquivosConfNFSe*>(&DeArquivosConf);
  if (!de || de == this) return;
  EmissaoPathNFSe = de->EmissaoPathNFSe;
  PathGer = de->PathGer;
  PathRPS = de->PathRPS;
  PathNFSe = de->PathNFSe;
  PathCan = de->PathCan;
  NomeLongoNFSe = de->NomeLongoNFSe;
  // Uses the setter instead of a plain copy so that this component's provider receives the flag as
  // well.
  SetTabServicosExt(de->FTabServicosExt);
}

void TArquivosConfNFSe::GravarIni(TCustomIniFile& AIni) const {
  TArquivosConf::GravarIni(AIni);
  const std::string& s = fpConfiguracoes.SessaoIni();
  if (s.empty()) return;
  AIni.WriteBool(s, "EmissaoPathNFSe", EmissaoPathNFSe);
  AIni.WriteString(s, "PathGer", PathGer);
  // The key is spelled PathRps, unlike the member, and LerIni reads the same spelling; the two
  // have to change together.
  AIni.WriteString(s, "PathRps", PathRPS);
  AIni.WriteString(s, "PathNFSe", PathNFSe);
  AIni.WriteString(s, "PathCan", PathCan);
  AIni.WriteBool(s, "NomeLongoNFSe", NomeLongoNFSe);
  AIni.WriteBool(s, "TabServicosExt", FTabServicosExt);
}

void TArquivosConfNFSe::LerIni(const TCustomIniFile& AIni) {
  TArquivosConf::LerIni(AIni);
  const std::string& s = fpConfiguracoes.SessaoIni();
  if (s.empty()) return;
  EmissaoPathNFSe = AIni.ReadBool(s, "EmissaoPathNFSe", EmissaoPathNFSe);
  PathGer = AIni.ReadString(s, "PathGer", PathGer);
  PathRPS = AIni.ReadString(s, "PathRps", PathRPS);
  PathNFSe = AIni.ReadString(s, "PathNFSe", PathNFSe);
  PathCan = AIni.ReadString(s, "PathCan", PathCan);
  NomeLongoNFSe = AIni.ReadBool(s, "NomeLongoNFSe", NomeLongoNFSe);
  SetTabServicosExt(AIni.ReadBool(s, "TabServicosExt", FTabServicosExt));
}

// ---------------------------------------------------------------------------------------
// TConfiguracoesNFSe

TConfiguracoesNFSe::TConfiguracoesNFSe(IDFeConfigOwner* AOwner) : TConfiguracoes(AOwner, "NFSe") {
  // Gives CatalogoNFSe its resource name at construction, before a municipality code can be set
  // through this object.
  WebServices().ResourceName = std::string(kCatalogoNFSeResourceName);
}

// Makes the general part the NFS-e class, which is what lets the dynamic_cast in its Assign
// recognise the source and copy the NFS-e fields.
std::unique_ptr<TGeralConf> TConfiguracoesNFSe::CreateGeralConf() { return std::make_unique<TGeralConfNFSe>(*this); }

std::unique_ptr<TArquivosConf> TConfiguracoesNFSe::CreateArquivosConf() {
  return std::make_unique<TArquivosConfNFSe>(*this);
}

void TConfiguracoesNFSe::Assign(const TConfiguracoes& De) {
  // Arquivos goes before Geral because copying Geral can resolve the municipality, and that lookup
  // may read the services INI path from Arquivos.
  Arquivos().Assign(De.Arquivos());
  Geral().Assign(De.Geral());
  WebServices().Assign(De.WebServices());
  Certificados().Assign(De.Certificados());
}

}  // namespace vexa
