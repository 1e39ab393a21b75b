/*
 * Turns compact tables of operations into the family descriptions of versions 1, 2.02 and 2.03,
 * and adapts the shared kit to a service that reads messages without a namespace. Each provider's
 * Configuracao runs the kit's own first, then strips the namespaces and builds the header block
 * from the resulting versions. On a call, MontarCorpo keeps that header aside and GetCabecalhoSoap
 * hands it back for the envelope, so the body has to be built first. Validation works on a
 * namespaced copy, which leaves the signed request untouched.
 */
#include "Pronim.Provider.hpp"

#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"

namespace vexa {

namespace {

// The three registrations use the same provider identifier, and the layout version in braces tells
// them apart. Being namespace-scope objects, they register without a call from other code.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderPronim> RegPronim(proPronim, {ve100});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderPronim202> RegPronim202(proPronim, {ve202});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderPronim203> RegPronim203(proPronim, {ve203});

// The service namespace of the municipality's catalogue entry: the prefix "tem" and the
// stem of every SOAP action.
TTextoFamilia NameSpaceServico() { return TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace); }

// The service's two interfaces.
constexpr const char* Geracao = "INFSEGeracao/";
constexpr const char* Consultas = "INFSEConsultas/";

// One operation: the element "tem:" + AOperacao, the action AInterface + AOperacao, the
// answer in AResultado holding the ABRASF answer element AResposta.
struct TLinhaPronim {
  TMetodo Metodo;
  const char* Interface;
  const char* Operacao;
  const char* Resultado;
  const char* Resposta;
};

// What every version shares: the envelope declaring "tem", no header in the body (it
// travels in the SOAP header), the message in "tem:xmlEnvio" in the form AForma.
template <class TFamilia, size_t N>
TFamilia MontarFamilia(const TLinhaPronim (&ALinhas)[N], TFormaTexto AForma) {
  TFamilia f;
  // For GerarNfse the row gives the element tem:GerarNfse, the action INFSEGeracao/GerarNfse and
  // the answer names GerarNfseResponseResult, then GerarNfseResposta. The order of the last two
  // matters: the outer element comes first.
  for (const TLinhaPronim& l : ALinhas)
    f.Operacoes.push_back({l.Metodo,
                           {std::string("tem:") + l.Operacao},
                           std::string(l.Interface) + l.Operacao,
                           {l.Resultado, l.Resposta}});
  f.Corpo = {AForma, "", "tem:xmlEnvio", crNenhuma};
  f.Namespaces = {{"tem", NameSpaceServico()}};
  f.AcaoBase = NameSpaceServico();
  return f;
}

// ---- Version 1

TFamiliaABRASFv1 MontarFamiliaPronim() {
  // The answer element has its own column because it does not follow from the operation:
  // RecepcionarLoteRps answers with EnviarLoteRpsResposta, and ConsultarNfsePorRps with
  // ConsultarNfseRpsResposta.
  static const TLinhaPronim Linhas[] = {
      {tmRecepcionar, Geracao, "RecepcionarLoteRps", "RecepcionarLoteRpsResult", "EnviarLoteRpsResposta"},
      {tmConsultarSituacao, Consultas, "ConsultarSituacaoLoteRps", "ConsultarSituacaoLoteRpsResult",
       "ConsultarSituacaoLoteRpsResposta"},
      {tmConsultarLote, Consultas, "ConsultarLoteRps", "ConsultarLoteRpsResult", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorRps, Consultas, "ConsultarNfsePorRps", "ConsultarNfsePorRpsResult",
       "ConsultarNfseRpsResposta"},
      {tmConsultarNFSe, Consultas, "ConsultarNfse", "ConsultarNfseResult", "ConsultarNfseResposta"},
      {tmCancelarNFSe, Geracao, "CancelarNfse", "CancelarNfseResult", "CancelarNfseResposta"},
  };
  TFamiliaABRASFv1 f = MontarFamilia<TFamiliaABRASFv1>(Linhas, ftEscapado);
  // A well-formed answer is read as received (the walk decodes the escaped answer one
  // level); the text steps mend one that is not.
  f.Limpeza = {TPassoLimpeza(lpCorpoSoap), TPassoLimpeza(lpParseText), TPassoLimpeza(lpRemoverDeclaracaoXML),
               TPassoLimpeza(lpRemoverIdentacao)};

  TConfigFamiliaABRASF& c = f.Config;
  c.Assinar = {&TConfigAssinar::LoteRps};
  c.UseCertificateHTTP = false;

  using W = TNFSeW_ABRASFv1;
  // An occurrence of 1 writes the field always, 0 when it is filled and -1 never. The retained ISS
  // has two possible places: the first is switched off, and the second, after the net value, takes
  // filled amounts.
  f.Escritor.Ocorrencias = {
      {&W::NrOcorrOutrasRet, 1},       {&W::NrOcorrValorPis, 1},        {&W::NrOcorrValorCofins, 1},
      {&W::NrOcorrValorInss, 1},       {&W::NrOcorrValorIr, 1},         {&W::NrOcorrValorCsll, 1},
      {&W::NrOcorrValorIss, 1},        {&W::NrOcorrBaseCalc, 1},        {&W::NrOcorrAliquota, 0},
      {&W::NrOcorrValorISSRetido_1, -1}, {&W::NrOcorrValorISSRetido_2, 0},
  };
  return f;
}

// ---- Versions 2.02 and 2.03

TFamiliaABRASF MontarFamiliaPronim202(const char* AVersaoDados, const char* AVersaoAtrib) {
  // The result element is spelled out as well, since it is not always the operation plus Result:
  // GerarNfse uses GerarNfseResponseResult and ConsultarNfsePorFaixa uses ConsultarNfseResult.
  static const TLinhaPronim Linhas[] = {
      {tmRecepcionar, Geracao, "RecepcionarLoteRps", "RecepcionarLoteRpsResult", "EnviarLoteRpsResposta"},
      {tmRecepcionarSincrono, Geracao, "EnviarLoteRpsSincrono", "EnviarLoteRpsSincronoResult",
       "EnviarLoteRpsSincronoResposta"},
      {tmGerar, Geracao, "GerarNfse", "GerarNfseResponseResult", "GerarNfseResposta"},
      {tmConsultarLote, Consultas, "ConsultarLoteRps", "ConsultarLoteRpsResult", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorFaixa, Consultas, "ConsultarNfsePorFaixa", "ConsultarNfseResult",
       "ConsultarNfseFaixaResposta"},
      {tmConsultarNFSePorRps, Consultas, "ConsultarNfsePorRps", "ConsultarNfsePorRpsResult",
       "ConsultarNfseRpsResposta"},
      {tmConsultarNFSeServicoPrestado, Consultas, "ConsultarNfseServicoPrestado",
       "ConsultarNfseServicoPrestadoResult", "ConsultarNfseServicoPrestadoResposta"},
      {tmConsultarNFSeServicoTomado, Consultas, "ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoResult",
       "ConsultarNfseServicoTomadoResposta"},
      {tmCancelarNFSe, Geracao, "CancelarNfse", "CancelarNfseResult", "CancelarNfseResposta"},
      {tmSubstituirNFSe, Geracao, "SubstituirNfse", "SubstituirNfseResult", "SubstituirNfseResposta"},
  };
  TFamiliaABRASF f = MontarFamilia<TFamiliaABRASF>(Linhas, ftCDATA);
  f.Limpeza = {TPassoLimpeza(lpCorpoSoap), TPassoLimpeza(lpRemoverCaracteresDesnecessarios),
               TPassoLimpeza(lpParseText), TPassoLimpeza(lpRemoverDeclaracaoXML), TPassoLimpeza(lpRemoverIdentacao)};

  TConfigFamiliaABRASF& c = f.Config;
  // The two forms of one version serve different parts of the header: 2.02 becomes the text of
  // versaoDados and 202 the versao attribute.
  c.VersaoDados = AVersaoDados;
  c.VersaoAtrib = AVersaoAtrib;
  c.Assinar = {&TConfigAssinar::LoteRps, &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::CancelarNFSe};
  return f;
}

// Every message of the provider built without a namespace declaration, and the
// header block of its versions.
void ConfigurarMensagens(TVexaNFSeXProvider& AProvedor) {
  TConfigMsgDados& md = AProvedor.ConfigMsgDados();
  // Runs after the kit's configuration so that no declaration set there survives; the same order
  // gives the version fields read below the family's values.
  for (int i = 0; i < TConfigMsgDados::NumDocElements; ++i) md.DocElement(i).xmlns.clear();
  const TConfigWebServices& ws = AProvedor.ConfigWebServices();
  md.DadosCabecalho = CabecalhoPronim(ws.VersaoAtrib, ws.VersaoDados);
}

}  // namespace

// With 202 and 2.02 this gives versao 202 around a versaoDados of 2.02. The tem prefix is not
// declared here, so the block depends on the envelope declaring it.
std::string CabecalhoPronim(const std::string& AVersao, const std::string& AVersaoDados) {
  return "<tem:cabecalho versao=\"" + AVersao + "\"><tem:versaoDados>" + AVersaoDados +
         "</tem:versaoDados></tem:cabecalho>";
}

// ---------------------------------------------------------------------------------------
// Clients

std::string TVexaNFSeXWebservicePronim::MontarCorpo(const TOperacaoFamilia& AOperacao, const std::string& ACabecalho,
                                                      const std::string& AMSG) {
  // Kept here because the family's body settings leave the header out of the body (crNenhuma);
  // without this copy it would not reach the SOAP header.
  FCabecalho = ACabecalho;
  return TVexaNFSeXWebserviceFamiliaABRASF::MontarCorpo(AOperacao, ACabecalho, AMSG);
}

// Returns what the last MontarCorpo stored, or an empty string if no body has been built on this
// client yet.
std::string TVexaNFSeXWebservicePronim::GetCabecalhoSoap() { return FCabecalho; }

// ---------------------------------------------------------------------------------------
// Version 1

const TFamiliaABRASFv1& TVexaNFSeProviderPronim::Familia() const {
  // Built once, on the first call, and kept until the program ends, so the returned reference
  // stays valid for callers that hold it.
  static const TFamiliaABRASFv1 f = MontarFamiliaPronim();
  return f;
}

void TVexaNFSeProviderPronim::Configuracao() {
  TVexaNFSeProviderFamiliaV1::Configuracao();
  ConfigGeral().Identificador = "id";
  ConfigurarMensagens(*this);
}

std::string TVexaNFSeProviderPronim::CopiaParaValidacao(const std::string& AEnvio) const {
  return ComNameSpaceNaRaiz(AEnvio, NameSpaceABRASFv1);
}

void TVexaNFSeProviderPronim::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  ValidarCopiaComNameSpace(Response, aMetodo, NameSpaceABRASFv1);
}

// ---------------------------------------------------------------------------------------
// Versions 2.02 and 2.03

const TFamiliaABRASF& TVexaNFSeProviderPronim202::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaPronim202("2.02", "202");
  return f;
}

const TFamiliaABRASF& TVexaNFSeProviderPronim203::Familia() const {
  // This is all that 2.03 replaces: configuration, validation and clients are inherited from 2.02,
  // and the versions differ through this override.
  static const TFamiliaABRASF f = MontarFamiliaPronim202("2.03", "203");
  return f;
}

void TVexaNFSeProviderPronim202::Configuracao() {
  TVexaNFSeProviderFamilia::Configuracao();
  ConfigurarMensagens(*this);
}

std::string TVexaNFSeProviderPronim202::CopiaParaValidacao(const std::string& AEnvio) const {
  return ComNameSpaceNaRaiz(AEnvio, NameSpaceABRASFv2);
}

void TVexaNFSeProviderPronim202::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  ValidarCopiaComNameSpace(Response, aMetodo, NameSpaceABRASFv2);
}

}  // namespace vexa
