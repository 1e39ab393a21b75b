/*
 * Speaks to the Conam web service: builds the request texts, sends them over SOAP 1.1 and moves
 * the answers into the Response objects. For an operation, a Preparar method checks the input and
 * fills ArquivoEnvio, the client wraps that text in the operation's element, and the matching
 * TratarRetorno method reads the answer. Sending is asynchronous: it yields a Protocolo, which the
 * situation and batch queries then require. Sending and the batch query work on the component's
 * list of invoices, and the requests carry the login from the issuer's settings.
 */
#include "Conam.Provider.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "Conam.GravarXml.hpp"
#include "Conam.LerXml.hpp"
#include "VexaDFe.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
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

// One layout, whatever version the catalogue names.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderConam> RegConam(proConam, {});

// Goes into the batch and into the login group of the link query, so a change here reaches both
// requests.
constexpr const char* kVersao = "2.00";

// <Tag>value</Tag>, the value escaped.
std::string Campo(const char* Tag, const std::string& Valor) {
  return std::string("<") + Tag + ">" + EscaparTextoXml(Valor) + "</" + Tag + ">";
}

// The batch situations: codes, values and descriptions, row by row.
constexpr std::array<std::string_view, 5> kCodigosSituacao{"1", "2", "3", "4", "5"};
// The three tables are read by position, so a new situation needs a row at the same place in each:
// code 4 is sLoteProcessadoAviso, described as processed with a warning.
constexpr std::array<TSituacaoLoteRps, 5> kSituacoes{sLoteNaoProcessado, sLoteEmProcessamento, sLoteProcessadoErro,
                                                     sLoteProcessadoAviso, sLoteProcessadoSucesso};
constexpr std::array<std::string_view, 5> kDescricoesSituacao{
    "Aguardando Processamento", "Em Processamento", "Lote Processado com Erro", "Lote Processado com Aviso",
    "Lote Processado com Sucesso"};

// The answer's messages that an answer step reads.
constexpr const char* kListaMensagens = "Messages";
constexpr const char* kMensagem = "Message";

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

TVexaNFSeXWebserviceConam::TVexaNFSeXWebserviceConam(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL)
    : TVexaNFSeXWebserviceSoap11(AOwner, AMetodo, AURL, "POST", "text/xml") {}

std::string TVexaNFSeXWebserviceConam::Chamar(const std::string& AOperacao, const std::string& AMSG,
                                              const std::string& ACorpo, const std::vector<std::string>& AResposta) {
  // Keeps the message as it was built. AMSG and ACorpo differ just for the link query, whose body
  // is an escaped copy.
  FPMsgOrig = AMSG;
  const std::string elemento = "nfe:ws_nfe." + AOperacao;
  // The SOAP action and the body element both come from the one operation name: PROCESSARPS gives
  // an action ending in action/AWS_NFE.PROCESSARPS and the element nfe:ws_nfe.PROCESSARPS. The nfe
  // prefix used in the body is declared by the last argument, so the two must change together.
  return Executar(std::string(CNameSpaceConam) + "action/AWS_NFE." + AOperacao,
                  "<" + elemento + ">" + ACorpo + "</" + elemento + ">", AResposta,
                  {std::string("xmlns:nfe=\"") + CNameSpaceConam + "\""});
}

// The message is already the XML the operation expects, so it serves as body unchanged. The first
// argument is not used, and so has no name; the same holds for the other operations.
std::string TVexaNFSeXWebserviceConam::Recepcionar(const std::string&, const std::string& AMSG) {
  return Chamar("PROCESSARPS", AMSG, AMSG, {"Sdt_processarpsout"});
}

std::string TVexaNFSeXWebserviceConam::ConsultarSituacao(const std::string&, const std::string& AMSG) {
  return Chamar("CONSULTAPROTOCOLO", AMSG, AMSG, {"Sdt_consultaprotocoloout"});
}

std::string TVexaNFSeXWebserviceConam::ConsultarLote(const std::string&, const std::string& AMSG) {
  return Chamar("CONSULTANOTASPROTOCOLO", AMSG, AMSG, {"Sdt_consultanotasprotocoloout"});
}

// Differs from the other operations in that the request is a string inside Xml_entrada, not child
// elements. The text kept by Chamar is the unescaped one.
std::string TVexaNFSeXWebserviceConam::ConsultarLinkNFSe(const std::string&, const std::string& AMSG) {
  // The message travels as text: escaped whole, '&' first.
  return Chamar("IMPRESSAOLINKNFSE", AMSG, "<Xml_entrada>" + EscaparTextoXml(AMSG) + "</Xml_entrada>",
                {"Xml_saida", "SDT_IMPRESSAO_OUT"});
}

std::string TVexaNFSeXWebserviceConam::Cancelar(const std::string&, const std::string& AMSG) {
  return Chamar("CANCELANOTAELETRONICA", AMSG, AMSG, {"Sdt_retornocancelanfe"});
}

// Settles what text the answer steps will parse: the base's result as it stands when it is well
// formed, a mended one when it does not parse, and the bare text or nothing when the envelope has
// no element in its body.
std::string TVexaNFSeXWebserviceConam::TratarXmlRetornado(const std::string& aXML) {
  const std::string r = TVexaNFSeXWebserviceSoap11::TratarXmlRetornado(aXML);
  if (EhCorpoAnalisado(r)) return r;
  TVexaXmlDocument documento;
  try {
    // The parse is a test and a way to look at the envelope; the document is dropped afterwards
    // and the text is what goes back.
    documento.LoadFromXml(r);
  } catch (const std::exception&) {
    // Not XML as it stands: mended the way the service's answers need.
    return RemoverPrefixosDesnecessarios(
        RemoverCaracteresDesnecessarios(RemoverIdentacao(RemoverDeclaracaoXML(TextoParaLeitura(r)))));
  }
  // An envelope whose body holds no element carries no answer (only its text, if any).
  if (documento.Root() && documento.Root()->LocalName() == "Envelope") {
    const TVexaXmlNode* corpo = Filho(documento.Root(), "Body");
    // Text nodes do not count: a body holding just a plain sentence gives that sentence trimmed,
    // an empty body gives an empty text, and so does an envelope with no body.
    bool temElemento = false;
    if (corpo)
      for (const TVexaXmlNode* f : corpo->Childrens()) temElemento = temElemento || f->NodeType() == ntElement;
    if (!temElemento) return corpo ? Trim(corpo->Content()) : std::string();
  }
  return r;
}

// ---------------------------------------------------------------------------------------
// Provider: configuration and factories

void TVexaNFSeProviderConam::Configuracao() {
  // The base goes first, so that the settings below replace its defaults.
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  g.Identificador.clear();
  // The literal is two backslash characters once the C++ escapes are resolved; this is the
  // line-break text used inside the descriptions.
  g.QuebradeLinha = "\\\\";
  g.UseCertificateHTTP = false;
  g.ModoEnvio = meLoteAssincrono;
  g.ConsultaNFSe = false;
  // The service identifies the caller by the login group inside the message, which is why
  // ConferirLogin runs before a request is built.
  g.Autenticacao().RequerCertificado = false;
  g.Autenticacao().RequerLogin = true;
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  // Lists the operations that have a Preparar and TratarRetorno pair below; a new operation needs
  // its flag here as well.
  s.EnviarLoteAssincrono = true;
  s.ConsultarSituacao = true;
  s.ConsultarLote = true;
  s.ConsultarLinkNfse = true;
  s.CancelarNfse = true;
  // The records carry no namespace, and the messages are not checked against a schema before
  // sending.
  SetXmlNameSpace("");
  GetConfigSchemas().Validar = false;
}

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderConam::CriarGeradorXml(TNFSe& ANFSe) {
  // shared_from_this needs the provider to be owned by a shared_ptr already; otherwise it throws
  // std::bad_weak_ptr.
  auto w = TNFSeWClass::Criar<TNFSeW_Conam>(shared_from_this());
  // The writer works on the caller's invoice through its address, so the invoice has to outlive
  // the writer.
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderConam::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_Conam>(shared_from_this());
  // The reader fills the caller's invoice in place, so the invoice has to outlive the reader and
  // shows what was read without any copying back.
  r->NFSe = &ANFSe;
  return r;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderConam::CriarServiceClient(TMetodo AMetodo) {
  return std::make_unique<TVexaNFSeXWebserviceConam>(Owner(), AMetodo, ExigirURL(AMetodo));
}

// ---------------------------------------------------------------------------------------
// Requests

std::string TVexaNFSeProviderConam::FormatarValor(double AValor, char ADecimal) {
  // Two decimals with the mark the caller asks for: 1500.5 gives 1500,50 with a comma and 1500.50
  // with a point. The batch uses the comma, the cancellation the point.
  return FloatToString(AValor, ADecimal, "#.00");
}

// The taxpayer code is taken from the password setting (WSSenha), not from a field of its own.
// AExtra is put in unescaped, so it must already be XML; the link query uses it for the version.
std::string TVexaNFSeProviderConam::Login(const std::string& AExtra) const {
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  return "<Login>" + Campo("CodigoUsuario", Trim(e.WSUser)) + Campo("CodigoContribuinte", Trim(e.WSSenha)) + AExtra +
         "</Login>";
}

// Trims as Login does, so a setting of blanks counts as missing instead of being sent empty. The
// user is checked first and one error is added per call.
bool TVexaNFSeProviderConam::ConferirLogin(TNFSeWebserviceResponse& Response) const {
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  if (Trim(e.WSUser).empty()) {
    AdicionarErro(Response, Cod119, Desc119);
    return false;
  }
  if (Trim(e.WSSenha).empty()) {
    AdicionarErro(Response, Cod120, Desc120);
    return false;
  }
  return true;
}

// The Simples Nacional option outranks ExigibilidadeISS: an invoice with that option is type 4
// even when its ISS is exempt. Otherwise the type follows the exigibility, for example 5 for an
// export.
std::string TVexaNFSeProviderConam::GrupoTributacao(const TNFSe& ANota) {
  if (ANota.OptanteSimplesNacional == snSim) {
    // An unset date is 0. The element is then written empty, not left out and not filled with the
    // zero date.
    const TDateTime adesao = ANota.DataOptanteSimplesNacional;
    return "<TipoTrib>4</TipoTrib><DtAdeSN>" + (adesao > 0 ? FormatDateBr(adesao) : std::string()) +
           "</DtAdeSN><AlqIssSN_IP>" + FormatarValor(ANota.Servico.Valores.AliquotaSN, ',') + "</AlqIssSN_IP>";
  }
  switch (ANota.Servico.ExigibilidadeISS) {
    case exiExigivel:
      return "<TipoTrib>1</TipoTrib>";
    case exiNaoIncidencia:
    case exiIsencao:
    case exiImunidade:
      return "<TipoTrib>2</TipoTrib>";
    case exiExportacao:
      return "<TipoTrib>5</TipoTrib>";
    case exiSuspensaDecisaoJudicial:
    case exiSuspensaProcessoAdministrativo:
      return "<TipoTrib>3</TipoTrib>";
    // Any other exigibility writes no TipoTrib element.
    default:
      return {};
  }
}

void TVexaNFSeProviderConam::PrepararEmitir(TNFSeEmiteResponse& Response) {
  TNotasFiscais& notas = abrasf::Componente(FAOwner).NotasFiscais();
  const int n = notas.Count();
  // Both limits are reported through the response, and the return after them is what keeps
  // Items(0) below from being asked of an empty list. With a MaxRps of 50, a batch of 51 is
  // refused and one of 50 goes on.
  if (n < 1) AdicionarErro(Response, Cod002, Desc002);
  if (n > Response.MaxRps) AdicionarErro(Response, Cod003, Desc003(Response.MaxRps, n));
  if (Response.Erros().Count() > 0) return;
  // Nothing is generated nor saved for a batch that could not be sent.
  if (!ConferirLogin(Response)) return;

  std::string registros;
  // The period starts as the first invoice's date and widens in the loop, so the invoices need not
  // be in date order.
  TDateTime inicio = notas.Items(0)->NFSe().DataEmissao, fim = inicio;
  int qtdReg30 = 0;
  double valorNFS = 0, valorISS = 0, valorDed = 0, valorIssRet = 0, valorTributos = 0;
  for (int i = 0; i < n; ++i) {
    TNotaFiscal& nota = *notas.Items(i);
    // The record is generated anew on each sending, so it reflects the invoice as it is now; it is
    // then saved before the batch text exists.
    nota.GerarXML();
    nota.XmlRps = AplicarLineBreak(ConverteXMLtoUTF8(nota.XmlRps), "");
    SalvarXmlRps(nota);

    const TNFSe& f = nota.NFSe();
    const auto& v = f.Servico.Valores;
    inicio = std::min(inicio, f.DataEmissao);
    fim = std::max(fim, f.DataEmissao);
    // The same condition by which the writer makes a Reg30Item, so the count matches the items in
    // the records: PIS at 0.65 and COFINS at 3 with the other rates at 0 add 2. A change to either
    // side must be made to both.
    for (double aliquota : {v.AliquotaPis, v.AliquotaCofins, v.AliquotaCsll, v.AliquotaInss, v.AliquotaIr})
      if (aliquota > 0) ++qtdReg30;
    // The totals add up unrounded and are cut to two decimals just once, when the closing Reg90
    // group is written.
    valorNFS += v.ValorServicos;
    valorISS += v.ValorIss;
    valorDed += v.ValorDeducoes;
    valorIssRet += v.ValorIssRetido;
    valorTributos += v.ValorIr + v.ValorCofins + v.ValorPis + v.ValorInss + v.ValorCsll;
    // The record alone, whatever its root declares.
    registros += "<Reg20Item>" + SeparaDados(RemoverDeclaracaoXML(nota.XmlRps), "Reg20Item") + "</Reg20Item>";
  }

  int ano = 0, mes = 0, dia = 0;
  // Year and month come from the earliest issue date, so a batch that runs over two months is
  // declared under the first.
  DecodeDate(inicio, ano, mes, dia);
  char periodo[64];
  // A four-digit year gives 28 characters, well inside the buffer, and snprintf would cut a longer
  // text instead of running past the end.
  std::snprintf(periodo, sizeof periodo, "<Ano>%04d</Ano><Mes>%02d</Mes>", ano, mes);
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  // The tax group describes the whole batch but is taken from the first invoice, so that invoice's
  // regime is declared for the others too. The records are joined in as XML without escaping,
  // while the CNPJ from the settings goes through Campo.
  Response.ArquivoEnvio =
      "<Sdt_processarpsin>" + Login() + "<SDTRPS>" + periodo + Campo("CPFCNPJ", e.CNPJ) + "<DTIni>" +
      FormatDateBr(inicio) + "</DTIni><DTFin>" + FormatDateBr(fim) + "</DTFin>" +
      GrupoTributacao(notas.Items(0)->NFSe()) + "<Versao>" + kVersao + "</Versao><Reg20>" +
      AplicarLineBreak(registros, "") + "</Reg20><Reg90><QtdRegNormal>" + std::to_string(n) +
      "</QtdRegNormal><ValorNFS>" + FormatarValor(valorNFS, ',') + "</ValorNFS><ValorISS>" +
      FormatarValor(valorISS, ',') + "</ValorISS><ValorDed>" + FormatarValor(valorDed, ',') +
      "</ValorDed><ValorIssRetTom>" + FormatarValor(valorIssRet, ',') + "</ValorIssRetTom><QtdReg30>" +
      std::to_string(qtdReg30) + "</QtdReg30><ValorTributos>" + FormatarValor(valorTributos, ',') +
      "</ValorTributos></Reg90></SDTRPS></Sdt_processarpsin>";
}

// The protocol is the one that sending returned. It is checked before the login, so a call lacking
// both reports the protocol alone.
void TVexaNFSeProviderConam::PrepararConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) {
  if (Response.Protocolo.empty()) {
    AdicionarErro(Response, Cod101, Desc101);
    return;
  }
  if (!ConferirLogin(Response)) return;
  Response.ArquivoEnvio =
      "<Sdt_consultaprotocoloin>" + Campo("Protocolo", Response.Protocolo) + Login() + "</Sdt_consultaprotocoloin>";
}

// Takes the same input as the situation query but asks for the invoices of the batch, under its
// own element name.
void TVexaNFSeProviderConam::PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  if (Response.Protocolo.empty()) {
    AdicionarErro(Response, Cod101, Desc101);
    return;
  }
  if (!ConferirLogin(Response)) return;
  Response.ArquivoEnvio = "<Sdt_consultanotasprotocoloin>" + Campo("Protocolo", Response.Protocolo) + Login() +
                          "</Sdt_consultanotasprotocoloin>";
}

// The checks form one chain, so the first missing item is the one reported. The service wants both
// the NFS-e and the RPS identified, each by number and series, besides the month of competence.
void TVexaNFSeProviderConam::PrepararConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) {
  const TInfConsultaLinkNFSe& inf = Response.InfConsultaLinkNFSe();
  if (inf.Competencia == 0)
    AdicionarErro(Response, Cod131, Desc131);
  else if (inf.NumeroNFSe.empty())
    AdicionarErro(Response, Cod108, Desc108);
  else if (inf.SerieNFSe.empty())
    AdicionarErro(Response, Cod112, Desc112);
  else if (inf.NumeroRps == 0)
    AdicionarErro(Response, Cod102, Desc102);
  else if (inf.SerieRps.empty())
    AdicionarErro(Response, Cod103, Desc103);
  // The login is looked at only when the input has no errors, thanks to the short circuit.
  if (Response.Erros().Count() > 0 || !ConferirLogin(Response)) return;

  int ano = 0, mes = 0, dia = 0;
  DecodeDate(inf.Competencia, ano, mes, dia);
  // Month and year go as plain numbers: March is 3 here, while the batch pads it to 03.
  Response.ArquivoEnvio = "<SDT_IMPRESSAO_IN>" + Login(std::string("<Versao>") + kVersao + "</Versao>") + "<Nota>" +
                          Campo("Competencia_Mes", std::to_string(mes)) + Campo("Competencia_Ano", std::to_string(ano)) +
                          Campo("RPS_Serie", inf.SerieRps) + Campo("RPS_Numero", std::to_string(inf.NumeroRps)) +
                          Campo("Nota_Serie", inf.SerieNFSe) + Campo("Nota_Numero", inf.NumeroNFSe) +
                          "</Nota></SDT_IMPRESSAO_IN>";
}

// Same single chain as the link query, with the invoice value and the reason in place of the
// competence. A value of 0 counts as not given.
void TVexaNFSeProviderConam::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  const TInfCancelamento& inf = Response.InfCancelamento();
  if (inf.NumeroNFSe.empty())
    AdicionarErro(Response, Cod108, Desc108);
  else if (inf.SerieNFSe.empty())
    AdicionarErro(Response, Cod112, Desc112);
  else if (inf.NumeroRps == 0)
    AdicionarErro(Response, Cod102, Desc102);
  else if (inf.SerieRps.empty())
    AdicionarErro(Response, Cod103, Desc103);
  else if (inf.ValorNFSe == 0)
    AdicionarErro(Response, Cod113, Desc113);
  else if (inf.MotCancelamento.empty())
    AdicionarErro(Response, Cod110, Desc110);
  if (Response.Erros().Count() > 0 || !ConferirLogin(Response)) return;

  // The value is written with a decimal point here, unlike the batch amounts: 1500.5 becomes
  // 1500.50. The reason is free text, so it relies on the escaping in Campo.
  Response.ArquivoEnvio = "<Sdt_cancelanfe>" + Login() + "<Nota>" + Campo("SerieNota", inf.SerieNFSe) +
                          Campo("NumeroNota", inf.NumeroNFSe) + Campo("SerieRPS", inf.SerieRps) +
                          Campo("NumeroRps", std::to_string(inf.NumeroRps)) +
                          Campo("ValorNota", FormatarValor(inf.ValorNFSe, '.')) +
                          Campo("MotivoCancelamento", inf.MotCancelamento) +
                          "<PodeCancelarGuia>S</PodeCancelarGuia></Nota></Sdt_cancelanfe>";
}

// ---------------------------------------------------------------------------------------
// Answers

void TVexaNFSeProviderConam::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                    const std::string& AListTag, const std::string& AMessageTag) {
  // The messages may sit in a list element or directly under the root; without the list the root
  // itself is searched.
  TVexaXmlNode* lista = RootNode;
  if (TVexaXmlNode* l = Filho(RootNode, AListTag)) lista = l;
  for (TVexaXmlNode* msg : Filhos(lista, AMessageTag)) {
    const std::string id = LerStr(msg, "Id");
    // These two identifiers report success and leave no trace in the response.
    if (id == "OK" || id == "EXITO") continue;
    // An accepted file is a notice, so it goes to the alerts and does not count against Sucesso.
    // Any other identifier, an empty one included, becomes an error.
    TNFSeEventoCollectionItem& item = id == "Arquivo Aceito" ? Response.Alertas().New() : Response.Erros().New();
    item.Codigo = id;
    item.Descricao = LerStr(msg, "Description");
  }
}

// Common path of the answers judged by their messages. The messages are read first because Sucesso
// is derived from the error count; alerts do not affect it. A null ATagProtocolo keeps the
// protocol already in the response, and Ler, when given, runs even if errors were found.
void TVexaNFSeProviderConam::LerRespostaComMensagens(TNFSeWebserviceResponse& Response, const char* ATagProtocolo,
                                                    const std::function<void(TVexaXmlNode* Raiz)>& Ler) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    ProcessarMensagemErros(Raiz, Response, kListaMensagens, kMensagem);
    Response.Sucesso = Response.Erros().Count() == 0;
    if (ATagProtocolo) Response.Protocolo = LerStr(Raiz, ATagProtocolo);
    if (Ler) Ler(Raiz);
  });
}

// The Protocolo stored here is what the later queries on the batch need.
void TVexaNFSeProviderConam::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  LerRespostaComMensagens(Response, "Protocolo");
}

// Keeps the raw code in Situacao and adds its description, going from code to value to text: 5
// gives sLoteProcessadoSucesso and then the text for a batch processed with success.
void TVexaNFSeProviderConam::TratarRetornoConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) {
  LerRespostaComMensagens(Response, "PrtCSerRps", [&](TVexaXmlNode* Raiz) {
    Response.Situacao = LerStr(Raiz, "PrtXSts");
    bool ok = false;
    Response.DescSituacao = SituacaoLoteRpsToDescr(StrToSituacaoLoteRps(ok, Response.Situacao));
  });
}

void TVexaNFSeProviderConam::TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  // No protocol tag is passed, so the one the query was made with stays in the response.
  LerRespostaComMensagens(Response, nullptr, [&](TVexaXmlNode* Raiz) {
    TVexaXmlNode* xmlNotas = Filho(Raiz, "XML_Notas");
    // An answer may hold messages and no invoices at all; those messages have been recorded by
    // then, so nothing is added here.
    if (!xmlNotas) return;
    TVexaXmlNode* reg20 = Filho(xmlNotas, "Reg20");
    // The invoices' element is there but has no list in it, which is reported as an error.
    if (!reg20) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    // Each record into the invoice sent from its RPS (number and series), one record each.
    TIndiceNotas enviadas(abrasf::Componente(FAOwner).NotasFiscais());
    for (TVexaXmlNode* registro : Filhos(reg20, "Reg20Item")) {
      // The record as received, namespaces in scope kept, in the wrapper the reader
      // takes for an NFS-e.
      TNotaFiscal& nota =
          CarregarXmlNfse(enviadas.PorRps(TRpsDaResposta(LerStr(registro, "NumRps"), LerStr(registro, "SerRps"))),
                          "<Reg20>" + DocumentoRecebido(*registro) + "</Reg20>");
      const TNFSe& f = nota.NFSe();
      // The summary is filled from the invoice after the reader has run, not from the raw record,
      // so it shows the same dates, situation and link that the invoice holds.
      TNFSeResumoCollectionItem& resumo = Response.Resumos().New();
      resumo.NumeroNota = f.Numero;
      resumo.SerieNota = f.SeriePrestacao;
      resumo.NumeroRps = f.IdentificacaoRps.Numero;
      resumo.SerieRps = f.IdentificacaoRps.Serie;
      resumo.Data = f.DataEmissao;
      resumo.Link = f.Link;
      resumo.CodigoVerificacao = f.CodigoVerificacao;
      resumo.Situacao = StatusNFSeToStr(f.SituacaoNfse);
      SalvarXmlNfse(nota);
    }
  });
}

// Does not go through LerRespostaComMensagens, because this answer states its outcome in an
// element of its own. The messages are read only on a refusal.
void TVexaNFSeProviderConam::TratarRetornoConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    Response.Sucesso = LerBool(Raiz, "Sucesso");
    if (!Response.Sucesso) {
      ProcessarMensagemErros(Raiz, Response, kListaMensagens, kMensagem);
      // A refusal without a message of its own is still no link.
      if (Response.Erros().Count() == 0) AdicionarErro(Response, "", "Link da NFSe não retornado.");
      return;
    }
    TVexaXmlNode* lista = Filho(Raiz, "Lista_Notas");
    if (!lista) return;
    // One invoice was asked for, so the first Nota is the one used.
    TVexaXmlNode* nota = Filho(lista, "Nota");
    if (!nota) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    Response.Link = LerLink(nota, "LinkImpressao");
  });
}

// The answer is judged by its messages alone, and no further step reads the body.
void TVexaNFSeProviderConam::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  LerRespostaComMensagens(Response, "PrtCSerRps");
}

// ---------------------------------------------------------------------------------------
// Code tables

std::string TVexaNFSeProviderConam::SituacaoLoteRpsToStr(TSituacaoLoteRps t) {
  // Looks the value up in kSituacoes and gives the code at the same position, the reverse of
  // StrToSituacaoLoteRps.
  return EnumeradoToStr<TSituacaoLoteRps>(t, kCodigosSituacao, kSituacoes);
}

TSituacaoLoteRps TVexaNFSeProviderConam::StrToSituacaoLoteRps(bool& ok, std::string_view s) {
  return StrToEnumerado<TSituacaoLoteRps>(ok, s, kCodigosSituacao, kSituacoes);
}

// Uses the same values as the code table with the descriptions beside them, so a code and its text
// cannot drift apart while the rows stay aligned.
std::string TVexaNFSeProviderConam::SituacaoLoteRpsToDescr(TSituacaoLoteRps t) {
  return EnumeradoToStr<TSituacaoLoteRps>(t, kDescricoesSituacao, kSituacoes);
}

}  // namespace vexa
