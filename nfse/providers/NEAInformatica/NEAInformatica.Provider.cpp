/*
 * Expands the standard ABRASF version 2 operations into two nested elements: a small table gives
 * the request name of each operation, and the loop appends it after the operation's own element.
 * The finished family is built once and shared by the provider's instances.
 */
#include "NEAInformatica.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaNEAInformatica() {
  // The element around the message, named after the ABRASF request of the operation.
  struct Linha {
    TMetodo Metodo;
    const char* Envio;
  };
  // An operation without a row here would keep its outer element alone, so a new operation needs
  // its request name added.
  static const Linha Envios[] = {
      {tmRecepcionar, "EnviarLoteRpsEnvio"},
      {tmRecepcionarSincrono, "EnviarLoteRpsSincronoEnvio"},
      {tmGerar, "GerarNfseEnvio"},
      {tmConsultarLote, "ConsultarLoteRpsEnvio"},
      {tmConsultarNFSePorFaixa, "ConsultarNfsePorFaixaEnvio"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRpsEnvio"},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestadoEnvio"},
      {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomadoEnvio"},
      {tmCancelarNFSe, "CancelarNfseEnvio"},
      {tmSubstituirNFSe, "SubstituirNfseEnvio"},
  };
  TFamiliaABRASF f;
  f.Operacoes = OperacoesPadraoABRASFv2("nfse:", std::nullopt, neOperacao);
  for (TOperacaoFamilia& o : f.Operacoes) {
    // The name is appended, which keeps the operation's element at the front for the answer name
    // below: "nfse:GerarNfse" would lose the five characters of "nfse:" and become
    // "GerarNfseResponse".
    for (const Linha& l : Envios)
      if (l.Metodo == o.Metodo) o.Elementos.emplace_back(l.Envio);
    // "outputXML", then the operation's SOAP answer element.
    o.Respostas = {"outputXML", o.Elementos.front().substr(5) + "Response"};
  }
  f.Corpo = {ftCDATA, "", "", crNenhuma};
  f.Namespaces = {{"nfse", TTextoFamilia::Fixo(CNameSpaceWebServiceABRASF)}};

  TConfigFamiliaABRASF& c = f.Config;
  c.QuebradeLinha = std::string("|");
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderNEAInformatica200> RegNEAInformatica(
    proNEAInformatica);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderNEAInformatica200::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaNEAInformatica();
  return f;
}

}  // namespace vexa
