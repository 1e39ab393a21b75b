/*
 * Connects an ABRASF version 1 service to the shared family kit, with two main departures. The
 * web-service client swaps the reception operation for a limited one when the invoice list is
 * short, deciding as the body and the action are built. The synchronous, unitary and test sends
 * share one lot message: PrepararEmitir checks the invoices and has it built, and
 * TratarRetornoEmitir reads the issued notes from its answer. Other modes follow the base in both
 * steps.
 */
#include "Thema.Provider.hpp"

#include <iterator>
#include <utility>

#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

using abrasf::Componente;

namespace {

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderThema> RegThema(proThema);

constexpr const char* RecepcaoLimitada = "recepcionarLoteRpsLimitado";

// The operation's element, also its action after "urn:"; the answer escaped in "return".
TOperacaoFamilia OperacaoThema(TMetodo AMetodo, const std::string& AElemento, const std::string& AResposta) {
  return {AMetodo, {AElemento}, AElemento, {"return", AResposta}};
}

TFamiliaABRASFv1 MontarFamiliaThema() {
  TFamiliaABRASFv1 f;
  // Both lot modes use one operation and one answer name; Recepcao may still replace the operation
  // at sending time.
  f.Operacoes = {
      OperacaoThema(tmRecepcionar, "recepcionarLoteRps", "EnviarLoteRpsResposta"),
      OperacaoThema(tmRecepcionarSincrono, "recepcionarLoteRps", "EnviarLoteRpsResposta"),
      OperacaoThema(tmConsultarLote, "consultarLoteRps", "ConsultarLoteRpsResposta"),
      OperacaoThema(tmConsultarSituacao, "consultarSituacaoLoteRps", "ConsultarSituacaoLoteRpsResposta"),
      OperacaoThema(tmConsultarNFSePorRps, "consultarNfsePorRps", "ConsultarNfseRpsResposta"),
      OperacaoThema(tmConsultarNFSe, "consultarNfse", "ConsultarNfseResposta"),
      OperacaoThema(tmCancelarNFSe, "cancelarNfse", "CancelarNfseResposta"),
  };
  f.Corpo = {ftEscapado, "", "xml", crNenhuma};
  f.Namespaces = {{"", TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace)}};
  f.NamespacesNoElemento = true;
  f.AcaoBase = TTextoFamilia::Fixo("urn:");
  // A well-formed answer is read as received (the walk decodes "return" one level).
  f.Limpeza = {TPassoLimpeza(lpCorpoSoap), TPassoLimpeza(lpParseText), TPassoLimpeza(lpRemoverDeclaracaoXML),
               TPassoLimpeza(lpRemoverIdentacao), TPassoLimpeza(lpRemoverPrefixosDesnecessarios)};

  TConfigFamiliaABRASF& c = f.Config;
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe};
  c.ServicosAcrescentados = {&TVexaNFSeXServicosDispobilizados::EnviarLoteSincrono};

  // An occurrence of 1 keeps these elements in the RPS even when their amount is zero.
  f.Escritor.Ocorrencias = {{&TNFSeW_ABRASFv1::NrOcorrAliquota, 1},  {&TNFSeW_ABRASFv1::NrOcorrValorPis, 1},
                            {&TNFSeW_ABRASFv1::NrOcorrValorCofins, 1}, {&TNFSeW_ABRASFv1::NrOcorrValorInss, 1},
                            {&TNFSeW_ABRASFv1::NrOcorrValorIr, 1},     {&TNFSeW_ABRASFv1::NrOcorrValorCsll, 1},
                            {&TNFSeW_ABRASFv1::NrOcorrValorIss, 1}};
  return f;
}

// The vendor's descriptions of the nature-of-operation codes.
constexpr std::pair<TnfseNaturezaOperacao, const char*> DescricoesNatureza[] = {
    {no50, "5.0 - Prestação de Serviços no Município"},
    {no51, "5.1 - Imposto Devido no municipio, com obrigação de retenção na fonte"},
    {no52, "5.2 - Imposto devido no municipio, sem obrigação de retenção na fonte"},
    {no53, "5.3 - Imposto recolhido pelo Regime Único de Arrecadação (Simples Nacional)"},
    {no54, "5.4 - Imposto devido ao municipio, com obrigação de retenção na fonte, tributado de acordo com o "
           "Regime único Arrec."},
    {no55, "5.5 - Isento"},
    {no56, "5.6 - Isento"},
    {no57, "5.7 - Exigibilidade suspensa por decisão judicial"},
    {no58, "5.8 - Imposto recolhido com valor fixo"},
    {no59, "5.9 - "},
    {no60, "6.0 - Prestação de Serviços para outros municípios da federação"},
    {no61, "6.1 - Imposto devido no municipio, com obrigação de retenção na fonte"},
    {no62, "6.2 - Imposto devido no municipio, sem obrigação de retenção na fonte"},
    {no63, "6.3 - Imposto recolhido pelo Regime Único de Arrecadação (Simples Nacional)"},
    {no64, "6.4 - Imposto devido fora do municipio com obrigação de retenção"},
    {no65, "6.5 - Isento"},
    {no66, "6.6 - Imune"},
    {no67, "6.7 - Exigibilidade suspensa por decisão judicial"},
    {no68, "6.8 - Imposto recolhido com valor fixo"},
    {no69, "6.9 - Imposto devido fora do municipio sem obrigação de retenção"},
    {no70, "7.0 - Prestação de Serviços para o Exterior"},
    {no71, "7.1 - Imposto devido ao municipio"},
    {no72, "7.2 - Não tributável"},
    {no78, "7.8 - "},
    {no79, "7.9 - "},
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

const TOperacaoFamilia& TVexaNFSeXWebserviceThema::Recepcao(const TOperacaoFamilia& AOperacao) const {
  // Static because the method returns a reference to an entry, which must outlive the call.
  static const TOperacaoFamilia limitadas[] = {
      OperacaoThema(tmRecepcionar, RecepcaoLimitada, "EnviarLoteRpsResposta"),
      OperacaoThema(tmRecepcionarSincrono, RecepcaoLimitada, "EnviarLoteRpsResposta"),
  };
  // Only the two reception methods can match; a query or a cancellation falls through to the
  // operation received. With the limit at 3, three invoices go to the limited reception and four
  // to the ordinary one.
  for (const TOperacaoFamilia& l : limitadas)
    if (l.Metodo == AOperacao.Metodo &&
        Componente(FPDFeOwner).NotasFiscais().Count() <= MaxRpsRecepcaoLimitada)
      return l;
  return AOperacao;
}

// Must choose the operation exactly as GetSoapAction does, or the body's element and the action
// would name different operations. Each call counts the invoices anew, so the list must not change
// between the two.
std::string TVexaNFSeXWebserviceThema::MontarCorpo(const TOperacaoFamilia& AOperacao, const std::string& ACabecalho,
                                                  const std::string& AMSG) {
  return TVexaNFSeXWebserviceFamiliaABRASF::MontarCorpo(Recepcao(AOperacao), ACabecalho, AMSG);
}

std::string TVexaNFSeXWebserviceThema::GetSoapAction(const TOperacaoFamilia& AOperacao) {
  return TVexaNFSeXWebserviceFamiliaABRASF::GetSoapAction(Recepcao(AOperacao));
}

// ---------------------------------------------------------------------------------------
// Provider

const TFamiliaABRASFv1& TVexaNFSeProviderThema::Familia() const {
  // Shared by every provider object. The limited reception is kept out of it because that choice
  // depends on one component's invoice count.
  static const TFamiliaABRASFv1 f = MontarFamiliaThema();
  return f;
}

void TVexaNFSeProviderThema::Configuracao() {
  TVexaNFSeProviderFamiliaV1::Configuracao();
  ConfigGeral().Identificador = "id";
  // The synchronous lot takes the ordinary lot's root because both modes go to the same reception
  // operations.
  ConfigMsgDados().LoteRpsSincrono().DocElemento = "EnviarLoteRpsEnvio";
}

// PrepararEmitir and TratarRetornoEmitir both ask here, so a mode is read the way it was built; a
// mode added here changes both.
bool TVexaNFSeProviderThema::LoteDaFamilia(TmodoEnvio AModo) {
  return AModo == meLoteSincrono || AModo == meUnitario || AModo == meTeste;
}

void TVexaNFSeProviderThema::PrepararEmitir(TNFSeEmiteResponse& Response) {
  if (!LoteDaFamilia(Response.ModoEnvio)) {
    TVexaNFSeProviderFamiliaV1::PrepararEmitir(Response);
    return;
  }
  const int n = Componente(FAOwner).NotasFiscais().Count();
  if (n == 0) {
    AdicionarErro(Response, Cod002, Desc002);
    return;
  }
  // The limit itself is allowed: with MaxRps at 50, 50 invoices pass and 51 stop here, before any
  // RPS is written or signed.
  if (n > Response.MaxRps) {
    AdicionarErro(Response, Cod003, Desc003(Response.MaxRps, n));
    return;
  }
  // The synchronous lot's settings serve the unitary and test sends too, while the signing of each
  // RPS follows the Rps switch.
  MontarMensagemEmissao(Response, ConfigMsgDados().LoteRpsSincrono(), ConfigAssinar().Rps);
}

void TVexaNFSeProviderThema::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  Response.ArquivoEnvio = MensagemLote(Response, Params);
}

void TVexaNFSeProviderThema::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  // ModoEnvio must still be the mode PrepararEmitir saw, or the answer is read in the wrong form.
  if (LoteDaFamilia(Response.ModoEnvio))
    TratarRetornoComNfse(Response, rgListaNfse);
  else
    TVexaNFSeProviderFamiliaV1::TratarRetornoEmitir(Response);
}

std::string TVexaNFSeProviderThema::NaturezaOperacaoDescricao(TnfseNaturezaOperacao t) {
  for (const auto& [valor, descricao] : DescricoesNatureza)
    if (valor == t) return descricao;
  return TVexaNFSeProviderFamiliaV1::NaturezaOperacaoDescricao(t);
}

// Without a "Confirmacao" the date and the success flag keep what Response already held, and the
// description is decided from those values. A confirmation whose date reads as zero sets
// SucessoCanc to false and leaves the description empty.
void TVexaNFSeProviderThema::LerCancelamento(TVexaXmlNode* ANode, TNFSeWebserviceResponse& Response) {
  if (TVexaXmlNode* Confirmacao = Filho(Filho(ANode, "NfseCancelamento"), "Confirmacao")) {
    Response.DataCanc = LerData(Confirmacao, "DataHoraCancelamento", FpFormatoDataHora);
    Response.SucessoCanc = Response.DataCanc > 0;
  }
  // Emptied first so that the text of an earlier reading does not stay on a note that is not
  // cancelled.
  Response.DescSituacao.clear();
  if (Response.DataCanc > 0 && Response.SucessoCanc) Response.DescSituacao = "Nota Cancelada";
}

}  // namespace vexa
