/*
 * Connects the library to a service that has a single SOAP operation, where a code in the request
 * selects sending, cancelling or querying. A preparation step either puts the request document
 * into Response.ArquivoEnvio or records an error and returns without one. The client sends the
 * document under its code and tidies the answer. The answer step then goes through LerRetorno,
 * which finds the content and passes it to a step-specific function that stores the protocol, the
 * errors or the returned invoices.
 */
#include "AssessorPublico.Provider.hpp"

#include <cstdio>

#include "AssessorPublico.GravarXml.hpp"
#include "AssessorPublico.LerXml.hpp"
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
#include "VexaUtil.Math.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {


// Every layout version of the catalogue is this one layout.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderAssessorPublico> RegAssessorPublico(proAssessorPublico, {});

// The one action of the service, whatever the operation.
constexpr const char* kSoapAction = "nfseaction/ANFSE.Execute";
// "Operacao" of each request.
constexpr const char* kOpEnviarLote = "1";
constexpr const char* kOpCancelar = "2";
constexpr const char* kOpConsultarLote = "3";
constexpr const char* kOpConsultarNFSe = "4";

// <Tag>value</Tag>, the value escaped.
std::string Campo(const char* Tag, const std::string& Valor) {
  // Only the value is escaped; the tag is written as given and must be a valid element name.
  // Content that is already XML must not pass through here, or its markup would turn into text.
  return std::string("<") + Tag + ">" + EscaparTextoXml(Valor) + "</" + Tag + ">";
}


}  // namespace

// ---------------------------------------------------------------------------------------
// Client

TVexaNFSeXWebserviceAssessorPublico::TVexaNFSeXWebserviceAssessorPublico(TVexaDFe* AOwner, TMetodo AMetodo,
                                                                         const std::string& AURL,
                                                                         const std::string& ANameSpace)
    : TVexaNFSeXWebserviceUsuarioMd5(AOwner, AMetodo, AURL, ANameSpace, "nfse:Nfse.Execute", kSoapAction) {}

// The four calls differ only in the code handed to Chamar, which must agree with the document the
// provider prepared for that step.
std::string TVexaNFSeXWebserviceAssessorPublico::Recepcionar(const std::string&, const std::string& AMSG) {
  return Chamar(kOpEnviarLote, AMSG);
}

std::string TVexaNFSeXWebserviceAssessorPublico::ConsultarLote(const std::string&, const std::string& AMSG) {
  return Chamar(kOpConsultarLote, AMSG);
}

std::string TVexaNFSeXWebserviceAssessorPublico::ConsultarNFSe(const std::string&, const std::string& AMSG) {
  return Chamar(kOpConsultarNFSe, AMSG);
}

std::string TVexaNFSeXWebserviceAssessorPublico::Cancelar(const std::string&, const std::string& AMSG) {
  return Chamar(kOpCancelar, AMSG);
}

std::string TVexaNFSeXWebserviceAssessorPublico::TratarXmlRetornado(const std::string& aXML) {
  const std::string r = RemoverDeclaracaoXML(TVexaNFSeXWebserviceSoap11::TratarXmlRetornado(aXML));
  TVexaXmlDocument documento;
  // Parsing is the test of whether the text needs mending. The try covers nothing but the load:
  // with the fault check inside it, a SOAP fault would be caught as bad XML and never reach the
  // caller.
  try {
    documento.LoadFromXml(r);
  } catch (const std::exception&) {
    // Not XML as it stands: mended the way the service's answers need.
    return RemoverCaracteresDesnecessarios(RemoverDeclaracaoXML(TextoParaLeitura(r)));
  }
  // XML as it stands is the parser's to decode; a fault raises.
  VerificarErroNoRetorno(documento);
  // Returned unmended on purpose: an escaped document inside it is decoded later by LerRetorno,
  // and decoding here as well would damage values that hold an escaped ampersand.
  return r;
}

// ---------------------------------------------------------------------------------------
// Provider: configuration and factories

void TVexaNFSeProviderAssessorPublico::Configuracao() {
  // The base settings come first so that the lines below can override them.
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  g.UseCertificateHTTP = false;
  // Has to agree with the services enabled below, where the asynchronous lot is the only way of
  // sending switched on.
  g.ModoEnvio = meLoteAssincrono;
  g.DetalharServico = true;
  g.QuebradeLinha = "\r\n";
  g.Autenticacao().RequerCertificado = false;
  g.Autenticacao().RequerLogin = true;
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  s.EnviarLoteAssincrono = true;
  s.ConsultarLote = true;
  s.ConsultarNfse = true;
  s.CancelarNfse = true;
  g.Particularidades().PermiteMaisDeUmServico = true;

  // The lot query identifies the lot by its number, which is why PrepararConsultaLoteRps insists
  // on NumeroLote.
  GetConfigMsgDados().UsarNumLoteConsLote = true;
  SetXmlNameSpace("");
  GetConfigSchemas().Validar = false;
}

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderAssessorPublico::CriarGeradorXml(TNFSe& ANFSe) {
  auto w = TNFSeWClass::Criar<TNFSeW_AssessorPublico>(shared_from_this());
  // The writer keeps only a pointer, so the invoice must outlive it. The shared_from_this above
  // also requires the provider to be held by a shared_ptr.
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderAssessorPublico::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_AssessorPublico>(shared_from_this());
  r->NFSe = &ANFSe;
  return r;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderAssessorPublico::CriarServiceClient(TMetodo AMetodo) {
  // Address and namespace are both demanded before the client exists, so a gap in the catalogue
  // raises before anything is sent.
  const std::string URL = ExigirURL(AMetodo);
  const std::string ns = ExigirChaveCatalogo(WebServiceDoAmbiente().NameSpace, "NameSpace", "AssessorPublico");
  return std::make_unique<TVexaNFSeXWebserviceAssessorPublico>(Owner(), AMetodo, URL, ns);
}

// ---------------------------------------------------------------------------------------
// Requests

std::string TVexaNFSeProviderAssessorPublico::Inscricao() const {
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  return e.CodigoImobiliario.empty() ? e.InscMun : e.CodigoImobiliario;
}

std::string TVexaNFSeProviderAssessorPublico::DocumentoNFSE(const std::string& AIdentificacao,
                                                            const std::string& AResto) {
  // Both parts are inserted as they are; callers pass finished XML whose values have been through
  // Campo.
  return "<NFSE><IDENTIFICACAO>" + AIdentificacao + "</IDENTIFICACAO>" + AResto + "</NFSE>";
}

std::string TVexaNFSeProviderAssessorPublico::PrepararRpsParaLote(const std::string& aXml) {
  // Rebuilding the element from its content keeps anything outside the first NOTA, such as an XML
  // declaration, out of the middle of the lot document.
  return "<NOTA>" + SeparaDados(aXml, "NOTA", false, true, true) + "</NOTA>";
}

void TVexaNFSeProviderAssessorPublico::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response,
                                                           TNFSeParamsResponse& Params) {
  // The competence is the month of the lot's first RPS ("dd/mm/yyyy").
  const std::string data = SeparaDados(Params.Xml, "DATAEMISSAO");
  // The text is at most 44 characters, 21 for the month element and 23 for the year element,
  // because Copy limits the numbers to two and four characters.
  char competencia[64];
  // Copy counts from 1, so in dd/mm/yyyy the month starts at 4 and the year at 7. StrToInt turns
  // 03 into 3 and the format restores the leading zero.
  std::snprintf(competencia, sizeof competencia, "<MESCOMP>%02d</MESCOMP><ANOCOMP>%04d</ANOCOMP>",
                StrToInt(Copy(data, 4, 2)), StrToInt(Copy(data, 7, 4)));
  // Params.Xml already consists of NOTA elements and goes in unescaped, unlike the registration.
  Response.ArquivoEnvio = DocumentoNFSE(competencia + Campo("INSCRICAO", Inscricao()) + "<VERSAO>1.00</VERSAO>",
                                        "<NOTAS>" + Params.Xml + "</NOTAS>");
}

void TVexaNFSeProviderAssessorPublico::PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  // A missing number is recorded as an error rather than raised, and the return leaves
  // ArquivoEnvio untouched.
  if (Response.NumeroLote.empty()) {
    AdicionarErro(Response, Cod111, Desc111);
    return;
  }
  Response.ArquivoEnvio = DocumentoNFSE(Campo("INSCRICAO", Inscricao()) + Campo("LOTE", Response.NumeroLote));
}

void TVexaNFSeProviderAssessorPublico::PrepararConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) {
  const TInfConsultaNFSe& inf = Response.InfConsultaNFSe();
  // The checks stop at the first gap, so a request lacking both numbers reports only the lot.
  if (inf.NumeroLote.empty()) {
    AdicionarErro(Response, Cod111, Desc111);
    return;
  }
  if (inf.NumeroIniNFSe.empty()) {
    AdicionarErro(Response, Cod108, Desc108);
    return;
  }
  Response.Metodo = tmConsultarNFSe;
  // Only the first number of the range is sent. SEQUENCIA carries an NFS-e number here but an RPS
  // number in the cancellation, so the two requests are not interchangeable.
  Response.ArquivoEnvio = DocumentoNFSE(Campo("INSCRICAO", Inscricao()) + Campo("LOTE", inf.NumeroLote) +
                                        Campo("SEQUENCIA", inf.NumeroIniNFSe));
}

void TVexaNFSeProviderAssessorPublico::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  const TInfCancelamento& inf = Response.InfCancelamento();
  // The RPS number is numeric, so 0 stands for not given, while lot and reason are tested as empty
  // text. The NFS-e is identified to the service by its lot and RPS, not by its own number.
  if (inf.NumeroRps == 0) {
    AdicionarErro(Response, Cod102, Desc102);
    return;
  }
  if (inf.NumeroLote.empty()) {
    AdicionarErro(Response, Cod111, Desc111);
    return;
  }
  if (inf.MotCancelamento.empty()) {
    AdicionarErro(Response, Cod110, Desc110);
    return;
  }
  Response.ArquivoEnvio =
      DocumentoNFSE(Campo("INSCRICAO", Inscricao()) + Campo("LOTE", inf.NumeroLote) +
                    Campo("SEQUENCIA", std::to_string(inf.NumeroRps)) + Campo("OBSERVACAO", inf.MotCancelamento));
}

// ---------------------------------------------------------------------------------------
// Answers

void TVexaNFSeProviderAssessorPublico::ProcessarMensagemErros(TVexaXmlNode* RootNode,
                                                              TNFSeWebserviceResponse& Response,
                                                              const std::string& AListTag,
                                                              const std::string& AMessageTag) {
  TVexaXmlNode* lista = RootNode;
  // The fallback to RootNode matters: when the answer's document was decoded from text, its root
  // may already be the NFSE element, which has no NFSE child, and the messages lie directly under
  // it.
  if (!AListTag.empty())
    if (TVexaXmlNode* l = Filho(RootNode, AListTag)) lista = l;
  if (!lista) return;
  for (TVexaXmlNode* msg : lista->Childrens().FindAllAnyNs(AMessageTag)) {
    TNFSeEventoCollectionItem& e = Response.Erros().New();
    e.Descricao = LerStr(msg, "ERRO");
  }
}

void TVexaNFSeProviderAssessorPublico::LerRetorno(
    TNFSeWebserviceResponse& Response, bool AExigirMensagem,
    const std::function<void(TVexaXmlNode* Conteudo, const std::string& Texto)>& Ler) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    TVexaXmlNode* mensagem = Filho(Raiz, "Mensagem");
    if (!mensagem) {
      // Raised instead of added as an error because LerResposta, which runs this function, turns
      // it into the unreadable-answer error X999.
      if (AExigirMensagem) throw EVexaNFSeException("Resposta sem o elemento \"Mensagem\".");
      Ler(Raiz, "");
      return;
    }
    // The service carries its document as escaped text: decoded once, by the parser.
    TVexaXmlDocument documento;
    std::string texto;
    // The content may be the root of documento, so documento must stay alive until Ler has
    // returned; Ler must not keep the pointer. The text is filled only when the element holds no
    // document.
    TVexaXmlNode* conteudo = ConteudoDaMensagem(*mensagem, documento, texto);
    Ler(conteudo, texto);
  });
}

void TVexaNFSeProviderAssessorPublico::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  LerRetorno(Response, true, [&](TVexaXmlNode* Conteudo, const std::string& Texto) {
    ProcessarMensagemErros(Conteudo, Response, "NFSE", "INCONSISTENCIA");
    // Must come before the protocol check: a refusal carries a document and no plain text, and
    // would otherwise also be reported as a missing protocol.
    if (Response.Erros().Count() > 0) return;
    // A lot taken without protocol could never be queried.
    if (Texto.empty()) throw EVexaNFSeException("Resposta sem o protocolo do lote.");
    Response.Protocolo = Texto;
  });
}

void TVexaNFSeProviderAssessorPublico::LerNotasRetornadas(TNFSeWebserviceResponse& Response, bool ADoLoteEnviado) {
  LerRetorno(Response, true, [&](TVexaXmlNode* Conteudo, const std::string&) {
    // Unlike the sending step, this one goes on after inconsistencies, so NOTA elements in the
    // same answer are still loaded. An answer with inconsistencies alone records X203 as well.
    ProcessarMensagemErros(Conteudo, Response, "NFSE", "INCONSISTENCIA");
    TVexaXmlNode* nfse = ElementoNFSE(Conteudo);
    const TVexaXmlNodeArray notas = Filhos(nfse, "NOTA");
    if (notas.empty()) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    // One index serves the whole answer because it remembers which invoices have been taken; built
    // anew for each NOTA, it could give the same invoice out twice.
    TIndiceNotas enviadas(abrasf::Componente(FAOwner).NotasFiscais());
    for (TVexaXmlNode* nota : notas) {
      TNotaFiscal* alvo = nullptr;
      if (ADoLoteEnviado) {
        // The invoice with that NFS-e number, else the one of that RPS that holds no other
        // NFS-e; each takes one NOTA.
        TRpsDaResposta rps(LerStr(nota, "SEQUENCIA"));
        // Given to the key so that PorRps can pass over an invoice that already holds another
        // NFS-e. For COD 345 and SEQUENCIA 12, the invoice numbered 345 is sought first, and RPS
        // 12 only if there is none.
        rps.NumeroNfse = LerStr(nota, "COD");
        alvo = enviadas.PorNfse(rps.NumeroNfse);
        if (!alvo) alvo = enviadas.PorRps(rps);
      }
      // A null target makes CarregarXmlNfse load into a new invoice. Loading comes first because
      // the saving works on the invoice it returns.
      SalvarXmlNfse(CarregarXmlNfse(alvo, DocumentoRecebido(*nota)));
    }
  });
}

void TVexaNFSeProviderAssessorPublico::TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  LerNotasRetornadas(Response, true);
}

void TVexaNFSeProviderAssessorPublico::TratarRetornoConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) {
  // With false, no loaded invoice is matched, so the NOTA of a query by number never overwrites
  // one.
  LerNotasRetornadas(Response, false);
}

void TVexaNFSeProviderAssessorPublico::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  // Mensagem is optional here, because the NFSE element may stand directly under the root of the
  // answer.
  LerRetorno(Response, false, [&](TVexaXmlNode* Conteudo, const std::string&) {
    TVexaXmlNode* nfse = ElementoNFSE(Conteudo);
    // Without the service's NFSE nothing confirms the cancellation.
    if (!nfse) {
      AdicionarErro(Response, Cod204, Desc204);
      return;
    }
    // Success is the absence of errors: an NFSE without INCONSISTENCIA adds nothing to Response.
    // The search starts at the element already found.
    ProcessarMensagemErros(nfse, Response, "", "INCONSISTENCIA");
  });
}

}  // namespace vexa
