/*
 * Describes the Desenvolve family from a table of its operations and registers the provider under
 * proDesenvolve at start-up. Familia() builds the description on its first call and returns the
 * same object afterwards.
 */
#include "Desenvolve.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaDesenvolve() {
  struct Linha {
    TMetodo Metodo;
    const char* Elemento;
    const char* Resposta;
  };
  static const Linha Linhas[] = {
      {tmRecepcionar, "enviarLoteRpsEnvio", "EnviarLoteRpsResposta"},
      {tmRecepcionarSincrono, "enviarLoteRpsSincronoEnvio", "EnviarLoteRpsSincronoResposta"},
      {tmGerar, "gerarNfseEnvio", "GerarNfseResposta"},
      {tmConsultarLote, "consultarLoteRpsEnvio", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorRps, "consultarNfseRpsEnvio", "ConsultarNfseRpsResposta"},
      {tmCancelarNFSe, "cancelarNfseEnvio", "CancelarNfseResposta"},
  };
  // Starts from an empty family, not from the standard ABRASF one, so a field not set below keeps
  // the default of TFamiliaABRASF.
  TFamiliaABRASF f;
  // The line of tmGerar, for example, becomes the request element "tns:gerarNfseEnvio", with its
  // answer looked for under "return" and "GerarNfseResposta".
  for (const Linha& l : Linhas)
    f.Operacoes.push_back({l.Metodo, {std::string("tns:") + l.Elemento}, {}, {"return", l.Resposta}});
  f.Corpo = {ftEscapado, "", "xml", crNenhuma};
  f.Namespaces = {{"tns", TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace)}};
  f.Limpeza = {{lpCorpoSoap}, {lpParseTextAnsi}, {lpRemoverDeclaracaoXML}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.03";
  c.UseCertificateHTTP = false;
  // These are the services without a line in Linhas; an operation added to the table has to leave
  // this list, and one removed has to enter it.
  c.ServicosRetirados = {&TVexaNFSeXServicosDispobilizados::ConsultarFaixaNfse,
                         &TVexaNFSeXServicosDispobilizados::ConsultarServicoPrestado,
                         &TVexaNFSeXServicosDispobilizados::ConsultarServicoTomado,
                         &TVexaNFSeXServicosDispobilizados::SubstituirNfse};
  c.Assinar = {&TConfigAssinar::Rps,       &TConfigAssinar::LoteRps,      &TConfigAssinar::ConsultarLote,
               &TConfigAssinar::ConsultarNFSeRps, &TConfigAssinar::CancelarNFSe, &TConfigAssinar::RpsGerarNFSe};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderDesenvolve203> RegDesenvolve(proDesenvolve);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderDesenvolve203::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaDesenvolve();
  return f;
}

void TVexaNFSeProviderDesenvolve203::Configuracao() {
  // The base runs first, so that its settings cannot replace the one below.
  TVexaNFSeProviderFamilia::Configuracao();
  ConfigGeral().ConsultaNFSe = false;
}

}  // namespace vexa
