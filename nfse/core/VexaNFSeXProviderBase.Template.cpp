// Steps every operation of the provider base shares: schema validation of the
// message and the re-tagging of an RPS for its lot.
#include "VexaDFe.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderBase.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

std::string TVexaNFSeXProvider::NomeSchemaDoMetodo(TMetodo aMetodo) const {
  const TConfigSchemas& s = ConfigSchemas();
  switch (aMetodo) {
    case tmRecepcionar: return s.Recepcionar;
    case tmConsultarSituacao: return s.ConsultarSituacao;
    case tmConsultarLote: return s.ConsultarLote;
    case tmConsultarNFSePorRps: return s.ConsultarNFSeRps;
    case tmConsultarNFSe: return s.ConsultarNFSe;
    case tmConsultarNFSePorFaixa: return s.ConsultarNFSePorFaixa;
    case tmConsultarNFSeServicoPrestado: return s.ConsultarNFSeServicoPrestado;
    case tmConsultarNFSeServicoTomado: return s.ConsultarNFSeServicoTomado;
    case tmCancelarNFSe: return s.CancelarNFSe;
    case tmGerar: return s.GerarNFSe;
    case tmRecepcionarSincrono: return s.RecepcionarSincrono;
    case tmSubstituirNFSe: return s.SubstituirNFSe;
    case tmAbrirSessao: return s.AbrirSessao;
    case tmFecharSessao: return s.FecharSessao;
    case tmGerarToken: return s.GerarToken;
    case tmEnviarEvento: return s.EnviarEvento;
    case tmConsultarEvento: return s.ConsultarEvento;
    case tmConsultarDFe: return s.ConsultarDFe;
    case tmConsultarParam: return s.ConsultarParam;
    case tmConsultarSeqRps: return s.ConsultarSeqRps;
    case tmConsultarLinkNFSe: return s.ConsultarLinkNFSe;
    case tmConsultarNFSePorChave: return s.ConsultarNFSePorChave;
    case tmObterDANFSE: return s.ObterDANFSE;
    case tmTeste:
    case tmGerarLote:
    case tmTodos: return s.Teste;
  }
  return s.Teste;
}

void TVexaNFSeXProvider::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  if (!ConfigSchemas().Validar) return;

  SetNameSpaceURI(aMetodo);
  const std::string Schema = NomeSchemaDoMetodo(aMetodo);
  if (Schema == "***") {
    TNFSeEventoCollectionItem& erro = Response.Erros().New();
    erro.Codigo = std::string(Cod001);
    erro.Descricao = VexaStr(Desc001);
    return;
  }

  const TConfiguracoesNFSe* cfg = ConfiguracoesNFSe();
  std::string Pasta;
  if (cfg != nullptr && cfg->Geral().MontarPathSchema) {
    Pasta = GetSchemaPath();
    if (Pasta.empty() || Pasta.back() != '/') Pasta += '/';
  } else {
    Pasta = FAOwner->Configuracoes().Arquivos().PathSchemas();
  }

  std::string Erros;
  FAOwner->SSL().Validar(Response.ArquivoEnvio, Pasta + Schema, Erros);
  if (!Erros.empty()) {
    TNFSeEventoCollectionItem& erro = Response.Erros().New();
    erro.Codigo = std::string(Cod800);
    erro.Descricao = VexaStr(std::string(Desc800) + Erros);
  }
}

std::string TVexaNFSeXProvider::PrepararRpsParaLote(const std::string& aXml) {
  const std::string& ts = ConfigMsgDados().PrefixoTS;
  const std::string Prefixo = ts.empty() ? std::string() : ts + ":";
  const size_t p = aXml.find('>');
  const std::string Resto = p == std::string::npos ? aXml : aXml.substr(p + 1);
  return "<" + Prefixo + "Rps>" + Resto;
}

}  // namespace vexa
