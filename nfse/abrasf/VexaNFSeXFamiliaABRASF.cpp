/*
 * Runs the web services of the ABRASF layouts from tables of data: a TFamiliaABRASF lists the
 * operations, the body's shape, the namespaces, the credentials and the clean-up steps, and one
 * client class follows it. A call goes from a named operation to Chamar, which finds the
 * operation's row, wraps the message, and hands body, action and answer tags to Executar.
 * DefinirMsgEnvio shapes the request by client type, and TratarXmlRetornado runs the clean-up
 * steps over the answer. FOperacao, set by Chamar, is shared state: GetNamespaces and
 * DocumentoInternoReparado read it, so Chamar must set it before they run.
 */
#include "VexaNFSeXFamiliaABRASF.hpp"

#include <algorithm>
#include <cctype>

#include "VexaNFSeXABRASFComum.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

#include "VexaPaginaHtml.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// The host (with its port) of an absolute URI ("https://nfse.cidade.gov.br:8443/ws"
// gives "nfse.cidade.gov.br:8443"); empty without one.
std::string HostDoURI(std::string_view AURI) {
  const std::string uri = Trim(std::string(AURI));
  const size_t inicio = uri.find("//");
  if (inicio == std::string::npos) return {};
  // The search starts after the two slashes, so they do not end the host. With "//h:8443?wsdl",
  // inicio is 0 and fim is 8, and the 6 characters from position 2 give "h:8443".
  const size_t fim = uri.find_first_of("/?#", inicio + 2);
  return uri.substr(inicio + 2, fim == std::string::npos ? std::string::npos : fim - inicio - 2);
}

}  // namespace

// The two texts of ATexto change meaning with the origin: literals per environment, the name of a
// parameter, a path to append, or what goes before and after a host. A null Enderecos,
// EnderecosProducao or Params gives an empty text, so an incomplete context does not crash here.
std::string TContextoFamilia::Resolver(const TTextoFamilia& ATexto) const {
  switch (ATexto.Origem) {
    case TTextoFamilia::toFixo: return ATexto.Producao;
    case TTextoFamilia::toPorAmbiente: return Producao ? ATexto.Producao : ATexto.Homologacao;
    case TTextoFamilia::toCatalogoNameSpace: return Enderecos ? Enderecos->NameSpace : std::string();
    case TTextoFamilia::toCatalogoSoapAction: return Enderecos ? Enderecos->SoapAction : std::string();
    case TTextoFamilia::toCatalogoXMLNameSpace: return Enderecos ? Enderecos->XMLNameSpace : std::string();
    // Reads the production addresses even when the context is not in production, unlike the case
    // above, which follows Enderecos.
    case TTextoFamilia::toCatalogoXMLNameSpaceProducao:
      return EnderecosProducao ? EnderecosProducao->XMLNameSpace : std::string();
    case TTextoFamilia::toParametro: return Params ? Params->ValorParametro(ATexto.Producao) : std::string();
    // Production uses the literal; outside it the text is the catalogue's NameSpace.
    case TTextoFamilia::toFixoCatalogoHom:
      return Producao ? ATexto.Producao : (Enderecos ? Enderecos->NameSpace : std::string());
    // Producao holds a parameter's name here, while Homologacao is a literal returned as it
    // stands.
    case TTextoFamilia::toParametroEmProducao:
      if (!Producao) return ATexto.Homologacao;
      return Params ? Params->ValorParametro(ATexto.Producao) : std::string();
    case TTextoFamilia::toNameSpaceNoHost:
      return Enderecos ? NameSpaceNoHost(Enderecos->NameSpace, ATexto.Producao) : std::string();
    // Without a host the whole text is dropped, so a prefix and a suffix are not joined around a
    // gap. With "urn:", the host "h:8443" and "/ws" the result is "urn:h:8443/ws".
    case TTextoFamilia::toHostDoEndereco: {
      const std::string host = Enderecos ? HostDoURI(Enderecos->Recepcionar) : std::string();
      return host.empty() ? std::string() : ATexto.Producao + host + ATexto.Homologacao;
    }
  }
  return {};
}

// Counterpart of Resolver: gives the name of the catalogue field or parameter that the text comes
// from, and an empty name for literals. A new origin in Resolver needs a case here too, or it
// falls into the default and has no name.
std::string TContextoFamilia::NomeCatalogo(const TTextoFamilia& ATexto) const {
  switch (ATexto.Origem) {
    case TTextoFamilia::toCatalogoNameSpace: return "NameSpace";
    case TTextoFamilia::toCatalogoSoapAction: return "SoapAction";
    case TTextoFamilia::toCatalogoXMLNameSpace: return "XMLNameSpace";
    case TTextoFamilia::toCatalogoXMLNameSpaceProducao: return "XMLNameSpace";
    case TTextoFamilia::toParametro:
    case TTextoFamilia::toParametroEmProducao: return ATexto.Producao;
    // In production Resolver takes the literal, so there is no catalogue field to name.
    case TTextoFamilia::toFixoCatalogoHom: return Producao ? std::string() : "NameSpace";
    case TTextoFamilia::toNameSpaceNoHost: return "NameSpace";
    case TTextoFamilia::toHostDoEndereco: return "Recepcionar";
    default: return {};
  }
}

// The first row with the method wins, so a duplicate further down is unreachable. The pointer goes
// into Operacoes and is valid only while that vector is not changed; null means that the family
// does not offer the method, which Chamar reports.
const TOperacaoFamilia* TFamiliaABRASF::Operacao(TMetodo AMetodo) const {
  for (const TOperacaoFamilia& o : Operacoes)
    if (o.Metodo == AMetodo) return &o;
  return nullptr;
}

// One step of one of the types is enough; an empty family list or an empty ATipos gives false.
bool TFamiliaABRASF::TemLimpeza(std::initializer_list<TTipoLimpeza> ATipos) const {
  return std::any_of(Limpeza.begin(), Limpeza.end(), [&](const TPassoLimpeza& p) {
    return std::find(ATipos.begin(), ATipos.end(), p.Tipo) != ATipos.end();
  });
}

namespace {

// Every operation of the standard wrappers of both versions.
struct TLinhaPadrao {
  TMetodo Metodo;
  // Element name for neRequisicao; the other naming forms build the element from Acao.
  const char* Elemento;
  // Serves twice: as the tail of the SOAP action and as the operation's element name.
  const char* Acao;
  // Local name of the answer element, without a prefix.
  const char* Resposta;
};
// The names are written out because one cannot be derived from another: RecepcionarLoteRps is
// answered by EnviarLoteRpsResposta, and ConsultarNfsePorFaixa by ConsultarNfseFaixaResposta.
constexpr TLinhaPadrao LinhasPadrao[] = {
    {tmRecepcionar, "RecepcionarLoteRpsRequest", "RecepcionarLoteRps", "EnviarLoteRpsResposta"},
    {tmRecepcionarSincrono, "RecepcionarLoteRpsSincronoRequest", "RecepcionarLoteRpsSincrono",
     "EnviarLoteRpsSincronoResposta"},
    {tmGerar, "GerarNfseRequest", "GerarNfse", "GerarNfseResposta"},
    {tmConsultarSituacao, "ConsultarSituacaoLoteRpsRequest", "ConsultarSituacaoLoteRps",
     "ConsultarSituacaoLoteRpsResposta"},
    {tmConsultarLote, "ConsultarLoteRpsRequest", "ConsultarLoteRps", "ConsultarLoteRpsResposta"},
    {tmConsultarNFSePorFaixa, "ConsultarNfsePorFaixaRequest", "ConsultarNfsePorFaixa", "ConsultarNfseFaixaResposta"},
    {tmConsultarNFSePorRps, "ConsultarNfsePorRpsRequest", "ConsultarNfsePorRps", "ConsultarNfseRpsResposta"},
    {tmConsultarNFSe, "ConsultarNfseRequest", "ConsultarNfse", "ConsultarNfseResposta"},
    {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestadoRequest", "ConsultarNfseServicoPrestado",
     "ConsultarNfseServicoPrestadoResposta"},
    {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomadoRequest", "ConsultarNfseServicoTomado",
     "ConsultarNfseServicoTomadoResposta"},
    {tmCancelarNFSe, "CancelarNfseRequest", "CancelarNfse", "CancelarNfseResposta"},
    {tmSubstituirNFSe, "SubstituirNfseRequest", "SubstituirNfse", "SubstituirNfseResposta"},
};

// The rows of the methods AMetodos, in the table's order.
std::vector<TOperacaoFamilia> OperacoesPadrao(std::initializer_list<TMetodo> AMetodos,
                                              std::string_view PrefixoElemento,
                                              std::optional<std::string_view> PrefixoAcao, TNomeElementoPadrao ANome,
                                              std::string_view RespostaExterna) {
  std::vector<TOperacaoFamilia> r;
  r.reserve(AMetodos.size());
  for (const TLinhaPadrao& l : LinhasPadrao) {
    // Walking the table and not AMetodos is what fixes the order and avoids repeated rows. A
    // method asked for that has no row in the table is left out silently.
    if (std::find(AMetodos.begin(), AMetodos.end(), l.Metodo) == AMetodos.end()) continue;
    // For tmGerar with the prefix "nfse:", neRequisicao gives "nfse:GerarNfseRequest", neOperacao
    // gives "nfse:GerarNfse" and neOperacaoMinuscula gives "nfse:gerarNfse".
    std::string elemento = ANome == neRequisicao ? l.Elemento : l.Acao;
    // The arithmetic needs an ASCII capital as first letter, which each Acao in the table has; a
    // new row must keep to that.
    if (ANome == neOperacaoMinuscula) elemento[0] = static_cast<char>(elemento[0] - 'A' + 'a');
    TOperacaoFamilia o{l.Metodo, {std::string(PrefixoElemento) + elemento}, {}, {}};
    // No prefix at all and an empty prefix differ: the first leaves the action empty, the second
    // gives the bare operation name.
    if (PrefixoAcao) o.Acao = std::string(*PrefixoAcao) + l.Acao;
    // The outer answer element, when there is one, is listed ahead of the layout's own.
    if (!RespostaExterna.empty()) o.Respostas.emplace_back(RespostaExterna);
    o.Respostas.emplace_back(l.Resposta);
    r.push_back(std::move(o));
  }
  return r;
}

}  // namespace

// Version 2 has the synchronous batch, the range query and the queries of services provided and
// taken, but neither tmConsultarSituacao nor tmConsultarNFSe.
std::vector<TOperacaoFamilia> OperacoesPadraoABRASFv2(std::string_view PrefixoElemento,
                                                      std::optional<std::string_view> PrefixoAcao,
                                                      TNomeElementoPadrao ANome, std::string_view RespostaExterna) {
  return OperacoesPadrao({tmRecepcionar, tmRecepcionarSincrono, tmGerar, tmConsultarLote, tmConsultarNFSePorFaixa,
                          tmConsultarNFSePorRps, tmConsultarNFSeServicoPrestado, tmConsultarNFSeServicoTomado,
                          tmCancelarNFSe, tmSubstituirNFSe},
                         PrefixoElemento, PrefixoAcao, ANome, RespostaExterna);
}

// Version 1 keeps the batch status query and the plain NFS-e query, and has no synchronous batch,
// range query or substitution.
std::vector<TOperacaoFamilia> OperacoesPadraoABRASFv1(std::string_view PrefixoElemento,
                                                      std::optional<std::string_view> PrefixoAcao,
                                                      TNomeElementoPadrao ANome, std::string_view RespostaExterna) {
  return OperacoesPadrao({tmRecepcionar, tmGerar, tmConsultarSituacao, tmConsultarLote, tmConsultarNFSePorRps,
                          tmConsultarNFSe, tmCancelarNFSe},
                         PrefixoElemento, PrefixoAcao, ANome, RespostaExterna);
}

// The "/" is the separator between AcaoBase and the operation name, since GetSoapAction adds none:
// GerarNfse is called with the namespace followed by "/GerarNfse".
TFamiliaABRASF FamiliaPadraoABRASFv2() {
  TFamiliaABRASF f;
  f.Operacoes = OperacoesPadraoABRASFv2("nfse:", "/");
  f.AcaoBase = TTextoFamilia::Fixo(CNameSpaceWebServiceABRASF);
  f.Namespaces = {{"nfse", TTextoFamilia::Fixo(CNameSpaceWebServiceABRASF)}};
  return f;
}

TFamiliaABRASF FamiliaDefABRASFv2() {
  TFamiliaABRASF f;
  f.Operacoes = OperacoesPadraoABRASFv2("def:", std::nullopt, neOperacao, "");
  // The 4 is the length of "def:", so the prefix and this number must change together.
  // "def:GerarNfse" gives "GerarNfseReturn", which goes ahead of "GerarNfseResposta" in the answer
  // tags.
  for (TOperacaoFamilia& o : f.Operacoes)
    o.Respostas.insert(o.Respostas.begin(), o.Elementos.front().substr(4) + "Return");
  // Header and data travel as escaped text inside their own elements, and no credentials are
  // added.
  f.Corpo = {ftEscapado, "Nfsecabecmsg", "Nfsedadosmsg", crNenhuma};
  f.Namespaces = {{"def", TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace)}};
  return f;
}

// Returned as member pointers so that a caller can go through the switches of one object in a loop
// instead of naming each of them again.
std::vector<bool TVexaNFSeXServicosDispobilizados::*> ServicosForaDoLoteAssincrono() {
  using S = TVexaNFSeXServicosDispobilizados;
  return {&S::EnviarLoteSincrono,       &S::EnviarUnitario,         &S::ConsultarFaixaNfse,
          &S::ConsultarServicoPrestado, &S::ConsultarServicoTomado, &S::SubstituirNfse};
}

// The paths all begin with a slash, and CabecalhoEsquema joins base and path as they are, so ABase
// should come without a slash at its end.
TEsquemaMensagens EsquemaMensagensV3(TTextoFamilia ABase) {
  TEsquemaMensagens e;
  e.Base = std::move(ABase);
  e.Prefixo = "ns3";
  e.PrefixoTS = "ns4";
  // Each row ties a message's configuration to the path of its schema and, where there is one, to
  // the schema setting of the operation. The first row, for the RPS itself, names no such setting.
  e.Mensagens = {
      {&TConfigMsgDados::XmlRps, "/tipos_v03.xsd"},
      {&TConfigMsgDados::LoteRps, "/servico_enviar_lote_rps_envio_v03.xsd", &TConfigSchemas::Recepcionar},
      {&TConfigMsgDados::ConsultarSituacao, "/servico_consultar_situacao_lote_rps_envio_v03.xsd",
       &TConfigSchemas::ConsultarSituacao},
      {&TConfigMsgDados::ConsultarLote, "/servico_consultar_lote_rps_envio_v03.xsd", &TConfigSchemas::ConsultarLote},
      {&TConfigMsgDados::ConsultarNFSeRps, "/servico_consultar_nfse_rps_envio_v03.xsd",
       &TConfigSchemas::ConsultarNFSeRps},
      {&TConfigMsgDados::ConsultarNFSe, "/servico_consultar_nfse_envio_v03.xsd", &TConfigSchemas::ConsultarNFSe},
  };
  e.PrefixoCabecalho = "ns2";
  e.VersaoCabecalho = "3";
  e.CaminhoCabecalho = "/cabecalho_v03.xsd";
  return e;
}

// Writes the header in one of two forms. With a prefix such as "ns2" and version "3", only the
// root is qualified and versaoDados belongs to no namespace; without a prefix the default
// namespace covers both elements. The version appears twice, as attribute and as content, and goes
// in unescaped, so it must be plain text.
std::string CabecalhoEsquema(const TEsquemaMensagens& AEsquema, const std::string& ABase) {
  const std::string& P = AEsquema.PrefixoCabecalho;
  const std::string& V = AEsquema.VersaoCabecalho;
  const std::string ns = ParseText(ABase + AEsquema.CaminhoCabecalho, false);
  if (P.empty())
    return "<cabecalho versao=\"" + V + "\" xmlns=\"" + ns + "\"><versaoDados>" + V + "</versaoDados></cabecalho>";
  return "<" + P + ":cabecalho versao=\"" + V + "\" xmlns:" + P + "=\"" + ns + "\"><versaoDados>" + V +
         "</versaoDados></" + P + ":cabecalho>";
}

TFamiliaABRASF FamiliaMensagemXmlABRASFv2() {
  TFamiliaABRASF f;
  f.Operacoes = OperacoesPadraoABRASFv2("nfse:", std::nullopt, neOperacao, "");
  // Only the request element differs from the standard table here: the row keeps its answer name,
  // and its action is empty as in the other rows.
  for (TOperacaoFamilia& o : f.Operacoes)
    if (o.Metodo == tmConsultarNFSePorFaixa) o.Elementos = {"nfse:ConsultarNfseFaixa"};
  // With no header tag the header is not sent, and with no data tag the message's XML stands
  // directly inside the operation's element.
  f.Corpo = {ftXml, "", "", crNenhuma};
  f.Namespaces = {{"nfse", TTextoFamilia::Fixo(CNameSpaceWebServiceABRASF)}};
  return f;
}

// Replaces the body, the namespaces, the action base and the clean-up list of a family already
// built, and leaves its operations alone. Call it before any adjustment of those parts, or the
// adjustment is lost.
void UsarCorpoInputXML(TFamiliaABRASF& AFamilia, const TTextoFamilia& ANameSpaceServico) {
  AFamilia.Corpo = {ftEscapado, "", "inputXML", crNenhuma};
  // The empty prefix makes this a default namespace. Declared on the operation's element, it also
  // covers the unprefixed inputXML inside it.
  AFamilia.Namespaces = {{"", ANameSpaceServico}};
  AFamilia.NamespacesNoElemento = true;
  AFamilia.AcaoBase = ANameSpaceServico;
  // A well-formed answer is read as received; the walk decodes "outputXML" one level.
  AFamilia.Limpeza = {TPassoLimpeza(lpCorpoSoap), TPassoLimpeza(lpParseText)};
}

// Keeps what comes before the path and puts ACaminho in the path's place: "//h/a/b" with "/c"
// gives "//h/c". The caller supplies the leading slash, and an empty address gives an empty text,
// not a lone path.
std::string NameSpaceNoHost(std::string_view AURI, std::string_view ACaminho) {
  const std::string uri = Trim(std::string(AURI));
  if (uri.empty()) return {};
  const size_t inicioHost = uri.find("//");
  // Skipping two characters steps over the slashes in front of the host, where the search would
  // otherwise stop. With no slash after the host the result is npos, and substr then keeps the
  // whole text.
  const size_t fimHost = uri.find('/', inicioHost == std::string::npos ? 0 : inicioHost + 2);
  return uri.substr(0, fimHost) + std::string(ACaminho);
}

// Replaces ADe only inside start tags, so the same characters in element content survive: changing
// "u" to "v" touches an attribute value "u" but not a text "u" between tags.
std::string TrocarNasMarcas(const std::string& AXml, std::string_view ADe, std::string_view APara) {
  // An empty ADe would match at each position without moving forward, and the inner loop would not
  // end.
  if (ADe.empty()) return AXml;
  std::string r;
  r.reserve(AXml.size() + 64);
  size_t p = 0;
  while (p < AXml.size()) {
    const size_t abre = AXml.find('<', p);
    if (abre == std::string::npos) break;
    size_t fecha = AXml.find('>', abre);
    // A tag that is not closed runs to the end of the text, so the loop still finishes and nothing
    // is lost.
    if (fecha == std::string::npos) fecha = AXml.size();
    r.append(AXml, p, abre - p);
    const std::string_view marca(AXml.data() + abre, fecha - abre);
    // Only start tags carry declarations (no end tag, declaration, comment or CDATA).
    if (marca.size() > 1 && std::isalpha(static_cast<unsigned char>(marca[1])) != 0) {
      // The scan goes on after the replaced piece in the source and does not reread what it wrote,
      // so an APara that contains ADe is not expanded again.
      for (size_t i = 0; i < marca.size();) {
        if (marca.compare(i, ADe.size(), ADe) == 0) {
          r.append(APara);
          i += ADe.size();
        } else {
          r += marca[i++];
        }
      }
    } else {
      r.append(marca);
    }
    // Resumes on the closing bracket itself, which marca left out; it is copied with the text
    // before the next tag or with the tail.
    p = fecha;
  }
  // Copies what follows the last tag, or the whole text when it has no tag.
  r.append(AXml, std::min(p, AXml.size()), std::string::npos);
  return r;
}

namespace {

// A credential or other single value as element text.
using abrasf::Valor;

// Escaped and CDATA forms carry the document as a string that the service decodes; ftXml makes it
// part of the request's own tree, and ftConteudoDaRaiz does the same without its root element.
std::string TextoNaForma(TFormaTexto Forma, const std::string& ATexto) {
  switch (Forma) {
    case ftEscapado: return EscaparTextoXml(ATexto);
    case ftCDATA: return IncluirCDATASeguro(ATexto);
    case ftXml: return ATexto;
    case ftConteudoDaRaiz: return ConteudoDaRaiz(ATexto);
  }
  return ATexto;
}

// Tag is repeated in the end tag, so it must be a bare name without attributes. Conteudo goes in
// as it is and must already have been put into its form.
std::string ElementoSimples(const std::string& Tag, const std::string& Conteudo) {
  return "<" + Tag + ">" + Conteudo + "</" + Tag + ">";
}

}  // namespace

std::string ConteudoDaRaiz(const std::string& AXml) { return SepararRaiz(AXml).Conteudo; }

// The elements have no prefix, so they take the default namespace in force where
// MontarCorpoFamilia places them, right after the data.
std::string BlocoUsuarioSenha(std::string_view AUsuario, std::string_view ASenha) {
  return "<username>" + Valor(AUsuario) + "</username><password>" + Valor(ASenha) + "</password>";
}

// The XML is a string value of the object, so its quotes and line breaks are left to the JSON
// writer; escaping it beforehand would change what the service decodes.
std::string CorpoJsonUsuarioSenha(std::string_view AMensagem, std::string_view AUsuario, std::string_view ASenha) {
  TVexaJSONObject j;
  j.AddPair("xml", AMensagem).AddPair("usuario", AUsuario).AddPair("senha", ASenha);
  return j.ToJSON();
}

// The block declares wsse and wsu itself but not soapenv, so it can stand only inside an envelope
// that declares that prefix.
std::string BlocoWSSecurity(std::string_view AUsuario, std::string_view ASenha) {
  return std::string("<wsse:Security soapenv:mustUnderstand=\"1\" xmlns:wsse=\"") + CNameSpaceWSSecurityExt +
         "\" xmlns:wsu=\"" + CNameSpaceWSSecurityUtil + "\">" +
         "<wsse:UsernameToken wsu:Id=\"UsernameToken-18\">" + "<wsse:Username>" + Valor(AUsuario) +
         "</wsse:Username>" + "<wsse:Password Type=\"" + CTipoSenhaWSSecurityTexto + "\">" + Valor(ASenha) +
         "</wsse:Password>" + "</wsse:UsernameToken></wsse:Security>";
}

// Builds start tags, header, data, credentials and end tags in that order. With the elements "a"
// and "b" the result is "b" nested in "a", everything else sits inside "b", and the declarations
// are on "a".
std::string MontarCorpoFamilia(const TFamiliaABRASF& AFamilia, const TOperacaoFamilia& AOperacao,
                               const std::string& ADeclaracoes, const std::string& ACabecalho,
                               const std::string& AMSG, const std::string& ACredenciais) {
  // An operation's own body replaces the family's as a whole; its empty fields are not filled from
  // the family.
  const TCorpoFamilia& c = AOperacao.Corpo ? *AOperacao.Corpo : AFamilia.Corpo;
  std::string abre, fecha;
  for (size_t i = 0; i < AOperacao.Elementos.size(); ++i) {
    const std::string& e = AOperacao.Elementos[i];
    // The outermost element alone gets the declarations, and the inner ones inherit them.
    abre += "<" + e + (i == 0 && !ADeclaracoes.empty() ? " " + ADeclaracoes : std::string()) + ">";
    // Each end tag goes in front of those already gathered, which closes the elements in reverse
    // order.
    fecha = "</" + e + ">" + fecha;
  }
  std::string corpo = abre;
  if (!c.TagCabecalho.empty()) corpo += ElementoSimples(c.TagCabecalho, TextoNaForma(c.Forma, ACabecalho));
  const std::string dados = TextoNaForma(c.Forma, AMSG);
  corpo += c.TagDados.empty() ? dados : ElementoSimples(c.TagDados, dados);
  // Credentials arrive as finished markup, so they skip the form applied to header and data.
  corpo += ACredenciais;
  return corpo + fecha;
}

// Applies one step to a text without looking at the steps around it; TratarXmlRetornado decides
// whether a step is to run at all.
std::string AplicarLimpeza(const TPassoLimpeza& APasso, const std::string& aXML) {
  switch (APasso.Tipo) {
    // Finding the body needs the client's own parsing, which TratarXmlRetornado does itself, so
    // there is nothing to do here.
    case lpCorpoSoap: return aXML;
    // A declaration that is not well-formed is no declaration to take out: it stays, and the
    // text stays unreadable as a parse of it says.
    case lpRemoverDeclaracaoXML: return RemoverDeclaracaoBemFormada(aXML);
    case lpInserirDeclaracaoXML: return InserirDeclaracaoXMLSeNecessario(aXML);
    // A UTF-8 answer is read where it is: the conditional form would copy it whole first
    // (an answer may be tens of megabytes).
    case lpConverteANSItoUTF8:
      return IsValidUtf8(aXML) ? ConverteANSItoUTF8(aXML) : ConverteANSItoUTF8(AnsiToNativeString(aXML));
    case lpRemoverCDATA: return RemoverCDATA(aXML);
    // Entities are never decoded by text: an escaped document is decoded one level by the
    // parser; here only references XML does not know are mended.
    case lpParseText: return TextoParaLeitura(aXML);
    // An answer that is not UTF-8 is read as Windows-1252.
    case lpParseTextAnsi:
      return IsValidUtf8(aXML) ? TextoParaLeitura(aXML) : TextoParaLeitura(AnsiToNativeString(aXML));
    case lpRemoverPrefixosDesnecessarios: return RemoverPrefixosDesnecessarios(aXML);
    case lpRemoverCaracteresDesnecessarios: return RemoverCaracteresDesnecessarios(aXML);
    case lpRemoverIdentacao: return RemoverIdentacao(aXML);
    case lpTrocar:
      // Quando is a condition on the whole text, not on the place of the match: with De "a" and
      // Quando "b", "aa" stays as it is, and in "ab" the "a" is replaced.
      if (APasso.De.empty() || (!APasso.Quando.empty() && aXML.find(APasso.Quando) == std::string::npos)) return aXML;
      return FastStringReplace(aXML, APasso.De, APasso.Para, rfReplaceAll);
    case lpPaginaHtml: {
      // Other answers pass unchanged, so a family can list the step alongside those for its usual
      // XML.
      if (!EhPaginaHtml(aXML)) return aXML;
      // De means something else in this step: the HTML element that holds the message, "h1" when
      // none is given. The page's title is the second choice.
      std::string mensagem = TextoElementoHtml(aXML, APasso.De.empty() ? "h1" : APasso.De);
      if (mensagem.empty()) mensagem = TextoElementoHtml(aXML, "title");
      // A page that says nothing is still no answer of the layout.
      if (mensagem.empty()) mensagem = "O serviço respondeu com uma página HTML sem mensagem.";
      return ListaMensagemRetornoTexto(mensagem);
    }
  }
  return aXML;
}

// Gives a plain text the shape of the layout's error list, so it can be read like any other
// rejection. The text is escaped because an "&" or "<" in it would make the list unreadable; code
// and correction stay empty.
std::string ListaMensagemRetornoTexto(std::string_view AMensagem) {
  return "<a><ListaMensagemRetorno><MensagemRetorno><Codigo></Codigo><Mensagem>" + EscaparTextoXml(AMensagem) +
         "</Mensagem><Correcao></Correcao></MensagemRetorno></ListaMensagemRetorno></a>";
}

// ---------------------------------------------------------------------------------------

TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF(TVexaDFe* AOwner, TMetodo AMetodo,
                                                                         const std::string& AURL,
                                                                         const TFamiliaABRASF& AFamilia,
                                                                         TContextoFamilia AContexto)
    : TVexaNFSeXWebserviceSoap11(AOwner, AMetodo, AURL), FFamilia(AFamilia), FContexto(std::move(AContexto)) {
  // The client type is the index, so the entries must follow the order of the enum's values, and a
  // new type needs an entry here.
  static constexpr const char* MimePadrao[] = {"text/xml", "application/soap+xml", "application/xml",
                                               "application/json"};
  const TClienteFamilia& k = FFamilia.Cliente;
  FPMimeType = k.MimeType.empty() ? MimePadrao[k.Tipo] : k.MimeType;
}

// Only the SOAP types use an envelope. The two REST types ignore the action, the SOAP header and
// the namespaces they are given.
std::string TVexaNFSeXWebserviceFamiliaABRASF::DefinirMsgEnvio(const std::string& Message,
                                                                 const std::string& SoapAction,
                                                                 const std::string& SoapHeader,
                                                                 const std::vector<std::string>& Namespaces) {
  switch (FFamilia.Cliente.Tipo) {
    case TClienteFamilia::tcSoap11: break;
    case TClienteFamilia::tcSoap12: {
      std::string r = EnvelopeSoap(CSoap12EnvelopeNS, Message, SoapHeader, Namespaces);
      PrepararHttpClient();
      // SOAP 1.2 has no separate SOAPAction header: the action is a parameter of the media type.
      FPMimeType += ";action=\"" + SoapAction + "\"";
      return r;
    }
    // The message is the whole request here, so what MontarCorpo produced is sent without further
    // wrapping.
    case TClienteFamilia::tcRest: PrepararHttpClient(); return Message;
    case TClienteFamilia::tcRestJson: {
      // The user and the password are required (the provider's message names the one missing).
      std::string usuario, senha;
      ObterCredenciais(usuario, senha);
      PrepararHttpClient();
      return CorpoJsonUsuarioSenha(Message, usuario, senha);
    }
  }
  return TVexaNFSeXWebserviceSoap11::DefinirMsgEnvio(Message, SoapAction, SoapHeader, Namespaces);
}

bool TVexaNFSeXWebserviceFamiliaABRASF::SoRespondeDocumentos() const { return true; }

// False for tcRestJson too: JSON is how that type wraps its request, while its answer goes through
// the same XML clean-up steps.
bool TVexaNFSeXWebserviceFamiliaABRASF::LeJson() const { return false; }

// Follows the clean-up list, since lpPaginaHtml is the step that turns a page into a message list.
bool TVexaNFSeXWebserviceFamiliaABRASF::LePaginaHtml() const { return FFamilia.TemLimpeza({lpPaginaHtml}); }

// The REST types have no envelope to open, so the response is already the body.
std::string TVexaNFSeXWebserviceFamiliaABRASF::GetSoapBody(const std::string& Response) {
  if (FFamilia.Cliente.Tipo == TClienteFamilia::tcRest || FFamilia.Cliente.Tipo == TClienteFamilia::tcRestJson)
    return Response;
  return TVexaNFSeXWebserviceSoap11::GetSoapBody(Response);
}

std::vector<std::string> TVexaNFSeXWebserviceFamiliaABRASF::GetNamespaces() {
  // An operation's own list replaces the family's; the two are not merged. The choice depends on
  // FOperacao, and while that is null the family's list applies. A prefix "nfse" gives an
  // xmlns:nfse attribute, an empty one gives plain xmlns.
  const std::vector<TDeclaracaoNS>& declaracoes =
      FOperacao != nullptr && FOperacao->Namespaces ? *FOperacao->Namespaces : FFamilia.Namespaces;
  std::vector<std::string> r;
  r.reserve(declaracoes.size());
  for (const TDeclaracaoNS& d : declaracoes)
    r.push_back("xmlns" + (d.Prefixo.empty() ? std::string() : ":" + d.Prefixo) + "=\"" +
                ParseText(FContexto.Resolver(d.URI), false) + "\"");
  return r;
}

// No separator is added, so a slash must already be in one of the two parts. A row with an empty
// action sends the base alone.
std::string TVexaNFSeXWebserviceFamiliaABRASF::GetSoapAction(const TOperacaoFamilia& AOperacao) {
  return FContexto.Resolver(FFamilia.AcaoBase) + AOperacao.Acao;
}

std::vector<std::string> TVexaNFSeXWebserviceFamiliaABRASF::GetResponseTags(const TOperacaoFamilia& AOperacao) {
  return AOperacao.Respostas;
}

// The counterpart of the test in MontarCorpo: WS-Security goes into the SOAP header and user and
// password into the body, so credentials are not sent in both places.
std::string TVexaNFSeXWebserviceFamiliaABRASF::GetCabecalhoSoap() {
  return FFamilia.Corpo.Credenciais == crWSSecurity ? GetDadosUsuario() : std::string();
}

// Chamar passes the header through here before it builds the body, so a change made here reaches
// each operation.
std::string TVexaNFSeXWebserviceFamiliaABRASF::CabecalhoDaRequisicao(const std::string& ACabecalho) {
  return ACabecalho;
}

// The credential type is read from the family's body, not from an operation's own, so a row that
// overrides Corpo does not change how the user is identified.
std::string TVexaNFSeXWebserviceFamiliaABRASF::GetDadosUsuario() {
  const TVexaNFSeXWebserviceDados d = Dados();
  switch (FFamilia.Corpo.Credenciais) {
    case crNenhuma: return {};
    case crUsuarioSenhaNoCorpo: return BlocoUsuarioSenha(d.WSUser, d.WSSenha);
    case crWSSecurity: return BlocoWSSecurity(d.WSUser, d.WSSenha);
  }
  return {};
}

std::string TVexaNFSeXWebserviceFamiliaABRASF::MontarCorpo(const TOperacaoFamilia& AOperacao,
                                                             const std::string& ACabecalho, const std::string& AMSG) {
  std::string declaracoes;
  // The operation's setting, when present, wins over the family's. Chamar tests the same condition
  // to leave the envelope's list empty; the two must stay alike, or the declarations would appear
  // twice or not at all.
  if (AOperacao.NamespacesNoElemento.value_or(FFamilia.NamespacesNoElemento))
    for (const std::string& d : GetNamespaces()) declaracoes += (declaracoes.empty() ? "" : " ") + d;
  const std::string credenciais =
      FFamilia.Corpo.Credenciais == crUsuarioSenhaNoCorpo ? GetDadosUsuario() : std::string();
  return MontarCorpoFamilia(FFamilia, AOperacao, declaracoes, ACabecalho, AMSG, credenciais);
}

// Common path of all the operations: finds the row, records it, builds the body and sends it.
// ACaption serves only to name the operation in the error for a missing row.
std::string TVexaNFSeXWebserviceFamiliaABRASF::Chamar(TMetodo AMetodo, const char* ACaption,
                                                        const std::string& ACabecalho, const std::string& AMSG) {
  const TOperacaoFamilia* op = FFamilia.Operacao(AMetodo);
  // This call must not return, because the pointer is dereferenced further down.
  if (op == nullptr) NaoImplementado(ACaption);
  FPMsgOrig = AMSG;
  // Must come before the body is built: GetNamespaces chooses its list by this field, and
  // DocumentoInternoReparado later checks the answer's root against it.
  FOperacao = op;
  const std::string corpo = MontarCorpo(*op, CabecalhoDaRequisicao(ACabecalho), AMSG);
  const std::vector<std::string> ns =
      op->NamespacesNoElemento.value_or(FFamilia.NamespacesNoElemento) ? std::vector<std::string>() : GetNamespaces();
  const std::string acao = GetSoapAction(*op);
  return Executar(acao, corpo, GetCabecalhoSoap(), GetResponseTags(*op), ns);
}

namespace {

// The steps that leave a well-formed answer's document as it is.
bool PassoMantemDocumento(TTipoLimpeza ATipo) {
  // Steps outside this list, such as lpTrocar and lpParseText, are skipped on an answer that is
  // already well-formed, so a replacement listed there acts only on broken ones.
  return ATipo == lpCorpoSoap || ATipo == lpRemoverDeclaracaoXML || ATipo == lpInserirDeclaracaoXML ||
         ATipo == lpConverteANSItoUTF8;
}

// Whether the text's first processing instruction, if it has any, is an XML declaration
// at its very start that names no encoding or UTF-8: the conversion to UTF-8 and the
// removal of the declaration then change nothing the parser reads differently.
bool SoDeclaracaoUTF8NoInicio(std::string_view ATexto) {
  const size_t inicio = ATexto.find("<?");
  if (inicio == std::string_view::npos) return true;
  // The length test protects the read of position 5, and the space required there keeps out other
  // instructions whose names merely begin with "xml".
  if (inicio != 0 || ATexto.size() < 6 || ATexto.substr(0, 5) != "<?xml" ||
      !std::isspace(static_cast<unsigned char>(ATexto[5])))
    return false;
  const size_t fim = ATexto.find("?>");
  if (fim == std::string_view::npos) return false;
  // Lowered so that "UTF-8" and "utf-8" compare alike below.
  const std::string declaracao = LowerCase(std::string(ATexto.substr(0, fim)));
  const size_t enc = declaracao.find("encoding");
  if (enc == std::string::npos) return true;
  // Steps over the 8 letters of "encoding", then over blanks and the equals sign, to reach the
  // opening quote.
  size_t i = enc + 8;
  while (i < declaracao.size() && (std::isspace(static_cast<unsigned char>(declaracao[i])) || declaracao[i] == '='))
    ++i;
  if (i >= declaracao.size() || (declaracao[i] != '"' && declaracao[i] != '\'')) return false;
  // The closing quote must be the same character as the opening one, as XML allows either kind.
  const size_t aspa = declaracao.find(declaracao[i], i + 1);
  if (aspa == std::string::npos) return false;
  // For encoding = "UTF-8" the name is "utf-8" and the answer true; for "ISO-8859-1" it is false,
  // and the conversion has to run.
  const std::string nome = declaracao.substr(i + 1, aspa - i - 1);
  return nome == "utf-8" || nome == "utf8";
}

// Whether the answer is to be read as UTF-8: the declaration at its start, if it has one,
// names no other encoding (a carried document's further in is not the answer's).
bool LeUTF8(std::string_view AResposta) {
  // A text of blanks alone gives npos, which min turns into the text's size: the result is an
  // empty view instead of an exception.
  const std::string_view t = AResposta.substr(std::min(AResposta.find_first_not_of(" \t\r\n"), AResposta.size()));
  if (t.substr(0, 5) != "<?xml") return true;
  const size_t fim = t.find("?>");
  // The closing "?>" is kept in the piece because the function called looks for it. A declaration
  // that does not end counts as not UTF-8.
  return fim != std::string_view::npos && SoDeclaracaoUTF8NoInicio(t.substr(0, fim + 2));
}

}  // namespace

std::string TVexaNFSeXWebserviceFamiliaABRASF::TratarXmlRetornado(const std::string& aXML) {
  // Each step takes the text the one before left; the answer is copied only where a step
  // changes it.
  std::string r;
  // Points at the answer as received until a step produces text, and at r from then on; comparing
  // the two addresses tells whether a copy has already been made.
  const std::string* atual = &aXML;
  // Set at the first step that rewrites text: whether the answer is XML as it stands
  // (known without parsing again when it is the body element just parsed).
  std::optional<bool> bemFormado;
  // The conversion to UTF-8 and the removal of the declaration, on an answer that is
  // already UTF-8 in Windows-1252's range with at most a leading UTF-8 declaration,
  // change nothing but that declaration. Ahead of the SOAP body step they are held back:
  // when the body element is found in the answer as received, it is what they would
  // have given, and the answer is not copied for them; otherwise (or when another step
  // comes first) they are applied, in order, as listed.
  std::vector<const TPassoLimpeza*> adiados;
  // Both checks read the answer, so each is made when first needed and its result kept.
  std::optional<bool> soDeclaracao, inalterado;
  // Holding back is possible only while the text is still the one received, because both checks
  // were made on aXML and say nothing about a rewritten text.
  auto Adiavel = [&](const TPassoLimpeza& p) {
    if (atual != &aXML || (p.Tipo != lpConverteANSItoUTF8 && p.Tipo != lpRemoverDeclaracaoXML)) return false;
    if (!soDeclaracao) soDeclaracao = SoDeclaracaoUTF8NoInicio(aXML);
    if (!*soDeclaracao) return false;
    if (p.Tipo == lpRemoverDeclaracaoXML) return true;
    if (!inalterado) inalterado = InalteradoViaAnsi(aXML);
    return *inalterado;
  };
  auto AplicarAdiados = [&] {
    for (const TPassoLimpeza* a : adiados) {
      r = AplicarLimpeza(*a, *atual);
      atual = &r;
    }
    adiados.clear();
  };
  // With the steps convert, remove declaration, SOAP body and lpParseText on a UTF-8 envelope, the
  // first two are held back, the body is found in the answer as received and they are dropped, and
  // lpParseText is skipped because the body is well-formed.
  for (const TPassoLimpeza& p : FFamilia.Limpeza) {
    if (Adiavel(p)) {
      adiados.push_back(&p);
      continue;
    }
    if (!adiados.empty()) {
      if (p.Tipo == lpCorpoSoap) {
        std::string corpo = TVexaNFSeXWebserviceSoap11::TratarXmlRetornado(aXML);
        // Otherwise the attempt is discarded, and the body step runs again below on the text that
        // the held-back steps leave.
        if (EhCorpoAnalisado(corpo)) {
          adiados.clear();
          r = std::move(corpo);
          atual = &r;
          continue;
        }
      }
      // Reached before any other step, so the listed order holds even for steps that were held
      // back.
      AplicarAdiados();
    }
    if (p.Tipo == lpCorpoSoap) {
      // A text an earlier step made is this step's own: handed over, not copied.
      r = atual == &r ? CorpoSoapDoTexto(std::move(r)) : TVexaNFSeXWebserviceSoap11::TratarXmlRetornado(*atual);
      atual = &r;
      continue;
    }
    if (p.Tipo == lpPaginaHtml) {
      // A page ends the clean-up: the message list made from it is final, and the remaining steps
      // do not touch it.
      if (EhPaginaHtml(*atual)) return AplicarLimpeza(p, *atual);
      continue;
    }
    if (!PassoMantemDocumento(p.Tipo)) {
      // Decided once and kept. An answer found broken gets all the remaining mending steps, even
      // if one of them already made it well-formed.
      if (!bemFormado) {
        bemFormado = EhCorpoAnalisado(*atual) || XmlBemFormado(*atual);
        // Bytes that are not UTF-8 where UTF-8 is read (the clean-up reads none as
        // Windows-1252) are not mended: taking out a line break could join them into a
        // character that was never sent. The answer is unreadable, whatever carries the
        // document, as a parse of it says.
        if (!*bemFormado && !FFamilia.TemLimpeza({lpConverteANSItoUTF8, lpParseTextAnsi}) && !IsValidUtf8(*atual) &&
            LeUTF8(aXML)) {
          TVexaXmlDocument documento;
          documento.LoadFromXml(*atual);  // raises with the parser's message
        }
      }
      if (*bemFormado) continue;
    }
    // The body element as received has no declaration of its own: a "<?xml" in it is a
    // carried document's, which is read where it stands (without it when it cannot be
    // read with it: RetiraPrimeiraDeclaracao), and the body's parse stays the answer's
    // one parse.
    if (p.Tipo == lpRemoverDeclaracaoXML && EhCorpoAnalisado(*atual)) continue;
    if (p.Tipo == lpRemoverDeclaracaoXML && atual == &r) {
      // The text is already this step's own: the declaration is taken out where it is.
      const std::string declaracao = ObtemDeclaracaoXML(r);
      // Same rule as in AplicarLimpeza, a malformed declaration stays, but without building a
      // second copy of the text.
      if (!declaracao.empty() && DeclaracaoBemFormada(declaracao)) r.erase(r.find(declaracao), declaracao.size());
      continue;
    }
    r = AplicarLimpeza(p, *atual);
    atual = &r;
  }
  // Steps still held back when the list ends have to be applied, as in a list that ends with the
  // removal of the declaration.
  AplicarAdiados();
  if (atual == &r) return r;
  return aXML;
}

bool TVexaNFSeXWebserviceFamiliaABRASF::RetiraPrimeiraDeclaracao() const {
  return FFamilia.TemLimpeza({lpRemoverDeclaracaoXML});
}

// Tries to mend a document carried inside the answer that could not be read, and gives it back
// only if a step changed it, it now parses, and its root is an expected answer. An empty result
// means that nothing was repaired. Unlike in TratarXmlRetornado, no step is skipped for text that
// is well-formed.
std::string TVexaNFSeXWebserviceFamiliaABRASF::DocumentoInternoReparado(const TVexaXmlNode& ARaiz) const {
  std::string r = DocumentoInternoIlegivel(ARaiz);
  if (r.empty()) return {};
  bool mudou = false;
  for (const TPassoLimpeza& p : FFamilia.Limpeza) {
    // These two concern the answer as a whole, not a document carried within it.
    if (p.Tipo == lpCorpoSoap || p.Tipo == lpPaginaHtml) continue;
    std::string passo = AplicarLimpeza(p, r);
    // Compared before the move below, which leaves passo without its text.
    mudou = mudou || passo != r;
    r = std::move(passo);
  }
  // With no change, another parse would meet the same text as before.
  if (!mudou) return {};
  // What the parser decoded is UTF-8, whatever the declaration in front of it says (one
  // further in is no declaration to take out: it leaves the document unreadable).
  if (StartsStr("<?", TrimLeft(r))) r = RemoverDeclaracaoBemFormada(r);
  TVexaXmlDocument documento;
  try {
    documento.LoadFromXml(r, true);
  } catch (const std::exception&) {
    // A failed repair is no error of its own, so the parser's exception stops here.
    return {};
  }
  // Only the answer element of the operation replaces the answer.
  const TVexaXmlNode* raiz = documento.Root();
  if (raiz == nullptr || FOperacao == nullptr) return {};
  // The local name is compared, so a prefix on the root does not matter: a root
  // "ns2:GerarNfseResposta" matches "GerarNfseResposta".
  for (const std::string& nome : FOperacao->Respostas)
    if (raiz->LocalName() == nome) return r;
  return {};
}

// Each method differs only in its TMetodo and its caption, so both must match the method's name; a
// wrong TMetodo would silently send another operation.
#define QV_OPERACAO_FAMILIA(Metodo, TM, Caption)                                                               \
  std::string TVexaNFSeXWebserviceFamiliaABRASF::Metodo(const std::string& ACabecalho, const std::string& AMSG) { \
    return Chamar(TM, Caption, ACabecalho, AMSG);                                                              \
  }
// Methods outside the standard tables, such as GerarToken or EnviarEvento, are defined here as
// well. They work for a family that adds a row for them and otherwise end in NaoImplementado.
QV_OPERACAO_FAMILIA(Recepcionar, tmRecepcionar, "Recepcionar")
QV_OPERACAO_FAMILIA(ConsultarLote, tmConsultarLote, "Consultar Lote")
QV_OPERACAO_FAMILIA(ConsultarSituacao, tmConsultarSituacao, "Consultar Situação")
QV_OPERACAO_FAMILIA(ConsultarNFSePorRps, tmConsultarNFSePorRps, "Consultar NFSe Por RPS")
QV_OPERACAO_FAMILIA(ConsultarNFSe, tmConsultarNFSe, "Consultar NFSe")
QV_OPERACAO_FAMILIA(ConsultarNFSePorChave, tmConsultarNFSePorChave, "Consultar NFSe Por Chave")
QV_OPERACAO_FAMILIA(ConsultarNFSePorFaixa, tmConsultarNFSePorFaixa, "Consultar NFSe Por Faixa")
QV_OPERACAO_FAMILIA(ConsultarNFSeServicoPrestado, tmConsultarNFSeServicoPrestado, "Consultar Serviço Prestado NFSe")
QV_OPERACAO_FAMILIA(ConsultarNFSeServicoTomado, tmConsultarNFSeServicoTomado, "Consultar Serviço Tomado NFSe")
QV_OPERACAO_FAMILIA(ConsultarLinkNFSe, tmConsultarLinkNFSe, "Consultar Link NFSe")
QV_OPERACAO_FAMILIA(Cancelar, tmCancelarNFSe, "Cancelar")
QV_OPERACAO_FAMILIA(GerarNFSe, tmGerar, "Gerar NFSe")
QV_OPERACAO_FAMILIA(RecepcionarSincrono, tmRecepcionarSincrono, "Recepcionar Síncrono")
QV_OPERACAO_FAMILIA(SubstituirNFSe, tmSubstituirNFSe, "Substituir NFSe")
QV_OPERACAO_FAMILIA(GerarToken, tmGerarToken, "Gerar Token")
QV_OPERACAO_FAMILIA(AbrirSessao, tmAbrirSessao, "Abrir Sessão")
QV_OPERACAO_FAMILIA(FecharSessao, tmFecharSessao, "Fechar Sessão")
QV_OPERACAO_FAMILIA(TesteEnvio, tmTeste, "Teste Envio")
QV_OPERACAO_FAMILIA(EnviarEvento, tmEnviarEvento, "Enviar Evento")
QV_OPERACAO_FAMILIA(ConsultarEvento, tmConsultarEvento, "Consultar Evento")
QV_OPERACAO_FAMILIA(ConsultarDFe, tmConsultarDFe, "Consultar DFe")
QV_OPERACAO_FAMILIA(ConsultarParam, tmConsultarParam, "Consultar Parâmetro")
QV_OPERACAO_FAMILIA(ConsultarSeqRps, tmConsultarSeqRps, "Consultar Sequencial RPS")
QV_OPERACAO_FAMILIA(ObterDANFSE, tmObterDANFSE, "Obter DANFSE")
#undef QV_OPERACAO_FAMILIA

}  // namespace vexa
