/*
 * Turns a small table of service operations into the configuration of the ABRASF version 1 kit; no
 * request or answer is processed here. One operation name yields the body element, the action and
 * the answer's wrapper, and the other settings fix the namespace, signing and item code form.
 */
#include "Lexsom.Provider.hpp"

#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderLexsom> RegLexsom(proLexsom);

TFamiliaABRASFv1 MontarFamiliaLexsom() {
  TFamiliaABRASFv1 f;
  // The service's operation: the body element, the action and, with "Result", the
  // answer element around the ABRASF answer.
  const struct {
    TMetodo Metodo;
    const char* Operacao;
    // Kept as a separate column because it cannot be derived from the operation's name:
    // ConsultaNFSE answers with ConsultarNfseResposta.
    const char* Resposta;
  } linhas[] = {
      {tmRecepcionar, "RecebeLoteRPS", "EnviarLoteRpsResposta"},
      {tmConsultarLote, "ConsultarLoteRPS", "ConsultarLoteRpsResposta"},
      {tmConsultarSituacao, "ConsultarSituacaoLoteRPS", "ConsultarSituacaoLoteRpsResposta"},
      {tmConsultarNFSePorRps, "ConsultarNFSEPorRPS", "ConsultarNfseRpsResposta"},
      {tmConsultarNFSe, "ConsultaNFSE", "ConsultarNfseResposta"},
      {tmCancelarNFSe, "CancelamentoNFSE", "CancelarNfseResposta"},
  };
  // The row RecebeLoteRPS gives that name to the body element and the action, and the answer path
  // RecebeLoteRPSResult, then EnviarLoteRpsResposta.
  for (const auto& l : linhas)
    f.Operacoes.push_back({l.Metodo, {l.Operacao}, l.Operacao, {std::string(l.Operacao) + "Result", l.Resposta}});
  f.Corpo = {ftXml, "", "xml", crNenhuma};
  f.Namespaces = {{"", TTextoFamilia::Fixo(CNameSpaceTempuri)}};
  f.NamespacesNoElemento = true;
  f.AcaoBase = TTextoFamilia::Fixo(CNameSpaceTempuri);

  TConfigFamiliaABRASF& c = f.Config;
  c.UseCertificateHTTP = false;
  c.Identificador = "id";
  c.Assinar = {&TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe};

  f.Escritor.FormItemLServico = filsComFormatacaoSemZeroEsquerda;
  return f;
}

}  // namespace

const TFamiliaABRASFv1& TVexaNFSeProviderLexsom::Familia() const {
  static const TFamiliaABRASFv1 f = MontarFamiliaLexsom();
  return f;
}

}  // namespace vexa
