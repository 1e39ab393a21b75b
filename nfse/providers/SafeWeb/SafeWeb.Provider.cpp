/*
 * Describes the SafeWeb service as a table of operations plus settings, and registers its
 * provider. The description is built on the first call of Familia() and shared by reference
 * afterwards. The request header stays outside it and is rebuilt from the current context and
 * issuer data, because environment, login and municipality belong to the configuration and not to
 * the family.
 */
#include "SafeWeb.Provider.hpp"

#include <string>

#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaSafeWeb() {
  struct Linha {
    TMetodo Metodo;
    const char* Operacao;
    const char* Mensagem;
    const char* Resposta;
  };
  static const Linha Linhas[] = {
      {tmRecepcionar, "RecepcionarLoteRps", "enviarLoteRpsEnvio", "EnviarLoteRpsResposta"},
      {tmConsultarLote, "ConsultarLoteRps", "consultarLoteRpsEnvio", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorFaixa, "ConsultarNfseFaixa", "consultarNfseFaixaEnvio", "ConsultarNfseFaixaResposta"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "consultarNfseRpsEnvio", "ConsultarNfseRpsResposta"},
      {tmCancelarNFSe, "CancelarNfse", "cancelarNfseEnvio", "CancelarNfseResposta"},
      {tmSubstituirNFSe, "SubstituirNfse", "substituirNfseEnvio", "SubstituirNfseResposta"},
  };
  TFamiliaABRASF f;
  for (const Linha& l : Linhas) {
    // For tmCancelarNFSe the element and the action are both "CancelarNfse", and the answer names
    // are "CancelarNfseResult" and "CancelarNfseResposta".
    TOperacaoFamilia o{l.Metodo, {l.Operacao}, l.Operacao, {std::string(l.Operacao) + "Result", l.Resposta}};
    // The body is set per operation because the message element's name changes from row to row.
    o.Corpo = TCorpoFamilia{ftEscapado, "cabecalho", l.Mensagem, crNenhuma};
    f.Operacoes.push_back(std::move(o));
  }
  f.AcaoBase = TTextoFamilia::Fixo(CNameSpaceTempuri);
  f.Namespaces = {{"", TTextoFamilia::Fixo(CNameSpaceTempuri)}};
  f.NamespacesNoElemento = true;
  f.Limpeza = {{lpCorpoSoap}, {lpParseText}, {lpRemoverDeclaracaoXML}};
  // The login fills the header's Cnpj element, so a request without it could not identify the
  // issuer.
  f.EmitenteExigido = {&TEmitenteConfNFSe::WSUser};

  TConfigFamiliaABRASF& c = f.Config;
  c.ModoEnvio = meLoteAssincrono;
  c.Autenticacao = {&TVexaNFSeXAutenticacao::RequerLogin};
  c.ServicosRetirados = {&TVexaNFSeXServicosDispobilizados::EnviarLoteSincrono,
                         &TVexaNFSeXServicosDispobilizados::EnviarUnitario,
                         &TVexaNFSeXServicosDispobilizados::ConsultarServicoPrestado,
                         &TVexaNFSeXServicosDispobilizados::ConsultarServicoTomado};
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::RpsSubstituirNFSe};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSafeWeb200> RegSafeWeb(proSafeWeb);

}  // namespace

// The header passed by the caller is ignored and this one takes its place. Outside production,
// municipality 4314902 gives TpAmb 2 and CodigoIbge 4314902. The login is text and goes through
// Valor so that it cannot break the markup; the municipality code is a number and needs no such
// step.
std::string TVexaNFSeXWebserviceSafeWeb200::CabecalhoDaRequisicao(const std::string&) {
  return std::string("<CabecalhoEnvio versao=\"2\" xmlns=\"") + NameSpaceABRASFv2 +
         "\"><versaoDados>2</versaoDados><TpAmb>" + (Contexto().Producao ? "1" : "2") + "</TpAmb><Cnpj>" +
         abrasf::Valor(Dados().WSUser) + "</Cnpj><CodigoIbge>" + std::to_string(Contexto().CodigoMunicipio) +
         "</CodigoIbge></CabecalhoEnvio>";
}

const TFamiliaABRASF& TVexaNFSeProviderSafeWeb200::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaSafeWeb();
  return f;
}

}  // namespace vexa
