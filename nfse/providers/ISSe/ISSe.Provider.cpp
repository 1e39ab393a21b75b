/*
 * Turns a table of service operations into one TFamiliaABRASF value, which Familia hands to the
 * family base classes. A new operation needs only a new table row, since the loop derives its
 * request element, action suffix and answer path. A static object registers the provider class
 * under proISSe when the program loads.
 */
#include "ISSe.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaISSe() {
  struct Linha {
    TMetodo Metodo;
    const char* Operacao;
    const char* Resposta;
  };
  static const Linha Linhas[] = {
      {tmRecepcionar, "EnviarLoteRps", "EnviarLoteRpsSincronoResposta"},
      {tmRecepcionarSincrono, "EnviarLoteRpsSincrono", "EnviarLoteRpsSincronoResposta"},
      {tmGerar, "GerarNfse", "GerarNfseResposta"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorFaixa, "ConsultarNfseFaixa", "ConsultarNfseFaixaResposta"},
      {tmConsultarNFSePorRps, "ConsultarNfseRps", "ConsultarNfseRpsResposta"},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta"},
      {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta"},
      {tmSubstituirNFSe, "SubstituirNfse", "SubstituirNfseResposta"},
  };
  TFamiliaABRASF f;
  // The GerarNfse row becomes element "ws:GerarNfse", action suffix "#GerarNfse" and the answer
  // path "return", then "GerarNfseResposta".
  for (const Linha& l : Linhas)
    f.Operacoes.push_back(
        {l.Metodo, {std::string("ws:") + l.Operacao}, std::string("#") + l.Operacao, {"return", l.Resposta}});
  f.Corpo = {ftEscapado, "", "xml", crNenhuma};
  f.AcaoBase = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoSoapAction);
  f.Namespaces = {{"ws", TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoSoapAction)}};
  f.Limpeza = {{lpCorpoSoap},
               {lpParseTextAnsi},
               {lpRemoverDeclaracaoXML},
               {lpRemoverIdentacao},
               {lpRemoverCaracteresDesnecessarios}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.01";
  // The doubled backslashes make this four plain characters, not a blank and a newline.
  c.QuebradeLinha = "\\s\\n";
  c.ConsultaPorFaixaPreencherNumNfseFinal = true;
  c.Assinar = {&TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe, &TConfigAssinar::RpsGerarNFSe};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderISSe201> RegISSe(proISSe);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderISSe201::Familia() const {
  // Built once, on the first call, so the returned reference stays valid until static destruction.
  static const TFamiliaABRASF f = MontarFamiliaISSe();
  return f;
}

}  // namespace vexa
