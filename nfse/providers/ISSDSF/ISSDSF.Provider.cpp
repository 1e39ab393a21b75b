/*
 * Connects the invoicing component to the DSF service: it configures the layout, builds the
 * request messages, sends them over SOAP 1.1 and turns the answers into response fields, errors
 * and loaded invoices. An operation has a preparing method, which checks its input and fills
 * ArquivoEnvio, a client method that posts the text, and a treating method that reads the returned
 * XML. Configuracao fills the settings that the messages, signatures and schema names depend on,
 * so it must run before the rest. The Diferencas switches vary single rules within the shared
 * steps.
 */
#include "ISSDSF.Provider.hpp"

#include "ISSDSF.GravarXml.hpp"
#include "ISSDSF.LerXml.hpp"
#include "VexaDFe.hpp"
#include "VexaDFeSSL.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXConversao.TOM.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXIndiceNotas.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// The constructor of this constant does the work, at static initialization: it ties the class to
// proISSDSF. Nothing else in this file refers to it.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderISSDSF> RegISSDSF(proISSDSF);

// <ATag>AValor</ATag> with the value escaped as XML text.
std::string Valor(const std::string& ATag, std::string_view AValor) {
  // Escaping matters for values typed by a user: a bare ampersand in a company name would make the
  // message ill-formed.
  return abrasf::Elemento("", ATag, EscaparTextoXml(AValor));
}

// The content goes in unescaped, since it is either markup already built or a text with no special
// characters, such as a date or a count. Free text belongs in Valor.
std::string Grupo(const std::string& ATag, const std::string& AConteudo) {
  return abrasf::Elemento("", ATag, AConteudo);
}

// The child list ANome of ANode, else ANode itself.
TVexaXmlNode* ListaOuNo(TVexaXmlNode* ANode, std::string_view ANome) {
  // Lets messages be read whether they sit in a list element or directly under the node.
  TVexaXmlNode* l = Filho(ANode, ANome);
  return l ? l : ANode;
}

std::string Data(TDateTime AData) { return FormatDateTimeBr(AData, "yyyy-mm-dd"); }

// An amount of the lot's header: two decimals with '.', the first ".00" removed.
std::string Total(double AValor) {
  // 1500 is formatted as "1500.00" and written "1500", whereas 1500.50 keeps its decimals.
  return FastStringReplace(FloatToString(AValor, '.', FloatMask(2, false)), ".00", "", {});
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

TVexaNFSeXWebserviceISSDSF::TVexaNFSeXWebserviceISSDSF(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                                                       const std::string& ANameSpace)
    : TVexaNFSeXWebserviceSoap11(AOwner, AMetodo, AURL, "POST", "text/xml"), FNameSpace(ANameSpace) {}

// Declares the prefix "lot" that Enviar puts on the operation element; the two must change
// together.
std::string TVexaNFSeXWebserviceISSDSF::NameSpace() const {
  return "xmlns:lot=\"" + abrasf::Valor(FNameSpace) + "\"";
}

// The request travels as character data inside "mensagemXml". Without the CDATA section its tags
// would become elements of the SOAP body.
std::string TVexaNFSeXWebserviceISSDSF::ConteudoMensagem(const std::string& AMSG) const {
  return IncluirCDATASeguro(AMSG);
}

// Common path of the operations below: it keeps the bare message in FPMsgOrig, wraps it in the
// operation element and posts it. ARetorno names the elements that hold the answer, from the
// outside in.
std::string TVexaNFSeXWebserviceISSDSF::Enviar(const std::string& AOperacao, const std::string& AMSG,
                                               const std::vector<std::string>& ARetorno) {
  FPMsgOrig = AMSG;
  const std::string corpo = "<lot:" + AOperacao + "><mensagemXml>" + ConteudoMensagem(AMSG) + "</mensagemXml></lot:" +
                            AOperacao + ">";
  return Executar("", corpo, ARetorno, {NameSpace()});
}

// The first parameter, unnamed here and in the methods below, is not used, because the layout
// carries its header inside the message.
std::string TVexaNFSeXWebserviceISSDSF::Recepcionar(const std::string&, const std::string& AMSG) {
  return Enviar("enviar", AMSG, {"enviarReturn", "RetornoEnvioLoteRPS"});
}
// The three sending operations differ in operation and return element but end in the same answer
// element, so TratarRetornoEmitir can read them all.
std::string TVexaNFSeXWebserviceISSDSF::RecepcionarSincrono(const std::string&, const std::string& AMSG) {
  return Enviar("enviarSincrono", AMSG, {"enviarSincronoReturn", "RetornoEnvioLoteRPS"});
}
std::string TVexaNFSeXWebserviceISSDSF::TesteEnvio(const std::string&, const std::string& AMSG) {
  return Enviar("testeEnviar", AMSG, {"testeEnviarReturn", "RetornoEnvioLoteRPS"});
}
// Just the outer element is named for the queries and the cancellation; the answer's own root is
// then found by ElementoResposta.
std::string TVexaNFSeXWebserviceISSDSF::ConsultarLote(const std::string&, const std::string& AMSG) {
  return Enviar("consultarLote", AMSG, {"consultarLoteReturn"});
}
std::string TVexaNFSeXWebserviceISSDSF::ConsultarNFSePorRps(const std::string&, const std::string& AMSG) {
  return Enviar("consultarNFSeRps", AMSG, {"consultarNFSeRpsReturn"});
}
std::string TVexaNFSeXWebserviceISSDSF::ConsultarNFSe(const std::string&, const std::string& AMSG) {
  return Enviar("consultarNota", AMSG, {"consultarNotaReturn"});
}
std::string TVexaNFSeXWebserviceISSDSF::Cancelar(const std::string&, const std::string& AMSG) {
  return Enviar("cancelar", AMSG, {"cancelarReturn"});
}
std::string TVexaNFSeXWebserviceISSDSF::ConsultarSeqRps(const std::string&, const std::string& AMSG) {
  return Enviar("consultarSequencialRps", AMSG, {"consultarSequencialRpsReturn"});
}

std::string TVexaNFSeXWebserviceISSDSF::TratarXmlRetornado(const std::string& aXML) {
  const std::string r = TVexaNFSeXWebserviceSoap11::TratarXmlRetornado(aXML);
  // A well-formed answer is read as received: its escaped answer document is decoded
  // once, by the parser, where the response tags meet it.
  if (XmlBemFormado(r)) return r;
  // Reached when the text does not parse as received, so the mending does not touch good answers.
  return LimparTexto(r);
}

// Mends an answer in stages and tests it between them, so that a later stage is applied only if it
// is needed.
std::string TVexaNFSeXWebserviceISSDSF::LimparTexto(const std::string& ATexto) {
  std::string t = TextoParaLeitura(ATexto);
  // Decoding is limited to text that is still not XML, because decoding a well-formed document
  // would turn its escaped characters into bare ones.
  if (!XmlBemFormado(t)) t = ParseText(t);
  // The calls run from the innermost outwards: declaration, indentation, unneeded characters, then
  // prefixes.
  t = RemoverPrefixosDesnecessarios(
      RemoverCaracteresDesnecessarios(RemoverIdentacao(RemoverDeclaracaoXML(t))));
  // What is still not XML is mended once more (a bare '&' of the decoded text).
  if (!XmlBemFormado(t)) t = TextoParaLeitura(t);
  return Trim(t);
}

// ---------------------------------------------------------------------------------------
// Provider: configuration and factories

void TVexaNFSeProviderISSDSF::Configuracao() {
  // The base settings come first so that the assignments below override them.
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  // The text that stands for a line break in descriptions. The reader turns it back into CR LF, so
  // the spelling, with its space, has to match what the documents carry.
  g.QuebradeLinha = "<br >";
  g.ModoEnvio = meLoteSincrono;
  g.DetalharServico = true;
  g.CancPreencherMotivo = true;
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  // AssinarEmitir looks at the flags for the asynchronous, synchronous and test modes: a mode
  // switched off here leaves its lot unsigned.
  s.EnviarLoteAssincrono = true;
  s.EnviarLoteSincrono = true;
  s.ConsultarLote = true;
  s.ConsultarRps = true;
  s.ConsultarNfse = true;
  s.ConsultarSeqRps = true;
  s.CancelarNfse = true;
  s.TestarEnvio = true;
  g.Particularidades().PermiteTagOutrasInformacoes = true;
  g.Particularidades().PermiteMaisDeUmServico = true;

  TConfigAssinar& a = GetConfigAssinar();
  a.LoteRps = true;
  // The lot query goes unsigned, which agrees with the empty information element it is given
  // below.
  a.ConsultarLote = false;
  a.ConsultarNFSeRps = true;
  a.ConsultarNFSe = true;
  a.CancelarNFSe = true;

  GetConfigWebServices().VersaoDados = "1.00";
  GetConfigWebServices().VersaoAtrib = "1.00";

  // Two namespaces are in use: this one for the messages and the one of the types, set below, for
  // the RPS.
  SetXmlNameSpace(kDSFNameSpaceLote);
  TConfigMsgDados& m = GetConfigMsgDados();
  m.XmlRps().xmlns = kDSFNameSpaceTipos;
  m.Prefixo = "ns1";
  m.PrefixoTS = "tipos";
  m.UsarNumLoteConsLote = true;
  // Pairs the element that holds the information, which is the one to be signed, with the root
  // element of the message.
  auto Doc = [](TDocElement& d, const char* Info, const char* Documento) {
    d.InfElemento = Info;
    d.DocElemento = Documento;
  };
  // The synchronous lot has the same entry because the same document serves both modes.
  Doc(m.LoteRps(), "Lote", "ReqEnvioLoteRPS");
  Doc(m.LoteRpsSincrono(), "Lote", "ReqEnvioLoteRPS");
  Doc(m.ConsultarLote(), "", "ReqConsultaLote");
  Doc(m.ConsultarNFSeRps(), "Lote", "ReqConsultaNFSeRPS");
  Doc(m.ConsultarNFSe(), "Lote", "ReqConsultaNotas");
  Doc(m.CancelarNFSe(), "Lote", "ReqCancelamentoNFSe");

  SetNomeXSD("***");
  TConfigSchemas& sc = GetConfigSchemas();
  // GerarMsgDadosEmitir writes this name into the message whatever the sending mode. The
  // synchronous and test entries hold the same file, so a change has to be made in all three.
  sc.Recepcionar = "ReqEnvioLoteRPS.xsd";
  sc.RecepcionarSincrono = "ReqEnvioLoteRPS.xsd";
  sc.Teste = "ReqEnvioLoteRPS.xsd";
  sc.ConsultarLote = "ReqConsultaLote.xsd";
  sc.ConsultarNFSeRps = "ReqConsultaNFSeRPS.xsd";
  sc.ConsultarNFSe = "ReqConsultaNotas.xsd";
  sc.CancelarNFSe = "ReqCancelamentoNFSe.xsd";
  sc.ConsultarSeqRps = "ConsultaSeqRps.xsd";
}

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderISSDSF::CriarGeradorXml(TNFSe& ANFSe) {
  // shared_from_this requires that a shared pointer already owns the provider; it cannot be called
  // on an object on the stack.
  auto w = TNFSeWClass::Criar<TNFSeW_ISSDSF>(shared_from_this());
  // The writer borrows the invoice through a plain pointer, so the invoice must outlive it.
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderISSDSF::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_ISSDSF>(shared_from_this());
  // LerXml refuses to run without this pointer. As with the writer, the invoice is borrowed and
  // not owned.
  r->NFSe = &ANFSe;
  return r;
}

// Address and namespace both come from the configured environment and are obtained before a client
// exists. Building the object is left to NovoCliente, which does no lookup.
std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderISSDSF::CriarServiceClient(TMetodo AMetodo) {
  const std::string URL = ExigirURL(AMetodo);
  const std::string ns = ExigirChaveCatalogo(WebServiceDoAmbiente().NameSpace, "NameSpace",
                                             ConfiguracoesNFSeObrigatoria().Geral().xProvedor());
  return NovoCliente(AMetodo, URL, ns);
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderISSDSF::NovoCliente(TMetodo AMetodo, const std::string& AURL,
                                                                           const std::string& ANameSpace) {
  return std::make_unique<TVexaNFSeXWebserviceISSDSF>(Owner(), AMetodo, AURL, ANameSpace);
}

// ---------------------------------------------------------------------------------------
// The signature of each RPS

std::string TVexaNFSeProviderISSDSF::TextoAssinaturaAdicional(const TNFSe& ANFSe) {
  // Builds the text whose hash goes into the RPS. Fields are joined without separators and told
  // apart by their widths, so neither the order nor the padding can change without changing the
  // signature.
  const auto& v = ANFSe.Servico.Valores;
  // The "C" stands for a replaced invoice here; a status other than normal or replaced contributes
  // no character.
  const char* situacao = ANFSe.SituacaoNfse == snNormal ? "N" : ANFSe.SituacaoNfse == snSubstituido ? "C" : "";
  // The switch chooses which taxation code of the invoice is signed; both are padded to two
  // characters below.
  const std::string tributacao = Diferencas.TributacaoRPSNaAssinatura
                                     ? TipoTributacaoRPSToStr(ANFSe.TipoTributacaoRPS)
                                     : TributacaoToStr(ANFSe.Servico.Tributacao);
  const std::string tomador = OnlyNumber(ANFSe.Tomador.IdentificacaoTomador.CpfCnpj);
  // Stays empty, and so takes no room in the text, unless the switch is on. Then 11 digits give
  // "1", 14 give "2" and other lengths, an absent document included, give "3".
  std::string indicador;
  if (Diferencas.IndicadorTomadorNaAssinatura)
    indicador = tomador.size() == 11 ? "1" : tomador.size() == 14 ? "2" : "3";
  // Numbers are filled with zeros on the left and texts with blanks on the right: registration
  // "12345" becomes "00000012345", and series "NF" gains three blanks. A taker's document of 11
  // digits gains three zeros to reach 14.
  return Poem_Zeros(ANFSe.Prestador.IdentificacaoPrestador.InscricaoMunicipal, 11) +
         PadRight(ANFSe.IdentificacaoRps.Serie, 5) + Poem_Zeros(ANFSe.IdentificacaoRps.Numero, 12) +
         FormatDateTimeBr(ANFSe.DataEmissao, "yyyymmdd") + PadRight(tributacao, 2) + situacao +
         TNFSeW_ISSDSF::IssRetidoAssinatura(v.IssRetido) + TNFSeW_ISSDSF::ValorAssinatura(v.ValorServicos) +
         TNFSeW_ISSDSF::ValorAssinatura(v.ValorDeducoes) + Poem_Zeros(OnlyNumber(ANFSe.Servico.CodigoCnae), 10) +
         indicador + Poem_Zeros(tomador, 14);
}

// The text is converted to ANSI before hashing, because the hash depends on the bytes and not on
// the characters. The Base64 result replaces whatever signature the invoice held.
void TVexaNFSeProviderISSDSF::AssinaturaAdicional(TNFSe& ANFSe) {
  ANFSe.Assinatura =
      Owner()->SSL().CalcHash(NativeStringToAnsi(TextoAssinaturaAdicional(ANFSe)), dgstSHA1, outBase64, true);
}

void TVexaNFSeProviderISSDSF::PrepararRps(TNotaFiscal& nota, bool Assinar, const std::string& PrefixoTS,
                                          const std::string& IdAttr) {
  // Must come before the base call, so that the signature is in the invoice when the base prepares
  // the RPS.
  AssinaturaAdicional(nota.NFSe());
  TVexaNFSeProviderProprio::PrepararRps(nota, Assinar, PrefixoTS, IdAttr);
}

// ---------------------------------------------------------------------------------------
// Requests

std::string TVexaNFSeProviderISSDSF::Mensagem(const std::string& ATag, const TDocElement& ADoc,
                                              const std::string& ASchema, const std::string& AConteudo) const {
  // The root element of a request. The same descriptor is passed for both roles of Namespaces,
  // which fills the three texts; PrefixoTS is required by the call and not used afterwards.
  const TConfigMsgDados& md = GetConfigMsgDados();
  std::string NameSpace, Prefixo, PrefixoTS;
  Namespaces(md, ADoc, ADoc, NameSpace, Prefixo, PrefixoTS);
  // The schema location is a pair separated by a blank: the namespace, then the address of the
  // schema for this message.
  const std::string atributos = NameSpace +
                                " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"" +
                                kDSFNameSpaceLote + " " + kDSFEnderecoSchemas + ASchema + "\"";
  return abrasf::Elemento(Prefixo, ATag, AConteudo, atributos);
}

// The municipality is configured as an IBGE code and the service expects TOM, the reverse of what
// the reader does. The CNPJ is cut to its digits: "12.345.678/0001-95" becomes "12345678000195".
std::string TVexaNFSeProviderISSDSF::Remetente(const std::string& ATagCidade) const {
  const TGeralConfNFSe& g = ConfiguracoesNFSeObrigatoria().Geral();
  return Valor(ATagCidade, CodIBGEToCodTOM(g.CodigoMunicipio())) +
         Valor("CPFCNPJRemetente", OnlyNumber(g.Emitente().CNPJ));
}

void TVexaNFSeProviderISSDSF::PrepararEmitir(TNFSeEmiteResponse& Response) {
  const int n = abrasf::Componente(FAOwner).NotasFiscais().Count();
  // The limits are checked one after the other and the errors are gathered before the decision to
  // stop.
  if (n < 1) AdicionarErro(Response, Cod002, Desc002);
  if (n > Response.MaxRps) AdicionarErro(Response, Cod003, Desc003(Response.MaxRps, n));
  // Errors that were in the response before this call stop the message as well.
  if (Response.Erros().Count() > 0) return;
  MontarMensagemEmissao(Response);
}

// The RPS enters the lot as it is, with no wrapper around it.
std::string TVexaNFSeProviderISSDSF::PrepararRpsParaLote(const std::string& aXml) { return aXml; }

// Builds the unsigned lot: a header with the sender, the period and the totals, followed by the
// RPS texts in Params.Xml. The totals are taken from the XML of the invoices, so XmlRps must be
// filled by then.
void TVexaNFSeProviderISSDSF::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  TNotasFiscais& notas = abrasf::Componente(FAOwner).NotasFiscais();
  bool transacao = false;
  TDateTime inicio = 0, fim = 0;
  double servicos = 0, deducoes = 0;
  for (int i = 0; i < notas.Count(); ++i) {
    const TNFSe& f = notas.Items(i)->NFSe();
    // The first invoice seeds the period. Comparing with the initial zero would leave the start
    // date at zero. It also decides the transaction flag for the whole lot, unless the switch
    // takes it from the list.
    if (i == 0) {
      transacao = Diferencas.TransacaoDaLista ? notas.Transacao : f.Transacao == snSim;
      inicio = fim = f.DataEmissao;
    } else {
      if (f.DataEmissao < inicio) inicio = f.DataEmissao;
      if (f.DataEmissao > fim) fim = f.DataEmissao;
    }
    // The header totals what the lot's RPS state, as they are written and the service
    // counts them: the services less the deductions, and the deductions (the layout's
    // own lots do so).
    TVexaXmlDocument rps;
    rps.LoadFromXml(notas.Items(i)->XmlRps);
    const TNFSeW_ISSDSF::TValoresEscritos v =
        TNFSeW_ISSDSF::ValoresEscritos(*this, Filho(rps.Root(), "Deducoes"), Filho(rps.Root(), "Itens"));
    // One RPS with services of 1000.00 and deductions of 200.00 and another with services of
    // 500.00 give 1300.00 of services and 200.00 of deductions.
    servicos += v.Servicos - v.Deducoes;
    deducoes += v.Deducoes;
  }
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  // The elements are concatenated in the order in which the document will hold them, so moving a
  // term moves an element.
  const std::string cabecalho =
      Remetente() + Valor("RazaoSocialRemetente", TiraAcentos(Trim(e.RazSocial))) +
      Grupo("transacao", transacao ? "true" : "false") + Grupo("dtInicio", Data(inicio)) + Grupo("dtFim", Data(fim)) +
      Grupo("QtdRPS", std::to_string(notas.Count())) + Grupo("ValorTotalServicos", Total(servicos)) +
      Grupo("ValorTotalDeducoes", Total(deducoes)) + Grupo("Versao", "1") + Grupo("MetodoEnvio", "WS");
  // The conditional yields a temporary string, and binding it to a const reference keeps it alive
  // until the end of the method.
  const std::string& id = GetConfigGeral().Identificador.empty() ? std::string("Id") : GetConfigGeral().Identificador;
  // Lot number 15 gets the identifier "Lote_15". "Lote" is the element the configuration names as
  // the information of this message.
  const std::string lote = abrasf::Elemento("", "Lote", Params.Xml,
                                            " " + id + "=\"" + abrasf::Valor("Lote_" + Response.NumeroLote) + "\"");
  Response.ArquivoEnvio = Mensagem("ReqEnvioLoteRPS", GetConfigMsgDados().LoteRps(), GetConfigSchemas().Recepcionar,
                                   Grupo("Cabecalho", cabecalho) + lote);
}

// Signs ArquivoEnvio in place. A mode whose service is not offered returns early with the message
// untouched, as meTeste does when TestarEnvio is off.
void TVexaNFSeProviderISSDSF::AssinarEmitir(TNFSeEmiteResponse& Response) {
  const TVexaNFSeXServicosDispobilizados& s = GetConfigGeral().ServicosDisponibilizados();
  const TmodoEnvio modo = Response.ModoEnvio;
  if ((modo == meTeste && !s.TestarEnvio) || (modo == meLoteSincrono && !s.EnviarLoteSincrono) ||
      (modo == meLoteAssincrono && !s.EnviarLoteAssincrono))
    return;
  AssinarMensagem(Response, GetConfigAssinar().LoteRps, GetConfigMsgDados().LoteRps());
}

// Fills the lot number of the query from Protocolo, because TratarRetornoEmitir stores there the
// number the service gave the lot.
void TVexaNFSeProviderISSDSF::PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  std::string lote = Response.Protocolo;
  // With the switch on, Protocolo is tried first and NumeroLote second, and the error is raised
  // when both are blank. With it off, NumeroLote is required although the query carries Protocolo.
  if (Diferencas.ConsultaLotePeloNumeroSemProtocolo) {
    if (Trim(lote).empty()) lote = Response.NumeroLote;
    if (Trim(lote).empty()) {
      AdicionarErro(Response, Cod111, Desc111);
      return;
    }
  } else if (Trim(Response.NumeroLote).empty()) {
    AdicionarErro(Response, Cod111, Desc111);
    return;
  }
  Response.ArquivoEnvio =
      Mensagem("ReqConsultaLote", GetConfigMsgDados().ConsultarLote(), GetConfigSchemas().ConsultarLote,
               Grupo("Cabecalho", Remetente() + Grupo("Versao", "1") + Valor("NumeroLote", lote)));
}

void TVexaNFSeProviderISSDSF::PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  // The checks stop at the first one that fails, so the caller gets one error at a time and
  // ArquivoEnvio is not written.
  if (Trim(Response.NumeroRps).empty()) {
    AdicionarErro(Response, Cod102, Desc102);
    return;
  }
  if (Trim(Response.SerieRps).empty()) {
    AdicionarErro(Response, Cod103, Desc103);
    return;
  }
  const std::string im = OnlyNumber(ConfiguracoesNFSeObrigatoria().Geral().Emitente().InscMun);
  // The series given by the caller is sent as "SeriePrestacao"; no "SerieRPS" element is written
  // in this query.
  const std::string rps = Valor("InscricaoMunicipalPrestador", im) + Valor("NumeroRPS", Response.NumeroRps) +
                          Valor("SeriePrestacao", Response.SerieRps);
  Response.ArquivoEnvio = Mensagem(
      "ReqConsultaNFSeRPS", GetConfigMsgDados().ConsultarNFSeRps(), GetConfigSchemas().ConsultarNFSeRps,
      Grupo("Cabecalho", Remetente() + Grupo("transacao", "false") + Grupo("Versao", "1")) +
          Grupo("Lote", Grupo("RPSConsulta", Grupo("RPS", rps))));
}

// The query goes by period despite the method's name: no invoice number is sent.
void TVexaNFSeProviderISSDSF::PrepararConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) {
  Response.Metodo = tmConsultarNFSe;
  const TInfConsultaNFSe& inf = Response.InfConsultaNFSe();
  // Zero means that the date was not given. Both ends of the period are required.
  if (inf.DataInicial == 0) {
    AdicionarErro(Response, Cod115, Desc115);
    return;
  }
  if (inf.DataFinal == 0) {
    AdicionarErro(Response, Cod116, Desc116);
    return;
  }
  const std::string im = OnlyNumber(ConfiguracoesNFSeObrigatoria().Geral().Emitente().InscMun);
  Response.ArquivoEnvio =
      Mensagem("ReqConsultaNotas", GetConfigMsgDados().ConsultarNFSe(), GetConfigSchemas().ConsultarNFSe,
               Grupo("Cabecalho", Remetente() + Valor("InscricaoMunicipalPrestador", im) +
                                      Grupo("dtInicio", Data(inf.DataInicial)) + Grupo("dtFim", Data(inf.DataFinal)) +
                                      Grupo("Versao", "1")));
}

// The number, the verification code and the reason are required, in that order, and the first one
// that is blank ends the method with its own error.
void TVexaNFSeProviderISSDSF::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  const TInfCancelamento& inf = Response.InfCancelamento();
  if (Trim(inf.NumeroNFSe).empty()) {
    AdicionarErro(Response, Cod108, Desc108);
    return;
  }
  if (Trim(inf.CodVerificacao).empty()) {
    AdicionarErro(Response, Cod117, Desc117);
    return;
  }
  if (Trim(inf.MotCancelamento).empty()) {
    AdicionarErro(Response, Cod110, Desc110);
    return;
  }
  const std::string im = OnlyNumber(ConfiguracoesNFSeObrigatoria().Geral().Emitente().InscMun);
  const std::string nota = Valor("InscricaoMunicipalPrestador", im) + Valor("NumeroNota", inf.NumeroNFSe) +
                           Valor("CodigoVerificacao", inf.CodVerificacao) +
                           Valor("MotivoCancelamento", inf.MotCancelamento);
  Response.ArquivoEnvio =
      Mensagem("ReqCancelamentoNFSe", GetConfigMsgDados().CancelarNFSe(), GetConfigSchemas().CancelarNFSe,
               Grupo("Cabecalho", Remetente() + Grupo("transacao", "false") + Grupo("Versao", "1")) +
                   Grupo("Lote", Grupo("Nota", nota)));
}

void TVexaNFSeProviderISSDSF::PrepararConsultarSeqRps(TNFSeConsultarSeqRpsResponse& Response) {
  // Registration and CNPJ are checked here because they are all that identifies the provider in
  // this query.
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  if (Trim(e.InscMun).empty()) {
    AdicionarErro(Response, Cod129, Desc129);
    return;
  }
  if (Trim(e.CNPJ).empty()) {
    AdicionarErro(Response, Cod130, Desc130);
    return;
  }
  const TGeralConfNFSe& g = ConfiguracoesNFSeObrigatoria().Geral();
  // The sequence query has no message descriptor: its namespaces are the lot's.
  Response.ArquivoEnvio =
      Mensagem("ConsultaSeqRps", GetConfigMsgDados().LoteRps(), GetConfigSchemas().ConsultarSeqRps,
               Grupo("Cabecalho", Valor("CodCid", CodIBGEToCodTOM(g.CodigoMunicipio())) +
                                      Valor("IMPrestador", e.InscMun) +
                                      Valor("CPFCNPJRemetente", OnlyNumber(e.CNPJ)) + Grupo("Versao", "1")));
}

// ---------------------------------------------------------------------------------------
// Answers

TVexaXmlNode* TVexaNFSeProviderISSDSF::ElementoResposta(TVexaXmlNode* ARaiz, const std::string& ANome) {
  // Accepts the answer whether it is the root or a direct child of a wrapper, comparing by local
  // name so that a prefix does not matter. Null tells the caller that this is some other document.
  if (!ARaiz) return nullptr;
  if (ARaiz->LocalName() == ANome) return ARaiz;
  return Filho(ARaiz, ANome);
}

// Copies the errors and alerts under a node into the response. The treating methods call it for
// the answer and often again for its header, since messages may come in either.
void TVexaNFSeProviderISSDSF::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                     const std::string& AListTag, const std::string& AMessageTag) {
  // Lets callers pass an optional element, such as a header, without testing it first.
  if (!RootNode) return;
  TVexaXmlNode* lista = ListaOuNo(RootNode, AListTag);
  for (TVexaXmlNode* erro : Filhos(lista, AMessageTag)) {
    const std::string codigo = LerStr(erro, "Codigo");
    std::string descricao = LerStr(erro, "Descricao");
    // An error without a description takes the whole text of its element, unless the switch asks
    // for such errors to be passed over.
    if (descricao.empty() && !Diferencas.ErroVazioIgnorado) descricao = Trim(erro->Content());
    TVexaXmlNode* chave = Filho(erro, "ChaveRPS");
    // With neither code nor description there is nothing to report, so no empty error is added to
    // make the operation look failed.
    if (codigo.empty() && descricao.empty()) continue;
    TNFSeEventoCollectionItem& item = Response.Erros().New();
    item.Codigo = codigo;
    item.Descricao = descricao.empty() ? Trim(erro->Content()) : descricao;
    // The correction field carries the RPS the error is about: number 12 gives "RPS 12".
    item.Correcao = chave ? "RPS " + LerStr(chave, "NumeroRPS") : std::string();
  }
  // Alerts go into their own list and so do not count as errors.
  TVexaXmlNode* alertas = ListaOuNo(RootNode, "Alertas");
  for (TVexaXmlNode* alerta : Filhos(alertas, "Alerta")) {
    const std::string codigo = LerStr(alerta, "Codigo");
    const std::string descricao = LerStr(alerta, "Descricao");
    if (codigo.empty() && descricao.empty()) continue;
    TNFSeEventoCollectionItem& item = Response.Alertas().New();
    item.Codigo = codigo;
    item.Descricao = descricao.empty() ? Trim(alerta->Content()) : descricao;
  }
}

void TVexaNFSeProviderISSDSF::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    TVexaXmlNode* ret = ElementoResposta(Raiz, "RetornoEnvioLoteRPS");
    if (!ret) {
      // Without the lot's answer nothing says the lot was received.
      ProcessarMensagemErros(Raiz, Response, "Erros", "Erro");
      // The general error is added when the service gave no reason of its own.
      if (Response.Erros().Count() == 0) AdicionarErro(Response, Cod201, Desc201);
      return;
    }
    ProcessarMensagemErros(ret, Response, "Erros", "Erro");
    if (TVexaXmlNode* cab = Filho(ret, "Cabecalho")) {
      // The lot number assigned by the service is kept as the protocol, which the lot query sends
      // later.
      Response.Protocolo = LerStr(cab, "NumeroLote");
      ProcessarMensagemErros(cab, Response, "Erros", "Erro");
    }
    TVexaXmlNode* chave = Filho(Filho(ret, "ChavesNFSeRPS"), "ChaveNFSeRPS");
    // An answer with no invoice key ends here without an error, leaving the protocol as its
    // result.
    if (!chave) return;
    // One key is read into the response, even if the lot held several RPS.
    TVexaXmlNode* rps = Filho(chave, "ChaveRPS");
    Response.SerieRps = LerStr(rps, "SerieRPS");
    Response.NumeroRps = LerStr(rps, "NumeroRPS");
    TVexaXmlNode* nfe = Filho(chave, "ChaveNFe");
    Response.NumeroNota = LerStr(nfe, "NumeroNFe");
    Response.CodigoVerificacao = LerStr(nfe, "CodigoVerificacao");
  });
}

void TVexaNFSeProviderISSDSF::TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    TVexaXmlNode* ret = ElementoResposta(Raiz, "RetornoConsultaLote");
    if (!ret) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    ProcessarMensagemErros(ret, Response, "Erros", "Erro");
    if (TVexaXmlNode* cab = Filho(ret, "Cabecalho")) {
      ProcessarMensagemErros(cab, Response, "Erros", "Erro");
      Response.Protocolo = LerStr(cab, "NumeroLote");
      Response.Data = LerData(cab, "DataEnvioLote", tcDatHor);
    }
    const std::vector<TVexaXmlNode*> notas = Filhos(Filho(ret, "ListaNFSe"), "ConsultaNFSe");
    // An empty list adds this error besides those the service reported.
    if (notas.empty()) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    for (TVexaXmlNode* n : notas) {
      TNFSeResumoCollectionItem& resumo = Response.Resumos().New();
      resumo.NumeroNota = LerStr(n, "NumeroNFe");
      resumo.CodigoVerificacao = LerStr(n, "CodigoVerificacao");
      resumo.NumeroRps = LerStr(n, "NumeroRPS");
      resumo.SerieRps = LerStr(n, "SerieRPS");
      resumo.Link = LerLink(n, "URLNotaFiscal");
      // These fields hold one invoice, so the last of the list remains: after invoices 10 and 11
      // the number is "11". The complete set is in Resumos.
      Response.NumeroNota = resumo.NumeroNota;
      Response.CodigoVerificacao = resumo.CodigoVerificacao;
      Response.NumeroRps = resumo.NumeroRps;
      Response.SerieRps = resumo.SerieRps;
    }
  });
}

// Loads the returned invoices into the component and saves them. ADoRpsEnviado tells whether to
// look for the invoice that was sent, so that the answer completes it.
void TVexaNFSeProviderISSDSF::CarregarNotas(TNFSeWebserviceResponse& Response, TVexaXmlNode* AList,
                                           bool ADoRpsEnviado) {
  const std::vector<TVexaXmlNode*> notas = Filhos(AList, "Nota");
  if (notas.empty()) {
    AdicionarErro(Response, Cod203, Desc203);
    return;
  }
  // The index is built once, ahead of the loop, from the invoices the component holds at this
  // moment.
  TIndiceNotas enviadas(abrasf::Componente(FAOwner).NotasFiscais());
  for (TVexaXmlNode* nota : notas) {
    TNotaFiscal* alvo = nullptr;
    if (ADoRpsEnviado) {
      const TVexaXmlNode* chave = Filho(nota, "ChaveRPS");
      // The grouped keys are read first and the plain elements of the invoice fill what is
      // missing, so both forms of the answer can be matched.
      TRpsDaResposta rps(LerStr(chave, "NumeroRPS"), LerStr(chave, "SerieRPS"));
      std::string nfse = LerStr(Filho(nota, "ChaveNFe"), "NumeroNFe");
      if (rps.Numero.empty()) rps.Numero = LerStr(nota, "NumeroRPS");
      if (rps.Serie.empty()) rps.Serie = LerStr(nota, "SerieRPS");
      if (nfse.empty()) nfse = LerStr(nota, "NumeroNota");
      // The RPS is tried before the invoice number.
      alvo = enviadas.PorRps(rps);
      if (!alvo) alvo = enviadas.PorNfse(nfse);
    }
    SalvarXmlNfse(CarregarXmlNfse(alvo, DocumentoRecebido(*nota)));
  }
}

void TVexaNFSeProviderISSDSF::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    TVexaXmlNode* ret = ElementoResposta(Raiz, "RetornoConsultaNFSeRPS");
    if (!ret) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    ProcessarMensagemErros(ret, Response, "Erros", "Erro");
    // The query was made for a known RPS, so the answer is matched with the invoices sent.
    CarregarNotas(Response, Filho(ret, "NotasConsultadas"), true);
  });
}

void TVexaNFSeProviderISSDSF::TratarRetornoConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    TVexaXmlNode* ret = ElementoResposta(Raiz, "RetornoConsultaNotas");
    if (!ret) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    ProcessarMensagemErros(ret, Response, "Erros", "Erro");
    // No match is attempted for a query by period: the invoices are loaded with a null target.
    CarregarNotas(Response, Filho(ret, "Notas"), false);
  });
}

void TVexaNFSeProviderISSDSF::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    TVexaXmlNode* ret = ElementoResposta(Raiz, "RetornoCancelamentoNFSe");
    if (!ret) {
      // An answer that does not confirm the cancellation is no success.
      AdicionarErro(Response, Cod204, Desc204);
      return;
    }
    ProcessarMensagemErros(ret, Response, "Erros", "Erro");
    TVexaXmlNode* cab = Filho(ret, "Cabecalho");
    // The header may be absent; ProcessarMensagemErros accepts a null node.
    ProcessarMensagemErros(cab, Response, "Erros", "Erro");
    const std::vector<TVexaXmlNode*> notas = Filhos(Filho(ret, "NotasCanceladas"), "Nota");
    // An answer that lists no cancelled invoice is reported as an error, even if the service sent
    // none.
    if (notas.empty()) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    TIndiceNotas enviadas(abrasf::Componente(FAOwner).NotasFiscais());
    for (TVexaXmlNode* nota : notas) {
      TVexaXmlNode* numero = Filho(nota, "NumeroNota");
      // The presence of "NumeroNota" decides the search, not its text: with the element there the
      // RPS is not tried.
      TNotaFiscal* alvo = numero ? enviadas.PorNfse(Trim(numero->Content()))
                                 : enviadas.PorRps(TRpsDaResposta(LerStr(nota, "NumeroRPS"), LerStr(nota, "SerieRPS")));
      SalvarXmlNfse(CarregarXmlNfse(alvo, DocumentoRecebido(*nota)));
    }
  });
}

void TVexaNFSeProviderISSDSF::TratarRetornoConsultarSeqRps(TNFSeConsultarSeqRpsResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    TVexaXmlNode* ret = ElementoResposta(Raiz, "RetornoConsultaSeqRps");
    // A different document leaves the fields of the response as they were.
    if (!ret) return;
    ProcessarMensagemErros(ret, Response, "Erros", "Erro");
    TVexaXmlNode* cab = Filho(ret, "Cabecalho");
    if (!cab) return;
    ProcessarMensagemErros(cab, Response, "Erros", "Erro");
    Response.CodCid = LerStr(cab, "CodCid");
    Response.CPFCNPJRemetente = LerStr(cab, "CPFCNPJRemetente");
    Response.IMPrestador = LerStr(cab, "IMPrestador");
    // The last number used is read as an integer, unlike the identifying fields above, which stay
    // text and so keep leading zeros.
    Response.NroUltimoRps = LerInt(cab, "NroUltimoRps");
  });
}

}  // namespace vexa
