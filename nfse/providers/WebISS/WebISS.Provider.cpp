/*
 * Describes the two WebISS layouts as data and leaves the sending and reading to the family base
 * classes. Each provider's Familia returns a table of operations, namespaces, action base,
 * cleaning steps and signing flags, built by a Montar function. Version 1 also overrides
 * Configuracao to name its schema files.
 */
#include "WebISS.Provider.hpp"

#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

// Both registrations share proWebISS, and the version in braces selects the class.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderWebISS> RegWebISS(proWebISS, {ve100});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderWebISS202> RegWebISS202(proWebISS, {ve202});

// Both services: a well-formed answer is read as received (the walk decodes the escaped
// answer one level); the text steps mend one that is not.
const std::vector<TPassoLimpeza> LimpezaWebISS = {
    TPassoLimpeza(lpCorpoSoap), TPassoLimpeza(lpParseText), TPassoLimpeza(lpRemoverDeclaracaoXML),
    TPassoLimpeza(lpRemoverIdentacao), TPassoLimpeza(lpRemoverCaracteresDesnecessarios)};

// ---- Version 1

// The operation's element, also the end of its action; the answer under "<element>Result".
TOperacaoFamilia OperacaoV1(TMetodo AMetodo, const char* AElemento, const char* AResposta) {
  // For "CancelarNfse" the answer path is "CancelarNfseResult", then "CancelarNfseResposta".
  // AResposta is passed separately because it does not always follow the element:
  // "ConsultarNfsePorRps" answers with "ConsultarNfseRpsResposta".
  return {AMetodo, {AElemento}, AElemento, {std::string(AElemento) + "Result", AResposta}};
}

TFamiliaABRASFv1 MontarFamiliaWebISS() {
  TFamiliaABRASFv1 f;
  f.Operacoes = {
      OperacaoV1(tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta"),
      OperacaoV1(tmConsultarSituacao, "ConsultarSituacaoLoteRps", "ConsultarSituacaoLoteRpsResposta"),
      OperacaoV1(tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta"),
      OperacaoV1(tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta"),
      OperacaoV1(tmConsultarNFSe, "ConsultarNfse", "ConsultarNfseResposta"),
      OperacaoV1(tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta"),
  };
  f.Corpo = {ftEscapado, "cabec", "msg", crNenhuma};
  f.Namespaces = {{"", TTextoFamilia::Fixo(CNameSpaceTempuri)}};
  f.NamespacesNoElemento = true;
  f.AcaoBase = TTextoFamilia::Fixo(std::string(CNameSpaceTempuri) + "INfseServices/");
  f.Limpeza = LimpezaWebISS;
  // The vendor's schemas know the special regimes 1 to 4 only.
  f.RegimesEspeciais = {"1", "2", "3", "4"};

  TConfigFamiliaABRASF& c = f.Config;
  c.NameSpace = TTextoFamilia::Fixo(NameSpaceMensagensWebISS);
  // Pointers to members name the signing flags to turn on.
  c.Assinar = {&TConfigAssinar::LoteRps, &TConfigAssinar::RpsGerarNFSe};
  c.Schema = "***";
  return f;
}

// ---- Version 2.02

TFamiliaABRASF MontarFamiliaWebISS202() {
  TFamiliaABRASF f;
  f.Operacoes = OperacoesPadraoABRASFv2("nfse:", "/");
  f.AcaoBase = TTextoFamilia::Fixo(CNameSpaceWebServiceABRASF);
  f.Namespaces = {{"nfse", TTextoFamilia::Fixo(CNameSpaceWebServiceABRASF)}};
  f.Limpeza = LimpezaWebISS;

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.02";
  c.Assinar = {&TConfigAssinar::Rps,          &TConfigAssinar::LoteRps,           &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::RpsSubstituirNFSe, &TConfigAssinar::SubstituirNFSe};
  return f;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Version 1

const TFamiliaABRASFv1& TVexaNFSeProviderWebISS::Familia() const {
  // Built once, on the first call, and shared by all instances through the reference. It copies
  // LimpezaWebISS, so that call must come after this file's static initialisation.
  static const TFamiliaABRASFv1 f = MontarFamiliaWebISS();
  return f;
}

void TVexaNFSeProviderWebISS::Configuracao() {
  // Must run first: it sets every schema to "***", which would overwrite the file names assigned
  // below.
  TVexaNFSeProviderFamiliaV1::Configuracao();
  ConfigGeral().NumMaxRpsGerar = 3;

  TConfigSchemas& s = ConfigSchemas();
  s.Recepcionar = "servico_enviar_lote_rps_envio.xsd";
  s.ConsultarSituacao = "servico_consultar_situacao_lote_rps_envio.xsd";
  s.ConsultarLote = "servico_consultar_lote_rps_envio.xsd";
  s.ConsultarNFSeRps = "servico_consultar_nfse_rps_envio.xsd";
  s.ConsultarNFSe = "servico_consultar_nfse_envio.xsd";
  s.CancelarNFSe = "servico_cancelar_nfse_envio.xsd";
  s.GerarNFSe = "servico_gerar_nfse_envio.xsd";
}

// ---------------------------------------------------------------------------------------
// Version 2.02

const TFamiliaABRASF& TVexaNFSeProviderWebISS202::Familia() const {
  // Built once like the version 1 table, and under the same condition, as it copies LimpezaWebISS
  // too.
  static const TFamiliaABRASF f = MontarFamiliaWebISS202();
  return f;
}

}  // namespace vexa
