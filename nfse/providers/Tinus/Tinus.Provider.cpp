#include "Tinus.Provider.hpp"

#include <exception>

#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"

namespace vexa {

namespace {

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderTinus> RegTinus(proTinus, {ve100, ve101});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderTinus102> RegTinus102(proTinus, {ve102});

// The root every message of layout version 1.00 carries.
constexpr const char* RaizTinus100 = "Arg";

// The message sent inside "tin:" + AOperacao, the action ending in AOperacao + "." +
// AOperacao, the answer in AOperacao + "Result": the ABRASF answer AResposta in it, as
// XML or escaped.
TOperacaoFamilia OperacaoTinus(TMetodo AMetodo, const std::string& AOperacao, const std::string& AResposta) {
  return {AMetodo, {"tin:" + AOperacao}, AOperacao + "." + AOperacao, {AOperacao + "Result", AResposta}};
}

// ANameSpace: of the messages and of "tin"; AAcao: the stem of every action.
TFamiliaABRASFv1 MontarFamiliaTinus(const TTextoFamilia& ANameSpace, const std::string& AAcao) {
  TFamiliaABRASFv1 f;
  f.Operacoes = {
      OperacaoTinus(tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta"),
      OperacaoTinus(tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta"),
      OperacaoTinus(tmConsultarSituacao, "ConsultarSituacaoLoteRps", "ConsultarSituacaoLoteRpsResposta"),
      OperacaoTinus(tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta"),
      OperacaoTinus(tmConsultarNFSe, "ConsultarNfse", "ConsultarNfseResposta"),
      OperacaoTinus(tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta"),
  };
  f.Corpo = {ftXml, "", "", crNenhuma};
  f.Namespaces = {{"tin", ANameSpace}};
  f.AcaoBase = TTextoFamilia::Fixo(AAcao + "/WSNFSE.");

  TConfigFamiliaABRASF& c = f.Config;
  c.Identificador = "id";
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe};
  c.NameSpace = ANameSpace;
  c.Schema = "nfsetinus.xsd";
  return f;
}

// The ABRASF root of the message of AMetodo; nullptr for an operation the family lacks.
const char* RaizABRASF(TMetodo AMetodo) {
  switch (AMetodo) {
    case tmRecepcionar: return "EnviarLoteRpsEnvio";
    case tmConsultarSituacao: return "ConsultarSituacaoLoteRpsEnvio";
    case tmConsultarLote: return "ConsultarLoteRpsEnvio";
    case tmConsultarNFSePorRps: return "ConsultarNfseRpsEnvio";
    case tmConsultarNFSe: return "ConsultarNfseEnvio";
    case tmCancelarNFSe: return "CancelarNfseEnvio";
    default: return nullptr;
  }
}

bool FimDeNome(char c) { return c == ' ' || c == '>' || c == '/' || c == '\t' || c == '\r' || c == '\n'; }

// AXml with its root element named ANome, its prefix kept: only the root's start tag and
// its end tag change (a '<' in text is always escaped, so the first and last tags found
// are the root's). AXml as it is when it has no root.
std::string RenomearRaiz(const std::string& AXml, const std::string& ANome) {
  size_t inicio = AXml.find('<');
  if (inicio != std::string::npos && AXml.compare(inicio, 2, "<?") == 0) inicio = AXml.find('<', inicio + 1);
  if (inicio == std::string::npos) return AXml;
  size_t fimNome = inicio + 1;
  while (fimNome < AXml.size() && !FimDeNome(AXml[fimNome])) ++fimNome;
  const std::string qualificado = AXml.substr(inicio + 1, fimNome - inicio - 1);
  const size_t doisPontos = qualificado.find(':');
  const std::string novo = (doisPontos == std::string::npos ? std::string() : qualificado.substr(0, doisPontos + 1)) + ANome;

  std::string r = AXml;
  const std::string fecha = "</" + qualificado + ">";
  const size_t fim = r.rfind(fecha);
  if (fim != std::string::npos && fim > inicio) r.replace(fim, fecha.size(), "</" + novo + ">");
  r.replace(inicio + 1, qualificado.size(), novo);
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Versions 1.00 and 1.01

const TFamiliaABRASFv1& TVexaNFSeProviderTinus::Familia() const {
  static const TFamiliaABRASFv1 f =
      MontarFamiliaTinus(TTextoFamilia::PorAmbiente(NameSpaceTinus, NameSpaceTinusHomologacao), NameSpaceTinus);
  return f;
}

bool TVexaNFSeProviderTinus::RaizArg() const { return ConfigGeral().Versao == ve100; }

void TVexaNFSeProviderTinus::Configuracao() {
  TVexaNFSeProviderFamiliaV1::Configuracao();
  if (!RaizArg()) return;
  TConfigMsgDados& md = ConfigMsgDados();
  for (TDocElement* d : {&md.LoteRps(), &md.ConsultarNFSeRps(), &md.ConsultarNFSe()}) d->DocElemento = RaizTinus100;
}

void TVexaNFSeProviderTinus::GerarMsgDadosConsultaSituacao(TNFSeConsultaSituacaoResponse& Response,
                                                           TNFSeParamsResponse& Params) {
  TVexaNFSeProviderFamiliaV1::GerarMsgDadosConsultaSituacao(Response, Params);
  if (RaizArg()) Response.ArquivoEnvio = RenomearRaiz(Response.ArquivoEnvio, RaizTinus100);
}

void TVexaNFSeProviderTinus::GerarMsgDadosConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response,
                                                          TNFSeParamsResponse& Params) {
  TVexaNFSeProviderFamiliaV1::GerarMsgDadosConsultaLoteRps(Response, Params);
  if (RaizArg()) Response.ArquivoEnvio = RenomearRaiz(Response.ArquivoEnvio, RaizTinus100);
}

void TVexaNFSeProviderTinus::GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response,
                                                      TNFSeParamsResponse& Params) {
  TVexaNFSeProviderFamiliaV1::GerarMsgDadosCancelaNFSe(Response, Params);
  if (RaizArg()) Response.ArquivoEnvio = RenomearRaiz(Response.ArquivoEnvio, RaizTinus100);
}

void TVexaNFSeProviderTinus::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  const char* raiz = RaizABRASF(aMetodo);
  if (!RaizArg() || raiz == nullptr) {
    TVexaNFSeProviderFamiliaV1::ValidarSchema(Response, aMetodo);
    return;
  }
  // The schema knows the message by its ABRASF root; what is sent keeps "Arg".
  const std::string enviado = Response.ArquivoEnvio;
  Response.ArquivoEnvio = RenomearRaiz(enviado, raiz);
  try {
    TVexaNFSeProviderFamiliaV1::ValidarSchema(Response, aMetodo);
  } catch (...) {
    Response.ArquivoEnvio = enviado;
    throw;
  }
  Response.ArquivoEnvio = enviado;
}

// ---------------------------------------------------------------------------------------
// Version 1.02

const TFamiliaABRASFv1& TVexaNFSeProviderTinus102::Familia() const {
  static const TFamiliaABRASFv1 f = [] {
    TFamiliaABRASFv1 r = MontarFamiliaTinus(TTextoFamilia::Fixo(NameSpaceABRASFv2), NameSpaceABRASFv2);
    r.Config.Identificador = "Id";
    r.Config.Schema = "nfse.xsd";
    return r;
  }();
  return f;
}

}  // namespace vexa
