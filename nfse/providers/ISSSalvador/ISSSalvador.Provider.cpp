/*
 * Sets up the Salvador service for the version 1 kit: five operations, each wrapping one CDATA
 * parameter, with SOAP actions composed from an interface and an operation name. The settings are
 * built on the first call of Familia and shared afterwards. The lot answer has a reader of its own
 * because of its date format, and a cancellation ends as a recorded error in the preparation step.
 */
#include "ISSSalvador.Provider.hpp"

#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderISSSalvador> RegISSSalvador(proISSSalvador);

// The operation's element holding the parameter AParametro; the action is the service
// namespace + AInterface + "/" + AOperacao; the answer in AOperacao + "Result".
TOperacaoFamilia OperacaoSalvador(TMetodo AMetodo, const std::string& AOperacao, const std::string& AParametro,
                                  const std::string& AInterface, const std::string& AResposta) {
  // The service spells its names with "RPS" and the ABRASF answers with "Rps", so the answer's
  // root cannot be derived from the operation: EnviarLoteRPS answers in EnviarLoteRPSResult, which
  // holds EnviarLoteRpsResposta.
  return {AMetodo, {"tem:" + AOperacao, "tem:" + AParametro}, AInterface + "/" + AOperacao,
          {AOperacao + "Result", AResposta}};
}

TFamiliaABRASFv1 MontarFamiliaISSSalvador() {
  TFamiliaABRASFv1 f;
  f.Operacoes = {
      OperacaoSalvador(tmRecepcionar, "EnviarLoteRPS", "loteXML", "IEnvioLoteRPS", "EnviarLoteRpsResposta"),
      OperacaoSalvador(tmConsultarLote, "ConsultarLoteRPS", "loteXML", "IConsultaLoteRPS", "ConsultarLoteRpsResposta"),
      OperacaoSalvador(tmConsultarSituacao, "ConsultarSituacaoLoteRPS", "loteXML", "IConsultaSituacaoLoteRPS",
                       "ConsultarSituacaoLoteRpsResposta"),
      OperacaoSalvador(tmConsultarNFSePorRps, "ConsultarNfseRPS", "consultaxml", "IConsultaNfseRPS",
                       "ConsultarNfseRpsResposta"),
      OperacaoSalvador(tmConsultarNFSe, "ConsultarNfse", "consultaxml", "IConsultaNfse", "ConsultarNfseResposta"),
  };
  // The parameter names stay empty here because each operation's own path names its parameter:
  // loteXML for three of them, consultaxml for the two NFS-e queries.
  f.Corpo = {ftCDATA, "", "", crNenhuma};
  f.Namespaces = {{"tem", TTextoFamilia::Fixo(CNameSpaceTempuri)}};
  f.AcaoBase = TTextoFamilia::Fixo(CNameSpaceTempuri);
  // A well-formed answer is read as received (the walk decodes an escaped answer one
  // level); references are mended in one that is not.
  f.Limpeza = {TPassoLimpeza(lpCorpoSoap), TPassoLimpeza(lpParseText)};

  TConfigFamiliaABRASF& c = f.Config;
  c.Identificador = "id";
  // Withdraws cancellation from the services offered, in step with the operation list above, which
  // has no tmCancelarNFSe entry.
  c.ServicosRetirados = {&TVexaNFSeXServicosDispobilizados::CancelarNfse};
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe};

  TConfigEscritorABRASFv1& e = f.Escritor;
  e.FormItemLServico = filsSemFormatacao;
  e.DivAliq100 = true;
  // These amounts appear even when zero. ValorInss and ValorIss are not in the list, so they keep
  // the writer's own occurrence setting.
  for (int TNFSeW_ABRASFv1::*campo :
       {&TNFSeW_ABRASFv1::NrOcorrValorDeducoes, &TNFSeW_ABRASFv1::NrOcorrValorPis,
        &TNFSeW_ABRASFv1::NrOcorrValorCofins, &TNFSeW_ABRASFv1::NrOcorrValorIr, &TNFSeW_ABRASFv1::NrOcorrValorCsll,
        &TNFSeW_ABRASFv1::NrOcorrValorISSRetido_1, &TNFSeW_ABRASFv1::NrOcorrOutrasRet,
        &TNFSeW_ABRASFv1::NrOcorrDescIncond, &TNFSeW_ABRASFv1::NrOcorrDescCond})
    e.Ocorrencias.emplace_back(campo, 1);
  return f;
}

}  // namespace

const TFamiliaABRASFv1& TVexaNFSeProviderISSSalvador::Familia() const {
  static const TFamiliaABRASFv1 f = MontarFamiliaISSSalvador();
  return f;
}

void TVexaNFSeProviderISSSalvador::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Root) {
    // Blank text counts as empty too. The early return leaves Sucesso, Data and Protocolo as they
    // were.
    if (Root->Childrens().Count() == 0 && Trim(Root->Content()).empty()) {
      AdicionarErro(Response, Cod201, Desc201);
      return;
    }
    ProcessarMensagemErros(Root, Response);
    // Has to follow ProcessarMensagemErros, which adds the errors counted here. An error already
    // recorded in Response also prevents success.
    Response.Sucesso = Response.Erros().Count() == 0;
    // tcDatVcto makes the reader take the day first: 05/03/2024 is 5 March. Date and protocol are
    // read even when errors were found.
    Response.Data = LerData(Root, "DataRecebimento", tcDatVcto);
    Response.Protocolo = LerStr(Root, "Protocolo");
  });
}

void TVexaNFSeProviderISSSalvador::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  // The base preparation is not called, so this step leaves an error and no request text.
  AdicionarErro(Response, Cod001, Desc001);
}

}  // namespace vexa
