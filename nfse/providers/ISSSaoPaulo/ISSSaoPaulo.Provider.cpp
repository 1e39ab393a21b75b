/*
 * Connects the component to the ISSSaoPaulo service: it sets up what is offered, signed and
 * validated, builds the request messages, wraps them for SOAP and reads the answers. Configuracao
 * comes first, as the Preparar methods take element names and signing choices from it. Those
 * methods check their input and either register errors or fill ArquivoEnvio, which the client's
 * methods send through Enviar. The TratarRetorno methods share LerRetorno, which gathers errors
 * and alerts before the specific reading. RPS and cancellations also carry a signature over a
 * fixed-width text, made before the message that holds it.
 */
#include "ISSSaoPaulo.Provider.hpp"

#include <algorithm>
#include <cstdio>

#include "ISSSaoPaulo.GravarXml.hpp"
#include "ISSSaoPaulo.LerXml.hpp"
#include "VexaDFe.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"
#include "VexaDFeSSL.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXConversao.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Defined for the effect of its constructor, which runs during static initialization and ties
// proISSSaoPaulo to this class. Nothing refers to the object by name.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderISSSaoPaulo> RegISSSaoPaulo(proISSSaoPaulo);

// The provider's line-break text in descriptions.
constexpr const char* kQuebraDeLinha = "|";

// Builds texts such as "Série do RPS com mais de 5 caracteres: [ABCDEF]". Being noreturn, it can
// end a function that returns a value. The callers that build signature texts catch the exception
// and turn it into a response error.
[[noreturn]] void Recusar(const std::string& ACampo, const std::string& AValor, const std::string& AMotivo) {
  throw EVexaNFSeException(ACampo + " " + AMotivo + ": [" + AValor + "]");
}

// AValor, which must have at most ALargura characters, zero-filled on the left.
std::string ComZeros(const std::string& ACampo, const std::string& AValor, int ALargura) {
  // A value that is too long is refused rather than cut, since cutting would sign a different
  // number. With width 8, "123" becomes "00000123".
  if (LengthNativeString(AValor) > ALargura)
    Recusar(ACampo, AValor, "com mais de " + std::to_string(ALargura) + " caracteres");
  return Poem_Zeros(AValor, ALargura);
}

// An amount in cents ("#0.00" reduced to its digits), 15 digits.
std::string Centavos(const std::string& ACampo, double AValor) {
  // 1000.5 is formatted with two decimals and reduced to 100050, giving "000000000100050".
  // Dropping all but the digits makes the result independent of the decimal separator.
  const std::string texto = FormatFloat("#0.00", AValor);
  // The minus sign is lost with the other non-digits, so a negative amount would be signed as a
  // positive one. One that rounds to zero, such as -0.001, has only zeros left and is accepted.
  if (AValor < 0 && OnlyNumber(texto).find_first_not_of('0') != std::string::npos)
    Recusar(ACampo, texto, "negativo");
  return ComZeros(ACampo, OnlyNumber(texto), 15);
}

// "S" stRetencao, "N" stNormal; no other value has a character.
std::string RetidoAssinatura(const std::string& ACampo, TnfseSituacaoTributaria AValor) {
  if (AValor == stRetencao) return "S";
  if (AValor == stNormal) return "N";
  Recusar(ACampo, std::to_string(static_cast<int>(AValor)), "sem código na assinatura");
}

// A document as the RPS carries it: "3" without digits; "1" for a CPF (up to 11
// digits, which the RPS writes zero-filled to 11) and "2" for a CNPJ (more than 11,
// zero-filled to 14); then the digits zero-filled to 14.
std::string Documento(const std::string& ACampo, const std::string& ADigitos) {
  // The result has 15 characters: an 11-digit CPF gives "1", three zeros and its digits, and no
  // document gives "3" and 14 zeros. More than 14 digits are refused by ComZeros.
  const char indicador = ADigitos.empty() ? '3' : ADigitos.size() <= 11 ? '1' : '2';
  return indicador + ComZeros(ACampo, ADigitos, 14);
}


// "<CNPJ>" for 14 digits, else "<CPF>", the digits escaped.
std::string CpfOuCnpj(const std::string& ADocumento) {
  // The digits go out without zero-filling. A 12-digit value is therefore written as "CPF" here,
  // while Documento marks it as a CNPJ.
  const std::string digitos = OnlyNumber(ADocumento);
  const char* tag = digitos.size() == 14 ? "CNPJ" : "CPF";
  return std::string("<") + tag + ">" + abrasf::Valor(digitos) + "</" + tag + ">";
}

// An amount with '.' and two decimals, the ".00" of a whole amount removed.
std::string Total(double AValor) {
  char b[64];
  std::snprintf(b, sizeof b, "%.2f", AValor);
  std::string r = b;
  // With exactly two decimals ".00" can only stand at the end: "1000.00" becomes "1000", while
  // "1000.50" stays whole.
  const auto pos = r.find(".00");
  if (pos != std::string::npos) r.erase(pos, 3);
  return r;
}

// The value is escaped but the name is not, so names have to be literals. Text that already holds
// elements must be concatenated by the caller, as its markup would be escaped here.
std::string Tag(const char* ANome, const std::string& AValor) {
  return std::string("<") + ANome + ">" + abrasf::Valor(AValor) + "</" + ANome + ">";
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

TVexaNFSeXWebserviceISSSaoPaulo::TVexaNFSeXWebserviceISSSaoPaulo(TVexaDFe* AOwner, TMetodo AMetodo,
                                                                 const std::string& AURL,
                                                                 const std::string& ANameSpace)
    : TVexaNFSeXWebserviceSoap11(AOwner, AMetodo, AURL, "POST", "text/xml"), FNameSpace(ANameSpace) {}

// The request message travels as escaped text inside "MensagemXML", not as child elements, and
// FPMsgOrig keeps it unescaped. The action is the namespace, "/ws/" and AAcao, such as
// "/ws/envioLoteRPS" after the namespace. The "nfe" prefix used in the body is declared by the
// last argument.
std::string TVexaNFSeXWebserviceISSSaoPaulo::Enviar(const char* ACorpo, const char* AAcao, const char* ARetorno,
                                                    const std::string& ACabecalho, const std::string& AMSG) {
  FPMsgOrig = AMSG;
  const std::string corpo = std::string("<nfe:") + ACorpo + "><nfe:VersaoSchema>" + EscaparTextoXml(ACabecalho) +
                            "</nfe:VersaoSchema><nfe:MensagemXML>" + EscaparTextoXml(AMSG) +
                            "</nfe:MensagemXML></nfe:" + ACorpo + ">";
  return Executar(FNameSpace + "/ws/" + AAcao, corpo, {"RetornoXML", ARetorno},
                  {"xmlns:nfe=\"" + abrasf::Valor(FNameSpace) + "\""});
}

std::string TVexaNFSeXWebserviceISSSaoPaulo::Recepcionar(const std::string& ACabecalho, const std::string& AMSG) {
  return Enviar("EnvioLoteRPSRequest", "envioLoteRPS", "RetornoEnvioLoteRPS", ACabecalho, AMSG);
}

// Shares the answer element with Recepcionar; only the request element and the action tell a trial
// from a real sending.
std::string TVexaNFSeXWebserviceISSSaoPaulo::TesteEnvio(const std::string& ACabecalho, const std::string& AMSG) {
  return Enviar("TesteEnvioLoteRPSRequest", "testeenvio", "RetornoEnvioLoteRPS", ACabecalho, AMSG);
}

std::string TVexaNFSeXWebserviceISSSaoPaulo::GerarNFSe(const std::string& ACabecalho, const std::string& AMSG) {
  return Enviar("EnvioRPSRequest", "envioRPS", "RetornoEnvioRPS", ACabecalho, AMSG);
}

std::string TVexaNFSeXWebserviceISSSaoPaulo::ConsultarSituacao(const std::string& ACabecalho,
                                                               const std::string& AMSG) {
  return Enviar("ConsultaInformacoesLoteRequest", "consultaInformacoesLote", "RetornoInformacoesLote", ACabecalho,
                AMSG);
}

std::string TVexaNFSeXWebserviceISSSaoPaulo::ConsultarLote(const std::string& ACabecalho, const std::string& AMSG) {
  return Enviar("ConsultaLoteRequest", "consultaLote", "RetornoConsulta", ACabecalho, AMSG);
}

// Same request and action as ConsultarNFSe. What differs is the message:
// PrepararConsultaNFSeporRps identifies the RPS by "ChaveRPS", PrepararConsultaNFSe the invoice by
// "ChaveNFe".
std::string TVexaNFSeXWebserviceISSSaoPaulo::ConsultarNFSePorRps(const std::string& ACabecalho,
                                                                 const std::string& AMSG) {
  return Enviar("ConsultaNFeRequest", "consultaNFe", "RetornoConsulta", ACabecalho, AMSG);
}

std::string TVexaNFSeXWebserviceISSSaoPaulo::ConsultarNFSe(const std::string& ACabecalho, const std::string& AMSG) {
  return Enviar("ConsultaNFeRequest", "consultaNFe", "RetornoConsulta", ACabecalho, AMSG);
}

// The request element and the action are what separate issued from received invoices, because
// PrepararPeriodo builds both messages with the same structure.
std::string TVexaNFSeXWebserviceISSSaoPaulo::ConsultarNFSeServicoPrestado(const std::string& ACabecalho,
                                                                          const std::string& AMSG) {
  return Enviar("ConsultaNFeEmitidasRequest", "consultaNFeEmitidas", "RetornoConsulta", ACabecalho, AMSG);
}

std::string TVexaNFSeXWebserviceISSSaoPaulo::ConsultarNFSeServicoTomado(const std::string& ACabecalho,
                                                                        const std::string& AMSG) {
  return Enviar("ConsultaNFeRecebidasRequest", "consultaNFeRecebidas", "RetornoConsulta", ACabecalho, AMSG);
}

std::string TVexaNFSeXWebserviceISSSaoPaulo::Cancelar(const std::string& ACabecalho, const std::string& AMSG) {
  return Enviar("CancelamentoNFeRequest", "cancelamentoNFe", "RetornoCancelamentoNFe", ACabecalho, AMSG);
}

// ---------------------------------------------------------------------------------------
// Provider

void TVexaNFSeProviderISSSaoPaulo::Configuracao() {
  // The base's settings come first and are then overridden; whatever is not assigned below keeps
  // the base's value.
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  g.Identificador = "";
  g.QuebradeLinha = kQuebraDeLinha;
  // Lots go asynchronously by default; PrepararEmitir registers an error for the synchronous mode.
  g.ModoEnvio = meLoteAssincrono;
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  s.EnviarLoteAssincrono = true;
  s.EnviarUnitario = true;
  s.TestarEnvio = true;
  s.ConsultarSituacao = true;
  s.ConsultarLote = true;
  s.ConsultarRps = true;
  s.ConsultarNfse = true;
  s.ConsultarServicoPrestado = true;
  s.ConsultarServicoTomado = true;
  s.CancelarNfse = true;

  TConfigAssinar& a = GetConfigAssinar();
  // These flags concern the signature of the messages. Those for the single RPS, Rps and
  // RpsGerarNFSe, are not assigned here, and PrepararEmitir reads them as the base left them.
  a.LoteRps = true;
  a.ConsultarSituacao = true;
  a.ConsultarLote = true;
  a.ConsultarNFSeRps = true;
  a.ConsultarNFSe = true;
  a.CancelarNFSe = true;
  a.ConsultarNFSeServicoTomado = true;
  a.ConsultarNFSeServicoPrestado = true;
  a.LoteGerarNFSe = true;
  // Goes together with the empty InfElemento set below: there is no identifier in the message for
  // a reference to point to.
  a.IncluirURI = false;
  a.AssinaturaAdicional = true;

  // The namespace depends on the environment in use and may still be missing from the catalogue.
  // That raises nothing here; ExigirNameSpace reports it when a request is prepared.
  SetXmlNameSpace(WebServiceDoAmbiente().NameSpace);

  TConfigMsgDados& m = GetConfigMsgDados();
  m.UsarNumLoteConsLote = true;
  m.GerarNSLoteRps = true;
  m.DadosCabecalho = "1";
  // The signature covers the whole message (no identifier) and comes last in it.
  const auto doc = [](TDocElement& d, const char* AElemento) {
    d.DocElemento = AElemento;
    d.InfElemento = "";
  };
  // Mensagem uses these names for the opening and the closing tag. The two queries by key share
  // one element, and so do the two by period.
  doc(m.LoteRps(), "PedidoEnvioLoteRPS");
  doc(m.GerarNFSe(), "PedidoEnvioRPS");
  doc(m.ConsultarSituacao(), "PedidoInformacoesLote");
  doc(m.ConsultarLote(), "PedidoConsultaLote");
  doc(m.ConsultarNFSeRps(), "PedidoConsultaNFe");
  doc(m.ConsultarNFSe(), "PedidoConsultaNFe");
  doc(m.ConsultarNFSeServicoPrestado(), "PedidoConsultaNFePeriodo");
  doc(m.ConsultarNFSeServicoTomado(), "PedidoConsultaNFePeriodo");
  doc(m.CancelarNFSe(), "PedidoCancelamentoNFe");

  TConfigSchemas& x = GetConfigSchemas();
  // The reset has to come before the assignments below, which it would otherwise wipe out. Names
  // without an assignment, such as AbrirSessao, stay "***".
  for (std::string* nome : {&x.Recepcionar, &x.ConsultarSituacao, &x.ConsultarLote, &x.ConsultarNFSeRps,
                            &x.ConsultarNFSe, &x.ConsultarNFSePorChave, &x.ConsultarNFSePorFaixa,
                            &x.ConsultarNFSeServicoPrestado, &x.ConsultarNFSeServicoTomado, &x.CancelarNFSe,
                            &x.GerarNFSe, &x.RecepcionarSincrono, &x.SubstituirNFSe, &x.AbrirSessao,
                            &x.FecharSessao, &x.Teste, &x.GerarToken, &x.EnviarEvento, &x.ConsultarEvento,
                            &x.ConsultarDFe, &x.ConsultarParam, &x.ConsultarSeqRps, &x.ConsultarLinkNFSe,
                            &x.ObterDANFSE})
    *nome = "***";
  x.Recepcionar = "PedidoEnvioLoteRPS_v01.xsd";
  // The trial sends the same kind of message as the real lot, so it has the same schema.
  x.Teste = "PedidoEnvioLoteRPS_v01.xsd";
  x.GerarNFSe = "PedidoEnvioRPS_v01.xsd";
  x.ConsultarSituacao = "PedidoInformacoesLote_v01.xsd";
  x.ConsultarLote = "PedidoConsultaLote_v01.xsd";
  x.ConsultarNFSeRps = "PedidoConsultaNFe_v01.xsd";
  x.ConsultarNFSe = "PedidoConsultaNFe_v01.xsd";
  x.ConsultarNFSeServicoPrestado = "PedidoConsultaNFePeriodo_v01.xsd";
  x.ConsultarNFSeServicoTomado = "PedidoConsultaNFePeriodo_v01.xsd";
  x.CancelarNFSe = "PedidoCancelamentoNFe_v01.xsd";
  x.Validar = true;
}

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderISSSaoPaulo::CriarGeradorXml(TNFSe& ANFSe) {
  // shared_from_this needs a provider owned by a shared_ptr; otherwise it throws
  // std::bad_weak_ptr. The writer keeps only a pointer to ANFSe, so the invoice has to outlive it.
  auto w = TNFSeWClass::Criar<TNFSeW_ISSSaoPaulo>(shared_from_this());
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderISSSaoPaulo::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_ISSSaoPaulo>(shared_from_this());
  // Only a pointer is stored here too: the invoice must stay alive until the reading is over, and
  // its fields are changed in place.
  r->NFSe = &ANFSe;
  return r;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderISSSaoPaulo::CriarServiceClient(TMetodo AMetodo) {
  const std::string URL = ExigirURL(AMetodo);
  // The client builds both the SOAP action and the prefix declaration from this namespace, so it
  // is demanded before the client exists.
  const std::string ns = ExigirChaveCatalogo(WebServiceDoAmbiente().NameSpace, "NameSpace", "ISSSaoPaulo");
  return std::make_unique<TVexaNFSeXWebserviceISSSaoPaulo>(Owner(), AMetodo, URL, ns);
}

// Only the two final states have a text; the others give an empty one. It is not a full inverse of
// StrToSituacaoLoteRps, which never gives back another state.
std::string TVexaNFSeProviderISSSaoPaulo::SituacaoLoteRpsToStr(TSituacaoLoteRps t) {
  if (t == sLoteProcessadoSucesso) return "true";
  if (t == sLoteProcessadoErro) return "false";
  return {};
}

TSituacaoLoteRps TVexaNFSeProviderISSSaoPaulo::StrToSituacaoLoteRps(bool& ok, std::string_view s) {
  ok = true;
  // Everything but "false", in whatever case, counts as success, even an empty text, and ok is
  // always true. Callers have to sort out an absent value beforehand, as
  // TratarRetornoConsultaSituacao does.
  return LowerCase(std::string(s)) == "false" ? sLoteProcessadoErro : sLoteProcessadoSucesso;
}

std::string TVexaNFSeProviderISSSaoPaulo::SituacaoLoteRpsToDescr(TSituacaoLoteRps t) {
  if (t == sLoteProcessadoSucesso) return "Lote Processado com Sucesso";
  if (t == sLoteProcessadoErro) return "Lote Processado com Erro";
  return {};
}

// ---------------------------------------------------------------------------------------
// Requests

bool TVexaNFSeProviderISSSaoPaulo::ExigirNameSpace(TNFSeWebserviceResponse& Response) {
  // A namespace made only of blanks counts as missing. On false the error is already registered
  // and the caller just returns, leaving ArquivoEnvio unset.
  if (!Trim(WebServiceDoAmbiente().NameSpace).empty()) return true;
  RegistrarFalta(Response, FaltaChaveCatalogo("NameSpace", AmbienteComponente()));
  return false;
}

std::string TVexaNFSeProviderISSSaoPaulo::Remetente() const {
  // The sender is the emitter of the configuration, not the provider named in the invoices.
  return "<CPFCNPJRemetente>" + CpfOuCnpj(ConfiguracoesNFSeObrigatoria().Geral().Emitente().CNPJ) +
         "</CPFCNPJRemetente>";
}

std::string TVexaNFSeProviderISSSaoPaulo::Mensagem(const TDocElement& ADoc, const std::string& ACabecalho,
                                                   const std::string& ADepois) const {
  // ACabecalho and ADepois are inserted as they come, so they must already be escaped XML. The
  // root declares the default namespace, and the empty xmlns on "Cabecalho" takes that element and
  // its children out of it again; the callers do the same on "Detalhe" and "RPS".
  const std::string ns = ADoc.xmlns.empty() ? std::string() : " xmlns=\"" + abrasf::Valor(ADoc.xmlns) + "\"";
  return "<" + ADoc.DocElemento + ns + "><Cabecalho xmlns=\"\" Versao=\"1\">" + Remetente() + ACabecalho +
         "</Cabecalho>" + ADepois + "</" + ADoc.DocElemento + ">";
}

void TVexaNFSeProviderISSSaoPaulo::PrepararEmitir(TNFSeEmiteResponse& Response) {
  TNotasFiscais& notas = abrasf::Componente(FAOwner).NotasFiscais();
  const int n = notas.Count();
  // The three checks do not exclude one another, so several errors can be reported at once. The
  // namespace is looked at only when no error has been registered.
  if (Response.ModoEnvio == meLoteSincrono) AdicionarErro(Response, Cod001, Desc001);
  if (n < 1) AdicionarErro(Response, Cod002, Desc002);
  if (n > Response.MaxRps) AdicionarErro(Response, Cod003, Desc003(Response.MaxRps, n));
  if (Response.Erros().Count() > 0 || !ExigirNameSpace(Response)) return;

  const TConfigMsgDados& md = GetConfigMsgDados();
  const bool unitario = Response.ModoEnvio == meUnitario;
  // The flag for signing each RPS depends on the mode, because single sending and lots are
  // configured apart.
  const bool assinarRps = unitario ? GetConfigAssinar().RpsGerarNFSe : GetConfigAssinar().Rps;
  const std::string IdAttr = IdAttrAssinatura();

  std::string lista;
  bool transacao = false;
  TDateTime inicio = 0, fim = 0;
  double servicos = 0, deducoes = 0;
  for (int i = 0; i < n; ++i) {
    TNotaFiscal& nota = *notas.Items(i);
    // The signature must be in the invoice before PrepararRps generates the XML, as the writer
    // copies it into "Assinatura". The first refusal ends the preparation without a message, while
    // the invoices already handled keep their signatures.
    if (!AssinaturaAdicional(nota, Response)) return;
    PrepararRps(nota, assinarRps, "", IdAttr);
    const TNFSe& nfse = nota.NFSe();
    // The first invoice decides the transaction flag for the whole lot. It also seeds both dates:
    // left at 0, the start would stay 0, as that is below any current date.
    if (i == 0) {
      transacao = nfse.Transacao == snSim;
      inicio = fim = nfse.DataEmissao;
    }
    inicio = std::min(inicio, nfse.DataEmissao);
    fim = std::max(fim, nfse.DataEmissao);
    servicos += nfse.Servico.Valores.ValorServicos;
    deducoes += nfse.Servico.Valores.ValorDeducoes;
    // The content is taken out of the generated "RPS" and wrapped again with an empty xmlns, so
    // that it does not fall into the root's default namespace.
    lista += "<RPS xmlns=\"\">" + SeparaDados(RemoverDeclaracaoXML(nota.XmlRps), "RPS", false, true, true) + "</RPS>";
  }
  lista = AplicarLineBreak(lista, "");

  // A single sending carries nothing but the sender in its header; the period, count and totals
  // gathered above serve only the lot.
  if (unitario) {
    Response.ArquivoEnvio = Mensagem(md.GerarNFSe(), "", lista);
    return;
  }
  // Two RPS with services of 1000 and 500.5, dated the 3rd and the 10th, give a period from the
  // 3rd to the 10th, "QtdRPS" 2 and "ValorTotalServicos" 1500.50, in whatever order they come.
  const std::string cabecalho = Tag("transacao", transacao ? "true" : "false") +
                                Tag("dtInicio", FormatDateTimeBr(inicio, "yyyy-mm-dd")) +
                                Tag("dtFim", FormatDateTimeBr(fim, "yyyy-mm-dd")) + Tag("QtdRPS", std::to_string(n)) +
                                Tag("ValorTotalServicos", Total(servicos)) +
                                Tag("ValorTotalDeducoes", Total(deducoes));
  Response.ArquivoEnvio = Mensagem(md.LoteRps(), cabecalho, lista);
}

void TVexaNFSeProviderISSSaoPaulo::PrepararConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) {
  if (Response.NumeroLote.empty()) {
    AdicionarErro(Response, Cod111, Desc111);
    return;
  }
  if (!ExigirNameSpace(Response)) return;
  // The registration is sent as digits only, so punctuation in the configuration does no harm.
  const std::string im = OnlyNumber(ConfiguracoesNFSeObrigatoria().Geral().Emitente().InscMun);
  Response.ArquivoEnvio = Mensagem(GetConfigMsgDados().ConsultarSituacao(),
                                   Tag("NumeroLote", Response.NumeroLote) + Tag("InscricaoPrestador", im));
}

void TVexaNFSeProviderISSSaoPaulo::PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  if (Response.NumeroLote.empty()) {
    AdicionarErro(Response, Cod111, Desc111);
    return;
  }
  if (!ExigirNameSpace(Response)) return;
  // Unlike the query of the lot's situation, this one sends the lot number without the provider's
  // registration.
  Response.ArquivoEnvio = Mensagem(GetConfigMsgDados().ConsultarLote(), Tag("NumeroLote", Response.NumeroLote));
}

void TVexaNFSeProviderISSSaoPaulo::PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  if (Response.NumeroRps.empty()) {
    AdicionarErro(Response, Cod102, Desc102);
    return;
  }
  // The key of an RPS is number plus series, so both are required; only the first one missing is
  // reported.
  if (Response.SerieRps.empty()) {
    AdicionarErro(Response, Cod103, Desc103);
    return;
  }
  if (!ExigirNameSpace(Response)) return;
  const std::string im = OnlyNumber(ConfiguracoesNFSeObrigatoria().Geral().Emitente().InscMun);
  Response.ArquivoEnvio =
      Mensagem(GetConfigMsgDados().ConsultarNFSeRps(), "",
               "<Detalhe xmlns=\"\"><ChaveRPS>" + Tag("InscricaoPrestador", im) + Tag("SerieRPS", Response.SerieRps) +
                   Tag("NumeroRPS", Response.NumeroRps) + "</ChaveRPS></Detalhe>");
}

void TVexaNFSeProviderISSSaoPaulo::PrepararConsultaNFSe(TNFSeConsultaNFSeResponse& Response) {
  const TInfConsultaNFSe& inf = Response.InfConsultaNFSe();
  // The period queries set Metodo themselves in PrepararPeriodo; only a query by number goes on
  // below.
  if (inf.tpConsulta == tcServicoPrestado) {
    PrepararConsultaNFSeServicoPrestado(Response);
    return;
  }
  if (inf.tpConsulta == tcServicoTomado) {
    PrepararConsultaNFSeServicoTomado(Response);
    return;
  }
  Response.Metodo = tmConsultarNFSe;
  // Just the first number of a range is used: one request asks for one invoice.
  if (inf.NumeroIniNFSe.empty()) {
    AdicionarErro(Response, Cod108, Desc108);
    return;
  }
  if (!ExigirNameSpace(Response)) return;
  const std::string im = OnlyNumber(ConfiguracoesNFSeObrigatoria().Geral().Emitente().InscMun);
  Response.ArquivoEnvio = Mensagem(GetConfigMsgDados().ConsultarNFSe(), "",
                                   "<Detalhe xmlns=\"\"><ChaveNFe>" + Tag("InscricaoPrestador", im) +
                                       Tag("NumeroNFe", inf.NumeroIniNFSe) + "</ChaveNFe></Detalhe>");
}

// Common to both period queries. It stops at the first missing item, in the order document, start,
// end; a date of 0 means not given. AMetodo is stored before the checks, so it is set even when
// one of them fails.
void TVexaNFSeProviderISSSaoPaulo::PrepararPeriodo(TNFSeConsultaNFSeResponse& Response, TMetodo AMetodo) {
  Response.Metodo = AMetodo;
  const TInfConsultaNFSe& inf = Response.InfConsultaNFSe();
  if (inf.CNPJTomador.empty()) {
    AdicionarErro(Response, Cod127, Desc127);
    return;
  }
  if (inf.DataInicial == 0) {
    AdicionarErro(Response, Cod115, Desc115);
    return;
  }
  if (inf.DataFinal == 0) {
    AdicionarErro(Response, Cod116, Desc116);
    return;
  }
  if (!ExigirNameSpace(Response)) return;
  const TDocElement& doc = AMetodo == tmConsultarNFSeServicoPrestado ? GetConfigMsgDados().ConsultarNFSeServicoPrestado()
                                                                      : GetConfigMsgDados().ConsultarNFSeServicoTomado();
  Response.ArquivoEnvio =
      Mensagem(doc, "<CPFCNPJ>" + CpfOuCnpj(inf.CNPJTomador) + "</CPFCNPJ>" +
                        Tag("dtInicio", FormatDateTimeBr(inf.DataInicial, "yyyy-mm-dd")) +
                        Tag("dtFim", FormatDateTimeBr(inf.DataFinal, "yyyy-mm-dd")) +
                        Tag("NumeroPagina", std::to_string(inf.Pagina)));
}

void TVexaNFSeProviderISSSaoPaulo::PrepararConsultaNFSeServicoPrestado(TNFSeConsultaNFSeResponse& Response) {
  PrepararPeriodo(Response, tmConsultarNFSeServicoPrestado);
}

void TVexaNFSeProviderISSSaoPaulo::PrepararConsultaNFSeServicoTomado(TNFSeConsultaNFSeResponse& Response) {
  PrepararPeriodo(Response, tmConsultarNFSeServicoTomado);
}

void TVexaNFSeProviderISSSaoPaulo::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  // A number without digits would go out as an empty key: it is no number.
  const std::string numero = OnlyNumber(Response.InfCancelamento().NumeroNFSe);
  if (numero.empty()) {
    AdicionarErro(Response, Cod108, Desc108);
    return;
  }
  if (!ExigirNameSpace(Response)) return;
  // An empty signature means that the text was refused and the error registered, so nothing is
  // left but to return. The same digits go into the signed text and into "NumeroNFe", and the two
  // have to agree.
  const std::string assinatura = AssinaturaCancelamento(numero, Response);
  if (assinatura.empty()) return;
  const std::string im = OnlyNumber(ConfiguracoesNFSeObrigatoria().Geral().Emitente().InscMun);
  Response.ArquivoEnvio = Mensagem(GetConfigMsgDados().CancelarNFSe(), Tag("transacao", "false"),
                                   "<Detalhe xmlns=\"\"><ChaveNFe>" + Tag("InscricaoPrestador", im) +
                                       Tag("NumeroNFe", numero) + "</ChaveNFe>" +
                                       Tag("AssinaturaCancelamento", assinatura) + "</Detalhe>");
}

// ---------------------------------------------------------------------------------------
// Answers

std::string TVexaNFSeProviderISSSaoPaulo::LerChaveNFe(TVexaXmlNode* ANo) {
  // Gives the number alone. LerNFes uses it, with the provider's document, to find the invoice in
  // the component.
  return LerStr(Filho(ANo, "ChaveNFe"), "NumeroNFe");
}

std::string TVexaNFSeProviderISSSaoPaulo::LerChaveRPS(TVexaXmlNode* ANo) {
  return LerStr(Filho(ANo, "ChaveRPS"), "NumeroRPS");
}

void TVexaNFSeProviderISSSaoPaulo::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                          const std::string&, const std::string& AMessageTag) {
  // The unnamed parameter is not needed, since errors and alerts are looked for directly below the
  // root.
  if (!RootNode) return;
  for (TVexaXmlNode* m : Filhos(RootNode, AMessageTag)) {
    // An error is added even without a description, because LerRetorno derives Sucesso from the
    // number of errors; an alert without one is dropped further down.
    TNFSeEventoCollectionItem& e = Response.Erros().New();
    e.Codigo = LerStr(m, "Codigo");
    e.Descricao = LerStr(m, "Descricao");
    // When the message concerns one RPS, its key goes into Correcao: number 12 of series "A" ends
    // the text with "12/A".
    if (TVexaXmlNode* chave = Filho(m, "ChaveRPS"))
      e.Correcao = "Numero/Série Rps: " + LerStr(chave, "NumeroRPS") + "/" + LerStr(chave, "SerieRPS");
  }
  for (TVexaXmlNode* m : Filhos(RootNode, "Alerta")) {
    const std::string descricao = LerStr(m, "Descricao");
    if (descricao.empty()) continue;
    TNFSeEventoCollectionItem& a = Response.Alertas().New();
    a.Codigo = LerStr(m, "Codigo");
    a.Descricao = descricao;
    if (TVexaXmlNode* chave = Filho(m, "ChaveRPS"))
      a.Correcao = "Numero/Série Rps: " + LerStr(chave, "NumeroRPS") + "/" + LerStr(chave, "SerieRPS");
  }
}

namespace {

// The common steps of every answer, then ALer over the root.
template <class R, class F>
void LerRetorno(TVexaNFSeProviderISSSaoPaulo& P, R& Response, F ALer) {
  // The order matters. Errors are gathered first, as Sucesso is derived from their count. Situacao
  // is set before ALer runs, because TratarRetornoConsultaSituacao takes its description from it.
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    P.ProcessarMensagemErros(Raiz, Response, "", "Erro");
    Response.Sucesso = Response.Erros().Count() == 0;
    if (TVexaXmlNode* cab = Filho(Raiz, "Cabecalho")) Response.Situacao = LerStr(cab, "Sucesso");
    ALer(Raiz);
  });
}

}  // namespace

void TVexaNFSeProviderISSSaoPaulo::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  LerRetorno(*this, Response, [&](TVexaXmlNode* Raiz) {
    Response.NumeroLote = LerStr(Filho(Filho(Raiz, "Cabecalho"), "InformacoesLote"), "NumeroLote");
    // A single "ChaveNFeRPS" is read, so the response holds one pair of RPS and invoice. When the
    // answer has none, the fields keep their values.
    if (TVexaXmlNode* chave = Filho(Raiz, "ChaveNFeRPS")) {
      TVexaXmlNode* rps = Filho(chave, "ChaveRPS");
      TVexaXmlNode* nfe = Filho(chave, "ChaveNFe");
      Response.SerieRps = LerStr(rps, "SerieRPS");
      Response.NumeroRps = LerStr(rps, "NumeroRPS");
      Response.NumeroNota = LerStr(nfe, "NumeroNFe");
      Response.CodigoVerificacao = LerStr(nfe, "CodigoVerificacao");
    }
  });
}

void TVexaNFSeProviderISSSaoPaulo::TratarRetornoConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) {
  LerRetorno(*this, Response, [&](TVexaXmlNode* Raiz) {
    bool ok = false;
    // The check for empty is needed because StrToSituacaoLoteRps would turn a missing value into
    // success.
    if (!Response.Situacao.empty())
      Response.DescSituacao = SituacaoLoteRpsToDescr(StrToSituacaoLoteRps(ok, Response.Situacao));
    Response.NumeroLote = LerStr(Filho(Filho(Raiz, "Cabecalho"), "InformacoesLote"), "NumeroLote");
  });
}

void TVexaNFSeProviderISSSaoPaulo::LerNFes(TNFSeWebserviceResponse& Response, bool ADoRpsEnviado) {
  LerRetorno(*this, Response, [&](TVexaXmlNode* Raiz) {
    const std::vector<TVexaXmlNode*> nfes = Filhos(Raiz, "NFe");
    if (nfes.empty()) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    // The index over the component's invoices is built once, before the loop, and serves all the
    // "NFe" elements of the answer.
    TIndiceNotas enviadas(abrasf::Componente(FAOwner).NotasFiscais());
    for (TVexaXmlNode* no : nfes) {
      TNotaFiscal* nota = nullptr;
      if (ADoRpsEnviado) {
        const TVexaXmlNode* documento = Filho(no, "CPFCNPJPrestador");
        std::string prestador = LerStr(documento, "CNPJ");
        if (prestador.empty()) prestador = LerStr(documento, "CPF");
        // The invoice number is tried first, then the RPS key. The second search serves an RPS
        // that was sent but does not have its invoice number yet.
        nota = enviadas.PorNfse(LerChaveNFe(no), prestador);
        if (!nota)
          nota = enviadas.PorRps(TRpsDaResposta(LerChaveRPS(no), LerStr(Filho(no, "ChaveRPS"), "SerieRPS"), prestador));
      }
      // When nothing matched, or no match was wanted, the pointer passed is null.
      SalvarXmlNfse(CarregarXmlNfse(nota, *no));
    }
  });
}

void TVexaNFSeProviderISSSaoPaulo::TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  LerNFes(Response, true);
}

void TVexaNFSeProviderISSSaoPaulo::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  LerNFes(Response, true);
}

void TVexaNFSeProviderISSSaoPaulo::TratarRetornoConsultaNFSe(TNFSeConsultaNFSeResponse& Response) {
  // Queries by number or period do not start from an RPS that was sent, so no match is looked for
  // in the component.
  LerNFes(Response, false);
}

void TVexaNFSeProviderISSSaoPaulo::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  // Nothing beyond the common steps is read: errors, alerts, Sucesso and Situacao are the whole
  // result.
  LerRetorno(*this, Response, [](TVexaXmlNode*) {});
}

// ---------------------------------------------------------------------------------------
// Signatures

std::string TVexaNFSeProviderISSSaoPaulo::TextoAssinaturaRps(const TNFSe& ANFSe) {
  // Joins fixed-width fields in a fixed order: 8 registration, 5 series, 12 number, 8 date, 1 each
  // for taxation, status and withholding, 15 services, 15 deductions, 5 service code, 15 taker.
  // That makes 86 characters, or 102 with an intermediary. A field of another width would shift
  // those after it, hence the refusals.
  const auto& v = ANFSe.Servico.Valores;
  const std::string inscricao =
      ComZeros("Inscrição Municipal do Prestador", Trim(ANFSe.Prestador.IdentificacaoPrestador.InscricaoMunicipal), 8);

  const std::string serie = Trim(ANFSe.IdentificacaoRps.Serie);
  // Checked here because the series is filled on the right by PadRight and does not pass through
  // ComZeros.
  if (LengthNativeString(serie) > 5) Recusar("Série do RPS", serie, "com mais de 5 caracteres");

  const std::string numero = ComZeros("Número do RPS", Trim(ANFSe.IdentificacaoRps.Numero), 12);

  const std::string tributacao = TipoTributacaoRPSToStr(ANFSe.TipoTributacaoRPS);
  // The field is one character wide, so a taxation whose code is empty or longer cannot be signed.
  if (tributacao.size() != 1)
    Recusar("Tributação do RPS", std::to_string(static_cast<int>(ANFSe.TipoTributacaoRPS)),
            "sem código na assinatura");

  std::string status;
  if (ANFSe.StatusRps == srNormal) status = "N";
  else if (ANFSe.StatusRps == srCancelado) status = "C";
  else Recusar("Status do RPS", std::to_string(static_cast<int>(ANFSe.StatusRps)), "sem código na assinatura");

  const std::string tomador = OnlyNumber(ANFSe.Tomador.IdentificacaoTomador.CpfCnpj);
  std::string texto = inscricao + PadRight(serie, 5) + numero + FormatDateTimeBr(ANFSe.DataEmissao, "yyyymmdd") +
                      tributacao + status + RetidoAssinatura("ISS Retido", v.IssRetido) +
                      Centavos("Valor dos Serviços", v.ValorServicos) +
                      Centavos("Valor das Deduções", v.ValorDeducoes) +
                      ComZeros("Código do Serviço", OnlyNumber(ANFSe.Servico.ItemListaServico), 5) +
                      Documento("CPF/CNPJ do Tomador", tomador);

  const std::string intermediario = OnlyNumber(ANFSe.Intermediario.Identificacao.CpfCnpj);
  // An intermediary without digits adds nothing at all, whereas the taker's field is always
  // present and starts with "3" when empty. The block is 16 characters: the document's 15 and the
  // withholding flag.
  if (!intermediario.empty())
    texto += Documento("CPF/CNPJ do Intermediário", intermediario) +
             RetidoAssinatura("ISS Retido do Intermediário", ANFSe.Intermediario.IssRetido);
  return texto;
}

std::string TVexaNFSeProviderISSSaoPaulo::TextoAssinaturaCancelamento(std::string_view InscMun,
                                                                     std::string_view NumeroNFSe) {
  // Twenty digits: registration and invoice number without separator. Number "123" becomes
  // "000000000123".
  return ComZeros("Inscrição Municipal do Emitente", OnlyNumber(InscMun), 8) +
         ComZeros("Número da NFSe", OnlyNumber(NumeroNFSe), 12);
}

std::string TVexaNFSeProviderISSSaoPaulo::AssinarTexto(const std::string& ATexto) {
  // The hash is taken over the ANSI bytes of the text, so an accented letter in the series counts
  // as its ANSI byte. The result is Base64 text, ready to go into an element.
  return Owner()->SSL().CalcHash(NativeStringToAnsi(ATexto), dgstSHA1, outBase64, true);
}

bool TVexaNFSeProviderISSSaoPaulo::AssinaturaAdicional(TNotaFiscal& Nota, TNFSeWebserviceResponse& Response) {
  std::string texto;
  try {
    texto = TextoAssinaturaRps(Nota.NFSe());
  } catch (const EVexaNFSeException& e) {
    AdicionarErro(Response, Cod801, std::string(Desc801) + e.what());
    return false;
  }
  Nota.NFSe().Assinatura = AssinarTexto(texto);
  return true;
}

std::string TVexaNFSeProviderISSSaoPaulo::AssinaturaCancelamento(const std::string& ANumeroNFSe,
                                                                 TNFSeWebserviceResponse& Response) {
  std::string texto;
  try {
    // The registration comes from the configuration, the same source as the "InscricaoPrestador"
    // that PrepararCancelaNFSe writes beside this signature.
    texto = TextoAssinaturaCancelamento(ConfiguracoesNFSeObrigatoria().Geral().Emitente().InscMun, ANumeroNFSe);
  } catch (const EVexaNFSeException& e) {
    AdicionarErro(Response, Cod801, std::string(Desc801) + e.what());
    return {};
  }
  return AssinarTexto(texto);
}

}  // namespace vexa
