/*
 * Adapts the two ABRASF provider bases to one family by reading the family's description.
 * Configuracao lays the family's settings over the base ones and remembers the resolved namespace;
 * IniciarOperacao and GerarXml refresh that namespace when the environment has changed it.
 * ValidarSchema and CriarServiceClient both rely on FaltasNoCatalogo, the first to record gaps,
 * the second to raise one. The version 2 class wraps each message step between a credential check
 * and a completion hook, so changes land before signing. Two text helpers at namespace level
 * locate the root element of a message without a parser.
 */
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

#include <algorithm>
#include <cctype>
#include <exception>
#include <utility>

#include "VexaDFe.hpp"
#include "VexaDFeConfiguracoes.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXConversao.Provedor.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXWebservices.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// A text made only of character references ("&#xD;&#xA;", "&#13;").
bool SoReferenciasDeCaractere(std::string_view t) {
  // An empty text has to fail here: the loop below would not run and the function would return
  // true, and GerarXml would then search for an empty text.
  if (t.empty()) return false;
  size_t i = 0;
  while (i < t.size()) {
    // Each pass must start on a new reference, so any character between two references rejects the
    // whole text. A lone '&' at the end also fails, because compare sees only one character.
    if (t.compare(i, 2, "&#") != 0) return false;
    size_t j = i + 2;
    // For "&#xD;" j starts at 2, the x moves it to 3, the digit to 4, where the semicolon stands,
    // and i becomes 5, the end of the text.
    const bool hexa = j < t.size() && (t[j] == 'x' || t[j] == 'X');
    if (hexa) ++j;
    const size_t digitos = j;
    // The casts to unsigned char are needed because the ctype functions are undefined for negative
    // values, which accented bytes can give where char is signed.
    while (j < t.size() && (hexa ? std::isxdigit(static_cast<unsigned char>(t[j])) != 0
                                 : std::isdigit(static_cast<unsigned char>(t[j])) != 0))
      ++j;
    // At least one digit and the closing semicolon are required, so "&#x;" and "&#13" are both
    // refused.
    if (j == digitos || j >= t.size() || t[j] != ';') return false;
    i = j + 1;
  }
  return true;
}

}  // namespace

template <class TBase>
void TVexaNFSeProviderFamiliaABRASF<TBase>::Configuracao() {
  TBase::Configuracao();
  // This has to follow the base call: the delta assigns only what the family sets, and everything
  // else keeps the value the base has just given.
  AplicarConfigFamilia(Familia().Config);
}

template <class TBase>
void TVexaNFSeProviderFamiliaABRASF<TBase>::IniciarOperacao() {
  TBase::IniciarOperacao();
  AtualizarNameSpace();
}

template <class TBase>
void TVexaNFSeProviderFamiliaABRASF<TBase>::AtualizarNameSpace() {
  const std::optional<TTextoFamilia>& ns = Familia().Config.NameSpace;
  // A fixed text or a Params value does not depend on the environment, so what Configuracao
  // applied still holds. toParametroEmProducao is not in this test and is resolved again.
  if (!ns || ns->Origem == TTextoFamilia::toFixo || ns->Origem == TTextoFamilia::toParametro) return;
  const std::string valor = ContextoFamilia().Resolver(*ns);
  // The comparison is with the last resolved value, not with the namespace now in the
  // configuration, so a family that changed the latter afterwards keeps its change while the
  // environment's value stays the same.
  if (valor == FNameSpaceResolvido) return;
  FNameSpaceResolvido = valor;
  this->SetXmlNameSpace(valor);
  // The header text is stored, not computed on use, so it has to be built again after the
  // namespace is set.
  this->ConfigMsgDados().DadosCabecalho = this->GetCabecalho("");
}

// Applies only the members that are set, so it can run again with a second delta without undoing
// the first. The order inside matters: general settings, signing, versions, namespace, and the
// message scheme last.
template <class TBase>
void TVexaNFSeProviderFamiliaABRASF<TBase>::AplicarConfigFamilia(const TConfigFamiliaABRASF& c) {
  TConfigGeral& g = this->ConfigGeral();
  if (c.ModoEnvio) g.ModoEnvio = *c.ModoEnvio;
  if (c.UseCertificateHTTP) g.UseCertificateHTTP = *c.UseCertificateHTTP;
  if (c.UseAuthorizationHeader) g.UseAuthorizationHeader = *c.UseAuthorizationHeader;
  if (c.ConsultaPorFaixaPreencherNumNfseFinal)
    g.ConsultaPorFaixaPreencherNumNfseFinal = *c.ConsultaPorFaixaPreencherNumNfseFinal;
  if (c.CancPreencherSerieNfse) g.CancPreencherSerieNfse = *c.CancPreencherSerieNfse;
  if (c.QuebradeLinha) g.QuebradeLinha = *c.QuebradeLinha;
  if (c.Identificador) g.Identificador = *c.Identificador;
  if (c.ConsultaNFSe) g.ConsultaNFSe = *c.ConsultaNFSe;
  // This list can only switch authentication flags on; one that the base already set stays on.
  for (bool TVexaNFSeXAutenticacao::*a : c.Autenticacao) g.Autenticacao().*a = true;
  // Removals run before additions, so a service named in both lists ends up available.
  for (bool TVexaNFSeXServicosDispobilizados::*s : c.ServicosRetirados) g.ServicosDisponibilizados().*s = false;
  for (bool TVexaNFSeXServicosDispobilizados::*s : c.ServicosAcrescentados) g.ServicosDisponibilizados().*s = true;

  TConfigAssinar& assinar = this->ConfigAssinar();
  // Unless the rule is raSempre, the family's signing flags need both taConfigProvedor and a
  // municipality whose Params do not hold Assinar with NaoAssinar. When the test fails the flags
  // are left as they were, not cleared.
  const bool assina = c.RegraAssinatura == TConfigFamiliaABRASF::raSempre ||
                      (assinar.Assinaturas == taConfigProvedor && !g.Params().ParamTemValor("Assinar", "NaoAssinar"));
  if (assina)
    for (bool TConfigAssinar::*s : c.Assinar) assinar.*s = true;
  if (c.IncluirURI) assinar.IncluirURI = *c.IncluirURI;

  bool cabecalho = false;
  TConfigWebServices& ws = this->ConfigWebServices();
  // VersaoDados fills both version fields and VersaoAtrib, tested next, may replace the second.
  // With "2.02" alone both hold 2.02; with VersaoAtrib "2.01" as well, the data version stays 2.02
  // and the attribute becomes 2.01.
  if (!c.VersaoDados.empty()) {
    ws.VersaoDados = c.VersaoDados;
    ws.VersaoAtrib = c.VersaoDados;
    cabecalho = true;
  }
  if (!c.VersaoAtrib.empty()) {
    ws.VersaoAtrib = c.VersaoAtrib;
    cabecalho = true;
  }
  if (c.NameSpace) {
    // Resolved here whatever its origin, and remembered so that AtualizarNameSpace acts only once
    // the value differs from this one.
    FNameSpaceResolvido = ContextoFamilia().Resolver(*c.NameSpace);
    this->SetXmlNameSpace(FNameSpaceResolvido);
    cabecalho = true;
  }
  if (!c.Schema.empty()) this->SetNomeXSD(c.Schema);
  if (cabecalho) this->ConfigMsgDados().DadosCabecalho = this->GetCabecalho("");
  // This must stay last: the scheme sets the schema names again and replaces the header built just
  // above.
  if (c.Mensagens) AplicarEsquemaMensagens(*c.Mensagens);
}

template <class TBase>
void TVexaNFSeProviderFamiliaABRASF<TBase>::AplicarEsquemaMensagens(const TEsquemaMensagens& e) {
  // Without its base (a catalogue value) nothing is sent: see FaltaNoCatalogo.
  const std::string base = Trim(ContextoFamilia().Resolver(e.Base));
  TConfigMsgDados& md = this->ConfigMsgDados();
  md.Prefixo = e.Prefixo;
  md.PrefixoTS = e.PrefixoTS;
  // The blanket name comes before the loop, so that only messages listed with a schema member get
  // a file of their own.
  this->SetNomeXSD("***");
  TConfigSchemas& schemas = this->ConfigSchemas();
  // With base "B" and Caminho "/envio.xsd", the namespace is "B/envio.xsd" and the schema file
  // "envio.xsd", without the slash. A non-empty Arquivo replaces the file name but not the
  // namespace.
  for (const TMensagemEsquema& m : e.Mensagens) {
    (md.*m.Descritor)().xmlns = base + m.Caminho;
    // A message without a schema member still gets its namespace.
    if (m.Schema == nullptr) continue;
    const bool barra = m.Caminho.starts_with('/');
    schemas.*m.Schema = !m.Arquivo.empty() ? m.Arquivo : barra ? m.Caminho.substr(1) : m.Caminho;
  }
  schemas.Validar = e.Validar;
  md.DadosCabecalho = CabecalhoEsquema(e, base);
}

template <class TBase>
TContextoFamilia TVexaNFSeProviderFamiliaABRASF<TBase>::ContextoFamilia() const {
  // The context points at the provider's own configuration and fixes the environment at the moment
  // of the call. Take a new one for each use; one kept across a change of environment would still
  // resolve for the old one.
  TContextoFamilia ctx;
  ctx.Producao = this->AmbienteComponente() == taProducao;
  ctx.Enderecos = &this->WebServiceDoAmbiente();
  ctx.EnderecosProducao = &this->GetConfigWebServices().Producao();
  ctx.Params = &this->ConfigGeral().Params();
  if (const TConfiguracoesNFSe* cfg = this->ConfiguracoesNFSe()) ctx.CodigoMunicipio = cfg->Geral().CodigoMunicipio();
  return ctx;
}

template <class TBase>
std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderFamiliaABRASF<TBase>::CriarServiceClient(TMetodo AMetodo) {
  // The address is demanded first, so when both the address and a catalogue text are missing the
  // error raised is the one about the address.
  const std::string URL = this->ExigirURL(AMetodo);

  // What the family takes from the catalogue must be there.
  const std::vector<TFaltaCatalogo> faltas = FaltasNoCatalogo();
  if (!faltas.empty()) this->LevantarFaltaCatalogo(faltas.front());
  return CriarCliente(AMetodo, URL);
}

template <class TBase>
std::vector<TFaltaCatalogo> TVexaNFSeProviderFamiliaABRASF<TBase>::FaltasNoCatalogo() const {
  std::vector<TFaltaCatalogo> r = TBase::FaltasNoCatalogo();
  const TContextoFamilia ctx = ContextoFamilia();
  // The required texts must be there; a prefixed namespace declaration always is (an
  // empty prefixed declaration is not XML).
  const TFamiliaABRASF& f = Familia();
  // The pairs hold pointers into the family's description, which is why Familia() must return a
  // lasting object and not a temporary.
  std::vector<std::pair<const TTextoFamilia*, bool>> textos = {{&f.AcaoBase, f.AcaoBase.Exigido}};
  if (f.Config.NameSpace) textos.emplace_back(&*f.Config.NameSpace, f.Config.NameSpace->Exigido);
  if (f.Config.Mensagens) textos.emplace_back(&f.Config.Mensagens->Base, f.Config.Mensagens->Base.Exigido);
  for (const TDeclaracaoNS& d : f.Namespaces) textos.emplace_back(&d.URI, d.URI.Exigido || !d.Prefixo.empty());
  for (const TTextoFamilia& t : f.Exigidos) textos.emplace_back(&t, true);
  for (const auto& [t, exigido] : textos) {
    // A text of blanks counts as missing, because the resolved value is trimmed before the test.
    if (!exigido || !Trim(ctx.Resolver(*t)).empty()) continue;
    const std::string nome = ctx.NomeCatalogo(*t);
    TFaltaCatalogo falta;
    if (nome.empty())
      // A family constant that is blank is the family's fault, not the catalogue's.
      falta.Descricao = "Texto obrigatório vazio na descrição do provedor " +
                        ProvedorToStr(this->ConfigGeral().Provedor) + ".";
    else if (t->Origem == TTextoFamilia::toParametro || t->Origem == TTextoFamilia::toParametroEmProducao)
      // A Params value is the same in both environments.
      falta = this->FaltaParametroCatalogo(nome);
    else if (t->Origem == TTextoFamilia::toHostDoEndereco)
      // A text on the host of the reception address lacks that address.
      falta = this->FaltaEnderecoCatalogo(tmRecepcionar);
    else if (t->Origem == TTextoFamilia::toCatalogoXMLNameSpaceProducao)
      // A production value is read in both environments.
      falta = this->FaltaChaveCatalogo(nome, taProducao);
    else
      falta = this->FaltaChaveCatalogo(nome, this->AmbienteComponente());
    // Several texts may come from the same catalogue key. If the message namespace and a declared
    // namespace both lack it, their descriptions are equal and a single item remains.
    const bool repetida = std::any_of(r.begin(), r.end(),
                                      [&](const TFaltaCatalogo& x) { return x.Descricao == falta.Descricao; });
    if (!repetida) r.push_back(std::move(falta));
  }
  return r;
}

template <class TBase>
std::string TVexaNFSeProviderFamiliaABRASF<TBase>::FaltaNoCatalogo() const {
  const std::vector<TFaltaCatalogo> faltas = FaltasNoCatalogo();
  return faltas.empty() ? std::string() : faltas.front().Descricao;
}

template <class TBase>
std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderFamiliaABRASF<TBase>::CriarCliente(TMetodo AMetodo,
                                                                                          const std::string& AURL) {
  return std::make_unique<TVexaNFSeXWebserviceFamiliaABRASF>(this->Owner(), AMetodo, AURL, Familia(),
                                                             ContextoFamilia());
}

template <class TBase>
void TVexaNFSeProviderFamiliaABRASF<TBase>::ConfigurarEscritor(TNFSeWClass&) const {}

template <class TBase>
void TVexaNFSeProviderFamiliaABRASF<TBase>::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  // Nothing is validated for a request the catalogue cannot complete.
  if (this->ConferirCatalogo(Response, aMetodo)) return;
  TBase::ValidarSchema(Response, aMetodo);
  // When the base has recorded errors the issuer's data is not checked, so the credential messages
  // appear only for a request that passed the base validation.
  if (Response.Erros().Count() > 0) return;

  const TConfiguracoesNFSe* cfg = this->ConfiguracoesNFSe();
  // Without a component configuration e is null, and falta then treats each required field as
  // missing instead of reading through the pointer.
  const TEmitenteConfNFSe* e = cfg ? &cfg->Geral().Emitente() : nullptr;
  auto falta = [&](std::string TEmitenteConfNFSe::*ACampo) { return e == nullptr || Trim(e->*ACampo).empty(); };
  const TFamiliaABRASF& f = Familia();
  auto exigido = [&](std::string TEmitenteConfNFSe::*ACampo) {
    return std::find(f.EmitenteExigido.begin(), f.EmitenteExigido.end(), ACampo) != f.EmitenteExigido.end();
  };
  const bool credenciais = f.Corpo.Credenciais != crNenhuma;
  const TConfigGeral& g = this->ConfigGeral();
  // A field is required by its flag here or by the family's EmitenteExigido. CNPJ has a false
  // flag, so only that list can demand it. The two conditions on WSChaveAutoriz share one row and
  // so give one error.
  const struct {
    std::string TEmitenteConfNFSe::*Campo;
    bool Exigido;
    std::string_view Codigo, Descricao;
  } campos[] = {
      {&TEmitenteConfNFSe::WSUser, credenciais, Cod119, Desc119},
      {&TEmitenteConfNFSe::WSSenha, credenciais, Cod120, Desc120},
      {&TEmitenteConfNFSe::WSChaveAcesso, g.Autenticacao().RequerChaveAcesso, Cod124, Desc124},
      {&TEmitenteConfNFSe::WSChaveAutoriz, g.Autenticacao().RequerChaveAutorizacao || g.UseAuthorizationHeader,
       Cod125, Desc125},
      {&TEmitenteConfNFSe::CNPJ, false, Cod130, Desc130},
  };
  // The loop does not stop at the first gap, so the user gets all the missing fields at once, in
  // table order.
  for (const auto& c : campos)
    if ((c.Exigido || exigido(c.Campo)) && falta(c.Campo))
      TVexaNFSeXProvider::AdicionarErro(Response, c.Codigo, c.Descricao);
}

template <class TBase>
bool TVexaNFSeProviderFamiliaABRASF<TBase>::GerarXml(TNFSe& aNFSe, std::string& aXml, std::string& aAlerts) {
  // Refreshed before writing, so that the RPS does not carry the namespace of the environment used
  // before.
  AtualizarNameSpace();
  bool r = false;
  try {
    r = TBase::GerarXml(aNFSe, aXml, aAlerts);
  } catch (const EVexaXmlException&) {
    // A writer that needs the namespace the family takes from the catalogue cannot work
    // without it: the error names the missing key.
    const std::optional<TTextoFamilia>& ns = Familia().Config.NameSpace;
    // Only a required namespace that resolves blank turns the writer's failure into a catalogue
    // error; other causes are rethrown unchanged. That same blank text puts at least one item in
    // the list, so front() has something to return.
    if (ns && ns->Exigido && Trim(ContextoFamilia().Resolver(*ns)).empty())
      this->LevantarFaltaCatalogo(FaltasNoCatalogo().front());
    throw;
  }
  // The writer escaped the references as any text; the serialised '&' is always
  // "&amp;", so this finds exactly the places that held the line-break text.
  const std::string& quebra = this->ConfigGeral().QuebradeLinha;
  // With "&#13;" configured, the writer leaves "&amp;#13;" and this puts "&#13;" back. Other
  // line-break texts stay escaped, since restoring one that holds '<' would turn text into markup.
  if (SoReferenciasDeCaractere(quebra)) aXml = FastStringReplace(aXml, EscaparTextoXml(quebra), quebra, rfReplaceAll);
  return r;
}

// The search text has no opening bracket, so a prefixed name such as ds:SignatureValue is found
// too, and the closing tag matches even when the opening one has attributes.
template <class TBase>
void TVexaNFSeProviderFamiliaABRASF<TBase>::ReescreverEnvio(
    TNFSeWebserviceResponse& Response, const std::function<std::string(const std::string&)>& AReescrita) const {
  // '>' in text is always escaped: this is markup.
  if (Response.ArquivoEnvio.find("SignatureValue>") != std::string::npos)
    throw EVexaNFSeException("Um pedido assinado não pode ser alterado depois da assinatura (provedor " +
                             ProvedorToStr(this->ConfigGeral().Provedor) + ").");
  Response.ArquivoEnvio = AReescrita(Response.ArquivoEnvio);
}

template <class TBase>
void TVexaNFSeProviderFamiliaABRASF<TBase>::ValidarCopiaComNameSpace(TNFSeWebserviceResponse& Response,
                                                                    TMetodo aMetodo, const std::string& ANameSpace) {
  // The copy is built from the old request before the swap takes place, and envio then holds the
  // original text untouched.
  std::string envio = std::exchange(Response.ArquivoEnvio, ComNameSpaceNaRaiz(Response.ArquivoEnvio, ANameSpace));
  try {
    // The qualified name turns off virtual dispatch. A family calls this from its own
    // ValidarSchema, and a virtual call would come back to that override without end.
    TVexaNFSeProviderFamiliaABRASF<TBase>::ValidarSchema(Response, aMetodo);
  } catch (...) {
    // The original goes back on both paths, because the signature covers that text and not the
    // copy. Whatever validation did to the copy is dropped.
    Response.ArquivoEnvio = std::move(envio);
    throw;
  }
  Response.ArquivoEnvio = std::move(envio);
}

// The root must not already declare a default namespace: a second xmlns attribute in the same tag
// is not well-formed XML.
std::string ComNameSpaceNaRaiz(const std::string& AEnvio, const std::string& ANameSpace) {
  size_t p = 0;
  // Past a declaration or comments in front of the root.
  while ((p = AEnvio.find('<', p)) != std::string::npos && p + 1 < AEnvio.size() &&
         (AEnvio[p + 1] == '?' || AEnvio[p + 1] == '!'))
    ++p;
  if (p == std::string::npos) return AEnvio;
  // The name ends at a blank, a slash or the closing bracket, so the declaration fits equally
  // before existing attributes, in a plain start tag and in an empty root.
  const size_t fimNome = AEnvio.find_first_of(" \t\r\n/>", p + 1);
  if (fimNome == std::string::npos) return AEnvio;
  std::string r = AEnvio;
  r.insert(fimNome, " xmlns=\"" + ParseText(ANameSpace, false) + "\"");
  return r;
}

// The template's members are defined in this unit, so a new base needs an instantiation here and
// the matching extern declaration in the header.
template class TVexaNFSeProviderFamiliaABRASF<TVexaNFSeProviderABRASFv1>;
template class TVexaNFSeProviderFamiliaABRASF<TVexaNFSeProviderABRASFv2>;

// ---------------------------------------------------------------------------------------
// Version 2: messages in their final form before signing

bool TVexaNFSeProviderFamiliaABRASFv2::CredenciaisDaMensagem(TNFSeWebserviceResponse& Response) {
  const TFamiliaABRASF& f = Familia();
  if (f.CredenciaisMensagem.empty()) return true;
  const TConfiguracoesNFSe* cfg = ConfiguracoesNFSe();
  bool ok = true;
  for (const TCredencialMensagem& c : f.CredenciaisMensagem) {
    // Without a component configuration each listed credential is treated as blank. With three
    // blank ones the family gets three errors, or only the first when UmaCredencialPorVez is on.
    if (cfg != nullptr && !Trim(cfg->Geral().Emitente().*c.Campo).empty()) continue;
    TVexaNFSeXProvider::AdicionarErro(Response, c.Codigo, c.Descricao);
    ok = false;
    if (f.UmaCredencialPorVez) break;
  }
  return ok;
}

void TVexaNFSeProviderFamiliaABRASFv2::CompletarMensagem(TNFSeWebserviceResponse&, TMetodo) {}

void TVexaNFSeProviderFamiliaABRASFv2::MensagemCompleta(TNFSeWebserviceResponse& Response, TMetodo AMetodo,
                                                        const std::function<void()>& APasso) {
  if (!CredenciaisDaMensagem(Response)) return;
  APasso();
  // The hook is skipped when Response holds any error, so an override can count on a message whose
  // build recorded none.
  if (Response.Erros().Count() == 0) CompletarMensagem(Response, AMetodo);
}

void TVexaNFSeProviderFamiliaABRASFv2::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  const TmodoEnvio m = Response.ModoEnvio;
  // The operation passed on follows the send mode, and modes not named here, the unitary one among
  // them, become tmGerar. CompletarMensagem has only this value to tell the sends apart.
  const TMetodo metodo = m == meLoteAssincrono ? tmRecepcionar
                         : m == meLoteSincrono ? tmRecepcionarSincrono
                         : m == meTeste        ? tmTeste
                                               : tmGerar;
  // The base step is named in full; a virtual call would enter this override again. The captures
  // by reference are fine because the step runs before MensagemCompleta returns.
  MensagemCompleta(Response, metodo, [&] { TVexaNFSeProviderABRASFv2::GerarMsgDadosEmitir(Response, Params); });
}

void TVexaNFSeProviderFamiliaABRASFv2::GerarMsgDadosConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response,
                                                                    TNFSeParamsResponse& Params) {
  MensagemCompleta(Response, tmConsultarLote,
                   [&] { TVexaNFSeProviderABRASFv2::GerarMsgDadosConsultaLoteRps(Response, Params); });
}

void TVexaNFSeProviderFamiliaABRASFv2::GerarMsgDadosConsultaporRps(TNFSeConsultaNFSeporRpsResponse& Response,
                                                                   TNFSeParamsResponse& Params) {
  MensagemCompleta(Response, tmConsultarNFSePorRps,
                   [&] { TVexaNFSeProviderABRASFv2::GerarMsgDadosConsultaporRps(Response, Params); });
}

void TVexaNFSeProviderFamiliaABRASFv2::GerarMsgDadosConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response,
                                                                         TNFSeParamsResponse& Params) {
  // The range, provided-service and taken-service queries share one response type, so the
  // operation given here is what tells them apart in CompletarMensagem.
  MensagemCompleta(Response, tmConsultarNFSePorFaixa,
                   [&] { TVexaNFSeProviderABRASFv2::GerarMsgDadosConsultaNFSeporFaixa(Response, Params); });
}

void TVexaNFSeProviderFamiliaABRASFv2::GerarMsgDadosConsultaNFSeServicoPrestado(TNFSeConsultaNFSeResponse& Response,
                                                                                TNFSeParamsResponse& Params) {
  MensagemCompleta(Response, tmConsultarNFSeServicoPrestado,
                   [&] { TVexaNFSeProviderABRASFv2::GerarMsgDadosConsultaNFSeServicoPrestado(Response, Params); });
}

void TVexaNFSeProviderFamiliaABRASFv2::GerarMsgDadosConsultaNFSeServicoTomado(TNFSeConsultaNFSeResponse& Response,
                                                                              TNFSeParamsResponse& Params) {
  MensagemCompleta(Response, tmConsultarNFSeServicoTomado,
                   [&] { TVexaNFSeProviderABRASFv2::GerarMsgDadosConsultaNFSeServicoTomado(Response, Params); });
}

void TVexaNFSeProviderFamiliaABRASFv2::GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response,
                                                                TNFSeParamsResponse& Params) {
  if (!PedidoDeSubstituicao(Response)) {
    MensagemCompleta(Response, tmCancelarNFSe,
                     [&] { TVexaNFSeProviderABRASFv2::GerarMsgDadosCancelaNFSe(Response, Params); });
    return;
  }
  // The cancellation a substitution carries: completed with the substitution.
  if (!CredenciaisDaMensagem(Response)) return;
  // The flag is up only during the base build, so that code called from it can ask
  // MontandoPedidoDeSubstituicao. It is lowered on an exception too; otherwise the next ordinary
  // message would look like part of a substitution.
  FPedidoSubstituicao = true;
  try {
    TVexaNFSeProviderABRASFv2::GerarMsgDadosCancelaNFSe(Response, Params);
  } catch (...) {
    FPedidoSubstituicao = false;
    throw;
  }
  FPedidoSubstituicao = false;
}

bool TVexaNFSeProviderFamiliaABRASFv2::PedidoDeSubstituicao(const TNFSeCancelaNFSeResponse& Response) const {
  const auto* c = dynamic_cast<const TVexaNFSeX*>(FAOwner);
  // The test is by address: the component's own cancellation response is one known object, and any
  // other belongs to a substitution. Passing a copy of it would therefore change the answer. With
  // an owner of another type the request counts as an ordinary cancellation.
  return c != nullptr && &Response != &c->WebService().CancelaNFSe();
}

void TVexaNFSeProviderFamiliaABRASFv2::GerarMsgDadosSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response,
                                                                  TNFSeParamsResponse& Params) {
  MensagemCompleta(Response, tmSubstituirNFSe,
                   [&] { TVexaNFSeProviderABRASFv2::GerarMsgDadosSubstituiNFSe(Response, Params); });
}

std::string TVexaNFSeProviderFamiliaABRASFv2::TextoArquivoRps(const TNotaFiscal& aNota) {
  // Masking comes after the base has produced the text, so elements the base adds are covered as
  // well.
  return MascararElementos(TVexaNFSeProviderABRASFv2::TextoArquivoRps(aNota), Familia().ElementosSecretos);
}

std::string TVexaNFSeProviderFamiliaABRASFv2::TextoArquivoLote(const std::string& ALote) {
  return MascararElementos(TVexaNFSeProviderABRASFv2::TextoArquivoLote(ALote), Familia().ElementosSecretos);
}

std::string TVexaNFSeProviderFamiliaABRASFv2::TextoArquivoCancelamento(std::string_view ACancelamento) {
  std::string r = TVexaNFSeProviderABRASFv2::TextoArquivoCancelamento(ACancelamento);
  const TConfiguracoesNFSe* cfg = ConfiguracoesNFSe();
  if (cfg == nullptr) return r;
  // Masks by value, not by element name as the RPS and lot files do, so a credential is hidden
  // wherever it appears in the text. Each pass works on the result of the one before.
  for (const TCredencialMensagem& c : Familia().CredenciaisMensagem)
    r = MascararSegredos(r, {cfg->Geral().Emitente().*c.Campo});
  return r;
}

TRaizMensagem SepararRaiz(const std::string& AXml) {
  size_t p = 0;
  // Past a declaration or comments in front of the root.
  while ((p = AXml.find('<', p)) != std::string::npos && p + 1 < AXml.size() && (AXml[p + 1] == '?' || AXml[p + 1] == '!'))
    ++p;
  if (p == std::string::npos) return {};
  // The start tag ends at the first '>' outside an attribute value.
  char aspas = 0;
  // Quotes are tracked because XML allows '>' inside an attribute value; a quote of the other kind
  // within the value does not close it.
  size_t f = p + 1;
  for (; f < AXml.size(); ++f) {
    const char ch = AXml[f];
    if (aspas != 0) {
      if (ch == aspas) aspas = 0;
    } else if (ch == '"' || ch == '\'') {
      aspas = ch;
    } else if (ch == '>') {
      break;
    }
  }
  // The start tag never closed, so there is no usable root. A '<' as the very last character also
  // ends here.
  if (f >= AXml.size()) return {};
  TRaizMensagem r;
  r.Abertura = AXml.substr(p, f + 1 - p);
  // An empty root keeps its start tag, slash included, with empty content, which sets it apart
  // from a text without a root.
  if (AXml[f - 1] == '/') return r;  // an empty root
  // The last end tag in the text is taken as the root's, which holds as long as nothing after the
  // root contains another.
  const size_t fim = AXml.rfind("</");
  if (fim == std::string::npos || fim <= f) return {};
  // With a three-character start tag at position 0, f is 2; the content "xy" puts the end tag at
  // 5, and substr(3, 2) returns "xy".
  r.Conteudo = AXml.substr(f + 1, fim - f - 1);
  return r;
}

}  // namespace vexa
