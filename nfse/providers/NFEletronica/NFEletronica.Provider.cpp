/*
 * Connects the ABRASF version 1 kit to a service that answers mostly in plain text. A table built
 * once describes the operations, namespaces and clean-up steps; the GerarMsgDados methods write
 * the message elements and the client joins the login block to them. On the way back, most
 * TratarRetorno methods go through LerRespostaTexto, passing one callback that judges the text and
 * one that stores the outcome, while the NFS-e query walks the returned XML itself. Error texts
 * are turned into a small ABRASF error document, so they reach Response through the same message
 * reader as structured errors.
 */
#include "NFEletronica.Provider.hpp"

#include "VexaDFe.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXConversao.Provedor.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebserviceBase.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

using abrasf::Componente;
using abrasf::LerResposta;
using abrasf::Valor;

namespace {

// Nothing else here uses this object: constructing it is what ties the provider class to
// proNFEletronica, so this source has to be linked into the program even when no other code refers
// to it.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderNFEletronica> RegNFEletronica(proNFEletronica);

// The Params key naming the host of the vendor's links.
constexpr const char* kChaveHostLink = "HostLink";

// One method name feeds both the request element and the end of the SOAP action: "Cancela_NFe"
// gives "ws:Cancela_NFe" and "/Cancela_NFe".
TOperacaoFamilia Operacao(TMetodo AMetodo, const std::string& AMetodoServico) {
  return {AMetodo, {"ws:" + AMetodoServico}, "/" + AMetodoServico, {}};
}

TFamiliaABRASFv1 MontarFamiliaNFEletronica() {
  TFamiliaABRASFv1 f;
  TOperacaoFamilia upload = Operacao(tmRecepcionar, "UploadArquivo");
  // Only the upload has a body of its own, which wraps the lot in "ws:doc"; the other messages
  // already arrive as complete "ws:" elements from the GerarMsgDados methods.
  upload.Corpo = TCorpoFamilia{ftXml, "", "ws:doc", crNenhuma};
  f.Operacoes = {upload, Operacao(tmConsultarNFSePorRps, "Consulta_Ref_Detalhe"),
                 Operacao(tmConsultarNFSe, "ConsultaXmlNota"), Operacao(tmConsultarLinkNFSe, "Consulta_Link"),
                 Operacao(tmCancelarNFSe, "Cancela_NFe")};
  // The messages go as XML; the login block is the client's (MontarCorpo).
  f.Corpo = {ftXml, "", "", crNenhuma};
  const TTextoFamilia servico = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace);
  f.AcaoBase = servico;
  f.Namespaces = {{"ws", servico}};
  // A link with a bare "&b=" makes the answer unreadable: it is mended first.
  f.Limpeza = {TPassoLimpeza(lpCorpoSoap), TPassoLimpeza(lpTrocar, "&b=", "&amp;b=", "Consulta_LinkResult"),
               TPassoLimpeza(lpParseText)};

  TConfigFamiliaABRASF& c = f.Config;
  c.UseCertificateHTTP = false;
  c.Autenticacao = {&TVexaNFSeXAutenticacao::RequerChaveAcesso, &TVexaNFSeXAutenticacao::RequerChaveAutorizacao};
  c.ServicosRetirados = {&TVexaNFSeXServicosDispobilizados::ConsultarSituacao,
                         &TVexaNFSeXServicosDispobilizados::ConsultarLote};
  c.ServicosAcrescentados = {&TVexaNFSeXServicosDispobilizados::ConsultarLinkNfse};
  // Required by the send only (ValidarSchema).
  c.NameSpace = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoXMLNameSpace).Obrigatorio(false);
  c.Schema = "***";
  return f;
}

// Tells a result with embedded XML from one with plain or escaped text; text nodes, such as white
// space, do not count.
bool TemElementos(const TVexaXmlNode& ANo) {
  for (const TVexaXmlNode* f : ANo.Childrens())
    if (f->NodeType() == ntElement) return true;
  return false;
}

// The answer's result R: its text (decoded by the parser) and the document it carries,
// as elements or as text; Documento is nullptr for a plain text.
struct TResultado {
  bool Presente = false;
  std::string Texto;
  // Not owned: it points either into the answer's tree or into Interno below, so it must not be
  // used after either is gone.
  TVexaXmlNode* Documento = nullptr;
  TVexaXmlDocument Interno;
};

void LerResultado(TVexaXmlNode* Root, const std::string& R, TResultado& AResultado) {
  TVexaXmlNode* no = Filho(Root, R);
  // Presente stays false and Texto empty here; a result that exists but is empty differs only in
  // Presente.
  if (no == nullptr) return;
  AResultado.Presente = true;
  AResultado.Texto = Trim(no->Content());
  if (TemElementos(*no))
    AResultado.Documento = no;
  else if (CarregarDocumentoInterno(*no, AResultado.Interno))
    AResultado.Documento = AResultado.Interno.Root();
}

// The integer value of the digits of ATexto; -1 when there are none or they do not fit.
int CodigoDosDigitos(const std::string& ATexto) {
  int r = -1;
  const std::string digitos = OnlyNumber(ATexto);
  return !digitos.empty() && TryStrToInt(digitos, r) ? r : -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

std::string TVexaNFSeXWebserviceNFEletronica::GetToken() {
  const TVexaNFSeXWebserviceDados d = Dados();
  return "<ws:token_nick>" + Valor(d.WSChaveAcesso) + "</ws:token_nick><ws:token_pass>" + Valor(d.WSChaveAutoriz) +
         "</ws:token_pass>";
}

std::string TVexaNFSeXWebserviceNFEletronica::MontarCorpo(const TOperacaoFamilia& AOperacao, const std::string&,
                                                           const std::string& AMSG) {
  // In the NFS-e query the login block comes before the message.
  if (AOperacao.Metodo == tmConsultarNFSe)
    return MontarCorpoFamilia(Familia(), AOperacao, "", "", GetToken() + AMSG, "");
  // The login block goes in as a separate argument so that, for the upload, it lands after
  // "ws:doc" and not inside it. The NFS-e query above puts it in front of the message within the
  // message argument instead.
  return MontarCorpoFamilia(Familia(), AOperacao, "", "", AMSG, GetToken());
}

// ---------------------------------------------------------------------------------------
// Provider

const TFamiliaABRASFv1& TVexaNFSeProviderNFEletronica::Familia() const {
  // Built on the first call and shared by every instance of this provider, so it must not hold
  // anything that belongs to a single one.
  static const TFamiliaABRASFv1 f = MontarFamiliaNFEletronica();
  return f;
}

void TVexaNFSeProviderNFEletronica::Configuracao() {
  // The base configuration comes first, since it could otherwise overwrite the settings below.
  TVexaNFSeProviderFamiliaV1::Configuracao();
  TConfigGeral& g = ConfigGeral();
  g.ConsultaSitLote = false;
  g.ConsultaLote = false;
  g.ConsultaNFSe = false;
  g.Autenticacao().RequerCertificado = false;
  TConfigSchemas& s = ConfigSchemas();
  for (std::string* schema : {&s.Recepcionar, &s.ConsultarNFSeRps, &s.ConsultarNFSe, &s.ConsultarLinkNFSe,
                              &s.CancelarNFSe})
    *schema = "nfse.xsd";
  s.Validar = false;
}

std::string TVexaNFSeProviderNFEletronica::DefinirIDLote(std::string_view ID) {
  const std::string& ident = ConfigGeral().Identificador;
  if (ident.empty()) return {};
  // The leading space lets the attribute follow a tag name directly: with the identifier "Id" and
  // lot 7 the result is the text Id="7" after one space. Without an identifier there is no
  // attribute at all.
  return " " + ident + "=\"" + Valor(ID) + "\"";
}

void TVexaNFSeProviderNFEletronica::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  // Counterpart of Obrigatorio(false) in the family table: the key is demanded here for the send
  // alone, and a value of blanks counts as missing. The early return leaves out the base checks.
  if (aMetodo == tmRecepcionar && Trim(WebServiceDoAmbiente().XMLNameSpace).empty()) {
    RegistrarFalta(Response, FaltaChaveCatalogo("XMLNameSpace", AmbienteComponente()));
    return;
  }
  TVexaNFSeProviderFamiliaV1::ValidarSchema(Response, aMetodo);
}

// ---- Answers

std::string TVexaNFSeProviderNFEletronica::DocumentoErro(const std::string& R, const std::string& ATexto) {
  // Escaping keeps a service text with an ampersand or an angle bracket from breaking the
  // document, which is parsed again in LerDocumentoErro.
  return "<" + R + "><ListaMensagemRetorno><MensagemRetorno><Codigo></Codigo><Mensagem>" + EscaparTextoXml(ATexto) +
         "</Mensagem><Correcao></Correcao></MensagemRetorno></ListaMensagemRetorno></" + R + ">";
}

void TVexaNFSeProviderNFEletronica::LerDocumentoErro(TNFSeWebserviceResponse& Response, const std::string& R,
                                                     const std::string& ATexto) {
  TVexaXmlDocument erro;
  erro.LoadFromXml(DocumentoErro(R, ATexto));
  ProcessarMensagemErros(erro.Root(), Response);
}

void TVexaNFSeProviderNFEletronica::LerRespostaTexto(TNFSeWebserviceResponse& Response, const std::string& R,
                                                     const std::function<bool(const std::string&)>& Falha,
                                                     const std::function<void(const std::string&, bool)>& Ler) {
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    // Declared inside the callback so that a document parsed out of the text lives until Ler has
    // returned.
    TResultado resultado;
    LerResultado(Root, R, resultado);
    if (resultado.Documento != nullptr) {
      ProcessarMensagemErros(resultado.Documento, Response);
    } else if (Falha(resultado.Texto)) {
      LerDocumentoErro(Response, R, resultado.Texto);
    }
    // Ler runs even when messages have just been recorded, so the callbacks have to look at
    // Response.Erros() themselves before treating the text as a success.
    Ler(resultado.Texto, resultado.Presente);
  });
}

void TVexaNFSeProviderNFEletronica::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  const std::string R = "UploadArquivoResult";
  // The answer is the NFS-e's number (64-bit: more than ten digits are a number too).
  int64_t numero = 0;
  // Does two jobs: it judges the text and leaves the parsed value in numero for the second
  // callback. "12345678901" passes, while "0" and any text that is not a number fail.
  auto falha = [&](const std::string& Texto) {
    numero = StrToInt64Def(Texto, 0);
    return numero <= 0;
  };
  LerRespostaTexto(Response, R, falha, [&](const std::string& Texto, bool) {
    // Called again because LerRespostaTexto skips Falha when the result holds an XML document;
    // numero would then still be 0.
    falha(Texto);
    Response.NumeroNota = std::to_string(numero > 0 ? numero : 0);
    // Neither a number nor a message: no success.
    if (numero > 0 || Response.Erros().Count() > 0) return;
    if (Texto.empty()) {
      AdicionarErro(Response, Cod201, Desc201);
      return;
    }
    // A failing plain text was already recorded by LerRespostaTexto, so this serves an XML result
    // that yielded neither a message nor a number.
    LerDocumentoErro(Response, R, Texto);
  });
}

void TVexaNFSeProviderNFEletronica::GerarMsgDadosConsultaporRps(TNFSeConsultaNFSeporRpsResponse& Response,
                                                                TNFSeParamsResponse&) {
  Response.ArquivoEnvio = "<ws:referencia>" + Valor(Response.NumeroRps) + "</ws:referencia>";
}

void TVexaNFSeProviderNFEletronica::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  auto emitida = [](const std::string& Texto) { return Texto.find("EMITIDA") != std::string::npos; };
  LerRespostaTexto(
      Response, "Consulta_Ref_DetalheResult", [&](const std::string& Texto) { return !emitida(Texto); },
      [&](const std::string& Texto, bool) {
        // A missing result element also arrives as an empty text and is reported the same way.
        if (Texto.empty() && Response.Erros().Count() == 0) AdicionarErro(Response, Cod201, Desc201);
        if (!emitida(Texto)) return;
        // A text such as "NFS-e 123 EMITIDA" gives the number 123, while Situacao keeps the whole
        // text.
        Response.NumeroNota = OnlyNumber(Texto);
        Response.Situacao = Texto;
      });
}

void TVexaNFSeProviderNFEletronica::GerarMsgDadosConsultaNFSe(TNFSeConsultaNFSeResponse& Response,
                                                              TNFSeParamsResponse&) {
  Response.ArquivoEnvio = "<ws:numNota>" + OnlyNumber(Response.InfConsultaNFSe().NumeroIniNFSe) + "</ws:numNota>";
}

void TVexaNFSeProviderNFEletronica::TratarRetornoConsultaNFSe(TNFSeConsultaNFSeResponse& Response) {
  const std::string R = "ConsultaXmlNotaResult";
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    // Messages directly under the answer's root are collected first; the error count tested
    // further down includes them.
    ProcessarMensagemErros(Root, Response);
    TResultado resultado;
    LerResultado(Root, R, resultado);
    if (resultado.Documento == nullptr) {
      // A message in place of the invoices is the service's own answer.
      if (!resultado.Texto.empty()) {
        LerDocumentoErro(Response, R, resultado.Texto);
      } else if (Response.Erros().Count() == 0) {
        AdicionarErro(Response, Cod203, Desc203);
      }
      return;
    }
    // Two shapes are accepted: a document parsed from the result's text may have "XML" as its own
    // root, whereas embedded elements make Documento the result element, with "XML" as its child.
    TVexaXmlNode* xml =
        resultado.Documento->LocalName() == "XML" ? resultado.Documento : Filho(resultado.Documento, "XML");
    const std::vector<TVexaXmlNode*> nfses = Filhos(xml, "NFSE");
    if (nfses.empty()) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    // The answer of a query by NFS-e number: every NFS-e is an invoice of its own.
    for (TVexaXmlNode* nfse : nfses) {
      // Checked one invoice at a time, so those earlier in the list have already been saved when a
      // later one throws.
      if (Filho(nfse, "NF") == nullptr) throw EVexaDFeException("NFSE sem o grupo NF.");
      SalvarXmlNfse(CarregarXmlNfse(nullptr, *nfse));
    }
  });
}

void TVexaNFSeProviderNFEletronica::PrepararConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) {
  const TInfConsultaLinkNFSe& inf = Response.InfConsultaLinkNFSe();
  if (inf.NumeroNFSe.empty()) {
    AdicionarErro(Response, Cod108, Desc108);
    return;
  }
  // Each failed check returns at once, so at most one of the two errors is recorded and no message
  // is built.
  if (inf.NumeroRps == 0) {
    AdicionarErro(Response, Cod102, Desc102);
    return;
  }
  // The message builder's signature asks for this object, but the override below ignores it, so an
  // empty one will do.
  TNFSeParamsResponse bag;
  GerarMsgDadosConsultaLinkNFSe(Response, bag);
}

void TVexaNFSeProviderNFEletronica::GerarMsgDadosConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response,
                                                                  TNFSeParamsResponse&) {
  const TInfConsultaLinkNFSe& inf = Response.InfConsultaLinkNFSe();
  Response.ArquivoEnvio = "<ws:referencia>" + std::to_string(inf.NumeroRps) + "</ws:referencia><ws:num_NF>" +
                          Valor(inf.NumeroNFSe) + "</ws:num_NF>";
}

void TVexaNFSeProviderNFEletronica::TratarRetornoConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) {
  const std::string host = Trim(ConfigGeral().Params().ValorParametro(kChaveHostLink));
  auto codigo = [&](const std::string& Texto) {
    // The empty host has to be ruled out first, because searching for an empty string succeeds in
    // any text and would turn every answer into a link. The 0 only means "not a failure": the
    // caller tests for a negative value.
    if (!host.empty() && Texto.find(host) != std::string::npos) return 0;
    return CodigoDosDigitos(Texto);
  };
  LerRespostaTexto(
      Response, "Consulta_LinkResult", [&](const std::string& Texto) { return codigo(Texto) < 0; },
      [&](const std::string& Texto, bool) {
        if (Texto.empty() && Response.Erros().Count() == 0) AdicionarErro(Response, Cod201, Desc201);
        // A text that was an error is no link.
        if (Response.Erros().Count() == 0) Response.Link = TextoDeLink(Texto);
      });
}

void TVexaNFSeProviderNFEletronica::GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response,
                                                             TNFSeParamsResponse&) {
  const TInfCancelamento& inf = Response.InfCancelamento();
  Response.ArquivoEnvio = "<ws:nNF>" + Valor(inf.NumeroNFSe) + "</ws:nNF><ws:motivo>" + Valor(inf.MotCancelamento) +
                          "</ws:motivo>";
}

void TVexaNFSeProviderNFEletronica::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  // The service gives no confirmation form: an empty result records nothing; an answer
  // without the result is no answer to the cancellation.
  LerRespostaTexto(Response, "Cancela_NFeResult", [](const std::string&) { return true; },
                   [&](const std::string&, bool Presente) {
                     // Texto is empty both for an empty result and for a missing one; Presente is
                     // what separates them. The first callback returns true for any text, so
                     // whatever plain text the service sends has already been recorded as a
                     // message.
                     if (!Presente && Response.Erros().Count() == 0) AdicionarErro(Response, Cod209, Desc209);
                   });
}

}  // namespace vexa
