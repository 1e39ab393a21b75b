/*
 * Sets up the São José dos Pinhais service as a version 3 dialect: operations, body form, answer
 * cleaning, signing and message schemas go into one settings object, built on the first call of
 * Familia. The two query messages built here replace the base's so that their roots carry an Id.
 * Both take prefixes and namespace declarations from Params, which must be filled before they run.
 */
#include "ISSSJP.Provider.hpp"

#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

using abrasf::Componente;
using abrasf::Elemento;
using abrasf::Valor;

namespace {

// "nfse:nfse_<Operation>", action "<Operation>", the answer in "return"; header and
// message in CDATA when ACDATA, escaped otherwise.
TOperacaoFamilia Operacao(TMetodo AMetodo, const char* AOperacao, const char* AResposta, bool ACDATA = false) {
  // The name serves twice: "CancelarNfseV3" gives the element "nfse:nfse_CancelarNfseV3" and the
  // bare action "CancelarNfseV3".
  TOperacaoFamilia o{AMetodo, {std::string("nfse:nfse_") + AOperacao}, AOperacao, {"return", AResposta}};
  // Only a CDATA operation carries a body description of its own; the others rely on the family's
  // escaped one. The argument names "arg0" and "arg1" appear in both places and must stay alike.
  if (ACDATA) o.Corpo = TCorpoFamilia{ftCDATA, "arg0", "arg1", crNenhuma};
  return o;
}

TFamiliaABRASFv1 MontarFamiliaISSSJP() {
  TFamiliaABRASFv1 f;
  f.Operacoes = {
      Operacao(tmRecepcionar, "RecepcionarLoteRpsV3", "EnviarLoteRpsResposta", true),
      Operacao(tmConsultarLote, "ConsultarLoteRpsV3", "ConsultarLoteRpsResposta"),
      Operacao(tmConsultarSituacao, "ConsultarSituacaoLoteRpsV3", "ConsultarSituacaoLoteRpsResposta"),
      Operacao(tmConsultarNFSePorRps, "ConsultarNfsePorRpsV3", "ConsultarNfseRpsResposta"),
      Operacao(tmConsultarNFSe, "ConsultarNfseV3", "ConsultarNfseResposta", true),
      Operacao(tmCancelarNFSe, "CancelarNfseV3", "CancelarNfseResposta"),
  };
  f.Corpo = {ftEscapado, "arg0", "arg1", crNenhuma};
  f.Namespaces = {{"nfse", TTextoFamilia::Fixo(CNameSpaceISSSJP)}};
  // A well-formed answer is read as received; the text steps mend one that is not.
  f.Limpeza = {TPassoLimpeza(lpCorpoSoap), TPassoLimpeza(lpParseText), TPassoLimpeza(lpRemoverDeclaracaoXML),
               TPassoLimpeza(lpRemoverIdentacao), TPassoLimpeza(lpRemoverPrefixosDesnecessarios)};

  TConfigFamiliaABRASF& c = f.Config;
  // The lot is listed but the single RPS is not, so the signing choice covers the lot message and
  // the queries.
  c.Assinar = {&TConfigAssinar::LoteRps,       &TConfigAssinar::ConsultarSituacao,
               &TConfigAssinar::ConsultarLote, &TConfigAssinar::ConsultarNFSeRps,
               &TConfigAssinar::ConsultarNFSe, &TConfigAssinar::ConsultarNFSePorFaixa};
  // The standard version 3 set is the starting point, adjusted in a local copy before it is moved
  // into the settings. With Prefixo empty, message elements carry no prefix and depend on the
  // default namespace of their root, while the shared types take "tipos".
  TEsquemaMensagens e = EsquemaMensagensV3(TTextoFamilia::Fixo(CNameSpaceISSSJP));
  e.Prefixo.clear();
  e.PrefixoTS = "tipos";
  // The range query shares the NFS-e query's namespace; it has no schema ("***").
  e.Mensagens.push_back({&TConfigMsgDados::ConsultarNFSePorFaixa, "/servico_consultar_nfse_envio_v03.xsd"});
  // The path is a suffix to the schema base and gives the message its namespace. The third member
  // names the schema used for validation, which the range query's entry above leaves out.
  e.Mensagens.push_back(
      {&TConfigMsgDados::CancelarNFSe, "/servico_cancelar_nfse_envio_v03.xsd", &TConfigSchemas::CancelarNFSe});
  c.Mensagens = std::move(e);

  f.Escritor.DivAliq100 = true;
  // Must stay equal to PrefixoTS above: the RPS elements written under this prefix need the
  // declaration made for it on the message.
  f.Escritor.PrefixoPadrao = "tipos";
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderISSSJP> RegISSSJP(proISSSJP);

// " Id=\"<value>\" " ahead of the declarations (each of which begins with its blank).
std::string AtributosComId(const std::string& AId, const std::string& ANameSpace) {
  return " Id=\"" + Valor(AId) + "\" " + ANameSpace;
}

}  // namespace

const TFamiliaABRASFv1& TVexaNFSeProviderISSSJP::Familia() const {
  static const TFamiliaABRASFv1 f = MontarFamiliaISSSJP();
  return f;
}

void TVexaNFSeProviderISSSJP::GerarMsgDadosConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response,
                                                           TNFSeParamsResponse& Params) {
  // Prefixo goes on the message's own elements, Prefixo2 on the types inside the provider's
  // identification. The Id carries the lot number, while the query itself goes by the protocol.
  const std::string& M = Params.Prefixo;
  Response.ArquivoEnvio = Elemento(M, "ConsultarLoteRpsEnvio",
                                   Elemento(M, "Prestador", IdentificacaoPrestador(Params.Prefixo2)) +
                                       Elemento(M, "Protocolo", Valor(Response.Protocolo)),
                                   AtributosComId(Response.NumeroLote, Params.NameSpace));
}

void TVexaNFSeProviderISSSJP::GerarMsgDadosConsultaNFSe(TNFSeConsultaNFSeResponse& Response,
                                                        TNFSeParamsResponse& Params) {
  const std::string& M = Params.Prefixo;
  // Punctuation is dropped for the Id: 12.345.678/0001-95 becomes 12345678000195. Params.Xml holds
  // the query's filters and follows Prestador inside the root.
  const std::string cnpj = OnlyNumber(Componente(FAOwner).Configuracoes().Geral().Emitente().CNPJ);
  Response.ArquivoEnvio =
      Elemento(M, Params.TagEnvio, Elemento(M, "Prestador", IdentificacaoPrestador(Params.Prefixo2)) + Params.Xml,
               AtributosComId(cnpj, Params.NameSpace));
}

}  // namespace vexa
