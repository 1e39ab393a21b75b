/*
 * Lays a family's configuration over the ABRASF version 2 base, creates the client for one
 * operation and reports missing credentials as errors in the response. Configuracao runs the base
 * first and the delta second, so whatever the family leaves unset keeps its base value. The
 * context used to resolve the family's texts is built afresh at each use and points into the
 * provider's own configuration, so it must not outlive the provider.
 */
#include "VexaNFSeXProviderFamiliaABRASFv2.hpp"

#include "VexaDFe.hpp"
#include "VexaDFeConfiguracoes.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

void TVexaNFSeProviderFamiliaABRASFv2::Configuracao() {
  TVexaNFSeProviderABRASFv2::Configuracao();
  AplicarConfigFamilia(Familia().Config);
}

// A second delta can be applied over the first, and its set fields win. The two lists work in one
// direction only: authentication flags are turned on and services are turned off, so a later delta
// cannot undo either.
void TVexaNFSeProviderFamiliaABRASFv2::AplicarConfigFamilia(const TConfigFamiliaABRASFv2& c) {
  TConfigGeral& g = ConfigGeral();
  if (c.ModoEnvio) g.ModoEnvio = *c.ModoEnvio;
  if (c.UseCertificateHTTP) g.UseCertificateHTTP = *c.UseCertificateHTTP;
  if (c.UseAuthorizationHeader) g.UseAuthorizationHeader = *c.UseAuthorizationHeader;
  if (c.ConsultaPorFaixaPreencherNumNfseFinal)
    g.ConsultaPorFaixaPreencherNumNfseFinal = *c.ConsultaPorFaixaPreencherNumNfseFinal;
  if (c.CancPreencherSerieNfse) g.CancPreencherSerieNfse = *c.CancPreencherSerieNfse;
  if (c.QuebradeLinha) g.QuebradeLinha = *c.QuebradeLinha;
  for (bool TVexaNFSeXAutenticacao::*a : c.Autenticacao) g.Autenticacao().*a = true;
  for (bool TVexaNFSeXServicosDispobilizados::*s : c.ServicosRetirados) g.ServicosDisponibilizados().*s = false;

  TConfigAssinar& assinar = ConfigAssinar();
  // When neither condition holds, the signing flags stay as the base left them; they are not
  // cleared.
  const bool assina = c.RegraAssinatura == TConfigFamiliaABRASFv2::raSempre ||
                      (assinar.Assinaturas == taConfigProvedor && !g.Params().ParamTemValor("Assinar", "NaoAssinar"));
  if (assina)
    for (bool TConfigAssinar::*s : c.Assinar) assinar.*s = true;
  if (c.IncluirURI) assinar.IncluirURI = *c.IncluirURI;

  bool cabecalho = false;
  TConfigWebServices& ws = ConfigWebServices();
  // VersaoDados fills both versions and VersaoAtrib then replaces the second. With "2.04" and
  // "2.03" the result is data version 2.04 and attribute version 2.03.
  if (!c.VersaoDados.empty()) {
    ws.VersaoDados = c.VersaoDados;
    ws.VersaoAtrib = c.VersaoDados;
    cabecalho = true;
  }
  if (!c.VersaoAtrib.empty()) {
    ws.VersaoAtrib = c.VersaoAtrib;
    cabecalho = true;
  }
  if (c.NameSpace) {
    SetXmlNameSpace(ContextoFamilia().Resolver(*c.NameSpace));
    cabecalho = true;
  }
  if (!c.Schema.empty()) SetNomeXSD(c.Schema);
  // Comes last because the versions and the namespace must be in place before the header is built.
  if (cabecalho) ConfigMsgDados().DadosCabecalho = GetCabecalho("");
}

TContextoFamilia TVexaNFSeProviderFamiliaABRASFv2::ContextoFamilia() const {
  TContextoFamilia ctx;
  ctx.Producao = AmbienteComponente() == taProducao;
  // Any environment other than taProducao takes the homologation addresses.
  ctx.Enderecos = ctx.Producao ? &ConfigWebServices().Producao() : &ConfigWebServices().Homologacao();
  ctx.Params = &ConfigGeral().Params();
  return ctx;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderFamiliaABRASFv2::CriarServiceClient(TMetodo AMetodo) {
  const std::string URL = GetWebServiceURL(AMetodo);
  if (URL.empty())
    throw EVexaDFeException(std::string(AmbienteComponente() == taHomologacao ? ERR_SEM_URL_HOM : ERR_SEM_URL_PRO));
  return CriarCliente(AMetodo, URL);
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderFamiliaABRASFv2::CriarCliente(TMetodo AMetodo,
                                                                                     const std::string& AURL) {
  return std::make_unique<TVexaNFSeXWebserviceFamiliaABRASFv2>(Owner(), AMetodo, AURL, Familia(), ContextoFamilia());
}

void TVexaNFSeProviderFamiliaABRASFv2::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  TVexaNFSeProviderABRASFv2::ValidarSchema(Response, aMetodo);
  // Credentials are looked at only when the base validation found nothing, so its errors are
  // reported alone.
  if (Response.Erros().Count() > 0 || Familia().Corpo.Credenciais == crNenhuma) return;

  const TConfiguracoesNFSe* cfg = ConfiguracoesNFSe();
  // Without a configuration the issuer is null, and both credentials are reported as missing.
  const TEmitenteConfNFSe* e = cfg ? &cfg->Geral().Emitente() : nullptr;
  auto faltando = [&](std::string_view Codigo, std::string_view Descricao) {
    TNFSeEventoCollectionItem& erro = Response.Erros().New();
    erro.Codigo = std::string(Codigo);
    erro.Descricao = VexaStr(Descricao);
  };
  if (e == nullptr || Trim(e->WSUser).empty()) faltando(Cod119, Desc119);
  if (e == nullptr || Trim(e->WSSenha).empty()) faltando(Cod120, Desc120);
}

}  // namespace vexa
