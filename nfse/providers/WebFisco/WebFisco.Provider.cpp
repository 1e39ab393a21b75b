/*
 * Builds the rpc-style messages of the WebFisco services, sends them and turns the flat answer
 * record into a response. For a query or cancellation, the Preparar step checks the input and
 * writes ArquivoEnvio, the client sends it through Chamar, and the TratarRetorno step reads the
 * record; emission takes its message from the RPS already generated. ContextoCliente copies the
 * environment's settings into each new client. The password stays readable in ArquivoEnvio, while
 * SemSenha masks it in the notes, the files and the text the client masks.
 */
#include "WebFisco.Provider.hpp"

#include "VexaDFe.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXFamiliaABRASF.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// A namespace-scope object, so its constructor registers the provider under proWebFisco without a
// call from this code. No version list is given.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderWebFisco> RegWebFisco(proWebFisco);

// Serves both to find the path and to measure the cut in BaseDoNameSpace. The closing slash
// matters: Chamar appends the action path with no separator.
constexpr const char* kCaminhoServicos = "/issqn/wservice/";
// MensagemLogin writes this element and SemSenha masks it. Sharing the constant keeps the two in
// step; if the names differed, the password would stay readable in the masked texts.
constexpr const char* kSenha = "pass";

// One parameter of the rpc-style bodies, its value escaped.
std::string Parametro(const char* ATag, std::string_view AValor) {
  // Parametro("tipo", "2") gives <tipo xsi:type="xsd:string">2</tipo>. Only the value is escaped,
  // so ATag must be a valid element name. The prefixes xsi and xsd are not declared here; Chamar
  // declares them on the envelope.
  return std::string("<") + ATag + " xsi:type=\"xsd:string\">" + EscaparTextoXml(AValor) + "</" + ATag + ">";
}

std::string SemSenha(const std::string& AXml) { return MascararElementos(AXml, {kSenha}); }

// The "okk" of a record; a record without one is no answer of the service.
std::string Okk(const TVexaXmlNode* ARaiz) {
  // An absent element and an empty one differ: the first throws, the second returns an empty text
  // that the callers then handle as a refusal.
  if (!Filho(ARaiz, "okk")) throw EVexaDFeException("Resposta sem o elemento okk.");
  return LerStr(ARaiz, "okk");
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

void TContextoWebFisco::LevantarAusente(const std::function<TFaltaCatalogo(std::string_view)>& AFalta,
                                        std::string_view AChave) {
  // An empty std::function would throw std::bad_function_call if called, hence the test. Both
  // paths throw, as [[noreturn]] requires.
  if (AFalta) throw EVexaNFSeFaltaCatalogo(AFalta(AChave));
  throw EVexaDFeException(std::string(AChave));
}

TVexaNFSeXWebserviceWebFisco::TVexaNFSeXWebserviceWebFisco(TVexaDFe* AOwner, TMetodo AMetodo,
                                                           const std::string& AURL, TContextoWebFisco AContexto)
    : TVexaNFSeXWebserviceSoap11(AOwner, AMetodo, AURL, "POST", "text/xml"), FContexto(std::move(AContexto)) {}

std::string TVexaNFSeXWebserviceWebFisco::BaseDoNameSpace() const {
  const std::string ns = Trim(FContexto.NameSpace);
  const size_t p = ns.find(kCaminhoServicos);
  // This call does not return, which keeps npos out of the sum below: npos plus the 16 characters
  // of the path would wrap to 15 and yield a meaningless base.
  if (p == std::string::npos) TContextoWebFisco::LevantarAusente(FContexto.ChaveAusente, "NameSpace");
  // Cuts after the first occurrence of the path: "X/issqn/wservice/abc.php" has it at 1, so 1 + 16
  // = 17 characters remain, "X/issqn/wservice/".
  return ns.substr(0, p + std::string_view(kCaminhoServicos).size());
}

// Chamar reaches this through the virtual call, so one override changes the base of all four
// operations.
std::string TVexaNFSeXWebserviceWebFisco::GetSoapActionURL() { return BaseDoNameSpace(); }

std::string TVexaNFSeXWebserviceWebFisco::GetSoapAction() const {
  // Only the emission's path depends on the environment; the queries and the cancellation use the
  // same path in both.
  return FContexto.Producao ? "wsnfeenvia.php/EnvNfe" : "wsnfe_teste_homologacao.php/EnvNfe";
}

std::string TVexaNFSeXWebserviceWebFisco::Chamar(const std::string& ACaminho, const std::string& AMSG) {
  // The action is settled before anything is saved or sent.
  const std::string acao = GetSoapActionURL() + ACaminho;
  FPMsgOrig = AMSG;
  // The two declarations bind the prefixes that each parameter's xsi:type uses; without them the
  // body would carry undeclared prefixes.
  return Executar(acao, AMSG, {"return", "item"},
                  {std::string("xmlns:xsi=\"") + CNameSpaceXsiWebFisco + "\"",
                   std::string("xmlns:xsd=\"") + CNameSpaceXsdWebFisco + "\""});
}

std::string TVexaNFSeXWebserviceWebFisco::GerarNFSe(const std::string&, const std::string& AMSG) {
  return Chamar(GetSoapAction(), AMSG);
}

std::string TVexaNFSeXWebserviceWebFisco::ConsultarNFSePorRps(const std::string&, const std::string& AMSG) {
  return Chamar("wsnfeconsultaxml.php/ConsultaNfe", AMSG);
}

std::string TVexaNFSeXWebserviceWebFisco::ConsultarNFSe(const std::string&, const std::string& AMSG) {
  // Same action as the query by RPS: the body's "tipo" tells them apart, "1" here and "2" there.
  return Chamar("wsnfeconsultaxml.php/ConsultaNfe", AMSG);
}

std::string TVexaNFSeXWebserviceWebFisco::Cancelar(const std::string&, const std::string& AMSG) {
  return Chamar("wsnfecancela.php/CancelaNfe", AMSG);
}

std::string TVexaNFSeXWebserviceWebFisco::MascararCredenciais(const std::string& ATexto) {
  // The base masks first and SemSenha works on its result, so both rules apply to the same text.
  return SemSenha(TVexaNFSeXWebserviceSoap11::MascararCredenciais(ATexto));
}

// ---------------------------------------------------------------------------------------
// Provider

void TVexaNFSeProviderWebFisco::Configuracao() {
  // The base goes first because the assignments below replace its defaults.
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  g.Identificador.clear();
  g.ModoEnvio = meUnitario;
  g.UseCertificateHTTP = false;
  g.DetalharServico = true;
  g.Autenticacao().RequerLogin = true;
  auto& s = g.ServicosDisponibilizados();
  s.EnviarUnitario = true;
  s.ConsultarNfse = true;
  s.ConsultarRps = true;
  s.CancelarNfse = true;
  g.Particularidades().PermiteMaisDeUmServico = true;
  SetXmlNameSpace("");
  GetConfigSchemas().Validar = false;
}

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderWebFisco::CriarGeradorXml(TNFSe& ANFSe) {
  return NovoEscritor<TNFSeW_WebFisco>(ANFSe);
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderWebFisco::CriarLeitorXml(TNFSe& ANFSe) {
  return NovoLeitor<TNFSeR_WebFisco>(ANFSe);
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderWebFisco::CriarServiceClient(TMetodo AMetodo) {
  return NovoCliente<TVexaNFSeXWebserviceWebFisco>(AMetodo);
}

// The values are copied when the client is created, so a later change of configuration does not
// reach an existing client. The two callbacks differ: they hold the provider's pointer and ask it
// only when a key turns out to be missing.
TContextoWebFisco TVexaNFSeProviderWebFisco::ContextoCliente() const {
  TContextoWebFisco c;
  c.Producao = AmbienteComponente() == taProducao;
  const TWebserviceInfo& w = WebServiceDoAmbiente();
  c.NameSpace = w.NameSpace;
  c.SoapAction = w.SoapAction;
  // The provider outlives every client it creates.
  c.ChaveAusente = [this](std::string_view AChave) { return FaltaChaveCatalogo(AChave, AmbienteComponente()); };
  c.SoapActionProducao = GetConfigWebServices().Producao().SoapAction;
  c.ChaveProducaoAusente = [this](std::string_view AChave) { return FaltaChaveCatalogo(AChave, taProducao); };
  return c;
}

std::string TVexaNFSeProviderWebFisco::PrepararRpsParaLote(const std::string& aXml) { return aXml; }

std::string TVexaNFSeProviderWebFisco::TextoArquivoRps(const TNotaFiscal& aNota) {
  return SemSenha(TVexaNFSeProviderProprio::TextoArquivoRps(aNota));
}

std::string TVexaNFSeProviderWebFisco::TextoArquivoLote(const std::string& ALote) {
  return SemSenha(TVexaNFSeProviderProprio::TextoArquivoLote(ALote));
}

void TVexaNFSeProviderWebFisco::PrepararEmitir(TNFSeEmiteResponse& Response) {
  // The emission's own checks do not cover the login it carries in production.
  if (AmbienteComponente() == taProducao) {
    const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
    // Two separate tests, unlike the chain in ConferirLogin: when both fields are blank, both
    // errors are recorded at once.
    if (Trim(e.WSUser).empty()) AdicionarErro(Response, Cod119, Desc119);
    if (Trim(e.WSSenha).empty()) AdicionarErro(Response, Cod120, Desc120);
    if (Response.Erros().Count() > 0) return;
  }
  TVexaNFSeProviderProprio::PrepararEmitir(Response);
}

void TVexaNFSeProviderWebFisco::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  // The message is taken before the masking below, so the request keeps the real password. The
  // loop covers every note of the component, and afterwards XmlRps can no longer serve as a
  // request with a valid login.
  Response.ArquivoEnvio = Params.Xml;
  // The password travels in the request only.
  TNotasFiscais& notas = abrasf::Componente(FAOwner).NotasFiscais();
  for (int i = 0; i < notas.Count(); ++i) notas.Items(i)->XmlRps = SemSenha(notas.Items(i)->XmlRps);
}

void TVexaNFSeProviderWebFisco::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                       const std::string& AListTag,
                                                       const std::string& AMessageTag) {
  if (!RootNode) return;
  // An empty AListTag and a list that is not found end the same way, with the messages looked up
  // directly under RootNode.
  const TVexaXmlNode* lista = AListTag.empty() ? nullptr : Filho(RootNode, AListTag);
  if (!lista) lista = RootNode;
  for (const TVexaXmlNode* msg : Filhos(lista, AMessageTag)) {
    TNFSeEventoCollectionItem& e = Response.Erros().New();
    e.Codigo = LerStr(msg, "Codigo");
    e.Descricao = LerStr(msg, "Descricao");
    // The callers here pass "okk" as the message tag. A record with <okk>Acesso negado</okk> has
    // no Codigo or Descricao inside, so the error gets an empty code and the text "Acesso negado".
    if (e.Descricao.empty()) e.Descricao = Trim(msg->Content());
  }
}

void TVexaNFSeProviderWebFisco::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    Response.Situacao = Okk(Raiz);
    // The comparison is exact: any text other than "OK", an empty one included, is a refusal and
    // becomes the error's text.
    Response.Sucesso = Response.Situacao == "OK";
    if (!Response.Sucesso) ProcessarMensagemErros(Raiz, Response, "", "okk");
  });
}

// ---------------------------------------------------------------------------------------
// Queries and cancellation

bool TVexaNFSeProviderWebFisco::ConferirLogin(TNFSeWebserviceResponse& Response) {
  const TGeralConfNFSe& g = ConfiguracoesNFSeObrigatoria().Geral();
  const TEmitenteConfNFSe& e = g.Emitente();
  if (Trim(e.CNPJ).empty())
    AdicionarErro(Response, Cod130, Desc130);
  else if (Trim(e.WSUser).empty())
    AdicionarErro(Response, Cod119, Desc119);
  else if (Trim(e.WSSenha).empty())
    AdicionarErro(Response, Cod120, Desc120);
  else if (Trim(g.CNPJPrefeitura).empty())
    AdicionarErro(Response, Cod133, Desc133);
  // Counts all errors of the response, so one recorded before this call also gives false, even
  // with a complete login.
  return Response.Erros().Count() == 0;
}

std::string TVexaNFSeProviderWebFisco::MensagemLogin(const char* ARaiz, const std::string& ANumero,
                                                     const char* ATipo, const std::string* AObs) const {
  const TGeralConfNFSe& g = ConfiguracoesNFSeObrigatoria().Geral();
  const TEmitenteConfNFSe& e = g.Emitente();
  // The result holds the password in clear text and belongs in ArquivoEnvio only. For number 15
  // queried by RPS, "ctr" is 15 and "tipo" is 2.
  std::string m = std::string("<") + ARaiz + ">" + Parametro("usuario", Trim(e.WSUser)) +
                  Parametro(kSenha, Trim(e.WSSenha)) + Parametro("prf", g.CNPJPrefeitura) +
                  Parametro("usr", Trim(e.CNPJ)) + Parametro("ctr", ANumero) + Parametro("tipo", ATipo);
  // The pointer separates two cases: null leaves "obs" out, while an empty text would write an
  // empty element.
  if (AObs) m += Parametro("obs", *AObs);
  return m + "</" + ARaiz + ">";
}

void TVexaNFSeProviderWebFisco::PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  // The number is checked before the login, so a missing number is reported alone and ArquivoEnvio
  // is not written.
  if (Response.NumeroRps.empty()) {
    AdicionarErro(Response, Cod102, Desc102);
    return;
  }
  if (!ConferirLogin(Response)) return;
  Response.ArquivoEnvio = MensagemLogin("ConsultaNfe", Response.NumeroRps, "2");
}

void TVexaNFSeProviderWebFisco::PrepararConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) {
  // One call asks for one NFS-e, so only the initial number of the query is read.
  const std::string& numero = Response.InfConsultaNFSe().NumeroIniNFSe;
  if (numero.empty()) {
    AdicionarErro(Response, Cod108, Desc108);
    return;
  }
  if (!ConferirLogin(Response)) return;
  // Set only once both checks have passed; a rejected query leaves Metodo as it came.
  Response.Metodo = tmConsultarNFSe;
  Response.ArquivoEnvio = MensagemLogin("ConsultaNfe", numero, "1");
}

void TVexaNFSeProviderWebFisco::TratarRetornoConsulta(TNFSeWebserviceResponse& Response, bool ADoRpsEnviado) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    // The fields are filled before success is decided, so a refused query still exposes whatever
    // the record held.
    Response.Situacao = Okk(Raiz);
    Response.NumeroRps = LerStr(Raiz, "nfenumerorps");
    Response.NumeroNota = LerStr(Raiz, "nfenumero");
    // Day and time of day come in separate elements and are added into one value.
    Response.Data = LerData(Raiz, "nfedata", tcDat) + LerData(Raiz, "nfehora", tcHor);
    Response.CodigoVerificacao = LerStr(Raiz, "nfeautenticacao");
    Response.Link = LerLink(Raiz, "nfelink");
    // Cancellation does not affect Sucesso: a cancelled NFS-e with "okk" "OK" is still loaded and
    // saved.
    if (UpperCase(LerStr(Raiz, "nfestatus")) == "SIM") Response.DescSituacao = "NFSe Cancelada";
    Response.Sucesso = Response.Situacao == "OK";
    if (!Response.Sucesso) {
      // A refusal is no NFS-e: no note takes it.
      ProcessarMensagemErros(Raiz, Response, "", "okk");
      return;
    }
    // The answer to the query by RPS goes into the invoice sent from that RPS; the one to
    // the query by NFS-e number is an invoice of its own.
    TNotaFiscal* nota = nullptr;
    if (ADoRpsEnviado) {
      TIndiceNotas enviadas(abrasf::Componente(FAOwner).NotasFiscais());
      nota = enviadas.PorRps(Response.NumeroRps);
      // Second try, with the NFS-e number taken as an RPS number. For RPS 7 and NFS-e 120 the
      // search is for RPS 7, then RPS 120; if neither is found, nota stays null and the record
      // gets a new invoice.
      if (!nota) nota = enviadas.PorRps(Response.NumeroNota);
    }
    SalvarXmlNfse(CarregarXmlNfse(nota, *Raiz));
  });
}

void TVexaNFSeProviderWebFisco::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  TratarRetornoConsulta(Response, true);
  // TratarRetornoConsulta writes through the base type; the copy puts the code in the member that
  // users of the derived response see.
  Response.CodigoVerificacao = static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao;
}

void TVexaNFSeProviderWebFisco::TratarRetornoConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) {
  TratarRetornoConsulta(Response, false);
}

void TVexaNFSeProviderWebFisco::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  const TInfCancelamento& inf = Response.InfCancelamento();
  // Zero means that no RPS number was given.
  if (inf.NumeroNFSe.empty() && inf.NumeroRps == 0) {
    AdicionarErro(Response, Cod134, Desc134);
    return;
  }
  if (inf.MotCancelamento.empty()) {
    AdicionarErro(Response, Cod110, Desc110);
    return;
  }
  if (!ConferirLogin(Response)) return;
  // The RPS number wins when both are given: RPS 15 with NFS-e "120" sends "ctr" 15 and "tipo" 2;
  // with RPS 0 it sends 120 and 1.
  const bool porRps = inf.NumeroRps != 0;
  Response.ArquivoEnvio = MensagemLogin("CancelaNfe", porRps ? std::to_string(inf.NumeroRps) : inf.NumeroNFSe,
                                        porRps ? "2" : "1", &inf.MotCancelamento);
}

void TVexaNFSeProviderWebFisco::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    TRetCancelamento& ret = Response.RetCancelamento();
    ret.MsgCanc = Okk(Raiz);
    ret.Link = TextoDeLink(ret.MsgCanc);
    // Success is judged by how the link text begins, not by "OK" as in the other answers.
    if (StartsStr("https", ret.Link) || StartsStr("http:", ret.Link) || StartsStr("www.", ret.Link)) {
      Response.Sucesso = true;
      ret.Sucesso = "SIM";
      return;
    }
    // The service's refusal: an error, not a cancellation.
    Response.Sucesso = false;
    ret.Sucesso = "NÃO";
    // Link was filled from the refusal text above, so it is emptied; MsgCanc keeps that text for
    // the caller.
    ret.Link.clear();
    ProcessarMensagemErros(Raiz, Response, "", "okk");
  });
}

}  // namespace vexa
