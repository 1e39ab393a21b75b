/*
 * Describes the Fortaleza service as data and handles the cancellation with code of its own.
 * MontarFamiliaISSFortaleza fills operations, cleaning, signing, schemas and writer settings once,
 * and Familia() hands that table out. Configuracao must have named the cancellation's elements
 * before a cancellation is signed. A cancellation then passes through PrepararCancelaNFSe, which
 * builds the request, and TratarRetornoCancelaNFSe, which decides from the answer whether it took
 * effect.
 */
#include "ISSFortaleza.Provider.hpp"

#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

using abrasf::Elemento;
using abrasf::LerResposta;
using abrasf::Valor;

namespace {

// "ns1:<Operation>" holding the header in "Cabecalho" and the message in AMensagem, both
// escaped; no action; the answer element under the operation's answer.
TOperacaoFamilia Operacao(TMetodo AMetodo, const char* AOperacao, const char* AMensagem, const char* AResposta,
                          const char* ACabecalho = "Cabecalho") {
  // AResposta stands twice because the answer element lies inside an element of the same name, as
  // in "CancelarNfseResposta" within "CancelarNfseResposta".
  TOperacaoFamilia o{AMetodo, {std::string("ns1:") + AOperacao}, "", {AResposta, AResposta}};
  o.Corpo = TCorpoFamilia{ftEscapado, ACabecalho, AMensagem, crNenhuma};
  return o;
}

TFamiliaABRASFv1 MontarFamiliaISSFortaleza() {
  TFamiliaABRASFv1 f;
  f.Operacoes = {
      Operacao(tmRecepcionar, "RecepcionarLoteRpsV3", "EnviarLoteRpsEnvio", "EnviarLoteRpsResposta"),
      Operacao(tmConsultarLote, "ConsultarLoteRpsV3", "ConsultarLoteRpsEnvio", "ConsultarLoteRpsResposta"),
      Operacao(tmConsultarSituacao, "ConsultarSituacaoLoteRpsV3", "ConsultarSituacaoLoteRpsEnvio",
               "ConsultarSituacaoLoteRpsResposta"),
      Operacao(tmConsultarNFSePorRps, "ConsultarNfsePorRpsV3", "ConsultarNfseRpsEnvio", "ConsultarNfseRpsResposta"),
      Operacao(tmConsultarNFSe, "ConsultarNfseV3", "ConsultarNfseEnvio", "ConsultarNfseResposta"),
      Operacao(tmCancelarNFSe, "CancelarNfse", "CancelarNfseEnvio", "CancelarNfseResposta", ""),
  };
  f.Namespaces = {{"ns1", TTextoFamilia::FixoProducao(CNameSpaceServicoISSFortaleza)}};
  f.NamespacesNoElemento = true;
  // A well-formed answer is read as received; the text steps mend one that is not.
  f.Limpeza = {TPassoLimpeza(lpConverteANSItoUTF8),
               TPassoLimpeza(lpCorpoSoap),
               TPassoLimpeza(lpParseText),
               TPassoLimpeza(lpRemoverDeclaracaoXML),
               TPassoLimpeza(lpRemoverIdentacao),
               TPassoLimpeza(lpRemoverCaracteresDesnecessarios),
               TPassoLimpeza(lpRemoverPrefixosDesnecessarios)};

  TConfigFamiliaABRASF& c = f.Config;
  c.QuebradeLinha = ";";
  c.Assinar = {&TConfigAssinar::LoteRps,          &TConfigAssinar::ConsultarSituacao, &TConfigAssinar::ConsultarLote,
               &TConfigAssinar::ConsultarNFSeRps, &TConfigAssinar::ConsultarNFSe,     &TConfigAssinar::CancelarNFSe};
  // The cancellation has its own v02 schema file, so it is added to the version 3 set separately,
  // before the move that gives the set away.
  TEsquemaMensagens e = EsquemaMensagensV3(TTextoFamilia::Fixo(CNameSpaceSchemasGinfes));
  e.Mensagens.push_back({&TConfigMsgDados::CancelarNFSe, "/servico_cancelar_nfse_envio", &TConfigSchemas::CancelarNFSe,
                         "servico_cancelar_nfse_envio_v02.xsd"});
  c.Mensagens = std::move(e);

  TConfigEscritorABRASFv1& w = f.Escritor;
  w.DivAliq100 = true;
  w.PrefixoPadrao = "ns4";
  // The list holds pointers to writer members, each paired with 1 so that the element is written
  // even at zero; a further element needs only its member here.
  for (int TNFSeW_ABRASFv1::*n :
       {&TNFSeW_ABRASFv1::NrOcorrValorPis, &TNFSeW_ABRASFv1::NrOcorrValorCofins, &TNFSeW_ABRASFv1::NrOcorrValorInss,
        &TNFSeW_ABRASFv1::NrOcorrValorIr, &TNFSeW_ABRASFv1::NrOcorrValorCsll, &TNFSeW_ABRASFv1::NrOcorrValorIss,
        &TNFSeW_ABRASFv1::NrOcorrAliquota})
    w.Ocorrencias.emplace_back(n, 1);
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderISSFortaleza> RegISSFortaleza(proISSFortaleza);

}  // namespace

const TFamiliaABRASFv1& TVexaNFSeProviderISSFortaleza::Familia() const {
  static const TFamiliaABRASFv1 f = MontarFamiliaISSFortaleza();
  return f;
}

void TVexaNFSeProviderISSFortaleza::Configuracao() {
  // The base call comes first so that the two names set below have the last word.
  TVexaNFSeProviderFamiliaV1::Configuracao();
  TDocElement& canc = ConfigMsgDados().CancelarNFSe();
  canc.InfElemento = "Prestador";
  canc.DocElemento = "CancelarNfseEnvio";
}

void TVexaNFSeProviderISSFortaleza::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  const TInfCancelamento& inf = Response.InfCancelamento();
  // Stops with ArquivoEnvio untouched, so no request text is built without a number.
  if (inf.NumeroNFSe.empty()) {
    AdicionarErro(Response, Cod108, Desc108);
    return;
  }
  const TConfigMsgDados& md = ConfigMsgDados();
  // Namespaces fills all three: the declarations for the root, the prefix of the message's
  // elements and the prefix handed to IdentificacaoEmitente. The replacement then removes each
  // "_v03.xsd", so a declaration ending in "/tipos_v03.xsd" ends in "/tipos".
  std::string NameSpace, M, T;
  Namespaces(md, md.CancelarNFSe(), md.CancelarNFSe(), NameSpace, M, T);
  // The types of this form are the older ones of the vendor.
  NameSpace = FastStringReplace(NameSpace, "_v03.xsd", "", rfReplaceAll);
  Response.ArquivoEnvio = Elemento(
      M, "CancelarNfseEnvio",
      Elemento(M, "Prestador", IdentificacaoEmitente(T)) + Elemento(M, "NumeroNfse", Valor(inf.NumeroNFSe)), NameSpace);
}

void TVexaNFSeProviderISSFortaleza::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    // The service's own messages are recorded before any Cod204, so the specific reason precedes
    // the general refusal.
    ProcessarMensagemErros(Root, Response);
    TRetCancelamento& rc = Response.RetCancelamento();
    // Outer spaces and letter case do not matter, so " TRUE " confirms; "1" or an empty text does
    // not.
    const bool confirmado = LowerCase(Trim(LerStr(Root, "Sucesso"))) == "true";
    rc.Sucesso = confirmado ? "True" : "False";
    rc.DataHora = LerData(Root, "DataHora", FpFormatoDataHora);
    // An answer that does not confirm the cancellation is no cancellation.
    if (!confirmado) AdicionarErro(Response, Cod204, Desc204);
  });
}

}  // namespace vexa
