/*
 * Configures the iiBrasil service on top of the ABRASF version 2 family and handles the two points
 * where it departs from it. On the way out, ValidarSchema adds the integrity element to the
 * finished message before the base validates it. On the way back, plain-text answers are wrapped
 * as messages, and LerInformacoesNfse reads the summary for both the unitary send and the query by
 * RPS.
 */
#include "iiBrasil.Provider.hpp"

#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

using abrasf::Componente;
using abrasf::LerResposta;

TFamiliaABRASF MontarFamiliaiiBrasil() {
  TFamiliaABRASF f = FamiliaPadraoABRASFv2();
  // Changes the answer path of the range query alone; the other operations keep the standard ones
  // from FamiliaPadraoABRASFv2.
  for (TOperacaoFamilia& o : f.Operacoes)
    if (o.Metodo == tmConsultarNFSePorFaixa) o.Respostas = {"outputXML", "ConsultarNfsePorFaixaResposta"};
  f.Limpeza = {{lpCorpoSoap},           {lpParseTextAnsi},          {lpRemoverCDATA},
               {lpRemoverDeclaracaoXML}, {lpRemoverCaracteresDesnecessarios}, {lpRemoverIdentacao}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.04";
  c.ModoEnvio = meUnitario;
  c.UseCertificateHTTP = false;
  c.CancPreencherSerieNfse = true;
  c.ConsultaPorFaixaPreencherNumNfseFinal = true;
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProvideriiBrasil204> RegiiBrasil(proiiBrasil);

}  // namespace

// The empty result is a signal: ValidarSchema then skips the integrity step, so a lot, for
// example, goes straight to the base checks.
std::string RaizComIntegridadeiiBrasil(TMetodo AMetodo) {
  switch (AMetodo) {
    case tmConsultarNFSePorRps: return "ConsultarNfseRpsEnvio";
    case tmCancelarNFSe: return "CancelarNfseEnvio";
    case tmGerar: return "GerarNfseEnvio";
    case tmSubstituirNFSe: return "SubstituirNfseEnvio";
    default: return {};
  }
}

// ---------------------------------------------------------------------------------------
// Client

std::string TVexaNFSeXWebserviceiiBrasil204::TratarXmlRetornado(const std::string& aXML) {
  // Tested before the family's clean-up, so that text which is not XML never reaches steps meant
  // for XML.
  if (!StringIsXML(aXML)) return ListaMensagemRetornoTexto(aXML);
  return TVexaNFSeXWebserviceFamiliaABRASF::TratarXmlRetornado(aXML);
}

// ---------------------------------------------------------------------------------------
// Provider

const TFamiliaABRASF& TVexaNFSeProvideriiBrasil204::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaiiBrasil();
  return f;
}

void TVexaNFSeProvideriiBrasil204::Configuracao() {
  TVexaNFSeProviderFamilia::Configuracao();
  ConfigMsgDados().GerarPrestadorLoteRps = true;
}

void TVexaNFSeProvideriiBrasil204::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  const std::string Raiz = RaizComIntegridadeiiBrasil(aMetodo);
  if (!Raiz.empty()) {
    TVexaNFSeX& nfse = Componente(FAOwner);
    // Checked before the message is touched: on this error ArquivoEnvio stays unchanged and the
    // base validation is skipped.
    if (nfse.Configuracoes().Geral().Emitente().WSChaveAcesso.empty()) {
      AdicionarErro(Response, Cod124, Desc124);
      return;
    }
    const std::string Fim = "</" + Raiz + ">";
    // A literal search for the first end tag without a namespace prefix; a root written with a
    // prefix would not match and would end in Cod999.
    const std::size_t pos = Response.ArquivoEnvio.find(Fim);
    if (pos == std::string::npos) {
      AdicionarErro(Response, Cod999, "Elemento " + Fim + " não encontrado na mensagem; Integridade não gerada.");
      return;
    }
    // Computed before the insertion, so the hash does not cover its own element. ArquivoEnvio must
    // not change between the search and the insertion, or pos would no longer point at the end
    // tag.
    const std::string Integridade =
        "<Integridade>" + nfse.GerarIntegridade(SeparaDados(Response.ArquivoEnvio, Raiz)) + "</Integridade>";
    Response.ArquivoEnvio.insert(pos, Integridade);
  }
  // Runs last so that the base checks see the message with Integridade already in place.
  TVexaNFSeProviderFamilia::ValidarSchema(Response, aMetodo);
}

void TVexaNFSeProvideriiBrasil204::LerInformacoesNfse(TNFSeWebserviceResponse& Response,
                                                      std::string& ACodigoVerificacao) {
  // The lambda captures by reference and fills Response while LerResposta supplies the parsed
  // root.
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    // Service messages are collected before the summary is looked for, so an answer holding just
    // errors records them as well as Cod202, and the number, series, code and link are left as
    // they were.
    ProcessarMensagemErros(Root, Response, "ListaMensagemRetorno", "MensagemRetorno");
    TVexaXmlNode* Info = Filho(Root, "InformacoesNfse");
    if (Info == nullptr) {
      AdicionarErro(Response, Cod202, Desc202);
      return;
    }
    Response.NumeroNota = LerStr(Info, "NumeroNfse");
    Response.SerieNota = LerStr(Info, "SerieNfse");
    // The code is stored twice: through the caller's reference, which names the field of the
    // concrete response type, and through the field visible in the base type.
    ACodigoVerificacao = LerStr(Info, "CodigoVerificacao");
    Response.CodigoVerificacao = ACodigoVerificacao;
    // The link is text only: decoded and kept, never used as a file name.
    Response.Link = AnsiToNativeString(DecodeBase64(LerStr(Info, "LinkNfse")));
  });
}

void TVexaNFSeProvideriiBrasil204::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  // The mode is taken from the response, not from the configured default, since meUnitario is just
  // the family's initial choice.
  if (Response.ModoEnvio != meUnitario) {
    TVexaNFSeProviderFamilia::TratarRetornoEmitir(Response);
    return;
  }
  LerInformacoesNfse(Response, Response.CodigoVerificacao);
}

void TVexaNFSeProvideriiBrasil204::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  // No mode test is needed here: this query is answered by the summary however the RPS was sent.
  LerInformacoesNfse(Response, Response.CodigoVerificacao);
}

}  // namespace vexa
