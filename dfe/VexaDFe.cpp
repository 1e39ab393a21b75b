/*
 * Ties together configuration, file saving, schema lookup, e-mail and web-service addresses for
 * fiscal documents. The configuration is created on first use and copied into the security facade,
 * and the code that needs a folder or the catalogue reaches it through `Configuracoes()`. An
 * address lookup loads the catalogue if needed, picks a versioned key, follows redirections
 * between sections and finally lets the schema files on disk settle the version. Failures while
 * saving pass through the log hook, which decides whether they are raised. The mail and integrator
 * components are linked, not owned, and free notifications keep those links valid.
 */
#include "VexaDFe.hpp"

#include <algorithm>
#include <filesystem>
#include <regex>

#include "VexaCatalogoIni.hpp"
#include "VexaConsts.hpp"
#include "VexaIniFile.hpp"
#include "VexaIntegrador.hpp"
#include "VexaMailBase.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa {

// The facade exists from construction on, because the inline accessors and `Configuracoes()`
// dereference it without a check.
TVexaDFe::TVexaDFe() : FSSL(std::make_unique<TDFeSSL>()) {}

TVexaDFe::~TVexaDFe() {
  // The configuration forwards into the facade: it goes first.
  FConfiguracoes.reset();
  FSSL.reset();
  // Linked components may outlive this object; without this they would later notify one that is
  // already destroyed.
  if (FMAIL) FMAIL->RemoveFreeNotification(this);
  if (FIntegrador) FIntegrador->RemoveFreeNotification(this);
}

std::unique_ptr<TConfiguracoes> TVexaDFe::CreateConfiguracoes() { return std::make_unique<TConfiguracoes>(this); }

// Creation waits for the first call because a virtual call made in the base constructor would not
// reach a descendant's `CreateConfiguracoes`.
TConfiguracoes& TVexaDFe::Configuracoes() {
  if (FConfiguracoes) return *FConfiguracoes;
  // The member is set before the facade is filled, so an override such as `GetNameSpaceURI` that
  // calls `Configuracoes()` during the copy gets this object back instead of starting a second
  // creation.
  FConfiguracoes = CreateConfiguracoes();
  TConfiguracoes& c = *FConfiguracoes;

  // The facade takes the configuration's settings.
  TCertificadosConf& cert = c.Certificados();
  FSSL->SetURLPFX(cert.URLPFX());
  FSSL->SetArquivoPFX(cert.ArquivoPFX());
  FSSL->SetDadosPFX(cert.DadosPFX());
  FSSL->NameSpaceURI = GetNameSpaceURI();
  FSSL->SetNumeroSerie(cert.NumeroSerie());
  FSSL->SetSenha(cert.Senha());
  TWebServicesConf& ws = c.WebServices();
  FSSL->ProxyHost = ws.ProxyHost();
  FSSL->ProxyPass = ws.ProxyPass();
  FSSL->ProxyPort = ws.ProxyPort();
  FSSL->ProxyUser = ws.ProxyUser();
  FSSL->TimeOut = ws.TimeOut();
  FSSL->TimeOutPorThread = ws.TimeOutPorThread();
  FSSL->TamanhoMaximoResposta = ws.TamanhoMaximoResposta();
  TGeralConf& geral = c.Geral();
  FSSL->SetSSLCryptLib(geral.SSLCryptLib());
  FSSL->SetSSLHttpLib(geral.SSLHttpLib());
  FSSL->SetSSLXmlSignLib(geral.SSLXmlSignLib());

  // The catalogue is loaded again for the new configuration.
  FIniParams.reset();
  FCatalogoDaOrigem.reset();
  return c;
}

// Moves the free notification from the old component to the new one, so exactly the linked
// component reports its destruction. Null unlinks, and setting the same component again changes
// nothing.
void TVexaDFe::SetMAIL(TVexaMailBase* AValue) {
  if (AValue == FMAIL) return;
  if (FMAIL) FMAIL->RemoveFreeNotification(this);
  FMAIL = AValue;
  if (FMAIL) FMAIL->FreeNotification(this);
}

// Works as `SetMAIL` does, for the integrator link.
void TVexaDFe::SetIntegrador(TVexaIntegrador* AValue) {
  if (AValue == FIntegrador) return;
  if (FIntegrador) FIntegrador->RemoveFreeNotification(this);
  FIntegrador = AValue;
  if (FIntegrador) FIntegrador->FreeNotification(this);
}

void TVexaDFe::Notification(TVexaComponent* AComponent, TOperation Operation) {
  TVexaComponent::Notification(AComponent, Operation);
  // Only removals matter here: a linked component that is going away must be cleared from its
  // field, or the destructor and `EnviarEmail` would use a dangling pointer.
  if (Operation != TOperation::opRemove) return;
  // The removed object is being destroyed: it is recognised by its address.
  if (FMAIL && AComponent == static_cast<TVexaComponent*>(FMAIL))
    FMAIL = nullptr;
  else if (FIntegrador && AComponent == static_cast<TVexaComponent*>(FIntegrador))
    FIntegrador = nullptr;
}

// ---------------------------------------------------------------------------------------
// Saving

bool TVexaDFe::Gravar(const std::string& NomeArquivo, const std::string& ConteudoXML, const std::string& aPath,
                      bool ConteudoEhUTF8, std::string* AGravado) {
  // Cleared before anything can fail, so the caller never sees a name left from an earlier save.
  if (AGravado) AGravado->clear();
  try {
    // The name is split at its last slash: "/tmp/a/nota.xml" gives the folder "/tmp/a/" and the
    // name "nota.xml", while a name that ends in a slash has no file part and is refused.
    const size_t barra = NomeArquivo.rfind('/');
    const std::string SoNome = barra == std::string::npos ? NomeArquivo : NomeArquivo.substr(barra + 1);
    if (SoNome.empty()) throw EVexaDFeException("Nome de arquivo não informado");

    // A folder inside the name wins over `aPath`, which wins over the configured `PathSalvar`. The
    // configuration is therefore not touched when the caller gives a folder.
    std::string SoPath = barra == std::string::npos ? std::string() : NomeArquivo.substr(0, barra + 1);
    if (SoPath.empty()) SoPath = aPath;
    if (SoPath.empty()) SoPath = Configuracoes().Arquivos().PathSalvar();
    // The file name is appended directly below, so the folder has to end in a delimiter.
    SoPath = PathWithDelim(SoPath);

    // All occurrences of this sequence are taken out before the encoding test, so the test and the
    // file see the same text.
    std::string conteudo = StringReplace(ConteudoXML, "<-><->", "", rfReplaceAll);
    // Text passed as UTF-8 that `XmlEhUTF8` does not recognise just gets the declaration in front,
    // as converting it would encode it twice. Everything else goes through the conversion.
    if (ConteudoEhUTF8 && !XmlEhUTF8(conteudo))
      conteudo = std::string(CUTF8DeclaracaoXML) + conteudo;
    else
      conteudo = ConverteXMLtoUTF8(conteudo);

    std::error_code ec;
    // The error code form is used so that the failure can be raised with the folder name and the
    // system's message.
    ForceDirectories(SoPath, ec);
    if (ec) throw Exception("Não foi possível criar a pasta " + SoPath + ": " + ec.message());
    WriteToTXT(SoPath + SoNome, conteudo, false, false, false);
    // Set after the write has returned, so a name here means that the file was written.
    if (AGravado) *AGravado = SoPath + SoNome;
    return true;
  } catch (const EVexaDFeException& E) {
    // An exception of the framework already carries its final message: it is logged as it is and
    // rethrown with its own type. `GerarException` would put "Erro ao salvar." in front of it.
    bool Tratado = false;
    FazerLog("ERRO: " + E.Message(), Tratado);
    if (!Tratado) throw;
  } catch (const std::exception& E) {
    // GerarException raises unless the log hook handles the failure.
    GerarException("Erro ao salvar.", &E);
  }
  // Reached when a failure was handled by the log hook.
  return false;
}

// ---------------------------------------------------------------------------------------
// Log and errors

void TVexaDFe::FazerLog(const std::string& Msg, bool& Tratado) {
  // The flag is reset first, so with no hook, or with an empty message, the caller finds it false
  // and raises the error.
  Tratado = false;
  if (!Msg.empty() && OnGerarLog) OnGerarLog(Msg, Tratado);
}

// With both parts given they are joined on two lines: "Erro ao salvar." and "disk full" give the
// first, a line break, then the second. An empty `Msg` leaves the exception's text alone. The hook
// sees the prefix "ERRO: ", the raised exception does not.
void TVexaDFe::GerarException(const std::string& Msg, const std::exception* E) {
  std::string MsgErro = Msg;
  if (E) MsgErro = Msg.empty() ? std::string(E->what()) : Msg + "\r\n" + E->what();
  bool Tratado = false;
  FazerLog("ERRO: " + MsgErro, Tratado);
  if (!Tratado) throw EVexaDFeException::CreateDef(MsgErro);
}

// ---------------------------------------------------------------------------------------
// Schema files

std::string TVexaDFe::VersaoSchemaDoubleToString(double AVersao) {
  // Two decimals and a fixed point match the form used in the file names, so 2.04 gives "2.04" and
  // 4 gives "4.00". Zero and negative values mean no version and give an empty text.
  return AVersao > 0 ? FloatToString(AVersao, '.', "0.00") : std::string();
}

// Text that is not a number gives 0, which the schema search treats as no version.
double TVexaDFe::VersaoSchemaStringToDouble(const std::string& AVersao) { return StringToFloatDef(AVersao, 0); }

std::string TVexaDFe::ExtrairVersaoNomeArquivoSchema(const std::string& ArqSchema) {
  // Takes what lies between the first separator and ".xsd". In "nfse_v2.04.xsd" the separator is
  // at 4, the version starts at 6 and ends at 10, giving "2.04". Without a separator the result is
  // empty; without the extension the rest of the name is taken.
  const size_t p = ArqSchema.find(FSeparadorVersao);
  if (p == std::string::npos) return "";
  const size_t ini = p + FSeparadorVersao.size();
  const size_t fim = ArqSchema.find(".xsd", ini);
  return ArqSchema.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini);
}

std::string TVexaDFe::AchaArquivoSchema(const std::string& NomeSchema, double& AVersao) {
  if (NomeSchema.empty()) return "";
  double VersaoMaisProxima = 0;
  std::string Result;

  const std::string PathSchemas = Configuracoes().Arquivos().PathSchemas();
  // The file list is kept between calls and belongs to one folder, so a change of `PathSchemas`
  // empties it. Files added to the same folder after a successful listing are not noticed.
  if (PathSchemas != FPathArquivosSchemas) {
    FListaDeArquivosDeSchemas.clear();
    FPathArquivosSchemas = PathSchemas;
  }
  if (FListaDeArquivosDeSchemas.empty()) {
    FindFiles(PathSchemas + "*.xsd", FListaDeArquivosDeSchemas, false);
    // Sorting makes the search independent of the order in which the folder is listed.
    std::sort(FListaDeArquivosDeSchemas.begin(), FListaDeArquivosDeSchemas.end());
    if (FListaDeArquivosDeSchemas.empty())
      throw EVexaDFeException("Nenhum arquivo de Schema encontrado na pasta: \r\n" + PathSchemas);
  }

  // Version 0 asks for the file without a version suffix; another version must match name and
  // suffix, ignoring letter case.
  const std::string Procurado =
      AVersao != 0 ? NomeSchema + FSeparadorVersao + VersaoSchemaDoubleToString(AVersao) + ".xsd" : NomeSchema + ".xsd";
  const auto achado = std::find_if(FListaDeArquivosDeSchemas.begin(), FListaDeArquivosDeSchemas.end(),
                                   [&](const std::string& n) { return SameText(n, Procurado); });
  if (achado != FListaDeArquivosDeSchemas.end()) {
    Result = *achado;
    VersaoMaisProxima = AVersao;
  } else if (AVersao > 0) {
    // With no exact file, the highest version not above the wanted one is chosen: for 2.04 with
    // files 1.00, 2.02 and 3.00, first 1.00 and then 2.02 is taken, and 3.00 is passed over. Names
    // whose version cannot be read give 0 and are skipped.
    const std::string Prefixo = NomeSchema + FSeparadorVersao;
    for (const std::string& n : FListaDeArquivosDeSchemas) {
      if (n.compare(0, Prefixo.size(), Prefixo) != 0) continue;
      const double v = VersaoSchemaStringToDouble(ExtrairVersaoNomeArquivoSchema(n));
      if (v > 0 && v > VersaoMaisProxima && v <= AVersao) {
        Result = n;
        VersaoMaisProxima = v;
      }
    }
  }
  // The caller's version is overwritten even when nothing is found, so callers that still need the
  // wanted version pass a copy. A 0 does not by itself mean failure, as an unversioned file also
  // gives it; the returned path tells the two apart.
  AVersao = VersaoMaisProxima;
  // The list holds bare names, so the folder is put back in front. No separator is added, so
  // `PathSchemas` must already end in one.
  return Result.empty() ? Result : PathSchemas + Result;
}

// ---------------------------------------------------------------------------------------
// E-mail

namespace {

// The plain text of an HTML body: each line break of the HTML ("<br>", "<br/>",
// "<br />", any case) a line break of the text, then every tag taken out.
std::string TextoDoHtml(const std::string& AHtml) {
  // Breaks are replaced before the tags are stripped, otherwise "a<br>b" would end as "ab". A
  // break tag with attributes does not match and is stripped like other tags.
  static const std::regex kQuebra(R"(<br\s*/?>)", std::regex::icase);
  return StripHTML(std::regex_replace(AHtml, kQuebra, "\r\n"));
}

}  // namespace

// Every pointer argument may be null, which leaves that part out. What `Send` raises goes straight
// to the caller, without passing through the log hook.
void TVexaDFe::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                           const std::vector<std::string>* sMensagem, const std::vector<std::string>* sCC,
                           const std::vector<std::string>* Anexos, TStream* StreamNFe, const std::string& NomeArq,
                           const std::vector<std::string>* sReplyTo, const std::vector<std::string>* sBCC) {
  if (!FMAIL) throw EVexaDFeException("Componente VexaMail não associado");
  TVexaMailBase& m = *FMAIL;
  // The linked component is reused between messages, so recipients and texts of the previous one
  // must go first.
  m.Clear();
  m.AddAddress(sPara, "");
  m.Subject = sAssunto;
  if (sMensagem) {
    m.Body = *sMensagem;
    std::string texto;
    // The lines are joined before the tags are removed, so a tag that spans two lines is seen
    // whole.
    for (const std::string& l : *sMensagem) texto += l + "\r\n";
    m.AltBody = SplitLines(TextoDoHtml(texto));
  }
  m.ClearAttachments();
  if (StreamNFe) m.AddAttachment(StreamNFe, NomeArq, TMailAttachmentDisposition::adAttachment);
  if (Anexos)
    for (const std::string& a : *Anexos) m.AddAttachment(a, "", TMailAttachmentDisposition::adAttachment);
  if (sCC)
    for (const std::string& e : *sCC) m.AddCC(e);
  if (sBCC)
    for (const std::string& e : *sBCC) m.AddBCC(e);
  if (sReplyTo)
    for (const std::string& e : *sReplyTo) m.AddReplyTo(e);
  m.Send();
}

// ---------------------------------------------------------------------------------------
// Service catalogue

void TVexaDFe::LerParamsIni(bool ApenasSeNaoLido) {
  // A loaded catalogue is kept until `LerParamsIni(false)` is called, so lines put into `Params`
  // afterwards have no effect on calls that pass true.
  if (ApenasSeNaoLido && FIniParams) return;
  TWebServicesConf& ws = Configuracoes().WebServices();
  if (ws.Params.empty()) {
    // Both members point to the same shared catalogue here; no copy is made.
    FCatalogoDaOrigem = ws.CatalogoDaOrigem();
    FIniParams = FCatalogoDaOrigem;
  } else {
    // Cleared so that `CatalogoDaOrigemCarregado` does not report a source that is not in use.
    FCatalogoDaOrigem.reset();
    FIniParams = TCatalogoIni::ObterDasLinhas(ws.Params);
  }
}

const TCatalogoIni& TVexaDFe::IniParams() const {
  // A static empty catalogue lets this return a reference before loading. Otherwise the reference
  // is to the current catalogue, which a later reload may replace, so it should not be kept.
  static const TCatalogoIni vazio{std::string_view()};
  return FIniParams ? *FIniParams : vazio;
}

void TVexaDFe::LerServicoChaveDeParams(const std::string& NomeSessao, const std::string& NomeServico,
                                       double& Versao, std::string& URL) {
  // The address is cleared before the section test: a missing section gives an empty address and
  // leaves `Versao` as it was.
  URL.clear();
  LerParamsIni(true);
  if (!FIniParams->SectionExists(NomeSessao)) return;

  double VersaoAchada = Versao;
  const std::string ChaveBase = UpperCase(NomeServico) + "_";
  std::string Chave = ChaveBase + FloatToString(VersaoAchada, '.', "0.00");
  // An empty value counts as a missing key, and 0 starts the search for a lower version.
  if (FIniParams->ReadString(NomeSessao, Chave, "").empty()) VersaoAchada = 0;

  if (VersaoAchada == 0) {
    // Keeps the highest version up to the wanted one: for 2.04 with keys ending in "_1.00",
    // "_2.00" and "_3.00", the result is 2.00. When 0 was wanted no key can qualify, and the
    // unversioned key is read below.
    for (const std::string& k : FIniParams->ReadSection(NomeSessao)) {
      const std::string K = UpperCase(k);
      if (K.compare(0, ChaveBase.size(), ChaveBase) != 0) continue;
      const double v = StringToFloatDef(K.substr(ChaveBase.size()), 0);
      if (v > VersaoAchada && v <= Versao) {
        VersaoAchada = v;
        Chave = K;
      }
    }
  }
  // Written back even when no versioned key was found, in which case it becomes 0 although the
  // unversioned key may still give an address.
  Versao = VersaoAchada;
  URL = VersaoAchada > 0 ? FIniParams->ReadString(NomeSessao, Chave, "")
                         : FIniParams->ReadString(NomeSessao, NomeServico, "");
}

void TVexaDFe::LerDeParams(const std::string& NomeSessao, const std::string& NomeServico, double& Versao,
                           std::string& Servico) {
  LerServicoChaveDeParams(NomeSessao, NomeServico, Versao, Servico);
}

void TVexaDFe::LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                  TVexaTipoAmbiente TipoAmbiente, const std::string& NomeServico, double& Versao,
                                  std::string& URL, std::string& Servico, std::string& SoapAction) {
  if (ModeloDFe.empty()) throw EVexaDFeException("ModeloDFe não pode ser vazio");
  if (UF.empty()) throw EVexaDFeException("UF não pode ser vazia");
  LerParamsIni(true);
  const std::string& Arquivo = Configuracoes().WebServices().ResourceName;

  std::string Sessao = ModeloDFe + "_" + UF + "_" + (TipoAmbiente == taProducao ? "P" : "H");
  double VersaoAchada = Versao;
  // The captures are references, so each call reads the section that `Sessao` names at that
  // moment. The version found for the address is the one wanted for the WSDL and SOAP action,
  // which keeps the three from mixing a newer entry with an older address.
  auto LerDaSessao = [&] {
    LerServicoChaveDeParams(Sessao, NomeServico, VersaoAchada, URL);
    LerDeParams(FIniParams->ReadString(Sessao, "WSDL", ""), NomeServico, VersaoAchada, Servico);
    LerDeParams(FIniParams->ReadString(Sessao, "SoapAction", ""), NomeServico, VersaoAchada, SoapAction);
  };
  LerDaSessao();

  // Redirection through "Usar"; every section is visited at most once, compared by its
  // whole name (section names ignore letter case).
  std::vector<std::string> Visitadas;
  // The section just read is recorded before its "Usar" is followed. If A points to B and B back
  // to A without an address, the third pass finds A already visited and raises an error instead of
  // looping for ever.
  while (URL.empty()) {
    if (!Sessao.empty()) {
      if (std::any_of(Visitadas.begin(), Visitadas.end(), [&](const std::string& s) { return SameText(s, Sessao); }))
        throw EVexaDFeException("Redirecionamento circular detectado: Sessão \"" + Sessao + "\" no arquivo \"" +
                                Arquivo + "\"");
      Visitadas.push_back(Sessao);
    }
    if (!FIniParams->SectionExists(Sessao))
      throw EVexaDFeException("Sessão \"" + Sessao + "\", não encontrada no arquivo \"" + Arquivo + "\"");
    const std::string SessaoUsar = FIniParams->ReadString(Sessao, "Usar", "");
    if (SessaoUsar.empty())
      throw EVexaDFeException("URL para o serviço \"" + NomeServico + "\" não encontrada na sessão \"" + Sessao +
                              "\" no arquivo \"" + Arquivo + "\"");
    Sessao = SessaoUsar;
    // The failed lookup may have lowered the version to 0, so each new section starts again from
    // the one the caller wanted.
    VersaoAchada = Versao;
    LerDaSessao();
  }

  const std::string NomeSchema = NomeServicoToNomeSchema(NomeServico);
  if (!NomeSchema.empty()) {
    // The search starts from the wanted version, not the catalogue's, and a schema found on disk
    // takes precedence: wanting 4.00 with a catalogue entry of 3.10 and a schema of 4.00 gives
    // 4.00. An empty schema name, the default of this class, skips this step.
    double VersaoSchema = Versao;
    AchaArquivoSchema(NomeSchema, VersaoSchema);
    if (VersaoSchema > 0) VersaoAchada = VersaoSchema;
  }
  // When neither source gave a version, the caller's value stays unchanged.
  if (VersaoAchada > 0) Versao = VersaoAchada;
}

void TVexaDFe::LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                  TVexaTipoAmbiente TipoAmbiente, const std::string& NomeServico, double& Versao,
                                  std::string& URL) {
  std::string Servico, SoapAction;
  LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, Versao, URL, Servico, SoapAction);
}

std::string TVexaDFe::LerURLDeParams(const std::string& ModeloDFe, const std::string& UF,
                                     TVexaTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                     double VersaoBase) {
  // The lookup writes to its version argument, so a local copy takes the result. A missing address
  // is raised as an error, not returned as an empty text.
  double Versao = VersaoBase;
  std::string URL;
  LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, Versao, URL);
  return URL;
}

double TVexaDFe::LerVersaoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                   TVexaTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                   double VersaoBase) {
  // Gives `VersaoBase` back when no version was found. The address is looked up too, so this
  // raises the same errors as `LerURLDeParams`.
  double Versao = VersaoBase;
  std::string URL;
  LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, Versao, URL);
  return Versao;
}

}  // namespace vexa
