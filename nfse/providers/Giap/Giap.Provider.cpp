/*
 * Connects the two Giap layouts to the service: it registers their providers, builds the requests,
 * sends them as plain XML without a SOAP envelope and turns the answers into responses and
 * invoices. The layouts have different base classes, so the shared work sits in free functions
 * that receive the provider's own error reader as a callback. An answer is first cleaned by the
 * client, then its rejections become errors, and only then are the data read. Success in each case
 * means that the error list is empty at the end. Sending goes furthest: every issued note is
 * matched to its invoice, which is then rewritten and reread as an NFS-e.
 */
#include "Giap.Provider.hpp"

#include <exception>
#include <functional>
#include <vector>

#include "Giap.GravarXml.hpp"
#include "Giap.LerXml.hpp"
#include "VexaNFSeXProviderABRASFv1.hpp"
#include "VexaBase.hpp"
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
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// These constants exist for their constructors, which register each provider class during static
// initialisation. The layout version picks the class: ve100 the family's own format, ve101 the
// ABRASF version 1 one.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderGiap> RegGiap(proGiap, {ve100});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderGiap101> RegGiap101(proGiap, {ve101});

// The v03 schema base of layout 1.01 (target namespaces of its published schemas).
constexpr const char* kNameSpaceTipos = "http://www.ginfes.com.br/tipos_v03.xsd";
constexpr const char* kNameSpaceLote = "http://www.ginfes.com.br/servico_enviar_lote_rps_envio_v03.xsd";
constexpr const char* kNameSpaceCabecalho = "http://www.ginfes.com.br/cabecalho_v03.xsd";

// Compared with Status, which gives 0 for a missing or non-numeric value, so such a note counts as
// not issued.
constexpr int kStatusEmitida = 200;

// Inserts the content as it is, which allows elements to be nested. Free text has to go through
// Valor, or a "&" in it would break the XML.
std::string Elemento(const char* Tag, const std::string& Conteudo) {
  return std::string("<") + Tag + ">" + Conteudo + "</" + Tag + ">";
}
std::string Valor(const char* Tag, const std::string& Texto) { return Elemento(Tag, EscaparTextoXml(Texto)); }

// "code" or "message" of a "messages" element: the attribute, else the child.
std::string CampoMensagem(const TVexaXmlNode* AMensagem, const char* ANome) {
  // An attribute that is present wins even when it is empty; the child is consulted only when
  // there is no attribute.
  if (const TVexaXmlAttribute* a = AMensagem->Attributes().Items(ANome)) return Trim(a->Content());
  return LerStr(AMensagem, ANome);
}

int Status(const TVexaXmlNode* ANota) { return StrToIntDef(Trim(LerStr(ANota, "statusEmissao")), 0); }

// The "notaFiscal" of the request whose "numeroRps" is ARps, as written; empty when none.
std::string NotaDoEnvio(const std::string& AEnvio, const std::string& ARps) {
  // Finds the note by comparing RPS numbers as text, so "0123" does not match "123". A layout 1.01
  // request is an ABRASF lot without such notes and gives an empty result.
  TVexaXmlDocument doc;
  try {
    doc.LoadFromXml(AEnvio);
  } catch (const std::exception&) {
    // A request that cannot be parsed is treated like one without a match, and the caller falls
    // back to the whole text.
    return {};
  }
  for (const TVexaXmlNode* nota : Filhos(doc.Root(), "notaFiscal"))
    if (LerStr(Filho(nota, "dadosPrestador"), "numeroRps") == ARps) return nota->OuterXml();
  return {};
}

using TProcessar = std::function<void(TVexaXmlNode* Root, TNFSeWebserviceResponse& Response)>;

// The send answer of both layouts: the root's "notaFiscal" with status 200 become
// summaries and complete their invoices (the writer and reader of the provider give the
// invoice its NFS-e document); X203 when there is none and no error either.
void LerRetornoEmitir(TVexaNFSeXProvider& p, TNFSeEmiteResponse& Response, const TProcessar& Processar) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Root) {
    // Runs first because the empty-answer test below looks at the errors it adds.
    Processar(Root, Response);
    const std::vector<TVexaXmlNode*> notas = Filhos(Root, "notaFiscal");
    if (notas.empty()) {
      // The generic error is added only when the service gave no reason of its own.
      if (Response.Erros().Count() == 0) TVexaNFSeXProvider::AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    // Built once for all the notes, outside the loop, so that the index can remember which
    // invoices have already been taken.
    TIndiceNotas enviadas(abrasf::Componente(p.Owner()).NotasFiscais());
    for (const TVexaXmlNode* nota : notas) {
      // The reasons for a rejected note were already recorded by Processar, so it only has to be
      // passed over here.
      if (Status(nota) != kStatusEmitida) continue;
      // The response itself has room for one note, so with several the last issued one remains in
      // these fields; the summaries keep them all.
      Response.NumeroNota = LerStr(nota, "numeroNota");
      Response.CodigoVerificacao = LerStr(nota, "codigoVerificacao");
      Response.Situacao = LerStr(nota, "statusEmissao");
      Response.Link = LerLink(nota, "link");
      Response.NumeroRps = LerStr(nota, "numeroRps");
      TNFSeResumoCollectionItem& resumo = Response.Resumos().New();
      resumo.NumeroNota = Response.NumeroNota;
      resumo.CodigoVerificacao = Response.CodigoVerificacao;
      resumo.NumeroRps = Response.NumeroRps;
      resumo.Link = Response.Link;
      resumo.Situacao = Response.Situacao;

      // The invoice of the RPS (each takes one NFS-e), else a new one from the RPS as it
      // was sent.
      TNotaFiscal* existente = enviadas.PorRps(Response.NumeroRps);
      if (existente == nullptr) {
        const std::string enviada = NotaDoEnvio(Response.ArquivoEnvio, Response.NumeroRps);
        // With no match in memory an invoice is loaded from the sent note, or from the complete
        // request when that note cannot be singled out.
        existente = &p.CarregarXmlNfse(nullptr, enviada.empty() ? Response.ArquivoEnvio : enviada);
      }
      TNFSe& nfse = existente->NFSe();
      // All of this is set before GerarXML: the writer puts number, code and link into the
      // document, and tpXML makes layout 1.01 write the issued form instead of the RPS.
      nfse.Numero = Response.NumeroNota;
      nfse.CodigoVerificacao = Response.CodigoVerificacao;
      nfse.Link = Response.Link;
      nfse.IdentificacaoRps.Numero = Response.NumeroRps;
      nfse.tpXML = txmlNFSe;
      // Writing and reading back gives the invoice its NFS-e text together with the fields the
      // reader derives. Saving follows, so the file holds the completed document.
      existente->LerXML(existente->GerarXML());
      p.SalvarXmlNfse(*existente);
    }
  });
  // One rejection is enough to make this false. With two notes, one issued and one refused with a
  // message, the issued invoice is still completed and saved, but the send as a whole is not a
  // success.
  Response.Sucesso = Response.Erros().Count() == 0;
}

// The query by verification code; X117 without one.
void MontarConsulta(const TVexaNFSeXProvider& p, TNFSeConsultaNFSeporRpsResponse& Response) {
  // On this path no request is built; the error alone tells the caller why.
  if (Trim(Response.CodigoVerificacao).empty()) {
    TVexaNFSeXProvider::AdicionarErro(Response, Cod117, Desc117);
    return;
  }
  const TConfiguracoesNFSe* cfg = p.ConfiguracoesNFSe();
  // Without a configuration the registration is sent empty. Only digits can be in it, so it needs
  // no escaping, unlike the verification code below.
  const std::string inscMun = cfg ? OnlyNumber(cfg->Geral().Emitente().InscMun) : std::string();
  Response.ArquivoEnvio = Elemento("consulta", Elemento("inscricaoMunicipal", inscMun) +
                                                   Valor("codigoVerificacao", Response.CodigoVerificacao));
}

// The query answer; ATagCodigo names the verification code, and the issue date is read
// when ALerDataEmissao.
void LerRetornoConsulta(TNFSeConsultaNFSeporRpsResponse& Response, const char* ATagCodigo, bool ALerDataEmissao,
                        const TProcessar& Processar) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Root) {
    Processar(Root, Response);
    Response.CodigoVerificacao = LerStr(Root, ATagCodigo);
    // The derived response has a member of the same name that hides the base's, so the cast is
    // needed to fill the second one. Code that sees only the base type would otherwise find it
    // empty.
    static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao = Response.CodigoVerificacao;
    const std::string existe = LerStr(Root, "notaExiste");
    // The comparison is exact, including case. Any other text, or no element at all, ends as not
    // found, which is a description and not an error.
    if (existe == "Sim") {
      Response.DescSituacao = "Nota Autorizada";
    } else if (existe == "Cancelada") {
      Response.DescSituacao = "Nota Cancelada";
      // The answer gives a date but no reason, so the reason is a fixed text.
      Response.Cancelamento().DataHora = LerData(Root, "dataCancelamento", tcDatVcto);
      Response.Cancelamento().Motivo = "Nota Cancelada";
    } else {
      Response.DescSituacao = "Nota não Encontrada";
    }
    Response.NumeroNota = LerStr(Root, "numeroNota");
    Response.Link = LerLink(Root, "wsLink");
    // Only the caller for the family's own layout asks for the date; for layout 1.01 the field is
    // left alone.
    if (ALerDataEmissao) Response.Data = LerData(Root, "dataEmissao", tcDatVcto);
  });
  Response.Sucesso = Response.Erros().Count() == 0;
}

// The cancellation: X109 without code, else X108 without number.
void MontarCancelamento(TNFSeCancelaNFSeResponse& Response) {
  const TInfCancelamento& inf = Response.InfCancelamento();
  // The checks stop at the first problem, so a request lacking both values reports only the
  // missing code.
  if (Trim(inf.CodCancelamento).empty()) {
    TVexaNFSeXProvider::AdicionarErro(Response, Cod109, Desc109);
    return;
  }
  if (Trim(inf.NumeroNFSe).empty()) {
    TVexaNFSeXProvider::AdicionarErro(Response, Cod108, Desc108);
    return;
  }
  // Both values are escaped and placed in cancelaNota, which sits inside the same nfe root that
  // the send uses.
  Response.ArquivoEnvio = Elemento(
      "nfe", Elemento("cancelaNota", Valor("codigoMotivo", inf.CodCancelamento) + Valor("numeroNota", inf.NumeroNFSe)));
}

void LerRetornoCancelamento(TNFSeCancelaNFSeResponse& Response, const TProcessar& Processar) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Root) {
    Processar(Root, Response);
    Response.NumeroLote = LerStr(Root, "NumeroLote");
    // Unlike in the send, this error is added even when others are already present.
    if (Filho(Root, "notaFiscal") == nullptr) TVexaNFSeXProvider::AdicionarErro(Response, Cod203, Desc203);
  });
  Response.Sucesso = Response.Erros().Count() == 0;
}

// The "messages" children of ANota as errors.
void MensagensComoErros(const TVexaXmlNode* ANota, TNFSeWebserviceResponse& Response) {
  // A note without messages adds nothing. Each message gives one error, with code and text taken
  // from attributes or children alike.
  for (const TVexaXmlNode* msg : Filhos(ANota, "messages")) {
    TNFSeEventoCollectionItem& e = Response.Erros().New();
    e.Codigo = CampoMensagem(msg, "code");
    e.Descricao = CampoMensagem(msg, "message");
    // This kind of message has no correction hint, so the field is emptied.
    e.Correcao.clear();
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

TVexaNFSeXWebserviceGiap::TVexaNFSeXWebserviceGiap(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL)
    : TVexaNFSeXWebserviceNoSoap(AOwner, AMetodo, AURL, "POST", "application/xml") {}

// Registration and key joined by a hyphen: "12345" and "abc" give "12345-abc".
std::string TVexaNFSeXWebserviceGiap::Autorizacao(const std::string& AInscMun, const std::string& AChave) {
  return AInscMun + "-" + AChave;
}

void TVexaNFSeXWebserviceGiap::SetHeaders(THttpHeader& aHeaderReq) {
  std::string inscMun;
  // If the settings are not of the NFS-e type the cast gives null and the registration stays
  // empty, leaving a value that begins with the hyphen.
  if (auto* cfg = dynamic_cast<TConfiguracoesNFSe*>(FPConfiguracoes)) inscMun = cfg->Geral().Emitente().InscMun;
  const std::string chave = Dados().WSChaveAutoriz;
  aHeaderReq.AddHeader("Authorization", Autorizacao(inscMun, chave));
  // The key travels a second time, alone, in its own header.
  aHeaderReq.AddHeader("postman-token", chave);
}

std::string TVexaNFSeXWebserviceGiap::TratarXmlRetornado(const std::string& aXML) {
  const std::string r = Trim(GetSoapBody(aXML));
  // Text without both angle brackets is no XML, so it is escaped and wrapped to look like a
  // refused note. That note has no status, reads as 0, and its text therefore reaches the user as
  // an ordinary error.
  if (r.find('<') == std::string::npos || r.find('>') == std::string::npos)
    return "<nfeReposta><notaFiscal><messages><code></code><message>" + EscaparTextoXml(r) +
           "</message><Correcao></Correcao></messages></notaFiscal></nfeReposta>";
  // A well-formed answer is returned untouched; the repairs below could alter its content.
  if (XmlBemFormado(r)) return r;
  // Works from the inside out: the declaration goes first, then indentation and unneeded
  // characters, and the references are repaired last on the text that remains.
  return Trim(RepararReferenciasXml(RemoverCaracteresDesnecessarios(RemoverIdentacao(RemoverDeclaracaoXML(r)))));
}

std::string TVexaNFSeXWebserviceGiap::Enviar(const std::string& AMSG) {
  // Keeps the message as handed over, before the sending layer deals with it.
  FPMsgOrig = AMSG;
  return Executar("", AMSG, {}, {});
}

// The operations differ only in the address given to the constructor, so all three share Enviar,
// and the header text they receive is ignored.
std::string TVexaNFSeXWebserviceGiap::Recepcionar(const std::string&, const std::string& AMSG) { return Enviar(AMSG); }
std::string TVexaNFSeXWebserviceGiap::ConsultarNFSePorRps(const std::string&, const std::string& AMSG) {
  return Enviar(AMSG);
}
std::string TVexaNFSeXWebserviceGiap::Cancelar(const std::string&, const std::string& AMSG) { return Enviar(AMSG); }

// ---------------------------------------------------------------------------------------
// Provider

void TVexaNFSeProviderGiap::Configuracao() {
  // The general defaults come first, and everything below replaces part of them.
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  g.Identificador.clear();
  // The text the writer puts in place of line breaks: a real carriage return and line feed here,
  // unlike in layout 1.01.
  g.QuebradeLinha = "\r\n";
  g.UseCertificateHTTP = false;
  g.UseAuthorizationHeader = true;
  g.ModoEnvio = meLoteAssincrono;
  // The client has no lot or NFS-e query, so neither is attempted after a send even though the
  // mode is asynchronous.
  g.ConsultaLote = false;
  g.ConsultaNFSe = false;
  g.Autenticacao().RequerCertificado = false;
  // Access depends on the key and not on a certificate; ValidarSchema reports a missing key before
  // anything is sent.
  g.Autenticacao().RequerChaveAutorizacao = true;
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  s.EnviarLoteAssincrono = true;
  s.ConsultarRps = true;
  s.CancelarNfse = true;
  g.Particularidades().PermiteTagOutrasInformacoes = true;

  SetXmlNameSpace("");
  TConfigMsgDados& m = GetConfigMsgDados();
  // A single RPS and a lot have the same shape: notaFiscal elements directly under nfe.
  m.XmlRps().InfElemento = "notaFiscal";
  m.XmlRps().DocElemento = "nfe";
  m.LoteRps().InfElemento = "notaFiscal";
  m.LoteRps().DocElemento = "nfe";
  GetConfigSchemas().Validar = false;
}

// shared_from_this requires the provider to be held by a shared_ptr. The writer keeps only the
// address of the invoice, which has to outlive it.
std::unique_ptr<TNFSeWClass> TVexaNFSeProviderGiap::CriarGeradorXml(TNFSe& ANFSe) {
  auto w = TNFSeWClass::Criar<TNFSeW_Giap>(shared_from_this());
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderGiap::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_Giap>(shared_from_this());
  // Also a plain pointer: the reader fills the caller's invoice in place.
  r->NFSe = &ANFSe;
  return r;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderGiap::CriarServiceClient(TMetodo AMetodo) {
  // The address is looked up per method, because that is all that tells the operations apart on
  // the wire.
  return std::make_unique<TVexaNFSeXWebserviceGiap>(Owner(), AMetodo, ExigirURL(AMetodo));
}

void TVexaNFSeProviderGiap::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  TVexaNFSeProviderProprio::ValidarSchema(Response, aMetodo);
  const TConfiguracoesNFSe* cfg = ConfiguracoesNFSe();
  // Added on top of the base's checks. A missing configuration and a key made of blanks both count
  // as no key.
  if (cfg == nullptr || Trim(cfg->Geral().Emitente().WSChaveAutoriz).empty()) AdicionarErro(Response, Cod125, Desc125);
}

// The lot takes each note unchanged, since it has no wrapper or namespace to strip.
std::string TVexaNFSeProviderGiap::PrepararRpsParaLote(const std::string& aXml) { return aXml; }

void TVexaNFSeProviderGiap::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  // The notes become direct children of nfe, the level where NotaDoEnvio later searches for them.
  Response.ArquivoEnvio = "<nfe>" + Params.Xml + "</nfe>";
}

void TVexaNFSeProviderGiap::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                   const std::string&, const std::string&) {
  if (RootNode == nullptr) return;
  std::vector<TVexaXmlNode*> notas = Filhos(RootNode, "notaFiscal");
  // Query and cancellation answers may carry status and messages on the root itself, which is then
  // treated as the only note.
  if (notas.empty()) notas.push_back(RootNode);
  for (const TVexaXmlNode* nota : notas) {
    // Messages on an issued note are not taken as errors, or a successful send would be reported
    // as failed.
    if (Status(nota) != kStatusEmitida) MensagensComoErros(nota, Response);
  }
}

void TVexaNFSeProviderGiap::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  // The callback ties the shared reading to this class's own treatment of messages, which differs
  // from that of layout 1.01.
  LerRetornoEmitir(*this, Response, [this](TVexaXmlNode* Root, TNFSeWebserviceResponse& r) {
    ProcessarMensagemErros(Root, r);
  });
}

void TVexaNFSeProviderGiap::PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  MontarConsulta(*this, Response);
}

void TVexaNFSeProviderGiap::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  // This layout names the code codVerificacao in its answer and gives the issue date; layout 1.01
  // uses codigoVerificacao and the date is not read.
  LerRetornoConsulta(Response, "codVerificacao", true, [this](TVexaXmlNode* Root, TNFSeWebserviceResponse& r) {
    ProcessarMensagemErros(Root, r);
  });
}

void TVexaNFSeProviderGiap::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  MontarCancelamento(Response);
}

void TVexaNFSeProviderGiap::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  LerRetornoCancelamento(Response, [this](TVexaXmlNode* Root, TNFSeWebserviceResponse& r) {
    ProcessarMensagemErros(Root, r);
  });
}

std::string TVexaNFSeProviderGiap::SituacaoTributariaToStr(TnfseSituacaoTributaria t) {
  switch (t) {
    case stRetencao: return "1";
    case stNormal: return "0";
    // A state without a code gives an empty text rather than a guess.
    default: return {};
  }
}

TnfseSituacaoTributaria TVexaNFSeProviderGiap::StrToSituacaoTributaria(bool& ok, std::string_view s) {
  ok = true;
  if (s == "1") return stRetencao;
  if (s == "0") return stNormal;
  // The caller gets stNormal together with ok false, so one that ignores the flag treats an
  // unknown code as not withheld.
  ok = false;
  return stNormal;
}

std::string TVexaNFSeProviderGiap::SituacaoTributariaDescricao(TnfseSituacaoTributaria t) {
  switch (t) {
    case stRetencao: return "1 - Sim";
    case stNormal: return "0 - Não";
    default: return {};
  }
}

// ---------------------------------------------------------------------------------------
// Layout 1.01

const TFamiliaABRASFv1& TVexaNFSeProviderGiap101::Familia() const {
  // Built on the first call and shared by all instances afterwards, so the returned reference
  // stays valid.
  static const TFamiliaABRASFv1 f = [] {
    TFamiliaABRASFv1 r;
    // The client is the family's own (CriarCliente); the table only names what it serves.
    r.Operacoes = {{tmRecepcionar, {}, {}, {}}, {tmConsultarNFSePorRps, {}, {}, {}}, {tmCancelarNFSe, {}, {}, {}}};
    TConfigFamiliaABRASF& c = r.Config;
    // Two characters, a backslash and an n, not a line feed.
    c.QuebradeLinha = "\\n";
    // Options are listed as pointers to members, which lets the family base apply them without
    // knowing this provider.
    c.Autenticacao = {&TVexaNFSeXAutenticacao::RequerChaveAutorizacao};
    c.ServicosRetirados = {&TVexaNFSeXServicosDispobilizados::ConsultarSituacao,
                           &TVexaNFSeXServicosDispobilizados::ConsultarLote,
                           &TVexaNFSeXServicosDispobilizados::ConsultarNfse};
    c.Assinar = {&TConfigAssinar::LoteRps};
    return r;
  }();
  return f;
}

void TVexaNFSeProviderGiap101::Configuracao() {
  // Applies the family defaults first; the switches set below have to come after it to hold.
  TVexaNFSeProviderFamiliaABRASFv1::Configuracao();
  TConfigGeral& g = ConfigGeral();
  // Neither follow-up is served by the client.
  g.ConsultaSitLote = false;
  g.ConsultaLote = false;
  g.ServicosDisponibilizados().EnviarLoteAssincrono = true;
  g.ServicosDisponibilizados().ConsultarRps = true;
  g.ServicosDisponibilizados().CancelarNfse = true;
  TConfigMsgDados& m = ConfigMsgDados();
  // Messages use ns3 and the types inside them ns4, the prefix the writer also sets.
  m.Prefixo = "ns3";
  m.PrefixoTS = "ns4";
  m.ConsultarNFSePorFaixa().DocElemento = "ConsultarNfseEnvio";
  m.XmlRps().xmlns = kNameSpaceTipos;
  m.LoteRps().xmlns = kNameSpaceLote;
  // A fixed text with its own prefix and namespace declaration, so it does not depend on the two
  // prefixes above.
  m.DadosCabecalho = std::string("<ns2:cabecalho versao=\"3\" xmlns:ns2=\"") + kNameSpaceCabecalho +
                     "\"><versaoDados>3</versaoDados></ns2:cabecalho>";
  SetNomeXSD("***");
  TConfigSchemas& sc = ConfigSchemas();
  sc.Recepcionar = "servico_enviar_lote_rps_envio_v03.xsd";
  // The schema is named, but validation against it is switched off.
  sc.Validar = false;
}

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderGiap101::CriarGeradorXml(TNFSe& ANFSe) {
  auto w = TNFSeWClass::Criar<TNFSeW_Giap101>(shared_from_this());
  // Passes the family's writer settings on, a step the other layout does not have.
  ConfigurarEscritor(*w);
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderGiap101::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_Giap101>(shared_from_this());
  r->NFSe = &ANFSe;
  return r;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderGiap101::CriarCliente(TMetodo AMetodo,
                                                                            const std::string& AURL) {
  // The address arrives from the family base, so unlike in the other layout it is not looked up
  // here.
  return std::make_unique<TVexaNFSeXWebserviceGiap101>(Owner(), AMetodo, AURL);
}

void TVexaNFSeProviderGiap101::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                      const std::string&, const std::string&) {
  if (RootNode == nullptr) return;
  std::vector<TVexaXmlNode*> notas = Filhos(RootNode, "notaFiscal");
  if (notas.empty()) notas.push_back(RootNode);
  for (const TVexaXmlNode* n : notas) {
    if (Status(n) == kStatusEmitida) continue;
    // Only the first message is examined for the bare-text form; if it has structure, all of them
    // are read in the usual way.
    const TVexaXmlNode* primeira = Filho(n, "messages");
    const std::string texto = primeira ? Trim(primeira->Content()) : std::string();
    // A message given as bare text: one error coded with the status.
    if (!texto.empty() && Filho(primeira, "message") == nullptr &&
        primeira->Attributes().Items("message") == nullptr) {
      TNFSeEventoCollectionItem& e = Response.Erros().New();
      // The status stands in for the missing code, so a refusal with status 400 and plain text
      // gives an error coded "400".
      e.Codigo = Trim(LerStr(n, "statusEmissao"));
      e.Descricao = texto;
      // Without this the same element would be read again as a structured message and add a second
      // error with no code or text.
      continue;
    }
    MensagensComoErros(n, Response);
  }
}

void TVexaNFSeProviderGiap101::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  LerRetornoEmitir(*this, Response, [this](TVexaXmlNode* Root, TNFSeWebserviceResponse& r) {
    ProcessarMensagemErros(Root, r);
  });
}

void TVexaNFSeProviderGiap101::PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  MontarConsulta(*this, Response);
}

void TVexaNFSeProviderGiap101::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  // The arguments reflect this layout's answer: the full tag name for the code, and no issue date.
  LerRetornoConsulta(Response, "codigoVerificacao", false, [this](TVexaXmlNode* Root, TNFSeWebserviceResponse& r) {
    ProcessarMensagemErros(Root, r);
  });
}

void TVexaNFSeProviderGiap101::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) { MontarCancelamento(Response); }

void TVexaNFSeProviderGiap101::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  // Passing this class's reader means a cancellation refused in plain text is reported with its
  // status as the code.
  LerRetornoCancelamento(Response, [this](TVexaXmlNode* Root, TNFSeWebserviceResponse& r) {
    ProcessarMensagemErros(Root, r);
  });
}

}  // namespace vexa
