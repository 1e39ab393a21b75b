// Signing steps of the provider base: one per signed message, each deciding from the
// provider's signing switches whether its message is signed, and in which element.
#include <exception>

#include "VexaDFe.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderBase.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

// SetIdSignatureValue and the signer both receive this name from AssinarArquivoEnvio, so the two
// work with the same identifier attribute.
std::string TVexaNFSeXProvider::IdAttrAssinatura() const {
  return ConfigAssinar().IncluirURI ? ConfigGeral().Identificador : std::string("ID");
}

// The colon is added only to a non-empty prefix: "ns" gives "ns:", while an empty one leaves the
// element name bare instead of turning it into ":Nome".
std::string TVexaNFSeXProvider::PrefixoMensagem() const {
  const std::string& p = ConfigMsgDados().Prefixo;
  return p.empty() ? std::string() : p + ":";
}

// Replaces Response.ArquivoEnvio with the signer's result. A standard exception does not reach the
// caller: it becomes a Cod801 entry in Erros, so callers must look there to learn that signing
// failed. ElementoId is the bare element name, docElement the same name with its prefix.
void TVexaNFSeXProvider::AssinarArquivoEnvio(TNFSeWebserviceResponse& Response, const std::string& ElementoId,
                                             const std::string& docElement, const std::string& infElement,
                                             const std::string& AssinaturaApos) {
  const std::string IdAttr = IdAttrAssinatura();
  try {
    const std::string IdAttrSig = SetIdSignatureValue(Response.ArquivoEnvio, ElementoId, IdAttr);
    // The assignment happens only after the signer returns, so a throw from it never stores a
    // partial result.
    Response.ArquivoEnvio = FAOwner->SSL().Assinar(Response.ArquivoEnvio, docElement, infElement, "", "", "", IdAttr,
                                                   IdAttrSig, AssinaturaApos);
  } catch (const std::exception& E) {
    TNFSeEventoCollectionItem& erro = Response.Erros().New();
    erro.Codigo = std::string(Cod801);
    erro.Descricao = VexaStr(std::string(Desc801) + E.what());
  }
}

// Common path of the single-message steps. A switch that is off leaves the message as it is and
// adds no error; a switch that is on requires Doc.DocElemento to be configured.
void TVexaNFSeXProvider::AssinarMensagem(TNFSeWebserviceResponse& Response, bool Assinar, const TDocElement& Doc) {
  if (!Assinar) return;
  // Without the element's name the signer would sign whatever it finds first.
  if (Doc.DocElemento.empty()) {
    TNFSeEventoCollectionItem& erro = Response.Erros().New();
    erro.Codigo = std::string(Cod801);
    erro.Descricao = VexaStr(std::string(Desc801) + "elemento a assinar não configurado pelo provedor.");
    return;
  }
  // With Prefixo "ns" and DocElemento "Pedido", the identifier step gets "Pedido" and the signer
  // "ns:Pedido". InfElemento is passed without a prefix.
  AssinarArquivoEnvio(Response, Doc.DocElemento, PrefixoMensagem() + Doc.DocElemento, Doc.InfElemento,
                      Doc.AssinaturaApos);
}

// Chooses the switch and the document element by send mode, and calls AssinarArquivoEnvio directly
// because the prefix of the inner element differs between modes, which AssinarMensagem cannot
// express.
void TVexaNFSeXProvider::AssinarEmitir(TNFSeEmiteResponse& Response) {
  const TVexaNFSeXServicosDispobilizados& s = ConfigGeral().ServicosDisponibilizados();
  const TmodoEnvio Modo = Response.ModoEnvio;
  // A send mode the provider does not offer is not signed (nor reported here).
  if ((Modo == meTeste && !s.TestarEnvio) || (Modo == meLoteSincrono && !s.EnviarLoteSincrono) ||
      (Modo == meLoteAssincrono && !s.EnviarLoteAssincrono) || (Modo == meUnitario && !s.EnviarUnitario))
    return;

  // meAutomatico is not among the modes tested above, so it gets this far whatever the provider
  // offers and is then handled as a unitary send. It depends on LoteGerarNFSe; the synchronous,
  // asynchronous and test sends share LoteRps.
  const bool Unitario = Modo == meUnitario || Modo == meAutomatico;
  if (!(Unitario ? ConfigAssinar().LoteGerarNFSe : ConfigAssinar().LoteRps)) return;

  const TConfigMsgDados& m = ConfigMsgDados();
  const std::string Prefixo = PrefixoMensagem();
  // Used only for the inner element of GerarNFSe. For InfElemento "Inf", Prefixo "a" and PrefixoTS
  // "b", the synchronous lot signs with "a:Inf", the unitary send with "b:Inf" and the remaining
  // modes with plain "Inf".
  const std::string PrefixoTS = m.PrefixoTS.empty() ? std::string() : m.PrefixoTS + ":";
  switch (Modo) {
    case meLoteSincrono:
      AssinarArquivoEnvio(Response, m.LoteRpsSincrono().DocElemento, Prefixo + m.LoteRpsSincrono().DocElemento,
                          Prefixo + m.LoteRpsSincrono().InfElemento, m.LoteRpsSincrono().AssinaturaApos);
      break;
    case meUnitario:
    case meAutomatico:
      AssinarArquivoEnvio(Response, m.GerarNFSe().DocElemento, Prefixo + m.GerarNFSe().DocElemento,
                          PrefixoTS + m.GerarNFSe().InfElemento, m.GerarNFSe().AssinaturaApos);
      break;
    default:  // asynchronous lot and test send
      AssinarArquivoEnvio(Response, m.LoteRps().DocElemento, Prefixo + m.LoteRps().DocElemento,
                          m.LoteRps().InfElemento, m.LoteRps().AssinaturaApos);
      break;
  }
}

// The switch and the descriptor must belong to the same operation, here and in the steps below; a
// mixed pair would test one message's setting and sign with another's element names.
void TVexaNFSeXProvider::AssinarConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) {
  AssinarMensagem(Response, ConfigAssinar().ConsultarSituacao, ConfigMsgDados().ConsultarSituacao());
}

void TVexaNFSeXProvider::AssinarConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  AssinarMensagem(Response, ConfigAssinar().ConsultarLote, ConfigMsgDados().ConsultarLote());
}

void TVexaNFSeXProvider::AssinarConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  AssinarMensagem(Response, ConfigAssinar().ConsultarNFSeRps, ConfigMsgDados().ConsultarNFSeRps());
}

// The kind of query held in the response selects the pair, so tpConsulta must be set before this
// step runs.
void TVexaNFSeXProvider::AssinarConsultaNFSe(TNFSeConsultaNFSeResponse& Response) {
  const TConfigAssinar& a = ConfigAssinar();
  const TConfigMsgDados& m = ConfigMsgDados();
  switch (Response.InfConsultaNFSe().tpConsulta) {
    // Range and period queries share one switch and one descriptor.
    case tcPorFaixa:
    case tcPorPeriodo:
      AssinarMensagem(Response, a.ConsultarNFSePorFaixa, m.ConsultarNFSePorFaixa());
      break;
    case tcServicoPrestado:
      AssinarMensagem(Response, a.ConsultarNFSeServicoPrestado, m.ConsultarNFSeServicoPrestado());
      break;
    case tcServicoTomado:
      AssinarMensagem(Response, a.ConsultarNFSeServicoTomado, m.ConsultarNFSeServicoTomado());
      break;
    // Number, verification code and key queries all use the ConsultarNFSe pair, so its switch
    // decides for the three together.
    case tcPorNumero:
    case tcPorCodigoVerificacao:
    case tcPorChave:
      AssinarMensagem(Response, a.ConsultarNFSe, m.ConsultarNFSe());
      break;
    // Any other kind of query stays unsigned, and no error is recorded.
    default:
      break;
  }
}

void TVexaNFSeXProvider::AssinarConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) {
  AssinarMensagem(Response, ConfigAssinar().ConsultarLinkNFSe, ConfigMsgDados().ConsultarLinkNFSe());
}

void TVexaNFSeXProvider::AssinarCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  AssinarMensagem(Response, ConfigAssinar().CancelarNFSe, ConfigMsgDados().CancelarNFSe());
}

// Reads SubstituirNFSe, not the separate RpsSubstituirNFSe switch, so it covers the substitution
// message itself.
void TVexaNFSeXProvider::AssinarSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response) {
  AssinarMensagem(Response, ConfigAssinar().SubstituirNFSe, ConfigMsgDados().SubstituirNFSe());
}

void TVexaNFSeXProvider::AssinarGerarToken(TNFSeGerarTokenResponse& Response) {
  AssinarMensagem(Response, ConfigAssinar().GerarToken, ConfigMsgDados().GerarToken());
}

// Turning this switch on without naming the event's DocElemento gives a Cod801 error instead of a
// signature.
void TVexaNFSeXProvider::AssinarEnviarEvento(TNFSeEnviarEventoResponse& Response) {
  AssinarMensagem(Response, ConfigAssinar().EnviarEvento, ConfigMsgDados().EnviarEvento());
}

void TVexaNFSeXProvider::AssinarConsultarEvento(TNFSeConsultarEventoResponse& Response) {
  AssinarMensagem(Response, ConfigAssinar().ConsultarEvento, ConfigMsgDados().ConsultarEvento());
}

void TVexaNFSeXProvider::AssinarConsultarDFe(TNFSeConsultarDFeResponse& Response) {
  AssinarMensagem(Response, ConfigAssinar().ConsultarDFe, ConfigMsgDados().ConsultarDFe());
}

void TVexaNFSeXProvider::AssinarConsultarParam(TNFSeConsultarParamResponse& Response) {
  AssinarMensagem(Response, ConfigAssinar().ConsultarParam, ConfigMsgDados().ConsultarParam());
}

void TVexaNFSeXProvider::AssinarConsultarSeqRps(TNFSeConsultarSeqRpsResponse& Response) {
  AssinarMensagem(Response, ConfigAssinar().ConsultarSeqRps, ConfigMsgDados().ConsultarSeqRps());
}

// As in the other steps, nothing is returned: the outcome shows in ArquivoEnvio and Erros.
void TVexaNFSeXProvider::AssinarObterDANFSE(TNFSeObterDANFSEResponse& Response) {
  AssinarMensagem(Response, ConfigAssinar().ObterDANFSE, ConfigMsgDados().ObterDANFSE());
}

}  // namespace vexa
