/*
 * Gives NFS-e providers their common base: default settings, the service addresses a
 * municipality's catalogue supplies, the messages that tell an installation what its catalogue
 * lacks, small XML fragments, and the writing of documents to disk. Configuracao resets the
 * configuration objects made by the constructor and ends in CarregarURL, which fills in the
 * addresses of both environments and the Params; the lookups, messages and file writers then read
 * that shared state. Settings particular to one provider, such as namespaces or schema names, have
 * to be applied after Configuracao, because it overwrites them. The environment is read from the
 * owner's configuration whenever an address is looked up, so changing it there takes effect
 * without loading the catalogue again.
 */
#include "VexaNFSeXProviderBase.hpp"

#include "VexaBase.hpp"
#include "VexaDFe.hpp"
#include "VexaDFeUtil.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXCatalogo.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXWebserviceBase.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa {

// Makes the configuration objects but leaves them unfilled: Configuracao is not called here and
// has to run before addresses or document elements are read. The owner is kept by address, and its
// configuration is read through that address later, so it must outlive the provider.
TVexaNFSeXProvider::TVexaNFSeXProvider(TVexaDFe* AOwner) : FAOwner(AOwner) {
  if (AOwner == nullptr) throw EVexaDFeException("Componente VexaNFSeX não informado");
  FConfigGeral = std::make_unique<TConfigGeral>();
  FConfigWebServices = std::make_unique<TConfigWebServices>();
  FConfigMsgDados = std::make_unique<TConfigMsgDados>();
  FConfigAssinar = std::make_unique<TConfigAssinar>();
  FConfigSchemas = std::make_unique<TConfigSchemas>();
}

// Releases what the constructor made and leaves the owner alone, since it does not belong to the
// provider.
TVexaNFSeXProvider::~TVexaNFSeXProvider() {
  FConfigGeral.reset();
  FConfigWebServices.reset();
  FConfigMsgDados.reset();
  FConfigAssinar.reset();
  FConfigSchemas.reset();
}

// Gives null when the owner's configuration is not a TConfiguracoesNFSe. Callers either test for
// that, as Configuracao does, or go through ConfiguracoesNFSeObrigatoria. The object stays the
// owner's property.
TConfiguracoesNFSe* TVexaNFSeXProvider::ConfiguracoesNFSe() const {
  return dynamic_cast<TConfiguracoesNFSe*>(&FAOwner->Configuracoes());
}

// The variant for the saving methods, which cannot work without folders and issuer data: a
// configuration of another type raises an exception here instead of handing back null.
TConfiguracoesNFSe& TVexaNFSeXProvider::ConfiguracoesNFSeObrigatoria() const {
  TConfiguracoesNFSe* c = ConfiguracoesNFSe();
  if (c == nullptr) throw EVexaNFSeException("Componente VexaNFSeX não informado");
  return *c;
}

// Code 1 means production and any other value, 0 included, falls to homologation, so an unset or
// odd code does not issue real documents. The value is worked out at each call and not kept.
TVexaTipoAmbiente TVexaNFSeXProvider::AmbienteComponente() const {
  return FAOwner->Configuracoes().WebServices().AmbienteCodigo() == 1 ? taProducao : taHomologacao;
}

// ---------------------------------------------------------------------------------------
// Configuration

void TVexaNFSeXProvider::Configuracao() {
  // The objects are refilled in place, not made anew, so references to them stay valid when
  // Configuracao runs again. Whatever was changed in the fields below since the last run is lost.
  TConfigGeral& g = *FConfigGeral;
  g.UseCertificateHTTP = true;
  g.UseAuthorizationHeader = false;
  g.NumMaxRpsGerar = 1;
  g.NumMaxRpsEnviar = 50;
  g.NumMinRpsEnviar = 1;
  g.ModoEnvio = meAutomatico;
  g.TabServicosExt = false;
  g.Identificador = "Id";
  g.ConsultaSitLote = false;
  g.ConsultaLote = true;
  g.ConsultaNFSe = true;
  g.QuebradeLinha = ";";
  g.CancPreencherMotivo = false;
  g.CancPreencherSerieNfse = false;
  g.CancPreencherCodVerificacao = false;
  g.DetalharServico = false;
  g.FormatoArqEnvio = tfaXml;
  g.FormatoArqRetorno = tfaXml;
  g.FormatoArqEnvioSoap = tfaXml;
  g.FormatoArqRetornoSoap = tfaXml;
  g.FormatoArqRecibo = tfaXml;
  g.FormatoArqNota = tfaXml;
  g.FormatoArqEvento = tfaXml;
  g.ImprimirOptanteSN = true;
  g.Autenticacao() = TVexaNFSeXAutenticacao{};
  g.Autenticacao().RequerCertificado = true;
  g.ServicosDisponibilizados() = TVexaNFSeXServicosDispobilizados{};
  g.Particularidades() = TVexaNFSeXParticularidades{};
  // A copy taken at this moment. The address lookups do not read it; they ask AmbienteComponente
  // again.
  g.Ambiente = AmbienteComponente();
  // With a configuration of another type this is null, and the provider, version and municipality
  // fields keep the values they had before the call.
  const TConfiguracoesNFSe* cfg = ConfiguracoesNFSe();
  if (cfg != nullptr) {
    g.Provedor = cfg->Geral().Provedor;
    g.Versao = cfg->Geral().Versao;
    g.xMunicipio = cfg->Geral().xMunicipio();
    // A municipality code of 0 becomes the text "0", not an empty string, which is why
    // CorrecaoCatalogo tests for both.
    g.CodIBGE = std::to_string(cfg->Geral().CodigoMunicipio());
    g.IniTabServicos = cfg->Arquivos().IniTabServicos();
  }

  TConfigMsgDados& m = *FConfigMsgDados;
  m.Prefixo.clear();
  m.PrefixoTS.clear();
  m.UsarNumLoteConsLote = false;
  // Clears the namespaces too, and the elements that get no name below, such as those for sessions
  // and tokens. A SetXmlNameSpace done before this point is therefore undone for the elements and
  // has to be repeated.
  for (int i = 0; i < TConfigMsgDados::NumDocElements; ++i) m.DocElement(i) = TDocElement{};
  m.XmlRps().InfElemento = "InfRps";
  m.XmlRps().DocElemento = "Rps";
  m.LoteRps().InfElemento = "LoteRps";
  m.LoteRps().DocElemento = "EnviarLoteRpsEnvio";
  m.LoteRpsSincrono().InfElemento = "LoteRps";
  m.LoteRpsSincrono().DocElemento = "EnviarLoteRpsSincronoEnvio";
  m.ConsultarSituacao().DocElemento = "ConsultarSituacaoLoteRpsEnvio";
  m.ConsultarLote().DocElemento = "ConsultarLoteRpsEnvio";
  m.ConsultarNFSeRps().DocElemento = "ConsultarNfseRpsEnvio";
  m.ConsultarNFSe().DocElemento = "ConsultarNfseEnvio";
  m.ConsultarNFSePorFaixa().DocElemento = "ConsultarNfseFaixaEnvio";
  m.ConsultarNFSeServicoPrestado().DocElemento = "ConsultarNfseServicoPrestadoEnvio";
  m.ConsultarNFSeServicoTomado().DocElemento = "ConsultarNfseServicoTomadoEnvio";
  m.CancelarNFSe().InfElemento = "InfPedidoCancelamento";
  m.CancelarNFSe().DocElemento = "Pedido";
  m.GerarNFSe().DocElemento = "GerarNfseEnvio";
  m.SubstituirNFSe().InfElemento = "SubstituicaoNfse";
  m.SubstituirNFSe().DocElemento = "SubstituirNfseEnvio";

  *FConfigAssinar = TConfigAssinar{};
  // Set after the whole object was replaced by a fresh one; the other way round the replacement
  // would wipe it. The same goes for the choice of signatures on the next line, which comes from
  // the user's configuration.
  FConfigAssinar->IncluirURI = true;
  if (cfg != nullptr) FConfigAssinar->Assinaturas = cfg->Geral().Assinaturas;

  // Gives one schema name to all operations and turns validation on; a provider with a schema per
  // operation sets its own names afterwards.
  SetNomeXSD("nfse.xsd");

  // Emptied so that nothing is carried over from an earlier run. Until Exigidos is filled again,
  // FaltasNoCatalogo has nothing to check and returns an empty list.
  FConfigWebServices->AtribVerLote.clear();
  FConfigWebServices->Exigidos.clear();

  // Has to come after the general fields are set: the catalogue is searched by the CodIBGE and
  // Provedor stored above.
  CarregarURL();
}

// The catalogue the municipality was selected from (CatalogoDaConfiguracao: the
// configuration's lines, else the catalogue of the source, the one parsed object of
// the process). The sections are those of the municipality and of its provider;
// section names are matched without regard to letter case, so the provider's own name
// finds the section the catalogue wrote.
void TVexaNFSeXProvider::CarregarURL() {
  // The municipality and provider come from FConfigGeral and not from the owner's configuration,
  // so a change made there after Configuracao is not seen here.
  const auto catalogo = CatalogoDaConfiguracao(FAOwner->Configuracoes());
  const TConfigGeral& g = *FConfigGeral;
  CarregarURL(*catalogo, g.CodIBGE, ProvedorToStr(g.Provedor), g.Provedor);
}

void TVexaNFSeXProvider::CarregarURL(const TCatalogoNFSe& Catalogo, std::string_view CodIBGE,
                                     std::string_view xProvedor, TnfseProvedor Provedor) {
  // Both environments are loaded in one go, whichever is in use; WebServiceDoAmbiente picks
  // between them later.
  const TServicosCatalogo s = LerServicosCatalogo(Catalogo, CodIBGE, xProvedor, Provedor);
  // "*" marks an address present without value: the operation has no address.
  auto copiar = [](const TEnderecosAmbiente& e, TWebserviceInfo& w) {
    // The table pairs a key name with the field that holds its address, so an operation added to
    // the table is copied without a change here. For example, "*" under "Recepcionar" leaves
    // Recepcionar empty, and ExigirURL(tmRecepcionar) then raises the missing-address exception.
    for (const auto& campo : CamposEnderecoWebservice()) {
      const std::string& endereco = e.Get(campo.Nome);
      w.*campo.Campo = endereco == "*" ? std::string() : endereco;
    }
    // These four are taken as they stand: the "*" mark has no special meaning for them.
    w.LinkURL = e.LinkURL;
    w.NameSpace = e.NameSpace;
    w.XMLNameSpace = e.XMLNameSpace;
    w.SoapAction = e.SoapAction;
  };
  copiar(s.Producao, FConfigWebServices->Producao());
  copiar(s.Homologacao, FConfigWebServices->Homologacao());
  // Handed over as one text; ValorParametro reads single parameters back from it, as
  // FaltasNoCatalogo does.
  FConfigGeral->Params().SetAsString(s.Params);
}

// ---------------------------------------------------------------------------------------
// Addresses, namespaces and schemas

std::string TVexaNFSeXProvider::EnderecoDoMetodo(const TWebserviceInfo& w, TMetodo AMetodo) {
  // The one place that ties an operation to its address field. ChaveDoMetodo runs this switch
  // backwards to find a key name, so a case must return its field unaltered.
  switch (AMetodo) {
    case tmRecepcionar: return w.Recepcionar;
    case tmConsultarSituacao: return w.ConsultarSituacao;
    case tmConsultarLote: return w.ConsultarLote;
    case tmConsultarNFSePorRps: return w.ConsultarNFSeRps;
    case tmConsultarNFSe: return w.ConsultarNFSe;
    case tmConsultarNFSePorFaixa: return w.ConsultarNFSePorFaixa;
    case tmConsultarNFSeServicoPrestado: return w.ConsultarNFSeServicoPrestado;
    case tmConsultarNFSeServicoTomado: return w.ConsultarNFSeServicoTomado;
    case tmCancelarNFSe: return w.CancelarNFSe;
    case tmGerar: return w.GerarNFSe;
    case tmRecepcionarSincrono: return w.RecepcionarSincrono;
    case tmSubstituirNFSe: return w.SubstituirNFSe;
    case tmAbrirSessao: return w.AbrirSessao;
    case tmFecharSessao: return w.FecharSessao;
    case tmTeste: return w.TesteEnvio;
    case tmGerarToken: return w.GerarToken;
    case tmEnviarEvento: return w.EnviarEvento;
    case tmConsultarEvento: return w.ConsultarEvento;
    case tmConsultarDFe: return w.ConsultarDFe;
    case tmConsultarParam: return w.ConsultarParam;
    case tmConsultarSeqRps: return w.ConsultarSeqRps;
    case tmConsultarLinkNFSe: return w.ConsultarLinkNFSe;
    case tmConsultarNFSePorChave: return w.ConsultarNFSePorChave;
    case tmObterDANFSE: return w.ObterDANFSE;
    // These two have no address of their own. They give an empty string, which ExigirURL treats as
    // a missing address.
    case tmGerarLote:
    case tmTodos: break;
  }
  return {};
}

// Returns an empty string when the operation has no address; callers that cannot go on without one
// use ExigirURL.
std::string TVexaNFSeXProvider::GetWebServiceURL(TMetodo AMetodo) const {
  return EnderecoDoMetodo(WebServiceDoAmbiente(), AMetodo);
}

// The reference points into FConfigWebServices, so a later CarregarURL changes what it shows.
const TWebserviceInfo& TVexaNFSeXProvider::WebServiceDoAmbiente() const {
  return AmbienteComponente() == taHomologacao ? FConfigWebServices->Homologacao() : FConfigWebServices->Producao();
}

// Turns an empty address into an exception that names the catalogue key and the line to add, so a
// caller that gets a value back can use it without testing for empty.
std::string TVexaNFSeXProvider::ExigirURL(TMetodo AMetodo) const {
  std::string URL = GetWebServiceURL(AMetodo);
  if (URL.empty()) LevantarFaltaCatalogo(FaltaEnderecoCatalogo(AMetodo));
  return URL;
}

// Blanks alone count as missing, but a value that is present comes back as written, outer blanks
// included. The message names the provider the caller passes, while the correction keeps naming
// the configured one, so only Descricao is replaced. No return is needed at the end because
// LevantarFaltaCatalogo always throws.
std::string TVexaNFSeXProvider::ExigirChaveCatalogo(const std::string& AValor, std::string_view AChave,
                                                    std::string_view AProvedor) const {
  if (!Trim(AValor).empty()) return AValor;
  TFaltaCatalogo f = FaltaChaveCatalogo(AChave, AmbienteComponente());
  f.Descricao = MensagemChaveCatalogo(AChave, AProvedor);
  LevantarFaltaCatalogo(std::move(f));
}

// The common exit for missing catalogue data: the description and the correction travel together
// inside the exception.
void TVexaNFSeXProvider::LevantarFaltaCatalogo(TFaltaCatalogo AFalta) const {
  throw EVexaNFSeFaltaCatalogo(std::move(AFalta));
}

// ---------------------------------------------------------------------------------------
// What the catalogue must give

namespace {

// What an installation adds, and where: the line ALinha in the municipality's section,
// or (AProvedor not empty) in the provider's, of its own catalogue file; with
// ASoProvedor only in the provider's (the national standard reads its addresses there
// alone, whatever the municipality's section says).
std::string CorrecaoCatalogo(const TConfigGeral& g, std::string_view ALinha, std::string_view AProvedor,
                             bool ASoProvedor = false) {
  // With the line "HomSoapAction=x", code "1234567", municipality "M" and provider "P", the text
  // asks for that line in section [1234567] (M) or in section [P]. With code "0" it names [P]
  // alone.
  std::string r = "Acrescente a linha \"" + std::string(ALinha) + "\" à seção ";
  const std::string provedor =
      AProvedor.empty() ? std::string() : "[" + std::string(AProvedor) + "] (todos os municípios do provedor)";
  // Without a municipality chosen (or for a national address) only the provider's section can hold it.
  if (Trim(g.CodIBGE).empty() || g.CodIBGE == "0" || (ASoProvedor && !provedor.empty())) {
    // Without a provider name as well, the text can only describe the section in general words.
    // ASoProvedor has an effect only when a provider name is given; otherwise the municipality's
    // section is still offered.
    r += provedor.empty() ? "do município (seu código IBGE)" : provedor;
  } else {
    r += "[" + g.CodIBGE + "]";
    if (!g.xMunicipio.empty()) r += " (" + g.xMunicipio + ")";
    if (!provedor.empty()) r += " ou à seção " + provedor;
  }
  return r + " do catálogo de municípios da instalação (" + std::string(kCatalogoNFSeResourceName) + ".ini).";
}

// The catalogue holds a key once per environment, told apart by this prefix: "SoapAction" is
// looked for as "HomSoapAction" or "ProSoapAction".
std::string PrefixoAmbiente(TVexaTipoAmbiente AAmbiente) { return AAmbiente == taHomologacao ? "Hom" : "Pro"; }

// The catalogue key of AMetodo's own address, without the environment's prefix: the one
// whose address field EnderecoDoMetodo reads ("Recepcionar", "GerarNFSe"); empty for an
// operation without an address.
std::string_view ChaveDoMetodo(TMetodo AMetodo) {
  // Finds the key by trial: a fresh address set gets "*" in a single field, and the key is the one
  // whose mark EnderecoDoMetodo hands back. For tmGerar the mark comes back when the GerarNFSe
  // field is tried, so the result is "GerarNFSe". This spares a second table that would have to be
  // kept in step with the switch.
  for (const auto& campo : CamposEnderecoWebservice()) {
    TWebserviceInfo w;
    w.*campo.Campo = "*";
    if (TVexaNFSeXProvider::EnderecoDoMetodo(w, AMetodo) == "*") return campo.Nome;
  }
  return {};
}

// Whether AChave is an operation's address of the address set.
bool EnderecoDeOperacao(std::string_view AChave) {
  // The comparison is exact, letter case and missing prefix included: "GerarNFSe" matches,
  // "HomGerarNFSe" does not.
  for (const auto& campo : CamposEnderecoWebservice())
    if (AChave == campo.Nome) return true;
  return false;
}

// The value of AChave the line of the correction holds, as the installation fills it in.
std::string ValorDaChave(std::string_view AChave) {
  if (AChave == "NameSpace") return "<namespace do serviço>";
  if (AChave == "XMLNameSpace") return "<namespace das mensagens>";
  if (AChave == "SoapAction") return "<SOAPAction, ou seu início>";
  // The other keys of an address set are operations' addresses.
  return EnderecoDeOperacao(AChave) ? "<endereço da operação>" : "<valor>";
}

}  // namespace

// Checks the catalogue against the requirements in Exigidos and collects what is missing, in their
// order, instead of stopping at the first gap as ExigirURL does. An empty list means that no
// listed requirement is unmet. Values made of blanks count as missing.
std::vector<TFaltaCatalogo> TVexaNFSeXProvider::FaltasNoCatalogo() const {
  std::vector<TFaltaCatalogo> r;
  const TWebserviceInfo& ws = WebServiceDoAmbiente();
  const TVexaTipoAmbiente amb = AmbienteComponente();
  for (const TExigenciaCatalogo& e : FConfigWebServices->Exigidos) {
    switch (e.Valor) {
      case TExigenciaCatalogo::ecNameSpace:
        if (Trim(ws.NameSpace).empty()) r.push_back(FaltaChaveCatalogo("NameSpace", amb));
        break;
      case TExigenciaCatalogo::ecXMLNameSpace:
        if (Trim(ws.XMLNameSpace).empty()) r.push_back(FaltaChaveCatalogo("XMLNameSpace", amb));
        break;
      case TExigenciaCatalogo::ecSoapAction:
        if (Trim(ws.SoapAction).empty()) r.push_back(FaltaChaveCatalogo("SoapAction", amb));
        break;
      // Looks at production whatever environment is in use, so the message names "ProXMLNameSpace"
      // even while the component works in homologation.
      case TExigenciaCatalogo::ecXMLNameSpaceProducao:
        if (Trim(FConfigWebServices->Producao().XMLNameSpace).empty())
          r.push_back(FaltaChaveCatalogo("XMLNameSpace", taProducao));
        break;
      case TExigenciaCatalogo::ecParametro:
        // Parameters are not split by environment, so no prefix is involved; the requirement
        // itself brings the name and the description for the message.
        if (Trim(FConfigGeral->Params().ValorParametro(e.Parametro)).empty())
          r.push_back(FaltaParametroCatalogo(e.Parametro, e.Descricao));
        break;
    }
  }
  return r;
}

// Builds the pair of texts for a missing key: what is missing, and the line that would supply it.
// The environment is a parameter because a requirement may concern production while homologation
// is active.
TFaltaCatalogo TVexaNFSeXProvider::FaltaChaveCatalogo(std::string_view AValor, TVexaTipoAmbiente AAmbiente) const {
  const std::string provedor = ProvedorToStr(FConfigGeral->Provedor);
  const std::string chave = PrefixoAmbiente(AAmbiente) + std::string(AValor);
  // For the national standard, addresses are accepted in the provider's section alone. Its other
  // keys, such as NameSpace, may still go into the municipality's section, so the restriction
  // depends on the key.
  const bool soProvedor =
      FConfigGeral->Provedor == proPadraoNacional && (AValor == "LinkURL" || EnderecoDeOperacao(AValor));
  return {MensagemChaveCatalogo(AValor, provedor, AAmbiente),
          CorrecaoCatalogo(*FConfigGeral, chave + "=" + ValorDaChave(AValor), provedor, soProvedor)};
}

TFaltaCatalogo TVexaNFSeXProvider::FaltaParametroCatalogo(std::string_view AParametro,
                                                          std::string_view ADescricao) const {
  // The description goes in brackets after the name when there is one: "X" with "Y" reads "X (Y)",
  // and "X" alone stays "X".
  const std::string nome =
      std::string(AParametro) + (ADescricao.empty() ? std::string() : " (" + std::string(ADescricao) + ")");
  const std::string linha = "Params=" + std::string(AParametro) + ":<valor>";
  // The correction passes no provider name, so it points to the municipality's section. Params is
  // a single key holding several entries, hence the added advice to join a new entry to an
  // existing line with "|".
  return {"Não informado o " + nome + " do provedor " + ProvedorToStr(FConfigGeral->Provedor) +
              " no catálogo de municípios (chave Params), favor entrar em contato com a Prefeitura ou Provedor.",
          CorrecaoCatalogo(*FConfigGeral, linha, "") +
              " Se a seção já tem Params, junte " + std::string(AParametro) + ":<valor> a eles com \"|\"."};
}

TFaltaCatalogo TVexaNFSeXProvider::FaltaEnderecoCatalogo(TMetodo AMetodo) const {
  const TVexaTipoAmbiente amb = AmbienteComponente();
  const std::string prefixo = PrefixoAmbiente(amb);
  const std::string provedor = ProvedorToStr(FConfigGeral->Provedor);
  // Recepcionar is offered first because its address can serve all operations; the operation's own
  // key is added as a second choice when it has one and it is a different key.
  std::string chaves = prefixo + "Recepcionar";
  std::string linha = prefixo + "Recepcionar=<endereço do serviço>";
  const std::string_view propria = ChaveDoMetodo(AMetodo);
  if (!propria.empty() && propria != "Recepcionar") {
    chaves += " ou " + prefixo + std::string(propria);
    // CorrecaoCatalogo puts quotes round the text it gets, so this piece closes the first pair and
    // opens a second. For tmCancelarNFSe in production the reader sees two quoted lines, one
    // starting with ProRecepcionar and one with ProCancelarNFSe, and chaves reads "ProRecepcionar
    // ou ProCancelarNFSe".
    linha += "\" (todas as operações) ou \"" + prefixo + std::string(propria) + "=<endereço da operação>";
  }
  // The keys go where the message of the missing address names the environment.
  const std::string_view semURL = amb == taHomologacao ? ERR_SEM_URL_HOM : ERR_SEM_URL_PRO;
  // The fixed text is split at its first comma, and the provider and keys go in between. Both
  // texts need a comma: without one, find gives npos and the second substr throws
  // std::out_of_range.
  const size_t virgula = semURL.find(',');
  return {std::string(semURL.substr(0, virgula)) + " do provedor " + provedor + " no catálogo de municípios (chave " +
              chaves + ")" + std::string(semURL.substr(virgula)),
          CorrecaoCatalogo(*FConfigGeral, linha, provedor, FConfigGeral->Provedor == proPadraoNacional), true};
}

void TVexaNFSeXProvider::RegistrarEnderecoSemServico(TNFSeWebserviceResponse& Response, TMetodo AMetodo,
                                                     const std::string& AMensagem) const {
  // For an address that exists in the catalogue but leads to no service. The error is added to the
  // response instead of being thrown, and EnderecoSemServico lets the caller tell this case apart.
  // OrigemDoEndereco finds the section, key and line the address came from, so the user learns
  // which entry to correct.
  const auto catalogo = CatalogoDaConfiguracao(FAOwner->Configuracoes());
  const TOrigemCatalogo origem =
      OrigemDoEndereco(*catalogo, FConfigGeral->CodIBGE, ProvedorToStr(FConfigGeral->Provedor), FConfigGeral->Provedor,
                       AmbienteComponente() == taHomologacao, ChaveDoMetodo(AMetodo));
  // Starts with "a chave" because both messages put it into a sentence: after "vem d" it reads
  // "vem da chave", and after "corrija" it stands as it is.
  const std::string onde = "a chave " + origem.Chave + " da seção [" + origem.Secao + "]";
  // A catalogue that does not know where it was read from gets a general name in the message.
  const std::string fonte = catalogo->Origem().empty() ? std::string("catálogo de municípios") : catalogo->Origem();
  Response.EnderecoSemServico = true;
  TNFSeEventoCollectionItem& erro = Response.Erros().New();
  erro.Codigo = std::string(Cod999);
  // The line number appears only when it is known: 12 gives ", linha 12,", while 0 leaves the
  // phrase out.
  erro.Descricao = VexaStr(AMensagem + " O endereço vem d" + onde +
                           (origem.Linha > 0 ? ", linha " + std::to_string(origem.Linha) + "," : std::string()) +
                           " do " + fonte + ": a prefeitura não recebeu nada por ele.");
  erro.Correcao = VexaStr("Confira com a prefeitura (ou o provedor) o endereço do serviço e corrija " + onde +
                          " no catálogo de municípios da instalação (" + std::string(kCatalogoNFSeResourceName) +
                          ".ini): tudo o que a linha tem depois de \"=\" faz parte do endereço, também um \";\" e o " +
                          "que vem depois dele.");
}

std::string TVexaNFSeXProvider::MensagemChaveCatalogo(std::string_view AChave, std::string_view AProvedor) const {
  return MensagemChaveCatalogo(AChave, AProvedor, AmbienteComponente());
}

// The key appears twice, first bare and then with its prefix, as in "o NameSpace ... (chave
// HomNameSpace)": the first names the value, the second what to look for in the catalogue file.
std::string TVexaNFSeXProvider::MensagemChaveCatalogo(std::string_view AChave, std::string_view AProvedor,
                                                      TVexaTipoAmbiente AAmbiente) const {
  const std::string chave = std::string(AChave);
  return "Não informado o " + chave + " do provedor " + std::string(AProvedor) + " no catálogo de municípios (chave " +
         (AAmbiente == taHomologacao ? "Hom" : "Pro") + chave +
         "), favor entrar em contato com a Prefeitura ou Provedor.";
}

// Finds the document settings of an operation. The pointer leads into FConfigMsgDados, so it
// follows later changes and is valid while the provider lives. Null is a normal result for the
// last three cases; note that tmTeste has an address but no document. The settings in XmlRps
// belong to no operation and cannot be reached this way.
const TDocElement* TVexaNFSeXProvider::DocElementDoMetodo(TMetodo aMetodo) const {
  const TConfigMsgDados& m = *FConfigMsgDados;
  switch (aMetodo) {
    case tmRecepcionar: return &m.LoteRps();
    case tmConsultarSituacao: return &m.ConsultarSituacao();
    case tmConsultarLote: return &m.ConsultarLote();
    case tmConsultarNFSePorRps: return &m.ConsultarNFSeRps();
    case tmConsultarNFSe: return &m.ConsultarNFSe();
    case tmConsultarNFSePorFaixa: return &m.ConsultarNFSePorFaixa();
    case tmConsultarNFSeServicoPrestado: return &m.ConsultarNFSeServicoPrestado();
    case tmConsultarNFSeServicoTomado: return &m.ConsultarNFSeServicoTomado();
    case tmCancelarNFSe: return &m.CancelarNFSe();
    case tmGerar: return &m.GerarNFSe();
    case tmRecepcionarSincrono: return &m.LoteRpsSincrono();
    case tmSubstituirNFSe: return &m.SubstituirNFSe();
    case tmAbrirSessao: return &m.AbrirSessao();
    case tmFecharSessao: return &m.FecharSessao();
    case tmGerarToken: return &m.GerarToken();
    case tmEnviarEvento: return &m.EnviarEvento();
    case tmConsultarEvento: return &m.ConsultarEvento();
    case tmConsultarDFe: return &m.ConsultarDFe();
    case tmConsultarParam: return &m.ConsultarParam();
    case tmConsultarSeqRps: return &m.ConsultarSeqRps();
    case tmConsultarLinkNFSe: return &m.ConsultarLinkNFSe();
    case tmConsultarNFSePorChave: return &m.ConsultarNFSePorChave();
    case tmObterDANFSE: return &m.ObterDANFSE();
    case tmGerarLote:
    case tmTeste:
    case tmTodos: break;
  }
  return nullptr;
}

// The default namespace serves operations without document settings. An operation that has
// settings but an empty xmlns gives an empty string, not the default.
std::string TVexaNFSeXProvider::NameSpaceURI(TMetodo aMetodo) const {
  const TDocElement* d = DocElementDoMetodo(aMetodo);
  return d ? d->xmlns : FDefaultNameSpaceURI;
}

// Writes to the SSL object of the owner, where the value stays until it is set again, so the call
// has to be repeated when the operation changes.
void TVexaNFSeXProvider::SetNameSpaceURI(TMetodo aMetodo) { FAOwner->SSL().NameSpaceURI = NameSpaceURI(aMetodo); }

void TVexaNFSeXProvider::SetNomeXSD(std::string_view aNome) {
  TConfigSchemas& s = *FConfigSchemas;
  const std::string n(aNome);
  // The fields are listed by hand: a schema field added to TConfigSchemas keeps its old name
  // unless it is added here as well.
  for (std::string* campo :
       {&s.Recepcionar, &s.ConsultarSituacao, &s.ConsultarLote, &s.ConsultarNFSeRps, &s.ConsultarNFSe,
        &s.ConsultarNFSePorChave, &s.ConsultarNFSePorFaixa, &s.ConsultarNFSeServicoPrestado,
        &s.ConsultarNFSeServicoTomado, &s.CancelarNFSe, &s.GerarNFSe, &s.RecepcionarSincrono, &s.SubstituirNFSe,
        &s.AbrirSessao, &s.FecharSessao, &s.Teste, &s.GerarToken, &s.EnviarEvento, &s.ConsultarEvento,
        &s.ConsultarDFe, &s.ConsultarParam, &s.ConsultarSeqRps, &s.ConsultarLinkNFSe, &s.ObterDANFSE})
    *campo = n;
  // Turns validation back on at each call, so a provider that wants it off has to clear the flag
  // after its last SetNomeXSD.
  s.Validar = true;
}

// Covers XmlRps too, from which GetCabecalho takes its namespace. Unlike the elements,
// FDefaultNameSpaceURI is not cleared by Configuracao and keeps its value until the next call.
void TVexaNFSeXProvider::SetXmlNameSpace(std::string_view aNameSpace) {
  for (int i = 0; i < TConfigMsgDados::NumDocElements; ++i) FConfigMsgDados->DocElement(i).xmlns = aNameSpace;
  FDefaultNameSpaceURI = aNameSpace;
}

// The provider's folder is named by the provider's own name ("Betha"), whatever
// letter case the catalogue used for it, so the folder is found on file systems
// that tell cases apart.
std::string TVexaNFSeXProvider::GetSchemaPath() {
  return MontarSchemaPath(FAOwner->Configuracoes().Arquivos().PathSchemas(), ProvedorToStr(FConfigGeral->Provedor),
                          FConfigGeral->Versao);
}

// Uses the text form of the version as the folder name; the overload below takes the folder
// directly.
std::string TVexaNFSeXProvider::MontarSchemaPath(std::string_view PathSchemas, std::string_view xProvedor,
                                                 TVersaoNFSe Versao) {
  return MontarSchemaPath(PathSchemas, xProvedor, VersaoNFSeToStr(Versao));
}

// Each level gets its delimiter, the last one included, so a file name can be appended straight
// away: "schemas", "P" and "2.00" give "schemas/P/2.00/" where the slash is the delimiter.
std::string TVexaNFSeXProvider::MontarSchemaPath(std::string_view PathSchemas, std::string_view xProvedor,
                                                 std::string_view APasta) {
  return PathWithDelim(PathWithDelim(PathWithDelim(PathSchemas) + std::string(xProvedor)) + std::string(APasta));
}

// ---------------------------------------------------------------------------------------
// XML fragments

std::string TVexaNFSeXProvider::GetCpfCnpj(std::string_view CpfCnpj, std::string_view Prefixo) {
  // Punctuation is dropped first, so "12.345.678/0001-95" leaves 14 digits and becomes a Cnpj
  // element. Any other length gives a Cpf element; neither the length nor the check digits are
  // verified. Without digits the element is left out altogether.
  const std::string digitos = OnlyNumber(CpfCnpj);
  if (digitos.empty()) return {};
  const std::string tag = std::string(Prefixo) + (digitos.size() == 14 ? "Cnpj" : "Cpf");
  return "<" + tag + ">" + digitos + "</" + tag + ">";
}

// The value goes in as given, with its punctuation, unlike in GetCpfCnpj. An empty one yields no
// element instead of an empty element.
std::string TVexaNFSeXProvider::GetInscMunic(std::string_view InscMunic, std::string_view Prefixo) {
  if (InscMunic.empty()) return {};
  const std::string tag = std::string(Prefixo) + "InscricaoMunicipal";
  return "<" + tag + ">" + std::string(InscMunic) + "</" + tag + ">";
}

std::string TVexaNFSeXProvider::GetCabecalho(std::string_view Xmlns) const {
  // VersaoAtrib and VersaoDados below are two separate settings, one for the attribute and one for
  // the content. Configuracao gives them no value, so a provider that uses this header has to.
  const std::string ns = Xmlns.empty() ? FConfigMsgDados->XmlRps().xmlns : std::string(Xmlns);
  return "<cabecalho versao=\"" + FConfigWebServices->VersaoAtrib + "\" xmlns=\"" + ns + "\"><versaoDados>" +
         FConfigWebServices->VersaoDados + "</versaoDados></cabecalho>";
}

// Builds the Id attribute of the signature value from the configured prefix and the identifier
// EncontrarURI finds: "Sig_" and "L1" give Id="Sig_L1". IdAttr steers only the search; the
// attribute written is called Id. Without a prefix there is no attribute. Configuracao resets the
// prefix with the rest of FConfigAssinar.
std::string TVexaNFSeXProvider::SetIdSignatureValue(const std::string& ConteudoXml, const std::string& docElement,
                                                    const std::string& IdAttr) {
  const std::string& prefixo = FConfigAssinar->IdSignatureValue;
  if (prefixo.empty()) return {};
  return " Id=\"" + prefixo + EncontrarURI(ConteudoXml, docElement, IdAttr) + "\"";
}

// The leading space lets the result follow a tag name directly. With the default Identificador,
// "7" gives Id="Lote_7"; a provider that wants no identifiers empties Identificador and gets an
// empty string.
std::string TVexaNFSeXProvider::DefinirIDLote(std::string_view ID) {
  if (FConfigGeral->Identificador.empty()) return {};
  return " " + FConfigGeral->Identificador + "=\"Lote_" + std::string(ID) + "\"";
}

// The three parts are joined without a separator: 12345678000195, 123 and 45 give
// "Canc_1234567800019512345". They are used as passed, so any punctuation ends up in the
// identifier.
std::string TVexaNFSeXProvider::DefinirIDCancelamento(std::string_view CNPJ, std::string_view InscMunic,
                                                      std::string_view NumNfse) {
  if (FConfigGeral->Identificador.empty()) return {};
  return " " + FConfigGeral->Identificador + "=\"Canc_" + std::string(CNPJ) + std::string(InscMunic) +
         std::string(NumNfse) + "\"";
}

// ---------------------------------------------------------------------------------------
// Files

std::string TVexaNFSeXProvider::ExtensaoFormato(TFormatoArq Formato) {
  switch (Formato) {
    case tfaJson: return ".json";
    case tfaTxt: return ".txt";
    case tfaXml: break;
  }
  return ".xml";
}

std::string TVexaNFSeXProvider::NomeArquivoDocumento(std::string_view Pasta, std::string_view Nome,
                                                     std::string_view Sufixo, TFormatoArq Formato) {
  // Only the name is cleaned; the suffix comes from the callers in this class as a constant and
  // already carries the extension.
  std::string nome = SafeFileName(Nome) + std::string(Sufixo);
  // Callers pass suffixes ending in .xml, and the extension is exchanged here: "-nfse.xml" with
  // tfaJson becomes "-nfse.json". All occurrences are replaced, so one inside the name changes
  // too.
  if (Formato != tfaXml) nome = StringReplace(nome, ".xml", ExtensaoFormato(Formato), rfReplaceAll);
  return PathWithDelim(Pasta) + nome;
}

// An XML declaration makes no sense in front of JSON or plain text, so it is removed for those
// formats; XML passes through untouched.
std::string TVexaNFSeXProvider::ConteudoFormato(std::string_view Conteudo, TFormatoArq Formato) {
  if (Formato == tfaXml) return std::string(Conteudo);
  return RemoverDeclaracaoXML(Conteudo);
}

// Plain text is converted to ANSI as the last step, after the declaration is gone. JSON and XML
// keep the encoding they came with.
std::string TVexaNFSeXProvider::BytesFormato(std::string_view Conteudo, TFormatoArq Formato) {
  std::string r = ConteudoFormato(Conteudo, Formato);
  return Formato == tfaTxt ? NativeStringToAnsi(r) : r;
}

// ---------------------------------------------------------------------------------------
// Saving documents. Names built from values that may come from a peer (NFS-e number,
// protocol, event id) go through NomeArquivoDocumento and cannot leave the folder.

std::string TVexaNFSeXProvider::SalvarXmlNfse(std::string_view NumeroNFSe, std::string_view aXml) {
  // This overload has just a number and a text, so it passes 0 as the date and leaves the choice
  // of folder to GetPathNFSe.
  TConfiguracoesNFSe& c = ConfiguracoesNFSeObrigatoria();
  const std::string pasta = c.Arquivos().GetPathNFSe(c.Geral().Emitente().CNPJ,
                                                      c.Geral().Emitente().DadosEmitente().InscricaoEstadual, 0);
  const TFormatoArq formato = FConfigGeral->FormatoArqNota;
  const std::string nome = NomeArquivoDocumento(pasta, NumeroNFSe, "-nfse.xml", formato);
  // The name is returned even when saving is switched off, so a returned path does not prove that
  // the file exists.
  if (!c.Arquivos().Salvar) return nome;
  const std::string conteudo = RemoverDeclaracaoXML(aXml);
  if (formato == tfaXml)
    FAOwner->Gravar(nome, conteudo, "", true);
  else
    WriteToTXT(nome, BytesFormato(conteudo, formato), false, false);
  return nome;
}

void TVexaNFSeXProvider::SalvarXmlNfse(TNotaFiscal& aNota) {
  TConfiguracoesNFSe& c = ConfiguracoesNFSeObrigatoria();
  // Cast by reference: an owner that is not a TVexaNFSeX raises std::bad_cast here, before the
  // note is changed.
  TVexaNFSeX& comp = dynamic_cast<TVexaNFSeX&>(*FAOwner);
  // Decides the dated folder: with EmissaoPathNFSe a note goes under the day it was issued,
  // otherwise under the day it is saved.
  const TDateTime data = c.Arquivos().EmissaoPathNFSe ? aNota.NFSe().DataEmissao : Now();
  const std::string pasta = c.Arquivos().GetPathNFSe(c.Geral().Emitente().CNPJ,
                                                      c.Geral().Emitente().DadosEmitente().InscricaoEstadual, data);
  const TFormatoArq formato = FConfigGeral->FormatoArqNota;
  // The name and the confirmed mark are set before the test of Salvar, so the note carries them
  // even when no file is written.
  aNota.NomeArq = NomeArquivoDocumento(pasta, comp.GetNumID(&aNota.NFSe()), "-nfse.xml", formato);
  aNota.Confirmada = true;
  if (!c.Arquivos().Salvar) return;
  // Takes the best text at hand: the NFS-e itself, then XmlEspelho, then the RPS it was made from.
  // If the first two are empty, the RPS is what ends up in the "-nfse" file.
  std::string conteudo = aNota.GetXmlNfse();
  if (conteudo.empty()) conteudo = aNota.XmlEspelho;
  if (conteudo.empty()) conteudo = aNota.XmlRps;
  if (formato == tfaXml)
    FAOwner->Gravar(aNota.NomeArq, conteudo, "", true);
  else
    WriteToTXT(aNota.NomeArq, BytesFormato(conteudo, formato), false, false);
}

void TVexaNFSeXProvider::SalvarXmlRps(TNotaFiscal& aNota) {
  TConfiguracoesNFSe& c = ConfiguracoesNFSeObrigatoria();
  // Returns before anything is touched: unlike in SalvarXmlNfse, the note gets no file name when
  // saving is off.
  if (!c.Arquivos().Salvar) return;
  // A name already present is kept, so saving the same RPS again goes to the same file.
  if (aNota.NomeArqRps.empty()) aNota.NomeArqRps = aNota.CalcularNomeArquivoCompleto();
  const TFormatoArq formato = FConfigGeral->FormatoArqRecibo;
  const std::string ext = ExtensaoFormato(formato);
  // The name may have been made with .xml whatever the format. "12-rps.xml" has 10 characters; the
  // last 4 are cut and .json is added, giving "12-rps.json". On a second call the ending no longer
  // matches and the name stays as it is.
  if (ext != ".xml" && EndsStr(".xml", aNota.NomeArqRps))
    aNota.NomeArqRps = aNota.NomeArqRps.substr(0, aNota.NomeArqRps.size() - 4) + ext;
  const std::string texto = TextoArquivoRps(aNota);
  if (formato == tfaXml)
    FAOwner->Gravar(aNota.NomeArqRps, texto, "", true);
  else
    WriteToTXT(aNota.NomeArqRps, BytesFormato(texto, formato), false, false);
}

namespace {
// Whether the document carries an XML signature: then it is saved as signed, whole.
bool ComAssinatura(const std::string& AXml) {
  // Looks for the element with and without a namespace prefix. It is a plain text search, so names
  // that merely begin this way, such as SignatureValue, match too.
  return AXml.find("<Signature") != std::string::npos || AXml.find(":Signature") != std::string::npos;
}
}  // namespace

// Credentials are masked only in the returned copy; XmlRps in the note stays complete. Signed
// documents are left alone because changing any signed content would make the signature invalid.
std::string TVexaNFSeXProvider::TextoArquivoRps(const TNotaFiscal& aNota) {
  return ComAssinatura(aNota.XmlRps) ? aNota.XmlRps : MascararElementos(aNota.XmlRps, FElementosCredenciais);
}

// The same rule as for a single RPS, applied to the text of a whole batch.
std::string TVexaNFSeXProvider::TextoArquivoLote(const std::string& ALote) {
  return ComAssinatura(ALote) ? ALote : MascararElementos(ALote, FElementosCredenciais);
}

// Hands the text back unchanged. SalvarXmlCancelamento passes its content through here, so this is
// the place that decides what a cancellation file holds.
std::string TVexaNFSeXProvider::TextoArquivoCancelamento(std::string_view ACancelamento) {
  return std::string(ACancelamento);
}

std::string TVexaNFSeXProvider::SalvarPDFNfse(std::string_view aNome, std::string_view aPDF) {
  TConfiguracoesNFSe& c = ConfiguracoesNFSeObrigatoria();
  const std::string pasta = c.Arquivos().GetPathNFSe(c.Geral().Emitente().CNPJ,
                                                      c.Geral().Emitente().DadosEmitente().InscricaoEstadual, 0);
  // tfaXml is passed for its effect on the name: it skips the exchange of extensions and leaves
  // "-nfse.pdf" as it is.
  const std::string nome = NomeArquivoDocumento(pasta, aNome, "-nfse.pdf", tfaXml);
  // The PDF is written without asking Arquivos().Salvar, which the XML savers respect, and its
  // bytes go out without any conversion.
  WriteToTXT(nome, aPDF, false, false);
  return nome;
}

void TVexaNFSeXProvider::SalvarXmlEvento(std::string_view aNome, std::string_view aEvento, std::string& PathNome) {
  TConfiguracoesNFSe& c = ConfiguracoesNFSeObrigatoria();
  const std::string pasta = c.Arquivos().GetPathEvento(c.Geral().Emitente().CNPJ,
                                                        c.Geral().Emitente().DadosEmitente().InscricaoEstadual, 0);
  const TFormatoArq formato = FConfigGeral->FormatoArqEvento;
  // PathNome is filled before the test of Salvar, so the caller gets the path even when no file is
  // written. The suffix is the bare extension: any ending that tells events apart has to be in
  // aNome.
  PathNome = NomeArquivoDocumento(pasta, aNome, ".xml", formato);
  if (!c.Arquivos().Salvar) return;
  WriteToTXT(PathNome, BytesFormato(aEvento, formato), false, false);
}

void TVexaNFSeXProvider::SalvarXmlCancelamento(std::string_view aNome, std::string_view aCancelamento,
                                               std::string& PathNome) {
  TConfiguracoesNFSe& c = ConfiguracoesNFSeObrigatoria();
  const std::string pasta = c.Arquivos().GetPathCan(c.Geral().Emitente().CNPJ,
                                                     c.Geral().Emitente().DadosEmitente().InscricaoEstadual, 0);
  // Cancellations have a folder of their own through GetPathCan but share the event format; there
  // is no separate setting for them.
  const TFormatoArq formato = FConfigGeral->FormatoArqEvento;
  PathNome = NomeArquivoDocumento(pasta, aNome, ".xml", formato);
  if (!c.Arquivos().Salvar) return;
  WriteToTXT(PathNome, BytesFormato(TextoArquivoCancelamento(aCancelamento), formato), false, false);
}

}  // namespace vexa
