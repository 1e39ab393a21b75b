/*
 * Connects the Simple family's own, non-ABRASF service to the component. For each operation the
 * provider checks the parameters and builds a message of plain elements, and the client adds the
 * login elements and wraps both in the operation's element. Answers come back through one check of
 * the result texts, ProcessarMensagemErros, which the handlers of sending, queries and
 * cancellation share. Notes found by a query are then loaded and saved one by one. Sending is
 * synchronous and access is by login, without a certificate.
 */
#include "Simple.Provider.hpp"

#include "Simple.GravarXml.hpp"
#include "Simple.LerXml.hpp"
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

// Registered during static initialisation and without a version list, unlike a provider that has
// one class per layout version.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSimple> RegSimple(proSimple);

constexpr const char* kProvedor = "Simple";
// Elements whose content MascararCredenciais hides. The name has to stay equal to the password
// element written by GetDadosUsuario, or the password would show in the masked text.
const std::vector<std::string> kSecretos = {"sSenha"};

// The service's messages carry dates without a time of day.
std::string Data(TDateTime d) { return FormatDateTime("yyyy-mm-dd", d); }

// Builds one element without prefix and escapes its value, so free text such as a cancellation
// reason containing '&' cannot break the message.
std::string El(const char* ATag, const std::string& AValor) { return abrasf::Elemento("", ATag, abrasf::Valor(AValor)); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

TVexaNFSeXWebserviceSimple::TVexaNFSeXWebserviceSimple(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                                                       const std::string& ANameSpace, const std::string& AInscMun)
    : TVexaNFSeXWebserviceSoap11(AOwner, AMetodo, AURL, "POST", "text/xml"),
      FNameSpace(ANameSpace),
      FInscMun(AInscMun) {}

// The issuer's registration, taken from the constructor, comes first, then the login pair. The
// elements have no common parent, because they stand beside the message inside the operation's
// element.
std::string TVexaNFSeXWebserviceSimple::GetDadosUsuario() const {
  const TVexaNFSeXWebserviceDados d = Dados();
  return El("iCMC", FInscMun) + El("sLogin", d.WSUser) + El("sSenha", d.WSSenha);
}

std::string TVexaNFSeXWebserviceSimple::Enviar(const std::string& AOperacao, const std::string& AConteudo,
                                               const std::string& AMSG) {
  // Keeps the message without the login elements, which are already part of AConteudo.
  FPMsgOrig = AMSG;
  // The "tem" prefix is declared on the operation's element itself, with the namespace from the
  // catalogue. For ConsultaNota the answer is expected in ConsultaNotaResult.
  const std::string corpo = "<tem:" + AOperacao + " xmlns:tem=\"" + abrasf::Valor(FNameSpace) + "\">" + AConteudo +
                            "</tem:" + AOperacao + ">";
  return Executar("", corpo, {AOperacao + "Result"}, {});
}

std::string TVexaNFSeXWebserviceSimple::RecepcionarSincrono(const std::string&, const std::string& AMSG) {
  // The login follows the message here and in Cancelar, while the three queries put it first. The
  // order belongs to each operation's request, so keep it when changing one of them.
  return Enviar("LeRPSeGravaNota", AMSG + GetDadosUsuario(), AMSG);
}

std::string TVexaNFSeXWebserviceSimple::ConsultarNFSePorRps(const std::string&, const std::string& AMSG) {
  return Enviar("ConsultaNotaporRPS", GetDadosUsuario() + AMSG, AMSG);
}

std::string TVexaNFSeXWebserviceSimple::ConsultarNFSe(const std::string&, const std::string& AMSG) {
  return Enviar("ConsultaNota", GetDadosUsuario() + AMSG, AMSG);
}

std::string TVexaNFSeXWebserviceSimple::ConsultarNFSePorFaixa(const std::string&, const std::string& AMSG) {
  return Enviar("ListarNotas", GetDadosUsuario() + AMSG, AMSG);
}

std::string TVexaNFSeXWebserviceSimple::Cancelar(const std::string&, const std::string& AMSG) {
  return Enviar("CancelarNota", AMSG + GetDadosUsuario(), AMSG);
}

std::string TVexaNFSeXWebserviceSimple::TratarXmlRetornado(const std::string& aXML) {
  // The base's treatment comes first, and each step then works on the result of the one before.
  std::string r = TVexaNFSeXWebserviceSoap11::TratarXmlRetornado(aXML);
  r = RemoverIdentacao(r);
  r = RemoverCaracteresDesnecessarios(r);
  return RemoverPrefixosDesnecessarios(r);
}

std::string TVexaNFSeXWebserviceSimple::MascararCredenciais(const std::string& ATexto) {
  // The base masks its own credentials first; the password element of this service is added on
  // top.
  return MascararElementos(TVexaNFSeXWebserviceSoap11::MascararCredenciais(ATexto), kSecretos);
}

// ---------------------------------------------------------------------------------------
// Provider

void TVexaNFSeProviderSimple::Configuracao() {
  // The base's defaults are set first, so that the settings below replace them.
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  g.UseCertificateHTTP = false;
  g.ModoEnvio = meLoteSincrono;
  g.DetalharServico = true;
  g.Autenticacao().RequerCertificado = false;
  g.Autenticacao().RequerLogin = true;
  // The five services switched on match the five operations the client implements; enabling
  // another one needs a client method and a message for it as well.
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  s.EnviarLoteSincrono = true;
  s.ConsultarRps = true;
  s.ConsultarNfse = true;
  s.ConsultarFaixaNfse = true;
  s.CancelarNfse = true;
  g.Particularidades().PermiteTagOutrasInformacoes = true;
  g.Particularidades().PermiteMaisDeUmServico = true;
  // The query messages are sibling elements without a common root, so they are not complete
  // documents that could be checked against a schema.
  GetConfigSchemas().Validar = false;
}

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderSimple::CriarGeradorXml(TNFSe& ANFSe) {
  // shared_from_this requires that the provider is already owned by a shared_ptr; otherwise it
  // throws. The writer keeps a plain pointer to ANFSe, so the invoice has to outlive it.
  auto w = TNFSeWClass::Criar<TNFSeW_Simple>(shared_from_this());
  w->NFSe = &ANFSe;
  return w;
}

// The counterpart of CriarGeradorXml, with the same conditions on ownership and lifetime; the
// reader fills the invoice it is given.
std::unique_ptr<TNFSeRClass> TVexaNFSeProviderSimple::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_Simple>(shared_from_this());
  r->NFSe = &ANFSe;
  return r;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderSimple::CriarServiceClient(TMetodo AMetodo) {
  const std::string URL = ExigirURL(AMetodo);
  // The namespace comes from the catalogue entry of the current environment and becomes the "tem"
  // namespace of the requests. The issuer's InscMun passed below is what GetDadosUsuario sends as
  // iCMC.
  const std::string ns = ExigirChaveCatalogo(WebServiceDoAmbiente().NameSpace, "NameSpace", kProvedor);
  return std::make_unique<TVexaNFSeXWebserviceSimple>(Owner(), AMetodo, URL, ns,
                                                      ConfiguracoesNFSeObrigatoria().Geral().Emitente().InscMun);
}

std::string TVexaNFSeProviderSimple::CNPJ() const {
  // The punctuation is dropped, as the messages carry the number as digits.
  return OnlyNumber(ConfiguracoesNFSeObrigatoria().Geral().Emitente().CNPJ);
}

std::string TVexaNFSeProviderSimple::PrepararRpsParaLote(const std::string& aXml) { return aXml; }

void TVexaNFSeProviderSimple::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  // Wraps the RPS document, whose root is "Nota", in the list element of the request; the client
  // puts the login elements after it.
  Response.ArquivoEnvio = "<tNota>" + Params.Xml + "</tNota>";
}

void TVexaNFSeProviderSimple::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                    const std::string&, const std::string&) {
  // A send or query answer lists "Nota" and a cancellation may list "CancelamentoNota"; the second
  // is looked for only when the first is absent.
  std::vector<TVexaXmlNode*> itens = Filhos(RootNode, "Nota");
  if (itens.empty()) itens = Filhos(RootNode, "CancelamentoNota");
  for (TVexaXmlNode* n : itens) {
    std::string texto = LerStr(n, "sRetorno");
    // The cancellation form states its result under another name, so this one is read when
    // sRetorno gives nothing.
    if (texto.empty()) texto = LerStr(n, "sRetornoCanc");
    // Success is recognised by these two exact texts. Any other text, a different capitalisation
    // or an empty one included, is recorded as an error without a code.
    if (texto == "Atualizado OK" || texto == "Nota Cancelada") continue;
    AdicionarErro(Response, "", texto);
  }
}

void TVexaNFSeProviderSimple::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    // An answer that says nothing of the note is no success.
    if (Filhos(Raiz, "Nota").empty()) {
      AdicionarErro(Response, Cod201, Desc201);
      return;
    }
    // The errors have to be collected before the next line, because Sucesso is derived from their
    // count.
    ProcessarMensagemErros(Raiz, Response, "", "");
    Response.Sucesso = Response.Erros().Count() == 0;
  });
}

void TVexaNFSeProviderSimple::TratarRetornoConsulta(TNFSeWebserviceResponse& Response, bool ADoRpsEnviado) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    ProcessarMensagemErros(Raiz, Response, "", "");
    Response.Sucesso = Response.Erros().Count() == 0;
    const std::vector<TVexaXmlNode*> notasResposta = Filhos(Raiz, "Nota");
    if (notasResposta.empty()) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    // Index over the invoices already loaded in the component, used to find the one a returned
    // note belongs to.
    TIndiceNotas enviadas(abrasf::Componente(FAOwner).NotasFiscais());
    for (TVexaXmlNode* n : notasResposta) {
      TNotaFiscal* nota = nullptr;
      if (ADoRpsEnviado) {
        // The NFS-e number is tried first; an invoice that does not have it yet is found by its
        // RPS number. For the other queries nota stays null, so the returned note is not tied to a
        // loaded invoice.
        nota = enviadas.PorNfse(LerStr(n, "iNota"));
        if (!nota) nota = enviadas.PorRps(LerStr(n, "iRecibo"));
      }
      SalvarXmlNfse(CarregarXmlNfse(nota, *n));
    }
  });
}

void TVexaNFSeProviderSimple::PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  const TInfConsultaNFSe& inf = Response.InfConsultaNFSe();
  // The number in the query data wins; with that empty and Response.NumeroRps "57", the query asks
  // for 57.
  const std::string numero = inf.NumeroRps.empty() ? Response.NumeroRps : inf.NumeroRps;
  if (numero.empty()) {
    AdicionarErro(Response, Cod102, Desc102);
    return;
  }
  // The service looks an RPS up by number, issuer and receipt date, so a missing date ends the
  // preparation before a message is built.
  if (inf.DataRecibo <= 0) {
    AdicionarErro(Response, Cod136, Desc136);
    return;
  }
  Response.ArquivoEnvio = El("iRPS", numero) + El("sCPFCNPJ", CNPJ()) + El("dDataRecibo", Data(inf.DataRecibo));
}

void TVexaNFSeProviderSimple::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  TratarRetornoConsulta(Response, true);
}

void TVexaNFSeProviderSimple::PrepararConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) {
  const TInfConsultaNFSe& inf = Response.InfConsultaNFSe();
  // Queries by range or period take another operation with another message; the remaining kinds
  // ask for one note by its number.
  if (inf.tpConsulta == tcPorFaixa || inf.tpConsulta == tcPorPeriodo) {
    PrepararConsultaNFSeporFaixa(Response);
    return;
  }
  if (inf.NumeroIniNFSe.empty()) {
    AdicionarErro(Response, Cod108, Desc108);
    return;
  }
  // Set together with the message, since iNota and sCPFCNPJ belong to ConsultaNota; the range
  // query sets its own method in the same way.
  Response.Metodo = tmConsultarNFSe;
  Response.ArquivoEnvio = El("iNota", inf.NumeroIniNFSe) + El("sCPFCNPJ", CNPJ());
}

void TVexaNFSeProviderSimple::TratarRetornoConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) {
  TratarRetornoConsulta(Response, false);
}

void TVexaNFSeProviderSimple::PrepararConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) {
  const TInfConsultaNFSe& inf = Response.InfConsultaNFSe();
  // Both limits are required, and the first one missing ends the preparation with its own error.
  // The range consists of dates, also when the caller asked for tcPorFaixa.
  if (inf.DataInicial <= 0) {
    AdicionarErro(Response, Cod115, Desc115);
    return;
  }
  if (inf.DataFinal <= 0) {
    AdicionarErro(Response, Cod116, Desc116);
    return;
  }
  Response.Metodo = tmConsultarNFSePorFaixa;
  Response.ArquivoEnvio =
      El("dDataInicial", Data(inf.DataInicial)) + El("dDataFinal", Data(inf.DataFinal)) + El("sCPFCNPJ", CNPJ());
}

void TVexaNFSeProviderSimple::TratarRetornoConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) {
  TratarRetornoConsulta(Response, false);
}

void TVexaNFSeProviderSimple::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  const TInfCancelamento& inf = Response.InfCancelamento();
  // Number, series and reason are checked in this order; the first one missing is the one
  // reported, and no message is built.
  if (inf.NumeroNFSe.empty()) {
    AdicionarErro(Response, Cod108, Desc108);
    return;
  }
  if (inf.SerieNFSe.empty()) {
    AdicionarErro(Response, Cod112, Desc112);
    return;
  }
  if (inf.MotCancelamento.empty()) {
    AdicionarErro(Response, Cod110, Desc110);
    return;
  }
  // sRetornoCanc is sent empty; in the answer it is where ProcessarMensagemErros may find the
  // result. The cancellation date is the current day and the issuer comes from the configuration,
  // so neither is taken from the caller's data.
  Response.ArquivoEnvio = "<tCancelamentoNota><CancelamentoNota><sRetornoCanc></sRetornoCanc>" +
                          El("sContribuinteCanc", CNPJ()) + El("iNotaCanc", inf.NumeroNFSe) +
                          El("sSerieCanc", inf.SerieNFSe) + El("dDataCancelamento", Data(Date())) +
                          El("sMotivoCanc", inf.MotCancelamento) + "</CancelamentoNota></tCancelamentoNota>";
}

void TVexaNFSeProviderSimple::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    // An answer that names neither a note nor a cancellation confirms nothing.
    if (Filhos(Raiz, "Nota").empty() && Filhos(Raiz, "CancelamentoNota").empty()) {
      AdicionarErro(Response, Cod209, Desc209);
      return;
    }
    // Runs after the check above, because with neither element present it would find no errors and
    // the cancellation would pass as successful.
    ProcessarMensagemErros(Raiz, Response, "", "");
    Response.Sucesso = Response.Erros().Count() == 0;
  });
}

// ---------------------------------------------------------------------------------------
// Code table

std::string TVexaNFSeProviderSimple::TipoTributacaoRPSToStr(TTipoTributacaoRPS t) {
  // Codes and values pair up by position: ttRetidonoMun is fourth and gives "R". The writer uses
  // this for sTributacao.
  return EnumeradoToStr(t, {"N", "S", "I", "R", "P", "T"},
                        {ttTribnoMun, ttSimplesNacional, ttTribnoMunIsento, ttRetidonoMun, ttTribforaMun,
                         ttExpServicos});
}

TTipoTributacaoRPS TVexaNFSeProviderSimple::StrToTipoTributacaoRPS(bool& ok, std::string_view s) {
  // The same two lists as in TipoTributacaoRPSToStr; a change to one has to be made in both, or a
  // code would not read back as the value it was written from.
  return StrToEnumerado(ok, s, {"N", "S", "I", "R", "P", "T"},
                        {ttTribnoMun, ttSimplesNacional, ttTribnoMunIsento, ttRetidonoMun, ttTribforaMun,
                         ttExpServicos});
}

}  // namespace vexa
