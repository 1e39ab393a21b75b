/*
 * Describes an ABRASF 2.01 service to the shared family kit and overrides the steps where it
 * departs from the kit. A description built once gives the operations, envelope and cleaning
 * steps; Configuracao runs the kit's setup and then replaces single settings, and a schema name
 * left at "***" is what ValidarSchema later refuses. The two query builders let the base write the
 * request and then edit its text. While a send answer is read, a member flag changes where
 * NfseDoCompNfse looks for the note.
 */
#include "Tecnos.Provider.hpp"

#include "VexaClock.hpp"
#include "VexaDFe.Conversao.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

using abrasf::Componente;
using abrasf::Elemento;
using abrasf::Valor;

namespace {

// Each operation: its element (and action suffix), its result element and its answer
// element. The synchronous lot's answer comes under either name.
TFamiliaABRASF MontarFamiliaTecnos() {
  struct Linha {
    TMetodo Metodo;
    const char* Operacao;
    const char* Resultado;
    const char* Resposta;
  };
  // Result names are spelled out because they do not always follow the operation's:
  // "mConsultaNFSeServicosPrestados" answers in "mConsultaNFSeServicoPrestadosResult", without the
  // "s".
  static const Linha Linhas[] = {
      {tmRecepcionar, "mRecepcaoLoteRPS", "mRecepcaoLoteRPSResult", "RecepcaoLoteRPSResposta"},
      {tmRecepcionarSincrono, "mEnvioLoteRPSSincronoComRetornoLista", "mEnvioLoteRPSSincronoComRetornoListaResult",
       "EnviarLoteRpsSincronoComDadosResposta"},
      {tmConsultarLote, "mConsultaLoteRPS", "mConsultaLoteRPSResult", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorFaixa, "mConsultaNFSePorFaixa", "mConsultaNFSePorFaixaResult", "ConsultarNfseFaixaResposta"},
      {tmConsultarNFSePorRps, "mConsultaNFSePorRPS", "mConsultaNFSePorRPSResult", "ConsultarNfseRpsResposta"},
      {tmConsultarNFSeServicoPrestado, "mConsultaNFSeServicosPrestados", "mConsultaNFSeServicoPrestadosResult",
       "ConsultarNfseServicoPrestadosResposta"},
      {tmConsultarNFSeServicoTomado, "mConsultaNFSeServicosTomadosIntermediados",
       "mConsultaNFSeServicosTomadosIntermediadosResult", "ConsultaNFSeServicosTomadosIntermediadosResposta"},
      {tmCancelarNFSe, "mCancelamentoNFSe", "mCancelamentoNFSeResult", "CancelarNfseResposta"},
  };
  TFamiliaABRASF f;
  for (const Linha& l : Linhas) {
    TOperacaoFamilia o{l.Metodo, {l.Operacao}, l.Operacao, {l.Resultado, l.Resposta}};
    if (l.Metodo == tmRecepcionarSincrono) o.Respostas.push_back("EnviarLoteRpsSincronoResposta");
    f.Operacoes.push_back(std::move(o));
  }
  f.Corpo = {ftEscapado, "", "remessa", crNenhuma};
  f.AcaoBase = TTextoFamilia::Fixo(CNameSpaceTempuri);
  f.Namespaces = {{"", TTextoFamilia::Fixo(CNameSpaceTempuri)}};
  f.NamespacesNoElemento = true;
  // The last step gives the synchronous answer a single name. The text searched for is not part of
  // its replacement, so an answer that already has the "ComDados" name passes unchanged.
  f.Limpeza = {{lpCorpoSoap},
               {lpRemoverDeclaracaoXML},
               {lpParseTextAnsi},
               {lpTrocar, "EnviarLoteRpsSincronoResposta", "EnviarLoteRpsSincronoComDadosResposta"}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "20.01";
  // Marks an operation as having no schema until Configuracao names one. The asynchronous lot
  // keeps the mark, so ValidarSchema stops it although it has a row in the table above.
  c.Schema = "***";
  c.ConsultaPorFaixaPreencherNumNfseFinal = true;
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::CancelarNFSe};
  c.ServicosRetirados = {&TVexaNFSeXServicosDispobilizados::EnviarUnitario,
                         &TVexaNFSeXServicosDispobilizados::SubstituirNfse};
  return f;
}

// Registers the provider under proTecnos during static initialization; nothing else here refers to
// the object.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderTecnos201> RegTecnos(proTecnos);

}  // namespace

// Built on the first call and shared by every provider object, so no setting of a single component
// belongs in it.
const TFamiliaABRASF& TVexaNFSeProviderTecnos201::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaTecnos();
  return f;
}

void TVexaNFSeProviderTecnos201::Configuracao() {
  // Runs first so that the assignments below win; called after them, it could put back the
  // family's values, such as the "***" schemas.
  TVexaNFSeProviderFamilia::Configuracao();
  TConfigGeral& g = ConfigGeral();
  g.CancPreencherMotivo = true;
  g.Particularidades().PermiteTagOutrasInformacoes = true;

  TConfigMsgDados& md = ConfigMsgDados();
  for (TDocElement* d : {&md.XmlRps(), &md.LoteRps()}) {
    d->InfElemento = "InfDeclaracaoPrestacaoServico";
    d->DocElemento = "tcDeclaracaoPrestacaoServico";
  }

  TConfigSchemas& s = GetConfigSchemas();
  s.ConsultarLote = "ConsultarLoteRpsEnvio.xsd";
  s.ConsultarNFSeRps = "ConsultarNfseRpsEnvio.xsd";
  s.ConsultarNFSePorFaixa = "ConsultarNfseFaixaEnvio.xsd";
  s.ConsultarNFSeServicoPrestado = "ConsultarNfseServicoPrestadoEnvio.xsd";
  s.CancelarNFSe = "CancelarNfseEnvio.xsd";
  s.GerarNFSe = "GeracaoNFSe.xsd";
  s.RecepcionarSincrono = "EnviarLoteRpsSincronoEnvio.xsd";
  s.SubstituirNFSe = "SubstituicaoNFSe.xsd";
}

void TVexaNFSeProviderTecnos201::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  if (NomeSchemaDoMetodo(aMetodo) == "***") {
    AdicionarErro(Response, Cod001, Desc001);
    return;
  }
  TVexaNFSeProviderFamilia::ValidarSchema(Response, aMetodo);
}

// Lot "27" in 2024 gives "1", "2024", the CNPJ's 14 digits and "0000000000000027", 35 characters
// between the quotes. The leading space separates the attribute from the element name it follows.
// Setting Relogio makes the year, and so the Id, repeatable.
std::string TVexaNFSeProviderTecnos201::DefinirIDLote(std::string_view ID) {
  const TDateTime agora = Relogio ? Relogio->Now() : Now();
  const TEmitenteConfNFSe& e = Componente(FAOwner).Configuracoes().Geral().Emitente();
  return " " + ConfigGeral().Identificador + "=\"1" + std::to_string(YearOf(agora)) + OnlyNumber(e.CNPJ) +
         Poem_Zeros(OnlyNumber(ID), 16) + "\"";
}

// NFS-e 1234 ends the Id with "000001234". The CNPJ is copied as received, unlike in the lot's Id,
// so the caller must pass bare digits; the municipal registration takes no part.
std::string TVexaNFSeProviderTecnos201::DefinirIDCancelamento(std::string_view CNPJ, std::string_view,
                                                              std::string_view NumNfse) {
  return " " + ConfigGeral().Identificador + "=\"" + std::string(CNPJ) + Poem_Zeros(OnlyNumber(NumNfse), 9) + "\"";
}

// Edits the finished request as text. The first search includes the closing ">", so it matches the
// tag only when it has no attributes. It uses Prefixo2, as the inserted element does, while the
// fallback uses Prefixo. With neither tag present the request stays unchanged and no error is
// recorded.
void TVexaNFSeProviderTecnos201::InserirRazaoSocial(std::string& AEnvio, const TNFSeParamsResponse& Params) const {
  const TEmitenteConfNFSe& e = Componente(FAOwner).Configuracoes().Geral().Emitente();
  const std::string& T = Params.Prefixo2;
  // The message's values are escaped: the first tag found is the provider group's.
  size_t pos = AEnvio.find("<" + T + "InscricaoMunicipal>");
  if (pos == std::string::npos) pos = AEnvio.find("</" + Params.Prefixo + "Prestador>");
  if (pos == std::string::npos) return;
  AEnvio.insert(pos, Elemento(T, "RazaoSocial", Valor(TiraAcentos(e.RazSocial))));
}

void TVexaNFSeProviderTecnos201::GerarMsgDadosConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response,
                                                              TNFSeParamsResponse& Params) {
  // The base must build the whole request first, since the insertion looks for tags in
  // ArquivoEnvio.
  TVexaNFSeProviderFamilia::GerarMsgDadosConsultaLoteRps(Response, Params);
  InserirRazaoSocial(Response.ArquivoEnvio, Params);
}

void TVexaNFSeProviderTecnos201::GerarMsgDadosConsultaporRps(TNFSeConsultaNFSeporRpsResponse& Response,
                                                             TNFSeParamsResponse& Params) {
  TVexaNFSeProviderFamilia::GerarMsgDadosConsultaporRps(Response, Params);
  InserirRazaoSocial(Response.ArquivoEnvio, Params);
}

void TVexaNFSeProviderTecnos201::GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response,
                                                          TNFSeParamsResponse& Params) {
  // Cleared before the base call, which builds the request from Params. Params is the caller's
  // object, so the namespace stays empty after the return.
  Params.NameSpace2.clear();
  TVexaNFSeProviderFamilia::GerarMsgDadosCancelaNFSe(Response, Params);
}

std::string TVexaNFSeProviderTecnos201::CodigoMunicipioCancelamento(const TInfCancelamento&) {
  return std::to_string(Componente(FAOwner).Configuracoes().Geral().CodigoMunicipio());
}

void TVexaNFSeProviderTecnos201::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  // The destructor lowers the flag, so an exception in the base's reading cannot leave it raised
  // and make later query answers be searched for "tcCompNfse".
  struct TEmLeitura {
    bool& Flag;
    explicit TEmLeitura(bool& f) : Flag(f) { Flag = true; }
    ~TEmLeitura() { Flag = false; }
  } emLeitura(FRespostaEnvio);
  TVexaNFSeProviderFamilia::TratarRetornoEmitir(Response);
}

TVexaXmlNode* TVexaNFSeProviderTecnos201::NfseDoCompNfse(TVexaXmlNode* AComp) {
  if (FRespostaEnvio) return Filho(Filho(AComp, "tcCompNfse"), "Nfse");
  return TVexaNFSeProviderFamilia::NfseDoCompNfse(AComp);
}

// Together with VerificarErro this splits messages three ways: text with "A0000" is an alert, text
// with another code, even an empty one, is an error, and a message without text is neither.
bool TVexaNFSeProviderTecnos201::VerificarAlerta(const std::string& ACodigo, const std::string& AMensagem,
                                                 const std::string&) {
  return !AMensagem.empty() && ACodigo == "A0000";
}

bool TVexaNFSeProviderTecnos201::VerificarErro(const std::string& ACodigo, const std::string& AMensagem,
                                               const std::string&) {
  return !AMensagem.empty() && ACodigo != "A0000";
}

// ---- Conversions

namespace {
// Paired by position with the string lists below: the third entry, retEstimativa, goes with "2"
// and "2 - Estimativa". A regime added or moved here needs the same change in all three lists.
constexpr std::initializer_list<TnfseRegimeEspecialTributacao> Regimes = {
    retNenhum,      retMicroempresaMunicipal,     retEstimativa,
    retSociedadeProfissionais, retCooperativa, retMicroempresarioIndividual, retMicroempresarioEmpresaPP};
}  // namespace

std::string TVexaNFSeProviderTecnos201::RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t) {
  return EnumeradoToStr(t, {"0", "1", "2", "3", "4", "5", "6"}, Regimes);
}

TnfseRegimeEspecialTributacao TVexaNFSeProviderTecnos201::StrToRegimeEspecialTributacao(bool& ok,
                                                                                        std::string_view s) {
  return StrToEnumerado(ok, s, {"0", "1", "2", "3", "4", "5", "6"}, Regimes);
}

std::string TVexaNFSeProviderTecnos201::RegimeEspecialTributacaoDescricao(TnfseRegimeEspecialTributacao t) {
  return EnumeradoToStr(t,
                        {"0 - Nenhum", "1 - Microempresa municipal", "2 - Estimativa",
                         "3 - Sociedade de profissionais", "4 - Cooperativa",
                         "5 - Microempresário Individual (MEI)",
                         "6 - Microempresário e Empresa de Pequeno Porte (ME EPP)"},
                        Regimes);
}

// The codes start at 1 for rtNenhum, while the regimes above start at 0. The two methods below
// repeat this pairing and must stay in step with it.
std::string TVexaNFSeProviderTecnos201::ResponsavelRetencaoToStr(TnfseResponsavelRetencao t) {
  return EnumeradoToStr(t, {"1", "2", "3"}, {rtNenhum, rtTomador, rtIntermediario});
}

TnfseResponsavelRetencao TVexaNFSeProviderTecnos201::StrToResponsavelRetencao(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, {"1", "2", "3"}, {rtNenhum, rtTomador, rtIntermediario});
}

std::string TVexaNFSeProviderTecnos201::ResponsavelRetencaoDescricao(TnfseResponsavelRetencao t) {
  return EnumeradoToStr(t, {"1 - Nenhum", "2 - Tomador", "3 - Intermediário"}, {rtNenhum, rtTomador, rtIntermediario});
}

}  // namespace vexa
