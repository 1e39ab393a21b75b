/*
 * Describes two layouts of one NFS-e service as data for the shared ABRASF base classes and adds
 * the steps those bases lack. Each Familia builds its operations, namespaces, cleaning steps and
 * settings once and hands out a reference to that single table. In version 1 a message is
 * validated as built, and its root element is then moved into the service namespace by rewriting
 * the text. Version 2.03 starts from the standard operation list and adjusts it. Both layouts
 * share the regime tables and the reading of the vendor's cancellation mark.
 */
#include "SimplISS.Provider.hpp"

#include <array>
#include <cctype>
#include <optional>
#include <vector>

#include "VexaDFe.Conversao.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// These objects register their provider classes during static initialisation. Both use
// proSimplISS, so the version list is what tells them apart: ve100 leads to the version 1 class
// and ve203 to the other.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSimplISS> RegSimplISS(proSimplISS, {ve100});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSimplISS203> RegSimplISS203(proSimplISS, {ve203});

// ---- Special tax regimes

constexpr std::array<std::string_view, 13> CodigosRegime = {"", "1", "2", "3", "4", "5", "6",
                                                            "7", "8", "9", "10", "11", "12"};
// Position ties the three tables together: index 10 holds the code "10", the text "10 - Imune" and
// the value retImune. A regime added to one table needs the same index in the other two, and the
// array sizes raised with it. Index 0 pairs the empty text with retNenhum.
constexpr std::array<std::string_view, 13> DescricoesRegime = {
    "",
    "1 - Microempresa municipal",
    "2 - Estimativa",
    "3 - Sociedade de profissionais",
    "4 - Cooperativa",
    "5 - Microempresário Individual (MEI)",
    "6 - Microempresário e Empresa de Pequeno Porte (ME EPP)",
    "7 - Tributação por Faturamento (Variável)",
    "8 - Fixo",
    "9 - Isenção",
    "10 - Imune",
    "11 - Exigibilidade suspensa por decisão judicial",
    "12 - Exigibilidade suspensa por procedimento administrativo"};
// One value per code and description above, in the same order.
constexpr std::array<TnfseRegimeEspecialTributacao, 13> ValoresRegime = {
    retNenhum,
    retMicroempresaMunicipal,
    retEstimativa,
    retSociedadeProfissionais,
    retCooperativa,
    retMicroempresarioIndividual,
    retMicroempresarioEmpresaPP,
    retTribFaturamentoVariavel,
    retFixo,
    retIsencao,
    retImune,
    retExigibSuspensaJudicial,
    retExigibSuspensaAdm};

// ---- Version 1

// The wrapper element and action of each operation and the root its message has.
struct TOperacaoV1 {
  TMetodo Metodo;
  const char* Operacao;
  const char* Raiz;
};
// MontarFamiliaSimplISS takes the wrapper, action and answer names from Operacao; ValidarSchema
// looks up Raiz by Metodo. The root cannot be derived from the operation: ConsultarNfsePorRps
// carries ConsultarNfseRpsEnvio, without the "Por".
constexpr TOperacaoV1 OperacoesV1[] = {
    {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsEnvio"},
    {tmConsultarSituacao, "ConsultarSituacaoLoteRps", "ConsultarSituacaoLoteRpsEnvio"},
    {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsEnvio"},
    {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsEnvio"},
    {tmConsultarNFSe, "ConsultarNfse", "ConsultarNfseEnvio"},
    {tmCancelarNFSe, "CancelarNfse", "CancelarNfseEnvio"},
};

// Each table row becomes one operation: ConsultarNfse gives the wrapper sis:ConsultarNfse, the
// action ConsultarNfse and the answer element ConsultarNfseResult.
TFamiliaABRASFv1 MontarFamiliaSimplISS() {
  TFamiliaABRASFv1 f;
  for (const TOperacaoV1& o : OperacoesV1)
    f.Operacoes.push_back(
        {o.Metodo, {std::string("sis:") + o.Operacao}, o.Operacao, {std::string(o.Operacao) + "Result"}});
  // The message as XML right inside the wrapper, the login block after it.
  f.Corpo = {ftXml, "", "", crUsuarioSenhaNoCorpo};
  // "nfse" has to be declared on the envelope: RaizNoServico drops the message's own root together
  // with the declarations on it, while the inner elements go on using that prefix. "sis1" serves
  // the login block of GetDadosUsuario.
  f.Namespaces = {{"sis", TTextoFamilia::Fixo(NameSpaceServicoSimplISS)},
                  {"sis1", TTextoFamilia::Fixo(NameSpaceContratoSimplISS)},
                  {"nfse", TTextoFamilia::Fixo(NameSpaceSchemaSimplISS)}};
  f.AcaoBase = TTextoFamilia::Fixo(std::string(NameSpaceServicoSimplISS) + "/INfseService/");
  f.Limpeza = {TPassoLimpeza(lpCorpoSoap), TPassoLimpeza(lpRemoverPrefixosDesnecessarios)};

  TConfigFamiliaABRASF& c = f.Config;
  c.NameSpace = TTextoFamilia::Fixo(NameSpaceSchemaSimplISS);
  c.Schema = "nfse_3.xsd";
  // Login takes the place of the client certificate; RequerLogin below goes with
  // crUsuarioSenhaNoCorpo above, which puts the credentials into the body.
  c.UseCertificateHTTP = false;
  c.Autenticacao = {&TVexaNFSeXAutenticacao::RequerLogin};

  TConfigEscritorABRASFv1& e = f.Escritor;
  e.FormItemLServico = filsComFormatacaoSemZeroEsquerda;
  e.PrefixoPadrao = "nfse";
  e.Ocorrencias = {{&TNFSeW_ABRASFv1::NrOcorrOutrasInformacoes, 0}, {&TNFSeW_ABRASFv1::NrOcorrInscEstTomador, 0}};
  return f;
}

// The end of the start tag that begins at ATexto[p] ('<'): the position of its '>'
// (quoted attribute values skipped); npos when it never ends.
size_t FimDaTagInicial(const std::string& ATexto, size_t p) {
  // Holds the quote character that opened the current attribute value, 0 outside one. With the
  // attribute b="x>y" the '>' between the quotes is passed over and the one after them is
  // returned. A double quote inside a single-quoted value does not end that value.
  char aspas = 0;
  for (size_t i = p + 1; i < ATexto.size(); ++i) {
    const char c = ATexto[i];
    if (aspas != 0) {
      if (c == aspas) aspas = 0;
    } else if (c == '"' || c == '\'') {
      aspas = c;
    } else if (c == '>') {
      return i;
    }
  }
  return std::string::npos;
}

// The message with its root element ARaiz (whatever its prefix and declarations)
// replaced by "sis:" + ARaiz, its content kept byte for byte; nothing when the message
// is not XML or its root is another element.
std::optional<std::string> RaizNoServico(const std::string& AXml, const std::string& ARaiz) {
  // The parse proves that the message is well formed and tells the root's local name. The
  // rewriting below then works on the original text, because writing the tree out again could
  // change the bytes of the content.
  TVexaXmlDocument doc;
  try {
    doc.LoadFromXml(AXml);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (doc.Root() == nullptr || doc.Root()->LocalName() != ARaiz) return std::nullopt;
  // The root's start tag: the first markup that is no declaration, instruction or comment.
  size_t inicio = AXml.find('<');
  // A comment may contain '>', so it ends at "-->"; other markup skipped here ends at the first
  // '>'. When no end is found, npos goes into inicio, which stops the loop and makes the function
  // return nothing.
  while (inicio != std::string::npos && (AXml.compare(inicio, 2, "<?") == 0 || AXml.compare(inicio, 2, "<!") == 0)) {
    const size_t fim = AXml.compare(inicio, 4, "<!--") == 0 ? AXml.find("-->", inicio) : AXml.find('>', inicio);
    inicio = fim == std::string::npos ? fim : AXml.find('<', fim);
  }
  if (inicio == std::string::npos) return std::nullopt;
  const size_t fimInicial = FimDaTagInicial(AXml, inicio);
  if (fimInicial == std::string::npos) return std::nullopt;
  std::string conteudo;
  // A '/' right before the closing '>' marks an empty root: conteudo stays empty and the result is
  // a start tag followed at once by its end tag.
  if (AXml[fimInicial - 1] != '/') {
    // The name runs up to the first blank, '/' or the tag's end and keeps its prefix, so the end
    // tag is searched for as it was written, for example nfse:ConsultarNfseEnvio. The cast is
    // needed because isspace is undefined for negative values, which bytes of UTF-8 text above 127
    // can be in a plain char.
    size_t fimNome = inicio + 1;
    while (fimNome < fimInicial && AXml[fimNome] != '/' && std::isspace(static_cast<unsigned char>(AXml[fimNome])) == 0)
      ++fimNome;
    // The root's end tag is the last end tag of its name ('<' never stands in text).
    const size_t fechamento = AXml.rfind("</" + AXml.substr(inicio + 1, fimNome - inicio - 1));
    if (fechamento == std::string::npos || fechamento < fimInicial) return std::nullopt;
    // With the start tag ending at position 30 and the end tag starting at 50, the content is the
    // 19 characters from 31 to 49.
    conteudo = AXml.substr(fimInicial + 1, fechamento - fimInicial - 1);
  }
  return "<sis:" + ARaiz + ">" + conteudo + "</sis:" + ARaiz + ">";
}

// The vendor's cancellation mark of an NFS-e: "NfseCancelamento"/"Confirmacao"/
// "DataHoraCancelamento".
void LerCancelamentoSimplISS(TVexaXmlNode* ANode, TNFSeWebserviceResponse& Response, TVexaTipoCampo AFormato) {
  TVexaXmlNode* NfseCancelamento = Filho(ANode, "NfseCancelamento");
  if (NfseCancelamento == nullptr) return;
  // Without "Confirmacao" the date and the flag keep the values already in Response, and the
  // description below follows those.
  if (TVexaXmlNode* Confirmacao = Filho(NfseCancelamento, "Confirmacao")) {
    Response.DataCanc = LerData(Confirmacao, "DataHoraCancelamento", AFormato);
    Response.SucessoCanc = Response.DataCanc > 0;
  }
  // Cleared first, so a description set by an earlier step does not survive an answer that gives
  // no cancellation date.
  Response.DescSituacao.clear();
  if (Response.DataCanc > 0 && Response.SucessoCanc) Response.DescSituacao = "Nota Cancelada";
}

// ---- Version 2.03

TFamiliaABRASF MontarFamiliaSimplISS203() {
  TFamiliaABRASF f;
  f.Operacoes = OperacoesPadraoABRASFv2("nfse:", "");
  // The synchronous lot is taken out in two places that have to agree: its operation here and its
  // service in ServicosRetirados below.
  std::erase_if(f.Operacoes, [](const TOperacaoFamilia& o) { return o.Metodo == tmRecepcionarSincrono; });
  // These two queries use other request names than the standard list. Element and action change
  // together: the request ConsultarNfseRpsRequest goes with the action ConsultarNfseRps. The other
  // fields of the entry stay as the standard list set them.
  for (TOperacaoFamilia& o : f.Operacoes) {
    if (o.Metodo == tmConsultarNFSePorFaixa) {
      o.Elementos = {"nfse:ConsultarNfseFaixaRequest"};
      o.Acao = "ConsultarNfseFaixa";
    } else if (o.Metodo == tmConsultarNFSePorRps) {
      o.Elementos = {"nfse:ConsultarNfseRpsRequest"};
      o.Acao = "ConsultarNfseRps";
    }
  }
  f.AcaoBase = TTextoFamilia::Fixo(std::string(CNameSpaceWebServiceABRASF) + "/INfseService/");
  f.Namespaces = {{"nfse", TTextoFamilia::Fixo(CNameSpaceWebServiceABRASF)}};
  // A well-formed answer is read as received (the walk decodes "outputXML" one level,
  // mending a bare '&' of a service that escaped only '<' and '>'); the text steps mend
  // one that is not, the first of them its bare '&' without escaping a reference twice.
  f.Limpeza = {TPassoLimpeza(lpCorpoSoap),
               TPassoLimpeza(lpParseText),
               TPassoLimpeza(lpRemoverDeclaracaoXML),
               TPassoLimpeza(lpRemoverIdentacao),
               TPassoLimpeza(lpRemoverCaracteresDesnecessarios),
               TPassoLimpeza(lpRemoverPrefixosDesnecessarios)};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.03";
  c.ModoEnvio = meLoteAssincrono;
  c.QuebradeLinha = "&#xD;&#xA;";
  c.ServicosRetirados = {&TVexaNFSeXServicosDispobilizados::EnviarLoteSincrono};
  // The RPS is signed on its own as well as the lot, which is why PrepararRpsParaLote has to pass
  // the RPS on untouched.
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::RpsGerarNFSe};
  return f;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Special tax regimes

namespace simpliss {

// Both providers forward to the functions of this namespace, so a change to the codes or
// descriptions reaches both layouts at once.
std::string RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t) {
  return EnumeradoToStr<TnfseRegimeEspecialTributacao>(t, CodigosRegime, ValoresRegime);
}

TnfseRegimeEspecialTributacao StrToRegimeEspecialTributacao(bool& ok, std::string_view s) {
  return StrToEnumerado<TnfseRegimeEspecialTributacao>(ok, s, CodigosRegime, ValoresRegime);
}

std::string RegimeEspecialTributacaoDescricao(TnfseRegimeEspecialTributacao t) {
  return EnumeradoToStr<TnfseRegimeEspecialTributacao>(t, DescricoesRegime, ValoresRegime);
}

}  // namespace simpliss

// ---------------------------------------------------------------------------------------
// Version 1

std::string TVexaNFSeXWebserviceSimplISS::GetDadosUsuario() {
  const TVexaNFSeXWebserviceDados d = Dados();
  // The values are escaped before they are joined in, since this text becomes part of the
  // request's XML: a bare '&' or '<' in a password would make the whole request malformed.
  return "<sis:pParam><sis1:P1>" + abrasf::Valor(d.WSUser) + "</sis1:P1><sis1:P2>" + abrasf::Valor(d.WSSenha) +
         "</sis1:P2></sis:pParam>";
}

const TFamiliaABRASFv1& TVexaNFSeProviderSimplISS::Familia() const {
  // Built on the first call; the language guarantees one thread-safe initialisation of a local
  // static, and the reference stays valid until the program ends. As instances share it, nothing
  // that depends on one provider's settings may go into it.
  static const TFamiliaABRASFv1 f = MontarFamiliaSimplISS();
  return f;
}

void TVexaNFSeProviderSimplISS::Configuracao() {
  // The base runs first, so that the values set below are the ones that remain.
  TVexaNFSeProviderFamiliaV1::Configuracao();
  TConfigGeral& g = ConfigGeral();
  g.Identificador = "id";
  g.DetalharServico = true;
  g.Particularidades().PermiteMaisDeUmServico = true;
  g.Particularidades().PermiteTagOutrasInformacoes = true;
  // Both prefixes have to match the "nfse" declared in the family's namespaces, or the elements of
  // the message would carry an undeclared prefix.
  ConfigMsgDados().Prefixo = "nfse";
  ConfigMsgDados().PrefixoTS = "nfse";
}

void TVexaNFSeProviderSimplISS::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  // The validation has to see the message with its root still in the schema's namespace; after the
  // move to "sis:" the root would no longer be the element the schema describes.
  TVexaNFSeProviderFamiliaV1::ValidarSchema(Response, aMetodo);
  for (const TOperacaoV1& o : OperacoesV1) {
    // A method that is not in the table leaves the loop without a match, and its message goes on
    // unchanged.
    if (o.Metodo != aMetodo) continue;
    const std::optional<std::string> movida = RaizNoServico(Response.ArquivoEnvio, o.Raiz);
    if (movida)
      ReescreverEnvio(Response, [&](const std::string&) { return *movida; });
    else
      AdicionarErro(Response, Cod800,
                    std::string(Desc800) + "o elemento raiz " + o.Raiz + " não foi encontrado na mensagem.");
    return;
  }
}

void TVexaNFSeProviderSimplISS::LerCancelamento(TVexaXmlNode* ANode, TNFSeWebserviceResponse& Response) {
  TVexaNFSeProviderFamiliaV1::LerCancelamento(ANode, Response);
  // A date found by the base wins. The vendor's form is tried only without one, so it cannot
  // overwrite a cancellation already read.
  if (Response.DataCanc <= 0) LerCancelamentoSimplISS(ANode, Response, FpFormatoDataHora);
}

std::string TVexaNFSeProviderSimplISS::RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t) {
  return simpliss::RegimeEspecialTributacaoToStr(t);
}
TnfseRegimeEspecialTributacao TVexaNFSeProviderSimplISS::StrToRegimeEspecialTributacao(bool& ok,
                                                                                        std::string_view s) {
  return simpliss::StrToRegimeEspecialTributacao(ok, s);
}
std::string TVexaNFSeProviderSimplISS::RegimeEspecialTributacaoDescricao(TnfseRegimeEspecialTributacao t) {
  return simpliss::RegimeEspecialTributacaoDescricao(t);
}

// ---------------------------------------------------------------------------------------
// Version 2.03

const TFamiliaABRASF& TVexaNFSeProviderSimplISS203::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaSimplISS203();
  return f;
}

void TVexaNFSeProviderSimplISS203::Configuracao() {
  TVexaNFSeProviderFamilia::Configuracao();
  ConfigGeral().Particularidades().PermiteTagOutrasInformacoes = true;
  ConfigMsgDados().GerarNSLoteRps = true;
}

// The RPS already carries its signature here, and an XML signature covers the signed content: an
// edit at this point, even to a namespace declaration, could invalidate it.
std::string TVexaNFSeProviderSimplISS203::PrepararRpsParaLote(const std::string& aXml) { return aXml; }

void TVexaNFSeProviderSimplISS203::LerCancelamento(TVexaXmlNode* ANode, TNFSeWebserviceResponse& Response) {
  // Unlike version 1, the base's reading is not called, so the vendor's form is the single source
  // of the cancellation here.
  LerCancelamentoSimplISS(ANode, Response, FpFormatoDataHora);
}

std::string TVexaNFSeProviderSimplISS203::RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t) {
  return simpliss::RegimeEspecialTributacaoToStr(t);
}
TnfseRegimeEspecialTributacao TVexaNFSeProviderSimplISS203::StrToRegimeEspecialTributacao(bool& ok,
                                                                                           std::string_view s) {
  return simpliss::StrToRegimeEspecialTributacao(ok, s);
}
std::string TVexaNFSeProviderSimplISS203::RegimeEspecialTributacaoDescricao(TnfseRegimeEspecialTributacao t) {
  return simpliss::RegimeEspecialTributacaoDescricao(t);
}

}  // namespace vexa
