/*
 * Describes the Ginfes service as data and gives that description to the shared ABRASF version 1
 * base through Familia, so most operations need no code here. The cancellation is the exception,
 * because its message has a layout of its own. PrepararCancelaNFSe screens the code and hides the
 * configured prefixes while the base prepares the request. GerarMsgDadosCancelaNFSe writes the
 * message, and AssinarCancelaNFSe signs it under the same unprefixed names.
 */
#include "Ginfes.Provider.hpp"

#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

using abrasf::Elemento;
using abrasf::Valor;

namespace {

constexpr const char* NameSpaceXsd = "http://www.w3.org/2001/XMLSchema";
constexpr const char* NameSpaceXsi = "http://www.w3.org/2001/XMLSchema-instance";

// "ns1:<Operation>", no action, the answer escaped in "return".
TOperacaoFamilia Operacao(TMetodo AMetodo, const char* AOperacao, const char* AResposta) {
  return {AMetodo, {std::string("ns1:") + AOperacao}, "", {"return", AResposta}};
}

TFamiliaABRASFv1 MontarFamiliaGinfes() {
  TFamiliaABRASFv1 f;
  // The cancellation must stay last in this list: the statement after it changes the namespace
  // switch through back(), so an operation added below it would take that change instead.
  f.Operacoes = {
      Operacao(tmRecepcionar, "RecepcionarLoteRpsV3", "EnviarLoteRpsResposta"),
      Operacao(tmConsultarLote, "ConsultarLoteRpsV3", "ConsultarLoteRpsResposta"),
      Operacao(tmConsultarSituacao, "ConsultarSituacaoLoteRpsV3", "ConsultarSituacaoLoteRpsResposta"),
      Operacao(tmConsultarNFSePorRps, "ConsultarNfsePorRpsV3", "ConsultarNfseRpsResposta"),
      Operacao(tmConsultarNFSe, "ConsultarNfseV3", "ConsultarNfseResposta"),
      Operacao(tmCancelarNFSe, "CancelarNfseV3", "CancelarNfseResposta"),
  };
  // The cancellation's element declares nothing: the envelope does.
  f.Operacoes.back().NamespacesNoElemento = false;
  f.Corpo = {ftEscapado, "arg0", "arg1", crNenhuma};
  // The prefix has to match the "ns1:" that Operacao puts before each operation name, or the
  // request element would use an undeclared prefix.
  f.Namespaces = {
      {"ns1", TTextoFamilia::PorAmbiente(CNameSpaceServicoGinfesProducao, CNameSpaceServicoGinfesHomologacao)}};
  f.NamespacesNoElemento = true;
  // A well-formed answer is read as received (the walk decodes "return" one level; the
  // query by RPS may answer under the NFS-e query's element, which the walk takes as the
  // carried answer); the text steps mend one that is not.
  f.Limpeza = {TPassoLimpeza(lpCorpoSoap),
               TPassoLimpeza(lpRemoverCaracteresDesnecessarios),
               TPassoLimpeza(lpParseText),
               TPassoLimpeza(lpRemoverDeclaracaoXML),
               TPassoLimpeza(lpTrocar, "ns3:ConsultarNfseResposta", "ns3:ConsultarNfseRpsResposta",
                             "ConsultarNfsePorRpsV3Response"),
               TPassoLimpeza(lpRemoverPrefixosDesnecessarios)};

  TConfigFamiliaABRASF& c = f.Config;
  // A backslash and the letter n.
  c.QuebradeLinha = "\\n";
  // These are pointers to members: the list names the switches, and the values belong to the
  // provider's own configuration. AssinarCancelaNFSe reads the CancelarNFSe one.
  c.Assinar = {&TConfigAssinar::LoteRps,       &TConfigAssinar::ConsultarSituacao,
               &TConfigAssinar::ConsultarLote, &TConfigAssinar::ConsultarNFSeRps,
               &TConfigAssinar::ConsultarNFSe, &TConfigAssinar::ConsultarNFSePorFaixa,
               &TConfigAssinar::CancelarNFSe};
  // The shared version 3 messages come first, then the two requests added here. Each path is a
  // suffix of the schema base, so the cancellation's namespace is CNameSpaceSchemasGinfes +
  // "/servico_cancelar_nfse_envio_v03.xsd".
  TEsquemaMensagens e = EsquemaMensagensV3(TTextoFamilia::Fixo(CNameSpaceSchemasGinfes));
  e.Mensagens.push_back({&TConfigMsgDados::ConsultarNFSePorFaixa, "/servico_consultar_nfse_envio_v03.xsd",
                         &TConfigSchemas::ConsultarNFSePorFaixa});
  e.Mensagens.push_back(
      {&TConfigMsgDados::CancelarNFSe, "/servico_cancelar_nfse_envio_v03.xsd", &TConfigSchemas::CancelarNFSe});
  // Has to be set before the move below, after which e no longer holds a usable value.
  e.Validar = false;
  c.Mensagens = std::move(e);
  return f;
}

// Nothing refers to this object by name; constructing it at start-up is what ties the provider
// class to proGinfes.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderGinfes> RegGinfes(proGinfes);

// The code as a number of at least four digits; empty when it is not a number.
std::string CodigoCancelamento(const std::string& ACodigo) {
  // Works on text, so a long code cannot overflow. " 2 " gives "0002", "00012" loses its zeros and
  // gives "0012", "000" gives "0000", "12345" stays as it is, and "2a" gives an empty result.
  const std::string codigo = Trim(ACodigo);
  if (codigo.empty() || OnlyNumber(codigo) != codigo) return {};
  const size_t primeiro = codigo.find_first_not_of('0');
  const std::string numero = primeiro == std::string::npos ? "0" : codigo.substr(primeiro);
  return numero.size() >= 4 ? numero : std::string(4 - numero.size(), '0') + numero;
}

}  // namespace

// Built on the first call and kept until the program ends, so the reference stays valid and all
// instances share one description.
const TFamiliaABRASFv1& TVexaNFSeProviderGinfes::Familia() const {
  static const TFamiliaABRASFv1 f = MontarFamiliaGinfes();
  return f;
}

std::string TVexaNFSeProviderGinfes::DefinirIDCancelamento(std::string_view, std::string_view, std::string_view) {
  return {};
}

void TVexaNFSeProviderGinfes::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  const TInfCancelamento& inf = Response.InfCancelamento();
  // Only a filled code that is not a number is refused here. A missing number or code goes on to
  // the base, which reports it with its own checks.
  if (!inf.NumeroNFSe.empty() && !inf.CodCancelamento.empty() && CodigoCancelamento(inf.CodCancelamento).empty()) {
    AdicionarErro(Response, Cod109, Desc109);
    return;
  }
  // The message has no prefixes; they come back whatever happens.
  TConfigMsgDados& md = ConfigMsgDados();
  // The destructor puts the prefixes back on a normal return and also when the base throws. The
  // struct keeps copies of both strings, so it must be created before they are cleared.
  struct TPrefixos {
    TConfigMsgDados& md;
    std::string Prefixo, PrefixoTS;
    ~TPrefixos() {
      md.Prefixo = Prefixo;
      md.PrefixoTS = PrefixoTS;
    }
  } guardados{md, md.Prefixo, md.PrefixoTS};
  md.Prefixo.clear();
  md.PrefixoTS.clear();
  TVexaNFSeProviderFamiliaV1::PrepararCancelaNFSe(Response);
}

void TVexaNFSeProviderGinfes::GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response,
                                                       TNFSeParamsResponse& Params) {
  const TInfCancelamento& inf = Response.InfCancelamento();
  const TConfigMsgDados& md = ConfigMsgDados();
  // Every element is written with an explicit empty prefix. Only Params.Motivo arrives as finished
  // XML, which is why the prefixes are also cleared in the configuration while the request is
  // prepared.
  const std::string Identificacao = Elemento("", "Numero", Valor(inf.NumeroNFSe)) + IdentificacaoEmitente("") +
                                    Elemento("", "CodigoMunicipio", Valor(ConfigGeral().CodIBGE));
  const std::string InfPedido = Elemento("", "IdentificacaoNfse", Identificacao) +
                                Elemento("", "CodigoCancelamento", CodigoCancelamento(inf.CodCancelamento)) +
                                Params.Motivo;
  // A default namespace passes down to child elements. Pedido therefore has to cancel the root's
  // with an empty xmlns, and InfPedidoCancelamento declares the types namespace, which its own
  // children then inherit.
  const std::string Declaracoes = " xmlns=\"" + md.CancelarNFSe().xmlns + "\" xmlns:xsd=\"" + NameSpaceXsd +
                                  "\" xmlns:xsi=\"" + NameSpaceXsi + "\"";
  Response.ArquivoEnvio = Elemento(
      "", "CancelarNfseEnvio",
      Elemento("", "Pedido", Elemento("", "InfPedidoCancelamento", InfPedido, " xmlns=\"" + md.XmlRps().xmlns + "\""),
               " xmlns=\"\""),
      Declaracoes);
}

void TVexaNFSeProviderGinfes::AssinarCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  // With the switch off, ArquivoEnvio stays unsigned, exactly as it was built.
  if (!ConfigAssinar().CancelarNFSe) return;
  // The element names are passed without a prefix, since they must match the tags
  // GerarMsgDadosCancelaNFSe wrote.
  const TDocElement& doc = ConfigMsgDados().CancelarNFSe();
  AssinarArquivoEnvio(Response, doc.DocElemento, doc.DocElemento, doc.InfElemento, doc.AssinaturaApos);
}

}  // namespace vexa
