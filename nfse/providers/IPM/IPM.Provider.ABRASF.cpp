// The IPM family's ABRASF 2.04 layout on the ABRASF version 2 kit.
#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>

#include "IPM.Provider.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConsts.hpp"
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

// The object matters only for its construction at static initialisation, which is given the
// provider class, proIPM and version ve204; no other line refers to it.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderIPM204> RegIPM204(proIPM, {ve204});

// One row ties a method to its request element, its answer element and its test behaviour.
// MontarFamiliaIPM204 and EnvioComTeste both read the table, so a new operation needs only a new
// row.
struct TLinhaIPM204 {
  TMetodo Metodo;
  const char* Elemento;
  const char* Resposta;
  bool Envio;  // carries the test flag in homologation
};
constexpr TLinhaIPM204 LinhasIPM204[] = {
    {tmRecepcionar, "EnviarLoteRpsEnvio", "EnviarLoteRpsResposta", true},
    {tmRecepcionarSincrono, "EnviarLoteRpsSincronoEnvio", "EnviarLoteRpsSincronoResposta", true},
    {tmGerar, "GerarNfseEnvio", "GerarNfseResposta", true},
    {tmSubstituirNFSe, "SubstituirNfseEnvio", "SubstituirNfseResposta", true},
    {tmConsultarLote, "ConsultarLoteRpsEnvio", "ConsultarLoteRpsResposta", false},
    {tmConsultarNFSePorRps, "ConsultarNfseRpsEnvio", "ConsultarNFSePorRpsResposta", false},
    {tmConsultarNFSePorFaixa, "ConsultarNfseFaixaEnvio", "ConsultarNfseFaixaResposta", false},
    {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestadoEnvio", "ConsultarNfseServicoPrestadoResposta",
     false},
    {tmCancelarNFSe, "CancelarNfseEnvio", "CancelarNfseResposta", false},
};

// A method without a row counts as one that takes no test flag.
bool EnvioComTeste(TMetodo AMetodo) {
  for (const TLinhaIPM204& l : LinhasIPM204)
    if (l.Metodo == AMetodo) return l.Envio;
  return false;
}

// Builds the description the ABRASF family classes work from: operations, namespaces, body form
// and configuration. Familia() calls it once and keeps the result.
TFamiliaABRASF MontarFamiliaIPM204() {
  TFamiliaABRASF f;
  // The row of tmGerar becomes element "net:GerarNfseEnvio", action "#GerarNfseEnvio" and the
  // answer path "return", then "GerarNfseResposta". MontarCorpo later relies on the name standing
  // after the colon.
  for (const TLinhaIPM204& l : LinhasIPM204)
    f.Operacoes.push_back({l.Metodo, {std::string("net:") + l.Elemento}, std::string("#") + l.Elemento,
                           {"return", l.Resposta}});
  // The address is taken from the catalogue, and the same value serves as the base of the action
  // and as the namespace of the prefix "net".
  const TTextoFamilia servico = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace);
  f.AcaoBase = servico;
  f.Namespaces = {{"net", servico}};
  f.Corpo = {ftXml, "", "", crNenhuma};

  TConfigFamiliaABRASF& c = f.Config;
  c.UseCertificateHTTP = false;
  // Two characters, a backslash and an n, not a line feed.
  c.QuebradeLinha = "\\n";
  c.Identificador = "";
  c.ConsultaPorFaixaPreencherNumNfseFinal = true;
  c.Autenticacao = {&TVexaNFSeXAutenticacao::RequerLogin};
  c.ServicosRetirados = {&TVexaNFSeXServicosDispobilizados::ConsultarServicoTomado};
  c.Schema = "nfse_rt.xsd";
  return f;
}

// Changes byte by byte and keeps the length, so a position found in the lowered text is valid in
// the original; ConteudoDaRaiz depends on that. The cast to unsigned char is needed because
// std::tolower is undefined for negative values.
std::string Minusculas(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Wraps code and text pairs in the ABRASF message list under a root named "a". TratarXmlRetornado
// recognises a converted answer by that root at the very start of the text, so nothing may be put
// before it. Both values are escaped, since they may be raw text from the service.
std::string ListaMensagens(const std::vector<std::pair<std::string, std::string>>& AMensagens) {
  std::string r = "<a><ListaMensagemRetorno>";
  for (const auto& [codigo, texto] : AMensagens)
    r += "<MensagemRetorno><Codigo>" + EscaparTextoXml(codigo) + "</Codigo><Mensagem>" + EscaparTextoXml(texto) +
         "</Mensagem><Correcao></Correcao></MensagemRetorno>";
  return r + "</ListaMensagemRetorno></a>";
}

}  // namespace

namespace ipm {

// Returns what stands between the start and end tags of the element ANome, compared without regard
// to case. For a message whose root is GerarNfseEnvio with attributes, around one Rps, the result
// is the Rps alone. A message in which the element is not found, for example because its root has
// a prefix, comes back whole.
std::string ConteudoDaRaiz(const std::string& AMensagem, const std::string& ANome) {
  const std::string texto = Minusculas(AMensagem);
  const std::string nome = Minusculas(ANome);
  size_t inicio = 0;
  for (;;) {
    inicio = texto.find("<" + nome, inicio);
    if (inicio == std::string::npos) return AMensagem;
    // The character after the name must end it, otherwise a longer name that merely starts the
    // same way would match. At the end of the text '\0' stands in and does not match either.
    const char c = inicio + 1 + nome.size() < texto.size() ? texto[inicio + 1 + nome.size()] : '\0';
    if (c == '>' || c == '/' || std::isspace(static_cast<unsigned char>(c))) break;
    // Moves past the false match so that the next find does not return it again.
    ++inicio;
  }
  const size_t abre = AMensagem.find('>', inicio);
  // A tag that is not closed, or an element that closes itself, has no content.
  if (abre == std::string::npos || AMensagem[abre - 1] == '/') return {};
  // The last end tag is taken, so an inner element of the same name does not cut the content
  // short. Without one after the start tag, everything behind the start tag is returned.
  const size_t fecha = texto.rfind("</" + nome);
  if (fecha == std::string::npos || fecha < abre) return AMensagem.substr(abre + 1);
  return AMensagem.substr(abre + 1, fecha - abre - 1);
}

// Brings the forms an error answer may take (JSON, plain text, "retorno") to one ABRASF message
// list. Anything else comes back as the repair leaves it, so the usual answer reading can go on.
std::string TratarRetorno204(const std::string& ARetorno) {
  // Text that is not valid UTF-8 is taken as ANSI and converted first, because the JSON and XML
  // steps below work on the converted text.
  const std::string r = Trim(RemoverDeclaracaoXML(IsValidUtf8(ARetorno) ? ARetorno : AnsiToNativeString(ARetorno)));
  if (r.empty()) return {};
  // A cheap test for a JSON object with at least one text value directly after its key; XML and
  // plain text do not start this way.
  if (r.rfind("{\"", 0) == 0 && r.find("\":\"") != std::string::npos) {
    try {
      auto json = TVexaJSONObject::Parse(r);
      if (!json->IsJSONObject("retorno")) return {};
      TVexaJSONObject* retorno = json->GetAsJSONObject("retorno");
      return ListaMensagens({{Trim(retorno->GetAsString("code")), retorno->GetAsString("msg")}});
    } catch (const std::exception&) {
      // Text that looked like JSON but could not be read is not lost: it becomes a message of its
      // own, whole, under code 999.
      return ListaMensagens({{"999", r}});
    }
  }
  // The family's own repair (plain text becomes a "retorno" message), then its
  // "retorno" form as the ABRASF list.
  const std::string x = TratarRetorno(r);
  // Text that still cannot be parsed is returned as it is, since LoadFromXml below needs
  // well-formed XML.
  if (x.empty() || !XmlBemFormado(x)) return x;
  TVexaXmlDocument doc;
  doc.LoadFromXml(x, true);
  const TVexaXmlNode* raiz = doc.Root();
  if (raiz == nullptr || raiz->LocalName() != "retorno") return x;
  std::vector<std::pair<std::string, std::string>> mensagens;
  // Two shapes are gathered: a single "code" and "msg" directly under the root, and any number of
  // "mensagem" groups. A document with both gives all of them, the direct one first.
  if (Filho(raiz, "msg") != nullptr) mensagens.emplace_back(LerStr(raiz, "code"), LerStr(raiz, "msg"));
  for (const TVexaXmlNode* m : Filhos(raiz, "mensagem")) mensagens.emplace_back(LerStr(m, "codigo"), LerStr(m, "Mensagem"));
  // A "retorno" without messages is returned unchanged, so no empty list hides its content.
  if (mensagens.empty()) return x;
  return ListaMensagens(mensagens);
}

}  // namespace ipm

void TVexaNFSeXWebserviceIPM204::SetHeaders(THttpHeader& aHeaderReq) {
  const TVexaNFSeXWebserviceDados d = Dados();
  // Checked before the header is built, so a missing user or password stops the request with its
  // own message.
  if (Trim(d.WSUser).empty()) throw EVexaDFeException(std::string(Desc119));
  if (Trim(d.WSSenha).empty()) throw EVexaDFeException(std::string(Desc120));
  aHeaderReq.AddHeader("Authorization", TVexaNFSeXWebserviceIPM101::Autorizacao(d.WSUser, d.WSSenha));
}

std::string TVexaNFSeXWebserviceIPM204::MontarCorpo(const TOperacaoFamilia& AOperacao, const std::string& ACabecalho,
                                                    const std::string& AMSG) {
  const std::string& elemento = AOperacao.Elementos.front();
  // The element name without its prefix "net:" is the root to strip, so the base gets only the
  // children and the request element is not nested in itself.
  std::string conteudo = ipm::ConteudoDaRaiz(AMSG, elemento.substr(elemento.find(':') + 1));
  // Added after the root has been stripped, which makes the flag the first child of the request
  // element. It needs both homologation and a method whose row asks for it; queries and
  // cancellation go without it.
  if (!Contexto().Producao && EnvioComTeste(AOperacao.Metodo)) conteudo = "<EnvioTeste>1</EnvioTeste>" + conteudo;
  return TVexaNFSeXWebserviceFamiliaABRASF::MontarCorpo(AOperacao, ACabecalho, conteudo);
}

// Looks for the service's messages at three depths: a bare JSON answer, the SOAP body, and text or
// markup inside "return". Whatever does not turn into a message list leaves the body as it was.
std::string TVexaNFSeXWebserviceIPM204::TratarXmlRetornado(const std::string& aXML) {
  const std::string r = Trim(aXML);
  // Tested before GetSoapBody, since a JSON answer has no envelope to open.
  if (r.rfind("{\"", 0) == 0) return ipm::TratarRetorno204(r);
  const std::string corpo = ipm::TratarRetorno204(GetSoapBody(aXML));
  // The service's own words carried as text in "return" (a plain text, its "retorno"
  // messages or a JSON object, escaped) are the answer's messages as well; an ABRASF
  // answer escaped there is left to the answer walk.
  if (corpo.rfind("<a>", 0) == 0 || !XmlBemFormado(corpo)) return corpo;
  TVexaXmlDocument doc;
  doc.LoadFromXml(corpo, true);
  const TVexaXmlNode* retorno = Filho(doc.Root(), "return");
  if (retorno == nullptr) return corpo;
  // An element written in "return" as markup: only the service's own "retorno" is taken.
  const std::string externo = retorno->OuterXml();
  const size_t fim = externo.find('>');
  // True when an element follows the start tag directly. Escaped text begins with an entity, and a
  // CDATA section or an immediate end tag is ruled out by the two comparisons.
  const bool marcacao = fim != std::string::npos && externo.compare(fim + 1, 1, "<") == 0 &&
                        externo.compare(fim + 1, 9, "<![CDATA[") != 0 && externo.compare(fim + 1, 2, "</") != 0;
  const TVexaXmlNode* proprio = Filho(retorno, "retorno");
  // Markup other than "retorno" is a regular answer and is left for the later reading.
  if (marcacao && proprio == nullptr) return corpo;
  const std::string mensagens = ipm::TratarRetorno204(marcacao ? proprio->OuterXml() : retorno->Content());
  // The inner text replaces the body only if it became a message list; otherwise the conversion is
  // discarded.
  return mensagens.rfind("<a>", 0) == 0 ? mensagens : corpo;
}

const TFamiliaABRASF& TVexaNFSeProviderIPM204::Familia() const {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const TFamiliaABRASF f = MontarFamiliaIPM204();
  return f;
}

void TVexaNFSeProviderIPM204::Configuracao() {
  TVexaNFSeProviderFamilia::Configuracao();
  // Set after the base's Configuracao, so that the base cannot overwrite it.
  ConfigWebServices().AtribVerLote = "";
}

void TVexaNFSeProviderIPM204::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  TVexaNFSeProviderFamilia::ValidarSchema(Response, aMetodo);
  // With an error already recorded by the base, the checks of the credentials are skipped.
  if (Response.Erros().Count() > 0) return;
  const TConfiguracoesNFSe* cfg = ConfiguracoesNFSe();
  const TEmitenteConfNFSe* e = cfg ? &cfg->Geral().Emitente() : nullptr;
  // A missing configuration counts as an empty user and an empty password. Both are tested, so one
  // call can report both. SetHeaders refuses the same two cases by exception; here they become
  // errors of the response.
  if (e == nullptr || Trim(e->WSUser).empty()) TVexaNFSeXProvider::AdicionarErro(Response, Cod119, Desc119);
  if (e == nullptr || Trim(e->WSSenha).empty()) TVexaNFSeXProvider::AdicionarErro(Response, Cod120, Desc120);  // The Basic header carries them in Windows-1252: one that cannot go so is refused.
  if (e != nullptr)
    for (const auto& [valor, propriedade] :
         {std::pair{&e->WSUser, "Emitente.WSUser"}, std::pair{&e->WSSenha, "Emitente.WSSenha"}})
      if (const std::string erro = CredencialForaDoAnsi(*valor, propriedade); !erro.empty())
        TVexaNFSeXProvider::AdicionarErro(Response, Cod800, std::string(Desc800) + erro);
}

// Takes the "Nfse" inside "item" first and the direct child otherwise, the same order the reader
// TNFSeR_IPM204 follows.
TVexaXmlNode* TVexaNFSeProviderIPM204::NfseDoCompNfse(TVexaXmlNode* AComp) {
  if (TVexaXmlNode* item = Filho(AComp, "item"))
    if (TVexaXmlNode* nfse = Filho(item, "Nfse")) return nfse;
  return Filho(AComp, "Nfse");
}

void TVexaNFSeProviderIPM204::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Root) {
    ProcessarMensagemErros(Root, Response);
    Response.Data = LerData(Root, "DataRecebimento", FpFormatoDataRecebimento);
    Response.Protocolo = LerStr(Root, "Protocolo");
    // Only the synchronous batch and the single note go on to the notes; for other modes the
    // answer ends with date and protocol.
    if (Response.ModoEnvio != meLoteSincrono && Response.ModoEnvio != meUnitario) return;

    const TVexaXmlNodeArray Comps = CompNfseDaListaNfse(Root, Response);
    // Indexes the notes already in the component, so each returned NFS-e can be matched to the
    // note that was sent.
    TIndiceNotas enviadas(abrasf::Componente(FAOwner).NotasFiscais());
    for (TVexaXmlNode* Comp : Comps) {
      TVexaXmlNode* InfNfse = Filho(NfseDoCompNfse(Comp), "InfNfse");
      TVexaXmlNode* InfDecl =
          Filho(FilhoOu(InfNfse, "DeclaracaoPrestacaoServico", "Rps"), "InfDeclaracaoPrestacaoServico");
      // Ends the whole loop, not just this entry: later entries are not read either.
      if (InfDecl == nullptr) break;
      // Overwritten on every pass, so with several notes the response keeps the number and code of
      // the last one read.
      Response.NumeroNota = LerStr(InfNfse, "Numero");
      Response.CodigoVerificacao = LerStr(InfNfse, "CodigoVerificacao");
      // Written through the base type too, so code holding the response as TNFSeWebserviceResponse
      // finds the verification code.
      static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao = Response.CodigoVerificacao;

      TNotaFiscal* nota = nullptr;
      if (TVexaXmlNode* Rps = Filho(InfDecl, "Rps")) {
        TVexaXmlNode* Ident = Filho(Rps, "IdentificacaoRps");
        if (Ident == nullptr) break;
        // The note sent from that RPS (the whole identification), one NFS-e each.
        TRpsDaResposta Identificacao = RpsDaResposta(Ident);
        // The provider's document is not part of the identification element, so it is added from
        // the NFS-e before the search.
        Identificacao.CnpjPrestador = abrasf::PrestadorDaNfse(InfNfse);
        nota = enviadas.PorRps(Identificacao);
      } else {
        // A note that names no RPS still reaches the list, by its NFS-e number.
        nota = enviadas.PorNfse(Response.NumeroNota, abrasf::PrestadorDaNfse(InfNfse));
      }
      SalvarXmlNfse(CarregarXmlNfse(nota, *Comp));
    }
  });
}

void TVexaNFSeProviderIPM204::TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  LerRespostaConsultaLoteRps(Response, false);
}

void TVexaNFSeProviderIPM204::TratarRetornoConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) {
  LerNotasDaLista(Response);
}

void TVexaNFSeProviderIPM204::TratarRetornoConsultaNFSeServicoPrestado(TNFSeConsultaNFSeResponse& Response) {
  LerNotasDaLista(Response);
}

void TVexaNFSeProviderIPM204::LerNotasDaLista(TNFSeConsultaNFSeResponse& Response) {
  TNotasFiscais& notas = abrasf::Componente(FAOwner).NotasFiscais();
  // Emptied before the answer is read, so the list holds only notes of this query, even when the
  // answer brings none.
  notas.Clear();
  // A page may carry many NFS-e: each is built from the answer's text when it is read.
  abrasf::LerResposta(Response, {"CompNfse"}, [&](TVexaXmlNode* Root) {
    ProcessarMensagemErros(Root, Response);
    const TVexaXmlNodeArray Comps = CompNfseDaListaNfse(Root, Response);
    for (TVexaXmlNode* Fechado : Comps) {
      // Declared inside the loop because Comp may point into it: it must outlive the use of Comp
      // below and is released before the next entry.
      TVexaXmlDocument Parte;
      TVexaXmlNode* Comp = abrasf::Aberto(Fechado, Parte);
      const std::string Numero = LerStr(Filho(NfseDoCompNfse(Comp), "InfNfse"), "Numero");
      // Leaves the lambda, so reading stops at the first entry without a number; notes already
      // loaded stay in the list.
      if (Numero.empty()) return;
      // A page: every NFS-e is an invoice of its own (the list was emptied).
      SalvarXmlNfse(CarregarXmlNfse(nullptr, *Comp));
    }
  });
}

}  // namespace vexa
