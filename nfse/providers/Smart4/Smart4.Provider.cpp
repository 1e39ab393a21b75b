/*
 * Connects invoices to a web service whose requests are NFSE documents built as text and whose
 * answers sit in a Mensagem element. For each operation a Preparar or GerarMsgDados method checks
 * the identifying fields and fills ArquivoEnvio, the client class sends that text under an
 * operation code, and a TratarRetorno method reads the reply. The reply methods share LerRetorno,
 * which finds the content and hands it to a callback that decides success or failure. Failures
 * found while checking fields or reading content are added to the Response's error list, and a
 * failed check leaves ArquivoEnvio unset.
 */
#include "Smart4.Provider.hpp"

#include <cstdio>

#include "Smart4.GravarXml.hpp"
#include "Smart4.LerXml.hpp"
#include "VexaDFe.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXLerNota.hpp"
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

// Every layout version of the catalogue is this one layout.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSmart4> RegSmart4(proSmart4, {});

// "Operacao" of each request.
constexpr const char* kOpEnviarLote = "1";
constexpr const char* kOpCancelar = "2";
constexpr const char* kOpConsultar = "3";

// <Tag>value</Tag>, the value escaped.
std::string Campo(const char* Tag, const std::string& Valor) {
  // Tag is inserted as it stands, so it must be a plain element name; the value alone is escaped.
  // Campo("LOTE", "1&2") gives <LOTE>1&amp;2</LOTE>.
  return std::string("<") + Tag + ">" + EscaparTextoXml(Valor) + "</" + Tag + ">";
}

// Whether ANo or an element below it is an INCONSISTENCIA.
bool TemInconsistencia(const TVexaXmlNode* ANo) {
  // A null node counts as having no inconsistency, so LerRetorno can pass on whatever content it
  // found without a check of its own.
  if (!ANo) return false;
  if (ANo->NodeType() == ntElement && ANo->LocalName() == "INCONSISTENCIA") return true;
  // Searches depth first and stops at the first hit, at any depth. ProcessarMensagemErros looks
  // only among direct children, so it has its own branch for an element that was found here but
  // lies deeper.
  for (const TVexaXmlNode* f : ANo->Childrens())
    if (TemInconsistencia(f)) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

TVexaNFSeXWebserviceSmart4::TVexaNFSeXWebserviceSmart4(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                                                       const std::string& ANameSpace)
    : TVexaNFSeXWebserviceUsuarioMd5(AOwner, AMetodo, AURL, ANameSpace, "nfse:ExecuteRequest", "") {}

std::string TVexaNFSeXWebserviceSmart4::RecepcionarSincrono(const std::string&, const std::string& AMSG) {
  return Chamar(kOpEnviarLote, AMSG);
}

std::string TVexaNFSeXWebserviceSmart4::ConsultarLote(const std::string&, const std::string& AMSG) {
  return Chamar(kOpConsultar, AMSG);
}

// Uses the same operation code as the lot query. The RPS element that PrepararConsultaNFSeporRps
// adds to IDENTIFICACAO is what narrows the request to one RPS.
std::string TVexaNFSeXWebserviceSmart4::ConsultarNFSePorRps(const std::string&, const std::string& AMSG) {
  return Chamar(kOpConsultar, AMSG);
}

std::string TVexaNFSeXWebserviceSmart4::Cancelar(const std::string&, const std::string& AMSG) {
  return Chamar(kOpCancelar, AMSG);
}

std::string TVexaNFSeXWebserviceSmart4::TratarXmlRetornado(const std::string& aXML) {
  // Calls the SOAP 1.1 level by name, so any treatment a class between the two might define is
  // bypassed.
  const std::string r = RemoverDeclaracaoXML(TVexaNFSeXWebserviceSoap11::TratarXmlRetornado(aXML));
  // A blank answer is returned before parsing, because there is no document in it to load or to
  // examine for a fault.
  if (Trim(r).empty()) return r;
  TVexaXmlDocument documento;
  // The parsed document serves the fault check alone. The method returns the text itself, not the
  // document written out again, so the content stays as received.
  documento.LoadFromXml(r);
  // The answer is the parser's to decode; a fault raises.
  VerificarErroNoRetorno(documento);
  return r;
}

// ---------------------------------------------------------------------------------------
// Provider: configuration and factories

void TVexaNFSeProviderSmart4::Configuracao() {
  // The base settings come first because the assignments below override them; in the other order
  // the base could undo them.
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  g.UseCertificateHTTP = false;
  g.ModoEnvio = meLoteSincrono;
  g.DetalharServico = true;
  g.QuebradeLinha = "\r\n";
  g.Autenticacao().RequerCertificado = false;
  // The login is required because user and password travel in every call, in place of a client
  // certificate.
  g.Autenticacao().RequerLogin = true;
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  s.EnviarLoteSincrono = true;
  s.ConsultarLote = true;
  s.ConsultarRps = true;
  s.CancelarNfse = true;
  g.Particularidades().PermiteMaisDeUmServico = true;

  // Makes the lot number the key of the lot query, which is why PrepararConsultaLoteRps refuses an
  // empty NumeroLote and never looks at the protocol.
  GetConfigMsgDados().UsarNumLoteConsLote = true;
  SetXmlNameSpace("");
  GetConfigSchemas().Validar = false;
}

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderSmart4::CriarGeradorXml(TNFSe& ANFSe) {
  // shared_from_this needs the provider to be owned by a shared_ptr already. The writer keeps only
  // the address of ANFSe, so the invoice must outlive it; the same holds for the reader below.
  auto w = TNFSeWClass::Criar<TNFSeW_Smart4>(shared_from_this());
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderSmart4::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_Smart4>(shared_from_this());
  r->NFSe = &ANFSe;
  return r;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderSmart4::CriarServiceClient(TMetodo AMetodo) {
  // The address is demanded before the namespace, so when both are missing the error is about the
  // address.
  const std::string URL = ExigirURL(AMetodo);
  const std::string ns = ExigirChaveCatalogo(WebServiceDoAmbiente().NameSpace, "NameSpace", "Smart4");
  return std::make_unique<TVexaNFSeXWebserviceSmart4>(Owner(), AMetodo, URL, ns);
}

// ---------------------------------------------------------------------------------------
// Requests

std::string TVexaNFSeProviderSmart4::DocumentoNFSE(const std::string& AIdentificacao, const std::string& AResto) {
  // Both arguments are inserted as markup without escaping. Callers must pass finished elements,
  // with free values already put through Campo.
  return "<NFSE><IDENTIFICACAO>" + AIdentificacao + "</IDENTIFICACAO>" + AResto + "</NFSE>";
}

std::string TVexaNFSeProviderSmart4::IdentificacaoLote(const std::string& ALote) const {
  return Campo("INSCRICAO", ConfiguracoesNFSeObrigatoria().Geral().Emitente().InscMun) + Campo("LOTE", ALote);
}

std::string TVexaNFSeProviderSmart4::AplicarLineBreak(const std::string& AXMLRps, const std::string& ABreak) {
  // The replacement has to run before the base removes line breaks, or the line feed inside a text
  // would go with them. "a&#13;" followed by a line feed and "b" becomes "a&#13;&#10;b", while
  // line feeds between elements have no "&#13;" in front and are still removed.
  return TVexaNFSeProviderProprio::AplicarLineBreak(StringReplace(AXMLRps, "&#13;\n", "&#13;&#10;", rfReplaceAll),
                                                    ABreak);
}

std::string TVexaNFSeProviderSmart4::PrepararRpsParaLote(const std::string& aXml) {
  // The tags are written anew around the extracted content, so anything outside the NOTA element,
  // such as an XML declaration, stays out of the lot.
  return "<NOTA>" + SeparaDados(aXml, "NOTA", false, true, true) + "</NOTA>";
}

void TVexaNFSeProviderSmart4::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  // The competence is the month of the lot's first RPS ("dd/mm/yyyy").
  const std::string data = SeparaDados(Params.Xml, "DATAEMISSAO");
  // Copy counts from 1: for "05/03/2024", four and two give "03", and seven and four give "2024".
  const std::string mes = Copy(data, 4, 2);
  const std::string ano = Copy(data, 7, 4);
  // The test for empty text is needed because an empty string equals its own digits-only form and
  // would otherwise pass as a number, which matters when no date was found.
  auto numero = [](const std::string& ATexto) { return !ATexto.empty() && OnlyNumber(ATexto) == ATexto; };
  if (!numero(mes) || !numero(ano)) {
    AdicionarErro(Response, Cod131, Desc131);
    return;
  }
  // Month and year are at most 2 and 4 digits after the Copy calls, so the text takes 44
  // characters plus the terminator and fits the 64. "03" and "2024" give
  // <MESCOMP>03</MESCOMP><ANOCOMP>2024</ANOCOMP>.
  char competencia[64];
  std::snprintf(competencia, sizeof competencia, "<MESCOMP>%02d</MESCOMP><ANOCOMP>%04d</ANOCOMP>", StrToInt(mes),
                StrToInt(ano));
  // Params.Xml already consists of NOTA elements and goes in as markup; escaping it here would
  // turn the elements into text.
  Response.ArquivoEnvio =
      DocumentoNFSE(competencia + Campo("INSCRICAO", ConfiguracoesNFSeObrigatoria().Geral().Emitente().InscMun) +
                        "<VERSAO>1.00</VERSAO>",
                    "<NOTAS>" + Params.Xml + "</NOTAS>");
}

void TVexaNFSeProviderSmart4::PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  if (Response.NumeroLote.empty()) {
    AdicionarErro(Response, Cod111, Desc111);
    return;
  }
  Response.ArquivoEnvio = DocumentoNFSE(IdentificacaoLote(Response.NumeroLote));
}

void TVexaNFSeProviderSmart4::PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  if (Response.NumeroLote.empty()) {
    AdicionarErro(Response, Cod111, Desc111);
    return;
  }
  if (Response.NumeroRps.empty()) {
    AdicionarErro(Response, Cod102, Desc102);
    return;
  }
  Response.ArquivoEnvio = DocumentoNFSE(IdentificacaoLote(Response.NumeroLote) + Campo("RPS", Response.NumeroRps));
}

void TVexaNFSeProviderSmart4::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  const TInfCancelamento& inf = Response.InfCancelamento();
  // The RPS number is an integer here, so 0 stands for "not given", whereas the query above tests
  // a string for emptiness.
  if (inf.NumeroRps == 0) {
    AdicionarErro(Response, Cod102, Desc102);
    return;
  }
  if (inf.NumeroLote.empty()) {
    AdicionarErro(Response, Cod111, Desc111);
    return;
  }
  Response.ArquivoEnvio =
      DocumentoNFSE(IdentificacaoLote(inf.NumeroLote) + Campo("RPS", std::to_string(inf.NumeroRps)));
}

// ---------------------------------------------------------------------------------------
// Answers

void TVexaNFSeProviderSmart4::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                     const std::string& AListTag, const std::string& AMessageTag) {
  // A null root records no error at all. The callers in this provider call it only after an
  // inconsistency was found, which implies a node.
  if (!RootNode) return;
  TVexaXmlNode* lista = Filho(RootNode, AListTag);
  const TVexaXmlNodeArray mensagens = Filhos(lista ? lista : RootNode, AMessageTag);
  if (mensagens.empty()) {
    // An entry is added even when there is no text for it, so a refusal whose elements are not
    // direct children still counts as an error.
    Response.Erros().New().Descricao = lista ? Trim(lista->Content()) : std::string();
    return;
  }
  for (TVexaXmlNode* msg : mensagens) Response.Erros().New().Descricao = Trim(LerStr(msg, "ERRO"));
}

void TVexaNFSeProviderSmart4::LerRetorno(
    TNFSeWebserviceResponse& Response,
    const std::function<void(TVexaXmlNode* Conteudo, const std::string& Texto, bool Inconsistente)>& Ler) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    TVexaXmlNode* mensagem = Filho(Raiz, "Mensagem");
    if (!mensagem) {
      // Inconsistencies outside a Mensagem are still the service's refusal.
      if (TemInconsistencia(Raiz))
        Ler(Raiz, "", true);
      else
        Ler(nullptr, "", false);
      return;
    }
    // The service carries its document as escaped text; the content is that document's
    // root (the list is looked up from above it), else the Mensagem.
    TVexaXmlDocument documento;
    std::string texto;
    // The returned node may belong to documento, so documento is declared in this scope and lives
    // until Ler returns. Ler must not keep the pointer afterwards.
    TVexaXmlNode* conteudo = ConteudoDaMensagem(*mensagem, documento, texto);
    Ler(conteudo, texto, TemInconsistencia(conteudo));
  });
}

void TVexaNFSeProviderSmart4::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  LerRetorno(Response, [&](TVexaXmlNode* Conteudo, const std::string& Texto, bool Inconsistente) {
    // Inconsistencies are tested first because an answer carrying a document has an empty Texto
    // and would otherwise be reported as a missing protocol.
    if (Inconsistente) {
      ProcessarMensagemErros(Conteudo, Response, "NFSE", "INCONSISTENCIA");
      return;
    }
    // A lot taken without protocol could never be queried.
    if (Texto.empty()) {
      AdicionarErro(Response, Cod201, Desc201);
      return;
    }
    Response.Protocolo = Texto;
  });
}

void TVexaNFSeProviderSmart4::LerNotasRetornadas(TNFSeWebserviceResponse& Response) {
  LerRetorno(Response, [&](TVexaXmlNode* Conteudo, const std::string&, bool Inconsistente) {
    // Thrown inside the answer step, so a reply without Mensagem ends as an unreadable answer and
    // not as "no invoice found".
    if (!Conteudo) throw EVexaNFSeException("Resposta sem o elemento \"Mensagem\".");
    // There is no return here: invoices delivered together with inconsistencies are still loaded.
    // An answer holding only inconsistencies therefore records those errors and X203 as well.
    if (Inconsistente) ProcessarMensagemErros(Conteudo, Response, "NFSE", "INCONSISTENCIA");
    const TVexaXmlNodeArray notas = Filhos(ElementoNFSE(Conteudo), "NOTA");
    if (notas.empty()) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    // Each NOTA into the invoice with its NFS-e number, one NOTA each, else a new one.
    TIndiceNotas enviadas(abrasf::Componente(FAOwner).NotasFiscais());
    // For each NOTA the COD picks the target invoice, the element is turned into a document of its
    // own, loaded into that invoice and then saved.
    for (TVexaXmlNode* nota : notas)
      SalvarXmlNfse(CarregarXmlNfse(enviadas.PorNfse(LerStr(nota, "COD")), DocumentoRecebido(*nota)));
  });
}

void TVexaNFSeProviderSmart4::TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  LerNotasRetornadas(Response);
}

void TVexaNFSeProviderSmart4::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  LerNotasRetornadas(Response);
}

void TVexaNFSeProviderSmart4::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  LerRetorno(Response, [&](TVexaXmlNode* Conteudo, const std::string& Texto, bool Inconsistente) {
    // Nothing in the answer confirms the cancellation.
    if (!Conteudo) {
      AdicionarErro(Response, Cod209, Desc209);
      return;
    }
    if (Inconsistente) {
      ProcessarMensagemErros(Conteudo, Response, "NFSE", "INCONSISTENCIA");
      return;
    }
    TRetCancelamento& ret = Response.RetCancelamento();
    // Texto is empty when Mensagem carried a document, and the text of that content then serves as
    // the message. Sucesso is set only here, after both failure branches have returned.
    ret.MsgCanc = Texto.empty() ? Trim(Conteudo->Content()) : Texto;
    ret.Sucesso = "SIM";
  });
}

}  // namespace vexa
