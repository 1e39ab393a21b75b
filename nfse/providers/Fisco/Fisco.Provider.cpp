/*
 * Builds the Fisco operation table once and derives the service address that both the SOAP action
 * and the "nfse" namespace are made of. A request passes the base validation first and then loses
 * its default ABRASF declarations. The date formats set in the configuration are for the answers.
 */
#include "Fisco.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa {

namespace {

struct TLinhaFisco {
  TMetodo Metodo;
  const char* Elemento;
  const char* Resposta;
};
constexpr TLinhaFisco LinhasFisco[] = {
    {tmRecepcionar, "recepcionarLoteRps", "EnviarLoteRpsResposta"},
    {tmRecepcionarSincrono, "recepcionarLoteRpsSincrono", "EnviarLoteRpsResposta"},
    {tmGerar, "gerarNfse", "GerarNfseResposta"},
    {tmConsultarLote, "consultarLoteRps", "ConsultarLoteRpsResposta"},
    {tmConsultarNFSePorFaixa, "consultarNfsePorFaixa", "ConsultarNfseFaixaResposta"},
    {tmConsultarNFSePorRps, "consultarNfsePorRps", "ConsultarNfseRpsResposta"},
    {tmConsultarNFSeServicoPrestado, "consultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta"},
    {tmConsultarNFSeServicoTomado, "consultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta"},
    {tmCancelarNFSe, "cancelarNfse", "CancelarNfseResposta"},
    {tmSubstituirNFSe, "substituirNfse", "SubstituirNfseResposta"},
};

TFamiliaABRASF MontarFamiliaFisco() {
  TFamiliaABRASF f;
  // The row for tmGerar becomes the element "nfse:gerarNfse", the action "gerarNfse" and the
  // answer names "gerarNfseResult" and "GerarNfseResposta".
  for (const TLinhaFisco& l : LinhasFisco)
    f.Operacoes.push_back({l.Metodo, {std::string("nfse:") + l.Elemento}, l.Elemento,
                           {std::string(l.Elemento) + "Result", l.Resposta}});
  f.Corpo = {ftCDATA, "", "nfse:xml", crNenhuma};
  f.Cliente = {TClienteFamilia::tcSoap12, "application/soap+xml"};
  // An answer carried as escaped text shows its XML declaration only once parsed, so the removal
  // of the declaration stands last.
  f.Limpeza = {{lpCorpoSoap}, {lpParseTextAnsi}, {lpRemoverDeclaracaoXML}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.03";
  c.ConsultaPorFaixaPreencherNumNfseFinal = true;
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderFisco203> RegFisco(proFisco);

}  // namespace

// Cuts the host out of the client's address: with "http" in front, "://" is at 4 and the host
// starts at 7; without a scheme it starts at 0. It ends before the first "/", "?" or "#", or with
// the text, so a port is kept. The result begins with "https" whatever the scheme was.
std::string TVexaNFSeXWebserviceFisco203::ServicoFisco() const {
  const std::string url = Trim(URL());
  const size_t esquema = url.find("://");
  const size_t inicioHost = esquema == std::string::npos ? 0 : esquema + 3;
  const size_t fimHost = url.find_first_of("/?#", inicioHost);
  return "https://" + url.substr(inicioHost, fimHost == std::string::npos ? std::string::npos : fimHost - inicioHost) +
         (Contexto().Producao ? "/wsnfseabrasf/ServicosNFSEAbrasf.asmx"
                              : "/wsnfseabrasf/ServicosNFSEAbrasfHomologacao.asmx");
}

std::string TVexaNFSeXWebserviceFisco203::GetSoapAction(const TOperacaoFamilia& AOperacao) {
  return ServicoFisco() + "/" + AOperacao.Acao;
}

std::vector<std::string> TVexaNFSeXWebserviceFisco203::GetNamespaces() {
  return {"xmlns:nfse=\"" + ParseText(ServicoFisco(), false) + "\""};
}

const TFamiliaABRASF& TVexaNFSeProviderFisco203::Familia() const {
  // Built on the first call and shared by later ones, so the returned reference stays valid.
  static const TFamiliaABRASF f = MontarFamiliaFisco();
  return f;
}

void TVexaNFSeProviderFisco203::Configuracao() {
  TVexaNFSeProviderFamilia::Configuracao();
  // Set after the base configuration, so that its own formats do not replace these.
  FpFormatoDataRecebimento = tcDatVcto;
  FpFormatoDataEmissao = tcDatVcto;
  FpFormatoDataHora = tcDatVcto;
}

void TVexaNFSeProviderFisco203::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  TVexaNFSeProviderFamilia::ValidarSchema(Response, aMetodo);
  // With errors recorded the request stays as it was built.
  if (Response.Erros().Count() > 0) return;
  ReescreverEnvio(Response, [](const std::string& AEnvio) {
    // The searched text begins with a space and has no prefix, so a declaration such as "xmlns:x"
    // is left alone.
    return TrocarNasMarcas(AEnvio, std::string(" xmlns=\"") + NameSpaceABRASFv2 + "\"", "");
  });
}

}  // namespace vexa
