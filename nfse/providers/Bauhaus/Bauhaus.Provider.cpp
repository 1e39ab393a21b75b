/*
 * Connects the library's NFS-e operations to the Bauhaus JSON service. For each operation a
 * Preparar method validates the input and sets the request, a client built by CriarServiceClient
 * sends it, and a TratarRetorno method reads the reply. FpPath and FpMethod are shared between
 * these steps: queries set them to a query string and GET, cancellation and substitution to an
 * empty path and POST, and the client takes them when it is created. Replies go through one common
 * TratarRetorno, which reports the service's errors and passes on the DadosNfse object. Problems
 * found along the way are added to the response's error list.
 */
#include "Bauhaus.Provider.hpp"

#include <functional>

#include "VexaBase.hpp"
#include "VexaCompress.hpp"
#include "VexaDFe.hpp"
#include "VexaDFeConfiguracoes.hpp"
#include "VexaHttpClient.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeXItemEvento.hpp"
#include "VexaNFSeXLerJson.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXConversao.Servicos.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXFamiliaRest.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// Constructing this object during static initialization registers the provider class under
// proBauhaus; nothing else in the unit refers to it.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderBauhaus> RegBauhaus(proBauhaus);

void AdicionarInvalidos(TNFSeWebserviceResponse& Response, const std::vector<TCampoInteiroInvalido>& AInvalidos) {
  for (const TCampoInteiroInvalido& c : AInvalidos) AdicionarItem(Response.Erros(), c.Codigo, c.Descricao);
}

// The first element named ALocal (any prefix) in document order; nullptr when none.
const TVexaXmlNode* PrimeiroElemento(const TVexaXmlNode* ARaiz, std::string_view ALocal) {
  // An explicit stack replaces recursion, so a deep document does not use up the call stack.
  // Children are pushed last to first: for children A and B, B goes in before A, A is popped first
  // and its whole subtree is searched before B. The node returned belongs to the document and is
  // valid only while that document lives.
  std::vector<const TVexaXmlNode*> pilha = {ARaiz};
  while (!pilha.empty()) {
    const TVexaXmlNode* no = pilha.back();
    pilha.pop_back();
    if (no->NodeType() == ntElement && no->LocalName() == ALocal) return no;
    const TVexaXMLNodeList& filhos = no->Childrens();
    for (int i = filhos.Count() - 1; i >= 0; --i) pilha.push_back(filhos.Item(i));
  }
  return nullptr;
}

// The numbers and the registration a cancellation document carries as integers.
std::vector<TCampoInteiroInvalido> CamposCancelamentoInvalidos(const TInfCancelamento& AInf, bool ASubstituta,
                                                               const std::string& AInscMun) {
  // Every failing field is collected instead of stopping at the first, so the caller can report
  // them together.
  std::vector<TCampoInteiroInvalido> r;
  if (auto c = TNFSeW_Bauhaus::VerificarInteiro(Cod108, "Número da NFSe", AInf.NumeroNFSe)) r.push_back(*c);
  if (ASubstituta)
    if (auto c = TNFSeW_Bauhaus::VerificarInteiro(Cod135, "Número da NFSe Substituta", AInf.NumeroNFSeSubst))
      r.push_back(*c);
  // The registration goes as its digits (formatting marks dropped); letters make it no number.
  bool letras = false;
  // Letters must be looked for in the original text, because OnlyNumber would drop them: "12A"
  // would pass as 12, while "123-4" is rightly accepted as 1234. The cast keeps bytes above 127
  // from turning negative.
  for (char ch : AInscMun) letras = letras || CharIsAlpha(static_cast<unsigned char>(ch));
  if (letras || !TNFSeW_Bauhaus::Inteiro(OnlyNumber(AInscMun)))
    r.push_back({std::string(Cod129), "Inscrição Municipal não é um número inteiro: \"" + AInscMun + "\""});
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

void TVexaNFSeXWebserviceBauhaus::SetHeaders(THttpHeader& aHeaderReq) {
  // The configured key is the whole header value; no scheme word is put in front of it.
  aHeaderReq.AddHeader("Authorization", Dados().WSChaveAutoriz);
}

// Repairs the reply before it is parsed, after the base class has treated it. Text that is not
// UTF-8 is converted, a leading declaration is dropped, and a stray quote between two closing
// braces is removed: {"a":{"b":"x"}"} becomes {"a":{"b":"x"}}, which the JSON parser can accept.
std::string TVexaNFSeXWebserviceBauhaus::TratarXmlRetornado(const std::string& aXML) {
  std::string r = TVexaNFSeXWebserviceRest::TratarXmlRetornado(aXML);
  if (!IsValidUtf8(r)) r = AnsiToNativeString(r);
  return FastStringReplace(SemDeclaracaoInicial(r), "\"}\"}", "\"}}", rfReplaceAll);
}

// The operations below ignore their first argument and send only the message; what tells them
// apart is the path and verb given to the client when it was created.
std::string TVexaNFSeXWebserviceBauhaus::ConsultarNFSePorRps(const std::string&, const std::string& AMSG) {
  return Chamar(AMSG);
}
std::string TVexaNFSeXWebserviceBauhaus::ConsultarNFSe(const std::string&, const std::string& AMSG) {
  return Chamar(AMSG);
}
std::string TVexaNFSeXWebserviceBauhaus::Cancelar(const std::string&, const std::string& AMSG) { return Chamar(AMSG); }
std::string TVexaNFSeXWebserviceBauhaus::SubstituirNFSe(const std::string&, const std::string& AMSG) {
  return Chamar(AMSG);
}

// ---------------------------------------------------------------------------------------
// Provider: configuration and the shared steps

void TVexaNFSeProviderBauhaus::Configuracao() {
  // The inherited and family settings come first, so the values set below are the ones that
  // remain.
  TVexaNFSeProviderJson::Configuracao();
  ConfigurarFamiliaJson(*this);
  TConfigGeral& g = GetConfigGeral();
  g.ModoEnvio = meUnitario;
  g.Autenticacao().RequerChaveAutorizacao = true;
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  s.EnviarUnitario = s.ConsultarRps = s.ConsultarNfse = s.CancelarNfse = s.SubstituirNfse = true;
}

// shared_from_this gives the generator, and the reader below, shared ownership of the provider, so
// the provider must itself be held by a shared pointer.
std::unique_ptr<TNFSeWClass> TVexaNFSeProviderBauhaus::CriarGeradorXml(TNFSe&) {
  return TNFSeWClass::Criar<TNFSeW_Bauhaus>(shared_from_this());
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderBauhaus::CriarLeitorXml(TNFSe&) {
  return TNFSeRClass::Criar<TNFSeR_Bauhaus>(shared_from_this());
}

// Must run after the Preparar step, since the path and verb are copied into the client here. A
// query by RPS 123 goes to the configured URL followed by "?NumeroRps=123".
std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderBauhaus::CriarServiceClient(TMetodo AMetodo) {
  const std::string URL = ExigirURL(AMetodo);
  return std::make_unique<TVexaNFSeXWebserviceBauhaus>(Owner(), AMetodo, URL + FpPath, FpMethod, "application/json");
}

// There is no schema for these JSON messages to be checked against; this step checks that an
// authorization key is configured, because SetHeaders sends it with the request. A key made only
// of blanks counts as missing.
void TVexaNFSeProviderBauhaus::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo) {
  const TConfiguracoesNFSe* cfg = ConfiguracoesNFSe();
  if (cfg == nullptr || Trim(cfg->Geral().Emitente().WSChaveAutoriz).empty()) AdicionarErro(Response, Cod125, Desc125);
}

// The common path for replies: each operation supplies only ALer, the part that reads its own
// result. ALer receives a null pointer when the reply has no DadosNfse, so it must cope with that.
void TVexaNFSeProviderBauhaus::TratarRetorno(TNFSeWebserviceResponse& Response,
                                             const std::function<void(TVexaJSONObject* ADadosNfse)>& ALer) {
  TratarRetornoJson(
      Response, [&](TVexaJSONObject& ARetorno) { ProcessarMensagemDeErros(ARetorno, Response); },
      [&](TVexaJSONObject& ARetorno) { ALer(ARetorno.GetAsJSONObject("DadosNfse")); });
}

// Builds one error item from the Message object; a reply without that object adds nothing. The
// code is three characters cut from the longer Code text starting at position 6, and the user and
// developer texts are joined with carriage returns.
void TVexaNFSeProviderBauhaus::ProcessarMensagemDeErros(TVexaJSONObject& ARetorno,
                                                        TNFSeWebserviceResponse& Response) {
  TVexaJSONObject* msg = ARetorno.GetAsJSONObject("Message");
  if (!msg) return;
  // A missing list counts as empty; null or another kind raises.
  TVexaJSONArray& detalhes = *msg->GetAsJSONArray("DetailError");
  std::string erros;
  // Each detail is put in front of the earlier ones, so the last comes first: "a" then "b" gives
  // b, CR, a, CR. TrimRight below removes the trailing break, and those left by empty developer
  // texts.
  for (int i = 0; i < detalhes.Count(); ++i) erros = detalhes.GetItems(i) + "\r" + erros;
  AdicionarItem(Response.Erros(), Trim(Copy(msg->GetAsString("Code"), 6, 3)),
                TrimRight(msg->GetAsString("Message") + "\r" + msg->GetAsString("MessageDev")),
                TrimRight(msg->GetAsString("Detail") + "\r" + msg->GetAsString("DetailDev") + "\r" + erros));
}

// ---------------------------------------------------------------------------------------
// Issue

void TVexaNFSeProviderBauhaus::PrepararEmitir(TNFSeEmiteResponse& Response) {
  // The reference cast raises std::bad_cast if the owner is not a TVexaNFSeX. All notes are
  // checked before any document is prepared, so one bad number in any note stops the whole request
  // and the errors of every note are reported at once.
  const TNotasFiscais& notas = dynamic_cast<TVexaNFSeX&>(*Owner()).NotasFiscais();
  for (int i = 0; i < notas.Count(); ++i)
    AdicionarInvalidos(Response, TNFSeW_Bauhaus::CamposInteirosInvalidos(notas.Items(i)->NFSe()));
  if (Response.Erros().Count() > 0) return;
  TVexaNFSeProviderJson::PrepararEmitir(Response);
}

void TVexaNFSeProviderBauhaus::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  TratarRetorno(Response, [&](TVexaJSONObject* nfse) { LerEmissaoDadosNfse(nfse, Response); });
}

// ---------------------------------------------------------------------------------------
// Queries

void TVexaNFSeProviderBauhaus::PrepararConsulta(TNFSeWebserviceResponse& Response, const std::string& ANumero,
                                                std::string_view ACodigo, std::string_view ADescricao,
                                                std::string_view ACampo, const std::string& APrefixo) {
  // The trimmed number is used for the empty test and for the address. On either error the method
  // returns before touching FpPath and FpMethod, which then still hold the values of an earlier
  // request; the error in the response is what marks the request as not prepared.
  const std::string numero = Trim(ANumero);
  if (numero.empty()) {
    AdicionarErro(Response, ACodigo, ADescricao);
    return;
  }
  if (auto invalido = TNFSeW_Bauhaus::VerificarInteiro(ACodigo, ACampo, ANumero)) {
    AdicionarInvalidos(Response, {*invalido});
    return;
  }
  // A query has no body, so the query string itself is recorded as what was sent: number 123 with
  // the prefix "?NumeroNfse=" gives "?NumeroNfse=123".
  Response.ArquivoEnvio = APrefixo + platform::PercentEncode(numero);
  FpPath = Response.ArquivoEnvio;
  FpMethod = "GET";
}

void TVexaNFSeProviderBauhaus::PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  PrepararConsulta(Response, Response.NumeroRps, Cod102, Desc102, "Número do RPS", "?NumeroRps=");
}

void TVexaNFSeProviderBauhaus::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  TratarRetornoConsulta(Response, true);
}

// Only the initial number of the query is used; this request asks for a single note, not a range.
void TVexaNFSeProviderBauhaus::PrepararConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) {
  PrepararConsulta(Response, Response.InfConsultaNFSe().NumeroIniNFSe, Cod108, Desc108, "Número da NFSe",
                   "?NumeroNfse=");
}

void TVexaNFSeProviderBauhaus::TratarRetornoConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) {
  if (Response.ArquivoRetorno.empty()) {
    AdicionarErro(Response, Cod201, Desc201);
    return;
  }
  // For a return kind other than trXml the reply stays in ArquivoRetorno and is not parsed, so no
  // invoice is read from it.
  if (Response.InfConsultaNFSe().tpRetorno != trXml) return;
  TratarRetornoConsulta(Response, false);
}

// Shared by both queries; ADoRpsEnviado is passed on to LerNfseConsultada. The invoice is read
// first, and the attached XML is handled only if that gave a note, because the file name needs the
// provider's CNPJ from it.
void TVexaNFSeProviderBauhaus::TratarRetornoConsulta(TNFSeWebserviceResponse& Response, bool ADoRpsEnviado) {
  TratarRetorno(Response, [&](TVexaJSONObject* nfse) {
    const TNotaFiscal* lida = LerNfseConsultada(nfse, Response, ADoRpsEnviado);
    if (!lida) return;

    const std::string compactado = nfse->GetAsString("XmlCompactado");
    // A reply without the compressed XML is normal: the invoice stays read, nothing is saved and
    // no error is added.
    if (compactado.empty()) return;
    const TConfiguracoesNFSe& cfg = ConfiguracoesNFSeObrigatoria();
    // The short name is the number followed directly by the series, so "123" and "A" give "123A".
    // In the long name a number that does not convert counts as 0.
    const std::string nome =
        cfg.Arquivos().NomeLongoNFSe
            ? GerarNomeNFSe(cfg.WebServices().UFCodigo(), Response.Data,
                            OnlyNumber(lida->NFSe().Prestador.IdentificacaoPrestador.CpfCnpj),
                            StrToInt64Def(Response.NumeroNota, 0), 56)
            : Response.NumeroNota + Response.SerieNota;
    // Base64 of a compressed document; decompression stops at the library's size limit.
    if (!SalvarComplNfse(DeCompress(DecodeBase64(compactado)), nome)) AdicionarErro(Response, Cod203, Desc203);
  });
}

bool TVexaNFSeProviderBauhaus::SalvarComplNfse(const std::string& AXml, const std::string& ANome) {
  // The element as received, with the namespaces its ancestors declared for it.
  TVexaXmlDocument documento;
  // documento owns the nodes, so it must outlive the use of no below.
  documento.LoadFromXml(AXml);
  const TVexaXmlNode* no = PrimeiroElemento(documento.Root(), "ComplNfse");
  if (!no) return false;
  const std::string nfse = DocumentoRecebido(*no);

  // g is the provider's own configuration, not a copy. The format is switched to XML just for this
  // save, since the text is XML while the notes of this provider are JSON, and it is put back both
  // after success and when saving raises; otherwise later notes would be saved under the wrong
  // format.
  TConfigGeral& g = GetConfigGeral();
  const TFormatoArq formato = g.FormatoArqNota;
  g.FormatoArqNota = tfaXml;
  try {
    SalvarXmlNfse(ANome, nfse);
  } catch (...) {
    g.FormatoArqNota = formato;
    throw;
  }
  g.FormatoArqNota = formato;
  return true;
}

// ---------------------------------------------------------------------------------------
// Cancellation and substitution

void TVexaNFSeProviderBauhaus::PrepararPedidoCancelamento(TNFSeWebserviceResponse& Response,
                                                          const TInfCancelamento& AInf, bool ASubstituta) {
  // Missing fields are reported one at a time, the first ending the method. The integer checks
  // come afterwards and report together, so they never see an empty note number.
  if (Trim(AInf.NumeroNFSe).empty()) return AdicionarErro(Response, Cod108, Desc108);
  if (ASubstituta && Trim(AInf.NumeroNFSeSubst).empty()) return AdicionarErro(Response, Cod135, Desc135);
  if (Trim(AInf.MotCancelamento).empty()) return AdicionarErro(Response, Cod110, Desc110);
  const std::string& inscMun = ConfiguracoesNFSeObrigatoria().Geral().Emitente().InscMun;
  AdicionarInvalidos(Response, CamposCancelamentoInvalidos(AInf, ASubstituta, inscMun));
  if (Response.Erros().Count() > 0) return;

  // The document is built from the inside out, each object being filled before it is added to its
  // parent. Cancelling note 123 gives DadosNota with Numero 123, a Cancelamento holding the reason
  // and a Prestador holding the registration; a substitution by note 124 adds Substituta 124.
  TVexaJSONObject dados;
  dados.AddPair("Numero", TNFSeW_Bauhaus::Inteiro(AInf.NumeroNFSe).value_or(0));
  if (ASubstituta) dados.AddPair("Substituta", TNFSeW_Bauhaus::Inteiro(AInf.NumeroNFSeSubst).value_or(0));
  TVexaJSONObject cancelamento;
  cancelamento.AddPair("Motivo", AInf.MotCancelamento);
  dados.AddPair("Cancelamento", cancelamento);
  TVexaJSONObject prestador;
  prestador.AddPair("InscricaoMunicipal", TNFSeW_Bauhaus::Digitos(inscMun));
  dados.AddPair("Prestador", prestador);
  TVexaJSONObject raiz;
  raiz.AddPair("DadosNota", dados);
  // Texts travel as UTF-8, as the issue document does.
  Response.ArquivoEnvio = raiz.ToJSON();
  FpMethod = "POST";
  // An earlier query may have left its query string here, and CriarServiceClient would append it
  // to the address of this POST.
  FpPath.clear();
}

void TVexaNFSeProviderBauhaus::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  PrepararPedidoCancelamento(Response, Response.InfCancelamento(), false);
}

void TVexaNFSeProviderBauhaus::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  TratarRetornoCancelamento(Response);
}

// A substitution is a cancellation that also names the replacing note, so that note's number must
// already be known when this is called.
void TVexaNFSeProviderBauhaus::PrepararSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response) {
  PrepararPedidoCancelamento(Response, Response.InfCancelamento(), true);
}

void TVexaNFSeProviderBauhaus::TratarRetornoSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response) {
  TratarRetornoCancelamento(Response);
}

// Serves both cancellation and substitution. A reply without errors is not enough to count as
// success: the number and date are stored only when the service returns a cancellation date.
void TVexaNFSeProviderBauhaus::TratarRetornoCancelamento(TNFSeWebserviceResponse& Response) {
  TratarRetorno(Response, [&](TVexaJSONObject* nfse) {
    // Without the date the service did not confirm the cancellation.
    if (Trim(GetAsString(nfse, "DataCancelamento")).empty()) return Falhar(Response, Cod204, Desc204);
    Response.NumeroNota = GetAsString(nfse, "Numero");
    Response.DataCanc = GetAsISODate(nfse, "DataCancelamento");
  });
}

}  // namespace vexa
