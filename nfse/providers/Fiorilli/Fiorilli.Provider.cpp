#include "Fiorilli.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// The service's line-break text: a backslash, "s", a backslash and "n".
constexpr const char* QuebraFiorilli = "\\s\\n";

TFamiliaABRASF MontarFamiliaFiorilli() {
  struct Linha {
    TMetodo Metodo;
    const char* Elemento;  // also the SOAP action
    const char* Resposta;
  };
  static const Linha Linhas[] = {
      {tmRecepcionar, "recepcionarLoteRps", "EnviarLoteRpsResposta"},
      {tmRecepcionarSincrono, "recepcionarLoteRpsSincrono", "EnviarLoteRpsSincronoResposta"},
      {tmGerar, "gerarNfse", "GerarNfseResposta"},
      {tmConsultarLote, "consultarLoteRps", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorFaixa, "consultarNfsePorFaixa", "ConsultarNfseFaixaResposta"},
      {tmConsultarNFSePorRps, "consultarNfsePorRps", "ConsultarNfseRpsResposta"},
      {tmConsultarNFSeServicoPrestado, "consultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta"},
      {tmConsultarNFSeServicoTomado, "consultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta"},
      {tmCancelarNFSe, "cancelarNfse", "CancelarNfseResposta"},
      {tmSubstituirNFSe, "substituirNfse", "SubstituirNfseResposta"},
  };
  TFamiliaABRASF f;
  for (const Linha& l : Linhas)
    f.Operacoes.push_back({l.Metodo, {std::string("ws:") + l.Elemento}, l.Elemento, {l.Resposta}});
  f.Corpo = {ftXml, "", "", crUsuarioSenhaNoCorpo};
  f.Namespaces = {{"ws", TTextoFamilia::Fixo(CNameSpaceWebServiceFiorilli)}};
  // A well-formed answer is read as it came (its line breaks are line breaks). One that
  // is not XML is mended: its line breaks become the service's line-break text and its
  // references are made XML (a bare '&' escaped, "&ccedil;" as its character), escaped
  // characters staying escaped.
  f.Limpeza = {{lpConverteANSItoUTF8},
               {lpRemoverDeclaracaoXML},
               {lpCorpoSoap},
               {lpTrocar, std::string("&#xd;") + QuebraFiorilli, QuebraFiorilli},
               {lpTrocar, "&#xd;", QuebraFiorilli},
               {lpTrocar, "\n", QuebraFiorilli},
               {lpParseText},
               {lpRemoverPrefixosDesnecessarios},
               {lpRemoverCaracteresDesnecessarios}};

  TConfigFamiliaABRASF& c = f.Config;
  c.QuebradeLinha = QuebraFiorilli;
  c.ConsultaPorFaixaPreencherNumNfseFinal = true;
  c.Autenticacao = {&TVexaNFSeXAutenticacao::RequerLogin};
  c.RegraAssinatura = TConfigFamiliaABRASF::raConfigProvedor;
  c.Assinar = {&TConfigAssinar::Rps,          &TConfigAssinar::LoteRps,           &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::RpsSubstituirNFSe, &TConfigAssinar::SubstituirNFSe};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderFiorilli200> RegFiorilli(proFiorilli);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderFiorilli200::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaFiorilli();
  return f;
}

void TVexaNFSeProviderFiorilli200::PrepararEmitir(TNFSeEmiteResponse& Response) {
  Response.NumeroLote = std::to_string(StrToInt64Def(Trim(Response.NumeroLote), 0));
  TVexaNFSeProviderFamilia::PrepararEmitir(Response);
}

}  // namespace vexa
