/*
 * Describes the geNFe service as data: MontarFamiliageNFe turns one table of operations into
 * request elements, SOAP action names and answer paths, and Familia() hands the result to the
 * ABRASF version 1 base. The registry object ties the provider class to progeNFe. No sending or
 * parsing code is added here.
 */
#include "geNFe.Provider.hpp"

#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProvidergeNFe> ReggeNFe(progeNFe);

// The service's namespace, and the stem of its actions with "#".
constexpr const char* CNameSpaceServicogeNFe = "urn:NFSE";

TFamiliaABRASFv1 MontarFamiliageNFe() {
  TFamiliaABRASFv1 f;
  const struct {
    TMetodo Metodo;
    const char* Operacao;
    const char* Resposta;
  } linhas[] = {
      {tmRecepcionar, "RecepcionarLoteRPS", "EnviarLoteRpsResposta"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta"},
      {tmConsultarSituacao, "ConsultarSituacaoLoteRps", "ConsultarSituacaoLoteRpsResposta"},
      {tmConsultarNFSePorRps, "ConsultarNfseRps", "ConsultarNfseRpsResposta"},
      {tmConsultarNFSe, "ConsultarNfse", "ConsultarNfseResposta"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta"},
  };
  // The answer name has its own column because it can't be derived from the operation:
  // RecepcionarLoteRPS is answered by EnviarLoteRpsResposta, while ConsultarNfseRps gives
  // ns1:ConsultarNfseRpsRequest and ConsultarNfseRpsResposta.
  for (const auto& l : linhas)
    f.Operacoes.push_back(
        {l.Metodo, {"ns1:" + std::string(l.Operacao) + "Request"}, l.Operacao, {"outputXML", l.Resposta}});
  f.Corpo = {ftEscapado, "", "inputXML", crNenhuma};
  f.Namespaces = {{"ns1", TTextoFamilia::Fixo(CNameSpaceServicogeNFe)}};
  f.NamespacesNoElemento = true;
  f.AcaoBase = TTextoFamilia::Fixo(std::string(CNameSpaceServicogeNFe) + "#");

  TConfigFamiliaABRASF& c = f.Config;
  c.UseCertificateHTTP = false;
  c.Identificador = "id";
  c.Assinar = {&TConfigAssinar::LoteRps, &TConfigAssinar::ConsultarSituacao, &TConfigAssinar::ConsultarLote,
               &TConfigAssinar::ConsultarNFSeRps, &TConfigAssinar::CancelarNFSe};
  return f;
}

}  // namespace

const TFamiliaABRASFv1& TVexaNFSeProvidergeNFe::Familia() const {
  // Built at the first call and shared by all later ones, so the returned reference stays valid
  // between calls.
  static const TFamiliaABRASFv1 f = MontarFamiliageNFe();
  return f;
}

}  // namespace vexa
