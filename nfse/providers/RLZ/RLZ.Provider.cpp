/*
 * Emits invoices one at a time and lists a month's invoices through a SOAP service that exchanges
 * whole XML documents as escaped text. A Preparar method builds the message in
 * Response.ArquivoEnvio, the client wraps and posts it, and the matching Tratar method turns the
 * decoded answer into response fields, errors and saved NFS-e. The access key is part of the
 * message, so one function masks it in the stored RPS and another in the text handed to
 * MascararCredenciais; the two look for it at different escaping levels.
 */
#include "RLZ.Provider.hpp"


#include "RLZ.GravarXml.hpp"
#include "RLZ.LerXml.hpp"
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
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {


const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderRLZ> RegRLZ(proRLZ, {ve100});

constexpr const char* kMascara = "********";

// The access key in "<chave>" of an RPS masked; the rest unchanged.
std::string MascararChave(const std::string& AXml) {
  static const std::string abre = "<chave>", fecha = "</chave>";
  const size_t p = AXml.find(abre);
  // A missing opening tag makes f npos as well, so the single test below covers both tags. An
  // empty key is left as it stands, and only the first "<chave>" is handled. "<chave>K7</chave>"
  // becomes "<chave>********</chave>", a mask of fixed length that does not tell how long the key
  // was.
  const size_t f = p == std::string::npos ? p : AXml.find(fecha, p + abre.size());
  if (f == std::string::npos || f == p + abre.size()) return AXml;
  return AXml.substr(0, p + abre.size()) + kMascara + AXml.substr(f);
}

void LerDadosNota(TVexaXmlNode* ANota, TNFSeEmiteResponse& Response) {
  Response.NumeroNota = LerStr(ANota, "numero");
  Response.Protocolo = LerStr(ANota, "guia");
  Response.CodigoVerificacao = LerStr(ANota, "codigoverificacao");
  // The cast reaches the field of the base response, so code that holds the response by its base
  // type finds the same verification code.
  static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao = Response.CodigoVerificacao;
  Response.Link = LerLink(ANota, "url");
  Response.Situacao = LerStr(ANota, "situacao");
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

TVexaNFSeXWebserviceRLZ::TVexaNFSeXWebserviceRLZ(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL)
    : TVexaNFSeXWebserviceSoap11(AOwner, AMetodo, AURL, "POST", "text/xml") {}

std::string TVexaNFSeXWebserviceRLZ::Enviar(const std::string& AOperacao, const std::string& AMSG) {
  FPMsgOrig = AMSG;
  // Escaping makes the document plain text inside "params", so its tags do not become part of the
  // SOAP body. AOperacao names both the element here and the action below, as in
  // "urn:server.issqn#gravaNotaXML".
  const std::string corpo =
      "<urn:" + AOperacao + "><params>" + EscaparTextoXml(AMSG) + "</params></urn:" + AOperacao + ">";
  return Executar(std::string(CNameSpaceRLZ) + "#" + AOperacao, corpo, {"return"},
                  {std::string("xmlns:urn=\"") + CNameSpaceRLZ + "\""});
}

std::string TVexaNFSeXWebserviceRLZ::GerarNFSe(const std::string&, const std::string& AMSG) {
  return Enviar("gravaNotaXML", AMSG);
}

std::string TVexaNFSeXWebserviceRLZ::ConsultarNFSe(const std::string&, const std::string& AMSG) {
  return Enviar("listarNotasXML", AMSG);
}

std::string TVexaNFSeXWebserviceRLZ::TratarXmlRetornado(const std::string& aXML) {
  // The base cleaning runs first because "return" is looked for in its result.
  return DecodificarElementoCarregado(TVexaNFSeXWebserviceSoap11::TratarXmlRetornado(aXML), "return");
}

std::string TVexaNFSeXWebserviceRLZ::MascararCredenciais(const std::string& ATexto) {
  const std::string chave = Trim(Dados().WSChaveAcesso);
  std::string r = ATexto;
  // The key is escaped once when the document is written and again when Enviar puts the document
  // in "params": "a&b" is "a&amp;b" in the message and "a&amp;amp;b" in the envelope. Searching
  // for the plain key would miss it whenever it holds such a character.
  if (!chave.empty()) r = StringReplace(r, EscaparTextoXml(EscaparTextoXml(chave)), kMascara, rfReplaceAll);
  return TVexaNFSeXWebserviceSoap11::MascararCredenciais(r);
}

// ---------------------------------------------------------------------------------------
// Provider

void TVexaNFSeProviderRLZ::Configuracao() {
  // The base sets its defaults first; the lines below override them and would be lost in the other
  // order.
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  g.Identificador.clear();
  g.QuebradeLinha = "|";
  g.ModoEnvio = meUnitario;
  g.DetalharServico = true;
  g.Autenticacao().RequerChaveAcesso = true;
  g.ServicosDisponibilizados().EnviarUnitario = true;
  g.ServicosDisponibilizados().ConsultarNfse = true;
  g.Particularidades().PermiteTagOutrasInformacoes = true;
  g.Particularidades().PermiteMaisDeUmServico = true;
  GetConfigSchemas().Validar = false;
}

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderRLZ::CriarGeradorXml(TNFSe& ANFSe) {
  // shared_from_this needs the provider to be owned by a shared_ptr. The writer gets the address
  // of the invoice, not a copy, so the invoice must outlive it; the same holds for the reader
  // below.
  auto w = TNFSeWClass::Criar<TNFSeW_RLZ>(shared_from_this());
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderRLZ::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_RLZ>(shared_from_this());
  r->NFSe = &ANFSe;
  return r;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderRLZ::CriarServiceClient(TMetodo AMetodo) {
  return std::make_unique<TVexaNFSeXWebserviceRLZ>(Owner(), AMetodo, ExigirURL(AMetodo));
}

void TVexaNFSeProviderRLZ::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  TVexaNFSeProviderProprio::ValidarSchema(Response, aMetodo);
  // Errors already recorded by the base end the check here, so a missing key is reported only when
  // nothing else is wrong.
  if (Response.Erros().Count() > 0 || (aMetodo != tmGerar && aMetodo != tmConsultarNFSe)) return;
  if (Trim(ConfiguracoesNFSeObrigatoria().Geral().Emitente().WSChaveAcesso).empty())
    AdicionarErro(Response, Cod124, Desc124);
}

void TVexaNFSeProviderRLZ::PrepararEmitir(TNFSeEmiteResponse& Response) {
  TNotasFiscais& notas = abrasf::Componente(FAOwner).NotasFiscais();
  const int n = notas.Count();
  if (n < 1) AdicionarErro(Response, Cod002, Desc002);
  if (n > Response.MaxRps) AdicionarErro(Response, Cod003, Desc003(Response.MaxRps, n));
  // Stops before any XML is generated, so a refused batch leaves the notes as they were. With
  // MaxRps 1 and three invoices, Cod003 is recorded and none of the three is touched.
  if (Response.Erros().Count() > 0) return;

  std::string lista;
  for (int i = 0; i < n; ++i) {
    TNotaFiscal& nota = *notas.Items(i);
    nota.GerarXML();
    const std::string rps = AplicarLineBreak(ConverteXMLtoUTF8(nota.XmlRps), "");
    // The message takes the text before the key is masked, while the note and its file, further
    // down, get the masked one; swapping these steps would send the mask as the key. The XML
    // declaration goes because it is allowed only at the start of a document and the notes are
    // joined one after another.
    lista += RemoverDeclaracaoXML(rps);
    // The key travels in the request only.
    nota.XmlRps = MascararChave(rps);
    SalvarXmlRps(nota);
  }
  Response.ArquivoEnvio = AplicarLineBreak(lista, "");
}

void TVexaNFSeProviderRLZ::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                  const std::string&, const std::string& AMessageTag) {
  if (!RootNode) return;
  for (TVexaXmlNode* msg : RootNode->Childrens().FindAllAnyNs(AMessageTag)) {
    const std::string codigo = LerStr(msg, "codigo");
    // The comparison is on the text, so any code other than exactly "1" counts as an error.
    if (codigo == "1") continue;
    TNFSeEventoCollectionItem& e = Response.Erros().New();
    e.Codigo = codigo;
    e.Descricao = LerStr(msg, "mensagem");
  }
}

void TVexaNFSeProviderRLZ::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    ProcessarMensagemErros(Raiz, Response, "", "nota");
    Response.Sucesso = Response.Erros().Count() == 0;
    TVexaXmlNode* nota = Filho(Raiz, "nota");
    // An answer whose root has no "nota" child is read as being the nota itself.
    if (!nota) nota = Raiz;
    LerDadosNota(nota, Response);
    // Tested after the fields are read, so the response keeps whatever else the answer gave, such
    // as the protocol. Without a number nothing is loaded or saved.
    if (Response.NumeroNota.empty()) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    TNotasFiscais& notas = abrasf::Componente(FAOwner).NotasFiscais();
    SalvarXmlNfse(CarregarXmlNfse(notas.Count() > 0 ? notas.Items(0) : nullptr, DocumentoRecebido(*nota)));
  });
}

void TVexaNFSeProviderRLZ::PrepararConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) {
  const TInfConsultaNFSe& inf = Response.InfConsultaNFSe();
  // Zero stands for a date that was not given.
  if (inf.DataInicial == 0) {
    AdicionarErro(Response, Cod115, Desc115);
    return;
  }
  int ano = 0, mes = 0, dia = 0;
  DecodeDate(inf.DataInicial, ano, mes, dia);
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  // Year and month go without padding: 15 March 2024 gives "2024" and "3", and the day is dropped.
  // The key is escaped here as part of the document, which is the first of the two levels
  // MascararCredenciais counts on.
  Response.ArquivoEnvio = "<notas><ano>" + std::to_string(ano) + "</ano><mes>" + std::to_string(mes) +
                          "</mes><cpfcnpj>" + OnlyNumber(e.CNPJ) + "</cpfcnpj><inscricao>" + OnlyNumber(e.InscMun) +
                          "</inscricao><chave>" + EscaparTextoXml(e.WSChaveAcesso) + "</chave></notas>";
}

void TVexaNFSeProviderRLZ::TratarRetornoConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    TVexaXmlNode* lista = Filho(Raiz, "notas");
    if (!lista) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    ProcessarMensagemErros(lista, Response, "", "nota");
    Response.Sucesso = Response.Erros().Count() == 0;
    const TVexaXmlNodeArray itens = lista->Childrens().FindAllAnyNs("nota");
    if (itens.empty()) {
      // An empty list adds Cod203 only when no other error explains it.
      if (Response.Sucesso) AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    // A month's listing: every NFS-e is an invoice of its own.
    for (TVexaXmlNode* nota : itens) {
      // An entry without a number, such as one that carries just a message, has no invoice to
      // load.
      if (LerStr(nota, "numero").empty()) continue;
      SalvarXmlNfse(CarregarXmlNfse(nullptr, DocumentoRecebido(*nota)));
    }
  });
}

}  // namespace vexa
