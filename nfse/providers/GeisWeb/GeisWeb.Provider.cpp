/*
 * Builds the requests of a family that signs each RPS, sends them in one synchronous lot and reads
 * the answers back into invoices. A Preparar method checks its input and fills ArquivoEnvio, the
 * client wraps that text in a SOAP call, and the matching TratarRetorno method parses the answer
 * through LerResposta. Alias, namespace and environment come from the configuration, so they are
 * read when needed and not kept in the provider. Returned notes go through CarregarNota, which
 * picks the invoice by RPS number, loads it and saves it.
 */
#include "GeisWeb.Provider.hpp"

#include <functional>

#include "VexaDFe.hpp"
#include "VexaHttpClient.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXIndiceNotas.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

using abrasf::Valor;

// Built during static initialisation, so the family is registered under proGeisWeb without a call
// from other code.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderGeisWeb> RegGeisWeb(proGeisWeb);

constexpr const char* kCodificacaoSoap11 = "http://schemas.xmlsoap.org/soap/encoding/";
constexpr const char* kNameSpaceXsi = "http://www.w3.org/2001/XMLSchema-instance";
constexpr const char* kNameSpaceXsd = "http://www.w3.org/2001/XMLSchema";
constexpr const char* kSemAlias = "Params AliasCidade não informado para o município.";

// Conteudo is inserted as it stands, so that callers can pass digits or formatted dates directly;
// free text has to go through Valor first, or a '&' in it would break the request.
std::string Elemento(const char* Tag, const std::string& Conteudo) {
  return std::string("<") + Tag + ">" + Conteudo + "</" + Tag + ">";
}

// The common frame of the five answers: X201 for an empty answer, the "Msg" errors of
// the root, Sucesso by them, then Ler; a failure to parse or read becomes X999.
void LerResposta(TVexaNFSeProviderGeisWeb& P, TNFSeWebserviceResponse& Response,
                 const std::function<void(TVexaXmlNode* Raiz)>& Ler) {
  // The order matters: the "Msg" errors are collected first, Sucesso is taken from their count,
  // and Ler runs last even when there are errors. What Ler assigns to Sucesso therefore stands
  // over the value set here, and an answer with "Msg" items but no notes can carry both the
  // service's errors and the handler's own.
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    P.ProcessarMensagemErros(Raiz, Response, "", "Msg");
    Response.Sucesso = Response.Erros().Count() == 0;
    Ler(Raiz);
  });
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

TVexaNFSeXWebserviceGeisWeb::TVexaNFSeXWebserviceGeisWeb(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                                                         const std::string& AAliasCidade, bool AProducao)
    : TVexaNFSeXWebserviceSoap11(AOwner, AMetodo, AURL, "POST", "text/xml"),
      FAliasCidade(AAliasCidade),
      FProducao(AProducao) {}

std::string TVexaNFSeXWebserviceGeisWeb::GetNameSpace() const {
  // The scheme and host of the address ("https://host/" without its last '/').
  std::string base = GetBaseUrl();
  // The next piece begins with '/', so a slash left here would double it; the empty test comes
  // first because back() on an empty string is undefined.
  if (!base.empty() && base.back() == '/') base.pop_back();
  // The alias takes part in the production path alone, which is why an empty one is accepted in
  // homologation.
  const std::string ambiente =
      FProducao ? "producao/" + platform::PercentEncode(FAliasCidade) : std::string("homologacao/modelo");
  return "urn:" + base + "/" + ambiente + "/webservice/GeisWebServiceImpl.php";
}

std::string TVexaNFSeXWebserviceGeisWeb::GetSoapAction() const { return GetNameSpace() + "#"; }

// The operation name gives the request element, the parameter inside it, the end of the SOAP
// action and the answer element, so the five public calls differ by this one word.
std::string TVexaNFSeXWebserviceGeisWeb::Chamar(const std::string& Operacao, const std::string& AMSG) {
  FPMsgOrig = AMSG;
  // The whole message is one text: escaped whole, '&' first, so the service reads back
  // exactly the signed bytes.
  const std::string corpo = "<geis:" + Operacao + " soapenv:encodingStyle=\"" + kCodificacaoSoap11 + "\"><" +
                            Operacao + " xsi:type=\"xsd:string\">" + EscaparTextoXml(AMSG) + "</" + Operacao +
                            "></geis:" + Operacao + ">";
  // Listed twice below because the answer nests two elements of the same name: for "CancelaNfse"
  // both the outer and the inner one are "CancelaNfseResposta".
  const std::string resposta = Operacao + "Resposta";
  // The URN goes through Valor where it becomes an attribute value of the envelope; in the SOAP
  // action it is used unescaped, since that is not XML.
  return Executar(GetSoapAction() + Operacao, corpo, {resposta, resposta},
                  {std::string("xmlns:xsi=\"") + kNameSpaceXsi + "\"", std::string("xmlns:xsd=\"") + kNameSpaceXsd + "\"",
                   "xmlns:geis=\"" + Valor(GetNameSpace()) + "\""});
}

std::string TVexaNFSeXWebserviceGeisWeb::RecepcionarSincrono(const std::string&, const std::string& AMSG) {
  return Chamar("EnviaLoteRps", AMSG);
}

std::string TVexaNFSeXWebserviceGeisWeb::ConsultarLote(const std::string&, const std::string& AMSG) {
  return Chamar("ConsultaLoteRps", AMSG);
}

std::string TVexaNFSeXWebserviceGeisWeb::ConsultarNFSe(const std::string&, const std::string& AMSG) {
  return Chamar("ConsultaNfse", AMSG);
}

std::string TVexaNFSeXWebserviceGeisWeb::ConsultarLinkNFSe(const std::string&, const std::string& AMSG) {
  return Chamar("GeraPDFNFSe", AMSG);
}

std::string TVexaNFSeXWebserviceGeisWeb::Cancelar(const std::string&, const std::string& AMSG) {
  return Chamar("CancelaNfse", AMSG);
}

// The encoding is tested on the received bytes, before the base class takes the body out. A 'ç'
// sent as the single byte E7 before a plain letter is not valid UTF-8, so the whole text is
// converted; an answer in plain ASCII passes the test and is left alone.
std::string TVexaNFSeXWebserviceGeisWeb::TratarXmlRetornado(const std::string& aXML) {
  // An answer that is no UTF-8 is Windows-1252: converted whole, so the envelope's
  // declarations stay in scope of the body.
  const std::string r = IsValidUtf8(aXML)
                            ? TVexaNFSeXWebserviceSoap11::TratarXmlRetornado(aXML)
                            : TVexaNFSeXWebserviceSoap11::TratarXmlRetornado(ConverteANSItoUTF8(AnsiToNativeString(aXML)));
  // A well-formed answer is read as received; the text steps only mend the others.
  if (XmlBemFormado(r)) return r;
  // Works from the inside out: the text is made readable first, then loses its indentation, then
  // its unneeded characters, and is trimmed last.
  return Trim(RemoverCaracteresDesnecessarios(RemoverIdentacao(TextoParaLeitura(r))));
}

// ---------------------------------------------------------------------------------------
// Provider

std::string TVexaNFSeProviderGeisWeb::NameSpaceCatalogo() const { return Trim(WebServiceDoAmbiente().XMLNameSpace); }

// Read from the Params at each call, so a change of municipality is seen by the next check and by
// the next client created.
std::string TVexaNFSeProviderGeisWeb::AliasCidade() const {
  return Trim(GetConfigGeral().Params().ValorParametro("AliasCidade"));
}

// The base class configures first, so the assignments below replace its defaults; moved before
// that call, they could be overwritten.
void TVexaNFSeProviderGeisWeb::Configuracao() {
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  g.Identificador.clear();
  g.ModoEnvio = meLoteSincrono;
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  s.EnviarLoteAssincrono = true;
  s.ConsultarLote = true;
  s.ConsultarNfse = true;
  s.ConsultarLinkNfse = true;
  s.CancelarNfse = true;

  // Each RPS is signed, the lot is not.
  GetConfigAssinar().Rps = true;

  // First value of the namespace; IniciarOperacao sets it again because the environment may differ
  // by then.
  SetXmlNameSpace(NameSpaceCatalogo());
  TConfigMsgDados& m = GetConfigMsgDados();
  m.UsarNumLoteConsLote = true;
  // Document and signed element are the same "Rps", since the signature covers the whole document
  // and not an inner group.
  m.XmlRps().DocElemento = "Rps";
  m.XmlRps().InfElemento = "Rps";

  SetNomeXSD("***");
  TConfigSchemas& sc = GetConfigSchemas();
  sc.RecepcionarSincrono = "envio_lote_rps.xsd";
  sc.ConsultarLote = "consulta_lote_rps.xsd";
  sc.ConsultarNFSe = "consulta_nfse.xsd";
  sc.CancelarNFSe = "cancela_nfse.xsd";
  sc.ConsultarLinkNFSe = "baixa_nfse_pdf.xsd";
  sc.Validar = true;
}

// The base class runs first and the namespace is set after it, so the catalogue's value is the one
// in force when the operation starts.
void TVexaNFSeProviderGeisWeb::IniciarOperacao() {
  TVexaNFSeProviderProprio::IniciarOperacao();
  SetXmlNameSpace(NameSpaceCatalogo());
}

// The writer keeps a pointer to ANFSe, not a copy, so the invoice must outlive it.
// shared_from_this also requires that the provider is already owned by a shared_ptr.
std::unique_ptr<TNFSeWClass> TVexaNFSeProviderGeisWeb::CriarGeradorXml(TNFSe& ANFSe) {
  auto w = TNFSeWClass::Criar<TNFSeW_GeisWeb>(shared_from_this());
  w->NFSe = &ANFSe;
  return w;
}

// Same terms as the writer: the reader fills ANFSe through the pointer it is given, so the invoice
// must live until LerXml has returned.
std::unique_ptr<TNFSeRClass> TVexaNFSeProviderGeisWeb::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_GeisWeb>(shared_from_this());
  r->NFSe = &ANFSe;
  return r;
}

// The address is asked for first, so a missing one raises before a client exists. Alias and
// environment are fixed in the client at construction; after a change of either, a new client is
// needed.
std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderGeisWeb::CriarServiceClient(TMetodo AMetodo) {
  const std::string URL = ExigirURL(AMetodo);
  return std::make_unique<TVexaNFSeXWebserviceGeisWeb>(Owner(), AMetodo, URL, AliasCidade(),
                                                       AmbienteComponente() == taProducao);
}

// Called at the head of each Preparar method, which returns at once on false and leaves
// ArquivoEnvio unset. The error has an empty code, as the condition belongs to the configuration
// and not to the numbered messages.
bool TVexaNFSeProviderGeisWeb::ExigirAlias(TNFSeWebserviceResponse& Response) {
  // Homologation has one path for every municipality.
  if (AmbienteComponente() != taProducao || !AliasCidade().empty()) return true;
  AdicionarErro(Response, "", kSemAlias);
  return false;
}

std::string TVexaNFSeProviderGeisWeb::CnpjCpfEmitente() const {
  return Elemento("CnpjCpf", OnlyNumber(ConfiguracoesNFSeObrigatoria().Geral().Emitente().CNPJ));
}

// A null AEnviadas or no match passes a null invoice to CarregarXmlNfse, which then makes a new
// one. The save happens here, so whatever a caller sets on the returned reference comes after it.
TNotaFiscal& TVexaNFSeProviderGeisWeb::CarregarNota(TIndiceNotas* AEnviadas, const TVexaXmlNode& ANo,
                                                    const std::string& ANumeroRps) {
  // An element that names no RPS is never taken for another invoice's.
  TNotaFiscal& nota = CarregarXmlNfse(AEnviadas ? AEnviadas->PorRps(ANumeroRps) : nullptr, ANo);
  SalvarXmlNfse(nota);
  return nota;
}

// Shared by the NFS-e query and the cancellation. An answer without notes adds X203 and stops
// before the index is built.
void TVexaNFSeProviderGeisWeb::CarregarNotasNfse(TNFSeWebserviceResponse& Response, TVexaXmlNode* ARaiz,
                                                 bool ADoEnviado) {
  const std::vector<TVexaXmlNode*> notas = Filhos(ARaiz, "Nfse");
  if (notas.empty()) {
    AdicionarErro(Response, Cod203, Desc203);
    return;
  }
  // One index serves the whole loop instead of being rebuilt for each note; with ADoEnviado false
  // it is not consulted.
  TIndiceNotas enviadas(abrasf::Componente(FAOwner).NotasFiscais());
  for (TVexaXmlNode* nfse : notas)
    CarregarNota(ADoEnviado ? &enviadas : nullptr, *nfse, LerStr(Filho(nfse, "IdentificacaoNfse"), "NumeroRps"));
}

void TVexaNFSeProviderGeisWeb::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                      const std::string&, const std::string& AMessageTag) {
  // An empty tag falls back to "Msg", and the list tag is ignored because the errors sit directly
  // under the root.
  for (TVexaXmlNode* msg : Filhos(RootNode, AMessageTag.empty() ? "Msg" : AMessageTag)) {
    TNFSeEventoCollectionItem& e = Response.Erros().New();
    e.Codigo = LerStr(msg, "Erro");
    e.Descricao = LerStr(msg, "Status");
  }
}

// ---- Emission

void TVexaNFSeProviderGeisWeb::PrepararEmitir(TNFSeEmiteResponse& Response) {
  // The alias is checked before the namespace, and the first one missing ends the preparation, so
  // one error is reported at a time. Both checks precede the base builder because the lot cannot
  // be addressed or declared without them.
  if (!ExigirAlias(Response)) return;
  if (NameSpaceCatalogo().empty()) {
    RegistrarFalta(Response, FaltaChaveCatalogo("XMLNameSpace", AmbienteComponente()));
    return;
  }
  TVexaNFSeProviderProprio::PrepararEmitir(Response);
}

std::string TVexaNFSeProviderGeisWeb::PrepararRpsParaLote(const std::string& aXml) {
  // What is signed is what is sent: the RPS keeps its own start tag, whose default
  // namespace is the lot's.
  return aXml;
}

// Params.Xml goes in raw: it is already XML and already signed, so escaping or reformatting it
// would break the signatures. The other values are digits or pass through Valor.
void TVexaNFSeProviderGeisWeb::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  Response.ArquivoEnvio = "<EnviaLoteRps xmlns=\"" + Valor(NameSpaceCatalogo()) + "\">" + CnpjCpfEmitente() +
                          Elemento("NumeroLote", Valor(Response.NumeroLote)) + Params.Xml + "</EnviaLoteRps>";
}

// Several notes may come back for one lot. The response fields are overwritten on each pass, while
// each identified note reaches its own invoice by RPS number.
void TVexaNFSeProviderGeisWeb::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  LerResposta(*this, Response, [&](TVexaXmlNode* Raiz) {
    const std::vector<TVexaXmlNode*> notas = Filhos(Raiz, "Nfse");
    if (notas.empty()) {
      // Sucesso was set before this handler ran and would still be true for an answer with neither
      // "Msg" nor "Nfse".
      Response.Sucesso = false;
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    TIndiceNotas enviadas(abrasf::Componente(FAOwner).NotasFiscais());
    for (TVexaXmlNode* nfse : notas) {
      Response.Data = LerData(nfse, "DataLancamento", tcDatVcto);
      Response.Link = LerLink(nfse, "LinkConsulta");
      const TVexaXmlNode* id = Filho(nfse, "IdentificacaoNfse");
      // Without an identification the note is not loaded, though its date and link have already
      // been put into the response.
      if (!id) continue;
      Response.NumeroNota = LerStr(id, "NumeroNfse");
      Response.CodigoVerificacao = LerStr(id, "CodigoVerificacao");
      TNotaFiscal& nota = CarregarNota(&enviadas, *nfse, LerStr(id, "NumeroRps"));
      // Copied from the identification so that invoice and response agree on the number and code
      // whatever the reader took from the XML.
      nota.NFSe().Numero = Response.NumeroNota;
      nota.NFSe().CodigoVerificacao = Response.CodigoVerificacao;
    }
  });
}

// ---- Lot query

void TVexaNFSeProviderGeisWeb::PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  if (!ExigirAlias(Response)) return;
  // The lot number is the sole key of this query, so nothing is built without it.
  if (Response.NumeroLote.empty()) {
    AdicionarErro(Response, Cod111, Desc111);
    return;
  }
  // The issuer's digits appear twice in the message: as the caller in "CnpjCpf" and as the
  // provider being searched in "CnpjCpfPrestador".
  const std::string cnpj = OnlyNumber(ConfiguracoesNFSeObrigatoria().Geral().Emitente().CNPJ);
  Response.ArquivoEnvio = "<ConsultaLoteRps>" + CnpjCpfEmitente() + "<Consulta>" +
                          Elemento("CnpjCpfPrestador", cnpj) + Elemento("NumeroLote", Valor(Response.NumeroLote)) +
                          "</Consulta></ConsultaLoteRps>";
}

void TVexaNFSeProviderGeisWeb::TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  LerResposta(*this, Response, [&](TVexaXmlNode* Raiz) {
    const std::vector<TVexaXmlNode*> lista = Filhos(Raiz, "Rps");
    if (lista.empty()) {
      AdicionarErro(Response, Cod208, Desc208);
      return;
    }
    TIndiceNotas enviadas(abrasf::Componente(FAOwner).NotasFiscais());
    for (TVexaXmlNode* rps : lista) {
      // Each element by its own identification only.
      std::string numero = LerStr(Filho(rps, "IdentificacaoNfse"), "NumeroRps");
      // An RPS not yet turned into an NFS-e can still be matched by its own number. If both are
      // empty, CarregarNota puts the element into a new invoice.
      if (numero.empty()) numero = LerStr(Filho(rps, "IdentificacaoRps"), "NumeroRps");
      CarregarNota(&enviadas, *rps, numero);
    }
  });
}

// ---- NFS-e query

void TVexaNFSeProviderGeisWeb::PrepararConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) {
  if (!ExigirAlias(Response)) return;
  TInfConsultaNFSe& inf = Response.InfConsultaNFSe();
  // Tests the raw text, before the digits are extracted. A period query therefore still needs some
  // text here, but text without digits.
  if (inf.NumeroIniNFSe.empty()) {
    AdicionarErro(Response, Cod108, Desc108);
    return;
  }
  Response.Metodo = tmConsultarNFSe;
  const std::string ini = OnlyNumber(inf.NumeroIniNFSe);
  std::string fin = OnlyNumber(inf.NumeroFinNFSe);
  // A range of one number becomes a single-number query: "15" to "15" clears the final number,
  // also in the response since inf is a reference. When neither text has digits both are "" and
  // clearing changes nothing.
  if (ini == fin) {
    inf.NumeroFinNFSe.clear();
    fin.clear();
  }
  // Zero stands for a date not given. With just one of the two dates filled both flags are false
  // and no branch below applies.
  const bool semDatas = inf.DataInicial == 0 && inf.DataFinal == 0;
  const bool comDatas = inf.DataInicial > 0 && inf.DataFinal > 0;
  std::string selecao;
  // Exactly one form is chosen, and each writes the same five elements in the same order, leaving
  // the unused ones empty. Numbers "10" and "20" without dates fill NumeroInicial and NumeroFinal;
  // "10" alone fills NumeroNfse.
  if (!ini.empty() && fin.empty() && semDatas)
    selecao = Elemento("NumeroNfse", ini) + "<DtInicial/><DtFinal/><NumeroInicial/><NumeroFinal/>";
  else if (!ini.empty() && !fin.empty() && semDatas)
    selecao = "<NumeroNfse/><DtInicial/><DtFinal/>" + Elemento("NumeroInicial", ini) + Elemento("NumeroFinal", fin);
  else if (ini.empty() && fin.empty() && comDatas)
    selecao = "<NumeroNfse/>" + Elemento("DtInicial", FormatDateTime("yyyy-mm-dd", inf.DataInicial)) +
              Elemento("DtFinal", FormatDateTime("yyyy-mm-dd", inf.DataFinal)) + "<NumeroInicial/><NumeroFinal/>";
  const std::string cnpj = OnlyNumber(ConfiguracoesNFSeObrigatoria().Geral().Emitente().CNPJ);
  Response.ArquivoEnvio = "<ConsultaNfse>" + CnpjCpfEmitente() + "<Consulta>" + Elemento("CnpjCpfPrestador", cnpj) +
                          selecao + Elemento("Pagina", std::to_string(inf.Pagina)) + "</Consulta></ConsultaNfse>";
}

void TVexaNFSeProviderGeisWeb::TratarRetornoConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) {
  // False keeps the queried notes apart from the invoices already in the component, even when an
  // RPS number coincides.
  LerResposta(*this, Response, [&](TVexaXmlNode* Raiz) { CarregarNotasNfse(Response, Raiz, false); });
}

// ---- Link query

void TVexaNFSeProviderGeisWeb::PrepararConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) {
  if (!ExigirAlias(Response)) return;
  const std::string& cnpj = ConfiguracoesNFSeObrigatoria().Geral().Emitente().CNPJ;
  const TInfConsultaLinkNFSe& inf = Response.InfConsultaLinkNFSe();
  // Each missing item returns at once, so the error names the first one in this order: issuer,
  // note number, taker.
  if (cnpj.empty()) {
    AdicionarErro(Response, Cod130, Desc130);
    return;
  }
  if (inf.NumeroNFSe.empty()) {
    AdicionarErro(Response, Cod108, Desc108);
    return;
  }
  if (inf.CnpjCpfToma.empty()) {
    AdicionarErro(Response, Cod127, Desc127);
    return;
  }
  // The issuer's CNPJ as configured, punctuation included.
  Response.ArquivoEnvio = "<GeraPDFNFSe>" + Elemento("CnpjCpf", Valor(cnpj)) + "<Baixa>" +
                          Elemento("NumeroNfse", Valor(inf.NumeroNFSe)) + Elemento("Tomador", Valor(inf.CnpjCpfToma)) +
                          "</Baixa></GeraPDFNFSe>";
}

void TVexaNFSeProviderGeisWeb::TratarRetornoConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) {
  // Both values are read straight from the root; no invoice is loaded or saved by this query.
  LerResposta(*this, Response, [&](TVexaXmlNode* Raiz) {
    Response.NumeroNota = LerStr(Raiz, "NumeroNfse");
    Response.Link = LerLink(Raiz, "Link");
  });
}

// ---- Cancellation

void TVexaNFSeProviderGeisWeb::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  if (!ExigirAlias(Response)) return;
  const TInfCancelamento& inf = Response.InfCancelamento();
  // The number is sent as typed, escaped but not reduced to digits as the NFS-e query does.
  if (inf.NumeroNFSe.empty()) {
    AdicionarErro(Response, Cod108, Desc108);
    return;
  }
  const std::string cnpj = OnlyNumber(ConfiguracoesNFSeObrigatoria().Geral().Emitente().CNPJ);
  Response.ArquivoEnvio = "<CancelaNfse>" + CnpjCpfEmitente() + "<Cancela>" + Elemento("CnpjCpfPrestador", cnpj) +
                          Elemento("NumeroNfse", Valor(inf.NumeroNFSe)) + "</Cancela></CancelaNfse>";
}

void TVexaNFSeProviderGeisWeb::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  LerResposta(*this, Response, [&](TVexaXmlNode* Raiz) {
    // Read before the notes, so the lot number is kept even when the answer has no "Nfse" and X203
    // is added.
    Response.NumeroLote = LerStr(Raiz, "NumeroLote");
    // True matches each note to the invoice sent with its RPS number, so the cancelled state the
    // reader finds lands on that invoice and not on a new one.
    CarregarNotasNfse(Response, Raiz, true);
  });
}

// ---- Codes of the special tax regime

std::string TVexaNFSeProviderGeisWeb::RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t) {
  // Codes and regimes are paired by position: "4" is third in its list and so is retImune. This
  // list and the two below must keep the same order, or a regime written with one code would be
  // read back as another.
  return EnumeradoToStr(t, {"1", "2", "4", "6"},
                        {retSimplesNacional, retMicroempresarioIndividual, retImune, retOutros});
}

TnfseRegimeEspecialTributacao TVexaNFSeProviderGeisWeb::StrToRegimeEspecialTributacao(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, {"1", "2", "4", "6"},
                        {retSimplesNacional, retMicroempresarioIndividual, retImune, retOutros});
}

// Uses the same regime order; each text starts with the code given by
// RegimeEspecialTributacaoToStr.
std::string TVexaNFSeProviderGeisWeb::RegimeEspecialTributacaoDescricao(TnfseRegimeEspecialTributacao t) {
  return EnumeradoToStr(t,
                        {"1 - Simples Nacional", "2 - Microempresário Individual (MEI)", "4 - Imune",
                         "6 - Outros/Sem Vinculo"},
                        {retSimplesNacional, retMicroempresarioIndividual, retImune, retOutros});
}

}  // namespace vexa
