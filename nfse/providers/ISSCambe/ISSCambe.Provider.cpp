/*
 * Connects the ISSCambe service to the component: a SOAP client that adds the authentication
 * header and the request wrapper, and a provider that builds messages and interprets answers. For
 * an emission the writer's document becomes the message as it stands; for a range query the
 * provider composes the XML itself. The client then wraps either one and sends it. Both kinds of
 * answer end in TratarRetorno, which collects errors and loads the returned note. The code tables
 * at the end serve the writer and the reader, so both directions of each table must agree.
 */
#include "ISSCambe.Provider.hpp"

#include "ISSCambe.GravarXml.hpp"
#include "ISSCambe.LerXml.hpp"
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
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// Its construction during static initialization registers the provider class under proISSCambe; no
// explicit call is needed.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderISSCambe> RegISSCambe(proISSCambe);

constexpr const char* kProvedor = "ISSCambe";
// Elements whose text MascararCredenciais hides, in addition to what the base masks. GetCabecalho
// puts the password in such an element, so a renamed element there needs a matching change here.
const std::vector<std::string> kSecretos = {"password"};

// A date of zero or less means "not given" and yields an empty text, which the range query tests
// for.
std::string Data(TDateTime d) { return d > 0 ? FormatDateTime("yyyy-mm-dd", d) : std::string(); }

// The content is inserted as markup, since calls are nested; plain text must pass through
// abrasf::Valor first.
std::string Elemento(const char* ATag, const std::string& AConteudo) {
  return abrasf::Elemento("", ATag, AConteudo);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

TVexaNFSeXWebserviceISSCambe::TVexaNFSeXWebserviceISSCambe(TVexaDFe* AOwner, TMetodo AMetodo,
                                                           const std::string& AURL, const std::string& AXmlNameSpace,
                                                           const std::string& ASeguranca, const std::string& ACNPJ)
    : TVexaNFSeXWebserviceSoap11(AOwner, AMetodo, AURL, "POST", "text/xml"),
      FXmlNameSpace(AXmlNameSpace),
      FSeguranca(ASeguranca),
      FCNPJ(ACNPJ) {}

std::string TVexaNFSeXWebserviceISSCambe::GetCabecalho() const {
  // User and password are fetched when the header is built, whereas the CNPJ was fixed at
  // construction. The values are escaped because a character such as an ampersand in a password
  // would otherwise break the envelope.
  const TVexaNFSeXWebserviceDados d = Dados();
  return "<auth:authentication xmlns:auth=\"" + abrasf::Valor(FSeguranca) + "\"><auth:username>" +
         abrasf::Valor(d.WSUser) + "</auth:username><auth:password>" + abrasf::Valor(d.WSSenha) +
         "</auth:password><auth:CNPJ>" + abrasf::Valor(OnlyNumber(FCNPJ)) + "</auth:CNPJ></auth:authentication>";
}

std::string TVexaNFSeXWebserviceISSCambe::Enviar(const std::string& AWrapper, const std::string& AMSG) {
  // Keeps the message as it was before the wrapper is added.
  FPMsgOrig = AMSG;
  // The message is markup and is inserted unescaped. Its elements carry no prefix, so they inherit
  // the default namespace declared on the wrapper.
  const std::string corpo =
      "<" + AWrapper + " xmlns=\"" + abrasf::Valor(FXmlNameSpace) + "\">" + AMSG + "</" + AWrapper + ">";
  return Executar("", corpo, GetCabecalho(), {}, {});
}

std::string TVexaNFSeXWebserviceISSCambe::GerarNFSe(const std::string&, const std::string& AMSG) {
  return Enviar("GeracaoNFSeRequest", AMSG);
}

std::string TVexaNFSeXWebserviceISSCambe::ConsultarNFSePorFaixa(const std::string&, const std::string& AMSG) {
  return Enviar("ConsultarNFSeRequest", AMSG);
}

std::string TVexaNFSeXWebserviceISSCambe::TratarXmlRetornado(const std::string& aXML) {
  return RemoverPrefixosDesnecessarios(TVexaNFSeXWebserviceSoap11::TratarXmlRetornado(aXML));
}

std::string TVexaNFSeXWebserviceISSCambe::MascararCredenciais(const std::string& ATexto) {
  return MascararElementos(TVexaNFSeXWebserviceSoap11::MascararCredenciais(ATexto), kSecretos);
}

// ---------------------------------------------------------------------------------------
// Provider

void TVexaNFSeProviderISSCambe::Configuracao() {
  // The base configuration goes first, so that the settings below override it.
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  g.Identificador.clear();
  g.UseCertificateHTTP = false;
  g.ModoEnvio = meUnitario;
  g.ConsultaNFSe = false;
  // Access is by user and password, which GetCabecalho sends, so login data is required and a
  // certificate is not.
  g.Autenticacao().RequerCertificado = false;
  g.Autenticacao().RequerLogin = true;
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  // These two services match the two operations the client implements; enabling another one also
  // needs a client method and its message handling.
  s.EnviarUnitario = true;
  s.ConsultarFaixaNfse = true;
  SetNomeXSD("nfse-cambe-schema-v1_0.xsd");
  // The schema file is named above, but messages are not validated against it.
  GetConfigSchemas().Validar = false;
}

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderISSCambe::CriarGeradorXml(TNFSe& ANFSe) {
  // shared_from_this requires that a shared_ptr already owns the provider; otherwise it throws.
  // The writer reaches the code tables through this link.
  auto w = TNFSeWClass::Criar<TNFSeW_ISSCambe>(shared_from_this());
  // Only the address is stored, so the invoice must outlive the writer.
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderISSCambe::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_ISSCambe>(shared_from_this());
  // The reader writes straight into the caller's invoice, which must outlive it as well.
  r->NFSe = &ANFSe;
  return r;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderISSCambe::CriarServiceClient(TMetodo AMetodo) {
  // The address and both namespaces are demanded before the client exists, so an incomplete
  // catalogue entry stops the request here.
  const std::string URL = ExigirURL(AMetodo);
  const TWebserviceInfo& ws = WebServiceDoAmbiente();
  const std::string mensagens = ExigirChaveCatalogo(ws.XMLNameSpace, "XMLNameSpace", kProvedor);
  const std::string seguranca = ExigirChaveCatalogo(ws.NameSpace, "NameSpace", kProvedor);
  // The two namespaces are both plain strings, so swapping them would compile: the message
  // namespace comes first, the security one second.
  return std::make_unique<TVexaNFSeXWebserviceISSCambe>(Owner(), AMetodo, URL, mensagens, seguranca,
                                                        ConfiguracoesNFSeObrigatoria().Geral().Emitente().CNPJ);
}

// The declaration needs no adaptation for a lot, because each request carries a single invoice.
std::string TVexaNFSeProviderISSCambe::PrepararRpsParaLote(const std::string& aXml) { return aXml; }

void TVexaNFSeProviderISSCambe::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  // No wrapper is added here; Enviar does that for every request.
  Response.ArquivoEnvio = Params.Xml;
}

void TVexaNFSeProviderISSCambe::PrepararConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) {
  const TInfConsultaNFSe& inf = Response.InfConsultaNFSe();
  const std::string cmc = Elemento(
      "dadosPrestador",
      Elemento("prestadorCMC", abrasf::Valor(OnlyNumber(ConfiguracoesNFSeObrigatoria().Geral().Emitente().InscMun))));
  std::string faixa;
  if (inf.tpConsulta == tcPorFaixa) {
    // Both error exits leave before Metodo and ArquivoEnvio are assigned, so no query message is
    // produced.
    if (inf.NumeroIniNFSe.empty()) {
      AdicionarErro(Response, Cod105, Desc105);
      return;
    }
    if (inf.NumeroFinNFSe.empty()) {
      AdicionarErro(Response, Cod106, Desc106);
      return;
    }
    // Numbers 10 and 20 give a faixaNumero with numeroInicial 10, numeroFinal 20 and tipoFaixa 1.
    faixa = Elemento("faixaNumero", Elemento("numeroInicial", abrasf::Valor(inf.NumeroIniNFSe)) +
                                        Elemento("numeroFinal", abrasf::Valor(inf.NumeroFinNFSe)) +
                                        Elemento("tipoFaixa", "1"));
  } else {
    const std::string inicio = Data(inf.DataInicial);
    const std::string fim = Data(inf.DataFinal);
    // Every query type other than tcPorFaixa comes this way. With one or both dates missing, the
    // range stays empty and the query goes out without one.
    if (!inicio.empty() && !fim.empty())
      faixa = Elemento("faixaData", Elemento("dataInicial", inicio) + Elemento("dataFinal", fim) +
                                        Elemento("tipoFaixa", "1"));
  }
  Response.Metodo = tmConsultarNFSePorFaixa;
  Response.ArquivoEnvio = Elemento("servicosTomados", "2") + faixa + cmc;
}

void TVexaNFSeProviderISSCambe::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                      const std::string& AListTag, const std::string& AMessageTag) {
  TVexaXmlNode* lista = Filho(RootNode, AListTag);
  // An answer without the list has no messages, which is not an error in itself.
  if (!lista) return;
  for (TVexaXmlNode* m : Filhos(lista, AMessageTag)) {
    const std::string mensagem = LerStr(m, "Mensagem");
    // An entry without text is skipped even if it has a code, so it does not turn the answer into
    // a failure.
    if (mensagem.empty()) continue;
    TNFSeEventoCollectionItem& e = Response.Erros().New();
    e.Codigo = LerStr(m, "Codigo");
    e.Descricao = mensagem;
    e.Correcao = LerStr(m, "Correcao");
  }
}

void TVexaNFSeProviderISSCambe::TratarRetorno(TNFSeWebserviceResponse& Response, bool AEmissao) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    // Messages are collected first but do not end the processing: an answer with both messages and
    // a note yields both.
    ProcessarMensagemErros(Raiz, Response, "ListaMensagemRetorno", "MensagemRetorno");
    TVexaXmlNode* n = Raiz;
    // Stops quietly at the first missing level, so an answer that holds only messages leaves the
    // notes untouched.
    for (const char* passo : {"ListaDadosNFSeInfo", "DadosNFSe", "EspelhoXML", "NFSe", "identificacaoNFSe"}) {
      n = Filho(n, passo);
      if (!n) return;
    }
    Response.NumeroNota = LerStr(n, "numero");
    Response.Link = LerLink(n, "linkImpressao");
    // The emission sends exactly one invoice: its note is the one returned. The answer to
    // a query is an invoice of its own.
    TNotasFiscais& notas = abrasf::Componente(FAOwner).NotasFiscais();
    TNotaFiscal* nota = nullptr;
    if (AEmissao) {
      // The number is tried first. The fallback to the first note applies only when a single one
      // is loaded, since with several there would be no telling which was sent.
      nota = TIndiceNotas(notas).PorNfse(Response.NumeroNota);
      if (!nota && notas.Count() == 1) nota = notas.Items(0);
    }
    // The whole root is passed rather than n, because the reader finds its own way down from any
    // step of the path. A null nota leads to a new note.
    SalvarXmlNfse(CarregarXmlNfse(nota, *Raiz));
  });
}

void TVexaNFSeProviderISSCambe::TratarRetornoEmitir(TNFSeEmiteResponse& Response) { TratarRetorno(Response, true); }

void TVexaNFSeProviderISSCambe::TratarRetornoConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) {
  TratarRetorno(Response, false);
}

// ---------------------------------------------------------------------------------------
// Code tables

std::string TVexaNFSeProviderISSCambe::TipoPessoaToStr(TTipoPessoa t) {
  // Codes and values pair up by position, so tpPF, the third value, is "3". StrToTipoPessoa
  // repeats both lists, and a change in one must be made in the other.
  return EnumeradoToStr(t, {"1", "2", "3", "4", "5"},
                        {tpPJdoMunicipio, tpPJforaMunicipio, tpPF, tpPFNaoIdentificada, tpPJforaPais});
}

TTipoPessoa TVexaNFSeProviderISSCambe::StrToTipoPessoa(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, {"1", "2", "3", "4", "5"},
                        {tpPJdoMunicipio, tpPJforaMunicipio, tpPF, tpPFNaoIdentificada, tpPJforaPais});
}

std::string TVexaNFSeProviderISSCambe::SituacaoTribToStr(TSituacaoTrib t) {
  // "5" appears twice on purpose of the pairing: tsIsenta and tsImune share it, and the lists must
  // keep equal lengths.
  return EnumeradoToStr(t, {"1", "2", "3", "4", "5", "5", "6"},
                        {tsTributadaNoPrestador, tsFixo, tsTibutadaNoTomador, tsOutroMunicipio, tsIsenta, tsImune,
                         tsNaoTributada});
}

TSituacaoTrib TVexaNFSeProviderISSCambe::StrToSituacaoTrib(bool& ok, std::string_view s) {
  // Since "5" stands for two situations, an exempt and an immune invoice cannot be told apart
  // after being written and read back.
  return StrToEnumerado(ok, s, {"1", "2", "3", "4", "5", "5", "6"},
                        {tsTributadaNoPrestador, tsFixo, tsTibutadaNoTomador, tsOutroMunicipio, tsIsenta, tsImune,
                         tsNaoTributada});
}

}  // namespace vexa
