/*
 * Talks to the CTA service with plain XML messages: a lot of RPS to send and a cancellation by
 * NFS-e number. Each message carries a security key hashed from the issuer's CNPJ, access key and
 * the moment of issue, so that moment is taken once and used for both key and message. The client
 * sends the message and turns the answer, XML or plain text, into a document. The provider then
 * collects the service's messages, fills the response and its summaries, and matches each returned
 * NFS-e with an invoice of the component.
 */
#include "CTA.Provider.hpp"

#include <cmath>
#include <string_view>

#include "CTA.GravarXml.hpp"
#include "CTA.LerXml.hpp"
#include "VexaCertStore.hpp"
#include "VexaClock.hpp"
#include "VexaDFe.Conversao.hpp"
#include "VexaDFeSSL.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// Nothing in this file calls this object; constructing it ties proCTA to the provider class.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderCTA200> RegCTA(proCTA);

// The type-of-taxation codes; a code of several rows reads as the last one.
constexpr std::string_view kCodigosTributacao[] = {"0", "1", "2", "2", "2", "2", "3", "3", "4", "5"};
// Read in parallel with the codes above: entry n of one belongs to entry n of the other, so a row
// must be added to or removed from both at the same position.
constexpr TTipoTributacaoRPS kTributacoes[] = {ttTribnoMun,         ttTribforaMun,        ttTribnoMunIsento,
                                               ttTribforaMunIsento, ttTribnoMunImune,     ttTribforaMunImune,
                                               ttTribnoMunSuspensa, ttTribforaMunSuspensa, ttSimplesNacional,
                                               ttRetidonoMun};

// An element whose text is a value of the outside world: escaped.
std::string Elemento(const char* Tag, const std::string& Valor) {
  // The tag is written as given and therefore has to be a valid element name; the value alone is
  // escaped.
  return std::string("<") + Tag + ">" + abrasf::Valor(Valor) + "</" + Tag + ">";
}

// The date of "data_nfse" and the time of "hora_nfse" of ANode.
TDateTime DataHoraNota(const TVexaXmlNode* ANode) {
  // A TDateTime holds days in its whole part and the time of day in its fraction. Taking one part
  // from each avoids counting a day that the parsed time may carry: a date of 45000 and a time of
  // 0.5 give 45000.5, noon of that day.
  const TDateTime data = LerData(ANode, "data_nfse", tcDatVcto);
  const TDateTime hora = LerData(ANode, "hora_nfse", tcHor);
  return std::trunc(data) + (hora - std::trunc(hora));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

TVexaNFSeXWebserviceCTA200::TVexaNFSeXWebserviceCTA200(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                                                       const std::string& AMethod)
    : TVexaNFSeXWebserviceMulti2(AOwner, AMetodo, AURL, AMethod, "text/xml") {}

// The steps depend on their order: the SOAP body is taken out, then the encoding is settled, and
// only then is the text inspected or parsed.
std::string TVexaNFSeXWebserviceCTA200::TratarXmlRetornado(const std::string& aXML) {
  std::string r = GetSoapBody(aXML);
  // An answer in the service's code page is read as such.
  if (!IsValidUtf8(r)) r = AnsiToNativeString(r);
  // Without a closing tag the answer is taken as plain text. It is wrapped as "mensagem" under
  // "a", the names the two answer readers pass to ProcessarMensagemErros, so the text ends up as
  // an error of the operation.
  if (r.find("</") == std::string::npos)
    return "<a><mensagem><codigo></codigo><Mensagem>" + EscaparTextoXml(Trim(r)) +
           "</Mensagem><Correcao></Correcao></mensagem></a>";
  r = Trim(RemoverDeclaracaoXML(r));
  // XML is kept as it came; the text steps only mend an answer that is not XML.
  if (XmlBemFormado(r)) return r;
  // Runs from the innermost call outwards: indentation, unneeded characters, broken references,
  // then the outer blanks.
  return Trim(RepararReferenciasXml(RemoverCaracteresDesnecessarios(RemoverIdentacao(r))));
}

std::string TVexaNFSeXWebserviceCTA200::GerarPrefixoArquivo() {
  return SafeFileName(TVexaNFSeXWebserviceMulti2::GerarPrefixoArquivo());
}

// Common path of both operations, which differ in the element that is looked for in the answer.
// The message is kept in FPMsgOrig before it is sent.
std::string TVexaNFSeXWebserviceCTA200::Enviar(const std::string& AMSG, const std::string& ARetorno) {
  FPMsgOrig = AMSG;
  return Executar("", AMSG, {ARetorno}, {});
}

std::string TVexaNFSeXWebserviceCTA200::Recepcionar(const std::string&, const std::string& AMSG) {
  return Enviar(AMSG, "Informacoes");
}

std::string TVexaNFSeXWebserviceCTA200::Cancelar(const std::string&, const std::string& AMSG) {
  return Enviar(AMSG, "GerarNfseResposta");
}

// ---------------------------------------------------------------------------------------
// Provider

void TVexaNFSeProviderCTA200::Configuracao() {
  // The base's defaults come first, since the lines below overwrite part of them.
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  g.UseCertificateHTTP = false;
  g.ModoEnvio = meLoteAssincrono;
  g.DetalharServico = true;
  g.ConsultaLote = false;
  g.ConsultaNFSe = false;
  // The issuer is identified by the access key, which goes into ChaveSeguranca, so neither the
  // messages nor the connection ask for a certificate.
  g.Autenticacao().RequerCertificado = false;
  g.Autenticacao().RequerChaveAcesso = true;
  g.ServicosDisponibilizados().EnviarLoteAssincrono = true;
  g.ServicosDisponibilizados().CancelarNfse = true;
  g.Particularidades().PermiteTagOutrasInformacoes = true;
  g.Particularidades().PermiteMaisDeUmServico = true;
  TConfigWebServices& ws = GetConfigWebServices();
  ws.VersaoDados = "2.00";
  ws.VersaoAtrib = "2.00";
  ws.AtribVerLote = "versao";
  // The messages are built without a namespace, in line with the writer's "Rps" document.
  SetXmlNameSpace("");
  GetConfigSchemas().Validar = false;
}

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderCTA200::CriarGeradorXml(TNFSe& ANFSe) {
  // shared_from_this needs the provider to be held by a shared_ptr already. The writer keeps a
  // plain pointer to ANFSe, so the invoice has to outlive it; the same holds for the reader below.
  auto w = TNFSeWClass::Criar<TNFSeW_CTA200>(shared_from_this());
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderCTA200::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_CTA200>(shared_from_this());
  r->NFSe = &ANFSe;
  return r;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderCTA200::CriarServiceClient(TMetodo AMetodo) {
  // Takes the value FpMethod has at this moment, so the preparation that sets "POST" has to run
  // before the client is created.
  return std::make_unique<TVexaNFSeXWebserviceCTA200>(Owner(), AMetodo, ExigirURL(AMetodo), FpMethod);
}

std::string TVexaNFSeProviderCTA200::PrepararRpsParaLote(const std::string& aXml) {
  // The content is taken out and put into a bare "Rps", so nothing from the original opening tag
  // reaches the lot.
  return "<Rps>" + SeparaDados(aXml, "Rps", false, true, true) + "</Rps>";
}

std::string TVexaNFSeProviderCTA200::DefinirIDLote(std::string_view ID) {
  const std::string& ident = GetConfigGeral().Identificador;
  if (ident.empty()) return {};
  // The leading blank lets the caller append the result straight to a tag name; AtributoVersao
  // follows the same rule. With the identifier "Id" and the number 12 the result is Id="12" after
  // one blank.
  return " " + ident + "=\"" + std::string(ID) + "\"";
}

std::string TVexaNFSeProviderCTA200::DataEmissao() const {
  // An assigned clock takes the place of the system's, which allows a fixed time to be used.
  const TDateTime agora = Relogio ? Relogio->Now() : Now();
  // The pattern "nn" stands for minutes, as "mm" is the month. The result has no time zone.
  return FormatDateTime("yyyy-mm-dd", agora) + "T" + FormatDateTime("hh:nn:ss", agora);
}

std::string TVexaNFSeProviderCTA200::Producao() const { return AmbienteComponente() == taHomologacao ? "1" : "2"; }

std::string TVexaNFSeProviderCTA200::AtributoVersao(const std::string& AVersao) const {
  const std::string& atributo = GetConfigWebServices().AtribVerLote;
  return atributo.empty() ? std::string() : " " + atributo + "=\"" + abrasf::Valor(AVersao) + "\"";
}

// Hashes CNPJ, access key and issue date joined in this order without separators. ADataEmissao
// must be the very text written in "DataEmissao", or the key will not belong to the message.
std::string TVexaNFSeProviderCTA200::ChaveSeguranca(TSSLDgst ADigest, const std::string& ADataEmissao) const {
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  // The hash works on bytes, so text with accents would give another key if it were left in UTF-8.
  const std::string fonte = NativeStringToAnsi(e.CNPJ + e.WSChaveAcesso + ADataEmissao);
  TDFeSSL& ssl = Owner()->SSL();
  // Here Base64 is applied to the hexadecimal text in lower case, not to the raw digest: 32 bytes
  // become 64 digits and then 88 characters. The other branch encodes the digest itself, so the 20
  // bytes of SHA-1 give 28 characters.
  if (ADigest == dgstSHA256) return platform::Base64Encode(LowerCase(ssl.CalcHash(fonte, dgstSHA256, outHexa)));
  return ssl.CalcHash(fonte, ADigest, outBase64);
}

void TVexaNFSeProviderCTA200::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  FpMethod = "POST";
  // Read once because the clock moves on: the key and "DataEmissao" have to carry the same second.
  const std::string data = DataEmissao();
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  // The lot has one "Prestador", so its state registration and tax options come from the first
  // invoice and stand for all the others. At least one invoice must be loaded.
  const TNFSe& primeira = abrasf::Componente(FAOwner).NotasFiscais().Items(0)->NFSe();
  Params.Versao = AtributoVersao(GetConfigWebServices().VersaoAtrib);
  // Params.Xml goes in as it is, being XML already, while the single values pass through Elemento
  // and are escaped.
  Response.ArquivoEnvio = InserirDeclaracaoXMLSeNecessario(
      "<RpsNfse" + Params.Versao + Params.IdAttr + ">" + Elemento("ChaveSeguranca", ChaveSeguranca(dgstSHA256, data)) +
      Elemento("Producao", Producao()) + "<Prestador>" + Elemento("DataEmissao", data) + Elemento("Cnpj", e.CNPJ) +
      Elemento("InscricaoEstadual", primeira.Prestador.IdentificacaoPrestador.InscricaoEstadual) +
      Elemento("InscricaoMunicipal", e.InscMun) +
      Elemento("OptanteSimplesNacional", SimNaoToStr(primeira.OptanteSimplesNacional)) +
      Elemento("IncentivoFiscalImunidade", SimNaoToStr(primeira.IncentivadorCultural)) + "</Prestador><ListaRps>" +
      Params.Xml + "</ListaRps></RpsNfse>");
}

void TVexaNFSeProviderCTA200::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                     const std::string& AListTag, const std::string& AMessageTag) {
  if (!RootNode) return;
  // Narrows the search step by step: the list element, else "Rps", else the root itself. Messages
  // are then taken from that one node, under the given tag or, if there are none, under
  // "ListadeErros".
  TVexaXmlNode* busca = Filho(RootNode, AListTag);
  if (!busca) busca = Filho(RootNode, "Rps");
  if (!busca) busca = RootNode;
  std::vector<TVexaXmlNode*> mensagens = Filhos(busca, AMessageTag);
  if (mensagens.empty()) mensagens = Filhos(busca, "ListadeErros");
  for (const TVexaXmlNode* m : mensagens) {
    const std::string texto = Trim(m->Content());
    // An empty message element is no error. This matters because the callers derive Sucesso from
    // the number of errors.
    if (texto.empty()) continue;
    Response.Erros().New().Descricao = texto;
  }
}

void TVexaNFSeProviderCTA200::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    ProcessarMensagemErros(Raiz, Response, "a", "mensagem");
    Response.Sucesso = Response.Erros().Count() == 0;
    const std::vector<TVexaXmlNode*> nfses = Filhos(Raiz, "Nfse");
    // Neither a note nor a message says nothing about the outcome, so it is recorded as an error.
    // With messages and no note the code goes on, to read the state of the refused RPS below.
    if (nfses.empty() && Response.Sucesso) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    TIndiceNotas enviadas(abrasf::Componente(FAOwner).NotasFiscais());
    // Ends as the last note read, or stays the root when there is none, and so decides where the
    // RPS is looked for after the loop.
    TVexaXmlNode* atual = Raiz;
    for (TVexaXmlNode* nfse : nfses) {
      atual = nfse;
      const TRpsDaResposta rps = RpsDaResposta(Filho(nfse, "IdentificacaoRps"));
      // These fields hold one note, so with several the last one remains in the response; the
      // summaries keep them all.
      Response.NumeroNota = LerStr(nfse, "NumeroNFSe");
      Response.Data = LerData(nfse, "DataEmissaoNFSe", tcDat);
      Response.Link = LerLink(nfse, "LinkNFSe");
      Response.CodigoVerificacao = LerStr(nfse, "CodigoVerificacao");
      // The response type has a member of this name that hides the one of its base, so both are
      // filled for readers of either type.
      static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao = Response.CodigoVerificacao;
      TNFSeResumoCollectionItem& resumo = Response.Resumos().New();
      resumo.NumeroNota = Response.NumeroNota;
      resumo.Data = Response.Data;
      resumo.Link = Response.Link;
      resumo.CodigoVerificacao = Response.CodigoVerificacao;
      // The invoice sent from that RPS (the whole identification), one NFS-e each.
      TNotaFiscal* nota = rps.Numero.empty() ? enviadas.PorNfse(Response.NumeroNota) : enviadas.PorRps(rps);
      SalvarXmlNfse(CarregarXmlNfse(nota, *nfse));
    }
    // What follows concerns a lot with errors: the number and state of the RPS are kept to show
    // what was refused.
    if (Response.Sucesso) return;
    if (const TVexaXmlNode* rps = Filho(atual, "Rps")) {
      Response.NumeroRps = LerStr(rps, "NumeroRPS");
      Response.DescSituacao = LerStr(rps, "EstadoDoRPS");
      TNFSeResumoCollectionItem& resumo = Response.Resumos().New();
      resumo.NumeroRps = Response.NumeroRps;
      resumo.DescSituacao = Response.DescSituacao;
    }
  });
}

void TVexaNFSeProviderCTA200::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  const TInfCancelamento& inf = Response.InfCancelamento();
  // A missing number or reason ends the preparation before a message is built.
  if (FaltaValor(Response, {{inf.NumeroNFSe, Cod108, Desc108}, {inf.MotCancelamento, Cod110, Desc110}})) return;
  FpMethod = "POST";
  const std::string data = DataEmissao();
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  // The number appears twice, as the Id attribute and in "Numero", both escaped. The key uses
  // SHA-1 here, while the sending of the lot uses SHA-256.
  Response.ArquivoEnvio =
      "<CancelaNfse" + AtributoVersao(GetConfigWebServices().VersaoDados) + " Id=\"" + abrasf::Valor(inf.NumeroNFSe) +
      "\">" + Elemento("ChaveSeguranca", ChaveSeguranca(dgstSHA1, data)) + Elemento("Producao", Producao()) +
      "<Prestador>" + Elemento("DataEmissao", data) + Elemento("Cnpj", e.CNPJ) + "</Prestador><Nfse><IdentificacaoNfse>" +
      Elemento("Numero", inf.NumeroNFSe) + Elemento("Justificativa", inf.MotCancelamento) +
      "</IdentificacaoNfse></Nfse></CancelaNfse>";
}

namespace {

// The note's fields of a cancellation answer, from ANode, and their summary.
void LerNotaCancelada(const TVexaXmlNode* ANode, TNFSeCancelaNFSeResponse& Response) {
  // Overwrites the response's fields on each call and adds one summary, so after several notes the
  // fields show the last and the summaries show them all.
  Response.NumeroNota = LerStr(ANode, "numero_nfse");
  Response.SerieNota = LerStr(ANode, "serie_nfse");
  Response.Data = DataHoraNota(ANode);
  Response.Link = LerLink(ANode, "link_nfse");
  Response.Protocolo = LerStr(ANode, "cod_verificador_autenticidade");
  Response.Situacao = LerStr(ANode, "situacao_codigo_nfse");
  Response.DescSituacao = LerStr(ANode, "situacao_descricao_nfse");
  TNFSeResumoCollectionItem& resumo = Response.Resumos().New();
  resumo.NumeroNota = Response.NumeroNota;
  resumo.SerieNota = Response.SerieNota;
  resumo.Data = Response.Data;
  resumo.Link = Response.Link;
  resumo.Protocolo = Response.Protocolo;
  resumo.Situacao = Response.Situacao;
  resumo.DescSituacao = Response.DescSituacao;
}

}  // namespace

void TVexaNFSeProviderCTA200::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  // Two forms of answer exist: whole notes in "nfse" elements, or the fields of one note straight
  // under the root. The exact text "<nfse>" decides; it is case sensitive and does not match a tag
  // with attributes.
  const bool notaCompleta = Response.ArquivoRetorno.find("<nfse>") != std::string::npos;
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    ProcessarMensagemErros(Raiz, Response, "a", "mensagem");
    Response.Sucesso = Response.Erros().Count() == 0;
    if (!notaCompleta) {
      LerNotaCancelada(Raiz, Response);
      // Neither the note nor a message: nothing says the note was cancelled.
      if (Response.Sucesso && Response.NumeroNota.empty()) AdicionarErro(Response, Cod209, Desc209);
      return;
    }
    const std::vector<TVexaXmlNode*> nfses = Filhos(Raiz, "nfse");
    if (nfses.empty() && Response.Sucesso) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    TIndiceNotas enviadas(abrasf::Componente(FAOwner).NotasFiscais());
    for (TVexaXmlNode* nfse : nfses) {
      const TVexaXmlNode* rps = Filho(nfse, "rps");
      const std::string numeroRps = LerStr(rps, "nro_recibo_provisorio");
      // Has to come before the lookup below, which may use the NumeroNota read here.
      if (const TVexaXmlNode* nf = Filho(nfse, "nf")) LerNotaCancelada(nf, Response);
      // The provisional receipt identifies the invoice by number and series; without its number
      // the NFS-e number is used.
      TNotaFiscal* nota = numeroRps.empty()
                              ? enviadas.PorNfse(Response.NumeroNota)
                              : enviadas.PorRps(TRpsDaResposta(numeroRps, LerStr(rps, "serie_recibo_provisorio")));
      SalvarXmlNfse(CarregarXmlNfse(nota, *nfse));
    }
  });
}

std::string TVexaNFSeProviderCTA200::TipoTributacaoRPSToStr(TTipoTributacaoRPS t) {
  return EnumeradoToStr<TTipoTributacaoRPS>(t, kCodigosTributacao, kTributacoes);
}

TTipoTributacaoRPS TVexaNFSeProviderCTA200::StrToTipoTributacaoRPS(bool& ok, std::string_view s) {
  // Reading back does not restore every kind: ttTribnoMunImune is written as "2", and "2" reads as
  // ttTribforaMunImune, the last row with that code.
  return StrToEnumerado<TTipoTributacaoRPS>(ok, s, kCodigosTributacao, kTributacoes);
}

}  // namespace vexa
