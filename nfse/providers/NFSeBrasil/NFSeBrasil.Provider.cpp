/*
 * Talks to the NFSeBrasil service: describes its operations, builds the request bodies and reads
 * the answers. Each Preparar method checks its input and leaves in ArquivoEnvio either a full
 * message (sending, test) or a bare value (queries, cancellation), which MontarCorpo wraps and
 * follows with the issuer's data. Answers pass through LerRespostaLote, which frames plain text as
 * an error answer and turns exceptions into reading errors. The two queries that return invoices
 * share LerRespostaNotas, which matches each returned note to an invoice already loaded.
 */
#include "NFSeBrasil.Provider.hpp"

#include <exception>
#include <functional>

#include "VexaDFe.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXConversao.Provedor.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

using abrasf::Componente;
using abrasf::Elemento;
using abrasf::Valor;

namespace {

constexpr const char* kNameSpaceServico = "urn:loterpswsdl";
constexpr const char* kNameSpaceXsi = "http://www.w3.org/2001/XMLSchema-instance";
constexpr const char* kNameSpaceXsd = "http://www.w3.org/2001/XMLSchema";
constexpr const char* kCodificacaoSoap11 = "http://schemas.xmlsoap.org/soap/encoding/";
// Serves both as the element to look for and as the text whose presence makes MontarMensagemErros
// leave an answer as it is.
constexpr const char* kRespostaLote = "RespostaLoteRps";

// Nothing calls this object by name; its construction during static initialisation ties the
// provider class to proNFSeBrasil.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderNFSeBrasil> RegNFSeBrasil(proNFSeBrasil);

// One operation of "tm_lote_rps_service": its element (the test send's ends in
// "Request", its action does not) and the answer elements under "return".
TOperacaoFamilia Operacao(TMetodo AMetodo, const std::string& AOperacao, std::vector<std::string> ARespostas,
                          const std::string& ASufixoElemento = "") {
  // For "testarLoteRPS" with the suffix "Request", the element is
  // "urn:tm_lote_rps_service.testarLoteRPSRequest" and the action name stays
  // "tm_lote_rps_service.testarLoteRPS".
  const std::string nome = "tm_lote_rps_service." + AOperacao;
  return {AMetodo, {"urn:" + nome + ASufixoElemento}, nome, std::move(ARespostas)};
}

TFamiliaABRASFv1 MontarFamiliaNFSeBrasil() {
  TFamiliaABRASFv1 f;
  f.Operacoes = {
      Operacao(tmRecepcionar, "importarLoteRPS", {"return", kRespostaLote}),
      Operacao(tmTeste, "testarLoteRPS", {"return", kRespostaLote}, "Request"),
      Operacao(tmConsultarLote, "consultarLoteRPS", {"return"}),
      Operacao(tmConsultarNFSePorRps, "consultarRPS", {"return"}),
      Operacao(tmConsultarNFSe, "consultarNFSE", {"return", "ConsultarNfseResposta"}),
      Operacao(tmCancelarNFSe, "cancelarNFSE", {"return", "ConsultarNfseResposta"}),
  };
  // The "#" separates the service namespace from the operation name given by Operacao.
  f.AcaoBase = TTextoFamilia::Fixo(std::string(kNameSpaceServico) + "#");
  f.Namespaces = {{"urn", TTextoFamilia::Fixo(kNameSpaceServico)},
                  {"xsi", TTextoFamilia::Fixo(kNameSpaceXsi)},
                  {"xsd", TTextoFamilia::Fixo(kNameSpaceXsd)}};
  // The body is the client's own (MontarCorpo): no header, the issuer block after the
  // parameter.
  f.Corpo = {ftEscapado, "", "", crNenhuma};
  // The sequence matters: the text is converted to UTF-8 and the SOAP body taken out before the
  // steps that strip declarations, CDATA and prefixes from the content.
  f.Limpeza = {TPassoLimpeza(lpConverteANSItoUTF8),
               TPassoLimpeza(lpCorpoSoap),
               TPassoLimpeza(lpParseText),
               TPassoLimpeza(lpRemoverDeclaracaoXML),
               TPassoLimpeza(lpRemoverDeclaracaoXML),
               TPassoLimpeza(lpRemoverCDATA),
               TPassoLimpeza(lpRemoverIdentacao),
               TPassoLimpeza(lpRemoverPrefixosDesnecessarios),
               TPassoLimpeza(lpRemoverCaracteresDesnecessarios)};

  // A reference into f, so the settings below travel with the returned family.
  TConfigFamiliaABRASF& c = f.Config;
  c.UseCertificateHTTP = false;
  // Access is by key and not by certificate, in agreement with RequerCertificado being switched
  // off in Configuracao. GetDadosUsuario sends that key.
  c.Autenticacao = {&TVexaNFSeXAutenticacao::RequerChaveAcesso};
  // The situation query is withdrawn and the test send is added, matching the operation list
  // above, which has no entry for the former.
  c.ServicosRetirados = {&TVexaNFSeXServicosDispobilizados::ConsultarSituacao};
  c.ServicosAcrescentados = {&TVexaNFSeXServicosDispobilizados::TestarEnvio};
  c.Schema = "rps.xsd";
  return f;
}

// "<Tag xsi:type=\"xsd:string\">" + Conteudo + "</Tag>".
std::string Tipado(const std::string& Tag, const std::string& Conteudo) {
  // Conteudo goes in verbatim, so the caller must pass text that is already fit for XML, as
  // MontarCorpo does with CDATA or escaping.
  return "<" + Tag + " xsi:type=\"xsd:string\">" + Conteudo + "</" + Tag + ">";
}

// The answer's RespostaLoteRps: the root itself or its child.
TVexaXmlNode* RespostaLoteRps(TVexaXmlNode* Root) {
  if (Root == nullptr) return nullptr;
  // The pointer belongs to the document of Root and is valid as long as that document lives. Null
  // tells the caller there is no such block.
  return Root->LocalName() == kRespostaLote ? Root : Filho(Root, kRespostaLote);
}

// The first element named "return" (any prefix, any letter case), depth first.
const TVexaXmlNode* PrimeiroReturn(const TVexaXmlNode* ANo) {
  std::vector<const TVexaXmlNode*> pilha = {ANo};
  while (!pilha.empty()) {
    const TVexaXmlNode* no = pilha.back();
    pilha.pop_back();
    if (SameText(no->LocalName(), "return")) return no;
    const auto& filhos = no->Childrens();
    // Children are pushed from last to first so that the first is popped first: for A and B, B is
    // pushed and then A, and the whole of A is searched before B. That keeps the document order.
    for (int i = filhos.Count() - 1; i >= 0; --i)
      if (filhos.Item(i)->NodeType() == ntElement) pilha.push_back(filhos.Item(i));
  }
  return nullptr;
}

// One answer step over the answer framed by MontarMensagemErros: X201 for an empty
// answer; any exception while parsing or reading becomes X215 (a reading error).
void LerRespostaLote(TNFSeWebserviceResponse& Response, const std::function<void(TVexaXmlNode* Root)>& Ler) {
  if (Response.ArquivoRetorno.empty()) {
    TVexaNFSeXProvider::AdicionarErro(Response, Cod201, Desc201);
    return;
  }
  // The try also covers what Ler throws. Fields and invoices it stored before the exception stay
  // as they are.
  try {
    TVexaXmlDocument documento;
    // The document is local to this call, so Ler must copy what it needs and keep no node pointer.
    documento.LoadFromXml(TVexaNFSeProviderNFSeBrasil::MontarMensagemErros(Response.ArquivoRetorno));
    if (documento.Root() == nullptr) throw EVexaDFeException("Resposta sem elemento raiz.");
    Ler(documento.Root());
  } catch (const std::exception& E) {
    TVexaNFSeXProvider::AdicionarErroLeitura(Response, E);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

std::string TVexaNFSeXWebserviceNFSeBrasil::MontarCorpo(const TOperacaoFamilia& AOperacao, const std::string&,
                                                         const std::string& AMSG) {
  std::string parametro;
  switch (AOperacao.Metodo) {
    // The batch travels as CDATA and the test message as escaped text; to an XML parser both are
    // character data holding the inner document.
    case tmRecepcionar: parametro = Tipado("xml", IncluirCDATASeguro(AMSG)); break;
    case tmTeste: parametro = Tipado("xml", EscaparTextoXml(AMSG)); break;
    // From here on AMSG is the bare value left by the Preparar methods, not an XML message, and
    // its tag carries no type attribute.
    case tmConsultarLote: parametro = "<protocolo>" + EscaparTextoXml(AMSG) + "</protocolo>"; break;
    case tmConsultarNFSePorRps: parametro = "<numeroRPS>" + EscaparTextoXml(AMSG) + "</numeroRPS>"; break;
    // Covers the query by number and the cancellation, which take the same parameter and differ in
    // the operation element.
    default: parametro = "<numeroNFSE>" + EscaparTextoXml(AMSG) + "</numeroNFSE>"; break;
  }
  const std::string& elemento = AOperacao.Elementos.front();
  // The soapenv prefix is used but not declared here, so the envelope around this body has to bind
  // it.
  return "<" + elemento + " soapenv:encodingStyle=\"" + kCodificacaoSoap11 + "\">" + parametro + GetDadosUsuario() +
         "</" + elemento + ">";
}

std::string TVexaNFSeXWebserviceNFSeBrasil::GetDadosUsuario() {
  std::string municipio, cnpj;
  // With a configuration of another type, municipality and CNPJ stay empty, yet their elements are
  // still written.
  if (auto* cfg = dynamic_cast<TConfiguracoesNFSe*>(FPConfiguracoes)) {
    municipio = std::to_string(cfg->Geral().CodigoMunicipio());
    cnpj = OnlyNumber(cfg->Geral().Emitente().CNPJ);
  }
  // The key goes in lower case however it was stored. MascararCredenciais depends on the same
  // conversion.
  return Tipado("codMunicipio", Valor(municipio)) + Tipado("cnpjPrestador", Valor(cnpj)) +
         Tipado("hashValidador", Valor(LowerCase(Dados().WSChaveAcesso)));
}

std::string TVexaNFSeXWebserviceNFSeBrasil::MascararCredenciais(const std::string& ATexto) {
  // Masks the form that GetDadosUsuario puts in the message: a key stored as "AB12" appears there
  // as "ab12". A change in one method has to be made in the other.
  const std::string chave = LowerCase(Dados().WSChaveAcesso);
  return TVexaNFSeXWebserviceFamiliaABRASF::MascararCredenciais(MascararSegredos(ATexto, {chave}));
}

// ---------------------------------------------------------------------------------------
// Provider

const TFamiliaABRASFv1& TVexaNFSeProviderNFSeBrasil::Familia() const {
  // Built on the first call and shared by every instance of the class, so it must not depend on
  // the state of one provider. The returned reference stays valid until the program ends.
  static const TFamiliaABRASFv1 f = MontarFamiliaNFSeBrasil();
  return f;
}

void TVexaNFSeProviderNFSeBrasil::Configuracao() {
  // Base defaults come first, because the lines below replace some of them.
  TVexaNFSeProviderFamiliaV1::Configuracao();
  TConfigGeral& g = ConfigGeral();
  g.ConsultaSitLote = false;
  g.Autenticacao().RequerCertificado = false;
  TConfigMsgDados& md = ConfigMsgDados();
  md.Prefixo = "xs";
  md.ConsultarNFSe().DocElemento = "ConsultarNfsePorRpsEnvio";
  ConfigWebServices().AtribVerLote = "versao";
  // Uses the trimmed namespace and not the raw catalogue value, which may hold more than the
  // namespace.
  SetXmlNameSpace(NameSpaceMensagem());
  md.DadosCabecalho = GetCabecalho("");
  // Schema validation is off, but ValidarSchema still checks that a namespace exists for the two
  // sending methods.
  ConfigSchemas().Validar = false;
}

std::string TVexaNFSeProviderNFSeBrasil::NameSpaceMensagem() const {
  // The older catalogue form carries the xsi declaration after a quote.
  const std::string& valor = WebServiceDoAmbiente().XMLNameSpace;
  // Everything from the first quote on is cut: a value such as abc" xmlns:xsi="def gives abc.
  // Without a quote, find returns npos and substr keeps the whole text.
  return Trim(valor.substr(0, valor.find('"')));
}

std::string TVexaNFSeProviderNFSeBrasil::DefinirIDLote(std::string_view ID) {
  const std::string& ident = ConfigGeral().Identificador;
  if (ident.empty()) return {};
  // The leading space lets the result be appended straight to a tag's attributes: with
  // Identificador "Id" and ID "7" it is a space followed by Id="7". An empty Identificador yields
  // no attribute at all.
  return " " + ident + "=\"" + std::string(ID) + "\"";
}

void TVexaNFSeProviderNFSeBrasil::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  // The batch and the test declare this namespace in their XML, so a missing one is recorded as a
  // missing catalogue key and the base step is skipped. Queries and cancellation send bare values
  // and go straight to the base.
  if ((aMetodo == tmRecepcionar || aMetodo == tmTeste) && NameSpaceMensagem().empty()) {
    RegistrarFalta(Response, FaltaChaveCatalogo("XMLNameSpace", AmbienteComponente()));
    return;
  }
  TVexaNFSeProviderFamiliaV1::ValidarSchema(Response, aMetodo);
}

// ---- Sending

void TVexaNFSeProviderNFSeBrasil::PrepararEmitir(TNFSeEmiteResponse& Response) {
  // The service has no operation for these two modes, so they are refused before the invoices are
  // counted.
  if (Response.ModoEnvio == meLoteSincrono || Response.ModoEnvio == meUnitario) {
    AdicionarErro(Response, Cod001, Desc001);
    return;
  }
  const int n = Componente(FAOwner).NotasFiscais().Count();
  if (n < 1) AdicionarErro(Response, Cod002, Desc002);
  // With MaxRps at 50 and 51 invoices loaded, the error text receives both numbers.
  if (n > Response.MaxRps) AdicionarErro(Response, Cod003, Desc003(Response.MaxRps, n));
  // Counts every error in the response, including those present before this call, so the message
  // is built for a response without errors.
  if (Response.Erros().Count() > 0) return;
  MontarMensagemEmissao(Response);
}

void TVexaNFSeProviderNFSeBrasil::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  if (Response.ModoEnvio != meLoteAssincrono) {
    // The test message: the RPS list in the message namespace.
    const std::string declaracoes = " xmlns:" + ConfigMsgDados().Prefixo + "=\"" + Valor(NameSpaceMensagem()) +
                                    "\" xmlns:xsi=\"" + kNameSpaceXsi + "\"";
    // Params.Xml goes directly under the root: the test message has no lot number, issuer or
    // quantity.
    Response.ArquivoEnvio = Elemento(Params.Prefixo, "EnviarLoteRpsEnvio", Params.Xml, declaracoes);
    return;
  }
  const std::string& T = Params.Prefixo2;
  // Counts the loaded invoices and not the content of Params.Xml, so both must describe the same
  // set.
  const int quantidade = Componente(FAOwner).NotasFiscais().Count();
  const std::string lote = Elemento(T, "NumeroLote", Valor(Response.NumeroLote)) + IdentificacaoPrestador(T) +
                           Elemento(T, "QuantidadeRps", std::to_string(quantidade)) +
                           Elemento(T, "ListaRps", Params.Xml);
  const std::string municipio =
      std::to_string(Componente(FAOwner).Configuracoes().Geral().CodigoMunicipio());
  // The pieces are joined without separators, so Params.Versao, Params.NameSpace2 and
  // Params.IdAttr must each bring their own leading space, as DefinirIDLote does.
  const std::string atributos =
      " codMunicipio=\"" + municipio + "\"" + Params.Versao + Params.NameSpace2 + Params.IdAttr;
  // The two outer elements carry no prefix, while the children of the lot use Prefixo2.
  Response.ArquivoEnvio = Elemento("", "EnviarLoteRpsEnvio", Elemento("", "LoteRps", lote, atributos));
}

void TVexaNFSeProviderNFSeBrasil::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  LerRespostaLote(Response, [&](TVexaXmlNode* Root) {
    TVexaXmlNode* resposta = RespostaLoteRps(Root);
    // Status and protocol are then looked for directly under the root, whereas LerRespostaNotas
    // treats a missing block as an error.
    if (resposta == nullptr) resposta = Root;
    ProcessarMensagemErros(resposta, Response, "erros", "erro");
    // Alerts do not count: an answer with "avisos" and no "erros" is a success.
    Response.Sucesso = Response.Erros().Count() == 0;
    Response.Situacao = LerStr(resposta, "status");
    const std::string protocolo = LerStr(resposta, "protocolo");
    // A protocol without a single digit is dropped: "-" becomes empty, while "12-A" is kept whole,
    // letters included. The lot query refuses an empty protocol.
    Response.Protocolo = OnlyNumber(protocolo).empty() ? std::string() : protocolo;
  });
}

// ---- Queries and cancellation: bare values

void TVexaNFSeProviderNFSeBrasil::PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  if (Response.Protocolo.empty()) {
    AdicionarErro(Response, Cod101, Desc101);
    return;
  }
  // The protocol itself is the message; MontarCorpo escapes it and puts it in its element.
  Response.ArquivoEnvio = Response.Protocolo;
}

void TVexaNFSeProviderNFSeBrasil::PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  if (Response.NumeroRps.empty()) {
    AdicionarErro(Response, Cod102, Desc102);
    return;
  }
  // The service is asked by RPS number alone; series and type take no part in the request.
  Response.ArquivoEnvio = Response.NumeroRps;
}

void TVexaNFSeProviderNFSeBrasil::PrepararConsultaNFSe(TNFSeConsultaNFSeResponse& Response) {
  // Every kind of query goes as the query by number.
  Response.Metodo = tmConsultarNFSe;
  // NumeroIniNFSe is the one filter used, so a query by period or by number range needs it too and
  // asks for that single invoice.
  const std::string& numero = Response.InfConsultaNFSe().NumeroIniNFSe;
  if (numero.empty()) {
    AdicionarErro(Response, Cod108, Desc108);
    return;
  }
  Response.ArquivoEnvio = numero;
}

void TVexaNFSeProviderNFSeBrasil::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  const std::string& numero = Response.InfCancelamento().NumeroNFSe;
  if (numero.empty()) {
    AdicionarErro(Response, Cod108, Desc108);
    return;
  }
  // The request carries the invoice number and nothing else about the cancellation.
  Response.ArquivoEnvio = numero;
}

// ---- Answers

namespace {

// The NFS-e of one "nota": its "xml" as received, or the document it carries as text
// (CDATA or escaped), read into Interno. The InfNfse of xml/CompNfse/Nfse must be there.
struct TNotaResposta {
  // Neither pointer owns its node: they lead into the answer or into the inner document, and both
  // must outlive this struct.
  const TVexaXmlNode* Xml = nullptr;
  const TVexaXmlNode* InfNfse = nullptr;
};

TNotaResposta NfseDaNota(const TVexaXmlNode* AXml, TVexaXmlDocument& Interno) {
  TNotaResposta r{AXml, nullptr};
  bool temElementos = false;
  // Looks for element children, so blank text around a nested document does not make it count as
  // text.
  for (const TVexaXmlNode* f : AXml->Childrens()) temElementos = temElementos || f->NodeType() == ntElement;
  // If the text does not load, Xml stays on the received node and the search below ends in the
  // exception.
  if (!temElementos && CarregarDocumentoInterno(*AXml, Interno)) r.Xml = Interno.Root();
  // CompNfse may be the node itself, as when it is the root of the inner document, or a child of
  // it.
  const TVexaXmlNode* comp = r.Xml->LocalName() == "CompNfse" ? r.Xml : Filho(r.Xml, "CompNfse");
  r.InfNfse = Filho(Filho(comp, "Nfse"), "InfNfse");
  // LerRespostaLote turns this into a reading error, which ends the loop over the notes; those
  // loaded before it remain.
  if (r.InfNfse == nullptr) throw EVexaDFeException("Nota sem CompNfse/Nfse/InfNfse no xml.");
  return r;
}

// The answer of the lot query and of the query by RPS: X201 when empty; Situacao "3",
// then the answer (MontarMensagemErros) read: CodSem without RespostaLoteRps, its errors
// and alerts, its status (and what LerCabecalho takes from it), X202 without "notas",
// X203 without "nota"; each "nota" in order read by LerNfse from its InfNfse, loaded into
// the invoice sent with its NFS-e number, else with its RPS number (each invoice takes
// one "nota"; a new one when none is left) and saved, Situacao "4";
// a "nota" without "xml" records X203 and ends the reading.
template <class TResposta, class TLerCabecalho, class TLerNfse>
void LerRespostaNotas(TVexaNFSeProviderNFSeBrasil& p, TResposta& Response, std::string_view CodSem,
                      std::string_view DescSem, TLerCabecalho LerCabecalho, TLerNfse LerNfse) {
  // Tested here as well as in LerRespostaLote so that an empty answer leaves Situacao untouched
  // instead of setting it to "3".
  if (Response.ArquivoRetorno.empty()) {
    TVexaNFSeXProvider::AdicionarErro(Response, Cod201, Desc201);
    return;
  }
  // Stays "3" when the answer cannot be parsed or has no RespostaLoteRps. Otherwise the status
  // replaces it, and the first invoice loaded makes it "4".
  Response.Situacao = "3";
  LerRespostaLote(Response, [&](TVexaXmlNode* Root) {
    TVexaXmlNode* resposta = RespostaLoteRps(Root);
    if (resposta == nullptr) {
      TVexaNFSeXProvider::AdicionarErro(Response, CodSem, DescSem);
      return;
    }
    // Errors in the answer do not stop the reading: invoices sent along with them are still
    // loaded.
    p.ProcessarMensagemErros(resposta, Response, "erros", "erro");
    Response.Sucesso = Response.Erros().Count() == 0;
    Response.Situacao = LerStr(resposta, "status");
    // Comes before the checks on the notes, so the caller gets the header data even from an answer
    // without any.
    LerCabecalho(resposta);

    TVexaXmlNode* notas = Filho(resposta, "notas");
    if (notas == nullptr) {
      TVexaNFSeXProvider::AdicionarErro(Response, Cod202, Desc202);
      return;
    }
    const std::vector<TVexaXmlNode*> lista = Filhos(notas, "nota");
    if (lista.empty()) {
      TVexaNFSeXProvider::AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    // Created once, outside the loop, because it has to remember which invoices earlier notes have
    // taken.
    TIndiceNotas enviadas(Componente(p.Owner()).NotasFiscais());
    for (TVexaXmlNode* nota : lista) {
      const TVexaXmlNode* xml = Filho(nota, "xml");
      if (xml == nullptr) {
        TVexaNFSeXProvider::AdicionarErro(Response, Cod203, Desc203);
        return;
      }
      // A fresh document for each note; the pointers in nfse lead into it and are used up before
      // the iteration ends.
      TVexaXmlDocument interno;
      const TNotaResposta nfse = NfseDaNota(xml, interno);
      // Called for each note, so with several of them the fields filled by the query by RPS are
      // those of the last one.
      LerNfse(nfse.InfNfse);
      // The invoice of the NFS-e number, else the invoice of the RPS it names (a lot just
      // sent has no NFS-e number yet), else a new one.
      TNotaFiscal* existente = enviadas.PorNfse(LerStr(nfse.InfNfse, "Numero"));
      // A just sent invoice with RPS 15 and no NFS-e number is missed by the first search and
      // found here through NumeroRps 15.
      if (existente == nullptr) existente = enviadas.PorRps(LerStr(nfse.InfNfse, "NumeroRps"));
      p.SalvarXmlNfse(p.CarregarXmlNfse(existente, *nfse.Xml));
      Response.Situacao = "4";
    }
  });
}

}  // namespace

void TVexaNFSeProviderNFSeBrasil::TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  // The lot query needs nothing beyond the common reading, hence the two empty callbacks.
  LerRespostaNotas(*this, Response, Cod201, Desc201, [](TVexaXmlNode*) {}, [](const TVexaXmlNode*) {});
}

void TVexaNFSeProviderNFSeBrasil::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  LerRespostaNotas(
      *this, Response, Cod202, Desc202,
      [&](TVexaXmlNode* Resposta) { Response.Protocolo = LerStr(Resposta, "protocolo"); },
      [&](const TVexaXmlNode* InfNfse) {
        Response.idNota = ObterConteudoTag(InfNfse->Attributes().Items("Id"));
        Response.NumeroNota = LerStr(InfNfse, "Numero");
        Response.CodigoVerificacao = LerStr(InfNfse, "CodigoVerificacao");
        // The derived response has a CodigoVerificacao of its own that hides the base one. Both
        // are set, so code holding the base type sees the code too.
        static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao = Response.CodigoVerificacao;
        Response.Data = LerData(InfNfse, "DataEmissao", tcDatVcto);
      });
}

void TVexaNFSeProviderNFSeBrasil::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                         const std::string& AListTag,
                                                         const std::string& AMessageTag) {
  if (RootNode == nullptr) return;
  // Takes one message from each group found directly under RootNode.
  for (const TVexaXmlNode* lista : Filhos(RootNode, AListTag)) {
    const std::string texto = LerStr(lista, AMessageTag);
    // Empty texts add no entry, which matters because the callers derive Sucesso from the number
    // of errors.
    if (!texto.empty()) Response.Erros().New().Descricao = texto;
  }
  // The alert tags are fixed, whatever tags the caller passes for the errors.
  for (const TVexaXmlNode* avisos : Filhos(RootNode, "avisos")) {
    const std::string texto = LerStr(avisos, "aviso");
    if (!texto.empty()) Response.Alertas().New().Descricao = texto;
  }
}

std::string TVexaNFSeProviderNFSeBrasil::MontarMensagemErros(const std::string& AResposta) {
  // A plain text search: the name anywhere in the answer is enough for it to be returned
  // unchanged.
  if (AResposta.find(kRespostaLote) != std::string::npos) return AResposta;
  std::string texto;
  TVexaXmlDocument documento;
  try {
    documento.LoadFromXml(AResposta);
  } catch (const std::exception&) {
    // Clearing leaves no root, which sends the code below to the branch that uses the answer as it
    // came.
    documento.Clear();  // the service's plain text
  }
  if (const TVexaXmlNode* raiz = documento.Root()) {
    const TVexaXmlNode* retorno = PrimeiroReturn(raiz);
    // The text of the first "return" is preferred; without one, the content of the whole document
    // becomes the message.
    texto = (retorno ? retorno : raiz)->Content();
  } else {
    texto = AResposta;
  }
  // An answer "Lote recusado" becomes the erro text of a RespostaLoteRps block, so
  // ProcessarMensagemErros reports it like any structured error. Escaping keeps characters such as
  // "&" from breaking the parse that follows.
  return "<a><RespostaLoteRps><erros><erro>" + EscaparTextoXml(Trim(texto)) +
         "</erro></erros></RespostaLoteRps></a>";
}

}  // namespace vexa
