/*
 * Fits the shared ABRASF version 2 provider to Giss 2.04 by supplying a family description and
 * choosing namespace prefixes for each request. Every preparation method first sets the prefix
 * pair its message needs and then calls the base: none for sending and substituting, "ns3" and
 * "ns4" for queries and a plain cancellation. The pair lives in the provider's configuration and
 * is not restored afterwards, so the order of those two steps matters. Two message builders are
 * replaced as well: the query by range changes the prefix of its group, and the cancellation is
 * written out in full.
 */
#include "Giss.Provider.hpp"

#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

using abrasf::Elemento;
using abrasf::Valor;

namespace {

TFamiliaABRASF MontarFamiliaGiss() {
  // Starts from the common version 2 description, so whatever is not assigned below keeps its
  // default there.
  TFamiliaABRASF f = FamiliaPadraoABRASFv2();
  // Replaces the whole default list of cleaning steps instead of adding to it.
  f.Limpeza = {TPassoLimpeza(lpCorpoSoap), TPassoLimpeza(lpRemoverCaracteresDesnecessarios),
               TPassoLimpeza(lpParseTextAnsi), TPassoLimpeza(lpRemoverDeclaracaoXML),
               TPassoLimpeza(lpRemoverPrefixosDesnecessarios)};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.04";
  c.ModoEnvio = meLoteAssincrono;
  c.ConsultaPorFaixaPreencherNumNfseFinal = true;
  // Names the requests to sign as pointers to members. Both the single RPS and the lot are listed,
  // as are the queries, the cancellation and the substitution.
  c.Assinar = {&TConfigAssinar::Rps,
               &TConfigAssinar::LoteRps,
               &TConfigAssinar::ConsultarLote,
               &TConfigAssinar::ConsultarNFSeRps,
               &TConfigAssinar::ConsultarNFSePorFaixa,
               &TConfigAssinar::ConsultarNFSeServicoPrestado,
               &TConfigAssinar::ConsultarNFSeServicoTomado,
               &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe,
               &TConfigAssinar::SubstituirNFSe};

  TEsquemaMensagens e;
  // The base address comes from the catalogue, not from a constant, and the paths below are
  // suffixes of it: the cancellation's namespace is that base followed by
  // "/cancelar-nfse-envio-v2_04.xsd".
  e.Base = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoXMLNameSpace);
  // Each entry pairs a message with its path and its schema setting. XmlRps has no schema setting
  // because it holds the shared types and is not a request of its own.
  e.Mensagens = {
      {&TConfigMsgDados::XmlRps, "/tipos-v2_04.xsd"},
      {&TConfigMsgDados::LoteRps, "/enviar-lote-rps-envio-v2_04.xsd", &TConfigSchemas::Recepcionar},
      {&TConfigMsgDados::LoteRpsSincrono, "/enviar-lote-rps-sincrono-envio-v2_04.xsd",
       &TConfigSchemas::RecepcionarSincrono},
      {&TConfigMsgDados::GerarNFSe, "/gerar-nfse-envio-v2_04.xsd", &TConfigSchemas::GerarNFSe},
      {&TConfigMsgDados::ConsultarLote, "/consultar-lote-rps-envio-v2_04.xsd", &TConfigSchemas::ConsultarLote},
      {&TConfigMsgDados::ConsultarNFSeRps, "/consultar-nfse-rps-envio-v2_04.xsd", &TConfigSchemas::ConsultarNFSeRps},
      {&TConfigMsgDados::ConsultarNFSePorFaixa, "/consultar-nfse-faixa-envio-v2_04.xsd",
       &TConfigSchemas::ConsultarNFSePorFaixa},
      {&TConfigMsgDados::ConsultarNFSeServicoPrestado, "/consultar-nfse-servico-prestado-envio-v2_04.xsd",
       &TConfigSchemas::ConsultarNFSeServicoPrestado},
      {&TConfigMsgDados::ConsultarNFSeServicoTomado, "/consultar-nfse-servico-tomado-envio-v2_04.xsd",
       &TConfigSchemas::ConsultarNFSeServicoTomado},
      {&TConfigMsgDados::CancelarNFSe, "/cancelar-nfse-envio-v2_04.xsd", &TConfigSchemas::CancelarNFSe},
      {&TConfigMsgDados::SubstituirNFSe, "/substituir-nfse-envio-v2_04.xsd", &TConfigSchemas::SubstituirNFSe},
  };
  e.VersaoCabecalho = "2.04";
  e.CaminhoCabecalho = "/cabecalho-v2_04.xsd";
  c.Mensagens = std::move(e);
  return f;
}

// Constructing this object at start-up ties the provider class to proGiss; nothing else here uses
// its name.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderGiss204> RegGiss(proGiss);

}  // namespace

// Built once on first use and shared by all instances; callers get a reference that lasts as long
// as the program.
const TFamiliaABRASF& TVexaNFSeProviderGiss204::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaGiss();
  return f;
}

void TVexaNFSeProviderGiss204::Configuracao() {
  TVexaNFSeProviderFamilia::Configuracao();
  // Set after the base configuration has run, so that the base cannot overwrite it.
  ConfigMsgDados().GerarPrestadorLoteRps = true;
}

void TVexaNFSeProviderGiss204::IniciarOperacao() {
  TVexaNFSeProviderFamilia::IniciarOperacao();
  // Whether requests are validated stays the user's choice.
  const bool validar = ConfigSchemas().Validar;
  // The message scheme carries a validation flag of its own, hence the value saved before this
  // call and put back after it. The dereference relies on MontarFamiliaGiss having filled
  // Mensagens.
  AplicarEsquemaMensagens(*Familia().Config.Mensagens);
  ConfigSchemas().Validar = validar;
}

// Changes the configuration itself, and the pair stays until the next call: after a query the
// prefixes are still "ns3" and "ns4". Any new preparation method must therefore set its own pair
// before calling the base.
void TVexaNFSeProviderGiss204::DefinirPrefixos(const char* AMensagem, const char* ATipos) {
  ConfigMsgDados().Prefixo = AMensagem;
  ConfigMsgDados().PrefixoTS = ATipos;
}

std::string TVexaNFSeProviderGiss204::AtributosFilhosLote() const {
  // The lot is written without prefixes, so its children can only enter the types namespace
  // through a default xmlns of their own.
  return " xmlns=\"" + Valor(ConfigMsgDados().XmlRps().xmlns) + "\"";
}

void TVexaNFSeProviderGiss204::PrepararEmitir(TNFSeEmiteResponse& Response) {
  // Must come before the base call, which would otherwise build the lot with prefixes left over
  // from an earlier query.
  DefinirPrefixos("", "");
  TVexaNFSeProviderFamilia::PrepararEmitir(Response);
}

void TVexaNFSeProviderGiss204::PrepararSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response) {
  DefinirPrefixos("", "");
  TVexaNFSeProviderFamilia::PrepararSubstituiNFSe(Response);
}

void TVexaNFSeProviderGiss204::PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  // "ns3" marks the message elements and "ns4" the types; the other queries below use the same
  // pair.
  DefinirPrefixos("ns3", "ns4");
  TVexaNFSeProviderFamilia::PrepararConsultaLoteRps(Response);
}

void TVexaNFSeProviderGiss204::PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  DefinirPrefixos("ns3", "ns4");
  TVexaNFSeProviderFamilia::PrepararConsultaNFSeporRps(Response);
}

void TVexaNFSeProviderGiss204::PrepararConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) {
  DefinirPrefixos("ns3", "ns4");
  TVexaNFSeProviderFamilia::PrepararConsultaNFSeporFaixa(Response);
}

void TVexaNFSeProviderGiss204::PrepararConsultaNFSeServicoPrestado(TNFSeConsultaNFSeResponse& Response) {
  DefinirPrefixos("ns3", "ns4");
  TVexaNFSeProviderFamilia::PrepararConsultaNFSeServicoPrestado(Response);
}

void TVexaNFSeProviderGiss204::PrepararConsultaNFSeServicoTomado(TNFSeConsultaNFSeResponse& Response) {
  DefinirPrefixos("ns3", "ns4");
  TVexaNFSeProviderFamilia::PrepararConsultaNFSeServicoTomado(Response);
}

void TVexaNFSeProviderGiss204::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  // The cancellation a substitution carries is part of that request: without prefixes,
  // as the substitution (it is built before the substitution's own preparation).
  if (PedidoDeSubstituicao(Response))
    DefinirPrefixos("", "");
  else
    DefinirPrefixos("ns3", "ns4");
  TVexaNFSeProviderFamilia::PrepararCancelaNFSe(Response);
}

// Moves the range group from the types prefix to the message prefix before the base wraps it: with
// the pair set for this query, "<ns4:" becomes "<ns3:" and "</ns4:" becomes "</ns3:". The test for
// an empty Prefixo2 is essential. Without it the search text would be a bare "<", and the message
// prefix would be inserted into every tag, turning "</" into "<ns3:/".
void TVexaNFSeProviderGiss204::GerarMsgDadosConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response,
                                                                 TNFSeParamsResponse& Params) {
  // The group's values are escaped: every "<" is a tag, start or end.
  if (!Params.Prefixo2.empty())
    for (const std::string a : {"<", "</"})
      Params.Xml = FastStringReplace(Params.Xml, a + Params.Prefixo2, a + Params.Prefixo, rfReplaceAll);
  TVexaNFSeProviderFamilia::GerarMsgDadosConsultaNFSeporFaixa(Response, Params);
}

void TVexaNFSeProviderGiss204::GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response,
                                                        TNFSeParamsResponse& Params) {
  // M is the prefix of the message elements and T that of the types. Both are empty inside a
  // substitution, and Elemento is then called with no prefix.
  const std::string& M = Params.Prefixo;
  const std::string& T = Params.Prefixo2;
  const TInfCancelamento& inf = Response.InfCancelamento();
  // Params.Serie and Params.CodigoVerificacao are spliced in as finished XML, so an empty one adds
  // nothing. The order of this concatenation is the order of the elements in the message.
  const std::string Identificacao = Elemento(T, "Numero", Valor(inf.NumeroNFSe)) + Params.Serie +
                                    IdentificacaoEmitente(T) +
                                    Elemento(T, "CodigoMunicipio", std::to_string(ContextoFamilia().CodigoMunicipio)) +
                                    Params.CodigoVerificacao;
  const std::string InfPedido = Elemento(T, "IdentificacaoNfse", Identificacao) +
                                Elemento(T, "CodigoCancelamento", Valor(inf.CodCancelamento)) + Params.Motivo;
  // A substitution's cancellation is signed in the namespace of the substitution that
  // will hold it, so that its signature still verifies there.
  const std::string NameSpace = PedidoDeSubstituicao(Response)
                                    ? " xmlns=\"" + Valor(ConfigMsgDados().SubstituirNFSe().xmlns) + "\""
                                    : Params.NameSpace;
  // The namespace goes on the root and Pedido inherits it, so a signature made over Pedido depends
  // on the choice above. Params.IdAttr belongs on InfPedidoCancelamento, the element that carries
  // the request's data.
  Response.ArquivoEnvio = Elemento(
      M, "CancelarNfseEnvio", Elemento(M, "Pedido", Elemento(T, "InfPedidoCancelamento", InfPedido, Params.IdAttr)),
      NameSpace);
}

}  // namespace vexa
