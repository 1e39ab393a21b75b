#include "PadraoNacional.Provider.hpp"

#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "PadraoNacional.Comum.hpp"
#include "PadraoNacional.GravarXml.hpp"
#include "PadraoNacional.LerXml.hpp"
#include "VexaCertStore.hpp"
#include "VexaCompress.hpp"
#include "VexaDFe.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderPadraoNacional> RegPadraoNacional(proPadraoNacional);

constexpr std::string_view kPathEmissao = "/nfse";
constexpr std::string_view kMembroDps = "dpsXmlGZipB64";
constexpr std::string_view kMembroEvento = "pedidoRegistroEventoXmlGZipB64";
constexpr std::string_view kMembroNFSe = "nfseXmlGZipB64";
constexpr size_t kTamanhoChaveDPS = 42;
// The folder, beside the official ones of each version, of the older event form's schema
// set (NumerarPedRegEvento), which the installation puts there.
constexpr std::string_view kPastaEventoAnterior = "NumerarPedRegEvento";
// That set, which the program does not ship, and how it is told from the official 1.00
// package whose files bear the same names (the installation guide, section 6.3).
constexpr std::string_view kConjuntoAnterior = "conjunto anterior de schemas da versão 1.00";
constexpr std::string_view kQualConjuntoAnterior = "o de tiposEventos_v1.00.xsd com nPedRegEvento";

std::string DescExcessoDPS(int Maximo, int Quantidade) {
  return "Conjunto de DPS transmitidos (máximo de " + std::to_string(Maximo) +
         " DPS) excedido. Quantidade atual: " + std::to_string(Quantidade);
}

bool ChaveDPSValida(const std::string& AChave) { return AChave.size() == kTamanhoChaveDPS && StrIsNumber(AChave); }

// One message object into the list (see ProcessarMensagemDeErros).
void AdicionarMensagem(TVexaJSONObject& AItem, TNFSeEventoCollection& ALista) {
  const std::string Codigo = AItem.GetAsString("Codigo");
  const std::string codigo = AItem.GetAsString("codigo");
  const std::string Descricao = AItem.GetAsString("Descricao");
  const bool maiusculas = !Codigo.empty() || (codigo.empty() && !Descricao.empty());
  TNFSeEventoCollectionItem item;
  if (maiusculas) {
    item = {Codigo, Descricao, AItem.GetAsString("Complemento")};
  } else {
    item = {codigo, AItem.GetAsString("descricao"), AItem.GetAsString("complemento")};
    if (item.Codigo.empty() && item.Descricao.empty()) return;
  }
  ALista.New() = std::move(item);
}

// One element of a message member: an object is an item, a text an item with that
// description; other kinds and empty texts add nothing.
void AdicionarElemento(TVexaJSONNode& AValor, TNFSeEventoCollection& ALista) {
  if (AValor.is_object()) {
    TVexaJSONObject item(&AValor);
    AdicionarMensagem(item, ALista);
  } else if (AValor.is_string()) {
    std::string texto = AValor.get<std::string>();
    if (!Trim(texto).empty()) ALista.New().Descricao = std::move(texto);
  }
}

// The members only the service's answers carry: its messages, and what its operations
// give (the NFS-e, the event, the keys, the distribution's lot and status, the municipal
// parameters).
constexpr const char* kMensagensDoServico[] = {"Erros", "erros", "erro", "Alertas", "alertas"};
constexpr const char* kResultadosDoServico[] = {
    "nfseXmlGZipB64", "eventoXmlGZipB64", "idDps",     "idDPS",     "chaveAcesso",        "StatusProcessamento",
    "LoteDFe",        "mensagem",         "aliquotas", "retencoes", "parametrosConvenio"};

// Whether the answer object gives one of the service's results.
bool TemResultado(const TVexaJSONObject& AJson) {
  for (const char* membro : kResultadosDoServico)
    if (AJson.ValueExists(membro)) return true;
  return false;
}

// What an answer's body is: no JSON object at all (a page, a text, nothing), a JSON
// object of someone else (a gateway's), or one of the service's own, which carries its
// messages or a result.
enum class TCorpoResposta { NaoJson, JsonAlheio, DoServico };

TCorpoResposta CorpoResposta(const std::string& AResposta) {
  try {
    const std::unique_ptr<TVexaJSONObject> json = TVexaJSONObject::Parse(AResposta);
    for (const char* membro : kMensagensDoServico)
      if (json->ValueExists(membro)) return TCorpoResposta::DoServico;
    return TemResultado(*json) ? TCorpoResposta::DoServico : TCorpoResposta::JsonAlheio;
  } catch (const std::exception&) {
    return TCorpoResposta::NaoJson;
  }
}

// What an HTTP status says when the body is no answer of the service, or, under a
// server's failure, beside the service's own messages.
std::string SituacaoHttp(int AStatus) {
  if (AStatus < 300) return "resposta do servidor que não é do serviço";
  if (AStatus < 400) return "redirecionamento do servidor";
  if (AStatus == 401 || AStatus == 403) return "acesso recusado pelo servidor";
  if (AStatus == 429 || (AStatus >= 502 && AStatus <= 504)) return "serviço indisponível";
  if (AStatus >= 500) return "erro no servidor";
  return "pedido recusado pelo servidor";
}

// Whether a body is a page or a text, not even the start of a JSON document: its first
// character that is no blank opens neither an object nor an array.
bool PaginaOuTexto(const std::string& ACorpo) {
  const size_t p = ACorpo.find_first_not_of(" \t\r\n");
  return p != std::string::npos && ACorpo[p] != '{' && ACorpo[p] != '[';
}

// The access key a message's complement names: its first run of exactly 50 digits;
// empty when it names none.
std::string ChaveNoComplemento(std::string_view ATexto) {
  const auto digito = [&](size_t p) { return p < ATexto.size() && ATexto[p] >= '0' && ATexto[p] <= '9'; };
  size_t i = 0;
  while (i < ATexto.size()) {
    if (!digito(i)) {
      ++i;
      continue;
    }
    size_t f = i;
    while (digito(f)) ++f;
    if (f - i == kTamanhoChaveNFSe) return std::string(ATexto.substr(i, f - i));
    i = f;
  }
  return {};
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

std::string TVexaNFSeXWebservicePadraoNacional::TratarXmlRetornado(const std::string& aXML) {
  const std::string r = TVexaNFSeXWebserviceRest::TratarXmlRetornado(aXML);
  return StringIsPDF(r) ? r : UTF8ToNativeString(r);
}

void TVexaNFSeXWebservicePadraoNacional::EnvioInterno(int& HTTPResultCode, int& InternalErrorCode) {
  try {
    TVexaNFSeXWebserviceRest::EnvioInterno(HTTPResultCode, InternalErrorCode);
  } catch (const EVexaNFSeRespostaPrefeitura&) {
    throw;
  } catch (const std::exception&) {
    // The exchange took place and its answer has no body: the answer step says so.
    if (InternalErrorCode != 0 || HTTPResultCode == 0 || !Retorno().empty()) throw;
  }
}

std::string TVexaNFSeXWebservicePadraoNacional::Chamar(const std::string& AMSG) {
  FPMsgOrig = AMSG;
  return Executar("", AMSG, {}, {});
}

std::string TVexaNFSeXWebservicePadraoNacional::ConsultarNFSePorRps(const std::string&, const std::string& AMSG) {
  return Chamar(AMSG);
}
std::string TVexaNFSeXWebservicePadraoNacional::ConsultarNFSePorChave(const std::string&, const std::string& AMSG) {
  return Chamar(AMSG);
}
std::string TVexaNFSeXWebservicePadraoNacional::GerarNFSe(const std::string&, const std::string& AMSG) {
  FEmissao = true;
  return Chamar(AMSG);
}
std::string TVexaNFSeXWebservicePadraoNacional::EnviarEvento(const std::string&, const std::string& AMSG) {
  return Chamar(AMSG);
}
std::string TVexaNFSeXWebservicePadraoNacional::ConsultarEvento(const std::string&, const std::string& AMSG) {
  return Chamar(AMSG);
}
std::string TVexaNFSeXWebservicePadraoNacional::ConsultarDFe(const std::string&, const std::string& AMSG) {
  return Chamar(AMSG);
}
std::string TVexaNFSeXWebservicePadraoNacional::ConsultarParam(const std::string&, const std::string& AMSG) {
  return Chamar(AMSG);
}
std::string TVexaNFSeXWebservicePadraoNacional::ObterDANFSE(const std::string&, const std::string& AMSG) {
  return Chamar(AMSG);
}

// ---------------------------------------------------------------------------------------
// Provider: configuration

void TVexaNFSeProviderPadraoNacional::Configuracao() {
  TVexaNFSeProviderProprio::Configuracao();

  TConfigGeral& g = ConfigGeral();
  g.QuebradeLinha = QuebraDeLinhaPadraoNacional;
  g.ModoEnvio = meUnitario;
  g.ConsultaLote = false;
  for (TFormatoArq* f : {&g.FormatoArqEnvio, &g.FormatoArqRetorno, &g.FormatoArqEnvioSoap, &g.FormatoArqRetornoSoap})
    *f = tfaJson;
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  s.EnviarUnitario = s.ConsultarNfseChave = s.ConsultarRps = s.EnviarEvento = s.ConsultarEvento = s.ConsultarDFe =
      s.ConsultarParam = s.ObterDANFSE = true;
  g.Particularidades().AtendeReformaTributaria = true;

  ConfigWebServices().AtribVerLote = "versao";

  SetXmlNameSpace(NameSpacePadraoNacional);
  TConfigMsgDados& m = ConfigMsgDados();
  m.UsarNumLoteConsLote = false;
  m.XmlRps().InfElemento = "infDPS";
  m.XmlRps().DocElemento = "DPS";
  m.EnviarEvento().InfElemento = "infPedReg";
  m.EnviarEvento().DocElemento = "pedRegEvento";

  ConfigAssinar().RpsGerarNFSe = true;
  ConfigAssinar().EnviarEvento = true;

  SetNomeXSD("***");
  AplicarVersao();
}

void TVexaNFSeProviderPadraoNacional::AplicarVersao() {
  const std::string V = VersaoNFSeToStr(ConfigGeral().Versao);
  TConfigWebServices& ws = ConfigWebServices();
  ws.VersaoDados = V;
  ws.VersaoAtrib = V;
  TConfigSchemas& x = ConfigSchemas();
  x.GerarNFSe = x.ConsultarNFSe = x.ConsultarNFSeRps = x.ConsultarEvento = "DPS_v" + V + ".xsd";
  x.EnviarEvento = "pedRegEvento_v" + VersaoEvento() + ".xsd";
  ConfigMsgDados().DadosCabecalho = GetCabecalho();
}

void TVexaNFSeProviderPadraoNacional::IniciarOperacao() {
  TVexaNFSeProviderProprio::IniciarOperacao();
  // The component's version setting may have changed since the provider was made.
  const TConfiguracoesNFSe* cfg = ConfiguracoesNFSe();
  if (cfg == nullptr || cfg->Geral().Versao == ConfigGeral().Versao) return;
  ConfigGeral().Versao = cfg->Geral().Versao;
  AplicarVersao();
}

std::string TVexaNFSeProviderPadraoNacional::VersaoEvento() {
  // The older form exists in version 1.00 only.
  if (PedRegEventoNumerado()) return "1.00";
  return ConfigWebServices().VersaoAtrib == "1.01" ? "1.01" : "1.00";
}

bool TVexaNFSeProviderPadraoNacional::PedRegEventoNumerado() {
  return ConfigGeral().Params().TemParametro("NumerarPedRegEvento");
}

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderPadraoNacional::CriarGeradorXml(TNFSe&) {
  return TNFSeWClass::Criar<TNFSeW_PadraoNacional>(shared_from_this());
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderPadraoNacional::CriarLeitorXml(TNFSe&) {
  return TNFSeRClass::Criar<TNFSeR_PadraoNacional>(shared_from_this());
}

std::string TVexaNFSeProviderPadraoNacional::RotuloDocumento(const TNFSe& aNFSe) {
  return "DPS \"" + TNFSeW_PadraoNacional::IdDPS(aNFSe) + "\"";
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderPadraoNacional::CriarServiceClient(TMetodo AMetodo) {
  // The events of a key, all or of one type, are the distribution service's list.
  const bool adn = AMetodo == tmConsultarEvento && FpTipoConsultaEvento != 3;
  const std::string URL = ExigirURL(adn ? tmConsultarDFe : AMetodo);
  return std::make_unique<TVexaNFSeXWebservicePadraoNacional>(Owner(), AMetodo, URL + FpPath, FpMethod,
                                                              "application/json");
}

// ---------------------------------------------------------------------------------------
// Payload

std::string TVexaNFSeProviderPadraoNacional::CompactarBase64(std::string_view ADocumento) {
  return platform::Base64Encode(GZipCompress(ADocumento));
}

std::string TVexaNFSeProviderPadraoNacional::DescompactarBase64(std::string_view ABase64) {
  const std::string compactado = DecodeBase64(ABase64);
  return compactado.empty() ? std::string() : DeCompress(compactado);
}

bool TVexaNFSeProviderPadraoNacional::ValidarAntesDeAssinar(TNFSeWebserviceResponse& Response, TMetodo AMetodo,
                                                            const std::string& AXml, const std::string& AQual) {
  if (!ConfigSchemas().Validar) {
    // Nothing checks it before the service: the answer says so.
    Response.Alertas().New().Descricao =
        AQual + ": sem validação contra o schema oficial (validação desligada); só o serviço nacional confere o "
                "documento";
    return true;
  }
  const std::string schema = NomeSchemaDoMetodo(AMetodo);
  if (schema == "***") {
    AdicionarErro(Response, Cod001, Desc001);
    return false;
  }
  // An event request has its schema in the folder of its own version (1.00 under a 1.01
  // layout too), the older form in a folder of its own, beside the official ones.
  std::string pasta = PastaSchemas();
  const TConfiguracoesNFSe* cfg = ConfiguracoesNFSe();
  const bool anterior = AMetodo == tmEnviarEvento && PedRegEventoNumerado();
  if (AMetodo == tmEnviarEvento && cfg != nullptr && cfg->Geral().MontarPathSchema) {
    const std::string schemas = Owner()->Configuracoes().Arquivos().PathSchemas();
    const std::string provedor = ProvedorToStr(ConfigGeral().Provedor);
    bool ok = false;
    const TVersaoNFSe versao = StrToVersaoNFSe(ok, VersaoEvento());
    if (anterior)
      pasta = MontarSchemaPath(schemas, provedor, kPastaEventoAnterior);
    else if (ok)
      pasta = MontarSchemaPath(schemas, provedor, versao);
  }
  // The older form's schema is none the program ships: where it goes, and what it is.
  std::error_code falha;
  if (anterior && !std::filesystem::is_regular_file(pasta + schema, falha)) {
    AdicionarErro(Response, Cod800,
                  std::string(Desc800) + AQual +
                      ": o pedido de evento na forma anterior (NumerarPedRegEvento) é validado contra o schema "
                      "anterior, e o arquivo " + pasta + schema +
                      " não existe: copie para essa pasta o " + std::string(kConjuntoAnterior) + " (" +
                      std::string(kQualConjuntoAnterior) +
                      ": pedRegEvento_v1.00.xsd e os arquivos que ele inclui, com os nomes como vêm) ou desligue "
                      "a validação");
    return false;
  }
  // A file of that set missing or damaged is copied again from it, never from the
  // program's folder, whose official 1.00 files refuse the older form.
  const std::string origem = anterior ? "do " + std::string(kConjuntoAnterior) + " (" +
                                            std::string(kQualConjuntoAnterior) + "; seção 6.3 do guia de instalação)"
                                      : std::string();
  return ValidarContraSchema(Response, AXml, pasta + schema, AQual, origem);
}

void TVexaNFSeProviderPadraoNacional::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  // The document was validated before it was signed (ValidarAntesDeAssinar); the
  // signature is all that came since.
  if (aMetodo != tmGerar && aMetodo != tmEnviarEvento) return;

  // The signed document as it is: its line breaks went before the signature.
  TVexaJSONObject corpo;
  if (aMetodo == tmGerar) {
    corpo.AddPair(kMembroDps, CompactarBase64(Response.ArquivoEnvio));
    FpPath = kPathEmissao;
  } else {
    corpo.AddPair(kMembroEvento, CompactarBase64(Response.ArquivoEnvio));
    FpPath = std::string(kPathEmissao) + "/" + FpChave + "/eventos";
  }
  Response.ArquivoEnvio = corpo.ToJSON();
  FpMethod = "POST";
}

// ---------------------------------------------------------------------------------------
// Emission

void TVexaNFSeProviderPadraoNacional::PrepararEmitir(TNFSeEmiteResponse& Response) {
  TNotasFiscais& notas = dynamic_cast<TVexaNFSeX&>(*Owner()).NotasFiscais();
  const int n = notas.Count();
  if (n < 1) AdicionarErro(Response, Cod002, Desc002);
  if (n > Response.MaxRps) AdicionarErro(Response, Cod003, DescExcessoDPS(Response.MaxRps, n));
  if (Response.Erros().Count() > 0) return;

  // The DPS key names the document at the national service and is what it is signed
  // by: a key with letters (a series or number that is not all digits, a CNPJ with
  // letters) never goes out, nor one made of part of an identifier.
  const TVersaoNFSe versao = ConfigGeral().Versao;
  for (int i = 0; i < n; ++i) {
    const TNFSe& nfse = notas.Items(i)->NFSe();
    const std::string chave = TNFSeW_PadraoNacional::ChaveDPS(nfse);
    const std::string documento = OnlyAlphaNum(nfse.Prestador.IdentificacaoPrestador.CpfCnpj);
    if (!CNPJComLetrasAceito(versao) && !StrIsNumber(documento) && !documento.empty())
      AdicionarErro(Response, Cod800,
                    std::string(Desc800) + RotuloDocumento(nfse) + ": prest/CNPJ: o CNPJ do prestador \"" + documento +
                        "\" tem letras; a versão " + VersaoNFSeToStr(versao) +
                        " do leiaute nacional aceita só dígitos (nem a chave da DPS se faz com parte dele).");
    else if (!ChaveDPSValida(chave))
      AdicionarErro(Response, Cod800,
                    std::string(Desc800) + "chave da DPS \"DPS" + chave +
                        "\" inválida: deve ter 42 dígitos (série e número da DPS apenas com dígitos).");
  }
  if (Response.Erros().Count() > 0) return;

  // What the layout version cannot carry, and then what the DPS would carry empty, is
  // refused before anything is signed, saved or sent.
  auto recusar = [&](const TNFSe& nfse, const std::string& motivo) {
    AdicionarErro(Response, Cod800, std::string(Desc800) + RotuloDocumento(nfse) + ": " + motivo);
  };
  for (int i = 0; i < n; ++i) {
    TNFSe& nfse = notas.Items(i)->NFSe();
    std::unique_ptr<TNFSeWClass> w = CriarGeradorXml(nfse);
    auto& escritor = dynamic_cast<TNFSeW_PadraoNacional&>(*w);
    escritor.NFSe = &nfse;
    escritor.VersaoNFSe = ConfigGeral().Versao;
    for (const std::string& fora : escritor.ConteudoForaDoLeiaute()) recusar(nfse, fora);
  }
  if (Response.Erros().Count() > 0) return;
  for (int i = 0; i < n; ++i) {
    TNotaFiscal& nota = *notas.Items(i);
    nota.GerarXML();
    // Both checks of the written document on one reading of it.
    std::vector<std::string> vazios, letras;
    TNFSeW_PadraoNacional::ConferirDPS(nota.XmlRps, versao, &vazios, &letras);
    for (const std::string& documento : letras) recusar(nota.NFSe(), documento);
    if (vazios.empty()) continue;
    std::string lista;
    for (const std::string& v : vazios) lista += (lista.empty() ? "" : ", ") + v;
    recusar(nota.NFSe(), "elementos sem valor, que o leiaute nacional não aceita vazios: " + lista);
  }
  if (Response.Erros().Count() > 0) return;
  // Every rule of the official schema of the version, each broken one named.
  bool valido = true;
  for (int i = 0; i < n; ++i) {
    TNotaFiscal& nota = *notas.Items(i);
    valido = ValidarAntesDeAssinar(Response, tmGerar, nota.XmlRps, RotuloDocumento(nota.NFSe())) && valido;
  }
  if (!valido) return;

  const TConfigAssinar& sig = ConfigAssinar();
  const TmodoEnvio modo = Response.ModoEnvio;
  const bool assinar = (sig.Rps && (modo == meLoteAssincrono || modo == meLoteSincrono || modo == meTeste)) ||
                       (sig.RpsGerarNFSe && modo == meUnitario);
  const std::string IdAttr = IdAttrAssinatura();
  std::string envio;
  for (int i = 0; i < n; ++i) {
    TNotaFiscal& nota = *notas.Items(i);
    FinalizarRps(nota, assinar, "", IdAttr);
    envio += nota.XmlRps;
  }
  Response.ArquivoEnvio = envio;
}

void TVexaNFSeProviderPadraoNacional::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  // The DPS sent: the one invoice of the component (its Id, as the writer makes it).
  TNotasFiscais& notas = dynamic_cast<TVexaNFSeX&>(*Owner()).NotasFiscais();
  const TIdentificador enviada = {"o pedido",
                                  notas.Count() == 1 ? TNFSeW_PadraoNacional::IdDPS(notas.Items(0)->NFSe()) : ""};
  TratarRetornoJson(Response, [&](TVexaJSONObject& json) {
    Response.Data = json.GetAsISODateTime("dataHoraProcessamento");
    std::string idDps;
    if (!DPSDoPedido(json, Response, enviada, idDps)) return;
    Response.idNota = idDps;
    const std::string chave = json.GetAsString("chaveAcesso");
    Response.Link = chave;
    // A DPS sent before was issued: the service names its NFS-e in the complement.
    for (int i = 0; Response.Link.empty() && i < Response.Erros().Count(); ++i)
      if (Response.Erros().Items(i).Codigo == kCodigoDPSJaExiste)
        Response.Link = ChaveNoComplemento(Response.Erros().Items(i).Correcao);
    // A DPS the service refused (a client error status with its own messages) has no
    // NFS-e to read: the refusal is the answer, not an answer without its NFS-e. Its
    // failures (a server error) leave the outcome open.
    const bool recusada = !Response.Sucesso && Response.StatusHttp >= 400 && Response.StatusHttp < 500 &&
                          ErroDoServico(Response.Erros());
    if (!recusada) LerNFSeEmitida(Response, json, enviada, chave);
  });
}

void TVexaNFSeProviderPadraoNacional::LerNFSeEmitida(TNFSeEmiteResponse& Response, TVexaJSONObject& AJson,
                                                     const TIdentificador& AEnviada, const std::string& AChave) {
  TVexaXmlDocument doc;
  const TVexaXmlNode* raiz = NFSeDaResposta(AJson, Response, doc);
  if (raiz == nullptr) return;
  // The NFS-e of the DPS sent, and the key the answer gives is its own.
  const TIdentificador dps{"a NFS-e retornada (infNFSe/DPS/infDPS Id)", IdDPSDaNFSe(*raiz)};
  const TIdentificador chave{"a NFS-e retornada (infNFSe Id)", ChaveDaNFSe(*raiz)};
  const TIdentificador chaveDoRetorno{"a chaveAcesso do retorno", AChave};
  if (!RespostaDoPedido(Response, "da DPS", AEnviada, {dps}) ||
      !RespostaDoPedido(Response, "da NFS-e de chave", chave, {chaveDoRetorno})) {
    Response.Link.clear();
    return;
  }
  const TVexaXmlNode* inf = Filho(raiz, "infNFSe");
  Response.NumeroNota = LerStr(inf, "nNFSe");
  Response.Data = LerData(inf, "dhProc", tcDatHor);
  ReceberNFSe(*raiz);
}

bool TVexaNFSeProviderPadraoNacional::RespostaDoPedido(TNFSeWebserviceResponse& Response, std::string_view AQual,
                                                       const TIdentificador& APedido,
                                                       std::initializer_list<TIdentificador> ADeclarados) {
  const std::string pedido = Trim(APedido.Valor);
  if (pedido.empty()) return true;
  const std::string qual(AQual);
  for (const TIdentificador& d : ADeclarados) {
    const std::string declarado = Trim(d.Valor);
    if (declarado.empty() || declarado == pedido) continue;
    AdicionarErro(Response, Cod216,
                  std::string(Desc216) + APedido.Onde + " é " + qual + " \"" + pedido + "\", e " + d.Onde + " é " +
                      qual + " \"" + declarado + "\"");
    Response.Sucesso = false;
    return false;
  }
  return true;
}

bool TVexaNFSeProviderPadraoNacional::DPSDoPedido(const TVexaJSONObject& AJson, TNFSeWebserviceResponse& Response,
                                                  const TIdentificador& APedido, std::string& AIdDps) {
  // The service spells the member both ways: "idDPS", else "idDps".
  const bool maiusculo = !AJson.GetAsString("idDPS").empty();
  const std::string membro = maiusculo ? "idDPS" : "idDps";
  AIdDps = AJson.GetAsString(membro);
  return RespostaDoPedido(Response, "da DPS", APedido, {{"o " + membro + " do retorno", AIdDps}});
}

std::string TVexaNFSeProviderPadraoNacional::ChaveDaNFSe(const TVexaXmlNode& ARaiz) {
  const TVexaXmlNode* inf = Filho(&ARaiz, "infNFSe");
  return inf == nullptr ? std::string() : OnlyNumber(ObterConteudoTag(inf->Attributes().Items("Id")));
}

std::string TVexaNFSeProviderPadraoNacional::IdDPSDaNFSe(const TVexaXmlNode& ARaiz) {
  const TVexaXmlNode* inf = Filho(Filho(Filho(&ARaiz, "infNFSe"), "DPS"), "infDPS");
  return inf == nullptr ? std::string() : ObterConteudoTag(inf->Attributes().Items("Id"));
}

const TVexaXmlNode* TVexaNFSeProviderPadraoNacional::NFSeDaResposta(TVexaJSONObject& AJson,
                                                                   TNFSeWebserviceResponse& Response,
                                                                   TVexaXmlDocument& ADoc) {
  const std::string xml = DescompactarBase64(AJson.GetAsString(kMembroNFSe));
  if (xml.empty()) {
    AdicionarErro(Response, Cod203, Desc203);
    return nullptr;
  }
  ADoc.LoadFromXml(xml);
  const TVexaXmlNode* raiz = ADoc.Root();
  if (raiz == nullptr) throw EVexaNFSeException("NFS-e retornada sem elemento raiz.");
  return raiz;
}

// ---------------------------------------------------------------------------------------
// Answers

bool TVexaNFSeProviderPadraoNacional::RespostaSemConteudo(TNFSeWebserviceResponse& Response) {
  const int status = Response.StatusHttp;
  const std::string http = " (HTTP " + std::to_string(status) + ")";
  // A gateway answered in the service's place: nothing says what became of the request.
  const TCorpoResposta corpo = CorpoResposta(Response.ArquivoRetorno);
  if ((status == 429 || (status >= 502 && status <= 504)) && corpo != TCorpoResposta::DoServico)
    AdicionarErro(Response, Cod999, std::string(Desc999) + SituacaoHttp(status) + http);
  // An error status with a page or a text (a server's or a proxy's error page), or any
  // other status with a page or a text where the service answers JSON (a proxy's or a
  // portal's page under 200, a redirection): the status says what happened, not the page.
  else if (status != 0 && corpo == TCorpoResposta::NaoJson && !Trim(Response.ArquivoRetorno).empty() &&
           (status >= 400 || PaginaOuTexto(Response.ArquivoRetorno)))
    AdicionarErro(Response, Cod999, std::string(Desc999) + SituacaoHttp(status) + http);
  // The exchange took place and its answer has nothing in its body (nothing or blanks).
  else if (Trim(Response.ArquivoRetorno).empty() && status != 0)
    AdicionarErro(Response, Cod215, std::string(Desc215) + "resposta sem conteúdo" + http);
  else if (Trim(Response.ArquivoRetorno).empty())
    AdicionarErro(Response, Cod201, Desc201);
  else
    return false;
  Response.Sucesso = false;
  return true;
}

void TVexaNFSeProviderPadraoNacional::TratarRetornoJson(TNFSeWebserviceResponse& Response,
                                                        const std::function<void(TVexaJSONObject&)>& ALer) {
  if (RespostaSemConteudo(Response)) return;
  try {
    const std::unique_ptr<TVexaJSONObject> json = TVexaJSONObject::Parse(Response.ArquivoRetorno);
    ProcessarMensagemDeErros(*json, Response);
    // An error status whose object states no error and gives no result (a framework's or
    // a gateway's object, the service's frame alone): the status is what it says. A
    // server's failure (HTTP 5xx) says so beside whatever messages its object has, and
    // nothing of it is read as a result (what became of the request is asked again).
    const int status = Response.StatusHttp;
    if (status >= 500 || (status >= 400 && Response.Erros().Count() == 0 && !TemResultado(*json))) {
      AdicionarErro(Response, Cod999,
                    std::string(Desc999) + SituacaoHttp(status) + " (HTTP " + std::to_string(status) + ")");
      Response.Sucesso = false;
      return;
    }
    Response.Sucesso = Response.Erros().Count() == 0;
    ALer(*json);
  } catch (const std::exception& E) {
    // The exchange took place: what cannot be read of its answer is a reading error.
    Response.Sucesso = false;
    AdicionarErroLeitura(Response, E);
  }
}

void TVexaNFSeProviderPadraoNacional::ProcessarMensagemDeErros(TVexaJSONObject& LJson,
                                                               TNFSeWebserviceResponse& Response,
                                                               const std::string& AListTag) {
  struct TMembro {
    std::string Nome;
    TNFSeEventoCollection& Lista;
  };
  const TMembro membros[] = {{AListTag, Response.Erros()},
                             {"erros", Response.Erros()},
                             {"erro", Response.Erros()},
                             {"Alertas", Response.Alertas()},
                             {"alertas", Response.Alertas()}};
  TVexaJSONNode& raiz = LJson.JSON();
  for (size_t i = 0; i < std::size(membros); ++i) {
    // A list name that repeats one of the fixed names is read once.
    if (i > 0 && membros[i].Nome == AListTag) continue;
    const auto m = raiz.find(membros[i].Nome);
    if (m == raiz.end()) continue;
    if (m->is_array()) {
      for (TVexaJSONNode& elemento : *m) AdicionarElemento(elemento, membros[i].Lista);
    } else {
      AdicionarElemento(*m, membros[i].Lista);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Regime codes

std::string TVexaNFSeProviderPadraoNacional::RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t) {
  return RegimeEspecialTributacaoPadraoNacionalToStr(t);
}

TnfseRegimeEspecialTributacao TVexaNFSeProviderPadraoNacional::StrToRegimeEspecialTributacao(bool& ok,
                                                                                            std::string_view s) {
  return StrToRegimeEspecialTributacaoPadraoNacional(ok, s);
}

std::string TVexaNFSeProviderPadraoNacional::RegimeEspecialTributacaoDescricao(TnfseRegimeEspecialTributacao t) {
  return RegimeEspecialTributacaoPadraoNacionalDescricao(t);
}

}  // namespace vexa
