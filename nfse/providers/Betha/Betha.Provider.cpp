/*
 * Registers Betha's two providers and describes the service to the ABRASF family code: operations,
 * answer elements, schemas and signatures. In version 1 each Preparar step runs through
 * NoEnvelope, where the inherited step builds the message in Response.ArquivoEnvio and Reembrulhar
 * then exchanges its root for the envelope of the SubVersao. GetSubVersao decides between 1 and
 * all other values for the answer table, the schemas and the envelope. The prefix in
 * ConfigMsgDados is shared state between preparing and signing, so it is cleared at the start of
 * each operation. Version 2.02 needs little more than its table and the lot ID.
 */
#include "Betha.Provider.hpp"

#include <cctype>
#include <functional>

#include "VexaDFe.Conversao.hpp"
#include "VexaNFSeXConversao.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Both providers are registered under proBetha, so the layout version alone tells them apart.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderBetha> RegBetha(proBetha, {ve100});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderBetha202> RegBetha202(proBetha, {ve202});

// ---- Version 1

// The message is the whole body; the answer elements depend on the SubVersao.
TFamiliaABRASFv1 MontarFamiliaBetha(bool ASubVersao1) {
  struct Linha {
    TMetodo Metodo;
    bool Return;  // under "return" with SubVersao 1
    const char* Resposta;
  };
  static const Linha Linhas[] = {
      {tmRecepcionar, false, "EnviarLoteRpsResposta"},
      {tmConsultarSituacao, true, "ConsultarSituacaoLoteRpsResposta"},
      {tmConsultarLote, true, "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorRps, true, "ConsultarNfseRpsResposta"},
      {tmConsultarNFSe, false, "ConsultarNfseResposta"},
      {tmCancelarNFSe, false, "CancelarNfseResposta"},
  };
  TFamiliaABRASFv1 f;
  for (const Linha& l : Linhas) {
    TOperacaoFamilia o{l.Metodo, {}, {}, {}};
    // "return" has to precede the answer's own name: with SubVersao 1 tmConsultarLote gets
    // "return", "ConsultarLoteRpsResposta", otherwise only the second.
    if (ASubVersao1 && l.Return) o.Respostas.emplace_back("return");
    o.Respostas.emplace_back(l.Resposta);
    f.Operacoes.push_back(std::move(o));
  }
  f.Corpo = {ftXml, "", "", crNenhuma};
  f.Limpeza = {TPassoLimpeza(lpCorpoSoap), TPassoLimpeza(lpParseText),
               TPassoLimpeza(lpRemoverPrefixosDesnecessarios), TPassoLimpeza(lpRemoverCaracteresDesnecessarios)};

  TConfigFamiliaABRASF& c = f.Config;
  c.NameSpace = TTextoFamilia::Fixo(NameSpaceBetha);
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe};
  return f;
}

// Name characters of an XML prefix.
bool CaractereDeNome(char c) {
  // The cast is needed because std::isalnum is undefined for negative values, which bytes of
  // accented UTF-8 text have where char is signed.
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.';
}

// Every start and end tag named ADe (with any prefix) renamed to APara; text and
// attribute values are left as they are ('<' never stands in them in well-formed XML).
std::string RenomearElemento(const std::string& AXml, std::string_view ADe, std::string_view APara) {
  std::string r;
  r.reserve(AXml.size());
  size_t ultimo = 0;
  // The end of the previous occurrence: looking back for a prefix stops there, so the
  // text is read once however the occurrences stand.
  size_t anterior = 0;
  for (size_t p = AXml.find(ADe); p != std::string::npos; anterior = p + ADe.size(), p = AXml.find(ADe, anterior)) {
    // q walks back from the name to the '<'. In "</ns2:Nome>" it starts at the N, passes the colon
    // and "ns2", then the slash, and stops just after '<'. An occurrence that does not lead back
    // to '<' is not a tag name.
    size_t q = p;
    if (q > anterior && AXml[q - 1] == ':') {
      --q;
      while (q > anterior && CaractereDeNome(AXml[q - 1])) --q;
    }
    if (q > 0 && AXml[q - 1] == '/') --q;
    // Skipping copies nothing but loses nothing: ultimo stays put, so the skipped text goes out
    // with the next append.
    if (q == 0 || AXml[q - 1] != '<') continue;
    const size_t fim = p + ADe.size();
    // The name must end here, or a longer element name that merely begins with ADe would be
    // renamed too.
    if (fim < AXml.size() && !(std::isspace(static_cast<unsigned char>(AXml[fim])) != 0 || AXml[fim] == '>' ||
                               AXml[fim] == '/'))
      continue;
    // Copies up to p, not q, so the slash and the prefix of the tag are kept and only the local
    // name changes.
    r.append(AXml, ultimo, p - ultimo);
    r += APara;
    ultimo = fim;
  }
  r.append(AXml, ultimo, std::string::npos);
  return r;
}

// ---- Version 2.02

TFamiliaABRASF MontarFamiliaBetha202() {
  // The standard operations as elements "tns:<Operation>", answered under "return"; the
  // action is the operation + "Envio", and three rows are named otherwise by the service.
  TFamiliaABRASF f;
  f.Operacoes = OperacoesPadraoABRASFv2("tns:", "", neOperacao, "return");
  for (TOperacaoFamilia& o : f.Operacoes) {
    // The suffix is added to every row first; the two rows with an action of their own then
    // replace it whole, while the substitution keeps it.
    o.Acao += "Envio";
    if (o.Metodo == tmConsultarNFSePorFaixa) {
      o.Elementos = {"tns:ConsultarNfseFaixa"};
      o.Acao = "ConsultarNfseFaixaEnvio";
    } else if (o.Metodo == tmConsultarNFSePorRps) {
      o.Acao = "ConsultarNfseRpsEnvio";
    } else if (o.Metodo == tmSubstituirNFSe) {
      // The spelling is the service's own and must stay as it is for the answer to be found. Only
      // the last entry changes, so "return" remains before it.
      o.Respostas.back() = "SubstutuirNfseResposta";
    }
  }
  f.Corpo = {ftEscapado, "nfseCabecMsg", "nfseDadosMsg", crNenhuma};
  f.Namespaces = {{"tns", TTextoFamilia::Fixo(NameSpaceBetha)}};
  f.Limpeza = {TPassoLimpeza(lpCorpoSoap), TPassoLimpeza(lpRemoverCaracteresDesnecessarios),
               TPassoLimpeza(lpParseText), TPassoLimpeza(lpRemoverDeclaracaoXML),
               TPassoLimpeza(lpRemoverIdentacao)};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.02";
  c.NameSpace = TTextoFamilia::Fixo(NameSpaceBetha);
  c.Schema = "nfse_v202.xsd";
  c.UseCertificateHTTP = false;
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe};
  return f;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Version 1

std::string TVexaNFSeXWebserviceBetha::TratarXmlRetornado(const std::string& aXML) {
  // The inherited cleaning runs first. The service's spelling is then changed to the name that the
  // operation table lists for the cancellation, without which that answer would not be matched.
  const std::string r = TVexaNFSeXWebserviceFamiliaABRASF::TratarXmlRetornado(aXML);
  if (r.find("CancelarNfseReposta") == std::string::npos) return r;
  return RenomearElemento(r, "CancelarNfseReposta", "CancelarNfseResposta");
}

const TFamiliaABRASFv1& TVexaNFSeProviderBetha::Familia() const {
  // Both tables are built once, on the first call, and handed out by reference; the choice between
  // them is made anew on each call.
  static const TFamiliaABRASFv1 SubVersao1 = MontarFamiliaBetha(true);
  static const TFamiliaABRASFv1 Outras = MontarFamiliaBetha(false);
  return GetSubVersao() == 1 ? SubVersao1 : Outras;
}

void TVexaNFSeProviderBetha::Configuracao() {
  TVexaNFSeProviderFamiliaV1::Configuracao();
  TConfigGeral& g = ConfigGeral();
  g.DetalharServico = true;
  g.Particularidades().PermiteTagOutrasInformacoes = true;

  TConfigMsgDados& md = ConfigMsgDados();
  // Must be the same text as the ARaiz that PrepararConsultaNFSeporRps passes, since Reembrulhar
  // looks for that root literally.
  md.ConsultarNFSeRps().DocElemento = "ConsultarNfsePorRpsEnvio";
  // The RPS is signed alone and sent in the lot: in the namespace it has there.
  if (GetSubVersao() != 1) md.XmlRps().xmlns.clear();

  if (GetSubVersao() == 1) {
    // One schema serves SubVersao 1, so the schemas per operation below are set only for the
    // others.
    SetNomeXSD("nfse_betha_v01.xsd");
    return;
  }
  SetNomeXSD("***");
  TConfigSchemas& s = ConfigSchemas();
  s.Recepcionar = "servico_enviar_lote_rps_envio_v01.xsd";
  s.ConsultarSituacao = "servico_consultar_situacao_lote_rps_envio_v01.xsd";
  s.ConsultarLote = "servico_consultar_lote_rps_envio_v01.xsd";
  s.ConsultarNFSeRps = "servico_consultar_nfse_rps_envio_v01.xsd";
  s.ConsultarNFSe = "servico_consultar_nfse_envio_v01.xsd";
  s.CancelarNFSe = "servico_cancelar_nfse_envio_v01.xsd";
}

void TVexaNFSeProviderBetha::Reembrulhar(TNFSeWebserviceResponse& Response, const std::string& ARaiz,
                                         const std::string& ARaizSimples) {
  // After an error in the inherited step the message is left untouched and the prefix stays empty.
  if (Response.Erros().Count() > 0) return;
  // A reference to the member that is overwritten below, so the content has to be copied into
  // conteudo before either assignment.
  const std::string& envio = Response.ArquivoEnvio;
  const std::string inicio = "<" + ARaiz + " xmlns=\"" + NameSpaceBetha + "\">";
  const std::string fim = "</" + ARaiz + ">";
  std::string conteudo;
  // The start tag must match character for character, xmlns included. For a CancelarNfseEnvio root
  // around "<Pedido/>", conteudo becomes "<Pedido/>"; without a match it stays empty. The length
  // test below keeps the subtraction from wrapping around.
  const size_t i = envio.find(inicio);
  const size_t f = envio.rfind(fim);
  if (i != std::string::npos && f != std::string::npos && f >= i + inicio.size())
    conteudo = envio.substr(i + inicio.size(), f - i - inicio.size());

  if (GetSubVersao() == 1) {
    // The default namespace on the root also covers the unprefixed content, which puts the whole
    // message in Betha's namespace.
    Response.ArquivoEnvio =
        "<" + ARaizSimples + " xmlns=\"" + NameSpaceBetha + "\">" + conteudo + "</" + ARaizSimples + ">";
    return;
  }
  // Here only the root is in Betha's namespace, as in "<ns3:EnviarLoteRpsEnvio xmlns:ns3=...>";
  // unprefixed children stay in no namespace, the context in which the RPS was signed.
  const std::string raiz = std::string(PrefixoEnvelopeBetha) + ":" + ARaiz;
  Response.ArquivoEnvio = "<" + raiz + " xmlns:" + PrefixoEnvelopeBetha + "=\"" + NameSpaceBetha + "\">" + conteudo +
                          "</" + raiz + ">";
  // The signing step names the signed element with the prefix.
  ConfigMsgDados().Prefixo = PrefixoEnvelopeBetha;
}

void TVexaNFSeProviderBetha::NoEnvelope(TNFSeWebserviceResponse& Response, const std::function<void()>& APreparar,
                                        const std::string& ARaiz, const std::string& ARaizSimples) {
  // A previous operation may have left the envelope's prefix.
  ConfigMsgDados().Prefixo.clear();
  // Has to run before Reembrulhar, which works on the message and the errors this step leaves in
  // Response.
  APreparar();
  Reembrulhar(Response, ARaiz, ARaizSimples);
}

void TVexaNFSeProviderBetha::PrepararEmitir(TNFSeEmiteResponse& Response) {
  NoEnvelope(Response, [&] { TVexaNFSeProviderFamiliaV1::PrepararEmitir(Response); }, "EnviarLoteRpsEnvio",
             "EnviarLoteRpsEnvio");
}

void TVexaNFSeProviderBetha::PrepararConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) {
  NoEnvelope(Response, [&] { TVexaNFSeProviderFamiliaV1::PrepararConsultaSituacao(Response); },
             "ConsultarSituacaoLoteRpsEnvio", "ConsultarSituacaoLoteRpsEnvio");
}

void TVexaNFSeProviderBetha::PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  NoEnvelope(Response, [&] { TVexaNFSeProviderFamiliaV1::PrepararConsultaLoteRps(Response); },
             "ConsultarLoteRpsEnvio", "ConsultarLoteRpsEnvio");
}

void TVexaNFSeProviderBetha::PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  // The one operation whose root name depends on the SubVersao: ConsultarNfseRpsEnvio with 1,
  // ConsultarNfsePorRpsEnvio with the prefix otherwise.
  NoEnvelope(Response, [&] { TVexaNFSeProviderFamiliaV1::PrepararConsultaNFSeporRps(Response); },
             "ConsultarNfsePorRpsEnvio", "ConsultarNfseRpsEnvio");
}

void TVexaNFSeProviderBetha::PrepararConsultaNFSe(TNFSeConsultaNFSeResponse& Response) {
  NoEnvelope(Response, [&] { TVexaNFSeProviderFamiliaV1::PrepararConsultaNFSe(Response); }, "ConsultarNfseEnvio",
             "ConsultarNfseEnvio");
}

// Every SubVersao but 1 sends the Pedido inside the prefixed envelope, which it gets
// here, before it is signed: wrapping a signed Pedido would change what was signed.
void TVexaNFSeProviderBetha::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  NoEnvelope(Response, [&] { TVexaNFSeProviderFamiliaV1::PrepararCancelaNFSe(Response); }, "CancelarNfseEnvio",
             "CancelarNfseEnvio");
}

// Expects PrepararCancelaNFSe to have run, as that puts the envelope around the Pedido and sets
// the prefix used to name the signed element.
void TVexaNFSeProviderBetha::AssinarCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  if (!ConfigAssinar().CancelarNFSe) return;
  const TDocElement& doc = ConfigMsgDados().CancelarNFSe();
  AssinarArquivoEnvio(Response, doc.DocElemento, doc.DocElemento, doc.InfElemento);
}

std::string TVexaNFSeProviderBetha::CondicaoPagToStr(TnfseCondicaoPagamento t) {
  // Text and value are paired by position, and StrToCondicaoPag repeats both lists: a new
  // condition goes into the same place in all four. The writer takes an empty result as "no code".
  return EnumeradoToStr(t, {"A_VISTA", "NA_APRESENTACAO", "A_PRAZO", "CARTAO_DEBITO", "CARTAO_CREDITO"},
                        {cpAVista, cpNaApresentacao, cpAPrazo, cpCartaoDebito, cpCartaoCredito});
}

TnfseCondicaoPagamento TVexaNFSeProviderBetha::StrToCondicaoPag(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, {"A_VISTA", "NA_APRESENTACAO", "A_PRAZO", "CARTAO_DEBITO", "CARTAO_CREDITO"},
                        {cpAVista, cpNaApresentacao, cpAPrazo, cpCartaoDebito, cpCartaoCredito});
}

// ---------------------------------------------------------------------------------------
// Version 2.02

const TFamiliaABRASF& TVexaNFSeProviderBetha202::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaBetha202();
  return f;
}

std::string TVexaNFSeProviderBetha202::DefinirIDLote(std::string_view ID) {
  const std::string& ident = ConfigGeral().Identificador;
  if (ident.empty()) return {};
  // The leading space lets the attribute follow an element name directly: with the identifier
  // "Id", lot 7 gives ' Id="lote7"'. Without an identifier no attribute is written.
  return " " + ident + "=\"lote" + std::string(ID) + "\"";
}

}  // namespace vexa
