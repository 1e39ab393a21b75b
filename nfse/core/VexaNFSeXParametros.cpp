/*
 * Turns a provider's configuration text into its parameter objects, read from a plain INI file or
 * from the municipality catalogue. The Params text is split into name=value lines that the queries
 * then scan, so they find nothing before a load. Operation addresses go through a table pairing
 * key names with struct members, using templates shared by both sources and both environments. The
 * constructors allocate the owned sub-objects, which lets the accessors dereference without a null
 * check.
 */
#include "VexaNFSeXParametros.hpp"

#include "VexaNFSeXCatalogo.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

// ---------------------------------------------------------------------------------------
// TVexaNFSeXConfigParams

void TVexaNFSeXConfigParams::SetAsString(std::string_view AValue) {
  if (AValue == FAsString) return;
  FAsString = Trim(AValue);
  // Without this return the loop below would push one empty line for an empty text.
  if (FAsString.empty()) return;

  // The replacement works on a copy, so FAsString keeps its colons for AsString and for the
  // comparison above. Colons inside a value change too: "Hora:10:30" is stored as "Hora=10=30",
  // and ValorParametro("Hora") gives "10=30".
  std::string texto = FAsString;
  for (char& c : texto)
    if (c == ':') c = '=';

  // Cuts one piece per turn; the last has no '|' after it and runs to the end. "A:1||B:2" gives
  // "A=1", an empty line and "B=2"; the empty one stays in Linhas, but no name search matches it.
  size_t inicio = 0;
  for (;;) {
    const size_t p = texto.find('|', inicio);
    FLinhas.push_back(texto.substr(inicio, p == std::string::npos ? std::string::npos : p - inicio));
    if (p == std::string::npos) break;
    inicio = p + 1;
  }
}

namespace {

// Index of the first line whose name (text before its first '=') is Nome, letter
// case ignored; -1 when none. A line without '=' has no name.
int IndiceDoNome(const std::vector<std::string>& linhas, std::string_view Nome) {
  for (size_t i = 0; i < linhas.size(); ++i) {
    // npos must be ruled out before the comparison, since substr(0, npos) would take the whole
    // line as its name.
    const size_t p = linhas[i].find('=');
    if (p != std::string::npos && SameText(std::string_view(linhas[i]).substr(0, p), Nome))
      return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// Tells a parameter that is present but empty from a missing one: "Chave:" is stored as "Chave="
// and gives true here, while ValorParametro returns empty text in both cases.
bool TVexaNFSeXConfigParams::TemParametro(std::string_view AParam) const {
  return IndiceDoNome(FLinhas, Trim(AParam)) >= 0;
}

std::string TVexaNFSeXConfigParams::ValorParametro(std::string_view AParam) const {
  const int i = IndiceDoNome(FLinhas, AParam);
  if (i < 0) return {};
  const std::string& linha = FLinhas[static_cast<size_t>(i)];
  // The '=' is certain to exist, because IndiceDoNome returns only lines that hold one. When it is
  // the last character, substr starts at the length and gives empty text instead of throwing.
  return linha.substr(linha.find('=') + 1);
}

bool TVexaNFSeXConfigParams::ParamTemValor(std::string_view AParam, std::string_view AValor) const {
  // Searching for empty text succeeds at position 0 of any value, even that of a missing
  // parameter. The test below is containment, not equality: "10" is also found in the value "100".
  if (AValor.empty()) return false;
  return AnsiLowerCase(ValorParametro(AParam)).find(AnsiLowerCase(AValor)) != std::string::npos;
}

// ---------------------------------------------------------------------------------------
// TConfigGeral

TConfigGeral::TConfigGeral()
    : FParams(std::make_unique<TVexaNFSeXConfigParams>()),
      FAutenticacao(std::make_unique<TVexaNFSeXAutenticacao>()),
      FServicosDisponibilizados(std::make_unique<TVexaNFSeXServicosDispobilizados>()),
      FParticularidades(std::make_unique<TVexaNFSeXParticularidades>()) {}

TConfigGeral::~TConfigGeral() = default;

void TConfigGeral::LoadParams(const TCustomIniFile& aini, std::string_view ASession) {
  FParams->SetAsString(aini.ReadString(ASession, "Params", ""));
}

void TConfigGeral::LoadParams(const TCatalogoNFSe& aini, std::string_view ASession) {
  FParams->SetAsString(aini.ReadString(ASession, "Params", ""));
}

// ---------------------------------------------------------------------------------------
// TConfigWebServices

const std::vector<TCampoEnderecoWebservice>& CamposEnderecoWebservice() {
  using W = TWebserviceInfo;
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. Row 0 must remain Recepcionar, whose value LerEnderecos uses as the fallback. A new
  // operation member needs a row here or its address is not loaded.
  static const std::vector<TCampoEnderecoWebservice> campos = {
      {"Recepcionar", &W::Recepcionar},
      {"ConsultarSituacao", &W::ConsultarSituacao},
      {"ConsultarLote", &W::ConsultarLote},
      {"ConsultarNFSeRps", &W::ConsultarNFSeRps},
      {"ConsultarNFSe", &W::ConsultarNFSe},
      {"ConsultarLinkNFSe", &W::ConsultarLinkNFSe},
      {"CancelarNFSe", &W::CancelarNFSe},
      {"GerarNFSe", &W::GerarNFSe},
      {"RecepcionarSincrono", &W::RecepcionarSincrono},
      {"SubstituirNFSe", &W::SubstituirNFSe},
      {"AbrirSessao", &W::AbrirSessao},
      {"FecharSessao", &W::FecharSessao},
      {"GerarToken", &W::GerarToken},
      {"EnviarEvento", &W::EnviarEvento},
      {"ConsultarEvento", &W::ConsultarEvento},
      {"ConsultarDFe", &W::ConsultarDFe},
      {"ConsultarParam", &W::ConsultarParam},
      {"ObterDANFSE", &W::ObterDANFSE},
      {"ConsultarNFSePorChave", &W::ConsultarNFSePorChave},
      {"ConsultarNFSePorFaixa", &W::ConsultarNFSePorFaixa},
      {"ConsultarNFSeServicoPrestado", &W::ConsultarNFSeServicoPrestado},
      {"ConsultarNFSeServicoTomado", &W::ConsultarNFSeServicoTomado},
      {"TesteEnvio", &W::TesteEnvio},
      {"ConsultarSeqRps", &W::ConsultarSeqRps},
  };
  return campos;
}

namespace {

// Both INI kinds answer ReadString(Section, Key, Default).
template <class Ini>
void LerEnderecos(const Ini& aini, std::string_view ASession, std::string_view Prefixo, TWebserviceInfo& w) {
  const auto& campos = CamposEnderecoWebservice();
  const std::string prefixo(Prefixo);
  // Entry 0 is read alone because its value is the default for the loop. With ProRecepcionar "A",
  // ProGerarNFSe "B" and no ProCancelarNFSe key, GerarNFSe becomes "B" and CancelarNFSe "A".
  w.*campos[0].Campo = aini.ReadString(ASession, prefixo + std::string(campos[0].Nome), "");
  const std::string recepcionar = w.*campos[0].Campo;
  for (size_t i = 1; i < campos.size(); ++i)
    w.*campos[i].Campo = aini.ReadString(ASession, prefixo + std::string(campos[i].Nome), recepcionar);
}

// Destino is overwritten even when the key is missing, so loading a section without it clears an
// earlier value. There is no fallback to the Recepcionar address here.
template <class Ini>
void LerChave(const Ini& aini, std::string_view ASession, std::string_view Chave, std::string& Destino) {
  Destino = aini.ReadString(ASession, Chave, "");
}

}  // namespace

TConfigWebServices::TConfigWebServices()
    : FProducao(std::make_unique<TWebserviceInfo>()), FHomologacao(std::make_unique<TWebserviceInfo>()) {}

TConfigWebServices::~TConfigWebServices() = default;

// Defines the ten loaders for one source class. In each, the "Pro" or "Hom" key must go with
// FProducao or FHomologacao, otherwise one environment would receive the other's values.
#define QV_LOADERS(IniType)                                                                       \
  void TConfigWebServices::LoadUrlProducao(const IniType& aini, std::string_view ASession) {      \
    LerEnderecos(aini, ASession, "Pro", *FProducao);                                              \
  }                                                                                               \
  void TConfigWebServices::LoadUrlHomologacao(const IniType& aini, std::string_view ASession) {   \
    LerEnderecos(aini, ASession, "Hom", *FHomologacao);                                           \
  }                                                                                               \
  void TConfigWebServices::LoadLinkUrlProducao(const IniType& aini, std::string_view ASession) {  \
    LerChave(aini, ASession, "ProLinkURL", FProducao->LinkURL);                                   \
  }                                                                                               \
  void TConfigWebServices::LoadLinkUrlHomologacao(const IniType& aini, std::string_view ASession) { \
    LerChave(aini, ASession, "HomLinkURL", FHomologacao->LinkURL);                                \
  }                                                                                               \
  void TConfigWebServices::LoadNameSpaceProducao(const IniType& aini, std::string_view ASession) { \
    LerChave(aini, ASession, "ProNameSpace", FProducao->NameSpace);                               \
  }                                                                                               \
  void TConfigWebServices::LoadNameSpaceHomologacao(const IniType& aini, std::string_view ASession) { \
    LerChave(aini, ASession, "HomNameSpace", FHomologacao->NameSpace);                            \
  }                                                                                               \
  void TConfigWebServices::LoadXMLNameSpaceProducao(const IniType& aini, std::string_view ASession) { \
    LerChave(aini, ASession, "ProXMLNameSpace", FProducao->XMLNameSpace);                         \
  }                                                                                               \
  void TConfigWebServices::LoadXMLNameSpaceHomologacao(const IniType& aini, std::string_view ASession) { \
    LerChave(aini, ASession, "HomXMLNameSpace", FHomologacao->XMLNameSpace);                      \
  }                                                                                               \
  void TConfigWebServices::LoadSoapActionProducao(const IniType& aini, std::string_view ASession) { \
    LerChave(aini, ASession, "ProSoapAction", FProducao->SoapAction);                             \
  }                                                                                               \
  void TConfigWebServices::LoadSoapActionHomologacao(const IniType& aini, std::string_view ASession) { \
    LerChave(aini, ASession, "HomSoapAction", FHomologacao->SoapAction);                          \
  }

// The two expansions supply both overload sets, so a loader added to the macro must be declared in
// the class once per source type.
QV_LOADERS(TCustomIniFile)
QV_LOADERS(TCatalogoNFSe)

#undef QV_LOADERS

// ---------------------------------------------------------------------------------------
// TConfigMsgDados

TConfigMsgDados::TConfigMsgDados() {
  // Every index from 0 to NumDocElements - 1 gets its own element. The named accessors index F
  // without a bounds check, so the constant must grow with any accessor added; DocElement(Index)
  // uses at() and throws outside the range.
  F.reserve(NumDocElements);
  for (int i = 0; i < NumDocElements; ++i) F.push_back(std::make_unique<TDocElement>());
}

TConfigMsgDados::~TConfigMsgDados() = default;

}  // namespace vexa
