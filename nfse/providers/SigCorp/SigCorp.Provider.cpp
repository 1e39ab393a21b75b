/*
 * Describes two versions of a SOAP service as data and registers one provider for each. A Montar
 * function turns its table of operations into a TFamiliaABRASF, which Familia() builds once and
 * hands to the inherited provider code. Version 2.04 keeps two such descriptions and chooses
 * between them at each call. Version 2.03 also keeps date orders in members, which have to be set
 * before an answer is read, and reads the cancellation answer itself.
 */
#include "SigCorp.Provider.hpp"

#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

using abrasf::LerResposta;

namespace {

// One row of an operation table: Elemento serves both as the action and as the stem of the body
// element, and Resposta is the innermost element of the answer.
struct Linha {
  TMetodo Metodo;
  const char* Elemento;
  const char* Resposta;
};

// ---- 2.03

TFamiliaABRASF MontarFamiliaSigCorp203() {
  // The cancellation request has a name of its own while its answer keeps the usual one, and both
  // lot operations answer under the same element. Neither can be derived from Elemento, hence the
  // third column.
  static const Linha Linhas[] = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta"},
      {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono", "EnviarLoteRpsResposta"},
      {tmGerar, "GerarNfse", "GerarNfseResposta"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorFaixa, "ConsultarNfsePorFaixa", "ConsultarNfseFaixaResposta"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta"},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta"},
      {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta"},
      {tmCancelarNFSe, "CancelaNota", "CancelarNfseResposta"},
      {tmSubstituirNFSe, "SubstituirNfse", "SubstituirNfseResposta"},
  };
  TFamiliaABRASF f;
  // The tmGerar row becomes body element "tem:GerarNfse", action "GerarNfse" and the answer names
  // "GerarNfseResult" and "GerarNfseResposta".
  for (const Linha& l : Linhas)
    f.Operacoes.push_back(
        {l.Metodo, {std::string("tem:") + l.Elemento}, l.Elemento, {std::string(l.Elemento) + "Result", l.Resposta}});
  f.Corpo = {ftEscapado, "tem:nfseCabecMsg", "tem:nfseDadosMsg", crNenhuma};
  f.AcaoBase = TTextoFamilia::Fixo(CNameSpaceTempuri);
  f.Namespaces = {{"tem", TTextoFamilia::Fixo(CNameSpaceTempuri)}};
  f.Limpeza = {{lpCorpoSoap}, {lpParseText}, {lpRemoverDeclaracaoXML}, {lpRemoverCaracteresDesnecessarios}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.03";
  c.UseCertificateHTTP = false;
  c.QuebradeLinha = "|";
  // Pointers to the members that name the documents to sign; unlike 2.04, this version lists
  // neither LoteRps nor SubstituirNFSe.
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::CancelarNFSe, &TConfigAssinar::RpsGerarNFSe};
  return f;
}

// ---- 2.04

TFamiliaABRASF MontarFamiliaSigCorp204(bool ASubVersao1) {
  // Not interchangeable with the 2.03 table: the range query, the cancellation and the synchronous
  // lot's answer have different names here.
  static const Linha Linhas[] = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta"},
      {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono", "EnviarLoteRpsSincronoResposta"},
      {tmGerar, "GerarNfse", "GerarNfseResposta"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta"},
      {tmConsultarNFSePorFaixa, "ConsultarNfseFaixa", "ConsultarNfseFaixaResposta"},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta"},
      {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta"},
      {tmSubstituirNFSe, "SubstituirNfse", "SubstituirNfseResposta"},
  };
  TFamiliaABRASF f;
  for (const Linha& l : Linhas) {
    const std::string e = l.Elemento;
    // For tmGerar, sub-version 1 gives "ws:GerarNfseRequest", answered under "GerarNfseResponse",
    // "outputXML" and "GerarNfseResposta"; the other form gives "ws:GerarNfse", answered under
    // "GerarNfseResult" and "GerarNfseResposta". The action is "GerarNfse" in both.
    if (ASubVersao1)
      f.Operacoes.push_back({l.Metodo, {"ws:" + e + "Request"}, e, {e + "Response", "outputXML", l.Resposta}});
    else
      f.Operacoes.push_back({l.Metodo, {"ws:" + e}, e, {e + "Result", l.Resposta}});
  }
  f.Corpo = ASubVersao1 ? TCorpoFamilia{ftEscapado, "nfseCabecMsg", "nfseDadosMsg", crNenhuma}
                        : TCorpoFamilia{ftCDATA, "", "xml", crNenhuma};
  // The action is the client's (GetSoapAction); the namespace is required.
  f.Namespaces = {{"ws", TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace)}};
  f.Limpeza = {{lpCorpoSoap}, {lpParseText}, {lpRemoverDeclaracaoXML}, {lpRemoverCaracteresDesnecessarios}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.04";
  c.QuebradeLinha = "|";
  c.ConsultaPorFaixaPreencherNumNfseFinal = true;
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::SubstituirNFSe};
  return f;
}

// Namespace-scope objects, so their constructors register the providers during static
// initialization, without a call from elsewhere in the code.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSigCorp203> RegSigCorp203(proSigCorp, {ve203});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSigCorp204> RegSigCorp204(proSigCorp, {ve204});

}  // namespace

// ---------------------------------------------------------------------------------------
// 2.03

const TFamiliaABRASF& TVexaNFSeProviderSigCorp203::Familia() const {
  // Built at the first call and shared by every instance, so nothing that depends on one
  // municipality's Params may be put into it.
  static const TFamiliaABRASF f = MontarFamiliaSigCorp203();
  return f;
}

void TVexaNFSeProviderSigCorp203::Configuracao() {
  TVexaNFSeProviderFamilia::Configuracao();
  DefinirFormatosData();
}

void TVexaNFSeProviderSigCorp203::IniciarOperacao() {
  TVexaNFSeProviderFamilia::IniciarOperacao();
  DefinirFormatosData();
}

// Runs both at configuration and at the start of each operation, so a change of Params in between
// reaches the next answer. Only the receipt date is independent of them.
void TVexaNFSeProviderSigCorp203::DefinirFormatosData() {
  const TVexaNFSeXConfigParams& p = GetConfigGeral().Params();
  FpFormatoDataRecebimento = tcDatUSA;
  FpFormatoDataEmissao = FormatoDataSigCorp(p, dsNFSe);
  FpFormatoDataHora = FormatoDataSigCorp(p, dsCancelamento);
}

void TVexaNFSeProviderSigCorp203::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    // Messages of the service are collected before the structure is checked, so they are kept even
    // when one of the returns below ends the reading.
    ProcessarMensagemErros(Root, Response);
    TVexaXmlNode* Ret = Filho(Root, "RetCancelamento");
    if (Ret == nullptr) return AdicionarErro(Response, Cod209, Desc209);
    TVexaXmlNode* NfseCancelamento = Filho(Ret, "NfseCancelamento");
    if (NfseCancelamento == nullptr) return AdicionarErro(Response, Cod210, Desc210);
    TVexaXmlNode* Cancelamento = Filho(NfseCancelamento, "Cancelamento");
    TVexaXmlNode* Confirmacao = Filho(Cancelamento, "Confirmacao");
    // One check covers both levels: without Cancelamento there is no Confirmacao either.
    if (Confirmacao == nullptr) return AdicionarErro(Response, Cod204, Desc204);

    TRetCancelamento& rc = Response.RetCancelamento();
    // Relies on the order DefinirFormatosData left in FpFormatoDataHora.
    rc.DataHora = LerData(Confirmacao, "DataHoraCancelamento", FpFormatoDataHora);

    // The echoed request, read as far as it goes.
    TVexaXmlNode* InfPedido = Filho(Filho(Confirmacao, "Pedido"), "InfPedidoCancelamento");
    // The confirmation date is already stored here, so a missing echo ends the reading without
    // adding an error.
    if (InfPedido == nullptr) return;
    rc.Pedido().InfID.ID = ObterConteudoTag(InfPedido->Attributes().Items(IdAttrAssinatura()));
    rc.Pedido().CodigoCancelamento = LerStr(InfPedido, "CodigoCancelamento");
    TVexaXmlNode* Ident = Filho(InfPedido, "IdentificacaoNfse");
    if (Ident == nullptr) return;
    TIdentificacaoNfse& id = rc.Pedido().IdentificacaoNfse;
    id.Numero = LerStr(Ident, "Numero");
    id.Cnpj = LerStr(Ident, "Cnpj");
    id.InscricaoMunicipal = LerStr(Ident, "InscricaoMunicipal");
    id.CodigoMunicipio = LerStr(Ident, "CodigoMunicipio");
  });
}

// ---------------------------------------------------------------------------------------
// 2.04

std::string TVexaNFSeXWebserviceSigCorp204::GetSoapAction(const TOperacaoFamilia& AOperacao) {
  // With SoapAction "urn:a" and action "GerarNfse" the result is "urn:a#GerarNfse". Without an
  // address entry the base stays empty and the result is "#GerarNfse".
  const TWebserviceInfo* e = Contexto().Enderecos;
  std::string base = e ? e->SoapAction : std::string();
  if (base.empty() && e) base = e->NameSpace;
  return base + "#" + AOperacao.Acao;
}

const TFamiliaABRASF& TVexaNFSeProviderSigCorp204::Familia() const {
  // The first call builds both forms, but the parameter is read again at every call, so the choice
  // follows the current Params. Blanks around the value are trimmed, and a missing or non-numeric
  // value counts as 0, which selects the second form.
  static const TFamiliaABRASF f1 = MontarFamiliaSigCorp204(true);
  static const TFamiliaABRASF f = MontarFamiliaSigCorp204(false);
  const int subVersao = StrToIntDef(Trim(GetConfigGeral().Params().ValorParametro("SubVersao")), 0);
  return subVersao == 1 ? f1 : f;
}

void TVexaNFSeProviderSigCorp204::Configuracao() {
  TVexaNFSeProviderFamilia::Configuracao();
  ConfigMsgDados().GerarPrestadorLoteRps = true;
}

}  // namespace vexa
